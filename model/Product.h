// A print product of the catalog: prices and price breaks, print size, weight, order pass-through values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/Archive.h"

class CProduct {
 public:
  static constexpr int kMaxBreaks = 10;
  // Archive schema; the owner passes the stored version to Serialize on reading.
  static constexpr CArchiveClass kClass{"CProduct", 1, true};

  CProduct();
  CProduct(const CProduct& other) = default;
  // Copies every field except CopyMultiplier and the maker code, which keep this product's values.
  CProduct& operator=(const CProduct& other);

  void Write(CArchiveWriter& ar) const;
  // Reads the form stored with version v: default sizing only when v >= 1, SKU only when v >= 2.
  // CopyMultiplier and the maker code keep their values. Failures are left in ar.
  void Read(CArchiveReader& ar, int version);

  // The prints a photo's count of this product makes: count × copy multiplier (a free-doubles
  // promotion sets the multiplier to 2), pinned to the 32-bit range. The one place where a count
  // becomes copies: pricing, the order's documents and its jobs all ask here.
  std::int32_t Copies(std::int32_t count) const;

  std::string Name;
  std::string DisplayName;
  std::string Description;
  // NOLINTBEGIN(readability-identifier-naming): the catalog cache's key names
  std::int32_t iUnitPricePennies = 0;
  std::int32_t iMediaWidthInches1000 = 0;
  std::int32_t iMediaHeightInches1000 = 0;
  std::int32_t iNumPriceBreaks = 1;  // used breaks, at most kMaxBreaks
  std::int32_t bUsePriceBreaks = 0;
  std::array<std::int32_t, kMaxBreaks> iFrom;          // 1 each
  std::array<std::int32_t, kMaxBreaks> iTo;            // 10 each
  std::array<std::int32_t, kMaxBreaks> iPricePennies;  // 100 each
  std::int32_t iWeightOunces100 = 0;
  std::int32_t iSortOrder = 0;
  std::int32_t ProductTotal = 0;
  std::int32_t TotalCopies = 0;
  std::int32_t AppliedUnitPrice = 0;
  std::int32_t CopyMultiplier = 1;
  std::int32_t iProductType = 0;
  std::int32_t iProductStyle = 0;
  std::int32_t iProductTemplate = 0;
  std::int32_t iRevShareCategory = 0;
  std::int32_t iBasePricePennies = 0;
  std::int32_t iDefSizing = 1;  // 1: fill the print (crop), 0: fit with white borders
  // NOLINTEND(readability-identifier-naming)
  std::string SKU;
  std::string MFG;
};
