// The one-object shapefile set: sizes, byte comparison with GDAL's own writing of the same
// polygon and attribute table (tools/make_shapefile_fixtures.py), and failures that leave an
// older set as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "core/QoMMem.h"
#include "core/QoUtPack.h"
#include "maps/shapefile/QoUtShapefile.h"
#include "maps/shapefile/QoUtShapefileExport.h"
#include "maps/shapefile/QoUtShapefileRead.h"

namespace fs = std::filesystem;

namespace {

// Writes small outlines through the one-object exporter and the set writer, then checks the result
// at three levels: single header fields, whole files against stored fixtures, and a round trip
// through the reader. Outline builds the nested point lists and Export the record that names the
// object, and both free what they hold when they go out of scope. Each test works in its own
// temporary folder, so counting the folder's entries shows whether anything was left behind.
const std::string kDir = std::string(PYX_TEST_DATA_DIR) + "/shapefile";

// An outline as LatLonPoints answers it: a list of parts, each a list of {lat, lon, alt}.
struct Outline {
  QoTList* list;
  Outline() {
    QoErr err;
    // The outer list's delete function deletes each part, and each part's own function frees its
    // points, so one delete of the outer list releases the whole tree.
    list = QoUtListCreate([](void* e, QoErr& er) { QoUtListDelete(static_cast<QoTList*>(e), er); },
                          nullptr, QO_LIST_APPEND, err);
  }
  ~Outline() {
    QoErr err;
    QoUtListDelete(list, err);
  }
  Outline& Part(std::initializer_list<std::pair<double, double>> latLon) {
    QoErr err;
    QoTList* part =
        QoUtListCreate([](void* e, QoErr& er) { QoMMemFree(e, er); }, nullptr, QO_LIST_APPEND, err);
    for (auto [lat, lon] : latLon) {
      auto* p = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
      p[0] = lat, p[1] = lon;
      QoUtListAddEntry(p, part, err);
    }
    QoUtListAddEntry(part, list, err);
    // Returning the outline lets several parts be chained in one statement.
    return *this;
  }
  Outline& NullPart() {
    QoErr err;
    QoUtListAddEntry(nullptr, list, err);
    return *this;
  }
};

struct Export {
  QoTShpExport* rec;
  Export(const std::string& path, const char* name = "Area1", const char* parent = "Scenario1") {
    QoErr err;
    rec = QoShpExportNew(err);
    QoShpExportSetText(&rec->path, path.c_str(), err);
    // Name and parent are assigned directly, unlike the path, type and time; the tests pass only
    // literals, which outlive the record.
    rec->name = name;
    rec->parent = parent;
    QoShpExportSetText(&rec->type, "AreaTarget", err);
    QoShpExportSetText(&rec->time, "N/A", err);
  }
  ~Export() {
    QoErr err;
    QoShpExportFree(rec, err);
  }
};

// Reads a four-byte integer at byte offset at. Shapefile lengths are big-endian and are read with
// swap 1; part counts, part starts and the table's record count are little-endian and use 0. The
// offset is a local copy, so the caller's value does not move.
int32_t Int(const std::string& b, uint32_t at, int32_t swap) {
  int32_t v = 0;
  QoUtPackGetInt(reinterpret_cast<const unsigned char*>(b.data()), static_cast<uint32_t>(b.size()),
                 &v, swap, &at);
  return v;
}

// Counts folders as well as files, and does not look inside them.
size_t Files(const std::string& dir) {
  return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
}

}  // namespace

