// Request handling and on-disk persistence of the reference server's proxy endpoint.
#include "server/ProxyStore.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// Album and photo maps are keyed by this lowercase form, so "Wedding" and "wedding" name the same
// album; the cast to unsigned char keeps bytes above 127 valid for tolower.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every stored change time is whole seconds since 1970 as an int, which is what the answers send
// back.
int Now() { return static_cast<int>(std::time(nullptr)); }

// ---- lenient reading of request bodies ----------------------------------------------------------
// Request values are not escaped by the client (markup in a value arrives as child elements and an
// ampersand arrives bare), so requests are read by matching tags, not by an XML parser.

struct CElement {
  std::string Name;
  // Nested markup stays inside Raw, so a caller can run TopElements again on it to reach the next
  // level.
  std::string Raw;  // everything between the start and the end tag, unchanged
};

// A tag name ends at blank space, '>', '/' or '<', so "<NAME attr>" and "<NAME/>" both give NAME.
bool IsNameChar(char c) {
  return !std::isspace(static_cast<unsigned char>(c)) && c != '>' && c != '/' && c != '<';
}

// The child elements of raw[begin, end) at the first level.
std::vector<CElement> TopElements(const std::string& raw, size_t begin, size_t end) {
  // Elements are collected in order of appearance; text between them is ignored.
  std::vector<CElement> out;
  size_t pos = begin;
  while (pos < end) {
    size_t lt = raw.find('<', pos);
    // A '<' that is the last byte of the range cannot start a tag, so the scan stops there.
    if (lt == std::string::npos || lt + 1 >= end) break;
    char next = raw[lt + 1];
    size_t gt = raw.find('>', lt);
    if (gt == std::string::npos || gt >= end) break;
    // End tags met at this level, processing instructions, comments and declarations are stepped
    // over, not paired.
    if (next == '/' || next == '?' || next == '!') {
      pos = gt + 1;
      continue;
    }
    size_t nameEnd = lt + 1;
    while (nameEnd < gt && IsNameChar(raw[nameEnd])) ++nameEnd;
    std::string name = raw.substr(lt + 1, nameEnd - lt - 1);
    if (name.empty()) {
      pos = gt + 1;
      continue;
    }
    // gt - 1 is at least the name's last byte, because the name is not empty.
    if (raw[gt - 1] == '/') {  // <NAME/>
      out.push_back({name, ""});
      pos = gt + 1;
      continue;
    }
    // Find the matching end tag, counting nested elements of the same name.
    std::string open = "<" + name, close = "</" + name + ">";
    size_t scan = gt + 1;
    int depth = 1;
    size_t closeAt = std::string::npos;
    while (scan < end) {
      size_t nextClose = raw.find(close, scan);
      if (nextClose == std::string::npos || nextClose >= end) break;
      size_t nextOpen = raw.find(open, scan);
      // When searching for "<PHOTO", "<PHOTONAME" is not an opening of the same element, because a
      // name byte follows the match; the search moves on past it.
      while (nextOpen != std::string::npos && nextOpen < nextClose &&
             IsNameChar(nextOpen + open.size() < raw.size() ? raw[nextOpen + open.size()] : '>')) {
        nextOpen = raw.find(open, nextOpen + 1);  // a longer name that starts the same way
      }
      if (nextOpen != std::string::npos && nextOpen < nextClose) {
        ++depth;
        scan = nextOpen + open.size();
        continue;
      }
      if (--depth == 0) {
        closeAt = nextClose;
        break;
      }
      scan = nextClose + close.size();
    }
    // Elements already found before the unterminated one are still returned.
    if (closeAt == std::string::npos) break;  // unterminated: ignore the rest
    out.push_back({name, raw.substr(gt + 1, closeAt - gt - 1)});
    pos = closeAt + close.size();
  }
  return out;
}

// Character references and the five named entities become bytes; anything else stays as sent.
std::string DecodeValue(const std::string& raw) {
  // Each '&' is looked at once; on a match the loop jumps to the ';', otherwise the '&' is copied
  // and the scan goes on after it.
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '&') {
      size_t semi = raw.find(';', i);
      // Only a ';' at most 8 bytes on counts, so a bare '&' in a value followed much later by a
      // ';' is copied as sent.
      if (semi != std::string::npos && semi - i <= 8) {
        std::string ent = raw.substr(i + 1, semi - i - 1);
        long code = -1;
        if (ent.size() > 1 && ent[0] == '#') {
          bool hexForm = ent[1] == 'x' || ent[1] == 'X';
          const char* digits = ent.c_str() + (hexForm ? 2 : 1);
          char* stop = nullptr;
          long v = std::strtol(digits, &stop, hexForm ? 16 : 10);
          // Every byte after '#' (or '#x') must be a digit of the base: "&#12a;" and "&#x;" stay
          // as written.
          if (stop && *stop == '\0' && *digits) code = v;
        } else if (ent == "amp") {
          code = '&';
        } else if (ent == "lt") {
          code = '<';
        } else if (ent == "gt") {
          code = '>';
        } else if (ent == "quot") {
          code = '"';
        } else if (ent == "apos") {
          code = '\'';
        }
        // A code outside 1..255 does not fit one byte, so "&#8364;" or "&#0;" stays as written.
        if (code >= 1 && code <= 255) {
          out += static_cast<char>(code);
          i = semi;
          continue;
        }
      }
    }
    out += raw[i];
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

struct CRequest {
  std::string Type;
  // emplace keeps an existing key, so when a field is sent twice the first value wins.
  std::map<std::string, std::string> Fields;     // decoded values (first occurrence)
  std::map<std::string, std::string> RawFields;  // values as sent
  // One map per JOB element, holding that job's decoded and trimmed child values.
  std::vector<std::map<std::string, std::string>> Jobs;

  std::string Get(const std::string& name) const {
    auto it = Fields.find(name);
    return it == Fields.end() ? std::string() : it->second;
  }
  bool Has(const std::string& name) const { return Fields.count(name) != 0; }
  // Missing or non-numeric values read as 0.
  int Int(const std::string& name) const { return std::atoi(Get(name).c_str()); }
};

