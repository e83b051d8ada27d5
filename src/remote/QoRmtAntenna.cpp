/*
 * Carries out the commands that define an object's antenna, turn it and set its graphics. The
 * object hands out the address of its antenna or graphics pointer through ExecFirst; words are
 * read through one cursor, and values are converted from the units in force to internal ones.
 * Defining and turning build the new value aside and put it in place once everything held, so a
 * refused command leaves the antenna as it was, while the graphics command writes into the live
 * record as it reads. Results go into the message's status, with a posted text for some refusals.
 */
#include "remote/QoRmtAntenna.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsAttitude.h"
#include "astro/bodies/QoAsQuat.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxSeg.h"
#include "objects/antenna/QoAntErrors.h"
#include "objects/antenna/QoAntenna.h"
#include "remote/QoRmtCursor.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoUtRmtMsg.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

using Cursor = QoRmtCursor;
constexpr auto Number = QoRmtNumber;

// Dimension numbers handed to the units module as plain integers, so they have to agree with its
// numbering.
enum : int32_t { kDimSmallDistance = 18, kDimAngle = 3, kDimFrequency = 10 };

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The object's unit of a dimension, from its current unit set.
int32_t UnitOf(const char* path, int32_t dim) {
  QoErr e = 0;
  auto* set = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e));
  QoErr ue = 0;
  // -1 stands for no usable unit set. The internal unit is then returned, and ToInternal converts
  // from that unit to itself, so the number is taken as it stands.
  const int32_t unit = set && !e ? QoUtUnitsGetUnitInSet(dim, set, ue) : -1;
  if (unit >= 0 && !ue) return unit;
  QoErr ie = 0;
  return QoUtUnitsGetInternalUnit(dim, ie);
}

// A value in the unit into the internal unit of its dimension.
bool ToInternal(const std::string& w, int32_t unit, int32_t dim, double& out) {
  double v = 0;
  if (!Number(w, v)) return false;
  QoErr e = 0;
  const int32_t internal = QoUtUnitsGetInternalUnit(dim, e);
  if (e) return false;
  QoUtUnitsConvert(&v, unit, &out, internal, e);
  // `out` may already be written when this returns false, so callers must drop the record or local
  // it belongs to.
  return !e && std::isfinite(out);
}

QoTAntenna** Slot(const char* path, int32_t direction) {
  // The result is the address of the object's pointer, which lets QoRmtAntennaDefine replace the
  // antenna. A null result means there is no place to keep one; a slot holding null means there is
  // no antenna yet.
  QoErr e = 0;
  auto** slot = reinterpret_cast<QoTAntenna**>(ExecFirst(path, direction, "GetAntennaData", 0, e));
  return e ? nullptr : slot;
}

void Redraw(const char* path, const QoTRmtMsg* m) {
  if (!m->redraw) return;
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  // The errors are ignored and cleared between the calls; the view is updated last, once the
  // object and those below it have been drawn.
  e = 0;
  Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
}

// The lobe gains by the rule the antenna blocks of the files and the pages keep.
bool GainsHeld(const char* path, const std::string& model, double main, double side) {
  // An empty text means that the rule holds. Both are built before the loop starts, and the first
  // refusal ends it, so at most one is posted.
  for (const std::string& why :
       {QoAntennaGainRefusal("SETANTENNA " + model + " main lobe gain", main),
        QoAntennaGainRefusal("SETANTENNA " + model + " side lobe gain", side)})
    if (!why.empty()) {
      QoUtRmtMsgPost("QoRmtAntenna", __LINE__, 3, -1, "%s (%s)", why.c_str(), path);
      return false;
    }
  return true;
}

