#include "addons/catalog/QoCaFilters.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "addons/catalog/QoGdErrors.h"
#include "astro/geometry/QoAsOrbitDesign.h"
#include "astro/geometry/QoAsPosVel.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtOptimize.h"
#include "objects/common/QoUtPctCmplt.h"
#include "platform/PxCpus.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"

namespace {

constexpr const char* kFile = "QoCaFilters";
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

double Wrap(double x) {
  x = std::fmod(x, kTwoPi);
  return x < 0 ? x + kTwoPi : x;
}
double WrapPm(double x) {  // [-pi, pi)
  x = Wrap(x + kPi) - kPi;
  return x;
}
double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const double* a) { return std::sqrt(Dot(a, a)); }
void Cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

QoTCaCandidate* At(QoTList* l, int32_t i) { return static_cast<QoTCaCandidate*>(l->entries[i]); }

void DeleteAt(QoTList* l, int32_t i) {
  QoErr e = 0;
  QoUtListDeleteNthEntry(i + 1, l, e);
}

// Frees the marked entries and closes the gaps in one pass (deleting one by one moves the rest
// of the list each time).
void Compact(QoTList* l, const std::vector<char>& drop) {
  int32_t kept = 0;
  for (int32_t i = 0; i < l->count; ++i) {
    if (i < static_cast<int32_t>(drop.size()) && drop[i]) {
      QoErr e = 0;
      if (l->freeFn) l->freeFn(l->entries[i], e);
    } else {
      l->entries[kept++] = l->entries[i];
    }
  }
  l->count = kept;
}

QoTList* NewIntervals(QoErr& err) {
  return QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}
void AddInterval(QoTList* l, double a, double b) {
  QoErr e = 0;
  // the list frees its entries with the memory wrapper: allocate them the same way
  auto* m = QoMMemNew<QoTUtInterval>(e);
  if (!m) return;
  m->start = a;
  m->stop = b;
  QoUtListAddEntry(m, l, e);
}

// SGP4 over a grid (seconds from the set's epoch).
bool Sgp4Grid(QoTCaCandidate* c, double t0, double t1, double step, std::vector<double>& times,
              std::vector<double>& pos, std::vector<double>& vel, QoErr& err) {
  c->req.epoch = t0;
  c->req.second = t1;
  c->req.third = step;
  int32_t n = QoAsMSGP4GridCount(t0, t1, step);
  if (n <= 0) {
    err = QO_CA_ERR_ARG;
    return false;
  }
  times.resize(n);
  pos.resize(3 * static_cast<size_t>(n));
  vel.resize(3 * static_cast<size_t>(n));
  // no progress of the model's own here: it reports only to the thread that installed it,
  // and the filters install none
  if (c->model)
    QoAsMSGP4KeptEval(c->model, t0, t1, step, times.data(), pos.data(), vel.data(), &n, 0, err);
  else
    QoAsMSGP4Eval(&c->req, times.data(), pos.data(), vel.data(), &n, 0, err);
  times.resize(std::max(n, 0));
  pos.resize(3 * times.size());
  vel.resize(3 * times.size());
  return !err;
}

void PostSgp4Failure(const QoTCaCandidate* c, double start, double stop) {
  char text[160];
  QoErr e;
  std::snprintf(text, sizeof text, "MSGP4 has failed for SSC Number %d", c->catalog);
  QoUtErrorPost(1005, text, 0, 0, e);
  QoUtErrorPost(1005, "The most likely cause is orbit decay due to an out of date element set", 0,
                0, e);
  std::snprintf(text, sizeof text, "The start time is %lf days past the tle epoch",
                (start - c->epoch) / 86400.0);
  QoUtErrorPost(1005, text, 0, 0, e);
  std::snprintf(text, sizeof text, "The stop time is %lf days past the tle epoch",
                (stop - c->epoch) / 86400.0);
  QoUtErrorPost(1005, text, 0, 0, e);
}

int32_t g_workers = 0;  // 0: PYX_JOBS, else the CPU affinity

// Runs fn(i) for i in [0, n) on the worker threads, each taking the next item; the calling
// thread waits, calling wait(done) about every 2 ms (false cancels: the workers stop at their
// next item) and going on as soon as the last worker ends. The posts the items make are handed on
// afterwards in index order, so the outcome is the same for any number of workers. Answers false
// when cancelled.
template <class Fn, class Wait>
bool Parallel(int32_t n, Fn fn, Wait wait) {
  if (n <= 0) return true;
  const int32_t k = std::max(1, std::min(QoCaWorkers(), n));
  std::vector<std::vector<QoUtErrorRecorder::Post>> posts(static_cast<size_t>(n));
  std::vector<char> ran(static_cast<size_t>(n), 0);
  std::atomic<int32_t> done{0}, next{0};
  int32_t finished = 0;  // under the lock: the last worker's end wakes the caller at once
  std::mutex lock;
  std::condition_variable ended;
  std::atomic<bool> stop{false};
  // each worker takes the next item: the costly candidates (long conjunction windows) need not
  // fall on one slice
  auto work = [&](int32_t, int32_t) {
    for (int32_t i; !stop.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < n;) {
      QoUtErrorSetThreadSink(&posts[i]);
      fn(i);
      ran[i] = 1;
      QoUtErrorSetThreadSink(nullptr);
      done.fetch_add(1, std::memory_order_release);
    }
    std::lock_guard<std::mutex> g(lock);
    ++finished;
    ended.notify_one();
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(k));
  for (int32_t t = 0; t < k; ++t)
    threads.emplace_back(work, static_cast<int32_t>(int64_t{n} * t / k),
                         static_cast<int32_t>(int64_t{n} * (t + 1) / k));
  // the workers count finished under the lock
  // NOLINTNEXTLINE(bugprone-infinite-loop)
  for (std::unique_lock<std::mutex> g(lock); finished < k;) {
    g.unlock();
    if (!stop && !wait(done.load(std::memory_order_acquire))) stop = true;
    g.lock();
    ended.wait_for(g, std::chrono::milliseconds(2), [&] { return finished == k; });
  }
  for (std::thread& t : threads) t.join();
  for (int32_t i = 0; i < n; ++i)
    if (ran[i]) QoUtErrorReplay(posts[i]);
  return !stop;
}

}  // namespace

