// The photos-and-quantities page driven without a window: a recording view, a scripted user
// interface, a small catalog and photos written into the test's own folder.
#include <gtest/gtest.h>

#include "image/Raster.h"
#include "model/OrderForm.h"
#include "pages/SheetFlow.h"
#include "pages/Step1Presenter.h"
#include "pages/WelcomePresenter.h"
#include "tests/pages/Step1Fixture.h"

namespace {

// The tests compare the user interface's texts with these strings exactly, so any wording the page
// shows must match them character for character.
constexpr const char* kRangeText = "Please enter an integer between 0 and 999.";
constexpr const char* kNumberText = "Please enter a positive integer.";
constexpr const char* kNoProductText =
    "You must specify a quantity > 0 for at least one product before editing";
constexpr const char* kBordersText = "If you Zoom out more, you will see borders.  Continue?";
constexpr const char* kGroupText =
    "Current copy count selections will be lost if you change the group.  Change it?";

// Keeps everything the page sends. Counts stands for the typed field text: tests write into it
// directly, and the page reads it back through CountText.
class CRecordingView : public CStep1View {
 public:
  std::vector<std::string> GroupChoices;
  int SelectedGroup = -1;
  std::string SubtotalLabel;
  std::vector<std::string> ProductChoices;
  int SelectedProduct = -1;
  std::vector<std::string> PhotoChoices;
  int SelectedPhoto = -1;
  std::string PhotoPosition;
  bool PageControlsShown = false;
  int SpinMinimum = -1, SpinMaximum = -1;
  std::string PageLabel, PagePosition;
  // Ten row slots, matching the product pages of ten that the ProductPages cases check.
  std::array<bool, 10> RowShown{};
  std::array<CStep1Row, 10> Rows{};
  std::array<std::string, 10> Counts{};
  // Counts SetCountText calls, so a test can tell that a field was rewritten even when its text
  // did not change.
  int CountWrites = 0;
  int Focused = -1;
  std::string Prints, Subtotal;
  bool FirstPrevious = false, NextLast = false;
  bool WarningShown = false;
  std::string WarningText;
  // The preview size the page reads. The frame rectangles checked below (400 × 267 for 6 × 4
  // media) come from this size.
  int AreaWidth = 410, AreaHeight = 410;
  int Repaints = 0;
  int DragsEnded = 0;
  bool EditorOpen = false;
  std::vector<std::pair<CPhoto*, bool>> EditorRequests;

  void SetGroupChoices(const std::vector<std::string>& entries) override { GroupChoices = entries; }
  void SelectGroup(int index) override { SelectedGroup = index; }
  void SetSubtotalLabel(const std::string& text) override { SubtotalLabel = text; }
  void SetProductChoices(const std::vector<std::string>& names) override { ProductChoices = names; }
  void SelectProductChoice(int index) override { SelectedProduct = index; }
  void SetPhotoChoices(const std::vector<std::string>& names) override { PhotoChoices = names; }
  void SelectPhoto(int index) override { SelectedPhoto = index; }
  void SetPhotoPosition(const std::string& text) override { PhotoPosition = text; }
  void ShowPageControls(bool show, int minimum, int maximum) override {
    PageControlsShown = show;
    SpinMinimum = minimum;
    SpinMaximum = maximum;
  }
  void SetPageTexts(const std::string& label, const std::string& position) override {
    PageLabel = label;
    PagePosition = position;
  }
  void ShowRow(int row, const CStep1Row& content) override {
    RowShown[row] = true;
    Rows[row] = content;
  }
  void HideRow(int row) override { RowShown[row] = false; }
  std::string CountText(int row) const override { return Counts[row]; }
  void SetCountText(int row, const std::string& text) override {
    Counts[row] = text;
    ++CountWrites;
  }
  void FocusCount(int row) override { Focused = row; }
  void SetTotals(const std::string& p, const std::string& s) override {
    Prints = p;
    Subtotal = s;
  }
  void EnablePhotoButtons(bool a, bool b) override {
    FirstPrevious = a;
    NextLast = b;
  }
  void ShowQualityWarning(bool show, const std::string& text) override {
    WarningShown = show;
    WarningText = text;
  }
  void PreviewAreaSize(int& w, int& h) const override {
    w = AreaWidth;
    h = AreaHeight;
  }
  void RepaintPreview() override { ++Repaints; }
  void EndDrag() override { ++DragsEnded; }
  bool IsEditorOpen() const override { return EditorOpen; }
  // Each request is kept with its reload flag: false for the first open, true when an open editor
  // is told to show another or a turned photo.
  void OpenEditor(CPhoto& photo, bool reload) override {
    EditorOpen = true;
    EditorRequests.emplace_back(&photo, reload);
  }
  void CloseEditor() override { EditorOpen = false; }
};

// Always reports success and hands back Files as the picked paths, whatever the first argument is.
class CListPicker : public CPhotoPicker {
 public:
  std::vector<std::string> Files;
  bool PickPhotos(const std::string&, std::vector<std::string>& paths) override {
    paths = Files;
    return true;
  }
};

// Members are built after the CStep1Order base and in declaration order, so m_picker and m_view
// exist before m_page takes references to them.
class Step1 : public ::testing::Test, protected CStep1Order {
 protected:
  CListPicker m_picker;
  CRecordingView m_view;
  CStep1Presenter m_page{Context, Sheet, m_picker, m_view};

