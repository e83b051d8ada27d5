// What the radar pages share: enabling descriptors, edit fields in the object's units, the
// message record a verify answers, the base name and folder of a chosen file, and the
// post of a page's pending error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgetList.h"
#include "pages/QoUiWidgets.h"

namespace qouirdr {

// Dimensions of the unit catalogue the pages show values in.
enum : int32_t {
  kDistance = 0,
  kTime = 1,
  kAngle = 3,
  kVelocity = 4,
  kPower = 9,
  kFrequency = 10,
  kAreaRate = 15,
  kSmallDistance = 18,
  kTemperature = 22,
  kSmallTime = 23,
  kRatio = 24,
  kRcs = 25,
  kDoppler = 26,
  kFrequencyRate = 28,
  kNone = 6,
};

inline void Enable(QoTUiWidgetState& s, bool on) {
  s.disabled = on ? 0 : 1;
  s.refresh = 1;
}
inline void Show(QoTUiWidgetState& s, bool on) {
  s.shown = on ? 1 : 0;
  s.refresh = 1;
}
// An edit enabled and editable, or disabled and read-only.
inline void EnableEdit(QoTUiEdit& e, bool on) {
  Enable(e.state, on);
  e.editable = on ? 1 : 0;
}
// Sets label, dimension, value and limits of a real field (shown in the unit set).
void Field(QoTUiEdit& e, const char* label, int32_t dim, QoTList* units, double value, double lo,
           double hi);
// The same as a whole-number field without unit.
void IntField(QoTUiEdit& e, const char* label, double value, double lo, double hi);
// The abbreviation of the dimension's unit in the set ("" for plain numbers).
std::string UnitAbbrev(int32_t dim, QoTList* units);
// A message record of those lines (kind 0, error icon).
QoTUiMsgLines* Message(QoTUiMsgLines& m, std::initializer_list<const char*> lines);
// "dir/name" split at the last slash or backslash.
void SplitPath(const std::string& full, std::string& dir, std::string& base);
// The chosen file of a file button as a full path (empty when nothing was chosen).
std::string ChosenPath(const QoTUiFile& f);
// A binding of the control id to the descriptor at that offset of the value block.
inline void Bind(QoTUiBindingList& l, int32_t kind, int32_t id, size_t offset,
                 const char* caption = "", int32_t count = 1) {
  l.push_back({static_cast<uint32_t>(kind), id, count, qouipage::At(offset), caption});
}
// The value of a choice's selected item (0 without one).
inline int32_t ItemValue(const QoTUiChoice& c) {
  const int32_t i = QoUiChoiceGetIndex0(&c);
  return i >= 0 && i < static_cast<int32_t>(c.items.size()) ? c.items[i].value : 0;
}
// Posts the pending error code (0: a warning) with the source and line.
void PostPending(QoErr code, const char* source, int32_t line, const std::string& context);

}  // namespace qouirdr
