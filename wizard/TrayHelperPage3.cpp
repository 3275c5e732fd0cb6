// The Step 3 page's window over its presenter.
#include "wizard/TrayHelperPage3.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QValidator>

#include "wizard/WizardArt.h"

namespace {

using P = CStep3Presenter;

QString Id(int id) { return QString::number(id); }

// Shown as both the tooltip and the accessible description of the secure-transfer icon next to the
// e-mail field.
constexpr const char* kSecureTip = "All order data is transmitted SECURELY using 128 bit SSL encryption";
// The <br> and <b> tags are rendered because Qt shows tooltip text that looks like rich text as
// formatted text. The tip is set on both the security-code label and its field.
constexpr const char* kSecurityCodeTip =
    "A credit card security code, or CVV2, is a new authentication scheme<br>established by credit card "
    "companies to further efforts towards reducing<br>fraud for internet transactions. It consists of "
    "requiring a card holder to<br>enter the CVV2 number at transaction time to verify that the card is on "
    "hand<br>on hand.<br><br><b>Visa & MasterCard</b><br>This number is printed on your MasterCard & Visa "
    "cards in the<br>signature area of the card. (It is the last digits AFTER the credit<br>card number in "
    "the signature area of the card).<br><br><b>American Express</b><br>American Express cards show the "
    "CVV2 number on the front of the card<br>right above the last digits of the imprinted card number.";

// The coupon field shows letters in upper case as they are typed.
class CUpperCaseLetters : public QValidator {
 public:
  using QValidator::QValidator;
  // Only ASCII a to z are changed, in place, and the input is always reported Acceptable, so
  // nothing is ever refused. Typing "save10" shows "SAVE10". The length never changes, so the
  // cursor position can be left as it is.
  State validate(QString& input, int&) const override {
    for (QChar& c : input) {
      // Subtracting 'a' and adding 'A' moves a lowercase letter to its uppercase partner. Letters
      // outside a to z, such as accented ones, pass unchanged.
      if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    }
    return Acceptable;
  }
};

// The label's own font is copied before bolding, so the heading keeps the family and size the
// style gives it.
QLabel* Heading(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

}  // namespace

// Creates a line edit named by its id and registers it in m_edits under that id, which is how
// SetText finds it. A second call with the same id would replace the map entry, leaving the
// earlier widget unreachable from SetText.
QLineEdit* CTrayHelperPage3::Edit(int control, const char* accessibleName) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(Id(control));
  edit->setAccessibleName(QString::fromUtf8(accessibleName));
  // textChanged also fires when SetText writes a value. The m_showing check drops those calls, so
  // the presenter only hears the customer's typing. The control id is captured by value, so each
  // edit reports its own id.
  connect(edit, &QLineEdit::textChanged, this, [this, control](const QString& text) {
    if (!m_showing) m_presenter.TextChanged(control, text.toStdString());
  });
  m_edits[control] = edit;
  return edit;
}

// AdjustToContents sizes the box to its longest entry. currentIndexChanged fires during
// SetChoices' clear and reset as well, and m_showing keeps those out of the presenter.
QComboBox* CTrayHelperPage3::Combo(int control, const char* accessibleName) {
  auto* combo = new QComboBox(this);
  combo->setObjectName(Id(control));
  combo->setAccessibleName(QString::fromUtf8(accessibleName));
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  connect(combo, &QComboBox::currentIndexChanged, this, [this, control](int index) {
    if (!m_showing) m_presenter.ChoiceChanged(control, index);
  });
  m_combos[control] = combo;
  return combo;
}

// The caption doubles as the accessible name. toggled fires only when the checked state actually
// changes, including changes made by SetChecked, which are filtered by m_showing.
QCheckBox* CTrayHelperPage3::Check(int control, const char* text) {
  auto* check = new QCheckBox(QString::fromUtf8(text), this);
  check->setObjectName(Id(control));
  check->setAccessibleName(QString::fromUtf8(text));
  connect(check, &QCheckBox::toggled, this, [this, control](bool checked) {
    if (!m_showing) m_presenter.CheckChanged(control, checked);
  });
  m_checks[control] = check;
  return check;
}

