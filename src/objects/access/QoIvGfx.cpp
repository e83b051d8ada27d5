/*
 * Draws one access on the map and answers the messages that switch its displays on and off.
 * InitGfx makes the graphics record and its segment tree, DrawGfx fills the in-view segment from
 * the interval list, and AnimCycle refills the animated segment at each animation step. Setters
 * create the record on demand through Ensure; the drawing handlers draw nothing for an access
 * without one. The two ends do their own part of the drawing: they are reached by instance path
 * and sent messages while a segment is open.
 */
#include "objects/access/QoIvGfx.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoInview";
constexpr double kRadToDeg = 57.29577951308232;

QoTIvAccess* Rec(QoWord data) { return reinterpret_cast<QoTIvAccess*>(data); }

// Posts through a local error variable, so that posting cannot overwrite the code the caller gets.
// It returns 0, which lets a handler leave with return Fail(err).
QoWord Fail(QoErr& err) {
  QoErr e;
  QoUtErrorPost(QO_IV_ERR_NULL_ARG, kSource, __LINE__, 0, e);
  err = QO_IV_ERR_NULL_ARG;
  return 0;
}

// Owns both path strings for one scope and frees them on every exit, early returns included.
// Copying is deleted because two owners would free the same strings twice.
struct Paths {
  char* from = nullptr;
  char* to = nullptr;
  explicit Paths(const QoTIvAccess* r) {
    QoErr e = 0;
    from = QoUtGetInstPath(r->fromData, e);
    e = 0;
    to = QoUtGetInstPath(r->toData, e);
  }
  Paths(const Paths&) = delete;
  Paths& operator=(const Paths&) = delete;
  ~Paths() {
    QoErr e;
    QoMMemFree(from, e);
    QoMMemFree(to, e);
  }
  bool ok() const { return from && to; }
};

int32_t ColorOf(const char* path) {
  QoErr e = 0;
  return static_cast<int32_t>(ExecFirst(path, QO_UPLOCAL, "Color", 0, e));
}

// In-view graphics are drawn wider than the object's own line, so that they stand out.
double InviewWidth(const char* path) {
  QoErr e = 0;
  auto* w = reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "GetLineWidth", 0, e));
  // An object line of width 1 is drawn at 2 * (1 + 1) = 4, and a width of 0 still gives 2. An
  // object that answers with no width gets 3.
  return w && !e ? 2.0 * (*w + 1.0) : 3.0;
}

// A repeated call keeps the existing record and its segments and still answers with data. Without
// memory for the record it returns 0 and r->gfx stays null, which is what Ensure tests.
QoWord InitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTIvAccess* r = Rec(data);
  if (!r) return Fail(err);
  if (r->gfx) return data;
  auto* g = static_cast<QoTIvAccessGfx*>(QoMMemAlloc(1, sizeof(QoTIvAccessGfx), err));
  if (!g) return 0;
  r->gfx = g;
  QoErr e = 0;
  auto* flags = reinterpret_cast<const int32_t*>(ExecFirst(path, QO_UP, "GetDspFlgs", 0, e));
  if (flags && !e) {
    g->showLineGfx = flags[QO_DSP_ACCSHOWLINE];
    g->showHiliteGfx = flags[QO_DSP_ACCANIMHIGH];
    g->showIV = flags[QO_DSP_ACCSTATHIGH];
  }
  g->lineWidth = 1.0;
  // The variable is read once, when the record is made. sscanf takes the leading number, so "2.5"
  // gives 2.5 and "3px" gives 3, while "abc", "-1" and "inf" are reported and leave the width at
  // 1.
  if (const char* env = std::getenv("QRV_IV_ANIM_WIDTH")) {
    double w = 0;
    // a NaN or negative width would reach the drawing layer as it is
    if (std::sscanf(env, "%lf", &w) == 1 && std::isfinite(w) && w >= 0) {
      g->lineWidth = w;
    } else {
      // The posts write to their own error variable, since a bad width must not make InitGfx fail.
      QoErr pe;
      const std::string why = std::string("QRV_IV_ANIM_WIDTH is not a usable line width: \"") +
                              env + "\"; the width stays 1";
      QoUtErrorPost(QO_IV_ERR_VALUE, kSource, __LINE__, 0, pe);
      QoUtErrorPost(QO_IV_ERR_VALUE, why.c_str(), 0, 0, pe);
    }
  }
  e = 0;
  const auto parent = static_cast<int32_t>(ExecFirst(path, QO_UP, "ParentSeg", 0, e));
  // Shared mode covers all segments made here, dynamic mode only the links of the spare and
  // animation branches, so the in-view segment is linked before it is switched on. Both go back to
  // 0 at the end, or they would carry over into later segment calls.
  QoGxSetSegSharedMode(1);
  g->rootSeg = QoGxSegNewId();
  g->spareSeg = QoGxSegNewId();
  g->animParentSeg = QoGxSegNewId();
  g->inviewSeg = QoGxSegNewId();
  g->animSeg = QoGxSegNewId();
  QoGxSegAddChild(parent, g->rootSeg);
  QoGxSegAddChild(g->rootSeg, g->inviewSeg);
  QoGxSetSegDynamicMode(1);
  QoGxSegAddChild(g->rootSeg, g->spareSeg);
  QoGxSegAddChild(g->rootSeg, g->animParentSeg);
  QoGxSegAddChild(g->animParentSeg, g->animSeg);
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  return data;
}

