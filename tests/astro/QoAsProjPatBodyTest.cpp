// Projection of sensor outlines onto a spherical and an ellipsoidal Earth and onto spheres,
// against closed forms and against ground points from GeographicLib
// (tools/make_projection_reference.py).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCBFunc.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/geometry/QoAsProjPat.h"
#include "astro/geometry/QoAsProjPatWork.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"

namespace {

constexpr double kPiAsProjPatBody = 3.14159265358979323846;
constexpr double kDegAsProjPatBody = kPiAsProjPatBody / 180.0;
constexpr double kReAsProjPatBody = 6378137.0;

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Mag(const double* a) { return std::sqrt(Dot(a, a)); }
double Angle(const double* a, const double* b) {
  double c = Dot(a, b) / (Mag(a) * Mag(b));
  return std::acos(c > 1 ? 1 : (c < -1 ? -1 : c));
}
void Cross(const double* a, const double* b, double* o) {
  o[0] = a[1] * b[2] - a[2] * b[1];
  o[1] = a[2] * b[0] - a[0] * b[2];
  o[2] = a[0] * b[1] - a[1] * b[0];
}
void Unit(double* a) {
  const double m = Mag(a);
  for (int i = 0; i < 3; ++i) a[i] /= m;
}

// Sensor-to-frame rotation (row-major) whose +z is the boresight and whose +x lies towards
// xRef: its columns are the sensor axes in the frame.
struct Frame {
  double m[9];
  Frame(const double* bore, const double* xRef) {
    double z[3] = {bore[0], bore[1], bore[2]};
    Unit(z);
    const double k = Dot(xRef, z);
    double x[3] = {xRef[0] - k * z[0], xRef[1] - k * z[1], xRef[2] - k * z[2]};
    Unit(x);
    double y[3];
    Cross(z, x, y);
    for (int i = 0; i < 3; ++i) m[3 * i] = x[i], m[3 * i + 1] = y[i], m[3 * i + 2] = z[i];
  }
  void ToSensor(const double* v, double* o) const {
    for (int i = 0; i < 3; ++i) o[i] = m[i] * v[0] + m[3 + i] * v[1] + m[6 + i] * v[2];
  }
};

// The boresight at angle off nadir from pos, turned towards axis t (perpendicular to pos).
void Tilted(const double* pos, const double* t, double off, double* bore) {
  double r[3] = {pos[0], pos[1], pos[2]};
  Unit(r);
  for (int i = 0; i < 3; ++i) bore[i] = -std::cos(off) * r[i] + std::sin(off) * t[i];
}

struct Outlines {
  QoTList* list;
  Outlines() {
    QoErr e;
    list = QoUtListCreate(QoSnOutlineFree, nullptr, QO_LIST_APPEND, e);
  }
  ~Outlines() {
    QoErr e;
    QoUtListDelete(list, e);
  }
  void Circle(double cone) {
    QoErr e;
    QoTSnOutline* o = QoSnOutlineNew(e);
    QoAsProjPatCircleOutline(cone, o, e);
    QoUtListAddEntry(o, list, e);
  }
  void Directions(const std::vector<std::array<double, 3>>& dirs) {
    QoErr e;
    QoTSnOutline* o = QoSnOutlineNew(e);
    o->count = static_cast<int32_t>(dirs.size());
    o->points = static_cast<QoTSnOutlinePt*>(QoMMemAlloc(dirs.size(), sizeof(QoTSnOutlinePt), e));
    for (size_t k = 0; k < dirs.size(); ++k) {
      const auto& d = dirs[k];
      QoAsProjPatSetPoint(std::acos(d[2] / Mag(d.data())), std::atan2(d[1], d[0]), &o->points[k]);
    }
    QoUtListAddEntry(o, list, e);
  }
};

double ConeFov(const void* data, const double* v, QoErr& err) {
  err = 0;
  return *static_cast<const double*>(data) - std::acos(std::fmin(1.0, v[2] / Mag(v)));
}
double RingFov(const void* data, const double* v, QoErr& err) {
  err = 0;
  const double* r = static_cast<const double*>(data);
  const double a = std::acos(std::fmin(1.0, v[2] / Mag(v)));
  return std::fmin(a - r[0], r[1] - a);
}
double EverywhereFov(const void*, const double*, QoErr& err) { return err = 0, 1.0; }

// Cone and clock linear between two outline points: exact along a circle's rim.
void ConeInterp(QoTList* outlines, int32_t index, int32_t i, int32_t j, double f, double* out,
                QoErr& err) {
  err = 0;
  const auto* o = static_cast<const QoTSnOutline*>(outlines->entries[index]);
  if (i < 0 || j < 0 || i >= o->count || j >= o->count) {
    err = static_cast<QoErr>(-1);
    return;
  }
  const QoTSnOutlinePt &a = o->points[i], &b = o->points[j];
  double dk = std::remainder(b.clock - a.clock, 2 * kPiAsProjPatBody);
  const double c = a.cone + f * (b.cone - a.cone), k = a.clock + f * dk;
  out[0] = std::sin(c) * std::cos(k);
  out[1] = std::sin(c) * std::sin(k);
  out[2] = std::cos(c);
}

struct Result {
  QoTList* list = nullptr;
  ~Result() {
    QoErr e;
    if (list) QoUtListDelete(list, e);
  }
  int32_t Count() const { return list ? list->count : 0; }
  const QoTAsProjPolyline& operator[](int i) const {
    return *static_cast<const QoTAsProjPolyline*>(list->entries[i]);
  }
  std::vector<int32_t> Kinds() const {
    std::vector<int32_t> k;
    for (int i = 0; i < Count(); ++i) k.push_back((*this)[i].kind);
    return k;
  }
};

const double* Pt(const QoTAsProjPolyline& p, int k) { return p.points + 3 * k; }

class ProjBody : public ::testing::Test {
 protected:
  void SetUp() override { QoAsCbResetForTest(); }
  void TearDown() override {
    QoErr e;
    for (QoTAsCentBody* b : bodies) QoAsCbFree(b, e);
    QoAsCbResetForTest();
    QoAsProjPatSetNumPts(91, e);
  }
  QoTAsCentBody* Sphere() {
    QoErr e;
    bodies.push_back(QoAsSphereCreateBody("Ball", nullptr, 3.986004418e14, kReAsProjPatBody, e));
    return bodies.back();
  }
  QoTAsCentBody* Wgs84() {
    QoErr e;
    bodies.push_back(QoAsOblSphCreateBody("Wgs84", nullptr, 3.986004418e14, kReAsProjPatBody,
                                          1.0 / 298.257223563, e));
    return bodies.back();
  }
  // Body projection with the horizon flag, as the sensor drawing calls it.
  void Project(QoTAsCentBody* cb, const double* pos, const Frame& f, const void* data,
               QoTAsProjFovFn fov, Outlines& o, int32_t mayHit, int32_t offBody, Result& r,
               QoErr& err) {
    QoAsProjPatProject(cb, pos, f.m, data, fov, o.list, ConeInterp, 0, 0.0, mayHit, offBody, 1,
                       &r.list, err);
  }
  // A circle outline of the cone angle, projected with may-hit and the cone's own test.
  QoErr ProjectCone(QoTAsCentBody* cb, const double* pos, const Frame& f, double* cone,
                    int32_t offBody, Outlines& o, Result& r) {
    o.Circle(*cone);
    QoErr err = 1;
    Project(cb, pos, f, cone, ConeFov, o, 1, offBody, r, err);
    return err;
  }
  std::vector<QoTAsCentBody*> bodies;
};

// A nadir cone of half angle eta from altitude h meets a sphere on the small circle of central
// angle asin((R + h) / R sin eta) - eta, wherever the sensor is (over a pole, on the 180
// degree meridian).
TEST_F(ProjBody, NadirConeOnSphereIsTheSmallCircleOfTheClosedForm) {
  QoTAsCentBody* cb = Sphere();
  const struct {
    double lat, lon, h, eta;
  } cases[] = {
      {0, 0, 700e3, 10},
      {0, 180, 700e3, 30},
      {90, 0, 700e3, 60},
      {-35, -120, 20000e3, 8},
  };
  for (const auto& c : cases) {
    const double r = kReAsProjPatBody + c.h;
    const double pos[3] = {
        r * std::cos(c.lat * kDegAsProjPatBody) * std::cos(c.lon * kDegAsProjPatBody),
        r * std::cos(c.lat * kDegAsProjPatBody) * std::sin(c.lon * kDegAsProjPatBody),
        r * std::sin(c.lat * kDegAsProjPatBody)};
    const double nadir[3] = {-pos[0], -pos[1], -pos[2]};
    const double xRef[3] = {0.3, 0.5, 0.7};
    Frame f(nadir, xRef);
    Outlines o;
    o.Circle(c.eta * kDegAsProjPatBody);
    double eta = c.eta * kDegAsProjPatBody;
    Result res;
    QoErr err = 1;
    Project(cb, pos, f, &eta, ConeFov, o, 1, 1, res, err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(res.Kinds(), std::vector<int32_t>{QO_AS_PROJ_FOOTPRINT}) << c.lat << " " << c.eta;
    const QoTAsProjPolyline& p = res[0];
    ASSERT_EQ(p.count, 92);
    const double lambda = std::asin(r / kReAsProjPatBody * std::sin(eta)) - eta;
    for (int k = 0; k < p.count; ++k) {
      EXPECT_NEAR(Mag(Pt(p, k)), kReAsProjPatBody, 1e-6);
      EXPECT_NEAR(Angle(Pt(p, k), pos), lambda, 1e-9) << c.lat << " " << k;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Pt(p, 91)[i], Pt(p, 0)[i]);
  }
}

// An off-nadir cone: every footprint point lies on the cone, and the points in the plane of
// the tilt are at the central angles of the nadir angles tilt +- eta.
TEST_F(ProjBody, OffNadirConeMeetsTheSphereOnTheCone) {
  QoTAsCentBody* cb = Sphere();
  const double h = 800e3, r = kReAsProjPatBody + h, tilt = 25 * kDegAsProjPatBody,
               eta = 12 * kDegAsProjPatBody;
  const double pos[3] = {r, 0, 0}, t[3] = {0, 1, 0};
  double bore[3];
  Tilted(pos, t, tilt, bore);
  Frame f(bore, t);  // clock 0 towards the tilt
  Outlines o;
  double cone = eta;
  Result res;
  ASSERT_EQ(ProjectCone(cb, pos, f, &cone, 0, o, res), 0);
  ASSERT_EQ(res.Count(), 1);
  const QoTAsProjPolyline& p = res[0];
  ASSERT_EQ(p.count, 92);
  for (int k = 0; k < p.count; ++k) {
    const double los[3] = {Pt(p, k)[0] - pos[0], Pt(p, k)[1] - pos[1], Pt(p, k)[2] - pos[2]};
    EXPECT_NEAR(Angle(los, bore), eta, 1e-12);
    EXPECT_NEAR(Mag(Pt(p, k)), kReAsProjPatBody, 1e-6);
  }
  auto central = [&](double nadirAngle) {
    return std::asin(r / kReAsProjPatBody * std::sin(nadirAngle)) - nadirAngle;
  };
  EXPECT_NEAR(Angle(Pt(p, 0), pos), central(tilt + eta), 1e-9);   // clock 0
  EXPECT_NEAR(Angle(Pt(p, 45), pos), central(tilt - eta), 1e-9);  // clock 180
}

// Counts of each piece kind.
std::vector<int> KindCounts(const Result& r) {
  std::vector<int> n(5, 0);
  for (int32_t k : r.Kinds()) ++n[k];
  return n;
}

// A cone across the limb: its crossings pair up into one closed footprint whose points stay
// on the visible cap, and with the off-body flag one limb arc and one off-body run between
// the lines of sight to the two crossings.
TEST_F(ProjBody, ConeAcrossTheLimbIsClippedAtTheHorizon) {
  QoTAsCentBody* cb = Sphere();
  const double h = 700e3, r = kReAsProjPatBody + h, eta = 20 * kDegAsProjPatBody;
  const double limbNadir = std::asin(kReAsProjPatBody / r),
               capAngle = std::acos(kReAsProjPatBody / r);
  const double pos[3] = {0, 0, r}, t[3] = {1, 0, 0};
  double bore[3];
  Tilted(pos, t, 60 * kDegAsProjPatBody, bore);  // nadir angles 40 .. 80, the limb at 64.3
  const double xRef[3] = {0, 1, 0};
  Frame f(bore, xRef);
  const double nadir[3] = {0, 0, -1};
  double cone = eta;
  for (int32_t offBody : {0, 1}) {
    Outlines o;
    Result res;
    ASSERT_EQ(ProjectCone(cb, pos, f, &cone, offBody, o, res), 0);
    const std::vector<int> n = KindCounts(res);
    EXPECT_EQ(n[QO_AS_PROJ_FOOTPRINT], 1);
    EXPECT_EQ(n[QO_AS_PROJ_LIMB], offBody);
    EXPECT_EQ(n[QO_AS_PROJ_OFFBODY], offBody);
    EXPECT_EQ(n[QO_AS_PROJ_SPHERE], 0);
    ASSERT_EQ(res[0].kind, QO_AS_PROJ_FOOTPRINT);
    const QoTAsProjPolyline& fp = res[0];
    ASSERT_GT(fp.count, 30);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Pt(fp, 0)[i], Pt(fp, fp.count - 1)[i]);
    int onLimb = 0;
    for (int k = 0; k < fp.count; ++k) {
      const double* x = Pt(fp, k);
      EXPECT_NEAR(Mag(x), kReAsProjPatBody, 1e-6);
      EXPECT_LE(Angle(x, pos), capAngle + 1e-9);
      const double los[3] = {x[0] - pos[0], x[1] - pos[1], x[2] - pos[2]};
      EXPECT_LE(Angle(los, bore), eta + 1e-9);
      // The limb part: lines of sight that graze the body.
      if (std::fabs(Angle(los, nadir) - limbNadir) < 1e-8) ++onLimb;
    }
    EXPECT_GE(onLimb, 5);
    if (!offBody) continue;
    ASSERT_EQ(res.Kinds(), (std::vector<int32_t>{0, 1, 2}));
    const QoTAsProjPolyline &arc = res[1], &run = res[2];
    for (int k = 0; k < arc.count; ++k) {
      const double* x = Pt(arc, k);
      const double los[3] = {x[0] - pos[0], x[1] - pos[1], x[2] - pos[2]};
      EXPECT_NEAR(Angle(los, nadir), limbNadir, 1e-8);
      EXPECT_LE(Angle(los, bore), eta + 1e-9);
    }
    // The run begins and ends with the lines of sight to the arc's two ends.
    auto losTo = [&](const double* x, double* u) {
      for (int i = 0; i < 3; ++i) u[i] = x[i] - pos[i];
      Unit(u);
    };
    double a0[3], a1[3];
    losTo(Pt(arc, 0), a0);
    losTo(Pt(arc, arc.count - 1), a1);
    auto same = [](const double* a, const double* b) {
      return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) < 1e-14;
    };
    const double *r0 = Pt(run, 0), *r1 = Pt(run, run.count - 1);
    EXPECT_TRUE((same(r0, a0) && same(r1, a1)) || (same(r0, a1) && same(r1, a0)));
    for (int k = 1; k + 1 < run.count; ++k) {
      EXPECT_NEAR(Mag(Pt(run, k)), 1.0, 1e-12);
      EXPECT_GT(Angle(Pt(run, k), nadir), limbNadir);
    }
  }
}

