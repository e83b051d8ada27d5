/*
 * Samples how one object lies as seen from another, as azimuth, elevation and range or as range
 * rate, and groups the samples into records, one per time window. Each sweep function wraps its
 * two state tables in Table, picks the one that drives the sample times, and hands Sweep a lambda
 * that turns a time into a triple. Sweep feeds the triples to the extremes and sums and puts the
 * finished records into the result list. A sample's error does not stop a sweep: the first hard
 * one folded into the running status is returned at the end, unless an allocation error already
 * stands.
 */
#include "astro/geometry/QoAsRelAER.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsGeomErrors.h"
#include "astro/geometry/QoAsPosVel.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtScalar.h"
#include "math/QoUtVector.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoAsRelAER";
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kHuge = 5.519370365123705e23;
constexpr int32_t kOrder = 5;

// Posting reports its own status into a local, so err ends up with the code that was raised and
// not with the outcome of the post.
QoErr Fail(QoErr code, int line, QoErr& err) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  return err = code;
}

// A sweep reports its first hard failure; running off the end of a table is no failure.
void Fold(QoErr& worst, QoErr e) {
  if (!e || e == QO_AS_ERR_BEFORE_TABLE || e == QO_AS_ERR_AFTER_TABLE) return;
  if (!worst) worst = e;
}

void Set3(double* dst, const double* src) { std::memcpy(dst, src, 3 * sizeof(double)); }

// One object of a sweep: a table, or a fixed state when it has no times.
struct Table {
  const double* pos;
  const double* vel;
  const double* times;
  int32_t count;
  // Index returned by the last interpolation and passed to the next as its starting point. At
  // updates it, so a sweep has to work on the same Table by reference.
  int32_t hint = 0;
  // A single entry leaves nothing to interpolate between, so it counts as fixed even when it has a
  // time.
  bool fixed() const { return !times || count < 2; }
  // For a fixed object t is ignored and err is left untouched, so callers clear err beforehand.
  void At(double t, double* p, double* v, QoErr& err) {
    if (fixed()) {
      if (p) Set3(p, pos);
      if (v) {
        if (vel)
          Set3(v, vel);
        else
          v[0] = v[1] = v[2] = 0;
      }
      return;
    }
    hint = QoAsPosVelInterp(t, times, pos, v ? vel : nullptr, count, hint, kOrder, p, v, err);
  }
};

struct Window {
  // triples holds three doubles for each entry of times; add appends to both together.
  std::vector<double> triples, times;
  QoTAsRelAERExtremes ext;
  double sums[3] = {0, 0, 0};
};

