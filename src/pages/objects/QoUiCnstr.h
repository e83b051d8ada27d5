// Constraint rows and the shared Basic, Sun and Advanced constraint pages of every
// access-capable object. A row edits one minimum/maximum constraint of the object's list:
// two check boxes, each switching its value field; a constraint whose bounds are both off
// is removed, one that is not there yet is made from the object's definition of it.
#pragma once
#include <cstdint>
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"

struct QoTUiCnstrRow {
  QoTUiCheck minOn, maxOn;
  QoTUiEdit minVal, maxVal;
  std::string name;    // the constraint
  int32_t loaded = 0;  // filled by QoUiCnstrRowInit: only such rows are written back
};

// Fills the row from the constraint in the list (a bound that is off shows its default), or
// from the defaults when it is not there; without a definition of the constraint on the
// object both check boxes are disabled. Then the fields follow their boxes.
void QoUiCnstrRowInit(const char* path, const char* name, const char* minLabel,
                      const char* maxLabel, QoTList* list, QoTUiCnstrRow* row, int32_t dimension,
                      double minDefault, double maxDefault, double rangeMin, double rangeMax,
                      QoTList* units);
// Each value field enabled and editable only while its check box is on.
int32_t QoUiCnstrRowEnable(QoTUiCnstrRow* row);
// Removes the constraint when neither bound is on, else updates or creates it.
void QoUiCnstrRowApply(const char* path, QoTUiCnstrRow* row, const char* name, QoTList* list,
                       QoErr& err);
// Both bounds on and shown, and the minimum above the maximum.
bool QoUiCnstrRowBadRange(const QoTUiCnstrRow* row);
// "The <max label> must be" / " greater than the <min label>."
void QoUiCnstrRangeMsg(QoTUiMsgLines* msg, const QoTUiEdit* maxField, const QoTUiEdit* minField);
// The same over a page's rows: the first bad row's message, or null.
const QoTUiMsgLines* QoUiCnstrRowsVerify(QoTUiCnstrRow* rows, int32_t count, QoTUiMsgLines* msg);

// ---- the shared pages
enum : int32_t { QO_UI_BSC_ROWS = 9, QO_UI_SUN_ROWS = 3, QO_UI_ADV_ROWS = 5 };

struct QoTUiBscCnst {
  QoTUiCnstrRow rows[QO_UI_BSC_ROWS];  // AzimuthAngle ... PropagationDelay
  QoTUiCheck lineOfSight, fieldOfView, azElMask, snAzElMask;
  QoTUiStatic static1, static2;
  QoTUiMsgLines message;
};

struct QoTUiSunCnst {
  QoTUiCnstrRow rows[QO_UI_SUN_ROWS];  // SunElevationAngle, SunGroundElevAngle, LunarElevationAngle
  QoTUiCheck sunExclusion;
  QoTUiEdit sunExclusionAngle;
  QoTUiCheck lunarExclusion;
  QoTUiEdit lunarExclusionAngle;
  QoTUiCheck lighting;
  QoTUiChoice lightingCondition;  // item values 1 Umbra ... 6 DirectSunUmbra
  QoTUiCheck thirdBody;
  QoTUiMsgLines message;
};

struct QoTUiAdvCnst {
  QoTUiCnstrRow
      rows[QO_UI_ADV_ROWS];  // GrazingAngle, GrazingAlt, GroundElevAngle, BetaAngle, Latitude
  QoTUiCheck background;
  QoTUiRadio backgroundKind;  // 0 ground, 1 space
  QoTUiCheck groundTrack;
  QoTUiRadio groundTrackKind;  // 0 ascending, 1 descending
  QoTUiCheck exclusionZone;
  QoTUiStatic zoneLabels[4];
  QoTUiEdit zoneMinLat, zoneMaxLat, zoneMinLon, zoneMaxLon;
  QoTUiMsgLines message;
};

// The page tables (UiLayout-, UiInit-, UiVerify-, UiApply-, UiHelp- and UiFree-) of the tab
// "Constraints": page Basic, Sun and Advanced.
const QoTMethod* QoUiBscCnstMethods(int32_t* count);
const QoTMethod* QoUiSunCnstMethods(int32_t* count);
const QoTMethod* QoUiAdvCnstMethods(int32_t* count);

// The rows' check box callbacks of the three blocks.
int32_t QoUiBscCnstEnable(void* block);
int32_t QoUiSunCnstEnable(void* block);
int32_t QoUiAdvCnstEnable(void* block);
