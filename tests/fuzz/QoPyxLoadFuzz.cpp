// The preferences file: the input is the user's _Default.ap, which the Application reads
// when it is made at start-up and again when it is sent LOAD once it stands; the
// preferences are then saved as the program saves them.
#include <cstdlib>
#include <filesystem>

#include "AppFuzzSupport.h"
#include "FuzzSupport.h"
#include "ObjectFuzzSupport.h"
#include "app/QoPyx.h"
#include "app/QoPyxPrefs.h"
#include "app/QoPyxServices.h"
#include "core/QoUtFile.h"
#include "core/QoUtPrinterInfo.h"
#include "platform/PxConfig.h"
#include "platform/PyxEventLoop.h"
#include "support/PyxTestClasses.h"
#include "time/QoUtDate.h"
#include "units/QoUtUnits.h"

namespace fs = std::filesystem;

namespace {

using Folders = pyxfuzz::AppFolders;
const Folders& World() { return pyxfuzz::AppWorld(); }

void Reset() { pyxfuzz::AppReset(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Folders& w = World();
  pyxfuzz::QuietPosts();
  Reset();
  pyx::platform::configStoreSetFilesForTest(w.root + "/system.ini", w.config + "/pyx/registry.ini");
  QoPyxServices().cdromRoots = nullptr;
  const std::string defaults = w.data + "/pyx/Defaults";
  pyxfuzz::WriteFile(defaults + "/_Default.ap", pyxfuzz::Bytes(data, size));

  QoErr err;
  QoUtObjectInit(err);
  pyxtest::DefineClassTables("Application",
                             {QoPyxAppMethods, QoPyxAppGfxMethods, QoPyxAppUiMethods}, err);
  pyxfuzz::InstallClassTree({{"Application"}});
  QoUtCreateInst(QO_APP_CLASS_PATH, QO_APP_NAME, err);
  if (!err) {
    QoAppSetPath(QO_APP_PATH, err);
    QoTLoadRequest load{QO_APP_PATH, defaults.c_str(), 0, 0};
    ExecFirst(QO_APP_PATH, QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), err);
    QoTDbSaveRequest save{QO_APP_PATH, w.saves.c_str(), 0, 0, 0, 0};
    ExecFirst(QO_APP_PATH, QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), err);
  }
  Reset();
  QoUtErrorResetForTest();
  return 0;
}
