// The shapefile reader on sets written by GDAL and shapelib (tools/make_shapefile_fixtures.py),
// and on those sets made hostile.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "maps/shapefile/QoUtShapefileRead.h"

namespace {

// Reads stored shapefile sets and checks the values, the error lines and what happens to the store
// when a set is refused. Sound sets are read from disk by path. For damaged ones, Set loads the
// three files into strings, a test alters some bytes or cuts the end, and Parse runs the reader on
// the memory copy, so the fixtures stay untouched. A refused set must leave the earlier contents
// of the store in place.
const std::string kDirUtShapefileRead = std::string(PYX_TEST_DATA_DIR) + "/shapefile";

struct Set {
  std::string shp, shx, dbf;
  explicit Set(const std::string& name) {
    const QoTShapePaths p = QoUtShapePaths(kDirUtShapefileRead, name + ".shp");
    shp = pyxtest::TempFolder::read(p.shp);
    shx = pyxtest::TempFolder::read(p.shx);
    dbf = pyxtest::TempFolder::read(p.dbf);
  }
  bool Parse(QoTShapeStore& store, std::vector<std::string>& lines) const {
    // The fixed names stand in for the paths, so error lines name x.shp, x.shx or x.dbf whichever
    // fixture was loaded.
    return QoUtShapeParseSet(shp, shx, dbf, {"x", "x.shp", "x.shx", "x.dbf"}, store, lines);
  }
};

// Overwrites four bytes in place and never lengthens the string, so at + 3 must lie inside it.
// With 13, big-endian order puts the 13 in the last byte and little-endian in the first.
void PutInt(std::string& b, size_t at, int32_t v, bool big) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<char>(big ? (v >> (24 - 8 * i)) : (v >> (8 * i)));
}

QoTShapeStore Read(const std::string& name) {
  QoTShapeStore store;
  std::vector<std::string> lines;
  const QoTShapePaths p = QoUtShapePaths(kDirUtShapefileRead, name + ".shp");
  // An EXPECT is needed because an ASSERT cannot be used in a function that returns a value. After
  // a failure the caller still gets a store, so callers check the record count before indexing.
  EXPECT_TRUE(QoUtShapeReadSet(p.shp, p.shx, p.dbf, store, lines))
      << name << ": " << (lines.empty() ? "" : lines[0]);
  return store;
}

}  // namespace

TEST(ShapefileRead, SetsOfGdalAndShapelib) {
  QoTShapeStore cities = Read("cities");
  ASSERT_EQ(cities.recordCount, 5);
  EXPECT_EQ(cities.fieldNames, (std::vector<std::string>{"ID", "CITY_NAME"}));
  // The name field is the first whose name contains NAME, found here at index 1 in CITY_NAME.
  EXPECT_EQ(cities.nameField, 1);  // ID holds no NAME
  EXPECT_EQ(cities.records[0].values[1], "New York_NY");
  // Values keep the full field width: London is padded to 11 characters, the length of "New
  // York_NY".
  EXPECT_EQ(cities.records[1].values[1], "London     ");  // trailing blanks kept
  EXPECT_EQ(cities.records[2].values[1], "Blank");
  EXPECT_EQ(cities.records[0].shapeType, 1);
  ASSERT_EQ(cities.records[0].pointCount, 1);
  EXPECT_DOUBLE_EQ(cities.records[0].points[0], 40.7128);  // latitude first
  EXPECT_DOUBLE_EQ(cities.records[0].points[1], -74.006);

  EXPECT_EQ(Read("idname").nameField, 1);  // "name" upper-cased

  QoTShapeStore buoys = Read("buoys");
  ASSERT_EQ(buoys.recordCount, 2);
  EXPECT_EQ(buoys.records[0].shapeType, 8);
  ASSERT_EQ(buoys.records[0].pointCount, 3);
  // Points lie in one flat array as latitude and longitude pairs, so indices 4 and 5 are the third
  // point.
  EXPECT_DOUBLE_EQ(buoys.records[0].points[4], 41.6);
  EXPECT_DOUBLE_EQ(buoys.records[0].points[5], -70.5);

  QoTShapeStore parts = Read("parts");
  ASSERT_EQ(parts.recordCount, 1);
  EXPECT_EQ(parts.records[0].pointCount, 12);
  EXPECT_EQ(parts.records[0].partStarts, (std::vector<int32_t>{0, 5}));
  // Sizes come from the gaps between starts, the last part running to the point count: 5 - 0 = 5
  // and 12 - 5 = 7.
  EXPECT_EQ(parts.records[0].partSizes, (std::vector<int32_t>{5, 7}));

  QoTShapeStore lakes = Read("lakes");
  ASSERT_EQ(lakes.recordCount, 1);
  EXPECT_EQ(lakes.records[0].values[0], "Big Lake");
  EXPECT_EQ(lakes.records[0].partCount, 2);

  EXPECT_EQ(Read("empty").recordCount, 0);  // an index of 100 bytes
  EXPECT_EQ(Read("wide").fieldCount, 7);
  QoTShapeStore many = Read("many");  // more fields than the page's old limit of 40
  ASSERT_EQ(many.fieldCount, 45);
  EXPECT_EQ(many.records[0].values[44], "v45");
}

