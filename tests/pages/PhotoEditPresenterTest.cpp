// The photo editor's rules: window geometry, zoom, red-eye circles, undo and redo, display copy.
#include <gtest/gtest.h>

#include <filesystem>

#include "pages/PhotoEditPresenter.h"
#include "tests/pages/TestWizardContext.h"

namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;

class CRecordingListener : public CPhotoEditListener {
 public:
  std::vector<int> Messages;
  void PhotoEditMessage(int argument) override { Messages.push_back(argument); }
};

// A photo file of width × height, mid grey with a strong red block over x 20..79, y 10..59 (rows
// from the top): big enough that a small circle around the middle of it lies wholly on red.
void WritePhotoFile(const std::filesystem::path& path, int width, int height) {
  CRaster r;
  ASSERT_NE(r.Create(width, height, 24, RASTER_FORMAT_JPEG), nullptr);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool red = x >= 20 && x < 80 && y >= 10 && y < 60;
      r.SetPixel(x, height - 1 - y, red ? MakeQuad(220, 40, 40) : MakeQuad(128, 128, 128));
    }
  }
  r.SetQuality(100);
  ASSERT_TRUE(r.WriteFile(path.string())) << r.LastErrorText();
}

CRgbQuad PixelFromTop(const CRaster& r, int x, int y) { return r.PixelAt(x, r.Height() - 1 - y); }

class PhotoEditorFixture : public testing::Test, protected CTestWizardContext {
 protected:
  CPhoto& AddPhoto(const std::string& name, int width, int height, int rotation = 0) {
    const std::filesystem::path path = Temp / name;
    WritePhotoFile(path, width, height);
    Order.Photos.push_back(MakePhotoFromFile(path.string()));
    Order.Photos.back()->Rotation = rotation;
    return *Order.Photos.back();
  }
  CPhoto& OpenOn(int width, int height, int rotation = 0) {
    CPhoto& photo = AddPhoto("photo" + std::to_string(Order.Photos.size()) + ".jpg", width, height, rotation);
    EXPECT_TRUE(m_editor.Open(photo, true, kScreenW, kScreenH));
    return photo;
  }
  // Draws a circle from one corner to the other as the mouse does.
  void Draw(CIntRect r) {
    ASSERT_TRUE(m_editor.RedEyePress({r.left, r.top}));
    m_editor.RedEyeMove({(r.left + r.right) / 2, r.bottom});
    ASSERT_TRUE(m_editor.RedEyeRelease({r.right, r.bottom}));
  }

  CRecordingListener m_listener;
  CPhotoEditPresenter m_editor{Context, m_listener};
};

// ---- Geometry -------------------------------------------------------------------------------------

struct GeometryCase {
  const char* Name;
  int Width, Height;
  int ScreenW, ScreenH;
  CPhotoEditGeometry Expected;
};

class PhotoEditGeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(PhotoEditGeometryTest, ImageSizeAndBarPlace) {
  const GeometryCase& c = GetParam();
  EXPECT_EQ(PhotoEditGeometry(c.Width, c.Height, c.ScreenW, c.ScreenH), c.Expected);
}

