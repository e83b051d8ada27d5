// The sensor's Swath extension on real satellites and a stand-in facility: what it draws into
// the display list for its intervals, its pieces and latitude-longitude rings, the interval
// bookkeeping, the epoch shift, and the report providers of sensors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "VehicleTestTree.h"
#include "astro/geometry/QoAsProjPatSwath.h"
#include "astro/terrain/QoAsDted.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnReport.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnSwath.h"
#include "objects/sensors/QoSnTypes.h"
#include "objects/vehicles/QoVeAccessStates.h"
#include "objects/vehicles/QoVeFile.h"
#include "objects/vehicles/QoVeSvc.h"
#include "reports/QoRpData.h"
#include "support/PyxTestClasses.h"
#include "support/PyxTestSegments.h"
#include "time/QoUtInterval.h"

namespace vetest {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kRho = 6378137.0 + 700000.0;
// The motion is a plain uniform circle, not a propagated orbit. A turn in 6000 s is 0.06 degrees a
// second, so a 60 s step covers 3.6 degrees of longitude and a 1200 s path covers 72.
constexpr double kPeriod = 6000.0;
constexpr double kW = 2 * kPi / kPeriod;
constexpr const char* kSat = "/Application/PYX/Scenario/s1/Satellite/sat1";
constexpr const char* kSn = "/Application/PYX/Scenario/s1/Satellite/sat1/Sensor/sn1";
constexpr const char* kFac = "/Application/PYX/Scenario/s1/Facility/fac1";
constexpr const char* kFacSn = "/Application/PYX/Scenario/s1/Facility/fac1/Sensor/fs1";

// An equatorial circle in the fixed frame, starting over longitude lon0.
void State(double t, double lon0, double* p, double* v) {
  // The velocity is the exact time derivative of the position, so interpolating between the
  // samples of Orbit stays consistent with both. All angles are in radians and the lengths in
  // metres.
  const double u = lon0 + kW * t, c = std::cos(u), s = std::sin(u);
  p[0] = kRho * c, p[1] = kRho * s, p[2] = 0;
  v[0] = -kRho * kW * s, v[1] = kRho * kW * c, v[2] = 0;
}

// The facility: a point on the equator that does not move.
constexpr auto FacNew = pyxtest::RecordNew<int32_t>;
constexpr auto FacUnload = pyxtest::RecordUnload;
// The comma expression clears the error and then returns 1, which marks the facility's position as
// static.
QoWord FacStatic(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 1; }

// Where the boresight meets the body, as the sensor graphics answer it: the sub-satellite
// point, or nothing at the times the test marks as misses.
struct Bore {
  // Times are matched with ==, so a miss must be exactly a time the caller samples, such as 120 on
  // a 60 s grid that starts at 0.
  std::vector<double> misses;
  // Holds each time the callback was given, misses included, so that a test can show the callback
  // was not reached at all.
  std::vector<double> asked;
};
// One record is shared by the callback, which has no test object to look at, and the tests. SetUp
// replaces it so that nothing carries over from the test before.
Bore& B() {
  static Bore b;
  return b;
}
QoWord BoreOnCb(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // The answer points into this static buffer, so it holds only until the next call; a caller that
  // needs two points must copy the first.
  static double pt[3];
  const double t = *reinterpret_cast<const double*>(arg);
  B().asked.push_back(t);
  for (double m : B().misses)
    if (m == t) return 0;
  double v[3];
  // The starting longitude is fixed at 0, so the answers agree with the satellite only when Orbit
  // is called with its default lon0.
  State(t, 0, pt, v);
  // Scaling by the ratio of the radii keeps the direction and brings the point down to 6378137 m
  // from the centre, 700 km straight below the satellite.
  for (double& c : pt) c *= 6378137.0 / kRho;
  return reinterpret_cast<QoWord>(pt);
}

// Owns a sorted list of intervals for the length of a test. A list handed to a message through Arg
// or list is still deleted here, so it must outlive every request that refers to it.
struct Ivs {
  QoTList* list;
  explicit Ivs(std::initializer_list<std::pair<double, double>> spans) {
    QoErr e;
    list = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    for (auto [a, b] : spans) {
      auto* iv = QoMMemNew<QoTUtInterval>(e);
      iv->start = a, iv->stop = b;
      QoUtListAddEntry(iv, list, e);
    }
  }
  ~Ivs() {
    QoErr e;
    QoUtListDelete(list, e);
  }
  QoWord Arg() const { return reinterpret_cast<QoWord>(list); }
};

class SnSwathTest : public VehicleTree {
 protected:
  // The callback's record and the graphics are reset before any object exists, and the device is
  // set up before the window that becomes current. The sensor family is registered ahead of the
  // sensors, which are created last, each after its parent.
  void SetUp() override {
    VehicleTree::SetUp();
    B() = Bore{};
    QoGxSegResetForTest();
    QoGxDeviceInit(1);
    QoGxSetCurrentWindow(QoGxWinNew(1));
    QoErr err = 0;
    QoSnRegisterFamily(err);
    ASSERT_EQ(err, 0u);
    QoUtCreateInst((std::string(kScen) + "/Satellite").c_str(), "sat1", err);
    ASSERT_EQ(err, 0u);
    QoUtCreateInst((std::string(kSat) + "/Sensor").c_str(), "sn1", err);
    ASSERT_EQ(err, 0u);
    QoUtCreateInst((std::string(kScen) + "/Facility").c_str(), "fac1", err);
    QoUtCreateInst((std::string(kFac) + "/Sensor").c_str(), "fs1", err);
    ASSERT_EQ(err, 0u);
  }
  // The tree is torn down while the sensor family and the graphics device still exist; those two
  // are freed after it.
  void TearDown() override {
    VehicleTree::TearDown();
    QoErr e;
    QoSnFreeFamily(e);
    QoGxDeviceFree(e);
  }
  // Each class in a group of its own, placed in the groups of its parents, as start-up does.
  void BuildClasses() override {
    QoErr err = 0;
    int32_t n = 0;
    static const QoTMethod fac[] = {
        {"NEW", FacNew, 0}, {"UNLOAD", FacUnload, 0}, {"PosIsStatic", FacStatic, 0}};
    QoUtDefineClass("Facility", fac, 3, err);
    const QoTMethod* m = QoSnMethods(&n);
    QoTHandle sn = QoUtDefineClass("Sensor", m, n, err);
    m = QoSnAccessMethods(&n);
    QoUtAddClassMethods("Sensor", m, n, err);
    m = QoSnReportMethods(&n);
    QoUtAddClassMethods("Sensor", m, n, err);
    // This takes the question of where the boresight meets the body away from the sensor graphics,
    // so the boresight report can be checked against points that are known exactly.
    static const QoTMethod bore[] = {{"GetBoreOnCb", BoreOnCb, 0}};
    QoUtAddClassMethods("Sensor", bore, 1, err);
    // the vehicles' access states, their available times among them
    m = QoVeAccessStateMethods(&n);
    QoUtAddClassMethods("Satellite", m, n, err);
    m = QoVeSvcMethods("Satellite", &n);
    QoUtAddClassMethods("Satellite", m, n, err);
    m = QoSnSwathMethods(&n);
    // The method table's size is pinned here, so adding a method to the Swath extension or
    // removing one means changing this number too.
    ASSERT_EQ(n, 15);
    QoUtAddClassExt(sn, "Swath", m, n, err);
    ASSERT_EQ(err, 0u);
    const char* vehicles[] = {"Satellite",     "Aircraft", "Ship",    "GroundVehicle",
                              "LaunchVehicle", "Missile",  "Vehicle", "Facility"};
    std::vector<QoTHandle> groups;
    // Makes a group that holds just the named class and returns the group's handle. The push and
    // pop must pair up, because classes are added to whichever group is on top.
    auto own = [&](const char* name) {
      QoTHandle g = QoUtCreateGroup(0, err);
      QoUtPushGroup(g, err);
      QoUtAddToGroup(QoUtCreateClass(name, err), err);
      QoUtPopGroup(err);
      return g;
    };
    // Adds a child group to the parent's group, with the same push and pop pairing as above.
    auto place = [&](QoTHandle parent, QoTHandle child) {
      QoUtPushGroup(parent, err);
      QoUtAddToGroup(child, err);
      QoUtPopGroup(err);
    };
    QoTHandle app = own("Application"), scen = own("Scenario"), sensor = own("Sensor");
    place(app, scen);
    for (const char* v : vehicles) {
      QoTHandle g = own(v);
      place(scen, g);
      // Sensors are placed under these two classes alone, so a sensor cannot be created under the
      // other vehicles of this tree.
      if (std::string(v) == "Satellite" || std::string(v) == "Facility") place(g, sensor);
    }
    // The tree is built from the application down once every group has been placed.
    QoUtBuildClassTree(app, err);
    ASSERT_EQ(err, 0u);
  }

