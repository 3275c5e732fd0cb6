// The photos-and-quantities page driven without a window: a recording view, a scripted user
// interface, a small catalog and photos written into the test's own folder.
#include <gtest/gtest.h>

#include "image/Raster.h"
#include "pages/Step1Presenter.h"
#include "tests/pages/Step1Fixture.h"

namespace {

constexpr const char* kRangeText = "Please enter an integer between 0 and 999.";
constexpr const char* kNumberText = "Please enter a positive integer.";
constexpr const char* kNoProductText =
    "You must specify a quantity > 0 for at least one product before editing";
constexpr const char* kBordersText = "If you Zoom out more, you will see borders.  Continue?";
constexpr const char* kGroupText =
    "Current copy count selections will be lost if you change the group.  Change it?";

class CRecordingView : public CStep1View {
 public:
  std::vector<std::string> groupChoices;
  int selectedGroup = -1;
  std::string subtotalLabel;
  std::vector<std::string> productChoices;
  int selectedProduct = -1;
  std::vector<std::string> photoChoices;
  int selectedPhoto = -1;
  std::string photoPosition;
  bool pageControlsShown = false;
  int spinMinimum = -1, spinMaximum = -1;
  std::string pageLabel, pagePosition;
  std::array<bool, 10> rowShown{};
  std::array<CStep1Row, 10> rows{};
  std::array<std::string, 10> counts{};
  int countWrites = 0;
  int focused = -1;
  std::string prints, subtotal;
  bool firstPrevious = false, nextLast = false;
  bool warningShown = false;
  std::string warningText;
  int areaWidth = 410, areaHeight = 410;
  int repaints = 0;
  int dragsEnded = 0;
  bool editorOpen = false;
  std::vector<std::pair<CPhoto*, bool>> editorRequests;

  void SetGroupChoices(const std::vector<std::string>& entries) override { groupChoices = entries; }
  void SelectGroup(int index) override { selectedGroup = index; }
  void SetSubtotalLabel(const std::string& text) override { subtotalLabel = text; }
  void SetProductChoices(const std::vector<std::string>& names) override { productChoices = names; }
  void SelectProductChoice(int index) override { selectedProduct = index; }
  void SetPhotoChoices(const std::vector<std::string>& names) override { photoChoices = names; }
  void SelectPhoto(int index) override { selectedPhoto = index; }
  void SetPhotoPosition(const std::string& text) override { photoPosition = text; }
  void ShowPageControls(bool show, int minimum, int maximum) override {
    pageControlsShown = show;
    spinMinimum = minimum;
    spinMaximum = maximum;
  }
  void SetPageTexts(const std::string& label, const std::string& position) override {
    pageLabel = label;
    pagePosition = position;
  }
  void ShowRow(int row, const CStep1Row& content) override {
    rowShown[row] = true;
    rows[row] = content;
  }
  void HideRow(int row) override { rowShown[row] = false; }
  std::string CountText(int row) const override { return counts[row]; }
  void SetCountText(int row, const std::string& text) override {
    counts[row] = text;
    ++countWrites;
  }
  void FocusCount(int row) override { focused = row; }
  void SetTotals(const std::string& p, const std::string& s) override {
    prints = p;
    subtotal = s;
  }
  void EnablePhotoButtons(bool a, bool b) override {
    firstPrevious = a;
    nextLast = b;
  }
  void ShowQualityWarning(bool show, const std::string& text) override {
    warningShown = show;
    warningText = text;
  }
  void PreviewAreaSize(int& w, int& h) const override {
    w = areaWidth;
    h = areaHeight;
  }
  void RepaintPreview() override { ++repaints; }
  void EndDrag() override { ++dragsEnded; }
  bool IsEditorOpen() const override { return editorOpen; }
  void OpenEditor(CPhoto& photo, bool reload) override {
    editorOpen = true;
    editorRequests.emplace_back(&photo, reload);
  }
  void CloseEditor() override { editorOpen = false; }
};

class CListPicker : public CPhotoPicker {
 public:
  std::vector<std::string> files;
  bool PickPhotos(const std::string&, std::vector<std::string>& paths) override {
    paths = files;
    return true;
  }
};

class Step1 : public ::testing::Test, protected CStep1Order {
 protected:
  CListPicker picker;
  CRecordingView view;
  CStep1Presenter page{context, sheet, picker, view};

