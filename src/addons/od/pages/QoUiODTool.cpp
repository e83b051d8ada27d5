/*
 * Runs the orbit determination page, on which the user gathers vehicles into a selected list,
 * starts the estimation on them and opens its reports. QoUiODToolNew fills both lists from the
 * participating satellites; Add and Remove change only the selected one, and Perform passes its
 * names with the scenario to QoODPerformOD. The buttons act at once, so Apply has nothing to
 * store. Reports go through QoUiODOpenReport, which hands over to the function set by
 * QoUiODSetOpenReport if there is one.
 */
#include "addons/od/pages/QoUiODTool.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "addons/od/QoScODRun.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "pages/reports/QoUiRpUtil.h"

using qouipage::At;
using qouipage::Record;

namespace {

// Null selects the built-in route in QoUiODOpenReport.
QoTUiODOpenReportFn g_openReport = nullptr;

QoTUiListItem Row(const std::string& name, int32_t selected) {
  QoTUiListItem r;
  r.columns = {name};
  r.selected = selected;
  return r;
}

void Refresh(QoTUiList& l) {
  l.state.refresh = 1;
  l.rebuild = 1;
}

const QoTUiLayout& ToolLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 0x8002;
    using B = QoTUiODTool;
    x.bindings = {{QO_UI_STATIC, 1, 1, At(offsetof(B, availableLabel)), ""},
                  {QO_UI_LIST, 2, 1, At(offsetof(B, available)), ""},
                  {QO_UI_BUTTON, 3, 1, At(offsetof(B, add)), ""},
                  {QO_UI_BUTTON, 4, 1, At(offsetof(B, remove)), ""},
                  {QO_UI_STATIC, 5, 1, At(offsetof(B, selectedLabel)), ""},
                  {QO_UI_LIST, 6, 1, At(offsetof(B, selected)), ""},
                  {QO_UI_BUTTON, 7, 1, At(offsetof(B, perform)), ""},
                  {QO_UI_BUTTON, 8, 1, At(offsetof(B, convSumm)), ""},
                  {QO_UI_BUTTON, 9, 1, At(offsetof(B, estimates)), ""},
                  {QO_UI_BUTTON, 10, 1, At(offsetof(B, residuals)), ""}};
    return x;
  }();
  return l;
}

void OpenReport(const QoTUiODTool* t, const char* style) { QoUiODOpenReport(t->path, style); }

}  // namespace

void QoUiODOpenReport(const std::string& path, const char* style) {
  // A set function replaces the whole route; nothing below runs, and no request is created.
  if (g_openReport) return g_openReport(path, style);
  QoErr e = 0;
  const char* n = QoUtGetInstName(path.c_str(), e);
  // An instance name that cannot be read becomes an empty one, and the report is still created.
  const std::string name = n && !e ? n : "";
  auto* request = new QoTUiWinRequest;
  QoErr ce = 0;
  // After a failure the request has not been passed on, so it is freed here. After success it
  // travels on in the panel argument and is not freed in this function.
  if (!QoUiRpCreateReport(path.c_str(), style, request, name.c_str(), ce)) {
    QoUiWinRequestFree(request);
    return;
  }
  request->type = QO_UI_RP_REPORT;
  // One more than the text length, for the closing zero that memcpy copies along.
  const size_t len = std::strlen(QO_UI_RP_REPORT) + 1;
  auto* panel = static_cast<char*>(QoMMemAlloc(len, 1, e));
  if (panel) std::memcpy(panel, QO_UI_RP_REPORT, len);
  // This argument lives on the stack, so its address is good only until ExecFirst returns.
  QoTUiPanelMgrArg pm{request, panel};
  QoErr pe = 0;
  ExecFirst(path.c_str(), QO_UPLOCAL, "UiPanelMgrIPC", reinterpret_cast<QoWord>(&pm), pe);
}

namespace {

QoWord InitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* sc = reinterpret_cast<QoTODScenario*>(data);
  if (!sc || !path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  return Record(QoUiODToolNew(path, sc));
}

// Reports success without reading the block, since the page keeps no values for the scenario.
QoWord ApplyH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  qouipage::FreeRecord<QoTUiODTool>(arg);
  return 0;
}

constexpr char kHelp[] = "<kelm>Performing_Estimation";

QoWord MaskH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 12;
}

using DetermineOrbitRows = qouipage::PageRows<"Determine Orbit">;
const QoTMethod kMethods[] = {
    DetermineOrbitRows::Layout<ToolLayout>(), DetermineOrbitRows::Init(InitH),
    DetermineOrbitRows::Apply(ApplyH),        DetermineOrbitRows::Free(FreeH),
    DetermineOrbitRows::Help<kHelp>(),        {"UiDialogDetermine OrbitButtonMask", MaskH, 0},
};

}  // namespace

