// The sheet's page flow with scripted pages: lazy initialisation, moves, buttons, captions, closing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/SheetFlow.h"

namespace {
// A page that writes every call into a shared log and answers as scripted.
class CScriptedPage : public CPageProtocol {
 public:
  // Every page holds a reference to the fixture's one log, so the log shows calls from all pages
  // in the order they happened. The fixture declares m_log before m_pages, so the log outlives the
  // pages.
  CScriptedPage(int index, std::vector<std::string>& log) : m_index(index), m_log(log) {}

  // By default each answer is the plain move and each permission is granted; a test changes only
  // the answer or permission it checks.
  CPageMove Back = CPageMove::Back();
  CPageMove Next = CPageMove::Forward();
  bool MayLeave = true;
  bool MayFinish = true;
  bool MayCancel = true;
  // Runs inside OnActivate, so any buttons or page request it sends reach the flow while that page
  // is being activated.
  std::function<void()> WhenActivated;  // e.g. the buttons the page offers
  // Runs before the answer is returned, so a request made here reaches the flow while it is still
  // handling the press.
  std::function<void()> During;         // runs inside Back/Next, like an event handled during a question

  void OnInitialise() override { Log("init"); }
  // Logs before the hook runs, so "activate" comes before anything the hook causes, and always
  // reports success.
  bool OnActivate() override {
    Log("activate");
    if (WhenActivated) WhenActivated();
    return true;
  }
  // Logs "leave" even when MayLeave is false, so a refused move still shows the flow asked the
  // page.
  bool OnDeactivate() override {
    Log("leave");
    return MayLeave;
  }
  CPageMove OnBack() override {
    Log("back");
    if (During) During();
    return Back;
  }
  CPageMove OnNext() override {
    Log("next");
    if (During) During();
    return Next;
  }
  // Finish and cancel answers are not logged, so the log holds only initialisation, activation,
  // leaving and the Back/Next questions.
  bool OnFinish() override { return MayFinish; }
  bool OnQueryCancel() override { return MayCancel; }

 private:
  // Entries read "<call> <index>", for example "init 1" when page 1 is initialised.
  void Log(const char* what) { m_log.push_back(std::string(what) + " " + std::to_string(m_index)); }
  int m_index;
  std::vector<std::string>& m_log;
};

// Keeps what the window would show.
class CRecordingView : public CSheetView {
 public:
  int ShownPage = -1;
  std::string Title;
  std::string FinishText;
  bool Closed = false;
  struct State {
    bool Visible = false, Enabled = false;
  };
  // Indexed by the ENavButton value cast to int; each call replaces the visibility and enablement
  // last sent for that button.
  State Buttons[4];

  void ShowPage(int index) override { ShownPage = index; }
  void ShowButton(ENavButton button, bool visible, bool enabled) override {
    Buttons[static_cast<int>(button)] = {visible, enabled};
  }
  void SetFinishText(const std::string& text) override { FinishText = text; }
  void SetTitle(const std::string& text) override { Title = text; }
  void CloseSheet() override { Closed = true; }
};

class SheetFlowTest : public ::testing::Test {
 protected:
  // Every page offers Back and Next when activated, unless a test replaces its WhenActivated
  // before that page first activates. The view is attached only after all pages are added.
  SheetFlowTest() {
    for (int i = 0; i < kSheetPageCount; ++i) {
      m_pages.push_back(std::make_unique<CScriptedPage>(i, m_log));
      m_pages.back()->WhenActivated = [this] { m_flow.SetWizardButtons(kWizardBack | kWizardNext); };
      m_flow.AddPage(*m_pages.back());
    }
    m_flow.SetView(&m_view);
  }
  CScriptedPage& Page(int i) { return *m_pages[static_cast<std::size_t>(i)]; }
  // Opens on page start (log cleared afterwards).
  void OpenOn(int start) {
    // The page is chosen before Open, so the flow opens straight onto it. The log is cleared so
    // that each test checks only the calls its own presses cause.
    m_flow.SetActivePage(start);
    m_flow.Open();
    m_log.clear();
  }

