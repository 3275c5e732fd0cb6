// The SAX handler of the proxy server's answers: scratch values, record elements and attributes.
#include <cstdlib>
#include <map>

#include "net/ProxyResponse.h"
#include "platform/MemberField.h"
#include "rules/SaxReading.h"

namespace {

// The records of an answer and the scratch elements each takes its members from (the field's name
// is the element's).
constexpr CMemberField<CProxyAlbum> kAlbumFields[] = {
    TextField("ALBUMNAME", &CProxyAlbum::name),
    NumberField("LASTMODTIME", &CProxyAlbum::modTime),
    TextField("ALBUMDISPLAYNAME", &CProxyAlbum::displayName),
    TextField("ALBUMNOTES", &CProxyAlbum::notes),
    TextField("ALBUMOWNER", &CProxyAlbum::owner),
    NumberField("EXPIRES", &CProxyAlbum::expires),
    TextField("CREATED", &CProxyAlbum::created),
};
constexpr CMemberField<CProxyPhoto> kPhotoFields[] = {
    TextField("PHOTONAME", &CProxyPhoto::name),
    TextField("PHOTONOTES", &CProxyPhoto::notes),
    TextField("PHOTODISPLAYNAME", &CProxyPhoto::displayName),
    NumberField("FLAGS", &CProxyPhoto::flags),
    TextField("META_CAPTION", &CProxyPhoto::caption),
    TextField("META_PEOPLE", &CProxyPhoto::people),
    TextField("META_ORIGINALALBUM", &CProxyPhoto::originalAlbum),
    TextField("META_PLACE", &CProxyPhoto::place),
    TextField("META_EVENT", &CProxyPhoto::event),
    NumberField("META_RATING", &CProxyPhoto::rating),
    TextField("META_DATETIME", &CProxyPhoto::dateTime),
    NumberField("PICSORTORDER", &CProxyPhoto::sortOrder),
};
constexpr CMemberField<CProxyImage> kImageFields[] = {
    TextField("DATETIME", &CProxyImage::dateTime),    NumberField("SIZE", &CProxyImage::size),
    NumberField("TARGET", &CProxyImage::target),      NumberField("IMAGEWIDTH", &CProxyImage::width),
    NumberField("IMAGEHEIGHT", &CProxyImage::height), TextField("IMAGEPATH", &CProxyImage::imagePath),
    TextField("FILENAME", &CProxyImage::fileName),
};
constexpr CMemberField<CProxyOrder> kOrderFields[] = {
    TextField("ORDERID", &CProxyOrder::orderId), TextField("USERNAME", &CProxyOrder::user),
    TextField("DETAILS", &CProxyOrder::details), TextField("STATUS", &CProxyOrder::status),
    TextField("STOREID", &CProxyOrder::storeId), NumberField("LASTSTATUS", &CProxyOrder::lastStatus),
};
constexpr CMemberField<CProxyJob> kJobFields[] = {
    TextField("ALBUMNAME", &CProxyJob::album),     TextField("PHOTONAME", &CProxyJob::photo),
    TextField("PRODUCTNAME", &CProxyJob::product), NumberField("COPIES", &CProxyJob::copies),
    TextField("JOBNOTES", &CProxyJob::notes),
};
constexpr CMemberField<CProxyProduct> kProductFields[] = {
    TextField("PRODUCTNAME", &CProxyProduct::name),
    TextField("PRODUCTDESC", &CProxyProduct::description),
    NumberField("PRICE", &CProxyProduct::price),
    NumberField("PRODUCTWIDTH", &CProxyProduct::width),
    NumberField("PRODUCTHEIGHT", &CProxyProduct::height),
    NumberField("PRODUCTWEIGHT", &CProxyProduct::weight),
    NumberField("PRODUCTSORTORDER", &CProxyProduct::sortOrder),
    TextField("PRODUCTPRICEBREAKS", &CProxyProduct::priceBreaks),
    TextField("PRODUCTEXTRA", &CProxyProduct::extra),
};
constexpr CMemberField<CProxyBinFile> kBinFileFields[] = {
    TextField("FILENAME", &CProxyBinFile::name),
    TextField("FILEDESC", &CProxyBinFile::description),
    NumberField("FILEVERSION", &CProxyBinFile::version),
};
constexpr CMemberField<CProxyAlert> kAlertFields[] = {
    TextField("ALERTNAME", &CProxyAlert::name),
    TextField("ALERTTEXT", &CProxyAlert::text),
    NumberField("IMPORTANCE", &CProxyAlert::importance),
    TextField("STARTTIME", &CProxyAlert::start),
    TextField("ENDTIME", &CProxyAlert::end),
};

class CProxyAnswerHandler : public CSaxTextHandler {
 public:
  explicit CProxyAnswerHandler(CProxyResponse& response) : m_r(response) {}

