// The pointing handlers of the Targeted, Schedule and External methods and their lines of
// SENSORQUERY. Each works on the new binding only: the sensor's current pointing is changed
// by POINT when the new one is installed, never by a command that then fails.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSnExtern.h"
#include "objects/sensors/QoSnSched.h"
#include "objects/sensors/QoSnSpin.h"
#include "objects/sensors/QoSnTarget.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoSnRmtDefine.h"
#include "remote/QoSnRmtPoint.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
constexpr double kDeg = 180.0 / kPi;
// 30 / pi, from radians per second to revolutions per minute: 2 pi gives 60.
constexpr double kRpm = 9.549296585513721;

QoTSensor* Rec(QoWord d) { return reinterpret_cast<QoTSensor*>(d); }

// The current binding's data when its method is the named one.
template <class T>
T* Current(const QoTSensor* sn, const char* method) {
  // The binding's data carries no type of its own, so the method name has to match before the
  // cast. A sensor without a pointing, or with another method, gives null.
  const QoTSnPointing* p = sn ? sn->orient.pointing : nullptr;
  if (!p || !p->method || !p->data || std::strcmp(p->method->name, method) != 0) return nullptr;
  return static_cast<T*>(p->data);
}

// Clearing the caller's pointer lets the same list be passed again without a second delete.
void DeleteList(QoTList*& l) {
  QoErr e = 0;
  if (l) QoUtListDelete(l, e);
  l = nullptr;
}

// ---- Targeted

// The entry of a target word: its path below the root and its data; false when the word
// names no object below the root.
bool TargetEntry(const char* path, const std::string& word, std::string& rel, QoWord& data) {
  QoErr e = 0;
  // Target/T1 below the scenario, or a path of the command's own form (*/Target/T1,
  // /Application/...)
  const bool commandForm = !word.empty() && (word[0] == '*' || word[0] == '/');
  const std::string ask = commandForm ? word : "*/" + word;
  char* full = QoUtRmtMsgResolvePath(path, ask.c_str(), e);
  if (!full || e) {
    if (full) QoMMemFree(full, e);
    return false;
  }
  e = 0;
  // A path can be well formed and still name nothing; the missing instance data is what shows it.
  data = QoUtGetInstData(full, e);
  bool ok = !e && data;
  char* root =
      ok ? reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e)) : nullptr;
  if (!root || e) ok = false;
  // The relative path has an error code of its own, so its result is judged apart from the lookups
  // before it.
  QoErr re = 0;
  char* r = ok ? QoUtPathToRelative(full, root, re) : nullptr;
  if (!r || re) ok = false;
  // rel is set only on success, whereas data may have been written already, so callers must go by
  // the result.
  if (ok) rel = r;
  // The three texts belong to this function and are released here on success and failure alike.
  QoMMemFree(r, e);
  QoMMemFree(root, e);
  QoMMemFree(full, e);
  return ok;
}

// Replaces the assigned list by a new one holding this single target. The old list is gone even
// when the result is false.
bool OnlyTarget(QoTSnPtTargeted* d, const std::string& rel, QoWord data) {
  QoErr e = 0;
  DeleteList(d->assigned);
  d->assigned = QoSnNewTargetList(e);
  QoTSnTarget* t = d->assigned ? QoSnNewTarget(rel.c_str(), data, e) : nullptr;
  if (!t) return false;
  QoUtListAddEntry(t, d->assigned, e);
  return !e;
}

// Gives the new data the current data's lists; the current data keeps none.
void TakeLists(QoTSnPtTargeted* to, QoTSnPtTargeted* from) {
  DeleteList(to->assigned);
  DeleteList(to->inviews);
  DeleteList(to->schedule);
  to->assigned = from->assigned;
  to->inviews = from->inviews;
  to->schedule = from->schedule;
  // Both records point at the same lists for a moment. Clearing the old one keeps the later
  // freeing of the replaced binding from deleting lists that the new one uses.
  from->assigned = from->inviews = from->schedule = nullptr;
}

