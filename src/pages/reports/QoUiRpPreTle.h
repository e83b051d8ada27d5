// The out-of-date element-set criteria dialog ("Out Of Date Criteria", page "PreOldTle"):
// before a report on out-of-date element sets fetches its data, the user chooses the
// element-set file to compare with and the time before which a set counts as out of date.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"
#include "reports/QoRpData.h"

struct QoTUiRpPreTle {
  QoTRpSvcRequest* request = nullptr;  // its data is the criteria record
  QoTUiEdit fileName;                  // the file's name; a typed one counts too
  QoTUiFile fileButton;                // "...": "TLE File", ".tce" and ".*"
  QoTUiEdit criteriaTime;              // UTCG
  QoTUiStatic fileLabel, timeLabel;
};

// The file button's callback: the chosen name into the field.
int32_t QoUiRpPreTleChosen(void* block);
// The criteria path the page's apply sets: the field's name in the chosen folder, or the
// field's own path when it names one.
std::string QoUiRpPreTlePath(const QoTUiRpPreTle& page);

// UiLayoutPreOldTle, UiInitPreOldTle, UiApplyPreOldTle and UiFreePreOldTle, for the
// Scenario class.
const QoTMethod* QoUiRpPreTleMethods(int32_t* count);
