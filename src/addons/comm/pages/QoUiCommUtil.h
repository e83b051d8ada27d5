// What the communication pages share: state switches of descriptors, a list view's first
// selected row, numbers printed for a column, the sum of a gains-and-losses list and path
// joining for the file fields.
#pragma once
#include <cstdint>
#include <string>

#include "core/QoUtList.h"
#include "pages/QoUiWidgets.h"

namespace qouicomm {

// Enabled (on) or disabled, marked for loading.
inline void On(QoTUiWidgetState& s, bool on) {
  s.disabled = on ? 0 : 1;
  s.refresh = 1;
}
inline void Shown(QoTUiWidgetState& s, bool shown) {
  s.shown = shown ? 1 : 0;
  s.refresh = 1;
}
// The 0-based index of the first selected row, or -1.
int32_t FirstSelected(const QoTUiList& list);
// The value printed with the format ("%.4f", "%e", "%.3f" ...).
std::string Num(const char* format, double value);
// The sum of the values of a QoTRfGainLoss list (0 for none).
double GainLossTotal(const QoTList* list);
// Directory and name joined; the name alone when it already is a path or there is no directory.
std::string Join(const std::string& dir, const std::string& name);
// The object's name (the last part of its path).
std::string ObjectName(const char* path);
// The list view's rows marked for inserting again and loading.
inline void Rebuilt(QoTUiList& list) {
  list.rebuild = 1;
  list.state.refresh = 1;
}

// The file browse button's choice into a block's `directory` and `file` fields (a page's
// file chooser change callback).
template <class B>
int32_t CopyChosenFile(void* block) {
  auto* b = static_cast<B*>(block);
  if (!b) return 0;
  b->directory = b->browse.directory;
  b->file.text = b->browse.file;
  b->file.state.refresh = 1;
  return 0;
}

}  // namespace qouicomm
