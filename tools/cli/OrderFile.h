// The order file of "lumora-cli price", shared by the commands that take one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/Pricing.h"

class CCatalog;
class COrder;
struct COrderForm;

// Reads an order file (see docs/price-order-file.md) into catalog, order and the customer's form
// (the file decides the form's coupon, pickup or shipping and ship-to state and zip), and
// gives the pricing services the file describes (the catalog source's tax rules, the file's clock,
// no coupon service). false with the reason in error.
bool ReadOrderFile(const std::string& path, CCatalog& catalog, COrder& order, COrderForm& form,
                   std::unique_ptr<CPricingServices>& services, std::string& error);

// As ReadOrderFile, for the text of an order file already in memory.
bool ReadOrderDocument(std::string_view text, CCatalog& catalog, COrder& order, COrderForm& form,
                       std::unique_ptr<CPricingServices>& services, std::string& error);
