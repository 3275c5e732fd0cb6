// A page that, for now, shows only its heading; the page's controls come in its own widget.
#pragma once

#include <QWidget>

class CCaptionPage : public QWidget {
 public:
  CCaptionPage(const QString& heading, QWidget* parent = nullptr);
};
