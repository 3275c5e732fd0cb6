// lumora-cli config, run beside a profile.ini as support staff would, and the JSON text it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/TestSupport.h"
#include "tools/cli/JsonWriter.h"

namespace {
// Runs the tool copied into a private folder (its program folder) and returns its standard output.
// The quick front hands "config" over to the full tool beside it, so both are copied.
class ConfigCommandTest : public ::testing::Test {
 protected:
  // Both executables are copied so that the one run finds its program folder, and so profile.ini,
  // in the test's temporary folder. copy_file throws if the target exists, which a fresh
  // CTempFolder rules out.
  void SetUp() override {
    std::filesystem::copy_file(LUMORA_CLI_EXE, m_dir / "lumora-cli");
    std::filesystem::copy_file(std::filesystem::path(LUMORA_CLI_EXE).parent_path() / "lumora-cli-full",
                               m_dir / "lumora-cli-full");
  }
  // Each path is put in single quotes so that spaces in the temporary path survive the shell that
  // popen runs. fread drains the pipe in 4096-byte chunks until end of file, and pclose waits for
  // the tool and yields its status. m_status stays -1 when popen fails, so the status checks catch
  // that case too.
  std::string Run() {
    std::string command = "'" + (m_dir / "lumora-cli").string() + "' config --store '" + Store() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    std::string out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    m_status = ::pclose(pipe);
    return out;
  }
  // The tool is given this path with --store, so it reads this file rather than the user's own
  // store. The file need not exist.
  std::string Store() const { return (m_dir / "store.ini").string(); }
  // The expected start of the output: the paths object with the profile.ini the tool found in its
  // program folder and the store given on the command line. Folder() must end in a separator,
  // since "profile.ini" is appended to it directly.
  std::string Head() const {
    return "{\n"
           "  \"paths\": {\n"
           "    \"profile.ini\": \"" +
           m_dir.Folder() +
           "profile.ini\",\n"
           "    \"profileStore\": \"" +
           Store() +
           "\"\n"
           "  },\n";
  }

