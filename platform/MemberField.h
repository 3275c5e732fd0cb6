// Named text and integer members of a record, for tables that read or write a record name by name.
#pragma once

#include <cstdint>
#include <string>

// One named member of R: the name it goes by outside (an element, a key or a key's format) and the
// text or integer member it stands for; exactly one of the two member pointers is set. A read-only
// member is read when present and never written back.
template <class R>
struct CMemberField {
  const char* Name;
  std::string R::*Text = nullptr;
  std::int32_t R::*Number = nullptr;
  bool ReadOnly = false;
};

template <class R>
constexpr CMemberField<R> TextField(const char* name, std::string R::*member, bool readOnly = false) {
  return {name, member, nullptr, readOnly};
}

template <class R>
constexpr CMemberField<R> NumberField(const char* name, std::int32_t R::*member) {
  return {name, nullptr, member, false};
}
