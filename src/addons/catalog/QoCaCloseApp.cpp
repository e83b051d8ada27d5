// The close-approach run: the catalogue's element sets through the conjunction filters,
// the survivors made satellites with an access from the primary under a range constraint,
// and the per-interval details of the kept accesses.
#include "addons/catalog/QoCaCloseApp.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "addons/catalog/QoCaFilters.h"
#include "addons/catalog/QoGdUtils.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsSAOTfm.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "math/QoUtOptimize.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvOps.h"
#include "objects/access/QoIvState.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/vehicles/QoVeConstr.h"
#include "objects/vehicles/QoVeSatDb.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/reports/QoCaDetail.h"
#include "objects/vehicles/reports/QoVeRpt.h"
#include "platform/PxCluster.h"
#include "time/QoUtInterval.h"

namespace {

constexpr const char* kFile = "QoCaCloseApp";

void Info(const char* fmt, long long n = -1) {
  if (n < 0)
    QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kFile, __LINE__, "%s", fmt);
  else
    QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kFile, __LINE__, fmt, static_cast<int>(n));
}
void ErrorPost(QoErr code, int line, const std::string& text) {
  QoGdPostText(code ? code : 1, kFile, line, text);
}

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Range between two paths at one time (fixed frame).
struct RangePair {
  QoTVePath* a;
  QoTVePath* b;
};
double RangeOf(double t, void* data) {
  auto* rp = static_cast<RangePair*>(data);
  double pa[3], va[3], pb[3], vb[3];
  QoErr e = 0;
  QoVePathGetState(t, rp->a, pa, va, e);
  QoVePathGetState(t, rp->b, pb, vb, e);
  const double d[3] = {pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

struct RadialData {
  QoTVePath* path;
};
double RadialRate(double t, void* data) {
  double p[3], v[3];
  QoErr e = 0;
  QoVePathGetState(t, static_cast<RadialData*>(data)->path, p, v, e);
  return p[0] * v[0] + p[1] * v[1] + p[2] * v[2];
}
double RadiusAt(QoTVePath* path, double t) {
  double p[3], v[3];
  QoErr e = 0;
  QoVePathGetState(t, path, p, v, e);
  return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
}

// The element set of a path on the built-in SGP4, as a candidate record, or null.
QoTCaCandidate* Sgp4Of(const QoTVePath* path) {
  if (!path->propName || std::strcmp(path->propName, "MSGP4") != 0 || !path->propData)
    return nullptr;
  auto* tle = new QoTTle();
  QoErr e = 0;
  // the set's own lines, as read: lines written again from the parsed fields round them
  const auto* set = static_cast<const QoTMsgp4Elem*>(path->propData);
  if (set->line1.size() >= 69 && set->line2.size() >= 69 && set->line1.size() < sizeof tle->line1 &&
      set->line2.size() < sizeof tle->line2) {
    std::strcpy(tle->line1, set->line1.c_str());
    std::strcpy(tle->line2, set->line2.c_str());
  } else {
    QoVeFormatTle(tle->line1, tle->line2, set, e);
  }
  QoTTleElem el{};
  if (!e) QoAsMSGP4ParseTle(tle, &el, e);
  if (e || !(el.mmotion != 0.0) || std::isnan(el.mmotion)) {
    delete tle;
    return nullptr;
  }
  auto* c = new QoTCaCandidate();
  c->req = el;
  c->epoch = el.epoch;
  c->tle = tle;
  c->model = QoAsMSGP4Keep(&c->req, e);
  return c;
}

// A pair of element-set candidates of a worker's own (copies: a state changes the request
// block), the range between them at a time.
struct PairCopy {
  QoTCaCandidate a, b;
  double operator()(double t) {
    double pa[3], va[3], pb[3], vb[3];
    if (!QoCaStateAt(&a, t, pa, va) || !QoCaStateAt(&b, t, pb, vb)) return INFINITY;
    return std::sqrt((pa[0] - pb[0]) * (pa[0] - pb[0]) + (pa[1] - pb[1]) * (pa[1] - pb[1]) +
                     (pa[2] - pb[2]) * (pa[2] - pb[2]));
  }
};

// The range of a pair at a time: both element sets on SGP4 itself (one frame, TEME), or
// both tabulated paths (one frame, fixed). The least range of a window is the least of all
// its local minima: the range is sampled every few seconds, each sampled minimum bracketed
// and narrowed by golden sections on the model to a hundredth of a millisecond.
struct Sgp4Range {
  QoTCaCandidate* a = nullptr;
  QoTCaCandidate* b = nullptr;
  ~Sgp4Range() {
    QoErr e = 0;
    QoCaCandidateFree(a, e);
    QoCaCandidateFree(b, e);
  }
  static std::unique_ptr<Sgp4Range> Make(const QoTVePath* pa, const QoTVePath* pb) {
    auto r = std::make_unique<Sgp4Range>();
    r->a = Sgp4Of(pa);
    r->b = r->a ? Sgp4Of(pb) : nullptr;
    if (!r->b) return nullptr;
    return r;
  }
  double operator()(double t) {
    double pa[3], va[3], pb[3], vb[3];
    if (!QoCaStateAt(a, t, pa, va) || !QoCaStateAt(b, t, pb, vb)) return INFINITY;
    return std::sqrt((pa[0] - pb[0]) * (pa[0] - pb[0]) + (pa[1] - pb[1]) * (pa[1] - pb[1]) +
                     (pa[2] - pb[2]) * (pa[2] - pb[2]));
  }
  static double At(Sgp4Range* r, double t) { return (*r)(t); }
  static double At(PairCopy* r, double t) { return (*r)(t); }
  std::string Key(double start, double stop) const {
    std::string k = std::string(a->tle->line1) + "\n" + a->tle->line2 + "\n" + b->tle->line1 +
                    "\n" + b->tle->line2;
    k.append(reinterpret_cast<const char*>(&start), sizeof start);
    k.append(reinterpret_cast<const char*>(&stop), sizeof stop);
    return k;
  }
  static double At(RangePair* r, double t) { return RangeOf(t, r); }

  // A window's samples: every 5 s, but no more than 20 000 of them: a window of days is a
  // companion's, whose range has a minimum or two a revolution, still a hundred samples apart.
  // Sample j of n is at start + j h (the last at stop).
  struct Grid {
    int32_t n;
    double h;
  };
  static Grid GridOf(double start, double stop) {
    constexpr double kStep = 5.0;
    constexpr int32_t kMost = 20000;
    const int32_t n =
        static_cast<int32_t>(std::clamp(std::ceil((stop - start) / kStep), 4.0, double(kMost)));
    return {n, (stop - start) / n};
  }
  // What the samples [a, b] of a window give: the range at a and at b, and the least of the
  // sampled minima among them, each bracketed and narrowed by golden sections on the model to a
  // hundredth of a millisecond (the first of equal ones; none: INFINITY). A long window is
  // searched in such pieces side by side, and Fold gives what the whole would.
  struct Piece {
    double first, last, when, least;
  };
  template <class Pair>
  static Piece LeastIn(double start, double stop, Grid grid, int32_t a, int32_t b, Pair* pair) {
    constexpr double kTol = 1e-5;
    const int32_t n = grid.n;
    const double h = grid.h;
    const int32_t lo0 = std::max(0, a - 1), hi0 = std::min(n, b + 1);
    std::vector<double> y(static_cast<size_t>(hi0 - lo0) + 1);
    auto at = [&](int32_t j) -> double& { return y[static_cast<size_t>(j - lo0)]; };
    for (int32_t j = lo0; j <= hi0; ++j) at(j) = At(pair, j == n ? stop : start + j * h);
    Piece piece{at(a), at(b), start, INFINITY};
    for (int32_t j = a; j <= b; ++j) {
      if ((j > 0 && at(j) > at(j - 1)) || (j < n && at(j) > at(j + 1))) continue;
      double lo = std::max(start, start + (j - 1) * h), hi = std::min(stop, start + (j + 1) * h);
      constexpr double g = 0.3819660112501051;
      double x1 = lo + g * (hi - lo), x2 = hi - g * (hi - lo);
      double f1 = At(pair, x1), f2 = At(pair, x2);
      while (hi - lo > kTol) {
        if (f1 <= f2) {
          hi = x2, x2 = x1, f2 = f1;
          x1 = lo + g * (hi - lo), f1 = At(pair, x1);
        } else {
          lo = x1, x1 = x2, f1 = f2;
          x2 = hi - g * (hi - lo), f2 = At(pair, x2);
        }
      }
      const double x = f1 <= f2 ? x1 : x2, f = std::min(f1, f2);
      if (f < piece.least) piece.when = x, piece.least = f;
    }
    return piece;
  }
  // The least range of the window from its pieces in order: its ends, then the minima in
  // sample order, a later one taken only when it is less.
  static void Fold(double start, double stop, const Piece* pieces, size_t count, double* when,
                   double* least) {
    *when = start;
    *least = pieces[0].first;
    if (pieces[count - 1].last < *least) *when = stop, *least = pieces[count - 1].last;
    for (size_t k = 0; k < count; ++k)
      if (pieces[k].least < *least) *when = pieces[k].when, *least = pieces[k].least;
  }
  template <class Pair>
  static void Least(double start, double stop, Pair* pair, double* when, double* least) {
    const Grid grid = GridOf(start, stop);
    const Piece whole = LeastIn(start, stop, grid, 0, grid.n, pair);
    Fold(start, stop, &whole, 1, when, least);
  }
};

// A candidate's windows inside [start, stop] as a new interval list, or null where the whole
// interval is to be searched (a launch window, or no windows made by the filters).
QoTList* WindowsWithin(const QoTCaCandidate* c, bool launchMode, double start, double stop) {
  if (launchMode || !c->intervals || c->intervals->count == 0) return nullptr;
  QoErr e = 0;
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  for (int32_t i = 0; out && i < c->intervals->count; ++i) {
    const auto* w = static_cast<const QoTUtInterval*>(c->intervals->entries[i]);
    const double a = std::max(w->start, start), b = std::min(w->stop, stop);
    if (!(b > a)) continue;
    auto* x = QoMMemNew<QoTUtInterval>(e);
    if (!x) break;
    x->start = a;
    x->stop = b;
    QoUtListAddEntry(x, out, e);
  }
  if (out && out->count == 0) {
    QoUtListDelete(out, e);
    return nullptr;
  }
  return out;
}

// The user's constraints of the primary, kept for the end of the run.
std::vector<QoTIvObjConstraint*> KeepConstraints(const char* path) {
  std::vector<QoTIvObjConstraint*> kept;
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_LOCAL, "Constraints", 0, e));
  for (int32_t i = 0; list && !e && i < list->count; ++i) {
    QoErr ce = 0;
    if (QoTIvObjConstraint* c =
            QoIvObjConstraintCopy(static_cast<QoTIvObjConstraint*>(list->entries[i]), ce))
      kept.push_back(c);
  }
  return kept;
}
void RestoreConstraints(const char* path, std::vector<QoTIvObjConstraint*>& kept) {
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "DelConstraints", 0, e);
  for (QoTIvObjConstraint* c : kept) {
    QoTIvConstraintEdit ed{c->name, c->value, 1};
    QoErr se = 0;
    ExecFirst(path, QO_LOCAL, "AddConstraint", reinterpret_cast<QoWord>(&ed), se);
    QoIvObjConstraintFree(c, se);
  }
  kept.clear();
}

