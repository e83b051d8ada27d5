// Facility and target graphics: the marker and label, the mask contours, the in-view
// markers during access animation, and the display flags.
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxObjPick.h"
#include "graphics/QoGxSeg.h"
#include "objects/places/QoFac.h"
#include "objects/scenario/QoScen.h"
#include "platform/PyxEventLoop.h"
#include "time/QoUtInterval.h"

namespace {

// One timer period covers half a blink, since each tick flips or restores the marker.
constexpr uint32_t kBlinkPeriodMs = 1000;

// Sets the error and yields the zero result in one expression, so a guard can be a single return
// statement.
QoWord NoGfx(QoErr& err, QoErr code = QO_FA_ERR_NULL) {
  err = code;
  return 0;
}

// Compares body pointers, not names. A failed lookup of the default body is not reported; its
// error stays in the local variable.
bool OnDefaultBody(const QoTFacility* fa) {
  QoErr e = 0;
  return fa->centralBody == QoAsCbGetDefault(e);
}

// Entry destructor given to the contours list in InitGfx; the entries are the point arrays that
// Draw gets from QoAsMaskAltPoints.
void FreeContour(void* p, QoErr& err) { QoMMemFree(p, err); }

// Rebuilds the marker and mask segments from the current flags. Both are emptied first, so a flag
// that has been turned off leaves nothing of the earlier picture behind.
void Draw(const char* path, QoTFacility* fa) {
  QoTFaGfx* g = fa->gfx;
  QoGxSegClear(g->markerSeg);
  QoGxSegClear(g->animSeg);
  QoErr e = 0;
  // The marker depends on show, while the mask further down depends on showMask alone. A blink
  // flips only show, so the contours stay in place while the marker comes and goes.
  if (g->show && OnDefaultBody(fa)) {
    QoGxSetSegSharedMode(1);
    QoGxSegOpen(g->markerSeg);
    QoGxSetMarkerColor(fa->markerColor);
    QoTGxLatLon ll{fa->latitude, fa->longitude, 0, 0};
    QoGxAddMapMarker(fa->centralBody, &ll, fa->fixedPos, 0, 1, fa->markerStyle);
    if (g->showLabel) {
      QoGxSetTextColor(fa->labelColor);
      const char* name = QoUtGetInstName(path, e);
      e = 0;
      auto* notes =
          reinterpret_cast<const char*>(ExecFirst(path, QO_LOCAL, "RetrieveLblNotes", 0, e));
      // After an error the returned word must not be used as a pointer, neither for drawing nor
      // for the free below.
      if (e) notes = nullptr;
      e = 0;
      if (notes) {
        // The name is left out only if this call succeeds and answers nonzero; an error counts as
        // no wish to suppress it. The notes are drawn in either case.
        QoWord suppress = ExecFirst(path, QO_LOCAL, "SuppressLblWNotes", 0, e);
        if (e || !suppress)
          QoGxAddMapLabel(fa->centralBody, &ll, fa->fixedPos, 0, 1, name, fa->fontStyle);
        QoGxAddMapLabel(fa->centralBody, &ll, fa->fixedPos, 0, 1, notes, fa->fontStyle);
        QoMMemFree(const_cast<char*>(notes), e);  // the notes' text is new each time
        e = 0;
      } else if (name) {
        QoGxAddMapLabel(fa->centralBody, &ll, fa->fixedPos, 0, 1, name, fa->fontStyle);
      }
    }
    QoGxSegClose(g->markerSeg);
    QoGxSetSegSharedMode(0);
  }
  if (g->contours) QoUtListClear(g->contours, e);
  QoGxSegClear(g->maskSeg);
  const QoTAzElMask* m = fa->mask;
  // The step count must be at least one, and the top level must lie above the site and not below
  // the bottom level. Otherwise the mask segment stays empty.
  if (g->showMask && m && m->count > 0 && g->maskSteps >= 1 && g->maxDisplayAlt > m->siteAlt &&
      g->maxDisplayAlt >= g->minDisplayAlt) {
    QoGxSetSegSharedMode(1);
    QoGxSegOpen(g->maskSeg);
    QoGxSetLineStyle(fa->lineStyle);
    QoGxSetLineColor(fa->markerColor);
    // The raised minimum is stored in the graphics record, so it remains after this drawing. The
    // maximum is known to exceed the site altitude here, so the range stays in order.
    if (g->minDisplayAlt < m->siteAlt) g->minDisplayAlt = m->siteAlt;
    const int32_t n = g->maskSteps;
    const double site[3] = {m->siteLat, m->siteLon, m->siteAlt};
    for (int32_t i = 0; i < n; ++i) {
      // Levels are spread evenly with both ends included: from 0 to 10000 in 3 steps they are 0,
      // 5000 and 10000. A single step uses the maximum alone, which also avoids dividing by n - 1
      // = 0.
      double h = n == 1 ? g->maxDisplayAlt
                        : g->minDisplayAlt + i * (g->maxDisplayAlt - g->minDisplayAlt) / (n - 1);
      // When the minimum was raised to the site altitude, the first level equals it exactly and is
      // left out. In the example above with a site at 0, only 5000 and 10000 are drawn.
      if (h == m->siteAlt) continue;
      QoErr ce = 0;
      double* pts = QoAsMaskAltPoints(fa->centralBody, site, m->points, m->count, h, ce);
      if (!pts) continue;
      // The list takes over the array, which is therefore not freed here. A level without points
      // was skipped before this, so no null entry gets in.
      QoUtListAddEntry(pts, g->contours, ce);
      QoGxAddMapLineElem(nullptr, nullptr, pts, m->count, 0);
    }
    QoGxSegClose(g->maskSeg);
    QoGxSetSegSharedMode(0);
  }
}

// Creates the graphics record and its segments. The object segment goes under the parent's segment
// and holds four others: children, animation, marker and mask. The parent is asked by path for its
// segment and its label flags, so it must have its own graphics first.
QoWord InitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa) return NoGfx(err);
  QoErr e = 0;
  int32_t parentSeg = static_cast<int32_t>(ExecFirst(path, QO_UP, "ParentSeg", 0, e));
  // Cleared so that the test of e for showLabel judges the GetDspFlgs call alone, not the
  // ParentSeg call before it.
  e = 0;
  auto* flags = reinterpret_cast<const int32_t*>(ExecFirst(path, QO_UP, "GetDspFlgs", 0, e));
  auto* g = QoMMemNew<QoTFaGfx>(err);
  if (!g) return 0;
  g->show = 1;
  g->inherit = 1;
  g->showLabel = !e && flags ? flags[0] : 0;
  g->showInView = 1;
  g->contours = QoUtListCreate(FreeContour, nullptr, QO_LIST_APPEND, e);
  g->maskSteps = 1;
  g->maskTranslucency = 0.7;
  g->maxDisplayAlt = 10000000.0;
  g->objectSeg = QoGxSegNewId();
  g->childrenSeg = QoGxSegNewId();
  g->animSeg = QoGxSegNewId();
  g->markerSeg = QoGxSegNewId();
  g->maskSeg = QoGxSegNewId();
  g->display.word1 = 1;  // displayed now
  g->display.displayType = QO_DISPLAY_ALWAYS_ON;
  g->display.gtDisplayType = QO_DISPLAY_ALWAYS_OFF;
  QoGxSetSegSharedMode(1);
  QoGxSegAddChild(parentSeg, g->objectSeg);
  QoGxSegAddChild(g->objectSeg, g->childrenSeg);
  // Dynamic mode is switched on for the animation segment only and must be off again before the
  // marker and mask segments are added.
  QoGxSetSegDynamicMode(1);
  QoGxSegAddChild(g->objectSeg, g->animSeg);
  QoGxSetSegDynamicMode(0);
  QoGxSegAddChild(g->objectSeg, g->markerSeg);
  QoGxSegAddChild(g->objectSeg, g->maskSeg);
  QoGxSetSegSharedMode(0);
  QoTGxPickHandler handler{QoGxPickToObject, data};
  QoGxSegSetPickHandler(g->markerSeg, &handler);
  // The record must be attached before SaveGfxFlags runs below, because that method returns an
  // error while gfx is null.
  fa->gfx = g;
  // Seven entries, one for each flag that SaveGfxFlags copies. An existing block is kept;
  // RemoveGfx frees it and clears the pointer.
  if (!fa->savedFlags) fa->savedFlags = static_cast<int32_t*>(QoMMemAlloc(7, sizeof(int32_t), e));
  // Saves the starting flags, so that RestoreGfxFlags has real values even if nobody has saved
  // since.
  ExecFirst(path, QO_LOCAL, "SaveGfxFlags", 0, e);
  return 0;
}

