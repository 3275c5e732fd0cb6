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
#include "tools/cli/CliSecrets.h"

namespace {

// Whole decimal number with nothing after it; false otherwise.
bool ParseInt(const std::string& text, int& value) {
  // Nine characters at most keeps any accepted value inside int, since 999999999 is below 2^31, so
  // the cast below cannot overflow. An empty string is refused first because strtol would leave
  // end on the terminator and the text would pass as 0.
  if (text.empty() || text.size() > 9) return false;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // Anything after the digits, as in "12ab" or "03x", leaves end short of the terminator and
  // refuses the text.
  if (*end != '\0') return false;
  value = static_cast<int>(parsed);
  return true;
}

// "MM/YYYY" into the order form's indexes (month 0 = January, year 0 = 2007).
bool ParseExpiry(const std::string& text, int& monthIndex, int& yearIndex) {
  const size_t slash = text.find('/');
  int month = 0;
  int year = 0;
  // Example: "03/2025" gives month 3 and year 2025, stored as monthIndex 2 and yearIndex 18;
  // "13/2025", "03/2006" and "0325" are all refused.
  if (slash == std::string::npos || !ParseInt(text.substr(0, slash), month) ||
      !ParseInt(text.substr(slash + 1), year) || month < 1 || month > 12 || year < 2007) {
    return false;
  }
  monthIndex = month - 1;
  yearIndex = year - 2007;
  return true;
}

// card check BRAND --secrets FILE|-: the card number and expiry of the secrets.
int RunCard(const std::vector<std::string>& args) {
  // Five arguments can only be the old command line, which carried the card number. It is refused
  // with advice instead of being run, and the number is never echoed back.
  if (args.size() == 5 && args[0] == "check") {
    // The old form, BRAND NUMBER MONTH YEAR: the number is not repeated.
    std::fputs(
        "lumora-cli card check: the card number is not taken on the command line, where other users of this "
        "computer can read it.\nWrite the lines \"card=NUMBER\" and \"expiry=MM/YYYY\" into a file that only "
        "you "
        "can read (chmod 600 FILE) and run lumora-cli card check BRAND --secrets FILE, or pass --secrets - "
        "and "
        "write the lines to standard input.\n",
        stderr);
    return 2;
  }
  if (args.size() != 4 || args[0] != "check" || args[2] != "--secrets") {
    std::fprintf(
        stderr,
        "usage: lumora-cli card check BRAND --secrets FILE|-\n"
        "       BRAND: Visa, Mastercard, \"American Express\", \"Diners Club\" or Discover; the secrets\n"
        "       (a file only you can read, or - for standard input) hold card=NUMBER and "
        "expiry=MM/YYYY\n");
    return 2;
  }
  const int brand = CardBrandFromName(args[1]);
  CCliSecrets secrets;
  std::string error;
  // args[3] is the secrets source: a path, or - for standard input.
  if (!ReadCliSecrets(args[3], secrets, error)) {
    std::fprintf(stderr, "lumora-cli card check: %s\n", error.c_str());
    return 2;
  }
  const size_t slash = secrets.Expiry.find('/');
  int month = 0;
  int year = 0;
  // Unlike pay's ParseExpiry, month and year are only split here and go to CheckCard as written,
  // with no 1 to 12 or year check in this function.
  if (secrets.Card.empty() || slash == std::string::npos ||
      !ParseInt(secrets.Expiry.substr(0, slash), month) ||
      !ParseInt(secrets.Expiry.substr(slash + 1), year)) {
    std::fprintf(stderr, "lumora-cli card check: the secrets need card=NUMBER and expiry=MM/YYYY\n");
    return 2;
  }
  const ECardCheck result = CheckCard(brand, secrets.Card, month, year);
  std::printf("%s\n", CardCheckText(result));
  // Exit 0 means the card passed, 1 that the check printed a reason, and 2 (above) a usage or
  // secrets problem.
  return result == ECardCheck::kCardOk ? 0 : 1;
}

const char* const kPayUsage =
    "usage: lumora-cli pay --amount PENNIES --secrets FILE|- [--capture 0|1] [--test] [--folder DIR]\n"
    "       --secrets: a file only you can read (chmod 600), or - for standard input, holding the lines\n"
    "                  card=NUMBER, expiry=MM/YYYY, merchant=LOGIN:KEY and, when asked for, cvv=CODE\n"
    "       --folder: program folder whose profile.ini names the gateway ([Gateway] LiveUrl, TestUrl, "
    "CaFile)\n";

// pay: one TakePayment, then the reply fields.
int RunPay(const std::vector<std::string>& args) {
  CPaymentRequest request;
  // Default capture method. A capture field in the merchant secret, or --capture, replaces it
  // further down.
  request.CaptureMethod = 1;
  bool haveAmount = false;
  bool haveCapture = false;
  bool testMode = false;
  std::string secretsSource;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& key = args[i];
    // An option that would put a secret on the command line gets its refusal message, and the run
    // stops before anything is read.
    const std::string refused = RefusedSecretOption("pay", key);
    if (!refused.empty()) {
      std::fputs(refused.c_str(), stderr);
      return 2;
    }
    // --test is the only option without a value; every other key consumes the next argument, even
    // an unknown one.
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
      // The amount must parse and be positive, so "0" and "-5" are bad arguments. A repeated
      // --amount keeps the last outcome.
      ok = haveAmount = ParseInt(value, request.TotalPennies) && request.TotalPennies > 0;
    } else if (key == "--capture") {
      // Any integer is taken. Setting haveCapture makes this value win over the merchant secret's
      // capture field.
      ok = haveCapture = ParseInt(value, request.CaptureMethod);
    } else if (key == "--secrets") {
      secretsSource = value;
    } else if (key == "--folder") {
      // Per the usage text, this is the folder whose profile.ini names the gateway read further
      // down.
      SetAppFolderForTests(value);
    } else {
      // An unknown option's value is not repeated: it may be a card number.
      std::fprintf(stderr, "lumora-cli pay: unknown option '%s'\n%s", key.c_str(), kPayUsage);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "lumora-cli pay: bad argument '%s %s'\n%s", key.c_str(), value.c_str(), kPayUsage);
      return 2;
    }
  }
  // An amount and a secrets source are required; capture and test mode have defaults.
  if (!haveAmount || secretsSource.empty()) {
    std::fprintf(stderr, "%s", kPayUsage);
    return 2;
  }
  CCliSecrets secrets;
  std::string error;
  if (!ReadCliSecrets(secretsSource, secrets, error)) {
    std::fprintf(stderr, "lumora-cli pay: %s\n", error.c_str());
    return 2;
  }
  // The merchant line is LOGIN:KEY, or LOGIN:KEY:CAPTURE as for lumora-cli order (--capture wins).
  const size_t colon = secrets.Merchant.find(':');
  const size_t second = colon == std::string::npos ? colon : secrets.Merchant.find(':', colon + 1);
  int capture = 1;
  // Example: merchant "shop:abc:0" gives colon 4 and second 8, so LoginId "shop", TransactionKey
  // "abc" (length 8-4-1 = 3) and capture 0. An empty login (a leading colon) or a non-numeric
  // third field is refused.
  if (secrets.Card.empty() || colon == std::string::npos || colon == 0 ||
      !ParseExpiry(secrets.Expiry, request.Card.MonthIndex, request.Card.YearIndex) ||
      (second != std::string::npos && !ParseInt(secrets.Merchant.substr(second + 1), capture))) {
    std::fprintf(stderr,
                 "lumora-cli pay: the secrets need card=NUMBER, expiry=MM/YYYY and merchant=LOGIN:KEY\n%s",
                 kPayUsage);
    return 2;
  }
  request.Card.Number = secrets.Card;
  request.Card.SecurityCode = secrets.Cvv;
  request.LoginId = secrets.Merchant.substr(0, colon);
  request.TransactionKey = secrets.Merchant.substr(
      colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1);
  // The command-line value overrides the secret's third field only when --capture was actually
  // given.
  if (!haveCapture) request.CaptureMethod = capture;
  // The mask is built from the secrets themselves, so every text printed or logged below can hide
  // them.
  const CSecretMask mask(secrets);

  std::unique_ptr<CCardGatewayClient> client =
      MakeGatewayClient(ReadGatewaySettings(CIniFile(GetProfilePath())));
  // Set before the payment is taken so that it applies to this one request.
  client->SetTestMode(testMode);
  // What the gateway answers is printed and logged masked too: an answer may echo the card.
  CMaskingConsoleUserInterface ui(mask, false);
  CMaskingLogSink log(DayLogSink(), mask);
  CPaymentOutcome outcome;
  const bool paid = TakePayment(*client, request, outcome, ui, log);
  auto shown = [&mask](const std::string& text) { return mask.Apply(text); };
  // With a failed transport there is no gateway answer to show. Only the masked error text is
  // printed, and the exit code is 1.
  if (!client->TransportOk()) {
    std::fprintf(stderr, "transport: %s\n", shown(client->LastErrorText()).c_str());
    return 1;
  }
  std::printf("response code: %d\nreason: %s\ntransaction id: %s\n", client->ResponseCode(),
              shown(client->ReasonText()).c_str(), shown(client->TransactionId()).c_str());
  for (size_t i = 0; i < client->ReplyFields().size(); ++i) {
    std::printf("field %zu: %s\n", i + 1, shown(client->ReplyFields()[i]).c_str());
  }
  std::printf("billing status: %s\ntransaction details: %s\ntransaction code: %s\n",
              shown(outcome.BillingStatus).c_str(), shown(outcome.TransactionDetails).c_str(),
              shown(outcome.TransactionCode).c_str());
  // Exit 0 only when TakePayment reports the payment taken. A declined answer still prints all its
  // fields and exits 1.
  return paid ? 0 : 1;
}

}  // namespace

LUMORA_CLI_COMMAND("card",
                   "card check BRAND --secrets FILE|-   the order form's card check of the secrets' card: "
                   "\"valid\" or the reason",
                   &RunCard);
LUMORA_CLI_COMMAND(
    "pay",
    "pay --amount PENNIES --secrets FILE|- [--capture 0|1] [--test] [--folder DIR]   one payment against the "
    "configured gateway (card and merchant key from the secrets file or standard input)",
    &RunPay);
