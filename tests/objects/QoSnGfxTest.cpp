// Sensor graphics read back from the display list: a fixed sensor on a facility drawn once,
// the persistence of footprints, the projection altitudes, a footprint from the surface, the
// boresight on the body, the latitude/longitude list, blinking on the event loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SensorTestText.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/geometry/QoAsProjPat.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "math/QoUtVector.h"
#include "objects/places/QoFac.h"
#include "objects/scenario/QoScen.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnDraw.h"
#include "objects/sensors/QoSnGfx.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"
#include "platform/PyxEventLoop.h"
#include "support/PyxTestClasses.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestScenario.h"
#include "support/PyxTestSegments.h"

namespace {

constexpr double kDegSnGfx = 0.017453292519943295;
constexpr double kA = 6378137.0;  // WGS84
constexpr double kB = kA * (1 - 1 / 298.257223563);
constexpr const char* kScen = "/Application/PYX/Scenario/s1";
const std::string kFac = std::string(kScen) + "/Facility/gs";
const std::string kSat = std::string(kScen) + "/Satellite/sat1";

struct World {
  int32_t rootSeg = 0;
  int32_t satSeg = 0;
  int32_t dspFlags[28] = {1, 0, 0, 0, 1};
  double satPos[3] = {kA + 700000.0, 0, 0};
  QoTAsQuat satQuat{0, 0, 0, 1};
  int updates = 0;
};
World& W() {
  static World w;
  return w;
}

QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord RootSeg(const char*, QoWord, QoWord, QoErr& err) { return err = 0, W().rootSeg; }
QoWord DspFlgs(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(W().dspFlags);
}
QoWord Update(const char*, QoWord, QoWord, QoErr& err) { return err = 0, ++W().updates, 0; }

// A satellite standing in for the vehicles: a position, body axes, a segment.
constexpr auto SatNew = pyxtest::RecordNew<int32_t>;
constexpr auto SatUnload = pyxtest::RecordUnload;
QoWord SatEcf(const char*, QoWord, QoWord, QoErr& err) {
  static double a[6];
  std::memcpy(a, W().satPos, sizeof W().satPos);
  return err = 0, reinterpret_cast<QoWord>(a);
}
QoWord SatQuat(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&W().satQuat);
}
QoWord SatBody(const char*, QoWord, QoWord, QoErr& err) {
  QoErr e;
  return err = 0, reinterpret_cast<QoWord>(QoAsCbGetDefault(e));
}
QoWord SatSeg(const char*, QoWord, QoWord, QoErr& err) { return err = 0, W().satSeg; }

// Body axes at the satellite: z at nadir, x to the east.
QoTAsQuat NadirQuat(const double* pos) {
  const double r = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]);
  const double z[3] = {-pos[0] / r, -pos[1] / r, -pos[2] / r};
  const double east[3] = {-pos[1], pos[0], 0};
  return AxesWithZ(z, east);
}

