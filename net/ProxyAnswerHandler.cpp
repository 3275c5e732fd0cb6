// The SAX handler of the proxy server's answers: scratch values, record elements and attributes.
#include <cstdlib>
#include <map>

#include "net/ProxyResponse.h"
#include "rules/SaxReading.h"

namespace {

class CProxyAnswerHandler : public CSaxTextHandler {
 public:
  explicit CProxyAnswerHandler(CProxyResponse& response) : m_r(response) {}

 protected:
  void OnStartElement(const std::string& name, xercesc::AttributeList& attributes) override {
    // The last attribute of every start tag is kept; ERRCODE and RESPONSE are read from it.
    m_attrValue.clear();
    if (attributes.getLength() > 0) m_attrValue = ToSingleByte(attributes.getValue(attributes.getLength() - 1));
    m_hasAttr = attributes.getLength() > 0;
    if (name == "ERRCODE" && m_hasAttr) {
      m_r.errorCode = ReadInt(m_attrValue);
    } else if (name == "RESPONSE") {
      m_responseType = m_attrValue;
    } else if (name == "ALBUM") {
      m_album = CProxyAlbum{};
      m_inAlbum = true;
    } else if (name == "PHOTO") {
      m_photo = CProxyPhoto{};
      m_inPhoto = true;
    } else if (name == "IMAGE") {
      m_image = CProxyImage{};
      m_inImage = true;
      m_scratch["IMAGEPATH"].clear();
      m_scratch["FILENAME"].clear();
    } else if (name == "ORDER") {
      m_order = CProxyOrder{};
      m_inOrder = true;
    }
  }

