// The process-wide state an Application start leaves behind, reset for the next run of a test
// or a fuzz input: objects, the Application record, preferences, services, units, dates, the
// event loop, the config store and the file layer.
#pragma once

#include "app/QoPyx.h"
#include "app/QoPyxPrefs.h"
#include "app/QoPyxServices.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "core/QoUtPrinterInfo.h"
#include "platform/PxConfig.h"
#include "platform/PyxEventLoop.h"
#include "time/QoUtDate.h"
#include "units/QoUtUnits.h"

namespace pyxtest {

inline void ResetApplicationState() {
  QoErr err;
  QoUtObjectShutdown(err);
  QoPyxResetForTest();
  QoUtPrinterInfoFree(err);
  QoPyxPrefsResetForTest();
  QoPyxServicesResetForTest();
  QoUtUnitsResetForTest();
  QoUtDateResetForTest();
  pyx::ResetEventLoopForTest();
  pyx::platform::configStoreResetForTest();
  QoUtFileResetForTest();
}

}  // namespace pyxtest
