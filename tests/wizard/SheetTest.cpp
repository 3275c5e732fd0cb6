// The sheet window over the real page flow: buttons by their ids, Escape and the close box, the
// Done page that cannot be cancelled, return to start, the Welcome page's controls and the logos.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "image/Raster.h"
#include "model/CardValidation.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "pages/AddPhotos.h"
#include "platform/ProfileStore.h"
#include "tests/pages/WizardTestBed.h"
#include "tests/support/TestSupport.h"
#include "wizard/LogoArea.h"
#include "wizard/LumoraWizard.h"

namespace {
const char* const kQuit = "Are you sure you want to quit the wizard?";

// The exact question the sheet asks through Ui before quitting; tests compare Ui.Texts() with it,
// so it must match word for word.
class SheetTest : public ::testing::Test, protected CWizardTestBed {
 protected:
  // Makes the wizard and shows it on its start page.
  CTrayHelperSheet& Open() {
    // The wizard is built over the bed's Context and Picker, so anything a test sets on the bed
    // before Open is in place when the pages are made; the logo test relies on this.
    m_wizard = std::make_unique<CLumoraWizard>(Context, &Picker);
    m_wizard->Sheet().Start();
    return m_wizard->Sheet();
  }
  // Finds a navigation button by its object name and returns nullptr when the sheet has none with
  // that id.
  QPushButton* Button(const char* id) { return m_wizard->Sheet().findChild<QPushButton*>(id); }
  // A control of one page (control ids repeat from page to page).
  template <typename T>
  T* OnPage(const char* page, const char* id) {
    // Looking the page up first keeps a repeated id from matching the same control on another
    // page; an unknown page gives nullptr instead of a search of the whole sheet.
    QWidget* pageWidget = m_wizard->Sheet().findChild<QWidget*>(page);
    return pageWidget != nullptr ? pageWidget->findChild<T*>(id) : nullptr;
  }
  // The customer form with every required entry, shipped to the billing address.
  void FillCustomerForm() {
    // An ASSERT inside this void helper only leaves the helper, so WalkTo still clicks Next and
    // its own ASSERT_GT reports the page that would not move.
    for (const auto& [id, text] :
         {std::pair{"1027", "jo@example.com"}, std::pair{"1093", "Jo"}, std::pair{"1096", "Bloggs"},
          std::pair{"1101", "1 High St"}, std::pair{"1095", "Springfield"}, std::pair{"1097", "12345"},
          std::pair{"1105", "555 0100"}}) {
      auto* field = OnPage<QLineEdit>("TrayHelperPage3", id);
      ASSERT_NE(field, nullptr) << id;
      QTest::keyClicks(field, text);
    }
    // Space on the focused box toggles it, the same as a click would.
    auto* useBilling = OnPage<QCheckBox>("TrayHelperPage3", "1119");
    ASSERT_NE(useBilling, nullptr);
    useBilling->setFocus();
    QTest::keyClick(useBilling, Qt::Key_Space);
  }
  // Clicks Next on each page until page is current; on Step 1 it first chooses a print of the photo.
  void WalkTo(int page) {
    // Queued before the walk because Next on the Welcome page opens the picker: with no choice
    // queued the flow stays on Welcome, as NextWithoutPhotosOpensAddPhotosAndCancelStays shows.
    Picker.Choices.push_back({Photo("walk.jpg")});
    // The review places the order: from a photo that decodes, exported into the bed's folder.
    CRaster walkPhoto;
    // The file is only written when Create succeeds.
    if (walkPhoto.Create(900, 600, 24, RASTER_FORMAT_JPEG)) walkPhoto.WriteFile((Temp / "walk.jpg").string());
    // Export, profile and pending files all point into the bed's temp folder, so placing the order
    // writes nothing outside it.
    Context.Placement.Xconnect.Enable = true;
    Context.Placement.Xconnect.Folder = Temp.Folder();
    Context.Placement.ProfileIniPath = (Temp / "profile.ini").string();
    Context.Placement.PendingFolder = Temp.Folder();
    Catalog.CardsAccepted = kPaymentNoCard;  // the walk pays with no card
    // A product is added only when the catalog is empty, so products a test set up itself are
    // kept. Media sizes are in thousandths of an inch: 6000 × 4000 is a 6 × 4 inch print.
    if (Catalog.Products.empty()) {
      auto product = std::make_unique<CProduct>();
      product->Name = product->DisplayName = "4x6";
      product->iMediaWidthInches1000 = 6000;
      product->iMediaHeightInches1000 = 4000;
      Catalog.Products.push_back(std::move(product));
    }
    // Each round clicks Next once and asserts that the page index grew, so a page that refuses
    // Next ends the walk with a failure rather than looping forever.
    while (m_wizard->Flow().CurrentPage() < page) {
      const int before = m_wizard->Flow().CurrentPage();
      // Step 1 keeps Next disabled until some count is above zero, so the first row's count is
      // selected and replaced with 1. WalkTo(kStep1Page) stops on arriving at page 1 and never
      // reaches this branch.
      if (before == 1) {
        auto* count = OnPage<QAbstractSpinBox>("TrayHelperPage2", "1018");
        ASSERT_NE(count, nullptr);
        count->selectAll();
        QTest::keyClicks(count, "1");
      }
      if (before == kStep3Page) FillCustomerForm();
      QTest::mouseClick(Button(CTrayHelperSheet::kNextId), Qt::LeftButton);
      ASSERT_GT(m_wizard->Flow().CurrentPage(), before);
    }
  }
  // Made by Open or by a test, and destroyed with the fixture.
  std::unique_ptr<CLumoraWizard> m_wizard;
};

TEST_F(SheetTest, WelcomePageOffersNextAndCancel) {
  CTrayHelperSheet& sheet = Open();
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(sheet.windowTitle(), "Brindle Camera Lumora - Welcome!");
  // Back is shown but disabled on the first page, and Finish stays hidden until the Done page.
  struct {
    const char* Id;
    const char* Accessible;
    bool Visible, Enabled;
  } const expected[] = {{"12323", "Back", true, false},
                        {"12324", "Next", true, true},
                        {"2", "Cancel", true, true},
                        {"12325", "Finish", false, false}};
  for (const auto& e : expected) {
    QPushButton* button = Button(e.Id);
    ASSERT_NE(button, nullptr) << e.Id;
    EXPECT_EQ(button->accessibleName(), e.Accessible);
    EXPECT_EQ(button->isVisible(), e.Visible) << e.Accessible;
    EXPECT_EQ(button->isEnabled(), e.Enabled) << e.Accessible;
  }
  // A search of the whole sheet for id "9" must come back empty.
  EXPECT_EQ(sheet.findChild<QPushButton*>("9"), nullptr) << "no Help button";

  auto* text = OnPage<QLabel>("TrayHelperPage1", "1051");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->text().startsWith("Welcome to Brindle Camera Lumora - the easiest way"));
  // The CR LF pairs in the text must reach the label as line breaks, here a blank line between
  // paragraphs.
  EXPECT_TRUE(text->text().contains("memories.\n\nMove your mouse")) << "CR LF shown as line breaks";
  auto* version = OnPage<QLabel>("TrayHelperPage1", "1140");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), "3.3.6");
}

