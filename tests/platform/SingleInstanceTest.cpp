// The single-instance lock and the raise request, inside one process (each object is one start).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "platform/SingleInstance.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace {
// Fixture for tests in which each CSingleInstance object stands for one start of the program. All
// of them share one temporary runtime folder, so their lock and socket paths are the same.
class SingleInstanceTest : public ::testing::Test {
 protected:
  // Returns a raise callback that only increments m_raises. It captures this, so it must not be
  // kept past the fixture's life.
  std::function<void()> CountRaises() {
    return [this] { ++m_raises; };
  }
  CTempFolder m_dir;
  std::atomic<int> m_raises{0};
};

// The first start takes the lock and listens on a socket named with the program's fixed identifier
// inside the given folder. Each refused start reaches it over that socket and bumps its raise
// count once: 1 after the second start, 2 after the third.
TEST_F(SingleInstanceTest, SecondStartIsRefusedAndRaisesTheFirst) {
  CSingleInstance first(m_dir.Path().string());
  ASSERT_TRUE(first.Acquire(CountRaises()));
  EXPECT_EQ(first.SocketPath(), m_dir.Folder() + "Quenby Lumora-{7B21C9D4-3E5A-11d4-8C2F-0A4B6D8E9F13}");

  CSingleInstance second(m_dir.Path().string());
  // A refused start only sends its request; the callback it passes must never run, so running it
  // fails the test.
  EXPECT_FALSE(second.Acquire([] { ADD_FAILURE() << "a refused start must never be raised"; }));
  // OtherAnswered is true because the first instance replied over its socket.
  EXPECT_TRUE(second.OtherAnswered());
  EXPECT_EQ(m_raises.load(), 1);

  CSingleInstance third(m_dir.Path().string());
  // An empty std::function is accepted as the raise callback of a start that expects to be
  // refused.
  EXPECT_FALSE(third.Acquire({}));
  EXPECT_EQ(m_raises.load(), 2);
}

// Leaving the inner scope destroys the first object. That must free both the lock and the
// listener, because next takes the lock and later is answered by next.
TEST_F(SingleInstanceTest, LockIsFreeAgainAfterTheFirstEnds) {
  {
    CSingleInstance first(m_dir.Path().string());
    ASSERT_TRUE(first.Acquire({}));
  }
  CSingleInstance next(m_dir.Path().string());
  EXPECT_TRUE(next.Acquire(CountRaises()));
  CSingleInstance later(m_dir.Path().string());
  // later is refused and also answered, which shows next set up its own listener as well as the
  // lock.
  EXPECT_FALSE(later.Acquire({}));
  EXPECT_TRUE(later.OtherAnswered());
}

// A plain file left where the socket goes, as a killed run could leave it, must not stop Acquire.
// The instance replaces it with a working socket that the second start reaches.
TEST_F(SingleInstanceTest, StaleSocketOfAKilledRunIsReplaced) {
  CSingleInstance probe(m_dir.Path().string());
  WriteFileBytes(probe.SocketPath(), "left over");
  ASSERT_TRUE(probe.Acquire(CountRaises()));
  CSingleInstance second(m_dir.Path().string());
  EXPECT_FALSE(second.Acquire({}));
  EXPECT_TRUE(second.OtherAnswered());
  EXPECT_EQ(m_raises.load(), 1);
}