// With id 0 the label gets no object name, so FocusControl cannot reach it. The buddy is where the
// label's & mnemonic sends focus.
QLabel* CTrayHelperPage3::Label(const char* text, QWidget* buddy, int id) {
  auto* label = new QLabel(QString::fromUtf8(text), this);
  if (id != 0) label->setObjectName(Id(id));
  label->setBuddy(buddy);
  return label;
}

// The control's widget is looked up in m_edits, then m_combos, then m_checks, so it must already
// have been made by Edit, Combo or Check. It goes first, followed by the others. Calling Group
// twice for one id appends to the same vector rather than replacing it.
void CTrayHelperPage3::Group(int control, std::initializer_list<QWidget*> others) {
  std::vector<QWidget*>& group = m_groups[control];
  group.push_back(m_edits.count(control)    ? static_cast<QWidget*>(m_edits[control])
                  : m_combos.count(control) ? static_cast<QWidget*>(m_combos[control])
                                            : static_cast<QWidget*>(m_checks[control]));
  group.insert(group.end(), others.begin(), others.end());
}

// Members are built in declaration order, so m_presenter is constructed before the widget maps and
// before any widget exists. The view methods below find nothing until this body has run.
CTrayHelperPage3::CTrayHelperPage3(CWizardContext& context, CSheetRequests& sheet, QWidget* parent)
    : QWidget(parent), m_presenter(context, sheet, *this) {
  // Runs before any widget is made and ahead of the WizardIcon lookup below.
  LoadWizardResources();
  setObjectName(QStringLiteral("TrayHelperPage3"));
  // Without autoFillBackground the Window colour in the palette would not be painted, and the page
  // would show its parent's background instead of white.
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  // Made in the order the keyboard visits them: top to bottom, the bill-to column before the
  // delivery column, the payment last.
  QLineEdit* email = Edit(P::kEmail, "Email");
  QLineEdit* billFirst = Edit(P::kBillFirstName, "Billing first name");
  QLineEdit* billLast = Edit(P::kBillLastName, "Billing last name");
  QLineEdit* billCompany = Edit(P::kBillCompany, "Billing company");
  QLineEdit* billAddress = Edit(P::kBillAddress, "Billing address");
  QLineEdit* billAddress2 = Edit(P::kBillAddress2, "Billing address, second line");
  QComboBox* billCountry = Combo(P::kBillCountry, "Billing country");
  QLineEdit* billCity = Edit(P::kBillCity, "Billing city");
  QComboBox* billState = Combo(P::kBillState, "Billing state, region or province");
  QLineEdit* billZip = Edit(P::kBillZip, "Billing zip or postal code");
  QLineEdit* billPhone = Edit(P::kBillPhone, "Billing phone");

  QCheckBox* pickup = Check(P::kPickup, "Pickup Order");
  QComboBox* pickupAt = Combo(P::kPickupLocation, "Pickup at");
  QComboBox* shipVia = Combo(P::kShipMethod, "Ship via");
  QCheckBox* useBilling = Check(P::kUseBilling, "Use Billing Address");
  QLineEdit* shipFirst = Edit(P::kShipFirstName, "Shipping first name");
  QLineEdit* shipLast = Edit(P::kShipLastName, "Shipping last name");
  QLineEdit* shipCompany = Edit(P::kShipCompany, "Shipping company");
  QLineEdit* shipAddress = Edit(P::kShipAddress, "Shipping address");
  QLineEdit* shipAddress2 = Edit(P::kShipAddress2, "Shipping address, second line");
  QComboBox* shipCountry = Combo(P::kShipCountry, "Shipping country");
  QLineEdit* shipCity = Edit(P::kShipCity, "Shipping city");
  QComboBox* shipState = Combo(P::kShipState, "Shipping state, region or province");
  QLineEdit* shipZip = Edit(P::kShipZip, "Shipping zip or postal code");
  QLineEdit* shipPhone = Edit(P::kShipPhone, "Shipping phone");

  QLineEdit* promo = Edit(P::kPromo, "Promotion or coupon code");
  // The validator is parented to the field, so it is deleted along with it.
  promo->setValidator(new CUpperCaseLetters(promo));
  QComboBox* cardType = Combo(P::kCardType, "Credit card");
  QLineEdit* cardNumber = Edit(P::kCardNumber, "Credit card number");
  QComboBox* month = Combo(P::kExpiryMonth, "Expiry month");
  QComboBox* year = Combo(P::kExpiryYear, "Expiry year");
  QLineEdit* securityCode = Edit(P::kSecurityCode, "Credit card security code");

  // The e-mail and the secure-transfer sign.
  auto* secure = new QLabel(this);
  // The icon gets an id as its object name, so FocusControl can find it like a control.
  secure->setObjectName(Id(1141));
  secure->setPixmap(WizardIcon("security-high", "step3-secure").pixmap(32, 32));
  secure->setToolTip(QString::fromUtf8(kSecureTip));
  secure->setAccessibleName(QStringLiteral("Secure transfer"));
  secure->setAccessibleDescription(QString::fromUtf8(kSecureTip));
  // Stretch 1 gives the spare width to the e-mail field, while the label and icon keep their
  // natural sizes.
  auto* top = new QHBoxLayout;
  top->addWidget(Label("* &Email:", email));
  top->addWidget(email, 1);
  top->addWidget(secure);

  // Bill-to.
  auto* bill = new QGridLayout;
  bill->addWidget(Heading("Bill To:", this), 0, 0, 1, 3);
  // With no second widget the field spans columns 1 and 2; with one, each takes a column, as with
  // first and last name. A null label leaves column 0 empty, so the second address line sits under
  // the address field.
  auto addRow = [](QGridLayout* grid, int row, QLabel* label, QWidget* field, QWidget* second = nullptr) {
    if (label != nullptr) grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1, 1, second != nullptr ? 1 : 2);
    if (second != nullptr) grid->addWidget(second, row, 2);
  };
  addRow(bill, 1, Label("* &Name:", billFirst), billFirst, billLast);
  addRow(bill, 2, Label("&Company:", billCompany), billCompany);
  addRow(bill, 3, Label("* &Address:", billAddress), billAddress);
  addRow(bill, 4, nullptr, billAddress2);
  addRow(bill, 5, Label("* Countr&y:", billCountry), billCountry);
  addRow(bill, 6, Label("* Cit&y:", billCity), billCity);
  addRow(bill, 7, Label("* &State/Region/Prov:", billState), billState);
  addRow(bill, 8, Label("* &Zip/Postal Code:", billZip), billZip);
  addRow(bill, 9, Label("* &Phone:", billPhone), billPhone);
  // Equal stretch on columns 1 and 2 splits the width evenly between first and last name, while
  // column 0 stays as wide as its labels.
  bill->setColumnStretch(1, 1);
  bill->setColumnStretch(2, 1);
  // The row after the last used one, so the extra height collects below row 9.
  bill->setRowStretch(10, 1);  // spare height below the rows, not between them

  // Delivery: pickup or shipping, and the ship-to address.
  auto* delivery = new QGridLayout;
  // The pickup check box spans all three columns, in the same column grid as the address rows
  // below.
  delivery->addWidget(pickup, 0, 0, 1, 3);
  QLabel* pickupLabel = Label("* Pic&kup at:", pickupAt, 1074);
  addRow(delivery, 1, pickupLabel, pickupAt);
  QLabel* shipViaLabel = Label("* Ship &Via:", shipVia, 1065);
  addRow(delivery, 2, shipViaLabel, shipVia);
  QLabel* shipTo = Heading("Ship To:", this);
  delivery->addWidget(shipTo, 3, 0);
  delivery->addWidget(useBilling, 3, 1, 1, 2);
  QLabel* shipNameLabel = Label("* Na&me:", shipFirst, 1067);
  addRow(delivery, 4, shipNameLabel, shipFirst, shipLast);
  QLabel* shipCompanyLabel = Label("C&ompany:", shipCompany, 1068);
  addRow(delivery, 5, shipCompanyLabel, shipCompany);
  QLabel* shipAddressLabel = Label("* A&ddress:", shipAddress, 1069);
  addRow(delivery, 6, shipAddressLabel, shipAddress);
  addRow(delivery, 7, nullptr, shipAddress2);
  QLabel* shipCountryLabel = Label("* Countr&y:", shipCountry, 1362);
  addRow(delivery, 8, shipCountryLabel, shipCountry);
  QLabel* shipCityLabel = Label("* Ci&ty:", shipCity, 1070);
  addRow(delivery, 9, shipCityLabel, shipCity);
  QLabel* shipStateLabel = Label("* &State/Region/Prov:", shipState, 1071);
  addRow(delivery, 10, shipStateLabel, shipState);
  QLabel* shipZipLabel = Label("* &Zip/Postal Code:", shipZip, 1072);
  addRow(delivery, 11, shipZipLabel, shipZip);
  QLabel* shipPhoneLabel = Label("* P&hone:", shipPhone, 1073);
  addRow(delivery, 12, shipPhoneLabel, shipPhone);
  delivery->setColumnStretch(1, 1);
  delivery->setColumnStretch(2, 1);
  // Row 13 follows the last delivery row (12), so the spare height gathers at the bottom, as in
  // the bill-to grid.
  delivery->setRowStretch(13, 1);

  auto* columns = new QHBoxLayout;
  columns->addLayout(bill, 1);
  // The gap between the two columns is the width of two M's, so it scales with the font.
  columns->addSpacing(fontMetrics().horizontalAdvance(QStringLiteral("MM")));
  columns->addLayout(delivery, 1);

  // Coupon and card.
  auto* payment = new QGridLayout;
  payment->addWidget(Label("Promotion/Coupon:", promo), 0, 0);
  payment->addWidget(promo, 0, 1);
  QLabel* cardTypeLabel = Label("* Credit Card:", cardType, 1126);
  payment->addWidget(cardTypeLabel, 1, 0);
  payment->addWidget(cardType, 1, 1);
  QLabel* numberLabel = Label("* CC &Number:", cardNumber, 1114);
  payment->addWidget(numberLabel, 1, 2);
  payment->addWidget(cardNumber, 1, 3);
  QLabel* expiryLabel = Label("* E&xp:", month, 1115);
  auto* separator = new QLabel(QStringLiteral("/"), this);
  separator->setObjectName(Id(1116));
  auto* expiry = new QHBoxLayout;
  expiry->addWidget(month);
  expiry->addWidget(separator);
  expiry->addWidget(year);
  payment->addWidget(expiryLabel, 2, 0);
  // The month, slash and year stay packed at the left of column 1 instead of spreading across it.
  payment->addLayout(expiry, 2, 1, Qt::AlignLeft);
  QLabel* securityLabel = Label("* &Sec Code:", securityCode, 1117);
  // Putting the tip on both the label and the field means hovering either one shows it.
  for (QWidget* w : std::initializer_list<QWidget*>{securityLabel, securityCode}) {
    w->setToolTip(QString::fromUtf8(kSecurityCodeTip));
  }
  // The maximum width is the width of eight zeros plus 16 pixels, so the field does not take half
  // the row like the card number does.
  securityCode->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 16);
  payment->addWidget(securityLabel, 2, 2);
  payment->addWidget(securityCode, 2, 3, Qt::AlignLeft);
  payment->setColumnStretch(1, 1);
  payment->setColumnStretch(3, 1);

  auto* required = new QLabel(QStringLiteral("* = required field"), this);

  // Passing this installs the layout on the page, and the page takes ownership of the sub-layouts
  // added to it.
  auto* page = new QVBoxLayout(this);
  page->addLayout(top);
  page->addLayout(columns);
  page->addSpacing(fontMetrics().height() / 2);
  page->addLayout(payment);
  page->addWidget(required);
  page->addStretch(1);

  // What shows and hides together.
  Group(P::kPickup, {});
  Group(P::kPickupLocation, {pickupLabel});
  Group(P::kShipMethod, {shipViaLabel});
  Group(P::kUseBilling, {shipTo});
  Group(P::kShipFirstName, {shipNameLabel});
  Group(P::kShipLastName, {});
  Group(P::kShipCompany, {shipCompanyLabel});
  Group(P::kShipAddress, {shipAddressLabel});
  Group(P::kShipAddress2, {});
  Group(P::kShipCountry, {shipCountryLabel});
  Group(P::kShipCity, {shipCityLabel});
  Group(P::kShipState, {shipStateLabel});
  Group(P::kShipZip, {shipZipLabel});
  Group(P::kShipPhone, {shipPhoneLabel});
  Group(P::kCardType, {cardTypeLabel});
  Group(P::kCardNumber, {numberLabel});
  Group(P::kExpiryMonth, {expiryLabel});
  Group(P::kExpiryYear, {separator});
  Group(P::kSecurityCode, {securityLabel});

  // The keyboard goes top to bottom: bill-to, then delivery, then payment.
  QWidget* previous = email;
  // Each setTabOrder call places next directly after previous, so the chain runs from email to
  // securityCode in the order listed. Qt's focus chain skips widgets that are hidden at the time.
  for (QWidget* next : std::initializer_list<QWidget*>{
           billFirst,    billLast,    billCompany, billAddress, billAddress2, billCountry,
           billCity,     billState,   billZip,     billPhone,   pickup,       pickupAt,
           shipVia,      useBilling,  shipFirst,   shipLast,    shipCompany,  shipAddress,
           shipAddress2, shipCountry, shipCity,    shipState,   shipZip,      shipPhone,
           promo,        cardType,    cardNumber,  month,       year,         securityCode}) {
    QWidget::setTabOrder(previous, next);
    previous = next;
  }
}

