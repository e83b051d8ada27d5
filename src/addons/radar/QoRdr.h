// The radar: its record (system, search/track and SAR modes, RF environment options), the
// rules that keep the derived waveform values consistent, the integration gain file, and the
// radar state against one target at one time, level by level.
//
// Units inside: metres, seconds, radians, hertz, kelvin; powers in dBW, gains, losses and
// ratios in dB (losses held as negative gains), cross-sections in dBsm.
#pragma once
#include <cstdint>
#include <cstdio>

#include "addons/comm/rf/QoRf.h"
#include "addons/radar/QoRdrErrors.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvState.h"
#include "objects/antenna/QoAntenna.h"

constexpr double QO_RDR_C = 299792458.0;
constexpr double QO_RDR_BOLTZMANN_DB = -228.601209;
constexpr double QO_RDR_UNREACHABLE = 5.519370365123705e23;
constexpr double QO_RDR_VERY_LOW = -500.0;
constexpr double QO_RDR_LOWEST = -1000.0;

struct QoTRadar;

struct QoTRdrSystem {
  int32_t monostatic;           // 1
  char* bistaticXmtr;           // owned path of the transmitting radar, or null
  QoTRadar* xmtRadar;           // not owned
  QoTAntenna* antenna;          // owned, or null
  double wavelength;            // m, 0.1
  int32_t freqMode;             // 0 wavelength entered, 1 frequency
  double peakPower;             // dBW, 40
  double noiseFigure;           // dB, 1
  double rcvTranLineLoss;       // dB, held as a gain (<= 0)
  double antennaOhmicLoss;      // dB, held as a gain (<= 0)
  double rcvTranLineTemp;       // K, 290
  double antennaThermalTemp;    // K, 290
  QoTList* postXmtGainLoss;     // owned QoTRfGainLoss entries, or null
  double postXmtGainLossTotal;  // dB
};

struct QoTRdrGainPoints {
  int32_t count;
  int32_t interpolate;
  int32_t* pulses;  // owned, count
  double* gains;    // owned, count, dB
};

struct QoTRdrGainTable {
  char* fileName;            // owned, the full path it was read from
  QoTRdrGainPoints* points;  // owned, or null for a table without points
};

struct QoTRdrSrchTrk {
  int32_t enabled;         // 1
  int32_t mode;            // 0 fixed-PRF pulsed, 1 CW
  int32_t subMode;         // 0 PRF given, 1 unambiguous range, 2 unambiguous velocity
  double unambigRng;       // m
  double unambigVel;       // m/s
  double prf;              // Hz, 1000
  int32_t pulseWidthMode;  // 0 pulse width given, 1 duty factor given
  double pulseWidth;       // s, 1e-7
  double dutyFactor;
  int32_t mlcFilter;
  double mlcFilterBW;  // m/s
  int32_t slcFilter;
  double slcFilterBW;          // m/s
  int32_t intGainMode;         // 0 goal SNR, 1 fixed pulses (pulsed) or time (CW)
  double goalSnr;              // dB, 16
  int32_t goalPulses;          // 1
  double goalTime;             // s, 1
  int32_t intGainFlag;         // 0 perfect, 1 constant efficiency, 2 exponent, 3 gain table
  double intGainVal;           // efficiency, 1
  double intGainExp;           // exponent, 1
  QoTRdrGainTable* gainTable;  // owned; only while intGainFlag is 3
};

struct QoTRdrSar {
  int32_t enabled;           // 0
  int32_t sarMode;           // 0 azimuth resolution given, 1 integration time given
  double integrationTime;    // s, 1
  double azimuthResolution;  // m, 10
  double multNoiseRatio;     // dB, -20
  int32_t prfMode;           // 0 PRF given, 1 unambiguous range given
  double prf;                // Hz, 1000
  double unambigRng;         // m
  double azBroadFactor;      // 1.2
  double rngBroadFactor;     // 1.2
  double ifBandwidth;        // Hz, 1e8
  int32_t rangeResMode;      // 0 resolution given, 1 bandwidth given
  double rangeResolution;    // m, 10
  double bandwidth;          // Hz
  int32_t pcrMode;           // 0 ratio, 1 pulse width, 2 scene depth, 3 chirp rate given
  double pulseCompRatio;     // 1000
  double pulseWidth;         // s
  double sceneDepth;         // m
  double rangeChirp;         // Hz/s
};

