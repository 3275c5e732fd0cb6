// A small JSON reader for lumora-cli input files: objects, arrays, strings, integers, booleans, null.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// One parsed value. Numbers must be integers that fit 64 bits (the tool reads pennies, counts and
// indexes); fractions and exponents are refused.
class CJsonValue {
 public:
  // The kind decides which one of the fields at the bottom of the class holds the value; the other
  // fields keep their defaults.
  enum class EKind { Null, Bool, Int, String, Array, Object };

  EKind Kind() const { return m_kind; }
  bool IsObject() const { return m_kind == EKind::Object; }
  bool IsArray() const { return m_kind == EKind::Array; }
  bool IsString() const { return m_kind == EKind::String; }
  bool IsInt() const { return m_kind == EKind::Int; }
  bool IsBool() const { return m_kind == EKind::Bool; }

  // These getters return their field whatever the kind, so a caller checks the kind first; on a
  // parsed string value, Int() gives the default 0.
  bool Bool() const { return m_bool; }
  std::int64_t Int() const { return m_int; }
  const std::string& String() const { return m_string; }
  const std::vector<CJsonValue>& Items() const { return m_items; }
  // Members in the order of the text; a repeated key is refused by the parser.
  const std::vector<std::pair<std::string, CJsonValue>>& Members() const { return m_members; }
  // The member named key, or nullptr.
  const CJsonValue* Find(const std::string& key) const {
    // A linear search in text order that returns the first match; the parser refuses repeated
    // names, so a parsed object has at most one match.
    for (const auto& [name, value] : m_members) {
      if (name == key) return &value;
    }
    return nullptr;
  }

  // Parses a whole document. false with a reason (and the byte offset) in error.
  static bool Parse(std::string_view text, CJsonValue& out, std::string& error) {
    // The cursor starts at byte 0 with no error; the parser only reads through the view, so text
    // must outlive this call.
    CParser parser{text, 0, {}};
    // Parsing appends to items and members, so out is reset first; otherwise a value reused from
    // an earlier parse would keep its old entries.
    out = CJsonValue();
    if (!parser.ParseValue(out, 0)) {
      // Pos is where parsing stopped, which can be one past the bad character: "[1;2]" reads the
      // ';' at byte 2 and reports "',' or ']' expected at byte 3".
      error = parser.Error + " at byte " + std::to_string(parser.Pos);
      return false;
    }
    parser.SkipBlanks();
    // A complete value followed by more text is refused: for "1 2" the first value ends, the blank
    // is skipped, and the error names byte 2.
    if (parser.Pos != text.size()) {
      error = "unexpected text after the document at byte " + std::to_string(parser.Pos);
      return false;
    }
    return true;
  }

 private:
  // Bounds the recursion of ParseValue: a value more than 64 levels below the root fails before it
  // is read.
  static constexpr int kMaxDepth = 64;

  // A cursor over the text. Each parse step starts at Pos, moves it past what it used, and on
  // failure leaves the reason in Error.
  struct CParser {
    std::string_view Text;
    std::size_t Pos;
    std::string Error;

