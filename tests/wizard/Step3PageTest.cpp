// The Step 3 page's window driven through its controls' ids, as a customer fills it in.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <ctime>

#include "model/CardValidation.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "tests/pages/RecordingSheet.h"
#include "tests/pages/WizardTestBed.h"
#include "tests/wizard/PageWindow.h"
#include "wizard/TrayHelperPage3.h"

namespace {

// A clock on 15 June 2025; no coupon is known.
class CJuneServices : public CPricingServices {
 public:
  // Every coupon lookup reports success with zero free copies; the page still refuses the coupon
  // typed in the fill-in test.
  bool GetCouponInfo(const std::string&, CCouponInfo& info) override {
    info.FreeCopies = 0;
    return true;
  }
  // No tax rules at all.
  CTaxRuleSet GetTaxRules() override { return {}; }
  // Noon local time on 15 June 2025: tm_mon counts from 0, so 5 is June, and tm_isdst -1 leaves
  // daylight saving for mktime to work out. The expiry-year list therefore starts at 2025.
  std::time_t Now() override {
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 15;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::mktime(&t);
  }
};

class Step3Page : public ::testing::Test, protected CWizardTestBed {
 protected:
  CJuneServices m_services;
  CRecordingSheet m_sheet;
  std::unique_ptr<CTrayHelperPage3> m_page;

  void SetUp() override {
    Context.Pricing = &m_services;
    // The card set is ORed with the flag that makes the security code required.
    Catalog.CardsAccepted = 0x1f | kPaymentSecurityCodeRequired;
    // A single pickup location, so combo 1092 shows "Main Street".
    Catalog.PickupLocations = {"Main Street"};
    auto ground = std::make_unique<CShipMethod>();
    ground->Name = "Ground";
    Catalog.ShipMethods.push_back(std::move(ground));
    // The page is built only after pricing and catalog are set, so it sees them.
    m_page = std::make_unique<CTrayHelperPage3>(Context, m_sheet);
    ShowPageWindow(*m_page, m_page->Protocol(), 1000, 600);
  }

  template <class W>
  W* Find(const char* id) {
    return FindControl<W>(*m_page, id);
  }
  void TypeInto(const char* id, const char* text) {
    QLineEdit* edit = Find<QLineEdit>(id);
    edit->setFocus();
    // Ctrl+A selects the old text, so the typed text replaces it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::fromLatin1(text));
  }
  // Steps a closed combo down from no selection to its entry at index.
  void ChooseByKeys(const char* id, int index) {
    QComboBox* combo = Find<QComboBox>(id);
    combo->setFocus();
    // Home moves to the first entry, then index Down presses follow; the ASSERT fails if the combo
    // has fewer entries than that.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentIndex(), index) << id;
  }
  // Ticks or clears a check box from the keyboard.
  void Toggle(const char* id) {
    QCheckBox* box = Find<QCheckBox>(id);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
  }
  bool Shown(const char* id) { return Find<QWidget>(id)->isVisible(); }
};

TEST_F(Step3Page, EveryControlCarriesItsIdAndAName) {
  for (const char* id :
       {"1027", "1093", "1096", "1102", "1101", "1121", "1113", "1095", "1110", "1097", "1105",
        "1059", "1092", "1119", "1090", "1094", "1099", "1103", "1104", "1122", "1118", "1098",
        "1111", "1100", "1106", "1120", "1091", "1107", "1108", "1109", "1112", "1141"}) {
    QWidget* w = Find<QWidget>(id);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->accessibleName().isEmpty()) << id;
  }
  // Labels with their mnemonics lead to their fields.
  struct CLabelCase {
    const char* Label;
    const char* Text;
    const char* Buddy;
  };
  // Each label's text keeps its & mnemonic, and its buddy must be the named field.
  for (const CLabelCase& c :
       {CLabelCase{"1074", "* Pic&kup at:", "1092"}, CLabelCase{"1065", "* Ship &Via:", "1090"},
        CLabelCase{"1067", "* Na&me:", "1094"}, CLabelCase{"1068", "C&ompany:", "1103"},
        CLabelCase{"1069", "* A&ddress:", "1104"}, CLabelCase{"1362", "* Countr&y:", "1118"},
        CLabelCase{"1070", "* Ci&ty:", "1098"}, CLabelCase{"1071", "* &State/Region/Prov:", "1111"},
        CLabelCase{"1072", "* &Zip/Postal Code:", "1100"}, CLabelCase{"1073", "* P&hone:", "1106"},
        CLabelCase{"1126", "* Credit Card:", "1091"}, CLabelCase{"1114", "* CC &Number:", "1107"},
        CLabelCase{"1115", "* E&xp:", "1108"}, CLabelCase{"1117", "* &Sec Code:", "1112"}}) {
    QLabel* label = Find<QLabel>(c.Label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8(c.Text));
    EXPECT_EQ(label->buddy(), Find<QWidget>(c.Buddy)) << c.Label;
  }
  EXPECT_EQ(Find<QLabel>("1116")->text(), "/");
  EXPECT_EQ(Find<QLabel>("1141")->toolTip(),
            "All order data is transmitted SECURELY using 128 bit SSL encryption");
  EXPECT_TRUE(Find<QLineEdit>("1112")->toolTip().startsWith("A credit card security code, or CVV2,"));
  // The security code label carries the same tool tip as its field.
  EXPECT_EQ(Find<QLabel>("1117")->toolTip(), Find<QLineEdit>("1112")->toolTip());
  bool requiredNote = false;
  // Some label on the page must read exactly "* = required field".
  for (QLabel* l : m_page->findChildren<QLabel*>())
    requiredNote = requiredNote || l->text() == "* = required field";
  EXPECT_TRUE(requiredNote);
}

