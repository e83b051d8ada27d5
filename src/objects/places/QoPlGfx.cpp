// Planet and star map graphics: a marker and a label under the object, globe elements for
// planets, in-view markers during access animation, and the display flags.
#include <cstring>
#include <iterator>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxObjPick.h"
#include "graphics/QoGxSeg.h"
#include "objects/places/QoPl.h"
#include "objects/scenario/QoScen.h"

namespace {

// The words of the step record sent down to the children.
struct AnimWords {
  // SendInvalid zeroes the first 48 bytes of the record words, counting on position and velocity
  // coming first, so new members belong after them.
  double position[3];
  double velocity[3];
  int32_t zero;
  // The one value SendDown takes over from the incoming record; zero is reset to 0 on the way
  // down.
  int32_t word;
  // SendDown fills this with 0, 0, 0, 1, the identity rotation with the scalar part last.
  double quat[4];
};
// Whole AnimWords are copied into and out of reserved, so a struct larger than that area would
// overrun the record.
static_assert(sizeof(AnimWords) <= sizeof(QoTAnimCycleData::reserved), "cycle record words");

// Stores the code in err and returns 0, so a method can fail in a single return expression. With
// post set the failure is also reported; the report has its own status variable, so it can't
// replace the code handed to the caller.
QoWord Fail(QoErr code, const char* source, int line, bool post, QoErr& err) {
  if (post) {
    QoErr e;
    QoUtErrorPost(code, source, line, 0, e);
  }
  err = code;
  return 0;
}

// Creates the object's segment under the one answered for "ParentSeg" from above. PlParentSeg and
// StParentSeg answer that same message with their own segment, which is how the segments of
// children nest below a planet or star.
int32_t NewSegment(const char* path, QoWord data) {
  QoErr e = 0;
  const auto parent = static_cast<int32_t>(ExecFirst(path, QO_UP, "ParentSeg", 0, e));
  const int32_t seg = QoGxSegNewId();
  // The two modes take no segment argument and so act on whatever call follows; both go back to 0
  // once the child is attached.
  QoGxSetSegSharedMode(1);
  QoGxSetSegDynamicMode(1);
  QoGxSegAddChild(parent, seg);
  QoGxSetSegSharedMode(0);
  QoGxSetSegDynamicMode(0);
  QoTGxPickHandler handler{QoGxPickToObject, data};
  QoGxSegSetPickHandler(seg, &handler);
  return seg;
}

// Null when the request reports an error, and the init methods then skip their flag copy. The
// planet code reads entries 0, 8 and 9, so the array needs at least ten entries. Callers only read
// it and don't free it.
const int32_t* DisplayFlags(const char* path) {
  QoErr e = 0;
  auto* flags = reinterpret_cast<const int32_t*>(ExecFirst(path, QO_UP, "GetDspFlgs", 0, e));
  return e ? nullptr : flags;
}

// The children's step when no map window is shown.
void SendInvalid(const char* path, const QoTAnimCycleData* in) {
  // The incoming record is const, so the changes go into a copy. It lives on this stack frame, and
  // a receiver must not keep the pointer after the call.
  QoTAnimCycleData rec = *in;
  std::memset(rec.reserved, 0, sizeof(AnimWords::position) + sizeof(AnimWords::velocity));
  rec.objectSeg = 0;
  QoErr e = 0;
  ExecFirst(path, QO_DOWN, "AnimCycleInvalid", reinterpret_cast<QoWord>(&rec), e);
}

// Passes the step on with the object's own position, velocity, segment and body in place of the
// incoming ones. fixed must hold six doubles, position in the first three and velocity from index
// 3. The caller's record stays unchanged.
void SendDown(const char* path, const QoTAnimCycleData* in, const double* fixed, int32_t seg,
              QoTAsCentBody* body) {
  QoTAnimCycleData rec = *in;
  AnimWords w{};
  std::memcpy(w.position, fixed, sizeof w.position);
  std::memcpy(w.velocity, fixed + 3, sizeof w.velocity);
  // Copying through a local with memcpy avoids the alignment and aliasing trouble of casting
  // reserved to AnimWords.
  AnimWords old;
  std::memcpy(&old, in->reserved, sizeof old);
  w.word = old.word;
  w.quat[3] = 1.0;
  std::memcpy(rec.reserved, &w, sizeof w);
  rec.mapBody = body;
  rec.objectSeg = seg;
  QoErr e = 0;
  ExecFirst(path, QO_DOWN, "AnimCycle", reinterpret_cast<QoWord>(&rec), e);
}

// The marker in the object's style at the in-view object's position.
QoWord InView(QoWord arg, int32_t style, QoErr& err) {
  auto* rec = reinterpret_cast<const QoTAnimCycleData*>(arg);
  // A missing record draws nothing and leaves err at the 0 set by the caller, so it doesn't count
  // as a failure.
  if (!rec) return 0;
  AnimWords w;
  std::memcpy(&w, rec->reserved, sizeof w);
  QoErr e = 0;
  // The position belongs to the body named in the record, as SendDown stores them together; the
  // default body serves only when none is named.
  QoTAsCentBody* body = rec->mapBody ? rec->mapBody : QoAsCbGetDefault(e);
  double lla[3];
  QoAsCb1PtCartToLLA(body, w.position, nullptr, lla, nullptr, err);
  // Only latitude and longitude are carried over; the height in lla[2] is dropped and the
  // Cartesian position goes along separately.
  QoTGxLatLon ll{lla[0], lla[1], 0, 0};
  // Highlighting is a device-wide switch, so it is turned off again straight after the marker.
  QoGxSetHighlight(1);
  QoGxAddMapMarker(body, &ll, w.position, 0, 1, style);
  QoGxSetHighlight(0);
  return 0;
}

// ---- planet
constexpr char kPlSrc[] = "QoPlGfxOps";

// Null for a missing planet as well as for a planet without graphics; callers treat the two alike.
QoTPlGfx* PlGfx(QoWord data) {
  QoTPlanet* pl = QoPlRec(data);
  return pl ? pl->gfx : nullptr;
}

QoWord PlInitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  if (!pl) return Fail(QO_PL_ERR_NULL, kPlSrc, __LINE__, true, err);
  // A repeated call keeps the existing graphics and segment and still answers success.
  if (pl->gfx) return data;
  auto* g = QoMMemNew<QoTPlGfx>(err);
  if (!g) return 0;
  g->show = 1;
  // While inherit is set, PlSetDspFlgs may overwrite the flags below; PlSetLabelFlag ends that.
  g->inherit = 1;
  if (const int32_t* f = DisplayFlags(path)) {
    // Entry 0 drives both labels, entry 8 the planet point and entry 9 the sub-planet point.
    // PlSetDspFlgs uses the same entries, so the two must change together.
    g->showLabel = g->showSubPlanetLabel = f[0];
    g->showPlanetPoint = f[8];
    g->showSubPlanetPoint = f[9];
  }
  g->segment = NewSegment(path, data);
  // Attached last, so a planet with graphics already has its segment id filled in.
  pl->gfx = g;
  return data;
}

