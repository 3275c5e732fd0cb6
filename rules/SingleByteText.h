// The program's single-byte text (Windows-1252): the code page and the conversions into it.
#pragma once

#include <string>
#include <string_view>

// The Windows-1252 byte of a Unicode code point, or '?' when the code page has no such character
// (also for the C1 controls U+0080-U+009F, whose byte values mean other characters there).
char SingleByteFor(char32_t codePoint);

// Whether every byte of text belongs to a valid UTF-8 sequence (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// Program text on its way out to a single-byte protocol or document. Texts from the file system
// and the desktop are UTF-8, texts read from documents are already single-byte, so: every valid
// UTF-8 sequence of two to four bytes becomes its Windows-1252 byte or '?'; every other byte
// (ASCII, or a byte that does not start a valid sequence: a single-byte character, a cut,
// overlong or surrogate sequence) is kept as the single-byte character it already is. The result
// never holds more bytes than the input, and no byte at or above 0x80 can turn into markup.
std::string Utf8ToSingleByte(std::string_view text);