double Norm(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

QoTGxSegment* Seg(int32_t id) { return QoGxSegFind(QoGxCurrentWindow(), id); }
int32_t Children(int32_t id) {
  int32_t n = 0;
  if (QoTGxSegment* s = Seg(id))
    for (QoTGxSegment* c = s->firstChild; c; c = c->next) ++n;
  return n;
}
// The map lines of a segment.
std::vector<const QoTGxMapLineRec*> Lines(int32_t id) {
  const auto lines = pyxtest::SegmentRecords<QoTGxMapLineRec>(id, QO_GX_GMLN);
  return {lines.begin(), lines.end()};
}

class SnGfxTest : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    W() = World{};
    Reset();
    QoErr err;
    QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    ASSERT_EQ(err, 0u);
    pyxtest::ScenarioBuilder b;
    b.StandIn("Application")
        .StandIn("Scenario",
                 {{"ParentSeg", RootSeg, 0}, {"GetDspFlgs", DspFlgs, 0}, {"UpdateGfx", Update, 0}})
        .Class("Facility", {QoFaFacilityMethods, QoFaGfxMethods})
        .StandIn("Satellite", {{"NEW", SatNew, 0},
                               {"UNLOAD", SatUnload, 0},
                               {"ECFPosition", SatEcf, 0},
                               {"CBFToBodyQuat", SatQuat, 0},
                               {"CentralBody", SatBody, 0},
                               {"PosIsStatic", Zero, 0},
                               {"ParentSeg", SatSeg, 0}})
        .Class("Sensor", {QoSnMethods, QoSnGfxMethods})
        .Then([] {
          QoErr e = 0;
          QoSnRegisterFamily(e);
          EXPECT_EQ(e, 0u);
        })
        .Levels({{"Facility", "Satellite"}, {"Sensor"}})
        .AfterTree([] {
          QoGxDeviceInit(1);
          QoGxSetCurrentWindow(QoGxWinNew(1));
          W().rootSeg = QoGxSegNewId();
          W().satSeg = QoGxSegNewId();
        });
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
    W().satQuat = NadirQuat(W().satPos);
  }
  void TearDown() override {
    pyxtest::ScenarioBuilder::Remove();
    QoErr err;
    QoSnFreeFamily(err);
    Reset();
    PostsTest::TearDown();
  }
  static void Reset() {
    QoErr e;
    QoGxDeviceFree(e);
    QoGxMapSystemFree(e);
    QoGxSegResetForTest();
    QoFaResetForTest();
    QoAsCbResetForTest();
    QoAsEarthValuesResetForTest();
    QoSnResetPrefs();
    pyx::ResetEventLoopForTest();
  }
  static QoWord Send(const std::string& path, const char* msg, QoWord arg, QoErr& err) {
    return ExecFirst(path.c_str(), QO_LOCAL, msg, arg, err);
  }
  static QoTSensor* Sensor(const std::string& path) {
    QoErr e;
    return reinterpret_cast<QoTSensor*>(QoUtGetInstData(path.c_str(), e));
  }
  // A facility at the place with a sensor of a simple cone under it.
  static std::string FacilitySensor(double latDeg, double lonDeg, double coneDeg) {
    QoErr err;
    QoUtCreateInst((std::string(kScen) + "/Facility").c_str(), "gs", err);
    double lla[3] = {latDeg * kDegSnGfx, lonDeg * kDegSnGfx, 0};
    Send(kFac, "SetPos", reinterpret_cast<QoWord>(lla), err);
    Send(kFac, "InitGfx", 0, err);
    return MakeSensor(kFac, coneDeg);
  }
  static std::string MakeSensor(const std::string& parent, double coneDeg) {
    QoErr err;
    QoUtCreateInst((parent + "/Sensor").c_str(), "sn1", err);
    EXPECT_EQ(err, 0u);
    std::string sn = parent + "/Sensor/sn1";
    QoTSnPattern want{QoSnFindPatternType("SimpleCone", err), nullptr};
    QoTSnSimpleCone cone{coneDeg * kDegSnGfx};
    want.data = &cone;
    Send(sn, "SetPatternType", reinterpret_cast<QoWord>(&want), err);
    QoSnPatternTypeFree(want.type, err);
    Send(sn, "InitGfx", 0, err);
    EXPECT_EQ(err, 0u);
    return sn;
  }
  static void Cycle(const std::string& sn, double t, int32_t jump = 0) {
    QoTAnimCycleData c{};
    c.time = t;
    c.timeJump = jump;
    QoErr err;
    Send(sn, "AnimCycle", reinterpret_cast<QoWord>(&c), err);
    EXPECT_EQ(err, 0u);
  }
};