int32_t QoCaWorkers() {
  if (g_workers > 0) return g_workers;
  // the processors this process may run on: under taskset the machine's count oversubscribes
  return PxWorkerCount(256);
}
void QoCaSetWorkers(int32_t n) { g_workers = n > 0 ? n : 0; }

// ---------------------------------------------------------------- list callbacks

int QoCaCandidateCompare(const void* a, const void* b) {
  const int32_t x = static_cast<const QoTCaCandidate*>(a)->catalog,
                y = static_cast<const QoTCaCandidate*>(b)->catalog;
  return x < y ? -1 : x > y ? 1 : 0;
}

void QoCaCandidateFree(void* p, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTCaCandidate*>(p);
  if (!c) return;
  delete c->tle;
  QoAsMSGP4KeptFree(c->model);
  QoErr e = 0;
  QoUtListDelete(c->intervals, e);
  if (c->windowCached) QoUtListDelete(c->windows, e);
  delete c;
}

QoTList* QoCaNewCandidateList(QoErr& err) {
  return QoUtListCreate(QoCaCandidateFree, QoCaCandidateCompare, QO_LIST_SORTED, err);
}

// ---------------------------------------------------------------- geometry

void QoCaOrbitGeomInit(const QoTAsClassical& s, QoTCaOrbitGeom& g) {
  g.e = s.e;
  g.a = s.e < 1.0 ? s.rp / (1.0 - s.e) : s.rp;
  g.i = s.i;
  g.node = s.node;
  g.w = s.w;
  g.si = std::sin(s.i), g.ci = std::cos(s.i);
  g.sn = std::sin(s.node), g.cn = std::cos(s.node);
  g.sw = std::sin(s.w), g.cw = std::cos(s.w);
  g.p = g.a * (1.0 - g.e * g.e);
  g.b = g.a * std::sqrt(std::max(0.0, 1.0 - g.e * g.e));
  // columns P, Q, W
  g.R[0][0] = g.cn * g.cw - g.sn * g.sw * g.ci;
  g.R[1][0] = g.sn * g.cw + g.cn * g.sw * g.ci;
  g.R[2][0] = g.sw * g.si;
  g.R[0][1] = -g.cn * g.sw - g.sn * g.cw * g.ci;
  g.R[1][1] = -g.sn * g.sw + g.cn * g.cw * g.ci;
  g.R[2][1] = g.cw * g.si;
  g.R[0][2] = g.sn * g.si;
  g.R[1][2] = -g.cn * g.si;
  g.R[2][2] = g.ci;
  double tmp[3];
  QoCaOrbitPoint(g, s.nu, tmp);
}

void QoCaOrbitPoint(QoTCaOrbitGeom& g, double nu, double out[3]) {
  g.nu = nu;
  g.snu = std::sin(nu);
  g.cnu = std::cos(nu);
  g.r = g.p / (1.0 + g.e * g.cnu);
  g.xp = g.r * g.cnu;
  g.yp = g.r * g.snu;
  for (int k = 0; k < 3; ++k) out[k] = g.R[k][0] * g.xp + g.R[k][1] * g.yp;
}

double QoCaPointToOrbit(const double pt[3], QoTCaOrbitGeom& g) {
  const double x = g.R[0][0] * pt[0] + g.R[1][0] * pt[1] + g.R[2][0] * pt[2];
  const double y = g.R[0][1] * pt[0] + g.R[1][1] * pt[1] + g.R[2][1] * pt[2];
  const double z = g.R[0][2] * pt[0] + g.R[1][2] * pt[1] + g.R[2][2] * pt[2];
  const double a = g.a, e = g.e, e2 = e * e, sq = std::sqrt(std::max(0.0, 1.0 - e2));
  const double X = x + a * e, Y = y;
  auto f = [&](double E) {
    return std::sin(E) * (X / a - e2 * std::cos(E)) - sq * (Y / a) * std::cos(E);
  };
  double E = 0;
  if (std::fabs(X) < 1e-8) {
    E = Y < 0 ? 1.5 * kPi : 0.5 * kPi;
  } else if (std::fabs(Y) < 1e-8) {
    if (X > e2 * a)
      E = 0;
    else if (X < -e2 * a)
      E = kPi;
    else
      E = std::acos(std::clamp(X / (e2 * a), -1.0, 1.0));
  } else {
    const double th = Wrap(std::atan2(Y, X));
    double lo = std::floor(th / (0.5 * kPi)) * 0.5 * kPi, hi = lo + 0.5 * kPi;
    double flo = f(lo), fhi = f(hi);
    E = 0.5 * (lo + hi);
    for (int it = 0; it < 10; ++it) {
      if (fhi == flo) break;
      E = hi - fhi * (hi - lo) / (fhi - flo);
      const double fe = f(E);
      if (std::fabs(fe) < 1e-7) break;
      if ((fe > 0) == (fhi > 0)) {
        hi = E;
        fhi = fe;
      } else {
        lo = E;
        flo = fe;
      }
      if (hi - lo < 1e-7) break;
    }
  }
  g.nu = Wrap(std::atan2(std::sin(E) * sq, std::cos(E) - e));
  const double dx = a * std::cos(E) - X, dy = g.b * std::sin(E) - Y;
  return std::sqrt(dx * dx + dy * dy + z * z);
}

