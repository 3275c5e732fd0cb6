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
  std::vector<int> messages;
  void PhotoEditMessage(int argument) override { messages.push_back(argument); }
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
    const std::filesystem::path path = temp / name;
    WritePhotoFile(path, width, height);
    order.Photos.push_back(MakePhotoFromFile(path.string()));
    order.Photos.back()->Rotation = rotation;
    return *order.Photos.back();
  }
  CPhoto& OpenOn(int width, int height, int rotation = 0) {
    CPhoto& photo = AddPhoto("photo" + std::to_string(order.Photos.size()) + ".jpg", width, height, rotation);
    EXPECT_TRUE(editor.Open(photo, true, kScreenW, kScreenH));
    return photo;
  }
  // Draws a circle from one corner to the other as the mouse does.
  void Draw(CIntRect r) {
    ASSERT_TRUE(editor.RedEyePress({r.left, r.top}));
    editor.RedEyeMove({(r.left + r.right) / 2, r.bottom});
    ASSERT_TRUE(editor.RedEyeRelease({r.right, r.bottom}));
  }

  CRecordingListener listener;
  CPhotoEditPresenter editor{context, listener};
};

// ---- Geometry -------------------------------------------------------------------------------------

struct GeometryCase {
  const char* name;
  int width, height;
  int screenW, screenH;
  CPhotoEditGeometry expected;
};

class PhotoEditGeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(PhotoEditGeometryTest, ImageSizeAndBarPlace) {
  const GeometryCase& c = GetParam();
  EXPECT_EQ(PhotoEditGeometry(c.width, c.height, c.screenW, c.screenH), c.expected);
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
    [](const auto& info) { return std::string(info.param.name); });

struct OpenLayoutCase {
  const char* name;
  int width, height, rotation;
  int imageW, imageH;
  L layout;
};

class PhotoEditOpenLayoutTest : public PhotoEditorFixture,
                                public testing::WithParamInterface<OpenLayoutCase> {};

