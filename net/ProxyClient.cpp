// CProxyClient: request bodies, the send/retry rules, answers, downloads, uploads, caches and orders.
#include "net/ProxyClient.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "rules/SaxReading.h"
#include "rules/XmlWriter.h"

namespace {

// Sent as the user agent of every request, POST and PUT alike.
const char* kAgent = "QuenbyProxyClient";
// These are the delays before the five repeats in Request: 100 ms before the first and 800 ms
// before the last, 2.1 s in all.
const int kRetrySleepsMs[] = {100, 200, 400, 600, 800};
// These are the delays after each failed AttachOnce. The 400 ms delay follows the third and last
// attempt as well.
const int kAttachSleepsMs[] = {100, 200, 400};

// Codes after which a whole request is repeated.
bool IsRetryCode(int code) {
  // Result codes, whether from the server's ERRCODE or from the client itself, are compared
  // exactly; a code not listed here ends Request at once.
  static const int codes[] = {-1,  -2,  -4,  -5,  -7,  -8,  -9,  -14, -16, -18,  -20,
                              -21, -22, -29, -30, -31, -32, -36, -37, -49, -9999};
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// Formats one string argument. Results longer than 1199 characters are cut short by snprintf.
std::string Format(const char* format, const std::string& a) {
  char text[1200];
  std::snprintf(text, sizeof text, format, a.c_str());
  return text;
}

std::string FormatInt(const char* format, long long v) {
  char text[200];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Checks equal length, then compares byte by byte after tolower, so "Summer" matches "SUMMER" but
// not "Summer ".
bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// An answer body that starts like markup ("<" and three printable characters) is an XML answer.
bool LooksLikeXml(const std::string& bytes) {
  // For example, "<ERR" passes, while a JPEG body, whose first byte is not '<', fails at once.
  if (bytes.size() < 4 || bytes[0] != '<') return false;
  for (int i = 1; i < 4; ++i) {
    if (!std::isprint(static_cast<unsigned char>(bytes[i]))) return false;
  }
  return true;
}

}  // namespace

CProxyClient::CProxyClient() {
  // The delays used by Request and AttachImage go through this function object, so it can be
  // replaced; Sleep skips it when it is empty.
  m_sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

// Closing frees the transport, drops the open order and marks every cache dirty.
CProxyClient::~CProxyClient() { CloseSession(); }

void CProxyClient::SetProxy(bool use, const std::string& name, const std::string& user,
                            const std::string& password) {
  // The proxy credentials are stored here but sent only after a 407 (see NoteStatus and
  // MakeRequest).
  m_useProxy = use;
  m_proxyName = name;
  m_proxyUser = user;
  m_proxyPassword = password;
}

void CProxyClient::SetTimeouts(long connectMs, long totalMs) {
  // Both values are copied into every request made after this call.
  m_connectTimeoutMs = connectMs;
  m_timeoutMs = totalMs;
}

void CProxyClient::Sleep(int ms) {
  if (m_sleep) m_sleep(ms);
}

// Returns the code unchanged, so failures can be written as return SetError(...).
int CProxyClient::SetError(int code, const std::string& text) {
  m_lastError = text;
  return code;
}

void CProxyClient::InvalidateAll() {
  // A dirty slot makes the next count or lookup list its data from the server again.
  for (auto& slot : m_slots) slot.Dirty = true;
}

bool CProxyClient::NeedsRefill(int slot, const std::string& user, const std::string& secondary) {
  // The slot index is masked to 0..255 before indexing. A new user always dirties the slot, and
  // for the album slot so does a change of the owner filter kept in m_secondaryKey.
  CSlot& s = m_slots[slot & 255];
  if (s.User != user) s.Dirty = true;
  if (slot == kSlotAlbums && secondary != m_secondaryKey) s.Dirty = true;
  return s.Dirty;
}

void CProxyClient::Filled(int slot, const std::string& user, const std::string& secondary) {
  CSlot& s = m_slots[slot & 255];
  s.Dirty = false;
  s.User = user;
  // There is only one secondary key, and it belongs to the album slot.
  if (slot == kSlotAlbums) m_secondaryKey = secondary;
}

std::string CProxyClient::Url() const {
  // Builds the scheme, the host, a colon, the decimal port and then the path, with nothing in
  // between, so the path must bring its own leading slash.
  return std::string(m_secure ? "https://" : "http://") + m_host + ":" + std::to_string(m_port) + m_path;
}

// ---- session ------------------------------------------------------------------------------------

int CProxyClient::OpenSession(const std::string& host, const std::string& path, const std::string& authFirst,
                              const std::string& group, const std::string& name, const std::string& password,
                              int port, bool secure) {
  // A second open is refused without touching the current session.
  if (m_open) return SetError(kProxySessionOpen, "A session is already open");
  m_host = host;
  m_path = path;
  m_port = port;
  m_secure = secure;
  // Caches are invalidated before anything can fail, so even a failed open forces fresh listings.
  InvalidateAll();
  // The four credential parts are joined with colons into one header, sent with every POST and
  // PUT.
  m_authorization = "Authorization: " + authFirst + ":" + group + ":" + name + ":" + password;
  m_headerBlock = {"Accept: image/jpeg, image/pjpeg, application/octet-stream, text/xml",
                   "Content-Type: text/xml", m_authorization};
  // If the global transport setup fails, the host and headers stay set but m_open stays false, so
  // requests keep answering kProxyNotActive.
  if (!CTransport::GlobalInit())
    return SetError(kProxyNoSession, "Can't instantiate internet session, Error# 2");
  m_transport = std::make_unique<CTransport>();
  // A new session starts without proxy credentials until a proxy asks for them.
  m_sendProxyCredentials = false;
  m_open = true;
  m_lastError.clear();
  return kProxyOk;
}

int CProxyClient::CloseSession() {
  // This runs whether or not a session is open; it is also the destructor's only step.
  m_transport.reset();
  m_open = false;
  m_jobs.clear();
  m_orderOpen = false;
  m_rules.Reset();
  m_merchant = CMerchantInfo{};
  InvalidateAll();
  return kProxyOk;
}

// ---- requests -----------------------------------------------------------------------------------

std::string CProxyClient::BuildBody(const std::string& type, const Elements& elements,
                                    const std::string& tail) {
  // The same type string is the root's attribute here and the request name that Request uses in
  // error texts.
  std::string body = "<tarnex:REQUEST type=\"" + type + "\">\r\n";
  for (const auto& e : elements) {
    // Integer elements go through WriteIntElement, and text elements are escaped with the proxy
    // request table.
    if (e.IsInt)
      WriteIntElement(e.Name, e.Value, body);
    else
      WriteTextElement(e.Name, e.Text, body, EEscapeTable::ProxyRequest);
  }
  // tail is appended verbatim after the escaped elements; SubmitOrder passes its ready-made JOB
  // blocks here.
  body += tail;
  body += "</tarnex:REQUEST>\r\n";
  return body;
}

CHttpRequest CProxyClient::MakeRequest(const std::string& method,
                                       const std::vector<std::string>& headers) const {
  CHttpRequest rq;
  rq.Method = method;
  rq.Url = Url();
  rq.Headers = headers;
  rq.UserAgent = kAgent;
  rq.CaFile = m_caFile;
  rq.ConnectTimeoutMs = m_connectTimeoutMs;
  rq.TimeoutMs = m_timeoutMs;
  // A proxy is used only when it is enabled and named. Its credentials are added only once a 407
  // has been seen in this session.
  if (m_useProxy && !m_proxyName.empty()) {
    rq.Proxy = m_proxyName;
    if (m_sendProxyCredentials) {
      rq.ProxyUser = m_proxyUser;
      rq.ProxyPassword = m_proxyPassword;
    }
  }
  return rq;
}

void CProxyClient::NoteStatus(int status) {
  // A proxy asking for credentials gets them on the next attempt.
  if (status == 407 && (!m_proxyUser.empty() || !m_proxyPassword.empty())) m_sendProxyCredentials = true;
}

ETransportResult CProxyClient::SendOurRequest(const std::string& body, CHttpResponse& response,
                                              const std::atomic<bool>* stop) {
  ETransportResult result = kTransportFailed;
  // Up to five POSTs of the same body are made. A transport failure or a status other than 200
  // leads to another attempt; a 200 or a stop ends the loop.
  for (int attempt = 0; attempt < 5; ++attempt) {
    CHttpRequest rq = MakeRequest("POST", m_headerBlock);
    rq.Body = body;
    if (stop) {
      // With a stop flag, the body is collected here so the transfer can be abandoned between
      // pieces by returning false.
      rq.OnBody = [stop, &response](const char* data, size_t size) {
        if (stop->load()) return false;
        response.Body.append(data, size);
        return true;
      };
    }
    result = m_transport->Perform(rq, response);
    // Bytes are counted for every attempt, failed ones included.
    m_bytesReceived += response.BytesReceived;
    // The stop flag wins over the result: a transfer that finished while the flag was raised still
    // reports stopped.
    if (stop && stop->load()) return kTransportStopped;
    if (result != kTransportOk) {
      m_lastError = FormatInt("HTTP request error, Error# %d", m_transport->LastErrorCode());
      if (result == kTransportStopped) return result;
      continue;
    }
    if (response.Status == 200) break;
    NoteStatus(response.Status);
  }
  // When the last attempt got a non-200 answer, the result is still kTransportOk, and callers read
  // the status from response.
  return result;
}

int CProxyClient::AnswerCode(const std::string& bytes) {
  // Cleared first so that no field from an earlier answer survives a failed parse.
  m_response = CProxyResponse{};
  if (!ParseProxyAnswer(bytes, m_response)) return SetError(kProxyNotWellFormed, "error processing xml: 109");
  // A nonzero ERRCODE from the server is returned as the result code itself, which is how server
  // codes reach IsRetryCode.
  if (m_response.ErrorCode != 0)
    return SetError(m_response.ErrorCode, FormatInt("error processing xml: %d", m_response.ErrorCode));
  return kProxyOk;
}

int CProxyClient::RequestOnce(const std::string& type, const std::string& body, EReadMode mode,
                              CDownload* download) {
  // download must be non-null in the ToFile and ToMemory modes.
  if (!m_open || !m_transport) return SetError(kProxyNotActive, "no active session");
  if (mode == EReadMode::ToFile) {
    // The target is created (or emptied) before anything is asked.
    std::ofstream create(download->FilePath, std::ios::binary | std::ios::trunc);
    // Because the target is emptied here, a download that fails later still leaves an empty file
    // behind.
    if (!create) return SetError(kProxyCannotOpenFile, Format("Can't open %s", download->FilePath));
  }
  CHttpResponse response;
  ETransportResult sent = SendOurRequest(body, response, download ? download->Stop : nullptr);
  if (sent == kTransportStopped) return SetError(kProxyStopped, "stopped");
  // Any transport failure other than a stop maps to kProxyUnexpected.
  if (sent != kTransportOk) return kProxyUnexpected;  // the text was set by SendOurRequest

  if (mode == EReadMode::Text) {
    // In text mode a 401 gets its own code; every other non-200 status gets kProxyBadStatus.
    if (response.Status == 401)
      return SetError(kProxyUnauthorised, "the server refused the account's credentials (401)");
    if (response.Status != 200)
      return SetError(kProxyBadStatus, type + " failed: HTTP status " + std::to_string(response.Status));
    return AnswerCode(response.Body);
  }
  if (response.Status != 200)
    return SetError(kProxyBadStatus, type + " failed: HTTP status " + std::to_string(response.Status));
  // A download answered with an XML error document is refused without storing anything.
  if (LooksLikeXml(response.Body)) {
    // An XML body that parses with ERRCODE 0, or fails to parse, is kept as the downloaded data;
    // only a nonzero code refuses it.
    CProxyResponse answer;
    if (ParseProxyAnswer(response.Body, answer) && answer.ErrorCode != 0) {
      // Only a refusal replaces m_response; a successful download leaves the previous answer in
      // place.
      m_response = answer;
      return SetError(kProxyDownloadRefused, FormatInt("error processing xml: %d", answer.ErrorCode));
    }
  }
  if (mode == EReadMode::ToMemory) {
    *download->Memory = std::move(response.Body);
    return kProxyOk;
  }
  // The file is rewritten from the start with the whole body, which has been held in memory until
  // now.
  std::ofstream out(download->FilePath, std::ios::binary | std::ios::trunc);
  out.write(response.Body.data(), static_cast<std::streamsize>(response.Body.size()));
  if (!out.flush()) return SetError(kProxyCannotOpenFile, Format("Can't open %s", download->FilePath));
  return kProxyOk;
}

int CProxyClient::Request(const std::string& type, const std::string& body, EReadMode mode,
                          CDownload* download) {
  // One call is made, plus up to five repeats, each preceded by the next delay from
  // kRetrySleepsMs. For example, three retryable codes followed by success sleep 100, 200 and 400
  // ms.
  int code = RequestOnce(type, body, mode, download);
  for (int repeat = 0; repeat < 5 && IsRetryCode(code); ++repeat) {
    Sleep(kRetrySleepsMs[repeat]);
    code = RequestOnce(type, body, mode, download);
  }
  return code;
}

// ---- albums, photos, images ---------------------------------------------------------------------

int CProxyClient::AddPhoto(const std::string& user, const std::string& album, const std::string& photo,
                           const std::string& displayName, const std::string& notes) {
  // The album cache is emptied and marked dirty before sending, so even a failed request leads to
  // a fresh listing.
  m_albums.clear();
  m_slots[kSlotAlbums].Dirty = true;
  return Request("ADDPHOTO",
                 BuildBody("ADDPHOTO", {{"USERNAME", user},
                                        {"ALBUMNAME", album},
                                        {"PHOTONAME", photo},
                                        {"PHOTODISPLAYNAME", displayName},
                                        {"PHOTONOTES", notes}}),
                 EReadMode::Text);
}

int CProxyClient::DeletePhoto(const std::string& user, const std::string& album, const std::string& photo) {
  // The cache is dropped here for the same reason as in AddPhoto.
  m_albums.clear();
  m_slots[kSlotAlbums].Dirty = true;
  return Request("DELPHOTO",
                 BuildBody("DELPHOTO", {{"USERNAME", user}, {"ALBUMNAME", album}, {"PHOTONAME", photo}}),
                 EReadMode::Text);
}

int CProxyClient::AddAlbum(const std::string& user, const std::string& album, const std::string& displayName,
                           const std::string& notes, int expires, const std::string& owner) {
  m_albums.clear();
  m_slots[kSlotAlbums].Dirty = true;
  Elements e = {
      {"USERNAME", user}, {"ALBUMNAME", album}, {"ALBUMDISPLAYNAME", displayName}, {"ALBUMNOTES", notes}};
  // ALBUMOWNER is sent only when it is non-empty, and EXPIRES only when it is nonzero, so 0 can't
  // be sent as an expiry.
  if (!owner.empty()) e.push_back({"ALBUMOWNER", owner});
  if (expires != 0) e.push_back({"EXPIRES", "", true, expires});
  return Request("CRALBUM", BuildBody("CRALBUM", e), EReadMode::Text);
}

int CProxyClient::CheckImage(const std::string& user, const std::string& album, const std::string& photo,
                             int target) {
  // This only marks the album cache dirty; the next lookup lists the albums again.
  m_slots[kSlotAlbums].Dirty = true;
  return Request(
      "CHECKIMAGE",
      BuildBody(
          "CHECKIMAGE",
          {{"USERNAME", user}, {"ALBUMNAME", album}, {"PHOTONAME", photo}, {"TARGET", "", true, target}}),
      EReadMode::Text);
}

int CProxyClient::AttachImage(const std::string& user, const std::string& album, const std::string& photo,
                              long long size, std::time_t time, int target, bool upload,
                              const std::string& localPath, long long* byteCounter,
                              const std::atomic<bool>* stop, bool check) {
  if (!m_open) return SetError(kProxyNotActive, "no active session");
  // A value of -1 in size or time means "take it from the file". A missing file is an error only
  // for uploads; otherwise the -1 values are sent as they are.
  if (size == -1 || time == -1) {
    struct stat st {};
    if (::stat(localPath.c_str(), &st) != 0) {
      if (upload) return SetError(kProxyFileNotFound, Format("File not found: %s", localPath));
    } else {
      if (size == -1) size = st.st_size;
      if (time == -1) time = st.st_mtime;
    }
  }
  int code = kProxyOk;
  // Up to three attempts are made, each a full AttachOnce whose Request may itself repeat. Only
  // success, a stop or a missing file ends the loop early, so server refusals are tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    code = AttachOnce(user, album, photo, size, time, target, upload, localPath, byteCounter, stop, check);
    if (code == kProxyOk || code == kProxyStopped || code == kProxyFileNotFound) break;
    Sleep(kAttachSleepsMs[attempt]);
  }
  return code;
}

int CProxyClient::AttachOnce(const std::string& user, const std::string& album, const std::string& photo,
                             long long size, std::time_t time, int target, bool upload,
                             const std::string& localPath, long long* byteCounter,
                             const std::atomic<bool>* stop, bool check) {
  m_albums.clear();
  m_slots[kSlotAlbums].Dirty = true;
  if (upload) {
    struct stat st {};
    // The file is checked on each attempt, so a file removed between attempts ends the retries
    // with kProxyFileNotFound.
    if (::stat(localPath.c_str(), &st) != 0)
      return SetError(kProxyFileNotFound, Format("File not found: %s", localPath));
  }
  Elements e = {{"USERNAME", user},
                {"ALBUMNAME", album},
                {"PHOTONAME", photo},
                {"SIZE", "", true, static_cast<int>(size)},
                {"DATETIME", FormatDocumentTime(time)},
                {"TARGET", "", true, target}};
  // Without an upload, the server is only told the local path, and no token or PUT follows.
  if (!upload) e.push_back({"IMAGEPATH", localPath});
  int code = Request("ADDIMAGE", BuildBody("ADDIMAGE", e), EReadMode::Text);
  if (code != kProxyOk || !upload) return code;
  // The token comes from a RESPONSE of type RSP_ADDIMAGE in the ADDIMAGE answer.
  if (m_response.UploadToken.empty()) return SetError(kProxyNoToken, "piccode not in parsed data");
  code = PutImage(m_response.UploadToken, localPath, byteCounter, stop);
  if (code != kProxyOk || !check) return code;
  // CHECKIMAGE runs only after a successful PUT and only when check is set; its code becomes the
  // result.
  return CheckImage(user, album, photo, target);
}

int CProxyClient::PutImage(const std::string& token, const std::string& localPath, long long* byteCounter,
                           const std::atomic<bool>* stop) {
  // The PUT carries the token and the authorization but not the session's Accept header block.
  std::vector<std::string> headers = {"X-Tarnex-Token: " + token, "Content-Type: image/jpeg",
                                      m_authorization};
  FILE* file = nullptr;
  long long sentThisAttempt = 0;
  auto readPiece = [&](char* buffer, size_t capacity) -> long long {
    // Returning -1 makes the transport abandon the body, both on a stop and on a read error.
    if (stop && stop->load()) return -1;
    // The file goes out in pieces of 32,000 bytes.
    size_t want = std::min<size_t>(capacity, 32000);
    size_t got = std::fread(buffer, 1, want, file);
    if (got == 0 && std::ferror(file)) return -1;
    sentThisAttempt += static_cast<long long>(got);
    if (byteCounter) *byteCounter += static_cast<long long>(got);
    return static_cast<long long>(got);
  };
  // Sent again from the start on a fresh connection: the bytes counted so far are taken back.
  auto rewind = [&]() {
    if (byteCounter) *byteCounter -= sentThisAttempt;
    sentThisAttempt = 0;
    return std::fseek(file, 0, SEEK_SET) == 0;
  };
  // The body is the whole file, whatever size ADDIMAGE declared; the server compares the two.
  struct stat st {};
  if (::stat(localPath.c_str(), &st) != 0)
    return SetError(kProxyFileNotFound, Format("File not found: %s", localPath));
  // The declared length is taken from stat once, before the loop, while the file itself is
  // reopened on every attempt.
  const long long fileSize = st.st_size;
  CHttpResponse response;
  ETransportResult sent = kTransportFailed;
  // Up to five attempts, each sending the file from its start; only a proxy's 407 asks again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    file = std::fopen(localPath.c_str(), "rb");
    if (!file) return SetError(kProxyFileNotFound, Format("File not found: %s", localPath));
    sentThisAttempt = 0;
    CHttpRequest rq = MakeRequest("PUT", headers);
    rq.ReadBody = readPiece;
    rq.RewindBody = rewind;
    rq.BodyLength = fileSize;
    sent = m_transport->Perform(rq, response);
    std::fclose(file);
    file = nullptr;
    if (stop && stop->load()) return SetError(kProxyStopped, "stopped");
    // Any result other than a 407 ends the loop, so server errors are not repeated here;
    // AttachImage's loop repeats them.
    if (sent != kTransportOk || response.Status != 407) break;
    NoteStatus(response.Status);
  }
  // A refused upload is a failure, not an accepted one: the image was not stored.
  if (sent != kTransportOk || response.Status >= 400)
    return SetError(kProxySendFailed, Format("Error sending %s", localPath));
  return kProxyOk;
}

int CProxyClient::GetImage(const std::string& user, const std::string& album, const std::string& photo,
                           int target, const std::string& localFile, bool meter,
                           const std::atomic<bool>* stop) {
  // BWMETER=1 is added only when meter is set, and it comes between PHOTONAME and TARGET.
  Elements e = {{"USERNAME", user}, {"ALBUMNAME", album}, {"PHOTONAME", photo}};
  if (meter) e.push_back({"BWMETER", "", true, 1});
  e.push_back({"TARGET", "", true, target});
  CDownload download;
  download.FilePath = localFile;
  download.Stop = stop;
  // RequestOnce truncates the target file before each try, even if the download then fails.
  return Request("GETIMAGE", BuildBody("GETIMAGE", e), EReadMode::ToFile, &download);
}

int CProxyClient::ListAlbums(const std::string& user, const std::string& owner) {
  // JUSTALBUMS=1 asks for albums only; GetImageInfo lists the photos later, one album at a time.
  Elements e = {{"USERNAME", user}, {"JUSTALBUMS", "", true, 1}};
  if (!owner.empty()) e.push_back({"ALBUMOWNER", owner});
  int code = Request("LISTALBUM", BuildBody("LISTALBUM", e), EReadMode::Text);
  if (code != kProxyOk) return code;
  // The cache takes the answer's albums, and the owner becomes the slot's secondary key.
  m_albums = std::move(m_response.Albums);
  m_response.Albums.clear();
  Filled(kSlotAlbums, user, owner);
  return kProxyOk;
}

int CProxyClient::GetImageInfo(const std::string& user, const std::string& album, const std::string& photo,
                               int target, CProxyImageInfo& info) {
  info = CProxyImageInfo{};
  if (!m_open) return SetError(kProxyNotActive, "no active session");
  // An empty album name fails before any request is made.
  if (album.empty()) return SetError(kProxyNoAlbum, Format("can't find album: %s", album));
  // Passing m_secondaryKey keeps the last owner filter, so here only a dirty slot or another user
  // causes a new listing.
  if (NeedsRefill(kSlotAlbums, user, m_secondaryKey)) {
    int code = ListAlbums(user, m_secondaryKey);
    if (code != kProxyOk) return code;
  }
  auto al = std::find_if(m_albums.begin(), m_albums.end(),
                         [&](const CProxyAlbum& a) { return SameNoCase(a.Name, album); });
  if (al == m_albums.end()) return SetError(kProxyNoAlbum, Format("can't find album: %s", album));
  // Photos are listed lazily, once per cached album, with PHOTOLIST=1 for this album only.
  if (!al->PhotosListed) {
    int code = Request(
        "LISTALBUM",
        BuildBody("LISTALBUM", {{"USERNAME", user}, {"ALBUMNAME", al->Name}, {"PHOTOLIST", "", true, 1}}),
        EReadMode::Text);
    if (code != kProxyOk) return code;
    al->Photos.clear();
    for (auto& listed : m_response.Albums) {
      // Matching is case-insensitive; if the answer holds the album twice, the last one's photos
      // are kept.
      if (SameNoCase(listed.Name, al->Name)) al->Photos = std::move(listed.Photos);
    }
    // stable_sort keeps the server's order among photos with equal display names.
    std::stable_sort(al->Photos.begin(), al->Photos.end(), [](const CProxyPhoto& a, const CProxyPhoto& b) {
      return a.DisplayName < b.DisplayName;
    });
    al->PhotosListed = true;
  }
  auto ph = std::find_if(al->Photos.begin(), al->Photos.end(),
                         [&](const CProxyPhoto& p) { return SameNoCase(p.Name, photo); });
  if (ph == al->Photos.end()) return SetError(kProxyNoPhoto, Format("can't find photo %s", photo));
  // The image is chosen by exact target number, and the first match wins.
  auto im = std::find_if(ph->Images.begin(), ph->Images.end(),
                         [&](const CProxyImage& i) { return i.Target == target; });
  if (im == ph->Images.end())
    return SetError(kProxyNoImage, FormatInt("can't find image at index %d", target));
  info.Size = im->Size;
  info.Time = ReadDocTime(im->DateTime, false);
  info.Width = im->Width;
  info.Height = im->Height;
  info.ImagePath = im->ImagePath;
  info.FileName = im->FileName;
  return kProxyOk;
}

// ---- products -----------------------------------------------------------------------------------

int CProxyClient::ListProducts(const std::string& user) {
  // LISTALLPRODUCTS is sent as the text "1" or "0" taken from m_allProducts.
  int code =
      Request("LISTPRODUCTS",
              BuildBody("LISTPRODUCTS", {{"USERNAME", user}, {"LISTALLPRODUCTS", m_allProducts ? "1" : "0"}}),
              EReadMode::Text);
  if (code != kProxyOk) return code;
  m_products = std::move(m_response.Products);
  m_response.Products.clear();
  Filled(kSlotProducts, user);
  return kProxyOk;
}

int CProxyClient::GetProductCount(const std::string& user, int& count) {
  count = 0;
  // The count comes from the cache unless the cache is dirty or was filled for another user.
  if (NeedsRefill(kSlotProducts, user)) {
    int code = ListProducts(user);
    if (code != kProxyOk) return code;
  }
  count = static_cast<int>(m_products.size());
  return kProxyOk;
}

int CProxyClient::GetProduct(const std::string& user, int index, CProxyProductInfo& product) {
  product = CProxyProductInfo{};
  if (NeedsRefill(kSlotProducts, user)) {
    int code = ListProducts(user);
    if (code != kProxyOk) return code;
  }
  // Indexes are zero-based into the cached order from the last listing.
  if (index < 0 || index >= static_cast<int>(m_products.size()))
    return SetError(kProxyNoProduct, FormatInt("can't find product at index %d", index));
  const CProxyProduct& p = m_products[static_cast<size_t>(index)];
  product.Name = p.Name;
  product.Description = p.Description;
  product.Price = p.Price;
  product.Width = p.Width;
  product.Height = p.Height;
  product.Weight = p.Weight;
  product.SortOrder = p.SortOrder;
  // The price-break text is parsed again on every call.
  product.Breaks = ParsePriceBreaks(p.PriceBreaks);
  product.Extra = p.Extra;
  return kProxyOk;
}

// ---- account ------------------------------------------------------------------------------------

int CProxyClient::GetAccountModTime(const std::string& user, int selection, int& modTime) {
  // This always asks the server; nothing here is cached.
  modTime = 0;
  int code = Request("GETACCTMODTIME", BuildBody("GETACCTMODTIME", {{"USERNAME", user}}), EReadMode::Text);
  if (code != kProxyOk) return code;
  const CProxyAccountTimes& t = m_response.Account;
  modTime = t.LastModTime;
  // For example, with LastModTime 100, LastPrdModTime 150 and LastOrdModTime 120, selecting
  // products gives 150 and selecting nothing gives 100. When the three extra times are all zero,
  // only LastModTime counts.
  if (t.LastPrdModTime != 0 || t.LastOrdModTime != 0 || t.LastBinModTime != 0) {
    if (selection & kTimeProducts) modTime = std::max(modTime, t.LastPrdModTime);
    if (selection & kTimeOrders) modTime = std::max(modTime, t.LastOrdModTime);
    if (selection & kTimeBinFiles) modTime = std::max(modTime, t.LastBinModTime);
  }
  return kProxyOk;
}

// ---- binary files -------------------------------------------------------------------------------

int CProxyClient::GetBinFile(const std::string& user, const std::string& fileName,
                             const std::string& localFile, const std::atomic<bool>* stop) {
  CDownload download;
  download.FilePath = localFile;
  download.Stop = stop;
  return Request("GETBINFILE", BuildBody("GETBINFILE", {{"USERNAME", user}, {"FILENAME", fileName}}),
                 EReadMode::ToFile, &download);
}

int CProxyClient::GetBinFileToMemory(const std::string& user, const std::string& fileName,
                                     std::string& bytes) {
  // Cleared first and left empty if the request fails, since RequestOnce fills it only on success.
  bytes.clear();
  CDownload download;
  download.Memory = &bytes;
  return Request("GETBINFILE", BuildBody("GETBINFILE", {{"USERNAME", user}, {"FILENAME", fileName}}),
                 EReadMode::ToMemory, &download);
}

int CProxyClient::ListBinFiles(const std::string& user) {
  int code = Request("LISTBINFILES", BuildBody("LISTBINFILES", {{"USERNAME", user}}), EReadMode::Text);
  if (code != kProxyOk) return code;
  // The cache takes the answer's BINFILE records in the order the server sent them.
  m_binFiles = std::move(m_response.BinFiles);
  m_response.BinFiles.clear();
  Filled(kSlotBinFiles, user);
  return kProxyOk;
}

int CProxyClient::GetBinFileCount(const std::string& user, int& count) {
  count = 0;
  // The count comes from the cache unless the cache is dirty or was filled for another user.
  if (NeedsRefill(kSlotBinFiles, user)) {
    int code = ListBinFiles(user);
    if (code != kProxyOk) return code;
  }
  count = static_cast<int>(m_binFiles.size());
  return kProxyOk;
}

int CProxyClient::GetBinFileInfo(const std::string& user, int index, std::string& name,
                                 std::string& description, int& version) {
  name.clear();
  description.clear();
  version = 0;
  if (NeedsRefill(kSlotBinFiles, user)) {
    int code = ListBinFiles(user);
    if (code != kProxyOk) return code;
  }
  // Indexes are zero-based into the cached list from the last ListBinFiles.
  if (index < 0 || index >= static_cast<int>(m_binFiles.size()))
    return SetError(kProxyNoBinFile, FormatInt("can't find bin file at index %d", index));
  const CProxyBinFile& b = m_binFiles[static_cast<size_t>(index)];
  name = b.Name;
  description = b.Description;
  version = b.Version;
  return kProxyOk;
}

// ---- orders -------------------------------------------------------------------------------------

int CProxyClient::CreateOrder(const std::string& user, const std::string& status,
                              const std::string& details) {
  // This changes local state only: nothing is sent until SubmitOrder, and any unsent jobs of an
  // earlier order are discarded.
  m_jobs.clear();
  m_orderUser = user;
  m_orderStatus = status;
  m_orderDetails = details;
  // m_orderId is not touched, so an id kept from an earlier successful submission is sent with
  // this order.
  m_orderOpen = true;
  return kProxyOk;
}

int CProxyClient::AddJob(const std::string& album, const std::string& photo, int copies,
                         const std::string& product, const std::string& notes) {
  if (!m_orderOpen) return SetError(kProxyNoOpenOrder, "There is no open order");
  // Jobs keep the order in which they were added, which is their order in the request.
  m_jobs.push_back({album, photo, product, copies, notes});
  return kProxyOk;
}

int CProxyClient::SubmitOrder(std::string& orderId) {
  orderId.clear();
  if (!m_orderOpen) return SetError(kProxyNoOpenOrder, "There is no open order");
  if (m_jobs.empty()) return SetError(kProxyNoJobs, "There are no jobs in the order");
  Elements e = {{"USERNAME", m_orderUser}, {"STATUS", m_orderStatus}, {"DETAILS", m_orderDetails}};
  // ORDERID is sent only when an earlier successful submission returned one.
  if (m_orderIdPresent) e.push_back({"ORDERID", m_orderId});
  std::string jobs;
  // Each job becomes a hand-built JOB block with escaped text, and the blocks are passed to
  // BuildBody as its raw tail.
  for (const auto& job : m_jobs) {
    jobs += "<JOB>\r\n";
    WriteTextElement("ALBUMNAME", job.Album, jobs, EEscapeTable::ProxyRequest);
    WriteTextElement("PHOTONAME", job.Photo, jobs, EEscapeTable::ProxyRequest);
    WriteIntElement("COPIES", job.Copies, jobs);
    WriteTextElement("PRODUCT", job.Product, jobs, EEscapeTable::ProxyRequest);
    WriteTextElement("NOTES", job.Notes, jobs, EEscapeTable::ProxyRequest);
    jobs += "</JOB>\r\n";
  }
  // The orders cache is marked dirty before the request, whatever its outcome.
  m_slots[kSlotOrders].Dirty = true;
  int code = Request("ADDORDER", BuildBody("ADDORDER", e, jobs), EReadMode::Text);
  // A failed submission keeps the order open with its jobs, so the caller can submit it again.
  if (code != kProxyOk) return code;
  // The new id comes from the answer's ORDERID element; an empty one clears m_orderIdPresent.
  m_orderId = m_response.OrderId;
  m_orderIdPresent = !m_orderId.empty();
  orderId = m_orderId;
  // Success clears the order, so a further AddJob needs a new CreateOrder.
  m_jobs.clear();
  m_orderUser.clear();
  m_orderStatus.clear();
  m_orderDetails.clear();
  m_orderOpen = false;
  return kProxyOk;
}
