// Tables that map an element name to the field its text fills, for the business-rules readers.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "rules/SaxReading.h"

// One element of a reader's vocabulary and the field of T that its text sets. Exactly one of the
// member pointers is set.
template <class T>
struct CFieldRule {
  const char* Element;
  std::int32_t T::*Integer = nullptr;  // read by the atoi rules
  std::string T::*Text = nullptr;
  std::time_t T::*LocalTime = nullptr;  // document time taken as local time
  std::time_t T::*UtcTime = nullptr;    // document time given in UTC
};

// Sets the field of target that the table names for element; false when the table does not know it.
template <class T, std::size_t N>
bool ApplyFieldRule(const CFieldRule<T> (&rules)[N], const std::string& element, const std::string& text,
                    T& target) {
  for (const CFieldRule<T>& rule : rules) {
    if (element != rule.Element) continue;
    if (rule.Integer) target.*rule.Integer = ReadInt(text);
    if (rule.Text) target.*rule.Text = text;
    if (rule.LocalTime) target.*rule.LocalTime = ReadDocTime(text, false);
    if (rule.UtcTime) target.*rule.UtcTime = ReadDocTime(text, true);
    return true;
  }
  return false;
}

// One kind of record element: the start tag creates the record under construction (dropping one
// that was started but never finished), child elements fill the scratch values, and the end tag
// copies the scratch values into the record and appends it to its list. Scratch values that a start
// tag does not reset carry over to the next record of the kind.
template <class T>
class CRecordBuilder {
 public:
  explicit CRecordBuilder(std::vector<std::unique_ptr<T>>& list) : m_list(list) {}

  void Start() { m_record = std::make_unique<T>(); }
  // The record under construction, or nullptr outside its element.
  T* Current() { return m_record.get(); }
  // Ends the record; an end tag without a started record adds nothing.
  void Finish() {
    if (!m_record) return;
    *m_record = Scratch;
    m_list.push_back(std::move(m_record));
  }
  // Ends the record with copy(scratch, record) instead of plain assignment.
  template <class Copy>
  void Finish(Copy copy) {
    if (!m_record) return;
    copy(Scratch, *m_record);
    m_list.push_back(std::move(m_record));
  }

  T Scratch;

 private:
  std::vector<std::unique_ptr<T>>& m_list;
  std::unique_ptr<T> m_record;
};

// Appends text to a list read from repeated elements; the stand-alone form skips empty entries.
inline void AppendListEntry(std::vector<std::string>& list, const std::string& text, bool skipEmpty) {
  if (!(skipEmpty && text.empty())) list.push_back(text);
}
