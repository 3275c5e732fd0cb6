// The Step 1 page's window over its presenter.
#include "wizard/TrayHelperPage2.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "image/Raster.h"
#include "wizard/RasterImage.h"
#include "wizard/WizardArt.h"

namespace {

// Reads the text as UTF-8 only; unlike ProgramText, it has no Latin-1 fallback and keeps CR LF as
// it is.
QString Q(const std::string& text) { return QString::fromStdString(text); }

QString RichTip(const char* title, const char* text) {
  // Title and text go into the markup unescaped, so any HTML in them is interpreted; the title
  // shows in bold on a line above the text.
  return QStringLiteral("<b>%1</b><br>%2").arg(QString::fromUtf8(title), QString::fromUtf8(text));
}

// The page's controls get these numbers as object names, so each can be found by its number.
QString Id(int id) { return QString::number(id); }

// The rich tool tips of the page's controls.
constexpr const char* kApplyTip =
    "Click here to apply this Quantity for this Product to all photos in the order";
constexpr const char* kQualityTip = "We don't recommend printing this photo at this zoom on this product";
constexpr const char* kSubtotalTip = "The subtotal of the order right now";
constexpr const char* kPrintsTip = "The total number of copies of print products in the order right now";
constexpr const char* kPreviewTip =
    "This is how your photo will look when printed.  To move the picture around in the frame, click and "
    "drag.";
constexpr const char* kPagesTip = "Click the right or left arrows to see more products";

// Shadow depth, outline pen width and the keyboard pan step, all in logical pixels.
constexpr int kShadowOffset = 7;
constexpr int kOutlineWidth = 4;
constexpr int kKeyPanPixels = 10;

}  // namespace

// ---- arrows ----

CArrowSpin::CArrowSpin(QWidget* parent) : QAbstractSpinBox(parent) {
  // Only the arrows matter here; the spin holds no number of its own.
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  // Nothing to type: the text part stays empty and the arrows still step.
  lineEdit()->setReadOnly(true);
  setFocusPolicy(Qt::StrongFocus);
}

// No value is kept: each step, from the arrows, the wheel or the keys, is passed on as Stepped,
// and the presenter decides what it means.
void CArrowSpin::stepBy(int steps) { emit Stepped(steps); }

QSize CArrowSpin::sizeHint() const {
  // Room for the arrows only: the number lives in the field beside.
  const int side = fontMetrics().height();
  // The width is the font height, for the arrows, plus both frame widths and 8 pixels; the height
  // is the spin box's usual height.
  return QSize(side + 2 * style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth, nullptr, this) + 8,
               QAbstractSpinBox::sizeHint().height());
}

// Same as sizeHint, so a layout never squeezes the arrows smaller.
QSize CArrowSpin::minimumSizeHint() const { return sizeHint(); }

// Right and Left step by one, as the arrows do; every other key, Up and Down included, goes to the
// base class.
void CArrowSpin::keyPressEvent(QKeyEvent* event) {
  // The product-page spin runs across: right and left step as well as up and down.
  if (event->key() == Qt::Key_Right) return stepBy(1);
  if (event->key() == Qt::Key_Left) return stepBy(-1);
  QAbstractSpinBox::keyPressEvent(event);
}

// ---- counts ----

CCountField::CCountField(QWidget* parent) : QAbstractSpinBox(parent) {
  // The field shows the count as text, with arrows that step it.
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setAlignment(Qt::AlignRight);
  setFocusPolicy(Qt::StrongFocus);
  // Room for a mistyped long number, not for a page of text.
  lineEdit()->setMaxLength(12);
  // textEdited fires only for the customer's typing, so Typed always means a count the customer
  // changed.
  connect(lineEdit(), &QLineEdit::textEdited, this, &CCountField::Typed);
  // Finished follows the spin box's editingFinished, which comes when Enter is pressed or focus
  // leaves the field.
  connect(this, &QAbstractSpinBox::editingFinished, this, &CCountField::Finished);
}

QString CCountField::Text() const { return lineEdit()->text(); }

