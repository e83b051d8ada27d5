// The antenna's contours carried onto a spherical body and drawn into the display list:
// against the small-circle closed form of a nadir-pointing satellite, across the horizon,
// with the boresight off the body, and through the graphics handlers of a transmitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "CommStubs.h"
#include "addons/comm/QoCoDataPrv.h"
#include "addons/comm/QoXmtr.h"
#include "addons/comm/antenna/QoAntGfxOps.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsSphere.h"
#include "core/QoMMem.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"
#include "reports/QoRpData.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestScenario.h"

namespace {

// Body radius and satellite height in metres. They fix the geometry of the tests below: the
// horizon, seen from the satellite, lies asin(R / (R + h)) = asin(0.9011) = 64.3 degrees from
// nadir.
constexpr double kR = 6378137.0;
constexpr double kH = 700e3;
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const double* a) { return std::sqrt(Dot(a, a)); }
// Angle between two vectors of any length other than zero. Rounding can push the cosine of
// parallel vectors just past 1, where acos gives NaN, hence the clamp.
double Angle(const double* a, const double* b) {
  return std::acos(std::clamp(Dot(a, b) / (Norm(a) * Norm(b)), -1.0, 1.0));
}

// Body axes -> fixed for an owner over (R + h, 0, 0) whose +z axis leans `tilt` from nadir
// towards +y.
void Axes(double tilt, double* m) {
  // With tilt 0 this is (-1, 0, 0), straight down from a satellite on the +x axis; with 90 degrees
  // it is (0, 1, 0), level with the ground below.
  const double z[3] = {-std::cos(tilt), std::sin(tilt), 0.0};
  const double x[3] = {0.0, 0.0, 1.0};
  // y = z cross x, which makes the axes right-handed. For tilt 0 it is (0, 1, 0).
  const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                       z[0] * x[1] - z[1] * x[0]};
  // The axes become the columns of a row-major matrix, so that the matrix times a body vector
  // gives the fixed one. Writing them as rows would give the inverse rotation.
  for (int r = 0; r < 3; ++r) {
    m[3 * r] = x[r];
    m[3 * r + 1] = y[r];
    m[3 * r + 2] = z[r];
  }
}

// The parts of a contour level that the tests vary: its value and whether its lines are to be
// labelled. Sample fills in the rest.
struct Level {
  double value;
  int32_t numbered;
};

