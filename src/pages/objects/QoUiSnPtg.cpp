/*
 * Builds, checks and applies the panels of a sensor's pointing page. PtgInit makes one panel for
 * each pointing type and shows the one in use; on Apply the chosen panel hands back a freshly made
 * pointing record, which PtgApply sends to the sensor through "SetPointingMethod" and then frees.
 * The Fixed, Targeted and Spinning panels share one orientation editor, whose callbacks find it
 * through the page's current type and block, so those two fields have to agree. The Targeted panel
 * also keeps a list of scanned objects beside its assigned rows, and carries a schedule over from
 * the old record when targets change.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "astro/geometry/QoAsProjPat.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvExt.h"
#include "objects/sensors/QoSnExtern.h"
#include "objects/sensors/QoSnPointing.h"
#include "objects/sensors/QoSnSpin.h"
#include "objects/sensors/QoSnTarget.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"
#include "pages/objects/QoUiSnDefn.h"
#include "pages/objects/QoUiSnPage.h"
#include "time/QoUtInterval.h"

namespace {

using qouisn::Cur;
using qouisn::Database;
using qouisn::FreeSubH;
using qouisn::LayoutSubH;
using qouisn::SetH;

constexpr double kDeg = M_PI / 180.0;
constexpr int32_t kAngle = 3, kPlain = 6;
// 60 / (2 pi) and its inverse: the record holds the spin rate in rad/s and the field shows
// rev/min, so 1 rad/s reads as 9.549 and 30 rev/min is stored as about 3.1416.
constexpr double kRevPerMin = 9.549296585513721, kRadPerSec = 0.10471975511965977;

QoTUiSnTypePage* Page(void* block) { return static_cast<QoTUiSnTypePage*>(block); }

// The editor of the sub-panel shown: every editor-bearing block begins with it.
QoTUiOrient* ShownOrient(void* pageBlock) {
  // The block is an untyped pointer, so the type name at `current` alone decides the cast; a
  // `current` that does not belong to `block` would read the wrong structure.
  QoTUiSnTypePage* p = Page(pageBlock);
  if (!p || !p->block || p->current < 0) return nullptr;
  const std::string& t = p->list[static_cast<size_t>(p->current)].typeName;
  if (t == "Fixed") return &static_cast<QoTUiSnFixedPnl*>(p->block)->orient;
  if (t == "Targeted") return &static_cast<QoTUiSnTargetedPnl*>(p->block)->orient;
  if (t == "Spinning") return &static_cast<QoTUiSnSpinPnl*>(p->block)->orient;
  return nullptr;
}
// The editor's callbacks get the page block, not the editor, so both look up the shown editor at
// each call.
int32_t OrientForm(void* block) { return QoUiOrientSetMethod(ShownOrient(block)); }
int32_t OrientSeq(void* block) { return QoUiOrientSetSequence(ShownOrient(block)); }

// An empty string stands for "no method", so callers can compare the result without a null check.
const char* MethodName(const QoTSensor* sn) {
  return sn && sn->orient.pointing && sn->orient.pointing->method
             ? sn->orient.pointing->method->name
             : "";
}

// The sensor's record of the method when it is pointed so, else a default one (`owned`).
void* RecordOf(const QoTUiSnTypePage* p, const char* method, bool& owned) {
  // With `owned` false the result belongs to the sensor and must not be freed; with `owned` true
  // the caller has to pass it to FreeRecord. The result may be null, and each caller then falls
  // back on defaults.
  owned = false;
  const QoTSensor* sn = p->sensor;
  if (sn && std::strcmp(MethodName(sn), method) == 0 && sn->orient.pointing->data)
    return sn->orient.pointing->data;
  QoErr e = 0;
  QoTSnPointingMethod* m = QoSnFindPointingMethod(method, e);
  if (!m) return nullptr;
  void* d = nullptr;
  if (m->newData) m->newData(p->path.c_str(), p->sensor, &d, e);
  // Only the method descriptor is released here; the record lives on, and FreeRecord looks the
  // descriptor up again by name to reach its freeData.
  QoSnPointingMethodFree(m, e);
  owned = d != nullptr;
  return d;
}
void FreeRecord(const char* method, void* d) {
  if (!d) return;
  QoErr e = 0;
  QoTSnPointingMethod* m = QoSnFindPointingMethod(method, e);
  if (m && m->freeData) m->freeData(d, e);
  if (m) QoSnPointingMethodFree(m, e);
}
// Unlike RecordOf this makes a new record each time and reports failure through `err`. The caller
// owns the result. T has to be the record type of the named method, as the cast is unchecked.
template <class T>
T* NewRecord(const QoTUiSnTypePage* p, const char* method, QoErr& err) {
  QoTSnPointingMethod* m = QoSnFindPointingMethod(method, err);
  if (!m) return nullptr;
  void* d = nullptr;
  if (m->newData) m->newData(p->path.c_str(), p->sensor, &d, err);
  // A separate error word, so that releasing the descriptor cannot overwrite what newData reported
  // in `err`.
  QoErr e = 0;
  QoSnPointingMethodFree(m, e);
  return static_cast<T*>(d);
}

void InitOrient(const QoTUiSnTypePage* p, QoTUiOrient& o, const QoTSnPtFixed& f) {
  const QoTSensor* sn = p->sensor;
  o.units = QoUiObjUnitSet(p->path.c_str());
  // Without a sensor the editor starts with handedness 1 and no mounting.
  QoUiOrientInit(&o, f.entryForm, f.sequence, sn ? sn->orient.handedness : 1,
                 sn ? &sn->orient.o.mounting : nullptr, &f.quat, OrientForm, OrientSeq);
}
// The editor's attitude into a Fixed record: its form, sequence and absolute quaternion.
void TakeOrient(QoTUiOrient& o, QoTSnPtFixed& f) {
  // Commit comes first, since the form, sequence and quaternion are all read from the editor
  // afterwards.
  QoUiOrientCommit(&o);
  // A negative form is stored as 0.
  f.entryForm = std::max(0, o.form);
  f.sequence = QoUiOrientSequence(&o);
  QoUiOrientGetQuat(&o, 0, &f.quat);
}

// One message shared by the verify handlers of these panels. They return its address as a word, so
// it must outlive the call, and the next failing check overwrites it.
QoTUiMsgLines& VerifyMsg() {
  static QoTUiMsgLines m;
  return m;
}
QoWord OrientVerify(const QoTUiOrient* o) {
  return QoUiOrientVerify(o, VerifyMsg()) ? reinterpret_cast<QoWord>(&VerifyMsg()) : 0;
}

// ---- PYX_GRIDAZEL
bool& GridFound() {
  // Once true this stays true until QoUiSnGridAzElReset; while false, the environment is asked
  // again on each call.
  static bool found = false;
  return found;
}

// The sensor's own az-el words in the grid convention of a geostationary altitude.
void GridAdjust(const QoTUiSnTypePage* p) {
  // Works on the sensor's own orientation, not on the record being built, so the change is there
  // before "SetPointingMethod" is sent.
  QoTSensor* sn = p->sensor;
  QoTSnOrientation& o = sn->orient;
  o.o.type = 0;
  // Preset to the present words, so they are kept if the conversion writes nothing.
  double az = o.o.azimuth, el = o.o.elevation;
  QoErr e = 0;
  QoAsProjPatXYToAzEl(3.5786e7, o.o.azimuth, o.o.elevation, &az, &el, e);
  o.o.azimuth = az;
  o.o.elevation = el;
  QoErr ge = 0;
  // An error from the command counts as "not ground", the same as an answer of 0.
  const bool ground = ExecFirst(p->path.c_str(), QO_UPLOCAL, "ProjToGround", 0, ge) != 0 && !ge;
  // The sign of the up vector's z part follows the elevation's sign and is flipped when not
  // projecting to the ground: elevation 10 deg gives +1 with ground and -1 without, elevation -10
  // deg gives -1 and +1.
  double s = el >= 0 ? 1.0 : -1.0;
  if (!ground) s = -s;
  double* v = o.upVector;
  v[0] = -std::sin(el);
  v[1] = 0;
  v[2] = s * std::cos(el);
  const double* w = o.direction;
  // The cross product of direction and up vector; its length is near zero when the two are
  // parallel and the up vector fixes no roll. For example, elevation 90 deg gives an up vector of
  // about (-1, 0, 0), which is useless for a direction along x, so (0, 0, 1) takes its place.
  const double c[3] = {w[1] * v[2] - w[2] * v[1], w[2] * v[0] - w[0] * v[2],
                       w[0] * v[1] - w[1] * v[0]};
  if (std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) < 1e-5) v[0] = 0, v[1] = 0, v[2] = 1;
}

// ---- Fixed
QoWord FixedInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  if (!p) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiSnFixedPnl;
  bool owned = false;
  auto* f = static_cast<QoTSnPtFixed*>(RecordOf(p, "Fixed", owned));
  // If no record could be had, the editor opens on form 0, sequence 323 and the quaternion {0, 0,
  // 0, 1}.
  InitOrient(p, b->orient, f ? *f : QoTSnPtFixed{0, 323, {0, 0, 0, 1}});
  // Freed only after InitOrient has read it, and only when it is the default record; otherwise it
  // is the sensor's live data.
  if (owned) FreeRecord("Fixed", f);
  return reinterpret_cast<QoWord>(b);
}
QoWord FixedApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  auto* b = Cur<QoTUiSnFixedPnl>(arg);
  if (!p || !b || !p->sensor) return err = QO_SN_ERR_NULL, 0;
  auto* d = NewRecord<QoTSnPtFixed>(p, "Fixed", err);
  if (!d) return 0;
  TakeOrient(b->orient, *d);
  // Runs after the editor has been read into the record, and alters the sensor rather than `d`.
  if (QoUiSnGridAzEl()) GridAdjust(p);
  return reinterpret_cast<QoWord>(d);
}
QoWord FixedVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = Cur<QoTUiSnFixedPnl>(arg);
  return b ? OrientVerify(&b->orient) : 0;
}

// ---- Targeted
std::string Relative(const std::string& root, const std::string& path) {
  // The character after the root must be a slash, so with root "/A/B" the path "/A/B/C" becomes
  // "C" while "/A/Bc/D" stays whole. The size test comes first and keeps the index inside the
  // string.
  if (!root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
      path[root.size()] == '/')
    return path.substr(root.size() + 1);
  return path;
}

// Keeps the assigned rows sorted and free of duplicates. The binary search relies on that order,
// so rows have to be added through here: "b" put into "a", "c" lands between them, and a second
// "b" is ignored.
void AddAssigned(QoTUiSnTargetedPnl* b, const std::string& rel) {
  auto& rows = b->assigned.rows;
  for (const QoTUiListItem& r : rows)
    if (r.columns[0] == rel) return;
  QoTUiListItem it;
  it.columns = {rel};
  auto at = std::lower_bound(
      rows.begin(), rows.end(), rel,
      [](const QoTUiListItem& r, const std::string& t) { return r.columns[0] < t; });
  rows.insert(at, std::move(it));
}

void Refresh(QoTUiSnTargetedPnl* b) {
  // The available rows are thrown away and rebuilt from `nodes`, so a selection survives only if
  // it was copied into `nodes` before.
  b->available.rows.clear();
  for (const QoTUiSnTgtRow& n : b->nodes) {
    QoTUiListItem it;
    it.columns = {n.name, n.className};
    it.selected = n.selected;
    b->available.rows.push_back(std::move(it));
  }
  b->available.rebuild = b->assigned.rebuild = 1;
  b->available.state.refresh = b->assigned.state.refresh = 1;
  // The schedule button is usable only while at least one target is assigned.
  b->times.state.disabled = b->assigned.rows.empty() ? 1 : 0;
  b->times.state.refresh = 1;
}

// The callbacks' way to their panel: null unless Targeted is the current type, which is what makes
// the cast valid.
QoTUiSnTargetedPnl* TargetedOf(void* pageBlock) {
  QoTUiSnTypePage* p = Page(pageBlock);
  if (!p || p->current < 0 || p->list[static_cast<size_t>(p->current)].typeName != "Targeted")
    return nullptr;
  return static_cast<QoTUiSnTargetedPnl*>(p->block);
}

int32_t TimesOpens(void* pageBlock) {
  QoTUiSnTargetedPnl* b = TargetedOf(pageBlock);
  if (!b) return 0;
  const QoTSensor* sn = b->sensor;
  // Looks at the record the sensor holds, not at the rows on screen, so targets that were added
  // but not yet applied do not open the schedule.
  const bool applied =
      sn && std::strcmp(MethodName(sn), "Targeted") == 0 && sn->orient.pointing->data &&
      static_cast<const QoTSnPtTargeted*>(sn->orient.pointing->data)->assigned &&
      static_cast<const QoTSnPtTargeted*>(sn->orient.pointing->data)->assigned->count > 0;
  if (!applied) {
    QoUiObjInfo({"Sensor has no Targets OR", "Targeting has not been Applied"});
    return 0;
  }
  // The panel's own title is filled here and emptied again by TimesClosed.
  b->times.title = b->title = "Target Schedule - " + QoUiObjNameOf(b->path);
  return 1;
}
int32_t TimesClosed(void* pageBlock) {
  if (QoTUiSnTargetedPnl* b = TargetedOf(pageBlock)) b->title.clear();
  return 0;
}

QoWord TargetedInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  if (!p) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiSnTargetedPnl;
  b->sensor = p->sensor;
  b->path = p->path;
  b->root = QoSnRootPath(p->path.c_str());
  bool owned = false;
  auto* d = static_cast<QoTSnPtTargeted*>(RecordOf(p, "Targeted", owned));
  // A shallow copy: `rec.assigned` still points into the record's list, so an owned record may be
  // freed only after the loop over the targets below.
  const QoTSnPtTargeted rec = d ? *d : QoTSnPtTargeted{};
  InitOrient(p, b->orient, d ? d->fixed : QoTSnPtFixed{0, 323, {0, 0, 0, 1}});
  b->typeLabel.text = "Boresight Type:";
  b->assignedLabel.text = "Assigned Targets";
  b->availableLabel.text = "Available Targets";
  QoUiChoiceInit(&b->boresight, {"Tracking", "Fixed"}, rec.mode == QO_SN_TGT_FIXED ? 1 : 0);
  b->boresight.change = QoUiSnBoresightType;
  b->assigned.multiple = b->available.multiple = 1;
  b->available.doubleClick = QoUiSnTargetAdd;
  for (int32_t i = 0; rec.assigned && i < rec.assigned->count; ++i) {
    auto* t = static_cast<const QoTSnTarget*>(rec.assigned->entries[i]);
    if (t->path) {
      AddAssigned(b, Relative(b->root, t->path));
    } else if (t->targetData) {
      // a copied record keeps the targets' records only
      QoErr pe = 0;
      // The path text is handed over to the caller, hence the free after use.
      if (char* full = QoUtGetInstPath(t->targetData, pe)) {
        AddAssigned(b, Relative(b->root, full));
        QoMMemFree(full, pe);
      }
    }
  }
  if (owned) FreeRecord("Targeted", d);
  b->nodes = QoUiSnTargetScan(p->path.c_str());
  b->add.label = "->";
  b->add.change = QoUiSnTargetAdd;
  b->remove.label = "<-";
  b->remove.change = QoUiSnTargetRemove;
  b->times.label = "TargetTimes...";
  b->times.page = "TgtTimes";
  b->times.before = TimesOpens;
  b->times.after = TimesClosed;
  Refresh(b);
  // the boresight type decides what the editor offers
  void* keep = p->block;
  // QoUiSnBoresightType finds its panel through the page's block and current type. PtgInit builds
  // panels that are not on show too, so the page is pointed at this new one for the call and then
  // put back.
  const int32_t keepCurrent = p->current;
  p->block = b;
  for (size_t i = 0; i < p->list.size(); ++i)
    if (p->list[i].typeName == "Targeted") p->current = static_cast<int32_t>(i);
  QoUiSnBoresightType(p);
  p->block = keep;
  p->current = keepCurrent;
  return reinterpret_cast<QoWord>(b);
}

// Copies the old schedule's intervals whose target is still assigned. Targets are matched by their
// instance data and not by path, and an interval without data is dropped. `to->assigned` must be
// filled beforehand.
void CopySchedule(const QoTSnPtTargeted* from, QoTSnPtTargeted* to) {
  if (!from || !from->schedule || !to->assigned) return;
  QoErr e = 0;
  for (int32_t i = 0; i < from->schedule->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(from->schedule->entries[i]);
    const QoWord data = iv->extra ? static_cast<const QoTSnTarget*>(iv->extra)->targetData : 0;
    bool kept = false;
    for (int32_t k = 0; k < to->assigned->count; ++k)
      kept =
          kept ||
          (data && static_cast<const QoTSnTarget*>(to->assigned->entries[k])->targetData == data);
    if (!kept) continue;
    // Made at the first kept interval, so a schedule from which nothing survives stays null.
    if (!to->schedule) to->schedule = QoSnNewTargetIntervalList(QoSnTargetIntervalFree, e);
    auto* n = QoMMemNew<QoTUtInterval>(e);
    if (!n || !to->schedule) break;
    *n = *iv;
    // The structure copy above also copied the old `extra` pointer. A new target replaces it, so
    // that the old and new lists do not both hold the same one.
    n->extra = QoSnNewTarget(nullptr, data, e);
    QoUtListAddEntry(n, to->schedule, e);
  }
}

QoWord TargetedApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  auto* b = Cur<QoTUiSnTargetedPnl>(arg);
  if (!p || !b || !p->sensor) return err = QO_SN_ERR_NULL, 0;
  auto* d = NewRecord<QoTSnPtTargeted>(p, "Targeted", err);
  if (!d) return 0;
  d->mode = b->boresight.selected == 1 ? QO_SN_TGT_FIXED : QO_SN_TGT_TRACKING;
  // A fixed boresight stores the editor's whole attitude. When tracking, only the sequence is
  // taken and the form is 0; the quaternion stays as the new record had it.
  if (d->mode == QO_SN_TGT_FIXED) {
    TakeOrient(b->orient, d->fixed);
  } else {
    d->fixed.entryForm = 0;
    d->fixed.sequence = QoUiOrientSequence(&b->orient);
  }
  QoErr e = 0;
  d->assigned = QoSnNewTargetList(e);
  for (const QoTUiListItem& r : b->assigned.rows) {
    // Rows hold paths relative to the root, while the data lookup needs the full one: root "/S"
    // and row "X/Y" give "/S/X/Y". A failed lookup still assigns the target, with its path and
    // data 0.
    const std::string full = b->root + "/" + r.columns[0];
    QoErr de = 0;
    const QoWord data = QoUtGetInstData(full.c_str(), de);
    if (QoTSnTarget* t = QoSnNewTarget(r.columns[0].c_str(), de ? 0 : data, e))
      QoUtListAddEntry(t, d->assigned, e);
  }
  // Only a sensor already pointed by this method has a schedule to carry over. This has to follow
  // the loop above, because CopySchedule checks against the new assigned list.
  if (std::strcmp(MethodName(p->sensor), "Targeted") == 0) {
    auto* old = static_cast<const QoTSnPtTargeted*>(p->sensor->orient.pointing->data);
    if (old) {
      d->useSchedule = old->useSchedule;
      CopySchedule(old, d);
    }
  }
  return reinterpret_cast<QoWord>(d);
}
QoWord TargetedVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = Cur<QoTUiSnTargetedPnl>(arg);
  // While tracking, the editor's angles are not used, so they are not checked.
  return b && b->boresight.selected == 1 ? OrientVerify(&b->orient) : 0;
}

// ---- External
int32_t ExternalChosen(void* pageBlock) {
  QoTUiSnTypePage* p = Page(pageBlock);
  auto* b = p ? static_cast<QoTUiSnExternalPnl*>(p->block) : nullptr;
  if (!b) return 0;
  b->file.text = b->browse.file;
  b->file.state.refresh = 1;
  return 0;
}
QoWord ExternalInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  if (!p) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiSnExternalPnl;
  b->path = p->path;
  b->label.text = "File Name:";
  b->file.valueKind = QO_UI_EDIT_TEXT;
  b->file.editable = 0;
  b->file.name = b->file.label = "Pointing File";
  bool owned = false;
  auto* d = static_cast<QoTSnPtExternal*>(RecordOf(p, "External", owned));
  // Copied into a string first, as the default record and its text are freed on the next line.
  const std::string name = d && d->fileName ? d->fileName : "";
  if (owned) FreeRecord("External", d);
  // The path is split: the field shows the bare file name and the chooser keeps the directory.
  // ExternalApply joins them again.
  b->file.text = name.empty() ? "" : QoUiObjNameOf(name);
  b->browse.directory = name.empty() ? "" : QoUiObjDirOf(name);
  if (b->browse.directory.empty()) b->browse.directory = Database(p->path.c_str());
  b->browse.file = b->file.text;
  b->browse.label = "...";
  b->browse.title = "Select a Pointing File";
  b->browse.extensions = {".sp"};
  b->browse.change = ExternalChosen;
  return reinterpret_cast<QoWord>(b);
}
QoWord ExternalApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  auto* b = Cur<QoTUiSnExternalPnl>(arg);
  if (!p || !b) return err = QO_SN_ERR_NULL, 0;
  auto* d = NewRecord<QoTSnPtExternal>(p, "External", err);
  if (!d) return 0;
  std::string dir = b->browse.directory.empty() ? Database(p->path.c_str()) : b->browse.directory;
  std::string full = b->file.text;
  // A name that is already absolute is kept. Otherwise the directory goes in front with exactly
  // one slash: "/d" and "/d/" with "a.sp" both give "/d/a.sp".
  if (!full.empty() && full[0] != '/' && !dir.empty())
    full = dir + (dir.back() == '/' ? "" : "/") + full;
  QoErr e = 0;
  // The new record may already own a file name, which is released before being replaced. An empty
  // field is stored as null.
  QoMMemFree(d->fileName, e);
  d->fileName = full.empty() ? nullptr : QoDbNewText(full, e);
  return reinterpret_cast<QoWord>(d);
}

// ---- Spinning
int32_t SpinMode(void* pageBlock) {
  QoTUiSnTypePage* p = Page(pageBlock);
  auto* b = p ? static_cast<QoTUiSnSpinPnl*>(p->block) : nullptr;
  if (!b) return 0;
  // A continuous scan has no use for start and stop angles, so both fields and their labels are
  // greyed out.
  const int32_t off = b->mode.selected == QO_SN_SCAN_CONTINUOUS ? 1 : 0;
  for (QoTUiWidgetState* s :
       {&b->start.state, &b->stop.state, &b->startLabel.state, &b->stopLabel.state}) {
    s->disabled = off;
    s->refresh = 1;
  }
  return 0;
}
QoWord SpinInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  if (!p) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiSnSpinPnl;
  bool owned = false;
  auto* d = static_cast<QoTSnPtSpinning*>(RecordOf(p, "Spinning", owned));
  // A value copy, so the default record can be freed before the fields are filled.
  QoTSnPtSpinning r{};
  if (d)
    r = *d;
  else
    r.axis = QoTSnPtFixed{0, 323, {0, 0, 0, 1}};
  if (owned) FreeRecord("Spinning", d);
  InitOrient(p, b->orient, r.axis);
  QoTList* u = QoUiObjUnitSet(p->path.c_str());
  b->axisGroup.text = "Spin Axis";
  b->scanGroup.text = "Scanning";
  b->coneLabel.text = "Cone Angle:";
  b->rateLabel.text = "Spin Rate (Revs/min):";
  b->offsetLabel.text = "Initial Offset Angle:";
  b->modeLabel.text = "Scan Mode:";
  b->startLabel.text = "Start Angle:";
  b->stopLabel.text = "Stop Angle:";
  QoUiObjField(b->cone, "Cone Angle", kAngle, u, r.coneAngle, 0, 180 * kDeg, 6);
  QoUiObjField(b->rate, "Spin Rate (Revs/min)", kPlain, nullptr, r.spinRate * kRevPerMin, -1000,
               1000, 6);
  QoUiObjField(b->offset, "Initial Offset Angle", kAngle, u, r.thetaZero, 0, 360 * kDeg, 6);
  QoUiObjField(b->start, "Start Angle", kAngle, u, r.minClock, -360 * kDeg, 360 * kDeg, 6);
  QoUiObjField(b->stop, "Stop Angle", kAngle, u, r.maxClock, -360 * kDeg, 360 * kDeg, 6);
  // The scan mode doubles as the index of the choice, so the order of the texts matters; a value
  // outside 0 to 2 is pulled to the nearest end.
  QoUiChoiceInit(&b->mode, {"Continuous", "Unidirectional", "Bidirectional"},
                 std::clamp(r.scanMode, 0, 2));
  b->mode.change = SpinMode;
  // SpinMode reads nothing of the page but its block, so a temporary page is enough here; the real
  // page may be showing another panel.
  QoTUiSnTypePage tmp;
  tmp.block = b;
  SpinMode(&tmp);
  return reinterpret_cast<QoWord>(b);
}
QoWord SpinApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  auto* b = Cur<QoTUiSnSpinPnl>(arg);
  if (!p || !b || !p->sensor) return err = QO_SN_ERR_NULL, 0;
  auto* d = NewRecord<QoTSnPtSpinning>(p, "Spinning", err);
  if (!d) return 0;
  d->coneAngle = b->cone.value;
  d->spinRate = b->rate.value * kRadPerSec;
  d->thetaZero = b->offset.value;
  d->scanMode = std::clamp(b->mode.selected, 0, 2);
  d->minClock = b->start.value;
  d->maxClock = b->stop.value;
  TakeOrient(b->orient, d->axis);
  // Has to come after TakeOrient, which has just stored the editor's form; the spin axis is kept
  // with form 0 whatever the user had chosen.
  d->axis.entryForm = 0;
  return reinterpret_cast<QoWord>(d);
}
QoWord SpinVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = Cur<QoTUiSnSpinPnl>(arg);
  if (!b) return 0;
  // Written as a negation so that equal angles, and any comparison with NaN, are refused as well.
  if (!(b->start.value < b->stop.value)) {
    QoTUiMsgLines& m = VerifyMsg();
    m.kind = 0;
    m.lines = {"Start angle must be less than stop angle"};
    return reinterpret_cast<QoWord>(&m);
  }
  return OrientVerify(&b->orient);
}

// ---- the Pointing page
QoWord PtgInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* sn = reinterpret_cast<QoTSensor*>(data);
  if (!path || !sn) return err = QO_SN_ERR_NULL, 0;
  auto* p = new QoTUiSnTypePage;
  p->sensor = sn;
  p->path = path;
  p->list = QoUiSnPointingTypes();
  p->type.items.clear();
  // The choices are added in list order, so the selected index also serves as index into `list`
  // and `blocks`.
  for (const QoTUiSnType& t : p->list) p->type.items.push_back({t.displayName, t.number, 0});
  p->type.selected = 0;
  p->type.change = QoUiSnTypeSwitch;
  p->blocks.assign(p->list.size(), nullptr);
  const QoTSnPointingMethod* m = sn->orient.pointing ? sn->orient.pointing->method : nullptr;
  // The sensor's method is matched to the list by display name, or by plain name when it has no
  // display name. Without a match the first type stays selected.
  const std::string shown = m ? (m->displayName && *m->displayName ? m->displayName : m->name) : "";
  for (size_t i = 0; i < p->list.size(); ++i)
    if (p->list[i].displayName == shown) {
      p->type.selected = static_cast<int32_t>(i);
      qouisn::SubInit(p, i);
    }
  // The panel in use was built first; a null block marks the ones still to be built.
  for (size_t i = 0; i < p->list.size(); ++i)
    if (!p->blocks[i]) qouisn::SubInit(p, i);
  QoUiSnTypeSwitch(p);
  return qouipage::Record(p);
}

// Nothing is sent to the sensor unless the panel returns a record. The result is a set of update
// flags, or 0 when the sensor did not take the new method.
QoWord PtgApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = qouipage::Block<QoTUiSnTypePage>(arg);
  if (!path || !data || !p) return err = QO_SN_ERR_NULL, 0;
  const int32_t i = p->type.selected;
  if (i < 0 || static_cast<size_t>(i) >= p->list.size()) return 0;
  const std::string method = p->list[static_cast<size_t>(i)].typeName;
  // From here on this function owns the record, and each later way out has to free it.
  void* nd = reinterpret_cast<void*>(qouisn::SubSend(p, "UiApply", static_cast<size_t>(i), err));
  if (err || !nd) return 0;
  QoTSnPointingMethod* reg = QoSnFindPointingMethod(method.c_str(), err);
  if (!reg) {
    FreeRecord(method.c_str(), nd);
    return 0;
  }
  // Only lends the record: it is freed as soon as the command returns, so the receiver must not
  // keep the pointer.
  QoTSnPointing want{reg, nd};
  QoErr se = 0;
  const bool set =
      ExecFirst(path, QO_LOCAL, "SetPointingMethod", reinterpret_cast<QoWord>(&want), se) == 1;
  QoErr e = 0;
  if (reg->freeData) reg->freeData(nd, e);
  QoSnPointingMethodFree(reg, e);
  // The command's error is passed on only now, after the record and the descriptor have been
  // released.
  if (se) err = se;
  return set ? static_cast<QoWord>(QoUiUpdRefNotify(2) | QoUiUpdDrawGfx | QoUiUpdGfx) : 0;
}

const QoTUiLayout& PtgLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.bindings.push_back(
        {QO_UI_CHOICE, 1, 1, qouipage::At(offsetof(QoTUiSnTypePage, type)), "Pointing Type:"});
    x.dialogInit = qouisn::DialogInit;
    return x;
  }();
  return l;
}

constexpr char kHelpPtg[] = "Pointing_Properties_of_a_Sensor";

using BasicPointingRows = qouipage::PageRows<"BasicPointing">;
using ExternalRows = qouipage::PageRows<"External">;
using FixedRows = qouipage::PageRows<"Fixed">;
using SpinningRows = qouipage::PageRows<"Spinning">;
using TargetedRows = qouipage::PageRows<"Targeted">;
// The names Fixed, Targeted, External and Spinning are also used as plain strings in the type
// tests and record lookups above, so a renamed row has to be changed there too. "Set" and "Unset"
// share one handler template, told apart by 1 and 0.
const QoTMethod kMethods[] = {
    BasicPointingRows::Layout<PtgLayout>(),
    BasicPointingRows::Init(PtgInit),
    BasicPointingRows::Apply(PtgApply),
    BasicPointingRows::Verify(qouisn::PageVerify),
    BasicPointingRows::Free(qouisn::PageFree),
    BasicPointingRows::Help<kHelpPtg>(),
    FixedRows::Init(FixedInit),
    FixedRows::Apply(FixedApply),
    FixedRows::Verify(FixedVerify),
    FixedRows::Row<"Set">(SetH<QoTUiSnFixedPnl, 1>),
    FixedRows::Row<"Unset">(SetH<QoTUiSnFixedPnl, 0>),
    FixedRows::Free(FreeSubH<QoTUiSnFixedPnl>),
    FixedRows::Layout(LayoutSubH<QoTUiSnFixedPnl>),
    TargetedRows::Init(TargetedInit),
    TargetedRows::Apply(TargetedApply),
    TargetedRows::Verify(TargetedVerify),
    TargetedRows::Row<"Set">(SetH<QoTUiSnTargetedPnl, 1>),
    TargetedRows::Row<"Unset">(SetH<QoTUiSnTargetedPnl, 0>),
    TargetedRows::Free(FreeSubH<QoTUiSnTargetedPnl>),
    TargetedRows::Layout(LayoutSubH<QoTUiSnTargetedPnl>),
    ExternalRows::Init(ExternalInit),
    ExternalRows::Apply(ExternalApply),
    ExternalRows::Row<"Set">(SetH<QoTUiSnExternalPnl, 1>),
    ExternalRows::Row<"Unset">(SetH<QoTUiSnExternalPnl, 0>),
    ExternalRows::Free(FreeSubH<QoTUiSnExternalPnl>),
    ExternalRows::Layout(LayoutSubH<QoTUiSnExternalPnl>),
    SpinningRows::Init(SpinInit),
    SpinningRows::Apply(SpinApply),
    SpinningRows::Verify(SpinVerify),
    SpinningRows::Row<"Set">(SetH<QoTUiSnSpinPnl, 1>),
    SpinningRows::Row<"Unset">(SetH<QoTUiSnSpinPnl, 0>),
    SpinningRows::Free(FreeSubH<QoTUiSnSpinPnl>),
    SpinningRows::Layout(LayoutSubH<QoTUiSnSpinPnl>),
};

}  // namespace

// Only the presence of the variable counts, so an empty value switches this on too.
bool QoUiSnGridAzEl() {
  if (!GridFound()) GridFound() = std::getenv("PYX_GRIDAZEL") != nullptr;
  return GridFound();
}
void QoUiSnGridAzElReset() { GridFound() = false; }

// Lists the objects that can be targeted, in the order they are found below the root. An empty
// list is the answer for a null path or when no root is known.
std::vector<QoTUiSnTgtRow> QoUiSnTargetScan(const char* sensorPath) {
  std::vector<QoTUiSnTgtRow> out;
  if (!sensorPath) return out;
  const std::string root = QoSnRootPath(sensorPath);
  if (root.empty()) return out;
  const std::string sensor = sensorPath;
  // Two cuts, each dropping one path part: "/S/Satellite/A/Sensor/B" becomes
  // "/S/Satellite/A/Sensor" here and "/S/Satellite/A" on the next line, the sensor's parent.
  std::string parent = sensor.substr(0, sensor.rfind('/'));
  parent = parent.substr(0, parent.rfind('/'));
  // Remembers the answer per class: the first instance met is asked for an "ECFPosition" handler
  // and speaks for the whole class. Constellations count as positioned without being asked.
  std::unordered_map<std::string, bool> positioned;
  // depth-first below each object that has no position of its own
  auto scan = [&](auto&& self, const std::string& at) -> void {
    QoErr e = 0;
    int32_t nc = 0;
    char** classes = QoUtGetChildClassNames(at.c_str(), &nc, e);
    for (int32_t c = 0; classes && c < nc; ++c) {
      QoErr ce = 0;
      const bool constellation = std::strcmp(classes[c], "Constellation") == 0;
      // A class skipped here is skipped with everything below it.
      if (!constellation && !QoIvIsAccessClass(classes[c], ce)) continue;
      const std::string slot = at + "/" + classes[c];
      int32_t ni = 0;
      char** names = QoUtGetInstNames(slot.c_str(), &ni, ce);
      for (int32_t i = 0; names && i < ni; ++i) {
        const std::string p = slot + "/" + names[i];
        auto known = positioned.find(classes[c]);
        if (known == positioned.end()) {
          QoErr he = 0;
          known = positioned
                      .emplace(classes[c], constellation || QoUtHasHandler(p.c_str(), QO_LOCAL,
                                                                           "ECFPosition", he) == 1)
                      .first;
        }
        // An object without a position is not listed itself, but its children are searched. One
        // with a position is listed and its children are not visited.
        if (!known->second) {
          self(self, p);
          continue;
        }
        // A sensor can target neither itself nor the object it sits on.
        if (p == sensor || p == parent) continue;
        QoTUiSnTgtRow r;
        r.path = p;
        r.name = names[i];
        r.className = classes[c];
        QoErr de = 0;
        r.data = QoUtGetInstData(p.c_str(), de);
        out.push_back(std::move(r));
      }
      QoUtFreeNames(names, ni);
    }
    QoUtFreeNames(classes, nc);
  };
  scan(scan, root);
  return out;
}

int32_t QoUiSnTargetAdd(void* pageBlock) {
  QoTUiSnTargetedPnl* b = TargetedOf(pageBlock);
  if (!b) return 0;
  // The user's selection lives in the rows, and Refresh rebuilds these from `nodes`, so it is
  // saved there first. Both lists run in the same order, which lets the index match them.
  for (size_t i = 0; i < b->nodes.size() && i < b->available.rows.size(); ++i)
    b->nodes[i].selected = b->available.rows[i].selected;
  for (const QoTUiSnTgtRow& n : b->nodes) {
    if (!n.selected) continue;
    // A constellation is never assigned as such; its member objects are added one by one.
    if (n.className == "Constellation") {
      QoErr e = 0;
      auto* l =
          reinterpret_cast<QoTList*>(ExecFirst(n.path.c_str(), QO_LOCAL, "ObjectPaths", 0, e));
      for (int32_t k = 0; l && k < l->count; ++k)
        AddAssigned(b, Relative(b->root, static_cast<const char*>(l->entries[k])));
      if (l) QoUtListDelete(l, e);
    } else {
      AddAssigned(b, Relative(b->root, n.path));
    }
  }
  Refresh(b);
  return 0;
}

int32_t QoUiSnTargetRemove(void* pageBlock) {
  QoTUiSnTargetedPnl* b = TargetedOf(pageBlock);
  if (!b) return 0;
  auto& rows = b->assigned.rows;
  for (const QoTUiListItem& r : rows) {
    if (!r.selected) continue;
    // Also deselects the matching available object, so that the next Add does not bring the
    // removed target straight back.
    for (QoTUiSnTgtRow& n : b->nodes)
      if (Relative(b->root, n.path) == r.columns[0]) n.selected = 0;
  }
  // Has to follow the loop above, which still needs the selected rows to find their objects.
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [](const QoTUiListItem& r) { return r.selected != 0; }),
             rows.end());
  Refresh(b);
  return 0;
}

int32_t QoUiSnBoresightType(void* pageBlock) {
  QoTUiSnTargetedPnl* b = TargetedOf(pageBlock);
  if (!b) return 0;
  QoTUiOrient& o = b->orient;
  if (b->boresight.selected == 1) {
    QoUiOrientEnable(&o);
    return 0;
  }
  // tracking: only the boresight mode applies
  o.method.selected = QO_UI_ORIENT_AZEL;
  // The order matters: the form is switched first, then the whole editor is disabled, and only
  // then are the sequence and labels[3] enabled again. TargetedApply still reads the sequence
  // while tracking.
  QoUiOrientSetMethod(&o);
  QoUiOrientDisable(&o);
  o.labels[3].state.disabled = o.sequence.state.disabled = 0;
  return 0;
}

// The table is static, so the caller must not free it; `count` may be null.
const QoTMethod* QoUiSnPtgMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
