// Counting-down message box arithmetic and text.
#include "appcore/Countdown.h"

int CountdownSecondsAtStart(int timeoutMs) { return timeoutMs / 1000; }

// With timeoutMs 5000, elapsed 0–99 shows 5, 100–1099 shows 4, and 4100–4999 shows 0;
// CountdownExpired turns true at 4999.
int CountdownSeconds(int timeoutMs, int elapsedMs) { return (timeoutMs - 1 - elapsedMs + 100) / 1000; }

bool CountdownExpired(int timeoutMs, int elapsedMs) { return elapsedMs >= timeoutMs - 1; }

std::string CountdownText(const std::string& text, const std::string& format, int seconds) {
  std::string out = text;
  bool filled = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    if (format[j] == 'l') ++j;
    // Only the first integer conversion is filled. With "%d of %d" and 3 the result is "3 of %d",
    // and "%x" or a final "%l" is copied as written.
    if (!filled && j < format.size() && (format[j] == 'd' || format[j] == 'u' || format[j] == 'i')) {
      out += std::to_string(seconds);
      filled = true;
      i = j;
      continue;
    }
    out += format[i];
  }
  return out;
}
