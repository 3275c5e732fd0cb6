// Files that hold card data or customer details are made readable by their user only, also over older, more
// open files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "appcore/Config.h"
#include "appcore/DayLog.h"
#include "model/Catalog.h"
#include "model/LMSession.h"
#include "model/Order.h"
#include "submit/ExportOrder.h"
#include "submit/OrderDocument.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Keeps the setuid, setgid and sticky bits, so any stray bit breaks the 0600 check. Returns 0 when
// stat fails, so a missing file fails that check instead of passing.
unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// The saved session of an order paid by card.
bool SaveSession(const fs::path& file) {
  CLMSession session;
  session.CardNumber = "4111111111111111";
  session.CardSecurityCode = "123";
  session.OrderDocument = "<laborder><Email>ann@example.com</Email></laborder>";
  // The session holds a card number, a security code and an email address. Its saved file is
  // therefore the kind that must be private.
  return session.Save(file.string());
}

bool WriteDayLogLine(const fs::path& file) {
  // Logging is aimed at the file's folder and switched off again afterwards. The result depends
  // only on whether the day's log file now exists.
  SetLogging(true, file.parent_path().string());
  WriteLogLine("cc_http.csAddress = 1 Elm St");
  SetLogging(false, "");
  return fs::exists(file);
}

bool ExportOrderDocument(const fs::path& file) {
  CCatalog catalog;
  catalog.CardsAccepted = 1;
  COrder order;
  COrderForm form;
  // A full card row is filled in and CardsAccepted is set to 1, so the exported document carries
  // card data.
  form.Card = {0, "4111111111111111", 2, 5, "123"};
  form.namefirst = "Ann";
  CXConnectSettings settings;
  settings.Enable = true;
  // Settings.Folder gets a trailing slash. The export decides the file name inside that folder
  // itself.
  settings.Folder = file.parent_path().string() + "/";
  CScriptedUserInterface ui;
  // Success here means ExportOrder returned exactly 1.
  return ExportOrder(catalog, order, form, settings, ui, std::time(nullptr),
                     (file.parent_path() / "profile.ini").string()) == 1;
}

struct CPrivateFileCase {
  const char* Name;
  std::string File;    // below the test folder; its folder is made by the writer when missing
  bool OlderOpenFile;  // an older file of that name with mode 0644 is there first
  std::function<bool(const fs::path& file)> Write;
};
// Prints only the row name, so failure messages never try to print the std::function member.
void PrintTo(const CPrivateFileCase& row, std::ostream* os) { *os << row.Name; }

class PrivateFileTest : public ::testing::TestWithParam<CPrivateFileCase> {
 protected:
  // The usual desktop umask: without care, new files would be 0644 and folders 0755.
  void SetUp() override { m_oldUmask = ::umask(022); }
  // Restores the umask saved in SetUp, so the 022 set for this test does not leak into later
  // tests.
  void TearDown() override { ::umask(m_oldUmask); }

  CTempFolder m_temp;
  mode_t m_oldUmask = 0;
};

TEST_P(PrivateFileTest, IsReadableByItsUserOnly) {
  const CPrivateFileCase& row = GetParam();
  const fs::path file = m_temp / row.File;
  // A pre-existing 0644 file checks that the writer tightens modes on files that already exist,
  // not only on files it creates.
  if (row.OlderOpenFile) {
    fs::create_directories(file.parent_path());
    WriteFileBytes(file, "older bytes\r\n");
    fs::permissions(file, static_cast<fs::perms>(0644));
    ASSERT_EQ(ModeOf(file), 0644u);
  }
  ASSERT_TRUE(row.Write(file));
  EXPECT_EQ(ModeOf(file), 0600u);
  // The folder is checked only when the writer had to create it: rows with an older file, or whose
  // file sits directly in the temporary folder, are skipped.
  if (!row.OlderOpenFile && file.parent_path() != m_temp.Path()) {
    EXPECT_EQ(ModeOf(file.parent_path()), 0700u) << "a folder made for the file";
  }
}

// The day-log rows use today's log name, so WriteDayLogLine writes to the very file the row names.
const std::string kToday = DayLogName(std::time(nullptr));

INSTANTIATE_TEST_SUITE_P(
    Writers, PrivateFileTest,
    ::testing::Values(CPrivateFileCase{"SessionNew", "qbw_session.sss", false, SaveSession},
                      CPrivateFileCase{"SessionOverOlder0644", "qbw_session.sss", true, SaveSession},
                      CPrivateFileCase{"SessionInMissingFolder", "app/lumora/qbw_session.sss", false,
                                       SaveSession},
                      CPrivateFileCase{"DayLogNew", kToday, false, WriteDayLogLine},
                      CPrivateFileCase{"DayLogOverOlder0644", kToday, true, WriteDayLogLine},
                      CPrivateFileCase{"OrderExportDocument", "orders.xml", false, ExportOrderDocument},
                      CPrivateFileCase{"OrderExportDocumentBesideOlderOne", "orders1.xml", false,
                                       [](const fs::path& file) {
                                         // With orders.xml already present, the export is expected
                                         // to write orders1.xml instead. That new file must also
                                         // end up 0600.
                                         WriteFileBytes(file.parent_path() / "orders.xml", "older order");
                                         return ExportOrderDocument(file);
                                       }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
