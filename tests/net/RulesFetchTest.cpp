// The one failure policy for fetching an account's business rules and merchant keys, against the
// reference order server on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>

#include "model/MerchantInfo.h"
#include "net/ProxyClient.h"
#include "net/RulesFetch.h"
#include "rules/BusinessRules.h"
#include "server/ReferenceServer.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr const char* kGoodRules = "<BIZRULES><TAXPERCENT>6250</TAXPERCENT></BIZRULES>";
constexpr const char* kGoodKeys = "<bizrulesssl><MerchantLoginID>lab123</MerchantLoginID></bizrulesssl>";
// Expected result "a negative client code": which one depends on the step that broke.
constexpr int kAnyClientFailure = -1000;

void ExpectResult(int result, int expected) {
  if (expected == kAnyClientFailure) {
    EXPECT_LT(result, 0);
  } else {
    EXPECT_EQ(result, expected);
  }
}

struct CRulesFetchCase {
  const char* Name;
  const char* Rules;  // the account's rules document; nullptr: the account has none
  const char* Keys;   // the account's merchant-keys file; nullptr: the account has none
  bool ServerDown;
  int RulesResult;
  int TaxPercent;  // what the fetched rules hold
  int KeysResult;
  const char* LoginId;  // what the fetched keys hold
};

std::ostream& operator<<(std::ostream& out, const CRulesFetchCase& c) { return out << c.Name; }

class RulesFetchTest : public ::testing::TestWithParam<CRulesFetchCase> {
 protected:
  void SetUp() override {
    const CRulesFetchCase& c = GetParam();
    namespace fs = std::filesystem;
    const fs::path store = m_folder / "store";
    fs::create_directories(store / "accounts/lab/binfiles");
    WriteFileBytes(store / "logins.txt", "labgroup:labhost:secret\n");
    std::string list;
    if (c.Rules) {
      list += "lab_bizrules.xml\t1\tBusiness rules\n";
      WriteFileBytes(store / "accounts/lab/binfiles/lab_bizrules.xml", c.Rules);
    }
    if (c.Keys) {
      list += "bizrulesssl\t1\tMerchant keys\n";
      WriteFileBytes(store / "accounts/lab/binfiles/bizrulesssl", c.Keys);
    }
    WriteFileBytes(store / "accounts/lab/binfiles.txt", list);
    m_server = std::make_unique<CReferenceServer>(m_folder / "data");
    ASSERT_TRUE(m_server->Seed(store)) << m_server->LastError();
    ASSERT_TRUE(m_server->Start()) << m_server->LastError();
    m_client.SetSleeper([](int) {});
    m_client.SetTimeouts(2000, 5000);
    ASSERT_EQ(m_client.OpenSession("127.0.0.1", "/Base/Quenby/ProxyServ", "tarnexhost", "labgroup", "labhost",
                                   "secret", m_server->Port(), false),
              0);
    if (c.ServerDown) m_server->Stop();
  }

  CTempFolder m_folder;
  std::unique_ptr<CReferenceServer> m_server;
  CProxyClient m_client;
};

TEST_P(RulesFetchTest, RulesAndKeysFollowOnePolicy) {
  const CRulesFetchCase& c = GetParam();
  // Both outputs start with stale values that must not survive any outcome.
  CBusinessRules rules;
  rules.TaxPercent = 999;
  bool found = true;
  ExpectResult(FetchBusinessRules(m_client, "lab", rules, &found), c.RulesResult);
  EXPECT_EQ(found, c.Rules != nullptr && !c.ServerDown);
  EXPECT_EQ(rules.TaxPercent, c.TaxPercent);
  CMerchantInfo keys;
  keys.LoginID = "stale";
  ExpectResult(FetchMerchantInfo(m_client, "lab", keys), c.KeysResult);
  EXPECT_EQ(keys.LoginID, c.LoginId);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RulesFetchTest,
    ::testing::Values(
        CRulesFetchCase{"BothRead", kGoodRules, kGoodKeys, false, 0, 6250, 0, "lab123"},
        CRulesFetchCase{"ServerUnreachable", kGoodRules, kGoodKeys, true, kAnyClientFailure, 0,
                        kProxyBinListFailed, ""},
        CRulesFetchCase{"DocumentMissingMeansNoRules", nullptr, kGoodKeys, false, 0, 0, 0, "lab123"},
        // The tax percent is complete before the document breaks off; it must not be used.
        CRulesFetchCase{"DocumentCutHalfWay", "<BIZRULES><TAXPERCENT>6250</TAXPERCENT><SHIPMETHOD><SHIP",
                        kGoodKeys, false, kProxyNotWellFormed, 0, 0, "lab123"},
        CRulesFetchCase{"DocumentNotXml", "error", kGoodKeys, false, kProxyNotWellFormed, 0, 0, "lab123"},
        CRulesFetchCase{"MerchantKeysMissingMeansNoKeys", kGoodRules, nullptr, false, 0, 6250, 0, ""},
        CRulesFetchCase{"MerchantKeysCutHalfWay", kGoodRules,
                        "<bizrulesssl><MerchantLoginID>lab123</MerchantLoginID><Merch", false, 0, 6250,
                        kProxyNotWellFormed, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