 protected:
  void OnStartElement(const std::string& name, xercesc::AttributeList& attributes) override {
    // The last attribute of every start tag is kept; ERRCODE and RESPONSE are read from it.
    m_attrValue.clear();
    if (attributes.getLength() > 0)
      m_attrValue = ToSingleByte(attributes.getValue(attributes.getLength() - 1));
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
      Fill(m_album, kAlbumFields);
      m_r.albums.push_back(std::move(m_album));
      m_album = CProxyAlbum{};
      m_inAlbum = false;
    } else if (name == "PHOTO") {
      if (m_inAlbum) {
        Fill(m_photo, kPhotoFields);
        m_album.photos.push_back(std::move(m_photo));
      }
      m_photo = CProxyPhoto{};
      m_inPhoto = false;
    } else if (name == "IMAGE") {
      if (m_inPhoto) {
        Fill(m_image, kImageFields);
        m_photo.images.push_back(std::move(m_image));
      }
      m_inImage = false;
    } else if (name == "ORDER") {
      Fill(m_order, kOrderFields);
      m_r.orders.push_back(std::move(m_order));
      m_order = CProxyOrder{};
      m_inOrder = false;
    } else if (name == "JOB") {
      if (m_inOrder) m_order.jobs.push_back(Made<CProxyJob>(kJobFields));
    } else if (name == "PRODUCT") {
      m_r.products.push_back(Made<CProxyProduct>(kProductFields));
    } else if (name == "BINFILE") {
      m_r.binFiles.push_back(Made<CProxyBinFile>(kBinFileFields));
    } else if (name == "ALERT") {
      m_r.alerts.push_back(Made<CProxyAlert>(kAlertFields));
    } else if (name == "USER") {
      m_r.users.push_back(text);
    } else {
      m_scratch[name] = text;
      if (name == "ORDERID")
        m_r.orderId = text;
      else if (name == "NEWNAME")
        m_r.newName = text;
      else if (name == "TYPE")
        m_r.type = text;
      else if (name == "NAME")
        m_r.name = text;
      else if (name == "LASTMODTIME" && !m_inAlbum)
        m_r.account.lastModTime = ReadInt(text);
      else if (name == "LASTPRDMODTIME")
        m_r.account.lastPrdModTime = ReadInt(text);
      else if (name == "LASTBINMODTIME")
        m_r.account.lastBinModTime = ReadInt(text);
      else if (name == "LASTORDMODTIME")
        m_r.account.lastOrdModTime = ReadInt(text);
    }
  }

 private:
  // Scratch values carry over from one record to the next, as the server's answers expect.
  std::string S(const char* name) {
    auto it = m_scratch.find(name);
    return it == m_scratch.end() ? std::string() : it->second;
  }
  template <class R, std::size_t N>
  void Fill(R& record, const CMemberField<R> (&fields)[N]) {
    for (const CMemberField<R>& f : fields) {
      if (f.text)
        record.*f.text = S(f.name);
      else
        record.*f.number = ReadInt(S(f.name));
    }
  }
  template <class R, std::size_t N>
  R Made(const CMemberField<R> (&fields)[N]) {
    R record{};
    Fill(record, fields);
    return record;
  }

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
