// The RF environment between two antennas: the scenario's communication environment, the
// surface atmosphere of places and vehicles, the propagation-loss models run for every link
// sample ("Free Space", "Atmos", "Rain"), gas absorption, gain/loss lists, the receiver's
// antenna noise temperature and G/T, rain and refraction models, and small RF formulas.
//
// Link quantities are watts and linear ratios here; dB only at the edges. The radar and the
// link budget call these services directly; those that run per sample (QoRfComputeLossesInto,
// the formulas, QoRfAntennaNoiseTemperature) allocate nothing.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "addons/comm/rf/QoRfErrors.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvState.h"
#include "objects/antenna/QoAntenna.h"

constexpr double QO_RF_C = 299792458.0;
constexpr double QO_RF_BOLTZMANN = 1.380658e-23;
constexpr double QO_RF_T0 = 290.0;
constexpr double QO_RF_NO_DB = -1e6;  // the dB of a non-positive linear value

// ---- records

// The CommEnv extension of the scenario.
struct QoTRfCommEnv {
  int32_t useGasAbsorbModel;  // 0
  double gasAbsorbHeight;     // m, 5000: ends below it count as ground ends
  int32_t useRainModel;       // 0
  int32_t rainModel;          // 0 Crane1982, 1 CCIR1983
};

// The AtmAbsp extension of the scenario and of places and vehicles.
struct QoTRfAtmAbsp {
  int32_t inherit;     // 1
  double swvc;         // surface water vapour content, g/m^3, 7.5
  double temperature;  // surface temperature, deg C, 20
};

// A receiver's noise settings (held by the receiver, answered by GetRFNoiseData).
struct QoTRfNoiseData {
  int32_t sunNoise;      // 0
  int32_t earthNoise;    // 1
  int32_t staticParent;  // the parent's PosIsStatic answer
  int32_t useNoiseFile;  // 1 when the antenna noise table is in use
  double* elevations;    // owned, degrees
  double* temperatures;  // owned, K
  int32_t count;
  char* fileName;  // owned, or null
};

// A receiver's rain settings (GetRFRainData).
struct QoTRfRainData {
  int32_t rainModel;  // on for receivers on fixed places
  double outage;      // percent of time, 0.1
};

// One link sample: both ends with their relative states (QoIvRelativeState).
struct QoTRfLinkSample {
  const char* xmtrPath;
  const QoTIvStateCache* xmtrState;
  const char* rcvrPath;
  const QoTIvStateCache* rcvrState;
  double time;       // epoch seconds
  double frequency;  // Hz
};

using QoTRfLossContextFn = void* (*)(const char* xmtrPath, const char* rcvrPath, QoErr& err);
using QoTRfLossFn = void (*)(const QoTRfLinkSample* sample, void* context, double* factor,
                             double* noiseTemp, QoErr& err);

struct QoTRfLossModel {
  char* name;  // owned
  QoTRfLossContextFn contextFn;
  void* contextRelease;  // always null: a copy frees its context itself
  int32_t lossFlag;
  int32_t tempFlag;
  char* lossLabel;  // owned: name + " Loss", or null
  char* tempLabel;  // owned: "T" + name with its first letter lower-cased, or null
  QoTRfLossFn fn;
  void* context;  // owned by a copy (QoMMemFree); set by QoRfLossModelsPrepare
};

struct QoTRfLossResult {
  char* name;  // owned in lists from QoRfComputeLosses; the model's name in QoRfComputeLossesInto
  double factor;       // linear, <= 1 for a loss, 1 by default
  double temperature;  // K, 0 by default
};

// The context of "Atmos" and "Rain": pointers into the scenario and the receiver, or null.
struct QoTRfLossContext {
  QoTRfCommEnv* env;
  QoTRfNoiseData* noise;
  QoTRfRainData* rain;
  // the surface atmosphere (GetAtmAbspData) of the transmitter's and of the receiver's end,
  // asked once for the link rather than up the tree at every sample; null where none
  const QoTRfAtmAbsp* atm[2];
  // each end's last fixed-frame position and what it gave: its geodetic position and the
  // surface normal there. A ground site's position is the same at every sample, so its
  // conversion is made once for the link.
  struct GeoMemo {
    const QoTAsCentBody* body;
    double pos[3], geo[3], up[3];
    int32_t geoSet, upSet;
  } geo[2];
};

