// Decoding straight to a reduced size: the same bytes as the hinted decode followed by ScaleTo,
// whichever way the decoder gets there (shrinking rows as they arrive, or reducing afterwards).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "tests/image/PngWriter.h"
#include "tests/image/RasterFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Picks the encoder and channel count for the test file: one channel for GreyJpeg, four for
// CmykJpeg, three for ColourJpeg, and Png is always written as three-channel RGB.
enum class EFile { ColourJpeg, GreyJpeg, CmykJpeg, Png };

// Noise with a slow gradient under it, so both the averages and the edges of footprints show.
std::vector<uint8_t> NoisyRows(int w, int h, int channels) {
  // Channels are interleaved per pixel and rows run top first; the size_t cast makes the product
  // wide before it is multiplied.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(w) * h * channels);
  // A fixed seed makes every call produce the same bytes, so each run and each case decodes an
  // identical file.
  uint32_t seed = 777;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // i / channels is the pixel index and % w its column, so all channels of one pixel share the
    // same gradient step.
    const int x = static_cast<int>(i / channels) % w;
    seed = seed * 1103515245 + 12345;
    // The gradient x * 200 / w stays within 0..199 and the noise within 0..55, so the sum is at
    // most 254 and fits a byte; for w = 64, x = 32 it is 100 plus noise.
    bytes[i] = static_cast<uint8_t>((x * 200 / w + (seed >> 16) % 56));
  }
  return bytes;
}

// A JPEG written by libjpeg itself from rows top first (CMYK as Adobe writes it, inverted).
std::string WriteJpeg(const std::filesystem::path& path, int w, int h, EFile kind) {
  const int channels = kind == EFile::GreyJpeg ? 1 : kind == EFile::CmykJpeg ? 4 : 3;
  const std::vector<uint8_t> rows = NoisyRows(w, h, channels);
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = channels;
  // The colour space has to be set before jpeg_set_defaults, which chooses its defaults from
  // in_color_space.
  info.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  // Set after jpeg_set_defaults so that the defaults cannot overwrite it.
  if (kind == EFile::CmykJpeg) info.write_Adobe_marker = TRUE;
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, so the loop hands over exactly one source row per
  // call, top first.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row =
        const_cast<uint8_t*>(rows.data()) + static_cast<std::size_t>(info.next_scanline) * w * channels;
    jpeg_write_scanlines(&info, &row, 1);
  }
  // The compressor has to finish and the file has to be closed before ReadFileBytes, or the bytes
  // read back would be incomplete.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
  return ReadFileBytes(path);
}

std::string WriteFile(const CTempFolder& tmp, int w, int h, EFile kind) {
  if (kind == EFile::Png) return WritePng(tmp / "p.png", w, h, PNG_COLOR_TYPE_RGB, NoisyRows(w, h, 3));
  return WriteJpeg(tmp / "p.jpg", w, h, kind);
}

bool SamePixels(const CRaster& a, const CRaster& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Bits() != b.Bits()) return false;
  // Only the pixel bytes are compared, with bits rounded up to whole bytes, so padding at the row
  // ends is ignored; 40 pixels at 24 bits gives (960 + 7) / 8 = 120 bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(a.Width()) * a.Bits() + 7) / 8;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Row(y), b.Row(y), rowBytes) != 0) return false;
  return true;
}

struct CReduceCase {
  const char* Name;
  EFile Kind;
  int Width, Height, ReduceWidth, ReduceHeight;
};

class DecodeReduce : public ::testing::TestWithParam<CReduceCase> {};

TEST_P(DecodeReduce, EqualsTheHintedDecodeScaledAfterwards) {
  const CReduceCase& c = GetParam();
  CTempFolder tmp;
  const std::string bytes = WriteFile(tmp, c.Width, c.Height, c.Kind);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());

  CRaster expected;
  // The reference: a decode with the size hint, then ScaleTo to exactly the target size; the
  // direct reduced decode must match it byte for byte.
  expected.SetDecodeSizeHint(c.ReduceWidth, c.ReduceHeight);
  ASSERT_TRUE(expected.ReadMemory(data, bytes.size())) << expected.LastErrorText();
  ASSERT_TRUE(expected.ScaleTo(c.ReduceWidth, c.ReduceHeight));

  CRaster reduced;
  reduced.SetDecodeReduce(c.ReduceWidth, c.ReduceHeight);
  ASSERT_TRUE(reduced.ReadMemory(data, bytes.size())) << reduced.LastErrorText();
  EXPECT_EQ(reduced.Width(), c.ReduceWidth);
  EXPECT_EQ(reduced.Height(), c.ReduceHeight);
  EXPECT_TRUE(SamePixels(reduced, expected));
  // The reduced raster still reports the file's own dimensions.
  EXPECT_EQ(reduced.SourceWidth(), c.Width);
  EXPECT_EQ(reduced.SourceHeight(), c.Height);
  EXPECT_EQ(reduced.Format(), c.Kind == EFile::Png ? RASTER_FORMAT_PNG : RASTER_FORMAT_JPEG);
  EXPECT_FALSE(reduced.IsDamaged());
}

// Source 64 × 48 (61 × 47 for the odd case) against targets both below it and, in
// LargerThanThePicture, above it; the lambda names each case after its Name.
INSTANTIATE_TEST_SUITE_P(
    Files, DecodeReduce,
    ::testing::Values(CReduceCase{"WholeScaleUnderTwoRowsPerTarget", EFile::ColourJpeg, 64, 48, 40, 30},
                      CReduceCase{"HalfScale", EFile::ColourJpeg, 64, 48, 24, 18},
                      CReduceCase{"EighthScale", EFile::ColourJpeg, 64, 48, 7, 5},
                      CReduceCase{"FootprintsFiveRowsTall", EFile::ColourJpeg, 64, 48, 40, 13},
                      CReduceCase{"FootprintsOverFourColumns", EFile::ColourJpeg, 64, 48, 10, 40},
                      CReduceCase{"OddSizesRoundedUpByTheScale", EFile::ColourJpeg, 61, 47, 25, 19},
                      CReduceCase{"ExactlyAScale", EFile::ColourJpeg, 64, 48, 32, 24},
                      CReduceCase{"OneAxisExactlyAScale", EFile::ColourJpeg, 64, 48, 32, 20},
                      CReduceCase{"LargerThanThePicture", EFile::ColourJpeg, 64, 48, 80, 60},
                      CReduceCase{"GreyFile", EFile::GreyJpeg, 64, 48, 40, 30},
                      CReduceCase{"CmykFile", EFile::CmykJpeg, 64, 48, 40, 30},
                      CReduceCase{"PngFile", EFile::Png, 64, 48, 40, 30}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DecodeReduce, FileCutShortStaysMarkedDamagedAtTheReducedSize) {
  CTempFolder tmp;
  const std::string bytes = WriteFile(tmp, 64, 48, EFile::ColourJpeg);
  // Cuts run from half the file up to three bytes short of its end, in steps of 7, so each prefix
  // drops at least the JPEG end-of-image marker in the last two bytes.
  for (std::size_t n = bytes.size() / 2; n < bytes.size() - 2; n += 7) {
    CRaster cut;
    cut.SetDecodeReduce(40, 30);
    // A cut file must still be read without failing, come out at the requested 40 × 30 and be
    // flagged as damaged.
    ASSERT_TRUE(cut.ReadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), n)) << "cut at " << n;
    EXPECT_EQ(cut.Width(), 40);
    EXPECT_EQ(cut.Height(), 30);
    EXPECT_TRUE(cut.IsDamaged()) << "cut at " << n;
  }
}

}  // namespace