void QoCaRelGeomInit(const QoTCaOrbitGeom& A, const QoTCaOrbitGeom& B, QoTCaRelGeom& r) {
  const double wa[3] = {A.R[0][2], A.R[1][2], A.R[2][2]}, wb[3] = {B.R[0][2], B.R[1][2], B.R[2][2]};
  double k[3];
  Cross(wa, wb, k);
  const double nk = Norm(k);
  r.sinIr = nk;
  r.cosIr = Dot(wa, wb);
  r.ir = std::atan2(nk, r.cosIr);
  r.ok = nk >= 1e-8;
  if (r.ok) {
    for (int i = 0; i < 3; ++i) r.line[i] = k[i] / nk;
  } else {
    // coplanar: A's own node line
    r.line[0] = A.cn, r.line[1] = A.sn, r.line[2] = 0;
  }
  auto delta = [&](const QoTCaOrbitGeom& g) {
    const double n[3] = {g.cn, g.sn, 0.0};
    const double w[3] = {g.R[0][2], g.R[1][2], g.R[2][2]};
    double c[3];
    Cross(n, r.line, c);
    return std::atan2(Dot(c, w), Dot(n, r.line));
  };
  r.deltaA = delta(A);
  r.deltaB = delta(B);
  r.uA = Wrap(A.w - r.deltaA);
  r.uB = Wrap(B.w - r.deltaB);
  r.ecuA = A.e * std::cos(r.uA), r.esuA = A.e * std::sin(r.uA);
  r.ecuB = B.e * std::cos(r.uB), r.esuB = B.e * std::sin(r.uB);
}

// The orbit lies within D of the other plane where |r sin(nu + u)| <= D / sin I_R.
void QoCaNodeWindows(const QoTCaOrbitGeom& g, double u, const QoTCaRelGeom& rel, double D,
                     QoTCaNodeWindows& w) {
  const double q = rel.sinIr > 1e-8 ? D / rel.sinIr : g.a * (1.0 + g.e);
  const double S = std::sin(u), C = std::cos(u);
  // r sin(theta) = +q: (p/q - e S) sin(theta) - e C cos(theta) = 1
  const double x1 = g.p / q - g.e * S, y1 = -g.e * C;
  const double a1 = std::atan2(y1, x1), r1 = std::hypot(x1, y1);
  w.marked1 = r1 <= 1.0;
  const double b1 = w.marked1 ? 0.5 * kPi : std::asin(1.0 / r1);
  // r sin(theta) = -q: (p/q + e S) sin(theta) + e C cos(theta) = -1
  const double x2 = g.p / q + g.e * S, y2 = g.e * C;
  const double a2 = std::atan2(y2, x2), r2 = std::hypot(x2, y2);
  w.marked2 = r2 <= 1.0;
  const double b2 = w.marked2 ? -0.5 * kPi : -std::asin(1.0 / r2);
  w.nu1 = Wrap(b1 - a1 - u);
  w.nu2 = Wrap(kPi - b1 - a1 - u);
  w.nu3 = Wrap(b2 - a2 - u);
  w.nu4 = Wrap(kPi - b2 - a2 - u);
}

// ---------------------------------------------------------------- ephemeris

bool QoCaStateAt(QoTCaCandidate* c, double t, double p[3], double v[3]) {
  if (c->kind == 1) {
    QoErr e = 0;
    c->cache = QoAsPosVelInterp(t, c->times, c->pos, c->vel, c->count, c->cache, c->order, p, v, e);
    return e == 0 || e == 1021 || e == 1022;
  }
  int32_t n = 1;
  double tt;
  QoErr e = 0;
  if (c->model) {
    QoAsMSGP4KeptEval(c->model, t - c->epoch, t - c->epoch, 60.0, &tt, p, v, &n, 0, e);
    return !e && n == 1;
  }
  QoTTleElem el = c->req;
  el.epoch = t - c->epoch;
  el.second = el.epoch;
  el.third = 60.0;
  QoAsMSGP4Eval(&el, &tt, p, v, &n, 0, e);
  return !e && n == 1;
}

void QoCaEphemeris(QoTCaCandidate* c, double start, double stop, double step, int32_t endPoints,
                   std::vector<double>& times, std::vector<double>& pos, std::vector<double>& vel,
                   QoErr& err) {
  err = 0;
  times.clear();
  pos.clear();
  vel.clear();
  if (!c || !(step > 0) || stop < start) {
    err = QO_CA_ERR_ARG;
    return;
  }
  if (c->kind == 1) {
    const size_t most = static_cast<size_t>((stop - start) / step) + 2;
    double p[3], v[3];
    for (double t = start; times.size() < most;) {
      if (!QoCaStateAt(c, t, p, v)) {
        err = QO_CA_ERR_STATE;
        return;
      }
      times.push_back(t);
      pos.insert(pos.end(), p, p + 3);
      vel.insert(vel.end(), v, v + 3);
      if (t >= stop) break;
      t += step;
      if (t > stop || stop - t < 0.001) t = stop;
    }
  } else {
    if (!Sgp4Grid(c, start - c->epoch, stop - c->epoch, step, times, pos, vel, err)) {
      if (err == 1005) PostSgp4Failure(c, start, stop);
      return;
    }
    for (double& t : times) t += c->epoch;
  }
  if (endPoints && !times.empty()) {
    const size_t n = times.size();
    times.insert(times.begin(), times.front() - 0.01);
    times.push_back(times.back() + 0.01);
    std::vector<double> p(3 * (n + 2)), v(3 * (n + 2));
    std::copy(pos.begin(), pos.end(), p.begin() + 3);
    std::copy(vel.begin(), vel.end(), v.begin() + 3);
    for (int k = 0; k < 3; ++k) {
      p[k] = pos[k] - 0.01 * vel[k];
      v[k] = vel[k];
      p[3 * (n + 1) + k] = pos[3 * (n - 1) + k] + 0.01 * vel[3 * (n - 1) + k];
      v[3 * (n + 1) + k] = vel[3 * (n - 1) + k];
    }
    pos.swap(p);
    vel.swap(v);
  }
}