void CCountField::SetText(const QString& text) {
  // setText raises no textEdited: a rewrite by the page is not taken for typing.
  lineEdit()->setText(text);
  // The repaint makes the arrows' enabled look follow the new text through stepEnabled.
  update();
}

void CCountField::SetRange(int minimum, int maximum) {
  m_minimum = minimum;
  m_maximum = maximum;
  // The same repaint: the limits decide which arrows stepEnabled allows.
  update();
}

// As with CArrowSpin, a step never changes the field's own text; the presenter answers Stepped and
// writes the result back through SetText.
void CCountField::stepBy(int steps) { emit Stepped(steps); }

QSize CCountField::sizeHint() const {
  // Four digits and the arrows.
  const QSize hint = QAbstractSpinBox::sizeHint();
  // The width covers four zeros for the digits, a scroll bar's width for the arrows, four frame
  // widths and 12 pixels of room, at the base class's height.
  const int digits = fontMetrics().horizontalAdvance(QStringLiteral("0000"));
  const int arrows = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return QSize(digits + arrows + 4 * style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth, nullptr, this) + 12,
               hint.height());
}

QAbstractSpinBox::StepEnabled CCountField::stepEnabled() const {
  bool number = false;
  // Spaces around the number are ignored before toInt reads it.
  const int value = Text().trimmed().toInt(&number);
  // Text that is not a number, empty text included, allows only Up, so the customer can step away
  // from a bad entry.
  if (!number) return StepUpEnabled;
  StepEnabled enabled = StepNone;
  // With a range of 1 to 99: "5" allows both arrows, "99" only Down, "1" only Up, and "150" only
  // Down.
  if (value < m_maximum) enabled |= StepUpEnabled;
  if (value > m_minimum) enabled |= StepDownEnabled;
  return enabled;
}

// ---- preview ----

CPreviewArea::CPreviewArea(CStep1Presenter& presenter, QWidget* parent)
    : QWidget(parent), m_presenter(presenter) {
  setObjectName(Id(1002));
  setToolTip(RichTip("Preview", kPreviewTip));
  setAccessibleName(QStringLiteral("Print preview"));
  setAccessibleDescription(QString::fromUtf8(kPreviewTip));
  // The preview stays at least 200 by 200 pixels and takes spare room in both directions.
  setMinimumSize(200, 200);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Strong focus lets the arrow keys and Enter handled below reach the preview.
  setFocusPolicy(Qt::StrongFocus);
}

void CPreviewArea::Invalidate() {
  // Invalidate only marks the picture stale; the costly render waits for the next paint, so
  // several changes before it cost a single render.
  m_stale = true;
  update();
}

void CPreviewArea::EndDrag() {
  // Does nothing unless a drag is running, so it may be called at any time.
  if (!m_dragging) return;
  m_dragging = false;
  unsetCursor();
}

