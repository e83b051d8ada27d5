// The frame of the vehicle data providers, the Cartesian providers, and the position,
// heading and relative-motion providers.
#include "objects/vehicles/reports/QoVeRpt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsPosVel.h"
#include "astro/orbits/QoAsConvElm.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtVector.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "time/QoUtInterval.h"

namespace {

// Times closer together than this count as equal, which absorbs rounding at interval ends.
constexpr double kEps = 1e-6;
constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Dimension codes, used as the third value of each element row in the tables below.
enum : int32_t {
  kDist = 0,
  kTime = 2,
  kAngle = 3,
  kVel = 4,
  kRate = 7,
  kAcc = 11,
  kLat = 19,
  kLon = 20
};

// At least one value is allocated even for n = 0, so a null result can only mean that the
// allocation failed. The caller owns the array.
double* Copy(const double* from, int32_t n, QoErr& err) {
  auto* out = static_cast<double*>(QoMMemAllocNoZero(n > 0 ? n : 1, sizeof(double), err));
  if (out && n > 0) std::memcpy(out, from, static_cast<size_t>(n) * sizeof(double));
  return out;
}

}  // namespace

// Chooses the report times of one interval and returns them in an array the caller frees. A given
// step samples the interval; otherwise the ephemeris times inside it are used, or its two ends if
// there are none. With times 0, 60, 120 and 180, the interval 50 to 130 gives 60 and 120, while 70
// to 100 gives 70 and 100. A null interval or count gives null with err at 0.
double* QoVeRptTimeList(const QoTVePath* path, const QoTUtInterval* interval, const double* step,
                        int32_t* count, QoErr& err) {
  err = 0;
  if (count) *count = 0;
  if (!interval || !count) return nullptr;
  const double a = interval->start, b = interval->stop;
  if (step) {
    QoTUtInterval iv{a, b, 0, nullptr};
    return QoUtIntervalSampleTimes(&iv, *step, count, err);
  }
  const int32_t n = path ? path->ephem.count : 0;
  const double* t = path ? path->ephem.times : nullptr;
  if (n > 0 && t) {
    if (std::fabs(a - t[0]) < kEps && std::fabs(b - t[n - 1]) < kEps) {
      *count = n;
      return Copy(t, n, err);
    }
    // A single instant is answered as itself. Between two samples it would otherwise fall through
    // to the two ends and be reported twice.
    if (std::fabs(b - a) < kEps) {
      *count = 1;
      return Copy(&a, 1, err);
    }
    // The first time not before start - eps, found by bisection: long ephemerides are
    // asked for many short intervals.
    const double* first = std::lower_bound(t, t + n, a - kEps);
    int32_t i = static_cast<int32_t>(first - t);
    // k ends one past the last time before the stop, and the test after the loop adds a time equal
    // to the stop within the tolerance. If k still equals i, no ephemeris time lies in the
    // interval.
    int32_t k = i;
    while (k < n && b - t[k] > kEps) ++k;
    if (k < n && std::fabs(b - t[k]) < kEps) ++k;
    if (k > i) {
      *count = k - i;
      return Copy(t + i, k - i, err);
    }
  } else if (std::fabs(b - a) < kEps) {
    *count = 1;
    return Copy(&a, 1, err);
  }
  // Also reached when there is no path or its ephemeris is empty.
  const double ends[2] = {a, b};
  *count = 2;
  return Copy(ends, 2, err);
}

