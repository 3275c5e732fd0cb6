// Order placement: payment, print files, upload into a server album, the order with its jobs, and
// resubmission.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "appcore/Config.h"
#include "image/PhotoEdit.h"
#include "model/OrderForm.h"
#include "net/CardGatewayClient.h"
#include "net/ProxySession.h"
#include "net/WebServices.h"

class CCatalog;
class COrder;
class CLMSession;
class CLogSink;
class CProxyClient;
class CUserInterface;
struct CUploadSettings;

// Texts the customer sees during placement.
inline constexpr const char* kPreparingText = "Preparing photos for upload, please wait...";
inline constexpr const char* kUploadingText = "Uploading photos and order, please wait...";
inline constexpr const char* kPreparationErrorText =
    "Error preparing photos.  Try re-selecting photos and products.";
inline constexpr const char* kSubmitProblemText = "There was a Problem Submitting your Order";
inline constexpr const char* kRetryCountdownFormat = "\n\n...We will retry in %lu sec";
inline constexpr const char* kResubmitQuestion =
    "Your last print order was not submitted succesfully.  Resubmit now?";
// Asked when the customer answers No to kResubmitQuestion for a saved order whose card payment went
// through; the %s are, in order, the card's last four digits, the amount and the invoice number.
// Yes keeps the order and sends it again; No, the default, discards it.
inline constexpr const char* kDiscardPaidOrderQuestion =
    "Your card ending in %s was charged %s for this order (invoice %s), but the lab has not received "
    "it.\n\nDiscard the order anyway?\n\nYes: the order is discarded and nothing will be printed; quote "
    "the invoice number to ask for a refund.\nNo: the order is kept and sent to the lab now, without "
    "charging your card again.";
// The same for a saved order whose charge was sent to the gateway without a recorded answer.
inline constexpr const char* kDiscardChargedOrderQuestion =
    "Your card ending in %s may have been charged %s for this order (invoice %s), but the lab has not "
    "received it.\n\nDiscard the order anyway?\n\nYes: the order is discarded and nothing will be "
    "printed; quote the invoice number to ask for a refund of any charge.\nNo: the order is kept and sent "
    "to the lab now; you will be asked before the payment is tried again.";
// A photo that an unsent file of the order must be remade from is gone or unreadable (its path).
inline constexpr const char* kPhotoMissingFormat =
    "The photo %s of your order cannot be found or read. The order is kept: put the photo back and send "
    "the order again.";
// How the time an order went through is shown to the customer.
inline constexpr const char* kOrderTimeFormat = "%B %d, %Y at %I:%M%p";
inline constexpr int kRetryTimeoutMs = 60000;
inline constexpr int kAlbumExpirySeconds = 604800;
inline constexpr int kAlbumExists = -19;  // AddAlbum's answer for an album made earlier (accepted)

// profile.ini key naming the CA file that a private order server's certificate is checked against.
inline constexpr const char* kProxyCaFileSection = "Profile";
inline constexpr const char* kProxyCaFileKey = "CaFile";

// Opens client's session on the order server with profile.ini's settings (user, server, ports,
// account group, name and password, CA file); user receives Profile/User. 0 when open. The
// session itself is opened by net's OpenProxySession with these values.
int OpenProxySession(CProxyClient& client, std::string& user, bool secure);

// Asked on a resubmission whose session records a charge sent to the gateway without a recorded
// answer; %s is the order's invoice number. Yes charges again with that number, No places the
// order without a new charge.
inline constexpr const char* kChargeUnderWayQuestion =
    "Your card may already have been charged for this order: Lumora stopped before the payment "
    "gateway's answer was recorded.\n\nTry the payment again?\n\nYes: the payment is sent again with this "
    "order's invoice number, %s. The gateway recognises a repeat of a recent payment and does not charge "
    "it twice, but a payment made more than a few minutes ago may be charged again.\nNo: the order is sent "
    "without a new payment, and the lab checks your payment against that invoice number.";
// Told when the order cannot be saved before the card is charged; %s is the folder.
inline constexpr const char* kSessionNotSavedText =
    "Your order could not be saved in the folder %s, so your card has not been charged and nothing "
    "was sent.\n\nPlease make sure that the disk has free space and that the folder can be written "
    "to, then place the order again.";
// Transaction details of an order placed after the customer chose not to charge again; %s is the
// invoice number.
inline constexpr const char* kPaymentUnconfirmedFormat = "Payment Unconfirmed: invoice %s";

