// The built-in Earth, Moon and Sun, the Earth constants block and the Earth constant sets.
#pragma once
#include <cstdint>
#include <cstdio>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsJpl.h"

// Coordinate-system codes of the central bodies.
enum : int32_t {
  QO_AS_CS_FIXED = 0,
  QO_AS_CS_J2000 = 1,
  QO_AS_CS_MEAN_OF_DATE = 2,
  QO_AS_CS_MEAN_OF_EPOCH = 3,
  QO_AS_CS_TRUE_OF_DATE = 4,
  QO_AS_CS_TRUE_OF_EPOCH = 5,
  QO_AS_CS_B1950 = 6,
  QO_AS_CS_MEAN_EQ_TRUE_EQ = 7,
  QO_AS_CS_J2000_ECLIPTIC = 8,
  QO_AS_CS_MEAN = 10,
  QO_AS_CS_TRUE = 11,
  QO_AS_CS_ALIGNMENT_AT_EPOCH = 12,
};

// Constant-set codes.
enum : int32_t {
  QO_AS_CONST_USER = 1,
  QO_AS_CONST_WGS72 = 2,
  QO_AS_CONST_WGS84 = 3,
  QO_AS_CONST_IAU64 = 4,
  QO_AS_CONST_IAU76 = 5,
};

// The Earth constants block, the body data of the built-in Earth.
struct QoTAsEarthConst {
  double rotRate;      // rad/s
  double nutInterval;  // s
  int32_t constType;
};

// One constant set as QoAsSetEarthConst takes it.
struct QoTAsConst {
  double eqRadius;
  double polarRadius;  // not read by the setter
  double flattening;
  double gm;
  double j2;
  double j4;
  double rotRate;
  int32_t constType;
};

// ---- built-in Earth ----
QoTAsCentBody* QoAsCbCreateEarth(const char* folder, int32_t constType, QoErr& err);
QoTAsCentBody* QoAsCbReloadEarth(const char* earthFolder, QoErr& err);
void EarthInit(QoTAsCentBody* cb, QoErr& err);
void EarthLoad(QoTAsCentBody* cb, FILE* stream, const char* folder, QoErr& err);
void EarthSave(QoTAsCentBody* cb, FILE* stream, QoErr& err);
void EarthFree(QoTAsCentBody* cb, QoErr& err);
void EarthCopy(const QoTAsCentBody* src, QoTAsCentBody* dst, QoErr& err);
void EarthSet(QoTAsCentBody* cb, QoErr& err);
void EarthAngularVel(QoTAsCentBody* cb, double time, double* out, QoErr& err);
void EarthAngularAcc(QoTAsCentBody* cb, double time, double* out, QoErr& err);
double EarthGravCoef(QoTAsCentBody* cb, int32_t kind, int32_t n, int32_t m, int32_t normalized,
                     QoErr& err);
void EarthEphemeris(QoTAsCentBody* cb, double time, double* pos, double* vel, QoErr& err);
void EarthFromSunEphemeris(QoTAsCentBody* cb, double time, double* pos, double* vel, QoErr& err);
void EarthFixedToInertial(QoTAsCentBody* cb, double time, double* m, QoErr& err);
void EarthInertialToFixed(QoTAsCentBody* cb, double time, double* m, QoErr& err);
int32_t EarthCoordXforms(QoTAsCentBody* cb, int32_t from, double fromEpoch, int32_t to,
                         double toEpoch, double* m, double* angVel, int32_t* frame, QoErr& err);
// The registered Earth, created with WGS84 when none is registered.
QoTAsCentBody* QoAsCbEarth(QoErr& err);

// ---- built-in Moon and Sun ----
QoTAsCentBody* QoAsMoonCreate(const char* folder, QoErr& err);
QoTAsCentBody* QoAsSunCreate(const char* folder, QoErr& err);
void MoonInit(QoTAsCentBody* cb, QoErr& err);
void SunInit(QoTAsCentBody* cb, QoErr& err);
// The ten Load, Save, Free, Copy and Set functions of the Moon and the Sun do nothing.
void MoonLoad(QoTAsCentBody* cb, FILE* stream, const char* folder, QoErr& err);
void MoonSave(QoTAsCentBody* cb, FILE* stream, QoErr& err);
void MoonFree(QoTAsCentBody* cb, QoErr& err);
void MoonCopy(const QoTAsCentBody* src, QoTAsCentBody* dst, QoErr& err);
void MoonSet(QoTAsCentBody* cb, QoErr& err);
void SunLoad(QoTAsCentBody* cb, FILE* stream, const char* folder, QoErr& err);
void SunSave(QoTAsCentBody* cb, FILE* stream, QoErr& err);
void SunFree(QoTAsCentBody* cb, QoErr& err);
void SunCopy(const QoTAsCentBody* src, QoTAsCentBody* dst, QoErr& err);
void SunSet(QoTAsCentBody* cb, QoErr& err);
void MoonAngularVel(QoTAsCentBody* cb, double time, double* out, QoErr& err);
void MoonAngularAcc(QoTAsCentBody* cb, double time, double* out, QoErr& err);
double MoonGravCoef(QoTAsCentBody* cb, int32_t kind, int32_t n, int32_t m, int32_t normalized,
                    QoErr& err);
