// The DilutionOfPrecision figure-of-merit type.
#pragma once
#include <vector>

#include "addons/coverage/fom/QoFom.h"
#include "objects/access/QoIvState.h"

struct QoTFmDopDefn {
  int32_t dopKind;        // 0 GDOP, 1 PDOP, 2 HDOP, 3 VDOP, 4 TDOP
  int32_t computeMethod;  // 0 OverDetermined, 1 BestFour
  int32_t staticStat;     // 1 Minimum, 2 Maximum, 4 Average
  QoTUtInterval coverageInterval;
  void* impl;  // the assets, their state tables and sample positions
};

void* QoFmDopNew(QoTFmDefinition* fm, QoErr& err);
void QoFmDopFree(void* defn, QoErr& err);
int32_t QoFmDopCompare(const void* a, const void* b, QoErr& err);
double QoFmDopValueAt(double t, const QoTCvPoint* p, void* data, QoErr& err);
double QoFmDopStaticValue(double t, const QoTCvPoint* p, void* data, QoErr& err);
void QoFmDopLoad(FILE* f, QoTFmFilePair* pair, QoErr& err);
void QoFmDopSave(FILE* f, QoTFmFilePair* pair, QoErr& err);
const QoTMethod* QoFmDopHooks(int32_t* count);

// The nominal sample step: QRV_DOP_STEPSIZE, else 300 s, read once; the step a construction
// uses is its own.
double& QoFmDopNominalStep();
// The sample times over [start, min(stop, upTo)] for the statistic.
void QoFmDopSampleTimes(double start, double stop, double upTo, int32_t stat,
                        std::vector<double>& out);
// Where the variable is read from (tests); null puts back the process environment. Forgets
// the nominal step.
using QoTFmDopEnvFn = const char* (*)(const char* name);
void QoFmDopSetEnvironment(QoTFmDopEnvFn fn);
// Places assets at fixed body-fixed positions (tests of the geometry).
void QoFmDopSetAssets(void* defn, const QoWord* assets, const double* positions, int32_t count);
// Gives the assets already placed sample times and their positions then (asset by asset,
// sample by sample, three doubles each), as the static data would (tests, benchmarks).
void QoFmDopSetSamples(void* defn, const double* times, int32_t count, const double* positions);
