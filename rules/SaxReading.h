// The hardened Xerces-C SAX set-up and the text conventions shared by every XML reader of the program.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>

// Longest text kept from one element; longer texts are cut.
inline constexpr std::size_t kMaxElementText = 4095;

// Converts parser text to the program's single-byte text (Windows-1252): characters without a
// single-byte form become '?'. At most maxChars characters are converted.
std::string ToSingleByte(const XMLCh* text, std::size_t length, std::size_t maxChars = kMaxElementText);
std::string ToSingleByte(const XMLCh* text, std::size_t maxChars = kMaxElementText);

// Element text as every reader keeps it: trimmed at both ends, each tab, CR and LF inside turned
// into one blank.
std::string CleanElementText(std::string_view raw);

// Integer by the C atoi rules: leading blanks, an optional sign, the leading digits; 0 when there
// are none. Values beyond the int range are clamped to it.
int ReadInt(std::string_view text);

// A document time "YYYY-MM-DDTHH:MM:SS" read by fixed positions as a local calendar time (daylight
// saving left to the calendar functions). With fromUtc the text is a UTC time and is moved to local
// time by the current whole-hour difference between local time and UTC. Text whose pieces do not
// form a calendar time gives 0.
std::time_t ReadDocTime(std::string_view text, bool fromUtc);

// Base of the program's SAX handlers: keeps the text of the current element (emptied by every start
// tag, appended to by character data, cut at kMaxElementText) and hands it over cleaned at the end tag.
class CSaxTextHandler : public xercesc::HandlerBase {
 public:
  void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;
  void characters(const XMLCh* const chars, const XMLSize_t length) override;
  void endElement(const XMLCh* const name) override;

 protected:
  // Called at every start tag with the element name in single-byte text.
  virtual void OnStartElement(const std::string& name, xercesc::AttributeList& attributes);
  // Called at every end tag with the element name and its cleaned text.
  virtual void OnEndElement(const std::string& name, const std::string& text) = 0;

 private:
  std::string m_text;
};

// Parses one document held in memory and feeds the handler (document and error callbacks).
// Validation and namespaces are off, no DTD or external entity is ever loaded, a document with a
// DOCTYPE is refused and entity expansion is bounded. Returns false when the parser cannot be set
// up, the document is not well-formed or it is refused; the handler keeps what it built before the
// failure. errorText, when given, receives a one-line reason.
bool ParseXmlBuffer(std::string_view bytes, xercesc::HandlerBase& handler, std::string* errorText = nullptr);
