#include "math/QoUtInterp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/QoUtError.h"

namespace {

// Argument checks with a post from the caller's line: 4 for a missing output,
// then 3 for a missing input.
bool Checked(bool outOk, bool inOk, int line, QoErr& err) {
  err = 0;
  if (!outOk) {
    err = QO_ERR_NULL_OUT;
  } else if (!inOk) {
    err = QO_ERR_NULL_ARG;
  } else {
    return true;
  }
  QoErr e = 0;
  QoUtErrorPost(err, __FILE__, line, 0, e);
  return false;
}

// Linear form shared by the scalar and vector interpolators; answers 29 for
// coincident abscissae with the mean of the two values.
inline QoErr Lin(double x, double x1, double y1, double x2, double y2, double& out) {
  if (x1 != x2) {
    out = (x2 * y1 + (y2 - y1) * x - y2 * x1) / (x2 - x1);
    return 0;
  }
  out = (y1 + y2) / 2.0;
  return QO_ERR_COINCIDENT;
}

inline QoErr Quad(double x, double x1, double y1, double x2, double y2, double x3, double y3,
                  double& out) {
  if (x1 != x2 && x1 != x3 && x2 != x3) {
    double d = (y2 - y1) / (x2 - x1);
    double c = ((y3 - y1) - (x3 - x1) * d) / ((x3 - x2) * (x3 - x1));
    out = y1 + (x - x1) * (d + (x - x2) * c);
    return 0;
  }
  if (x1 == x2 && x2 == x3) {
    out = (y1 + y2 + y3) * 0.3333333333333333;
  } else if (x1 == x2) {
    Lin(x, x1, (y1 + y2) / 2.0, x3, y3, out);
  } else if (x1 == x3) {
    Lin(x, x1, (y1 + y3) / 2.0, x2, y2, out);
  } else {
    Lin(x, x1, y1, x2, (y2 + y3) / 2.0, out);
  }
  return QO_ERR_COINCIDENT;
}

void LinVec(double x, double x1, const double* f1, double x2, const double* f2, int32_t n,
            double* out, QoErr& err) {
  if (!Checked(out, f1 && f2, __LINE__, err)) return;
  QoErr e = 0;
  for (int32_t k = 0; k < n; ++k) e = Lin(x, x1, f1[k], x2, f2[k], out[k]);
  if (e) {
    err = e;
    QoUtErrorPost(err, __FILE__, __LINE__);
  }
}

void QuadVec(double x, double x1, const double* f1, double x2, const double* f2, double x3,
             const double* f3, int32_t n, double* out, QoErr& err) {
  if (!Checked(out, f1 && f2 && f3, __LINE__, err)) return;
  QoErr e = 0;
  for (int32_t k = 0; k < n; ++k) e = Quad(x, x1, f1[k], x2, f2[k], x3, f3[k], out[k]);
  if (e) {
    err = e;
    QoUtErrorPost(err, __FILE__, __LINE__);
  }
}

// Static work storage of the Lagrange routines: it only grows.
struct LagrangeWork {
  std::vector<double> L, dL, d2L, D;
  std::vector<double> nodes;    // distinct abscissae
  std::vector<int32_t> group;   // distinct node of each sample
  std::vector<int32_t> groupN;  // samples per distinct node
  void Reserve(size_t n) {
    if (L.size() >= n) return;
    L.resize(n);
    dL.resize(n);
    d2L.resize(n);
    D.resize(n);
    nodes.resize(n);
    group.resize(n);
    groupN.resize(n);
  }
};
// One per thread: a call may reuse the weights of the thread's previous call, and coverage
// searches interpolate on worker threads side by side.
thread_local LagrangeWork g_lag;     // QoUtInterpLagrange
thread_local LagrangeWork g_lagDer;  // QoUtInterpLagrangeDeriv

// Collects the distinct abscissae; true when some coincide.
bool Group(LagrangeWork& w, const double* a, int32_t cnt, int32_t& nd) {
  nd = 0;
  bool dup = false;
  for (int32_t j = 0; j < cnt; ++j) {
    int32_t g = -1;
    for (int32_t q = 0; q < nd; ++q)
      if (w.nodes[q] == a[j]) {
        g = q;
        break;
      }
    if (g < 0) {
      g = nd;
      w.nodes[nd] = a[j];
      w.groupN[nd] = 0;
      ++nd;
    } else {
      dup = true;
    }
    w.group[j] = g;
    w.groupN[g] += 1;
  }
  return dup;
}

// Weights (and, when asked, first and second derivative weights) of the
// distinct nodes at x, written into w.L / w.dL / w.d2L [0..nd-1].
void NodeWeights(LagrangeWork& w, double x, int32_t nd, bool derivs) {
  const double* a = w.nodes.data();
  double* D = w.D.data();
  for (int32_t j = 0; j < nd; ++j) D[j] = x - a[j];
  bool onNode = false;
  for (int32_t j = 0; j < nd; ++j) {
    double l = 1.0;
    for (int32_t i = 0; i < nd; ++i)
      if (i != j) l *= D[i] / (a[j] - a[i]);
    w.L[j] = l;
    if (std::fabs(l - 1.0) < 1e-6) onNode = true;
  }
  if (!derivs) return;
  if (!onNode) {
    double S = 0.0, RR = 0.0;
    for (int32_t j = 0; j < nd; ++j) {
      S += 1.0 / D[j];
      RR += 1.0 / (D[j] * D[j]);
    }
    for (int32_t j = 0; j < nd; ++j) {
      double r = 1.0 / D[j];
      double Sj = S - r;
      w.dL[j] = w.L[j] * Sj;
      w.d2L[j] = w.L[j] * (Sj * Sj - (RR - r * r));
    }
    return;
  }
  // On (or next to) a node: products without dividing by the differences.
  for (int32_t j = 0; j < nd; ++j) {
    double d1 = 0.0, d2 = 0.0;
    for (int32_t i = 0; i < nd; ++i) {
      if (i == j) continue;
      double p = 1.0;
      for (int32_t k = 0; k < nd; ++k)
        if (k != j && k != i) p *= D[k] / (a[j] - a[k]);
      d1 += p / (a[j] - a[i]);
      for (int32_t k = 0; k < nd; ++k) {
        if (k == j || k == i) continue;
        double q = 1.0;
        for (int32_t l = 0; l < nd; ++l)
          if (l != j && l != i && l != k) q *= D[l] / (a[j] - a[l]);
        d2 += q / ((a[j] - a[k]) * (a[j] - a[i]));
      }
    }
    w.dL[j] = d1;
    w.d2L[j] = d2;
  }
}

// The weights of a point between table nodes keep from state to state: the weights are a
// function of the differences of the point from the nodes and of the nodes from each other
// alone, and a table of a regular step gives the same differences bit for bit in every
// window at the same place between its nodes (a report every 10 s on an ephemeris every
// 60 s meets six places). Weights met again are copied, the very ones computed before.
struct WeightMemo {
  static constexpr int32_t kMost = 8;  // nodes
  static constexpr int32_t kSpacings = 4, kKept = 64;
  // the last node set, and which spacing (differences of its nodes) it has
  double nodes[kMost] = {};
  int32_t count = 0;
  int32_t spacing = -1;
  struct Spacing {
    int32_t count = 0;
    double den[kMost * kMost] = {};  // den[j * count + i] = a[j] - a[i]
  } spacings[kSpacings];
  int32_t spacingsUsed = 0, nextSpacing = 0;
  struct Kept {
    int32_t spacing = -1;
    double D[kMost] = {};  // x - a[j]
    double L[kMost] = {};
  } kept[kKept];
  int64_t hits = 0;
};
thread_local WeightMemo g_memo;

bool SameBits(const double* a, const double* b, int32_t n) {
  return std::memcmp(a, b, sizeof(double) * static_cast<size_t>(n)) == 0;
}

// The slot of a place between nodes among the weights kept: direct-mapped on the bits of
// its first, middle and last differences (the full compare follows).
int32_t SlotOf(const double* D, int32_t n, int32_t spacing) {
  uint64_t x[3];
  std::memcpy(&x[0], D, sizeof x[0]);
  std::memcpy(&x[1], D + n / 2, sizeof x[1]);
  std::memcpy(&x[2], D + n - 1, sizeof x[2]);
  uint64_t h = static_cast<uint64_t>(spacing) * 0x9E3779B97F4A7C15ull ^ x[0] ^
               (x[1] * 0x100000001B3ull) ^ (x[2] << 17);
  // the low bits of whole seconds are zeros: fold the high ones down
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<int32_t>(h % WeightMemo::kKept);
}

// The spacing of the node set a (distinct nodes), found among those kept or kept anew.
int32_t SpacingOf(WeightMemo& m, const double* a, int32_t n, bool same) {
  if (same) return m.spacing;
  double den[WeightMemo::kMost * WeightMemo::kMost];
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) den[j * n + i] = a[j] - a[i];
  int32_t found = -1;
  for (int32_t k = 0; k < m.spacingsUsed && found < 0; ++k)
    if (m.spacings[k].count == n && SameBits(m.spacings[k].den, den, n * n)) found = k;
  if (found < 0) {
    found = m.nextSpacing;
    m.nextSpacing = (m.nextSpacing + 1) % WeightMemo::kSpacings;
    if (m.spacingsUsed < WeightMemo::kSpacings) ++m.spacingsUsed;
    m.spacings[found].count = n;
    std::memcpy(m.spacings[found].den, den, sizeof(double) * static_cast<size_t>(n * n));
    // weights kept for the spacing this one replaces are of it no more
    for (WeightMemo::Kept& k : m.kept)
      if (k.spacing == found) k.spacing = -1;
  }
  std::memcpy(m.nodes, a, sizeof(double) * static_cast<size_t>(n));
  m.count = n;
  m.spacing = found;
  return found;
}

