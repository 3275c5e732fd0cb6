// The Step 2 page's window over its presenter.
#include "wizard/TrayHelperPage2A.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include "wizard/QtUserInterface.h"

namespace {

// Gives each control an object name made of its control number in decimal. For example, Id(1337)
// gives "1337", so code that looks controls up by number finds them by that name.
QString Id(int id) { return QString::number(id); }

// The texts of a multi-line field go to the program with CR LF line ends, as they are stored.
std::string FromMultiLine(const QString& text) {
  // Works on a copy so the caller's text is left as it is. Every LF becomes CR LF: "a\nb" is sent
  // as "a\r\nb". QPlainTextEdit::toPlainText returns LF line ends only, so no CR is doubled.
  QString program = text;
  program.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return program.toStdString();
}

// Headings are the label's own font in bold, at 1.2 times its point size; a 10 pt font gives 12
// pt. The heading's text is also its accessible name.
QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.2);
  label->setFont(font);
  label->setAccessibleName(text);
  return label;
}

constexpr const char* kRegisterText = "Not a member?  Click here to join for free!";
constexpr const char* kRegisterTip = "Not a member of Albrena?  Click here to join for FREE!";

}  // namespace

// Makes a caption and ties it to its control. The control's accessible name is the caption without
// a trailing colon, so "Album Name:" names its field "Album Name". This replaces any accessible
// name the field helper set before.
QLabel* CTrayHelperPage2A::Label(const char* id, const char* text, QWidget* buddy) {
  auto* label = new QLabel(QString::fromUtf8(text), this);
  label->setObjectName(QString::fromLatin1(id));
  label->setBuddy(buddy);
  QString name = QString::fromUtf8(text);
  if (name.endsWith(QLatin1Char(':'))) name.chop(1);
  buddy->setAccessibleName(name);
  return label;
}

// The single-line field reports each typed change to the presenter under its EStep2Text key.
// Because it listens to textEdited, the presenter filling the field through setText needs no
// m_showing guard here.
QLineEdit* CTrayHelperPage2A::LineField(const char* id, const char* name, EStep2Text field) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QString::fromLatin1(id));
  edit->setAccessibleName(QString::fromUtf8(name));
  // textEdited comes from typing only, never from the page filling the field.
  connect(edit, &QLineEdit::textEdited, this,
          [this, field](const QString& text) { m_presenter.TextEdited(field, text.toStdString()); });
  return edit;
}

// Multi-line fields let Tab move the focus instead of inserting a tab, so the tab chain set in the
// constructor also passes through them. Their minimum height is three lines plus 12 pixels; a
// 16-pixel line spacing gives 60.
QPlainTextEdit* CTrayHelperPage2A::TextField(const char* id, const char* name, EStep2Text field) {
  auto* edit = new QPlainTextEdit(this);
  edit->setObjectName(QString::fromLatin1(id));
  edit->setAccessibleName(QString::fromUtf8(name));
  edit->setTabChangesFocus(true);
  edit->setMinimumHeight(edit->fontMetrics().lineSpacing() * 3 + 12);
  // textChanged also fires when setPlainText is called, so edits are reported only while m_showing
  // is false. This keeps ShowValues from echoing stored text back to the presenter as typing.
  connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, field] {
    if (!m_showing) m_presenter.TextEdited(field, FromMultiLine(edit->toPlainText()));
  });
  return edit;
}

