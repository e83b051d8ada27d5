/*
 * Builds and runs the sensor Definition page: it keeps the lists of selectable pattern and
 * pointing types and supplies the handlers that fill, check and apply each pattern type's
 * sub-panel. DefnInit copies the pattern list into a page block, has every sub-panel made hidden,
 * then lets QoUiSnTypeSwitch show the one matching the sensor. On apply, the selected sub-panel
 * returns a freshly allocated pattern record, and DefnApply hands it to the sensor through one
 * SetPatternType message and then frees it. The sub-panel handlers find their own block through
 * the page's `block` pointer, which must therefore be set before each message goes out.
 */
#include "pages/objects/QoUiSnDefn.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnCustom.h"
#include "objects/sensors/QoSnHalfPower.h"
#include "objects/sensors/QoSnPointing.h"
#include "objects/sensors/QoSnSar.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"
#include "pages/objects/QoUiSnPage.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

using qouisn::Cur;
using qouisn::Database;
using qouisn::FreeSubH;
using qouisn::LayoutSubH;
using qouisn::SetH;

// Radians per degree. Angles are held in radians throughout, so a limit written as 90 * kDeg is
// about 1.5708.
constexpr double kDeg = M_PI / 180.0;
// Kind codes handed to QoUiObjField; kAngle is also the dimension passed to the unit lookups in
// QoUiSnHalfAngleText.
constexpr int32_t kAngle = 3, kDist = 0, kPlain = 6;

// A function-local static is constructed on first use, so a type can be registered during start-up
// without depending on the order in which other globals are initialised.
std::vector<QoTUiSnType>& PatternList() {
  static std::vector<QoTUiSnType> l;
  return l;
}
std::vector<QoTUiSnType>& PointingList() {
  static std::vector<QoTUiSnType> l;
  return l;
}

// Entries are unique by display name, not type name, because the sub-panel messages and
// QoUiSnTypeSwitch identify a type by its display name.
void AddType(std::vector<QoTUiSnType>& list, const char* name, const char* display, bool numbered) {
  for (const QoTUiSnType& t : list)
    if (t.displayName == display) return;
  // The size is read before the push, so numbering starts at 1: with two entries present the new
  // one gets 3. A skipped duplicate uses up no number, and unnumbered types keep 0.
  QoTUiSnType t{name, display, numbered ? static_cast<int32_t>(list.size()) + 1 : 0};
  list.push_back(std::move(t));
}

// ---- the sub-panels' common handlers

QoTSnPatternType* FindType(const char* name) {
  // The lookup error is dropped; callers test for null instead, and give a found type back with
  // QoSnPatternTypeFree.
  QoErr e = 0;
  return QoSnFindPatternType(name, e);
}

// The values of the sensor's data when its type is `name`, else the type's defaults.
template <class T>
T DataOf(const QoTUiSnTypePage* p, const char* name) {
  // The result is a plain member copy. On the default path the temporary record is freed after
  // copying, so T must not depend on memory that record owns. An unknown type, or one that yields
  // no record, gives a value-initialised T.
  T out{};
  const QoTSensor* sn = p->sensor;
  // The name comparison guards the cast below: the pattern data may be read as T only when the
  // sensor's current type is the requested one.
  if (sn && sn->pattern && sn->pattern->type && sn->pattern->data &&
      std::strcmp(sn->pattern->type->name, name) == 0)
    return *static_cast<const T*>(sn->pattern->data);
  QoTSnPatternType* t = FindType(name);
  if (!t) return out;
  void* d = nullptr;
  QoErr e = 0;
  if (t->newData) t->newData(p->path.c_str(), p->sensor, &d, e);
  if (d) out = *static_cast<T*>(d);
  // Released only after the copy above, and before the type entry goes, since the release function
  // is reached through that entry.
  if (d && t->freeData) t->freeData(d, e);
  QoSnPatternTypeFree(t, e);
  return out;
}

// A new record of the type, to be filled by an apply.
template <class T>
T* NewData(const QoTUiSnTypePage* p, const char* name, QoErr& err) {
  // The caller owns the returned record. Null means an unknown type or that no record was made, so
  // callers check the pointer before filling it.
  QoTSnPatternType* t = FindType(name);
  // The comma operator sets err first and then yields nullptr as the return value; the handlers
  // below use the same form with 0.
  if (!t) return err = QO_SN_ERR_UNKNOWN_TYPE, nullptr;
  void* d = nullptr;
  if (t->newData) t->newData(p->path.c_str(), p->sensor, &d, err);
  // A separate error variable keeps this cleanup from overwriting what newData reported in err.
  QoErr e = 0;
  QoSnPatternTypeFree(t, e);
  return static_cast<T*>(d);
}