struct QoTRdrGfx {
  int32_t showRdr, showXmtTgt, showXmtRdr;
  QoWord segment, childSegment, animSegment;
  double lineWidth;
  int32_t lineColor, lineStyle;
  double xmtTgtWidth;
  int32_t xmtTgtColor, xmtTgtStyle;
  double xmtRdrWidth;
  int32_t xmtRdrColor, xmtRdrStyle;
};

struct QoTRadar {
  QoTRdrSystem* system;
  QoTRdrSrchTrk* searchTrack;
  QoTRdrSar* sar;
  QoTList* xmtAccess;  // QoTUtInterval, or null (monostatic)
  int32_t xmtAccessValid;
  QoTList* targets;            // QoTRdrTarget
  QoTRfNoiseData noise;        // what GetRFNoiseData hands out
  QoTRfRainData rain;          // what GetRFRainData hands out
  QoTRfRefraction refraction;  // what GetRFRefracData hands out
  QoTRdrGfx* gfx;              // owned by the graphics code, or null
};

// ---- records
// The default records (derived values applied).
QoTRdrSystem* QoRdrSystemNew(QoErr& err);
QoTRdrSrchTrk* QoRdrSrchTrkNew(const QoTRdrSystem* system, QoErr& err);
QoTRdrSar* QoRdrSarNew(QoErr& err);
// Deep copies; the transmitter pointer of a system is copied as is. A null source: 4000.
QoTRdrSystem* QoRdrSystemCopy(const QoTRdrSystem* s, QoErr& err);
QoTRdrSrchTrk* QoRdrSrchTrkCopy(const QoTRdrSrchTrk* s, QoErr& err);
QoTRdrSar* QoRdrSarCopy(const QoTRdrSar* s, QoErr& err);
QoTRdrGainTable* QoRdrGainTableCopy(const QoTRdrGainTable* t, QoErr& err);
void QoRdrSystemFree(QoTRdrSystem* s, QoErr& err);
void QoRdrSrchTrkFree(QoTRdrSrchTrk* s, QoErr& err);
void QoRdrSarFree(QoTRdrSar* s, QoErr& err);
void QoRdrGainTableFree(QoTRdrGainTable* t, QoErr& err);
// Clamps and derives the dependent waveform values (the system gives the wavelength).
void QoRdrSrchTrkDerive(const QoTRdrSystem* system, QoTRdrSrchTrk* st, QoErr& err);
void QoRdrSarDerive(QoTRdrSar* sar, QoErr& err);
// Reads an integration gain file (".ig"); null and 4001 (posted, naming the file) when it
// cannot be opened, has a bad version line or a short or oversized point list.
QoTRdrGainTable* QoRdrReadGainFile(const char* fileName, QoErr& err);
// The same from an open stream; name is what the table keeps.
QoTRdrGainTable* QoRdrReadGainStream(FILE* stream, const char* name, QoErr& err);

// ---- state
struct QoTRdrGeom {
  QoTIvStateCache fromCache, toCache;
  double fromFixedPos[3];
  double toFixedPos[3];
  double losFrom[3];     // target in the "from" object's body axes
  double losTo[3];       // "from" object in the target's body axes
  double angleRate;      // rad/s
  double coneAngle;      // rad
  double range;          // m
  double propTime;       // s
  double rangeRate;      // m/s
  double platformSpeed;  // m/s
  double refractedElev;  // rad
};

struct QoTRdrRcsGeom {
  double direction[3];  // target body axes
  double azimuth, elevation;
  double bistaticAngle;
};

struct QoTRdrAntGain {
  int32_t coordSys;
  double angle1, angle2;  // rad
  double gain;            // dB
};

struct QoTRdrEnv {
  double rangeSum, propTimeSum, closure, mlcVelocity, antennaTemp, systemTemp, noiseDensity,
      rcvPropAtten, xmtPropAtten, signalPower, aspectRate, platformSpeed;
};

struct QoTRdrSrchTrkPerf {
  double snr1, integratedSnr;
  int32_t pulsesIntegrated;
  double integrationTime, dwellTime, apparentRangeSum, apparentTgtVelocity, apparentMlcVelocity;
  int32_t clearOfSlc, inMlcNotch, inSlcNotch, rangeUnambiguous, velocityUnambiguous;
  double noiseBandwidth, noisePower;
};

