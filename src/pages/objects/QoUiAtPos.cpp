/*
 * Runs the property page on which the centroid of an area target is shown and edited. InitH copies
 * the centroid from the record into a page block, VerifyH tests the typed altitude, and ApplyH
 * writes the fields back through QoUiAtPosApply, which a click on a map window uses too. The block
 * keeps a working position in pos.lla beside the edit fields, and pos.prevSystem tells in which
 * coordinate system those fields are read. While the auto centroid box is on, the position comes
 * from the boundary and the coordinates are locked.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxMapWin.h"
#include "pages/QoUiMapPick.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiAt.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"
#include "units/QoUtUnits.h"

namespace {

using qouicnstr::Builder;
// In metres. VerifyH tests the lower limit; the upper one serves for the text of its message.
constexpr double kMinAlt = -1000.0, kMaxAlt = 1e10;
constexpr int32_t kMoved = 0x2000B;  // REFNOTIFY 2, DrawGfx, UpdateGfx

QoTUiAtPos* BlockOf(QoWord arg) { return qouipage::Block<QoTUiAtPos>(arg); }

const QoTUiLayout& Layout() {
  // Built once, on the first call. The position block is embedded in the page block, so its offset
  // p is added to the offsets taken inside it.
  static const QoTUiLayout l = [] {
    Builder b;
    constexpr size_t p = offsetof(QoTUiAtPos, pos);
    b.Add(QO_UI_CHOICE, p + offsetof(QoTUiFaPos, system));
    b.Labelled(p + offsetof(QoTUiFaPos, caption1), p + offsetof(QoTUiFaPos, coord1));
    b.Labelled(p + offsetof(QoTUiFaPos, caption2), p + offsetof(QoTUiFaPos, coord2));
    b.Labelled(p + offsetof(QoTUiFaPos, caption3), p + offsetof(QoTUiFaPos, coord3));
    b.Labelled(p + offsetof(QoTUiFaPos, offsetCaption), p + offsetof(QoTUiFaPos, offset));
    b.Add(QO_UI_CHECK, p + offsetof(QoTUiFaPos, userOffset), "Set local time offset by hand");
    b.Add(QO_UI_CHECK, offsetof(QoTUiAtPos, autoCentroid), "Auto Centroid");
    return b.Layout();
  }();
  return l;
}

void Lock(QoTUiEdit& f, bool locked) {
  // The two flags have opposite senses and must change together, or a greyed field could still
  // take input.
  f.state.disabled = locked ? 1 : 0;
  f.editable = locked ? 0 : 1;
  f.state.refresh = 1;
}

// The record's centroid as the working position, shown as the fields show it.
void FromRecord(QoTUiAtPos* b) {
  b->pos.lla[0] = b->object->latitude;
  b->pos.lla[1] = b->object->longitude;
  b->pos.lla[2] = b->object->altitude;
  QoUiFaPosExpress(&b->pos, b->pos.prevSystem);
}

double InDistUnit(const QoTUiAtPos* b, double metres) {
  double out = metres;
  QoErr e = 0;
  // Without a registry, or when the page already shows unit 3, the number comes back as it went
  // in.
  if (b->pos.distUnit != 3 && QoUtUnitsGetRegistry())
    QoUtUnitsConvert(&metres, 3, &out, b->pos.distUnit, e);
  return out;
}

QoWord InitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!path || !at) return err = QO_AT_ERR_NULL, 0;
  auto* b = new QoTUiAtPos;
  b->object = at;
  b->path = path;
  b->pos.body = at->centralBody;
  const double lla[3] = {at->latitude, at->longitude, at->altitude};
  QoUiFaPosFill(&b->pos, path, lla, at->displayCoords, at->localTimeOffset, at->autoLocalTime);
  b->pos.offset.precision = 4;
  b->pos.unused.state.shown = b->pos.useTerrain.state.shown = 0;
  b->pos.coord1.change = b->pos.coord2.change = b->pos.coord3.change = QoUiAtPosFieldChange;
  b->pos.userOffset.change = QoUiAtPosFieldChange;
  b->autoCentroid.value = at->autoCentroid;
  b->autoCentroid.change = QoUiAtPosAutoCentroid;
  if (at->autoCentroid) {
    Lock(b->pos.coord1, true);
    Lock(b->pos.coord2, true);
  }
  QoUiAtPosAutoCentroid(b);
  QoUiFaPosSetSystem(&b->pos);
  QoUiAtPosFieldChange(b);
  return qouipage::Record(b);
}

// Returns 0 when the input is accepted, otherwise the address of the message held in the block,
// which is therefore valid as long as the block is.
QoWord VerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiAtPos* b = BlockOf(arg);
  if (!b) return err = QO_AT_ERR_NULL, 0;
  const int32_t sys = b->pos.prevSystem;
  double lla[3] = {b->pos.lla[0], b->pos.lla[1], b->pos.lla[2]};
  QoErr e = 0;
  QoUiFaPosFieldsToLla(&b->pos, sys, lla, e);
  // Cylindrical and geocentric input passes without a range test. A geodetic altitude of -1500 m
  // is below -1000 and is reported as "Input Altitude of -1500.000000 is invalid".
  if (!(lla[2] < kMinAlt) || sys == QO_FAPOS_CYLINDRICAL || sys == QO_FAPOS_GEOCENTRIC) return 0;
  char l1[400], l2[400];
  if (sys == QO_FAPOS_GEODETIC) {
    std::snprintf(l1, sizeof l1, "Input Altitude of %lf is invalid", InDistUnit(b, lla[2]));
    std::snprintf(l2, sizeof l2, "Valid Altitude Range is %lf to %lf", InDistUnit(b, kMinAlt),
                  InDistUnit(b, kMaxAlt));
  } else {
    // These systems are entered with a radius, so the altitude limits are shifted by the body's
    // radius at that point: 6378000 m gives a lower limit of 6377000 m.
    double llr[3] = {0, 0, 0};
    double rs = 0;
    if (QoTAsCentBody* cb = b->object->centralBody) {
      // NaN fails the < test above, so the one non-finite altitude that gets here is minus
      // infinity; llr then stays zero.
      if (std::isfinite(lla[2])) QoAsCb1PtLLAToLLR(cb, lla, nullptr, llr, nullptr, e);
      rs = QoAsCbRadiusCentric(cb, llr[0], llr[1], e);
    }
    std::snprintf(l1, sizeof l1, "Input Radius of %lf is invalid", InDistUnit(b, llr[2]));
    std::snprintf(l2, sizeof l2, "Valid Radius Range is %lf to %lf", InDistUnit(b, rs + kMinAlt),
                  InDistUnit(b, rs + kMaxAlt));
  }
  b->message.kind = 0;
  b->message.lines = {l1, l2};
  return reinterpret_cast<QoWord>(&b->message);
}

QoWord ApplyH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiAtPos* b = BlockOf(arg);
  if (!path || !data || !b) return err = QO_AT_ERR_NULL, 0;
  return static_cast<QoWord>(QoUiAtPosApply(path, b, err));
}

// A point clicked on a map window while the page is in front: the centroid moves there
// (unless it is computed from the boundary) and the page's controls are reloaded.
QoWord MapCtrl(const char* path, QoTUiAtPos* b, const char* msg) {
  qouipage::MapCtrl(path, msg, "Area Tgt Centroid", qouipage::MapCtrlId(b->object), 1,
                    qouipage::MapPicked<QoTUiAtPos, QoUiAtPosMapPick>, b);
  return 0;
}
QoWord SelectH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiAtPos* b = BlockOf(arg);
  if (!b) return 0;
  MapCtrl(path, b, "SetMapCtrl");
  // The area type is read again whenever the tab is selected, so a change made on another page
  // shows here.
  if (b->object->areaType == QO_AT_ELLIPSE) {
    // an ellipse stands about its centroid: nothing to compute it from
    b->autoCentroid.value = 0;
    b->autoCentroid.state.disabled = 1;
  } else {
    b->autoCentroid.state.disabled = 0;
    b->autoCentroid.value = b->object->autoCentroid;
  }
  b->autoCentroid.state.refresh = 1;
  // The box was set from code, so its callback is called by hand to bring the locks into line.
  QoUiAtPosAutoCentroid(b);
  return 0;
}
QoWord DeselectH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiAtPos* b = BlockOf(arg);
  if (!b) return 0;
  // Goes into the record without waiting for Apply, so SelectH finds the same tick when the tab
  // comes back.
  b->object->autoCentroid = b->autoCentroid.value ? 1 : 0;
  return MapCtrl(path, b, "ReleaseMapCtrl");
}

constexpr char kHelp[] = "Area_Target_Centroid";
using BasicCentroidRows = qouipage::PageRows<"BasicCentroid">;
// The type given to Free must be the one InitH allocates.
const QoTMethod kMethods[] = {
    BasicCentroidRows::Layout<Layout>(),
    BasicCentroidRows::Init(InitH),
    BasicCentroidRows::Verify(VerifyH),
    BasicCentroidRows::Apply(ApplyH),
    BasicCentroidRows::Row<"TabSelect">(SelectH),
    BasicCentroidRows::Row<"TabDeselect">(DeselectH),
    BasicCentroidRows::Help<kHelp>(),
    BasicCentroidRows::Free<QoTUiAtPos>(),
};

}  // namespace

// With the box on, the system choice and the three coordinates are locked. With it off they open
// again, starting from the record's centroid.
int32_t QoUiAtPosAutoCentroid(void* block) {
  auto* b = static_cast<QoTUiAtPos*>(block);
  if (!b || !b->object) return 0;
  const bool on = b->autoCentroid.value != 0;
  b->pos.system.state.disabled = on ? 1 : 0;
  b->pos.system.state.refresh = 1;
  for (QoTUiEdit* f : {&b->pos.coord1, &b->pos.coord2, &b->pos.coord3}) Lock(*f, on);
  if (!on) {
    const QoTAreaTarget* at = b->object;
    // The fields are rewritten only if the record's latitude or longitude differs from the working
    // position; otherwise typed text stays as it is.
    if (b->pos.lla[0] != at->latitude || b->pos.lla[1] != at->longitude) {
      b->pos.lla[0] = at->latitude;
      b->pos.lla[1] = at->longitude;
      QoUiFaPosExpress(&b->pos, b->pos.prevSystem);
      QoUiFaPosSetSystem(&b->pos);
    }
  }
  return 0;
}

int32_t QoUiAtPosFieldChange(void* block) {
  auto* b = static_cast<QoTUiAtPos*>(block);
  if (!b) return 0;
  // A hand-set offset just needs its field opened; the automatic offset below depends on the
  // coordinates and their system.
  if (b->pos.userOffset.value) {
    b->pos.offset.state.disabled = 0;
    b->pos.offset.editable = 1;
    b->pos.offset.state.refresh = 1;
    return 0;
  }
  QoUiFaPosSetSystem(&b->pos);
  QoUiFaPosOffsetMode(&b->pos);
  return 0;
}

// Returns kMoved when the record was updated and 0 when nothing changed or the input failed.
// Failures of the coordinate conversion and of the last SetPos reach the caller in err; those of
// the other commands stay in e.
int32_t QoUiAtPosApply(const char* path, QoTUiAtPos* b, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = b ? b->object : nullptr;
  if (!path || !at) return err = QO_AT_ERR_NULL, 0;
  QoErr e = 0;
  at->autoCentroid = b->autoCentroid.value ? 1 : 0;
  bool changed = false;
  if (at->autoCentroid) {
    // the centroid is the one the boundary gives
    ExecFirst(path, QO_LOCAL, "BuildAreaDefinition", 0, e);
    double own[3] = {at->latitude, at->longitude, at->altitude};
    ExecFirst(path, QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(own), e);
    // FromRecord expresses the position in prevSystem, so this comes first; QoUiFaPosSetSystem
    // then brings the fields to the chosen system.
    b->pos.prevSystem = QO_FAPOS_GEODETIC;
    FromRecord(b);
    QoUiFaPosSetSystem(&b->pos);
    changed = true;
  }
  double lla[3] = {b->pos.lla[0], b->pos.lla[1], b->pos.lla[2]};
  QoUiFaPosFieldsToLla(&b->pos, b->pos.prevSystem, lla, err);
  if (err) return 0;
  // Stored even when the position is unchanged and 0 is returned. The clamp turns a selection of
  // -1 into 0.
  at->displayCoords = std::clamp(b->pos.system.selected, 0, 4);
  const bool byHand = b->pos.userOffset.value != 0;
  // autoLocalTime is the opposite of byHand: with autoLocalTime 1 and the box ticked, true !=
  // false counts as a change.
  changed = changed || byHand != !at->autoLocalTime ||
            (byHand && b->pos.offset.value != at->localTimeOffset) || lla[0] != at->latitude ||
            lla[1] != at->longitude || lla[2] != at->altitude;
  if (!changed) return 0;
  // Paired with SetNotBusy below, so no return may come between them.
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  at->autoLocalTime = byHand ? 0 : 1;
  if (byHand) at->localTimeOffset = b->pos.offset.value;
  ExecFirst(path, QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), err);
  // Taken from the record rather than from lla, so the comparison in QoUiAtPosAutoCentroid finds
  // both equal afterwards.
  b->pos.lla[0] = at->latitude, b->pos.lla[1] = at->longitude, b->pos.lla[2] = at->altitude;
  // An ellipse is laid out about its centroid, so its boundary has to be rebuilt after a move.
  if (at->areaType == QO_AT_ELLIPSE) {
    QoUiAtBuildEllipse(at, e);
    ExecFirst(path, QO_LOCAL, "BuildAreaDefinition", 0, e);
    if (at->defn) at->maxAngle = at->defn->maxAngle;
  }
  if (!byHand) {
    b->pos.offset.value = at->localTimeOffset;
    b->pos.offset.state.refresh = 1;
  }
  ExecFirst(path, QO_LOCAL, "RecalcDisplayTm", 0, e);
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  return kMoved;
}

void QoUiAtPosMapPick(QoTUiAtPos* b, double latitude, double longitude) {
  // A click must not move a centroid that the boundary determines.
  if (!b || !b->object || b->autoCentroid.value || b->path.empty()) return;
  b->pos.lla[0] = latitude;
  b->pos.lla[1] = longitude;
  // Raised just for this one call, so later conversions treat the captions as usual. The altitude
  // is left as it was.
  b->pos.keepCaptions = 1;
  QoUiFaPosExpress(&b->pos, b->pos.prevSystem);
  b->pos.keepCaptions = 0;
  QoErr e = 0;
  QoUiAtPosApply(b->path.c_str(), b, e);
  // The mask returned by QoUiAtPosApply is not used here, so the notifications it stands for are
  // sent directly.
  QoUtRefNotify(b->path.c_str(), 2, e);
  ExecFirst(b->path.c_str(), QO_LOCAL, "DrawGfx", 0, e);
  ExecFirst(b->path.c_str(), QO_UP, "UpdateGfx", 0, e);
}

const QoTMethod* QoUiAtPosMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