void MoonFixedToInertial(QoTAsCentBody* cb, double time, double* m, QoErr& err);
void MoonInertialToFixed(QoTAsCentBody* cb, double time, double* m, QoErr& err);
void MoonEphemeris(QoTAsCentBody* cb, double time, double* pos, double* vel, QoErr& err);
void MoonFromEarthEphemeris(QoTAsCentBody* cb, double time, double* pos, double* vel, QoErr& err);
void SunAngularVel(QoTAsCentBody* cb, double time, double* out, QoErr& err);
void SunAngularAcc(QoTAsCentBody* cb, double time, double* out, QoErr& err);
double SunGravCoef(QoTAsCentBody* cb, int32_t kind, int32_t n, int32_t m, int32_t normalized,
                   QoErr& err);
void SunFixedToInertial(QoTAsCentBody* cb, double time, double* m, QoErr& err);
void SunInertialToFixed(QoTAsCentBody* cb, double time, double* m, QoErr& err);
void SunEphemeris(QoTAsCentBody* cb, double time, double* pos, double* vel, QoErr& err);
int32_t SunEclipse(QoTAsCentBody* cb, const double* point, const double* sourcePos,
                   double sourceRadius, const double* bodyPos, QoErr& err);
int32_t SunCoordXforms(QoTAsCentBody* cb, int32_t from, double fromEpoch, int32_t to,
                       double toEpoch, double* m, double* angVel, int32_t* frame, QoErr& err);
// The Sun made by SunInit (null before).
QoTAsCentBody* QoAsCbProcessSun();
// Geocentric Moon position (m, J2000) used when the ephemeris file does not answer; null
// until the analytic Moon installs one, and then the position is taken as zero.
using QoTAsMoonPosFn = void (*)(double time, double* pos, QoErr& err);
void QoAsCbSetMoonFallback(QoTAsMoonPosFn fn);

// ---- Earth constant sets ----
void QoAsSetEarthEqRadius(double r, QoErr& err);
void QoAsSetEarthFlattening(double f, QoErr& err);
void QoAsSetEarthGm(double gm, QoErr& err);
void QoAsSetEarthJ2(double j2, QoErr& err);
void QoAsSetEarthJ4(double j4, QoErr& err);
void QoAsSetEarthRotRate(double w, QoErr& err);
void QoAsSetEarthConstTypeCode(int32_t type, QoErr& err);
void QoAsSetEarthNutInterval(double seconds, QoErr& err);
void QoAsSetEarthConstType(int32_t type, QoErr& err);
void QoAsSetEarthConst(QoTAsConst* rec, QoErr& err);
int32_t QoAsGetEarthConstType(QoErr& err);
double QoAsGetEarthRadius(QoErr& err);
double QoAsGetEarthPolarRadius(QoErr& err);
double QoAsGetEarthFlattening(QoErr& err);
double QoAsGetEarthGm(QoErr& err);
double QoAsGetEarthJ2(QoErr& err);
double QoAsGetEarthJ4(QoErr& err);
double QoAsGetEarthRotRate(QoErr& err);
double QoAsGetEarthNutInterval(QoErr& err);
QoTAsConst* QoAsGetEarthConst(QoTAsConst* rec, QoErr& err);
double QoAsGetSunRadius(QoErr& err);
// The values of a standard set (2 to 5); false for any other code.
bool QoAsStandardEarthConst(int32_t type, QoTAsConst* out);

// Forgets the references to built-in bodies (the registry has freed them).
void QoAsCbForgetBuiltins();
// Forgets the process's Sun, the Moon's Earth, the Sun's ecliptic matrix and the
// environment answer of the constant sets.
void QoAsCbBuiltinResetForTest();
// Forgets the QRV_USE_OLD_WGS84 answer.
void QoAsSetConstResetForTest();