QoTUiODTool* QoUiODToolNew(const char* scenarioPath, QoTODScenario* scenario) {
  auto* t = new QoTUiODTool;
  t->path = scenarioPath ? scenarioPath : "";
  t->scenario = scenario;
  t->availableLabel.text = "Available Vehicles";
  t->selectedLabel.text = "Selected Vehicles";
  for (QoTUiList* l : {&t->available, &t->selected}) {
    l->multiple = 1;
    l->columns = {{"Name", 0, 0}};
  }
  // Both lists start with the same names, so Perform covers every participating satellite unless
  // some are removed. The first row is highlighted in each, so pressing Remove straight away takes
  // out the first vehicle.
  const std::vector<std::string> names = QoODParticipatingSatellites(scenarioPath);
  for (size_t i = 0; i < names.size(); ++i) {
    t->available.rows.push_back(Row(names[i], i == 0));
    t->selected.rows.push_back(Row(names[i], i == 0));
  }
  t->add.change = QoUiODToolAdd;
  t->remove.change = QoUiODToolRemove;
  t->perform.label = "Perform OD";
  t->perform.change = QoUiODToolPerform;
  t->convSumm.label = "Conv Summ";
  t->convSumm.change = QoUiODToolConvSumm;
  t->estimates.label = "Estimates";
  t->estimates.change = QoUiODToolEstimates;
  t->residuals.label = "Residuals";
  t->residuals.change = QoUiODToolResiduals;
  t->add.label = "Add >>";
  t->remove.label = "<< Remove";
  return t;
}

// Copies the highlighted available names to the end of the selected list, skipping those already
// there; the available list keeps its rows. With A and C selected, adding A and B gives A, C, B.
// The new rows are not highlighted, so a following Remove does not take them.
int32_t QoUiODToolAdd(void* block) {
  auto* t = static_cast<QoTUiODTool*>(block);
  if (!t) return 0;
  for (const QoTUiListItem& r : t->available.rows) {
    if (!r.selected || r.columns.empty()) continue;
    const bool there = std::any_of(
        t->selected.rows.begin(), t->selected.rows.end(),
        [&](const QoTUiListItem& s) { return !s.columns.empty() && s.columns[0] == r.columns[0]; });
    if (!there) t->selected.rows.push_back(Row(r.columns[0], 0));
  }
  Refresh(t->selected);
  return 0;
}

int32_t QoUiODToolRemove(void* block) {
  auto* t = static_cast<QoTUiODTool*>(block);
  if (!t) return 0;
  auto& rows = t->selected.rows;
  // The rows that stay keep their order, which is also the order in which QoUiODToolSelection
  // returns them.
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [](const QoTUiListItem& r) { return r.selected != 0; }),
             rows.end());
  Refresh(t->selected);
  return 0;
}

// Returns every name in the selected list, highlighted or not: the highlight serves only Remove. A
// null block gives an empty result.
std::vector<std::string> QoUiODToolSelection(const QoTUiODTool* t) {
  std::vector<std::string> out;
  if (t)
    for (const QoTUiListItem& r : t->selected.rows)
      if (!r.columns.empty()) out.push_back(r.columns[0]);
  return out;
}

int32_t QoUiODToolPerform(void* block) {
  auto* t = static_cast<QoTUiODTool*>(block);
  if (!t || !t->scenario) return 0;
  // Static, so the result outlives the call, but all pages share it and each run overwrites the
  // one before.
  static QoTODError result;
  // Reset before each run so that no code from an earlier one is returned.
  result = QoTODError{};
  result.interactive = 1;
  // The names are taken from the list at this moment, and an empty list is passed on as it is.
  QoODPerformOD(t->path.c_str(), t->scenario, QoUiODToolSelection(t), &result);
  return result.code;
}

// Like the two callbacks after it, this returns 0 whether or not a report was opened.
int32_t QoUiODToolConvSumm(void* block) {
  if (block) OpenReport(static_cast<QoTUiODTool*>(block), "ConvSumm");
  return 0;
}
int32_t QoUiODToolEstimates(void* block) {
  if (block) OpenReport(static_cast<QoTUiODTool*>(block), "Estimates");
  return 0;
}
int32_t QoUiODToolResiduals(void* block) {
  if (block) OpenReport(static_cast<QoTUiODTool*>(block), "Residuals");
  return 0;
}

// Passing null brings back the built-in route. The setting is global, so it also covers the Report
// button of the row pages.
void QoUiODSetOpenReport(QoTUiODOpenReportFn fn) { g_openReport = fn; }

const QoTMethod* QoUiODToolMethods(int32_t* count) {
  if (count) *count = int32_t(std::size(kMethods));
  return kMethods;
}
