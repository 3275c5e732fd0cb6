// What the proxy server's XML answers hold, as the answer handler fills it. Lists own their records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CProxyImage {
  std::string dateTime;  // "YYYY-MM-DDTHH:MM:SS", local time
  int size = 0;          // bytes
  int target = 0;
  int width = 0;
  int height = 0;
  std::string imagePath;
  std::string fileName;
};

struct CProxyPhoto {
  std::string name, notes, displayName;
  int flags = 0;
  std::string caption, people, originalAlbum, place, event;
  int rating = 0;
  std::string dateTime;
  int sortOrder = 0;
  std::vector<CProxyImage> images;
};

struct CProxyAlbum {
  std::string name;
  int modTime = 0;
  std::string displayName, notes, owner;
  int expires = 0;
  std::string created;
  bool photosListed = false;
  std::vector<CProxyPhoto> photos;
};

struct CProxyJob {
  std::string album, photo, product;
  int copies = 0;
  std::string notes;
};

struct CProxyOrder {
  std::string orderId, user, details, status, storeId;
  int lastStatus = 0;
  std::vector<CProxyJob> jobs;
};

// At most ten (from, to, price) rows.
struct CPriceBreaks {
  static constexpr int kMax = 10;
  int count = 0;
  int from[kMax] = {};
  int to[kMax] = {};
  int price[kMax] = {};
};

// Reads a price-breaks text: integers separated by blanks, three at a time as (from, to, price),
// stopping at ten triples or at the first incomplete triple.
CPriceBreaks ParsePriceBreaks(std::string_view text);

struct CProxyProduct {
  std::string name, description;
  int price = 0;  // pennies
  int width = 0, height = 0, weight = 0, sortOrder = 0;
  std::string priceBreaks;  // the text as sent; see ParsePriceBreaks
  std::string extra;
};

struct CProxyBinFile {
  std::string name, description;
  int version = 0;
};

struct CProxyAlert {
  std::string name, text;
  int importance = 0;
  std::string start, end;
};

struct CProxyAccountTimes {
  int lastModTime = 0, lastPrdModTime = 0, lastBinModTime = 0, lastOrdModTime = 0;
};

struct CProxyResponse {
  int errorCode = 0;         // ERRCODE; 0 when absent
  std::string uploadToken;   // RESPONSE of type RSP_ADDIMAGE or RSP_ADDBINFILE
  bool unchanged = false;    // RESPONSE of type UNCHANGED
  std::string responseText;  // RESPONSE of any other type
  std::string newName, type, name;
  std::string orderId;  // the last ORDERID read

  std::vector<CProxyAlbum> albums;
  std::vector<CProxyOrder> orders;
  std::vector<CProxyProduct> products;
  std::vector<CProxyBinFile> binFiles;
  std::vector<CProxyAlert> alerts;
  std::vector<std::string> users;
  CProxyAccountTimes account;
};

// Parses one answer into response (which should start empty). false when the answer is not
// well-formed; response then keeps what was read before the error.
bool ParseProxyAnswer(std::string_view bytes, CProxyResponse& response, std::string* errorText = nullptr);