TEST_F(SheetTest, TabReachesThePageBeforeTheButtons) {
  CTrayHelperSheet& sheet = Open();
  std::vector<QString> chain;
  // Goes once round the focus chain, from the widget after the sheet back to the sheet, keeping
  // only widgets that take Tab focus.
  for (QWidget* w = sheet.nextInFocusChain(); w != &sheet; w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) != 0) chain.push_back(w->objectName());
  }
  // At least five: some page control ahead of the four buttons, which must end the chain in the
  // order Back, Next, Finish, Cancel.
  ASSERT_GE(chain.size(), 5u) << "a page control and the four buttons";
  EXPECT_EQ(std::vector<QString>(chain.end() - 4, chain.end()),
            (std::vector<QString>{"12323", "12324", "12325", "2"}));
}

TEST_F(SheetTest, EscapeAndCloseBoxAskTheQuitQuestion) {
  CTrayHelperSheet& sheet = Open();
  // Three IDNO answers, one for each way of asking: Escape, the close box through close(), and
  // Return on Cancel.
  Ui.Answers = {IDNO, IDNO, IDNO};
  QTest::keyClick(&sheet, Qt::Key_Escape);
  sheet.close();
  // Return on the focused Cancel button is Cancel, not Next.
  QTest::keyClick(Button(CTrayHelperSheet::kCancelId), Qt::Key_Return);
  EXPECT_EQ(Ui.Texts(), (std::vector<std::string>{kQuit, kQuit, kQuit}));
  // The picker was never shown, so Return on the focused Cancel did not act as Next; on Welcome
  // with no photos, Next would have opened it.
  EXPECT_EQ(Picker.Shown, 0);
  EXPECT_TRUE(sheet.isVisible());

  // A single IDYES on Cancel hides the sheet and marks the flow closed.
  Ui.Answers = {IDYES};
  QTest::mouseClick(Button(CTrayHelperSheet::kCancelId), Qt::LeftButton);
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_TRUE(m_wizard->Flow().IsClosed());
}