struct QoTRfGainLoss {
  char* description;  // owned
  double value;       // dB
};

// The request of a receiver's G/T: the caller fills geometry, time, frequency and the loss
// results; Getg/T the rest.
struct QoTRcGtRequest {
  const QoTIvStateCache*
      geometry;  // the receiver end of the link (relative position to the transmitter)
  double time;
  double frequency;
  double refTemperature;  // K, 290
  double noiseFigure;     // dB
  int32_t antennaFlag;    // 1 for the complex model
  double gain;            // dB (medium model)
  int32_t polarization;
  QoTRfNoiseData* noise;
  const QoTAntenna* antenna;  // complex model only
  QoTRfLossResult* losses;    // this sample's loss results (temperatures may be halved in place)
  int32_t lossCount;
};

// g/T and its parts.
struct QoTRfGtResult {
  double gt;                                   // dB/K
  double gain;                                 // dBi
  double tSun, tEarth, tAntenna, tEquivalent;  // K
};

// ---- extensions (method tables for start-up)
const QoTMethod* QoRfCommEnvMethods(int32_t* count);
const QoTMethod* QoRfAtmAbspMethods(int32_t* count);
// The classes that carry AtmAbsp.
extern const char* const QoRfAtmAbspClasses[8];
// The CommEnv block's and AtmAbsp block's keyword lines (the caller is inside the block).
void QoRfCommEnvWrite(FILE* s, const QoTRfCommEnv* env);
void QoRfCommEnvRead(FILE* s, QoTRfCommEnv* env);
void QoRfAtmAbspWrite(FILE* s, const QoTRfAtmAbsp* a, int32_t isScenario);
void QoRfAtmAbspRead(FILE* s, QoTRfAtmAbsp* a);

// ---- loss models
void QoRfRegisterLossModel(const char* name, QoTRfLossContextFn contextFn, void* contextRelease,
                           QoTRfLossFn fn, int32_t lossFlag, int32_t tempFlag, QoErr& err);
// "Free Space", "Atmos", "Rain".
void QoRfRegisterBuiltinLossModels(QoErr& err);
// A copy of the registry (labels copied, context not); null when empty.
QoTList* QoRfGetLossModelList(QoErr& err);
void QoRfLossModelFree(void* model, QoErr& err);
void QoRfLossModelsPrepare(QoTList* models, const char* xmtrPath, const char* rcvrPath, QoErr& err);
// A new list of results (QoRfLossResultFree), one per model in order.
QoTList* QoRfComputeLosses(QoTList* models, const QoTRfLinkSample* sample, QoErr& err);
void QoRfLossResultFree(void* result, QoErr& err);
// The same into the caller's array of at least the models' count; names point at the
// models'. Answers the number of results.
int32_t QoRfComputeLossesInto(QoTList* models, const QoTRfLinkSample* sample, QoTRfLossResult* out,
                              int32_t capacity, QoErr& err);
// The loss models over a block of samples of one link, whose geometry the caller found once a
// sample: the distance between the ends (the length of the relative position) and the ground
// end as the gas and rain models find it (QoRfLossGroundEnd). Each model gives every sample
// the factor and temperature it gives that sample alone.
struct QoTRfLossBlock {
  int32_t n;
  const double* distance;   // m
  const double* frequency;  // Hz a sample, or null for `f` at every sample
  double f;
  const int32_t* ground;    // the ground end (-1 none, 0 the transmitter, 1 the receiver), or null
  const double* lla;        // n x 3: the ground end's geodetic point (rad, rad, m)
  const double* elevation;  // n: the other end's elevation seen from the ground end
  const char* xmtrPath;     // the ends, for an atmosphere the context does not hold
  const char* rcvrPath;
};
// Whether every model has a block form (the built-in ones): only then may a link's losses be
// computed over a block.
bool QoRfLossModelsBlockable(const QoTList* models);
// The ground-end search of a prepared list of models: the context of the first that looks for
// a ground end (the gas model for its loss or its sky noise, the rain model when it is on), or
// null when none does.
void* QoRfLossGroundSeeker(const QoTList* models);
// The ground end of a sample as the gas and rain models find it, a site's geodetic point kept
// from sample to sample in the seeker: -1 when none. An end seen well below the horizon, where
// the models look no further, has the elevation -pi/2.
int32_t QoRfLossGroundEnd(void* seeker, const QoTRfLinkSample* s, double* lla, double* elevation,
                          QoErr& err);
