// The card-gateway merchant settings of the store account.
#pragma once

#include <cstdint>
#include <string>

class CMerchantInfo {
 public:
  std::int32_t ProcessOption = 0;
  std::string LoginID;
  std::string TransactionKey;
  std::string InstallID;
  std::string MerchantCode;
  std::int32_t Enabled = 0;
  std::int32_t CaptureMethod = 0;  // 1: authorise and capture
  std::int32_t UseMasterPassword = 0;
  std::string ServantPassword;
  std::int32_t HarvestRules = 0;
  std::int32_t InvoiceOption = 0;
};
