// Stand-alone export: file names, the orders document, order numbers and a full folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "appcore/Config.h"
#include "image/Raster.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "model/Pricing.h"
#include "platform/IniFile.h"
#include "submit/ExportOrder.h"
#include "submit/OrderDocument.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// This is the fixed submit time passed to ExportOrder. Because TZ is set to UTC in SetUp, it
// formats as the midnight time stamp in the document.
constexpr std::time_t kMarch1 = 1298937600;  // 2011-03-01 00:00:00 UTC

class ExportOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Local time is forced to UTC so that datetime_submitted is the same on every machine.
    setenv("TZ", "UTC", 1);
    tzset();
    fs::create_directories(m_temp / "orders");
    fs::create_directories(m_temp / "prep");
    m_settings.Enable = true;
    // The trailing slash matters because the export writes its files straight into this folder.
    m_settings.Folder = (m_temp / "orders").string() + "/";
    // Order number 7 becomes the id of the first export, and each successful export raises it by
    // one.
    m_settings.CurrentOrderNum = 7;
    auto product = std::make_unique<CProduct>();
    product->Name = "4x6";
    // The ampersand shows the document's escaping to &amp;.
    product->Description = "Print & more";
    product->iUnitPricePennies = 39;
    product->AppliedUnitPrice = 29;
    product->ProductTotal = 87;
    m_catalog.Products.push_back(std::move(product));
    m_catalog.Tax.Percent = 500;
    // Of these totals the document shows subtotal 87, tax 4 and total 91. ProductTotal 87 is 3
    // copies at the applied price of 29.
    m_order.Totals = {87, 0, 4, 0, 91, 3, 0};
  }

  // A photo whose prepared print file for slot 0 holds bytes; returns it.
  CPhoto& AddPhoto(const std::string& sourceName, int quantity, const std::string& bytes = "print bytes") {
    auto photo = std::make_unique<CPhoto>();
    photo->SourcePath = "/pictures/" + sourceName;
    photo->FileName = sourceName;
    photo->Quantity[0] = quantity;
    // Each photo gets its own jobN.tmp under prep, N being its index, so photos sharing a source
    // name do not share a prepared file.
    photo->PrintFile[0] =
        (m_temp / "prep" / ("job" + std::to_string(m_order.Photos.size()) + ".tmp")).string();
    WriteFileBytes(photo->PrintFile[0], bytes);
    m_order.Photos.push_back(std::move(photo));
    // The reference points at the heap object owned by the unique_ptr, so it stays valid when
    // later pushes move the vector.
    return *m_order.Photos.back();
  }

  int Export() {
    // Pricing runs again on every call, so a test that changes photos or the card before exporting
    // gets current prices.
    m_order.Priced = PricedOrderOf(m_catalog, m_order);
    // In these tests, 1 means the export succeeded and 0 means it failed. profile.ini receives the
    // advanced order number.
    return ExportOrder(m_catalog, m_order, m_form, m_settings, m_ui, kMarch1,
                       (m_temp / "profile.ini").string());
  }
  fs::path Folder() const { return m_temp / "orders"; }

  CTempFolder m_temp;
  CCatalog m_catalog;
  COrder m_order;
  COrderForm m_form;
  CXConnectSettings m_settings;
  CScriptedUserInterface m_ui;
};

TEST_F(ExportOrderTest, PickupOrderDocumentAndImageAsWrittenByHand) {
  m_form.email = "a@b.c";
  m_form.namefirst = "Ann";
  m_form.namelast = "Lee";
  m_form.address = "1 Elm";
  m_form.pickup = 1;
  m_form.m_pickup_str = "Mall";
  m_form.m_promo = "X";
  AddPhoto("beach.jpg", 3);

  ASSERT_EQ(Export(), 1);

  // The document is compared byte for byte. Most elements end in CRLF, and the name joins the
  // first and last names. Pickup puts a pickuplocation where a shipped order carries shipvia. The
  // time stamp comes from the fixed time.
  EXPECT_EQ(ReadFileBytes(Folder() / "orders.xml"),
            "<orders>\r\n<order id = \"7\"><billto><email>a@b.c</email>\r\n<name>Ann Lee</name>\r\n"
            "<company></company>\r\n<address>1 Elm</address>\r\n<city></city>\r\n<state></state>\r\n"
            "<zip></zip>\r\n<phone></phone>\r\n</billto><job calcrevshare=\"true\"><product>4x6</product>\r\n"
            "<description>Print &amp; more</description>\r\n<sizing>crop</sizing>\r\n<copies>3</copies>\r\n"
            "<unitprice>39</unitprice>\r\n<discunitprice>29</discunitprice>\r\n<totaljobprice>87</"
            "totaljobprice>\r\n"
            "<imagefile>beach.jpg</imagefile>\r\n<friendlyname>beach.jpg</friendlyname>\r\n</job>"
            "<APPVER>1276</APPVER>\r\n<totalamt>91</totalamt>\r\n<subtotalamt>87</subtotalamt>\r\n"
            "<taxamt>4</taxamt>\r\n<taxpercent>500</taxpercent>\r\n<promodisc>0</promodisc>\r\n"
            "<promocode>X</promocode>\r\n<pickuplocation>Mall</pickuplocation>\r\n"
            "<datetime_submitted>2011-03-01T00:00:00</datetime_submitted>\r\n</order></orders>");
  EXPECT_EQ(ReadFileBytes(Folder() / "beach.jpg"), "print bytes");
  // After a successful copy the prepared file is deleted.
  EXPECT_FALSE(fs::exists(m_order.Photos[0]->PrintFile[0])) << "the prepared file is removed";
  EXPECT_EQ(m_settings.CurrentOrderNum, 8);
  // The next order number is stored both in the settings and in the XConnect section of
  // profile.ini.
  EXPECT_EQ(CIniFile((m_temp / "profile.ini").string()).GetInt("XConnect", "OrderNum", 0), 8);
}

