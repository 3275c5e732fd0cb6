// Writes that must outlast a power cut flush the file's bytes before its name changes and the
// folder right after; temporary files of a write cut short are swept, nothing else is.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/DiskSync.h"
#include "platform/IniFile.h"
#include "platform/ProfileStore.h"
#include "platform/TempFile.h"
#include "tests/platform/SyncRecorder.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// One writer of a file the program relies on; Write returns the path of the written file, empty
// when the write failed.
struct CWriterCase {
  const char* Name;
  std::function<std::string(const fs::path& folder)> Write;
  bool RenamesIntoPlace;  // false: a new file written under its final name
};
// gtest finds PrintTo by argument lookup and uses it to print a parameter; this prints only the
// name instead of the struct's raw bytes, which include a function object.
void PrintTo(const CWriterCase& row, std::ostream* os) { *os << row.Name; }

// Turns a writer's boolean result into the path contract of CWriterCase: the path on success and
// an empty string on failure.
std::string Written(bool ok, const fs::path& path) { return ok ? path.string() : std::string(); }

class DurableWrite : public ::testing::TestWithParam<CWriterCase> {
 protected:
  CTempFolder m_dir;
};

// Each writer runs against an existing target, so the rename cases replace a file that is already
// there, and the PendingCopy case has a source to copy.
TEST_P(DurableWrite, FlushesTheBytesBeforeTheRenameAndTheFolderAfterIt) {
  const CWriterCase& c = GetParam();
  const fs::path folder = m_dir / "data";
  // The writers work in a subfolder of their own, and the recorder is bound to that subfolder,
  // which is the folder whose flush the check expects.
  fs::create_directories(folder);
  WriteFileBytes(folder / "target", "[Old]\nKey=1\n");
  CSyncRecorder recorder(folder);
  std::string path;
  {
    // The inner block bounds the seam's lifetime to the write, so only the flushes made by the
    // write are recorded before the checks run.
    CScopedDiskSync seam(recorder.Calls());
    path = c.Write(folder);
  }
  // An empty path means the writer failed; the flush order of a failed write says nothing, so the
  // test stops here.
  ASSERT_FALSE(path.empty()) << "the write failed";
  // RenamesIntoPlace tells the check whether a rename must come between the file flush and the
  // folder flush.
  ExpectFlushedThenNamed(recorder, path, c.RenamesIntoPlace);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, DurableWrite,
    ::testing::Values(
        CWriterCase{"WholeFile",
                    [](const fs::path& folder) {
                      return Written(WriteFileAtomically((folder / "target").string(), "new bytes"),
                                     folder / "target");
                    },
                    true},
        CWriterCase{"PrivateFile",
                    [](const fs::path& folder) {
                      return Written(WritePrivateFileAtomically((folder / "target").string(), "card"),
                                     folder / "target");
                    },
                    true},
        CWriterCase{"IniKey",
                    [](const fs::path& folder) {
                      return Written(CIniFile((folder / "target").string()).WriteString("Old", "Key", "2"),
                                     folder / "target");
                    },
                    true},
        CWriterCase{"StoreValue",
                    [](const fs::path& folder) {
                      CProfileStore store((folder / "target").string());
                      return Written(store.WriteString("Section", "Key", "value"), folder / "target");
                    },
                    true},
        CWriterCase{"PendingCopy",
                    [](const fs::path& folder) {
                      // The copy returns the path of its own new file, or an empty string on
                      // failure. It writes no final name, hence false below.
                      return CopyToNewTempFile((folder / "target").string(), folder.string());
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A flush that fails is a failed write; before the rename the old file stays as it was.
struct CSyncFailureCase {
  const char* Name;
  bool FailFile;
  bool FailFolder;
  const char* Left;  // the target's bytes afterwards
};
void PrintTo(const CSyncFailureCase& row, std::ostream* os) { *os << row.Name; }

class DurableWriteFailure : public ::testing::TestWithParam<CSyncFailureCase> {
 protected:
  CTempFolder m_dir;
};

TEST_P(DurableWriteFailure, IsReportedAndLeavesNoTemporaryFile) {
  const CSyncFailureCase& c = GetParam();
  WriteFileBytes(m_dir / "target", "old");
  CSyncRecorder recorder(m_dir.Path());
  recorder.FailFile = c.FailFile;
  recorder.FailFolder = c.FailFolder;
  // The seam stays for the whole test; the failing flush is set up before the write starts.
  CScopedDiskSync seam(recorder.Calls());

  // Whichever flush fails, the write as a whole reports false.
  EXPECT_FALSE(WriteFileAtomically((m_dir / "target").string(), "new"));

  // FileFlushFails keeps "old" because the failure comes before the rename. FolderFlushFails
  // leaves "new" because the rename has already happened, yet the write still counts as failed.
  EXPECT_EQ(ReadFileBytes(m_dir / "target"), c.Left);
  // A single entry means only the target is left and the write's temporary file is gone.
  EXPECT_EQ(ListFolder(m_dir.Path()).size(), 1u) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Flushes, DurableWriteFailure,
                         ::testing::Values(CSyncFailureCase{"FileFlushFails", true, false, "old"},
                                           CSyncFailureCase{"FolderFlushFails", false, true, "new"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Files beside "qbw_session.sss" and whether the sweep takes them.
struct CSweepCase {
  const char* Name;
  const char* File;
  bool Old;  // last changed before the sweep's limit
  bool Swept;
};
void PrintTo(const CSweepCase& row, std::ostream* os) { *os << row.Name; }

class TemporarySweep : public ::testing::TestWithParam<CSweepCase> {
 protected:
  CTempFolder m_dir;
};

TEST_P(TemporarySweep, TakesOnlyOurOwnOldTemporaryFiles) {
  const CSweepCase& c = GetParam();
  const fs::path target = m_dir / "qbw_session.sss";
  WriteFileBytes(target, "session");
  WriteFileBytes(m_dir / c.File, "left");
  // The limit lies one minute back. An old file is dated an hour before the limit; a young one 30
  // seconds after it, that is 30 seconds ago, as if still being written.
  const auto limit = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  fs::last_write_time(m_dir / c.File,
                      c.Old ? limit - std::chrono::hours(1) : limit + std::chrono::seconds(30));

  // The sweep returns how many files it removed: one for a swept case and zero otherwise.
  EXPECT_EQ(SweepTemporarySiblings(target.string(), limit), c.Swept ? 1 : 0);

  EXPECT_EQ(fs::exists(m_dir / c.File), !c.Swept);
  EXPECT_EQ(ReadFileBytes(target), "session") << "the file itself was touched";
}

// Only the target's exact name, then a point, then six characters without a point, and only when
// old, are taken. Five or seven characters, a point inside the suffix, "bak", another base name
// and a longer name that merely ends in the target's name are all kept.
INSTANTIATE_TEST_SUITE_P(
    Names, TemporarySweep,
    ::testing::Values(CSweepCase{"OurTemporary", "qbw_session.sss.a1B2c3", true, true},
                      CSweepCase{"OurTemporaryStillBeingWritten", "qbw_session.sss.a1B2c3", false, false},
                      CSweepCase{"FiveCharacterSuffix", "qbw_session.sss.a1B2c", true, false},
                      CSweepCase{"SevenCharacterSuffix", "qbw_session.sss.a1B2c3d", true, false},
                      CSweepCase{"SuffixWithAPoint", "qbw_session.sss.a1.2c3", true, false},
                      CSweepCase{"BackupOfTheUser", "qbw_session.sss.bak", true, false},
                      CSweepCase{"OtherFilesTemporary", "qbw_session.ssx.a1B2c3", true, false},
                      CSweepCase{"LongerFileName", "old_qbw_session.sss.a1B2c3", true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TemporarySweep, LeavesAFolderAndALinkOfOurNameAlone) {
  CTempFolder dir;
  const fs::path target = dir / "profile.ini";
  // "Folder" and "Linked" are six characters each, so both names fit the pattern; only the kind of
  // entry can keep them.
  fs::create_directory(dir / "profile.ini.Folder");
  WriteFileBytes(dir / "elsewhere", "keep");
  fs::create_symlink(dir / "elsewhere", dir / "profile.ini.Linked");
  // A limit an hour in the future makes every entry old, so age cannot be what spares them.
  const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);

  EXPECT_EQ(SweepTemporarySiblings(target.string(), later), 0);

  EXPECT_TRUE(fs::is_directory(dir / "profile.ini.Folder"));
  EXPECT_TRUE(fs::is_symlink(dir / "profile.ini.Linked"));
  // The link's own target is untouched, so the sweep did not follow the link.
  EXPECT_EQ(ReadFileBytes(dir / "elsewhere"), "keep");
}

}  // namespace