  // Product i costs 100 + i pennies, for example product 3 at $1.03.
  void AddProducts(int count) { CStep1Order::AddProducts(count, 100); }
  // Photos whose files need not exist (nothing is decoded for them).
  void AddPlainPhotos(int count) {
    for (int i = 0; i < count; ++i)
      Order.Photos.push_back(MakePhotoFromFile((Temp / ("none" + std::to_string(i) + ".jpg")).string()));
  }
  // Initialise and then activate, the same order the sheet uses on a page's first activation.
  void Start() {
    m_page.OnInitialise();
    m_page.OnActivate();
  }
  // Puts the whole field text in place, then reports the edit, the same way one keystroke does.
  void Type(int row, const std::string& text) {
    m_view.Counts[row] = text;
    m_page.CountEdited(row);
  }
};

// ---- product pages ----

struct PageCase {
  const char* Name;
  int Products;
  // A spin of +1 goes to the next page and -1 to the previous one, wrapping at either end.
  std::vector<int> Steps;  // spin presses, +1 right, -1 left
  int Pages;
  int ExpectedPage;
  std::string ExpectedPosition;
  int FirstRowProduct;  // the product shown in row 0 afterwards
  int ShownRows;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.Name; }

class ProductPages : public Step1, public ::testing::WithParamInterface<PageCase> {};

// 11 products make 2 pages, and page 2 shows product 10 in row 0 with one row visible. The
// position text stays empty and the controls hidden while there is only one page.
TEST_P(ProductPages, PagesOfTenWrapBothWays) {
  const PageCase& c = GetParam();
  AddProducts(c.Products);
  AddPlainPhotos(1);
  Start();
  for (int step : c.Steps) m_page.StepProductPage(step);
  EXPECT_EQ(m_page.ProductPages(), c.Pages);
  EXPECT_EQ(m_page.ProductPage(), c.ExpectedPage);
  EXPECT_EQ(m_view.PageControlsShown, c.Pages >= 2);
  EXPECT_EQ(m_view.PagePosition, c.ExpectedPosition);
  EXPECT_EQ(m_view.Rows[0].Name, "Product " + std::to_string(c.FirstRowProduct));
  int shown = 0;
  for (bool s : m_view.RowShown) shown += s;
  EXPECT_EQ(shown, c.ShownRows);
}

// With 505 products, only the first 500 get a slot, so there are 50 pages. Going left from page 1
// wraps to page 50, and its row 0 is product 490 with all ten rows filled.
INSTANTIATE_TEST_SUITE_P(
    Step1, ProductPages,
    ::testing::Values(PageCase{"TenIsOnePageWithoutControls", 10, {1}, 1, 0, "", 0, 10},
                      PageCase{"ElevenRightGoesToPageTwo", 11, {1}, 2, 1, "2 of 2", 10, 1},
                      PageCase{"ElevenRightTwiceWrapsToPageOne", 11, {1, 1}, 2, 0, "1 of 2", 0, 10},
                      PageCase{"ElevenLeftWrapsToLastPage", 11, {-1}, 2, 1, "2 of 2", 10, 1},
                      PageCase{"TwentyOneLeftThenLeft", 21, {-1, -1}, 3, 1, "2 of 3", 10, 10},
                      // Only the first 500 products have a slot on a photo: the last page is full.
                      PageCase{"PastFiveHundredLastPageIsFull", 505, {-1}, 50, 49, "50 of 50", 490, 10}),
    [](const auto& info) { return std::string(info.param.Name); });

// With no groups the group list is empty. Eleven products give a spin range of 0 to 9 even though
// there are only two pages. With no prints only Back is offered. On the first of two photos,
// first/previous is disabled and next/last enabled.
TEST_F(Step1, ActivationFillsRowsCombosAndOffersBackOnly) {
  AddProducts(11);
  AddPlainPhotos(2);
  Start();
  EXPECT_EQ(m_view.SubtotalLabel, "Subtotal:       $");
  EXPECT_TRUE(m_view.GroupChoices.empty());
  EXPECT_EQ(m_view.ProductChoices.size(), 11u);
  EXPECT_EQ(m_view.PhotoChoices, (std::vector<std::string>{"none0.jpg", "none1.jpg"}));
  EXPECT_EQ(m_view.PhotoPosition, "1 of 2");
  EXPECT_EQ(m_view.PageLabel, "Product Page:");
  EXPECT_EQ(m_view.SpinMinimum, 0);
  EXPECT_EQ(m_view.SpinMaximum, 9);
  // A row holds the display name, the price text, the rich-text tooltip and the count limits 0 and
  // 999.
  EXPECT_EQ(m_view.Rows[3], (CStep1Row{"Product 3", "$1.03", "<b>Product 3</b><br>about 3", 0, 999}));
  EXPECT_EQ(m_view.Counts[3], "0");
  EXPECT_TRUE(Sheet.Shown[ENavButton::Back]);
  EXPECT_EQ(Sheet.Buttons, unsigned(kWizardBack));
  EXPECT_EQ(m_view.Prints, "0");
  EXPECT_EQ(m_view.Subtotal, "0.00");
  EXPECT_FALSE(m_view.FirstPrevious);
  EXPECT_TRUE(m_view.NextLast);
}

// "<", ">" and "&" are escaped in both the bold name and the description, which are joined by
// "<br>".
TEST_F(Step1, ToolTipOfAProductNameIsEscapedForRichText) {
  AddProducts(1);
  Catalog.Products[0]->DisplayName = "5<7 & co";
  Catalog.Products[0]->Description = "<i>";
  Start();
  EXPECT_EQ(m_view.Rows[0].ToolTip, "<b>5&lt;7 &amp; co</b><br>&lt;i&gt;");
}

// ---- counts ----

struct CountCase {
  const char* Name;
  std::string Typed;
  // Stored is the quantity after the typing. A refused text keeps the earlier 4.
  const char* Message;  // nullptr: accepted
  int Stored;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.Name; }

class TypedCounts : public Step1, public ::testing::WithParamInterface<CountCase> {};

// A refusal shows one Ok warning and puts focus back in the edited field. An accepted count makes
// the edited row's product the selected choice.
TEST_P(TypedCounts, ValidatedBeforeStoring) {
  const CountCase& c = GetParam();
  AddProducts(3);
  AddPlainPhotos(1);
  Order.Photos[0]->Quantity[2] = 4;
  Start();
  Type(2, c.Typed);
  EXPECT_EQ(Order.Photos[0]->Quantity[2], c.Stored);
  if (c.Message) {
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Text, c.Message);
    EXPECT_EQ(Ui.Messages[0].Buttons, EMsgButtons::Ok);
    EXPECT_EQ(Ui.Messages[0].Icon, EMsgIcon::Warning);
    EXPECT_EQ(m_view.Focused, 2);
  } else {
    EXPECT_TRUE(Ui.Messages.empty());
    EXPECT_EQ(m_view.SelectedProduct, 2);
  }
}

