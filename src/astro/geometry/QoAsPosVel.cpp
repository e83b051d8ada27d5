/*
 * Answers the state at a given time from tables of samples, with times ascending and three doubles
 * to a position, velocity or acceleration row. A Lagrange query takes its settings from the
 * environment once, locates the time in the table, then either copies a row or interpolates over a
 * window of neighbouring samples. Cutting out a time interval uses that same query for its two
 * ends. The linear interpolation and the lookup by point use neither the settings nor the window.
 * An interpolator can set a soft error for a time outside the table and still fill its outputs, so
 * a nonzero error does not mean there is no state.
 */
#include "astro/geometry/QoAsPosVel.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/geometry/QoAsGeomErrors.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtInterp.h"

namespace {

constexpr char kSource[] = "QoAsPosVel";

// An empty optional stands for both an unset and a refused variable. Without order the caller's
// order holds; without extrapolate a time outside the table gets the end sample.
struct Settings {
  std::atomic<bool> read{false};  // worker threads interpolate too: the first read is shared
  std::optional<int32_t> order;
  std::optional<double> extrapolate;
};

// Only a positive integer replaces the callers' orders: anything else would silently turn
// every interpolation into a copy of the nearest sample.
std::optional<int32_t> ReadOrder(const char* v) {
  if (!v) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long n = std::strtol(v, &end, 10);
  // strtol reports overflow through errno, and the INT32_MAX test catches what fits a 64-bit long
  // but not the result. Trailing blanks pass, so "7 " gives 7, while "7x" and "0" are refused.
  if (end == v || errno || n < 1 || n > INT32_MAX) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return std::nullopt;
  return static_cast<int32_t>(n);
}

// Only a finite number of seconds at or above 0 is a limit: a negative one would answer
// states from inside the table, nan or inf would extrapolate without end.
std::optional<double> ReadLimit(const char* v) {
  if (!v) return std::nullopt;
  char* end = nullptr;
  const double x = std::strtod(v, &end);
  // strtod accepts "inf" and "nan" and turns an overflowing number into infinity; the finite test
  // stops all three.
  if (end == v || !std::isfinite(x) || x < 0) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return std::nullopt;
  return x;
}

void Refused(const char* name, const char* value, const char* what) {
  QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kSource, __LINE__, "%s=\"%s\" is not %s; it is not used.",
              name, value, what);
}

// One lock serves both Settings objects. As a local static it is constructed on first use,
// whatever the order of static initialization.
std::mutex& EnvLock() {
  static std::mutex m;
  return m;
}