struct Progress {
  QoWord handle = 0;
  bool on = false;
  bool Step(double pct, const char* text) {
    if (!on) return true;
    QoErr s = 0;
    QoUtPctCmpltUpdate(pct, text, handle, s);
    return s != QO_PCT_CANCELLED;
  }
};
QoErr RangeProgress(int32_t done, int32_t of, void* data) {
  auto* p = static_cast<Progress*>(data);
  return p->Step(70.0 + 10.0 * done / std::max(1, of), "Applying range filter")
             ? QoErr{0}
             : QoErr{QO_CA_ERR_CANCEL};
}

// Whether the satellite's element sets hold this one already. A satellite of an earlier run
// is used again as it is: the set added a second time made it a path of two sets, whose
// states are interpolated coarsely, and the second run's windows differed from a fresh one's.
bool HasSet(const char* sat, const QoTTle* tle) {
  QoErr e = 0;
  auto* v = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat, e));
  if (!v || !v->path.elemSets || !tle) return false;
  auto same = [](const std::string& a, const char* b) {
    return a.compare(0, 69, std::string(b).substr(0, 69)) == 0;
  };
  for (int32_t i = 0; i < v->path.elemSets->count; ++i) {
    auto* x = static_cast<const QoTMsgp4Elem*>(v->path.elemSets->entries[i]);
    if (x && same(x->line1, tle->line1) && same(x->line2, tle->line2)) return true;
  }
  return false;
}

// A kept satellite's path over its windows (where the range filter left them: the parts it
// could not rule out), each widened to the propagation grid of the period
// and by a few steps beyond (the interpolation near a window's ends takes points on both sides),
// so that its states there are those of a propagation over the whole period. Without windows
// (a launch window, no filter that made them) the whole period. A satellite of an earlier run
// keeps what it held as well: the accesses of that run still look at it.
// Answers the windows to search for the access, those within the spans propagated (a new
// list), or null for the windows as they are.
QoTList* PropagateOver(QoTVePath* path, const QoTList* windows, const std::vector<double>& near,
                       double pStart, double pStop, bool reuse, QoErr* failed = nullptr) {
  QoErr pe = 0;
  // one element set (the propagation works on the list's copy)
  auto* set = path->propName && std::strcmp(path->propName, "MSGP4") == 0 && path->elemSets &&
                      path->elemSets->count == 1
                  ? static_cast<QoTMsgp4Elem*>(path->elemSets->entries[0])
                  : nullptr;
  if (!windows || !set) {
    QoTUtInterval period{pStart, pStop, 0, nullptr};
    QoVePathPropagate(path, &period, QO_VE_PATH_ORBIT, "MSGP4", pe);
    if (failed) *failed = pe;
    return nullptr;
  }
  constexpr double kPadSteps = 5;
  const double step = set->timeStep > 0 ? set->timeStep : 60.0;
  QoErr e = 0;
  QoTList* spans = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  auto add = [&](double a, double b) {
    a = pStart + step * (std::floor((a - pStart) / step) - kPadSteps);
    b = pStart + step * (std::ceil((b - pStart) / step) + kPadSteps);
    auto* x = QoMMemNew<QoTUtInterval>(e);
    if (!x) return;
    x->start = std::max(a, pStart);
    x->stop = std::min(b, pStop);
    if (x->stop >= x->start)
      QoUtListAddEntry(x, spans, e);
    else
      QoMMemFree(x, e);
  };
  // within the windows, where the range filter found that the range may come within the one
  // sought: the access outside them has no interval anyway
  for (int32_t i = 0; i < windows->count; ++i) {
    const auto* w = static_cast<const QoTUtInterval*>(windows->entries[i]);
    for (size_t k = 0; k + 1 < near.size(); k += 2) {
      const double a = std::max(near[k], w->start), b = std::min(near[k + 1], w->stop);
      if (b >= a) add(a, b);
    }
    if (near.empty()) add(w->start, w->stop);
  }
  // the access is searched where the satellite has states: its windows within these spans
  QoTList* searched = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  if (searched) {
    QoTList* merged = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    QoErr me = 0;
    if (merged) QoUtIntervalListMerge(spans, merged, me);
    if (merged && !me) QoUtIntervalListIntersect(windows, merged, searched, me);
    QoUtListDelete(merged, e);
    if (me) {
      QoUtListDelete(searched, e);
      searched = nullptr;
    }
  }
  const QoTVeEphem& ep = path->ephem;
  if (reuse && ep.held) {
    for (int32_t i = 0; i < ep.held->count; ++i) {
      const auto* w = static_cast<const QoTUtInterval*>(ep.held->entries[i]);
      add(w->start, w->stop);
    }
  } else if (reuse && ep.times && ep.count > 0) {
    add(ep.times[0], ep.times[ep.count - 1]);
  }
  QoVePathPropagateSpans(path, spans, QO_VE_PATH_ORBIT, "MSGP4", pe);
  if (failed) *failed = pe;
  // the set says the whole span it was propagated over, for a propagation of its own later
  if (!pe && ep.count > 0 && ep.times && path->elemSets && path->elemSets->count == 1 &&
      path->elemSets->entries[0] == set) {
    set->startTime = QoVeEpSecToDate(ep.times[0], e);
    set->stopTime = QoVeEpSecToDate(ep.times[ep.count - 1], e);
  }
  QoUtListDelete(spans, e);
  return searched;
}

}  // namespace

void QoCaPrimaryRadii(QoTVePath* path, double start, double stop, double* maxR, double* minR) {
  std::vector<double> t;
  for (double x = start; x < stop; x += 300.0) t.push_back(x);
  t.push_back(stop);
  double hi = RadiusAt(path, t[0]), lo = hi;
  RadialData rd{path};
  double prev = RadialRate(t[0], &rd);
  for (size_t i = 1; i < t.size(); ++i) {
    const double cur = RadialRate(t[i], &rd);
    if (prev * cur < -1e-6) {
      const double x[2] = {t[i - 1], t[i]}, y[2] = {prev, cur};
      const double zero = 0;
      double cross = 0;
      int32_t dir = 0, n = 0;
      QoErr e = 0;
      QoUtOptimizeFindCrossings(x, y, 2, 0, 1, 1, RadialRate, &rd, 1, &zero, 1.0, 1e-7, &n, &cross,
                                &dir, e);
      if (n > 0) {
        // polish the zero of r.v by secant steps inside the bracket: the radius there is an
        // extremum, and a time a few seconds off costs metres on an eccentric orbit
        double a = t[i - 1], b = t[i], fa = prev, fb = cur, x = cross;
        for (int it = 0; it < 30 && b - a > 1e-4; ++it) {
          x = b - fb * (b - a) / (fb - fa);
          if (!(x > a && x < b)) x = 0.5 * (a + b);
          const double fx = RadialRate(x, &rd);
          if ((fx > 0) == (fa > 0))
            a = x, fa = fx;
          else
            b = x, fb = fx;
          if (std::fabs(fx) < 1e-9) break;
        }
        cross = x;
        const double r = RadiusAt(path, cross);
        hi = std::max(hi, r);
        lo = std::min(lo, r);
      }
    }
    prev = cur;
  }
  const double last = RadiusAt(path, t.back());
  hi = std::max(hi, last);
  lo = std::min(lo, last);
  *maxR = hi;
  *minR = lo;
}

