// Element writers and escaping tables for the program's XML output.
#include "rules/XmlWriter.h"

#include <ctime>

#include "rules/SingleByteText.h"

namespace {

// The entity for byte c in the table, or nullptr when c is copied unchanged.
const char* EntityFor(unsigned char c, EEscapeTable table) {
  if (table == EEscapeTable::OrderDocument) {
    switch (c) {
      case '"':
        return "&quot;";
      case '&':
        return "&amp;";
      case '\'':
        return "&apos;";
      case '<':
        return "&lt;";
      case '>':
        return "&gt;";
      case 233:
        return "&#233;";
      default:
        return nullptr;
    }
  }
  switch (c) {
    case 188:
      return "&#188;";
    case 189:
      return "&#189;";
    case 190:
      return "&#190;";
    default:
      return nullptr;
  }
}

}  // namespace

std::string EscapeText(const std::string& text, EEscapeTable table) {
  // The tables work byte by byte on single-byte text, so UTF-8 is converted first: "\xC3\xBC" (u
  // umlaut) leaves as the one byte 0xFC, not as a stray 0xC3 followed by the entity of 0xBC (1/4).
  const std::string single = Utf8ToSingleByte(text);
  std::string out;
  out.reserve(single.size());
  for (char c : single) {
    if (const char* entity = EntityFor(static_cast<unsigned char>(c), table)) {
      out += entity;
    } else {
      out += c;
    }
  }
  return out;
}

void WriteTextElement(const std::string& name, const std::string& value, std::string& doc,
                      EEscapeTable table) {
  doc += '<';
  doc += name;
  doc += '>';
  doc += EscapeText(value, table);
  doc += "</";
  doc += name;
  doc += ">\r\n";
}

void WriteIntElement(const std::string& name, int value, std::string& doc) {
  doc += '<';
  doc += name;
  doc += '>';
  doc += std::to_string(value);
  doc += "</";
  doc += name;
  doc += ">\r\n";
}

std::string FormatLocalTime(std::time_t when, const char* format) {
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[128];
  if (std::strftime(buffer, sizeof buffer, format, &local) == 0) return {};
  return buffer;
}

std::string FormatDocumentTime(std::time_t when) { return FormatLocalTime(when, "%Y-%m-%dT%H:%M:%S"); }
