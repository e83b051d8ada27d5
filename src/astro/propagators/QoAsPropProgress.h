// Progress of the analytic propagators. The propagators sit below the percent-complete
// display, so the layer that owns the display installs its update function here; without
// one nothing is reported and nothing cancels.
#pragma once
#include "astro/propagators/QoAsPropErrors.h"
#include "core/QoTypes.h"

// Shows percent (and the message) in the display named by handle; state 1001 on a cancel.
using QoAsProgressFn = void (*)(double percent, const char* message, QoWord handle, QoErr& state);

// Installs the update function (null: none).
void QoAsPropSetProgress(QoAsProgressFn fn);
QoAsProgressFn QoAsPropGetProgress();
// Reports percent; true when the user has cancelled.
bool QoAsPropProgress(double percent, QoWord handle);
