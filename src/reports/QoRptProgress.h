// Progress of report building. Reports sit below the percent-complete display, so the layer
// that owns the display installs its functions here; without them nothing is shown and
// nothing cancels.
#pragma once
#include "core/QoTypes.h"

struct QoTRptProgressFns {
  // Answers the handle; status 1001 when an enclosing display was cancelled.
  QoWord (*begin)(const char* title, int32_t flag, QoErr& status);
  // Shows percent and message; state 1001 once the user cancelled.
  void (*update)(double percent, const char* message, QoWord handle, QoErr& state);
  void (*end)(QoWord handle);
};

// Installs the functions (null: none). The table must outlive its use.
void QoRptSetProgress(const QoTRptProgressFns* fns);
const QoTRptProgressFns* QoRptGetProgress();

// Answers 0 (no display) when nothing is installed.
QoWord QoRptProgressBegin(const char* title, int32_t flag, QoErr& status);
void QoRptProgressUpdate(double percent, const char* message, QoWord handle, QoErr& state);
void QoRptProgressEnd(QoWord handle);

// A display from its construction to the end of its scope.
struct QoRptProgressScope {
  QoWord handle;
  explicit QoRptProgressScope(const char* title) {
    QoErr status = 0;
    handle = QoRptProgressBegin(title, 0, status);
  }
  ~QoRptProgressScope() { QoRptProgressEnd(handle); }
  QoRptProgressScope(const QoRptProgressScope&) = delete;
  QoRptProgressScope& operator=(const QoRptProgressScope&) = delete;
};
