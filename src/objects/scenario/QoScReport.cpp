// Report data of the scenario: the leap-second table, the element sets of a file older than
// a date, the central body's inertial-to-fixed quaternions, the Earth's precession, nutation and
// rotation matrices, its orientation angles and the rows of the Earth-orientation table.
#include "objects/scenario/QoScReport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

using qorp::Describe;
using qorp::Is;
using qorp::Req;
using qorp::Rows;

// A full turn in radians, used to bring the mean hour angle into the range from 0 up to one turn.
constexpr double kTwoPi = 6.283185307179586;
// True obliquity and both nutation angles are given this same count, so those three rows rest on
// series of equal length.
constexpr int32_t kNutationTerms = 106;

// Unit dimensions.
enum : int32_t { kSpan = 1, kDate = 2, kAngle = 3, kPlain = 6 };

// The request's intervals, each intersected with the list itself, sampled at the step; the
// fill makes the rows of one piece from its times.
template <class Fill>
QoWord Sampled(const QoTRpDataRequest* rq, Fill fill, QoErr& err) {
  // Shared by the reports that depend on time: one piece per interval, with the rows of each piece
  // left to the caller's fill.
  QoTRpDataBuilder d(err);
  // Written as a negated comparison so that a NaN step is refused along with zero and negative
  // ones; such a request gets the builder's result with no pieces added.
  if (!rq->intervals || !rq->step || !(*rq->step > 0)) return d.Done();
  QoErr e = 0;
  // The intersections go into a list of their own, created with the interval free function, and
  // the loop walks that list rather than the request's.
  QoTList* copy = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  QoUtIntervalListIntersectEach(rq->intervals, rq->intervals, copy, e);
  QoUtListIterate(copy, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(copy, e))) {
    int32_t n = 0;
    QoErr se = 0;
    double* times = QoUtIntervalSampleTimes(iv, *rq->step, &n, se);
    // A sampling failure is reported, but the remaining intervals are still tried and a later
    // success does not clear the error.
    if (se) err = se;
    if (times && n > 0) {
      QoTList* rows = d.Piece(iv->start, iv->stop);
      if (rows) fill(rows, times, n);
    }
    QoMMemFree(times, se);
  }
  QoUtListDelete(copy, e);
  return d.Done();
}

// ---- LeapSec
constexpr QoTRpElemDef kLeapSec[] = {{"Dates", 0, kDate, 0}, {"TAI minus UTC", 0, kSpan, 0}};

// Follows the two-step pattern of the report methods here: without wantData the answer is a
// description of the elements, with it the data itself.
QoWord LeapSec(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Req(arg);
  if (!rq) return 0;
  if (!rq->wantData)
    return reinterpret_cast<QoWord>(Describe(kLeapSec, std::size(kLeapSec), nullptr, 0, err));
  int32_t count = 0;
  double *jd = nullptr, *dat = nullptr;
  QoUtDateGetLeapSecondTable(&count, &jd, &dat, err);
  QoTRpDataBuilder d(err);
  if (jd && dat && count > 0) {
    // The table belongs to no time interval, so its single piece has 0 for both start and stop.
    QoTList* rows = d.Piece(0, 0);
    Rows(
        rows, rq->elements, count,
        [&](const char* name, int32_t i) {
          QoErr e = 0;
          // The table holds Julian dates while the column is declared as a date, so each one is
          // converted to epoch seconds. An element name that is neither column yields 0.0.
          if (Is(name, "Dates")) return QoUtDateJDToEpSec(jd[i], e);
          return Is(name, "TAI minus UTC") ? dat[i] : 0.0;
        },
        err);
  }
  QoErr e;
  // Both arrays are released here, after the rows have been filled from them; the lambda above
  // reads them directly.
  QoMMemFree(jd, e);
  QoMMemFree(dat, e);
  return d.Done();
}

// ---- OldTle
constexpr QoTRpElemDef kOldTle[] = {{"SSC", 0, kPlain, 0, nullptr, QO_RP_TEXT},
                                    {"TLE Epoch", 0, kDate, 0}};
// 30 days of 86400 seconds each, in the same epoch seconds as the cut-off it is subtracted from.
constexpr double kThirtyDays = 2592000.0;

// Goes with request data that points at the static criteria record, which must outlive every
// request and so must not be released.
void NoFree(void*, QoErr& err) { err = 0; }
QoTScOldTleAsk g_ask = nullptr;

