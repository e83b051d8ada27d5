// The attitude at a time: the attitude table, the targeting with its slews, and the
// seventeen attitude laws, combined in that order.
#include "objects/vehicles/attitude/QoVeAttitude.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/geometry/QoAsDeadReckon.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "math/QoUtScalar.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"

namespace {

// QRV_MAX_ATT, read at the first evaluation that needs it: -1 not read yet.
int32_t& MaxAttSwitch() {
  static int32_t s = -1;
  return s;
}

// QRV_MAX_ATT counts as set whatever its value, even an empty one, because getenv is tested for
// null alone. The answer is kept until QoVeAttResetSwitches puts -1 back.
bool MaxAtt() {
  int32_t& s = MaxAttSwitch();
  if (s < 0) s = std::getenv("QRV_MAX_ATT") ? 1 : 0;
  return s == 1;
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Mag(const double* a) { return std::sqrt(Dot(a, a)); }
void Cross(const double* a, const double* b, double* o) {
  // The three components go to locals first, so o may be the same array as a or b. MatVec does
  // likewise.
  const double x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2],
               z = a[0] * b[1] - a[1] * b[0];
  o[0] = x, o[1] = y, o[2] = z;
}
void MatVec(const double* m, const double* v, double* o) {
  // m is stored row by row: m[0] to m[2] form the first row.
  const double x = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
  const double y = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
  const double z = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
  o[0] = x, o[1] = y, o[2] = z;
}

// align(A to a; B to b): a turned onto A, then about A until b lies in the plane of A and B.
void Align(const double* A, const double* a, const double* B, const double* b, QoTAsQuat* q) {
  QoErr e = 0;
  QoAsQuatFromVecPair(A, a, B, b, q, e);
}

// The rotation (axis sin(th/2), cos(th/2)).
QoTAsQuat AxisQuat(const double* axis, double th) {
  const double s = std::sin(th / 2);
  return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(th / 2)};
}

// The order of the factors matters. The spin laws put the turn on the right of the base
// quaternion, the slew in Targeting puts it on the left of the start quaternion.
QoTAsQuat Mult(const QoTAsQuat& a, const QoTAsQuat& b) {
  QoTAsQuat o{0, 0, 0, 1};
  QoErr e = 0;
  QoAsQuatMult(&a, &b, &o, e);
  return o;
}

QoTAsCentBody* BodyOf(QoTVehicle* veh) {
  if (veh->path.ephem.cb) return veh->path.ephem.cb;
  QoErr e = 0;
  return QoAsCbGetDefault(e);
}

// The azimuth terms of the law, (1, 0) without a parameter record.
void AzimuthOf(const QoTVehicle* veh, double& c, double& sn) {
  c = 1.0, sn = 0.0;
  if (const auto* az = static_cast<const QoTVeAzimuthParams*>(veh->attitude.params)) {
    c = az->cosAz;
    sn = az->sinAz;
  }
}

// The velocity of ECFVVLH, MISSILE and AIRCRAFT: the given one, else the path's a second
// later, else a fallback from the position.
void LawVelocity(QoTVehicle* veh, double t, const double* r, const double* v, bool missile,
                 double* out) {
  if (Mag(v) >= 1e-6) {
    out[0] = v[0], out[1] = v[1], out[2] = v[2];
    return;
  }
  const QoTVeEphem& ep = veh->path.ephem;
  if (ep.count >= 2 && ep.times && ep.positions) {
    // v1 starts at zero, so a path state that leaves the velocity unwritten fails the length test
    // and falls through to the position fallback.
    double p1[3], v1[3] = {0, 0, 0};
    QoErr e = 0;
    QoVePathGetState(t + 1.0, &veh->path, p1, v1, e);
    if (QoVeStateOk(e) && Mag(v1) >= 1e-6) {
      out[0] = v1[0], out[1] = v1[1], out[2] = v1[2];
      return;
    }
  }
  if (missile) {
    // A missile without velocity is taken to move along its position vector, straight away from
    // the body's centre.
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
  } else {
    // This is horizontal and at right angles to the position: r = (7000, 0, 0) gives (0, -7000,
    // 0).
    out[0] = r[1], out[1] = -r[0], out[2] = 0.0;
  }
}