// Releases a record through its type's own routine, so that members it owns go too, and falls back
// to QoMMemFree when the type cannot be found or has no such routine.
void FreeData(const char* name, void* data) {
  if (!data) return;
  QoTSnPatternType* t = FindType(name);
  QoErr e = 0;
  if (t && t->freeData)
    t->freeData(data, e);
  else
    QoMMemFree(data, e);
  if (t) QoSnPatternTypeFree(t, e);
}

// The text sits in one static block that each call overwrites, so a message holds only until the
// next one and the receiver must not free it. Verify handlers return this pointer to refuse the
// input and 0 to accept it.
QoTUiPageRec* Msg(std::initializer_list<const char*> lines) {
  static QoTUiMsgLines m;
  m.kind = 0;
  m.lines.assign(lines.begin(), lines.end());
  return reinterpret_cast<QoTUiPageRec*>(&m);
}

// Shared guard for apply handlers: true means the page, the sub-panel block or the sensor is
// absent, and err is already set, so the caller just returns 0.
bool Missing(const QoTUiSnTypePage* p, const void* b, QoErr& err) {
  if (p && b && p->sensor) return false;
  err = QO_SN_ERR_NULL;
  return true;
}

// ---- Simple Conic
QoWord ConeInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  if (!p) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiSnCone;
  b->group.text = "Simple Conic";
  b->label.text = "Cone Angle:";
  // The starting value comes from the sensor when it is already a simple cone, otherwise from the
  // type's defaults, so switching to this type shows usable numbers.
  QoUiObjField(b->cone, "Cone Angle", kAngle, QoUiObjUnitSet(p->path.c_str()),
               DataOf<QoTSnSimpleCone>(p, "SimpleCone").cone, 0, 90 * kDeg, 6);
  // Ownership passes to the page: SubInit stores the pointer in `blocks`, and the UiFree message
  // releases it when the page closes.
  return reinterpret_cast<QoWord>(b);
}
QoWord ConeApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  auto* b = Cur<QoTUiSnCone>(arg);
  if (!p || !b) return err = QO_SN_ERR_NULL, 0;
  // Like the other apply handlers, this fills a new record and leaves the sensor alone; DefnApply
  // installs the result.
  auto* d = NewData<QoTSnSimpleCone>(p, "SimpleCone", err);
  if (d) d->cone = b->cone.value;
  return reinterpret_cast<QoWord>(d);
}

// ---- Complex Conic
int32_t ConicInnerChanged(void* block) {
  auto* b = static_cast<QoTUiSnConic*>(static_cast<QoTUiSnTypePage*>(block)->block);
  if (!b) return 0;
  // Only the lower limit of the outer angle moves. With outer at 20 degrees and inner changed to
  // 30, the limit becomes 30 while the outer value is not touched here; ConicVerify rejects such a
  // pair.
  b->outer.minimum = b->inner.value;
  b->outer.state.refresh = 1;
  return 0;
}
QoWord ConicInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  if (!p) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiSnConic;
  const QoTSnConic d = DataOf<QoTSnConic>(p, "Conical");
  QoTList* u = QoUiObjUnitSet(p->path.c_str());
  b->halfGroup.text = "Half Angle";
  b->clockGroup.text = "Clock Angle";
  b->innerLabel.text = "Inner:";
  b->outerLabel.text = "Outer:";
  b->minLabel.text = "Minimum:";
  b->maxLabel.text = "Maximum:";
  QoUiObjField(b->inner, "Inner", kAngle, u, d.inner, 0, 90 * kDeg, 6);
  // The outer angle starts with the inner angle as its lower limit, the same relation
  // ConicInnerChanged maintains after each edit.
  QoUiObjField(b->outer, "Outer", kAngle, u, d.outer, d.inner, 90 * kDeg, 6);
  QoUiObjField(b->minClock, "Minimum", kAngle, u, d.minClock, -360 * kDeg, 360 * kDeg, 6);
  QoUiObjField(b->maxClock, "Maximum", kAngle, u, d.maxClock, -360 * kDeg, 360 * kDeg, 6);
  b->inner.change = ConicInnerChanged;
  return reinterpret_cast<QoWord>(b);
}
QoWord ConicApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  auto* b = Cur<QoTUiSnConic>(arg);
  if (Missing(p, b, err)) return 0;
  auto* d = NewData<QoTSnConic>(p, "Conical", err);
  if (!d) return 0;
  d->inner = b->inner.value;
  d->outer = b->outer.value;
  d->minClock = b->minClock.value;
  d->maxClock = b->maxClock.value;
  // Runs last because it works on the record once all four angles are in place.
  QoSnConicDerive(d);
  return reinterpret_cast<QoWord>(d);
}
QoWord ConicVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = Cur<QoTUiSnConic>(arg);
  if (!b) return 0;
  // Written as a negated less-than so that equal angles are refused too, and so is a NaN, for
  // which every comparison is false. Inner 45 and outer 45 degrees gives the message.
  if (!(b->inner.value < b->outer.value))
    return reinterpret_cast<QoWord>(Msg({"Inner cone angle must be less than outer cone angle"}));
  if (!(b->minClock.value < b->maxClock.value))
    return reinterpret_cast<QoWord>(Msg({"Min clock angle must be less than max clock angle"}));
  return 0;
}

