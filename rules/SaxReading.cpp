// Hardened Xerces-C SAX parsing of in-memory documents and the shared element-text conventions.
#include "rules/SaxReading.h"

#include <climits>
#include <memory>
#include <mutex>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>

#include "rules/SingleByteText.h"

using namespace xercesc;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Xerces is set up once per process and left in place; a failed set-up is remembered.
bool EnsureXercesInitialised(std::string& error) {
  static std::once_flag once;
  static bool ok = false;
  static std::string failure;
  std::call_once(once, [] {
    try {
      XMLPlatformUtils::Initialize();
      ok = true;
    } catch (const XMLException& e) {
      failure = "XML parser cannot be initialised: " + ToSingleByte(e.getMessage());
    } catch (...) {
      failure = "XML parser cannot be initialised";
    }
  });
  if (!ok) error = failure;
  return ok;
}

// A document type declaration is where entities and external subsets come from; no document the
// program reads needs one, so the parser refuses it outright.
struct CDoctypeRefused {};

class CHardenedSaxParser : public SAXParser {
 public:
  // The parser does not hand document type declarations to its own DocTypeHandler side unless it
  // is registered with the scanner; without it a DOCTYPE the prolog check cannot read (UTF-16, say)
  // would be accepted and its internal entities expanded. The scanner belongs to this parser; only
  // its accessor is const.
  CHardenedSaxParser() { const_cast<XMLScanner&>(getScanner()).setDocTypeHandler(this); }
  void doctypeDecl(const DTDElementDecl&, const XMLCh* const, const XMLCh* const, const bool,
                   const bool) override {
    throw CDoctypeRefused{};
  }
};

// Never resolves anything: with default resolution disabled an entity without a source fails.
class CNoEntities : public EntityResolver {
 public:
  InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override { return nullptr; }
};

// A hardened parser kept between documents. The security manager and resolver live as long as the
// parser that points at them; the handlers are attached for one document only.
struct CReusableParser {
  CReusableParser() {
    Security.setEntityExpansionLimit(64);
    Parser.setValidationScheme(SAXParser::Val_Never);
    Parser.setDoNamespaces(false);
    Parser.setDoSchema(false);
    Parser.setLoadExternalDTD(false);
    Parser.setDisableDefaultEntityResolution(true);
    Parser.setSecurityManager(&Security);
    Parser.setEntityResolver(&NoEntities);
  }
  CReusableParser(const CReusableParser&) = delete;
  CReusableParser& operator=(const CReusableParser&) = delete;

  SecurityManager Security;
  CNoEntities NoEntities;
  CHardenedSaxParser Parser;
  bool Busy = false;
};

// Attaches the caller's handlers to a parser for one document and detaches them again however the
// parse ends, so nothing of one document's handlers reaches the next.
class CParseSession {
 public:
  CParseSession(CReusableParser& parser, DocumentHandler& document, ErrorHandler& errors) : m_parser(parser) {
    m_parser.Busy = true;
    m_parser.Parser.setDocumentHandler(&document);
    m_parser.Parser.setErrorHandler(&errors);
  }
  ~CParseSession() {
    m_parser.Parser.setDocumentHandler(nullptr);
    m_parser.Parser.setErrorHandler(nullptr);
    m_parser.Busy = false;
  }
  CParseSession(const CParseSession&) = delete;
  CParseSession& operator=(const CParseSession&) = delete;

 private:
  CReusableParser& m_parser;
};

// Records errors for the result and passes them on to the caller's handler.
class CErrorRecorder : public ErrorHandler {
 public:
  explicit CErrorRecorder(HandlerBase& inner) : m_inner(inner) {}
  void warning(const SAXParseException& e) override { m_inner.warning(e); }
  void error(const SAXParseException& e) override {
    Record(e);
    m_inner.error(e);
  }
  void fatalError(const SAXParseException& e) override {
    Record(e);
    m_inner.fatalError(e);
    throw e;  // stop here even when the caller's handler does not throw
  }
  void resetErrors() override { m_inner.resetErrors(); }

  bool Failed = false;
  std::string Text;

 private:
  void Record(const SAXParseException& e) {
    if (Failed) return;
    Failed = true;
    Text = "line " + std::to_string(e.getLineNumber()) + ", column " + std::to_string(e.getColumnNumber()) +
           ": " + ToSingleByte(e.getMessage());
  }
  HandlerBase& m_inner;
};

// The program's own text is single-byte: a document that names no encoding, has no byte-order mark
// and is not valid UTF-8 is read as Windows-1252 instead of being refused.
bool ReadAsWin1252(std::string_view bytes) {
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFE' && bytes[1] == '\xFF') || (bytes[0] == '\xFF' && bytes[1] == '\xFE')))
    return false;
  if (bytes.substr(0, 5) == "<?xml") {
    const std::size_t end = bytes.find("?>");
    if (bytes.substr(0, end).find("encoding") != std::string_view::npos) return false;
  }
  return !IsValidUtf8(bytes);
}