// A timer id of zero means that no blink is running, so calling this without one does no harm. It
// leaves show as it is; a caller that keeps the graphics must put back blinkShow itself.
void StopBlink(QoTFaGfx* g) {
  if (g->blinkTimer) pyx::CurrentEventLoop().RemoveTimer(g->blinkTimer);
  g->blinkTimer = 0;
  g->blinkSteps = 0;
}

QoWord RemoveGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  QoErr e;
  QoMMemFree(fa->savedFlags, e);
  fa->savedFlags = nullptr;
  QoTFaGfx* g = fa->gfx;
  // The timer must go while the record still holds its id; once the record is freed, nothing could
  // cancel it.
  StopBlink(g);
  QoGxSegDelete(g->objectSeg);
  QoUtListDelete(g->contours, e);
  QoDbDisplayIntvlsFree(&g->display, e);
  QoMMemFree(g, e);
  // Later calls recognise removed graphics by this null pointer and return an error instead of
  // using the freed record.
  fa->gfx = nullptr;
  return 0;
}

// Empties the picture but keeps the flags, so the next Draw brings back whatever they still ask
// for.
QoWord ClearGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  QoGxSegClear(fa->gfx->markerSeg);
  QoGxSegClear(fa->gfx->maskSeg);
  return 0;
}

