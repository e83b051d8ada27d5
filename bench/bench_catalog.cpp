// Catalogue searches over a synthetic satellite database of 20 000 records with two companion
// files: a wildcard name with an apogee range, beside mawk doing the same column tests over
// the same three files. Then the completion of every record's selection (element set and
// companion records) over databases of 2 000 and 20 000 records: calls in ascending key order
// go on where the last one stopped, so the cost per record stays flat.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../bench/bench_peer.h"
#include "addons/catalog/QoGdSatDb.h"
#include "addons/catalog/QoGdUtils.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "core/QoUtObject.h"

namespace {

namespace fs = std::filesystem;
// The benchmarks share one world, built on first use: a temporary home with a schema, a scenario
// instance, and a small and a large database written to disk and opened. The search benchmark
// works from the path of the large main file, and the mawk one reads the same files in a child
// process. The selection benchmarks instead walk records and element sets already in memory. If
// the setup stops early, ok stays false and the benchmarks skip themselves.
constexpr const char* kSc = "/Application/PYX/Scenario/bench";

// The offsets here must agree with the columns World::Make writes and, for name and apogee, with
// the mawk command. SSC Number is the key that ties the three files together.
constexpr const char* kSchema = R"(BEGIN GenDb
BEGIN GenericDatabase
 VERSION 1.0
 MAINFILEEXT .sd
 KEYFIELDNAME SSC Number
 DATABASEFILE
  FILEEXT .sd
  RECORDLEN 161
  FIELD NAME SSC Number
   OFFSET 0 LENGTH 5 DATATYPE INTEGER END FIELD
  FIELD NAME Common Name
   OFFSET 5 LENGTH 15 DATATYPE STRING END FIELD
  FIELD NAME Apogee
   OFFSET 113 LENGTH 6 DATATYPE REAL DIMTYPE DISTANCEUNIT UNITTYPE KILOMETERS END FIELD
  FIELD NAME Perigee
   OFFSET 119 LENGTH 5 DATATYPE REAL DIMTYPE DISTANCEUNIT UNITTYPE KILOMETERS END FIELD
 END DATABASEFILE
 DATABASEFILE
  FILEEXT .sdn
  RECORDLEN 81
  FIELD NAME SSC Number
   OFFSET 0 LENGTH 5 DATATYPE INTEGER END FIELD
  FIELD NAME Note
   OFFSET 6 LENGTH 40 END FIELD
 END DATABASEFILE
 DATABASEFILE
  FILEEXT .sde
  RECORDLEN 81
  FIELD NAME SSC Number
   OFFSET 0 LENGTH 5 DATATYPE INTEGER END FIELD
  FIELD NAME Epoch
   OFFSET 6 LENGTH 14 END FIELD
 END DATABASEFILE
END GenericDatabase
END GenDb
)";

// Two of the eight names, ALPHA and ATLAS, begin with A, so the wildcard matches roughly a quarter
// of the records before the apogee test.
const char* const kNames[] = {"ALPHA", "BRAVO",   "CHARLIE", "DELTA",
                              "ECHO",  "FOXTROT", "ATLAS",   "GOLF"};

struct Db {
  std::string main;
  int n = 0;
  QoTList* sets = nullptr;    // QoTTle sorted by number
  QoTList* opened = nullptr;  // the three files, read once
  // These point into the strings held by the main file's records in opened, so that list must
  // outlive them and its records must not change.
  std::vector<const char*> records;
};

struct World {
  std::string tmp;
  Db small, large;
  bool ok = false;

