// What the coverage pages share: the verify message they keep, the coverage interval asked
// up from the object, and the page messages sent to the object itself.
#pragma once
#include <initializer_list>
#include <string>

#include "core/QoTypes.h"
#include "pages/QoUiWidgets.h"

namespace qouicov {

// A verify answer: the one message record of the module, refilled.
QoWord Msg(std::initializer_list<const char*> lines);
// The coverage interval (GetCoverageInterval, UpLocal); false without one.
bool Interval(const char* path, double& start, double& stop);
// ExecFirst, Local, of the message with the argument; err 42 when nobody answers.
QoWord Send(const std::string& path, const std::string& message, const void* arg, QoErr& err);
// The object's path from its data record ("" when it has none).
std::string PathOf(QoWord object);
// The object's name (the last word of its path).
std::string NameOf(const std::string& path);
// The Database folder asked in the direction (Up or UpLocal), or "".
std::string Database(const char* path, int32_t direction);
// Shown and refresh of a widget state at once.
inline void Show(QoTUiWidgetState& s, bool on) {
  s.shown = on ? 1 : 0;
  s.refresh = 1;
}
inline void Enable(QoTUiWidgetState& s, bool on) {
  s.disabled = on ? 0 : 1;
  s.refresh = 1;
}

}  // namespace qouicov