// QoRfLossGroundEnd of each of n samples, whose ends' caches are xmtr[k] and rcvr[k] at times[k]:
// the ground end of each (-1 for none), its geodetic point (lla, n x 3, or null) and the other
// end's elevation (or null), with each sample's status (or null); the same answers, in the same
// order of the seeker's memo, as sample by sample.
void QoRfLossGroundEnds(void* seeker, const char* xmtrPath, const QoTIvStateCache* xmtr,
                        const char* rcvrPath, const QoTIvStateCache* rcvr, const double* times,
                        int32_t n, int32_t* ground, double* lla, double* elevation, QoErr* errs);
// Every model's factor and temperature of the block's samples: factors[i * stride + k] of
// model k (at most `stride` models); answers the number of models, the same at every sample.
int32_t QoRfComputeLossBlock(QoTList* models, const QoTRfLossBlock& b, double* factors,
                             double* temps, int32_t stride, QoErr& err);
void* QoRfLossContext(const char* xmtrPath, const char* rcvrPath, QoErr& err);
void QoRfFreeSpaceLoss(const QoTRfLinkSample* s, void* ctx, double* factor, double* temp,
                       QoErr& err);
void QoRfAtmosLoss(const QoTRfLinkSample* s, void* ctx, double* factor, double* temp, QoErr& err);
void QoRfRainLoss(const QoTRfLinkSample* s, void* ctx, double* factor, double* temp, QoErr& err);
// 1 when one end is a ground end (not above the height limit): its path, geodetic point
// (rad, rad, m) and the elevation of the other end seen from it.
int32_t QoRfFindGroundEnd(const QoTRfLinkSample* s, double heightLimit, const char** groundPath,
                          double* lla, double* elevation, QoErr& err);

// ---- gain/loss lists (QoTRfGainLoss entries, insertion order)
void QoRfGainLossRead(FILE* s, QoTRfGainLoss* entry, QoErr& err);
void QoRfGainLossWrite(FILE* s, const QoTRfGainLoss* entry, QoErr& err);
QoTList* QoRfGainLossListCopy(const QoTList* list, QoErr& err);
void QoRfGainLossFree(void* entry, QoErr& err);
// The linear product of the list's values.
double QoRfGainLossFactor(const QoTList* list);
// Reads an antenna noise file into the noise data's table (cleared first). Counts are
// bounded by the pairs the file holds; a short or unordered table is refused (err 20).
void QoRfReadAntennaNoiseFile(FILE* s, QoTRfNoiseData* noise, QoErr& err);
void QoRfNoiseDataClear(QoTRfNoiseData* noise);

// ---- formulas
// 10 log10((c / (4 pi R f))^2); err 9001 (posted) and 0 for a range or frequency <= 0.
double QoRfFreeSpaceLossDb(double range, double frequency, QoErr& err);
double QoRfDopplerFrequency(double f, double rangeRate);
// QoRfDopplerFrequency of one frequency at `n` range rates, into `out`.
void QoRfDopplerFrequencies(double f, const double* rangeRate, int32_t n, double* out);
double QoRfFluxDensity(double rcvdIsoPowerDbw, double f);
double QoRfSunTemperature(double f);
// 10 log10 of a linear value, -1e6 for a non-positive one.
double QoRfToDb(double linear);
// Slant attenuation (dB) of the surface gases; zenith attenuation into *zenith. A frequency
// outside the coefficient table gives 0. A coefficient file that cannot be read gives
// err 16 or 20 at every call (never a silent 0 dB).
double QoRfGasAbsorption(double f, double elevation, double rho, double temperatureC,
                         double* zenith, QoErr& err);
// The gas model at the ground end's elevation (rad) and surface atmosphere: its factor (1
// without absorption) and, for a ground receiver's sky, its noise temperature (0 without).
void QoRfAtmosAt(bool absorb, bool sky, double f, double el, const QoTRfAtmAbsp* atm,
                 double* factor, double* temp, QoErr& err);
// y at x between the neighbouring rows: log-log when both values are positive, else linear.
void QoRfInterpLogLog(double x, const double* xs, const double* ys, int32_t n, double* y,
                      QoErr& err);