// A Gaussian antenna's record with one contour type of the given levels, sampled on a grid of
// 0..2 pi by 0..maxTheta.
class Contours : public pyxtest::PostsTest {
 protected:
  // The antenna types are registered before an antenna is made by type name. The graphics record
  // is made by hand here, without a transmitter, so the flags that drawing looks at are set
  // directly.
  void SetUp() override {
    PostsTest::SetUp();
    QoErr e = 0;
    QoAntennaRegisterBuiltinTypes(e);
    body = QoAsSphereCreateBody("Ball", nullptr, 3.986004418e14, kR, e);
    ASSERT_NE(body, nullptr);
    antenna = QoAntennaNew("Gaussian", nullptr, e);
    ASSERT_NE(antenna, nullptr);
    gfx = QoMMemNew<QoTAntGfx>(e);
    gfx->showContours = gfx->showBoresight = 1;
    gfx->boresightMarker = 4;
    gfx->boresightColor = 7;
  }
  // Goes back from the users to what they use: graphics and antenna first, then the body, and the
  // antenna types last.
  void TearDown() override {
    QoErr e = 0;
    QoAntennaGfxFree(gfx, e);
    QoAntennaFree(antenna, e);
    QoAsCbFree(body, e);
    QoAntennaFreeTypes(e);
    PostsTest::TearDown();
  }
  // Brings the record to the state projection starts from: one contour type with its levels, a
  // sampled pattern and, for kinds 0 and 1, the contour lines in pattern angles. Tests call it
  // before Input, QoAntGfxProject and Lines.
  void Sample(double frequency, double maxTheta, int32_t kind, std::initializer_list<Level> levels,
              int32_t relative) {
    QoErr e = 0;
    gfx->frequency = frequency;
    gfx->relative = relative;
    gfx->contourKind = kind;
    // The list was created with a free function for its contour types, so a second Sample on the
    // same record drops the earlier levels here.
    if (gfx->contourTypes) QoUtListDelete(gfx->contourTypes, e);
    gfx->contourTypes = QoUtListCreate(QoAntennaContourTypeFree, nullptr, QO_LIST_APPEND, e);
    QoTAntContourType* t = QoAntennaContourTypeNew(kind, e);
    int32_t color = 1;
    // Colours count up from 1 in the order given, so levels of one call differ in colour.
    for (const Level& l : levels) {
      auto* rec = QoMMemNew<QoTAntContourLevel>(e);
      *rec = QoTAntContourLevel{l.value, color++, 0, 1.0, l.numbered, nullptr};
      QoUtListAddEntry(rec, t->levels, e);
    }
    QoUtListAddEntry(t, gfx->contourTypes, e);
    // The grid is made once and then reused; the reset clears the former pattern before new counts
    // and limits are set, so it has to come first.
    if (!gfx->grid) gfx->grid = QoMMemNew<QoTAntPatGrid>(e);
    QoAntennaPatternReset(gfx->grid, e);
    // With both ends sampled, 73 points make 72 steps of 5 degrees around the boresight, and 121
    // make 120 steps away from it: 0.025 degree for a maxTheta of 3 degrees, 0.25 for 30.
    gfx->grid->azCount = 73, gfx->grid->elCount = 121;
    gfx->grid->minAz = 0, gfx->grid->maxAz = 2 * kPi;
    gfx->grid->minEl = 0, gfx->grid->maxEl = maxTheta;
    QoAntGfxGenPattern(antenna, gfx, e);
    ASSERT_EQ(e, 0u);
    // Kind 2 is flux density, which depends on the distance to the surface. Its contours have to
    // wait for QoAntGfxProject, which knows the satellite's position.
    if (kind < 2) QoAntGfxComputeContours(gfx, 0.0, nullptr, 1, e);
  }
  // The satellite stands on the +x axis at R + h, so the point below it is (R, 0, 0). The closing
  // 10.0 is the power in dBW that the flux density test counts with; the matrix is left empty for
  // Axes to fill.
  QoTAntProjInput Input(double tilt) const {
    QoTAntProjInput in{body, 0.0, {kR + kH, 0, 0}, {}, 10.0};
    Axes(tilt, in.toFixed);
    return in;
  }
  // Needs a Sample with at least one level before it, as it reads entry 0 of both lists unchecked.
  // The level still belongs to the record.
  const QoTAntContourLevel* FirstLevel() const {
    auto* t = static_cast<const QoTAntContourType*>(gfx->contourTypes->entries[0]);
    return static_cast<const QoTAntContourLevel*>(t->levels->entries[0]);
  }
  // The projected lines in list order, or an empty vector when the record has no list. The
  // pointers are borrowed from gfx and are not to be freed.
  std::vector<const QoTAntProjLine*> Lines() const {
    std::vector<const QoTAntProjLine*> out;
    for (int32_t i = 0; gfx->projLines && i < gfx->projLines->count; ++i)
      out.push_back(static_cast<const QoTAntProjLine*>(gfx->projLines->entries[i]));
    return out;
  }
  // Element types of a segment filled by the drawing, in order.
  std::vector<int32_t> Drawn(int32_t mapKind) const {
    // Draws into a segment of its own, so that the elements found are those of this one call. The
    // types are copied out before the segment is deleted with its elements.
    const int32_t seg = QoGxSegNewId();
    QoGxSegOpen(seg);
    QoErr e = 0;
    QoAntGfxDraw(gfx, mapKind, e);
    QoGxSegClose(seg);
    std::vector<int32_t> types;
    QoTGxSegment* s = QoGxSegFind(nullptr, seg);
    for (QoTGxElement* el = s && s->elements ? s->elements->first : nullptr; el; el = el->next)
      types.push_back(el->type);
    QoGxSegDelete(seg);
    return types;
  }
  QoTAsCentBody* body = nullptr;
  QoTAntenna* antenna = nullptr;
  QoTAntGfx* gfx = nullptr;
};

