// What the proxy server's XML answers hold, as the answer handler fills it. Lists own their records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CProxyImage {
  std::string DateTime;  // "YYYY-MM-DDTHH:MM:SS", local time
  int Size = 0;          // bytes
  int Target = 0;
  int Width = 0;
  int Height = 0;
  std::string ImagePath;
  std::string FileName;
};

struct CProxyPhoto {
  std::string Name, Notes, DisplayName;
  int Flags = 0;
  std::string Caption, People, OriginalAlbum, Place, Event;
  int Rating = 0;
  std::string DateTime;
  int SortOrder = 0;
  std::vector<CProxyImage> Images;
};

struct CProxyAlbum {
  std::string Name;
  int ModTime = 0;
  std::string DisplayName, Notes, Owner;
  int Expires = 0;
  std::string Created;
  bool PhotosListed = false;
  std::vector<CProxyPhoto> Photos;
};

struct CProxyJob {
  std::string Album, Photo, Product;
  int Copies = 0;
  std::string Notes;
};

struct CProxyOrder {
  std::string OrderId, User, Details, Status, StoreId;
  int LastStatus = 0;
  std::vector<CProxyJob> Jobs;
};

// At most ten (from, to, price) rows.
struct CPriceBreaks {
  static constexpr int kMax = 10;
  int Count = 0;
  int From[kMax] = {};
  int To[kMax] = {};
  int Price[kMax] = {};
};

// Reads a price-breaks text: integers separated by blanks, three at a time as (from, to, price),
// stopping at ten triples or at the first incomplete triple.
CPriceBreaks ParsePriceBreaks(std::string_view text);

struct CProxyProduct {
  std::string Name, Description;
  int Price = 0;  // pennies
  int Width = 0, Height = 0, Weight = 0, SortOrder = 0;
  std::string PriceBreaks;  // the text as sent; see ParsePriceBreaks
  std::string Extra;
};

struct CProxyBinFile {
  std::string Name, Description;
  int Version = 0;
};

struct CProxyAlert {
  std::string Name, Text;
  int Importance = 0;
  std::string Start, End;
};

struct CProxyAccountTimes {
  int LastModTime = 0, LastPrdModTime = 0, LastBinModTime = 0, LastOrdModTime = 0;
};

struct CProxyResponse {
  int ErrorCode = 0;         // ERRCODE; 0 when absent
  std::string UploadToken;   // RESPONSE of type RSP_ADDIMAGE or RSP_ADDBINFILE
  bool Unchanged = false;    // RESPONSE of type UNCHANGED
  std::string ResponseText;  // RESPONSE of any other type
  std::string NewName, Type, Name;
  std::string OrderId;  // the last ORDERID read

  std::vector<CProxyAlbum> Albums;
  std::vector<CProxyOrder> Orders;
  std::vector<CProxyProduct> Products;
  std::vector<CProxyBinFile> BinFiles;
  std::vector<CProxyAlert> Alerts;
  std::vector<std::string> Users;
  CProxyAccountTimes Account;
};

// Parses one answer into response (which should start empty). false when the answer is not
// well-formed; response then keeps what was read before the error.
bool ParseProxyAnswer(std::string_view bytes, CProxyResponse& response, std::string* errorText = nullptr);