struct QoTRdrSarPerf {
  double timeResolutionProd, maxSceneWidth, integrationTime, azimuthResolution,
      groundRangeResolution, areaRate, snr, scr, cnr, ptcr, addNoiseCoef, noiseBandwidth,
      noisePower;
};

// The answer of ComputeRCS (made by the RCS extension, freed with the state).
struct QoTRdrRcsResult {
  double value;  // dBsm
  int32_t hasTable;
  int32_t rhoFromZ;
  double rho, theta;
  double clutterCoef;  // dB
};

// The request of ComputeRCS.
struct QoTRdrRcsRequest {
  double wavelength;
  const QoTRadar* radar;
  const QoTRdrRcsGeom* geom;
};

struct QoTRdrState {
  double time;
  QoWord target;
  QoTRdrGeom* rcvGeom;
  QoTRdrGeom* xmtGeom;
  QoTRdrEnv* env;
  QoTRdrAntGain* rcvGain;
  QoTRdrAntGain* xmtGain;
  QoTRdrRcsGeom* rcsGeom;
  QoTRdrRcsResult* rcsResult;
  QoTRdrSarPerf* sar;
  QoTRdrSrchTrkPerf* srchTrk;
  const QoTIvDynStateData* radarTables;
  const QoTIvDynStateData* targetTables;
  const QoTIvDynStateData* xmtTables;
};

// The request of GetRadarState.
struct QoTRdrStateReq {
  double time;
  QoWord target;
  int32_t level;
};

// What the states of one target need beyond the tables, made once for the target: the three
// paths and the attenuation models ("Atmos" and "Rain") prepared for the receive and the
// transmit path, so that a state allocates nothing once its blocks exist.
struct QoTRdrLinkCtx {
  char* radarPath;     // owned
  char* targetPath;    // owned
  char* xmtPath;       // owned, or null (monostatic)
  QoTList* rcvModels;  // owned, or null
  QoTList* xmtModels;  // owned, or null
};
QoTRdrLinkCtx* QoRdrLinkCtxNew(const char* radarPath, const char* targetPath, const char* xmtPath,
                               QoErr& err);
void QoRdrLinkCtxFree(QoTRdrLinkCtx* ctx, QoErr& err);

// Fills the caller's state. Blocks the level needs are reused when present, else allocated;
// those it does not need are freed (free them all with QoRdrStateClear). On an error every
// block is freed and the state has none. Without a link context the paths and models are
// looked up for this state alone.
void QoRdrComputeState(const QoTRadar* radar, double time, QoWord target,
                       const QoTIvDynStateData* radarTables, const QoTIvDynStateData* targetTables,
                       const QoTIvDynStateData* xmtTables, int32_t level, QoTRdrState* state,
                       QoErr& err, const QoTRdrLinkCtx* link = nullptr);
// Frees the blocks of a state and clears their pointers; not the state.
void QoRdrStateClear(QoTRdrState* state, QoErr& err);
void QoRdrStateFree(QoTRdrState* state, QoErr& err);

// The steps, for the callers and tests that use one on its own.
void QoRdrGeometry(const QoTRfRefraction* refraction, double time, const QoTIvDynStateData* from,
                   const QoTIvDynStateData* to, QoTRdrGeom* g, QoErr& err);
void QoRdrAntennaGain(const QoTAntenna* antenna, const QoTRdrGeom* g, double wavelength,
                      double time, QoTRdrAntGain* out, QoErr& err);
// Noise temperature and density of a system record into env (the path values untouched).
void QoRdrNoise(const QoTRdrSystem* s, QoTRdrEnv* env);
void QoRdrSrchTrkPerformance(const QoTRdrSrchTrk* st, const QoTRdrEnv* env, QoTRdrSrchTrkPerf* out,
                             QoErr& err);
void QoRdrPulseIntegrate(const QoTRdrSrchTrk* st, QoTRdrSrchTrkPerf* out, QoErr& err);
// The table lookup of integrator 3: pulses and integrated SNR for the required gain.
void QoRdrGainTableLookup(const QoTRdrGainPoints* p, double snr1, double goal, int32_t* pulses,
                          double* integratedSnr, QoErr& err);
void QoRdrGainTableResetIndex();
void QoRdrSarPerformance(const QoTRdrSar* sar, const QoTRdrEnv* env, const QoTRdrRcsGeom* rg,
                         const QoTRdrRcsResult* rcs, double wavelength, QoTRdrSarPerf* out,
                         QoErr& err);
// x folded into [-v, v].
double QoRdrFold(double x, double v);
