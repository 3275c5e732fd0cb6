// Writes the seed corpora of the reader fuzz targets from the project's own fixtures: the rules
// documents in tests/data, the demo store's files, answers of the reference server seeded with the
// demo store, and profile files written by the program's own writers.
// Usage: make_fuzz_seeds SOURCE_FOLDER OUT_FOLDER (one sub-folder per target; run from anywhere).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "appcore/Config.h"
#include "model/Catalog.h"
#include "net/WebFormRequest.h"
#include "platform/IniFile.h"
#include "platform/ProfileStore.h"
#include "rules/BusinessRules.h"
#include "server/ProxyStore.h"
#include "server/ReferenceServer.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a missing or unreadable file gives an empty string, not an
// error, so callers go on with empty text.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Set by any failed write, copy or seeding step; the run goes on past a failure so the other
// corpora are still written, and main turns this flag into exit status 1.
bool g_failed = false;

// Truncates and writes in binary mode, so CRLF line ends in the seeds reach the fuzzer unchanged;
// only the flush is checked, since the stream keeps the error state of any earlier failed write.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    g_failed = true;
  }
}

// Copies under the file's own name, replacing a seed left by an earlier run; a missing source is
// reported and flagged but does not stop the run.
void CopyInto(const fs::path& folder, const fs::path& file) {
  std::error_code ec;
  if (!fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing, ec)) {
    std::fprintf(stderr, "cannot copy %s: %s\n", file.c_str(), ec.message().c_str());
    g_failed = true;
  }
}

// Wraps the elements in the request envelope with a fixed user name, so the requests below differ
// only in type and body.
std::string Request(const std::string& type, const std::string& elements) {
  return "<tarnex:REQUEST type=\"" + type + "\">\r\n<USERNAME>demolab</USERNAME>" + elements +
         "</tarnex:REQUEST>\r\n";
}

