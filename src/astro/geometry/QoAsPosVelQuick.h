// The position of a sampled table at one time after another, the very numbers
// QoAsPosVelInterp gives, for the searches that interpolate one table many times: the window's
// node differences are kept while the window stays, the weights of all the window's samples
// are worked out side by side, and no velocity is made.
#pragma once
#include "core/QoTypes.h"

// What one caller keeps from one time to the next (one per table and thread; zeroed at
// first, or made afresh for another table).
struct QoTAsPosVelQuick {
  static constexpr int32_t kMost = 8;  // nodes of the windows worked out here
  int32_t hint = 0;                    // the sample index of the last time
  int32_t first = -1, nodes = 0;       // the window whose differences are kept
  double den[kMost * kMost];           // den[i * kMost + j] = times[first + j] - times[first + i]
};

// The position at `time` into out, as QoAsPosVelInterp answers it there; false (nothing
// written) where that answer is not a window's polynomial of distinct nodes of at most
// kMost: a sample as it stands, an end, an extrapolation, a table short of two samples or a
// window of coincident times. The caller then asks QoAsPosVelInterp itself.
bool QoAsPosVelQuickPosition(QoTAsPosVelQuick& q, double time, const double* times,
                             const double* positions, int32_t count, int32_t order, double* out);
