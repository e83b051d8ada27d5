/*
 * Forwards progress calls through one shared, replaceable table, checking both the table and the
 * entry for null on every call.
 */
#include "reports/QoRptProgress.h"

namespace {
const QoTRptProgressFns* g_fns = nullptr;
}

void QoRptSetProgress(const QoTRptProgressFns* fns) { g_fns = fns; }
const QoTRptProgressFns* QoRptGetProgress() { return g_fns; }

QoWord QoRptProgressBegin(const char* title, int32_t flag, QoErr& status) {
  // Cleared first, so callers see no error when no display is installed.
  status = 0;
  if (!g_fns || !g_fns->begin) return 0;
  return g_fns->begin(title, flag, status);
}

void QoRptProgressUpdate(double percent, const char* message, QoWord handle, QoErr& state) {
  // On this early return, state keeps whatever value the caller gave it.
  if (!g_fns || !g_fns->update || !handle) return;
  g_fns->update(percent, message, handle, state);
}

void QoRptProgressEnd(QoWord handle) {
  if (!g_fns || !g_fns->end || !handle) return;
  g_fns->end(handle);
}