// The sweep shared by both forms; `sample` fills the triple of a time.
template <class Sample>
void Sweep(QoTList* windows, Table& drive, Table& other, int32_t rates, QoTList** result,
           QoTAsRelAERExtremes* overall, Sample sample, QoErr& err) {
  // An existing list is added to, so several calls can collect their records in one list.
  if (!*result) {
    *result = QoUtListCreate(QoAsRelAERFree, QoAsRelAERCompare, QO_LIST_SORTED, err);
    if (err) return;
  }
  if (overall) QoAsRelAERInitExtremes(overall, rates);
  double totals[3] = {0, 0, 0};
  int64_t total = 0;
  // Sample errors gather here and reach err only after the sweep, where an allocation error
  // already in err takes precedence.
  QoErr last = 0;
  auto add = [&](Window& w, double t, const double* tri) {
    w.triples.insert(w.triples.end(), tri, tri + 3);
    w.times.push_back(t);
    QoErr e;
    QoAsRelAERUpdateExtremes(tri, t, &w.ext, e);
    if (overall) QoAsRelAERUpdateExtremes(tri, t, overall, e);
    for (int k = 0; k < 3; ++k) {
      w.sums[k] += tri[k];
      totals[k] += tri[k];
    }
    ++total;
  };
  // Copies a finished window into a heap record. The vectors die with the window, so the record
  // needs arrays of its own.
  auto keep = [&](Window& w) {
    QoErr e = 0;
    auto* rec = static_cast<QoTAsRelAER*>(QoMMemAlloc(1, sizeof(QoTAsRelAER), e));
    if (e) return void(err = e);
    rec->count = static_cast<int32_t>(w.times.size());
    rec->extremes = w.ext;
    for (int k = 0; k < 3; ++k) rec->extremes.means[k] = rec->count ? w.sums[k] / rec->count : 0.0;
    if (rec->count) {
      rec->triples = static_cast<double*>(QoMMemAlloc(w.triples.size(), sizeof(double), e));
      rec->times = static_cast<double*>(QoMMemAlloc(w.times.size(), sizeof(double), e));
      if (e) {
        QoAsRelAERFree(rec, e);
        return void(err = QO_ERR_NO_MEMORY);
      }
      std::memcpy(rec->triples, w.triples.data(), w.triples.size() * sizeof(double));
      std::memcpy(rec->times, w.times.data(), w.times.size() * sizeof(double));
    }
    // From here the record belongs to the list; a list made above frees it through QoAsRelAERFree.
    QoUtListAddEntry(rec, *result, e);
  };
  auto fresh = [&]() {
    Window w;
    QoAsRelAERInitExtremes(&w.ext, rates);
    return w;
  };
  // A fixed driver gives one sample when there are no windows, at its only time or at 0: one entry
  // at t = 50 yields a single sample at 50.
  const int32_t n = drive.fixed() ? 1 : drive.count;
  if (!windows) {
    Window w = fresh();
    for (int32_t i = 0; i < n; ++i) {
      double tri[3];
      double t = drive.times ? drive.times[i] : 0.0;
      sample(t, i, tri, last);
      add(w, t, tri);
    }
    if (!w.times.empty()) {
      keep(w);
      // The window has seen the same samples as overall, so its extremes are copied and only the
      // means are left to work out.
      if (overall) {
        *overall = w.ext;
        for (int k = 0; k < 3; ++k)
          overall->means[k] = w.sums[k] / static_cast<double>(w.times.size());
      }
    }
    if (!err) err = last;
    return;
  }
  QoErr e = 0;
  QoUtListIterate(windows, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(windows, e))) {
    const double a = iv->start, b = iv->stop;
    Window w = fresh();
    double tri[3];
    // Without driving times only the ends of the window are sampled. Index -1 tells sample that
    // the time is no table entry. A window from 100 to 160 gives samples at 100 and 160; one no
    // longer than 1e-6 gives just its start.
    if (drive.fixed() || !drive.times) {
      sample(a, -1, tri, last);
      add(w, a, tri);
      if (b - a > 1e-6) {
        sample(b, -1, tri, last);
        add(w, b, tri);
      }
      keep(w);
      continue;
    }
    const double* T = drive.times;
    const int32_t cnt = drive.count;
    // A window that misses the table leaves no record. Past this test some entry is at or after a
    // and some entry is at or before b, which the index loops below rely on.
    if (a > T[cnt - 1] || b < T[0]) continue;
    int32_t i0 = 0;
    // i0 becomes the first entry not before a. The loop only moves forward from the search result,
    // so that result must not lie beyond the wanted entry.
    if (a > T[0]) {
      int32_t out = 0;
      QoErr se = 0;
      i0 = QoUtTableSearch(a, T, cnt, &out, se);
      while (i0 < cnt && T[i0] < a) ++i0;
    }
    int32_t i1 = cnt - 1;
    // i1 becomes the last entry not after b. The two loops step down and then up, so the search
    // may land on either side of it.
    if (b < T[cnt - 1]) {
      int32_t out = 0;
      QoErr se = 0;
      i1 = QoUtTableSearch(b, T, cnt, &out, se);
      while (i1 >= 0 && T[i1] > b) --i1;
      while (i1 + 1 < cnt && T[i1 + 1] <= b) ++i1;
    }
    // The window's edges are sampled by interpolation unless they fall on an entry. With times 0,
    // 10, 20, 30 and a window from 5 to 20, i0 = 1 and i1 = 2, giving samples at 5, 10 and 20. A
    // window from 12 to 18 gives i0 = 2 and i1 = 1, so the loop is empty and only the two edges
    // remain.
    if (!(i0 < cnt && a == T[i0])) {
      sample(a, -1, tri, last);
      add(w, a, tri);
    }
    for (int32_t i = i0; i <= i1; ++i) {
      sample(T[i], i, tri, last);
      add(w, T[i], tri);
    }
    // The length test keeps a window of a single instant from being sampled twice.
    if (!(i1 >= 0 && b == T[i1]) && b - a > 1e-6) {
      sample(b, -1, tri, last);
      add(w, b, tri);
    }
    keep(w);
  }
  // These means weigh every sample alike and are not means of the window means: a window with 8
  // samples counts four times as much as one with 2.
  if (overall)
    for (int k = 0; k < 3; ++k) overall->means[k] = total ? totals[k] / total : 0.0;
  if (!err) err = last;
}

}  // namespace

