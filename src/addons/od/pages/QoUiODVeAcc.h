// The satellite's general accelerations ("Accel" of its KELM tab): a numbered list of the
// satellite's QoTODAccel entries, one edited at a time in the fields below it; Apply writes
// the whole list back and shows it in the satellite's sorted order.
#pragma once
#include <string>
#include <vector>

#include "addons/od/QoVeOD.h"
#include "core/QoTypes.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"

struct QoTUiODVeAcc {
  QoTUiList rows;  // "1", "2", ...; a row's changed flag is set once the fields went into it
  QoTUiButton add, remove, report;
  QoTUiChoice alongTrack;  // "Alongtrack" 3, "In-plane" 4
  QoTUiStatic labels[3];   // "Radial:", "Crosstrack:", "Stop Time:"
  QoTUiCheck timeBounded;
  QoTUiEdit radial, along, cross, start, stop;
  // carried without a control: each entry keeps its estimate flag and sigmas
  QoTUiCheck estimate;
  QoTUiEdit sigmas[3];
  std::vector<QoTODAccel> entries;  // one per row, in row order
  int32_t current = 0;              // 1-based selected row; 0 none
  QoTUiMsgLines message;
  std::string path;
  QoTODVehicle* od = nullptr;
};
QoTUiODVeAcc* QoUiODVeAccNew(const char* path, QoTODVehicle* od);
int32_t QoUiODVeAccSelect(void* block);  // rows.current became the selected row
int32_t QoUiODVeAccAdd(void* block);
int32_t QoUiODVeAccDelete(void* block);
int32_t QoUiODVeAccBounded(void* block);
int32_t QoUiODVeAccStop(void* block);  // the stop field changed
// The two lines when a time-bounded entry's stop lies before its start, else none.
const QoTUiMsgLines* QoUiODVeAccVerify(QoTUiODVeAcc* b);
void QoUiODVeAccApply(QoTUiODVeAcc* b);

// The page's handlers on the satellite's KELM extension.
const QoTMethod* QoUiODVeAccMethods(int32_t* count);
