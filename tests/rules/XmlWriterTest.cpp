// Element writers and the two escaping tables, checked against hand-written lines.
#include <gtest/gtest.h>

#include "rules/XmlWriter.h"

namespace {

struct EscapeCase {
  const char* Label;
  std::string Value;
  EEscapeTable Table;
  std::string Expected;  // the whole line WriteTextElement appends
};

class WriteTextElementTest : public ::testing::TestWithParam<EscapeCase> {};

// The document already holds an opening line. WriteTextElement only appends one element line
// ending in CRLF and leaves what came before unchanged.
TEST_P(WriteTextElementTest, WritesOneEscapedLine) {
  const EscapeCase& c = GetParam();
  std::string doc = "<laborder>\r\n";
  WriteTextElement("BillToCity", c.Value, doc, c.Table);
  EXPECT_EQ(doc, "<laborder>\r\n" + c.Expected);
}

// The order table escapes the five markup characters and turns some high bytes into references.
// The proxy table passes markup through and escapes only its own bytes. Escaping is not
// idempotent: an already escaped value gains a second layer.
const EscapeCase kEscapeCases[] = {
    {"OrderAmpersand", "Salt & Pepper", EEscapeTable::OrderDocument,
     "<BillToCity>Salt &amp; Pepper</BillToCity>\r\n"},
    {"OrderEveryMarkupCharacter", "a\"b&c'd<e>f", EEscapeTable::OrderDocument,
     "<BillToCity>a&quot;b&amp;c&apos;d&lt;e&gt;f</BillToCity>\r\n"},
    {"OrderHalfStays", "4\xBD x 6", EEscapeTable::OrderDocument, "<BillToCity>4\xBD x 6</BillToCity>\r\n"},
    {"OrderEAcute", "Caf\xE9", EEscapeTable::OrderDocument, "<BillToCity>Caf&#233;</BillToCity>\r\n"},
    {"ProxyFractions", "\xBC\xBD\xBE", EEscapeTable::ProxyRequest,
     "<BillToCity>&#188;&#189;&#190;</BillToCity>\r\n"},
    {"ProxyMarkupPassesThrough", "<copyoforiginal>1</copyoforiginal> & more", EEscapeTable::ProxyRequest,
     "<BillToCity><copyoforiginal>1</copyoforiginal> & more</BillToCity>\r\n"},
    {"ProxyEAcuteStays", "Caf\xE9", EEscapeTable::ProxyRequest, "<BillToCity>Caf\xE9</BillToCity>\r\n"},
    {"EmptyValue", "", EEscapeTable::OrderDocument, "<BillToCity></BillToCity>\r\n"},
    {"EntityTextIsEscapedAgain", "&amp;", EEscapeTable::OrderDocument,
     "<BillToCity>&amp;amp;</BillToCity>\r\n"},
    // UTF-8 from the desktop reaches the tables as single-byte text: the e-acute rule meets its
    // one byte, and the lead byte 0xE9 of a three-byte character is never mistaken for it.
    {"OrderUtf8EAcute", "Caf\xC3\xA9", EEscapeTable::OrderDocument, "<BillToCity>Caf&#233;</BillToCity>\r\n"},
    {"OrderUtf8CharacterLedByE9", "\xE9\x9D\x92 Lane", EEscapeTable::OrderDocument,
     "<BillToCity>? Lane</BillToCity>\r\n"},
    {"ProxyUtf8UUmlautIsOneByte", "M\xC3\xBCller", EEscapeTable::ProxyRequest,
     "<BillToCity>M\xFCller</BillToCity>\r\n"},
    {"ProxyUtf8HalfIsItsEntity", "4\xC2\xBD", EEscapeTable::ProxyRequest,
     "<BillToCity>4&#189;</BillToCity>\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Tables, WriteTextElementTest, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// Each value is written in plain decimal, with a minus only for negatives, one CRLF-ended line per
// call, appended in call order.
TEST(WriteIntElementTest, WritesDecimalWithSign) {
  std::string doc;
  WriteIntElement("COPIES", 12, doc);
  WriteIntElement("AMOUNT", -350, doc);
  WriteIntElement("ZERO", 0, doc);
  EXPECT_EQ(doc, "<COPIES>12</COPIES>\r\n<AMOUNT>-350</AMOUNT>\r\n<ZERO>0</ZERO>\r\n");
}

}  // namespace
