// The photo editor's button bar: the ten buttons, their tool tips and icons, and what each one sends.
#include "wizard/PhotoEditBar.h"

#include <QBoxLayout>
#include <QIcon>
#include <QToolButton>

#include "wizard/WizardArt.h"

namespace {

struct CBarButton {
  const char* Id;
  const char* Theme;     // freedesktop or common theme icon name
  const char* Fallback;  // our own icon
  const char* Name;      // accessible name and the tool tip's heading
  const char* Tip;
  int Command;  // EPhotoEditCommand, or -1
  int Step;     // page message for the photo buttons, or 0
};

// In the order the bar shows them.
constexpr CBarButton kButtons[] = {
    {"1145", "redeyes", "edit-red-eye", "Remove red eye",
     "Remove Red Eye.  After clicking, draw a circle around the red eye(s) with your mouse (right click to "
     "zoom "
     "in/out)",
     kEditRedEye, 0},
    {"1146", "color-mode-black-white", "edit-black-white", "Black and white",
     "Make the photo black and white", kEditGrey, 0},
    {"1151", "sepia", "edit-sepia", "Sepia", "Sepia tone the photo (give it an old-fashioned look)",
     kEditSepia, 0},
    {"1148", "image-auto-adjust", "edit-auto-adjust", "Auto-adjust",
     "Automatically adjust brightness, contrast, and color", kEditAutoFix, 0},
    {"1147", "edit-undo", "edit-undo", "Undo", "Undo the last action", kEditUndo, 0},
    {"1152", "edit-redo", "edit-redo", "Redo", "Redo the last action", kEditRedo, 0},
    {"1150", "document-revert", "edit-revert", "Discard changes",
     "Discard all changes and reload the original photo", kEditReset, 0},
    {"1126", "go-previous", "go-previous-photo", "Previous photo", "Display the previous photo in your list",
     -1, kPhotoEditPrevious},
    {"1125", "go-next", "go-next-photo", "Next photo", "Display the next photo in your list", -1,
     kPhotoEditNext},
    {"1149", "document-save", "edit-save-close", "Save and close",
     "Save all changes and return to Lumora (your original photo will NOT be altered)", kEditClose, 0},
};

// The tip as rich text: its heading in bold over the text (two spaces kept as a visible gap).
QString RichTip(const CBarButton& b) {
  QString text = QString::fromUtf8(b.Tip).toHtmlEscaped();
  text.replace(QStringLiteral("  "), QStringLiteral("&nbsp; "));
  return QStringLiteral("<b>%1</b><br>%2").arg(QString::fromUtf8(b.Name).toHtmlEscaped(), text);
}

constexpr int kButtonSize = 36;

}  // namespace

CPhotoEditBar::CPhotoEditBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("photoEditBar"));
  setCursor(Qt::ArrowCursor);
  m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
  m_box->setContentsMargins(2, 2, 2, 2);
  m_box->setSpacing(2);
  for (const CBarButton& b : kButtons) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(b.Id));
    button->setIcon(WizardIcon(b.Theme, b.Fallback));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setToolTip(RichTip(b));
    button->setAccessibleName(QString::fromUtf8(b.Name));
    button->setAccessibleDescription(QString::fromUtf8(b.Tip));
    const int command = b.Command, step = b.Step;
    connect(button, &QToolButton::clicked, this, [this, command, step] {
      if (step != 0)
        emit StepPhoto(step);
      else
        emit ControlMessage(command);
    });
    m_box->addWidget(button);
  }
  m_box->addStretch(1);
  SetLayout(EPhotoEditLayout::Horizontal);
}

void CPhotoEditBar::SetLayout(EPhotoEditLayout layout) {
  m_layout = layout;
  const bool vertical = layout == EPhotoEditLayout::Vertical;
  m_box->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  // 40 pixels across, the full side of the window along.
  if (vertical) {
    setFixedWidth(kPhotoEditBarThickness);
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  } else {
    setFixedHeight(kPhotoEditBarThickness);
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
  }
}