// The satellite database's records of the new satellites' numbers: descriptions and names.
void Describe(const QoTCaSettings* s, const char* anyPath,
              const std::map<int32_t, std::string>& made) {
  int32_t kind = 0;
  if (!s->collisionDb || !QoUtFileIsReadable(s->collisionDb, &kind) || kind != 1) {
    ErrorPost(QO_GD_ERR, __LINE__, "Could not create descriptions\n");
    return;
  }
  QoErr e = 0;
  QoTGdDatabase* db = QoGdGetDatabase(anyPath, "Satellite", e);
  const QoTGdField* key =
      db ? QoGdFileField(QoGdSchemaFile(db, db->mainFileExt), db->keyFieldName) : nullptr;
  QoTList* files = QoGdNewFileList(e);
  if (db && key) QoGdOpenFiles(db, s->collisionDb, files, nullptr, e);
  QoTGdFileRecords* main = nullptr;
  for (int32_t i = 0; files && i < files->count; ++i)
    if (static_cast<QoTGdFileRecords*>(files->entries[i])->ext == db->mainFileExt)
      main = static_cast<QoTGdFileRecords*>(files->entries[i]);
  if (!main) {
    ErrorPost(QO_GD_ERR, __LINE__, "Could not create descriptions\n");
    QoUtListDelete(files, e);
    return;
  }
  std::map<int32_t, std::string> left = made;
  for (const std::string& r : main->records) {
    if (left.empty()) break;
    auto it = left.find(static_cast<int32_t>(QoGdIntValue(QoGdFieldText(r, *key))));
    if (it == left.end()) continue;
    QoTScSdbEntry x;
    QoScSdbReadRecord(r.data(), r.size(), &x, e);
    if (char* d = QoScSdbDescription(&x, e)) {
      ExecFirst(it->second.c_str(), QO_LOCAL, "SetLongDesc", reinterpret_cast<QoWord>(d), e);
      QoMMemFree(d, e);
    }
    std::string name = x.name + "-" + std::to_string(it->first);
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    QoUtFixObjectName(buf.data());
    QoErr re = 0;
    QoUtRenameInst(it->second.c_str(), buf.data(), re);
    left.erase(it);
  }
  QoUtListDelete(files, e);
}

namespace {

// A run spread over processes: each screens its own share of the catalogue's sets (the
// date test, the apogee-perigee filter and the stages), the processes agree that every block
// was screened, and exchange their survivors: the position of each one's set in the
// catalogue, its windows and the range filter's spans near the primary. Each process then
// makes the others' survivors again from their sets (the date test alone, which makes them
// as the process that screened them did), gives them what was sent, and holds the survivors
// one process would, in the same order. False with `err` set when a process failed.
struct SetBlock {
  std::vector<QoTTle*>
      rest;  // the other blocks' sets by position in the catalogue; null when taken
  std::unordered_map<const QoTTle*, uint32_t> at;  // this block's sets and their positions
  ~SetBlock() {
    for (QoTTle* t : rest) delete t;
  }
};

template <class T>
void Put(std::vector<uint8_t>& out, T v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}
template <class T>
bool Get(const std::vector<uint8_t>& in, size_t& at, T& v) {
  if (at + sizeof v > in.size()) return false;
  std::memcpy(&v, in.data() + at, sizeof v);
  at += sizeof v;
  return true;
}

// The failure of the others' agreement at a step, said by a process that got there.
void PostStopped(QoErr& err, int line, const pyx::ClusterVote& first) {
  if (!err) err = QO_GD_ERR;
  ErrorPost(err, line,
            "Close approach stopped: process " + std::to_string(first.rank) +
                (first.ok ? " is elsewhere (" + first.where + ")" : " failed: " + first.reason) +
                "\n");
}

// Reads the catalogue of a spread run: every process pairs the lines of every set, checks the
// fields of its own share of them alone (every size-th set from its rank, in the catalogue's
// order) and keeps that share in `sets`, the others' sets in `block`. The faults each found
// go to process 0, which says them all as one process reading the file would. Answers the
// number of sets the whole catalogue holds; -1 with `err` set when the file could not be
// read (on every process alike: said by the caller as one process says it), -2 when the
// processes did not agree or the others' checks could not be read (said here).
long long ReadShare(const std::string& file, const std::string& ppath, QoTList*& sets,
                    SetBlock& block, QoErr& err) {
  QoErr e = 0;
  const size_t size = static_cast<size_t>(std::max(1, pyx::ClusterSize()));
  const size_t rank = static_cast<size_t>(std::max(0, pyx::ClusterRank()));
  std::vector<QoTTle*> all;
  std::vector<QoAsTleNote> notes;
  QoErr re = 0;
  QoAsMSGP4ReadTleShare(file.c_str(), nullptr, size, rank, all, notes, re);
  pyx::ClusterTrace("T catalogue share checked");
  // this process's faults of its share and the count of its sets kept
  uint64_t kept = 0, checked = 0;
  for (size_t i = rank; i < all.size(); i += size) {
    ++checked;
    if (all[i]) ++kept;
  }
  const std::vector<uint8_t> mine = QoCaPackShareNotes(kept, notes);
  pyx::ClusterVote first;
  const std::string why =
      re ? "the catalogue " + file + " could not be read (error " + std::to_string(re) + ")"
         : std::string();
  const bool agreed =
      pyx::ClusterAgree(re == 0, "the close-approach catalogue of " + ppath, why, true, &first);
  auto drop = [&]() {
    for (QoTTle* t : all) delete t;
  };
  if (!agreed || re) {
    drop();
    if (agreed) {
      err = re;
      return -1;
    }
    PostStopped(err, __LINE__, first);
    return -2;
  }
  const auto sent = pyx::ClusterGather(mine);
  uint64_t total = 0;
  size_t failed = 0;
  std::string readWhy = "not every process sent them";
  if (sent.size() != size ||
      !QoCaReadShareNotes(sent, rank, all.size(), notes, total, failed, readWhy)) {
    drop();
    if (!err) err = QO_GD_ERR;
    ErrorPost(err, __LINE__,
              "Close approach: the checks of the catalogue " + file + " process " +
                  std::to_string(failed) + " sent could not be read: " + readWhy + "\n");
    return -2;
  }
  QoAsMSGP4PostTleNotes(file.c_str(), std::move(notes));
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kFile, __LINE__,
              "%llu of the %zu sets of the catalogue checked by this process\n",
              static_cast<unsigned long long>(checked), all.size());
  sets = QoUtListCreate(QoAsMSGP4TleFree, QoAsMSGP4TleCompare, QO_LIST_SORTED, e);
  block.rest.assign(all.size(), nullptr);
  for (size_t i = 0; i < all.size(); ++i) {
    if (!all[i]) continue;
    if (i % size == rank) {
      block.at[all[i]] = static_cast<uint32_t>(i);
      // appended: the catalogue's order is the list's
      QoUtListInsertEntry(all[i], 0, sets, e);
    } else {
      block.rest[i] = all[i];
    }
  }
  return static_cast<long long>(total);
}

}  // namespace

std::vector<uint8_t> QoCaPackShareNotes(uint64_t kept, const std::vector<QoAsTleNote>& notes) {
  std::vector<uint8_t> out;
  Put<uint64_t>(out, kept);
  for (const QoAsTleNote& n : notes) {
    if (n.paired) continue;
    Put<int64_t>(out, n.line);
    Put<uint32_t>(out, static_cast<uint32_t>(n.text.size()));
    out.insert(out.end(), n.text.begin(), n.text.end());
  }
  return out;
}

bool QoCaReadShareNotes(const std::vector<std::vector<uint8_t>>& sent, size_t rank, size_t sets,
                        std::vector<QoAsTleNote>& notes, uint64_t& total, size_t& failed,
                        std::string& why) {
  total = 0;
  failed = 0;
  std::vector<QoAsTleNote> theirs;
  for (size_t r = 0; r < sent.size(); ++r) {
    failed = r;
    const std::vector<uint8_t>& in = sent[r];
    size_t at = 0;
    uint64_t count = 0;
    // the sets of process r's share: every n-th from the r-th
    const size_t share = r < sets ? (sets - r + sent.size() - 1) / sent.size() : 0;
    if (!Get(in, at, count)) {
      why = "its message ends before the number of its sets kept";
      return false;
    }
    if (count > share) {
      why = "it kept " + std::to_string(count) + " sets of a share of " + std::to_string(share);
      return false;
    }
    total += count;
    while (at < in.size()) {
      int64_t line = 0;
      uint32_t length = 0;
      if (!Get(in, at, line) || !Get(in, at, length) || length > in.size() - at) {
        why = "a fault of a line is cut short";
        return false;
      }
      if (line < 1) {
        why = "a fault is of line " + std::to_string(line) + ", which no file has";
        return false;
      }
      if (r != rank)
        theirs.push_back({static_cast<long>(line), false,
                          std::string(in.begin() + static_cast<std::ptrdiff_t>(at),
                                      in.begin() + static_cast<std::ptrdiff_t>(at + length))});
      at += length;
    }
  }
  notes.insert(notes.end(), std::make_move_iterator(theirs.begin()),
               std::make_move_iterator(theirs.end()));
  return true;
}