// ---- Schedule

// A number field of the schedule: digits, signs, the decimal point and the exponent letter.
bool Field(const std::string& w, double& v) {
  // Words such as "inf" or "0x10" stop here, whatever QoRmtNumber would make of them.
  for (char c : w)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != 'E' && c != 'e' && c != '+' &&
        c != '-' && c != '.')
      return false;
  return QoRmtNumber(w, v);
}

// A deep copy, so the new binding can be edited or dropped without touching the sensor's points. A
// null source gives an empty list, which CLEAR relies on. Failures are reported through err, and
// the list may then be incomplete.
QoTList* CopyPoints(const QoTList* from, QoErr& err) {
  QoTList* l = QoUtListCreate(QoSnSchedIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  for (int32_t i = 0; l && from && i < from->count; ++i) {
    const auto* iv = static_cast<const QoTUtInterval*>(from->entries[i]);
    auto* c = QoMMemNew<QoTUtInterval>(err);
    if (!c) break;
    *c = *iv;
    // The assignment above also copied the pointer to the original's point. It is cleared at once,
    // so that the copy never shares it, not even when the allocation below fails.
    c->extra = nullptr;
    if (iv->extra) {
      auto* p = QoMMemNew<QoTSnPtSchedPoint>(err);
      if (p) *p = *static_cast<const QoTSnPtSchedPoint*>(iv->extra);
      c->extra = p;
    }
    QoUtListAddEntry(c, l, err);
  }
  return l;
}

// ADDAZEL and ADDLLA: the quoted time, then the values.
bool AddPoint(const char* path, const QoTSnIpcArg* a, const char* rest, bool lla,
              QoTSnPtSchedule* d) {
  // Only blanks may stand before the opening quote, and a closing quote must follow. The date is
  // cut out by its quotes because it holds blanks itself; splitting into words starts behind it.
  const char* q = rest ? std::strchr(rest, '"') : nullptr;
  for (const char* p = rest; p && p < q; ++p)
    if (*p != ' ' && *p != '\t') return false;
  const char* q2 = q ? std::strchr(q + 1, '"') : nullptr;
  if (!q2) return false;
  const std::string date(q + 1, q2);
  const std::vector<std::string> w = QoRmtArgWords(q2 + 1);
  const size_t want = lla ? 3 : 2;
  // Words beyond the two or three wanted are ignored.
  if (w.size() < want) return false;
  double v[3] = {0, 0, 0};
  for (size_t i = 0; i < want; ++i)
    if (!Field(w[i], v[i])) return false;
  QoTSnPtSchedPoint pt{};
  if (lla) {
    double alt = 0;
    if (!QoRmtToMetres(v[2], a->units, alt) || alt < 0.0) return false;
    // The narrow limit of 90 degrees is on the first value here, but on the second for ADDAZEL.
    if (std::fabs(v[0]) > 90.0 || std::fabs(v[1]) > 360.0) return false;
    pt = QoTSnPtSchedPoint{0, v[0] * kRad, v[1] * kRad, alt};
  } else {
    if (std::fabs(v[0]) > 360.0 || std::fabs(v[1]) > 90.0) return false;
    // The leading 1 marks an azimuth and elevation point, 0 a latitude, longitude and altitude
    // point. "180 45" is stored as 1, 3.14159, 0.7854 and 0.
    pt = QoTSnPtSchedPoint{1, v[0] * kRad, v[1] * kRad, 0.0};
  }
  char sec[QO_UT_TEXT_SIZE] = "";
  QoErr ce = 0;
  // The date is read in the connection's date unit, or as UTCG when there are no units, and comes
  // back as the text of a number of epoch seconds.
  QoUtDateConvert(date.c_str(), a->units ? a->units->dateUnit : QO_DATE_UTCG, sec, QO_DATE_EPSEC,
                  ce);
  double t = 0;
  if (ce || !QoRmtNumber(sec, t)) return false;
  QoErr e = 0;
  const auto* iv = reinterpret_cast<const double*>(ExecFirst(path, QO_UP, "GetInterval", 0, e));
  // Without an interval from above, the schedule is taken to end one second after the new point:
  // 3600 gives 3601.
  const double lastStop = iv && !e ? iv[1] : t + 1.0;
  e = 0;
  QoSnSchedAddPoint(d, t, &pt, lastStop, e);
  return !e;
}

}  // namespace

