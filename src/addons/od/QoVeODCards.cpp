// The satellite's own cards (delay, arc, optional arc cards) and the results coming back
// (estimated state, generated ephemeris, covariance, a-priori sigmas).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/od/QoODErrors.h"
#include "addons/od/QoODRead.h"
#include "addons/od/QoVeOD.h"
#include "addons/od/engine/QoODCards.h"
#include "astro/orbits/QoAsConvElm.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeEclipse.h"
#include "objects/vehicles/paths/QoVePass.h"
#include "objects/vehicles/paths/QoVePath.h"

namespace {

constexpr double kDeg = 57.29577951308232;
// A stored delay is a distance, so dividing by this gives seconds: 299.792458 becomes 1.0e-6.
constexpr double kLight = 299792458.0;
// Answer of QoVeODGetApriorSigma when there is no satellite record, so that its caller still gets
// six readable values.
const double kZero6[6] = {0, 0, 0, 0, 0, 0};

QoTODVehicle* Rec(QoWord d) { return reinterpret_cast<QoTODVehicle*>(d); }

// Sets err to the null-argument code and posts error 4000 with the caller's line. The post has its
// own error variable, so err keeps the code it was given. The 0 it returns serves as the caller's
// own result.
QoWord Null(QoErr& err, int line) {
  err = QO_OD_ERR_NULL;
  QoErr e = 0;
  QoUtErrorPost(4000, "QoVeOD", line, 0, e);
  return 0;
}

bool CardDateOf(const char* utcg, QoTODCardDate* out) {
  return utcg && QoODParseCardDate(utcg, out);
}

// A null text gives 0, so callers get a number even for a state without an epoch.
double EpochOf(const char* utcg) {
  double v = 0;
  if (utcg) QoODUtcgToEpSec(utcg, v);
  return v;
}

// Index of element (i, j) in the 21-value upper triangle, packed row by row with row r holding 6 -
// r values. It needs i <= j. For (2, 4) the rows before add 6 + 5 = 11 and the offset adds 2,
// giving 13; the diagonal falls on 0, 6, 11, 15, 18 and 20.
int CovIndex(int i, int j) {
  int k = 0;
  for (int r = 0; r < i; ++r) k += 6 - r;
  return k + (j - i);
}

}  // namespace

// Writes the transponder delay card, converted from distance to seconds. A delay that is switched
// off or exactly zero writes no card and is no error.
QoWord QoVeODTDelayCard(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  QoTODVehicle* od = Rec(d);
  if (!od || !arg) return Null(err, __LINE__);
  if (od->useDelay != 0 && od->delay != 0.0)
    QoODCardDelay(reinterpret_cast<FILE*>(arg), 0, od->trackingId, od->delay / kLight);
  return 0;
}

// Writes the mandatory arc cards in a fixed order: satellite parameters, epoch with the fit span,
// then the position and velocity cards of the a-priori state.
QoWord QoVeODManArcCards(const char* path, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  QoTODVehicle* od = Rec(d);
  if (!od || !arg) return Null(err, __LINE__);
  FILE* f = reinterpret_cast<FILE*>(arg);
  QoTODCardDate start{}, stop{}, epoch{};
  // A date that cannot be converted is passed to the epoch card as null, not as a zeroed date.
  const bool hs = QoODCardDateOfEpSec(od->odStart, &start),
             ht = QoODCardDateOfEpSec(od->odStop, &stop);
  const bool he = CardDateOf(od->state.epoch, &epoch);
  // The vehicle's mass properties win over the mass kept in the state, which serves when the
  // vehicle or its mass properties are absent.
  const double mass =
      od->vehicle && od->vehicle->massProps ? od->vehicle->massProps->mass : od->state.mass;
  QoODCardSatpar(f, od->state.maxDegree, od->trackingId, od->state.area, mass);
  QoODCardEpoch(f, he ? &epoch : nullptr, hs ? &start : nullptr, ht ? &stop : nullptr);
  const double in[6] = {od->state.x,  od->state.y,  od->state.z,
                        od->state.vx, od->state.vy, od->state.vz};
  // The state is held in coordinate system 0 at its own epoch, while the cards take system 11 at
  // the reference epoch. QoVeODSetODState makes the opposite conversion when the estimate comes
  // back, so the two calls have to stay in step.
  double out[6] = {0, 0, 0, 0, 0, 0};
  QoAsConvElm(QoVeODBody(od), QO_AS_ELM_CARTESIAN, 0, EpochOf(od->state.epoch), in,
              QO_AS_ELM_CARTESIAN, 11, QoVeODRefEpoch(path), out, err);
  QoODCardElems1(f, 1, 0, out);
  QoODCardElems2(f, out + 3);
  return 0;
}

