// The link budget's report data providers: "Link Information" of an access and of a chain,
// "Basic Properties" and the contour lines of transmitters and receivers.
#pragma once
#include <string>
#include <vector>

#include "addons/comm/QoXmtr.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "time/QoUtInterval.h"

// The hops of a link over the objects (a transmitter and a receiver each) and the width of
// the hop numbers in its element names (0 for one hop).
void QoCoLinkSetup(const std::vector<std::string>& objects, int32_t& hops, int32_t& width);
// The element descriptors of a link of the given hops (the describe answer).
QoWord QoCoLinkElements(int32_t hops, QoErr& err);
// The bandwidth (Hz) of hop h's receiver for the signal it gets: a receiver whose bandwidth
// follows its transmitter's takes, behind a re-transmitter, that of the source whose signal
// is relayed. Null with the transmitter's error (unposted) when there is none; `from` (when
// given) names the transmitter asked.
const double* QoCoHopBandwidth(const std::vector<std::string>& objects, int32_t h,
                               const char** from, QoErr& err);
// Whether every hop of the objects has a bandwidth; the first hop that has none is posted,
// naming its receiver, the transmitter asked and the hop, and its error returned.
bool QoCoLinkBandwidths(const std::vector<std::string>& objects, QoErr& err);
// The requested rows of one window over the objects (source transmitter, receiver, then a
// re-transmitter and a receiver per relay) at the step. A hop whose bandwidth cannot be had
// (QoCoHopBandwidth) stops the computation with its error, not a guess: that hop and those
// after it have no rows.
void QoCoComputeLink(const std::vector<std::string>& objects, const QoTUtInterval& window,
                     double step, QoTList* elements, QoTList* rows, QoErr& err);

// One hop's link budget: the hop's constants, and per sample what its geometry gave (the
// transmitter output, the losses and the receiver's ratios). QoCoComputeLink fills these from
// the state tables; the budget itself is the same whoever fills them.
struct QoTCoHopBudget {
  int32_t source;  // a source transmitter: no IBO, OBO or totals of its own
  int32_t txModel, rxModel;
  double power, gain;  // dBW, dBi (a medium source's; a complex one's is per sample)
  double frequency;    // Hz, a source's
  double eirpW;        // W, the carrier of a source that is not complex, at every sample
  double bandwidth;    // Hz
  double preRcvDb;     // the receiver's pre-receive total (dB)
  double preDemodDb;   // and its pre-demodulation total
  double l2, s;        // log2 M and log2 M / data rate of the link's source
  const QoTCoMod* modulation;
};
struct QoTCoHopSamples {
  int32_t n = 0;
  int32_t stride = 0;                  // loss models a sample
  QoTRcLinkResult* results = nullptr;  // computed without the powers, which the budget fills in
  // false where no later hop reads the results: the budget may leave their received frequency,
  // power and flux density as they are (its rows hold them)
  bool keepPowers = true;
  const uint8_t* computed = nullptr;           // 0 where the receiver gave no result
  const QoTXmReXmtrOutput* outputs = nullptr;  // the transmitter's; null for a source of fixed EIRP
  const double* range = nullptr;
  // the range rate seen by the receiver: with it the budget makes the received frequency
  // (the results then come without it); without it the results hold it
  const double* rangeRate = nullptr;
  const double* gains = nullptr;  // a complex source's gain, or null
  // a complex source's EIRP in dB as its antenna gives it (far off the boresight below the
  // smallest carrier in watts), or null
  const double* eirpDb = nullptr;
  // the first and second pattern angle of the direction to the other end (n x 2) of a complex
  // transmitter and receiver, or null
  const double* txAngles = nullptr;
  const double* rxAngles = nullptr;
  const int32_t* lossCount = nullptr;  // the losses of each sample, at most stride
  const double* factors = nullptr;     // n x stride loss factors
  const double* temps = nullptr;       // n x stride noise temperatures
};
// One row of a hop: its values and what it holds.
struct QoTCoHopRow {
  double* values;
  int32_t value;  // what the row holds (internal code)
  int32_t model;  // index of the loss model of a loss or temperature row
};
// The hop's rows among the requested elements, appended to `rows` in the order asked.
std::vector<QoTCoHopRow> QoCoHopRows(const QoTCoHopBudget& hop, QoTList* elements, int32_t h,
                                     int32_t width, QoTList* models, int32_t n, QoTList* rows,
                                     QoErr& err);
// The values of the rows, column by column, from the samples; fills the received power and
// flux density of every result (the next hop's re-transmitter reads them). `scratch` is
// reused from call to call.
void QoCoHopFill(const QoTCoHopBudget& hop, const QoTCoHopSamples& s,
                 const std::vector<QoTCoHopRow>& rows, std::vector<double>& scratch);

// A simple receiver's hop whose loss models all have a block form, a piece of samples at a
// time: each piece's losses (QoRfComputeLossBlock of `losses`), the receiver's ratios
// (QoRcvrSimpleLinkRatios of `ratios`, whose factors and counts are those of `s`) and the rows
// (QoCoHopFill), while the piece's columns stay in the cache. Fills s's losses, counts and
// results; the values are those of the three over the whole hop. False, nothing computed, for
// another receiver.
bool QoCoSimpleHopPieces(const QoTCoHopBudget& hop, QoTRcvr* rcvr, QoTList* models,
                         const QoTRfLossBlock& losses, const QoTRcLinkBlock& ratios, uint32_t parts,
                         const QoTCoHopSamples& s, const std::vector<QoTCoHopRow>& rows,
                         std::vector<double>& scratch, QoErr& err);

const QoTMethod* QoCoAccessLinkMethods(int32_t* count);
// "Link Information" of a chain: one set per complete strand, each hop of the strand a link.
const QoTMethod* QoCoChainLinkMethods(int32_t* count);
const QoTMethod* QoCoXmtrReportMethods(int32_t* count);
const QoTMethod* QoCoRcvrReportMethods(int32_t* count);
