// Card data and merchant keys reach lumora-cli only through a private file or standard input, and
// nothing it prints or logs shows them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ProfileStore.h"
#include "server/ReferenceServer.h"
#include "tests/support/TestSupport.h"
#include "tools/cli/CliSecrets.h"

namespace fs = std::filesystem;

namespace {

// Every check searches the output and logs for this number whole; kMaskedCard is the same number
// with its first twelve digits starred, the form a day log may show.
const char* const kCard = "4111111111111111";
const char* const kMaskedCard = "************1111";
// Three digits alone could sit inside other numbers, so the checks below look for this code only
// after "=" or between a space and a line end.
const char* const kCvv = "739";
// SetUp registers this key for shoplogin on the server, so a run given kSecrets can charge; the
// key itself must never appear in output or logs.
const char* const kKey = "k3yS3cret";
// Holds the card, expiry, security code and merchant login:key, plus a comment line; it is either
// written to the secrets file or fed on standard input.
const char* const kSecrets =
    "# the shop's sandbox card\ncard=4111111111111111\nexpiry=12/2032\ncvv=739\n"
    "merchant=shoplogin:k3yS3cret\n";

// Where the secrets come from in a row, or which old argument it gives instead.
enum class ESource { kFile0600, kFile0644, kStandardInput, kOldArgument };

// One run of the order command: where its secrets come from, what else is on its command line, and
// what it must answer.
struct CSecretsCase {
  const char* Name;
  ESource Source;
  std::vector<std::string> Arguments;  // added to the command line: an old argument, a form entry
  // Zero means exactly one gateway event and a completed order in the day log; any other value
  // means the gateway was never reached.
  int Exit;
  const char* Message;  // in the output
};
// Tests are listed under the row name, not the row bytes.
void PrintTo(const CSecretsCase& row, std::ostream* os) { *os << row.Name; }

// A reference server with the shop's account and merchant, a program folder whose profile.ini points
// there with its day log on, the customer in a store and an order file of three sample photos.
class CliSecretsRun : public ::testing::Test {
 protected:
  // The server is seeded and started before profile.ini is written, because the profile takes the
  // ports and CA file, which are read back only after Start has run.
  void SetUp() override {
    fs::create_directories(m_temp / "store" / "accounts" / "shop");
    // The store folder and its logins file must exist before Seed, which is given that folder.
    WriteFileBytes(m_temp / "store" / "logins.txt", "lumora:vkqxxjz:rvb275\n");
    m_server = std::make_unique<CReferenceServer>(m_temp / "data");
    ASSERT_TRUE(m_server->Seed(m_temp / "store")) << m_server->LastError();
    // Registers shoplogin with kKey in the server's gateway state, the same pair the merchant line
    // of kSecrets gives.
    ASSERT_TRUE(
        m_server->State().WriteFile("gateway/merchants.txt", std::string("shoplogin|") + kKey + "\n"));
    ASSERT_TRUE(m_server->Start()) << m_server->LastError();
    const std::string ca = m_server->CaFile();
    WriteFileBytes(m_app / "profile.ini",
                   ReferenceServerProfileIni("shop", m_server->Port(), m_server->TlsPort(), ca));
    CProfileStore store((m_temp / "store.ini").string());
    WriteTestCustomer(store);
    // A catalog of one 4x6 product at 29 pennies and a Ground ship entry with no handling fee; the
    // order file below names it.
    WriteFileBytes(m_temp / "server.xml",
                   "<server><product><name>4x6</name><widthinches1000>6000</widthinches1000>"
                   "<heightinches1000>4000</heightinches1000><unitpricepennies>29</unitpricepennies>"
                   "</product><shiplistentry><name>Ground</name><basehandlingpennies>0"
                   "</basehandlingpennies></shiplistentry><ccsupported>3</ccsupported></server>");
    // The catalog is named by its absolute path, so the order file does not depend on the folder
    // the tool runs in.
    WriteFileBytes(m_temp / "order.json", "{\"catalog\": {\"kind\": \"server.xml\", \"path\": \"" +
                                              (m_temp / "server.xml").string() +
                                              "\"}, \"copies\": {\"4x6\": [2, 1]}}");
    // The samples command fills the photos folder the order reads; its output is cleared so each
    // test's m_output starts empty.
    ASSERT_EQ(Run({"samples", (m_temp / "photos").string()}, ""), 0) << m_output;
    m_output.clear();
  }
  void TearDown() override {
    // m_server is null only when SetUp stopped before creating it; otherwise Stop runs even after
    // a failed SetUp assertion.
    if (m_server) m_server->Stop();
  }