TEST_F(ExportOrderTest, SecondOrderGoesToOrders1AndClashingImagesGetCopyNumbers) {
  AddPhoto("beach.jpg", 1, "first");
  ASSERT_EQ(Export(), 1);
  // Clearing the photos leaves the first export's files in the folder, so the second export runs
  // into them.
  m_order.Photos.clear();
  AddPhoto("beach.jpg", 1, "second");
  AddPhoto("beach.jpg", 2, "third");
  ASSERT_EQ(Export(), 1);

  EXPECT_TRUE(fs::exists(Folder() / "orders.xml"));
  // The second document goes to orders1.xml because orders.xml is taken.
  const std::string second = ReadFileBytes(Folder() / "orders1.xml");
  EXPECT_NE(second.find("<order id = \"8\">"), std::string::npos);
  EXPECT_NE(second.find("<imagefile>beach (Copy 1).jpg</imagefile>"), std::string::npos);
  EXPECT_NE(second.find("<imagefile>beach (Copy 2).jpg</imagefile>"), std::string::npos);
  // The two new beach.jpg images take Copy 1 and Copy 2, and the earlier file keeps its bytes.
  EXPECT_EQ(ReadFileBytes(Folder() / "beach.jpg"), "first");
  EXPECT_EQ(ReadFileBytes(Folder() / "beach (Copy 1).jpg"), "second");
  EXPECT_EQ(ReadFileBytes(Folder() / "beach (Copy 2).jpg"), "third");
  // Two exports starting from 7 leave the number at 9.
  EXPECT_EQ(m_settings.CurrentOrderNum, 9);
}

TEST_F(ExportOrderTest, BytesOutsidePrintableAsciiBecomeUnderscores) {
  // Each of the three bytes outside printable ASCII becomes one underscore.
  AddPhoto("caf\xE9\x7F\x01.jpg", 1);
  ASSERT_EQ(Export(), 1);
  EXPECT_TRUE(fs::exists(Folder() / "caf___.jpg"));
  const std::string doc = ReadFileBytes(Folder() / "orders.xml");
  // The cleaned name is used alike for the file on disk, imagefile and friendlyname.
  EXPECT_NE(doc.find("<imagefile>caf___.jpg</imagefile>"), std::string::npos);
  EXPECT_NE(doc.find("<friendlyname>caf___.jpg</friendlyname>"), std::string::npos);
}

TEST_F(ExportOrderTest, RotatedPhotoIsPlacedWithThePreparedTurnOnly) {
  // The print file of a photo turned by 90 degrees is already 20 x 40; it must stay so.
  CRaster tall;
  // A 20 by 40, 24-bit JPEG stands for a print that was already turned when it was prepared.
  ASSERT_NE(tall.Create(20, 40, 24, RASTER_FORMAT_JPEG), nullptr);
  const std::string prepared = (m_temp / "prep" / "tall.jpg").string();
  ASSERT_TRUE(tall.WriteFile(prepared, RASTER_FORMAT_JPEG));
  const std::string bytes = ReadFileBytes(prepared);
  CPhoto& photo = AddPhoto("turned.jpg", 1);
  photo.PrintFile[0] = prepared;
  // Rotation 90 checks that the export does not apply the turn a second time.
  photo.Rotation = 90;

  ASSERT_EQ(Export(), 1);

  // The placed file is byte-identical to the prepared one and still 20 wide by 40 high.
  EXPECT_EQ(ReadFileBytes(Folder() / "turned.jpg"), bytes);
  CRaster placed;
  ASSERT_TRUE(placed.ReadFile((Folder() / "turned.jpg").string()));
  EXPECT_EQ(placed.Width(), 20);
  EXPECT_EQ(placed.Height(), 40);
}