// Blanks around digits are accepted. A sign, letters, trailing letters or an empty field give the
// number text. Values above 999 give the range text, including 4294967297, which is past 32 bits
// and must not wrap to a small count.
INSTANTIATE_TEST_SUITE_P(Step1, TypedCounts,
                         ::testing::Values(CountCase{"Thousand", "1000", kRangeText, 4},
                                           CountCase{"Letters", "abc", kNumberText, 4},
                                           CountCase{"Empty", "", kNumberText, 4},
                                           CountCase{"Negative", "-1", kNumberText, 4},
                                           CountCase{"DigitsThenLetter", "12x", kNumberText, 4},
                                           CountCase{"HugeDoesNotWrap", "4294967297", kRangeText, 4},
                                           CountCase{"Top", "999", nullptr, 999},
                                           CountCase{"Zero", "0", nullptr, 0},
                                           CountCase{"Blanks", " 7 ", nullptr, 7}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Typing goes keystroke by keystroke; a refusal puts back the count held before the typing began.
struct TypingCase {
  const char* Name;
  int Start;
  // Each keystroke string is the field's whole text after that key, not a single character.
  std::vector<std::string> Keystrokes;  // each the field's whole text; "\t" leaves the field
  int Expected;
  const char* Message;
};
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.Name; }

class RefusedTyping : public Step1, public ::testing::WithParamInterface<TypingCase> {};

// With one photo and one counted product, the print total equals the count, so field, order, total
// and Next offer are all checked against the same restored value, with focus still on row 1.
TEST_P(RefusedTyping, FieldOrderAndSubtotalAgreeOnTheCountPutBack) {
  const TypingCase& c = GetParam();
  AddProducts(2);
  AddPlainPhotos(1);
  Order.Photos[0]->Quantity[1] = c.Start;
  Start();
  for (const std::string& text : c.Keystrokes) {
    if (text == "\t") {
      m_page.CountFinished(1);
    } else {
      Type(1, text);
    }
  }
  EXPECT_EQ(Ui.Texts(), (std::vector<std::string>{c.Message}));
  EXPECT_EQ(Order.Photos[0]->Quantity[1], c.Expected);
  EXPECT_EQ(m_view.Counts[1], std::to_string(c.Expected));
  EXPECT_EQ(m_view.Prints, std::to_string(c.Expected));
  EXPECT_EQ(Sheet.Buttons, c.Expected > 0 ? unsigned(kWizardBack | kWizardNext) : unsigned(kWizardBack));
  EXPECT_EQ(m_view.Focused, 1);
}

// "1", "10" and "100" are stored as they are typed, yet "1000" restores the count held before
// typing began (0 or 4), not 100. Leaving the field makes 5 the new starting count, so "5000"
// restores 5.
INSTANTIATE_TEST_SUITE_P(
    Step1, RefusedTyping,
    ::testing::Values(TypingCase{"ThousandNeverLeavesAHundred", 0, {"1", "10", "100", "1000"}, 0, kRangeText},
                      TypingCase{"OverAStoredCount", 4, {"1", "10", "100", "1000"}, 4, kRangeText},
                      TypingCase{
                          "AfterACountLeftInTheField", 0, {"5", "\t", "50", "500", "5000"}, 5, kRangeText},
                      TypingCase{"LetterAfterDigits", 3, {"7", "7x"}, 3, kNumberText}),
    [](const auto& info) { return std::string(info.param.Name); });

// Two spins store 2 and make it the starting count, so "2100" after "21" puts back 2, not 21.
TEST_F(Step1, ASpunCountIsTheOneARefusalPutsBack) {
  AddProducts(1);
  AddPlainPhotos(1);
  Start();
  m_page.CountSpun(0, 1);
  m_page.CountSpun(0, 1);
  Type(0, "21");
  Type(0, "2100");
  EXPECT_EQ(Order.Photos[0]->Quantity[0], 2);
  EXPECT_EQ(m_view.Counts[0], "2");
}

// An edit checks every field: the "x" in row 0 is reported and focused, and row 1's valid 5 is not
// stored.
TEST_F(Step1, AnInvalidFieldElsewhereStopsTheStore) {
  AddProducts(3);
  AddPlainPhotos(1);
  Start();
  m_view.Counts[0] = "x";
  Type(1, "5");
  EXPECT_EQ(Order.Photos[0]->Quantity[1], 0);
  EXPECT_EQ(m_view.Focused, 0);
  EXPECT_EQ(Ui.Texts(), (std::vector<std::string>{kNumberText}));
}

// The page has not been activated, so the edit is ignored.
TEST_F(Step1, EditsBeforeActivationAreIgnored) {
  AddProducts(1);
  AddPlainPhotos(1);
  m_page.OnInitialise();
  m_view.Counts[0] = "3";
  m_page.CountEdited(0);
  EXPECT_EQ(Order.Photos[0]->Quantity[0], 0);
}

// Next is offered while prints across all photos total more than zero. The subtotals trace as 2 ×
// $1.00 = 2.00, and 1 × $1.01 = 1.01 for product 1 on photo 1.
TEST_F(Step1, NextIsOfferedWhilePrintsAreChosen) {
  AddProducts(2);
  AddPlainPhotos(2);
  Start();
  Type(0, "2");
  EXPECT_EQ(Sheet.Buttons, unsigned(kWizardBack | kWizardNext));
  EXPECT_EQ(m_view.Prints, "2");
  EXPECT_EQ(m_view.Subtotal, "2.00");
  Type(0, "0");
  EXPECT_EQ(Sheet.Buttons, unsigned(kWizardBack));
  EXPECT_EQ(m_view.Prints, "0");
  // A count on another photo counts too.
  m_page.ShowNextPhoto();
  Type(1, "1");
  EXPECT_EQ(Sheet.Buttons, unsigned(kWizardBack | kWizardNext));
  EXPECT_EQ(m_view.Subtotal, "1.01");
}

// Spinning clamps silently: 998 reaches 999 and the second spin stays there. Spinning down from
// the field's "1" stops at 0, not -1, and no message is shown.
TEST_F(Step1, SpinningStopsAtTheEndsOfTheRange) {
  AddProducts(1);
  AddPlainPhotos(1);
  Order.Photos[0]->Quantity[0] = 998;
  Start();
  m_page.CountSpun(0, 1);
  m_page.CountSpun(0, 1);
  EXPECT_EQ(Order.Photos[0]->Quantity[0], 999);
  EXPECT_EQ(m_view.Counts[0], "999");
  m_view.Counts[0] = "1";
  m_page.CountSpun(0, -1);
  m_page.CountSpun(0, -1);
  EXPECT_EQ(Order.Photos[0]->Quantity[0], 0);
  EXPECT_TRUE(Ui.Messages.empty());
}

// Moving to photo 1 changes only row 4, from 0 to 6, so exactly one field is rewritten.
TEST_F(Step1, ARefreshRewritesOnlyFieldsThatDiffer) {
  AddProducts(10);
  AddPlainPhotos(2);
  Order.Photos[1]->Quantity[4] = 6;
  Start();
  const int before = m_view.CountWrites;
  m_page.ShowNextPhoto();
  EXPECT_EQ(m_view.CountWrites, before + 1);
  EXPECT_EQ(m_view.Counts[4], "6");
}

// The row's field text is copied to every photo that is not grey. Grey photo 1 keeps 5, so prints
// are 0 + 5 + 0 = 5, and then 2 + 5 + 2 = 9.
TEST_F(Step1, ApplyToAllSetsEveryPhotoButGreyOnes) {
  AddProducts(3);
  AddPlainPhotos(3);
  for (auto& photo : Order.Photos) photo->Quantity[1] = 5;
  Order.Photos[1]->Grey = 1;
  Start();
  m_view.Counts[1] = "0";
  m_page.ApplyToAll(1);
  EXPECT_EQ(Order.Photos[0]->Quantity[1], 0);
  EXPECT_EQ(Order.Photos[1]->Quantity[1], 5);
  EXPECT_EQ(Order.Photos[2]->Quantity[1], 0);
  EXPECT_EQ(m_view.Prints, "5");
  m_view.Counts[1] = "2";
  m_page.ApplyToAll(1);
  EXPECT_EQ(Order.Photos[2]->Quantity[1], 2);
  EXPECT_EQ(Order.Photos[1]->Quantity[1], 5);
  EXPECT_EQ(m_view.Prints, "9");
}

// ---- zoom ----

struct ZoomCase {
  const char* Name;
  int DefSizing;
  // A mode of -1 takes the product's iDefSizing, as the rows show with DefSizing 1 giving mode 1
  // and DefSizing 0 giving mode 0.
  int Mode, Zoom;  // before
  bool In;
  int Answer;  // to the borders question, 0: none expected
  int ExpectedZoom, ExpectedMode;
};
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.Name; }