QoWord DrawGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err, QO_FA_ERR_NO_GFX);
  Draw(path, fa);
  return 0;
}

// Turns on the mask contours along with the marker, whatever showMask was before. Only this object
// is redrawn; QoFaAnimCycle sends the same call to the children itself.
QoWord ShowGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  fa->gfx->show = fa->gfx->showMask = fa->gfx->display.word1 = 1;
  Draw(path, fa);
  return 0;
}

QoWord HideGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  fa->gfx->show = fa->gfx->showMask = fa->gfx->display.word1 = 0;
  QoErr e = 0;
  // Called by name after the flags are off. The children are then told to clear their pictures
  // too, but this method does not change their flags.
  ExecFirst(path, QO_LOCAL, "ClearGfx", 0, e);
  Exec(path, QO_DOWN, "ClearGfx", 0, nullptr, e);
  return 0;
}

// The argument is the value itself, not a pointer to it as in SetLabelFlag. Nothing is redrawn
// here, and display.word1 keeps its value.
QoWord SetShowFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  fa->gfx->show = fa->gfx->showMask = static_cast<int32_t>(arg);
  return 0;
}

// Clears the same seven flags that SaveGfxFlags stores, so a save before and a RestoreGfxFlags
// after bring them back. It only notifies and does not draw.
QoWord HideAllGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  QoTFaGfx* g = fa->gfx;
  g->show = g->inherit = g->showLabel = g->showMask = g->showInView = g->showMaskAsRange = 0;
  g->display.word1 = 0;
  QoUtRefNotify(path, QO_REF_GFX, err);
  return 0;
}

QoWord SaveGfxFlags(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  if (!fa->savedFlags) return 0;
  const QoTFaGfx* g = fa->gfx;
  // RestoreGfxFlags reads these values back by index, so the order must match there. A further
  // flag needs a change in both methods and in the size allocated by InitGfx.
  const int32_t v[7] = {g->show,       g->inherit,         g->showLabel,    g->showMask,
                        g->showInView, g->showMaskAsRange, g->display.word1};
  std::memcpy(fa->savedFlags, v, sizeof v);
  return 0;
}

QoWord RestoreGfxFlags(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  if (!fa->savedFlags) return 0;
  QoTFaGfx* g = fa->gfx;
  const int32_t* v = fa->savedFlags;
  g->show = v[0], g->inherit = v[1], g->showLabel = v[2], g->showMask = v[3];
  g->showInView = v[4], g->showMaskAsRange = v[5], g->display.word1 = v[6];
  QoUtRefNotify(path, QO_REF_GFX, err);
  return 0;
}

QoWord SetDspFlgs(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  // The parent's label flag counts only while inherit is set; SetLabelFlag clears inherit, after
  // which calls to this method change nothing.
  if (fa->gfx->inherit && arg) fa->gfx->showLabel = *reinterpret_cast<const int32_t*>(arg);
  return 0;
}

QoWord SetLabelFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  if (arg) fa->gfx->showLabel = *reinterpret_cast<const int32_t*>(arg);
  fa->gfx->inherit = 0;
  return 0;
}

QoWord SetColor(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  // The colors belong to the facility, not to its graphics record, so they can be set before
  // InitGfx. The marker color is also used for the mask contours.
  if (fa && arg) fa->markerColor = fa->labelColor = *reinterpret_cast<const int32_t*>(arg);
  return 0;
}

QoWord Color(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  return fa->markerColor;
}

QoWord Line(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  return fa->lineStyle;
}

