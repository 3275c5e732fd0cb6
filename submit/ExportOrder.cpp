// Writes a stand-alone order: print files under the photos' own names and the orders document beside them.
#include "submit/ExportOrder.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <vector>

#include "appcore/Config.h"
#include "model/Catalog.h"
#include "model/Order.h"
#include "platform/AtomicFile.h"
#include "platform/UserInterface.h"
#include "rules/XmlWriter.h"
#include "submit/OrderDocument.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::path(path), ec);
}

void Text(const char* name, const std::string& value, std::string& doc) {
  WriteTextElement(name, value, doc);
}

// A byte copy that never replaces an existing file, with plain owner read/write permissions (the
// closest thing here to a file whose only attribute is "archive").
bool CopyPlain(const std::string& source, const std::string& target) {
  std::error_code ec;
  if (!fs::copy_file(source, target, fs::copy_options::none, ec)) return false;
  fs::permissions(
      target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
      fs::perm_options::replace, ec);
  return true;
}

// Removes the files of a failed export from the order folder.
void RemoveFiles(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    std::error_code ec;
    fs::remove(file, ec);
  }
}

}  // namespace

bool ExportFolderUsable(const std::string& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(fs::path(folder), ec)) return false;
  std::string probe = (fs::path(folder) / ".lumora-write-check-XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0) return false;
  close(fd);
  fs::remove(probe, ec);
  return true;
}

std::string CleanExportName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 32 || b >= 127) c = '_';
  }
  return out;
}

std::string FreeExportDocumentName(const std::string& folder) {
  std::string name = folder + "orders.xml";
  for (int n = 1; Exists(name); ++n) {
    if (n > 999) return {};
    name = folder + "orders" + std::to_string(n) + ".xml";
  }
  return name;
}

std::string FreeImageName(const std::string& folder, const std::string& sourcePath,
                          const std::set<std::string>& taken) {
  const fs::path source(sourcePath);
  const std::string base = CleanExportName(source.stem().string());
  const std::string ext = CleanExportName(source.extension().string());
  std::string name = folder + base + ext;
  for (int n = 1; Exists(name) || taken.count(name) != 0; ++n) {
    name = folder + base + " (Copy " + std::to_string(n) + ")" + ext;
  }
  return name;
}

