/*
 * Models a rectangular field of view by two full angles and supplies its margin test, its outline
 * and its file form to the pattern registry. Angles are radians in memory and degrees in the file.
 * The half angle of the enclosing cone is derived from both, so code that changes either angle
 * must call QoSnRectHalfAngle afterwards, as creation and loading do. Outline points are
 * directions given by cone and clock angle, and interpolation later picks them by outline and
 * point index.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// Gives null when a link from context to pattern is missing. The cast is unchecked, so the
// sensor's pattern must be a rectangle.
QoTSnRect* PatternData(void* ctx) {
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  return c && c->sensor && c->sensor->pattern ? static_cast<QoTSnRect*>(c->sensor->pattern->data)
                                              : nullptr;
}

// The default is 90 by 90 degrees. Its corner lies along (1, 1, 1), so the half angle becomes
// acos(1/sqrt(3)), about 54.7 degrees.
void RectNew(const char*, QoTSensor*, void** data, QoErr& err) {
  err = 0;
  auto* d = QoMMemNew<QoTSnRect>(err);
  if (d) {
    d->upDown = kPi / 2.0;
    d->sideToSide = kPi / 2.0;
    QoSnRectHalfAngle(d, err);
  }
  *data = d;
}
void RectFree(void* data, QoErr& err) { QoMMemFree(data, err); }
void* RectCopy(const void* data, QoErr& err) {
  auto* d = QoMMemNew<QoTSnRect>(err);
  if (d && data) *d = *static_cast<const QoTSnRect*>(data);
  return d;
}
// The half angle is left out because it follows from the two angles compared.
int32_t RectCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  if (!a || !b) return a != b;
  auto* x = static_cast<const QoTSnRect*>(a);
  auto* y = static_cast<const QoTSnRect*>(b);
  return std::fabs(x->upDown - y->upDown) > 1e-8 || std::fabs(x->sideToSide - y->sideToSide) > 1e-8;
}
double RectHalf(const void* data, QoErr& err) {
  err = 0;
  return data ? static_cast<const QoTSnRect*>(data)->halfAngle : 0.0;
}
void RectSave(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  QoTSnRect* d = PatternData(ctx);
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoSnRect", __LINE__, 0, e);
    return;
  }
  std::fseek(f, 0, SEEK_END);
  std::fprintf(f, "        UpDownAngle             %16.12le\n", d->upDown / kDeg);
  std::fprintf(f, "        SideToSideAngle         %16.12le\n", d->sideToSide / kDeg);
}
void RectLoad(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  QoTSnRect* d = PatternData(ctx);
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  std::string w, u;
  while (QoSnBlockWord(f, "RECTANG", w, u)) {  // END Rectangle or END Rectangular
    if (QoSnStarts(u, "UPDOWNANGLE"))
      QoSnReadAngle(f, kQoSnMaxConeDeg, d->upDown);
    else if (QoSnStarts(u, "SIDETOSIDEANGLE"))
      QoSnReadAngle(f, kQoSnMaxConeDeg, d->sideToSide);
  }
  // Done after the loop because the angles may come in either order, and one that is absent keeps
  // its earlier value.
  QoSnRectHalfAngle(d, err);
}

}  // namespace

void QoSnOutlinePointFromDir(double x, double y, double z, QoTSnOutlinePt* out) {
  // Rounding can push a unit vector's z just past 1, where acos would give NaN.
  if (z > 1.0) z = 1.0;
  if (z < -1.0) z = -1.0;
  QoAsProjPatSetPoint(std::acos(z), std::atan2(y, x), out);
}

// The corner lies along (tan s, tan u, 1), scaled to unit length. For s = 45 degrees and u = 0
// that is (0.707, 0, 0.707), a cone of 45 degrees. Both angles must stay below 90 degrees, where
// the tangent runs away.
void QoSnRectCorner(double s, double u, QoTSnOutlinePt* out) {
  const double ts = std::tan(s), tu = std::tan(u);
  const double c = 1.0 / std::sqrt(ts * ts + tu * tu + 1.0);
  QoSnOutlinePointFromDir(ts * c, tu * c, c, out);
}

void QoSnRectHalfAngle(QoTSnRect* d, QoErr& err) {
  err = 0;
  if (!d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  // Written as a negated test so that NaN is caught along with zero and negative angles.
  if (!(d->upDown > 0.0)) d->upDown = 1e-8;
  if (!(d->sideToSide > 0.0)) d->sideToSide = 1e-8;
  QoTSnOutlinePt p;
  // The corner is the point of the rectangle farthest from the boresight, so its cone angle
  // encloses the whole pattern.
  QoSnRectCorner(d->sideToSide / 2.0, d->upDown / 2.0, &p);
  d->halfAngle = p.cone;
}

// The margin in radians to the nearer pair of edges: positive inside, 0 on an edge, negative
// outside. For 90 by 90 degrees, (0, 0, 1) gives 45 degrees and (1, 0, 1) gives 0. The length of v
// does not matter.
double QoSnRectFov(const void* data, const double* v, QoErr& err) {
  err = 0;
  auto* d = static_cast<const QoTSnRect*>(data);
  const double a = d->sideToSide / 2.0 - std::fabs(std::atan2(v[0], v[2]));
  const double b = d->upDown / 2.0 - std::fabs(std::atan2(v[1], v[2]));
  return a < b ? a : b;
}

void QoSnRectOutline(void* data, QoTList* outlines, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnRect*>(data);
  if (!d || !outlines) {
    err = QO_SN_ERR_NULL;
    return;
  }
  QoTSnOutline* o = QoSnOutlineNew(err);
  if (!o) return;
  // A full angle of 180 degrees has a half angle of 90, which QoSnRectCorner cannot take, so such
  // shapes are drawn from great circles.
  const bool udPi = std::fabs(d->upDown - kPi) <= 1e-8;
  const bool ssPi = std::fabs(d->sideToSide - kPi) <= 1e-8;
  int32_t n;
  if (udPi || ssPi) {
    // One arc of 61 points from 0 to 180 degrees in steps of 3, and a second of 60.
    n = 121;
  } else {
    // Points lie about 3 degrees apart, with a minimum for small shapes: 100 by 100 degrees gives
    // 34 and 32, so 132 in all, while 20 by 20 gives 11 and 9, so 40. The loops below repeat these
    // formulas and must fill exactly n points.
    const int32_t ns = std::max(11, 1 + static_cast<int32_t>(d->sideToSide / kDeg / 3.0));
    const int32_t nu = std::max(9, static_cast<int32_t>(d->upDown / kDeg / 3.0) - 1);
    n = 2 * (ns + nu);
  }
  o->points = static_cast<QoTSnOutlinePt*>(
      QoMMemAlloc(static_cast<size_t>(n), sizeof(QoTSnOutlinePt), err));
  if (!o->points) {
    QoErr e;
    // The separate error variable keeps the allocation's code in err.
    QoSnOutlineFree(o, e);
    return;
  }
  o->count = n;
  QoTSnOutlinePt* p = o->points;
  int32_t k = 0;
  if (udPi && !ssPi) {
    // a half-space fan: two half great circles through the side edges
    const double h = d->sideToSide / 2.0, sh = std::sin(h), ch = std::cos(h);
    // Runs from (0, -1, 0) up one side edge to (0, 1, 0); the next loop comes back down the other.
    for (int32_t i = 60; i >= 0; --i) {
      const double t = i * 3.0 * kDeg;
      QoSnOutlinePointFromDir(sh * std::sin(t), std::cos(t), ch * std::sin(t), &p[k++]);
    }
    for (int32_t i = 60; i >= 1; --i) {
      const double t = kPi - i * 3.0 * kDeg;
      QoSnOutlinePointFromDir(-sh * std::sin(t), std::cos(t), ch * std::sin(t), &p[k++]);
    }
  } else if (ssPi) {
    // This also serves when both angles are 180 degrees: ch is then about 0 and the two arcs form
    // the full circle around the boresight.
    const double h = d->upDown / 2.0, sh = std::sin(h), ch = std::cos(h);
    for (int32_t i = 0; i <= 60; ++i) {
      const double t = i * 3.0 * kDeg;
      QoSnOutlinePointFromDir(std::cos(t), sh * std::sin(t), ch * std::sin(t), &p[k++]);
    }
    // Starts at 1 because the first arc has already stored the end point (-1, 0, 0).
    for (int32_t i = 1; i <= 60; ++i) {
      const double t = kPi - i * 3.0 * kDeg;
      QoSnOutlinePointFromDir(std::cos(t), -sh * std::sin(t), ch * std::sin(t), &p[k++]);
    }
  } else {
    const double S = d->sideToSide / 2.0, U = d->upDown / 2.0;
    const int32_t ns = std::max(11, 1 + static_cast<int32_t>(d->sideToSide / kDeg / 3.0));
    const int32_t nu = std::max(9, static_cast<int32_t>(d->upDown / kDeg / 3.0) - 1);
    const double ds = d->sideToSide / (ns - 1), du = d->upDown / (nu + 1);
    // The four loops go once around: along -U, up the side at S, back along U and down the side at
    // -S.
    for (int32_t i = 0; i < ns; ++i) QoSnRectCorner(-S + i * ds, -U, &p[k++]);
    for (int32_t i = 0; i < nu; ++i) QoSnRectCorner(S, -U + i * du, &p[k++]);
    for (int32_t i = 0; i < ns; ++i) QoSnRectCorner(S - i * ds, U, &p[k++]);
    for (int32_t i = 0; i < nu; ++i) QoSnRectCorner(-S, U - i * du, &p[k++]);
  }
  QoUtListAddEntry(o, outlines, err);
}

void QoSnRectInterp(QoTList* outlines, int32_t index, int32_t i, int32_t j, double f, double* out,
                    QoErr& err) {
  err = 0;
  if (!outlines || index < 0 || index >= outlines->count) {
    err = -1;
    return;
  }
  auto* o = static_cast<const QoTSnOutline*>(outlines->entries[index]);
  if (!o || i < 0 || j < 0 || i >= o->count || j >= o->count) {
    err = -1;
    return;
  }
  const QoTSnOutlinePt& a = o->points[i];
  const QoTSnOutlinePt& b = o->points[j];
  const double da[3] = {a.sinCone * a.cosClock, a.sinCone * a.sinClock, a.cosCone};
  const double db[3] = {b.sinCone * b.cosClock, b.sinCone * b.sinClock, b.cosCone};
  double v[3];
  for (int q = 0; q < 3; ++q) v[q] = da[q] + (db[q] - da[q]) * f;
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Nearly opposite points make the chord pass through the centre, where no direction is defined.
  if (len < 0.0001) {
    err = -1;
    return;
  }
  for (int q = 0; q < 3; ++q) out[q] = v[q] / len;
}

// The file, copy and compare callbacks are local to this code and reached only through this entry.
void QoSnRegisterRectangular(QoErr& err) {
  QoSnAddPatternType("Rectangular", 1, QoSnRectOutline, QoSnRectFov, RectHalf, QoSnRectInterp,
                     RectSave, RectLoad, RectFree, RectNew, RectCopy, RectCompare, "Rectangular",
                     err);
}
