// Sensor graphics: the segments, the graphics table, the animation cycle and blinking.
#include "objects/sensors/QoSnGfx.h"

#include <cmath>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxObjPick.h"
#include "graphics/QoGxSeg.h"
#include "math/QoUtVector.h"
#include "objects/places/QoFac.h"
#include "objects/scenario/QoScen.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnDraw.h"
#include "platform/PyxEventLoop.h"
#include "time/QoUtInterval.h"

namespace {

// Passed to QoUtErrorPost as the source of an error; BlinkGfx uses it when it has no path or no
// graphics.
constexpr char kSource[] = "QoSnGfxOps";
constexpr uint32_t kBlinkPeriodMs = 1000;

// The words of the cycle record that a parent fills for its children, and that the sensor
// fills for its own: position and velocity (body-fixed), the frame of the quaternion (0 from
// the inertial axes, 1 from the body-fixed axes), the quaternion; a sensor adds its boresight
// and x axis in inertial axes.
struct CycleWords {
  double position[3];
  double velocity[3];
  QoWord frame;
  double quat[4];
  double boresight[3];
  double xAxis[3];
};
// The words travel inside the record's reserved area by memcpy in StateOf and ForChildren, so a
// CycleWords larger than that area would read and write past it.
static_assert(sizeof(CycleWords) <= sizeof(QoTAnimCycleData::reserved), "cycle record words");

QoTSensor* Rec(QoWord data) { return reinterpret_cast<QoTSensor*>(data); }
// Yields the graphics record only between InitGfx and QoSnGfxRelease: the main segment id is
// nonzero just in that span, so handlers that start with this lookup refuse a sensor whose
// graphics are not made.
QoTSnGfx* Gfx(QoWord data) {
  QoTSensor* sn = Rec(data);
  return sn && sn->gfx && sn->gfx->mainSeg ? sn->gfx : nullptr;
}

// Common failure exit of the handlers: it sets the null-record error and gives the 0 they return.
QoWord NoGfx(QoErr& err) {
  err = QO_SN_ERR_NULL;
  return 0;
}

// Fixed pointing needs a pointing record with a method whose flag is 0; a sensor without either
// counts as not fixed.
bool FixedPointing(const QoTSensor* sn) {
  const QoTSnPointing* p = sn->orient.pointing;
  return p && p->method && p->method->flag == 0;
}
// Splits the two ways of drawing. A static sensor is drawn once into the static segment by
// PokeThrough; any other is projected again on every cycle by MovingCycle.
bool StaticCase(const QoTSensor* sn) {
  return FixedPointing(sn) && !sn->display.trackAtAlt && sn->display.parentStatic;
}

void Redraw(const char* path) {
  QoErr e = 0;
  QoGxSetForceRedraw(1);
  ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
}

void SetAttributes(const QoTSensor* sn) {
  QoGxSetLineColor(sn->attr.color);
  QoGxSetLineStyle(sn->attr.lineStyle);
  QoGxSetLineWidth(sn->attr.lineWidth);
}

// Orders footprints by time and then by segment id, so two footprints of the same instant still
// compare as different entries. The comparisons avoid a subtraction, whose result would be cut
// when turned into an int.
int CmpPersist(const void* a, const void* b) {
  const auto* x = static_cast<const QoTSnPersist*>(a);
  const auto* y = static_cast<const QoTSnPersist*>(b);
  if (x->time != y->time) return x->time < y->time ? -1 : 1;
  return x->seg < y->seg ? -1 : x->seg > y->seg ? 1 : 0;
}

void EnsurePersistence(QoTSnGfx* g) { QoSnPersistence(g); }
// Removes the entries but keeps the list itself. For the persistence list this also deletes each
// footprint's segment, through QoSnPersistFree.
void EmptyList(QoTList* l) {
  QoErr e = 0;
  if (l) QoUtListClear(l, e);
}
// Deletes the footprints farther than the duration from the time.
void AgeFootprints(QoTList* l, double time, double duration) {
  if (!l) return;
  QoErr e = 0;
  // Runs from the last entry down because a deletion shifts the later ones; the list call counts
  // from 1, the entries array from 0. With a duration of 60 at time 1000, a footprint of 930 goes
  // and one of 940 stays. The absolute difference makes this work for time running backwards too.
  for (int32_t i = l->count; i >= 1; --i) {
    const auto* p = static_cast<const QoTSnPersist*>(l->entries[i - 1]);
    if (std::fabs(p->time - time) > duration) QoUtListDeleteNthEntry(i, l, e);
  }
}

// Interval and access display without an interval list count as shown. Constraint display also
// passes here, because VisibleByConstraint decides it.
bool InInterval(const QoTSnGfx* g, double time) {
  const int32_t type = g->display.displayType;
  if (type == QO_DISPLAY_ALWAYS_OFF) return false;
  if ((type == QO_DISPLAY_INTERVAL || type == QO_DISPLAY_ACCESS) && g->display.intervals) {
    QoErr e = 0;
    return QoUtIntervalListContains(time, g->display.intervals, e) != 0;
  }
  return true;
}

// Whether the scenario's constraint intervals show the sensor at the time.
bool VisibleByConstraint(const char* path, const QoTSnGfx* g, double time) {
  if (g->display.displayType != QO_DISPLAY_CONSTRAINT) return true;
  QoErr e = 0;
  // Cutting the last two path parts leaves the parent: ".../Facility/F/Sensor/A" becomes
  // ".../Facility/F", and the text asked about becomes "Facility/F/Sensor/A". The path must hold
  // at least two slashes, since erase throws on a position that was not found.
  std::string parent = path;
  parent.erase(parent.rfind('/'));
  parent.erase(parent.rfind('/'));
  const std::string parentName =
      QoUtGetInstName(parent.c_str(), e) ? QoUtGetInstName(parent.c_str(), e) : "";
  const char* parentClass = QoUtGetClassName(parent.c_str(), e);
  const char* name = QoUtGetInstName(path, e);
  const std::string text = std::string(parentClass ? parentClass : "") + "/" + parentName +
                           "/Sensor/" + (name ? name : "");
  struct {
    double time;
    const char* text;
  } ask{time, text.c_str()};
  // The name lookups above may have left an error in e, which would otherwise be taken for a
  // failure of this call.
  e = 0;
  const auto* answer = reinterpret_cast<const QoWord*>(
      ExecFirst(path, QO_UP, "ObjIntervalConstraint", reinterpret_cast<QoWord>(&ask), e));
  // Only a clear answer of 0 hides the sensor; an error or no answer leaves it visible.
  return e || !answer || *answer != 0;
}

// The parent's state at the cycle's time: the words the parent handed down, or, when it
// handed none, what it answers.
bool StateOf(const char* path, const QoTSensor* sn, const QoTAnimCycleData* c, QoTSnProjState* st) {
  CycleWords w;
  std::memcpy(&w, c->reserved, sizeof w);
  *st = QoTSnProjState{};
  st->time = c->time;
  st->cb = sn->cb;
  // A position of exactly zero is the mark for "nothing handed down", as it would be the body's
  // centre. Any frame word other than 1 is taken as inertial.
  if (w.position[0] != 0.0 || w.position[1] != 0.0 || w.position[2] != 0.0) {
    std::memcpy(st->pos, w.position, sizeof st->pos);
    st->frame = w.frame == 1 ? 1 : 0;
    st->quat = QoTAsQuat{w.quat[0], w.quat[1], w.quat[2], w.quat[3]};
    return true;
  }
  // The fallback asks for a body-fixed position and a quaternion from the body-fixed axes, hence
  // frame 1. If either is not answered the state is unusable, and MovingCycle then projects
  // nothing.
  QoErr e = 0;
  const auto* pos = reinterpret_cast<const double*>(
      ExecFirst(path, QO_UP, "ECFPosition", reinterpret_cast<QoWord>(&c->time), e));
  if (e || !pos) return false;
  std::memcpy(st->pos, pos, sizeof st->pos);
  const auto* q = reinterpret_cast<const QoTAsQuat*>(
      ExecFirst(path, QO_UP, "CBFToBodyQuat", reinterpret_cast<QoWord>(&c->time), e));
  if (e || !q) return false;
  st->quat = *q;
  st->frame = 1;
  return true;
}

// Keeps a copy of the latest cycle so that RedrawLast can repeat it when no new cycle arrives. The
// copy is allocated once, reused by later cycles and freed by QoSnGfxRelease.
void KeepCycle(QoTSnGfx* g, const QoTAnimCycleData* c) {
  QoErr e = 0;
  if (!g->lastCycle) g->lastCycle = QoMMemNew<QoTAnimCycleData>(e);
  if (g->lastCycle) *g->lastCycle = *c;
}

// The record the sensor's children receive: the parent's position, the sensor's axes and
// their quaternion in inertial axes, and the segment given.
QoTAnimCycleData ForChildren(const QoTSensor* sn, const QoTAnimCycleData* c, int32_t seg) {
  // Starts from a full copy, so time, position and the other words of the parent reach the
  // children unchanged. Direction and up vector must already be brought to the cycle's time, by
  // QoSnUpdateAtTime or StaticCycle.
  QoTAnimCycleData down = *c;
  CycleWords w;
  std::memcpy(&w, c->reserved, sizeof w);
  std::memcpy(w.boresight, sn->orient.direction, sizeof w.boresight);
  std::memcpy(w.xAxis, sn->orient.upVector, sizeof w.xAxis);
  double y[3];
  QoErr e = 0;
  // Boresight cross x gives the y axis of a right-handed set with the boresight as z: boresight
  // (0,0,1) and x (1,0,0) give y (0,1,0). The three axes form the rows of the matrix.
  QoUtVecCross(w.boresight, w.xAxis, y, e);
  const double m[9] = {w.xAxis[0], w.xAxis[1],     w.xAxis[2],     y[0],          y[1],
                       y[2],       w.boresight[0], w.boresight[1], w.boresight[2]};
  QoTAsQuat q{0, 0, 0, 1};
  QoAsMtxToQuat(m, &q, e);
  w.quat[0] = q.q1, w.quat[1] = q.q2, w.quat[2] = q.q3, w.quat[3] = q.q4;
  // The quaternion now starts from inertial axes, whatever frame the parent had used, so the frame
  // word has to change with it.
  w.frame = 0;
  std::memcpy(down.reserved, &w, sizeof w);
  down.objectSeg = seg;
  return down;
}

// A static pattern need not be redrawn every cycle, so this acts on its picture only when
// visibility changes, with animDisplay remembering the last state. The children still get a cycle
// each time, because their axes turn with the body in inertial space.
void StaticCycle(const char* path, QoTSensor* sn, const QoTAnimCycleData* c, bool visible,
                 bool pointed) {
  QoTSnGfx* g = sn->gfx;
  QoErr e = 0;
  bool marked = false;
  if (visible && InInterval(g, c->time)) {
    if (!g->animDisplay) {
      ExecFirst(path, QO_LOCAL, "ShowGfx", 0, e);
      marked = true;
    }
    if (pointed) {
      // the sensor's axes for its children: local axes to body-fixed, then inertial
      e = 0;
      const auto* local =
          reinterpret_cast<const double*>(ExecFirst(path, QO_UPLOCAL, "CBFToLocal", 0, e));
      // The transposed rotation takes local axes to body-fixed ones. Both vectors are then turned
      // to inertial axes at the cycle's time and replace the sensor's direction and up vector,
      // which ForChildren reads next. Without a local frame the earlier values stay.
      if (!e && local) {
        double toFixed[9], bore[3], x[3];
        QoUtMatInvertRotation(local, toFixed, e);
        QoUtMatVecMult(toFixed, sn->orient.boresight, bore, e);
        QoUtMatVecMult(toFixed, sn->orient.xAxis, x, e);
        QoAsCbFixedToInertial1Pt(sn->cb, bore, nullptr, c->time, sn->orient.direction, nullptr, e);
        QoAsCbFixedToInertial1Pt(sn->cb, x, nullptr, c->time, sn->orient.upVector, nullptr, e);
      }
      QoTAnimCycleData down = ForChildren(sn, c, g->childrenSeg);
      e = 0;
      Exec(path, QO_DOWN, "AnimCycle", reinterpret_cast<QoWord>(&down), nullptr, e);
    } else {
      // Without a valid pointing there are no axes to hand down, so the children's animation is
      // cleared instead.
      e = 0;
      Exec(path, QO_DOWN, "ClearAnimGfx", 0, nullptr, e);
    }
  } else if (g->animDisplay) {
    ExecFirst(path, QO_LOCAL, "HideGfx", 0, e);
    marked = true;
  }
  // Reached with marked set only when the sensor was switched on or off in this cycle, which
  // spares the redraw in all the others.
  if (marked) {
    QoGxSetForceRedraw(1);
    e = 0;
    ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
    e = 0;
    ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
  }
}

// Projects the pattern for this cycle into the animation segment, ages the earlier footprints and
// passes the cycle on to the children. The visible argument already combines the constraint answer
// with a valid pointing.
void MovingCycle(const char* path, QoTSensor* sn, const QoTAnimCycleData* c, bool visible) {
  QoTSnGfx* g = sn->gfx;
  // A cycle meant for the map of another central body leaves this sensor and its children
  // untouched.
  if (c->mapBody && c->mapBody != sn->cb) return;
  EnsurePersistence(g);
  EmptyList(g->pieces);
  if (!g->shown) {
    EmptyList(g->persistence);
    return;
  }
  const double duration = sn->display.persistence;
  // Without persistence only the present footprint may remain, and after a time jump the old ones
  // no longer belong to the track.
  if (duration <= 0.0 || c->timeJump)
    EmptyList(g->persistence);
  else
    AgeFootprints(g->persistence, c->time, duration);
  const bool inInterval = InInterval(g, c->time);
  QoGxSetSegSharedMode(1);
  QoGxSetSegDynamicMode(1);
  const bool empty = !g->persistence || g->persistence->count == 0;
  // The segment is cleared, and its line attributes are set again, only when no footprint is left.
  // While footprints persist, the segment keeps its content and the attributes set at the last
  // clear.
  if (empty) QoGxSegClear(g->animSeg);
  QoGxSegOpen(g->animSeg);
  if (empty) SetAttributes(sn);
  if (visible && inInterval) {
    QoTSnProjState st;
    QoErr e = 0;
    if (StateOf(path, sn, c, &st)) {
      // Static pointing went to StaticCycle, so a sensor getting here on a static parent without
      // trackAtAlt has moving pointing. Its altitude spheres are refreshed from the display
      // settings before QoSnProjectAtRadii reads them.
      if (sn->display.parentStatic && !sn->display.trackAtAlt)
        QoSnProjectionAltitudes(path, reinterpret_cast<QoWord>(sn), 0, e);
      QoSnProjectOnBody(sn, &st, 0, e);
      if (sn->display.radii && sn->display.radii->count > 0) QoSnProjectAtRadii(sn, &st, 1, e);
    }
  }
  QoGxSegClose(g->animSeg);
  // The dynamic and shared modes are global to the graphics calls, so they are switched off again
  // before the children draw.
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  QoErr e = 0;
  if (!visible || !inInterval) {
    Exec(path, QO_DOWN, "ClearAnimGfx", 0, nullptr, e);
  } else {
    // The children receive the animation segment here, while StaticCycle hands them the children
    // segment.
    QoTAnimCycleData down = ForChildren(sn, c, g->animSeg);
    Exec(path, QO_DOWN, "AnimCycle", reinterpret_cast<QoWord>(&down), nullptr, e);
  }
}

// Draws the sensor again as the last cycle left it (the static sensor as it stands).
void RedrawLast(const char* path, QoWord data) {
  // The callers must have checked the graphics record, as it is used here without a test.
  QoTSensor* sn = Rec(data);
  QoErr e = 0;
  if (StaticCase(sn)) {
    ExecFirst(path, QO_LOCAL, "PokeThrough", 0, e);
  } else if (sn->gfx->lastCycle) {
    // Works on a copy with the time jump cleared, because a repeated jump would throw away the
    // footprints that persist. Before the first cycle there is nothing to repeat, and only the map
    // is redrawn.
    QoTAnimCycleData c = *sn->gfx->lastCycle;
    c.timeJump = 0;
    QoSnAnimCycle(path, data, reinterpret_cast<QoWord>(&c), e);
  }
  Redraw(path);
}

// Does nothing to the shown flag, so a caller that ends a blink midway must restore it from
// blinkShow. A zero timer id means that no blink is running.
void StopBlink(QoTSnGfx* g) {
  if (g->blinkTimer) pyx::CurrentEventLoop().RemoveTimer(g->blinkTimer);
  g->blinkTimer = 0;
  g->blinkSteps = 0;
}

// One blink step on the event loop: the pattern is hidden and shown again in turn, a second
// apart, while the program goes on between them.
void BlinkTick(QoWord data) {
  // The path is looked up at each step and freed here, as the timer carries only the sensor
  // record.
  QoErr e = 0;
  char* path = QoUtGetInstPath(data, e);
  QoTSnGfx* g = Gfx(data);
  if (!path || !g) {
    QoMMemFree(path, e);
    return;
  }
  // For two blinks blinkSteps starts at 3, the first hiding being done by BlinkGfx: the ticks show
  // (2 left), hide (1 left) and show (0 left). The last one takes the flag from blinkShow and
  // stops the timer.
  if (--g->blinkSteps <= 0) {
    g->shown = g->blinkShow;
    StopBlink(g);
  } else {
    g->shown = !g->shown;
  }
  RedrawLast(path, data);
  QoMMemFree(path, e);
}

// ---- handlers

QoWord InitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  // Builds the sensor's segments under the parent's and resets the display flags. It can be called
  // again: what an earlier call made is released first.
  err = 0;
  QoTSensor* sn = Rec(data);
  if (!path || !sn || !sn->gfx) return NoGfx(err);
  QoSnGfxRelease(sn);
  QoTSnGfx* g = sn->gfx;
  QoErr e = 0;
  const auto* flags = reinterpret_cast<const int32_t*>(ExecFirst(path, QO_UP, "GetDspFlgs", 0, e));
  // When the scenario does not answer with its flags, the sensor starts as shown.
  g->shown = !e && flags ? flags[QO_DSP_SHOWSENSORS] : 1;
  g->staticShow = 1;
  g->displayFlag = 1;
  g->animDisplay = 1;
  g->mode = 2;
  g->extra = nullptr;
  // From here on Gfx accepts the record, which the SaveGfxFlags call below depends on.
  g->mainSeg = QoGxSegNewId();
  g->childrenSeg = QoGxSegNewId();
  g->animSeg = QoGxSegNewId();
  g->staticSeg = QoGxSegNewId();
  ExecFirst(path, QO_LOCAL, "SaveGfxFlags", 0, e);
  e = 0;
  const auto parentSeg = static_cast<int32_t>(ExecFirst(path, QO_UP, "ParentSeg", 0, e));
  QoGxSetSegSharedMode(1);
  // The tree is parent, main segment, then static, animation and children segments. The last two
  // are attached in dynamic mode because their content changes with the cycles.
  QoGxSegAddChild(parentSeg, g->mainSeg);
  QoGxSegAddChild(g->mainSeg, g->staticSeg);
  QoGxSetSegDynamicMode(1);
  QoGxSegAddChild(g->mainSeg, g->animSeg);
  QoGxSegAddChild(g->mainSeg, g->childrenSeg);
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  const QoTGxPickHandler handler{QoGxPickToObject, data};
  // Both drawn segments carry the sensor record, so a pick on either leads to this sensor.
  QoGxSegSetPickHandler(g->staticSeg, &handler);
  QoGxSegSetPickHandler(g->animSeg, &handler);
  // Fills the altitude list only when it exists and is still empty; a list that already has values
  // is kept.
  if (sn->display.parentStatic && sn->display.radii && sn->display.radii->count == 0)
    QoSnProjectionAltitudes(path, data, 0, e);
  return 0;
}