TEST(ShapefileRead, MissingFilesNameThePath) {
  QoTShapeStore store;
  std::vector<std::string> lines;
  EXPECT_FALSE(QoUtShapeReadSet(kDirUtShapefileRead + "/none.shp",
                                kDirUtShapefileRead + "/none.shx",
                                kDirUtShapefileRead + "/none.dbf", store, lines));
  ASSERT_EQ(lines.size(), 2u);
  // With all three files missing, the index is the one reported.
  EXPECT_EQ(lines[0], "Error:  Cannot open " + kDirUtShapefileRead + "/none.shx");
  EXPECT_EQ(lines[1], "Make sure file exists.");
  int32_t type = -1;
  EXPECT_FALSE(QoUtShapeFileType(kDirUtShapefileRead + "/none.shp", "none", type, lines));
  // The message uses the name given as the second argument, not the path, and replaces the lines
  // left by the earlier call.
  EXPECT_EQ(lines[0], "Error:  Cannot open none.shp");
  EXPECT_TRUE(QoUtShapeFileType(kDirUtShapefileRead + "/buoys.shp", "buoys", type, lines));
  EXPECT_EQ(type, 8);
}

TEST(ShapefileRead, DeletedRecordsAreLeftOut) {
  Set s("cities");
  // The header takes 32 + 2 * 32 + 1 = 97 bytes and each record 13 (flag, 1 and 11), so the second
  // record starts at 110.
  s.dbf[97 + 13] = '*';  // the second record's deletion flag
  QoTShapeStore store;
  std::vector<std::string> lines;
  ASSERT_TRUE(s.Parse(store, lines));
  ASSERT_EQ(store.recordCount, 4);
  EXPECT_EQ(store.records[1].values[1], "Blank");
  // fileRecord keeps the zero-based place in the file. The third record moves up to index 1 in the
  // store but still reports 2, and its shape must follow it.
  EXPECT_EQ(store.records[1].fileRecord, 2);
  EXPECT_DOUBLE_EQ(store.records[1].points[1], 139.6917);  // the shape of the same record
}

