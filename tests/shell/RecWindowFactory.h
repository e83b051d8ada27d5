// A window factory for the shell's window routines that records what it is asked to make:
// sheets and tools with their objects, names and buttons, dialogs, raised and closed windows
// and the error pages; each window made is a number of its own.
#pragma once
#include <string>
#include <vector>

#include "pages/QoUiPageFramework.h"
#include "shell/QoUiWindows.h"

namespace uitest {

struct RecFactory : CUiWindowFactory {
  struct Made {
    std::vector<std::string> objects;
    std::string what, title;
    bool modal;
    int32_t buttons;
    QoWord parent = 0;
    std::string active{};  // the page in front (an initializer, so that a Made may leave it out)
    QoWord word = 0;
    bool noRequest = true;
  };
  std::vector<Made> made;
  std::vector<QoWord> raised, closed;
  QoWord next = 5000;
  QoWord OpenSheet(const std::vector<std::string>& objs, const std::string& cls,
                   const std::string& tab, const std::string& title, bool modal,
                   QoWord parent) override {
    made.push_back({objs, cls + "/" + tab, title, modal, 0, parent});
    return ++next;
  }
  QoWord ShowPropSheet(const QoTUiPropSheetArgs& a) override {
    const QoWord w = OpenSheet(a.objects, a.className, a.tab, a.title, a.modal, a.parent);
    made.back().active = a.activePage;
    made.back().word = a.word;
    made.back().noRequest = a.noRequest;
    return w;
  }
  bool toolsFail = false;  // a tool that could not be made answers no window
  QoWord OpenTool(const std::vector<std::string>& objs, const std::string& name, int32_t buttons,
                  QoWord) override {
    made.push_back({objs, name, "", false, buttons});
    return toolsFail ? 0 : ++next;
  }
  void Raise(QoWord w) override { raised.push_back(w); }
  void CloseWindow(QoWord w) override { closed.push_back(w); }
  QoWord ShowDialog(const std::string& path, const QoTUiSubDialog& d, QoWord) override {
    made.push_back({{path}, "dialog " + d.page, d.title, d.modal == 1, d.buttons});
    return d.modal == 1 ? 0 : ++next;
  }
  std::vector<std::string> errors;
  void ShowError(const std::string& name, const std::string& message,
                 const std::string& object) override {
    errors.push_back(name + "|" + message + "|" + object);
  }
};

}  // namespace uitest
