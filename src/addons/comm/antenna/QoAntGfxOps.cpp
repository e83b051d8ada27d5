// Antenna graphics of transmitters and receivers: the record's segments and handlers, and at
// every animation step the contour lines and boresight carried onto the central body.
#include "addons/comm/antenna/QoAntGfxOps.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/comm/rf/QoRf.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/geometry/QoAsProjPat.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxObjPick.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"

namespace {

constexpr char kSrc[] = "QoAntGfxOps";
constexpr double kMinRange = 0.001;  // m: a hit nearer than this is the owner itself
// Used when the owner answers no frequency, as a re-transmitter does; path loss and flux density
// need one above zero.
constexpr double kDefaultFrequency = 14.5e9;

// The words of the cycle record a parent fills for its children: position and velocity
// (body-fixed), the frame of the quaternion (0 from the inertial axes, 1 from the body-fixed
// axes) and the quaternion.
struct CycleWords {
  // A position of exactly zero means that the parent handed nothing down; Place then asks upward
  // for position and attitude instead.
  double position[3];
  double velocity[3];
  QoWord frame;
  double quat[4];
};
// Place and QoAntGfxAnimCycle copy these words in and out of reserved with memcpy, so a larger
// struct would run past it.
static_assert(sizeof(CycleWords) <= sizeof(QoTAnimCycleData::reserved), "cycle record words");

// Matrices here are row-major, 3 by 3. The output must not be the input vector, since it is
// written while the input is still being read.
void MatVec(const double* m, const double* v, double* out) {
  for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2];
}
void MatMul(const double* a, const double* b, double* out) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
}
void Transpose(const double* m, double* t) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t[3 * c + r] = m[3 * r + c];
}

QoTAntContourType* ActiveType(const QoTAntGfx* g) {
  QoErr e = 0;
  for (int32_t i = 1; g->contourTypes && i <= g->contourTypes->count; ++i) {
    auto* t = static_cast<QoTAntContourType*>(QoUtListGetNthEntry(i, g->contourTypes, e));
    if (t && t->kind == g->contourKind) return t;
  }
  return nullptr;
}

// The surface point along the ray, when it meets the surface beyond the owner.
bool Hit(QoTAsCentBody* cb, const double* p, const double* d, double* point) {
  double nearPt[3], farPt[3], nearT = 0.0, farT = 0.0;
  QoErr e = 0;
  const int32_t hit = QoAsCbIntersect(cb, p, d, nearPt, farPt, &nearT, &farT, e);
  // The negated comparison also rejects a NaN distance. The point is written on success alone, so
  // callers test the result before using it.
  if (e || !hit || !(nearT > kMinRange)) return false;
  std::memcpy(point, nearPt, sizeof nearPt);
  return true;
}

void Horizon(QoTAsCentBody* cb, const double* p, const double* d, double* out) {
  QoErr e = 0;
  QoAsProjPatLimbPoint(cb, p, d, d, out, e);
}

// Inserts after every line of a value not above its own, so equal levels keep their order.
void InsertByValue(QoTList* list, QoTAntProjLine* line) {
  QoErr e = 0;
  // Positions count from 1. Into the values 1, 3 and 5 a new 3 goes at position 3, before the 5;
  // with no larger value in the list it is appended.
  int32_t at = list->count + 1;
  for (int32_t i = 0; i < list->count; ++i)
    if (static_cast<const QoTAntProjLine*>(list->entries[i])->value > line->value) {
      at = i + 1;
      break;
    }
  QoUtListInsertEntry(line, at, list, e);
}

// Turns the collected points, three doubles each, into a line that goes into projLines. When
// memory runs out, this run is dropped and the rest of the projection goes on.
void Flush(QoTAntGfx* g, const QoTAntContourLevel* level, const std::vector<double>& buf,
           bool labelled) {
  if (buf.empty()) return;
  QoErr e = 0;
  auto* l = QoMMemNew<QoTAntProjLine>(e);
  if (!l) return;
  l->n = static_cast<int32_t>(buf.size() / 3);
  l->points = static_cast<double*>(QoMMemAlloc(buf.size(), sizeof(double), e));
  if (!l->points) {
    QoMMemFree(l, e);
    return;
  }
  std::memcpy(l->points, buf.data(), buf.size() * sizeof(double));
  l->labelled = labelled ? 1 : 0;
  l->value = level->value;
  l->color = level->color;
  l->lineStyle = level->lineStyle;
  l->lineWidth = level->lineWidth;
  InsertByValue(g->projLines, l);
}

