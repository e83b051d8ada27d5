// The entry points of the Qt module (pyx_qt.so): the render backend and the shell, loaded
// by the program when it opens windows or draws its first picture. Everything below them
// is the program's own and is found there.
#include <string>
#include <vector>

#include "render/QoGxQtCanvas.h"
#include "ui/shell/QoUiQt.h"

extern "C" {

__attribute__((visibility("default"))) int QoUiQtModuleRunWindowed(int argc, char** argv,
                                                                   const std::vector<std::string>* words) {
  return QoUiRunWindowed(argc, argv, *words);
}

__attribute__((visibility("default"))) void QoUiQtModuleInstallCanvas() { QoGxQtInstall(); }

}
