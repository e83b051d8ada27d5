// TLEFILELOAD over a loopback connection: the satellites it makes, their names and their
// states at epoch against tools/make_remote_tle_reference.py (python3-sgp4).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RemoteWorld.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "support/PyxTestPosts.h"
#include "time/QoUtDateText.h"

namespace {

using rmttest::Remote;

constexpr const char* kSats = "/Application/PYX/Scenario/sc/Satellite";

class Tle : public Remote {
 protected:
  std::string file = std::string(PYX_TEST_DATA_DIR) + "/remote/tle_sets.tce";
  void SetUp() override {
    Remote::SetUp();
    ASSERT_EQ(Say("NEW / Scenario sc\n"), "ACK");
  }
  int Count() {
    QoErr e = 0;
    const int n = QoUtGetNumInst(kSats, e);
    return e ? 0 : n;
  }
  QoTVehicle* Sat(const std::string& name) {
    QoErr e = 0;
    return reinterpret_cast<QoTVehicle*>(
        QoUtGetInstData((std::string(kSats) + "/" + name).c_str(), e));
  }
  std::string Load(const std::string& args) { return Say("TLEFILELOAD */ " + args + "\n"); }
};

TEST_F(Tle, StatesAtEpochMatchTheReference) {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/remote/tle_reference.txt");
  ASSERT_TRUE(in);
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t q1 = line.find('"'), q2 = line.find('"', q1 + 1);
    const std::string ssc = line.substr(0, line.find(' ')), date = line.substr(q1 + 1, q2 - q1 - 1);
    double r = 0, rz = 0, v = 0, vz = 0;
    std::istringstream(line.substr(q2 + 1)) >> r >> rz >> v >> vz;
    SCOPED_TRACE(line);
    // the epoch in epoch seconds comes from the set itself, through a first satellite of it
    ASSERT_EQ(Say("SETUNITS / EPOCHSEC\n"), "ACK");
    ASSERT_EQ(Load(file + " " + ssc + " PROPOFF"), "ACK");
    QoTVehicle* first = Sat("tle-" + ssc);
    ASSERT_NE(first, nullptr);
    const double epoch = static_cast<QoTMsgp4Elem*>(first->path.propData)->epochSec;
    ASSERT_EQ(Say("UNLOAD / */Satellite/tle-" + ssc + "\n"), "ACK");
    // then a minute either side of the epoch, in the key's PROPON form
    char span[160];
    std::snprintf(span, sizeof span, " PROPON 30 \"%.3f\" \"%.3f\"", epoch - 60, epoch + 60);
    ASSERT_EQ(Load(file + " " + ssc + span), "ACK");
    QoTVehicle* sat = Sat("tle-" + ssc);
    ASSERT_NE(sat, nullptr);
    char sec[QO_UT_TEXT_SIZE] = "";
    QoErr de = 0;
    QoUtDateConvert(date.c_str(), QO_DATE_UTCG, sec, QO_DATE_EPSEC, de);
    EXPECT_NEAR(std::atof(sec), epoch, 2e-3);
    double p[3], w[3];
    QoErr e = 0;
    QoVePathGetState(epoch, &sat->path, p, w, e);
    ASSERT_EQ(e, 0);
    // the fixed frame turns about the pole: these survive it
    const double om = 7.292115146706979e-5;
    const double vi[3] = {w[0] - om * p[1], w[1] + om * p[0], w[2]};
    EXPECT_NEAR(std::hypot(p[0], p[1], p[2]) / 1000, r, 2e-3);
    EXPECT_NEAR(p[2] / 1000, rz, 0.3);
    EXPECT_NEAR(std::hypot(vi[0], vi[1], vi[2]) / 1000, v, 2e-6);
    ++rows;
  }
  EXPECT_EQ(rows, 3);
}