// The element-set file of the default satellite database: its folder and its name up to the
// first "." with ".tce"; empty when the scenario names either not.
std::string DefaultTleFile(const char* path) {
  QoErr e = 0;
  const QoWord cls = reinterpret_cast<QoWord>("Satellite");
  const auto* dir =
      reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "GenDbGetDir", cls, e));
  // The error is reset between the two questions; whether a usable answer came is judged below
  // from the pointers and their first characters.
  e = 0;
  const auto* db =
      reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "GenDbGetDefDb", cls, e));
  if (!dir || !db || !*dir || !*db) return "";
  std::string name(db);
  // The cut is made on the name alone, before the folder is joined, so dots in the folder do no
  // harm: "sats.v2.db" becomes "sats.tce". A name without a dot is kept whole and gets the ending.
  name = name.substr(0, name.find('.')) + ".tce";
  std::string folder(dir);
  // The folder cannot be empty here because of the check above, so back() is valid. Either kind of
  // slash counts as a separator already present.
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + name;
}

// Prepares an "Out Of Date TLE" request: the criteria go into the request's data, the cut-off
// again at thirty days before the scenario epoch, the file kept from the last time.
QoWord PreGetSvcOldTle(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<QoTRpSvcRequest*>(arg);
  QoTRpOldTleCriteria& c = QoScOldTleCriteria();
  // The default file is worked out only on the first preparation; afterwards whatever name the
  // shared record holds is kept, even an empty one.
  if (!c.made) {
    c.file = DefaultTleFile(path);
    c.made = 1;
  }
  QoErr e = 0;
  const auto* epoch = reinterpret_cast<const char*>(ExecFirst(path, QO_LOCAL, "Epoch", 0, e));
  char out[QO_UT_TEXT_SIZE] = "";
  // The epoch text is converted to epoch seconds, and an epoch that converts to 0 gives a cut-off
  // of -2592000. If the epoch is missing or cannot be converted, the previous cut-off stays in
  // force.
  if (epoch && !e) {
    QoUtUnitsConvertString(epoch, QO_DATE_UTCG, out, QO_DATE_EPSEC, e);
    if (!e) c.criteriaTime = std::atof(out) - kThirtyDays;
  }
  if (rq) {
    // Data left by an earlier user of the request is released with its own function before being
    // replaced. A request prepared here before carries NoFree, so the shared criteria survive this
    // step.
    if (rq->data && rq->freeData) rq->freeData(rq->data, e);
    rq->data = &c;
    rq->freeData = NoFree;
    rq->instances = 0;
    // The installed callback runs last, when the request already points at the filled criteria, so
    // it can read or change them before the data is made.
    if (g_ask) g_ask(path, rq);
  }
  return 0;
}

// Selects the element sets whose epoch lies before the cut-off and reports their numbers and
// epochs as one piece. The criteria come from the request's second record, not from the static
// record directly.
QoWord OldTle(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Req(arg);
  if (!rq) return 0;
  if (!rq->wantData)
    return reinterpret_cast<QoWord>(Describe(kOldTle, std::size(kOldTle), nullptr, 0, err));
  const auto* c = reinterpret_cast<const QoTRpOldTleCriteria*>(QoRpSecondRecord(rq->second));
  // Without criteria or a file name the answer is 0 rather than an empty result, and this is
  // decided before the busy state is set.
  if (!c || c->file.empty()) return 0;
  QoErr e = 0;
  // Must be paired with SetNotBusy at the end; there is no return between the two, and a new early
  // exit would have to restore the state itself.
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  std::vector<std::string> numbers;
  std::vector<double> epochs;
  int32_t kind = 0;
  QoTList* sets = nullptr;
  e = 0;
  // A file that is not readable, or is of another kind, is never given to the reader, so sets
  // stays null and there is no list to delete later.
  if (QoUtFileIsReadable(c->file.c_str(), &kind) && kind == 1)
    QoAsMSGP4ReadTleFile(c->file.c_str(), nullptr, &sets, e);
  QoUtListIterate(sets, e);
  while (auto* tle = static_cast<const QoTTle*>(QoUtListNextEntry(sets, e))) {
    if (std::strlen(tle->line1) < 32) continue;
    const std::string text(tle->line1 + 18, 14);
    char out[QO_UT_TEXT_SIZE] = "";
    QoErr ce = 0;
    QoUtUnitsConvertString(text.c_str(), QO_DATE_YYDDD, out, QO_DATE_EPSEC, ce);
    if (ce) continue;
    const double t = std::atof(out);
    // The comparison is strict, so a set dated exactly at the cut-off is not listed; the negated
    // form also drops a NaN time.
    if (!(t < c->criteriaTime)) continue;
    // The five characters after the line number and its blank are the satellite number. Both
    // vectors grow together, after all the checks, so the same index means the same element set in
    // each.
    numbers.emplace_back(tle->line1 + 2, 5);
    epochs.push_back(t);
  }
  if (sets) QoUtListDelete(sets, e);
  QoTRpDataBuilder d(err);
  // When nothing is old enough no piece is added, and the builder's result is returned as it
  // stands.
  if (!numbers.empty()) {
    QoTList* rows = d.Piece(0, 0);
    QoUtListIterate(rq->elements, e);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, e))) {
      if (Is(name, "SSC")) {
        qorp::TextRow(rows, name, numbers, err);
        continue;
      }
      const int32_t n = static_cast<int32_t>(epochs.size());
      // Text and real rows are built differently, which is why the elements are walked by hand
      // here. A name that is neither column still gets a row, but one with no values.
      QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, Is(name, "TLE Epoch") ? n : 0, err);
      // Leaves only the element loop, so the busy state is still ended and the builder still
      // finishes.
      if (!r) break;
      for (int32_t i = 0; Is(name, "TLE Epoch") && i < n; ++i)
        static_cast<double*>(r->values)[i] = epochs[i];
      QoUtListAddEntry(r, rows, e);
    }
  }
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  return d.Done();
}