// The weights at the differences D of a point from the nodes of spacing sp (n distinct nodes):
// those kept for the place, else computed (the products of NodeWeights, in its order) and kept.
const double* KeptWeights(WeightMemo& m, const double* D, int32_t n, int32_t sp) {
  WeightMemo::Kept& k = m.kept[SlotOf(D, n, sp)];
  if (k.spacing == sp && SameBits(k.D, D, n)) {
    ++m.hits;
    return k.L;
  }
  const double* den = m.spacings[sp].den;
  for (int32_t j = 0; j < n; ++j) {
    double l = 1.0;
    for (int32_t i = 0; i < n; ++i)
      if (i != j) l *= D[i] / den[j * n + i];
    k.L[j] = l;
  }
  k.spacing = sp;
  std::memcpy(k.D, D, sizeof(double) * static_cast<size_t>(n));
  return k.L;
}

// The weights of distinct nodes at x (no derivatives) into w.L, kept for the next state.
void MemoWeights(LagrangeWork& w, double x, const double* a, int32_t n, bool same) {
  WeightMemo& m = g_memo;
  const int32_t sp = SpacingOf(m, a, n, same);
  double D[WeightMemo::kMost];
  for (int32_t j = 0; j < n; ++j) D[j] = x - a[j];
  std::memcpy(w.L.data(), KeptWeights(m, D, n, sp), sizeof(double) * static_cast<size_t>(n));
}

