// What the review and Done page tests share: an order, a catalog and stores in the test's own folder,
// a real sheet flow holding the two pages (the others accept everything), a user interface that can
// act in the middle of a placement, and products and photos made to order.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "image/Raster.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "pages/DonePresenter.h"
#include "pages/SheetFlow.h"
#include "pages/Step4Presenter.h"
#include "platform/ProfileStore.h"
#include "tests/pages/ReviewRecordingViews.h"
#include "tests/support/TestSupport.h"

// Runs DuringPlacement whenever the placement lets events through or shows its retry box, the
// moments a customer could press something while the order is being placed.
class CReviewUserInterface : public CScriptedUserInterface {
 public:
  std::function<void()> DuringPlacement;

  void PumpEvents() override {
    CScriptedUserInterface::PumpEvents();
    Interrupt();
  }
  int TimedMessageBox(const std::string& text, const std::string& caption, EMsgButtons buttons, EMsgIcon icon,
                      int timeoutMs, int defaultButton, const std::string& countdownFormat,
                      bool& answered) override {
    Interrupt();
    return CScriptedUserInterface::TimedMessageBox(text, caption, buttons, icon, timeoutMs, defaultButton,
                                                   countdownFormat, answered);
  }

 private:
  void Interrupt() {
    if (!DuringPlacement) return;
    // Once only: what it presses must not run again from inside itself.
    auto once = std::move(DuringPlacement);
    DuringPlacement = nullptr;
    once();
  }
};

struct CReviewBed {
  CTempFolder Temp;
  CCatalog Catalog;
  COrder Order;
  CProfileStore Store{(Temp / "store.ini").string()};
  CReviewUserInterface Ui;
  CWizardContext Context{Catalog, Order, Store, Ui, Temp.Folder(), (Temp / "profile.ini").string(),
                         "",      1,     {}};
  CSheetFlow Flow;
  std::array<CPageProtocol, 4> Earlier;  // Welcome to Step 3
  CStep4RecordingView ReviewView;
  CStep4Presenter Review{Context, Flow, ReviewView};
  CDoneRecordingView DoneView;
  CDonePresenter Done{Context, Flow, DoneView, Review.Result()};

  CReviewBed() {
    Context.Placement.SessionPath = SessionPath();
    Context.Placement.ProfileIniPath = (Temp / "profile.ini").string();
    Context.Placement.PendingFolder = Temp.Folder();
    for (CPageProtocol& page : Earlier) Flow.AddPage(page);
    Flow.AddPage(Review);
    Flow.AddPage(Done);
  }

  std::string SessionPath() const { return (Temp / "qbw_session.sss").string(); }

  void OpenReview() {
    Flow.SetActivePage(kStep4Page);
    Flow.Open();
  }

  // Orders are written into the bed's folder instead of being sent.
  void StandAlone(int orderNumber) {
    std::filesystem::create_directories(Temp / "orders");
    Context.Placement.Xconnect.Enable = true;
    Context.Placement.Xconnect.Folder = (Temp / "orders").string() + "/";
    Context.Placement.Xconnect.CurrentOrderNum = orderNumber;
  }

  // A product on media of width × height thousandths of an inch.
  CProduct& AddProduct(const std::string& name, int pennies, int width1000 = 6000, int height1000 = 4000) {
    auto p = std::make_unique<CProduct>();
    p->Name = name;
    p->DisplayName = name;
    p->iUnitPricePennies = pennies;
    p->iMediaWidthInches1000 = width1000;
    p->iMediaHeightInches1000 = height1000;
    Catalog.Products.push_back(std::move(p));
    return *Catalog.Products.back();
  }

  // A photo with a real w × h JPEG behind it and the given count of each product, in catalog order.
  CPhoto& AddPhoto(int w, int h, std::initializer_list<int> counts) {
    const std::filesystem::path path = Temp / ("photo" + std::to_string(Order.Photos.size()) + ".jpg");
    CRaster r;
    if (r.Create(w, h, 24, RASTER_FORMAT_JPEG)) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) r.SetPixel(x, y, CRgbQuad{40, 120, 200, 0});
      r.WriteFile(path.string());
    }
    Order.Photos.push_back(MakePhotoFromFile(path.string()));
    int slot = 0;
    for (int count : counts) Order.Photos.back()->Quantity[slot++] = count;
    return *Order.Photos.back();
  }
};
