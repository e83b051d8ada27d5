// The DilutionOfPrecision figure-of-merit type: the assets in view of a grid point taken as
// navigation transmitters, their positions kept per sample time so that a point costs only
// geometry.
#include "addons/coverage/fom/QoFmDop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsDop.h"
#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

constexpr char kSource[] = "QoFmDop";
// A state table with one sample at the origin, used by QoFmDopNew as the body's centre.
double gOrigin[3] = {0, 0, 0};
double gOriginTime[1] = {0};

const char* DefaultEnv(const char* name) { return std::getenv(name); }
QoTFmDopEnvFn gEnv = DefaultEnv;

// The record owns tables and frees them in FreeAssets. position holds the place at the last
// computed time, while sampled is filled by StaticData.
struct DopAsset {
  QoWord asset;
  double position[3];
  QoTIvDynStateData* tables;
  std::vector<double> sampled;  // 3 per sample
};

struct Defn;
// A point's accesses of listed assets, flat in start order, and the ones in view of a sample.
struct Sweep {
  // Parallel arrays: the same index in start, stop and asset describes one access.
  std::vector<double> start, stop;
  // asset holds positions in Defn::assets; active holds indexes into these access arrays, not
  // asset positions.
  std::vector<int32_t> asset, active;
  void Load(const Defn* d, const QoTList* accesses);
};

// The private record behind a definition. Callers hold a pointer to pub, whose impl leads back
// here through D. The hooks fill the assets and their positions, and the value functions then read
// them for each grid point.
struct Defn {
  QoTFmDopDefn pub;
  Sweep sweep;  // scratch of a static value, kept so that its arrays are reused
  QoTIvDynStateData centre;
  std::vector<DopAsset> assets;
  // Kept parallel to assets, because Find returns an index from here that is used there.
  std::vector<QoWord> ids;  // the assets' keys in list order, scanned per access
  // the last point's site and North-East-Down rotation: a static value asks for one point
  // at every sample
  double siteLat = std::nan(""), siteLon = std::nan("");
  const QoTAsCentBody* siteBody = nullptr;
  double site[3] = {0, 0, 0}, ned[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<double> lineOfSight;  // 3 per asset
  std::vector<double> sampleTimes;
  QoTAsCentBody* body = nullptr;
  // Set while StaticData runs through the samples; PutAssets then also stores each position under
  // sampleIndex.
  int32_t sampling = 0;
  // Starts at 1, so the asset list is fetched at first use.
  int32_t assetsStale = 1;
  int32_t sampleIndex = 0;
};

Defn* D(void* p) { return p ? static_cast<Defn*>(static_cast<QoTFmDopDefn*>(p)->impl) : nullptr; }

// Clears ids together with assets, so that Find cannot return the index of an asset that is gone.
void FreeAssets(Defn* d) {
  QoErr e = 0;
  for (DopAsset& a : d->assets) QoIvStateDataFree(a.tables, e);
  d->assets.clear();
  d->ids.clear();
}

void KeepIds(Defn* d) {
  d->ids.clear();
  for (const DopAsset& a : d->assets) d->ids.push_back(a.asset);
}

// Gives an empty string when there is no object or its path cannot be had, and releases the path
// it was handed.
std::string PathOf(QoWord data) {
  QoErr e = 0;
  char* p = data ? QoUtGetInstPath(data, e) : nullptr;
  std::string out = p && !e ? p : "";
  if (p) QoMMemFree(p, e);
  return out;
}

// On failure the target is left untouched, so the interval known before stays in force.
bool FetchInterval(const char* path, QoTUtInterval& into) {
  QoErr e = 0;
  auto* iv =
      path ? reinterpret_cast<double*>(ExecFirst(path, QO_UPLOCAL, "GetCoverageInterval", 0, e))
           : nullptr;
  if (!iv || e) return false;
  into = {iv[0], iv[1], 0, nullptr};
  QoMMemFree(iv, e);
  return true;
}

// Rebuilds the list from the object at path. An asset without a path or without state data is left
// out and the others are kept; its accesses are then ignored, since Find does not know it.
void QoFmDopBuildAssetList(const char* path, Defn* d) {
  FreeAssets(d);
  QoErr e = 0;
  auto* list =
      path ? reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "GetAssets", 0, e)) : nullptr;
  for (int32_t i = 0; list && !e && i < list->count; ++i) {
    const QoWord a = reinterpret_cast<QoWord>(list->entries[i]);
    const std::string p = PathOf(a);
    if (p.empty()) continue;
    QoTIvDynStateReq req{};
    QoErr se = 0;
    auto* t = reinterpret_cast<QoTIvDynStateData*>(
        ExecFirst(p.c_str(), QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), se));
    if (!t || se) {
      QoIvStateDataFree(t, se);
      continue;
    }
    d->assets.push_back({a, {0, 0, 0}, t, {}});
  }
  QoErr fe = 0;
  // The entries are object handles, so just the list itself is released.
  if (list) QoUtListDeleteShallow(list, fe);
  // Sets the room for the rows that Rows::Add may write, three values per asset.
  d->lineOfSight.assign(3 * std::max<size_t>(d->assets.size(), 1), 0.0);
  KeepIds(d);
  // Cleared even if no assets were found, so the fetch is not repeated for each time step;
  // RefNotify sets it again.
  d->assetsStale = 0;
}

