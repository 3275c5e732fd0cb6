// The pages' navigation rules on a real sheet flow: buttons offered, Back/Next/Finish/Cancel per
// page, resubmission, return to start, and the Welcome page's text, photos and stored CD quantity.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "model/CardValidation.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "model/OrderForm.h"
#include "pages/AddPhotos.h"
#include "pages/DonePresenter.h"
#include "pages/SheetFlow.h"
#include "pages/Step2Presenter.h"
#include "pages/Step3Presenter.h"
#include "pages/Step4Presenter.h"
#include "pages/WelcomePresenter.h"
#include "platform/ProfileStore.h"
#include "tests/pages/ReviewRecordingViews.h"
#include "tests/pages/Step2RecordingView.h"
#include "tests/pages/Step3RecordingView.h"
#include "tests/pages/WizardTestBed.h"
#include "tests/support/TestSupport.h"

namespace {
// Step 1's place in the flow as the sheet needs it here: Back asks, Next goes on.
class CStep1Double : public CPagePresenter {
 public:
  using CPagePresenter::CPagePresenter;
  bool OnActivate() override {
    m_sheet.ShowButton(ENavButton::Back, true);
    m_sheet.SetWizardButtons(kWizardBack | kWizardNext);
    return true;
  }
  CPageMove OnBack() override {
    // Only IDYES leaves the page. Any other answer, including none queued, keeps the sheet on Step
    // 1.
    return m_context.Ui.MessageBox("go back?", kProgramTitle, EMsgButtons::YesNo, EMsgIcon::Question) == IDYES
               ? CPageMove::Back()
               : CPageMove::StayHere();
  }
};

class PageRulesTest : public ::testing::Test, protected CWizardTestBed {
 protected:
  // Members are built in declaration order, not in the order of this list. m_flow and each view
  // are declared before the presenters that hold them, and m_step4 before m_done, which takes
  // m_step4.Result().
  PageRulesTest()
      : m_welcome(Context, m_flow, Picker),
        m_step1(Context, m_flow),
        m_step2(Context, m_flow, m_step2View),
        m_step3(Context, m_flow, m_step3View),
        m_step4(Context, m_flow, m_step4View),
        m_done(Context, m_flow, m_doneView, m_step4.Result()) {
    // An order placed from the review is exported into the bed's folder: nothing leaves the machine.
    Context.Placement.Xconnect.Enable = true;
    Context.Placement.Xconnect.Folder = Temp.Folder();
    // The profile, the export folder and the pending folder all sit in the bed's temporary folder,
    // so placing an order from Step 4 writes only there.
    Context.Placement.ProfileIniPath = (Temp / "profile.ini").string();
    Context.Placement.PendingFolder = Temp.Folder();
    // Pages are added in wizard order, so their indexes run from 0 (Welcome) to 5 (Done). The
    // tables below give Page and ExpectedPage by these numbers.
    for (CPageProtocol* page :
         std::initializer_list<CPageProtocol*>{&m_welcome, &m_step1, &m_step2, &m_step3, &m_step4, &m_done}) {
      m_flow.AddPage(*page);
    }
  }
  // Stores a form whose fields pass Step 3's checks, with billing taken as the address
  // (m_usebill). The catalogue is set to kPaymentNoCard, so Step 3's Next does not wait for card
  // details.
  void SaveCompleteForm() {
    COrderForm saved;
    saved.email = "jo@example.com";
    saved.namefirst = "Jo";
    saved.namelast = "Bloggs";
    saved.phone = "555 0100";
    saved.address = "1 High St";
    saved.city = "Springfield";
    saved.zip = "12345";
    saved.m_usebill = 1;
    saved.Write(Store);
    TakeFormReuseMarker(Store);
    Catalog.CardsAccepted = kPaymentNoCard;
  }
  void OpenOn(int page) {
    // The page is chosen before Open, so the sheet starts on it instead of on Welcome.
    m_flow.SetActivePage(page);
    m_flow.Open();
  }
  // Declared first, because every presenter below is constructed with a reference to it.
  CSheetFlow m_flow;
  CWelcomePresenter m_welcome;
  CStep1Double m_step1;
  CStep2RecordingView m_step2View;
  CStep2Presenter m_step2;
  CStep3RecordingView m_step3View;
  CStep3Presenter m_step3;
  CStep4RecordingView m_step4View;
  CStep4Presenter m_step4;
  CDoneRecordingView m_doneView;
  CDonePresenter m_done;
};

enum class EPress { Back, Next, Finish, Cancel };

// One press on one page: the answers queued for its questions, where the sheet must end up, and
// the exact questions it must ask.
struct CNavigationCase {
  const char* Name;
  int Page;
  EPress Press;
  std::vector<int> Answers;  // to the questions asked
  int ExpectedPage;          // -1: the sheet closed
  std::vector<std::string> ExpectedQuestions;
};
void PrintTo(const CNavigationCase& row, std::ostream* os) { *os << row.Name; }

class NavigationTable : public PageRulesTest, public ::testing::WithParamInterface<CNavigationCase> {};

TEST_P(NavigationTable, PressOnPage) {
  const CNavigationCase& c = GetParam();
  Context.SourceFolder = Temp.Folder();  // holds one photo, so Welcome's Next needs no dialog
  Photo("holiday.jpg");
  // Step 3 goes on only with a complete form: saved entries that pass, and no card asked for.
  if (c.Page == kStep3Page) SaveCompleteForm();
  OpenOn(c.Page);
  // Every page but Welcome and Step 3/4/Done keeps the previous page's buttons: offer both.
  if (c.Page == kStep2Page) m_flow.SetWizardButtons(kWizardBack | kWizardNext);
  // The scripted UI hands out these answers one per message box, in order. Rows that expect no
  // question queue none.
  Ui.Answers.assign(c.Answers.begin(), c.Answers.end());
  switch (c.Press) {
    case EPress::Back:
      m_flow.Back();
      break;
    case EPress::Next:
      m_flow.Next();
      break;
    case EPress::Finish:
      m_flow.Finish();
      break;
    case EPress::Cancel:
      m_flow.QueryCancel();
      break;
  }
  // A negative ExpectedPage means the sheet must have closed; otherwise it must stay open on that
  // page.
  if (c.ExpectedPage < 0) {
    EXPECT_TRUE(m_flow.IsClosed());
  } else {
    EXPECT_FALSE(m_flow.IsClosed());
    EXPECT_EQ(m_flow.CurrentPage(), c.ExpectedPage);
  }
  // All questions asked are compared, so an extra or missing message box fails the row.
  EXPECT_EQ(Ui.Texts(), c.ExpectedQuestions);
  // No row may open the photo dialog. Welcome's Next finds the photo in SourceFolder, and the
  // other pages have no reason to open it.
  EXPECT_EQ(Picker.Shown, 0);
}

// The only question these rows expect. No Step 1 Back row is in the table, so its "go back?" is
// not listed.
const std::vector<std::string> kQuit = {"Are you sure you want to quit the wizard?"};

// Welcome ignores Back. Done ignores Next and Back, and refuses Cancel without asking even with
// IDYES queued. Cancel elsewhere asks kQuit, and only IDYES closes the sheet.
INSTANTIATE_TEST_SUITE_P(
    Pages, NavigationTable,
    ::testing::Values(CNavigationCase{"WelcomeNextWithPhotos", 0, EPress::Next, {}, 1, {}},
                      CNavigationCase{"WelcomeBackIsNotOffered", 0, EPress::Back, {}, 0, {}},
                      CNavigationCase{"WelcomeCancelNo", 0, EPress::Cancel, {IDNO}, 0, kQuit},
                      CNavigationCase{"WelcomeCancelYes", 0, EPress::Cancel, {IDYES}, -1, kQuit},
                      CNavigationCase{"Step1CancelNo", 1, EPress::Cancel, {IDNO}, 1, kQuit},
                      CNavigationCase{"Step2Back", 2, EPress::Back, {}, 1, {}},
                      CNavigationCase{"Step2Next", 2, EPress::Next, {}, 3, {}},
                      CNavigationCase{"Step2CancelYes", 2, EPress::Cancel, {IDYES}, -1, kQuit},
                      CNavigationCase{"Step3Back", 3, EPress::Back, {}, 2, {}},
                      CNavigationCase{"Step3Next", 3, EPress::Next, {}, 4, {}},
                      CNavigationCase{"Step3CancelNo", 3, EPress::Cancel, {IDNO}, 3, kQuit},
                      CNavigationCase{"Step4Back", 4, EPress::Back, {}, 3, {}},
                      CNavigationCase{"Step4Next", 4, EPress::Next, {}, 5, {}},
                      CNavigationCase{"Step4CancelYes", 4, EPress::Cancel, {IDYES}, -1, kQuit},
                      CNavigationCase{"DoneNextIsNotOffered", 5, EPress::Next, {}, 5, {}},
                      CNavigationCase{"DoneBackIsNotOffered", 5, EPress::Back, {}, 5, {}},
                      CNavigationCase{"DoneCancelIsRefusedSilently", 5, EPress::Cancel, {IDYES}, 5, {}},
                      CNavigationCase{"DoneCloseEndsTheSheet", 5, EPress::Finish, {}, -1, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// What a page offers once activated: Back, Next and Finish are checked for being enabled, and
// Cancel for being shown.
struct CButtonsCase {
  const char* Name;
  int Page;
  bool Resubmission;
  bool Back, Next, Finish, CancelShown;  // enabled (or, for Cancel, shown)
};
void PrintTo(const CButtonsCase& row, std::ostream* os) { *os << row.Name; }

class OfferedButtons : public PageRulesTest, public ::testing::WithParamInterface<CButtonsCase> {};

TEST_P(OfferedButtons, OnActivation) {
  const CButtonsCase& c = GetParam();
  // Set before the page opens, because Step 4 decides on activation whether Back is enabled.
  Order.Resubmission = c.Resubmission;
  OpenOn(c.Page);
  EXPECT_EQ(m_flow.ButtonEnabled(ENavButton::Back), c.Back);
  EXPECT_EQ(m_flow.ButtonEnabled(ENavButton::Next), c.Next);
  EXPECT_EQ(m_flow.ButtonEnabled(ENavButton::Finish), c.Finish);
  EXPECT_EQ(m_flow.ButtonVisible(ENavButton::Cancel), c.CancelShown);
}

// A resubmission disables Step 4's Back. Done enables Finish alone and hides Cancel, the reverse
// of every other page listed.
INSTANTIATE_TEST_SUITE_P(Pages, OfferedButtons,
                         ::testing::Values(CButtonsCase{"Welcome", 0, false, false, true, false, true},
                                           CButtonsCase{"Step3", 3, false, true, true, false, true},
                                           CButtonsCase{"Step4", 4, false, true, true, false, true},
                                           CButtonsCase{"Step4Resubmission", 4, true, false, true, false,
                                                        true},
                                           CButtonsCase{"Done", 5, false, false, false, true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PageRulesTest, DoneLabelsFinishCloseAndWelcomeShowsCancelAgain) {
  // A photo is put in the order first, to show that going back to Welcome empties it.
  Order.Photos.push_back(MakePhotoFromFile(Photo("left-over.jpg")));
  OpenOn(kDonePage);
  EXPECT_EQ(m_flow.FinishText(), "Close");
  // Returning to start lands on Welcome, which clears the photos and brings back its own buttons:
  // Cancel shown, Next enabled, Finish hidden.
  m_flow.ReturnToStart();
  EXPECT_EQ(m_flow.CurrentPage(), kWelcomePage);
  EXPECT_TRUE(Order.Photos.empty()) << "the Welcome page starts the order afresh";
  EXPECT_TRUE(m_flow.ButtonVisible(ENavButton::Cancel));
  EXPECT_TRUE(m_flow.ButtonEnabled(ENavButton::Next));
  EXPECT_FALSE(m_flow.ButtonVisible(ENavButton::Finish));
}

TEST_F(PageRulesTest, ResubmissionOpensOnReviewWithoutBack) {
  Order.Resubmission = true;
  OpenOn(kStep4Page);
  EXPECT_EQ(m_flow.CurrentPage(), kStep4Page);
  EXPECT_EQ(m_flow.Title(), "Brindle Camera Lumora - Step 4");
  // Back is disabled in a resubmission, so pressing it leaves the sheet on Step 4.
  m_flow.Back();
  EXPECT_EQ(m_flow.CurrentPage(), kStep4Page);
}

TEST_F(PageRulesTest, StepOneBackAnsweredNoKeepsPhotos) {
  // Context.SourceFolder is not set here, so Welcome's Next opens the picker, which returns the
  // one queued choice.
  Picker.Choices.push_back({Photo("a.jpg")});
  OpenOn(kWelcomePage);
  m_flow.Next();
  ASSERT_EQ(m_flow.CurrentPage(), kStep1Page);
  // A no keeps Step 1 and the chosen photo; the yes that follows goes back, and Welcome empties
  // the order.
  Ui.Answers = {IDNO};
  m_flow.Back();
  EXPECT_EQ(m_flow.CurrentPage(), kStep1Page);
  EXPECT_EQ(Order.Photos.size(), 1u);
  Ui.Answers = {IDYES};
  m_flow.Back();
  EXPECT_EQ(m_flow.CurrentPage(), kWelcomePage);
  EXPECT_TRUE(Order.Photos.empty());
}

// Welcome page: the first photos.

TEST_F(PageRulesTest, WelcomeNextWithoutPhotosRunsAddPhotosUntilOneIsChosen) {
  OpenOn(kWelcomePage);
  m_flow.Next();  // the dialog is cancelled
  // With no choice queued, the picker's first showing is a cancel, and Next stays on Welcome.
  EXPECT_EQ(Picker.Shown, 1);
  EXPECT_EQ(m_flow.CurrentPage(), kWelcomePage);
  EXPECT_TRUE(Order.Photos.empty());

  Picker.Choices = {{}, {Photo("b.jpg"), Photo("c.png")}};  // OK without a file asks again
  m_flow.Next();
  // Three showings in all: the earlier cancel, then the empty OK that asks again, then the
  // two-photo choice that lets Next through.
  EXPECT_EQ(Picker.Shown, 3);
  EXPECT_EQ(m_flow.CurrentPage(), kStep1Page);
  ASSERT_EQ(Order.Photos.size(), 2u);
  // Photos are kept in the order chosen, so c.png is second.
  EXPECT_EQ(Order.Photos[1]->FileName, "c.png");
}

TEST_F(PageRulesTest, WelcomeRefillsFromTheSourceFolderOnEveryVisit) {
  const std::string folder = Temp.Folder() + "pictures/";
  std::filesystem::create_directories(folder);
  WriteFileBytes(folder + "one.jpg", "1");
  WriteFileBytes(folder + "two.gif", "2");
  Context.SourceFolder = folder;
  OpenOn(kWelcomePage);
  // Opening Welcome scans SourceFolder and fills the order with both files, with no dialog.
  EXPECT_EQ(Order.Photos.size(), 2u);

  m_flow.Next();
  ASSERT_EQ(m_flow.CurrentPage(), kStep1Page);
  // A photo added after leaving Welcome must not survive a return to it.
  AppendPhotos(Order, {Photo("added-on-step1.jpg")});
  Ui.Answers = {IDYES};
  m_flow.Back();
  ASSERT_EQ(m_flow.CurrentPage(), kWelcomePage);
  ASSERT_EQ(Order.Photos.size(), 2u) << "emptied and refilled, not appended to";
  EXPECT_EQ(Order.Photos[0]->FileName, "one.jpg");
  EXPECT_EQ(Order.Photos[1]->FileName, "two.gif");
  m_flow.Next();
  EXPECT_EQ(m_flow.CurrentPage(), kStep1Page);
  // The folder supplied the photos on both visits, so the picker never opened.
  EXPECT_EQ(Picker.Shown, 0);
}

TEST_F(PageRulesTest, WelcomeClearsTheStoredCdQuantityAndShowsTheVersion) {
  COrderForm form = COrderForm::Read(Store);
  form.cdqty = 3;
  form.email = "ann@example.com";
  // A CD quantity of 3 is stored beside another field, to show that Welcome resets only the
  // quantity.
  ASSERT_TRUE(form.Write(Store));
  OpenOn(kWelcomePage);
  const COrderForm after = COrderForm::Read(Store);
  // Opening Welcome writes the stored cdqty back as 0 and keeps the email.
  EXPECT_EQ(after.cdqty, 0);
  EXPECT_EQ(after.email, "ann@example.com");
  EXPECT_EQ(m_welcome.VersionText(), "3.3.6");
}

// Welcome page: the welcome text.

struct CIntroCase {
  const char* Name;
  const char* IniLine;   // Profile section line, "" for none
  const char* FileName;  // intro file written in the temporary folder, nullptr for none
  std::string FileBytes;
  std::string Expected;  // "" stands for the built-in text
};
void PrintTo(const CIntroCase& row, std::ostream* os) { *os << row.Name; }

class WelcomeText : public ::testing::TestWithParam<CIntroCase> {};

TEST_P(WelcomeText, FromTheIntroFileOrBuiltIn) {
  const CIntroCase& c = GetParam();
  CTempFolder temp;
  // The intro file is written only for rows that name one. The MissingFile and FolderInsteadOfFile
  // rows point at things that are not a file.
  if (c.FileName != nullptr) WriteFileBytes(temp / c.FileName, c.FileBytes);
  std::string line = c.IniLine;
  const std::string marker = "$DIR/";
  // "$DIR/" in the line is replaced by the temporary folder's path, which already ends in a
  // separator, so the key names an absolute path.
  if (auto at = line.find(marker); at != std::string::npos) line.replace(at, marker.size(), temp.Folder());
  // The profile gets a [Profile] section with CRLF line ends. In the NoKey row the line under it
  // is empty.
  WriteFileBytes(temp / "profile.ini", "[Profile]\r\n" + line + "\r\n");
  const std::string builtIn =
      "Welcome to Brindle Camera Lumora - the easiest way to get great photo-lab quality prints of your "
      "digital memories.\r\n\r\nMove your mouse pointer over buttons and controls for help.\r\n\r\n"
      "Please click Next to select your photos.";
  // An empty Expected selects the built-in text, so fallback rows need not repeat it.
  const std::string expected = c.Expected.empty() ? builtIn : c.Expected;
  EXPECT_EQ(ReadWelcomeText((temp / "profile.ini").string()), expected);
}

// A readable file is returned byte for byte, CRLF included. An empty file, a missing file or a
// folder falls back to the built-in text. A longer file is cut to its first 16384 bytes, so
// "beyond" is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, WelcomeText,
    ::testing::Values(CIntroCase{"NoKey", "", nullptr, "", ""},
                      CIntroCase{"FileAsWritten", "IntroTextFile=$DIR/intro.txt", "intro.txt",
                                 "Hello\r\nthere", "Hello\r\nthere"},
                      CIntroCase{"EmptyFile", "IntroTextFile=$DIR/intro.txt", "intro.txt", "", ""},
                      CIntroCase{"MissingFile", "IntroTextFile=$DIR/gone.txt", nullptr, "", ""},
                      CIntroCase{"FolderInsteadOfFile", "IntroTextFile=$DIR/", nullptr, "", ""},
                      CIntroCase{"LongFileCutAtTheLimit", "IntroTextFile=$DIR/long.txt", "long.txt",
                                 std::string(16384, 'a') + "beyond", std::string(16384, 'a')}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
