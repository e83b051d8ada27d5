// A started program whose installation holds catalogue schemas and data files chosen by the
// test (the shipped ones unless a test writes its own before Boot), with one scenario.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../app/AppTestSupport.h"
#include "addons/catalog/QoCaFilters.h"
#include "addons/catalog/QoGdFacDb.h"
#include "addons/catalog/QoGdRegister.h"
#include "addons/catalog/QoGdUtils.h"
#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "objects/places/QoFac.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "support/PyxTestPosts.h"
#include "time/QoUtInterval.h"

namespace cattest {

namespace fs = std::filesystem;
constexpr const char* kSc = "/Application/PYX/Scenario/sc";

inline std::string Shipped() { return std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Databases"; }
inline std::string TestData() { return std::string(PYX_TEST_DATA_DIR); }

// The user messages told since the world booted.
inline std::vector<std::string>& Messages() {
  static std::vector<std::string> m;
  return m;
}
inline int32_t TakeMessage(int, int, int, QoErr, const char*, int, const char* text) {
  Messages().emplace_back(text ? text : "");
  return 0;
}
inline bool Told(const std::string& part) {
  for (const std::string& m : Messages())
    if (m.find(part) != std::string::npos) return true;
  return false;
}

// The facilities made of the sites of the test data's sites.aft stand in scenario sc where
// the CartConvert table (sites_geodetic.txt) puts the sites: all seven compared.
inline void ExpectSitesWhereCartConvertPutsThem(const QoTList* sites) {
  constexpr double kDeg = 3.14159265358979323846 / 180.0;
  std::ifstream ref(TestData() + "/catalog/sites_geodetic.txt");
  std::string line;
  int compared = 0;
  while (std::getline(ref, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    long x, y, z;
    double lat, lon, h;
    in >> x >> y >> z >> lat >> lon >> h;
    for (int32_t i = 0; i < sites->count; ++i) {
      const auto* s = static_cast<const QoTGdFacSite*>(sites->entries[i]);
      if (s->x != x || s->y != y || s->z != z) continue;
      QoErr e = 0;
      const QoTFacility* f =
          QoFaRec(QoUtGetInstData((std::string(kSc) + "/Facility/" + s->name).c_str(), e));
      if (!f) {
        ADD_FAILURE() << "no facility " << s->name;
        continue;
      }
      EXPECT_NEAR(f->latitude, lat * kDeg, 1e-9) << s->name;
      EXPECT_NEAR(std::remainder(f->longitude - lon * kDeg, 2 * M_PI), 0.0, 1e-9) << s->name;
      EXPECT_NEAR(f->altitude, h, 1e-3) << s->name;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 7);
}

class World : public apptest::AppWorld {
 protected:
  bool booted = false;
  std::string dbDir;  // <install>/PyxData/Databases

  void SetUp() override {
    AppWorld::SetUp();
    apptest::WriteFile(
        install + "/PyxData/Astro/LeapSecond.dat",
        apptest::ReadFile(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Astro/LeapSecond.dat"));
    fs::create_directory_symlink(std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/CentralBodies",
                                 install + "/PyxData/CentralBodies");
    dbDir = install + "/PyxData/Databases";
    fs::create_directories(dbDir + "/Schemas");
  }
  void TearDown() override {
    QoUtMsgSetTap({nullptr});
    QoErr err = 0;
    if (booted) QoPyxStop(err);
    QoPyxInitResetForTest();
    QoAsCbResetForTest();
    QoAsCbFolderResetForTest();
    QoAsCbBuiltinResetForTest();
    QoAsJplResetForTest();
    AppWorld::TearDown();
  }
  // Copies the shipped schemas and databases (all, or the named ones) into the installation.
  void ShipDatabases(const std::vector<std::string>& names = {"Satellite", "City", "Facility",
                                                              "Star"}) {
    for (const std::string& n : names) {
      fs::copy_file(Shipped() + "/Schemas/" + n + ".db", dbDir + "/Schemas/" + n + ".db",
                    fs::copy_options::overwrite_existing);
      fs::copy(Shipped() + "/" + n, dbDir + "/" + n,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
  }
  // Starts the program and makes the scenario.
  void Boot() {
    QoPyxInitResetForTest();
    QoPyxInit();
    booted = true;
    QoErr err = 0;
    QoUtCreateInst("/Application/PYX/Scenario", "sc", err);
    ASSERT_EQ(err, 0u);
    pyxtest::CapturePosts(false);
    Messages().clear();
    QoUtMsgSetTap({TakeMessage});
  }
  static QoTGdDatabase* Db(const char* name) {
    QoErr e = 0;
    return reinterpret_cast<QoTGdDatabase*>(
        ExecFirst(kSc, QO_UPLOCAL, "GenDbGet", reinterpret_cast<QoWord>(name), e));
  }
  static bool Exists(const std::string& rel) {
    QoErr e = 0;
    QoUtGetInstData((std::string(kSc) + "/" + rel).c_str(), e);
    return e == 0;
  }
  static std::string LongDesc(const std::string& rel) {
    QoErr e = 0;
    auto* t = reinterpret_cast<const char*>(
        ExecFirst((std::string(kSc) + "/" + rel).c_str(), QO_LOCAL, "RetrieveDescLong", 0, e));
    return t ? t : "";
  }
  // One day of SGP4 ephemeris of the satellite `path`, from its element set's epoch, the set
  // of that number in the shipped catalogue.
  void PropagateOneDay(const std::string& path, int32_t number) {
    QoErr err = 0;
    QoTList* sets = nullptr;
    QoAsMSGP4ReadTleFile((dbDir + "/Satellite/pyxAllTLE.tce").c_str(), nullptr, &sets, err);
    ASSERT_NE(sets, nullptr);
    QoTTle* tle = nullptr;
    for (int32_t i = 0; i < sets->count; ++i)
      if (QoAsMSGP4CatalogNumber(static_cast<QoTTle*>(sets->entries[i])->line1) == number)
        tle = static_cast<QoTTle*>(sets->entries[i]);
    ASSERT_NE(tle, nullptr);
    ExecFirst(path.c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(tle), err);
    ASSERT_EQ(err, 0u);
    QoTTleElem el{};
    QoAsMSGP4ParseTle(tle, &el, err);
    QoUtListDelete(sets, err);
    auto* v = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(path.c_str(), err));
    ASSERT_NE(v, nullptr);
    QoTUtInterval day{el.epoch, el.epoch + 86400.0, 0, nullptr};
    QoVePathPropagate(&v->path, &day, QO_VE_PATH_ORBIT, "MSGP4", err);
    ASSERT_EQ(err, 0u);
  }
};

// A search over one database with the queries added by the test; the result's records.
struct Search {
  QoTGdSearch s;
  std::vector<std::string> got;
  QoErr err = 0;
  Search(const char* db, const std::string& file) {
    s.dbName = db;
    s.dataFile = file;
    QoErr e = 0;
    s.queries = QoUtListCreate(QoGdQueryEntryFree, QoGdQueryEntryCompare, QO_LIST_APPEND, e);
  }
  ~Search() { QoGdSearchClear(&s); }
  Search& Pattern(const char* field, const char* pattern) {
    QoErr e;
    QoGdAddQuery(&s, 0, field, 2, 0, pattern, nullptr, e);
    return *this;
  }
  Search& Real(const char* field, double lo, double hi) {
    QoErr e;
    QoGdAddQuery(&s, 0, field, 0, 1, &lo, &hi, e);
    return *this;
  }
  Search& Int(const char* field, int32_t lo, int32_t hi) {
    QoErr e;
    QoGdAddQuery(&s, 0, field, 1, 1, &lo, &hi, e);
    return *this;
  }
  Search& Text(const char* field, const char* lo, const char* hi) {
    QoErr e;
    QoGdAddQuery(&s, 0, field, 2, 1, lo, hi, e);
    return *this;
  }
  std::vector<std::string>& Run() {
    QoTList* r = QoGdSearch(kSc, s.dbName.c_str(), &s, err);
    got.clear();
    for (int32_t i = 0; r && i < r->count; ++i)
      got.emplace_back(static_cast<const char*>(r->entries[i]));
    QoErr e;
    QoUtListDeleteShallow(r, e);
    return got;
  }
};

// A list of selections, each the given records; freed with the list.
inline QoTList* Selections(const std::vector<std::vector<QoTGdRecordRef>>& each) {
  QoErr e = 0;
  QoTList* l = QoUtListCreate(QoGdSelectionFree, nullptr, QO_LIST_APPEND, e);
  for (const auto& recs : each) {
    auto* s = new QoTGdSelection();
    s->records = recs;
    QoUtListAddEntry(s, l, e);
  }
  return l;
}

inline void Write(const std::string& path, const std::string& text) {
  apptest::WriteFile(path, text);
}

// The survivors of a filter chain with their conjunction intervals (seconds from t0, to the
// microsecond), one line each; every interval is handed to each(candidate, interval) too.
template <class Each>
std::string SurvivorsText(const QoTList* cands, double t0, Each each) {
  std::string text;
  for (int32_t i = 0; cands && i < cands->count; ++i) {
    auto* c = static_cast<QoTCaCandidate*>(cands->entries[i]);
    text += std::to_string(c->catalog) + ":";
    for (int32_t k = 0; c->intervals && k < c->intervals->count; ++k) {
      auto* iv = static_cast<QoTUtInterval*>(c->intervals->entries[k]);
      char b[64];
      std::snprintf(b, sizeof b, " %.6f-%.6f", iv->start - t0, iv->stop - t0);
      text += b;
      each(c, iv);
    }
    text += "\n";
  }
  return text;
}

}  // namespace cattest