// ---- Half Power
void HalfPwrLabel(QoTUiSnHalfPwr* b) {
  QoTSnHalfPower d{};
  d.frequency = b->frequency.value;
  d.diameter = b->diameter.value;
  QoErr e = 0;
  QoSnHalfPwrHalfAngle(&d, e);
  // The text is rebuilt in the unit set found through the panel's path, which is why the panel
  // keeps its own copy of that path.
  b->halfAngle.text = QoUiSnHalfAngleText(b->path.c_str(), d.halfAngle);
  b->halfAngle.state.refresh = 1;
}
int32_t HalfPwrChanged(void* block) {
  if (auto* b = static_cast<QoTUiSnHalfPwr*>(static_cast<QoTUiSnTypePage*>(block)->block))
    HalfPwrLabel(b);
  return 0;
}
QoWord HalfPwrInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  if (!p) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiSnHalfPwr;
  // HalfPwrLabel receives only this block, not the page, so what it needs from the page is copied
  // here first.
  b->sensor = p->sensor;
  b->path = p->path;
  const QoTSnHalfPower d = DataOf<QoTSnHalfPower>(p, "HalfPower");
  b->group.text = "Half Power";
  b->freqLabel.text = "Frequency (GHz):";
  b->angleLabel.text = "Half Angle:";
  b->diamLabel.text = "Diameter:";
  QoUiObjField(b->frequency, "Frequency (GHz)", kPlain, nullptr, d.frequency, 0, 1e6, 6);
  QoUiObjField(b->diameter, "Diameter", kDist, nullptr, d.diameter, 0, 10000, 6);
  b->diameter.fixedUnit = 3;  // always metres
  // One callback serves both fields, as the half angle depends on frequency and diameter together.
  b->frequency.change = b->diameter.change = HalfPwrChanged;
  // Must follow the field set-up above, because the label is computed from the values in the
  // fields.
  HalfPwrLabel(b);
  return reinterpret_cast<QoWord>(b);
}
QoWord HalfPwrApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  auto* b = Cur<QoTUiSnHalfPwr>(arg);
  if (Missing(p, b, err)) return 0;
  auto* d = NewData<QoTSnHalfPower>(p, "HalfPower", err);
  if (!d) return 0;
  d->frequency = b->frequency.value;
  d->diameter = b->diameter.value;
  QoErr e = 0;
  // Brings the record's half angle into line with the two inputs just stored; the label is then
  // refreshed from the same inputs.
  QoSnHalfPwrHalfAngle(d, e);
  HalfPwrLabel(b);
  return reinterpret_cast<QoWord>(d);
}
QoWord HalfPwrVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = Cur<QoTUiSnHalfPwr>(arg);
  if (!b) return 0;
  // Zero is the lower limit of both fields and so can be entered, but neither input is accepted as
  // 0. Frequency is checked first, so with both at 0 only the frequency message appears.
  if (b->frequency.value == 0)
    return reinterpret_cast<QoWord>(Msg({"Please specify a frequency for the sensor"}));
  if (b->diameter.value == 0)
    return reinterpret_cast<QoWord>(Msg({"Please specify a diameter for the sensor"}));
  return 0;
}

// ---- Rectangular
QoWord RectInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  if (!p) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiSnRectPnl;
  const QoTSnRect d = DataOf<QoTSnRect>(p, "Rectangular");
  QoTList* u = QoUiObjUnitSet(p->path.c_str());
  b->group.text = "Rectangle";
  b->vertLabel.text = "Vertical Half Angle:";
  b->horizLabel.text = "Horizontal Half Angle:";
  // The record holds full angles while the panel edits half angles. A stored upDown of 40 degrees
  // is shown as 20, and the limit of 90 allows a full angle of up to 180.
  QoUiObjField(b->vertical, "Vertical Half Angle", kAngle, u, d.upDown / 2, 0, 90 * kDeg, 6);
  QoUiObjField(b->horizontal, "Horizontal Half Angle", kAngle, u, d.sideToSide / 2, 0, 90 * kDeg,
               6);
  return reinterpret_cast<QoWord>(b);
}
QoWord RectApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  auto* b = Cur<QoTUiSnRectPnl>(arg);
  if (Missing(p, b, err)) return 0;
  auto* d = NewData<QoTSnRect>(p, "Rectangular", err);
  if (!d) return 0;
  // Reverses the halving in RectInit: 20 degrees in the field is stored as 40. Both places must
  // change together or each apply would scale the angle.
  d->upDown = 2 * b->vertical.value;
  d->sideToSide = 2 * b->horizontal.value;
  QoErr e = 0;
  // Called after both full angles are set, since it works from the record.
  QoSnRectHalfAngle(d, e);
  return reinterpret_cast<QoWord>(d);
}

