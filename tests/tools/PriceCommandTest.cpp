// lumora-cli price: an order file priced against each catalog source, and the files it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "model/Catalog.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test writes an order file, runs the price command on it and checks what it prints; standard
// error goes to a file, so the returned text is the JSON alone.
class PriceCommandTest : public ::testing::Test {
 protected:
  // Writes the order file, runs the tool on it and returns its standard output.
  std::string Price(const std::string& orderJson) {
    WriteFileBytes(m_dir / "order.json", orderJson);
    const std::string command = std::string("'") + LUMORA_CLI_EXE + "' price '" +
                                (m_dir / "order.json").string() + "' 2>'" + (m_dir / "stderr.txt").string() +
                                "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    // m_exit keeps its previous value on this path.
    if (pipe == nullptr) return "popen failed";
    std::string out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = ::pclose(pipe);
    // A run ended by a signal gives -1.
    m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
  }
  std::string Errors() const { return ReadFileBytes(m_dir / "stderr.txt"); }
  std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

  CTempFolder m_dir;
  // -1 until a Price call finishes.
  int m_exit = -1;
};

// A store's business rules: Ground at 500 with breaks (0-1600: 0) and (1600-: 250), a 6.25 % tax in
// NY, and the whole-order promotion TEN (10 %) running from 2020 to 2030.
const char* const kRules =
    "<BIZRULES>\n"
    "<SHIPMETHOD><SHIPNAME>Ground</SHIPNAME><SHIPBASEPRICEPENNIES>500</SHIPBASEPRICEPENNIES>\n"
    "<WEIGHTBREAK><WEIGHTBREAKFROM>0</WEIGHTBREAKFROM><WEIGHTBREAKTO>1600</WEIGHTBREAKTO>"
    "<WEIGHTBREAKPRICE>0</WEIGHTBREAKPRICE></WEIGHTBREAK>\n"
    "<WEIGHTBREAK><WEIGHTBREAKFROM>1600</WEIGHTBREAKFROM><WEIGHTBREAKTO>0</WEIGHTBREAKTO>"
    "<WEIGHTBREAKPRICE>250</WEIGHTBREAKPRICE></WEIGHTBREAK></SHIPMETHOD>\n"
    "<TAXRULE><TAXRULETYPE>1</TAXRULETYPE><TAXRULESUBTYPE>0</TAXRULESUBTYPE><TAXRULEALL>1</TAXRULEALL>"
    "<TAXRULEREGION>NY</TAXRULEREGION><TAXRULEPERCENT>6250</TAXRULEPERCENT></TAXRULE>\n"
    "<PROMOTION><PROMOCODE>TEN</PROMOCODE><PROMOTYPE>17</PROMOTYPE><PROMOAMOUNT>10</PROMOAMOUNT>"
    "<PROMODATEFROM>2020-01-01T00:00:00</PROMODATEFROM><PROMODATETO>2030-01-01T00:00:00</PROMODATETO></"
    "PROMOTION>\n"
    "</BIZRULES>\n";

TEST_F(PriceCommandTest, BusinessRulesWithProductsOfTheFile) {
  WriteFileBytes(m_dir / "rules.xml", kRules);
  // Coupon "ten" and state "ny" are in lower case yet match TEN and NY, and now falls inside the
  // promotion's window.
  const std::string out = Price(R"({
    "catalog": {"kind": "rules", "path": ")" +
                                PathOf("rules.xml") + R"("},
    "products": [{"name": "4x6", "unitPrice": 45, "weight": 100, "breaks": [[1, 9, 39], [10, 49, 29], [50, 0, 19]]},
                 {"name": "8x10", "unitPrice": 399, "weight": 700}],
    "copies": {"4x6": [4, 6], "8x10": [0, 1]},
    "coupon": "ten", "state": "ny", "zip": "10001", "now": "2026-06-01T12:00:00"
  })");
  EXPECT_EQ(m_exit, 0) << Errors();
  // 10 copies at the break price 29 and one 8x10: 689. 10 % is 68.9, so 69. Weight 1,700 is past
  // 1,600: 500 + 250. Tax 6.25 % of 620 = 38.75, so 39. Total 689 - 69 + 750 + 39.
  EXPECT_EQ(out,
            "{\n"
            "  \"products\": [\n"
            "    {\n      \"name\": \"4x6\",\n      \"totalCopies\": 10,\n      \"appliedUnitPrice\": 29,\n"
            "      \"productTotal\": 290\n    },\n"
            "    {\n      \"name\": \"8x10\",\n      \"totalCopies\": 1,\n      \"appliedUnitPrice\": 399,\n"
            "      \"productTotal\": 399\n    }\n"
            "  ],\n"
            "  \"subtotal\": 689,\n  \"weight\": 1700,\n  \"copies\": 11,\n  \"discount\": 69,\n"
            "  \"shipping\": 750,\n  \"tax\": 39,\n  \"total\": 1409\n"
            "}\n");
}