  static QoTVehicle* Sat() { return Rec(kSat); }
  static QoTSensor* SnRec(const char* path) {
    QoErr e = 0;
    return reinterpret_cast<QoTSensor*>(QoUtGetInstData(path, e));
  }
  static QoTSnSwath* Swath(const char* sn = kSn) {
    QoErr e = 0;
    return reinterpret_cast<QoTSnSwath*>(ExecFirst(sn, QO_LOCAL, "SwathInst", 0, e));
  }
  static QoWord Send(const char* path, const char* msg, QoWord arg = 0) {
    QoErr e = 0;
    // The error code is dropped, so a test that uses Send has to judge by the returned word or by
    // the state left behind.
    return ExecFirst(path, QO_LOCAL, msg, arg, e);
  }
  // The satellite's path sampled every step seconds over [0, stop], starting over lon0.
  static void Orbit(double step, double stop, double lon0 = 0) {
    // The small addend keeps a quotient that rounds to just under a whole number from losing the
    // last sample. For 1200 s in steps of 60 it gives 20 + 1 = 21 samples, both ends included.
    const int32_t n = static_cast<int32_t>(stop / step + 1e-9) + 1;
    QoErr err;
    auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
    auto* p = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    auto* v = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    // The time is stored and passed on in the same expression, so each state belongs to exactly
    // the time beside it.
    for (int32_t i = 0; i < n; ++i) State(t[i] = i * step, lon0, p + 3 * i, v + 3 * i);
    Sat()->path.kind = QO_VE_PATH_ORBIT;
    QoVePathInstallEphem(&Sat()->path, n, t, p, v, err);
    ASSERT_EQ(err, 0u);
  }
  // A nadir cone of the half angle.
  static void Cone(const char* sn, double eta) {
    QoErr err = 0;
    QoTSnPattern want{QoSnFindPatternType("SimpleCone", err), nullptr};
    // The cone data sits on the stack and is valid only until this function returns. The half
    // angle is in radians. The pattern type that was looked up is freed here once the message has
    // been sent.
    QoTSnSimpleCone cone{eta};
    want.data = &cone;
    ExecFirst(sn, QO_LOCAL, "SetPatternType", reinterpret_cast<QoWord>(&want), err);
    QoSnPatternTypeFree(want.type, err);
  }
  static void Show(const char* sn = kSn) {
    // InitGfx has to come first, because the show flag is kept in the graphics record.
    Send(sn, "InitGfx");
    Send(sn, "SetShowFlag", 1);
  }
  static std::vector<QoTGxMapLineRec*> Lines(int32_t seg) {
    return pyxtest::SegmentRecords<QoTGxMapLineRec>(seg, QO_GX_GMLN);
  }
  static int32_t SegOf(int32_t k) {
    // Each drawn interval carries its own segment in its extra field. The list is sorted, so k
    // counts by time and not by the order of drawing, and an id must be fetched before a removal
    // shifts the entries.
    auto* iv = static_cast<QoTUtInterval*>(Swath()->gfx->intervals->entries[k]);
    return static_cast<QoTSnSwathSeg*>(iv->extra)->id;
  }
};

constexpr int32_t kN91 = 91;

TEST_F(SnSwathTest, ANadirConeOnASatelliteDrawsOneClosedOutlinePerInterval) {
  Orbit(60, 1200);
  Cone(kSn, 20 * kDeg);
  QoTSensor* sn = SnRec(kSn);
  ASSERT_NEAR(sn->orient.boresight[2], 1.0, 1e-12);
  Show();
  Ivs want({{90, 1110}});
  Send(kSn, "DrawGfx", want.Arg());
  QoTSnSwath* sw = Swath();
  ASSERT_EQ(sw->gfx->intervals->count, 1);
  const auto lines = Lines(SegOf(0));
  ASSERT_EQ(lines.size(), 1u);
  // Only the middle term depends on the interval: two edge points for each 60 s sample strictly
  // inside it. For 90 to 1110 s those are 120 to 1080, which is 17 samples and 128 points. For 200
  // to 400 s they are 240, 300 and 360, which gives 100.
  const int32_t count = kN91 + 2 * 17 + 3;
  EXPECT_EQ(lines[0]->count, count);
  EXPECT_EQ(lines[0]->lat[0], lines[0]->lat[count - 1]);
  ASSERT_EQ(sw->pieces->count, 1);
  const auto* piece = static_cast<const QoTSnSwathPiece*>(sw->pieces->entries[0]);
  EXPECT_EQ(piece->count, count);
  // the strip lies about the equator, between the footprint's latitudes
  const double lambda = std::asin(kRho / 6378137.0 * std::sin(20 * kDeg)) - 20 * kDeg;
  // The bound is the angle at the body's centre from the nadir point to the cone's edge:
  // asin(1.10975 * sin 20) - 20, about 2.31 degrees. It comes from a sphere of the equatorial
  // radius, hence the one percent of slack.
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_LE(std::fabs(piece->lla[3 * i]), lambda * 1.01) << i;
    // Pieces keep latitude in radians, while the display list holds degrees.
    EXPECT_NEAR(lines[0]->lat[i], piece->lla[3 * i] / kDeg, 1e-9);
  }

