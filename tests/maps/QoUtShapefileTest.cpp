/*
 * Checks the shapefile writer by building small shape lists in memory, writing them to a temporary
 * folder and comparing sizes, offsets, error codes and folder contents with worked-out values.
 * Shapes builds and owns the input, BigInt picks integers out of the bytes read back, and RunTool
 * hands the files to command-line GIS readers for a second opinion. The call structure carries the
 * shape type in and, where a test supplies the pointer, a status out; some tests change its type
 * and reuse it for the next write.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "../platform/TempFolder.h"
#include "core/QoMMem.h"
#include "core/QoUtPack.h"
#include "maps/shapefile/QoUtShapefile.h"
#include "support/PyxTestEphemeris.h"

namespace fs = std::filesystem;

namespace {

constexpr double kRad = 1.0 / 57.29577951308232;

// A list of shapes that owns its shapes and their point lists.
struct Shapes {
  QoTList* list;
  Shapes() {
    QoErr err;
    // The entry deleter drops a shape's point list before the shape itself, because the pointer to
    // that list is stored inside the shape.
    list = QoUtListCreate(
        [](void* e, QoErr& er) {
          auto* s = static_cast<QoTUtShape*>(e);
          QoUtListDelete(s->points, er);
          QoMMemFree(s, er);
        },
        nullptr, QO_LIST_APPEND, err);
  }
  ~Shapes() {
    QoErr err;
    QoUtListDelete(list, err);
  }
  // Points as {lon, lat} pairs in the units the shape is given in.
  void Add(const char* name, std::initializer_list<std::pair<double, double>> lonLat,
           double scale) {
    QoErr err;
    auto* s = QoMMemNew<QoTUtShape>(err);
    // The name is blank-padded to 16 characters with no terminator, so a longer name is cut and a
    // 16-character one fills the space completely.
    std::memset(s->name, ' ', 16);
    std::memcpy(s->name, name, std::min<size_t>(16, std::strlen(name)));
    s->points =
        QoUtListCreate([](void* e, QoErr& er) { QoMMemFree(e, er); }, nullptr, QO_LIST_APPEND, err);
    // The box starts inside out so that the first point sets all four limits.
    s->xmin = s->ymin = 1e300;
    s->xmax = s->ymax = -1e300;
    for (auto [lon, lat] : lonLat) {
      auto* p = QoMMemNew<QoTUtShapePoint>(err);
      p->lon = lon * scale;
      p->lat = lat * scale;
      QoUtListAddEntry(p, s->points, err);
      // The box takes the unscaled numbers while the points above are scaled. With kRad, longitude
      // 10 goes into the point as about 0.1745 radians but into xmin as 10 degrees.
      s->xmin = std::min(s->xmin, lon);
      s->xmax = std::max(s->xmax, lon);
      s->ymin = std::min(s->ymin, lat);
      s->ymax = std::max(s->ymax, lat);
      ++s->count;
    }
    QoUtListAddEntry(s, list, err);
  }
};

int32_t BigInt(const std::string& bytes, uint32_t at) {
  int32_t v = 0;
  QoUtPackGetInt(reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<uint32_t>(bytes.size()), &v, 1, &at);
  return v;
}

// Standard error is merged in, so a tool's complaint appears in the failure message. The exit
// status is dropped and a pipe that cannot be opened gives an empty string, so callers judge by
// the text alone.
std::string RunTool(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  return out;
}

bool HaveTool(const char* name) {
  return RunTool(std::string("command -v ") + name).find(name) != std::string::npos;
}

TEST(Shapefile, PolygonFilesAndTheirSizes) {
  pyxtest::TempFolder t;
  Shapes s;
  s.Add("box", {{10, 20}, {11, 20}, {11, 21}, {10, 21}, {10, 20}}, kRad);
  int32_t status = -1;
  QoTUtShapefileCall call{QO_SHAPE_POLYGON, &status};
  ASSERT_EQ(QoUtShapefileWrite(s.list, (t / "roads.shp").c_str(), &call), 0);
  EXPECT_EQ(status, 0);
  const std::string shp = pyxtest::TempFolder::read(t / "roads.shp");
  const std::string shx = pyxtest::TempFolder::read(t / "roads.shx");
  const std::string dbf = pyxtest::TempFolder::read(t / "roads.dbf");
  // 100 bytes of file header, 8 of record header and 128 of content: 48 for type, box, counts and
  // part index, then 5 points of 16 bytes.
  EXPECT_EQ(shp.size(), 236u);
  EXPECT_EQ(BigInt(shp, 0), 9994);
  // Shapefile lengths and offsets count 16-bit words: 236 / 2 = 118 here and 108 / 2 = 54 in the
  // index, whose single entry says that the record starts at word 50 and holds 64 words, its own
  // header not counted.
  EXPECT_EQ(BigInt(shp, 24), 118);
  ASSERT_EQ(shx.size(), 108u);
  EXPECT_EQ(BigInt(shx, 24), 54);
  EXPECT_EQ(BigInt(shx, 100), 50);
  EXPECT_EQ(BigInt(shx, 104), 64);
  // A 32-byte header, one 32-byte field descriptor and a terminator make 65; the record is a
  // deletion flag plus 16 characters, and an end-of-file byte follows. The name therefore starts
  // at 65 + 1 = 66.
  ASSERT_EQ(dbf.size(), 65u + 17u + 1u);
  EXPECT_EQ(dbf[0], 3);
  EXPECT_EQ(dbf.substr(32, 12), std::string("Name\0\0\0\0\0\0\0C", 12));  // padded with NUL bytes
  EXPECT_EQ(dbf.substr(66, 16), "box             ");
  EXPECT_EQ(dbf.back(), 26);

  // the other reading of the name gives the same three files
  Shapes again;
  again.Add("box", {{10, 20}, {11, 20}, {11, 21}, {10, 21}, {10, 20}}, kRad);
  ASSERT_EQ(QoUtShapefileWrite(again.list, (t / "roads").c_str(), &call), 0);
  EXPECT_EQ(pyxtest::TempFolder::read(t / "roads.shp"), shp);
  // Exactly three entries means that the second write replaced the files and left no working file
  // beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 3);
}

TEST(Shapefile, PointOffsets) {
  Shapes s;
  s.Add("a", {{1, 2}}, 1.0);
  s.Add("b", {{3, 4}}, 1.0);
  s.Add("c", {{5, 6}}, 1.0);
  int32_t offsets[3] = {};
  QoErr err;
  // A point record takes 8 + 20 = 28 bytes, or 14 words, so the offsets step from 50 by 14 and the
  // returned total is 78 + 14 = 92.
  EXPECT_EQ(QoUtShapefileRecordOffsets(s.list, QO_SHAPE_POINT, offsets, err), 92);
  EXPECT_EQ(offsets[0], 50);
  EXPECT_EQ(offsets[1], 64);
  EXPECT_EQ(offsets[2], 78);
  EXPECT_EQ(QoUtShapefileRecordOffsets(s.list, 8, offsets, err), 0);
}

TEST(Shapefile, FailuresLeaveNothingBehind) {
  pyxtest::TempFolder t;
  Shapes empty;
  QoTUtShapefileCall call{QO_SHAPE_POLYLINE, nullptr};
  // The codes tell the causes apart: 1 for an empty list, 2 for an unsupported shape type, 3 for
  // files that cannot be created and 4 for a shape with too few points.
  EXPECT_EQ(QoUtShapefileWrite(empty.list, (t / "e").c_str(), &call), 1);
  Shapes s;
  s.Add("x", {{1, 2}}, 1.0);
  call.shapeType = 8;
  EXPECT_EQ(QoUtShapefileWrite(s.list, (t / "m").c_str(), &call), 2);
  EXPECT_TRUE(fs::is_empty(t.path()));
  call.shapeType = QO_SHAPE_POINT;
  EXPECT_EQ(QoUtShapefileWrite(s.list, (t / "no/such/dir/x").c_str(), &call), 3);

  // an existing file stays as it was when its folder cannot take the new one
  t.write("keep.shp", "old");
  fs::permissions(t.path(), fs::perms::owner_read | fs::perms::owner_exec);
  // Some users, root for one, can write in spite of the permission bits, so the check runs only
  // where the folder really refuses.
  if (::access(t.path().c_str(), W_OK) != 0) {
    EXPECT_EQ(QoUtShapefileWrite(s.list, (t / "keep").c_str(), &call), 3);
    EXPECT_EQ(pyxtest::TempFolder::read(t / "keep.shp"), "old");
  }
  fs::permissions(t.path(), fs::perms::owner_all);
  // a shape whose count promises more points than it has
  static_cast<QoTUtShape*>(s.list->entries[0])->count = 4;
  EXPECT_EQ(QoUtShapefileWrite(s.list, (t / "short").c_str(), &call), 4);
  EXPECT_FALSE(fs::exists(t / "short.shp"));
}

// The files as independent readers see them.
TEST(Shapefile, ReadBackByGisTools) {
  if (!HaveTool("shpdump") || !HaveTool("dbfdump") || !HaveTool("ogrinfo")) {
    // set-up installs them: under CI their absence is a failure, not a pass
    if (pyxtest::UnderCi())
      FAIL() << "shpdump, dbfdump or ogrinfo (shapelib, gdal-bin) missing under CI";
    GTEST_SKIP() << "shapelib and gdal-bin tools are not installed";
  }
  pyxtest::TempFolder t;
  Shapes lines;
  lines.Add("track-one", {{-75.5, 40.25}, {-74, 41}, {-73.125, 42.5}}, kRad);
  lines.Add("sixteen-chars-xy", {{0, 0}, {1, 1}}, kRad);
  QoTUtShapefileCall call{QO_SHAPE_POLYLINE, nullptr};
  ASSERT_EQ(QoUtShapefileWrite(lines.list, (t / "tracks").c_str(), &call), 0);

  const std::string dump = RunTool("shpdump " + (t / "tracks.shp"));
  EXPECT_NE(dump.find("Arc"), std::string::npos) << dump;
  EXPECT_NE(dump.find("-75.5"), std::string::npos) << dump;
  EXPECT_NE(dump.find("42.5"), std::string::npos) << dump;
  const std::string table = RunTool("dbfdump " + (t / "tracks.dbf"));
  EXPECT_NE(table.find("track-one"), std::string::npos) << table;
  EXPECT_NE(table.find("sixteen-chars-xy"), std::string::npos) << table;

  const std::string info = RunTool("ogrinfo -ro -al " + (t / "tracks.shp"));
  EXPECT_NE(info.find("Feature Count: 2"), std::string::npos) << info;
  EXPECT_NE(info.find("LINESTRING (-75.5 40.25,-74 41,-73.125 42.5)"), std::string::npos) << info;
  EXPECT_NE(info.find("= sixteen-chars-xy"), std::string::npos) << info;
  // the field is "Name" to GDAL, and a query on it finds the record
  EXPECT_NE(info.find("\nName: String (16.0)\n"), std::string::npos) << info;
  const std::string query =
      RunTool("ogrinfo -ro -al -q -where \"Name = 'track-one'\" " + (t / "tracks.shp"));
  EXPECT_NE(query.find("OGRFeature(tracks):0"), std::string::npos) << query;
  EXPECT_EQ(query.find("OGRFeature(tracks):1"), std::string::npos) << query;
  // The extent joins both lines: -75.5 and 42.5 come from the first, 0 and 1 from the second.
  EXPECT_NE(info.find("Extent: (-75.500000, 0.000000) - (1.000000, 42.500000)"), std::string::npos)
      << info;

  Shapes pts;
  // Point shapes are given in degrees, scale 1.0, and come out unchanged, whereas the lines above
  // went in as radians and were read back as degrees.
  pts.Add("p1", {{12.5, -33.25}}, 1.0);
  call.shapeType = QO_SHAPE_POINT;
  ASSERT_EQ(QoUtShapefileWrite(pts.list, (t / "pts.shp").c_str(), &call), 0);
  const std::string pinfo = RunTool("ogrinfo -ro -al " + (t / "pts.shp"));
  EXPECT_NE(pinfo.find("POINT (12.5 -33.25)"), std::string::npos) << pinfo;
}

}  // namespace