// ---- CStep3View ----

void CTrayHelperPage3::SetText(int control, const std::string& text) {
  // An id that is not a line edit is ignored. m_showing is raised around setText so the
  // textChanged it triggers is not sent back to the presenter.
  const auto at = m_edits.find(control);
  if (at == m_edits.end()) return;
  m_showing = true;
  at->second->setText(QString::fromStdString(text));
  m_showing = false;
}

// The entries are rebuilt and the selection is left empty (-1), so a SelectChoice must follow for
// anything to be chosen. Every index change during the rebuild is hidden from the presenter. An
// empty vector leaves an empty combo box.
void CTrayHelperPage3::SetChoices(int control, const std::vector<std::string>& entries) {
  const auto at = m_combos.find(control);
  if (at == m_combos.end()) return;
  m_showing = true;
  at->second->clear();
  for (const std::string& e : entries) at->second->addItem(QString::fromStdString(e));
  at->second->setCurrentIndex(-1);
  m_showing = false;
}

void CTrayHelperPage3::SelectChoice(int control, int index) {
  const auto at = m_combos.find(control);
  if (at == m_combos.end()) return;
  m_showing = true;
  // Any index outside 0 to count-1 clears the selection. With 12 entries, index 12 or -5 both
  // become -1.
  at->second->setCurrentIndex(index >= 0 && index < at->second->count() ? index : -1);
  m_showing = false;
}

void CTrayHelperPage3::SetChecked(int control, bool checked) {
  const auto at = m_checks.find(control);
  if (at == m_checks.end()) return;
  m_showing = true;
  at->second->setChecked(checked);
  m_showing = false;
}

// Hides or shows the whole group, meaning the control and its label or separator. Ids that have no
// group are ignored.
void CTrayHelperPage3::ShowControl(int control, bool show) {
  const auto at = m_groups.find(control);
  if (at == m_groups.end()) return;
  for (QWidget* w : at->second) w->setVisible(show);
}

// findChild searches every descendant by object name, so labels named with ids can match as well
// as controls. Selecting all the text in a line edit lets the next keystroke replace the value.
void CTrayHelperPage3::FocusControl(int control) {
  QWidget* target = findChild<QWidget*>(Id(control));
  if (target == nullptr) return;
  target->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->selectAll();
}