// TRACKING and FIXED start over with a single target. ASSIGNTARGET and REMOVETARGET carry on from
// the sensor's current lists, which move into the new data instead of being copied.
QoWord QoSnRmtPointTargeted(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnIpcArg* a = nullptr;
  auto* d = QoSnRmtNewData<QoTSnPtTargeted, QoTSnPointing>(arg, a, err);
  QoTSensor* sn = Rec(data);
  if (!d || !sn) return 0;
  const std::vector<std::string> w = QoRmtArgWords(a->text);
  const std::string sub = w.empty() ? "" : QoRmtUpper(w[0]);
  if (sub != "TRACKING" && sub != "FIXED" && sub != "ASSIGNTARGET" && sub != "REMOVETARGET") {
    err = -1;
    return 0;
  }
  auto* cur = Current<QoTSnPtTargeted>(sn, "Targeted");
  if (sub == "REMOVETARGET" && !cur) return QoSnRmtRefuse(a, "Sensor is not target pointing", err);
  if (w.size() < 2) return QoSnRmtRefuse(a, "No target was specified", err);
  std::string rel;
  QoWord target = 0;
  if (!TargetEntry(path, w[1], rel, target))
    return QoSnRmtRefuse(a, "Invalid target name specified", err);
  QoErr e = 0;
  if (sub == "TRACKING" || sub == "FIXED") {
    // The orientation is parsed into a local, so bad angles are refused before the target list is
    // replaced. In "FIXED T1 AzEl 30 45" the form word is word 2.
    QoTSnPtFixed fixed = d->fixed;
    if (sub == "FIXED" && (w.size() < 3 || !QoSnRmtFixedFromWords(sn, w, 2, fixed)))
      return QoSnRmtRefuse(a, "Invalid pointing parameters", err);
    if (!OnlyTarget(d, rel, target)) {
      err = QO_ERR_NO_MEMORY;
      return 0;
    }
    d->mode = sub == "FIXED" ? QO_SN_TGT_FIXED : QO_SN_TGT_TRACKING;
    d->fixed = fixed;
    return 0;
  }
  // A key for searching only: it borrows rel's characters, while the entry to be stored is made
  // separately by QoSnNewTarget.
  QoTSnTarget key{rel.data(), target};
  if (sub == "ASSIGNTARGET") {
    // refused before anything moves, so the sensor keeps its lists
    if (cur && cur->assigned && QoUtListFindEntry(&key, cur->assigned, nullptr, e))
      return QoSnRmtRefuse(a, "Target already assigned", err);
    if (cur) {
      d->mode = cur->mode;
      TakeLists(d, cur);
    }
    // The list may be missing when the current Targeted data had none to hand over.
    if (!d->assigned) d->assigned = QoSnNewTargetList(e);
    QoTSnTarget* t = d->assigned ? QoSnNewTarget(rel.c_str(), target, e) : nullptr;
    if (t) QoUtListAddEntry(t, d->assigned, e);
    if (!t || e) err = e ? e : QO_ERR_NO_MEMORY;
    return 0;
  }
  // REMOVETARGET: nothing is taken away unless the target is one of the sensor's
  int32_t at = 0;
  auto* entry = cur->assigned
                    ? static_cast<QoTSnTarget*>(QoUtListFindEntry(&key, cur->assigned, &at, e))
                    : nullptr;
  if (!entry) return QoSnRmtRefuse(a, "Unassigned target name specified", err);
  e = 0;
  // Runs before the delete below, because the handler is given the entry itself and needs it still
  // to exist.
  ExecFirst(path, QO_LOCAL, "RemoveTarget", reinterpret_cast<QoWord>(entry), e);
  e = 0;
  QoUtListDeleteEntry(&key, cur->assigned, e);
  // the new data is the current one, lists and all
  DeleteList(d->assigned);
  // The new data's own lists must go before the assignment below overwrites the pointers to them.
  DeleteList(d->inviews);
  DeleteList(d->schedule);
  *d = *cur;
  // The new data now owns the lists; the current data lets go of them so that they are freed once.
  cur->assigned = cur->inviews = cur->schedule = nullptr;
  e = 0;
  QoUtRefNotify(path, QO_REF_DATA, e);
  return 0;
}