// The limb direction of SUNPOINTINGOCCULNORMAL, inertial.
void LimbDirection(QoTAsCentBody* cb, double t, const double* rf, const double* s, double* u) {
  QoErr e = 0;
  double sn[3] = {s[0], s[1], s[2]};
  const double m = Mag(sn);
  // A zero vector stays zero here instead of being divided by its length.
  if (m > 0) sn[0] /= m, sn[1] /= m, sn[2] /= m;
  double sf[3];
  QoAsCbInertialToFixed1Pt(cb, sn, nullptr, t, sf, nullptr, e);
  double w[3];
  Cross(sf, rf, w);
  double p1[3] = {0, 0, 0}, p2[3] = {0, 0, 0};
  QoAsCbTangent(cb, rf, w, p1, p2, e);
  const double d1[3] = {p1[0] - rf[0], p1[1] - rf[1], p1[2] - rf[2]};
  const double d2[3] = {p2[0] - rf[0], p2[1] - rf[1], p2[2] - rf[2]};
  const double* p = Dot(d1, sf) > Dot(d2, sf) ? p1 : p2;
  double lla[3] = {0, 0, 0};
  QoAsCb1PtCartToLLA(cb, p, nullptr, lla, nullptr, e);
  // lla[0] is the latitude and lla[1] the longitude: latitude 0 and longitude 90 degrees give (0,
  // 1, 0).
  const double uf[3] = {std::cos(lla[0]) * std::cos(lla[1]), std::cos(lla[0]) * std::sin(lla[1]),
                        std::sin(lla[0])};
  QoAsCbFixedToInertial1Pt(cb, uf, nullptr, t, u, nullptr, e);
}

// The dead-reckoning law: the path's current record gives the attitude. False when the
// path holds no dead-reckoning data.
bool DeadReckonAttitude(QoTVehicle* veh, double t, QoTAsQuat* q) {
  QoTVePath& p = veh->path;
  if (p.kind != QO_VE_PATH_DEADRECKON || !p.propData) return false;
  // The parameter reference is the path's data: nothing of it is owned here.
  veh->attitude.params = p.propData;
  QoErr e = 0;
  auto* rec = static_cast<QoTVeDeadReckon*>(p.propData);
  // elemIndex counts from 1. Zero, or an index past the end of the list, leaves rec on the path's
  // own record.
  if (p.elemSets && p.elemIndex > 0 && p.elemIndex <= QoUtListNumEntries(p.elemSets, e))
    if (auto* r = static_cast<QoTVeDeadReckon*>(QoUtListGetNthEntry(p.elemIndex, p.elemSets, e)))
      rec = r;
  if (!rec->segments || QoUtListNumEntries(rec->segments, e) < 1) return false;
  // The search cursor starts at 0 on each call, so the result does not depend on the times asked
  // for before.
  int32_t cursor = 0;
  QoTAsQuat out{0, 0, 0, 1};
  QoErr de = 0;
  QoAsDeadReckonAttitude(BodyOf(veh), rec->segments, rec->timeConstant, &cursor, t, &out, de);
  // A time before the first segment is accepted with the attitude the routine gave. Other errors
  // return before q is written, because the result goes to out first.
  if (de && de != QO_AS_ERR_BEFORE_TABLE) return false;
  *q = out;
  return true;
}