// The model's parameters into the new antenna's data.
bool Parameters(const char* path, const std::string& model, Cursor& c, QoTAntenna* a) {
  if (model == "GAUSSIAN" || model == "PARABOLIC" || model == "SQUAREHORN") {
    std::string w1, w2;
    // The cast relies on the model name: QoRmtAntennaDefine took the data from the registered type
    // of that same name. A new model with another data record needs its own branch.
    auto* d = static_cast<QoTAntApertureData*>(a->data);
    if (!(c.Word(w1) && c.Word(w2) && Number(w1, d->efficiency) &&
          ToInternal(w2, UnitOf(path, kDimSmallDistance), kDimSmallDistance, d->dimension)))
      return false;
    // the rule the antenna blocks of the files and the pages keep
    for (const std::string& why :
         {QoAntennaApertureRefusal(true, "SETANTENNA " + model + " efficiency", d->efficiency),
          QoAntennaApertureRefusal(false, "SETANTENNA " + model + " dimension", d->dimension)})
      if (!why.empty()) {
        QoUtRmtMsgPost("QoRmtAntenna", __LINE__, 3, -1, "%s (%s)", why.c_str(), path);
        return false;
      }
    return true;
  }
  if (model == "PENCILBEAM") {
    // Words in order: main lobe gain, side lobe gain, beamwidth, largest angle, and the off-normal
    // switch. The gains are taken as plain numbers, the two angles in the object's angle unit.
    std::string w[5];
    for (std::string& x : w)
      if (!c.Word(x)) return false;
    auto* d = static_cast<QoTAntPencilData*>(a->data);
    const int32_t angle = UnitOf(path, kDimAngle);
    if (!Number(w[0], d->mainLobeGain) || !Number(w[1], d->sideLobeGain) ||
        !ToInternal(w[2], angle, kDimAngle, d->beamwidth) ||
        !ToInternal(w[3], angle, kDimAngle, d->maxAngle))
      return false;
    d->offNormal = Upper(w[4]) == "ON" ? 1 : 0;
    return GainsHeld(path, model, d->mainLobeGain, d->sideLobeGain);
  }
  if (model == "RECTANGULARPATTERN") {
    std::string w[4];
    for (std::string& x : w)
      if (!c.Word(x)) return false;
    auto* d = static_cast<QoTAntRectData*>(a->data);
    const int32_t angle = UnitOf(path, kDimAngle);
    return Number(w[0], d->mainLobeGain) && Number(w[1], d->sideLobeGain) &&
           ToInternal(w[2], angle, kDimAngle, d->azAngle) &&
           ToInternal(w[3], angle, kDimAngle, d->elAngle) &&
           GainsHeld(path, model, d->mainLobeGain, d->sideLobeGain);
  }
  if (model == "EXTERNAL" || model == "INTELSAT") {
    // without a file name the pattern reader refuses it, with its code
    std::string name;
    if (!c.Word(name)) name.clear();
    const std::string file = QoUtExpandEnvVars(name.c_str());
    auto* d = static_cast<QoTAntFileData*>(a->data);
    QoErr e = 0;
    // The data may already hold a name, so the old text is freed before the new one takes its
    // place.
    QoMMemFree(d->fileName, e);
    d->fileName = QoUtFileNewText(file.c_str());
    if (model == "INTELSAT") {
      QoAntennaReadIntelsat(d, e);
      return !e;
    }
    QoAntennaReadExternal(d, e);
    if (e) return false;
    // The type is this antenna's own copy, so fitting its limits to the file leaves the registered
    // model unchanged.
    a->type->coordCode = d->coordCode;
    if (d->rows > 1 && d->cols > 0) {
      // The first angle covers a full turn, while the second runs from the first to the last
      // column value; with 19 columns those are second[0] and second[18].
      a->type->minAz = 0.0;
      a->type->maxAz = 2.0 * M_PI;
      a->type->minEl = d->second[0];
      a->type->maxEl = d->second[d->cols - 1];
    }
    return true;
  }
  // A model without a branch above takes no words and keeps the values its type's newData gave it.
  return true;
}

bool IsRadar(const char* path) {
  QoErr e = 0;
  // Having the handler is the answer; it is not called.
  return QoUtHasHandler(path, QO_LOCAL, "IsRadar", e) == 1;
}

}  // namespace