// Narrowed to int32_t so that it compares with the list counts without a sign mismatch.
int32_t Count(const std::vector<int32_t>& v, int32_t type) {
  return int32_t(std::count(v.begin(), v.end(), type));
}

TEST_F(Contours, HalfPowerFromANadirSatelliteIsTheSmallCircle) {
  // a relative -3 dB contour at 14.5 GHz lies near b / 2 = 0.8 degree off the boresight
  Sample(14.5e9, 3 * kDeg, 0, {{-3.0, 1}}, 1);
  // Looking straight down makes the expected figure symmetric: a direction theta off the boresight
  // is also theta off nadir.
  const QoTAntProjInput in = Input(0.0);
  QoErr e = 0;
  QoAntGfxProject(gfx, antenna, &in, e);
  ASSERT_EQ(e, 0u);
  EXPECT_EQ(gfx->projected, 1);
  ASSERT_EQ(gfx->hasBoresight, 1);
  // The boresight meets the sphere right below the satellite, at (R, 0, 0).
  EXPECT_NEAR(gfx->boresight[0], kR, 1e-6);
  EXPECT_NEAR(std::hypot(gfx->boresight[1], gfx->boresight[2]), 0.0, 1e-6);
  const QoTAntContourLevel* level = FirstLevel();
  ASSERT_NE(level->lines, nullptr);
  const auto lines = Lines();
  // Equal counts mean that no line was split or dropped, which lets the loop pair projected and
  // pattern lines by index.
  ASSERT_EQ(int32_t(lines.size()), level->lines->count);  // nothing reaches the horizon
  int32_t points = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    auto* pattern = static_cast<const QoTAntContourLine*>(level->lines->entries[i]);
    ASSERT_EQ(lines[i]->n, pattern->n);
    EXPECT_EQ(lines[i]->value, -3.0);
    EXPECT_EQ(lines[i]->labelled, 1);
    for (int32_t p = 0; p < pattern->n; ++p, ++points) {
      const double* q = lines[i]->points + 3 * p;
      // The second pattern angle is the one away from the boresight; the first, around it, does
      // not matter for this symmetric case.
      const double theta = pattern->second[p];
      EXPECT_NEAR(Norm(q), kR, 1e-6);
      // By the law of sines, the angle at the body's centre is asin((R + h) / R * sin(theta)) -
      // theta. For theta = 0.8 degree, sin(theta) grows from 0.01396 to 0.01549, which is 0.888
      // degree, leaving 0.088 degree between the satellite's foot point and the contour.
      EXPECT_NEAR(Angle(q, in.pos), std::asin((kR + kH) / kR * std::sin(theta)) - theta, 1e-6) << p;
    }
  }
  // Keeps the loops above from passing on empty or nearly empty lines.
  EXPECT_GE(points, 50);
  // drawn: the boresight marker, then per line its style, colour, width, path and label
  const auto flat = Drawn(0);
  EXPECT_EQ(Count(flat, QO_GX_GMMK), 1);
  EXPECT_EQ(Count(flat, QO_GX_GMLN), int32_t(lines.size()));
  EXPECT_EQ(Count(flat, QO_GX_GMRE), int32_t(lines.size()));
  // the boresight hidden: the lines stay
  gfx->showBoresight = 0;
  // The flag takes effect at drawing time: the record is drawn again without a new projection,
  // this time for the other map kind.
  EXPECT_EQ(Count(Drawn(1), QO_GX_GMMK), 0);
}