// A file is loaded whole or not at all: a catalogue number given twice loads both sets, the
// second under the next free name; a set that fails takes the others with it.
TEST_F(Tle, EverySetOfAFileOrNone) {
  const std::string sets = apptest::ReadFile(file);
  const size_t at = sets.find("1 28057");
  const std::string one = sets.substr(at, sets.find('\n', sets.find("\n2 28057", at) + 1) + 1 - at);
  apptest::WriteFile(install + "/twice.tce", one + one);
  ASSERT_EQ(Load(install + "/twice.tce"), "ACK");
  EXPECT_EQ(Count(), 2);
  ASSERT_NE(Sat("tle-28057"), nullptr);
  ASSERT_NE(Sat("tle-280571"), nullptr);
  EXPECT_GT(Sat("tle-280571")->path.ephem.count, 0);
  // once more: both names are taken now, so the next free ones
  ASSERT_EQ(Load(install + "/twice.tce"), "ACK");
  EXPECT_EQ(Count(), 4);
  EXPECT_NE(Sat("tle-280572"), nullptr);
  // 06251 has decayed before the scenario's interval: nothing of this file stays
  const size_t d = sets.find("1 06251");
  const std::string decayed =
      sets.substr(d, sets.find('\n', sets.find("\n2 06251", d) + 1) + 1 - d);
  apptest::WriteFile(install + "/mixed.tce", one + decayed);
  pyxtest::CapturePosts(false);
  EXPECT_EQ(Load(install + "/mixed.tce"), "NACK");
  EXPECT_EQ(Count(), 4);
  EXPECT_TRUE(pyxtest::Posted("No element set of the file is loaded"));
}