// Tests the record rather than the main segment, so removal also succeeds when InitGfx never ran
// or removal was done before.
QoWord RemoveGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  if (!sn || !sn->gfx) return NoGfx(err);
  QoSnGfxRelease(sn);
  return 0;
}

// Blanks the footprints' segments but leaves their entries in the list, so they still age and are
// deleted in the usual way.
QoWord ClearGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSnGfx* g = Gfx(data);
  if (!g) return NoGfx(err);
  for (int32_t i = 0; g->persistence && i < g->persistence->count; ++i)
    QoGxSegClear(static_cast<QoTSnPersist*>(g->persistence->entries[i])->seg);
  return 0;
}

// Needs only the sensor record and answers even when no graphics were made.
QoWord Color(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  if (!sn) return NoGfx(err);
  return sn->attr.color;
}

// Draws only fixed pointing; a sensor that moves gets its picture from the animation cycle. The
// table also lists this handler as UpdateProjGfx.
QoWord DrawGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  if (!Gfx(data)) return NoGfx(err);
  if (FixedPointing(sn)) ExecFirst(path, QO_LOCAL, "PokeThrough", 0, err);
  return 0;
}

QoWord ClearAnimGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSnGfx* g = Gfx(data);
  if (!g) return NoGfx(err);
  // A missing list means that there is nothing to clear. The list is deleted here, not just
  // emptied, and the next moving cycle or PokeThrough makes it anew through QoSnPersistence.
  if (g->persistence) {
    QoGxSegClear(g->animSeg);
    QoErr e = 0;
    QoUtListDelete(g->persistence, e);
    g->persistence = nullptr;
    EmptyList(g->pieces);
  }
  return 0;
}

