// The report text window: the object's report style evaluated over the objects the window
// is for, shown as text, refreshed, saved, exported and printed. Its handlers are methods of
// the object's Report extension and get the object's current style as their data.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWnd.h"
#include "reports/QoRptStyle.h"

// The window's record (the page record's value block).
struct QoTUiRpReportData {
  void* window;  // the CQoWnd
  QoWord objData;
  QoTRptStyle* style;  // a private copy, owned
  int32_t linesPerPage;
  QoTUiWinMenu* menu;  // owned
  QoTUiTextPart text;
};

// The unit scope the units dialog edits.
struct QoTUiRptUnitScope {
  int32_t changed = 0;
  QoTList* elements = nullptr;    // not owned
  QoTList* dimensions = nullptr;  // not owned, sorted
  int32_t styleType = 0;
  int32_t fromStylePage = 0;
};

// The window class: a text window on the record's text part.
class CReportData : public CQoWnd {
 public:
  CReportData(const char* path, QoTUiWinRequest* request);
  ~CReportData() override;
  QoTUiTextPart* TextPart() const override;
  int32_t* LinesPerPage() const override;
  void FreeOrphan(QoWord pageRec) override;
};

// ---- what the report windows share
// "UiLayout" of a window class W: made, its InitWnd run, the object no longer busy; the
// window, or 0 (a null request is error 11000).
QoWord QoUiRpLayoutWindow(const char* path, QoWord request, QoErr& err,
                          CQoWnd* (*make)(const char*, QoTUiWinRequest*));
template <class W>
QoWord QoUiRpLayoutH(const char* path, QoWord, QoWord arg, QoErr& err) {
  return QoUiRpLayoutWindow(
      path, arg, err, [](const char* p, QoTUiWinRequest* r) -> CQoWnd* { return new W(p, r); });
}
// The path of an object's data record ("" when it has gone), and its busy mark.
std::string QoUiRpObjectPath(QoWord objData);
void QoUiRpBusy(const std::string& path, bool on);
// The start of a window's UiInit: with a path and the initialiser block, the record's object,
// menu (the block's second word) and copy of the style, and the objects the window is for
// (the block's expansion list, else its object list). False (error 11000 posted) without.
bool QoUiRpRecordStart(const char* path, QoWord style, QoWord block, QoErr& err, QoWord& objData,
                       QoTUiWinMenu*& menu, QoTRptStyle*& copy, QoTList*& objects);
// A window kind's unit scope, made at its first use with the report dimensions, filled with
// the style's elements (all, or those of the time-varying sections); the dialog gets it and
// the title "Units:  Report " and the style's name.
void QoUiRpFillUnitScope(std::unique_ptr<QoTUiRptUnitScope>& scope, const char* path,
                         QoTRptStyle* style, bool timeVaryingOnly, QoTUiSubDialog* dialog);
void QoUiRpFreeUnitScope(std::unique_ptr<QoTUiRptUnitScope>& scope);
// Groups the style's elements into one request per service, lets the pre-service hooks
// answer what they hold and links their data to the elements.
void QoUiRpPrepareRequests(const std::string& path, QoTRptStyle* style);

// The process-wide last report directory of the file dialogs ("" until the first menu).
const std::string& QoUiRpLastReportDir();
// The window unit scope (null before the first Units).
QoTUiRptUnitScope* QoUiRpReportUnitScope();

// Refresh (recompute 1 from the menu item); the callbacks of the dialogs.
void QoUiRpReportRefresh(QoTUiRpReportData* rec, int32_t recompute);
void QoUiRpReportSaveAs(void* record);
void QoUiRpReportExport(void* record);
void QoUiRpReportExportComplete(void* record);
void QoUiRpReportUnitsApplied(void* record);
void QoUiRpReportExportSetupApplied(void* record);

// UiLayout, UiInit, UiFree, UiInitMenu, UiMenu...Print, ...Refresh, ...Units and UiHelp of
// "ReportCreateData", for the Report extension of every class.
const QoTMethod* QoUiRpReportMethods(int32_t* count);
// Adds the report windows' handlers to the Report extension of every class that has one and
// makes them the report extension's remote display entries.
void QoUiRpRegister(QoErr& err);

void QoUiRpReportResetForTest();