// Empties the two drawing segments but keeps them, the flags and the record, so that DrawGfx can
// fill them again without a new InitGfx.
QoWord ClearGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTIvAccess* r = Rec(data);
  if (r && r->gfx) {
    QoGxSegClear(r->gfx->inviewSeg);
    QoGxSegClear(r->gfx->animSeg);
  }
  return data;
}

// Clears before it tests showIV, so with the flag off or an empty interval list the call acts as
// an erase. The animated segment is emptied too and stays so until the next AnimCycle. Errors from
// the ends' own drawing are dropped.
QoWord DrawGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTIvAccess* r = Rec(data);
  if (!r || !r->intervals || !r->gfx) return data;
  Paths p(r);
  if (!p.ok()) return data;
  QoTIvAccessGfx* g = r->gfx;
  QoGxSegClear(g->inviewSeg);
  QoGxSegClear(g->animSeg);
  if (r->intervals->count > 0 && g->showIV) {
    QoErr e = 0;
    QoGxSegOpen(g->inviewSeg);
    QoGxSetLineStyle(0);
    // each end is drawn in the other end's colour
    QoGxSetLineWidth(InviewWidth(p.from));
    QoGxSetMarkerColor(ColorOf(p.to));
    ExecFirst(p.from, QO_UPLOCAL, "InviewGfx", reinterpret_cast<QoWord>(r->intervals), e);
    // Colour comes from the other end but width from the end that draws, so both are set again
    // before the second message.
    QoGxSetMarkerColor(ColorOf(p.from));
    QoGxSetLineWidth(InviewWidth(p.to));
    e = 0;
    ExecFirst(p.to, QO_UPLOCAL, "InviewGfx", reinterpret_cast<QoWord>(r->intervals), e);
    QoGxSetLineWidth(1.0);
    QoGxSegClose(g->inviewSeg);
  }
  return data;
}

// The segments go first because their id is in the record. The null pointer afterwards makes a
// second call do nothing and lets InitGfx build a new record.
QoWord RemoveGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTIvAccess* r = Rec(data);
  if (!r || !r->gfx) return data;
  QoGxSegDelete(r->gfx->rootSeg);
  QoErr e;
  QoMMemFree(r->gfx, e);
  r->gfx = nullptr;
  return data;
}

// Flags sent from outside are taken over only while inherit is exactly 1; otherwise the access
// keeps its own. Nothing is redrawn here, so a changed showIV shows at the next DrawGfx.
QoWord SetDspFlgs(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvAccess* r = Rec(data);
  auto* flags = reinterpret_cast<const int32_t*>(arg);
  if (r && r->gfx && r->gfx->inherit == 1 && flags) {
    r->gfx->showLineGfx = flags[QO_DSP_ACCSHOWLINE];
    r->gfx->showHiliteGfx = flags[QO_DSP_ACCANIMHIGH];
    r->gfx->showIV = flags[QO_DSP_ACCSTATHIGH];
  }
  return data;
}