// Returns false only when there is no request start tag or no double-quoted type attribute in it;
// the fields may be empty.
bool ParseRequest(const std::string& body, CRequest& request) {
  size_t open = body.find("<tarnex:REQUEST");
  if (open == std::string::npos) return false;
  size_t gt = body.find('>', open);
  if (gt == std::string::npos) return false;
  std::string tag = body.substr(open, gt - open);
  size_t typeAt = tag.find("type=\"");
  if (typeAt == std::string::npos) return false;
  size_t typeEnd = tag.find('"', typeAt + 6);
  if (typeEnd == std::string::npos) return false;
  request.Type = tag.substr(typeAt + 6, typeEnd - typeAt - 6);
  // The last end tag closes the request; when it is missing or comes before the start tag, the
  // body runs to its end.
  size_t close = body.rfind("</tarnex:REQUEST>");
  if (close == std::string::npos || close < gt) close = body.size();
  for (const auto& e : TopElements(body, gt + 1, close)) {
    if (e.Name == "JOB") {
      std::map<std::string, std::string> job;
      for (const auto& j : TopElements(e.Raw, 0, e.Raw.size())) job.emplace(j.Name, Trim(DecodeValue(j.Raw)));
      request.Jobs.push_back(std::move(job));
      continue;
    }
    // The undecoded text is kept as well, since ADDORDER stores DETAILS as it was sent.
    request.RawFields.emplace(e.Name, e.Raw);
    request.Fields.emplace(e.Name, Trim(DecodeValue(e.Raw)));
  }
  return true;
}

// ---- answers ------------------------------------------------------------------------------------

std::string Escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (c >= 0x80) {
          out += "&#" + std::to_string(c) + ";";
        } else if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') {
          // not representable in XML 1.0: dropped
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// Builds one answer document: the constructor writes the header and the ERRCODE element, the
// writers append children in call order, and Done closes the root, so Done is called once, last.
class CAnswerWriter {
 public:
  explicit CAnswerWriter(int errcode) {
    m_xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<tarnex:ANSWER>\r\n";
    m_xml += "<ERRCODE value=\"" + std::to_string(errcode) + "\"/>\r\n";
  }
  void Text(const std::string& name, const std::string& value) {
    // The element name is written unchanged; only the value is escaped.
    m_xml += "<" + name + ">" + Escape(value) + "</" + name + ">\r\n";
  }
  void Int(const std::string& name, long long value) { Text(name, std::to_string(value)); }
  void Open(const std::string& name) { m_xml += "<" + name + ">\r\n"; }
  void Close(const std::string& name) { m_xml += "</" + name + ">\r\n"; }
  void Response(const std::string& type, const std::string& text) {
    // The type attribute is written unchanged; only the text is escaped.
    m_xml += "<RESPONSE type=\"" + type + "\">" + Escape(text) + "</RESPONSE>\r\n";
  }
  CProxyAnswer Done() {
    m_xml += "</tarnex:ANSWER>\r\n";
    // The HTTP status is 200 for every XML answer; success or failure is told by ERRCODE.
    return CProxyAnswer{200, "text/xml", m_xml};
  }

 private:
  std::string m_xml;
};

// An answer holding nothing but ERRCODE, for kServerOk as well as for errors.
CProxyAnswer ErrorAnswer(int code) { return CAnswerWriter(code).Done(); }

void WriteImage(CAnswerWriter& w, const CStoredImage& image) {
  w.Open("IMAGE");
  w.Text("DATETIME", image.DateTime);
  w.Int("SIZE", image.Size);
  w.Int("TARGET", image.Target);
  w.Int("IMAGEWIDTH", image.Width);
  w.Int("IMAGEHEIGHT", image.Height);
  w.Text("IMAGEPATH", image.ImagePath);
  w.Text("FILENAME", image.FileName);
  w.Close("IMAGE");
}

// withPhotos adds every photo with only its received images, so an image still waiting for its
// upload is not listed.
void WriteAlbum(CAnswerWriter& w, const CStoredAlbum& album, bool withPhotos) {
  w.Open("ALBUM");
  w.Text("ALBUMNAME", album.Name);
  w.Int("LASTMODTIME", album.ModTime);
  w.Text("ALBUMDISPLAYNAME", album.DisplayName);
  w.Text("ALBUMNOTES", album.Notes);
  w.Text("ALBUMOWNER", album.Owner);
  w.Int("EXPIRES", album.Expires);
  w.Text("CREATED", album.Created);
  if (withPhotos) {
    for (const auto& [key, photo] : album.Photos) {
      w.Open("PHOTO");
      w.Text("PHOTONAME", photo.Name);
      w.Text("PHOTONOTES", photo.Notes);
      w.Text("PHOTODISPLAYNAME", photo.DisplayName);
      w.Int("FLAGS", photo.Flags);
      w.Int("PICSORTORDER", photo.SortOrder);
      for (const auto& [target, image] : photo.Images) {
        if (image.Received) WriteImage(w, image);
      }
      w.Close("PHOTO");
    }
  }
  w.Close("ALBUM");
}

// The same "YYYY-MM-DDTHH:MM:SS" local-time form is used for album creation and image times.
std::string LocalTimeText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

// Width and height from a JPEG's frame header; zeros when the bytes are not a readable JPEG.
void JpegSize(const std::string& bytes, int& width, int& height) {
  // The walk starts after the two-byte start-of-image marker, at offset 2.
  width = height = 0;
  size_t i = 2;
  if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xD8)
    return;
  auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i + 4 <= bytes.size()) {
    if (at(i) != 0xFF) return;
    unsigned char marker = at(i + 1);
    // Start-of-image, TEM and RST0 to RST7 carry no length field, so only their two marker bytes
    // are skipped.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    // The big-endian segment length counts its own two bytes but not the marker.
    size_t length = (static_cast<size_t>(at(i + 2)) << 8) | at(i + 3);
    // A length below 2 or running past the end means the bytes are not a readable JPEG; the sizes
    // stay 0.
    if (length < 2 || i + 2 + length > bytes.size()) return;
    // Markers C0 to CF are start-of-frame segments except C4, C8 and CC, which are not frames.
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // The frame header is length (2 bytes), precision (1), height (2), width (2); a length of at
    // least 7 keeps i + 8 inside the bytes, as the bound check above guarantees.
    if (frame && length >= 7) {
      height = (at(i + 5) << 8) | at(i + 6);
      width = (at(i + 7) << 8) | at(i + 8);
      return;
    }
    i += 2 + length;
  }
}