// The sensor's children ask for this when they attach their own main segment, just as InitGfx asks
// the sensor's parent.
QoWord ParentSeg(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSnGfx* g = Gfx(data);
  if (!g) return NoGfx(err);
  return g->childrenSeg;
}

// Only stores the flag; the picture changes with the next draw or cycle.
QoWord SetShowFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnGfx* g = Gfx(data);
  if (!g) return NoGfx(err);
  g->shown = static_cast<int32_t>(arg);
  return 0;
}

QoWord ShowGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  QoTSnGfx* g = Gfx(data);
  if (!g) return NoGfx(err);
  QoErr e = 0;
  const auto* flags = reinterpret_cast<const int32_t*>(ExecFirst(path, QO_UP, "GetDspFlgs", 0, e));
  // While the scenario hides all sensors, the request ends without an error and the flags stay as
  // they were.
  if (!e && flags && !flags[QO_DSP_SHOWSENSORS]) return 0;
  g->animDisplay = g->shown = 1;
  // On a static parent the pattern is drawn at once; on a moving one it appears with the next
  // cycle.
  if (sn->display.parentStatic) ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  return 0;
}

QoWord HideGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  QoTSnGfx* g = Gfx(data);
  if (!g) return NoGfx(err);
  g->animDisplay = g->shown = 0;
  QoErr e = 0;
  if (sn->display.parentStatic) {
    // With shown now 0, PokeThrough clears the static segment and stops before drawing, so this
    // call erases a fixed pattern.
    ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  } else {
    ExecFirst(path, QO_LOCAL, "ClearAnimGfx", 0, e);
    e = 0;
    Exec(path, QO_DOWN, "ClearAnimGfx", 0, nullptr, e);
  }
  return 0;
}