// Every asset's body-fixed position at the time, relative to the body's centre.
void PutAssets(const char* path, Defn* d, double t) {
  if (d->assetsStale) QoFmDopBuildAssetList(path, d);
  if (d->assets.empty()) return;
  // While sampling, StaticData has already fetched the interval, and asking again at each sample
  // would be wasted work.
  if (!d->sampling) FetchInterval(path, d->pub.coverageInterval);
  for (DopAsset& a : d->assets) {
    QoTIvStateCache ca{}, cc{};
    QoErr e = 0;
    QoIvRelativeState(t, a.tables, &d->centre, 1, &ca, &cc, e);
    // If the state cannot be computed, the asset stays at its previous position.
    if (!e) std::memcpy(a.position, ca.position, sizeof a.position);
    if (d->sampling && a.sampled.size() >= 3u * (d->sampleIndex + 1))
      std::memcpy(&a.sampled[3 * d->sampleIndex], a.position, sizeof a.position);
  }
}

// Returns the position in assets, or -1 for an object not in the list.
int32_t Find(const Defn* d, QoWord asset) {
  const size_t n = d->ids.size();
  for (size_t i = 0; i < n; ++i)
    if (d->ids[i] == asset) return static_cast<int32_t>(i);
  return -1;
}

void Sweep::Load(const Defn* d, const QoTList* accesses) {
  // Clearing keeps the capacity, so going from point to point needs few new allocations.
  start.clear(), stop.clear(), asset.clear(), active.clear();
  for (int32_t i = 0; accesses && i < accesses->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(accesses->entries[i]);
    // an access of an object that is no asset of this list has no position: left out
    const int32_t k = Find(d, reinterpret_cast<QoWord>(iv->extra));
    if (k < 0) continue;
    // The order of the access list is kept; the sweep in QoFmDopStaticValue relies on rising start
    // times.
    start.push_back(iv->start), stop.push_back(iv->stop), asset.push_back(k);
  }
}

// Computes the point's position at zero altitude and its local rotation, and keeps both until the
// latitude, longitude or body changes. It must run before Rows::Add, which reads them.
void Site(Defn* d, const QoTCvPoint* p) {
  if (p->latitude == d->siteLat && p->longitude == d->siteLon && d->body == d->siteBody) return;
  const double lla[3] = {p->latitude, p->longitude, 0};
  QoErr e = 0;
  QoAsCb1PtLLAToCart(d->body, lla, nullptr, d->site, nullptr, e);
  QoAsCbLclTopoMtx(d->body, p->latitude, p->longitude, d->ned, e);
  d->siteLat = p->latitude;
  d->siteLon = p->longitude;
  d->siteBody = d->body;
}

QoTFmDefinition* Fm(QoWord data) { return reinterpret_cast<QoTFmDefinition*>(data); }

