// Formatting for log sinks and the shared null sink.
#include "platform/LogSink.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

void CLogSink::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VPrintf(format, args);
  va_end(args);
}

void CLogSink::VPrintf(const char* format, va_list args) {
  // A disabled sink returns before any formatting work.
  if (!Enabled()) return;
  va_list copy;
  va_copy(copy, args);
  // The first call with no buffer only measures the length; it uses a copy because a va_list can
  // be consumed once.
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A negative size means formatting failed, and the line is dropped.
  if (size < 0) return;
  std::vector<char> text(static_cast<std::size_t>(size) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  Line(std::string(text.data(), static_cast<std::size_t>(size)));
}

CLogSink& NullLogSink() {
  static CNullLogSink sink;
  return sink;
}
