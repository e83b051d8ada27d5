/*
 * Dilution of precision comes from the diagonal of the inverse normal matrix of the line-of-sight
 * directions, each extended by a 1. QoAsDopCompute stacks the directions, forms that matrix,
 * inverts its diagonal and takes roots of partial sums. The best-subset routine normalises the
 * directions, tries combinations recursively by GDOP alone, then computes the winner once more for
 * the requested figures. They share one static store, whose matrices are overwritten by each
 * computation.
 */
#include "astro/geometry/QoAsDop.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "math/QoUtVector.h"

namespace {

// The geometry matrix (rows x, y, z, 1), its row pointers, the normal matrix and the
// buffers of the subset search; grown, never shrunk.
struct DopStore {
  std::vector<double> h;
  std::vector<double*> rows;
  double n[16];
  double* nRows[4];
  std::vector<double> unit;
  std::vector<double> subset;
  std::vector<int32_t> current, best;
};

DopStore& Store() {
  static DopStore s;
  return s;
}

// The fill with 1.0 sets the fourth column for good, since callers write only the first three of
// each row. Growing h moves its memory, so the row pointers are rebuilt with it.
void Reserve(DopStore& s, int32_t count) {
  if (static_cast<int32_t>(s.rows.size()) >= count) return;
  s.h.assign(static_cast<size_t>(count) * 4, 1.0);
  s.rows.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) s.rows[i] = &s.h[static_cast<size_t>(i) * 4];
  for (int i = 0; i < 4; ++i) s.nRows[i] = s.n + 4 * i;
}

}  // namespace

void QoUtMatTransMult(int32_t m, int32_t n, const double* const* a, double** out, QoErr& err) {
  err = 0;
  if (!a) {
    err = 3;
    return;
  }
  if (!out) {
    err = 4;
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i; j < n; ++j) {
      double sum = 0.0;
      for (int32_t k = 0; k < m; ++k) sum += a[k][i] * a[k][j];
      out[i][j] = sum;
      out[j][i] = sum;
    }
  }
}

void QoUtMat4InvDiag(double** m, QoErr& err) {
  err = 0;
  if (!m) {
    err = 3;
    return;
  }
  double flat[16];
  for (int i = 0; i < 4; ++i) std::memcpy(flat + 4 * i, m[i], 4 * sizeof(double));
  QoErr e = 0;
  const double det = QoUtMat4Det(flat, e);
  if (det > -1e-12 && det < 1e-12) {
    err = QO_AS_ERR_DOP_SINGULAR;
    return;
  }
  double diag[4];
  for (int p = 0; p < 4; ++p) {
    double minor[9];
    int k = 0;
    for (int i = 0; i < 4; ++i) {
      if (i == p) continue;
      for (int j = 0; j < 4; ++j)
        if (j != p) minor[k++] = flat[4 * i + j];
    }
    // A diagonal cofactor has the sign (-1)^(2p), so the minor is used as it is.
    diag[p] = QoUtMatDet(minor, e) / det;
  }
  for (int p = 0; p < 4; ++p) m[p][p] = diag[p];
}

void QoUtMatInvertGJ(double** m, int32_t n, QoErr& err) {
  err = 0;
  if (!m) {
    err = 3;
    return;
  }
  for (int32_t p = 0; p < n; ++p) {
    const double v = m[p][p];
    // The 1 here and the 0 put in the pivot column below let the inverse build up in the place of
    // the eliminated columns, without a second matrix.
    m[p][p] = 1.0;
    if (std::fabs(v) < 1e-8) {
      err = QO_AS_ERR_GEOMETRY;
      return;
    }
    for (int32_t j = 0; j < n; ++j) m[p][j] /= v;
    for (int32_t r = 0; r < n; ++r) {
      if (r == p) continue;
      const double f = m[r][p];
      m[r][p] = 0.0;
      for (int32_t j = 0; j < n; ++j) m[r][j] -= f * m[p][j];
    }
  }
}