TEST_F(Tle, FormsAndNames) {
  // a file only: one satellite per set, propagated over the scenario's interval (the set of
  // 06251 has decayed by the scenario's 2007; 20413 once)
  const std::string sets = apptest::ReadFile(file);
  std::string lasting;
  for (const char* n : {"00005", "28057", "20413"}) {
    const size_t at = sets.find(std::string("1 ") + n);
    ASSERT_NE(at, std::string::npos);
    lasting +=
        sets.substr(at, sets.find('\n', sets.find(std::string("\n2 ") + n, at) + 1) + 1 - at);
  }
  apptest::WriteFile(install + "/lasting.tce", lasting);
  ASSERT_EQ(Load(install + "/lasting.tce"), "ACK");
  EXPECT_EQ(Count(), 3);
  ASSERT_NE(Sat("tle-28057"), nullptr);
  EXPECT_GT(Sat("tle-28057")->path.ephem.count, 0);
  ASSERT_EQ(Say("UNLOAD / */Satellite/tle-28057\n"), "ACK");
  EXPECT_EQ(Load(file + " 06251"), "NACK");
  EXPECT_EQ(Sat("tle-06251"), nullptr);  // a set that cannot be propagated leaves nothing
  // a key: only its sets; an unknown key, a missing file, an empty file fail and make nothing
  const int before = Count();
  EXPECT_EQ(Load(file + " 99999"), "NACK");
  EXPECT_EQ(Load(install + "/none.tce"), "NACK");
  apptest::WriteFile(install + "/empty.tce", "");
  EXPECT_EQ(Load(install + "/empty.tce"), "NACK");
  EXPECT_EQ(Load(file + " 28057 MERGEON"), "NACK");  // merge needs PROPON or PROPOFF
  EXPECT_EQ(Load(file + " PROPON 60 \"1 Jul 2007 12:00:00.00\""), "NACK");
  EXPECT_EQ(Load(file + " PROPON x \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\""), "NACK");
  EXPECT_EQ(Load(file + " PROPON 60 \"32 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\""),
            "NACK");
  EXPECT_EQ(Load(file + " PROPOFF MERGEON FROB"), "NACK");
  EXPECT_EQ(Load(file + " PROPOFF CNON"), "NACK");
  EXPECT_EQ(Load(""), "NACK");
  EXPECT_EQ(Count(), before);
  ASSERT_EQ(Load(file + " 28057"), "ACK");
  EXPECT_EQ(Count(), before + 1);
  // the environment reference in the file name is expanded
  setenv("PYX_TLE_TEST_DIR", PYX_TEST_DATA_DIR, 1);
  ASSERT_EQ(Load("${PYX_TLE_TEST_DIR}/remote/tle_sets.tce 06251 PROPOFF"), "ACK");
  EXPECT_NE(Sat("tle-06251"), nullptr);
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

// With a key and several sets, each satellite gets a name of its own.
TEST_F(Tle, SeveralSetsOfOneKeyGetNamesOfTheirOwn) {
  ASSERT_EQ(
      Load(file + " 20413 PROPON 600 \"29 Dec 2005 19:00:00.00\" \"29 Dec 2005 20:00:00.00\""),
      "ACK");
  EXPECT_NE(Sat("tle-20413"), nullptr);
  EXPECT_NE(Sat("tle-20413_2"), nullptr);
  EXPECT_EQ(Count(), 2);
  // merging gives the same satellites the sets again and makes none
  ASSERT_EQ(Load(file + " 20413 PROPOFF MERGEON"), "ACK");
  EXPECT_EQ(Count(), 2);
  ASSERT_EQ(Load(file + " 20413 PROPOFF MERGEOFF"), "ACK");
  EXPECT_EQ(Count(), 4);
}

// The step PROPON names is the one each satellite runs with and saves, for a new satellite
// and for one a merge updates.
TEST_F(Tle, ProponPropagatesAtItsStep) {
  const std::string span = " \"26 Jun 2006 19:00:00.00\" \"26 Jun 2006 20:00:00.00\"";
  for (const char* step : {"37.5", "12.345678912"}) {
    SCOPED_TRACE(step);
    const double want = std::atof(step);
    ASSERT_EQ(Load(file + " 28057 PROPON " + step + span + " MERGEON"), "ACK");
    QoTVehicle* sat = Sat("tle-28057");
    ASSERT_NE(sat, nullptr);
    const QoTVeEphem& eph = sat->path.ephem;
    ASSERT_GT(eph.count, 2);
    EXPECT_EQ(eph.count,
              static_cast<int32_t>(std::ceil(3600 / want)) + 1);  // the last step cut to the stop
    for (int32_t i = 1; i + 1 < eph.count; ++i)
      ASSERT_NEAR(eph.times[i] - eph.times[i - 1], want, 1e-6) << i;
    EXPECT_NEAR(eph.times[eph.count - 1] - eph.times[0], 3600.0, 1e-6);
    const std::string dir = install + "/step" + std::to_string(static_cast<int>(want));
    std::filesystem::create_directories(dir);
    ASSERT_EQ(Say("SAVE / */Satellite/tle-28057 " + dir + "\n"), "ACK");
    const std::string saved = apptest::ReadFile(dir + "/tle-28057.sa");
    const size_t at = saved.find("TimeStep");
    ASSERT_NE(at, std::string::npos) << saved;
    EXPECT_EQ(std::strtod(saved.c_str() + at + 8, nullptr), want) << saved.substr(at, 40);
  }
  EXPECT_EQ(Count(), 1);
}

TEST_F(Tle, AVehicleTakesTheSetsAndTheScenarioPeriod) {
  ASSERT_EQ(Say("NEW / */Satellite s1\n"), "ACK");
  ASSERT_EQ(Load(file + " 20413 */Satellite/s1"), "ACK");
  QoTVehicle* s = Sat("s1");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->path.propName, nullptr);
  EXPECT_STREQ(s->path.propName, "MSGP4");
  QoErr e = 0;
  EXPECT_EQ(QoUtListNumEntries(s->path.elemSets, e), 2);
  EXPECT_GT(s->path.ephem.count, 0);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(Load(file + " 20413 */Satellite/none"), "NACK");
}

}  // namespace