  // the same interval again is drawn again in its own segment; a new one gets a new segment
  Ivs more({{90, 1110}, {200, 400}});
  Send(kSn, "DrawGfx", more.Arg());
  ASSERT_EQ(sw->gfx->intervals->count, 2);
  EXPECT_EQ(Lines(SegOf(1)).size(), 1u);
  EXPECT_EQ(Lines(SegOf(0)).size(), 1u);
  // the pieces are those of the last interval drawn
  EXPECT_EQ(static_cast<const QoTSnSwathPiece*>(sw->pieces->entries[0])->count, kN91 + 2 * 3 + 3);
  // a full redraw without the show flag empties the segments
  Send(kSn, "SetShowFlag", 0);
  // With no list, DrawGfx goes over the intervals it already has. They stay in the record, which
  // is why SegOf still finds both afterwards.
  Send(kSn, "DrawGfx");
  EXPECT_TRUE(Lines(SegOf(0)).empty());
  EXPECT_TRUE(Lines(SegOf(1)).empty());
}

TEST_F(SnSwathTest, ADisplayPeriodInsideTheIntervalLeavesTwoUncappedEdges) {
  Orbit(60, 1200);
  Cone(kSn, 20 * kDeg);
  QoErr e;
  QoTVeEphem& eph = Sat()->path.ephem;
  // The list may not exist yet, so it is made on demand. It belongs to the ephemeris from then on
  // and is not deleted here.
  if (!eph.displayIntervals)
    eph.displayIntervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  iv->start = 300, iv->stop = 900;
  QoUtListAddEntry(iv, eph.displayIntervals, e);
  Show();
  Ivs want({{0, 1200}});
  Send(kSn, "DrawGfx", want.Arg());
  const auto lines = Lines(SegOf(0));
  // The samples on the limits, 300 and 900, are not counted as inside. Each edge gets one point at
  // either limit besides these nine, which makes 11, and the piece of both edges holds 22.
  const int32_t inner = 9;  // 360 .. 840
  // The display period cuts off both ends of the interval, so no cap joins the edges and they are
  // drawn as two separate lines.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->count, inner + 2);
  EXPECT_EQ(lines[1]->count, inner + 2);
  // one piece of both edges
  ASSERT_EQ(Swath()->pieces->count, 1);
  EXPECT_EQ(static_cast<const QoTSnSwathPiece*>(Swath()->pieces->entries[0])->count, 2 * inner + 4);
}

