// Modulation models: the process-wide registry of the built-in curves and the table-driven
// "External" model, and the bit error probability of a model at a symbol energy to noise
// density ratio. Transmitters own copies of registry entries; QoCoComputeBER allocates
// nothing and may run in the access search's inner loop.
#pragma once
#include <cstdint>
#include <cstdio>

#include "addons/comm/QoCoModErrors.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

using QoTCoBerFn = double (*)(double x, QoErr& err);

struct QoTCoModTable {
  char* fileName;  // owned
  int32_t n;
  double* ratios;  // owned, n linear Es/No values, ascending
  double* probs;   // owned, n probabilities
};

struct QoTCoMod {
  char* name;             // owned; compared byte for byte
  QoTCoModTable* table;   // owned, null for the closed-form models
  QoTCoBerFn fn;          // symbol error probability at x = Es/No; null for a table model
  double numSignals;      // M
  double bandwidthRatio;  // signal bandwidth = 0.5 x ratio x data rate / log2 M
  int32_t equallyLikely;  // 0: Gray coded (one bit per symbol error); else orthogonal sets
  // log2 M as the bit error rate takes it, kept for the M it came from: a link asks sample
  // after sample with the same model
  mutable double bitsFor, bits;
};

void QoCoRegisterModulation(const char* name, QoTCoBerFn fn, double numSignals,
                            double bandwidthRatio, int32_t equallyLikely, QoErr& err);
// BPSK, QPSK, OQPSK, MSK, FSK, DPSK, NFSK, External.
void QoCoRegisterBuiltinModulations(QoErr& err);
void QoCoFreeModulations(QoErr& err);
// An owned copy of the named model (QoCoModFree); err 5 without any model, 4 for an unknown
// name, both posted.
QoTCoMod* QoCoGetModulation(const char* name, QoErr& err);
// Copies of every model in registration order; null when none is registered.
QoTList* QoCoGetModulationList();
QoTCoMod* QoCoModCopy(const QoTCoMod* model, QoErr& err);
void QoCoModFree(void* model, QoErr& err);
int QoCoModCompare(const void* a, const void* b);
double QoCoComputeBER(const QoTCoMod* model, double x, QoErr& err);
// The bit error rates of `n` ratios into `out`, each the value QoCoComputeBER gives it: the
// number of signals and the bits a symbol are looked at once for the whole column. `err` is the
// first ratio's error.
void QoCoComputeBERs(const QoTCoMod* model, const double* x, int32_t n, double* out, QoErr& err);
// Reads a custom modulation file into the model. The caller opens the stream and stores
// the file name in model->table first (QoCoModSetFile). A file without NUMBEROFSIGNALS, or
// whose table has fewer than two points, ratios not ascending or fewer pairs than announced,
// is refused (err 20, posted with the file's name) and leaves the model without points.
void QoCoModReadFile(FILE* stream, QoTCoMod* model, QoErr& err);
// Gives the model an empty table naming the file.
void QoCoModSetFile(QoTCoMod* model, const char* fileName, QoErr& err);

double QoCoBerBPSK(double x, QoErr& err);
double QoCoBerQPSK(double x, QoErr& err);
double QoCoBerFSK(double x, QoErr& err);
double QoCoBerDPSK(double x, QoErr& err);
double QoCoBerNFSK(double x, QoErr& err);
