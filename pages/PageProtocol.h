// The wizard's page protocol and the requests a page makes of its sheet, free of any window system.
#pragma once

#include <string>

// Buttons a page offers on the sheet; combine with |.
enum EWizardButtons : unsigned {
  kWizardBack = 1,
  kWizardNext = 2,
  kWizardFinish = 4,
};

// The sheet's navigation buttons, for showing or hiding one.
enum class ENavButton { Back, Next, Cancel, Finish };

// What Back or Next asks of the sheet: stay, the page before or after, or a page by its index.
struct CPageMove {
  enum EKind { Stay, Previous, Following, ToPage };
  EKind Kind = Following;
  int Page = -1;  // for ToPage

  static CPageMove StayHere() { return {Stay, -1}; }
  static CPageMove Back() { return {Previous, -1}; }
  static CPageMove Forward() { return {Following, -1}; }
  static CPageMove To(int index) { return {ToPage, index}; }
  bool operator==(const CPageMove&) const = default;
};

// The four requests a page makes of the sheet it lives on.
class CSheetRequests {
 public:
  virtual ~CSheetRequests() = default;
  // The buttons offered (enabled): any of kWizardBack, kWizardNext, kWizardFinish.
  virtual void SetWizardButtons(unsigned buttons) = 0;
  virtual void SetFinishText(const std::string& text) = 0;
  virtual void ShowButton(ENavButton button, bool show) = 0;
  // Makes the page with this index current at once when the sheet is open, else its start page.
  virtual void SetActivePage(int index) = 0;
  // Holds the sheet busy (or releases one hold) while a page works or asks a question outside one
  // of the sheet's own calls: an order being placed, a question raised by a control. While held,
  // Back, Next, Finish, Cancel and the close box are refused, and a request for another page (the
  // "return to start" another program may send among them) waits until the last hold ends.
  virtual void HoldBusy(bool hold) = 0;
};

// Holds a sheet busy for the life of the object.
class CSheetBusy {
 public:
  explicit CSheetBusy(CSheetRequests& sheet) : m_sheet(sheet) { m_sheet.HoldBusy(true); }
  ~CSheetBusy() { m_sheet.HoldBusy(false); }
  CSheetBusy(const CSheetBusy&) = delete;
  CSheetBusy& operator=(const CSheetBusy&) = delete;

 private:
  CSheetRequests& m_sheet;
};

// One page of the sheet. The sheet calls these; a page answers and uses CSheetRequests.
class CPageProtocol {
 public:
  virtual ~CPageProtocol() = default;
  // Once, before the first activation.
  virtual void OnInitialise() {}
  // Each time the page becomes current; every page accepts.
  virtual bool OnActivate() { return true; }
  // Before another page becomes current: false keeps this one.
  virtual bool OnDeactivate() { return true; }
  // The sheet leaves this page whatever the page would answer (another program asked for the
  // Welcome page): the page gives up, silently, whatever OnDeactivate would refuse for. By default
  // the page is asked as usual and its answer ignored.
  virtual void OnAbandon() { OnDeactivate(); }
  virtual CPageMove OnBack() { return CPageMove::Back(); }
  virtual CPageMove OnNext() { return CPageMove::Forward(); }
  // Finish pressed: true lets the sheet close.
  virtual bool OnFinish() { return true; }
  // Cancel, Escape or the window's close box: true lets the sheet close.
  virtual bool OnQueryCancel() { return true; }
};