// Children that run InitGfx ask upward for this and hang their own object segment under the one
// returned. Failure gives -1 instead of the usual 0.
QoWord ParentSeg(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return err = QO_FA_ERR_NULL, -1;
  return fa->gfx->childrenSeg;
}

void Repaint(const char* path, QoTFacility* fa) {
  Draw(path, fa);
  QoGxSetForceRedraw(1);
  QoErr e = 0;
  ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
}

// One blink step on the event loop: the marker is shown inverted and restored in turn,
// a second apart, without holding up the program in between.
void BlinkTick(QoWord data) {
  QoTFacility* fa = QoFaRec(data);
  QoErr e = 0;
  // The path is looked up anew on each tick and freed on both ways out, because the timer carries
  // only the instance word.
  char* path = QoUtGetInstPath(data, e);
  if (!fa || !fa->gfx || !path) {
    QoMMemFree(path, e);
    return;
  }
  QoTFaGfx* g = fa->gfx;
  // The last step puts back the saved value instead of flipping once more, so the final state does
  // not depend on how many flips came before.
  if (--g->blinkSteps <= 0) {
    g->show = g->blinkShow;
    StopBlink(g);
  } else {
    g->show = !g->show;
  }
  Repaint(path, fa);
  QoMMemFree(path, e);
}

// A null argument means one blink, and a count below one does nothing. With a count of 2 the
// marker is inverted at once and 3 ticks follow: restored, inverted, restored.
QoWord BlinkGfx(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  QoTFaGfx* g = fa->gfx;
  const int32_t count = arg ? *reinterpret_cast<const int32_t*>(arg) : 1;
  if (count < 1) return 0;
  // A running blink is ended and its show value put back first. Otherwise a marker caught in its
  // inverted phase would be saved below as the normal state.
  if (g->blinkTimer) {
    g->show = g->blinkShow;
    StopBlink(g);
  }
  g->blinkShow = g->show;
  // Each blink is an inverted and a restored picture; the first shows now.
  g->blinkSteps = 2 * count - 1;
  g->show = !g->show;
  Repaint(path, fa);
  g->blinkTimer =
      pyx::CurrentEventLoop().AddTimer(kBlinkPeriodMs, [data](pyx::TimerId) { BlinkTick(data); });
  return 0;
}

// The reserved words of the cycle record as a facility fills them for its children.
struct FacAnimWords {
  // Body-fixed position of the facility, read back by QoFaInviewAnimateGfx.
  double position[3];
  // Stays zero, since a facility does not move relative to its body.
  double velocity[3];
  int32_t one;
  int32_t reserved;
  double quat[4];
};
// FillAnim copies the whole struct into the record, so a larger one would write past the reserved
// words.
static_assert(sizeof(FacAnimWords) <= sizeof(QoTAnimCycleData::reserved), "cycle record words");

void FillAnim(const QoTFacility* fa, QoTAnimCycleData* rec) {
  FacAnimWords w{};
  std::memcpy(w.position, fa->fixedPos, sizeof w.position);
  w.one = 1;
  std::memcpy(w.quat, fa->localQuat, sizeof w.quat);
  std::memcpy(rec->reserved, &w, sizeof w);
}

// Fills the caller's record and returns the instance word instead of zero. Without a last
// animation time the time is 0.0, and without graphics the record's segment is left untouched.
QoWord LastAnimData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  auto* rec = reinterpret_cast<QoTAnimCycleData*>(arg);
  if (!fa || !rec) return NoGfx(err);
  auto* t = reinterpret_cast<const double*>(ExecFirst(path, QO_UPLOCAL, "LastAnimTime", 0, err));
  rec->time = t ? *t : 0.0;
  FillAnim(fa, rec);
  if (fa->gfx) rec->objectSeg = fa->gfx->animSeg;
  return data;
}

QoWord IsView(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 1;
}

// Other code reaches these methods by name at run time, so the compiler does not notice a string
// that no longer matches its callers.
constexpr QoTMethod kGfxMethods[] = {
    {"InitGfx", InitGfx, 0},
    {"ClearGfx", ClearGfx, 0},
    {"Color", Color, 0},
    {"DrawGfx", DrawGfx, 0},
    {"ParentSeg", ParentSeg, 0},
    {"SetShowFlag", SetShowFlag, 0},
    {"UpdateProjGfx", DrawGfx, 0},
    {"RemoveGfx", RemoveGfx, 0},
    {"SetDspFlgs", SetDspFlgs, 0},
    {"BlinkGfx", BlinkGfx, 0},
    {"ShowGfx", ShowGfx, 0},
    {"HideGfx", HideGfx, 0},
    {"Line", Line, 0},
    {"LastAnimData", LastAnimData, 0},
    {"ObjectPicked", QoFaObjectPicked, 0},
    {"SetLabelFlag", SetLabelFlag, 0},
    {"IsViewBase", IsView, 1},
    {"IsViewDest", IsView, 1},
    {"SaveGfxFlags", SaveGfxFlags, 0},
    {"RestoreGfxFlags", RestoreGfxFlags, 0},
    {"HideAllGfx", HideAllGfx, 0},
    {"SetColor", SetColor, 0},
};

}  // namespace