void Append(std::vector<double>& buf, const double* p) { buf.insert(buf.end(), p, p + 3); }

// The per-point addend of the flux-density and received-power contours: power plus the path
// gain to where each grid direction meets the surface.
void PathTable(QoTAntGfx* g, const QoTAntenna* a, const QoTAntProjInput* in, const double* A) {
  QoTAntPatGrid& grid = *g->grid;
  const size_t I = size_t(grid.azCount), J = size_t(grid.elCount);
  QoErr e = 0;
  if (!grid.offset) grid.offset = static_cast<double*>(QoMMemAlloc(I * J, sizeof(double), e));
  if (!grid.offset) return;
  const double f = g->frequency;
  // Kind 2 adds 10 log10(4 pi / wavelength^2), about 44.7 dB at 14.5 GHz. Combined with the path
  // gain the wavelength cancels, which leaves the spreading over a sphere, 1 / (4 pi R^2).
  const double flux =
      g->contourKind == 2 ? 10.0 * std::log10(4.0 * M_PI * f * f / (QO_RF_C * QO_RF_C)) : 0.0;
  // The owner's distance from the body's centre stands in as the range for directions that miss
  // the surface, so those grid points get a value too.
  const double self =
      std::sqrt(in->pos[0] * in->pos[0] + in->pos[1] * in->pos[1] + in->pos[2] * in->pos[2]);
  const double x = QO_RF_C / (4.0 * M_PI * f);
  for (size_t i = 0; i < I; ++i)
    for (size_t j = 0; j < J; ++j) {
      const double ang[3] = {grid.az[i], grid.el[j], 1.0};
      double v[3], d[3], nearPt[3], farPt[3], nearT = 0.0, farT = 0.0;
      QoAntennaAnglesToVec(a, ang, v, e);
      MatVec(A, v, d);
      QoErr he = 0;
      const int32_t hit = QoAsCbIntersect(in->body, in->pos, d, nearPt, farPt, &nearT, &farT, he);
      const double R = !he && hit && nearT > kMinRange ? nearT : self;
      // At 14.5 GHz and a range of 36000 km, 20 log10(x / R) is about -206.8 dB. Azimuth is the
      // outer index of the table.
      grid.offset[i * J + j] = in->power + 20.0 * std::log10(x / R) + flux;
    }
  QoAntGfxComputeContours(g, 0.0, grid.offset, 1, e);
}

QoTAntGfx** Slot(const char* path) {
  QoErr e = 0;
  const QoWord a = ExecFirst(path, QO_LOCAL, "GetAntGfx", 0, e);
  return e ? nullptr : reinterpret_cast<QoTAntGfx**>(a);
}
QoTAntGfx* Record(const char* path) {
  QoTAntGfx** s = Slot(path);
  return s ? *s : nullptr;
}

}  // namespace

