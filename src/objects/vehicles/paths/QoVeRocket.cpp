/*
 * Reads, writes, orders, copies and flies the records of two launch propagators, a ballistic
 * rocket arc and a powered ascent, and registers both as rows of functions. Load fills a record
 * from its text block. Propagate later chains the path's list, which writes end times back into
 * the records, then computes the points of each record in turn and gathers them in one run. The
 * run replaces the path's ephemeris only after all records have succeeded, so an error on the way
 * leaves the old ephemeris standing.
 */
#include "objects/vehicles/paths/QoVeRocket.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsBallistic.h"
#include "astro/geometry/QoAsRocket.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "objects/vehicles/QoVeFileUtil.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/paths/QoVeTimeGrid.h"

namespace {

constexpr char kSource[] = "QoVeRocket";
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

QoErr NullArg(const char* source, int line, QoErr& err) {
  return QoVeBlockNullArg(source, line, err);
}

// The rest of a time keyword's line as its text; one that is no date is said with its place
// and kept as it stands, for the propagation to refuse.
std::string ReadTime(FILE* s, const char* keyword, QoErr& err) {
  // err is set on a bad date but not cleared on a good one, so an error from earlier in the block
  // survives the dates that follow it.
  bool isDate = true;
  std::string t = QoVeReadDateLine(s, keyword, isDate);
  if (!isDate) err = QO_VE_ERR_FILE;
  return t;
}

// Texts in epoch order; a text that is no date sorts by its bytes.
int CompareTimes(const std::string& a, const std::string& b) {
  // Both texts must convert before their seconds are compared; one unreadable text sends the pair
  // to the byte comparison. The result is folded to -1, 0 or 1 because strcmp promises only a
  // sign.
  QoErr ea = 0, eb = 0;
  const double ta = QoVeDateToEpSec(a, ea), tb = QoVeDateToEpSec(b, eb);
  if (!ea && !eb) return ta < tb ? -1 : ta > tb ? 1 : 0;
  const int c = std::strcmp(a.c_str(), b.c_str());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The records a launch path flies: its list, or its current record.
template <class T>
std::vector<T*> RecordsOf(QoTVePath* path) {
  // List entries are numbered from 1, and null entries are dropped. The pointers are borrowed from
  // the path, so the caller must not delete them.
  std::vector<T*> out;
  QoErr e = 0;
  const int32_t n = path->elemSets ? QoUtListNumEntries(path->elemSets, e) : 0;
  for (int32_t k = 1; k <= n; ++k)
    if (auto* r = static_cast<T*>(QoUtListGetNthEntry(k, path->elemSets, e))) out.push_back(r);
  // The current record stands in only when the list gave nothing, so a record that is also in the
  // list is not flown twice.
  if (out.empty() && path->propData) out.push_back(static_cast<T*>(path->propData));
  return out;
}

// Points gathered over the records of one propagation. For n times in t there are 3n values in p
// and 3n in v, three components for one point after another.
struct Run {
  std::vector<double> t, p, v;
};

// Copies n points to the end of the run, so the source arrays still belong to the caller. Two
// points add 2 values to t and 6 each to p and v.
void Append(Run& all, const double* t, const double* p, const double* v, int32_t n) {
  all.t.insert(all.t.end(), t, t + n);
  all.p.insert(all.p.end(), p, p + 3 * n);
  all.v.insert(all.v.end(), v, v + 3 * n);
}

// Copies a vector into an array from QoMMem, because the vector's own storage dies with it and
// cannot be handed to the path. An empty vector still asks for one element.
double* Out(const std::vector<double>& src, QoErr& err) {
  auto* d =
      static_cast<double*>(QoMMemAllocNoZero(src.empty() ? 1 : src.size(), sizeof(double), err));
  if (d) std::copy(src.begin(), src.end(), d);
  return d;
}

// All three copies are made before the old ephemeris is touched, so running out of memory leaves
// the path as it was.
void Install(QoTVePath* path, const Run& all, QoErr& err) {
  double* t = Out(all.t, err);
  double* p = err ? nullptr : Out(all.p, err);
  double* v = err ? nullptr : Out(all.v, err);
  // Once one copy fails the later ones are skipped and stay null, so the loop frees just the
  // arrays that were obtained.
  if (err) {
    QoErr fe;
    for (double* a : {t, p, v})
      if (a) QoMMemFree(a, fe);
    return;
  }
  QoErr e = 0;
  // The old ephemeris goes just before the new arrays are handed to the path. They are not freed
  // here afterwards.
  QoVePathFreeEphem(&path->ephem, e);
  QoVePathInstallEphem(path, static_cast<int32_t>(all.t.size()), t, p, v, err);
}

// A record that nothing ends: refused, naming it.
void NoEnd(QoTVePath* path, const char* row, const std::string& launch, QoErr& err) {
  // The code is set before the message is posted because the message carries it. The calls around
  // the message use their own e, which keeps the refusal code intact.
  err = QO_VE_ERR_NULL;
  QoErr e = 0;
  char* obj = QoVePathObjectPath(path, e);
  QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, kSource, __LINE__,
              "For object %s, the %s record launched at %s has no end time, duration or "
              "requested interval to end it.",
              obj ? obj : "(unknown)", row, launch.c_str());
  QoMMemFree(obj, e);
}

template <class T>
bool StartsElsewhere(QoTVePath* path, const QoTUtInterval* requested) {
  if (!requested) return false;
  QoErr e = 0;
  const double t = QoVeDateToEpSec(static_cast<T*>(path->propData)->launchTime, e);
  return e || std::fabs(t - requested->start) > 0.01;
}

}  // namespace

