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
    TextField("ALBUMNAME", &CProxyAlbum::Name),
    NumberField("LASTMODTIME", &CProxyAlbum::ModTime),
    TextField("ALBUMDISPLAYNAME", &CProxyAlbum::DisplayName),
    TextField("ALBUMNOTES", &CProxyAlbum::Notes),
    TextField("ALBUMOWNER", &CProxyAlbum::Owner),
    NumberField("EXPIRES", &CProxyAlbum::Expires),
    TextField("CREATED", &CProxyAlbum::Created),
};
// Photo members are read at the closing PHOTO tag, from whatever each named element last held
// anywhere in the answer. So the META_ values come from their nearest earlier occurrence, not only
// from inside this photo.
constexpr CMemberField<CProxyPhoto> kPhotoFields[] = {
    TextField("PHOTONAME", &CProxyPhoto::Name),
    TextField("PHOTONOTES", &CProxyPhoto::Notes),
    TextField("PHOTODISPLAYNAME", &CProxyPhoto::DisplayName),
    NumberField("FLAGS", &CProxyPhoto::Flags),
    TextField("META_CAPTION", &CProxyPhoto::Caption),
    TextField("META_PEOPLE", &CProxyPhoto::People),
    TextField("META_ORIGINALALBUM", &CProxyPhoto::OriginalAlbum),
    TextField("META_PLACE", &CProxyPhoto::Place),
    TextField("META_EVENT", &CProxyPhoto::Event),
    NumberField("META_RATING", &CProxyPhoto::Rating),
    TextField("META_DATETIME", &CProxyPhoto::DateTime),
    NumberField("PICSORTORDER", &CProxyPhoto::SortOrder),
};
// Only IMAGEPATH and FILENAME are cleared when an IMAGE opens, so only these two read empty for an
// image that lacks them. FILENAME is also the scratch entry that kBinFileFields reads.
constexpr CMemberField<CProxyImage> kImageFields[] = {
    TextField("DATETIME", &CProxyImage::DateTime),    NumberField("SIZE", &CProxyImage::Size),
    NumberField("TARGET", &CProxyImage::Target),      NumberField("IMAGEWIDTH", &CProxyImage::Width),
    NumberField("IMAGEHEIGHT", &CProxyImage::Height), TextField("IMAGEPATH", &CProxyImage::ImagePath),
    TextField("FILENAME", &CProxyImage::FileName),
};
// ORDERID fills this record and, through the fallback branch of OnEndElement, the response's
// top-level OrderId as well.
constexpr CMemberField<CProxyOrder> kOrderFields[] = {
    TextField("ORDERID", &CProxyOrder::OrderId), TextField("USERNAME", &CProxyOrder::User),
    TextField("DETAILS", &CProxyOrder::Details), TextField("STATUS", &CProxyOrder::Status),
    TextField("STOREID", &CProxyOrder::StoreId), NumberField("LASTSTATUS", &CProxyOrder::LastStatus),
};
// A JOB reads ALBUMNAME and PHOTONAME from the same scratch entries that albums and photos use,
// and PRODUCTNAME from the one products use.
constexpr CMemberField<CProxyJob> kJobFields[] = {
    TextField("ALBUMNAME", &CProxyJob::Album),     TextField("PHOTONAME", &CProxyJob::Photo),
    TextField("PRODUCTNAME", &CProxyJob::Product), NumberField("COPIES", &CProxyJob::Copies),
    TextField("JOBNOTES", &CProxyJob::Notes),
};
// PRICE and the size fields are read as integers. PRODUCTPRICEBREAKS stays text until
// ParsePriceBreaks splits it.
constexpr CMemberField<CProxyProduct> kProductFields[] = {
    TextField("PRODUCTNAME", &CProxyProduct::Name),
    TextField("PRODUCTDESC", &CProxyProduct::Description),
    NumberField("PRICE", &CProxyProduct::Price),
    NumberField("PRODUCTWIDTH", &CProxyProduct::Width),
    NumberField("PRODUCTHEIGHT", &CProxyProduct::Height),
    NumberField("PRODUCTWEIGHT", &CProxyProduct::Weight),
    NumberField("PRODUCTSORTORDER", &CProxyProduct::SortOrder),
    TextField("PRODUCTPRICEBREAKS", &CProxyProduct::PriceBreaks),
    TextField("PRODUCTEXTRA", &CProxyProduct::Extra),
};
constexpr CMemberField<CProxyBinFile> kBinFileFields[] = {
    TextField("FILENAME", &CProxyBinFile::Name),
    TextField("FILEDESC", &CProxyBinFile::Description),
    NumberField("FILEVERSION", &CProxyBinFile::Version),
};
// STARTTIME and ENDTIME are kept as the server's text, without conversion.
constexpr CMemberField<CProxyAlert> kAlertFields[] = {
    TextField("ALERTNAME", &CProxyAlert::Name),
    TextField("ALERTTEXT", &CProxyAlert::Text),
    NumberField("IMPORTANCE", &CProxyAlert::Importance),
    TextField("STARTTIME", &CProxyAlert::Start),
    TextField("ENDTIME", &CProxyAlert::End),
};