  void AddProducts(int count) { CStep1Order::AddProducts(count, 100); }
  // Photos whose files need not exist (nothing is decoded for them).
  void AddPlainPhotos(int count) {
    for (int i = 0; i < count; ++i)
      order.Photos.push_back(MakePhotoFromFile((temp / ("none" + std::to_string(i) + ".jpg")).string()));
  }
  void Start() {
    page.OnInitialise();
    page.OnActivate();
  }
  void Type(int row, const std::string& text) {
    view.counts[row] = text;
    page.CountEdited(row);
  }
};

// ---- product pages ----

struct PageCase {
  const char* name;
  int products;
  std::vector<int> steps;  // spin presses, +1 right, -1 left
  int pages;
  int expectedPage;
  std::string expectedPosition;
  int firstRowProduct;  // the product shown in row 0 afterwards
  int shownRows;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class ProductPages : public Step1, public ::testing::WithParamInterface<PageCase> {};

TEST_P(ProductPages, PagesOfTenWrapBothWays) {
  const PageCase& c = GetParam();
  AddProducts(c.products);
  AddPlainPhotos(1);
  Start();
  for (int step : c.steps) page.StepProductPage(step);
  EXPECT_EQ(page.ProductPages(), c.pages);
  EXPECT_EQ(page.ProductPage(), c.expectedPage);
  EXPECT_EQ(view.pageControlsShown, c.pages >= 2);
  EXPECT_EQ(view.pagePosition, c.expectedPosition);
  EXPECT_EQ(view.rows[0].name, "Product " + std::to_string(c.firstRowProduct));
  int shown = 0;
  for (bool s : view.rowShown) shown += s;
  EXPECT_EQ(shown, c.shownRows);
}

INSTANTIATE_TEST_SUITE_P(
    Step1, ProductPages,
    ::testing::Values(PageCase{"TenIsOnePageWithoutControls", 10, {1}, 1, 0, "", 0, 10},
                      PageCase{"ElevenRightGoesToPageTwo", 11, {1}, 2, 1, "2 of 2", 10, 1},
                      PageCase{"ElevenRightTwiceWrapsToPageOne", 11, {1, 1}, 2, 0, "1 of 2", 0, 10},
                      PageCase{"ElevenLeftWrapsToLastPage", 11, {-1}, 2, 1, "2 of 2", 10, 1},
                      PageCase{"TwentyOneLeftThenLeft", 21, {-1, -1}, 3, 1, "2 of 3", 10, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Step1, ActivationFillsRowsCombosAndOffersBackOnly) {
  AddProducts(11);
  AddPlainPhotos(2);
  Start();
  EXPECT_EQ(view.subtotalLabel, "Subtotal:       $");
  EXPECT_TRUE(view.groupChoices.empty());
  EXPECT_EQ(view.productChoices.size(), 11u);
  EXPECT_EQ(view.photoChoices, (std::vector<std::string>{"none0.jpg", "none1.jpg"}));
  EXPECT_EQ(view.photoPosition, "1 of 2");
  EXPECT_EQ(view.pageLabel, "Product Page:");
  EXPECT_EQ(view.spinMinimum, 0);
  EXPECT_EQ(view.spinMaximum, 9);
  EXPECT_EQ(view.rows[3], (CStep1Row{"Product 3", "$1.03", "<b>Product 3</b><br>about 3", 0, 999}));
  EXPECT_EQ(view.counts[3], "0");
  EXPECT_TRUE(sheet.shown[ENavButton::Back]);
  EXPECT_EQ(sheet.buttons, unsigned(kWizardBack));
  EXPECT_EQ(view.prints, "0");
  EXPECT_EQ(view.subtotal, "0.00");
  EXPECT_FALSE(view.firstPrevious);
  EXPECT_TRUE(view.nextLast);
}

TEST_F(Step1, ToolTipOfAProductNameIsEscapedForRichText) {
  AddProducts(1);
  catalog.Products[0]->DisplayName = "5<7 & co";
  catalog.Products[0]->Description = "<i>";
  Start();
  EXPECT_EQ(view.rows[0].toolTip, "<b>5&lt;7 &amp; co</b><br>&lt;i&gt;");
}

// ---- counts ----

struct CountCase {
  const char* name;
  std::string typed;
  const char* message;  // nullptr: accepted
  int stored;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class TypedCounts : public Step1, public ::testing::WithParamInterface<CountCase> {};

TEST_P(TypedCounts, ValidatedBeforeStoring) {
  const CountCase& c = GetParam();
  AddProducts(3);
  AddPlainPhotos(1);
  order.Photos[0]->Quantity[2] = 4;
  Start();
  Type(2, c.typed);
  EXPECT_EQ(order.Photos[0]->Quantity[2], c.stored);
  if (c.message) {
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, c.message);
    EXPECT_EQ(ui.messages[0].buttons, EMsgButtons::Ok);
    EXPECT_EQ(ui.messages[0].icon, EMsgIcon::Warning);
    EXPECT_EQ(view.focused, 2);
  } else {
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(view.selectedProduct, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Step1, TypedCounts,
                         ::testing::Values(CountCase{"Thousand", "1000", kRangeText, 4},
                                           CountCase{"Letters", "abc", kNumberText, 4},
                                           CountCase{"Empty", "", kNumberText, 4},
                                           CountCase{"Negative", "-1", kRangeText, 4},
                                           CountCase{"DigitsThenLetter", "12x", kNumberText, 4},
                                           CountCase{"HugeDoesNotWrap", "4294967297", kRangeText, 4},
                                           CountCase{"Top", "999", nullptr, 999},
                                           CountCase{"Zero", "0", nullptr, 0},
                                           CountCase{"Blanks", " 7 ", nullptr, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Step1, AnInvalidFieldElsewhereStopsTheStore) {
  AddProducts(3);
  AddPlainPhotos(1);
  Start();
  view.counts[0] = "x";
  Type(1, "5");
  EXPECT_EQ(order.Photos[0]->Quantity[1], 0);
  EXPECT_EQ(view.focused, 0);
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kNumberText}));
}

TEST_F(Step1, EditsBeforeActivationAreIgnored) {
  AddProducts(1);
  AddPlainPhotos(1);
  page.OnInitialise();
  view.counts[0] = "3";
  page.CountEdited(0);
  EXPECT_EQ(order.Photos[0]->Quantity[0], 0);
}

TEST_F(Step1, NextIsOfferedWhilePrintsAreChosen) {
  AddProducts(2);
  AddPlainPhotos(2);
  Start();
  Type(0, "2");
  EXPECT_EQ(sheet.buttons, unsigned(kWizardBack | kWizardNext));
  EXPECT_EQ(view.prints, "2");
  EXPECT_EQ(view.subtotal, "2.00");
  Type(0, "0");
  EXPECT_EQ(sheet.buttons, unsigned(kWizardBack));
  EXPECT_EQ(view.prints, "0");
  // A count on another photo counts too.
  page.ShowNextPhoto();
  Type(1, "1");
  EXPECT_EQ(sheet.buttons, unsigned(kWizardBack | kWizardNext));
  EXPECT_EQ(view.subtotal, "1.01");
}

TEST_F(Step1, SpinningStopsAtTheEndsOfTheRange) {
  AddProducts(1);
  AddPlainPhotos(1);
  order.Photos[0]->Quantity[0] = 998;
  Start();
  page.CountSpun(0, 1);
  page.CountSpun(0, 1);
  EXPECT_EQ(order.Photos[0]->Quantity[0], 999);
  EXPECT_EQ(view.counts[0], "999");
  view.counts[0] = "1";
  page.CountSpun(0, -1);
  page.CountSpun(0, -1);
  EXPECT_EQ(order.Photos[0]->Quantity[0], 0);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Step1, ARefreshRewritesOnlyFieldsThatDiffer) {
  AddProducts(10);
  AddPlainPhotos(2);
  order.Photos[1]->Quantity[4] = 6;
  Start();
  const int before = view.countWrites;
  page.ShowNextPhoto();
  EXPECT_EQ(view.countWrites, before + 1);
  EXPECT_EQ(view.counts[4], "6");
}

TEST_F(Step1, ApplyToAllSetsEveryPhotoButGreyOnes) {
  AddProducts(3);
  AddPlainPhotos(3);
  for (auto& photo : order.Photos) photo->Quantity[1] = 5;
  order.Photos[1]->Grey = 1;
  Start();
  view.counts[1] = "0";
  page.ApplyToAll(1);
  EXPECT_EQ(order.Photos[0]->Quantity[1], 0);
  EXPECT_EQ(order.Photos[1]->Quantity[1], 5);
  EXPECT_EQ(order.Photos[2]->Quantity[1], 0);
  EXPECT_EQ(view.prints, "5");
  view.counts[1] = "2";
  page.ApplyToAll(1);
  EXPECT_EQ(order.Photos[2]->Quantity[1], 2);
  EXPECT_EQ(order.Photos[1]->Quantity[1], 5);
  EXPECT_EQ(view.prints, "9");
}

// ---- zoom ----

struct ZoomCase {
  const char* name;
  int defSizing;
  int mode, zoom;  // before
  bool in;
  int answer;  // to the borders question, 0: none expected
  int expectedZoom, expectedMode;
};
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class Zooming : public Step1, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(Zooming, StepsClampsAndAsksAboutBorders) {
  const ZoomCase& c = GetParam();
  AddProducts(1);
  catalog.Products[0]->iDefSizing = c.defSizing;
  CPhoto& photo = AddJpegPhoto(60, 40);
  photo.Quantity[0] = 1;
  photo.CropMode[0] = c.mode;
  photo.Zoom[0] = c.zoom;
  photo.Crop[0] = CFRect{1, 2, 3, 4};
  Start();
  if (c.answer) ui.answers.push_back(c.answer);
  c.in ? page.ZoomIn() : page.ZoomOut();
  EXPECT_EQ(photo.Zoom[0], c.expectedZoom);
  EXPECT_EQ(photo.CropMode[0], c.expectedMode);
  // The stored crop no longer matches the framing: it is framed afresh for preview and print.
  EXPECT_FALSE(photo.Crop[0].IsSet());
  if (c.answer) {
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kBordersText);
    EXPECT_EQ(ui.messages[0].buttons, EMsgButtons::YesNo);
    EXPECT_EQ(ui.messages[0].icon, EMsgIcon::Question);
  } else {
    EXPECT_TRUE(ui.messages.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Step1, Zooming,
    ::testing::Values(ZoomCase{"InTakesDefaultSizing", 1, -1, 1000, true, 0, 1100, 1},
                      ZoomCase{"InStopsAtTenThousand", 1, 1, 9500, true, 0, 10000, 1},
                      ZoomCase{"InAtTheCapStays", 1, 1, 10000, true, 0, 10000, 1},
                      ZoomCase{"InFitFromTheFloor", 0, -1, 100, true, 0, 110, 0},
                      ZoomCase{"OutFillAsksYesFitsAtFullSize", 1, 1, 1000, false, IDYES, 1000, 0},
                      ZoomCase{"OutFillAsksNoStaysFull", 1, 1, 1000, false, IDNO, 1000, 1},
                      ZoomCase{"OutDefaultFillAsks", 1, -1, 1050, false, IDNO, 1000, 1},
                      ZoomCase{"OutFillAboveFullAsksNothing", 1, 1, 2000, false, 0, 1800, 1},
                      ZoomCase{"OutAfterBordersGoesTo900", 1, 0, 1000, false, 0, 900, 0},
                      ZoomCase{"OutFitStopsAt100", 1, 0, 110, false, 0, 100, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Step1, RepeatedZoomOutAfterBordersEndsAt100) {
  AddProducts(1);
  CPhoto& photo = AddJpegPhoto(60, 40);
  photo.Quantity[0] = 1;
  Start();
  ui.answers.push_back(IDYES);
  for (int i = 0; i < 40; ++i) page.ZoomOut();
  EXPECT_EQ(photo.Zoom[0], 100);
  EXPECT_EQ(ui.messages.size(), 1u);
}

// ---- edits without a chosen product, grey photos ----

enum class EEdit { ZoomIn, ZoomOut, Flip, Pan };

struct RefusalCase {
  const char* name;
  EEdit edit;
  int warn;
  int grey;
  bool message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class EditsWithoutProduct : public Step1, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(EditsWithoutProduct, ChangeNothing) {
  const RefusalCase& c = GetParam();
  context.warnOnNoProductSelect = c.warn;
  AddProducts(1);
  CPhoto& photo = AddJpegPhoto(400, 300);
  photo.Grey = c.grey;
  photo.Quantity[0] = c.grey ? 1 : 0;
  photo.Zoom[0] = 2000;
  Start();
  switch (c.edit) {
    case EEdit::ZoomIn:
      page.ZoomIn();
      break;
    case EEdit::ZoomOut:
      page.ZoomOut();
      break;
    case EEdit::Flip:
      page.FlipCropBox();
      break;
    case EEdit::Pan:
      ASSERT_TRUE(page.BeginPan(200, 130));
      page.PanTo(210, 134);
      break;
  }
  EXPECT_EQ(photo.Zoom[0], 2000);
  EXPECT_EQ(photo.Turn, 0);
  EXPECT_EQ(photo.PanX[0], 0);
  EXPECT_EQ(photo.PanY[0], 0);
  EXPECT_EQ(ui.Texts(), c.message ? std::vector<std::string>{kNoProductText} : std::vector<std::string>{});
  if (c.edit == EEdit::Pan) {
    EXPECT_EQ(page.IsPanning(), !c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(Step1, EditsWithoutProduct,
                         ::testing::Values(RefusalCase{"ZoomInWarns", EEdit::ZoomIn, 1, 0, true},
                                           RefusalCase{"ZoomOutWarns", EEdit::ZoomOut, 1, 0, true},
                                           RefusalCase{"FlipWarns", EEdit::Flip, 1, 0, true},
                                           RefusalCase{"PanWarnsAndEndsTheDrag", EEdit::Pan, 1, 0, true},
                                           RefusalCase{"ZoomInSilent", EEdit::ZoomIn, 0, 0, false},
                                           RefusalCase{"FlipSilent", EEdit::Flip, 0, 0, false},
                                           RefusalCase{"PanSilent", EEdit::Pan, 0, 0, false},
                                           RefusalCase{"GreyPhotoTakesNoZoom", EEdit::ZoomIn, 1, 1, false},
                                           RefusalCase{"GreyPhotoTakesNoPan", EEdit::Pan, 1, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Step1, FlipTurnsTheFrameAndDropsEveryStoredCrop) {
  AddProducts(2);
  CPhoto& photo = AddJpegPhoto(400, 300);
  photo.Quantity[0] = 1;
  photo.Crop[1] = CFRect{1, 1, 5, 5};
  Start();
  EXPECT_EQ(page.PaintedFrameRect(), (CPreviewRect{0, 66, 400, 267}));
  page.FlipCropBox();
  EXPECT_EQ(photo.Turn, 1);
  EXPECT_FALSE(photo.Crop[1].IsSet());
  // Turned: a portrait 4 × 6 outline, 267 wide and centred across.
  EXPECT_EQ(page.PaintedFrameRect(), (CPreviewRect{66, 0, 267, 400}));
}

TEST_F(Step1, APhotoThatCannotBeDecodedShowsAnEmptyOutlineAndSaysWhy) {
  AddProducts(1);
  AddPlainPhotos(1);
  order.Photos[0]->Quantity[0] = 1;
  Start();
  EXPECT_EQ(page.PaintedFrameRect(), (CPreviewRect{0, 66, 400, 267}));
  CRaster out;
  std::string why;
  EXPECT_FALSE(page.RenderFrame(out, 1.0, why));
  EXPECT_FALSE(why.empty()) << "the empty frame says why";
  EXPECT_FALSE(view.warningShown);
  // Nothing to pan on.
  ASSERT_TRUE(page.BeginPan(200, 130));
  page.PanTo(210, 134);
  EXPECT_EQ(order.Photos[0]->PanX[0], 0);
}

// ---- rotation ----

struct RotationCase {
  const char* name;
  int from;
  bool clockwise;
  int to;
};
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

class Rotation : public Step1, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(Rotation, QuarterTurns) {
  const RotationCase& c = GetParam();
  AddProducts(1);
  AddPlainPhotos(1);
  order.Photos[0]->Rotation = c.from;
  Start();
  view.editorOpen = true;
  c.clockwise ? page.RotateClockwise() : page.RotateCounterClockwise();
  EXPECT_EQ(order.Photos[0]->Rotation, c.to);
  // An open editor is reloaded with the turned photo.
  ASSERT_EQ(view.editorRequests.size(), 1u);
  EXPECT_TRUE(view.editorRequests[0].second);
}

INSTANTIATE_TEST_SUITE_P(
    Step1, Rotation,
    ::testing::Values(RotationCase{"Ccw0", 0, false, 270}, RotationCase{"Ccw270", 270, false, 180},
                      RotationCase{"Ccw180", 180, false, 90}, RotationCase{"Ccw90", 90, false, 0},
                      RotationCase{"Cw0", 0, true, 90}, RotationCase{"Cw90", 90, true, 180},
                      RotationCase{"Cw180", 180, true, 270}, RotationCase{"Cw270", 270, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Step1, GreyPhotoIsNotRotated) {
  AddProducts(1);
  AddPlainPhotos(1);
  order.Photos[0]->Grey = 1;
  Start();
  page.RotateClockwise();
  EXPECT_EQ(order.Photos[0]->Rotation, 0);
}

// ---- pan ----

// A 400 × 300 photo on 6 × 4 media in a 400-pixel square: the frame is 400 × 267 pixels for 6,000 ×
// 4,000 frame units, 15 units a pixel. At zoom 2 the picture overflows by 3,000 across and 2,500 down.
struct PanCase {
  const char* name;
  int rotation;
  float startX;
  int fromX, fromY, toX, toY;
  float panX, panY;
};
void PrintTo(const PanCase& c, std::ostream* os) { *os << c.name; }

class Panning : public Step1, public ::testing::WithParamInterface<PanCase> {};

TEST_P(Panning, MovementTurnedByRotationInFrameUnits) {
  const PanCase& c = GetParam();
  AddProducts(1);
  CPhoto& photo = AddJpegPhoto(400, 300);
  photo.Quantity[0] = 1;
  photo.Zoom[0] = 2000;
  photo.Rotation = c.rotation;
  photo.PanX[0] = c.startX;
  photo.Crop[0] = CFRect{1, 2, 3, 4};
  Start();
  ASSERT_TRUE(page.BeginPan(c.fromX, c.fromY));
  page.PanTo(c.toX, c.toY);
  EXPECT_NEAR(photo.PanX[0], c.panX, 0.5);
  EXPECT_NEAR(photo.PanY[0], c.panY, 0.5);
  EXPECT_FALSE(photo.Crop[0].IsSet());
}

INSTANTIATE_TEST_SUITE_P(Step1, Panning,
                         ::testing::Values(
                             // (dx, dy) = previous - new = (-10, -4) pixels.
                             PanCase{"At0", 0, 0, 200, 130, 210, 134, -150, -60},
                             PanCase{"At90", 90, 0, 200, 130, 210, 134, -60, 150},
                             PanCase{"At180", 180, 0, 200, 130, 210, 134, 150, 60},
                             PanCase{"At270", 270, 0, 200, 130, 210, 134, 60, -150},
                             // 2,950 + 150 runs past the overflow of 3,000: the stored pan stops at the edge.
                             PanCase{"ClampedAtTheEdge", 0, 2950, 210, 130, 200, 130, 3000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Step1, PanStartsOnlyInsideThePaintedFrameAndEndsWhenLeavingIt) {
  AddProducts(1);
  CPhoto& photo = AddJpegPhoto(400, 300);
  photo.Quantity[0] = 1;
  photo.Zoom[0] = 2000;
  Start();
  EXPECT_FALSE(page.BeginPan(200, 10));  // above the 267-pixel-high frame
  ASSERT_TRUE(page.BeginPan(200, 100));
  page.PanTo(200, 380);
  EXPECT_FALSE(page.IsPanning());
  EXPECT_EQ(view.dragsEnded, 1);
  EXPECT_EQ(photo.PanY[0], 0);
}

// ---- quality warning ----

struct QualityCase {
  const char* name;
  int photoWidth, photoHeight;
  bool warned;
};
void PrintTo(const QualityCase& c, std::ostream* os) { *os << c.name; }

class Quality : public Step1, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(Quality, WarnsBelowTheResolutionLimit) {
  const QualityCase& c = GetParam();
  AddProducts(1);
  AddJpegPhoto(c.photoWidth, c.photoHeight);
  Start();
  EXPECT_EQ(view.warningShown, c.warned);
  EXPECT_EQ(view.warningText, c.warned ? "Not recommended" : "");
}

// 6 × 4 media filled: the crop's short side is the photo's height; 600 pixels over 4 inches is 150.
INSTANTIATE_TEST_SUITE_P(Step1, Quality,
                         ::testing::Values(QualityCase{"AtTheLimit", 900, 600, false},
                                           QualityCase{"OnePixelShort", 900, 599, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- photo navigation ----

TEST_F(Step1, NavigationClampsEnablesAndPreviewsTheFirstOrderedProduct) {
  AddProducts(12);
  AddPlainPhotos(3);
  order.Photos[1]->Quantity[11] = 1;
  order.Photos[1]->Quantity[5] = 0;
  Start();
  page.ShowPreviousPhoto();
  EXPECT_EQ(page.CurrentPhoto(), 0);
  page.ShowNextPhoto();
  EXPECT_EQ(page.CurrentPhoto(), 1);
  EXPECT_EQ(page.PreviewedProduct(), 11);
  EXPECT_EQ(page.ProductPage(), 1);
  EXPECT_EQ(view.photoPosition, "2 of 3");
  EXPECT_TRUE(view.firstPrevious);
  EXPECT_TRUE(view.nextLast);
  page.ShowLastPhoto();
  EXPECT_EQ(page.CurrentPhoto(), 2);
  EXPECT_FALSE(view.nextLast);
  // Nothing ordered on it: the first product of the page in view.
  EXPECT_EQ(page.PreviewedProduct(), 10);
  page.PhotoChosen(7);
  EXPECT_EQ(page.CurrentPhoto(), 2);
  page.ShowFirstPhoto();
  EXPECT_EQ(view.selectedPhoto, 0);
  EXPECT_FALSE(view.firstPrevious);
}

TEST_F(Step1, EditorReloadsForButtonsAndItsOwnRequestsButNotForTheSelector) {
  AddProducts(1);
  AddPlainPhotos(3);
  Start();
  page.ShowNextPhoto();
  EXPECT_TRUE(view.editorRequests.empty());  // not open: buttons do not open it
  page.OpenEditor();
  ASSERT_EQ(view.editorRequests.size(), 1u);
  EXPECT_FALSE(view.editorRequests[0].second);
  page.ShowNextPhoto();
  ASSERT_EQ(view.editorRequests.size(), 2u);
  EXPECT_EQ(view.editorRequests[1], std::make_pair(order.Photos[2].get(), true));
  page.PhotoChosen(0);
  EXPECT_EQ(view.editorRequests.size(), 2u);
  EXPECT_EQ(page.EditorMessage(2), 0);
  EXPECT_EQ(page.CurrentPhoto(), 1);
  EXPECT_EQ(view.editorRequests.back(), std::make_pair(order.Photos[1].get(), true));
  page.EditorMessage(1);
  EXPECT_EQ(page.CurrentPhoto(), 0);
  const int repaints = view.repaints;
  page.EditorMessage(3);
  EXPECT_EQ(view.repaints, repaints + 1);
  EXPECT_TRUE(page.OnDeactivate());
  EXPECT_FALSE(view.editorOpen);
}

TEST_F(Step1, EditorStepsNeedMoreThanOnePhoto) {
  AddProducts(1);
  AddPlainPhotos(1);
  Start();
  page.EditorMessage(2);
  page.EditorMessage(1);
  EXPECT_TRUE(view.editorRequests.empty());
}

TEST_F(Step1, PicturesAreKeptForTwentyPhotosAroundTheCurrentOne) {
  AddProducts(1);
  for (int i = 0; i < 25; ++i) AddJpegPhoto(16, 12);
  Start();
  for (int i = 0; i < 24; ++i) page.ShowNextPhoto();
  // Photo 24 shown: photos below 14 are released.
  for (int i = 0; i < 14; ++i) EXPECT_FALSE(page.Cache().Holds(*order.Photos[i])) << i;
  EXPECT_TRUE(page.Cache().Holds(*order.Photos[14]));
  EXPECT_TRUE(page.Cache().Holds(*order.Photos[24]));
  page.ShowFirstPhoto();
  // Photo 0 shown: photos from 10 on are released.
  for (int i = 10; i < 25; ++i) EXPECT_FALSE(page.Cache().Holds(*order.Photos[i])) << i;
  EXPECT_TRUE(page.Cache().Holds(*order.Photos[0]));
}

TEST_F(Step1, AddingPhotosShowsTheFirstNewOne) {
  AddProducts(1);
  AddPlainPhotos(5);
  Start();
  page.PhotoChosen(2);
  picker.files = {(temp / "new1.jpg").string(), (temp / "new2.jpg").string()};
  page.AddPhotos();
  EXPECT_EQ(page.CurrentPhoto(), 5);
  EXPECT_EQ(view.photoPosition, "6 of 7");
  EXPECT_EQ(view.photoChoices.size(), 7u);
  EXPECT_EQ(view.selectedPhoto, 5);
}

// ---- groups ----

class Groups : public Step1 {
 protected:
  void SetUp() override {
    AddProducts(3);
    for (auto [name, members] : {std::pair{"First", std::vector<std::string>{"p0", "p1"}},
                                 std::pair{"Second", std::vector<std::string>{"p2"}}}) {
      auto g = std::make_unique<CProductGroup>();
      g->Name = name;
      g->Products = members;
      catalog.Groups.push_back(std::move(g));
    }
    AddPlainPhotos(2);
  }
};

TEST_F(Groups, DefaultGroupIsShownFirst) {
  catalog.Groups[1]->Default = 1;
  Start();
  EXPECT_EQ(view.groupChoices, (std::vector<std::string>{"All Products", "First", "Second"}));
  EXPECT_EQ(view.selectedGroup, 2);
  EXPECT_EQ(view.productChoices, (std::vector<std::string>{"Product 2"}));
}

TEST_F(Groups, WithoutPrintsChangesAtOnce) {
  Start();
  page.GroupChosen(2);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(page.Group(), 2);
  EXPECT_EQ(view.productChoices, (std::vector<std::string>{"Product 2"}));
  EXPECT_EQ(view.rows[0].name, "Product 2");
  EXPECT_FALSE(view.rowShown[1]);
}

TEST_F(Groups, WithPrintsAndNoNothingChanges) {
  order.Photos[1]->Quantity[1] = 3;
  order.Photos[1]->Zoom[1] = 1500;
  Start();
  ui.answers.push_back(IDNO);
  page.GroupChosen(1);
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kGroupText}));
  EXPECT_EQ(page.Group(), 0);
  EXPECT_EQ(view.selectedGroup, 0);
  EXPECT_EQ(catalog.Products.size(), 3u);
  EXPECT_EQ(order.Photos[1]->Quantity[1], 3);
  EXPECT_EQ(order.Photos[1]->Zoom[1], 1500);
}

TEST_F(Groups, WithPrintsAndYesClearsCountsAndTheSlotsFraming) {
  order.Photos[1]->Quantity[0] = 3;
  order.Photos[1]->Zoom[0] = 1500;
  order.Photos[1]->Crop[0] = CFRect{1, 1, 2, 2};
  Start();
  ui.answers.push_back(IDYES);
  page.GroupChosen(2);
  EXPECT_EQ(page.Group(), 2);
  EXPECT_EQ(order.Photos[1]->Quantity[0], 0);
  // Slot 0 now holds another product: nothing of the old framing may cut its print.
  EXPECT_EQ(order.Photos[1]->Zoom[0], 1000);
  EXPECT_FALSE(order.Photos[1]->Crop[0].IsSet());
  EXPECT_EQ(sheet.buttons, unsigned(kWizardBack));
  EXPECT_EQ(view.prints, "0");
}

TEST_F(Groups, TheSameGroupAgainKeepsTheCounts) {
  order.Photos[0]->Quantity[2] = 4;
  Start();
  page.GroupChosen(0);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(order.Photos[0]->Quantity[2], 4);
  EXPECT_EQ(view.prints, "4");
  EXPECT_EQ(catalog.Products.size(), 3u);
}

// ---- leaving the page ----

TEST_F(Step1, BackAsksAndDeactivateKeepsThePageOnAnInvalidCount) {
  AddProducts(1);
  AddPlainPhotos(1);
  Start();
  ui.answers = {IDNO, IDYES};
  EXPECT_EQ(page.OnBack(), CPageMove::StayHere());
  EXPECT_EQ(page.OnBack(), CPageMove::Back());
  EXPECT_EQ(ui.messages[0].text, "If you go back, all photos will be removed from the list. Are you sure?");
  view.counts[0] = "1000";
  EXPECT_FALSE(page.OnDeactivate());
  EXPECT_EQ(ui.messages.back().text, kRangeText);
}

}  // namespace