// ---- SAR
QoWord SarInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  if (!p) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiSnSarPnl;
  const QoTSnSar d = DataOf<QoTSnSar>(p, "SAR");
  QoTList* u = QoUiObjUnitSet(p->path.c_str());
  b->elevGroup.text = "Elevation Angles";
  b->exclGroup.text = "Exclusion Angles";
  b->sarGroup.text = "Synthetic Aperture Radar";
  b->minLabel.text = "Min:";
  b->maxLabel.text = "Max:";
  b->fwdLabel.text = "Forward:";
  b->aftLabel.text = "Aft:";
  b->altLabel.text = "Parent Altitude:";
  QoUiObjField(b->minElev, "Min", kAngle, u, d.minElev, 0, 90 * kDeg, 6);
  QoUiObjField(b->maxElev, "Max", kAngle, u, d.maxElev, 0, 90 * kDeg, 6);
  // The exclusion angles stop at 89 degrees, one short of the 90 allowed for elevation.
  QoUiObjField(b->fwdExcl, "Forward", kAngle, u, d.fwdExcl, 0, 89 * kDeg, 6);
  QoUiObjField(b->aftExcl, "Aft", kAngle, u, d.aftExcl, 0, 89 * kDeg, 6);
  QoUiObjField(b->altitude, "Parent Altitude", kDist, u, d.altitude, -1000, 1e10, 3);
  return reinterpret_cast<QoWord>(b);
}
QoWord SarApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  auto* b = Cur<QoTUiSnSarPnl>(arg);
  if (Missing(p, b, err)) return 0;
  auto* d = NewData<QoTSnSar>(p, "SAR", err);
  if (!d) return 0;
  d->minElev = b->minElev.value;
  d->maxElev = b->maxElev.value;
  d->fwdExcl = b->fwdExcl.value;
  d->aftExcl = b->aftExcl.value;
  d->altitude = b->altitude.value;
  QoErr e = 0;
  // Comes after all five inputs have been copied, because it works on the finished record.
  QoSnSARGeometry(d, e);
  return reinterpret_cast<QoWord>(d);
}
QoWord SarVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = Cur<QoTUiSnSarPnl>(arg);
  // Equal elevations are refused as well: 30 and 30 degrees gives the message, 30 and 31 passes.
  // Without a block there is nothing to check and the result is 0.
  if (b && !(b->minElev.value < b->maxElev.value))
    return reinterpret_cast<QoWord>(
        Msg({"Minimum elevation angle must be less", "than maximum elevation angle"}));
  return 0;
}

// ---- Custom

bool ParentStatic(const QoTUiSnCustomPnl* b) {
  QoErr e = 0;
  const QoWord st = ExecFirst(b->path.c_str(), QO_UP, "PosIsStatic", 0, e);
  return (!e && st != 0) || (b->sensor && b->sensor->display.parentStatic);
}

// Runs after a file is picked with the browse button. Only the name is shown; the folder stays in
// `browse`, and CustomPath joins the two again.
int32_t CustomChosen(void* block) {
  auto* b = static_cast<QoTUiSnCustomPnl*>(static_cast<QoTUiSnTypePage*>(block)->block);
  if (!b) return 0;
  b->file.text = b->browse.file;
  b->file.state.refresh = 1;
  return 0;
}

// The full path the panel names: the button's folder (cut at its last separator when it is
// a file) joined with the shown name.
std::string CustomPath(const QoTUiSnCustomPnl* b) {
  std::string dir = b->browse.directory;
  int32_t kind = 0;
  // If the directory entry names a readable file, its last component is dropped: /data/old.Pat
  // becomes /data. With no separator in it the folder becomes empty.
  if (!dir.empty() && QoUtFileIsReadable(dir.c_str(), &kind) == 1 && kind == QO_FILE_KIND_FILE)
    dir = dir.substr(0, dir.find_last_of('/') == std::string::npos ? 0 : dir.find_last_of('/'));
  // An absolute name wins over the folder. Otherwise the folder /data and the name a.Pattern give
  // /data/a.Pattern, with a slash added only when the folder does not already end in one.
  if (!b->file.text.empty() && b->file.text[0] == '/') return b->file.text;
  if (dir.empty()) return b->file.text;
  return dir + (dir.back() == '/' ? "" : "/") + b->file.text;
}