// Handles one animation step: decides from the display intervals whether the facility is shown,
// redraws it if its label notes ask for that, then passes the step on to its children.
QoWord QoFaAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  auto* in = reinterpret_cast<const QoTAnimCycleData*>(arg);
  if (!fa || !fa->gfx) return NoGfx(err);
  if (!in) return 0;
  // A copy, so the children receive this facility's position and segment while the caller's record
  // stays unchanged.
  QoTAnimCycleData rec = *in;
  FillAnim(fa, &rec);
  rec.objectSeg = fa->gfx->animSeg;
  QoTFaGfx* g = fa->gfx;
  QoErr e = 0;
  const int32_t type = g->display.displayType;
  if ((type == QO_DISPLAY_INTERVAL || type == QO_DISPLAY_ACCESS) && g->display.intervals) {
    const bool inside = QoUtIntervalListContains(rec.time, g->display.intervals, e);
    // Acts only when the state changes. With an interval from 100 to 200, time 150 shows a hidden
    // facility, 160 does nothing, and 250 hides it. HideGfx and ShowGfx update word1, which the
    // tests below read again.
    if (g->display.word1 && !inside) {
      ExecFirst(path, QO_LOCAL, "HideGfx", 0, e);
      Exec(path, QO_DOWN, "HideGfx", 0, nullptr, e);
    } else if (!g->display.word1 && inside) {
      ExecFirst(path, QO_LOCAL, "ShowGfx", 0, e);
      Exec(path, QO_DOWN, "ShowGfx", 0, nullptr, e);
    }
  }
  if (g->display.word1) {
    e = 0;
    if (ExecFirst(path, QO_LOCAL, "InqLblNoteDraw", 0, e) == 1 && !e) Draw(path, fa);
  }
  // The children are animated only if the facility is displayed and the map shows its own central
  // body.
  if (fa->centralBody == rec.mapBody && g->display.word1) {
    e = 0;
    Exec(path, QO_DOWN, "AnimCycle", reinterpret_cast<QoWord>(&rec), nullptr, e);
    e = 0;
    ExecFirst(path, QO_LOCAL, "FacAnimData", reinterpret_cast<QoWord>(&rec), e);
  }
  return 0;
}

QoWord QoFaInviewGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !fa->gfx) return NoGfx(err);
  if (fa->gfx->showInView && OnDefaultBody(fa)) {
    QoTGxLatLon ll{fa->latitude, fa->longitude, 0, 0};
    QoGxAddMapMarker(fa->centralBody, &ll, fa->fixedPos, 0, 1, 4);
  }
  return 0;
}

QoWord QoFaInviewAnimateGfx(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  auto* rec = reinterpret_cast<const QoTAnimCycleData*>(arg);
  if (!fa || !fa->gfx) return NoGfx(err);
  if (!rec || !fa->gfx->showInView) return 0;
  FacAnimWords w;
  std::memcpy(&w, rec->reserved, sizeof w);
  // The record's map body takes precedence; the facility's own body serves when none is given. The
  // position is converted to latitude and longitude on the chosen body.
  QoTAsCentBody* body = rec->mapBody ? rec->mapBody : fa->centralBody;
  double lla[3];
  QoAsCb1PtCartToLLA(body, w.position, nullptr, lla, nullptr, err);
  QoTGxLatLon ll{lla[0], lla[1], 0, 0};
  QoGxSetHighlight(1);
  QoGxAddMapMarker(body, &ll, w.position, 0, 1, fa->markerStyle);
  // Highlighting is a drawing mode outside this object and must be switched off, or later markers
  // would be highlighted as well.
  QoGxSetHighlight(0);
  return 0;
}

const QoTMethod* QoFaGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kGfxMethods));
  return kGfxMethods;
}

// Uses neither the instance word nor the facility record, only the path and the pick argument.
QoWord QoFaObjectPicked(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoGxShowPickedObject(path, reinterpret_cast<QoTGxPickArg*>(arg));
  return 0;
}
