// libFuzzer target: the profile-store reader on arbitrary file bytes, then the catalog cache read
// from it. Whatever the store reads must write out and read back to the same values.
#include <cstdint>
#include <cstdlib>

#include "model/Catalog.h"
#include "platform/ProfileStore.h"
#include "tests/fuzz/ScratchFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = WriteScratchFile("store.ini", data, size);
  CProfileStore store(path);
  const auto read = store.Sections();
  if (!store.Flush()) std::abort();
  CProfileStore again(path);
  if (again.Sections() != read) std::abort();
  CCatalog catalog;
  catalog.LoadCatalogCache(again);
  return 0;
}