// Prepares the static value: sample times first, then the assets, then each asset's position at
// each sample. arg may point to a time that ends the sampling early; without it the whole interval
// is used. The result is the definition that QoFmDopStaticValue takes as its data.
QoWord StaticData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  Defn* d = fm ? D(fm->defn) : nullptr;
  if (!d) return 0;
  const double upTo = arg ? *reinterpret_cast<const double*>(arg) : HUGE_VAL;
  FetchInterval(path, d->pub.coverageInterval);
  QoFmDopSampleTimes(d->pub.coverageInterval.start, d->pub.coverageInterval.stop, upTo,
                     d->pub.staticStat, d->sampleTimes);
  // Has to come before the arrays are sized: a rebuild from within PutAssets would replace the
  // assets and lose their sampled arrays.
  if (d->assetsStale) QoFmDopBuildAssetList(path, d);
  for (DopAsset& a : d->assets) a.sampled.assign(3 * d->sampleTimes.size(), 0.0);
  d->sampling = 1;
  for (size_t k = 0; k < d->sampleTimes.size(); ++k) {
    d->sampleIndex = static_cast<int32_t>(k);
    PutAssets(path, d, d->sampleTimes[k]);
  }
  d->sampling = 0;
  return reinterpret_cast<QoWord>(fm->defn);
}

// Moves the assets to the one time that arg points to; QoFmDopValueAt then uses those positions,
// so this has to be called again for each new time.
QoWord TimeDepData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  Defn* d = fm ? D(fm->defn) : nullptr;
  if (!d || !arg) return 0;
  PutAssets(path, d, *reinterpret_cast<const double*>(arg));
  return reinterpret_cast<QoWord>(fm->defn);
}

// Rebuilds the list at once, whether or not it is marked stale.
QoWord LoadPP(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  if (fm && fm->defn) QoFmDopBuildAssetList(path, D(fm->defn));
  return data;
}

// A data change of the definition's parent just marks the asset list as stale. The rebuild waits
// for the next StaticData or TimeDepData call, so several changes in a row cost one fetch.
QoWord RefNotify(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFmDefinition* fm = Fm(data);
  auto* rn = reinterpret_cast<const QoTRefNotify*>(arg);
  if (!path || !fm || !rn) {
    QoErr e = 0;
    QoUtErrorPost(QO_CV_ERR_ARG, kSource, __LINE__, 0, e);
    return err = QO_CV_ERR_ARG, 0;
  }
  if (rn->event == QO_REF_DATA && fm->defn && rn->objData == reinterpret_cast<QoWord>(fm->parent))
    D(fm->defn)->assetsStale = 1;
  return 0;
}

constexpr QoTMethod kHooks[] = {
    {"DilutionOfPrecisionStaticData", StaticData, 0},
    {"DilutionOfPrecisionTimeDepData", TimeDepData, 0},
    {"DilutionOfPrecisionLoadPP", LoadPP, 0},
    {"DilutionOfPrecisionRefNotify", RefNotify, 0},
};

}  // namespace

double& QoFmDopNominalStep() {
  // A negative step means that the environment has not been read yet.
  static double step = -1;
  return step;
}

void QoFmDopSetEnvironment(QoTFmDopEnvFn fn) {
  gEnv = fn ? fn : DefaultEnv;
  // Makes the next sampling read the step through the new function.
  QoFmDopNominalStep() = -1;
}