// ---------------------------------------------------------------- date test

QoTList* QoCaDateTest(QoTList* sets, double start, double stop, double outOfDate, QoErr& err) {
  err = 0;
  QoTList* out = QoCaNewCandidateList(err);
  if (!out) return nullptr;
  const double h = (stop - start) / 2.0;
  const int32_t n = sets ? sets->count : 0;
  std::vector<QoTCaCandidate*> made(static_cast<size_t>(n), nullptr);
  Parallel(
      n,
      [&](int32_t i) {
        auto* tle = static_cast<QoTTle*>(sets->entries[i]);
        QoTTleElem el{};
        QoErr pe = 0;
        QoAsMSGP4ParseTle(tle, &el, pe);
        if (pe || !(el.mmotion != 0.0) || std::isnan(el.mmotion)) {
          delete tle;
          return;
        }
        auto* c = new QoTCaCandidate();
        c->catalog = std::atoi(tle->name.c_str());
        c->req = el;
        c->epoch = el.epoch;
        c->tle = tle;
        QoErr e = 0;
        if (std::fabs(c->epoch - start) >= outOfDate && std::fabs(c->epoch - stop) >= outOfDate) {
          QoCaCandidateFree(c, e);
          return;
        }
        c->model = QoAsMSGP4Keep(&c->req, e);
        std::vector<double> t, p, v;
        QoErr ee = 0;
        QoCaEphemeris(c, start, stop, h > 0 ? h : 1.0, 0, t, p, v, ee);
        bool ok = !ee && t.size() >= (h > 0 ? 3u : 1u);
        for (int k = 0; ok && k < 3; ++k) {
          const size_t j = h > 0 ? k : 0;
          QoErr ce = 0;
          QoAsCartToClassical(&p[3 * j], &v[3 * j], QO_CA_MU, &c->sets[k], ce);
          ok = !ce;
        }
        if (!ok) {
          QoCaCandidateFree(c, e);
          return;
        }
        made[i] = c;
      },
      [](int32_t) { return true; });
  QoErr e = 0;
  for (QoTCaCandidate* c : made)
    if (c) QoUtListAddEntry(c, out, e);
  QoUtListDeleteShallow(sets, e);
  return out;
}

// ---------------------------------------------------------------- apogee-perigee

void QoCaApoPeriFilter(QoTList* cands, double upper, double lower, QoErr& err) {
  err = 0;
  if (!cands) return;
  std::vector<char> drop(static_cast<size_t>(cands->count), 0);
  for (int32_t i = 0; i < cands->count; ++i) {
    QoTCaCandidate* c = At(cands, i);
    auto pass = [&](const QoTAsClassical& s) {
      QoErr e = 0;
      const double ra = QoAsRpToRa(s.rp, s.e, e);
      return !e && s.rp <= upper && ra >= lower;
    };
    drop[i] = !pass(c->sets[0]) && !pass(c->sets[2]);
  }
  Compact(cands, drop);
}

// ---------------------------------------------------------------- mean elements

namespace {
// The year-and-day form of an epoch-seconds time, as the element sets write their epochs.
bool EpochNumOf(double time, double& out) {
  char when[64], yyddd[128];
  std::snprintf(when, sizeof when, "%.6f", time);
  QoErr de = 0;
  QoUtDateConvert(when, 300, yyddd, 308, de);
  if (de) return false;
  out = std::atof(yyddd);
  return true;
}
bool MeanSetAt(QoTAsClassical& set, double epochNum);
}  // namespace

bool QoCaMeanSet(QoTAsClassical& set, double time, QoErr& err) {
  err = 0;
  double num = 0;
  return EpochNumOf(time, num) && MeanSetAt(set, num);
}

bool QoCaMeanFit(const QoTAsClassical& set, double time, QoTTleElem& tr, QoErr& err) {
  err = 0;
  double num = 0;
  return EpochNumOf(time, num) && QoCaMeanFitAt(set, num, tr);
}

namespace {
bool MeanSetAt(QoTAsClassical& set, double epochNum) {
  QoTTleElem tr{};
  if (!QoCaMeanFitAt(set, epochNum, tr)) return false;
  // the SGP4 initialisation's recovery of the semi-major axis from the mean motion
  const double e = tr.ecc, inc = tr.incl * kPi / 180.0;
  const double n0 = tr.mmotion * QO_CA_REV_DAY_TO_RAD_S;
  const double a1 = std::pow(QO_CA_MU / (n0 * n0), 0.3333333333333);
  const double ci = std::cos(inc);
  const double K = QO_CA_K2X15 * (3.0 * ci * ci - 1.0) / std::pow(1.0 - e * e, 1.5);
  const double d1 = K / (a1 * a1);
  const double a0 = a1 * (1.0 - d1 * (1.0 / 3.0 + d1 * (1.0 + (134.0 / 81.0) * d1)));
  const double app = a0 / (1.0 - K / (a0 * a0));
  QoErr te = 0;
  set.e = e;
  set.i = inc;
  set.node = tr.node * kPi / 180.0;
  set.w = tr.argp * kPi / 180.0;
  set.nu = QoAsMeanToTrueAnom(tr.manom * kPi / 180.0, e, te);
  set.rp = (1.0 - e) * app;
  return true;
}

}  // namespace