// The presenter is given this window as its view while the controls below are still unbuilt.
// Unless SetAddressOpener replaces it, m_opener hands addresses to the desktop's URL handler.
CTrayHelperPage2A::CTrayHelperPage2A(CWizardContext& context, CSheetRequests& sheet, QWidget* parent)
    : QWidget(parent),
      m_presenter(context, sheet, *this),
      m_opener([](const QString& url) { QDesktopServices::openUrl(QUrl(url)); }) {
  setObjectName(QStringLiteral("TrayHelperPage2A"));
  // Without auto-fill, the white Window colour set on the palette would not be painted behind the
  // page.
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  // Special instructions for the lab.
  auto* instructionsHeading = Heading(QStringLiteral("Special Instructions"), this);
  m_instructions = TextField("1138", "Special instructions", EStep2Text::SpecialInstructions);
  instructionsHeading->setBuddy(m_instructions);
  auto* instructions = new QVBoxLayout;
  instructions->addWidget(instructionsHeading);
  instructions->addWidget(m_instructions, 1);

  // The CD offer: a count with its arrows in one control, its label and its unit price.
  m_cdArea = new QGroupBox(this);
  m_cdArea->setObjectName(Id(1337));
  m_cdArea->setAccessibleName(QStringLiteral("Photo CD"));
  m_cdHeading = Heading(QStringLiteral("Photo CD"), m_cdArea);
  m_cdHeading->setObjectName(Id(1338));
  m_cdLabel = new QLabel(QStringLiteral("CD"), m_cdArea);
  m_cdLabel->setObjectName(Id(1160));
  m_cdPrice = new QLabel(m_cdArea);
  m_cdPrice->setObjectName(Id(1161));
  m_cdPrice->setAccessibleName(QStringLiteral("CD price"));
  m_cdQuantity = new QSpinBox(m_cdArea);
  m_cdQuantity->setObjectName(Id(1159));
  // The arrows and typed values are held to 0 through the presenter's maximum CD count.
  m_cdQuantity->setRange(0, CStep2Presenter::kMaxCDQuantity);
  m_cdQuantity->setAccessibleName(QStringLiteral("Number of CDs"));
  m_cdLabel->setBuddy(m_cdQuantity);
  // Listens to the text rather than the value, so the presenter also learns of text that is not a
  // number yet, such as an emptied field. SetCDQuantity and ShowValues raise m_showing around
  // their setValue calls so their changes are not reported.
  connect(m_cdQuantity, &QSpinBox::textChanged, this, [this](const QString& text) {
    if (!m_showing) m_presenter.TextEdited(EStep2Text::CDQuantity, text.toStdString());
  });
  auto* cdRow = new QHBoxLayout;
  cdRow->addWidget(m_cdLabel);
  cdRow->addWidget(m_cdPrice, 1);
  cdRow->addWidget(m_cdQuantity);
  auto* cd = new QVBoxLayout(m_cdArea);
  cd->addWidget(m_cdHeading);
  cd->addLayout(cdRow);
  cd->addStretch(1);

  auto* top = new QHBoxLayout;
  top->addLayout(instructions, 3);
  top->addWidget(m_cdArea, 2);

  // The share area, shown to members only.
  m_shareHeading = Heading(QStringLiteral("Share Your Photos Online"), this);
  m_shareHeading->setObjectName(Id(1328));
  m_register = new QPushButton(QString::fromUtf8(kRegisterText), this);
  m_register->setObjectName(Id(1336));
  m_register->setToolTip(QString::fromUtf8(kRegisterTip));
  m_register->setAccessibleName(QString::fromUtf8(kRegisterText));
  m_register->setAccessibleDescription(QString::fromUtf8(kRegisterTip));
  m_register->setFlat(true);
  m_register->setCursor(Qt::PointingHandCursor);
  // Reads as a link: green text, underlined under the pointer, grey when it cannot be pressed.
  m_register->setStyleSheet(
      QStringLiteral("QPushButton { color: #1a7f2e; border: none; text-align: left; padding: 2px; }"
                     "QPushButton:hover, QPushButton:focus { text-decoration: underline; }"
                     "QPushButton:disabled { color: grey; }"));
  // The presenter decides what a press does; opening an address comes back through OpenAddress.
  connect(m_register, &QPushButton::clicked, this, [this] { m_presenter.RegisterClicked(); });

  m_shareType = new QComboBox(this);
  m_shareType->setObjectName(Id(1326));
  for (const char* choice : kShareTypeChoices) m_shareType->addItem(QString::fromUtf8(choice));
  // activated fires only on the customer's choice, so ShowValues' setCurrentIndex is not reported
  // as a choice.
  connect(m_shareType, &QComboBox::activated, this,
          [this](int index) { m_presenter.ShareTypeChosen(index); });
  m_albumName = LineField("1094", "Album Name", EStep2Text::AlbumName);
  m_email = LineField("1027", "Your Email", EStep2Text::Email);
  m_shareWithOthers = new QCheckBox(QStringLiteral("Share with Others"), this);
  m_shareWithOthers->setObjectName(Id(1344));
  m_shareWithOthers->setAccessibleName(QStringLiteral("Share with Others"));
  // clicked fires only on the customer's click, never on setChecked from ShowValues, so this needs
  // no m_showing guard.
  connect(m_shareWithOthers, &QCheckBox::clicked, this,
          [this](bool checked) { m_presenter.ShareWithOthersClicked(checked); });
  m_senderName = LineField("1093", "Your Name", EStep2Text::SenderName);
  m_subject = LineField("1324", "Subject", EStep2Text::Subject);
  m_message = TextField("1182", "Message", EStep2Text::Message);
  m_shareTo = TextField("1327", "Share To (Emails)", EStep2Text::ShareTo);

  QLabel* shareLabel = Label("1329", "Share:", m_shareType);
  QLabel* albumLabel = Label("1330", "Album Name:", m_albumName);
  QLabel* emailLabel = Label("1224", "Your Email:", m_email);
  QLabel* nameLabel = Label("1221", "Your Name:", m_senderName);
  QLabel* subjectLabel = Label("1331", "Subject:", m_subject);
  QLabel* messageLabel = Label("1332", "Message:", m_message);
  QLabel* shareToLabel = Label("1333", "Share To (Emails):", m_shareTo);

  // Two columns: what is shared on the left, the mail to others on the right.
  auto* share = new QGridLayout;
  share->addWidget(shareLabel, 0, 0);
  share->addWidget(m_shareType, 0, 1);
  share->addWidget(albumLabel, 1, 0);
  share->addWidget(m_albumName, 1, 1);
  share->addWidget(emailLabel, 2, 0);
  share->addWidget(m_email, 2, 1);
  share->addWidget(m_shareWithOthers, 3, 1);
  share->addWidget(nameLabel, 0, 2);
  share->addWidget(m_senderName, 0, 3);
  share->addWidget(subjectLabel, 1, 2);
  share->addWidget(m_subject, 1, 3);
  share->addWidget(messageLabel, 2, 2, Qt::AlignTop);
  // The message spans rows 2 and 3. Row 3 is where it gets its share of the height left.
  share->addWidget(m_message, 2, 3, 2, 1);
  share->addWidget(shareToLabel, 4, 2, Qt::AlignTop);
  share->addWidget(m_shareTo, 4, 3);
  share->setColumnStretch(1, 1);
  share->setColumnStretch(3, 1);
  // The message and the list of addresses share the height left.
  share->setRowStretch(3, 1);
  share->setRowStretch(4, 2);
  // Multi-line captions sit at the top of their tall fields, not centred beside them.
  for (QLabel* label : {messageLabel, shareToLabel}) label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* shareTop = new QHBoxLayout;
  shareTop->addWidget(m_shareHeading);
  shareTop->addStretch(1);
  shareTop->addWidget(m_register);

  // Every control of the share area, including its heading and the register link. m_shareFields
  // and m_shareOthersFields are subsets that can be disabled on their own. The share type and its
  // label are in neither, so they stay usable when both are disabled.
  m_shareArea = {m_shareHeading, m_register,   shareLabel,        m_shareType,  albumLabel,   m_albumName,
                 emailLabel,     m_email,      m_shareWithOthers, nameLabel,    m_senderName, subjectLabel,
                 m_subject,      messageLabel, m_message,         shareToLabel, m_shareTo};
  m_shareFields = {albumLabel, m_albumName, emailLabel, m_email, m_shareWithOthers};
  m_shareOthersFields = {nameLabel,    m_senderName, subjectLabel, m_subject,
                         messageLabel, m_message,    shareToLabel, m_shareTo};

  // The subtotal, and the colour-profile box that is never shown but keeps its value.
  m_subtotalLabel = new QLabel(this);
  m_subtotalLabel->setObjectName(Id(1136));
  m_subtotal = new QLabel(this);
  m_subtotal->setObjectName(Id(1064));
  m_subtotal->setAccessibleName(QStringLiteral("Subtotal"));
  m_retainIcc = new QCheckBox(QStringLiteral("Retain Embedded ICC Profiles"), this);
  m_retainIcc->setObjectName(Id(1361));
  m_retainIcc->setAccessibleName(QStringLiteral("Retain Embedded ICC Profiles"));
  // The box stays hidden but is still filled by ShowValues and reports clicks, so the stored
  // choice is kept.
  m_retainIcc->hide();
  connect(m_retainIcc, &QCheckBox::clicked, this,
          [this](bool checked) { m_presenter.RetainIccClicked(checked); });
  auto* totals = new QHBoxLayout;
  totals->addWidget(m_retainIcc);
  totals->addStretch(1);
  totals->addWidget(m_subtotalLabel);
  totals->addWidget(m_subtotal);

  auto* page = new QVBoxLayout(this);
  page->addLayout(top, 2);
  // Leaves half a line of space between the order's extras and the share area.
  page->addSpacing(fontMetrics().lineSpacing() / 2);
  page->addLayout(shareTop);
  page->addLayout(share, 3);
  page->addLayout(totals);

  // Keyboard order: the order's extras, then the share in reading order, the link last.
  QWidget* previousInChain = m_instructions;
  // Chains each pair in turn: instructions, then CD count, then share type, and so on down to the
  // register link.
  for (QWidget* next :
       std::initializer_list<QWidget*>{m_cdQuantity, m_shareType, m_albumName, m_email, m_shareWithOthers,
                                       m_senderName, m_subject, m_message, m_shareTo, m_register}) {
    QWidget::setTabOrder(previousInChain, next);
    previousInChain = next;
  }
}

