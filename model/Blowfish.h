// The built-in store key's Blowfish cipher (ECB, zero-padded blocks) and the hex scrambling of secrets.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The key that protects the saved session and the merchant secrets of the catalog cache.
inline constexpr std::string_view kStoreKey = "r%7*wnqz!2hbxv^k58t";

// Blowfish keyed once. Each 8-byte block's first four bytes are the left half and the last four the
// right half, both little-endian 32-bit numbers.
class CBlowfish {
 public:
  explicit CBlowfish(std::string_view key = kStoreKey);
  ~CBlowfish();
  CBlowfish(const CBlowfish&) = delete;
  CBlowfish& operator=(const CBlowfish&) = delete;

  // Pads bytes with zeros to a multiple of 8 and enciphers every block in place.
  void EncryptBuffer(std::string& bytes) const;
  // Deciphers every whole block in place; a last partial block is first filled with zeros.
  void DecryptBuffer(std::string& bytes) const;

 private:
  struct CKey;
  std::unique_ptr<CKey> m_key;
};

// Enciphers n bytes of buffer (which must hold n rounded up to 8) under the store key, zero-filling
// the last block; returns the rounded length.
std::size_t BlowfishEncryptBuffer(unsigned char* buffer, std::size_t n);

// Empty for empty text; else the enciphered bytes as upper-case hex, two digits per byte.
std::string ScrambleHex(std::string_view text);
// Empty for empty text; else the hex pairs deciphered (a character outside "0123456789ABCDEF" counts
// as 0; an odd last digit is the high half of a last byte), up to the first zero byte.
std::string UnscrambleHex(std::string_view hex);