TEST_P(PhotoEditOpenLayoutTest, DisplayImageHasTheImageSizeTurned) {
  const OpenLayoutCase& c = GetParam();
  OpenOn(c.width, c.height, c.rotation);
  EXPECT_EQ(editor.Geometry().imageWidth, c.imageW);
  EXPECT_EQ(editor.Geometry().imageHeight, c.imageH);
  EXPECT_EQ(editor.Geometry().layout, c.layout);
  ASSERT_NE(editor.DisplayImage(), nullptr);
  EXPECT_EQ(editor.DisplayImage()->Width(), c.imageW);
  EXPECT_EQ(editor.DisplayImage()->Height(), c.imageH);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, PhotoEditOpenLayoutTest,
    testing::Values(OpenLayoutCase{"Portrait", 150, 200, 0, 384, 512, L::Vertical},
                    OpenLayoutCase{"Landscape", 200, 150, 0, 683, 512, L::Horizontal},
                    OpenLayoutCase{"LandscapeTurnedQuarter", 200, 150, 90, 384, 512, L::Vertical},
                    OpenLayoutCase{"LandscapeTurnedHalf", 200, 150, 180, 683, 512, L::Horizontal},
                    OpenLayoutCase{"PortraitTurnedBack", 150, 200, 270, 683, 512, L::Horizontal}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhotoEditorFixture, TurningOnThePageReloadsIntoTheOtherLayout) {
  CPhoto& photo = OpenOn(200, 150);
  EXPECT_EQ(editor.Geometry().layout, L::Horizontal);
  photo.Rotation = 90;
  // Refreshed without the reload flag: the turned photo no longer fits the loaded image.
  ASSERT_TRUE(editor.Open(photo, false, kScreenW, kScreenH));
  EXPECT_EQ(editor.Geometry().layout, L::Vertical);
  EXPECT_EQ(editor.DisplayImage()->Width(), 384);
  EXPECT_EQ(editor.DisplayImage()->Height(), 512);
}

TEST_F(PhotoEditorFixture, UndecodablePhotoEmptiesAnOpenEditorUntilAGoodOneLoads) {
  CPhoto& good = OpenOn(200, 150);
  editor.Command(kEditGrey);
  WriteFileBytes(temp / "broken.jpg", "\xFF\xD8 not really a picture");
  order.Photos.push_back(MakePhotoFromFile((temp / "broken.jpg").string()));
  CPhoto& broken = *order.Photos.back();

  EXPECT_FALSE(editor.Open(broken, true, kScreenW, kScreenH));
  // The window stays open, its image area empty; edits go nowhere meanwhile.
  EXPECT_TRUE(editor.IsOpen());
  EXPECT_EQ(editor.DisplayImage(), nullptr);
  EXPECT_EQ(editor.ImageToDraw(), nullptr);
  editor.Command(kEditSepia);
  EXPECT_EQ(good.Edits.Sepia, 0);
  EXPECT_EQ(editor.UndoCount(), 1u);

  // A photo that decodes fills it again.
  ASSERT_TRUE(editor.Open(good, false, kScreenW, kScreenH));
  ASSERT_NE(editor.DisplayImage(), nullptr);
  EXPECT_EQ(editor.DisplayImage()->Width(), 683);

  // A fresh editor does not open at all.
  CPhotoEditPresenter fresh(context, listener);
  EXPECT_FALSE(fresh.Open(broken, false, kScreenW, kScreenH));
  EXPECT_FALSE(fresh.IsOpen());
}

TEST_F(PhotoEditorFixture, TitleAndPositionStoredOnClose) {
  OpenOn(200, 150);
  EXPECT_EQ(editor.Title(), "photo0.jpg - Right click photo to zoom in/out");
  // Centred on the screen until a position is stored.
  EXPECT_EQ(editor.WindowPosition(683, 552, kScreenW, kScreenH), (CEditPoint{170, 108}));
  editor.Close(37, 51);
  EXPECT_FALSE(editor.IsOpen());
  EXPECT_EQ(store.GetInt("PhotoEdit", "xpos", -1), 37);
  EXPECT_EQ(store.GetInt("PhotoEdit", "ypos", -1), 51);
  CProfileStore reread((temp / "store.ini").string());
  EXPECT_EQ(reread.GetInt("PhotoEdit", "xpos", -1), 37);
  EXPECT_EQ(editor.WindowPosition(683, 552, kScreenW, kScreenH), (CEditPoint{37, 51}));
}

// ---- Zoom and red-eye circles ----------------------------------------------------------------------

TEST_F(PhotoEditorFixture, RightClickCyclesOneTwoFourOne) {
  OpenOn(300, 200);
  struct Step {
    CEditPoint at;
    int zoom;
    CPhotoEditPlacement placement;
  };
  // Image 683 × 455; the origin at zoom 4 is -(2·first + second).
  const Step steps[] = {{{100, 50}, 2, {-100, -50, 1366, 910}},
                        {{30, 70}, 4, {-230, -170, 2732, 1820}},
                        {{5, 5}, 1, {0, 0, 683, 455}}};
  for (const Step& s : steps) {
    editor.RightClick(s.at);
    EXPECT_EQ(editor.Zoom(), s.zoom);
    EXPECT_EQ(editor.Placement(683, 455), s.placement);
  }
  EXPECT_EQ(listener.messages, (std::vector<int>{3, 3, 3}));
  // Loading a photo always starts at zoom 1.
  editor.RightClick({1, 1});
  ASSERT_TRUE(editor.Open(*editor.Photo(), false, kScreenW, kScreenH));
  EXPECT_EQ(editor.Zoom(), 1);
}

struct ViewRectCase {
  const char* name;
  int zoom;
  CEditPoint first, second;
  CIntRect drawn;
  CIntRect expected;
};

class ViewRectToImageTest : public testing::TestWithParam<ViewRectCase> {};

TEST_P(ViewRectToImageTest, IntegerDivisionPerTerm) {
  const ViewRectCase& c = GetParam();
  EXPECT_EQ(ViewRectToImage(c.drawn, c.zoom, c.first, c.second), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, ViewRectToImageTest,
    testing::Values(ViewRectCase{"ZoomOneUnchanged", 1, {9, 9}, {9, 9}, {3, 4, 20, 30}, {3, 4, 20, 30}},
                    // (3 + 10) / 2 = 6, width 17 / 2 = 8; (4 + 7) / 2 = 5, height 26 / 2 = 13.
                    ViewRectCase{"ZoomTwoHalves", 2, {10, 7}, {0, 0}, {3, 4, 20, 30}, {6, 5, 14, 18}},
                    // 7/4 + 3/2 + 10/4 = 1 + 1 + 2 = 4, width 20/4 = 5; 9/4 + 5/2 + 11/4 = 6, 30/4 = 7.
                    ViewRectCase{
                        "ZoomFourTruncatesEachTerm", 4, {3, 5}, {7, 9}, {10, 11, 30, 41}, {4, 6, 9, 13}}),
    [](const auto& info) { return std::string(info.param.name); });

// A spot of the unturned display image, the rectangle (92, 52)-(108, 68), sits on the red block of
// a 300 × 200 photo at every rotation. Where it shows on the turned display image was worked by
// hand; drawing it there, at any zoom, must record the same unturned rectangle, and the edited
// copy must lose the red at the spot's middle but keep it on the block outside the circle.
struct SpotCase {
  const char* name;
  int rotation;
  CIntRect shown;      // the spot on the displayed (turned) image
  CIntRect reference;  // the unturned display image
  CEditPoint centre;   // the spot's middle pixel, displayed
  CEditPoint outside;  // unturned pixel (50, 30), red and outside the circle, displayed
};

class RedEyeSpotTest : public PhotoEditorFixture, public testing::WithParamInterface<SpotCase> {
 protected:
  // Where a displayed point shows in the image area at the editor's zoom.
  CEditPoint OnScreen(CEditPoint p, int zoom, CEditPoint first, CEditPoint second) {
    if (zoom == 2) return {2 * p.x - first.x, 2 * p.y - first.y};
    if (zoom == 4) return {4 * p.x - 2 * first.x - second.x, 4 * p.y - 2 * first.y - second.y};
    return p;
  }
};

TEST_P(RedEyeSpotTest, SameSpotAtEveryZoom) {
  const SpotCase& c = GetParam();
  CPhoto& photo = OpenOn(300, 200, c.rotation);
  const CIntRect spot{92, 52, 108, 68};
  for (int zoom : {1, 2, 4}) {
    SCOPED_TRACE(zoom);
    // Zoom points on multiples of 4 at the spot, so the mapping back divides without loss.
    const auto up = [](int v) { return (v + 3) / 4 * 4; };
    const CEditPoint first{up(c.shown.left), up(c.shown.top)};
    const CEditPoint atTwo = OnScreen({c.shown.left, c.shown.top}, 2, first, {});
    const CEditPoint second{up(atTwo.x), up(atTwo.y)};
    if (zoom >= 2) editor.RightClick(first);
    if (zoom == 4) editor.RightClick(second);
    ASSERT_EQ(editor.Zoom(), zoom);
    const CEditPoint a = OnScreen({c.shown.left, c.shown.top}, zoom, first, second);
    const CEditPoint b = OnScreen({c.shown.right, c.shown.bottom}, zoom, first, second);
    editor.Command(kEditRedEye);
    Draw({a.x, a.y, b.x, b.y});
    ASSERT_FALSE(photo.Edits.RedEyes.empty());
    EXPECT_EQ(photo.Edits.RedEyes.back()->Circle, spot);
    EXPECT_EQ(photo.Edits.RedEyes.back()->Reference, c.reference);
    EXPECT_EQ(photo.Edits.RedEyes.back()->Tolerance, 30);
    editor.Command(kEditRedEye);
    while (editor.Zoom() != 1) editor.RightClick({0, 0});
  }
  const CRaster* edited = editor.ImageToDraw();
  ASSERT_NE(edited, nullptr);
  ASSERT_NE(edited, editor.DisplayImage());
  EXPECT_GT(PixelFromTop(*editor.DisplayImage(), c.centre.x, c.centre.y).red, 180);
  EXPECT_LT(PixelFromTop(*edited, c.centre.x, c.centre.y).red, 100);
  EXPECT_GT(PixelFromTop(*edited, c.outside.x, c.outside.y).red, 180);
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
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhotoEditorFixture, CirclesOnlyInRedEyeModeAndSeveralInARow) {
  CPhoto& photo = OpenOn(300, 200);
  EXPECT_FALSE(editor.RedEyePress({10, 10}));
  EXPECT_FALSE(editor.RedEyeRelease({20, 20}));
  EXPECT_TRUE(photo.Edits.RedEyes.empty());

  editor.Command(kEditRedEye);
  EXPECT_TRUE(listener.messages.empty());  // the mode alone asks nothing of the page
  // Drawn from the lower right to the upper left: the rectangle is still left < right, top < bottom.
  Draw({40, 30, 10, 20});
  // Dragged past the image area: the circle stops at its edge.
  Draw({670, 440, 900, 600});
  EXPECT_TRUE(editor.IsRedEyeMode());
  ASSERT_EQ(photo.Edits.RedEyes.size(), 2u);
  EXPECT_EQ(photo.Edits.RedEyes[0]->Circle, (CIntRect{10, 20, 40, 30}));
  EXPECT_EQ(photo.Edits.RedEyes[1]->Circle, (CIntRect{670, 440, 682, 454}));
  EXPECT_EQ(editor.UndoCount(), 2u);
  EXPECT_EQ(listener.messages, (std::vector<int>{3, 3}));

  // A second press while one is being drawn does not restart it.
  ASSERT_TRUE(editor.RedEyePress({1, 1}));
  EXPECT_FALSE(editor.RedEyePress({50, 50}));
  editor.RedEyeMove({5, 6});
  EXPECT_EQ(editor.DrawnCircle(), (CIntRect{1, 1, 5, 6}));
}

// ---- Commands, undo and redo -----------------------------------------------------------------------

TEST_F(PhotoEditorFixture, GreyTwiceThenUndoTwiceRestoresInReverse) {
  CPhoto& photo = OpenOn(300, 200);
  editor.Command(kEditGrey);
  EXPECT_EQ(photo.Edits.Grey, 1);
  editor.Command(kEditGrey);
  EXPECT_EQ(photo.Edits.Grey, 0);
  EXPECT_EQ(editor.UndoCount(), 2u);
  editor.Command(kEditUndo);
  EXPECT_EQ(photo.Edits.Grey, 1);
  editor.Command(kEditUndo);
  EXPECT_EQ(photo.Edits.Grey, 0);
  EXPECT_EQ(editor.UndoCount(), 0u);
  EXPECT_EQ(editor.RedoCount(), 2u);
  EXPECT_EQ(listener.messages, (std::vector<int>{3, 3, 3, 3}));
}

TEST_F(PhotoEditorFixture, NewEditAfterUndoKeepsRedo) {
  CPhoto& photo = OpenOn(300, 200);
  editor.Command(kEditGrey);
  editor.Command(kEditSepia);  // grey + sepia
  editor.Command(kEditUndo);   // grey
  editor.Command(kEditAutoFix);
  EXPECT_EQ(editor.RedoCount(), 1u);
  EXPECT_EQ(photo.Edits.AutoFix, 1);
  // Redo brings back what was current before the undo; the auto-fixed state goes onto undo.
  editor.Command(kEditRedo);
  EXPECT_EQ(photo.Edits.Grey, 1);
  EXPECT_EQ(photo.Edits.Sepia, 1);
  EXPECT_EQ(photo.Edits.AutoFix, 0);
  editor.Command(kEditUndo);
  EXPECT_EQ(photo.Edits.AutoFix, 1);
  EXPECT_EQ(photo.Edits.Sepia, 0);
}

TEST_F(PhotoEditorFixture, DeepHistoryLetsTheOldestGoOnUndo) {
  CPhoto& photo = OpenOn(300, 200);
  for (int i = 1; i <= 30; ++i) {
    photo.Edits.Brightness = i;  // each snapshot is told apart by its brightness
    editor.PushUndo();
  }
  photo.Edits.Brightness = 99;
  std::vector<int> restored;
  for (int undo = 0; undo < 30; ++undo) {
    const int before = photo.Edits.Brightness;
    editor.Command(kEditUndo);
    if (photo.Edits.Brightness != before) restored.push_back(photo.Edits.Brightness);
    if (undo == 2) {
      EXPECT_EQ(editor.UndoCount(), 24u);
    }
  }
  // Snapshots 1 to 3 were let go by the first three undos; 30 down to 4 came back.
  std::vector<int> expected;
  for (int b = 30; b >= 4; --b) expected.push_back(b);
  EXPECT_EQ(restored, expected);
  EXPECT_EQ(editor.RedoCount(), 27u);
}

TEST_F(PhotoEditorFixture, EmptyHistoriesOnlyEndRedEyeMode) {
  CPhoto& photo = OpenOn(300, 200);
  photo.Edits.Sepia = 1;
  for (int command : {kEditUndo, kEditRedo}) {
    SCOPED_TRACE(command);
    editor.Command(kEditRedEye);
    ASSERT_TRUE(editor.IsRedEyeMode());
    EXPECT_EQ(editor.Command(command), EPhotoEditAction::Repaint);
    EXPECT_FALSE(editor.IsRedEyeMode());
    EXPECT_EQ(photo.Edits.Sepia, 1);
    EXPECT_EQ(editor.UndoCount() + editor.RedoCount(), 0u);
  }
  EXPECT_EQ(listener.messages, (std::vector<int>{3, 3}));
}

TEST_F(PhotoEditorFixture, ResetClearsEverythingAndUndoBringsItBack) {
  CPhoto& photo = OpenOn(300, 200);
  editor.Command(kEditRedEye);
  Draw({10, 10, 30, 30});
  editor.Command(kEditAutoFix);
  photo.Edits.Contrast = 12;
  editor.Command(kEditReset);
  EXPECT_FALSE(photo.Edits.HoldsEdit());
  EXPECT_EQ(photo.Edits.Contrast, 0);
  editor.Command(kEditUndo);
  EXPECT_EQ(photo.Edits.AutoFix, 1);
  EXPECT_EQ(photo.Edits.Contrast, 12);
  ASSERT_EQ(photo.Edits.RedEyes.size(), 1u);
  EXPECT_EQ(photo.Edits.RedEyes[0]->Circle, (CIntRect{10, 10, 30, 30}));
}

TEST_F(PhotoEditorFixture, CommandsEndRedEyeModeExceptTheModeAndClose) {
  OpenOn(300, 200);
  editor.Command(kEditRedEye);
  EXPECT_EQ(editor.Command(kEditClose), EPhotoEditAction::Close);
  EXPECT_TRUE(editor.IsRedEyeMode());
  EXPECT_TRUE(listener.messages.empty());
  EXPECT_EQ(editor.Command(kEditSepia), EPhotoEditAction::Repaint);
  EXPECT_FALSE(editor.IsRedEyeMode());
  editor.Previous();
  editor.Next();
  EXPECT_EQ(listener.messages, (std::vector<int>{3, 1, 2}));
}

TEST_F(PhotoEditorFixture, AnotherPhotoStartsWithEmptyHistories) {
  OpenOn(300, 200);
  editor.Command(kEditGrey);
  editor.Command(kEditSepia);
  editor.Command(kEditUndo);
  CPhoto& next = OpenOn(300, 200);
  EXPECT_EQ(editor.UndoCount() + editor.RedoCount(), 0u);
  editor.Command(kEditUndo);
  EXPECT_FALSE(next.Edits.HoldsEdit());
}

// ---- Display copy ----------------------------------------------------------------------------------

TEST_F(PhotoEditorFixture, EditedCopyIsMadeOnlyAfterAChange) {
  CPhoto& photo = OpenOn(300, 200);
  const CRaster* plain = editor.ImageToDraw();
  EXPECT_EQ(plain, editor.DisplayImage());

  editor.Command(kEditGrey);
  EXPECT_TRUE(editor.IsDirty());
  const CRaster* grey = editor.ImageToDraw();
  ASSERT_NE(grey, editor.DisplayImage());
  EXPECT_FALSE(editor.IsDirty());
  const CRgbQuad red = PixelFromTop(*grey, 100, 60);
  EXPECT_EQ(red.red, red.green);
  EXPECT_EQ(red.green, red.blue);
  // The display image itself keeps its colour: the edits go onto a copy.
  EXPECT_GT(PixelFromTop(*editor.DisplayImage(), 100, 60).red, 180);

  // Undone to no edit at all: the display image is drawn again.
  editor.Command(kEditUndo);
  EXPECT_EQ(editor.ImageToDraw(), editor.DisplayImage());
  EXPECT_EQ(photo.Edits.Grey, 0);
}

}  // namespace
