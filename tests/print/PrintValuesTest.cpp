// Where a print's pixels come from: the lab's limit of 400 pixels per inch, worked by hand.
#include <gtest/gtest.h>

#include <string>

#include "print/PrintValues.h"

namespace {

// A 6 x 4 inch print cut from a 3000 x 2000 file whose picture is in hand at pictureWidth.
struct CSourceCase {
  const char* Name;
  CFRect Crop;
  int PictureWidth, PictureHeight;
  double MaxPpi;
  int ReduceWidth, ReduceHeight;  // 0: not reduced
  double Scale;
};
void PrintTo(const CSourceCase& c, std::ostream* os) { *os << c.Name; }

class SlotPrintSourceTest : public ::testing::TestWithParam<CSourceCase> {};

TEST_P(SlotPrintSourceTest, ReducesOnlyPrintsAboveTheLimit) {
  const CSourceCase& c = GetParam();
  CProduct product;
  product.iMediaWidthInches1000 = 6000;
  product.iMediaHeightInches1000 = 4000;
  const CPrintSource s =
      SlotPrintSource(c.Crop, 3000, 2000, c.PictureWidth, c.PictureHeight, product, c.MaxPpi);
  EXPECT_EQ(s.Crop, c.Crop);
  EXPECT_EQ(s.SourceWidth, 3000);
  EXPECT_EQ(s.SourceHeight, 2000);
  EXPECT_EQ(s.PictureWidth, c.PictureWidth);
  EXPECT_EQ(s.PictureHeight, c.PictureHeight);
  EXPECT_EQ(s.ReduceWidth, c.ReduceWidth);
  EXPECT_EQ(s.ReduceHeight, c.ReduceHeight);
  EXPECT_DOUBLE_EQ(s.Scale, c.Scale);
}

INSTANTIATE_TEST_SUITE_P(
    Prints, SlotPrintSourceTest,
    ::testing::Values(
        // Short side 2000 px over 4 in: 500 ppi, reduced to 400: 3000 x 2000 x 0.8.
        CSourceCase{"WholeFileAt500PpiIsReduced", {0, 0, 3000, 2000}, 3000, 2000, 400, 2400, 1600, 0.8},
        // 1600 px over 4 in is exactly 400 ppi: kept.
        CSourceCase{"ExactlyTheLimitIsKept", {0, 0, 2400, 1600}, 3000, 2000, 400, 0, 0, 1.0},
        // 1000 px over 4 in: 250 ppi.
        CSourceCase{"BelowTheLimitIsKept", {500, 500, 2000, 1500}, 3000, 2000, 400, 0, 0, 1.0},
        // The preview never reduces; the print's pixels are the smaller picture's own.
        CSourceCase{"NoLimitTakesThePictureInHand", {0, 0, 3000, 2000}, 750, 500, 0, 0, 0, 0.25},
        // A crop wider than the file (fit mode, white borders) counts its whole short side.
        CSourceCase{"FitModeCropCountsItsBorders", {-500, 0, 3500, 2000}, 3000, 2000, 400, 2400, 1600, 0.8}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PhotoEditsOf, FoldsThePhotosGreyFlagIntoItsEdits) {
  CPhoto photo;
  EXPECT_FALSE(PhotoEditsOf(photo).Grey);
  photo.Grey = 1;
  EXPECT_TRUE(PhotoEditsOf(photo).Grey);
  photo.Grey = 0;
  photo.Edits.Grey = 1;
  photo.Edits.Sepia = 1;
  const CPhotoEdits edits = PhotoEditsOf(photo);
  EXPECT_TRUE(edits.Grey);
  EXPECT_TRUE(edits.Sepia);
  EXPECT_FALSE(edits.AutoFix);
}

}  // namespace