  std::vector<std::string> m_log;
  std::vector<std::unique_ptr<CScriptedPage>> m_pages;
  CSheetFlow m_flow;
  CRecordingView m_view;
};

// Before Open the view has no title, but the flow already reports the fallback caption.
TEST_F(SheetFlowTest, EachPageIsInitialisedOnceJustBeforeItsFirstActivation) {
  EXPECT_EQ(m_view.Title, "");
  EXPECT_EQ(m_flow.Title(), "Wizard");
  m_flow.Open();
  m_flow.Next();
  m_flow.Back();
  m_flow.Next();
  // Each page is initialised only on its first activation. The second visits to pages 0 and 1 log
  // no "init". On every move the current page answers first, then it is left, then the target is
  // activated.
  EXPECT_EQ(m_log, (std::vector<std::string>{"init 0", "activate 0",                       // Open
                                             "next 0", "leave 0", "init 1", "activate 1",  // Next
                                             "back 1", "leave 1", "activate 0",            // Back
                                             "next 0", "leave 0", "activate 1"}))          // Next
      << ::testing::PrintToString(m_log);
}

// One row per answer. Expected is the page that both the flow and the view must show afterwards.
struct CMoveCase {
  const char* Name;
  int From;
  bool PressNext;  // else Back
  CPageMove Answer;
  bool MayLeave;
  int Expected;
};
// Makes gtest print a failing row by its name.
void PrintTo(const CMoveCase& row, std::ostream* os) { *os << row.Name; }

class SheetMoveTest : public SheetFlowTest, public ::testing::WithParamInterface<CMoveCase> {};

TEST_P(SheetMoveTest, LandsOnThePageTheAnswerNames) {
  const CMoveCase& c = GetParam();
  OpenOn(c.From);
  // Both answers are set, so the row behaves the same whichever button it presses.
  Page(c.From).Back = Page(c.From).Next = c.Answer;
  Page(c.From).MayLeave = c.MayLeave;
  if (c.PressNext) {
    m_flow.Next();
  } else {
    m_flow.Back();
  }
  EXPECT_EQ(m_flow.CurrentPage(), c.Expected);
  EXPECT_EQ(m_view.ShownPage, c.Expected);
  // The caption follows the page shown, taken from SheetCaption of the expected index.
  EXPECT_EQ(m_flow.Title(), SheetCaption(c.Expected));
}

// With six pages (0 to 5), To(6) and To(-1) leave the page unchanged. Back on page 0 and Forward
// on page 5 also have nowhere to go. A page whose OnDeactivate refuses stays current even with a
// Forward answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, SheetMoveTest,
    ::testing::Values(CMoveCase{"NextGoesOn", 2, true, CPageMove::Forward(), true, 3},
                      CMoveCase{"BackGoesToThePreviousPage", 2, false, CPageMove::Back(), true, 1},
                      CMoveCase{"StayKeepsThePage", 3, true, CPageMove::StayHere(), true, 3},
                      CMoveCase{"NamedPageIsTaken", 5, false, CPageMove::To(3), true, 3},
                      CMoveCase{"NamedPageOutsideTheSheetIsIgnored", 2, true, CPageMove::To(6), true, 2},
                      CMoveCase{"NegativePageIsIgnored", 2, true, CPageMove::To(-1), true, 2},
                      CMoveCase{"NoPageBeforeTheFirst", 0, false, CPageMove::Back(), true, 0},
                      CMoveCase{"NoPageAfterTheLast", 5, true, CPageMove::Forward(), true, 5},
                      CMoveCase{"PageThatMayNotBeLeftStays", 2, true, CPageMove::Forward(), false, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

// Page 4 offers only Next. Back is still visible but disabled, and pressing it neither moves the
// flow nor asks the page anything.
TEST_F(SheetFlowTest, ButtonsNotOfferedDoNothing) {
  Page(4).WhenActivated = [this] { m_flow.SetWizardButtons(kWizardNext); };
  OpenOn(4);
  EXPECT_TRUE(m_view.Buttons[0].Visible);
  EXPECT_FALSE(m_view.Buttons[0].Enabled);
  m_flow.Back();
  EXPECT_EQ(m_flow.CurrentPage(), 4);
  EXPECT_TRUE(m_log.empty()) << "the page must not even be asked";
  m_flow.Finish();  // Finish is not offered either
  EXPECT_FALSE(m_flow.IsClosed());
}

// When Finish is offered, Next is hidden. Cancel, hidden by the page, is reported hidden by both
// the flow and the view.
TEST_F(SheetFlowTest, FinishTakesNextsPlaceAndHiddenButtonsCannotBePressed) {
  Page(5).WhenActivated = [this] {
    m_flow.SetWizardButtons(kWizardFinish);
    m_flow.SetFinishText("Close");
    m_flow.ShowButton(ENavButton::Cancel, false);
  };
  OpenOn(5);
  EXPECT_FALSE(m_flow.ButtonVisible(ENavButton::Next));
  EXPECT_TRUE(m_flow.ButtonVisible(ENavButton::Finish));
  EXPECT_FALSE(m_flow.ButtonVisible(ENavButton::Cancel));
  EXPECT_FALSE(m_view.Buttons[static_cast<int>(ENavButton::Next)].Visible);
  EXPECT_TRUE(m_view.Buttons[static_cast<int>(ENavButton::Finish)].Enabled);
  EXPECT_FALSE(m_view.Buttons[static_cast<int>(ENavButton::Cancel)].Visible);
  EXPECT_EQ(m_view.FinishText, "Close");
  // Next is hidden here, so pressing it reaches no page.
  m_flow.Next();
  EXPECT_TRUE(m_log.empty());

  // Back on a page that offers Next again, Next shows in Finish's place.
  m_flow.ReturnToStart();
  // Page 0's hook offers Back and Next again, so Next reappears and Finish is hidden.
  EXPECT_TRUE(m_flow.ButtonVisible(ENavButton::Next));
  EXPECT_FALSE(m_flow.ButtonVisible(ENavButton::Finish));
}

// The flow closes only after OnFinish agrees. A refusal leaves the view open and Finish can be
// pressed again.
TEST_F(SheetFlowTest, FinishClosesOnlyWhenThePageAgrees) {
  Page(5).WhenActivated = [this] { m_flow.SetWizardButtons(kWizardFinish); };
  OpenOn(5);
  Page(5).MayFinish = false;
  m_flow.Finish();
  EXPECT_FALSE(m_view.Closed);
  Page(5).MayFinish = true;
  m_flow.Finish();
  EXPECT_TRUE(m_view.Closed);
  EXPECT_TRUE(m_flow.IsClosed());
}

// After a cancel is accepted the flow counts as closed: later Next and ReturnToStart neither move
// it nor call any page.
TEST_F(SheetFlowTest, CancelClosesOnlyWhenThePageAgreesAndNothingMovesAfterwards) {
  OpenOn(2);
  Page(2).MayCancel = false;
  EXPECT_FALSE(m_flow.QueryCancel());
  EXPECT_FALSE(m_view.Closed);
  Page(2).MayCancel = true;
  EXPECT_TRUE(m_flow.QueryCancel());
  EXPECT_TRUE(m_view.Closed);
  m_flow.Next();
  m_flow.ReturnToStart();
  EXPECT_EQ(m_flow.CurrentPage(), 2);
  EXPECT_TRUE(m_log.empty());
}

// Before Open, the current page is -1 and the request only records where to start. No page is
// initialised until Open.
TEST_F(SheetFlowTest, PageAskedForBeforeOpeningIsTheStartPage) {
  m_flow.SetActivePage(4);
  EXPECT_EQ(m_flow.CurrentPage(), -1);
  EXPECT_TRUE(m_log.empty());
  m_flow.Open();
  EXPECT_EQ(m_flow.CurrentPage(), 4);
  EXPECT_EQ(m_log, (std::vector<std::string>{"init 4", "activate 4"}));
}

// Leaving page 5 for page 0 initialises page 0 on its first activation. When page 0 is already
// current, it is left and activated again, with no second init.
TEST_F(SheetFlowTest, ReturnToStartLeavesAnyPageForTheWelcomePage) {
  OpenOn(5);
  m_flow.ReturnToStart();
  EXPECT_EQ(m_flow.CurrentPage(), 0);
  EXPECT_EQ(m_view.Title, "Brindle Camera Lumora - Welcome!");
  EXPECT_EQ(m_log, (std::vector<std::string>{"leave 5", "init 0", "activate 0"}));
  // On the Welcome page itself it starts the page afresh.
  m_log.clear();
  m_flow.ReturnToStart();
  EXPECT_EQ(m_log, (std::vector<std::string>{"leave 0", "activate 0"}));
}

// The request made inside OnNext is held. The Forward answer is carried out first (page 3 is
// initialised and activated), then page 3 is left for page 0.
TEST_F(SheetFlowTest, RequestArrivingWhilePageAnswersRunsAfterTheAnswer) {
  // "Return to start" comes in while Step 2's Next is still asking a question; the Next answer
  // moves on first, then the Welcome page becomes current: the later request wins.
  OpenOn(2);
  Page(2).During = [this] { m_flow.ReturnToStart(); };
  m_flow.Next();
  EXPECT_EQ(m_flow.CurrentPage(), 0);
  EXPECT_EQ(m_log, (std::vector<std::string>{"next 2", "leave 2", "init 3", "activate 3", "leave 3", "init 0",
                                             "activate 0"}));
}

// A page request made during page 3's activation is carried out after it, and the view ends on
// page 1.
TEST_F(SheetFlowTest, PageAskedForDuringActivationFollowsIt) {
  Page(3).WhenActivated = [this] { m_flow.SetActivePage(1); };
  OpenOn(2);
  m_flow.Next();
  EXPECT_EQ(m_flow.CurrentPage(), 1);
  EXPECT_EQ(m_view.ShownPage, 1);
}

// The Next press stays on page 1 because the page refuses to be left. ReturnToStart still reaches
// page 0 while MayLeave remains false.
TEST_F(SheetFlowTest, ReturnToStartLeavesEvenAPageThatRefusesToBeLeft) {
  // Another program asks for the Welcome page: the page is abandoned, not asked.
  OpenOn(1);
  Page(1).MayLeave = false;
  m_flow.Next();
  EXPECT_EQ(m_flow.CurrentPage(), 1);
  m_flow.ReturnToStart();
  EXPECT_EQ(m_flow.CurrentPage(), 0);
}

// What a press or request does while a page holds the sheet busy, and once the hold ends.
struct CHeldCase {
  const char* Name;
  std::function<void(CSheetFlow&)> Act;
  int PageWhileHeld;
  int PageAfterRelease;
  bool ClosedAfterRelease;
};
void PrintTo(const CHeldCase& row, std::ostream* os) { *os << row.Name; }

class SheetHeldTest : public SheetFlowTest, public ::testing::WithParamInterface<CHeldCase> {};

// While the sheet is held, all four buttons are disabled in the view, presses are refused without
// asking any page, and page requests are kept until HoldBusy(false) carries them out.
TEST_P(SheetHeldTest, PressesAreRefusedAndPageRequestsWait) {
  const CHeldCase& c = GetParam();
  // Page 5 offers Back too, so the Back-enabled check after release also holds for the row that
  // lands on page 5.
  Page(5).WhenActivated = [this] { m_flow.SetWizardButtons(kWizardBack | kWizardFinish); };
  OpenOn(2);
  m_flow.HoldBusy(true);
  EXPECT_TRUE(m_flow.IsBusy());
  for (int b = 0; b < 4; ++b) EXPECT_FALSE(m_view.Buttons[b].Enabled) << b;
  c.Act(m_flow);
  EXPECT_EQ(m_flow.CurrentPage(), c.PageWhileHeld);
  EXPECT_FALSE(m_view.Closed);
  EXPECT_TRUE(m_log.empty()) << "no page may be asked while held: " << ::testing::PrintToString(m_log);
  m_flow.HoldBusy(false);
  EXPECT_FALSE(m_flow.IsBusy());
  EXPECT_TRUE(m_flow.ButtonEnabled(ENavButton::Back));
  EXPECT_EQ(m_flow.CurrentPage(), c.PageAfterRelease);
  EXPECT_EQ(m_view.Closed, c.ClosedAfterRelease);
}

// Back, Next and Cancel are dropped, so the page stays at 2 after release. ReturnToStart and
// SetActivePage(5) run on release and land on 0 and 5.
INSTANTIATE_TEST_SUITE_P(
    Holds, SheetHeldTest,
    ::testing::Values(
        CHeldCase{"BackRefused", [](CSheetFlow& f) { f.Back(); }, 2, 2, false},
        CHeldCase{"NextRefused", [](CSheetFlow& f) { f.Next(); }, 2, 2, false},
        CHeldCase{"CancelRefused", [](CSheetFlow& f) { EXPECT_FALSE(f.QueryCancel()); }, 2, 2, false},
        CHeldCase{"ReturnToStartWaitsForTheRelease", [](CSheetFlow& f) { f.ReturnToStart(); }, 2, 0, false},
        CHeldCase{"PageRequestWaitsForTheRelease", [](CSheetFlow& f) { f.SetActivePage(5); }, 2, 5, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Holds nest: two HoldBusy(true) calls need two releases, and the waiting ReturnToStart runs only
// at the second.
TEST_F(SheetFlowTest, NestedHoldsEndWithTheLastRelease) {
  OpenOn(3);
  m_flow.HoldBusy(true);
  m_flow.HoldBusy(true);
  m_flow.ReturnToStart();
  m_flow.HoldBusy(false);
  EXPECT_EQ(m_flow.CurrentPage(), 3);
  m_flow.HoldBusy(false);
  EXPECT_EQ(m_flow.CurrentPage(), 0);
}

// Index 0 to kSheetPageCount - 1 give the page captions; any other index, such as -1 or 6, gives
// "Wizard".
TEST(SheetCaption, EveryPageHasItsOwnTitle) {
  const std::vector<std::string> expected = {
      "Brindle Camera Lumora - Welcome!", "Brindle Camera Lumora - Step 1", "Brindle Camera Lumora - Step 2",
      "Brindle Camera Lumora - Step 3",   "Brindle Camera Lumora - Step 4", "Brindle Camera Lumora - Done"};
  for (int i = 0; i < kSheetPageCount; ++i) EXPECT_EQ(SheetCaption(i), expected[static_cast<std::size_t>(i)]);
  EXPECT_EQ(SheetCaption(-1), "Wizard");
  EXPECT_EQ(SheetCaption(kSheetPageCount), "Wizard");
}
}  // namespace
