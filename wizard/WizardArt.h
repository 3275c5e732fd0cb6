// The wizard's own artwork: its compiled-in icons and the desktop theme's icons in front of them.
#pragma once

#include <QIcon>

// Registers the icons compiled into the wizard's library (once; later calls do nothing). Every
// window that shows one of them calls it first.
void LoadWizardResources();

// The desktop theme's icon of that freedesktop name, or our own drawing :/icons/<fallback>.svg when
// the theme has none.
QIcon WizardIcon(const char* themeName, const char* fallback);
