// Shapefile writer: a list of named shapes as the main file (.shp), its index (.shx) and a
// dBASE III table (.dbf) with one character field "Name".
#pragma once
#include <string>
#include <string_view>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

enum : int32_t {
  QO_SHAPE_POINT = 1,
  QO_SHAPE_POLYLINE = 3,
  QO_SHAPE_POLYGON = 5,
};

// Results of QoUtShapefileWrite.
enum : int32_t {
  QO_SHP_OK = 0,
  QO_SHP_EMPTY = 1,       // nothing created
  QO_SHP_BAD_TYPE = 2,    // nothing created
  QO_SHP_NO_FILE = 3,     // a file cannot be created
  QO_SHP_WRITE_FAIL = 4,  // a file could not be written completely
};

// {latitude, longitude, altitude}: radians for polylines and polygons, the units to be
// written for points.
struct QoTUtShapePoint {
  double lat;
  double lon;
  double alt;
};

struct QoTUtShape {
  char name[16];  // space-padded, not terminated
  double xmin, xmax, ymin, ymax;
  int32_t count;    // number of points
  QoTList* points;  // QoTUtShapePoint
};

struct QoTUtShapefileCall {
  int32_t shapeType;
  int32_t* status;  // 0 once all three files are written
};

// Writes name.shp (or the name itself when it holds ".shp"), .shx and .dbf. The three are
// written beside their names first and replace older files only once all are complete, so a
// failure leaves the old set as it was. Polygon rings are closed and written clockwise.
int32_t QoUtShapefileWrite(QoTList* shapes, const char* fileName, QoTUtShapefileCall* call);
// Fills the offset of each record (16-bit words) and answers the main file's length in
// 16-bit words; 0 for an unsupported type.
int32_t QoUtShapefileRecordOffsets(QoTList* shapes, int32_t shapeType, int32_t* offsets,
                                   QoErr& err);

// Writes the three files of a set (main, index, table) as new files and renames them over
// their names only once all three are complete. 0 or the errno of the failure; `stage` tells
// whether it came while creating the files (0) or while writing and renaming them (1).
int QoUtShapefileSaveSet(const std::string paths[3], const std::string_view bytes[3], int* stage);

// Writes the coordinate system of a set beside it (the set's name with ".prj" for ".shp"):
// geographic latitude and longitude in degrees on the body's reference ellipsoid. Only the
// Earth's (WGS 84) is known; for another body nothing is written and the answer is -1.
// Otherwise 0, or the errno of a failed write.
int QoUtShapefileWritePrj(const std::string& shpPath, const std::string& bodyName);
