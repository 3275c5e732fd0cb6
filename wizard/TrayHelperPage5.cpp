// The Done page's window over its presenter.
#include "wizard/TrayHelperPage5.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "wizard/QtUserInterface.h"
#include "wizard/ReceiptPrinter.h"

namespace {
// The tooltip for the Save as PDF button, which gives that button no accessible description.
constexpr const char* kSavePdfTip = "Save a summary of your order as a PDF file";
}  // namespace

// m_context is kept so the PDF handler can pass its Ui to SaveReceiptPdf.
CTrayHelperPage5::CTrayHelperPage5(CWizardContext& context, CSheetRequests& sheet,
                                   const CPlacementResult& result, QWidget* parent)
    : QWidget(parent), m_context(context), m_presenter(context, sheet, *this, result) {
  setObjectName(QStringLiteral("TrayHelperPage5"));
  QFont bold = font();
  bold.setBold(true);

  auto* facts = new QFormLayout;
  // The value label's accessible name is the heading minus its last character, so "Date:" becomes
  // "Date". The value is mouse-selectable and is the heading's buddy. The heading is returned so
  // the caller can bold it.
  const auto row = [&](const QString& heading, int id) {
    QLabel* value = MakeLabel(id, heading.chopped(1));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* label = new QLabel(heading, this);
    label->setBuddy(value);
    facts->addRow(label, value);
    return label;
  };
  row(QStringLiteral("Order Confirmation Number:"), 1130)->setFont(bold);
  // For the confirmation number, both the heading and its value are bold.
  Label(1130)->setFont(bold);
  row(QStringLiteral("Date:"), 1131);
  row(QStringLiteral("Name:"), 1093);
  row(QStringLiteral("Email:"), 1027);
  row(QStringLiteral("Total Products:"), 1094);
  row(QStringLiteral("Order Total:"), 1095);
  // The headings of pickup and shipping have ids of their own: one of the two rows is shown.
  facts->addRow(MakeLabel(1084, "Pickup heading", QStringLiteral("Pickup At:")),
                MakeLabel(1059, "Pickup At"));
  facts->addRow(MakeLabel(1083, "Ship via heading", QStringLiteral("Ship Via:")),
                MakeLabel(1082, "Ship Via"));
  facts->addRow(QString(), MakeLabel(1086, "Card"));
  facts->addRow(QString(), MakeLabel(1087, "Payment result"));

  m_print =
      new QPushButton(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("Print..."), this);
  m_print->setObjectName(kPrintId);
  m_print->setToolTip(QString::fromUtf8(kPrintSummaryTip));
  m_print->setAccessibleName(QStringLiteral("Print"));
  m_print->setAccessibleDescription(QString::fromUtf8(kPrintSummaryTip));
  m_savePdf = new QPushButton(QStringLiteral("Save as PDF..."), this);
  m_savePdf->setObjectName(kSavePdfId);
  m_savePdf->setToolTip(QString::fromUtf8(kSavePdfTip));
  m_savePdf->setAccessibleName(QStringLiteral("Save as PDF"));
  m_action = new QPushButton(this);
  m_action->setObjectName(kActionId);
  m_action->setAccessibleName(QString::fromUtf8(kStartAgainText));
  // Both handlers ask the presenter for the receipt facts at click time rather than keeping a
  // copy.
  connect(m_print, &QPushButton::clicked, this, [this] { PrintReceipt(this, m_presenter.ReceiptFacts()); });
  connect(m_savePdf, &QPushButton::clicked, this,
          [this] { SaveReceiptPdf(this, m_presenter.ReceiptFacts(), &m_context.Ui); });
  // The action button has no text until ShowDone sets it from the presenter's content.
  connect(m_action, &QPushButton::clicked, this, [this] { m_presenter.ActionPressed(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_print);
  buttons->addWidget(m_savePdf);
  buttons->addStretch(1);
  buttons->addWidget(m_action);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(facts);
  layout->addStretch(1);
  layout->addLayout(buttons);
  setTabOrder(m_print, m_savePdf);
  setTabOrder(m_savePdf, m_action);
}

QLabel* CTrayHelperPage5::MakeLabel(int id, const QString& accessibleName, const QString& text) {
  return m_labels.Make(id, accessibleName, text);
}

QLabel* CTrayHelperPage5::Label(int id) const { return m_labels.Find(id); }

// Label(id) is used without a null check, so every id below must be one the constructor made.
// Exactly one of the pickup and ship-via pairs is shown. The card rows are hidden when CardLine is
// empty.
void CTrayHelperPage5::ShowDone(const CDoneContent& c) {
  const std::pair<int, const std::string*> texts[] = {
      {1130, &c.Confirmation}, {1131, &c.DateText},   {1093, &c.Name},     {1027, &c.Email},
      {1094, &c.Copies},       {1095, &c.Total},      {1059, &c.PickupAt}, {1082, &c.ShipVia},
      {1086, &c.CardLine},     {1087, &c.GatewayText}};
  for (const auto& [id, text] : texts) Label(id)->setText(ProgramText(*text));
  for (int id : {1084, 1059}) Label(id)->setVisible(c.ShowPickup);
  for (int id : {1083, 1082}) Label(id)->setVisible(!c.ShowPickup);
  for (int id : {1086, 1087}) Label(id)->setVisible(!c.CardLine.empty());
  m_action->setText(ProgramText(c.ActionText));
  m_action->setToolTip(ProgramText(c.ActionToolTip));
  m_action->setAccessibleName(ProgramText(c.ActionText));
  m_action->setAccessibleDescription(ProgramText(c.ActionToolTip));
}
