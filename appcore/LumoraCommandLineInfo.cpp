// Command-line parsing of Lumora.
#include "appcore/LumoraCommandLineInfo.h"

#include <filesystem>

#include "appcore/Config.h"

void CLumoraCommandLineInfo::ParseParam(const std::string& param, bool flag, bool) {
  if (!flag) {
    Folder = AppendFolderSeparator(param);  // a later folder replaces an earlier one
    return;
  }
  if (param.size() >= 2 && param.compare(0, 2, "nu") == 0) UpdateCheck = 0;
}

void CLumoraCommandLineInfo::ParseCommandLine(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word.empty()) continue;  // an empty word names no folder (it would otherwise become "/")
    bool last = i + 1 == args.size();
    bool flag = false;
    if (!word.empty() && word[0] == '-') {
      flag = true;
    } else if (!word.empty() && word[0] == '/') {
      std::error_code ec;
      flag = word.find('/', 1) == std::string::npos && !std::filesystem::is_directory(word, ec);
    }
    if (flag)
      ParseParam(word.substr(1), true, last);
    else
      ParseParam(word, false, last);
  }
}