// ---- chaining

void QoVeLaunchChain(QoTList* records, const char* rowName, QoErr& err) {
  err = 0;
  if (!records) return;
  // Any name but "Rocket", null included, selects the ascent type. The name has to fit the
  // records, since it decides the cast for every entry below.
  const bool rocket = rowName && std::strcmp(rowName, "Rocket") == 0;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(records, e);
  void* prev = nullptr;
  double prevLaunch = 0.0;
  for (int32_t k = 1; k <= n; ++k) {
    void* r = QoUtListGetNthEntry(k, records, e);
    if (!r) continue;
    const std::string& lt = rocket ? static_cast<QoTVeRocket*>(r)->launchTime
                                   : static_cast<QoTVeAscent*>(r)->launchTime;
    QoErr de = 0;
    const double t = QoVeDateToEpSec(lt, de);
    // A record with an unreadable launch is passed over without becoming prev, so its readable
    // neighbours are chained to each other.
    if (de) continue;
    // a record launched not later than the one before leaves that one as it is
    if (prev && t > prevLaunch) {
      // The gap is the earlier record's own granularity. Launches at 1000 s and 1600 s with a
      // granularity of 60 s end the first record at 1540 s, which keeps the joined times from
      // repeating the second launch.
      const double g = rocket ? static_cast<QoTVeRocket*>(prev)->granularity
                              : static_cast<QoTVeAscent*>(prev)->granularity;
      const std::string end = QoVeEpSecToDate(t - g, de);
      if (!de)
        (rocket ? static_cast<QoTVeRocket*>(prev)->impactTime
                : static_cast<QoTVeAscent*>(prev)->burnoutTime) = end;
    }
    // prev moves on even when this launch was not later. For launches at 1000, 900 and 1200 s the
    // first record keeps its end, and the second is the one ended ahead of 1200 s.
    prev = r;
    prevLaunch = t;
  }
}

// ---- Rocket

void QoVeFreeRocketData(void* record, QoErr& err) {
  err = 0;
  delete static_cast<QoTVeRocket*>(record);
}

