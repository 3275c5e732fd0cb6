// libFuzzer target: the saved-session reader on arbitrary bytes. A session that reads must write
// out and read back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/Archive.h"
#include "model/LMSession.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CLMSession session;
  CArchiveReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!session.Read(reader)) return 0;

  CArchiveWriter first;
  session.Write(first);
  CLMSession again;
  CArchiveReader reread(first.Bytes());
  if (!again.Read(reread) || !reread.AtEnd()) std::abort();
  CArchiveWriter second;
  again.Write(second);
  if (second.Bytes() != first.Bytes()) std::abort();
  return 0;
}