// Rebuilds the projected lines from scratch. It walks the levels of the active contour type, their
// lines and the points, turns a point's angles into a ray, and cuts a line into runs where the
// rays start or stop meeting the surface. With no active type or no levels, the boresight is still
// updated, the old lines are gone and projected stays as it was.
void QoAntGfxProject(QoTAntGfx* g, const QoTAntenna* a, const QoTAntProjInput* in, QoErr& err) {
  err = 0;
  if (!g || !a || !in || !in->body) {
    err = QO_ANT_ERR_NULL;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  QoErr e = 0;
  g->body = in->body;
  // the boresight: the antenna's +z axis, i.e. the third row of the body-to-antenna matrix
  double b[3];
  MatVec(in->toFixed, a->orientation.matrix + 6, b);
  g->hasBoresight = Hit(in->body, in->pos, b, g->boresight) ? 1 : 0;
  if (!g->projLines)
    g->projLines = QoUtListCreate(QoAntGfxFreeProjLine, nullptr, QO_LIST_APPEND, e);
  else
    QoUtListClear(g->projLines, e);
  QoTAntContourType* type = ActiveType(g);
  if (!g->projLines || !type || !type->levels || type->levels->count == 0) return;
  double A[9];  // antenna axes -> body-fixed
  MatMul(in->toFixed, a->orientation.transpose, A);
  // Kinds 2 and 3 depend on where the owner is now, so their contours are computed anew before the
  // levels are walked.
  if ((g->contourKind == 2 || g->contourKind == 3) && g->grid && g->grid->gain && g->grid->az &&
      g->grid->el)
    PathTable(g, a, in, A);
  std::vector<double> buf;
  buf.reserve(3 * 256);
  for (int32_t k = 0; k < type->levels->count; ++k) {
    auto* level = static_cast<const QoTAntContourLevel*>(type->levels->entries[k]);
    for (int32_t li = 0; level->lines && li < level->lines->count; ++li) {
      auto* line = static_cast<const QoTAntContourLine*>(level->lines->entries[li]);
      const int32_t n = line->n;
      if (n < 1) continue;
      const bool closed =
          line->first[0] == line->first[n - 1] && line->second[0] == line->second[n - 1];
      bool labelledBefore = false, prevHit = false;
      double prevDir[3] = {0, 0, 0};
      buf.clear();
      for (int32_t p = 0; p < n; ++p) {
        const double ang[3] = {line->first[p], line->second[p], 1.0};
        double v[3], d[3], point[3];
        QoAntennaAnglesToVec(a, ang, v, e);
        MatVec(A, v, d);
        const bool hit = Hit(in->body, in->pos, d, point);
        // The line enters the surface here. Starting the run at the limb, in the direction of the
        // previous miss, keeps it from stopping short of the horizon; the first point has no
        // previous direction, so its run starts at the hit.
        if (hit && !prevHit) {
          buf.clear();
          if (p > 0) {
            double h[3];
            Horizon(in->body, in->pos, prevDir, h);
            Append(buf, h);
          }
          Append(buf, point);
        } else if (hit) {
          Append(buf, point);
        } else if (prevHit) {
          // The line leaves the surface, so the run ends at the limb toward the first ray that
          // missed.
          double h[3];
          Horizon(in->body, in->pos, d, h);
          Append(buf, h);
          Flush(g, level, buf, level->shown != 0);
          labelledBefore |= level->shown != 0;
          buf.clear();
        }
        prevHit = hit;
        std::memcpy(prevDir, d, sizeof d);
      }
      // What is left is a run that reached the last point. With hits at points 0, 1, 3 and 4 and a
      // miss at 2 there are two runs; on a closed line they meet where point 4 repeats point 0, so
      // the first run's label serves both.
      if (!buf.empty()) Flush(g, level, buf, level->shown != 0 && !(closed && labelledBefore));
    }
  }
  g->projected = 1;
}

void QoAntGfxDraw(const QoTAntGfx* g, int32_t mapKind, QoErr& err) {
  err = 0;
  if (!g) {
    err = QO_ANT_ERR_NULL;
    return;
  }
  // Kind 0 draws by latitude and longitude, kind 1 by body-fixed points, and kind 2 passes both.
  const bool wantLLA = mapKind == 0 || mapKind == 2;
  QoErr e = 0;
  if (g->showBoresight && g->hasBoresight) {
    QoGxSetMarkerColor(g->boresightColor);
    double lla[3] = {0, 0, 0};
    if (wantLLA) QoAsCb1PtCartToLLA(g->body, g->boresight, nullptr, lla, nullptr, e);
    const QoTGxLatLon ll{lla[0], lla[1], 0, 0};
    QoGxAddMapMarker(g->body, wantLLA ? &ll : nullptr, g->boresight, 0, mapKind == 1 ? 1 : 0,
                     g->boresightMarker);
  }
  if (!g->projLines) return;
  std::vector<double> lat, lon;
  for (int32_t i = 0; i < g->projLines->count; ++i) {
    auto* l = static_cast<const QoTAntProjLine*>(g->projLines->entries[i]);
    if (l->n < 1) continue;
    QoGxSetLineStyle(l->lineStyle);
    QoGxSetLineColor(l->color);
    QoGxSetLineWidth(l->lineWidth);
    if (wantLLA) {
      lat.resize(size_t(l->n));
      lon.resize(size_t(l->n));
      for (int32_t p = 0; p < l->n; ++p) {
        double lla[3];
        QoAsCb1PtCartToLLA(g->body, l->points + 3 * p, nullptr, lla, nullptr, e);
        // The line arrays are converted to degrees, whereas the marker and the labels get the
        // values of QoAsCb1PtCartToLLA unconverted.
        lat[size_t(p)] = lla[0] * 57.29577951308232;
        lon[size_t(p)] = lla[1] * 57.29577951308232;
      }
    }
    const bool wantFixed = mapKind == 1 || mapKind == 2;
    QoGxAddMapLineElem(wantLLA ? lat.data() : nullptr, wantLLA ? lon.data() : nullptr,
                       wantFixed || !wantLLA ? l->points : nullptr, l->n, wantFixed ? 1 : 0);
    if (l->labelled) {
      char text[64];
      std::snprintf(text, sizeof text, "%3.1lf", l->value);
      // The label sits at the line's last point, which for a run cut off by the horizon is the
      // limb.
      const double* last = l->points + 3 * (l->n - 1);
      double lla[3] = {0, 0, 0};
      if (wantLLA) QoAsCb1PtCartToLLA(g->body, last, nullptr, lla, nullptr, e);
      const QoTGxLatLon ll{lla[0], lla[1], 0, 0};
      QoGxAddMapLabel(g->body, wantLLA ? &ll : nullptr, last, 0, mapKind == 1 ? 1 : 0, text, 0);
    }
  }
}

// Takes the pointer by reference and sets it to null, so a second call on the same field does
// nothing. The segment goes first, because its id is stored in the record.
void QoAntGfxRelease(QoTAntGfx*& g) {
  if (!g) return;
  if (g->topSeg) QoGxSegDelete(g->topSeg);
  QoErr e = 0;
  QoAntennaGfxFree(g, e);
  g = nullptr;
}

// Resets a record to its defaults but keeps the pattern grid. The two lists are deleted first,
// since the reset would lose the pointers to them.
void QoAntGfxInitRecord(QoTAntGfx* g, double frequency) {
  QoErr e = 0;
  if (g->contourTypes) QoUtListDelete(g->contourTypes, e);
  if (g->projLines) QoUtListDelete(g->projLines, e);
  QoTAntPatGrid* grid = g->grid;
  *g = QoTAntGfx{};
  g->grid = grid;
  g->showContours = 1;
  g->frequency = frequency > 0 ? frequency : kDefaultFrequency;
  g->showBoresight = 1;
  g->boresightMarker = 4;
  g->boresightColor = 7;
  g->topSeg = QoGxSegNewId();
  g->childrenSeg = QoGxSegNewId();
  g->contourSeg = QoGxSegNewId();
  g->spareSeg = QoGxSegNewId();
  // Seeds the saved flags, so a RestoreGfxFlags without an earlier SaveGfxFlags brings back the
  // defaults.
  g->savedFlags[0] = g->showBoresight;
  g->savedFlags[1] = g->showContours;
}

namespace {

// Can be called again: a record that already has its top segment is left alone, and one that
// exists without segments is reset and completed. The object is handed the record last, through
// SetGfxData, after the segments are linked.
QoWord InitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAntGfx** slot = Slot(path);
  if (!slot) return 0;
  QoTAntGfx* g = *slot;
  if (g && g->topSeg) return data;
  if (!g) g = QoMMemNew<QoTAntGfx>(err);
  if (!g) return 0;
  QoErr e = 0;
  // This getter fails for a re-transmitter, and the 0.0 passed on then selects kDefaultFrequency.
  const QoWord f = ExecFirst(path, QO_LOCAL, "GetFrequency", 0, e);
  QoAntGfxInitRecord(g, !e && f ? *reinterpret_cast<const double*>(f) : 0.0);
  e = 0;
  const auto parent = static_cast<int32_t>(ExecFirst(path, QO_UP, "ParentSeg", 0, e));
  QoGxSetSegSharedMode(1);
  QoGxSegAddChild(parent, g->topSeg);
  QoGxSegAddChild(g->topSeg, g->spareSeg);
  QoGxSetSegDynamicMode(1);
  QoGxSegAddChild(g->topSeg, g->contourSeg);
  QoGxSegAddChild(g->topSeg, g->childrenSeg);
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  const QoTGxPickHandler h{QoGxPickToObject, data};
  QoGxSegSetPickHandler(g->contourSeg, &h);
  ExecFirst(path, QO_LOCAL, "SetGfxData", reinterpret_cast<QoWord>(g), e);
  return data;
}

QoWord RemoveGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAntGfx** slot = Slot(path);
  if (!slot || !*slot) return data;
  // The local copy keeps the pointer while the object is told to let go of the record, which
  // happens before the record is freed.
  QoTAntGfx* g = *slot;
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "SetGfxData", 0, e);
  QoAntGfxRelease(g);
  return data;
}

