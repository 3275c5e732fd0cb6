// The account's business-rules document and merchant-keys file, downloaded and read.
#include "net/RulesFetch.h"

#include "net/ProxyClient.h"
#include "rules/BusinessRules.h"

namespace {

// Downloads one binary file of the account. A file the server does not have (an XML error answer
// instead of the bytes, or the server's own error code) gives found = false and result 0.
int DownloadBinFile(CProxyClient& client, const std::string& user, const std::string& name,
                    std::string& bytes, bool& found) {
  found = false;
  const int rc = client.GetBinFileToMemory(user, name, bytes);
  if (rc == kProxyOk) {
    found = true;
    return kProxyOk;
  }
  return rc == kProxyDownloadRefused || rc > 0 ? kProxyOk : rc;
}

}  // namespace

std::string BusinessRulesFileName(const std::string& user) { return user + "_bizrules.xml"; }

int FetchBusinessRules(CProxyClient& client, const std::string& user, CBusinessRules& rules, bool* foundOut) {
  rules = CBusinessRules();
  std::string bytes;
  bool found = false;
  const int rc = DownloadBinFile(client, user, BusinessRulesFileName(user), bytes, found);
  if (foundOut) *foundOut = found;
  if (rc != kProxyOk) return rc;
  if (found && !ParseBusinessRules(bytes, rules)) {
    rules = CBusinessRules();
    return kProxyNotWellFormed;
  }
  return kProxyOk;
}

int FetchMerchantInfo(CProxyClient& client, const std::string& user, CMerchantInfo& merchant) {
  merchant = CMerchantInfo();
  int count = 0;
  if (client.GetBinFileCount(user, count) != kProxyOk) return kProxyBinListFailed;
  for (int i = 0; i < count; ++i) {
    std::string name, description;
    int version = 0;
    if (int rc = client.GetBinFileInfo(user, i, name, description, version); rc != kProxyOk) return rc;
    if (name != kMerchantKeysFileName) continue;
    std::string bytes;
    bool found = false;
    if (int rc = DownloadBinFile(client, user, name, bytes, found); rc != kProxyOk) return rc;
    if (found && !ParseMerchantInfo(bytes, merchant)) {
      merchant = CMerchantInfo();
      return kProxyNotWellFormed;
    }
  }
  return kProxyOk;
}
