// The conjunction filters of close approach: date and propagation test, apogee-perigee,
// mean elements, orbit path, time windows and sampled range. They work on candidate
// lists only: no object, message or post of their own beyond SGP4's failure posts.
#pragma once
#include <cstdint>
#include <vector>

#include "addons/catalog/QoGdErrors.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

inline constexpr double QO_CA_MU = 3.986008e14;
inline constexpr double QO_CA_J2 = 0.00108261579;
inline constexpr double QO_CA_RE = 6378135.0;
inline constexpr double QO_CA_K2X15 = 33031099865.292267;  // 1.5 J2 R^2 / 2
inline constexpr double QO_CA_REV_DAY_TO_RAD_S = 7.27220521664304e-5;
inline constexpr double QO_CA_RAD_S_TO_REV_DAY = 13750.987083139758;

struct QoTCaCandidate {
  int32_t kind = 0;     // 0 element set, 1 ephemeris primary
  int32_t catalog = 0;  // atoi of the set's name
  QoTTleElem req{};     // start, stop, step (s from the set's epoch) and the parsed set
  // kind 0: the set's model initialised once, owned; its states at single times come from it
  // (copies of the candidate share it, only reading)
  QoTMsgp4Kept* model = nullptr;
  // kind 1: the primary's ephemeris (not owned), true-equator mean-equinox frame
  int32_t count = 0;
  int32_t order = 5;
  const double* times = nullptr;
  const double* pos = nullptr;
  const double* vel = nullptr;
  int32_t cache = 0;
  QoTAsClassical sets[3]{};      // at period start, middle and stop
  double epoch = 0;              // epoch seconds of the set
  QoTTle* tle = nullptr;         // owned
  QoTList* intervals = nullptr;  // QoTUtInterval, owned; null until a filter makes it
  int32_t windowCached = 0;
  QoTList* windows = nullptr;  // own time-filter windows, owned when cached
  // The range filter's spans (start, stop pairs) of its kept windows outside which the range
  // cannot come within the range sought (bounded from its samples); empty until it ran.
  std::vector<double> near;
};

struct QoTCaOrbitGeom {
  double a, e, i, node, w, nu;
  double si, ci, sn, cn, sw, cw, snu, cnu;
  double p, b, r, xp, yp;
  double R[3][3];  // perifocal to inertial; column 2 is the orbit normal W
};

struct QoTCaRelGeom {
  double ir, sinIr, cosIr;
  double line[3];         // unit vector of the mutual ascending node
  double deltaA, deltaB;  // from each orbit's node to the mutual node
  double uA, uB;          // argument of periapsis from the mutual node, [0, 2pi)
  double ecuA, esuA, ecuB, esuB;
  bool ok;  // false for coplanar orbits
};

// One node window of an orbit: [entry, exit] anomalies and whether that side never leaves
// the band (the whole orbit lies within the distance of the other plane on that side).
struct QoTCaNodeWindows {
  double nu1, nu2, nu3, nu4;  // ascending [nu3, nu1], descending [nu2, nu4]
  bool marked1, marked2;
};

// The worker threads of the filter stages: PYX_JOBS, else the processors of the CPU affinity; a
// count set here (tests, benchmarks) wins, 0 goes back to that rule. Results do not depend on it.
int32_t QoCaWorkers();
void QoCaSetWorkers(int32_t n);

// ---- list callbacks
int QoCaCandidateCompare(const void* a, const void* b);
void QoCaCandidateFree(void* c, QoErr& err);
QoTList* QoCaNewCandidateList(QoErr& err);

// ---- geometry
void QoCaOrbitGeomInit(const QoTAsClassical& set, QoTCaOrbitGeom& g);
void QoCaOrbitPoint(QoTCaOrbitGeom& g, double nu, double out[3]);
// Distance from an inertial point to the orbit's path; the true anomaly of the nearest point
// is left in g.nu.
double QoCaPointToOrbit(const double point[3], QoTCaOrbitGeom& g);
void QoCaRelGeomInit(const QoTCaOrbitGeom& a, const QoTCaOrbitGeom& b, QoTCaRelGeom& r);
// Windows of the orbit whose argument of periapsis from the mutual node is u.
void QoCaNodeWindows(const QoTCaOrbitGeom& g, double u, const QoTCaRelGeom& r, double distance,
                     QoTCaNodeWindows& w);

// ---- the stages
// Samples the object's states over [start, stop] (absolute epoch seconds in `times`).
void QoCaEphemeris(QoTCaCandidate* c, double start, double stop, double step, int32_t endPoints,
                   std::vector<double>& times, std::vector<double>& pos, std::vector<double>& vel,
                   QoErr& err);
// The state at one time (epoch seconds); false when it cannot be made.
bool QoCaStateAt(QoTCaCandidate* c, double t, double pos[3], double vel[3]);
// Consumes the element-set list (shallow delete); answers the sorted candidate list.
QoTList* QoCaDateTest(QoTList* sets, double start, double stop, double outOfDate, QoErr& err);
void QoCaApoPeriFilter(QoTList* cands, double upper, double lower, QoErr& err);
// Replaces the osculating set by SGP4 mean elements when the fit converges; true when it did.
bool QoCaMeanSet(QoTAsClassical& set, double time, QoErr& err);
// The SGP4 mean elements (element-set form, epoch at `time`) whose state at their epoch is
// the osculating set's to 1e-10 of its radius; false when the fit does not converge.
bool QoCaMeanFit(const QoTAsClassical& set, double time, QoTTleElem& fitted, QoErr& err);
// The same with the epoch already in the year-and-day form (no date conversion: workers).
bool QoCaMeanFitAt(const QoTAsClassical& set, double epochNum, QoTTleElem& fitted);
void QoCaMeanElements(QoTList* cands, int32_t all3, double start, double stop, QoErr& err);
int32_t QoCaOrbitPathDistance(const QoTAsClassical& a, const QoTAsClassical& b, double pad,
                              double* minDist, QoTCaOrbitGeom* cacheA, int32_t* cacheFilled,
                              QoErr& err);
void QoCaOrbitPathFilter(QoTCaCandidate* primary, QoTList* cands, double pad, QoErr& err);
// The conjunction windows of one pair as a new interval list, or null for coplanar orbits.
// The stop sets (either may be null) bound the error of the revisit period and the turn of
// the planes: with them the windows widen as far as the sets disagree with the model.
QoTList* QoCaConjunctionWindows(double start, double stop, const QoTAsClassical& primMid,
                                const QoTAsClassical& candMid, const QoTAsClassical* primStop,
                                const QoTAsClassical* candStop, double primRate, double candRate,
                                double distance, QoTList** candCache, QoErr& err);
void QoCaTimeFilter(QoTCaCandidate* primary, QoTList* cands, double distance, double start,
                    double stop, QoErr& err);
// Progress: (done, of) -> 1001 to cancel, or null.
using QoTCaProgressFn = QoErr (*)(int32_t done, int32_t of, void* data);
void QoCaRangeFilter(QoTCaCandidate* primary, QoTList* cands, double range, double start,
                     double stop, QoTCaProgressFn progress, void* progressData, QoErr& err);
double QoCaRangeAt(double t, void* pair);
// Greatest and least radius of a two-body or sampled path over [start, stop].