TEST(ShapefileExport, AreaTargetAsGdalWritesIt) {
  pyxtest::TempFolder t;
  Export x(t / "Area1.txt");
  Outline o;
  o.Part({{10, 20}, {10, 21}, {11, 21}, {11, 20}});  // open and counter-clockwise
  // Starts at a value no success leaves behind, so the check for 0 proves that the writer sets
  // err.
  QoErr err = 99;
  std::string warning;
  ASSERT_EQ(QoShpExportWrite(x.rec, o.list, &warning, err), 1);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(warning.empty());
  EXPECT_EQ(std::string(x.rec->path), t.path());  // cut to the directory

  const std::string shp = pyxtest::TempFolder::read(t / "Area1.shp");
  const std::string shx = pyxtest::TempFolder::read(t / "Area1.shx");
  const std::string dbf = pyxtest::TempFolder::read(t / "Area1.dbf");
  const size_t n = 5;  // with the closing point
  // 100 bytes of file header, 8 of record header, 48 for the shape type, box, two counts and one
  // part start, then 16 a point: 236 bytes. The header gives the length in 16-bit words, so byte
  // 24 must hold 118.
  ASSERT_EQ(shp.size(), 100 + 8 + 48 + 16 * n);
  EXPECT_EQ(Int(shp, 24, 1), static_cast<int32_t>(shp.size() / 2));
  EXPECT_EQ(shx.size(), 108u);
  EXPECT_EQ(shp, pyxtest::TempFolder::read(kDir + "/area1.shp"));
  EXPECT_EQ(shx, pyxtest::TempFolder::read(kDir + "/area1.shx"));

  // The header is 32 bytes, five descriptors of 32 and a terminator: 193. A record is the deletion
  // flag plus the field widths 5, 9, 10, 3 and 14: 42. The last byte marks the end of the file.
  ASSERT_EQ(dbf.size(), 193u + 42u + 1u);
  EXPECT_EQ(dbf[0], 3);
  EXPECT_EQ(Int(dbf, 4, 0), 1);
  // The casts matter where char is signed: 193 would otherwise read as -63 and spoil the value.
  EXPECT_EQ(static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8, 193);
  EXPECT_EQ(static_cast<unsigned char>(dbf[10]), 42);
  // field names padded with NUL bytes, as GDAL writes the same table: byte for byte but
  // for the date of the last update (bytes 1 to 3)
  EXPECT_EQ(dbf.substr(32, 12), std::string("Name\0\0\0\0\0\0\0C", 12));
  // The fifth descriptor starts at 32 + 4 * 32 = 160. The explicit length keeps the NUL bytes in
  // the expected string.
  EXPECT_EQ(dbf.substr(160, 11), std::string("Duration\0\0\0", 11));
  const std::string gdal = pyxtest::TempFolder::read(kDir + "/area1.dbf");
  ASSERT_EQ(gdal.size(), dbf.size());
  EXPECT_EQ(dbf[0], gdal[0]);
  EXPECT_EQ(dbf.substr(4), gdal.substr(4));
  EXPECT_EQ(dbf[192], 0x0D);
  // The leading blank is the deletion flag of a live record. The values run together because each
  // field is exactly as wide as its text.
  EXPECT_EQ(dbf.substr(193, 42), " Area1Scenario1AreaTargetN/A0.000000000000");
  EXPECT_EQ(dbf.back(), 0x1A);

  // the reader takes the set as written
  QoTShapeStore store;
  std::vector<std::string> lines;
  ASSERT_TRUE(QoUtShapeReadSet(t / "Area1.shp", t / "Area1.shx", t / "Area1.dbf", store, lines))
      << lines[0];
  ASSERT_EQ(store.recordCount, 1);
  EXPECT_EQ(store.fieldNames,
            (std::vector<std::string>{"Name", "Parent", "Type", "Time", "Duration"}));
  EXPECT_EQ(store.records[0].values[2], "AreaTarget");
  EXPECT_EQ(Files(t.path()), 3u);

  // a table written before, its names padded with blanks, reads with the same names
  std::string old = dbf;
  // Only the first ten bytes of each name are blanked; the eleventh stays NUL, as the check below
  // confirms.
  for (size_t at = 32; at < 192; at += 32)
    for (size_t k = at; k < at + 10; ++k)
      if (old[k] == '\0') old[k] = ' ';
  ASSERT_EQ(old.substr(32, 11), std::string("Name      \0", 11));
  t.write("Area1.dbf", old);
  QoTShapeStore before;
  ASSERT_TRUE(QoUtShapeReadSet(t / "Area1.shp", t / "Area1.shx", t / "Area1.dbf", before, lines))
      << lines[0];
  EXPECT_EQ(before.fieldNames, store.fieldNames);
  EXPECT_EQ(before.records[0].values, store.records[0].values);
}

