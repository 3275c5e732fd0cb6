// What the Step 1 page's tests share: an order, a catalog and stores in the test's own folder, a
// sheet that records its buttons, and products and photos made to order.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "image/Raster.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "pages/PageProtocol.h"
#include "pages/WizardContext.h"
#include "platform/ProfileStore.h"
#include "tests/pages/RecordingSheet.h"
#include "tests/support/TestSupport.h"

struct CStep1Order {
  CTempFolder Temp;
  CCatalog Catalog;
  COrder Order;
  CProfileStore Store{(Temp / "store.ini").string()};
  CScriptedUserInterface Ui;
  CWizardContext Context{Catalog, Order, Store, Ui, Temp.Folder(), "", "", 1, {}};
  CRecordingSheet Sheet;

  // Products "p0".. on 6 × 4 inch media at pennies + i each, shown as "Product i".
  void AddProducts(int count, int pennies) {
    for (int i = 0; i < count; ++i) {
      auto p = std::make_unique<CProduct>();
      p->Name = "p" + std::to_string(i);
      p->DisplayName = "Product " + std::to_string(i);
      p->Description = "about " + std::to_string(i);
      p->iUnitPricePennies = pennies + i;
      p->iMediaWidthInches1000 = 6000;
      p->iMediaHeightInches1000 = 4000;
      Catalog.Products.push_back(std::move(p));
    }
  }

  // A photo with a real w × h JPEG of one colour behind it.
  CPhoto& AddJpegPhoto(int w, int h, CRgbQuad colour = CRgbQuad{200, 90, 30, 0}) {
    const std::filesystem::path path = Temp / ("photo" + std::to_string(Order.Photos.size()) + ".jpg");
    CRaster r;
    if (r.Create(w, h, 24, RASTER_FORMAT_JPEG)) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) r.SetPixel(x, y, colour);
      r.WriteFile(path.string());
    }
    Order.Photos.push_back(MakePhotoFromFile(path.string()));
    return *Order.Photos.back();
  }
};