// The attitude law at t; false when it leaves the quaternion as it was.
bool LawAttitude(QoTVehicle* veh, double t, const double* rf, const double* vf, QoTAsQuat* q) {
  QoTVeAttitude& att = veh->attitude;
  QoTAsCentBody* cb = BodyOf(veh);
  QoErr e = 0;
  static const double kX[3] = {1, 0, 0}, kZ[3] = {0, 0, 1}, kNegZ[3] = {0, 0, -1},
                      kNegX[3] = {-1, 0, 0};
  // Without parameters a law falls back to ECFVVLH, whatever att.type says. DEADRECKONATT is
  // exempt because it takes its data from the path.
  const bool noLaw = !att.params && att.type != DEADRECKONATT;
  int32_t type = noLaw ? ECFVVLH : att.type;
  if (type < 0 || type > 16) return false;
  double c, sn;
  AzimuthOf(veh, c, sn);
  const double csn[3] = {c, sn, 0};

  // Fixed-frame laws: both vectors turned by M alone.
  if (type == ECFVVLH || type == AIRCRAFT) {
    double m[9], v[3], mr[3], mv[3];
    QoAsCbFixedToInertial(cb, t, m, e);
    LawVelocity(veh, t, rf, vf, false, v);
    MatVec(m, rf, mr);
    MatVec(m, v, mv);
    if (type == ECFVVLH) {
      // The position goes exactly on body -z, so body z points at the centre, and the velocity
      // fixes the turn about it. Azimuth 0 gives csn = (1, 0, 0), body x toward the velocity; 90
      // degrees gives (0, 1, 0), body y toward it.
      Align(mr, kNegZ, mv, csn, q);
    } else {
      // Here the azimuth acts as a roll about the velocity. At azimuth 0 b is (0, 0, 1), body z on
      // the upward side; MISSILE has the opposite sign, body z on the downward side.
      const double b[3] = {0, sn, c};
      Align(mv, kX, mr, b, q);
    }
    return true;
  }
  if (type == MISSILE) {
    double v[3], ri[3], vi[3];
    LawVelocity(veh, t, rf, vf, true, v);
    QoAsCbFixedToInertial1Pt(cb, rf, v, t, ri, vi, e);
    const double b[3] = {0, sn, -c};
    Align(vi, kX, ri, b, q);
    return true;
  }
  if (type == DEADRECKONATT) return DeadReckonAttitude(veh, t, q);
  if (type == YPRFIXEDECI) {
    const auto* f = static_cast<const QoTVeFixedEciParams*>(att.params);
    if (!f) return false;
    *q = f->fixedQuat;
    return true;
  }
  if (type == SPINNING) {
    const auto* s = static_cast<const QoTVeSpinParams*>(att.params);
    if (!s) return false;
    // The angle is in radians and grows linearly from the epoch: with epoch 100, rate 0.5 and
    // offset 0.2, t = 104 gives 2.2.
    const double th = (t - s->epoch) * s->spinRate + s->offset;
    *q = Mult(s->baseQuat, AxisQuat(s->spinAxis, th));
    return true;
  }

  // The rest work in inertial axes: position alone, or with the velocity.
  const bool withVel =
      type == ECIVVLH || type == NADIRSPINNING || type == NADIRNORMAL || type == SUNPOINTZORBIT;
  // vi stays zero for the laws not listed in withVel, so a new law that reads vi must be added
  // there.
  double ri[3], vi[3] = {0, 0, 0};
  QoAsCbFixedToInertial1Pt(cb, rf, withVel ? vf : nullptr, t, ri, withVel ? vi : nullptr, e);
  if (type == PRFIXEDECIYAWNADIR) {
    const auto* f = static_cast<const QoTVeFixedEciParams*>(att.params);
    if (!f) return false;
    double m[3];
    MatVec(f->fixedMatrix, ri, m);
    // m is the position turned by the fixed matrix, so -m points back to the body's centre, and
    // psi is the angle of that direction in the x-y plane. For m = (0, -1, 0) psi is 90 degrees.
    const double psi = std::atan2(-m[1], -m[0]);
    *q = Mult(f->fixedQuat, AxisQuat(f->bodyZ, psi));
    return true;
  }
  if (type == ECIVVLH) {
    Align(ri, kNegZ, vi, csn, q);
    return true;
  }
  if (type == NADIRNORMAL || type == NADIRSPINNING) {
    double n[3];
    Cross(ri, vi, n);
    if (type == NADIRNORMAL) {
      Align(ri, kNegZ, n, csn, q);
    } else {
      const auto* s = static_cast<const QoTVeSpinParams*>(att.params);
      if (!s) return false;
      const double th = (t - s->epoch) * s->spinRate + s->offset;
      // The quarter turn makes the spin start from the velocity: at th = 0 b is (0, -1, 0), the
      // orbit normal on body -y, which with z to the centre leaves body x on the velocity side.
      const double phi = -(th + M_PI / 2);
      const double b[3] = {std::cos(phi), std::sin(phi), 0};
      Align(ri, kNegZ, n, b, q);
    }
    return true;
  }

  // The Sun laws.
  double S[3], Sdot[3] = {0, 0, 0};
  QoAsCbSunPos(cb, t, S, Sdot, e);
  // From the vehicle to the Sun, unlike S, which ecl uses with its rate to get the normal of the
  // Sun's apparent path.
  const double s[3] = {S[0] - ri[0], S[1] - ri[1], S[2] - ri[2]};
  double ecl[3];
  Cross(S, Sdot, ecl);
  switch (type) {
    case RELSUNLH:
      // RELSUNLH and SUNPOINTING use the same two pairs in opposite order. The first pair of Align
      // is met exactly and the second only as far as the turn about it allows, so here the centre
      // direction wins and in SUNPOINTING the Sun does.
      Align(ri, kNegZ, s, csn, q);
      return true;
    case SUNPOINTING:
      Align(s, csn, ri, kNegZ, q);
      return true;
    case SUNPOINTINGECLPNORMAL:
    case SUNPOINTINGCBIZ: {
      const double* second = type == SUNPOINTINGCBIZ ? kZ : ecl;
      // With the switch on, azimuth 0 puts the Sun on body -z and the second vector toward -x;
      // with it off, the Sun goes on body x and the second vector toward +z.
      if (MaxAtt()) {
        const double a[3] = {0, sn, -c};
        Align(s, a, second, kNegX, q);
      } else {
        Align(s, csn, second, kZ, q);
      }
      return true;
    }
    case SUNPOINTINGOCCULNORMAL: {
      double u[3];
      LimbDirection(cb, t, rf, s, u);
      Align(s, csn, u, kZ, q);
      return true;
    }
    case SUNPOINTZORBIT: {
      double h[3], hs[3];
      Cross(ri, vi, h);
      // hs is at right angles to both the orbit normal and the Sun, so body z can lie in the orbit
      // plane while the Sun stays exactly on csn.
      Cross(h, s, hs);
      Align(s, csn, hs, kZ, q);
      return true;
    }
    case SUNVECTORSPINNING: {
      const auto* sp = static_cast<const QoTVeSpinParams*>(att.params);
      if (!sp) return false;
      const double th = (t - sp->epoch) * sp->spinRate + sp->offset;
      // The reference normal turns backwards in body axes as the body spins forwards: at th = 0 it
      // lies toward body x, at 90 degrees toward -y.
      const double phi = -th;
      const double b[3] = {std::cos(phi), std::sin(phi), 0};
      Align(s, kZ, ecl, b, q);
      return true;
    }
    default:
      return false;
  }
}