  CTempFolder m_dir;
  int m_status = -1;
};

// With no profile.ini, every section comes out with its built-in values, and profileStore is empty
// because store.ini does not exist. The whole text is compared, so key order and indentation are
// part of what is tested.
TEST_F(ConfigCommandTest, NoProfileIniShowsTheBuiltInInstallation) {
  EXPECT_EQ(Run(), Head() +
                       "  \"profile.ini\": {\n"
                       "    \"Profile\": {\n"
                       "      \"User\": \"na\",\n"
                       "      \"Server\": \"orders.lumora-lab.example\",\n"
                       "      \"StdPort\": 80,\n"
                       "      \"SSLPort\": 443,\n"
                       "      \"SamplePhotos\": 1,\n"
                       "      \"IntroTextFile\": \"\",\n"
                       "      \"CheckForUpdates\": 1,\n"
                       "      \"ReuseUserData\": 1\n"
                       "    },\n"
                       "    \"Order\": {\n"
                       "      \"Group\": \"lumora\",\n"
                       "      \"Name\": \"vkqxxjz\",\n"
                       "      \"Password\": \"rvb275\",\n"
                       "      \"LastOrderStatus\": \"\",\n"
                       "      \"LastOrderConfirmation\": \"\"\n"
                       "    },\n"
                       "    \"Debug\": {\n"
                       "      \"DoLog\": 0\n"
                       "    },\n"
                       "    \"Sepia\": {\n"
                       "      \"Hue\": 20,\n"
                       "      \"Saturation\": 75\n"
                       "    },\n"
                       "    \"XConnect\": {\n"
                       "      \"Enable\": 0,\n"
                       "      \"OrderNum\": 0,\n"
                       "      \"Folder\": \"\",\n"
                       "      \"LeftLogo\": \"\",\n"
                       "      \"TopLogo\": \"\"\n"
                       "    }\n"
                       "  },\n"
                       "  \"profileStore\": {}\n"
                       "}\n");
  EXPECT_EQ(m_status, 0);
}

// The hand-edited file has lowercase section and key names, spaces around names and values, and
// CRLF line ends. The checks show these still reach the usual keys ("bob" trimmed, StdPort 8080),
// while keys the file leaves out keep their built-in values.
TEST_F(ConfigCommandTest, HandEditedFileAndStoredValues) {
  WriteFileBytes(m_dir / "profile.ini",
                 "[profile]\r\n user = bob \r\nstdport=8080\r\n[debug]\r\nDoLog = 1\r\n"
                 "[XConnect]\r\nFolder=\"C:\\Orders \"\"\r\n");
  // dword values are written in hexadecimal and must come out as JSON numbers (000000c7 gives
  // 199), and quoted values come out as strings.
  WriteFileBytes(m_dir / "store.ini",
                 "[Kiosk]\n\"WarnOnNoProductSelect\"=dword:00000000\n"
                 "[Merchant]\n\"Enabled\"=dword:00000001\n\"LoginID\"=\"0A1B\"\n"
                 "[Product12_Break3]\n\"iPricePennies\"=dword:000000c7\n"
                 "[Product12x]\n\"x\"=dword:00000001\n"
                 "[SomethingElse]\n\"y\"=\"z\"\n");
  std::string out = Run();
  EXPECT_EQ(m_status, 0);
  EXPECT_NE(out.find("\"User\": \"bob\",\n      \"Server\": \"orders.lumora-lab.example\",\n"
                     "      \"StdPort\": 8080,\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\"DoLog\": 1\n"), std::string::npos) << out;
  // The outer quotes go, the inner one stays; JSON escapes it and the backslash.
  EXPECT_NE(out.find("\"Folder\": \"C:\\\\Orders \\\"\",\n"), std::string::npos) << out;
  // Product12x and SomethingElse do not appear, so only sections whose names match a known form
  // are shown. LoginID's value is replaced by "(hidden)" rather than printed.
  const std::string store =
      "  \"profileStore\": {\n"
      "    \"Kiosk\": {\n"
      "      \"WarnOnNoProductSelect\": 0\n"
      "    },\n"
      "    \"Merchant\": {\n"
      "      \"Enabled\": 1,\n"
      "      \"LoginID\": \"(hidden)\"\n"
      "    },\n"
      "    \"Product12_Break3\": {\n"
      "      \"iPricePennies\": 199\n"
      "    }\n"
      "  }\n"
      "}\n";
  // This guards the substr below, which throws out_of_range when out is shorter than the expected
  // tail.
  ASSERT_GE(out.size(), store.size());
  EXPECT_EQ(out.substr(out.size() - store.size()), store);
}

struct CJsonTextCase {
  const char* Name;
  std::string Text;
  std::string Json;
};

class JsonTextTest : public ::testing::TestWithParam<CJsonTextCase> {};

// Text() ends the top-level value with a newline, so one is appended to each expected string.
TEST_P(JsonTextTest, EscapesIntoValidJson) {
  CJsonWriter json;
  json.String(GetParam().Text);
  EXPECT_EQ(json.Text(), GetParam().Json + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonTextTest,
    ::testing::Values(CJsonTextCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                      CJsonTextCase{"LineBreaksAndTab", "1\r\n2\t", "\"1\\r\\n2\\t\""},
                      CJsonTextCase{"OtherControlBytes", std::string("\x00\x01\x1f\x7f", 4),
                                    "\"\\u0000\\u0001\\u001f\\u007f\""},
                      CJsonTextCase{"Utf8PassesThrough", "caf\xC3\xA9 \xE2\x82\xAC",
                                    "\"caf\xC3\xA9 \xE2\x82\xAC\""},
                      CJsonTextCase{"SingleByteTextAsLatin1", "caf\xE9", "\"caf\\u00e9\""},
                      CJsonTextCase{"CutUtf8Sequence", "\xE2\x82", "\"\\u00e2\\u0082\""},
                      CJsonTextCase{"OverlongFormRefused", "\xC0\xAF", "\"\\u00c0\\u00af\""},
                      CJsonTextCase{"SurrogateRefused", "\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""}),
    [](const auto& info) { return std::string(info.param.Name); });

// The calls chain because each one returns the writer. Empty arrays and objects print as [] and {}
// on one line. Non-empty ones put each member on its own line, indented two spaces per level, with
// a comma after every member but the last.
TEST(JsonWriter, NestsObjectsAndArrays) {
  CJsonWriter json;
  json.BeginObject().Key("a").Int(-5).Key("b").BeginArray().Bool(true).Bool(false).EndArray();
  json.Key("c").BeginArray().EndArray().Key("d").BeginObject().EndObject().EndObject();
  EXPECT_EQ(json.Text(),
            "{\n"
            "  \"a\": -5,\n"
            "  \"b\": [\n"
            "    true,\n"
            "    false\n"
            "  ],\n"
            "  \"c\": [],\n"
            "  \"d\": {}\n"
            "}\n");
}
}  // namespace