void QoFmDopSampleTimes(double start, double stop, double upTo, int32_t stat,
                        std::vector<double>& out) {
  double& nominal = QoFmDopNominalStep();
  if (nominal < 0) {
    const char* v = gEnv("QRV_DOP_STEPSIZE");
    char* end = nullptr;
    const double s = v ? std::strtod(v, &end) : 0.0;
    // Text that is no number, or a step that is zero, negative or not finite, gives 300 seconds.
    nominal = v && end != v && std::isfinite(s) && s > 0 ? s : 300.0;
  }
  double last = stop <= upTo ? stop : upTo;
  // An empty or reversed span becomes 0.1 long, so there is at least one sample. The negated test
  // also catches NaN.
  if (!(start < last)) last = start + 0.1;
  const double span = last - start;
  // Rounds to the nearest number of steps, then stretches the step to fit: 1000 s at a nominal 300
  // gives 3 steps of 333.3 s.
  const double q = span / nominal + 0.5;
  // The limit of a million also keeps the conversion within int32_t.
  int32_t n = q > 1e6 ? 1000000 : static_cast<int32_t>(q);
  bool shortSpan = false;
  // A span under half the nominal step gets a single sample: 100 s at 300 is sampled at its start,
  // or at 50 s for an average.
  if (n == 0) {
    n = 1;
    shortSpan = true;
  }
  // the step used stays this construction's own: the nominal step is not rewritten, so the
  // samples do not depend on what was computed before
  const double step = span / n;
  out.clear();
  const bool avg = stat == QO_FM_STAT_AVG;
  // An average takes the middle of each step, other statistics take both ends. For 0 to 3600 at
  // 300 that is 12 samples from 150 to 3450, or 13 from 0 to 3600.
  const int32_t count = avg || shortSpan ? n : n + 1;
  double t = avg ? start + step / 2 : start;
  for (int32_t k = 0; k < count; ++k) {
    out.push_back(t);
    t += step;
    // Summing the step can overshoot the end by a rounding error; a small excess is pulled back to
    // the end.
    if (t > last && t - last < 0.1) t = last;
  }
}

// The caller gets the address of pub and hands it back to QoFmDopFree, which releases the whole
// record. Without a parent body the default central body is used.
void* QoFmDopNew(QoTFmDefinition* fm, QoErr& err) {
  err = 0;
  auto* d = new (std::nothrow) Defn();
  if (!d) return err = QO_ERR_NO_MEMORY, nullptr;
  d->pub.staticStat = QO_FM_STAT_AVG;
  d->body = fm && fm->parent ? fm->parent->body : nullptr;
  if (!d->body) {
    QoErr e = 0;
    d->body = QoAsCbGetDefault(e);
  }
  // The centre rests at the body's origin, so relative states computed against it are positions
  // from the body's centre.
  d->centre.posTimes = gOriginTime;
  d->centre.positions = gOrigin;
  d->centre.posCount = 1;
  d->centre.order = 1;
  d->centre.centralBody = d->body;
  d->assetsStale = 1;
  d->pub.impl = d;
  return &d->pub;
}

void QoFmDopFree(void* p, QoErr& err) {
  err = 0;
  Defn* d = D(p);
  if (!d) return;
  FreeAssets(d);
  delete d;
}

// Tells equal (0) from different (1) without any ordering. Two nulls are equal, and just the three
// user settings count, not the assets or the interval.
int32_t QoFmDopCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  auto* x = static_cast<const QoTFmDopDefn*>(a);
  auto* y = static_cast<const QoTFmDopDefn*>(b);
  if (!x || !y) return x != y;
  return x->staticStat != y->staticStat || x->computeMethod != y->computeMethod ||
         x->dopKind != y->dopKind;
}

namespace {

// The rows of one DOP: over all in view the normal matrix of the unit lines of sight (with
// the clock column) is summed as the rows come, in row order as the geometry service sums it,
// in registers; for the best four the rows are kept for the subset search.
struct Rows {
  Defn* d;
  bool all;
  // Kinds 2 and 3 are HDOP and VDOP. This initializer reads d, which therefore has to be declared
  // before it.
  bool local = d->pub.dopKind == 2 || d->pub.dopKind == 3;
  int32_t count = 0;
  // The upper triangle of the symmetric matrix. The clock column is 1 in each row, so sx, sy and
  // sz are plain sums and count is the last diagonal element.
  double sxx = 0, sxy = 0, sxz = 0, sx = 0, syy = 0, syz = 0, sy = 0, szz = 0, sz = 0;