bool QoCaMeanFitAt(const QoTAsClassical& set, double epochNum, QoTTleElem& tr) {
  QoErr err = 0;
  double r0[3], v0[3];
  QoAsClassicalToCart(&set, QO_CA_MU, r0, v0, 0, err);
  if (err) return false;
  const double rn = Norm(r0);
  tr = QoTTleElem{};
  tr.epochNum = epochNum;
  auto fill = [&](const QoTAsClassical& c) {
    QoErr e = 0;
    const double a = c.rp / (1.0 - c.e);
    tr.incl = c.i / kPi * 180.0;
    tr.node = Wrap(c.node) / kPi * 180.0;
    tr.ecc = c.e;
    tr.argp = Wrap(c.w) / kPi * 180.0;
    tr.manom = Wrap(QoAsTrueToMeanAnom(c.nu, c.e, e)) / kPi * 180.0;
    tr.mmotion = std::sqrt(QO_CA_MU / (a * a * a)) * QO_CA_RAD_S_TO_REV_DAY;
    return !e;
  };
  if (!fill(set)) return false;
  double corr[6] = {0, 0, 0, 0, 0, 0};
  bool converged = false;
  for (int it = 0; it < 10; ++it) {
    tr.epoch = 0;
    tr.second = 0;
    tr.third = 60;
    double t, r[3], v[3];
    int32_t n = 1;
    QoErr e = 0;
    QoAsMSGP4Eval(&tr, &t, r, v, &n, 0, e);
    if (e || n != 1) return false;
    double dr[3], dv[3];
    for (int k = 0; k < 3; ++k) dr[k] = r0[k] - r[k], dv[k] = v0[k] - v[k];
    if (Norm(dr) / rn <= 1e-10) {
      converged = true;
      break;
    }
    double rc[3], vc[3];
    for (int k = 0; k < 3; ++k) {
      corr[k] += dr[k];
      corr[3 + k] += dv[k];
      rc[k] = r0[k] + corr[k];
      vc[k] = v0[k] + corr[3 + k];
    }
    QoTAsClassical c{};
    QoAsCartToClassical(rc, vc, QO_CA_MU, &c, e);
    if (e || !(c.e < 1.0) || c.rp <= 0) break;
    if (!fill(c)) break;
  }
  return converged;
}

void QoCaMeanElements(QoTList* cands, int32_t all3, double start, double stop, QoErr& err) {
  err = 0;
  if (!cands) return;
  const double h = (stop - start) / 2.0;
  // the three epochs once, on this thread: the date conversions are not the workers'
  double n0 = 0, n1 = 0, n2 = 0;
  if (!EpochNumOf(start, n0) || !EpochNumOf(start + h, n1) || !EpochNumOf(stop, n2)) return;
  Parallel(
      cands->count,
      [&](int32_t i) {
        QoTCaCandidate* c = At(cands, i);
        if (all3) MeanSetAt(c->sets[0], n0);
        MeanSetAt(c->sets[1], n1);
        MeanSetAt(c->sets[2], n2);
      },
      [](int32_t) { return true; });
}

// ---------------------------------------------------------------- orbit path

namespace {
struct PathSearch {
  QoTCaOrbitGeom* a;
  QoTCaOrbitGeom* b;
  double theta0, step;
};
double PathAt(double x, void* data) {
  auto* s = static_cast<PathSearch*>(data);
  double p[3];
  QoCaOrbitPoint(*s->b, s->theta0 + x * s->step / 10.0, p);
  return QoCaPointToOrbit(p, *s->a);
}
}  // namespace

int32_t QoCaOrbitPathDistance(const QoTAsClassical& sa, const QoTAsClassical& sb, double pad,
                              double* minDist, QoTCaOrbitGeom* cacheA, int32_t* cacheFilled,
                              QoErr& err) {
  err = 0;
  QoTCaOrbitGeom A, B;
  if (cacheA && cacheFilled && *cacheFilled) {
    A = *cacheA;
  } else {
    QoCaOrbitGeomInit(sa, A);
    if (cacheA && cacheFilled) *cacheA = A, *cacheFilled = 1;
  }
  QoCaOrbitGeomInit(sb, B);
  QoTCaRelGeom rel;
  QoCaRelGeomInit(A, B, rel);
  if (minDist) *minDist = 0;
  if (!rel.ok) return 1;
  QoTCaNodeWindows w;
  QoCaNodeWindows(B, rel.uB, rel, pad, w);
  if (w.marked1 || w.marked2) return 1;
  double best = INFINITY;
  const double windows[2][2] = {{w.nu3, w.nu1}, {w.nu2, w.nu4}};
  for (const auto& win : windows) {
    double ts = win[0], te = win[1];
    if (te < ts) te += kTwoPi;  // a window through 0
    const double width = te - ts;
    const int32_t m = 2 + static_cast<int32_t>(width * 180.0 / kPi);
    const double s = width / m;
    double prev2 = INFINITY, prev1 = INFINITY, winBest = INFINITY;
    PathSearch ps{&A, &B, 0, s};
    for (int32_t k = 0; k <= m; ++k) {
      const double th = ts + k * s;
      double p[3];
      QoCaOrbitPoint(B, th, p);
      const double d = QoCaPointToOrbit(p, A);
      winBest = std::min(winBest, d);
      if (k >= 2 && prev1 < prev2 && prev1 < d) {
        ps.theta0 = th - 2 * s;
        const double x[3] = {0, 10, 20}, y[3] = {prev2, prev1, d};
        double bx = 10, by = prev1;
        QoErr oe = 0;
        QoUtOptimizeLocalSearch(x, y, 3, QO_OPT_MINIMUM, PathAt, &ps, 2, nullptr, nullptr, nullptr,
                                &bx, &by, oe);
        if (!oe) winBest = std::min(winBest, by);
        break;
      }
      prev2 = prev1;
      prev1 = d;
    }
    best = std::min(best, winBest);
  }
  if (minDist) *minDist = best;
  return best <= pad ? 1 : 0;
}