  void OnEndElement(const std::string& name, const std::string& text) override {
    if (name == "ERRCODE") {
      if (!m_hasAttr) m_r.errorCode = ReadInt(text);
    } else if (name == "RESPONSE") {
      if (m_responseType == "RSP_ADDIMAGE" || m_responseType == "RSP_ADDBINFILE")
        m_r.uploadToken = text;
      else if (m_responseType == "UNCHANGED")
        m_r.unchanged = true;
      else
        m_r.responseText = text;
    } else if (name == "ALBUM") {
      m_album.name = S("ALBUMNAME");
      m_album.modTime = I("LASTMODTIME");
      m_album.displayName = S("ALBUMDISPLAYNAME");
      m_album.notes = S("ALBUMNOTES");
      m_album.owner = S("ALBUMOWNER");
      m_album.expires = I("EXPIRES");
      m_album.created = S("CREATED");
      m_r.albums.push_back(std::move(m_album));
      m_album = CProxyAlbum{};
      m_inAlbum = false;
    } else if (name == "PHOTO") {
      if (m_inAlbum) {
        m_photo.name = S("PHOTONAME");
        m_photo.notes = S("PHOTONOTES");
        m_photo.displayName = S("PHOTODISPLAYNAME");
        m_photo.flags = I("FLAGS");
        m_photo.caption = S("META_CAPTION");
        m_photo.people = S("META_PEOPLE");
        m_photo.originalAlbum = S("META_ORIGINALALBUM");
        m_photo.place = S("META_PLACE");
        m_photo.event = S("META_EVENT");
        m_photo.rating = I("META_RATING");
        m_photo.dateTime = S("META_DATETIME");
        m_photo.sortOrder = I("PICSORTORDER");
        m_album.photos.push_back(std::move(m_photo));
      }
      m_photo = CProxyPhoto{};
      m_inPhoto = false;
    } else if (name == "IMAGE") {
      if (m_inPhoto) {
        m_image.dateTime = S("DATETIME");
        m_image.size = I("SIZE");
        m_image.target = I("TARGET");
        m_image.width = I("IMAGEWIDTH");
        m_image.height = I("IMAGEHEIGHT");
        m_image.imagePath = S("IMAGEPATH");
        m_image.fileName = S("FILENAME");
        m_photo.images.push_back(std::move(m_image));
      }
      m_inImage = false;
    } else if (name == "ORDER") {
      m_order.orderId = S("ORDERID");
      m_order.user = S("USERNAME");
      m_order.details = S("DETAILS");
      m_order.status = S("STATUS");
      m_order.storeId = S("STOREID");
      m_order.lastStatus = I("LASTSTATUS");
      m_r.orders.push_back(std::move(m_order));
      m_order = CProxyOrder{};
      m_inOrder = false;
    } else if (name == "JOB") {
      if (m_inOrder)
        m_order.jobs.push_back({S("ALBUMNAME"), S("PHOTONAME"), S("PRODUCTNAME"), I("COPIES"), S("JOBNOTES")});
    } else if (name == "PRODUCT") {
      CProxyProduct p;
      p.name = S("PRODUCTNAME");
      p.description = S("PRODUCTDESC");
      p.price = I("PRICE");
      p.width = I("PRODUCTWIDTH");
      p.height = I("PRODUCTHEIGHT");
      p.weight = I("PRODUCTWEIGHT");
      p.sortOrder = I("PRODUCTSORTORDER");
      p.priceBreaks = S("PRODUCTPRICEBREAKS");
      p.extra = S("PRODUCTEXTRA");
      m_r.products.push_back(std::move(p));
    } else if (name == "BINFILE") {
      m_r.binFiles.push_back({S("FILENAME"), S("FILEDESC"), I("FILEVERSION")});
    } else if (name == "ALERT") {
      m_r.alerts.push_back({S("ALERTNAME"), S("ALERTTEXT"), I("IMPORTANCE"), S("STARTTIME"), S("ENDTIME")});
    } else if (name == "USER") {
      m_r.users.push_back(text);
    } else {
      m_scratch[name] = text;
      if (name == "ORDERID") m_r.orderId = text;
      else if (name == "NEWNAME") m_r.newName = text;
      else if (name == "TYPE") m_r.type = text;
      else if (name == "NAME") m_r.name = text;
      else if (name == "LASTMODTIME" && !m_inAlbum) m_r.account.lastModTime = ReadInt(text);
      else if (name == "LASTPRDMODTIME") m_r.account.lastPrdModTime = ReadInt(text);
      else if (name == "LASTBINMODTIME") m_r.account.lastBinModTime = ReadInt(text);
      else if (name == "LASTORDMODTIME") m_r.account.lastOrdModTime = ReadInt(text);
    }
  }

 private:
  // Scratch values carry over from one record to the next, as the server's answers expect.
  std::string S(const char* name) {
    auto it = m_scratch.find(name);
    return it == m_scratch.end() ? std::string() : it->second;
  }
  int I(const char* name) { return ReadInt(S(name)); }

  CProxyResponse& m_r;
  std::map<std::string, std::string> m_scratch;
  std::string m_attrValue;
  bool m_hasAttr = false;
  std::string m_responseType;
  CProxyAlbum m_album;
  CProxyPhoto m_photo;
  CProxyImage m_image;
  CProxyOrder m_order;
  bool m_inAlbum = false, m_inPhoto = false, m_inImage = false, m_inOrder = false;
};

}  // namespace

CPriceBreaks ParsePriceBreaks(std::string_view text) {
  CPriceBreaks breaks;
  std::vector<int> values;
  size_t i = 0;
  while (i < text.size() && values.size() < 3 * CPriceBreaks::kMax) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    values.push_back(ReadInt(text.substr(start, i - start)));
  }
  breaks.count = static_cast<int>(values.size() / 3);
  for (int k = 0; k < breaks.count; ++k) {
    breaks.from[k] = values[3 * k];
    breaks.to[k] = values[3 * k + 1];
    breaks.price[k] = values[3 * k + 2];
  }
  return breaks;
}

bool ParseProxyAnswer(std::string_view bytes, CProxyResponse& response, std::string* errorText) {
  CProxyAnswerHandler handler(response);
  return ParseXmlBuffer(bytes, handler, errorText);
}