TEST(ShapefileExport, PartsBoxAndFieldLengths) {
  pyxtest::TempFolder t;
  // Longer than the 254 characters a text field may hold, so the writer must cut it and say so.
  const std::string longTime(300, 'x');
  Export x(t / "fp", "", "Sat");
  QoErr err;
  QoShpExportSetText(&x.rec->time, longTime.c_str(), err);
  x.rec->duration = 12.5;
  Outline o;
  // descending longitudes, clockwise already; the second part closed already
  o.Part({{0, 30}, {-1, 20}, {1, 10}}).Part({{5, 5}, {6, 6}, {5, 7}, {5, 5}});
  std::string warning;
  ASSERT_EQ(QoShpExportWrite(x.rec, o.list, &warning, err), 1);
  EXPECT_EQ(warning, "The Time value was cut to 254 characters.");
  EXPECT_EQ(x.rec->partCount, 2);
  // The open first part gains a closing point and becomes 4; the closed second part stays at 4.
  // The second therefore starts at point 4, and the box has to span both parts.
  EXPECT_EQ(x.rec->pointCount, 8);
  EXPECT_EQ(x.rec->partStarts[1], 4);
  EXPECT_DOUBLE_EQ(x.rec->xmax, 30);
  EXPECT_DOUBLE_EQ(x.rec->xmin, 5);
  EXPECT_DOUBLE_EQ(x.rec->ymin, -1);
  const std::string shp = pyxtest::TempFolder::read(t / "fp.shp");
  // Content length in 16-bit words: 22 for the type, box and two counts, 2 for each part start and
  // 8 for each point, so 22 + 4 + 64 = 90.
  EXPECT_EQ(Int(shp, 104, 1), 22 + 2 * 2 + 8 * 8);
  EXPECT_EQ(Int(shp, 144, 0), 2);
  EXPECT_EQ(Int(shp, 152, 0), 0);
  EXPECT_EQ(Int(shp, 156, 0), 4);

  const std::string dbf = pyxtest::TempFolder::read(t / "fp.dbf");
  // an empty Name is one blank, not a field of no length; Time is cut to 254
  EXPECT_EQ(static_cast<unsigned char>(dbf[32 + 16]), 1);
  EXPECT_EQ(static_cast<unsigned char>(dbf[128 + 16]), 254);
  EXPECT_EQ(dbf.substr(193, 5), "  Sat");
  QoTShapeStore store;
  std::vector<std::string> lines;
  ASSERT_TRUE(QoUtShapeReadSet(t / "fp.shp", t / "fp.shx", t / "fp.dbf", store, lines)) << lines[0];
  // The reader gives an all-blank value as the word "Blank", so an empty name does not come back
  // empty.
  EXPECT_EQ(store.records[0].values[0], "Blank");
  EXPECT_EQ(store.records[0].values[4], "12.500000000000");
  EXPECT_EQ(store.records[0].partSizes, (std::vector<int32_t>{4, 4}));
}