// Fills a record from its block, then derives the impact when the file gives a launch time but no
// impact time. A bad value sets err but reading goes on, so the record holds whatever else was
// readable.
QoErr QoVeRocketLoad(FILE* s, void** record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeLoad", __LINE__, err);
  QoTVeRocket* r = QoVeBlockRecord<QoTVeRocket>(record, err);
  if (!r) return err;
  r->granularity = 60.0;
  r->launchType = 0;
  r->launchControl = 0;
  bool launchGiven = false, impactGiven = false;
  // files before version 3.0 keep these angles in radians
  const double angle =
      QoVeLoadContext().version > 0 && QoVeLoadContext().version < 30 ? kRadToDeg : 1.0;
  // Keys are compared whole and in upper case, though Save writes them in mixed case. Only entries
  // marked as angles are scaled, so a 0.5 latitude from a version 25 file is stored as about
  // 28.648 degrees.
  struct {
    const char* key;
    double* field;
    bool isAngle;
  } const reals[] = {{"LAUNCHLATITUDE", &r->launchLat, true},
                     {"LAUNCHLONGITUDE", &r->launchLon, true},
                     {"LAUNCHAZIMUTH", &r->launchAzimuth, true},
                     {"LAUNCHELEVATION", &r->launchElevation, true},
                     {"IMPACTLATITUDE", &r->impactLat, true},
                     {"IMPACTLONGITUDE", &r->impactLon, true},
                     {"LAUNCHALTITUDE", &r->launchAlt, false},
                     {"IMPACTALTITUDE", &r->impactAlt, false},
                     {"LAUNCHVELOCITY", &r->launchVelocity, false},
                     {"LAUNCHDURATION", &r->launchDuration, false},
                     {"LAUNCHAPOGEEALT", &r->launchApogeeAlt, false},
                     {"GRANULARITY", &r->granularity, false}};
  QoVeReadBlock(s, {"ROCKET"}, [&](const std::string& w) {
    if (w == "LAUNCHTIME") {
      r->launchTime = ReadTime(s, "LAUNCHTIME", err);
      // The flag records that the keyword was present, not that its date could be read.
      launchGiven = true;
    } else if (w == "IMPACTTIME") {
      r->impactTime = ReadTime(s, "IMPACTTIME", err);
      impactGiven = true;
    } else if (w == "LAUNCHTYPE" || w == "LAUNCHCONTROL") {
      if (!QoVeReadWhole(s, w.c_str(), w == "LAUNCHTYPE" ? r->launchType : r->launchControl))
        err = QO_VE_ERR_FILE;
    } else if (w == "ECILAUNCHPOS" || w == "ECILAUNCHVEL") {
      if (!QoVeReadNumbers(s, w.c_str(), w == "ECILAUNCHPOS" ? r->eciLaunchPos : r->eciLaunchVel,
                           3))
        err = QO_VE_ERR_FILE;
    } else {
      for (const auto& k : reals)
        if (w == k.key) {
          // a value that is no number is said with its place and the field keeps its value
          double v = *k.field / (k.isAngle ? angle : 1.0);
          // v is in the file's unit, hence the division before reading and the multiplication
          // after. The field itself is written only when the read succeeds.
          if (QoVeReadNumber(s, k.key, v))
            *k.field = k.isAngle ? v * angle : v;
          else
            err = QO_VE_ERR_FILE;
        }
    }
  });
  // A file that carries the ImpactTime keyword skips this step and keeps its stored duration,
  // apogee, velocity and launch state as read.
  if (launchGiven && !impactGiven) {
    // the impact follows from the ballistic solution between the two points
    QoErr e = 0;
    // Both end points are turned from degrees to radians and then to Cartesian positions. Each
    // call runs only while e is clear, so the first failure stops the rest and is passed to err at
    // the end.
    QoTAsCentBody* cb = QoAsCbGetDefault(e);
    const double l1[3] = {r->launchLat * kDegToRad, r->launchLon * kDegToRad, r->launchAlt};
    const double l2[3] = {r->impactLat * kDegToRad, r->impactLon * kDegToRad, r->impactAlt};
    double p1[3], p2[3];
    if (cb) QoAsCb1PtLLAToCart(cb, l1, nullptr, p1, nullptr, e);
    if (cb && !e) QoAsCb1PtLLAToCart(cb, l2, nullptr, p2, nullptr, e);
    const double t = e ? 0.0 : QoVeDateToEpSec(r->launchTime, e);
    if (cb && !e)
      QoAsBallisticSolve(cb, p1, p2, t, &r->launchDuration, &r->launchApogeeAlt, &r->launchVelocity,
                         0, 3, r->eciLaunchPos, r->eciLaunchVel, e);
    // The solver has just filled launchDuration, so this must follow it. A launch at 1000 s with a
    // solved duration of 1800 s gives an impact at 2800 s.
    if (cb && !e) r->impactTime = QoVeEpSecToDate(t + r->launchDuration, e);
    if (e) err = e;
  }
  return err;
}