class Zooming : public Step1, public ::testing::WithParamInterface<ZoomCase> {};

// Per the rows, zoom in multiplies by 1.1 with a cap of 10000 (9500 gives 10000), and zoom out
// multiplies by 0.9 with a floor of 100 (110 gives 100). In mode 1, zooming out below 1000 asks
// the borders question: yes gives mode 0 at 1000, no stays mode 1 at 1000.
TEST_P(Zooming, StepsClampsAndAsksAboutBorders) {
  const ZoomCase& c = GetParam();
  AddProducts(1);
  Catalog.Products[0]->iDefSizing = c.DefSizing;
  CPhoto& photo = AddJpegPhoto(60, 40);
  photo.Quantity[0] = 1;
  photo.CropMode[0] = c.Mode;
  photo.Zoom[0] = c.Zoom;
  photo.Crop[0] = CFRect{1, 2, 3, 4};
  Start();
  // An answer is queued only where the question is expected, so any unexpected question has no
  // answer waiting.
  if (c.Answer) Ui.Answers.push_back(c.Answer);
  c.In ? m_page.ZoomIn() : m_page.ZoomOut();
  EXPECT_EQ(photo.Zoom[0], c.ExpectedZoom);
  EXPECT_EQ(photo.CropMode[0], c.ExpectedMode);
  // The stored crop no longer matches the framing: it is framed afresh for preview and print.
  EXPECT_FALSE(photo.Crop[0].IsSet());
  if (c.Answer) {
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Text, kBordersText);
    EXPECT_EQ(Ui.Messages[0].Buttons, EMsgButtons::YesNo);
    EXPECT_EQ(Ui.Messages[0].Icon, EMsgIcon::Question);
  } else {
    EXPECT_TRUE(Ui.Messages.empty());
  }
}

// 2000 × 0.9 = 1800 stays above 1000 in mode 1, so nothing is asked. 1050 × 0.9 = 945 drops below
// 1000, so the question is asked. In mode 0, 1000 steps down to 900.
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
    [](const auto& info) { return std::string(info.param.Name); });

// Only the first zoom out asks. After yes the photo is in mode 0, and forty steps of 0.9 from 1000
// reach the floor of 100 with no further question.
TEST_F(Step1, RepeatedZoomOutAfterBordersEndsAt100) {
  AddProducts(1);
  CPhoto& photo = AddJpegPhoto(60, 40);
  photo.Quantity[0] = 1;
  Start();
  Ui.Answers.push_back(IDYES);
  for (int i = 0; i < 40; ++i) m_page.ZoomOut();
  EXPECT_EQ(photo.Zoom[0], 100);
  EXPECT_EQ(Ui.Messages.size(), 1u);
}

// ---- edits without a chosen product, grey photos ----

enum class EEdit { ZoomIn, ZoomOut, Flip, Pan };

struct RefusalCase {
  const char* Name;
  EEdit Edit;
  // Warn sets WarnOnNoProductSelect. A grey photo gets one print, so its refusal comes from being
  // grey, not from a missing product.
  int Warn;
  int Grey;
  bool Message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.Name; }

class EditsWithoutProduct : public Step1, public ::testing::WithParamInterface<RefusalCase> {};

// Zoom, turn and pan stay unchanged. A warned pan still begins but is ended by the message, while
// a silent one stays in progress.
TEST_P(EditsWithoutProduct, ChangeNothing) {
  const RefusalCase& c = GetParam();
  Context.WarnOnNoProductSelect = c.Warn;
  AddProducts(1);
  CPhoto& photo = AddJpegPhoto(400, 300);
  photo.Grey = c.Grey;
  photo.Quantity[0] = c.Grey ? 1 : 0;
  photo.Zoom[0] = 2000;
  Start();
  switch (c.Edit) {
    case EEdit::ZoomIn:
      m_page.ZoomIn();
      break;
    case EEdit::ZoomOut:
      m_page.ZoomOut();
      break;
    case EEdit::Flip:
      m_page.FlipCropBox();
      break;
    case EEdit::Pan:
      ASSERT_TRUE(m_page.BeginPan(200, 130));
      m_page.PanTo(210, 134);
      break;
  }
  EXPECT_EQ(photo.Zoom[0], 2000);
  EXPECT_EQ(photo.Turn, 0);
  EXPECT_EQ(photo.PanX[0], 0);
  EXPECT_EQ(photo.PanY[0], 0);
  EXPECT_EQ(Ui.Texts(), c.Message ? std::vector<std::string>{kNoProductText} : std::vector<std::string>{});
  if (c.Edit == EEdit::Pan) {
    EXPECT_EQ(m_page.IsPanning(), !c.Message);
  }
}