QoWord PokeThrough(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  QoTSnGfx* g = Gfx(data);
  if (!g) return NoGfx(err);
  if (!sn->display.parentStatic) return 0;
  // The old picture goes before the tests below, so a hidden, always-off or altitude-less sensor
  // ends up blank instead of keeping its last pattern.
  EmptyList(g->pieces);
  QoGxSegClear(g->staticSeg);
  EnsurePersistence(g);
  EmptyList(g->persistence);
  if (!g->shown || g->display.displayType == QO_DISPLAY_ALWAYS_OFF) return 0;
  const QoTList* radii = sn->display.radii;
  if (!radii || radii->count == 0 || sn->display.trackAtAlt) return 0;
  QoGxSetSegSharedMode(1);
  // The attributes are written and the segment closed before QoSnProjectStatic adds the pattern.
  QoGxSegOpen(g->staticSeg);
  SetAttributes(sn);
  QoGxSegClose(g->staticSeg);
  QoSnProjectStatic(path, sn, 0, err);
  QoGxSetSegSharedMode(0);
  return 0;
}

QoWord RemoveAnimGfx(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  QoTSnGfx* g = Gfx(data);
  const auto* t = reinterpret_cast<const double*>(arg);
  if (!g || !t) return NoGfx(err);
  // The argument points to the time; the same pointer goes on to the children, so they drop their
  // footprints against the same instant.
  if (sn->display.persistence > 0.0)
    AgeFootprints(g->persistence, *t, sn->display.persistence);
  else
    EmptyList(g->persistence);
  QoErr e = 0;
  Exec(path, QO_DOWN, "RemoveAnimGfx", arg, nullptr, e);
  return 0;
}

