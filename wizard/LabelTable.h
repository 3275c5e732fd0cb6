// The labels of a page that show texts by control id: headings and the values beside them.
#pragma once

#include <QString>
#include <map>

class QLabel;
class QWidget;

// Makes and finds a page's labels by control id (the label's object name).
class CLabelTable {
 public:
  explicit CLabelTable(QWidget& owner) : m_owner(owner) {}

  // A plain-text label of the owner named id. A label made without text shows a value: it is read
  // out by that value, with accessibleName (what it shows) as its description, since an accessible
  // name would hide the value from a screen reader. A label made with its text is a heading, read
  // out by accessibleName.
  QLabel* Make(int id, const QString& accessibleName, const QString& text = {});
  // The label of id; nullptr when the page has none.
  QLabel* Find(int id) const;

 private:
  QWidget& m_owner;
  std::map<int, QLabel*> m_labels;
};
