// Whole-file replacement that never leaves a half-written file behind.
#pragma once

#include <string>

// Writes bytes to a temporary file beside path, flushes it to disk and renames it over path, so a
// reader sees either the old file or the new one. Missing parent folders are created. An existing
// file's permission bits are kept; a new file gets newFileMode. false (with the old file
// untouched) on any error.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned newFileMode = 0644);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
