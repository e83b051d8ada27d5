#include "addons/dis/QoDISVehOut.h"

#include <cmath>
#include <cstring>

#include "addons/dis/QoDISIO.h"
#include "astro/bodies/QoAsAttitude.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsQuat.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "core/QoUtObjectState.h"
#include "math/QoUtVector.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "time/QoUtDate.h"

namespace {

constexpr const char* kSrc = "QoDISVehOut";
constexpr double kProbe = 0.1;  // s, the step of the finite differences
constexpr double kDeactStep = 0.0001;

QoTVehicle* VehOf(QoTDISVehicle* v) { return reinterpret_cast<QoTVehicle*>(v->vehicleData); }

// A state only when the path answers one inside its ephemeris: the soft codes before and
// after it mean that the vehicle is not there.
bool StateAt(QoTVehicle* veh, double t, double pos[3], double vel[3], QoErr& err) {
  err = 0;
  QoVePathGetState(t, &veh->path, pos, vel, err);
  return err == 0;
}

// The quaternion of a fixed-to-inertial rotation. Every vehicle of a cycle is turned at the
// cycle's time and at the probe step after it: the last two rotations keep theirs.
void FixedToInertialQuat(const double m[9], QoTAsQuat* q, QoErr& err) {
  struct Turn {
    bool set = false;
    double m[9];
    QoTAsQuat q;
  };
  thread_local Turn turns[2];
  thread_local int last = 0;
  for (int k : {last, last ^ 1}) {
    if (turns[k].set && std::memcmp(turns[k].m, m, sizeof turns[k].m) == 0) {
      *q = turns[k].q;
      last = k;
      return;
    }
  }
  QoAsMtxToQuat(m, q, err);
  if (err) return;
  last ^= 1;
  Turn& n = turns[last];
  std::memcpy(n.m, m, sizeof n.m);
  n.q = *q;
  n.set = true;
}

// The rotation from the central body's fixed frame to the body axes at t.
void FixedToBody(QoTVehicle* veh, double t, const double pos[3], const double vel[3], QoTAsQuat* q,
                 QoErr& err) {
  err = 0;
  QoTAsQuat att{0, 0, 0, 1};
  QoVeAttitudeAt(veh, t, pos, vel, &att, err);
  if (err) return;
  QoTAsCentBody* cb = veh->path.ephem.cb;
  if (!cb) cb = QoAsCbGetDefault(err);
  if (!cb) return;
  double m[9];
  QoAsCbFixedToInertial(cb, t, m, err);
  if (err) return;
  QoTAsQuat fi{};
  FixedToInertialQuat(m, &fi, err);
  if (err) return;
  QoAsQuatMult(&att, &fi, q, err);
}

// The PDU timestamp of t; the vehicles of a cycle share it while the dates stay as they are.
QoErr Timestamp(double t, uint32_t* word) {
  thread_local double lastT = 0;
  thread_local uint64_t lastGen = 0;  // 0: none held
  thread_local uint32_t lastWord = 0;
  const uint64_t gen = QoUtDateGeneration();
  if (lastGen == gen && lastT == t) {
    *word = lastWord;
    return 0;
  }
  const QoErr e = QoDISTimestampMake(t, word);
  if (e) return e;
  lastT = t;
  lastGen = gen;
  lastWord = *word;
  return 0;
}

int32_t SendNow(const char* path, QoTDISVehicle* v, double t) {
  QoDISCopyElementSet(&v->dr, &v->estate);
  return QoDISSendEState(path, v, t);
}

// Whether DISSendPDU sent up from the vehicle is taken by the scenario's DIS send alone, with
// the vehicle's settings as its data: the first ancestor that knows the message must hold that
// one handler and no other. Vehicles do not change parents, so this is asked once a vehicle.
bool SendsDirect(const char* path, const QoTDISInfo* info) {
  static constexpr char kMsg[] = "DISSendPDU";
  constexpr int32_t kLen = sizeof kMsg - 1;
  QoErr e = 0;
  QoTInst* o = QoObjResolveInst(path, e);
  if (!o || e) return false;
  QoTObjState& st = QoObjState();
  for (QoTInst* a = o->parent; a && a != &st.rootInst; a = a->parent) {
    int32_t found = 0;
    bool ours = false;
    const QoTMethodEntry* m = QoObjLookupMsg(&a->slot->def->table, kMsg, kLen);
    if (m && m->handler) ++found;
    for (int32_t i = 0; a->exts && i < a->exts->count; ++i) {
      auto* x = static_cast<QoTExtInst*>(a->exts->entries[i]);
      const QoTMethodEntry* h = QoObjLookupMsg(&x->ext->table, kMsg, kLen);
      if (!h || !h->handler) continue;
      ++found;
      ours = h->handler == QoDISSendPduH && x->data == reinterpret_cast<QoWord>(info);
    }
    if (found) return found == 1 && ours;
  }
  return false;
}

void Deactivate(const char* path, QoTDISVehicle* v) {
  QoTDeadReckonSeg& dr = v->dr;
  double pos[3], vel[3];
  QoAsDeadReckonSetStep(&dr, kDeactStep);
  QoAsDeadReckonExtrap(&dr, kDeactStep, pos, vel);
  const double t = dr.time + kDeactStep;
  QoTDeadReckonSeg next = dr;
  next.time = t;
  std::memcpy(next.position, pos, sizeof pos);
  std::memcpy(next.velocity, vel, sizeof vel);
  next.endFlag = static_cast<int32_t>(QO_DIS_DEACTIVATED);
  QoErr e = 0;
  QoAsDeadReckonInit(&next, e);
  dr = next;
  QO_DIS_INFO(v->settings, kSrc, "Vehicle: %s Deactivate Output at: %f", path, t);
  SendNow(path, v, t);
}

}  // namespace