namespace qovr {

// Falls back to the default body for a null vehicle or an ephemeris that names none. The error is
// dropped, so callers test the pointer.
QoTAsCentBody* BodyOf(QoTVehicle* veh) {
  QoErr e = 0;
  return veh && veh->path.ephem.cb ? veh->path.ephem.cb : QoAsCbGetDefault(e);
}

namespace {
// Hands each coordinate system of the body for this element type to visit, until visit returns
// true. The list is deleted before the return, so a visitor must copy whatever it wants to keep;
// stopping uses break so that the deletion still happens.
template <class Visit>
void EachSystem(QoTAsCentBody* cb, int32_t elemType, Visit visit) {
  if (!cb) return;
  QoErr e = 0;
  QoTList* list = QoAsCoordSysListForType(cb, elemType, e);
  if (!list) return;
  QoUtListIterate(list, e);
  while (auto* s = static_cast<QoTAsCoordSys*>(QoUtListNextEntry(list, e)))
    if (visit(*s)) break;
  QoUtListDelete(list, e);
}
}  // namespace

std::vector<std::string> Groups(QoTAsCentBody* cb, int32_t elemType) {
  std::vector<std::string> out;
  EachSystem(cb, elemType, [&](const QoTAsCoordSys& s) {
    if (s.name) out.emplace_back(s.name);
    return false;
  });
  return out;
}

// The pointers in names refer to the strings in groups, so groups must stay alive and unchanged
// until qorp::Describe has returned.
QoWord Describe(QoTVehicle* veh, int32_t elemType, const QoTRpElemDef* defs, size_t n, QoErr& err) {
  const std::vector<std::string> groups = Groups(BodyOf(veh), elemType);
  std::vector<const char*> names;
  for (const std::string& g : groups) names.push_back(g.c_str());
  QoTRpDataResult* a = qorp::Describe(defs, n, names.data(), names.size(), err);
  if (a && !a->head) {
    // A body without a system for the type still answers an (empty) group list.
    a->head = reinterpret_cast<QoWord>(
        QoUtListCreate(QoRpDataGroupFree, QoRpDataGroupCompare, QO_LIST_APPEND, err));
  }
  return reinterpret_cast<QoWord>(a);
}

// Fills the part of the frame that needs no coordinate system and refuses a request that could not
// be sampled. After a true result the ephemeris has at least one time, which the code reading its
// first and last entries relies on.
bool OpenPath(const char* service, const char* path, QoWord data, QoWord arg, Frame& f) {
  f.service = service;
  f.path = path;
  f.veh = reinterpret_cast<QoTVehicle*>(data);
  f.rq = qorp::Req(arg);
  if (!f.veh || !f.rq || !f.rq->elements || !f.rq->intervals) return false;
  const QoTVeEphem& eph = f.veh->path.ephem;
  if (eph.count < 1 || !eph.times || !eph.positions) return false;
  f.cb = eph.cb ? eph.cb : BodyOf(f.veh);
  return f.cb != nullptr;
}

// Completes the frame with the coordinate system the request names as its group; the name must
// match exactly, including case. ofDate starts at 1 and is cleared when the system has an epoch of
// its own. A settable epoch is asked of the object at path, and 0 is used if no answer comes.
bool Open(const char* service, const char* path, QoWord data, QoWord arg, int32_t elemType,
          Frame& f) {
  f.elemType = elemType;
  if (!OpenPath(service, path, data, arg, f) || !f.rq->group) return false;
  bool found = false;
  QoTAsCoordSys sys{};
  EachSystem(f.cb, elemType, [&](const QoTAsCoordSys& s) {
    if (s.name && std::strcmp(s.name, f.rq->group) == 0) {
      sys = s;
      found = true;
    }
    return found;
  });
  if (!found) return false;
  f.code = sys.code;
  f.inertial = sys.inertial;
  f.ofDate = 1;
  if (sys.epochSettable) {
    QoErr e = 0;
    const auto* ep =
        reinterpret_cast<const double*>(ExecFirst(path, QO_UPLOCAL, "GetCrdSysEpoch", 0, e));
    f.epoch = ep ? *ep : 0.0;
    f.ofDate = 0;
  } else if (sys.hasEpoch) {
    f.epoch = sys.epoch;
    f.ofDate = 0;
  }
  return true;
}

// Success is decided by QoVeStateOk instead of a plain test for zero, so every caller accepts the
// same set of codes.
bool State(QoTVehicle* veh, double t, double pos[3], double vel[3]) {
  QoErr e = 0;
  QoVePathGetState(t, &veh->path, pos, vel, e);
  return QoVeStateOk(e);
}

// Takes a body-fixed Cartesian state at t to the frame's element type and system, with the
// reference epoch coming from EpochAt. out needs room for at least six values; the callers here
// pass seven.
bool Convert(const Frame& f, double t, const double pos[3], const double vel[3], double* out) {
  double in[6] = {pos[0], pos[1], pos[2], vel[0], vel[1], vel[2]};
  QoErr e = 0;
  QoAsConvElm(f.cb, QO_AS_ELM_CARTESIAN, QO_AS_CS_FIXED, t, in, f.elemType, f.code, f.EpochAt(t),
              out, e);
  if (e) return false;
  // a conversion that answers success with values it could not form failed all the same
  for (int k = 0; k < 6; ++k)
    if (!std::isfinite(out[k])) return false;
  return true;
}

// Failures are counted by the caller and posted as one message, so a long report does not produce
// a warning per time.
void WarnFailures(const char* service, const char* path, int32_t failed, int32_t total) {
  if (failed <= 0) return;
  QoUtMsgPost(3, 1, 0, 0, __FILE__, __LINE__,
              "%s: %d of %d report times of %s could not be computed; they are reported as NaN",
              service ? service : "", failed, total, path ? path : "");
}

// Builds the answer interval by interval: cut to lo and hi, get the times, call fill once per
// time, then make one row per requested element. fill writes a block of n slots in the order of
// defs and leaves slot 0, the time, alone. When it returns false, the other slots become NaN, so
// rows keep one value per time. user goes to fill unchanged and must outlive this call only.
QoWord Sampled(const Frame& f, double lo, double hi, const QoTRpElemDef* defs, size_t n,
               FillFn fill, void* user, TextFn text, QoErr& err) {
  QoTRpDataBuilder d(err);
  std::vector<double> vals(n * 1);
  std::vector<double> table;
  int32_t failed = 0, total = 0;
  QoErr e = 0;
  QoUtListIterate(f.rq->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(f.rq->intervals, e))) {
    // With lo 0 and hi 100, an interval of 80 to 150 becomes 80 to 100, while 120 to 150 becomes
    // 120 to 100 and is dropped. Touching the span in a single point still counts.
    QoTUtInterval piece{std::max(iv->start, lo), std::min(iv->stop, hi), 0, nullptr};
    if (piece.start > piece.stop) continue;
    int32_t count = 0;
    QoErr te = 0;
    double* times = QoVeRptTimeList(&f.veh->path, &piece, f.rq->step, &count, te);
    // An interval without times is skipped and the remaining ones are still answered; an error
    // from choosing the times is kept for the caller.
    if (!times) {
      if (te) err = te;
      continue;
    }
    QoTList* rows = d.Piece(piece.start, piece.stop);
    if (!rows) {
      // No row owns the times yet, so they have to be released here.
      QoMMemFree(times, te);
      break;
    }
    // Set before the first fill of the interval, so that a filler can tell where the current piece
    // begins.
    f.pieceFirst = count > 0 ? times[0] : piece.start;
    // the values of every time first, one block of n per time
    table.assign(static_cast<size_t>(count) * n, 0.0);
    for (int32_t i = 0; i < count; ++i) {
      // Slot k of time i is table[i * n + k]: with n = 4, slot 3 of time 2 is entry 11. The
      // pointer holds because the table is not resized while it is being filled.
      double* v = &table[static_cast<size_t>(i) * n];
      ++total;
      if (!fill(f, times[i], v, user)) {
        ++failed;
        // Starts at 1 because the time itself is known; a failed row of values still shows when it
        // belongs.
        for (size_t k = 1; k < n; ++k) v[k] = kNaN;
      }
    }
    bool timeTaken = false;
    QoErr ie = 0;
    // Rows follow the order of the request. A name missing from defs leaves k at n and still gets
    // a row, filled with zeros.
    QoUtListIterate(f.rq->elements, ie);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(f.rq->elements, ie))) {
      size_t k = 0;
      while (k < n && !qorp::Is(defs[k].name, name)) ++k;
      if (k < n && defs[k].dataType == QO_RP_TEXT && text) {
        std::vector<std::string> texts(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) texts[i] = text(table[static_cast<size_t>(i) * n + k]);
        qorp::TextRow(rows, name, texts, err);
        continue;
      }
      if (k == 0 && !timeTaken) {
        // the first Time row takes the array itself
        QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, 0, err);
        if (!r) break;
        // Whatever the new row holds is released before times takes its place. From here the row
        // owns the array: a further Time row copies from it, and the release after the loop is
        // skipped.
        QoMMemFree(r->values, ie);
        r->values = times;
        r->count = count;
        timeTaken = true;
        QoUtListAddEntry(r, rows, ie);
        continue;
      }
      QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, count, err);
      if (!r) break;
      auto* out = static_cast<double*>(r->values);
      for (int32_t i = 0; i < count; ++i)
        out[i] = k == 0 ? times[i] : k < n ? table[static_cast<size_t>(i) * n + k] : 0.0;
      QoUtListAddEntry(r, rows, ie);
    }
    // Still ours if no row took it, for instance when Time was not requested.
    if (!timeTaken) QoMMemFree(times, te);
  }
  WarnFailures(f.service, f.path, failed, total);
  return d.Done();
}

