// A whole order against the reference server: store, photos, customer, card and the placement wiring.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appcore/Config.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "platform/ProfileStore.h"
#include "server/ProxyStore.h"
#include "server/ReferenceServer.h"
#include "submit/OrderPlacement.h"
#include "tests/support/TestSupport.h"

inline constexpr const char* kShopUser = "shop";
inline constexpr const char* kGoodCard = "4111111111111111";

// Everything one order needs: a running reference server with a store account, a program folder
// with its profile.ini pointing there, the customer's form entries, a small catalog and photos.
class OrderRoad : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh order of the three sample photos: 4x6 x2 and 5x7 x1 of the first, 4x6 x3 of the
  // second, 5x7 x1 of the third (a BMP), with tax and a coupon.
  std::unique_ptr<COrder> MakeOrder() const;
  // The customer's entries as saved in the store, paying with card (December 2032).
  COrderForm Form(const std::string& card = kGoodCard) const;
  // The placement settings of the program folder's profile.ini, with this test's session file.
  CPlacementSettings Settings() const;
  std::unique_ptr<COrderPlacement> MakePlacement(COrder& order, const std::string& card = kGoodCard);
  // Places the order that makeOrder gives in a child process that dies when the placement reports
  // step for the count-th time; the saved session file is then expected to be there.
  void PlaceUntilKilled(const std::function<std::unique_ptr<COrder>()>& makeOrder, EPlacementStep step,
                        int count);

  std::string SessionPath() const { return m_app.Folder() + "qbw_session.sss"; }
  std::string ProfileIni() const { return m_app.Folder() + "profile.ini"; }
  std::string IniValue(const char* section, const char* key) const;
  // Switches profile.ini to stand-alone mode, writing orders into folder.
  void EnableStandAlone(const std::string& folder) const;
  // Names of the files in the pending folder (under this test's state home).
  std::vector<std::string> PendingFiles() const;

  CStoredAccount Account() { return m_server->Store().Account(kShopUser); }
  std::vector<std::string> Events(const char* kind) { return m_server->State().EventsOf(kind); }
  // The bytes the server keeps for a photo of an album, fetched through the proxy client.
  std::string ServerImage(const std::string& album, const std::string& photo);

  CTempFolder m_temp;
  CTempFolder m_app;
  std::unique_ptr<CReferenceServer> m_server;
  std::unique_ptr<CProfileStore> m_store;
  CCatalog m_catalog;
  CScriptedUserInterface m_ui;
  std::vector<std::string> m_photoPaths;
  std::string m_oldStateHome;
};