// Holding the lock with flock but with no socket still refuses a start. OtherAnswered stays false
// because nobody replied, which tells a held lock apart from a running instance that answered.
TEST_F(SingleInstanceTest, HeldLockWithoutListenerStillRefuses) {
  CSingleInstance paths(m_dir.Path().string());
  // LockPath is read from an object that never called Acquire, so the path is known before any
  // lock is taken.
  int fd = ::open(paths.LockPath().c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  CSingleInstance second(m_dir.Path().string());
  EXPECT_FALSE(second.Acquire({}));
  EXPECT_FALSE(second.OtherAnswered());
  ::close(fd);
}

// A line that is not exactly a request is closed without a reply and without a raise. The listener
// keeps serving afterwards, so a real request still raises.
TEST_F(SingleInstanceTest, OtherMessagesAreNotAnsweredAndDoNotRaise) {
  CSingleInstance first(m_dir.Path().string());
  ASSERT_TRUE(first.Acquire(CountRaises()));
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, first.SocketPath().c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const char hello[] = "Quenby Lumora Ap\n";
  // sizeof hello - 1 leaves out the terminating zero, so only the text and its newline are sent.
  ASSERT_EQ(::send(fd, hello, sizeof hello - 1, 0), static_cast<ssize_t>(sizeof hello - 1));
  char reply[32];
  EXPECT_EQ(::recv(fd, reply, sizeof reply, 0), 0);  // closed without an answer
  ::close(fd);
  EXPECT_EQ(m_raises.load(), 0);
  // The listener is still there for a real request.
  CSingleInstance second(m_dir.Path().string());
  EXPECT_FALSE(second.Acquire({}));
  // Only second's real request counts, so the raise count goes from 0 to 1.
  EXPECT_EQ(m_raises.load(), 1);
}

// One request line sent to a running instance: the answer it gets and the callback it reaches.
struct CRequestCase {
  const char* Name;
  const char* Line;
  // Whether the running instance is given a return-to-start callback; false passes an empty
  // std::function.
  bool ReturnHandlerSet;
  const char* ExpectedAnswer;  // "" when the instance closes without answering
  int ExpectedReturns;
  int ExpectedRaises;
};
// Lets gtest print the case name instead of the struct's raw bytes in failure messages.
void PrintTo(const CRequestCase& row, std::ostream* os) { *os << row.Name; }

class SingleInstanceRequest : public SingleInstanceTest,
                              public ::testing::WithParamInterface<CRequestCase> {};

// Sends one newline-ended line to a running instance and reads until the instance closes the
// connection. It compares the whole reply with the expected answer, then checks both callback
// counts.
TEST_P(SingleInstanceRequest, AnswerAndCallback) {
  const CRequestCase& c = GetParam();
  std::atomic<int> returns{0};
  CSingleInstance first(m_dir.Path().string());
  ASSERT_TRUE(first.Acquire(CountRaises(), c.ReturnHandlerSet ? std::function<void()>([&] { ++returns; })
                                                              : std::function<void()>()));
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, first.SocketPath().c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string line = std::string(c.Line) + "\n";
  ASSERT_EQ(::send(fd, line.data(), line.size(), 0), static_cast<ssize_t>(line.size()));
  char reply[64];
  // got accumulates bytes across recv calls until the peer closes (0) or an error (-1). The read
  // size shrinks so the total never passes the 64-byte buffer.
  ssize_t n = 0, got = 0;
  while ((n = ::recv(fd, reply + got, sizeof reply - static_cast<std::size_t>(got), 0)) > 0) got += n;
  ::close(fd);
  // *c.ExpectedAnswer is false only for an empty answer, which means no reply at all; any other
  // answer is expected followed by a newline.
  const std::string expected = *c.ExpectedAnswer ? std::string(c.ExpectedAnswer) + "\n" : "";
  EXPECT_EQ(std::string(reply, static_cast<std::size_t>(got)), expected);
  EXPECT_EQ(returns.load(), c.ExpectedReturns);
  EXPECT_EQ(m_raises.load(), c.ExpectedRaises);
}

// Matching is exact. Other casing or a trailing blank gets no answer and no callback, and so does
// ReturnToStart with no handler. A handled ReturnToStart answers "1", while the raise line is
// echoed back, raises once and leaves the return handler alone.
INSTANTIATE_TEST_SUITE_P(
    Lines, SingleInstanceRequest,
    ::testing::Values(CRequestCase{"ReturnToStart", "ReturnToStart", true, "1", 1, 0},
                      CRequestCase{"ReturnToStartWithoutHandler", "ReturnToStart", false, "", 0, 0},
                      CRequestCase{"CaseMatters", "returntostart", true, "", 0, 0},
                      CRequestCase{"TrailingBlank", "ReturnToStart ", true, "", 0, 0},
                      CRequestCase{"RaiseStillRaises", "Quenby Lumora App", true, "Quenby Lumora App", 0, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// AskReturnToStart, called from an object that never acquired, returns false while nobody listens
// and true once first listens. Each ask runs the return handler once (2 after two asks), and none
// of them raises.
TEST_F(SingleInstanceTest, ReturnToStartIsAnsweredOnlyByARunningInstance) {
  CSingleInstance sender(m_dir.Path().string());
  EXPECT_FALSE(sender.AskReturnToStart()) << "nobody listens yet";
  std::atomic<int> returns{0};
  CSingleInstance first(m_dir.Path().string());
  ASSERT_TRUE(first.Acquire(CountRaises(), [&] { ++returns; }));
  EXPECT_TRUE(sender.AskReturnToStart());
  EXPECT_TRUE(sender.AskReturnToStart());
  EXPECT_EQ(returns.load(), 2);
  EXPECT_EQ(m_raises.load(), 0);
}

// A runtime folder that does not exist still lets Acquire return true, so a missing folder never
// stops the start.
TEST(SingleInstanceFolder, MissingRuntimeFolderDoesNotBlockTheStart) {
  CTempFolder dir;
  CSingleInstance only((dir / "absent").string());
  EXPECT_TRUE(only.Acquire({}));
}
// With XDG_RUNTIME_DIR unset, the default constructor uses a per-user folder under TMPDIR named
// with the uid. That folder is created with mode 0700, and a second default object finds the first
// there.
TEST(SingleInstanceFolder, WithoutRuntimeFolderUsesAPrivateFolderInTmpdir) {
  CTempFolder dir;
  CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  CScopedEnv tmpdir("TMPDIR", dir.Path().c_str());
  std::string folder = dir.Folder() + "lumora-" + std::to_string(::getuid());
  CSingleInstance first;
  ASSERT_TRUE(first.Acquire({}));
  EXPECT_EQ(first.LockPath(), folder + "/Quenby Lumora-{7B21C9D4-3E5A-11d4-8C2F-0A4B6D8E9F13}.lock");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // Masking with 0777 keeps only the permission bits, dropping the file-type bits of st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  CSingleInstance second;
  EXPECT_FALSE(second.Acquire({}));
  EXPECT_TRUE(second.OtherAnswered());
}

// If the fallback folder already exists with mode 0777, Acquire still returns true but creates no
// lock file there. Each later start is then neither blocked nor answered through that folder.
TEST(SingleInstanceFolder, SharedFallbackFolderIsNotTrusted) {
  CTempFolder dir;
  CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  CScopedEnv tmpdir("TMPDIR", dir.Path().c_str());
  std::string folder = dir.Folder() + "lumora-" + std::to_string(::getuid());
  // mkdir's mode is reduced by the umask, so chmod sets 0777 explicitly afterwards.
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);  // anyone could plant a lock or a socket here
  CSingleInstance first;
  EXPECT_TRUE(first.Acquire({}));
  EXPECT_FALSE(std::filesystem::exists(first.LockPath()));
  CSingleInstance second;
  EXPECT_TRUE(second.Acquire({}));  // not blocked by anything in a folder that is not private
}
}  // namespace