  // Runs lumora-cli with args, feeding input on its standard input; standard output and error both
  // land in m_output. Pending files and logs of the run stay in this test's folders.
  int Run(const std::vector<std::string>& args, const std::string& input) {
    // The input file is written on every run, empty or not, so the redirect below always has a
    // file, and an empty one gives the tool end of input at once.
    WriteFileBytes(m_temp / "stdin.txt", input);
    std::string command = "XDG_STATE_HOME='" + (m_temp / "state").string() + "' XDG_CONFIG_HOME='" +
                          (m_temp / "config").string() + "' '" + LUMORA_CLI_EXE + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    // 2>&1 comes after the input redirect, so standard error joins standard output in the same
    // pipe.
    command += " <'" + (m_temp / "stdin.txt").string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) m_output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A run ended by a signal, like a failed popen, gives -1, which no row expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The order command's fixed part; each test appends its secrets source and row arguments after
  // it.
  std::vector<std::string> OrderArguments() const {
    return {"order",    (m_temp / "order.json").string(),
            "--photos", (m_temp / "photos").string(),
            "--folder", m_app.Folder(),
            "--store",  (m_temp / "store.ini").string()};
  }

  // Every day log the runs wrote, wherever the program keeps them.
  std::string DayLogs() const {
    std::string logs;
    // Both folders are walked, so a day log under the program folder or under the XDG state folder
    // inside m_temp is found; their texts are joined, program folder first.
    for (const fs::path& root : {m_app.Path(), m_temp.Path()}) {
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".log")
          logs += ReadFileBytes(entry.path());
      }
    }
    return logs;
  }

  // m_temp holds the server data, store, state and config folders, stdin.txt, the order and the
  // secrets file; m_app is the program folder passed with --folder.
  CTempFolder m_temp;
  CTempFolder m_app;
  std::unique_ptr<CReferenceServer> m_server;
  // Grows with every Run; a test clears it between runs to check them apart.
  std::string m_output;
};

class CliSecrets : public CliSecretsRun, public ::testing::WithParamInterface<CSecretsCase> {};