// The leaning boresight puts part of the contour at about 60 + 11 = 71 degrees from nadir, beyond
// the 64.3 of the horizon, while the near part at 49 degrees still meets the ground. The visible
// part must end on the horizon itself and not at the last sample before it.
TEST_F(Contours, AContourAcrossTheHorizonSplitsAtHorizonPoints) {
  // at 1 GHz the half-power contour is 11 degrees about a boresight leaning 60 degrees from
  // nadir: it reaches past the horizon at 64.3 degrees
  Sample(1e9, 30 * kDeg, 0, {{-3.0, 1}}, 1);
  const QoTAntProjInput in = Input(60 * kDeg);
  QoErr e = 0;
  QoAntGfxProject(gfx, antenna, &in, e);
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 1u);
  int32_t horizonEnds = 0;
  for (const QoTAntProjLine* l : lines) {
    // A piece of one point would be no line, and the end points below would be the same point
    // counted twice.
    ASSERT_GE(l->n, 2);
    // Clipped points must lie on the surface too; the tolerance here is a millimetre, against a
    // micrometre for the nadir case.
    for (int32_t p = 0; p < l->n; ++p) EXPECT_NEAR(Norm(l->points + 3 * p), kR, 1e-3);
    // Horizon points are looked for at the two ends of a piece, since that is where a split leaves
    // them.
    for (int32_t p : {0, l->n - 1}) {
      const double* q = l->points + 3 * p;
      const double los[3] = {q[0] - in.pos[0], q[1] - in.pos[1], q[2] - in.pos[2]};
      // a horizon point: the line of sight grazes the surface there
      if (std::fabs(Dot(los, q) / (Norm(los) * Norm(q))) < 1e-9) ++horizonEnds;
    }
  }
  // The contour leaves the visible side once and comes back once, which gives at least two such
  // ends.
  EXPECT_GE(horizonEnds, 2);
  // the pieces carry their level, numbered as it is
  for (const QoTAntProjLine* l : lines) {
    EXPECT_EQ(l->value, -3.0);
    EXPECT_EQ(l->labelled, 1);
  }
}

TEST_F(Contours, ABoresightToSpaceDrawsNoMarker) {
  Sample(14.5e9, 3 * kDeg, 0, {{-3.0, 0}}, 1);
  const QoTAntProjInput in = Input(90 * kDeg);
  QoErr e = 0;
  QoAntGfxProject(gfx, antenna, &in, e);
  EXPECT_EQ(gfx->hasBoresight, 0);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Count(Drawn(0), QO_GX_GMMK), 0);
}

// A comparison that cut the difference to a whole number would take 0.25 for 0 and leave these
// levels in the falling order they were given in. The expected order is rising: -3.5, -3.25, -3.0.
TEST_F(Contours, LevelsUnderOneApartKeepTheirOrder) {
  // lines ordered by value: 0.25 apart, given in falling order
  Sample(14.5e9, 3 * kDeg, 0, {{-3.0, 0}, {-3.25, 0}, {-3.5, 0}}, 1);
  const QoTAntProjInput in = Input(0.0);
  QoErr e = 0;
  QoAntGfxProject(gfx, antenna, &in, e);
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  // Equal neighbours are allowed, because one level may have several lines.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_LE(lines[i - 1]->value, lines[i]->value);
  EXPECT_EQ(lines.front()->value, -3.5);
  EXPECT_EQ(lines.back()->value, -3.0);
}