TEST(ShapefileExport, FailuresWriteNothing) {
  pyxtest::TempFolder t;
  QoErr err;
  std::string warning;
  {
    Outline none;
    Export x(t / "a");
    EXPECT_EQ(QoShpExportWrite(x.rec, nullptr, &warning, err), QO_SHPX_NO_LIST);
    EXPECT_EQ(err, static_cast<QoErr>(QO_SHPX_NO_LIST));
    // A list with no parts is treated like no list at all, whereas parts without points get their
    // own code below.
    EXPECT_EQ(QoShpExportWrite(x.rec, none.list, &warning, err), QO_SHPX_NO_LIST);
  }
  {
    Outline empty;
    empty.Part({}).NullPart();
    Export x(t / "b");
    EXPECT_EQ(QoShpExportWrite(x.rec, empty.list, &warning, err), QO_SHPX_NO_POINT);
  }
  Outline o;
  o.Part({{0, 0}, {1, 1}, {0, 2}});
  EXPECT_EQ(QoShpExportWrite(nullptr, o.list, &warning, err), QO_SHPX_NULL);
  EXPECT_EQ(Files(t.path()), 0u);

  // a set that cannot be written leaves the older one whole: its table's name is a folder
  const std::string older = "old";
  t.write("keep.shp", older);
  t.write("keep.shx", older);
  // A folder cannot be replaced by a file of the same name, so the table fails while the other two
  // names could be written. Replacing those first would leave a mixed set.
  fs::create_directory(t / "keep.dbf");
  Export x(t / "keep.shp");
  EXPECT_EQ(QoShpExportWrite(x.rec, o.list, &warning, err), QO_SHPX_NO_FILE);
  EXPECT_EQ(pyxtest::TempFolder::read(t / "keep.shp"), older);
  EXPECT_EQ(pyxtest::TempFolder::read(t / "keep.shx"), older);
  // The two old files and the folder.
  EXPECT_EQ(Files(t.path()), 3u);  // no temporary left
  Export y(t / "no/such/folder/a.shp");
  EXPECT_EQ(QoShpExportWrite(y.rec, o.list, &warning, err), QO_SHPX_NO_FILE);
  EXPECT_EQ(QoShpExportReason(QO_SHPX_NO_POINT), "Sensor must be projected!");
  // A code without a text of its own falls back to a general message carrying the number.
  EXPECT_EQ(QoShpExportReason(13), "Shapefile export failed with error 13!");
}

// The set writer closes its polygon rings and turns them clockwise like the one-object writer.
TEST(ShapefileExport, SetWriterPolygonsClosedClockwise) {
  pyxtest::TempFolder t;
  QoErr err;
  QoTList* shapes = QoUtListCreate(
      [](void* e, QoErr& er) {
        auto* s = static_cast<QoTUtShape*>(e);
        QoUtListDelete(s->points, er);
        QoMMemFree(s, er);
      },
      nullptr, QO_LIST_APPEND, err);
  auto* s = QoMMemNew<QoTUtShape>(err);
  // The name is a fixed field of 16 characters padded with blanks, with no closing NUL.
  std::memset(s->name, ' ', 16);
  s->points =
      QoUtListCreate([](void* e, QoErr& er) { QoMMemFree(e, er); }, nullptr, QO_LIST_APPEND, err);
  const double r = M_PI / 180;
  for (auto [lat, lon] : {std::pair{10.0, 20.0}, {10.0, 21.0}, {11.0, 21.0}, {11.0, 20.0}}) {
    auto* p = QoMMemNew<QoTUtShapePoint>(err);
    // Points are stored in radians, but the shape's box below is given in degrees.
    p->lat = lat * r, p->lon = lon * r;
    QoUtListAddEntry(p, s->points, err);
    ++s->count;
  }
  s->xmin = 20, s->xmax = 21, s->ymin = 10, s->ymax = 11;
  QoUtListAddEntry(s, shapes, err);
  int32_t status = -1;
  QoTUtShapefileCall call{QO_SHAPE_POLYGON, &status};
  ASSERT_EQ(QoUtShapefileWrite(shapes, (t / "set").c_str(), &call), 0);
  // The writer leaves the shapes to the caller, and the list's delete function frees their points
  // with them.
  QoUtListDelete(shapes, err);
  QoTShapeStore store;
  std::vector<std::string> lines;
  ASSERT_TRUE(QoUtShapeReadSet(t / "set.shp", t / "set.shx", t / "set.dbf", store, lines))
      << lines[0];
  const std::vector<double>& p = store.records[0].points;
  ASSERT_EQ(store.records[0].pointCount, 5);
  // The ring keeps its first corner, runs the others in reverse (north, east, south) and ends
  // where it began, which makes five points from four. The small tolerance allows for the trip
  // through radians.
  const double want[5][2] = {{10, 20}, {11, 20}, {11, 21}, {10, 21}, {10, 20}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(p[2 * k], want[k][0], 1e-12) << k;
    EXPECT_NEAR(p[2 * k + 1], want[k][1], 1e-12) << k;
  }
}