// Table interpolation at the table time tt: false when tt lies outside the span (the held
// end quaternion is then in q for the replacing mode).
bool TableAt(const QoTVeAttTable* tb, double tt, QoTAsQuat* q, bool& inside) {
  QoErr e = 0;
  int32_t out = 0;
  const int32_t n = tb->count;
  const int32_t i = QoUtTableSearch(tt, tb->times, n, &out, e);
  // inside and the return value answer different questions: inside says the search did not flag tt
  // as off the table, the return value says that an interpolation was made. QoVeAttitudeAt goes by
  // inside when the table replaces the attitude and by the return value when it adds to it.
  inside = !out;
  if (e) return false;
  if (i == n - 1 || (i == 0 && out) || n < 2) {
    *q = tb->quats[i];
    return false;
  }
  // The fraction of the way between two nodes: times 10 and 20 with tt = 12.5 give 0.25.
  const double f = (tt - tb->times[i]) / (tb->times[i + 1] - tb->times[i]);
  QoAsQuatSlerp(f, 0, &tb->quats[i], &tb->quats[i + 1], q, e);
  return true;
}

// With owned set the caller must release the path with QoMMemFree; otherwise it belongs to ref and
// must not be freed. The instance is tried first, then the stored path, and the result may be
// null.
char* TargetPathOf(const QoTVeTargetRef* ref, bool& owned) {
  owned = false;
  if (!ref) return nullptr;
  if (ref->instance) {
    QoErr e = 0;
    char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(ref->instance), e);
    if (p) {
      owned = true;
      return p;
    }
  }
  return ref->path;
}

