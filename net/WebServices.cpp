// The maker's web-service methods: member accounts and look-up, album sharing, coupons and the order log.
#include "net/WebServices.h"

#include <random>

#include "net/WebFormRequest.h"
#include "platform/IniFile.h"
#include "platform/UserInterface.h"

namespace {

// Fields every method but the order log starts with.
void AddAdministrator(CWebFormRequest& request) {
  // These four fields come first in every request that takes them.
  request.AddField("admin_name", "kqorder");
  request.AddField("admin_pwd", "5tqd318");
  request.AddField("host", "tarnexhost");
  request.AddField("group", "tarnexgroup");
}

}  // namespace

CWebServices::CWebServices(std::string host, bool secure, std::string caFile)
    : m_host(std::move(host)), m_secure(secure), m_caFile(std::move(caFile)) {}

CWebServices::CWebServices(const CWebServiceSettings& settings)
    : CWebServices(settings.Host, settings.Secure, settings.CaFile) {}

// Each call gets a request of its own so no field of one call can leak into the next.
CWebFormRequest CWebServices::MakeRequest(const char* method, bool withAdministrator) const {
  // The method name is appended as it stands to kWebServicePath.
  CWebFormRequest request(m_host, std::string(kWebServicePath) + method);
  request.SetCaFile(m_caFile);
  if (withAdministrator) AddAdministrator(request);
  return request;
}

bool CWebServices::Send(CWebFormRequest& request, int mode) {
  const bool sent = request.Send(m_secure, mode);
  // Only the latest call's refusal is recorded. Each Send overwrites the flag, so callers must
  // check it right after the call that failed.
  m_certificateRefused = request.CertificateRefused();
  return sent;
}

std::string CWebServices::GetABAcctForLMAcct(const std::string& orderAccount) {
  CWebFormRequest request = MakeRequest("GetABAcctForLMAcct", true);
  request.AddField("lm_acct", orderAccount);
  // The send result is ignored: a failed send leaves the results empty, so StatusOf returns -1 and
  // this returns an empty string.
  Send(request, kWebFormXmlText);
  std::string account;
  return request.StatusOf(account) == 0 ? account : std::string();
}

int CWebServices::GetMemberID(const std::string& email, std::string& answer) {
  CWebFormRequest request = MakeRequest("GetMemberID", true);
  request.AddField("member_email", email);
  // On any failure, answer receives "Unknown error" or the service's error text, and the result is
  // -1.
  Send(request, kWebFormXmlText);
  return request.StatusOf(answer);
}

int CWebServices::CopyToAB(const CAlbumCopy& copy, std::vector<std::string>& messages) {
  CWebFormRequest request = MakeRequest("CopyToAB", true);
  request.AddField("qbAccount", copy.ShareAccount);
  request.AddField("lmAccount", copy.OrderAccount);
  request.AddField("LMAlbumID", copy.UploadAlbum);
  request.AddField("ABAlbumID", copy.NewAlbumId);
  request.AddField("AlbumName", copy.AlbumTitle);
  request.AddField("MemberID", copy.MemberId);
  Send(request, kWebFormXmlText);
  // Messages are appended to what the caller's vector already holds.
  return request.StatusInto(messages);
}

int CWebServices::SendAlbumMail(const CAlbumMail& mail, std::string& message) {
  CWebFormRequest request = MakeRequest("SendAlbumMail", true);
  request.AddField("qbAccount", mail.Account);
  request.AddField("AlbumID", mail.AlbumId);
  request.AddField("EmailSrc", mail.SenderEmail);
  request.AddField("NameSrc", mail.SenderName);
  request.AddField("Subject", mail.Subject);
  request.AddField("Msg", mail.Message);
  // The owner address is filled with the sender's email as well.
  request.AddField("EmailOwner", mail.SenderEmail);
  request.AddField("EmailDest", mail.Recipient);
  Send(request, kWebFormXmlText);
  return request.StatusOf(message);
}

bool CWebServices::GetCouponInfo(const std::string& code, std::string& document) {
  CWebFormRequest request = MakeRequest("GetCouponInfo", true);
  request.AddField("couponcode", code);
  request.AddField("strAcct", "");
  // The whole-text mode always yields exactly one result after a successful send, so false here
  // means the send failed.
  if (!Send(request, kWebFormWholeText) || request.Results().size() != 1) return false;
  document = request.Results()[0];
  return true;
}

