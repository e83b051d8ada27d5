// The row-editing pages of the scenario's "DIS" tab: Entity Translation (entity types to
// vehicle classes and models), Entity Filter (entities input leaves out) and Parameters.
// The pages keep their rows in the value block and change the settings only at Apply.
#pragma once
#include <string>
#include <vector>

#include "addons/dis/QoDIS.h"
#include "core/QoTypes.h"
#include "pages/QoUiWidgets.h"

enum : int32_t { QO_UI_DIS_TRANSLATION = 0, QO_UI_DIS_FILTER = 1, QO_UI_DIS_PARAMETERS = 2 };

struct QoTUiDisRows {
  int32_t page = QO_UI_DIS_TRANSLATION;
  QoTUiList list;
  QoTUiRadio mode;  // 0 insert a new row, 1 replace the selected one
  QoTUiButton insertModify, remove;
  QoTUiStatic labels[7];
  QoTUiEdit fields[7];
  int32_t fieldCount = 0, keyCount = 0;
  // Entity Translation
  QoTUiStatic classLabel;
  QoTUiChoice cls;
  QoTUiStatic modelLabel;
  QoTUiEdit model;
  QoTUiFile file;
  int32_t modified = 0;
};

// The six vehicle class names, sorted: the class choice's items.
const std::vector<std::string>& QoUiDisClassNames();

// The row callbacks (the argument is the value block).
int32_t QoUiDisRowsSelect(void* block);
int32_t QoUiDisRowsInsertModify(void* block);
int32_t QoUiDisRowsDelete(void* block);
int32_t QoUiDisRowsMode(void* block);
// Walking Kind to Extra: after the first field holding a "*", every later one becomes "*".
// Used by the vehicles' Entity Received page too (its seven code fields).
void QoUiDisCascade(QoTUiEdit* codes);
int32_t QoUiDisRowsCascade(void* block);
int32_t QoUiDisRowsModelChosen(void* block);

// A code column's text: the number right-aligned in 9, "*" for -1.
std::string QoUiDisCodeText(int32_t code);
// Reads a code text: "*" anywhere is -1, else a whole number from 0 to `maximum`.
bool QoUiDisCodeValue(const std::string& text, int32_t maximum, int32_t& value);

// Init, Layout, Apply, Free and Help of Entity Translation, Entity Filter and Parameters.
const QoTMethod* QoUiScDisRowsMethods(int32_t* count);
