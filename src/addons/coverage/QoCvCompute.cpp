// Coverage computation: the driver and its per-level pass, the temporary objects that stand
// at the regions and points, the ComputeCoverage and MovablePath handlers, and the reaction
// to changes.
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PYX_CV_WIDE 1
#endif

#include "addons/coverage/QoCov.h"
#include "astro/geometry/QoAsPosVel.h"
#include "astro/geometry/QoAsPosVelQuick.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvBatch.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvIntrpData.h"
#include "objects/access/QoIvLent.h"
#include "objects/access/QoIvLists.h"
#include "objects/access/QoIvOps.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/places/QoAt.h"
#include "objects/places/QoFaConstraint.h"
#include "objects/vehicles/QoVeConstr.h"
#include "platform/PxTemp.h"
#include "platform/PxWorkers.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoCvCompute";

std::unordered_set<QoWord>& Temps() {
  static std::unordered_set<QoWord> s;
  return s;
}

std::string PathOf(QoWord data) {
  QoErr e = 0;
  char* p = data ? QoUtGetInstPath(data, e) : nullptr;
  std::string out = p && !e ? p : "";
  if (p) QoMMemFree(p, e);
  return out;
}

bool Exists(const std::string& p) {
  QoErr e = 0;
  QoUtGetInstData(p.c_str(), e);
  return e == 0;
}

void SetText(char*& field, const std::string& v) {
  QoErr e = 0;
  QoMMemFree(field, e);
  field = v.empty() ? nullptr : QoDbNewText(v, e);
}

// The smallest free "<prefix><n>" under the class path.
std::string FreeName(const std::string& classPath, const char* prefix) {
  for (int n = 0; n < 100000; ++n) {
    std::string name = prefix + std::to_string(n);
    if (!Exists(classPath + "/" + name)) return name;
  }
  return std::string(prefix) + "X";
}

void ResetAvail(QoTCvAsset* a) {
  QoErr e = 0;
  QoUtListDelete(a->availability, e);
  a->availability = nullptr;
  for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k) {
    auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
    QoUtListDelete(s->availability, e);
    s->availability = nullptr;
  }
}

QoTList* CopyOwned(const QoTList* src, QoErr& err) {
  QoTList* out = QoCvNewAccessList(err);
  for (int32_t i = 0; src && out && i < src->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(src->entries[i]);
    QoCvAddAccess(&out, iv->start, iv->stop, 0, err);
  }
  return out;
}

// availability intersected with w; intervals of 0.001 s or less dropped
QoTList* Narrow(const QoTList* avail, const QoTList* w, QoErr& err) {
  QoTList* out = QoCvNewAccessList(err);
  if (!out) return nullptr;
  for (int32_t i = 0; avail && i < avail->count; ++i) {
    auto* a = static_cast<const QoTUtInterval*>(avail->entries[i]);
    for (int32_t k = 0; w && k < w->count; ++k) {
      auto* b = static_cast<const QoTUtInterval*>(w->entries[k]);
      const double s = std::max(a->start, b->start), t = std::min(a->stop, b->stop);
      if (t - s > 0.001) QoCvAddAccess(&out, s, t, 0, err);
    }
  }
  return out;
}

int32_t& ThreadSetting() {
  static int32_t n = 0;
  return n;
}

// Helper threads for the searches of one level (the calling thread works beside them).
using Workers = PxWorkers;

// An object's positions at sample times, a coordinate to an array, so that the tests of a
// point against every sample run as plain loops over them.
struct Screen {
  std::vector<double> times, x, y, z;
  std::vector<int32_t> ends;  // one past each window's last sample
  double speed = 0;
  // of the samples inside the windows, those copied from the day's and those interpolated
  int64_t copied = 0, interpolated = 0;
  void Put(double at, const double* r) {
    times.push_back(at);
    x.push_back(r[0]);
    y.push_back(r[1]);
    z.push_back(r[2]);
  }
  // the distance from sample k to r
  double From(size_t k, const double* r) const {
    const double dx = r[0] - x[k], dy = r[1] - y[k], dz = r[2] - z[k];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
};

// An object's tables over the level's whole interval, which every lane's screen samples at the
// multiples of the screen step (so that every pass and every added span sees the same ones),
// and the bound on its speed that all those samples give. The tables hold a fraction of the
// samples they give; over a day or less the samples themselves are kept beside them (a
// region's lanes copy theirs in one piece instead of interpolating each again for every
// region), over a longer interval the tables alone.
struct DayTables {
  QoTIvDynStateData* tables = nullptr;
  double first = 0;  // the first sample's number of steps
  double last = 0;   // the last one's
  double speed = 0;
  std::vector<double> x, y, z;  // the samples first to last, when kept
  DayTables() = default;
  DayTables(const DayTables&) = delete;
  DayTables& operator=(const DayTables&) = delete;
  DayTables(DayTables&& o) noexcept { *this = std::move(o); }
  DayTables& operator=(DayTables&& o) noexcept {
    std::swap(tables, o.tables);
    first = o.first, last = o.last, speed = o.speed;
    x.swap(o.x), y.swap(o.y), z.swap(o.z);
    return *this;
  }
  bool Kept() const { return !x.empty(); }
  ~DayTables() {
    QoErr e = 0;
    if (tables) QoIvStateDataFree(tables, e);
  }
};

struct Pass {
  const char* path = nullptr;
  QoTCvDefinition* d = nullptr;
  uint32_t required = 0;
  QoWord progress = 0;
  QoErr status = 0;  // 1001 once cancelled
  Workers* workers = nullptr;
  std::vector<QoTIvObjState>* scratch = nullptr;  // two per worker: from, to
  std::unordered_map<QoWord, DayTables> days;     // per object searched, over the level's interval
};

void UpdateDisplay(Pass& p, const char* message = nullptr) {
  QoErr s = 0;
  QoUtPctCmpltUpdate(QoCvPercentComplete(), message, p.progress, s);
  if (s == QO_PCT_CANCELLED) p.status = QO_PCT_CANCELLED;
}

QoErr ComputeFailed(const QoTCvAsset* a) {
  QoErr pe = 0;
  QoUtErrorPost(QO_CV_ERR_COMPUTE, kSource, __LINE__, 0, pe);
  const char* cls = QoUtGetClassName(a->currentPath, pe);
  const std::string c = cls ? cls : "";
  const char* nm = QoUtGetInstName(a->currentPath, pe);
  const std::string text = "Error computing coverage from " + c + "/" + (nm ? nm : "");
  QoUtErrorPost(QO_CV_ERR_COMPUTE, text.c_str(), 0, 0, pe);
  return QO_CV_ERR_COMPUTE;
}

QoErr AskAsset(Pass& p, QoTCvAsset* a, const char* target, int32_t kind, QoTList** into) {
  QoTCvComputeRequest req{
      target, 1, 1, 1, a->availability, kind, kind ? a->pointCache : a->regionCache, a->subAssets};
  QoErr e = 0;
  auto* got = reinterpret_cast<QoTList*>(
      ExecFirst(a->currentPath, QO_LOCAL, "ComputeCoverage", reinterpret_cast<QoWord>(&req), e));
  if (kind)
    a->pointCache = req.constraintCache;
  else
    a->regionCache = req.constraintCache;
  if (e) {
    QoErr pe = 0;
    QoUtListDelete(got, pe);
    return ComputeFailed(a);
  }
  for (int32_t i = 0; got && i < got->count; ++i) {
    auto* iv = static_cast<QoTUtInterval*>(got->entries[i]);
    const QoWord owner = a->subAssets ? reinterpret_cast<QoWord>(iv->extra) : a->object;
    QoCvAddAccess(into, iv->start, iv->stop, owner, e);
    iv->extra = nullptr;
  }
  if (got && !*into) *into = QoCvNewAccessList(e);
  QoUtListDelete(got, e);
  return 0;
}

bool Selected(const QoTCvAsset* a, uint32_t required) { return (a->status & required) == required; }

// Whether an asset has anything to consider: an empty availability cannot give access.
bool Considers(const QoTCvAsset* a, bool levelZero) {
  return levelZero || (a->availability && a->availability->count > 0);
}

struct Lane;
struct RegionLanes;
RegionLanes* OpenRegionLanes(Pass& p, bool levelZero);
void CloseRegionLanes(RegionLanes* lanes);
QoErr AskRegion(Pass& p, RegionLanes* lanes, QoTCvRegion* r);

QoErr RegionPass(Pass& p, RegionLanes* lanes, QoTList* items, int32_t L) {
  QoTCvDefinition* d = p.d;
  for (int32_t i = 0; items && i < items->count; ++i) {
    auto* r = static_cast<QoTCvRegion*>(items->entries[i]);
    if ((r->flags & 3) != 3) continue;
    QoErr e = 0;
    QoCvPlaceAreaTarget(d, r);
    if (QoErr ce = AskRegion(p, lanes, r)) return ce;
    if (!r->accesses) r->accesses = QoCvNewAccessList(e);
    QoTCvProgressRecord rec{0, L, r, nullptr};
    e = 0;
    ExecFirst(p.path, QO_LOCAL, "ProgressGraphics", reinterpret_cast<QoWord>(&rec), e);
    QoCvPercentComplete() += 600.0 / (d->grid.workTotal + 1);
    UpdateDisplay(p);
    if (p.status) return p.status;
  }
  return 0;
}

QoErr RegionItems(Pass& p, QoTList* items, int32_t L, bool levelZero) {
  // the assets that may be searched on the workers: their constraint lists and their tables over
  // the availability made once for all of these regions
  RegionLanes* lanes = OpenRegionLanes(p, levelZero);
  const QoErr result = RegionPass(p, lanes, items, L);
  CloseRegionLanes(lanes);
  return result;
}

// Evaluators that read only the states and prepared data of the search: sending no
// message, posting nothing and keeping nothing, they may run on a worker thread.
bool PureEvaluator(const QoTIvConstraint* c) { return QoIvPureEvaluator(c); }

// The vehicles, whose coverage is their own access to the point: the classes whose
// ComputeCoverage is the plain one above.
bool PlainVehicle(const char* path) {
  QoErr e = 0;
  const char* cls = QoUtGetClassName(path, e);
  if (!cls || e) return false;
  for (const char* c : {"Satellite", "Aircraft", "Missile", "LaunchVehicle"})
    if (std::strcmp(cls, c) == 0) return true;
  return false;
}

// The screen of a worker lane: the asset's positions in the body's frame every kScreenStep
// over the region's windows, from its own tables, and a bound on its speed between them. A
// point sees the asset only above its horizontal plane (its line of sight); where that
// plane's height over the samples, with the distance the asset can go between two samples,
// stays below it, the point's search need not look. Most of a region's windows are such
// times for most of its points, and searching them costs a full sampling and the refinement
// of a maximum below the horizon at every pass.
constexpr double kScreenStep = 10.0;
// slack of the bound beyond the speed the samples give: the interpolation between table
// points is smooth at this step, but bends a little
constexpr double kScreenSpeedFactor = 1.25, kScreenSpeedSlack = 100.0, kScreenSlack = 1000.0;
// an interval longer than this many screen steps (about four months) keeps the screens of
// the regions' windows alone: one over the whole would hold too much
constexpr double kMostDaySamples = 1e6;
// the most samples of an object's interval kept as they are (a day's at the screen step, both
// ends): beyond, the lanes interpolate theirs from the tables
constexpr double kMostKeptSamples = 86400.0 / kScreenStep + 1;

double& KeptSamplesLimit() {
  static double most = kMostKeptSamples;
  return most;
}

// One search of a region's pass: an asset's own, or one of its members' (chains and
// constellations). Worker lanes share its constraint list and its state tables over the
// region's windows, both made here on the main thread.
struct Lane {
  QoTCvAsset* asset = nullptr;  // the definition's asset the search is for
  QoWord object = 0;            // the object searched: the asset, or a member
  std::string path;
  const QoTList* availability = nullptr;
  QoTList* restriction = nullptr;  // a member's times, owned
  QoTList** cache = nullptr;       // the constraint cache the search keeps
  QoTList* ownCache = nullptr;     // a member without an entry of its own keeps it here
  bool member = false;             // the intervals found carry the object, not the asset
  bool idle = false;               // nothing to search: no access
  bool worker = false;
  uint32_t toStates = 0;
  QoTIvDynStateData* tables = nullptr;
  std::vector<const QoTIvConstraint*> constraints;
  int32_t horizon = -1;  // the point's line of sight among the constraints, when screened
  bool sampled = false;  // that line of sight is all there is: searched on the screen's samples
  // a region lane whose one constraint is the area's line of sight: its crossings refined on
  // the asset's table by the quick interpolation (RegionSearch)
  bool quickRegion = false;
  Screen screen;
};

// The samples of a lane's screen over its windows; false (no screen) where the tables do not
// answer every sample, which the search then finds and reports.
bool MakeScreen(const QoTIvDynStateData* t, const QoTList* windows, Screen& s) {
  if (!t || t->posCount < 2 || !t->posTimes || !t->positions || !windows) return false;
  int32_t hint = 0;
  double speed = 0;
  for (int32_t w = 0; w < windows->count; ++w) {
    auto* iv = static_cast<const QoTUtInterval*>(windows->entries[w]);
    if (!(iv->stop >= iv->start)) return false;
    const int32_t steps = static_cast<int32_t>(std::ceil((iv->stop - iv->start) / kScreenStep));
    for (int32_t k = 0; k <= steps; ++k) {
      const double at = k == steps ? iv->stop : iv->start + k * kScreenStep;
      double r[3];
      QoErr e = 0;
      hint = QoAsPosVelInterp(at, t->posTimes, t->positions, nullptr, t->posCount, hint, t->order,
                              r, nullptr, e);
      if (e) return false;
      if (k > 0) {
        const double dt = at - s.times.back();
        const double d = s.From(s.times.size() - 1, r);
        if (dt > 0) speed = std::max(speed, d / dt);
      }
      s.Put(at, r);
      if (steps == 0) break;
    }
    s.ends.push_back(static_cast<int32_t>(s.times.size()));
  }
  s.speed = kScreenSpeedFactor * speed + kScreenSpeedSlack;
  return true;
}

// A lane's screen from its asset's tables over the whole interval: their samples at the
// multiples of the screen step inside each window, with the window's ends from the lane's
// tables. The bound on the speed is the whole interval's. False where the tables do not answer
// a sample.
bool FromDay(const DayTables& day, const QoTIvDynStateData* t, const QoTList* windows, Screen& s) {
  if (!t || t->posCount < 2 || !t->posTimes || !t->positions || !windows) return false;
  int32_t hint = 0, dayHint = 0;
  auto put = [&s](double at, const QoTIvDynStateData* from, int32_t& near) {
    double r[3];
    QoErr e = 0;
    near = QoAsPosVelInterp(at, from->posTimes, from->positions, nullptr, from->posCount, near,
                            from->order, r, nullptr, e);
    if (e) return false;
    s.Put(at, r);
    return true;
  };
  // the day's samples of each window, from the first after its start to the last before its
  // stop (numbers of steps), and their count with the ends
  thread_local std::vector<std::pair<double, double>> inside;
  inside.assign(static_cast<size_t>(windows->count), {0.0, -1.0});
  size_t total = 0;
  for (int32_t w = 0; w < windows->count; ++w) {
    auto* iv = static_cast<const QoTUtInterval*>(windows->entries[w]);
    if (!(iv->stop > iv->start)) continue;
    double k = std::max(day.first, std::floor(iv->start / kScreenStep));
    while (k <= day.last && k * kScreenStep <= iv->start) k += 1;
    double end = k - 1;
    while (end + 1 <= day.last && (end + 1) * kScreenStep < iv->stop) end += 1;
    inside[w] = {k, end};
    total += static_cast<size_t>(end - k + 1) + 2;
  }
  for (std::vector<double>* v : {&s.times, &s.x, &s.y, &s.z}) v->reserve(total + 1);
  for (int32_t w = 0; w < windows->count; ++w) {
    auto* iv = static_cast<const QoTUtInterval*>(windows->entries[w]);
    if (!(iv->stop >= iv->start) || !put(iv->start, t, hint)) return false;
    if (iv->stop > iv->start) {
      const auto [k0, k1] = inside[w];
      if (day.Kept() && k1 >= k0) {
        // the very samples the tables gave the day, copied
        const auto a = static_cast<size_t>(k0 - day.first), b = static_cast<size_t>(k1 - day.first);
        for (double k = k0; k <= k1; k += 1) s.times.push_back(k * kScreenStep);
        s.x.insert(s.x.end(), day.x.begin() + a, day.x.begin() + b + 1);
        s.y.insert(s.y.end(), day.y.begin() + a, day.y.begin() + b + 1);
        s.z.insert(s.z.end(), day.z.begin() + a, day.z.begin() + b + 1);
        s.copied += static_cast<int64_t>(b - a + 1);
      } else {
        for (double k = k0; k <= k1; k += 1)
          if (!put(k * kScreenStep, day.tables, dayHint)) return false;
        s.interpolated += k1 >= k0 ? static_cast<int64_t>(k1 - k0 + 1) : 0;
      }
      if (!put(iv->stop, t, hint)) return false;
    }
    s.ends.push_back(static_cast<int32_t>(s.times.size()));
  }
  s.speed = day.speed;
  return true;
}

// The bound on an asset's speed over [start, stop] from its tables there, which the day keeps
// for the lanes' screens: the distances between their samples at the multiples of the screen
// step. False where the tables do not answer a sample, or give fewer than two.
bool DaySamples(QoTIvDynStateData* t, double start, double stop, DayTables& s) {
  if (!t || t->posCount < 2 || !t->posTimes || !t->positions || !(stop >= start)) return false;
  int32_t hint = 0;
  double speed = 0, before[3] = {0, 0, 0}, k = std::ceil(start / kScreenStep);
  s.first = k;
  const bool keep = std::floor(stop / kScreenStep) - k + 1 <= KeptSamplesLimit();
  if (keep) {
    const auto n = static_cast<size_t>(std::max(0.0, std::floor(stop / kScreenStep) - k + 1));
    for (std::vector<double>* v : {&s.x, &s.y, &s.z}) v->reserve(n);
  }
  for (; k * kScreenStep <= stop; k += 1) {
    const double at = k * kScreenStep;
    double r[3];
    QoErr e = 0;
    hint = QoAsPosVelInterp(at, t->posTimes, t->positions, nullptr, t->posCount, hint, t->order, r,
                            nullptr, e);
    if (e) return false;
    if (k > s.first) {
      const double dx = r[0] - before[0], dy = r[1] - before[1], dz = r[2] - before[2];
      speed =
          std::max(speed, std::sqrt(dx * dx + dy * dy + dz * dz) / (at - (k - 1) * kScreenStep));
    }
    std::copy(r, r + 3, before);
    if (keep) s.x.push_back(r[0]), s.y.push_back(r[1]), s.z.push_back(r[2]);
  }
  s.last = k - 1;
  if (s.last <= s.first) return false;
  s.speed = kScreenSpeedFactor * speed + kScreenSpeedSlack;
  s.tables = t;
  return true;
}

#if defined(PYX_CV_WIDE)
// Four samples at a time where the processor has the instructions (each lane the very
// operations of the one-sample loops, in their order: no fused multiply-add), else two.
bool Wide() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}

