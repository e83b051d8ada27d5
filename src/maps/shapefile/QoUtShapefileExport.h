// One object's outline as a shapefile set of one polygon record with the five attributes
// Name, Parent, Type, Time and Duration: the record the Shapefiles extension of sensors and
// area targets keeps, and the writer behind its CreateShapefiles.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// Results of QoShpExportWrite besides 1 (written).
enum : int32_t {
  QO_SHPX_NULL = 861,      // no record
  QO_SHPX_NO_FILE = 862,   // a file of the set cannot be created or written
  QO_SHPX_NO_POINT = 866,  // the parts together hold no point
  QO_SHPX_NO_LIST = 867,   // no outline, or an outline without part
};

// Allocated zero-filled by QoShpExportNew, which sets the starting values.
struct QoTShpExport {
  char* path;    // directory + separator + name; cut to the directory by the writer
  int32_t kind;  // LatLonPoints argument: 0 swath, 1 footprint, 2 area-target boundary
  int32_t fileCode;
  int32_t fileLength;  // 16-bit words
  int32_t version;
  int32_t shapeType;
  double xmin, ymin;  // degrees, X longitude, Y latitude
  double xmax, ymax;
  int32_t partCount;
  int32_t pointCount;
  int32_t* partStarts;  // owned
  double* points;       // owned, {X, Y} pairs
  const char* name;     // borrowed
  const char* parent;   // borrowed
  char* type;           // owned
  char* time;           // owned
  double duration;
};

// A record as NEW makes it (the box empty); null with err 13 when memory runs out.
QoTShpExport* QoShpExportNew(QoErr& err);
// Frees the owned fields and the record; the borrowed names stay.
void QoShpExportFree(QoTShpExport* rec, QoErr& err);
// Replaces an owned text of the record by a copy of `value`.
void QoShpExportSetText(char** field, const char* value, QoErr& err);

// Writes the set from the outline `parts` (a list of parts, each a list of points whose
// first two doubles are latitude and longitude in degrees; a null part counts as empty).
// Each part is closed and written clockwise. Answers 1, or the code of the table above,
// which it also stores in err. The three files replace older ones only once all three are
// complete. `warning` receives what was cut (a value longer than a field can hold).
int32_t QoShpExportWrite(QoTShpExport* rec, QoTList* parts, std::string* warning, QoErr& err);

// The reason an export failed, by code, as the export page shows it.
std::string QoShpExportReason(int32_t code);
