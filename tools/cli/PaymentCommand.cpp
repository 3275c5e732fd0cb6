// lumora-cli card check and pay: the order form's card check, and one payment against the configured gateway.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "appcore/Config.h"
#include "appcore/DayLog.h"
#include "model/CardValidation.h"
#include "net/CardGatewayClient.h"
#include "platform/IniFile.h"
#include "platform/UserInterface.h"
#include "tools/cli/CliCommand.h"

namespace {

// Whole decimal number with nothing after it; false otherwise.
bool ParseInt(const std::string& text, int& value) {
  if (text.empty() || text.size() > 9) return false;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0') return false;
  value = static_cast<int>(parsed);
  return true;
}

// "MM/YYYY" into the order form's indexes (month 0 = January, year 0 = 2007).
bool ParseExpiry(const std::string& text, int& monthIndex, int& yearIndex) {
  const size_t slash = text.find('/');
  int month = 0;
  int year = 0;
  if (slash == std::string::npos || !ParseInt(text.substr(0, slash), month) ||
      !ParseInt(text.substr(slash + 1), year) || month < 1 || month > 12 || year < 2007) {
    return false;
  }
  monthIndex = month - 1;
  yearIndex = year - 2007;
  return true;
}

// card check BRAND NUMBER MONTH YEAR
int RunCard(const std::vector<std::string>& args) {
  if (args.size() != 5 || args[0] != "check") {
    std::fprintf(stderr,
                 "usage: lumora-cli card check BRAND NUMBER MONTH YEAR\n"
                 "       BRAND: Visa, Mastercard, \"American Express\", \"Diners Club\" or Discover; MONTH "
                 "1-12; YEAR e.g. 2030\n");
    return 2;
  }
  const int brand = CardBrandFromName(args[1]);
  int month = 0;
  int year = 0;
  if (!ParseInt(args[3], month) || !ParseInt(args[4], year)) {
    std::fprintf(stderr, "lumora-cli card check: MONTH and YEAR must be numbers\n");
    return 2;
  }
  const ECardCheck result = CheckCard(brand, args[2], month, year);
  std::printf("%s\n", CardCheckText(result));
  return result == ECardCheck::kCardOk ? 0 : 1;
}

const char* const kPayUsage =
    "usage: lumora-cli pay --amount PENNIES --card NUMBER --expiry MM/YYYY --merchant LOGIN:KEY\n"
    "                      [--cvv CODE] [--capture 0|1] [--test] [--folder DIR]\n"
    "       --folder: program folder whose profile.ini names the gateway ([Gateway] LiveUrl, TestUrl, "
    "CaFile)\n";

// pay: one TakePayment, then the reply fields.
int RunPay(const std::vector<std::string>& args) {
  CPaymentRequest request;
  request.CaptureMethod = 1;
  bool haveAmount = false;
  bool haveExpiry = false;
  bool haveMerchant = false;
  bool testMode = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& key = args[i];
    if (key == "--test") {
      testMode = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      std::fprintf(stderr, "lumora-cli pay: '%s' needs a value\n%s", key.c_str(), kPayUsage);
      return 2;
    }
    const std::string& value = args[++i];
    bool ok = true;
    if (key == "--amount") {
      ok = haveAmount = ParseInt(value, request.TotalPennies) && request.TotalPennies > 0;
    } else if (key == "--card") {
      request.Card.Number = value;
    } else if (key == "--expiry") {
      ok = haveExpiry = ParseExpiry(value, request.Card.MonthIndex, request.Card.YearIndex);
    } else if (key == "--cvv") {
      request.Card.SecurityCode = value;
    } else if (key == "--capture") {
      ok = ParseInt(value, request.CaptureMethod);
    } else if (key == "--merchant") {
      const size_t colon = value.find(':');
      ok = haveMerchant = colon != std::string::npos && colon > 0;
      if (ok) {
        request.LoginId = value.substr(0, colon);
        request.TransactionKey = value.substr(colon + 1);
      }
    } else if (key == "--folder") {
      SetAppFolderForTests(value);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "lumora-cli pay: bad argument '%s %s'\n%s", key.c_str(), value.c_str(), kPayUsage);
      return 2;
    }
  }
  if (!haveAmount || request.Card.Number.empty() || !haveExpiry || !haveMerchant) {
    std::fprintf(stderr, "%s", kPayUsage);
    return 2;
  }

  std::unique_ptr<CCardGatewayClient> client =
      MakeGatewayClient(ReadGatewaySettings(CIniFile(GetProfilePath())));
  client->SetTestMode(testMode);
  CConsoleUserInterface ui(false);
  CPaymentOutcome outcome;
  const bool paid = TakePayment(*client, request, outcome, ui, DayLogSink());
  if (!client->TransportOk()) {
    std::fprintf(stderr, "transport: %s\n", client->LastErrorText().c_str());
    return 1;
  }
  std::printf("response code: %d\nreason: %s\ntransaction id: %s\n", client->ResponseCode(),
              client->ReasonText().c_str(), client->TransactionId().c_str());
  for (size_t i = 0; i < client->ReplyFields().size(); ++i) {
    std::printf("field %zu: %s\n", i + 1, client->ReplyFields()[i].c_str());
  }
  std::printf("billing status: %s\ntransaction details: %s\ntransaction code: %s\n",
              outcome.BillingStatus.c_str(), outcome.TransactionDetails.c_str(),
              outcome.TransactionCode.c_str());
  return paid ? 0 : 1;
}

}  // namespace

LUMORA_CLI_COMMAND(
    "card", "card check BRAND NUMBER MONTH YEAR   the order form's card check: \"valid\" or the reason",
    &RunCard);
LUMORA_CLI_COMMAND(
    "pay",
    "pay --amount PENNIES --card NUMBER --expiry MM/YYYY --merchant LOGIN:KEY [--cvv CODE] [--capture 0|1] "
    "[--test] [--folder DIR]   one payment against the configured gateway",
    &RunPay);