// Needs a frame that OpenPath accepted, since the first and last ephemeris times are read without
// another test.
QoWord SampledOverSpan(const Frame& f, const QoTRpElemDef* defs, size_t n, FillFn fill, void* user,
                       TextFn text, QoErr& err) {
  const QoTVeEphem& eph = f.veh->path.ephem;
  return Sampled(f, eph.times[0], eph.times[eph.count - 1], defs, n, fill, user, text, err);
}

// Common course of a provider. Without wantData it only describes groups and elements, which needs
// no ephemeris; otherwise it opens the frame and samples the whole ephemeris span. A request that
// cannot be opened gives 0 with err still 0, so it looks like no data and not like an error.
QoWord Provide(const char* service, const char* path, QoWord data, QoWord arg, int32_t elemType,
               const QoTRpElemDef* defs, size_t n, FillFn fill, void* user, TextFn text,
               QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(reinterpret_cast<QoTVehicle*>(data), elemType, defs, n, err);
  Frame f;
  if (!Open(service, path, data, arg, elemType, f)) return 0;
  return SampledOverSpan(f, defs, n, fill, user, text, err);
}

}  // namespace qovr

namespace {

using qovr::Frame;
using ElemDef = QoTRpElemDef;

// Names are compared with qorp::Is, as in Sampled, so both agree on which elements were asked for.
// List positions count from 1.
bool Wanted(const Frame& f, const char* name) {
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(f.rq->elements, e);
  for (int32_t i = 1; i <= n; ++i)
    if (qorp::Is(static_cast<const char*>(QoUtListGetNthEntry(i, f.rq->elements, e)), name))
      return true;
  return false;
}

// The row count is deduced from the table itself, so the two cannot disagree.
template <size_t N>
QoWord Provider(const char* service, const char* path, QoWord data, QoWord arg, int32_t type,
                const ElemDef (&defs)[N], qovr::FillFn fill, void* user, QoErr& err) {
  return qovr::Provide(service, path, data, arg, type, defs, N, fill, user, nullptr, err);
}

// ---- Cartesian
constexpr ElemDef kCartPos[] = {
    {"Time", 1, kTime, 0}, {"x", 0, kDist, 0}, {"y", 0, kDist, 0}, {"z", 0, kDist, 0}};
// The order of the rows is the order of the filler's slots: v[1] to v[3] are x, y and z, and v[4]
// is speed. Moving a row means changing the filler too.
constexpr ElemDef kCartVel[] = {{"Time", 1, kTime, 0},
                                {"x", 0, kVel, 0, "vx"},
                                {"y", 0, kVel, 0, "vy"},
                                {"z", 0, kVel, 0, "vz"},
                                {"speed", 0, kVel, 0}};
constexpr ElemDef kCartAcc[] = {{"Time", 1, kTime, 0},
                                {"x", 0, kAcc, 0, "ax"},
                                {"y", 0, kAcc, 0, "ay"},
                                {"z", 0, kAcc, 0, "az"}};

// Copies count converted values, beginning at out[first], to the slots after the time. For a
// velocity, first 3 and count 3 put out[3] to out[5] into v[1] to v[3]. first + count must not
// exceed 6, the number of values Convert fills and checks.
bool FillConverted(const Frame& f, double t, double* v, int32_t first, int32_t count) {
  double p[3], w[3], out[7];
  if (!qovr::State(f.veh, t, p, w) || !qovr::Convert(f, t, p, w, out)) return false;
  for (int32_t k = 0; k < count; ++k) v[1 + k] = out[first + k];
  return true;
}

QoWord CartPos(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Provider(
      "CartPos", path, data, arg, QO_AS_ELM_CARTESIAN, kCartPos,
      [](const Frame& f, double t, double* v, void*) { return FillConverted(f, t, v, 0, 3); },
      nullptr, err);
}

QoWord CartVel(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Provider(
      "CartVel", path, data, arg, QO_AS_ELM_CARTESIAN, kCartVel,
      [](const Frame& f, double t, double* v, void*) {
        if (!FillConverted(f, t, v, 3, 3)) return false;
        // Taken from the converted components, so it is the speed relative to the chosen system.
        v[4] = std::sqrt(v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
        return true;
      },
      nullptr, err);
}

// The ephemeris converted once per request, and the interpolation index carried along.
struct AccTable {
  // Three values per sample, so sample i starts at 3 * i. times is borrowed from the ephemeris and
  // must not be freed here.
  std::vector<double> pos, vel;
  const double* times = nullptr;
  int32_t count = 0;
  int32_t index = 0;
  int32_t order = 4;
  bool ok = true;
};

// Acceleration comes from interpolating a table, so the whole ephemeris is converted to the chosen
// system before sampling begins. The order of describe, open and sample matches Provide. tab can
// live on the stack because Sampled has finished with it on return.
QoWord CartAcc(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!rq->wantData)
    return qovr::Describe(veh, QO_AS_ELM_CARTESIAN, kCartAcc, std::size(kCartAcc), err);
  Frame f;
  if (!qovr::Open("CartAcc", path, data, arg, QO_AS_ELM_CARTESIAN, f) || !rq->intervals) return 0;
  const QoTVeEphem& eph = veh->path.ephem;
  AccTable tab;
  tab.times = eph.times;
  tab.count = eph.count;
  QoErr e = 0;
  // More than one element set lowers the order to 1. Order n needs n + 1 samples, so the next line
  // also caps it: 3 samples give order 2. A single sample keeps order 1, which the filler never
  // gets to use.
  tab.order = QoUtListNumEntries(veh->path.elemSets, e) > 1 ? 1 : 4;
  if (tab.order > eph.count - 1) tab.order = eph.count > 1 ? eph.count - 1 : 1;
  tab.pos.resize(3 * static_cast<size_t>(eph.count));
  tab.vel.resize(3 * static_cast<size_t>(eph.count));
  int32_t failedSamples = 0;
  for (int32_t i = 0; i < eph.count; ++i) {
    double out[7];
    const double zero[3] = {0, 0, 0};
    const double* v = eph.velocities ? &eph.velocities[3 * i] : zero;
    if (qovr::Convert(f, eph.times[i], &eph.positions[3 * i], v, out)) {
      std::memcpy(&tab.pos[3 * i], out, 3 * sizeof(double));
      std::memcpy(&tab.vel[3 * i], out + 3, 3 * sizeof(double));
    } else {
      ++failedSamples;
      // NaN marks a sample that could not be converted. Interpolating across it then fails the
      // finite test in the filler, where a zero would have passed as a real value.
      for (int k = 0; k < 3; ++k) tab.pos[3 * i + k] = tab.vel[3 * i + k] = kNaN;
    }
  }
  if (failedSamples) qovr::WarnFailures("CartAcc", path, failedSamples, eph.count);
  return qovr::Sampled(
      f, eph.times[0], eph.times[eph.count - 1], kCartAcc, std::size(kCartAcc),
      [](const Frame&, double t, double* v, void* user) {
        auto* tb = static_cast<AccTable*>(user);
        double p[3], w[3], a[3];
        QoErr ie = 0;
        if (tb->count < 2) {
          v[1] = v[2] = v[3] = 0.0;  // one sample: no change to differentiate
          return true;
        }
        tb->index = QoAsPosVelAccInterp(t, tb->times, tb->pos.data(), tb->vel.data(), nullptr,
                                        tb->count, tb->index, tb->order, p, w, a, ie);
        // A time reported as before or after the table is not a failure by itself; its values
        // still have to pass the finite test below.
        if (ie && ie != QO_AS_ERR_BEFORE_TABLE && ie != QO_AS_ERR_AFTER_TABLE) return false;
        // The index is the starting point of the next lookup, so a negative one is put back to the
        // start of the table.
        if (tb->index < 0) tb->index = 0;
        v[1] = a[0], v[2] = a[1], v[3] = a[2];
        return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
      },
      &tab, nullptr, err);
}

// ---- LLR, LLA
constexpr ElemDef kLlr[] = {{"Time", 1, kTime, 0},     {"Lat", 0, kLat, 0},
                            {"Lon", 0, kLon, 0},       {"Rad", 0, kDist, 0},
                            {"Lat Rate", 0, kRate, 0}, {"Lon Rate", 0, kRate, 0},
                            {"Rad Rate", 0, kVel, 0}};
constexpr ElemDef kLla[] = {{"Time", 1, kTime, 0},     {"Lat", 0, kLat, 0},
                            {"Lon", 0, kLon, 0},       {"Alt", 0, kDist, 0},
                            {"Lat Rate", 0, kRate, 0}, {"Lon Rate", 0, kRate, 0},
                            {"Alt Rate", 0, kVel, 0}};

// All six converted values are wanted here: three coordinates, then their rates, in the order of
// kLlr.
QoWord LLRState(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Provider(
      "LLRState", path, data, arg, QO_AS_ELM_LLR, kLlr,
      [](const Frame& f, double t, double* v, void*) { return FillConverted(f, t, v, 0, 6); },
      nullptr, err);
}

QoWord LLAState(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Provider(
      "LLAState", path, data, arg, QO_AS_ELM_GEODETIC, kLla,
      [](const Frame& f, double t, double* v, void*) {
        // The frame is const and shared by all samples, so the change is made on a copy.
        Frame g = f;
        g.ofDate = 1;  // never inertial: always the report time
        return FillConverted(g, t, v, 0, 6);
      },
      nullptr, err);
}

// ---- Heading
constexpr ElemDef kHeading[] = {{"Time", 1, kTime, 0},
                                {"Azimuth", 0, kAngle, 0},
                                {"Elevation", 0, kAngle, 0},
                                {"Horiz Rate", 0, kVel, 0},
                                {"Velocity", 0, kVel, 0}};

struct HeadingWants {
  bool azimuth, elevation, horizontal;
};

// Turns the body-fixed velocity into north, east and down axes at the vehicle's position, so
// direction and speed are relative to the rotating body. The geodetic conversion serves only to
// get the latitude and longitude for that rotation.
QoWord Heading(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!rq->wantData)
    return qovr::Describe(veh, QO_AS_ELM_GEODETIC, kHeading, std::size(kHeading), err);
  Frame f;
  if (!qovr::Open("Heading", path, data, arg, QO_AS_ELM_GEODETIC, f) || !rq->intervals) return 0;
  f.ofDate = 1;
  // Looked up once per request instead of at each time. A column that is not wanted stays 0 and
  // never shows, since Sampled makes rows only for requested names.
  HeadingWants w{Wanted(f, "Azimuth"), Wanted(f, "Elevation"), Wanted(f, "Horiz Rate")};
  const QoTVeEphem& eph = veh->path.ephem;
  return qovr::Sampled(
      f, eph.times[0], eph.times[eph.count - 1], kHeading, std::size(kHeading),
      [](const Frame& fr, double t, double* v, void* user) {
        const auto* want = static_cast<const HeadingWants*>(user);
        double p[3], vel[3], lla[7];
        if (!qovr::State(fr.veh, t, p, vel) || !qovr::Convert(fr, t, p, vel, lla)) return false;
        double m[9];
        QoErr e = 0;
        QoAsCbLclTopoMtx(fr.cb, lla[0], lla[1], m, e);
        if (e) return false;
        double ned[3];
        QoUtMatVecMult(m, vel, ned, e);
        const double speed = std::sqrt(ned[0] * ned[0] + ned[1] * ned[1] + ned[2] * ned[2]);
        v[4] = speed;
        if (want->azimuth) {
          QoErr ae = 0;
          // The arc tangent of east over north lies between -pi and pi, and negative angles get a
          // full turn added. Due west, with north 0 and east -1, gives -pi/2 and is reported as 3
          // pi/2.
          double az = std::fmod(QoUtSafeAtan2(ned[1], ned[0], ae), kTwoPi);
          if (az < 0) az += kTwoPi;
          v[1] = az;
        }
        if (want->elevation) {
          QoErr ae = 0;
          // The third axis points down, so the sign is turned to make climbing positive: ned of 3,
          // 0, -4 has speed 5 and gives asin(0.8), about 0.927. At a speed of 0.001 or less the
          // direction means nothing and the division could fail, so 0 is given.
          v[2] = speed <= 0.001 ? 0.0 : QoUtSafeAsin(-ned[2] / speed, ae);
        }
        if (want->horizontal) v[3] = std::sqrt(ned[0] * ned[0] + ned[1] * ned[1]);
        return true;
      },
      &w, nullptr, err);
}

