// A small JSON writer for lumora-cli output: objects, arrays, strings, integers and booleans.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Builds indented JSON text. Calls must be well nested: Key() before every value inside an object.
// Texts are the program's single-byte texts: valid UTF-8 passes through, any other byte is written
// as the Latin-1 character of the same number, so the output is always valid JSON.
class CJsonWriter {
 public:
  CJsonWriter& BeginObject() { return Open('{'); }
  CJsonWriter& EndObject() { return Close('}'); }
  CJsonWriter& BeginArray() { return Open('['); }
  CJsonWriter& EndArray() { return Close(']'); }

  CJsonWriter& Key(const std::string& key) {
    Separate();
    AppendString(key);
    m_out += ": ";
    m_afterKey = true;
    return *this;
  }
  CJsonWriter& String(const std::string& value) {
    Separate();
    AppendString(value);
    return *this;
  }
  CJsonWriter& Int(long long value) {
    Separate();
    m_out += std::to_string(value);
    return *this;
  }
  // A number with up to nine significant digits (enough for a float to read back exactly).
  CJsonWriter& Double(double value) {
    Separate();
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    m_out += text;
    return *this;
  }
  CJsonWriter& Bool(bool value) {
    Separate();
    m_out += value ? "true" : "false";
    return *this;
  }

  // The text so far, ending in a line break once everything is closed.
  std::string Text() const { return m_open.empty() && !m_out.empty() ? m_out + "\n" : m_out; }

 private:
  CJsonWriter& Open(char bracket) {
    Separate();
    m_out += bracket;
    m_open.push_back(true);
    return *this;
  }
  CJsonWriter& Close(char bracket) {
    bool empty = m_open.back();
    m_open.pop_back();
    if (!empty) NewLine();
    m_out += bracket;
    return *this;
  }
  // Comma and line break before a value or key, unless it follows a key.
  void Separate() {
    if (m_afterKey) {
      m_afterKey = false;
      return;
    }
    if (m_open.empty()) return;
    if (!m_open.back()) m_out += ',';
    m_open.back() = false;
    NewLine();
  }
  void NewLine() {
    m_out += '\n';
    m_out.append(2 * m_open.size(), ' ');
  }
  // Length of a valid UTF-8 sequence of two or more bytes starting at i, or 0.
  static size_t Utf8Length(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // No overlong forms, no UTF-16 surrogates, nothing past U+10FFFF.
    unsigned char d = static_cast<unsigned char>(s[i + 1]);
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) ||
        (c == 0xF4 && d >= 0x90)) {
      return 0;
    }
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    }
    return n;
  }
  void AppendString(const std::string& s) {
    m_out += '"';
    for (size_t i = 0; i < s.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == '"' || c == '\\') {
        m_out += '\\';
        m_out += static_cast<char>(c);
      } else if (c == '\n') {
        m_out += "\\n";
      } else if (c == '\r') {
        m_out += "\\r";
      } else if (c == '\t') {
        m_out += "\\t";
      } else if (c < 0x20 || c == 0x7F) {
        AppendEscape(c);
      } else if (c < 0x80) {
        m_out += static_cast<char>(c);
      } else if (size_t n = Utf8Length(s, i)) {
        m_out.append(s, i, n);
        i += n - 1;
      } else {
        AppendEscape(c);
      }
    }
    m_out += '"';
  }
  void AppendEscape(unsigned char c) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", c);
    m_out += escape;
  }

  std::string m_out;
  std::vector<bool> m_open;  // per open object/array: still empty
  bool m_afterKey = false;
};
