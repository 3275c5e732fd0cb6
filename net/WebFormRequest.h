// One form POST to a web-service host: name=value fields, the reply kept raw and read as XML text or whole
// text.
#pragma once

#include <string>
#include <utility>
#include <vector>

// How Send interprets the reply.
enum EWebFormMode : int {
  kWebFormXmlText = 1,    // the reply is an XML document; results are "error"/"ok" and its last text
  kWebFormWholeText = 3,  // the raw reply is the single result
};

// Made for one call: fill the fields, Send once, read the results, destroy.
class CWebFormRequest {
 public:
  // host may carry a port ("name:8080"); without one, Send uses 443 when secure and 80 otherwise.
  CWebFormRequest(std::string host, std::string path);

  void AddField(const std::string& name, const std::string& text);
  void AddField(const std::string& name, int value);  // written in decimal

  // CA file that certifies the host when Send is secure; empty uses the system's trusted CAs.
  void SetCaFile(std::string caFile) { m_caFile = std::move(caFile); }

  // POSTs the form body with the form content type. false when the host cannot be reached or the
  // exchange breaks off; the reply's HTTP status is not looked at (an error page with a body is a
  // reply). A secure host whose certificate cannot be verified is refused before any field is sent.
  bool Send(bool secure, int mode);

  // For results of the XML-text mode: 0 and the value for "ok", -1 and the text for "error",
  // -1 and "Unknown error" for anything else or no results.
  int StatusOf(std::string& message) const;
  // As StatusOf, but appends to list: every entry after "ok", or the message after "error", each
  // trimmed of white space; "Unknown error" otherwise.
  int StatusInto(std::vector<std::string>& list) const;

  const std::string& RawResponse() const { return m_rawResponse; }
  const std::vector<std::string>& Results() const { return m_results; }
  // Transport's text for the last failed Send (empty after success); for logs and support tools.
  const std::string& TransportError() const { return m_transportError; }
  // true when the last Send was refused because the host's certificate could not be verified.
  bool CertificateRefused() const { return m_certificateRefused; }

  // The body as sent: fields in the order added, "name=" + encoded value, joined by "&".
  std::string Body() const;

  // Byte-wise form encoding: ASCII letters and digits kept, white space becomes "+", every other
  // byte "%XX" with upper-case hex digits ("-", "_", "." and "*" included).
  static std::string UrlEncode(const std::string& text);

  // Interprets a reply in the XML-text mode. lastText carries the text of the last run of
  // character data between two tags (cut at 4,095 bytes) and keeps its old value when the reply
  // holds none. Returns {"error" or "ok", lastText} for a well-formed document, nothing otherwise.
  static std::vector<std::string> InterpretXmlText(const std::string& reply, std::string& lastText);

 private:
  std::string m_host;
  std::string m_path;
  std::string m_caFile;
  std::vector<std::pair<std::string, std::string>> m_fields;
  std::string m_rawResponse;
  std::vector<std::string> m_results;
  std::string m_lastText;
  std::string m_transportError;
  bool m_certificateRefused = false;
};