void QoCaOrbitPathFilter(QoTCaCandidate* primary, QoTList* cands, double pad, QoErr& err) {
  err = 0;
  if (!cands) return;
  // the primary's geometry once, read by every worker
  QoTCaOrbitGeom cache;
  QoCaOrbitGeomInit(primary->sets[1], cache);
  const int32_t filled = 1;
  const int32_t n = cands->count;
  std::vector<char> drop(static_cast<size_t>(n), 0);
  Parallel(
      n,
      [&](int32_t i) {
        QoTCaCandidate* c = At(cands, i);
        double dMid = 0, dStop = 0;
        QoErr e = 0;
        QoTCaOrbitGeom a = cache;
        int32_t f = filled;
        const int32_t closeMid =
            QoCaOrbitPathDistance(primary->sets[1], c->sets[1], pad, &dMid, &a, &f, e);
        const int32_t closeStop =
            QoCaOrbitPathDistance(primary->sets[2], c->sets[2], pad, &dStop, nullptr, nullptr, e);
        drop[i] = !closeMid && !closeStop && dStop > pad && 2 * dMid - dStop > pad;
      },
      [](int32_t) { return true; });
  Compact(cands, drop);
}

// ---------------------------------------------------------------- time filter

namespace {
struct Orbit {
  QoTCaOrbitGeom g;
  double nbar, nodeRate, periRate;
};
bool OrbitOf(const QoTAsClassical& s, Orbit& o) {
  QoCaOrbitGeomInit(s, o.g);
  QoErr e = 0;
  o.nbar = QoAsMeanMotionJ2(o.g.a, o.g.e, o.g.i, QO_CA_MU, QO_CA_J2, QO_CA_RE, e);
  o.nodeRate = QoAsNodeRateJ2(o.g.a, o.g.e, o.g.i, QO_CA_MU, QO_CA_J2, QO_CA_RE, e);
  o.periRate = QoAsPerigeeRateJ2(o.g.a, o.g.e, o.g.i, QO_CA_MU, QO_CA_J2, QO_CA_RE, e);
  return !e && o.nbar > 0;
}

// Relative error of the J2 secular rates against the full secular theory of the element sets
// (second-order J2 and J4 terms are of this order): the least the revisit period is trusted.
constexpr double kRateFloor = 2e-6;

// How one orbit returns to the mutual node: its rate along the orbit measured from the mutual
// node, the change of that rate, and a bound on the rate's error.
struct Revisit {
  double rate = 0;   // n-bar + periapsis rate - rate of the mutual node along the orbit
  double dRate = 0;  // its change per second (the mean motion's rate)
  double slack = 0;  // seconds of timing error per second from the reference crossing
};

// The mean argument of latitude from the mutual node.
double MeanFromNode(const QoTCaOrbitGeom& g, double u) {
  QoErr e = 0;
  return QoAsTrueToMeanAnom(g.nu, g.e, e) + u;
}

// The revisit of orbit o (mid-period geometry, u from the mutual node) with the mutual node
// moving at nodeDrift along it. When the stop sets are given, the phase the model predicts at
// the period's stop is held against the phase of the stop sets themselves: the difference is
// the model's own error over the half span, and the windows widen in proportion to the time
// from the reference crossing (twice over, as the error may grow faster than linearly).
Revisit RevisitOf(const Orbit& o, double u, double nodeDrift, double meanMotionRate,
                  const Orbit* atStop, double uStop, double h) {
  Revisit r;
  r.rate = o.nbar + o.periRate - nodeDrift;
  r.dRate = meanMotionRate;
  double err = kRateFloor * std::fabs(r.rate);
  if (atStop && h > 0) {
    const double predicted = MeanFromNode(o.g, u) + r.rate * h + 0.5 * r.dRate * h * h;
    const double measured = MeanFromNode(atStop->g, uStop);
    err += 2.0 * std::fabs(WrapPm(measured - predicted)) / h;
  }
  r.slack = r.rate > 0 ? err / r.rate : 0.0;
  return r;
}

// The windows of one orbit over [start, stop].
void Windows(const Orbit& o, double u, const QoTCaRelGeom& rel, const Revisit& rv, double D,
             double start, double stop, QoTList* out) {
  QoTCaNodeWindows w;
  QoCaNodeWindows(o.g, u, rel, D, w);
  const double h = (stop - start) / 2.0, tmid = start + h;
  QoErr e = 0;
  const double Mmid = QoAsTrueToMeanAnom(o.g.nu, o.g.e, e);
  const double P = kTwoPi / rv.rate;
  const double dP = P * rv.dRate * kTwoPi / (o.nbar * o.nbar);
  auto timeOf = [&](double nu) {
    QoErr me = 0;
    return tmid + WrapPm(QoAsTrueToMeanAnom(nu, o.g.e, me) - Mmid) / o.nbar;
  };
  auto add = [&](double a, double b) {
    a = std::max(a, start);
    b = std::min(b, stop);
    if (a <= b) AddInterval(out, a, b);
  };
  const double sides[2][2] = {{w.nu3, w.nu1}, {w.nu2, w.nu4}};
  const bool marked[2] = {w.marked2 || w.marked1, w.marked1 || w.marked2};
  // where the mutual node runs along the orbit nearly as fast as the orbit itself (planes all
  // but the same), or the period shrinks to nothing within the span, passages do not repeat
  const bool repeats = rv.rate > 0.1 * o.nbar && P - (stop - start) / P * std::fabs(dP) > 0.5 * P;
  for (int s = 0; s < 2; ++s) {
    if (marked[s] || !repeats) {
      add(start, stop);  // never leaves the band: the whole period
      continue;
    }
    double tin = timeOf(sides[s][0]), tout = timeOf(sides[s][1]);
    if (tout < tin) tout += kTwoPi / o.nbar;
    add(tin - 5.0, tout + 5.0);
    // each later (earlier) passage: the revolution's slack and the period's error bound
    const double grow = rv.slack;
    double sum = 0;
    for (int k = 1; k < 100000; ++k) {
      sum += P + k * dP;  // earlier revolutions are the longer ones as the mean motion grows
      const double g = grow * sum;
      const double a = tin - sum - 5.0 - k - g, b = tout - sum + 5.0 + k + g;
      if (b < start) break;
      add(a, b);
      if (b - a >= P) {  // the windows have grown together: the rest of the period
        add(start, b);
        break;
      }
    }
    sum = 0;
    for (int k = 1; k < 100000; ++k) {
      sum += P - k * dP;
      const double g = grow * sum;
      const double a = tin + sum - 5.0 - k - g, b = tout + sum + 5.0 + k + g;
      if (a >= stop) break;
      add(a, b);
      if (b - a >= P) {
        add(a, stop);
        break;
      }
    }
  }
}

// The rate of the mutual node along orbit X, as the two nodes regress at different rates:
// the angle from X's own node to the mutual node moves at (node rate of Y - node rate of X)
// sin i_Y cos Delta_Y / sin I_R.
double NodeDrift(const Orbit& x, const Orbit& y, double deltaY, double sinIr) {
  return (y.nodeRate - x.nodeRate) * y.g.si * std::cos(deltaY) / sinIr;
}
}  // namespace

