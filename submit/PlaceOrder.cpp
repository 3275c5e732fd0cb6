// Places an order: payment, preparation, upload loop with the timed retry box, submission, outcome.
#include "submit/PlaceOrder.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include "app/Config.h"
#include "app/DayLog.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "model/Session.h"
#include "net/ProxyClient.h"
#include "net/WebServices.h"
#include "platform/IniFile.h"
#include "platform/ProfileStore.h"
#include "platform/UserInterface.h"
#include "rules/XmlWriter.h"
#include "submit/ExportOrder.h"
#include "submit/OrderDocument.h"
#include "submit/UploadPrep.h"

namespace {

// Text A of a session whose payment went through. The file keeps its layout; only the meaning of
// this otherwise unused text is ours.
constexpr const char* kPaidMarker = "paid";
// Separates the three gateway texts that RecordPaymentInSession joins in text B;
// PaymentFromSession splits at the first two occurrences, so any later occurrence stays inside the
// transaction code.
constexpr char kFieldSeparator = '\x1f';

// Each byte goes through unsigned char before std::tolower, so bytes above 127 never reach it as
// negative values; characters the current C locale does not treat as letters are left as they are.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Photo names on the server are NewOrderId's text in lower case.
std::string NewLowerId() { return Lower(NewOrderId()); }

// Splits text at line breaks, strips trailing carriage returns and spaces, and drops lines left
// empty; e.g. "a@x \r\n\r\nb@y" gives {"a@x", "b@y"}. ShareUploadedAlbum reads Share/ShareTo with
// it, one recipient per line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace

// Reads the proxy settings afresh on every call and gives the caller the configured user. The
// client is pointed at Profile/CaFile, which is empty when unset. Port(secure) picks the plain or
// the secure port. OpenSession's code is returned as it is, 0 meaning open.
int OpenProxySession(CProxyClient& client, std::string& user, bool secure) {
  const CProxySessionSettings s = CProxySessionSettings::Read();
  user = s.m_user;
  client.SetCaFile(CIniFile(GetProfilePath()).GetString(kProxyCaFileSection, kProxyCaFileKey, ""));
  return client.OpenSession(s.m_server, CProxySessionSettings::kPath, CProxySessionSettings::kHostAuthorization,
                            s.m_group, s.m_name, s.m_password, s.Port(secure), secure);
}

// Only the exact marker counts; any other text A, the empty one included, means no payment is
// recorded.
bool SessionRecordsPayment(const CLMSession& session) { return session.TextA == kPaidMarker; }

// Overwrites both texts; e.g. status "OK", details "Approved" and code "123" are stored as "OK",
// "Approved" and "123" joined by the separator.
void RecordPaymentInSession(CLMSession& session, const CPaymentOutcome& outcome) {
  session.TextA = kPaidMarker;
  session.TextB = outcome.billingStatus + kFieldSeparator + outcome.transactionDetails + kFieldSeparator +
                  outcome.transactionCode;
}

// An empty outcome comes back both when no payment is recorded and when text B holds fewer than
// two separators, so a damaged record reads as a payment without gateway texts.
CPaymentOutcome PaymentFromSession(const CLMSession& session) {
  CPaymentOutcome outcome;
  if (!SessionRecordsPayment(session)) return outcome;
  const std::string& b = session.TextB;
  const std::size_t first = b.find(kFieldSeparator);
  const std::size_t second = first == std::string::npos ? std::string::npos : b.find(kFieldSeparator, first + 1);
  if (second == std::string::npos) return outcome;
  // Trace for "A|B|C" with | as the separator: first = 1 and second = 3, giving "A", then
  // substr(2, 1) = "B", then "C".
  outcome.billingStatus = b.substr(0, first);
  outcome.transactionDetails = b.substr(first + 1, second - first - 1);
  outcome.transactionCode = b.substr(second + 1);
  return outcome;
}

// The session file is CLMSession's file name in the program folder.
COrderPlacement::COrderPlacement(CCatalog& catalog, COrder& order, CProfileStore& store, CUserInterface& ui,
                                 CXConnectSettings& xconnect)
    : m_catalog(catalog),
      m_order(order),
      m_store(store),
      m_ui(ui),
      m_xconnect(xconnect),
      m_sessionPath(GetAppFolder() + CLMSession::kFileName) {}

// Without an observer, reporting a step does nothing.
void COrderPlacement::Step(EPlacementStep step, int count) {
  if (m_observer) m_observer(step, count);
}

// A payment is needed only when a card number was entered, the catalog's merchant is enabled and
// the accepted cards allow card details for the chosen delivery (OrderForm/pickup, where nonzero
// means pickup).
bool COrderPlacement::PaymentNeeded() const {
  const bool pickup = m_store.GetInt("OrderForm", "pickup", 0) != 0;
  return !m_order.Card.Number.empty() && m_catalog.Merchant.Enabled != 0 &&
         CardDetailsAllowed(m_catalog.CardsAccepted, pickup);
}

// The charge is built from the catalog's merchant credentials, the order's card, the total in
// pennies and the customer's stored entries. The gateway client is made from profile.ini on each
// call. TakePayment fills m_payment, and its verdict is returned.
bool COrderPlacement::TakeCardPayment() {
  const std::unique_ptr<CCardGatewayClient> client = GatewayClientFromProfile(CIniFile(GetProfilePath()));
  CPaymentRequest request;
  request.loginId = m_catalog.Merchant.LoginID;
  request.transactionKey = m_catalog.Merchant.TransactionKey;
  request.captureMethod = m_catalog.Merchant.CaptureMethod;
  request.card = {m_order.Card.Number, m_order.Card.ExpiryMonthIndex, m_order.Card.ExpiryYearIndex,
                  m_order.Card.SecurityCode};
  request.totalPennies = m_order.Totals.Total;
  request.customer = ReadPaymentCustomer(m_store);
  return TakePayment(*client, request, m_payment, m_ui);
}

// Builds the upload list with the profile's sample-photo, sepia and share settings. PlaceOrder
// then moves that list into the session. A negative result from CreateUploadList is shown to the
// customer and returns false.
bool COrderPlacement::PrepareUploads() {
  m_ui.ShowProgress(kPreparingText);
  m_ui.SetProgress(0, 100);
  SUploadSettings settings;
  settings.samplePhotos = GetSamplePhotos() != 0;
  settings.sepia = {GetSepiaHue(), GetSepiaSaturation()};
  settings.shareChoice = m_store.GetInt("Share", "Type", 0);
  CUploadPreparation preparation(m_order, m_catalog.Products, m_ui, settings);
  if (preparation.CreateUploadList() < 0) {
    m_ui.MessageBox(kPreparationErrorText, kProgramTitle, EMsgButtons::Ok, EMsgIcon::Error);
    return false;
  }
  m_ui.SetProgress(100, 100);
  return true;
}

// An already stored document is reused, whether it came from the payment write or from an earlier
// pass, so retries keep the time stamp of the first build. The file is saved only when the
// document is built here.
void COrderPlacement::EnsureOrderDocument() {
  CLMSession& session = m_order.Session;
  if (!session.OrderDocument.empty()) return;
  session.OrderDocument =
      BuildOrderDocument(m_catalog, m_order, COrderFormValues::Read(m_store), m_payment, std::time(nullptr));
  session.Save(m_sessionPath);
  Step(EPlacementStep::kDocumentStored);
}

// Undoes the wait cursor and progress that PlaceOrder shows, and clears m_busy. Every return after
// m_busy is set goes through here, so the placement can run again.
void COrderPlacement::EndPlacement() {
  m_ui.HideProgress();
  m_ui.EndWaitCursor();
  m_busy = false;
}

int COrderPlacement::PlaceOrder() {
  // Re-entry guard: a call made while a placement runs returns -1 at once. Events are pumped
  // during the upload, so such a call can happen.
  if (m_busy) return -1;
  m_busy = true;
  m_succeeded = false;
  m_uploadedThisRun = 0;
  LogPrintf("Placing New Order");
  m_ui.BeginWaitCursor();
  m_ui.ShowProgress("Please Wait...");
  m_ui.SetProgress(0, 100);

  CLMSession& session = m_order.Session;
  // A session whose payment is recorded and whose files are listed is the same order placed
  // again (the Done page's "Resubmit" in the same run): it is never charged or prepared twice.
  const bool resubmission = m_order.Resubmission || (SessionRecordsPayment(session) && !session.Items.empty());
  if (!resubmission) {
    m_payment = {};
    // The print files are made before the card is charged, and the session file receives the
    // upload list together with the payment record in one write: a paid order is never left in a
    // session file without its items (such a file is discarded at the next start).
    if (!PrepareUploads()) {
      EndPlacement();
      return -1;
    }
    // PaymentNeeded is checked first, so an order that needs no payment never contacts the
    // gateway.
    if (PaymentNeeded() && !TakeCardPayment()) {
      // Nothing was charged: the print files made for this attempt are not kept.
      for (const auto& item : m_order.Uploads) {
        std::error_code ec;
        std::filesystem::remove(item->UploadFile, ec);
      }
      m_order.Uploads.clear();
      EndPlacement();
      return -1;
    }
    // The upload list moves from the order into the session. The moved-from vector is then cleared
    // so that it is surely empty.
    session.Items = std::move(m_order.Uploads);
    m_order.Uploads.clear();
    // In stand-alone mode nothing is written to the session file here; the order is exported below
    // instead.
    if (!m_xconnect.m_enable) {
      // Payment record, upload list and order document reach the file in one write, so a paid
      // order can always be placed again from the file alone.
      if (!m_payment.billingStatus.empty() || !m_payment.transactionCode.empty()) {
        // A payment is marked only when the gateway returned a status or a transaction code.
        // Otherwise text A is left as it was.
        RecordPaymentInSession(session, m_payment);
      }
      // The coupon use is reported only after the order is accepted, so it travels with the file.
      session.CouponCode = m_order.CouponCodeUsed;
      session.CouponAmount = m_order.CouponItemsUsed;
      // The document is built with the payment just taken, so EnsureOrderDocument finds it and
      // neither rebuilds nor saves it.
      session.OrderDocument = BuildOrderDocument(m_catalog, m_order, COrderFormValues::Read(m_store), m_payment,
                                                 std::time(nullptr));
      session.Save(m_sessionPath);
      Step(EPlacementStep::kPaid);
      Step(EPlacementStep::kDocumentStored);
    }
  } else {
    // A resubmission takes its payment texts from the session instead of charging. The session's
    // coupon is used only when this run has none of its own.
    m_payment = PaymentFromSession(session);
    if (m_order.CouponCodeUsed.empty()) {
      m_order.CouponCodeUsed = session.CouponCode;
      m_order.CouponItemsUsed = session.CouponAmount;
    }
  }

  // Stand-alone mode exports the order and returns 1 whatever the export gives. Succeeded tells
  // whether ExportOrder returned 1.
  if (m_xconnect.m_enable) {
    m_succeeded = ExportOrder(m_catalog, m_order, COrderFormValues::Read(m_store), m_xconnect, m_ui,
                              std::time(nullptr), GetProfilePath()) == 1;
    m_ui.SetProgress(100, 100);
    EndPlacement();
    return 1;
  }

  // Each pass opens new server sessions. UploadPhotos skips items already marked uploaded, so a
  // retry sends only what is left. The order number is cleared so that a failed pass shows none.
  for (;;) {
    m_ui.ShowProgress(kUploadingText);
    m_ui.SetProgress(0, 100);
    m_orderNumber.clear();
    EnsureOrderDocument();
    std::string album = session.OrderId;
    if (!UploadPhotos(album)) {
      LogPrintf("Error Uploading Photos");
    } else if (!SubmitOrderToServer(album)) {
      LogPrintf("Error Submitting Order");
    } else {
      m_succeeded = true;
      // Sharing runs only after a successful submission, and only when Share/Type is nonzero.
      if (m_store.GetInt("Share", "Type", 0) != 0) ShareUploadedAlbum(album);
      break;
    }
    bool answered = true;
    // The box gets a 60-second timeout with IDRETRY as its timed answer and a countdown line. Any
    // answer other than IDRETRY ends the loop.
    const int answer = m_ui.TimedMessageBox(kSubmitProblemText, "Lumora", EMsgButtons::RetryCancel,
                                            EMsgIcon::Error, kRetryTimeoutMs, IDRETRY, kRetryCountdownFormat,
                                            answered);
    if (answer != IDRETRY) {
      // Whatever failed, the order stays in the session file for the next start.
      RecordOrderOutcome(false, "", session, m_sessionPath, CIniFile(GetProfilePath()));
      break;
    }
  }
  EndPlacement();
  return 1;
}

// Uses the session's order id as the album name, creating the id first when there is none. The
// album is then created, with an existing one accepted, and each unsent item is sent. Any server
// error closes the session and returns false. Items already sent stay marked, so a retry continues
// from the rest.
bool COrderPlacement::UploadPhotos(std::string& album) {
  CLMSession& session = m_order.Session;
  CProxyClient client;
  std::string user;
  LogPrintf("Opening Session");
  const int opened = OpenProxySession(client, user, false);
  if (opened != 0) {
    LogPrintf("OpenSession ret = %d", opened);
    return false;
  }
  // The id is saved to the file before it is used, so retries and a later start reuse the same
  // album.
  if (session.OrderId.empty()) session.SaveOrderIdIfEmpty(m_sessionPath);
  album = session.OrderId;

  LogPrintf("Create Album %s", album.c_str());
  const int made = client.AddAlbum(user, album, album, "", kAlbumExpirySeconds, "");
  if (made != 0 && made != kAlbumExists) {
    LogPrintf("AddAlbum ret = %d", made);
    client.CloseSession();
    return false;
  }

  const long long total = TotalUploadSize(session.Items);
  // The byte total is logged truncated to int.
  LogPrintf("Total Upload File Size = %d", static_cast<int>(total));
  SUploadSettings settings;
  settings.samplePhotos = GetSamplePhotos() != 0;
  settings.sepia = {GetSepiaHue(), GetSepiaSaturation()};
  CUploadPreparation preparation(m_order, m_catalog.Products, m_ui, settings);
  long long sent = 0;
  // Walks the items from last to first. Index i is the position that SaveItemUploaded marks in the
  // file.
  for (std::size_t i = session.Items.size(); i-- > 0;) {
    CUploadItem& item = *session.Items[i];
    if (!item.Uploaded) {
      if (item.PhotoName.empty()) {
        // A photo name is made once and saved at once, so a retry reuses it. The DeletePhoto below
        // then removes any photo left under that name before it is added again.
        item.PhotoName = NewLowerId();
        session.Save(m_sessionPath);
      }
      LogPrintf("Adding Photo = %s, %s", item.FileName.c_str(), item.PhotoName.c_str());
      const std::string notes = item.CopyOfOriginal ? "<copyoforiginal>1</copyoforiginal>" : "";
      client.DeletePhoto(user, album, item.PhotoName);
      const int added = client.AddPhoto(user, album, item.PhotoName, item.FileName, notes);
      if (added != 0) {
        LogPrintf("AddPhoto ret = %d", added);
        client.CloseSession();
        return false;
      }
      // Reduction and rebuilding happen after AddPhoto and before AttachImage sends
      // item.UploadFile.
      if (item.NeedsReduction) preparation.ReduceOriginal(item);
      if (item.Rebuild) preparation.RebuildPrintFile(item);
      int result = client.AttachImage(user, album, item.PhotoName, -1, -1, 0, true, item.UploadFile, nullptr,
                                      nullptr, true);
      // CheckImage runs only when the attach succeeded. Either failure deletes the photo, so the
      // next try starts again from AddPhoto.
      if (result != 0) {
        LogPrintf("AttachImage ret = %d", result);
      } else if ((result = client.CheckImage(user, album, item.PhotoName, 0)) != 0) {
        LogPrintf("CheckImage ret = %d", result);
      }
      if (result != 0) {
        client.DeletePhoto(user, album, item.PhotoName);
        client.CloseSession();
        return false;
      }
      LogPrintf("Attach Image OK");
      // Item i is marked uploaded in the file before the step is reported, so a stop after this
      // point never sends it again.
      session.SaveItemUploaded(m_sessionPath, i);
      Step(EPlacementStep::kItemUploaded, ++m_uploadedThisRun);
    }
    sent += item.FileSize;
    // Progress counts every item, whether already uploaded or just sent, rounded to the nearest
    // percent; e.g. 333 of 1000 bytes gives (33300 + 500) / 1000 = 33. A zero total shows 100.
    const long long percent = total > 0 ? (sent * 100 + total / 2) / total : 100;
    m_ui.SetProgress(percent, 100);
    m_ui.PumpEvents();
  }
  client.CloseSession();
  LogPrintf("Session Closed");
  return true;
}

// Opens a secure session and creates the order from the stored document. It then adds one job per
// item not marked Share, in reverse order, and submits. After that it logs the order with masked
// card details, reports coupon use and records success with the number and time. CreateOrder and
// SubmitOrder failures are recorded as failed outcomes. A failure to open returns false without
// recording anything.
bool COrderPlacement::SubmitOrderToServer(const std::string& album) {
  CLMSession& session = m_order.Session;
  CProxyClient client;
  std::string user;
  LogPrintf("Opening Secure Session");
  if (OpenProxySession(client, user, true) != 0) return false;

  const CIniFile profileIni(GetProfilePath());
  const int created = client.CreateOrder(user, "", session.OrderDocument);
  if (created != 0) {
    LogPrintf("CreateOrder ret = %d", created);
    RecordOrderOutcome(false, "", session, m_sessionPath, profileIni);
    client.CloseSession();
    return false;
  }
  for (std::size_t i = session.Items.size(); i-- > 0;) {
    const CUploadItem& item = *session.Items[i];
    if (item.Share) continue;  // shared only, not printed
    LogPrintf("Adding Job %d: %s, %d, %s", static_cast<int>(i), item.PhotoName.c_str(), item.Quantity,
              item.ProductName.c_str());
    client.AddJob(album, item.PhotoName, item.Quantity, item.ProductName);
    LogPrintf("Job Added OK");
  }
  Step(EPlacementStep::kOrderCreated);
  std::string orderId;
  const int submitted = client.SubmitOrder(orderId);
  if (submitted != 0) {
    LogPrintf("SubmitOrder ret = %d", submitted);
    RecordOrderOutcome(false, "", session, m_sessionPath, profileIni);
    client.CloseSession();
    return false;
  }
  Step(EPlacementStep::kOrderSubmitted);
  CWebServices services = WebServicesFromProfile(CIniFile(GetProfilePath()));
  // The order is logged with the web services only outside stand-alone mode.
  if (!m_xconnect.m_enable) services.LogLumoraOrder(orderId, user, MaskCardDetails(session.OrderDocument));
  LogPrintf("Order Submitted OK");
  // Coupon use is reported only after the server has accepted the order, and only when items were
  // covered by it.
  if (m_order.CouponItemsUsed > 0) UseCoupon(services, m_ui, m_order.CouponCodeUsed, user, m_order.CouponItemsUsed);
  LogPrintf("Closing Secure Session");
  client.CloseSession();

  m_orderTime = FormatLocalTime(std::time(nullptr), "%B %d, %Y at %I:%M%p");
  m_orderNumber = orderId;
  RecordOrderOutcome(true, orderId, session, m_sessionPath, profileIni);
  LogPrintf("Order Complete");
  return true;
}

// Copies the uploaded album into the share account linked to the profile's user. It takes the
// title and mail texts from the store's Share section and mails each recipient line of
// Share/ShareTo.
void COrderPlacement::ShareUploadedAlbum(const std::string& album) {
  CWebServices services = WebServicesFromProfile(CIniFile(GetProfilePath()));
  const std::string user = GetProfileUser();
  CAlbumCopy copy;
  copy.shareAccount = services.GetABAcctForLMAcct(user);
  copy.orderAccount = user;
  copy.uploadAlbum = album;
  copy.albumTitle = m_store.GetString("Share", "AlbumName", "");
  copy.memberId = m_memberId;
  CAlbumMail mail;
  mail.account = copy.shareAccount;
  mail.senderEmail = m_store.GetString("Share", "Email", "");
  mail.senderName = m_store.GetString("Share", "Name", "");
  mail.subject = m_store.GetString("Share", "Subject", "");
  mail.message = m_store.GetString("Share", "Message", "");
  ShareAlbum(services, m_ui, copy, mail, Lines(m_store.GetString("Share", "ShareTo", "")));
}

// Returns false without asking when no valid saved session exists, and No deletes the saved
// session. Yes clears the in-memory session and loads the file. The order is marked as a
// resubmission only when loading succeeds.
bool OfferResubmission(COrder& order, CUserInterface& ui, const std::string& sessionPath) {
  if (!CheckSavedSessionAtStart(sessionPath, order.Session)) return false;
  if (ui.MessageBox(kResubmitQuestion, kProgramTitle, EMsgButtons::YesNo, EMsgIcon::Question) != IDYES) {
    DeleteSavedSession(sessionPath, order.Session);
    return false;
  }
  order.Session.Reset(false);
  if (!order.Session.Load(sessionPath)) return false;
  order.Resubmission = true;
  return true;
}
