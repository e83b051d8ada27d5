// The entry points of the Qt module (pyx_qt.so): the render backend and the shell, loaded
// by the program when it opens windows or draws its first picture. Everything below them
// is the program's own and is found there.
#include <string>
#include <vector>

#include "core/QoUtObject.h"
#include "pages/reports/QoUiRpGraph.h"
#include "render/QoGxQtCanvas.h"
#include "render/QoXrtQtDraw.h"
#include "reports/QoRptIpc.h"
#include "shell/QoUiQt.h"
#include "shell/QoUiShell.h"

extern "C" {

__attribute__((visibility("default"))) int QoUiQtModuleRunWindowed(
    int argc, char** argv, const std::vector<std::string>* words) {
  return QoUiRunWindowed(argc, argv, *words);
}

__attribute__((visibility("default"))) void QoUiQtModuleInstallCanvas() { QoGxQtInstall(); }

// A graph saved by a run without windows: the chart drawn offscreen, and the report windows'
// handlers (which make the graph's record and chart; no view is made without a display). Windows
// shown for REPORT and GRAPH DISPLAY stay refused, as nothing could show them. Answers the
// graph-to-file handler, or null when the handlers could not be registered.
__attribute__((visibility("default"))) QoTHandlerFn QoUiQtModuleGraphFiles() {
  QoXrtQtInstall();
  if (!QoUiShellGet()) QoUiShellCreate();
  QoErr err = 0;
  QoUiRegisterAppHandlers(err);
  QoRptSetWindowEntries(nullptr, nullptr);
  return err ? nullptr : CreateGraphIPC;
}
}