namespace {

bool SpreadSurvivors(QoTList*& cands, SetBlock& block, bool screened, double pStart, double pStop,
                     double outOfDate, const std::string& ppath, QoErr& err) {
  QoErr e = 0;
  bool ok = screened;
  std::string why;
  if (!ok) {
    const char* t = QoUtErrorTextOf(__FILE__, err ? err : QO_GD_ERR);
    why = "the screening of this process's share failed (error " +
          std::to_string(err ? err : QO_GD_ERR) + ")" + (t ? std::string(": ") + t : std::string());
  }
  std::vector<uint8_t> found;
  for (int32_t i = 0; ok && i < cands->count; ++i) {
    const auto* c = static_cast<const QoTCaCandidate*>(cands->entries[i]);
    auto it = block.at.find(c->tle);
    if (it == block.at.end()) {
      ok = false;
      why = "a stage replaced a candidate's element set";
      break;
    }
    Put<uint32_t>(found, it->second);
    const int32_t windows = c->intervals ? c->intervals->count : -1;
    Put<int32_t>(found, windows);
    for (int32_t k = 0; k < windows; ++k) {
      const auto* w = static_cast<const QoTUtInterval*>(c->intervals->entries[k]);
      Put<double>(found, w->start);
      Put<double>(found, w->stop);
    }
    Put<uint32_t>(found, static_cast<uint32_t>(c->near.size()));
    for (double x : c->near) Put<double>(found, x);
  }
  pyx::ClusterVote first;
  if (!pyx::ClusterAgree(ok, "the close-approach screening of " + ppath, why, false, &first)) {
    if (ok)
      PostStopped(err, __LINE__, first);
    else if (!err)
      err = QO_GD_ERR;
    return false;
  }
  // the others' survivors: their sets through the date test again, then what was found
  struct Sent {
    int32_t windows = -1;
    std::vector<double> bounds, near;
  };
  std::map<uint32_t, Sent> sent;
  bool readable = true;
  const auto all = pyx::ClusterGather(found);
  for (int r = 0; r < static_cast<int>(all.size()); ++r) {
    if (r == pyx::ClusterRank()) continue;
    size_t at = 0;
    while (readable && at < all[r].size()) {
      uint32_t index = 0, nearCount = 0;
      Sent one;
      readable = Get(all[r], at, index) && Get(all[r], at, one.windows) &&
                 index < block.rest.size() && block.rest[index] && one.windows >= -1;
      for (int32_t k = 0; readable && k < 2 * std::max(0, one.windows); ++k) {
        double x = 0;
        readable = Get(all[r], at, x);
        one.bounds.push_back(x);
      }
      readable = readable && Get(all[r], at, nearCount) &&
                 nearCount <= (all[r].size() - at) / sizeof(double);
      for (uint32_t k = 0; readable && k < nearCount; ++k) {
        double x = 0;
        readable = Get(all[r], at, x);
        one.near.push_back(x);
      }
      if (readable) sent[index] = std::move(one);
    }
  }
  QoTList* again = QoUtListCreate(QoAsMSGP4TleFree, nullptr, QO_LIST_APPEND, e);
  std::unordered_map<const QoTTle*, uint32_t> theirs;
  for (auto& [index, one] : sent) {
    theirs[block.rest[index]] = index;
    QoUtListAddEntry(block.rest[index], again, e);
    block.rest[index] = nullptr;
  }
  QoTList* made = readable ? QoCaDateTest(again, pStart, pStop, outOfDate, e) : nullptr;
  if (!readable) QoUtListDelete(again, e);
  // every survivor by its position in the catalogue, into the list in that order
  std::vector<std::pair<uint32_t, QoTCaCandidate*>> order;
  for (int32_t i = 0; i < cands->count; ++i) {
    auto* c = static_cast<QoTCaCandidate*>(cands->entries[i]);
    order.emplace_back(block.at[c->tle], c);
  }
  for (int32_t i = 0; made && i < made->count; ++i) {
    auto* c = static_cast<QoTCaCandidate*>(made->entries[i]);
    const uint32_t index = theirs[c->tle];
    const Sent& one = sent[index];
    if (one.windows >= 0) {
      QoErr le = 0;
      c->intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, le);
      for (size_t k = 0; c->intervals && k + 1 < one.bounds.size(); k += 2) {
        auto* w = QoMMemNew<QoTUtInterval>(le);
        if (!w) break;
        w->start = one.bounds[k];
        w->stop = one.bounds[k + 1];
        QoUtListAddEntry(w, c->intervals, le);
      }
    }
    c->near = one.near;
    order.emplace_back(index, c);
  }
  const bool whole = readable && made && static_cast<size_t>(made->count) == sent.size();
  if (made) QoUtListDeleteShallow(made, e);
  std::sort(order.begin(), order.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  QoUtListDeleteShallow(cands, e);
  cands = QoCaNewCandidateList(e);
  for (auto& [index, c] : order) QoUtListAddEntry(c, cands, e);
  if (!whole) {
    if (!err) err = QO_GD_ERR;
    ErrorPost(err, __LINE__,
              "Close approach: another process's survivors could not be made again here\n");
    return false;
  }
  Info("%d candidate satellites remain after the filters\n", cands->count);
  return true;
}

// The least range of every interval of the run's accesses between two element sets, into the
// settings for the details: each interval cut into pieces of its samples, the pieces shared
// out over the processes, each process's share over its workers, and what each found sent to
// all. A window of days (a companion's) is many pieces, not one job that the others wait for.
bool FindMinima(QoTCaSettings* s, const std::string& ppath, QoErr& err) {
  s->minima.clear();
  auto* prim = reinterpret_cast<QoTVehicle*>(s->primary);
  constexpr int32_t kPieceSamples = 1000;
  struct Window {
    Sgp4Range* pair;
    double start, stop;
    Sgp4Range::Grid grid;
    size_t first, count;  // its pieces in `jobs`
  };
  struct Job {
    size_t window;
    int32_t a, b;  // samples
  };
  std::vector<std::unique_ptr<Sgp4Range>> pairs;
  std::vector<Window> windows;
  std::vector<Job> jobs;
  for (int32_t i = 0; prim && s->accesses && i < s->accesses->count; ++i) {
    const auto* rec = static_cast<const QoTIvAccess*>(s->accesses->entries[i]);
    auto* tv = reinterpret_cast<QoTVehicle*>(rec->toData);
    if (!tv || !rec->intervals || rec->intervals->count == 0) continue;
    std::unique_ptr<Sgp4Range> pair = Sgp4Range::Make(&prim->path, &tv->path);
    if (!pair) continue;
    for (int32_t k = 0; k < rec->intervals->count; ++k) {
      const auto* iv = static_cast<const QoTUtInterval*>(rec->intervals->entries[k]);
      const Sgp4Range::Grid grid = Sgp4Range::GridOf(iv->start, iv->stop);
      Window w{pair.get(), iv->start, iv->stop, grid, jobs.size(), 0};
      for (int32_t a = 0; a <= grid.n; a += kPieceSamples, ++w.count)
        jobs.push_back({windows.size(), a, std::min(grid.n, a + kPieceSamples - 1)});
      windows.push_back(w);
    }
    pairs.push_back(std::move(pair));
  }
  // every size-th piece from the process's rank: a pair's pieces, side by side in the list,
  // cost alike; the longest first on the workers
  const bool spread = pyx::ClusterSpread();
  const size_t size = spread ? static_cast<size_t>(pyx::ClusterSize()) : 1;
  const size_t rank = spread ? static_cast<size_t>(pyx::ClusterRank()) : 0;
  auto countOf = [&](size_t r) {
    return r < jobs.size() ? (jobs.size() - r + size - 1) / size : 0;
  };
  std::vector<size_t> order(countOf(rank));
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  auto length = [&](size_t k) {
    const Job& job = jobs[rank + k * size];
    return (job.b - job.a) * windows[job.window].grid.h;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t x, size_t y) { return length(x) > length(y); });
  std::vector<Sgp4Range::Piece> found(order.size());
  std::atomic<size_t> next{0};
  auto work = [&]() {
    for (size_t n; (n = next++) < order.size();) {
      const size_t k = order[n];
      const Job& job = jobs[rank + k * size];
      const Window& w = windows[job.window];
      PairCopy copy{*w.pair->a, *w.pair->b};
      found[k] = Sgp4Range::LeastIn(w.start, w.stop, w.grid, job.a, job.b, &copy);
    }
  };
  const int32_t workers =
      std::max<int32_t>(1, std::min<int32_t>(QoCaWorkers(), static_cast<int32_t>(order.size())));
  std::vector<std::thread> threads;
  for (int32_t w = 1; w < workers; ++w) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  std::vector<Sgp4Range::Piece> pieces(jobs.size());
  if (!spread) {
    pieces = std::move(found);
  } else {
    pyx::ClusterVote first;
    if (!pyx::ClusterAgree(true, "the close-approach minima of " + ppath, "", false, &first)) {
      PostStopped(err, __LINE__, first);
      return false;
    }
    std::vector<uint8_t> mine(found.size() * sizeof(Sgp4Range::Piece));
    if (!found.empty()) std::memcpy(mine.data(), found.data(), mine.size());
    const std::vector<std::vector<uint8_t>> all = pyx::ClusterGather(mine);
    for (size_t r = 0; r < size; ++r) {
      const size_t count = countOf(r);
      if (r >= all.size() || all[r].size() != count * sizeof(Sgp4Range::Piece)) {
        if (!err) err = QO_GD_ERR;
        ErrorPost(err, __LINE__,
                  "Close approach: process " + std::to_string(r) +
                      " sent the minima of other intervals\n");
        return false;
      }
      for (size_t k = 0; k < count; ++k)
        std::memcpy(&pieces[r + k * size], all[r].data() + k * sizeof(Sgp4Range::Piece),
                    sizeof(Sgp4Range::Piece));
    }
  }
  for (const Window& w : windows) {
    double when = 0, least = 0;
    Sgp4Range::Fold(w.start, w.stop, &pieces[w.first], w.count, &when, &least);
    s->minima[w.pair->Key(w.start, w.stop)] = {when, least};
  }
  return true;
}