// True when the prolog (before the first element) holds a document type declaration. Catches the
// declarations that name only an external subset, which the parser would skip without a callback.
bool PrologHasDoctype(std::string_view bytes) {
  std::size_t i = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (i < bytes.size()) {
    if (IsBlank(bytes[i])) {
      ++i;
    } else if (bytes.substr(i, 2) == "<?") {
      const std::size_t end = bytes.find("?>", i + 2);
      if (end == std::string_view::npos) return false;
      i = end + 2;
    } else if (bytes.substr(i, 4) == "<!--") {
      const std::size_t end = bytes.find("-->", i + 4);
      if (end == std::string_view::npos) return false;
      i = end + 3;
    } else {
      return bytes.substr(i, 9) == "<!DOCTYPE";
    }
  }
  return false;
}

}  // namespace

std::string ToSingleByte(const XMLCh* text, std::size_t length, std::size_t maxChars) {
  std::string out;
  if (text == nullptr) return out;
  for (std::size_t i = 0; i < length && out.size() < maxChars; ++i) {
    const XMLCh c = text[i];
    out += SingleByteFor(static_cast<char32_t>(c));
    // A surrogate pair is one character outside the single-byte range: one '?'.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
  }
  return out;
}

std::string ToSingleByte(const XMLCh* text, std::size_t maxChars) {
  return ToSingleByte(text, text == nullptr ? 0 : XMLString::stringLen(text), maxChars);
}

std::string CleanElementText(std::string_view raw) {
  std::size_t begin = 0;
  std::size_t end = raw.size();
  while (begin < end && IsBlank(raw[begin])) ++begin;
  while (end > begin && IsBlank(raw[end - 1])) --end;
  std::string out(raw.substr(begin, end - begin));
  for (char& c : out) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

int ReadInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::time_t ReadDocTime(std::string_view text, bool fromUtc) {
  auto piece = [&](std::size_t pos, std::size_t len) {
    return pos < text.size() ? ReadInt(text.substr(pos, len)) : 0;
  };
  std::tm tm{};
  tm.tm_year = piece(0, 4) - 1900;
  tm.tm_mon = piece(5, 2) - 1;
  tm.tm_mday = piece(8, 2);
  tm.tm_hour = piece(11, 2);
  tm.tm_min = piece(14, 2);
  tm.tm_sec = piece(17, 2);
  tm.tm_isdst = -1;
  if (tm.tm_year < 0 || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 ||
      tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
    return 0;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return 0;
  if (fromUtc) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    t += (local.tm_gmtoff / 3600) * 3600;
  }
  return t;
}

void CSaxTextHandler::startElement(const XMLCh* const name, AttributeList& attributes) {
  m_text.clear();
  OnStartElement(ToSingleByte(name), attributes);
}

void CSaxTextHandler::characters(const XMLCh* const chars, const XMLSize_t length) {
  if (m_text.size() < kMaxElementText) m_text += ToSingleByte(chars, length, kMaxElementText - m_text.size());
}

void CSaxTextHandler::endElement(const XMLCh* const name) {
  const std::string text = CleanElementText(m_text);
  OnEndElement(ToSingleByte(name), text);
}

void CSaxTextHandler::OnStartElement(const std::string&, AttributeList&) {}

bool ParseXmlBuffer(std::string_view bytes, HandlerBase& handler, std::string* errorText) {
  std::string error;
  bool ok = false;
  if (PrologHasDoctype(bytes)) {
    error = "documents with a DOCTYPE are refused";
  } else if (EnsureXercesInitialised(error)) {
    CErrorRecorder errors(handler);
    // Each thread keeps one parser: building it costs more than reading a short answer. A parse
    // started from inside a handler callback finds the thread's parser busy and gets its own.
    thread_local std::unique_ptr<CReusableParser> threadParser;
    bool parserSpoilt = false;
    try {
      std::unique_ptr<CReusableParser> ownParser;
      CReusableParser* parser = nullptr;
      if (!threadParser) threadParser = std::make_unique<CReusableParser>();
      if (threadParser->Busy) {
        ownParser = std::make_unique<CReusableParser>();
        parser = ownParser.get();
      } else {
        parser = threadParser.get();
      }
      CParseSession session(*parser, handler, errors);

      MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "Quenby");
      if (ReadAsWin1252(bytes)) {
        XMLCh* encoding = XMLString::transcode("windows-1252");
        source.setEncoding(encoding);
        XMLString::release(&encoding);
      }
      parser->Parser.parse(source);
      ok = !errors.Failed;
      if (!ok) error = errors.Text;
    } catch (const CDoctypeRefused&) {
      error = "documents with a DOCTYPE are refused";
    } catch (const SAXParseException&) {
      error = errors.Failed ? errors.Text : "the document is not well-formed";
    } catch (const OutOfMemoryException&) {
      error = "out of memory while parsing";
      parserSpoilt = true;
    } catch (const XMLException& e) {
      error = ToSingleByte(e.getMessage());
    } catch (const SAXException& e) {
      error = ToSingleByte(e.getMessage());
    } catch (...) {
      error = errors.Failed ? errors.Text : "the parser failed";
      parserSpoilt = true;
    }
    // A parser left by an unexpected failure is not trusted with the next document.
    if (parserSpoilt && threadParser && !threadParser->Busy) threadParser.reset();
  }
  if (!ok && errorText != nullptr) *errorText = error.empty() ? "the parser failed" : error;
  return ok;
}