TEST_F(PriceCommandTest, PromotionOutsideItsWindowAndPickupOrder) {
  WriteFileBytes(m_dir / "rules.xml", kRules);
  // The same rules with a date past the promotion's end and a pickup order, so discount, shipping
  // and tax all come to zero.
  const std::string out = Price(R"({
    "catalog": {"kind": "rules", "path": ")" +
                                PathOf("rules.xml") + R"("},
    "products": [{"name": "Poster", "unitPrice": 2000, "weight": 5000}],
    "copies": {"Poster": [1]},
    "coupon": "TEN", "now": "2031-01-01T00:00:00",
    "pickup": true, "pickupLocation": "Main Street", "state": "NY"
  })");
  EXPECT_EQ(m_exit, 0) << Errors();
  EXPECT_NE(out.find("\"discount\": 0,"), std::string::npos) << out;
  EXPECT_NE(out.find("\"shipping\": 0,"), std::string::npos) << out;
  EXPECT_NE(out.find("\"tax\": 0,"), std::string::npos) << out;  // the NY rule is for shipped orders
  // 2000 is the one poster at its unit price.
  EXPECT_NE(out.find("\"total\": 2000\n"), std::string::npos) << out;
}

TEST_F(PriceCommandTest, ServerXmlTaxUsesTheStandAloneRounding) {
  // 7 % of 2,150 is 150.5: the stand-alone rules round it to 150 (the server's would give 151).
  WriteFileBytes(
      m_dir / "server.xml",
      "<server><product><name>Album</name><unitpricepennies>2150</unitpricepennies></product>"
      "<shiplistentry><name>Ground</name><basehandlingpennies>0</basehandlingpennies></shiplistentry>"
      "<TAXRULE><TAXRULETYPE>1</TAXRULETYPE><TAXRULESUBTYPE>3</TAXRULESUBTYPE><TAXRULEALL>1</TAXRULEALL>"
      "<TAXRULEPERCENT>7000</TAXRULEPERCENT></TAXRULE></server>");
  // No products member here: the products come from the server.xml catalog, and the 2,150 album
  // plus 150 tax makes 2300 with no shipping charge.
  const std::string out = Price(R"({
    "catalog": {"kind": "server.xml", "path": ")" +
                                PathOf("server.xml") + R"("},
    "copies": {"Album": [1]}
  })");
  EXPECT_EQ(m_exit, 0) << Errors();
  EXPECT_NE(out.find("\"tax\": 150,"), std::string::npos) << out;
  EXPECT_NE(out.find("\"total\": 2300\n"), std::string::npos) << out;
}

// The catalog cache is saved to store.ini inside a block, so the store and catalog objects are
// gone before the tool reads the file.
TEST_F(PriceCommandTest, CatalogCacheOfAProfileStore) {
  {
    CCatalog catalog;
    auto product = std::make_unique<CProduct>();
    product->Name = "5x7";
    product->iUnitPricePennies = 80;
    product->iWeightOunces100 = 50;
    catalog.Products.push_back(std::move(product));
    // The CD offer's price is added once per cdQuantity.
    catalog.CDOffer.PricePennies = 995;
    CProfileStore store(PathOf("store.ini"));
    ASSERT_TRUE(catalog.SaveCatalogCache(store, "tester"));
  }
  const std::string out = Price(R"({
    "catalog": {"kind": "cache", "path": ")" +
                                PathOf("store.ini") + R"("},
    "copies": {"5x7": [2, 1]}, "cdQuantity": 1
  })");
  EXPECT_EQ(m_exit, 0) << Errors();
  EXPECT_NE(out.find("\"subtotal\": 1235,"), std::string::npos) << out;  // 3 x 80 + 995
  // The CD is in the subtotal but not in copies, which counts only the three prints.
  EXPECT_NE(out.find("\"copies\": 3,"), std::string::npos) << out;
}