// Turns the acceleration arcs into a gap-free run of segments, then writes one card per segment
// for each component in use. Untimed arcs supply the background between timed ones. The timed arcs
// must be in order of start, because each is compared with its predecessor alone. With arcs
// 100-200 and 300-400 the segments are background to 100, arc to 200, background to 300, arc to
// 400, then background without an end.
void QoVeODAccelCards(FILE* f, int32_t id, QoTList* arcs) {
  QoErr e = 0;
  const int32_t n = arcs ? QoUtListNumEntries(arcs, e) : 0;
  if (n == 0) return;
  // Without an untimed arc the background stays all zero, with this type for its along-track
  // component.
  QoTODAccel b{};
  b.alongTrackId = 1;
  std::vector<const QoTODAccel*> timed;
  for (int32_t i = 1; i <= n; ++i) {
    auto* a = static_cast<const QoTODAccel*>(QoUtListGetNthEntry(i, arcs, e));
    if (!a) continue;
    if (!a->hasTimes)
      b = *a;  // the last untimed arc is the background
    else
      timed.push_back(a);
  }
  std::vector<QoTODAccel> seg;
  QoTODAccel p{};
  bool haveP = false;
  for (const QoTODAccel* a : timed) {
    if (!haveP) {
      // Background up to the first timed arc. The cards carry just the stop of a segment, so the
      // very early start stands for "from the beginning".
      QoTODAccel bg = b;
      bg.start = -1.0e55;
      bg.stop = a->start;
      bg.hasTimes = 1;
      seg.push_back(bg);
    } else if (a->start == p.start) {
    } else if (a->start > p.stop) {
      // A gap: the previous arc is complete, and background fills the time up to the new start.
      // When the new arc has the same start as the previous one, nothing is pushed and the later
      // arc simply replaces the earlier.
      seg.push_back(p);
      QoTODAccel bg = b;
      bg.start = p.stop;
      bg.stop = a->start;
      bg.hasTimes = 1;
      seg.push_back(bg);
    } else {
      // The arcs overlap or touch, so the earlier one ends where the later begins: 100-200
      // followed by 150-250 gives 100-150 and then 150-250.
      QoTODAccel cut = p;
      cut.stop = a->start;
      seg.push_back(cut);
    }
    p = *a;
    haveP = true;
  }
  // The loop pushes an arc when its successor is seen, so the last one is still pending here. An
  // empty list means there was no timed arc.
  if (!seg.empty()) seg.push_back(p);
  // The closing background has no times, so its cards go out undated.
  seg.push_back(b);
  // A component is used if some segment gives it a value, or estimates it with a non-zero sigma.
  // The choice is made over the whole run, so a used component gets a card in each segment,
  // including those where its value is zero.
  bool use[3] = {false, false, false};
  for (const QoTODAccel& s : seg) {
    auto on = [&](int c) { return s.values[c] != 0.0 || (s.estimate == 1 && s.sigmas[c] != 0.0); };
    use[0] = use[0] || on(0);
    use[1] = use[1] || (on(1) && (s.alongTrackId == 3 || s.alongTrackId == 4));
    use[2] = use[2] || on(2);
  }
  // Card indices are consecutive over the components in use. With all three they are 1, 2, 3; with
  // the first and third 1 and 2; with the third alone A is 0 and C is 1.
  const int32_t A = use[0] ? 1 : 0, B = A + 1, C = use[1] ? B + 1 : A + 1;
  for (const QoTODAccel& s : seg) {
    QoTODCardDate date{};
    const bool hd = s.hasTimes && QoODCardDateOfEpSec(s.stop, &date);
    const QoTODCardDate* dp = hd ? &date : nullptr;
    if (use[0]) QoODCardAccel(f, A, 1, s.estimate, id, s.values[0], dp, s.sigmas[0]);
    if (use[1]) QoODCardAccel(f, B, s.alongTrackId, s.estimate, id, s.values[1], dp, s.sigmas[1]);
    if (use[2]) QoODCardAccel(f, C, 2, s.estimate, id, s.values[2], dp, s.sigmas[2]);
  }
}