// Double-checked read: the acquire load pairs with the release store at the end, so a thread that
// sees read as true also sees the finished optionals. The second test, under the lock, keeps a
// thread that waited from reading and warning again. Later changes to the environment go unnoticed
// until Forget.
void ReadEnv(Settings& s) {
  if (s.read.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(EnvLock());
  if (s.read.load(std::memory_order_relaxed)) return;
  const char* order = std::getenv("POSVELINTERP");
  s.order = ReadOrder(order);
  if (order && !s.order) Refused("POSVELINTERP", order, "a positive whole number");
  const char* limit = std::getenv("POSVELEXTRAP");
  s.extrapolate = ReadLimit(limit);
  if (limit && !s.extrapolate) Refused("POSVELEXTRAP", limit, "a number of seconds at or above 0");
  s.read.store(true, std::memory_order_release);
}

// Interpolators use the optionals without the lock, so nothing may be interpolating while this
// runs.
void Forget(Settings& s) {
  std::lock_guard<std::mutex> lock(EnvLock());
  s.order.reset();
  s.extrapolate.reset();
  s.read.store(false, std::memory_order_release);
}

// Each interpolator reads the environment on its own first call.
Settings g_interpEnv, g_accEnv;

// A null table or output is skipped, which lets callers ask for positions or velocities alone. The
// index is widened before the multiplication so that large tables do not overflow 32 bits.
void Copy3(const double* table, int32_t i, double* out) {
  if (table && out) std::memcpy(out, table + 3 * static_cast<size_t>(i), 3 * sizeof(double));
}

const double* Row(const double* table, int32_t i) { return table + 3 * static_cast<size_t>(i); }

// Returns true when the call must stop, with the error posted under the caller's line. Either
// positions or velocities are enough.
bool MissingInput(const double* times, const double* pos, const double* vel, int32_t count,
                  int line, QoErr& err) {
  if (times && (pos || vel) && count > 0) return false;
  QoErr e;
  QoUtErrorPost(QO_AS_ERR_NULL_ARG, kSource, line, 0, e);
  err = QO_AS_ERR_NULL_ARG;
  return true;
}

// Window of `order` + 1 samples around sample i; the order is lowered when the table is short.
int32_t WindowStart(int32_t i, int32_t count, int32_t* order) {
  const int32_t last = count - 1;
  if (count == 2) {
    *order = 1;
    return 0;
  }
  // Too few samples for the order: all of them are used, so 5 samples with order 7 give order 4.
  if (count < *order + 1) *order = last;
  int32_t s = i - *order / 2;
  if (s < 0) s = 0;
  // Near the end the window slides back to keep its full width. With 10 samples, order 5 and i =
  // 8, the start 6 would need sample 11, so it becomes 4 and the window covers samples 4 to 9.
  if (s + *order > last) s = count - *order - 1;
  return s;
}

// Where a time falls in the table.
struct Found {
  // Inside the table this is the sample at or before the time; outside it is the first or last
  // sample.
  int32_t index = 0;
  bool copy = false;  // exact hit, or an end sample answered as it stands
  double t = 0.0;     // time to evaluate at (moved to the extrapolation limit)
  QoErr soft = 0;     // 1021/1022
};

// The cached index is only a hint that saves the search; it affects speed, not correctness, as
// long as the times ascend.
Found Locate(double t, const double* times, int32_t count, int32_t cached, const Settings& env) {
  Found f;
  f.t = t;
  const int32_t last = count - 1;
  // The ends: an exact hit, a copy with the soft error, or an extrapolation within the limit.
  auto atEnd = [&](int32_t i, double edge, QoErr soft) {
    f.index = i;
    if (t == edge || count == 1 || !env.extrapolate) {
      f.copy = true;
      f.t = edge;
      if (t != edge) f.soft = soft;
      return;
    }
    // Within the limit the time stays as asked and no error is set. Beyond it the time is pulled
    // back: with a limit of 10 and a last sample at 100, a query at 125 is evaluated at 110 and
    // carries the soft error.
    const double limit = *env.extrapolate;
    if (soft == QO_AS_ERR_BEFORE_TABLE && edge - t > limit) {
      f.t = edge - limit;
      f.soft = soft;
    }
    if (soft == QO_AS_ERR_AFTER_TABLE && t - edge > limit) {
      f.t = edge + limit;
      f.soft = soft;
    }
  };
  if (count == 1) {
    f.index = 0;
    f.copy = true;
    f.t = times[0];
    if (t < times[0]) f.soft = QO_AS_ERR_BEFORE_TABLE;
    if (t > times[0]) f.soft = QO_AS_ERR_AFTER_TABLE;
    return f;
  }
  if (t <= times[0]) {
    atEnd(0, times[0], QO_AS_ERR_BEFORE_TABLE);
    return f;
  }
  if (t >= times[last]) {
    atEnd(last, times[last], QO_AS_ERR_AFTER_TABLE);
    return f;
  }
  int32_t c = cached;
  // A hint out of range falls back to 0, and the last index steps back by one so that times[c + 1]
  // exists.
  if (c < 0 || c > last) c = 0;
  if (c == last) c = last - 1;
  if (times[c] <= t && t < times[c + 1]) {
    f.index = c;
    f.copy = t == times[c];
    return f;
  }
  // Queries that move forward in time often cross into the next segment, so it is tried before
  // searching.
  if (c + 2 <= last && times[c + 1] <= t && t < times[c + 2]) {
    f.index = c + 1;
    f.copy = t == times[c + 1];
    return f;
  }
  // Bisection keeps times[lo] < t < times[hi]; both table ends were dealt with above, so this
  // holds from the start. It stops when lo and hi are neighbours.
  int32_t lo = t > times[c + 1] ? c + 1 : 0, hi = last;
  while (lo < hi - 1) {
    int32_t mid = (lo + hi) / 2;
    if (t > times[mid]) {
      lo = mid;
    } else if (t < times[mid]) {
      hi = mid;
    } else {
      f.index = mid;
      f.copy = true;
      return f;
    }
  }
  f.index = lo;
  return f;
}

// The environment wins over the caller, and the floor of 1 makes an order of zero or less linear.
int32_t EffectiveOrder(int32_t order, const Settings& env) {
  if (env.order) order = *env.order;
  return order < 1 ? 1 : order;
}

// Lagrange over the window of both tables; the weights of the positions serve the velocities.
void Evaluate(double t, const double* times, const double* pos, const double* vel, int32_t s,
              int32_t order, double* posOut, double* velOut, QoErr& err) {
  // The flag before the output asks the interpolator for fresh weights. Velocities may reuse them
  // only if positions were really evaluated just before, at the same time and window.
  bool computed = false;
  if (pos && posOut) {
    QoErr e = 0;
    QoUtInterpLagrange(t, times + s, Row(pos, s), order, 3, 1, posOut, e);
    if (e) err = e;
    computed = true;
  }
  if (vel && velOut) {
    QoErr e = 0;
    QoUtInterpLagrange(t, times + s, Row(vel, s), order, 3, computed ? 0 : 1, velOut, e);
    if (e) err = e;
  }
}

// Keeps an earlier soft error unless the interpolator reports one of its own, which then replaces
// it.
void Keep(QoErr e, QoErr& err) {
  if (e) err = e;
}

}  // namespace

