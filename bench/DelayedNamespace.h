// A network namespace reached over a link that delays every packet, for benchmarks with latency.
#pragma once

#include <atomic>
#include <string>
#include <thread>

// Made by Create (needs root and the `ip` tool), removed by the destructor. Programs started with
// `ip netns exec Name()` listen on InsideAddress(); this process reaches them over the link.
// The delay comes from `tc netem` on a veth pair when the kernel has netem, else from a pair of
// TUN devices joined by a thread of this process that holds each packet for the delay.
class CDelayedNamespace {
 public:
  CDelayedNamespace() = default;
  ~CDelayedNamespace();
  CDelayedNamespace(const CDelayedNamespace&) = delete;
  CDelayedNamespace& operator=(const CDelayedNamespace&) = delete;

  // delayMs each way, so the round trip grows by twice that. false with error when it cannot.
  bool Create(int delayMs, std::string& error);

  const std::string& Name() const { return m_name; }
  static const char* InsideAddress() { return "10.213.0.2"; }
  // "veth + tc netem" or "TUN pair + delay thread".
  const char* Method() const { return m_tun ? "TUN pair + delay thread" : "veth + tc netem"; }

 private:
  bool CreateWithNetem(int delayMs);
  bool CreateWithTun(int delayMs, std::string& error);
  void Relay(int delayMs);

  std::string m_name, m_outside, m_inside;
  bool m_made = false;
  bool m_tun = false;
  int m_outsideFd = -1, m_insideFd = -1, m_wakeFd = -1;
  std::atomic<bool> m_stop{false};
  std::thread m_relay;
};