// Answers of the order server's proxy endpoint for a session that browses, uploads and orders,
// plus the record kinds the reference server never sends (orders, alerts, user lists).
void ProxyAnswers(const fs::path& source, const fs::path& out, const fs::path& work) {
  // The state lives under the work folder that main clears before and after the run, so each run
  // seeds the store afresh.
  CServerState state(work / "proxy");
  CProxyStore store(state);
  std::string error;
  // Without a seeded store there is nothing to answer from, so this target gets no files when
  // seeding fails.
  if (!store.Seed((source / "demo/store").string(), error)) {
    std::fprintf(stderr, "demo store: %s\n", error.c_str());
    g_failed = true;
    return;
  }
  // The list follows a session from browsing through album creation, photo and image uploads,
  // ordering and an image check; each answer's file number is its place in this list.
  const std::vector<std::string> requests = {
      Request("GETACCTMODTIME", ""),
      Request("LISTPRODUCTS", ""),
      Request("LISTBINFILES", ""),
      Request("LISTALBUM", ""),
      Request("LISTALBUM", "<ALBUMNAME>Logos</ALBUMNAME><PHOTOLIST>1</PHOTOLIST>"),
      Request("CRALBUM",
              "<ALBUMNAME>Order 1</ALBUMNAME><ALBUMDISPLAYNAME>Tom &amp; Jerry</ALBUMDISPLAYNAME>"),
      Request("ADDPHOTO",
              "<ALBUMNAME>Order 1</ALBUMNAME><PHOTONAME>p1</PHOTONAME><PHOTONOTES>n</PHOTONOTES>"),
      Request("ADDIMAGE",
              "<ALBUMNAME>Order 1</ALBUMNAME><PHOTONAME>p1</PHOTONAME><TARGET>1</TARGET><SIZE>10</SIZE>"),
      Request("ADDIMAGE",
              "<ALBUMNAME>Order "
              "1</ALBUMNAME><PHOTONAME>p1</PHOTONAME><TARGET>0</TARGET><IMAGEPATH>/a/b.jpg</IMAGEPATH>"),
      Request("LISTALBUM", "<ALBUMNAME>Order 1</ALBUMNAME><PHOTOLIST>1</PHOTOLIST>"),
      Request("ADDORDER",
              "<DETAILS><laborder/></DETAILS><JOB><ALBUMNAME>Order 1</ALBUMNAME><PHOTONAME>p1</PHOTONAME>"
              "<COPIES>2</COPIES><PRODUCT>4x6 Glossy</PRODUCT></JOB>"),
      Request("CHECKIMAGE", "<ALBUMNAME>Order 1</ALBUMNAME><PHOTONAME>p1</PHOTONAME><TARGET>1</TARGET>"),
  };
  // Numbers the answer files from answer0.xml on, one per request in list order; only the Body of
  // each reply is kept.
  int n = 0;
  for (const std::string& request : requests)
    Write(out / ("answer" + std::to_string(n++) + ".xml"), store.HandleRequest(request).Body);
  // A hand-written answer holding orders, alerts, user lists and other record kinds, so the
  // reader's paths for them are seeded too.
  Write(
      out / "orders-alerts-users.xml",
      "<A><ERRCODE value=\"0\"/><ORDER><ORDERID>100001</ORDERID><USERNAME>lab</USERNAME><STATUS>new</STATUS>"
      "<LASTSTATUS>2</LASTSTATUS><DETAILS>d</DETAILS><STOREID>s</STOREID><JOB><ALBUMNAME>a</ALBUMNAME>"
      "<PHOTONAME>p1</PHOTONAME><PRODUCTNAME>4x6</PRODUCTNAME><COPIES>3</COPIES><JOBNOTES>j</JOBNOTES></"
      "JOB></ORDER>"
      "<ALERT><ALERTNAME>n</ALERTNAME><ALERTTEXT>t</ALERTTEXT><IMPORTANCE>2</IMPORTANCE><STARTTIME>s</"
      "STARTTIME>"
      "<ENDTIME>e</ENDTIME></ALERT><USER>u1</USER><USER>u2</USER>"
      "<RESPONSE type=\"UNCHANGED\"/><NEWNAME>x</NEWNAME><TYPE>t</TYPE><NAME>n</NAME></A>");
  // The demo account's product list goes in unchanged as a further answer seed.
  CopyInto(out, source / "demo/store/accounts/demolab/products.xml");
}

// Replies of the web-service host (on loopback) seeded with the demo store's member and coupon tables.
void WebAnswers(const fs::path& source, const fs::path& out, const fs::path& work) {
  // Uses its own subfolder of the work folder, apart from the proxy store's.
  CReferenceServer server(work / "web");
  // Seed runs before Start; if either fails nothing is written for this target, and a server that
  // never started needs no Stop.
  if (!server.Seed(source / "demo/store") || !server.Start()) {
    std::fprintf(stderr, "reference server: %s\n", server.LastError().c_str());
    g_failed = true;
    return;
  }
  struct CCall {
    const char* Method;
    std::vector<std::pair<std::string, std::string>> Fields;
  };
  // Sent first in every call, ahead of the call's own fields.
  const std::vector<std::pair<std::string, std::string>> admin = {
      {"admin_name", "kqorder"}, {"admin_pwd", "5tqd318"}, {"host", "tarnexhost"}, {"group", "tarnexgroup"}};
  // Includes a lookup of an unknown member and a call with an empty account, so replies to misses
  // are seeded alongside hits.
  const CCall calls[] = {
      {"GetMemberID", {{"member_email", "ann@example.com"}}},
      {"GetMemberID", {{"member_email", "nobody@example.com"}}},
      {"GetABAcctForLMAcct", {{"lm_acct", "shop"}}},
      {"GetCouponInfo", {{"couponcode", "ONCEBIG"}, {"strAcct", ""}}},
      {"UpdateCoupon", {{"couponcode", "FREE4X6"}, {"strAcct", "shop"}, {"iDeltaAmt", "1"}}},
  };
  int n = 0;
  for (const CCall& call : calls) {
    // Addresses the loopback port the server took on Start.
    CWebFormRequest request("127.0.0.1:" + std::to_string(server.Port()),
                            std::string("/orvanet/QBWebService.asmx/") + call.Method);
    for (const auto& [name, value] : admin) request.AddField(name, value);
    for (const auto& [name, value] : call.Fields) request.AddField(name, value);
    // A transport failure skips only this call; n is not advanced, so the reply files stay
    // numbered without gaps.
    if (!request.Send(false, kWebFormWholeText)) {
      std::fprintf(stderr, "%s: %s\n", call.Method, request.TransportError().c_str());
      g_failed = true;
      continue;
    }
    // The raw response is kept whole, as the web-answer reader receives it.
    Write(out / ("reply" + std::to_string(n++) + ".xml"), request.RawResponse());
  }
  server.Stop();
}

