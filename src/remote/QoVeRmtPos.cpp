/*
 * Adds timed position and velocity points to a vehicle's path, answers where the vehicle is at a
 * given time, and thins the stored points. An incoming point is parsed, brought to metres and
 * radians, converted to the body-fixed frame and only then appended. The times, positions and
 * velocities are parallel arrays that share one count, with times in ascending order, and the
 * range checks and the thinning rely on that order. Arrays are enlarged before a point is written,
 * and the display intervals are brought up to date after the count has risen. Lengths and dates
 * are converted with the connection's units on the way in and out.
 */
#include "remote/QoVeRmtPos.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsSAOTfm.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/paths/QoVeEphem.h"
#include "objects/vehicles/paths/QoVePass.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoUtRmtMsg.h"
#include "remote/QoVeRmtMsg.h"
#include "remote/QoVeRmtState.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

// Degrees in one radian: angles are divided by it on the way in and multiplied by it on the way
// out.
constexpr double kDeg = 57.29577951308232;
constexpr int32_t kSecond = 40;
constexpr int32_t kB1950 = 6;
constexpr int32_t kFixed = 0;

template <class T>
QoWord W(T* p) {
  return reinterpret_cast<QoWord>(p);
}

bool ToMetres(double v, const QoTUnitsRec* u, double& out) { return QoRmtToMetres(v, u, out); }
double FromMetres(double v, const QoTUnitsRec* u) { return QoRmtFromMetres(v, u); }

// Splits the next token at any of `delims` in place; null when there is none.
char* Token(char*& p, const char* delims) {
  while (*p && std::strchr(delims, *p)) ++p;
  // The end of the text is tested apart from the delimiters, because strchr also finds the
  // terminator. A run of delimiters counts as one, so "10,  20" split at " ," gives "10" and then
  // "20", never an empty token. The text must be writable, and a token lives as long as the text.
  if (!*p) return nullptr;
  char* start = p;
  while (*p && !std::strchr(delims, *p)) ++p;
  if (*p) *p++ = '\0';
  return start;
}

// The body-fixed state of one streamed point; false for an unknown system or a value or
// conversion that fails.
bool FixedState(const std::string& sys, QoTAsCentBody* cb, double t, const double* v,
                const QoTUnitsRec* u, double* pos, double* vel) {
  QoErr e = 0;
  // Here only the third and sixth values are lengths. The other four are degrees, or degrees per
  // time, and become radians, so this case is handled before the general length conversion below.
  if (sys == "LLA") {
    double alt = 0, altRate = 0;
    if (!ToMetres(v[2], u, alt) || !ToMetres(v[5], u, altRate)) return false;
    const double lla[3] = {v[0] / kDeg, v[1] / kDeg, alt};
    const double rates[3] = {v[3] / kDeg, v[4] / kDeg, altRate};
    QoAsCb1PtLLAToCart(cb, lla, rates, pos, vel, e);
    return !e;
  }
  // In the remaining systems all six values are lengths or length rates, so each goes through the
  // length unit.
  double p[3], w[3];
  for (int i = 0; i < 3; ++i)
    if (!ToMetres(v[i], u, p[i]) || !ToMetres(v[i + 3], u, w[i])) return false;
  if (sys == "ECF") {
    std::memcpy(pos, p, sizeof p);
    std::memcpy(vel, w, sizeof w);
    return true;
  }
  if (sys == "ECI") {
    QoAsCbInertialToFixed1Pt(cb, p, w, t, pos, vel, e);
    return !e;
  }
  if (sys == "SAOECI") {
    // Turning the velocity vector alone does not account for the rotation of the axes. The last
    // call forms the body-fixed velocity from the rotated position and the rotated velocity, so
    // both must be ready before it.
    double rotated[3];
    QoAsSaoToFixedPos(p, t, pos, e);
    if (!e) QoAsSaoToFixedPos(w, t, rotated, e);
    if (!e) QoAsInertialToFixedRatesDefault(pos, rotated, nullptr, vel, nullptr, e);
    return !e;
  }
  if (sys == "B1950") {
    QoAsCbConvCoordSys(cb, kB1950, t, p, w, kFixed, t, pos, vel, e);
    return !e;
  }
  return false;
}