void CPreviewArea::paintEvent(QPaintEvent*) {
  // The frame rectangle is fetched on every paint, so a moved frame shows at once without
  // rendering the picture again.
  const CPreviewRect frame = m_presenter.PaintedFrameRect();
  if (m_stale) {
    // Rendered once per change, not per paint: the picture is made by the print operation.
    // At the screen's own pixels, so a scaled display shows the print sharp.
    CRaster rendered;
    const double ratio = devicePixelRatioF();
    std::string why;
    // An empty frame or a failed render leaves a null image, and why holds the presenter's reason,
    // which may be empty.
    m_picture = !frame.IsEmpty() && m_presenter.RenderFrame(rendered, ratio, why) ? RasterToImage(rendered)
                                                                                  : QImage();
    // After the first paint, the accessible description set in the constructor is replaced by this
    // reason, or by empty text when the render gave none.
    m_why = QString::fromStdString(why);
    // A screen reader hears the reason too, not only someone looking at the empty frame.
    setAccessibleDescription(m_why);
    m_stale = false;
  }
  // Drawn off-screen and copied in one piece, so the frame never flickers while dragging.
  const double ratio = devicePixelRatioF();
  // The buffer is in device pixels: at ratio 2, a 300 by 200 widget gives a 600 by 400 buffer,
  // still painted in logical coordinates because the ratio is set next.
  QImage buffer(size() * ratio, QImage::Format_RGB32);
  buffer.setDevicePixelRatio(ratio);
  // Everything outside the frame stays white.
  buffer.fill(Qt::white);
  if (!frame.IsEmpty()) {
    QPainter p(&buffer);
    const QRect r(frame.Left, frame.Top, frame.Width, frame.Height);
    // The shadow: the frame enlarged to the right and downwards, fading towards its edge.
    for (int i = kShadowOffset; i > 0; --i) {
      // The rectangles go from the farthest offset inward, and each covers all but a one-pixel
      // strip of the one before: i = 7 leaves shade 150 at the outer edge, and i = 1 gives 235
      // next to the frame.
      const int shade = 150 + (kShadowOffset - i) * 100 / kShadowOffset;
      p.fillRect(r.adjusted(i, i, i, i), QColor(shade, shade, shade));
    }
    // The frame itself is filled white under the picture, covering where the shadow rectangles
    // overlap it.
    p.fillRect(r, Qt::white);
    if (!m_picture.isNull()) {
      // The picture is scaled to fill the frame rectangle, whatever its own pixel size.
      p.drawImage(r, m_picture);
    } else if (!m_why.isEmpty()) {
      // An empty frame says why the photo is not in it.
      p.setPen(QColor(90, 90, 90));
      // The reason is drawn 8 pixels inside each edge, twice the outline's width, so it stays
      // clear of the outline.
      p.drawText(r.adjusted(kOutlineWidth * 2, kOutlineWidth * 2, -kOutlineWidth * 2, -kOutlineWidth * 2),
                 Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("This photo cannot be shown: ") + m_why);
    }
    QPen pen(QColor(0, 0, 255), kOutlineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Inside the frame: the outline covers the print's edge, never the white around it.
    const int half = kOutlineWidth / 2;
    // A 4-pixel pen centred on a path inset by 2 covers exactly the 4 pixels just inside the
    // frame's edge.
    p.drawRect(QRectF(r).adjusted(half, half, -half, -half));
  }
  // The finished buffer is copied to the widget in one piece.
  QPainter(this).drawImage(0, 0, buffer);
}

void CPreviewArea::resizeEvent(QResizeEvent*) {
  // The presenter learns the new size first, so the next paint's frame rectangle and render follow
  // it.
  m_presenter.PreviewResized();
  Invalidate();
}

void CPreviewArea::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to the base class.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  // A drag starts only where the presenter accepts the pan start; anywhere else the press does
  // nothing.
  if (m_presenter.BeginPan(at.x(), at.y())) {
    m_dragging = true;
    // The closed-hand cursor stays until EndDrag unsets it.
    setCursor(Qt::ClosedHandCursor);
  }
}

void CPreviewArea::mouseMoveEvent(QMouseEvent* event) {
  // Moves are ignored unless a left press started an accepted pan.
  if (!m_dragging) return;
  const QPoint at = event->position().toPoint();
  m_presenter.PanTo(at.x(), at.y());
  // The presenter may end the pan on its own during a move; the widget then drops its drag state
  // and cursor as well.
  if (!m_presenter.IsPanning()) EndDrag();
}

void CPreviewArea::mouseReleaseEvent(QMouseEvent* event) {
  // Releases of other buttons, or with no drag running, are ignored.
  if (event->button() != Qt::LeftButton || !m_dragging) return;
  m_presenter.EndPan();
  EndDrag();
}

void CPreviewArea::mouseDoubleClickEvent(QMouseEvent* event) {
  const CPreviewRect f = m_presenter.PaintedFrameRect();
  const QPoint at = event->position().toPoint();
  // Only a double-click inside the painted frame opens the editor.
  if (!f.IsEmpty() && QRect(f.Left, f.Top, f.Width, f.Height).contains(at)) m_presenter.OpenEditor();
}