QoWord SaveGfxFlags(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSnGfx* g = Gfx(data);
  if (!g) return NoGfx(err);
  // Saves only while the sensor is shown, so the flags of a hidden sensor do not overwrite the
  // last useful set. A save must therefore come before HideAllGfx.
  if (g->shown == 1) g->savedFlags = {1, g->staticShow, g->displayFlag, g->animDisplay};
  return 0;
}

QoWord RestoreGfxFlags(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSnGfx* g = Gfx(data);
  if (!g) return NoGfx(err);
  // Shown is set to 1 whatever was saved, since only a shown sensor is ever saved. Nothing is
  // drawn here; the objects that refer to the sensor are notified.
  g->shown = 1;
  g->staticShow = g->savedFlags.staticShow;
  g->displayFlag = g->savedFlags.displayFlag;
  g->animDisplay = g->savedFlags.animDisplay;
  QoUtRefNotify(path, QO_REF_GFX, err);
  return 0;
}

QoWord HideAllGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  QoTSnGfx* g = Gfx(data);
  if (!g) return NoGfx(err);
  g->shown = g->staticShow = g->displayFlag = g->animDisplay = 0;
  QoErr e = 0;
  // Only a sensor on a moving parent is cleared at once. A static pattern stays in its segment
  // until PokeThrough next runs and finds the sensor hidden.
  if (!sn->display.parentStatic) {
    ExecFirst(path, QO_LOCAL, "ClearAnimGfx", 0, e);
    e = 0;
    Exec(path, QO_DOWN, "ClearAnimGfx", 0, nullptr, e);
  }
  QoUtRefNotify(path, QO_REF_GFX, err);
  return 0;
}

