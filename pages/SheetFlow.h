// The wizard sheet without its window: the six pages in order, their captions, the current page, the
// offered and shown buttons and every move between pages.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "pages/PageProtocol.h"

// Indexes of the pages, in the order the sheet holds them.
enum ESheetPage : int {
  kWelcomePage = 0,
  kStep1Page = 1,
  kStep2Page = 2,
  kStep3Page = 3,
  kStep4Page = 4,
  kDonePage = 5,
  kSheetPageCount = 6,
};

// The window title before any page is shown, and each page's title while it is current.
inline constexpr const char* kSheetCaptionBeforePages = "Wizard";
std::string SheetCaption(int page);

// What the sheet's window shows; the flow tells it every change.
class CSheetView {
 public:
  virtual ~CSheetView() = default;
  // Page index becomes the visible page (its presenter has just been activated).
  virtual void ShowPage(int index) = 0;
  // A navigation button's visibility and whether it can be pressed.
  virtual void ShowButton(ENavButton button, bool visible, bool enabled) = 0;
  virtual void SetFinishText(const std::string& text) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // The sheet has ended (Finish, or a confirmed cancel): the window goes away.
  virtual void CloseSheet() = 0;
};

// Holds the pages (owned by the caller) and runs the moves between them. A page's OnInitialise runs
// once, just before its first activation. The Finish button takes the Next button's place while
// Finish is offered. Requests that arrive while a page is answering or holds the sheet busy (a page
// asking for another page, or "return to start" handed in by the window system during a question
// or an upload) are carried out once that answer is in and the hold released, so a move always
// starts from the page that is really current. Meanwhile a press of Back, Next, Finish or Cancel is
// refused: a page's answer is never interrupted by another of its answers.
class CSheetFlow : public CSheetRequests {
 public:
  CSheetFlow() = default;
  CSheetFlow(const CSheetFlow&) = delete;
  CSheetFlow& operator=(const CSheetFlow&) = delete;

  // Pages are added in index order before Open.
  void AddPage(CPageProtocol& page);
  int PageCount() const { return static_cast<int>(m_pages.size()); }
  // The window that shows the sheet; may be set once, before Open.
  void SetView(CSheetView* view);

  // Shows the start page (the Welcome page unless a page was asked for before).
  void Open();
  bool IsOpen() const { return m_open; }
  bool IsClosed() const { return m_closed; }

  // The four buttons. A button that is not offered (or hidden) does nothing.
  void Back();
  void Next();
  void Finish();
  // Cancel button, Escape and the window's close box: true when the sheet closed.
  bool QueryCancel();
  // Makes the Welcome page current from any page (its activation starts the order afresh). The page
  // left cannot refuse (it is abandoned); while the sheet is busy the move waits for the hold to end.
  void ReturnToStart();

  int CurrentPage() const { return m_current; }
  int StartPage() const { return m_start; }
  const std::string& Title() const { return m_title; }
  const std::string& FinishText() const { return m_finishText; }
  unsigned OfferedButtons() const { return m_offered; }
  bool ButtonVisible(ENavButton button) const;
  bool ButtonEnabled(ENavButton button) const;

  // CSheetRequests, for the pages.
  void SetWizardButtons(unsigned buttons) override;
  void SetFinishText(const std::string& text) override;
  void ShowButton(ENavButton button, bool show) override;
  void SetActivePage(int index) override;
  void HoldBusy(bool hold) override;
  // A page answer is under way or a page holds the sheet busy.
  bool IsBusy() const { return m_busy > 0 || m_held > 0; }

 private:
  void Move(const CPageMove& move);
  // Leaves the current page (unless it refuses, or abandoned when forced) and activates index.
  void GoTo(int index, bool forced = false);
  void Activate(int index);
  void Close();
  void ShowButtons();
  // Runs work (which asks the current page) and then the requests that came in meanwhile.
  void Answering(const std::function<void()>& work);
  // Runs the requests that came in while a page was answering.
  void RunPending();

  std::vector<CPageProtocol*> m_pages;
  std::vector<bool> m_initialised;
  CSheetView* m_view = nullptr;
  bool m_open = false;
  bool m_closed = false;
  int m_current = -1;
  int m_start = kWelcomePage;
  int m_busy = 0;                // depth of page answers under way
  int m_held = 0;                // busy holds of the pages
  int m_pendingPage = -1;        // page asked for while busy
  bool m_pendingForced = false;  // that page is the Welcome page of a "return to start"
  std::string m_title = kSheetCaptionBeforePages;
  std::string m_finishText = "Finish";
  unsigned m_offered = 0;
  std::array<bool, 4> m_shown{true, true, true, true};  // Back, Next, Cancel, Finish
};