void QoAsPosVelResetForTest() {
  Forget(g_interpEnv);
  Forget(g_accEnv);
}

// Calling this ahead of the work puts the environment reads and any warnings here, and later
// queries skip the lock.
void QoAsPosVelReadSettings() {
  ReadEnv(g_interpEnv);
  ReadEnv(g_accEnv);
}

// The returned index can be passed as cached in the next call, which makes steps through ascending
// times cheap.
int32_t QoAsPosVelInterp(double t, const double* times, const double* pos, const double* vel,
                         int32_t count, int32_t cached, int32_t order, double* posOut,
                         double* velOut, QoErr& err) {
  err = 0;
  if (MissingInput(times, pos, vel, count, __LINE__, err)) return 0;
  ReadEnv(g_interpEnv);
  order = EffectiveOrder(order, g_interpEnv);
  const Found f = Locate(t, times, count, cached, g_interpEnv);
  err = f.soft;
  if (f.copy) {
    Copy3(pos, f.index, posOut);
    Copy3(vel, f.index, velOut);
    return f.index;
  }
  int32_t n = order;
  int32_t s = WindowStart(f.index, count, &n);
  Evaluate(f.t, times, pos, vel, s, n, posOut, velOut, err);
  return f.index;
}

// Reports the window QoAsPosVelInterp would use, under the same settings. The copy flag is also
// true when the time was moved to the extrapolation limit, so false means a plain evaluation at t
// itself. Missing input gives copy with an empty window.
int32_t QoAsPosVelWindow(double t, const double* times, int32_t count, int32_t cached,
                         int32_t order, int32_t* first, int32_t* used, bool* copy) {
  *first = 0, *used = 0, *copy = true;
  if (!times || count <= 0) return 0;
  ReadEnv(g_interpEnv);
  order = EffectiveOrder(order, g_interpEnv);
  const Found f = Locate(t, times, count, cached, g_interpEnv);
  *copy = f.copy || f.t != t || f.soft != 0;
  int32_t n = order;
  *first = WindowStart(f.index, count, &n);
  *used = n;
  return f.index;
}