// Each hostile set is refused with a line naming the file and what is wrong, and the store
// that was loaded before is kept.
TEST(ShapefileRead, HostileSetsAreRefused) {
  struct Case {
    const char* what;
    const char* set;
    void (*spoil)(Set&);
    const char* file;   // named in the message
    const char* words;  // part of the reason
  };
  // Each row spoils one header or record value. Index entries are 8 bytes from byte 100, so 108 is
  // the second record's offset. In the main file 104 is the first content length, 144 the part
  // count (or the point count of a MultiPoint) and 148 the point count. The MultiPoint count of 1
  // << 28 is chosen to overflow: at 16 bytes a point it makes 2^32, which is 0 in 32 bits.
  const Case cases[] = {
      {"record count past the index end", "cities",
       [](Set& s) { PutInt(s.shx, 24, 0x7fffffff, true); }, "x.shx", "the file holds 5"},
      {"negative index length", "cities", [](Set& s) { PutInt(s.shx, 24, -8, true); }, "x.shx",
       "words"},
      {"offset past the main file", "cities", [](Set& s) { PutInt(s.shx, 108, 0x7fffffff, true); },
       "x.shx", "record 2 starts at byte"},
      {"negative offset", "cities", [](Set& s) { PutInt(s.shx, 108, int32_t(0x80000000), true); },
       "x.shx", "record 2 starts"},
      {"offset inside the header", "cities", [](Set& s) { PutInt(s.shx, 100, 10, true); }, "x.shx",
       "record 1"},
      {"content length past the file", "cities",
       [](Set& s) { PutInt(s.shp, 104, 0x40000000, true); }, "x.shp", "past the end"},
      {"NumParts past the record", "parts", [](Set& s) { PutInt(s.shp, 144, 0x7fffffff, false); },
       "x.shp", "needs"},
      {"NumPoints past the record", "parts", [](Set& s) { PutInt(s.shp, 148, 13, false); }, "x.shp",
       "needs"},
      {"negative NumPoints", "parts", [](Set& s) { PutInt(s.shp, 148, -1, false); }, "x.shp",
       "-1 points"},
      {"falling part starts", "parts",
       [](Set& s) {
         // Both starts lie within the 12 points, so only their falling order can be at fault.
         PutInt(s.shp, 152, 5, false);
         PutInt(s.shp, 156, 0, false);
       },
       "x.shp", "part 2 starts at point 0, after a part starting at 5"},
      {"part start past the points", "parts", [](Set& s) { PutInt(s.shp, 156, 13, false); },
       "x.shp", "part 2 starts at point 13"},
      {"MultiPoint count past the record", "buoys",
       [](Set& s) { PutInt(s.shp, 144, 1 << 28, false); }, "x.shp", "needs"},
      {"header length below the fields", "cities", [](Set& s) { s.dbf[8] = 60; }, "x.dbf",
       "header length 60"},
      {"header length beyond the fields", "cities", [](Set& s) { s.dbf[8] = 0x71; }, "x.dbf",
       "header length 113 disagrees with its 2 fields"},
      {"header length past the file", "cities", [](Set& s) { s.dbf[9] = 0x70; }, "x.dbf",
       "outside the file"},
      {"fields longer than the record", "cities", [](Set& s) { s.dbf[10] = 5; }, "x.dbf",
       "its fields need 13"},
      {"table cut inside a record", "cities", [](Set& s) { s.dbf.resize(s.dbf.size() - 8); },
       "x.dbf", "ends inside record 5"},
      {"main file cut inside a record", "buoys", [](Set& s) { s.shp.resize(s.shp.size() - 9); },
       "x.shp", "record 2"},
      {"index shorter than its header", "cities", [](Set& s) { s.shx.resize(60); }, "x.shx",
       "shorter"},
      {"table shorter than its header", "cities", [](Set& s) { s.dbf.resize(20); }, "x.dbf",
       "shorter"},
  };
  for (const Case& c : cases) {
    QoTShapeStore store;
    std::vector<std::string> lines;
    // Fills the store with a sound set first, so that the checks at the end can tell a kept store
    // from an emptied or half-filled one.
    ASSERT_TRUE(Set("idname").Parse(store, lines));
    // A fresh copy for every row, so damage does not carry over.
    Set s(c.set);
    c.spoil(s);
    EXPECT_FALSE(s.Parse(store, lines)) << c.what;
    ASSERT_EQ(lines.size(), 2u) << c.what;
    // rfind with position 0 matches only at the start of the line, so the message must open with
    // the name of the right file.
    EXPECT_EQ(lines[0].rfind(std::string("Error:  Cannot read ") + c.file + ": ", 0), 0u)
        << c.what << ": " << lines[0];
    EXPECT_NE(lines[0].find(c.words), std::string::npos) << c.what << ": " << lines[0];
    EXPECT_EQ(store.recordCount, 2) << c.what;  // the set read before
    EXPECT_EQ(store.records[0].values[1], "Alpha               ") << c.what;
  }
}
