// Attitude providers of the vehicles: quaternions to the inertial and the fixed frame, and
// the 3-1-3 and 3-2-1 angles.
#include <iterator>

#include "astro/bodies/QoAsAttitude.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsQuat.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/reports/QoVeRpt.h"

namespace {

using qovr::Frame;
using ElemDef = QoTRpElemDef;
// Unit codes for the third value of each table row; kPlain marks the quaternion components, which
// have no dimension.
enum : int32_t { kTime = 2, kAngle = 3, kPlain = 6 };

// Selects the result of AttitudeAt, the one fill function of all four providers; it travels
// through the untyped user pointer.
enum Kind { kQuats, kCbfQuats, kEuler, kYpr };

constexpr ElemDef kQuat[] = {{"Time", 1, kTime, 0},
                             {"q1", 0, kPlain, 0},
                             {"q2", 0, kPlain, 0},
                             {"q3", 0, kPlain, 0},
                             {"q4", 0, kPlain, 0}};
constexpr ElemDef kEul[] = {
    {"Time", 1, kTime, 0}, {"A", 0, kAngle, 0}, {"B", 0, kAngle, 0}, {"C", 0, kAngle, 0}};
constexpr ElemDef kYprDefs[] = {
    {"Time", 1, kTime, 0}, {"Yaw", 0, kAngle, 0}, {"Pitch", 0, kAngle, 0}, {"Roll", 0, kAngle, 0}};

// Takes the path's state at t, gets the attitude quaternion from it, then answers it directly,
// combined with the body's rotation, or as three angles. v[0] is left alone because the frame
// supplies the time; a false answer turns the whole sample into NaN.
bool AttitudeAt(const Frame& f, double t, double* v, void* user) {
  const Kind kind = *static_cast<const Kind*>(user);
  double p[3], w[3];
  if (!qovr::State(f.veh, t, p, w)) return false;
  QoTAsQuat q{};
  QoErr e = 0;
  QoVeAttitudeAt(f.veh, t, p, w, &q, e);
  if (e) return false;
  if (kind == kQuats || kind == kCbfQuats) {
    if (kind == kCbfQuats) {
      double m[9];
      QoTAsQuat fq{}, out{};
      // The rotation is taken at this sample's t because the body turns between samples. Each step
      // runs only if the one before it succeeded, and q is replaced only after all three have.
      QoAsCbFixedToInertial(f.cb, t, m, e);
      if (!e) QoAsMtxToQuat(m, &fq, e);
      if (!e) QoAsQuatMult(&q, &fq, &out, e);
      if (e) return false;
      q = out;
    }
    v[1] = q.q1, v[2] = q.q2, v[3] = q.q3, v[4] = q.q4;
    return true;
  }
  double a[9], angles[3];
  QoAsQuatToMtx(&q, a, e);
  if (e) return false;
  // 313 and 321 name the axis sequences, so the same matrix gives A, B, C for Euler and Yaw,
  // Pitch, Roll for YPR, in the order of their tables.
  if (kind == kEuler)
    QoAsMtxToEulerAny(a, 313, angles, e);
  else
    QoAsMtxToEuler(a, nullptr, 321, angles, e);
  if (e) return false;
  v[1] = angles[0], v[2] = angles[1], v[3] = angles[2];
  return true;
}

// The common body of the four providers. A describe request is answered without opening the
// vehicle and lists no coordinate groups, which is why the data branch uses OpenPath and not Open.
template <size_t N>
QoWord Attitude(const char* service, Kind kind, const ElemDef (&defs)[N], const char* path,
                QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return reinterpret_cast<QoWord>(qorp::Describe(defs, N, nullptr, 0, err));
  Frame f;
  if (!qovr::OpenPath(service, path, data, arg, f)) return 0;
  // The address of the parameter is enough here, since the samples are filled before this call
  // returns.
  return qovr::SampledOverSpan(f, defs, N, AttitudeAt, &kind, nullptr, err);
}

QoWord Quats(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Attitude("Quats", kQuats, kQuat, p, d, a, e);
}
QoWord CBFQuats(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Attitude("CBFQuats", kCbfQuats, kQuat, p, d, a, e);
}
QoWord Euler(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Attitude("Euler", kEuler, kEul, p, d, a, e);
}
QoWord YPR(const char* p, QoWord d, QoWord a, QoErr& e) {
  return Attitude("YPR", kYpr, kYprDefs, p, d, a, e);
}

}  // namespace

const QoTMethod* QoVeRptAttMethods(int32_t* count);
// QoVeRpt.h does not declare this function, so a change of its signature has to be matched
// wherever else it is declared.
const QoTMethod* QoVeRptAttMethods(int32_t* count) {
  static const QoTMethod m[] = {
      {"Quats", Quats, 0}, {"CBFQuats", CBFQuats, 0}, {"Euler", Euler, 0}, {"YPR", YPR, 0}};
  if (count) *count = static_cast<int32_t>(std::size(m));
  return m;
}