// ---- CStep2View ----

void CTrayHelperPage2A::SetSubtotalLabel(const std::string& text) {
  m_subtotalLabel->setText(ProgramText(text));
}

void CTrayHelperPage2A::ShowShareArea(bool show) {
  // The whole share area, heading and link included, appears or disappears together.
  for (QWidget* w : m_shareArea) w->setVisible(show);
}

void CTrayHelperPage2A::EnableShareFields(bool enable) {
  for (QWidget* w : m_shareFields) w->setEnabled(enable);
}

void CTrayHelperPage2A::EnableShareWithOthersFields(bool enable) {
  for (QWidget* w : m_shareOthersFields) w->setEnabled(enable);
}

void CTrayHelperPage2A::ShowCDOffer(bool show, const std::string& price, const std::string& toolTip) {
  m_cdArea->setVisible(show);
  // The price text and tooltip are set even when the offer is hidden, so they are current when it
  // is shown.
  m_cdPrice->setText(ProgramText(price));
  // The same tooltip sits on the caption and on the price.
  for (QLabel* label : {m_cdLabel, m_cdPrice}) label->setToolTip(ProgramText(toolTip));
}

void CTrayHelperPage2A::SetSubtotal(const std::string& text) { m_subtotal->setText(ProgramText(text)); }