void QoRmtAntennaDefine(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoTAntenna** slot = Slot(path, QO_LOCAL);
  Cursor c(m->args);
  std::string word;
  if (!slot || !c.Word(word)) {
    m->status = QO_RMT_FAIL;
    return;
  }
  const std::string model = Upper(word);
  const bool radar = IsRadar(path);
  QoTList* types = QoAntennaTypeList(radar ? QO_ANT_RADAR : QO_ANT_COMM);
  QoErr e = 0;
  QoTAntenna* building = nullptr;
  // List entries count from 1, and the search stops at the first model built.
  for (int32_t i = 1; types && i <= QoUtListNumEntries(types, e) && !building; ++i) {
    auto* t = static_cast<const QoTAntennaType*>(QoUtListGetNthEntry(i, types, e));
    if (!t || !t->name || Upper(t->name) != model) continue;
    building = QoMMemNew<QoTAntenna>(e);
    // The type is copied because the list it comes from is deleted right after the search.
    if (building) building->type = QoAntennaTypeCopy(t, e);
    if (building && building->type && building->type->newData)
      building->data = building->type->newData(e);
  }
  if (types) QoUtListDelete(types, e);
  if (!building) {
    // the antennas' code for a model not registered, with the word refused
    QoUtRmtMsgPost("QoRmtAntenna", __LINE__, 3,
                   QoUtErrorRaise(QoErrModule::Antenna, QO_ANT_ERR_UNKNOWN),
                   "SETANTENNA refused '%s': no %s antenna model of that name (%s)", word.c_str(),
                   radar ? "radar" : "radio", path);
    m->status = QO_RMT_FAIL;
    return;
  }
  bool ok = building && building->type && building->data && Parameters(path, model, c, building);
  QoTAntenna* finished = nullptr;
  if (ok) {
    // The slot gets a copy of the built antenna; the built one is freed below whether or not its
    // parameters held.
    QoErr ce = 0;
    finished = QoAntennaCopy(building, ce);
    ok = finished && !ce;
  }
  QoAntennaFree(building, e);
  if (!ok) {
    // The copy can exist although it reported an error, so it is freed here too.
    QoAntennaFree(finished, e);
    m->status = QO_RMT_FAIL;
    return;
  }
  // the orientation stays with the object whatever the model
  if (*slot)
    finished->orientation = (*slot)->orientation;
  else
    QoAntennaInitOrientation(path, &finished->orientation, e);
  // The orientation was taken from the old antenna above, so it must not be freed any earlier.
  // From the next line on the object holds the new one.
  QoAntennaFree(*slot, e);
  *slot = finished;
  e = 0;
  // The handler is looked for first, so an object without antenna graphics is not asked for them.
  if (!radar && QoUtHasHandler(path, QO_LOCAL, "GetAntGfx", e) == 1) {
    e = 0;
    auto** gfx = reinterpret_cast<QoTAntGfx**>(ExecFirst(path, QO_LOCAL, "GetAntGfx", 0, e));
    if (!e && gfx && *gfx && (*gfx)->grid) {
      // The grid was computed for the old antenna: it is emptied and then given the default layout
      // of the new one.
      QoAntennaPatternReset((*gfx)->grid, e);
      QoAntennaPatternDefaultGrid(finished, *gfx, e);
    }
  }
  e = 0;
  ExecFirst(path, QO_LOCAL, "ClearGfx", 0, e);
  Redraw(path, m);
}

