// Area target graphics: the boundary as a path or a filled polygon, the marker with its
// label, the display flags and the animation step for the children.
#include <cstring>
#include <iterator>
#include <vector>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxObjPick.h"
#include "graphics/QoGxSeg.h"
#include "objects/places/QoAt.h"
#include "objects/places/QoFac.h"
#include "objects/scenario/QoScen.h"
#include "platform/PyxEventLoop.h"
#include "time/QoUtInterval.h"

namespace {

// Draws an area target on the map and answers the graphics messages sent to it. InitGfx creates
// the graphics record and its segments, the flag methods change what is visible, Draw rebuilds the
// picture from those flags, and QoAtRemoveGfx takes it all down. Several setters change only
// flags, and the picture follows at the next draw. Blinking runs on event loop timers kept in a
// list beside the records, and the animation step passes the area's position and orientation to
// its children.
constexpr double kRadToDeg = 57.29577951308232;
constexpr uint32_t kBlinkPeriodMs = 1000;

// Gives methods one way to refuse: err is set and the answer is 0. ParentSeg does not use it,
// since it answers -1.
QoWord NoGfx(QoErr& err) {
  err = QO_AT_ERR_NULL;
  return 0;
}

// Returns null both for a missing record and for one without graphics, so callers may use at->gfx
// after a single test.
QoTAreaTarget* WithGfx(QoWord data) {
  QoTAreaTarget* at = QoAtRec(data);
  return at && at->gfx ? at : nullptr;
}

// Compares body pointers, not names. Areas on another body are neither drawn nor animated.
bool OnDefaultBody(const QoTAreaTarget* at) {
  QoErr e = 0;
  return at->centralBody == QoAsCbGetDefault(e);
}

// Expects points to be present, which Draw checks first. The segment is opened and closed even
// when nothing is added, so one or two points leave it empty.
void DrawBoundary(const QoTAreaTarget* at) {
  const QoTAtGfx* g = at->gfx;
  const int32_t n = at->pointCount;
  QoGxSegOpen(g->boundarySeg);
  QoGxSetLineStyle(at->attr.lineStyle);
  QoGxSetLineWidth(at->attr.lineWidth);
  QoGxSetLineColor(at->attr.polygonColor);
  if (n > 2) {
    QoErr e = 0;
    // The map elements take separate latitude and longitude arrays in degrees, while the record
    // holds interleaved radians, so working copies are made.
    auto* lat = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
    auto* lon = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
    auto* fixed = static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(n), sizeof(double), e));
    if (lat && lon && fixed) {
      for (int32_t i = 0; i < n; ++i) {
        lat[i] = at->points[3 * i] * kRadToDeg;
        lon[i] = at->points[3 * i + 1] * kRadToDeg;
      }
      std::memcpy(fixed, at->fixedPoints, 3 * sizeof(double) * n);
      if (g->filled) {
        QoGxSetFillColor(at->attr.polygonColor);
        QoTGxLatLon ll{at->latitude, at->longitude, 0, 0};
        QoGxAddMapPolygonElem(lat, lon, fixed, n, 0, &ll, at->fixedPos, 0);  // takes the arrays
        // The polygon element now owns the arrays. Without clearing the locals, the frees below
        // would release memory it still uses.
        lat = lon = fixed = nullptr;
      } else {
        // Here the arrays stay with this function, which frees them below.
        QoGxAddMapLineElem(lat, lon, fixed, n, 1);
      }
    }
    QoMMemFree(lat, e);
    QoMMemFree(lon, e);
    QoMMemFree(fixed, e);
  }
  QoGxSegClose(g->boundarySeg);
}

