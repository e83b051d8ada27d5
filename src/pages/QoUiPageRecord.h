// What the page sets share to answer the page messages: the page record around a value
// block, the Layout, Free and Help handlers of a page, and binding offsets.
#pragma once
#include <cstddef>

#include "core/QoTypes.h"
#include "pages/QoUiPageFramework.h"

namespace qouipage {
inline QoWord Record(void* block) { return reinterpret_cast<QoWord>(new QoTUiPageRec{0, block, 0, 0, 0}); }
template <class B>
B* Block(QoWord pageRec) {
  auto* rec = reinterpret_cast<QoTUiPageRec*>(pageRec);
  return rec ? static_cast<B*>(rec->valueBlock) : nullptr;
}
template <class B>
void FreeRecord(QoWord pageRec) {
  auto* rec = reinterpret_cast<QoTUiPageRec*>(pageRec);
  if (!rec) return;
  delete static_cast<B*>(rec->valueBlock);
  delete rec;
}
template <const QoTUiLayout& (*L)()>
QoWord LayoutH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&L());
}
template <class B>
QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  FreeRecord<B>(arg);
  return 0;
}
template <const char* K>
QoWord HelpH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(K);
}
// A descriptor's offset in the value block, as a binding carries it.
inline void* At(size_t offset) { return reinterpret_cast<void*>(offset); }
}  // namespace qouipage
