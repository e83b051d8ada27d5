// The satellite database search: the record fields, screening a catalogue of real element
// sets by altitude band at both ends of the interval, and the satellites made from it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VehicleTestTree.h"
#include "objects/vehicles/QoVeSatDb.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVeOrbOps.h"

namespace {

using vetest::VehicleTree;

const std::string kDir = std::string(PYX_TEST_DATA_DIR) + "/vehicles/satdb/";

TEST(SatDbField, TakesTheFirstWordAfterBlanksOrTheTrimmedField) {
  const struct {
    const char* record;
    int col, width;
    const char* value;
  } cases[] = {
      {"  ISS          ", 0, 15, "ISS"},
      {"NEW SAT        ", 0, 15, "NEW SAT"},
      {"  NEW SAT      ", 0, 15, "NEW"},
      {"               ", 0, 15, ""},
      {"ab c", 2, 10, "c"},  // cut at the record's end
  };
  for (const auto& c : cases)
    EXPECT_EQ(QoScSdbField(c.record, std::strlen(c.record), c.col, c.width), c.value) << c.record;
}

class SatDb : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    QoErr err = 0;
    int32_t n = 0;
    const QoTMethod* m = QoScSDbaseMethods(&n);
    QoUtAddClassMethods("Scenario", m, n, err);
    ASSERT_EQ(err, 0u);
  }
  SatDb() : VehicleTree({QoVeRegisterOrbitRows, QoVeRegisterMsgp4Rows}) {}
  // A search over 2006 day 177.0 to 177.5 (plus `shift` seconds).
  std::vector<std::string> Search(double lowKm, double highKm, double shift = 0.0,
                                  QoTList** keep = nullptr) {
    QoErr e = 0;
    span_[0] = QoUtDateYYDDDToEpSec("06177.0", e) + shift;
    span_[1] = QoUtDateYYDDDToEpSec("06177.5", e) + shift;
    QoTScSdbQuery q{highKm, lowKm, db_.c_str(), span_};
    QoErr err = 0;
    auto* list = reinterpret_cast<QoTList*>(
        ExecFirst(vetest::kScen, QO_LOCAL, "SDBSearch", reinterpret_cast<QoWord>(&q), err));
    EXPECT_EQ(err, 0u);
    std::vector<std::string> found;
    if (!list) return found;
    const int32_t n = QoUtListNumEntries(list, e);
    for (int32_t k = 1; k <= n; ++k) {
      auto* x = static_cast<QoTScSdbEntry*>(QoUtListGetNthEntry(k, list, e));
      found.push_back(x->ssc);
      EXPECT_NE(x->tle, nullptr);
      EXPECT_EQ(x->interval[0], span_[0]);
    }
    if (keep)
      *keep = list;
    else
      QoUtListDelete(list, e);
    return found;
  }
  double span_[2] = {0, 0};
  std::string db_ = kDir + "Catalog.sd";
};