// Clears both segments first and refills them only if the area is shown, so drawing a hidden area
// removes its picture. The children receive DrawGfx either way.
void Draw(const char* path, QoTAreaTarget* at) {
  QoTAtGfx* g = at->gfx;
  QoGxSegClear(g->markerSeg);
  QoGxSegClear(g->boundarySeg);
  QoErr e = 0;
  if (g->show && OnDefaultBody(at)) {
    // Has to be switched back to 0 after the last segment is closed, or later segment work
    // elsewhere would run in shared mode.
    QoGxSetSegSharedMode(1);
    if (g->showBoundary && at->pointCount >= 1 && at->points) DrawBoundary(at);
    QoGxSegOpen(g->markerSeg);
    // A filled area uses the fixed colour 1 for its marker instead of the attribute.
    QoGxSetMarkerColor(g->filled ? 1 : at->attr.markerColor);
    QoTGxLatLon ll{at->latitude, at->longitude, 0, 0};
    QoGxAddMapMarker(at->centralBody, &ll, at->fixedPos, 0, 1, at->attr.markerStyle);
    if (g->showLabel) {
      QoGxSetTextColor(at->attr.labelColor);
      if (const char* name = QoUtGetInstName(path, e))
        QoGxAddMapLabel(at->centralBody, &ll, at->fixedPos, 0, 1, name, at->attr.fontStyle);
    }
    QoGxSegClose(g->markerSeg);
    QoGxSetSegSharedMode(0);
  }
  e = 0;
  Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
}

// Stores seven words whose order RestoreGfxFlags relies on: a constant 1, inherit, label,
// boundary, filled, spare and display word.
void SaveFlags(QoTAreaTarget* at) {
  const QoTAtGfx* g = at->gfx;
  // Nothing is stored while the area is hidden, so the last visible settings survive and can be
  // restored.
  if (!at->savedFlags || !g->show) return;
  const int32_t v[7] = {1,         g->inherit, g->showLabel,    g->showBoundary,
                        g->filled, g->spare,   g->display.word1};
  std::memcpy(at->savedFlags, v, sizeof v);
}

QoWord InitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!at) return NoGfx(err);
  // A second call leaves the existing graphics alone, which avoids creating the segments twice.
  if (at->gfx) return 0;
  QoErr e = 0;
  const auto parentSeg = static_cast<int32_t>(ExecFirst(path, QO_UP, "ParentSeg", 0, e));
  // Reset so that a failed ParentSeg query does not make the flags below look invalid.
  e = 0;
  auto* flags = reinterpret_cast<const int32_t*>(ExecFirst(path, QO_UP, "GetDspFlgs", 0, e));
  auto* g = QoMMemNew<QoTAtGfx>(err);
  if (!g) return 0;
  g->show = g->inherit = g->showBoundary = g->spare = 1;
  // The label follows the parent's first display flag and stays off when the query fails or
  // answers null.
  g->showLabel = !e && flags ? flags[0] : 0;
  g->topSeg = QoGxSegNewId();
  g->childSeg = QoGxSegNewId();
  g->animSeg = QoGxSegNewId();
  g->markerSeg = QoGxSegNewId();
  g->boundarySeg = QoGxSegNewId();
  g->display.word1 = 1;
  g->display.word2 = 2;
  g->display.displayType = QO_DISPLAY_ALWAYS_ON;
  QoGxSetSegSharedMode(1);
  // Everything hangs below topSeg: childSeg is what ParentSeg gives to child objects, animSeg goes
  // out with the animation step, and the other two hold this area's own picture.
  QoGxSegAddChild(parentSeg, g->topSeg);
  QoGxSegAddChild(g->topSeg, g->childSeg);
  QoGxSegAddChild(g->topSeg, g->animSeg);
  QoGxSegAddChild(g->topSeg, g->boundarySeg);
  QoGxSegAddChild(g->topSeg, g->markerSeg);
  QoGxSetSegSharedMode(0);
  // Both visible segments carry the same data word, so a pick on the marker or the boundary leads
  // to the same object.
  QoTGxPickHandler handler{QoGxPickToObject, data};
  QoGxSegSetPickHandler(g->markerSeg, &handler);
  QoGxSegSetPickHandler(g->boundarySeg, &handler);
  at->gfx = g;
  // Belongs to the area record, not to the graphics record. A failed allocation is tolerated:
  // saving and restoring then do nothing.
  if (!at->savedFlags) at->savedFlags = static_cast<int32_t*>(QoMMemAlloc(7, sizeof(int32_t), e));
  SaveFlags(at);
  return 0;
}

