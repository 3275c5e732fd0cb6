// The customer's entries: every key of the store's OrderForm and Share sections read and written by
// its name, missing keys giving empty values, and the card kept out of the store.
#include <gtest/gtest.h>

#include "model/OrderForm.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test gets its own CTempFolder, and Path names the store file inside it, so no test sees
// another's values.
class OrderFormTest : public ::testing::Test {
 protected:
  std::string Path() const { return (m_dir / "store.ini").string(); }
  CTempFolder m_dir;
};

TEST_F(OrderFormTest, ReadsEveryKeyByItsStoredName) {
  {
    // The writes sit in an inner block so the store and batch are destroyed before Read opens the
    // file again.
    CProfileStore store(Path());
    CProfileStore::CBatch batch(store);
    store.WriteString("OrderForm", "email", "ann@example.org");
    store.WriteString("OrderForm", "namefirst", "Ann");
    store.WriteString("OrderForm", "address2", "Flat 2");
    store.WriteString("OrderForm", "state", "NY");
    store.WriteString("OrderForm", "namelast_s", "Bell");
    store.WriteString("OrderForm", "state_s", "VT");
    store.WriteString("OrderForm", "zip_s", "05401");
    store.WriteString("OrderForm", "m_pickup_str", "Main Street");
    store.WriteString("OrderForm", "m_shipmethod_str", "Ground");
    store.WriteString("OrderForm", "m_promo", "SPRING");
    store.WriteString("OrderForm", "SpecialInstructions", "Glossy please");
    store.WriteInt("OrderForm", "pickup", 1);
    store.WriteInt("OrderForm", "pickuploc", 2);
    store.WriteInt("OrderForm", "shipmethod", 3);
    store.WriteInt("OrderForm", "statelist_s", 47);
    store.WriteInt("OrderForm", "countrylist", 1);
    store.WriteInt("OrderForm", "m_usebill", 1);
    store.WriteInt("OrderForm", "RetainICC", 1);
    store.WriteInt("OrderForm", "cdqty", 4);
    // Keys of the Share section fill the members of form.Share rather than top-level fields.
    store.WriteInt("Share", "Type", 2);
    store.WriteInt("Share", "Also", 1);
    store.WriteString("Share", "AlbumName", "Summer");
    // The CRLF inside ShareTo must survive the round trip as part of one value.
    store.WriteString("Share", "ShareTo", "a@b.example\r\nc@d.example");
  }
  // Read takes a freshly opened store, so every value checked here came from the file.
  const COrderForm form = COrderForm::Read(CProfileStore(Path()));
  EXPECT_EQ(form.email, "ann@example.org");
  EXPECT_EQ(form.namefirst, "Ann");
  EXPECT_EQ(form.address2, "Flat 2");
  EXPECT_EQ(form.state, "NY");
  EXPECT_EQ(form.namelast_s, "Bell");
  EXPECT_EQ(form.state_s, "VT");
  EXPECT_EQ(form.zip_s, "05401");
  EXPECT_EQ(form.m_pickup_str, "Main Street");
  EXPECT_EQ(form.m_shipmethod_str, "Ground");
  EXPECT_EQ(form.m_promo, "SPRING");
  EXPECT_EQ(form.SpecialInstructions, "Glossy please");
  EXPECT_EQ(form.pickup, 1);
  EXPECT_EQ(form.pickuploc, 2);
  EXPECT_EQ(form.shipmethod, 3);
  EXPECT_EQ(form.statelist_s, 47);
  EXPECT_EQ(form.countrylist, 1);
  EXPECT_EQ(form.m_usebill, 1);
  EXPECT_EQ(form.RetainICC, 1);
  EXPECT_EQ(form.cdqty, 4);
  EXPECT_EQ(form.Share.Type, 2);
  EXPECT_EQ(form.Share.Also, 1);
  EXPECT_EQ(form.Share.AlbumName, "Summer");
  EXPECT_EQ(form.Share.ShareTo, "a@b.example\r\nc@d.example");
  // Keys not written come back empty or 0.
  EXPECT_EQ(form.phone, "");
  // Missing keys give "" for text and 0 for numbers.
  EXPECT_EQ(form.Share.Subject, "");
  EXPECT_EQ(form.statelist, 0);
}

TEST_F(OrderFormTest, WrittenFormReadsBackWholeAndLeavesOtherValues) {
  COrderForm form;
  form.email = "x@y.example";
  form.namefirst_s = "Cy";
  // Embedded quotes check that text with quote marks round-trips unchanged.
  form.company = "Lab \"One\"";
  form.pickup = 1;
  form.cdqty = 999;
  form.Share.Type = 1;
  form.Share.Message = "two\r\nlines";
  {
    CProfileStore store(Path());
    // Keys the form does not own are written first, in its own section and in another one, to
    // check that Write leaves them in place.
    store.WriteInt("OrderForm", "MyHotFix", 1);
    store.WriteString("Merchant", "LoginID", "m1");
    ASSERT_TRUE(form.Write(store));
  }
  CProfileStore again(Path());
  // The whole form compares equal after reading, so every field Write stored comes back unchanged.
  EXPECT_EQ(COrderForm::Read(again), form);
  EXPECT_EQ(again.GetString("OrderForm", "namefirst_s", "?"), "Cy");
  EXPECT_EQ(again.GetInt("OrderForm", "cdqty", -1), 999);
  EXPECT_EQ(again.GetString("Share", "Message", "?"), "two\r\nlines");
  EXPECT_EQ(again.GetInt("OrderForm", "MyHotFix", 0), 1);
  EXPECT_EQ(again.GetString("Merchant", "LoginID", ""), "m1");
}

TEST_F(OrderFormTest, CardNeverReachesTheStore) {
  COrderForm form;
  form.Card.Number = "4111111111111111";
  form.Card.SecurityCode = "123";
  {
    CProfileStore store(Path());
    ASSERT_TRUE(form.Write(store));
  }
  const std::string bytes = ReadFileBytes(Path());
  EXPECT_EQ(bytes.find("4111111111111111"), std::string::npos);
  // The three-digit code is searched across the whole file, so no other value written here may
  // contain those digits.
  EXPECT_EQ(bytes.find("123"), std::string::npos);
  // Reading back gives a default CCardData, so nothing of the card reaches Read.
  EXPECT_EQ(COrderForm::Read(CProfileStore(Path())).Card, CCardData{});
}

}  // namespace
