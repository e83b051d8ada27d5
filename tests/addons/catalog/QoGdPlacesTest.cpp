// Facilities from site files and the facility database, cities, and stars.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CatalogWorld.h"
#include "addons/catalog/QoGdFacDb.h"
#include "addons/catalog/QoGdStarDb.h"
#include "core/QoDbSubObj.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvState.h"
#include "objects/places/QoFac.h"
#include "objects/places/QoPl.h"
#include "support/PyxTestPosts.h"

namespace {

using cattest::World;
using pyxtest::Posts;
namespace fs = std::filesystem;
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// A null list gives an empty vector, because the loop tests the pointer before the count. A failed
// read thus shows up as a mismatch of names instead of a crash.
std::vector<std::string> Names(QoTList* sites) {
  std::vector<std::string> n;
  for (int32_t i = 0; sites && i < sites->count; ++i)
    n.push_back(static_cast<QoTGdFacSite*>(sites->entries[i])->name);
  return n;
}

TEST(SiteFile, ReadingNamesAndLimits) {
  const std::string file = cattest::TestData() + "/catalog/sites.aft";
  QoErr err = 0;
  QoTList* sites = QoGdFacReadSiteFile(file.c_str(), 0, err);
  ASSERT_NE(sites, nullptr);
  EXPECT_EQ(Names(sites),
            (std::vector<std::string>{"CANBERRA", "EQUATORDATELINE", "GOLDSTONEDEEPSPACE",
                                      "GOLDSTONEDEEPSPACE2", "HIGHSOUTH", "MADRID", "NORTHPOLE"}));
  // The fixed indices 2 and 3 rely on the list order checked just above. The site record keeps the
  // file's own units, degrees for angles and kilometres for ranges; the conversion comes later,
  // when a facility is made from it.
  auto* gld = static_cast<QoTGdFacSite*>(sites->entries[2]);
  EXPECT_EQ(gld->facilityId, 101);
  EXPECT_DOUBLE_EQ(gld->az1, -10.0);  // 350 and 10 become -10 and 10
  EXPECT_DOUBLE_EQ(gld->az2, 10.0);
  EXPECT_DOUBLE_EQ(gld->astroLat, 35.1);
  EXPECT_DOUBLE_EQ(gld->astroLon, 240.0);
  EXPECT_EQ(gld->code, "GLD1");
  EXPECT_EQ(gld->iobType, 2);
  EXPECT_EQ(gld->rangeUnits, 1);
  EXPECT_EQ(gld->classification, 'U');
  EXPECT_DOUBLE_EQ(gld->minRange, 100.0);
  EXPECT_EQ(gld->ivpf, 1);
  EXPECT_EQ(gld->imaxrf, 2);
  EXPECT_EQ(static_cast<QoTGdFacSite*>(sites->entries[3])->facilityId, 102);
  QoUtListDelete(sites, err);

  // A file that cannot be read gives a null list, not an empty one, together with error 1006.
  EXPECT_EQ(QoGdFacReadSiteFile("/nonexistent/x.aft", 0, err), nullptr);
  EXPECT_EQ(err, 1006u);
}

TEST(SiteFile, ShortCodesNumberTheNamesAndACutSiteIsDropped) {
  // Three whole records share one name: the first keeps it and the numbering starts at 1 with the
  // second. The fourth stops after three of the nine numbers that follow X00, with no newline.
  // Were it kept, a fourth name would appear in the list.
  const std::string line = "1 0 0 6378137 0 0 S CAN CANBERRA             X00 1 0 0 0 0 1 0 0 0\n";
  pyxtest::TempFolder tmp;
  cattest::Write(tmp.path() + "/s.aft",
                 line + line + line + "4 0 0 6378137 0 0 S CAN CANBERRA  X00 1 0 0");
  QoErr err = 0;
  QoTList* sites = QoGdFacReadSiteFile((tmp.path() + "/s.aft").c_str(), 0, err);
  EXPECT_EQ(Names(sites), (std::vector<std::string>{"CANBERRA", "CANBERRA1", "CANBERRA2"}));
  QoUtListDelete(sites, err);
}

// Builds and boots a fresh world for each test, so instances made by one test cannot take the
// names another one expects.
class Places : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    ShipDatabases();
    Boot();
  }
  // Takes a path below the scenario, such as Facility/Zeta or Target/ALMA; both classes are read
  // through the same facility record. The lookup's error is dropped, so a caller has only the
  // pointer, or an earlier Exists, to go by.
  static QoTFacility* Fac(const std::string& rel) {
    QoErr e = 0;
    return QoFaRec(QoUtGetInstData((std::string(cattest::kSc) + "/" + rel).c_str(), e));
  }
  // Asks the object itself for the constraint: the name travels as a word holding its address, and
  // the answer is the constraint's address or 0. The value is read as a pair of bounds, so pass
  // only constraints that have a minimum and a maximum, such as Range or ElevationAngle.
  static const QoTIvMinMax* Bounds(const std::string& rel, const char* name) {
    QoErr e = 0;
    auto* c = reinterpret_cast<QoTIvObjConstraint*>(
        ExecFirst((std::string(cattest::kSc) + "/" + rel).c_str(), QO_LOCAL, "GetConstraint",
                  reinterpret_cast<QoWord>(name), e));
    return c ? static_cast<const QoTIvMinMax*>(c->value) : nullptr;
  }
};