bool Distinct(const double* a, int32_t cnt) {
  for (int32_t j = 1; j < cnt; ++j)
    for (int32_t i = 0; i < j; ++i)
      if (a[i] == a[j]) return false;
  return true;
}

// Computes the per-sample weights into w.L, w.dL, w.d2L [0..cnt-1]; a group of
// equal abscissae splits its node's weight evenly. Returns 29 for such groups.
QoErr SampleWeights(LagrangeWork& w, double x, const double* a, int32_t cnt, bool derivs) {
  if (!derivs && cnt <= WeightMemo::kMost) {
    // the last node set again (its nodes are distinct), or a new one of distinct nodes
    const bool same = g_memo.count == cnt && g_memo.spacing >= 0 && SameBits(g_memo.nodes, a, cnt);
    if (same || Distinct(a, cnt)) {
      MemoWeights(w, x, a, cnt, same);
      return 0;
    }
  }
  int32_t nd = 0;
  bool dup = Group(w, a, cnt, nd);
  NodeWeights(w, x, nd, derivs);
  if (!dup) return 0;
  // copy the node weights first: spreading them overwrites the same arrays
  std::vector<double> l(w.L.begin(), w.L.begin() + nd), d1, d2;
  if (derivs) {
    d1.assign(w.dL.begin(), w.dL.begin() + nd);
    d2.assign(w.d2L.begin(), w.d2L.begin() + nd);
  }
  for (int32_t j = 0; j < cnt; ++j) {
    int32_t g = w.group[j];
    double share = 1.0 / w.groupN[g];
    w.L[j] = l[g] * share;
    if (derivs) {
      w.dL[j] = d1[g] * share;
      w.d2L[j] = d2[g] * share;
    }
  }
  return QO_ERR_COINCIDENT;
}

