// Blowfish under the store key over OpenSSL's block primitive, and the hex form of scrambled secrets.
#include "model/Blowfish.h"

// The block primitive is what this file needs; OpenSSL 3 marks the low-level cipher interface
// deprecated in favour of EVP, which has no raw ECB block call with our byte order.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <cstdint>
#include <cstring>

struct CBlowfish::CKey {
  BF_KEY Key;
};

namespace {

std::uint32_t LoadLE(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreLE(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// Runs every 8-byte block of bytes (whose size is a multiple of 8) through the cipher.
void CipherBlocks(const BF_KEY& key, unsigned char* bytes, std::size_t n, bool encrypt) {
  for (std::size_t off = 0; off + 8 <= n; off += 8) {
    BF_LONG halves[2] = {LoadLE(bytes + off), LoadLE(bytes + off + 4)};
    if (encrypt) {
      BF_encrypt(halves, &key);
    } else {
      BF_decrypt(halves, &key);
    }
    StoreLE(bytes + off, halves[0]);
    StoreLE(bytes + off + 4, halves[1]);
  }
}

std::size_t RoundUp8(std::size_t n) { return (n + 7) / 8 * 8; }

const CBlowfish& StoreCipher() {
  static const CBlowfish cipher;
  return cipher;
}

}  // namespace

CBlowfish::CBlowfish(std::string_view key) : m_key(std::make_unique<CKey>()) {
  BF_set_key(&m_key->Key, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
}

CBlowfish::~CBlowfish() = default;

void CBlowfish::EncryptBuffer(std::string& bytes) const {
  bytes.resize(RoundUp8(bytes.size()), '\0');
  CipherBlocks(m_key->Key, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), true);
}

void CBlowfish::DecryptBuffer(std::string& bytes) const {
  bytes.resize(RoundUp8(bytes.size()), '\0');
  CipherBlocks(m_key->Key, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), false);
}

std::size_t BlowfishEncryptBuffer(unsigned char* buffer, std::size_t n) {
  const std::size_t rounded = RoundUp8(n);
  std::memset(buffer + n, 0, rounded - n);
  std::string bytes(reinterpret_cast<const char*>(buffer), rounded);
  StoreCipher().EncryptBuffer(bytes);
  std::memcpy(buffer, bytes.data(), rounded);
  return rounded;
}

std::string ScrambleHex(std::string_view text) {
  if (text.empty()) return {};
  std::string bytes(text);
  StoreCipher().EncryptBuffer(bytes);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 0x0F]);
  }
  return hex;
}

std::string UnscrambleHex(std::string_view hex) {
  if (hex.empty()) return {};
  auto digit = [](char c) -> unsigned {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return 0;  // anything else, including the missing partner of an odd last digit
  };
  std::string bytes;
  bytes.reserve(hex.size() / 2 + 1);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const unsigned high = digit(hex[i]);
    const unsigned low = i + 1 < hex.size() ? digit(hex[i + 1]) : 0;
    bytes.push_back(static_cast<char>(high << 4 | low));
  }
  StoreCipher().DecryptBuffer(bytes);
  return bytes.substr(0, bytes.find('\0'));
}
