// Products and groups: defaults, the copy rule, and archive forms by stored version.
#include <gtest/gtest.h>

#include "model/Product.h"
#include "model/ProductGroup.h"
#include "tests/model/ByteBuilder.h"

namespace {

// Product form: 3 texts, 10 integers, 30 break integers, 5 integers, then sizing and SKU as the
// version allows. Integers are numbered 1.. so a shifted field shows.
CByteBuilder ProductBytes(bool withSizing, bool withSku) {
  // Sizing is written as 0, not 1, so a version that reads it can be told apart from one that
  // keeps the constructor's default of 1 checked in ProductDefaults.
  CByteBuilder b;
  b.Str("4x6").Str("4 x 6 Print").Str("Glossy");
  for (int i = 1; i <= 10; ++i) b.I32(i);
  // The 30 break integers 100..129 are read as ten triples of from, to and price, so break k holds
  // 100+3k, 101+3k and 102+3k. For example, price 9 is 102+27 = 129, as the read test expects.
  for (int i = 0; i < 30; ++i) b.I32(100 + i);
  for (int i = 11; i <= 15; ++i) b.I32(i);
  if (withSizing) b.I32(0);
  if (withSku) b.Str("SKU-7");
  return b;
}

// One row per stored version: Name labels the generated test, and the two flags say whether that
// version's form ends with the sizing integer and the SKU text.
struct VersionCase {
  const char* Name;
  int Version;
  bool HasSizing;
  bool HasSku;
};

class ProductVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ProductVersion, ReadsOnlyTheFieldsOfItsVersion) {
  const VersionCase& c = GetParam();
  const std::string bytes = ProductBytes(c.HasSizing, c.HasSku).Bytes();
  CArchiveReader r(bytes);
  CProduct p;
  // Neither field is in the archive, so values set before Read must come through unchanged.
  p.CopyMultiplier = 2;
  p.MFG = "ACME";
  p.Read(r, c.Version);
  ASSERT_TRUE(r.Ok());
  // AtEnd shows Read consumed exactly the bytes built for its version. A version that read one
  // field too many would fail Ok, and one that read too few would leave bytes behind.
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(p.Name, "4x6");
  EXPECT_EQ(p.DisplayName, "4 x 6 Print");
  EXPECT_EQ(p.Description, "Glossy");
  EXPECT_EQ(p.iUnitPricePennies, 1);
  EXPECT_EQ(p.iMediaWidthInches1000, 2);
  EXPECT_EQ(p.iMediaHeightInches1000, 3);
  EXPECT_EQ(p.iNumPriceBreaks, 4);
  EXPECT_EQ(p.bUsePriceBreaks, 5);
  EXPECT_EQ(p.iWeightOunces100, 6);
  EXPECT_EQ(p.iSortOrder, 7);
  EXPECT_EQ(p.ProductTotal, 8);
  EXPECT_EQ(p.TotalCopies, 9);
  EXPECT_EQ(p.AppliedUnitPrice, 10);
  EXPECT_EQ(p.iFrom[0], 100);
  EXPECT_EQ(p.iTo[0], 101);
  EXPECT_EQ(p.iPricePennies[0], 102);
  EXPECT_EQ(p.iPricePennies[9], 129);
  EXPECT_EQ(p.iProductType, 11);
  EXPECT_EQ(p.iProductStyle, 12);
  EXPECT_EQ(p.iProductTemplate, 13);
  EXPECT_EQ(p.iRevShareCategory, 14);
  EXPECT_EQ(p.iBasePricePennies, 15);
  // Without a stored sizing value, the constructor's 1 remains.
  EXPECT_EQ(p.iDefSizing, c.HasSizing ? 0 : 1);
  EXPECT_EQ(p.SKU, c.HasSku ? "SKU-7" : "");
  EXPECT_EQ(p.CopyMultiplier, 2);
  EXPECT_EQ(p.MFG, "ACME");
}

