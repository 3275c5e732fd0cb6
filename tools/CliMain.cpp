// lumora-cli: the support and automation tool; it links only the core libraries.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/cli/CliCommand.h"

namespace {
std::vector<CCliCommand>& Table() {
  static std::vector<CCliCommand> table;
  return table;
}

int PrintHelp() {
  std::printf("usage: lumora-cli COMMAND [ARGS]\n\ncommands:\n");
  for (const auto& c : CliCommands()) std::printf("  %s\n", c.Usage.c_str());
  return 0;
}
}  // namespace

bool RegisterCliCommand(const CCliCommand& command) {
  Table().push_back(command);
  return true;
}

const std::vector<CCliCommand>& CliCommands() { return Table(); }

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "help" || std::string(argv[1]) == "--help") return PrintHelp();
  std::string name = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& c : CliCommands()) {
    if (c.Name == name) return c.Run(args);
  }
  std::fprintf(stderr, "lumora-cli: unknown command '%s' (try 'lumora-cli help')\n", name.c_str());
  return 2;
}
