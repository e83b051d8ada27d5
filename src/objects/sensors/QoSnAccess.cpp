#include "objects/sensors/QoSnAccess.h"

#include <cmath>
#include <cstring>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsQuat.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtil.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

QoTSensor* Rec(QoWord data) { return reinterpret_cast<QoTSensor*>(data); }

}  // namespace

void QoSnBodyRotation(const QoTIvStateCache* c, double* b, double time) {
  const QoTAsQuat q{c->attitude[0], c->attitude[1], c->attitude[2], c->attitude[3]};
  QoErr e = 0;
  if (c->attFrame) {
    QoAsQuatToMtx(&q, b, e);
    return;
  }
  double a[9], f2i[9];
  QoAsQuatToMtx(&q, a, e);
  QoAsCbFixedToInertial(c->centralBody, time, f2i, e);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      b[3 * i + j] = a[3 * i] * f2i[j] + a[3 * i + 1] * f2i[3 + j] + a[3 * i + 2] * f2i[6 + j];
}

double QoSnFovOfDirection(const QoTSnFovData* fov, const double* b, const double* e, double len) {
  double v[3];
  if (len <= 0.1) {
    // too close to tell a direction: tested as on the boresight
    v[0] = v[1] = 0.0;
    v[2] = 1.0;
  } else {
    for (int i = 0; i < 3; ++i) v[i] = (b[3 * i] * e[0] + b[3 * i + 1] * e[1] + b[3 * i + 2] * e[2]) / len;
    if (fov->handedness == 0) v[1] = -v[1];
  }
  const QoTSnPattern* p = fov->pattern;
  if (!p || !p->type || !p->type->fov || !p->data) return -1.0;
  QoErr err = 0;
  return p->type->fov(p->data, v, err);
}

QoWord QoSnFovAccessInit(const char*, QoWord sensor, QoWord arg, QoErr& err) {
  err = 0;
  const QoTSensor* sn = Rec(sensor);
  auto* fov = reinterpret_cast<QoTSnFovData*>(arg);
  if (!sn || !fov) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  fov->handedness = sn->orient.handedness;
  fov->pattern = sn->pattern;
  return arg;
}

void* QoSnFovPrepare(QoWord ownData, QoWord, QoErr& err) {
  err = 0;
  auto* fov = QoMMemNew<QoTSnFovData>(err);
  if (!fov) return nullptr;
  QoErr e = 0;
  char* path = QoUtGetInstPath(ownData, e);
  if (path) ExecFirst(path, QO_UPLOCAL, "SnFovAccessInit", reinterpret_cast<QoWord>(fov), err);
  else err = QO_SN_ERR_NULL;
  QoMMemFree(path, e);
  return fov;
}

void* QoSnGsdPrepare(QoWord ownData, QoWord otherData, QoErr& err) {
  err = 0;
  auto* g = QoMMemNew<QoTSnGsdData>(err);
  if (!g) return nullptr;
  QoErr e = 0;
  char* other = QoUtGetInstPath(otherData, e);
  char* own = QoUtGetInstPath(ownData, e);
  if (other) {
    e = 0;
    const auto* m = reinterpret_cast<const double*>(ExecFirst(other, QO_UPLOCAL, "CBFToLocal", 0, e));
    if (!e && m) std::memcpy(g->cbfToLocal, m, sizeof g->cbfToLocal);
  }
  if (own) {
    const struct { const char* msg; double* to; } reads[] = {
        {"FocalConstant", &g->focal}, {"IQConstant", &g->iqConstant}, {"IQGsdCoef", &g->iqGsdCoef}};
    for (const auto& r : reads) {
      e = 0;
      const auto* v = reinterpret_cast<const double*>(ExecFirst(own, QO_UPLOCAL, r.msg, 0, e));
      *r.to = !e && v ? *v : 0.0;
    }
  }
  QoMMemFree(other, e);
  QoMMemFree(own, e);
  return g;
}

void QoSnPreparedFree(void* prepared, QoErr& err) { QoMMemFree(prepared, err); }

double QoSnFovValue(double time, QoTIvEvalArgs* a) {
  const auto* fov = static_cast<const QoTSnFovData*>(a->prepared);
  if (!fov) return -1.0;
  const QoTIvStateCache& c = a->own->cache;
  double b[9];
  QoSnBodyRotation(&c, b, time);
  return QoSnFovOfDirection(fov, b, c.relPosition, c.range);
}

double QoSnGsdValue(double, QoTIvEvalArgs* a) {
  const auto* g = static_cast<const QoTSnGsdData*>(a->prepared);
  if (!g || g->focal == 0.0) return 1.0e10;
  const QoTIvStateCache& c = a->own->cache;
  const double up[3] = {-g->cbfToLocal[6], -g->cbfToLocal[7], -g->cbfToLocal[8]};
  const double other[3] = {c.position[0] + c.relPosition[0], c.position[1] + c.relPosition[1],
                           c.position[2] + c.relPosition[2]};
  QoErr e = 0;
  return QoUtElevWeightedRange(up, c.position, other, g->focal, e);
}

double QoSnAngularStep(const QoTSensor* sn, double requested) {
  if (requested != 0.0) return requested;
  const QoTSnPattern* p = sn ? sn->pattern : nullptr;
  const double base = p && p->type && p->type->flag == 0 ? 0.11635528666666667 : 0.34906586;
  QoErr e = 0;
  const double h = p && p->type && p->type->halfAngle && p->data ? p->type->halfAngle(p->data, e) : 0.0;
  if (h >= kPi / 4.0) return base;
  const double s = h * base * 1.2732395447351628;
  return s < 0.008726646 ? 0.008726646 : s;
}

namespace {
const QoTMethod kAccess[] = {
    {"SnFovAccessInit", QoSnFovAccessInit, 0},
};
}  // namespace

const QoTMethod* QoSnAccessMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kAccess / sizeof kAccess[0]);
  return kAccess;
}