// The heights of samples [0, n) over the plane (row m6 m7 m8 through p); answers how many.
__attribute__((target("avx2"))) size_t HeightsWide(const double* x, const double* y,
                                                   const double* z, size_t n, const double* m,
                                                   const double* p, double* u) {
  const __m256d m6 = _mm256_set1_pd(m[6]), m7 = _mm256_set1_pd(m[7]), m8 = _mm256_set1_pd(m[8]);
  const __m256d p0 = _mm256_set1_pd(p[0]), p1 = _mm256_set1_pd(p[1]), p2 = _mm256_set1_pd(p[2]);
  const __m256d sign = _mm256_set1_pd(-0.0);
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256d a = _mm256_mul_pd(m6, _mm256_sub_pd(_mm256_loadu_pd(x + k), p0));
    const __m256d b = _mm256_mul_pd(m7, _mm256_sub_pd(_mm256_loadu_pd(y + k), p1));
    const __m256d c = _mm256_mul_pd(m8, _mm256_sub_pd(_mm256_loadu_pd(z + k), p2));
    _mm256_storeu_pd(u + k, _mm256_xor_pd(_mm256_add_pd(_mm256_add_pd(a, b), c), sign));
  }
  return k;
}

// The four bytes of four steps' answers, by the mask of their lanes.
constexpr uint8_t kMayBytes[16][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0},
                                      {0, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}, {1, 1, 1, 0},
                                      {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1},
                                      {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};

// Whether each step k in [first, last] may reach the plane; answers the first step left.
__attribute__((target("avx2"))) size_t ReachWide(const double* u, const double* t, double speed,
                                                 size_t first, size_t last, uint8_t* may) {
  const __m256d half = _mm256_set1_pd(0.5), rate = _mm256_set1_pd(speed);
  const __m256d floor = _mm256_set1_pd(-kScreenSlack);
  size_t k = first;
  for (; k + 3 <= last; k += 4) {
    const __m256d sum = _mm256_add_pd(_mm256_loadu_pd(u + k - 1), _mm256_loadu_pd(u + k));
    const __m256d dt = _mm256_sub_pd(_mm256_loadu_pd(t + k), _mm256_loadu_pd(t + k - 1));
    const __m256d reach = _mm256_mul_pd(half, _mm256_add_pd(sum, _mm256_mul_pd(rate, dt)));
    const int bits = _mm256_movemask_pd(_mm256_cmp_pd(reach, floor, _CMP_GE_OQ));
    std::memcpy(may + k, kMayBytes[bits], 4);
  }
  return k;
}

// The sines of the elevations of samples first to last (Elevations); answers the first left.
__attribute__((target("avx2"))) int32_t ElevationsWide(const double* x, const double* y,
                                                       const double* z, const double* p,
                                                       const double* up, int32_t first,
                                                       int32_t last, double* value) {
  const __m256d p0 = _mm256_set1_pd(p[0]), p1 = _mm256_set1_pd(p[1]), p2 = _mm256_set1_pd(p[2]);
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  const __m256d tiny = _mm256_set1_pd(1e-12);
  int32_t k = first;
  for (; k + 3 <= last; k += 4) {
    const __m256d dx = _mm256_sub_pd(p0, _mm256_loadu_pd(x + k));
    const __m256d dy = _mm256_sub_pd(p1, _mm256_loadu_pd(y + k));
    const __m256d dz = _mm256_sub_pd(p2, _mm256_loadu_pd(z + k));
    const __m256d rho = _mm256_sqrt_pd(_mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz)));
    const __m256d atPoint = _mm256_cmp_pd(rho, zero, _CMP_EQ_OQ);
    const __m256d sine =
        _mm256_div_pd(_mm256_loadu_pd(up + k), _mm256_blendv_pd(rho, one, atPoint));
    _mm256_storeu_pd(value + k, _mm256_blendv_pd(sine, tiny, atPoint));
  }
  return k;
}
#endif

// The stretches of a lane's screen samples, first and last index, in which a point at p (body
// frame) with the local frame m (rows north, east, down) may see the asset: the windows' runs
// of samples whose bound reaches the horizontal plane, the window ends kept. up receives the
// asset's height over that plane at every sample.
using Stretch = std::pair<int32_t, int32_t>;
void Stretches(const Screen& s, const double* p, const double* m, std::vector<double>& up,
               std::vector<Stretch>& out) {
  out.clear();
  const size_t n = s.times.size();
  up.resize(n);
  {
    const double* x = s.x.data();
    const double* y = s.y.data();
    const double* z = s.z.data();
    double* u = up.data();
    const double m6 = m[6], m7 = m[7], m8 = m[8], p0 = p[0], p1 = p[1], p2 = p[2];
    size_t k = 0;
#if defined(PYX_CV_WIDE)
    if (Wide()) k = HeightsWide(x, y, z, n, m, p, u);
#endif
    for (; k < n; ++k) u[k] = -(m6 * (x[k] - p0) + m7 * (y[k] - p1) + m8 * (z[k] - p2));
  }
  // whether the asset may be above the plane between sample k - 1 and k, for every k at once
  // (the first sample of each window is left out below); most are not, and are skipped a
  // block of bytes at a time
  thread_local std::vector<uint8_t> mayAt;
  mayAt.resize(n);
  {
    const double* u = up.data();
    const double* t = s.times.data();
    uint8_t* may = mayAt.data();
    const double speed = s.speed;
    if (n > 0) may[0] = 0;
    size_t k = 1;
#if defined(PYX_CV_WIDE)
    if (Wide() && n > 1) k = ReachWide(u, t, speed, 1, n - 1, may);
#endif
#if defined(__SSE2__)
    // two steps at a time, each lane the same sum in the same order as the one step below
    const __m128d half = _mm_set1_pd(0.5), rate = _mm_set1_pd(speed);
    const __m128d floor = _mm_set1_pd(-kScreenSlack);
    for (; k + 1 < n; k += 2) {
      const __m128d sum = _mm_add_pd(_mm_loadu_pd(u + k - 1), _mm_loadu_pd(u + k));
      const __m128d dt = _mm_sub_pd(_mm_loadu_pd(t + k), _mm_loadu_pd(t + k - 1));
      const __m128d reach = _mm_mul_pd(half, _mm_add_pd(sum, _mm_mul_pd(rate, dt)));
      const int bits = _mm_movemask_pd(_mm_cmpge_pd(reach, floor));
      may[k] = static_cast<uint8_t>(bits & 1);
      may[k + 1] = static_cast<uint8_t>(bits >> 1);
    }
#endif
    for (; k < n; ++k)
      may[k] = 0.5 * (u[k - 1] + u[k] + speed * (t[k] - t[k - 1])) >= -kScreenSlack;
  }
  const uint8_t* may = mayAt.data();
  int32_t begin = 0;
  for (const int32_t end : s.ends) {
    int32_t k = begin + 1;
    while (k < end) {
      const void* hit = std::memchr(may + k, 1, static_cast<size_t>(end - k));
      if (!hit) break;
      k = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - may);
      const int32_t open = k - 1;
      const void* stop = std::memchr(may + k, 0, static_cast<size_t>(end - k));
      k = stop ? static_cast<int32_t>(static_cast<const uint8_t*>(stop) - may) : end;
      out.emplace_back(open, k - 1);
    }
    if (end - begin == 1 && up[begin] >= -kScreenSlack)
      out.emplace_back(begin, begin);  // a window of one instant
    begin = end;
  }
}