QoWord QoSnRmtPointSchedule(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnIpcArg* a = nullptr;
  auto* d = QoSnRmtNewData<QoTSnPtSchedule, QoTSnPointing>(arg, a, err);
  QoTSensor* sn = Rec(data);
  if (!d || !sn) return 0;
  const std::vector<std::string> w = QoRmtArgWords(a->text);
  const std::string sub = w.empty() ? "" : QoRmtUpper(w[0]);
  const auto* cur = Current<QoTSnPtSchedule>(sn, "Schedule");
  if (sub == "CLEAR" && !cur) return QoSnRmtRefuse(a, "Not a schedule pointing sensor", err);
  if (sub != "ON" && sub != "OFF" && sub != "CLEAR" && sub != "ADDAZEL" && sub != "ADDLLA")
    return QoSnRmtRefuse(a, "Invalid pointing schedule parameters", err);
  // the current points go on in a copy of their own
  QoErr e = 0;
  if (cur) {
    DeleteList(d->points);
    // CLEAR keeps the use-point-list flag and drops the points; the other words begin with a copy
    // of them. If the sensor is not on a schedule yet, the new data's own list is used.
    d->points = CopyPoints(sub == "CLEAR" ? nullptr : cur->points, e);
    d->usePointList = cur->usePointList;
    if (e) return QoSnRmtRefuse(a, "Invalid pointing schedule parameters", err);
  }
  if (sub == "ON" || sub == "OFF") {
    d->usePointList = sub == "ON" ? 1 : 0;
  } else if (sub == "ADDAZEL" || sub == "ADDLLA") {
    const char* rest = a->text;
    while (*rest == ' ' || *rest == '\t') ++rest;
    // The remainder is taken from the raw text, since splitting into words would break up the
    // quoted date. The length of the word as written skips ADDAZEL or ADDLLA.
    rest += w[0].size();
    if (!AddPoint(path, a, rest, sub == "ADDLLA", d))
      return QoSnRmtRefuse(a, "Invalid pointing schedule parameters", err);
  }
  return 0;
}

QoWord QoSnRmtPointExternal(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnIpcArg* a = nullptr;
  auto* d = QoSnRmtNewData<QoTSnPtExternal, QoTSnPointing>(arg, a, err);
  if (!d) return 0;
  const std::vector<std::string> w = QoRmtArgWords(a->text);
  if (w.empty()) return QoSnRmtRefuse(a, "Missing file name", err);
  const std::string name = QoUtExpandEnvVars(w[0].c_str());
  int32_t kind = 0;
  // The name must stand for a readable file; a directory, for example, is refused by its kind.
  if (QoUtFileIsReadable(name.c_str(), &kind) != 1 || kind != QO_FILE_KIND_FILE)
    return QoSnRmtRefuse(a, "Invalid file name", err);
  QoErr e = 0;
  // The data owns its file name, so the previous text is freed before the new one takes its place.
  QoMMemFree(d->fileName, e);
  d->fileName = QoUtFileNewText(name.c_str());
  return 0;
}

