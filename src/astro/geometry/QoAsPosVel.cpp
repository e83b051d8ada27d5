#include "astro/geometry/QoAsPosVel.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoUtError.h"
#include "math/QoUtInterp.h"

namespace {

constexpr char kSource[] = "QoAsPosVel";

struct Settings {
  bool read = false;
  std::optional<int32_t> order;
  std::optional<double> extrapolate;
};

Settings& Env() {
  static Settings s;
  if (!s.read) {
    s.read = true;
    if (const char* v = std::getenv("POSVELINTERP")) s.order = std::atoi(v);
    if (const char* v = std::getenv("POSVELEXTRAP")) s.extrapolate = std::atof(v);
  }
  return s;
}

void Copy3(const double* table, int32_t i, double* out) {
  if (table && out) std::memcpy(out, table + 3 * static_cast<size_t>(i), 3 * sizeof(double));
}

// Lagrange over the window [s, s + order] of both tables; the weights of the positions are
// reused for the velocities.
void Evaluate(double t, const double* times, const double* pos, const double* vel,
              int32_t s, int32_t order, double* posOut, double* velOut, QoErr& err) {
  bool computed = false;
  if (pos && posOut) {
    QoUtInterpLagrange(t, times + s, pos + 3 * static_cast<size_t>(s), order, 3, 1, posOut, err);
    computed = true;
  }
  if (vel && velOut) {
    QoErr e = 0;
    QoUtInterpLagrange(t, times + s, vel + 3 * static_cast<size_t>(s), order, 3, computed ? 0 : 1,
                       velOut, e);
    if (e) err = e;
  }
}

int32_t WindowStart(int32_t i, int32_t count, int32_t* order) {
  const int32_t last = count - 1;
  if (count == 2) {
    *order = 1;
    return 0;
  }
  if (count < *order + 1) *order = last;
  int32_t s = i - *order / 2;
  if (s < 0) s = 0;
  if (s + *order > last) s = count - *order - 1;
  return s;
}

}  // namespace

void QoAsPosVelResetForTest() { Env() = Settings{}; }

int32_t QoAsPosVelInterp(double t, const double* times, const double* pos, const double* vel,
                         int32_t count, int32_t cached, int32_t order, double* posOut,
                         double* velOut, QoErr& err) {
  err = 0;
  if (!times || (!pos && !vel) || count <= 0) {
    QoErr e;
    QoUtErrorPost(QO_AS_ERR_NULL_ARG, kSource, __LINE__, 0, e);
    err = QO_AS_ERR_NULL_ARG;
    return 0;
  }
  Settings& env = Env();
  if (env.order) order = *env.order;
  if (order < 1) order = 1;
  const int32_t last = count - 1;

  // The ends: an exact hit or a copy with the soft error, or a limited extrapolation.
  auto atEnd = [&](int32_t i, double edge, QoErr soft) -> int32_t {
    if (t == edge || count == 1 || !env.extrapolate) {
      Copy3(pos, i, posOut);
      Copy3(vel, i, velOut);
      if (t != edge) err = soft;
      return i;
    }
    double limit = *env.extrapolate;
    double te = t;
    if (soft == QO_AS_ERR_BEFORE_TABLE && edge - te > limit) te = edge - limit;
    if (soft == QO_AS_ERR_AFTER_TABLE && te - edge > limit) te = edge + limit;
    int32_t n = order;
    int32_t s = WindowStart(i, count, &n);
    Evaluate(te, times, pos, vel, s, n, posOut, velOut, err);
    return i;
  };
  if (count == 1) {
    Copy3(pos, 0, posOut);
    Copy3(vel, 0, velOut);
    if (t < times[0]) err = QO_AS_ERR_BEFORE_TABLE;
    if (t > times[0]) err = QO_AS_ERR_AFTER_TABLE;
    return 0;
  }
  if (t <= times[0]) return atEnd(0, times[0], QO_AS_ERR_BEFORE_TABLE);
  if (t >= times[last]) return atEnd(last, times[last], QO_AS_ERR_AFTER_TABLE);

  int32_t c = cached;
  if (c < 0 || c > last) c = 0;
  if (c == last) c = last - 1;
  int32_t i;
  bool exact = false;
  if (times[c] <= t && t < times[c + 1]) {
    i = c;
    exact = t == times[c];
  } else if (c + 2 <= last && times[c + 1] <= t && t < times[c + 2]) {
    i = c + 1;
    exact = t == times[c + 1];
  } else {
    int32_t lo = t > times[c + 1] ? c + 1 : 0, hi = last;
    i = -1;
    while (lo < hi - 1) {
      int32_t mid = (lo + hi) / 2;
      if (t > times[mid]) {
        lo = mid;
      } else if (t < times[mid]) {
        hi = mid;
      } else {
        i = mid;
        exact = true;
        break;
      }
    }
    if (i < 0) i = lo;
  }
  if (exact) {
    Copy3(pos, i, posOut);
    Copy3(vel, i, velOut);
    return i;
  }
  int32_t n = order;
  int32_t s = WindowStart(i, count, &n);
  Evaluate(t, times, pos, vel, s, n, posOut, velOut, err);
  return i;
}
