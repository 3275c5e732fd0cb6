// The Done page without a window: the confirmation or the failure, the order's facts, pickup against
// shipping, the card with the gateway's answer, and the way on.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "model/LMSession.h"
#include "tests/pages/ReviewBed.h"

namespace {

// Each row is one way the order can end: its inputs (stand-alone mode, a session left behind,
// success, pickup, card number) and the texts the Done page must show.
struct CDoneCase {
  const char* Name;
  bool StandAlone;
  bool SessionLeft;  // a saved session with an item is left behind
  bool Succeeded;
  bool Pickup;
  const char* Card;  // the card number the order was placed with
  const char* Confirmation;
  const char* Action;
  const char* CardLine;
  const char* GatewayText;
};
// Gives gtest the row's Name to print in failure messages instead of raw bytes.
void PrintTo(const CDoneCase& row, std::ostream* os) { *os << row.Name; }

// A sheet whose first five pages accept everything, and the Done page over a placement result the
// test writes.
struct CDoneBed : CReviewBed {
  CSheetFlow DoneFlow;
  // Five pages that accept everything are added ahead of Done. They give the Resubmit and Start
  // Again moves, to kStep3Page and kWelcomePage, real pages to land on.
  std::array<CPageProtocol, 5> Before;
  CPlacementResult Placed;
  CDoneRecordingView View;
  // Declared after Placed and View, which it holds by reference, so both are constructed before
  // it.
  CDonePresenter Page{Context, DoneFlow, View, Placed};

  CDoneBed() {
    for (CPageProtocol& page : Before) DoneFlow.AddPage(page);
    DoneFlow.AddPage(Page);
  }
};

class DoneTexts : public ::testing::Test,
                  protected CDoneBed,
                  public ::testing::WithParamInterface<CDoneCase> {};

TEST_P(DoneTexts, ShowTheOutcomeAndTheOrdersFacts) {
  const CDoneCase& c = GetParam();
  if (c.StandAlone) StandAlone(41);
  // Writes a saved session holding one item where the page looks for it. In every row this is what
  // decides between Resubmit and Start Again after a failure.
  if (c.SessionLeft) {
    CLMSession left;
    left.Items.push_back(std::make_unique<CUploadItem>());
    ASSERT_TRUE(left.Save(SessionPath()));
  }
  CPlacementResult& result = Placed;
  result.Succeeded = c.Succeeded;
  // Only a successful server order gets an order number. In stand-alone rows it stays empty, so a
  // success must be confirmed by ExportNumber, shown as "41".
  result.OrderNumber = c.Succeeded && !c.StandAlone ? "100234" : "";
  result.ExportNumber = 41;
  result.OrderTimeText = "March 01, 2011 at 10:30AM";
  result.GatewayText = "Transaction Approved: 55";
  // Only the card number varies by row. With it empty, the card line and the gateway text are
  // expected to be blank even though GatewayText is set.
  result.Card = {0, c.Card, 11, 6, ""};
  COrderForm& form = Context.Form;
  form.namefirst = "Ann";
  form.namelast = "Lee";
  form.email = "ann@example.com";
  form.pickup = c.Pickup ? 1 : 0;
  form.m_pickup_str = "Main Street";
  form.m_shipmethod_str = "Ground";
  Order.Priced.Totals.Copies = 7;
  // Totals are kept in cents: 891 is shown as "$8.91" and handed to the receipt as 891.
  Order.Priced.Totals.Total = 891;
  Order.CDQuantity = 2;
  DoneFlow.SetActivePage(kDonePage);
  // Opening with Done active shows it without passing through the five pages before it.
  DoneFlow.Open();

  const CDoneContent& done = View.Done;
  EXPECT_EQ(done.Confirmation, c.Confirmation);
  EXPECT_EQ(done.ActionText, c.Action);
  EXPECT_EQ(done.ActionToolTip, std::string(c.Action) == "Resubmit"
                                    ? "Re-submit the print order"
                                    : "Re-start the Wizard to place another print order");
  EXPECT_EQ(done.DateText, "March 01, 2011 at 10:30AM");
  EXPECT_EQ(done.Name, "Ann Lee");
  EXPECT_EQ(done.Email, "ann@example.com");
  EXPECT_EQ(done.Copies, "7");
  EXPECT_EQ(done.Total, "$8.91");
  EXPECT_EQ(done.ShowPickup, c.Pickup);
  EXPECT_EQ(done.PickupAt, c.Pickup ? "Main Street" : "");
  EXPECT_EQ(done.ShipVia, c.Pickup ? "" : "Ground");
  EXPECT_EQ(done.CardLine, c.CardLine);
  EXPECT_EQ(done.GatewayText, c.GatewayText);
  EXPECT_EQ(Order.CDQuantity, 0) << "the next order starts without a CD";
  // Whatever the outcome, Finish reads "Close" and Cancel is hidden.
  EXPECT_EQ(DoneFlow.FinishText(), "Close");
  EXPECT_FALSE(DoneFlow.ButtonVisible(ENavButton::Cancel));

  // The receipt prints the same facts.
  const CReceiptFacts& facts = Page.ReceiptFacts();
  EXPECT_EQ(facts.Confirmation, c.Confirmation);
  EXPECT_EQ(facts.Copies, 7);
  EXPECT_EQ(facts.Total, 891);
  EXPECT_EQ(facts.Pickup, c.Pickup);
  EXPECT_EQ(c.Pickup ? facts.PickupText : facts.ShipViaText, c.Pickup ? "Main Street" : "Ground");

  // The button follows its label: Resubmit returns to Step 3, and Start Again goes back to
  // Welcome.
  Page.ActionPressed();
  EXPECT_EQ(DoneFlow.CurrentPage(), std::string(c.Action) == "Resubmit" ? kStep3Page : kWelcomePage);
}

constexpr const char* kCardLine = "XXXXXXXXXX1111   Dec/2013";
constexpr const char* kApproved = "Transaction Approved: 55";

// The rows show which button each outcome gets. Resubmit comes only with a failed order that left
// a session with an item; a failure without one offers Start Again, and so does a success with a
// session left. The card line and the approval text appear only in rows placed with a card number.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoneTexts,
    ::testing::Values(
        CDoneCase{"ServerOrder", false, false, true, false, "4111111111111111", "100234", "Start Again",
                  kCardLine, kApproved},
        CDoneCase{"FailedOrderLeftInItsSession", false, true, false, false, "4111111111111111",
                  "Error submitting order!", "Resubmit", kCardLine, kApproved},
        CDoneCase{"PickupWithoutCard", false, false, true, true, "", "100234", "Start Again", "", ""},
        CDoneCase{"StandAloneExportNumber", true, true, true, false, "", "41", "Start Again", "", ""},
        CDoneCase{"StandAloneExportNotWritten", true, false, false, true, "", "Error submitting order!",
                  "Start Again", "", ""},
        CDoneCase{"StandAloneExportKeptInItsSession", true, true, false, false, "4111111111111111",
                  "Error submitting order!", "Resubmit", kCardLine, kApproved}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
