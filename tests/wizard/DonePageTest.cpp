// The Done page's window driven through its controls' ids: the texts of a failed order, the
// receipt's buttons and the button that leads on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <array>
#include <memory>

#include "tests/pages/ReviewBed.h"
#include "wizard/TrayHelperPage5.h"

namespace {

// Each test sets m_placed and Context.Form first, then calls Open, which builds the Done page from
// them and shows it as the active page of m_flow.
class DoneWindow : public ::testing::Test, protected CReviewBed {
 protected:
  CSheetFlow m_flow;
  // Five default protocols are added to the flow ahead of the Done page, so the Done page is the
  // sixth page added.
  std::array<CPageProtocol, 5> m_before;
  CPlacementResult m_placed;
  std::unique_ptr<CTrayHelperPage5> m_page;

  // The earlier pages must be added before the Done page's own protocol so they come before it in
  // the flow; processEvents lets work posted while showing and opening run before a test reads any
  // control.
  void Open() {
    m_page = std::make_unique<CTrayHelperPage5>(Context, m_flow, m_placed);
    for (CPageProtocol& page : m_before) m_flow.AddPage(page);
    m_flow.AddPage(m_page->Protocol());
    m_page->show();
    m_flow.SetActivePage(kDonePage);
    m_flow.Open();
    QCoreApplication::processEvents();
  }
  // Label ids are numeric object names, built with QString::number; findChild gives null when no
  // such label exists, and the tests use the result unchecked.
  QLabel* Label(int id) const { return m_page->findChild<QLabel*>(QString::number(id)); }
  QPushButton* Button(const char* id) const { return m_page->findChild<QPushButton*>(id); }
};

// Succeeded is left unset, so the page shows the failure texts, the gateway message and the card
// line with all but the last four digits masked.
TEST_F(DoneWindow, FailedOrderOffersResubmitWhichLeadsToTheForm) {
  CLMSession left;
  left.Items.push_back(std::make_unique<CUploadItem>());
  ASSERT_TRUE(left.Save(SessionPath()));
  m_placed.Card = {0, "4111111111111111", 0, 3, ""};
  m_placed.GatewayText = "Transaction Approved: 9";
  Context.Form.pickup = 1;
  Context.Form.m_pickup_str = "Main Street";
  Open();

  EXPECT_EQ(Label(1130)->text(), "Error submitting order!");
  EXPECT_EQ(Label(1059)->text(), "Main Street");
  EXPECT_FALSE(Label(1084)->isHidden());
  EXPECT_TRUE(Label(1082)->isHidden());
  EXPECT_EQ(Label(1086)->text(), "XXXXXXXXXX1111   Jan/2010");
  EXPECT_EQ(Label(1087)->text(), "Transaction Approved: 9");
  QPushButton* action = Button(CTrayHelperPage5::kActionId);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), "Resubmit");
  EXPECT_EQ(action->toolTip(), "Re-submit the print order");
  QPushButton* print = Button(CTrayHelperPage5::kPrintId);
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print->toolTip(), "Print a summary of your order");
  EXPECT_FALSE(print->accessibleName().isEmpty());
  EXPECT_EQ(m_flow.FinishText(), "Close");
  // On this page QueryCancel answers false, so the sheet's close box is refused.
  EXPECT_FALSE(m_flow.QueryCancel()) << "the close box is refused";

  // Resubmit sends the flow back to kStep3Page rather than closing it.
  QTest::mouseClick(action, Qt::LeftButton);
  EXPECT_EQ(m_flow.CurrentPage(), kStep3Page);
}

// With Succeeded set, label 1130 shows the order number instead of the error text, and the card
// line stays hidden because m_placed.Card is never filled.
TEST_F(DoneWindow, PlacedOrderOffersStartAgain) {
  m_placed.Succeeded = true;
  m_placed.OrderNumber = "100234";
  Open();

  EXPECT_EQ(Label(1130)->text(), "100234");
  EXPECT_TRUE(Label(1086)->isHidden()) << "no card, no card line";
  QPushButton* action = Button(CTrayHelperPage5::kActionId);
  EXPECT_EQ(action->text(), "Start Again");
  EXPECT_EQ(action->toolTip(), "Re-start the Wizard to place another print order");
  QTest::mouseClick(action, Qt::LeftButton);
  EXPECT_EQ(m_flow.CurrentPage(), kWelcomePage);
}

}  // namespace