// The propagations of a spread run's kept satellites. Every process makes every candidate's
// satellite, in the candidates' order, as one process does; each then propagates its share
// of them (every size-th), searches its access from the primary and sends the states and
// what the search left, and the others install those: no process propagates the others'.
// A propagation that failed sends nothing, and every process propagates that one in place,
// as one process would.
struct Propagated {
  bool given = false;
  bool here = false;  // propagated by this process: its states are on the path already
  std::vector<double> times, pos, vel;  // vel empty: none
  std::vector<QoTUtInterval> held;      // the spans the states cover, when several
  bool searched = false;                // the access is searched over `windows`
  std::vector<double> windows;          // start, stop, ...
  double timeStep = 0;
  std::vector<uint8_t> outcome;  // what the access search left (empty: searched in place)
};

void PutDoubles(std::vector<uint8_t>& out, const std::vector<double>& v) {
  Put<uint64_t>(out, v.size());
  const auto* p = reinterpret_cast<const uint8_t*>(v.data());
  out.insert(out.end(), p, p + v.size() * sizeof(double));
}
bool GetDoubles(const std::vector<uint8_t>& in, size_t& at, std::vector<double>& v) {
  uint64_t n = 0;
  if (!Get(in, at, n) || n > (in.size() - at) / sizeof(double)) return false;
  v.resize(n);
  if (n) std::memcpy(v.data(), in.data() + at, n * sizeof(double));
  at += n * sizeof(double);
  return true;
}
std::vector<double> BoundsOf(const QoTList* list) {
  std::vector<double> v;
  for (int32_t k = 0; list && k < list->count; ++k) {
    const auto* w = static_cast<const QoTUtInterval*>(list->entries[k]);
    v.push_back(w->start);
    v.push_back(w->stop);
  }
  return v;
}

// The one element set a candidate's new satellite holds, or null.
QoTMsgp4Elem* OnlySet(QoTVePath* path) {
  return path->propName && std::strcmp(path->propName, "MSGP4") == 0 && path->elemSets &&
                 path->elemSets->count == 1
             ? static_cast<QoTMsgp4Elem*>(path->elemSets->entries[0])
             : nullptr;
}

// The access from the primary to a new satellite over `windows`, as the run asks for it;
// answers the access path (the caller frees it) or null.
char* SearchAccess(const std::string& ppath, const std::string& sat, const QoTList* windows) {
  QoErr e = 0;
  ExecFirst(sat.c_str(), QO_LOCAL, "DelConstraints", 0, e);
  QoTIvAccessRequest req{sat.c_str(), 1, 1, 0, const_cast<QoTList*>(windows)};
  QoErr xe = 0;
  return reinterpret_cast<char*>(
      ExecFirst(ppath.c_str(), QO_LOCAL, "Access", reinterpret_cast<QoWord>(&req), xe));
}

// `sats` names each candidate's satellite (empty where none was made); `windows` takes the
// windows to search of those this process propagated (the caller deletes them).
bool PropagateShares(const QoTList* cands, const std::vector<std::string>& sats,
                     const QoTCaSettings* s, double pStart, double pStop, const QoTList* whole,
                     const std::string& ppath, std::vector<Propagated>& out,
                     std::vector<QoTList*>& windowsHere, QoErr& err) {
  QoErr e = 0;
  out.assign(static_cast<size_t>(cands->count), Propagated{});
  windowsHere.assign(static_cast<size_t>(cands->count), nullptr);
  const size_t size = static_cast<size_t>(pyx::ClusterSize());
  const size_t rank = static_cast<size_t>(pyx::ClusterRank());
  std::vector<uint8_t> mine;
  size_t shared = 0, propagated = 0, searchedHere = 0;
  for (int32_t i = 0; i < cands->count; ++i) {
    const auto* c = static_cast<const QoTCaCandidate*>(cands->entries[i]);
    const std::string& sat = sats[static_cast<size_t>(i)];
    if (sat.empty() || shared++ % size != rank) continue;
    auto* sv = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat.c_str(), e));
    QoTMsgp4Elem* set = sv ? OnlySet(&sv->path) : nullptr;
    if (!set) continue;
    QoTList* windows = WindowsWithin(c, false, s->start, s->stop);
    QoErr pe = 0;
    QoUtPctCmpltSuspend();
    QoTList* searched = PropagateOver(&sv->path, windows, c->near, pStart, pStop, false, &pe);
    QoUtPctCmpltResume();
    const QoTVeEphem& ep = sv->path.ephem;
    if (!pe && ep.count > 0 && ep.times && ep.positions) {
      const size_t n = static_cast<size_t>(ep.count);
      Put<uint32_t>(mine, static_cast<uint32_t>(i));
      PutDoubles(mine, std::vector<double>(ep.times, ep.times + n));
      PutDoubles(mine, std::vector<double>(ep.positions, ep.positions + 3 * n));
      PutDoubles(mine, ep.velocities ? std::vector<double>(ep.velocities, ep.velocities + 3 * n)
                                     : std::vector<double>());
      PutDoubles(mine, BoundsOf(ep.held));
      Put<uint8_t>(mine, searched ? 1 : 0);
      PutDoubles(mine, BoundsOf(searched));
      Put<double>(mine, set->timeStep);
      ++propagated;
      // its access searched here too, and what the search left sent with the states; the
      // access itself is made again in the candidates' order with what was found
      const QoTList* over = searched ? searched : windows ? windows : whole;
      char* access = SearchAccess(ppath, sat, over);
      Propagated& own = out[static_cast<size_t>(i)];
      if (access) {
        own.outcome =
            QoIvOutcomeBytes(reinterpret_cast<const QoTIvAccess*>(QoUtGetInstData(access, e)));
        QoUtUnloadInst(access, e);
        QoMMemFree(access, e);
      }
      Put<uint64_t>(mine, own.outcome.size());
      mine.insert(mine.end(), own.outcome.begin(), own.outcome.end());
      if (!own.outcome.empty()) ++searchedHere;
      own.here = true;
      windowsHere[static_cast<size_t>(i)] = searched;
      searched = nullptr;
    }
    QoUtListDelete(searched, e);
    QoUtListDelete(windows, e);
  }
  pyx::ClusterVote first;
  if (!pyx::ClusterAgree(true, "the close-approach propagations of " + ppath, "", false, &first)) {
    PostStopped(err, __LINE__, first);
    return false;
  }
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kFile, __LINE__,
              "%zu of the %zu satellites shared out propagated by this process\n", propagated,
              shared);
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kFile, __LINE__,
              "%zu accesses of the satellites shared out searched by this process\n", searchedHere);
  const auto all = pyx::ClusterGather(mine);
  for (size_t r = 0; r < all.size(); ++r) {
    size_t at = 0;
    // this process's own are on their paths already
    while (r != rank && at < all[r].size()) {
      uint32_t i = 0;
      uint8_t searched = 0;
      uint64_t outcome = 0;
      Propagated one;
      std::vector<double> held;
      bool ok = Get(all[r], at, i) && i < out.size() && !out[i].given && !out[i].here &&
                GetDoubles(all[r], at, one.times) && GetDoubles(all[r], at, one.pos) &&
                GetDoubles(all[r], at, one.vel) && GetDoubles(all[r], at, held) &&
                Get(all[r], at, searched) && GetDoubles(all[r], at, one.windows) &&
                Get(all[r], at, one.timeStep) && Get(all[r], at, outcome) &&
                outcome <= all[r].size() - at;
      if (ok) {
        one.outcome.assign(all[r].begin() + static_cast<std::ptrdiff_t>(at),
                           all[r].begin() + static_cast<std::ptrdiff_t>(at + outcome));
        at += outcome;
      }
      ok = ok && !one.times.empty() && one.pos.size() == 3 * one.times.size() &&
           (one.vel.empty() || one.vel.size() == one.pos.size()) && held.size() % 2 == 0 &&
           one.windows.size() % 2 == 0;
      if (!ok) {
        if (!err) err = QO_GD_ERR;
        ErrorPost(err, __LINE__,
                  "Close approach: the propagations process " + std::to_string(r) +
                      " sent could not be read\n");
        return false;
      }
      for (size_t k = 0; k + 1 < held.size(); k += 2)
        one.held.push_back({held[k], held[k + 1], 0, nullptr});
      one.searched = searched != 0;
      one.given = true;
      out[i] = std::move(one);
    }
  }
  return true;
}