TEST_F(Places, SitesBecomeFacilitiesWithPositionsAndConstraints) {
  QoErr err = 0;
  QoTList* sites =
      QoGdFacReadSiteFile((cattest::TestData() + "/catalog/sites.aft").c_str(), 0, err);
  QoTGdPlaceOptions opt;
  opt.constellation = 1;
  opt.constellationName = "Network";
  // The site list stays the caller's after this call: it is needed again for the position check
  // and the second walk, and is deleted only at the end.
  QoTList* made = QoGdFacCreateSites(cattest::kSc, sites, &opt, err);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->count, 7);
  // Only the list goes here. The facilities it names live on in the scenario and are looked up by
  // path below.
  QoUtListDeleteShallow(made, err);
  EXPECT_TRUE(Exists("Constellation/Network"));

  // geodetic positions against CartConvert
  cattest::ExpectSitesWhereCartConvertPutsThem(sites);

  // Expected bounds are in radians and metres, so a site's minimum range of 100 km is 100000.0
  // here. A limit of 0 in the file means no limit: for elevation and range each end is switched by
  // itself (CANBERRA's 10 and 0 use the minimum alone), while azimuth needs both ends. MADRID's 0
  // and 120 are therefore both off, though the maximum still holds 120 degrees.
  struct Case {
    const char* site;
    const char* constraint;
    double min, max;
    int32_t useMin, useMax;
  } cases[] = {
      {"GOLDSTONEDEEPSPACE", "ElevationAngle", 5 * kDeg, 90 * kDeg, 1, 1},
      {"GOLDSTONEDEEPSPACE", "AzimuthAngle", -10 * kDeg, 10 * kDeg, 1, 1},
      {"GOLDSTONEDEEPSPACE", "Range", 100000.0, 40000000.0, 1, 1},
      {"GOLDSTONEDEEPSPACE2", "AzimuthAngle", 0, 0, 0, 0},  // both 0: disabled
      {"GOLDSTONEDEEPSPACE2", "Range", 0, 40000000.0, 0, 1},
      {"CANBERRA", "ElevationAngle", 10 * kDeg, 0, 1, 0},
      {"MADRID", "AzimuthAngle", 0, 120 * kDeg, 0, 0},  // one of them 0: both disabled
      {"MADRID", "ElevationAngle", 0, 85 * kDeg, 0, 1},
  };
  for (const Case& c : cases) {
    const QoTIvMinMax* b = Bounds("Facility/" + std::string(c.site), c.constraint);
    ASSERT_NE(b, nullptr) << c.site << " " << c.constraint;
    // At 100000 m neighbouring doubles lie further apart than 1e-12, so this asks for the exact
    // value there. The looser 1e-6 below is for maxima up to 4e7 m.
    EXPECT_NEAR(b->min, c.min, 1e-12) << c.site << " " << c.constraint;
    EXPECT_NEAR(b->max, c.max, 1e-6) << c.site << " " << c.constraint;
    EXPECT_EQ(b->useMin, c.useMin) << c.site << " " << c.constraint;
    EXPECT_EQ(b->useMax, c.useMax) << c.site << " " << c.constraint;
  }
  QoErr e = 0;
  // This constraint is only asked for, not read through Bounds, which would take its value for a
  // pair of limits.
  EXPECT_NE(ExecFirst((std::string(cattest::kSc) + "/Facility/MADRID").c_str(), QO_LOCAL,
                      "GetConstraint", reinterpret_cast<QoWord>("LineOfSight"), e),
            0);
  // The description is compared letter for letter, line ends included. It shows the site's limits
  // in degrees and kilometres as the file gave them, even the azimuth limits whose constraint is
  // off.
  EXPECT_EQ(
      LongDesc("Facility/MADRID"),
      "Facility ID:  104\r\nAstronomical latitiude:  40.400000\r\nAstronomical longitude:  "
      "-41.000000\r\n"
      "X - geocentric:  4849092 m\r\nY - geocentric:  -360180 m\r\nZ - geocentric:  4115109 m\r\n"
      "Classification:  C\r\nLocation:  MADRID\r\nIOB type:  1\r\nRange units:  0\r\n"
      "Elevation limit 1:  0.000000 deg\r\nElevation limit 2:  85.000000 deg\r\nAzimuth limit 1:  "
      "0.000000 deg\r\n"
      "Azimuth limit 2:  120.000000 deg\r\nMinimum range:  5.000000 km\r\nMaximum range:  0.000000 "
      "km\r\n"
      "Time step:  10.000000\r\nIVPF:  0\r\nIMaxRF:  0");

  // a second walk: every name is taken, each site is said and skipped
  Posts().clear();
  made = QoGdFacCreateSites(cattest::kSc, sites, &opt, err);
  // With nothing made the result is still a list, an empty one, so it has a count and must be
  // deleted like the first.
  EXPECT_EQ(made->count, 0);
  int said = 0;
  // Each post that holds the phrase adds 1. The posts were cleared before the second walk, so 7
  // means one message per site.
  for (const auto& p : Posts()) said += p.text.find("exists already") != std::string::npos;
  EXPECT_EQ(said, 7);
  QoUtListDeleteShallow(made, err);
  QoUtListDelete(sites, err);
}

