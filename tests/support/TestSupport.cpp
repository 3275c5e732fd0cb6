// Test helpers shared by every test executable.
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/ProfileStore.h"

// mkdtemp replaces the six X's in place and creates the folder, so it writes into pattern's own
// buffer, and m_path names a folder that already exists when the constructor returns. On failure
// it throws instead of leaving m_path empty.
CTempFolder::CTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumora-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  m_path = pattern;
}

// The error_code overload of remove_all keeps a failed removal from throwing out of the
// destructor.
CTempFolder::~CTempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

namespace {

// Files of orders waiting to be sent go to the folder under XDG_STATE_HOME, and start-up clears it.
// Every test process points it at a folder of its own, so no test ever reaches the user's real one;
// tests that look into the folder point it at their own temporary folder.
class CPrivateStateHome {
 public:
  // m_folder is built before this body runs, so the folder exists when the variable is set. The
  // last argument 1 overwrites any XDG_STATE_HOME the process inherited.
  CPrivateStateHome() { ::setenv("XDG_STATE_HOME", m_folder.Path().c_str(), 1); }

 private:
  CTempFolder m_folder;
};

// Being a namespace-scope object, it is constructed before main and so before any test runs. Its
// folder is removed when static objects are destroyed at normal exit.
const CPrivateStateHome g_stateHome;

}  // namespace

// The whole stream buffer is copied into the string, and binary mode leaves line endings
// untranslated.
std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// trunc drops any earlier contents. The size is passed explicitly, so zero bytes inside bytes are
// written too.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The message is recorded first, then DuringMessage runs, then the queue is read. A hook can
// therefore see this message in Messages and can push the answer it wants. With an empty queue,
// the answer is what a fresh CSilentUserInterface gives for the same box.
int CScriptedUserInterface::MessageBox(const std::string& text, const std::string& caption,
                                       EMsgButtons buttons, EMsgIcon icon) {
  Messages.push_back({text, caption, buttons, icon, false});
  if (DuringMessage) DuringMessage();
  if (!Answers.empty()) {
    int answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  return CSilentUserInterface().MessageBox(text, caption, buttons, icon);
}

int CScriptedUserInterface::MessageBoxWithDefault(const std::string& text, const std::string& caption,
                                                  EMsgButtons buttons, EMsgIcon icon, int defaultButton) {
  // Unlike MessageBox, this keeps defaultButton in the record, and an empty queue returns that
  // button itself.
  Messages.push_back({text, caption, buttons, icon, false, defaultButton});
  if (DuringMessage) DuringMessage();
  if (!Answers.empty()) {
    int answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  return defaultButton;
}

int CScriptedUserInterface::TimedMessageBox(const std::string& text, const std::string& caption,
                                            EMsgButtons buttons, EMsgIcon icon, int, int defaultButton,
                                            const std::string&, bool& answered) {
  // The timeout and countdown format are ignored. answered is true when a queued answer is
  // returned, and false when the box counts as timed out and returns defaultButton.
  Messages.push_back({text, caption, buttons, icon, true});
  if (DuringMessage) DuringMessage();
  if (!Answers.empty()) {
    int answer = Answers.front();
    Answers.pop_front();
    answered = true;
    return answer;
  }
  answered = false;
  return defaultButton;
}

std::vector<std::string> CScriptedUserInterface::Texts() const {
  std::vector<std::string> texts;
  for (const auto& m : Messages) texts.push_back(m.Text);
  return texts;
}

// args and env are taken by value because argv and envp point into their strings, which must
// outlive the posix_spawn call. Each array ends with the null pointer it requires.
int SpawnWithOutput(const std::string& exe, std::vector<std::string> args, std::vector<std::string> env,
                    const std::string& outFile, bool append) {
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, descriptor 1 is opened on outFile, creating it with mode 0644. With append
  // false, any earlier output is truncated.
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(),
                                   O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0644);
  pid_t pid = -1;
  // exe is used as a path with no PATH search. The actions can be destroyed right after the call.
  const int rc = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

std::string ReferenceServerProfileIni(const std::string& user, int port, int tlsPort, const std::string& ca) {
  const std::string plain = std::to_string(port), tls = std::to_string(tlsPort);
  return "[Profile]\nUser=" + user + "\nServer=127.0.0.1\nStdPort=" + plain + "\nSSLPort=" + tls +
         "\nCaFile=" + ca +
         "\nCheckForUpdates=0\n[Debug]\nDoLog=1\n[Gateway]\nLiveUrl=https://127.0.0.1:" + tls +
         "/gateway/transact.dll\nCaFile=" + ca + "\n[WebService]\nHost=127.0.0.1:" + plain + "\n";
}

void WriteTestCustomer(CProfileStore& store, const std::string& promo) {
  // Every address field is written twice with the same value, once plain and once with the "_s"
  // suffix, plus the shipping method, all under OrderForm.
  for (auto [key, value] :
       std::initializer_list<std::pair<const char*, const char*>>{{"email", "ann@example.com"},
                                                                  {"namefirst", "Ann"},
                                                                  {"namelast", "Lee"},
                                                                  {"address", "1 Elm St"},
                                                                  {"city", "Salem"},
                                                                  {"state", "OR"},
                                                                  {"zip", "97301"},
                                                                  {"phone", "555-0100"},
                                                                  {"namefirst_s", "Ann"},
                                                                  {"namelast_s", "Lee"},
                                                                  {"address_s", "1 Elm St"},
                                                                  {"city_s", "Salem"},
                                                                  {"state_s", "OR"},
                                                                  {"zip_s", "97301"},
                                                                  {"phone_s", "555-0100"},
                                                                  {"m_shipmethod_str", "Ground"}}) {
    store.WriteString("OrderForm", key, value);
  }
  // An empty promo writes no m_promo key at all, not an empty one.
  if (!promo.empty()) store.WriteString("OrderForm", "m_promo", promo);
  // pickup is written as the integer 0 every time, whatever promo is.
  store.WriteInt("OrderForm", "pickup", 0);
}
