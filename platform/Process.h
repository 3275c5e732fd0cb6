// Starting other programs and testing whether a program is running.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts exe with the given arguments (argv[0] is exe itself). The new process inherits standard
// input, output and error only, never other open files or sockets. Returns its process id, or -1
// when it could not be started (exe missing or not executable). The caller need not wait for it.
pid_t StartProcess(const std::string& exe, const std::vector<std::string>& args);

// True when some running process's executable file name (the last path component) equals
// exeName without regard to case. Processes whose executable cannot be read (another user's) are
// judged by the first word of their command line.
bool IsProcessRunning(const std::string& exeName);