// ---- CbAttitude
constexpr QoTRpElemDef kCbAttitude[] = {{"Time", 1, kDate, 0},
                                        {"q1", 0, kPlain, 0},
                                        {"q2", 0, kPlain, 0},
                                        {"q3", 0, kPlain, 0},
                                        {"q4", 0, kPlain, 0}};

// The inertial systems of the body that take Cartesian elements (the fixed one left out).
std::vector<QoTAsCoordSys> Systems(QoTAsCentBody* cb, std::vector<std::string>& names) {
  std::vector<QoTAsCoordSys> out;
  QoErr e = 0;
  QoTList* list = cb ? QoAsCoordSysListForType(cb, 0, e) : nullptr;
  if (!list) return out;
  QoUtListIterate(list, e);
  while (auto* s = static_cast<QoTAsCoordSys*>(QoUtListNextEntry(list, e))) {
    // Code 0 is the fixed system that CbAttitude transforms to, so it is not offered as a source.
    if (s->code == 0) continue;
    names.emplace_back(s->name ? s->name : "");
    out.push_back(*s);
  }
  // The structures were copied shallowly and their name pointers still refer to strings of the
  // list about to be deleted. They are cleared, and callers use the names vector, which has the
  // same order and length.
  for (size_t i = 0; i < out.size(); ++i) out[i].name = nullptr;
  QoUtListDelete(list, e);
  return out;
}

QoWord CbAttitude(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Req(arg);
  if (!rq) return 0;
  QoTAsCentBody* cb = QoAsCbGetDefault(err);
  std::vector<std::string> names;
  const std::vector<QoTAsCoordSys> systems = Systems(cb, names);
  if (!rq->wantData) {
    std::vector<const char*> groups;
    // These pointers borrow the text of names, which stays unchanged and alive until Describe has
    // returned.
    for (const std::string& n : names) groups.push_back(n.c_str());
    return reinterpret_cast<QoWord>(
        Describe(kCbAttitude, std::size(kCbAttitude), groups.data(), groups.size(), err));
  }
  const QoTAsCoordSys* sys = nullptr;
  // The group is matched by its exact name; should two systems share a name, the later one is
  // taken. No match, or no group at all, ends with 0.
  for (size_t i = 0; i < systems.size(); ++i)
    if (rq->group && names[i] == rq->group) sys = &systems[i];
  if (!sys) return 0;
  return Sampled(
      rq,
      [&](QoTList* rows, const double* t, int32_t n) {
        std::vector<double> q(4 * static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
          // A system with a settable epoch is taken at 0.0, one with a fixed epoch at that epoch,
          // and one with neither at the sample's own time, as a system of date.
          const double epoch = sys->epochSettable ? 0.0 : sys->hasEpoch ? sys->epoch : t[i];
          double m[9];
          QoErr e = 0;
          QoAsCbCoordXForm(cb, sys->code, epoch, 0, t[i], m, nullptr, nullptr, e);
          QoTAsQuat quat;
          if (!e) QoAsMtxToQuat(m, &quat, e);
          // A failed sample keeps the four zeros the vector started with, so the other rows stay
          // aligned with their times while the error is reported.
          if (e) {
            err = e;
            continue;
          }
          // Relies on the quaternion being four doubles in q1 to q4 order, since sample i owns the
          // slots 4 * i to 4 * i + 3.
          std::memcpy(&q[4 * i], &quat, sizeof quat);
        }
        Rows(
            rows, rq->elements, n,
            [&](const char* name, int32_t i) {
              if (Is(name, "Time")) return t[i];
              // Component k has its name at entry k + 1, because entry 0 of the table is the time:
              // "q3" is found at k = 2.
              for (int k = 0; k < 4; ++k)
                if (Is(name, kCbAttitude[k + 1].name)) return q[4 * i + k];
              return 0.0;
            },
            err);
      },
      err);
}

