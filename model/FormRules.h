// The rules the order pages apply to what the customer types: copy counts, e-mail addresses and the
// required fields of the customer form. Plain functions, so tables of cases can check them.
#pragma once

#include <string>

struct COrderForm;

inline constexpr int kMinCount = 0;
inline constexpr int kMaxCount = 999;
inline constexpr const char* kNotAWholeNumberText = "Please enter a positive integer.";
inline constexpr const char* kCountRangeFormat = "Please enter an integer between %1 and %2.";

// Reads a copy count typed into a field. Blanks around the digits are allowed, a sign is not.
// true with value set when it is a whole number from 0 to 999; otherwise false with the message to
// show ("Please enter a positive integer." for anything that is not a whole number, the range
// message naming 0 and 999 for a whole number outside it).
bool ParseCount(const std::string& text, int& value, std::string& message);

// An e-mail address is accepted when it is longer than four characters and holds a dot and an at sign.
bool IsEmailValid(const std::string& email);

// The first required entry of the customer form that is missing, with the control to focus.
struct CFormRefusal {
  std::string Message;  // empty when every required entry is there
  int Control = 0;
  explicit operator bool() const { return !Message.empty(); }
};

// Checks the e-mail and the bill-to entries, then, unless the order is picked up or shipped to the
// billing address, the ship-to entries. A field counts as filled with any character, a blank too.
CFormRefusal CheckRequiredEntries(const COrderForm& form);
