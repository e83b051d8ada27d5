// What the scenario's catalogue tool pages share: switching a widget on or off, the UiApply
// of a page whose work is one of its buttons', and the tool sheets' buttons (Cancel, Help).
#pragma once
#include "core/QoTypes.h"
#include "pages/QoUiWidgets.h"

namespace qogdtool {

inline void Enable(QoTUiWidgetState& s, bool on) {
  s.disabled = on ? 0 : 1;
  s.refresh = 1;
}

inline QoWord NoApplyH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

inline QoWord CancelHelpMaskH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 12;
}

}  // namespace qogdtool
