// Windows from styles: a caller names an object and a style by its display name; the style
// is found, loaded into the object's Report extension and the window request filled with
// the window type and title. The two remote entries also set the style's times from the
// command and open the window at once through the panel manager.
#pragma once
#include <cstdint>
#include <string>

#include "core/QoTypes.h"
#include "pages/QoUiWnd.h"

// Window types.
inline constexpr const char* QO_UI_RP_REPORT = "ReportCreateData";
inline constexpr const char* QO_UI_RP_GRAPH = "GraphCreateData";
inline constexpr const char* QO_UI_RP_DYNTEXT = "ReportDynText";
inline constexpr const char* QO_UI_RP_STRIPCHART = "ReportDynGrph";

// The object a window of the object's styles is titled by: its name, or for an access the
// access's name made from its two ends in the order it shows them, as the report tool titles
// it ("Satellite-Sat1-To-Facility-Canberra").
std::string QoUiRpWindowObjectName(const char* path);

// 1 when the window can be opened, else 0 (a missing or empty style is told in a box, with
// err 0). The request gets its own title.
int32_t QoUiRpCreateByStyle(const char* path, const char* styleName, QoTUiWinRequest* request,
                            const char* objectName, int32_t graph, int32_t dynamic, QoErr& err);
int32_t QoUiRpCreateReport(const char* path, const char* styleName, QoTUiWinRequest* request,
                           const char* objectName, QoErr& err);
int32_t QoUiRpCreateGraph(const char* path, const char* styleName, QoTUiWinRequest* request,
                          const char* objectName, QoErr& err);
int32_t QoUiRpCreateDynDisplay(const char* path, const char* styleName, QoTUiWinRequest* request,
                               const char* objectName, QoErr& err);
int32_t QoUiRpCreateStripChart(const char* path, const char* styleName, QoTUiWinRequest* request,
                               const char* objectName, QoErr& err);

// 1 while a remote entry runs: no boxes are shown then.
int32_t QoUiRpRemoteDisplay();
// Set by the remote entries around the windows they open.
void QoUiRpSetRemoteDisplay(int32_t on);

// The Report extension's remote entries (argument a QoTRptIpcRequest): the extension data
// once the window is open, else 0.
QoWord DisplayRptIPC(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord DisplayGraphIPC(const char* path, QoWord data, QoWord arg, QoErr& err);