TEST_F(SnGfxTest, TheGraphicsTableHoldsItsThirtyEntriesInOrder) {
  int32_t n = 0;
  const QoTMethod* m = QoSnGfxMethods(&n);
  const char* names[] = {
      "InitGfx",       "ClearGfx",      "Color",          "DrawGfx",         "ClearAnimGfx",
      "ParentSeg",     "RemoveGfx",     "SetShowFlag",    "UpdateProjGfx",   "BlinkGfx",
      "SetDspFlgs",    "ShowGfx",       "HideGfx",        "PokeThrough",     "RemoveAnimGfx",
      "ObjectPicked",  "SetDisplayAlt", "GetDisplayAlt",  "GetDisplayList",  "SetDisplayList",
      "GetDisplayCmd", "SetDisplayCmd", "GetDisplayData", "PatternMarker",   "RemovePatternMrk",
      "IsViewBase",    "IsViewDest",    "SaveGfxFlags",   "RestoreGfxFlags", "HideAllGfx"};
  ASSERT_EQ(n, 30);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_STREQ(m[i].name, names[i]);
    EXPECT_NE(m[i].handler, nullptr) << names[i];
  }
}

// A fixed sensor on a facility is drawn once into its static segment: rings at its
// projection altitude; the animation leaves that segment alone.
TEST_F(SnGfxTest, AFixedSensorOnAFacilityIsDrawnOnce) {
  QoGxMapSystemGet()->projKind = 2;  // flat maps and globe views: both forms of every line
  const std::string sn = FacilitySensor(10, 20, 5);
  QoTSensor* s = Sensor(sn);
  ASSERT_NE(s->gfx, nullptr);
  ASSERT_EQ(s->display.parentStatic, 1);
  QoErr err;
  Send(sn, "DrawGfx", 0, err);
  const std::vector<const QoTGxMapLineRec*> rings = Lines(s->gfx->staticSeg);
  ASSERT_EQ(rings.size(), 1u);  // one altitude (300 km by default), one outline
  const double t0 = 0.0;
  const auto* fac = reinterpret_cast<const double*>(
      ExecFirst(kFac.c_str(), QO_LOCAL, "ECFPosition", reinterpret_cast<QoWord>(&t0), err));
  const double ring = Norm(fac) + 300000.0;
  ASSERT_GT(rings[0]->count, 10);
  ASSERT_NE(rings[0]->lat, nullptr);  // flat maps: latitudes and longitudes
  for (int32_t i = 0; i < rings[0]->count; ++i)
    EXPECT_NEAR(Norm(rings[0]->fixed + 3 * i), ring, 1e-3);

  QoGxSegSetModified(s->gfx->staticSeg, 0);
  const QoTGxElement* first = Seg(s->gfx->staticSeg)->elements->first;
  for (double t : {0.0, 60.0, 3600.0}) Cycle(sn, t);
  EXPECT_EQ(Seg(s->gfx->staticSeg)->modified, 0);
  EXPECT_EQ(Seg(s->gfx->staticSeg)->elements->first, first);
  EXPECT_EQ(Children(s->gfx->animSeg), 0);
  EXPECT_EQ(W().updates, 0);

  // hidden by the user: the static segment is emptied, and drawn again when shown
  Send(sn, "HideGfx", 0, err);
  EXPECT_TRUE(Lines(s->gfx->staticSeg).empty());
  Send(sn, "ShowGfx", 0, err);
  EXPECT_EQ(Lines(s->gfx->staticSeg).size(), 1u);
}