// Writes the optional arc cards: accelerations, drag, ephemeris output, residuals, solar
// radiation, step and covariance. Drag and solar radiation get a sigma of 0 when they are modelled
// but not estimated.
QoWord QoVeODOptArcCards(const char* path, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  QoTODVehicle* od = Rec(d);
  if (!od || !arg) return Null(err, __LINE__);
  FILE* f = reinterpret_cast<FILE*>(arg);
  QoTODState& s = od->state;
  QoVeODAccelCards(f, od->trackingId, od->accels);
  if (s.useDrag == 1) QoODCardDrag(f, od->trackingId, s.cd, od->estDrag == 1 ? od->dragSigma : 0.0);
  QoErr ue = 0;
  // The unit is asked of the objects above this one; without a path it stays 0, which falls
  // outside the accepted 21 to 39 and so turns generation off.
  const int32_t unit =
      path ? static_cast<int32_t>(ExecFirst(path, QO_UP, "VehUnitByID", d, ue)) : 0;
  bool generate = od->genEphem == 1;
  if (generate && (unit < 21 || unit > 39)) {
    // the user's setting stays; only this run goes without the ephemeris
    generate = false;
    QoUtMsgPost(
        QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
        "%s: no ephemeris file unit of this run is left for the satellite (unit %d); its ephemeris "
        "is not generated this time",
        path ? path : "satellite", unit);
  }
  if (generate) {
    double start = 0, stop = 0;
    // A missing or unreadable limit falls back to the fit span and is written back into the state,
    // so the state shows the span that was really used.
    if (!s.start || !QoODUtcgToEpSec(s.start, start)) {
      start = od->odStart;
      QoODSetText(s.start, QoODEpSecToUtcg(start));
    }
    if (!s.stop || !QoODUtcgToEpSec(s.stop, stop)) {
      stop = od->odStop;
      QoODSetText(s.stop, QoODEpSecToUtcg(stop));
    }
    // A window that ends before the fit starts, or is empty or reversed, is replaced by the whole
    // fit span. The negated comparisons also catch a value that is not a number.
    if (!(stop > od->odStart) || !(stop > start)) {
      start = od->odStart;
      stop = od->odStop;
      QoODSetText(s.start, QoODEpSecToUtcg(start));
      QoODSetText(s.stop, QoODEpSecToUtcg(stop));
    }
    // The ephemeris cannot begin before the fit does. For a fit from 0 to 86400 and a window from
    // -3600 to 7200, the window becomes 0 to 7200.
    if (start < od->odStart) {
      start = od->odStart;
      QoODSetText(s.start, QoODEpSecToUtcg(start));
    }
    QoTODCardDate a{}, b{};
    // The card dates are read from the texts as corrected above, so cards and state agree.
    const bool ha = CardDateOf(s.start, &a), hb = CardDateOf(s.stop, &b);
    QoODCardOrbfil(f, 2, unit, 0, 0, od->trackingId, ha ? &a : nullptr, hb ? &b : nullptr, s.step);
    QoODCardOrbtvu(f, 0, od->trackingId, ha ? &a : nullptr, hb ? &b : nullptr, s.step);
  }
  QoODCardResidu(f, 0, 0);
  if (s.useSRP == 1) QoODCardSolrad(f, od->trackingId, s.cr, od->estSRP == 1 ? od->srpSigma : 0.0);
  QoODCardStep(f, od->trackingId, s.step);
  // When the orbit is not estimated, a zero matrix goes out in place of the stored covariance,
  // which stays untouched.
  static const double kNone[21] = {0};
  QoODCardVarcov(f, od->trackingId, 1, od->estOrb == 1 ? od->cov : kNone);
  return 0;
}

