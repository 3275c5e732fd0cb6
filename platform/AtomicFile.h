// Whole-file replacement that never leaves a half-written file behind.
#pragma once

#include <string>

// Writes bytes to a temporary file beside path, flushes it to disk and renames it over path, so a
// reader sees either the old file or the new one. Missing parent folders are created. An existing
// file's permission bits are kept; a new file gets newFileMode. false (with the old file
// untouched) on any error.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned newFileMode = 0644);

// The same for files that hold card data or customer details: the file is always left readable
// and writable by its user only (0600), also when an older file of that name was more open, and
// missing parent folders are created for the user only (0700).
bool WritePrivateFileAtomically(const std::string& path, const std::string& bytes);

// Creates the missing folders of path for the user only (0700); existing folders keep their mode.
// false when a folder cannot be created.
bool CreatePrivateFolders(const std::string& path);

// Mode of the private files and of the folders made for them.
inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateFolderMode = 0700;

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
