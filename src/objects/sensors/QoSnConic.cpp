/*
 * Provides two cone-shaped sensor patterns, a plain cone and a cone with an inner hole and a clock
 * range, as sets of callbacks handed to the pattern type table. Angles are radians in memory and
 * degrees in the scenario text, with the conversion done on save and load. The margin functions
 * read the pattern block directly and expect a unit direction in sensor axes, so that its third
 * component is the cosine of the angle off the boresight. The interpolators work from the outlines
 * built earlier and not from the block, so a changed angle reaches them only once the outlines are
 * rebuilt. The second pattern also stores cosines of its cone angles, which must be derived again
 * whenever those angles change.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "math/QoUtOptimize.h"
#include "math/QoUtVector.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDeg = kPi / 180.0;

// Gives null when any link from the context to the pattern block is absent; the save and load
// callbacks report that as QO_SN_ERR_NULL.
void* PatternData(void* ctx) {
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  return c && c->sensor && c->sensor->pattern ? c->sensor->pattern->data : nullptr;
}

QoTSnOutline* OutlineAt(QoTList* outlines, int32_t index) {
  if (!outlines || index < 0 || index >= outlines->count) return nullptr;
  return static_cast<QoTSnOutline*>(outlines->entries[index]);
}

bool InRange(const QoTSnOutline* o, int32_t i, int32_t j) {
  return o && i >= 0 && j >= 0 && i < o->count && j < o->count;
}

// The outline is added to the list only once its points are built. On failure it is freed with a
// separate error variable, so err keeps the original cause.
void AddOutline(QoTList* outlines, double inner, double outer, double a, double b, QoErr& err) {
  QoTSnOutline* o = QoSnOutlineNew(err);
  if (!o) return;
  QoAsProjPatConicOutline(inner, outer, a, b, o, err);
  if (err) {
    QoErr e;
    QoSnOutlineFree(o, e);
    return;
  }
  QoUtListAddEntry(o, outlines, err);
}

// ---- SimpleCone
void ConeNew(const char*, QoTSensor*, void** data, QoErr& err) {
  err = 0;
  auto* d = QoMMemNew<QoTSnSimpleCone>(err);
  if (d) d->cone = kPi / 4.0;
  *data = d;
}
// Shared by both patterns: a single free of the block is all either of them does.
void PlainFree(void* data, QoErr& err) { QoMMemFree(data, err); }
void* ConeCopy(const void* data, QoErr& err) {
  auto* d = QoMMemNew<QoTSnSimpleCone>(err);
  if (d && data) *d = *static_cast<const QoTSnSimpleCone*>(data);
  return d;
}
// Nonzero means different. Two null blocks are equal, one null block differs from any other, and
// angles within 1e-8 rad count as the same.
int32_t ConeCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  if (!a || !b) return a != b;
  return std::fabs(static_cast<const QoTSnSimpleCone*>(a)->cone -
                   static_cast<const QoTSnSimpleCone*>(b)->cone) > 1e-8;
}
double ConeHalf(const void* data, QoErr& err) {
  err = 0;
  return data ? static_cast<const QoTSnSimpleCone*>(data)->cone : 0.0;
}
void ConeSave(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnSimpleCone*>(PatternData(ctx));
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoSnConic", __LINE__, 0, e);
    return;
  }
  // Moves to the end so that the line is appended wherever the file position was left.
  std::fseek(f, 0, SEEK_END);
  std::fprintf(f, "        ConeAngle              %16.12le\n", d->cone / kDeg);
}
void ConeLoad(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnSimpleCone*>(PatternData(ctx));
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  std::string w;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (!QoDbNextWord(f, w)) break;
      const std::string n = QoDbUpper(w);
      if (n == "SIMPLECONE" || n == "CONICAL") break;
      continue;
    }
    // Accepting the outer cone keyword, and CONICAL after END, lets a Conical block be read as a
    // simple cone. Its other keywords are passed over.
    if (u == "CONEANGLE" || u == "OUTERCONEANGLE") QoSnReadAngle(f, kQoSnMaxConeDeg, d->cone);
  }
}

// ---- Conical
void ConicNew(const char*, QoTSensor*, void** data, QoErr& err) {
  err = 0;
  auto* d = QoMMemNew<QoTSnConic>(err);
  // The defaults are a 90 degree cone without a hole over the full clock. The last two values are
  // the cosines of 0 and 90 degrees, so the block can be tested before any load.
  if (d) *d = QoTSnConic{0.0, kPi / 2.0, 0.0, kTwoPi, 1.0, 0.0};
  *data = d;
}
void* ConicCopy(const void* data, QoErr& err) {
  auto* d = QoMMemNew<QoTSnConic>(err);
  if (d && data) *d = *static_cast<const QoTSnConic*>(data);
  return d;
}
int32_t ConicCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  if (!a || !b) return a != b;
  auto* x = static_cast<const QoTSnConic*>(a);
  auto* y = static_cast<const QoTSnConic*>(b);
  // The cosines are not compared, since they follow from the angles.
  return std::fabs(x->inner - y->inner) > 1e-8 || std::fabs(x->outer - y->outer) > 1e-8 ||
         std::fabs(x->minClock - y->minClock) > 1e-8 || std::fabs(x->maxClock - y->maxClock) > 1e-8;
}
// The outer angle bounds the pattern whatever the hole or the clock range, so this is the half
// angle of an enclosing cone.
double ConicHalf(const void* data, QoErr& err) {
  err = 0;
  return data ? static_cast<const QoTSnConic*>(data)->outer : 0.0;
}
void ConicSave(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnConic*>(PatternData(ctx));
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, "QoSnConic", __LINE__, 0, e);
    return;
  }
  std::fseek(f, 0, SEEK_END);
  std::fprintf(f, "        InnerConeAngle         %16.12le\n", d->inner / kDeg);
  std::fprintf(f, "        OuterConeAngle         %16.12le\n", d->outer / kDeg);
  std::fprintf(f, "        MinClockAngle          %16.12le\n", d->minClock / kDeg);
  std::fprintf(f, "        MaxClockAngle          %16.12le\n", d->maxClock / kDeg);
}
void ConicLoad(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnConic*>(PatternData(ctx));
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  std::string w, u;
  while (QoSnBlockWord(f, "CONICAL", w, u)) {
    if (QoSnStarts(u, "INNERCONEANGLE"))
      QoSnReadAngle(f, kQoSnMaxConeDeg, d->inner);
    else if (QoSnStarts(u, "OUTERCONEANGLE"))
      QoSnReadAngle(f, kQoSnMaxConeDeg, d->outer);
    else if (QoSnStarts(u, "MINCLOCKANGLE"))
      QoSnReadAngle(f, kQoSnMaxClockDeg, d->minClock);
    else if (QoSnStarts(u, "MAXCLOCKANGLE"))
      QoSnReadAngle(f, kQoSnMaxClockDeg, d->maxClock);
  }
  // Must follow the loop, because the keywords may come in any order; without it QoSnConicFov
  // would test against the old cosines.
  QoSnConicDerive(d);
}

}  // namespace

bool QoSnReadAngle(FILE* f, double maxDeg, double& rad) {
  double v;
  // False means only that no number could be read. A number that is not finite or exceeds maxDeg
  // is consumed and gives true, with rad left as it was: with a limit of 90, the text 95 changes
  // nothing.
  if (std::fscanf(f, "%lf", &v) != 1) return false;
  if (std::isfinite(v) && std::fabs(v) <= maxDeg) rad = v * kDeg;
  return true;
}

void QoSnConicDerive(QoTSnConic* d) {
  d->cosInner = std::cos(d->inner);
  d->cosOuter = std::cos(d->outer);
}

double QoSnSimpleConeFov(const void* data, const double* v, QoErr& err) {
  err = 0;
  QoErr e = 0;
  // The margin is an angle in radians: a 45 degree cone and a direction 30 degrees off the
  // boresight give 15 degrees, about 0.262.
  return static_cast<const QoTSnSimpleCone*>(data)->cone - QoUtSafeAcos(v[2], e);
}

double QoSnConicFov(const void* data, const double* v, QoErr& err) {
  err = 0;
  auto* d = static_cast<const QoTSnConic*>(data);
  // Over the full clock the cosines suffice and no arccosine is needed. With a hole the product is
  // positive only between the two cones: for cosines 0.9 and 0.5, a component of 0.7 gives 0.2 *
  // 0.2 = 0.04, while 0.95 falls in the hole and gives -0.0225.
  if (d->minClock == 0.0 && d->maxClock == kTwoPi) {
    if (d->inner > 0.0) return (d->cosInner - v[2]) * (v[2] - d->cosOuter);
    return v[2] - d->cosOuter;
  }
  QoErr e = 0;
  const double a = QoUtSafeAcos(v[2], e);
  const double m = d->inner > 0.0 ? (d->outer - a) * (a - d->inner) : d->outer - a;
  // a range across clock 0 (350 to 10 degrees) is the same arc as 350 to 370
  const double top = d->maxClock < d->minClock ? d->maxClock + kTwoPi : d->maxClock;
  const double c = QoUtWrapRangeMargin(0.0, kTwoPi, d->minClock, top, std::atan2(v[1], v[0]));
  const double lo = m < c ? m : c;
  const double hi = m < c ? c : m;
  // The factor is at least 1, so the result takes the sign of the smaller margin and is positive
  // only when cone and clock both are. Margins 0.2 and 0.5 give 0.26; -0.1 and 0.5 give -0.16.
  return (hi - lo + 1.0) * lo;
}

void QoSnSimpleConeOutline(void* data, QoTList* outlines, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnSimpleCone*>(data);
  if (!d || !outlines) {
    err = QO_SN_ERR_NULL;
    return;
  }
  // Always 91 points at 4 degrees, whatever the class's circular point count.
  QoTSnOutline* o = QoSnOutlineNew(err);
  if (!o) return;
  o->points = static_cast<QoTSnOutlinePt*>(QoMMemAlloc(91, sizeof(QoTSnOutlinePt), err));
  if (!o->points) {
    QoErr e;
    QoSnOutlineFree(o, e);
    return;
  }
  o->count = 91;
  // The last point, at 360 degrees, repeats the first direction but keeps its clock a full turn
  // on. Interpolating from 356 degrees therefore runs forward to 360 and not back to 0.
  for (int32_t k = 0; k <= 90; ++k) QoAsProjPatSetPoint(d->cone, 4.0 * k * kDeg, &o->points[k]);
  QoUtListAddEntry(o, outlines, err);
}

void QoSnConicOutline(void* data, QoTList* outlines, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnConic*>(data);
  if (!d || !outlines) {
    err = QO_SN_ERR_NULL;
    return;
  }
  double r[2] = {d->minClock, d->maxClock};
  QoAsProjPatNormClockRange(r, err);
  // The normalised range serves this decision only; the outline is built from the stored angles. A
  // full ring with a hole needs two closed outlines, and the outer one goes first because the area
  // target test takes its rays from the first entry.
  if (d->inner == 0.0 || r[0] != 0.0 || r[1] != kTwoPi) {
    AddOutline(outlines, d->inner, d->outer, d->minClock, d->maxClock, err);
  } else {
    AddOutline(outlines, 0.0, d->outer, 0.0, kTwoPi, err);
    if (!err) AddOutline(outlines, 0.0, d->inner, 0.0, kTwoPi, err);
  }
}

// Both points lie on the same cone, so only the clock is interpolated: from 8 to 12 degrees, f of
// 0.25 gives 9. The outline index is ignored, as this pattern has one outline.
void QoSnSimpleConeInterp(QoTList* outlines, int32_t, int32_t i, int32_t j, double f, double* out,
                          QoErr& err) {
  err = 0;
  const QoTSnOutline* o = OutlineAt(outlines, 0);
  if (!InRange(o, i, j)) {
    err = -1;
    return;
  }
  const QoTSnOutlinePt& a = o->points[i];
  const double clock = a.clock + (o->points[j].clock - a.clock) * f;
  out[0] = a.sinCone * std::cos(clock);
  out[1] = a.sinCone * std::sin(clock);
  out[2] = a.cosCone;
}

// Interpolates the two angles and not the vectors, so the result keeps unit length and follows
// arcs and radial edges alike. The index matters here, since a ring with a hole has two outlines.
// Bad indices set err to -1 and leave out untouched.
void QoSnConicInterp(QoTList* outlines, int32_t index, int32_t i, int32_t j, double f, double* out,
                     QoErr& err) {
  err = 0;
  const QoTSnOutline* o = OutlineAt(outlines, index);
  if (!InRange(o, i, j)) {
    err = -1;
    return;
  }
  const QoTSnOutlinePt& a = o->points[i];
  const QoTSnOutlinePt& b = o->points[j];
  const double cone = a.cone + (b.cone - a.cone) * f;
  const double clock = a.clock + (b.clock - a.clock) * f;
  out[0] = std::sin(cone) * std::cos(clock);
  out[1] = std::sin(cone) * std::sin(clock);
  out[2] = std::cos(cone);
}

// The save and load callbacks have the same signature, so swapping them would still compile; keep
// the argument order.
void QoSnRegisterConical(QoErr& err) {
  QoSnAddPatternType("Conical", 1, QoSnConicOutline, QoSnConicFov, ConicHalf, QoSnConicInterp,
                     ConicSave, ConicLoad, PlainFree, ConicNew, ConicCopy, ConicCompare,
                     "Complex Conic", err);
}

void QoSnRegisterSimpleCone(QoErr& err) {
  QoSnAddPatternType("SimpleCone", 1, QoSnSimpleConeOutline, QoSnSimpleConeFov, ConeHalf,
                     QoSnSimpleConeInterp, ConeSave, ConeLoad, PlainFree, ConeNew, ConeCopy,
                     ConeCompare, "Simple Conic", err);
}
