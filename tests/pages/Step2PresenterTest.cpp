// The sharing, CD and special-instructions page driven without a window: a recording view, a
// scripted user interface, a member service that answers as told and a store in the test's folder.
#include <gtest/gtest.h>

#include "model/Catalog.h"
#include "model/Order.h"
#include "model/OrderForm.h"
#include "pages/Step2Presenter.h"
#include "platform/ProfileStore.h"
#include "tests/pages/Step1Fixture.h"
#include "tests/pages/Step2RecordingView.h"
#include "tests/pages/TestWizardContext.h"

namespace {

// The stubbed look-up answers this unless a test sets another answer, so every test that leaves
// m_lookupAnswer alone finds the member; AFoundMemberPutsTheWholeShareOnTheOrder expects it back
// on the order wrapped in braces, and the refusal cases below measure their answers against its 36
// characters.
constexpr const char* kMemberId = "01234567-89ab-cdef-0123-456789abcdef";  // 36 characters

// Members are initialised in declaration order, so m_sheet and m_view exist before m_page is built
// on them; Context comes from the base class, which is constructed first.
class Step2 : public ::testing::Test, protected CTestWizardContext {
 protected:
  CRecordingSheet m_sheet;
  CStep2RecordingView m_view;
  CStep2Presenter m_page{Context, m_sheet, m_view};
  std::vector<std::string> m_lookedUp;  // e-mails the member service was asked about
  // Returned by the stubbed look-up; 0 counts as success, and FailedCallIsRefused uses -1 to make
  // the page refuse even a well-formed answer.
  int m_lookupStatus = 0;
  std::string m_lookupAnswer = kMemberId;