    // Returns false so that callers can write return Fail(...) and pass the failure straight up.
    bool Fail(const std::string& why) {
      Error = why;
      return false;
    }
    void SkipBlanks() {
      // Only the four JSON whitespace characters are skipped; any other byte ends the run.
      while (Pos < Text.size() &&
             (Text[Pos] == ' ' || Text[Pos] == '\t' || Text[Pos] == '\n' || Text[Pos] == '\r')) {
        ++Pos;
      }
    }
    bool Literal(std::string_view word) {
      // substr stops at the end of the text, so "nul" at the end of the input is shorter than the
      // word and fails.
      if (Text.substr(Pos, word.size()) != word) return Fail("unknown word");
      Pos += word.size();
      return true;
    }
    bool ParseValue(CJsonValue& out, int depth) {
      // The first character alone chooses the kind. A null needs no field, because out is a new
      // value whose kind is already Null.
      if (depth > kMaxDepth) return Fail("nested too deeply");
      SkipBlanks();
      if (Pos >= Text.size()) return Fail("a value is missing");
      const char c = Text[Pos];
      if (c == '{') return ParseObject(out, depth);
      if (c == '[') return ParseArray(out, depth);
      if (c == '"') {
        out.m_kind = EKind::String;
        return ParseString(out.m_string);
      }
      if (c == 't' || c == 'f') {
        out.m_kind = EKind::Bool;
        // The flag is set before the word is checked; if "tru" fails, the whole parse fails
        // anyway.
        out.m_bool = c == 't';
        return Literal(c == 't' ? "true" : "false");
      }
      if (c == 'n') return Literal("null");
      if (c == '-' || (c >= '0' && c <= '9')) return ParseInt(out);
      return Fail("unexpected character");
    }
    bool ParseInt(CJsonValue& out) {
      const bool negative = Text[Pos] == '-';
      if (negative) ++Pos;
      const std::size_t start = Pos;
      std::uint64_t value = 0;
      while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9') {
        // Stops before value * 10 + 9 could pass 64 bits, so the loop itself never wraps around.
        if (value > (UINT64_MAX - 9) / 10) return Fail("number too large");
        value = value * 10 + static_cast<unsigned>(Text[Pos++] - '0');
      }
      if (Pos == start) return Fail("digits are missing");
      // Only a lone "0" may start with zero: "0" and "-0" pass, while "007" is refused.
      if (Pos - start > 1 && Text[start] == '0') return Fail("leading zero");
      // A fraction or an exponent is refused here instead of being left as trailing text, so "1.5"
      // gets a clear reason.
      if (Pos < Text.size() && (Text[Pos] == '.' || Text[Pos] == 'e' || Text[Pos] == 'E')) {
        return Fail("only whole numbers are accepted");
      }
      // The magnitude must fit a signed 64-bit value, whatever the sign.
      if (value > static_cast<std::uint64_t>(INT64_MAX)) return Fail("number too large");
      out.m_kind = EKind::Int;
      out.m_int = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
      return true;
    }
    // Encodes a code point as one to four UTF-8 bytes. For example, 0xE9 gives 0xC0|3 = 0xC3, then
    // 0x80|0x29 = 0xA9.
    static void AppendUtf8(std::string& out, std::uint32_t cp) {
      if (cp < 0x80) {
        out += static_cast<char>(cp);
      } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      }
    }
    bool Hex4(std::uint32_t& cp) {
      if (Text.size() - Pos < 4) return Fail("short \\u escape");
      cp = 0;
      for (int i = 0; i < 4; ++i) {
        const char h = Text[Pos++];
        // Each hex digit adds four bits, with the most significant digit first: "00e9" gives 0xE9.
        const int v = h >= '0' && h <= '9'   ? h - '0'
                      : h >= 'a' && h <= 'f' ? h - 'a' + 10
                      : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                             : -1;
        if (v < 0) return Fail("bad \\u escape");
        cp = cp * 16 + static_cast<std::uint32_t>(v);
      }
      return true;
    }
    bool ParseString(std::string& out) {
      // The caller has already checked the opening quote, so it is skipped without a test.
      ++Pos;  // opening quote
      out.clear();
      while (true) {
        if (Pos >= Text.size()) return Fail("unterminated string");
        const char c = Text[Pos++];
        if (c == '"') return true;
        // Raw bytes below 0x20 must be written as escapes; bytes of 0x80 and above are copied
        // unchanged.
        if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
        if (c != '\\') {
          out += c;
          continue;
        }
        if (Pos >= Text.size()) return Fail("unterminated string");
        const char e = Text[Pos++];
        switch (e) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            std::uint32_t cp = 0;
            if (!Hex4(cp)) return false;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              std::uint32_t low = 0;
              if (Text.substr(Pos, 2) != "\\u") return Fail("lone surrogate");
              Pos += 2;
              if (!Hex4(low)) return false;
              if (low < 0xDC00 || low > 0xDFFF) return Fail("lone surrogate");
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
              return Fail("lone surrogate");
            }
            AppendUtf8(out, cp);
            break;
          }
          default:
            return Fail("bad escape");
        }
      }
    }
    bool ParseArray(CJsonValue& out, int depth) {
      ++Pos;
      out.m_kind = EKind::Array;
      SkipBlanks();
      // An empty array is handled first. "[1,]" fails in ParseValue, which meets ']' where a value
      // should be.
      if (Pos < Text.size() && Text[Pos] == ']') {
        ++Pos;
        return true;
      }
      while (true) {
        CJsonValue item;
        // Each item is one level deeper than its array, which is what the depth limit counts.
        if (!ParseValue(item, depth + 1)) return false;
        out.m_items.push_back(std::move(item));
        SkipBlanks();
        if (Pos >= Text.size()) return Fail("unterminated array");
        const char c = Text[Pos++];
        if (c == ']') return true;
        if (c != ',') return Fail("',' or ']' expected");
      }
    }
    bool ParseObject(CJsonValue& out, int depth) {
      ++Pos;
      out.m_kind = EKind::Object;
      SkipBlanks();
      if (Pos < Text.size() && Text[Pos] == '}') {
        ++Pos;
        return true;
      }
      // Names already seen in this object; two objects at different levels may each use the same
      // name.
      std::set<std::string> seen;
      while (true) {
        SkipBlanks();
        // After a comma a string name must follow, so a trailing comma as in {"a":1,} fails here.
        if (Pos >= Text.size() || Text[Pos] != '"') return Fail("a member name is expected");
        std::string key;
        if (!ParseString(key)) return false;
        if (!seen.insert(key).second) return Fail("repeated member \"" + key + "\"");
        SkipBlanks();
        if (Pos >= Text.size() || Text[Pos] != ':') return Fail("':' expected");
        ++Pos;
        CJsonValue value;
        if (!ParseValue(value, depth + 1)) return false;
        out.m_members.emplace_back(std::move(key), std::move(value));
        SkipBlanks();
        if (Pos >= Text.size()) return Fail("unterminated object");
        const char c = Text[Pos++];
        if (c == '}') return true;
        if (c != ',') return Fail("',' or '}' expected");
      }
    }
  };

  // Only the field that matches m_kind carries meaning; a default-built value is a null.
  EKind m_kind = EKind::Null;
  bool m_bool = false;
  std::int64_t m_int = 0;
  std::string m_string;
  std::vector<CJsonValue> m_items;
  std::vector<std::pair<std::string, CJsonValue>> m_members;
};
