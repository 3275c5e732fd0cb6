// Where the core's diagnostic lines go: an interface the lower layers own, implemented above them.
#pragma once

#include <cstdarg>
#include <string>

// Receives one line at a time. The program passes the day log; tests and tools may pass their own
// or the null sink.
class CLogSink {
 public:
  virtual ~CLogSink() = default;

  // Takes one line (without its line end).
  virtual void Line(const std::string& text) = 0;
  // false when lines are dropped anyway: Printf then formats nothing.
  virtual bool Enabled() const { return true; }

  // printf-style formatting into one Line.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void VPrintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
};

// Drops every line.
class CNullLogSink : public CLogSink {
 public:
  void Line(const std::string&) override {}
  bool Enabled() const override { return false; }
};

// One shared null sink, for callers that keep no log.
CLogSink& NullLogSink();
