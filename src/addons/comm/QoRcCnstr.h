// The eight link constraints of the Receiver class, registered with the access constraint
// catalogue. The bit error rate is compared as it is (floored at 1e-25) with the limits the
// user set: no limit is rewritten while a search runs.
#pragma once
#include <cstdint>

#include "addons/comm/QoXmtr.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvState.h"

// The per-access context of the prepare callback.
struct QoTRcCommCnstrCtx {
  int32_t model;               // the transmitter's model
  int32_t source;              // 1 when the other end is a source transmitter
  char* rcvrPath;              // owned
  char* xmtrPath;              // owned
  double frequency;            // Hz
  double bandwidth;            // Hz, the receiver's for this transmitter
  double bitsPerSymbol;        // log2 M
  double symbolTimePerBit;     // log2 M / data rate
  const QoTCoMod* modulation;  // the transmitter's, not owned
  QoTList* losses;  // owned loss-model list prepared for the pair, the idle ones left out
  double eirpW;     // W, of a transmitter that is not complex (the same in every direction)
  // 10^(pre-demodulation total / 10) for the total it was made of
  int32_t preDemodSet;
  double preDemodDb, preDemodLinear;
};

// Frequency, Doppler, RcvdIsoPwr, FluxDensity, C/No, C/N, Eb/No, BitErrorRate for the class
// "Receiver", the other end's classes from the catalogue's set 'M'.
void QoRcRegisterLinkConstraints(QoTList* (*sets)(char), QoErr& err);
void* QoRcCommCnstrPrepare(QoWord ownData, QoWord otherData, QoErr& err);
void QoRcCommCnstrCleanup(void* ctx, QoErr& err);
// The link of one sample (null for a re-transmitter or a failed getter).
const QoTRcLinkResult* QoRcCnstrPowerLink(double t, QoTIvEvalArgs* args, QoErr& err);
// The same with only the parts of the result asked (QO_RC_LINK_*).
const QoTRcLinkResult* QoRcCnstrPowerLinkParts(double t, QoTIvEvalArgs* args, uint32_t parts,
                                               QoErr& err);
// The value of the named constraint at t (tests and reports).
double QoRcCnstrValue(const char* name, double t, QoTIvEvalArgs* args);