// ---- RIC
constexpr ElemDef kRic[] = {
    {"Time", 1, kTime, 23},         {"Radial", 0, kDist, 23},          {"In-Track", 0, kDist, 23},
    {"Cross-Track", 0, kDist, 23},  {"Range", 0, kDist, 23},           {"Radial Rate", 0, kVel, 23},
    {"In-Track Rate", 0, kVel, 23}, {"Cross-Track Rate", 0, kVel, 23}, {"Range Rate", 0, kVel, 23}};

// The request's second object as a vehicle record, or none: another kind of record, or a
// path, is no reference.
QoTVehicle* RicReference(const QoTRpDataRequest* rq) {
  const QoWord rec = QoRpSecondRecord(rq->second);
  if (!rec) return nullptr;
  QoErr e = 0;
  char* owner = QoUtGetInstPath(rec, e);
  if (!owner) return nullptr;
  e = 0;
  const char* cls = QoUtGetClassName(owner, e);
  // Settled before owner is released, because the class name was obtained from it.
  const bool vehicle = !e && cls && QoVeClassTypeOf(cls) >= 0;
  QoMMemFree(owner, e);
  return vehicle ? reinterpret_cast<QoTVehicle*>(rec) : nullptr;
}

struct RicUser {
  QoTVehicle* ref;
};