// Builds a CProxyResponse from SAX events. Each end tag of a leaf element stores its text in
// m_scratch, and the end tag of a record element copies the scratch values named in its table into
// a new record. ALBUM, PHOTO, IMAGE and ORDER are open records, reset at their start tags, so that
// nested PHOTO, IMAGE and JOB records can be appended to them before they close.
class CProxyAnswerHandler : public CSaxTextHandler {
 public:
  // Writes straight into the caller's response, which must outlive the handler.
  explicit CProxyAnswerHandler(CProxyResponse& response) : m_r(response) {}

 protected:
  void OnStartElement(const std::string& name, xercesc::AttributeList& attributes) override {
    // The last attribute of every start tag is kept; ERRCODE and RESPONSE are read from it.
    m_attrValue.clear();
    // Only the last attribute is read, whatever its name.
    if (attributes.getLength() > 0)
      m_attrValue = ToSingleByte(attributes.getValue(attributes.getLength() - 1));
    // m_hasAttr describes the most recent start tag, which for a leaf ERRCODE is its own start tag
    // when its end tag arrives.
    m_hasAttr = attributes.getLength() > 0;
    if (name == "ERRCODE" && m_hasAttr) {
      m_r.ErrorCode = ReadInt(m_attrValue);
    } else if (name == "RESPONSE") {
      // A RESPONSE without attributes leaves the type empty, so its text ends up in ResponseText.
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
      // Without this, an image lacking these two elements would take the previous image's path and
      // file name.
      m_scratch["IMAGEPATH"].clear();
      m_scratch["FILENAME"].clear();
    } else if (name == "ORDER") {
      m_order = CProxyOrder{};
      m_inOrder = true;
    }
  }

  void OnEndElement(const std::string& name, const std::string& text) override {
    if (name == "ERRCODE") {
      // An ERRCODE with an attribute was already read at its start tag; its text is used only when
      // the tag had no attribute.
      if (!m_hasAttr) m_r.ErrorCode = ReadInt(text);
    } else if (name == "RESPONSE") {
      // For example, <RESPONSE type="RSP_ADDIMAGE">abc</RESPONSE> stores abc as the upload token.
      if (m_responseType == "RSP_ADDIMAGE" || m_responseType == "RSP_ADDBINFILE")
        m_r.UploadToken = text;
      else if (m_responseType == "UNCHANGED")
        m_r.Unchanged = true;
      else
        m_r.ResponseText = text;
    } else if (name == "ALBUM") {
      // Album members are read at the close, after any nested photos, from the scratch values
      // current at that moment.
      Fill(m_album, kAlbumFields);
      m_r.Albums.push_back(std::move(m_album));
      m_album = CProxyAlbum{};
      m_inAlbum = false;
    } else if (name == "PHOTO") {
      // A PHOTO outside any ALBUM is read but dropped.
      if (m_inAlbum) {
        Fill(m_photo, kPhotoFields);
        m_album.Photos.push_back(std::move(m_photo));
      }
      m_photo = CProxyPhoto{};
      m_inPhoto = false;
    } else if (name == "IMAGE") {
      // An IMAGE outside a PHOTO is likewise dropped. m_image is reset at the next IMAGE start,
      // not here.
      if (m_inPhoto) {
        Fill(m_image, kImageFields);
        m_photo.Images.push_back(std::move(m_image));
      }
      m_inImage = false;
    } else if (name == "ORDER") {
      Fill(m_order, kOrderFields);
      m_r.Orders.push_back(std::move(m_order));
      m_order = CProxyOrder{};
      m_inOrder = false;
    } else if (name == "JOB") {
      // JOB, PRODUCT, BINFILE and ALERT keep no open-record state; each is built whole at its end
      // tag from the current scratch values. A JOB outside an ORDER is dropped.
      if (m_inOrder) m_order.Jobs.push_back(Made<CProxyJob>(kJobFields));
    } else if (name == "PRODUCT") {
      m_r.Products.push_back(Made<CProxyProduct>(kProductFields));
    } else if (name == "BINFILE") {
      m_r.BinFiles.push_back(Made<CProxyBinFile>(kBinFileFields));
    } else if (name == "ALERT") {
      m_r.Alerts.push_back(Made<CProxyAlert>(kAlertFields));
    } else if (name == "USER") {
      m_r.Users.push_back(text);
    } else {
      // Every other element, container tags included, leaves its text in m_scratch; a few also set
      // top-level response fields.
      m_scratch[name] = text;
      // LASTMODTIME inside an album belongs to the album record; only outside an album does it set
      // the account's time.
      if (name == "ORDERID")
        m_r.OrderId = text;
      else if (name == "NEWNAME")
        m_r.NewName = text;
      else if (name == "TYPE")
        m_r.Type = text;
      else if (name == "NAME")
        m_r.Name = text;
      else if (name == "LASTMODTIME" && !m_inAlbum)
        m_r.Account.LastModTime = ReadInt(text);
      else if (name == "LASTPRDMODTIME")
        m_r.Account.LastPrdModTime = ReadInt(text);
      else if (name == "LASTBINMODTIME")
        m_r.Account.LastBinModTime = ReadInt(text);
      else if (name == "LASTORDMODTIME")
        m_r.Account.LastOrdModTime = ReadInt(text);
    }
  }

