// The globe views: against PROJ's ortho and nsper on a sphere (tools/make_globe_reference.py),
// and on the oblate Earth against the closed forms (dot products with the view axes, hidden
// where the surface faces away), in the body-fixed and the inertial systems.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsOblSph.h"
#include "astro/bodies/QoAsSphere.h"
#include "core/QoMMem.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaProj.h"

namespace {

constexpr double kD2RGxMaGlobe = M_PI / 180.0;
constexpr double kOmega = 7.2921159e-5;  // rad/s of the test body's turning

// A turning body for the inertial views: fixed-to-inertial is a rotation about z by kOmega t.
void TurnF2I(QoTAsCentBody*, double t, double* m, QoErr& err) {
  err = 0;
  double c = std::cos(kOmega * t), s = std::sin(kOmega * t);
  const double r[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  std::copy(r, r + 9, m);
}
void TurnI2F(QoTAsCentBody*, double t, double* m, QoErr& err) {
  err = 0;
  double c = std::cos(kOmega * t), s = std::sin(kOmega * t);
  const double r[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  std::copy(r, r + 9, m);
}

class Globe : public ::testing::Test {
 protected:
  void TearDown() override {
    QoErr e;
    for (QoTGxProjection* p : projs) {
      QoMMemFree(p->globe, e);
      delete p;
    }
    for (QoTAsCentBody* b : bodies) QoAsCbFree(b, e);
  }
  QoTAsCentBody* Sphere() {
    QoErr e;
    bodies.push_back(QoAsSphereCreateBody("Sph", nullptr, 3.986e14, 6378137.0, e));
    return bodies.back();
  }
  QoTAsCentBody* Earth(bool turning = false) {
    QoErr e;
    QoTAsCentBody* cb =
        QoAsOblSphCreateBody("Obl", nullptr, 3.986004418e14, 6378137.0, 1 / 298.257223563, e);
    if (turning) {
      cb->FuncTable->slot[20] = QoAsCbAnyFn(TurnF2I);
      cb->FuncTable->slot[24] = QoAsCbAnyFn(TurnI2F);
    }
    bodies.push_back(cb);
    return cb;
  }
  QoTGxProjection* View(QoTAsCentBody* cb, int32_t code, double lat0, double lon0, double h,
                        double fovDeg, int32_t cs = QO_GX_CS_ECF, double time = 0) {
    auto* p = new QoTGxProjection{};
    p->code = code, p->centerLat = lat0, p->centerLon = lon0, p->altitude = h,
    p->fov = fovDeg * kD2RGxMaGlobe;
    p->coordSys = cs, p->body = cb;
    projs.push_back(p);
    EXPECT_EQ(QoGxProjUpdateGlobeView(p, time, 1, 0), 0u);
    return p;
  }
  static void Fixed(QoTAsCentBody* cb, double lat, double lon, double* pos) {
    const double lla[3] = {lat * kD2RGxMaGlobe, lon * kD2RGxMaGlobe, 0};
    QoErr e = 0;
    QoAsCb1PtLLAToCart(cb, lla, nullptr, pos, nullptr, e);
  }
  std::vector<QoTAsCentBody*> bodies;
  std::vector<QoTGxProjection*> projs;
};

TEST_F(Globe, AgainstProjOnASphere) {
  QoTAsCentBody* cb = Sphere();
  std::ifstream f(PYX_TEST_DATA_DIR "/maps/globe_reference.txt");
  std::string line;
  int rows = 0, seen = 0, back = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    int code, visible;
    double lat0, lon0, h, fov, lat, lon, x, y;
    s >> code >> lat0 >> lon0 >> h >> fov >> lat >> lon >> visible >> x >> y;
    QoTGxProjection* p = View(cb, code, lat0, lon0, h, fov);
    double px = lon, py = lat;
    int32_t n = 1;
    QoGxProjectLatLon(&px, &py, &n, p);
    ++rows;
    ASSERT_EQ(n, visible) << line;
    if (!visible) continue;
    EXPECT_NEAR(px, x, 1e-9) << line;
    EXPECT_NEAR(py, y, 1e-9) << line;
    // back through the line of sight
    double ix = x, iy = y;
    ASSERT_EQ(QoGxUnprojectXY(&ix, &iy, 1, p), 0u) << line;
    EXPECT_NEAR(iy, lat, 1e-6) << line;
    if (std::fabs(lat) < 89.5) {
      EXPECT_LT(std::fabs(std::remainder(ix - lon, 360.0)), 1e-6) << line;
    }
    ++seen;
    QoErr e;
    QoMMemFree(p->globe, e);
    p->globe = nullptr;
  }
  for (QoTGxProjection* p : projs) back += p->globe ? 1 : 0;
  EXPECT_GT(rows, 1000);
  EXPECT_GT(seen, 350);
  EXPECT_GT(back, 300);  // the far side is there too
}

// The closed forms on the oblate Earth: x = s e.p / w, y = s n.p / w with e, n, u the axes of
// the viewpoint's spherical direction, w = 1 (ORTHOGRAPHIC) or (D - u.p) / h (PERSPECTIVE);
// a surface point is visible where its normal faces the viewer.
TEST_F(Globe, ClosedFormsOnTheOblateEarth) {
  QoTAsCentBody* cb = Earth();
  struct Case {
    int32_t code;
    double lat0, lon0, h, fov;
  } views[] = {{5, 0, 0, 63621860, 35},
               {5, 40, -75, 63621860, 35},
               {8, 40, -75, 63621860, 35},
               {8, -30, 150, 2000000, 100},
               {8, 80, 10, 35786000, 20}};
  int checked = 0, hidden = 0;
  for (const Case& v : views) {
    QoTGxProjection* p = View(cb, v.code, v.lat0, v.lon0, v.h, v.fov);
    double vp[3];
    const double lla[3] = {v.lat0 * kD2RGxMaGlobe, v.lon0 * kD2RGxMaGlobe, v.h};
    QoErr e = 0;
    QoAsCb1PtLLAToCart(cb, lla, nullptr, vp, nullptr, e);
    double lv = std::atan2(vp[1], vp[0]), pv = std::atan2(vp[2], std::hypot(vp[0], vp[1]));
    const double east[3] = {-std::sin(lv), std::cos(lv), 0};
    const double north[3] = {-std::cos(lv) * std::sin(pv), -std::sin(lv) * std::sin(pv),
                             std::cos(pv)};
    const double up[3] = {std::cos(lv) * std::cos(pv), std::sin(lv) * std::cos(pv), std::sin(pv)};
    double R = QoAsCbRadiusDetic(cb, v.lat0 * kD2RGxMaGlobe, v.lon0 * kD2RGxMaGlobe, e);
    double s = v.code == 5 ? 180.0 / 2e7 : 90.0 / (v.h * std::tan(v.fov * kD2RGxMaGlobe / 2));
    for (double lat = -85; lat <= 85; lat += 17)
      for (double lon = -175; lon < 180; lon += 25) {
        double pt[3];
        Fixed(cb, lat, lon, pt);
        double nrm[3];
        QoAsCbSurfNormDetic(cb, lat * kD2RGxMaGlobe, lon * kD2RGxMaGlobe, nrm, e);
        double look[3];
        for (int i = 0; i < 3; ++i) look[i] = v.code == 5 ? up[i] : vp[i] - pt[i];
        double facing = (nrm[0] * look[0] + nrm[1] * look[1] + nrm[2] * look[2]) /
                        std::sqrt(look[0] * look[0] + look[1] * look[1] + look[2] * look[2]);
        if (std::fabs(facing) < 0.01) continue;  // at the limb the tolerances decide
        double x, y;
        int32_t vis = QoGxProjGlobePoint(p, 1, pt, 0, &x, &y);
        ASSERT_EQ(vis, facing > 0 ? 1 : 0) << v.code << " " << v.lat0 << " " << lat << " " << lon;
        if (!vis) {
          ++hidden;
          continue;
        }
        double ep = east[0] * pt[0] + east[1] * pt[1] + east[2] * pt[2];
        double np = north[0] * pt[0] + north[1] * pt[1] + north[2] * pt[2];
        double up_ = up[0] * pt[0] + up[1] * pt[1] + up[2] * pt[2];
        double w = v.code == 5 ? 1.0 : (v.h + R - up_) / v.h;
        EXPECT_NEAR(x, s * ep / w, 1e-9);
        EXPECT_NEAR(y, s * np / w, 1e-9);
        ++checked;
      }
  }
  EXPECT_GT(checked, 150);
  EXPECT_GT(hidden, 150);
}

// The inverse on plain spheroids meets the surface in closed form; a body with other
// functions in its table is taken through them. Both answer alike: screen points back to the
// surface points they show (ECF and ECI, ORTHOGRAPHIC and PERSPECTIVE), and over a grid that
// runs past the horizon the closed forms hit and miss where the table's functions do.
int g_tableCalls = 0;
int32_t CountedIntersect(QoTAsCentBody* cb, const double* p, const double* d, double* np,
                         double* fp, double* nt, double* ft, QoErr& err) {
  ++g_tableCalls;
  return (cb->ShapeCode == QO_AS_SHAPE_SPHERE ? SphIntersect : OblIntersect)(cb, p, d, np, fp, nt,
                                                                             ft, err);
}
void CountedCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, double* lla,
                      double* rates, QoErr& err) {
  (cb->ShapeCode == QO_AS_SHAPE_SPHERE ? Sph1PtCartToLLA : Obl1PtCartToLLA)(cb, pos, vel, lla,
                                                                            rates, err);
}

TEST_F(Globe, InverseInClosedFormAndThroughTheTable) {
  struct Case {
    int32_t code;
    double lat0, lon0, h, fov;
    int32_t cs;
  } views[] = {{5, 40, -75, 63621860, 35, QO_GX_CS_ECF},  {8, 40, -75, 63621860, 35, QO_GX_CS_ECF},
               {8, -30, 150, 2000000, 100, QO_GX_CS_ECF}, {8, 80, 10, 35786000, 20, QO_GX_CS_ECF},
               {5, 0, 0, 63621860, 35, QO_GX_CS_ECI},     {8, 25, 60, 35786000, 20, QO_GX_CS_ECI}};
  int trips = 0, hits = 0, misses = 0;
  for (bool oblate : {true, false}) {
    QoTAsCentBody* plain = oblate ? Earth(true) : Sphere();
    QoTAsCentBody* tabled = oblate ? Earth(true) : Sphere();
    tabled->FuncTable->slot[QO_AS_SLOT_INTERSECT] = QoAsCbAnyFn(CountedIntersect);
    tabled->FuncTable->slot[QO_AS_SLOT_1PT_CART_TO_LLA] = QoAsCbAnyFn(CountedCartToLLA);
    for (const Case& v : views) {
      const double t = v.cs == QO_GX_CS_ECI && oblate ? 3600.0 : 0.0;
      QoTGxProjection* p = View(plain, v.code, v.lat0, v.lon0, v.h, v.fov, v.cs);
      QoTGxProjection* q = View(tabled, v.code, v.lat0, v.lon0, v.h, v.fov, v.cs);
      ASSERT_EQ(QoGxProjUpdateGlobeView(p, t, 0, 0), 0u);
      ASSERT_EQ(QoGxProjUpdateGlobeView(q, t, 0, 0), 0u);
      const std::string what = std::to_string(v.code) + (oblate ? " oblate " : " sphere ") +
                               std::to_string(v.lat0) + " " + std::to_string(v.cs);
      // there and back; on the spheroid the PERSPECTIVE projection looks from R + h along the
      // viewpoint's direction while the line of sight starts at the viewpoint (h above the
      // ground along its normal), metres apart, which near the limb moves the way back by up
      // to about 1e-3 deg: there it is only held well inside the 0.19 deg between geodetic
      // and geocentric latitudes
      const double tol = v.code == 8 && oblate ? 0.01 : 1e-9;
      for (double lat = -88; lat <= 88; lat += 8)
        for (double lon = -178; lon < 180; lon += 11) {
          double pt[3], nrm[3];
          QoErr e = 0;
          Fixed(plain, lat, lon, pt);
          QoAsCbSurfNormDetic(plain, lat * kD2RGxMaGlobe, lon * kD2RGxMaGlobe, nrm, e);
          double x, y;
          if (!QoGxProjGlobePoint(p, 1, pt, 0, &x, &y)) continue;
          const double* vp = p->globe->viewpoint;
          double look[3];
          for (int i = 0; i < 3; ++i) look[i] = v.code == 5 ? vp[i] : vp[i] - pt[i];
          const double facing =
              (nrm[0] * look[0] + nrm[1] * look[1] + nrm[2] * look[2]) /
              std::sqrt(look[0] * look[0] + look[1] * look[1] + look[2] * look[2]);
          if (facing < 0.01) continue;  // at the limb the tolerances decide
          double ix = x, iy = y;
          ASSERT_EQ(QoGxUnprojectXY(&ix, &iy, 1, p), 0u) << what << " " << lat << " " << lon;
          EXPECT_NEAR(iy, lat, tol) << what << " " << lat << " " << lon;
          EXPECT_LT(std::fabs(std::remainder(ix - lon, 360.0)), tol)
              << what << " " << lat << " " << lon;
          ++trips;
        }
      // forward, with the points past the limb hidden alike
      std::vector<double> fx, fy;
      for (double lat = -89.5; lat <= 89.5; lat += 3)
        for (double lon = -179.5; lon < 180; lon += 3) fx.push_back(lon), fy.push_back(lat);
      std::vector<double> gx = fx, gy = fy;
      int32_t nf = int32_t(fx.size()), ng = nf;
      const int calls = g_tableCalls;
      QoGxProjectLatLon(fx.data(), fy.data(), &nf, p);
      QoGxProjectLatLon(gx.data(), gy.data(), &ng, q);
      EXPECT_EQ(g_tableCalls - calls, int(gx.size())) << what;
      ASSERT_EQ(nf, ng) << what;
      int shown = 0;
      for (int32_t k = 0; k < nf; ++k) {
        ASSERT_EQ(fx[size_t(k)] == QO_GX_BREAK, gx[size_t(k)] == QO_GX_BREAK) << what << " " << k;
        EXPECT_NEAR(fx[size_t(k)], gx[size_t(k)], 1e-12) << what << " " << k;
        EXPECT_NEAR(fy[size_t(k)], gy[size_t(k)], 1e-12) << what << " " << k;
        shown += fx[size_t(k)] != QO_GX_BREAK;
      }
      EXPECT_GT(shown, 100) << what;
      EXPECT_LT(shown, int(gx.size()) * 3 / 4) << what;
      // a grid across the disc and past it, both ways
      std::vector<double> x, y;
      QoGxMaOutline(p, x, y);
      double r = 0;
      for (size_t i = 0; i < x.size(); ++i) r = std::max(r, std::hypot(x[i], y[i]));
      ASSERT_GT(r, 0) << what;
      std::vector<double> ax, ay;
      for (int i = -20; i <= 20; ++i)
        for (int j = -20; j <= 20; ++j)
          ax.push_back(1.2 * r * i / 20.3), ay.push_back(1.2 * r * j / 19.7);
      std::vector<double> bx = ax, by = ay;
      const int before = g_tableCalls;
      QoGxUnprojectXY(ax.data(), ay.data(), int32_t(ax.size()), p);
      QoGxUnprojectXY(bx.data(), by.data(), int32_t(bx.size()), q);
      EXPECT_EQ(g_tableCalls - before, int(bx.size())) << what;
      for (size_t k = 0; k < ax.size(); ++k) {
        const bool missA = ax[k] == 0 && ay[k] == 0, missB = bx[k] == 0 && by[k] == 0;
        ASSERT_EQ(missA, missB) << what << " " << k;
        if (missA) {
          ++misses;
          continue;
        }
        EXPECT_NEAR(ay[k], by[k], 1e-9) << what << " " << k;
        if (std::fabs(by[k]) < 89.999) {
          EXPECT_LT(std::fabs(std::remainder(ax[k] - bx[k], 360.0)), 1e-9) << what << " " << k;
        }
        ++hits;
      }
    }
  }
  EXPECT_GT(trips, 1000);
  EXPECT_GT(hits, 5000);
  EXPECT_GT(misses, 1000);
}

// In ECI the view stays put in the inertial frame while the body turns under it: at time t a
// body-fixed point shows where the ECF view shows the point turned by omega t; inertial input
// goes through the epoch frame.
TEST_F(Globe, InertialViewsTurnWithTheBody) {
  QoTAsCentBody* cb = Earth(true);
  const double t = 3600.0, turn = kOmega * t / kD2RGxMaGlobe;
  for (int32_t code : {5, 8}) {
    QoTGxProjection* eci = View(cb, code, 30, 10, 63621860, 35, QO_GX_CS_ECI, 0);
    ASSERT_EQ(QoGxProjUpdateGlobeView(eci, t, 0, 0), 0u);
    QoTGxProjection* trueEci = View(cb, code, 30, 10, 63621860, 35, 2, t);
    QoTGxProjection* ecf = View(cb, code, 30, 10, 63621860, 35, QO_GX_CS_ECF, t);
    for (double lon : {-20.0, 0.0, 15.0, 40.0}) {
      double pt[3], turned[3], x, y, xr, yr, x2, y2;
      Fixed(cb, 25, lon, pt);
      Fixed(cb, 25, lon + turn, turned);
      ASSERT_EQ(QoGxProjGlobePoint(eci, 1, pt, 0, &x, &y), 1);
      ASSERT_EQ(QoGxProjGlobePoint(ecf, 1, turned, 0, &xr, &yr), 1);
      EXPECT_NEAR(x, xr, 1e-9);
      EXPECT_NEAR(y, yr, 1e-9);
      ASSERT_EQ(QoGxProjGlobePoint(trueEci, 1, pt, 0, &x2, &y2), 1);
      EXPECT_NEAR(x2, x, 1e-12);
      // the inertial position of the point: the ECI view takes it as it is (the epoch frame is
      // the inertial one here), the ECF view turns it back into the body at the view time
      double F[9], inert[3];
      QoErr e = 0;
      TurnF2I(cb, t, F, e);
      for (int i = 0; i < 3; ++i)
        inert[i] = F[3 * i] * pt[0] + F[3 * i + 1] * pt[1] + F[3 * i + 2] * pt[2];
      ASSERT_EQ(QoGxProjGlobePoint(eci, 1, inert, 1, &x2, &y2), 1);
      EXPECT_NEAR(x2, x, 1e-9);
      EXPECT_NEAR(y2, y, 1e-9);
      double xf, yf, xp, yp;
      ASSERT_EQ(QoGxProjGlobePoint(ecf, 1, inert, 1, &xf, &yf), 1);
      ASSERT_EQ(QoGxProjGlobePoint(ecf, 1, pt, 0, &xp, &yp), 1);
      EXPECT_NEAR(xf, xp, 1e-9);
      EXPECT_NEAR(yf, yp, 1e-9);
    }
  }
}

// The horizon: 121 points in order round a circle on a sphere (ORTHOGRAPHIC: radius
// R 180 / 2e7; PERSPECTIVE: s R h / sqrt(D^2 - R^2)); a line of sight past it misses.
TEST_F(Globe, HorizonOutlineAndMisses) {
  QoTAsCentBody* cb = Sphere();
  const double R = 6378137.0;
  for (int32_t code : {5, 8}) {
    const double h = code == 5 ? 63621860.0 : 2000000.0, fov = 120;
    QoTGxProjection* p = View(cb, code, 35, -100, h, fov);
    std::vector<double> x, y;
    QoGxMaOutline(p, x, y);
    ASSERT_EQ(x.size(), 121u);
    EXPECT_EQ(x.front(), x.back());
    EXPECT_EQ(y.front(), y.back());
    const double D = R + h, s = 90.0 / (h * std::tan(fov * kD2RGxMaGlobe / 2));
    const double r = code == 5 ? R * 180 / 2e7 : s * R * h / std::sqrt(D * D - R * R);
    for (size_t i = 0; i < x.size(); ++i) {
      EXPECT_NEAR(std::hypot(x[i], y[i]), r, 1e-9 * r) << code << " " << i;
      if (i) {
        EXPECT_LT(std::hypot(x[i] - x[i - 1], y[i] - y[i - 1]), 2 * M_PI * r / 120 * 1.01)
            << code << " " << i;
      }
    }
    double mx = 1.2 * r, my = 0.1 * r, cx = 0.5 * r, cy = -0.3 * r;
    EXPECT_EQ(QoGxUnprojectXY(&mx, &my, 1, p), 10003u);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(my, 0.0);
    EXPECT_EQ(QoGxUnprojectXY(&cx, &cy, 1, p), 0u);
  }
}

// A line over the far side keeps its visible runs with one break between them; without the
// view data nothing shows; copies of the attributes do not share it, and freeing them frees it.
TEST_F(Globe, HiddenRunsAndViewData) {
  QoTAsCentBody* cb = Sphere();
  QoTGxProjection* p = View(cb, QO_GX_PROJ_ORTHO, 0, 0, 63621860, 35);
  std::vector<double> lon = {-60, -30, 120, 150, 170, 30, 60, -170}, lat(lon.size(), 10.0);
  int32_t n = int32_t(lon.size());
  QoGxProjectLatLon(lon.data(), lat.data(), &n, p);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(lon[2], QO_GX_BREAK);
  EXPECT_EQ(lat[2], QO_GX_BREAK);
  EXPECT_NE(lon[3], QO_GX_BREAK);
  EXPECT_NE(lon[4], QO_GX_BREAK);

  QoTGxProjection bare = *p;
  bare.globe = nullptr;
  double pt[3] = {6378137.0, 0, 0}, x, y;
  EXPECT_EQ(QoGxProjGlobePoint(&bare, 1, pt, 0, &x, &y), 0);
  EXPECT_EQ(QoGxProjGlobePoint(p, 1, pt, 0, &x, &y), 1);

  QoErr e;
  QoTGxMapAttributes* a = QoGxMapAttrCopy(nullptr, e);
  a->proj = *p;
  a->proj.globe = nullptr;
  ASSERT_EQ(QoGxProjUpdateGlobeView(&a->proj, 0, 1, 0), 0u);
  QoTGxMapAttributes* b = QoGxMapAttrCopy(a, e);
  EXPECT_NE(a->proj.globe, nullptr);
  EXPECT_EQ(b->proj.globe, nullptr);
  QoGxMapAttrFree(b, e);
  QoGxMapAttrFree(a, e);  // the leak checker sees the view data go
  QoTGxProjection flat{};
  flat.code = QO_GX_PROJ_EQCYL;
  EXPECT_EQ(QoGxProjUpdateGlobeView(&flat, 0, 1, 0), QO_GX_ERR);
}

// The animation's update: a new view is made once with its outline (121 points) in the
// globe segment; in ECF it keeps time 0, in ECI it follows the animation time.
TEST_F(Globe, MapWindowsFollowTheAnimation) {
  QoErr e;
  QoGxMaProjInstall();
  QoTGxMapEntry* m = QoGxMapAdd(0, 77, e);
  ASSERT_NE(m, nullptr);
  QoTGxProjection& p = m->gfx->attr->proj;
  p.code = QO_GX_PROJ_ORTHO;
  p.body = Earth(true);
  p.coordSys = QO_GX_CS_ECF;
  QoGxMapsUpdateGlobeViews(600, 1, e);
  EXPECT_EQ(e, 0u);
  ASSERT_NE(p.globe, nullptr);
  EXPECT_EQ(p.globe->time, 0.0);
  QoTGxSegment* seg = QoGxSegFind(m->window, p.globe->segId);
  ASSERT_NE(seg, nullptr);
  EXPECT_FALSE(seg->isStatic);
  int outline = 0;
  for (QoTGxElement* el = seg->elements ? seg->elements->first : nullptr; el; el = el->next)
    if (el->type == QO_GX_GPLN) outline += static_cast<QoTGxPolyRec*>(el->data)->count;
  EXPECT_EQ(outline, 121);
  p.coordSys = QO_GX_CS_ECI;
  QoGxMapsUpdateGlobeViews(1200, 1, e);
  EXPECT_EQ(p.globe->time, 1200.0);
  QoGxMapRemove(m, e);
  QoGxMapSystemFree(e);
  QoGxDeviceFree(e);
}

}  // namespace