TEST_F(SnSwathTest, NoSwathOnAFacilityNorWithoutEphemerisNorOnALongTermPath) {
  Orbit(60, 1200);
  Show(kFacSn);
  Ivs want({{0, 600}});
  Send(kFacSn, "DrawGfx", want.Arg());
  // The graphics record exists because Show sent InitGfx, so its interval list can be read even
  // though nothing was added to it.
  EXPECT_EQ(Swath(kFacSn)->gfx->intervals->count, 0);
  EXPECT_EQ(Swath(kFacSn)->pieces, nullptr);

  Show();
  // The sampled states stay installed, so the kind of path alone is what stops the drawing here.
  Sat()->path.kind = QO_VE_PATH_LONGTERM;
  Send(kSn, "DrawGfx", want.Arg());
  EXPECT_EQ(Swath()->gfx->intervals->count, 0);
  // Drawing on such a path switches the show flag off, so SetShowFlag has to be sent again before
  // the swath can reappear.
  EXPECT_EQ(Swath()->gfx->show, 0);  // cleared
  EXPECT_EQ(Swath()->pieces, nullptr);
  Sat()->path.kind = QO_VE_PATH_ORBIT;
}

TEST_F(SnSwathTest, IntervalsAreRemovedOnlyByAnExactMatchAndAllWithNull) {
  Orbit(60, 1200);
  Show();
  // The two intervals touch at 600 s and must stay two entries with a segment each, not merge into
  // one.
  Ivs want({{0, 600}, {600, 1200}});
  Send(kSn, "DrawGfx", want.Arg());
  ASSERT_EQ(Swath()->gfx->intervals->count, 2);
  // The id is taken before the removal, since afterwards entry 0 is the other interval.
  const int32_t first = SegOf(0);
  // The stop is off by only 1e-7 s, which shows that the match has no tolerance.
  Ivs almost({{0, 600.0000001}});
  Send(kSn, "SetSwathGfxTimes", almost.Arg());
  EXPECT_EQ(Swath()->gfx->intervals->count, 2);
  Ivs exact({{0, 600}});
  Send(kSn, "SetSwathGfxTimes", exact.Arg());
  ASSERT_EQ(Swath()->gfx->intervals->count, 1);
  // Removing the interval must also remove its segment from the window, or its lines would stay on
  // the display.
  EXPECT_EQ(QoGxSegFind(QoGxCurrentWindow(), first), nullptr);
  EXPECT_EQ(static_cast<QoTUtInterval*>(Swath()->gfx->intervals->entries[0])->start, 600);
  // A null list here means all intervals, whereas in DrawGfx it asks for a redraw of all. The
  // record itself survives and is released only by RemoveGfx below.
  Send(kSn, "SetSwathGfxTimes", 0);
  EXPECT_EQ(Swath()->gfx->intervals->count, 0);
  Send(kSn, "RemoveGfx");
  EXPECT_EQ(Swath()->gfx, nullptr);
}

