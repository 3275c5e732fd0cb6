// lumora-cli session, scramble/unscramble, card check and image info, run as whole processes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "image/Raster.h"
#include "model/LMSession.h"
#include "tests/support/TestSupport.h"

namespace {

// What a run left: its exit code, -1 when it did not end normally or popen failed, and its
// standard output.
struct CRun {
  int Exit = -1;
  std::string Out;
};

// Each call runs lumora-cli as its own process; m_dir holds the files a test writes and the
// stderr.txt that Errors reads back, overwritten by every run.
class SupportCommandsTest : public ::testing::Test {
 protected:
  // Runs lumora-cli with the arguments (each quoted for the shell); standard error goes to a file.
  CRun Cli(const std::vector<std::string>& args) {
    std::string command = std::string("'") + LUMORA_CLI_EXE + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " 2>'" + PathOf("stderr.txt") + "'";
    CRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A failed popen returns Exit -1 and empty output.
    if (pipe == nullptr) return run;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.Out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  std::string Errors() const { return ReadFileBytes(m_dir / "stderr.txt"); }
  std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

  CTempFolder m_dir;
};

// Written into the session and searched for in what the dump prints.
const char* const kCard = "4111111111111111";
const char* const kSecurityCode = "739";

// Input paths that name a folder are refused with a reason, not ended by an exception.
TEST_F(SupportCommandsTest, FolderGivenAsInputFileIsRefused) {
  // The test's own temp folder stands where a file is expected.
  const std::string folder = m_dir.Path().string();
  CRun run = Cli({"rules", "parse", folder});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(Errors().find("cannot open " + folder), std::string::npos) << Errors();
  // The same folder passed as the catalog must make prepare report that it cannot read the catalog
  // and exit 1.
  run = Cli({"prepare", "--folder", folder, "--product", "4x6=1", "--catalog", folder});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(Errors().find("cannot read the catalog"), std::string::npos) << Errors();
}

// A session as the order form leaves it: an order document, a card and, when asked, two upload items.
void FillSession(CLMSession& s, bool withItems) {
  // The card is stored three times: inside the order document's XML, in CardNumber and, for the
  // code, in CardSecurityCode; the dump test checks each one.
  s.OrderId = "ORD-42";
  s.Total = 1409;
  s.OrderDocument = std::string("<laborder><CreditCardNumber>") + kCard +
                    "</CreditCardNumber>\r\n<CCSecurityCode>" + kSecurityCode +
                    "</CCSecurityCode>\r\n<Qty>2</Qty>\r\n</laborder>";
  s.CardNumber = kCard;
  s.CardSecurityCode = kSecurityCode;
  s.Summary[0] = {"2", "4 x 6 Print", "$0.29", "$0.58", 1};
  // The bare session is the full one without its items; the cut test compares the two saved files.
  if (!withItems) return;
  // Two items with quantities 1 and 2, each holding a red-eye node, so photo edits are saved as
  // well.
  for (int i = 0; i < 2; ++i) {
    auto item = std::make_unique<CUploadItem>();
    item->SourcePath = "/pics/photo" + std::to_string(i) + ".jpg";
    item->UploadFile = "/tmp/job" + std::to_string(i) + ".tmp";
    item->FileName = "photo" + std::to_string(i) + ".jpg";
    item->Quantity = 1 + i;
    item->ProductName = "4x6";
    item->Product.Name = "4x6";
    item->Photo.Edits.RedEyes.push_back(std::make_unique<CRedEyeNode>());
    s.Items.push_back(std::move(item));
  }
}

TEST_F(SupportCommandsTest, SessionRewriteGivesBackTheSameBytes) {
  CLMSession s;
  FillSession(s, true);
  // rewrite must load this file and save it back byte for byte.
  ASSERT_TRUE(s.Save(PathOf("in.dat")));
  const CRun run = Cli({"session", "rewrite", PathOf("in.dat"), PathOf("out.dat")});
  ASSERT_EQ(run.Exit, 0) << Errors();
  EXPECT_EQ(ReadFileBytes(PathOf("out.dat")), ReadFileBytes(PathOf("in.dat")));
}

TEST_F(SupportCommandsTest, SessionCutInTheItemsIsRefusedAndNothingIsWritten) {
  // The item list sits between the bytes a session without items shares with it at the front
  // (the head) and at the back (the summary); the file is cut half-way through that stretch.
  CLMSession full;
  FillSession(full, true);
  ASSERT_TRUE(full.Save(PathOf("full.dat")));
  CLMSession bare;
  FillSession(bare, false);
  ASSERT_TRUE(bare.Save(PathOf("bare.dat")));
  const std::string a = ReadFileBytes(PathOf("full.dat"));
  const std::string b = ReadFileBytes(PathOf("bare.dat"));
  // head is the length of the shared prefix and tail that of the shared suffix; for a 500-byte
  // full file with head 200 and tail 100, the cut falls at 200 + (500 - 100 - 200) / 2 = 300.
  const std::size_t head =
      static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  const std::size_t tail =
      static_cast<std::size_t>(std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend()).first - a.rbegin());
  // At least 40 bytes between the shared parts keep the cut point inside the items rather than in
  // either shared part.
  ASSERT_LT(head + tail + 40, a.size()) << "the items should take more than a few bytes";
  WriteFileBytes(PathOf("cut.dat"), a.substr(0, head + (a.size() - tail - head) / 2));

