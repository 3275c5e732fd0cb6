// lumora-cli: the support and automation tool; it links only the core libraries.
//
// Built twice from the same command files. lumora-cli-full has every command. lumora-cli is the quick
// front: it runs the picture commands itself, linking only the image side of the core, so that a
// print file is not preceded by loading the network and XML libraries; any other command line (and a
// case a front command leaves over) is handed whole to lumora-cli-full beside it.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/cli/CliCommand.h"

namespace {
std::vector<CCliCommand>& Table() {
  static std::vector<CCliCommand> table;
  return table;
}

CCliCatalogReader& CatalogReader() {
  static CCliCatalogReader reader = nullptr;
  return reader;
}

#ifndef LUMORA_CLI_FULL_TOOL
int PrintHelp() {
  std::printf("usage: lumora-cli COMMAND [ARGS]\n\ncommands:\n");
  for (const auto& c : CliCommands()) std::printf("  %s\n", c.Usage.c_str());
  return 0;
}
#else
// Replaces this process with the full tool from this program's folder, with the same arguments.
int RunFullTool(char** argv) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string full = (ec ? std::filesystem::path(argv[0]) : self).parent_path() / LUMORA_CLI_FULL_TOOL;
  std::vector<char*> args(argv, argv + 1);
  args[0] = const_cast<char*>(full.c_str());
  for (char** a = argv + 1; *a; ++a) args.push_back(*a);
  args.push_back(nullptr);
  ::execv(full.c_str(), args.data());
  std::fprintf(stderr, "lumora-cli: cannot start %s: %s\n", full.c_str(), std::strerror(errno));
  return 2;
}
#endif
}  // namespace

bool RegisterCliCommand(const CCliCommand& command) {
  Table().push_back(command);
  return true;
}

const std::vector<CCliCommand>& CliCommands() { return Table(); }

bool SetCliCatalogReader(CCliCatalogReader reader) {
  CatalogReader() = reader;
  return true;
}

CCliCatalogReader CliCatalogReader() { return CatalogReader(); }

int main(int argc, char** argv) {
  const std::string name = argc < 2 ? "help" : argv[1];
  const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
  for (const auto& c : CliCommands()) {
    if (c.Name != name) continue;
    const int status = c.Run(args);
#ifdef LUMORA_CLI_FULL_TOOL
    if (status == kCliRunInFullTool) return RunFullTool(argv);
#endif
    return status;
  }
#ifdef LUMORA_CLI_FULL_TOOL
  return RunFullTool(argv);
#else
  if (name == "help" || name == "--help") return PrintHelp();
  std::fprintf(stderr, "lumora-cli: unknown command '%s' (try 'lumora-cli help')\n", name.c_str());
  return 2;
#endif
}
