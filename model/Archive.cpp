// Byte-level archive streams of the saved order session.
#include "model/Archive.h"

#include <cstring>

namespace {
// A zero tag marks an empty object slot. 0xFFFF starts a new-class record. A tag with the high bit
// set refers to a class already recorded, with its index in the low 15 bits.
constexpr std::uint16_t kNullTag = 0x0000;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
}  // namespace

void CArchiveWriter::WriteUInt8(std::uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }

// The low byte goes first, so 0x1234 is written as 0x34 0x12. WriteUInt32 builds on this in the
// same way and gives four little-endian bytes.
void CArchiveWriter::WriteUInt16(std::uint16_t value) {
  WriteUInt8(static_cast<std::uint8_t>(value & 0xFF));
  WriteUInt8(static_cast<std::uint8_t>(value >> 8));
}

void CArchiveWriter::WriteUInt32(std::uint32_t value) {
  WriteUInt16(static_cast<std::uint16_t>(value & 0xFFFF));
  WriteUInt16(static_cast<std::uint16_t>(value >> 16));
}

void CArchiveWriter::WriteInt32(std::int32_t value) { WriteUInt32(static_cast<std::uint32_t>(value)); }

// The float's bit pattern is copied, not converted, so ReadFloat gives back exactly the stored
// bits.
void CArchiveWriter::WriteFloat(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  WriteUInt32(bits);
}

// Only the low 32 bits of the time are kept.
void CArchiveWriter::WriteTime(std::time_t value) { WriteUInt32(static_cast<std::uint32_t>(value)); }

void CArchiveWriter::WriteBytes(std::string_view bytes) { m_bytes.append(bytes); }

// A 300-byte text gets the prefix FF 2C 01 before its bytes. A length of exactly 0xFFFE takes the
// long form, because a medium prefix of 0xFFFE would be read back as the wide-text marker.
void CArchiveWriter::WriteString(std::string_view text) {
  const std::size_t n = text.size();
  if (n < 0xFF) {
    WriteUInt8(static_cast<std::uint8_t>(n));
  } else if (n < 0xFFFE) {
    WriteUInt8(0xFF);
    WriteUInt16(static_cast<std::uint16_t>(n));
  } else {
    WriteUInt8(0xFF);
    WriteUInt16(0xFFFF);
    WriteUInt32(static_cast<std::uint32_t>(n));
  }
  WriteBytes(text);
}

// A count of exactly 0xFFFF also takes the long form, because that prefix value signals that four
// more bytes follow. For example, 70000 becomes FF FF 70 11 01 00.
void CArchiveWriter::WriteCount(std::uint32_t count) {
  if (count < 0xFFFF) {
    WriteUInt16(static_cast<std::uint16_t>(count));
  } else {
    WriteUInt16(0xFFFF);
    WriteUInt32(count);
  }
}

void CArchiveWriter::WriteStringList(const std::vector<std::string>& texts) {
  WriteCount(static_cast<std::uint32_t>(texts.size()));
  for (const std::string& text : texts) WriteString(text);
}

void CArchiveWriter::WriteNullTag() { WriteUInt16(kNullTag); }

// Classes and objects share one index sequence in writing order. The first object of a new class
// gives the class index n and the object n+1. The reader must step its index in the same way, or
// later class references resolve to the wrong class.
void CArchiveWriter::WriteObjectTag(const CArchiveClass& cls) {
  auto found = m_classIndex.find(cls.Name);
  if (found != m_classIndex.end()) {
    WriteUInt16(static_cast<std::uint16_t>(kClassTag | found->second));
  } else {
    const std::string_view name(cls.Name);
    WriteUInt16(kNewClassTag);
    WriteUInt16(cls.Schema);
    WriteUInt16(static_cast<std::uint16_t>(name.size()));
    WriteBytes(name);
    // The class takes the current index, and the increment below gives the object the one after
    // it.
    m_classIndex.emplace(cls.Name, m_nextIndex++);
  }
  ++m_nextIndex;  // the object itself takes the next index
}

// Once the reader has failed, every later Need refuses, so reads after a failure consume nothing.
// The subtraction cannot wrap, because m_pos only advances after a successful Need.
bool CArchiveReader::Need(std::size_t n) {
  if (m_failed || m_bytes.size() - m_pos < n) {
    m_failed = true;
    return false;
  }
  return true;
}

