// Transmitters and receivers: their records, getters, files (".x", ".r") and the receiver's
// link computation. Getters answer through result slots of the object itself, so two
// objects never overwrite each other's answers.
#pragma once
#include <cstdint>

#include "addons/comm/QoCoMod.h"
#include "addons/comm/QoXmtrErrors.h"
#include "addons/comm/rf/QoRf.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvState.h"
#include "objects/antenna/QoAntenna.h"

enum : int32_t { QO_XM_SIMPLE = 0, QO_XM_MEDIUM = 1, QO_XM_COMPLEX = 2 };

struct QoTXmReXmtrInput {
  double fluxDensity;  // dBW/m^2
  double frequency;    // Hz
  double carrier;      // W
  double noise;        // W
  double time;
  const QoTIvStateCache*
      next;  // this end of the hop to the next end: its relative position and attitude
};
struct QoTXmReXmtrOutput {
  double frequency, carrier, noise, ibo, obo;
};

struct QoTXmtr {
  int32_t model;
  int32_t isSource;
  double frequency;       // Hz
  double eirp;            // dBW
  double power;           // dBW
  double dataRate;        // bits/s
  QoTCoMod* modulation;   // owned, or null
  double satFluxDensity;  // dBW/m^2
  double satEirp;         // dBW
  double satOutputPower;  // dBW
  int32_t pwrXferOrder;
  double* pwrXferCoeff;  // owned, order + 1
  int32_t freqShiftOrder;
  double* freqShiftCoeff;  // owned, order + 1
  double gain;             // dB, medium model
  QoTAntenna* antenna;     // owned, complex model only
  QoTList* postGainLoss;   // owned QoTRfGainLoss, or null
  double postTotal;        // dB
  int32_t polarization;
  double polAngle;  // rad
  QoTAntGfx* gfx;   // owned: the map graphics, made by InitGfx
  double slot[4];   // this object's answers: power, gain, EIRP, frequency ...
  QoTXmReXmtrOutput reOut;
};

struct QoTRcLinkResult {
  double frequency;     // Hz, received
  double isoPower;      // dBW
  double fluxDensity;   // dBW/m^2
  double relayCarrier;  // W
  double relayNoise;    // W
  double cn;            // linear
  double cni;           // linear
  QoTRfGtResult gt;
};

// A linear value kept beside the dB value (or frequency) it came from: a link asks with the
// same G/T, totals and frequency sample after sample, and pow and log10 cost more than the rest.
struct QoTRcMemo {
  int32_t set;  // 1 once key and value hold a pair
  double key, value;
};

struct QoTRcvr {
  int32_t model;
  double gt;           // dB/K
  double gain;         // dB
  double noiseFigure;  // dB
  int32_t autoscale;
  double bandwidth;  // Hz
  int32_t polarization;
  double polAngle;
  QoTAntenna* antenna;
  QoTList* preRcvGainLoss;
  double preRcvTotal;
  QoTList* preDemodGainLoss;
  double preDemodTotal;
  QoTRfNoiseData noise;
  QoTRfRainData rain;
  QoTAntGfx* gfx;
  double slot[3];
  QoTRfGtResult gtSlot;
  QoTRcLinkResult link;  // this receiver's last link result
  // QoRcvrLinkCompute's: 10^(G/T / 10), 10^(pre-receive total / 10) and the flux density's
  // term of the frequency, 10 log10(4 pi f^2 / c^2)
  QoTRcMemo gtLinear, preRcvLinear, fluxTerm;
};

struct QoTRcLinkInput {
  int32_t receiver;  // 0: received power and flux density only
  double bandwidth;  // Hz
  double frequency;  // Hz, as transmitted
  double carrier;    // W, isotropic, before path losses
  double noise;      // W, relayed by a re-transmitter
  const QoTRfLossResult* losses;
  int32_t lossCount;
  double time;
  const QoTIvStateCache* geometry;  // the receiver's end: the transmitter seen from it
};

const QoTMethod* QoXmtrMethods(int32_t* count);
const QoTMethod* QoRcvrMethods(int32_t* count);
// The link computation of a receiver; the result is the receiver's own block.
const QoTRcLinkResult* QoRcvrLinkCompute(const char* rcvrPath, QoTRcvr* rcvr,
                                         const QoTRcLinkInput* in, QoErr& err);
// The parts of the link result a caller needs; the others are left 0.
enum : uint32_t {
  QO_RC_LINK_FREQUENCY = 1,  // the received (Doppler-shifted) frequency
  QO_RC_LINK_POWER = 2,      // received isotropic power and flux density
  QO_RC_LINK_RATIOS = 4,     // g/T, C/N and C/(N+I) (receiver flag 1)
  QO_RC_LINK_RELAY = 8,      // with the ratios, the relayable carrier and noise powers
  QO_RC_LINK_ALL = 15,
};
const QoTRcLinkResult* QoRcvrLinkComputeParts(const char* rcvrPath, QoTRcvr* rcvr,
                                              const QoTRcLinkInput* in, uint32_t parts, QoErr& err);
// The samples of one hop for a receiver's ratios over a block: carrier and noise powers (W,
// isotropic, before the path) a sample, or one value for every sample where the column is
// null, and each sample's first lossCount[i] loss factors of `stride` (none without counts).
struct QoTRcLinkBlock {
  int32_t n;
  double bandwidth;  // Hz
  const double* carrier;
  double carrierW;
  const double* noise;
  double noiseW;
  const double* factors;
  const int32_t* lossCount;
  int32_t stride;
};
// For a simple receiver, whose G/T no sample changes: out[i] of every sample as
// QoRcvrLinkComputeParts gives it with QO_RC_LINK_RATIOS (and the relay part as asked), the
// samples' divisions in one loop. False, nothing written, for any other receiver.
bool QoRcvrSimpleLinkRatios(QoTRcvr* rcvr, const QoTRcLinkBlock& in, uint32_t parts,
                            QoTRcLinkResult* out);
// 10 log10(4 pi f^2 / c^2), the flux density's term of the frequency (kept for the last f).
double QoRcvrFluxTerm(QoTRcvr* rcvr, double f);
// The bandwidth of a source's modulation at its data rate; err 5 without modulation.
double QoXmtrBandwidth(const QoTXmtr* x, QoErr& err);
void QoXmtrReXmtrOutput(const QoTXmtr* x, const QoTXmReXmtrInput* in, QoTXmReXmtrOutput* out,
                        QoErr& err);
