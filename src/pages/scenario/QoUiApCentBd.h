// The Application's "Set Central Body" page: chooses the default central body among the
// registered ones. A stand-alone tool page; the choice reaches the body registry and the
// Application's stored name (its preferences keep it).
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

struct QoTUiCentBodyPage {
  QoTUiStatic caption;  // "Select Default Central Body:"
  QoTUiChoice bodies;   // the registry's bodies in its order, value = position
  std::string path;     // the Application
};

const QoTMethod* QoUiApCentBdMethods(int32_t* count);

// Makes the selected body the default: nothing for the current one; with a scenario loaded
// only after Yes to the warning. The Application's name changes only once the registry took
// the body; a refusal is posted and left in err. Answers 1 when the default changed.
int32_t QoUiApCentBdApply(QoTUiCentBodyPage* b, QoErr& err);
