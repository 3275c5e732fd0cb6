// Benchmark: an order's photo upload through the proxy client against curl PUTting the same files
// to the same server, on loopback and over a link with added round-trip time.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DelayedNamespace.h"
#include "net/ProxyClient.h"
#include "net/ProxyResponse.h"
#include "net/Transport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Processor time (user + system) of the calling thread (not the delay thread) or of waited-for children.
double CpuSeconds(int who) {
  rusage u{};
  ::getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

const char* kProxyPath = "/Base/Quenby/ProxyServ";
// The demo store's host login.
const char* kGroup = "lumora";
const char* kName = "vkqxxjz";
const char* kPassword = "rvb275";

struct COptions {
  int Items = 300;          // upload files on loopback (150 photos in two products)
  int DelayedItems = 60;    // upload files over the delayed link
  long long Size = 550000;  // bytes per file, about a 6 × 4 inch print file
  int DelayMs = 25;         // each way
  int Repeat = 3;           // runs of each, the fastest shown
  bool Loopback = true, Delayed = true, Tls = true, Plain = true;
  bool RunClient = true, RunCurl = true, RunPuts = true;  // --only picks one of them
  std::string Server = LUMORA_SERVER_PATH;
  std::string Store = LUMORA_SOURCE_DIR "/demo/store";
};

// A lumora-server child process, optionally started inside a network namespace.
class CServerProcess {
 public:
  ~CServerProcess() { Stop(); }
  bool Start(const COptions& o, const fs::path& data, const std::string& address, const std::string& netns) {
    m_data = data;
    std::vector<std::string> args;
    if (!netns.empty()) args = {"ip", "netns", "exec", netns};
    args.insert(args.end(), {o.Server, "--data", data.string(), "--address", address, "--seed", o.Store});
    int out[2];
    if (::pipe(out) != 0) return false;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* in = ::fdopen(out[0], "r");
    char line[4096];
    while (in && std::fgets(line, sizeof line, in)) {
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (text.rfind("port ", 0) == 0) m_port = std::atoi(text.c_str() + 5);
      if (text.rfind("tls-port ", 0) == 0) m_tlsPort = std::atoi(text.c_str() + 9);
      if (text.rfind("ca ", 0) == 0) {
        m_ca = text.substr(3);
        break;
      }
    }
    if (in) std::fclose(in);
    return m_port > 0 && m_tlsPort > 0 && !m_ca.empty();
  }
  void Stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
  int Port(bool secure) const { return secure ? m_tlsPort : m_port; }
  // Processor time the server process has used so far (its threads included).
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i) {
      if (i == 14 || i == 15) ticks += std::atof(field.c_str());  // utime, stime
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  const std::string& Ca() const { return m_ca; }
  // Lines of the server's event log that start with kind.
  long long CountEvents(const std::string& kind) const {
    std::ifstream log(m_data / "events.log");
    long long n = 0;
    for (std::string line; std::getline(log, line);) n += line.rfind(kind + " ", 0) == 0;
    return n;
  }

 private:
  fs::path m_data;
  pid_t m_pid = -1;
  int m_port = 0, m_tlsPort = 0;
  std::string m_ca;
};

struct CRun {
  bool Ok = false;
  double Seconds = 0;
  long long Bytes = 0;
  long long Requests = 0;        // counted by the client
  long long Connections = 0;     // opened by the client
  long long ServerRequests = 0;  // proxy requests and uploads the server served
  long long ServerConnections = 0;
  double Cpu = 0;  // processor seconds of the client (this process) or of curl
  double ServerCpu = 0;
};

struct CServerCounts {
  long long Requests, Connections;
  double Cpu;
};

CServerCounts CountServer(const CServerProcess& server) {
  return {server.CountEvents("REQUEST") + server.CountEvents("UPLOAD"), server.CountEvents("CONNECTION"),
          server.CpuSeconds()};
}

void NoteServer(CRun& run, const CServerCounts& before, const CServerProcess& server) {
  const CServerCounts after = CountServer(server);
  run.ServerRequests = after.Requests - before.Requests;
  run.ServerConnections = after.Connections - before.Connections;
  run.ServerCpu = after.Cpu - before.Cpu;
}

std::vector<std::string> MakeFiles(const fs::path& dir, int count, long long size) {
  fs::create_directories(dir);
  std::mt19937_64 rng(1234);
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    std::string bytes(static_cast<size_t>(size), '\0');
    for (auto& b : bytes) b = static_cast<char>(rng());
    bytes[0] = '\xFF', bytes[1] = '\xD8';  // starts and ends like a JPEG
    bytes[bytes.size() - 2] = '\xFF', bytes[bytes.size() - 1] = '\xD9';
    const fs::path path = dir / ("print" + std::to_string(i) + ".jpg");
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    files.push_back(path.string());
  }
  return files;
}

