// Subcommands of lumora-cli register themselves here; main dispatches on the first argument.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CProduct;

struct CCliCommand {
  std::string Name;   // first word on the command line, e.g. "config" or "session"
  std::string Usage;  // one line shown by "lumora-cli help"
  int (*Run)(const std::vector<std::string>& args);  // args after the name; returns the exit status
};

// Adds a command to the table; used through LUMORA_CLI_COMMAND at namespace scope.
bool RegisterCliCommand(const CCliCommand& command);
const std::vector<CCliCommand>& CliCommands();

// Returned by a command of the quick front tool for a case it leaves to the full tool (main then
// hands the whole command line over to it).
inline constexpr int kCliRunInFullTool = -1000;

// Reads the products of a stand-alone catalog file (a server.xml). Only the full tool links the
// business-rules readers and sets one; the quick front tool has none.
using CCliCatalogReader = bool (*)(const std::string& source,
                                   std::vector<std::unique_ptr<CProduct>>& products, std::string& error);
bool SetCliCatalogReader(CCliCatalogReader reader);
CCliCatalogReader CliCatalogReader();

#define LUMORA_CLI_CONCAT2(a, b) a##b
#define LUMORA_CLI_CONCAT(a, b) LUMORA_CLI_CONCAT2(a, b)
#define LUMORA_CLI_COMMAND(name, usage, fn) \
  static const bool LUMORA_CLI_CONCAT(g_cliRegistered_, __LINE__) = RegisterCliCommand({name, usage, fn})
