// Places an order: payment, preparation, upload loop with the timed retry box, submission, outcome.
#include "submit/OrderPlacement.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "appcore/Config.h"
#include "model/Catalog.h"
#include "model/LMSession.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "net/ProxyClient.h"
#include "net/Transport.h"
#include "net/WebServices.h"
#include "platform/IniFile.h"
#include "platform/LogSink.h"
#include "platform/UserInterface.h"
#include "rules/XmlWriter.h"
#include "submit/ExportOrder.h"
#include "submit/OrderDocument.h"
#include "submit/Pumping.h"
#include "submit/UploadPreparation.h"

namespace {

// Text A of a session whose payment step is settled (the payment went through, or the customer
// chose not to charge again), and of one whose charge was sent without a recorded answer. The file
// keeps its layout; only the meaning of this otherwise unused text is ours.
constexpr const char* kPaidMarker = "paid";
constexpr const char* kChargingMarker = "charging";
constexpr char kFieldSeparator = '\x1f';
constexpr std::size_t kInvoiceLength = 20;

// An item whose image may be on its way to the server carries this bit in its item value, written
// to the session file before the image is sent. The item value is a number that the file carries
// for each item without a meaning of its own, so the layout stays as it is and older files (value
// 0) read as "never sent"; the bit leaves any other use of the value alone. The photo name cannot
// serve: the upload preparation gives every item one long before anything is sent.
constexpr std::int32_t kItemSendBegun = 0x10000;

// Transport failures after which the request cannot have reached the gateway.
bool RequestNeverLeft(unsigned error) {
  return error == kTransportInitFailed || error == kTransportBadRequest || error == kTransportConnectFailed ||
         error == kTransportTlsFailed;
}

std::string FormatText(const char* format, const std::string& value) {
  std::string text = format;
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string NewLowerId() { return Lower(NewOrderId()); }

// Deletes the files made for a list of upload items and empties it.
void DiscardUploadFiles(std::vector<std::unique_ptr<CUploadItem>>& items) {
  for (const auto& item : items)
    if (item) DeleteUploadFile(item->UploadFile);
  items.clear();
}

std::string ReadProxyCaFile(const CIniFile& profileIni) {
  return profileIni.GetString(kProxyCaFileSection, kProxyCaFileKey, "");
}

// The order's figures as the session file keeps them with the order.
void RecordTotals(CLMSession& session, const COrderTotals& totals) {
  session.PromotionDiscount = totals.Discount;
  session.Shipping = totals.Shipping;
  session.Tax = totals.Tax;
  session.Subtotal = totals.Subtotal;
  session.Total = totals.Total;
  session.Copies = totals.Copies;
}

// The order that a saved session holds, as the export reads it: one photo per print file that the
// session names, with that print's quantity, and the figures recorded with the order (what was
// charged). false when the session names no print, or when a print's product is no longer the
// catalog's product of its slot: its job would go to the lab under another product.
bool RestoreExportOrder(const CLMSession& session, const CCatalog& catalog, COrder& order) {
  for (const auto& entry : session.Items) {
    const CUploadItem& item = *entry;
    if (item.Share || IsOriginalCopy(item)) continue;
    const int slot = item.Slot;
    if (slot < 0 ||
        static_cast<std::size_t>(slot) >= std::min<std::size_t>(catalog.Products.size(), CPhoto::kSlots))
      return false;
    const CProduct* product = catalog.Products[static_cast<std::size_t>(slot)].get();
    if (!product || product->Name != item.ProductName) return false;
    auto photo = std::make_unique<CPhoto>(item.Photo);
    photo->Quantity.fill(0);
    photo->PrintFile.fill({});
    photo->Quantity[slot] = item.Photo.Quantity[slot];
    photo->PrintFile[slot] = item.UploadFile;
    photo->SourcePath = item.SourcePath;
    order.Photos.push_back(std::move(photo));
  }
  if (order.Photos.empty()) return false;
  order.CDQuantity = session.CDQuantity;
  order.CouponCodeUsed = session.CouponCode;
  order.CouponItemsUsed = session.CouponAmount;
  order.Priced = PricedOrderOf(catalog, order);
  COrderTotals& totals = order.Priced.Totals;
  totals.Discount = session.PromotionDiscount;
  totals.Shipping = session.Shipping;
  totals.Tax = session.Tax;
  totals.Subtotal = session.Subtotal;
  totals.Total = session.Total;
  totals.Copies = session.Copies;
  return true;
}

}  // namespace

CProxySessionSettings ReadProxySessionSettings() {
  CProxySessionSettings s;
  s.User = GetProfileUser();
  s.Server = GetProfileServer();
  s.StdPort = GetStdPort();
  s.SslPort = GetSSLPort();
  s.Group = GetOrderGroup();
  s.Name = GetOrderName();
  s.Password = GetOrderPassword();
  return s;
}

int OpenProxySession(CProxyClient& client, std::string& user, bool secure) {
  const CProxySessionSettings s = ReadProxySessionSettings();
  user = s.User;
  return OpenProxySession(client, s, ReadProxyCaFile(CIniFile(GetProfilePath())), secure);
}

bool SessionRecordsPayment(const CLMSession& session) { return session.TextA == kPaidMarker; }

void RecordPaymentInSession(CLMSession& session, const CPaymentOutcome& outcome) {
  session.TextA = kPaidMarker;
  session.TextB = outcome.BillingStatus + kFieldSeparator + outcome.TransactionDetails + kFieldSeparator +
                  outcome.TransactionCode;
}

std::string OrderInvoiceNumber(const CLMSession& session) {
  return session.OrderId.substr(0, kInvoiceLength);
}

void RecordChargeUnderWay(CLMSession& session, const std::string& invoice) {
  session.TextA = kChargingMarker;
  session.TextB = invoice;
}

bool SessionRecordsChargeUnderWay(const CLMSession& session) { return session.TextA == kChargingMarker; }

std::string ChargeUnderWayInvoice(const CLMSession& session) {
  return SessionRecordsChargeUnderWay(session) ? session.TextB : std::string();
}

CPaymentOutcome PaymentFromSession(const CLMSession& session) {
  CPaymentOutcome outcome;
  if (!SessionRecordsPayment(session)) return outcome;
  const std::string& b = session.TextB;
  const std::size_t first = b.find(kFieldSeparator);
  const std::size_t second =
      first == std::string::npos ? std::string::npos : b.find(kFieldSeparator, first + 1);
  if (second == std::string::npos) return outcome;
  outcome.BillingStatus = b.substr(0, first);
  outcome.TransactionDetails = b.substr(first + 1, second - first - 1);
  outcome.TransactionCode = b.substr(second + 1);
  return outcome;
}

CPlacementSettings ReadPlacementSettings() {
  CPlacementSettings settings;
  settings.ProfileIniPath = GetProfilePath();
  const CIniFile profileIni(settings.ProfileIniPath);
  settings.Proxy = ReadProxySessionSettings();
  settings.ProxyCaFile = ReadProxyCaFile(profileIni);
  settings.Gateway = ReadGatewaySettings(profileIni);
  settings.WebService = ReadWebServiceSettings(profileIni);
  settings.Xconnect = CXConnectSettings::Read();
  settings.SamplePhotos = GetSamplePhotos() != 0;
  settings.Sepia = {GetSepiaHue(), GetSepiaSaturation()};
  settings.SessionPath = GetAppFolder() + CLMSession::kFileName;
  return settings;
}

COrderPlacement::COrderPlacement(CCatalog& catalog, COrder& order, COrderForm form,
                                 CPlacementSettings settings, CUserInterface& ui, CLogSink& log,
                                 CPlacementClients clients)
    : m_catalog(catalog),
      m_order(order),
      m_form(std::move(form)),
      m_settings(std::move(settings)),
      m_ui(ui),
      m_log(log),
      m_clients(std::move(clients)) {}

int COrderPlacement::OpenSession(CProxyClient& client, bool secure) {
  if (m_clients.OpenProxySession) return m_clients.OpenProxySession(client, secure);
  return OpenProxySession(client, m_settings.Proxy, m_settings.ProxyCaFile, secure);
}

CWebServices COrderPlacement::WebServices() const {
  return m_clients.WebServices ? m_clients.WebServices() : CWebServices(m_settings.WebService);
}

void COrderPlacement::RecordOutcome(bool success, const std::string& confirmation) {
  RecordOrderOutcome(success, confirmation, m_order.Session, m_settings.SessionPath,
                     CIniFile(m_settings.ProfileIniPath));
}

void COrderPlacement::Step(EPlacementStep step, int count) {
  if (m_observer) m_observer(step, count);
}

bool COrderPlacement::PaymentNeeded() const {
  const bool pickup = m_form.pickup != 0;
  return !m_form.Card.Number.empty() && m_catalog.Merchant.Enabled != 0 &&
         CardDetailsAllowed(m_catalog.CardsAccepted, pickup);
}

COrderPlacement::ECharge COrderPlacement::TakeCardPayment(bool repeat) {
  // The card and total come from the session, where they were stored with the charge under way:
  // a repeat after a restart has nothing else.
  const CLMSession& session = m_order.Session;
  const std::unique_ptr<CCardGatewayClient> client =
      m_clients.Gateway ? m_clients.Gateway() : MakeGatewayClient(m_settings.Gateway);
  CPaymentRequest request;
  request.LoginId = m_catalog.Merchant.LoginID;
  request.TransactionKey = m_catalog.Merchant.TransactionKey;
  request.CaptureMethod = m_catalog.Merchant.CaptureMethod;
  request.Card = {session.CardNumber, session.ExpiryMonthIndex, session.ExpiryYearIndex,
                  session.CardSecurityCode};
  request.TotalPennies = session.Total;
  request.Customer = PaymentCustomerFrom(m_form);
  request.InvoiceNumber = ChargeUnderWayInvoice(session);
  request.Repeat = repeat;
  ECharge charge = ECharge::kApproved;
  if (!TakePayment(*client, request, m_payment, m_ui, m_log)) {
    // Only a whole refusal, or a request that never left this machine, settles that nothing was
    // charged. An error page, an unknown code or a reply cut short may stand for a charge that
    // went through: it is handled as a lost answer.
    const bool refused =
        client->ReplyIsRefusal() || (!client->TransportOk() && RequestNeverLeft(client->LastSystemError()));
    charge = refused ? ECharge::kRefused : ECharge::kNoAnswer;
    if (!refused && client->TransportOk())
      m_log.Printf("The payment gateway's reply (HTTP status %d) is not a whole answer",
                   client->HttpStatus());
  }
  // Once the gateway has answered, the security code has done its work: the session keeps none.
  // Without an answer it stays, for the repeat of the charge that may follow.
  if (charge == ECharge::kApproved || client->ReplyIsRefusal()) {
    m_gatewayAnswered = true;
    m_order.Session.CardSecurityCode.clear();
  }
  return charge;
}

bool COrderPlacement::SaveSession() {
  m_sessionUnsaved = !m_order.Session.Save(m_settings.SessionPath);
  if (m_sessionUnsaved) m_log.Printf("Saving the order session failed: %s", m_settings.SessionPath.c_str());
  return !m_sessionUnsaved;
}

void COrderPlacement::DiscardUnchargedAttempt(bool fileWritten) {
  // Nothing was charged: the print files and the session file of this attempt are not kept. A
  // file that this attempt could not write is not its own and stays.
  CLMSession& session = m_order.Session;
  DiscardUploadFiles(session.Items);
  session.TextA.clear();
  session.TextB.clear();
  session.OrderDocument.clear();
  if (!fileWritten) return;
  std::error_code ec;
  if (std::filesystem::is_regular_file(m_settings.SessionPath, ec))
    std::filesystem::remove(m_settings.SessionPath, ec);
}

bool COrderPlacement::ChargeNewOrder() {
  CLMSession& session = m_order.Session;
  // The charge is recorded as under way, with everything needed to place the order or to repeat
  // the charge from the file alone, before it is sent: a stop between the gateway's approval and
  // the next write then leads to a question instead of a second charge. What cannot be recorded
  // is not charged.
  if (session.OrderId.empty()) session.OrderId = NewLowerId();
  session.CardNumber = m_form.Card.Number;
  session.CardType = m_form.Card.Type;
  session.ExpiryMonthIndex = m_form.Card.ExpiryMonthIndex;
  session.ExpiryYearIndex = m_form.Card.ExpiryYearIndex;
  session.CardSecurityCode = m_form.Card.SecurityCode;
  RecordTotals(session, m_order.Priced.Totals);
  RecordChargeUnderWay(session, OrderInvoiceNumber(session));
  session.OrderDocument = BuildOrderDocument(m_catalog, m_order, m_form, {}, std::time(nullptr));
  if (!SaveSession()) {
    const std::string folder = std::filesystem::path(m_settings.SessionPath).parent_path().string();
    DiscardUnchargedAttempt(false);
    m_ui.MessageBox(FormatText(kSessionNotSavedText, folder), kProgramTitle, EMsgButtons::Ok,
                    EMsgIcon::Error);
    return false;
  }
  Step(EPlacementStep::kChargeRecorded);
  switch (TakeCardPayment(false)) {
    case ECharge::kApproved:
      Step(EPlacementStep::kChargeApproved);
      return true;
    case ECharge::kRefused:
      DiscardUnchargedAttempt(true);
      return false;
    case ECharge::kNoAnswer:
      // The charge may have gone through: the session file keeps it under way, and placing the
      // order again asks before charging.
      m_log.Printf("No answer from the payment gateway for invoice %s",
                   ChargeUnderWayInvoice(session).c_str());
      Step(EPlacementStep::kChargeUnsettled);
      return false;
  }
  return false;
}

bool COrderPlacement::SettleChargeUnderWay() {
  CLMSession& session = m_order.Session;
  const std::string invoice = ChargeUnderWayInvoice(session);
  m_log.Printf("Charge under way for invoice %s has no recorded answer", invoice.c_str());
  if (m_ui.MessageBox(FormatText(kChargeUnderWayQuestion, invoice), kProgramTitle, EMsgButtons::YesNo,
                      EMsgIcon::Question) == IDYES) {
    if (TakeCardPayment(true) != ECharge::kApproved)
      return false;  // still under way; the card client told why
  } else {
    m_payment = {};
    m_payment.TransactionDetails = FormatText(kPaymentUnconfirmedFormat, invoice);
    m_log.Printf("%s", m_payment.TransactionDetails.c_str());
  }
  RecordPaymentInSession(session, m_payment);
  session.OrderDocument = AddPaymentToOrderDocument(session.OrderDocument, m_payment);
  // A failed write is tried again before the upload (the retry path); the payment itself is known.
  if (SaveSession()) Step(EPlacementStep::kPaid);
  return true;
}

CUploadSettings COrderPlacement::UploadSettings() const {
  CUploadSettings settings;
  settings.SamplePhotos = m_settings.SamplePhotos;
  settings.Sepia = m_settings.Sepia;
  settings.ShareChoice = m_order.Share.Type;
  settings.FileFolder = m_settings.PendingFolder;
  return settings;
}

bool COrderPlacement::PrepareUploads() {
  m_ui.ShowProgress(kPreparingText);
  m_ui.SetProgress(0, 100);
  CUploadPreparation preparation(m_order, m_catalog.Products, m_ui, UploadSettings(), m_log);
  if (preparation.CreateUploadList() < 0) {
    m_ui.MessageBox(kPreparationErrorText, kProgramTitle, EMsgButtons::Ok, EMsgIcon::Error);
    return false;
  }
  m_ui.SetProgress(100, 100);
  return true;
}

bool COrderPlacement::EnsureOrderDocument() {
  CLMSession& session = m_order.Session;
  if (!session.OrderDocument.empty()) return true;
  session.OrderDocument = BuildOrderDocument(m_catalog, m_order, m_form, m_payment, std::time(nullptr));
  if (!SaveSession()) return false;
  Step(EPlacementStep::kDocumentStored);
  return true;
}

void COrderPlacement::EndPlacement() {
  m_ui.HideProgress();
  m_ui.EndWaitCursor();
  m_busy = false;
}

int COrderPlacement::PlaceOrder() {
  if (m_busy) return -1;
  m_busy = true;
  m_succeeded = false;
  m_gatewayAnswered = false;
  m_uploadedThisRun = 0;
  m_log.Printf("Placing New Order");
  m_ui.BeginWaitCursor();
  m_ui.ShowProgress("Please Wait...");
  m_ui.SetProgress(0, 100);

  CLMSession& session = m_order.Session;
  // A session whose payment is recorded (or whose charge is under way) and whose files are listed
  // is the same order placed again (the Done page's "Resubmit", or a payment without an answer, in
  // the same run): it is never charged or prepared twice.
  const bool resubmission =
      m_order.Resubmission ||
      ((SessionRecordsPayment(session) || SessionRecordsChargeUnderWay(session)) && !session.Items.empty());
  if (!resubmission) {
    m_payment = {};
    // A stand-alone order goes to its order folder: a folder that cannot take it is refused before
    // anything is prepared or charged.
    if (m_settings.Xconnect.Enable && !ExportFolderUsable(m_settings.Xconnect.Folder)) {
      m_ui.MessageBox(FormatText(kExportFolderUnusableFormat, m_settings.Xconnect.Folder), kProgramTitle,
                      EMsgButtons::Ok, EMsgIcon::Error);
      EndPlacement();
      return -1;
    }
    // The print files are made before the card is charged, and the session file receives the
    // upload list before the charge is sent: a paid order is never left in a session file without
    // its items (such a file is discarded at the next start).
    if (!PrepareUploads()) {
      EndPlacement();
      return -1;
    }
    // The files of an earlier attempt that this new order replaces go once the file names the new ones.
    std::vector<std::unique_ptr<CUploadItem>> replaced = std::move(session.Items);
    session.Items = std::move(m_order.Uploads);
    m_order.Uploads.clear();
    // The coupon use is reported only after the order is accepted, so it travels with the file.
    session.CouponCode = m_order.CouponCodeUsed;
    session.CouponAmount = m_order.CouponItemsUsed;
    if (PaymentNeeded() && !ChargeNewOrder()) {
      // A session file that could not be written still names the earlier files.
      if (!m_sessionUnsaved) DiscardUploadFiles(replaced);
      EndPlacement();
      return -1;
    }
    // Payment record, upload list and order document reach the file in one write, so a paid
    // order can always be placed (or written to the order folder) again from the file alone.
    if (!m_payment.BillingStatus.empty() || !m_payment.TransactionCode.empty()) {
      RecordPaymentInSession(session, m_payment);
    } else {
      session.TextA.clear();
      session.TextB.clear();
    }
    if (m_settings.Xconnect.Enable) RecordTotals(session, m_order.Priced.Totals);
    session.OrderDocument = BuildOrderDocument(m_catalog, m_order, m_form, m_payment, std::time(nullptr));
    // A failed write is tried again before the upload (the retry path); once charged, the order
    // goes on from what is known here.
    if (SaveSession()) {
      Step(EPlacementStep::kPaid);
      Step(EPlacementStep::kDocumentStored);
    }
    DiscardUploadFiles(replaced);
  } else {
    if (SessionRecordsChargeUnderWay(session) && !SettleChargeUnderWay()) {
      EndPlacement();
      return -1;
    }
    m_payment = PaymentFromSession(session);
    if (m_order.CouponCodeUsed.empty()) {
      m_order.CouponCodeUsed = session.CouponCode;
      m_order.CouponItemsUsed = session.CouponAmount;
    }
  }

  if (m_settings.Xconnect.Enable) {
    // An order placed again is written from the session file alone: the prints it names (remade
    // when gone) and the figures recorded with it.
    COrder kept;
    const int exportNumber = m_settings.Xconnect.CurrentOrderNum;
    const bool ready = !resubmission || (MakeFilesReady() && RestoreExportOrder(session, m_catalog, kept));
    m_succeeded = ready && ExportOrder(m_catalog, resubmission ? kept : m_order, m_form, m_settings.Xconnect,
                                       m_ui, std::time(nullptr), m_settings.ProfileIniPath) == 1;
    if (m_succeeded) {
      // The order is in the order folder: neither the session file nor its print files stay, and
      // the last order's outcome no longer shows an earlier failure.
      RecordOutcome(true, std::to_string(exportNumber));
    } else {
      // The order and its payment stay in the session file, offered again at the next start.
      if (m_sessionUnsaved) SaveSession();
      m_log.Printf("Writing the order to %s failed; the order is kept", m_settings.Xconnect.Folder.c_str());
      m_ui.MessageBox(FormatText(kExportFailedFormat, m_settings.Xconnect.Folder), kProgramTitle,
                      EMsgButtons::Ok, EMsgIcon::Error);
      RecordOutcome(false, "");
    }
    m_ui.SetProgress(100, 100);
    EndPlacement();
    return 1;
  }

  for (;;) {
    m_ui.ShowProgress(kUploadingText);
    m_ui.SetProgress(0, 100);
    m_orderNumber.clear();
    std::string album = session.OrderId;
    // Nothing goes to the server while the session file is behind: a stop would lose what it sent.
    if ((m_sessionUnsaved && !SaveSession()) || !EnsureOrderDocument()) {
      m_log.Printf("Error Saving Order Session");
    } else if (!MakeFilesReady()) {
      // Retrying cannot bring a photo back: the order waits in the session file for a later try.
      RecordOutcome(false, "");
      break;
    } else if (!UploadPhotos(album)) {
      m_log.Printf("Error Uploading Photos");
    } else if (!SubmitOrderToServer(album)) {
      m_log.Printf("Error Submitting Order");
    } else {
      m_succeeded = true;
      if (m_order.Share.Type != 0) ShareUploadedAlbum(album);
      break;
    }
    bool answered = true;
    const int answer =
        m_ui.TimedMessageBox(kSubmitProblemText, "Lumora", EMsgButtons::RetryCancel, EMsgIcon::Error,
                             kRetryTimeoutMs, IDRETRY, kRetryCountdownFormat, answered);
    if (answer != IDRETRY) {
      // Whatever failed, the order stays in the session file for the next start.
      RecordOutcome(false, "");
      break;
    }
  }
  EndPlacement();
  return 1;
}

void COrderPlacement::KeepReplacement(const std::string& previousFile) {
  if (previousFile.empty()) return;
  // Until the session file names the new file, the old one is what a later start would send.
  if (SaveSession()) DeleteUploadFile(previousFile);
}

bool COrderPlacement::MakeFilesReady() {
  CLMSession& session = m_order.Session;
  CUploadPreparation preparation(m_order, m_catalog.Products, m_ui, UploadSettings(), m_log);
  for (const auto& entry : session.Items) {
    CUploadItem& item = *entry;
    if (item.Uploaded) continue;
    // A file cleaned away or damaged since it was made is remade from the photo.
    if (!UploadFileUsable(item)) item.Rebuild = 1;
    std::string previous;
    if (item.Rebuild) {
      if (!preparation.RestoreUploadFile(item, previous)) {
        m_log.Printf("Can't rebuild %s from %s", item.UploadFile.c_str(), item.SourcePath.c_str());
        char text[1200];
        std::snprintf(text, sizeof text, kPhotoMissingFormat, item.SourcePath.c_str());
        m_ui.MessageBox(text, kProgramTitle, EMsgButtons::Ok, EMsgIcon::Error);
        return false;
      }
      KeepReplacement(previous);
    }
    if (item.NeedsReduction && preparation.ReduceOriginal(item, previous)) KeepReplacement(previous);
  }
  return true;
}

bool COrderPlacement::UploadPhotos(std::string& album) {
  CLMSession& session = m_order.Session;
  CProxyClient client;
  const std::string& user = m_settings.Proxy.User;
  m_log.Printf("Opening Session");
  const int opened = OpenSession(client, false);
  if (opened != 0) {
    m_log.Printf("OpenSession ret = %d", opened);
    return false;
  }
  if (session.OrderId.empty() && !session.SaveOrderIdIfEmpty(m_settings.SessionPath)) {
    m_sessionUnsaved = true;
    m_log.Printf("Saving the order session failed: %s", m_settings.SessionPath.c_str());
    client.CloseSession();
    return false;
  }
  album = session.OrderId;

  m_log.Printf("Create Album %s", album.c_str());
  const int made = client.AddAlbum(user, album, album, "", kAlbumExpirySeconds, "");
  if (made != 0 && made != kAlbumExists) {
    m_log.Printf("AddAlbum ret = %d", made);
    client.CloseSession();
    return false;
  }

  const long long total = TotalUploadSize(session.Items);
  m_log.Printf("Total Upload File Size = %d", static_cast<int>(total));
  long long sent = 0;
  // A failed write of the session file stops the round: the retry box follows.
  auto stop = [&client]() {
    client.CloseSession();
    return false;
  };
  for (std::size_t i = session.Items.size(); i-- > 0;) {
    CUploadItem& item = *session.Items[i];
    // One item's requests run beside the window's thread, which lets the window's events through
    // meanwhile: a slow link never freezes the window.
    const auto sendItem = [&]() -> bool {
      const int position = m_uploadedThisRun + 1;
      // An item whose sending had begun may have reached the server just before the program
      // stopped: the server is asked before its image is sent again.
      const bool arrived = (item.ItemValue & kItemSendBegun) != 0 && !item.PhotoName.empty() &&
                           client.CheckImage(user, album, item.PhotoName, 0) == 0;
      if (arrived) {
        m_log.Printf("Image already on the server = %s, %s", item.FileName.c_str(), item.PhotoName.c_str());
      } else {
        if (item.PhotoName.empty()) {
          item.PhotoName = NewLowerId();
          if (!SaveSession()) return false;
        }
        m_log.Printf("Adding Photo = %s, %s", item.FileName.c_str(), item.PhotoName.c_str());
        const std::string notes = item.CopyOfOriginal ? "<copyoforiginal>1</copyoforiginal>" : "";
        client.DeletePhoto(user, album, item.PhotoName);
        const int added = client.AddPhoto(user, album, item.PhotoName, item.FileName, notes);
        if (added != 0) {
          m_log.Printf("AddPhoto ret = %d", added);
          return false;
        }
        item.ItemValue |= kItemSendBegun;
        if (!SaveSession()) return false;
        Step(EPlacementStep::kItemSending, position);
        int result = client.AttachImage(user, album, item.PhotoName, -1, -1, 0, true, item.UploadFile,
                                        nullptr, nullptr, true);
        if (result != 0) {
          m_log.Printf("AttachImage ret = %d", result);
        } else if ((result = client.CheckImage(user, album, item.PhotoName, 0)) != 0) {
          m_log.Printf("CheckImage ret = %d", result);
        }
        if (result != 0) {
          client.DeletePhoto(user, album, item.PhotoName);
          return false;
        }
        m_log.Printf("Attach Image OK");
        Step(EPlacementStep::kItemSent, position);
      }
      item.Uploaded = 1;
      if (!SaveSession()) return false;
      Step(EPlacementStep::kItemUploaded, ++m_uploadedThisRun);
      return true;
    };
    if (!item.Uploaded && !WhilePumping(m_ui, sendItem)) return stop();
    sent += item.FileSize;
    const long long percent = total > 0 ? (sent * 100 + total / 2) / total : 100;
    m_ui.SetProgress(percent, 100);
    m_ui.PumpEvents();
  }
  client.CloseSession();
  m_log.Printf("Session Closed");
  return true;
}

bool COrderPlacement::SubmitOrderToServer(const std::string& album) {
  CLMSession& session = m_order.Session;
  CProxyClient client;
  const std::string& user = m_settings.Proxy.User;
  std::string orderId;
  // The order's requests run beside the window's thread, which lets the window's events through.
  const bool submitted = WhilePumping(m_ui, [&]() -> bool {
    m_log.Printf("Opening Secure Session");
    if (OpenSession(client, true) != 0) return false;

    const int created = client.CreateOrder(user, "", session.OrderDocument);
    if (created != 0) {
      m_log.Printf("CreateOrder ret = %d", created);
      RecordOutcome(false, "");
      client.CloseSession();
      return false;
    }
    for (std::size_t i = session.Items.size(); i-- > 0;) {
      const CUploadItem& item = *session.Items[i];
      if (item.Share) continue;  // shared only, not printed
      m_log.Printf("Adding Job %d: %s, %d, %s", static_cast<int>(i), item.PhotoName.c_str(), item.Quantity,
                   item.ProductName.c_str());
      client.AddJob(album, item.PhotoName, item.Quantity, item.ProductName);
      m_log.Printf("Job Added OK");
    }
    Step(EPlacementStep::kOrderCreated);
    const int answer = client.SubmitOrder(orderId);
    if (answer != 0) {
      m_log.Printf("SubmitOrder ret = %d", answer);
      RecordOutcome(false, "");
      client.CloseSession();
      return false;
    }
    Step(EPlacementStep::kOrderSubmitted);
    if (!m_settings.Xconnect.Enable)
      WebServices().LogLumoraOrder(orderId, user, MaskCardDetails(session.OrderDocument));
    m_log.Printf("Order Submitted OK");
    return true;
  });
  if (!submitted) return false;
  if (m_order.CouponItemsUsed > 0) {
    CWebServices services = WebServices();
    UseCoupon(services, m_ui, m_order.CouponCodeUsed, user, m_order.CouponItemsUsed);
  }
  m_log.Printf("Closing Secure Session");
  client.CloseSession();

  m_orderTime = FormatLocalTime(std::time(nullptr), kOrderTimeFormat);
  m_orderNumber = orderId;
  RecordOutcome(true, orderId);
  m_log.Printf("Order Complete");
  return true;
}

void COrderPlacement::ShareUploadedAlbum(const std::string& album) {
  // The share the order carries was set up when the member was found: its account, member id and
  // the recipients that were checked (none unless the customer asked to share with others).
  const COrderShare& share = m_order.Share;
  CWebServices services = WebServices();
  CAlbumCopy copy;
  copy.ShareAccount = share.Account;
  copy.OrderAccount = m_settings.Proxy.User;
  copy.UploadAlbum = album;
  copy.AlbumTitle = share.AlbumName;
  copy.MemberId = share.MemberId;
  CAlbumMail mail;
  mail.Account = share.Account;
  mail.SenderEmail = share.SenderEmail;
  mail.SenderName = share.SenderName;
  mail.Subject = share.Subject;
  mail.Message = share.Message;
  ShareAlbum(services, m_ui, copy, mail, share.Recipients);
}

namespace {
// The card's last four digits as the customer knows them from the card itself.
std::string CardEnding(const std::string& number) {
  return number.substr(number.size() - std::min<std::size_t>(number.size(), 4));
}

// The customer declined the saved order at sessionPath. An order that was (or may have been)
// charged is worth a second look: says so and asks again, No being the default. true keeps it.
bool KeepChargedOrder(CUserInterface& ui, const std::string& sessionPath, CLogSink* log) {
  CLMSession saved;
  if (!saved.Load(sessionPath)) return false;
  const bool paid = SessionRecordsPayment(saved);
  if (!paid && !SessionRecordsChargeUnderWay(saved)) return false;
  const std::string invoice = OrderInvoiceNumber(saved);
  const std::string amount = FormatPrice(saved.Total, false, true);
  std::string text = paid ? kDiscardPaidOrderQuestion : kDiscardChargedOrderQuestion;
  for (const std::string& value : {CardEnding(saved.CardNumber), amount, invoice})
    text = FormatText(text.c_str(), value);
  // Only a Yes to discarding throws the paid order away: No, Enter on the default, Escape and a box
  // closed without an answer all keep it.
  if (ui.MessageBoxWithDefault(text, kProgramTitle, EMsgButtons::YesNo, EMsgIcon::Warning, IDNO) != IDYES)
    return true;
  if (log != nullptr) {
    log->Printf("The customer discarded the saved order of invoice %s (%s %s); the lab never received it",
                invoice.c_str(), paid ? "paid" : "charge unconfirmed,", amount.c_str());
  }
  return false;
}
}  // namespace

bool OfferResubmission(COrder& order, CUserInterface& ui, const std::string& sessionPath, CLogSink* log) {
  if (!CheckSavedSessionAtStart(sessionPath, order.Session)) return false;
  if (ui.MessageBox(kResubmitQuestion, kProgramTitle, EMsgButtons::YesNo, EMsgIcon::None) != IDYES &&
      !KeepChargedOrder(ui, sessionPath, log)) {
    DeleteSavedSession(sessionPath, order.Session);
    return false;
  }
  order.Session.Reset(false);
  if (!order.Session.Load(sessionPath)) return false;
  order.Resubmission = true;
  return true;
}
