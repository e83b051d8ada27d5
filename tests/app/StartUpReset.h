// Start-up test helpers: the preferences that open the bundled default scenario, and the reset
// after a test that started Pyx.
#pragma once
#include <string>

#include "AppTestSupport.h"
#include "app/QoApAutoSv.h"
#include "app/QoPyxInit.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFolder.h"
#include "astro/bodies/QoAsJpl.h"

namespace apptest {

inline void WriteDefaultScenarioPrefs(const std::string& install) {
  WriteFile(install + "/PyxData/Defaults/_Default.ap",
            "pyx.v.4.0\nBEGIN Application\n    Name PYX\n"
            "BEGIN DefaultScenario\n    Scenario Default\nEND DefaultScenario\n"
            "END Application\n");
}

// Stops a started Pyx and forgets every start-up registry, so the next test starts afresh.
inline void StopAndResetStartUp() {
  QoErr err = 0;
  QoPyxStop(err);
  QoApAutoSvResetForTest();
  QoPyxInitResetForTest();
  QoAsCbResetForTest();
  QoAsCbFolderResetForTest();
  QoAsCbBuiltinResetForTest();
  QoAsJplResetForTest();
}

}  // namespace apptest