TEST_F(Contours, FluxDensityIsRecomputedWithThePathToTheSurface) {
  // 10 dBW: the flux density along the boresight is power + peak gain - 10 log10(4 pi h^2)
  Sample(14.5e9, 3 * kDeg, 2, {{0.0, 0}}, 0);
  // The peak is known once the pattern has been sampled, so Sample gets a level of 0.0 as a
  // placeholder, and the real one is written into the record before the projection.
  const double peak = gfx->grid->peak;
  // For h = 700 km the spreading term is 10 log10(6.158e12) = 127.89 dB, so the flux density below
  // the satellite is peak - 117.89 and the level 3 dB lower is peak - 120.89.
  const double boresightFlux = 10.0 + peak - 10 * std::log10(4 * kPi * kH * kH);
  const double level = boresightFlux - 3.0;
  auto* t = static_cast<QoTAntContourType*>(gfx->contourTypes->entries[0]);
  static_cast<QoTAntContourLevel*>(t->levels->entries[0])->value = level;
  const QoTAntProjInput in = Input(0.0);
  QoErr e = 0;
  QoAntGfxProject(gfx, antenna, &in, e);
  // The table comes from the projection, as Sample computed no contours for this kind.
  ASSERT_NE(gfx->grid->offset, nullptr);
  // the table at the boresight (first second-angle value 0) is the boresight's flux density
  EXPECT_NEAR(gfx->grid->offset[0], boresightFlux, 1e-9);
  const auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  // the slant range to the edge adds a little loss: the contour lies just inside b / 2
  const double b = 299792458.0 / 14.5e9 / std::sqrt(0.55);
  for (const QoTAntProjLine* l : lines)
    for (int32_t p = 0; p < l->n; ++p) {
      const double* q = l->points + 3 * p;
      const double los[3] = {q[0] - in.pos[0], q[1] - in.pos[1], q[2] - in.pos[2]};
      const double nadir[3] = {-1, 0, 0};
      // With tilt 0 the angle from nadir is the angle off the boresight. Half the width is
      // 0.01394, so points must lie between 0.01194 and 0.01494; the wider margin is on the
      // inside, where the longer path moves them.
      EXPECT_LT(Angle(los, nadir), b / 2 + 1e-3);
      EXPECT_GT(Angle(los, nadir), b / 2 - 2e-3);
    }
}

// ---- through the transmitter's graphics handlers

const char* kScen = "/Application/PYX/Scenario/s1";
const std::string kSat = std::string(kScen) + "/Satellite/v1";
const std::string kTx = kSat + "/Transmitter/t1";
QoTAsCentBody* g_body = nullptr;
int32_t g_parentSeg = 0;

using commtest::FreeOwn;
using commtest::Own;
// Answers the satellite's "CentralBody" message with the test's sphere.
QoWord Body(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(g_body);
}
// Answers the satellite's "ParentSeg" message; the transmitter's top segment is expected to hang
// under this one.
QoWord Seg(const char*, QoWord, QoWord, QoErr& err) { return err = 0, QoWord(g_parentSeg); }

