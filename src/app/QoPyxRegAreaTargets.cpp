/*
 * Registers two access constraint types for area targets and the report data providers of the
 * scenario, each from a table of rows, and then adds the matching method table to the class. Both
 * functions go on after a failed row, leave the last failure in err and answer a note that counts
 * the successes.
 */
#include "app/QoPyxRegAreaTargets.h"

#include "core/QoUtObject.h"
#include "objects/access/QoIvCatalogue.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/places/QoAt.h"
#include "objects/scenario/QoScReport.h"
#include "reports/QoRpData.h"

std::string QoPyxRegisterAreaTargetConstraints(QoTList* setA, QoTList* setB, QoErr& err) {
  err = 0;
  struct Row {
    const char* name;
    QoTIvSampledFn fn;
    int32_t kind, dimension, priority;
    double step;
    int32_t keepBoth, defaultPresent;
    uint32_t states;
    QoTList* set;
  };
  const Row rows[] = {
      {"LineOfSight", QoAtLineOfSight, 2, 6, 7, 0.34, 1, 1, 1, setB},
      {"ElevationAngle", QoAtElevationAngle, 2, 3, 8, 0.105, 1, 0, 1, setA},
  };
  int32_t count = 0;
  for (const Row& r : rows) {
    // Zeroed first, so that the sampled function is the evaluator's sole entry.
    QoTIvEvaluator ev{};
    ev.sampled = r.fn;
    QoErr e = 0;
    // The catalogue supplies the reader, printer, copy and free functions that suit this
    // constraint's value, so the row need not name them.
    const QoTIvValueForms f = QoIvCatalogueForms("AreaTarget", r.name);
    QoIvRegisterConstraintType(r.name, "AreaTarget", ev, r.kind, r.dimension, QoAtConstraintPrepare,
                               QoAtConstraintCleanup, f.reader, f.printer, f.copy, f.free,
                               r.priority, r.step, r.keepBoth, r.defaultPresent, nullptr, r.states,
                               r.set, e);
    if (e)
      err = e;
    else
      ++count;
  }
  int32_t n = 0;
  const QoTMethod* m = QoAtAccessMethods(&n);
  QoErr e = 0;
  QoUtAddClassMethods("AreaTarget", m, n, e);
  if (e) err = e;
  return std::to_string(count) + " area-target types";
}

// Rows that fail are left out of the count but do not stop the rest: 10 rows with one failure give
// "9 scenario providers" and a nonzero err.
std::string QoPyxRegisterScenarioProviders(QoErr& err) {
  err = 0;
  int32_t n = 0, count = 0;
  const QoTScReportProvider* rows = QoScReportProviders(&n);
  for (int32_t i = 0; i < n; ++i) {
    QoErr e = 0;
    QoRpDataRegAddService("Scenario", rows[i].display, rows[i].service, rows[i].flags, e);
    if (e)
      err = e;
    else
      ++count;
  }
  // n is reused here for the length of the method table; the provider loop is finished with it.
  const QoTMethod* m = QoScReportMethods(&n);
  QoErr e = 0;
  QoUtAddClassMethods("Scenario", m, n, e);
  if (e) err = e;
  return std::to_string(count) + " scenario providers";
}