// A setter's common start: false when there is no display record and none may be made.
bool Ensure(const char* path, QoTIvAccess* r, QoWord value, bool& created, QoErr& err) {
  created = false;
  if (!r) return Fail(err), false;
  if (r->gfx) return true;
  // Switching a display off is no reason to make a record, so a value of 0 without one ends in the
  // null-argument error.
  if (value == 0) return Fail(err), false;
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "InitGfx", 0, e);
  // Success is judged by r->gfx and not by the returned word, so the message must reach the object
  // whose record r is.
  created = r->gfx != nullptr;
  if (!r->gfx) err = e ? e : QO_IV_ERR_NULL_ARG;
  return r->gfx != nullptr;
}

void ClearOrDraw(const char* path, bool on) {
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, on ? "DrawGfx" : "ClearGfx", 0, e);
}

// The flag must be stored before the redraw, because DrawGfx reads it from the record. The handler
// returns 0 on success and on failure alike; only err tells them apart.
QoWord SetIvShowFlag(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  bool created;
  if (!Ensure(path, Rec(data), arg, created, err)) return 0;
  Rec(data)->gfx->showIV = static_cast<int32_t>(arg);
  ClearOrDraw(path, arg != 0);
  return 0;
}

QoWord SetIvInheritFlag(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  bool created;
  if (!Ensure(path, Rec(data), arg, created, err)) return 0;
  Rec(data)->gfx->inherit = static_cast<int32_t>(arg);
  ClearOrDraw(path, arg != 0);
  return 0;
}

// The animated displays alone: a record made for them shows no static in-view drawing.
QoWord SetLineShowFlag(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  bool created;
  if (!Ensure(path, Rec(data), arg, created, err)) return 0;
  // AnimCycle compares this field with exactly 1, so other non-zero values are stored but draw no
  // line. No redraw is sent: the change appears at the next animation step.
  Rec(data)->gfx->showLineGfx = static_cast<int32_t>(arg);
  // InitGfx may just have taken showIV from the display flags, so it is reset for a new record
  // only; an older record keeps its setting.
  if (created) Rec(data)->gfx->showIV = 0;
  return 0;
}

QoWord SetHiliteShowFlag(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  bool created;
  if (!Ensure(path, Rec(data), arg, created, err)) return 0;
  Rec(data)->gfx->showHiliteGfx = static_cast<int32_t>(arg);
  if (created) Rec(data)->gfx->showIV = 0;
  return 0;
}

// One body serves the getters in kGfx: the field is a template argument, so each instance is still
// a plain function that fits the table. A returned 0 means either a flag that is off or no record,
// and err separates the two.
template <int32_t QoTIvAccessGfx::*Field>
QoWord GetFlag(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTIvAccess* r = Rec(data);
  if (!r || !r->gfx) return Fail(err);
  return r->gfx->*Field;
}

// An end that names no central body is taken to be on the fallback, and QoIvAnimEndPositions then
// uses its position unconverted.
QoTAsCentBody* BodyOf(const char* path, QoTAsCentBody* fallback) {
  QoErr e = 0;
  auto* b = reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_UPLOCAL, "CentralBody", 0, e));
  return b && !e ? b : fallback;
}

bool IsCelestial(const char* path) {
  QoErr e = 0;
  const char* cls = QoUtGetClassName(path, e);
  return cls && (std::strcmp(cls, "Planet") == 0 || std::strcmp(cls, "Star") == 0);
}

