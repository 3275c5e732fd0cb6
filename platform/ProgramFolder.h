// Where the running executable lives (the program keeps its files beside it) and the user's home.
#pragma once

#include <string>

// Folder of the running executable (from /proc/self/exe) with a trailing '/'; empty when it cannot
// be found. An executable replaced on disk while running still gives its folder.
std::string GetExecutableFolder();

// The user's home folder: $HOME when it is an absolute path, else the password database's entry,
// else "/tmp". No trailing '/'.
std::string UserHomeFolder();