bool Inertial(const Frame& f, QoTVehicle* veh, double t, double r[3], double v[3]) {
  double p[3], w[3];
  if (!qovr::State(veh, t, p, w)) return false;
  QoErr e = 0;
  QoAsCbFixedToInertial1Pt(f.cb, p, w, t, r, v, e);
  return e == 0;
}

// Gives the second object's position and motion relative to this vehicle, in the radial, in-track
// and cross-track axes of this vehicle's orbit. Without a second vehicle there is nothing to
// relate to, and the answer is 0 with no error.
QoWord Ric(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!rq->wantData) return qovr::Describe(veh, QO_AS_ELM_GEODETIC, kRic, std::size(kRic), err);
  Frame f;
  if (!qovr::Open("Ric", path, data, arg, QO_AS_ELM_GEODETIC, f) || !rq->intervals) return 0;
  RicUser u{RicReference(rq)};
  if (!u.ref) return 0;
  const QoTVeEphem& own = veh->path.ephem;
  const QoTVeEphem& ref = u.ref->path.ephem;
  if (ref.count < 1 || !ref.times) return 0;
  // Both vehicles need a state at each report time, so only the common span is sampled: 0 to 100
  // and 40 to 150 leave 40 to 100.
  const double lo = std::max(own.times[0], ref.times[0]);
  const double hi = std::min(own.times[own.count - 1], ref.times[ref.count - 1]);
  if (lo > hi) return 0;
  return qovr::Sampled(
      f, lo, hi, kRic, std::size(kRic),
      [](const Frame& fr, double t, double* v, void* user) {
        auto* us = static_cast<RicUser*>(user);
        double ro[3], vo[3], rr[3], vr[3];
        if (!Inertial(fr, fr.veh, t, ro, vo) || !Inertial(fr, us->ref, t, rr, vr)) return false;
        double m[9];
        QoErr e = 0;
        // The matrix takes inertial vectors to the local-vertical axes of this vehicle: x along
        // track, y against the orbit normal, z towards the body.
        QoAsInertialToLvlhMtx(ro, vo, m, e);
        if (e) return false;
        const double r2 = ro[0] * ro[0] + ro[1] * ro[1] + ro[2] * ro[2];
        double h[3], om[3], wo[3], wr[3];
        QoUtVecCross(ro, vo, h, e);
        // h / r2 is the angular velocity at which those axes turn. Removing it from both
        // velocities means that a reference holding its place in the axes shows zero rates.
        for (int k = 0; k < 3; ++k) om[k] = h[k] / r2;
        QoAsInertialToFixedRates(ro, vo, nullptr, om, nullptr, wo, nullptr, e);
        QoAsInertialToFixedRates(rr, vr, nullptr, om, nullptr, wr, nullptr, e);
        if (e) return false;
        double dr[3], dw[3], p[3], q[3];
        for (int k = 0; k < 3; ++k) dr[k] = rr[k] - ro[k], dw[k] = wr[k] - wo[k];
        QoUtMatVecMult(m, dr, p, e);
        QoUtMatVecMult(m, dw, q, e);
        // z points down and y against the normal, so radial and cross-track change sign while
        // in-track is x as it stands. A reference 100 m straight above has p[2] = -100 and a
        // Radial of 100. The rates below follow the same pattern.
        v[1] = -p[2];
        v[2] = p[0];
        v[3] = -p[1];
        v[4] = std::sqrt(dr[0] * dr[0] + dr[1] * dr[1] + dr[2] * dr[2]);
        v[5] = -q[2];
        v[6] = q[0];
        v[7] = -q[1];
        v[8] = std::sqrt(dw[0] * dw[0] + dw[1] * dw[1] + dw[2] * dw[2]);
        return true;
      },
      &u, nullptr, err);
}

