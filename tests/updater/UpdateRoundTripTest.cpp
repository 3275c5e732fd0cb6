// The real programs end to end: an older Lumora installed in a temporary folder finds a newer build
// on the reference server, downloads it, hands over to UpdateLumora and ends; the new build comes
// back with "/nu" and the photo folder and runs its start-up as the only instance.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "server/ProxyStore.h"
#include "server/ReferenceServer.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(UpdateRoundTrip, OlderBuildUpdatesItselfAndComesBackWithNuAndThePhotoFolder) {
  CTempFolder data, app;
  CReferenceServer server(data.Path());
  ASSERT_TRUE(server.Seed(LUMORA_SOURCE_DIR "/demo/store")) << server.LastError();
  ASSERT_TRUE(server.Start()) << server.LastError();
  // The newer build: the same program with bytes of its own appended, so that it is told apart.
  const std::string newBuild = ReadFileBytes(LUMORA_EXE) + std::string("\0build 1277", 11);
  server.Store().PublishBinFile("Public", "Lumora_Brindle.exe", 1277, "newer build", newBuild);

  fs::copy_file(LUMORA_EXE, app / "Lumora");
  fs::copy_file(UPDATE_LUMORA_EXE, app / "UpdateLumora");
  fs::create_directory(app / "run");
  // Stand-alone mode (the demo store's server.xml), so the catalog needs no server; the update
  // check still asks the order server, over TLS only (the plain port is closed).
  WriteFileBytes(app / "profile.ini",
                 "[Profile]\r\nServer=127.0.0.1\r\nStdPort=1\r\nSSLPort=" + std::to_string(server.TlsPort()) +
                     "\r\nCaFile=" + server.CaFile() +
                     "\r\n[XConnect]\r\nEnable=1\r\nFolder=" LUMORA_SOURCE_DIR "/demo/store/\r\n");

  std::vector<std::string> env{"XDG_RUNTIME_DIR=" + (app / "run").string(),
                               "XDG_CONFIG_HOME=" + (app / "config").string()};
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (!entry.starts_with("XDG_RUNTIME_DIR=") && !entry.starts_with("XDG_CONFIG_HOME="))
      env.push_back(entry);
  }
  const std::string exe = (app / "Lumora").string();
  const std::string photos = (app / "My Photos").string();
  const std::string out = (app / "out.txt").string();
  // Standard output goes to a file that the relauncher and the new build inherit.
  const pid_t old = SpawnWithOutput(exe, {exe, photos}, env, out, true);
  ASSERT_GT(old, 0);

  // The old build ends on its own once the relauncher runs.
  int status = -1;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::waitpid(old, &status, WNOHANG) != old) {
    if (std::chrono::steady_clock::now() > limit) {
      ::kill(old, SIGKILL);
      ::waitpid(old, &status, 0);
      FAIL() << "the old build did not end\n" << ReadFileBytes(out);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(ReadFileBytes(out).find("Lumora: an update is being installed"), std::string::npos)
      << ReadFileBytes(out);

  // The new build starts (the relauncher waits at least 500 ms, more while another Lumora runs on
  // this machine, at most 60 s) and runs its start-up to the end.
  const std::string wizardLine = "the wizard would be shown here";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (ReadFileBytes(out).find(wizardLine) == std::string::npos &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string output = ReadFileBytes(out);
  EXPECT_NE(output.find(wizardLine), std::string::npos) << output;
  EXPECT_NE(output.find("Lumora: photo folder " + photos + "/\n"), std::string::npos) << output;
  EXPECT_EQ(Count(output, "another instance is running"), 0u) << output;

  EXPECT_EQ(ReadFileBytes(app / "Lumora"), newBuild);
  EXPECT_EQ(fs::status(app / "Lumora").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // One check and one download: the new build, started with "/nu", did not ask again.
  const auto requests = server.State().EventsOf("REQUEST");
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "LISTBINFILES Public"), 1);
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "GETBINFILE Public"), 1);
  server.Stop();
}

}  // namespace