void CTrayHelperPage2A::ShowValues(const CStep2Values& values) {
  // Raised while the stored values are written. Otherwise the instruction and text fields'
  // textChanged and the CD count's textChanged would report each write to the presenter as an
  // edit.
  m_showing = true;
  m_instructions->setPlainText(ProgramText(values.SpecialInstructions));
  m_retainIcc->setChecked(values.RetainIcc);
  m_cdQuantity->setValue(values.CDQuantity);
  const CShareEntries& share = values.Share;
  // A stored choice outside the list shows no choice.
  m_shareType->setCurrentIndex(share.Type >= 0 && share.Type < m_shareType->count() ? share.Type : -1);
  m_albumName->setText(ProgramText(share.AlbumName));
  m_email->setText(ProgramText(share.Email));
  // Any nonzero Also ticks the box.
  m_shareWithOthers->setChecked(share.Also != 0);
  m_senderName->setText(ProgramText(share.Name));
  m_subject->setText(ProgramText(share.Subject));
  m_message->setPlainText(ProgramText(share.Message));
  m_shareTo->setPlainText(ProgramText(share.ShareTo));
  m_showing = false;
}

void CTrayHelperPage2A::SetCDQuantity(int quantity) {
  m_showing = true;
  // Rewrites the text even when the number is unchanged (an emptied field shows it again).
  m_cdQuantity->setValue(quantity);
  m_showing = false;
}

void CTrayHelperPage2A::FocusCDQuantity() {
  m_cdQuantity->setFocus(Qt::OtherFocusReason);
  // Selects the whole count so the customer's next keys replace it rather than add to it.
  m_cdQuantity->selectAll();
}

void CTrayHelperPage2A::OpenAddress(const std::string& url) {
  // If SetAddressOpener was given an empty function, the address is silently not opened.
  if (m_opener) m_opener(QString::fromStdString(url));
}
