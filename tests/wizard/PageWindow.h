// What the GUI tests of a single page share: showing the page as the sheet would, and finding its
// controls by their control ids.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include "pages/PageProtocol.h"

// Shows page at width x height and runs its first activation, as the sheet does when the page
// becomes current for the first time.
inline void ShowPageWindow(QWidget& page, CPageProtocol& protocol, int width, int height) {
  page.resize(width, height);
  page.show();
  page.activateWindow();
  protocol.OnInitialise();
  protocol.OnActivate();
  QCoreApplication::processEvents();
}

// The control of page named id (its control id); a test failure when the page has none.
template <class W>
W* FindControl(const QWidget& page, const char* id) {
  W* w = page.findChild<W*>(QString::fromLatin1(id));
  EXPECT_NE(w, nullptr) << id;
  return w;
}
