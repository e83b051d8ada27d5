// A window host for the catalogue pages' tests: it keeps every information box.
#pragma once
#include <string>
#include <vector>

#include "pages/QoUiWnd.h"

namespace gdui {

class InfoHost : public CQoWndHost {
 public:
  std::vector<std::vector<std::string>> boxes;
  CQoWndView* MakeView(CQoWnd*) override { return nullptr; }
  bool ChooseFile(QoTUiFileDialog&) override { return false; }
  void OpenSubDialog(const std::string&, QoTUiSubDialog&, void*) override {}
  void Info(const std::vector<std::string>& lines) override { boxes.push_back(lines); }
  bool Print(const std::string&, const std::string&, int32_t&) override { return false; }
};

}  // namespace gdui
