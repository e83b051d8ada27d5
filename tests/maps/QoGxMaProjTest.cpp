// The flat map projections against PROJ (tools/make_map_projection_reference.py), their edge
// cases, outlines, and the cutting of polylines at the back meridian and the poles.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "maps/QoGxMaProj.h"

namespace {

QoTGxProjection Proj(int32_t code, double lat0 = 0, double lon0 = 0) {
  QoTGxProjection p{};
  p.code = code, p.centerLat = lat0, p.centerLon = lon0;
  return p;
}

double LonDiff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return std::fabs(d);
}

TEST(MapProjection, ForwardAndInverseAgainstProj) {
  std::ifstream f(PYX_TEST_DATA_DIR "/maps/projection_reference.txt");
  std::string line;
  int rows = 0, inverses = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    int code;
    double lat0, lon0, lat, lon, x, y;
    s >> code >> lat0 >> lon0 >> lat >> lon >> x >> y;
    QoTGxProjection p = Proj(code, lat0, lon0);
    double px = lon, py = lat;
    int32_t n = 1;
    QoGxProjectLatLon(&px, &py, &n, &p);
    ASSERT_EQ(n, 1) << line;
    // PROJ stops MOLLWEIDE's iteration at 1e-7 rad, which near the poles leaves it some 1e-8
    // map units short; ours is held to the equation itself below
    double tol = code == QO_GX_PROJ_MOLLWEIDE ? 2e-7 : 1e-9;
    EXPECT_NEAR(px, x, tol) << line;
    EXPECT_NEAR(py, y, tol) << line;
    ++rows;
    // back, where the map holds the point (MERCATOR ends at |y| = 90)
    if (code == QO_GX_PROJ_MERCATOR && std::fabs(y) > 90) continue;
    double ix = x, iy = y;
    ASSERT_EQ(QoGxUnprojectXY(&ix, &iy, 1, &p), 0u) << line;
    EXPECT_NEAR(iy, lat, 1e-6) << line;
    if (std::fabs(lat) < 89.0) {
      EXPECT_LT(LonDiff(ix, lon), 1e-6) << line;
    }
    ++inverses;
  }
  EXPECT_GT(rows, 2000);
  EXPECT_GT(inverses, 1900);
}

TEST(MapProjection, EdgeCases) {
  struct Case {
    const char* what;
    int32_t code;
    double lat0, lon0, lat, lon, x, y, tol;
  } cases[] = {
      {"centre 170, lon -170", QO_GX_PROJ_EQCYL, 0, 170, 0, -170, 20, 0, 1e-12},
      {"centre 170, lon -10", QO_GX_PROJ_EQCYL, 0, 170, 0, -10, 180, 0, 1e-12},
      {"Mercator 85", QO_GX_PROJ_MERCATOR, 0, 0, 85, 0, 0,
       35 * std::log(std::tan(87.5 * M_PI / 180)), 1e-12},
      {"Mollweide centre", QO_GX_PROJ_MOLLWEIDE, 0, 0, 0, 0, 0, 0, 1e-15},
      {"Mollweide pole", QO_GX_PROJ_MOLLWEIDE, 0, 0, 90, 50, 0, 87.6812408671319, 1e-12},
      {"azimuthal centre", QO_GX_PROJ_AZEQ, 40, 20, 40, 20, 0, 0, 1e-12},
  };
  for (const Case& c : cases) {
    QoTGxProjection p = Proj(c.code, c.lat0, c.lon0);
    double x = c.lon, y = c.lat;
    int32_t n = 1;
    QoGxProjectLatLon(&x, &y, &n, &p);
    EXPECT_NEAR(x, c.x, c.tol) << c.what;
    EXPECT_NEAR(y, c.y, c.tol) << c.what;
  }
  EXPECT_NEAR(35 * std::log(std::tan(87.5 * M_PI / 180)), 109.6, 0.05);
  QoTGxProjection merc = Proj(QO_GX_PROJ_MERCATOR);
  double x = 10, y = 95;
  EXPECT_EQ(QoGxUnprojectXY(&x, &y, 1, &merc), 10003u);
  // the centre of the azimuthal maps and AITOFF is answered (it used to be refused)
  for (int32_t code : {QO_GX_PROJ_AZEQ, QO_GX_PROJ_STEREO, QO_GX_PROJ_AITOFF}) {
    QoTGxProjection p = Proj(code, code == QO_GX_PROJ_AITOFF ? 0 : 35, 120);
    double cx = 0, cy = 0;
    EXPECT_EQ(QoGxUnprojectXY(&cx, &cy, 1, &p), 0u) << code;
    EXPECT_DOUBLE_EQ(cx, 120) << code;
    EXPECT_DOUBLE_EQ(cy, p.centerLat) << code;
  }
  // a point 91 degrees from the centre of a stereographic map is one break between its
  // neighbours
  QoTGxProjection st = Proj(QO_GX_PROJ_STEREO);
  double lon[] = {0, 91, 10, 100}, lat[] = {0, 0, 0, 0};
  int32_t n = 4;
  QoGxProjectLatLon(lon, lat, &n, &st);
  ASSERT_EQ(n, 3);  // the trailing hidden point leaves no break
  EXPECT_EQ(lon[1], QO_GX_BREAK);
  EXPECT_NEAR(lon[2], 89.0 * std::sin(10 * M_PI / 180) / (1 + std::cos(10 * M_PI / 180)), 1e-12);
}