// From twice the radius a 40 degree nadir cone holds the whole body: a limb ring at central
// angle 60 degrees, after the ring of directions when off-body pieces are asked for.
TEST_F(ProjBody, ConeHoldingTheWholeBodyGivesItsLimbRing) {
  QoTAsCentBody* cb = Sphere();
  const double pos[3] = {0, 2 * kReAsProjPatBody, 0}, nadir[3] = {0, -1, 0}, xRef[3] = {0, 0, 1};
  Frame f(nadir, xRef);
  double cone = 40 * kDegAsProjPatBody;
  for (int32_t offBody : {0, 1}) {
    Outlines o;
    Result res;
    ASSERT_EQ(ProjectCone(cb, pos, f, &cone, offBody, o, res), 0);
    const std::vector<int32_t> want =
        offBody ? std::vector<int32_t>{QO_AS_PROJ_OFFBODY, QO_AS_PROJ_LIMB}
                : std::vector<int32_t>{QO_AS_PROJ_LIMB};
    ASSERT_EQ(res.Kinds(), want);
    const QoTAsProjPolyline& ring = res[res.Count() - 1];
    ASSERT_EQ(ring.count, 92);
    for (int k = 0; k < ring.count; ++k) {
      EXPECT_NEAR(Mag(Pt(ring, k)), kReAsProjPatBody, 1e-6);
      EXPECT_NEAR(Angle(Pt(ring, k), pos), 60 * kDegAsProjPatBody, 1e-9);
    }
    if (offBody) {
      double d[3], u[3];
      const auto* ol = static_cast<QoTSnOutline*>(o.list->entries[0]);
      u[0] = ol->points[7].sinCone * ol->points[7].cosClock;
      u[1] = ol->points[7].sinCone * ol->points[7].sinClock;
      u[2] = ol->points[7].cosCone;
      for (int i = 0; i < 3; ++i)
        d[i] = f.m[3 * i] * u[0] + f.m[3 * i + 1] * u[1] + f.m[3 * i + 2] * u[2];
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(Pt(res[0], 7)[i], d[i], 1e-15);
    }
  }
}