std::string NewToken() {
  // One generator is seeded once and shared; callers reach it under the state mutex.
  static std::mt19937_64 rng{std::random_device{}()};
  static const char* hex = "0123456789ABCDEF";
  std::string token = "T";
  // The token is "T" followed by 24 hex digits, 25 characters in all.
  for (int i = 0; i < 24; ++i) token += hex[rng() & 15];
  return token;
}

// ---- persistence: one text file per account, one record per line, fields separated by tabs ----

std::string EscField(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::vector<std::string> SplitFields(const std::string& line) {
  // The list starts with one empty field, so even an empty line gives f[0] and callers may index
  // it without a check.
  std::vector<std::string> out(1);
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\t') {
      out.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      char n = line[++i];
      // An unknown escape keeps the escaped byte, and a backslash as the last byte of a line is
      // kept as a plain byte.
      out.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out.back() += c;
    }
  }
  return out;
}

// Builds record lines: fields are separated by tabs and escaped, and End closes the line so the
// next field starts a new one.
class CLineWriter {
 public:
  CLineWriter& operator<<(const std::string& field) {
    if (!m_first) m_text += '\t';
    m_text += EscField(field);
    m_first = false;
    return *this;
  }
  // Integer fields of every width come through here and are stored as decimal text.
  CLineWriter& operator<<(long long value) { return *this << std::to_string(value); }
  void End() {
    m_text += '\n';
    m_first = true;
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
  bool m_first = true;
};

// The field order here is the order ApplyRecords reads back; an image's upload token is not among
// the fields.
void WritePhoto(CLineWriter& w, const CStoredPhoto& p) {
  (w << "PHOTO" << p.Name << p.DisplayName << p.Notes << p.Flags << p.SortOrder).End();
  for (const auto& [t, im] : p.Images) {
    (w << "IMAGE" << im.Target << im.Size << im.DateTime << im.Width << im.Height << im.ImagePath
       << im.FileName << (im.Received ? 1 : 0))
        .End();
  }
}

// generation: which journal belongs to this record (the journal's JOURNAL line names it).
std::string AccountText(const CStoredAccount& a, int generation) {
  CLineWriter w;
  (w << "ACCOUNT" << a.User << a.LastModTime << a.LastPrdModTime << a.LastBinModTime << a.LastOrdModTime)
      .End();
  (w << "GENERATION" << generation).End();
  for (const auto& [key, al] : a.Albums) {
    (w << "ALBUM" << al.Name << al.DisplayName << al.Notes << al.Owner << al.Created << al.Expires
       << al.ModTime)
        .End();
    for (const auto& [pkey, p] : al.Photos) WritePhoto(w, p);
  }
  for (const auto& p : a.Products)
    (w << "PRODUCT" << p.Name << p.Description << p.Price << p.Width << p.Height << p.Weight << p.SortOrder
       << p.PriceBreaks << p.Extra)
        .End();
  for (const auto& b : a.BinFiles) (w << "BINFILE" << b.Name << b.Description << b.Version).End();
  for (const auto& o : a.Orders) {
    (w << "ORDER" << o.Id << o.User << o.Status << o.Album << o.LastStatus << o.Details).End();
    // Copies is written before Notes; ApplyRecords reads field 4 as copies and field 5 as notes.
    for (const auto& j : o.Jobs) (w << "JOB" << j.Album << j.Photo << j.Product << j.Copies << j.Notes).End();
  }
  return w.Text();
}

// Fields missing from a short line read as 0 or empty, so lines with fewer fields still load.
int ToInt(const std::vector<std::string>& f, size_t i) { return i < f.size() ? std::atoi(f[i].c_str()) : 0; }
std::string Field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

// The number of the first record of the given tag in a text (GENERATION in account.txt: which journal
// belongs to it; JOURNAL heading a journal: the generation it continues). An account.txt written
// before journals existed has none and counts as generation 0; a journal without one gives -1.
int GenerationOf(const std::string& text, const std::string& tag) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto f = SplitFields(line);
    if (f[0] == tag) return ToInt(f, 1);
  }
  // Example: an account.txt with "GENERATION\t3" gives 3, one without that line gives 0, and a
  // journal with no JOURNAL line gives -1, which never equals a stored generation.
  return tag == "GENERATION" ? 0 : -1;
}