// Must list the same names as the branches of FixedState. Checking here first lets an unknown
// system get a message of its own, before the date is converted or the path touched.
bool KnownSystem(const std::string& s) {
  return s == "ECF" || s == "ECI" || s == "LLA" || s == "SAOECI" || s == "B1950";
}

// Grows the three arrays so that one more point fits; false (nothing changed) when memory
// runs out. A path receiving its first point is prepared for streaming first.
bool Room(const char* path, QoTVePath* vp) {
  // Makes space only: the caller writes the point and raises the count. New arrays are filled
  // completely before the old ones are released.
  QoTVeEphem& ep = vp->ephem;
  const int32_t need = ep.count + 1;
  if (need <= ep.capacity && ep.times && ep.positions && ep.velocities) return true;
  // Without a blocking size the arrays grow by exactly one point, for example from 100 to 101, so
  // each further point allocates again. Otherwise QoVeEphemCapacity chooses the size.
  const int32_t cap = ep.blocking <= 0 ? need : QoVeEphemCapacity(need, ep.blocking);
  QoErr e = 0;
  auto* t = static_cast<double*>(QoMMemAllocNoZero(static_cast<size_t>(cap), sizeof(double), e));
  auto* p =
      e ? nullptr
        : static_cast<double*>(QoMMemAllocNoZero(3 * static_cast<size_t>(cap), sizeof(double), e));
  auto* v =
      e ? nullptr
        : static_cast<double*>(QoMMemAllocNoZero(3 * static_cast<size_t>(cap), sizeof(double), e));
  // The three arrays are replaced together or not at all. When one allocation fails, those already
  // obtained are freed and the path keeps its old arrays.
  if (e || !t || !p || !v) {
    QoErr fe = 0;
    for (double* a : {t, p, v})
      if (a) QoMMemFree(a, fe);
    return false;
  }
  // With no points there is nothing to copy, but state left from an earlier track must go: the
  // search index, the held list and the revision are reset before the first point arrives.
  if (ep.count <= 0) {
    ep.accessIndex = 0;
    if (ep.held) {
      // a path started afresh is one span again
      QoErr he = 0;
      QoUtListDelete(ep.held, he);
      ep.held = nullptr;
    }
    QoVeEphemRevised(&ep);  // a path started afresh
    vp->kind = QO_VE_PATH_ORBIT;
    QoErr ie = 0;
    // This call sets the path kind again from the object's class, so the orbit kind above does not
    // last for a route.
    QoVeRmtInitExternalPath(path, vp, ie);
  } else {
    std::memcpy(t, ep.times, sizeof(double) * static_cast<size_t>(ep.count));
    std::memcpy(p, ep.positions, 3 * sizeof(double) * static_cast<size_t>(ep.count));
    std::memcpy(v, ep.velocities, 3 * sizeof(double) * static_cast<size_t>(ep.count));
  }
  // The old arrays are released only now, since the copies above read from them.
  QoErr fe = 0;
  QoMMemFree(ep.times, fe);
  QoMMemFree(ep.positions, fe);
  QoMMemFree(ep.velocities, fe);
  ep.times = t;
  ep.positions = p;
  ep.velocities = v;
  ep.capacity = cap;
  return true;
}