// With persistence 60 s and a step of 10 s the six earlier footprints stay; a jump in
// time removes them; without persistence only the latest stays.
TEST_F(SnGfxTest, PersistenceKeepsTheFootprintsOfItsDuration) {
  QoErr err;
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat1", err);
  const std::string sn = MakeSensor(kSat, 10);
  QoTSensor* s = Sensor(sn);
  ASSERT_EQ(s->display.parentStatic, 0);
  s->display.persistence = 60.0;
  for (int k = 0; k <= 12; ++k) Cycle(sn, 10.0 * k);
  ASSERT_NE(s->gfx->persistence, nullptr);
  EXPECT_EQ(s->gfx->persistence->count, 7);  // 60 .. 120 s
  EXPECT_EQ(Children(s->gfx->animSeg), 7);
  EXPECT_EQ(static_cast<QoTSnPersist*>(s->gfx->persistence->entries[0])->time, 60.0);
  for (int32_t i = 0; i < s->gfx->persistence->count; ++i) {
    const int32_t seg = static_cast<QoTSnPersist*>(s->gfx->persistence->entries[i])->seg;
    EXPECT_FALSE(Lines(seg).empty()) << i;
  }
  Cycle(sn, 130.0, 1);
  EXPECT_EQ(s->gfx->persistence->count, 1);
  EXPECT_EQ(Children(s->gfx->animSeg), 1);

  s->display.persistence = 0.0;
  for (int k = 0; k < 3; ++k) Cycle(sn, 200.0 + 10 * k);
  EXPECT_EQ(s->gfx->persistence->count, 1);
  EXPECT_EQ(Children(s->gfx->animSeg), 1);

  // the footprint at nadir: every point on the surface within the cone's reach
  QoTList* ll = reinterpret_cast<QoTList*>(Send(sn, "PatternLatLonList", 0, err));
  ASSERT_NE(ll, nullptr);
  ASSERT_EQ(ll->count, 1);
  const auto* pts = static_cast<const QoTList*>(ll->entries[0]);
  ASSERT_GT(pts->count, 10);
  for (int32_t i = 0; i < pts->count; ++i) {
    const auto* p = static_cast<const double*>(pts->entries[i]);
    EXPECT_LT(std::hypot(p[0], p[1]), 1.2) << i;  // 700 km * tan 10 deg is about 1.1 deg
    EXPECT_NEAR(p[2], 0.0, 1.0);
  }
  QoUtListDelete(ll, err);

  Send(sn, "ClearAnimGfx", 0, err);
  EXPECT_EQ(s->gfx->persistence, nullptr);
  EXPECT_EQ(Children(s->gfx->animSeg), 0);
  EXPECT_EQ(Send(sn, "PatternLatLonList", 0, err), 0u);
}

// The parent's attitude handed down from the inertial axes or from the fixed axes draws the
// same footprint, turned by the body's rotation at the time.
TEST_F(SnGfxTest, TheInertialAndTheFixedAttitudeGiveTheSameFootprint) {
  QoErr err;
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat1", err);
  const std::string sn = MakeSensor(kSat, 10);
  QoTSensor* s = Sensor(sn);
  const double t = 3 * 3600.0;
  // off nadir, so that a wrong turn moves the footprint
  const double ae[2] = {0.0, 70 * kDegSnGfx};
  Send(sn, "SetAzEl", reinterpret_cast<QoWord>(ae), err);
  auto footprint = [&](int32_t frame) {
    struct Words {
      double position[3], velocity[3];
      QoWord frame;
      double quat[4];
    } w{};
    std::memcpy(w.position, W().satPos, sizeof w.position);
    w.frame = frame;
    QoTAsQuat q = W().satQuat;
    if (frame == 0) {
      double f[9], a[9], m[9];
      QoAsCbInertialToFixed(s->cb, t, f, err);
      QoAsQuatToMtx(&q, a, err);
      QoUtMatMult(a, f, m, err);
      QoAsMtxToQuat(m, &q, err);
    }
    w.quat[0] = q.q1, w.quat[1] = q.q2, w.quat[2] = q.q3, w.quat[3] = q.q4;
    QoTAnimCycleData c{};
    c.time = t;
    std::memcpy(c.reserved, &w, sizeof w);
    Send(sn, "AnimCycle", reinterpret_cast<QoWord>(&c), err);
    const auto* p = static_cast<const QoTAsProjPolyline*>(s->gfx->pieces->entries[0]);
    return std::vector<double>(p->points, p->points + 3 * p->count);
  };
  const std::vector<double> fixed = footprint(1);
  const std::vector<double> inertial = footprint(0);
  ASSERT_EQ(fixed.size(), inertial.size());
  for (size_t i = 0; i < fixed.size(); ++i) EXPECT_NEAR(fixed[i], inertial[i], 1e-3) << i;
  // and the direction of the instant is the boresight in inertial axes
  double bore[3];
  QoAsCbFixedToInertial1Pt(s->cb, std::vector<double>{-1, 0, 0}.data(), nullptr, t, bore, nullptr,
                           err);
  EXPECT_NEAR(s->orient.direction[0] * bore[0] + s->orient.direction[1] * bore[1] +
                  s->orient.direction[2] * bore[2],
              std::cos(20 * kDegSnGfx), 1e-9);
}