void CPreviewArea::keyPressEvent(QKeyEvent* event) {
  // While dragging only Escape gets through.
  if (m_dragging && event->key() != Qt::Key_Escape) return event->accept();
  // From the keyboard: the arrows move the picture as a short drag from the frame's middle would,
  // Enter opens the editor.
  const CPreviewRect f = m_presenter.PaintedFrameRect();
  // The middle of the frame, where the imitated drag begins; other keys during a drag were
  // accepted above so they stop there.
  const QPoint middle(f.Left + f.Width / 2, f.Top + f.Height / 2);
  QPoint step;
  switch (event->key()) {
    case Qt::Key_Left:
      step = QPoint(-kKeyPanPixels, 0);
      break;
    case Qt::Key_Right:
      step = QPoint(kKeyPanPixels, 0);
      break;
    case Qt::Key_Up:
      step = QPoint(0, -kKeyPanPixels);
      break;
    case Qt::Key_Down:
      step = QPoint(0, kKeyPanPixels);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      m_presenter.OpenEditor();
      return;
    default:
      // Other keys, Escape included, go to the base class, which passes them up to the parent.
      return QWidget::keyPressEvent(event);
  }
  // Each arrow press is one whole pan: begun at the middle, moved 10 pixels and ended, as a short
  // mouse drag would be; if the presenter refuses the start, nothing moves.
  if (!m_presenter.BeginPan(middle.x(), middle.y())) return;
  m_presenter.PanTo(middle.x() + step.x(), middle.y() + step.y());
  m_presenter.EndPan();
}

// The presenter's pan is ended even when no drag was running here.
void CPreviewArea::hideEvent(QHideEvent* event) {
  // A drag cannot outlive the page being shown.
  m_presenter.EndPan();
  EndDrag();
  QWidget::hideEvent(event);
}

// ---- the page ----

QToolButton* CTrayHelperPage2::ImageButton(const char* id, const char* themeIcon, const char* fallback,
                                           const char* title, const char* tip,
                                           void (CStep1Presenter::*action)()) {
  // The page is the parent, so it owns each button and deletes it along with itself.
  auto* button = new QToolButton(this);
  button->setObjectName(QString::fromLatin1(id));
  button->setIcon(WizardIcon(themeIcon, fallback));
  button->setIconSize(QSize(24, 24));
  button->setToolTip(RichTip(title, tip));
  button->setAccessibleName(QString::fromUtf8(title));
  button->setAccessibleDescription(QString::fromUtf8(tip));
  button->setFocusPolicy(Qt::StrongFocus);
  // action is a pointer to a member function, so this one helper serves every button: a click
  // calls that member on this page's presenter.
  connect(button, &QToolButton::clicked, this, [this, action] { (m_presenter.*action)(); });
  return button;
}

