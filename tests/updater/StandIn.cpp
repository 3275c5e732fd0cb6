// A stand-in for Lumora in updater tests: records each start in "<its own path>.log" and, when asked,
// keeps running for a while.
//
//   standin [--run-ms N] [ARGUMENT...]
//
// The log gets "start PID MS" (wall-clock milliseconds), one line "arg VALUE" per argument and, at
// the end, "end PID MS". Arguments with blanks stay whole; one argument per line.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {
long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void Append(const std::string& log, const std::string& line) {
  if (FILE* f = std::fopen(log.c_str(), "a")) {
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
  }
}
}  // namespace

int main(int argc, char** argv) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  std::string log(self, static_cast<size_t>(n));
  if (log.ends_with(" (deleted)")) log.resize(log.size() - std::strlen(" (deleted)"));
  log += ".log";

  long long runMs = 0;
  const std::string pid = std::to_string(::getpid());
  std::string record = "start " + pid + " " + std::to_string(NowMs()) + "\n";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--run-ms") == 0 && i + 1 < argc) {
      runMs = std::atoll(argv[++i]);
      continue;
    }
    record += std::string("arg ") + argv[i] + "\n";
  }
  record.pop_back();
  Append(log, record);
  std::this_thread::sleep_for(std::chrono::milliseconds(runMs));
  Append(log, "end " + pid + " " + std::to_string(NowMs()));
  return 0;
}