TEST_F(Places, FacilityRecordsBecomeFacilitiesOrTargets) {
  cattest::Search s("Facility", dbDir + "/Facility/Facility.fd");
  s.Pattern("Site Name", "ALMA");
  std::vector<std::string> got = s.Run();
  ASSERT_EQ(got.size(), 1u);
  // One record selected twice makes the second instance take a numbered name, ALMA1.
  QoTList* sels = cattest::Selections({{{".fd", got[0]}}, {{".fd", got[0]}}});
  QoTGdPlaceOptions opt;
  // Overrides the class of the instances made; with the options left as they are, as in the city
  // test, they become facilities.
  opt.className = "Target";
  QoErr err = 0;
  QoTList* made = QoGdFacAddInstances(cattest::kSc, sels, &opt, err);
  ASSERT_EQ(made->count, 2);
  QoUtListDeleteShallow(made, err);
  ASSERT_TRUE(Exists("Target/ALMA"));
  ASSERT_TRUE(Exists("Target/ALMA1"));  // two selections of one name
  QoTFacility* f = Fac("Target/ALMA");
  // The record holds degrees and the facility radians; the altitude is in metres in both.
  EXPECT_NEAR(f->latitude, -23.019170 * kDeg, 1e-12);
  EXPECT_NEAR(f->longitude, -67.753330 * kDeg, 1e-12);
  EXPECT_NEAR(f->altitude, 5024.0, 1e-9);
  EXPECT_EQ(LongDesc("Target/ALMA"),
            "Facility Id\t\t000001\r\nSite Name\t\tALMA\r\nLatitude\t\t-23.019170 deg\r\n"
            "Longitude\t\t-67.753330 deg\r\nAltitude\t\t5024.0 m\r\nSource\t\t\tWikipedia\r\n");
  QoUtListDelete(sels, err);
}