void UntargetedAt(QoTVehicle* veh, double t, const double* rf, const double* vf, QoTAsQuat* q);

// The attitude that points the body at the target; when the target cannot answer its
// state the untargeted attitude is used and a warning posted once for that target.
void TargetedAt(QoTVehicle* veh, QoTVeTargetRef* ref, double t, const double* rf, const double* vf,
                QoTAsQuat* q) {
  bool owned = false;
  char* tp = TargetPathOf(ref, owned);
  double pT[3], vT[3];
  QoErr e = 0;
  const int32_t answered = tp ? QoVeTargetEcfState(tp, t, pT, vT, e) : 0;
  if (!answered) {
    if (ref && !ref->stateWarned) {
      ref->stateWarned = 1;
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                  "Pointing target %s gives no position: the vehicle keeps its attitude without "
                  "targeting while it should point at it.",
                  tp ? tp : "(unnamed)");
    }
    // The path is freed only now because the warning above still prints it.
    if (owned) QoMMemFree(tp, e);
    UntargetedAt(veh, t, rf, vf, q);
    return;
  }
  if (owned) QoMMemFree(tp, e);
  QoTAsCentBody* cb = BodyOf(veh);
  // Position and velocity of the target relative to the vehicle, differenced in the fixed frame
  // before the conversion.
  const double rho[3] = {pT[0] - rf[0], pT[1] - rf[1], pT[2] - rf[2]};
  const double rhod[3] = {vT[0] - vf[0], vT[1] - vf[1], vT[2] - vf[2]};
  double ri[3], vi[3];
  QoAsCbFixedToInertial1Pt(cb, rho, rhod, t, ri, vi, e);
  static const double kX[3] = {1, 0, 0}, kZ[3] = {0, 0, 1};
  const QoTVeAttitude& att = veh->attitude;
  if (att.type == PRFIXEDECIYAWNADIR && att.params) {
    const auto* f = static_cast<const QoTVeFixedEciParams*>(att.params);
    // Body z stays exactly on the law's fixed axis, so the target decides only the yaw: body x
    // turns as far toward it as that axis allows.
    Align(f->bodyZ, kZ, ri, kX, q);
  } else if (att.type == RELSUNLH) {
    double c, sn;
    AzimuthOf(veh, c, sn);
    double S[3];
    QoAsCbSunPos(cb, t, S, nullptr, e);
    const double b[3] = {c, sn, 0};
    Align(ri, kZ, S, b, q);
  } else {
    // Body z points at the target, and the relative velocity settles the turn about that line.
    Align(ri, kZ, vi, kX, q);
  }
}