  void Make(Db& d, int n) {
    d.n = n;
    d.main = tmp + "/db" + std::to_string(n) + "/sats.sd";
    fs::create_directories(fs::path(d.main).parent_path());
    FILE* m = std::fopen(d.main.c_str(), "w");
    FILE* c1 = std::fopen((tmp + "/db" + std::to_string(n) + "/sats.sdn").c_str(), "w");
    FILE* c2 = std::fopen((tmp + "/db" + std::to_string(n) + "/sats.sde").c_str(), "w");
    // The fixed seed makes the data repeatable, and the first 2000 main records of the large
    // database equal those of the small one.
    unsigned s = 12345;
    QoErr e = 0;
    // Entries are appended in ascending k, which is what keeps the list sorted by number.
    d.sets = QoUtListCreate(QoAsMSGP4TleFree, nullptr, QO_LIST_APPEND, e);
    for (int k = 1; k <= n; ++k) {
      // A linear congruential step; unsigned arithmetic wraps modulo 2^32, so the overflow is well
      // defined.
      s = s * 1103515245u + 12345u;
      // Gives 200 to 40199 km. That fits the six-column field, and half of it, at most 20099, fits
      // the five columns of the perigee.
      const int apogee = 200 + static_cast<int>((s >> 8) % 40000);
      char name[16];
      std::snprintf(name, sizeof name, "%s %d", kNames[(s >> 20) % 8], k);
      // The record starts as blanks and each replacement puts in as many characters as it takes
      // out, so later columns do not shift. The longest name, such as FOXTROT 20000, has 13
      // characters and stays within its 15 columns.
      std::string rec(159, ' ');
      char buf[16];
      std::snprintf(buf, sizeof buf, "%05d", k);
      rec.replace(0, 5, buf);
      rec.replace(5, std::strlen(name), name);
      std::snprintf(buf, sizeof buf, "%6d", apogee);
      rec.replace(113, 6, buf);
      std::snprintf(buf, sizeof buf, "%5d", apogee / 2);
      rec.replace(119, 5, buf);
      std::fprintf(m, "%s\n", rec.c_str());
      std::fprintf(c1, "%05d note of satellite %d\n", k, k);
      std::fprintf(c2, "%05d 06176.50000000\n", k);
      auto* t = new QoTTle();
      t->name = std::to_string(k);
      std::snprintf(t->line1, sizeof t->line1,
                    "1 %05dU 03049A   06176.50000000  .00000060  00000-0  35940-4 0  1836", k);
      std::snprintf(t->line2, sizeof t->line2,
                    "2 %05d  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550", k);
      QoUtListAddEntry(t, d.sets, e);
    }
    // Closing flushes the buffered text, so it has to come before the files are opened for reading
    // below.
    std::fclose(m);
    std::fclose(c1);
    std::fclose(c2);
    d.opened = QoGdNewFileList(e);
    QoGdOpenFiles(QoGdFindDatabase("Satellite"), d.main.c_str(), d.opened, nullptr, e);
    auto* mf = static_cast<QoTGdFileRecords*>(d.opened->entries[0]);
    for (const std::string& r : mf->records) d.records.push_back(r.c_str());
  }