// The display interval grows to the new point (or the passes are recomputed).
void AfterPoint(QoTVePath* vp, double t) {
  // Relies on the new point being already in the table and being the latest one: the available
  // interval always runs from the first stored time to t.
  QoTVeEphem& ep = vp->ephem;
  QoErr e = 0;
  if (!ep.available) ep.available = QoMMemNew<QoTUtInterval>(e);
  if (ep.available) {
    ep.available->start = ep.times[0];
    ep.available->stop = t;
  }
  if (QoVeRmtPassProcess() == 1) {
    e = 0;
    QoVePathCalcPasses(vp, e);
    return;
  }
  // The list gets QoUtIntervalFree as its free function, so intervals added to it belong to the
  // list.
  if (!ep.displayIntervals) {
    e = 0;
    ep.displayIntervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
    if (e || !ep.displayIntervals) return;
  }
  e = 0;
  // Entries are numbered from 1, so entry n is the last. Only that one is stretched; earlier
  // display intervals keep their limits.
  const int32_t n = QoUtListNumEntries(ep.displayIntervals, e);
  if (n > 0) {
    if (auto* last = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(n, ep.displayIntervals, e)))
      last->stop = t;
    return;
  }
  // An empty list gets an interval of zero length at t, which later points stretch. Points at 100
  // and then 160 seconds lead to 100 to 100 and then 100 to 160.
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  if (!iv) return;
  iv->start = t;
  iv->stop = t;
  iv->kind = 0;
  QoUtListAddEntry(iv, ep.displayIntervals, e);
  // An interval the list did not take is still owned here and must be freed.
  if (e) QoUtIntervalFree(iv, e);
}

}  // namespace

// Gives a path without a propagator one that stands for externally supplied points. A propagator
// already in place is kept, and at most its export flag is set.
void QoVeRmtInitExternalPath(const char* path, QoTVePath* vp, QoErr& err) {
  err = 0;
  if (!vp) {
    err = QO_VE_ERR_NULL;
    return;
  }
  QoErr e = 0;
  // Class type 2 means a route. A failed query or a null answer is treated as an orbit.
  auto* type = reinterpret_cast<const int32_t*>(ExecFirst(path, QO_LOCAL, "ClassType", 0, e));
  const bool route = !e && type && *type == 2;
  const QoVePathKind kind = route ? QO_VE_PATH_ROUTE : QO_VE_PATH_ORBIT;
  const char* name = route ? "ExternalArc" : "PyxExternal";
  vp->kind = kind;
  if (!vp->propName) {
    auto* data = new QoTVeExtEphem();
    data->format = "PyxPL";
    // The file name is the last part of the object path, so a path ending in "/Sat1" gives
    // "Sat1.e". A path without a slash is used whole.
    const char* slash = std::strrchr(path, '/');
    data->fileName = std::string(slash ? slash + 1 : path) + ".e";
    data->exportFlag = 1;
    QoVePathSetProp(vp, kind, name, data, 1, err);
    // Whether the path now owns the data is decided by the pointer it holds, not by err. Data that
    // was not taken is freed here.
    if (vp->propData != data) {
      // the path did not take it
      QoErr fe = 0;
      QoVeFreeExternalData(data, fe);
    }
  } else if (std::strcmp(vp->propName, "PyxExternal") == 0 && vp->propData) {
    // The name test in front of this guards the cast: propData is read as this type only under
    // that propagator name.
    static_cast<QoTVeExtEphem*>(vp->propData)->exportFlag = 1;
  }
}