// The times of a lane's windows in which a point may see the asset (Stretches), as intervals;
// null when nothing is left.
QoTList* Screened(const Lane& lane, const double* p, const double* m, QoErr& err) {
  thread_local std::vector<double> up;
  thread_local std::vector<Stretch> runs;
  Stretches(lane.screen, p, m, up, runs);
  QoTList* out = nullptr;
  for (const Stretch& r : runs) {
    if (!out) out = QoIvNewIntervals(err);
    QoIvAddInterval(out, lane.screen.times[r.first], lane.screen.times[r.second], err);
  }
  return out;
}

// Tables in the body's fixed frame that never go a light second from it: the relative states
// are then differences of the two ends' states, with no rotation of the body to look up (its
// matrices are cached for the main thread alone). Asked of every table as it comes: a table's
// address says nothing once an earlier one at the same place was freed.
bool Near(const QoTIvDynStateData* t) {
  if (t->frame != 0 || t->directionOnly) return false;
  bool near = true;
  const int32_t n = std::max(t->posCount, 1);
  for (int32_t i = 0; i < n && near; ++i) {
    const double* r = t->positions + 3 * i;
    near = r[0] * r[0] + r[1] * r[1] + r[2] * r[2] < 2.5e8 * 2.5e8;
  }
  return near;
}

// An object's state tables for a request, kept only when they have positions and are near
// tables (above); null otherwise, with nothing left to free.
QoTIvDynStateData* NearTables(const char* path, QoTIvDynStateReq& req) {
  QoErr e = 0;
  auto* t = reinterpret_cast<QoTIvDynStateData*>(
      ExecFirst(path, QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), e));
  if (t && (e || !t->positions || !Near(t))) {
    QoErr fe = 0;
    QoIvStateDataFree(t, fe);
    t = nullptr;
  }
  return t;
}

bool& QuickRegions() {
  static bool on = true;
  return on;
}

// Whether a region lane's search may refine its crossings by the quick interpolation: its one
// constraint is the area's line of sight (whose value reads the area's place and the asset's
// position alone), the asset's tables give positions near enough that the light time never
// reaches a second (the relative state is then the difference of the two places), and they
// ask for no times of their own.
bool QuickRegionLane(const Lane& lane) {
  if (!QuickRegions() || lane.constraints.size() != 1 || !lane.tables) return false;
  const QoTIvConstraint* c = lane.constraints[0];
  const QoTIvDynStateData* t = lane.tables;
  if (c->kind != QO_IV_KIND_SIGN || c->evaluator.sampled != QoAtLineOfSight || c->fromFlag ||
      t->extraCount != 0 || t->posCount < 2 || !t->posTimes)
    return false;
  for (int32_t i = 0; i < t->posCount; ++i) {
    const double* r = t->positions + 3 * static_cast<size_t>(i);
    if (!(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] < 1e8 * 1e8)) return false;
  }
  return true;
}

// kind 1: the lane of a point pass, toward the temporary point; 0: of a region pass, toward
// the temporary area target
void OpenLane(Pass& p, Lane& lane, int32_t kind) {
  QoTCvDefinition* d = p.d;
  const char* target = kind ? d->tempPointPath : d->tempAreaPath;
  if (!p.workers || !target || !lane.availability || !lane.cache ||
      !PlainVehicle(lane.path.c_str()))
    return;
  if (lane.idle) {
    lane.worker = true;
    return;
  }
  QoTList*& cache = *lane.cache;
  QoErr e = 0;
  if (!cache) {
    cache = QoIvBuildConstraintList(lane.path.c_str(), target, e);
    if (e) {
      // the main road asks again and reports the failure
      QoUtListDelete(cache, e);
      cache = nullptr;
      return;
    }
  }
  uint32_t fs = 0, ts = 0;
  for (int32_t i = 0; cache && i < cache->count; ++i) {
    auto* c = static_cast<const QoTIvConstraint*>(cache->entries[i]);
    if (!PureEvaluator(c)) return;
    (c->fromFlag ? fs : ts) |= c->statesNeeded;
    lane.constraints.push_back(c);
  }
  QoIvWidenStageStates(fs, ts);  // as the stage widens what each end gives
  QoErr ge = 0;
  QoTIvDynStateReq req{static_cast<int32_t>(fs), const_cast<QoTList*>(lane.availability),
                       QoUtGetInstData(target, ge), 0, 0.0};
  lane.tables = NearTables(lane.path.c_str(), req);
  if (!lane.tables) return;
  lane.toStates = ts;
  lane.worker = true;
  if (!kind) {
    lane.quickRegion = QuickRegionLane(lane);
    return;
  }
  // the screen itself is made on the workers (MakeScreen), one lane each
  for (size_t k = 0; k < lane.constraints.size(); ++k) {
    const QoTIvConstraint* c = lane.constraints[k];
    if (c->kind == QO_IV_KIND_SIGN && c->evaluator.sampled == QoFaLineOfSight && !c->fromFlag &&
        c->prepare == QoFaConstraintPrepare) {
      lane.horizon = static_cast<int32_t>(k);
      break;
    }
  }
  lane.sampled = lane.horizon == 0 && lane.constraints.size() == 1 && lane.tables->extraCount == 0;
}

// What a lane's searches read and its answers do not: its screen (but the counts of its
// samples) and its tables, freed once its last search has run.
void ReleaseLane(Lane& lane) {
  QoErr e = 0;
  for (std::vector<double>* v :
       {&lane.screen.times, &lane.screen.x, &lane.screen.y, &lane.screen.z})
    std::vector<double>().swap(*v);
  std::vector<int32_t>().swap(lane.screen.ends);
  if (lane.tables) QoIvStateDataFree(lane.tables, e);
  lane.tables = nullptr;
}

void CloseLane(Lane& lane) {
  QoErr e = 0;
  if (lane.tables) QoIvStateDataFree(lane.tables, e);
  lane.tables = nullptr;
  QoUtListDelete(lane.restriction, e);
  lane.restriction = nullptr;
  QoUtListDelete(lane.ownCache, e);
  lane.ownCache = nullptr;
}

// The lanes of one asset, consecutive in the pass's lanes: one for an asset of its own, one a
// search for an asset made of members. Its lanes search on the workers only all together.
struct Group {
  QoTCvAsset* asset = nullptr;
  int32_t first = 0, count = 0;
  bool worker = false;
  bool members = false;  // the intervals are merged in member order, as the asset's own answer is
};

void CountLanes(int32_t which) {
  QoTCvLaneCount& c = QoCvLaneCounts();
  (which == 0 ? c.mainRoad : which == 1 ? c.worker : c.member) += 1;
}

// Opens the lanes of an asset for a pass of the kind (as OpenLane): an asset made of members
// is asked for its searches and gets a lane for each.
void OpenGroup(Pass& p, QoTCvAsset* a, int32_t kind, std::vector<Lane>& lanes,
               std::vector<Group>& groups) {
  QoTCvDefinition* d = p.d;
  const char* target = kind ? d->tempPointPath : d->tempAreaPath;
  Group g;
  g.asset = a;
  g.first = static_cast<int32_t>(lanes.size());
  g.members = a->subAssets != nullptr;
  if (!a->subAssets && a->currentPath && PlainVehicle(a->currentPath)) {
    Lane lane;
    lane.asset = a;
    lane.object = a->object;
    lane.path = a->currentPath ? a->currentPath : "";
    lane.availability = a->availability;
    lane.cache = kind ? &a->pointCache : &a->regionCache;
    lanes.push_back(std::move(lane));
    OpenLane(p, lanes.back(), kind);
    g.count = 1;
    g.worker = lanes.back().worker;
  } else if (p.workers && target && a->currentPath && a->availability) {
    QoTCvComputeRequest req{target, 1, 1, 1, a->availability, kind, nullptr, a->subAssets};
    QoErr e = 0;
    auto* plan = reinterpret_cast<QoTList*>(
        ExecFirst(a->currentPath, QO_LOCAL, "CoverageSearches", reinterpret_cast<QoWord>(&req), e));
    g.worker = plan && !e && plan->count > 0;
    for (int32_t i = 0; g.worker && i < plan->count; ++i) {
      auto* s = static_cast<QoTCvMemberSearch*>(plan->entries[i]);
      Lane lane;
      lane.asset = a;
      lane.object = s->object;
      lane.member = s->member != 0;
      lane.path = PathOf(s->object);
      lane.restriction = s->restriction;
      s->restriction = nullptr;
      lane.availability = lane.restriction;
      // no times of its own (a member the region's pass never saw): as an asset of its own,
      // it is not searched
      lane.idle = !lane.restriction || lane.restriction->count == 0;
      if (!lane.restriction) lane.availability = a->availability;
      lanes.push_back(std::move(lane));
      Lane& l = lanes.back();
      l.cache = s->entry    ? (kind ? &s->entry->pointCache : &s->entry->regionCache)
                : s->member ? &l.ownCache
                            : (kind ? &a->pointCache : &a->regionCache);
      OpenLane(p, l, kind);
      g.worker = g.worker && l.worker;
      ++g.count;
    }
    QoErr fe = 0;
    QoUtListDelete(plan, fe);
  }
  CountLanes(g.worker ? 1 : 0);
  for (int32_t k = g.first; g.worker && k < g.first + g.count; ++k)
    if (lanes[k].member) CountLanes(2);
  groups.push_back(g);
}

// Whether every search of the group may run on the workers toward the target's tables.
bool GroupRuns(const Group& g, const std::vector<Lane>& lanes, const QoTIvDynStateData* target) {
  if (!g.worker || !target) return false;
  for (int32_t k = g.first; k < g.first + g.count; ++k) {
    const Lane& lane = lanes[k];
    if (!lane.idle && (!lane.tables || target->centralBody != lane.tables->centralBody))
      return false;
  }
  return true;
}

// An access's start and stop.
using Span = std::pair<double, double>;

// One point and one worker lane: the point's prepared constraint data (made on the main
// thread where the temporary object stands at the point) and the search's answer.
struct Job {
  int32_t point = 0;
  int32_t group = 0;
  int32_t lane = 0;
  QoTIvDynStateData* target = nullptr;  // the point's tables, shared by its jobs
  std::vector<void*> prepared;
  QoTList* result = nullptr;
  std::vector<Span> found;  // a sampled search's answer, in time order
  QoErr err = 0;
  bool sampled = false;   // searched on the lane's screen samples (HorizonSearch)
  bool quick = false;     // a region's search whose crossings were refined quickly (RegionSearch)
  bool borrowed = false;  // its prepared data is another job's of the same point
};

// Each constraint's prepared data for the job's pair, in the lane's order. A sampled lane's
// line of sight depends on the point alone and is only read: the point's jobs share one, made
// by the first of them (*shared).
void Prepare(Job& j, const Lane& lane, QoWord targetData, void** shared) {
  if (lane.sampled && shared) {
    if (!*shared) {
      QoErr pe = 0;
      *shared = lane.constraints[0]->prepare(targetData, lane.object, pe);
    } else {
      j.borrowed = true;
    }
    j.prepared.assign(1, *shared);
    return;
  }
  j.prepared.assign(lane.constraints.size(), nullptr);
  for (size_t c = 0; c < lane.constraints.size(); ++c) {
    const QoTIvConstraint* con = lane.constraints[c];
    if (!con->prepare) continue;
    QoErr pe = 0;
    j.prepared[c] = con->fromFlag ? con->prepare(lane.object, targetData, pe)
                                  : con->prepare(targetData, lane.object, pe);
  }
}

void FreePrepared(Job& j, const Lane& lane) {
  QoErr e = 0;
  if (j.borrowed) j.prepared.clear();
  for (size_t k = 0; k < j.prepared.size(); ++k) {
    if (!j.prepared[k]) continue;
    const QoTIvConstraint* c = lane.constraints[k];
    if (c->cleanup)
      c->cleanup(j.prepared[k], e);
    else
      QoMMemFree(j.prepared[k], e);
  }
  j.prepared.clear();
}

// The line of sight's value at a time for the refinement of a crossing: the asset's position
// from the window of its table the interpolation reads, by the Lagrange form of the same
// polynomial with each sample's constant factor kept while the window stays, less the point's,
// the sine of the elevation. A time the interpolation would not interpolate at goes the evaluator's
// road.
struct QuickHorizon {
  const QoTIvDynStateData* tables = nullptr;
  const double* point = nullptr;
  const double* frame = nullptr;  // rows north, east, down
  QoTIvEvalArgs* args = nullptr;
  int32_t hint = -1, first = -1, used = -1;  // the sample interval and the window of the last time
  static constexpr int32_t kMost = 16;
  double weights[kMost];
  // the distances between the window's samples the weights were made of (den[j * n + i] =
  // a[j] - a[i]): a table of a regular step gives the same in every window, and so the same
  // weights, which are kept from one crossing to the next
  double den[kMost * kMost];
  int32_t denNodes = 0;
};

// The window's weights of the samples from a (n of them): each the inverse of the product of
// its distances to the others, those of the last window when its distances are the same.
void Factors(QuickHorizon& q, const double* a, int32_t n) {
  double den[QuickHorizon::kMost * QuickHorizon::kMost];
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) den[j * n + i] = a[j] - a[i];
  const size_t bytes = sizeof(double) * static_cast<size_t>(n * n);
  if (q.denNodes == n && std::memcmp(den, q.den, bytes) == 0) return;
  for (int32_t j = 0; j < n; ++j) {
    double w = 1.0;
    for (int32_t i = 0; i < n; ++i)
      if (i != j) w *= den[j * n + i];
    q.weights[j] = 1.0 / w;
  }
  std::memcpy(q.den, den, bytes);
  q.denNodes = n;
}