void Accumulate(const double* wts, const double* values, int32_t cnt, int32_t m, double* out) {
  if (m == 3) {
    // rows of three (states): the sums stay in registers, added in the same order
    double x = 0.0, y = 0.0, z = 0.0;
    for (int32_t j = 0; j < cnt; ++j) {
      const double w = wts[j];
      const double* v = values + 3 * static_cast<size_t>(j);
      x += w * v[0];
      y += w * v[1];
      z += w * v[2];
    }
    out[0] = x;
    out[1] = y;
    out[2] = z;
    return;
  }
  for (int32_t k = 0; k < m; ++k) out[k] = 0.0;
  for (int32_t j = 0; j < cnt; ++j)
    for (int32_t k = 0; k < m; ++k) out[k] += wts[j] * values[j * m + k];
}

}  // namespace

void QoUtInterpLinear(double x, double x1, double y1, double x2, double y2, double* out,
                      QoErr& err) {
  if (!Checked(out, true, __LINE__, err)) return;
  err = Lin(x, x1, y1, x2, y2, *out);
  if (err) QoUtErrorPost(err, __FILE__, __LINE__);
}

void QoUtInterpLinear2(double x, double x1, const double* f1, double x2, const double* f2,
                       double* out, QoErr& err) {
  LinVec(x, x1, f1, x2, f2, 2, out, err);
}

void QoUtInterpLinearVec(double x, double x1, const double* f1, double x2, const double* f2,
                         double* out, QoErr& err) {
  LinVec(x, x1, f1, x2, f2, 3, out, err);
}

void QoUtInterpLinearN(double x, double x1, const double* f1, double x2, const double* f2,
                       int32_t n, double* out, QoErr& err) {
  LinVec(x, x1, f1, x2, f2, n, out, err);
}

void QoUtInterpQuadratic(double x, double x1, double y1, double x2, double y2, double x3, double y3,
                         double* out, QoErr& err) {
  if (!Checked(out, true, __LINE__, err)) return;
  err = Quad(x, x1, y1, x2, y2, x3, y3, *out);
  if (err) QoUtErrorPost(err, __FILE__, __LINE__);
}

void QoUtInterpQuadratic2(double x, double x1, const double* f1, double x2, const double* f2,
                          double x3, const double* f3, double* out, QoErr& err) {
  QuadVec(x, x1, f1, x2, f2, x3, f3, 2, out, err);
}

void QoUtInterpQuadraticVec(double x, double x1, const double* f1, double x2, const double* f2,
                            double x3, const double* f3, double* out, QoErr& err) {
  QuadVec(x, x1, f1, x2, f2, x3, f3, 3, out, err);
}

