// New globally unique identifiers in the plain 32-hex-digit form used for order, album and photo names.
#pragma once

#include <string>

// A new random (version 4) GUID as 32 upper-case hexadecimal digits, without dashes or braces.
std::string NewGuidHex();