void QoDISMakeElementSet(QoTVehicle* veh, double t, const double pos[3], const double vel[3],
                         QoTDeadReckonSeg* dr, QoErr& err) {
  err = 0;
  QoTDeadReckonSeg s{};
  s.time = t;
  std::memcpy(s.position, pos, 3 * sizeof(double));
  std::memcpy(s.velocity, vel, 3 * sizeof(double));
  // Derivatives by a forward difference; where the path ends within the step (the last
  // state before an ephemeris end) by a backward one, as the body still moves and turns.
  double p1[3], v1[3];
  double step = kProbe;
  QoErr e = 0;
  QoVePathGetState(t + step, &veh->path, p1, v1, e);
  if (e) {
    step = -kProbe;
    e = 0;
    QoVePathGetState(t + step, &veh->path, p1, v1, e);
  }
  if (e && !QoVeStateOk(e)) std::memcpy(v1, vel, sizeof v1);
  for (int k = 0; k < 3; ++k) s.acceleration[k] = (v1[k] - vel[k]) / step;
  QoTAsQuat q0{0, 0, 0, 1}, q1{0, 0, 0, 1};
  FixedToBody(veh, t, pos, vel, &q0, e);
  if (!e) {
    double m[9];
    QoAsQuatToMtx(&q0, m, e);
    QoAsMtxToEulerAny(m, 321, s.orientation, e);
  }
  QoErr e1 = 0;
  FixedToBody(veh, t + step, p1, v1, &q1, e1);
  // the turn over the probe step: q1 times the conjugate of q0 (backwards for a step back)
  const QoTAsQuat conj{-q0.q1, -q0.q2, -q0.q3, q0.q4};
  QoTAsQuat rel{0, 0, 0, 1};
  QoAsQuatMult(&q1, &conj, &rel, e1);
  if (rel.q4 < 0) rel = QoTAsQuat{-rel.q1, -rel.q2, -rel.q3, -rel.q4};  // the shorter way round
  QoErr ae = 0;
  const double h = QoUtSafeAcos(rel.q4, ae);
  if (20.0 * h <= 1e-10 || e1) {
    s.algorithm = 5;
  } else {
    s.algorithm = 4;
    const double f = 2.0 * h / step / std::sin(h);
    s.angVelocity[0] = rel.q1 * f;
    s.angVelocity[1] = rel.q2 * f;
    s.angVelocity[2] = rel.q3 * f;
  }
  QoAsDeadReckonInit(&s, err);
  *dr = s;
}

void QoDISCopyElementSet(const QoTDeadReckonSeg* dr, QoTDISEState* s) {
  for (int k = 0; k < 3; ++k) {
    s->location[k] = dr->position[k];
    s->linearVelocity[k] = static_cast<float>(dr->velocity[k]);
    s->linearAcceleration[k] = static_cast<float>(dr->acceleration[k]);
    s->orientation[k] = static_cast<float>(dr->orientation[k]);
    s->angularVelocity[k] = static_cast<float>(dr->angVelocity[k]);
  }
  s->drAlgorithm = static_cast<uint8_t>(dr->algorithm);
  if (static_cast<uint32_t>(dr->endFlag) & QO_DIS_DEACTIVATED)
    s->appearance |= QO_DIS_DEACTIVATED;
  else
    s->appearance &= ~QO_DIS_DEACTIVATED;
}