 private:
  // Scratch values carry over from one record to the next, as the server's answers expect.
  std::string S(const char* name) {
    auto it = m_scratch.find(name);
    // A missing name gives an empty string, the same as an element that was present but empty.
    return it == m_scratch.end() ? std::string() : it->second;
  }
  template <class R, std::size_t N>
  void Fill(R& record, const CMemberField<R> (&fields)[N]) {
    for (const CMemberField<R>& f : fields) {
      // Each field has either a Text or a Number member pointer. When Text is null, the scratch
      // string goes through ReadInt.
      if (f.Text)
        record.*f.Text = S(f.Name);
      else
        record.*f.Number = ReadInt(S(f.Name));
    }
  }
  // Value-initialises a record and fills it. It is used for record kinds that have no nested
  // children.
  template <class R, std::size_t N>
  R Made(const CMemberField<R> (&fields)[N]) {
    R record{};
    Fill(record, fields);
    return record;
  }

  CProxyResponse& m_r;
  // Maps an element name to the text of its latest end tag, across the whole answer.
  std::map<std::string, std::string> m_scratch;
  std::string m_attrValue;
  bool m_hasAttr = false;
  std::string m_responseType;
  CProxyAlbum m_album;
  CProxyPhoto m_photo;
  CProxyImage m_image;
  CProxyOrder m_order;
  // These flags decide whether a nested PHOTO, IMAGE or JOB has an open parent to join.
  bool m_inAlbum = false, m_inPhoto = false, m_inImage = false, m_inOrder = false;
};

}  // namespace

// Splits text on spaces and tabs into integers and groups them in threes as from, to, price. For
// example, "1 10 500 11 50 450 99" gives 2 breaks, 1–10 at 500 and 11–50 at 450, and the trailing
// 99 is dropped.
CPriceBreaks ParsePriceBreaks(std::string_view text) {
  CPriceBreaks breaks;
  std::vector<int> values;
  size_t i = 0;
  // Reading stops once 3 * kMax values are held, so extra groups are ignored rather than
  // overflowing From, To and Price.
  while (i < text.size() && values.size() < 3 * CPriceBreaks::kMax) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    values.push_back(ReadInt(text.substr(start, i - start)));
  }
  // Integer division drops an incomplete final group.
  breaks.Count = static_cast<int>(values.size() / 3);
  for (int k = 0; k < breaks.Count; ++k) {
    breaks.From[k] = values[3 * k];
    breaks.To[k] = values[3 * k + 1];
    breaks.Price[k] = values[3 * k + 2];
  }
  return breaks;
}

// The handler writes into response as it parses, so a failed parse can leave response partly
// filled. The result is whatever ParseXmlBuffer returns.
bool ParseProxyAnswer(std::string_view bytes, CProxyResponse& response, std::string* errorText) {
  CProxyAnswerHandler handler(response);
  return ParseXmlBuffer(bytes, handler, errorText);
}