  // Makes the context a member account and routes the page's member look-up through this lambda,
  // so tests can read which e-mails were asked about and script the status and answer;
  // parameterised cases overwrite MemberAccount and both scripted values before Start.
  Step2() {
    Context.MemberAccount = "abshop";
    Context.LookupMemberId = [this](const std::string& email, std::string& answer) {
      m_lookedUp.push_back(email);
      answer = m_lookupAnswer;
      return m_lookupStatus;
    };
  }
  // Writes only the share section, so the next OnActivate loads these entries as saved by an
  // earlier run; the fatal ASSERT_TRUE inside a void helper returns from the helper only, and the
  // calling test goes on.
  void StoreShare(const CShareEntries& share) {
    COrderForm form;
    form.Share = share;
    ASSERT_TRUE(form.WriteKeys(Store, {kShareSection}));
  }
  // The price is in pennies; chosenByDefault decides the count used when the store holds none, as
  // the CDOffer cases show.
  void OfferCD(int pennies, bool chosenByDefault) {
    Catalog.CDOffer.Offer = 1;
    Catalog.CDOffer.DefaultChosen = chosenByDefault ? 1 : 0;
    Catalog.CDOffer.PricePennies = pennies;
    Catalog.CDOffer.Description = "All photos on a disc";
  }
  // The page needs OnInitialise before OnActivate; CountEditsBeforeTheFirstActivationAreIgnored
  // calls only the first to show that edits before activation change nothing.
  void Start() {
    m_page.OnInitialise();
    m_page.OnActivate();
  }
};

// ---- the share area ----

struct CShareAreaCase {
  const char* Name;
  std::string Account;  // the member-service account; empty: not a member
  // Stored share type: 0 shares nothing and disables every field, 1 and 2 enable the share fields,
  // and a value outside the list such as 7 disables them as 0 does.
  int Type;
  // Whether sharing with others is ticked; it enables the others fields only when the type already
  // enables the share fields.
  int Also;
  bool AreaShown, ShareFields, OthersFields;
};
// gtest prints failing parameters through PrintTo, so a failure names the case instead of dumping
// the struct's bytes.
void PrintTo(const CShareAreaCase& c, std::ostream* os) { *os << c.Name; }

class ShareArea : public Step2, public ::testing::WithParamInterface<CShareAreaCase> {};

// The stored type and e-mail reach the view through ShowValues in every case, even when the area
// is hidden or its fields are disabled.
TEST_P(ShareArea, ShownForAMemberAndEnabledByTheChoices) {
  const CShareAreaCase& c = GetParam();
  Context.MemberAccount = c.Account;
  StoreShare({c.Type, c.Also, "Ann", "ann@example.com", "", "", "", ""});
  Start();
  EXPECT_EQ(m_view.ShareShown, c.AreaShown);
  EXPECT_EQ(m_view.ShareFieldsEnabled, c.ShareFields);
  EXPECT_EQ(m_view.OthersFieldsEnabled, c.OthersFields);
  EXPECT_EQ(m_view.Shown.Share.Type, c.Type);
  EXPECT_EQ(m_view.Shown.Share.Email, "ann@example.com");
}

INSTANTIATE_TEST_SUITE_P(
    Step2, ShareArea,
    ::testing::Values(CShareAreaCase{"NoMemberHidesAndDisablesAll", "", 1, 1, false, false, false},
                      CShareAreaCase{"NoPhotosDisablesEveryField", "abshop", 0, 1, true, false, false},
                      CShareAreaCase{"AllPhotosWithoutOthers", "abshop", 1, 0, true, true, false},
                      CShareAreaCase{"PrintedPhotosWithOthers", "abshop", 2, 1, true, true, true},
                      CShareAreaCase{"StoredChoiceOutOfTheListSharesNothing", "abshop", 7, 1, true, false,
                                     false}),
    [](const auto& info) { return std::string(info.param.Name); });

// With nothing stored the page starts with the share fields off, and the others fields follow the
// tick box only while a type that shares is chosen.
TEST_F(Step2, ChoicesEnableTheFieldsAsTheyChange) {
  Start();
  EXPECT_FALSE(m_view.ShareFieldsEnabled);
  m_page.ShareTypeChosen(2);
  EXPECT_TRUE(m_view.ShareFieldsEnabled);
  EXPECT_FALSE(m_view.OthersFieldsEnabled);
  m_page.ShareWithOthersClicked(true);
  EXPECT_TRUE(m_view.OthersFieldsEnabled);
  // Type 0 turns both sets of fields off but leaves the tick remembered.
  m_page.ShareTypeChosen(0);
  EXPECT_FALSE(m_view.ShareFieldsEnabled);
  EXPECT_FALSE(m_view.OthersFieldsEnabled);
  // Because the tick was kept, choosing a sharing type again brings the others fields straight
  // back.
  m_page.ShareTypeChosen(1);
  EXPECT_TRUE(m_view.OthersFieldsEnabled);
}

// ---- Next: the member look-up and the recipients ----

struct CShareCase {
  const char* Name;
  std::string Account;
  int Type;
  int Also;
  // Raw text of the recipients field; lines may end in CR, LF or CRLF.
  std::string ShareTo;
  // Status and answer the stubbed look-up returns for the sender's e-mail.
  int LookupStatus;
  std::string Answer;
  bool GoesOn;
  std::vector<std::string> Messages;
  // How often the member service was asked: 0 without a member account or with type 0.
  int LookUps;
  int OrderType;  // the order's share type afterwards
  // Recipients the order ends with; they are collected only when sharing with others is ticked.
  std::vector<std::string> Recipients;
};
void PrintTo(const CShareCase& c, std::ostream* os) { *os << c.Name; }

// Both refusal texts name the sender's e-mail that StoreShare writes in every ShareSetUp case.
const std::string kNotFound = "Can't find member with the email: ann@example.com";
// Shown when sharing with others is ticked and no line of the recipients field is taken as an
// address.
const std::string kNoOne = "No-one to share to!";

class ShareSetUp : public Step2, public ::testing::WithParamInterface<CShareCase> {};

TEST_P(ShareSetUp, NextFindsTheMemberAndChecksTheRecipients) {
  const CShareCase& c = GetParam();
  Context.MemberAccount = c.Account;
  m_lookupStatus = c.LookupStatus;
  m_lookupAnswer = c.Answer;
  StoreShare({c.Type, c.Also, "Ann", "ann@example.com", "Look", "Summer", "Beach", c.ShareTo});
  Start();

  // OnNext is called once; a refusal returns StayHere and leaves the order's share at type 0 with
  // no recipients.
  const CPageMove move = m_page.OnNext();

  EXPECT_EQ(move, c.GoesOn ? CPageMove::Forward() : CPageMove::StayHere());
  EXPECT_EQ(Ui.Texts(), c.Messages);
  // Every message, refusal or not, must be an Ok box without an icon and captioned with the
  // program title.
  for (const auto& message : Ui.Messages) {
    EXPECT_EQ(message.Buttons, EMsgButtons::Ok);
    EXPECT_EQ(message.Icon, EMsgIcon::None);
    EXPECT_EQ(message.Caption, kProgramTitle);
  }
  EXPECT_EQ(static_cast<int>(m_lookedUp.size()), c.LookUps);
  EXPECT_EQ(Order.Share.Type, c.OrderType);
  EXPECT_EQ(Order.Share.Recipients, c.Recipients);
}

// Exactly as long as a member id, so the length alone cannot be what the page refuses.
const std::string kErrorOf36 = "Error: no member with that address!!";  // 36 characters, as the id

// The 36-character answers with "Error" or "error" in them are refused like the 35-character one
// and the failed call. Recipient lines are trimmed of blanks and tabs; an empty line and a word
// without '@' are dropped. If no line survives while others is ticked, Next stays with kNoOne, yet
// an empty field goes on with no recipients. Unticked, the field is neither checked nor copied.
INSTANTIATE_TEST_SUITE_P(
    Step2, ShareSetUp,
    ::testing::Values(
        CShareCase{"NoMemberNeverLooksUp", "", 1, 1, "bob@example.com", 0, kMemberId, true, {}, 0, 0, {}},
        CShareCase{
            "NoPhotosSkipsTheLookUp", "abshop", 0, 1, "bob@example.com", 0, kMemberId, true, {}, 0, 0, {}},
        CShareCase{
            "AnswerOf36WithErrorIsRefused", "abshop", 1, 1, "", 0, kErrorOf36, false, {kNotFound}, 1, 0, {}},
        CShareCase{"AnswerOf36WithLowerErrorIsRefused",
                   "abshop",
                   1,
                   1,
                   "",
                   0,
                   "no member, error at that address!!!!",
                   false,
                   {kNotFound},
                   1,
                   0,
                   {}},
        CShareCase{"AnswerOf35IsRefused",
                   "abshop",
                   1,
                   0,
                   "",
                   0,
                   "01234567-89ab-cdef-0123-456789abcde",
                   false,
                   {kNotFound},
                   1,
                   0,
                   {}},
        CShareCase{"FailedCallIsRefused", "abshop", 1, 0, "", -1, kMemberId, false, {kNotFound}, 1, 0, {}},
        CShareCase{"OneValidAnEmptyLineAndAWord",
                   "abshop",
                   1,
                   1,
                   "bob@example.com\r\n\r\nword",
                   0,
                   kMemberId,
                   true,
                   {},
                   1,
                   1,
                   {"bob@example.com"}},
        CShareCase{"OnlyWordsFail", "abshop", 2, 1, "word\r\nother", 0, kMemberId, false, {kNoOne}, 1, 0, {}},
        CShareCase{
            "EmptyRecipientsShareToTheAlbumOnly", "abshop", 1, 1, "", 0, kMemberId, true, {}, 1, 1, {}},
        CShareCase{"LinesEndingInLfOrCrAndBlanksAroundThem",
                   "abshop",
                   2,
                   1,
                   " a@b.com\rc@d.org\n\te@f.net ",
                   0,
                   kMemberId,
                   true,
                   {},
                   1,
                   2,
                   {"a@b.com", "c@d.org", "e@f.net"}},
        CShareCase{"RecipientsOfAnUntickedShareWithOthersAreNotMailed",
                   "abshop",
                   1,
                   0,
                   "bob@example.com",
                   0,
                   kMemberId,
                   true,
                   {},
                   1,
                   1,
                   {}},
        CShareCase{"UntickedShareWithOthersDoesNotCheckItsField",
                   "abshop",
                   1,
                   0,
                   "word",
                   0,
                   kMemberId,
                   true,
                   {},
                   1,
                   1,
                   {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A found member fills the whole share: the account from the context, the look-up answer in braces
// as the member id, the stored sender, message, subject and album, and the recipients parsed from
// the field.
TEST_F(Step2, AFoundMemberPutsTheWholeShareOnTheOrder) {
  StoreShare({2, 1, "Ann", "ann@example.com", "Look", "Summer", "Beach", "bob@example.com"});
  Start();
  ASSERT_EQ(m_page.OnNext(), CPageMove::Forward());
  EXPECT_EQ(m_lookedUp, std::vector<std::string>{"ann@example.com"});
  COrderShare expected;
  expected.Type = 2;
  expected.Account = "abshop";
  expected.MemberId = std::string("{") + kMemberId + "}";
  expected.SenderName = "Ann";
  expected.SenderEmail = "ann@example.com";
  expected.Message = "Look";
  expected.Subject = "Summer";
  expected.AlbumName = "Beach";
  expected.Recipients = {"bob@example.com"};
  EXPECT_EQ(Order.Share, expected);
}

// A refused second Next must not leave the first Next's share behind: the order's share goes back
// to a default COrderShare, not just to type 0.
TEST_F(Step2, ARefusalAfterAnEarlierShareLeavesNothingToShare) {
  StoreShare({1, 1, "Ann", "ann@example.com", "", "", "", "bob@example.com"});
  Start();
  ASSERT_EQ(m_page.OnNext(), CPageMove::Forward());
  ASSERT_EQ(Order.Share.Type, 1);
  // A single word with sharing with others ticked, so the recipients check refuses.
  m_page.TextEdited(EStep2Text::ShareTo, "nobody");
  EXPECT_EQ(m_page.OnNext(), CPageMove::StayHere());
  EXPECT_EQ(Order.Share, COrderShare{});
}

// Entries typed on the page, not the store, are what Next looks up and saves; the recipients text
// is stored raw with its trailing CRLF, and the context's form and the order get the same values.
TEST_F(Step2, TypedEntriesAreWhatNextLooksUpAndSaves) {
  Start();
  m_page.ShareTypeChosen(1);
  m_page.ShareWithOthersClicked(true);
  m_page.TextEdited(EStep2Text::Email, "cy@example.org");
  m_page.TextEdited(EStep2Text::AlbumName, "Trip");
  m_page.TextEdited(EStep2Text::SenderName, "Cy");
  m_page.TextEdited(EStep2Text::Subject, "Hi");
  m_page.TextEdited(EStep2Text::Message, "See");
  m_page.TextEdited(EStep2Text::ShareTo, "dee@example.org\r\n");
  m_page.TextEdited(EStep2Text::SpecialInstructions, "Glossy please");
  ASSERT_EQ(m_page.OnNext(), CPageMove::Forward());
  EXPECT_EQ(m_lookedUp, std::vector<std::string>{"cy@example.org"});

  // Read back from the store rather than the page, to show that Next wrote it.
  const COrderForm stored = COrderForm::Read(Store);
  EXPECT_EQ(stored.Share,
            (CShareEntries{1, 1, "Cy", "cy@example.org", "See", "Hi", "Trip", "dee@example.org\r\n"}));
  EXPECT_EQ(stored.SpecialInstructions, "Glossy please");
  EXPECT_EQ(Context.Form.Share, stored.Share);
  EXPECT_EQ(Order.SpecialInstructions, "Glossy please");
}

// ---- what is kept between activations ----

TEST_F(Step2, ShareIsReloadedButInstructionsAndTheHiddenBoxKeepThePagesValues) {
  // Only SpecialInstructions is written, so the share section is empty on the first activation.
  COrderForm earlier;
  earlier.SpecialInstructions = "from an earlier order";
  ASSERT_TRUE(earlier.WriteKeys(Store, {"SpecialInstructions"}));
  Start();
  // A new run starts with an empty field and the box off; the order holds what was stored.
  EXPECT_EQ(m_view.Shown.SpecialInstructions, "");
  EXPECT_FALSE(m_view.Shown.RetainIcc);
  EXPECT_EQ(Order.SpecialInstructions, "from an earlier order");

  // The instructions, the box and an album name are changed on the page, then Back saves the box
  // as 1.
  m_page.TextEdited(EStep2Text::SpecialInstructions, "Matte");
  m_page.RetainIccClicked(true);
  m_page.TextEdited(EStep2Text::AlbumName, "typed, then gone back");
  ASSERT_EQ(m_page.OnBack(), CPageMove::Back());
  EXPECT_EQ(COrderForm::Read(Store).RetainICC, 1);
  // Something else changes the stored share meanwhile.
  StoreShare({2, 0, "", "", "", "", "Other album", ""});

  // Re-activation keeps the page's own instructions and box, but rereads the share from the store,
  // so the album typed before Back is replaced.
  m_page.OnActivate();
  EXPECT_EQ(m_view.Shown.SpecialInstructions, "Matte");
  EXPECT_TRUE(m_view.Shown.RetainIcc);
  EXPECT_EQ(m_view.Shown.Share.AlbumName, "Other album");
  EXPECT_EQ(m_view.Shown.Share.Type, 2);
}

// ---- the CD offer ----

struct CCDCase {
  const char* Name;
  bool Offered;
  bool ChosenByDefault;
  int Stored;  // -1: nothing stored
  // Count expected both on the view and on the order.
  int Expected;
  // Count times 250 pennies shown in dollars: 3 × 250 = 750 shows as 7.50, and 999 × 250 = 249750
  // shows as 2497.50.
  std::string Subtotal;
};
void PrintTo(const CCDCase& c, std::ostream* os) { *os << c.Name; }

class CDOffer : public Step2, public ::testing::WithParamInterface<CCDCase> {};

// Without an offer the count is 0 and the offer hidden, whatever the store holds.
TEST_P(CDOffer, CountComesFromTheStoreOrTheOffersDefault) {
  const CCDCase& c = GetParam();
  if (c.Offered) OfferCD(250, c.ChosenByDefault);
  if (c.Stored >= 0) WriteDefaultCDQuantity(Store, c.Stored);
  Start();
  EXPECT_EQ(m_view.CDShown, c.Offered);
  EXPECT_EQ(m_view.Shown.CDQuantity, c.Expected);
  EXPECT_EQ(Order.CDQuantity, c.Expected);
  EXPECT_EQ(m_view.Subtotal, c.Subtotal);
}

// A stored 5000 is brought down to 999, the top of the range the RefusedCount message names, and a
// stored 0 beats a default that would choose one.
INSTANTIATE_TEST_SUITE_P(
    Step2, CDOffer,
    ::testing::Values(CCDCase{"NotOfferedIsZeroWhateverIsStored", false, true, 4, 0, "0.00"},
                      CCDCase{"ChosenByDefaultWithNothingStored", true, true, -1, 1, "2.50"},
                      CCDCase{"NotChosenByDefaultWithNothingStored", true, false, -1, 0, "0.00"},
                      CCDCase{"StoredCountWinsOverTheDefault", true, true, 0, 0, "0.00"},
                      CCDCase{"StoredCountOfThree", true, false, 3, 3, "7.50"},
                      CCDCase{"StoredCountPastTheRangeIsBroughtIn", true, false, 5000, 999, "2497.50"}),
    [](const auto& info) { return std::string(info.param.Name); });

// 1299 pennies show as 12.99; the tool tip puts a bold CD heading and a line break before the
// description, with '&', '<' and '>' turned into entities, and the label keeps its padding before
// the dollar sign.
TEST_F(Step2, OfferedCDShowsItsPriceAndEscapedDescription) {
  OfferCD(1299, false);
  Catalog.CDOffer.Description = "Photos & <more>";
  Start();
  EXPECT_EQ(m_view.SubtotalLabel, "Subtotal:       $");
  EXPECT_EQ(m_view.CDPrice, "12.99");
  EXPECT_EQ(m_view.CDToolTip, "<b>CD</b><br>Photos &amp; &lt;more&gt;");
}

// Without an offer, Next and Back still write the instructions and the retain box but leave the
// cdqty key out.
TEST_F(Step2, WithoutACDOfferTheStoredCountIsNotWritten) {
  Start();
  EXPECT_FALSE(m_view.CDShown);
  m_page.OnNext();
  m_page.OnBack();
  EXPECT_FALSE(Store.Has(kOrderFormSection, "cdqty"));
  EXPECT_TRUE(Store.Has(kOrderFormSection, "SpecialInstructions"));
  EXPECT_TRUE(Store.Has(kOrderFormSection, "RetainICC"));
}

// Each accepted edit reprices at once, 2 × 250 = 500 pennies shown as 5.00, and Back stores 2 both
// in the store and in the context's form.
TEST_F(Step2, TypedCountPricesTheOrderAndIsSaved) {
  OfferCD(250, false);
  Start();
  m_page.TextEdited(EStep2Text::CDQuantity, "2");
  EXPECT_EQ(Order.CDQuantity, 2);
  EXPECT_EQ(m_view.Subtotal, "5.00");
  ASSERT_EQ(m_page.OnBack(), CPageMove::Back());
  EXPECT_EQ(COrderForm::Read(Store).cdqty, 2);
  EXPECT_EQ(Context.Form.cdqty, 2);
}

// Before OnActivate, count edits change nothing, valid or not, and raise no message.
TEST_F(Step2, CountEditsBeforeTheFirstActivationAreIgnored) {
  OfferCD(250, false);
  m_page.OnInitialise();
  m_page.TextEdited(EStep2Text::CDQuantity, "7");
  m_page.TextEdited(EStep2Text::CDQuantity, "x");
  EXPECT_EQ(Order.CDQuantity, 0);
  EXPECT_TRUE(Ui.Messages.empty());
}

struct CRefusedCountCase {
  const char* Name;
  std::string Typed;
  // Warning text expected for the typed entry.
  std::string Message;
};
void PrintTo(const CRefusedCountCase& c, std::ostream* os) { *os << c.Name; }

class RefusedCount : public Step2, public ::testing::WithParamInterface<CRefusedCountCase> {};

// 100 is typed first, so after the refusal the page puts 100 back in the field, keeps it on the
// order, leaves the subtotal at 100 × 250 = 25000 pennies, focuses the field and saves 100 on
// Back.
TEST_P(RefusedCount, IsToldAndTheFieldShowsTheCountCharged) {
  OfferCD(250, false);
  Start();
  m_page.TextEdited(EStep2Text::CDQuantity, "100");
  m_page.TextEdited(EStep2Text::CDQuantity, GetParam().Typed);
  EXPECT_EQ(Ui.Texts(), std::vector<std::string>{GetParam().Message});
  EXPECT_EQ(Ui.Messages[0].Icon, EMsgIcon::Warning);
  EXPECT_EQ(Order.CDQuantity, 100);
  EXPECT_EQ(m_view.Shown.CDQuantity, 100);
  EXPECT_EQ(m_view.Subtotal, "250.00");
  EXPECT_TRUE(m_view.CDFocused);
  m_page.OnBack();
  EXPECT_EQ(COrderForm::Read(Store).cdqty, 100);
}

// Above 999 gets the range message; a minus sign, trailing letters or an empty field get the
// positive-integer message.
INSTANTIATE_TEST_SUITE_P(
    Step2, RefusedCount,
    ::testing::Values(CRefusedCountCase{"AThousand", "1000", "Please enter an integer between 0 and 999."},
                      CRefusedCountCase{"Negative", "-1", "Please enter a positive integer."},
                      CRefusedCountCase{"Letters", "2x", "Please enter a positive integer."},
                      CRefusedCountCase{"Empty", "", "Please enter a positive integer."}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- the registration page ----

struct CRegistrationCase {
  const char* Name;
  std::string Host;
  bool Secure;
  std::string Account;
  std::string Url;
};
void PrintTo(const CRegistrationCase& c, std::ostream* os) { *os << c.Name; }

class Registration : public Step2, public ::testing::WithParamInterface<CRegistrationCase> {};

// RegisterClicked builds the address from the web-service host, with any port as given, a scheme
// chosen by Secure, a fixed path and query, and the account percent-encoded at the end.
TEST_P(Registration, OpensTheMembersPageOnTheWebServiceHost) {
  const CRegistrationCase& c = GetParam();
  Context.Placement.WebService.Host = c.Host;
  Context.Placement.WebService.Secure = c.Secure;
  Context.MemberAccount = c.Account;
  Start();
  m_page.RegisterClicked();
  EXPECT_EQ(m_view.Opened, std::vector<std::string>{c.Url});
}

// In the third case '&' becomes %26, '=' %3D, a space %20 and '#' %23, so the account stays one
// query value.
INSTANTIATE_TEST_SUITE_P(
    Step2, Registration,
    ::testing::Values(CRegistrationCase{"PlainHost", "ws.example", false, "abshop",
                                        "http://ws.example/orvanet/register.aspx?RegSrc=3&cl=abshop"},
                      CRegistrationCase{"SecureHostWithPort", "ws.example:8443", true, "ab-12",
                                        "https://ws.example:8443/orvanet/register.aspx?RegSrc=3&cl=ab-12"},
                      CRegistrationCase{
                          "AccountCannotAddQueryFields", "ws.example", true, "a&b=c #d",
                          "https://ws.example/orvanet/register.aspx?RegSrc=3&cl=a%26b%3Dc%20%23d"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