// The shift of an epoch change moves every interval, and says nothing on the standard output.
TEST_F(SnSwathTest, AnEpochShiftMovesEveryIntervalSilently) {
  Orbit(60, 1200);
  Show();
  Ivs want({{0, 600}, {700, 1000}});
  Send(kSn, "DrawGfx", want.Arg());
  double shift = 60.0;
  // Capturing starts right before the message, so output from the drawing above does not count.
  testing::internal::CaptureStdout();
  QoErr e = 0;
  Exec(kSn, QO_LOCAL, "EpochUpdate", reinterpret_cast<QoWord>(&shift), nullptr, e);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const QoTList* l = Swath()->gfx->intervals;
  ASSERT_EQ(l->count, 2);
  EXPECT_EQ(static_cast<QoTUtInterval*>(l->entries[0])->start, 60);
  EXPECT_EQ(static_cast<QoTUtInterval*>(l->entries[0])->stop, 660);
  EXPECT_EQ(static_cast<QoTUtInterval*>(l->entries[1])->start, 760);
  EXPECT_EQ(static_cast<QoTUtInterval*>(l->entries[1])->stop, 1060);
}

// Over the 180-degree meridian the outline is cut where it crosses and rejoined into two
// closed rings, one on either side.
TEST_F(SnSwathTest, ASwathAcrossTheDateLineGivesTwoClosedRings) {
  // At 0.06 degrees a second the path reaches 180 degrees after 333.3 s, between the samples at
  // 300 and 360, so the crossing has to be worked out and cannot simply be a sample.
  Orbit(60, 1200, 160 * kDeg);  // over longitudes 160 .. 232 degrees
  Cone(kSn, 20 * kDeg);
  Show();
  Ivs want({{0, 1200}});
  Send(kSn, "DrawGfx", want.Arg());
  QoErr e = 0;
  auto* rings = reinterpret_cast<QoTList*>(Send(kSn, "SwathLatLonList"));
  ASSERT_NE(rings, nullptr);
  ASSERT_EQ(rings->count, 2);
  // The sides are named as seen from the 180-degree meridian: positive longitudes, 160 to 180
  // degrees here, lie west of it and negative ones east.
  int east = 0, west = 0;
  for (int32_t r = 0; r < rings->count; ++r) {
    auto* ring = static_cast<QoTList*>(rings->entries[r]);
    ASSERT_GT(ring->count, 3);
    const auto* f = static_cast<const double*>(ring->entries[0]);
    const auto* l = static_cast<const double*>(ring->entries[ring->count - 1]);
    // Closing is exact: the last point repeats the first, with no rounding allowed.
    EXPECT_EQ(f[0], l[0]);
    EXPECT_EQ(f[1], l[1]);
    int pos = 0, neg = 0;
    for (int32_t i = 0; i < ring->count; ++i) {
      const double lon = static_cast<const double*>(ring->entries[i])[1];
      (lon > 0 ? pos : neg)++;
    }
    // A ring with both signs would run right across the map from one edge to the other, which is
    // what the cut prevents.
    EXPECT_TRUE(pos == 0 || neg == 0) << r;
    (pos ? west : east)++;
  }
  EXPECT_EQ(east, 1);
  EXPECT_EQ(west, 1);
  // the sensor's own latitude-longitude request takes the same road
  int32_t swath = 0;
  auto* again =
      reinterpret_cast<QoTList*>(Send(kSn, "LatLonPoints", reinterpret_cast<QoWord>(&swath)));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->count, 2);
  // Both answers belong to the caller and are deleted separately.
  QoUtListDelete(again, e);
  QoUtListDelete(rings, e);
}

