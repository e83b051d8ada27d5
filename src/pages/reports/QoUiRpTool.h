// The report, graph, strip-chart and dynamic-display tools: the styles of an object's class
// listed, renamed, brought in from a file, made new, copied and hidden; the style's property
// sheet, its custom time periods and the window opened from it. The tool works on the
// object's current style record itself: it loads styles into it, saves and clears it.
//
// Every write goes to the user's style folder of the class and the user's excludes file;
// the installation's styles are read, never written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"
#include "reports/QoRptStyle.h"

// The four tools, in the order of the table below.
enum : int32_t {
  QO_UI_RP_TOOL_REPORT = 0,
  QO_UI_RP_TOOL_DYNAMIC = 1,
  QO_UI_RP_TOOL_GRAPH = 2,
  QO_UI_RP_TOOL_STRIP = 3
};
struct QoTUiRpToolKind {
  const char* name;   // "Pyx Report Tool", ...
  int32_t styleKind;  // 0 report, 1 graph
  int32_t dynamic;
  const char* kindLabel;   // "Report", "Display", "Graph", "Strip Chart"
  const char* windowType;  // the window the tool opens
  const char* suffix;
  const char* help;
  const char* sheet;        // the property sheet's tab of the style
  const char* windowTitle;  // "%s - %s": object name, style name
};
const QoTUiRpToolKind& QoUiRpToolKindOf(int32_t tool);
// The styles the tool of that name (any case) would list for the object; -1 when the name is
// no style tool's.
int32_t QoUiRpToolStyleCount(const char* path, const std::string& tool);

struct QoTUiRpToolData {
  QoWord object = 0;
  QoTRptStyle* style = nullptr;  // the object's current style (not owned)
  int32_t tool = 0;              // QO_UI_RP_TOOL_*
  int32_t kind = 0, dynamic = 0;
  std::string path;
  std::vector<std::string> objects;    // the tool's objects
  std::vector<std::string> selection;  // the initialiser's selection (the Properties sheet)
  QoTUiList styleList;
  QoTUiButton windowButton;      // "Create..." or "Open...": the window of the selected style
  QoTUiButton timePeriodButton;  // "Time Period...": the custom time periods dialog
  QoTUiButton propertiesButton;
  QoTUiFile addButton;
  QoTUiButton newButton, removeButton, copyButton;
  QoTUiEdit styleName;
  QoTUiButton changeButton;
  QoTUiStatic kindLabel, text;
  // each tool its own titles: the window's and the time periods dialog's
  std::string windowTitle;
};

// The controls' steps (each answers 0; the pre-open checks 1 to open).
int32_t QoUiRpToolSelected(void* block);
int32_t QoUiRpToolRename(void* block);
int32_t QoUiRpToolAdd(void* block);
int32_t QoUiRpToolNew(void* block);
int32_t QoUiRpToolCopy(void* block);
int32_t QoUiRpToolRemove(void* block);
int32_t QoUiRpToolProperties(void* block);
int32_t QoUiRpToolTimePeriodCheck(void* block);
int32_t QoUiRpToolWindowCheck(void* block);
int32_t QoUiRpToolOpenWindow(void* block);
// Selects the row of that style name (none for an empty name) and runs the selection step.
void QoUiRpToolSelect(QoTUiRpToolData* b, const std::string& name);

// The tools' handlers, for the Report extension.
const QoTMethod* QoUiRpToolMethods(int32_t* count);
