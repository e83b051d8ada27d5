// The radar values that the commands, the ".rd" reader and the pages all check, one rule
// each, so that none of them takes what another refuses.
#pragma once
#include <string>

enum QoTRdrValue : int {
  QO_RDR_VAL_WAVELENGTH,  // m: at least 1e-6
  QO_RDR_VAL_PRF,         // Hz, search/track and SAR: at least 1e-6
  QO_RDR_VAL_LOSS,        // transmission line and antenna ohmic loss, dB: -100 to 0
};

// Empty when the value may be held; else why not, naming the field and the value.
std::string QoRdrValueRefusal(QoTRdrValue kind, const std::string& field, double value);