  // The asset at `at` (body-fixed) seen from the point's site.
  void Add(const double* at) {
    // lineOfSight has one row per asset, so further rows, as from overlapping accesses of one
    // asset, are dropped.
    if (static_cast<size_t>(count) >= d->assets.size()) return;
    const double r[3] = {at[0] - d->site[0], at[1] - d->site[1], at[2] - d->site[2]};
    double u[3] = {r[0], r[1], r[2]};
    // GDOP, PDOP and TDOP do not change with the frame of the lines of sight; the
    // horizontal and vertical parts need North-East-Down
    if (!all || local) {
      const double* m = d->ned;
      for (int k = 0; k < 3; ++k)
        u[k] = m[3 * k] * r[0] + m[3 * k + 1] * r[1] + m[3 * k + 2] * r[2];
    }
    if (all) {
      const double len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      // An asset exactly at the site has no direction; its zero vector is kept to avoid a division
      // by zero.
      if (len > 0) {
        const double inv = 1.0 / len;  // one division for the row
        for (double& x : u) x *= inv;
      }
      sxx += u[0] * u[0], sxy += u[0] * u[1], sxz += u[0] * u[2], sx += u[0];
      syy += u[1] * u[1], syz += u[1] * u[2], sy += u[1];
      szz += u[2] * u[2], sz += u[2];
    } else {
      // Rows for the subset search are stored without scaling to unit length.
      std::memcpy(&d->lineOfSight[3 * count], u, sizeof u);
    }
    ++count;
  }

  // The diagonal of the inverse of the symmetric normal matrix, from its 2 x 2 minors (the
  // geometry service's test of a singular matrix, |det| < 1e-12); false when singular.
  bool InverseDiagonal(double q[4]) const {
    const double a00 = sxx, a01 = sxy, a02 = sxz, a03 = sx, a11 = syy, a12 = syz, a13 = sy,
                 a22 = szz, a23 = sz, a33 = count;
    // s0 to s5 are the minors of the first two rows and c0 to c5 those of the last two; their
    // products give the determinant and the four diagonal cofactors without a full inversion.
    const double s0 = a00 * a11 - a01 * a01, s1 = a00 * a12 - a01 * a02, s2 = a00 * a13 - a01 * a03;
    const double s3 = a01 * a12 - a11 * a02, s4 = a01 * a13 - a11 * a03, s5 = a02 * a13 - a12 * a03;
    const double c5 = a22 * a33 - a23 * a23, c4 = a12 * a33 - a13 * a23, c3 = a12 * a23 - a13 * a22;
    const double c2 = a02 * a33 - a03 * a23, c1 = a02 * a23 - a03 * a22, c0 = a02 * a13 - a03 * a12;
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (det > -1e-12 && det < 1e-12) return false;
    const double inv = 1.0 / det;
    q[0] = (a11 * c5 - a12 * c4 + a13 * c3) * inv;
    q[1] = (a00 * c5 - a02 * c2 + a03 * c1) * inv;
    q[2] = (a03 * s4 - a13 * s2 + a33 * s0) * inv;
    q[3] = (a02 * s3 - a12 * s1 + a22 * s0) * inv;
    return true;
  }