// Writes the record in the keywords Load reads. Angles go out in the record's degrees, which Load
// takes unscaled from files of version 30 onward.
QoErr QoVeRocketSave(FILE* s, const void* record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeSave", __LINE__, err);
  auto* r = static_cast<const QoTVeRocket*>(record);
  auto real = [&](const char* key, double v) { std::fprintf(s, "    %-20s%-16.12le\n", key, v); };
  auto three = [&](const char* key, const double* v) {
    std::fprintf(s, "    %-20s%-16.12le %-16.12le %-16.12le\n", key, v[0], v[1], v[2]);
  };
  std::fprintf(s, "    LaunchTime          %-30s\n", r->launchTime.c_str());
  std::fprintf(s, "    ImpactTime          %-30s\n", r->impactTime.c_str());
  real("LaunchLatitude", r->launchLat);
  real("LaunchLongitude", r->launchLon);
  real("LaunchAltitude", r->launchAlt);
  real("ImpactLatitude", r->impactLat);
  real("ImpactLongitude", r->impactLon);
  real("ImpactAltitude", r->impactAlt);
  three("EciLaunchPos", r->eciLaunchPos);
  three("EciLaunchVel", r->eciLaunchVel);
  real("LaunchAzimuth", r->launchAzimuth);
  real("LaunchElevation", r->launchElevation);
  real("LaunchApogeeAlt", r->launchApogeeAlt);
  real("LaunchDuration", r->launchDuration);
  real("LaunchVelocity", r->launchVelocity);
  real("Granularity", r->granularity);
  std::fprintf(s, "    LaunchType          %d\n", r->launchType);
  std::fprintf(s, "    LaunchControl       %d\n", r->launchControl);
  // The stream's error flag stays set once raised, so one test here covers all the writes above.
  if (std::ferror(s)) err = QO_VE_ERR_FILE;
  return err;
}

int QoVeRocketCompare(const void* a, const void* b) {
  if (!a || !b) return 0;
  return CompareTimes(static_cast<const QoTVeRocket*>(a)->launchTime,
                      static_cast<const QoTVeRocket*>(b)->launchTime);
}

// The copy is a separate record with its own strings, to be released with QoVeFreeRocketData. When
// memory runs out err is 13 and *copy is left alone.
void QoVeRocketCopy(const void* record, void** copy, QoErr& err) {
  err = 0;
  if (!record || !copy) return void(NullArg(kSource, __LINE__, err));
  auto* c = new (std::nothrow) QoTVeRocket(*static_cast<const QoTVeRocket*>(record));
  if (!c) return void(err = 13);
  *copy = c;
}