int OpenSession(CProxyClient& client, const CServerProcess& server, const std::string& address, bool secure) {
  client.SetCaFile(server.Ca());
  return client.OpenSession(address, kProxyPath, "tarnexhost", kGroup, kName, kPassword, server.Port(secure),
                            secure);
}

// Every run uploads into an album of its own name in an account of the same name, so that no run
// pays for the photos stored by the runs before it (the server rewrites an account's record on
// every change).
// What the order placement does for each upload file: delete and add the photo, attach the image
// (ADDIMAGE, the PUT, CHECKIMAGE) and check it once more.
CRun RunClient(const CServerProcess& server, const std::string& address, bool secure,
               const std::vector<std::string>& files, const std::string& album) {
  CRun run;
  const CServerCounts before = CountServer(server);
  CProxyClient client;
  const double cpu0 = CpuSeconds(RUSAGE_THREAD);
  const auto start = Clock::now();
  if (OpenSession(client, server, address, secure) != 0) return run;
  if (client.AddAlbum(album, album, album, "", 604800, "") != 0) {
    std::fprintf(stderr, "AddAlbum: %s\n", client.LastError().c_str());
    return run;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string photo = "p" + std::to_string(i);
    client.DeletePhoto(album, album, photo);
    int code = client.AddPhoto(album, album, photo, fs::path(files[i]).filename().string(), "");
    if (code == 0)
      code = client.AttachImage(album, album, photo, -1, -1, 0, true, files[i], &run.Bytes, nullptr, true);
    if (code == 0) code = client.CheckImage(album, album, photo, 0);
    if (code != 0) {
      std::fprintf(stderr, "item %zu: %d %s\n", i, code, client.LastError().c_str());
      return run;
    }
  }
  run.Requests = client.Transport()->Exchanges();
  run.Connections = client.Transport()->ConnectionsOpened();
  client.CloseSession();
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.Cpu = CpuSeconds(RUSAGE_THREAD) - cpu0;
  NoteServer(run, before, server);
  run.Ok = true;
  return run;
}

// Asks for an upload token the way the client's ADDIMAGE does, so curl's PUTs are stored too.
std::string UploadToken(CTransport& transport, const std::string& url, const CServerProcess& server,
                        const std::string& album, const std::string& photo, long long size) {
  CHttpRequest rq;
  rq.Method = "POST";
  rq.Url = url;
  rq.CaFile = server.Ca();
  rq.Headers = {"Content-Type: text/xml",
                std::string("Authorization: tarnexhost:") + kGroup + ":" + kName + ":" + kPassword};
  rq.Body =
      "<tarnex:REQUEST type=\"ADDIMAGE\">\r\n<USERNAME>" + album + "</USERNAME>\r\n<ALBUMNAME>" + album +
      "</ALBUMNAME>\r\n<PHOTONAME>" + photo + "</PHOTONAME>\r\n<SIZE>" + std::to_string(size) +
      "</SIZE>\r\n<DATETIME>2024-05-01T12:00:00</DATETIME>\r\n<TARGET>0</TARGET>\r\n</tarnex:REQUEST>\r\n";
  CHttpResponse rs;
  CProxyResponse answer;
  if (transport.Perform(rq, rs) != kTransportOk || !ParseProxyAnswer(rs.Body, answer)) return {};
  return answer.UploadToken;
}

std::string ProxyUrl(const std::string& address, const CServerProcess& server, bool secure) {
  return std::string(secure ? "https://" : "http://") + address + ":" + std::to_string(server.Port(secure)) +
         kProxyPath;
}

// Adds a photo per file to a fresh album and asks for its upload token (not timed), so that the PUTs
// timed afterwards are stored by the server exactly like the client's. Empty when that fails.
std::vector<std::string> PrepareTokens(const CServerProcess& server, const std::string& address, bool secure,
                                       const std::vector<std::string>& files, const std::string& album) {
  CProxyClient client;
  if (OpenSession(client, server, address, secure) != 0 ||
      client.AddAlbum(album, album, album, "", 604800, "") != 0)
    return {};
  CTransport transport;
  std::vector<std::string> tokens;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string photo = "c" + std::to_string(i);
    if (client.AddPhoto(album, album, photo, photo, "") != 0) return {};
    tokens.push_back(UploadToken(transport, ProxyUrl(address, server, secure), server, album, photo,
                                 static_cast<long long>(fs::file_size(files[i]))));
    if (tokens.back().empty()) return {};
  }
  return tokens;
}