  // 1000 is both the upper limit and the answer when there is no solution: fewer than four rows
  // for the four unknowns (three coordinates and the clock), a singular matrix or a failed search.
  double Value() const {
    if (count < 4) return 1000.0;
    const int32_t kind = d->pub.dopKind >= 0 && d->pub.dopKind <= 4 ? d->pub.dopKind : 0;
    double v = 0;
    QoErr de = 0;
    if (all) {
      double q[4];
      if (!InverseDiagonal(q)) return 1000.0;
      // In the order of dopKind: GDOP, PDOP, HDOP, VDOP, TDOP. A diagonal of 1, 1, 4, 1 gives GDOP
      // 2.65, HDOP 1.41 and VDOP 2.
      const double sums[5] = {q[0] + q[1] + q[2] + q[3], q[0] + q[1] + q[2], q[0] + q[1], q[2],
                              q[3]};
      v = std::sqrt(sums[kind]);
    } else {
      double vals[5] = {0, 0, 0, 0, 0};
      double* out[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
      // Just the wanted kind gets an output address; the others stay null.
      out[kind] = &vals[kind];
      QoAsDopBestSubset(d->lineOfSight.data(), count, 4, nullptr, out[0], out[1], out[2], out[3],
                        out[4], de);
      v = vals[kind];
    }
    // Rounding can make a sum negative, and its square root is then NaN, which ends up here.
    if (de || !std::isfinite(v)) return 1000.0;
    return std::min(v, 1000.0);
  }
};

// The DOP at t with the assets where they stand now.
double Dop(Defn* d, const QoTCvPoint* p, double t) {
  Site(d, p);
  Rows rows{d, d->pub.computeMethod != QO_AS_DOP_BEST_FOUR};
  const QoTList* accesses = QoCvPointAccesses(p);
  const int32_t count = accesses->count;
  for (int32_t i = 0; i < count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(accesses->entries[i]);
    // The accesses are in start order, so none after this one can contain t.
    if (iv->start > t) break;
    if (!(t <= iv->stop)) continue;
    // an access of an object that is no asset of this list has no position: left out
    const int32_t k = Find(d, reinterpret_cast<QoWord>(iv->extra));
    if (k >= 0) rows.Add(d->assets[k].position);
  }
  return rows.Value();
}

}  // namespace

// t just selects the accesses in view. The positions are those of the last TimeDepData or static
// evaluation, so the assets have to be placed at t beforehand. Missing data gives 1000.
double QoFmDopValueAt(double t, const QoTCvPoint* p, void* data, QoErr& err) {
  err = 0;
  Defn* d = D(data);
  if (!p || !QoCvPointAccesses(p) || !d) return 1000.0;
  return Dop(d, p, t);
}

// Computes the DOP at each sample of StaticData and reduces the values to their minimum, maximum
// or average. Without samples the result is 1000.
double QoFmDopStaticValue(double, const QoTCvPoint* p, void* data, QoErr& err) {
  err = 0;
  Defn* d = D(data);
  if (!p || !QoCvPointAccesses(p) || !d) return 1000.0;
  const size_t n = d->sampleTimes.size();
  if (n == 0) return 1000.0;
  Site(d, p);
  // the accesses of the assets of the list, in start order, flat; the samples rise, so the
  // ones in view are kept as a sweep: taken in at their start, dropped once ended
  Sweep& w = d->sweep;
  w.Load(d, QoCvPointAccesses(p));
  const int32_t stat = d->pub.staticStat;
  const bool all = d->pub.computeMethod != QO_AS_DOP_BEST_FOUR;
  double best = stat == QO_FM_STAT_MIN ? HUGE_VAL : -HUGE_VAL, sum = 0;
  size_t next = 0;
  for (size_t k = 0; k < n; ++k) {
    const double t = d->sampleTimes[k];
    // With accesses 0 to 100 and 50 to 300, a sample at 150 takes in both if they are new, then
    // drops the first because it has ended.
    while (next < w.start.size() && w.start[next] <= t)
      w.active.push_back(static_cast<int32_t>(next++));
    // Compacts in place: the write position never passes the read position, and the start order of
    // the rows is kept.
    size_t kept = 0;
    for (int32_t i : w.active)
      if (t <= w.stop[i]) w.active[kept++] = i;
    w.active.resize(kept);
    Rows rows{d, all};
    for (int32_t i : w.active) {
      const DopAsset& a = d->assets[w.asset[i]];
      // Without a stored position for this sample, the asset's current position is used.
      rows.Add(a.sampled.size() >= 3 * (k + 1) ? &a.sampled[3 * k] : a.position);
    }
    const double v = rows.Value();
    if (stat == QO_FM_STAT_MIN)
      best = v <= best ? v : best;
    else if (stat == QO_FM_STAT_MAX)
      best = v >= best ? v : best;
    sum += v;
  }
  // the assets are left where the last sample put them
  for (DopAsset& a : d->assets)
    if (a.sampled.size() >= 3 * n)
      std::memcpy(a.position, &a.sampled[3 * (n - 1)], sizeof a.position);
  // Samples without a solution enter the average with their value of 1000.
  if (stat == QO_FM_STAT_AVG) return sum / static_cast<double>(n);
  return best;
}

// Reads pairs of keyword and value up to END DilutionOfPrecision or the end of the file. Keywords
// and values are matched by their beginning, in any case; an unknown value leaves the setting as
// it was.
void QoFmDopLoad(FILE* f, QoTFmFilePair* pair, QoErr& err) {
  err = 0;
  if (!f) {
    QoErr e = 0;
    QoUtErrorPost(QO_ERR_DB_ARG, kSource, __LINE__, 0, e);
    return void(err = QO_ERR_DB_ARG);
  }
  auto* d = pair && pair->fm ? static_cast<QoTFmDopDefn*>(pair->fm->defn) : nullptr;
  std::string w;
  auto begins = [](const std::string& s, const char* k) {
    return s.compare(0, std::strlen(k), k) == 0;
  };
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    const std::string u = QoDbUpper(w);
    if (begins(u, "END")) {
      std::string next;
      // END followed by another word does not close this block, and reading goes on after that
      // word.
      if (!QoDbReadWord(f, next) || begins(QoDbUpper(next), "DILUTIONOFPRECISION")) return;
      continue;
    }
    std::string v;
    // Without a definition the words are still read, so that the file ends up behind the block.
    if (!d || !QoDbReadWord(f, v)) continue;
    v = QoDbUpper(v);
    if (begins(u, "STATICSTAT")) {
      if (begins(v, "MINIMUM"))
        d->staticStat = QO_FM_STAT_MIN;
      else if (begins(v, "MAXIMUM"))
        d->staticStat = QO_FM_STAT_MAX;
      else if (begins(v, "AVERAGE"))
        d->staticStat = QO_FM_STAT_AVG;
    } else if (begins(u, "DOPTYPE")) {
      static const char* const kKinds[] = {"GDOP", "PDOP", "HDOP", "VDOP", "TDOP"};
      for (int k = 0; k < 5; ++k)
        if (begins(v, kKinds[k])) d->dopKind = k;
    } else if (begins(u, "COMPUTEMETHOD")) {
      if (begins(v, "OVERDETERMINED"))
        d->computeMethod = 0;
      else if (begins(v, "BESTFOUR"))
        d->computeMethod = 1;
    }
  }
}