// Flies the records in list order and installs the joined points. A request that starts away from
// the current record's launch returns with err at 0 and the ephemeris unchanged.
void QoVeRocketPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err) {
  err = 0;
  if (!path || !path->propData) return void(NullArg(kSource, __LINE__, err));
  if (StartsElsewhere<QoTVeRocket>(path, requested)) return;
  QoErr e = 0;
  // Chaining comes before the records are read because it writes their impact times, which take
  // first place when the end is chosen below.
  if (path->elemSets && QoUtListNumEntries(path->elemSets, e) > 1)
    QoVeLaunchChain(path->elemSets, "Rocket", e);
  QoTAsCentBody* cb = path->ephem.cb;
  if (!cb) return void(NullArg(kSource, __LINE__, err));
  Run all;
  for (QoTVeRocket* r : RecordsOf<QoTVeRocket>(path)) {
    const double t0 = QoVeDateToEpSec(r->launchTime, err);
    if (err) return;
    // The end is the impact time if there is one, then launch plus a nonzero duration, then the
    // requested stop. A record with none of these is refused.
    double end;
    if (!r->impactTime.empty()) {
      end = QoVeDateToEpSec(r->impactTime, err);
      if (err) return;
    } else if (r->launchDuration != 0.0) {
      end = t0 + r->launchDuration;
    } else if (requested) {
      end = requested->stop;
    } else {
      return NoEnd(path, "Rocket", r->launchTime, err);
    }
    const double lla[3] = {r->impactLat * kDegToRad, r->impactLon * kDegToRad, r->impactAlt};
    double impact[3];
    QoAsCb1PtLLAToCart(cb, lla, nullptr, impact, nullptr, err);
    if (err) return;
    double *p = nullptr, *v = nullptr, *t = nullptr;
    int32_t n = 0;
    QoAsBallisticEphem(cb, t0, &end, r->granularity, r->eciLaunchPos, r->eciLaunchVel, impact,
                       r->launchType, &p, &v, &t, &n, err);
    // The points are copied first and the three arrays released afterwards, on success and on
    // failure alike.
    if (!err && p && v && t) Append(all, t, p, v, n);
    QoErr fe;
    for (double* a : {p, v, t})
      if (a) QoMMemFree(a, fe);
    if (err) return;
  }
  const auto n = static_cast<int32_t>(all.t.size());
  double *fp = nullptr, *fv = nullptr;
  // The arcs are inertial up to here. The whole run is turned to the body-fixed frame in one call,
  // each point at its own time, which is why the times are passed along.
  QoAsCbInertialToFixedArray(cb, all.p.data(), all.v.data(), all.t.data(), n, 3, &fp, &fv, err);
  if (err || !fp || !fv) {
    QoErr fe;
    for (double* a : {fp, fv})
      if (a) QoMMemFree(a, fe);
    if (!err) err = QO_VE_ERR_NULL;
    return;
  }
  // The count does not change in the conversion, so the fixed values overwrite the inertial ones
  // in place.
  std::copy(fp, fp + 3 * n, all.p.begin());
  std::copy(fv, fv + 3 * n, all.v.begin());
  QoErr fe;
  QoMMemFree(fp, fe);
  QoMMemFree(fv, fe);
  Install(path, all, err);
}

// ---- SimpleAscent

void QoVeFreeSimpleAscentData(void* record, QoErr& err) {
  err = 0;
  delete static_cast<QoTVeAscent*>(record);
}

// Works like the rocket's Load, except that angles are taken as degrees for any file version and
// nothing is derived from the launch point.
QoErr QoVeAscentLoad(FILE* s, void** record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeLoad", __LINE__, err);
  QoTVeAscent* r = QoVeBlockRecord<QoTVeAscent>(record, err);
  if (!r) return err;
  r->granularity = 60.0;
  struct {
    const char* key;
    double* field;
  } const reals[] = {{"LAUNCHLATITUDE", &r->launchLat},        {"LAUNCHLONGITUDE", &r->launchLon},
                     {"LAUNCHALTITUDE", &r->launchAlt},        {"BURNOUTLATITUDE", &r->burnoutLat},
                     {"BURNOUTLONGITUDE", &r->burnoutLon},     {"BURNOUTALTITUDE", &r->burnoutAlt},
                     {"BURNOUTVELOCITY", &r->burnoutVelocity}, {"GRANULARITY", &r->granularity}};
  QoVeReadBlock(s, {"SIMPLEASCENT"}, [&](const std::string& w) {
    if (w == "LAUNCHTIME")
      r->launchTime = ReadTime(s, "LAUNCHTIME", err);
    else if (w == "BURNOUTTIME")
      r->burnoutTime = ReadTime(s, "BURNOUTTIME", err);
    else
      for (const auto& k : reals)
        if (w == k.key && !QoVeReadNumber(s, k.key, *k.field)) err = QO_VE_ERR_FILE;
  });
  return err;
}

QoErr QoVeAscentSave(FILE* s, const void* record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeSave", __LINE__, err);
  auto* r = static_cast<const QoTVeAscent*>(record);
  auto real = [&](const char* key, double v) { std::fprintf(s, "    %-20s%-16.12le\n", key, v); };
  std::fprintf(s, "    LaunchTime          %-30s\n", r->launchTime.c_str());
  std::fprintf(s, "    BurnoutTime         %-30s\n", r->burnoutTime.c_str());
  real("LaunchLatitude", r->launchLat);
  real("LaunchLongitude", r->launchLon);
  real("LaunchAltitude", r->launchAlt);
  real("BurnoutLatitude", r->burnoutLat);
  real("BurnoutLongitude", r->burnoutLon);
  real("BurnoutAltitude", r->burnoutAlt);
  real("BurnoutVelocity", r->burnoutVelocity);
  real("Granularity", r->granularity);
  if (std::ferror(s)) err = QO_VE_ERR_FILE;
  return err;
}