// Takes over the estimate. Each value about to be replaced is first saved, coefficients and state
// in apriori and sigmas in the prev fields, so the order of the assignments matters. Drag, solar
// radiation and orbit are handled separately, each under its own estimate flag.
QoWord QoVeODSetODState(const char* path, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  QoTODVehicle* od = Rec(d);
  auto* est = reinterpret_cast<const QoTODEstimateRec*>(arg);
  if (!od || !est) return Null(err, __LINE__);
  if (!od->apriori) od->apriori = QoVeODStateDup(nullptr);
  if (!od->apriori) {
    err = 13;
    return 0;
  }
  QoTODState& s = od->state;
  if (od->estDrag == 1) {
    od->apriori->cd = s.cd;
    s.cd = est->cd;
    od->prevDragSigma = od->dragSigma;
    od->dragSigma = est->cdSigma;
  }
  if (od->estSRP == 1) {
    od->apriori->cr = s.cr;
    s.cr = est->cr;
    od->prevSRPSigma = od->srpSigma;
    od->srpSigma = est->crSigma;
  }
  if (od->estOrb != 1) return 0;
  double* const xyz[6] = {&s.x, &s.y, &s.z, &s.vx, &s.vy, &s.vz};
  double* const apr[6] = {&od->apriori->x,  &od->apriori->y,  &od->apriori->z,
                          &od->apriori->vx, &od->apriori->vy, &od->apriori->vz};
  for (int i = 0; i < 6; ++i) *apr[i] = *xyz[i];
  double t = EpochOf(s.epoch);
  // The estimated state holds at the start of the fit, so the stored epoch moves there before the
  // conversion uses it.
  if (t != od->odStart) {
    t = od->odStart;
    QoODSetText(s.epoch, QoODEpSecToUtcg(t));
  }
  double out[6];
  QoAsConvElm(QoVeODBody(od), QO_AS_ELM_CARTESIAN, 11, QoVeODRefEpoch(path), est->state,
              QO_AS_ELM_CARTESIAN, 0, t, out, err);
  if (err) return 0;
  for (int i = 0; i < 6; ++i) *xyz[i] = out[i];
  // The path gets a duplicate of the state, so the record and the path do not share one object.
  if (od->vehicle) {
    QoTODState* data = QoVeODStateDup(&s);
    QoVePathSetProp(&od->vehicle->path, 2, "KELM", data, 1, err);
  }
  return 0;
}

