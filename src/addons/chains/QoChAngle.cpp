/*
 * Computes the angle at the second of three points, between the directions to the first and the
 * third, from sampled positions. QoChAngleBetweenSeriesInto works over an interval: it takes its
 * times from the longest series, interpolates the others there and fills vectors the caller can
 * reuse. QoChAngleBetweenSeries copies that result into allocated arrays, which
 * QoChAngleSeriesFree releases, and QoChAngleBetweenAt handles a single time from tables. All of
 * them end in QoChAngleOf.
 */
#include "addons/chains/QoChAngle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "astro/geometry/QoAsPosVel.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtInterp.h"
#include "math/QoUtVector.h"

namespace {

constexpr char kSource[] = "QoChAngle";
// The interpolation order of the series and of the single time, one shared setting.
constexpr int32_t kOrder = 4;

// The error of the posting itself stays in a local, so the caller's err keeps the code it was
// given.
void Post(int line) {
  QoErr e;
  QoUtErrorPost(QO_CH_ERR_ANGLE, kSource, line, 0, e);
}

// One series and the window it keeps from point to point.
struct Series {
  // Borrowed from the caller: three consecutive coordinates per sample, with times in ascending
  // order.
  const double* pos;
  const double* t;
  int32_t n;
  int32_t first = 0;  // the first sample at or after the last time asked

  // `first` only moves forward, so calls on one Series must ask for times that do not decrease. A
  // single sample is a fixed position, and its time is not looked at.
  void At(double time, double out[3]) {
    if (n < 2) {
      std::memcpy(out, pos, 3 * sizeof(double));
      return;
    }
    // An order of k takes k + 1 samples, so short series lower it: three samples give order 2.
    const int32_t order = std::min(kOrder, n - 1);
    while (first < n && t[first] < time) ++first;
    // Centres the window on the time, then keeps it inside the series. With 10 samples and order
    // 4, `first` = 6 uses samples 4 to 8; `first` = 9 would start at 7 and is pulled back to 5,
    // using 5 to 9.
    int32_t start = first - order / 2;
    start = std::clamp(start, 0, n - order - 1);
    QoErr e = 0;
    QoUtInterpLagrange(time, t + start, pos + 3 * start, order, 3, 1, out, e);
  }
};

}  // namespace

// Also gives the two distances from p2 when r1 and r2 are not null. If either distance is zero the
// direction is undefined, and the cosine is taken as 1, hence an angle of 0.
double QoChAngleOf(const double* p1, const double* p2, const double* p3, double* r1, double* r2) {
  double d1[3], d3[3];
  for (int i = 0; i < 3; ++i) d1[i] = p1[i] - p2[i], d3[i] = p3[i] - p2[i];
  const double a = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
  const double b = std::sqrt(d3[0] * d3[0] + d3[1] * d3[1] + d3[2] * d3[2]);
  if (r1) *r1 = a;
  if (r2) *r2 = b;
  const double c = a > 0 && b > 0 ? (d1[0] * d3[0] + d1[1] * d3[1] + d1[2] * d3[2]) / (a * b) : 1.0;
  QoErr e = 0;
  // Rounding can push the cosine of parallel vectors slightly past 1, outside the domain of acos.
  return QoUtSafeAcos(std::clamp(c, -1.0, 1.0), e);
}

