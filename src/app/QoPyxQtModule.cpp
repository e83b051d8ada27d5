/*
 * Loads the windowing module from beside the program on first use and looks up its entry points by
 * name, keeping the handle and any load failure in one static record. It also decides from the
 * environment whether windows can be shown, and sets up the graphics device with a colour table
 * built from the Application's names and an ordered list of colour files.
 */
#include "app/QoPyxQtModule.h"

#include <cstdlib>
#include <cstring>

#include "app/QoPyx.h"
#include "graphics/QoGxDevice.h"
#include "platform/PxDirs.h"
#include "platform/PyxLibrary.h"

namespace {

struct Module {
  void* handle = nullptr;
  std::string failure;  // why it could not be loaded, once tried
  bool tried = false;
};

Module& TheModule() {
  static Module m;
  return m;
}

}  // namespace

std::string QoPyxQtModulePath() { return pyx::platform::programDir() + "/pyx_qt.so"; }

void* QoPyxQtModuleSymbol(const char* name, std::string& why) {
  why.clear();
  Module& m = TheModule();
  if (!m.tried) {
    // Set before the attempt so that a failed load is not repeated: later calls go straight to the
    // stored reason.
    m.tried = true;
    const std::string path = QoPyxQtModulePath();
    std::string e;
    m.handle = pyx::LibraryOpen(path, &e);
    if (!m.handle) {
      if (e.empty()) e = "unknown error";
      if (e.rfind(path + ": ", 0) == 0) e.erase(0, path.size() + 2);  // dlerror repeats the file
      m.failure = "cannot load " + path + ": " + e;
    }
  }
  if (!m.handle) {
    why = m.failure;
    return nullptr;
  }
  std::string e;
  void* sym = pyx::LibrarySymbol(m.handle, name, &e);
  if (!sym) why = QoPyxQtModulePath() + " has no " + name + (e.empty() ? std::string() : ": " + e);
  return sym;
}

bool QoUiHaveDisplay() {
  // Tested before the display variables, since these two platforms show no windows even where
  // DISPLAY is set. Variables that are set but empty count as missing.
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  if (qpa && (std::strcmp(qpa, "offscreen") == 0 || std::strcmp(qpa, "minimal") == 0)) return false;
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (d && *d) || (w && *w);
}

std::vector<std::string> QoUiColorFiles() {
  std::vector<std::string> files;
  QoTPyxApp* a = QoPyxGetApp();
  if (a && a->home) files.push_back(std::string(a->home) + "/PyxData/rgb.txt");
  if (a && a->dataDir) files.push_back(std::string(a->dataDir) + "/rgb.txt");
  // the system folder's list: the X11 colour names
  files.push_back("/usr/share/X11/rgb.txt");
  files.push_back("/etc/X11/rgb.txt");
  return files;
}

void QoUiInitAppColors(QoWord instance) {
  if (!QoGxDeviceGet()) QoGxDeviceInit(instance);
  QoTPyxApp* a = QoPyxGetApp();
  // The name array ends with a null pointer, so its length has to be counted; without names, count
  // stays 0 and null is passed on.
  int32_t count = 0;
  if (a && a->colorNames)
    while (a->colorNames[count]) ++count;
  const std::vector<std::string> files = QoUiColorFiles();
  std::vector<const char*> list;
  for (const std::string& f : files) list.push_back(f.c_str());
  // The list is passed without a length, so this null marks its end.
  list.push_back(nullptr);
  QoGxSetColorTable(0, count, count ? a->colorNames : nullptr, list.data());
}
