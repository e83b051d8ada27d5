// Shapefile reader: the attribute texts of every record of a set (.shp, .shx, .dbf) and the
// points of its Point, Polygon and MultiPoint records, for the import of places.
//
// Every count, length, offset and part start comes from outside and is checked against the
// sizes of the files before it is used; a set that does not hold together is refused with a
// message naming the file and what is wrong, and the store that was loaded before is kept.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct QoTShapeRecord {
  std::vector<std::string> values;  // one per field, in field order
  std::vector<double> points;       // {latitude, longitude} pairs, degrees as stored
  std::vector<int32_t> partStarts;  // polygon only
  std::vector<int32_t> partSizes;   // polygon only
  int32_t partCount = 0;
  int32_t shapeType = 0;  // as read: 1 Point, 5 Polygon, 8 MultiPoint, others without points
  int32_t pointCount = 0;
  int32_t fileRecord = 0;  // the record's place in the files (deleted records are left out)
};

struct QoTShapeStore {
  bool invalid = false;  // the set's shape type does not suit what is imported
  int32_t recordCount = 0;
  int32_t fieldCount = 0;
  int32_t nameField = 0;  // the first field whose upper-cased name holds "NAME", else 0
  std::vector<int32_t> recordOffsets;  // bytes into the .shp file
  std::vector<std::string> fieldNames;
  std::vector<QoTShapeRecord> records;  // file order, deleted records left out
};

// The paths of a set from a directory and a file name: the name cut at its last '.' (the
// whole name when it has none), then ".shp", ".shx" and ".dbf".
struct QoTShapePaths {
  std::string base, shp, shx, dbf;
};
QoTShapePaths QoUtShapePaths(const std::string& dir, const std::string& fileName);

// The shape type of a main file's header. False with the message lines when it cannot be
// opened or is shorter than a header.
bool QoUtShapeFileType(const std::string& shpPath, const std::string& base, int32_t& type,
                       std::vector<std::string>& lines);

// Reads the set into `store`, which is replaced only when the whole set is read. False with
// the message lines (the first says which file and what is wrong) otherwise.
bool QoUtShapeReadSet(const std::string& shp, const std::string& shx, const std::string& dbf,
                      QoTShapeStore& store, std::vector<std::string>& lines);

// Reads the set from three byte images (the fuzz harness and tests); names are for messages.
bool QoUtShapeParseSet(const std::string& shpBytes, const std::string& shxBytes,
                       const std::string& dbfBytes, const QoTShapePaths& names,
                       QoTShapeStore& store, std::vector<std::string>& lines);