// Empties the picture but leaves the flags, so a later DrawGfx brings it back.
QoWord ClearGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = WithGfx(data);
  if (!at) return NoGfx(err);
  QoGxSegClear(at->gfx->markerSeg);
  QoGxSegClear(at->gfx->boundarySeg);
  return 0;
}

QoWord DrawGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = WithGfx(data);
  if (!at) return NoGfx(err);
  Draw(path, at);
  return 0;
}

QoWord ShowGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = WithGfx(data);
  if (!at) return NoGfx(err);
  // The display word changes together with the show flags because the animation step reads it to
  // tell whether the area is currently visible.
  at->gfx->show = at->gfx->display.word1 = at->gfx->showBoundary = 1;
  Draw(path, at);
  return 0;
}

QoWord HideGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = WithGfx(data);
  if (!at) return NoGfx(err);
  at->gfx->show = at->gfx->display.word1 = at->gfx->showBoundary = 0;
  QoErr e = 0;
  // Flags are already off at this point. The area and then its children are cleared by message,
  // without going through Draw.
  ExecFirst(path, QO_LOCAL, "ClearGfx", 0, e);
  Exec(path, QO_DOWN, "ClearGfx", 0, nullptr, e);
  return 0;
}

// The argument is the value itself, not a pointer as in SetLabelFlag. Nothing is redrawn here.
QoWord SetShowFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = WithGfx(data);
  if (!at) return NoGfx(err);
  at->gfx->show = at->gfx->showBoundary = static_cast<int32_t>(arg);
  return 0;
}

// Switches every flag off and sends a graphics notification, without clearing the segments itself.
// The saved flags are not touched, so RestoreGfxFlags can undo it.
QoWord HideAllGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = WithGfx(data);
  if (!at) return NoGfx(err);
  QoTAtGfx* g = at->gfx;
  g->show = g->inherit = g->showLabel = g->showBoundary = g->filled = g->spare = 0;
  g->display.word1 = 0;
  QoUtRefNotify(path, QO_REF_GFX, err);
  return 0;
}

QoWord SaveGfxFlags(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = WithGfx(data);
  if (!at) return NoGfx(err);
  SaveFlags(at);
  return 0;
}

QoWord RestoreGfxFlags(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = WithGfx(data);
  if (!at) return NoGfx(err);
  if (!at->savedFlags) return 0;
  QoTAtGfx* g = at->gfx;
  const int32_t* v = at->savedFlags;
  // Always 1, because SaveFlags stores only while the area is shown.
  g->show = 1;
  g->inherit = v[1], g->showLabel = v[2], g->showBoundary = v[3], g->filled = v[4];
  g->spare = v[5], g->display.word1 = v[6];
  QoUtRefNotify(path, QO_REF_GFX, err);
  return 0;
}

// The parent's label setting applies only while the area inherits; SetLabelFlag ends that
// inheritance.
QoWord SetDspFlgs(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = WithGfx(data);
  if (!at) return NoGfx(err);
  if (at->gfx->inherit && arg) at->gfx->showLabel = *reinterpret_cast<const int32_t*>(arg);
  return 0;
}

QoWord SetLabelFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = WithGfx(data);
  if (!at) return NoGfx(err);
  if (arg) at->gfx->showLabel = *reinterpret_cast<const int32_t*>(arg);
  // Done even without an argument, so the area stops following SetDspFlgs from then on.
  at->gfx->inherit = 0;
  return 0;
}

// Needs only the record, so it also answers when no graphics exist.
QoWord Color(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  return at ? at->attr.markerColor : NoGfx(err);
}

QoWord Line(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  return at ? at->attr.lineStyle : NoGfx(err);
}

QoWord ParentSeg(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = WithGfx(data);
  // Answers -1 on failure instead of 0.
  if (!at) return err = QO_AT_ERR_NULL, -1;
  return at->gfx->childSeg;
}

