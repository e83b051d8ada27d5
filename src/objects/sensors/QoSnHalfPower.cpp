/*
 * Defines a conic sensor pattern whose half angle follows from a frequency and an antenna
 * diameter. QoSnRegisterHalfPower hands the functions here to the pattern type table, which then
 * reaches them by pointer. They share one QoTSnHalfPower record, with the half angle in radians in
 * memory and in degrees in the file. Changing frequency or diameter does not update the angle
 * until QoSnHalfPwrHalfAngle is called.
 */
#include "objects/sensors/QoSnHalfPower.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "math/QoUtVector.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTypes.h"

namespace {

constexpr char kSource[] = "QoSn";
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

void PostNull(int line) {
  QoErr e;
  QoUtErrorPost(QO_SN_ERR_NULL, kSource, line, 0, e);
}

// The defaults 14.5 and 1.0 give a half angle of about 0.01264 rad, or 0.724 degrees.
void HpNew(const char*, QoTSensor*, void** data, QoErr& err) {
  err = 0;
  auto* d = QoMMemNew<QoTSnHalfPower>(err);
  *data = d;
  if (!d) return;
  *d = QoTSnHalfPower{0.0, 14.5, 1.0, 0.0};
  QoSnHalfPwrHalfAngle(d, err);
}

// Nonzero means different. Two null records are equal, and the half angle is compared too because
// a loaded one may not match the dish.
int32_t HpCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  if (!a || !b) return a != b;
  auto* x = static_cast<const QoTSnHalfPower*>(a);
  auto* y = static_cast<const QoTSnHalfPower*>(b);
  return std::fabs(x->halfAngle - y->halfAngle) > 1e-8 ||
         std::fabs(x->frequency - y->frequency) > 1e-8 ||
         std::fabs(x->diameter - y->diameter) > 1e-8 || std::fabs(x->reserved - y->reserved) > 1e-8;
}

double HpHalf(const void* data, QoErr& err) {
  err = 0;
  return data ? static_cast<const QoTSnHalfPower*>(data)->halfAngle : 0.0;
}

void HpSave(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  QoTSnHalfPower* d = QoSnCtxPatternData<QoTSnHalfPower>(ctx);
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    PostNull(__LINE__);
    return;
  }
  // Appends at the end of the file, wherever the position was before.
  std::fseek(f, 0, SEEK_END);
  std::fprintf(f, "        HalfAngle               %16.12le\n", d->halfAngle / kDeg);
  std::fprintf(f, "        Frequency               %16.12le\n", d->frequency);
  std::fprintf(f, "        AntennaDiameter         %16.12le\n", d->diameter);
}

void ReadFinite(FILE* f, double& to) {
  double v;
  // The scan also accepts "inf" and "nan", so the finite test is needed; a rejected value leaves
  // the default in place.
  if (std::fscanf(f, "%lf", &v) == 1 && std::isfinite(v)) to = v;
}

// The saved half angle is kept as read, even when it does not follow from the dish.
void HpLoad(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  QoTSnHalfPower* d = QoSnCtxPatternData<QoTSnHalfPower>(ctx);
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  std::string w, u;
  while (QoSnBlockWord(f, "HALFPOWER", w, u)) {
    if (QoSnStarts(u, "HALFANGLE"))
      QoSnReadAngle(f, kQoSnMaxConeDeg, d->halfAngle);
    else if (QoSnStarts(u, "FREQUENCY"))
      ReadFinite(f, d->frequency);
    else if (QoSnStarts(u, "ANTENNADIAMETER"))
      ReadFinite(f, d->diameter);
  }
}

}  // namespace

void QoSnHalfPwrHalfAngle(QoTSnHalfPower* d, QoErr& err) {
  err = 0;
  if (!d) {
    err = QO_SN_ERR_NULL;
    PostNull(__LINE__);
    return;
  }
  // The angle shrinks as the product of both values grows, and is capped at a quarter turn once
  // the product falls below about 0.1167. A zero or negative input gives 0 instead of a division
  // by zero.
  if (d->frequency > 0.0 && d->diameter > 0.0) {
    d->halfAngle = 0.1832595714594046 / (d->frequency * d->diameter);
    if (d->halfAngle > kPi / 2.0) d->halfAngle = kPi / 2.0;
  } else {
    d->halfAngle = 0.0;
  }
}

double QoSnHalfPowerFov(const void* data, const double* v, QoErr& err) {
  err = 0;
  QoErr e = 0;
  // Positive inside the cone, zero on its edge, negative outside; v must be a unit vector with z
  // along the boresight. For a half angle of 0.5, v[2] = 1 gives 0.5.
  return static_cast<const QoTSnHalfPower*>(data)->halfAngle - QoUtSafeAcos(v[2], e);
}

void QoSnHalfPowerOutline(void* data, QoTList* outlines, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnHalfPower*>(data);
  if (!d || !outlines) {
    err = QO_SN_ERR_NULL;
    return;
  }
  QoTSnOutline* o = QoSnOutlineNew(err);
  if (!o) return;
  QoAsProjPatConicOutline(0.0, d->halfAngle, 0.0, 2.0 * kPi, o, err);
  if (err) {
    // Until it is added to the list, the outline belongs to this function and must be freed on
    // failure.
    QoErr e;
    QoSnOutlineFree(o, e);
    return;
  }
  QoUtListAddEntry(o, outlines, err);
}

void QoSnRegisterHalfPower(QoErr& err) {
  QoSnAddPatternType("HalfPower", 1, QoSnHalfPowerOutline, QoSnHalfPowerFov, HpHalf,
                     QoSnConicInterp, HpSave, HpLoad, QoSnPlainFree, HpNew,
                     QoSnPlainCopy<QoTSnHalfPower>, HpCompare, "Half Power", err);
}