std::uint8_t CArchiveReader::ReadUInt8() {
  if (!Need(1)) return 0;
  return static_cast<std::uint8_t>(m_bytes[m_pos++]);
}

// Need(2) is checked first so that a lone trailing byte is not consumed when the value cannot be
// completed.
std::uint16_t CArchiveReader::ReadUInt16() {
  if (!Need(2)) return 0;
  const std::uint16_t low = ReadUInt8();
  const std::uint16_t high = ReadUInt8();
  return static_cast<std::uint16_t>(low | (high << 8));
}

std::uint32_t CArchiveReader::ReadUInt32() {
  if (!Need(4)) return 0;
  const std::uint32_t low = ReadUInt16();
  const std::uint32_t high = ReadUInt16();
  return low | (high << 16);
}

std::int32_t CArchiveReader::ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }

float CArchiveReader::ReadFloat() {
  const std::uint32_t bits = ReadUInt32();
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Times are unsigned seconds, so stored dates reach 2106.
std::time_t CArchiveReader::ReadTime() { return static_cast<std::time_t>(ReadUInt32()); }

std::string CArchiveReader::ReadBytes(std::size_t n) {
  if (!Need(n)) return {};
  std::string bytes(m_bytes.substr(m_pos, n));
  m_pos += n;
  return bytes;
}

// The prefix forms mirror WriteString. After the Fail on the wide marker, the following ReadBytes
// finds the reader failed and returns empty.
std::string CArchiveReader::ReadString() {
  std::size_t n = ReadUInt8();
  if (n == 0xFF) {
    n = ReadUInt16();
    // 0xFFFE introduces a wide-character text, which this program never writes.
    if (n == 0xFFFE) Fail();
    if (n == 0xFFFF) n = ReadUInt32();
  }
  return ReadBytes(n);
}

// With 10 bytes left and minElementSize 4, 10 / 4 = 2, so a count of 2 passes and 3 fails. This
// keeps a damaged count from driving a huge reserve. A minElementSize of 0 skips the check.
std::uint32_t CArchiveReader::ReadCount(std::size_t minElementSize) {
  std::uint32_t count = ReadUInt16();
  if (count == 0xFFFF) count = ReadUInt32();
  if (!Ok()) return 0;
  if (minElementSize > 0 && count > Remaining() / minElementSize) {
    Fail();
    return 0;
  }
  return count;
}

std::vector<std::string> CArchiveReader::ReadStringList() {
  const std::uint32_t count = ReadCount(1);  // every text has at least its length byte
  std::vector<std::string> texts;
  texts.reserve(count);
  for (std::uint32_t i = 0; i < count && Ok(); ++i) texts.push_back(ReadString());
  // A list cut short by a failure is returned empty, never partial.
  if (!Ok()) texts.clear();
  return texts;
}

// schema is filled in before the name and schema checks, so it can be set even when Failed is
// returned.
CArchiveReader::ETag CArchiveReader::ReadObjectTag(const CArchiveClass& cls, std::uint16_t& schema) {
  const std::uint16_t tag = ReadUInt16();
  if (!Ok()) return ETag::Failed;
  if (tag == kNullTag) return ETag::Null;

  std::string name;
  if (tag == kNewClassTag) {
    schema = ReadUInt16();
    const std::uint16_t length = ReadUInt16();
    name = ReadBytes(length);
    if (!Ok()) return ETag::Failed;
    // Indexes are assigned in the same order as CArchiveWriter::WriteObjectTag: the class first,
    // then the object at the end of this method.
    m_classes[m_nextIndex++] = CClassEntry{name, schema};
  } else if ((tag & kClassTag) != 0) {
    auto found = m_classes.find(tag & ~kClassTag);
    if (found == m_classes.end()) {
      Fail();
      return ETag::Failed;
    }
    name = found->second.Name;
    schema = found->second.Schema;
  } else {
    // A reference to an object read earlier would make two owners of one record; big-index tags
    // never occur in files this program writes.
    Fail();
    return ETag::Failed;
  }

  // A versionable class accepts any stored schema up to its own, for example 2 when cls.Schema is
  // 3. A non-versionable class accepts only its exact schema.
  const bool schemaAccepted = cls.Versionable ? schema <= cls.Schema : schema == cls.Schema;
  if (name != cls.Name || !schemaAccepted) {
    Fail();
    return ETag::Failed;
  }
  ++m_nextIndex;  // the object itself takes the next index
  return ETag::Object;
}