void QoRmtAntennaOrientation(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoTAntenna** slot = Slot(path, QO_LOCAL);
  if (!slot) {
    m->status = QO_RMT_FAIL;
    return;
  }
  // Without an antenna the command works on this scratch orientation: the words are checked in the
  // same way, but the result ends with the call.
  QoTAntOrientation scratch{};
  QoErr e = 0;
  if (!*slot) QoAntennaInitOrientation(path, &scratch, e);
  QoTAntOrientation& target = *slot ? (*slot)->orientation : scratch;
  Cursor c(m->args);
  std::string form, a, b, cw;
  if (!c.Word(form) || !c.Word(a) || !c.Word(b) || !c.Word(cw)) {
    m->status = QO_RMT_FAIL;
    return;
  }
  form = Upper(form);
  // the new orientation is made whole before it replaces the old one
  QoTAntOrientation o = target;
  double va = 0, vb = 0, vc = 0;
  const int32_t angle = UnitOf(path, kDimAngle);
  bool ok = true;
  if (form == "QUATERNION") {
    std::string dw;
    QoTAsQuat q{};
    ok = c.Word(dw) && Number(a, q.q1) && Number(b, q.q2) && Number(cw, q.q3) && Number(dw, q.q4);
    QoErr ne = 0;
    // A quaternion of length zero describes no rotation and cannot be scaled to length one, so it
    // is refused before the division. 0 0 0 2 is accepted and becomes 0 0 0 1.
    ok = ok && QoAsQuatNorm(&q, ne) > 0.0 && !ne;
    if (ok) QoAsQuatNormalize(&q, ne);
    ok = ok && !ne;
    // The kinds stored by this command: 0 for AZEL, 1 for QUATERNION, 2 for EULER and 3 for YPR.
    o.kind = 1;
    o.quat = q;
  } else if (!ToInternal(a, angle, kDimAngle, va) || !ToInternal(b, angle, kDimAngle, vb)) {
    // The other forms all begin with two angles, converted in this condition before the form's
    // name is looked at; the branches below rely on va and vb.
    ok = false;
  } else if (form == "AZEL") {
    // HOLD and ROTATE choose the sequence; another word leaves the one copied from the present
    // orientation.
    const std::string hold = Upper(cw);
    if (hold == "HOLD")
      o.sequence = 213;
    else if (hold == "ROTATE")
      o.sequence = 323;
    o.kind = 0;
    // Elevation is measured up from the horizontal plane, but the second turn starts at the axis:
    // an elevation of 90 degrees gives 0, and one of 0 gives 90 degrees.
    double angles[3] = {va, M_PI / 2 - vb, 0.0};
    double mtx[9];
    QoErr re = 0;
    QoAsEulerRotMtx(angles, 323, mtx, re);
    if (!re && o.sequence != 323) {
      // For a sequence other than 323 the rotation is taken apart into that sequence's angles and
      // rebuilt from them, so the quaternion agrees with the sequence stored beside it.
      QoAsMtxToEulerAny(mtx, o.sequence, angles, re);
      if (!re) QoAsEulerRotMtx(angles, o.sequence, mtx, re);
    }
    if (!re) QoAsMtxToQuat(mtx, &o.quat, re);
    ok = !re;
  } else if (form == "EULER") {
    std::string sw;
    ok = ToInternal(cw, angle, kDimAngle, vc) && c.Word(sw);
    char* end = nullptr;
    const long seq = ok ? std::strtol(sw.c_str(), &end, 10) : 0;
    // The whole word must be a number: "321X" leaves `end` on the X and is refused. The range is
    // checked before the value is narrowed to 32 bits.
    ok = ok && end && *end == '\0' && seq >= 0 && seq <= 999;
    const double angles[3] = {va, vb, vc};
    double mtx[9];
    QoErr re = 0;
    if (ok) QoAsEulerRotMtx(angles, static_cast<int32_t>(seq), mtx, re);
    if (ok && !re) QoAsMtxToQuat(mtx, &o.quat, re);
    // only sequences of three axes turn
    double back[3];
    // The angles read back are thrown away; the call is made for its error, which refuses the
    // sequence.
    QoErr se = 0;
    if (ok && !re) QoAsMtxToEulerAny(mtx, static_cast<int32_t>(seq), back, se);
    ok = ok && !re && !se;
    o.kind = 2;
    o.sequence = static_cast<int32_t>(seq);
  } else if (form == "YPR") {
    ok = ToInternal(cw, angle, kDimAngle, vc);
    std::string sw;
    if (ok && c.Word(sw)) {
      // The digits follow the letters, with R as 1, P as 2 and Y as 3, so PYR is 231. A missing or
      // unknown order word keeps the sequence the orientation had.
      static const struct {
        const char* word;
        int32_t seq;
      } kOrders[] = {{"RPY", 123}, {"RYP", 132}, {"PRY", 213},
                     {"PYR", 231}, {"YRP", 312}, {"YPR", 321}};
      for (const auto& r : kOrders)
        if (Upper(sw) == r.word) o.sequence = r.seq;
    }
    const double angles[3] = {va, vb, vc};
    double mtx[9];
    QoErr re = 0;
    if (ok) QoAsEulerToMtx(nullptr, angles, o.sequence, mtx, re);
    if (ok && !re) QoAsMtxToQuat(mtx, &o.quat, re);
    ok = ok && !re;
    o.kind = 3;
  } else {
    ok = false;
  }
  if (ok) {
    // Done on the copy, so an orientation refused here also leaves the old one in place.
    QoErr ue = 0;
    QoAntennaUpdateOrientation(&o, ue);
    ok = !ue;
  }
  if (!ok) {
    m->status = QO_RMT_FAIL;
    return;
  }
  // `target` refers into the antenna itself, so this assignment is what turns it. Nothing is
  // redrawn here.
  target = o;
}