// Null until QoVeSetRicAsk provides a function; until then PreGetSvcRic leaves requests as they
// are.
QoTVeRicAsk g_ricAsk = nullptr;

// Release function for data the request only borrows: the record belongs to the vehicle and has to
// survive the request.
void RicNoFree(void*, QoErr& err) { err = 0; }

// Before a "Ric" request: the chosen reference vehicle's record becomes the request's data,
// which the report hands the provider as its second object.
QoWord PreGetSvcRic(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<QoTRpSvcRequest*>(arg);
  if (!rq || !path || !g_ricAsk) return 0;
  const std::vector<std::string> others = QoVeRicCandidates(path);
  if (others.empty()) return 0;
  const int32_t i = g_ricAsk(path, others);
  // The answer is a position in others. Anything outside it counts as no choice, and the request
  // keeps the data it had.
  if (i < 0 || i >= static_cast<int32_t>(others.size())) return 0;
  QoErr e = 0;
  const QoWord rec = QoUtGetInstData(others[static_cast<size_t>(i)].c_str(), e);
  if (e || !rec) return 0;
  // The old data is released with its own function before both fields are replaced together.
  // Keeping the old function would apply it to the vehicle's record later.
  if (rq->data && rq->freeData) rq->freeData(rq->data, e);
  rq->data = reinterpret_cast<void*>(rec);
  rq->freeData = RicNoFree;
  return 0;
}

}  // namespace

