// The Step 2 page's window driven through its controls' ids.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "model/Catalog.h"
#include "model/Order.h"
#include "model/OrderForm.h"
#include "tests/pages/Step1Fixture.h"
#include "tests/pages/TestWizardContext.h"
#include "tests/wizard/PageWindow.h"
#include "wizard/TrayHelperPage2A.h"

namespace {

// The fixed answer the fake lookup gives for every email.
constexpr const char* kMemberId = "01234567-89ab-cdef-0123-456789abcdef";

// The constructor sets the membership account, web service, lookup hook and CD offer before any
// Open, so a test can change them, as the hidden-areas test does, before the page is built.
class Step2Page : public ::testing::Test, protected CTestWizardContext {
 protected:
  CRecordingSheet m_sheet;
  std::unique_ptr<CTrayHelperPage2A> m_page;
  std::vector<QString> m_opened;
  std::vector<std::string> m_lookedUp;

  Step2Page() {
    Context.MemberAccount = "abshop";
    Context.Placement.WebService.Host = "ws.example";
    Context.Placement.WebService.Secure = true;
    // The hook records each email it is asked about and returns 0; the tests expect one lookup of
    // the sender's email, or none when there is no membership.
    Context.LookupMemberId = [this](const std::string& email, std::string& answer) {
      m_lookedUp.push_back(email);
      answer = kMemberId;
      return 0;
    };
    // One CD at 250 pennies: two CDs show 5.00 and a hundred show 250.00.
    Catalog.CDOffer.Offer = 1;
    Catalog.CDOffer.PricePennies = 250;
    Catalog.CDOffer.Description = "Every photo on a disc";
  }

  void Open() {
    m_page = std::make_unique<CTrayHelperPage2A>(Context, m_sheet);
    // Addresses are recorded instead of opened, so the join link test can read the one it was
    // given.
    m_page->SetAddressOpener([this](const QString& url) { m_opened.push_back(url); });
    ShowPageWindow(*m_page, m_page->Protocol(), 1000, 600);
  }

  template <class W>
  W* Find(const char* id) {
    return FindControl<W>(*m_page, id);
  }
  // Focuses the field and types without clearing it first, so the text is added to whatever the
  // field already holds.
  void TypeInto(QWidget* field, const char* text) {
    field->setFocus();
    QTest::keyClicks(field, QString::fromUtf8(text));
  }
};

TEST_F(Step2Page, FitsTheSheetAt1024By768AndNamesEveryControl) {
  Open();
  const QSize least = m_page->minimumSizeHint();
  EXPECT_LE(least.width(), 1000);
  EXPECT_LE(least.height(), 600);
  // Each of these controls must exist and carry a non-empty accessible name.
  for (const char* id : {"1138", "1159", "1326", "1094", "1027", "1344", "1093", "1324", "1182", "1327",
                         "1336", "1064", "1361"}) {
    QWidget* control = Find<QWidget>(id);
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->accessibleName().isEmpty()) << id;
  }
  EXPECT_EQ(Find<QLabel>("1136")->text(), "Subtotal:       $");
  EXPECT_EQ(Find<QLabel>("1329")->text(), "Share:");
  EXPECT_EQ(Find<QLabel>("1333")->text(), "Share To (Emails):");
  EXPECT_EQ(Find<QPushButton>("1336")->toolTip(), "Not a member of Albrena?  Click here to join for FREE!");
  EXPECT_EQ(Find<QLabel>("1160")->toolTip(), "<b>CD</b><br>Every photo on a disc");
  EXPECT_EQ(Find<QLabel>("1161")->text(), "2.50");
  QComboBox* type = Find<QComboBox>("1326");
  ASSERT_EQ(type->count(), 3);
  EXPECT_EQ(type->itemText(2), "Just the Photos I am Printing");
  // The check box exists but must not be visible.
  EXPECT_FALSE(Find<QCheckBox>("1361")->isVisible()) << "the colour-profile box is never shown";
}

