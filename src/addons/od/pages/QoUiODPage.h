// What the KELM pages of satellites, facilities and the scenario share: the question box
// the shell installs, the scenario's units, the date fields, and the page record helpers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "pages/QoUiWidgets.h"
#include "units/QoDbUnitsBlock.h"

// The OK/Cancel question the pages ask; true for OK. The shell installs its confirm box;
// without one the answer is OK.
using QoTUiODConfirmFn = bool (*)(const std::vector<std::string>& lines);
void QoUiODSetConfirm(QoTUiODConfirmFn fn);
bool QoUiODConfirm(const std::vector<std::string>& lines);

// The unit record the object answers to `Units` (UpLocal), copied; the defaults without one.
QoTUnitsRec QoUiODUnits(const char* path);
// Metres when the distance unit is Meters or Kilometers, else Feet (unit ids 3 and 0).
int32_t QoUiODMetresOrFeet(int32_t distUnit);

// An edit field of the dimension shown in the unit set (null: internal units).
void QoUiODField(QoTUiEdit& f, const char* name, int32_t dimension, QoTList* units, double value,
                 double minimum, double maximum, int32_t precision = 6,
                 int32_t style = QO_UI_FMT_FIXED);
// A whole-number field.
void QoUiODIntField(QoTUiEdit& f, const char* name, int32_t value, int32_t minimum,
                    int32_t maximum);
// A date field in epoch seconds (-9999999999 to 9999999999 unless given).
void QoUiODDateField(QoTUiEdit& f, const char* name, QoTList* units, double epSec,
                     double minimum = -9999999999.0, double maximum = 9999999999.0);

// Enables or disables a field (and makes it editable while enabled), marking it for loading.
void QoUiODEnable(QoTUiWidgetState& s, bool on);
void QoUiODEnableEdit(QoTUiEdit& f, bool on);

// The 1-based row labels "1", "2", ... of a row list, in order.
void QoUiODNumberRows(std::vector<QoTUiListItem>& rows);

// The value block of a stand-alone page's argument record, or of a page record.
void* QoUiODStandaloneBlock(QoWord arg);