TEST_F(Places, CitySearchesAndCities) {
  // Id (7), name (30), country (24), latitude (9), longitude (10), type (1), population (8)
  auto rec = [](const char* id, const char* name, double lat, double lon, int type,
                const char* pop) {
    // The widths add up to 89 characters and a newline, well inside the buffer. They are minimum
    // widths: a longer text is not cut but pushes every later column to the right, so keep ids
    // within 7 characters and names within 30.
    char b[128];
    std::snprintf(b, sizeof b, "%-7s%-30s%-24s%9.4f%10.4f%d%8s\n", id, name, "Nowhere", lat, lon,
                  type, pop);
    return std::string(b);
  };
  const std::string file = root + "/c/cities.cd";
  cattest::Write(
      file, rec("0000001", "Zeta", 10, 20, 3, "1500") + rec("0000002", "Alpha", -5, 7, 1, "2") +
                rec("0000003", "Mid", 0, 0, 8, "1") + rec("0000004", "Beta", 1, 1, 3, "9"));
  // Traced on the four records: a population of 1000 to 2000 finds Alpha (2) and Mid (1), since
  // the file counts in thousands, and not Zeta, whose 1500 means 1.5 million. Latitudes of -0.1 to
  // 0.02 radians are about -5.7 to 1.1 degrees, which takes in -5, 0 and 1 but not Zeta's 10.
  struct Case {
    const char* what;
    std::function<void(cattest::Search&)> query;
    // The file's order is Zeta, Alpha, Mid, Beta, so these lists also show that results come back
    // sorted by name.
    std::vector<std::string> names;  // in the result's order
  } cases[] = {
      {"National Capital selects Type 3, sorted by name",
       [](cattest::Search& s) { s.Pattern("Type", "National Capital"); },
       {"Beta", "Zeta"}},
      {"an unknown type text selects Type 8",
       [](cattest::Search& s) { s.Pattern("Type", "Hamlet"); },
       {"Mid"}},
      {"the type text is compared exactly",
       [](cattest::Search& s) { s.Pattern("Type", "national capital"); },
       {"Mid"}},
      {"population in thousands",
       [](cattest::Search& s) { s.Int("Population", 1000, 2000); },
       {"Alpha", "Mid"}},
      {"a name pattern",
       [](cattest::Search& s) { s.Pattern("City Name", "*a*"); },
       {"Alpha", "Beta", "Zeta"}},
      {"a latitude range in radians",
       [](cattest::Search& s) { s.Real("Latitude", -0.1, 0.02); },
       {"Alpha", "Beta", "Mid"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new search for each case, so that no condition carries over from the one before.
    cattest::Search s("City", file);
    c.query(s);
    std::vector<std::string> names;
    // The name starts after the 7 characters of the id and is padded to 30; the padding has to go
    // before the comparison.
    for (const std::string& r : s.Run()) names.push_back(QoGdFieldValue(r.substr(7, 30)));
    EXPECT_EQ(names, c.names);
  }
  cattest::Search s("City", file);
  s.Pattern("City Name", "Zeta");
  std::vector<std::string> got = s.Run();
  ASSERT_EQ(got.size(), 1u);
  QoTList* sels = cattest::Selections({{{".cd", got[0]}}});
  QoTGdPlaceOptions opt;
  QoErr err = 0;
  QoTList* made = QoGdCityAddInstances(cattest::kSc, sels, &opt, err);
  ASSERT_EQ(made->count, 1);
  QoUtListDeleteShallow(made, err);
  QoTFacility* f = Fac("Facility/Zeta");
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(f->latitude, 10 * kDeg, 1e-12);
  EXPECT_NEAR(f->longitude, 20 * kDeg, 1e-12);
  // A city record has no altitude column, so the height is exactly 0.
  EXPECT_EQ(f->altitude, 0.0);
  QoUtListDelete(sels, err);
}

class Stars : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    ShipDatabases();
    Boot();
  }
  std::string file() const { return dbDir + "/Star/BrightStars.bsc"; }
  // The first five columns hold the star's number. Order and repeats are kept, so a star found
  // twice is listed twice.
  static std::vector<std::string> Hr(const std::vector<std::string>& recs) {
    std::vector<std::string> out;
    for (const std::string& r : recs) out.push_back(QoGdFieldValue(r.substr(0, 5)));
    return out;
  }
};