// ---- PNRMatrices
constexpr const char* kPnrGroups[] = {"Precession", "Nutation", "Rotation"};
constexpr QoTRpElemDef kPnr[] = {{"Time", 1, kDate, 0},
                                 {"Elem[0][0]", 0, kPlain, 0},
                                 {"Elem[0][1]", 0, kPlain, 0},
                                 {"Elem[0][2]", 0, kPlain, 0},
                                 {"Elem[1][0]", 0, kPlain, 0},
                                 {"Elem[1][1]", 0, kPlain, 0},
                                 {"Elem[1][2]", 0, kPlain, 0},
                                 {"Elem[2][0]", 0, kPlain, 0},
                                 {"Elem[2][1]", 0, kPlain, 0},
                                 {"Elem[2][2]", 0, kPlain, 0},
                                 {"1 - Elem[0][0]", 0, kPlain, 0},
                                 {"1 - Elem[1][1]", 0, kPlain, 0},
                                 {"1 - Elem[2][2]", 0, kPlain, 0}};

// The matrix element an "Elem[r][c]" or "1 - Elem[r][c]" name gives, -1 for other names.
int32_t ElemIndex(const char* name, bool* oneMinus) {
  // Each index is read as a single digit, and the trailing %c catches text after the closing
  // bracket, which makes the count 3 and refuses the name. "Elem[1][2]" gives 3 * 1 + 2 = 5, and
  // "1 - Elem[2][2]" gives 8 with oneMinus set.
  int r = -1, c = -1;
  char tail = 0;
  *oneMinus = std::strncmp(name, "1 - ", 4) == 0;
  const char* s = *oneMinus ? name + 4 : name;
  if (std::sscanf(s, "Elem[%1d][%1d]%c", &r, &c, &tail) != 2 || r < 0 || r > 2 || c < 0 || c > 2)
    return -1;
  return 3 * r + c;
}

QoWord PnrMatrices(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Req(arg);
  if (!rq) return 0;
  if (!rq->wantData)
    return reinterpret_cast<QoWord>(Describe(kPnr, std::size(kPnr), kPnrGroups, 3, err));
  QoTAsCentBody* earth = QoAsCbFind("Earth", err);
  if (!earth) return 0;
  // System codes of the transformation. The groups form a chain, 1 to 2, 2 to 4 and 4 to 0, each
  // starting where the one before it ends, so together they lead from system 1 to the fixed
  // system.
  int32_t from, to;
  if (Is(rq->group, "Precession"))
    from = 1, to = 2;
  else if (Is(rq->group, "Nutation"))
    from = 2, to = 4;
  else if (Is(rq->group, "Rotation"))
    from = 4, to = 0;
  else
    return 0;
  // Only precession starts from a system with a constant epoch. It is looked up by name in the
  // Earth's list and remains 0.0 if no J2000 entry with a fixed epoch is found.
  double j2000Epoch = 0.0;
  if (from == 1) {
    QoErr e = 0;
    if (QoTList* list = QoAsCbGetCoordSysList(earth, e)) {
      QoUtListIterate(list, e);
      while (auto* s = static_cast<QoTAsCoordSys*>(QoUtListNextEntry(list, e)))
        if (s->name && std::strcmp(s->name, "J2000") == 0 && s->hasEpoch && !s->epochSettable)
          j2000Epoch = s->epoch;
    }
  }
  return Sampled(
      rq,
      [&](QoTList* rows, const double* t, int32_t n) {
        std::vector<double> m(9 * static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
          QoErr e = 0;
          // The source epoch is constant for precession and the sample's time for the other two
          // groups; the target epoch is the sample's time in all three. The nine elements of
          // sample i start at 9 * i.
          QoAsCbCoordXForm(earth, from, from == 1 ? j2000Epoch : t[i], to, t[i], &m[9 * i], nullptr,
                           nullptr, e);
          if (e) err = e;
        }
        Rows(
            rows, rq->elements, n,
            [&](const char* name, int32_t i) {
              if (Is(name, "Time")) return t[i];
              bool oneMinus = false;
              const int32_t k = ElemIndex(name, &oneMinus);
              if (k < 0) return 0.0;
              // For a diagonal element of 0.999999 the "1 - " form gives 0.000001, which shows a
              // small departure from the identity directly.
              return oneMinus ? 1.0 - m[9 * i + k] : m[9 * i + k];
            },
            err);
      },
      err);
}

