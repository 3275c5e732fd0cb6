// The wizard sheet's page flow: captions, lazy initialisation, buttons and the moves between pages.
#include "pages/SheetFlow.h"

#include "platform/UserInterface.h"

namespace {
// Indexed by page number, so it must hold exactly kSheetPageCount suffixes, one per page from
// Welcome to Done.
constexpr const char* kCaptionSuffixes[kSheetPageCount] = {" - Welcome!", " - Step 1", " - Step 2",
                                                           " - Step 3",   " - Step 4", " - Done"};

std::size_t ButtonSlot(ENavButton button) { return static_cast<std::size_t>(button); }
}  // namespace

// Any index outside the pages gives the caption used before the pages exist; page 1, for example,
// gives the program title followed by " - Step 1".
std::string SheetCaption(int page) {
  if (page < 0 || page >= kSheetPageCount) return kSheetCaptionBeforePages;
  return std::string(kProgramTitle) + kCaptionSuffixes[page];
}

// m_pages and m_initialised grow together, so Activate can index both by the same page number.
void CSheetFlow::AddPage(CPageProtocol& page) {
  m_pages.push_back(&page);
  m_initialised.push_back(false);
}

void CSheetFlow::SetView(CSheetView* view) { m_view = view; }

// Runs only once and only with pages. A start page out of range falls back to Welcome. Activating
// inside Answering means a page change asked for during OnInitialise or OnActivate waits until
// activation ends.
void CSheetFlow::Open() {
  if (m_open || m_pages.empty()) return;
  m_open = true;
  if (m_view != nullptr) m_view->SetTitle(m_title);
  ShowButtons();
  Answering([this] { Activate(m_start < PageCount() ? m_start : kWelcomePage); });
}

// Back, Next and Finish do nothing when the sheet is not open, is closed or busy, or the button is
// disabled. The page's answer decides the move.
void CSheetFlow::Back() {
  if (!m_open || m_closed || IsBusy() || !ButtonEnabled(ENavButton::Back)) return;
  Answering([this] { Move(m_pages[m_current]->OnBack()); });
}

void CSheetFlow::Next() {
  if (!m_open || m_closed || IsBusy() || !ButtonEnabled(ENavButton::Next)) return;
  Answering([this] { Move(m_pages[m_current]->OnNext()); });
}

void CSheetFlow::Finish() {
  if (!m_open || m_closed || IsBusy() || !ButtonEnabled(ENavButton::Finish)) return;
  Answering([this] {
    if (m_pages[m_current]->OnFinish()) Close();
  });
}

// Returns true only once the sheet is closed; while busy it just reports the current state.
bool CSheetFlow::QueryCancel() {
  if (!m_open || m_closed || IsBusy()) return m_closed;
  Answering([this] {
    if (m_pages[m_current]->OnQueryCancel()) Close();
  });
  return m_closed;
}

// Forced, so the current page gets OnAbandon and cannot refuse the way OnDeactivate can.
void CSheetFlow::ReturnToStart() {
  if (!m_open || m_closed) return;
  m_pendingPage = kWelcomePage;
  m_pendingForced = true;
  RunPending();
}

bool CSheetFlow::ButtonVisible(ENavButton button) const {
  const bool shown = m_shown[ButtonSlot(button)];
  switch (button) {
    case ENavButton::Next:
      // Next and Finish share one place: offering kWizardFinish shows Finish and hides Next.
      return shown && (m_offered & kWizardFinish) == 0;
    case ENavButton::Finish:
      return shown && (m_offered & kWizardFinish) != 0;
    default:
      return shown;
  }
}

bool CSheetFlow::ButtonEnabled(ENavButton button) const {
  // Any hold disables every button. Cancel and Finish are enabled whenever they are visible.
  if (!ButtonVisible(button) || m_held > 0) return false;
  switch (button) {
    case ENavButton::Back:
      return (m_offered & kWizardBack) != 0;
    case ENavButton::Next:
      return (m_offered & kWizardNext) != 0;
    default:
      return true;
  }
}