TEST_F(Stars, PackedAnglesAgainstErfa) {
  std::ifstream in(cattest::TestData() + "/catalog/star_angles.txt");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // An empty line is not skipped: it splits into no fields and stops the test at the size check.
    if (line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    // Splits at the bars only, since the packed angles may contain blanks that count as columns.
    // The fields are right ascension, declination, then the two expected values in radians.
    for (std::string p; std::getline(ss, p, '|');) f.push_back(p);
    ASSERT_EQ(f.size(), 4u) << line;
    QoErr err = 0;
    EXPECT_NEAR(QoGdStarRaToRadians(f[0].c_str(), err), std::stod(f[2]), 1e-9) << f[0];
    EXPECT_EQ(err, 0u) << f[0];
    EXPECT_NEAR(QoGdStarDecToRadians(f[1].c_str(), err), std::stod(f[3]), 1e-9) << f[1];
    EXPECT_EQ(err, 0u) << f[1];
    ++n;
  }
  // Without this count a missing file would run no comparison and still pass.
  EXPECT_EQ(n, 7);
  QoErr err = 0;
  // every blank becomes 0 but the last character of the seconds
  EXPECT_EQ(QoGdStarRaText(" 1 2 3.5  ", err), "01:02:03.50 ");
  // The sign has a column of its own, so "- 1" becomes "-01".
  EXPECT_EQ(QoGdStarDecText("- 1 2 3.5  ", err), "-01:02:03.50 ");
}

