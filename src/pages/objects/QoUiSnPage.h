// What the sensor's Definition and Pointing pages share: the sub-panel messages, the page's
// verify and free, the dialog initialisation that has every sub-panel bind its widgets, and
// per sub-panel the shown words and the bindings.
#pragma once
#include <cstddef>
#include <string>

#include "core/QoTypes.h"
#include "pages/objects/QoUiSnDefn.h"

namespace qouisn {

// Sends verb + the entry's display name with the page block, the entry's block current.
QoWord SubSend(QoTUiSnTypePage* p, const char* verb, size_t entry, QoErr& err);
// "UiInit" + the entry's display name; then "UiUnset" with its block current. Answers the block.
void* SubInit(QoTUiSnTypePage* p, size_t entry);
QoWord PageVerify(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord PageFree(const char* path, QoWord data, QoWord arg, QoErr& err);
void DialogInit(CQoPropertyPage* page, const char* path, void* valueBlock);

// The shown word of every widget of the sub-panel, every refresh word set.
void Show(QoTUiSnCone& b, int32_t on);
void Show(QoTUiSnConic& b, int32_t on);
void Show(QoTUiSnHalfPwr& b, int32_t on);
void Show(QoTUiSnRectPnl& b, int32_t on);
void Show(QoTUiSnSarPnl& b, int32_t on);
void Show(QoTUiSnCustomPnl& b, int32_t on);
void Show(QoTUiSnFixedPnl& b, int32_t on);
void Show(QoTUiSnTargetedPnl& b, int32_t on);
void Show(QoTUiSnExternalPnl& b, int32_t on);
void Show(QoTUiSnSpinPnl& b, int32_t on);
// Binds the sub-panel's widgets on the page after those bound so far.
void Bind(CQoPropertyPage* page, QoTUiSnCone& b);
void Bind(CQoPropertyPage* page, QoTUiSnConic& b);
void Bind(CQoPropertyPage* page, QoTUiSnHalfPwr& b);
void Bind(CQoPropertyPage* page, QoTUiSnRectPnl& b);
void Bind(CQoPropertyPage* page, QoTUiSnSarPnl& b);
void Bind(CQoPropertyPage* page, QoTUiSnCustomPnl& b);
void Bind(CQoPropertyPage* page, QoTUiSnFixedPnl& b);
void Bind(CQoPropertyPage* page, QoTUiSnTargetedPnl& b);
void Bind(CQoPropertyPage* page, QoTUiSnExternalPnl& b);
void Bind(CQoPropertyPage* page, QoTUiSnSpinPnl& b);

// The folder the Database answer names (UpLocal), or empty.
std::string Database(const char* path);

// The sub-panel block the handlers of a page block work on.
template <class B>
B* Cur(QoWord arg) {
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  return p ? static_cast<B*>(p->block) : nullptr;
}
// "UiSet<type>" (On 1) and "UiUnset<type>" (On 0).
template <class B, int32_t On>
QoWord SetH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (B* b = Cur<B>(arg)) Show(*b, On);
  return 0;
}
// "UiFree<type>": the current block.
template <class B>
QoWord FreeSubH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiSnTypePage*>(arg);
  if (p && p->block) {
    delete static_cast<B*>(p->block);
    for (void*& b : p->blocks)
      if (b == p->block) b = nullptr;
    p->block = nullptr;
  }
  return 0;
}
// "UiLayout<type>": the current block's widgets bound on the page of the argument.
template <class B>
QoWord LayoutSubH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTUiSnLayoutArg*>(arg);
  if (a && a->page && a->block && a->block->block) Bind(a->page, *static_cast<B*>(a->block->block));
  return 0;
}

}  // namespace qouisn