// The steps after which the session file is known to hold a new state (or, for kChargeApproved
// and kItemSent, after which the server holds a state that the file does not show yet), for
// observers (progress reports, and tests that stop the process at each of them).
enum class EPlacementStep {
  kChargeRecorded,   // the upload list, card, totals and a charge under way (with the order's
                     // invoice number) are in the session file; the charge not yet sent
  kChargeApproved,   // the gateway approved the charge; the session file still shows it under way
  kChargeUnsettled,  // no whole answer came from the gateway (none at all, an error page, an unknown
                     // code or a reply cut short); the session file keeps the charge under way
  kPaid,             // the payment is recorded in the session file, with the upload list
  kDocumentStored,   // the order document is stored in the session file (a new order stores it in
                     // the same write as the payment, so this follows kPaid at once)
  kItemSending,      // the item is marked as being sent in the session file; its image not yet sent
                     // (count = the item's position in this run's uploads, from 1)
  kItemSent,         // the server has the item's image; the item not yet marked uploaded (count as
                     // for kItemSending)
  kItemUploaded,     // one more item is marked uploaded (count = items uploaded in this run)
  kOrderCreated,     // the jobs are assembled; ADDORDER not yet sent
  kOrderSubmitted,   // the server answered ADDORDER; the outcome not yet recorded
};

// Whether the session records a payment already taken for its order (or the customer's choice
// not to charge again). Such a session is placed again without charging: the card is never charged
// twice for one order.
bool SessionRecordsPayment(const CLMSession& session);
// Marks the payment in the session (text A holds the marker, text B the gateway's texts).
void RecordPaymentInSession(CLMSession& session, const CPaymentOutcome& outcome);
// The gateway's texts recorded with the payment.
CPaymentOutcome PaymentFromSession(const CLMSession& session);

// The invoice number sent with every charge of the session's order: the order id's first 20
// characters (the longest invoice number gateways take).
std::string OrderInvoiceNumber(const CLMSession& session);
// Marks a charge as sent to the gateway with no answer recorded yet (text A holds the marker, text
// B the invoice number). A session marked so is resubmitted only after asking the customer.
void RecordChargeUnderWay(CLMSession& session, const std::string& invoice);
bool SessionRecordsChargeUnderWay(const CLMSession& session);
// The invoice number of the charge under way; empty when none is.
std::string ChargeUnderWayInvoice(const CLMSession& session);

// The proxy session settings of profile.ini (Profile/User, Server, ports, account group, name, password).
CProxySessionSettings ReadProxySessionSettings();

// The installation settings a placement works with, read from profile.ini once. Nothing of the
// placement reads profile.ini afterwards; the placement's diagnostic lines go to the log sink it is
// given, which the program switches on or off once at start-up (Debug/DoLog).
struct CPlacementSettings {
  CProxySessionSettings Proxy;  // the order server's session (Profile/User, Server, ports, account)
  std::string ProxyCaFile;      // Profile/CaFile: a private order server's certificate is checked against it
  CGatewaySettings Gateway;     // [Gateway]: the card gateway's URLs and CA file
  CWebServiceSettings WebService;  // [WebService]: the web-service host, its secure flag and CA file
  CXConnectSettings Xconnect;      // [XConnect]: stand-alone mode; its current order number advances
                                   // with every order the placement exports
  bool SamplePhotos = true;        // Profile/SamplePhotos
  CSepiaTone Sepia;                // Sepia/Hue and Sepia/Saturation
  std::string PendingFolder;       // where print files and original copies are made (empty: PendingFolder())
  std::string SessionPath;         // the saved session file
  std::string ProfileIniPath;      // profile.ini, only written to: the order's outcome and the advanced
                                   // stand-alone order number
};
// The settings of profile.ini in the program folder; the session file is the program folder's.
CPlacementSettings ReadPlacementSettings();

// The clients a placement talks through. An empty one is made from the placement settings: the
// proxy session by OpenProxySession with the settings' session values and CA file, the gateway
// client and the web services from the settings' gateway and web-service values.
struct CPlacementClients {
  // Opens client's session on the order server (secure or not); 0 when open.
  std::function<int(CProxyClient& client, bool secure)> OpenProxySession;
  std::function<std::unique_ptr<CCardGatewayClient>()> Gateway;
  std::function<CWebServices()> WebServices;
};