// ---- J2000Angles
constexpr QoTRpElemDef kJ2000[] = {{"Time", 1, kDate, 0},
                                   {"ApparentGHA", 0, kAngle, 0},
                                   {"MeanGHA", 0, kAngle, 0},
                                   {"MeanObliquity", 0, kAngle, 0},
                                   {"TrueObliquity", 0, kAngle, 0},
                                   {"UT1-UTC", 0, kSpan, 0},
                                   {"EqnOfEquinox", 0, kAngle, 0},
                                   {"MJD", 0, kPlain, 0},
                                   {"Nut. in Obliquity", 0, kAngle, 0},
                                   {"Nut. in Longitude", 0, kAngle, 0},
                                   {"Pole Wander X", 0, kAngle, 0},
                                   {"Pole Wander Y", 0, kAngle, 0}};

// Computes one cell from its element name and time. A name that matches nothing gives 0.0.
double J2000Value(const char* name, double t, QoErr& err) {
  QoErr e = 0;
  // Two time arguments are needed: the hour angles and MJD use jd, while obliquity, nutation and
  // the Earth-orientation values use jed. With jd at 2451545.0 the MJD row reads 51544.5.
  const double jd = QoUtDateEpSecToJD(t, e);
  const double jed = QoUtDateEpSecToJED(t, nullptr, e);
  double v = 0.0;
  if (Is(name, "Time"))
    v = t;
  else if (Is(name, "MJD"))
    v = jd - 2400000.5;
  else if (Is(name, "ApparentGHA"))
    v = QoAsGast(jd, e);
  else if (Is(name, "MeanGHA")) {
    // fmod keeps the sign of its argument, so a negative remainder is moved up by one turn: 7.0
    // becomes about 0.717 and -1.0 about 5.283.
    v = std::fmod(QoAsGmstMidnight(jd, e), kTwoPi);
    if (v < 0) v += kTwoPi;
  } else if (Is(name, "MeanObliquity"))
    v = QoAsMeanObliquity(jed, e);
  else if (Is(name, "TrueObliquity"))
    v = QoAsTrueObliquity(jed, kNutationTerms, e);
  else if (Is(name, "UT1-UTC"))
    v = QoAsEopUt1MinusUtc(jed, e);
  else if (Is(name, "EqnOfEquinox"))
    v = QoAsEquationOfEquinoxes(jed, e);
  else if (Is(name, "Nut. in Obliquity"))
    v = QoAsNutationObliquity(jed, kNutationTerms, e);
  else if (Is(name, "Nut. in Longitude"))
    v = QoAsNutationLongitude(jed, kNutationTerms, e);
  else if (Is(name, "Pole Wander X") || Is(name, "Pole Wander Y")) {
    double x = 0, y = 0;
    QoAsEopPolarMotion(jed, &x, &y, e);
    v = Is(name, "Pole Wander X") ? x : y;
  }
  // The caller's error is written only on failure, so a good cell does not wipe out the error of
  // an earlier one.
  if (e) err = e;
  return v;
}

QoWord J2000Angles(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Req(arg);
  if (!rq) return 0;
  if (!rq->wantData)
    return reinterpret_cast<QoWord>(Describe(kJ2000, std::size(kJ2000), nullptr, 0, err));
  return Sampled(
      rq,
      [&](QoTList* rows, const double* t, int32_t n) {
        Rows(
            rows, rq->elements, n,
            [&](const char* name, int32_t i) { return J2000Value(name, t[i], err); }, err);
      },
      err);
}

