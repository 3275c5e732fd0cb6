// Whole-file replacement that never leaves a half-written file behind.
#pragma once

#include <filesystem>
#include <string>

// Writes bytes to a temporary file "<path>.XXXXXX" beside path, flushes it to disk, renames it over
// path and flushes the folder, so a reader, also one after a power cut, sees either the old file or
// the new one. Missing parent folders are created. An existing file's permission bits are kept; a
// new file gets newFileMode. false (with the old file untouched) on any error before the rename;
// false also when the folder could not be flushed after it (the new file is in place, but may not
// outlast a power cut).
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

// Length of the random part of the temporary file's name: "<file name>.XXXXXX" (letters, digits).
inline constexpr size_t kTemporarySuffixLength = 6;

// True when name is the name of one of our temporary files for a file named fileName.
bool IsTemporarySiblingName(const std::string& name, const std::string& fileName);

// Deletes the temporary files the writes above leave beside path when the process is killed
// before the rename: regular files named "<file name of path>.XXXXXX" whose last change is older
// than olderThan. Nothing else in the folder is touched. Returns how many were deleted.
int SweepTemporarySiblings(const std::string& path, std::filesystem::file_time_type olderThan);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
