// The Welcome page's rules: a fresh photo list on every visit, the welcome text, the first photos.
#include "pages/WelcomePresenter.h"

#include <fstream>

#include "model/Catalog.h"
#include "model/Order.h"
#include "model/OrderForm.h"
#include "pages/AddPhotos.h"
#include "platform/IniFile.h"
#include "platform/ProfileStore.h"

namespace {
// The version the Welcome page shows.
constexpr const char* kVersionText = "3.3.6";
}  // namespace

std::string ReadWelcomeText(const std::string& profileIniPath) {
  const std::string file = CIniFile(profileIniPath).GetString("Profile", "IntroTextFile", "");
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    std::string text(kIntroTextLimit, '\0');
    if (in) {
      in.read(text.data(), static_cast<std::streamsize>(text.size()));
      text.resize(static_cast<std::size_t>(in.gcount()));
      if (!text.empty()) return text;
    }
  }
  return kBuiltInWelcomeText;
}

bool CWelcomePresenter::OnActivate() {
  COrder& order = m_context.Order;
  order.Photos.clear();
  AppendPhotos(order, ScanPhotoFolder(m_context.SourceFolder));
  m_welcomeText = ReadWelcomeText(m_context.ProfileIniPath);
  m_versionText = kVersionText;
  // No CD copies chosen yet. Only that key is written: the customer's other stored entries keep
  // their values, and the ones never stored keep their defaults (a first order starts on pickup).
  COrderForm form;
  form.cdqty = 0;
  form.WriteKeys(m_context.Store, {"cdqty"});
  m_sheet.SetWizardButtons(kWizardNext);
  m_sheet.ShowButton(ENavButton::Cancel, true);
  return true;
}

CPageMove CWelcomePresenter::OnNext() {
  while (m_context.Order.Photos.empty()) {
    if (!RunAddPhotos(m_context, m_picker)) return CPageMove::StayHere();
  }
  return CPageMove::Forward();
}

const std::string& CWelcomePresenter::SideLogoPath() const { return m_context.Catalog.SideLogo.Path; }
