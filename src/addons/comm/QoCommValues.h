// The values a transmitter or receiver may hold, one rule each. The commands, the file
// readers and the pages all ask here, so that what one of them refuses none of the others
// takes.
#pragma once
#include <cstdint>
#include <string>

enum QoTCommValue : int32_t {
  QO_CO_VAL_FREQUENCY,  // a source's carrier, Hz: above 0, at most 1e11
  QO_CO_VAL_DATARATE,   // bits/s: above 0
  QO_CO_VAL_BANDWIDTH,  // a receiver's bandwidth, Hz: above 0
  QO_CO_VAL_SATFLUX,    // a re-transmitter's saturated flux density, dBW/m^2: -1000 to 1000
  QO_CO_VAL_LEVEL,      // polynomial coefficients: any finite number
  QO_CO_VAL_OUTAGE,     // the rain model's outage, percent of the time: above 0, at most 100
  // The decibel values: beyond any real antenna, amplifier or cable, and small enough that
  // the link budget's sums and powers of ten stay finite numbers.
  QO_CO_VAL_POWER,        // EIRP and powers, dBW: -300 to 300
  QO_CO_VAL_GAIN,         // gains, losses and their totals, dB: -300 to 300
  QO_CO_VAL_GT,           // G/T, dB/K: -300 to 300
  QO_CO_VAL_NOISEFIGURE,  // a receiver's noise figure, dB: 0 to 100
};

// The bounds of a value's rule, for the pages' fields (an open lower bound is given as is).
void QoCommValueBounds(QoTCommValue kind, double& lo, double& hi);

// Empty when the value may be held; else why not, naming the field as given ("Frequency",
// "SETRCPROPS bandwidth") and the value: "Frequency -1 is refused: it must be above 0 and
// at most 1e+11 Hz".
std::string QoCommValueRefusal(QoTCommValue kind, const std::string& field, double value);

// The same refusal for any range: a value outside lo .. hi (lo itself refused when `loOpen`;
// an infinite bound is no bound), or no finite number. `unit` follows the bounds (" Hz").
std::string QoCommRangeRefusal(const std::string& field, double value, double lo, double hi,
                               bool loOpen, const char* unit);