// Empties the segment but keeps it for the next step; only PlRemoveGfx deletes it. The same method
// serves "ClearAnimGfx".
QoWord PlClearGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTPlGfx* g = PlGfx(data);
  if (!g) return Fail(QO_PL_ERR_NULL, kPlSrc, __LINE__, true, err);
  QoGxSegClear(g->segment);
  return data;
}

// A colour of 0 and a failure both return 0, so the caller has to look at err to tell them apart.
// The failure is not posted.
QoWord PlColor(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  return pl ? pl->markerColor : Fail(QO_PL_ERR_NULL, kPlSrc, __LINE__, false, err);
}

QoWord PlParentSeg(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTPlGfx* g = PlGfx(data);
  return g ? g->segment : Fail(QO_PL_ERR_NULL, kPlSrc, __LINE__, false, err);
}

// Here arg is the flag value itself, while PlSetLabelFlag takes a pointer to it. The picture
// changes at the next step, not in this call.
QoWord PlSetShowFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (QoTPlGfx* g = PlGfx(data)) g->show = static_cast<int32_t>(arg);
  return data;
}

// Having nothing to remove is no error. The segment goes first because its id is stored in the
// memory freed next, and the pointer is then nulled so that PlInitGfx can build new graphics and
// QoPlAnimCycle returns early until it does.
QoWord PlRemoveGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  if (!pl || !pl->gfx) return data;
  QoGxSegDelete(pl->gfx->segment);
  QoMMemFree(pl->gfx, err);
  pl->gfx = nullptr;
  return data;
}