TEST_F(ExportOrderTest, MissingPrintFileStillWritesItsJob) {
  CPhoto& photo = AddPhoto("gone.jpg", 2);
  // With the prepared file gone, the copy fails, yet the export still succeeds and writes the job.
  fs::remove(photo.PrintFile[0]);
  ASSERT_EQ(Export(), 1);
  EXPECT_NE(ReadFileBytes(Folder() / "orders.xml").find("<copies>2</copies>"), std::string::npos);
}

// The image names the jobs of one export carry, in document order.
std::vector<std::string> ImageFiles(const std::string& doc) {
  std::vector<std::string> names;
  // Starting each search at at + 1 skips the match just read.
  for (std::size_t at = doc.find("<imagefile>"); at != std::string::npos;
       at = doc.find("<imagefile>", at + 1)) {
    const std::size_t start = at + std::string("<imagefile>").size();
    names.push_back(doc.substr(start, doc.find("</imagefile>", start) - start));
  }
  return names;
}

TEST_F(ExportOrderTest, JobAfterAFailedCopyTakesANameOfItsOwn) {
  CPhoto& lost = AddPhoto("beach.jpg", 1);
  fs::remove(lost.PrintFile[0]);  // this copy fails and leaves "beach.jpg" free on disk
  AddPhoto("beach.jpg", 2, "second");
  CPhoto& unprepared = AddPhoto("beach.jpg", 3);
  // An empty print path stands for a photo that was never prepared.
  unprepared.PrintFile[0].clear();
  AddPhoto("beach.jpg", 4, "fourth");

  ASSERT_EQ(Export(), 1);

  // Each job takes its own name in order, even when its copy failed or it had no file. Only the
  // two copies that succeeded exist on disk.
  EXPECT_EQ(ImageFiles(ReadFileBytes(Folder() / "orders.xml")),
            (std::vector<std::string>{"beach.jpg", "beach (Copy 1).jpg", "beach (Copy 2).jpg",
                                      "beach (Copy 3).jpg"}));
  EXPECT_FALSE(fs::exists(Folder() / "beach.jpg"));
  EXPECT_EQ(ReadFileBytes(Folder() / "beach (Copy 1).jpg"), "second");
  EXPECT_FALSE(fs::exists(Folder() / "beach (Copy 2).jpg"));
  EXPECT_EQ(ReadFileBytes(Folder() / "beach (Copy 3).jpg"), "fourth");
}

TEST_F(ExportOrderTest, FullFolderTellsTheCustomerAndWritesNothing) {
  WriteFileBytes(Folder() / "orders.xml", "x");
  // orders.xml plus orders1 to orders999 fill every document name the export tries, so none is
  // left.
  for (int n = 1; n <= 999; ++n) WriteFileBytes(Folder() / ("orders" + std::to_string(n) + ".xml"), "x");
  AddPhoto("beach.jpg", 1);

  EXPECT_EQ(Export(), 0);

  // The customer sees exactly one message, no print is copied, and the order number stays at 7.
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{kNoMoreOrderSpaceText});
  EXPECT_FALSE(fs::exists(Folder() / "beach.jpg"));
  EXPECT_EQ(m_settings.CurrentOrderNum, 7);
}

TEST_F(ExportOrderTest, MissingFolderIsNotMadeAndNothingIsWritten) {
  const std::string prepared = AddPhoto("beach.jpg", 1).PrintFile[0];
  // The orders folder is removed after the print is prepared.
  fs::remove_all(Folder());

  EXPECT_EQ(Export(), 0);

  EXPECT_FALSE(fs::exists(Folder()));
  EXPECT_TRUE(fs::exists(prepared)) << "the prepared file stays for another try";
  EXPECT_EQ(m_settings.CurrentOrderNum, 7);
}

TEST_F(ExportOrderTest, PrintThatCannotBePlacedFailsTheExportAndRemovesWhatWasPlaced) {
  const std::string first = AddPhoto("beach.jpg", 1).PrintFile[0];
  CPhoto& unplaceable = AddPhoto("tower.jpg", 1);
  // A prepared file that is there but cannot be copied (here: a folder where the file should be).
  fs::remove(unplaceable.PrintFile[0]);
  // A directory at the print path exists but cannot be copied as a file.
  fs::create_directories(unplaceable.PrintFile[0]);

  EXPECT_EQ(Export(), 0);

  // On failure the export removes both the document and the print it had already placed.
  EXPECT_TRUE(fs::is_empty(Folder())) << "neither the document nor the copy of the first print stays";
  EXPECT_TRUE(fs::exists(first)) << "the prepared files stay for another try";
  EXPECT_EQ(m_settings.CurrentOrderNum, 7);
}