void QoChAngleBetweenSeriesInto(const QoTUtInterval* iv, const double* p1, const double* t1,
                                int32_t n1, const double* p2, const double* t2, int32_t n2,
                                const double* p3, const double* t3, int32_t n3,
                                QoTChAngleSeriesBuf& out, QoErr& err) {
  err = 0;
  out.at.clear();
  out.times.clear();
  out.range1.clear();
  out.range2.clear();
  out.angles.clear();
  if (!iv || !p1 || !p2 || !p3 || !t1 || !t2 || !t3 || n1 < 1 || n2 < 1 || n3 < 1) {
    err = QO_CH_ERR_ANGLE;
    Post(__LINE__);
    return;
  }
  Series s[3] = {{p1, t1, n1}, {p2, t2, n2}, {p3, t3, n3}};
  for (const Series& x : s)
    if (x.n > 1 && (x.t[0] > iv->start || x.t[x.n - 1] < iv->stop)) {
      // Not fatal: a series that does not cover the interval sets err, but the angles are still
      // computed, so a caller can receive both.
      err = QO_CH_ERR_ANGLE;
      Post(__LINE__);
    }
  // the series with the most samples gives the times
  const int32_t base = n1 > n2 && n1 > n3 ? 0 : (n2 <= n3 ? 2 : 1);
  const Series& b = s[base];
  std::vector<int32_t>& at = out.at;
  std::vector<double>& times = out.times;
  // `at` holds the base sample behind each time, or -1 where there is none. For the interval 0 to
  // 25 and samples at 0, 10, 20, 30, the times become 0, 10, 20, 25 and `at` becomes 0, 1, 2, -1.
  times.push_back(iv->start);
  at.push_back(-1);
  for (int32_t i = 0; i < b.n; ++i) {
    if (b.t[i] == iv->start && times.size() == 1) at[0] = i;
    if (b.t[i] > iv->start && b.t[i] < iv->stop) {
      times.push_back(b.t[i]);
      at.push_back(i);
    }
    // The second condition keeps an interval of zero length to its single time.
    if (b.t[i] == iv->stop && iv->stop > iv->start) {
      times.push_back(b.t[i]);
      at.push_back(i);
    }
  }
  if (iv->stop > iv->start && times.back() != iv->stop) {
    times.push_back(iv->stop);
    at.push_back(-1);
  }
  const size_t n = times.size();
  out.range1.resize(n);
  out.range2.resize(n);
  out.angles.resize(n);
  for (size_t k = 0; k < n; ++k) {
    double p[3][3];
    for (int32_t j = 0; j < 3; ++j) {
      // Times that are samples of the base series use the stored position exactly; the rest is
      // interpolated. The times ascend, as Series::At requires.
      if (j == base && at[k] >= 0 && b.n > 1)
        std::memcpy(p[j], b.pos + 3 * at[k], sizeof p[j]);
      else
        s[j].At(times[k], p[j]);
    }
    out.angles[k] = QoChAngleOf(p[0], p[1], p[2], &out.range1[k], &out.range2[k]);
  }
}

void QoChAngleBetweenSeries(const QoTUtInterval* iv, const double* p1, const double* t1, int32_t n1,
                            const double* p2, const double* t2, int32_t n2, const double* p3,
                            const double* t3, int32_t n3, QoTChAngleSeries* out, QoErr& err) {
  err = 0;
  if (out) *out = {};
  if (!out) {
    err = QO_CH_ERR_ANGLE;
    Post(__LINE__);
    return;
  }
  QoTChAngleSeriesBuf buf;
  QoChAngleBetweenSeriesInto(iv, p1, t1, n1, p2, t2, n2, p3, t3, n3, buf, err);
  // Rejected input leaves no times: err is already set and `out` stays empty.
  if (buf.times.empty()) return;
  const size_t n = buf.times.size();
  QoErr e = 0;
  out->times = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
  out->range1 = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
  out->range2 = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
  out->angles = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
  if (e) {
    // Leaves `out` empty rather than partly filled, so the caller has nothing to release after a
    // failed allocation.
    QoChAngleSeriesFree(out);
    err = e;
    return;
  }
  out->count = static_cast<int32_t>(n);
  std::copy(buf.times.begin(), buf.times.end(), out->times);
  std::copy(buf.range1.begin(), buf.range1.end(), out->range1);
  std::copy(buf.range2.begin(), buf.range2.end(), out->range2);
  std::copy(buf.angles.begin(), buf.angles.end(), out->angles);
}

double QoChAngleBetweenAt(double time, const QoTChAngleTables* tb, QoErr& err) {
  err = 0;
  if (!tb) {
    err = QO_CH_ERR_ANGLE;
    Post(__LINE__);
    return 0;
  }
  double p[3][3];
  for (int j = 0; j < 3; ++j) {
    if (!tb->positions[j] || tb->count[j] < 1) {
      err = QO_CH_ERR_ANGLE;
      Post(__LINE__);
      return 0;
    }
    // A single sample stands for a fixed point, so its times table is not read.
    if (tb->count[j] < 2) {
      std::memcpy(p[j], tb->positions[j], sizeof p[j]);
      continue;
    }
    QoErr e = 0;
    QoAsPosVelInterp(time, tb->times[j], tb->positions[j], nullptr, tb->count[j], 0, kOrder, p[j],
                     nullptr, e);
  }
  return QoChAngleOf(p[0], p[1], p[2], nullptr, nullptr);
}

// Releases the four arrays but not the struct itself, which is reset so that no stale pointers or
// count remain.
void QoChAngleSeriesFree(QoTChAngleSeries* s) {
  if (!s) return;
  QoErr e = 0;
  QoMMemFree(s->times, e);
  QoMMemFree(s->range1, e);
  QoMMemFree(s->range2, e);
  QoMMemFree(s->angles, e);
  *s = {};
}