TEST_P(CliSecrets, OrderTakesSecretsOnlyFromAPrivateFileOrStandardInput) {
  const CSecretsCase& c = GetParam();
  std::vector<std::string> args = OrderArguments();
  std::string input;
  // Both file sources use this one path; only its mode differs.
  const std::string file = (m_temp / "secrets").string();
  switch (c.Source) {
    case ESource::kFile0600:
    case ESource::kFile0644:
      WriteFileBytes(file, kSecrets);
      // The mode is set after writing, so the file ends up exactly 0600 or 0644 whatever mode it
      // was created with.
      ASSERT_EQ(::chmod(file.c_str(), c.Source == ESource::kFile0600 ? 0600 : 0644), 0);
      args.insert(args.end(), {"--secrets", file});
      break;
    case ESource::kStandardInput:
      input = kSecrets;
      // "-" makes the tool read the secrets from standard input, which Run fills from input.
      args.insert(args.end(), {"--secrets", "-"});
      break;
    // No --secrets at all: the row's own arguments carry the secret the old way.
    case ESource::kOldArgument:
      break;
  }
  // Row arguments go last, after any --secrets option.
  args.insert(args.end(), c.Arguments.begin(), c.Arguments.end());

  EXPECT_EQ(Run(args, input), c.Exit) << m_output;
  EXPECT_NE(m_output.find(c.Message), std::string::npos) << m_output;
  const std::vector<std::string> charges = m_server->State().EventsOf("GATEWAY");
  // A refused run must stop before charging, leaving zero gateway events; a good run charges once.
  EXPECT_EQ(charges.size(), c.Exit == 0 ? 1u : 0u);

  // Whatever the outcome, neither the output nor the day log shows the card but its last four
  // digits, nor the security code, nor the merchant's key.
  const std::string logs = DayLogs();
  if (c.Exit == 0) {
    EXPECT_NE(logs.find("Order Complete"), std::string::npos) << "the day log was kept";
    // Only the form-entry row has extra arguments and exits 0; its phone entry holds the card, so
    // the logged gateway line must carry the masked form.
    if (!c.Arguments.empty()) {
      EXPECT_NE(logs.find(std::string("cc_http.csPhone = ") + kMaskedCard), std::string::npos) << logs;
    }
  }
  // These checks run on refused runs too, so a refusal message must not echo the value it refuses.
  for (const std::string& text : {m_output, logs}) {
    EXPECT_EQ(text.find(kCard), std::string::npos) << text;
    EXPECT_EQ(text.find(std::string("=") + kCvv), std::string::npos) << text;
    EXPECT_EQ(text.find(std::string(" ") + kCvv + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(kKey), std::string::npos) << text;
  }
}

// The lambda at the end turns each row's Name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Sources, CliSecrets,
    ::testing::Values(
        CSecretsCase{
            "FileReadableByItsUserOnlyIsAccepted", ESource::kFile0600, {}, 0, "Confirmation number: "},
        CSecretsCase{
            "FileReadableByOthersIsRefused",
            ESource::kFile0644,
            {},
            2,
            "can be read or changed by other users (mode 0644); make it readable by you only (chmod 600"},
        CSecretsCase{"StandardInputIsAccepted", ESource::kStandardInput, {}, 0, "Confirmation number: "},
        // The customer's phone is logged with the gateway request: an entry holding the card shows
        // its last four digits only.
        CSecretsCase{"CardTypedIntoAFormEntryIsMaskedInTheLog",
                     ESource::kStandardInput,
                     {"--form", std::string("phone=") + kCard},
                     0,
                     "Confirmation number: "},
        CSecretsCase{
            "CardArgumentIsRefused",
            ESource::kOldArgument,
            {"--card", kCard, "--expiry", "12/2032"},
            2,
            "--card is not taken on the command line, where other users of this computer can read it"},
        CSecretsCase{"CardArgumentWithItsValueJoinedIsRefused",
                     ESource::kOldArgument,
                     {std::string("--card=") + kCard},
                     2,
                     "Write the line \"card=NUMBER\" into a file that only you can read"},
        CSecretsCase{"SecurityCodeArgumentIsRefused",
                     ESource::kOldArgument,
                     {"--cvv", kCvv},
                     2,
                     "--cvv is not taken on the command line"},
        CSecretsCase{"MerchantArgumentIsRefused",
                     ESource::kOldArgument,
                     {"--merchant", std::string("shoplogin:") + kKey},
                     2,
                     "pass --secrets FILE, or pass --secrets - and write the lines to standard input"}),
    [](const ::testing::TestParamInfo<CSecretsCase>& info) { return std::string(info.param.Name); });

// The payment command takes the same secrets and refuses the same arguments; what it prints of the
// gateway's answer and logs shows no secret.
TEST_F(CliSecretsRun, PaymentTakesSecretsFromStandardInputAndRefusesThemAsArguments) {
  // pay refuses --card with exit 2 before any charge, so the gateway state stays empty.
  EXPECT_EQ(Run({"pay", "--amount", "1409", "--card", kCard, "--folder", m_app.Folder()}, ""), 2);
  EXPECT_NE(m_output.find("lumora-cli pay: --card is not taken on the command line"), std::string::npos)
      << m_output;
  EXPECT_EQ(m_output.find(kCard), std::string::npos) << m_output;
  EXPECT_TRUE(m_server->State().EventsOf("GATEWAY").empty());

  m_output.clear();
  // The same payment of 1409 pennies with the secrets on standard input must succeed.
  ASSERT_EQ(Run({"pay", "--amount", "1409", "--secrets", "-", "--folder", m_app.Folder()}, kSecrets), 0)
      << m_output;
  EXPECT_NE(m_output.find("response code: 1\n"), std::string::npos) << m_output;
  // Exactly one gateway event: the refused run before added none.
  EXPECT_EQ(m_server->State().EventsOf("GATEWAY").size(), 1u);
  const std::string logs = DayLogs();
  for (const std::string& text : {m_output, logs}) {
    EXPECT_EQ(text.find(kCard), std::string::npos) << text;
    EXPECT_EQ(text.find(kKey), std::string::npos) << text;
  }
}

// One masking case: the secrets the mask is built from, an input text, and the whole text Apply
// must return.
struct CMaskCase {
  const char* Name;
  CCliSecrets Secrets;
  const char* Text;
  const char* Shown;
};
void PrintTo(const CMaskCase& row, std::ostream* os) { *os << row.Name; }