using L = EPhotoEditLayout;
INSTANTIATE_TEST_SUITE_P(
    Screens, PhotoEditGeometryTest,
    testing::Values(
        // 768 × 2/3 = 512 high; 512 × 3/4 = 384 wide; the bar's 40 pixels at the right.
        GeometryCase{"PortraitBarRight", 300, 400, 1024, 768, {384, 512, L::Vertical, 424, 512}},
        // 1024 × 2/3 = 682.67 → 683 wide; 683 × 3/4 = 512.25 → 512 high; the bar below.
        GeometryCase{"LandscapeBarBelow", 400, 300, 1024, 768, {683, 512, L::Horizontal, 683, 552}},
        // 683 × 2/3 = 455.33 → 455.
        GeometryCase{"ThreeByTwo", 300, 200, 1024, 768, {683, 455, L::Horizontal, 683, 495}},
        GeometryCase{"SquareCountsAsLandscape", 500, 500, 1024, 768, {683, 683, L::Horizontal, 683, 723}},
        // 1080 × 2/3 = 720 high; 720 × 200/300 = 480 wide.
        GeometryCase{"TallScreen", 200, 300, 1920, 1080, {480, 720, L::Vertical, 520, 720}},
        // A long strip keeps at least one pixel.
        GeometryCase{"ThinStripKeepsAPixel", 5000, 1, 1024, 768, {683, 1, L::Horizontal, 683, 41}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct OpenLayoutCase {
  const char* Name;
  int Width, Height, Rotation;
  int ImageW, ImageH;
  L Layout;
};

class PhotoEditOpenLayoutTest : public PhotoEditorFixture,
                                public testing::WithParamInterface<OpenLayoutCase> {};

TEST_P(PhotoEditOpenLayoutTest, DisplayImageHasTheImageSizeTurned) {
  const OpenLayoutCase& c = GetParam();
  OpenOn(c.Width, c.Height, c.Rotation);
  EXPECT_EQ(m_editor.Geometry().ImageWidth, c.ImageW);
  EXPECT_EQ(m_editor.Geometry().ImageHeight, c.ImageH);
  EXPECT_EQ(m_editor.Geometry().Layout, c.Layout);
  ASSERT_NE(m_editor.DisplayImage(), nullptr);
  EXPECT_EQ(m_editor.DisplayImage()->Width(), c.ImageW);
  EXPECT_EQ(m_editor.DisplayImage()->Height(), c.ImageH);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, PhotoEditOpenLayoutTest,
    testing::Values(OpenLayoutCase{"Portrait", 150, 200, 0, 384, 512, L::Vertical},
                    OpenLayoutCase{"Landscape", 200, 150, 0, 683, 512, L::Horizontal},
                    OpenLayoutCase{"LandscapeTurnedQuarter", 200, 150, 90, 384, 512, L::Vertical},
                    OpenLayoutCase{"LandscapeTurnedHalf", 200, 150, 180, 683, 512, L::Horizontal},
                    OpenLayoutCase{"PortraitTurnedBack", 150, 200, 270, 683, 512, L::Horizontal}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PhotoEditorFixture, TurningOnThePageReloadsIntoTheOtherLayout) {
  CPhoto& photo = OpenOn(200, 150);
  EXPECT_EQ(m_editor.Geometry().Layout, L::Horizontal);
  photo.Rotation = 90;
  // Refreshed without the reload flag: the turned photo no longer fits the loaded image.
  ASSERT_TRUE(m_editor.Open(photo, false, kScreenW, kScreenH));
  EXPECT_EQ(m_editor.Geometry().Layout, L::Vertical);
  EXPECT_EQ(m_editor.DisplayImage()->Width(), 384);
  EXPECT_EQ(m_editor.DisplayImage()->Height(), 512);
}

TEST_F(PhotoEditorFixture, UndecodablePhotoEmptiesAnOpenEditorUntilAGoodOneLoads) {
  CPhoto& good = OpenOn(200, 150);
  m_editor.Command(kEditGrey);
  WriteFileBytes(Temp / "broken.jpg", "\xFF\xD8 not really a picture");
  Order.Photos.push_back(MakePhotoFromFile((Temp / "broken.jpg").string()));
  CPhoto& broken = *Order.Photos.back();

  EXPECT_FALSE(m_editor.Open(broken, true, kScreenW, kScreenH));
  // The window stays open, its image area empty; edits go nowhere meanwhile.
  EXPECT_TRUE(m_editor.IsOpen());
  EXPECT_EQ(m_editor.DisplayImage(), nullptr);
  EXPECT_EQ(m_editor.ImageToDraw(), nullptr);
  m_editor.Command(kEditSepia);
  EXPECT_EQ(good.Edits.Sepia, 0);
  EXPECT_EQ(m_editor.UndoCount(), 1u);

  // A photo that decodes fills it again.
  ASSERT_TRUE(m_editor.Open(good, false, kScreenW, kScreenH));
  ASSERT_NE(m_editor.DisplayImage(), nullptr);
  EXPECT_EQ(m_editor.DisplayImage()->Width(), 683);

  // A fresh editor does not open at all.
  CPhotoEditPresenter fresh(Context, m_listener);
  EXPECT_FALSE(fresh.Open(broken, false, kScreenW, kScreenH));
  EXPECT_FALSE(fresh.IsOpen());
}

TEST_F(PhotoEditorFixture, TitleAndPositionStoredOnClose) {
  OpenOn(200, 150);
  EXPECT_EQ(m_editor.Title(), "photo0.jpg - Right click photo to zoom in/out");
  // Centred on the screen until a position is stored.
  EXPECT_EQ(m_editor.WindowPosition(683, 552, kScreenW, kScreenH), (CEditPoint{170, 108}));
  m_editor.Close(37, 51);
  EXPECT_FALSE(m_editor.IsOpen());
  EXPECT_EQ(Store.GetInt("PhotoEdit", "xpos", -1), 37);
  EXPECT_EQ(Store.GetInt("PhotoEdit", "ypos", -1), 51);
  CProfileStore reread((Temp / "store.ini").string());
  EXPECT_EQ(reread.GetInt("PhotoEdit", "xpos", -1), 37);
  EXPECT_EQ(m_editor.WindowPosition(683, 552, kScreenW, kScreenH), (CEditPoint{37, 51}));
}

// ---- Zoom and red-eye circles ----------------------------------------------------------------------

TEST_F(PhotoEditorFixture, RightClickCyclesOneTwoFourOne) {
  OpenOn(300, 200);
  struct Step {
    CEditPoint At;
    int Zoom;
    CPhotoEditPlacement Placement;
  };
  // Image 683 × 455; the origin at zoom 4 is -(2·first + second).
  const Step steps[] = {{{100, 50}, 2, {-100, -50, 1366, 910}},
                        {{30, 70}, 4, {-230, -170, 2732, 1820}},
                        {{5, 5}, 1, {0, 0, 683, 455}}};
  for (const Step& s : steps) {
    m_editor.RightClick(s.At);
    EXPECT_EQ(m_editor.Zoom(), s.Zoom);
    EXPECT_EQ(m_editor.Placement(683, 455), s.Placement);
  }
  EXPECT_EQ(m_listener.Messages, (std::vector<int>{3, 3, 3}));
  // Loading a photo always starts at zoom 1.
  m_editor.RightClick({1, 1});
  ASSERT_TRUE(m_editor.Open(*m_editor.Photo(), false, kScreenW, kScreenH));
  EXPECT_EQ(m_editor.Zoom(), 1);
}

struct ViewRectCase {
  const char* Name;
  int Zoom;
  CEditPoint First, Second;
  CIntRect Drawn;
  CIntRect Expected;
};

class ViewRectToImageTest : public testing::TestWithParam<ViewRectCase> {};

TEST_P(ViewRectToImageTest, IntegerDivisionPerTerm) {
  const ViewRectCase& c = GetParam();
  EXPECT_EQ(ViewRectToImage(c.Drawn, c.Zoom, c.First, c.Second), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, ViewRectToImageTest,
    testing::Values(ViewRectCase{"ZoomOneUnchanged", 1, {9, 9}, {9, 9}, {3, 4, 20, 30}, {3, 4, 20, 30}},
                    // (3 + 10) / 2 = 6, width 17 / 2 = 8; (4 + 7) / 2 = 5, height 26 / 2 = 13.
                    ViewRectCase{"ZoomTwoHalves", 2, {10, 7}, {0, 0}, {3, 4, 20, 30}, {6, 5, 14, 18}},
                    // 7/4 + 3/2 + 10/4 = 1 + 1 + 2 = 4, width 20/4 = 5; 9/4 + 5/2 + 11/4 = 6, 30/4 = 7.
                    ViewRectCase{
                        "ZoomFourTruncatesEachTerm", 4, {3, 5}, {7, 9}, {10, 11, 30, 41}, {4, 6, 9, 13}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A spot of the unturned display image, the rectangle (92, 52)-(108, 68), sits on the red block of
// a 300 × 200 photo at every rotation. Where it shows on the turned display image was worked by
// hand; drawing it there, at any zoom, must record the same unturned rectangle, and the edited
// copy must lose the red at the spot's middle but keep it on the block outside the circle.
struct SpotCase {
  const char* Name;
  int Rotation;
  CIntRect Shown;      // the spot on the displayed (turned) image
  CIntRect Reference;  // the unturned display image
  CEditPoint Centre;   // the spot's middle pixel, displayed
  CEditPoint Outside;  // unturned pixel (50, 30), red and outside the circle, displayed
};

class RedEyeSpotTest : public PhotoEditorFixture, public testing::WithParamInterface<SpotCase> {
 protected:
  // Where a displayed point shows in the image area at the editor's zoom.
  CEditPoint OnScreen(CEditPoint p, int zoom, CEditPoint first, CEditPoint second) {
    if (zoom == 2) return {2 * p.X - first.X, 2 * p.Y - first.Y};
    if (zoom == 4) return {4 * p.X - 2 * first.X - second.X, 4 * p.Y - 2 * first.Y - second.Y};
    return p;
  }
};

TEST_P(RedEyeSpotTest, SameSpotAtEveryZoom) {
  const SpotCase& c = GetParam();
  CPhoto& photo = OpenOn(300, 200, c.Rotation);
  const CIntRect spot{92, 52, 108, 68};
  for (int zoom : {1, 2, 4}) {
    SCOPED_TRACE(zoom);
    // Zoom points on multiples of 4 at the spot, so the mapping back divides without loss.
    const auto up = [](int v) { return (v + 3) / 4 * 4; };
    const CEditPoint first{up(c.Shown.left), up(c.Shown.top)};
    const CEditPoint atTwo = OnScreen({c.Shown.left, c.Shown.top}, 2, first, {});
    const CEditPoint second{up(atTwo.X), up(atTwo.Y)};
    if (zoom >= 2) m_editor.RightClick(first);
    if (zoom == 4) m_editor.RightClick(second);
    ASSERT_EQ(m_editor.Zoom(), zoom);
    const CEditPoint a = OnScreen({c.Shown.left, c.Shown.top}, zoom, first, second);
    const CEditPoint b = OnScreen({c.Shown.right, c.Shown.bottom}, zoom, first, second);
    m_editor.Command(kEditRedEye);
    Draw({a.X, a.Y, b.X, b.Y});
    ASSERT_FALSE(photo.Edits.RedEyes.empty());
    EXPECT_EQ(photo.Edits.RedEyes.back()->Circle, spot);
    EXPECT_EQ(photo.Edits.RedEyes.back()->Reference, c.Reference);
    EXPECT_EQ(photo.Edits.RedEyes.back()->Tolerance, 30);
    m_editor.Command(kEditRedEye);
    while (m_editor.Zoom() != 1) m_editor.RightClick({0, 0});
  }
  const CRaster* edited = m_editor.ImageToDraw();
  ASSERT_NE(edited, nullptr);
  ASSERT_NE(edited, m_editor.DisplayImage());
  EXPECT_GT(PixelFromTop(*m_editor.DisplayImage(), c.Centre.X, c.Centre.Y).Red, 180);
  EXPECT_LT(PixelFromTop(*edited, c.Centre.X, c.Centre.Y).Red, 100);
  EXPECT_GT(PixelFromTop(*edited, c.Outside.X, c.Outside.Y).Red, 180);
}

INSTANTIATE_TEST_SUITE_P(
    Rotations, RedEyeSpotTest,
    testing::Values(
        // Unturned 683 × 455.
        SpotCase{"Upright", 0, {92, 52, 108, 68}, {0, 0, 683, 455}, {100, 60}, {50, 30}},
        // Unturned 512 × 341 turned clockwise: (x, y) shows at (341 - y, x).
        SpotCase{"QuarterTurn", 90, {273, 92, 289, 108}, {0, 0, 512, 341}, {280, 100}, {310, 50}},
        // Upside down: (x, y) shows at (683 - x, 455 - y).
        SpotCase{"HalfTurn", 180, {575, 387, 591, 403}, {0, 0, 683, 455}, {582, 394}, {632, 424}},
        // Unturned 512 × 341 turned counter-clockwise: (x, y) shows at (y, 512 - x).
        SpotCase{"ThreeQuarterTurn", 270, {52, 404, 68, 420}, {0, 0, 512, 341}, {60, 411}, {30, 461}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PhotoEditorFixture, CirclesOnlyInRedEyeModeAndSeveralInARow) {
  CPhoto& photo = OpenOn(300, 200);
  EXPECT_FALSE(m_editor.RedEyePress({10, 10}));
  EXPECT_FALSE(m_editor.RedEyeRelease({20, 20}));
  EXPECT_TRUE(photo.Edits.RedEyes.empty());

  m_editor.Command(kEditRedEye);
  EXPECT_TRUE(m_listener.Messages.empty());  // the mode alone asks nothing of the page
  // Drawn from the lower right to the upper left: the rectangle is still left < right, top < bottom.
  Draw({40, 30, 10, 20});
  // Dragged past the image area: the circle stops at its edge.
  Draw({670, 440, 900, 600});
  EXPECT_TRUE(m_editor.IsRedEyeMode());
  ASSERT_EQ(photo.Edits.RedEyes.size(), 2u);
  EXPECT_EQ(photo.Edits.RedEyes[0]->Circle, (CIntRect{10, 20, 40, 30}));
  EXPECT_EQ(photo.Edits.RedEyes[1]->Circle, (CIntRect{670, 440, 682, 454}));
  EXPECT_EQ(m_editor.UndoCount(), 2u);
  EXPECT_EQ(m_listener.Messages, (std::vector<int>{3, 3}));

  // A second press while one is being drawn does not restart it.
  ASSERT_TRUE(m_editor.RedEyePress({1, 1}));
  EXPECT_FALSE(m_editor.RedEyePress({50, 50}));
  m_editor.RedEyeMove({5, 6});
  EXPECT_EQ(m_editor.DrawnCircle(), (CIntRect{1, 1, 5, 6}));
}

// ---- Commands, undo and redo -----------------------------------------------------------------------

TEST_F(PhotoEditorFixture, GreyTwiceThenUndoTwiceRestoresInReverse) {
  CPhoto& photo = OpenOn(300, 200);
  m_editor.Command(kEditGrey);
  EXPECT_EQ(photo.Edits.Grey, 1);
  m_editor.Command(kEditGrey);
  EXPECT_EQ(photo.Edits.Grey, 0);
  EXPECT_EQ(m_editor.UndoCount(), 2u);
  m_editor.Command(kEditUndo);
  EXPECT_EQ(photo.Edits.Grey, 1);
  m_editor.Command(kEditUndo);
  EXPECT_EQ(photo.Edits.Grey, 0);
  EXPECT_EQ(m_editor.UndoCount(), 0u);
  EXPECT_EQ(m_editor.RedoCount(), 2u);
  EXPECT_EQ(m_listener.Messages, (std::vector<int>{3, 3, 3, 3}));
}

TEST_F(PhotoEditorFixture, NewEditAfterUndoKeepsRedo) {
  CPhoto& photo = OpenOn(300, 200);
  m_editor.Command(kEditGrey);
  m_editor.Command(kEditSepia);  // grey + sepia
  m_editor.Command(kEditUndo);   // grey
  m_editor.Command(kEditAutoFix);
  EXPECT_EQ(m_editor.RedoCount(), 1u);
  EXPECT_EQ(photo.Edits.AutoFix, 1);
  // Redo brings back what was current before the undo; the auto-fixed state goes onto undo.
  m_editor.Command(kEditRedo);
  EXPECT_EQ(photo.Edits.Grey, 1);
  EXPECT_EQ(photo.Edits.Sepia, 1);
  EXPECT_EQ(photo.Edits.AutoFix, 0);
  m_editor.Command(kEditUndo);
  EXPECT_EQ(photo.Edits.AutoFix, 1);
  EXPECT_EQ(photo.Edits.Sepia, 0);
}

TEST_F(PhotoEditorFixture, DeepHistoryLetsTheOldestGoOnUndo) {
  CPhoto& photo = OpenOn(300, 200);
  for (int i = 1; i <= 30; ++i) {
    photo.Edits.Brightness = i;  // each snapshot is told apart by its brightness
    m_editor.PushUndo();
  }
  photo.Edits.Brightness = 99;
  std::vector<int> restored;
  for (int undo = 0; undo < 30; ++undo) {
    const int before = photo.Edits.Brightness;
    m_editor.Command(kEditUndo);
    if (photo.Edits.Brightness != before) restored.push_back(photo.Edits.Brightness);
    if (undo == 2) {
      EXPECT_EQ(m_editor.UndoCount(), 24u);
    }
  }
  // Snapshots 1 to 3 were let go by the first three undos; 30 down to 4 came back.
  std::vector<int> expected;
  for (int b = 30; b >= 4; --b) expected.push_back(b);
  EXPECT_EQ(restored, expected);
  EXPECT_EQ(m_editor.RedoCount(), 27u);
}

TEST_F(PhotoEditorFixture, EmptyHistoriesOnlyEndRedEyeMode) {
  CPhoto& photo = OpenOn(300, 200);
  photo.Edits.Sepia = 1;
  for (int command : {kEditUndo, kEditRedo}) {
    SCOPED_TRACE(command);
    m_editor.Command(kEditRedEye);
    ASSERT_TRUE(m_editor.IsRedEyeMode());
    EXPECT_EQ(m_editor.Command(command), EPhotoEditAction::Repaint);
    EXPECT_FALSE(m_editor.IsRedEyeMode());
    EXPECT_EQ(photo.Edits.Sepia, 1);
    EXPECT_EQ(m_editor.UndoCount() + m_editor.RedoCount(), 0u);
  }
  EXPECT_EQ(m_listener.Messages, (std::vector<int>{3, 3}));
}

TEST_F(PhotoEditorFixture, ResetClearsEverythingAndUndoBringsItBack) {
  CPhoto& photo = OpenOn(300, 200);
  m_editor.Command(kEditRedEye);
  Draw({10, 10, 30, 30});
  m_editor.Command(kEditAutoFix);
  photo.Edits.Contrast = 12;
  m_editor.Command(kEditReset);
  EXPECT_FALSE(photo.Edits.HoldsEdit());
  EXPECT_EQ(photo.Edits.Contrast, 0);
  m_editor.Command(kEditUndo);
  EXPECT_EQ(photo.Edits.AutoFix, 1);
  EXPECT_EQ(photo.Edits.Contrast, 12);
  ASSERT_EQ(photo.Edits.RedEyes.size(), 1u);
  EXPECT_EQ(photo.Edits.RedEyes[0]->Circle, (CIntRect{10, 10, 30, 30}));
}

TEST_F(PhotoEditorFixture, CommandsEndRedEyeModeExceptTheModeAndClose) {
  OpenOn(300, 200);
  m_editor.Command(kEditRedEye);
  EXPECT_EQ(m_editor.Command(kEditClose), EPhotoEditAction::Close);
  EXPECT_TRUE(m_editor.IsRedEyeMode());
  EXPECT_TRUE(m_listener.Messages.empty());
  EXPECT_EQ(m_editor.Command(kEditSepia), EPhotoEditAction::Repaint);
  EXPECT_FALSE(m_editor.IsRedEyeMode());
  m_editor.Previous();
  m_editor.Next();
  EXPECT_EQ(m_listener.Messages, (std::vector<int>{3, 1, 2}));
}

TEST_F(PhotoEditorFixture, AnotherPhotoStartsWithEmptyHistories) {
  OpenOn(300, 200);
  m_editor.Command(kEditGrey);
  m_editor.Command(kEditSepia);
  m_editor.Command(kEditUndo);
  CPhoto& next = OpenOn(300, 200);
  EXPECT_EQ(m_editor.UndoCount() + m_editor.RedoCount(), 0u);
  m_editor.Command(kEditUndo);
  EXPECT_FALSE(next.Edits.HoldsEdit());
}

// ---- Display copy ----------------------------------------------------------------------------------

TEST_F(PhotoEditorFixture, EditedCopyIsMadeOnlyAfterAChange) {
  CPhoto& photo = OpenOn(300, 200);
  const CRaster* plain = m_editor.ImageToDraw();
  EXPECT_EQ(plain, m_editor.DisplayImage());

  m_editor.Command(kEditGrey);
  EXPECT_TRUE(m_editor.IsDirty());
  const CRaster* grey = m_editor.ImageToDraw();
  ASSERT_NE(grey, m_editor.DisplayImage());
  EXPECT_FALSE(m_editor.IsDirty());
  const CRgbQuad red = PixelFromTop(*grey, 100, 60);
  EXPECT_EQ(red.Red, red.Green);
  EXPECT_EQ(red.Green, red.Blue);
  // The display image itself keeps its colour: the edits go onto a copy.
  EXPECT_GT(PixelFromTop(*m_editor.DisplayImage(), 100, 60).Red, 180);

  // Undone to no edit at all: the display image is drawn again.
  m_editor.Command(kEditUndo);
  EXPECT_EQ(m_editor.ImageToDraw(), m_editor.DisplayImage());
  EXPECT_EQ(photo.Edits.Grey, 0);
}

}  // namespace