// With warnings off, nothing is shown. A grey photo refuses zoom and pan without the no-product
// warning.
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
                         [](const auto& info) { return std::string(info.param.Name); });

// 6 × 4 media in a 400-wide area gives a frame 400 wide and 267 high (400 × 4 / 6), placed 66 down
// ((400 - 267) / 2). A flip sets Turn to 1 and clears the stored crop even in product 1's
// unordered slot.
TEST_F(Step1, FlipTurnsTheFrameAndDropsEveryStoredCrop) {
  AddProducts(2);
  CPhoto& photo = AddJpegPhoto(400, 300);
  photo.Quantity[0] = 1;
  photo.Crop[1] = CFRect{1, 1, 5, 5};
  Start();
  EXPECT_EQ(m_page.PaintedFrameRect(), (CPreviewRect{0, 66, 400, 267}));
  m_page.FlipCropBox();
  EXPECT_EQ(photo.Turn, 1);
  EXPECT_FALSE(photo.Crop[1].IsSet());
  // Turned: a portrait 4 × 6 outline, 267 wide and centred across.
  EXPECT_EQ(m_page.PaintedFrameRect(), (CPreviewRect{66, 0, 267, 400}));
}

// The outline is still sized from the media. RenderFrame fails and gives a reason, no quality
// warning is shown, and a pan begins but moves nothing.
TEST_F(Step1, APhotoThatCannotBeDecodedShowsAnEmptyOutlineAndSaysWhy) {
  AddProducts(1);
  AddPlainPhotos(1);
  Order.Photos[0]->Quantity[0] = 1;
  Start();
  EXPECT_EQ(m_page.PaintedFrameRect(), (CPreviewRect{0, 66, 400, 267}));
  CRaster out;
  std::string why;
  EXPECT_FALSE(m_page.RenderFrame(out, 1.0, why));
  EXPECT_FALSE(why.empty()) << "the empty frame says why";
  EXPECT_FALSE(m_view.WarningShown);
  // Nothing to pan on.
  ASSERT_TRUE(m_page.BeginPan(200, 130));
  m_page.PanTo(210, 134);
  EXPECT_EQ(Order.Photos[0]->PanX[0], 0);
}

// ---- rotation ----

struct RotationCase {
  const char* Name;
  int From;
  bool Clockwise;
  int To;
};
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.Name; }

class Rotation : public Step1, public ::testing::WithParamInterface<RotationCase> {};

// Clockwise adds 90 and counter-clockwise subtracts 90, in degrees, wrapping within 0 to 270.
// Because the editor is open, exactly one reload request follows.
TEST_P(Rotation, QuarterTurns) {
  const RotationCase& c = GetParam();
  AddProducts(1);
  AddPlainPhotos(1);
  Order.Photos[0]->Rotation = c.From;
  Start();
  m_view.EditorOpen = true;
  c.Clockwise ? m_page.RotateClockwise() : m_page.RotateCounterClockwise();
  EXPECT_EQ(Order.Photos[0]->Rotation, c.To);
  // An open editor is reloaded with the turned photo.
  ASSERT_EQ(m_view.EditorRequests.size(), 1u);
  EXPECT_TRUE(m_view.EditorRequests[0].second);
}

