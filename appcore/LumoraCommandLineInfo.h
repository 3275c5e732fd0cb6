// The command line of Lumora: an optional photo folder and the flag that skips the update check.
#pragma once

#include <string>
#include <vector>

class CLumoraCommandLineInfo {
 public:
  std::string Folder;   // photo folder: empty, or ending in '/' or ':'
  int UpdateCheck = 1;  // 0 after a flag beginning "nu" (/nu, -nu, /nux; not /NU)

  // One parameter; flag parameters come without their leading '/' or '-'.
  void ParseParam(const std::string& param, bool flag, bool last);

  // Splits the arguments (program name excluded) into flags and folders and parses each. A word
  // beginning with '-' is a flag. A word beginning with '/' is a flag like "/nu" only when it has
  // no other '/' and names no existing folder: on this system an absolute path starts with '/'
  // too, and such a word is the photo folder.
  void ParseCommandLine(const std::vector<std::string>& args);
};