// A state that has drawn the footprint draws the rings of the same instant where a fresh one
// does: the sensor's own turn is applied once.
TEST_F(SnGfxTest, TheRingsAfterTheFootprintUseTheSameRotation) {
  QoErr err;
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat1", err);
  const std::string sn = MakeSensor(kSat, 10);
  QoTSensor* s = Sensor(sn);
  // looking up, 30 degrees off the zenith, at a sphere above the satellite
  const double ae[2] = {30 * kDegSnGfx, -60 * kDegSnGfx};
  Send(sn, "SetAzEl", reinterpret_cast<QoWord>(ae), err);
  auto* r = static_cast<double*>(QoMMemAlloc(1, sizeof(double), err));
  *r = kA + 2000000.0;
  QoUtListAddEntry(r, s->display.radii, err);
  auto ring = [&](bool footprintFirst) {
    QoTSnProjState st{};
    st.time = 600.0;
    st.cb = s->cb;
    std::memcpy(st.pos, W().satPos, sizeof st.pos);
    double f[9], a[9], m[9];
    QoAsCbInertialToFixed(s->cb, st.time, f, err);
    QoAsQuatToMtx(&W().satQuat, a, err);
    QoUtMatMult(a, f, m, err);
    QoAsMtxToQuat(m, &st.quat, err);  // from the inertial axes, as vehicles hand it down
    if (footprintFirst) QoSnProjectOnBody(s, &st, 0, err);
    QoUtListClear(s->gfx->pieces, err);
    QoSnProjectAtRadii(s, &st, 1, err);
    EXPECT_TRUE(s->gfx->pieces && s->gfx->pieces->count == 1);
    if (!s->gfx->pieces || s->gfx->pieces->count != 1) return std::vector<double>{};
    const auto* p = static_cast<const QoTAsProjPolyline*>(s->gfx->pieces->entries[0]);
    return std::vector<double>(p->points, p->points + 3 * p->count);
  };
  const std::vector<double> alone = ring(false);
  const std::vector<double> after = ring(true);
  ASSERT_GT(alone.size(), 30u);
  ASSERT_EQ(alone.size(), after.size());
  for (size_t i = 0; i < alone.size(); ++i) EXPECT_NEAR(alone[i], after[i], 1e-3) << i;
}