class TransmitterGfx : public pyxtest::ObjectTest {
 protected:
  void SetUp() override {
    pyxtest::CapturePosts();
    pyxtest::ScenarioBuilder b;
    b.StandIn("Application")
        .StandIn("Scenario")
        .StandIn("Satellite", {{"NEW", Own, 0},
                               {"UNLOAD", FreeOwn, 0},
                               {"CentralBody", Body, 0},
                               {"ParentSeg", Seg, 0}})
        .Class("Transmitter", {QoXmtrMethods, QoAntGfxMethods, QoCoXmtrReportMethods})
        .Then([] {
          // What the objects draw on: radio types, the body, a window with a map, and the segment
          // that the satellite hands to its children. The segment store is reset first, so that no
          // identifiers from an earlier test remain.
          commtest::RegisterRadioTypes();
          QoErr e = 0;
          g_body = QoAsSphereCreateBody("Ball", nullptr, 3.986004418e14, kR, e);
          EXPECT_EQ(e, 0u);
          QoGxSegResetForTest();
          QoGxDeviceInit(1);
          QoGxSetCurrentWindow(QoGxWinNew(1));
          QoGxCurrentWindow()->mapWindow = 1;
          g_parentSeg = QoGxSegNewId();
        })
        .Levels({{"Satellite"}, {"Transmitter"}})
        .Object("Satellite", "v1")
        .Object("Transmitter", "t1", kSat);
    // On failure the builder's own text is printed, as the error number alone does not tell which
    // step failed.
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
  }
  void TearDown() override {
    // The objects go first, while the device, the body and the radio types they use still exist.
    pyxtest::ScenarioBuilder::Remove();
    QoErr err = 0;
    QoGxDeviceFree(err);
    QoAsCbFree(g_body, err);
    commtest::FreeRadioTypes();
  }
  // Looks the record up by path at each call; the object owns it.
  static QoTXmtr* Tx() {
    QoErr e = 0;
    return reinterpret_cast<QoTXmtr*>(QoUtGetInstData(kTx.c_str(), e));
  }
  // One step with the satellite over (R + h, 0, 0) looking at nadir.
  static void Step() {
    // The cycle record is built on the stack and lives for this one message.
    QoTAnimCycleData c{};
    c.mapBody = g_body;
    c.projKind = 0;
    // The satellite's state as the handler reads it from the reserved bytes: position, velocity,
    // frame, quaternion. It is copied in as raw bytes, so the order and types of these members
    // must match what the handler expects.
    struct {
      double position[3];
      double velocity[3];
      QoWord frame;
      double quat[4];
    } w{{kR + kH, 0, 0}, {0, 0, 0}, 1, {0, 0, 0, 1}};
    double toFixed[9], fixedToBody[9];
    Axes(0.0, toFixed);
    // The quaternion is to turn fixed axes into body axes, the other way from Axes. For a rotation
    // the inverse is the transpose, hence the swapped indices.
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) fixedToBody[3 * r + k] = toFixed[3 * k + r];
    QoTAsQuat q{0, 0, 0, 1};
    QoErr e = 0;
    QoAsMtxToQuat(fixedToBody, &q, e);
    w.quat[0] = q.q1, w.quat[1] = q.q2, w.quat[2] = q.q3, w.quat[3] = q.q4;
    std::memcpy(c.reserved, &w, sizeof w);
    ExecFirst(kTx.c_str(), QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(&c), e);
  }
  // Counts the elements of one type in a segment; an unknown or empty segment gives 0, so a zero
  // count alone does not prove that the segment exists.
  static int32_t InSegment(int32_t seg, int32_t type) {
    int32_t n = 0;
    QoTGxSegment* s = QoGxSegFind(nullptr, seg);
    for (QoTGxElement* el = s && s->elements ? s->elements->first : nullptr; el; el = el->next)
      n += el->type == type;
    return n;
  }
};