QoWord AnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvAccess* r = Rec(data);
  auto* rec = reinterpret_cast<QoTAnimCycleData*>(arg);
  if (r) {
    // The old positions are dropped at every step, so an access outside its intervals does not
    // keep those of an earlier time.
    r->fromPosValid = r->toPosValid = 0;
    std::memset(r->fromAnimPos, 0, sizeof r->fromAnimPos);
    std::memset(r->toAnimPos, 0, sizeof r->toAnimPos);
  }
  QoTIvAccessGfx* g = r ? r->gfx : nullptr;
  // Clearing comes before the interval test, so the line disappears once the time leaves the
  // access.
  if (g && rec) QoGxSegClear(g->animSeg);
  QoErr e = 0;
  if (g && rec && r->intervals && QoUtIntervalListContains(rec->time, r->intervals, e) &&
      (g->showLineGfx == 1 || g->showHiliteGfx == 1)) {
    Paths p(r);
    e = 0;
    if (p.ok()) QoIvAnimEndPositions(r, p.from, p.to, rec->time, rec->mapBody, e);
    // an end without a position at this step is not drawn now; the settings stay
    if (p.ok() && r->fromPosValid && r->toPosValid) {
      const int32_t color = ColorOf(p.from);
      // Kind 0 needs latitude and longitude, kind 1 body-fixed positions and kind 2 both;
      // coordinates that are not wanted are passed on as null.
      const int32_t mode = rec->projKind;
      double lla[2][3] = {};
      if (mode == 0 || mode == 2) {
        e = 0;
        QoAsCb1PtCartToLLA(rec->mapBody, r->fromAnimPos, nullptr, lla[0], nullptr, e);
        QoAsCb1PtCartToLLA(rec->mapBody, r->toAnimPos, nullptr, lla[1], nullptr, e);
      }
      const bool wantLLA = mode == 0 || mode == 2;
      const bool wantFixed = mode == 1 || mode == 2;
      QoGxSetSegDynamicMode(1);
      QoGxSegOpen(g->animSeg);
      QoGxSetLineStyle(0);
      QoGxSetLineWidth(g->lineWidth);
      QoGxSetMarkerColor(color);
      if (g->showLineGfx == 1) {
        // The map line takes degrees while lla is in radians: 0.5 becomes about 28.65. The ends
        // get lla unchanged, in radians.
        double lat[2] = {lla[0][0] * kRadToDeg, lla[1][0] * kRadToDeg};
        double lon[2] = {lla[0][1] * kRadToDeg, lla[1][1] * kRadToDeg};
        double fixed[6];
        std::memcpy(fixed, r->fromAnimPos, sizeof r->fromAnimPos);
        std::memcpy(fixed + 3, r->toAnimPos, sizeof r->toAnimPos);
        QoGxAddMapLineElem(wantLLA ? lat : nullptr, wantLLA ? lon : nullptr,
                           wantFixed ? fixed : nullptr, 2, wantFixed ? 1 : 0);
        // Both arguments describe the same step with self and partner swapped. They point into the
        // access record and the local lla array, so a receiver must not keep those pointers after
        // the message.
        QoTIvInviewAnimData fromEnd{rec->time,      rec->mapBody,
                                    r->fromData,    r->toData,
                                    r->fromAnimPos, wantLLA ? lla[0] : nullptr,
                                    r->toAnimPos,   wantLLA ? lla[1] : nullptr};
        QoTIvInviewAnimData toEnd{rec->time,      rec->mapBody,
                                  r->toData,      r->fromData,
                                  r->toAnimPos,   wantLLA ? lla[1] : nullptr,
                                  r->fromAnimPos, wantLLA ? lla[0] : nullptr};
        e = 0;
        ExecFirst(p.from, QO_LOCAL, "InviewAnimGfxFrom", reinterpret_cast<QoWord>(&fromEnd), e);
        e = 0;
        ExecFirst(p.to, QO_LOCAL, "InviewAnimGfxTo", reinterpret_cast<QoWord>(&fromEnd), e);
        e = 0;
        ExecFirst(p.to, QO_LOCAL, "InviewAnimGfxFrom", reinterpret_cast<QoWord>(&toEnd), e);
        e = 0;
        ExecFirst(p.from, QO_LOCAL, "InviewAnimGfxTo", reinterpret_cast<QoWord>(&toEnd), e);
      }
      // The ends' handlers may have changed style and width, so both are set again before the
      // highlight.
      QoGxSetLineStyle(0);
      QoGxSetLineWidth(g->lineWidth);
      if (g->showHiliteGfx == 1) {
        // The position is written over the reserved field, so the ends get a copy and the caller's
        // record reaches the children unchanged.
        QoTAnimCycleData copy = *rec;
        QoGxSetMarkerColor(color);
        std::memcpy(copy.reserved, r->fromAnimPos, sizeof r->fromAnimPos);
        e = 0;
        ExecFirst(p.from, QO_UPLOCAL, "InviewAnimateGfx", reinterpret_cast<QoWord>(&copy), e);
        QoGxSetMarkerColor(color);
        std::memcpy(copy.reserved, r->toAnimPos, sizeof r->toAnimPos);
        e = 0;
        ExecFirst(p.to, QO_UPLOCAL, "InviewAnimateGfx", reinterpret_cast<QoWord>(&copy), e);
      }
      QoGxSegClose(g->animSeg);
      QoGxSetSegDynamicMode(0);
    }
  }
  // The step is passed down even when this access drew nothing, since the children may have their
  // own animation.
  if (path && rec) {
    e = 0;
    Exec(path, QO_DOWN, "AnimCycle", arg, nullptr, e);
  }
  return arg;
}