// Projection altitudes above the surface radius below the facility, largest first.
TEST_F(SnGfxTest, ProjectionAltitudesFromTheDisplayLimits) {
  QoGxMapSystemGet()->projKind = 2;
  const std::string sn = FacilitySensor(40, -75, 5);
  QoTSensor* s = Sensor(sn);
  QoErr err;
  const double t0 = 0.0;
  const auto* fac = reinterpret_cast<const double*>(
      ExecFirst(kFac.c_str(), QO_LOCAL, "ECFPosition", reinterpret_cast<QoWord>(&t0), err));
  const double phi = std::atan2(fac[2], std::hypot(fac[0], fac[1]));
  const double h0 = kA * kB / std::hypot(kB * std::cos(phi), kA * std::sin(phi));
  struct Case {
    int32_t n;
    double min, max;
    std::vector<double> above;  // km, largest first
    int32_t nAfter;
  };
  const Case cases[] = {
      {2, 0, 1000, {1000, 500}, 2},
      {1, 0, 300, {300}, 1},
      {1, 100, 0, {100}, 1},
      {1, 200, 400, {400}, 1},
      {1, 0, 0, {}, 1},
      {3, 250, 250, {250}, 1},
      {3, 0, 900, {900, 600, 300}, 3},
      {4, 100, 400, {400, 300, 200, 100}, 4},
      {2, 500, 100, {}, 2},
      {2, -10, 100, {}, 2},
      {0, 0, 1000, {}, 0},
  };
  for (const Case& c : cases) {
    s->display.numPatterns = c.n;
    s->display.minAlt = c.min * 1000;
    s->display.maxAlt = c.max * 1000;
    QoSnProjectionAltitudes(sn.c_str(), reinterpret_cast<QoWord>(s), 0, err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(s->display.numPatterns, c.nAfter) << c.n << " " << c.min << " " << c.max;
    ASSERT_EQ(s->display.radii->count, static_cast<int32_t>(c.above.size()))
        << c.n << " " << c.min << " " << c.max;
    for (size_t i = 0; i < c.above.size(); ++i)
      EXPECT_NEAR(*static_cast<double*>(s->display.radii->entries[i]), h0 + 1000 * c.above[i],
                  1e-6);
  }

  // both rings are drawn; the pieces of the first (highest) alone are kept
  s->display.numPatterns = 2;
  s->display.minAlt = 0;
  s->display.maxAlt = 1000000;
  QoSnProjectionAltitudes(sn.c_str(), reinterpret_cast<QoWord>(s), 0, err);
  Send(sn, "DrawGfx", 0, err);
  const std::vector<const QoTGxMapLineRec*> rings = Lines(s->gfx->staticSeg);
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_NEAR(Norm(rings[0]->fixed), h0 + 1000000, 1e-3);
  EXPECT_NEAR(Norm(rings[1]->fixed), h0 + 500000, 1e-3);
  ASSERT_EQ(s->gfx->pieces->count, 1);
  const auto* kept = static_cast<const QoTAsProjPolyline*>(s->gfx->pieces->entries[0]);
  EXPECT_EQ(kept->kind, QO_AS_PROJ_SPHERE);
  for (int32_t i = 0; i < kept->count; ++i)
    EXPECT_NEAR(Norm(kept->points + 3 * i), h0 + 1000000, 1e-3);

  // a sensor on a moving parent keeps its list
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat1", err);
  const std::string moving = MakeSensor(kSat, 10);
  QoTSensor* m = Sensor(moving);
  m->display.numPatterns = 2;
  QoSnProjectionAltitudes(moving.c_str(), reinterpret_cast<QoWord>(m), 0, err);
  EXPECT_EQ(m->display.radii->count, 0);
  EXPECT_EQ(QoSnProjectionAltitudes(moving.c_str(), 0, 0, err), 0u);
  EXPECT_EQ(err, QO_SN_ERR_NULL);
}

// A parent on the surface, its computed position a fraction of a millimetre inside the body,
// still gets a footprint around it; one 10 m below the surface draws nothing.
TEST_F(SnGfxTest, ASensorOnTheSurfaceGetsAFootprint) {
  QoErr err;
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat1", err);
  const std::string sn = MakeSensor(kSat, 20);
  QoTSensor* s = Sensor(sn);
  s->display.projDisplay = 2;  // the central body only: nothing off the body
  // on the equator, looking 45 degrees below the horizon towards the north
  const double pos[3] = {kA - 0.0003, 0, 0};
  const double c = std::cos(45 * kDegSnGfx);
  const double z[3] = {-c, 0, c}, x[3] = {c, 0, c};
  QoTSnProjState st{};
  st.frame = 1;
  st.cb = s->cb;
  st.quat = AxesWithZ(z, x);
  std::memcpy(st.pos, pos, sizeof pos);
  QoSnProjectOnBody(s, &st, 0, err);
  EXPECT_EQ(err, 0u);
  ASSERT_NE(s->gfx->pieces, nullptr);
  ASSERT_EQ(s->gfx->pieces->count, 1);
  const auto* foot = static_cast<const QoTAsProjPolyline*>(s->gfx->pieces->entries[0]);
  EXPECT_EQ(foot->kind, QO_AS_PROJ_FOOTPRINT);
  ASSERT_GT(foot->count, 10);
  for (int32_t i = 0; i < foot->count; ++i) {
    const double* p = foot->points + 3 * i;
    const double d[3] = {p[0] - pos[0], p[1] - pos[1], p[2] - pos[2]};
    EXPECT_LT(Norm(d), 1.0) << i;  // close around the parent
    EXPECT_NEAR(Norm(p), kA, 1e-3) << i;
  }
  ASSERT_EQ(s->gfx->persistence->count, 1);

  QoUtListClear(s->gfx->pieces, err);
  st.frame = 1;
  st.quat = AxesWithZ(z, x);
  st.pos[0] = kA - 10.0;  // inside the body
  QoSnProjectOnBody(s, &st, 0, err);
  EXPECT_EQ(s->gfx->pieces->count, 0);
  EXPECT_EQ(s->gfx->persistence->count, 1);
}

// The boresight on the body: the point below a nadir sensor; nothing when looking away.
TEST_F(SnGfxTest, BoresightOnTheBodyOrNullWhenLookingAway) {
  QoErr err;
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat1", err);
  const std::string sn = MakeSensor(kSat, 10);
  const size_t posted = pyxtest::Posts().size();
  const double t = 100.0;
  const auto* p =
      reinterpret_cast<const double*>(Send(sn, "GetBoreOnCb", reinterpret_cast<QoWord>(&t), err));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(p[0], kA, 1e-3);
  EXPECT_NEAR(p[1], 0.0, 1e-3);
  EXPECT_NEAR(p[2], 0.0, 1e-3);

  const double zenith[2] = {0.0, -90 * kDegSnGfx};
  Send(sn, "SetAzEl", reinterpret_cast<QoWord>(zenith), err);
  EXPECT_EQ(Send(sn, "GetBoreOnCb", reinterpret_cast<QoWord>(&t), err), 0u);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Send(sn, "GetBoreOnCb", 0, err), 0u);
  EXPECT_EQ(err, QO_SN_ERR_NULL);
  EXPECT_EQ(pyxtest::Posts().size(), posted);  // not posted
}