// Applies record lines to an account in order. Besides the full records of account.txt, the journal
// kept next to it uses INALBUM (the album later PHOTO lines belong to, with its new change time) and
// DELPHOTO (a photo of that album removed). A PHOTO line replaces the photo with its images emptied;
// the IMAGE lines after it give them back. Lines for an album that is not there are skipped.
void ApplyRecords(CStoredAccount& a, const std::string& text) {
  // The cursors say which album, photo and order the following lines belong to; they are reset
  // whenever their parent changes.
  CStoredAlbum* album = nullptr;
  CStoredPhoto* photo = nullptr;
  CStoredOrder* order = nullptr;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    auto f = SplitFields(line);
    const std::string& tag = f[0];
    if (tag == "ACCOUNT") {
      a.User = Field(f, 1);
      a.LastModTime = ToInt(f, 2);
      a.LastPrdModTime = ToInt(f, 3);
      a.LastBinModTime = ToInt(f, 4);
      a.LastOrdModTime = ToInt(f, 5);
    } else if (tag == "ALBUM") {
      CStoredAlbum al{Field(f, 1), Field(f, 2), Field(f, 3), Field(f, 4),
                      Field(f, 5), ToInt(f, 6), ToInt(f, 7), {}};
      // Assigning a whole album empties its photos; the PHOTO lines after it refill them.
      album = &(a.Albums[Lower(al.Name)] = al);
      photo = nullptr;
    } else if (tag == "INALBUM") {
      auto it = a.Albums.find(Lower(Field(f, 1)));
      album = it == a.Albums.end() ? nullptr : &it->second;
      if (album) album->ModTime = ToInt(f, 2);
      photo = nullptr;
    } else if (tag == "DELPHOTO" && album) {
      album->Photos.erase(Lower(Field(f, 1)));
      photo = nullptr;
    } else if (tag == "PHOTO" && album) {
      CStoredPhoto p{Field(f, 1), Field(f, 2), Field(f, 3), ToInt(f, 4), ToInt(f, 5), {}};
      photo = &(album->Photos[Lower(p.Name)] = p);
    } else if (tag == "IMAGE" && photo) {
      CStoredImage im;
      im.Target = ToInt(f, 1);
      im.Size = std::atoll(Field(f, 2).c_str());
      im.DateTime = Field(f, 3);
      im.Width = ToInt(f, 4);
      im.Height = ToInt(f, 5);
      im.ImagePath = Field(f, 6);
      im.FileName = Field(f, 7);
      im.Received = ToInt(f, 8) != 0;
      // Images are keyed by target, so a later line for the same target replaces the earlier one.
      photo->Images[im.Target] = im;
    } else if (tag == "PRODUCT") {
      CStoredProduct p;
      p.Name = Field(f, 1);
      p.Description = Field(f, 2);
      p.Price = ToInt(f, 3);
      p.Width = ToInt(f, 4);
      p.Height = ToInt(f, 5);
      p.Weight = ToInt(f, 6);
      p.SortOrder = ToInt(f, 7);
      p.PriceBreaks = Field(f, 8);
      p.Extra = Field(f, 9);
      // Products, bin files and orders are appended, not matched by name, so one full record must
      // be applied to an empty account, as ParseAccount does.
      a.Products.push_back(p);
    } else if (tag == "BINFILE") {
      a.BinFiles.push_back({Field(f, 1), Field(f, 2), ToInt(f, 3)});
    } else if (tag == "ORDER") {
      CStoredOrder o;
      o.Id = Field(f, 1);
      o.User = Field(f, 2);
      o.Status = Field(f, 3);
      o.Album = Field(f, 4);
      o.LastStatus = ToInt(f, 5);
      o.Details = Field(f, 6);
      a.Orders.push_back(o);
      // The pointer is taken after push_back each time, so growth of the vector cannot leave it
      // pointing at an older slot.
      order = &a.Orders.back();
    } else if (tag == "JOB" && order) {
      // The brace order is album, photo, product, notes, copies, matching the fields as
      // AccountText writes them.
      order->Jobs.push_back({Field(f, 1), Field(f, 2), Field(f, 3), Field(f, 5), ToInt(f, 4)});
    }
  }
}

CStoredAccount ParseAccount(const std::string& text) {
  CStoredAccount a;
  ApplyRecords(a, text);
  return a;
}

// The journal lines that put one photo, with all its images, into an album.
std::string PhotoRecords(const CStoredAlbum& album, const CStoredPhoto& p) {
  CLineWriter w;
  (w << "INALBUM" << album.Name << album.ModTime).End();
  WritePhoto(w, p);
  return w.Text();
}

}  // namespace

CProxyStore::CProxyStore(CServerState& state) : m_state(state) {}

// The whole body is parsed just to learn its type; a body that is not a request gives an empty
// type.
std::string CProxyStore::RequestType(const std::string& body) {
  CRequest request;
  return ParseRequest(body, request) ? request.Type : std::string();
}

// Album and photo are lowercased so a file has one path whatever case a request uses, as the map
// keys do; target 2 is stored as "2.jpg".
std::string CProxyStore::BlobPath(const std::string& user, const std::string& album, const std::string& photo,
                                  int target) const {
  return "accounts/" + CServerState::SafeName(user) + "/images/" + CServerState::SafeName(Lower(album)) +
         "/" + CServerState::SafeName(Lower(photo)) + "/" + std::to_string(target) + ".jpg";
}

std::string CProxyStore::BinPath(const std::string& user, const std::string& file) const {
  return "accounts/" + CServerState::SafeName(user) + "/binfiles/" + CServerState::SafeName(file);
}

// Rebuilds all in-memory state from the data folder: logins, the order counter, then each account
// folder with its journal replayed.
void CProxyStore::Load() {
  std::lock_guard<std::mutex> lock(m_state.Mutex());
  m_accounts.clear();
  m_logins.clear();
  m_journalBytes.clear();
  m_accountBytes.clear();
  m_generation.clear();
  std::string text;
  if (m_state.ReadFile("logins.txt", text)) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      line = Trim(line);
      // Blank lines and lines starting with '#' are not logins.
      if (!line.empty() && line[0] != '#') m_logins.push_back(line);
    }
  }
  // max keeps a counter already higher than the stored one, so order ids never go back.
  if (m_state.ReadFile("server.txt", text)) m_nextOrder = std::max(m_nextOrder, std::atoi(text.c_str()));
  std::error_code ec;
  // The error_code form means a missing accounts folder gives no entries instead of an exception.
  for (const auto& entry : fs::directory_iterator(m_state.DataFolder() / "accounts", ec)) {
    std::string accountText;
    if (!m_state.ReadFile("accounts/" + entry.path().filename().string() + "/account.txt", accountText))
      continue;
    CStoredAccount account = ParseAccount(accountText);
    // The account's key is the user named in its ACCOUNT line, not the folder name.
    if (account.User.empty()) continue;
    const int generation = GenerationOf(accountText, "GENERATION");
    m_generation[account.User] = generation;
    std::string journal;
    const bool journalled =
        m_state.ReadFile("accounts/" + entry.path().filename().string() + "/journal.txt", journal);
    // A journal left from before the last full record (the server stopped between writing
    // account.txt and removing the journal) names an older generation and is not applied again.
    // Only whole lines count: a record cut short by a stop mid-write is left out.
    if (journalled && GenerationOf(journal, "JOURNAL") == generation)
      ApplyRecords(account, journal.substr(0, journal.rfind('\n') + 1));
    CStoredAccount& stored = m_accounts[account.User] = std::move(account);
    // Any journal, stale or applied, is folded into a new full record, which also removes it, so
    // the next start reads account.txt alone.
    if (journalled) SaveAccount(stored);
  }
}

std::string CProxyStore::JournalPath(const std::string& user) {
  return "accounts/" + CServerState::SafeName(user) + "/journal.txt";
}

void CProxyStore::SaveAccount(const CStoredAccount& account) {
  // The journal goes only once the full record holding its changes is in place; the record's new
  // generation keeps a journal that outlives it from being applied again.
  const int generation = std::max(m_generation[account.User], 0) + 1;
  const std::string text = AccountText(account, generation);
  // When the write fails nothing else changes: generation, journal file and byte counts stay, so
  // the journal still holds the changes.
  if (!m_state.WriteFile("accounts/" + CServerState::SafeName(account.User) + "/account.txt", text)) return;
  m_generation[account.User] = generation;
  m_state.RemoveFile(JournalPath(account.User));
  m_journalBytes.erase(account.User);
  // The size of the last full record is the journal's fold threshold.
  m_accountBytes[account.User] = text.size();
}