void CSheetFlow::SetWizardButtons(unsigned buttons) {
  m_offered = buttons;
  ShowButtons();
}

void CSheetFlow::SetFinishText(const std::string& text) {
  m_finishText = text;
  if (m_view != nullptr) m_view->SetFinishText(text);
}

void CSheetFlow::ShowButton(ENavButton button, bool show) {
  m_shown[ButtonSlot(button)] = show;
  ShowButtons();
}

void CSheetFlow::SetActivePage(int index) {
  if (index < 0 || index >= PageCount()) return;
  // Before Open this only chooses the first page. After it, the move is queued, so a call from
  // inside a page handler runs after that handler returns. A later request replaces an earlier
  // one.
  if (!m_open) {
    m_start = index;
    return;
  }
  if (m_closed) return;
  m_pendingPage = index;
  m_pendingForced = false;
  RunPending();
}

void CSheetFlow::HoldBusy(bool hold) {
  // Holds nest as a count that never drops below zero.
  m_held += hold ? 1 : -1;
  if (m_held < 0) m_held = 0;
  ShowButtons();
  RunPending();
}

// Moves past either end are ignored; for example, Previous on page 0 stays.
void CSheetFlow::Move(const CPageMove& move) {
  switch (move.Kind) {
    case CPageMove::Stay:
      break;
    case CPageMove::Previous:
      if (m_current > 0) GoTo(m_current - 1);
      break;
    case CPageMove::Following:
      if (m_current + 1 < PageCount()) GoTo(m_current + 1);
      break;
    case CPageMove::ToPage:
      if (move.Page >= 0 && move.Page < PageCount()) GoTo(move.Page);
      break;
  }
}

void CSheetFlow::GoTo(int index, bool forced) {
  if (m_closed) return;
  // Before the first activation m_current is negative and no page is asked. A false OnDeactivate
  // keeps the current page.
  if (m_current >= 0) {
    if (forced) {
      m_pages[m_current]->OnAbandon();
    } else if (!m_pages[m_current]->OnDeactivate()) {
      return;
    }
  }
  Activate(index);
}

void CSheetFlow::Activate(int index) {
  m_current = index;
  // OnInitialise runs once per page, before its first OnActivate.
  if (!m_initialised[index]) {
    m_initialised[index] = true;
    m_pages[index]->OnInitialise();
  }
  m_pages[index]->OnActivate();
  m_title = SheetCaption(index);
  if (m_view != nullptr) {
    m_view->SetTitle(m_title);
    m_view->ShowPage(index);
  }
}

void CSheetFlow::Close() {
  if (m_closed) return;
  m_closed = true;
  // Drops any queued page so that RunPending cannot move a closed sheet.
  m_pendingPage = -1;
  m_pendingForced = false;
  if (m_view != nullptr) m_view->CloseSheet();
}

void CSheetFlow::ShowButtons() {
  if (m_view == nullptr) return;
  for (ENavButton button : {ENavButton::Back, ENavButton::Next, ENavButton::Cancel, ENavButton::Finish}) {
    m_view->ShowButton(button, ButtonVisible(button), ButtonEnabled(button));
  }
}

void CSheetFlow::Answering(const std::function<void()>& work) {
  // Nested calls see the sheet as busy and are refused or queued. The queue then runs once the
  // outermost work ends.
  ++m_busy;
  work();
  --m_busy;
  RunPending();
}

void CSheetFlow::RunPending() {
  // Loops because the pages entered may queue another move. Raising m_busy makes such requests
  // queue instead of recursing.
  while (!IsBusy() && m_pendingPage >= 0 && !m_closed) {
    const int index = m_pendingPage;
    const bool forced = m_pendingForced;
    m_pendingPage = -1;
    m_pendingForced = false;
    ++m_busy;
    GoTo(index, forced);
    --m_busy;
  }
}