// A child's InitGfx asks for this through QO_UP and hangs its own top segment below childrenSeg.
QoWord ParentSeg(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  const QoTAntGfx* g = Record(path);
  return g ? static_cast<QoWord>(g->childrenSeg) : 0;
}

// Empties the contour segment but keeps it, along with the record and the display flags, so a
// later animation step can draw again. Four method names in kGfx lead here.
QoWord ClearGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoTAntGfx* g = Record(path)) {
    if (g->contourSeg) QoGxSegClear(g->contourSeg);
    g->projected = 0;
  }
  return data;
}

QoWord ObjectPicked(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (!arg) return 0;
  QoGxShowPickedObject(path, reinterpret_cast<QoTGxPickArg*>(arg));
  return data;
}

QoWord SaveGfxFlags(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (QoTAntGfx* g = Record(path)) {
    g->savedFlags[0] = g->showBoresight;
    g->savedFlags[1] = g->showContours;
  }
  return 0;
}

QoWord RestoreGfxFlags(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAntGfx* g = Record(path);
  if (!g) return data;
  g->showBoresight = g->savedFlags[0];
  g->showContours = g->savedFlags[1];
  QoUtRefNotify(path, QO_REF_GFX, err);
  return data;
}

// Leaves savedFlags untouched, so SaveGfxFlags before and RestoreGfxFlags after bring the old
// display flags back.
QoWord HideAllGfx(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAntGfx* g = Record(path);
  if (!g) return data;
  g->showContours = 0;
  g->showBoresight = 0;
  ClearGfx(path, data, arg, err);
  QoUtRefNotify(path, QO_REF_GFX, err);
  return data;
}

