// A page with its heading only.
#include "wizard/CaptionPage.h"

#include <QLabel>
#include <QVBoxLayout>

// Stretches above and below centre the heading vertically, and its font is one and a half times
// the label's default size.
CCaptionPage::CCaptionPage(const QString& heading, QWidget* parent) : QWidget(parent) {
  auto* label = new QLabel(heading, this);
  label->setAlignment(Qt::AlignCenter);
  label->setAccessibleName(heading);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 1.5);
  label->setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(label);
  layout->addStretch();
}
