// A network namespace behind a delaying link: veth with tc netem, or TUN devices and a delay thread.
#include "DelayedNamespace.h"

#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* kOutsideAddress = "10.213.0.1";

// True only when the command exits with status 0; its output and errors are discarded.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

int OpenTun(const std::string& name) {
  // Non-blocking, so Take's read loop ends once a device has no more packets instead of waiting.
  int fd = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  ifreq ifr{};
  // IFF_NO_PI leaves off the packet-information header, so bytes read from one device can be
  // written to the other unchanged.
  ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
  // At most IFNAMSIZ - 1 characters are copied; the zero-initialised ifreq keeps the name
  // terminated.
  std::strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
  if (::ioctl(fd, TUNSETIFF, &ifr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct CHeldPacket {
  Clock::time_point Due;
  std::vector<char> Bytes;
};

// Reads every packet waiting on `from` into `queue`, each due `delay` from now.
void Take(int from, std::deque<CHeldPacket>& queue, Clock::duration delay) {
  // Large enough for the largest IP packet, so a read never truncates one.
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    // A non-blocking read with nothing left returns -1, which ends the draining, as does any error
    // or a zero read.
    if (n <= 0) return;
    queue.push_back({Clock::now() + delay, std::vector<char>(buffer, buffer + n)});
  }
}

// Writes the packets whose time has come; the queue is in due order because the delay is constant.
void Release(std::deque<CHeldPacket>& queue, int to, Clock::time_point now) {
  while (!queue.empty() && queue.front().Due <= now) {
    ssize_t written = ::write(to, queue.front().Bytes.data(), queue.front().Bytes.size());
    (void)written;  // a packet the device refuses is lost, as on a real link
    queue.pop_front();
  }
}

}  // namespace

CDelayedNamespace::~CDelayedNamespace() {
  // The thread runs only in TUN mode. The stop flag is set before the eventfd write, so the woken
  // ppoll returns and the loop sees it. The join comes before closing the descriptors the thread
  // still polls.
  if (m_relay.joinable()) {
    m_stop = true;
    const uint64_t one = 1;
    ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    (void)n;
    m_relay.join();
  }
  for (int fd : {m_outsideFd, m_insideFd, m_wakeFd}) {
    if (fd >= 0) ::close(fd);
  }
  // m_made is set as soon as the namespace exists, so a Create that failed later still has its
  // namespace deleted here.
  if (!m_made) return;
  if (!m_tun) Run("ip link del " + m_outside);  // takes its veth peer along
  Run("ip netns del " + m_name);
}

bool CDelayedNamespace::Create(int delayMs, std::string& error) {
  // Names carry the process id, so two benchmarks running at once make separate namespaces and
  // devices.
  const std::string id = std::to_string(::getpid());
  m_name = "lumora-bench-" + id;
  m_outside = "lbo" + id;
  m_inside = "lbi" + id;
  if (!Run("ip netns add " + m_name)) {
    error = "cannot make network namespace " + m_name + " (needs root and iproute2)";
    return false;
  }
  m_made = true;
  if (!Run("ip netns exec " + m_name + " ip link set lo up")) {
    error = "cannot bring up the namespace's loopback";
    return false;
  }
  // netem is tried first; only when it fails does the TUN pair fill in error.
  if (CreateWithNetem(delayMs)) return true;
  return CreateWithTun(delayMs, error);
}

bool CDelayedNamespace::CreateWithNetem(int delayMs) {
  const std::string delay = std::to_string(delayMs) + "ms";
  const std::string inNs = "ip netns exec " + m_name + " ";
  // CreateWithNetem reports no error text; on any failure Create goes on to the TUN fallback.
  if (!Run("ip link add " + m_outside + " type veth peer name " + m_inside + " netns " + m_name))
    return false;
  // The && chain stops at the first failing command, so a later step never runs on a half-made
  // link.
  bool ok = Run("tc qdisc add dev " + m_outside + " root netem delay " + delay) &&
            Run(inNs + "tc qdisc add dev " + m_inside + " root netem delay " + delay) &&
            Run("ip addr add " + std::string(kOutsideAddress) + "/24 dev " + m_outside) &&
            Run("ip link set " + m_outside + " up") &&
            Run(inNs + "ip addr add " + InsideAddress() + "/24 dev " + m_inside) &&
            Run(inNs + "ip link set " + m_inside + " up");
  if (!ok) Run("ip link del " + m_outside);  // this kernel has no netem: the TUN pair takes over
  return ok;
}

bool CDelayedNamespace::CreateWithTun(int delayMs, std::string& error) {
  // Set before anything can fail, so Method reports the TUN pair and the destructor skips the veth
  // delete even when this attempt fails.
  m_tun = true;
  m_outsideFd = OpenTun(m_outside);
  m_insideFd = OpenTun(m_inside);
  // Written only by the destructor, to wake the relay's ppoll; it is never read.
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
  const std::string inNs = "ip netns exec " + m_name + " ";
  // Both devices are made here; the inside one then moves into the namespace, its descriptor
  // still reading and writing its packets.
  bool ok =
      m_outsideFd >= 0 && m_insideFd >= 0 && m_wakeFd >= 0 &&
      Run("ip link set " + m_inside + " netns " + m_name) &&
      Run("ip addr add " + std::string(kOutsideAddress) + " peer " + InsideAddress() + " dev " + m_outside) &&
      Run("ip link set " + m_outside + " up") &&
      Run(inNs + "ip addr add " + InsideAddress() + " peer " + kOutsideAddress + " dev " + m_inside) &&
      Run(inNs + "ip link set " + m_inside + " up");
  if (!ok) {
    error = "neither tc netem nor TUN devices are available for the delayed link";
    return false;
  }
  // The thread uses this object's descriptors and queues; the destructor joins it before closing
  // them.
  m_relay = std::thread([this, delayMs] { Relay(delayMs); });
  return true;
}

void CDelayedNamespace::Relay(int delayMs) {
  const Clock::duration delay = std::chrono::milliseconds(delayMs);
  std::deque<CHeldPacket> toInside, toOutside;
  while (!m_stop) {
    const Clock::time_point now = Clock::now();
    Release(toInside, m_insideFd, now);
    Release(toOutside, m_outsideFd, now);
    // The earliest due time of the two queue fronts; each queue is in due order, so its front is
    // its earliest.
    Clock::time_point next = Clock::time_point::max();
    if (!toInside.empty()) next = toInside.front().Due;
    if (!toOutside.empty() && toOutside.front().Due < next) next = toOutside.front().Due;
    pollfd fds[3] = {{m_outsideFd, POLLIN, 0}, {m_insideFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    timespec wait{};
    const timespec* timeout = nullptr;
    // A packet due 30 ms ahead gives 30,000,000 ns, so tv_sec 0 and tv_nsec 30000000. An overdue
    // one is clamped to 0. With both queues empty the timeout stays null and ppoll waits for a
    // packet or the wake.
    if (next != Clock::time_point::max()) {
      const auto ns =
          std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count());
      wait.tv_sec = static_cast<time_t>(ns / 1000000000);
      wait.tv_nsec = static_cast<long>(ns % 1000000000);
      timeout = &wait;
    }
    // Any ppoll error other than an interrupt ends the relay thread.
    if (::ppoll(fds, 3, timeout, nullptr) < 0 && errno != EINTR) return;
    // Packets read from the outside device are held for the inside one, and the reverse on the
    // next line.
    if (fds[0].revents & POLLIN) Take(m_outsideFd, toInside, delay);
    if (fds[1].revents & POLLIN) Take(m_insideFd, toOutside, delay);
  }
}
