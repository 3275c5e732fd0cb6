// lumora-server: runs the reference order server until interrupted.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/ProxyStore.h"
#include "server/ReferenceServer.h"

namespace {
// Set only by OnSignal and read by the wait loop in main; volatile sig_atomic_t lets a write made
// in a signal handler be seen by that loop.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Prints the accepted options to stderr and returns exit status 2, which main returns for every
// malformed command line.
int Usage() {
  std::fprintf(stderr,
               "usage: lumora-server --data DIR [--address IP] [--port N] [--tls-port N] [--seed STOREDIR]\n"
               "                     [--publish FILE --publish-version N [--publish-as NAME]]\n"
               "                     [--fail TYPE:COUNT:STATUS]...\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string data, seed, address = "127.0.0.1";
  int port = 0, tlsPort = 0;
  // A build offered to the program's update check: a file of the account "Public".
  std::string publish, publishAs = "Lumora_Brindle.exe";
  int publishVersion = -1;
  // Faults to inject from the start, for walks of the windowed program that need a failing server:
  // the next COUNT requests of TYPE (ADDORDER, PUT, ...) are answered with STATUS.
  struct CFault {
    std::string Type;
    int Count = 0;
    int Status = 0;
  };
  std::vector<CFault> faults;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Every option takes exactly one value, so i moves two places per option; a last option with
    // no value after it is a usage error.
    if (i + 1 >= argc) return Usage();
    std::string value = argv[++i];
    if (arg == "--data")
      data = value;
    else if (arg == "--address")
      address = value;
    else if (arg == "--port")
      port = std::atoi(value.c_str());
    else if (arg == "--tls-port")
      tlsPort = std::atoi(value.c_str());
    else if (arg == "--seed")
      seed = value;
    else if (arg == "--publish")
      publish = value;
    else if (arg == "--publish-version")
      publishVersion = std::atoi(value.c_str());
    else if (arg == "--publish-as")
      publishAs = value;
    else if (arg == "--fail") {
      // Splits at the first and last colon: "PUT:3:500" gives a=3 and b=5, so Type "PUT", Count 3
      // and Status 500. With one colon or none, a equals b or is npos, which is refused.
      const std::size_t a = value.find(':'), b = value.rfind(':');
      if (a == std::string::npos || a == b) return Usage();
      faults.push_back({value.substr(0, a), std::atoi(value.substr(a + 1, b - a - 1).c_str()),
                        std::atoi(value.substr(b + 1).c_str())});
      // atoi yields 0 for text that is not a number, so a count or status that is not a positive
      // number, or an empty type, is a usage error.
      if (faults.back().Type.empty() || faults.back().Count <= 0 || faults.back().Status <= 0) return Usage();
    } else
      return Usage();
  }
  // --data is required, and --publish without --publish-version leaves publishVersion at -1, which
  // is refused.
  if (data.empty() || (!publish.empty() && publishVersion < 0)) return Usage();

  CReferenceServer server(data);
  // Seeding runs before Start, so the server is already filled from the seed directory when it
  // begins serving; a failure exits with status 1 and the server's error text.
  if (!seed.empty() && !server.Seed(seed)) {
    std::fprintf(stderr, "lumora-server: cannot seed from %s: %s\n", seed.c_str(),
                 server.LastError().c_str());
    return 1;
  }
  if (!publish.empty()) {
    std::ifstream in(publish, std::ios::binary);
    if (!in.is_open()) {
      std::fprintf(stderr, "lumora-server: cannot read %s\n", publish.c_str());
      return 1;
    }
    std::ostringstream bytes;
    // Reads the whole build file into memory as raw bytes before it is handed to the store.
    bytes << in.rdbuf();
    server.Store().PublishBinFile("Public", publishAs, publishVersion, "Published build", bytes.str());
    std::printf("published %s %d\n", publishAs.c_str(), publishVersion);
  }
  // Faults are armed before Start, so the first matching requests after start are already answered
  // with the chosen status.
  for (const CFault& fault : faults) server.State().FailNext(fault.Type, fault.Count, fault.Status);
  if (!server.Start(port, tlsPort, address)) {
    std::fprintf(stderr, "lumora-server: %s\n", server.LastError().c_str());
    return 1;
  }
  // Ports and CA file are written as "key value" lines and flushed at once, so a process reading
  // stdout through a pipe gets them while the server waits.
  std::printf("port %d\ntls-port %d\nca %s\n", server.Port(), server.TlsPort(), server.CaFile().c_str());
  std::fflush(stdout);
  // Handlers are installed only after the startup lines are out; until then SIGINT and SIGTERM
  // keep their default action.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) ::pause();
  // pause returns after each caught signal and the loop rechecks the flag, so Stop runs only once
  // SIGINT or SIGTERM has set it.
  server.Stop();
  std::printf("stopped\n");
  return 0;
}