// A pending blink: the shown and restored pictures still to come, a second apart, without
// holding up the event loop in between.
struct Blink {
  pyx::TimerId timer = 0;
  // Timer ticks left, counting the one that restores the original state.
  int32_t steps = 0;
  // The show flag from before the blink, put back at the end or when a new blink replaces this
  // one.
  int32_t show = 0;
};
// Holds at most one entry per object, because BlinkGfx stops a running blink before adding its
// own.
std::vector<std::pair<QoWord, Blink>>& Blinks() {
  static std::vector<std::pair<QoWord, Blink>> b;
  return b;
}

// The pointer refers into the vector, so it must not be used after StopBlink or after another
// entry is added.
Blink* FindBlink(QoWord data) {
  for (auto& [d, b] : Blinks())
    if (d == data) return &b;
  return nullptr;
}

// Removes the timer and the entry but does not restore the show flags; callers that want them back
// must do that first.
void StopBlink(QoWord data) {
  auto& all = Blinks();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].first != data) continue;
    if (all[i].second.timer) pyx::CurrentEventLoop().RemoveTimer(all[i].second.timer);
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void Repaint(const char* path, QoTAreaTarget* at) {
  Draw(path, at);
  QoGxSetForceRedraw(1);
  QoErr e = 0;
  ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
}

// Flips the picture once per tick and restores the original flag on the last. The path is looked
// up afresh from the data word, since the one given to BlinkGfx may be gone by now, and is freed
// at the end.
void BlinkTick(QoWord data) {
  QoErr e = 0;
  QoTAreaTarget* at = WithGfx(data);
  Blink* b = FindBlink(data);
  char* path = at && b ? QoUtGetInstPath(data, e) : nullptr;
  // Also ends the blink when the graphics have been removed meanwhile.
  if (!path) {
    StopBlink(data);
    return;
  }
  if (--b->steps <= 0) {
    // The saved flag must be read before StopBlink, which destroys the entry b points to.
    at->gfx->show = at->gfx->showBoundary = b->show;
    StopBlink(data);
  } else {
    at->gfx->show = at->gfx->showBoundary = !at->gfx->show;
  }
  Repaint(path, at);
  QoMMemFree(path, e);
}

QoWord BlinkGfx(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = WithGfx(data);
  if (!at) return NoGfx(err);
  // No argument means one blink; a count below 1 does nothing and leaves a running blink alone.
  const int32_t count = arg ? *reinterpret_cast<const int32_t*>(arg) : 1;
  if (count < 1) return 0;
  // Restores the flag first, as otherwise the half-blinked state would be taken for the original
  // one below.
  if (Blink* old = FindBlink(data)) {
    at->gfx->show = at->gfx->showBoundary = old->show;
    StopBlink(data);
  }
  Blink b;
  b.show = at->gfx->show;
  // The first flip happens right here, so one fewer tick is needed. A count of 2 gives 3 ticks: a
  // visible area is hidden now, then shown, hidden and finally restored.
  b.steps = 2 * count - 1;
  at->gfx->show = at->gfx->showBoundary = !b.show;
  Repaint(path, at);
  // Captures only the data word, because the path is not guaranteed to outlive this call.
  b.timer =
      pyx::CurrentEventLoop().AddTimer(kBlinkPeriodMs, [data](pyx::TimerId) { BlinkTick(data); });
  Blinks().emplace_back(data, b);
  return 0;
}

// The reserved words of the cycle record as the area target fills them for its children.
struct AnimWords {
  double position[3];
  // Stays zero, since the area does not move relative to its body.
  double velocity[3];
  int32_t valid;
  int32_t reserved;
  double quat[4];
};
// Guards the copy into the reserved words in QoAtAnimCycle, which would otherwise overrun the
// record.
static_assert(sizeof(AnimWords) <= sizeof(QoTAnimCycleData::reserved), "cycle record words");