// Before the pattern tool opens: its title, or the box that says why it cannot.
int32_t CustomToolOpens(void* block) {
  auto* b = static_cast<QoTUiSnCustomPnl*>(static_cast<QoTUiSnTypePage*>(block)->block);
  if (!b) return 0;
  // Without an object path there is no parent to question, so the tool gets a plain title and the
  // state checks are skipped.
  if (b->path.empty()) {
    b->tool.title = b->title = "Pattern Tool";
    return 1;
  }
  QoErr e = 0;
  // the span over which the parent has states
  auto* iv = reinterpret_cast<const QoTUtInterval*>(
      ExecFirst(b->path.c_str(), QO_UP, "StateInterval", 0, e));
  bool state = !e && iv;
  if (state) {
    // An interval alone is not enough: the parent must also deliver a position at its start time.
    // The time is passed as the address of a local, valid only during the call.
    double t = iv->start;
    QoErr pe = 0;
    state =
        ExecFirst(b->path.c_str(), QO_UP, "ECFPosition", reinterpret_cast<QoWord>(&t), pe) != 0 &&
        !pe;
  }
  if (!state) {
    QoErr se = 0;
    // This only selects the wording of the warning; a failed query gives the vehicle text.
    const bool sat = ExecFirst(b->path.c_str(), QO_UP, "IsSatellite", 0, se) != 0 && !se;
    QoUiObjInfo({sat ? "Warning! The satellite must be propagated"
                     : "Warning! A path for the vehicle must be generated",
                 "before using the Pattern Tool! "});
    return 0;
  }
  b->tool.title = b->title = "Pattern Tool - " + QoUiObjNameOf(b->path);
  return 1;
}
// After the pattern tool: the panel names the file the sensor's custom pattern now reads.
int32_t CustomToolClosed(void* block) {
  auto* b = static_cast<QoTUiSnCustomPnl*>(static_cast<QoTUiSnTypePage*>(block)->block);
  if (!b) return 0;
  b->title.clear();
  // The sensor is read again here because its pattern may have changed while the tool was open. If
  // it is not a Custom pattern with a file name, the panel keeps what it showed.
  const QoTSensor* sn = b->sensor;
  const QoTSnCustom* d =
      sn && sn->pattern && sn->pattern->type && std::strcmp(sn->pattern->type->name, "Custom") == 0
          ? static_cast<const QoTSnCustom*>(sn->pattern->data)
          : nullptr;
  if (d && d->fileName && *d->fileName) {
    b->browse.directory = QoUiObjDirOf(d->fileName);
    // Name and folder are updated together, since CustomPath combines them on the next apply.
    b->browse.file = b->file.text = QoUiObjNameOf(d->fileName);
    b->file.state.refresh = b->browse.state.refresh = 1;
  }
  return 0;
}

QoWord CustomInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  if (!p) return err = QO_SN_ERR_NULL, 0;
  auto* b = new QoTUiSnCustomPnl;
  b->sensor = p->sensor;
  b->path = p->path;
  b->group.text = "Sensor File:";
  b->label.text = "Sensor File:";
  b->file.valueKind = QO_UI_EDIT_TEXT;
  // The name is not typed in; it changes through CustomChosen and CustomToolClosed, which keep it
  // in step with the browse button.
  b->file.editable = 0;
  b->file.name = b->file.label = "Sensor File";
  const QoTSensor* sn = p->sensor;
  // Reads the sensor's own record instead of using DataOf: fileName is a pointer, and it is needed
  // only while the record it belongs to is alive.
  const QoTSnCustom* d =
      sn && sn->pattern && sn->pattern->type && std::strcmp(sn->pattern->type->name, "Custom") == 0
          ? static_cast<const QoTSnCustom*>(sn->pattern->data)
          : nullptr;
  if (d && d->fileName && *d->fileName) {
    b->file.text = QoUiObjNameOf(d->fileName);
    b->browse.directory = QoUiObjDirOf(d->fileName);
    b->browse.file = b->file.text;
  } else {
    // This exact word stands for having no file, and CustomVerify compares against it, so the two
    // must stay the same.
    b->file.text = "None";
    b->browse.directory = Database(p->path.c_str());
  }
  b->browse.label = "...";
  b->browse.title = "Sensor Define - Custom";
  b->browse.extensions = {".Pattern", ".Pat", ".*"};
  b->browse.change = CustomChosen;
  b->tool.label = "Pattern Tool...";
  b->tool.page = "PtrnTool";
  // The tool receives the sub-panel block itself, whereas the before and after callbacks receive
  // the page block. The panel must outlive the open tool.
  b->tool.argument = reinterpret_cast<QoWord>(b);
  b->tool.before = CustomToolOpens;
  b->tool.after = CustomToolClosed;
  return reinterpret_cast<QoWord>(b);
}
QoWord CustomSet(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = Cur<QoTUiSnCustomPnl>(arg);
  if (!b) return 0;
  // Show turns every widget on, the tool button included, so the button must be hidden after it.
  // This extra step is why Custom has its own Set handler.
  qouisn::Show(*b, 1);
  if (ParentStatic(b)) b->tool.state.shown = 0;
  return 0;
}
QoWord CustomApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  auto* b = Cur<QoTUiSnCustomPnl>(arg);
  if (Missing(p, b, err)) return 0;
  const std::string file = CustomPath(b);
  // the file is read before anything changes: a file that cannot be read keeps the pattern
  QoTSnCustom probe{};
  QoSnCustomReadPattern(&probe, file.c_str(), err);
  // Cleanup uses its own error variable, so the result of the read survives in err for the test
  // that follows.
  QoErr e = 0;
  QoMMemFree(probe.points, e);
  QoMMemFree(probe.polar, e);
  if (err) {
    QoUiObjInfo(
        {"Unable to read the sensor pattern file " + file + ":", "the sensor keeps its pattern."});
    // Returns with err still set, which makes DefnApply stop before it sends SetPatternType.
    return 0;
  }
  auto* d = NewData<QoTSnCustom>(p, "Custom", err);
  if (!d) return 0;
  // The second read fills the record that will be returned; the probe's arrays are already
  // released and cannot be reused.
  QoSnCustomReadPattern(d, file.c_str(), err);
  d->fileName = QoDbNewText(file, e);
  return reinterpret_cast<QoWord>(d);
}
QoWord CustomVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = Cur<QoTUiSnCustomPnl>(arg);
  if (b && (b->file.text.empty() || b->file.text == "None"))
    return reinterpret_cast<QoWord>(Msg({"Missing pattern file for custom sensor definition"}));
  return 0;
}