// The attitude with the targeting detached, at the path's state at t.
void UntargetedStateAt(QoTVehicle* veh, double t, QoTAsQuat* q) {
  double r[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  QoErr e = 0;
  QoVePathGetState(t, &veh->path, r, v, e);
  UntargetedAt(veh, t, r, v, q);
}

void UntargetedAt(QoTVehicle* veh, double t, const double* rf, const double* vf, QoTAsQuat* q) {
  // Detaching the targeting keeps QoVeAttitudeAt from entering Targeting again, while the table
  // and the law still count. The pointer must be put back on each way out, and the vehicle must
  // not be evaluated elsewhere meanwhile.
  void* keep = veh->attitude.targeting;
  veh->attitude.targeting = nullptr;
  QoErr e = 0;
  QoVeAttitudeAt(veh, t, rf, vf, q, e);
  veh->attitude.targeting = keep;
}

// The attitude with targeting in effect, at the path's state at t.
void OnTargetStateAt(QoTVehicle* veh, double t, QoTAsQuat* q) {
  double r[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  QoErr e = 0;
  QoVePathGetState(t, &veh->path, r, v, e);
  QoVeAttitudeAt(veh, t, r, v, q, e);
}

bool TargetingInEffect(const QoTVeTargeting* tg) {
  if (!tg || !tg->targetingOn) return false;
  if (!tg->targetIntervals && !tg->schedule) return false;
  QoErr e = 0;
  if (tg->useSchedule && (!tg->schedule || QoUtListNumEntries(tg->schedule, e) < 1)) return false;
  // The target intervals must hold an entry even when the schedule is the list that gets searched.
  return tg->targetIntervals && QoUtListNumEntries(tg->targetIntervals, e) >= 1;
}

// Stage 3; answers pending.
bool Targeting(QoTVehicle* veh, QoTVeTargeting* tg, double t, const double* rf, const double* vf,
               QoTAsQuat* q) {
  QoErr e = 0;
  QoTList* L = tg->useSchedule ? tg->schedule : tg->targetIntervals;
  const int32_t n = L ? QoUtListNumEntries(L, e) : 0;
  if (n < 1) return true;
  QoTVeTgtSearch st{1, t, nullptr, nullptr};
  int32_t foundIndex = 0;
  QoTUtInterval* next = nullptr;
  bool stopped = false;
  for (int32_t k = 1; k <= n; ++k) {
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(k, L, e));
    if (!iv) continue;
    int32_t taken = 0;
    const int32_t goOn = QoVeTgtIntervalSearch(iv, &st, &taken, e);
    if (!goOn) {
      stopped = true;
      // When taken is set, the search stopped one interval past the one found, so iv is already
      // the successor. Stopping at k = 3 with taken set means interval 2 was found and 3 is next.
      foundIndex = taken ? k - 1 : k;
      if (taken) next = iv;
      break;
    }
  }
  if (!stopped) {
    // The list ran out without a stop, so the last interval is the one found and t is marked as
    // out.
    foundIndex = n;
    st.out = 1;
  }
  if (!st.found) return true;
  if (!next && foundIndex < n)
    next = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(foundIndex + 1, L, e));
  bool pending = st.out != 0;
  const QoTUtInterval* I = st.found;
  const double s = I->start, eI = I->stop, D = tg->freeSlewDuration;
  auto* T = static_cast<QoTVeTargetRef*>(I->extra);
  const bool first = foundIndex == 1;
  // st.out is clear between two intervals, which tells a gap apart from the time after the last
  // one.
  const bool gap = t > eI && !st.out && next;
  QoTAsQuat qa{0, 0, 0, 1}, qb{0, 0, 0, 1};
  double ws = 0, we = 0, dur = 0;
  bool set = false;
  // Slew onto the first target during the last D seconds before it. With s = 100, D = 20 and t =
  // 90 it runs from the untargeted attitude at 80 to the pointing at 100. Both ends are taken at
  // the window's limits, not at t, so the times within one window share one slew.
  if (first && st.out && t < s && s - t > 0 && s - t < D) {
    UntargetedStateAt(veh, s - D, &qa);
    OnTargetStateAt(veh, s, &qb);
    ws = s - D, we = s, dur = D, set = true;
  } else if (st.out && t > eI && t - eI > 0 && t - eI < D) {
    OnTargetStateAt(veh, eI, &qa);
    UntargetedStateAt(veh, eI + D, &qb);
    ws = eI, we = eI + D, dur = D, set = true;
  } else if (gap && next->start - eI < 5 * D) {
    const double N = next->start;
    OnTargetStateAt(veh, eI, &qa);
    OnTargetStateAt(veh, N, &qb);
    ws = eI, we = N, dur = N - eI, set = true;
  } else if (gap) {
    const double N = next->start;
    if (t - eI < D) {
      OnTargetStateAt(veh, eI, &qa);
      UntargetedStateAt(veh, eI + D, &qb);
      ws = eI, we = eI + D, dur = D, set = true;
    } else if (N - t < D) {
      UntargetedStateAt(veh, N - D, &qa);
      OnTargetStateAt(veh, N, &qb);
      ws = N - D, we = N, dur = D, set = true;
    } else {
      // An empty window in the past, so that a slew kept from an earlier call cannot pass the test
      // further down. pending is set by hand because it starts false in a gap.
      tg->slewStart = tg->slewStop = t - 1;
      pending = true;
    }
  } else if (st.out && t > eI && t - eI > D) {
    tg->slewStart = tg->slewStop = t - 1;
    pending = true;
  }
  if (set) {
    // Stored only after both end attitudes are known, since the nested evaluations run Targeting
    // on the same tg and may write these fields themselves.
    tg->slewStart = ws;
    tg->slewStop = we;
    tg->slewStartQuat = qa;
    QoErr ae = 0;
    QoAsQuatAngVel(&qa, &qb, dur, tg->slewAxis, &tg->slewRate, ae);
    if (ae) {
      // With a rate of 0 the slew holds its start quaternion throughout the window.
      tg->slewAxis[0] = tg->slewAxis[1] = 0, tg->slewAxis[2] = 1;
      tg->slewRate = 0;
    }
  }
  // Both limits are strict, so at the moment a slew reaches an interval the pointing below takes
  // over.
  if (tg->slewStart < t && t < tg->slewStop) {
    const double th = (t - tg->slewStart) * tg->slewRate;
    *q = Mult(AxisQuat(tg->slewAxis, th), tg->slewStartQuat);
    return false;
  }
  if (s <= t && t <= eI) {
    TargetedAt(veh, T, t, rf, vf, q);
    return false;
  }
  return pending;
}

}  // namespace