// Places one order of the application's catalog and order with the customer's entries of form (the
// card among them) and the installation settings.
class COrderPlacement {
 public:
  // Diagnostic lines go to log (the program passes the day log).
  COrderPlacement(CCatalog& catalog, COrder& order, COrderForm form, CPlacementSettings settings,
                  CUserInterface& ui, CLogSink& log, CPlacementClients clients = {});

  // Where the saved session lives.
  void SetSessionPath(std::string path) { m_settings.SessionPath = std::move(path); }
  const std::string& SessionPath() const { return m_settings.SessionPath; }
  // Called after each recorded step; count is the number of items uploaded so far for kItemUploaded.
  // The item steps are reported from the helper thread that sends the item while the placement's
  // thread waits for it (and lets the window's events through): the observer must not touch windows.
  void SetStepObserver(std::function<void(EPlacementStep step, int count)> observer) {
    m_observer = std::move(observer);
  }

  // The whole placement. 1 when it ran to the end (successful or cancelled by the customer: see
  // Succeeded), -1 when it did not start: re-entered, payment refused or preparation failed.
  int PlaceOrder();

  // Sends every item not yet uploaded into album (the session's, or a new one stored there).
  bool UploadPhotos(std::string& album);
  // Creates the order with the stored document and one job per order item, submits it, logs it
  // and records the outcome.
  bool SubmitOrderToServer(const std::string& album);

  bool Succeeded() const { return m_succeeded; }
  const std::string& OrderNumber() const { return m_orderNumber; }
  const std::string& OrderTimeText() const { return m_orderTime; }
  const CPaymentOutcome& Payment() const { return m_payment; }
  // Whether the card gateway answered a charge of this placement (approved or refused). From then
  // on the card's security code is no longer kept in the order's session.
  bool GatewayAnswered() const { return m_gatewayAnswered; }
  // The settings placed with; the stand-alone order number has advanced past an exported order.
  const CPlacementSettings& Settings() const { return m_settings; }

 private:
  // What became of a charge: approved (or found approved earlier), refused by the gateway or never
  // sent, or sent without an answer (it may have gone through).
  enum class ECharge { kApproved, kRefused, kNoAnswer };

  bool PaymentNeeded() const;
  ECharge TakeCardPayment(bool repeat);
  bool ChargeNewOrder();
  bool SettleChargeUnderWay();
  void DiscardUnchargedAttempt(bool fileWritten);
  bool SaveSession();
  // Opens client's session on the order server; 0 when open.
  int OpenSession(CProxyClient& client, bool secure);
  CWebServices WebServices() const;
  CUploadSettings UploadSettings() const;
  bool PrepareUploads();
  // Before each round of sending: remakes every unsent file that is missing or unreadable and
  // reduces the original copies that need it. false after telling the customer which photo is gone.
  bool MakeFilesReady();
  // Records an item's new file in the session file, then deletes the file it replaced.
  void KeepReplacement(const std::string& previousFile);
  bool EnsureOrderDocument();
  // Writes the outcome of a submission to profile.ini (and ends the saved session on success).
  void RecordOutcome(bool success, const std::string& confirmation);
  void ShareUploadedAlbum(const std::string& album);
  void Step(EPlacementStep step, int count = 0);
  void EndPlacement();

  CCatalog& m_catalog;
  COrder& m_order;
  const COrderForm m_form;
  CPlacementSettings m_settings;
  CUserInterface& m_ui;
  CLogSink& m_log;
  CPlacementClients m_clients;
  std::function<void(EPlacementStep, int)> m_observer;
  bool m_busy = false;
  bool m_succeeded = false;
  bool m_sessionUnsaved = false;  // the last write of the session file failed
  bool m_gatewayAnswered = false;
  int m_uploadedThisRun = 0;
  std::string m_orderNumber;
  std::string m_orderTime;
  CPaymentOutcome m_payment;
};

// At start (normal mode only): when a valid saved session exists, asks the resubmission question.
// Yes loads it into order.Session and sets the resubmission flag (true is returned); No deletes it.
// A session that records a charge is never deleted on one answer: the customer is told what was
// paid and asked whether to discard it anyway (kDiscardPaidOrderQuestion, kDiscardChargedOrderQuestion);
// No, the default, keeps and resubmits it; only Yes deletes it, and the discard is written to log with
// the invoice number.
bool OfferResubmission(COrder& order, CUserInterface& ui, const std::string& sessionPath,
                       CLogSink* log = nullptr);
