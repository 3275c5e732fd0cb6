// Day logs: file names, line form, logging switched off, recreation and the purge of old logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "appcore/DayLog.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace {
// Local time of a calendar date and hour, for the names the log must use.
std::time_t LocalTime(int year, int month, int day, int hour, int minute = 0) {
  // A zeroed tm plus the date and time fields given. Seconds stay 0.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // -1 lets mktime decide whether daylight time applies, so the hour is read as local wall-clock
  // time on either side of a clock change.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class DayLogTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLogging(false, ""); }

  // Collects only the names, including directories, so the purge tests can compare the whole
  // folder.
  std::set<std::string> FolderContents() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.Path()))
      names.insert(e.path().filename().string());
    return names;
  }
  std::string TodaysLog() const { return ReadFileBytes(m_dir / DayLogName(std::time(nullptr))); }

  CTempFolder m_dir;
};

// The name is lmlog_ followed by month, day and a two-digit year, each zero-padded. 2009 gives
// "09".
TEST_F(DayLogTest, NameIsMonthDayTwoDigitYear) {
  EXPECT_EQ(DayLogName(LocalTime(2011, 3, 7, 9)), "lmlog_030711.log");
  EXPECT_EQ(DayLogName(LocalTime(2009, 12, 31, 23, 59)), "lmlog_123109.log");
  EXPECT_EQ(DayLogName(LocalTime(2026, 1, 2, 0, 1)), "lmlog_010226.log");
}

// Every line gets CRLF appended, even one that already ends in CRLF. An empty line becomes a bare
// CRLF. Raw bytes are written unchanged, and a 5000-character line is not cut.
TEST_F(DayLogTest, LinesAreTheTextAndCrLfAppended) {
  SetLogging(true, m_dir.Path().string());  // folder without a final '/'
  WriteLogLine("Placing New Order");
  WriteLogLine("ends in a line break\r\n");
  LogPrintf("Adding Job %d: %s, %d, %s", 2, "4x6", 3, "photo.jpg");
  WriteLogLine("");
  WriteLogLine(std::string("bytes \xE9\x01 as they are"));
  LogPrintf("%s", std::string(5000, 'x').c_str());
  EXPECT_EQ(TodaysLog(),
            "Placing New Order\r\n"
            "ends in a line break\r\n\r\n"
            "Adding Job 2: 4x6, 3, photo.jpg\r\n"
            "\r\n" +
                std::string("bytes \xE9\x01 as they are") + "\r\n" + std::string(5000, 'x') + "\r\n");
}

// The day log is created again on the next write, holding only the lines written after the
// deletion.
TEST_F(DayLogTest, LogDeletedWhileRunningIsMadeAgain) {
  SetLogging(true, m_dir.Folder());
  WriteLogLine("Opening Session");
  std::filesystem::remove(m_dir / DayLogName(std::time(nullptr)));
  WriteLogLine("Session Closed");
  EXPECT_EQ(TodaysLog(), "Session Closed\r\n");
}

// With logging off, writes create no file and the purge deletes nothing.
TEST_F(DayLogTest, LoggingOffCreatesAndDeletesNothing) {
  WriteFileBytes(m_dir / "lmlog_010199.log", "old");
  WriteFileBytes(m_dir / "other.log", "x");
  SetLogging(false, m_dir.Folder());
  WriteLogLine("Placing New Order");
  LogPrintf("OpenSession ret = %d", -1);
  PurgeOldLogs(5);
  EXPECT_EQ(FolderContents(), (std::set<std::string>{"lmlog_010199.log", "other.log"}));
}

// The purge keeps the five newest day logs, counting back from 7 March across the end of February.
// It removes every other .log file, with any case of extension, including "lmlog_030712.log".
// Other extensions and the directory "folder.log" stay.
TEST_F(DayLogTest, PurgeKeepsTheLastFiveDayLogsAcrossAMonthEnd) {
  // Ten day logs up to 7 March 2011 (February 2011 has 28 days), other logs and other files.
  const char* const dayLogs[] = {
      "lmlog_030711.log", "lmlog_030611.log", "lmlog_030511.log", "lmlog_030411.log", "lmlog_030311.log",
      "lmlog_030211.log", "lmlog_030111.log", "lmlog_022811.log", "lmlog_022711.log", "lmlog_022611.log"};
  for (const char* name : dayLogs) WriteFileBytes(m_dir / name, "day");
  for (const char* name :
       {"other.log", "SHOUT.LOG", "lmlog_030712.log", "notes.txt", "lmlog_030711.log.bak", ".log"}) {
    WriteFileBytes(m_dir / name, "x");
  }
  std::filesystem::create_directory(m_dir / "folder.log");

  SetLogging(true, m_dir.Folder());
  PurgeOldLogs(5, LocalTime(2011, 3, 7, 8));

  EXPECT_EQ(
      FolderContents(),
      (std::set<std::string>{"lmlog_030711.log", "lmlog_030611.log", "lmlog_030511.log", "lmlog_030411.log",
                             "lmlog_030311.log", "notes.txt", "lmlog_030711.log.bak", "folder.log"}));
}

// The upper-case name still counts as today's log, so day names are compared regardless of case.
TEST_F(DayLogTest, PurgeKeepsDayLogsWhoseNameDiffersOnlyInCase) {
  WriteFileBytes(m_dir / "LMLOG_030711.LOG", "day");
  WriteFileBytes(m_dir / "lmlog_030111.log", "old");
  SetLogging(true, m_dir.Folder());
  PurgeOldLogs(5, LocalTime(2011, 3, 7, 8));
  EXPECT_EQ(FolderContents(), (std::set<std::string>{"LMLOG_030711.LOG"}));
}

TEST_F(DayLogTest, PurgeJustAfterMidnightFollowingA23HourDayKeepsThatDay) {
  // US clocks went forward on 13 March 2011, so that day had 23 hours. At 00:30 on the 14th,
  // stepping back 24 hours lands on the 12th; the log of the 13th must still be kept.
  std::set<std::string> left;
  {
    // The time zone with a 13 March clock change is set only inside this block.
    CScopedEnv tz("TZ", "EST5EDT,M3.2.0,M11.1.0");
    // tzset makes mktime pick up the new TZ at once.
    tzset();
    for (const char* name : {"lmlog_031411.log", "lmlog_031311.log", "lmlog_031211.log", "lmlog_031111.log",
                             "lmlog_031011.log", "lmlog_030911.log"}) {
      WriteFileBytes(m_dir / name, "day");
    }
    SetLogging(true, m_dir.Folder());
    // Keeping five days at 00:30 on the 14th means the 14th back to the 10th. Only the 9th goes.
    PurgeOldLogs(5, LocalTime(2011, 3, 14, 0, 30));
    left = FolderContents();
  }
  // Called again after the scope restores TZ, so later tests use the original zone.
  tzset();
  EXPECT_EQ(left, (std::set<std::string>{"lmlog_031411.log", "lmlog_031311.log", "lmlog_031211.log",
                                         "lmlog_031111.log", "lmlog_031011.log"}));
}
}  // namespace
