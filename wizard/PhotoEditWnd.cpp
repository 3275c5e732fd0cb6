// The photo editor window: the image area painted at zoom 1, 2 or 4 from a composed surface, the
// red-eye rubber band inverted over it, and the bar beside or below the photo.
#include "wizard/PhotoEditWnd.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "wizard/PhotoEditBar.h"
#include "wizard/RasterImage.h"
#include "wizard/WizardArt.h"

namespace {

QCursor RedEyeCursor() {
  LoadWizardResources();
  const QPixmap shape(QStringLiteral(":/icons/red-eye-cursor.svg"));
  if (shape.isNull()) return QCursor(Qt::CrossCursor);
  return QCursor(shape, shape.width() / 2, shape.height() / 2);
}

CEditPoint At(const QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  return {p.x(), p.y()};
}

}  // namespace

// The photo at the editor's zoom. What is drawn is composed once into a surface and copied to the
// screen; the circle being drawn is inverted over it, so it costs no recomposing while it moves.
class CPhotoEditImageArea : public QWidget {
 public:
  CPhotoEditImageArea(CPhotoEditPresenter& presenter, QWidget* parent)
      : QWidget(parent), m_presenter(presenter) {
    setObjectName(QStringLiteral("photoEditImage"));
    setAccessibleName(QStringLiteral("Photo"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_redEyeCursor = RedEyeCursor();
  }

  // The photo, its edits or the display image changed.
  void InvalidateImage() {
    m_imageValid = false;
    InvalidateSurface();
  }
  // The zoom changed.
  void InvalidateSurface() {
    m_surfaceValid = false;
    update();
  }
  void UpdateCursor() {
    if (m_presenter.IsRedEyeMode())
      setCursor(m_redEyeCursor);
    else
      setCursor(Qt::ArrowCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    Compose();
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_surface);
    if (m_presenter.IsDrawing()) {
      const CIntRect r = m_presenter.DrawnCircle();
      painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      painter.setPen(QPen(Qt::white, 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::RightButton) {
      m_presenter.RightClick(At(event));
      InvalidateSurface();
    } else if (event->button() == Qt::LeftButton && m_presenter.RedEyePress(At(event))) {
      update();
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!m_presenter.IsDrawing()) return;
    m_presenter.RedEyeMove(At(event));
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && m_presenter.RedEyeRelease(At(event))) InvalidateImage();
  }

 private:
  void Compose() {
    if (!m_imageValid) {
      const CRaster* raster = m_presenter.ImageToDraw();
      m_image = raster && raster->HasPixels() ? RasterToImage(*raster) : QImage();
      m_imageValid = true;
    }
    if (m_surfaceValid && m_surface.size() == size()) return;
    m_surface = QPixmap(size());
    m_surface.fill(Qt::white);
    if (!m_image.isNull()) {
      QPainter painter(&m_surface);
      const CPhotoEditPlacement at = m_presenter.Placement(width(), height());
      painter.drawImage(QRect(at.X, at.Y, at.Width, at.Height), m_image);
    }
    m_surfaceValid = true;
  }

  CPhotoEditPresenter& m_presenter;
  QImage m_image;
  bool m_imageValid = false;
  QPixmap m_surface;
  bool m_surfaceValid = false;
  QCursor m_redEyeCursor;
};

// Hands the presenter's messages to the page after the current event, as the page expects.
class CPhotoEditWnd::CPageNotifier : public CPhotoEditListener {
 public:
  explicit CPageNotifier(CPhotoEditWnd& wnd) : m_wnd(wnd) {}
  void PhotoEditMessage(int argument) override {
    CPhotoEditWnd* wnd = &m_wnd;
    QMetaObject::invokeMethod(
        wnd, [wnd, argument] { emit wnd->PhotoEditMessage(argument); }, Qt::QueuedConnection);
  }

 private:
  CPhotoEditWnd& m_wnd;
};

CPhotoEditWnd::CPhotoEditWnd(CWizardContext& context, QWidget* step1Page)
    : QWidget(step1Page, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                             Qt::WindowCloseButtonHint),
      m_notifier(std::make_unique<CPageNotifier>(*this)),
      m_presenter(std::make_unique<CPhotoEditPresenter>(context, *m_notifier)) {
  setObjectName(QStringLiteral("photoEditWnd"));
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  m_box = new QBoxLayout(QBoxLayout::TopToBottom, this);
  m_box->setContentsMargins(0, 0, 0, 0);
  m_box->setSpacing(0);
  m_box->setSizeConstraint(QLayout::SetFixedSize);
  m_image = new CPhotoEditImageArea(*m_presenter, this);
  m_bar = new CPhotoEditBar(this);
  m_box->addWidget(m_image, 0, Qt::AlignLeft | Qt::AlignTop);
  m_box->addWidget(m_bar);
  // The bar's commands arrive after its click has finished, like a posted message.
  connect(m_bar, &CPhotoEditBar::ControlMessage, this, &CPhotoEditWnd::OnControlMessage,
          Qt::QueuedConnection);
  connect(m_bar, &CPhotoEditBar::StepPhoto, this, [this](int argument) {
    if (argument == kPhotoEditPrevious)
      m_presenter->Previous();
    else
      m_presenter->Next();
  });
}

CPhotoEditWnd::~CPhotoEditWnd() = default;

QRect CPhotoEditWnd::ScreenRect() const {
  if (m_screenSize.isValid()) return QRect(QPoint(0, 0), m_screenSize);
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

bool CPhotoEditWnd::OpenFor(CPhoto& photo, bool reload) {
  const QRect screenRect = ScreenRect();
  if (!m_presenter->Open(photo, reload, screenRect.width(), screenRect.height())) {
    // An open editor keeps its place and shows an empty image area.
    if (m_presenter->IsOpen()) m_image->InvalidateImage();
    return false;
  }
  const CPhotoEditGeometry& g = m_presenter->Geometry();
  m_box->setDirection(g.Layout == EPhotoEditLayout::Vertical ? QBoxLayout::LeftToRight
                                                             : QBoxLayout::TopToBottom);
  m_bar->SetLayout(g.Layout);
  m_image->setFixedSize(g.ImageWidth, g.ImageHeight);
  m_box->activate();
  setWindowTitle(QString::fromStdString(m_presenter->Title()));
  // The frame is known once the window has been shown; before that the client size stands for it.
  const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
  const CEditPoint at =
      m_presenter->WindowPosition(width() + frame.width(), height() + frame.height(), screenRect.width(),
                                  screenRect.height(), screenRect.x(), screenRect.y());
  move(at.X, at.Y);
  m_image->InvalidateImage();
  m_image->UpdateCursor();
  show();
  raise();
  activateWindow();
  return true;
}

void CPhotoEditWnd::CloseEditor() {
  if (m_presenter->IsOpen()) m_presenter->Close(pos().x(), pos().y());
  m_image->InvalidateImage();
  m_image->UpdateCursor();
  hide();
}

bool CPhotoEditWnd::IsOpen() const { return m_presenter->IsOpen(); }

void CPhotoEditWnd::closeEvent(QCloseEvent* event) {
  CloseEditor();
  event->accept();
}

void CPhotoEditWnd::OnControlMessage(int command) {
  switch (m_presenter->Command(command)) {
    case EPhotoEditAction::Close:
      CloseEditor();
      return;
    case EPhotoEditAction::Repaint:
      m_image->InvalidateImage();
      break;
    case EPhotoEditAction::Nothing:
      break;
  }
  m_image->UpdateCursor();
}