TEST_F(Stars, CommonNameSearches) {
  using V = std::vector<std::string>;
  // A search by common name gives one result per matching name, not per star: 2491 has two names
  // ending in CMa. The search by right ascension gives it once; its 6.7525 hours are 101.2875
  // degrees, or about 1.7678 radians, inside 1.76 to 1.77.
  struct Case {
    const char* what;
    std::function<void(cattest::Search&)> query;
    V hr;
  } cases[] = {
      {"two names of one star give it twice",
       [](cattest::Search& s) { s.Pattern("Common Name", "*CMa"); },
       {"2491", "2491", "2618", "2618", "2693", "2693"}},
      {"with a magnitude range",
       [](cattest::Search& s) { s.Pattern("Common Name", "*CMa").Real("Visual Magnitude", -2, 0); },
       {"2491", "2491"}},
      {"a name pattern matching no name",
       [](cattest::Search& s) { s.Pattern("Common Name", "Nothing"); },
       {}},
      {"a right-ascension range in radians",
       [](cattest::Search& s) { s.Real("Right Ascension (J2000)", 1.76, 1.77); },
       {"2491"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cattest::Search s("Star", file());
    c.query(s);
    EXPECT_EQ(Hr(s.Run()), c.hr);
  }
}

TEST_F(Stars, NoNamesFileGivesNoMatch) {
  std::string schema = apptest::ReadFile(dbDir + "/Schemas/Star.db");
  fs::remove(dbDir + "/Star/BrightStars.bn");
  cattest::Search s("Star", file());
  // This pattern would match every name, so an empty result can only come from the removed file.
  // The schema check below confirms that the names file is one the schema refers to.
  s.Pattern("Common Name", "*");
  EXPECT_TRUE(s.Run().empty());
  EXPECT_TRUE(schema.find(".bn") != std::string::npos);
}

TEST_F(Stars, StarsAreNamedHrAndCarryTheirRecord) {
  cattest::Search s("Star", file());
  s.Pattern("Harvard Revised Number", "2491");
  std::vector<std::string> got = s.Run();
  ASSERT_EQ(got.size(), 1u);
  QoTList* sels = cattest::Selections({{{".bsc", got[0]}}, {{".bsc", got[0]}}});
  QoTGdStarOptions opt;
  opt.constellation = 1;
  opt.constellationName = "Dogs";
  QoErr err = 0;
  QoTList* made = QoGdStarAddInstances(cattest::kSc, sels, &opt, err);
  ASSERT_EQ(made->count, 2);
  QoUtListDeleteShallow(made, err);
  ASSERT_TRUE(Exists("Star/HR-2491"));
  // This is the second HR-2491 with a 1 added to make the name unique, not a star numbered 24911.
  ASSERT_TRUE(Exists("Star/HR-24911"));
  EXPECT_TRUE(Exists("Constellation/Dogs"));
  QoErr e = 0;
  QoTStar* st = QoStRec(QoUtGetInstData((std::string(cattest::kSc) + "/Star/HR-2491").c_str(), e));
  ASSERT_NE(st, nullptr);
  EXPECT_NEAR(st->ra, QoGdStarRaToRadians(got[0].substr(15, 10).c_str(), e), 1e-12);
  // Half a unit in the fourth decimal of an hour is 0.00075 degrees, about 1.3e-5 radians, which
  // the tolerance just covers.
  EXPECT_NEAR(st->ra, 6.7525 * 15 * kDeg, 2e-5);  // the catalogue's 4-decimal hours
  EXPECT_NEAR(st->dec, -16.7161 * kDeg, 2e-5);
  EXPECT_DOUBLE_EQ(st->magnitude, -1.46);
  QoUtListDelete(sels, err);
}

}  // namespace

namespace {

// A database record's name with bytes no object name holds makes a facility whose name the
// object system's cleaning gives; the facility saves under it and loads again.
TEST_F(Places, RecordNamesAreCleanedIntoObjectNames) {
  cattest::Search s("Facility", dbDir + "/Facility/Facility.fd");
  s.Pattern("Site Name", "ALMA");
  std::vector<std::string> got = s.Run();
  ASSERT_EQ(got.size(), 1u);
  // The name's offset in the record, found once and reused for every case, since each case starts
  // from an unchanged copy.
  const size_t at = got[0].find("ALMA");
  ASSERT_NE(at, std::string::npos) << got[0];
  const struct {
    // Each byte that a name cannot hold becomes one underscore, so the length stays the same. The
    // literal with \x01 is split in two because a hex escape takes in every hex digit after it,
    // and F is one. The cleaned names must differ from each other, as all cases share one
    // scenario.
    std::string name, made;
  } cases[] = {{"A;B", "A_B"},
               {"C/D", "C_D"},
               {"..", "__"},
               {"E\x01"
                "F",
                "E_F"},
               {"G\xff", "G_"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made);
    std::string record = got[0];
    // "A;B" is padded to "A;B " to fill the four characters of ALMA. A shorter text would shift
    // the columns behind it, the latitude among them.
    record.replace(at, 4, (c.name + "    ").substr(0, 4));  // the field keeps its width
    QoTList* sels = cattest::Selections({{{".fd", record}}});
    QoTGdPlaceOptions opt;
    QoErr err = 0;
    QoTList* made = QoGdFacAddInstances(cattest::kSc, sels, &opt, err);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->count, 1);
    QoUtListDeleteShallow(made, err);
    QoUtListDelete(sels, err);
    ASSERT_TRUE(Exists("Facility/" + c.made));
    const std::string path = std::string(cattest::kSc) + "/Facility/" + c.made;
    // The request holds bare pointers into path and root, so both strings must outlive the call.
    QoTDbSaveRequest req{};
    req.path = path.c_str();
    req.dir = root.c_str();
    err = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
    ASSERT_EQ(err, 0u);
    std::ifstream in(root + "/" + c.made + ".f");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\nName        " + c.made + "\n"), std::string::npos)
        << text.substr(0, 200);
    // The instance is unloaded and an empty one made under the same name, so the latitude checked
    // at the end can only come from the saved file.
    QoUtUnloadInst(path.c_str(), err);
    QoTLoadRequest load{path.c_str(), root.c_str(), 0, 0};
    QoUtCreateInst((std::string(cattest::kSc) + "/Facility").c_str(), c.made.c_str(), err);
    ASSERT_EQ(err, 0u);
    ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), err);
    EXPECT_EQ(err, 0u);
    EXPECT_NEAR(Fac("Facility/" + c.made)->latitude, -23.019170 * kDeg, 1e-9);
  }
}

}  // namespace
