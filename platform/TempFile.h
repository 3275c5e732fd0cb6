// Uniquely named temporary files for print files and downloads.
#pragma once

#include <string>

// Creates a new empty file "job??????.tmp" (readable by the user only) in $TMPDIR, or /tmp when
// TMPDIR is unset or not an absolute path. Returns its path, or an empty text on failure.
std::string CreateTempFile();
