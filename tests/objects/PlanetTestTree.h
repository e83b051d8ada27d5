// An Application / Scenario / Planet, Star tree with every body of the program: stand-ins
// for the Application and the scenario answer what the objects ask up the tree.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoPyxInitCb.h"
#include "astro/geometry/QoAsEclipse.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "objects/common/QoDbLoadOps.h"
#include "objects/places/QoPl.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestScenario.h"
#include "support/PyxTestSegments.h"
#include "time/QoUtDate.h"
#include "time/QoUtInterval.h"

namespace pltest {

constexpr const char* kScen = "/Application/PYX/Scenario/s1";
constexpr const char* kPlSlot = "/Application/PYX/Scenario/s1/Planet";
constexpr const char* kStSlot = "/Application/PYX/Scenario/s1/Star";

// Flags 0, 8 and 9 start on and the other 25 off; the default period is one day from time 0.
struct World {
  std::string home, database;
  int32_t dspFlags[28] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1};
  double period[2] = {0, 86400};
};
inline World& W() {
  static World w;
  return w;
}

inline QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
inline QoWord Home(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(W().home.c_str());
}
inline QoWord Database(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(W().database.c_str());
}
inline QoWord DspFlgs(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(W().dspFlags);
}
// As the scenario answers: a new block of two doubles that the caller frees.
inline QoWord TimePeriod(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* d = static_cast<double*>(QoMMemAlloc(2, sizeof(double), err));
  // On a failed allocation the caller gets a zero word, with the allocator's error left in err.
  if (d) {
    d[0] = W().period[0];
    d[1] = W().period[1];
  }
  return reinterpret_cast<QoWord>(d);
}

// Frees what the tests' objects leave in the process-wide registries.
inline void ResetServices() {
  QoErr e;
  QoGxDeviceFree(e);
  QoGxSegResetForTest();
  QoPlResetForTest();
  QoAsEclipseForgetSun();
  QoDbSubObjResetForTest();
  QoAsCbResetForTest();
  QoAsCbBuiltinResetForTest();
  QoAsSetConstResetForTest();
  QoAsEarthValuesResetForTest();
  QoAsJplResetForTest();
}

// Elements drawn into a segment of the current window.
inline int32_t Elements(int32_t seg) {
  return static_cast<int32_t>(pyxtest::SegmentElements(seg).size());
}

// SetUp leaves a tree without planets or stars, but with the bodies loaded. Tests then create
// objects with Make, or go through files: Write puts text in tmp_, Load makes an object and reads
// it from there, Save writes one out and Read returns the text.
class PlanetTree : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    W() = World{};
    W().home = tmp_.path();
    W().database = tmp_ / "db";
    std::filesystem::create_directories(W().database);
    // Comes before the bodies are loaded, because it clears the body registry too.
    Reset();
    QoPyxInitCentralBodies(PYX_SOURCE_DATA_DIR, nullptr, nullptr);
    QoAsEclipseForgetSun();
    pyxtest::ScenarioBuilder b;
    b.StandIn("Application", {{"Home", Home, 0}, {"Database", Database, 0}})
        .StandIn(
            "Scenario",
            {{"ParentSeg", Zero, 0}, {"GetDspFlgs", DspFlgs, 0}, {"TimePeriod", TimePeriod, 0}})
        .Class("Planet", {QoPlMethods, QoPlAccessMethods, QoPlGfxMethods, QoPlReportMethods,
                          QoPlRadarMethods})
        .Class("Star", {QoStMethods, QoStAccessMethods, QoStGfxMethods, QoStReportMethods})
        .Levels({{"Planet", "Star"}});
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
    // Posts made while the tree was built are dropped, so a test sees only those that come after
    // SetUp.
    pyxtest::Posts().clear();
  }
  void TearDown() override {
    pyxtest::ScenarioBuilder::Remove();
    Reset();
    PostsTest::TearDown();
  }
  static void Reset() { ResetServices(); }
  // Asks for Mars relative to the Sun at J2000 (Julian date 2451545.0). The answer is false when
  // the call fails or the date lies outside the table, so tests that need the ephemeris can be
  // left out.
  static bool HaveEphemeris() {
    QoErr e = 0;
    int32_t inside = 0;
    double p[3];
    QoAsJplGetPosVel(2451545.0, QO_JPL_MARS, QO_JPL_SUN, p, nullptr, &inside, e);
    return !e && inside;
  }
  static std::string Path(const char* slot, const char* name) {
    return std::string(slot) + "/" + name;
  }
  // Returns the instance's data word for the caller to cast, since planets and stars share this
  // helper. A failed creation is reported but does not stop the test.
  static QoWord Make(const char* slot, const char* name) {
    QoErr err;
    QoUtCreateInst(slot, name, err);
    EXPECT_EQ(err, 0u) << name;
    return QoUtGetInstData(Path(slot, name).c_str(), err);
  }
  static QoWord Send(const std::string& path, const char* msg, QoWord arg, QoErr& err) {
    return ExecFirst(path.c_str(), QO_LOCAL, msg, arg, err);
  }
  static QoTAsCentBody* Body(const char* name) {
    QoErr e;
    return QoAsCbFind(name, e);
  }
  static double Sec(double jed) {
    QoErr e;
    return QoUtDateJEDToEpSec(jed, e);
  }
  // The reference table's lines that begin with the word.
  static std::vector<std::vector<std::string>> Reference(const std::string& kind) {
    // A missing file gives no rows and no error, so a test that loops over the result must check
    // that it is not empty.
    std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/places/erfa_planets.txt");
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::vector<std::string> w;
      std::string x;
      while (s >> x) w.push_back(x);
      // Compares the whole first word and keeps it, so values start at index 1: the line "X 1 2"
      // asked for as "X" gives "X", "1", "2". Blank lines are passed over.
      if (!w.empty() && w[0] == kind) rows.push_back(w);
    }
    return rows;
  }
  void Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // Load follows.
    std::ofstream(tmp_ / name) << text;
  }
  // The object is made here, so the name must not be in use yet. With gfx set, LOAD meets an
  // object that has already been sent InitGfx. The result is the error left after LOAD.
  QoErr Load(const char* slot, const char* name, bool gfx = false) {
    QoErr err;
    Make(slot, name);
    const std::string p = Path(slot, name);
    if (gfx) Send(p, "InitGfx", 0, err);
    // Both texts are kept in named strings because the request holds bare pointers that must stay
    // valid through the send.
    const std::string dir = tmp_.path();
    QoTLoadRequest req{p.c_str(), dir.c_str(), 0, 0};
    Send(p, "LOAD", reinterpret_cast<QoWord>(&req), err);
    return err;
  }
  // The object must already exist, as nothing here makes it; shortSave is passed on to the class
  // as it is.
  QoErr Save(const char* slot, const char* name, QoWord shortSave = 0) {
    QoErr err;
    const std::string p = Path(slot, name);
    const std::string dir = tmp_.path();
    QoTDbSaveRequest req{p.c_str(), dir.c_str(), 0, 0, shortSave, 0};
    Send(p, "SAVE", reinterpret_cast<QoWord>(&req), err);
    return err;
  }
  // A missing file and an empty one both give an empty string.
  std::string Read(const std::string& name) {
    std::ifstream in(tmp_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  pyxtest::TempFolder tmp_;
};

}  // namespace pltest