int32_t QoAsPosVelAccInterp(double t, const double* times, const double* pos, const double* vel,
                            const double* acc, int32_t count, int32_t cached, int32_t order,
                            double* posOut, double* velOut, double* accOut, QoErr& err) {
  err = 0;
  if (MissingInput(times, pos, vel, count, __LINE__, err)) return 0;
  ReadEnv(g_accEnv);
  order = EffectiveOrder(order, g_accEnv);
  const Found f = Locate(t, times, count, cached, g_accEnv);
  err = f.soft;
  // A quantity that is wanted but has no table is derived: velocity from positions, acceleration
  // from velocities if given, otherwise as the second derivative of positions. This rules out the
  // plain copy even on an exact hit.
  const bool deriveVel = velOut && !vel;
  const bool deriveAcc = accOut && !acc;
  if (f.copy && !deriveVel && !deriveAcc) {
    Copy3(pos, f.index, posOut);
    Copy3(vel, f.index, velOut);
    Copy3(acc, f.index, accOut);
    return f.index;
  }
  // A derivative at an end copy is taken at the end sample itself, so that the answer stays
  // the end sample's state rather than an unlimited extrapolation.
  int32_t n = order;
  const int32_t s = WindowStart(f.index, count, &n);
  const double* ts = times + s;
  double p[3], v[3], a[3];
  // The derivative routine yields several results at once, so outputs the caller left null go to
  // scratch arrays.
  double* po = posOut ? posOut : p;
  double* vo = velOut ? velOut : v;
  double* ao = accOut ? accOut : a;
  QoErr e = 0;
  if (!deriveVel && !deriveAcc) {
    // The first table evaluated computes the weights, and the others share them.
    bool computed = false;
    for (auto [table, out] :
         {std::pair{pos, posOut}, std::pair{vel, velOut}, std::pair{acc, accOut}}) {
      if (!table || !out) continue;
      QoUtInterpLagrange(f.t, ts, Row(table, s), n, 3, computed ? 0 : 1, out, e);
      Keep(e, err);
      computed = true;
    }
  } else if (!vel) {
    // positions carry the velocity (and the acceleration when there is no table of it)
    QoUtInterpLagrangeDeriv(f.t, ts, Row(pos, s), n, 3, 1, po, vo, deriveAcc ? ao : nullptr, e);
    Keep(e, err);
    if (accOut && acc) {
      QoUtInterpLagrange(f.t, ts, Row(acc, s), n, 3, 1, accOut, e);
      Keep(e, err);
    }
  } else {
    // velocities given, acceleration derived from them
    if (pos && posOut) {
      QoUtInterpLagrange(f.t, ts, Row(pos, s), n, 3, 1, posOut, e);
      Keep(e, err);
    }
    QoUtInterpLagrangeDeriv(f.t, ts, Row(vel, s), n, 3, 1, vo, ao, nullptr, e);
    Keep(e, err);
  }
  return f.index;
}