QoWord BlinkGfx(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnGfx* g = Gfx(data);
  if (!path || !g) {
    QoErr e = 0;
    QoUtErrorPost(QO_SN_ERR_NULL, kSource, __LINE__, 0, e);
    return NoGfx(err);
  }
  const auto* countp = reinterpret_cast<const int32_t*>(arg);
  const int32_t count = countp ? *countp : 1;
  if (count < 1) return 0;
  // A blink still running is ended with its original flag restored, or blinkShow below would
  // record whichever phase it happened to be in.
  if (g->blinkTimer) {
    g->shown = g->blinkShow;
    StopBlink(g);
  }
  // Each blink is a hidden and a restored picture, a second apart; the first shows now and
  // the event loop runs the others, so that commands and repaints go on meanwhile.
  g->blinkShow = g->shown;
  g->blinkSteps = 2 * count - 1;
  g->shown = !g->shown;
  RedrawLast(path, data);
  // The callback holds the bare record pointer, so the timer must not outlive the sensor's
  // graphics; QoSnGfxRelease removes it for that reason.
  g->blinkTimer =
      pyx::CurrentEventLoop().AddTimer(kBlinkPeriodMs, [data](pyx::TimerId) { BlinkTick(data); });
  return 0;
}

QoWord PatternMarker(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  QoTSnGfx* g = Gfx(data);
  const auto* pos = reinterpret_cast<const double*>(arg);
  if (!g || !pos || !sn->cb) return NoGfx(err);
  // There is one marker at most: the old one is deleted before a new segment is made under the
  // animation segment.
  if (g->markerFlag) QoGxSegDelete(g->markerSeg);
  g->markerSeg = QoGxSegNewId();
  g->markerFlag = 1;
  QoGxSetSegSharedMode(1);
  QoGxSetSegDynamicMode(1);
  QoGxSegAddChild(g->animSeg, g->markerSeg);
  QoGxSegOpen(g->markerSeg);
  QoGxSetMarkerColor(sn->attr.color);
  QoGxSetLineStyle(0);
  const int32_t kind = QoGxMapGetProjectionKind();
  QoTGxLatLon ll{0, 0, 0, 0};
  // Projection kind 0 gets latitude and longitude only, kind 1 the Cartesian position only, and
  // kind 2 both, so the conversion is skipped for kind 1.
  if (kind == 0 || kind == 2) {
    double lla[3];
    QoErr e = 0;
    QoAsCb1PtCartToLLA(sn->cb, pos, nullptr, lla, nullptr, e);
    ll.lat = lla[0];
    ll.lon = lla[1];
  }
  QoGxAddMapMarker(sn->cb, kind == 1 ? nullptr : &ll, kind == 0 ? nullptr : pos, 0,
                   kind == 1 ? 1 : 0, 0);
  QoGxSegClose(g->markerSeg);
  QoGxSetSegDynamicMode(0);
  QoGxSetSegSharedMode(0);
  return 0;
}