// The presenter receives this page as its view before any child widget below exists, so view
// methods that reach the widgets work only after this body has run.
CTrayHelperPage2::CTrayHelperPage2(CWizardContext& context, CSheetRequests& sheet, CPhotoPicker& picker,
                                   QWidget* parent)
    : QWidget(parent), m_presenter(context, sheet, picker, *this) {
  setObjectName(QStringLiteral("TrayHelperPage2"));
  // The page is filled with a white window colour, whatever the style's palette.
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  // Left: the preview, the quality warning, the photo's position and the framing buttons.
  m_preview = new CPreviewArea(m_presenter, this);
  m_warningIcon = new QLabel(this);
  m_warningIcon->setObjectName(Id(1133));
  // The warning icon is shown at 20 by 20 pixels.
  m_warningIcon->setPixmap(WizardIcon("dialog-warning", "step1-warning").pixmap(20, 20));
  m_warningText = new QLabel(this);
  m_warningText->setObjectName(Id(1131));
  for (QLabel* l : {m_warningIcon, m_warningText}) {
    l->setToolTip(RichTip("Print quality", kQualityTip));
    l->setAccessibleName(QStringLiteral("Print quality warning"));
  }
  // Only the icon starts hidden; ShowQualityWarning switches it.
  m_warningIcon->hide();

  m_photos = new QComboBox(this);
  m_photos->setObjectName(Id(1340));
  m_photos->setAccessibleName(QStringLiteral("Photo"));
  // The combo is sized for about 16 characters plus the icon, not for the longest photo name.
  m_photos->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_photos->setMinimumContentsLength(16);
  // activated fires only for the customer's choice, not for SelectPhoto's setCurrentIndex, so the
  // presenter is never told of its own changes.
  connect(m_photos, &QComboBox::activated, this, [this](int index) { m_presenter.PhotoChosen(index); });
  m_photoPosition = new QLabel(this);
  m_photoPosition->setObjectName(Id(1003));
  m_photoPosition->setAccessibleName(QStringLiteral("Photo position"));
  m_photoPosition->setAlignment(Qt::AlignCenter);

  using P = CStep1Presenter;
  // Each navigation button calls one presenter action, with no argument.
  m_first = ImageButton("1127", "go-first", "step1-first", "First photo", "Show the first photo",
                        &P::ShowFirstPhoto);
  m_previous = ImageButton("1126", "go-previous", "step1-previous", "Previous photo",
                           "Show the previous selected photo", &P::ShowPreviousPhoto);
  m_next = ImageButton("1125", "go-next", "step1-next", "Next photo", "Show the next selected photo",
                       &P::ShowNextPhoto);
  m_last =
      ImageButton("1128", "go-last", "step1-last", "Last photo", "Show the last photo", &P::ShowLastPhoto);
  auto* navigation = new QHBoxLayout;
  navigation->addWidget(m_first);
  navigation->addWidget(m_previous);
  // The position label stretches between the two pairs of buttons.
  navigation->addWidget(m_photoPosition, 1);
  navigation->addWidget(m_next);
  navigation->addWidget(m_last);

  auto* framing = new QHBoxLayout;
  framing->addWidget(ImageButton("1065", "zoom-in", "step1-crop", "Crop", "Crop the photo", &P::ZoomIn));
  framing->addWidget(
      ImageButton("1066", "zoom-out", "step1-show-more", "Show more", "Show more of the photo", &P::ZoomOut));
  framing->addWidget(ImageButton("1061", "object-rotate-left", "step1-rotate-left", "Rotate left",
                                 "Rotate the photo counterclockwise", &P::RotateCounterClockwise));
  framing->addWidget(ImageButton("1062", "object-rotate-right", "step1-rotate-right", "Rotate right",
                                 "Rotate the photo clockwise", &P::RotateClockwise));
  framing->addWidget(ImageButton("1068", "object-flip-vertical", "step1-flip", "Flip",
                                 "Flip the cropping box", &P::FlipCropBox));
  framing->addWidget(ImageButton(
      "1144", "document-edit", "step1-edit", "Edit photo",
      "Correct Red Eye, make black and white, and more...(your original photo will NOT be altered)",
      &P::OpenEditor));
  // The stretch pushes Add photos to the far right.
  framing->addStretch(1);
  framing->addWidget(ImageButton("1137", "list-add", "step1-add", "Add photos",
                                 "Add more photos to the order", &P::AddPhotos));

  auto* warning = new QHBoxLayout;
  warning->addWidget(m_warningIcon);
  warning->addWidget(m_warningText, 1);

  auto* left = new QVBoxLayout;
  // The preview takes all spare height in the left column.
  left->addWidget(m_preview, 1);
  left->addLayout(warning);
  left->addWidget(m_photos);
  left->addLayout(navigation);
  left->addLayout(framing);

  // Right: the group and preview choices, the product rows, the page controls and the totals.
  m_groupLabel = new QLabel(QStringLiteral("Show:"), this);
  m_groupLabel->setObjectName(Id(1339));
  m_groups = new QComboBox(this);
  m_groups->setObjectName(Id(1129));
  m_groups->setAccessibleName(QStringLiteral("Show"));
  m_groupLabel->setBuddy(m_groups);
  // As with the photos, only the customer's choices reach the presenter.
  connect(m_groups, &QComboBox::activated, this, [this](int index) { m_presenter.GroupChosen(index); });
  auto* viewOnLabel = new QLabel(QStringLiteral("View on:"), this);
  m_viewOn = new QComboBox(this);
  m_viewOn->setObjectName(Id(1124));
  m_viewOn->setAccessibleName(QStringLiteral("View on"));
  viewOnLabel->setBuddy(m_viewOn);
  connect(m_viewOn, &QComboBox::activated, this, [this](int index) { m_presenter.PreviewProduct(index); });

  auto* choices = new QGridLayout;
  choices->addWidget(m_groupLabel, 0, 0);
  choices->addWidget(m_groups, 0, 1);
  choices->addWidget(viewOnLabel, 1, 0);
  choices->addWidget(m_viewOn, 1, 1);
  choices->setColumnStretch(1, 1);

  auto* rows = new QGridLayout;
  // All kRows rows exist from the start; the presenter fills them through ShowRow and hides unused
  // ones through HideRow.
  for (int k = 0; k < CStep1Presenter::kRows; ++k) {
    CRowControls& row = m_rows[k];
    // The name previews its product when clicked; it reads like a label, flush left.
    row.Name = new QPushButton(this);
    // Row k's name, count, price and Apply To All are named 2000+k, 1018+k, 1048+k and 1038+k; for
    // example, row 2's count is named "1020".
    row.Name->setObjectName(Id(2000 + k));
    row.Name->setFlat(true);
    row.Name->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 4px;"));
    row.Name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(row.Name, &QPushButton::clicked, this, [this, k] { m_presenter.ProductNameClicked(k); });
    row.Price = new QLabel(this);
    row.Price->setObjectName(Id(1048 + k));
    row.Price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The count and its arrows are one control, named by the count's id.
    row.Count = new CCountField(this);
    row.Count->setObjectName(Id(1018 + k));
    // Each lambda carries the row number k, so the presenter knows which row the signal came from.
    connect(row.Count, &CCountField::Typed, this, [this, k] { m_presenter.CountEdited(k); });
    connect(row.Count, &CCountField::Stepped, this,
            [this, k](int steps) { m_presenter.CountSpun(k, steps); });
    connect(row.Count, &CCountField::Finished, this, [this, k] { m_presenter.CountFinished(k); });
    row.ApplyToAll = new QPushButton(QStringLiteral("Apply To All"), this);
    row.ApplyToAll->setObjectName(Id(1038 + k));
    row.ApplyToAll->setToolTip(RichTip("Apply To All", kApplyTip));
    connect(row.ApplyToAll, &QPushButton::clicked, this, [this, k] { m_presenter.ApplyToAll(k); });
    rows->addWidget(row.Name, k, 0);
    rows->addWidget(row.Price, k, 1);
    rows->addWidget(row.Count, k, 2);
    rows->addWidget(row.ApplyToAll, k, 3);
    // Every row starts hidden until ShowRow fills it.
    HideRow(k);
  }
  rows->setColumnStretch(0, 1);

  m_pageLabel = new QLabel(QStringLiteral("Product Page:"), this);
  m_pageLabel->setObjectName(Id(1156));
  m_pagePosition = new QLabel(this);
  m_pagePosition->setObjectName(Id(1155));
  m_pageSpin = new CArrowSpin(this);
  m_pageSpin->setObjectName(Id(1154));
  m_pageSpin->setAccessibleName(QStringLiteral("Product page"));
  // All three page controls share the same tool tip.
  for (QWidget* w : std::initializer_list<QWidget*>{m_pageLabel, m_pagePosition, m_pageSpin})
    w->setToolTip(RichTip("Product pages", kPagesTip));
  // Steps go straight to the presenter, which counts the pages and wraps around them.
  connect(m_pageSpin, &CArrowSpin::Stepped, this, [this](int steps) { m_presenter.StepProductPage(steps); });
  auto* pages = new QHBoxLayout;
  pages->addStretch(1);
  pages->addWidget(m_pageLabel);
  pages->addWidget(m_pagePosition);
  pages->addWidget(m_pageSpin);

  m_subtotalLabel = new QLabel(this);
  m_subtotalLabel->setObjectName(Id(1136));
  m_subtotal = new QLabel(this);
  m_subtotal->setObjectName(Id(1064));
  m_subtotal->setAccessibleName(QStringLiteral("Subtotal"));
  auto* printsLabel = new QLabel(QStringLiteral("Total Products:"), this);
  printsLabel->setObjectName(Id(1135));
  m_prints = new QLabel(this);
  m_prints->setObjectName(Id(1063));
  m_prints->setAccessibleName(QStringLiteral("Total Products"));
  // Label and value share a tool tip, so hovering over either one explains it.
  for (QLabel* l : {m_subtotalLabel, m_subtotal}) l->setToolTip(RichTip("Subtotal", kSubtotalTip));
  for (QLabel* l : {printsLabel, m_prints}) l->setToolTip(RichTip("Total Products", kPrintsTip));
  auto* totals = new QGridLayout;
  totals->addWidget(m_subtotalLabel, 0, 0);
  totals->addWidget(m_subtotal, 0, 1, Qt::AlignRight);
  totals->addWidget(printsLabel, 1, 0);
  totals->addWidget(m_prints, 1, 1, Qt::AlignRight);
  totals->setColumnStretch(0, 1);

  auto* right = new QVBoxLayout;
  right->addLayout(choices);
  right->addLayout(rows);
  right->addLayout(pages);
  right->addStretch(1);
  right->addLayout(totals);

  auto* page = new QHBoxLayout(this);
  // The left and right columns share spare width in a ratio of 3 to 2.
  page->addLayout(left, 3);
  page->addLayout(right, 2);

  // Keyboard order: the choices and rows first (where the customer works most), then the photo.
  QWidget* previousInChain = m_groups;
  // Starting from m_groups, each call links the previous widget to the next. The order is:
  // view-on, then each row's name, count and Apply To All, the page spin, the photo list and the
  // four navigation buttons. The framing buttons and the preview stay outside this chain.
  auto chain = [&previousInChain](QWidget* next) {
    QWidget::setTabOrder(previousInChain, next);
    previousInChain = next;
  };
  chain(m_viewOn);
  for (CRowControls& row : m_rows) {
    chain(row.Name);
    chain(row.Count);
    chain(row.ApplyToAll);
  }
  chain(m_pageSpin);
  chain(m_photos);
  chain(m_first);
  chain(m_previous);
  chain(m_next);
  chain(m_last);
}

