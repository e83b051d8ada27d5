// The coefficient editor: an ordered list of polynomial coefficients (doubles, coefficient 0
// first) in its own window, the page "PolyEdit" of transmitters. The re-transmitter's
// definition page opens it on its frequency-shift and its power-transfer coefficients.
//
// Embedding it: a dialog button with page "PolyEdit" and argument = the address of a
// QoTList* of double* the caller owns (QoUiPolyFromArray makes one); QoUiPolyToArray turns it
// back into a coefficient array. The editor keeps every coefficient as the number typed; the
// rows only show it "%e".
#pragma once
#include <cstdint>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

struct QoTUiPolyEdit {
  QoTUiList list;  // "Order", "Coefficient"
  QoTUiStatic label;
  QoTUiEdit value;
  QoTUiButton add, change, remove, up, down;
  std::vector<double> values;  // one per row
  QoTList** target = nullptr;
};

void QoUiPolyEditFill(QoTUiPolyEdit* b, const QoTList* list);
int32_t QoUiPolyEditSelect(void* block);
int32_t QoUiPolyEditAdd(void* block);
int32_t QoUiPolyEditChange(void* block);
int32_t QoUiPolyEditRemove(void* block);
int32_t QoUiPolyEditUp(void* block);
int32_t QoUiPolyEditDown(void* block);
// The rows into *target: a new list when null, else emptied and refilled.
void QoUiPolyEditWrite(const QoTUiPolyEdit* b, QoTList** target, QoErr& err);

// A new list of double* (freed with QoUtListDelete) holding the n coefficients.
QoTList* QoUiPolyFromArray(const double* coeff, int32_t n, QoErr& err);
// The list's values; the order is their number minus one (-1 for none).
std::vector<double> QoUiPolyToVector(const QoTList* list);

// UiLayoutPolyEdit, UiInitPolyEdit, UiApplyPolyEdit, UiFreePolyEdit, UiHelpPolyEdit.
const QoTMethod* QoUiPolyEditMethods(int32_t* count);