// One function serves all requests; passing null turns the question off.
void QoVeSetRicAsk(QoTVeRicAsk ask) { g_ricAsk = ask; }

// Collects the full paths of the vehicles below the root, class by class. The vehicle itself is
// left out by comparing text, so path must be spelled the way the paths are put together here.
std::vector<std::string> QoVeRicCandidates(const char* path) {
  std::vector<std::string> out;
  if (!path) return out;
  QoErr e = 0;
  char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
  std::string at;
  if (!e && root) {
    at = root;
  } else {
    // vehicles sit right below the scenario: <root>/<class>/<name>
    at = path;
    // Cuts off two levels, the name and the class: /A/S/Satellite/One becomes /A/S. A path with
    // too few slashes stops the loop early.
    for (int k = 0; k < 2 && at.rfind('/') != std::string::npos; ++k) at.resize(at.rfind('/'));
  }
  // Released even if the call also reported an error; at already holds its own copy.
  if (root) QoMMemFree(root, e);
  int32_t nc = 0;
  e = 0;
  char** classes = QoUtGetChildClassNames(at.c_str(), &nc, e);
  for (int32_t c = 0; classes && c < nc; ++c) {
    if (QoVeClassTypeOf(classes[c]) < 0) continue;
    const std::string slot = at + "/" + classes[c];
    int32_t ni = 0;
    QoErr ie = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &ni, ie);
    for (int32_t i = 0; names && i < ni; ++i) {
      const std::string p = slot + "/" + names[i];
      if (p != path) out.push_back(p);
    }
    if (names) QoUtFreeNames(names, ni);
  }
  if (classes) QoUtFreeNames(classes, nc);
  return out;
}

// The handlers of this file, in the order of the tables.
const QoTMethod* QoVeRptFrameMethods(int32_t* count);
// The table is static, so the returned pointer stays valid and is not to be freed. count may be
// null.
const QoTMethod* QoVeRptFrameMethods(int32_t* count) {
  static const QoTMethod m[] = {
      {"CartPos", CartPos, 0}, {"CartVel", CartVel, 0},           {"CartAcc", CartAcc, 0},
      {"Heading", Heading, 0}, {"LLRState", LLRState, 0},         {"LLAState", LLAState, 0},
      {"Ric", Ric, 0},         {"PreGetSvcRic", PreGetSvcRic, 0},
  };
  if (count) *count = static_cast<int32_t>(std::size(m));
  return m;
}