// A guess at the sample interval of a table that holds a time, for the window's lookup to
// check (it searches from there when the guess is wrong): from the table's mean step, moved a
// few samples toward the time. Crossings are refined far apart, so the last one's interval
// says little.
int32_t NearSample(const double* times, int32_t count, double time) {
  if (count < 3) return 0;
  const double span = times[count - 1] - times[0];
  const double at = span > 0 ? (time - times[0]) / span * (count - 1) : 0.0;
  int32_t k = at > 0 ? static_cast<int32_t>(std::min(at, static_cast<double>(count - 2))) : 0;
  for (int32_t step = 0; step < 4 && k + 2 < count && times[k + 1] <= time; ++step) ++k;
  for (int32_t step = 0; step < 4 && k > 0 && times[k] > time; ++step) --k;
  return k;
}

double QuickHorizonAt(double time, void* data) {
  auto& q = *static_cast<QuickHorizon*>(data);
  const QoTIvDynStateData* t = q.tables;
  int32_t first = q.first, used = q.used;
  // a time strictly inside the last one's sample interval reads the same window
  const double* times = t->posTimes;
  if (!(q.hint >= 0 && q.hint + 1 < t->posCount && times[q.hint] < time &&
        time < times[q.hint + 1])) {
    bool copy = true;
    q.hint = QoAsPosVelWindow(time, times, t->posCount, NearSample(times, t->posCount, time),
                              t->order, &first, &used, &copy);
    if (copy || used < 1 || used >= QuickHorizon::kMost) {
      q.hint = -1;
      return QoIvEvalAtTime(time, q.args);
    }
  }
  const double* a = t->posTimes + first;
  const int32_t n = used + 1;
  if (first != q.first || used != q.used) Factors(q, a, n);
  q.first = first, q.used = used;
  // each weight the product of the other samples' distances, from the products before and
  // after it: no division
  double d[QuickHorizon::kMost], after[QuickHorizon::kMost + 1];
  for (int32_t j = 0; j < n; ++j) d[j] = time - a[j];
  after[n] = 1.0;
  for (int32_t j = n - 1; j >= 0; --j) after[j] = after[j + 1] * d[j];
  if (after[0] == 0) return QoIvEvalAtTime(time, q.args);
  const double* pos = t->positions + 3 * static_cast<size_t>(first);
  double r[3] = {0, 0, 0}, before = 1.0;
  for (int32_t j = 0; j < n; ++j) {
    const double l = q.weights[j] * before * after[j + 1];
    before *= d[j];
    r[0] += l * pos[3 * j];
    r[1] += l * pos[3 * j + 1];
    r[2] += l * pos[3 * j + 2];
  }
  const double* p = q.point;
  const double* m = q.frame;
  const double dx = r[0] - p[0], dy = r[1] - p[1], dz = r[2] - p[2];
  const double rho = std::sqrt(dx * dx + dy * dy + dz * dz);
  return rho == 0 ? 1e-12 : -(m[6] * dx + m[7] * dy + m[8] * dz) / rho;
}

// The sine of the elevation of the asset at the screen samples first to last, from its height
// over the point's plane (up): the evaluator's own sum, the asset's place less the point's and
// its range, with the point at the asset's place taken as just above the horizon.
void Elevations(const Screen& s, const double* p, const double* up, int32_t first, int32_t last,
                double* value) {
  int32_t k = first;
#if defined(PYX_CV_WIDE)
  if (Wide()) k = ElevationsWide(s.x.data(), s.y.data(), s.z.data(), p, up, first, last, value);
#endif
#if defined(__SSE2__)
  // two samples at a time, each lane the same sum in the same order as Screen::From
  const __m128d p0 = _mm_set1_pd(p[0]), p1 = _mm_set1_pd(p[1]), p2 = _mm_set1_pd(p[2]);
  const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), tiny = _mm_set1_pd(1e-12);
  for (; k < last; k += 2) {
    const __m128d dx = _mm_sub_pd(p0, _mm_loadu_pd(&s.x[k]));
    const __m128d dy = _mm_sub_pd(p1, _mm_loadu_pd(&s.y[k]));
    const __m128d dz = _mm_sub_pd(p2, _mm_loadu_pd(&s.z[k]));
    const __m128d rho = _mm_sqrt_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz)));
    const __m128d atPoint = _mm_cmpeq_pd(rho, zero);
    const __m128d sine = _mm_div_pd(
        _mm_loadu_pd(up + k), _mm_or_pd(_mm_and_pd(atPoint, one), _mm_andnot_pd(atPoint, rho)));
    _mm_storeu_pd(value + k, _mm_or_pd(_mm_and_pd(atPoint, tiny), _mm_andnot_pd(atPoint, sine)));
  }
#endif
  for (; k <= last; ++k) {
    const double rho = s.From(static_cast<size_t>(k), p);
    value[k] = rho == 0 ? 1e-12 : up[k] / rho;
  }
}

// The worker's two scratch records lent the lane's tables (from, the asset) and the job's
// (to, the target), their caches cleared; and the arguments of the lane's one constraint
// between them.
QoTIvEvalArgs LendEnds(const Lane& lane, const Job& j, QoWord targetData, QoTIvObjState* scratch) {
  QoTIvObjState* from = scratch;
  QoTIvObjState* to = scratch + 1;
  from->data = lane.object;
  to->data = targetData;
  from->stateData = lane.tables;
  to->stateData = j.target;
  from->path = to->path = nullptr;
  QoErr e = 0;
  for (QoTIvObjState* r : {from, to}) QoIvStateCacheClear(&r->cache, e);
  const QoTIvConstraint* c = lane.constraints[0];
  QoTIvEvalArgs args{};
  args.own = c->fromFlag ? from : to;
  args.other = c->fromFlag ? to : from;
  args.ownData = c->fromFlag ? lane.object : targetData;
  args.otherData = c->fromFlag ? targetData : lane.object;
  args.value = c->value;
  args.prepared = j.prepared[0];
  args.fromFlag = c->fromFlag;
  return args;
}

// The search of a lane whose one constraint is the point's line of sight: its value (the sine
// of the elevation) at the lane's screen samples of every stretch the screen leaves, and each
// crossing between them found and refined on the tables as the search's own grid would have it.
// The samples are the same for every point, so the asset is never interpolated for a point
// until a crossing is refined.
void HorizonSearch(Job& j, const Lane& lane, QoWord targetData, const double* m,
                   QoTIvObjState* scratch) {
  const Screen& s = lane.screen;
  const double* p = j.target->positions;
  thread_local std::vector<double> up, value;
  thread_local std::vector<Stretch> runs;
  thread_local std::vector<Span> spans;
  Stretches(s, p, m, up, runs);
  QoErr e = 0;
  std::vector<Span>& out = j.found;
  out.clear();
  if (runs.empty()) return;
  const QoTIvConstraint* c = lane.constraints[0];
  QoTIvObjState* from = scratch;
  QoTIvObjState* to = scratch + 1;
  QoTIvEvalArgs args = LendEnds(lane, j, targetData, scratch);
  QuickHorizon quick;
  quick.tables = lane.tables;
  quick.point = p;
  quick.frame = m;
  quick.args = &args;
  value.resize(up.size());
  for (const Stretch& r : runs) {
    if (r.second <= r.first) continue;  // an instant holds no access
    Elevations(s, p, up.data(), r.first, r.second, value.data());
    QoErr se = 0;
    const double* at = &s.times[r.first];
    const double* values = &value[r.first];
    const int32_t n = r.second - r.first + 1;
    bool tied = false;
    if (QoIvSignSpans(at, values, n, c->evaluator.sampled, &args, QuickHorizonAt, &quick, spans,
                      se))
      for (size_t i = 1; i < spans.size(); ++i) tied = tied || spans[i].first == spans[i - 1].first;
    if (tied) {
      // spans of one start: in the order the search's sorted list gives them
      QoTList* held = QoIvSignCrossingsBy(at, values, n, c->evaluator.sampled, &args,
                                          QuickHorizonAt, &quick, se);
      spans.clear();
      for (int32_t i = 0; !se && held && i < held->count; ++i) {
        auto* iv = static_cast<const QoTUtInterval*>(held->entries[i]);
        spans.emplace_back(iv->start, iv->stop);
      }
      QoUtListDelete(held, e);
    }
    for (size_t i = 0; !se && i < spans.size(); ++i) {
      const auto [start, stop] = spans[i];
      if (!(stop > start)) continue;
      // stretches of two windows that meet are one stretch of access
      if (!out.empty() && start <= out.back().second)
        out.back().second = std::max(out.back().second, stop);
      else
        out.emplace_back(start, stop);
    }
    if (se) {
      j.err = se;
      break;
    }
  }
  from->stateData = to->stateData = nullptr;
}

// The area's line of sight at a time for the refinement of a region's crossing: the asset's
// position by the quick interpolation, the very one the state tables give, and the relative
// place and value the search's own evaluation makes of it. A time the quick interpolation does
// not answer goes the search's road.
struct QuickRegion {
  const QoTIvDynStateData* tables = nullptr;  // the asset's
  QoTIvEvalArgs* args = nullptr;
  QoTAsPosVelQuick quick{};
};

double QuickRegionAt(double time, void* data) {
  auto& q = *static_cast<QuickRegion*>(data);
  if (QoIvEvalStatus()) return QoIvEvalAtTime(time, q.args);
  const QoTIvDynStateData* t = q.tables;
  double r[3];
  if (!QoAsPosVelQuickPosition(q.quick, time, t->posTimes, t->positions, t->posCount, t->order, r))
    return QoIvEvalAtTime(time, q.args);
  QoTIvStateCache& own = q.args->own->cache;
  for (int k = 0; k < 3; ++k) own.relPosition[k] = r[k] - own.position[k];
  return QoAtLineOfSight(time, q.args);
}

// Drops empty intervals and joins those that touch, as the search leaves its answer.
void Tidied(QoTList* list, QoErr& err) {
  std::vector<Span> kept;
  for (int32_t i = 0; list && i < list->count; ++i) {
    const QoTUtInterval* p = QoIvIntervalAt(list, i);
    if (!kept.empty() && p->start <= kept.back().second)
      kept.back().second = std::max(kept.back().second, p->stop);
    else if (p->stop > p->start)
      kept.emplace_back(p->start, p->stop);
  }
  if (list && static_cast<size_t>(list->count) == kept.size()) return;
  QoErr e = 0;
  QoUtListClear(list, e);
  for (const Span& k : kept) QoIvAddInterval(list, k.first, k.second, err);
}

// The search of a quick region lane (QuickRegionLane) on the lent tables, as QoIvSearchLent
// makes it: the same grid from the tables, the line of sight's values on it and its crossings
// found and refined as the search's own, each refinement's states by the quick interpolation.
// Null where anything is not that plain case (the tables fall short, a grid point outside
// the windows, a failed refinement): the caller then runs the search's own road, which
// answers or fails as it will.
QoTList* RegionSearch(const Lane& lane, const Job& j, QoWord targetData, QoTIvObjState* scratch) {
  const QoTIvConstraint* c = lane.constraints[0];
  const QoTIvDynStateData* to = j.target;
  if (to->posCount != 1 || to->extraCount != 0 || to->directionOnly ||
      to->centralBody != lane.tables->centralBody || to->frame != lane.tables->frame)
    return nullptr;
  QoTIvObjState* from = scratch;
  QoTIvObjState* at = scratch + 1;  // the area's (the constraint's own end)
  QoTIvEvalArgs args = LendEnds(lane, j, targetData, scratch);
  QoErr e = 0;
  // the stage the search binds: the constraint's states on the area's end, widened to both
  QoTIvStage st{};
  st.step = std::min(0.51, c->step);
  st.toStates = c->statesNeeded;
  QoIvWidenStageStates(st.fromStates, st.toStates);
  QoTList* working = QoIvCopyIntervals(lane.availability, e);
  QoTList* result = QoIvNewIntervals(e);
  QoTList* pieces = QoIvNewIntervals(e);
  bool plain = working && result && pieces && working->count > 0 && !e;
  if (plain) {
    QoErr te = 0;
    QoIvBuildStateTables(working, &st, from, at, te);
    plain = te == 0 && from->gridTimes && from->gridCount > 0;
  }
  thread_local std::vector<double> values;
  QuickRegion quick;
  quick.tables = lane.tables;
  quick.args = &args;
  if (plain) {
    // the area stands still: its place is its one state
    std::memcpy(at->cache.position, to->positions, sizeof at->cache.position);
    values.resize(static_cast<size_t>(from->gridCount));
  }
  const double* times = plain ? from->gridTimes : nullptr;
  const int32_t n = plain ? from->gridCount : 0;
  for (int32_t w = 0; plain && w < working->count; ++w) {
    const QoTUtInterval* iv = QoIvIntervalAt(working, w);
    const auto i0 = static_cast<int32_t>(std::lower_bound(times, times + n, iv->start) - times);
    const auto i1 = static_cast<int32_t>(std::upper_bound(times, times + n, iv->stop) - times) - 1;
    if (i0 > i1) {
      plain = false;
      break;
    }
    for (int32_t k = i0; k <= i1; ++k) {
      std::memcpy(at->cache.relPosition, at->relPositions + 3 * static_cast<size_t>(k),
                  sizeof at->cache.relPosition);
      values[k] = c->evaluator.sampled(times[k], &args);
    }
    QoUtListClear(pieces, e);
    QoIvAddInterval(pieces, iv->start, iv->stop, e);
    QoErr se = 0;
    QoTList* held = QoIvSignCrossingsBy(times + i0, values.data() + i0, i1 - i0 + 1,
                                        c->evaluator.sampled, &args, QuickRegionAt, &quick, se);
    if (se || !held) {
      QoUtListDelete(held, e);
      plain = false;
      break;
    }
    QoUtIntervalListIntersect(pieces, held, pieces, e);
    QoUtListDelete(held, e);
    for (int32_t k = 0; k < pieces->count; ++k) {
      const QoTUtInterval* p = QoIvIntervalAt(pieces, k);
      if (p->stop > p->start) QoIvAddInterval(result, p->start, p->stop, e);
    }
  }
  if (plain) Tidied(result, e);
  QoUtListDelete(pieces, e);
  QoUtListDelete(working, e);
  from->stateData = at->stateData = nullptr;
  if (!plain || e) {
    QoUtListDelete(result, e);
    return nullptr;
  }
  return result;
}

