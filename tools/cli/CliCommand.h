// Subcommands of lumora-cli register themselves here; main dispatches on the first argument.
#pragma once

#include <string>
#include <vector>

struct CCliCommand {
  std::string Name;   // first word on the command line, e.g. "config" or "session"
  std::string Usage;  // one line shown by "lumora-cli help"
  int (*Run)(const std::vector<std::string>& args);  // args after the name; returns the exit status
};

// Adds a command to the table; used through LUMORA_CLI_COMMAND at namespace scope.
bool RegisterCliCommand(const CCliCommand& command);
const std::vector<CCliCommand>& CliCommands();

#define LUMORA_CLI_CONCAT2(a, b) a##b
#define LUMORA_CLI_CONCAT(a, b) LUMORA_CLI_CONCAT2(a, b)
#define LUMORA_CLI_COMMAND(name, usage, fn) \
  static const bool LUMORA_CLI_CONCAT(g_cliRegistered_, __LINE__) = RegisterCliCommand({name, usage, fn})
