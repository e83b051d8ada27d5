// The facility's KELM tab: the Position page (the location in any of five forms with the
// station data of the engine), the Bias page (the station's measurement biases), and the
// Transponder Delay page that facilities and satellites share.
#pragma once
#include <string>
#include <vector>

#include "addons/od/QoFaOD.h"
#include "core/QoTypes.h"
#include "pages/QoUiFaPos.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"

// ---- Position
struct QoTUiODFaPos {
  QoTUiFaPos pos;  // the position type, the three coordinates, their captions and the cache
  QoTUiEdit sigmaLat, sigmaLon, sigmaAlt, trackingId, elevation;
  QoTUiCheck estimate;
  QoTList* units = nullptr;
  QoTODFacility* od = nullptr;
};
QoTUiODFaPos* QoUiODFaPosNew(const char* path, QoTODFacility* od);
// The type change: 1 when the fields' position was refused (the information box said why
// and the choice went back).
int32_t QoUiODFaPosType(void* block);
int32_t QoUiODFaPosEstimate(void* block);
// Writes the location and the station data; the update mask (0 when the location stays).
int32_t QoUiODFaPosApply(const char* path, QoTUiODFaPos* b, QoErr& err);

// ---- Bias
struct QoTUiODBiasEntry {
  int32_t measType = 13, kind = 0, passByPass = 0;
  double value = 0, sigma = 0;
  int32_t window = 0;
  double start = 0, stop = 14400;
  bool operator==(const QoTUiODBiasEntry&) const = default;
};
struct QoTUiODFaBia {
  QoTUiList biases;  // rows "1", "2", ...
  QoTUiButton add, remove, report;
  QoTUiChoice measType, kind;
  QoTUiStatic labels[5];
  QoTUiCheck passByPass, window;
  QoTUiEdit value, sigma, start, stop;
  std::vector<QoTUiODBiasEntry> entries;  // one per row
  std::vector<QoTUiODBiasEntry> copies;   // each row's entry as last shown
  int32_t current = 0;                    // 1-based row the fields show; 0 none
  QoTList* units = nullptr;
  std::string path;
  QoTODFacility* od = nullptr;
};
QoTUiODFaBia* QoUiODFaBiaNew(const char* path, QoTODFacility* od);
int32_t QoUiODFaBiaSelect(void* block);  // the list's current row became biases.current
int32_t QoUiODFaBiaChoice(void* block);
int32_t QoUiODFaBiaWindow(void* block);
int32_t QoUiODFaBiaAdd(void* block);
int32_t QoUiODFaBiaDelete(void* block);
void QoUiODFaBiaApply(QoTUiODFaBia* b);
// The measurement types of the bias page: (name, engine code), 20 items.
const std::vector<std::pair<const char*, int32_t>>& QoUiODBiasMeasTypes();

// ---- Transponder Delay (facilities and satellites)
struct QoTUiODDly {
  QoTUiStatic label;  // "Delay:", naming the field
  QoTUiEdit delay;    // metres inside in distance mode, seconds in time mode
  QoTUiRadio mode;    // 0 distance, 1 time
  QoTUiCheck use;
  int32_t shownMode = 0;  // the field's current dimension
  int32_t distUnit = 3;
  std::string path;
};
QoTUiODDly* QoUiODDlyNew(const char* path);
int32_t QoUiODDlyMode(void* block);
int32_t QoUiODDlyUse(void* block);
void QoUiODDlyApply(const QoTUiODDly* b, QoErr& err);
// The delay in metres as the page holds it.
double QoUiODDlyMetres(const QoTUiODDly* b);

// The facility's handlers (Position, Bias, Delay) and the satellite's Delay handlers.
const QoTMethod* QoUiODFaMethods(int32_t* count);
const QoTMethod* QoUiODVeDelayMethods(int32_t* count);
