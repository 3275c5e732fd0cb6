// lumora-cli return-to-start: asks the running Lumora of this user to show its Welcome page again.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/SingleInstance.h"
#include "tools/cli/CliCommand.h"

namespace {
int RunReturnToStart(const std::vector<std::string>& args) {
  std::string runtimeFolder;  // empty: where a Lumora of this user listens
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--runtime" && i + 1 < args.size()) {
      runtimeFolder = args[++i];
    } else {
      std::fprintf(stderr, "lumora-cli return-to-start: unknown argument '%s'\n", args[i].c_str());
      return 2;
    }
  }
  if (!CSingleInstance(runtimeFolder).AskReturnToStart()) {
    std::fprintf(stderr, "lumora-cli return-to-start: no running Lumora answered\n");
    return 1;
  }
  std::printf("the running Lumora returns to its Welcome page\n");
  return 0;
}
}  // namespace

LUMORA_CLI_COMMAND("return-to-start",
                   "return-to-start [--runtime DIR]   the running Lumora shows its Welcome page again",
                   RunReturnToStart);
