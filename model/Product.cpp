// Products: defaults, the copy rule and the archive form.
#include "model/Product.h"

#include <algorithm>
#include <limits>

CProduct::CProduct() {
  // Every break slot starts as 1 to 10 copies at 100 pennies, so slots counted by iNumPriceBreaks
  // but never set still hold those values.
  iFrom.fill(1);
  iTo.fill(10);
  iPricePennies.fill(100);
}

std::int32_t CProduct::Copies(std::int32_t count) const {
  // Formed in 64 bits before clamping: count 3 with multiplier 2 gives 6, while 2,000,000,000 with
  // multiplier 2 gives 2,147,483,647 instead of a wrapped negative count.
  const std::int64_t copies = std::int64_t{count} * CopyMultiplier;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(copies, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

CProduct& CProduct::operator=(const CProduct& other) {
  if (this == &other) return *this;
  // The copy multiplier is order state of the target (free doubles) and the maker code comes only
  // from the local catalog, so both survive an assignment.
  const std::int32_t multiplier = CopyMultiplier;
  std::string maker = std::move(MFG);
  Name = other.Name;
  DisplayName = other.DisplayName;
  Description = other.Description;
  iUnitPricePennies = other.iUnitPricePennies;
  iMediaWidthInches1000 = other.iMediaWidthInches1000;
  iMediaHeightInches1000 = other.iMediaHeightInches1000;
  iNumPriceBreaks = other.iNumPriceBreaks;
  bUsePriceBreaks = other.bUsePriceBreaks;
  iFrom = other.iFrom;
  iTo = other.iTo;
  iPricePennies = other.iPricePennies;
  iWeightOunces100 = other.iWeightOunces100;
  iSortOrder = other.iSortOrder;
  // The pricing results ProductTotal, TotalCopies and AppliedUnitPrice are copied too, so the
  // target carries the source's last pricing until ComputeSubtotal runs again.
  ProductTotal = other.ProductTotal;
  TotalCopies = other.TotalCopies;
  AppliedUnitPrice = other.AppliedUnitPrice;
  iProductType = other.iProductType;
  iProductStyle = other.iProductStyle;
  iProductTemplate = other.iProductTemplate;
  iRevShareCategory = other.iRevShareCategory;
  iBasePricePennies = other.iBasePricePennies;
  iDefSizing = other.iDefSizing;
  SKU = other.SKU;
  CopyMultiplier = multiplier;
  MFG = std::move(maker);
  return *this;
}

// Fields go out in exactly the order Read takes them: three strings, ten integers, the break
// triples of all kMaxBreaks slots whether used or not, five integers, default sizing and SKU. A
// change must be made to both.
void CProduct::Write(CArchiveWriter& ar) const {
  ar.WriteString(Name);
  ar.WriteString(DisplayName);
  ar.WriteString(Description);
  for (std::int32_t v :
       {iUnitPricePennies, iMediaWidthInches1000, iMediaHeightInches1000, iNumPriceBreaks, bUsePriceBreaks,
        iWeightOunces100, iSortOrder, ProductTotal, TotalCopies, AppliedUnitPrice}) {
    ar.WriteInt32(v);
  }
  for (int k = 0; k < kMaxBreaks; ++k) {
    ar.WriteInt32(iFrom[k]);
    ar.WriteInt32(iTo[k]);
    ar.WriteInt32(iPricePennies[k]);
  }
  for (std::int32_t v :
       {iProductType, iProductStyle, iProductTemplate, iRevShareCategory, iBasePricePennies}) {
    ar.WriteInt32(v);
  }
  ar.WriteInt32(iDefSizing);
  ar.WriteString(SKU);
}

void CProduct::Read(CArchiveReader& ar, int version) {
  Name = ar.ReadString();
  DisplayName = ar.ReadString();
  Description = ar.ReadString();
  for (std::int32_t* v :
       {&iUnitPricePennies, &iMediaWidthInches1000, &iMediaHeightInches1000, &iNumPriceBreaks,
        &bUsePriceBreaks, &iWeightOunces100, &iSortOrder, &ProductTotal, &TotalCopies, &AppliedUnitPrice}) {
    *v = ar.ReadInt32();
  }
  for (int k = 0; k < kMaxBreaks; ++k) {
    iFrom[k] = ar.ReadInt32();
    iTo[k] = ar.ReadInt32();
    iPricePennies[k] = ar.ReadInt32();
  }
  for (std::int32_t* v :
       {&iProductType, &iProductStyle, &iProductTemplate, &iRevShareCategory, &iBasePricePennies}) {
    *v = ar.ReadInt32();
  }
  // Older forms lack the trailing fields: before version 1 default sizing keeps its current value,
  // and before version 2 so does SKU.
  if (version >= 1) iDefSizing = ar.ReadInt32();
  if (version >= 2) SKU = ar.ReadString();
}