QoTList* QoCaConjunctionWindows(double start, double stop, const QoTAsClassical& pm,
                                const QoTAsClassical& cm, const QoTAsClassical* ps,
                                const QoTAsClassical* cs, double primRate, double candRate,
                                double D, QoTList** candCache, QoErr& err) {
  err = 0;
  Orbit A, B;
  if (!OrbitOf(pm, A) || !OrbitOf(cm, B)) return nullptr;
  QoTCaRelGeom rel;
  QoCaRelGeomInit(A.g, B.g, rel);
  if (!rel.ok) return nullptr;
  // the same pair at the period's stop, when its sets are given
  Orbit A2, B2;
  QoTCaRelGeom rel2{};
  const bool haveStop = ps && cs && OrbitOf(*ps, A2) && OrbitOf(*cs, B2);
  if (haveStop) QoCaRelGeomInit(A2.g, B2.g, rel2);
  const bool stopOk = haveStop && rel2.ok;
  // the planes turn over the period: the band about each plane is widest where they are
  // nearest each other (the start's relative inclination taken from the other two)
  QoTCaRelGeom band = rel;
  if (stopOk) {
    const double irStart = 2.0 * rel.ir - rel2.ir;
    const double least =
        std::min({rel.ir, rel2.ir, irStart, kPi - rel.ir, kPi - rel2.ir, kPi - irStart});
    band.sinIr = least > 0 ? std::min(rel.sinIr, std::sin(least)) : 0.0;
  }
  const double h = (stop - start) / 2.0;
  const Revisit ra = RevisitOf(A, rel.uA, NodeDrift(A, B, rel.deltaB, rel.sinIr), primRate,
                               stopOk ? &A2 : nullptr, rel2.uA, h);
  const Revisit rb = RevisitOf(B, rel.uB, NodeDrift(B, A, rel.deltaA, rel.sinIr), candRate,
                               stopOk ? &B2 : nullptr, rel2.uB, h);
  QoTList* a = NewIntervals(err);
  if (!a) return nullptr;
  Windows(A, rel.uA, band, ra, D, start, stop, a);
  QoTList* b = candCache && *candCache ? *candCache : nullptr;
  bool own = false;
  if (!b) {
    b = NewIntervals(err);
    Windows(B, rel.uB, band, rb, D, start, stop, b);
    if (candCache)
      *candCache = b;
    else
      own = true;
  }
  QoUtIntervalListIntersect(a, b, a, err);
  QoErr e = 0;
  if (own) QoUtListDelete(b, e);
  return a;
}

void QoCaTimeFilter(QoTCaCandidate* primary, QoTList* cands, double D, double start, double stop,
                    QoErr& err) {
  err = 0;
  const double h = (stop - start) / 2.0;
  auto rate = [&](const QoTCaCandidate* c) {
    QoErr e = 0;
    const double n1 = QoAsRpToMeanMotion(c->sets[1].rp, c->sets[1].e, QO_CA_MU, e);
    const double n2 = QoAsRpToMeanMotion(c->sets[2].rp, c->sets[2].e, QO_CA_MU, e);
    return h > 0 && !e ? (n2 - n1) / h : 0.0;
  };
  const double primRate = rate(primary);
  if (!cands) return;
  const int32_t n = cands->count;
  Parallel(
      n,
      [&](int32_t i) {
        QoTCaCandidate* c = At(cands, i);
        QoErr e = 0;
        QoUtListDelete(c->intervals, e);
        c->intervals =
            QoCaConjunctionWindows(start, stop, primary->sets[1], c->sets[1], &primary->sets[2],
                                   &c->sets[2], primRate, rate(c), D, nullptr, e);
      },
      [](int32_t) { return true; });
  std::vector<char> drop(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i)
    drop[i] = At(cands, i)->intervals && At(cands, i)->intervals->count == 0;
  Compact(cands, drop);
}