// Wholly off the body: without may-hit every point keeps its direction; the limb ring needs
// a limb inside the pattern and a sensor above the surface by more than the factor
// 1.0000000001 of the local radius.
TEST_F(ProjBody, PatternsOffTheBody) {
  QoTAsCentBody* cb = Sphere();
  const double zenith[3] = {1, 0, 0}, xRef[3] = {0, 0, 1};
  Frame f(zenith, xRef);
  double cone = 30 * kDegAsProjPatBody;
  const struct {
    double radius;
    QoTAsProjFovFn fov;
    int32_t offBody;
    std::vector<int32_t> kinds;
  } cases[] = {
      {2 * kReAsProjPatBody, ConeFov, 1, {QO_AS_PROJ_OFFBODY}},  // limb outside the pattern
      {2 * kReAsProjPatBody, ConeFov, 0, {}},                    // and nothing asked off the body
      {2 * kReAsProjPatBody, EverywhereFov, 0, {QO_AS_PROJ_LIMB}},  // limb inside
      {kReAsProjPatBody * (1 + 5e-11), EverywhereFov, 0, {}},       // on the surface: no ring
      {kReAsProjPatBody * (1 + 1e-9), EverywhereFov, 0, {QO_AS_PROJ_LIMB}},
  };
  for (const auto& c : cases) {
    const double pos[3] = {c.radius, 0, 0};
    Outlines o;
    o.Circle(cone);
    Result res;
    QoErr err = 1;
    Project(cb, pos, f, &cone, c.fov, o, 0, c.offBody, res, err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(res.Kinds(), c.kinds) << c.radius;
    if (c.offBody && res.Count() == 1) {
      const QoTAsProjPolyline& d = res[0];
      ASSERT_EQ(d.count, 92);
      for (int k = 0; k < d.count; ++k) EXPECT_NEAR(Angle(Pt(d, k), zenith), cone, 1e-12);
    }
  }
}

// A ring pattern (outer and inner cone) across the limb: the visible part of the band is one
// footprint made of both outlines' on-body runs and two limb arcs.
TEST_F(ProjBody, RingAcrossTheLimbIsOneFootprint) {
  QoTAsCentBody* cb = Sphere();
  const double r = kReAsProjPatBody + 700e3, pos[3] = {r, 0, 0}, t[3] = {0, 0, 1};
  double bore[3];
  Tilted(pos, t, 62 * kDegAsProjPatBody, bore);
  const double xRef[3] = {0, 1, 0};
  Frame f(bore, xRef);
  double ring[2] = {8 * kDegAsProjPatBody, 16 * kDegAsProjPatBody};
  Outlines o;
  o.Circle(ring[1]);
  o.Circle(ring[0]);
  Result res;
  QoErr err = 1;
  Project(cb, pos, f, ring, RingFov, o, 1, 1, res, err);
  ASSERT_EQ(err, 0);
  const std::vector<int> n = KindCounts(res);
  EXPECT_EQ(n[QO_AS_PROJ_FOOTPRINT], 1);
  EXPECT_EQ(n[QO_AS_PROJ_LIMB], 2);
  EXPECT_EQ(n[QO_AS_PROJ_OFFBODY], 2);
  ASSERT_EQ(res[0].kind, QO_AS_PROJ_FOOTPRINT);
  const QoTAsProjPolyline& fp = res[0];
  int inner = 0, outer = 0;
  for (int k = 0; k < fp.count; ++k) {
    const double* x = Pt(fp, k);
    const double los[3] = {x[0] - pos[0], x[1] - pos[1], x[2] - pos[2]};
    const double a = Angle(los, bore);
    EXPECT_GE(a, ring[0] - 1e-9);
    EXPECT_LE(a, ring[1] + 1e-9);
    inner += std::fabs(a - ring[0]) < 1e-9;
    outer += std::fabs(a - ring[1]) < 1e-9;
  }
  EXPECT_GT(inner, 5);
  EXPECT_GT(outer, 5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Pt(fp, 0)[i], Pt(fp, fp.count - 1)[i]);
}

TEST_F(ProjBody, MayHitUsesTheTrueLimbBeyondTheMinimumRadius) {
  QoTAsCentBody* sph = Sphere();
  QoTAsCentBody* obl = Wgs84();
  const double r = kReAsProjPatBody + 700e3, pos[3] = {r, 0, 0};
  // Over the equator of the ellipsoid the limb in the equatorial plane (64.29 degrees off
  // nadir) lies beyond that of the polar-radius sphere (63.90 degrees).
  const struct {
    QoTAsCentBody* cb;
    double off, half;
    int32_t want;
  } cases[] = {
      {sph, 0, 0.1, 1},  {sph, 90, 10, 0},  {sph, 90, 30, 1},    {sph, 180, 60, 0},
      {obl, 65.1, 1, 1}, {obl, 65.5, 1, 0}, {obl, 64.5, 0.7, 1},
  };
  for (const auto& c : cases) {
    const double t[3] = {0, 1, 0};
    double bore[3];
    Tilted(pos, t, c.off * kDegAsProjPatBody, bore);
    QoErr err = 1;
    EXPECT_EQ(QoAsProjPatMayHitBody(c.cb, pos, bore, c.half * kDegAsProjPatBody, err), c.want)
        << c.off;
    EXPECT_EQ(err, 0);
  }
}

TEST_F(ProjBody, NearestLimbPoint) {
  QoTAsCentBody* cb = Sphere();
  double limb[3];
  QoErr err = 1;
  // Along the radius from a point on the x axis the plane normal falls back to +z.
  const double pos[3] = {2 * kReAsProjPatBody, 0, 0}, down[3] = {-1, 0, 0};
  EXPECT_NEAR(QoAsProjPatLimbPoint(cb, pos, down, down, limb, err), 30 * kDegAsProjPatBody, 1e-12);
  EXPECT_EQ(err, 0);
  EXPECT_NEAR(limb[2], 0.0, 1e-6);
  EXPECT_NEAR(limb[0], kReAsProjPatBody / 2, 1e-6);
  // The tangent point on the side of the direction.
  const double side[3] = {-1, 0, 0.2};
  EXPECT_NEAR(QoAsProjPatLimbPoint(cb, pos, side, side, limb, err), 30 * kDegAsProjPatBody, 1e-12);
  EXPECT_GT(limb[2], 0.5 * kReAsProjPatBody);
  // Inside the body: the position itself, at angle 0.
  const double in[3] = {0.5 * kReAsProjPatBody, 0, 0};
  EXPECT_EQ(QoAsProjPatLimbPoint(cb, in, side, side, limb, err), 0.0);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(limb[0], in[0]);
}

// On the oblate Earth every footprint point lies on the surface, the clipped limb included.
TEST_F(ProjBody, FootprintPointsLieOnTheEllipsoid) {
  QoTAsCentBody* cb = Wgs84();
  // Mid-latitudes, next to the pole and on the 180 degree meridian.
  const struct { double lat, lon; } places[] = {{40, -100}, {89.9, 0}, {0, 180}};
  for (const auto& pl : places) {
    const double lla[3] = {pl.lat * kDegAsProjPatBody, pl.lon * kDegAsProjPatBody, 700e3};
    double pos[3];
    QoErr err = 1;
    QoAsCb1PtLLAToCart(cb, lla, nullptr, pos, nullptr, err);
    ASSERT_EQ(err, 0);
    const double east[3] = {-std::sin(lla[1]), std::cos(lla[1]), 0.0};
    for (double off : {0.0, 55.0}) {
      double bore[3];
      Tilted(pos, east, off * kDegAsProjPatBody, bore);
      Frame f(bore, east);
      double cone = 15 * kDegAsProjPatBody;
      Outlines o;
      Result res;
      ASSERT_EQ(ProjectCone(cb, pos, f, &cone, 1, o, res), 0);
      const std::vector<int32_t> want =
          off > 0 ? std::vector<int32_t>{0, 1, 2} : std::vector<int32_t>{0};
      EXPECT_EQ(res.Kinds(), want) << pl.lat;
      for (int i = 0; i < res.Count(); ++i) {
        if (res[i].kind == QO_AS_PROJ_OFFBODY) continue;
        for (int k = 0; k < res[i].count; ++k) {
          double g[3];
          QoAsCb1PtCartToLLA(cb, Pt(res[i], k), nullptr, g, nullptr, err);
          EXPECT_LT(std::fabs(g[2]), 1e-3)
              << pl.lat << " " << off << " piece " << i << " point " << k;
        }
      }
    }
  }
}

// A crossing lies where the pattern's boundary leaves the body: on the rim of the cone, its
// line of sight grazing the limb.
TEST_F(ProjBody, CrossingLiesOnTheBoundaryAtTheLimb) {
  QoTAsCentBody* cb = Sphere();
  const double r = kReAsProjPatBody + 700e3, pos[3] = {0, 0, r}, t[3] = {1, 0, 0};
  const double limbNadir = std::asin(kReAsProjPatBody / r), nadir[3] = {0, 0, -1};
  double bore[3];
  Tilted(pos, t, 60 * kDegAsProjPatBody, bore);
  const double xRef[3] = {0, 1, 0};
  Frame f(bore, xRef);
  const double eta = 20 * kDegAsProjPatBody;
  Outlines o;
  o.Circle(eta);
  const auto* ol = static_cast<const QoTSnOutline*>(o.list->entries[0]);
  std::vector<QoTAsProjPt> pts(ol->count);
  for (int k = 0; k < ol->count; ++k) {
    const QoTSnOutlinePt& q = ol->points[k];
    const double u[3] = {q.sinCone * q.cosClock, q.sinCone * q.sinClock, q.cosCone};
    double d[3];
    for (int i = 0; i < 3; ++i)
      d[i] = f.m[3 * i] * u[0] + f.m[3 * i + 1] * u[1] + f.m[3 * i + 2] * u[2];
    QoErr e;
    pts[k].status = QoAsProjPatIntersectPoint(cb, pos, d, pts[k].v, e);
  }
  int found = 0;
  for (int k = 0; k + 1 < ol->count; ++k) {
    if (pts[k].status == pts[k + 1].status) continue;
    ++found;
    QoTAsProjCrossing x;
    QoErr err = 1;
    QoAsProjPatCrossing(cb, pos, f.m, o.list, ConeInterp, 0, k, k + 1, pts[k], pts[k + 1], &x, err);
    ASSERT_EQ(err, 0);
    const bool firstOn = pts[k].status == QO_AS_PROJ_ON_BODY;
    EXPECT_EQ(x.onIndex, firstOn ? k : k + 1);
    EXPECT_EQ(x.offIndex, firstOn ? k + 1 : k);
    EXPECT_EQ(x.arc, -1);
    EXPECT_NEAR(Mag(x.point), kReAsProjPatBody, 1e-6);
    const double los[3] = {x.point[0] - pos[0], x.point[1] - pos[1], x.point[2] - pos[2]};
    EXPECT_NEAR(Angle(los, bore), eta, 1e-12);
    EXPECT_LE(Angle(los, nadir), limbNadir);
    EXPECT_NEAR(Angle(los, nadir), limbNadir, 1e-9);
  }
  EXPECT_EQ(found, 2);
}

// Rays through GeographicLib's ground points come back as those points.
TEST_F(ProjBody, Wgs84FootprintMatchesTheReferenceGroundPoints) {
  QoTAsCentBody* cb = Wgs84();
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/astro/projection_reference.txt");
  ASSERT_TRUE(in) << "projection_reference.txt";
  struct Case {
    double pos[3];
    std::vector<std::array<double, 5>> ground;  // lat lon X Y Z
  };
  std::vector<Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "S") {
      double lat, lon, h;
      cases.emplace_back();
      s >> lat >> lon >> h >> cases.back().pos[0] >> cases.back().pos[1] >> cases.back().pos[2];
    } else if (tag == "G") {
      std::array<double, 5> g;
      double az, dist;
      s >> az >> dist >> g[0] >> g[1] >> g[2] >> g[3] >> g[4];
      cases.back().ground.push_back(g);
    }
  }
  ASSERT_EQ(cases.size(), 5u);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (const Case& c : cases) {
    std::vector<std::array<double, 3>> dirs;
    for (const auto& g : c.ground)
      dirs.push_back({g[2] - c.pos[0], g[3] - c.pos[1], g[4] - c.pos[2]});
    dirs.push_back(dirs.front());
    Outlines o;
    o.Directions(dirs);
    Result res;
    QoErr err = 1;
    QoAsProjPatProject(cb, c.pos, identity, nullptr, EverywhereFov, o.list, ConeInterp, 0, 0.0, 1,
                       1, 1, &res.list, err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(res.Kinds(), std::vector<int32_t>{QO_AS_PROJ_FOOTPRINT});
    ASSERT_EQ(res[0].count, static_cast<int32_t>(dirs.size()) + 1);
    for (size_t k = 0; k < c.ground.size(); ++k) {
      const double* x = Pt(res[0], static_cast<int>(k));
      const auto& g = c.ground[k];
      const double d[3] = {x[0] - g[2], x[1] - g[3], x[2] - g[4]};
      EXPECT_LT(Mag(d), 1e-3) << k;
      double lla[3];
      QoAsCb1PtCartToLLA(cb, x, nullptr, lla, nullptr, err);
      EXPECT_NEAR(lla[0] / kDegAsProjPatBody, g[0], 1e-9);
      EXPECT_NEAR(std::remainder(lla[1] / kDegAsProjPatBody - g[1], 360.0), 0.0, 1e-9);
    }
  }
}