// Maps message names to methods. This code also sends ClearGfx, DrawGfx, ShowGfx and HideGfx by
// name, so renaming an entry means changing those calls too.
constexpr QoTMethod kGfxMethods[] = {
    {"InitGfx", InitGfx, 0},
    {"ClearGfx", ClearGfx, 0},
    {"Color", Color, 0},
    {"DrawGfx", DrawGfx, 0},
    {"ParentSeg", ParentSeg, 0},
    {"SetShowFlag", SetShowFlag, 0},
    {"UpdateProjGfx", DrawGfx, 0},
    {"RemoveGfx", QoAtRemoveGfx, 0},
    {"BlinkGfx", BlinkGfx, 0},
    {"SetDspFlgs", SetDspFlgs, 0},
    {"Line", Line, 0},
    {"ObjectPicked", QoFaObjectPicked, 0},
    {"SetLabelFlag", SetLabelFlag, 0},
    {"IsViewBase", QoUtAnswerZero, 1},
    {"IsViewDest", QoUtAnswerZero, 1},
    {"SaveGfxFlags", SaveGfxFlags, 0},
    {"RestoreGfxFlags", RestoreGfxFlags, 0},
    {"HideAllGfx", HideAllGfx, 0},
    {"ShowGfx", ShowGfx, 0},
    {"HideGfx", HideGfx, 0},
};

}  // namespace

QoWord QoAtRemoveGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = WithGfx(data);
  if (!at) return NoGfx(err);
  // Stops the timer while the record is still complete, so no tick is left pending for removed
  // graphics.
  StopBlink(data);
  QoErr e;
  QoMMemFree(at->savedFlags, e);
  at->savedFlags = nullptr;
  // The other four segments were added beneath this one.
  QoGxSegDelete(at->gfx->topSeg);
  // The intervals belong to the graphics record, so they are released before it is.
  QoDbDisplayIntvlsFree(&at->gfx->display, e);
  QoMMemFree(at->gfx, e);
  at->gfx = nullptr;
  return 0;
}

// Ends in one of three ways: an invalid message when no window is shown, silence when the area is
// on another body, has no graphics or is hidden, or a filled cycle record sent to the children.
QoWord QoAtAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  auto* in = reinterpret_cast<const QoTAnimCycleData*>(arg);
  if (!at || !in) return 0;
  QoErr e = 0;
  if (!QoGfxAnyWindowShown()) {
    QoTAnimCycleData rec = *in;
    // Zeroing these words also clears the valid flag. The work is done on a copy because the
    // incoming record is const.
    std::memset(rec.reserved, 0, sizeof(AnimWords));
    rec.objectSeg = 0;
    Exec(path, QO_DOWN, "AnimCycleInvalid", reinterpret_cast<QoWord>(&rec), nullptr, e);
    return 0;
  }
  if (!OnDefaultBody(at) || !at->gfx) return 0;
  QoTAtGfx* g = at->gfx;
  const int32_t type = g->display.displayType;
  if ((type == QO_DISPLAY_INTERVAL || type == QO_DISPLAY_ACCESS) && g->display.intervals) {
    const bool inside = QoUtIntervalListContains(in->time, g->display.intervals, e);
    // A message goes out only on a change: display word 1 outside the intervals hides, 0 inside
    // them shows, and the other two cases send nothing, which avoids a redraw on every step.
    const char* msg = g->display.word1 && !inside   ? "HideGfx"
                      : !g->display.word1 && inside ? "ShowGfx"
                                                    : nullptr;
    if (msg) {
      ExecFirst(path, QO_LOCAL, msg, 0, e);
      Exec(path, QO_DOWN, msg, 0, nullptr, e);
    }
  }
  // Tested after the interval check, so an area just hidden sends no AnimCycle in the same step
  // and one just shown does.
  if (!g->show && !g->showBoundary) return 0;
  QoTAnimCycleData rec = *in;
  AnimWords w{};
  // Position and orientation come straight from what the loader derived, with no calculation per
  // step.
  std::memcpy(w.position, at->fixedPos, sizeof w.position);
  w.valid = 1;
  std::memcpy(w.quat, at->localQuat, sizeof w.quat);
  std::memcpy(rec.reserved, &w, sizeof w);
  rec.mapBody = at->centralBody;
  rec.objectSeg = g->animSeg;
  e = 0;
  Exec(path, QO_DOWN, "AnimCycle", reinterpret_cast<QoWord>(&rec), nullptr, e);
  return 0;
}

// The count is optional, and the table is static, so the caller must not free it.
const QoTMethod* QoAtGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kGfxMethods));
  return kGfxMethods;
}