// The auxiliary angle is iterated to convergence: the inverse finds the point drawn (a stop
// at a 0.1 degree step left up to 0.1 map units, 11 km).
TEST(MapProjection, MollweideRoundTripsAtEveryLatitude) {
  QoTGxProjection p = Proj(QO_GX_PROJ_MOLLWEIDE, 0, 30);
  // the auxiliary angle solves 2 theta + sin 2 theta = pi sin phi
  for (double lat : {-89.9, -85.0, -45.0, 0.1, 60.0, 89.99}) {
    double x = 30, y = lat;
    int32_t n = 1;
    QoGxProjectLatLon(&x, &y, &n, &p);
    double t = std::asin(y / 87.6812408671319);
    EXPECT_NEAR(2 * t + std::sin(2 * t), M_PI * std::sin(lat * M_PI / 180), 1e-12) << lat;
  }
  for (double lat = -89.5; lat <= 89.5; lat += 0.5) {
    double x = 75, y = lat;
    int32_t n = 1;
    QoGxProjectLatLon(&x, &y, &n, &p);
    ASSERT_EQ(QoGxUnprojectXY(&x, &y, 1, &p), 0u);
    EXPECT_NEAR(y, lat, 1e-9) << lat;
    EXPECT_NEAR(x, 75, 1e-8) << lat;
  }
  double x = 0, y = 87.6812408671319;
  ASSERT_EQ(QoGxUnprojectXY(&x, &y, 1, &p), 0u);
  EXPECT_NEAR(y, 90, 1e-9);
  EXPECT_DOUBLE_EQ(x, 30);
}

TEST(MapProjection, OutlinesAndQuadrants) {
  struct Case {
    int32_t code;
    size_t points;
    double radius;  // 0: not a circle
  } cases[] = {{QO_GX_PROJ_EQCYL, 5, 0},       {QO_GX_PROJ_SINUSOIDAL, 193, 0},
               {QO_GX_PROJ_MOLLWEIDE, 142, 0}, {QO_GX_PROJ_AITOFF, 142, 0},
               {QO_GX_PROJ_STEREO, 121, 89},   {QO_GX_PROJ_AZEQ, 121, 28 * M_PI},
               {QO_GX_PROJ_ORTHO, 0, 0}};
  for (const Case& c : cases) {
    QoTGxProjection p = Proj(c.code, 0, 40);
    std::vector<double> x, y;
    QoGxMaOutline(&p, x, y);
    ASSERT_EQ(x.size(), c.points) << c.code;
    if (x.empty()) continue;
    EXPECT_EQ(x.front(), x.back());
    EXPECT_EQ(y.front(), y.back());
    if (c.radius > 0) {
      EXPECT_NEAR(std::hypot(x[7], y[7]), c.radius, 1e-12);
    }
  }
  struct Q {
    double centre, lon;
    int32_t q;
  } qs[] = {{0, -179, 3}, {0, -90, 3},    {0, -1, 4},     {0, 0, 4},     {0, 45, 1},
            {0, 180, 2},  {170, -170, 1}, {-170, 100, 3}, {-170, -35, 2}};
  for (const Q& q : qs)
    EXPECT_EQ(QoGxProjLonQuadrant(q.centre, q.lon), q.q) << q.centre << " " << q.lon;
  EXPECT_EQ(QoGxProjPolarCut(85), 1);
  EXPECT_EQ(QoGxProjPolarCut(-84.99), 0);
}

