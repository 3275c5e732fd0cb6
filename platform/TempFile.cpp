// Temporary files through mkstemps.
#include "platform/TempFile.h"

#include <stdlib.h>
#include <unistd.h>

std::string CreateTempFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = (dir != nullptr && dir[0] == '/') ? dir : "/tmp";
  if (folder.back() != '/') folder += '/';
  std::string path = folder + "jobXXXXXX.tmp";
  int fd = ::mkstemps(path.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return path;
}
