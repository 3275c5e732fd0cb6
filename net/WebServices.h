// The maker's web-service methods: member accounts and look-up, album sharing, coupons and the order log.
#pragma once

#include <string>
#include <vector>

#include "net/WebFormRequest.h"

class CIniFile;
class CUserInterface;

// profile.ini settings of the web-service host, with the built-in default. Host may carry a port
// ("name:8080"). Secure non-zero speaks TLS (port 443 by default) verified against the system's CAs
// plus the optional CA file.
inline constexpr const char* kWebServiceSection = "WebService";
inline constexpr const char* kWebServiceHostKey = "Host";
inline constexpr const char* kWebServiceSecureKey = "Secure";
inline constexpr const char* kWebServiceCaFileKey = "CaFile";
inline constexpr const char* kDefaultWebServiceHost = "ws.lumora-lab.example";

// Every method lives below this path.
inline constexpr const char* kWebServicePath = "/orvanet/QBWebService.asmx/";

// The copy of an uploaded order album to the member service.
struct CAlbumCopy {
  std::string ShareAccount;  // member-service account the share goes to ("qbAccount")
  std::string OrderAccount;  // "lmAccount"
  std::string UploadAlbum;   // album name used for the upload ("LMAlbumID")
  std::string NewAlbumId;    // "ABAlbumID": 32 lower-case hex digits
  std::string AlbumTitle;    // "AlbumName"
  std::string MemberId;      // "MemberID", in braces
};

// One album mail to one recipient.
struct CAlbumMail {
  std::string Account;      // the application's member-service account ("qbAccount")
  std::string AlbumId;      // the id sent as "ABAlbumID"
  std::string SenderEmail;  // "EmailSrc" and "EmailOwner"
  std::string SenderName;   // "NameSrc"
  std::string Subject;
  std::string Message;    // "Msg"
  std::string Recipient;  // "EmailDest"
};

// Where the web-service host is and how it is spoken to, as one value.
struct CWebServiceSettings {
  std::string Host = kDefaultWebServiceHost;
  bool Secure = false;
  std::string CaFile;
  bool operator==(const CWebServiceSettings&) const = default;
};
// The web-service settings of profile.ini ([WebService] Host, Secure, CaFile), each with its default.
CWebServiceSettings ReadWebServiceSettings(const CIniFile& profileIni);

// One client of the web-service host; each call is one form request made and destroyed inside it.
class CWebServices {
 public:
  explicit CWebServices(std::string host = kDefaultWebServiceHost, bool secure = false,
                        std::string caFile = "");
  explicit CWebServices(const CWebServiceSettings& settings);

  // The member-service account of an order account; empty when unknown or unreachable.
  std::string GetABAcctForLMAcct(const std::string& orderAccount);
  // 0 and the service's answer, or -1 and the error text ("Unknown error" when unreachable).
  int GetMemberID(const std::string& email, std::string& answer);
  // 0 on success; messages receives the reply entries (or the error text).
  int CopyToAB(const CAlbumCopy& copy, std::vector<std::string>& messages);
  // 0 on success; message receives the reply text.
  int SendAlbumMail(const CAlbumMail& mail, std::string& message);
  // The coupon document; false when the service gave anything but exactly one result.
  bool GetCouponInfo(const std::string& code, std::string& document);
  // Record uses of a coupon; the reply is not examined (false only when the host was not reached).
  bool UpdateCoupon(const std::string& code, const std::string& orderAccount, int uses);
  // Log a placed order; the reply is not examined (false only when the host was not reached).
  bool LogLumoraOrder(const std::string& orderId, const std::string& orderAccount,
                      const std::string& orderXml);

  // true when the last call was refused because the host's certificate could not be verified.
  bool CertificateRefused() const { return m_certificateRefused; }

 private:
  CWebFormRequest MakeRequest(const char* method, bool withAdministrator) const;
  // Sends the request and notes whether a certificate refused it.
  bool Send(CWebFormRequest& request, int mode);

  std::string m_host;
  bool m_secure;
  std::string m_caFile;
  bool m_certificateRefused = false;
};

// A client for the web-service host that profile.ini names ([WebService] Host, Secure, CaFile).
CWebServices WebServicesFromProfile(const CIniFile& profileIni);

// Added to the share messages when the web-service host's certificate could not be verified.
inline constexpr const char* kUnverifiedWebServiceText =
    "\n\nThe album service's security certificate could not be verified, so nothing was sent to it.";

// A member look-up answer is a member id of exactly 36 characters holding neither "error" nor "Error".
bool IsMemberAnswerAcceptable(const std::string& answer);

// Looks the e-mail up; on success memberId is the answer in braces. Otherwise shows
// "Can't find member with the email: <email>" and returns false.
bool LookUpMember(CWebServices& services, CUserInterface& ui, const std::string& email,
                  std::string& memberId);

// A new member-service album id: 32 random lower-case hexadecimal digits.
std::string NewShareAlbumId();

// Shares an uploaded album: CopyToAB, then one SendAlbumMail per recipient in order with the same
// new id. The first failure shows "Error Sharing Photos" and ends the sharing. mail.recipient is
// ignored; recipients are used instead. true when everything went through.
bool ShareAlbum(CWebServices& services, CUserInterface& ui, CAlbumCopy copy, CAlbumMail mail,
                const std::vector<std::string>& recipients);

// Marks a coupon used after a placed order: calls UpdateCoupon only when uses is above 0, with the
// wait cursor showing. Returns whether the service was asked.
bool UseCoupon(CWebServices& services, CUserInterface& ui, const std::string& code,
               const std::string& orderAccount, int uses);
