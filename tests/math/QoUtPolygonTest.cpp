#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/QoMMem.h"
#include "math/QoUtPolygon.h"

namespace {

// A point list in the (u, v) plane: r = 1 and the direction carries the coordinates.
struct Points {
  std::vector<QoTUtBoundaryPoint> pts;
  QoTUtPointList list{};
  Points(std::initializer_list<std::pair<double, double>> uv) {
    for (auto [u, v] : uv) pts.push_back({1.0, {9, 9, 9}, u, v});
    list = {static_cast<int32_t>(pts.size()), pts.data()};
  }
};

struct Poly {
  QoTUtPolygon p{};
  ~Poly() {
    QoErr e;
    QoUtPolygonFreeRing(&p, e);
  }
};

int Ring(const QoTUtPolygon& p) {
  int n = 0;
  const QoTUtPolyVertex* v = p.first;
  do {
    ++n;
    EXPECT_EQ(v->next->prev, v);
    EXPECT_EQ(v->nu, v->next->u);  // each edge ends where the next starts
    EXPECT_EQ(v->nv, v->next->v);
    v = v->next;
  } while (v != p.first && n < 1000);
  return n;
}

bool In(const QoTUtPolygon& p, double u, double v) {
  double pt[2] = {u, v};
  return QoUtPolygonContains(&p, pt) == 1;
}

TEST(Polygon, SquareWithRepeatsBuildsFourEdges) {
  Points sq({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1}, {0, 0}});
  Poly poly;
  QoErr err = 9;
  QoUtPolygonBuild(&sq.list, &poly.p, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(poly.p.count, 4);
  EXPECT_EQ(Ring(poly.p), 4);
  EXPECT_EQ(poly.p.umin, 0.0);
  EXPECT_EQ(poly.p.umax, 1.0);
  EXPECT_EQ(poly.p.vmax, 1.0);
  EXPECT_TRUE(In(poly.p, 0.5, 0.5));
  EXPECT_FALSE(In(poly.p, 1.5, 0.5));  // outside the box
  EXPECT_FALSE(In(poly.p, 0.5, -0.01));
  EXPECT_TRUE(In(poly.p, 0.999, 0.001));
}

TEST(Polygon, ConcaveAndAwayFromTheOrigin) {
  // an L shape
  Points l({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}});
  Poly a;
  QoErr err = 0;
  QoUtPolygonBuild(&l.list, &a.p, err);
  EXPECT_TRUE(In(a.p, 0.5, 1.5));
  EXPECT_TRUE(In(a.p, 1.5, 0.5));
  EXPECT_FALSE(In(a.p, 1.5, 1.5));  // the notch, inside the box
  // a polygon around (-10, 0): a fixed outside point there would be inside it
  Points far({{-11, -1}, {-9, -1}, {-9, 1}, {-11, 1}, {-11, -1}});
  Poly b;
  QoUtPolygonBuild(&far.list, &b.p, err);
  EXPECT_TRUE(In(b.p, -10, 0));
  EXPECT_TRUE(In(b.p, -10, 0.5));
  EXPECT_TRUE(In(b.p, -9.5, -0.5));
  EXPECT_FALSE(In(b.p, -12, 0));
  // a ray through a vertex counts it once
  Points dia({{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}});
  Poly c;
  QoUtPolygonBuild(&dia.list, &c.p, err);
  EXPECT_TRUE(In(c.p, 0.5, 0));
  EXPECT_TRUE(In(c.p, 0, 0));
  EXPECT_FALSE(In(c.p, 0.9, 0.9));
}

TEST(Polygon, RebuildReusesOrStartsANewRing) {
  Points hex({{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}, {-1, 1}, {0, 0}});
  Points tri({{0, 0}, {1, 0}, {0, 1}, {0, 0}});
  Poly poly;
  QoErr err = 0;
  QoUtPolygonBuild(&hex.list, &poly.p, err);
  EXPECT_EQ(poly.p.count, 6);
  QoTUtPolyVertex* first = poly.p.first;
  QoUtPolygonBuild(&tri.list, &poly.p, err);  // surplus vertices are released
  EXPECT_EQ(poly.p.first, first);
  EXPECT_EQ(poly.p.count, 3);
  EXPECT_EQ(Ring(poly.p), 3);
  EXPECT_TRUE(In(poly.p, 0.2, 0.2));
  EXPECT_FALSE(In(poly.p, 0.8, 0.8));
  QoUtPolygonBuild(&hex.list, &poly.p, err);  // and grows again
  EXPECT_EQ(poly.p.count, 6);
  EXPECT_EQ(Ring(poly.p), 6);
  QoUtPolygonFreeRing(&poly.p, err);
  EXPECT_EQ(poly.p.first, nullptr);
  EXPECT_EQ(poly.p.count, 6);  // untouched until the next build
  QoUtPolygonBuild(&tri.list, &poly.p, err);
  EXPECT_EQ(poly.p.count, 3);
  EXPECT_EQ(Ring(poly.p), 3);
}

