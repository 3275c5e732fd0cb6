// The sharing, CD and special-instructions page without a window: every rule of the page, told to
// a small view.
#pragma once

#include <string>
#include <vector>

#include "model/OrderForm.h"
#include "pages/PagePresenter.h"

// The fields a customer types into on this page; the view reports the one that changed.
enum class EStep2Text {
  SpecialInstructions,
  CDQuantity,
  AlbumName,
  Email,
  SenderName,
  Subject,
  Message,
  ShareTo
};

// Everything the page's controls hold.
struct CStep2Values {
  std::string SpecialInstructions;
  bool RetainIcc = false;  // the hidden "Retain Embedded ICC Profiles" box
  int CDQuantity = 0;
  CShareEntries Share;  // Type -1 when the stored choice is none of the three
  bool operator==(const CStep2Values&) const = default;
};

// What the page shows; the Qt page implements it, tests record it.
class CStep2View {
 public:
  virtual ~CStep2View() = default;

  virtual void SetSubtotalLabel(const std::string& text) = 0;
  // The share area: its heading, the registration button and every share field with its label.
  virtual void ShowShareArea(bool show) = 0;
  // Album name, e-mail and "Share with Others", with their labels.
  virtual void EnableShareFields(bool enable) = 0;
  // Sender's name, subject, message and recipients, with their labels.
  virtual void EnableShareWithOthersFields(bool enable) = 0;
  // The CD area with its unit price and the tool tip of its label, or hidden.
  virtual void ShowCDOffer(bool show, const std::string& price, const std::string& toolTip) = 0;
  virtual void SetSubtotal(const std::string& text) = 0;
  // Puts every value into its control. None of this comes back as an edit.
  virtual void ShowValues(const CStep2Values& values) = 0;
  // Rewrites the CD count alone (after a refused entry); not an edit either.
  virtual void SetCDQuantity(int quantity) = 0;
  virtual void FocusCDQuantity() = 0;
  // Opens an address with the desktop's browser.
  virtual void OpenAddress(const std::string& url) = 0;
};

inline constexpr const char* kShareTypeChoices[] = {"No Photos", "All Selected Photos",
                                                    "Just the Photos I am Printing"};
inline constexpr const char* kMemberNotFoundFormat = "Can't find member with the email: %s";
inline constexpr const char* kNoRecipientsText = "No-one to share to!";
inline constexpr const char* kRegistrationPath = "/orvanet/register.aspx?RegSrc=3&cl=";

// Keeps the buttons the previous page offered (Back and Next). Back saves the entries and goes
// back; Next saves them and, when a share is asked for, finds the member and checks the recipients
// before going on. The order receives the share, the CD quantity and the special instructions.
class CStep2Presenter : public CPagePresenter {
 public:
  static constexpr int kMaxCDQuantity = 999;

  CStep2Presenter(CWizardContext& context, CSheetRequests& sheet, CStep2View& view);

  void OnInitialise() override;
  bool OnActivate() override;
  CPageMove OnBack() override;
  CPageMove OnNext() override;

  // A field typed in (the CD count also by its arrows); the CD count is ignored before the first
  // activation, and a count that is not a whole number from 0 to 999 is refused and put back.
  void TextEdited(EStep2Text field, const std::string& text);
  // The "Share:" combo: 0, 1 or 2.
  void ShareTypeChosen(int type);
  void ShareWithOthersClicked(bool checked);
  void RetainIccClicked(bool checked);
  // "Not a member?": opens the member registration page.
  void RegisterClicked();

  // The member registration page for the order's member-service account.
  std::string RegistrationUrl() const;
  const CStep2Values& Values() const { return m_values; }

 private:
  bool MemberKnown() const { return !m_context.MemberAccount.empty(); }
  bool CDOffered() const;
  void EnableShareControls();
  void UpdateSubtotal();
  void Save();
  // Finds the member and fills the order's share; false (with the customer told why) keeps the page.
  bool SetUpShare();
  void Tell(const std::string& text);

  CStep2View& m_view;
  CStep2Values m_values;
  bool m_active = false;
};

// The recipients typed one per line: split at carriage returns and line feeds, blanks around each
// trimmed, empty lines dropped, and only lines that look like e-mail addresses kept, in order.
std::vector<std::string> CheckedRecipients(const std::string& text);

// Whether the member service's answer is a member id: exactly 36 characters, without "error" or
// "Error" in it.
bool IsMemberIdAnswer(const std::string& answer);
