// The list of recently loaded files: the input is the user's LastLoaded file, read when the
// recent-files menu is first asked for. Every entry kept must be one the list could write
// back: four fields without tabs or line ends, naming a file that is there. The text
// "@files" in the input stands for a scratch folder holding s1.sc.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "AppFuzzSupport.h"
#include "FuzzSupport.h"
#include "ObjectFuzzSupport.h"
#include "app/QoPyx.h"
#include "app/QoPyxPrefs.h"
#include "app/QoPyxServices.h"
#include "app/QoUiLastLoaded.h"
#include "app/QoUiMenu.h"
#include "core/QoMMem.h"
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

void Reset() {
  pyxfuzz::AppReset();
  QoUiLastLoadedResetForTest();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Folders& w = World();
  pyxfuzz::QuietPosts();
  Reset();
  pyx::platform::configStoreSetFilesForTest(w.root + "/system.ini", w.config + "/pyx/registry.ini");
  QoPyxServices().cdromRoots = nullptr;
  // a file for the seeds' entries to name
  pyxfuzz::WriteFile(w.root + "/files/s1.sc", "x");

  QoErr err;
  QoUtObjectInit(err);
  pyxtest::DefineClassTables("Application", {QoPyxAppMethods, QoPyxAppUiMethods}, err);
  pyxfuzz::InstallClassTree({{"Application"}});
  QoUtCreateInst(QO_APP_CLASS_PATH, QO_APP_NAME, err);
  const QoTPyxApp* app = QoPyxGetApp();
  QoTUiMenuItem* menu = QoMMemNew<QoTUiMenuItem>(err);
  if (app && app->userDir && menu) {
    QoAppSetPath(QO_APP_PATH, err);
    // "@files" names the scratch folder that holds a file, so that seeds can list one
    std::string text = pyxfuzz::Bytes(data, size);
    for (size_t at = text.find("@files"); at != std::string::npos; at = text.find("@files", at))
      text.replace(at, 6, w.root + "/files"), at += w.root.size() + 6;
    pyxfuzz::WriteFile(std::string(app->userDir) + "/LastLoaded", text);
    QoUiMenuItemInit(menu, QO_MENU_KIND_COMMAND, err);
    menu->type = QO_MENU_POPUP;
    QoUiLastLoadedSetMenu(menu);
    ExecFirst(QO_APP_PATH, QO_LOCAL, "UiLLInit", 0, err);
    const QoTList* l = QoUiLastLoadedList();
    for (int32_t i = 0; l && i < l->count; ++i) {
      const auto* e = static_cast<const QoTUiLastLoaded*>(l->entries[i]);
      for (const char* f : {e->name, e->className, e->dir, e->ext})
        if (!f || std::strpbrk(f, "\t\n\r"))
          pyxfuzz::Fault("a recent file the list cannot write back");
      if (!QoAppFileExists(e->dir, e->name, e->ext))
        pyxfuzz::Fault("a recent file that is not there");
    }
  }
  QoUiLastLoadedSetMenu(nullptr);
  Reset();
  if (menu) QoUiMenuItemFree(menu, err);
  QoUtErrorResetForTest();
  return 0;
}
