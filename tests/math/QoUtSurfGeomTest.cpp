#include <gtest/gtest.h>

#include <cmath>

#include "math/QoUtSurfGeom.h"

namespace {

// The three surfaces as one sphere of radius 2 so that every routine can be
// checked against the same closed forms.
using Intersect = int32_t (*)(const double*, const double*, double*, double*, double*, double*,
                              QoErr&);
int32_t Sph(const double* p, const double* d, double* a, double* b, double* ta, double* tb,
            QoErr& e) {
  return QoUtSphGeomLineIntersect(p, d, 2, a, b, ta, tb, e);
}
int32_t Tri(const double* p, const double* d, double* a, double* b, double* ta, double* tb,
            QoErr& e) {
  return QoUtTriEllpsLineIntersect(p, d, 2, 2, 2, a, b, ta, tb, e);
}
int32_t Obl(const double* p, const double* d, double* a, double* b, double* ta, double* tb,
            QoErr& e) {
  return QoUtOblGeomLineIntersect(p, d, 2, 0, a, b, ta, tb, e);
}

TEST(LineIntersect, CommonCasesOnEverySurface) {
  for (Intersect f : {Sph, Tri, Obl}) {
    double p[3] = {-5, 0, 0}, d[3] = {2, 0, 0}, np[3], fp[3], tn = 0, tf = 0;
    QoErr err = 9;
    EXPECT_EQ(f(p, d, np, fp, &tn, &tf, err), 1);
    EXPECT_EQ(err, 0u);
    EXPECT_NEAR(tn, 1.5, 1e-12);
    EXPECT_NEAR(tf, 3.5, 1e-12);
    EXPECT_NEAR(np[0], -2, 1e-12);
    EXPECT_NEAR(fp[0], 2, 1e-12);
    // pointing away: behind, no error
    double away[3] = {-1, 0, 0};
    EXPECT_EQ(f(p, away, np, fp, &tn, &tf, err), 0);
    EXPECT_EQ(err, 0u);
    // missing
    double up[3] = {-5, 3, 0};
    EXPECT_EQ(f(up, d, nullptr, nullptr, nullptr, nullptr, err), 0);
    // grazing: two equal roots
    double g[3] = {-5, 2, 0};
    EXPECT_EQ(f(g, d, np, fp, &tn, &tf, err), 1);
    EXPECT_NEAR(tn, tf, 1e-6);
    // from inside: near root closer to zero, negative here
    double in[3] = {1, 0, 0};
    EXPECT_EQ(f(in, d, np, fp, &tn, &tf, err), 1);
    EXPECT_NEAR(tn, 0.5, 1e-12);
    EXPECT_NEAR(tf, -1.5, 1e-12);
    double in2[3] = {-1, 0, 0};
    EXPECT_EQ(f(in2, d, np, fp, &tn, &tf, err), 1);
    EXPECT_NEAR(tn, -0.5, 1e-12);
    // errors: null point before anything, then a zero direction
    double zero[3] = {0, 0, 0};
    EXPECT_EQ(f(nullptr, zero, np, fp, &tn, &tf, err), 0);
    EXPECT_EQ(err, 3u);
    EXPECT_EQ(f(p, zero, np, fp, &tn, &tf, err), 0);
    EXPECT_EQ(err, 6u);
  }
}

TEST(LineIntersect, EllipsoidAndSpheroidAxes) {
  QoErr err = 0;
  double tn = 0, tf = 0, np[3];
  // along each axis the surface is met at its semi-axis
  const double axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const double semi[3] = {3, 2, 1};
  for (int k = 0; k < 3; ++k) {
    double p[3] = {-10 * axes[k][0], -10 * axes[k][1], -10 * axes[k][2]};
    EXPECT_EQ(QoUtTriEllpsLineIntersect(p, axes[k], 3, 2, 1, np, nullptr, &tn, &tf, err), 1);
    EXPECT_NEAR(tn, 10 - semi[k], 1e-12) << k;
  }
  // spheroid: equator at R, pole at R (1 - f)
  double pz[3] = {0, 0, 10}, dz[3] = {0, 0, -1};
  EXPECT_EQ(
      QoUtOblGeomLineIntersect(pz, dz, 6378.137, 1 / 298.257223563, np, nullptr, &tn, &tf, err), 1);
  EXPECT_NEAR(np[2], 6378.137 * (1 - 1 / 298.257223563), 1e-9);
  double px[3] = {1e4, 0, 0}, dx[3] = {-1, 0, 0};
  QoUtOblGeomLineIntersect(px, dx, 6378.137, 1 / 298.257223563, np, nullptr, &tn, &tf, err);
  EXPECT_NEAR(np[0], 6378.137, 1e-9);
  // an oblique line: the point found lies on the spheroid
  double po[3] = {7000, -3000, 4000}, d0[3] = {-0.8, 0.3, -0.4};
  double R = 6378.137, f = 1 / 298.257223563, b = R * (1 - f);
  ASSERT_EQ(QoUtOblGeomLineIntersect(po, d0, R, f, np, nullptr, &tn, &tf, err), 1);
  EXPECT_NEAR((np[0] * np[0] + np[1] * np[1]) / (R * R) + np[2] * np[2] / (b * b), 1.0, 1e-12);
  ASSERT_EQ(QoUtTriEllpsLineIntersect(po, d0, 7000, 6000, 5000, np, nullptr, &tn, &tf, err), 1);
  EXPECT_NEAR(np[0] * np[0] / 49e6 + np[1] * np[1] / 36e6 + np[2] * np[2] / 25e6, 1.0, 1e-12);
}

TEST(Tangent, SphereUnitFromTwo) {
  double p[3] = {2, 0, 0}, n[3] = {0, 1, 0}, a[3], b[3];
  QoErr err = 9;
  QoUtSphGeomTangent(p, n, 1, a, b, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(a[0], 0.5, 1e-12);
  EXPECT_NEAR(a[1], 0, 1e-12);
  EXPECT_NEAR(a[2], std::sqrt(3.0) / 2, 1e-12);  // the positive side of p x n
  EXPECT_NEAR(b[0], 0.5, 1e-12);
  EXPECT_NEAR(b[2], -std::sqrt(3.0) / 2, 1e-12);
  // the spheroid with f = 0 agrees and orders the same way
  QoUtOblGeomTangent(p, n, 1, 0, a, b, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(a[2], std::sqrt(3.0) / 2, 1e-12);
  // the ellipsoid finds the same pair, in the order computed
  QoUtTriEllpsTangent(p, n, 1, 1, 1, a, b, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(std::fabs(a[2]), std::sqrt(3.0) / 2, 1e-12);
  EXPECT_NEAR(a[2], -b[2], 1e-12);
  // the second output is optional
  QoUtSphGeomTangent(p, n, 1, a, nullptr, err);
  EXPECT_EQ(err, 0u);
}

TEST(Tangent, PointsLieOnTheSurfaceAndInThePlane) {
  double p[3] = {9000, 2000, 5000}, n[3] = {0.2, -0.9, 0.3}, a[3], b[3];
  const double A = 7000, B = 6000, C = 5000;
  QoErr err = 0;
  QoUtTriEllpsTangent(p, n, A, B, C, a, b, err);
  ASSERT_EQ(err, 0u);
  for (const double* x : {a, b}) {
    EXPECT_NEAR(x[0] * x[0] / (A * A) + x[1] * x[1] / (B * B) + x[2] * x[2] / (C * C), 1, 1e-12);
    EXPECT_NEAR(x[0] * n[0] + x[1] * n[1] + x[2] * n[2], 0, 1e-8);
    // the tangent plane at x passes through p: sum x_i p_i / s_i^2 = 1
    EXPECT_NEAR(x[0] * p[0] / (A * A) + x[1] * p[1] / (B * B) + x[2] * p[2] / (C * C), 1, 1e-12);
  }
}

TEST(Tangent, Errors) {
  double inside[3] = {0.5, 0, 0}, n[3] = {0, 1, 0}, a[3] = {7, 7, 7}, b[3] = {7, 7, 7};
  QoErr err = 0;
  QoUtSphGeomTangent(inside, n, 1, a, b, err);
  EXPECT_EQ(err, 5u);
  EXPECT_EQ(a[0], 7.0);
  EXPECT_EQ(b[0], 7.0);
  QoUtOblGeomTangent(inside, n, 1, 0.1, a, b, err);
  EXPECT_EQ(err, 5u);
  QoUtTriEllpsTangent(inside, n, 1, 2, 3, a, b, err);
  EXPECT_EQ(err, 5u);
  double p[3] = {2, 0, 0}, z[3] = {0, 0, 0};
  QoUtSphGeomTangent(nullptr, n, 1, a, b, err);
  EXPECT_EQ(err, 3u);
  // the sphere checks its output before the lengths, the others after
  QoUtSphGeomTangent(p, z, 1, nullptr, b, err);
  EXPECT_EQ(err, 4u);
  QoUtTriEllpsTangent(p, z, 1, 1, 1, nullptr, b, err);
  EXPECT_EQ(err, 6u);
  QoUtOblGeomTangent(p, z, 1, 0, nullptr, b, err);
  EXPECT_EQ(err, 6u);
  QoUtSphGeomTangent(p, z, 1, a, b, err);
  EXPECT_EQ(err, 6u);
}

TEST(SphericalTrig, LongitudesAndCentralAngle) {
  EXPECT_NEAR(QoUtSphGeomLonDiff(170, -170), 20 * M_PI / 180, 1e-15);
  EXPECT_NEAR(QoUtSphGeomLonDiff(-170, 170), 20 * M_PI / 180, 1e-15);
  EXPECT_NEAR(QoUtSphGeomLonDiff(10, -20), 30 * M_PI / 180, 1e-15);
  EXPECT_NEAR(QoUtSphGeomLonDiff(0, 90), M_PI / 2, 1e-15);
  EXPECT_NEAR(QoUtSphGeomCentralAngle(0, 0, 90, 0), M_PI / 2, 1e-15);
  EXPECT_NEAR(QoUtSphGeomCentralAngle(0, 90, 123, 0), M_PI / 2, 1e-15);
  EXPECT_NEAR(QoUtSphGeomCentralAngle(170, 0, -170, 0), 20 * M_PI / 180, 1e-15);
  EXPECT_NEAR(QoUtSphGeomAsinRatio(2, 1), M_PI / 6, 1e-15);
  EXPECT_NEAR(QoUtSphGeomAsinRatio(1, 2), M_PI / 2, 0);  // guarded
}

TEST(SphericalTrig, DestinationAndAzimuthAgree) {
  const double d2r = M_PI / 180;
  // due north along a meridian, due east along the equator
  double start[2] = {0, 0}, lat = 0, lon = 0;
  QoUtSphGeomDestination(start, 0, 30 * d2r, &lat, &lon);
  EXPECT_NEAR(lat, 30 * d2r, 1e-15);
  EXPECT_NEAR(lon, 0, 1e-15);
  QoUtSphGeomDestination(start, M_PI / 2, 30 * d2r, &lat, &lon);
  EXPECT_NEAR(lat, 0, 1e-15);
  EXPECT_NEAR(lon, 30 * d2r, 1e-15);
  // every quadrant, both hemispheres: the azimuth back to the destination is the one we left on
  for (double lat0 : {-60.0, -30.0, 0.0, 30.0, 60.0})
    for (double az : {10.0, 80.0, 95.0, 170.0, 190.0, 265.0, 275.0, 350.0}) {
      double a[2] = {lat0 * d2r, 20 * d2r}, b[2];
      QoUtSphGeomDestination(a, az * d2r, 25 * d2r, &b[0], &b[1]);
      QoErr err = 9;
      EXPECT_NEAR(QoUtSphGeomAzimuth(a, b, err), az * d2r, 1e-12) << lat0 << " " << az;
      EXPECT_EQ(err, 0u);
    }
  double a[2] = {0.1, 0.2}, opp[2] = {-0.1, 0.2 + M_PI};
  QoErr err = 0;
  EXPECT_EQ(QoUtSphGeomAzimuth(a, a, err), 0.0);
  EXPECT_EQ(err, QO_ERR_SAME_PLACE);
  QoUtSphGeomAzimuth(a, opp, err);
  EXPECT_EQ(err, 6u);
}

}  // namespace