void QoUtInterpQuadraticN(double x, double x1, const double* f1, double x2, const double* f2,
                          double x3, const double* f3, int32_t n, double* out, QoErr& err) {
  QuadVec(x, x1, f1, x2, f2, x3, f3, n, out, err);
}

int64_t QoUtInterpWeightsReused() { return g_memo.hits; }

void QoUtInterpResetForTest() { g_memo = WeightMemo{}; }

void QoUtInterpLagrange(double x, const double* abscissae, const double* values, int32_t order,
                        int32_t m, int32_t compute, double* out, QoErr& err) {
  err = 0;
  if (!out || !values || order < 0 || m <= 0) return;
  int32_t cnt = order + 1;
  g_lag.Reserve(cnt);
  if (compute && abscissae) {
    err = SampleWeights(g_lag, x, abscissae, cnt, false);
    if (err) QoUtErrorPost(err, __FILE__, __LINE__);
  }
  Accumulate(g_lag.L.data(), values, cnt, m, out);
}

bool QoUtInterpLagrangeRows3(const double* xs, int32_t m, const double* abscissae, int32_t order,
                             const double* const* tables, double* const* outs, int32_t count) {
  const int32_t cnt = order + 1;
  if (m < 1 || order < 0 || cnt > WeightMemo::kMost || !xs || !abscissae || !tables || !outs)
    return false;
  WeightMemo& mm = g_memo;
  // the window's nodes and spacing once for all its points, as SampleWeights finds them
  const bool same = mm.count == cnt && mm.spacing >= 0 && SameBits(mm.nodes, abscissae, cnt);
  if (!same && !Distinct(abscissae, cnt)) return false;
  const int32_t sp = SpacingOf(mm, abscissae, cnt, same);
  double D[WeightMemo::kMost];
  for (int32_t k = 0; k < m; ++k) {
    for (int32_t j = 0; j < cnt; ++j) D[j] = xs[k] - abscissae[j];
    const double* L = KeptWeights(mm, D, cnt, sp);
    for (int32_t t = 0; t < count; ++t)
      if (tables[t] && outs[t]) Accumulate(L, tables[t], cnt, 3, outs[t] + 3 * size_t(k));
  }
  return true;
}

void QoUtInterpLagrangeOnce(double x, const double* abscissae, const double* values, int32_t order,
                            double* out, QoErr& err) {
  err = 0;
  if (!out || !values || order < 0) return;
  const int32_t cnt = order + 1;
  if (!abscissae || cnt > WeightMemo::kMost || !Distinct(abscissae, cnt)) {
    QoUtInterpLagrange(x, abscissae, values, order, 1, 1, out, err);
    return;
  }
  // the products and the sum of the kept weights' road, in their order
  double D[WeightMemo::kMost];
  for (int32_t j = 0; j < cnt; ++j) D[j] = x - abscissae[j];
  double sum = 0.0;
  for (int32_t j = 0; j < cnt; ++j) {
    double l = 1.0;
    for (int32_t i = 0; i < cnt; ++i)
      if (i != j) l *= D[i] / (abscissae[j] - abscissae[i]);
    sum += l * values[j];
  }
  *out = sum;
}

void QoUtInterpLagrangeDeriv(double x, const double* abscissae, const double* values, int32_t order,
                             int32_t m, int32_t compute, double* out, double* d1, double* d2,
                             QoErr& err) {
  err = 0;
  if (!values || order < 0 || m <= 0) return;
  int32_t cnt = order + 1;
  g_lagDer.Reserve(cnt);
  if (compute && abscissae) {
    err = SampleWeights(g_lagDer, x, abscissae, cnt, true);
    if (err) QoUtErrorPost(err, __FILE__, __LINE__);
  }
  if (out) Accumulate(g_lagDer.L.data(), values, cnt, m, out);
  if (d1) {
    Accumulate(g_lagDer.dL.data(), values, cnt, m, d1);
    if (d2) Accumulate(g_lagDer.d2L.data(), values, cnt, m, d2);
  }
}

