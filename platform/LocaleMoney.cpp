// Locale money queries that do not depend on (or change) the process-wide locale.
#include "platform/LocaleMoney.h"

#include <locale.h>

#include <clocale>

namespace {
struct CMoneyFormat {
  std::string Symbol;
  std::string Decimal;
};

// Reads the monetary conventions of the environment's locale through a thread-local switch, so the
// answer does not depend on whether main() called setlocale, and other threads are not disturbed.
CMoneyFormat ReadMoneyFormat() {
  CMoneyFormat format;
  locale_t user = ::newlocale(LC_MONETARY_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) user = ::newlocale(LC_MONETARY_MASK, "C", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return {"", "."};
  locale_t previous = ::uselocale(user);
  const lconv* conv = ::localeconv();
  format.Symbol = conv->currency_symbol != nullptr ? conv->currency_symbol : "";
  format.Decimal = conv->mon_decimal_point != nullptr ? conv->mon_decimal_point : "";
  ::uselocale(previous);
  ::freelocale(user);
  if (format.Decimal.empty()) format.Decimal = ".";
  return format;
}
}  // namespace

std::string GetLocaleCurrencySymbol() { return ReadMoneyFormat().Symbol; }

std::string GetLocaleMonetaryDecimalSeparator() { return ReadMoneyFormat().Decimal; }