void CProxyStore::Journal(const CStoredAccount& account, const std::string& records) {
  // Rewriting the whole account for every photo would make each upload cost more as the account
  // grows; the change is appended instead and folded into account.txt once the journal has grown as
  // large as the account itself.
  auto started = m_journalBytes.find(account.User);
  bool written = false;
  // No count for this user means no journal was started since the last full record, so a new file
  // is written with its heading.
  if (started == m_journalBytes.end()) {
    // A new journal replaces whatever file may be left and names the record it continues.
    CLineWriter head;
    (head << "JOURNAL" << m_generation[account.User]).End();
    written = m_state.WriteFile(JournalPath(account.User), head.Text() + records);
    // The count starts at the heading's size, since it is part of the journal.
    if (written) started = m_journalBytes.emplace(account.User, head.Text().size()).first;
  } else {
    written = m_state.AppendFile(JournalPath(account.User), records);
  }
  // A change that cannot be journalled is written as a full record instead.
  if (!written) {
    SaveAccount(account);
    return;
  }
  // The reference is used only before SaveAccount, which erases this entry.
  std::size_t& journalled = started->second;
  journalled += records.size();
  // Example: with account.txt at 40,000 bytes and kJournalFoldBytes smaller, the fold comes once
  // the journal passes 40,000 bytes; an account never saved in this run has size 0, so the
  // constant alone decides.
  if (journalled > std::max<std::size_t>(kJournalFoldBytes, m_accountBytes[account.User]))
    SaveAccount(account);
}

void CProxyStore::JournalPhoto(const CStoredAccount& account, const CStoredAlbum& album,
                               const CStoredPhoto& photo) {
  Journal(account, PhotoRecords(album, photo));
}

// Callers hold the state mutex; the file lists one login per line.
void CProxyStore::SaveLogins() const {
  std::string text;
  for (const auto& l : m_logins) text += l + "\n";
  m_state.WriteFile("logins.txt", text);
}

// The stored form is "group:name:password"; a login already known is not added twice, though the
// file is written either way.
void CProxyStore::AddLogin(const std::string& group, const std::string& name, const std::string& password) {
  std::lock_guard<std::mutex> lock(m_state.Mutex());
  std::string login = group + ":" + name + ":" + password;
  if (std::find(m_logins.begin(), m_logins.end(), login) == m_logins.end()) m_logins.push_back(login);
  SaveLogins();
}

// The header must be the fixed prefix followed by one stored login exactly: prefix plus
// "lab:ann:pw" matches the login "lab:ann:pw"; only surrounding blanks are trimmed and case
// counts.
bool CProxyStore::Authorised(const std::string& authorization) const {
  const std::string prefix = "tarnexhost:";
  std::string value = Trim(authorization);
  if (value.compare(0, prefix.size(), prefix) != 0) return false;
  std::string login = value.substr(prefix.size());
  std::lock_guard<std::mutex> lock(m_state.Mutex());
  return std::find(m_logins.begin(), m_logins.end(), login) != m_logins.end();
}

// Creates an account on its first mention and sets its change time only then; callers hold the
// mutex, and the new account stays in memory until something calls SaveAccount.
CStoredAccount& CProxyStore::Touch(const std::string& user) {
  CStoredAccount& account = m_accounts[user];
  if (account.User.empty()) {
    account.User = user;
    account.LastModTime = Now();
  }
  return account;
}

// Returns a copy, so callers may read it without the lock; an unknown user gives an account with
// an empty User.
CStoredAccount CProxyStore::Account(const std::string& user) const {
  std::lock_guard<std::mutex> lock(m_state.Mutex());
  auto it = m_accounts.find(user);
  return it == m_accounts.end() ? CStoredAccount{} : it->second;
}

std::vector<std::string> CProxyStore::AccountNames() const {
  std::lock_guard<std::mutex> lock(m_state.Mutex());
  std::vector<std::string> names;
  for (const auto& [name, account] : m_accounts) names.push_back(name);
  return names;
}

