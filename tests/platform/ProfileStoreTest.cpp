// The per-user profile store: typed values, the file form, damaged files, batches, write failures and
// several processes sharing the file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "platform/ProfileStore.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace {
class ProfileStoreTest : public ::testing::Test {
 protected:
  std::string Path() const { return (m_dir / "store.ini").string(); }
  CTempFolder m_dir;
};

TEST_F(ProfileStoreTest, MissingFileGivesDefaults) {
  CProfileStore store(Path());
  EXPECT_EQ(store.GetInt("Kiosk", "WarnOnNoProductSelect", 1), 1);
  EXPECT_EQ(store.GetString("AppOptions", "InitialPhotoFolder", "/pics/"), "/pics/");
  EXPECT_FALSE(store.Has("Kiosk", "WarnOnNoProductSelect"));
  // Without a file the store holds no sections at all.
  EXPECT_TRUE(store.Sections().empty());
}

TEST_F(ProfileStoreTest, WritesTheDocumentedFileForm) {
  {
    CProfileStore store(Path());
    ASSERT_TRUE(store.WriteString("OrderForm", "email", "a@b.example"));
    ASSERT_TRUE(store.WriteInt("OrderForm", "cdqty", 42));
    ASSERT_TRUE(store.WriteInt("Kiosk", "WarnOnNoProductSelect", -1));
    ASSERT_TRUE(store.WriteString("Share", "Message", "line1\r\n\"hi\" C:\\x"));
  }
  // Sections and the keys within each come out sorted by name ("cdqty" before "email"), and names
  // are quoted. Integers are "dword:" with eight lowercase hex digits, for example 42 as 0000002a
  // and -1 as ffffffff. Texts escape CR, LF, quotes and backslashes, and a blank line follows each
  // section.
  EXPECT_EQ(ReadFileBytes(Path()),
            "; Brindle Camera Lumora per-user settings\n"
            "[Kiosk]\n"
            "\"WarnOnNoProductSelect\"=dword:ffffffff\n"
            "\n"
            "[OrderForm]\n"
            "\"cdqty\"=dword:0000002a\n"
            "\"email\"=\"a@b.example\"\n"
            "\n"
            "[Share]\n"
            "\"Message\"=\"line1\\r\\n\\\"hi\\\" C:\\\\x\"\n"
            "\n");
}

TEST_F(ProfileStoreTest, AnyBytesSurviveReload) {
  // Every byte the file form must escape, a zero byte included.
  const char bytes[] = "a]b[c=d\"e\\f\n\r\t\x01\x7f\xe9 end\0tail";
  // Subtracting one drops only the array's final terminator, so the embedded zero byte and "tail"
  // stay in the string.
  const std::string awkward(bytes, sizeof bytes - 1);
  {
    CProfileStore store(Path());
    // Section and key names may hold brackets, "=" and quotes and still round-trip.
    store.WriteString("Sec]tion[", "key=\"x\"", awkward);
    store.WriteInt("Product12_Break3", "iUnitPricePennies", INT_MIN);
    store.WriteInt("Product12_Break3", "iQty", INT_MAX);
    // An empty text is still a stored value: Has sees it, and the read returns "" rather than the
    // default.
    store.WriteString("Share", "Name", "");
  }
  CProfileStore again(Path());
  EXPECT_EQ(again.GetString("Sec]tion[", "key=\"x\"", "DEF"), awkward);
  EXPECT_EQ(again.GetInt("Product12_Break3", "iUnitPricePennies", 0), INT_MIN);
  EXPECT_EQ(again.GetInt("Product12_Break3", "iQty", 0), INT_MAX);
  EXPECT_TRUE(again.Has("Share", "Name"));
  EXPECT_EQ(again.GetString("Share", "Name", "DEF"), "");
}

