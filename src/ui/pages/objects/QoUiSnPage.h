// What the sensor's Definition and Pointing pages share: the sub-panel messages, the page's
// verify and free, the dialog initialisation that has every sub-panel bind its widgets, and
// per sub-panel the shown words and the bindings.
#pragma once
#include <cstddef>
#include <string>

#include "core/QoTypes.h"
#include "ui/pages/objects/QoUiSnDefn.h"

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

}  // namespace qouisn
