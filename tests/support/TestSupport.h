// Test helpers shared by every test executable: a private temporary folder and a scripted user interface.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/UserInterface.h"

// Makes a fresh folder under the system temporary folder and removes it with everything in it.
class CTempFolder {
 public:
  CTempFolder();
  ~CTempFolder();
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // Path with a trailing separator, the form the program uses for its folders.
  std::string Folder() const { return m_path.string() + "/"; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
// Writes bytes to a file, replacing it.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// Starts exe with args (args[0] is the program's own name) and exactly the environment env, its
// standard output going to outFile (appended to, or truncated first). The process id, -1 when it
// could not be started.
int SpawnWithOutput(const std::string& exe, std::vector<std::string> args, std::vector<std::string> env,
                    const std::string& outFile, bool append);

class CProfileStore;

// profile.ini of a program folder whose order server, card gateway and web services are the reference
// server on loopback (plain port and TLS port), trusted through its CA file ca, ordering as user, with
// the day log on.
std::string ReferenceServerProfileIni(const std::string& user, int port, int tlsPort, const std::string& ca);
// The customer of the order tests, Ann Lee of Salem shipped by "Ground", written into the profile
// store as the form keeps her entries; promo is the promotion code she typed (empty: none).
void WriteTestCustomer(CProfileStore& store, const std::string& promo = "");

// Records every message and answers from a queue; an empty queue answers with the box's default
// (OK, Yes, Cancel for retry boxes; a timed box times out).
class CScriptedUserInterface : public CUserInterface {
 public:
  struct Message {
    std::string Text;
    std::string Caption;
    EMsgButtons Buttons;
    EMsgIcon Icon;
    bool Timed;
    int DefaultButton = 0;  // the button Enter presses; 0: the box's usual one
  };

  std::vector<Message> Messages;
  std::deque<int> Answers;
  // Runs while each message is shown, before it is answered: what the window system would hand
  // the program meanwhile (another program's request, a timer).
  std::function<void()> DuringMessage;
  std::vector<std::string> ProgressTexts;
  long long LastPosition = 0;
  long long LastRange = 0;
  int Pumps = 0;

  int MessageBox(const std::string& text, const std::string& caption, EMsgButtons buttons,
                 EMsgIcon icon) override;
  // Recorded with its default button; answered from the queue, or with the default when it is empty.
  int MessageBoxWithDefault(const std::string& text, const std::string& caption, EMsgButtons buttons,
                            EMsgIcon icon, int defaultButton) override;
  int TimedMessageBox(const std::string& text, const std::string& caption, EMsgButtons buttons, EMsgIcon icon,
                      int timeoutMs, int defaultButton, const std::string& countdownFormat,
                      bool& answered) override;
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void ShowProgress(const std::string& text) override { ProgressTexts.push_back(text); }
  void SetProgress(long long position, long long range) override {
    LastPosition = position;
    LastRange = range;
  }
  void HideProgress() override {}
  void PumpEvents() override { ++Pumps; }

  // Texts of all messages shown so far, in order.
  std::vector<std::string> Texts() const;
};