// One curl process runs the transfers of a config file (each writing its status and connection
// count); Ok when every one of the count transfers got status 200.
CRun RunCurlConfig(const CServerProcess& server, const fs::path& work, const std::string& transfers,
                   long long count) {
  CRun run;
  const fs::path config = work / "curl.config";
  std::ofstream(config) << transfers;
  const CServerCounts before = CountServer(server);
  const fs::path results = work / "curl.out";
  const std::string command = "curl -s --config '" + config.string() + "' > '" + results.string() + "'";
  const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
  const auto start = Clock::now();
  const int rc = std::system(command.c_str());
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.Cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu0;
  NoteServer(run, before, server);
  std::ifstream in(results);
  int status = 0, connects = 0;
  long long good = 0;
  while (in >> status >> connects) {
    ++run.Requests;
    run.Connections += connects;
    good += status == 200;
  }
  run.Ok = rc == 0 && good == count;
  if (!run.Ok) std::fprintf(stderr, "curl: exit %d, %lld of %lld transfers answered 200\n", rc, good, count);
  return run;
}

// The lines of a curl transfer to the proxy path that every transfer shares.
std::string CurlTransferHead(const CServerProcess& server, const std::string& address, bool secure) {
  std::string head = "url = \"" + ProxyUrl(address, server, secure) + "\"\n" +
                     "header = \"Authorization: tarnexhost:" + kGroup + ":" + kName + ":" + kPassword +
                     "\"\nheader = \"Expect:\"\noutput = \"/dev/null\"\n" +
                     "write-out = \"%{http_code} %{num_connects}\\n\"\n";
  if (secure) head += "cacert = \"" + server.Ca() + "\"\n";
  return head;
}

// One curl process PUTs every file (one transfer each, on the connection it keeps).
CRun RunCurl(const CServerProcess& server, const std::string& address, bool secure,
             const std::vector<std::string>& files, const std::string& album, const fs::path& work) {
  const std::vector<std::string> tokens = PrepareTokens(server, address, secure, files, album);
  if (tokens.empty()) return {};
  std::string transfers;
  long long bytes = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0) transfers += "next\n";
    transfers += CurlTransferHead(server, address, secure) + "upload-file = \"" + files[i] + "\"\n" +
                 "header = \"X-Tarnex-Token: " + tokens[i] + "\"\nheader = \"Content-Type: image/jpeg\"\n";
    bytes += static_cast<long long>(fs::file_size(files[i]));
  }
  CRun run = RunCurlConfig(server, work, transfers, static_cast<long long>(files.size()));
  run.Bytes = bytes;
  return run;
}

// One curl process POSTs count small proxy requests (CHECKIMAGE of a photo the album holds) on the
// connection it keeps: what each of the protocol's requests beside the PUT costs when curl sends it.
CRun RunCurlSmallRequests(const CServerProcess& server, const std::string& address, bool secure,
                          const std::string& album, long long count, const fs::path& work) {
  const fs::path body = work / "checkimage.xml";
  std::ofstream(body, std::ios::binary)
      << "<tarnex:REQUEST type=\"CHECKIMAGE\">\r\n<USERNAME>" << album << "</USERNAME>\r\n<ALBUMNAME>"
      << album << "</ALBUMNAME>\r\n<PHOTONAME>c0</PHOTONAME>\r\n<TARGET>0</TARGET>\r\n</tarnex:REQUEST>\r\n";
  std::string transfers;
  for (long long i = 0; i < count; ++i) {
    if (i > 0) transfers += "next\n";
    transfers += CurlTransferHead(server, address, secure) + "data-binary = \"@" + body.string() + "\"\n" +
                 "header = \"Content-Type: text/xml\"\n";
  }
  return RunCurlConfig(server, work, transfers, count);
}

