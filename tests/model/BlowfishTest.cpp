// The store cipher: the primitive against published vectors, our byte order, padding and hex forms.
#include "model/Blowfish.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <cstdint>
#include <string>

namespace {

// Reads the text two characters at a time. The i + 1 < size test drops an odd trailing character
// instead of reading past the end.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The first byte becomes the most significant: bytes 01 23 45 67 give 0x01234567. The unsigned
// char cast keeps bytes above 0x7F from sign-extending into the upper bits.
std::uint32_t BigEndianWord(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

struct VectorCase {
  const char* Name;
  const char* Key;
  const char* Plain;
  const char* Cipher;
};

// Eric Young's published ECB vectors, which read each block as two big-endian words.
const VectorCase kVectors[] = {
    {"Zeros", "0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"Ones", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"Mixed", "3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"Fedcba", "FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
};

class PublishedVector : public ::testing::TestWithParam<VectorCase> {};

// The vectors are first checked against the OpenSSL primitive with big-endian halves. A mismatch
// in the next test can then only come from CBlowfish, not from the table.
TEST_P(PublishedVector, PrimitiveMatches) {
  const std::string key = FromHex(GetParam().Key);
  const std::string plain = FromHex(GetParam().Plain);
  const std::string cipher = FromHex(GetParam().Cipher);
  BF_KEY schedule;
  BF_set_key(&schedule, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
  BF_LONG block[2] = {BigEndianWord(plain, 0), BigEndianWord(plain, 4)};
  BF_encrypt(block, &schedule);
  EXPECT_EQ(block[0], BigEndianWord(cipher, 0));
  EXPECT_EQ(block[1], BigEndianWord(cipher, 4));
}

// Our blocks load each half little-endian: the vector's words appear byte-reversed per half.
TEST_P(PublishedVector, OurBlockOrderIsLittleEndianHalves) {
  // Reverses the bytes inside each 4-byte half but keeps the halves in place: bytes 0..7 become 3
  // 2 1 0 7 6 5 4.
  auto reverseHalves = [](const std::string& b) {
    return std::string{b[3], b[2], b[1], b[0], b[7], b[6], b[5], b[4]};
  };
  const CBlowfish cipher(FromHex(GetParam().Key));
  std::string block = reverseHalves(FromHex(GetParam().Plain));
  cipher.EncryptBuffer(block);
  EXPECT_EQ(block, reverseHalves(FromHex(GetParam().Cipher)));
  // Decrypting in place must give back exactly the reversed plaintext.
  cipher.DecryptBuffer(block);
  EXPECT_EQ(block, reverseHalves(FromHex(GetParam().Plain)));
}

INSTANTIATE_TEST_SUITE_P(Vectors, PublishedVector, ::testing::ValuesIn(kVectors),
                         [](const auto& info) { return std::string(info.param.Name); });

// Nine bytes round up to the next multiple of eight, 16. The bytes after the given length are
// overwritten, not encrypted as found. The expected block is built with CBlowfish and kStoreKey,
// so the free function must use that key.
TEST(BlowfishEncryptBuffer, PadsWithZerosAndReturnsRoundedLength) {
  unsigned char buffer[16] = {'a', 'b',  'c',  'd',  'e',  'f',  'g',  'h',
                              'i', 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
  EXPECT_EQ(BlowfishEncryptBuffer(buffer, 9), 16u);
  // The padded second block is "i" and seven zeros, not the 0x55 that was there.
  std::string expected("abcdefghi\0\0\0\0\0\0\0", 16);
  CBlowfish(kStoreKey).EncryptBuffer(expected);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 16), expected);
  // A zero length encrypts nothing and reports 0.
  EXPECT_EQ(BlowfishEncryptBuffer(buffer, 0), 0u);
}

// HexLength is two digits per byte of whole 8-byte blocks.
struct ScrambleCase {
  const char* Name;
  std::string Text;
  std::size_t HexLength;
};

class Scramble : public ::testing::TestWithParam<ScrambleCase> {};

TEST_P(Scramble, LengthIsWholeBlocksAndRoundTrips) {
  const std::string hex = ScrambleHex(GetParam().Text);
  EXPECT_EQ(hex.size(), GetParam().HexLength);
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(UnscrambleHex(hex), GetParam().Text);
}

// Up to 8 characters fill one block, or 16 digits, 9 need two blocks or 32 digits, and empty text
// gives none. HighBytes checks that bytes above 0x7F survive the round trip.
INSTANTIATE_TEST_SUITE_P(Texts, Scramble,
                         ::testing::Values(ScrambleCase{"Empty", "", 0}, ScrambleCase{"Five", "login", 16},
                                           ScrambleCase{"Eight", "8chars!!", 16},
                                           ScrambleCase{"Nine", "ninechars", 32},
                                           ScrambleCase{"HighBytes", "\xE9t\xE9\xFF", 16}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each byte is written high nibble first in upper case, with no separator.
TEST(ScrambleHex, IsTheStoreKeyCipherInUpperCaseHex) {
  std::string block = "login";
  CBlowfish(kStoreKey).EncryptBuffer(block);
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : block) hex += std::string{digits[c >> 4], digits[c & 15]};
  EXPECT_EQ(ScrambleHex("login"), hex);
}

TEST(UnscrambleHex, ToleratesDamagedText) {
  const std::string hex = ScrambleHex("secret-key");
  // Lower-case digits count as 0, so the text changes but nothing breaks.
  std::string lower = hex;
  // 'a' lies outside the accepted digits, so one byte of the first block decodes differently.
  lower[0] = 'a';
  EXPECT_NE(UnscrambleHex(lower), "secret-key");
  // An odd length and a cut block are filled with zeros, not read past the end.
  EXPECT_NO_THROW(UnscrambleHex(hex.substr(0, 5)));
  EXPECT_NO_THROW(UnscrambleHex("G"));
  EXPECT_EQ(UnscrambleHex(""), "");
}

}  // namespace