int32_t QoUtInterpWindowStart(const double* samples, int32_t i, int32_t n, int32_t stride,
                              int32_t* order, double* dest, QoErr& err) {
  err = 0;
  if (!order) {
    err = QO_ERR_NULL_OUT;
    return 0;
  }
  int32_t last = n - 1;
  if (i >= last) {
    err = QO_ERR_WINDOW;
    *order = 0;
    return 0;
  }
  if (*order < 0) *order = 0;
  if (*order > last) {
    err = QO_ERR_WINDOW;
    *order = last;
  }
  int32_t start = std::max(0, i - *order / 2);
  if (start + *order > last) start = last - *order;
  if (dest && samples && stride > 0) {
    std::memmove(dest, samples + static_cast<size_t>(start) * stride,
                 sizeof(double) * static_cast<size_t>(*order + 1) * stride);
  }
  return start;
}

double QoUtInterpAngle(double a1, double a2, double t, QoErr& err) {
  err = 0;
  const double twoPi = 2.0 * M_PI;
  if (a1 >= 0 && a2 < 0 && a1 - a2 > M_PI) a2 += twoPi;
  if (a2 >= 0 && a1 < 0 && a2 - a1 > M_PI) a1 += twoPi;
  double r = a1 + (a2 - a1) * t;
  while (r < -3.141592653689793) r += twoPi;
  if (r < -M_PI) r = -M_PI;
  while (r > 3.141592653689793) r -= twoPi;
  if (r > M_PI) r = M_PI;
  return r;
}

void QoUtInterpTriangle(const double* p, const double* p1, double f1, const double* p2, double f2,
                        const double* p3, double f3, double* out, QoErr& err) {
  if (!Checked(out, p && p1 && p2 && p3, __LINE__, err)) return;
  // The plane through the three points holds for every triangle, whatever the
  // lengths or directions of its legs.
  double ax = p2[0] - p1[0], ay = p2[1] - p1[1];
  double bx = p3[0] - p1[0], by = p3[1] - p1[1];
  double det = ax * by - ay * bx;
  double scale = std::max(ax * ax + ay * ay, bx * bx + by * by);
  if (!(std::fabs(det) > 1e-14 * scale)) {  // collinear corners: no plane
    err = QO_ERR_BAD_SHAPE;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  double gx = ((f2 - f1) * by - (f3 - f1) * ay) / det;
  double gy = ((f3 - f1) * ax - (f2 - f1) * bx) / det;
  *out = f1 + gx * (p[0] - p1[0]) + gy * (p[1] - p1[1]);
}

void QoUtInterpRectangle(const double* p, const double* c1, double f1, const double* c2, double f2,
                         const double* c3, double f3, const double* c4, double f4, double* out,
                         QoErr& err) {
  if (!Checked(out, p && c1 && c2 && c3 && c4, __LINE__, err)) return;
  // Sides c1->c2 and c1->c4; the shape must close with c3 = c2 + c4 - c1
  // (opposite sides equal and parallel).
  double ex = c2[0] - c1[0], ey = c2[1] - c1[1];
  double gx = c4[0] - c1[0], gy = c4[1] - c1[1];
  double size = std::max(std::hypot(ex, ey), std::hypot(gx, gy));
  double miss = std::hypot(c3[0] - (c2[0] + gx), c3[1] - (c2[1] + gy));
  double det = ex * gy - ey * gx;
  if (!(size > 0.0) || miss > 1e-6 * size || !(std::fabs(det) > 1e-14 * size * size)) {
    err = QO_ERR_BAD_SHAPE;
    QoUtErrorPost(err, __FILE__, __LINE__);
    return;
  }
  double dx = p[0] - c1[0], dy = p[1] - c1[1];
  double u = (dx * gy - dy * gx) / det;
  double w = (ex * dy - ey * dx) / det;
  *out = (f2 * u + f1 * (1 - u)) * (1 - w) + (f3 * u + f4 * (1 - u)) * w;
}