const QoTMethod kGfx[] = {
    {"InitGfx", InitGfx, 0},           {"RemoveGfx", RemoveGfx, 0},
    {"ParentSeg", ParentSeg, 0},       {"ClearGfx", ClearGfx, 0},
    {"ClearAnimGfx", ClearGfx, 0},     {"UpdateProjGfx", ClearGfx, 0},
    {"RemoveAnimGfx", ClearGfx, 0},    {"ObjectPicked", ObjectPicked, 0},
    {"SaveGfxFlags", SaveGfxFlags, 0}, {"RestoreGfxFlags", RestoreGfxFlags, 0},
    {"HideAllGfx", HideAllGfx, 0},
};

// The owner's place and axes at the step: what its parent handed down, or else what it answers.
bool Place(const char* path, const QoTAnimCycleData* c, QoTAsCentBody* body, double* pos,
           double* toFixed, QoTAsQuat* quat, int32_t* frame) {
  CycleWords w;
  std::memcpy(&w, c->reserved, sizeof w);
  QoErr e = 0;
  if (w.position[0] != 0.0 || w.position[1] != 0.0 || w.position[2] != 0.0) {
    std::memcpy(pos, w.position, sizeof w.position);
    *quat = QoTAsQuat{w.quat[0], w.quat[1], w.quat[2], w.quat[3]};
    *frame = w.frame == 1 ? 1 : 0;
  } else {
    const auto* p = reinterpret_cast<const double*>(
        ExecFirst(path, QO_UP, "ECFPosition", reinterpret_cast<QoWord>(&c->time), e));
    if (e || !p) return false;
    std::memcpy(pos, p, 3 * sizeof(double));
    const auto* q = reinterpret_cast<const QoTAsQuat*>(
        ExecFirst(path, QO_UP, "CBFToBodyQuat", reinterpret_cast<QoWord>(&c->time), e));
    if (e || !q) return false;
    *quat = *q;
    *frame = 1;
  }
  double m[9], mt[9];
  // The quaternion leads from the frame's axes to the body, so the transposed matrix leads from
  // the body to the frame. For frame 0 those axes are inertial, and one more rotation, taken at
  // the step's time, reaches the body-fixed axes.
  QoAsQuatToMtx(quat, m, e);
  Transpose(m, mt);
  if (*frame == 0) {
    double i2f[9];
    QoAsCbInertialToFixed(body, c->time, i2f, e);
    MatMul(i2f, mt, toFixed);
  } else {
    std::memcpy(toFixed, mt, sizeof mt);
  }
  return !e;
}

}  // namespace