// Where no surface point is found the outline is cut: a drawn path never runs through the
// no-point value, and a closed outline's runs join across its start.
TEST_F(SnSwathTest, RunsEndWhereNoPointWasFound) {
  const double X = QO_AS_SWATH_NO_POINT;
  // Builds flat triples as the projection lays them out. A missing point has the marker in its
  // first two coordinates, and a found one has zeros after its number.
  auto pts = [](std::initializer_list<double> xs) {
    std::vector<double> v;
    for (double x : xs) v.insert(v.end(), {x, x == QO_AS_SWATH_NO_POINT ? x : 0.0, 0.0});
    return v;
  };
  // In the closed row, 1 2 X 4 1, the last point repeats the first, so the runs 4 1 and 1 2 join
  // into 4 1 2 with the shared point kept once. With two edges the array is split in half first,
  // so in the last row 3 and 4 are neighbours in the array yet end up in different runs.
  const struct {
    std::vector<double> p;
    int32_t closed, twoEdges;
    std::vector<std::vector<double>> runs;  // first coordinates
  } rows[] = {
      {pts({1, 2, 3, 4}), 0, 0, {{1, 2, 3, 4}}},
      {pts({1, 2, X, 4, 5}), 0, 0, {{1, 2}, {4, 5}}},
      {pts({X, 2, X, X, 5}), 0, 0, {{2}, {5}}},
      {pts({1, 2, X, 4, 1}), 1, 0, {{4, 1, 2}}},
      {pts({1, 2, 3, 4, 5, 6}), 0, 1, {{1, 2, 3}, {4, 5, 6}}},
      {pts({1, X, 3, 4, 5, X}), 0, 1, {{1}, {3}, {4, 5}}},
  };
  for (const auto& r : rows) {
    const auto runs =
        QoSnSwathRuns(r.p.data(), static_cast<int32_t>(r.p.size() / 3), r.closed, r.twoEdges);
    ASSERT_EQ(runs.size(), r.runs.size());
    for (size_t k = 0; k < runs.size(); ++k) {
      std::vector<double> first;
      // A run is again a flat array of triples, so every third value is a point's first
      // coordinate.
      for (size_t i = 0; i < runs[k].size(); i += 3) first.push_back(runs[k][i]);
      EXPECT_EQ(first, r.runs[k]) << k;
    }
  }

  // a cone looking 60 degrees ahead reaches past the limb on its far side; under a limit
  // there its points are not found, and the caps of uncapped-at-one-end outlines lose them:
  // what is drawn and kept are the surface points alone
  Orbit(60, 1200);
  Cone(kSn, 20 * kDeg);
  QoTSensor* sn = SnRec(kSn);
  const QoTVeEphem& eph = Sat()->path.ephem;
  // The limb lies asin(6378137 / 7078137), about 64.3 degrees, from nadir. A 20-degree cone
  // centred at 60 degrees spans 40 to 80, so part of it misses the body. The x direction below is
  // at right angles to this one.
  const double ahead[3] = {std::sin(60 * kDeg), 0, std::cos(60 * kDeg)};
  const double x[3] = {std::cos(60 * kDeg), 0, -std::sin(60 * kDeg)};
  // The gap from 250 to 350 s leaves two parts, one capped only at its start and the other only at
  // its stop. The loop below projects the same two parts with the same caps.
  Ivs period({{0, 250}, {350, 600}});
  // A segment of its own means that the lines read back later come from this drawing alone.
  const int32_t seg = QoGxSegNewId();
  QoErr err = 0;
  QoTList* pieces = QoSnSwathDraw(
      0, 600, period.list, static_cast<QoTSnOutline*>(sn->outlines->entries[0]), 3.0, ahead, x,
      eph.times, eph.positions, eph.velocities, eph.count, seg, 3, 0, 1.0, err);
  ASSERT_NE(pieces, nullptr);
  // the outlines themselves do hold points that were not found
  int32_t missing = 0;
  for (auto [a, b, sc, pc] : {std::tuple{0.0, 250.0, 1, 0}, std::tuple{350.0, 600.0, 0, 1}}) {
    double* pts = nullptr;
    int32_t n = 0;
    QoAsProjPatSwath(a, b, sc, pc, static_cast<QoTSnOutline*>(sn->outlines->entries[0]), 3.0, ahead,
                     x, eph.positions, eph.velocities, eph.times, eph.count, &pts, &n, err);
    for (int32_t i = 0; i < n; ++i) missing += !QoAsProjPatSwathIsPoint(pts + 3 * i);
    // The projection allocates a new array on each pass, so it is freed before the next one.
    QoMMemFree(pts, err);
  }
  // Without this check the bounds below could pass on outlines that had no missing points to begin
  // with.
  EXPECT_GT(missing, 0);
  int32_t kept = 0;
  for (int32_t k = 0; k < pieces->count; ++k) {
    const auto* p = static_cast<const QoTSnSwathPiece*>(pieces->entries[k]);
    kept += p->count;
    for (int32_t i = 0; i < p->count; ++i) {
      // Real surface points have a latitude within a quarter turn and a height within a metre of
      // zero, so a marker that slipped through as a coordinate would show up here.
      EXPECT_LE(std::fabs(p->lla[3 * i]), kPi / 2) << k << " " << i;
      EXPECT_LT(std::fabs(p->lla[3 * i + 2]), 1.0) << k << " " << i;
    }
  }
  int32_t drawn = 0;
  for (const QoTGxMapLineRec* l : Lines(seg)) {
    drawn += l->count;
    for (int32_t i = 0; i < l->count; ++i) EXPECT_LE(std::fabs(l->lat[i]), 90.0);
  }
  EXPECT_LE(drawn, kept);
  QoUtListDelete(pieces, err);
}