  World() {
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/pyxbenchcatXXXXXX";
    tmp = mkdtemp(dir) ? dir : "/tmp";
    fs::create_directories(tmp + "/home/PyxData/Databases/Schemas");
    FILE* f = std::fopen((tmp + "/home/PyxData/Databases/Schemas/Satellite.db").c_str(), "w");
    if (!f) return;
    std::fputs(kSchema, f);
    std::fclose(f);
    // The schema is on disk and the environment set before QoPyxInit runs, so that initialization
    // can find them; the check that follows confirms that the Satellite database is known.
    setenv("PYX_HOME", (tmp + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    QoPyxInit();
    if (!QoPyxGetApp() || !QoGdFindDatabase("Satellite")) return;
    QoErr e = 0;
    QoUtCreateInst("/Application/PYX/Scenario", "bench", e);
    if (e) return;
    Make(small, 2000);
    Make(large, 20000);
    // Set last, so that each early return above leaves the world marked unusable.
    ok = true;
  }
};

World& TheWorld() {
  static World w;
  return w;
}

// Query limits are in metres although the file holds kilometres, as the schema's unit type
// declares. They are the same 500 to 2000 km the mawk command tests.
constexpr double kLo = 500e3, kHi = 2000e3;  // m

void BM_SearchNameAndApogee20000(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("no world");
  size_t found = 0;
  for (auto _ : state) {
    // A new search is filled and cleared in each iteration, so building the query is part of the
    // measured time.
    QoTGdSearch s;
    s.dbName = "Satellite";
    s.dataFile = w.large.main;
    QoErr e = 0;
    QoGdAddQuery(&s, 0, "Common Name", 2, 0, "A*", nullptr, e);
    QoGdAddQuery(&s, 0, "Apogee", 0, 1, &kLo, &kHi, e);
    QoTList* r = QoGdSearch(kSc, "Satellite", &s, e);
    found = r ? r->count : 0;
    QoUtListDeleteShallow(r, e);
    QoGdSearchClear(&s);
  }
  state.counters["found"] = static_cast<double>(found);
  // Items are the records searched, not those found, which keeps the rate comparable with the mawk
  // benchmark.
  state.SetItemsProcessed(state.iterations() * w.large.n);
}
BENCHMARK(BM_SearchNameAndApogee20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MawkNameAndApogee20000(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("no world");
  // Drops the three characters of ".sd" to get the stem of the companion file names.
  const std::string base = w.large.main.substr(0, w.large.main.size() - 3);
  // Awk counts columns from 1, so schema offsets 113 and 5 become 114 and 6. The companion files
  // are read as well, but the FILENAME test keeps their lines out of the count.
  const std::string cmd =
      "mawk -v main=" + w.large.main +
      " 'FILENAME == main { a = substr($0, 114, 6) + 0;"
      " if (substr($0, 6, 15) ~ /^[Aa]/ && a >= 500 && a <= 2000) c++ } END { print c + 0 }' " +
      w.large.main + " " + base + ".sdn " + base + ".sde";
  long found = 0;
  for (auto _ : state) {
    // A new shell and mawk start in each iteration, so process start-up is included in the time.
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return state.SkipWithError("no mawk");
    if (std::fscanf(p, "%ld", &found) != 1) found = -1;
    pclose(p);
  }
  state.counters["found"] = static_cast<double>(found);
  state.SetItemsProcessed(state.iterations() * w.large.n);
}
// Real time is used because the work happens in a child process, whose CPU time would not show up
// in this one's.
BENCHMARK(BM_MawkNameAndApogee20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void Selections(benchmark::State& state, Db& d) {
  if (!TheWorld().ok) return state.SkipWithError("no world");
  size_t companions = 0;
  for (auto _ : state) {
    // Reset for each pass, so the completeness check after the loop judges one pass alone: 2000
    // records must give 6000.
    companions = 0;
    // The records are in file order, which is ascending key order, and each new pass starts again
    // from the lowest key.
    for (const char* rec : d.records) {
      QoTGdSelection sel;
      QoErr e = 0;
      QoGdSatMakeSelection(kSc, rec, d.sets, d.opened, &sel, e);
      companions += sel.records.size() + (sel.tle ? 1 : 0);
    }
    benchmark::DoNotOptimize(companions);
  }
  // every record finds its set and its two companion records
  state.counters["complete"] = companions == 3 * d.records.size() ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(d.records.size()));
}
void BM_MakeSelection2000(benchmark::State& state) { Selections(state, TheWorld().small); }
void BM_MakeSelection20000(benchmark::State& state) { Selections(state, TheWorld().large); }
BENCHMARK(BM_MakeSelection2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MakeSelection20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The && chain registers the second pair only if the first call returns true. The names must match
// the benchmark functions exactly.
const bool kPairs =
    pyx_bench::AddPair("search, name and apogee, 20000", "BM_SearchNameAndApogee20000",
                       "mawk, same columns", "BM_MawkNameAndApogee20000") &&
    pyx_bench::AddPair("selection per record, 20000 vs 2000", "BM_MakeSelection20000",
                       "2000-record database", "BM_MakeSelection2000");

}  // namespace