QoWord PlSetDspFlgs(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTPlGfx* g = PlGfx(data);
  auto* f = reinterpret_cast<const int32_t*>(arg);
  if (g && g->inherit && f) {
    g->showLabel = g->showSubPlanetLabel = f[0];
    g->showPlanetPoint = f[8];
    g->showSubPlanetPoint = f[9];
  }
  return 0;
}

// Changes showLabel alone, but clearing inherit also stops later display flags from reaching the
// sub-planet label and both point flags, which keep their last values.
QoWord PlSetLabelFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTPlGfx* g = PlGfx(data);
  if (g && arg) {
    g->showLabel = *reinterpret_cast<const int32_t*>(arg);
    g->inherit = 0;
  }
  return 0;
}

// Shared by both method tables, since it needs only the path and the pick argument and never looks
// into the record.
QoWord ObjectPicked(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (!arg) return 0;
  QoGxShowPickedObject(path, reinterpret_cast<QoTGxPickArg*>(arg));
  return data;
}

constexpr QoTMethod kPlGfx[] = {
    {"InitGfx", PlInitGfx, 0},
    {"ClearGfx", PlClearGfx, 0},
    {"Color", PlColor, 0},
    {"ClearAnimGfx", PlClearGfx, 0},
    {"ParentSeg", PlParentSeg, 0},
    {"SetShowFlag", PlSetShowFlag, 0},
    {"RemoveGfx", PlRemoveGfx, 0},
    {"SetDspFlgs", PlSetDspFlgs, 0},
    {"SetLabelFlag", PlSetLabelFlag, 0},
    {"ObjectPicked", ObjectPicked, 0},
    {"IsViewBase", QoUtAnswerOne, 0},
    {"IsViewDest", QoUtAnswerZero, 0},
};

// ---- star
constexpr char kStSrc[] = "QoStGfxOps";

QoTStGfx* StGfx(QoWord data) {
  QoTStar* st = QoStRec(data);
  return st ? st->gfx : nullptr;
}

// Follows the same steps as PlInitGfx, but a star has a single label flag and so reads only entry
// 0.
QoWord StInitGfx(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  if (!st) return Fail(QO_ST_ERR_NULL, kStSrc, __LINE__, true, err);
  if (st->gfx) return data;
  auto* g = QoMMemNew<QoTStGfx>(err);
  if (!g) return 0;
  g->show = 1;
  g->inherit = 1;
  if (const int32_t* f = DisplayFlags(path)) g->showLabel = f[0];
  g->segment = NewSegment(path, data);
  st->gfx = g;
  return data;
}

QoWord StClearGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTStGfx* g = StGfx(data);
  if (!g) return Fail(QO_ST_ERR_NULL, kStSrc, __LINE__, true, err);
  QoGxSegClear(g->segment);
  return data;
}

QoWord StColor(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  return st ? st->markerColor : Fail(QO_ST_ERR_NULL, kStSrc, __LINE__, false, err);
}

