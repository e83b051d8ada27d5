// One segment's run: time scales, force set-up, the leg from the epoch to the start, then
// every output time of the grid.
#include <cmath>
#include <cstring>

#include "astro/propagators/QoAsPropProgress.h"
#include "astro/propagators/vorl/QoVorl.h"
#include "astro/propagators/vorl/QoVorlErrors.h"
#include "core/QoMMem.h"

namespace {
bool g_busy = false;
double g_offset = 0;
}  // namespace

// A caller that gets false must not call QoVorlRelease, which clears the flag without knowing who
// set it.
bool QoVorlAcquire() {
  if (g_busy) return false;
  g_busy = true;
  return true;
}
void QoVorlRelease() { g_busy = false; }
bool QoVorlBusy() { return g_busy; }
double QoVorlProgressOffset() { return g_offset; }

// Works on magnitudes, so the signs of step and span do not matter. Counts the whole steps that
// fit, plus start and stop: 0 to 100 by 30 gives 3 + 2 = 5 points (0, 30, 60, 90, 100).
int32_t QoVorlPointCount(double start, double stop, double step) {
  if (start == stop) return 1;
  if (step == 0) return 2;
  const double span = std::fabs(stop - start), st = std::fabs(step);
  double m = std::trunc(span / st);
  // A last step landing on stop, or within a millionth of a step before it, is dropped so that
  // stop is not listed twice: 0 to 90 by 30 goes from 3 to 2 and gives 4 points.
  if (m > 0 && span - 1e-6 * st < m * st) m -= 1;
  // With the 2 added below, 2147483645 still fits int32_t; anything larger answers -1, which both
  // callers refuse.
  if (m > 2147483645.0) return -1;
  return int32_t(m) + 2;
}

void QoVorlTimeGrid(double start, double stop, double step, double** times, int32_t* count,
                    QoErr& err) {
  err = 0;
  if (!times || !count || !std::isfinite(start) || !std::isfinite(stop) || !std::isfinite(step)) {
    err = QO_VORL_ERR_SPAN;
    return;
  }
  const int32_t n = QoVorlPointCount(start, stop, step);
  if (n < 1) {
    err = QO_VORL_ERR_SPAN;
    return;
  }
  double* t = static_cast<double*>(QoMMemAllocNoZero(size_t(n), sizeof(double), err));
  if (!t) return;
  const double h = stop < start ? -std::fabs(step) : std::fabs(step);
  for (int32_t i = 0; i + 1 < n; ++i) t[i] = start + i * h;
  t[n - 1] = stop;
  *times = t;
  *count = n;
}

int32_t QoVorlPropagateCore(const double* r0, const double* v0, const QoTVorlForceSettings& s,
                            double epoch, double start, double stop, double step, int32_t count,
                            double* pos, double* vel, QoWord progress) {
  g_offset = 0;
  if (QoAsPropProgress(0, progress)) return QO_VORL_CANCELLED;
  QoVorlSetTimeTables();
  // counted on the UTC grid the caller built, so both counts are one
  const int32_t n = QoVorlPointCount(start, stop, step);
  epoch = QoVorlUtcToTai(epoch);
  start = QoVorlUtcToTai(start);
  stop = QoVorlUtcToTai(stop);
  int32_t st = QoVorlForceSetup(start, s);
  if (st != QO_VORL_OK) return st;
  if (n < 1 || n > count) return QO_VORL_NO_MEMORY;
  // Rows not reached when a later step fails or the run is cancelled stay zero.
  std::memset(pos, 0, sizeof(double) * 3 * size_t(n));
  std::memset(vel, 0, sizeof(double) * 3 * size_t(n));
  QoVorlIntegInit(epoch, r0, v0);
  double r[3], v[3];
  if (start == epoch) {
    std::memcpy(r, r0, sizeof r);
    std::memcpy(v, v0, sizeof v);
  } else {
    double T = start;
    QoVorlIntegrateToStart(&T, r, v, &st, (n - 1) * std::fabs(step), progress);
    if (st != QO_VORL_OK) return st;
    // Share of the whole arc spent before start: one day of lead-in ahead of three days of output
    // gives 25, and the grid then reports from 25 upwards.
    g_offset =
        100.0 * std::fabs(start - epoch) / (std::fabs(start - stop) + std::fabs(start - epoch));
  }
  std::memcpy(pos, r, sizeof r);
  std::memcpy(vel, v, sizeof v);
  const double span = std::trunc(100.0 - g_offset);
  const double h = stop < start ? -std::fabs(step) : std::fabs(step);
  int32_t k = 0;
  if (n > 1) {
    // Reports come every k - 1 points: 2000 intervals give k = 5, a report at every 4th point;
    // 20000 give 600, every 599th.
    k = int32_t(std::trunc(std::log10(double(n - 1)))) + 2;
    if (n - 1 > 10000) k *= 100;
  }
  int32_t counter = 1;
  for (int32_t i = 1; i <= n - 2; ++i) {
    // Computed from i rather than summed, so rounding does not build up along the grid.
    double T = start + i * h;
    QoVorlIntegrateTo(&T, r, v, &st);
    if (st != QO_VORL_OK) return st;
    std::memcpy(pos + 3 * i, r, sizeof r);
    std::memcpy(vel + 3 * i, v, sizeof v);
    if (counter == 1 && QoAsPropProgress(std::trunc(i * span / (n - 1) + g_offset), progress))
      return QO_VORL_CANCELLED;
    if (++counter >= k) counter = 1;
  }
  if (n - 1 >= 1) {
    double T = stop;
    QoVorlIntegrateTo(&T, r, v, &st);
    if (st != QO_VORL_OK) return st;
    std::memcpy(pos + 3 * (n - 1), r, sizeof r);
    std::memcpy(vel + 3 * (n - 1), v, sizeof v);
  }
  return QO_VORL_OK;
}
