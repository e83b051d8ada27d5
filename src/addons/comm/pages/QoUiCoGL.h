// The gains-and-losses editor: a list of named gains and losses (QoTRfGainLoss) in its own
// window. Transmitters and receivers open it as the page "CoGL", radars as "RfGL"; both
// names lead to the same handlers.
//
// Embedding it (a definition page of any class): register QoUiCoGLMethods (or the RfGL
// table) on the class, and give the page a dialog button (QO_UI_DIALOG_BUTTON) with
//   page = "CoGL" or "RfGL", argument = the address of a QoTList* the page owns (a copy of
//   the object's list, QoRfGainLossListCopy), after = a callback that sums the list
//   (QoUiCoGLTotal) into the page's "Total:" field.
// The editor's apply refills that list (creating it when null); the page writes it to the
// object at its own apply. The editor keeps each value as the number typed; the rows only
// show it "%.4f".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

struct QoTUiCoGL {
  QoTUiList list;  // "Gains & Losses", "Value (dB)"
  QoTUiStatic nameLabel, valueLabel, totalLabel;
  QoTUiEdit name;   // text
  QoTUiEdit value;  // dB
  QoTUiEdit total;  // dB, the sum of the rows
  QoTUiButton add, change, remove;
  std::vector<double> values;  // one per row, the numbers the rows show
  QoTList** target = nullptr;  // the caller's list pointer
};

// The rows and the total from a list of QoTRfGainLoss (null: none).
void QoUiCoGLFill(QoTUiCoGL* b, const QoTList* list);
// The user's actions; refusals go to the information box (QoUiObjInfo). Each answers 0.
int32_t QoUiCoGLSelect(void* block);
int32_t QoUiCoGLAdd(void* block);
int32_t QoUiCoGLChange(void* block);
int32_t QoUiCoGLRemove(void* block);
// Writes the rows into *target: a new list when it is null (free function QoRfGainLossFree),
// else emptied and refilled in row order.
void QoUiCoGLWrite(const QoTUiCoGL* b, QoTList** target, QoErr& err);
// The sum of the values of a gains-and-losses list.
double QoUiCoGLTotal(const QoTList* list);

// UiLayout-, UiInit-, UiApply-, UiFree- and UiHelp- of "CoGL" and "RfGL".
const QoTMethod* QoUiCoGLMethods(int32_t* count);
