// The review page's window over its presenter.
#include "wizard/TrayHelperPage4.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QVBoxLayout>

#include "image/Raster.h"
#include "wizard/QtUserInterface.h"
#include "wizard/RasterImage.h"
#include "wizard/WizardArt.h"

namespace {

// The ids of an order line's four texts, by column, and of the CD line.
constexpr int kQuantityBase = 2010;
// Each order line k gets base + k in each column. The second line (k = 1) is quantity 2011,
// product 2001, unit 2021 and total 2031. Bases ten apart keep up to ten lines distinct.
constexpr int kProductBase = 2000;
constexpr int kUnitBase = 2020;
constexpr int kTotalBase = 2030;
// One id per column, in the same column order as the order lines: quantity, product, unit price,
// total.
constexpr int kCDIds[4] = {2040, 2041, 2042, 2043};

// The ship-to heading and address labels. ShowReview hides these and the ship-via pair with the
// ShowShipTo flag, and the pickup pair with ShowPickup.
constexpr int kShipToIds[] = {1112, 1085, 1086, 1087, 1092, 1088, 1090, 1089, 1091};
constexpr int kShipViaIds[] = {1083, 1082};
constexpr int kPickupIds[] = {1084, 1059};

// Shown above the preflight list and also as the list's tooltip.
constexpr const char* kPreflightTitle =
    "These prints may not look sharp: the photo has too few pixels for the product at this zoom. Go back "
    "to Step 1 to choose a smaller product or show more of the photo.";

// These headings get no id, so Label cannot find them and they stay fixed and always visible.
QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

CTrayHelperPage4::CTrayHelperPage4(CWizardContext& context, CSheetRequests& sheet, QWidget* parent)
    : QWidget(parent), m_presenter(context, sheet, *this) {
  setObjectName(QStringLiteral("TrayHelperPage4"));
  QFont bold = font();
  bold.setBold(true);

  // Bill-to on the left.
  auto* bill = new QVBoxLayout;
  bill->addWidget(Heading(QStringLiteral("BILL TO:"), this));
  // MakeLabel registers each label in m_labels under its id, which is how ShowReview fills it. It
  // starts empty unless text is given.
  bill->addWidget(MakeLabel(1075, "Bill-to name"));
  bill->addWidget(MakeLabel(1076, "Bill-to company"));
  bill->addWidget(MakeLabel(1077, "Bill-to address"));
  bill->addWidget(MakeLabel(1095, "Bill-to address line 2"));
  auto* billPlace = new QHBoxLayout;
  billPlace->addWidget(MakeLabel(1078, "Bill-to city"));
  billPlace->addWidget(MakeLabel(1080, "Bill-to state"));
  billPlace->addWidget(MakeLabel(1079, "Bill-to zip"));
  billPlace->addStretch(1);
  bill->addLayout(billPlace);
  bill->addWidget(MakeLabel(1081, "Bill-to phone"));
  bill->addWidget(MakeLabel(1027, "E-mail"));
  bill->addWidget(MakeLabel(1122, "Payment type"));
  auto* card = new QHBoxLayout;
  card->addWidget(MakeLabel(1093, "Card number"));
  card->addWidget(MakeLabel(1094, "Card expiry"));
  card->addStretch(1);
  bill->addLayout(card);
  bill->addStretch(1);

  // Ship-to or pickup on the right.
  auto* ship = new QVBoxLayout;
  // Fixed text, but it has an id so ShowReview can hide it together with the ship-to address.
  QLabel* shipHeading = MakeLabel(1112, "Ship to heading", QStringLiteral("SHIP TO:"));
  shipHeading->setFont(bold);
  ship->addWidget(shipHeading);
  ship->addWidget(MakeLabel(1085, "Ship-to name"));
  ship->addWidget(MakeLabel(1086, "Ship-to company"));
  ship->addWidget(MakeLabel(1087, "Ship-to address"));
  ship->addWidget(MakeLabel(1092, "Ship-to address line 2"));
  auto* shipPlace = new QHBoxLayout;
  shipPlace->addWidget(MakeLabel(1088, "Ship-to city"));
  shipPlace->addWidget(MakeLabel(1090, "Ship-to state"));
  shipPlace->addWidget(MakeLabel(1089, "Ship-to zip"));
  shipPlace->addStretch(1);
  ship->addLayout(shipPlace);
  ship->addWidget(MakeLabel(1091, "Ship-to phone"));
  QLabel* pickupHeading = MakeLabel(1084, "Pickup heading", QStringLiteral("PICKUP AT:"));
  pickupHeading->setFont(bold);
  ship->addWidget(pickupHeading);
  ship->addWidget(MakeLabel(1059, "Pickup location"));
  auto* via = new QHBoxLayout;
  QLabel* viaHeading = MakeLabel(1083, "Ship via heading", QStringLiteral("SHIP VIA:"));
  viaHeading->setFont(bold);
  via->addWidget(viaHeading);
  via->addWidget(MakeLabel(1082, "Shipping method"));
  via->addStretch(1);
  ship->addLayout(via);
  ship->addStretch(1);

  auto* people = new QHBoxLayout;
  people->addLayout(bill, 1);
  people->addLayout(ship, 1);

  // The order lines, the CD line and the totals, amounts right-aligned in their columns.
  auto* lines = new QGridLayout;
  lines->addWidget(Heading(QStringLiteral("QTY"), this), 0, 0);
  lines->addWidget(Heading(QStringLiteral("PRODUCT"), this), 0, 1);
  lines->addWidget(Heading(QStringLiteral("UNIT PRICE"), this), 0, 2, Qt::AlignRight);
  lines->addWidget(Heading(QStringLiteral("TOTAL"), this), 0, 3, Qt::AlignRight);
  // Order line k sits in grid row k + 1, under the header row.
  for (int k = 0; k < CLMSession::kSummaryLines; ++k) {
    const QString n = QString::number(k + 1);
    lines->addWidget(MakeLabel(kQuantityBase + k, "Line " + n + " quantity"), k + 1, 0);
    lines->addWidget(MakeLabel(kProductBase + k, "Line " + n + " product"), k + 1, 1);
    lines->addWidget(MakeLabel(kUnitBase + k, "Line " + n + " unit price"), k + 1, 2, Qt::AlignRight);
    lines->addWidget(MakeLabel(kTotalBase + k, "Line " + n + " total"), k + 1, 3, Qt::AlignRight);
  }
  // The CD row follows the last order line. If kSummaryLines were 5, the CD would be row 6 and the
  // totals would start at row 7.
  const int cdRow = CLMSession::kSummaryLines + 1;
  lines->addWidget(MakeLabel(kCDIds[0], "CD quantity"), cdRow, 0);
  lines->addWidget(MakeLabel(kCDIds[1], "CD"), cdRow, 1);
  lines->addWidget(MakeLabel(kCDIds[2], "CD unit price"), cdRow, 2, Qt::AlignRight);
  lines->addWidget(MakeLabel(kCDIds[3], "CD total"), cdRow, 3, Qt::AlignRight);
  int row = cdRow + 1;
  // A heading with an id is registered and can be hidden; id 0 gives a fixed Heading. The heading
  // spans columns 1 and 2, the amount goes in column 3, and row advances through the captured
  // reference. Only the discount and shipping headings can be hidden.
  const auto total = [&](int headingId, const QString& heading, int amountId, const QString& name) {
    QLabel* label = headingId > 0 ? MakeLabel(headingId, name + " heading", heading) : Heading(heading, this);
    label->setFont(bold);
    lines->addWidget(label, row, 1, 1, 2, Qt::AlignRight);
    lines->addWidget(MakeLabel(amountId, name), row, 3, Qt::AlignRight);
    ++row;
  };
  total(0, QStringLiteral("SUBTOTAL"), 1064, QStringLiteral("Subtotal"));
  total(1111, QStringLiteral("PROMOTIONAL DISCOUNT"), 1120, QStringLiteral("Promotional discount"));
  total(1121, QStringLiteral("SHIPPING"), 1119, QStringLiteral("Shipping"));
  total(0, QStringLiteral("TAX"), 1065, QStringLiteral("Tax"));
  total(0, QStringLiteral("TOTAL"), 1066, QStringLiteral("Total"));
  lines->setColumnStretch(1, 1);

  // The secure-transfer icon is registered like the text labels; here kSecureTip is the class's
  // own constant.
  QLabel* secure = MakeLabel(1141, "Secure transfer");
  secure->setPixmap(WizardIcon("security-high", "step3-secure").pixmap(32, 32));
  secure->setAccessibleName(QStringLiteral("Secure transfer"));
  secure->setToolTip(QString::fromUtf8(kSecureTip));
  secure->setAccessibleDescription(QString::fromUtf8(kSecureTip));

  // The prints to check before paying, each with its thumbnail.
  m_preflightBox = new QWidget(this);
  auto* preflightLayout = new QVBoxLayout(m_preflightBox);
  preflightLayout->setContentsMargins(0, 0, 0, 0);
  auto* preflightTitle = new QLabel(QString::fromUtf8(kPreflightTitle), m_preflightBox);
  preflightTitle->setWordWrap(true);
  m_preflight = new QListWidget(m_preflightBox);
  m_preflight->setObjectName(kPreflightId);
  m_preflight->setAccessibleName(QStringLiteral("Prints that may not look sharp"));
  m_preflight->setToolTip(QString::fromUtf8(kPreflightTitle));
  // Icons are kThumbnailSide square. The height limit of two thumbnails plus 12 pixels shows about
  // two rows before the list scrolls.
  m_preflight->setIconSize(QSize(CStep4Presenter::kThumbnailSide, CStep4Presenter::kThumbnailSide));
  m_preflight->setMaximumHeight(CStep4Presenter::kThumbnailSide * 2 + 12);
  preflightLayout->addWidget(preflightTitle);
  preflightLayout->addWidget(m_preflight);
  m_preflightBox->hide();

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(secure, 0, Qt::AlignBottom);
  bottom->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(people);
  layout->addLayout(lines);
  layout->addWidget(m_preflightBox);
  layout->addLayout(bottom);
}

QLabel* CTrayHelperPage4::MakeLabel(int id, const QString& accessibleName, const QString& text) {
  return m_labels.Make(id, accessibleName, text);
}

QLabel* CTrayHelperPage4::Label(int id) const { return m_labels.Find(id); }

// Ids without a label are ignored, so ShowReview can pass every id without checking.
void CTrayHelperPage4::SetText(int id, const std::string& text) {
  if (QLabel* label = Label(id)) label->setText(ProgramText(text));
}

void CTrayHelperPage4::Show(std::initializer_list<int> ids, bool show) {
  for (int id : ids) {
    if (QLabel* label = Label(id)) label->setVisible(show);
  }
}

// Texts are filled first from an id-to-field table, then visibility is set. Ship-to and ship-via
// both follow ShowShipTo, and pickup follows ShowPickup. The two flags are applied independently.
void CTrayHelperPage4::ShowReview(const CReviewContent& c) {
  const std::pair<int, const std::string*> texts[] = {
      {1075, &c.BillName}, {1076, &c.BillCompany}, {1077, &c.BillAddress1}, {1095, &c.BillAddress2},
      {1078, &c.BillCity}, {1080, &c.BillState},   {1079, &c.BillZip},      {1081, &c.BillPhone},
      {1027, &c.Email},    {1122, &c.PaymentLine}, {1093, &c.MaskedCard},   {1094, &c.Expiry},
      {1085, &c.ShipName}, {1086, &c.ShipCompany}, {1087, &c.ShipAddress1}, {1092, &c.ShipAddress2},
      {1088, &c.ShipCity}, {1090, &c.ShipState},   {1089, &c.ShipZip},      {1091, &c.ShipPhone},
      {1082, &c.ShipVia},  {1059, &c.PickupAt},    {1064, &c.Subtotal},     {1120, &c.Discount},
      {1119, &c.Shipping}, {1065, &c.Tax},         {1066, &c.Total}};
  for (const auto& [id, text] : texts) SetText(id, *text);
  for (int id : kShipToIds) Show({id}, c.ShowShipTo);
  for (int id : kShipViaIds) Show({id}, c.ShowShipTo);
  for (int id : kPickupIds) Show({id}, c.ShowPickup);
  Show({1121, 1119}, c.ShowShipping);
  Show({1111, 1120}, c.ShowDiscount);

  for (int k = 0; k < CLMSession::kSummaryLines; ++k) {
    // c.Lines is read at indices 0 to kSummaryLines - 1. Unused lines still get their texts set,
    // but they are hidden when Used is 0.
    const CProductSummaryItem& line = c.Lines[k];
    SetText(kQuantityBase + k, line.Copies);
    SetText(kProductBase + k, line.DisplayName);
    SetText(kUnitBase + k, line.UnitPrice);
    SetText(kTotalBase + k, line.LineTotal);
    Show({kQuantityBase + k, kProductBase + k, kUnitBase + k, kTotalBase + k}, line.Used != 0);
  }
  SetText(kCDIds[0], c.CD.Copies);
  SetText(kCDIds[1], c.CD.DisplayName);
  SetText(kCDIds[2], c.CD.UnitPrice);
  SetText(kCDIds[3], c.CD.LineTotal);
  Show({kCDIds[0], kCDIds[1], kCDIds[2], kCDIds[3]}, c.ShowCD);
}

// The list is rebuilt from scratch on each call. The index i passed to RenderThumbnail matches the
// entry's position, so entries must be in the presenter's order.
void CTrayHelperPage4::ShowPreflight(const std::vector<CPreflightEntry>& entries) {
  m_preflight->clear();
  const int side = CStep4Presenter::kThumbnailSide;
  const double ratio = devicePixelRatioF();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto* item = new QListWidgetItem(ProgramText(entries[i].Text), m_preflight);
    CRaster thumbnail;
    std::string why;
    // The thumbnail is rendered in device pixels and then tagged with the ratio, so it draws at
    // side logical pixels. A side of 64 at ratio 2.0 renders 128 pixels; fractional results are
    // truncated. On failure the row gets no icon and shows the reason as its tooltip.
    if (m_presenter.RenderThumbnail(i, static_cast<int>(side * ratio), thumbnail, why)) {
      QPixmap picture = QPixmap::fromImage(RasterToImage(thumbnail));
      picture.setDevicePixelRatio(ratio);
      item->setIcon(QIcon(picture));
    } else {
      item->setToolTip(ProgramText(why));
    }
  }
  // The warning box appears only when at least one entry is given, and hides again on an empty
  // list.
  m_preflightBox->setVisible(!entries.empty());
}
