// Hand assembly of archive bytes for the model tests, independent of the archive writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// Appends little-endian values and length-prefixed texts, written out longhand.
class CByteBuilder {
 public:
  CByteBuilder& U8(unsigned v) {
    m_bytes.push_back(static_cast<char>(v & 0xFF));
    return *this;
  }
  CByteBuilder& U16(unsigned v) { return U8(v).U8(v >> 8); }
  CByteBuilder& I32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return U8(u).U8(u >> 8).U8(u >> 16).U8(u >> 24);
  }
  CByteBuilder& F32(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return I32(static_cast<std::int32_t>(u));
  }
  CByteBuilder& Raw(const std::string& s) {
    m_bytes += s;
    return *this;
  }
  // Short texts only (below 255 characters): one length byte.
  CByteBuilder& Str(const std::string& s) { return U8(static_cast<unsigned>(s.size())).Raw(s); }
  // New-class record: 0xFFFF, schema, name length, name.
  CByteBuilder& NewClass(unsigned schema, const std::string& name) {
    return U16(0xFFFF).U16(schema).U16(static_cast<unsigned>(name.size())).Raw(name);
  }

  const std::string& Bytes() const { return m_bytes; }
  std::size_t Size() const { return m_bytes.size(); }

 private:
  std::string m_bytes;
};