// ---------------------------------------------------------------- range filter

namespace {
struct Pair {
  QoTCaCandidate* a;
  QoTCaCandidate* b;
};
}  // namespace

double QoCaRangeAt(double t, void* data) {
  auto* p = static_cast<Pair*>(data);
  double ra[3], va[3], rb[3], vb[3];
  if (!QoCaStateAt(p->a, t, ra, va) || !QoCaStateAt(p->b, t, rb, vb)) return INFINITY;
  const double d[3] = {ra[0] - rb[0], ra[1] - rb[1], ra[2] - rb[2]};
  return Norm(d);
}

namespace {

// The parts of a sampled window where the pair may come within `range`: about each sample
// the distance can fall no faster than the relative speed there grows under both bodies'
// gravity, so a sample whose distance less that fall over half a step on either side stays
// beyond the range rules out its half steps. The rest, merged, is appended to `out`.
void NearSpans(const std::vector<double>& t, const std::vector<double>& d,
               const std::vector<double>& va, const std::vector<double>& vb, double start,
               double stop, double range, std::vector<double>& out) {
  // two bodies above the surface: each pulled by at most 9.9 m/s^2, with room to spare
  constexpr double kMostRelAccel = 25.0;
  const size_t n = t.size();
  for (size_t j = 0; j < n; ++j) {
    const double a = j == 0 ? start : 0.5 * (t[j - 1] + t[j]);
    const double b = j + 1 == n ? stop : 0.5 * (t[j] + t[j + 1]);
    const double tau = std::max(t[j] - a, b - t[j]);
    // without both velocities nothing is ruled out
    const bool speed = va.size() >= 3 * n && vb.size() >= 3 * n;
    double dv[3] = {0, 0, 0};
    for (int k = 0; speed && k < 3; ++k) dv[k] = va[3 * j + k] - vb[3 * j + k];
    const double v = speed ? Norm(dv) : INFINITY;
    if (d[j] - v * tau - 0.5 * kMostRelAccel * tau * tau > range) continue;
    if (!out.empty() && out.back() >= a)
      out.back() = std::max(out.back(), b);
    else
      out.insert(out.end(), {a, b});
  }
}

}  // namespace

void QoCaRangeFilter(QoTCaCandidate* primary, QoTList* cands, double range, double start,
                     double stop, QoTCaProgressFn progress, void* progressData, QoErr& err) {
  err = 0;
  if (!cands) return;
  const int32_t total = cands->count;
  for (int32_t i = 0; i < total; ++i) {
    QoTCaCandidate* c = At(cands, i);
    c->near.clear();
    if (!c->intervals) {
      QoErr e = 0;
      c->intervals = NewIntervals(e);
      AddInterval(c->intervals, start, stop);
    }
  }
  int32_t shown = 0;
  const bool ran = Parallel(
      total,
      [&](int32_t i) {
        QoTCaCandidate* c = At(cands, i);
        QoTCaCandidate prim = *primary;  // the worker's own request block and index cache
        std::vector<double> tp, pp, vp, tc, pc, vc, dist;
        for (int32_t k = 0; c->intervals && k < c->intervals->count;) {
          auto* iv = static_cast<QoTUtInterval*>(c->intervals->entries[k]);
          const double d = iv->stop - iv->start;
          const double step = d >= 600.0 ? 300.0 : (d > 0 ? d / 2.0 : 1.0);
          QoErr ea = 0, eb = 0;
          QoCaEphemeris(&prim, iv->start, iv->stop, step, 1, tp, pp, vp, ea);
          QoCaEphemeris(c, iv->start, iv->stop, step, 1, tc, pc, vc, eb);
          bool keep = !ea && !eb && tp.size() == tc.size() && !tp.empty();
          if (keep) {
            dist.resize(tp.size());
            for (size_t j = 0; j < tp.size(); ++j) {
              const double dx[3] = {pp[3 * j] - pc[3 * j], pp[3 * j + 1] - pc[3 * j + 1],
                                    pp[3 * j + 2] - pc[3 * j + 2]};
              dist[j] = Norm(dx);
            }
            Pair pair{&prim, c};
            const int32_t most = 2 + static_cast<int32_t>(d / 2700.0);
            std::vector<double> cross(static_cast<size_t>(most) + 1);
            std::vector<int32_t> dirs(static_cast<size_t>(most) + 1);
            int32_t found = 0;
            QoErr ce = 0;
            QoUtOptimizeFindCrossings(tp.data(), dist.data(), static_cast<int32_t>(tp.size()), 0,
                                      static_cast<int32_t>(tp.size()) - 1, most, QoCaRangeAt, &pair,
                                      2, &range, 0.01, 1e-8, &found, cross.data(), dirs.data(), ce);
            // no crossing: kept only when the distance stays below the range throughout
            if (found == 0 && dist.front() > range) keep = false;
          }
          if (keep) NearSpans(tp, dist, vp, vc, iv->start, iv->stop, range, c->near);
          QoErr e = 0;
          if (keep)
            ++k;
          else
            DeleteAt(c->intervals, k);
          (void)e;
        }
      },
      [&](int32_t done) {
        if (!progress || done / 10 <= shown / 10) return true;
        shown = done;
        return progress(done, total, progressData) != QO_CA_ERR_CANCEL;
      });
  if (!ran) {
    err = QO_CA_ERR_CANCEL;
    return;
  }
  std::vector<char> drop(static_cast<size_t>(total), 0);
  for (int32_t i = 0; i < total; ++i)
    drop[i] = At(cands, i)->intervals && At(cands, i)->intervals->count == 0;
  Compact(cands, drop);
}
