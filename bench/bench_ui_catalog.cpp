// The satellite result panel of the Query Open tool filling its rows from a search of 2 000
// and of 20 000 records, each merged with its element set and counted: rows and sets are
// walked together once, so the larger result costs about ten times the smaller one. Measured
// alone (the sets read before) and as the panel fills (reading the element-set file too,
// whose reader sorts the sets once after reading them).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "addons/catalog/QoGdRegister.h"
#include "addons/catalog/QoGdUtils.h"
#include "addons/catalog/pages/QoUiGdPanels.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoUtObject.h"

namespace {

namespace fs = std::filesystem;
// Builds a satellite database in a temporary directory and times how search results become panel
// rows. The first call of UiCatTheWorld writes the schema, starts the application, creates the
// scenario and makes both databases; later calls reuse them. Each benchmark hands one database to
// UiCatMerge or UiCatFill, which skips with an error if that setup failed. The search results stay
// with the static world and are shared by the benchmarks, while panels and element sets are local
// to each run.
constexpr const char* kUiCatSc = "/Application/PYX/Scenario/benchui";

// The field offsets must agree with the record format in UiCatMake: five digits at 0, fifteen
// characters of name at 5, ten of owner at 20.
constexpr const char* kUiCatSchema = R"(BEGIN GenDb
BEGIN GenericDatabase
 VERSION 1.0
 MAINFILEEXT .sd
 KEYFIELDNAME SSC Number
 DATABASEFILE
  FILEEXT .sd
  RECORDLEN 42
  FIELD NAME SSC Number
   OFFSET 0 LENGTH 5 DATATYPE INTEGER SEARCHTYPE 1 DISPLAY DEFAULT END FIELD
  FIELD NAME Common Name
   OFFSET 5 LENGTH 15 DATATYPE STRING SEARCHTYPE 1 DISPLAY DEFAULT END FIELD
  FIELD NAME Owner
   OFFSET 20 LENGTH 10 DATATYPE STRING SEARCHTYPE 2 DISPLAY DEFAULT END FIELD
 END DATABASEFILE
END GenericDatabase
END GenDb
)";

// A database of n records, every one with its element set, and the search that finds them all.
struct UiCatDb {
  std::string file;
  QoTGdSearch search;
  QoTList* results = nullptr;
  // Points at the search inside this same struct, so a filled UiCatDb must stay in place; a copy
  // would still refer to the original's search.
  QoTGdQueryResult query;
};

// Puts the checksum digit in column 69, index 68, over the placeholder that ends both templates.
// The line must already be 69 characters long, and the sum is taken after the satellite number is
// filled in, since it depends on those digits.
void UiCatWriteLine(FILE* f, char* line) {
  const int32_t sum = QoAsMSGP4CheckSum(line);
  line[68] = static_cast<char>('0' + sum);
  std::fprintf(f, "%s\n", line);
}

// Writes records and element sets under the same numbers in the same ascending order, then runs
// the search. Returns false if a file cannot be opened or the search does not find exactly n
// records.
bool UiCatMake(const std::string& dir, int n, UiCatDb& d) {
  fs::create_directories(dir);
  d.file = dir + "/sats.sd";
  FILE* m = std::fopen(d.file.c_str(), "w");
  FILE* t = std::fopen((dir + "/sats.tce").c_str(), "w");
  if (!m || !t) return false;
  for (int k = 1; k <= n; ++k) {
    // "SAT " and the eleven-wide number fill the fifteen name columns. Record 3 begins with 00003,
    // then SAT 3 padded to column 20, then FR; every third record is FR and the others US.
    std::fprintf(m, "%05dSAT %-11d%-10s          \n", k, k, k % 3 ? "US" : "FR");
    char l1[80], l2[80];
    std::snprintf(l1, sizeof l1,
                  "1 %05dU 03049A   06176.50000000  .00000060  00000-0  35940-4 0  1830", k);
    std::snprintf(l2, sizeof l2,
                  "2 %05d  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550", k);
    UiCatWriteLine(t, l1);
    UiCatWriteLine(t, l2);
  }
  // Closing flushes the buffered lines, which the search below needs because it opens the file by
  // name.
  std::fclose(m);
  std::fclose(t);
  d.search.dbName = "Satellite";
  d.search.dataFile = d.file;
  QoErr e = 0;
  QoGdAddQuery(&d.search, 0, "Common Name", 2, 0, "*", nullptr, e);
  d.search.defaultFields = QoGdDefaultFieldNames(kUiCatSc, "Satellite", e);
  d.results = QoGdSearch(kUiCatSc, "Satellite", &d.search, e);
  d.query.dbName = "Satellite";
  d.query.kind = QO_GD_KIND_SEARCH;
  d.query.results = d.results;
  d.query.search = &d.search;
  if (!d.results || d.results->count != n)
    std::fprintf(stderr, "%s: %d of %d records found\n", d.file.c_str(),
                 d.results ? d.results->count : 0, n);
  return d.results && d.results->count == n;
}