// Writes the keywords and values that QoFmDopLoad recognises. A kind out of range is written as
// GDOP, which is also how Rows::Value computes it.
void QoFmDopSave(FILE* f, QoTFmFilePair* pair, QoErr& err) {
  err = 0;
  auto* d = pair && pair->fm ? static_cast<QoTFmDopDefn*>(pair->fm->defn) : nullptr;
  if (!f || !d) return void(err = QO_ERR_DB_ARG);
  if (d->staticStat == QO_FM_STAT_MIN)
    std::fprintf(f, "        StaticStat          Minimum\n");
  else if (d->staticStat == QO_FM_STAT_MAX)
    std::fprintf(f, "        StaticStat          Maximum\n");
  else if (d->staticStat == QO_FM_STAT_AVG)
    std::fprintf(f, "        StaticStat          Average\n");
  static const char* const kKinds[] = {"GDOP", "PDOP", "HDOP", "VDOP", "TDOP"};
  std::fprintf(f, "        DopType             %s\n",
               kKinds[d->dopKind >= 0 && d->dopKind <= 4 ? d->dopKind : 0]);
  std::fprintf(f, "        ComputeMethod       %s\n",
               d->computeMethod ? "BestFour" : "OverDetermined");
}

const QoTMethod* QoFmDopHooks(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kHooks));
  return kHooks;
}

// Test access to the record's asset positions.
void QoFmDopSetAssets(void* defn, const QoWord* assets, const double* positions, int32_t count) {
  Defn* d = D(defn);
  if (!d) return;
  FreeAssets(d);
  for (int32_t i = 0; i < count; ++i)
    d->assets.push_back(
        {assets[i], {positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]}, nullptr, {}});
  d->lineOfSight.assign(3 * std::max(count, 1), 0.0);
  KeepIds(d);
  // Marked as current so that the given assets are not replaced by a fetched list.
  d->assetsStale = 0;
}

// positions holds all samples of the first asset, then those of the next: with 2 samples, asset 1
// takes values 6 to 11. Call it after QoFmDopSetAssets, which drops earlier samples.
void QoFmDopSetSamples(void* defn, const double* times, int32_t count, const double* positions) {
  Defn* d = D(defn);
  if (!d || count < 0) return;
  d->sampleTimes.assign(times, times + count);
  for (size_t a = 0; a < d->assets.size(); ++a)
    d->assets[a].sampled.assign(positions + 3 * count * a, positions + 3 * count * (a + 1));
}