// UpdateProjGfx can share DrawGfx because that handler clears and redraws from the interval list.
// SetShowFlag and ShowFlag are second names for the in-view pair.
const QoTMethod kGfx[] = {
    {"InitGfx", InitGfx, 0},
    {"ClearGfx", ClearGfx, 0},
    {"DrawGfx", DrawGfx, 0},
    {"UpdateProjGfx", DrawGfx, 0},
    {"RemoveGfx", RemoveGfx, 0},
    {"SetDspFlgs", SetDspFlgs, 0},
    {"SetIvShowFlag", SetIvShowFlag, 0},
    {"SetShowFlag", SetIvShowFlag, 0},
    {"GetIvShowFlag", GetFlag<&QoTIvAccessGfx::showIV>, 0},
    {"ShowFlag", GetFlag<&QoTIvAccessGfx::showIV>, 0},
    {"SetIvInheritFlag", SetIvInheritFlag, 0},
    {"GetIvInheritFlag", GetFlag<&QoTIvAccessGfx::inherit>, 0},
    {"SetLineShowFlag", SetLineShowFlag, 0},
    {"GetLineShowFlag", GetFlag<&QoTIvAccessGfx::showLineGfx>, 0},
    {"SetHiliteShowFlag", SetHiliteShowFlag, 0},
    {"GetHiliteShowFlag", GetFlag<&QoTIvAccessGfx::showHiliteGfx>, 0},
};
const QoTMethod kAnim[] = {{"AnimCycle", AnimCycle, 0}};

}  // namespace

const QoTMethod* QoIvGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kGfx));
  return kGfx;
}

const QoTMethod* QoIvAnimMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kAnim));
  return kAnim;
}

void QoIvAnimEndPositions(QoTIvAccess* r, const char* fromPath, const char* toPath, double time,
                          QoTAsCentBody* mapBody, QoErr& err) {
  err = 0;
  if (!r || !fromPath || !toPath || !mapBody) return void(Fail(err));
  const char* paths[2] = {fromPath, toPath};
  QoTAsCentBody* bodies[2] = {BodyOf(fromPath, mapBody), BodyOf(toPath, mapBody)};
  // At least one end must be on the map's body. Otherwise the function leaves without an error and
  // without positions.
  if (bodies[0] != mapBody && bodies[1] != mapBody) return;
  // Both positions are collected here and copied to the record only when both exist, so a failure
  // at the second end leaves no half-filled pair.
  double pos[2][3];
  for (int i = 0; i < 2; ++i) {
    QoErr e = 0;
    // The time travels by address, so each end gets a fresh copy that its handler cannot change
    // for the other.
    double t = time;
    auto* p = reinterpret_cast<const double*>(
        ExecFirst(paths[i], QO_UPLOCAL, "ECFPosition", reinterpret_cast<QoWord>(&t), e));
    if (!p || e) return;
    if (bodies[i] != mapBody && !IsCelestial(paths[i])) {
      e = 0;
      QoAsConvCrdCbToCb(time, bodies[i], 0, 0.0, p, nullptr, mapBody, 0, 0.0, pos[i], nullptr, e);
      if (e) return void(err = e);
    } else {
      std::memcpy(pos[i], p, sizeof pos[i]);
    }
  }
  std::memcpy(r->fromAnimPos, pos[0], sizeof pos[0]);
  std::memcpy(r->toAnimPos, pos[1], sizeof pos[1]);
  // The flags are set here but not cleared on the early returns, so a caller must clear them
  // first, as AnimCycle does.
  r->fromPosValid = r->toPosValid = 1;
}