// Sphere mode: directions below the horizontal are raised to it, so a nadir pattern rings the
// sphere where horizontal rays from the position meet it.
TEST_F(ProjBody, SphereProjectionRaisesDirectionsToTheHorizontal) {
  const double pos[3] = {kReAsProjPatBody + 700e3, 0, 0}, nadir[3] = {-1, 0, 0},
               xRef[3] = {0, 0, 1};
  Frame f(nadir, xRef);
  Outlines o;
  o.Circle(20 * kDegAsProjPatBody);
  const double rho = kReAsProjPatBody + 2000e3;
  Result res;
  QoErr err = 1;
  QoAsProjPatProject(nullptr, pos, f.m, nullptr, nullptr, o.list, nullptr, 1, rho, 0, 0, 1,
                     &res.list, err);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(res.Kinds(), std::vector<int32_t>{QO_AS_PROJ_SPHERE});
  ASSERT_EQ(res[0].count, 92);
  for (int k = 0; k < 92; ++k) {
    const double* x = Pt(res[0], k);
    EXPECT_NEAR(Mag(x), rho, 1e-6);
    EXPECT_NEAR(x[0], pos[0], 1e-6);  // horizontal from the position
  }
}

// Where the sphere cannot be reached along a ray the point is left out and the ring is split
// there; no point is made up.
TEST_F(ProjBody, UnreachableSpherePointsAreLeftOut) {
  const double p = kReAsProjPatBody + 700e3, pos[3] = {p, 0, 0}, t[3] = {0, 1, 0};
  const double xRef[3] = {0, 0, 1};
  // Looking 40 degrees off the zenith, rays from 10 to 70 degrees off it reach the sphere
  // below the sensor only within 45 degrees of the zenith; looking down, every ray is raised
  // to the horizontal, which never reaches a sphere below.
  struct {
    double rho, offNadir;
    int pieces;
  } cases[] = {{p * std::sqrt(0.5), 140, 1}, {0.5 * p, 40, 0}};
  for (const auto& c : cases) {
    double bore[3];
    Tilted(pos, t, c.offNadir * kDegAsProjPatBody, bore);
    Frame f(bore, xRef);
    Outlines o;
    o.Circle(30 * kDegAsProjPatBody);
    Result res;
    QoErr err = 1;
    QoAsProjPatProjectOnSphere(pos, f.m, c.rho, o.list, &res.list, err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(res.Count(), c.pieces) << c.rho;
    for (int i = 0; i < res.Count(); ++i) {
      const QoTAsProjPolyline& run = res[i];
      EXPECT_EQ(run.kind, QO_AS_PROJ_SPHERE);
      EXPECT_GT(run.count, 10);
      EXPECT_LT(run.count, 80);
      for (int k = 0; k < run.count; ++k) EXPECT_NEAR(Mag(Pt(run, k)), c.rho, 1e-6) << k;
    }
  }
}

}  // namespace