QoWord StParentSeg(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTStGfx* g = StGfx(data);
  return g ? g->segment : Fail(QO_ST_ERR_NULL, kStSrc, __LINE__, false, err);
}

QoWord StSetShowFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (QoTStGfx* g = StGfx(data)) g->show = static_cast<int32_t>(arg);
  return data;
}

// Same order as for planets: segment, memory, then the pointer, which marks the star as having no
// graphics.
QoWord StRemoveGfx(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  if (!st || !st->gfx) return data;
  QoGxSegDelete(st->gfx->segment);
  QoMMemFree(st->gfx, err);
  st->gfx = nullptr;
  return data;
}

QoWord StSetDspFlgs(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTStGfx* g = StGfx(data);
  auto* f = reinterpret_cast<const int32_t*>(arg);
  if (g && g->inherit && f) g->showLabel = f[0];
  return 0;
}

// The label is the only flag a star inherits, so after this call StSetDspFlgs has no further
// effect on it.
QoWord StSetLabelFlag(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTStGfx* g = StGfx(data);
  if (g && arg) {
    g->showLabel = *reinterpret_cast<const int32_t*>(arg);
    g->inherit = 0;
  }
  return 0;
}

constexpr QoTMethod kStGfx[] = {
    {"InitGfx", StInitGfx, 0},
    {"ClearGfx", StClearGfx, 0},
    {"Color", StColor, 0},
    {"ClearAnimGfx", StClearGfx, 0},
    {"ParentSeg", StParentSeg, 0},
    {"SetShowFlag", StSetShowFlag, 0},
    {"RemoveGfx", StRemoveGfx, 0},
    {"SetDspFlgs", StSetDspFlgs, 0},
    {"SetLabelFlag", StSetLabelFlag, 0},
    {"ObjectPicked", ObjectPicked, 0},
    {"IsViewBase", QoUtAnswerOne, 0},
    {"IsViewDest", QoUtAnswerZero, 0},
};

}  // namespace

namespace {

// What a step draws at the point under the object.
struct Marks {
  // The sub marks are drawn in any projection, the globe marks only when projKind is 1 or 2. Both
  // callers fill this by position, so the order of the members matters.
  bool subPoint, globePoint, subLabel, globeLabel;
};

// Draws the marks into the object's segment at the step's time and passes the step down.
void Redraw(const char* path, const QoTAnimCycleData* in, int32_t segment, int16_t& drawn,
            int32_t color, int32_t marker, int32_t font, const Marks& m) {
  QoErr e = 0;
  QoTAsCentBody* body = QoAsCbGetDefault(e);
  // The drawing calls below name no segment and land in the open one, so they must stay between
  // open and close.
  QoGxSetSegDynamicMode(1);
  QoGxSegOpen(segment);
  double fixed[6] = {0, 0, 0, 0, 0, 0};
  auto* ecf = reinterpret_cast<const double*>(
      ExecFirst(path, QO_LOCAL, "ECFPosition", reinterpret_cast<QoWord>(&in->time), e));
  // The answer must hold six doubles, position then velocity, because SendDown reads the velocity
  // from index 3.
  if (ecf) std::memcpy(fixed, ecf, sizeof fixed);
  double lla[3] = {0, 0, 0};
  QoAsCb1PtCartToLLA(body, fixed, nullptr, lla, nullptr, e);
  QoTGxLatLon ll{lla[0], lla[1], 0, 0};
  QoGxSetLineStyle(0);
  QoGxSetMarkerColor(color);
  const bool globe = in->projKind == 1 || in->projKind == 2;
  // The name may be null; the labels are then left out while the markers are still drawn.
  const char* name = QoUtGetInstName(path, e);
  if (m.subPoint) QoGxAddMapMarker(body, &ll, fixed, 0, 1, marker);
  if (globe && m.globePoint) QoGxAddMapMarkerGlobe(body, &ll, fixed, 0, marker);
  if (m.subLabel && name) QoGxAddMapLabel(body, &ll, fixed, 0, 1, name, font);
  if (globe && m.globeLabel && name) QoGxAddMapLabelGlobeEx(body, &ll, fixed, 0, name, font);
  QoGxSetLineStyle(0);
  QoGxSetLineWidth(1.0);
  QoGxSegClose(segment);
  QoGxSetSegDynamicMode(0);
  // Set even when no mark was chosen, so from now on each step that gets that far clears the
  // segment first.
  drawn = 1;
  // The children are stepped after the segment is closed and dynamic mode is off, so their drawing
  // doesn't fall into this object's segment.
  SendDown(path, in, fixed, segment, body);
}

}  // namespace