TEST_F(SheetTest, CloseBoxEscapeAndCancelAreRefusedWhileAPageHoldsTheSheet) {
  CTrayHelperSheet& sheet = Open();
  {
    // While this guard lives, Next and Cancel are disabled, and close, Escape and Return neither
    // act nor ask; when it goes out of scope at the block's end, Cancel is enabled again.
    const CSheetBusy busy(m_wizard->Flow());
    for (const char* id : {CTrayHelperSheet::kNextId, CTrayHelperSheet::kCancelId})
      EXPECT_FALSE(Button(id)->isEnabled()) << id;
    sheet.close();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(Ui.Texts().empty()) << "not even asked";
    EXPECT_EQ(Picker.Shown, 0);
  }
  EXPECT_TRUE(Button(CTrayHelperSheet::kCancelId)->isEnabled());
  Ui.Answers = {IDNO};
  // With the guard gone, close asks exactly once, and IDNO keeps the sheet open.
  sheet.close();
  EXPECT_EQ(Ui.Texts(), std::vector<std::string>{kQuit});
  EXPECT_TRUE(sheet.isVisible());
}

TEST_F(SheetTest, NextWithoutPhotosOpensAddPhotosAndCancelStays) {
  CTrayHelperSheet& sheet = Open();
  // One Return opens the picker once; with nothing queued it cancels, and the flow stays on
  // Welcome.
  QTest::keyClick(&sheet, Qt::Key_Return);  // Return presses Next
  EXPECT_EQ(Picker.Shown, 1);
  EXPECT_EQ(m_wizard->Flow().CurrentPage(), kWelcomePage);
  Picker.Choices.push_back({Photo("a.jpg")});
  QTest::mouseClick(Button(CTrayHelperSheet::kNextId), Qt::LeftButton);
  EXPECT_EQ(m_wizard->Flow().CurrentPage(), kStep1Page);
  EXPECT_EQ(sheet.windowTitle(), "Brindle Camera Lumora - Step 1");
  EXPECT_TRUE(Button(CTrayHelperSheet::kBackId)->isEnabled());
}

TEST_F(SheetTest, DonePageRefusesEscapeAndCloseBoxAndClosesWithClose) {
  CTrayHelperSheet& sheet = Open();
  // On the Done page Finish is shown and relabelled Close, while Next and Cancel are hidden.
  WalkTo(kDonePage);
  EXPECT_EQ(sheet.windowTitle(), "Brindle Camera Lumora - Done");
  QPushButton* finish = Button(CTrayHelperSheet::kFinishId);
  EXPECT_TRUE(finish->isVisible());
  EXPECT_EQ(finish->text(), "Close");
  EXPECT_FALSE(Button(CTrayHelperSheet::kNextId)->isVisible());
  EXPECT_FALSE(Button(CTrayHelperSheet::kCancelId)->isVisible());

  // Neither Escape nor close() asks anything here; only the Close button hides the sheet.
  QTest::keyClick(&sheet, Qt::Key_Escape);
  sheet.close();
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_TRUE(Ui.Texts().empty());

  QTest::mouseClick(finish, Qt::LeftButton);
  EXPECT_FALSE(sheet.isVisible());
}

TEST_F(SheetTest, ReturnToStartFromDoneShowsTheWelcomePageAgain) {
  CTrayHelperSheet& sheet = Open();
  WalkTo(kDonePage);
  // Asserts that photos exist first, so the emptying after ReturnToStart is a real change.
  ASSERT_FALSE(Order.Photos.empty());
  sheet.ReturnToStart();
  EXPECT_EQ(sheet.windowTitle(), "Brindle Camera Lumora - Welcome!");
  // An unnamed findChild takes the first stacked widget under the sheet, whose index must be back
  // at the Welcome page.
  EXPECT_EQ(sheet.findChild<QStackedWidget*>()->currentIndex(), kWelcomePage);
  EXPECT_TRUE(Order.Photos.empty());
  EXPECT_TRUE(Button(CTrayHelperSheet::kCancelId)->isVisible());
  EXPECT_TRUE(Button(CTrayHelperSheet::kNextId)->isVisible());
  EXPECT_FALSE(Button(CTrayHelperSheet::kFinishId)->isVisible());
}

