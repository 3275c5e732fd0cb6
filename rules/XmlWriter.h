// Element writers and the two character-escaping tables used for every XML text the program writes.
#pragma once

#include <ctime>
#include <string>

// Which characters a value's escaping converts.
enum class EEscapeTable {
  // Order documents: markup characters and é become entities; the fraction characters stay.
  OrderDocument,
  // Proxy requests: only ¼ ½ ¾ become numeric entities; markup passes through so a caller can
  // place child elements inside a value.
  ProxyRequest,
};

// Returns text as single-byte text (UTF-8 converted to Windows-1252 as Utf8ToSingleByte does) with
// every character of the table replaced by its entity.
std::string EscapeText(const std::string& text, EEscapeTable table);

// Appends "<name>escaped value</name>\r\n" to doc. The name is written unchanged.
void WriteTextElement(const std::string& name, const std::string& value, std::string& doc,
                      EEscapeTable table = EEscapeTable::OrderDocument);

// Appends "<name>value</name>\r\n" with the value in decimal.
void WriteIntElement(const std::string& name, int value, std::string& doc);

// when in local time, formatted with strftime's format; empty when it does not fit 127 characters.
std::string FormatLocalTime(std::time_t when, const char* format);
// The time text of documents and requests: "%Y-%m-%dT%H:%M:%S" of when in local time.
std::string FormatDocumentTime(std::time_t when);