// The worker's part: the search on private copies of the constraints, over the times the
// lane's screen leaves (none: no access).
void RunJob(Job& j, const Lane& lane, QoWord targetData, QoTIvObjState* scratch) {
  QoErr e = 0;
  if (lane.quickRegion && j.target && j.prepared.size() == 1) {
    j.result = RegionSearch(lane, j, targetData, scratch);
    j.quick = j.result != nullptr;
    if (j.quick) return;
  }
  QoTList* screened = nullptr;
  if (lane.horizon >= 0 && j.target && j.target->posCount == 1 && j.prepared[lane.horizon]) {
    const auto* prep = static_cast<const QoTFaConstraintData*>(j.prepared[lane.horizon]);
    if (lane.sampled && j.target->extraCount == 0) {
      j.sampled = true;
      HorizonSearch(j, lane, targetData, prep->localFrame, scratch);
      return;
    }
    screened = Screened(lane, j.target->positions, prep->localFrame, e);
    if (e) {
      QoErr f = 0;
      QoUtListDelete(screened, f);
      j.err = e;
      return;
    }
    if (!screened) return;  // never above the point's horizon
  }
  QoTList* copy = QoUtListCreate(QoIvConstraintFree, nullptr, QO_LIST_APPEND, e);
  for (size_t k = 0; copy && !e && k < lane.constraints.size(); ++k) {
    QoTIvConstraint* c = QoIvConstraintCopy(lane.constraints[k], e);
    if (!c) break;
    c->prepared = j.prepared[k];
    QoUtListAddEntry(c, copy, e);
  }
  if (!copy || e) {
    QoErr f = 0;
    for (int32_t k = 0; copy && k < copy->count; ++k)
      static_cast<QoTIvConstraint*>(copy->entries[k])->prepared = nullptr;
    QoUtListDelete(copy, f);
    QoUtListDelete(screened, f);
    j.err = e ? e : QO_ERR_NO_MEMORY;
    return;
  }
  const QoTIvLentEnds ends{lane.object, targetData, lane.tables, j.target};
  j.result = QoIvSearchLent(screened ? screened : lane.availability, copy, 1, &ends, scratch,
                            scratch + 1, j.err);
  QoErr f = 0;
  QoUtListDelete(screened, f);
}

// The lanes of a region pass, by selected asset in asset order: the worker lanes search each
// region on the workers over tables made once for the pass, the others ask their asset.
struct RegionLanes {
  std::vector<Lane> lanes;
  std::vector<Group> groups;
  bool any = false;  // some group searches on the workers
};

RegionLanes* OpenRegionLanes(Pass& p, bool levelZero) {
  auto* out = new RegionLanes;
  QoTCvDefinition* d = p.d;
  for (int32_t k = 0; d->assets && k < d->assets->count; ++k) {
    auto* a = static_cast<QoTCvAsset*>(d->assets->entries[k]);
    if (!Selected(a, p.required) || !Considers(a, levelZero)) continue;
    OpenGroup(p, a, 0, out->lanes, out->groups);
    out->any = out->any || out->groups.back().worker;
  }
  return out;
}

void CloseRegionLanes(RegionLanes* lanes) {
  if (!lanes) return;
  for (Lane& lane : lanes->lanes) CloseLane(lane);
  delete lanes;
}

// Where a thread taking answers puts its intervals: each made as QoCvAddAccess makes it
// (closed, the owner in extra). Without a pool they are allocated one by one, to be freed with
// the list; with one they live in the pool, in lists that do not own them (views), until the
// thread takes its next item.
struct Intervals {
  // fixed blocks, so that an interval handed out never moves
  std::vector<std::unique_ptr<QoTUtInterval[]>> blocks;
  size_t used = 0;
  static constexpr size_t kBlock = 512;
  QoTUtInterval* Next() {
    if (used == blocks.size() * kBlock) blocks.emplace_back(new QoTUtInterval[kBlock]);
    QoTUtInterval* iv = &blocks[used / kBlock][used % kBlock];
    ++used;
    return iv;
  }
};

void FreeMerged(void* element, QoErr& err) { QoMMemFree(element, err); }

void AddTo(Intervals* pool, QoTList** list, double start, double stop, QoWord owner, QoErr& e) {
  if (!pool) return QoCvAddAccess(list, start, stop, owner, e);
  if (!*list && !(*list = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_SORTED, e)))
    return;
  QoTUtInterval* iv = pool->Next();
  *iv = QoTUtInterval{start, stop, QO_INTERVAL_CLOSED, reinterpret_cast<void*>(owner)};
  QoUtListAddEntry(iv, *list, e);
}

// The worker searches' answers of one group at one item, added to the item's accesses as the
// asset's own answer would be: a member's intervals, merged in member order, carry the member.
// Moves next past the group's jobs; false when one of its searches failed, which the caller
// reports for the asset. Reads only the jobs and lanes and writes only the item's list (and
// the pool, when given): a worker may take an item while others take theirs.
bool TakeAnswers(const std::vector<Job>& jobs, size_t& next, const std::vector<Lane>& lanes,
                 const Group& g, QoTList** accesses, Intervals* pool) {
  const int32_t point = jobs[next].point, group = jobs[next].group;
  QoErr e = 0;
  // the merge list's own intervals are freed as plain blocks: they never reach the store,
  // which is the main thread's
  QoTList* merged = g.members && !pool
                        ? QoUtListCreate(FreeMerged, QoUtIntervalCompare, QO_LIST_SORTED, e)
                        : nullptr;
  bool ok = true;
  for (; next < jobs.size() && jobs[next].point == point && jobs[next].group == group; ++next) {
    const Job& j = jobs[next];
    ok = ok && !j.err;
    if (!ok) continue;
    const Lane& lane = lanes[j.lane];
    const QoWord owner = lane.member ? lane.object : g.asset->object;
    for (int32_t i = 0; j.result && i < j.result->count; ++i) {
      auto* iv = static_cast<const QoTUtInterval*>(j.result->entries[i]);
      AddTo(pool, g.members ? &merged : accesses, iv->start, iv->stop, owner, e);
    }
    for (const Span& f : j.found)
      AddTo(pool, g.members ? &merged : accesses, f.first, f.second, owner, e);
  }
  for (int32_t i = 0; ok && merged && i < merged->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(merged->entries[i]);
    AddTo(pool, accesses, iv->start, iv->stop, reinterpret_cast<QoWord>(iv->extra), e);
  }
  QoUtListDelete(merged, e);
  return ok;
}

QoErr TakeGroup(const std::vector<Job>& jobs, size_t& next, const std::vector<Lane>& lanes,
                const Group& g, QoTList** accesses) {
  return TakeAnswers(jobs, next, lanes, g, accesses, nullptr) ? 0 : ComputeFailed(g.asset);
}

// The jobs of one group at one item, in its lanes' order (idle lanes have none).
void AddJobs(std::vector<Job>& jobs, const std::vector<Lane>& lanes, const Group& g, int32_t group,
             int32_t point, QoTIvDynStateData* target, QoWord targetData, void** shared = nullptr) {
  for (int32_t k = g.first; k < g.first + g.count; ++k) {
    if (lanes[k].idle) continue;
    jobs.emplace_back();
    Job& j = jobs.back();
    j.point = point;
    j.group = group;
    j.lane = k;
    j.target = target;
    Prepare(j, lanes[k], targetData, shared);
  }
}

// The accesses of every selected asset to the region the temporary area target stands on, in
// asset order whatever thread found them.
QoErr AskRegion(Pass& p, RegionLanes* lanes, QoTCvRegion* r) {
  QoTCvDefinition* d = p.d;
  QoErr ge = 0;
  const QoWord targetData = QoUtGetInstData(d->tempAreaPath, ge);
  QoTIvDynStateData* target = nullptr;
  if (lanes->any) {
    uint32_t toStates = 0;
    for (const Lane& lane : lanes->lanes)
      if (lane.worker) toStates |= lane.toStates;
    QoTIvDynStateReq req{static_cast<int32_t>(toStates), nullptr, 0, 0, 0.0};
    target = NearTables(d->tempAreaPath, req);
  }
  std::vector<Job> jobs;
  std::vector<char> runs(lanes->groups.size(), 0);
  for (size_t k = 0; target && k < lanes->groups.size(); ++k) {
    const Group& g = lanes->groups[k];
    if (!GroupRuns(g, lanes->lanes, target)) continue;
    runs[k] = 1;
    AddJobs(jobs, lanes->lanes, g, static_cast<int32_t>(k), 0, target, targetData);
  }
  if (p.workers)
    p.workers->Run(static_cast<int32_t>(jobs.size()), [&](int32_t j, int32_t w) {
      RunJob(jobs[j], lanes->lanes[jobs[j].lane], targetData, &(*p.scratch)[2 * w]);
    });
  for (const Job& j : jobs) QoCvLaneCounts().quickRegions += j.quick ? 1 : 0;
  QoErr result = 0;
  size_t next = 0;
  for (size_t k = 0; k < lanes->groups.size() && !result; ++k) {
    const Group& g = lanes->groups[k];
    if (!runs[k]) {
      result = AskAsset(p, g.asset, d->tempAreaPath, 0, &r->accesses);
      continue;
    }
    if (next < jobs.size() && jobs[next].group == static_cast<int32_t>(k))
      result = TakeGroup(jobs, next, lanes->lanes, g, &r->accesses);
  }
  QoErr e = 0;
  for (Job& j : jobs) {
    FreePrepared(j, lanes->lanes[j.lane]);
    QoUtListDelete(j.result, e);
  }
  if (target) QoIvStateDataFree(target, e);
  return result;
}

// The tables over the level's whole interval of the objects the point passes may search on
// the workers (plain assets and the members of the others): asked once per object here, their
// samples' bound on the speed found on the workers. The lanes take their windows' samples from
// them (FromDay), at the same times whatever the windows.
void DayScreens(Pass& p, double start, double stop) {
  QoTCvDefinition* d = p.d;
  if (!p.workers || !d->tempPointPath || !((stop - start) / kScreenStep < kMostDaySamples)) return;
  QoErr e = 0;
  QoTList* whole = QoCvNewAccessList(e);
  QoCvAddAccess(&whole, start, stop, 0, e);
  QoErr ge = 0;
  const QoWord pointData = QoUtGetInstData(d->tempPointPath, ge);
  std::vector<std::pair<QoWord, QoTIvDynStateData*>> asked;
  auto ask = [&](QoWord object, const std::string& path) {
    if (p.days.count(object) || path.empty() || !PlainVehicle(path.c_str())) return;
    for (const auto& a : asked)
      if (a.first == object) return;
    QoTIvDynStateReq req{QO_IV_STATE_POS, whole, pointData, 0, 0.0};
    if (QoTIvDynStateData* t = NearTables(path.c_str(), req)) asked.emplace_back(object, t);
  };
  for (int32_t k = 0; whole && d->assets && k < d->assets->count; ++k) {
    auto* a = static_cast<QoTCvAsset*>(d->assets->entries[k]);
    if (!Selected(a, p.required)) continue;
    if (!a->subAssets) ask(a->object, a->currentPath ? a->currentPath : "");
    for (int32_t j = 0; a->subAssets && j < a->subAssets->count; ++j) {
      auto* sub = static_cast<QoTCvAsset*>(a->subAssets->entries[j]);
      ask(sub->object, PathOf(sub->object));
    }
  }
  std::vector<DayTables> days(asked.size());
  p.workers->Run(static_cast<int32_t>(asked.size()),
                 [&](int32_t k, int32_t) { DaySamples(asked[k].second, start, stop, days[k]); });
  for (size_t k = 0; k < asked.size(); ++k) {
    if (days[k].tables)
      p.days[asked[k].first] = std::move(days[k]);
    else
      QoIvStateDataFree(asked[k].second, ge);
  }
  QoUtListDelete(whole, e);
}

