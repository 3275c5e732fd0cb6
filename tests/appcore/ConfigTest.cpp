// profile.ini accessors with their defaults, the folder rule and the customer-data reuse rule.
#include <gtest/gtest.h>

#include "appcore/Config.h"
#include "model/OrderForm.h"
#include "platform/ProfileStore.h"
#include "submit/OrderPlacement.h"
#include "tests/app/AppFolderTest.h"

namespace {
using ConfigTest = AppFolderTest;

// The profile path is the program folder, with its final separator, followed by "profile.ini".
TEST_F(ConfigTest, ProfilePathIsInTheProgramFolder) {
  EXPECT_EQ(GetProfilePath(), m_dir.Folder() + "profile.ini");
}

// Without a profile.ini, every accessor falls back to its built-in value. The proxy settings are
// built from those same defaults.
TEST_F(ConfigTest, NoProfileIniGivesTheBuiltInInstallation) {
  EXPECT_EQ(GetProfileUser(), "na");
  EXPECT_EQ(GetProfileServer(), "orders.lumora-lab.example");
  EXPECT_EQ(GetStdPort(), 80);
  EXPECT_EQ(GetSSLPort(), 443);
  EXPECT_EQ(GetSamplePhotos(), 1);
  EXPECT_EQ(GetIntroTextFile(), "");
  EXPECT_EQ(GetCheckForUpdates(), 1);
  EXPECT_EQ(GetReuseUserData(), 1);
  EXPECT_EQ(GetOrderGroup(), "lumora");
  EXPECT_EQ(GetOrderName(), "vkqxxjz");
  EXPECT_EQ(GetOrderPassword(), "rvb275");
  EXPECT_EQ(GetLastOrderStatus(), "");
  EXPECT_EQ(GetLastOrderConfirmation(), "");
  EXPECT_EQ(GetDoLog(), 0);
  EXPECT_EQ(GetSepiaHue(), 20);
  EXPECT_EQ(GetSepiaSaturation(), 75);
  EXPECT_EQ(GetXConnectEnable(), 0);
  EXPECT_EQ(GetXConnectOrderNum(), 0);
  EXPECT_EQ(GetXConnectFolder(), "");
  EXPECT_EQ(GetXConnectLeftLogo(), "");
  EXPECT_EQ(GetXConnectTopLogo(), "");

  CProxySessionSettings proxy = ReadProxySessionSettings();
  EXPECT_EQ(proxy.User, "na");
  EXPECT_EQ(proxy.Server, "orders.lumora-lab.example");
  // Port(false) gives the standard port and Port(true) the SSL port.
  EXPECT_EQ(proxy.Port(false), 80);
  EXPECT_EQ(proxy.Port(true), 443);
  EXPECT_EQ(proxy.Group + "/" + proxy.Name + "/" + proxy.Password, "lumora/vkqxxjz/rvb275");
}

// Section and key names match regardless of case. Spaces around keys and values are trimmed and
// CRLF line ends are accepted. Surrounding quotes are removed while the inner space is kept. Keys
// that are absent, such as the standard port and the order name, keep their defaults.
TEST_F(ConfigTest, HandEditedFileIsReadTheWindowsWay) {
  WriteProfileIni(
      "[profile]\r\n"
      " user = bob \r\n"
      "SERVER = lab.example \r\n"
      "sslport=8443\r\n"
      "[ORDER]\r\n"
      "password=\"se cret\"\r\n"
      "[xconnect]\r\n"
      "enable = 1\r\n"
      "ordernum= 17 \r\n"
      "folder = /srv/orders\r\n");
  EXPECT_EQ(GetProfileUser(), "bob");
  EXPECT_EQ(GetProfileServer(), "lab.example");
  EXPECT_EQ(GetStdPort(), 80);
  EXPECT_EQ(GetSSLPort(), 8443);
  EXPECT_EQ(GetOrderPassword(), "se cret");
  EXPECT_EQ(GetOrderName(), "vkqxxjz");

  // Read applies the folder separator rule. One OrderNum fills both the stored and the current
  // order number.
  CXConnectSettings x = CXConnectSettings::Read();
  EXPECT_TRUE(x.Enable);
  EXPECT_EQ(x.StoredOrderNum, 17);
  EXPECT_EQ(x.CurrentOrderNum, 17);
  EXPECT_EQ(x.Folder, "/srv/orders/");
}

// Nothing is cached, so each accessor sees the file as it is now. WriteIniInt appends a missing
// section at the end, using the file's "\n" line ends.
TEST_F(ConfigTest, ValueChangedOnDiskIsSeenAtTheNextRead) {
  WriteProfileIni("[Profile]\nUser=bob\n");
  EXPECT_EQ(GetProfileUser(), "bob");
  WriteProfileIni("[Profile]\nUser=carol\n");
  EXPECT_EQ(GetProfileUser(), "carol");
  ASSERT_TRUE(WriteIniInt("XConnect", "OrderNum", 18, GetProfilePath()));
  EXPECT_EQ(GetXConnectOrderNum(), 18);
  EXPECT_EQ(ReadFileBytes(m_dir / "profile.ini"), "[Profile]\nUser=carol\n[XConnect]\nOrderNum=18\n");
}

struct CFolderCase {
  const char* Name;
  const char* Written;
  const char* Used;
};

class FolderRuleTest : public ::testing::TestWithParam<CFolderCase> {};

// "C:" is left as written, one '/' is added to any other folder, and an existing final '/' is not
// doubled. An empty folder becomes "/".
TEST_P(FolderRuleTest, AppendsOneSeparatorUnlessEndingInSeparatorOrColon) {
  EXPECT_EQ(AppendFolderSeparator(GetParam().Written), GetParam().Used);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderRuleTest,
    ::testing::Values(CFolderCase{"DriveStaysAsWritten", "C:", "C:"},
                      CFolderCase{"PlainFolderGetsSeparator", "/srv/orders", "/srv/orders/"},
                      CFolderCase{"FinalSeparatorNotDoubled", "/srv/orders/", "/srv/orders/"},
                      CFolderCase{"EmptyBecomesOneCharacter", "", "/"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct CReuseCase {
  const char* Name;
  // A value of 0 is still written, and counts the same as no marker.
  int StoredMarker;  // -1: no marker stored
  const char* Ini;
  bool Reuse;
};

class ReuseRuleTest : public AppFolderTest, public ::testing::WithParamInterface<CReuseCase> {};

// Reuse needs both a non-zero marker from an earlier run and a non-zero ReuseUserData, so 2 counts
// as on. Whatever the answer, the call leaves the marker non-zero on disk. A fresh store on the
// same path shows this.
TEST_P(ReuseRuleTest, FirstRunNeverFillsTheForm) {
  const CReuseCase& c = GetParam();
  WriteProfileIni(c.Ini);
  CProfileStore store((m_dir / "store.ini").string());
  if (c.StoredMarker >= 0) store.WriteInt("OrderForm", "MyHotFix", c.StoredMarker);
  EXPECT_EQ(ShouldReuseUserData(store, GetReuseUserData()), c.Reuse);
  // Whatever the answer, the marker is set afterwards and on disk.
  EXPECT_NE(CProfileStore((m_dir / "store.ini").string()).GetInt("OrderForm", "MyHotFix", 0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReuseRuleTest,
    ::testing::Values(CReuseCase{"FirstRunWithReuseOn", -1, "", false},
                      CReuseCase{"MarkerZeroCountsAsFirstRun", 0, "[Profile]\nReuseUserData=1\n", false},
                      CReuseCase{"SecondRunDefaultReuses", 1, "", true},
                      CReuseCase{"SecondRunReuseOff", 1, "[Profile]\nReuseUserData=0\n", false},
                      CReuseCase{"AnyNonZeroMarker", 5, "[Profile]\nReuseUserData=2\n", true}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each call gets its own short-lived store on the same path. The second call returning true shows
// that the first call's marker reached the file.
TEST_F(ConfigTest, ReuseRuleAcrossTwoRuns) {
  std::string storePath = (m_dir / "store.ini").string();
  EXPECT_FALSE(ShouldReuseUserData(*std::make_unique<CProfileStore>(storePath), GetReuseUserData()));
  EXPECT_TRUE(ShouldReuseUserData(*std::make_unique<CProfileStore>(storePath), GetReuseUserData()));
}

// With an empty store.ini, the warning defaults to 1 and the initial photo folder is the program
// folder. Values written to the store are read back at once.
TEST_F(ConfigTest, ProfileStoreOptionsHaveTheirDefaults) {
  CProfileStore store((m_dir / "store.ini").string());
  EXPECT_EQ(GetWarnOnNoProductSelect(store), 1);
  EXPECT_EQ(GetInitialPhotoFolder(store), m_dir.Folder());
  store.WriteInt("Kiosk", "WarnOnNoProductSelect", 0);
  store.WriteString("AppOptions", "InitialPhotoFolder", "/pics/");
  EXPECT_EQ(GetWarnOnNoProductSelect(store), 0);
  EXPECT_EQ(GetInitialPhotoFolder(store), "/pics/");
}
}  // namespace