// Copies a store folder into the data folder: logins first, then for each account its products,
// bin files and album photos, moving change times only for what differs.
bool CProxyStore::Seed(const std::string& storeFolder, std::string& error) {
  fs::path store(storeFolder);
  std::error_code ec;
  if (!fs::is_directory(store / "accounts", ec)) {
    error = "not a store folder (no accounts/ in " + storeFolder + ")";
    return false;
  }
  auto readAll = [](const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    out = all.str();
    return true;
  };
  std::string text;
  if (readAll(store / "logins.txt", text)) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      line = Trim(line);
      if (line.empty() || line[0] == '#') continue;
      // The password is everything after the second colon: "lab:ann:p:w" gives group lab, name
      // ann, password "p:w".
      size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
      if (b == std::string::npos) {
        error = "logins.txt: a line is not group:name:password";
        return false;
      }
      // AddLogin takes the mutex itself, which is why the lock below is taken only after the
      // logins are read.
      AddLogin(line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1));
    }
  }
  std::lock_guard<std::mutex> lock(m_state.Mutex());
  for (const auto& entry : fs::directory_iterator(store / "accounts", ec)) {
    if (!entry.is_directory()) continue;
    std::string user = entry.path().filename().string();
    CStoredAccount& account = Touch(user);
    // Times move only for what the store really changes, so reseeding an unchanged store at every
    // start leaves clients' catalog caches current.
    int now = Now();
    if (readAll(entry.path() / "products.xml", text)) {
      std::vector<CStoredProduct> products;
      // Products sit two levels down: under each top element, every PRODUCT child is one product.
      for (const auto& list : TopElements(text, 0, text.size())) {
        for (const auto& e : TopElements(list.Raw, 0, list.Raw.size())) {
          if (e.Name != "PRODUCT") continue;
          std::map<std::string, std::string> f;
          for (const auto& c : TopElements(e.Raw, 0, e.Raw.size())) f[c.Name] = Trim(DecodeValue(c.Raw));
          CStoredProduct p;
          p.Name = f["PRODUCTNAME"];
          p.Description = f["PRODUCTDESC"];
          p.Price = std::atoi(f["PRICE"].c_str());
          p.Width = std::atoi(f["PRODUCTWIDTH"].c_str());
          p.Height = std::atoi(f["PRODUCTHEIGHT"].c_str());
          p.Weight = std::atoi(f["PRODUCTWEIGHT"].c_str());
          p.SortOrder = std::atoi(f["PRODUCTSORTORDER"].c_str());
          p.PriceBreaks = f["PRODUCTPRICEBREAKS"];
          p.Extra = f["PRODUCTEXTRA"];
          products.push_back(p);
        }
      }
      auto fields = [](const CStoredProduct& p) {
        return std::tie(p.Name, p.Description, p.PriceBreaks, p.Extra, p.Price, p.Width, p.Height, p.Weight,
                        p.SortOrder);
      };
      // Products are compared in list order, so the same products in another order count as a
      // change.
      bool same = products.size() == account.Products.size() &&
                  std::equal(products.begin(), products.end(), account.Products.begin(),
                             [&](const CStoredProduct& a, const CStoredProduct& b) {
                               return fields(a) == fields(b);
                             });
      if (!same) {
        account.Products = std::move(products);
        account.LastPrdModTime = now;
      }
    }
    if (readAll(entry.path() / "binfiles.txt", text)) {
      std::istringstream in(text);
      std::string line;
      while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // A line is name, version and description separated by tabs; SplitFields always gives
        // f[0].
        auto f = SplitFields(line);
        std::string bytes;
        if (!readAll(entry.path() / "binfiles" / f[0], bytes)) {
          error = "binfiles.txt names a missing file: " + f[0];
          // A missing file stops seeding; accounts already handled before it stay saved.
          return false;
        }
        CStoredBinFile listed{f[0], Field(f, 2), ToInt(f, 1)};
        auto old = std::find_if(account.BinFiles.begin(), account.BinFiles.end(),
                                [&](const CStoredBinFile& b) { return b.Name == listed.Name; });
        std::string oldBytes;
        // A file is unchanged only when its description, version and the stored bytes all match.
        bool same = old != account.BinFiles.end() && old->Description == listed.Description &&
                    old->Version == listed.Version &&
                    m_state.ReadFile(BinPath(user, listed.Name), oldBytes) && oldBytes == bytes;
        if (same) continue;
        // A changed file is removed and appended, so it moves to the end of the list.
        if (old != account.BinFiles.end()) account.BinFiles.erase(old);
        account.BinFiles.push_back(listed);
        m_state.WriteFile(BinPath(user, listed.Name), bytes);
        account.LastBinModTime = now;
      }
    }
    for (const auto& albumDir : fs::directory_iterator(entry.path() / "albums", ec)) {
      if (!albumDir.is_directory()) continue;
      std::string albumName = albumDir.path().filename().string();
      // An album already known keeps its names, creation time and change time unless a photo
      // changes.
      CStoredAlbum& album = account.Albums[Lower(albumName)];
      if (album.Name.empty()) {
        album.Name = albumName;
        album.DisplayName = albumName;
        album.Created = LocalTimeText(now);
        album.ModTime = now;
      }
      std::vector<fs::path> files;
      for (const auto& f : fs::directory_iterator(albumDir.path(), ec)) files.push_back(f.path());
      // Sorting makes photos be handled in the same order at every start.
      std::sort(files.begin(), files.end());
      for (const auto& file : files) {
        std::string bytes;
        if (!readAll(file, bytes)) continue;
        // The photo is named by the file name without its extension.
        std::string photoName = file.stem().string();
        std::string oldBytes;
        auto known = album.Photos.find(Lower(photoName));
        // A known photo whose stored original matches byte for byte is skipped, so the album's
        // change time does not move.
        if (known != album.Photos.end() &&
            m_state.ReadFile(BlobPath(user, albumName, photoName, 0), oldBytes) && oldBytes == bytes)
          continue;
        album.ModTime = now;
        CStoredPhoto& photo = album.Photos[Lower(photoName)];
        // A changed or new photo is replaced whole: notes, flags and images of other targets are
        // dropped and only target 0 is set.
        photo = CStoredPhoto{photoName, photoName, "", 0, 0, {}};
        CStoredImage image;
        image.Target = 0;
        image.Size = static_cast<long long>(bytes.size());
        image.DateTime = LocalTimeText(now);
        JpegSize(bytes, image.Width, image.Height);
        image.FileName = file.filename().string();
        image.Received = true;
        photo.Images[0] = image;
        m_state.WriteFile(BlobPath(user, albumName, photoName, 0), bytes);
      }
    }
    // Every seeded account gets a new full record, and so a new generation, even when nothing
    // changed.
    SaveAccount(account);
  }
  return true;
}

// Replaces any bin file of the same name, stores the bytes and moves the bin-file change time so
// clients fetch the list again.
void CProxyStore::PublishBinFile(const std::string& user, const std::string& name, int version,
                                 const std::string& description, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(m_state.Mutex());
  CStoredAccount& account = Touch(user);
  std::erase_if(account.BinFiles, [&](const CStoredBinFile& b) { return b.Name == name; });
  account.BinFiles.push_back({name, description, version});
  m_state.WriteFile(BinPath(user, name), bytes);
  account.LastBinModTime = Now();
  SaveAccount(account);
}

// The token is searched across every image of every account; the first image holding it takes the
// upload.
int CProxyStore::HandleUpload(const std::string& token, const std::string& bytes, long long declaredLength) {
  std::lock_guard<std::mutex> lock(m_state.Mutex());
  for (auto& [user, account] : m_accounts) {
    for (auto& [akey, album] : account.Albums) {
      for (auto& [pkey, photo] : album.Photos) {
        for (auto& [target, image] : photo.Images) {
          // An empty token matches nothing, and tokens are cleared once used, so an image without
          // a pending upload is never matched.
          if (token.empty() || image.Token != token) continue;
          long long got = static_cast<long long>(bytes.size());
          // The body must be exactly the SIZE given in ADDIMAGE and, when a Content-Length was
          // sent, that length too.
          if (got != image.Size || (declaredLength >= 0 && declaredLength != got)) {
            m_state.RecordEvent("UPLOAD-REJECTED", user + "/" + album.Name + "/" + photo.Name + " got " +
                                                       std::to_string(got) + " of " +
                                                       std::to_string(image.Size));
            // The token is kept, so the same upload can be sent again.
            return 400;
          }
          // On a failed write the token is kept as well and the image stays not received.
          if (!m_state.WriteFile(BlobPath(user, album.Name, photo.Name, target), bytes)) return 500;
          image.Received = true;
          // Clearing the token makes a second PUT with it get 404.
          image.Token.clear();
          JpegSize(bytes, image.Width, image.Height);
          album.ModTime = Now();
          JournalPhoto(account, album, photo);
          m_state.RecordEvent("UPLOAD",
                              user + "/" + album.Name + "/" + photo.Name + " " + std::to_string(got));
          return 200;
        }
      }
    }
  }
  return 404;
}