namespace {
// A constellation asked for is made, or the command says it failed.
TEST_F(Tle, AConstellationIsMadeOrTheCommandFails) {
  const std::string got = Load(file + " PROPOFF CNON grp MERGEOFF");
  QoErr e = 0;
  const bool made = QoUtGetInstData("/Application/PYX/Scenario/sc/Constellation/grp", e) != 0;
  EXPECT_EQ(got, made ? "ACK" : "NACK");
  EXPECT_EQ(Count(), 5);  // the satellites stay either way
}
}  // namespace

namespace {
// CNON gathers the loaded satellites in the named constellation; a second load with the
// same name adds to it instead of failing on the name.
TEST_F(Tle, CnonPutsTheSatellitesInTheConstellation) {
  const std::string cn = "/Application/PYX/Scenario/sc/Constellation/grp";
  ASSERT_EQ(Load(file + " PROPOFF CNON grp MERGEOFF"), "ACK");
  QoErr e = 0;
  ASSERT_NE(QoUtGetInstData(cn.c_str(), e), 0u);
  int32_t plain = 0;
  EXPECT_EQ(ExecFirst(cn.c_str(), QO_LOCAL, "NumberOfObjects", reinterpret_cast<QoWord>(&plain), e),
            5);
  auto* paths = reinterpret_cast<QoTList*>(ExecFirst(cn.c_str(), QO_LOCAL, "ObjectPaths", 0, e));
  ASSERT_NE(paths, nullptr);
  ASSERT_EQ(QoUtListNumEntries(paths, e), 5);
  for (int32_t i = 1; i <= 5; ++i) {
    const std::string p = static_cast<const char*>(QoUtListGetNthEntry(i, paths, e));
    EXPECT_EQ(p.rfind(std::string(kSats) + "/tle-", 0), 0u) << p;
  }
  QoUtListDelete(paths, e);
  // an unloaded member leaves the constellation
  ASSERT_EQ(Say("UNLOAD / */Satellite/tle-20413\n"), "ACK");
  EXPECT_EQ(ExecFirst(cn.c_str(), QO_LOCAL, "NumberOfObjects", reinterpret_cast<QoWord>(&plain), e),
            4);
  ASSERT_EQ(Load(file + " PROPOFF CNON grp MERGEOFF"), "ACK");
  EXPECT_EQ(ExecFirst(cn.c_str(), QO_LOCAL, "NumberOfObjects", reinterpret_cast<QoWord>(&plain), e),
            9);
  EXPECT_EQ(QoUtGetNumInst("/Application/PYX/Scenario/sc/Constellation", e), 1);
}
// What the browser was handed by UiBrowsAddInstList, call by call.
std::vector<int> g_browserLists;
QoWord BrowserAdd(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* l = reinterpret_cast<QoTList*>(arg);
  g_browserLists.push_back(l ? l->count : 0);
  return 0;
}

// Inside BATCHGRAPHICS ON ... OFF a load neither draws its satellites nor enters them in the
// browser: OFF draws them and hands them to the browser in one list. Without the batch the
// load does both itself.
TEST_F(Tle, ABatchHoldsTheLoadsDrawingAndBrowserEntriesUntilOff) {
  static const QoTMethod t[] = {{"UiBrowsAddInstList", BrowserAdd, 0}};
  QoErr e = 0;
  QoUtAddClassMethods("Application", t, 1, e);
  ASSERT_EQ(e, 0u);
  auto drawn = [&](const std::string& name) {
    QoTVehicle* v = Sat(name);
    QoTVeGfx* g = v ? QoVeGfxOf(v) : nullptr;
    return g && g->seg[QO_VE_SEG_GNDTRACK].drawn;
  };
  g_browserLists.clear();
  ASSERT_EQ(Load(file + " 00005"), "ACK");
  EXPECT_EQ(g_browserLists, std::vector<int>{1});
  EXPECT_TRUE(drawn("tle-00005"));

  g_browserLists.clear();
  ASSERT_EQ(Say("BATCHGRAPHICS */ ON\n"), "ACK");
  ASSERT_EQ(Load(file + " 28057"), "ACK");
  // the options' own loader: two sets of one key, two satellites
  ASSERT_EQ(Load(file + " 20413 PROPON 60 \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 14:00:00.00\""),
            "ACK");
  ASSERT_EQ(Count(), 4);
  auto held = [&] {
    std::vector<std::string> names;
    int32_t n = 0;
    char** all = QoUtGetInstNames(kSats, &n, e);
    for (int32_t i = 0; i < n; ++i)
      if (std::string(all[i]) != "tle-00005") names.push_back(all[i]);
    QoUtFreeNames(all, n);
    return names;
  };
  ASSERT_EQ(held().size(), 3u);
  EXPECT_TRUE(g_browserLists.empty());
  for (const std::string& n : held()) EXPECT_FALSE(drawn(n)) << n;
  ASSERT_NE(Conn()->pending, nullptr);
  EXPECT_EQ(QoUtListNumEntries(Conn()->pending, e), 3);
  ASSERT_EQ(Say("BATCHGRAPHICS */ OFF\n"), "ACK");
  EXPECT_EQ(g_browserLists, std::vector<int>{3});
  for (const std::string& n : held()) EXPECT_TRUE(drawn(n)) << n;
}

// Over the commands: a set of the element-set file whose first line holds a field the model
// cannot take is skipped, said with the file, line and field; a satellite file whose MSGP4
// block holds a value that is none loads with that value said with its file, line and
// keyword, and the value kept.
TEST_F(Tle, RefusedValuesOfBothFilesAreSaidWithTheirPlace) {
  std::ifstream in(file, std::ios::binary);
  const std::string sets((std::istreambuf_iterator<char>(in)), {});
  std::string bad = sets;
  const size_t l3 = bad.find("\n1 06251");  // the second set's first line, line 3
  ASSERT_NE(l3, std::string::npos);
  bad.replace(l3 + 1 + 53, 8, "-1280x-3");
  apptest::WriteFile(install + "/bad.tce", bad);
  {
    pyxtest::MessageTap tap;
    ASSERT_EQ(Load(install + "/bad.tce PROPOFF"), "ACK");
    EXPECT_TRUE(
        pyxtest::ToldSome(install +
                          "/bad.tce line 3: the drag term (BSTAR) \"-1280x-3\" (columns 54 to 61) "
                          "is no mantissa and exponent"));
  }
  EXPECT_EQ(Sat("tle-06251"), nullptr);
  EXPECT_NE(Sat("tle-00005"), nullptr);
  // the satellite saved and read back with a value that is none
  const std::string dir = install + "/sats";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(Say("SAVE / */Satellite/tle-00005 " + dir + "\n"), "ACK");
  std::ifstream saved(dir + "/tle-00005.sa", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(saved)), {});
  const size_t at = text.find("    BStar");
  ASSERT_NE(at, std::string::npos) << text;
  const int line =
      1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  text.replace(at, text.find('\n', at) - at, "    BStar               2.8x-5");
  ASSERT_EQ(Say("UNLOAD / */Satellite/tle-00005\n"), "ACK");
  apptest::WriteFile(dir + "/tle-00005.sa", text);
  pyxtest::Posts().clear();
  EXPECT_EQ(Say("LOAD / */Satellite " + dir + "/tle-00005.sa\n"), "ACK");
  EXPECT_TRUE(pyxtest::Posted(dir + "/tle-00005.sa: line " + std::to_string(line) +
                              ": BSTAR '2.8x-5' is no number; the value stays 0"));
  ASSERT_NE(Sat("tle-00005"), nullptr);
  EXPECT_EQ(static_cast<QoTMsgp4Elem*>(Sat("tle-00005")->path.propData)->bstar, 0.0);
}

}  // namespace