void QoAsDopCompute(const double* vectors, int32_t count, double* gdop, double* pdop, double* hdop,
                    double* vdop, double* tdop, QoErr& err) {
  err = 0;
  if (!vectors || count < 4) {
    err = QO_AS_ERR_GEOMETRY;
    return;
  }
  DopStore& s = Store();
  Reserve(s, count);
  for (int32_t i = 0; i < count; ++i) std::memcpy(s.rows[i], vectors + 3 * i, 3 * sizeof(double));
  QoUtMatTransMult(count, 4, s.rows.data(), s.nRows, err);
  if (err) return;
  QoUtMat4InvDiag(s.nRows, err);
  if (err) return;
  // One direction straight up and three on the horizon 120 degrees apart give q = 2/3, 2/3, 4/3,
  // 1/3: GDOP is sqrt(3) = 1.73, HDOP and VDOP 1.15, TDOP 0.58.
  const double q1 = s.n[0], q2 = s.n[5], q3 = s.n[10], q4 = s.n[15];
  if (gdop) *gdop = std::sqrt(q1 + q2 + q3 + q4);
  if (pdop) *pdop = std::sqrt(q1 + q2 + q3);
  if (hdop) *hdop = std::sqrt(q1 + q2);
  if (vdop) *vdop = std::sqrt(q3);
  if (tdop) *tdop = std::sqrt(q4);
}

void QoAsDopSubsetSearch(const double* unit, int32_t first, int32_t depth, int32_t count,
                         int32_t size, double* best, int32_t* bestIdx, int32_t* current,
                         double* subset) {
  // The bound leaves enough later vectors to fill the remaining places: with 6 vectors and size 4,
  // depth 0 stops at index 2 and depth 3 at index 5.
  for (int32_t i = first; i <= count - size + depth; ++i) {
    current[depth] = i;
    std::memcpy(subset + 3 * depth, unit + 3 * i, 3 * sizeof(double));
    if (depth + 1 < size) {
      QoAsDopSubsetSearch(unit, i + 1, depth + 1, count, size, best, bestIdx, current, subset);
      continue;
    }
    double g;
    QoErr e = 0;
    QoAsDopCompute(subset, size, &g, nullptr, nullptr, nullptr, nullptr, e);
    // A singular subset is passed over, not reported. The strict comparison keeps the earliest of
    // equals and also rejects a NaN.
    if (e || !(g < *best)) continue;
    *best = g;
    if (bestIdx) std::memcpy(bestIdx, current, static_cast<size_t>(size) * sizeof(int32_t));
  }
}

void QoAsDopBestSubset(const double* vectors, int32_t count, int32_t size, int32_t* chosen,
                       double* gdop, double* pdop, double* hdop, double* vdop, double* tdop,
                       QoErr& err) {
  err = 0;
  if (!vectors || count < 4 || size < 1) {
    err = QO_AS_ERR_GEOMETRY;
    return;
  }
  DopStore& s = Store();
  const size_t need = static_cast<size_t>(count) * 3;
  if (s.unit.size() < need) s.unit.resize(need);
  QoErr e = 0;
  for (int32_t i = 0; i < count; ++i) QoUtVecNormalizeTo(vectors + 3 * i, &s.unit[3 * i], e);
  if (count <= size) {
    QoAsDopCompute(s.unit.data(), count, gdop, pdop, hdop, vdop, tdop, err);
    // With no more vectors than asked for, only the first count entries of chosen are written.
    if (!err && chosen)
      for (int32_t i = 0; i < count; ++i) chosen[i] = i;
    return;
  }
  if (s.subset.size() < static_cast<size_t>(size) * 3)
    s.subset.resize(static_cast<size_t>(size) * 3);
  if (s.current.size() < static_cast<size_t>(size)) {
    s.current.resize(static_cast<size_t>(size));
    s.best.resize(static_cast<size_t>(size));
  }
  double best = HUGE_VAL;
  QoAsDopSubsetSearch(s.unit.data(), 0, 0, count, size, &best, s.best.data(), s.current.data(),
                      s.subset.data());
  // Still infinite means that no subset gave a figure, as for a size below 4, which QoAsDopCompute
  // refuses.
  if (best == HUGE_VAL) {
    err = QO_AS_ERR_GEOMETRY;
    return;
  }
  // The search leaves its last combination in subset, so the winner's rows are copied back before
  // the final computation.
  for (int32_t k = 0; k < size; ++k)
    std::memcpy(&s.subset[3 * k], &s.unit[3 * s.best[k]], 3 * sizeof(double));
  QoAsDopCompute(s.subset.data(), size, gdop, pdop, hdop, vdop, tdop, err);
  if (!err && chosen)
    std::memcpy(chosen, s.best.data(), static_cast<size_t>(size) * sizeof(int32_t));
}