// The jobs of one point, [first, end) of the pass's, taken together on one worker; failed: the
// group whose search failed, the first in the point's order, else -1.
struct Taking {
  int32_t item = 0;
  size_t first = 0, end = 0;
  int32_t failed = -1;
  bool fresh = false;  // the point had no list: its answers are `count` from `at` of its worker's
  int32_t worker = 0;
  size_t at = 0, count = 0;
  // a fresh point's store, encoded on its worker from the intervals it was taken into, when the
  // point is to be stored at once
  bool encoded = false;
  std::vector<uint8_t> store;
};

// A point's answers taken on a worker into a list of its own, laid out in one run as the
// store keeps them: the list QoCvPackAccesses would leave of them.
QoTList* HandOver(const QoTUtInterval* held, size_t count, QoErr& err) {
  if (count == 0) return QoCvNewAccessList(err);
  QoTList* list = QoCvNewPackedAccessList(static_cast<int32_t>(count), err);
  for (int32_t i = 0; list && i < list->count; ++i)
    *static_cast<QoTUtInterval*>(list->entries[i]) = held[i];
  return list;
}

QoErr PointItems(Pass& p, QoTCvRegion* region, QoTList* items, int32_t L) {
  QoTCvDefinition* d = p.d;
  std::vector<Lane> lanes;
  std::vector<Group> groups;
  uint32_t toStates = 0;
  for (int32_t k = 0; d->assets && k < d->assets->count; ++k) {
    auto* a = static_cast<QoTCvAsset*>(d->assets->entries[k]);
    if (!Selected(a, p.required) || !Considers(a, false)) continue;
    OpenGroup(p, a, 1, lanes, groups);
    if (groups.back().worker)
      for (int32_t j = groups.back().first; j < groups.back().first + groups.back().count; ++j)
        toStates |= lanes[j].toStates;
  }
  // a lane's screen is made on the worker that runs its first job (it reads only its own
  // lane's tables), and the screen and tables go when its last job has run: the jobs run lane
  // after lane, so that few lanes hold theirs at once
  std::vector<std::once_flag> screened(lanes.size());
  const auto makeScreen = [&p](Lane& lane) {
    if (!p.workers || lane.horizon < 0) return;
    const auto day = p.days.find(lane.object);
    const bool made = day != p.days.end()
                          ? FromDay(day->second, lane.tables, lane.availability, lane.screen)
                          : MakeScreen(lane.tables, lane.availability, lane.screen);
    if (!made) lane.horizon = -1;
  };
  QoErr ge = 0;
  const QoWord targetData = QoUtGetInstData(d->tempPointPath, ge);
  std::vector<Job> jobs;
  std::vector<QoTIvDynStateData*> targets;
  QoErr result = 0;
  int32_t searched = 0;
  for (int32_t i = 0; items && i < items->count; ++i)
    searched += (static_cast<QoTCvPoint*>(items->entries[i])->flags & 3) == 3;
  jobs.reserve(static_cast<size_t>(searched) * lanes.size());
  // first the main thread, point by point with the temporary object standing there: the
  // other assets searched at once, the worker lanes' jobs set up
  for (int32_t i = 0; items && i < items->count && !result; ++i) {
    auto* pt = static_cast<QoTCvPoint*>(items->entries[i]);
    if ((pt->flags & 3) != 3) continue;
    QoCvPlacePointObject(d, pt, region->pointHeight);
    QoTIvDynStateData* target = nullptr;
    if (toStates) {
      QoTIvDynStateReq req{static_cast<int32_t>(toStates), nullptr, 0, 0, 0.0};
      target = NearTables(d->tempPointPath, req);
      if (target) targets.push_back(target);
    }
    void* shared = nullptr;  // the point's line of sight, prepared once for its sampled lanes
    for (int32_t k = 0; k < static_cast<int32_t>(groups.size()) && !result; ++k) {
      const Group& g = groups[k];
      if (!GroupRuns(g, lanes, target)) {
        result = AskAsset(p, g.asset, d->tempPointPath, 1, &pt->accesses);
        continue;
      }
      AddJobs(jobs, lanes, g, k, i, target, targetData, &shared);
    }
  }
  // then on the workers the searches, and each point's answers taken into its list, in the
  // order of its assets whatever thread found them, and its jobs' answers and data freed
  std::vector<Taking> taking;
  // the fresh points' answers, by the worker that took them
  std::vector<std::vector<QoTUtInterval>> held(static_cast<size_t>(p.workers->Count()));
  if (!result) {
    for (size_t j = 0; j < jobs.size(); ++j)
      if (taking.empty() || taking.back().item != jobs[j].point) {
        taking.emplace_back();
        taking.back().item = jobs[j].point;
        taking.back().first = j;
      }
    for (size_t k = 0; k < taking.size(); ++k)
      taking[k].end = k + 1 < taking.size() ? taking[k + 1].first : jobs.size();
    // lane after lane, each lane's screen made while the lane before is searched (-1 - l: the
    // screen of lane l)
    std::vector<int32_t> byLane(jobs.size());
    std::iota(byLane.begin(), byLane.end(), 0);
    std::stable_sort(byLane.begin(), byLane.end(),
                     [&jobs](int32_t a, int32_t b) { return jobs[a].lane < jobs[b].lane; });
    std::vector<std::atomic<int32_t>> left(lanes.size());
    for (const Job& j : jobs) left[static_cast<size_t>(j.lane)].fetch_add(1);
    // the lanes that have jobs, and where the jobs of each begin
    std::vector<int32_t> laneOrder;
    std::vector<size_t> begin;
    for (size_t k = 0; k < byLane.size(); ++k)
      if (k == 0 || jobs[byLane[k]].lane != jobs[byLane[k - 1]].lane)
        laneOrder.push_back(jobs[byLane[k]].lane), begin.push_back(k);
    begin.push_back(byLane.size());
    std::vector<int32_t> order;
    order.reserve(jobs.size() + laneOrder.size());
    if (!laneOrder.empty()) order.push_back(-1 - laneOrder[0]);
    for (size_t i = 0; i < laneOrder.size(); ++i) {
      if (i + 1 < laneOrder.size()) order.push_back(-1 - laneOrder[i + 1]);
      order.insert(order.end(), byLane.begin() + static_cast<std::ptrdiff_t>(begin[i]),
                   byLane.begin() + static_cast<std::ptrdiff_t>(begin[i + 1]));
    }
    p.workers->Run(static_cast<int32_t>(order.size()), [&](int32_t k, int32_t w) {
      if (order[k] < 0) {
        const auto l = static_cast<size_t>(-1 - order[k]);
        std::call_once(screened[l], makeScreen, lanes[l]);
        return;
      }
      Job& j = jobs[order[k]];
      const auto l = static_cast<size_t>(j.lane);
      Lane& lane = lanes[l];
      std::call_once(screened[l], makeScreen, lane);
      RunJob(j, lane, targetData, &(*p.scratch)[2 * w]);
      j.found.shrink_to_fit();  // held until the point's answers are taken
      if (left[l].fetch_sub(1, std::memory_order_acq_rel) == 1) ReleaseLane(lane);
    });
    for (const Lane& lane : lanes) {
      QoCvLaneCounts().copied += lane.screen.copied;
      QoCvLaneCounts().interpolated += lane.screen.interpolated;
    }
    std::atomic<int64_t> taken{0};
    p.workers->Run(static_cast<int32_t>(taking.size()), [&](int32_t k, int32_t w) {
      Taking& t = taking[k];
      std::vector<QoTUtInterval>& buffer = held[static_cast<size_t>(w)];
      auto* pt = static_cast<QoTCvPoint*>(items->entries[t.item]);
      // a point with no list yet (no asset of the main road answered it) is taken into the
      // worker's own intervals and copied out whole; any other into its list as it stands
      thread_local Intervals pool;
      pool.used = 0;
      t.fresh = !pt->accesses;
      QoTList* into = nullptr;
      QoTList** list = t.fresh ? &into : &pt->accesses;
      for (size_t next = t.first; next < t.end && t.failed < 0;) {
        const int32_t group = jobs[next].group;
        if (!TakeAnswers(jobs, next, lanes, groups[group], list, t.fresh ? &pool : nullptr))
          t.failed = group;
      }
      QoErr te = 0;
      t.worker = w;
      if (into && t.failed < 0) t.encoded = QoCvSealEncodeList(into, t.store, !d->stepsOnly);
      t.store.shrink_to_fit();  // held until the main thread puts it in place
      // a list the store cannot hold is handed over as its intervals
      t.at = buffer.size();
      for (int32_t i = 0; into && !t.encoded && i < into->count; ++i)
        buffer.push_back(*static_cast<const QoTUtInterval*>(into->entries[i]));
      t.count = buffer.size() - t.at;
      QoUtListDelete(into, te);
      // the jobs' answers and prepared data go here too (plain frees)
      for (size_t j = t.first; j < t.end; ++j) {
        QoUtListDelete(jobs[j].result, te);
        jobs[j].result = nullptr;
        std::vector<Span>().swap(jobs[j].found);
        FreePrepared(jobs[j], lanes[jobs[j].lane]);
        std::vector<void*>().swap(jobs[j].prepared);
      }
      taken.fetch_add(1, std::memory_order_relaxed);
    });
    QoCvLaneCounts().taken += taken.load();
  }
  // and here, in the order of the points, each finished list handed to the store
  size_t next = 0;
  int32_t sealing = 0;  // the points whose lists then go into the store at rest
  for (int32_t i = 0; items && i < items->count && !result; ++i) {
    auto* pt = static_cast<QoTCvPoint*>(items->entries[i]);
    bool stored = false;
    if (next < taking.size() && taking[next].item == i) {
      Taking& t = taking[next++];
      if (t.failed >= 0) {
        result = ComputeFailed(groups[t.failed].asset);
        break;
      }
      if (t.fresh && t.encoded) {
        if (!QoCvSealInstallNew(pt, t.store)) {
          result = QO_ERR_NO_MEMORY;
          break;
        }
        std::vector<uint8_t>().swap(t.store);
        stored = true;
        QoCvLaneCounts().stored += 1;
      } else if (t.fresh) {
        QoErr he = 0;
        pt->accesses = HandOver(held[t.worker].data() + t.at, t.count, he);
        if (!pt->accesses) {
          result = he ? he : QO_ERR_NO_MEMORY;
          break;
        }
      }
    }
    if ((pt->flags & 3) == 3 && !pt->accesses && !stored) {
      QoErr e = 0;
      pt->accesses = QoCvNewAccessList(e);
    }
    // the point's finished list goes into the store (processes of a spread run send each
    // other the stores as they are)
    sealing = i + 1;
    if (pt->flags & QO_CV_ACTIVE) QoCvPercentComplete() += 100.0 / (d->grid.workTotal + 1);
    if ((i + 1) % 50 == 0) {
      UpdateDisplay(p);
      if (p.status) result = p.status;
    }
  }
  // the lists finished go into the store at rest: encoded on the workers, each point's on its
  // own, and put in place of the lists here
  if (sealing > 0) {
    std::vector<std::vector<uint8_t>> stores(static_cast<size_t>(sealing));
    std::vector<char> written(static_cast<size_t>(sealing), 0);
    p.workers->Run(sealing, [&](int32_t i, int32_t) {
      const auto k = static_cast<size_t>(i);
      written[k] =
          QoCvSealEncode(static_cast<QoTCvPoint*>(items->entries[i]), stores[k], !d->stepsOnly);
    });
    for (int32_t i = 0; i < sealing; ++i) {
      const auto k = static_cast<size_t>(i);
      QoCvSealInstall(static_cast<QoTCvPoint*>(items->entries[i]), stores[k], written[k] != 0);
    }
  }
  QoErr e = 0;
  for (Job& j : jobs) {
    QoCvLaneCounts().sampled += j.sampled ? 1 : 0;
    FreePrepared(j, lanes[j.lane]);
    QoUtListDelete(j.result, e);
  }
  for (QoTIvDynStateData* t : targets) QoIvStateDataFree(t, e);
  for (Lane& lane : lanes) CloseLane(lane);
  if (result) return result;
  QoTCvProgressRecord rec{1, L, region, items};
  ExecFirst(p.path, QO_LOCAL, "ProgressGraphics", reinterpret_cast<QoWord>(&rec), e);
  UpdateDisplay(p);
  return p.status;
}