// Four photos of the largest count: the totals pin to the 32-bit maximum instead of wrapping negative.
TEST_F(PriceCommandTest, CopiesPastThirtyTwoBitsPinTheTotals) {
  const std::string out =
      Price(ReadFileBytes(std::string(LUMORA_TOOLS_TEST_DATA) + "/order-copies-past-32-bits.json"));
  EXPECT_EQ(m_exit, 0) << Errors();
  // 2147483647 is the largest signed 32-bit value; each of these totals must show exactly it.
  for (const char* total : {"\"productTotal\": 2147483647\n", "\"subtotal\": 2147483647,",
                            "\"weight\": 2147483647,", "\"total\": 2147483647\n"}) {
    EXPECT_NE(out.find(total), std::string::npos) << total << " in " << out;
  }
}

// A rejected order file and part of the reason the tool must give for it.
struct RefusedCase {
  const char* Name;
  const char* Json;    // the order file; with fixture, the name of one in tests/data/tools
  const char* Reason;  // part of the message on standard error
  // Defaults to false, so inline rows need only three fields.
  bool Fixture = false;
};

class PriceCommandRefuses : public PriceCommandTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PriceCommandRefuses, WithAReasonAndNoOutput) {
  const RefusedCase& c = GetParam();
  const std::string json =
      c.Fixture ? ReadFileBytes(std::string(LUMORA_TOOLS_TEST_DATA) + "/" + c.Json) : c.Json;
  // A fixture that failed to read would be empty and tested as an empty order, so the test stops
  // instead.
  ASSERT_FALSE(json.empty());
  // A refused order prints nothing on standard output and exits 1.
  EXPECT_EQ(Price(json), "");
  EXPECT_EQ(m_exit, 1);
  EXPECT_NE(Errors().find(c.Reason), std::string::npos) << Errors();
}

// CountBeyond32Bits uses 4294967296, one past the unsigned 32-bit range; ElevenBreaks gives one
// break more than ten. Rows naming a /nonexistent cache path expect a reason other than the
// missing file, and CatalogPathIsAFolder reads its order from the test data folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, PriceCommandRefuses,
    ::testing::Values(
        RefusedCase{"NotJson", "{\"catalog\": ", "a value is missing"},
        RefusedCase{"TrailingText", "{} {}", "unexpected text after the document"},
        RefusedCase{"NotAnObject", "[1, 2]", "one JSON object"},
        RefusedCase{"NoCatalog", "{\"coupon\": \"X\"}", "\"catalog\" is missing"},
        RefusedCase{"UnknownMember", "{\"catalgo\": {}}", "unknown member \"catalgo\""},
        RefusedCase{"UnknownKind", "{\"catalog\": {\"kind\": \"ftp\", \"path\": \"x\"}}", "\"kind\" must be"},
        RefusedCase{"MissingRulesFile",
                    "{\"catalog\": {\"kind\": \"rules\", \"path\": \"/nonexistent/r.xml\"}}",
                    "cannot read /nonexistent/r.xml"},
        RefusedCase{"CatalogPathIsAFolder", "order-catalog-path-is-a-folder.json", "cannot read /", true},
        RefusedCase{"CopiesOfUnknownProduct",
                    "{\"catalog\": {\"kind\": \"cache\", \"path\": \"/nonexistent/store.ini\"}, \"copies\": "
                    "{\"4x6\": [1]}}",
                    "no product named \"4x6\""},
        RefusedCase{
            "NegativeCopies",
            R"({"catalog": {"kind": "cache", "path": "/nonexistent/s.ini"}, "products": [{"name": "A"}],
                        "copies": {"A": [-1]}})",
            "cannot be negative"},
        RefusedCase{
            "CountBeyond32Bits",
            R"({"catalog": {"kind": "cache", "path": "/nonexistent/s.ini"}, "cdQuantity": 4294967296})",
            "whole number of 32 bits"},
        RefusedCase{"Fraction",
                    R"({"catalog": {"kind": "cache", "path": "/nonexistent/s.ini"}, "cdQuantity": 1.5})",
                    "only whole numbers"},
        RefusedCase{"ElevenBreaks",
                    R"({"catalog": {"kind": "cache", "path": "/n/s.ini"}, "products": [{"name": "A", "breaks":
                        [[1,1,1],[1,1,1],[1,1,1],[1,1,1],[1,1,1],[1,1,1],[1,1,1],[1,1,1],[1,1,1],[1,1,1],[1,1,1]]}]})",
                    "at most ten"},
        RefusedCase{"RepeatedMember", R"({"catalog": {}, "catalog": {}})", "repeated member \"catalog\""},
        RefusedCase{"BadTime", R"({"catalog": {"kind": "cache", "path": "/n/s.ini"}, "now": "yesterday"})",
                    "\"now\" is not a time"},
        RefusedCase{"DeepNesting", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
                    "nested too deeply"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