// Each minimum starts at the top of its range and each maximum at the bottom, so that samples
// replace them. In the rate form the angles stay 0 in both presets and samples, and the strict
// comparisons of the update leave those slots alone.
void QoAsRelAERInitExtremes(QoTAsRelAERExtremes* x, int32_t rates) {
  std::memset(x, 0, sizeof(*x));
  if (rates) {
    x->maxRange[2] = -kHuge;
    x->minRange[2] = kHuge;
    return;
  }
  x->maxAz[0] = 0;
  x->minAz[0] = kTwoPi;
  x->maxEl[1] = -kHalfPi;
  x->minEl[1] = kHalfPi;
  x->maxRange[2] = -kHuge;
  x->minRange[2] = kHuge;
}

// Turns the line of sight into the frame m and reads the angles there. The third axis points down,
// hence the minus sign in the elevation. A turned vector of (1, 1, -1.4142) gives azimuth pi/4,
// elevation pi/4 and range 2.
void QoAsAzElRange(const double* obs, const double* m, const double* tgt, double* out, QoErr& err) {
  err = 0;
  if (!obs || !tgt || !m) return void(Fail(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!out) return void(Fail(QO_AS_ERR_NULL_OUT, __LINE__, err));
  double d[3] = {tgt[0] - obs[0], tgt[1] - obs[1], tgt[2] - obs[2]}, v[3];
  QoUtMatVecMult(m, d, v, err);
  double h = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  // Close to the vertical the azimuth has no meaning and is set to 0. A target at the observer's
  // own point also lands here, with elevation -pi/2 and range 0.
  if (h < 1e-8) {
    out[0] = 0.0;
    out[1] = v[2] < 0 ? kHalfPi : -kHalfPi;
  } else {
    double az = std::atan2(v[1], v[0]);
    // atan2 answers in -pi .. pi: a target along the negative second axis gives -pi/2, which
    // becomes 3 pi/2.
    if (az < 0) az += kTwoPi;
    out[0] = az;
    out[1] = std::atan2(-v[2], h);
  }
  out[2] = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void QoAsRelAERRangeRate(const double* op, const double* ov, const double* tp, const double* tv,
                         double* out, QoErr& err) {
  err = 0;
  if (!op || !ov || !tp || !tv) return void(Fail(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!out) return void(Fail(QO_AS_ERR_NULL_OUT, __LINE__, err));
  double d[3], w[3];
  for (int k = 0; k < 3; ++k) {
    d[k] = tp[k] - op[k];
    w[k] = tv[k] - ov[k];
  }
  QoErr e = 0;
  double r = QoUtVecMag(d, e), dot = QoUtVecDot(w, d, e);
  out[0] = out[1] = 0.0;
  // The rate is the relative velocity projected on the line of sight: an offset of (3, 4, 0) and
  // velocity (10, 0, 0) give 30 / 5 = 6. At a range of 0.1 or less that direction is too poorly
  // defined to divide by, so the full relative speed is used, negative when closing.
  out[2] = r <= 0.1 ? (dot < 0 ? -QoUtVecMag(w, e) : QoUtVecMag(w, e)) : dot / r;
}

// Stores the whole triple at each extreme, so the other two values at that moment stay available.
// Strict comparisons keep the earliest of equal samples.
void QoAsRelAERUpdateExtremes(const double* t3, double time, QoTAsRelAERExtremes* x, QoErr& err) {
  err = 0;
  if (!t3) return void(Fail(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!x) return void(Fail(QO_AS_ERR_NULL_OUT, __LINE__, err));
  if (t3[0] < x->minAz[0]) Set3(x->minAz, t3), x->times[0] = time;
  if (t3[0] > x->maxAz[0]) Set3(x->maxAz, t3), x->times[1] = time;
  if (t3[1] < x->minEl[1]) Set3(x->minEl, t3), x->times[2] = time;
  if (t3[1] > x->maxEl[1]) Set3(x->maxEl, t3), x->times[3] = time;
  if (t3[2] < x->minRange[2]) Set3(x->minRange, t3), x->times[4] = time;
  if (t3[2] > x->maxRange[2]) Set3(x->maxRange, t3), x->times[5] = time;
}

void QoAsRelAERCompute(QoTList* windows, const double* obsPos, const double* obsVel,
                       const double* obsTimes, int32_t obsCount, const double* tgtPos,
                       const double* tgtTimes, int32_t tgtCount, QoTList** result,
                       QoTAsRelAERExtremes* ext, QoTAsCentBody* body, QoErr& err) {
  err = 0;
  if (!obsPos || !tgtPos || (!obsTimes && !tgtTimes))
    return void(Fail(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!result) return void(Fail(QO_AS_ERR_NULL_OUT, __LINE__, err));
  Table obs{obsPos, obsVel, obsTimes, obsCount};
  Table tgt{tgtPos, nullptr, tgtTimes, tgtCount};
  const bool fixedObserver = !obsVel;
  double topo[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // A fixed observer's frame does not change, so it is built once here. A moving observer gets a
  // new frame from its position and velocity at each sample.
  if (fixedObserver) {
    double lla[3];
    QoErr e = 0;
    if (body) {
      QoAsCb1PtCartToLLA(body, obsPos, nullptr, lla, nullptr, e);
      QoAsCbLclTopoMtx(body, lla[0], lla[1], topo, e);
    } else {
      QoAsCartToLLADefault(obsPos, nullptr, lla, nullptr, e);
      QoAsTopoMtxDefault(lla[0], lla[1], topo, e);
    }
  }
  // The longer table drives, and the shorter one is interpolated at its times; a tie goes to the
  // observer. A fixed observer never drives.
  const bool obsDrives = !fixedObserver && obsTimes && tgtCount <= obsCount;
  Table& drive = obsDrives ? obs : tgt;
  Table& other = obsDrives ? tgt : obs;
  auto sample = [&](double t, int32_t i, double* tri, QoErr& last) {
    double op[3], ov[3], tp[3];
    QoErr e = 0;
    if (fixedObserver) {
      Set3(op, obsPos);
    } else if (obsDrives && i >= 0) {
      Set3(op, obsPos + 3 * i);
      Set3(ov, obsVel + 3 * i);
    } else {
      obs.At(t, op, ov, e);
      Fold(last, e);
    }
    if (!obsDrives && i >= 0 && tgtTimes) {
      Set3(tp, tgtPos + 3 * i);
    } else {
      e = 0;
      tgt.At(t, tp, nullptr, e);
      Fold(last, e);
    }
    double m[9];
    if (fixedObserver) {
      std::memcpy(m, topo, sizeof m);
    } else {
      QoAsInertialToLvlhMtx(op, ov, m, e);
    }
    QoAsAzElRange(op, m, tp, tri, e);
    Fold(last, e);
  };
  (void)other;
  Sweep(windows, drive, other, 0, result, ext, sample, err);
}

void QoAsRelAERCompute(QoTList* windows, const double* obsPos, const double* obsVel,
                       const double* obsTimes, int32_t obsCount, const double* tgtPos,
                       const double* tgtTimes, int32_t tgtCount, QoTList** result,
                       QoTAsRelAERExtremes* ext, QoErr& err) {
  QoAsRelAERCompute(windows, obsPos, obsVel, obsTimes, obsCount, tgtPos, tgtTimes, tgtCount, result,
                    ext, nullptr, err);
}

void QoAsRelAERBodyFixed(QoTList* windows, const double* obsPos, const double* obsQuats,
                         const double* obsTimes, int32_t obsCount, const double* tgtPos,
                         const double* tgtTimes, int32_t tgtCount, QoTList** result,
                         QoTAsRelAERExtremes* ext, QoErr& err) {
  err = 0;
  if (!obsPos || !obsQuats || !obsTimes || !tgtPos || !tgtTimes)
    return void(Fail(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!result) return void(Fail(QO_AS_ERR_NULL_OUT, __LINE__, err));
  Table obs{obsPos, nullptr, obsTimes, obsCount};
  Table tgt{tgtPos, nullptr, tgtTimes, tgtCount};
  const bool obsDrives = tgtCount <= obsCount;
  Table& drive = obsDrives ? obs : tgt;
  Table& other = obsDrives ? tgt : obs;
  auto quat = [&](int32_t k) {
    const double* q = obsQuats + 4 * static_cast<size_t>(k);
    return QoTAsQuat{q[0], q[1], q[2], q[3]};
  };
  // Remembered across samples, because attitude captures it by reference.
  int32_t bracket = 0;
  auto attitude = [&](double t, int32_t i, double* m) {
    QoErr e = 0;
    QoTAsQuat q;
    // With windows the index is not used here, and table entries go through the slerp as well.
    if (obsDrives && i >= 0 && !windows) {
      q = quat(i);
    } else if (obsCount < 2) {
      q = quat(0);
    } else {
      // the bracket of the last sample first: the sweep moves forward
      int32_t k = bracket;
      if (!(k + 1 < obsCount && obsTimes[k] <= t && t <= obsTimes[k + 1])) {
        int32_t out = 0;
        k = QoUtTableSearch(t, obsTimes, obsCount, &out, e);
      }
      // Keeps k + 1 inside the table: with 5 entries k is at most 3, so a time past the end uses
      // the last pair.
      if (k < 0) k = 0;
      if (k > obsCount - 2) k = obsCount - 2;
      bracket = k;
      const double t0 = obsTimes[k], t1 = obsTimes[k + 1];
      // The code goes into a local, so the post does not change the sweep's status. The fraction
      // then leaves 0 .. 1: t = 25 between 10 and 20 passes 1.5 to the slerp.
      if (t < t0 || t > t1) {
        QoErr f;
        Fail(QO_AS_ERR_ATT_BRACKET, __LINE__, f);
      }
      const QoTAsQuat q0 = quat(k), q1 = quat(k + 1);
      QoAsQuatSlerp((t - t0) / (t1 - t0), 0, &q0, &q1, &q, e);
    }
    QoAsQuatToMtx(&q, m, e);
  };
  auto sample = [&](double t, int32_t i, double* tri, QoErr& last) {
    double op[3], tp[3], m[9];
    QoErr e = 0;
    if (obsDrives && i >= 0) {
      Set3(op, obsPos + 3 * i);
    } else {
      obs.At(t, op, nullptr, e);
      Fold(last, e);
    }
    if (!obsDrives && i >= 0) {
      Set3(tp, tgtPos + 3 * i);
    } else {
      e = 0;
      tgt.At(t, tp, nullptr, e);
      Fold(last, e);
    }
    attitude(t, i, m);
    QoAsAzElRange(op, m, tp, tri, e);
    Fold(last, e);
  };
  (void)other;
  Sweep(windows, drive, other, 0, result, ext, sample, err);
}

// Needs no frame, since range and range rate are the same in any orientation of the axes. Both
// objects must therefore be given in the same axes.
void QoAsRelAERRate(QoTList* windows, const double* obsPos, const double* obsVel,
                    const double* obsTimes, int32_t obsCount, const double* tgtPos,
                    const double* tgtVel, const double* tgtTimes, int32_t tgtCount,
                    QoTList** result, QoTAsRelAERExtremes* ext, QoErr& err) {
  err = 0;
  if (!obsPos || !obsVel || !tgtPos || !tgtVel || (!obsTimes && !tgtTimes))
    return void(Fail(QO_AS_ERR_NULL_ARG, __LINE__, err));
  if (!result) return void(Fail(QO_AS_ERR_NULL_OUT, __LINE__, err));
  Table obs{obsPos, obsVel, obsTimes, obsCount};
  Table tgt{tgtPos, tgtVel, tgtTimes, tgtCount};
  const bool obsDrives = obsTimes && tgtCount <= obsCount;
  Table& drive = obsDrives ? obs : tgt;
  Table& other = obsDrives ? tgt : obs;
  auto sample = [&](double t, int32_t i, double* tri, QoErr& last) {
    double op[3], ov[3], tp[3], tv[3];
    QoErr e = 0;
    if (obsDrives && i >= 0) {
      Set3(op, obsPos + 3 * i);
      Set3(ov, obsVel + 3 * i);
    } else {
      obs.At(t, op, ov, e);
      Fold(last, e);
    }
    if (!obsDrives && i >= 0 && tgtTimes) {
      Set3(tp, tgtPos + 3 * i);
      Set3(tv, tgtVel + 3 * i);
    } else {
      e = 0;
      tgt.At(t, tp, tv, e);
      Fold(last, e);
    }
    QoAsRelAERRangeRate(op, ov, tp, tv, tri, e);
  };
  Sweep(windows, drive, other, 1, result, ext, sample, err);
}

// The records change owner and are not copied, so part's list is deleted shallowly; freeing its
// records too would leave result with dangling pointers. A null part returns result unchanged.
QoTList* QoAsRelAERListAppend(QoTList* result, QoTList* part, QoErr& err) {
  if (!part) return result;
  QoErr e = 0;
  if (!result) {
    result = QoUtListCreate(QoAsRelAERFree, QoAsRelAERCompare, QO_LIST_SORTED, e);
    if (e) return err = e, result;
  }
  QoUtListIterate(part, e);
  while (void* r = QoUtListNextEntry(part, e)) QoUtListAddEntry(r, result, e);
  QoUtListDeleteShallow(part, e);
  return result;
}

// Orders records by their first sample time; null records and records without times go last.
int QoAsRelAERCompare(const void* pa, const void* pb) {
  auto* a = static_cast<const QoTAsRelAER*>(pa);
  auto* b = static_cast<const QoTAsRelAER*>(pb);
  if (!a && !b) return 0;
  if (!a) return 1;
  if (!b) return -1;
  if (!a->times && !b->times) return 0;
  if (!a->times) return 1;
  if (!b->times) return -1;
  if (a->times[0] < b->times[0]) return -1;
  if (a->times[0] > b->times[0]) return 1;
  return 0;
}

// Releases the arrays before the record that points to them. keep also uses it to drop a record
// whose arrays could not be allocated.
void QoAsRelAERFree(void* p, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTAsRelAER*>(p);
  if (!r) return;
  QoErr e;
  QoMMemFree(r->triples, e);
  QoMMemFree(r->times, e);
  QoMMemFree(r, e);
}