TEST_F(Step3Page, FitsTheSheetAt1024By768) {
  // The sheet's banner and navigation buttons take about 150 pixels of the height.
  const QSize least = m_page->minimumSizeHint();
  EXPECT_LE(least.width(), 1000);
  EXPECT_LE(least.height(), 600);
}

TEST_F(Step3Page, ACustomerFillsTheFormAndGoesOn) {
  TypeInto("1027", "jo@example.com");
  TypeInto("1093", "Jo");
  TypeInto("1096", "Bloggs");
  TypeInto("1101", "1 High St");
  ChooseByKeys("1113", 1);  // Canada
  // After a country is chosen, the state list starts with a blank entry and nothing is selected.
  EXPECT_EQ(Find<QComboBox>("1110")->itemText(0), " ");
  EXPECT_EQ(Find<QComboBox>("1110")->currentIndex(), -1);
  TypeInto("1095", "Ottawa");
  ChooseByKeys("1110", 9);  // ON
  TypeInto("1097", "K1A 0B1");
  TypeInto("1105", "555 0100");
  // Ticking 1119 hides both the field 1094 and its label 1067.
  Toggle("1119");
  EXPECT_FALSE(Shown("1094"));
  EXPECT_FALSE(Shown("1067"));
  TypeInto("1120", "spring");
  // The coupon field turns what is typed into upper case.
  EXPECT_EQ(Find<QLineEdit>("1120")->text(), "SPRING");
  ChooseByKeys("1091", 0);  // Visa
  TypeInto("1107", "4111111111111111");
  ChooseByKeys("1108", 11);                                 // December
  // Index 1 in a list starting at 2025 is 2026, which the form stores as 2026 − 2007 = 19.
  ChooseByKeys("1109", 1);                                  // the year after this one
  EXPECT_EQ(Find<QComboBox>("1109")->itemText(0), "2025");  // the list starts this year
  TypeInto("1112", "123");
  // The coupon is refused: the field empties and the customer goes on without it.
  EXPECT_EQ(m_page->Protocol().OnNext(), CPageMove::StayHere());
  EXPECT_EQ(Ui.Texts(),
            std::vector<std::string>{"The Coupon/Promotion you entered is invalid or out of date"});
  EXPECT_EQ(Find<QLineEdit>("1120")->text(), "");
  EXPECT_EQ(m_page->Protocol().OnNext(), CPageMove::Forward());

  const COrderForm& form = Context.Form;
  EXPECT_EQ(form.email, "jo@example.com");
  EXPECT_EQ(form.namefirst_s, "Jo");
  EXPECT_EQ(form.state_s, "ON");
  EXPECT_EQ(form.countrylist_s, 1);
  EXPECT_EQ(form.Card.Type, kCardVisa);
  EXPECT_EQ(form.Card.ExpiryMonthIndex, 11);
  EXPECT_EQ(form.Card.ExpiryYearIndex + 2007, 2026);
  EXPECT_EQ(form.Card.SecurityCode, "123");
  // The stored form holds the city but not the card number.
  const std::string stored = ReadFileBytes(Store.Path());
  EXPECT_NE(stored.find("Ottawa"), std::string::npos);
  EXPECT_EQ(stored.find("4111111111111111"), std::string::npos);

  if (const char* folder = std::getenv("LUMORA_SCREENSHOT_DIR"))
    m_page->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/step3-page.png"));
}

TEST_F(Step3Page, ARefusalPutsTheFocusOnTheFieldAtFault) {
  TypeInto("1027", "jo@example.com");
  TypeInto("1093", "Jo");
  TypeInto("1096", "Bloggs");
  TypeInto("1101", "1 High St");
  TypeInto("1095", "Springfield");
  TypeInto("1097", "12345");
  // Focus starts on 1027; the missing phone is refused with its own message, and focus moves to
  // field 1105.
  Find<QWidget>("1027")->setFocus();
  EXPECT_EQ(m_page->Protocol().OnNext(), CPageMove::StayHere());
  EXPECT_EQ(Ui.Texts(), std::vector<std::string>{"You must enter a billing phone number"});
  EXPECT_TRUE(Find<QLineEdit>("1105")->hasFocus());
}

TEST_F(Step3Page, PickupOrderSwapsShippingForTheLocation) {
  EXPECT_TRUE(Shown("1059"));
  EXPECT_FALSE(Shown("1092"));
  EXPECT_TRUE(Shown("1090"));
  EXPECT_TRUE(Shown("1104"));
  // Ticking 1059 shows the location combo and its label, and hides Ship Via, box 1119 and the
  // address field with its label.
  Toggle("1059");
  EXPECT_TRUE(Shown("1092"));
  EXPECT_TRUE(Shown("1074"));
  EXPECT_FALSE(Shown("1090"));
  EXPECT_FALSE(Shown("1119"));
  EXPECT_FALSE(Shown("1104"));
  EXPECT_FALSE(Shown("1069"));
  EXPECT_EQ(Find<QComboBox>("1092")->currentText(), "Main Street");
}

}  // namespace