// ---- report providers

struct Request {
  // A report request with its own element list and step. The request points at the step member of
  // this same object, so it must not be copied or moved.
  QoTRpDataRequest rq{};
  QoTList* names;
  double step = 60;
  explicit Request(std::initializer_list<const char*> elems, QoTList* spans = nullptr) {
    QoErr e;
    // Appending keeps the names in the order asked, which is the order in which Row finds them in
    // the answer. The names are string literals, so the list neither frees them nor is deleted
    // with its entries.
    names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* n : elems) QoUtListAddEntry(const_cast<char*>(n), names, e);
    rq.wantData = 1;
    rq.elements = names;
    // The spans are borrowed, so the Ivs they come from has to live longer than the request.
    rq.intervals = spans;
    rq.step = &step;
  }
  ~Request() {
    QoErr e;
    QoUtListDeleteShallow(names, e);
  }
  QoTRpDataResult* Ask(const char* path, const char* service) {
    QoErr e = 0;
    return reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(path, QO_LOCAL, service, reinterpret_cast<QoWord>(&rq), e));
  }
};
QoTList* RowsOf(QoTRpDataResult* a, int32_t g) {
  // An answer is a list of intervals, each with its rows in the extra field, one row per requested
  // element.
  return static_cast<QoTList*>(static_cast<QoTUtInterval*>(a->list->entries[g])->extra);
}
const QoTRpDataRow* Row(QoTRpDataResult* a, int32_t g, int32_t r) {
  return static_cast<const QoTRpDataRow*>(RowsOf(a, g)->entries[r]);
}
void Free(QoTRpDataResult* a) {
  QoErr e;
  // The middle argument is 0 for an answer with data and 1 for a description, whose list holds
  // elements instead of intervals.
  if (a) QoRpDataAnswerFree(a, 0, e);
}

TEST_F(SnSwathTest, SwathPointsAreThePiecesOfTheLastDrawing) {
  Request rq({"Point Number", "Lat", "Lon"});
  EXPECT_EQ(rq.Ask(kSn, "SwathPts"), nullptr);  // nothing drawn yet
  Orbit(60, 1200);
  Cone(kSn, 20 * kDeg);
  Show();
  Ivs want({{90, 1110}});
  Send(kSn, "DrawGfx", want.Arg());
  QoTRpDataResult* a = rq.Ask(kSn, "SwathPts");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->list->count, 1);
  const auto* piece = static_cast<const QoTSnSwathPiece*>(Swath()->pieces->entries[0]);
  ASSERT_EQ(RowsOf(a, 0)->count, 3);
  const QoTRpDataRow* num = Row(a, 0, 0);
  const QoTRpDataRow* lat = Row(a, 0, 1);
  const QoTRpDataRow* lon = Row(a, 0, 2);
  ASSERT_EQ(num->count, piece->count);
  for (int32_t i = 0; i < piece->count; ++i) {
    EXPECT_EQ(static_cast<const int32_t*>(num->values)[i], i + 1);
    // Exact equality is meant: the report hands out the pieces' own radians without conversion.
    EXPECT_EQ(static_cast<const double*>(lat->values)[i], piece->lla[3 * i]);
    EXPECT_EQ(static_cast<const double*>(lon->values)[i], piece->lla[3 * i + 1]);
  }
  Free(a);
  // the description
  rq.rq.wantData = 0;
  QoTRpDataResult* d = rq.Ask(kSn, "SwathPts");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->list->count, 3);
  const auto* first = static_cast<const QoTRpDataElem*>(d->list->entries[0]);
  EXPECT_STREQ(first->title, "Point");
  EXPECT_EQ(first->independent, 1);
  QoErr e;
  QoRpDataAnswerFree(d, 1, e);
}