// Expects a system word, a quoted date and six numbers. Each check comes before the path is
// changed, so a refused command leaves the stored points as they were.
void QoVeRmtSetPosition(const char* path, const QoTUnitsRec* u, QoTVehicle* veh, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  char* a = m->args;
  const char* q1 = a ? std::strchr(a, '"') : nullptr;
  const char* q2 = q1 ? std::strchr(q1 + 1, '"') : nullptr;
  if (!veh || !q1 || !q2) {
    m->status = QO_RMT_FAIL;
    return;
  }
  const char* s = a;
  while (*s == ' ' || *s == '\t') ++s;
  std::string sys(s, q1);
  while (!sys.empty() && std::isspace(static_cast<unsigned char>(sys.back()))) sys.pop_back();
  sys = QoRmtUpper(sys);
  const std::string date(q1 + 1, q2);
  // The values are split in place, so the message's argument text is altered behind the closing
  // quote. The system and the date were copied out before this.
  char* rest = const_cast<char*>(q2) + 1;
  double v[6];
  for (double& x : v) {
    char* tok = Token(rest, " ,\t\r\n");
    if (!tok || !QoRmtNumber(tok, x)) {
      m->status = QO_RMT_FAIL;
      return;
    }
  }
  if (char* extra = Token(rest, " ,\t\r\n")) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "SETPOSITION takes a date and six values; '%s' is one too many", extra);
    m->status = QO_RMT_FAIL;
    return;
  }
  if (sys.empty()) {
    m->status = QO_RMT_FAIL;
    return;
  }
  if (!KnownSystem(sys)) {
    m->status = QO_RMT_FAIL;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Unrecognized parameter: %s for SETPOSITION",
                   sys.c_str());
    return;
  }
  QoTVePath* vp = &veh->path;
  QoTVeEphem& ep = vp->ephem;
  double t = 0;
  // the table search needs ascending times: an earlier point is refused, an equal one taken
  if (!QoVeRmtDateToEpSec(date.c_str(), u, t) ||
      (ep.count > 0 && ep.times && t < ep.times[ep.count - 1])) {
    m->status = QO_RMT_FAIL;
    return;
  }
  QoErr e = 0;
  // The body stored with the points takes precedence, and the object is asked only when there is
  // none.
  QoTAsCentBody* cb =
      ep.cb ? ep.cb
            : reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_LOCAL, "CentralBody", 0, e));
  double pos[3], vel[3];
  // The order matters: the point is converted first, so that a failed conversion never reaches
  // Room, which may reset and prepare the path.
  if (!cb || !FixedState(sys, cb, t, v, u, pos, vel) || !Room(path, vp)) {
    m->status = QO_RMT_FAIL;
    return;
  }
  // Positions and velocities hold three numbers for each point, so point 2 starts at element 6.
  // The count rises only after all three arrays hold the point.
  const int32_t i = ep.count;
  ep.times[i] = t;
  std::memcpy(ep.positions + 3 * i, pos, sizeof pos);
  std::memcpy(ep.velocities + 3 * i, vel, sizeof vel);
  ep.count = i + 1;
  AfterPoint(vp, t);
  QoVeRmtRedrawAnimated(path, m);
}

// The message borrows a local text for the duration of the call. The saved pointer must be put
// back, because that text is gone once this function returns.
void QoVeRmtSetPositionIn(const char* path, QoWord data, QoTRmtMsg* m, const char* system) {
  char* saved = m->args;
  std::string text = std::string(system) + " " + (saved ? saved : "");
  m->args = text.data();
  QoVeRmtSetPosition(path, m->units, reinterpret_cast<QoTVehicle*>(data), m);
  m->args = saved;
}