TEST_F(ProfileStoreTest, NewFileIsPrivateAndExistingModeIsKept) {
  CProfileStore store(Path());
  ASSERT_TRUE(store.WriteString("OrderForm", "email", "a@b.example"));
  // A file the store creates is readable and writable by the owner alone.
  EXPECT_EQ(std::filesystem::status(Path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Widening the mode by hand, then writing again, shows that a rewrite keeps the mode it finds.
  std::filesystem::permissions(Path(), std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
  ASSERT_TRUE(store.WriteString("OrderForm", "zip", "12345"));
  EXPECT_EQ(std::filesystem::status(Path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

TEST_F(ProfileStoreTest, NamesMatchExactlyAndTypesDoNotMix) {
  CProfileStore store(Path());
  store.WriteInt("OrderForm", "pickup", 1);
  store.WriteString("OrderForm", "zip", "12345");
  // Unlike CIniFile, this store matches section and key names case-sensitively.
  EXPECT_EQ(store.GetInt("orderform", "pickup", 7), 7);
  EXPECT_EQ(store.GetInt("OrderForm", "Pickup", 7), 7);
  // A text is no integer and an integer no text: the caller's default comes back.
  EXPECT_EQ(store.GetInt("OrderForm", "zip", 7), 7);
  EXPECT_EQ(store.GetString("OrderForm", "pickup", "DEF"), "DEF");
  // A later write of the other type replaces the value.
  store.WriteString("OrderForm", "pickup", "yes");
  EXPECT_EQ(CProfileStore(Path()).GetString("OrderForm", "pickup", "DEF"), "yes");
}

TEST_F(ProfileStoreTest, DamagedLinesAreSkipped) {
  WriteFileBytes(Path(),
                 "\"orphan\"=dword:00000001\n"  // before any section
                 "[Good]\r\n"
                 "\"a\"=dword:0000000A\r\n"
                 "\"b\"=\"text\"\n"
                 "\"noHex\"=dword:\n"
                 "\"tooLong\"=dword:123456789\n"
                 "\"notHex\"=dword:12g4\n"
                 "\"open\"=\"unterminated\n"
                 "\"badEscape\"=\"a\\qb\"\n"
                 "\"cutEscape\"=\"a\\x4\"\n"
                 "\"trailing\"=\"a\" junk\n"
                 "plain=5\n"
                 "\"spaced\" = \"x\"\n"
                 "\"c\"=\"\\x41\\\\\"\n"
                 "[Broken\\q]\n"
                 "\"lost\"=dword:00000001\n"
                 "[Unclosed\n"
                 "\"lost2\"=dword:00000001\n"
                 "[Later]\n"
                 "\"d\"=dword:00000002");  // no final line break
  // "Good" keeps only a (hex 0A, case-insensitive, gives 10), b and c ("\x41\\" decodes to A and a
  // backslash). Entries with no hex digits, nine digits, a bad hex digit, no closing quote, an
  // unknown or cut escape, trailing text, an unquoted name or blanks around "=" are dropped. So is
  // the entry before any section, and so is each key under a bad or unclosed header, which yields
  // no section. The last line counts without a line break.
  CProfileStore store(Path());
  EXPECT_EQ(store.GetInt("Good", "a", 0), 10);
  EXPECT_EQ(store.GetString("Good", "b", ""), "text");
  EXPECT_EQ(store.GetString("Good", "c", ""), "A\\");
  EXPECT_EQ(store.GetInt("Later", "d", 0), 2);
  ASSERT_EQ(store.Sections().size(), 2u);
  EXPECT_EQ(store.Sections().at("Good").size(), 3u);
  EXPECT_EQ(store.Sections().at("Later").size(), 1u);
}

TEST_F(ProfileStoreTest, CutFileKeepsWhatCameBeforeTheCut) {
  const std::string whole = "[OrderForm]\n\"city\"=\"Springfield\"\n\"state\"=\"Illinois\"\n";
  // Dropping the last 8 bytes leaves "\"state\"=\"Il", an unterminated text, so only state is
  // lost.
  WriteFileBytes(Path(), whole.substr(0, whole.size() - 8));
  CProfileStore store(Path());
  EXPECT_EQ(store.GetString("OrderForm", "city", ""), "Springfield");
  EXPECT_FALSE(store.Has("OrderForm", "state"));
}

TEST_F(ProfileStoreTest, DeleteValueRemovesKeyAndEmptySection) {
  CProfileStore store(Path());
  store.WriteInt("PhotoEdit", "xpos", 10);
  store.WriteInt("PhotoEdit", "ypos", 20);
  EXPECT_TRUE(store.DeleteValue("PhotoEdit", "xpos"));
  // Deleting a key that is absent still reports success.
  EXPECT_TRUE(store.DeleteValue("PhotoEdit", "nothing"));
  EXPECT_EQ(CProfileStore(Path()).Sections().at("PhotoEdit").size(), 1u);
  EXPECT_TRUE(store.DeleteValue("PhotoEdit", "ypos"));
  // Once its last key is deleted, the section itself disappears from the file.
  EXPECT_TRUE(CProfileStore(Path()).Sections().empty());
}

// Batches nest: writes stay in memory until the outermost batch ends, and then go to disk in one
// write.
TEST_F(ProfileStoreTest, BatchWritesOnceWhenTheOutermostBatchEnds) {
  CProfileStore store(Path());
  {
    CProfileStore::CBatch outer(store);
    store.WriteInt("Product0", "iUnitPricePennies", 199);
    {
      CProfileStore::CBatch inner(store);
      store.WriteString("Product0", "Name", "4x6");
    }
    // The inner batch ended but the outer one is still open: nothing on disk yet.
    EXPECT_FALSE(std::filesystem::exists(Path()));
    // Reads through the same store already see values that are still pending.
    EXPECT_EQ(store.GetString("Product0", "Name", ""), "4x6");
  }
  CProfileStore again(Path());
  EXPECT_EQ(again.GetInt("Product0", "iUnitPricePennies", 0), 199);
  EXPECT_EQ(again.GetString("Product0", "Name", ""), "4x6");
}

TEST_F(ProfileStoreTest, UnwritableFileKeepsValueInMemory) {
  WriteFileBytes(m_dir / "plain-file", "x");
  // The folder part of the path is an ordinary file, so every write to disk fails.
  CProfileStore store((m_dir / "plain-file" / "store.ini").string());
  EXPECT_FALSE(store.WriteInt("Kiosk", "WarnOnNoProductSelect", 0));
  // The failed write still updates the in-memory value, and later reads return it.
  EXPECT_EQ(store.GetInt("Kiosk", "WarnOnNoProductSelect", 1), 0);
  EXPECT_FALSE(store.Flush());
}

// Runs body in a child process; the child's exit status is 0 when body returned true.
pid_t InChild(const std::function<bool()>& body) {
  const pid_t pid = fork();
  // _exit ends the child without running atexit handlers, so the child never goes back into the
  // test runner's code.
  if (pid == 0) _exit(body() ? 0 : 1);
  return pid;
}

bool ExitedCleanly(pid_t pid) {
  int status = 0;
  // pid > 0 rejects a failed fork (-1). The child counts as clean only if it exited normally with
  // status 0.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Both stores load the same file before either writes, so each write must merge with what the
// other store wrote meanwhile.
TEST_F(ProfileStoreTest, AValueWrittenByAnotherStoreIsKeptAndSeen) {
  CProfileStore form(Path());
  CProfileStore catalog(Path());
  ASSERT_TRUE(form.WriteString("OrderForm", "email", "a@b.example"));
  // catalog loaded the file before that write; its own write must not drop the e-mail.
  ASSERT_TRUE(catalog.WriteInt("WebServices", "iNumProducts", 3));
  EXPECT_EQ(catalog.GetString("OrderForm", "email", ""), "a@b.example");
  EXPECT_EQ(form.GetInt("WebServices", "iNumProducts", 0), 3);
  ASSERT_TRUE(catalog.DeleteValue("OrderForm", "email"));
  // A delete made through one store shows up in the other without reopening it.
  EXPECT_FALSE(form.Has("OrderForm", "email"));
  const CProfileStore again(Path());
  EXPECT_FALSE(again.Has("OrderForm", "email"));
  EXPECT_EQ(again.GetInt("WebServices", "iNumProducts", 0), 3);
}

TEST_F(ProfileStoreTest, OpenBatchKeepsItsValuesOverAnotherWriter) {
  CProfileStore mine(Path());
  CProfileStore other(Path());
  CProfileStore::CBatch batch(mine);
  mine.WriteString("OrderForm", "city", "Springfield");
  ASSERT_TRUE(other.WriteString("OrderForm", "city", "Shelbyville"));
  ASSERT_TRUE(other.WriteString("OrderForm", "zip", "12345"));
  // The other writer's file is read again, with this store's pending value laid over it.
  EXPECT_EQ(mine.GetString("OrderForm", "city", ""), "Springfield");
  EXPECT_EQ(mine.GetString("OrderForm", "zip", ""), "12345");
  // Commit writes the pending values merged with the current file, so the other writer's zip
  // survives.
  ASSERT_TRUE(batch.Commit());
  const CProfileStore again(Path());
  EXPECT_EQ(again.GetString("OrderForm", "city", ""), "Springfield");
  EXPECT_EQ(again.GetString("OrderForm", "zip", ""), "12345");
}

TEST_F(ProfileStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
  // Steps of 3 below 150 give 50 rounds per process. Each round writes one single value and a
  // batch of two, so each section should end with 150 keys.
  constexpr int kValues = 150;
  // Each process writes its own keys, single values and small batches mixed, from a store it
  // opened before the other one started writing.
  auto writer = [&](const std::string& section) {
    // section is copied into the child's body so that the body owns its string.
    return InChild([&, section] {
      CProfileStore store(Path());
      bool ok = true;
      for (int i = 0; i < kValues; i += 3) {
        ok = store.WriteInt(section, "single" + std::to_string(i), i) && ok;
        CProfileStore::CBatch batch(store);
        store.WriteInt(section, "batch" + std::to_string(i), i);
        store.WriteString(section, "text" + std::to_string(i), section);
        ok = batch.Commit() && ok;
      }
      return ok;
    });
  };
  const pid_t a = writer("OrderForm");
  // Both children are started before either is waited on, so their writes overlap.
  const pid_t b = writer("WebServices");
  ASSERT_TRUE(ExitedCleanly(a));
  ASSERT_TRUE(ExitedCleanly(b));
  const CProfileStore store(Path());
  for (const std::string section : {"OrderForm", "WebServices"}) {
    for (int i = 0; i < kValues; i += 3) {
      EXPECT_EQ(store.GetInt(section, "single" + std::to_string(i), -1), i) << section << " " << i;
      EXPECT_EQ(store.GetInt(section, "batch" + std::to_string(i), -1), i) << section << " " << i;
      EXPECT_EQ(store.GetString(section, "text" + std::to_string(i), ""), section) << section << " " << i;
    }
  }
}

TEST_F(ProfileStoreTest, AnotherProcessSeesABatchWholeOrNotAtAll) {
  // The child commits 60 batches; each batch sets all 30 keys to its generation number.
  constexpr int kGenerations = 60, kKeys = 30;
  const pid_t child = InChild([&] {
    CProfileStore store(Path());
    for (int g = 1; g <= kGenerations; ++g) {
      CProfileStore::CBatch batch(store);
      for (int k = 0; k < kKeys; ++k) store.WriteInt("OrderForm", "key" + std::to_string(k), g);
      if (!batch.Commit()) return false;
    }
    return true;
  });
  CProfileStore reader(Path());
  int torn = 0, last = 0, status = 0;
  for (bool running = true; running;) {
    // The poll uses WNOHANG, so the loop takes one more look after the child has exited; that last
    // look sees the final state.
    running = waitpid(child, &status, WNOHANG) == 0;
    // One look at the store as it is now: every key of the form must carry the same generation.
    const auto sections = reader.Sections();
    const auto form = sections.find("OrderForm");
    // Before the first commit there is no section, and nothing is checked.
    if (form == sections.end()) continue;
    std::set<int> generations;
    // std::get<int> throws if a value is a text instead of an integer.
    for (const auto& [key, value] : form->second) generations.insert(std::get<int>(value));
    // The view is torn if keys are missing or if two keys carry different generations.
    if (form->second.size() != kKeys || generations.size() != 1) ++torn;
    last = *generations.begin();
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(torn, 0);
  // The reader's store was opened before the first batch and sees the last one without reopening.
  EXPECT_EQ(last, kGenerations);
}

TEST(ProfileStoreDefaultPath, FollowsXdgConfigHome) {
  CScopedEnv home("HOME", "/home/tester");
  {
    // An absolute XDG_CONFIG_HOME is used as the base folder.
    CScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(CProfileStore::DefaultPath(), "/cfg/Tarnex/Brindle Camera Lumora.ini");
  }
  {
    // With nullptr the variable is absent, and the path falls back to .config under HOME.
    CScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(CProfileStore::DefaultPath(), "/home/tester/.config/Tarnex/Brindle Camera Lumora.ini");
  }
  {
    // A relative value is invalid for XDG_CONFIG_HOME and is ignored.
    CScopedEnv xdg("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(CProfileStore::DefaultPath(), "/home/tester/.config/Tarnex/Brindle Camera Lumora.ini");
  }
}
}  // namespace