class SecretMask : public ::testing::TestWithParam<CMaskCase> {};

TEST_P(SecretMask, HidesEverySecretButTheCardsLastFour) {
  // The mask is built from the row's secrets and applied to its text; the result must equal Shown
  // exactly.
  EXPECT_EQ(CSecretMask(GetParam().Secrets).Apply(GetParam().Text), GetParam().Shown);
}

// Merchant here is login:key:1; the KeyIsHidden row shows only the key between the colons is
// replaced, nine characters by four stars.
const CCliSecrets kAll{kCard, "12/2032", kCvv, "shoplogin:k3yS3cret:1"};

// The spaced card has 19 characters; its last four stay and the other 15 become stars, spaces
// included, while the joined number in the same text is masked as well. The code 739 is starred
// alone or after a colon but left inside 17390. An all-empty CCliSecrets changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, SecretMask,
    ::testing::Values(CMaskCase{"CardKeepsItsLastFour", kAll, "x_card_num=4111111111111111&x",
                                "x_card_num=************1111&x"},
                      CMaskCase{"CardGivenWithSpacesIsFoundWithout",
                                {"4111 1111 1111 1111", "", "", ""},
                                "card 4111111111111111 and 4111 1111 1111 1111",
                                "card ************1111 and ***************1111"},
                      CMaskCase{"SecurityCodeIsHidden", kAll, "code 739, again:739", "code ***, again:***"},
                      CMaskCase{"SecurityCodeInsideALongerNumberIsLeft", kAll, "total 17390 pennies",
                                "total 17390 pennies"},
                      CMaskCase{"KeyIsHiddenButNotTheLoginNorTheCapture", kAll, "shoplogin:k3yS3cret:1",
                                "shoplogin:****:1"},
                      CMaskCase{
                          "NoSecretsLeaveTheTextAlone", {}, "Order Complete 4111", "Order Complete 4111"}),
    [](const ::testing::TestParamInfo<CMaskCase>& info) { return std::string(info.param.Name); });

struct CParseCase {
  const char* Name;
  const char* Text;
  bool Ok;
  const char* Error;  // the reason, or a part of it
};
void PrintTo(const CParseCase& row, std::ostream* os) { *os << row.Name; }

class SecretsText : public ::testing::TestWithParam<CParseCase> {};

// A malformed secrets text is refused with its line number, never with the text of the line.
TEST_P(SecretsText, IsReadOrRefusedWithoutQuotingIt) {
  // Both start empty; ParseCliSecrets fills them.
  CCliSecrets secrets;
  std::string error;
  EXPECT_EQ(ParseCliSecrets(GetParam().Text, secrets, error), GetParam().Ok) << error;
  // A row with an empty Error matches any message, so the rows that parse check only the result.
  EXPECT_NE(error.find(GetParam().Error), std::string::npos) << error;
  // Failing rows carry the card in their text, so this shows the message leaves it out.
  EXPECT_EQ(error.find(kCard), std::string::npos) << error;
  if (GetParam().Ok) {
    EXPECT_EQ(secrets.Card, kCard);
    // The merchant line is kept whole, as login:key.
    EXPECT_EQ(secrets.Merchant, "shoplogin:k3yS3cret");
  }
}

// The first row shows carriage returns, spaces around key and value, blank lines and # lines are
// all dropped, and the card still reads exactly as kCard.
INSTANTIATE_TEST_SUITE_P(
    Lines, SecretsText,
    ::testing::Values(
        CParseCase{"CommentsBlanksSpacesAndCarriageReturns",
                   "# mine\r\n\r\n card = 4111111111111111 \r\nmerchant=shoplogin:k3yS3cret\r\n", true, ""},
        CParseCase{"BareCardNumber", "4111111111111111\n", false, "line 1 is not KEY=VALUE"},
        CParseCase{"UnknownKey", "card=4111111111111111\npin=4111111111111111\n", false,
                   "line 2: unknown key"},
        CParseCase{"KeyTwice", "card=4111111111111111\ncard=4111111111111111\n", false,
                   "card is given twice"},
        CParseCase{"EmptyValue", "cvv=\n", false, "line 1: cvv has no value"}),
    [](const ::testing::TestParamInfo<CParseCase>& info) { return std::string(info.param.Name); });

}  // namespace