// With only globe views open the pieces are drawn as positions, without latitudes.
TEST_F(SnGfxTest, GlobeViewsTakePositionsOnly) {
  QoErr err;
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat1", err);
  const std::string sn = MakeSensor(kSat, 10);
  QoTSensor* s = Sensor(sn);
  QoGxMapSystemGet()->projKind = 1;
  Cycle(sn, 0.0);
  const int32_t seg = static_cast<QoTSnPersist*>(s->gfx->persistence->entries[0])->seg;
  std::vector<const QoTGxMapLineRec*> lines = Lines(seg);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->lat, nullptr);
  EXPECT_NE(lines[0]->fixed, nullptr);
  QoGxMapSystemGet()->projKind = 2;
  Cycle(sn, 10.0);
  lines = Lines(static_cast<QoTSnPersist*>(s->gfx->persistence->entries[0])->seg);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0]->lat, nullptr);
  EXPECT_NE(lines[0]->fixed, nullptr);
}

// Blinking runs on the event loop: the call returns at once with the pattern hidden, each
// later change is a timer tick a second apart, and the pattern ends as it was.
TEST_F(SnGfxTest, BlinkingStepsOnTheEventLoop) {
  int64_t now = 0;
  pyx::PollEventLoop loop([&now] { return now; });
  pyx::SetCurrentEventLoop(&loop);
  QoErr err;
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat1", err);
  const std::string sn = MakeSensor(kSat, 10);
  QoTSensor* s = Sensor(sn);
  Cycle(sn, 0.0);
  ASSERT_EQ(Children(s->gfx->animSeg), 1);
  const int32_t count = 2;
  Send(sn, "BlinkGfx", reinterpret_cast<QoWord>(&count), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(s->gfx->shown, 0);
  EXPECT_EQ(Children(s->gfx->animSeg), 0);  // the last cycle drawn again, hidden
  EXPECT_EQ(loop.TimerCount(), 1u);
  EXPECT_EQ(W().updates, 1);
  for (int32_t want : {1, 0, 1}) {
    now += 1000;
    loop.WaitAndDispatch(0);
    EXPECT_EQ(s->gfx->shown, want) << now;
    EXPECT_EQ(Children(s->gfx->animSeg), want) << now;
  }
  EXPECT_EQ(loop.TimerCount(), 0u);
  EXPECT_EQ(W().updates, 4);

  // removing the graphics mid-blink stops the timer
  Send(sn, "BlinkGfx", 0, err);
  EXPECT_EQ(loop.TimerCount(), 1u);
  Send(sn, "RemoveGfx", 0, err);
  EXPECT_EQ(loop.TimerCount(), 0u);
  pyx::SetCurrentEventLoop(nullptr);
  Send(sn, "BlinkGfx", 0, err);
  EXPECT_EQ(err, QO_SN_ERR_NULL);
  EXPECT_EQ(loop.TimerCount(), 0u);
}

// The segments hang below the parent's; removing the graphics deletes them; the display
// flags of the parent decide whether ShowGfx shows.
TEST_F(SnGfxTest, SegmentsFlagsAndRemoval) {
  QoErr err;
  QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat1", err);
  const std::string sn = MakeSensor(kSat, 10);
  QoTSensor* s = Sensor(sn);
  QoTSnGfx* g = s->gfx;
  ASSERT_NE(Seg(g->mainSeg), nullptr);
  EXPECT_EQ(Seg(g->mainSeg)->parent, Seg(W().satSeg));
  EXPECT_EQ(Seg(g->staticSeg)->parent, Seg(g->mainSeg));
  EXPECT_EQ(Seg(g->animSeg)->parent, Seg(g->mainSeg));
  EXPECT_EQ(Send(sn, "ParentSeg", 0, err), static_cast<QoWord>(g->childrenSeg));
  EXPECT_EQ(Send(sn, "IsViewBase", 0, err), 1u);
  EXPECT_EQ(Send(sn, "IsViewDest", 0, err), 0u);

  Send(sn, "HideGfx", 0, err);
  EXPECT_EQ(g->shown + g->animDisplay, 0);
  W().dspFlags[4] = 0;  // sensors off on the map
  Send(sn, "ShowGfx", 0, err);
  EXPECT_EQ(g->shown, 0);
  W().dspFlags[4] = 1;
  Send(sn, "ShowGfx", 0, err);
  EXPECT_EQ(g->shown + g->animDisplay, 2);

  Send(sn, "SaveGfxFlags", 0, err);
  Send(sn, "HideAllGfx", 0, err);
  EXPECT_EQ(g->shown + g->staticShow + g->displayFlag + g->animDisplay, 0);
  Send(sn, "RestoreGfxFlags", 0, err);
  EXPECT_EQ(g->shown + g->staticShow + g->displayFlag + g->animDisplay, 4);

  const double below[3] = {kA, 0, 0};
  Send(sn, "PatternMarker", reinterpret_cast<QoWord>(below), err);
  EXPECT_EQ(g->markerFlag, 1);
  EXPECT_EQ(Seg(g->markerSeg)->parent, Seg(g->animSeg));

  const int32_t main = g->mainSeg, anim = g->animSeg;
  Send(sn, "RemoveGfx", 0, err);
  EXPECT_EQ(Seg(main), nullptr);
  EXPECT_EQ(Seg(anim), nullptr);
  EXPECT_EQ(Children(W().satSeg), 0);
  EXPECT_NE(s->gfx, nullptr);  // the display words stay with the sensor
}

}  // namespace
