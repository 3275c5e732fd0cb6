// The print file written in one go equals the print raster written as JPEG, whichever way the
// writer takes: a cut encoded where it lies in the picture, or the made print raster.
#include <gtest/gtest.h>

#include <string>

#include "image/PrintFile.h"
#include "tests/image/RasterFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Red rises with the column, green with the row, and blue is noise from a fixed seed; with w = 40,
// column 20 gives red 20 × 255 / 40 = 127.
Picture Gradient(int w, int h) {
  Picture p(h, std::vector<uint32_t>(w));
  uint32_t seed = 4242;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245 + 12345;
      p[y][x] = (uint32_t(x * 255 / w) << 16) | (uint32_t(y * 255 / h) << 8) | ((seed >> 16) & 0xFF);
    }
  return p;
}

struct CPrintCase {
  const char* Name;
  bool GreyPicture;
  CPrintFile Print;
};

// The print is the size of the cut at quality 85; Cut(5, 3, 35, 23) gives 30 × 20.
CPrintFile Cut(int left, int top, int right, int bottom) {
  CPrintFile p;
  p.CutLeft = left;
  p.CutTop = top;
  p.CutRight = right;
  p.CutBottom = bottom;
  p.Width = right - left;
  p.Height = bottom - top;
  p.Quality = 85;
  return p;
}

// Each builder takes the print by value and returns a changed copy, so they nest as in
// Reduced(Cut(...)).
CPrintFile Reduced(CPrintFile p, int w, int h) {
  p.ReduceWidth = w;
  p.ReduceHeight = h;
  return p;
}

// Makes the print larger than its cut, as with 36 × 24 around a 30 × 20 cut.
CPrintFile Padded(CPrintFile p, int w, int h) {
  p.Width = w;
  p.Height = h;
  return p;
}

CPrintFile Turned(CPrintFile p, int rotation) {
  p.Rotation = rotation;
  return p;
}

CPrintFile Greyed(CPrintFile p) {
  p.ApplyEdits = true;
  p.Edits.Grey = true;
  return p;
}

class PrintFileWriting : public ::testing::TestWithParam<CPrintCase> {};

// Both routes have to produce identical JPEG bytes: WritePrintFile directly, and MakePrintRaster
// followed by WriteFile.
TEST_P(PrintFileWriting, FileEqualsThePrintRasterWritten) {
  const CPrintCase& c = GetParam();
  CTempFolder tmp;
  CRaster picture;
  Fill(picture, Gradient(40, 30));
  // ToGrey turns the picture into an 8-bit grey raster before the print is made.
  if (c.GreyPicture) {
    ASSERT_TRUE(picture.ToGrey());
  }

  CRaster made;
  std::string error;
  ASSERT_TRUE(MakePrintRaster(picture, c.Print, made, error)) << error;
  ASSERT_TRUE(made.WriteFile((tmp / "expected.jpg").string()));
  ASSERT_TRUE(WritePrintFile(picture, c.Print, (tmp / "print.jpg").string(), error)) << error;
  EXPECT_EQ(ReadFileBytes(tmp / "print.jpg"), ReadFileBytes(tmp / "expected.jpg"));
}

// CutRunningPastTheRightEdge reaches column 50 of a picture that is only 40 wide.
INSTANTIATE_TEST_SUITE_P(
    Prints, PrintFileWriting,
    ::testing::Values(CPrintCase{"CutFromTheMiddle", false, Cut(5, 3, 35, 23)},
                      CPrintCase{"WholePicture", false, Cut(0, 0, 40, 30)},
                      CPrintCase{"CutAtTheTopLeftCorner", false, Cut(0, 0, 17, 9)},
                      CPrintCase{"CutAtTheBottomRightCorner", false, Cut(10, 12, 40, 30)},
                      CPrintCase{"CutRunningPastTheRightEdge", false, Cut(30, 20, 50, 30)},
                      CPrintCase{"ReducedThenCut", false, Reduced(Cut(2, 1, 18, 13), 20, 15)},
                      CPrintCase{"CutPaddedToThePrint", false, Padded(Cut(5, 3, 35, 23), 36, 24)},
                      CPrintCase{"TurnedPrint", false, Turned(Cut(5, 3, 35, 23), 90)},
                      CPrintCase{"GreyEdit", false, Greyed(Cut(5, 3, 35, 23))},
                      CPrintCase{"GreyPicture", true, Cut(5, 3, 35, 23)}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