// ---- CStep1View ----

void CTrayHelperPage2::SetGroupChoices(const std::vector<std::string>& entries) {
  m_groups->clear();
  for (const std::string& e : entries) m_groups->addItem(Q(e));
  // An empty list hides both the combo and its "Show:" label.
  m_groups->setVisible(!entries.empty());
  m_groupLabel->setVisible(!entries.empty());
}

// setCurrentIndex raises no activated, so GroupChosen is not called back.
void CTrayHelperPage2::SelectGroup(int index) { m_groups->setCurrentIndex(index); }

void CTrayHelperPage2::SetSubtotalLabel(const std::string& text) { m_subtotalLabel->setText(Q(text)); }

void CTrayHelperPage2::SetProductChoices(const std::vector<std::string>& names) {
  m_viewOn->clear();
  for (const std::string& n : names) m_viewOn->addItem(Q(n));
}

void CTrayHelperPage2::SelectProductChoice(int index) { m_viewOn->setCurrentIndex(index); }

void CTrayHelperPage2::SetPhotoChoices(const std::vector<std::string>& names) {
  m_photos->clear();
  for (const std::string& n : names) m_photos->addItem(Q(n));
}

void CTrayHelperPage2::SelectPhoto(int index) { m_photos->setCurrentIndex(index); }