// ---- the Definition page
QoWord DefnInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* sn = reinterpret_cast<QoTSensor*>(data);
  if (!path || !sn) return err = QO_SN_ERR_NULL, 0;
  QoErr e = 0;
  // Gives a sensor without pattern data the default pattern first, so that the search for the
  // current type below has something to match.
  if (!sn->pattern || !sn->pattern->data) QoSnSetDefaultPattern(path, sn, e);
  auto* p = new QoTUiSnTypePage;
  p->sensor = sn;
  p->path = path;
  // The page works on its own copy, so the indices in `type`, `list` and `blocks` stay matched
  // even if types are registered or reset while it is open.
  p->list = PatternList();
  std::vector<std::string> names;
  for (const QoTUiSnType& t : p->list) names.push_back(t.displayName);
  QoUiChoiceInit(&p->type, names, 0);
  p->type.change = QoUiSnTypeSwitch;
  // Must be sized before SubInit runs, because SubInit stores a block only where a slot already
  // exists.
  p->blocks.assign(p->list.size(), nullptr);
  const char* current = sn->pattern && sn->pattern->type ? sn->pattern->type->name : "";
  for (size_t i = 0; i < p->list.size(); ++i) {
    // The sensor knows its pattern by type name, while the choice shows display names; the shared
    // index links them. Without a match the choice stays as QoUiChoiceInit left it.
    if (p->list[i].typeName == current) p->type.selected = static_cast<int32_t>(i);
    p->blocks[i] = qouisn::SubInit(p, i);
  }
  // SubInit has left every panel hidden and `current` is still -1, so this call hides nothing and
  // only shows the selected panel. It also points `block` at that panel.
  QoUiSnTypeSwitch(p);
  return qouipage::Record(p);
}

// Returns a mask of the updates the change calls for, or 0 when nothing was applied.
QoWord DefnApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = qouipage::Block<QoTUiSnTypePage>(arg);
  if (!path || !data || !p) return err = QO_SN_ERR_NULL, 0;
  const int32_t i = p->type.selected;
  if (i < 0 || static_cast<size_t>(i) >= p->list.size()) return 0;
  const QoTUiSnType& t = p->list[static_cast<size_t>(i)];
  // From here this function owns the returned record and must release it on each path that goes on
  // with it.
  void* nd = reinterpret_cast<void*>(qouisn::SubSend(p, "UiApply", static_cast<size_t>(i), err));
  if (err || !nd) return 0;
  QoTSnPatternType* reg = FindType(t.typeName.c_str());
  if (!reg) {
    FreeData(t.typeName.c_str(), nd);
    return err = QO_SN_ERR_UNKNOWN_TYPE, 0;
  }
  QoTSnPattern want{reg, nd};
  int32_t mask = 0;
  QoErr se = 0;
  // Only a reply of 1 counts as a change; any other leaves the mask at 0, so no redraw is
  // requested.
  if (ExecFirst(path, QO_LOCAL, "SetPatternType", reinterpret_cast<QoWord>(&want), se) == 1) {
    mask = QoUiUpdRefNotify(2) | QoUiUpdDrawGfx | QoUiUpdGfx;
    // Kept apart from err, so a failed recalculation does not turn an accepted pattern into a
    // failed apply.
    QoErr re = 0;
    ExecFirst(path, QO_LOCAL, "RecalcDisplayTm", 0, re);
  }
  QoErr e = 0;
  // The record is released whatever SetPatternType answered, so nothing may hold on to nd after
  // this. The type entry goes last because its release routine is needed here.
  if (reg->freeData) reg->freeData(nd, e);
  QoSnPatternTypeFree(reg, e);
  if (se) err = se;
  return static_cast<QoWord>(mask);
}