TEST_F(SatDb, ScreensTheCatalogueByAltitudeBand) {
  using V = std::vector<std::string>;
  const struct {
    double low, high;
    V found;
  } cases[] = {
      // the debris at about 335 to 420 km
      {300, 450, V{"06251"}},
      // CBERS 2 near 778 km, found though the element-set file is not sorted, and its copy
      // under an Alpha-5 number, which sorts after 99999; two records of 28057 give one entry
      {700, 900, V{"28057", "A0001"}},
      {900, 1000, V{}},
      // the Molniya reaches the band between perigee and apogee
      {30000, 40000, V{"08195"}},
      {0, 100000, V{"06251", "08195", "28057", "A0001"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Search(c.low, c.high), c.found) << c.low << " " << c.high;
  EXPECT_FALSE(pyxtest::Posted("out of date"));
  // forty days on, every set found is out of date
  Search(700, 900, 40 * 86400.0);
  EXPECT_TRUE(
      pyxtest::Posted("2 TLEs are out of date, consider increasing range or updating database."));
}

// A record whose catalogue number is no number, and bytes at the end that are no whole record,
// are said with the file, the record and the field, and passed over; the others are found.
TEST_F(SatDb, RecordsItCannotReadAreSaidWithTheirPlace) {
  const auto warned = [] {
    std::vector<std::string> w;
    for (const auto& m : vetest::Messages())
      if (m.find(": record ") != std::string::npos) w.push_back(m);
    for (const auto& p : pyxtest::Posts())
      if (p.text.find(": record ") != std::string::npos) w.push_back(p.text);
    return w;
  };
  const std::vector<std::string> all{"06251", "08195", "28057", "A0001"};
  EXPECT_EQ(Search(0, 100000), all);
  EXPECT_TRUE(warned().empty());
  const std::string records = vetest::Slurp(kDir + "Catalog.sd");
  const struct {
    const char* ssc;  // record 2's catalogue field
    size_t extra;     // bytes after the last whole record
    const char* said;
  } kCases[] = {
      {"08x95", 0,
       "Catalog.sd: record 2: the catalogue number \"08x95\" (columns 1 to 5) is no number; the "
       "record is passed over"},
      {"     ", 0, "Catalog.sd: record 2: the catalogue number \"\" (columns 1 to 5) is no number"},
      {"08195", 40,
       "Catalog.sd: record 6: the last 40 bytes are no whole record of 159; they are passed over"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.said);
    std::string text = records;
    text.replace(159, 5, c.ssc);
    text += records.substr(0, c.extra);
    db_ = File("Catalog.sd");
    vetest::Write(db_, text);
    vetest::Write(File("Catalog.tce"), vetest::Slurp(kDir + "Catalog.tce"));
    vetest::Messages().clear();
    pyxtest::Posts().clear();
    const std::vector<std::string> found = Search(0, 100000);
    EXPECT_EQ(found.size(), c.extra ? 4u : 3u);
    const std::vector<std::string> said = warned();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(db_.substr(0, db_.size() - 10)), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
  }
}

TEST_F(SatDb, LoadsTheFoundSatellitesPropagatedWithTheirSets) {
  QoTList* list = nullptr;
  ASSERT_EQ(Search(700, 900, 0, &list).size(), 2u);
  QoErr err = 0;
  auto* sats = reinterpret_cast<QoTList*>(
      ExecFirst(vetest::kScen, QO_LOCAL, "SDBLoadVehs", reinterpret_cast<QoWord>(list), err));
  ASSERT_NE(sats, nullptr);
  EXPECT_EQ(err, 0u);
  QoErr e = 0;
  ASSERT_EQ(QoUtListNumEntries(sats, e), 2);
  auto* veh = static_cast<QoTVehicle*>(QoUtListGetNthEntry(1, sats, e));
  ASSERT_NE(veh, nullptr);
  EXPECT_STREQ(veh->path.propName, "MSGP4");
  ASSERT_EQ(veh->path.ephem.count, 721);  // half a day at 60 s
  EXPECT_DOUBLE_EQ(veh->path.ephem.times[0], span_[0]);
  char* path = QoUtGetInstPath(reinterpret_cast<QoWord>(veh), e);
  std::string name = path;
  QoMMemFree(path, e);
  EXPECT_NE(name.find("/Satellite/CBERS"), std::string::npos) << name;
  EXPECT_NE(name.find("-28057"), std::string::npos) << name;
  // a second load updates the same satellites
  QoUtListDeleteShallow(sats, e);
  sats = reinterpret_cast<QoTList*>(
      ExecFirst(vetest::kScen, QO_LOCAL, "SDBLoadVehs", reinterpret_cast<QoWord>(list), err));
  const std::string slot = std::string(vetest::kScen) + "/Satellite";
  EXPECT_EQ(QoUtGetNumInst(slot.c_str(), e), 2);
  QoUtListDeleteShallow(sats, e);
  // the description of an entry
  auto* x = static_cast<QoTScSdbEntry*>(QoUtListGetNthEntry(1, list, e));
  char* d = QoScSdbDescription(x, e);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(std::string(d).find("SSC Number\t\t28057\r\nInternational Number\t2003-049A\r\n"),
            std::string::npos);
  EXPECT_NE(std::string(d).find("Apogee\t\t\t780 km\r\n"), std::string::npos);
  QoMMemFree(d, e);
  QoUtListDelete(list, e);
}

TEST_F(SatDb, SearchesAndLoadsAPlainElementSetFile) {
  const std::string file = kDir + "Catalog.tce";
  QoTScSdbTleQuery q{"08195", file.c_str()};
  QoErr err = 0;
  auto* list = reinterpret_cast<QoTList*>(
      ExecFirst(vetest::kScen, QO_LOCAL, "SDBTLESearch", reinterpret_cast<QoWord>(&q), err));
  ASSERT_NE(list, nullptr);
  QoErr e = 0;
  ASSERT_EQ(QoUtListNumEntries(list, e), 1);
  auto* sats = reinterpret_cast<QoTList*>(
      ExecFirst(vetest::kScen, QO_LOCAL, "SDBLoadTLEVehs", reinterpret_cast<QoWord>(list), err));
  EXPECT_EQ(err, 0u);
  ASSERT_NE(sats, nullptr);
  ASSERT_EQ(QoUtListNumEntries(sats, e), 1);
  auto* veh = static_cast<QoTVehicle*>(QoUtListGetNthEntry(1, sats, e));
  // over the scenario's interval at 60 s
  auto* iv =
      reinterpret_cast<const double*>(ExecFirst(vetest::kScen, QO_LOCAL, "GetInterval", 0, e));
  ASSERT_NE(iv, nullptr);
  EXPECT_EQ(veh->path.ephem.count, static_cast<int32_t>((iv[1] - iv[0]) / 60.0) + 1);
  EXPECT_DOUBLE_EQ(veh->path.ephem.times[0], iv[0]);
  EXPECT_FALSE(
      QoUtIsInstNameFree((std::string(vetest::kScen) + "/Satellite").c_str(), "tle-08195", e));
  QoUtListDeleteShallow(sats, e);
  QoUtListDelete(list, e);
  // nothing of that name: null
  QoTScSdbTleQuery none{"99999", file.c_str()};
  EXPECT_EQ(
      ExecFirst(vetest::kScen, QO_LOCAL, "SDBTLESearch", reinterpret_cast<QoWord>(&none), err), 0);
}

}  // namespace