namespace {

bool LineStyle(const std::string& w, int32_t& out) {
  // The position in this list is the stored number, so DOTTED and "2" mean the same style.
  static const char* kStyles[] = {"SOLID", "DASHED", "DOTTED", "DOTDASH", "LONGDASH", "DASHDOTDOT"};
  const std::string u = Upper(w);
  for (int32_t i = 0; i < 6; ++i)
    if (u == kStyles[i]) return out = i, true;
  char* end = nullptr;
  const long v = std::strtol(w.c_str(), &end, 10);
  if (w.empty() || !end || *end || v < 0 || v >= 6) return false;
  out = static_cast<int32_t>(v);
  return true;
}

QoTAntContourType* TypeOf(QoTAntGfx* g, int32_t kind, bool make) {
  // Keeps one record for each contour kind. With `make` false nothing is created and null means
  // the kind is absent; with `make` true null means that creating it failed.
  QoErr e = 0;
  if (!g->contourTypes) {
    if (!make) return nullptr;
    // The list is given the function that frees its types, so deleting the list is enough to drop
    // them.
    g->contourTypes = QoUtListCreate(QoAntennaContourTypeFree, nullptr, QO_LIST_APPEND, e);
    if (!g->contourTypes) return nullptr;
  }
  for (int32_t i = 1; i <= QoUtListNumEntries(g->contourTypes, e); ++i) {
    auto* t = static_cast<QoTAntContourType*>(QoUtListGetNthEntry(i, g->contourTypes, e));
    if (t && t->kind == kind) return t;
  }
  if (!make) return nullptr;
  QoTAntContourType* t = QoAntennaContourTypeNew(kind, e);
  if (t) QoUtListAddEntry(t, g->contourTypes, e);
  return t;
}

QoTAntContourLevel* LevelAt(QoTAntContourType* t, double value) {
  QoErr e = 0;
  // A null type simply has no levels, so callers can pass TypeOf's result straight in. Values
  // within 1e-6 are one level: 10 and 10.0000005 match.
  for (int32_t i = 1; t && i <= QoUtListNumEntries(t->levels, e); ++i) {
    auto* l = static_cast<QoTAntContourLevel*>(QoUtListGetNthEntry(i, t->levels, e));
    if (l && std::fabs(l->value - value) <= 1e-6) return l;
  }
  return nullptr;
}

// value colour style width shown
bool LevelValues(const char* path, Cursor& c, QoTAntContourLevel& l) {
  // On failure `l` may be partly filled, so callers pass a local record and copy it after success.
  std::string w[5];
  for (std::string& x : w)
    if (!c.Word(x)) return false;
  if (!Number(w[0], l.value) || !QoRmtColorIndex(path, w[1], l.color) ||
      !LineStyle(w[2], l.lineStyle))
    return false;
  l.lineWidth = std::atoi(w[3].c_str());
  l.shown = Upper(w[4]) == "ON" ? 1 : 0;
  return true;
}

bool Levels(const char* path, Cursor& c, QoTAntGfx* g) {
  std::string sub;
  if (!c.Word(sub)) return false;
  sub = Upper(sub);
  QoErr e = 0;
  if (sub == "EXPLICIT") {
    QoTAntContourLevel l{};
    if (!LevelValues(path, c, l)) return false;
    // A value that already has a level gives a null type here, so EXPLICIT refuses duplicates;
    // ATTRIBUTE is the way to change an existing level.
    QoTAntContourType* t = LevelAt(TypeOf(g, g->contourKind, false), l.value)
                               ? nullptr
                               : TypeOf(g, g->contourKind, true);
    if (!t) return false;
    auto* rec = QoMMemNew<QoTAntContourLevel>(e);
    if (!rec) return false;
    *rec = l;
    int32_t at = 1;
    const int32_t n = QoUtListNumEntries(t->levels, e);
    // Finds the first level that is not lower, to keep the list ascending: -5 added to -10 and -3
    // goes in at position 2.
    while (at <= n &&
           static_cast<QoTAntContourLevel*>(QoUtListGetNthEntry(at, t->levels, e))->value < l.value)
      ++at;
    QoUtListInsertEntry(rec, at, t->levels, e);
    return !e;
  }
  if (sub == "STARTSTOP") {
    std::string w[3];
    double start = 0, stop = 0, step = 0;
    for (std::string& x : w)
      if (!c.Word(x)) return false;
    if (!Number(w[0], start) || !Number(w[1], stop) || !Number(w[2], step)) return false;
    // Both ends count, hence the + 1: -20 to 0 by 5 gives 5 levels. A step that is nearly zero
    // gives 0 instead of a division.
    const double span = std::fabs(step) > 1e-6 ? (stop - start) / step + 1 : 0.0;
    // a count from outside: a step of the wrong sign or a huge count makes nothing
    if (span > 100000.0) return false;
    if (g->contourTypes) QoUtListDelete(g->contourTypes, e);
    // Cleared so that TypeOf makes a new list instead of walking the deleted one. The levels of
    // the other contour kinds went with it.
    g->contourTypes = nullptr;
    QoTAntContourType* t = TypeOf(g, g->contourKind, true);
    if (!t) return false;
    // A part step at the end is dropped: 0 to 1 by 0.4 gives 3.5, so the levels are 0, 0.4 and
    // 0.8.
    const long count = span > 0 ? static_cast<long>(std::trunc(span)) : 0;
    for (long k = 0; k < count; ++k) {
      auto* rec = QoMMemNew<QoTAntContourLevel>(e);
      if (!rec) return false;
      *rec = QoTAntContourLevel{start + k * step, QoGxNextDefaultColor(), 0, 1.0, 1, nullptr};
      QoUtListAddEntry(rec, t->levels, e);
    }
    return true;
  }
  // The first nine letters decide, so ATTRIBUTES is accepted as well.
  if (sub.compare(0, 9, "ATTRIBUTE") == 0) {
    QoTAntContourLevel l{};
    if (!LevelValues(path, c, l)) return false;
    QoTAntContourLevel* have = LevelAt(TypeOf(g, g->contourKind, false), l.value);
    if (!have) return false;
    // The value is left alone, so the level keeps its place in the sorted list.
    have->color = l.color;
    have->lineStyle = l.lineStyle;
    have->lineWidth = l.lineWidth;
    have->shown = l.shown;
    return true;
  }
  if (sub == "REMOVEALL") {
    if (g->contourTypes) QoUtListDelete(g->contourTypes, e);
    g->contourTypes = nullptr;
    return true;
  }
  return false;
}

// The largest display grid a command may ask for: each count, and the points in all.
constexpr long kMaxGridCount = 3601;
// Needed beside the limit on each count, since 3601 by 3601 would be 12967201 points. A grid of
// 1000 by 1000 is just allowed.
constexpr long kMaxGridPoints = 1000000;

bool Pattern(const char* path, Cursor& c, QoTAntGfx* g, bool& reset) {
  std::string w[6];
  for (std::string& x : w)
    if (!c.Word(x)) return false;
  // the counts size the computed grid: checked before anything changes
  long counts[2] = {0, 0};
  if (!QoRmtCount(w[0], 1, kMaxGridCount, "SETCOMMGFX PATTERN", "first count", counts[0]) ||
      !QoRmtCount(w[3], 1, kMaxGridCount, "SETCOMMGFX PATTERN", "second count", counts[1]))
    return false;
  // Both counts are already within their limit, so the product fits even a 32-bit long.
  if (counts[0] * counts[1] > kMaxGridPoints) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "SETCOMMGFX PATTERN: a grid of %ld by %ld points is more than %ld points",
                   counts[0], counts[1], kMaxGridPoints);
    return false;
  }
  // the scenario's units record names its angle unit
  QoErr ue = 0;
  const auto* scenario =
      reinterpret_cast<const QoTUnitsRec*>(ExecFirst(path, QO_UPLOCAL, "Units", 0, ue));
  QoErr ie0 = 0;
  // A missing units record, or an angle unit that is not positive, falls back to the internal
  // unit.
  const int32_t unit = scenario && !ue && scenario->angleUnit > 0
                           ? scenario->angleUnit
                           : QoUtUnitsGetInternalUnit(kDimAngle, ie0);
  QoErr ie = 0;
  const int32_t internal = QoUtUnitsGetInternalUnit(kDimAngle, ie);
  double angles[4];
  // The words come as count, low, high for the first angle and then for the second, so words 0 and
  // 3 are left out here.
  const std::string* texts[4] = {&w[1], &w[2], &w[4], &w[5]};
  for (int i = 0; i < 4; ++i) {
    QoErr ce = 0;
    // For these two units the text itself is converted and the answer read as a number; the other
    // units take a plain number.
    if (unit == 64 || unit == 65) {
      char out[QO_UT_TEXT_SIZE] = "";
      QoUtUnitsConvertString(texts[i]->c_str(), unit, out, internal, ce);
      if (ce || !Number(out, angles[i])) return false;
    } else if (!ToInternal(*texts[i], unit, kDimAngle, angles[i])) {
      return false;
    }
  }
  // Up to here the graphics record is unchanged, so a refused word keeps the old grid.
  QoErr e = 0;
  if (!g->grid)
    g->grid = QoMMemNew<QoTAntPatGrid>(e);
  else
    QoAntennaPatternReset(g->grid, e);
  if (!g->grid) return false;
  // Tells QoRmtAntennaGraphics that the grid was emptied here and must not be reset again after
  // the new layout is filled in.
  reset = true;
  g->grid->azCount = static_cast<int32_t>(counts[0]);
  g->grid->elCount = static_cast<int32_t>(counts[1]);
  g->grid->minAz = angles[0], g->grid->maxAz = angles[1];
  g->grid->minEl = angles[2], g->grid->maxEl = angles[3];
  return true;
}