QoWord QoPlAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* in = reinterpret_cast<const QoTAnimCycleData*>(arg);
  // Tested before the planet is looked up: with no window shown, the children still get their
  // step, but nothing is cleared or drawn. A null record falls through to the failure below.
  if (in && !QoGfxAnyWindowShown()) {
    SendInvalid(path, in);
    return data;
  }
  QoTPlanet* pl = QoPlRec(data);
  if (!pl || !in) return Fail(QO_PL_ERR_NULL, kPlSrc, __LINE__, true, err);
  QoTPlGfx* g = pl->gfx;
  if (!g) return 0;
  // Clearing comes before the flag test, so that switching everything off wipes the marks of the
  // previous step.
  if (g->drawn) QoGxSegClear(g->segment);
  // With show alone set, Redraw draws no mark but still passes the step to the children; with all
  // five flags off they get none.
  if (!g->show && !g->showLabel && !g->showPlanetPoint && !g->showSubPlanetPoint &&
      !g->showSubPlanetLabel)
    return data;
  // For example, with only showPlanetPoint set, projKind 1 gives one globe marker and projKind 0
  // gives no marker at all.
  const Marks m{g->showSubPlanetPoint != 0, g->showPlanetPoint != 0, g->showSubPlanetLabel != 0,
                g->showLabel != 0};
  Redraw(path, in, g->segment, g->drawn, pl->markerColor, pl->markerStyle, pl->fontStyle, m);
  return data;
}

// Needs the planet's graphics to exist but not its segment or flags; only the marker style is
// used.
QoWord QoPlInviewAnimateGfx(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  if (!pl || !pl->gfx) return Fail(QO_PL_ERR_NULL, kPlSrc, __LINE__, false, err);
  InView(arg, pl->markerStyle, err);
  return data;
}

QoWord QoStAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* in = reinterpret_cast<const QoTAnimCycleData*>(arg);
  if (in && !QoGfxAnyWindowShown()) {
    SendInvalid(path, in);
    return data;
  }
  QoTStar* st = QoStRec(data);
  if (!st || !in) return Fail(QO_ST_ERR_NULL, kStSrc, __LINE__, true, err);
  QoTStGfx* g = st->gfx;
  if (!g) return 0;
  // As for planets, the old marks go before the flags are tested.
  if (g->drawn) QoGxSegClear(g->segment);
  if (!g->show && !g->showLabel) return data;
  // The marker shows whenever the star does; stars have no globe marks.
  const Marks m{true, false, g->showLabel != 0, false};
  Redraw(path, in, g->segment, g->drawn, st->markerColor, st->markerStyle, st->fontStyle, m);
  return data;
}

QoWord QoStInviewAnimateGfx(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  if (!st || !st->gfx) return Fail(QO_ST_ERR_NULL, kStSrc, __LINE__, false, err);
  InView(arg, st->markerStyle, err);
  return data;
}

// The table has static storage, so the returned pointer stays valid and must not be freed.
const QoTMethod* QoPlGfxMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kPlGfx));
  return kPlGfx;
}
const QoTMethod* QoStGfxMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kStGfx));
  return kStGfx;
}