struct Pieces {
  std::vector<std::vector<std::pair<double, double>>> p;
  static void Add(const double* x, const double* y, int32_t n, void* d) {
    auto* self = static_cast<Pieces*>(d);
    self->p.emplace_back();
    for (int32_t i = 0; i < n; ++i) self->p.back().push_back({x[i], y[i]});
  }
};

TEST(MapProjection, PolylinesAreCutAtTheSeamAndThePoles) {
  struct Case {
    const char* what;
    double centre;
    std::vector<double> lat, lon;
    std::vector<std::pair<double, double>> ends;  // (x, y) last of piece 1, first of piece 2
  } cases[] = {
      {"170 to -170", 0, {10, 30}, {170, -170}, {{180 - 1e-5, 20}, {-180 + 1e-5, 20}}},
      // a segment spanning 0 degrees on a map centred on 179.5: the seam at -0.5 lies 5.5 of
      // the 10 degrees along
      {"centre 179.5", 179.5, {0, 10}, {5, -5}, {{-180 + 1e-5, 5.5}, {180 - 1e-5, 5.5}}},
      {"centre 100", 100, {0, 10}, {-70, -90}, {{-180 + 1e-5, 5}, {180 - 1e-5, 5}}},
      {"over the pole", 0, {86, 87}, {10, -170}, {{10, 90 - 1e-5}, {-170, 90 - 1e-5}}},
  };
  for (const Case& c : cases) {
    QoTGxProjection p = Proj(QO_GX_PROJ_EQCYL, 0, c.centre);
    Pieces out;
    QoGxProjSplitPolyline(c.lat.data(), c.lon.data(), 2, 0, 0, &p, Pieces::Add, &out);
    ASSERT_EQ(out.p.size(), 2u) << c.what;
    EXPECT_NEAR(out.p[0].back().first, c.ends[0].first, 1e-9) << c.what;
    EXPECT_NEAR(out.p[0].back().second, c.ends[0].second, 1e-9) << c.what;
    EXPECT_NEAR(out.p[1].front().first, c.ends[1].first, 1e-9) << c.what;
    EXPECT_NEAR(out.p[1].front().second, c.ends[1].second, 1e-9) << c.what;
  }
  // a parallel from -180 to 180 is one line from the western edge to the eastern one; a line
  // through a point on the back meridian breaks there
  {
    QoTGxProjection p0 = Proj(QO_GX_PROJ_EQCYL);
    std::vector<double> la(73, 30.0), lo(73);
    for (int k = 0; k < 73; ++k) lo[size_t(k)] = -180 + 5 * k;
    Pieces par;
    QoGxProjSplitPolyline(la.data(), lo.data(), 73, 0, 0, &p0, Pieces::Add, &par);
    ASSERT_EQ(par.p.size(), 1u);
    EXPECT_NEAR(par.p[0].front().first, -180 + 1e-5, 1e-9);
    EXPECT_EQ(par.p[0].back().first, 180);
    double l2[] = {0, 0, 0}, o2[] = {170, 180, -170};
    Pieces through;
    QoGxProjSplitPolyline(l2, o2, 3, 0, 0, &p0, Pieces::Add, &through);
    ASSERT_EQ(through.p.size(), 2u);
    EXPECT_EQ(through.p[0].back().first, 180);
    EXPECT_NEAR(through.p[1].front().first, -180 + 1e-5, 1e-9);
  }
  // one point draws nothing; a densified arc keeps its ends and steps of about 1 degree
  QoTGxProjection p = Proj(QO_GX_PROJ_EQCYL);
  Pieces none;
  double la = 0, lo = 0;
  QoGxProjSplitPolyline(&la, &lo, 1, 0, 0, &p, Pieces::Add, &none);
  EXPECT_TRUE(none.p.empty());
  Pieces arc;
  double lat[] = {0, 0}, lon[] = {0, 30};
  QoGxProjSplitPolyline(lat, lon, 2, 1, 100, &p, Pieces::Add, &arc);
  ASSERT_EQ(arc.p.size(), 1u);
  EXPECT_EQ(arc.p[0].size(), 31u);
  EXPECT_NEAR(arc.p[0][15].first, 15, 1e-9);
}

}  // namespace
