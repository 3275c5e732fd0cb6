// The SAX handler of the proxy server's answers: scratch values, record elements and attributes.
#include <cstdlib>
#include <map>

#include "net/ProxyResponse.h"
#include "rules/SaxReading.h"

namespace {

// Where one scratch value of a record goes: a text or an integer member.
template <class R>
struct CRecordField {
  const char* element;
  std::string R::*text = nullptr;
  int R::*number = nullptr;
};

template <class R>
constexpr CRecordField<R> Text(const char* element, std::string R::*member) {
  return {element, member, nullptr};
}
template <class R>
constexpr CRecordField<R> Number(const char* element, int R::*member) {
  return {element, nullptr, member};
}

// The records of an answer and the scratch elements each takes its members from.
constexpr CRecordField<CProxyAlbum> kAlbumFields[] = {
    Text("ALBUMNAME", &CProxyAlbum::name),
    Number("LASTMODTIME", &CProxyAlbum::modTime),
    Text("ALBUMDISPLAYNAME", &CProxyAlbum::displayName),
    Text("ALBUMNOTES", &CProxyAlbum::notes),
    Text("ALBUMOWNER", &CProxyAlbum::owner),
    Number("EXPIRES", &CProxyAlbum::expires),
    Text("CREATED", &CProxyAlbum::created),
};
constexpr CRecordField<CProxyPhoto> kPhotoFields[] = {
    Text("PHOTONAME", &CProxyPhoto::name),
    Text("PHOTONOTES", &CProxyPhoto::notes),
    Text("PHOTODISPLAYNAME", &CProxyPhoto::displayName),
    Number("FLAGS", &CProxyPhoto::flags),
    Text("META_CAPTION", &CProxyPhoto::caption),
    Text("META_PEOPLE", &CProxyPhoto::people),
    Text("META_ORIGINALALBUM", &CProxyPhoto::originalAlbum),
    Text("META_PLACE", &CProxyPhoto::place),
    Text("META_EVENT", &CProxyPhoto::event),
    Number("META_RATING", &CProxyPhoto::rating),
    Text("META_DATETIME", &CProxyPhoto::dateTime),
    Number("PICSORTORDER", &CProxyPhoto::sortOrder),
};
constexpr CRecordField<CProxyImage> kImageFields[] = {
    Text("DATETIME", &CProxyImage::dateTime),    Number("SIZE", &CProxyImage::size),
    Number("TARGET", &CProxyImage::target),      Number("IMAGEWIDTH", &CProxyImage::width),
    Number("IMAGEHEIGHT", &CProxyImage::height), Text("IMAGEPATH", &CProxyImage::imagePath),
    Text("FILENAME", &CProxyImage::fileName),
};
constexpr CRecordField<CProxyOrder> kOrderFields[] = {
    Text("ORDERID", &CProxyOrder::orderId), Text("USERNAME", &CProxyOrder::user),
    Text("DETAILS", &CProxyOrder::details), Text("STATUS", &CProxyOrder::status),
    Text("STOREID", &CProxyOrder::storeId), Number("LASTSTATUS", &CProxyOrder::lastStatus),
};
constexpr CRecordField<CProxyJob> kJobFields[] = {
    Text("ALBUMNAME", &CProxyJob::album),     Text("PHOTONAME", &CProxyJob::photo),
    Text("PRODUCTNAME", &CProxyJob::product), Number("COPIES", &CProxyJob::copies),
    Text("JOBNOTES", &CProxyJob::notes),
};
constexpr CRecordField<CProxyProduct> kProductFields[] = {
    Text("PRODUCTNAME", &CProxyProduct::name),
    Text("PRODUCTDESC", &CProxyProduct::description),
    Number("PRICE", &CProxyProduct::price),
    Number("PRODUCTWIDTH", &CProxyProduct::width),
    Number("PRODUCTHEIGHT", &CProxyProduct::height),
    Number("PRODUCTWEIGHT", &CProxyProduct::weight),
    Number("PRODUCTSORTORDER", &CProxyProduct::sortOrder),
    Text("PRODUCTPRICEBREAKS", &CProxyProduct::priceBreaks),
    Text("PRODUCTEXTRA", &CProxyProduct::extra),
};
constexpr CRecordField<CProxyBinFile> kBinFileFields[] = {
    Text("FILENAME", &CProxyBinFile::name),
    Text("FILEDESC", &CProxyBinFile::description),
    Number("FILEVERSION", &CProxyBinFile::version),
};
constexpr CRecordField<CProxyAlert> kAlertFields[] = {
    Text("ALERTNAME", &CProxyAlert::name),
    Text("ALERTTEXT", &CProxyAlert::text),
    Number("IMPORTANCE", &CProxyAlert::importance),
    Text("STARTTIME", &CProxyAlert::start),
    Text("ENDTIME", &CProxyAlert::end),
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
  void Fill(R& record, const CRecordField<R> (&fields)[N]) {
    for (const CRecordField<R>& f : fields) {
      if (f.text)
        record.*f.text = S(f.element);
      else
        record.*f.number = ReadInt(S(f.element));
    }
  }
  template <class R, std::size_t N>
  R Made(const CRecordField<R> (&fields)[N]) {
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