INSTANTIATE_TEST_SUITE_P(
    Step1, Rotation,
    ::testing::Values(RotationCase{"Ccw0", 0, false, 270}, RotationCase{"Ccw270", 270, false, 180},
                      RotationCase{"Ccw180", 180, false, 90}, RotationCase{"Ccw90", 90, false, 0},
                      RotationCase{"Cw0", 0, true, 90}, RotationCase{"Cw90", 90, true, 180},
                      RotationCase{"Cw180", 180, true, 270}, RotationCase{"Cw270", 270, true, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// A grey photo keeps rotation 0.
TEST_F(Step1, GreyPhotoIsNotRotated) {
  AddProducts(1);
  AddPlainPhotos(1);
  Order.Photos[0]->Grey = 1;
  Start();
  m_page.RotateClockwise();
  EXPECT_EQ(Order.Photos[0]->Rotation, 0);
}

// ---- pan ----

// A 400 × 300 photo on 6 × 4 media in a 400-pixel square: the frame is 400 × 267 pixels for 6,000 ×
// 4,000 frame units, 15 units a pixel. At zoom 2 the picture overflows by 3,000 across and 2,500 down.
struct PanCase {
  const char* Name;
  int Rotation;
  // StartX is the stored pan before the drag. PanX and PanY are expected afterwards, within 0.5.
  float StartX;
  int FromX, FromY, ToX, ToY;
  float PanX, PanY;
};
void PrintTo(const PanCase& c, std::ostream* os) { *os << c.Name; }

class Panning : public Step1, public ::testing::WithParamInterface<PanCase> {};

// The movement is previous minus new, times 15 units a pixel, then turned by the rotation. At 0,
// (-10, -4) gives (-150, -60). At 90, x takes the vertical move and y the negated horizontal one,
// giving (-60, 150). Dragging also clears the stored crop.
TEST_P(Panning, MovementTurnedByRotationInFrameUnits) {
  const PanCase& c = GetParam();
  AddProducts(1);
  CPhoto& photo = AddJpegPhoto(400, 300);
  photo.Quantity[0] = 1;
  photo.Zoom[0] = 2000;
  photo.Rotation = c.Rotation;
  photo.PanX[0] = c.StartX;
  photo.Crop[0] = CFRect{1, 2, 3, 4};
  Start();
  ASSERT_TRUE(m_page.BeginPan(c.FromX, c.FromY));
  m_page.PanTo(c.ToX, c.ToY);
  EXPECT_NEAR(photo.PanX[0], c.PanX, 0.5);
  EXPECT_NEAR(photo.PanY[0], c.PanY, 0.5);
  EXPECT_FALSE(photo.Crop[0].IsSet());
}

// 210 to 200 is +10 pixels, so +150 units, and 2950 + 150 = 3100 is clamped to 3000.
INSTANTIATE_TEST_SUITE_P(Step1, Panning,
                         ::testing::Values(
                             // (dx, dy) = previous - new = (-10, -4) pixels.
                             PanCase{"At0", 0, 0, 200, 130, 210, 134, -150, -60},
                             PanCase{"At90", 90, 0, 200, 130, 210, 134, -60, 150},
                             PanCase{"At180", 180, 0, 200, 130, 210, 134, 150, 60},
                             PanCase{"At270", 270, 0, 200, 130, 210, 134, 60, -150},
                             // 2,950 + 150 runs past the overflow of 3,000: the stored pan stops at the edge.
                             PanCase{"ClampedAtTheEdge", 0, 2950, 210, 130, 200, 130, 3000, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// y 10 lies above the frame, whose top is at 66. Dragging to y 380, below its bottom at 333, ends
// the pan, asks the view once to end the drag and leaves PanY unchanged.
TEST_F(Step1, PanStartsOnlyInsideThePaintedFrameAndEndsWhenLeavingIt) {
  AddProducts(1);
  CPhoto& photo = AddJpegPhoto(400, 300);
  photo.Quantity[0] = 1;
  photo.Zoom[0] = 2000;
  Start();
  EXPECT_FALSE(m_page.BeginPan(200, 10));  // above the 267-pixel-high frame
  ASSERT_TRUE(m_page.BeginPan(200, 100));
  m_page.PanTo(200, 380);
  EXPECT_FALSE(m_page.IsPanning());
  EXPECT_EQ(m_view.DragsEnded, 1);
  EXPECT_EQ(photo.PanY[0], 0);
}

// ---- quality warning ----

struct QualityCase {
  const char* Name;
  int PhotoWidth, PhotoHeight;
  bool Warned;
};
void PrintTo(const QualityCase& c, std::ostream* os) { *os << c.Name; }

class Quality : public Step1, public ::testing::WithParamInterface<QualityCase> {};

// The warning text is "Not recommended" when shown and empty otherwise.
TEST_P(Quality, WarnsBelowTheResolutionLimit) {
  const QualityCase& c = GetParam();
  AddProducts(1);
  AddJpegPhoto(c.PhotoWidth, c.PhotoHeight);
  Start();
  EXPECT_EQ(m_view.WarningShown, c.Warned);
  EXPECT_EQ(m_view.WarningText, c.Warned ? "Not recommended" : "");
}

// 6 × 4 media filled: the crop's short side is the photo's height; 600 pixels over 4 inches is 150.
INSTANTIATE_TEST_SUITE_P(Step1, Quality,
                         ::testing::Values(QualityCase{"AtTheLimit", 900, 600, false},
                                           QualityCase{"OnePixelShort", 900, 599, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- photo navigation ----

TEST_F(Step1, NavigationClampsEnablesAndPreviewsTheFirstOrderedProduct) {
  // Photo 1 orders product 11, so the preview and the product page jump to it (page index 1).
  // Previous on photo 0 stays put, and PhotoChosen(7), past the three photos, is ignored.
  AddProducts(12);
  AddPlainPhotos(3);
  Order.Photos[1]->Quantity[11] = 1;
  Order.Photos[1]->Quantity[5] = 0;
  Start();
  m_page.ShowPreviousPhoto();
  EXPECT_EQ(m_page.CurrentPhoto(), 0);
  m_page.ShowNextPhoto();
  EXPECT_EQ(m_page.CurrentPhoto(), 1);
  EXPECT_EQ(m_page.PreviewedProduct(), 11);
  EXPECT_EQ(m_page.ProductPage(), 1);
  EXPECT_EQ(m_view.PhotoPosition, "2 of 3");
  EXPECT_TRUE(m_view.FirstPrevious);
  EXPECT_TRUE(m_view.NextLast);
  m_page.ShowLastPhoto();
  EXPECT_EQ(m_page.CurrentPhoto(), 2);
  EXPECT_FALSE(m_view.NextLast);
  // Nothing ordered on it: the first product of the page in view.
  EXPECT_EQ(m_page.PreviewedProduct(), 10);
  m_page.PhotoChosen(7);
  EXPECT_EQ(m_page.CurrentPhoto(), 2);
  m_page.ShowFirstPhoto();
  EXPECT_EQ(m_view.SelectedPhoto, 0);
  EXPECT_FALSE(m_view.FirstPrevious);
}

// Photo buttons do not open a closed editor. Once it is open, Next reloads it with photo 2, while
// the selector moves without a request. Here message 2 takes photo 0 to 1 with a reload, message 1
// goes back to 0, and message 3 repaints. Leaving the page closes the editor.
TEST_F(Step1, EditorReloadsForButtonsAndItsOwnRequestsButNotForTheSelector) {
  AddProducts(1);
  AddPlainPhotos(3);
  Start();
  m_page.ShowNextPhoto();
  EXPECT_TRUE(m_view.EditorRequests.empty());  // not open: buttons do not open it
  m_page.OpenEditor();
  ASSERT_EQ(m_view.EditorRequests.size(), 1u);
  EXPECT_FALSE(m_view.EditorRequests[0].second);
  m_page.ShowNextPhoto();
  ASSERT_EQ(m_view.EditorRequests.size(), 2u);
  EXPECT_EQ(m_view.EditorRequests[1], std::make_pair(Order.Photos[2].get(), true));
  m_page.PhotoChosen(0);
  EXPECT_EQ(m_view.EditorRequests.size(), 2u);
  EXPECT_EQ(m_page.EditorMessage(2), 0);
  EXPECT_EQ(m_page.CurrentPhoto(), 1);
  EXPECT_EQ(m_view.EditorRequests.back(), std::make_pair(Order.Photos[1].get(), true));
  m_page.EditorMessage(1);
  EXPECT_EQ(m_page.CurrentPhoto(), 0);
  const int repaints = m_view.Repaints;
  m_page.EditorMessage(3);
  EXPECT_EQ(m_view.Repaints, repaints + 1);
  EXPECT_TRUE(m_page.OnDeactivate());
  EXPECT_FALSE(m_view.EditorOpen);
}

// With one photo, messages 2 and 1 send no request to the editor.
TEST_F(Step1, EditorStepsNeedMoreThanOnePhoto) {
  AddProducts(1);
  AddPlainPhotos(1);
  Start();
  m_page.EditorMessage(2);
  m_page.EditorMessage(1);
  EXPECT_TRUE(m_view.EditorRequests.empty());
}

// With photo 24 shown, photo 14 is held and 13 is released. With photo 0 shown, photo 0 is held
// and photos 10 and up are released.
TEST_F(Step1, PicturesAreKeptForTwentyPhotosAroundTheCurrentOne) {
  AddProducts(1);
  for (int i = 0; i < 25; ++i) AddJpegPhoto(16, 12);
  Start();
  for (int i = 0; i < 24; ++i) m_page.ShowNextPhoto();
  // Photo 24 shown: photos below 14 are released.
  for (int i = 0; i < 14; ++i) EXPECT_FALSE(m_page.Cache().Holds(*Order.Photos[i])) << i;
  EXPECT_TRUE(m_page.Cache().Holds(*Order.Photos[14]));
  EXPECT_TRUE(m_page.Cache().Holds(*Order.Photos[24]));
  m_page.ShowFirstPhoto();
  // Photo 0 shown: photos from 10 on are released.
  for (int i = 10; i < 25; ++i) EXPECT_FALSE(m_page.Cache().Holds(*Order.Photos[i])) << i;
  EXPECT_TRUE(m_page.Cache().Holds(*Order.Photos[0]));
}

// Adding two photos to five while photo 2 is current moves to the first new one, index 5, shown as
// "6 of 7".
TEST_F(Step1, AddingPhotosShowsTheFirstNewOne) {
  AddProducts(1);
  AddPlainPhotos(5);
  Start();
  m_page.PhotoChosen(2);
  m_picker.Files = {(Temp / "new1.jpg").string(), (Temp / "new2.jpg").string()};
  m_page.AddPhotos();
  EXPECT_EQ(m_page.CurrentPhoto(), 5);
  EXPECT_EQ(m_view.PhotoPosition, "6 of 7");
  EXPECT_EQ(m_view.PhotoChoices.size(), 7u);
  EXPECT_EQ(m_view.SelectedPhoto, 5);
}

// ---- groups ----

class Groups : public Step1 {
 protected:
  // Three products split into First (p0, p1) and Second (p2), with two unreadable photos.
  void SetUp() override {
    AddProducts(3);
    for (auto [name, members] : {std::pair{"First", std::vector<std::string>{"p0", "p1"}},
                                 std::pair{"Second", std::vector<std::string>{"p2"}}}) {
      auto g = std::make_unique<CProductGroup>();
      g->Name = name;
      g->Products = members;
      Catalog.Groups.push_back(std::move(g));
    }
    AddPlainPhotos(2);
  }
};

// The list starts with "All Products", so catalog group i is choice i + 1. The default second
// group is therefore selected at 2, and only its product is listed.
TEST_F(Groups, DefaultGroupIsShownFirst) {
  Catalog.Groups[1]->Default = 1;
  Start();
  EXPECT_EQ(m_view.GroupChoices, (std::vector<std::string>{"All Products", "First", "Second"}));
  EXPECT_EQ(m_view.SelectedGroup, 2);
  EXPECT_EQ(m_view.ProductChoices, (std::vector<std::string>{"Product 2"}));
}

// No photo has prints, so the group changes without a question and only the group's one row stays
// visible.
TEST_F(Groups, WithoutPrintsChangesAtOnce) {
  Start();
  m_page.GroupChosen(2);
  EXPECT_TRUE(Ui.Messages.empty());
  EXPECT_EQ(m_page.Group(), 2);
  EXPECT_EQ(m_view.ProductChoices, (std::vector<std::string>{"Product 2"}));
  EXPECT_EQ(m_view.Rows[0].Name, "Product 2");
  EXPECT_FALSE(m_view.RowShown[1]);
}

// After no, group 0 stays selected, the count and zoom are kept, and the catalog still holds all
// three products.
TEST_F(Groups, WithPrintsAndNoNothingChanges) {
  Order.Photos[1]->Quantity[1] = 3;
  Order.Photos[1]->Zoom[1] = 1500;
  Start();
  Ui.Answers.push_back(IDNO);
  m_page.GroupChosen(1);
  EXPECT_EQ(Ui.Texts(), (std::vector<std::string>{kGroupText}));
  EXPECT_EQ(m_page.Group(), 0);
  EXPECT_EQ(m_view.SelectedGroup, 0);
  EXPECT_EQ(Catalog.Products.size(), 3u);
  EXPECT_EQ(Order.Photos[1]->Quantity[1], 3);
  EXPECT_EQ(Order.Photos[1]->Zoom[1], 1500);
}

// After yes, the counts are cleared and slot 0's zoom goes back to 1000 with its crop dropped. No
// prints remain, so only Back is offered.
TEST_F(Groups, WithPrintsAndYesClearsCountsAndTheSlotsFraming) {
  Order.Photos[1]->Quantity[0] = 3;
  Order.Photos[1]->Zoom[0] = 1500;
  Order.Photos[1]->Crop[0] = CFRect{1, 1, 2, 2};
  Start();
  Ui.Answers.push_back(IDYES);
  m_page.GroupChosen(2);
  EXPECT_EQ(m_page.Group(), 2);
  EXPECT_EQ(Order.Photos[1]->Quantity[0], 0);
  // Slot 0 now holds another product: nothing of the old framing may cut its print.
  EXPECT_EQ(Order.Photos[1]->Zoom[0], 1000);
  EXPECT_FALSE(Order.Photos[1]->Crop[0].IsSet());
  EXPECT_EQ(Sheet.Buttons, unsigned(kWizardBack));
  EXPECT_EQ(m_view.Prints, "0");
}

// Choosing the group already shown asks nothing and keeps the counts and the total.
TEST_F(Groups, TheSameGroupAgainKeepsTheCounts) {
  Order.Photos[0]->Quantity[2] = 4;
  Start();
  m_page.GroupChosen(0);
  EXPECT_TRUE(Ui.Messages.empty());
  EXPECT_EQ(Order.Photos[0]->Quantity[2], 4);
  EXPECT_EQ(m_view.Prints, "4");
  EXPECT_EQ(Catalog.Products.size(), 3u);
}

// ---- leaving the page ----

TEST_F(Step1, BackAsksAndDeactivateKeepsThePageOnAnInvalidCount) {
  // The answers are used in order: no keeps the page and yes goes back. An out-of-range field then
  // makes OnDeactivate refuse and show the range text.
  AddProducts(1);
  AddPlainPhotos(1);
  Start();
  Ui.Answers = {IDNO, IDYES};
  EXPECT_EQ(m_page.OnBack(), CPageMove::StayHere());
  EXPECT_EQ(m_page.OnBack(), CPageMove::Back());
  EXPECT_EQ(Ui.Messages[0].Text, "If you go back, all photos will be removed from the list. Are you sure?");
  m_view.Counts[0] = "1000";
  EXPECT_FALSE(m_page.OnDeactivate());
  EXPECT_EQ(Ui.Messages.back().Text, kRangeText);
}

// ---- on the real sheet: what happens while Step 1 asks, and after it was left ----

class Step1InSheet : public ::testing::Test, protected CStep1Order {
 protected:
  // Pages are added in sheet order: Welcome, Step 1, then four protocol pages that accept
  // everything.
  Step1InSheet() {
    for (CPageProtocol* page : std::initializer_list<CPageProtocol*>{&m_welcome, &m_step1, &m_rest[0],
                                                                     &m_rest[1], &m_rest[2], &m_rest[3]})
      m_flow.AddPage(*page);
  }
  // One product, photos with a print each, the sheet open on Step 1.
  void OpenOnStep1(int photos) {
    // Each photo gets a real 60 × 40 JPEG and one print of the only product, so Step 1 offers
    // Next.
    AddProducts(1, 100);
    for (int i = 0; i < photos; ++i) AddJpegPhoto(60, 40).Quantity[0] = 1;
    m_flow.SetActivePage(kStep1Page);
    m_flow.Open();
  }

  CListPicker m_picker;
  CRecordingView m_view;
  CSheetFlow m_flow;
  CWelcomePresenter m_welcome{Context, m_flow, m_picker};
  CStep1Presenter m_step1{Context, m_flow, m_picker, m_view};
  std::array<CPageProtocol, 4> m_rest;
};

// During the question, the return request waits: the page and the photo list are unchanged. After
// the answer, Welcome is current and the photo list is empty.
TEST_F(Step1InSheet, ReturnToStartDuringTheBordersQuestionWaitsForTheAnswer) {
  OpenOnStep1(1);
  CPhoto& photo = *Order.Photos[0];
  photo.CropMode[0] = 1;
  int pageDuring = -1;
  std::size_t photosDuring = 0;
  Ui.DuringMessage = [&] {
    m_flow.ReturnToStart();
    pageDuring = m_flow.CurrentPage();
    photosDuring = Order.Photos.size();
  };
  Ui.Answers.push_back(IDYES);
  m_step1.ZoomOut();
  // While the question is open the photo stays where the answer will write its zoom.
  EXPECT_EQ(pageDuring, kStep1Page);
  EXPECT_EQ(photosDuring, 1u);
  EXPECT_EQ(Ui.Texts(), (std::vector<std::string>{kBordersText}));
  // Once answered, the request is carried out.
  EXPECT_EQ(m_flow.CurrentPage(), kWelcomePage);
  EXPECT_TRUE(Order.Photos.empty());
}

// Next is refused with the number text. ReturnToStart then leaves without a second message, and
// the field shows the stored 1 again.
TEST_F(Step1InSheet, ReturnToStartWithARefusedCountLeavesWithoutAMessage) {
  OpenOnStep1(1);
  m_view.Counts[0] = "12x";
  m_flow.Next();
  EXPECT_EQ(m_flow.CurrentPage(), kStep1Page);
  EXPECT_EQ(Ui.Texts(), (std::vector<std::string>{kNumberText}));
  m_flow.ReturnToStart();
  EXPECT_EQ(m_flow.CurrentPage(), kWelcomePage);
  EXPECT_EQ(Ui.Messages.size(), 1u) << "nothing may be left on the screen for the next customer";
  EXPECT_EQ(m_view.Counts[0], "1");
}

// Returning to Welcome writes cdqty back as 0, while the stored email key keeps its value.
TEST_F(Step1InSheet, TheWelcomePageStoresOnlyTheCdQuantity) {
  COrderForm stored;
  stored.cdqty = 2;
  stored.email = "ann@example.com";
  ASSERT_TRUE(stored.WriteKeys(Store, {"cdqty", "email"}));
  OpenOnStep1(1);
  m_flow.ReturnToStart();
  ASSERT_EQ(m_flow.CurrentPage(), kWelcomePage);
  // A key never stored keeps giving its default: the form starts a first order on pickup.
  const COrderForm after = COrderForm::Read(Store, 1);
  EXPECT_EQ(after.cdqty, 0);
  EXPECT_EQ(after.email, "ann@example.com");
  EXPECT_EQ(after.pickup, 1);
}

// After leaving for Step 2, editor messages return 0 and change neither the photo, the requests
// nor the repaints, and an edit to a field does not change the stored count.
TEST_F(Step1InSheet, EditorMessagesArriveTooLateOnceThePageIsLeft) {
  OpenOnStep1(3);
  m_step1.OpenEditor();
  m_flow.Next();
  ASSERT_EQ(m_flow.CurrentPage(), kStep2Page);
  const auto requests = m_view.EditorRequests.size();
  const int repaints = m_view.Repaints;
  for (int message : {2, 1, 3}) EXPECT_EQ(m_step1.EditorMessage(message), 0);
  EXPECT_EQ(m_step1.CurrentPhoto(), 0);
  EXPECT_EQ(m_view.EditorRequests.size(), requests);
  EXPECT_EQ(m_view.Repaints, repaints);
  // Typing into a field of the page left changes nothing either.
  m_view.Counts[0] = "5";
  m_step1.CountEdited(0);
  EXPECT_EQ(Order.Photos[0]->Quantity[0], 1);
}

}  // namespace
