/*
 * Keeps one process-wide update function and turns the 1001 it leaves in state into a plain
 * cancelled answer.
 */
#include "astro/propagators/QoAsPropProgress.h"

namespace {
QoAsProgressFn g_progress = nullptr;
}

void QoAsPropSetProgress(QoAsProgressFn fn) { g_progress = fn; }
QoAsProgressFn QoAsPropGetProgress() { return g_progress; }

bool QoAsPropProgress(double percent, QoWord handle) {
  if (!g_progress) return false;
  QoErr state = 0;
  g_progress(percent, nullptr, handle, state);
  return state == QO_AS_ERR_CANCELLED;
}
