#include "astro/geometry/QoAsPosVelQuick.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "astro/geometry/QoAsPosVel.h"

namespace {

// The window's node differences, kept while it stays.
bool Differences(QoTAsPosVelQuick& q, const double* a, int32_t first, int32_t n) {
  if (q.first == first && q.nodes == n) return true;
  for (int32_t j = 1; j < n; ++j)
    for (int32_t i = 0; i < j; ++i)
      if (a[i] == a[j]) return false;  // coincident times: the interpolator groups them
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) q.den[i * QoTAsPosVelQuick::kMost + j] = a[j] - a[i];
  q.first = first;
  q.nodes = n;
  return true;
}

}  // namespace

bool QoAsPosVelQuickPosition(QoTAsPosVelQuick& q, double time, const double* times,
                             const double* positions, int32_t count, int32_t order, double* out) {
  if (!times || !positions || count < 2) return false;
  int32_t first = 0, used = 0;
  bool copy = true;
  q.hint = QoAsPosVelWindow(time, times, count, q.hint, order, &first, &used, &copy);
  const int32_t n = used + 1;
  if (copy || used < 1 || n > QoTAsPosVelQuick::kMost) return false;
  const double* a = times + first;
  if (!Differences(q, a, first, n)) return false;
  // each sample's weight the product over the other samples i, in their order, of
  // (time - a[i]) / (a[j] - a[i]): the interpolator's own quotients and products, all the
  // samples' at once (a sample's own factor is left out as a product by one, which is exact)
  double d[QoTAsPosVelQuick::kMost], l[QoTAsPosVelQuick::kMost];
  for (int32_t j = 0; j < n; ++j) d[j] = time - a[j], l[j] = 1.0;
  for (int32_t i = 0; i < n; ++i) {
    const double* den = q.den + i * QoTAsPosVelQuick::kMost;
    int32_t j = 0;
#if defined(__SSE2__)
    const __m128d di = _mm_set1_pd(d[i]), one = _mm_set1_pd(1.0);
    for (; j + 1 < n; j += 2) {
      const __m128d ratio = _mm_div_pd(di, _mm_loadu_pd(den + j));
      // lane i (if in this pair) takes 1
      const __m128d own = _mm_castsi128_pd(_mm_set_epi64x(j + 1 == i ? -1 : 0, j == i ? -1 : 0));
      const __m128d factor = _mm_or_pd(_mm_and_pd(own, one), _mm_andnot_pd(own, ratio));
      _mm_storeu_pd(l + j, _mm_mul_pd(_mm_loadu_pd(l + j), factor));
    }
#endif
    for (; j < n; ++j)
      if (j != i) l[j] *= d[i] / den[j];
  }
  // the sums of the rows in the samples' order, from nothing
  const double* p = positions + 3 * static_cast<size_t>(first);
  double x = 0.0, y = 0.0, z = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    x += l[j] * p[3 * j];
    y += l[j] * p[3 * j + 1];
    z += l[j] * p[3 * j + 2];
  }
  out[0] = x, out[1] = y, out[2] = z;
  return true;
}