// Built once, on first use. Only the type choice is bound statically, by its offset in the page
// block; the sub-panels depend on the registered types and are bound by DialogInit.
const QoTUiLayout& DefnLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.bindings.push_back(
        {QO_UI_CHOICE, 1, 1, qouipage::At(offsetof(QoTUiSnTypePage, type)), "Sensor Type:"});
    x.dialogInit = qouisn::DialogInit;
    return x;
  }();
  return l;
}

constexpr char kHelpDefn[] = "Definition_Properties_of_a_Sensor";

using BasicDefinitionRows = qouipage::PageRows<"BasicDefinition">;
using ComplexConicRows = qouipage::PageRows<"Complex Conic">;
using CustomRows = qouipage::PageRows<"Custom">;
using HalfPowerRows = qouipage::PageRows<"Half Power">;
using RectangularRows = qouipage::PageRows<"Rectangular">;
using SARRows = qouipage::PageRows<"SAR">;
using SimpleConicRows = qouipage::PageRows<"Simple Conic">;
// The sub-panel row names must match the registered display names, since SubSend builds its
// messages from those. Simple Conic and Rectangular have no Verify row, which PageVerify treats as
// valid input.
const QoTMethod kMethods[] = {
    BasicDefinitionRows::Layout<DefnLayout>(),
    BasicDefinitionRows::Init(DefnInit),
    BasicDefinitionRows::Apply(DefnApply),
    BasicDefinitionRows::Verify(qouisn::PageVerify),
    BasicDefinitionRows::Free(qouisn::PageFree),
    BasicDefinitionRows::Help<kHelpDefn>(),
    SimpleConicRows::Init(ConeInit),
    SimpleConicRows::Apply(ConeApply),
    SimpleConicRows::Row<"Set">(SetH<QoTUiSnCone, 1>),
    SimpleConicRows::Row<"Unset">(SetH<QoTUiSnCone, 0>),
    SimpleConicRows::Free(FreeSubH<QoTUiSnCone>),
    SimpleConicRows::Layout(LayoutSubH<QoTUiSnCone>),
    ComplexConicRows::Init(ConicInit),
    ComplexConicRows::Apply(ConicApply),
    ComplexConicRows::Verify(ConicVerify),
    ComplexConicRows::Row<"Set">(SetH<QoTUiSnConic, 1>),
    ComplexConicRows::Row<"Unset">(SetH<QoTUiSnConic, 0>),
    ComplexConicRows::Free(FreeSubH<QoTUiSnConic>),
    ComplexConicRows::Layout(LayoutSubH<QoTUiSnConic>),
    HalfPowerRows::Init(HalfPwrInit),
    HalfPowerRows::Apply(HalfPwrApply),
    HalfPowerRows::Verify(HalfPwrVerify),
    HalfPowerRows::Row<"Set">(SetH<QoTUiSnHalfPwr, 1>),
    HalfPowerRows::Row<"Unset">(SetH<QoTUiSnHalfPwr, 0>),
    HalfPowerRows::Free(FreeSubH<QoTUiSnHalfPwr>),
    HalfPowerRows::Layout(LayoutSubH<QoTUiSnHalfPwr>),
    RectangularRows::Init(RectInit),
    RectangularRows::Apply(RectApply),
    RectangularRows::Row<"Set">(SetH<QoTUiSnRectPnl, 1>),
    RectangularRows::Row<"Unset">(SetH<QoTUiSnRectPnl, 0>),
    RectangularRows::Free(FreeSubH<QoTUiSnRectPnl>),
    RectangularRows::Layout(LayoutSubH<QoTUiSnRectPnl>),
    SARRows::Init(SarInit),
    SARRows::Apply(SarApply),
    SARRows::Verify(SarVerify),
    SARRows::Row<"Set">(SetH<QoTUiSnSarPnl, 1>),
    SARRows::Row<"Unset">(SetH<QoTUiSnSarPnl, 0>),
    SARRows::Free(FreeSubH<QoTUiSnSarPnl>),
    SARRows::Layout(LayoutSubH<QoTUiSnSarPnl>),
    CustomRows::Init(CustomInit),
    CustomRows::Apply(CustomApply),
    CustomRows::Verify(CustomVerify),
    CustomRows::Row<"Set">(CustomSet),
    CustomRows::Row<"Unset">(SetH<QoTUiSnCustomPnl, 0>),
    CustomRows::Free(FreeSubH<QoTUiSnCustomPnl>),
    CustomRows::Layout(LayoutSubH<QoTUiSnCustomPnl>),
};

}  // namespace