// Copies the seed's movable object through a private folder: saved there, its file given
// the copy's name, loaded into a new object. The user's object keeps its name throughout.
QoErr CopyMovable(const std::string& movable, std::string& copyPath) {
  QoErr e = 0;
  const char* cls = QoUtGetClassName(movable.c_str(), e);
  const char* nm = QoUtGetInstName(movable.c_str(), e);
  if (!cls || !nm) return QO_CV_ERR_MOVABLE;
  const std::string name = nm;
  std::string classPath = movable.substr(0, movable.rfind('/'));
  const std::string copyName = name + "xxcOvTeMp";
  std::string tmpl = pyx::platform::tempDir() + "/PYXcovXXXXXX";
  if (!mkdtemp(tmpl.data())) return QO_CV_ERR_MOVABLE;
  const std::string dir = tmpl;
  QoTDbSaveRequest save{movable.c_str(), dir.c_str(), 0, 0, 0, 0, 0};
  e = 0;
  ExecFirst(movable.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), e);
  auto* suffixes = reinterpret_cast<const char* const*>(
      ExecFirst(movable.c_str(), QO_LOCAL, "FILESAVESUFFIXES", 0, e));
  QoErr result = 0;
  std::error_code ec;
  if (!suffixes || !suffixes[0]) {
    result = QO_CV_ERR_MOVABLE;
  } else {
    std::filesystem::rename(dir + "/" + name + suffixes[0], dir + "/" + copyName + suffixes[0], ec);
    if (ec) result = QO_CV_ERR_MOVABLE;
  }
  if (!result) {
    e = 0;
    QoUtCreateInst(classPath.c_str(), copyName.c_str(), e);
    if (e) result = QO_CV_ERR_MOVABLE;
  }
  if (!result) {
    copyPath = classPath + "/" + copyName;
    QoTLoadRequest load{copyPath.c_str(), dir.c_str(), 0, 0};
    QoErr le = 0;
    ExecFirst(copyPath.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), le);
    le = 0;
    Exec(copyPath.c_str(), QO_DOWN, "LoadPP", 0, nullptr, le);
    le = 0;
    ExecFirst(copyPath.c_str(), QO_LOCAL, "LoadPP", 0, le);
  }
  std::filesystem::remove_all(dir, ec);
  return result;
}

}  // namespace

uint32_t QoCvAdjustState(uint32_t s) {
  if (s & QO_CV_PTDEFN_CHANGED) s |= QO_CV_FULL;
  if (s & QO_CV_ASSETS_CHANGED) {
    if (s & (QO_CV_INTERVAL_GREW | QO_CV_CANCELLED)) s |= QO_CV_FULL;
  } else if ((s & QO_CV_INTERVAL_GREW) && (s & QO_CV_CANCELLED)) {
    s |= QO_CV_FULL;
  }
  return (s & QO_CV_FULL) ? QO_CV_NOTHING : s;
}

void QoCvSetThreadCount(int32_t n) { ThreadSetting() = n < 0 ? 0 : n; }

int32_t QoCvThreadCount() {
  if (ThreadSetting() > 0) return ThreadSetting();
  // the user's own count first, as a whole number of at least one
  if (const char* jobs = std::getenv("PYX_JOBS")) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(jobs, &end, 10);
    if (end != jobs && *end == '\0' && errno == 0 && n >= 1)
      return static_cast<int32_t>(std::min(n, 256L));
  }
  // else the processors this process may run on, not all the machine has
  cpu_set_t set;
  CPU_ZERO(&set);
  const int32_t n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  return std::max(1, std::min(n, 16));
}

void QoCvSetQuickRegionsForTest(bool on) { QuickRegions() = on; }

void QoCvSetKeptSamplesForTest(double most) {
  KeptSamplesLimit() = most < 0 ? kMostKeptSamples : most;
}

QoTCvLaneCount& QoCvLaneCounts() {
  static QoTCvLaneCount counts;
  return counts;
}

void QoCvFreeMemberSearch(void* search, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTCvMemberSearch*>(search);
  if (!s) return;
  QoUtListDelete(s->restriction, err);
  QoMMemFree(s, err);
}

namespace {

double& MachineMemoryOverride() {
  static double bytes = 0;
  return bytes;
}

double MachineMemory() {
  if (MachineMemoryOverride() > 0) return MachineMemoryOverride();
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? static_cast<double>(pages) * static_cast<double>(page) : HUGE_VAL;
}

// What a computation keeps, from the peak memory of 24-satellite Walker studies on 5 to 1 degree
// grids over one and seven days (bench/bench_coverage_scale.cpp, 1.2 to 1.5 times what they
// used): the program itself, each point's record, each object's tables and screens over a day
// (about 85 kB of tables, and its ground track where windows show it), and the accesses of a
// point to an object over a day in the point's store with what the search holds while it runs:
// about 57 bytes in the store with each asset's intervals, 48 as the step function alone.
constexpr double kBaseBytes = 32e6, kPointBytes = 400, kObjectDayBytes = 0.25e6, kPadBytes = 80,
                 kStepPadBytes = 70;

std::string Size(double bytes) {
  char text[32];
  if (bytes >= 1e9)
    std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  else
    std::snprintf(text, sizeof text, "%.0f MB", std::ceil(bytes / 1e6));
  return text;
}

}  // namespace

void QoCvSetMachineMemoryForTest(double bytes) { MachineMemoryOverride() = bytes > 0 ? bytes : 0; }

QoTCvMemoryEstimate QoCvEstimateMemory(const QoTCvDefinition* d) {
  QoTCvMemoryEstimate m{0, 0, 0, 0, MachineMemory(), 0};
  if (!d) return m;
  // the deepest level is laid out only as the computation reaches it
  const double points = QoCvEstimateGridPoints(d, nullptr, nullptr, d->grid.latRes, d->grid.lonRes);
  m.points = std::isfinite(points) ? points : 0;
  for (int32_t k = 0; d->assets && k < d->assets->count; ++k) {
    auto* a = static_cast<const QoTCvAsset*>(d->assets->entries[k]);
    m.objects += a->subAssets && a->subAssets->count > 0 ? a->subAssets->count : 1;
  }
  if (d->interval && d->interval->stop > d->interval->start)
    m.days = (d->interval->stop - d->interval->start) / 86400.0;
  const double days = std::max(m.days, 1.0 / 24);
  m.perPad = QoCvKeepsAssetIntervals(d) ? kPadBytes : kStepPadBytes;
  m.bytes = kBaseBytes + kPointBytes * m.points + kObjectDayBytes * m.objects * days +
            m.perPad * m.points * m.objects * days;
  return m;
}

std::string QoCvMemoryRefusal(const QoTCvDefinition* d) {
  const QoTCvMemoryEstimate m = QoCvEstimateMemory(d);
  if (!(m.bytes > m.machine)) return "";
  char text[320];
  std::snprintf(
      text, sizeof text,
      "the computation needs about %s (%.0f points, %.0f assets, %.4g days), more than the %s of "
      "this computer",
      Size(m.bytes).c_str(), m.points, m.objects, m.days, Size(m.machine).c_str());
  return text;
}

double& QoCvPercentComplete() {
  static double percent = 0;
  return percent;
}

bool QoCvIsTempObject(QoWord data) { return data && Temps().count(data) > 0; }

void QoCvRemoveLeftovers(const std::string& root) {
  std::vector<std::string> paths;
  for (QoWord data : Temps()) {
    const std::string p = PathOf(data);
    if (!p.empty() && (root.empty() || p.compare(0, root.size() + 1, root + "/") == 0))
      paths.push_back(p);
  }
  for (const std::string& p : paths) {
    QoErr e = 0;
    const QoWord data = QoUtGetInstData(p.c_str(), e);
    if (e) continue;
    Temps().erase(data);
    QoUtUnloadInst(p.c_str(), e);
  }
}

void QoCvMakeTempObjects(const char* path, QoTCvDefinition* d, int32_t withArea, QoErr& err) {
  err = 0;
  if (!d) return void(err = QO_CV_ERR_ARG);
  const std::string root = QoCvRootPath(path);
  QoErr e = 0;
  if (!d->tempPointPath) {
    if (d->seedFlag || d->seed) {
      const std::string seedPath = PathOf(d->seed);
      char* movable = seedPath.empty() ? nullptr
                                       : reinterpret_cast<char*>(ExecFirst(
                                             seedPath.c_str(), QO_UPLOCAL, "MovablePath", 0, e));
      if (!movable || e) {
        QoMMemFree(movable, e);
        QoUtErrorPost(QO_CV_ERR_MOVABLE, kSource, __LINE__, path,
                      "the seed or the object that carries it cannot be found");
        return void(err = QO_CV_ERR_MOVABLE);
      }
      const std::string mv = movable;
      QoMMemFree(movable, e);
      std::string copy;
      if (QoErr ce = CopyMovable(mv, copy)) {
        QoUtErrorPost(ce, kSource, __LINE__, mv.c_str(), "the seed's object could not be copied");
        if (!copy.empty() && Exists(copy)) {
          QoErr ue = 0;
          QoUtUnloadInst(copy.c_str(), ue);
        }
        return void(err = ce);
      }
      Temps().insert(QoUtGetInstData(copy.c_str(), e));
      SetText(d->tempPointPath, copy + seedPath.substr(mv.size()));
    } else {
      const std::string classPath = root + "/" + (d->ptDefnClass ? d->ptDefnClass : "Target");
      const std::string name = FreeName(classPath, "xxcOvTeMp");
      e = 0;
      QoUtCreateInst(classPath.c_str(), name.c_str(), e);
      if (e) {
        QoUtErrorPost(e, kSource, __LINE__, (classPath + "/" + name).c_str(),
                      "the temporary grid-point object cannot be made");
        return void(err = e);
      }
      Temps().insert(QoUtGetInstData((classPath + "/" + name).c_str(), e));
      SetText(d->tempPointPath, classPath + "/" + name);
    }
    e = 0;
    ExecFirst(d->tempPointPath, QO_UPLOCAL, "CoverageInit", 0, e);
  }
  if (withArea && !d->tempAreaPath) {
    const std::string classPath = root + "/AreaTarget";
    const std::string name = FreeName(classPath, "xxcOvTaRgEt");
    e = 0;
    QoUtCreateInst(classPath.c_str(), name.c_str(), e);
    if (e) {
      QoUtErrorPost(e, kSource, __LINE__, (classPath + "/" + name).c_str(),
                    "the temporary area target cannot be made");
      return void(err = e);
    }
    Temps().insert(QoUtGetInstData((classPath + "/" + name).c_str(), e));
    SetText(d->tempAreaPath, classPath + "/" + name);
    e = 0;
    auto* minEl =
        reinterpret_cast<double*>(ExecFirst(d->tempPointPath, QO_UPLOCAL, "CoverageMinEl", 0, e));
    if (minEl && !e && !(*minEl >= 0)) {
      // the regions are to be seen as low as the points
      const char* los = "LineOfSight";
      QoErr ce = 0;
      ExecFirst(d->tempAreaPath, QO_LOCAL, "DelConstraint", reinterpret_cast<QoWord>(&los), ce);
      QoTIvMinMax mm{*minEl, 0, 1, 0};
      QoTIvConstraintEdit edit{"ElevationAngle", &mm, 0};
      ce = 0;
      ExecFirst(d->tempAreaPath, QO_LOCAL, "AddConstraint", reinterpret_cast<QoWord>(&edit), ce);
    }
    QoErr fe = 0;
    QoMMemFree(minEl, fe);
  }
}

void QoCvRemoveTempObjects(const char*, QoTCvDefinition* d, QoErr& err) {
  err = 0;
  if (!d) return;
  QoErr e = 0;
  if (d->tempPointPath) {
    char* mv =
        reinterpret_cast<char*>(ExecFirst(d->tempPointPath, QO_UPLOCAL, "MovablePath", 0, e));
    const std::string target = mv && !e ? mv : d->tempPointPath;
    QoMMemFree(mv, e);
    QoErr ge = 0;
    const QoWord data = QoUtGetInstData(target.c_str(), ge);
    if (!ge) {
      Temps().erase(data);
      QoUtUnloadInst(target.c_str(), err);
    }
    SetText(d->tempPointPath, "");
  }
  if (!err && d->tempAreaPath) {
    QoErr ge = 0;
    const QoWord data = QoUtGetInstData(d->tempAreaPath, ge);
    if (!ge) {
      Temps().erase(data);
      QoUtUnloadInst(d->tempAreaPath, err);
    }
    SetText(d->tempAreaPath, "");
  }
}

