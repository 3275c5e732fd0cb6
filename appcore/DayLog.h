// The day log: one plain-text file per calendar day in the program folder, written only when logging is on.
#pragma once

#include <ctime>
#include <string>

#include "platform/LogSink.h"

// Turns logging on or off and names the folder of the day logs (with or without a final '/').
// Set once at start-up; while it is off nothing is written, formatted or deleted.
void SetLogging(bool on, const std::string& folder);
bool IsLogging();

// "lmlog_" + local month, day and two-digit year + ".log", e.g. lmlog_030711.log for 7 March 2011.
std::string DayLogName(std::time_t when);

// Appends text and CR LF to today's log. The file is opened and closed for every line, so the log
// is complete up to the last line even if the program dies, and a log deleted meanwhile is made
// again. A line that cannot be written is dropped silently.
void WriteLogLine(const std::string& text);

// printf-style formatting into one line for WriteLogLine; formats nothing while logging is off.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The day log as a sink for the lower layers: lines go to WriteLogLine while logging is on.
class CDayLogSink : public CLogSink {
 public:
  void Line(const std::string& text) override;
  bool Enabled() const override;
};
// The program's one day-log sink.
CLogSink& DayLogSink();

// Deletes every "*.log" file in the log folder except the day logs of today and the days - 1
// calendar days before it. Directories and other files stay. Nothing happens while logging is off.
void PurgeOldLogs(int days);
// The same, with "today" taken from now (for tests and tools).
void PurgeOldLogs(int days, std::time_t now);