// An unknown name also leaves err at 0, so a caller cannot tell from err whether an entry was
// added.
void QoUiSnRegPatternType(const char* typeName, QoErr& err) {
  err = 0;
  if (!typeName) return;
  QoTSnPatternType* t = FindType(typeName);
  if (!t) return;
  // The entry holds its own strings, so it stays valid after the looked-up type is released below.
  AddType(PatternList(), typeName, t->displayName ? t->displayName : typeName, false);
  QoErr e = 0;
  QoSnPatternTypeFree(t, e);
}

void QoUiSnRegPointingType(const char* typeName, QoErr& err) {
  err = 0;
  if (!typeName) return;
  QoErr e = 0;
  QoTSnPointingMethod* m = QoSnFindPointingMethod(typeName, e);
  if (!m) return;
  // Unlike the pattern variant, this also replaces an empty display name with the type name, and
  // it asks for a registration number.
  AddType(PointingList(), typeName, m->displayName && *m->displayName ? m->displayName : typeName,
          true);
  QoSnPointingMethodFree(m, e);
}

// Both accessors return the live lists, so later registrations or a reset show through the
// reference.
const std::vector<QoTUiSnType>& QoUiSnPatternTypes() { return PatternList(); }
const std::vector<QoTUiSnType>& QoUiSnPointingTypes() { return PointingList(); }
void QoUiSnTypesReset() {
  PatternList().clear();
  PointingList().clear();
}

// Moves from the shown sub-panel to the selected one. Choosing the panel already shown does
// nothing.
int32_t QoUiSnTypeSwitch(void* block) {
  auto* p = static_cast<QoTUiSnTypePage*>(block);
  if (!p) return 0;
  const int32_t sel = p->type.selected;
  if (sel < 0 || static_cast<size_t>(sel) >= p->type.items.size()) return 0;
  // The entry is found by its shown text, not by position, so the items of the choice need not be
  // in the same order as `list`.
  const std::string& text = p->type.items[static_cast<size_t>(sel)].text;
  int32_t found = -1;
  for (size_t i = 0; i < p->list.size(); ++i)
    if (p->list[i].displayName == text) found = static_cast<int32_t>(i);
  if (found < 0 || found == p->current) return 0;
  QoErr e = 0;
  // Unset goes before Set because each message redirects `block`. Going from entry 0 to entry 2
  // hides panel 0, shows panel 2 and leaves `block` at panel 2, where the change callbacks expect
  // it.
  if (p->current >= 0) qouisn::SubSend(p, "UiUnset", static_cast<size_t>(p->current), e);
  qouisn::SubSend(p, "UiSet", static_cast<size_t>(found), e);
  p->current = found;
  return 0;
}

// Returns the angle with four decimals and the unit in brackets. Without a unit set, 30 degrees
// reads 0.5236 (rad).
std::string QoUiSnHalfAngleText(const char* path, double halfAngle) {
  char buf[256];
  QoTList* set = path ? QoUiObjUnitSet(path) : nullptr;
  if (!set) {
    std::snprintf(buf, sizeof buf, "%.4lf (rad)", halfAngle);
    return buf;
  }
  QoErr e = 0;
  const int32_t unit = QoUtUnitsGetUnitInSet(kAngle, set, e);
  const int32_t internal = QoUtUnitsGetInternalUnit(kAngle, e);
  const char* abbrev = QoUtUnitsGetAngleAbbrev(unit, e);
  const std::string ab = abbrev ? abbrev : "";
  if (unit == 64 || unit == 65) {
    // the sexagesimal units through their text converter
    char in[64], out[256] = "";
    // The converter takes text, so the angle is first written out with twelve decimals to keep
    // precision for the smaller units.
    std::snprintf(in, sizeof in, "%.12f", halfAngle);
    QoErr ce = 0;
    QoUtUnitsConvertText(in, internal, out, unit, ce);
    return std::string(out) + " (" + ab + ")";
  }
  double v = halfAngle;
  QoErr ce = 0;
  // Converts only when a unit was found and differs from the internal one; otherwise the value is
  // printed as it is. With degrees as the unit, pi/6 gives 30.0000.
  if (unit >= 0 && unit != internal) QoUtUnitsConvert(&halfAngle, internal, &v, unit, ce);
  std::snprintf(buf, sizeof buf, "%.4lf (%s)", v, ab.c_str());
  return buf;
}

// The table is static, so the caller must not free it; count may be null.
const QoTMethod* QoUiSnDefnMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
