// A CD/DVD product of the store.
#pragma once

#include <cstdint>
#include <string>

// A plain value with no methods: every number starts at 0 and every text empty, so a
// default-constructed product has no price, weight, description or index pages.
class CNewCDProduct {
 public:
  std::int32_t Style = 0;
  std::int32_t PricePennies = 0;
  std::int32_t WeightOunces100 = 0;
  std::string Description;
  std::int32_t ThumbsPerIndexPage = 0;
  std::int32_t MaxIndexPages = 0;
  std::int32_t PriceIndexPages = 0;
  std::string IndexProduct;
  std::string DiscName;
  std::string WebAddress;
  std::string InsertName;
  std::string InsertAddress1;
  std::string InsertAddress2;
  std::string InsertTelephone;
  std::string InsertWebAddress;
};
