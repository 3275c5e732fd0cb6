// The user's money format from the locale (LC_MONETARY, or LC_ALL / LANG as the C library decides).
#pragma once

#include <string>

// Currency symbol of the user's monetary locale; empty when the locale has none (as in "C").
std::string GetLocaleCurrencySymbol();
// Monetary decimal separator of the user's monetary locale; "." when the locale has none.
std::string GetLocaleMonetaryDecimalSeparator();
