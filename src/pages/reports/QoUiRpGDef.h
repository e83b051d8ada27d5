// The Content page of graph and strip-chart styles: the graph type, and the data-provider
// elements on its axes (x or r, y or Theta, y2), from a tree of the providers that can serve
// the chosen type.
//
// A graph style always has two sections of two lines: section 1 holds the x element (line 1)
// and the y elements (line 2), section 2 the y2 elements (line 2) and, once saved with y2
// elements, a copy of the x element (line 1).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"
#include "pages/reports/QoUiRpStyle.h"
#include "reports/QoRptStyle.h"

// The graph types (StyleType values) and the bits the provider tree's masks carry for them.
enum : int32_t {
  QO_UI_GRAPH_TIMEXY = 1,
  QO_UI_GRAPH_XY = 2,
  QO_UI_GRAPH_INTERVAL = 3,
  QO_UI_GRAPH_POLAR = 4,
  QO_UI_GRAPH_POLAR90 = 5,
  QO_UI_GRAPH_SELECT = -1
};

struct QoTUiRpGDef {
  QoWord object = 0;
  QoTRptStyle* style = nullptr;  // not owned
  QoTRptStyle* work = nullptr;   // owned
  int32_t prevType = -1;         // the type index last applied
  int32_t stripMode = 0;         // 1 strip chart
  std::vector<std::string> objects;
  std::string path;
  QoTUiChoice type;
  QoTUiList providerTree;
  QoTUiRpTree tree;
  QoTUiStatic xLabel;
  QoTUiEdit xTitle;
  QoTUiList xList;
  QoTUiButton xRemove, xAdd;
  QoTUiStatic yLabel;
  QoTUiEdit yTitle;
  QoTUiList yList;
  QoTUiButton yRemove, yAdd;
  QoTUiCheck yLog;
  QoTUiStatic y2Label;
  QoTUiEdit y2Title;
  QoTUiList y2List;
  QoTUiButton y2Remove, y2Add;
  QoTUiCheck y2Log;
  QoTUiButton unitsButton, optionsButton;  // their titles are the sub-dialog titles
};

// The controls' steps (each answers 0; the open callbacks 1 to open).
int32_t QoUiRpGDefType(void* block);
int32_t QoUiRpGDefTreeSelected(void* block);
int32_t QoUiRpGDefXSelected(void* block);
int32_t QoUiRpGDefYSelected(void* block);
int32_t QoUiRpGDefY2Selected(void* block);
int32_t QoUiRpGDefXAdd(void* block);
int32_t QoUiRpGDefYAdd(void* block);
int32_t QoUiRpGDefY2Add(void* block);
int32_t QoUiRpGDefXRemove(void* block);
int32_t QoUiRpGDefYRemove(void* block);
int32_t QoUiRpGDefY2Remove(void* block);
int32_t QoUiRpGDefUnits(void* block);
int32_t QoUiRpGDefOptions(void* block);
int32_t QoUiRpGDefDialogClosed(void* block);
// The graph type the combo shows (StyleType value, -1 for "Select Type").
int32_t QoUiRpGDefTypeValue(const QoTUiRpGDef* b);
// Selects the type of that value and runs the type change.
void QoUiRpGDefSetType(QoTUiRpGDef* b, int32_t value);

// The handlers of the graph and strip-chart Content pages, for the Report extension.
const QoTMethod* QoUiRpGDefMethods(int32_t* count);
// Forgets the page's unit scope (tests).
void QoUiRpGDefResetForTest();