// A candidate's new satellite given the states another process made (or this one, earlier):
// installed as its propagation installs them. Answers the windows to search for the access
// (a new list), or null for the windows as they are.
QoTList* InstallGiven(QoTVePath* path, const Propagated& given, QoErr& err) {
  err = 0;
  QoErr e = 0;
  QoTMsgp4Elem* set = OnlySet(path);
  const size_t n = given.times.size();
  auto copy = [&](const std::vector<double>& v) -> double* {
    if (v.empty() || err) return nullptr;
    auto* x = static_cast<double*>(QoMMemAllocNoZero(v.size(), sizeof(double), err));
    if (x) std::memcpy(x, v.data(), v.size() * sizeof(double));
    return x;
  };
  double *t = copy(given.times), *p = copy(given.pos), *v = copy(given.vel);
  if (!set || err) {
    for (double* x : {t, p, v}) QoMMemFree(x, e);
    if (!err) err = QO_GD_ERR;
    return nullptr;
  }
  set->timeStep = given.timeStep;
  const QoTUtInterval hull{given.times.front(), given.times.back(), 0, nullptr};
  QoVePathInstallSpans(path, static_cast<int32_t>(n), t, p, v, given.held, hull, err);
  if (err) return nullptr;
  set->startTime = QoVeEpSecToDate(given.times.front(), e);
  set->stopTime = QoVeEpSecToDate(given.times.back(), e);
  if (!given.searched) return nullptr;
  QoTList* searched = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  for (size_t k = 0; searched && k + 1 < given.windows.size(); k += 2) {
    auto* w = QoMMemNew<QoTUtInterval>(e);
    if (!w) break;
    w->start = given.windows[k];
    w->stop = given.windows[k + 1];
    QoUtListAddEntry(w, searched, e);
  }
  return searched;
}

}  // namespace