  const CRun dump = Cli({"session", "dump", PathOf("cut.dat")});
  EXPECT_NE(dump.Exit, 0) << dump.Out;
  // dump must fail with a load error rather than print part of the session.
  EXPECT_NE(Errors().find("does not load"), std::string::npos) << Errors();
  const CRun rewrite = Cli({"session", "rewrite", PathOf("cut.dat"), PathOf("out.dat")});
  EXPECT_NE(rewrite.Exit, 0);
  // out.dat is never written earlier in this test, so its absence shows rewrite wrote nothing.
  EXPECT_FALSE(std::filesystem::exists(PathOf("out.dat")));
}

TEST_F(SupportCommandsTest, SessionDumpMasksTheCardUnlessRevealed) {
  CLMSession s;
  FillSession(s, true);
  ASSERT_TRUE(s.Save(PathOf("in.dat")));

  const CRun masked = Cli({"session", "dump", PathOf("in.dat")});
  ASSERT_EQ(masked.Exit, 0) << Errors();
  EXPECT_EQ(masked.Out.find(kCard), std::string::npos) << masked.Out;
  EXPECT_NE(masked.Out.find("\"cardNumber\": \"************1111\""), std::string::npos) << masked.Out;
  EXPECT_NE(masked.Out.find("\"cardSecurityCode\": \"***\""), std::string::npos) << masked.Out;
  // The upload file paths are printed unmasked.
  EXPECT_NE(masked.Out.find("/tmp/job1.tmp"), std::string::npos) << masked.Out;
  // The stored order document carries the card too; the kCard check above covers its number.
  EXPECT_NE(masked.Out.find("<CreditCardNumber>************1111</CreditCardNumber>"), std::string::npos)
      << masked.Out;
  // In the document the security code is emptied, not starred.
  EXPECT_NE(masked.Out.find("<CCSecurityCode></CCSecurityCode>"), std::string::npos) << masked.Out;
  // No tag anywhere in the dump holds the bare code.
  EXPECT_EQ(masked.Out.find(std::string(">") + kSecurityCode + "<"), std::string::npos) << masked.Out;

  // --reveal prints the stored card and code as they are, in the JSON fields and in the document.
  const CRun revealed = Cli({"session", "dump", "--reveal", PathOf("in.dat")});
  ASSERT_EQ(revealed.Exit, 0) << Errors();
  EXPECT_NE(revealed.Out.find(std::string("\"cardNumber\": \"") + kCard + "\""), std::string::npos)
      << revealed.Out;
  EXPECT_NE(revealed.Out.find(std::string("\"cardSecurityCode\": \"") + kSecurityCode + "\""),
            std::string::npos)
      << revealed.Out;
  EXPECT_NE(revealed.Out.find(std::string("<CCSecurityCode>") + kSecurityCode + "</CCSecurityCode>"),
            std::string::npos)
      << revealed.Out;
}

struct ScrambleCase {
  const char* Name;
  const char* Text;
  std::size_t HexDigits;  // the text rounded up to whole 8-byte blocks, two digits a byte
};

class ScrambleRoundTrip : public SupportCommandsTest, public ::testing::WithParamInterface<ScrambleCase> {};

TEST_P(ScrambleRoundTrip, HexLengthIsWholeBlocksAndUnscrambleGivesTheTextBack) {
  // scramble prints the hex followed by one line end.
  const CRun scrambled = Cli({"scramble", GetParam().Text});
  ASSERT_EQ(scrambled.Exit, 0) << Errors();
  ASSERT_FALSE(scrambled.Out.empty());
  ASSERT_EQ(scrambled.Out.back(), '\n');
  const std::string hex = scrambled.Out.substr(0, scrambled.Out.size() - 1);
  // Five and eight characters both fit one 8-byte block, giving 16 digits; nine need two blocks,
  // giving 32, so a text of exactly one block gets no extra block.
  EXPECT_EQ(hex.size(), GetParam().HexDigits) << hex;
  // Only digits and upper-case letters A to F may appear.
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;

  const CRun back = Cli({"unscramble", hex});
  ASSERT_EQ(back.Exit, 0) << Errors();
  // unscramble also ends its output with one line end.
  EXPECT_EQ(back.Out, std::string(GetParam().Text) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Texts, ScrambleRoundTrip,
                         ::testing::Values(ScrambleCase{"FiveChars", "login", 16},
                                           ScrambleCase{"EightChars", "Key12345", 16},
                                           ScrambleCase{"NineChars", "Key123456", 32}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The current calendar year, so the expiry dates below stay in the future or the past.
int ThisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts years from 1900.
  return local.tm_year + 1900;
}

struct CardCase {
  const char* Name;
  const char* Brand;
  const char* Number;
  // Years added to the current one for a December expiry: 0 gives this December, -1 last December.
  int YearFromNow;
  int Exit;
  const char* Text;
};

class CardCheck : public SupportCommandsTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(CardCheck, ExitCodeAndReason) {
  const CardCase& c = GetParam();
  // The card comes from a file only its user can read.
  const std::string secrets = PathOf("secrets");
  // Only card and expiry are written; the check needs neither security code nor merchant.
  WriteFileBytes(secrets, std::string("card=") + c.Number + "\nexpiry=12/" +
                              std::to_string(ThisYear() + c.YearFromNow) + "\n");
  // Owner read and write only, mode 0600, the only kind of file these tests pass to --secrets.
  std::filesystem::permissions(secrets,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const CRun run = Cli({"card", "check", c.Brand, "--secrets", secrets});
  EXPECT_EQ(run.Exit, c.Exit) << Errors();
  // Standard output must be exactly the verdict text and one line end.
  EXPECT_EQ(run.Out, std::string(c.Text) + "\n");
}

// The number given as an argument, as the command once took it, is refused without being checked
// or repeated, with the way to give it instead.
TEST_F(SupportCommandsTest, CardCheckRefusesTheNumberAsAnArgument) {
  // The old form: brand, number, month and year as plain arguments.
  const CRun run = Cli({"card", "check", "Visa", kCard, "12", std::to_string(ThisYear() + 1)});
  EXPECT_EQ(run.Exit, 2);
  // Nothing reaches standard output; the refusal goes to standard error without the number.
  EXPECT_EQ(run.Out, "");
  EXPECT_NE(Errors().find("the card number is not taken on the command line"), std::string::npos) << Errors();
  EXPECT_NE(Errors().find("lumora-cli card check BRAND --secrets FILE"), std::string::npos) << Errors();
  EXPECT_EQ(Errors().find(kCard), std::string::npos) << Errors();
}

// 4111 1111 1111 1111: doubled digits 8+2*7 = 22, plus the rest 1*8 = 8, 30 -> passes; ending in 2 gives 31.
// 3782 822463 10005 is the usual American Express test number (sum 60).
INSTANTIATE_TEST_SUITE_P(
    Cards, CardCheck,
    ::testing::Values(CardCase{"GoodVisa", "Visa", "4111111111111111", 1, 0, "valid"},
                      CardCase{"GoodAmexByLowerCaseName", "american express", "378282246310005", 2, 0,
                               "valid"},
                      CardCase{"ExpiresThisDecember", "Visa", "4111111111111111", 0, 0, "valid"},
                      CardCase{"BadChecksum", "Visa", "4111111111111112", 1, 1, "checksum does not match"},
                      CardCase{"ExpiredLastYear", "Visa", "4111111111111111", -1, 1, "expired"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SupportCommandsTest, ImageInfoSaysAFileCutShortIsDamaged) {
  CRaster picture;
  // 64 by 48 pixels at 24 bits, three bytes a pixel, so each row holds 64 * 3 bytes.
  ASSERT_TRUE(picture.Create(64, 48, 24, RASTER_FORMAT_JPEG));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64 * 3; ++x) picture.Row(y)[x] = uint8_t(x * 7 + y * 13);
  ASSERT_TRUE(picture.WriteFile(PathOf("whole.jpg")));
  const std::string whole = ReadFileBytes(PathOf("whole.jpg"));
  // The first half of the file still has the header, so format, size and bits are read while the
  // image data runs out.
  WriteFileBytes(PathOf("cut.jpg"), whole.substr(0, whole.size() / 2));

  const CRun good = Cli({"image", "info", PathOf("whole.jpg")});
  EXPECT_EQ(good.Exit, 0);
  EXPECT_EQ(good.Out, "format: JPEG\nsize: 64 x 48\nbits: 24\n");
  const CRun cut = Cli({"image", "info", PathOf("cut.jpg")});
  EXPECT_EQ(cut.Exit, 1);
  // The damaged file exits 1 yet still prints the header facts, followed by the decoder's message
  // after "damaged: ".
  EXPECT_EQ(cut.Out, "format: JPEG\nsize: 64 x 48\nbits: 24\ndamaged: JPEG: Premature end of JPEG file\n");
}

}  // namespace