// The next MaxAtt call reads the environment again.
void QoVeAttResetSwitches() { MaxAttSwitch() = -1; }

// With targeting in effect, an evaluation writes and reads the slew kept in the targeting record.
bool QoVeAttitudeHasHistory(const QoTVehicle* veh) {
  return veh && TargetingInEffect(static_cast<const QoTVeTargeting*>(veh->attitude.targeting));
}

void QoVeEuler123ToQuat(double a, double b, double c, QoTAsQuat* q, double* matrix, double* zRow,
                        QoErr& err) {
  err = 0;
  const QoTAsQuat qx{std::sin(a / 2), 0, 0, std::cos(a / 2)};
  const QoTAsQuat qy{0, std::sin(b / 2), 0, std::cos(b / 2)};
  const QoTAsQuat qz{0, 0, std::sin(c / 2), std::cos(c / 2)};
  // Angles are in radians and multiplied in the order x, y, z. For a = 90 degrees and b = c = 0
  // the result is (0.7071, 0, 0, 0.7071).
  const QoTAsQuat r = Mult(Mult(qx, qy), qz);
  if (q) *q = r;
  // Each output may be null. err can change only here, when the matrix or its third row is asked
  // for.
  if (matrix || zRow) {
    double m[9];
    QoAsQuatToMtx(&r, m, err);
    if (matrix) std::memcpy(matrix, m, sizeof m);
    if (zRow) zRow[0] = m[6], zRow[1] = m[7], zRow[2] = m[8];
  }
}

void QoVeAttitudeAt(QoTVehicle* veh, double t, const double pos[3], const double vel[3],
                    QoTAsQuat* q, QoErr& err) {
  err = 0;
  if (!veh || !pos || !vel || !q) return;
  QoTVeAttitude& att = veh->attitude;
  const auto* df = static_cast<const QoTVeAttDataFile*>(att.dataFile);
  // Only the table runs on this shifted time: t = 1000 with an offset of 900 looks up 100.
  // Targeting and the laws take t itself.
  const double tt = t - (df ? df->epochOffset : 0.0);
  auto* tb = static_cast<QoTVeAttTable*>(att.table);
  bool pending = true;
  if (tb && tb->use && !tb->addTo && tb->times && tb->quats && tb->count >= 1) {
    bool inside = false;
    TableAt(tb, tt, q, inside);
    // Outside the span q already holds the end quaternion, but the later stages still run and may
    // replace it.
    pending = !inside;
  }
  // hold shuts out targeting and law, so outside the span the end quaternion stays. It is checked
  // apart from use and addTo.
  if (tb && tb->hold) pending = false;
  auto* tg = static_cast<QoTVeTargeting*>(att.targeting);
  if (pending && TargetingInEffect(tg)) pending = Targeting(veh, tg, t, pos, vel, q);
  if (pending) LawAttitude(veh, t, pos, vel, q);
  if (tb && tb->use && tb->addTo && tb->times && tb->quats && tb->count >= 1) {
    QoTAsQuat qf{0, 0, 0, 1};
    bool inside = false;
    // The table rotation is multiplied on the left of the finished attitude. Where no
    // interpolation was made, the attitude stays as it is.
    if (TableAt(tb, tt, &qf, inside)) *q = Mult(qf, *q);
  }
}