TEST_F(SheetTest, Step1OffersNextOnlyWithPrintsAndAsksBeforeGoingBack) {
  Open();
  // The walk from Welcome clicks Next once and stops on page 1 without typing a count, so Step 1
  // opens with no print chosen.
  WalkTo(kStep1Page);
  QPushButton* next = Button(CTrayHelperSheet::kNextId);
  EXPECT_FALSE(next->isEnabled()) << "no print chosen yet";
  auto* count = OnPage<QAbstractSpinBox>("TrayHelperPage2", "1018");
  ASSERT_NE(count, nullptr);
  QTest::keyClicks(count, "2");
  EXPECT_TRUE(next->isEnabled());

  // No keeps page, photos and counts; Yes goes back and empties the photo list.
  const char* const question = "If you go back, all photos will be removed from the list. Are you sure?";
  // With IDNO the question is asked once, and the page, the single photo and its first count of 2
  // all stay.
  Ui.Answers = {IDNO};
  QTest::mouseClick(Button(CTrayHelperSheet::kBackId), Qt::LeftButton);
  EXPECT_EQ(Ui.Texts(), std::vector<std::string>{question});
  EXPECT_EQ(m_wizard->Flow().CurrentPage(), kStep1Page);
  ASSERT_EQ(Order.Photos.size(), 1u);
  EXPECT_EQ(Order.Photos[0]->Quantity[0], 2);
  // With IDYES the flow returns to Welcome and the order's photo list is emptied.
  Ui.Answers = {IDYES};
  QTest::mouseClick(Button(CTrayHelperSheet::kBackId), Qt::LeftButton);
  EXPECT_EQ(m_wizard->Flow().CurrentPage(), kWelcomePage);
  EXPECT_TRUE(Order.Photos.empty());
}

TEST_F(SheetTest, BringToFrontRestoresAMinimisedSheet) {
  CTrayHelperSheet& sheet = Open();
  sheet.showMinimized();
  ASSERT_TRUE(sheet.isMinimized());
  // BringToFront both restores the minimised window and leaves it visible.
  sheet.BringToFront();
  EXPECT_FALSE(sheet.isMinimized());
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(sheet.windowTitle(), "Brindle Camera Lumora - Welcome!") << "the title is put back at once";
}

TEST_F(SheetTest, ResubmissionOpensOnReviewWithBackNotOffered) {
  // Resubmission is set before the wizard is built, and the active page is set before Start, so
  // the sheet opens directly on Step 4.
  Order.Resubmission = true;
  m_wizard = std::make_unique<CLumoraWizard>(Context, &Picker);
  m_wizard->Flow().SetActivePage(kStep4Page);
  m_wizard->Sheet().Start();
  EXPECT_EQ(m_wizard->Sheet().windowTitle(), "Brindle Camera Lumora - Step 4");
  // In a resubmission Back is disabled on Step 4 while Next stays enabled.
  EXPECT_FALSE(Button(CTrayHelperSheet::kBackId)->isEnabled());
  EXPECT_TRUE(Button(CTrayHelperSheet::kNextId)->isEnabled());
}

// A picture whose top row is red and bottom row blue: the decoded image must keep it upright.
TEST_F(SheetTest, LogosAreDecodedUprightAndPaintedOnTheirAreas) {
  // A 3 × 2 picture: filled blue, then the top row painted red, and saved as PNG in the temp
  // folder.
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  for (int x = 0; x < 3; ++x) picture.setPixel(x, 0, qRgb(255, 0, 0));
  const std::string banner = (Temp / "banner.png").string();
  ASSERT_TRUE(picture.save(QString::fromStdString(banner)));
  const QImage decoded = DecodePicture(banner);
  ASSERT_EQ(decoded.size(), QSize(3, 2));
  // Pixel (1,0) must be red and (1,1) blue; a picture decoded bottom-up would swap them.
  EXPECT_EQ(decoded.pixel(1, 0), qRgb(255, 0, 0));
  EXPECT_EQ(decoded.pixel(1, 1), qRgb(0, 0, 255));

  // Both logo paths are set before Open so the new wizard loads them; area 2090 sits on the sheet
  // and 2092 on the Welcome page.
  Catalog.BannerLogo.Path = banner;
  Catalog.SideLogo.Path = banner;
  CTrayHelperSheet& sheet = Open();
  EXPECT_TRUE(sheet.findChild<CLogoArea*>("2090")->HasPicture());
  EXPECT_TRUE(OnPage<CLogoArea>("TrayHelperPage1", "2092")->HasPicture());
  // A path with no file decodes to a null image.
  EXPECT_TRUE(DecodePicture((Temp / "missing.png").string()).isNull());
}
}  // namespace