// A step clears the old drawing, settles the central body, projects and draws the owner's own
// contours, and then passes the step to the children. Once dynamic mode is on, every way out has
// to switch it off again.
QoWord QoAntGfxAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* c = reinterpret_cast<const QoTAnimCycleData*>(arg);
  if (!c) {
    err = QO_ANT_ERR_NULL;
    QoUtErrorPost(err, kSrc, __LINE__, path, "an animation step without its cycle record");
    return 0;
  }
  QoTAntGfx* g = Record(path);
  QoErr e = 0;
  // Without graphics the children still get the step, with the parent's record unchanged.
  if (!g || !g->contourSeg) {
    Exec(path, QO_DOWN, "AnimCycle", arg, nullptr, e);
    return data;
  }
  const QoWord shown = ExecFirst(path, QO_LOCAL, "ShowAntGfx", 0, e);
  g->projected = 0;
  QoGxSetSegDynamicMode(1);
  QoGxSegClear(g->contourSeg);
  e = 0;
  auto* body = reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_UPLOCAL, "CentralBody", 0, e));
  if (e || !body) body = c->mapBody;
  // The map shows another body, so nothing is drawn here. The children get AnimCycleInvalid with
  // blanked words and no segment; the old contours were already cleared above.
  if (body != c->mapBody) {
    QoTAnimCycleData invalid = *c;
    std::memset(invalid.reserved, 0, sizeof invalid.reserved);
    invalid.objectSeg = 0;
    e = 0;
    Exec(path, QO_DOWN, "AnimCycleInvalid", reinterpret_cast<QoWord>(&invalid), nullptr, e);
    QoGxSetSegDynamicMode(0);
    return data;
  }
  g->body = body;
  // The incoming record is const, so the children's values go into a copy, which names the owner's
  // contour segment as theirs.
  QoTAnimCycleData down = *c;
  down.objectSeg = g->contourSeg;
  if (shown == 1) {
    e = 0;
    auto** antenna =
        reinterpret_cast<QoTAntenna**>(ExecFirst(path, QO_UPLOCAL, "GetAntennaData", 0, e));
    QoTAntenna* a = !e && antenna ? *antenna : nullptr;
    QoTAntProjInput in{body, c->time, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.0};
    QoTAsQuat q{0, 0, 0, 1};
    int32_t frame = 0;
    if (a && Place(path, c, body, in.pos, in.toFixed, &q, &frame)) {
      CycleWords w;
      std::memcpy(&w, down.reserved, sizeof w);
      QoTAsQuat out{0, 0, 0, 1};
      // The children receive the antenna's axes: the owner's attitude combined with the antenna's
      // own orientation. The position and velocity words stay as the parent gave them.
      QoAsQuatMult(&q, &a->orientation.quat, &out, e);
      w.quat[0] = out.q1, w.quat[1] = out.q2, w.quat[2] = out.q3, w.quat[3] = out.q4;
      w.frame = frame;
      std::memcpy(down.reserved, &w, sizeof w);
      // With no window shown or the contours switched off the projection is skipped, yet the
      // children still get the new quaternion.
      if (QoGfxAnyWindowShown() && g->showContours) {
        e = 0;
        const QoWord p = ExecFirst(path, QO_LOCAL, "GetPower", 0, e);
        in.power = !e && p ? *reinterpret_cast<const double*>(p) : 0.0;
        QoErr pe = 0;
        QoAntGfxProject(g, a, &in, pe);
        QoGxSetSegSharedMode(1);
        QoGxSegOpen(g->contourSeg);
        QoAntGfxDraw(g, c->projKind, pe);
        QoGxSegClose(g->contourSeg);
        QoGxSetSegSharedMode(0);
      }
    }
  }
  e = 0;
  Exec(path, QO_DOWN, "AnimCycle", reinterpret_cast<QoWord>(&down), nullptr, e);
  QoGxSetSegDynamicMode(0);
  return data;
}

QoWord QoAntGfxGetShapeType(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  static const int32_t kShape = 5;  // a transmitter or receiver offers its contours as polygons
  return reinterpret_cast<QoWord>(&kShape);
}

const QoTMethod* QoAntGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kGfx));
  return kGfx;
}
