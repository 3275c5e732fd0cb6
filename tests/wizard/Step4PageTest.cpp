// The review page's window driven through its controls' ids: the order lines with "(more)", pickup
// against shipping, the pre-flight list, and Next placing the order on to the Done page.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <array>
#include <memory>

#include "tests/pages/ReviewBed.h"
#include "wizard/TrayHelperPage4.h"
#include "wizard/TrayHelperPage5.h"

namespace {

// The review and Done windows on a sheet whose first four pages accept everything.
class Step4Window : public ::testing::Test, protected CReviewBed {
 protected:
  CSheetFlow m_flow;
  std::array<CPageProtocol, 4> m_before;
  std::unique_ptr<CTrayHelperPage4> m_review;
  std::unique_ptr<CTrayHelperPage5> m_done;

  // Tests fill Context first. The review page is built before the Done page because Done is handed
  // the review presenter's Result. The protocols go into the flow in wizard order, the flow is
  // opened on the review page, and pending events are run so the labels hold their texts before
  // any check.
  void Open() {
    m_review = std::make_unique<CTrayHelperPage4>(Context, m_flow);
    m_done = std::make_unique<CTrayHelperPage5>(Context, m_flow, m_review->Presenter().Result());
    for (CPageProtocol& page : m_before) m_flow.AddPage(page);
    m_flow.AddPage(m_review->Protocol());
    m_flow.AddPage(m_done->Protocol());
    m_review->resize(1000, 760);
    m_review->show();
    m_flow.SetActivePage(kStep4Page);
    m_flow.Open();
    QCoreApplication::processEvents();
  }

  // Finds a label by its id used as object name. A missing label records a failure and yields an
  // empty text, so the test goes on.
  QString Text(int id) const {
    QLabel* label = m_review->findChild<QLabel*>(QString::number(id));
    EXPECT_NE(label, nullptr) << id;
    return label ? label->text() : QString();
  }
  // A missing label counts as hidden after recording the failure, so a wrong id still fails the
  // test.
  bool Hidden(int id) const {
    QLabel* label = m_review->findChild<QLabel*>(QString::number(id));
    EXPECT_NE(label, nullptr) << id;
    return label == nullptr || label->isHidden();
  }
};

// Twelve products priced 100, and one photo printed once on each of them, give twelve order lines.
TEST_F(Step4Window, ShowsTheLinesTotalsAndThePrintsToCheck) {
  for (int i = 0; i < 12; ++i) AddProduct("p" + std::to_string(i), 100);
  AddPhoto(300, 200, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  Context.Form.namefirst = "Ann";
  Context.Form.namelast = "Lee";
  Context.Form.namefirst_s = "Bo";
  Context.Form.namelast_s = "Ray";
  Context.Form.m_shipmethod_str = "Ground";
  Open();

  EXPECT_EQ(Text(1075), "Ann Lee");
  EXPECT_EQ(Text(1085), "Bo Ray");
  EXPECT_EQ(Text(1082), "Ground");
  EXPECT_FALSE(Hidden(1112));
  EXPECT_TRUE(Hidden(1084)) << "no pickup heading for a shipped order";
  // Rows pair a quantity, a name and a price. Names stop after p8, the next row shows (more), and
  // 2019 stays empty.
  EXPECT_EQ(Text(2010), "1");
  EXPECT_EQ(Text(2000), "p0");
  EXPECT_EQ(Text(2020), "1.00");
  EXPECT_EQ(Text(2008), "p8");
  EXPECT_EQ(Text(2009), "(more)");
  EXPECT_EQ(Text(2019), "");
  EXPECT_EQ(Text(1064), "12.00");
  EXPECT_EQ(Text(1066), "12.00");
  EXPECT_TRUE(Hidden(1120)) << "no discount";
  EXPECT_TRUE(Hidden(2040)) << "no CD";
  EXPECT_EQ(m_review->findChild<QLabel*>("1141")->toolTip(),
            "All order data is transmitted SECURELY using 128 bit SSL encryption");
  // A 300 × 200 photo on 6 × 4 inches is far below the quality rule on every product.
  auto* preflight = m_review->findChild<QListWidget*>(CTrayHelperPage4::kPreflightId);
  ASSERT_NE(preflight, nullptr);
  // One entry for each product the low-resolution photo is on: twelve.
  ASSERT_EQ(preflight->count(), 12);
  EXPECT_EQ(preflight->item(0)->text(), "photo0.jpg on p0");
  EXPECT_FALSE(preflight->item(0)->icon().isNull()) << "each entry has its thumbnail";
  EXPECT_FALSE(preflight->accessibleName().isEmpty());
}

// A ship-to first name is set on purpose: with pickup chosen, the ship-to and shipping labels stay
// hidden anyway.
TEST_F(Step4Window, PickupHidesShipToAndShipping) {
  AddProduct("4x6", 100);
  AddPhoto(900, 600, {1});
  Context.Form.pickup = 1;
  Context.Form.m_pickup_str = "Main Street";
  Context.Form.namefirst_s = "Bo";
  Open();

  EXPECT_EQ(Text(1059), "Main Street");
  EXPECT_FALSE(Hidden(1084));
  for (int id : {1112, 1085, 1083, 1082, 1121, 1119}) EXPECT_TRUE(Hidden(id)) << id;
  auto* preflight = m_review->findChild<QListWidget*>(CTrayHelperPage4::kPreflightId);
  // The 900 × 600 photo passes the check, so the list is empty and its container is hidden.
  EXPECT_EQ(preflight->count(), 0);
  EXPECT_TRUE(preflight->parentWidget()->isHidden()) << "nothing to check: no list";
}

TEST_F(Step4Window, NextPlacesTheOrderAndTheDonePageShowsIt) {
  StandAlone(12);
  AddProduct("4x6", 100);
  AddPhoto(900, 600, {2});
  Context.Form.email = "ann@example.com";
  Open();

  m_flow.Next();
  QCoreApplication::processEvents();

  // On failure, the texts the interface showed are printed, which tells why Next did not move on.
  ASSERT_EQ(m_flow.CurrentPage(), kDonePage) << ::testing::PrintToString(Ui.Texts());
  auto done = [this](int id) { return m_done->findChild<QLabel*>(QString::number(id))->text(); };
  EXPECT_EQ(done(1130), "12");
  EXPECT_EQ(done(1027), "ann@example.com");
  // Two copies of a product priced 100 give the quantity 2 and the charge $2.00.
  EXPECT_EQ(done(1094), "2");
  EXPECT_EQ(done(1095), "$2.00");
}

}  // namespace
