// Benchmark: saving the customer's form into a per-user profile store that also holds a
// catalog-sized cache, as one batch and as single writes, plus the cost of reads.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "model/OrderForm.h"
#include "platform/ProfileStore.h"

namespace {

using Clock = std::chrono::steady_clock;

// Best wall time in milliseconds over the runs.
double BestMs(int runs, const std::function<void()>& once) {
  // Starts below any real time, so the first run always sets it; main keeps runs at 1 or more, so
  // a timing is always returned.
  double best = -1;
  for (int i = 0; i < runs; ++i) {
    const auto a = Clock::now();
    once();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
    if (best < 0 || ms < best) best = ms;
  }
  return best;
}

// A cache shaped like the catalog's: per product 16 values and ten break rows of three.
int FillCatalog(CProfileStore& store, int products) {
  // The batch spans every write of the fill and is committed once at the end, so the whole cache
  // goes in as one batch.
  CProfileStore::CBatch batch(store);
  int values = 0;
  for (int d = 0; d < products; ++d) {
    const std::string section = "Product" + std::to_string(d);
    store.WriteString(section, "Name", "Print " + std::to_string(d));
    store.WriteString(section, "DisplayName", "Glossy print " + std::to_string(d));
    store.WriteString(section, "Description", "A glossy print on premium paper, size " + std::to_string(d));
    for (const char* key :
         {"iUnitPricePennies", "iWeightOunces100", "iNumPriceBreaks", "iMediaWidthInches1000",
          "iMediaHeightInches1000", "iDefSizing", "iSortOrder", "bUsePriceBreaks", "iProductType",
          "iProductStyle", "iProductTemplate", "iRevShareCategory", "iBasePricePennies"})
      store.WriteInt(section, key, d * 7 + 3);
    // Three strings plus the thirteen integer keys above make the sixteen values counted for each
    // product.
    values += 16;
    // Each break row gets a section of its own, named like Product3_Break7, with ranges 1–10 up to
    // 91–100 and prices falling from 100 to 91 pennies.
    for (int k = 0; k < 10; ++k) {
      const std::string row = section + "_Break" + std::to_string(k);
      store.WriteInt(row, "iFrom", k * 10 + 1);
      store.WriteInt(row, "iTo", k * 10 + 10);
      store.WriteInt(row, "iPricePennies", 100 - k);
      values += 3;
    }
  }
  store.WriteInt("WebServices", "iNumProducts", products);
  batch.Commit();
  // The one extra value is iNumProducts. For 400 products this gives 400 × (16 + 30) + 1 = 18,401.
  return values + 1;
}

// Thirty keys, written as strings into kOrderFormSection by each SaveForm.
constexpr const char* kFormKeys[] = {"email",       "namefirst",     "namelast",
                                     "company",     "address",       "address2",
                                     "city",        "state",         "zip",
                                     "phone",       "namefirst_s",   "namelast_s",
                                     "company_s",   "address_s",     "address2_s",
                                     "city_s",      "state_s",       "zip_s",
                                     "phone_s",     "m_pickup_str",  "m_shipmethod_str",
                                     "m_promo",     "statelist",     "statelist_s",
                                     "countrylist", "countrylist_s", "m_usebill",
                                     "pickup",      "pickuploc",     "shipmethod"};

void SaveForm(CProfileStore& store, int round, bool batched) {
  std::unique_ptr<CProfileStore::CBatch> batch;
  // The batch is held until the function returns, so when batched is true all thirty writes fall
  // inside it. Otherwise each write stands alone.
  if (batched) batch = std::make_unique<CProfileStore::CBatch>(store);
  for (const char* key : kFormKeys)
    store.WriteString(kOrderFormSection, key, std::string(key) + " value " + std::to_string(round));
}

}  // namespace

int main(int argc, char** argv) {
  std::string work = "/tmp/lumora-bench-store";
  int runs = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--work") work = argv[i + 1];
    if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }
  // Removing the folder first means the store starts empty and the printed file size is that of
  // this run's cache alone.
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  const std::string path = work + "/store.ini";
  CProfileStore store(path);
  const int values = FillCatalog(store, 400);
  std::printf("Profile store with a catalog cache of %d values (%lld bytes), best of %d runs, wall clock\n",
              values, static_cast<long long>(std::filesystem::file_size(path)), runs);

  // Each timed call increments round, so no run writes the same values as the one before it.
  int round = 0;
  std::printf("  %-52s %8.2f ms\n", "30 form values in one batch",
              BestMs(runs, [&] { SaveForm(store, ++round, true); }));
  std::printf("  %-52s %8.2f ms\n", "30 form values as single writes",
              BestMs(runs, [&] { SaveForm(store, ++round, false); }));
  std::printf("  %-52s %8.2f ms\n", "whole catalog cache saved in one batch",
              BestMs(runs, [&] { FillCatalog(store, 400); }));

  // A second store on the same file. Its writes change the file underneath the first store.
  CProfileStore other(path);
  std::printf("  %-52s %8.2f ms\n", "30 form values in one batch after another's write", BestMs(runs, [&] {
                other.WriteInt(kOrderFormSection, "cdqty", ++round);
                SaveForm(store, round, true);
              }));
  int sum = 0;
  const double reads = BestMs(runs, [&] {
    // Every read cycles through the 400 product sections, 45 reads each. The results are summed so
    // that they are used.
    for (int i = 0; i < 18000; ++i) sum += store.GetInt("Product" + std::to_string(i % 400), "iSortOrder", 0);
  });
  std::printf("  %-52s %8.2f ms\n", "18,000 reads of an unchanged file", reads);
  double reload = -1;
  // Only the single read is timed. The other store's write that comes before it is outside the
  // timing.
  for (int i = 0; i < runs; ++i) {
    other.WriteInt(kOrderFormSection, "cdqty", ++round);
    const auto a = Clock::now();
    sum += store.GetInt(kOrderFormSection, "cdqty", 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
    if (reload < 0 || ms < reload) reload = ms;
  }
  std::printf("  %-52s %8.2f ms\n", "one read after another store changed the file", reload);
  std::filesystem::remove_all(work);
  // Every iSortOrder written is d × 7 + 3, so at least 3. A zero sum therefore means every read
  // returned the default 0, and the program exits with 1.
  return sum == 0 ? 1 : 0;
}