// Fills m->reply and returns true, or posts an error, sets FAIL and returns false, which the
// handler turns into its own error. Without any argument t stays 0, the zero of the path's time
// scale.
bool QoVeRmtPosition(const char* path, QoWord data, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  const QoTUnitsRec* u = m->units;
  double t = 0;
  bool ok = true;
  const char* a = m->args ? m->args : "";
  if (const char* q1 = std::strchr(a, '"')) {
    const char* q2 = std::strchr(q1 + 1, '"');
    // A missing closing quote is tolerated: the rest of the text is then taken as the date.
    const std::string date = q2 ? std::string(q1 + 1, q2) : std::string(q1 + 1);
    ok = QoVeRmtDateToEpSec(date.c_str(), u, t);
  } else if (a[std::strspn(a, " \t\r\n")]) {
    // a date without its quotes is still the date: one that is none is refused, never
    // taken as no date
    std::string date(a + std::strspn(a, " \t\r\n"));
    while (!date.empty() && std::isspace(static_cast<unsigned char>(date.back()))) date.pop_back();
    ok = QoVeRmtDateToEpSec(date.c_str(), u, t);
  }
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  const QoTVeEphem* ep = veh ? &veh->path.ephem : nullptr;
  // Outside its points a vehicle has no state to give, unless its path is dead-reckoned: that
  // path extrapolates the last report, and itself refuses a time it cannot give.
  const bool reckoned = veh && veh->path.kind == QO_VE_PATH_DEADRECKON;
  if (ok && !reckoned && (!ep || ep->count <= 0 || !ep->times)) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_VE_ERR_NULL,
                   "POSITION: %s has no path yet: give it one with a SETSTATE... command, a route "
                   "or SETPOSITION",
                   path ? path : "the vehicle");
    ok = false;
  } else if (ok && !reckoned && (t < ep->times[0] || t > ep->times[ep->count - 1])) {
    // the times in the connection's date unit, as the command takes them
    const auto date = [u](double sec) {
      // When the date conversion fails or gives nothing, the plain number of seconds is shown
      // instead, so the message still names a time.
      char num[64], out[QO_UT_TEXT_SIZE] = "";
      std::snprintf(num, sizeof num, "%.6f", sec);
      QoErr de = 0;
      QoUtDateConvert(num, QO_DATE_EPSEC, out, u ? u->dateUnit : QO_DATE_UTCG, de);
      return std::string(de || !*out ? num : out);
    };
    const std::string at = date(t), from = date(ep->times[0]), to = date(ep->times[ep->count - 1]);
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_VE_ERR_NULL,
                   "POSITION: %s lies outside the path of %s (%s to %s)", at.c_str(),
                   path ? path : "the vehicle", from.c_str(), to.c_str());
    ok = false;
  }
  QoErr e = 0;
  auto* cb = ok ? reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_LOCAL, "CentralBody", 0, e))
                : nullptr;
  // Each pointer stays null unless the query before it succeeded, so one failure skips the
  // remaining steps and leads to the error at the end.
  const double* fixed = nullptr;
  const double* velocity = nullptr;
  if (cb && !e)
    fixed = reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "ECFPosition", W(&t), e));
  if (fixed && !e)
    velocity = reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "Velocity", W(&t), e));
  double lla[3], rates[3], ipos[3], ivel[3];
  if (velocity) {
    double p[3], v[3];
    // The answers point to memory this function does not own, so they are copied before further
    // calls are made.
    std::memcpy(p, fixed, sizeof p);
    std::memcpy(v, velocity, sizeof v);
    QoErr ce = 0;
    QoAsCb1PtCartToLLA(cb, p, v, lla, rates, ce);
    if (!ce) QoAsCbFixedToInertial1Pt(cb, p, v, t, ipos, ivel, ce);
    if (!ce) {
      char text[1024];
      // Six groups of three, in this order: geodetic position, its rates, body-fixed position and
      // velocity, inertial position and velocity. Angles are in degrees and lengths in the
      // connection's unit.
      std::snprintf(text, sizeof text, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f\n",
                    lla[0] * kDeg, lla[1] * kDeg, FromMetres(lla[2], u), rates[0] * kDeg,
                    rates[1] * kDeg, FromMetres(rates[2], u), FromMetres(p[0], u),
                    FromMetres(p[1], u), FromMetres(p[2], u), FromMetres(v[0], u),
                    FromMetres(v[1], u), FromMetres(v[2], u), FromMetres(ipos[0], u),
                    FromMetres(ipos[1], u), FromMetres(ipos[2], u), FromMetres(ivel[0], u),
                    FromMetres(ivel[1], u), FromMetres(ivel[2], u));
      m->reply = QoUtFileNewText(text);
      return true;
    }
  }
  QoErr pe = 0;
  QoUtErrorPost(QO_VE_ERR_NULL, "QoVeRmtPos", __LINE__, 0, pe);
  m->status = QO_RMT_FAIL;
  return false;
}

namespace {

// Keeps, in order, the points at least `step` after the last one kept and the last `keep`
// points; answers the number kept. `move` copies point i down to slot k.
template <class Move>
int32_t Thin(const double* times, int32_t count, double step, int32_t keep, Move move) {
  if (count <= 0) return 0;
  // Starting more than one step before the first time ensures that the first point is kept. With
  // times 0, 30, 60, 90, 130, a step of 60 and keep 1, the points at 0 and 60 pass the step, 130
  // stays as the last point, and the result is 3.
  double last = times[0] - (step + 1.0);
  int32_t k = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (times[i] >= last + step || i >= count - keep) {
      last = times[i];
      // k never runs ahead of i, so moving points down within the same array cannot overwrite one
      // that is still to be examined.
      move(i, k);
      ++k;
    }
  }
  return k;
}

}  // namespace