// Order files of lumora-cli: the demo order and the documented example, their catalogs given by
// absolute paths so the target finds them from any folder, and one over a catalog cache.
void OrderFiles(const fs::path& source, const fs::path& out, const fs::path& cacheStore) {
  // The demo order names its catalog by a path relative to the source folder; only the first
  // quoted occurrence is made absolute, and if it is absent the text is written unchanged.
  std::string demo = ReadText(source / "demo/order.json");
  const std::string relative = "\"demo/store/server.xml\"";
  if (const size_t at = demo.find(relative); at != std::string::npos)
    demo.replace(at, relative.size(), "\"" + (source / "demo/store/server.xml").string() + "\"");
  Write(out / "demo-order.json", demo);
  // A hand-written order over the every-element rules document, covering price breaks, a CD, a
  // coupon, shipping and a fixed clock.
  Write(out / "rules-order.json",
        "{\"catalog\": {\"kind\": \"rules\", \"path\": \"" +
            (source / "tests/data/rules/rules-every-element.xml").string() +
            "\"},\n \"products\": [{\"name\": \"4x6\", \"unitPrice\": 45, \"weight\": 100, \"breaks\": [[1, "
            "9, 39], "
            "[10, 49, 29], [50, 0, 19]]}, {\"name\": \"8x10\", \"unitPrice\": 399}],\n \"copies\": {\"4x6\": "
            "[4, 6], "
            "\"8x10\": [0, 1]}, \"cdQuantity\": 1, \"cdPrice\": 995, \"cdWeight\": 120, \"coupon\": "
            "\"spring\",\n "
            "\"pickup\": false, \"shipMethodIndex\": 0, \"shipMethodName\": \"Ground\", \"pickupLocation\": "
            "\"\", "
            "\"state\": \"NY\", \"zip\": \"10001\", \"now\": \"2026-06-01T12:00:00\"}\n");
  // Points at the catalog cache ProfileStores writes, so ProfileStores must run first, as main
  // does.
  Write(out / "cache-order.json",
        "{\"catalog\": {\"kind\": \"cache\", \"path\": \"" + cacheStore.string() +
            "\"}, \"copies\": {\"8x10\": [1, 2]}, \"pickup\": true, \"pickupLocation\": \"Main\"}\n");
}

// profile.ini files written through the program's own writer: every key at its default, and the
// settings the demo runs with.
void ProfileInis(const fs::path& out) {
  // Goes through the program's own ini writer, so the seed has the format the reader meets; each
  // key gets its text or int default according to IsText.
  const CIniFile defaults((out / "every-key.ini").string());
  for (const CIniKey& key : ProfileIniKeys()) {
    if (key.IsText)
      defaults.WriteString(key.Section, key.Key, key.TextDefault);
    else
      defaults.WriteInt(key.Section, key.Key, key.IntDefault);
  }
  // Hand-written text with CRLF ends, a comment line and blanks around a value, which the writer
  // above would not produce.
  Write(out / "demo.ini",
        "[Profile]\r\nUser=demolab\r\nServer=127.0.0.1\r\nStdPort=8080\r\nSSLPort=8443\r\nCaFile=\"/tmp/"
        "ca.pem\"\r\n"
        "; comment\r\n[Debug]\r\nDoLog=1\r\n[WebService]\r\nHost = 127.0.0.1:8080 \r\n");
}