int ExportOrder(const CCatalog& catalog, const COrder& order, const COrderForm& form,
                CXConnectSettings& xconnect, CUserInterface& ui, std::time_t now,
                const std::string& profileIniPath) {
  const std::string& folder = xconnect.Folder;
  // A missing folder is not made here: an order folder that is not there is a setting to mend.
  if (!ExportFolderUsable(folder)) return 0;
  // The document name is settled first so that a full folder leaves nothing behind.
  const std::string documentPath = FreeExportDocumentName(folder);
  if (documentPath.empty()) {
    ui.MessageBox(kNoMoreOrderSpaceText, kProgramTitle, EMsgButtons::Ok, EMsgIcon::Error);
    return 0;
  }
  const bool pickup = form.pickup != 0;

  std::string doc = "<orders>\r\n<order id = \"" + std::to_string(xconnect.CurrentOrderNum) + "\">";
  const CDocAddress bill = ApplyAddressRule(form.address, form.address2, form.company);
  doc += "<billto>";
  Text("email", form.email, doc);
  Text("name", form.namefirst + " " + form.namelast, doc);
  Text("company", bill.Company, doc);
  Text("address", bill.Address, doc);
  Text("city", form.city, doc);
  Text("state", form.state, doc);
  Text("zip", form.zip, doc);
  Text("phone", form.phone, doc);
  doc += "</billto>";
  if (!pickup) {
    const CDocAddress ship = ApplyAddressRule(form.address_s, form.address2_s, form.company_s);
    doc += "<shipto>";
    Text("name", form.namefirst_s + " " + form.namelast_s, doc);
    Text("company", ship.Company, doc);
    Text("address", ship.Address, doc);
    Text("city", form.city_s, doc);
    Text("state", form.state_s, doc);
    Text("zip", form.zip_s, doc);
    Text("phone", form.phone_s, doc);
    doc += "</shipto>";
  }

  ui.ShowProgress("Copying files, please wait...");
  ui.SetProgress(0, 100);
  // One prepared file may serve several products of a photo, so files are deleted only at the end.
  std::set<std::string> prepared;
  // Each job names its own image, also when an earlier job's copy failed and left its name free.
  std::set<std::string> named;
  // The copies placed so far, removed again when the export fails.
  std::vector<std::string> placed;
  bool copyFailed = false;
  const std::size_t slots = std::min<std::size_t>(catalog.Products.size(), CPhoto::kSlots);
  for (std::size_t i = 0; i < order.Photos.size(); ++i) {
    const CPhoto* photo = order.Photos[i].get();
    if (!photo) continue;
    for (std::size_t slot = 0; slot < slots; ++slot) {
      const CProduct* product = catalog.Products[slot].get();
      if (photo->Quantity[slot] <= 0 || !product) continue;
      const std::string target = FreeImageName(folder, photo->SourcePath, named);
      named.insert(target);
      const std::string& source = photo->PrintFile[slot];
      // A file that cannot be placed still gets its job: the lab sees the order and the gap.
      // The prepared print file already carries the photo's turn (it is written turned), so it is
      // placed as it is: turning it again here would hand the lab a picture on its side.
      if (!source.empty()) {
        if (CopyPlain(source, target)) {
          placed.push_back(target);
        } else if (Exists(source)) {
          copyFailed = true;  // the folder did not take a file that is there: the order is not whole
        }
        prepared.insert(source);
      }
      doc += "<job calcrevshare=\"true\">";
      Text("product", product->Name, doc);
      Text("description", product->Description, doc);
      Text("sizing", "crop", doc);
      const CPricedLine* line = PricedLineOf(order.Priced, static_cast<int>(slot));
      WriteIntElement("copies", product->Copies(photo->Quantity[slot]), doc);
      WriteIntElement("unitprice", product->iUnitPricePennies, doc);
      WriteIntElement("discunitprice", line ? line->UnitPrice : 0, doc);
      WriteIntElement("totaljobprice", line ? line->LineTotal : 0, doc);
      Text("imagefile", fs::path(target).filename().string(), doc);
      Text("friendlyname", CleanExportName(photo->FileName), doc);
      doc += "</job>";
    }
    ui.SetProgress(static_cast<long long>(i + 1) * 100 / static_cast<long long>(order.Photos.size()), 100);
    ui.PumpEvents();
  }
  if (copyFailed) {
    RemoveFiles(placed);
    return 0;
  }

  WriteIntElement("APPVER", kOrderDocumentAppVersion, doc);
  const COrderTotals& totals = order.Priced.Totals;
  WriteIntElement("totalamt", totals.Total, doc);
  WriteIntElement("subtotalamt", totals.Subtotal, doc);
  WriteIntElement("taxamt", totals.Tax, doc);
  WriteIntElement("taxpercent", catalog.Tax.Percent, doc);
  WriteIntElement("promodisc", totals.Discount, doc);
  Text("promocode", form.m_promo, doc);
  if (pickup) {
    Text("pickuplocation", form.m_pickup_str, doc);
  } else {
    Text("shipvia", form.m_shipmethod_str, doc);
  }
  WriteCardElements(form, catalog.CardsAccepted, kExportCardElements, doc);
  if (!form.SpecialInstructions.empty()) Text("specialinstructions", form.SpecialInstructions, doc);
  const CPricedCD& cd = order.Priced.CD;
  if (cd.Quantity > 0) {
    WriteIntElement("cddone", order.CDDone, doc);
    WriteIntElement("cdqty", cd.Quantity, doc);
    WriteIntElement("cdunitpricepennies", cd.UnitPrice, doc);
  }
  Text("datetime_submitted", FormatDocumentTime(now), doc);
  doc += "</order></orders>";

  // The document carries the customer's card and address: readable by its user only.
  if (!WritePrivateFileAtomically(documentPath, doc)) {
    RemoveFiles(placed);
    return 0;
  }
  RemoveFiles({prepared.begin(), prepared.end()});
  ++xconnect.CurrentOrderNum;
  WriteIniInt("XConnect", "OrderNum", xconnect.CurrentOrderNum, profileIniPath);
  return 1;
}
