// Where the running executable lives: the program keeps all its files beside it.
#pragma once

#include <string>

// Folder of the running executable (from /proc/self/exe) with a trailing '/'; empty when it cannot
// be found. An executable replaced on disk while running still gives its folder.
std::string GetExecutableFolder();