// Profile stores: the catalog caches of the demo server.xml and of the every-element rules
// document, and values whose names and texts need escaping.
void ProfileStores(const fs::path& source, const fs::path& out, const fs::path& cacheStore) {
  // The parse result is not checked; whatever the demo server.xml yields goes into the cache.
  CLocalRules local;
  ParseLocalRules(ReadText(source / "demo/store/server.xml"), local);
  {
    CCatalog catalog;
    // The lists are moved out of local, which is not used afterwards; PickupLocations is copied.
    catalog.Products = std::move(local.Products);
    catalog.ShipMethods = std::move(local.ShipMethods);
    catalog.Promotions = std::move(local.Promotions);
    catalog.PickupLocations = local.PickupLocations;
    // Kept in its own scope so the store is destroyed before CopyInto below reads its file.
    CProfileStore store(cacheStore.string());
    if (!catalog.SaveCatalogCache(store, "demolab")) g_failed = true;
  }
  // cacheStore sits in the out folder itself, not under work, so the path OrderFiles writes into
  // an order still exists after work is removed.
  CopyInto(out, cacheStore);
  // Names with brackets, quotes and blanks, control characters in a value, a negative int and an
  // all-empty entry, to seed the escaping paths.
  CProfileStore odd((out / "escapes.ini").string());
  odd.WriteString("Section [one]", "key \"quoted\"", "line\nbreak\ttab\\slash\x01\x7f");
  odd.WriteInt("Section [one]", "count", -42);
  odd.WriteString("", "", "");
  odd.WriteInt("Merchant", "Enabled", 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_fuzz_seeds SOURCE_FOLDER OUT_FOLDER\n");
    return 2;
  }
  // Made absolute so seeds that embed paths work from whatever folder the fuzzer runs in.
  const fs::path source = fs::absolute(argv[1]);
  const fs::path out = fs::absolute(argv[2]);
  const fs::path work = out / "work";
  std::error_code ec;
  // Errors go to ec, so a work folder that does not exist yet is not a failure.
  fs::remove_all(work, ec);
  for (const char* target : {"rules", "local_rules", "proxy_answer", "web_answer", "order_file",
                             "profile_ini", "profile_store", "work"})
    fs::create_directories(out / target);

  // Files whose names start with "local-" go to the local_rules corpus, all others to rules.
  for (const auto& entry : fs::directory_iterator(source / "tests/data/rules")) {
    const std::string name = entry.path().filename().string();
    CopyInto(out / (name.rfind("local-", 0) == 0 ? "local_rules" : "rules"), entry.path());
  }
  CopyInto(out / "rules", source / "demo/store/accounts/demolab/binfiles/demolab_bizrules.xml");
  CopyInto(out / "rules", source / "demo/store/accounts/demolab/binfiles/bizrulesssl");
  CopyInto(out / "local_rules", source / "demo/store/server.xml");

  // Written by ProfileStores and named in an order by OrderFiles, so those two must run in this
  // order.
  const fs::path cacheStore = out / "demo-catalog-cache.ini";
  ProxyAnswers(source, out / "proxy_answer", work);
  WebAnswers(source, out / "web_answer", work);
  ProfileStores(source, out / "profile_store", cacheStore);
  OrderFiles(source, out / "order_file", cacheStore);
  ProfileInis(out / "profile_ini");
  // Removes the scratch state so only the seed folders remain.
  fs::remove_all(work, ec);
  // Exit status 1 if any step flagged a failure; wrong usage already returned 2.
  return g_failed ? 1 : 0;
}
