// Decoding of hand-assembled BMP, icon, TGA, PCX, WBMP and metafile bytes, and the library codecs.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <functional>
#include <string>

#include "tests/image/PngWriter.h"
#include "tests/image/RasterFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Little-endian byte assembly.
struct Bytes {
  // The bytes built so far; every helper appends to the end and returns the same object, so calls
  // chain and the result is read from S at the end.
  std::string S;
  // Only the low eight bits are kept, so wide or negative values are cut rather than refused:
  // u8(0x1234) appends 0x34 and u8(-1) appends 0xFF.
  Bytes& u8(int v) {
    S += char(v & 0xFF);
    return *this;
  }
  // Low byte first: u16(0x7C00) appends 00 7C.
  Bytes& u16(int v) { return u8(v).u8(v >> 8); }
  // Low half first, each half low byte first: u32(0x9AC6CDD7) appends D7 CD C6 9A, and
  // uint32_t(-2) becomes FE FF FF FF.
  Bytes& u32(uint32_t v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
  // Each value goes through u8, so only its low byte lands; a character literal such as 'B'
  // appends its code.
  Bytes& raw(std::initializer_list<int> list) {
    for (int v : list) u8(v);
    return *this;
  }
  Bytes& add(const std::string& more) {
    S += more;
    return *this;
  }
};

// A 40-byte information header.
std::string InfoHeader(int w, int h, int bits, int compression = 0, int colours = 0) {
  // Eleven fields summing to 40 bytes: header size, width, height, one plane, bits per pixel,
  // compression, then image size and two resolutions left at zero, the colours-used count and a
  // zero important-colours count. A negative height such as -2 is stored in two's complement.
  return Bytes()
      .u32(40)
      .u32(uint32_t(w))
      .u32(uint32_t(h))
      .u16(1)
      .u16(bits)
      .u32(uint32_t(compression))
      .u32(0)
      .u32(0)
      .u32(0)
      .u32(uint32_t(colours))
      .u32(0)
      .S;
}

// A BMP file: file header, information header, palette, pixels.
std::string Bmp(const std::string& info, const std::string& palette, const std::string& pixels) {
  // Pixels begin after the 14-byte file header, the information header and the palette: for a 2 ×
  // 2 24-bit picture 14 + 40 + 0 = 54, and the size field becomes 54 + 16 = 70.
  const uint32_t off = uint32_t(14 + info.size() + palette.size());
  // Signature, total size, one zero u32 covering both reserved words, then the pixel offset.
  return Bytes()
      .raw({'B', 'M'})
      .u32(uint32_t(off + pixels.size()))
      .u32(0)
      .u32(off)
      .add(info)
      .add(palette)
      .add(pixels)
      .S;
}

// Each 0xRRGGBB value becomes blue, green, red, zero: red 0xFF0000 is written 00 00 FF 00.
std::string Palette(std::initializer_list<uint32_t> rgb) {
  Bytes b;
  for (uint32_t v : rgb) b.u8(int(v)).u8(int(v >> 8)).u8(int(v >> 16)).u8(0);
  return b.S;
}

// Colours as 0xRRGGBB, the form in which Picture rows give expected pixels.
const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, K = 0x000000, W = 0xFFFFFF;

// Rows bottom first, blue-green-red, padded to 4 bytes: 2 × 2 with red, green over blue, white.
std::string Pixels24Bottom() {
  // First row (the bottom): 255 0 0 is blue, 255 255 255 white, then two padding bytes; second
  // row: 0 0 255 red, 0 255 0 green, padding. Six bytes per row round up to eight.
  return Bytes().raw({255, 0, 0, 255, 255, 255, 0, 0}).raw({0, 0, 255, 0, 255, 0, 0, 0}).S;
}

// Bytes builds the input when the test runs; Format and Bits are what the raster must report;
// Expect lists rows from the top.
struct CDecodeCase {
  const char* Name;
  std::function<std::string()> Bytes;
  int Format;
  int Bits;
  Picture Expect;
};

std::vector<CDecodeCase> DecodeCases() {
  return {
      {"Bmp24BottomUp",
       [] { return Bmp(InfoHeader(2, 2, 24), "", Pixels24Bottom()); },
       RASTER_FORMAT_BMP,
       24,
       {{R, G}, {B, W}}},
      {"Bmp24TopDown",
       [] {
         // Height -2 marks rows as stored top first, so the two rows appear in the opposite order
         // to Pixels24Bottom and the expected picture is unchanged.
         return Bmp(InfoHeader(2, -2, 24), "",
                    Bytes().raw({0, 0, 255, 0, 255, 0, 0, 0}).raw({255, 0, 0, 255, 255, 255, 0, 0}).S);
       },
       RASTER_FORMAT_BMP,
       24,
       {{R, G}, {B, W}}},
      {"Bmp32",
       [] {
         // Four bytes per pixel, blue, green, red, then a 9 that takes no part in the colour: 255
         // 0 0 is blue and 0 0 255 red. The raster is still expected to report 24 bits.
         return Bmp(InfoHeader(2, 1, 32), "", Bytes().raw({255, 0, 0, 9, 0, 0, 255, 9}).S);
       },
       RASTER_FORMAT_BMP,
       24,
       {{B, R}}},
      // 16 bits, five per channel: 0x7C00 red, 0x001F blue.
      {"Bmp16FiveFiveFive",
       [] { return Bmp(InfoHeader(2, 1, 16), "", Bytes().u16(0x7C00).u16(0x001F).S); },
       RASTER_FORMAT_BMP,
       24,
       {{R, B}}},
      // 16 bits with 5-6-5 masks after the header: 0x07E0 full green.
      {"Bmp16BitFields",
       [] {
         // Compression 3 with three masks appended to the information header; Bmp counts them in
         // the pixel offset (14 + 52 = 66). Pixels 0x07E0 and 0xF800 fill the green and red masks.
         return Bmp(InfoHeader(2, 1, 16, 3) + Bytes().u32(0xF800).u32(0x07E0).u32(0x001F).S, "",
                    Bytes().u16(0x07E0).u16(0xF800).S);
       },
       RASTER_FORMAT_BMP,
       24,
       {{G, R}}},
      // 9 pixels wide, one bit each: row 101000001 and row 010000000 above it.
      {"Bmp1Bit",
       [] {
         // Nine one-bit pixels take two bytes, padded to four per row. Bottom row bits 101000001
         // give W K W K K K K K W through the palette (0 black, 1 white); the top row 01000000
         // gives K W K then black.
         return Bmp(InfoHeader(9, 2, 1), Palette({K, W}),
                    Bytes().raw({0b10100000, 0b10000000, 0, 0, 0b01000000, 0, 0, 0}).S);
       },
       RASTER_FORMAT_BMP,
       1,
       {{K, W, K, K, K, K, K, K, K}, {W, K, W, K, K, K, K, K, W}}},
      {"Bmp4Bit",
       [] {
         // The byte 0x12 holds indices 1 and 2, high nibble first, giving red and green; the third
         // pixel is the high nibble of 0x00, black.
         return Bmp(InfoHeader(3, 1, 4, 0, 3), Palette({K, R, G}), Bytes().raw({0x12, 0x00, 0, 0}).S);
       },
       RASTER_FORMAT_BMP,
       4,
       {{R, G, K}}},
      {"Bmp8Bit",
       [] {
         // Indices 2, 1, 2 map to blue, red, blue; one zero pads the row to four bytes.
         return Bmp(InfoHeader(3, 1, 8, 0, 3), Palette({K, R, B}), Bytes().raw({2, 1, 2, 0}).S);
       },
       RASTER_FORMAT_BMP,
       8,
       {{B, R, B}}},
      // Run-length 8: bottom row runs 1,1 and 2,2; end of line; top row absolute 3,2,1 then a run
      // of one 0; end of bitmap.
      {"BmpRle8",
       [] {
         // Pairs of count and index: 2,1 and 2,2 fill the bottom row red red green green; 0,0 ends
         // the line; 0,3 starts an absolute run of three indices, padded with a zero to an even
         // length; 1,0 writes one black; 0,1 ends the bitmap.
         return Bmp(InfoHeader(4, 2, 8, 1, 4), Palette({K, R, G, B}),
                    Bytes().raw({2, 1, 2, 2, 0, 0, 0, 3, 3, 2, 1, 0, 1, 0, 0, 1}).S);
       },
       RASTER_FORMAT_BMP,
       8,
       {{B, G, R, K}, {R, R, G, G}}},
      // Run-length 4: bottom row a run of five alternating 1,2; top row absolute 3,4,5 (nibbles), rest 0.
      {"BmpRle4",
       [] {
         // The run 5, 0x12 alternates both nibbles over five pixels, R G R G R. In the absolute
         // run 0, 3 the nibbles 3, 4, 5 give blue, white, grey; 0, 1 ends the bitmap, so the top
         // row's last two pixels keep index 0.
         return Bmp(InfoHeader(5, 2, 4, 2, 6), Palette({K, R, G, B, W, 0x808080}),
                    Bytes().raw({5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}).S);
       },
       RASTER_FORMAT_BMP,
       4,
       {{B, W, 0x808080, K, K}, {R, G, R, G, R}}},
      // Row skip: delta (1, 1) from the start jumps to column 1 of the top row.
      {"BmpRle8Delta",
       [] {
         // Escape 0, 2 reads right 1 and up 1; in a bottom-up file up is the next row, so the run
         // of one index 1 lands at column 1 of the top row. Unwritten pixels stay index 0, black.
         return Bmp(InfoHeader(3, 2, 8, 1, 2), Palette({K, W}), Bytes().raw({0, 2, 1, 1, 1, 1, 0, 1}).S);
       },
       RASTER_FORMAT_BMP,
       8,
       {{K, W, K}, {K, K, K}}},
      // An icon: directory of one 2 × 2 picture, a 24-bit bitmap with doubled height and its mask.
      {"Icon",
       [] {
         // The bitmap claims height 4 for 2 rows because the colour rows are followed by a one-bit
         // mask: two rows of four padded bytes, all zero.
         const std::string dib = InfoHeader(2, 4, 24) + Pixels24Bottom() + std::string(8, '\0');
         // Directory: reserved 0, type 1, one entry; the entry holds width 2, height 2, colour
         // count 0, reserved 0, one plane, 24 bits, the bitmap's byte size, and offset 22 = 6
         // directory bytes plus one 16-byte entry.
         return Bytes()
             .u16(0)
             .u16(1)
             .u16(1)
             .raw({2, 2, 0, 0})
             .u16(1)
             .u16(24)
             .u32(uint32_t(dib.size()))
             .u32(22)
             .add(dib)
             .S;
       },
       RASTER_FORMAT_ICON,
       24,
       {{R, G}, {B, W}}},
      // Placeable metafile: its header, the metafile header, a stretch-bitmap record, the end record.
      {"MetafileWithBitmap",
       [] {
         const std::string dib = InfoHeader(2, 2, 24) + Pixels24Bottom();
         // The record size counts 16-bit words: 4 size bytes, 2 function bytes, 22 zero parameter
         // bytes and the 56-byte bitmap give (6 + 22 + 56) / 2 = 42.
         const std::string record = Bytes()
                                        .u32(uint32_t((6 + 22 + dib.size()) / 2))
                                        .u16(0x0F43)
                                        .add(std::string(22, '\0'))
                                        .add(dib)
                                        .S;
         // The key and 18 zero bytes form the 22-byte placeable header; the metafile header
         // follows with type 1, a size of 9 words (18 bytes), version 0x0300 and zero counts; then
         // the record and the three-word end record of function 0.
         return Bytes()
             .u32(0x9AC6CDD7)
             .add(std::string(18, '\0'))
             .u16(1)
             .u16(9)
             .u16(0x0300)
             .u32(0)
             .u16(0)
             .u32(0)
             .u16(0)
             .add(record)
             .u32(3)
             .u16(0)
             .S;
       },
       RASTER_FORMAT_WMF,
       24,
       {{R, G}, {B, W}}},
      // TGA true colour, bottom row first.
      {"Tga24",
       [] {
         // ID length 0, no colour map, type 2; nine zeros cover the map specification and origin;
         // descriptor 0 keeps the bottom row first. TGA rows carry no padding, so only the six
         // colour bytes of each Pixels24Bottom row are taken.
         return Bytes()
             .raw({0, 0, 2})
             .add(std::string(9, '\0'))
             .u16(2)
             .u16(2)
             .raw({24, 0})
             .add(Pixels24Bottom().substr(0, 6))
             .add(Pixels24Bottom().substr(8, 6))
             .S;
       },
       RASTER_FORMAT_TGA,
       24,
       {{R, G}, {B, W}}},
      // TGA run-length, top row first: a run of two red, then two raw pixels.
      {"TgaRleTopFirst",
       [] {
         // Type 10 with descriptor 0x20, whose top-first bit puts the first pixels on the top row.
         // Packet 0x81 repeats the next pixel 0x01 + 1 = 2 times (0 0 255, red); packet 0x01 holds
         // two raw pixels, blue and white.
         return Bytes()
             .raw({0, 0, 10})
             .add(std::string(9, '\0'))
             .u16(2)
             .u16(2)
             .raw({24, 0x20})
             .raw({0x81, 0, 0, 255, 0x01, 255, 0, 0, 255, 255, 255})
             .S;
       },
       RASTER_FORMAT_TGA,
       24,
       {{R, R}, {B, W}}},
      {"TgaColourMapped",
       [] {
         // Colour map type 1, image type 1; the map starts at index 0 with 2 entries of 24 bits;
         // width 2, height 1, 8 bits per index. The blue-green-red entries are green then blue, so
         // indices 1, 0 give blue, green.
         return Bytes()
             .raw({0, 1, 1})
             .u16(0)
             .u16(2)
             .u8(24)
             .u16(0)
             .u16(0)
             .u16(2)
             .u16(1)
             .raw({8, 0})
             .raw({0, 255, 0, 255, 0, 0})
             .raw({1, 0})
             .S;
       },
       RASTER_FORMAT_TGA,
       8,
       {{B, G}}},
      // PCX 8-bit: a run of three 2s (0xC3 0x02) then a literal 1, palette at the end.
      {"Pcx8",
       [] {
         // Manufacturer 0x0A, version 5, run-length coded, 8 bits; window 0..3 by 0..0 is 4 × 1;
         // 72 dpi; the 48-byte palette, a reserved byte, one plane, 4 bytes per line, palette info
         // 1 and 58 filler bytes make 128 header bytes.
         Bytes h;
         h.raw({0x0A, 5, 1, 8})
             .u16(0)
             .u16(0)
             .u16(3)
             .u16(0)
             .u16(72)
             .u16(72)
             .add(std::string(48, '\0'))
             .u8(0)
             .u8(1)
             .u16(4)
             .u16(1)
             .add(std::string(58, '\0'));
         // The trailing palette is red, green, blue per index, so index n starts at byte 3n.
         std::string pal(768, '\0');
         pal[3] = char(255);  // index 1 red
         pal[8] = char(255);  // index 2 blue
         // 0xC3 has its top two bits set, so it repeats the next byte, index 2, three times; 1 is
         // below 0xC0 and stands for itself; 0x0C announces the trailing palette.
         return h.raw({0xC3, 2, 1}).u8(0x0C).add(pal).S;
       },
       RASTER_FORMAT_PCX,
       8,
       {{B, B, B, R}}},
      // PCX 24-bit, three planes per line; the red run carries on into the green plane.
      {"Pcx24",
       [] {
         // Each line is a red, a green, then a blue plane of two bytes. 0xC2 255 fills red; 0xC3 0
         // fills both green bytes and the first blue byte; 0xC1 255 gives the second blue byte.
         // Pixel 0 is 255, 0, 0 and pixel 1 is 255, 0, 255.
         Bytes h;
         // Window 0..1 by 0..0 is 2 × 1 pixels: three planes of two bytes each.
         h.raw({0x0A, 5, 1, 8})
             .u16(0)
             .u16(0)
             .u16(1)
             .u16(0)
             .u16(72)
             .u16(72)
             .add(std::string(48, '\0'))
             .u8(0)
             .u8(3)
             .u16(2)
             .u16(1)
             .add(std::string(58, '\0'));
         // A literal byte of 0xC0 or more must itself be a run of one.
         return h.raw({0xC2, 255, 0xC3, 0, 0xC1, 255}).S;  // red 255 255, green 0 0, blue 0 255
       },
       RASTER_FORMAT_PCX,
       24,
       {{R, 0xFF00FF}}},
      // WBMP: type 0, width 10 (one byte), height 2; a set bit is white.
      {"Wbmp",
       [] {
         // Type 0, fixed header 0, then width 10 and height 2, each one byte. Rows are padded to
         // whole bytes, two per row: the top row sets pixels 0 and 9, the bottom row pixel 7.
         return Bytes().raw({0, 0, 10, 2, 0b10000000, 0b01000000, 0b00000001, 0}).S;
       },
       RASTER_FORMAT_WBMP,
       1,
       {{W, K, K, K, K, K, K, K, K, W}, {K, K, K, K, K, K, K, W, K, K}}},
  };
}

class Decoders : public ::testing::TestWithParam<CDecodeCase> {};

TEST_P(Decoders, DecodeHandMadeBytes) {
  const CDecodeCase& c = GetParam();
  const std::string bytes = c.Bytes();
  CRaster r;
  ASSERT_TRUE(r.ReadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
      << r.LastErrorText();
  EXPECT_EQ(r.Format(), c.Format);
  EXPECT_EQ(r.Bits(), c.Bits);
  EXPECT_EQ(Read(r), c.Expect);
  // Every byte count short of the whole file fails cleanly or decodes something.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    CRaster cut;
    if (!cut.ReadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), n)) {
      EXPECT_FALSE(cut.LastErrorText().empty());
    }
  }
}

