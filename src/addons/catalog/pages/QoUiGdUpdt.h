// The scenario's "Online Database Update" page (also registered as "GdUpdate", the name the
// Satellite Database page opens it by): the update or archive request for all database sets
// or one, the directory that receives the files, and "Go Online", which runs the update and
// tells its outcome. No update server comes with the system: the request goes to the server
// the Online settings name.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/common/QoDbCommonExt.h"
#include "pages/QoUiWidgets.h"

struct QoTUiGdUpdt {
  QoTUiRadio requestKind;  // 0 update, 1 archive
  QoTUiRadio setKind;      // 0 all sets, 1 the chosen set
  QoTUiStatic dirLabel;    // "Database Directory:"
  QoTUiStatic dateLabel;   // "Archive Date:"
  QoTUiEdit directory;
  QoTUiEdit archiveDate;  // epoch seconds
  QoTUiButton goOnline;
  QoTUiChoice dbSet;
  std::string path;  // the scenario
  QoTGdDatabase* db = nullptr;
  QoErr lastStatus = 0;  // what the last "Go Online" ended with (-1: nothing was asked)
};

// The sets offered, in request order.
const std::vector<std::string>& QoUiGdUpdtSets();

// The change callbacks and the button, named for the tests.
int32_t QoUiGdUpdtKindChanged(void* block);
int32_t QoUiGdUpdtSetKindChanged(void* block);
int32_t QoUiGdUpdtDirChanged(void* block);
int32_t QoUiGdUpdtGoOnline(void* block);
// The archive date as the request sends it: YYYYMMDD of the epoch seconds, printed "%lf".
std::string QoUiGdUpdtArchiveText(double epSec, QoErr& err);

// UiInit, UiLayout, UiApply, UiFree and UiHelp of "Online Database Update" and "GdUpdate"
// (pages of their own on the scenario).
const QoTMethod* QoUiGdUpdtMethods(int32_t* count);