int32_t QoDISSendEState(const char* path, QoTDISVehicle* v, double t) {
  QoTDISInfo* info = v->settings;
  // the scenario's one record: a vehicle's own would be one more block to fetch each send
  QoTDISPduRec* rec = info ? info->txRec : nullptr;
  const QoTDISEState* s = &v->estate;
  if (!info || !rec) return -1;
  rec->time = t;
  rec->version = info->version;
  rec->family = 1;
  rec->exercise = info->outExercise;
  rec->type = 1;
  rec->estate = *s;
  if (Timestamp(t, &rec->timestamp)) {
    QO_DIS_ERR(kSrc, "Couldn't generate PDU timestamp");
    return -1;
  }
  if (QoDISPduGenerate(info, rec)) {
    QO_DIS_ERR(kSrc, "Couldn't generate eState PDU");
    return -1;
  }
  QoErr e = 0;
  if (!v->sendDirect) v->sendDirect = SendsDirect(path, info) ? 1 : -1;
  // a trace of the sends sees each PDU go as the message it stands for
  if (v->sendDirect > 0 && QoObjState().traceLevel == 0)
    QoDISSendPduH(info->scenPath, reinterpret_cast<QoWord>(info), reinterpret_cast<QoWord>(rec), e);
  else
    ExecFirst(path, QO_UP, "DISSendPDU", reinterpret_cast<QoWord>(rec), e);
  return e ? -1 : 0;
}

int32_t QoDISVehicleOutput(const char* path, QoTDISVehicle* v, double t) {
  QoTDISInfo* info = v->settings;
  if (!info || !info->outputState || !v->outputEnable) return 0;
  if (!info->txRec) return -1;
  QoErr e = 0;
  QO_DIS_INFO(info, kSrc, "Vehicle: %s processing DIS Output at: %f", path, t);
  QoTVehicle* veh = VehOf(v);
  double pos[3], vel[3];
  if (!veh || !StateAt(veh, t, pos, vel, e)) {
    if (info->verbose) QoUtMsgPost(QO_MSG_ERROR, 1, 0, e, kSrc, __LINE__, "Couldn't get position");
    if (v->outputStarted && !(static_cast<uint32_t>(v->dr.endFlag) & QO_DIS_DEACTIVATED))
      Deactivate(path, v);
    return 0;
  }
  bool send = !v->outputStarted;
  if (!send) {
    // heartbeat, else the drift of the dead-reckoned position (backwards for a step back)
    const double dt = t - v->dr.time;
    // animation times are sums of steps on epoch seconds: a heartbeat due at 5 s may come
    // out a few ulps short, and must not slip to the next step
    send = dt >= info->heartbeat - 1e-6;
    if (!send) {
      double dp[3], dv[3];
      // the drift is of the position: the step's turn of the attitude is not wanted here
      if (QoAsDeadReckonStepTurnsState(v->dr.algorithm)) QoAsDeadReckonSetStep(&v->dr, dt);
      QoAsDeadReckonExtrap(&v->dr, dt, dp, dv);
      const double dx = dp[0] - pos[0], dy = dp[1] - pos[1], dz = dp[2] - pos[2];
      send = std::sqrt(dx * dx + dy * dy + dz * dz) > v->distThresh;
    }
  }
  if (!send) return 0;
  // the element set and the entity state are written once the state's terms are formed:
  // their lines are fetched meanwhile
  const char* kept = reinterpret_cast<const char*>(&v->dr);
  for (size_t at = 0; at < sizeof v->dr + sizeof v->estate; at += 64)
    __builtin_prefetch(kept + at, 1);
  QO_DIS_INFO(info, kSrc, "Vehicle: %s Output PDU at: %f", path, t);
  QoDISMakeElementSet(veh, t, pos, vel, &v->dr, e);
  v->dr.endFlag = 0;
  v->outputStarted = 1;
  // a failed send keeps the element set as if it had gone: the next send follows the rules
  return SendNow(path, v, t);
}

void QoDISShutdown(const char* path, QoTDISVehicle* v) {
  QoTDISInfo* info = v->settings;
  if (info && info->outputState && v->outputEnable && info->txRec && v->outputStarted) {
    QO_DIS_INFO(info, kSrc, "Vehicle: %s shutting down DIS processing ", path);
    if (!(static_cast<uint32_t>(v->dr.endFlag) & QO_DIS_DEACTIVATED))
      Deactivate(path, v);
    else
      QO_DIS_INFO(info, kSrc, "Vehicle: %s already Deactivated", path);
  } else {
    QO_DIS_INFO(info, kSrc, "Vehicle: %s never produced DIS output, No Shutdown required", path);
  }
}
