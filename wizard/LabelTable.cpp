// Labels of a page by control id.
#include "wizard/LabelTable.h"

#include <QLabel>

QLabel* CLabelTable::Make(int id, const QString& accessibleName, const QString& text) {
  auto* label = new QLabel(text, &m_owner);
  label->setObjectName(QString::number(id));
  if (text.isEmpty())
    label->setAccessibleDescription(accessibleName);
  else
    label->setAccessibleName(accessibleName);
  label->setTextFormat(Qt::PlainText);
  // Making the same id again replaces the map entry, so Find returns only the newest label; the
  // earlier one stays a child of the owner.
  m_labels[id] = label;
  return label;
}

QLabel* CLabelTable::Find(int id) const {
  const auto found = m_labels.find(id);
  return found == m_labels.end() ? nullptr : found->second;
}