// The result is the state at the start, the table samples strictly between, and the state at the
// stop. An interval reaching past the table is cut to its ends; one wholly outside is an error.
void QoAsPosVelExtract(const double* interval, const double* times, const double* pos,
                       const double* vel, int32_t count, int32_t order, double** timesOut,
                       double** posOut, double** velOut, int32_t capacity, int32_t* countOut,
                       QoErr& err) {
  err = 0;
  if (countOut) *countOut = 0;
  if (!interval || !countOut || MissingInput(times, pos, vel, count, __LINE__, err)) {
    // MissingInput has already posted its own error, so only a null interval or countOut remains
    // to be reported.
    if (!err) {
      QoErr e;
      QoUtErrorPost(QO_AS_ERR_NULL_ARG, kSource, __LINE__, 0, e);
      err = QO_AS_ERR_NULL_ARG;
    }
    return;
  }
  const bool wantPos = posOut && pos, wantVel = velOut && vel;
  if (!wantPos && !wantVel) {
    err = QO_AS_ERR_GEOM_NULL_OUT;
    return;
  }
  const int32_t last = count - 1;
  const double start = interval[0], stop = interval[1];
  if (start > times[last]) {
    err = QO_AS_ERR_AFTER_TABLE;
    return;
  }
  if (stop < times[0]) {
    err = QO_AS_ERR_BEFORE_TABLE;
    return;
  }
  double p0[3] = {0, 0, 0}, v0[3] = {0, 0, 0}, p1[3] = {0, 0, 0}, v1[3] = {0, 0, 0};
  double t0 = times[0], t1 = times[last];
  int32_t first = 1, lastInner = count - 2;
  QoErr e = 0;
  if (start > times[0]) {
    t0 = start;
    // The index is at or before the start, so the inner samples begin one later, even on an exact
    // hit.
    first = QoAsPosVelInterp(start, times, pos, vel, count, 0, order, p0, v0, e) + 1;
  } else {
    Copy3(pos, 0, p0);
    Copy3(vel, 0, v0);
  }
  if (stop < times[last]) {
    t1 = stop;
    lastInner = QoAsPosVelInterp(stop, times, pos, vel, count, first, order, p1, v1, e);
    // A stop on a sample would otherwise appear twice. Times 0, 10, 20, 30 cut to 5..20 give 5,
    // 10, 20.
    if (times[lastInner] == stop) --lastInner;
  } else {
    Copy3(pos, last, p1);
    Copy3(vel, last, v1);
  }
  // An interval inside a single segment has no inner samples and yields just its two ends.
  const int32_t k = lastInner >= first ? lastInner - first + 1 : 0;
  const int32_t n = k + 2;
  // A caller's array that is too small is refused before anything is written.
  for (double** out : {timesOut, posOut, velOut})
    if (out && *out && n > capacity) {
      *countOut = n;
      // countOut holds the needed size here, so the caller can retry with larger arrays.
      err = QO_AS_ERR_GEOM_NULL_OUT;
      return;
    }
  // A null array pointer is allocated here and handed to the caller; a non-null one is filled in
  // place. If an allocation fails, countOut stays 0.
  auto fill = [&](double** out, size_t width, auto&& put) -> bool {
    if (!out) return true;
    if (!*out) {
      QoErr ae = 0;
      *out = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(n) * width, sizeof(double), ae));
      if (ae) {
        err = ae;
        return false;
      }
    }
    put(*out);
    return true;
  };
  auto rows = [&](const double* table, const double* a, const double* b) {
    return [=](double* dst) {
      std::memcpy(dst, a, 3 * sizeof(double));
      if (k) std::memcpy(dst + 3, Row(table, first), 3 * sizeof(double) * static_cast<size_t>(k));
      std::memcpy(dst + 3 * static_cast<size_t>(k + 1), b, 3 * sizeof(double));
    };
  };
  if (!fill(timesOut, 1, [&](double* dst) {
        dst[0] = t0;
        if (k) std::memcpy(dst + 1, times + first, sizeof(double) * static_cast<size_t>(k));
        dst[k + 1] = t1;
      }))
    return;
  if (wantPos && !fill(posOut, 3, rows(pos, p0, p1))) return;
  if (wantVel && !fill(velOut, 3, rows(vel, v0, v1))) return;
  *countOut = n;
}

// T, P and V point at one sample inside a table. A time before T[0] uses the segment to the
// previous sample, any other time the one to the next, so that neighbour must exist.
void QoAsPosVelLinSegment(int32_t, double t, const double* T, const double* P, const double* V,
                          double* posOut, double* velOut, QoErr& err) {
  err = 0;
  if (!T || !P) {
    QoErr e;
    QoUtErrorPost(QO_AS_ERR_NULL_ARG, kSource, __LINE__, 0, e);
    err = QO_AS_ERR_NULL_ARG;
    return;
  }
  const int32_t a = t < T[0] ? -1 : 0, b = a + 1;
  const double d = T[b] - T[a];
  // Two samples at the same time would divide by zero; the later one is taken instead.
  const double f = d == 0.0 ? 1.0 : (t - T[a]) / d;
  for (int c = 0; c < 3; ++c) {
    if (posOut) posOut[c] = P[3 * a + c] + (P[3 * b + c] - P[3 * a + c]) * f;
    if (V && velOut) velOut[c] = V[3 * a + c] + (V[3 * b + c] - V[3 * a + c]) * f;
  }
}

