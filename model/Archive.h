// Byte-level archive streams of the saved order session: little-endian integers, prefixed texts,
// counted lists and class-tagged objects.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Class record of a serialisable type as it appears in an archive's new-class tag.
struct CArchiveClass {
  const char* Name;      // e.g. "CUploadItem"
  std::uint16_t Schema;  // the schema this program writes
  bool Versionable;      // older stored schemas are accepted and handed to the reader
};

// Appends archive forms to an in-memory byte buffer.
class CArchiveWriter {
 public:
  void WriteUInt8(std::uint8_t value);
  void WriteUInt16(std::uint16_t value);
  void WriteUInt32(std::uint32_t value);
  void WriteInt32(std::int32_t value);
  void WriteFloat(float value);
  // Seconds since 1 January 1970 in four bytes.
  void WriteTime(std::time_t value);
  void WriteBytes(std::string_view bytes);
  // Length prefix (1 byte below 255; 0xFF + 2 bytes below 0xFFFE; 0xFF 0xFFFF + 4 bytes) then the bytes.
  void WriteString(std::string_view text);
  // Element count of a list: 2 bytes, or 0xFFFF and 4 bytes from 0xFFFF on.
  void WriteCount(std::uint32_t count);
  void WriteStringList(const std::vector<std::string>& texts);
  // Tag of an object reference: the null tag, or the new-class record at the first object of a
  // class, or 0x8000 | class index for a class already written. The object's form follows.
  void WriteNullTag();
  void WriteObjectTag(const CArchiveClass& cls);

  const std::string& Bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
  std::map<std::string, std::uint32_t> m_classIndex;  // class name -> its index in this archive
  std::uint32_t m_nextIndex = 1;                      // classes and objects count from 1
};

// Reads archive forms from a byte range. Every read checks the bytes that remain; the first
// failure makes the reader "failed", after which every read yields 0 or empty and consumes
// nothing. Callers check Ok() once at the end (or earlier to stop a long loop). The reader keeps a
// view of the bytes, which must outlive it.
class CArchiveReader {
 public:
  explicit CArchiveReader(std::string_view bytes) : m_bytes(bytes) {}

  bool Ok() const { return !m_failed; }
  void Fail() { m_failed = true; }
  std::size_t Remaining() const { return m_failed ? 0 : m_bytes.size() - m_pos; }
  bool AtEnd() const { return m_pos == m_bytes.size(); }

  std::uint8_t ReadUInt8();
  std::uint16_t ReadUInt16();
  std::uint32_t ReadUInt32();
  std::int32_t ReadInt32();
  float ReadFloat();
  std::time_t ReadTime();
  // n bytes; fails when fewer remain.
  std::string ReadBytes(std::size_t n);
  std::string ReadString();
  // A list count; fails when the remaining bytes cannot hold count elements of minElementSize.
  std::uint32_t ReadCount(std::size_t minElementSize);
  std::vector<std::string> ReadStringList();

  enum class ETag { Null, Object, Failed };
  // Reads an object reference tag that must name the class cls (new-class record or class index).
  // Object: a new object follows; schema receives its stored schema. Null: an empty slot.
  // Failed: a class this program does not know, another class than expected, a schema that the
  // class does not accept, a reference to an earlier object, or bytes missing.
  ETag ReadObjectTag(const CArchiveClass& cls, std::uint16_t& schema);

 private:
  bool Need(std::size_t n);

  std::string_view m_bytes;
  std::size_t m_pos = 0;
  bool m_failed = false;
  struct CClassEntry {
    std::string Name;
    std::uint16_t Schema;
  };
  std::map<std::uint32_t, CClassEntry> m_classes;  // index -> class record seen in this archive
  std::uint32_t m_nextIndex = 1;
};
