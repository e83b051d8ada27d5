/*
 * Supplies the Sensor row of the class catalogue, enters the sensor constraint types in the
 * access-constraint catalogue and reads the sensor preferences block. RegisterFamily runs as the
 * row's follow-up step, once the class is defined, because it adds methods to that class by name.
 * The constraint types come from one constant table. LoadSensorPrefs is reached through its own
 * method table and hands all it has read to QoSnSetPrefs in one call.
 */
#include "app/QoPyxRegSensors.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/QoApErrors.h"
#include "app/QoPyxRegPlaces.h"
#include "core/QoDbWords.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvCatalogue.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnAccess.h"
#include "objects/sensors/QoSnTypes.h"

namespace {

void RegisterFamily(QoErr& err) {
  QoSnRegisterFamily(err);
  if (err) return;
  int32_t n = 0;
  const QoTMethod* m = QoSnAccessMethods(&n);
  QoUtAddClassMethods("Sensor", m, n, err);
}

const QoTPyxClassImpl kRows[] = {
    {"Sensor", QoSnMethods, RegisterFamily},
};

// No cleanup function is stored here: it is chosen from prepare at registration, so a new prepare
// function that needs its own cleanup needs a case there too.
struct Row {
  const char* name;
  QoTIvSampledFn evaluator;
  int32_t kind, dimension;
  QoTIvPrepareFn prepare;
  int32_t priority;
  double step;
  int32_t keepBoth, defaultPresent;
  uint32_t states;
  char set;
};

// In catalogue order.
const Row kTypes[] = {
    {"FieldOfView", QoSnFovValue, 2, 6, QoSnFovPrepare, 4, 0.17, 1, 1, 5, 'A'},
    {"AtFieldOfView", QoSnAtFovValue, 1, 6, QoSnAtFovPrepare, 9, 0.068, 1, 1, 5, 'J'},
    {"GSD", QoSnGsdValue, 3, 0, QoSnGsdPrepare, 3, 0.34, 1, 0, 1, 'I'},
    {"HorizonCrossing", QoSnHorizonValue, 2, 6, QoSnFovPrepare, 5, 0.17, 1, 0, 5, 'B'},
    {"ImageQuality", QoSnImageQualityValue, 3, 6, QoSnGsdPrepare, 4, 0.34, 1, 0, 1, 'I'},
    {"LunarExclusion", QoSnLunarExclusionValue, 2, 3, nullptr, 5, 0.17, 1, 0, 5, 'B'},
    {"SunExclusion", QoSnSunExclusionValue, 2, 3, nullptr, 5, 0.17, 1, 0, 5, 'B'},
    {"SnAzElMask", QoSnAzElMaskValue, 2, 3, QoSnAzElMaskPrepare, 5, 0.017, 1, 0, 5, 'A'},
};

// A word shorter than k does not match and a longer one may; the case must already agree, hence
// the QoDbUpper calls.
bool Starts(const std::string& u, const char* k) { return u.compare(0, std::strlen(k), k) == 0; }

}  // namespace

std::span<const QoTPyxClassImpl> QoPyxSensorClassRows() { return kRows; }

void QoPyxRegisterSensorConstraints(QoErr& err) {
  err = 0;
  // Only the presence of the variable counts, so even an empty value lets ImageQuality in.
  const bool iq = std::getenv("PYX_IQ_COEFF") != nullptr;
  for (const Row& r : kTypes) {
    if (!iq && std::strcmp(r.name, "ImageQuality") == 0) continue;
    // Each type gets its own error, so a refused one does not keep out those after it; the caller
    // receives the first.
    QoErr e = 0;
    QoTIvEvaluator ev{};
    ev.sampled = r.evaluator;
    const QoTIvValueForms f = QoIvCatalogueForms("Sensor", r.name);
    // The cleanup follows prepare: AtFieldOfView gets QoSnAtFovCleanup, GSD gets QoSnPreparedFree,
    // and SunExclusion, which has no prepare, gets none.
    QoIvRegisterConstraintType(r.name, "Sensor", ev, r.kind, r.dimension, r.prepare,
                               r.prepare == QoSnAtFovPrepare ? QoSnAtFovCleanup
                               : r.prepare                   ? QoSnPreparedFree
                                                             : nullptr,
                               f.reader, f.printer, f.copy, f.free, r.priority, r.step, r.keepBoth,
                               r.defaultPresent, nullptr, r.states, QoPyxConstraintClassSet(r.set),
                               e);
    if (e && !err) err = e;
  }
}

QoWord LoadSensorPrefs(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  FILE* f = reinterpret_cast<FILE*>(arg);
  if (!f) {
    err = QO_APP_ERR_NO_PREFS_FILE;
    return 0;
  }
  int32_t values[3] = {0, 0, 0};
  // Bits 1, 16 and 256 say that values[0], values[1] and values[2] were read, which tells a stored
  // 0 from an absent keyword.
  int32_t mask = 0;
  std::string w;
  // Unknown words are passed over, and a stream that ends without END still has its values
  // applied.
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (Starts(u, "END")) {
      // Consumes the block name after END, so that the next reader does not meet it.
      QoDbNextWord(f, w);
      break;
    }
    if (Starts(u, "SAVETARGETSCHED") || Starts(u, "SAVETARGETINVIEWS")) {
      if (!QoDbNextWord(f, w)) break;
      const bool yes = Starts(QoDbUpper(w), "YES");
      if (Starts(u, "SAVETARGETSCHED")) {
        values[0] = yes;
        mask |= 1;
      } else {
        values[1] = yes;
        mask |= 16;
      }
    } else if (Starts(u, "POINTSINCIRCULARPATTERN")) {
      int v = 0;
      if (std::fscanf(f, "%d", &v) == 1) {
        values[2] = v;
        mask |= 256;
      }
    }
  }
  QoSnSetPrefs(mask, values, err);
  return 0;
}

namespace {
const QoTMethod kAppMethods[] = {
    {"LoadSensorPrefs", LoadSensorPrefs, 0},
};
}  // namespace

const QoTMethod* QoPyxSensorAppMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kAppMethods / sizeof kAppMethods[0]);
  return kAppMethods;
}
