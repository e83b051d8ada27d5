// The Application's world for the harnesses that start it: the installation, the user's
// folders and the config store inside the scratch folder, and the reset of every
// process-wide state the Application's start touches.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "ObjectFuzzSupport.h"
#include "app/QoPyx.h"
#include "app/QoPyxPrefs.h"
#include "app/QoPyxServices.h"
#include "core/QoUtFile.h"
#include "core/QoUtPrinterInfo.h"
#include "platform/PxConfig.h"
#include "platform/PyxEventLoop.h"
#include "support/PyxTestAppReset.h"
#include "time/QoUtDate.h"
#include "units/QoUtUnits.h"

namespace pyxfuzz {

struct AppFolders {
  std::string root, install, data, config, saves;
};

inline const AppFolders& AppWorld() {
  static const AppFolders f = [] {
    AppFolders w;
    w.root = Scratch() + "/app";
    w.install = w.root + "/install";
    w.data = w.root + "/data";
    w.config = w.root + "/config";
    w.saves = w.root + "/saves";
    for (const std::string& d :
         {w.install + "/PyxData/Defaults", w.data, w.config, w.saves, w.root + "/tmp"})
      std::filesystem::create_directories(d);
    setenv("PYX_HOME", w.install.c_str(), 1);
    setenv("XDG_DATA_HOME", w.data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", w.config.c_str(), 1);
    setenv("TMPDIR", (w.root + "/tmp").c_str(), 1);
    return w;
  }();
  return f;
}

inline void AppReset() { pyxtest::ResetApplicationState(); }

}  // namespace pyxfuzz