void QoCaCloseApproach(QoTCaSettings* s, int32_t showProgress, QoErr& err) {
  err = 0;
  QoErr e = 0;
  char* primaryPath = s && s->primary ? QoUtGetInstPath(s->primary, e) : nullptr;
  if (!primaryPath) {
    err = QO_GD_ERR;
    ErrorPost(err, __LINE__, "Close approach has no primary vehicle\n");
    return;
  }
  const std::string ppath = primaryPath;
  QoMMemFree(primaryPath, e);
  auto* veh = reinterpret_cast<QoTVehicle*>(s->primary);
  ExecFirst(ppath.c_str(), QO_UPLOCAL, "SetBusy", 1, e);
  Progress prog;
  prog.on = showProgress != 0;
  if (prog.on) {
    prog.handle = QoUtPctCmpltBegin("Close Approach Processing", 0, e);
    prog.Step(0, "Close Approach Processing Started");
  }
  Info("\nClose Approach initial Satellite Database search undertaken- \n");
  bool cancelled = false;
  QoTList* cands = nullptr;
  QoTCaCandidate* prim = nullptr;
  QoTList* iv = nullptr;
  std::vector<QoWord> newSats;
  std::vector<QoTIvObjConstraint*> userConstraints = KeepConstraints(ppath.c_str());
  const bool launchMode = s->launchStop > s->launchStart;
  const bool sgp4 = veh->path.propName && (std::strcmp(veh->path.propName, "MSGP4") == 0 ||
                                           std::strcmp(veh->path.propName, "ExternalMSGP4") == 0);
  const double pStart = launchMode ? s->start + s->launchStart : s->start;
  const double pStop = launchMode ? s->stop + s->launchStop : s->stop;
  auto stage = [&](double pct, const char* text) {
    if (!prog.Step(pct, text)) cancelled = true;
    return !cancelled;
  };
  do {
    QoErr de = 0;
    ExecFirst(ppath.c_str(), QO_LOCAL, "DelConstraints", 0, de);
    if (de) {
      err = de;
      break;
    }
    if (!s->accesses)
      s->accesses = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    else
      QoUtListReset(s->accesses, e);
    // the range constraint, or over a launch window the least range over the time slips
    QoTIvMinMax bounds{0, s->range, 0, 1};
    QoTVeTimeSlip slip{
        s->launchStart, s->launchStop, s->range, 0, 0, 0, 1, 0};  // least range, within the range
    QoTIvConstraintEdit ed = launchMode ? QoTIvConstraintEdit{"TimeSlipRange", &slip, 0}
                                        : QoTIvConstraintEdit{"Range", &bounds, 0};
    {
      QoErr ce = 0;
      const char* cls = QoUtGetClassName(ppath.c_str(), ce);
      if (!cls || std::strcmp(cls, "Satellite") != 0) s->useOrbitPath = s->useTime = 0;
    }
    iv = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    auto* whole = QoMMemNew<QoTUtInterval>(e);
    whole->start = s->start;
    whole->stop = s->stop;
    QoUtListAddEntry(whole, iv, e);
    QoErr ae = 0;
    ExecFirst(ppath.c_str(), QO_LOCAL, "AddConstraint", reinterpret_cast<QoWord>(&ed), ae);
    if (ae) {
      err = ae;
      break;
    }
    const std::string dbPath = s->collisionDb ? s->collisionDb : "";
    const bool descriptions = EndsWith(dbPath, ".sd");
    const std::string file = descriptions ? dbPath.substr(0, dbPath.size() - 3) + ".tce" : dbPath;
    if (!stage(5, "Reading candidate satellites")) break;
    // of several processes each checks and screens a share of the sets and says what it left
    const bool spread = pyx::ClusterSpread();
    auto share = [&](const char* text) {
      return spread ? std::string("Of this process's share, ") + text : std::string(text);
    };
    QoTList* sets = nullptr;
    SetBlock block;
    QoErr re = 0;
    long long found = -1;
    if (spread) {
      found = ReadShare(file, ppath, sets, block, re);
      if (found == -2) {
        err = re;
        break;
      }
    } else {
      QoAsMSGP4ReadTleFile(file.c_str(), nullptr, &sets, re);
      if (sets) found = sets->count;
    }
    if (re || !sets) {
      err = re ? re : QO_GD_ERR;
      ErrorPost(err, __LINE__, "Error reading file " + file + "\n");
      break;
    }
    pyx::ClusterTrace("T catalogue read");
    Info("%d candidate satellites found in Satellite Database\n", found);
    if (!stage(10, "Performing propagation tests")) {
      QoUtListDelete(sets, e);
      break;
    }
    cands = QoCaDateTest(sets, pStart, pStop, s->outOfDate, e);
    Info(share("%d candidate satellites remain after date and propagation test\n").c_str(),
         cands ? cands->count : 0);
    if (s->useApoPeri) {
      if (!stage(20, "Applying apogee perigee filter")) break;
      QoCaPrimaryRadii(&veh->path, s->start, s->stop, &s->maxRadius, &s->minRadius);
      QoErr fe = 0;
      QoCaApoPeriFilter(cands, s->maxRadius + s->apoPeriPad + s->range,
                        s->minRadius - s->apoPeriPad - s->range, fe);
      if (fe) {
        err = fe;
        ErrorPost(err, __LINE__, "Error in apogee-perigee filter\n");
        break;
      }
      Info(share("%d candidate satellites remain after apogee perigee filter\n").c_str(),
           cands->count);
    }
    // the primary's own record
    if (sgp4) {
      auto* elem = static_cast<QoTMsgp4Elem*>(veh->path.propData);
      QoTList* one = QoUtListCreate(QoAsMSGP4TleFree, nullptr, QO_LIST_APPEND, e);
      if (elem) {
        auto* t = new QoTTle();
        QoErr fe = 0;
        QoVeFormatTle(t->line1, t->line2, elem, fe);
        t->name = elem->sscNumber;
        QoUtListAddEntry(t, one, e);
      }
      QoTList* pl = QoCaDateTest(one, pStart, pStop, INFINITY, e);
      if (!pl || pl->count == 0) {
        QoUtListDelete(pl, e);
        Info("Primary vehicle failed propagation test\n");
        break;
      }
      prim = static_cast<QoTCaCandidate*>(QoUtListRemoveNthEntry(1, pl, e));
      QoUtListDelete(pl, e);
      if (std::fabs(prim->epoch - pStart) > s->outOfDate &&
          std::fabs(prim->epoch - pStop) > s->outOfDate)
        Info("Warning!!! Primary vehicle is out of date\n");
    } else {
      prim = new QoTCaCandidate();
      prim->kind = 1;
      prim->catalog = -1;
      const QoTVeEphem& eph = veh->path.ephem;
      double* mete = nullptr;
      QoErr ce = 0;
      if (eph.count > 0) {
        // the element sets' frame turns with the mean sidereal angle alone: the pole first
        std::vector<double> pef(eph.positions, eph.positions + 3 * static_cast<size_t>(eph.count));
        QoAsFixedToPseudoFixedPositions(eph.times, eph.count, pef.data(), ce);
        if (!ce)
          QoAsFixedToMeTeArray(pef.data(), 0, eph.times, eph.count, QO_AS_METE_UT1, &mete, ce);
      }
      if (!mete || ce) {
        err = ce ? ce : 4000;
        ErrorPost(err, __LINE__, "The primary vehicle " + ppath + " has no ephemeris\n");
        break;
      }
      prim->count = eph.count;
      prim->times = eph.times;
      prim->pos = mete;
      prim->vel = nullptr;  // velocities from the positions' derivative
      if (veh->path.kind == QO_VE_PATH_ORBIT && (s->useOrbitPath || s->useTime)) {
        const double h = (pStop - pStart) / 2;
        const double ts[3] = {pStart, pStart + h, pStop};
        for (int k = 0; k < 3; ++k) {
          double p[3], v[3];
          QoCaStateAt(prim, ts[k], p, v);
          QoAsCartToClassical(p, v, QO_CA_MU, &prim->sets[k], ce);
        }
      }
    }
    const bool orbitStages =
        !launchMode && veh->path.kind == QO_VE_PATH_ORBIT && (s->useOrbitPath || s->useTime);
    if (orbitStages) {
      if (!stage(30, "Computing mean elements")) break;
      const double h = (pStop - pStart) / 2;
      QoCaMeanSet(prim->sets[0], pStart, e);
      QoCaMeanSet(prim->sets[1], pStart + h, e);
      QoCaMeanSet(prim->sets[2], pStop, e);
    }
    // The stages that look at each candidate against the primary alone, on a list of them;
    // `quiet`: no progress and no counts said.
    auto candidateStages = [&](QoTList* list, bool quiet) -> bool {
      auto say = [&](const char* text, long long n) {
        if (!quiet) Info(share(text).c_str(), n);
      };
      auto step = [&](double pct, const char* text) { return quiet || stage(pct, text); };
      if (orbitStages) QoCaMeanElements(list, 0, pStart, pStop, e);
      if (s->useOrbitPath && orbitStages) {
        if (!step(40, "Applying orbit path filter")) return false;
        QoErr fe = 0;
        QoCaOrbitPathFilter(prim, list, s->orbitPathPad + s->range, fe);
        if (fe) {
          err = fe;
          ErrorPost(err, __LINE__, "Error in path filter\n");
          return false;
        }
        say("%d candidate satellites remain after path filter\n", list->count);
      }
      if (sgp4 && orbitStages) {
        // an element-set primary is in its own catalogue: it never approaches itself
        for (int32_t i = 0; i < list->count; ++i)
          if (static_cast<QoTCaCandidate*>(list->entries[i])->catalog == prim->catalog) {
            QoUtListDeleteNthEntry(i + 1, list, e);
            break;
          }
        if (s->useTime) {
          if (!step(55, "Applying time filter")) return false;
          QoErr fe = 0;
          QoCaTimeFilter(prim, list, s->timePad + s->range, pStart, pStop, fe);
          if (fe) {
            err = fe;
            ErrorPost(err, __LINE__, "Error in time filter\n");
            return false;
          }
          say("%d candidate satellites remain after time filter\n", list->count);
        }
      }
      if (!launchMode) {
        if (!step(70, "Applying range filter")) return false;
        QoErr fe = 0;
        QoCaRangeFilter(prim, list, s->range, pStart, pStop,
                        !quiet && prog.on ? RangeProgress : nullptr, &prog, fe);
        if (fe == QO_CA_ERR_CANCEL) {
          cancelled = true;
          return false;
        }
        if (fe) {
          err = fe;
          ErrorPost(err, __LINE__, "Error in range filter\n");
          return false;
        }
        say("%d candidate satellites remain after range filter\n", list->count);
      }
      return true;
    };
    pyx::ClusterTrace("T date test");
    if (!spread) {
      if (!candidateStages(cands, false)) break;
      pyx::ClusterTrace("T screened");
    } else {
      const bool screened = candidateStages(cands, false);
      pyx::ClusterTrace("T screened");
      if (!SpreadSurvivors(cands, block, screened && !cancelled, pStart, pStop, s->outOfDate, ppath,
                           err))
        break;
    }
    pyx::ClusterTrace("T survivors");
    if (cands->count == 0) break;
    // loading
    if (!stage(80, launchMode ? "Computing close approaches over launch window"
                              : "Loading close approach objects"))
      break;
    auto* root = reinterpret_cast<char*>(ExecFirst(ppath.c_str(), QO_UP, "RootPath", 0, e));
    const std::string slot = std::string(root ? root : "") + "/Satellite";
    QoMMemFree(root, e);
    std::map<int32_t, std::string> made;
    size_t asked = 0, searchedInPlace = 0;
    // A candidate's satellite, made as the run makes it: a satellite of this number from an
    // earlier run is used again when it is on MSGP4 with that number; another object of that
    // name leaves the name to it. Empty where none was made.
    struct Made {
      std::string name, sat;
      bool reuse = false;
    };
    auto make = [&](const QoTCaCandidate* c) -> Made {
      Made m;
      m.name = std::to_string(c->catalog);
      QoErr fe2 = 0;
      if (!QoUtIsInstNameFree(slot.c_str(), m.name.c_str(), fe2)) {
        auto* other =
            reinterpret_cast<QoTVehicle*>(QoUtGetInstData((slot + "/" + m.name).c_str(), fe2));
        auto* oe = other && other->path.propName && std::strcmp(other->path.propName, "MSGP4") == 0
                       ? static_cast<QoTMsgp4Elem*>(other->path.propData)
                       : nullptr;
        if (oe && QoVeMsgp4CatalogOf(oe->sscNumber.c_str()) == c->catalog)
          m.reuse = true;
        else
          m.name = QoGdUniqueName(slot, m.name, fe2);
      }
      const std::string sat = slot + "/" + m.name;
      if (!m.reuse) {
        QoErr ce = 0;
        QoUtCreateInst(slot.c_str(), m.name.c_str(), ce);
        if (ce) return m;
        ExecFirst(sat.c_str(), QO_LOCAL, "SetMsgp4", reinterpret_cast<QoWord>(c->tle), ce);
      } else if (!HasSet(sat.c_str(), c->tle)) {
        ExecFirst(sat.c_str(), QO_LOCAL, "UpdateMsgp4", reinterpret_cast<QoWord>(c->tle), e);
      }
      if (QoUtGetInstData(sat.c_str(), e)) m.sat = sat;
      return m;
    };
    // Its access, searched over the candidate's own windows, where the filters found it
    // within range, the satellite propagated over them alone (over the whole interval both
    // grew with the span for every satellite kept); or the states and the search another
    // process made (or this one, before), put in place. Kept with its access, else unloaded.
    auto finish = [&](const QoTCaCandidate* c, const Made& m, const Propagated* states,
                      QoTList* windowsHere) {
      auto* sv = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(m.sat.c_str(), e));
      QoTList* windows = WindowsWithin(c, launchMode, s->start, s->stop);
      QoErr ie = 0;
      QoTList* searched = nullptr;
      if (states && states->here)
        searched = windowsHere;
      else if (states)
        searched = InstallGiven(&sv->path, *states, ie);
      if (!states || ie) {
        QoUtPctCmpltSuspend();
        searched = PropagateOver(&sv->path, windows, c->near, pStart, pStop, m.reuse);
        QoUtPctCmpltResume();
      }
      if (searched) {
        QoUtListDelete(windows, e);
        windows = searched;
      }
      // a search another process made (or this one, with the propagation) is installed
      char* access = nullptr;
      {
        std::optional<QoIvGivenOutcome> outcome;
        if (states && !ie && !states->outcome.empty())
          outcome.emplace(reinterpret_cast<QoWord>(veh), reinterpret_cast<QoWord>(sv),
                          states->outcome);
        access = SearchAccess(ppath, m.sat, windows ? windows : iv);
        if (!outcome || !outcome->installed) ++searchedInPlace;
        ++asked;
      }
      auto* times =
          access ? reinterpret_cast<QoTList*>(ExecFirst(access, QO_LOCAL, "AccessTimes", 0, e))
                 : nullptr;
      if (access && times && times->count > 0) {
        Exec(m.sat.c_str(), QO_LOCAL, "InitGfx", 0, nullptr, e);
        Exec(m.sat.c_str(), QO_LOCAL, "DrawGfx", 0, nullptr, e);
        QoUtListAddEntry(reinterpret_cast<void*>(QoUtGetInstData(access, e)), s->accesses, e);
        Exec(access, QO_LOCAL, "InitGfx", 0, nullptr, e);
        ExecFirst(access, QO_LOCAL, "SetIvShowFlag", s->staticHighlight, e);
        ExecFirst(access, QO_LOCAL, "SetLineShowFlag", s->showLine, e);
        ExecFirst(access, QO_LOCAL, "SetHiliteShowFlag", s->animHighlight, e);
        newSats.push_back(reinterpret_cast<QoWord>(sv));
        made[c->catalog] = m.sat;
      } else if (!m.reuse) {
        if (access) QoUtUnloadInst(access, e);
        QoUtUnloadInst(m.sat.c_str(), e);
      }
      QoMMemFree(access, e);
      QoUtListDelete(windows, e);
    };
    // Of several processes each propagates a share of the satellites when each candidate's
    // is new under its own number: every process then makes them all first, in order, as
    // one process makes them, and none is made twice. Otherwise (a satellite of an earlier
    // run, numbers twice in the list) every process makes and propagates each in place.
    bool shareOut = spread && !launchMode;
    {
      std::map<int32_t, int32_t> numbers;
      for (int32_t i = 0; shareOut && i < cands->count; ++i) {
        const auto* c = static_cast<const QoTCaCandidate*>(cands->entries[i]);
        QoErr ne = 0;
        shareOut = ++numbers[c->catalog] == 1 &&
                   QoUtIsInstNameFree(slot.c_str(), std::to_string(c->catalog).c_str(), ne);
      }
    }
    if (!shareOut) {
      for (int32_t i = 0; i < cands->count; ++i) {
        const auto* c = static_cast<const QoTCaCandidate*>(cands->entries[i]);
        if (launchMode && i % 20 == 19 &&
            !stage(80 + 15.0 * i / cands->count, "Computing close approaches over launch window"))
          break;
        const Made m = make(c);
        if (!m.sat.empty()) finish(c, m, nullptr, nullptr);
      }
    } else {
      std::vector<Made> sats(static_cast<size_t>(cands->count));
      std::vector<std::string> paths(sats.size());
      for (int32_t i = 0; i < cands->count; ++i) {
        sats[static_cast<size_t>(i)] = make(static_cast<const QoTCaCandidate*>(cands->entries[i]));
        paths[static_cast<size_t>(i)] = sats[static_cast<size_t>(i)].sat;
      }
      pyx::ClusterTrace("T satellites made");
      std::vector<Propagated> given;
      std::vector<QoTList*> windowsHere;
      const bool shared =
          PropagateShares(cands, paths, s, pStart, pStop, iv, ppath, given, windowsHere, err);
      pyx::ClusterTrace("T propagated shares");
      for (int32_t i = 0; shared && i < cands->count; ++i) {
        const Made& m = sats[static_cast<size_t>(i)];
        const Propagated& one = given[static_cast<size_t>(i)];
        if (m.sat.empty()) continue;
        finish(static_cast<const QoTCaCandidate*>(cands->entries[i]), m,
               one.given || one.here ? &one : nullptr, windowsHere[static_cast<size_t>(i)]);
        windowsHere[static_cast<size_t>(i)] = nullptr;
      }
      for (QoTList* w : windowsHere) QoUtListDelete(w, e);
      if (!shared) {
        // the processes stop: the satellites made for the run go again
        for (const Made& m : sats)
          if (!m.sat.empty()) QoUtUnloadInst(m.sat.c_str(), e);
        break;
      }
    }
    pyx::ClusterTrace("T accesses");
    if (cancelled) break;
    if (spread)
      QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kFile, __LINE__,
                  "%zu of the %zu accesses of kept satellites searched in place by this process\n",
                  searchedInPlace, asked);
    if (!launchMode && !FindMinima(s, ppath, err)) break;
    pyx::ClusterTrace("T minima");
    if (descriptions) {
      if (!stage(95, "Formating object descriptions")) break;
      if (!made.empty()) Describe(s, ppath.c_str(), made);
    }
    ExecFirst(ppath.c_str(), QO_UPLOCAL, "UpdateGfx", 0, e);
    pyx::ClusterTrace("T updated");
  } while (false);

  if (prog.on) QoUtPctCmpltEnd(prog.handle);
  if (!newSats.empty()) {
    Info("%d satellites found to have access within the specified constraints\n",
         static_cast<long long>(newSats.size()));
    QoTList* l = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (QoWord w : newSats) QoUtListAddEntry(reinterpret_cast<void*>(w), l, e);
    ExecFirst(ppath.c_str(), QO_UP, "UiBrowsAddInstList", reinterpret_cast<QoWord>(l), e);
    QoUtListDeleteShallow(l, e);
  } else {
    Info("No satellites found to have access within the specified constraints\n");
  }
  if (cancelled) {
    Info("Close Approach processing interupted\n");
    err = QO_CA_ERR_CANCEL;
  } else {
    Info("Close Approach processing completed\n");
  }
  // the user's own constraints come back; the kept accesses keep the intervals of the run
  if (!userConstraints.empty()) RestoreConstraints(ppath.c_str(), userConstraints);
  if (prim && prim->kind == 1) QoMMemFree(const_cast<double*>(prim->pos), e);
  if (prim) QoCaCandidateFree(prim, e);
  QoUtListDelete(cands, e);
  QoUtListDelete(iv, e);
  ExecFirst(ppath.c_str(), QO_UPLOCAL, "SetNotBusy", 0, e);
}

