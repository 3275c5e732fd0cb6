// Scratch files for the fuzz targets whose readers take a path: one folder per fuzzing process.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A fresh folder, made on first use and removed when the process exits normally. It lies in
// /dev/shm where that exists, so the fsync of every atomic write costs no disk round trip.
inline const std::string& FuzzScratchFolder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp != nullptr ? tmp : "/tmp";
    std::string pattern = base + "/lumora-fuzz.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  static const bool removedAtExit = std::atexit([] {
                                      std::error_code ignored;
                                      std::filesystem::remove_all(FuzzScratchFolder(), ignored);
                                    }) == 0;
  (void)removedAtExit;
  return folder;
}

// Replaces the scratch file name with the input bytes; its path.
inline std::string WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size) {
  const std::string path = FuzzScratchFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out.flush()) std::abort();
  return path;
}
