// The Welcome page: side logo on the left, the welcome text beside it, the version below.
#include "wizard/TrayHelperPage1.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "pages/WelcomePresenter.h"
#include "wizard/LogoArea.h"
#include "wizard/QtUserInterface.h"

CTrayHelperPage1::CTrayHelperPage1(CWelcomePresenter& presenter, QWidget* parent)
    : QWidget(parent), m_presenter(presenter) {
  setObjectName(QStringLiteral("TrayHelperPage1"));
  m_sideLogo = new CLogoArea(this);
  m_sideLogo->setObjectName(kSideLogoId);
  m_sideLogo->setAccessibleName("Logo");
  // A width of 24 average characters, fixed across and free to grow in height, so the logo column
  // keeps its width while the text column takes the rest.
  m_sideLogo->setMinimumWidth(fontMetrics().averageCharWidth() * 24);
  m_sideLogo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

  m_text = new QLabel(this);
  m_text->setObjectName(kTextId);
  m_text->setAccessibleName("Welcome");
  // Plain text: any markup in the welcome text is shown as typed, not interpreted.
  m_text->setTextFormat(Qt::PlainText);
  m_text->setWordWrap(true);
  m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont font = m_text->font();
  // The welcome text is 1.2 times the inherited point size.
  font.setPointSizeF(font.pointSizeF() * 1.2);
  m_text->setFont(font);
  // A long intro file scrolls instead of stretching the window.
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(m_text);
  // With the label sized to the viewport and no horizontal scroll bar, long lines wrap to the
  // width instead of scrolling sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Neither the viewport nor the label paints a background, so the page's own background shows
  // behind the text.
  scroll->viewport()->setAutoFillBackground(false);
  m_text->setAutoFillBackground(false);

  m_version = new QLabel(this);
  m_version->setObjectName(kVersionId);
  m_version->setAccessibleName("Version");
  m_version->setAlignment(Qt::AlignRight | Qt::AlignBottom);

  auto* column = new QVBoxLayout;
  // Stretch 1 on the scroll area gives it all spare height, which keeps the version label at the
  // bottom.
  column->addWidget(scroll, 1);
  column->addWidget(m_version);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_sideLogo);
  layout->addLayout(column, 1);
}

void CTrayHelperPage1::ShowState() {
  // Both texts pass through ProgramText, so UTF-8 and older Latin-1 texts both display correctly.
  m_text->setText(ProgramText(m_presenter.WelcomeText()));
  m_version->setText(ProgramText(m_presenter.VersionText()));
  m_sideLogo->SetPicture(m_presenter.SideLogoPath());
}