struct UiCatWorld {
  UiCatDb small, large;
  bool ok = false;
  // Leaves ok false at each early return, so a failed step makes the benchmarks skip instead of
  // measuring a partial setup.
  UiCatWorld() {
    char dir[] = "/tmp/pyxbenchuicatXXXXXX";
    // mkdtemp replaces the X characters in dir itself, so dir holds the real path once it
    // succeeds; on failure the files go straight under /tmp.
    const std::string tmp = mkdtemp(dir) ? dir : "/tmp";
    fs::create_directories(tmp + "/home/PyxData/Databases/Schemas");
    FILE* f = std::fopen((tmp + "/home/PyxData/Databases/Schemas/Satellite.db").c_str(), "w");
    if (!f) return;
    std::fputs(kUiCatSchema, f);
    std::fclose(f);
    // Set before QoPyxInit so that startup sees this home and the schema written above. The final
    // 1 replaces values already in the environment.
    setenv("PYX_HOME", (tmp + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    QoPyxInit();
    QoTGdDatabase* db = QoGdFindDatabase("Satellite");
    if (!QoPyxGetApp() || !db) return;
    db->maxMatches = 1000000;  // every row shown
    QoErr e = 0;
    // The class path and the name join to the path in kUiCatSc, which the searches use; change
    // them together.
    QoUtCreateInst("/Application/PYX/Scenario", "benchui", e);
    if (e) return;
    // The large database is not built if the small one fails.
    ok = UiCatMake(tmp + "/db2000", 2000, small) && UiCatMake(tmp + "/db20000", 20000, large);
  }
};

// Built on the first call, which the benchmark functions make before their timing loop starts, so
// setup is not measured.
UiCatWorld& UiCatTheWorld() {
  static UiCatWorld w;
  return w;
}

void UiCatFill(benchmark::State& state, UiCatDb& d) {
  UiCatWorld& w = UiCatTheWorld();
  if (!w.ok) return state.SkipWithError("no world");
  QoTUiGdOpen frame;
  frame.objectPath = kUiCatSc;
  frame.dbName = "Satellite";
  frame.query = &d.query;
  frame.results = d.results;
  frame.displayFields = d.search.defaultFields;
  QoTUiGdSatPanel panel;
  panel.frame = &frame;
  panel.database = QoGdFindDatabase("Satellite");
  // Frame and panel point at each other; both are locals that outlive the loop.
  frame.databaseBlock = reinterpret_cast<QoWord>(&panel);
  size_t withSets = 0;
  for (auto _ : state) {
    QoUiGdSatFillRows(&panel);
    QoUiGdOpenCount(&frame);
    // Reset on each pass, so the counter reports the last fill and not a sum over iterations. A
    // row without an element set has a null entry in rowTle.
    withSets = 0;
    for (const QoTTle* t : panel.rowTle) withSets += t ? 1 : 0;
  }
  state.counters["rows"] = static_cast<double>(frame.rows.rows.size());
  state.counters["with sets"] = static_cast<double>(withSets);
  // Reported as records per second, so equal rates at 2 000 and 20 000 mean that the cost grows in
  // step with the size.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.results->count));
  QoErr e = 0;
  if (panel.sets) QoUtListDelete(panel.sets, e);
  panel.sets = nullptr;
}

// The merge and the count alone, the element sets read once before.
void UiCatMerge(benchmark::State& state, UiCatDb& d) {
  UiCatWorld& w = UiCatTheWorld();
  if (!w.ok) return state.SkipWithError("no world");
  const QoTGdDatabase* db = QoGdFindDatabase("Satellite");
  QoErr e = 0;
  // Dropping the three characters of ".sd" turns sats.sd into sats.tce, the name UiCatMake gave
  // the element-set file.
  QoTList* read =
      QoGdSatReadElementSets((d.file.substr(0, d.file.size() - 3) + ".tce").c_str(), 1, e);
  if (!read) return state.SkipWithError("no element sets");
  // These pointers are borrowed from the list just read, so that list is deleted only after the
  // loop. The records below are borrowed from the shared search results and are not freed here.
  std::vector<const QoTTle*> sets;
  for (int32_t i = 0; i < read->count; ++i)
    sets.push_back(static_cast<const QoTTle*>(read->entries[i]));
  std::vector<const char*> records;
  for (int32_t i = 0; i < d.results->count; ++i)
    records.push_back(static_cast<const char*>(d.results->entries[i]));
  const std::vector<const QoTGdField*> fields = QoUiGdDisplayFields(db, d.search.defaultFields);
  QoTUiGdOpen frame;
  frame.dbName = "Satellite";
  QoTUiGdSatPanel panel;
  panel.frame = &frame;
  for (auto _ : state) {
    QoUiGdSatMergeRows(&panel, fields, records, sets);
    QoUiGdOpenCount(&frame);
  }
  state.counters["rows"] = static_cast<double>(frame.rows.rows.size());
  // The panel keeps its unique count as text, so it is parsed back into a number for the counter.
  state.counters["unique"] = std::atof(frame.unique.text.c_str());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
  QoUtListDelete(read, e);
}

void BM_SatPanelMerge2000(benchmark::State& state) { UiCatMerge(state, UiCatTheWorld().small); }
void BM_SatPanelMerge20000(benchmark::State& state) { UiCatMerge(state, UiCatTheWorld().large); }
BENCHMARK(BM_SatPanelMerge2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SatPanelMerge20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SatPanelFill2000(benchmark::State& state) { UiCatFill(state, UiCatTheWorld().small); }
void BM_SatPanelFill20000(benchmark::State& state) { UiCatFill(state, UiCatTheWorld().large); }
// Wall time includes waiting for the element-set file, which CPU time would leave out. Five
// repetitions are run and only their aggregates are printed.
BENCHMARK(BM_SatPanelFill2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SatPanelFill20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