// The body is parsed before the lock is taken; from here on the state mutex is held for the whole
// request, file reads and writes included.
CProxyAnswer CProxyStore::HandleRequest(const std::string& body) {
  CRequest rq;
  if (!ParseRequest(body, rq)) return ErrorAnswer(kServerUnknownRequest);
  std::lock_guard<std::mutex> lock(m_state.Mutex());
  const std::string user = rq.Get("USERNAME");
  // USERNAME is required for every request type, and accounts are created on first use.
  if (user.empty()) return ErrorAnswer(kServerMissingField);
  const std::string t = rq.Type;
  m_state.RecordEvent("REQUEST", t + " " + user);

  auto findAlbum = [&](CStoredAccount& account) -> CStoredAlbum* {
    auto it = account.Albums.find(Lower(rq.Get("ALBUMNAME")));
    return it == account.Albums.end() ? nullptr : &it->second;
  };
  auto findPhoto = [&](CStoredAlbum& album) -> CStoredPhoto* {
    auto it = album.Photos.find(Lower(rq.Get("PHOTONAME")));
    return it == album.Photos.end() ? nullptr : &it->second;
  };

  // For an unknown user Touch makes an account whose main change time is now and other times 0.
  if (t == "GETACCTMODTIME") {
    CStoredAccount& a = Touch(user);
    CAnswerWriter w(kServerOk);
    w.Open("ACCOUNT");
    w.Int("LASTMODTIME", a.LastModTime);
    w.Int("LASTPRDMODTIME", a.LastPrdModTime);
    w.Int("LASTBINMODTIME", a.LastBinModTime);
    w.Int("LASTORDMODTIME", a.LastOrdModTime);
    w.Close("ACCOUNT");
    return w.Done();
  }
  if (t == "LISTPRODUCTS") {
    CStoredAccount& a = Touch(user);
    CAnswerWriter w(kServerOk);
    for (const auto& p : a.Products) {
      w.Open("PRODUCT");
      w.Text("PRODUCTNAME", p.Name);
      w.Text("PRODUCTDESC", p.Description);
      w.Int("PRICE", p.Price);
      w.Int("PRODUCTWIDTH", p.Width);
      w.Int("PRODUCTHEIGHT", p.Height);
      w.Int("PRODUCTWEIGHT", p.Weight);
      w.Int("PRODUCTSORTORDER", p.SortOrder);
      w.Text("PRODUCTPRICEBREAKS", p.PriceBreaks);
      w.Text("PRODUCTEXTRA", p.Extra);
      w.Close("PRODUCT");
    }
    return w.Done();
  }
  if (t == "LISTBINFILES") {
    CStoredAccount& a = Touch(user);
    CAnswerWriter w(kServerOk);
    for (const auto& b : a.BinFiles) {
      w.Open("BINFILE");
      w.Text("FILENAME", b.Name);
      w.Text("FILEDESC", b.Description);
      w.Int("FILEVERSION", b.Version);
      w.Close("BINFILE");
    }
    return w.Done();
  }
  // The file must be both listed for the account and readable; the answer is then the bytes
  // themselves, not XML.
  if (t == "GETBINFILE") {
    CStoredAccount& a = Touch(user);
    std::string name = rq.Get("FILENAME");
    bool listed = std::any_of(a.BinFiles.begin(), a.BinFiles.end(),
                              [&](const CStoredBinFile& b) { return b.Name == name; });
    std::string bytes;
    if (!listed || !m_state.ReadFile(BinPath(user, name), bytes)) return ErrorAnswer(kServerNoSuchFile);
    return CProxyAnswer{200, "application/octet-stream", bytes};
  }
  // Creates the album or updates it; a full record is written rather than a journal entry.
  if (t == "CRALBUM") {
    std::string name = rq.Get("ALBUMNAME");
    if (name.empty()) return ErrorAnswer(kServerMissingField);
    CStoredAccount& a = Touch(user);
    CStoredAlbum& album = a.Albums[Lower(name)];
    if (album.Name.empty()) {
      album.Name = name;
      album.Created = LocalTimeText(std::time(nullptr));
    }
    // Display name and notes are overwritten even when not sent, leaving them empty, and EXPIRES
    // reads 0 when missing; the owner changes only when sent.
    album.DisplayName = rq.Get("ALBUMDISPLAYNAME");
    album.Notes = rq.Get("ALBUMNOTES");
    if (rq.Has("ALBUMOWNER")) album.Owner = rq.Get("ALBUMOWNER");
    album.Expires = rq.Int("EXPIRES");
    album.ModTime = Now();
    SaveAccount(a);
    return ErrorAnswer(kServerOk);
  }
  if (t == "LISTALBUM") {
    CStoredAccount& a = Touch(user);
    CAnswerWriter w(kServerOk);
    // PHOTOLIST 1 answers one album with its photos; anything else lists every album, without
    // photos, filtered by owner ignoring case.
    if (rq.Int("PHOTOLIST") == 1) {
      CStoredAlbum* album = findAlbum(a);
      if (!album) return ErrorAnswer(kServerNoSuchAlbum);
      WriteAlbum(w, *album, true);
    } else {
      std::string owner = rq.Get("ALBUMOWNER");
      for (const auto& [key, album] : a.Albums) {
        if (owner.empty() || Lower(album.Owner) == Lower(owner)) WriteAlbum(w, album, false);
      }
    }
    return w.Done();
  }
  if (t == "ADDPHOTO" || t == "DELPHOTO" || t == "ADDIMAGE" || t == "GETIMAGE" || t == "CHECKIMAGE") {
    CStoredAccount& a = Touch(user);
    CStoredAlbum* album = findAlbum(a);
    std::string photoName = rq.Get("PHOTONAME");
    if (t == "DELPHOTO") {
      // Deleting what is not there succeeds: the uploader deletes before every add.
      if (album && album->Photos.erase(Lower(photoName))) {
        album->ModTime = Now();
        CLineWriter w;
        (w << "INALBUM" << album->Name << album->ModTime).End();
        (w << "DELPHOTO" << photoName).End();
        Journal(a, w.Text());
      }
      return ErrorAnswer(kServerOk);
    }
    if (!album) return ErrorAnswer(kServerNoSuchAlbum);
    if (t == "ADDPHOTO") {
      if (photoName.empty()) return ErrorAnswer(kServerMissingField);
      // Adding a photo of an existing name replaces it with no images.
      CStoredPhoto& photo = album->Photos[Lower(photoName)];
      photo = CStoredPhoto{photoName, rq.Get("PHOTODISPLAYNAME"), rq.Get("PHOTONOTES"), 0, 0, {}};
      album->ModTime = Now();
      JournalPhoto(a, *album, photo);
      return ErrorAnswer(kServerOk);
    }
    CStoredPhoto* photo = findPhoto(*album);
    if (!photo) return ErrorAnswer(kServerNoSuchPhoto);
    // A missing TARGET reads 0, the original.
    int target = rq.Int("TARGET");
    if (t == "ADDIMAGE") {
      CStoredImage& image = photo->Images[target];
      image = CStoredImage{};
      image.Target = target;
      // A missing SIZE reads 0, and HandleUpload then accepts only an empty body.
      image.Size = std::atoll(rq.Get("SIZE").c_str());
      image.DateTime = rq.Get("DATETIME");
      CAnswerWriter w(kServerOk);
      // With IMAGEPATH the image counts as received at once and no upload follows; otherwise a
      // token is returned in RSP_ADDIMAGE for the PUT that brings the bytes.
      if (rq.Has("IMAGEPATH")) {
        image.ImagePath = rq.Get("IMAGEPATH");
        image.FileName = fs::path(image.ImagePath).filename().string();
        image.Received = true;
      } else {
        image.FileName = photo->Name + ".jpg";
        image.Token = NewToken();
        w.Response("RSP_ADDIMAGE", image.Token);
      }
      album->ModTime = Now();
      JournalPhoto(a, *album, *photo);
      return w.Done();
    }
    // A download of a target that was never made falls back to the original (target 0), which is
    // all seeded logos have; a check asks for exactly its target.
    auto it = photo->Images.find(target);
    if (it == photo->Images.end() && t == "GETIMAGE") it = photo->Images.find(0);
    // An image announced by ADDIMAGE but not yet uploaded answers the same as a missing one.
    if (it == photo->Images.end() || !it->second.Received) return ErrorAnswer(kServerImageNotReceived);
    if (t == "CHECKIMAGE") return ErrorAnswer(kServerOk);
    std::string bytes;
    if (!m_state.ReadFile(BlobPath(user, album->Name, photo->Name, it->first), bytes))
      return ErrorAnswer(kServerImageNotReceived);
    return CProxyAnswer{200, "image/jpeg", bytes};
  }
  if (t == "ADDORDER") {
    CStoredAccount& a = Touch(user);
    if (rq.Jobs.empty()) return ErrorAnswer(kServerNoJobs);
    // Every job is checked before anything changes, so one bad job leaves the orders untouched; a
    // job without ALBUMNAME or PHOTONAME is looked up under an empty name.
    for (const auto& job : rq.Jobs) {
      auto al = a.Albums.find(Lower(job.count("ALBUMNAME") ? job.at("ALBUMNAME") : ""));
      if (al == a.Albums.end()) return ErrorAnswer(kServerNoSuchAlbum);
      auto ph = al->second.Photos.find(Lower(job.count("PHOTONAME") ? job.at("PHOTONAME") : ""));
      if (ph == al->second.Photos.end()) return ErrorAnswer(kServerNoSuchPhoto);
    }
    std::string album = rq.Jobs.front().at("ALBUMNAME");
    std::string requested = rq.Get("ORDERID");
    CStoredOrder* order = nullptr;
    // With ORDERID the order of that id is taken, otherwise one for the same album, ignoring case;
    // when several match, the loop keeps the last.
    for (auto& o : a.Orders) {
      if ((!requested.empty() && o.Id == requested) || (requested.empty() && Lower(o.Album) == Lower(album)))
        order = &o;
    }
    bool repeat = order != nullptr;
    if (!order) {
      a.Orders.emplace_back();
      order = &a.Orders.back();
      // A new counter value is written to server.txt at once so ids are not reused after a
      // restart; a requested id is used as sent and does not move the counter.
      order->Id = requested.empty() ? std::to_string(m_nextOrder++) : requested;
      m_state.WriteFile("server.txt", std::to_string(m_nextOrder) + "\n");
    }
    // The same album sent again (a retry after a lost answer) updates the first order and keeps its id.
    order->User = user;
    order->Album = album;
    order->Status = rq.Get("STATUS");
    auto rawDetails = rq.RawFields.find("DETAILS");
    // DETAILS is taken as sent, undecoded, and stored only after MaskCardData has been applied.
    order->Details =
        rawDetails == rq.RawFields.end() ? std::string() : CServerState::MaskCardData(rawDetails->second);
    order->Jobs.clear();
    for (const auto& job : rq.Jobs) {
      auto get = [&](const char* k) { return job.count(k) ? job.at(k) : std::string(); };
      // COPIES reads 0 when missing or not a number.
      order->Jobs.push_back({get("ALBUMNAME"), get("PHOTONAME"), get("PRODUCT"), get("NOTES"),
                             std::atoi(get("COPIES").c_str())});
    }
    a.LastOrdModTime = Now();
    SaveAccount(a);
    m_state.RecordEvent("ORDER", order->Id + " " + user + " " + album + (repeat ? " repeated" : " new"));
    CAnswerWriter w(kServerOk);
    w.Text("ORDERID", order->Id);
    return w.Done();
  }
  // A well-formed request of any other type gets the unknown-request code.
  return ErrorAnswer(kServerUnknownRequest);
}