// The client's transport PUTting the same files the way the image upload does (the file read in
// pieces of 32,000 bytes), without the protocol's other requests: the transport beside curl.
CRun RunTransportPuts(const CServerProcess& server, const std::string& address, bool secure,
                      const std::vector<std::string>& files, const std::string& album) {
  CRun run;
  const std::vector<std::string> tokens = PrepareTokens(server, address, secure, files, album);
  if (tokens.empty()) return run;
  const CServerCounts before = CountServer(server);
  const double cpu0 = CpuSeconds(RUSAGE_THREAD);
  const auto start = Clock::now();
  CTransport transport;
  long long stored = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    FILE* file = std::fopen(files[i].c_str(), "rb");
    if (!file) return run;
    CHttpRequest rq;
    rq.Method = "PUT";
    rq.Url = ProxyUrl(address, server, secure);
    rq.CaFile = server.Ca();
    rq.Headers = {"X-Tarnex-Token: " + tokens[i], "Content-Type: image/jpeg",
                  std::string("Authorization: tarnexhost:") + kGroup + ":" + kName + ":" + kPassword};
    rq.BodyLength = static_cast<long long>(fs::file_size(files[i]));
    rq.ReadBody = [file](char* buffer, size_t capacity) -> long long {
      return static_cast<long long>(std::fread(buffer, 1, std::min<size_t>(capacity, 32000), file));
    };
    CHttpResponse rs;
    stored += transport.Perform(rq, rs) == kTransportOk && rs.Status == 200;
    std::fclose(file);
    run.Bytes += rq.BodyLength;
  }
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.Cpu = CpuSeconds(RUSAGE_THREAD) - cpu0;
  run.Requests = transport.Exchanges();
  run.Connections = transport.ConnectionsOpened();
  NoteServer(run, before, server);
  run.Ok = stored == static_cast<long long>(files.size());
  return run;
}

void PrintRow(const char* network, bool secure, const char* who, const CRun& run, size_t items) {
  if (!run.Ok) {
    std::printf("%-10s %-5s %-7s failed\n", network, secure ? "https" : "http", who);
    return;
  }
  const double n = static_cast<double>(items);
  std::printf("%-10s %-5s %-7s %6zu %7.1f %7.2f %7.2f %8.2f %8.2f %8.2f %8.2f %9.3f %9.3f\n", network,
              secure ? "https" : "http", who, items, run.Bytes / 1e6, run.Seconds,
              run.Bytes / 1e6 / run.Seconds, 1000 * run.Seconds / n, 1000 * run.Cpu / n,
              1000 * run.ServerCpu / n, run.Requests / n, run.Connections / n, run.ServerConnections / n);
}

