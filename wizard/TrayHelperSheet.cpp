// The wizard sheet's window: banner, page stack and navigation buttons over the page flow.
#include "wizard/TrayHelperSheet.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "wizard/LogoArea.h"
#include "wizard/QtUserInterface.h"
#include "wizard/WizardArt.h"

namespace {
int Slot(ENavButton button) { return static_cast<int>(button); }
}  // namespace

CTrayHelperSheet::CTrayHelperSheet(CSheetFlow& flow, QWidget* parent) : QWidget(parent), m_flow(flow) {
  LoadWizardResources();
  setObjectName("TrayHelperSheet");
  setWindowTitle(QString::fromUtf8(kSheetCaptionBeforePages));
  setWindowIcon(QIcon(QStringLiteral(":/icons/lumora.svg")));
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);

  m_banner = new CLogoArea(this);
  m_banner->setObjectName(kBannerId);
  m_banner->setAccessibleName("Banner");
  m_banner->setMinimumHeight(fontMetrics().height() * 5);
  m_banner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  m_pages = new QStackedWidget(this);

  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);

  m_buttonBar = new QWidget(this);
  m_buttons[Slot(ENavButton::Back)] = MakeButton(kBackId, tr("&Back"), "Back", "go-previous");
  m_buttons[Slot(ENavButton::Next)] = MakeButton(kNextId, tr("&Next"), "Next", "go-next");
  // The arrow points the way the button goes: on the right of "Next".
  Button(ENavButton::Next)->setLayoutDirection(Qt::RightToLeft);
  m_buttons[Slot(ENavButton::Finish)] = MakeButton(kFinishId, tr("&Finish"), "Finish", "dialog-ok");
  m_buttons[Slot(ENavButton::Cancel)] = MakeButton(kCancelId, tr("Cancel"), "Cancel", "process-stop");
  connect(Button(ENavButton::Back), &QPushButton::clicked, this, [this] { m_flow.Back(); });
  connect(Button(ENavButton::Next), &QPushButton::clicked, this, [this] { m_flow.Next(); });
  connect(Button(ENavButton::Finish), &QPushButton::clicked, this, [this] { m_flow.Finish(); });
  connect(Button(ENavButton::Cancel), &QPushButton::clicked, this, [this] { m_flow.QueryCancel(); });

  auto* buttons = new QHBoxLayout(m_buttonBar);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch();
  for (ENavButton button : {ENavButton::Back, ENavButton::Next, ENavButton::Finish, ENavButton::Cancel}) {
    buttons->addWidget(Button(button));
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_banner);
  layout->addWidget(m_pages, 1);
  layout->addWidget(rule);
  layout->addWidget(m_buttonBar);

  m_flow.SetView(this);
}

CTrayHelperSheet::~CTrayHelperSheet() { m_flow.SetView(nullptr); }

QPushButton* CTrayHelperSheet::MakeButton(const char* id, const QString& text, const QString& accessible,
                                          const char* themeIcon) {
  auto* button = new QPushButton(text, m_buttonBar);
  button->setObjectName(id);
  button->setAccessibleName(accessible);
  button->setIcon(WizardIcon(themeIcon, themeIcon));
  // A focused button takes Return itself; elsewhere Return presses Next or Finish.
  button->setAutoDefault(true);
  return button;
}

void CTrayHelperSheet::AddPage(QWidget* page, std::function<void()> onShown) {
  m_pages->addWidget(page);
  m_onShown.push_back(std::move(onShown));
}

void CTrayHelperSheet::SetBannerPicture(const std::string& path) { m_banner->SetPicture(path); }

void CTrayHelperSheet::Start() {
  // The pages joined the window after the buttons: taking the button bar out and putting it back
  // puts it at the end of the focus chain, so Tab goes through a page's controls, then the buttons.
  auto* box = static_cast<QVBoxLayout*>(layout());
  box->removeWidget(m_buttonBar);
  m_buttonBar->setParent(nullptr);
  m_buttonBar->setParent(this);
  box->addWidget(m_buttonBar);
  m_flow.Open();
  if (m_flow.IsClosed()) return;
  // A roomy first size measured in text, never larger than the screen (1024 x 768 holds it).
  const QFontMetrics metrics = fontMetrics();
  QSize size = sizeHint().expandedTo(QSize(metrics.averageCharWidth() * 90, metrics.lineSpacing() * 30));
  if (const QScreen* screen = this->screen()) size = size.boundedTo(screen->availableSize());
  resize(size);
  show();
}

void CTrayHelperSheet::BringToFront() {
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
  // The window server accepts a focus request only when it is newer than the last focus change,
  // and the program knows the server's time only from the last event it received. A title touched
  // and put back brings such an event; the request, made a moment later, then carries the current
  // time and is not ignored after another program took the focus.
  const QString title = windowTitle();
  setWindowTitle(title + QLatin1Char(' '));
  setWindowTitle(title);
  QTimer::singleShot(100, this, [this] { activateWindow(); });
}

void CTrayHelperSheet::ReturnToStart() { m_flow.ReturnToStart(); }

QPushButton* CTrayHelperSheet::Button(ENavButton button) const { return m_buttons[Slot(button)]; }

void CTrayHelperSheet::ShowPage(int index) {
  if (index < 0 || index >= m_pages->count()) return;
  m_pages->setCurrentIndex(index);
  if (const auto& onShown = m_onShown[static_cast<std::size_t>(index)]) onShown();
}

void CTrayHelperSheet::ShowButton(ENavButton button, bool visible, bool enabled) {
  QPushButton* target = Button(button);
  target->setVisible(visible);
  target->setEnabled(enabled);
}

void CTrayHelperSheet::SetFinishText(const std::string& text) {
  QPushButton* finish = Button(ENavButton::Finish);
  finish->setText(ProgramText(text));
  // Read out as what it now says ("Close" on the last page), without the mnemonic's ampersand.
  finish->setAccessibleName(ProgramText(text).remove(QLatin1Char('&')));
}

void CTrayHelperSheet::SetTitle(const std::string& title) { setWindowTitle(ProgramText(title)); }

void CTrayHelperSheet::CloseSheet() {
  m_mayClose = true;
  if (!m_inCloseEvent) close();
}

void CTrayHelperSheet::closeEvent(QCloseEvent* event) {
  if (!m_mayClose && m_flow.IsOpen()) {
    m_inCloseEvent = true;
    m_flow.QueryCancel();
    m_inCloseEvent = false;
  }
  if (m_mayClose || !m_flow.IsOpen()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void CTrayHelperSheet::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    switch (event->key()) {
      case Qt::Key_Escape:
        m_flow.QueryCancel();
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        for (ENavButton button : {ENavButton::Finish, ENavButton::Next}) {
          if (m_flow.ButtonEnabled(button)) {
            Button(button)->click();
            return;
          }
        }
        return;
      default:
        break;
    }
  }
  QWidget::keyPressEvent(event);
}

void CTrayHelperSheet::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && windowHandle() != nullptr && windowHandle()->startSystemMove()) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}