TEST(Polygon, ArgumentsAndRelease) {
  QoErr err = 0;
  QoTUtPolygon p{};
  QoUtPolygonBuild(nullptr, &p, err);
  EXPECT_EQ(err, 3u);
  QoTUtPointList empty{3, nullptr};
  QoUtPolygonBuild(&empty, &p, err);
  EXPECT_EQ(err, 3u);
  Points sq({{0, 0}, {1, 0}, {0, 0}});
  QoUtPolygonBuild(&sq.list, nullptr, err);
  EXPECT_EQ(err, 4u);
  // records from the memory services are released with them
  auto* poly = QoMMemNew<QoTUtPolygon>(err);
  QoUtPolygonBuild(&sq.list, poly, err);
  EXPECT_EQ(err, 0u);
  QoUtPolygonFree(poly, err);
  QoUtPolygonFree(nullptr, err);
  auto* list = QoMMemNew<QoTUtPointList>(err);
  list->points = static_cast<QoTUtBoundaryPoint*>(QoMMemAlloc(4, sizeof(QoTUtBoundaryPoint), err));
  list->count = 4;
  QoUtPolygonPointsFree(list, err);
  EXPECT_EQ(err, 0u);
}

TEST(Polygon, BoundaryPointsFromAngleAndDirection) {
  // r times the direction: a square of half-diagonal 0.1 rotated 45 degrees
  std::vector<QoTUtBoundaryPoint> pts;
  for (int i = 0; i <= 4; ++i) {
    double a = i * M_PI / 2;
    pts.push_back({0.1, {0, 0, 0}, std::cos(a), std::sin(a)});
  }
  QoTUtPointList list{5, pts.data()};
  Poly poly;
  QoErr err = 0;
  QoUtPolygonBuild(&list, &poly.p, err);
  EXPECT_EQ(poly.p.count, 4);
  EXPECT_NEAR(poly.p.umax, 0.1, 1e-15);
  EXPECT_NEAR(poly.p.vmin, -0.1, 1e-15);
  EXPECT_TRUE(In(poly.p, 0.04, 0.04));
  EXPECT_FALSE(In(poly.p, 0.06, 0.06));
}

TEST(VecToPolar, Cases) {
  double out[2];
  QoErr err = 9;
  double z[3] = {0, 0, 1}, y[3] = {0, -1, 0}, bad[3] = {0, 0, 1.5};
  QoUtVecToPolar(z, out, err);
  EXPECT_EQ(out[0], 0.0);
  QoUtVecToPolar(y, out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_NEAR(out[0], M_PI / 2, 1e-15);
  EXPECT_NEAR(out[1], 1.5 * M_PI, 1e-15);
  QoUtVecToPolar(bad, out, err);
  EXPECT_EQ(err, 5u);
  QoUtVecToPolar(nullptr, out, err);
  EXPECT_EQ(err, 4u);
}

TEST(PolygonRaster, PaintsInsideOnly) {
  // a triangle in a 0.01 rad box; pixels of 0.001 rad (6378 m)
  Points tri({{0, 0}, {0.01, 0}, {0, 0.01}, {0, 0}});
  Poly poly;
  QoErr err = 0;
  QoUtPolygonBuild(&tri.list, &poly.p, err);
  // value rises with u: 0 at u = 0, 1 at u = 0.01
  std::vector<double> s;
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      s.push_back(i * 0.001);
      s.push_back(j * 0.001);
      s.push_back(5 + i);
    }
  double window[4] = {-1, 1, -1, 1};
  QoTUtRaster* r =
      QoUtPolygonRaster(&poly.p, window, 0.001 / 1.5678896205707118e-07, 121, s.data(), err);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(r->kind, 24);
  EXPECT_GE(r->rows, 9);
  EXPECT_LE(r->rows, 10);
  EXPECT_EQ(r->columns, r->rows);
  EXPECT_NEAR(s[2], 0.0, 1e-15);  // samples normalised in place
  EXPECT_NEAR(s[3 * 120 + 2], 1.0, 1e-15);
  EXPECT_NEAR(s[3 * 120], 100.0, 1e-12);
  // row 0 is the top (largest u): inside only at the smallest v, with a high value
  EXPECT_GT(r->data[0], 200);
  EXPECT_EQ(r->data[r->columns - 1], 0);
  // the bottom row lies inside along most of v, with low values
  int last = r->rows - 1;
  EXPECT_LT(r->data[last * r->columns + 1], 60);
  EXPECT_EQ(r->data[(r->rows / 2) * r->columns + r->columns - 1], 0);  // beyond the hypotenuse
  QoMMemFree(r->data, err);
  QoMMemFree(r, err);
  // an empty window
  double none[4] = {5, 6, 5, 6};
  EXPECT_EQ(QoUtPolygonRaster(&poly.p, none, 1000, 121, s.data(), err), nullptr);
  EXPECT_EQ(err, 20u);
}

}  // namespace
