// The Access tool of an access-capable object: the scenario's other access-capable objects
// in a tree (those it has an access with highlighted), and buttons that compute, recompute or
// remove the accesses of the selected objects and open their "Access" report and "AER" graph.
#pragma once
#include <string>
#include <vector>

#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

// Control identifiers of the tool.
enum : int32_t {
  QO_UI_IV_CAPTION = 1,
  QO_UI_IV_TREE = 2,
  QO_UI_IV_COMPUTE = 3,
  QO_UI_IV_REMOVE = 4,
  QO_UI_IV_REPORT = 5,
  QO_UI_IV_GRAPH = 6,
};

struct QoTUiAccessTool {
  std::string path;  // the tool's object
  QoTUiStatic caption;
  QoTUiList tree;  // nodes: the other objects; user word = index into `others`
  QoTUiButton compute, remove, report, graph;
  std::vector<std::string> others;
};

// The access object of the pair, in either order ("" when there is none).
std::string QoUiAccessOf(const std::string& from, const std::string& to);
// The tree's highlights and the buttons, from the accesses that exist now.
void QoUiAccessToolRefresh(QoTUiAccessTool* b);
// The buttons' actions (the value block as argument).
int32_t QoUiAccessToolCompute(void* block);
int32_t QoUiAccessToolRemove(void* block);
int32_t QoUiAccessToolReport(void* block);
int32_t QoUiAccessToolGraph(void* block);

// The tool's page handlers ("UiLayoutAccess" ... "UiDialogAccessButtonMask").
const QoTMethod* QoUiAccessMethods(int32_t* count);