// Returns the 1-based number of the sample last probed, or -1 at or beyond the table ends and on
// missing input. An exact hit on an end also gives -1, but without an error.
int32_t QoAsPosVelLinInterp(double t, const double* times, const double* pos, const double* vel,
                            int32_t count, double* posOut, double* velOut, QoErr& err) {
  err = 0;
  if (!times || !pos || count <= 0) {
    QoErr e;
    QoUtErrorPost(QO_AS_ERR_NULL_ARG, kSource, __LINE__, 0, e);
    err = QO_AS_ERR_NULL_ARG;
    return -1;
  }
  const int32_t last = count - 1;
  if (t <= times[0] || t >= times[last]) {
    const int32_t i = t <= times[0] ? 0 : last;
    Copy3(pos, i, posOut);
    Copy3(vel, i, velOut);
    if (t < times[0])
      err = QO_AS_ERR_BEFORE_TABLE;
    else if (t > times[last])
      err = QO_AS_ERR_AFTER_TABLE;
    return -1;
  }
  // The search may stop on either side of t. For times 0, 10, 20, 30 and t = 12 it ends at mid =
  // 3, the sample at 20; the segment routine then steps back and uses the fraction 0.2 between 10
  // and 20.
  int32_t lo = 1, hi = count, mid = 1;
  while (lo <= hi) {
    mid = (lo + hi) / 2;
    const double tm = times[mid - 1];
    if (t > tm) {
      lo = mid + 1;
    } else if (t < tm) {
      hi = mid - 1;
    } else {
      Copy3(pos, mid - 1, posOut);
      Copy3(vel, mid - 1, velOut);
      return mid;
    }
  }
  // the bracket lies inside the table, so both neighbours of sample mid exist
  QoAsPosVelLinSegment(mid, t, times + (mid - 1), Row(pos, mid - 1),
                       vel ? Row(vel, mid - 1) : nullptr, posOut, velOut, err);
  return mid;
}

// Finds the sample nearest to the point, projects the point onto a segment next to it, and
// interpolates v linearly there. Of equally near samples the first wins.
double QoAsPosVelParamAtPoint(const double* point, const double* X, const double* v, int32_t count,
                              QoErr& err) {
  err = 0;
  if (!point || !X || !v || count <= 0) {
    QoErr e;
    QoUtErrorPost(QO_AS_ERR_NULL_ARG, kSource, __LINE__, 0, e);
    err = QO_AS_ERR_NULL_ARG;
    return 0.0;
  }
  auto dist2 = [&](int32_t j) {
    double s = 0;
    for (int c = 0; c < 3; ++c) s += (point[c] - X[3 * j + c]) * (point[c] - X[3 * j + c]);
    return s;
  };
  int32_t k = 0;
  double best = dist2(0);
  for (int32_t j = 1; j < count; ++j)
    if (double d = dist2(j); d < best) {
      best = d;
      k = j;
    }
  // u along the segment from sample k to sample j, and its length
  auto project = [&](int32_t j, double* u) {
    double dd = 0, pd = 0;
    for (int c = 0; c < 3; ++c) {
      const double d = X[3 * j + c] - X[3 * k + c];
      dd += d * d;
      pd += (point[c] - X[3 * k + c]) * d;
    }
    *u = dd > 0 ? pd / dd : 0.0;
    return std::sqrt(dd);
  };
  const int32_t last = count - 1;
  constexpr double kShort = 1e-10;
  double u = 0;
  if (k == 0 || k == last) {
    if (count == 1) return v[k];
    // An end sample has one neighbour. The fraction is not clamped, so a point beyond the end
    // continues the line of that segment.
    const int32_t j = k == 0 ? 1 : last - 1;
    if (project(j, &u) > kShort) return v[k] + (v[j] - v[k]) * u;
    return v[k];
  }
  double ua = 0, ub = 0;
  const bool aLong = project(k - 1, &ua) >= kShort, bLong = project(k + 1, &ub) >= kShort;
  if (!aLong && !bLong) return v[k];
  // The next segment is used when the point projects forward onto it, or when the previous one is
  // too short to give a direction. With samples at x = 0, 1, 2 and v = 10, 20, 40, x = 1.25 gives
  // 25, and x = 0.75 falls to the previous segment and gives 17.5.
  if (bLong && (!aLong || ub > 0)) return v[k] + (v[k + 1] - v[k]) * ub;
  return v[k] + (v[k - 1] - v[k]) * ua;
}