bool Boresight(const char* path, Cursor& c, QoTAntGfx* g) {
  std::string on;
  if (!c.Word(on, " ")) return false;
  while (!on.empty() && (on.back() == '\n' || on.back() == '\r')) on.pop_back();
  if (Upper(on) != "ON") {
    // Hiding the mark keeps its colour and marker and needs no further words.
    g->showBoresight = 0;
    return true;
  }
  std::string cw, mw;
  int32_t color = 0;
  if (!c.Word(cw) || !c.Word(mw) || !QoRmtColorIndex(path, cw, color)) return false;
  static const char* kMarkers[] = {"POINT", "PLUS", "STAR", "CIRCLE", "X", "SQUARE"};
  // -1 means no name matched; the word is then read as a number.
  int32_t marker = -1;
  for (int32_t i = 0; i < 6; ++i)
    if (Upper(mw) == kMarkers[i]) marker = i;
  if (marker < 0) marker = std::atoi(mw.c_str());
  g->showBoresight = 1;
  g->boresightColor = color;
  g->boresightMarker = marker;
  return true;
}

}  // namespace

void QoRmtAntennaGraphics(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoErr e = 0;
  Cursor c(m->args);
  std::string sub;
  if (QoUtHasHandler(path, QO_LOCAL, "GetAntGfx", e) != 1 || !c.Word(sub)) {
    m->status = QO_RMT_FAIL;
    return;
  }
  sub = Upper(sub);
  e = 0;
  auto** slot = reinterpret_cast<QoTAntGfx**>(ExecFirst(path, QO_LOCAL, "GetAntGfx", 0, e));
  QoTAntGfx* g = slot && !e ? *slot : nullptr;
  if (!g) {
    m->status = QO_RMT_FAIL;
    return;
  }
  bool ok = false, reset = false;
  if (sub == "CONTOURS") {
    std::string kind, f1, f2, freq;
    ok = c.Word(kind);
    if (ok) {
      // The position in this list is the stored contour kind; an unknown word leaves the kind as
      // it was.
      static const char* kKinds[] = {"GAIN", "EIRP", "FLUXDENSITY", "RIP"};
      for (int32_t i = 0; i < 4; ++i)
        if (Upper(kind) == kKinds[i]) g->contourKind = i;
    }
    ok = ok && c.Word(f1, " ") && c.Word(f2);
    if (ok) {
      while (!f1.empty() && (f1.back() == '\n' || f1.back() == '\r')) f1.pop_back();
      g->showContours = Upper(f1) == "ON" ? 1 : 0;
      g->relative = Upper(f2) == "ON" ? 1 : 0;
      double hz = 0;
      // The frequency is optional, but one that does not convert fails the command and leaves the
      // stored frequency unchanged.
      if (c.Word(freq)) {
        ok = ToInternal(freq, UnitOf(path, kDimFrequency), kDimFrequency, hz);
        if (ok) g->frequency = hz;
      }
    }
  } else if (sub == "LEVELS") {
    ok = Levels(path, c, g);
  } else if (sub == "PATTERN") {
    ok = Pattern(path, c, g, reset);
  } else if (sub == "BORESIGHT") {
    ok = Boresight(path, c, g);
  }
  if (!ok) {
    m->status = QO_RMT_FAIL;
    return;
  }
  e = 0;
  ExecFirst(path, QO_LOCAL, "ClearGfx", 0, e);
  // Looked for upwards as well, unlike in the commands that change the antenna, which ask the
  // object alone.
  QoTAntenna** antenna = Slot(path, QO_UPLOCAL);
  // Other settings also make the computed pattern out of date; PATTERN has already emptied it.
  if (!reset && g->grid) QoAntennaPatternReset(g->grid, e);
  // The argument of GenAntPatData is read through a bare address, so the order of these two
  // pointers must stay as the receiver expects it.
  struct {
    QoTAntenna* antenna;
    QoTAntGfx* gfx;
  } pattern{antenna ? *antenna : nullptr, g};
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "GenAntPatData", reinterpret_cast<QoWord>(&pattern), e);
  // gain and EIRP contours follow the new settings now; the path-gain types at the next step
  if (!e && (g->contourKind == 0 || g->contourKind == 1)) {
    // Stays 0 for gain contours, and for EIRP when the object gives no power; otherwise the power
    // is passed on with its sign turned.
    double power = 0.0;
    if (g->contourKind == 1) {
      QoErr pe = 0;
      const QoWord p = ExecFirst(path, QO_UPLOCAL, "GetPower", 0, pe);
      if (!pe && p) power = *reinterpret_cast<const double*>(p);
    }
    QoAntGfxComputeContours(g, -power, nullptr, 1, e);
  }
  Redraw(path, m);
}
