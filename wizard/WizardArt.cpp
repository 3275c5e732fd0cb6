// The wizard's own artwork: its compiled-in icons and the desktop theme's icons in front of them.
#include "wizard/WizardArt.h"

#include <QString>

// Outside any namespace: the resource initialiser must be called from the global one.
static void InitWizardResource() { Q_INIT_RESOURCE(wizard); }

void LoadWizardResources() {
  static const bool loaded = (InitWizardResource(), true);
  (void)loaded;
}

QIcon WizardIcon(const char* themeName, const char* fallback) {
  LoadWizardResources();
  return QIcon::fromTheme(QString::fromLatin1(themeName),
                          QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(fallback))));
}