// ---- EOPTable
constexpr QoTRpElemDef kEop[] = {{"Time", 1, kDate, 0},
                                 {"Pole Wander X", 0, kAngle, 0},
                                 {"Pole Wander Y", 0, kAngle, 0},
                                 {"UT1-UTC", 0, kSpan, 0}};

// Rows are the table's own entries that fall in the requested intervals; unlike the sampled
// reports, nothing is interpolated and the step is not consulted.
QoWord EopTable(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Req(arg);
  if (!rq) return 0;
  if (!rq->wantData)
    return reinterpret_cast<QoWord>(Describe(kEop, std::size(kEop), nullptr, 0, err));
  QoTRpDataBuilder d(err);
  QoTList* eop = QoAsEopGetList();
  if (!eop || !rq->intervals) return d.Done();
  QoErr e = 0;
  // Pointers into the shared table, which is not copied, so the table must not change until the
  // rows are filled. The times vector runs parallel to it.
  std::vector<const QoTAsEopEntry*> entries;
  std::vector<double> times;
  QoUtListIterate(eop, e);
  while (auto* en = static_cast<const QoTAsEopEntry*>(QoUtListNextEntry(eop, e))) {
    entries.push_back(en);
    times.push_back(QoUtDateJEDToEpSec(en->date, e));
  }
  QoUtListIterate(rq->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(rq->intervals, e))) {
    // the first entry inside the interval and the run of those that follow it
    size_t first = entries.size(), n = 0;
    // Both ends are inclusive, so an entry on the border of two touching intervals appears in both
    // pieces. With times 0, 86400 and 172800 and an interval from 80000 to 200000, first is 1 and
    // n is 2. Rows are later read as first + i, which relies on the table being in date order.
    for (size_t i = 0; i < entries.size(); ++i)
      if (times[i] >= iv->start && times[i] <= iv->stop) {
        if (first == entries.size()) first = i;
        ++n;
      }
    // An interval that holds no entry adds no piece.
    if (n == 0) continue;
    QoTList* rows = d.Piece(iv->start, iv->stop);
    if (!rows) break;
    Rows(
        rows, rq->elements, static_cast<int32_t>(n),
        [&](const char* name, int32_t i) {
          const QoTAsEopEntry* en = entries[first + i];
          if (Is(name, "Time")) return times[first + i];
          if (Is(name, "Pole Wander X")) return en->x;
          if (Is(name, "Pole Wander Y")) return en->y;
          return Is(name, "UT1-UTC") ? en->ut1MinusUtc : 0.0;
        },
        err);
  }
  return d.Done();
}

// The names here are the ones the provider table below refers to, so a renamed method has to be
// changed in both places.
constexpr QoTMethod kMethods[] = {
    {"PreGetSvcOldTle", PreGetSvcOldTle, 0},
    {"OldTle", OldTle, 0},
    {"CbAttitude", CbAttitude, 0},
    {"LeapSec", LeapSec, 0},
    {"PNRMatrices", PnrMatrices, 0},
    {"J2000Angles", J2000Angles, 0},
    {"EOPTable", EopTable, 0},
};

}  // namespace

// One record for the whole program, made on first use; it carries the file name and cut-off from
// one request to the next.
QoTRpOldTleCriteria& QoScOldTleCriteria() {
  static QoTRpOldTleCriteria criteria;
  return criteria;
}

// Replaces the callback used when a request is prepared; null turns that step off.
void QoScSetOldTleAsk(QoTScOldTleAsk ask) { g_ask = ask; }

// Also clears the made flag, so the next preparation derives the default file again.
void QoScOldTleCriteriaResetForTest() { QoScOldTleCriteria() = QoTRpOldTleCriteria{}; }

const QoTMethod* QoScReportMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

// Pairs each report title with a method name from kMethods. The table is static, so the returned
// pointer stays valid, and count may be null.
const QoTScReportProvider* QoScReportProviders(int32_t* count) {
  static const QoTScReportProvider kProviders[] = {
      {"Out Of Date TLE", "OldTle", 1},       {"CB Inertial To Fixed Quaternions", "CbAttitude", 2},
      {"Leap Second Database", "LeapSec", 1}, {"Transformation Matrices", "PNRMatrices", 2},
      {"J2000 Angles", "J2000Angles", 2},     {"EOP Table Data", "EOPTable", 2},
  };
  if (count) *count = static_cast<int32_t>(std::size(kProviders));
  return kProviders;
}