// The RF data folder: <home>/PyxData/CentralBodies/Earth/Comm.
const std::string& QoRfCommDataDir();
// Points the RF data folder elsewhere and forgets every loaded table (tests, tools).
void QoRfSetCommDataDir(const char* dir);
void QoRfReadGasCoeff(const char* path, QoErr& err);

// ---- noise temperature
void QoRfAntennaNoiseTemperature(const char* rcvrPath, const void* receiver, QoTRcGtRequest* in,
                                 QoTRfGtResult* out, QoErr& err);

// ---- rain
double QoRfRainCrane1982(double fHz, const char* region, double lat, double lon, double heightM,
                         double elevation, double p, QoErr& err);
double QoRfRainCCIR1983(double fHz, const char* region, double lat, double lon, double heightM,
                        double elevation, double p, QoErr& err);
double QoRfRainRate(int32_t model, const char* region, double p, QoErr& err);
double QoRfIsothermHeight(double lat, double p, QoErr& err);
// The climate region at a point (radians) of the model's map; null with err when none.
const char* QoRfRainRegion(double lat, double lon, int32_t model, QoErr& err);
void QoRfSpecAttenCoeff(double fHz, double* k, double* alpha, QoErr& err);
void QoRfReadRainRates(const char* path, int32_t model, QoErr& err);
void QoRfReadIsotherms(const char* path, QoErr& err);
void QoRfReadSpecAtten(const char* path, QoErr& err);
void QoRfReadRainMap(const char* path, int32_t model, QoErr& err);
void QoRfFreeRainMap(int32_t model, QoErr& err);

// ---- refraction
struct QoTRfRefracModel;
using QoTRfRefracNewFn = void* (*)(QoErr& err);
using QoTRfRefracFreeFn = void (*)(void* data, QoErr& err);
using QoTRfRefracElevFn = double (*)(const void* data, QoTAsCentBody* cb, const double* site,
                                     const double* target, QoErr& err);
using QoTRfRefracLosFn = int32_t (*)(const void* data, QoTAsCentBody* cb, const double* site,
                                     const double* target, QoErr& err);
using QoTRfRefracReadFn = void (*)(FILE* s, void* data, QoErr& err);
using QoTRfRefracWriteFn = void (*)(FILE* s, const void* data, QoErr& err);
struct QoTRfRefracModel {
  char* name;  // owned; compared without regard to case
  QoTRfRefracNewFn newData;
  QoTRfRefracFreeFn freeData;
  void* spare1;
  void* spare2;
  QoTRfRefracElevFn elevation;
  QoTRfRefracLosFn lineOfSight;
  QoTRfRefracReadFn read;
  QoTRfRefracWriteFn write;
};
struct QoTRfRefraction {
  QoTRfRefracModel* model;  // owned copy
  void* data;               // owned
};
void QoRfRegisterRefractionModel(const char* name, QoTRfRefracNewFn newData,
                                 QoTRfRefracFreeFn freeData, void* spare1, void* spare2,
                                 QoTRfRefracElevFn elevation, QoTRfRefracLosFn lineOfSight,
                                 QoTRfRefracReadFn read, QoTRfRefracWriteFn write, QoErr& err);
// "4/3 Earth Radius Method", "ITU Method".
void QoRfRegisterBuiltinRefractionModels(QoErr& err);
void QoRfFreeRefractionModels(QoErr& err);
// Names in registry order (a new list of texts); null when empty.
QoTList* QoRfRefractionModelNames(QoErr& err);
void QoRfRefractionDefault(const char* objectPath, QoTRfRefraction* setting, QoErr& err);
void QoRfRefractionFree(QoTRfRefraction* setting, QoErr& err);
void QoRfRefractionSave(FILE* s, const QoTRfRefraction* setting, QoErr& err);
QoWord QoRfRefractionLoad(FILE* s, QoWord setting, QoErr& err);
QoTRfRefracModel* QoRfRefractionCopyModel(const char* name, QoErr& err);
void QoRfRefractionModelFree(void* model, QoErr& err);
double QoRfRefractedElevation(const QoTRfRefraction* setting, QoTAsCentBody* cb, const double* site,
                              const double* target, QoErr& err);
int32_t QoRfLineOfSight(const QoTRfRefraction* setting, QoTAsCentBody* cb, const double* site,
                        const double* target, QoErr& err);

// ---- start-up and shutdown
// Frees the rain maps, the loss models and the refraction models, and forgets every loaded
// data file.
void QoRfFreeRegistries(QoErr& err);
