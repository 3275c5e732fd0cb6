// Fetching an account's business rules and merchant keys over an open proxy session.
#pragma once

#include <string>

class CBusinessRules;
class CMerchantInfo;
class CProxyClient;

// Names of the account's binary files that carry the rules and the keys.
std::string BusinessRulesFileName(const std::string& user);
inline constexpr const char* kMerchantKeysFileName = "bizrulesssl";

// One failure policy for every reader of the rules (catalog refresh, pricing, the client's own
// accessors). Results are the proxy protocol's codes:
//  - 0: rules read into rules (replacing what it held). An account without the document has no
//    rules: rules stay empty and the result is still 0.
//  - a negative client code (server unreachable, session refused, transfer broken off): nothing is
//    usable, rules are empty.
//  - kProxyNotWellFormed: the document is cut or not well-formed; rules are empty, so a partial
//    list (a tax rate, a ship method) is never used.
// found, when given, tells whether the account has the document at all.
int FetchBusinessRules(CProxyClient& client, const std::string& user, CBusinessRules& rules,
                       bool* found = nullptr);

// The merchant keys from the account's "bizrulesssl" file, with the same policy: 0 with empty keys
// when the account has no such file, kProxyBinListFailed when the list of files cannot be read,
// another negative code when a transfer fails, kProxyNotWellFormed for a broken document.
int FetchMerchantInfo(CProxyClient& client, const std::string& user, CMerchantInfo& merchant);