QoWord RemovePatternMrk(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSnGfx* g = Gfx(data);
  if (!g) return NoGfx(err);
  if (g->markerFlag) QoGxSegDelete(g->markerSeg);
  g->markerSeg = 0;
  g->markerFlag = 0;
  return 0;
}

QoWord IsViewBase(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 1; }
QoWord IsViewDest(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }

// The handlers of the display words that the class table already holds.
QoTHandlerFn ClassHandler(const char* name) {
  int32_t n = 0;
  const QoTMethod* m = QoSnMethods(&n);
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(m[i].name, name) == 0) return m[i].handler;
  return nullptr;
}

}  // namespace

void QoSnPersistFree(void* entry, QoErr& err) {
  err = 0;
  auto* p = static_cast<QoTSnPersist*>(entry);
  if (!p) return;
  // The entry owns its segment, so removing a footprint from the list also takes it off the map.
  QoGxSegDelete(p->seg);
  QoMMemFree(p, err);
}

QoTList* QoSnPersistence(QoTSnGfx* g) {
  QoErr e = 0;
  if (g && !g->persistence)
    g->persistence = QoUtListCreate(QoSnPersistFree, CmpPersist, QO_LIST_SORTED, e);
  return g ? g->persistence : nullptr;
}

void QoSnGfxRelease(QoTSensor* sn) {
  QoTSnGfx* g = sn ? sn->gfx : nullptr;
  if (!g) return;
  QoErr e = 0;
  // The timer goes first, so that no blink step can run on a record being taken apart.
  StopBlink(g);
  if (g->persistence) QoUtListDelete(g->persistence, e);
  if (g->pieces) QoUtListDelete(g->pieces, e);
  if (g->extra) QoUtListDelete(g->extra, e);
  if (g->mainSeg) QoGxSegDelete(g->mainSeg);
  QoMMemFree(g->lastCycle, e);
  // The cleared pointers and ids make a second release harmless, and the zero main segment makes
  // Gfx refuse the record until InitGfx runs again.
  g->persistence = g->pieces = g->extra = nullptr;
  g->lastCycle = nullptr;
  g->mainSeg = g->childrenSeg = g->animSeg = g->staticSeg = g->markerSeg = 0;
  g->markerFlag = 0;
  g->savedFlags = {};
}