// Installs the generated trajectory as the vehicle's ephemeris. Converted points go into new
// arrays first, and the trajectory gives up its own arrays after each point has converted, so a
// failure on the way leaves the path as it was.
QoWord QoVeODSetODEphemeris(const char* path, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  QoTODVehicle* od = Rec(d);
  auto* T = reinterpret_cast<QoTODTrajectory*>(arg);
  if (!od || !T) return Null(err, __LINE__);
  if (od->genEphem != 1) return 0;
  if (T->count < 1 || !T->times || !T->positions || !T->velocities || !od->vehicle) {
    err = QO_VE_ERR_NO_POINTS;
    return 0;
  }
  QoTVehicle* veh = od->vehicle;
  QoTAsCentBody* cb = QoVeODBody(od);
  const int32_t n = T->count;
  T->start = T->times[0];
  T->stop = T->times[n - 1];
  auto* pos = static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(n), sizeof(double), err));
  auto* vel =
      pos ? static_cast<double*>(QoMMemAlloc(3 * static_cast<size_t>(n), sizeof(double), err))
          : nullptr;
  auto* avail = vel ? QoMMemNew<QoTUtInterval>(err) : nullptr;
  // The three allocations are chained, so this one test covers a failure of any of them. The frees
  // use their own error variable to keep the allocation error in err.
  if (!avail) {
    QoErr e = 0;
    if (pos) QoMMemFree(pos, e);
    if (vel) QoMMemFree(vel, e);
    return 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    double in[6], out[6];
    std::memcpy(in, T->positions + 3 * i, 3 * sizeof(double));
    std::memcpy(in + 3, T->velocities + 3 * i, 3 * sizeof(double));
    QoErr ce = 0;
    // Each point is converted from system 4 to system 0 at its own time.
    QoAsConvElm(cb, QO_AS_ELM_CARTESIAN, 4, T->times[i], in, QO_AS_ELM_CARTESIAN, 0, T->times[i],
                out, ce);
    if (ce) {
      err = ce;
      QoErr e = 0;
      QoMMemFree(pos, e);
      QoMMemFree(vel, e);
      QoMMemFree(avail, e);
      return 0;
    }
    std::memcpy(pos + 3 * i, out, 3 * sizeof(double));
    std::memcpy(vel + 3 * i, out + 3, 3 * sizeof(double));
  }
  avail->start = T->start;
  avail->stop = T->stop;
  avail->kind = 0;
  // The pass number at the new start is asked for before DelState runs further down. A result
  // below 1 is raised to 1.
  if (veh->path.passDefn && veh->path.passDefn->maintainPassNum && path) {
    QoErr pe = 0;
    double t0 = T->start;
    const int32_t first = static_cast<int32_t>(
        ExecFirst(path, QO_LOCAL, "DeterminePassNumber", reinterpret_cast<QoWord>(&t0), pe));
    veh->path.passDefn->firstPass = first < 1 ? 1 : first;
  }
  QoErr e = 0;
  QoMMemFree(T->positions, e);
  QoMMemFree(T->velocities, e);
  T->positions = T->velocities = nullptr;
  // The time array itself moves to the path. Clearing the trajectory's pointer keeps it from
  // holding an array it has given away.
  double* times = T->times;
  T->times = nullptr;
  if (path) ExecFirst(path, QO_LOCAL, "DelState", 0, e);
  QoVePathInstallEphem(&veh->path, n, times, pos, vel, e);
  // The interval already attached to the path is freed before the new one takes its place.
  if (veh->path.ephem.available) QoMMemFree(veh->path.ephem.available, e);
  veh->path.ephem.available = avail;
  QoVeEclipseClear(veh, e);
  if (veh->path.kind == 2 && veh->path.passDefn) QoVePathCalcPasses(&veh->path, e);
  if (path) {
    QoUtRefNotify(path, 2, e);
    ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
    ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
  }
  return 0;
}

// Stores the estimated covariance, keeping the former one in aprCov, and does nothing unless
// updating is switched on.
QoWord QoVeODSetCovariance(const char*, QoWord d, QoWord arg, QoErr& err) {
  err = 0;
  QoTODVehicle* od = Rec(d);
  if (!od || !arg) return Null(err, __LINE__);
  if (od->updateCov != 1) return 0;
  const double* in = reinterpret_cast<const double*>(arg);
  for (int i = 0; i < 6; ++i)
    for (int j = i; j < 6; ++j) {
      const int k = CovIndex(i, j);
      double v = in[k];
      // For element code 4 the indices from 2 up are angles, turned from radians to degrees once
      // per angular index. Element (0, 1) is unchanged, (0, 2) is multiplied by 57.2958 and (2, 3)
      // by its square, about 3282.8. Since j >= i, testing j first is enough.
      if (od->covElemCode == 4 && j >= 2) {
        v *= kDeg;
        if (i >= 2) v *= kDeg;
      }
      od->aprCov[k] = od->cov[k];
      od->cov[k] = v;
    }
  return 0;
}

// Square roots of the covariance diagonal. With updating on, the a-priori matrix is the copy
// QoVeODSetCovariance keeps; otherwise cov itself was never replaced there. The answer lives in
// the record and is overwritten by the next call.
QoWord QoVeODGetApriorSigma(const char*, QoWord d, QoWord, QoErr& err) {
  err = 0;
  QoTODVehicle* od = Rec(d);
  if (!od) return Null(err, __LINE__), reinterpret_cast<QoWord>(kZero6);
  const double* c = od->updateCov == 1 ? od->aprCov : od->cov;
  for (int i = 0; i < 6; ++i) od->sigmaAnswer[i] = std::sqrt(c[CovIndex(i, i)]);
  return reinterpret_cast<QoWord>(od->sigmaAnswer);
}
