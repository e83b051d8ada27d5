// The sensor's pattern tool: a custom pattern built as a list of points (typed, clicked on
// the map or taken from an area-target polygon file), written at once to a preview file the
// sensor shows, and saved under a chosen name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSn.h"
#include "pages/QoUiWidgets.h"

struct QoTAsCentBody;

// Entry modes of the tool.
constexpr int32_t QO_UI_PTRN_AREA = 0, QO_UI_PTRN_LATLON = 1, QO_UI_PTRN_AZEL = 2;

struct QoTUiSnPatrn {
  QoTUiList points;  // two columns; in the user's angle unit
  QoTUiChoice mode;
  QoTUiStatic timeLabel;
  QoTUiEdit time;
  QoTUiStatic firstLabel, secondLabel;
  QoTUiEdit first, second;  // radians
  QoTUiRadio action;        // insert 0, modify 1
  QoTUiButton point, remove;
  QoTUiCheck boresight, horizon;
  QoTUiStatic areaLabel;
  QoTUiEdit areaFile;  // "AreaTgtFile"
  QoTUiFile load;
  QoTUiStatic ptrnLabel;
  QoTUiEdit ptrnFile;  // "PtrnFile"
  QoTUiFile save;
  double toolTime = 0;
  QoTSensor* sensor = nullptr;
  std::string path;
  // what each tool keeps for itself: the preview file, the sensor's file before the tool, and
  // the boresight's ground point (rad)
  std::string tempFile, formerFile;
  double boreLat = 0, boreLon = 0;
  int32_t shownMode = QO_UI_PTRN_LATLON;  // the mode the rows are in
  QoTList* units = nullptr;
};

// The tool's conversions over the parent's body-fixed position and the body-fixed-to-sensor
// rotation (rows: the sensor's axes). Ground point (altitude 0) to azimuth and elevation
// (90 deg on the boresight); a direction to the ground point its ray meets, (0, 0) on a miss.
void QoUiSnPtrnGroundToAzEl(QoTAsCentBody* cb, const double* pos, const double* rot, double lat,
                            double lon, double* az, double* el, QoErr& err);
void QoUiSnPtrnAzElToGround(QoTAsCentBody* cb, const double* pos, const double* rot, double az,
                            double el, double* lat, double* lon, QoErr& err);
// The same at the tool's time for its sensor.
bool QoUiSnPtrnToAzEl(const QoTUiSnPatrn* b, double lat, double lon, double* az, double* el);
bool QoUiSnPtrnToGround(const QoTUiSnPatrn* b, double az, double el, double* lat, double* lon);

// An area-target polygon file's points {latitude, longitude} in degrees. On failure the
// answer is false and `why` says what is wrong with which file; the list is untouched.
bool QoUiSnPtrnReadPolygon(const std::string& file, std::vector<double>& latLonDeg,
                           std::string& why);
// Writes the pattern file (azimuth, elevation pairs in radians) to a new file beside it and
// renames that over the name; false with the file left as it was when that fails (`why`, when
// given, says why: a name that is a link, FIFO or device is refused).
bool QoUiSnPtrnWriteFile(const std::string& file, const std::vector<double>& azElRad,
                         std::string* why = nullptr);

// Row editing; each ends with the marker update and the preview.
void QoUiSnPtrnInsert(QoTUiSnPatrn* b, double first, double second);
void QoUiSnPtrnModify(QoTUiSnPatrn* b, double first, double second);
int32_t QoUiSnPtrnDelete(void* block);
// The map's events: a click (kind other than 3) adds or changes a row, a pick (3) selects the
// nearest row.
void QoUiSnPtrnMapEvent(QoTUiSnPatrn* b, int32_t kind, double lat, double lon);
// The mode routine (the entry-mode combo's change callback).
int32_t QoUiSnPtrnMode(void* block);
// "Load...": the chosen polygon file into the rows.
int32_t QoUiSnPtrnLoad(void* block);
// "Save...": the pattern under the chosen name.
int32_t QoUiSnPtrnSave(void* block);
// Writes the pattern: the preview file (save 0) or the chosen one (save 1); 1 when written.
int32_t QoUiSnPtrnWrite(QoTUiSnPatrn* b, int32_t save);
// The full path "Save..." names.
std::string QoUiSnPtrnSavePath(const QoTUiSnPatrn* b);

const QoTMethod* QoUiSnPatrnMethods(int32_t* count);