// The case Name becomes the test name, so names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, Decoders, ::testing::ValuesIn(DecodeCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

struct CRefusalCase {
  const char* Name;
  std::function<std::string()> Bytes;
  const char* Error;
};

class DecoderRefusals : public ::testing::TestWithParam<CRefusalCase> {};

TEST_P(DecoderRefusals, FailWithTheTellingText) {
  const std::string bytes = GetParam().Bytes();
  CRaster r;
  // Refusal is checked three ways: a false result, the exact text and no pixels kept.
  EXPECT_FALSE(r.ReadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(r.LastErrorText(), GetParam().Error);
  EXPECT_FALSE(r.HasPixels());
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecoderRefusals,
    ::testing::Values(
        CRefusalCase{"HugeBmpHeader", [] { return Bmp(InfoHeader(100000, 100000, 24), "", "xxxx"); },
                     "RASTER_MAX_MEMORY exceeded"},
        CRefusalCase{
            "TgaClaimsMoreThanItHolds",
            [] {
              // A header for 40,000 × 40,000 pixels with nothing after it. By the measure in the
              // JPEG case below, 40,000² × 24 / 256 = 150,000,000 is expected to pass the memory
              // check, so the size check gives the reason.
              return Bytes().raw({0, 0, 2}).add(std::string(9, '\0')).u16(40000).u16(40000).raw({24, 0}).S;
            },
            "TGA: the header claims more pixels than the file holds"},
        CRefusalCase{"BmpClaimsMoreThanItHolds", [] { return Bmp(InfoHeader(1000, 1000, 24), "", "xxxx"); },
                     "BMP: the header claims more pixels than the file holds"},
        CRefusalCase{"BmpRowsCutShort",
                     [] { return Bmp(InfoHeader(2, 2, 24), "", Pixels24Bottom().substr(0, 12)); },
                     "BMP: pixel data cut short"},
        CRefusalCase{"BmpRunLengthCutShort",
                     [] {
                       // Run-length data that paints two pixels and ends the bottom line, then
                       // stops with no top row and no end-of-bitmap code.
                       return Bmp(InfoHeader(4, 2, 8, 1, 2), Palette({K, W}), Bytes().raw({2, 1, 0, 0}).S);
                     },
                     "BMP: compressed data cut short"},
        CRefusalCase{"BmpBadDepth", [] { return Bmp(InfoHeader(2, 2, 7), "", Pixels24Bottom()); },
                     "BMP: unsupported bits per pixel"},
        CRefusalCase{"MetafileOnlyVectors",
                     [] {
                       // No placeable header: the metafile header, one seven-word record of
                       // function 0x0418 (size, function, four zero parameters) and the end
                       // record; none of it holds a bitmap.
                       return Bytes()
                           .u16(1)
                           .u16(9)
                           .u16(0x0300)
                           .u32(0)
                           .u16(0)
                           .u32(0)
                           .u16(0)
                           .u32(7)
                           .u16(0x0418)
                           .u16(0)
                           .u16(0)
                           .u16(0)
                           .u16(0)
                           .u32(3)
                           .u16(0)
                           .S;
                     },
                     "WMF: the metafile holds only vector drawing, no bitmap to decode"},
        CRefusalCase{
            "IconEntryOutsideFile",
            [] {
              // The entry claims 1000 bytes at offset 22, but the file is only the 22-byte
              // directory.
              return Bytes().u16(0).u16(1).u16(1).raw({2, 2, 0, 0}).u16(1).u16(24).u32(1000).u32(22).S;
            },
            "Icon: picture lies outside the file"},
        CRefusalCase{"NobodysFormat", [] { return std::string("plain text, not a picture"); },
                     "Decode: Unknown or wrong format"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A file that cannot be opened gives false with an empty error text, unlike the decode failures
// above.
TEST(RasterReadFile, MissingFileFailsWithoutText) {
  CRaster r;
  EXPECT_FALSE(r.ReadFile("/nonexistent/photo.jpg"));
  EXPECT_EQ(r.LastErrorText(), "");
}

TEST(RasterReadFile, WrongFormatCodeFallsBackToTheDecoderThatFits) {
  CTempFolder tmp;
  WriteFileBytes(tmp / "photo.bmp", Bmp(InfoHeader(2, 2, 24), "", Pixels24Bottom()));
  CRaster r;
  ASSERT_TRUE(r.ReadFile((tmp / "photo.bmp").string(), RASTER_FORMAT_JPEG));
  EXPECT_EQ(r.Format(), RASTER_FORMAT_BMP);
  EXPECT_EQ(Read(r), (Picture{{R, G}, {B, W}}));
}

// ---- Library codecs ----

Picture Noise(int w, int h) {
  Picture p(h, std::vector<uint32_t>(w));
  uint32_t seed = 12345;
  for (auto& row : p)
    for (auto& v : row) v = (seed = seed * 1103515245 + 12345) >> 8 & 0xFFFFFF;
  return p;
}

TEST(JpegCodec, WritesAtTheRasterQualityAndReadsBack) {
  CTempFolder tmp;
  CRaster r;
  Fill(r, Noise(64, 48));
  r.SetQuality(30);
  ASSERT_TRUE(r.WriteFile((tmp / "q30.jpg").string(), RASTER_FORMAT_JPEG));
  r.SetQuality(95);
  ASSERT_TRUE(r.WriteFile((tmp / "q95.jpg").string(), RASTER_FORMAT_JPEG));
  // Noise leaves the encoder little to exploit, so quality 30 must give under half the bytes of
  // quality 95.
  EXPECT_LT(ReadFileBytes(tmp / "q30.jpg").size() * 2, ReadFileBytes(tmp / "q95.jpg").size());

  CRaster flat;
  Fill(flat, Picture(16, std::vector<uint32_t>(24, 0x3080C0)));
  ASSERT_TRUE(flat.WriteFile((tmp / "flat.jpg").string()));
  CRaster back;
  ASSERT_TRUE(back.ReadFile((tmp / "flat.jpg").string()));
  EXPECT_EQ(back.Format(), RASTER_FORMAT_JPEG);
  EXPECT_EQ(back.Width(), 24);
  EXPECT_EQ(back.Height(), 16);
  const CRgbQuad c = back.PixelAt(5, 5);
  // A tolerance of 2 per channel allows for lossy coding of an even colour.
  EXPECT_NEAR(c.Red, 0x30, 2);
  EXPECT_NEAR(c.Green, 0x80, 2);
  EXPECT_NEAR(c.Blue, 0xC0, 2);
}

TEST(JpegCodec, OrientationSurvivesTheRoundTrip) {
  CTempFolder tmp;
  CRaster r;
  // Top half black, bottom half white, 16 × 16.
  Picture p(16, std::vector<uint32_t>(16, K));
  // Rows 8 to 15 are the lower half, since Picture lists rows from the top.
  for (int row = 8; row < 16; ++row) p[row].assign(16, W);
  Fill(r, p);
  ASSERT_TRUE(r.WriteFile((tmp / "o.jpg").string()));
  CRaster back;
  ASSERT_TRUE(back.ReadFile((tmp / "o.jpg").string()));
  EXPECT_GT(back.PixelAt(4, 2).Red, 240);  // near the bottom
  EXPECT_LT(back.PixelAt(4, 13).Red, 15);  // near the top
}

TEST(JpegCodec, GreyRasterStaysGreyAndDctScalingHonoursTheHint) {
  CTempFolder tmp;
  CRaster r;
  Fill(r, Picture(48, std::vector<uint32_t>(64, 0x808080)));
  ASSERT_TRUE(r.ToGrey());
  ASSERT_TRUE(r.WriteFile((tmp / "g.jpg").string()));
  CRaster back;
  back.SetDecodeSizeHint(16, 12);
  ASSERT_TRUE(back.ReadFile((tmp / "g.jpg").string()));
  EXPECT_EQ(back.Bits(), 8);
  // 2/8 of 64 × 48 is the smallest exact scale that keeps 16 × 12.
  EXPECT_EQ(back.Width(), 16);
  EXPECT_EQ(back.Height(), 12);
  // Width and Height give the scaled result while SourceWidth and SourceHeight keep the size in
  // the file.
  EXPECT_EQ(back.SourceWidth(), 64);
  EXPECT_EQ(back.SourceHeight(), 48);
  // 3/8 (24 × 18) would be enough, but libjpeg's 3/8 is slower than its 1/2 (32 × 24): the
  // cheaper scale wins, never one below what is needed.
  back.SetDecodeSizeHint(17, 12);
  ASSERT_TRUE(back.ReadFile((tmp / "g.jpg").string()));
  EXPECT_EQ(back.Width(), 32);
  EXPECT_EQ(back.SourceWidth(), 64);
  // 5/8 to 7/8 cost more than a whole decode: 41 × 12 is decoded whole.
  back.SetDecodeSizeHint(41, 12);
  ASSERT_TRUE(back.ReadFile((tmp / "g.jpg").string()));
  EXPECT_EQ(back.Width(), 64);
}

// A small JPEG whose frame header is changed to claim another size; the scan data stays tiny.
std::string JpegClaiming(const CTempFolder& tmp, int w, int h) {
  CRaster r;
  Fill(r, Picture(8, std::vector<uint32_t>(8, 0x808080)));
  r.WriteFile((tmp / "small.jpg").string());
  std::string bytes = ReadFileBytes(tmp / "small.jpg");
  // 0xFF 0xC0 opens a baseline frame header: two length bytes and a precision byte, then height
  // and width as big-endian 16-bit values at offsets 5 to 8.
  const std::size_t sof = bytes.find("\xFF\xC0");
  bytes[sof + 5] = char(h >> 8);
  bytes[sof + 6] = char(h);
  bytes[sof + 7] = char(w >> 8);
  bytes[sof + 8] = char(w);
  return bytes;
}

TEST(JpegCodec, HeaderClaimingAHugePictureIsRefusedBeforeDecoding) {
  CTempFolder tmp;
  struct {
    int W, H;
    const char* Error;
  } cases[] = {{60000, 60000, "RASTER_MAX_MEMORY exceeded"},  // 60,000² × 24 / 256 = 337,500,000
               {40000, 40000, "JPEG: the header claims more pixels than the file holds"}};
  // 40,000² × 24 / 256 = 150,000,000 is expected to stay within the memory limit, so that case
  // reaches the pixels-against-size check.
  for (const auto& c : cases) {
    const std::string bytes = JpegClaiming(tmp, c.W, c.H);
    CRaster r;
    EXPECT_FALSE(r.ReadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(r.LastErrorText(), c.Error);
  }
}

TEST(JpegCodec, WriteRefusals) {
  CTempFolder tmp;
  CRaster empty;
  EXPECT_FALSE(empty.WriteFile((tmp / "a.jpg").string()));
  EXPECT_EQ(empty.LastErrorText(), "null image!!!");
  CRaster four;
  // A 4-bit raster is neither RGB nor grey.
  four.Create(2, 2, 4, RASTER_FORMAT_BMP);
  EXPECT_FALSE(four.WriteFile((tmp / "b.jpg").string()));
  EXPECT_EQ(four.LastErrorText(), "JPEG can save only RGB or GreyScale images");
  CRaster rgb;
  Fill(rgb, {{R}});
  // The folder named missing is never created, so the file cannot be opened.
  EXPECT_FALSE(rgb.WriteFile((tmp / "missing" / "c.jpg").string()));
  EXPECT_EQ(rgb.LastErrorText(), "null file handler");
  // The test pins that asking this raster for PNG output fails.
  EXPECT_FALSE(rgb.WriteFile((tmp / "d.png").string(), RASTER_FORMAT_PNG));
  EXPECT_EQ(rgb.LastErrorText(), "Encode: Unknown format");
}

TEST(PngCodec, ColourAlphaAndPalettePictures) {
  CTempFolder tmp;
  CRaster r;
  WritePng(tmp / "rgb.png", 2, 1, PNG_COLOR_TYPE_RGB, {255, 0, 0, 0, 0, 255});
  ASSERT_TRUE(r.ReadFile((tmp / "rgb.png").string()));
  EXPECT_EQ(r.Format(), RASTER_FORMAT_PNG);
  EXPECT_EQ(Read(r), (Picture{{R, B}}));
  // Transparent parts land on white paper: alpha 0 -> white, 255 -> the colour, 51 -> one fifth.
  WritePng(tmp / "rgba.png", 3, 1, PNG_COLOR_TYPE_RGB_ALPHA, {0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 51});
  ASSERT_TRUE(r.ReadFile((tmp / "rgba.png").string()));
  EXPECT_EQ(Read(r), (Picture{{W, K, 0xCCCCCC}}));
  // Entry 0 is blue and 1 red, so indices 1 0 / 0 1 give R B over B R.
  WritePng(tmp / "pal.png", 2, 2, PNG_COLOR_TYPE_PALETTE, {1, 0, 0, 1}, {{0, 0, 255}, {255, 0, 0}});
  ASSERT_TRUE(r.ReadFile((tmp / "pal.png").string()));
  EXPECT_EQ(r.Bits(), 8);
  EXPECT_EQ(Read(r), (Picture{{R, B}, {B, R}}));
}

TEST(PngCodec, FileCutShortNeverCrashes) {
  CTempFolder tmp;
  std::vector<uint8_t> pixels(40 * 30 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 31);
  const std::string bytes = WritePng(tmp / "n.png", 40, 30, PNG_COLOR_TYPE_RGB, pixels);
  // Every seventh prefix keeps the run short while still cutting in the header, the data and the
  // end.
  for (std::size_t n = 0; n < bytes.size(); n += 7) {
    CRaster r;
    if (!r.ReadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), n)) {
      EXPECT_FALSE(r.LastErrorText().empty());
    }
  }
}

TEST(JpegCodec, FileCutShortDecodesWhatItCanMarkedDamagedOrFails) {
  CTempFolder tmp;
  CRaster r;
  Fill(r, Noise(40, 32));
  ASSERT_TRUE(r.WriteFile((tmp / "n.jpg").string()));
  const std::string bytes = ReadFileBytes(tmp / "n.jpg");
  // The whole length is never tried, so any successful read is of a cut file and must keep the
  // full width and be flagged damaged.
  for (std::size_t n = 0; n < bytes.size(); n += 5) {
    CRaster cut;
    if (cut.ReadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), n)) {
      EXPECT_EQ(cut.Width(), 40);
      EXPECT_TRUE(cut.IsDamaged()) << "cut at " << n;
    } else {
      EXPECT_FALSE(cut.LastErrorText().empty());
    }
  }
}

// ---- Damaged files: refused with a reason, never taken for a whole picture ----

std::string NoiseJpeg(const CTempFolder& tmp) {
  CRaster r;
  Fill(r, Noise(64, 48));
  r.SetQuality(90);
  r.WriteFile((tmp / "noise.jpg").string());
  return ReadFileBytes(tmp / "noise.jpg");
}

std::string NoisePng(const CTempFolder& tmp) {
  std::vector<uint8_t> pixels(64 * 48 * 3);
  uint32_t seed = 99;
  // The same kind of generator as Noise, seed 99, keeping bits 16 to 23 of each step.
  for (auto& p : pixels) p = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
  return WritePng(tmp / "noise.png", 64, 48, PNG_COLOR_TYPE_RGB, pixels);
}

// Offset of the first byte of entropy-coded data: after the start-of-scan header.
std::size_t ScanStart(const std::string& jpeg) {
  const std::size_t sos = jpeg.find("\xFF\xDA");
  // The length after the marker counts its own two bytes but not the marker, so data starts at
  // marker + 2 + length: a scan header of length 12 puts it 14 bytes past the marker.
  return sos + 2 + ((uint8_t(jpeg[sos + 2]) << 8) | uint8_t(jpeg[sos + 3]));
}

// Overwrites count bytes at at with a pattern that holds no marker (no 0xFF).
std::string Scribble(std::string bytes, std::size_t at, std::size_t count) {
  for (std::size_t i = 0; i < count && at + i < bytes.size(); ++i)
    bytes[at + i] = char(0x5A ^ (i * 37 & 0x7F));
  return bytes;
}

struct CDamageCase {
  const char* Name;
  std::function<std::string(const CTempFolder&)> Make;
  bool Whole;       // a whole file: decoded and not damaged
  const char* Why;  // start of the reason when damaged or refused
};

class DamagedFiles : public ::testing::TestWithParam<CDamageCase> {};

TEST_P(DamagedFiles, RefusedWithAReasonOrWhole) {
  CTempFolder tmp;
  const std::string bytes = GetParam().Make(tmp);
  CRaster r;
  const bool decoded = r.ReadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (GetParam().Whole) {
    EXPECT_TRUE(decoded) << r.LastErrorText();
    EXPECT_FALSE(r.IsDamaged()) << r.DamageText();
    return;
  }
  // A damaged file may be refused, giving the error text, or partly decoded, giving the damage
  // text; either must begin with Why.
  const std::string reason = decoded ? r.DamageText() : r.LastErrorText();
  EXPECT_TRUE(!decoded || r.IsDamaged()) << "decoded as a whole picture";
  // rfind from position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(reason.rfind(GetParam().Why, 0), 0u) << reason;
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, DamagedFiles,
    ::testing::Values(
        CDamageCase{"WholeJpeg", NoiseJpeg, true, ""},
        CDamageCase{"JpegCutInItsHeader",
                    [](const CTempFolder& t) { return NoiseJpeg(t).substr(0, ScanStart(NoiseJpeg(t)) - 40); },
                    false, "JPEG: "},
        CDamageCase{"JpegCutJustAfterTheScanStarts",
                    [](const CTempFolder& t) { return NoiseJpeg(t).substr(0, ScanStart(NoiseJpeg(t)) + 10); },
                    false, "JPEG: Premature end of JPEG file"},
        CDamageCase{"JpegCutHalfWay",
                    [](const CTempFolder& t) {
                      const std::string b = NoiseJpeg(t);
                      // Cut halfway between the start of the scan data and the end of the file.
                      return b.substr(0, (ScanStart(b) + b.size()) / 2);
                    },
                    false, "JPEG: Premature end of JPEG file"},
        CDamageCase{"JpegWithoutItsEndMarker",
                    [](const CTempFolder& t) {
                      const std::string b = NoiseJpeg(t);
                      // Drops the last two bytes, the end-of-image marker.
                      return b.substr(0, b.size() - 2);
                    },
                    false, "JPEG: Premature end of JPEG file"},
        CDamageCase{"JpegEntropyDataScribbledOver",
                    [](const CTempFolder& t) {
                      const std::string b = NoiseJpeg(t);
                      // With no 0xFF in the pattern no marker appears, so only the coded data is
                      // wrong.
                      return Scribble(b, (ScanStart(b) + b.size()) / 2, 64);
                    },
                    false, "JPEG: Corrupt JPEG data"},
        CDamageCase{"JpegStrayMarkerInTheEntropyData",
                    [](const CTempFolder& t) {
                      std::string b = NoiseJpeg(t);
                      const std::size_t at = (ScanStart(b) + b.size()) / 3;
                      b[at] = char(0xFF);
                      b[at + 1] = char(0xD3);  // a restart marker where none belongs
                      return b;
                    },
                    false, "JPEG: Corrupt JPEG data"},
        CDamageCase{"WholePng", NoisePng, true, ""},
        CDamageCase{"PngCutInItsHeader", [](const CTempFolder& t) { return NoisePng(t).substr(0, 20); },
                    false, "PNG: "},
        CDamageCase{"PngCutInThePictureData",
                    [](const CTempFolder& t) {
                      const std::string b = NoisePng(t);
                      return b.substr(0, b.size() / 2);
                    },
                    false, "PNG: "},
        CDamageCase{"PngWithoutItsEnd",
                    [](const CTempFolder& t) {
                      const std::string b = NoisePng(t);
                      // A zero-length chunk is exactly twelve bytes of length, type and CRC, so
                      // this removes the closing IEND chunk.
                      return b.substr(0, b.size() - 12);
                    },
                    false, "PNG: "},
        CDamageCase{"PngPictureDataScribbledOver",
                    [](const CTempFolder& t) {
                      const std::string b = NoisePng(t);
                      return Scribble(b, b.size() / 2, 16);
                    },
                    false, "PNG: "}),
    [](const auto& info) { return std::string(info.param.Name); });

// A GIF written by giflib: 3 × 4, row r holds colour index r, optionally interlaced on disk.
std::string WriteGif(const std::filesystem::path& path, bool interlaced) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Screen 3 × 4, colour resolution 2, background index 0, with the four-colour global map.
  EGifPutScreenDesc(gif, 3, 4, 2, 0, map);
  EGifPutImageDesc(gif, 0, 0, 3, 4, interlaced, nullptr);
  // Interlaced files store rows 0, 2 (pass 3 from row 2), then 1, 3 for a 4-row picture.
  const int order[4] = {0, 2, 1, 3};
  for (int i = 0; i < 4; ++i) {
    GifPixelType line[3];
    // Lines are handed over in stored order, so for an interlaced file the caller picks the row
    // for each position.
    const int row = interlaced ? order[i] : i;
    // Every pixel of row r takes index r: red, green, blue, white from the top.
    for (auto& v : line) v = GifPixelType(row);
    EGifPutLine(gif, line, 3);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return ReadFileBytes(path);
}

TEST(GifCodec, FirstFrameThroughItsColourMap) {
  CTempFolder tmp;
  // The expected picture is the same both times, so the reader must put interlaced rows back in
  // place.
  for (bool interlaced : {false, true}) {
    WriteGif(tmp / "g.gif", interlaced);
    CRaster r;
    ASSERT_TRUE(r.ReadFile((tmp / "g.gif").string())) << r.LastErrorText();
    EXPECT_EQ(r.Format(), RASTER_FORMAT_GIF);
    EXPECT_EQ(r.Bits(), 8);
    EXPECT_EQ(Read(r), (Picture{{R, R, R}, {G, G, G}, {B, B, B}, {W, W, W}})) << "interlaced " << interlaced;
  }
}

TEST(TiffCodec, ReadsStripsAndSurvivesCuts) {
  CTempFolder tmp;
  const std::string path = (tmp / "t.tif").string();
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // One row per strip, so the two scanlines become two strips.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
  uint8_t top[6] = {255, 0, 0, 0, 255, 0}, bottom[6] = {0, 0, 255, 255, 255, 255};
  // Scanline 0 holds red then green, and the expected picture puts it on top.
  TIFFWriteScanline(t, top, 0, 0);
  TIFFWriteScanline(t, bottom, 1, 0);
  TIFFClose(t);
  CRaster r;
  ASSERT_TRUE(r.ReadFile(path)) << r.LastErrorText();
  EXPECT_EQ(r.Format(), RASTER_FORMAT_TIFF);
  EXPECT_EQ(Read(r), (Picture{{R, G}, {B, W}}));
  const std::string bytes = ReadFileBytes(path);
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    CRaster cut;
    if (!cut.ReadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), n)) {
      EXPECT_FALSE(cut.LastErrorText().empty());
    }
  }
}

}  // namespace