QoWord QoSnAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  const auto* c = reinterpret_cast<const QoTAnimCycleData*>(arg);
  QoTSnGfx* g = Gfx(data);
  if (!path || !sn || !c) return NoGfx(err);
  // A sensor without graphics is skipped with no error, as the cycle also reaches sensors that are
  // not drawn.
  if (!g) return 0;
  KeepCycle(g, c);
  const bool byConstraint = VisibleByConstraint(path, g, c->time);
  QoErr e = 0;
  // Pointing is updated even when the constraint hides the sensor. This must precede both
  // branches, which read the direction and up vector it leaves.
  const bool pointed = QoSnUpdateAtTime(sn, &c->time, e) != 0;
  if (StaticCase(sn))
    StaticCycle(path, sn, c, byConstraint, pointed);
  else
    MovingCycle(path, sn, c, byConstraint && pointed);
  return 0;
}

const QoTMethod* QoSnGfxMethods(int32_t* count) {
  // Built once, on the first call, which is also when the ClassHandler lookups run; the returned
  // pointer stays valid afterwards.
  static const QoTMethod table[] = {
      {"InitGfx", InitGfx, 0},
      {"ClearGfx", ClearGfx, 0},
      {"Color", Color, 0},
      {"DrawGfx", DrawGfx, 0},
      {"ClearAnimGfx", ClearAnimGfx, 0},
      {"ParentSeg", ParentSeg, 0},
      {"RemoveGfx", RemoveGfx, 0},
      {"SetShowFlag", SetShowFlag, 0},
      {"UpdateProjGfx", DrawGfx, 0},
      {"BlinkGfx", BlinkGfx, 0},
      {"SetDspFlgs", ClassHandler("SetDspFlgs"), 0},
      {"ShowGfx", ShowGfx, 0},
      {"HideGfx", HideGfx, 0},
      {"PokeThrough", PokeThrough, 0},
      {"RemoveAnimGfx", RemoveAnimGfx, 0},
      {"ObjectPicked", QoFaObjectPicked, 0},
      {"SetDisplayAlt", ClassHandler("SetDisplayAlt"), 0},
      {"GetDisplayAlt", ClassHandler("GetDisplayAlt"), 0},
      {"GetDisplayList", ClassHandler("GetDisplayList"), 0},
      {"SetDisplayList", ClassHandler("SetDisplayList"), 0},
      {"GetDisplayCmd", ClassHandler("GetDisplayCmd"), 0},
      {"SetDisplayCmd", ClassHandler("SetDisplayCmd"), 0},
      {"GetDisplayData", ClassHandler("GetDisplayData"), 0},
      {"PatternMarker", PatternMarker, 0},
      {"RemovePatternMrk", RemovePatternMrk, 0},
      {"IsViewBase", IsViewBase, 0},
      {"IsViewDest", IsViewDest, 0},
      {"SaveGfxFlags", SaveGfxFlags, 0},
      {"RestoreGfxFlags", RestoreGfxFlags, 0},
      {"HideAllGfx", HideAllGfx, 0},
  };
  if (count) *count = static_cast<int32_t>(sizeof table / sizeof table[0]);
  return table;
}