// A card on the order form and what the export document carries of it.
struct CExportCardCase {
  const char* Name;
  CCardData Card;
  // CardsSupported is copied into the catalog's CardsAccepted. Pickup chooses which delivery
  // element precedes the card elements.
  int CardsSupported;
  bool Pickup;
  const char* Elements;  // between the delivery element and the time stamp
};
void PrintTo(const CExportCardCase& row, std::ostream* os) { *os << row.Name; }

// Deriving from the fixture shares SetUp and AddPhoto, and WithParamInterface supplies GetParam.
class ExportCardTest : public ExportOrderTest, public ::testing::WithParamInterface<CExportCardCase> {};

TEST_P(ExportCardTest, CardElementsAsWrittenByHand) {
  const CExportCardCase& row = GetParam();
  m_form.Card = row.Card;
  m_form.pickup = row.Pickup ? 1 : 0;
  m_form.m_pickup_str = "Mall";
  m_form.m_shipmethod_str = "Ground";
  m_catalog.CardsAccepted = row.CardsSupported;
  AddPhoto("beach.jpg", 1);

  ASSERT_EQ(Export(), 1);

  const std::string doc = ReadFileBytes(Folder() / "orders.xml");
  const std::string delivery =
      row.Pickup ? "<pickuplocation>Mall</pickuplocation>\r\n" : "<shipvia>Ground</shipvia>\r\n";
  const std::size_t from = doc.find(delivery);
  const std::size_t to = doc.find("<datetime_submitted>");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // The card elements are cut out as the text between the delivery element and datetime_submitted,
  // then compared whole. An empty Elements means no card element was written.
  EXPECT_EQ(doc.substr(from + delivery.size(), to - from - delivery.size()), row.Elements);
}

// In these rows, brand 0 writes Visa, 1 writes Mastercard and 9 writes CreditCard. The month is
// written plus one (2 gives 3, 11 gives 12, 0 gives 1). The year is written plus 2007 (5 gives
// 2012, 25 gives 2032, 0 gives 2007). The code is escaped, and the number is written as given,
// spaces included. kCardsNotForPickup drops only a pickup card, kCardsNeverSent drops the card
// even alongside other bits, and an empty number drops it.
INSTANTIATE_TEST_SUITE_P(
    Cards, ExportCardTest,
    ::testing::Values(
        CExportCardCase{
            "ShippedVisa",
            {0, "4111111111111111", 2, 5, "123"},
            3,
            false,
            "<paymenttype>Visa</paymenttype>\r\n<creditcardnumber>4111111111111111</creditcardnumber>\r\n"
            "<creditcardexpiremon>3</creditcardexpiremon>\r\n<creditcardexpireyear>2012</"
            "creditcardexpireyear>\r\n<CCSecurityCode>123</CCSecurityCode>\r\n"},
        CExportCardCase{
            "DecemberOfTheLastYearAndAnUnknownBrand",
            {9, "5500 0000", 11, 25, "<9>"},
            0,
            false,
            "<paymenttype>CreditCard</paymenttype>\r\n<creditcardnumber>5500 0000</creditcardnumber>\r\n"
            "<creditcardexpiremon>12</creditcardexpiremon>\r\n<creditcardexpireyear>2032</"
            "creditcardexpireyear>\r\n<CCSecurityCode>&lt;9&gt;</CCSecurityCode>\r\n"},
        CExportCardCase{
            "NotForPickupStillWritesAShippedCard",
            {1, "5500000000000004", 0, 0, ""},
            kCardsNotForPickup,
            false,
            "<paymenttype>Mastercard</paymenttype>\r\n<creditcardnumber>5500000000000004</"
            "creditcardnumber>\r\n<creditcardexpiremon>1</creditcardexpiremon>\r\n"
            "<creditcardexpireyear>2007</creditcardexpireyear>\r\n<CCSecurityCode></CCSecurityCode>\r\n"},
        CExportCardCase{"NotForPickupLeavesAPickupCardOut",
                        {0, "4111111111111111", 2, 5, "123"},
                        kCardsNotForPickup,
                        true,
                        ""},
        CExportCardCase{"NeverSentLeavesTheCardOut",
                        {0, "4111111111111111", 2, 5, "123"},
                        kCardsNeverSent | 3,
                        false,
                        ""},
        CExportCardCase{"NoNumberNoCard", {0, "", 2, 5, "123"}, 3, false, ""}),
    [](const ::testing::TestParamInfo<CExportCardCase>& info) { return std::string(info.param.Name); });

}  // namespace