TEST_F(Step2Page, AShareWithACDAndInstructionsReachesTheOrderAndTheStore) {
  Open();
  ASSERT_TRUE(Find<QComboBox>("1326")->isVisible());
  EXPECT_FALSE(Find<QLineEdit>("1094")->isEnabled());

  QComboBox* type = Find<QComboBox>("1326");
  type->setFocus();
  // Down moves the share type from index 0 to 1; the album name field 1094 becomes enabled, while
  // 1093 stays disabled until box 1344 is ticked.
  QTest::keyClick(type, Qt::Key_Down);  // "All Selected Photos"
  EXPECT_TRUE(Find<QLineEdit>("1094")->isEnabled());
  EXPECT_FALSE(Find<QLineEdit>("1093")->isEnabled());
  TypeInto(Find<QLineEdit>("1094"), "Beach");
  TypeInto(Find<QLineEdit>("1027"), "ann@example.com");
  QCheckBox* others = Find<QCheckBox>("1344");
  others->setFocus();
  QTest::keyClick(others, Qt::Key_Space);
  EXPECT_TRUE(Find<QLineEdit>("1093")->isEnabled());
  EXPECT_TRUE(Find<QPlainTextEdit>("1327")->isEnabled());
  TypeInto(Find<QLineEdit>("1093"), "Ann");
  TypeInto(Find<QPlainTextEdit>("1327"), "bob@example.com");
  // Return in the plain text editor starts a new line; the second line is not an address.
  QTest::keyClick(Find<QPlainTextEdit>("1327"), Qt::Key_Return);
  QTest::keyClicks(Find<QPlainTextEdit>("1327"), "not an address");
  TypeInto(Find<QPlainTextEdit>("1138"), "Matte");
  QTest::keyClick(Find<QPlainTextEdit>("1138"), Qt::Key_Return);
  QTest::keyClicks(Find<QPlainTextEdit>("1138"), "please");

  QSpinBox* cds = Find<QSpinBox>("1159");
  cds->setFocus();
  // Two Up presses from 0 make 2 CDs: 2 × 250 pennies shows as 5.00.
  QTest::keyClick(cds, Qt::Key_Up);
  QTest::keyClick(cds, Qt::Key_Up);
  EXPECT_EQ(Order.CDQuantity, 2);
  EXPECT_EQ(Find<QLabel>("1064")->text(), "5.00");

  // Next goes forward with no message, after one lookup of the sender email.
  ASSERT_EQ(m_page->Protocol().OnNext(), CPageMove::Forward());
  EXPECT_TRUE(Ui.Messages.empty());
  EXPECT_EQ(m_lookedUp, std::vector<std::string>{"ann@example.com"});
  EXPECT_EQ(Order.Share.Type, 1);
  EXPECT_EQ(Order.Share.AlbumName, "Beach");
  EXPECT_EQ(Order.Share.SenderName, "Ann");
  EXPECT_EQ(Order.Share.Recipients, std::vector<std::string>{"bob@example.com"});
  EXPECT_EQ(Order.SpecialInstructions, "Matte\r\nplease");

  // Reads back what the page saved to the store when Next was taken.
  const COrderForm stored = COrderForm::Read(Store);
  EXPECT_EQ(stored.Share.ShareTo, "bob@example.com\r\nnot an address");
  EXPECT_EQ(stored.Share.Also, 1);
  EXPECT_EQ(stored.SpecialInstructions, "Matte\r\nplease");
  EXPECT_EQ(stored.cdqty, 2);
}

TEST_F(Step2Page, TheCDCountTakesOnlyWholeNumbersInItsRange) {
  Open();
  QSpinBox* cds = Find<QSpinBox>("1159");
  cds->setFocus();
  QTest::keyClick(cds, Qt::Key_Up);
  QTest::keyClick(cds, Qt::Key_A, Qt::ControlModifier);
  // Up first makes the count 1; then after select-all, "1000x" is typed and only "100" is kept.
  QTest::keyClicks(cds, "1000x");
  // The field takes no fourth digit and no letter: what it shows is what is charged.
  EXPECT_EQ(cds->text(), "100");
  EXPECT_EQ(Order.CDQuantity, 100);
  // 100 × 250 pennies = 25000 pennies, shown as 250.00.
  EXPECT_EQ(Find<QLabel>("1064")->text(), "250.00");
  // An emptied field changes nothing and shows the count again when it is left.
  QTest::keyClick(cds, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(cds, Qt::Key_Backspace);
  Find<QPlainTextEdit>("1138")->setFocus();
  EXPECT_EQ(cds->text(), "100");
  EXPECT_EQ(Order.CDQuantity, 100);
  EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(Step2Page, WithoutMembershipOrOfferThoseAreasAreHidden) {
  Context.MemberAccount.clear();
  Catalog.CDOffer.Offer = 0;
  Open();
  // Without an account none of the share controls are visible, and with the offer off the group
  // box 1337 is hidden; the instructions field is still shown.
  for (const char* id :
       {"1326", "1094", "1027", "1344", "1093", "1324", "1182", "1327", "1336", "1329", "1333"})
    EXPECT_FALSE(Find<QWidget>(id)->isVisible()) << id;
  EXPECT_FALSE(Find<QGroupBox>("1337")->isVisible());
  EXPECT_TRUE(Find<QPlainTextEdit>("1138")->isVisible());
  // Next still goes forward, and the member lookup is never called.
  EXPECT_EQ(m_page->Protocol().OnNext(), CPageMove::Forward());
  EXPECT_TRUE(m_lookedUp.empty());
}

TEST_F(Step2Page, TheJoinLinkOpensTheRegistrationPage) {
  Open();
  QTest::mouseClick(Find<QPushButton>("1336"), Qt::LeftButton);
  // The address is built from https (Secure is true), the web service host and the account abshop.
  EXPECT_EQ(m_opened, std::vector<QString>{"https://ws.example/orvanet/register.aspx?RegSrc=3&cl=abshop"});
}

}  // namespace