int QoVeAscentCompare(const void* a, const void* b) {
  if (!a || !b) return 0;
  return CompareTimes(static_cast<const QoTVeAscent*>(a)->launchTime,
                      static_cast<const QoTVeAscent*>(b)->launchTime);
}

void QoVeAscentCopy(const void* record, void** copy, QoErr& err) {
  err = 0;
  if (!record || !copy) return void(NullArg(kSource, __LINE__, err));
  auto* c = new (std::nothrow) QoTVeAscent(*static_cast<const QoTVeAscent*>(record));
  if (!c) return void(err = 13);
  *copy = c;
}

// Follows the same course as QoVeRocketPropagate, but on a time grid made here. The trajectory is
// installed as returned, with no inertial-to-fixed step.
void QoVeAscentPropagate(QoTVePath* path, const QoTUtInterval* requested, QoErr& err) {
  err = 0;
  if (!path || !path->propData) return void(NullArg(kSource, __LINE__, err));
  if (StartsElsewhere<QoTVeAscent>(path, requested)) return;
  QoErr e = 0;
  if (path->elemSets && QoUtListNumEntries(path->elemSets, e) > 1)
    QoVeLaunchChain(path->elemSets, "SimpleAscent", e);
  QoTAsCentBody* cb = path->ephem.cb;
  if (!cb) return void(NullArg(kSource, __LINE__, err));
  Run all;
  for (QoTVeAscent* r : RecordsOf<QoTVeAscent>(path)) {
    const double t0 = QoVeDateToEpSec(r->launchTime, err);
    if (err) return;
    double end;
    if (!r->burnoutTime.empty()) {
      end = QoVeDateToEpSec(r->burnoutTime, err);
      if (err) return;
    } else if (requested) {
      end = requested->stop;
    } else {
      return NoEnd(path, "SimpleAscent", r->launchTime, err);
    }
    double* grid = nullptr;
    int32_t n = 0;
    // The grid includes the end itself: 0 to 150 s at a granularity of 60 s gives 0, 60, 120 and
    // 150. An end before the launch is refused, and on an error no grid is handed out, so there is
    // nothing to free.
    QoVeTimeGrid(t0, end, r->granularity, &grid, &n, err);
    if (err) return;
    const double l1[3] = {r->launchLat * kDegToRad, r->launchLon * kDegToRad, r->launchAlt};
    const double l2[3] = {r->burnoutLat * kDegToRad, r->burnoutLon * kDegToRad, r->burnoutAlt};
    double *p = nullptr, *v = nullptr;
    // The count goes in by address, and Append uses the value it holds after the call.
    QoAsRocketTrajectory(cb, grid, &n, l1, l2, &r->burnoutVelocity, &p, &v, err);
    if (!err) Append(all, grid, p, v, n);
    QoErr fe;
    for (double* a : {grid, p, v})
      if (a) QoMMemFree(a, fe);
    if (err) return;
  }
  Install(path, all, err);
}

void QoVeRegisterLaunchRows(QoErr& err) {
  // The braces fill the row by position: load, save, propagate, free, compare, copy. The second
  // row is registered only if the first one succeeded.
  QoVeRegisterPropagator("Rocket", QO_VE_PATH_LAUNCH,
                         {QoVeRocketLoad, QoVeRocketSave, QoVeRocketPropagate, QoVeFreeRocketData,
                          QoVeRocketCompare, QoVeRocketCopy},
                         err);
  if (err) return;
  QoVeRegisterPropagator("SimpleAscent", QO_VE_PATH_LAUNCH,
                         {QoVeAscentLoad, QoVeAscentSave, QoVeAscentPropagate,
                          QoVeFreeSimpleAscentData, QoVeAscentCompare, QoVeAscentCopy},
                         err);
}