// Gives one line per known method. False, for a missing pointing or a method not listed here,
// makes SENSORQUERY send its error reply.
bool QoSnRmtQueryMethod(const char* path, const QoTSensor* sn, std::string& out) {
  const QoTSnPointing* p = sn ? sn->orient.pointing : nullptr;
  if (!p || !p->method || !p->data) return false;
  const char* name = p->method->name;
  char buf[512];
  std::string label, values;
  if (std::strcmp(name, "Fixed") == 0) {
    QoSnRmtFixedText(sn, *static_cast<const QoTSnPtFixed*>(p->data), "", label, values);
    out = "Pointing Fixed: " + label + "; " + values;
  } else if (std::strcmp(name, "Targeted") == 0) {
    const auto* d = static_cast<const QoTSnPtTargeted*>(p->data);
    if (d->mode == QO_SN_TGT_FIXED) {
      QoSnRmtFixedText(sn, d->fixed, "; ", label, values);
      label = "Fixed " + label;
    } else {
      label = "Tracking";
      values = " ";
    }
    std::string targets;
    QoErr e = 0;
    for (int32_t i = 0; d->assigned && i < d->assigned->count; ++i) {
      const auto* t = static_cast<const QoTSnTarget*>(d->assigned->entries[i]);
      // The stored path is preferred. Without one, the path is worked out from the target's data,
      // relative to the root if possible and in full otherwise.
      std::string n = t->path ? t->path : "";
      if (n.empty() && t->targetData) {
        char* full = QoUtGetInstPath(t->targetData, e);
        char* root =
            full ? reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e)) : nullptr;
        QoErr re = 0;
        char* r = root ? QoUtPathToRelative(full, root, re) : nullptr;
        n = r ? r : full ? full : "";
        QoMMemFree(r, e);
        QoMMemFree(root, e);
        QoMMemFree(full, e);
      }
      targets += n + " ";
    }
    // For one tracked target the line reads "Pointing Targeted: Tracking;  Targets: Target/T1 ",
    // with two blanks after the semicolon and one at the end.
    out = "Pointing Targeted: " + label + "; " + values +
          (targets.empty() ? "No Targets" : "Targets: " + targets);
  } else if (std::strcmp(name, "Spinning") == 0) {
    const auto* d = static_cast<const QoTSnPtSpinning*>(p->data);
    static const char* const kModes[] = {"Scan Mode: Continuous", "Scan Mode: Unidirectional",
                                         "Scan Mode: Bidirectional"};
    // A mode outside 0 to 2 is shown as mode 0, which keeps the index inside kModes.
    const int32_t mode = d->scanMode >= 0 && d->scanMode <= 2 ? d->scanMode : 0;
    double az = 0, el = 0;
    QoSnRmtAzElOf(sn, d->axis.quat, az, el);
    // The start and stop angles are left out for a continuous scan.
    if (mode == QO_SN_SCAN_CONTINUOUS)
      std::snprintf(buf, sizeof buf,
                    "Spin Rate: %f, Initial Offset: %f; Spin Axis Azimuth: %lf deg, Elevation: %lf "
                    "deg; Cone Angle: %lf deg",
                    d->spinRate * kRpm + 0.0, d->thetaZero * kDeg + 0.0, az * kDeg + 0.0,
                    el * kDeg + 0.0, d->coneAngle * kDeg + 0.0);
    else
      std::snprintf(buf, sizeof buf,
                    "Start Angle: %f, Stop Angle: %f, Spin Rate: %f, Initial Offset: %f; Spin Axis "
                    "Azimuth: %lf deg, "
                    "Elevation: %lf deg; Cone Angle: %lf deg",
                    d->minClock * kDeg, d->maxClock * kDeg, d->spinRate * kRpm, d->thetaZero * kDeg,
                    az * kDeg, el * kDeg, d->coneAngle * kDeg);
    out = std::string("Pointing Spinning: ") + kModes[mode] + "; " + buf;
  } else if (std::strcmp(name, "External") == 0) {
    const auto* d = static_cast<const QoTSnPtExternal*>(p->data);
    out = std::string("Pointing External, Filename: ") + (d->fileName ? d->fileName : "");
  } else if (std::strcmp(name, "Schedule") == 0) {
    out = "Pointing Scheduled";
  } else {
    return false;
  }
  return true;
}