QoWord QoCaDetailsList(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* s = reinterpret_cast<QoTCaSettings*>(data);
  QoTList* out = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  if (!out || !s || !s->accesses || !s->primary) return reinterpret_cast<QoWord>(out);
  QoErr e = 0;
  auto* prim = reinterpret_cast<QoTVehicle*>(s->primary);
  for (int32_t i = 0; i < s->accesses->count; ++i) {
    QoWord acc = reinterpret_cast<QoWord>(s->accesses->entries[i]);
    char* apath = QoUtGetInstPath(acc, e);
    if (!apath) continue;
    auto* to = reinterpret_cast<char*>(ExecFirst(apath, QO_LOCAL, "ToPath", 0, e));
    auto* times = reinterpret_cast<QoTList*>(ExecFirst(apath, QO_LOCAL, "AccessTimes", 0, e));
    const std::string target = to ? to : "";
    QoMMemFree(to, e);
    QoMMemFree(apath, e);
    auto* tv = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(target.c_str(), e));
    if (!tv || !times) continue;
    RangePair rp{&prim->path, &tv->path};
    const bool launch = s->launchStop > s->launchStart;
    // both on element sets: the minima on the model itself, not on the tabulated paths
    std::unique_ptr<Sgp4Range> direct;
    if (!launch) direct = Sgp4Range::Make(&prim->path, &tv->path);
    for (int32_t k = 0; launch && k < times->count; ++k) {
      auto* iv = static_cast<QoTUtInterval*>(times->entries[k]);
      // over the slips of each of 100 samples: the least range, when it comes, and the first
      // and last slip at which the range is within the constraint
      double least = INFINITY, leastAt = iv->start, leastSlip = 0, firstIn = INFINITY,
             lastIn = -INFINITY;
      std::vector<double> slips;
      for (int j = 0; j < 100; ++j) {
        const double t = iv->start + j * (iv->stop - iv->start) / 99.0;
        QoVeTimeSlipSamples(t + s->launchStart, t + s->launchStop, slips);
        for (double x : slips) {
          const double r = RangeOf(x, &rp);
          if (r < least) least = r, leastAt = t, leastSlip = x - t;
          if (r <= s->range) firstIn = std::min(firstIn, x - t), lastIn = std::max(lastIn, x - t);
        }
      }
      {
        // the least range between the slip samples about the best one
        const double win = s->launchStop - s->launchStart;
        const double h = win < 600.0 ? win / 10.0 : 60.0;
        double lo = std::max(s->launchStart, leastSlip - h),
               hi = std::min(s->launchStop, leastSlip + h);
        for (int it = 0; it < 60 && hi - lo > 1e-4; ++it) {
          const double m1 = lo + 0.381966 * (hi - lo), m2 = lo + 0.618034 * (hi - lo);
          if (RangeOf(leastAt + m1, &rp) < RangeOf(leastAt + m2, &rp))
            hi = m2;
          else
            lo = m1;
        }
        const double x = 0.5 * (lo + hi), r = RangeOf(leastAt + x, &rp);
        if (r < least) least = r, leastSlip = x;
      }
      auto* d = static_cast<QoTCaDetail*>(QoMMemAlloc(1, sizeof(QoTCaDetail), e));
      if (!d) break;
      d->target = reinterpret_cast<QoWord>(tv);
      d->start = iv->start;
      d->stop = iv->stop;
      d->minRangeTime = leastAt;
      d->minRange = least;
      d->blackoutStart = std::isfinite(firstIn) ? firstIn : 0;
      d->blackoutStop = std::isfinite(lastIn) ? lastIn : 0;
      d->minRangeLaunch = leastSlip;
      d->launchWindow = 1;
      QoUtListAddEntry(d, out, e);
    }
    for (int32_t k = 0; !launch && k < times->count; ++k) {
      auto* iv = static_cast<QoTUtInterval*>(times->entries[k]);
      double when = iv->start, least = INFINITY;
      const auto known =
          direct ? s->minima.find(direct->Key(iv->start, iv->stop)) : s->minima.end();
      if (known != s->minima.end())
        when = known->second.first, least = known->second.second;
      else if (direct)
        Sgp4Range::Least(iv->start, iv->stop, direct.get(), &when, &least);
      else
        Sgp4Range::Least(iv->start, iv->stop, &rp, &when, &least);
      auto* d = static_cast<QoTCaDetail*>(QoMMemAlloc(1, sizeof(QoTCaDetail), e));
      if (!d) break;
      d->target = reinterpret_cast<QoWord>(tv);
      d->start = iv->start;
      d->stop = iv->stop;
      d->minRangeTime = when;
      d->minRange = least;
      d->launchWindow = 0;
      QoUtListAddEntry(d, out, e);
    }
  }
  (void)path;
  return reinterpret_cast<QoWord>(out);
}