bool CWebServices::UpdateCoupon(const std::string& code, const std::string& orderAccount, int uses) {
  CWebFormRequest request = MakeRequest("UpdateCoupon", true);
  request.AddField("couponcode", code);
  request.AddField("strAcct", orderAccount);
  request.AddField("iDeltaAmt", uses);
  // The reply's content is not checked; true means only that some reply arrived.
  return Send(request, kWebFormWholeText);
}

bool CWebServices::LogLumoraOrder(const std::string& orderId, const std::string& orderAccount,
                                  const std::string& orderXml) {
  // The order log is the one method that takes no administrator fields.
  CWebFormRequest request = MakeRequest("LogLumoraOrder", false);
  request.AddField("strOrderID", orderId);
  request.AddField("strAcct", orderAccount);
  request.AddField("strXML", orderXml);
  return Send(request, kWebFormWholeText);
}

CWebServiceSettings ReadWebServiceSettings(const CIniFile& profileIni) {
  CWebServiceSettings settings;
  settings.Host = profileIni.GetString(kWebServiceSection, kWebServiceHostKey, kDefaultWebServiceHost);
  // Any nonzero value turns on HTTPS; a missing key gives 0, which means plain HTTP.
  settings.Secure = profileIni.GetInt(kWebServiceSection, kWebServiceSecureKey, 0) != 0;
  settings.CaFile = profileIni.GetString(kWebServiceSection, kWebServiceCaFileKey, "");
  return settings;
}

CWebServices WebServicesFromProfile(const CIniFile& profileIni) {
  return CWebServices(ReadWebServiceSettings(profileIni));
}

// Accepts only a 36-character answer with no "error" or "Error" in it. Failure texts such as
// "Unknown error" fail both tests.
bool IsMemberAnswerAcceptable(const std::string& answer) {
  return answer.size() == 36 && answer.find("error") == std::string::npos &&
         answer.find("Error") == std::string::npos;
}

bool LookUpMember(CWebServices& services, CUserInterface& ui, const std::string& email,
                  std::string& memberId) {
  std::string answer;
  services.GetMemberID(email, answer);
  if (!IsMemberAnswerAcceptable(answer)) {
    std::string text = "Can't find member with the email: " + email;
    if (services.CertificateRefused()) text += kUnverifiedWebServiceText;
    ui.MessageBox(text, kProgramTitle, EMsgButtons::Ok, EMsgIcon::None);
    return false;
  }
  // The braces make the stored member id 38 characters long.
  memberId = "{" + answer + "}";
  return true;
}

std::string NewShareAlbumId() {
  static const char kHex[] = "0123456789abcdef";
  std::random_device source;
  std::string id;
  // Each of the 32 lower-case hex digits takes the low four bits of a fresh random_device value.
  for (int i = 0; i < 32; ++i) id += kHex[source() & 0x0F];
  return id;
}

bool ShareAlbum(CWebServices& services, CUserInterface& ui, CAlbumCopy copy, CAlbumMail mail,
                const std::vector<std::string>& recipients) {
  // The same new id goes into the copy request and into every mail sent for it.
  copy.NewAlbumId = NewShareAlbumId();
  std::vector<std::string> messages;
  bool ok = services.CopyToAB(copy, messages) == 0;
  mail.AlbumId = copy.NewAlbumId;
  // Mailing stops at the first failure, so later recipients get no mail. With no recipients, the
  // result is the result of the copy alone.
  for (size_t i = 0; ok && i < recipients.size(); ++i) {
    mail.Recipient = recipients[i];
    std::string reply;
    ok = services.SendAlbumMail(mail, reply) == 0;
  }
  // One message box, whether the copy or a mail failed.
  if (!ok) {
    std::string text = "Error Sharing Photos";
    if (services.CertificateRefused()) text += kUnverifiedWebServiceText;
    ui.MessageBox(text, kProgramTitle, EMsgButtons::Ok, EMsgIcon::None);
  }
  return ok;
}

bool UseCoupon(CWebServices& services, CUserInterface& ui, const std::string& code,
               const std::string& orderAccount, int uses) {
  // A count of zero or below returns false without contacting the service.
  if (uses <= 0) return false;
  ui.BeginWaitCursor();
  // The update's result is ignored: any positive count returns true, even when the service could
  // not be reached.
  services.UpdateCoupon(code, orderAccount, uses);
  ui.EndWaitCursor();
  return true;
}
