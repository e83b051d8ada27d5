// The Rocket and SimpleAscent rows: their blocks, the derived impact, chaining of records,
// the launch-time rule of requested intervals, and records nothing ends.
#include <cmath>

#include "objects/VehicleTestTree.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVeRocket.h"

using namespace vetest;

namespace {

// Fixture for tests that go from block text to a record and back, or hand records to lists and
// vehicle paths. Read and Ascent return raw records that the caller must free or pass on.
class LaunchRows : public VehicleTree {
 protected:
  LaunchRows() : VehicleTree({QoVeRegisterLaunchRows}) {}
  // Passes the text to a load function through a temporary file. T must be the type that function
  // allocates, because the record comes back as an unchecked void pointer; the load's error is
  // left in err for the test.
  template <class T>
  static T* Read(QoErr (*load)(FILE*, void**, QoErr&), const std::string& text, QoErr& err) {
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    void* rec = nullptr;
    load(f, &rec, err);
    std::fclose(f);
    return static_cast<T*>(rec);
  }
  static std::string Written(QoErr (*save)(FILE*, const void*, QoErr&), const void* r) {
    FILE* f = std::tmpfile();
    QoErr err = 0;
    save(f, r, err);
    std::rewind(f);
    std::string text;
    // The character is held in an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::getc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
  }
  // At and Sec convert between epoch seconds and date text. The text has limited resolution, so
  // times that pass through it are compared with a tolerance.
  static std::string At(double t) {
    QoErr e = 0;
    return QoVeEpSecToDate(t, e);
  }
  static double Sec(const std::string& text) {
    QoErr e = 0;
    return QoVeDateToEpSec(text, e);
  }
  static QoTVeAscent* Ascent(double launch, double burnout) {
    auto* a = new QoTVeAscent();
    a->launchTime = At(launch);
    // A burnout not later than the launch leaves burnoutTime unset, so Ascent(0, 0) gives a record
    // with no end of its own.
    if (burnout > launch) a->burnoutTime = At(burnout);
    a->launchLat = 28.5, a->launchLon = -80.5;
    a->burnoutLat = 29.0, a->burnoutLon = -78.0, a->burnoutAlt = 150e3;
    a->burnoutVelocity = 2500;
    return a;
  }
};

TEST_F(LaunchRows, OldFileRadiansReadAsDegrees) {
  // The last argument decides how angles are read: with 21 the latitude 0.5 is taken as radians,
  // 0.5 * 180 / pi = 28.6479 degrees, while with 40 it stays 0.5.
  QoVeSetLoadContext(PathOf("Missile", "m1").c_str(), tmp_.path().c_str(), 21);
  QoErr err = 0;
  auto* r = Read<QoTVeRocket>(
      QoVeRocketLoad,
      "    LaunchTime 1 Jul 2007 12:00:00.000\n    ImpactTime 1 Jul 2007 12:10:00.000\n"
      "    LaunchLatitude 0.5\n    LaunchAltitude 0.5\n    END Rocket\n",
      err);
  ASSERT_EQ(err, 0u);
  EXPECT_NEAR(r->launchLat, 28.6479, 1e-4);
  // The altitude was also given as 0.5 and must not be scaled, since it is no angle.
  EXPECT_EQ(r->launchAlt, 0.5);
  EXPECT_EQ(r->granularity, 60.0);
  EXPECT_NE(Written(QoVeRocketSave, r).find("    LaunchLatitude      2.864788975654e+01\n"),
            std::string::npos);
  QoVeFreeRocketData(r, err);
  // a current file keeps its degrees
  QoVeSetLoadContext(PathOf("Missile", "m1").c_str(), tmp_.path().c_str(), 40);
  r = Read<QoTVeRocket>(QoVeRocketLoad,
                        "    ImpactTime x\n    LaunchLatitude 0.5\n    END Rocket\n", err);
  EXPECT_EQ(r->launchLat, 0.5);
  QoVeFreeRocketData(r, err);
}

TEST_F(LaunchRows, MissingImpactTimeIsDerivedAndWrittenBack) {
  QoVeSetLoadContext(PathOf("Missile", "m2").c_str(), tmp_.path().c_str(), 40);
  QoErr err = 0;
  auto* r = Read<QoTVeRocket>(QoVeRocketLoad,
                              "    LaunchTime 1 Jul 2007 12:00:00.000\n"
                              "    LaunchLatitude 28.5\n    LaunchLongitude -80.5\n"
                              "    ImpactLatitude 30\n    ImpactLongitude -75\n"
                              "    LaunchVelocity 3000\n    END Rocket\n",
                              err);
  ASSERT_EQ(err, 0u);
  ASSERT_GT(r->launchDuration, 60.0);
  // The launch is at the scenario epoch, second 0, so the impact's epoch seconds equal the flight
  // duration.
  EXPECT_NEAR(Sec(r->impactTime), r->launchDuration, 0.01);  // as the date text holds it
  EXPECT_GT(r->launchApogeeAlt, 10e3);
  EXPECT_GT(std::hypot(r->eciLaunchPos[0], r->eciLaunchPos[1], r->eciLaunchPos[2]), 6.3e6);
  const std::string text = Written(QoVeRocketSave, r);
  EXPECT_NE(text.find("    ImpactTime          " + r->impactTime), std::string::npos) << text;
  char line[128];
  std::snprintf(line, sizeof line, "    LaunchDuration      %-16.12le\n", r->launchDuration);
  EXPECT_NE(text.find(line), std::string::npos);
  // Only the first velocity component is matched, so the pattern has no line end.
  std::snprintf(line, sizeof line, "    EciLaunchVel        %-16.12le", r->eciLaunchVel[0]);
  EXPECT_NE(text.find(line), std::string::npos);
  // read back, it needs no solution and keeps the values
  auto* b = Read<QoTVeRocket>(QoVeRocketLoad, text + "    END Rocket\n", err);
  EXPECT_EQ(b->impactTime.substr(0, r->impactTime.size()), r->impactTime);
  EXPECT_NEAR(b->launchApogeeAlt, r->launchApogeeAlt, 1e-9 * r->launchApogeeAlt);
  // Only the reread copy is freed here; r is still needed, as the path receives it next.
  QoVeFreeRocketData(b, err);
  // flown: the arc from the launch state ends back on the surface
  QoTVehicle* v = Make("Missile", "m2");
  QoVePathSetProp(&v->path, QO_VE_PATH_LAUNCH, "Rocket", r, 1, err);
  QoVePathPropagate(&v->path, nullptr, QO_VE_PATH_LAUNCH, "Rocket", err);
  ASSERT_EQ(err, 0u);
  ASSERT_GT(v->path.ephem.count, 5);
  // Positions are packed three doubles to a sample, so the last one starts at 3 * (count - 1).
  const double* end = v->path.ephem.positions + 3 * (v->path.ephem.count - 1);
  EXPECT_LT(std::hypot(end[0], end[1], end[2]), 6.4e6);
  EXPECT_NEAR(v->path.ephem.times[1] - v->path.ephem.times[0], 60.0, 1e-9);
}

TEST_F(LaunchRows, ChainingEndsEachRecordAGranuleBeforeTheNext) {
  QoErr err = 0;
  // The sorted list puts the launch at 0 ahead of the one at 600, although it is added second. Its
  // burnout at 800 overlaps the next launch, so chaining moves it to 600 - 60 = 540.
  QoTList* list = QoUtListCreate(QoVeFreeSimpleAscentData, QoVeAscentCompare, QO_LIST_SORTED, err);
  QoUtListAddEntry(Ascent(600, 900), list, err);
  QoUtListAddEntry(Ascent(0, 800), list, err);
  QoVeLaunchChain(list, "SimpleAscent", err);
  auto* first = static_cast<QoTVeAscent*>(QoUtListGetNthEntry(1, list, err));
  EXPECT_NEAR(Sec(first->burnoutTime), 540.0, 1e-3);
  QoUtListDestroy(list, err);
  // a record launched not later than the one before leaves that one alone
  list = QoUtListCreate(QoVeFreeSimpleAscentData, nullptr, QO_LIST_APPEND, err);
  QoUtListAddEntry(Ascent(600, 800), list, err);
  QoUtListAddEntry(Ascent(300, 400), list, err);
  QoVeLaunchChain(list, "SimpleAscent", err);
  first = static_cast<QoTVeAscent*>(QoUtListGetNthEntry(1, list, err));
  EXPECT_NEAR(Sec(first->burnoutTime), 800.0, 1e-3);
  QoUtListDestroy(list, err);
  // records sort by their instant, not their text
  QoTVeAscent a, b;
  // As text "1 Feb" sorts before "10 Jan", because a space precedes '0', but as an instant it is
  // later, hence the expected 1.
  a.launchTime = "1 Feb 1997 00:00:00.000";
  b.launchTime = "10 Jan 1997 00:00:00.000";
  EXPECT_EQ(QoVeAscentCompare(&a, &b), 1);
  QoTVeRocket x, y;
  x.launchTime = a.launchTime;
  y.launchTime = b.launchTime;
  EXPECT_EQ(QoVeRocketCompare(&x, &y), 1);
  EXPECT_EQ(QoVeRocketCompare(&y, &x), -1);
}

TEST_F(LaunchRows, RequestedIntervalRecomputesOnlyAtTheLaunchTime) {
  QoTVehicle* v = Make("LaunchVehicle", "lv1");
  QoErr err = 0;
  QoVePathSetProp(&v->path, QO_VE_PATH_LAUNCH, "SimpleAscent", Ascent(0, 0), 1, err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(v->path.ephem.cb, nullptr);
  // A start 0.005 s from the launch still counts as the launch time. The record has no burnout, so
  // the interval's stop ends it: 600 s in 60 s steps gives 11 samples.
  QoTUtInterval near{0.005, 600, 0, nullptr};
  QoVePathPropagate(&v->path, &near, QO_VE_PATH_LAUNCH, "SimpleAscent", err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(v->path.ephem.count, 11);
  // Kept to show by pointer identity that the later calls leave this ephemeris in place.
  double* times = v->path.ephem.times;
  // the burnout point at the end, climbing from the launch point
  const double* last = v->path.ephem.positions + 3 * 10;
  EXPECT_GT(std::hypot(last[0], last[1], last[2]), 6.4e6);
  // A start 0.02 s after the launch is too far off, so the call succeeds without recomputing; a
  // new arc to 900 s would have 16 samples instead of 11.
  QoTUtInterval later{0.02, 900, 0, nullptr};
  QoVePathPropagate(&v->path, &later, QO_VE_PATH_LAUNCH, "SimpleAscent", err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(v->path.ephem.times, times);
  EXPECT_EQ(v->path.ephem.count, 11);
  // with no end and no interval the record is refused, naming it
  QoVeAscentPropagate(&v->path, nullptr, err);
  EXPECT_EQ(err, 4000u);
  EXPECT_TRUE(Said("SimpleAscent record launched at " + At(0)));
  // The refused propagation must also leave the earlier ephemeris installed.
  EXPECT_EQ(v->path.ephem.times, times);
}

}  // namespace