void CTrayHelperPage2::SetPhotoPosition(const std::string& text) { m_photoPosition->setText(Q(text)); }

// Only visibility changes; the two counts are not used.
void CTrayHelperPage2::ShowPageControls(bool show, int, int) {
  // The spin carries no number of its own: the presenter counts and wraps the pages.
  m_pageLabel->setVisible(show);
  m_pagePosition->setVisible(show);
  m_pageSpin->setVisible(show);
}

void CTrayHelperPage2::SetPageTexts(const std::string& label, const std::string& position) {
  m_pageLabel->setText(Q(label));
  m_pagePosition->setText(Q(position));
}

void CTrayHelperPage2::ShowRow(int row, const CStep1Row& content) {
  CRowControls& r = m_rows[row];
  const QString name = Q(content.Name);
  r.Name->setText(name);
  r.Name->setToolTip(Q(content.ToolTip));
  r.Name->setAccessibleName(name);
  r.Price->setText(Q(content.Price));
  r.Price->setAccessibleName(QStringLiteral("Price of %1").arg(name));
  r.Count->setAccessibleName(QStringLiteral("Copies of %1").arg(name));
  r.Count->SetRange(content.CountMinimum, content.CountMaximum);
  // The name is HTML-escaped because the tip is rich text; a range of 1 to 99 reads "Copies from 1
  // to 99".
  r.Count->setToolTip(QStringLiteral("<b>%1</b><br>Copies from %2 to %3")
                          .arg(name.toHtmlEscaped())
                          .arg(content.CountMinimum)
                          .arg(content.CountMaximum));
  r.ApplyToAll->setAccessibleName(QStringLiteral("Apply To All: %1").arg(name));
  // All four controls are shown again, undoing HideRow.
  for (QWidget* w : std::initializer_list<QWidget*>{r.Name, r.Price, r.Count, r.ApplyToAll}) w->show();
}