// Thins the stored track and, when asked, the attitude table as well. All words are checked before
// the first point is moved, so a refusal leaves both tables whole.
void QoVeRmtPrune(const char* path, QoWord data, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!veh) return;
  QoTVeEphem& ep = veh->path.ephem;
  char* p = m->args ? m->args : const_cast<char*>("");
  // Token writes terminators into its text, so it works on a copy and the message's arguments stay
  // intact.
  std::string buf = p;
  char* rest = buf.data();
  char* a = Token(rest, " ,\t");
  char* b = a ? Token(rest, " ,\t") : nullptr;
  char* c = b ? Token(rest, " \t\r\n") : nullptr;
  // Without arguments points are kept at least 60 seconds apart, and the last 20 are all kept.
  double step = 60.0;
  int32_t keep = 20;
  double given = 0;
  if (a) {
    double sec = 0;
    QoErr e = 0;
    if (QoRmtNumber(a, given))
      QoUtUnitsConvert(&given, m->units ? m->units->timeUnit : kSecond, &sec, kSecond, e);
    // a step that is no number would thin the track at 60 s without a word
    if (!QoRmtNumber(a, given) || e || !(sec >= 0.0) || !std::isfinite(sec)) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                     "PRUNE refused '%s': the step is a number of the connection's time unit, 0 or "
                     "more; %s keeps "
                     "its %d points",
                     a, path ? path : "the vehicle", ep.count);
      m->status = QO_RMT_FAIL;
      return;
    }
    step = sec;
  }
  long kept = keep;
  if (b && !QoRmtCount(b, 0, INT32_MAX, "PRUNE", "points kept", kept)) {
    m->status = QO_RMT_FAIL;
    return;
  }
  if (c && QoRmtUpper(c) != "ATTITUDE") {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "PRUNE refused '%s': the third word is ATTITUDE or nothing", c);
    m->status = QO_RMT_FAIL;
    return;
  }
  // An empty track is reported but is no failure: the status stays OK, and the attitude table is
  // not looked at either.
  if (ep.count <= 0 || !ep.times) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0, "PRUNE: %s has no points to prune",
                   path ? path : "the vehicle");
    return;
  }
  keep = static_cast<int32_t>(kept);
  const int32_t before = ep.count;
  ep.count = Thin(ep.times, ep.count, step, keep, [&](int32_t i, int32_t k) {
    // A point already in its place must be skipped, since memcpy does not allow source and target
    // to overlap.
    if (i == k) return;
    ep.times[k] = ep.times[i];
    std::memcpy(ep.positions + 3 * k, ep.positions + 3 * i, 3 * sizeof(double));
    std::memcpy(ep.velocities + 3 * k, ep.velocities + 3 * i, 3 * sizeof(double));
  });
  // The remembered indices may lie beyond the shortened table, so they go back to the start. The
  // arrays keep their capacity for later points.
  ep.cachedIndex = 0;
  ep.accessIndex = 0;
  QoVeEphemRevised(&ep);
  if (m->connection && m->connection->verbose)
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, 0,
                   "PRUNE: %s keeps %d of its %d points (one each %g s, the last %d)",
                   path ? path : "the vehicle", ep.count, before, step, keep);
  // The attitude table has times and a count of its own, so it is thinned separately with the same
  // step and tail length. Its remaining times need not match those of the track.
  if (c) {
    auto* table = static_cast<QoTVeAttTable*>(veh->attitude.table);
    if (table && table->count > 0 && table->times && table->quats) {
      table->count = Thin(table->times, table->count, step, keep, [&](int32_t i, int32_t k) {
        table->times[k] = table->times[i];
        table->quats[k] = table->quats[i];
      });
    }
  }
}