// Version 5 carries the same fields as version 2, so versions above 2 read no further fields.
INSTANTIATE_TEST_SUITE_P(Versions, ProductVersion,
                         ::testing::Values(VersionCase{"V0", 0, false, false},
                                           VersionCase{"V1", 1, true, false},
                                           VersionCase{"V2", 2, true, true},
                                           VersionCase{"V5", 5, true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Write always produces the newest form, with sizing and SKU, and never stores MFG or
// CopyMultiplier. Its output must therefore equal ProductBytes(true, true) whatever version the
// product was read from.
TEST(ProductArchive, WritesAllGroupsWhateverTheVersion) {
  CProduct p;
  p.Name = "4x6";
  p.DisplayName = "4 x 6 Print";
  p.Description = "Glossy";
  int n = 1;
  for (std::int32_t* v : {&p.iUnitPricePennies, &p.iMediaWidthInches1000, &p.iMediaHeightInches1000,
                          &p.iNumPriceBreaks, &p.bUsePriceBreaks, &p.iWeightOunces100, &p.iSortOrder,
                          &p.ProductTotal, &p.TotalCopies, &p.AppliedUnitPrice}) {
    *v = n++;
  }
  // Break values follow the same 100+3k layout as ProductBytes, so one byte string serves both the
  // read and the write test.
  for (int k = 0; k < 10; ++k) {
    p.iFrom[k] = 100 + 3 * k;
    p.iTo[k] = 101 + 3 * k;
    p.iPricePennies[k] = 102 + 3 * k;
  }
  p.iProductType = 11;
  p.iProductStyle = 12;
  p.iProductTemplate = 13;
  p.iRevShareCategory = 14;
  p.iBasePricePennies = 15;
  p.iDefSizing = 0;
  p.SKU = "SKU-7";
  p.MFG = "not stored";
  p.CopyMultiplier = 3;  // not stored
  CArchiveWriter w;
  p.Write(w);
  EXPECT_EQ(w.Bytes(), ProductBytes(true, true).Bytes());
}

TEST(ProductDefaults, MatchTheCatalogDefaults) {
  const CProduct p;
  EXPECT_EQ(p.iNumPriceBreaks, 1);
  EXPECT_EQ(p.CopyMultiplier, 1);
  EXPECT_EQ(p.iDefSizing, 1);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(p.iFrom[k], 1);
    EXPECT_EQ(p.iTo[k], 10);
    EXPECT_EQ(p.iPricePennies[k], 100);
  }
}

// Assignment copies every catalog field, the last price break included, but keeps the target's own
// MFG and CopyMultiplier.
TEST(ProductAssignment, KeepsTargetsMultiplierAndMaker) {
  CProduct source;
  source.Name = "5x7";
  source.SKU = "S";
  source.MFG = "SourceMaker";
  source.CopyMultiplier = 2;
  source.iTo[9] = 77;
  CProduct target;
  target.MFG = "TargetMaker";
  target.CopyMultiplier = 4;
  target = source;
  EXPECT_EQ(target.Name, "5x7");
  EXPECT_EQ(target.SKU, "S");
  EXPECT_EQ(target.iTo[9], 77);
  EXPECT_EQ(target.MFG, "TargetMaker");
  EXPECT_EQ(target.CopyMultiplier, 4);
}

TEST(ProductGroupArchive, IsNamesThenNameThenDefault) {
  CProductGroup g;
  g.Products = {"4x6", "5x7"};
  g.Name = "Prints";
  g.Default = 1;
  CArchiveWriter w;
  g.Write(w);
  CByteBuilder expected;
  // Group layout: a 16-bit name count, each product name, the group name, then the default index
  // as a 32-bit integer. The same bytes are read back through CProductGroupBR, so both types share
  // one form.
  expected.U16(2).Str("4x6").Str("5x7").Str("Prints").I32(1);
  EXPECT_EQ(w.Bytes(), expected.Bytes());

  CArchiveReader r(expected.Bytes());
  CProductGroupBR read;
  read.Read(r);
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(read.Products, g.Products);
  EXPECT_EQ(read.Name, "Prints");
  EXPECT_EQ(read.Default, 1);
}

}  // namespace