TEST_F(TransmitterGfx, TheStepDrawsTheContoursAndHidingThemHidesTheMarker) {
  QoErr e = 0;
  QoTXmtr* x = Tx();
  // The model is set before the graphics are made, since a simple transmitter shows no antenna
  // graphics, as the end of the test checks.
  x->model = QO_XM_COMPLEX;
  x->antenna = QoAntennaNew("Gaussian", kTx.c_str(), e);
  ExecFirst(kTx.c_str(), QO_LOCAL, "InitGfx", 0, e);
  QoTAntGfx* g = x->gfx;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->frequency, 14.5e9);  // the transmitter's own
  EXPECT_EQ(g->showContours, 1);
  EXPECT_EQ(g->boresightMarker, 4);
  EXPECT_EQ(g->boresightColor, 7);
  // The segments form a tree: the satellite's segment, the transmitter's top segment, then the
  // contours. What lies below the transmitter asks for "ParentSeg" and gets childrenSeg.
  EXPECT_EQ(QoGxSegFind(nullptr, g->topSeg)->parent, QoGxSegFind(nullptr, g_parentSeg));
  EXPECT_EQ(QoGxSegFind(nullptr, g->contourSeg)->parent, QoGxSegFind(nullptr, g->topSeg));
  EXPECT_EQ(ExecFirst(kTx.c_str(), QO_LOCAL, "ParentSeg", 0, e), QoWord(g->childrenSeg));
  EXPECT_EQ(
      *reinterpret_cast<const int32_t*>(ExecFirst(kTx.c_str(), QO_LOCAL, "GetShapeType", 0, e)), 5);
  // one relative -3 dB level of the gain
  g->relative = 1;
  g->contourTypes = QoUtListCreate(QoAntennaContourTypeFree, nullptr, QO_LIST_APPEND, e);
  QoTAntContourType* t = QoAntennaContourTypeNew(0, e);
  auto* l = QoMMemNew<QoTAntContourLevel>(e);
  *l = QoTAntContourLevel{-3.0, 2, 0, 1.0, 1, nullptr};
  QoUtListAddEntry(l, t->levels, e);
  QoUtListAddEntry(t, g->contourTypes, e);
  // The same order as in Sample: levels first, then a reset pattern, its values and last the
  // contours. Here the pattern is filled through the "GenAntPatData" message, which takes antenna
  // and graphics together in one request.
  QoAntGfxResetPattern(x->antenna, g, e);
  QoTAntGenRequest gen{x->antenna, g};
  ExecFirst(kTx.c_str(), QO_LOCAL, "GenAntPatData", reinterpret_cast<QoWord>(&gen), e);
  QoAntGfxComputeContours(g, 0.0, nullptr, 1, e);
  Step();
  EXPECT_EQ(g->projected, 1);
  EXPECT_EQ(InSegment(g->contourSeg, QO_GX_GMMK), 1);
  EXPECT_GE(InSegment(g->contourSeg, QO_GX_GMLN), 1);
  // the report of the lines: one set for the level, one record per line, points from 1
  for (const char* service : {"LLAContours", "LLRContours"}) {
    // The third letter tells the services apart: 'A' in "LLAContours" for altitude, 'R' in
    // "LLRContours" for radius.
    const bool lla = service[2] == 'A';
    // A zeroed request asks for no data, so the first answer describes the four elements; the same
    // request is sent again below with wantData set and the names filled in.
    QoTRpDataRequest rq{};
    auto* d = reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(kTx.c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&rq), e));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->list->count, 4);
    auto* last = static_cast<const QoTRpDataElem*>(d->list->entries[3]);
    EXPECT_STREQ(last->name, lla ? "Altitude" : "Radius");
    EXPECT_EQ(last->unitType, 0);
    EXPECT_EQ(last->statistics, 7u);
    EXPECT_EQ(static_cast<const QoTRpDataElem*>(d->list->entries[0])->independent, 1);
    EXPECT_EQ(static_cast<const QoTRpDataElem*>(d->list->entries[1])->unitType, 3);
    QoRpDataAnswerFree(d, 1, e);
    // The names are string literals, so the list gets a free function that does nothing and is
    // later deleted without its entries.
    QoTList* names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* nm : {"Point", "Latitude", "Longitude", lla ? "Altitude" : "Radius"})
      QoUtListAddEntry(const_cast<char*>(nm), names, e);
    rq.wantData = 1;
    rq.elements = names;
    auto* a = reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(kTx.c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(&rq), e));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->head, 1);
    // One set, because there is one level; its name carries the value with six decimals.
    ASSERT_EQ(a->list->count, 1);
    auto* set = static_cast<const QoTRpDataSet*>(a->list->entries[0]);
    EXPECT_STREQ(set->name, "Contour Line(s) for Value: -3.000000");
    ASSERT_EQ(set->list->count, g->projLines->count);
    auto* line = static_cast<const QoTAntProjLine*>(g->projLines->entries[0]);
    // The rows of a line hang on its interval's extra pointer, one row per requested name and in
    // the order of the request: 0 point, 1 latitude, 2 longitude, 3 altitude or radius.
    auto* rows = static_cast<const QoTList*>(
        static_cast<const QoTUtInterval*>(set->list->entries[0])->extra);
    ASSERT_EQ(rows->count, 4);
    auto row = [&](int32_t k) { return static_cast<const QoTRpDataRow*>(rows->entries[k]); };
    ASSERT_EQ(row(0)->count, line->n);
    // Points are numbered from 1, so the last number equals the count; with numbering from 0 it
    // would be one less.
    EXPECT_EQ(static_cast<const int32_t*>(row(0)->values)[line->n - 1], line->n);
    for (int32_t p = 0; p < line->n; ++p) {
      const double lat = static_cast<const double*>(row(1)->values)[p];
      const double lon = static_cast<const double*>(row(2)->values)[p];
      const double* q = line->points + 3 * p;
      // Turns the angles, in radians, back into a unit vector and compares its x and z with those
      // of the projected point.
      EXPECT_NEAR(std::cos(lat) * std::cos(lon), q[0] / kR, 1e-9);
      EXPECT_NEAR(std::sin(lat), q[2] / kR, 1e-9);
      // On a sphere a surface point has altitude 0 and radius R, so the two services differ in
      // this row alone.
      EXPECT_NEAR(static_cast<const double*>(row(3)->values)[p], lla ? 0.0 : kR, 1e-6);
    }
    QoRpDataAnswerFree(a, 0, e);
    QoUtListDeleteShallow(names, e);
  }
  // contours hidden: neither lines nor the boresight marker
  ExecFirst(kTx.c_str(), QO_LOCAL, "SaveGfxFlags", 0, e);
  // The flags are saved first, as hiding clears them and the restore below needs the former
  // values.
  ExecFirst(kTx.c_str(), QO_LOCAL, "HideAllGfx", 0, e);
  // Neither flag is negative, so a sum of 0 means that both are off.
  EXPECT_EQ(g->showContours + g->showBoresight, 0);
  g->showBoresight = 1;  // the marker alone does not bring it back
  Step();
  EXPECT_EQ(InSegment(g->contourSeg, QO_GX_GMMK), 0);
  EXPECT_EQ(InSegment(g->contourSeg, QO_GX_GMLN), 0);
  ExecFirst(kTx.c_str(), QO_LOCAL, "RestoreGfxFlags", 0, e);
  EXPECT_EQ(g->showContours, 1);
  Step();
  // The marker is back after the restore, which shows that a step refills the segment from the
  // current flags.
  EXPECT_EQ(InSegment(g->contourSeg, QO_GX_GMMK), 1);
  // a simple transmitter shows no antenna graphics
  x->model = QO_XM_SIMPLE;
  // The contours are still switched on here, so it is the model that keeps the lines away.
  Step();
  EXPECT_EQ(InSegment(g->contourSeg, QO_GX_GMLN), 0);
  x->model = QO_XM_COMPLEX;
  // Noted beforehand: "RemoveGfx" leaves x->gfx null, and g must not be read after it.
  const int32_t top = g->topSeg;
  ExecFirst(kTx.c_str(), QO_LOCAL, "RemoveGfx", 0, e);
  EXPECT_EQ(x->gfx, nullptr);
  EXPECT_EQ(QoGxSegFind(nullptr, top), nullptr);
  // without a cycle record the step is refused
  pyxtest::Posts().clear();
  QoErr se = 0;
  // Calls the handler itself with a cycle word of 0, passing the instance record that a message
  // would otherwise supply. Error 2 is the refusal, and the record has no graphics left at this
  // point.
  QoAntGfxAnimCycle(kTx.c_str(), reinterpret_cast<QoWord>(x), 0, se);
  EXPECT_EQ(se, 2u);
}

}  // namespace