void Scenario(const COptions& o, const char* network, const CServerProcess& server,
              const std::string& address, const std::vector<std::string>& files, const fs::path& work,
              int& serial, double rttMs) {
  for (bool secure : {false, true}) {
    if ((secure && !o.Tls) || (!secure && !o.Plain)) continue;
    // Client and curl take turns; the fastest of each is kept (the machine may be shared).
    CRun client, curl, puts, small;
    auto keep = [](CRun& best, const CRun& run) {
      if (run.Ok && (!best.Ok || run.Seconds < best.Seconds)) best = run;
    };
    for (int r = 0; r < o.Repeat; ++r) {
      const std::string tag = std::to_string(++serial);
      if (o.RunClient) keep(client, RunClient(server, address, secure, files, "ORDER" + tag));
      if (o.RunCurl) keep(curl, RunCurl(server, address, secure, files, "CURL" + tag, work));
      // curl sending as many small requests as the client sends beside its PUTs, to the album just
      // filled (the photo it asks about is there).
      if (o.RunCurl && curl.Ok)
        keep(small, RunCurlSmallRequests(server, address, secure, "CURL" + tag,
                                         5 * static_cast<long long>(files.size()), work));
      if (o.RunPuts) keep(puts, RunTransportPuts(server, address, secure, files, "PUTS" + tag));
    }
    if (o.RunClient) PrintRow(network, secure, "client", client, files.size());
    if (o.RunCurl) PrintRow(network, secure, "curl", curl, files.size());
    if (o.RunPuts) PrintRow(network, secure, "puts", puts, files.size());
    if (!client.Ok || !curl.Ok) continue;
    const double ratio = (client.Bytes / client.Seconds) / (curl.Bytes / curl.Seconds);
    std::printf(
        "  client rate = %.2f x curl's; server saw %lld requests on %lld connections for the client\n", ratio,
        client.ServerRequests, client.ServerConnections);
    if (puts.Ok)
      std::printf("  the transport's PUTs alone = %.2f x curl's rate\n",
                  (puts.Bytes / puts.Seconds) / (curl.Bytes / curl.Seconds));
    if (small.Ok) {
      // The protocol asks five small requests per item beside the PUT; curl's cost of the same.
      const double n = static_cast<double>(files.size());
      const double perSmall = 1000 * small.Seconds / static_cast<double>(small.Requests);
      const double curlItem = 1000 * curl.Seconds / n + 5 * perSmall;
      std::printf(
          "  curl's small requests: %.3f ms each (server cpu %.3f ms); curl sending the whole protocol "
          "would take %.2f ms per item, the client takes %.2f (%.2f x curl's rate)\n",
          perSmall, 1000 * small.ServerCpu / static_cast<double>(small.Requests), curlItem,
          1000 * client.Seconds / n, curlItem / (1000 * client.Seconds / n));
    }
    if (rttMs > 0) {
      const double extra = 1000 * (client.Seconds - curl.Seconds) / static_cast<double>(files.size()) / rttMs;
      std::printf(
          "  client time per item beyond curl's single PUT: %.2f round trips of %.0f ms "
          "(client requests per item beyond the PUT: %.2f)\n",
          extra, rttMs, client.Requests / static_cast<double>(files.size()) - 1);
    }
  }
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: lumora-bench-upload [--items N] [--delayed-items N] [--size BYTES] [--delay MS] [--repeat N]\n"
      "                           [--no-loopback] [--no-delay] [--no-tls] [--no-plain] [--only "
      "client|curl|puts]\n"
      "                           [--server PATH] [--store DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  COptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--no-loopback")
      o.Loopback = false;
    else if (a == "--no-delay")
      o.Delayed = false;
    else if (a == "--no-tls")
      o.Tls = false;
    else if (a == "--no-plain")
      o.Plain = false;
    else if ((v = value()) == nullptr)
      return Usage();
    else if (a == "--items")
      o.Items = std::atoi(v);
    else if (a == "--delayed-items")
      o.DelayedItems = std::atoi(v);
    else if (a == "--size")
      o.Size = std::atoll(v);
    else if (a == "--delay")
      o.DelayMs = std::atoi(v);
    else if (a == "--repeat")
      o.Repeat = std::atoi(v);
    else if (a == "--server")
      o.Server = v;
    else if (a == "--store")
      o.Store = v;
    else if (a == "--only") {
      const std::string who = v;
      o.RunClient = who == "client", o.RunCurl = who == "curl", o.RunPuts = who == "puts";
      if (!o.RunClient && !o.RunCurl && !o.RunPuts) return Usage();
    } else
      return Usage();
  }
  if (o.Items <= 0 || o.DelayedItems <= 0 || o.Size < 4 || o.DelayMs < 0 || o.Repeat <= 0) return Usage();
  if (!CTransport::GlobalInit()) return 1;
  ::signal(SIGPIPE, SIG_IGN);

  const fs::path work = fs::temp_directory_path() / ("lumora-bench-upload-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const std::vector<std::string> files = MakeFiles(work / "files", std::max(o.Items, o.DelayedItems), o.Size);
  std::printf(
      "Order upload, files of %lld bytes. Per item the client sends DELPHOTO, ADDPHOTO, ADDIMAGE, the PUT,\n"
      "CHECKIMAGE and CHECKIMAGE again; curl sends the PUT alone (photos and tokens made beforehand, not\n"
      "timed), and so does the client's transport in the puts rows.\n\n",
      o.Size);
  std::printf("%-10s %-5s %-7s %6s %7s %7s %7s %8s %8s %8s %8s %9s %9s\n", "network", "conn", "who", "items",
              "MB", "seconds", "MB/s", "ms/item", "cpu ms", "srv cpu", "req/item", "conn/item", "srvconn/it");
  std::printf(
      "(fastest of %d runs each; cpu ms: processor time per item of the client or of curl; srv cpu: of the "
      "server)\n",
      o.Repeat);
  int serial = 0;
  if (o.Loopback) {
    CServerProcess server;
    if (!server.Start(o, work / "data-loopback", "127.0.0.1", "")) {
      std::fprintf(stderr, "cannot start %s\n", o.Server.c_str());
      return 1;
    }
    const std::vector<std::string> some(files.begin(), files.begin() + o.Items);
    Scenario(o, "loopback", server, "127.0.0.1", some, work, serial, 0);
  }
  if (o.Delayed) {
    CDelayedNamespace ns;
    std::string error;
    CServerProcess server;
    if (!ns.Create(o.DelayMs, error)) {
      std::fprintf(stderr, "no delayed link: %s\n", error.c_str());
    } else if (!server.Start(o, work / "data-delayed", CDelayedNamespace::InsideAddress(), ns.Name())) {
      std::fprintf(stderr, "cannot start %s in %s\n", o.Server.c_str(), ns.Name().c_str());
    } else {
      char label[32];
      std::snprintf(label, sizeof label, "+%dms rtt", 2 * o.DelayMs);
      std::printf("(delayed link: %s, %d ms each way)\n", ns.Method(), o.DelayMs);
      const std::vector<std::string> some(files.begin(), files.begin() + o.DelayedItems);
      Scenario(o, label, server, CDelayedNamespace::InsideAddress(), some, work, serial, 2.0 * o.DelayMs);
      server.Stop();
    }
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return 0;
}
