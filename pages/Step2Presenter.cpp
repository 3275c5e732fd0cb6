// The sharing, CD and special-instructions page: what is shown, what is stored and what the order
// receives, with the member look-up that a share needs.
#include "pages/Step2Presenter.h"

#include <algorithm>

#include "model/Catalog.h"
#include "model/FormRules.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "platform/LocaleMoney.h"
#include "platform/UserInterface.h"

namespace {

constexpr const char* kMemberIdErrorWords[] = {"error", "Error"};

// The CD's description comes from the store's business rules; the tool tip is rich text.
std::string EscapeRichText(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  return out;
}

// The member account travels as one query value: anything but the unreserved characters is
// percent-encoded, so an account holding "&" or "#" cannot change the address.
std::string QueryValue(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// A share choice the combo knows that shares something: all selected photos or the printed ones.
bool IsSharing(int type) { return type == 1 || type == 2; }

std::string Trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

std::vector<std::string> CheckedRecipients(const std::string& text) {
  std::vector<std::string> recipients;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trimmed(text.substr(begin, end - begin));
    if (!line.empty() && IsEmailValid(line)) recipients.push_back(line);
    begin = end + 1;
  }
  return recipients;
}

bool IsMemberIdAnswer(const std::string& answer) {
  if (answer.size() != 36) return false;
  for (const char* word : kMemberIdErrorWords) {
    if (answer.find(word) != std::string::npos) return false;
  }
  return true;
}

CStep2Presenter::CStep2Presenter(CWizardContext& context, CSheetRequests& sheet, CStep2View& view)
    : CPagePresenter(context, sheet), m_view(view) {}

bool CStep2Presenter::CDOffered() const { return m_context.Catalog.CDOffer.Offer != 0; }

void CStep2Presenter::Tell(const std::string& text) {
  m_context.Ui.MessageBox(text, kProgramTitle, EMsgButtons::Ok, EMsgIcon::None);
}

// ---- page protocol ----

void CStep2Presenter::OnInitialise() {
  const std::string symbol = GetLocaleCurrencySymbol();
  m_view.SetSubtotalLabel("Subtotal:       " + (symbol.empty() ? std::string("$") : symbol));
}

bool CStep2Presenter::OnActivate() {
  m_active = true;
  // The share entries come from the store each time; the instructions field and the hidden box
  // keep what the page last held, while the order takes the stored instructions.
  const COrderForm stored = COrderForm::Read(m_context.Store);
  m_values.Share = stored.Share;
  m_context.Form.Share = stored.Share;
  m_context.Form.SpecialInstructions = stored.SpecialInstructions;
  m_context.Order.SpecialInstructions = stored.SpecialInstructions;

  m_view.ShowShareArea(MemberKnown());
  EnableShareControls();

  const CCDOffer& offer = m_context.Catalog.CDOffer;
  if (CDOffered()) {
    // A stored count outside the field's range is brought into it rather than charged as stored.
    m_values.CDQuantity =
        std::clamp(ReadCDQuantity(m_context.Store, offer.DefaultChosen != 0 ? 1 : 0), 0, kMaxCDQuantity);
    m_view.ShowCDOffer(true, FormatPrice(offer.PricePennies, false, false),
                       "<b>CD</b><br>" + EscapeRichText(offer.Description));
  } else {
    // Without an offer no CD can be on the order, whatever an earlier catalog left behind.
    m_values.CDQuantity = 0;
    m_view.ShowCDOffer(false, "", "");
  }
  m_context.Order.CDQuantity = m_values.CDQuantity;

  UpdateSubtotal();
  m_view.ShowValues(m_values);
  return true;
}

CPageMove CStep2Presenter::OnBack() {
  Save();
  return CPageMove::Back();
}

CPageMove CStep2Presenter::OnNext() {
  Save();
  return SetUpShare() ? CPageMove::Forward() : CPageMove::StayHere();
}

void CStep2Presenter::Save() {
  COrderForm& form = m_context.Form;
  form.Share = m_values.Share;
  form.SpecialInstructions = m_values.SpecialInstructions;
  form.RetainICC = m_values.RetainIcc ? 1 : 0;
  m_context.Order.SpecialInstructions = m_values.SpecialInstructions;
  // Without an offer the stored count is left for the next catalog that has one.
  if (CDOffered()) {
    form.cdqty = m_values.CDQuantity;
    form.WriteKeys(m_context.Store, {kShareSection, "SpecialInstructions", "RetainICC", "cdqty"});
  } else {
    form.WriteKeys(m_context.Store, {kShareSection, "SpecialInstructions", "RetainICC"});
  }
}

bool CStep2Presenter::SetUpShare() {
  // Nothing is shared unless this set-up gets to the end: a refusal leaves no share on the order.
  m_context.Order.Share = COrderShare{};
  const CShareEntries& entries = m_values.Share;
  if (!IsSharing(entries.Type) || !MemberKnown()) return true;

  std::string answer;
  int status = -1;
  if (m_context.LookupMemberId) {
    m_context.Ui.BeginWaitCursor();
    status = m_context.LookupMemberId(entries.Email, answer);
    m_context.Ui.EndWaitCursor();
  }
  if (status != 0 || !IsMemberIdAnswer(answer)) {
    std::string text = kMemberNotFoundFormat;
    text.replace(text.find("%s"), 2, entries.Email);
    Tell(text);
    return false;
  }

  COrderShare share;
  share.Type = entries.Type;
  share.Account = m_context.MemberAccount;
  share.MemberId = "{" + answer + "}";
  share.SenderName = entries.Name;
  share.SenderEmail = entries.Email;
  share.Message = entries.Message;
  share.Subject = entries.Subject;
  share.AlbumName = entries.AlbumName;
  // The recipients are mailed only when "Share with Others" is ticked; otherwise their field is
  // disabled and whatever it still holds is neither checked nor mailed.
  if (entries.Also != 0 && !entries.ShareTo.empty()) {
    share.Recipients = CheckedRecipients(entries.ShareTo);
    if (share.Recipients.empty()) {
      Tell(kNoRecipientsText);
      return false;
    }
  }
  m_context.Order.Share = std::move(share);
  return true;
}

// ---- controls ----

void CStep2Presenter::EnableShareControls() {
  const bool sharing = MemberKnown() && IsSharing(m_values.Share.Type);
  m_view.EnableShareFields(sharing);
  m_view.EnableShareWithOthersFields(sharing && m_values.Share.Also != 0);
}

void CStep2Presenter::UpdateSubtotal() {
  ComputeSubtotal(m_context.Catalog, m_context.Order);
  m_view.SetSubtotal(FormatPrice(m_context.Order.Totals.Subtotal, false, false));
}

void CStep2Presenter::TextEdited(EStep2Text field, const std::string& text) {
  CShareEntries& share = m_values.Share;
  switch (field) {
    case EStep2Text::SpecialInstructions:
      m_values.SpecialInstructions = text;
      return;
    case EStep2Text::AlbumName:
      share.AlbumName = text;
      return;
    case EStep2Text::Email:
      share.Email = text;
      return;
    case EStep2Text::SenderName:
      share.Name = text;
      return;
    case EStep2Text::Subject:
      share.Subject = text;
      return;
    case EStep2Text::Message:
      share.Message = text;
      return;
    case EStep2Text::ShareTo:
      share.ShareTo = text;
      return;
    case EStep2Text::CDQuantity:
      break;
  }
  if (!m_active) return;
  int quantity = 0;
  std::string refusal;
  if (!ParseCount(text, quantity, refusal)) {
    m_context.Ui.MessageBox(refusal, kProgramTitle, EMsgButtons::Ok, EMsgIcon::Warning);
    // The field goes back to the count the order holds, so what is shown is what is charged.
    m_view.SetCDQuantity(m_values.CDQuantity);
    m_view.FocusCDQuantity();
    return;
  }
  m_values.CDQuantity = quantity;
  m_context.Order.CDQuantity = quantity;
  UpdateSubtotal();
}

void CStep2Presenter::ShareTypeChosen(int type) {
  m_values.Share.Type = type;
  EnableShareControls();
}

void CStep2Presenter::ShareWithOthersClicked(bool checked) {
  m_values.Share.Also = checked ? 1 : 0;
  EnableShareControls();
}

void CStep2Presenter::RetainIccClicked(bool checked) { m_values.RetainIcc = checked; }

std::string CStep2Presenter::RegistrationUrl() const {
  const CWebServiceSettings& host = m_context.Placement.WebService;
  return (host.Secure ? "https://" : "http://") + host.Host + kRegistrationPath +
         QueryValue(m_context.MemberAccount);
}

void CStep2Presenter::RegisterClicked() { m_view.OpenAddress(RegistrationUrl()); }