TEST_F(SnSwathTest, BoresightPointsSampledOverTheAvailableTimesWithMissesMarked) {
  Orbit(60, 1200);
  // The samples fall on 0, 60, 120 and so on, so this time is met exactly, by the third one.
  B().misses = {120};
  // The request starts 600 s before the first state. Cut to 0 to 300 s at a 60 s step, it leaves
  // six samples.
  Ivs spans({{-600, 300}});
  Request rq({"Time", "Latitude", "Longitude", "Range"}, spans.list);
  QoTRpDataResult* a = rq.Ask(kSn, "BoreIntersectPts");
  // An ASSERT leaves the test at once, so the answer is held here to be freed on that path too. A
  // null answer does no harm, as Free checks for it.
  const std::unique_ptr<QoTRpDataResult, void (*)(QoTRpDataResult*)> hold(a, Free);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->list->count, 1);
  // the request is cut to the times the satellite has states
  const QoTRpDataRow* time = Row(a, 0, 0);
  ASSERT_EQ(time->count, 6);
  EXPECT_EQ(static_cast<const double*>(time->values)[0], 0);
  EXPECT_EQ(static_cast<const double*>(time->values)[5], 300);
  const auto* lat = static_cast<const double*>(Row(a, 0, 1)->values);
  const auto* lon = static_cast<const double*>(Row(a, 0, 2)->values);
  const auto* range = static_cast<const double*>(Row(a, 0, 3)->values);
  for (int32_t i = 0; i < 6; ++i) {
    const double t = 60.0 * i;
    if (t == 120) {
      // A miss keeps its row and its time, marked by a latitude and a longitude that no real point
      // can have and a range of zero.
      EXPECT_DOUBLE_EQ(lat[i], 99 * kDeg);
      EXPECT_DOUBLE_EQ(lon[i], 999 * kDeg);
      EXPECT_EQ(range[i], 0);
      continue;
    }
    EXPECT_NEAR(lat[i], 0, 1e-9) << t;
    // The longitude is compared in the range from minus to plus half a turn; the last sample, at
    // 300 s, is at 18 degrees.
    EXPECT_NEAR(lon[i], std::remainder(kW * t, 2 * kPi), 1e-9) << t;
    EXPECT_NEAR(range[i], 700000.0, 1e-3) << t;
  }
  // a sensor on a facility answers nothing
  B().asked.clear();
  EXPECT_EQ(rq.Ask(kFacSn, "BoreIntersectPts"), nullptr);
  EXPECT_TRUE(B().asked.empty());
}

// A full mask's rows end with its closing point, one turn after the first.
TEST_F(SnSwathTest, MaskPointsIncludeTheClosingPointOfAFullMask) {
  Request rq({"Point Number", "Azimuth", "Elevation"});
  EXPECT_EQ(rq.Ask(kSn, "AzElMaskData"), nullptr);  // no mask
  QoTSensor* sn = SnRec(kSn);
  QoErr e = 0;
  auto* mask = QoMMemNew<QoTAzElMask>(e);
  mask->count = 4;
  mask->points = static_cast<QoTAzElMaskPoint*>(QoMMemAlloc(4, sizeof(QoTAzElMaskPoint), e));
  // The closing azimuth is a full turn above the first and is not wrapped back to 0.1; the
  // elevation is the same at both.
  const double az[4] = {0.1, 2.0, 4.0, 0.1 + 2 * kPi}, el[4] = {0.05, 0.1, 0.2, 0.05};
  for (int i = 0; i < 4; ++i) mask->points[i].azimuth = az[i], mask->points[i].elevation = el[i];
  if (!sn->mask) sn->mask = QoMMemNew<QoTSnMask>(e);
  sn->mask->data = mask;
  QoTRpDataResult* a = rq.Ask(kSn, "AzElMaskData");
  ASSERT_NE(a, nullptr);
  const QoTRpDataRow* n = Row(a, 0, 0);
  // All four points are expected, with the closing one numbered 4 and its azimuth unchanged.
  ASSERT_EQ(n->count, 4);
  EXPECT_EQ(static_cast<const int32_t*>(n->values)[3], 4);
  EXPECT_EQ(static_cast<const double*>(Row(a, 0, 1)->values)[3], 0.1 + 2 * kPi);
  EXPECT_EQ(static_cast<const double*>(Row(a, 0, 2)->values)[3], 0.05);
  Free(a);
}

}  // namespace
}  // namespace vetest