void CTrayHelperPage2::HideRow(int row) {
  CRowControls& r = m_rows[row];
  for (QWidget* w : std::initializer_list<QWidget*>{r.Name, r.Price, r.Count, r.ApplyToAll}) w->hide();
}

// Returns the field's raw text, untrimmed and possibly not a number.
std::string CTrayHelperPage2::CountText(int row) const { return m_rows[row].Count->Text().toStdString(); }

// Goes through SetText, so no Typed signal follows.
void CTrayHelperPage2::SetCountText(int row, const std::string& text) { m_rows[row].Count->SetText(Q(text)); }

void CTrayHelperPage2::FocusCount(int row) {
  m_rows[row].Count->setFocus(Qt::OtherFocusReason);
  // The text is selected so that typing replaces the count instead of adding to it.
  m_rows[row].Count->selectAll();
}

void CTrayHelperPage2::SetTotals(const std::string& prints, const std::string& subtotal) {
  m_prints->setText(Q(prints));
  m_subtotal->setText(Q(subtotal));
}

void CTrayHelperPage2::EnablePhotoButtons(bool firstAndPrevious, bool nextAndLast) {
  // First and Previous share one enabled state, and Next and Last share the other.
  m_first->setEnabled(firstAndPrevious);
  m_previous->setEnabled(firstAndPrevious);
  m_next->setEnabled(nextAndLast);
  m_last->setEnabled(nextAndLast);
}

void CTrayHelperPage2::ShowQualityWarning(bool show, const std::string& text) {
  // Only the icon follows show; the text label stays visible with whatever text is passed.
  m_warningIcon->setVisible(show);
  m_warningText->setText(Q(text));
}

void CTrayHelperPage2::PreviewAreaSize(int& width, int& height) const {
  // The widget's size in logical pixels.
  width = m_preview->width();
  height = m_preview->height();
}

// Marks the picture stale; the render runs at the next paint.
void CTrayHelperPage2::RepaintPreview() { m_preview->Invalidate(); }

void CTrayHelperPage2::EndDrag() { m_preview->EndDrag(); }

// The photo editor is a window of its own, attached by the sheet through SetEditorLink.
bool CTrayHelperPage2::IsEditorOpen() const { return m_editor.IsOpen && m_editor.IsOpen(); }

void CTrayHelperPage2::OpenEditor(CPhoto& photo, bool reload) {
  // Each editor call first checks that its link was set; without a link nothing opens or closes.
  if (m_editor.Open) m_editor.Open(photo, reload);
}

void CTrayHelperPage2::CloseEditor() {
  if (m_editor.Close) m_editor.Close();
}