void QoCvComputeLevel(const char* path, QoTCvDefinition* d, uint32_t required, const double* span,
                      QoWord progress, QoErr& err) {
  err = 0;
  if (!d) return void(err = QO_CV_ERR_ARG);
  if (d->grid.computedLevel == d->grid.builtLevel) {
    if (d->grid.builtLevel >= d->grid.levelCount) return;
    QoCvRefineGrid(path, d, err);
    if (err) return;
  }
  const int32_t L = d->grid.computedLevel + 1;
  Pass p;
  p.path = path;
  p.d = d;
  p.required = required;
  p.progress = progress;
  // what the searches read once is read here, before any worker runs: the stage switch and
  // the interpolator's settings
  QoErr se = 0;
  QoUtListDelete(QoIvBuildStages(nullptr, nullptr, nullptr, 1, se), se);
  {
    const double times[2] = {0, 1}, table[6] = {0, 0, 0, 0, 0, 0};
    double out[3];
    QoAsPosVelInterp(0.5, times, table, nullptr, 2, 0, 1, out, nullptr, se);
  }
  Workers workers(QoCvThreadCount());
  std::vector<QoTIvObjState> scratch(2 * static_cast<size_t>(workers.Count()));
  p.workers = &workers;
  p.scratch = &scratch;
  QoTList* W = nullptr;
  QoErr e = 0;
  if (L == 0 || span) {
    W = QoCvNewAccessList(e);
    QoCvAddAccess(&W, span ? span[0] : d->interval->start, span ? span[1] : d->interval->stop, 0,
                  e);
  }
  for (int32_t k = 0; d->assets && k < d->assets->count; ++k) {
    auto* a = static_cast<QoTCvAsset*>(d->assets->entries[k]);
    ResetAvail(a);
  }
  QoErr result = 0;
  if (L == 0) {
    for (int32_t k = 0; d->assets && k < d->assets->count; ++k) {
      auto* a = static_cast<QoTCvAsset*>(d->assets->entries[k]);
      e = 0;
      auto* avail =
          reinterpret_cast<QoTList*>(ExecFirst(a->currentPath, QO_UPLOCAL, "AvailableTimes", 0, e));
      if (avail && !e) {
        a->availability = Narrow(avail, W, e);
      } else {
        a->availability = CopyOwned(W, e);
      }
      QoErr fe = 0;
      QoUtListDelete(avail, fe);
    }
    // of several processes, each searches its block of the regions
    const QoTCvSpreadPlan plan = QoCvSpreadPlan(d, 0);
    QoTList* own = QoCvSpreadRegionView(d, plan, e);
    result = e ? e : RegionItems(p, own ? own : d->grid.regions, 0, true);
    QoUtListDeleteShallow(own, e);
    result = QoCvSpreadExchange(path, d, 0, plan, result);
    // the regions' accesses, kept while their points are searched, each laid out in one run
    for (int32_t ri = 0; d->grid.regions && ri < d->grid.regions->count; ++ri)
      QoCvPackAccesses(static_cast<QoTCvRegion*>(d->grid.regions->entries[ri])->accesses, e);
  } else {
    DayScreens(p, span ? span[0] : d->interval->start, span ? span[1] : d->interval->stop);
    // of several processes, each searches its block of the regions' points
    const QoTCvSpreadPlan plan = QoCvSpreadPlan(d, L);
    for (int32_t ri = 0; d->grid.regions && ri < d->grid.regions->count && !result; ++ri) {
      if (!plan.Searches(ri)) continue;
      auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[ri]);
      int32_t kind = 0;
      QoTList* items = QoCvLevelItems(r, L, &kind, e);
      if (!items || !r->accesses || r->accesses->count == 0) continue;
      QoCvGroupAccessesByAsset(d->assets, r->accesses, e);
      if (W) {
        for (int32_t k = 0; d->assets && k < d->assets->count; ++k) {
          auto* a = static_cast<QoTCvAsset*>(d->assets->entries[k]);
          QoTList* n = Narrow(a->availability, W, e);
          QoErr fe = 0;
          QoUtListDelete(a->availability, fe);
          a->availability = n;
          for (int32_t j = 0; a->subAssets && j < a->subAssets->count; ++j) {
            auto* s = static_cast<QoTCvAsset*>(a->subAssets->entries[j]);
            QoTList* ns = Narrow(s->availability, W, e);
            QoUtListDelete(s->availability, fe);
            s->availability = ns;
          }
        }
      }
      // a point searched again for some assets or a longer span adds to what it holds
      for (int32_t k = 0; kind == 1 && k < items->count; ++k)
        QoCvOpenPoint(static_cast<QoTCvPoint*>(items->entries[k]));
      result = kind == 1 ? PointItems(p, r, items, L) : RegionItems(p, items, L, false);
    }
    result = QoCvSpreadExchange(path, d, L, plan, result);
    if (plan.spread) QoCvSealGrid(d, &workers);
  }
  if (!result) d->grid.computedLevel = L;
  for (size_t w = 0; w + 1 < scratch.size(); w += 2)
    QoIvObjGridFree(&scratch[w], &scratch[w + 1], e);
  for (int32_t k = 0; d->assets && k < d->assets->count; ++k)
    ResetAvail(static_cast<QoTCvAsset*>(d->assets->entries[k]));
  QoUtListDelete(W, e);
  err = result;
}

void QoCvComputeAccesses(const char* path, QoTCvDefinition* d, const QoTCvComputeRange* range,
                         QoErr& err) {
  err = 0;
  if (!path || !d) return void(err = QO_CV_ERR_ARG);
  if (d->state == QO_CV_UP_TO_DATE) return;
  if (!d->grid.regions) {
    QoUtErrorPost(QO_CV_ERR_ARG, kSource, __LINE__, path, "the coverage definition has no grid");
    return void(err = QO_CV_ERR_ARG);
  }
  QoErr e = 0;
  if (d->state & QO_CV_NOTHING) {
    const std::string root = QoCvRootPath(path);
    if (!root.empty()) QoUtAddReferrer(path, root.c_str(), 0, e);
    e = 0;
    auto* base = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "BasePath", 0, e));
    if (base && !e) {
      const std::string b = base;
      QoUtAddReferrer(path, b.c_str(), 0, e);
    }
    QoErr fe = 0;
    if (base) QoMMemFree(base, fe);
  }
  int32_t first = range ? range->firstLevel : 0;
  int32_t last = range ? range->lastLevel : d->grid.levelCount;
  const double* span = range ? range->span : nullptr;
  if (first < 0) first = 0;
  if (last > d->grid.levelCount) last = d->grid.levelCount;
  // a computation that cannot fit is refused before anything is freed or searched
  const std::string tooBig = QoCvMemoryRefusal(d);
  if (!tooBig.empty()) {
    QoUtErrorPost(QO_CV_ERR_GRID_SIZE, kSource, __LINE__, path, tooBig.c_str());
    return void(err = QO_CV_ERR_GRID_SIZE);
  }
  uint32_t& s = d->state;
  // points holding their step functions alone take no other asset's or span's accesses, nor
  // give which asset each was of: they are computed anew
  const bool keepAssets = QoCvKeepsAssetIntervals(d);
  if (QoCvGridWithoutAssets(d) &&
      (keepAssets || (s & (QO_CV_ASSETS_CHANGED | QO_CV_INTERVAL_GREW))))
    s |= QO_CV_FULL;
  s = QoCvAdjustState(s);
  uint32_t required = QO_CV_ASSET_COMPUTABLE;
  const bool full = (s & QO_CV_NOTHING) != 0;
  if (full || d->grid.computedLevel < 1) d->stepsOnly = keepAssets ? 0 : 1;
  if (full) {
    QoCvClearAccesses(path, d, 0, e);
    first = 0;
    span = nullptr;
    last = d->grid.levelCount;
  } else {
    if (s & QO_CV_ASSETS_CHANGED) {
      first = 0;
      required = QO_CV_ASSET_NEEDS | QO_CV_ASSET_COMPUTABLE;
      d->grid.computedLevel = -1;
    }
    if (s & QO_CV_INTERVAL_GREW)
      d->grid.computedLevel = -1;
    else
      span = nullptr;
  }
  double& pct = QoCvPercentComplete();
  if (first == 0) {
    pct = 1;
  } else {
    double work = 0;
    QoCvWalkPoints(HUGE_VAL, d->grid.regions, first - 1, QoCvCountPoint, &work, e);
    work += 6.0 * d->grid.regions->count;
    pct = std::max(1.0, work * 100.0 / std::max(d->grid.workTotal, 1.0));
  }
  QoErr ps = 0;
  const char* name = QoUtGetInstName(path, e);
  const std::string title = std::string("Computing accesses for ") + (name ? name : "");
  const QoWord progress = QoUtPctCmpltBegin(title.c_str(), 0, ps);
  s |= QO_CV_RUNNING;
  QoErr result = 0;
  QoCvMakeTempObjects(path, d, 1, result);
  for (int32_t i = 0; d->assets && i < d->assets->count; ++i) {
    auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
    auto clearCaches = [&](QoTCvAsset* x) {
      QoUtListDelete(x->pointCache, e);
      QoUtListDelete(x->regionCache, e);
      x->pointCache = x->regionCache = nullptr;
    };
    clearCaches(a);
    for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k)
      clearCaches(static_cast<QoTCvAsset*>(a->subAssets->entries[k]));
    SetText(a->currentPath, PathOf(a->object));
  }
  if (!result && first <= d->grid.levelCount) {
    if (first < d->grid.computedLevel && !(s & QO_CV_INTERVAL_GREW))
      QoCvClearAccesses(path, d, first, e);
    char msg[64];
    while (d->grid.computedLevel < last && !result) {
      std::snprintf(msg, sizeof msg, "Traversing grid level %d", d->grid.computedLevel + 1);
      QoErr us = 0;
      QoUtPctCmpltUpdate(pct, msg, progress, us);
      if (us == QO_PCT_CANCELLED) {
        result = us;
        break;
      }
      const int32_t before = d->grid.computedLevel;
      QoCvComputeLevel(path, d, required, span, progress, result);
      if (!result && d->grid.computedLevel == before) break;  // nothing more to build
    }
  }
  s &= ~QO_CV_RUNNING;
  if (result == QO_PCT_CANCELLED) {
    QoCvClearAccesses(path, d, d->grid.computedLevel + 1, e);
    s = (s & ~QO_CV_UP_TO_DATE) | QO_CV_CANCELLED;
  } else if (result) {
    QoCvClearAccesses(path, d, 0, e);
    s = QO_CV_NOTHING;
  } else {
    if (s & QO_CV_INTERVAL_GREW)
      QoCvGridApply(d, d->grid.builtLevel, QoCvMergeAccessesPerAsset,
                    QoCvMergeRegionAccessesPerAsset, d->assets, e);
    s = QO_CV_UP_TO_DATE;
    for (int32_t i = 0; d->assets && i < d->assets->count; ++i) {
      auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
      a->status &= ~QO_CV_ASSET_NEEDS;
      for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k)
        static_cast<QoTCvAsset*>(a->subAssets->entries[k])->status &= ~QO_CV_ASSET_NEEDS;
    }
  }
  QoUtPctCmpltEnd(progress);
  for (int32_t i = 0; d->assets && i < d->assets->count; ++i) {
    auto* a = static_cast<QoTCvAsset*>(d->assets->entries[i]);
    if (!(a->status & QO_CV_ASSET_ACTIVE)) {
      QoCvParkAssetAccesses(d, a, e);
      continue;
    }
    for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k) {
      auto* sub = static_cast<QoTCvAsset*>(a->subAssets->entries[k]);
      if (!(sub->status & QO_CV_ASSET_ACTIVE) && d->grid.computedLevel != -1) {
        QoCvGridApply(d, d->grid.levelCount, QoCvParkAccesses, QoCvParkRegionAccesses, sub, e);
      }
    }
  }
  Workers sealers(QoCvThreadCount());
  QoCvSealGrid(d, &sealers);
  QoCvRemoveTempObjects(path, d, e);
  QoUtRefNotify(path, QO_REF_DATA, e);
  err = result;
}

void QoCvUpdateAfterChange(const char* path, QoTCvDefinition* d, const QoTCvComputeRange* range,
                           QoErr& err) {
  err = 0;
  if (!d || d->state == QO_CV_UP_TO_DATE) return;
  QoErr e = 0;
  if (d->updateMode == 1) {
    if (!(d->state & QO_CV_UP_TO_DATE)) return;
    QoCvComputeAccesses(path, d, range, err);
    ExecFirst(path, QO_UPLOCAL, "DrawGfx", 0, e);
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  } else if (d->updateMode == 0) {
    if (d->state & (QO_CV_PTDEFN_CHANGED | QO_CV_FULL))
      QoCvClearAccesses(path, d, range ? range->firstLevel : 0, e);
    QoUtRefNotify(path, QO_REF_DATA, e);
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "DrawGfx", 0, e);
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  }
}

QoWord QoCvComputeCoverage(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTCvComputeRequest*>(arg);
  if (!path || !req || !req->targetPath) return err = QO_CV_ERR_ARG, 0;
  QoErr e = 0;
  if (!req->constraintCache) {
    req->constraintCache = QoIvBuildConstraintList(path, req->targetPath, err);
    if (err) return 0;
  }
  QoTList* copy = QoUtListCopyDeep(
      req->constraintCache,
      [](const void* c, QoErr& ce) -> void* {
        return QoIvConstraintCopy(static_cast<const QoTIvConstraint*>(c), ce);
      },
      err);
  if (err) {
    QoUtListDelete(copy, e);
    return 0;
  }
  QoTList* stages = QoIvBuildStages(path, req->targetPath, copy, req->flags, err);
  if (err) return 0;
  QoTList* considered = req->availability ? QoIvCopyIntervals(req->availability, err)
                                          : QoIvGetAvailableTimes(path, req->targetPath, err);
  if (!considered) considered = QoIvNewIntervals(e);
  QoTIvAccess* rec = nullptr;
  QoIvComputeAccess(considered, path, req->targetPath, stages, 0, req->flags, req->noReference,
                    &rec, err);
  if (!rec || rec->considered != considered) QoUtListDelete(considered, e);
  QoTList* out = rec ? rec->intervals : nullptr;
  if (rec) rec->intervals = nullptr;
  QoIvAccessFree(rec, e);
  return reinterpret_cast<QoWord>(out);
}

QoWord QoCvMovablePath(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  return path ? reinterpret_cast<QoWord>(QoDbNewText(path, err)) : 0;
}

namespace {

QoWord One(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 1; }

constexpr QoTMethod kAsset[] = {{"ComputeCoverage", QoCvComputeCoverage, 0}};
constexpr QoTMethod kVehicle[] = {{"ValidCoverageObject", One, 1},
                                  {"ValidGridClass", One, 1},
                                  {"ComputeCoverage", QoCvComputeCoverage, 0}};
constexpr QoTMethod kMovable[] = {{"MovablePath", QoCvMovablePath, 0}};

}  // namespace

const QoTMethod* QoCvAssetMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kAsset));
  return kAsset;
}
const QoTMethod* QoCvVehicleMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kVehicle));
  return kVehicle;
}
const QoTMethod* QoCvMovableMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMovable));
  return kMovable;
}
