// Area target files: save and load again at full precision, the readers' keyword rules,
// the polygon points with their altitudes and a count that disagrees with the list.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AreaTargetTestTree.h"
#include "core/QoDbWords.h"

namespace {

using attest::kAtSlot;
using attest::kDeg;

// Fixture for round trips through a temporary directory. A test either saves a target, copies the
// file under a second name and loads it into a new instance, or writes a file by hand and loads
// that. The instance name selects the file, so zone is read from zone.at, and each load needs a
// name of its own.
class AtFileTest : public attest::AreaTree {
 protected:
  // Creates the instance and sends LOAD with its path and the directory. Only LOAD's error is
  // returned, since each call overwrites the one before.
  QoErr Load(const char* name, bool gfx = true) {
    QoErr err;
    QoUtCreateInst(kAtSlot, name, err);
    const std::string p = AtPath(name);
    QoTLoadRequest req{p.c_str(), tmp_.path().c_str(), 0, 0};
    // Goes before LOAD so that a graphics record exists to receive the flags from the file.
    if (gfx) Send(p, "InitGfx", 0, err);
    Send(p, "LOAD", reinterpret_cast<QoWord>(&req), err);
    return err;
  }
  QoErr Save(const char* name, QoWord minimal = 0) {
    QoErr err;
    const std::string p = AtPath(name);
    QoTDbSaveRequest req{p.c_str(), tmp_.path().c_str(), 0, 0, minimal, 0};
    Send(p, "SAVE", reinterpret_cast<QoWord>(&req), err);
    return err;
  }
  // Writes a minimal file by hand. The text in more goes ahead of the centroid block and the
  // centroid text inside it; callers rely on this layout when they check reported line numbers.
  void Write(const char* name, const std::string& centroid, const std::string& more = "") {
    std::ofstream(tmp_ / (std::string(name) + ".at"))
        << "pyx.v.4.0\n\nBEGIN AreaTarget\n\nName        " << name << "\n"
        << more << "\nBEGIN CentroidPosition\n\n"
        << centroid << "\nEND CentroidPosition\n\nEND AreaTarget\n";
  }
  // A file that cannot be opened gives an empty string, so a check that a word is absent needs a
  // check beside it that some other word is present.
  std::string Read(const char* name) {
    std::ifstream in(tmp_ / (std::string(name) + ".at"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The count is separate from the list so that tests can make the two disagree. Points are in
  // degrees and metres.
  static std::string Points(int32_t count, const std::vector<std::array<double, 3>>& pts) {
    std::ostringstream s;
    s << "NumberOfPolygonPts " << count << "\nBEGIN PolygonPoints\n";
    for (const auto& p : pts) s << p[0] << " " << p[1] << " " << p[2] << "\n";
    s << "END PolygonPoints\n";
    return s.str();
  }
};

// The position used to come back only to about 11 m ("%le"); every value now returns as
// it was written.
TEST_F(AtFileTest, SaveAndLoadAgainKeepEveryValueExactly) {
  QoTAreaTarget* at = MakeAt("zone");
  const std::string p = AtPath("zone");
  QoErr err;
  Send(p, "InitGfx", 0, err);
  ASSERT_EQ(Ring(p, {{10.123456789012345, 20.987654321098765}, {10.5, 21.25}, {11.0000001, 20.1}},
                 123.456789),
            0u);
  // With the automatic centroid off, the position saved is the one set below and not one derived
  // from the ring.
  at->autoCentroid = 0;
  double lla[3] = {10.678901234567891 * kDeg, 20.123456789012347 * kDeg, 1234.5678901234};
  Send(p, "SetPos", reinterpret_cast<QoWord>(lla), err);
  at->autoLocalTime = 0;
  at->localTimeOffset = 3723.125;
  at->displayCoords = 1;
  // In order: marker colour, polygon colour, line style, marker style, font style, line width and
  // label colour. All values differ, so two keywords swapped in the writer or the reader would
  // show.
  at->attr = QoTAtAttributes{7, 8, 2, 4, 3, 2.5, 9};
  at->gfx->inherit = 0, at->gfx->showLabel = 1, at->gfx->filled = 1;
  ASSERT_EQ(Save("zone"), 0u);
  // The file is found by instance name, so a copy is enough to load the saved text into a second
  // target.
  std::filesystem::copy_file(tmp_ / "zone.at", tmp_ / "back.at");
  ASSERT_EQ(Load("back"), 0u);
  QoTAreaTarget* b = QoAtRec(QoUtGetInstData(AtPath("back").c_str(), err));
  ASSERT_NE(b, nullptr);
  // Compared bit for bit, although the file holds degrees and the record radians, so the
  // conversion both ways must lose nothing.
  EXPECT_EQ(b->latitude, at->latitude);
  EXPECT_EQ(b->longitude, at->longitude);
  EXPECT_EQ(b->altitude, at->altitude);
  EXPECT_EQ(b->autoCentroid, 0);
  EXPECT_EQ(b->autoLocalTime, 0);
  EXPECT_EQ(b->localTimeOffset, 3723.125);
  EXPECT_EQ(b->displayCoords, 1);
  ASSERT_EQ(b->pointCount, at->pointCount);
  for (int32_t i = 0; i < 3 * b->pointCount; ++i) EXPECT_EQ(b->points[i], at->points[i]) << i;
  EXPECT_EQ(b->points[2], 123.456789);
  EXPECT_EQ(b->attr.markerColor, 7);
  EXPECT_EQ(b->attr.polygonColor, 8);
  EXPECT_EQ(b->attr.lineStyle, 2);
  EXPECT_EQ(b->attr.markerStyle, 4);
  EXPECT_EQ(b->attr.fontStyle, 3);
  EXPECT_EQ(b->attr.lineWidth, 2.5);
  EXPECT_EQ(b->attr.labelColor, 9);
  EXPECT_EQ(b->gfx->inherit, 0);
  EXPECT_EQ(b->gfx->showLabel, 1);
  EXPECT_EQ(b->gfx->filled, 1);
  ASSERT_NE(b->defn, nullptr);
  // The densified boundary has to be rebuilt on load with the same number of points.
  EXPECT_EQ(b->defn->denseCount, at->defn->denseCount);
  EXPECT_EQ(b->centralBody, Earth());
}

TEST_F(AtFileTest, AnEllipseKeepsItsParametersAndItsPoints) {
  QoTAreaTarget* at = MakeAt("ell");
  const std::string p = AtPath("ell");
  ASSERT_EQ(Ring(p, {{0, 0}, {0, 1}, {1, 1}}), 0u);
  at->areaType = 1;
  at->semiMajor = 412345.678;
  at->semiMinor = 98765.4321;
  at->bearing = 33.3 * kDeg;
  ASSERT_EQ(Save("ell"), 0u);
  std::filesystem::copy_file(tmp_ / "ell.at", tmp_ / "e2.at");
  ASSERT_EQ(Load("e2", false), 0u);
  QoErr err;
  QoTAreaTarget* b = QoAtRec(QoUtGetInstData(AtPath("e2").c_str(), err));
  EXPECT_EQ(b->areaType, 1);
  EXPECT_EQ(b->semiMajor, 412345.678);
  EXPECT_EQ(b->semiMinor, 98765.4321);
  // The bearing is allowed a few units in the last place for the conversion between degrees and
  // radians; the axes must match exactly.
  EXPECT_NEAR(b->bearing, at->bearing, 1e-15);
  // Three corners and the closing one: the ring survives even though the type is now an ellipse.
  EXPECT_EQ(b->pointCount, 4);
}

TEST_F(AtFileTest, AMinimalSaveLeavesOutColoursBodyAndPoints) {
  QoTAreaTarget* at = MakeAt("min");
  ASSERT_EQ(Ring(AtPath("min"), {{0, 0}, {0, 1}, {1, 1}}), 0u);
  at->attr.markerColor = 11;
  ASSERT_EQ(Save("min", 1), 0u);
  const std::string text = Read("min");
  EXPECT_EQ(text.find("MarkerColor"), std::string::npos);
  EXPECT_EQ(text.find("CentralBody"), std::string::npos);
  EXPECT_EQ(text.find("PolygonPoints"), std::string::npos);
  // Fixes the column spacing and the form 1.0 as well as the value.
  EXPECT_NE(text.find("LineWidth               1.0\n"), std::string::npos);
  EXPECT_NE(text.find("AreaType               Pattern"), std::string::npos);
  std::filesystem::copy_file(tmp_ / "min.at", tmp_ / "min2.at");
  ASSERT_EQ(Load("min2", false), 0u);
  QoErr err;
  QoTAreaTarget* b = QoAtRec(QoUtGetInstData(AtPath("min2").c_str(), err));
  // With the keyword left out, the loaded target has its own default colour, not the saved 11.
  EXPECT_NE(b->attr.markerColor, 11);
  EXPECT_EQ(b->pointCount, 0);
}

TEST_F(AtFileTest, ReaderKeywordRules) {
  struct Case {
    const char* word;
    int32_t expected;
  };
  // only whole yes words: "N", "E" and "T" are pieces of YES, ON or TRUE and read as no
  const Case cases[] = {{"Yes", 1}, {"on", 1}, {"y", 1},  {"1", 1},   {"TRUE", 1}, {"T", 0},
                        {"N", 0},   {"E", 0},  {"No", 0}, {"Off", 0}, {"false", 0}};
  int i = 0;
  for (const Case& c : cases) {
    // Each word gets its own instance and file, k0, k1 and so on, so no setting carries over from
    // the case before.
    const std::string name = "k" + std::to_string(i++);
    Write(name.c_str(), std::string("AutoCentroid ") + c.word + "\nDisplayCoords Cartesian\n",
          "\nBEGIN Attributes\nPolygonColor 3\nMarkerColor 5\nEND Attributes\n");
    ASSERT_EQ(Load(name.c_str(), false), 0u) << c.word;
    QoErr err;
    QoTAreaTarget* b = QoAtRec(QoUtGetInstData(AtPath(name.c_str()).c_str(), err));
    EXPECT_EQ(b->autoCentroid, c.expected) << c.word;
    EXPECT_EQ(b->displayCoords, 2);
    // MarkerColor after PolygonColor sets all three colours
    EXPECT_EQ(b->attr.polygonColor, 5);
    EXPECT_EQ(b->attr.labelColor, 5);
  }
}

// Altitudes in the list used to be dropped on reading.
TEST_F(AtFileTest, PolygonPointAltitudesAreKept) {
  Write("alt", "EcfLatitude 1\nEcfLongitude 2\n" +
                   Points(4, {{{0, 0, 250}, {0, 1, 500.5}, {1, 1, 0}, {0, 0, 250}}}));
  ASSERT_EQ(Load("alt", false), 0u);
  QoErr err;
  QoTAreaTarget* b = QoAtRec(QoUtGetInstData(AtPath("alt").c_str(), err));
  ASSERT_EQ(b->pointCount, 4);
  // Altitude is the third value of each triple: index 2 for the first point and 5 for the second.
  // Index 4 is the second point's longitude, 1 degree.
  EXPECT_EQ(b->points[2], 250.0);
  EXPECT_EQ(b->points[5], 500.5);
  EXPECT_NEAR(b->points[4], kDeg, 1e-17);
  // Shows that the values derived from the points were computed as part of the load.
  EXPECT_GT(b->maxAngle, 0.0);
}

// The count used to be trusted: a short list went unnoticed and a long one was cut
// silently. The points read (at most the count) are kept and the load reports the file.
TEST_F(AtFileTest, APolygonCountThatDisagreesIsReported) {
  const std::vector<std::array<double, 3>> four = {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}}};
  struct Case {
    const char* name;
    std::string block;
    int32_t kept;
    QoErr err;
  };
  // A count of 2000000000 would need 48 GB at three doubles a point, so it cannot size the storage
  // unchecked. In "cut" the second point lacks its third number, leaving one. In "junk" the bad
  // line is skipped and two good points match the count, yet the error is still reported. In
  // "before" no count precedes the list, so the points are ignored without an error.
  const Case cases[] = {
      {"exact", Points(4, four), 4, 0},
      {"short", Points(6, four), 4, QO_AT_ERR_FILE},
      {"long", Points(3, four), 3, QO_AT_ERR_FILE},
      {"huge", Points(2000000000, four), 4, QO_AT_ERR_FILE},
      {"cut", "NumberOfPolygonPts 2\nBEGIN PolygonPoints\n0 0 0\n0 1\nEND PolygonPoints\n", 1,
       QO_AT_ERR_FILE},
      {"junk",
       "NumberOfPolygonPts 2\nBEGIN PolygonPoints\n0 0 0\nx 1 1\n0 1 0\nEND PolygonPoints\n", 2,
       QO_AT_ERR_FILE},
      {"before", "BEGIN PolygonPoints\n0 0 0\n0 1 0\nEND PolygonPoints\n", 0, 0},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that a match can only come from this load.
    pyxtest::Posts().clear();
    Write(c.name, c.block);
    EXPECT_EQ(Load(c.name, false), c.err) << c.name;
    QoErr err;
    QoTAreaTarget* b = QoAtRec(QoUtGetInstData(AtPath(c.name).c_str(), err));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->pointCount, c.kept) << c.name;
    if (c.err) {
      EXPECT_TRUE(pyxtest::Posted(std::string(c.name) + ".at")) << c.name;
    }
  }
}

// A position that is no finite number or lies outside its range fails the load with the
// file, the line and the keyword.
TEST_F(AtFileTest, PositionsThatAreNoneAreRefused) {
  // The value 1e308 is finite and parses, so it is the range check that must refuse it, as with
  // -91 and -1e30.
  const char* const lines[] = {"EcfLatitude nan", "EcfLatitude -91", "EcfLongitude 1e308",
                               "EcfAltitude -1e30", "EcfAltitude inf"};
  int i = 0;
  for (const char* line : lines) {
    const std::string name = "a" + std::to_string(i++);
    pyxtest::Posts().clear();
    Write(name.c_str(), std::string(line) + "\n");  // on line 9
    EXPECT_EQ(Load(name.c_str(), false), QO_AT_ERR_FILE) << line;
    EXPECT_TRUE(pyxtest::Posted(name + ".at: line 9")) << line;
    // The message names the keyword in upper case, so the text before the first space is converted
    // before the search.
    EXPECT_TRUE(
        pyxtest::Posted(QoDbUpper(std::string(line).substr(0, std::string(line).find(' ')))))
        << line;
    QoErr err;
    QoTAreaTarget* b = QoAtRec(QoUtGetInstData(AtPath(name.c_str()).c_str(), err));
    // A refused value must not reach the record, even though the instance remains after the failed
    // load.
    EXPECT_TRUE(std::isfinite(b->latitude) && std::isfinite(b->longitude) &&
                std::isfinite(b->altitude))
        << line;
  }
}

TEST_F(AtFileTest, AMissingFileIsPostedWithItsName) {
  EXPECT_EQ(Load("nowhere", false), QO_AT_ERR_FILE);
  EXPECT_TRUE(pyxtest::Posted("nowhere.at"));
  // The message names the loading routine as well as the file.
  EXPECT_TRUE(pyxtest::Posted("QoAtLoad"));
}

TEST_F(AtFileTest, AFileWithoutCentroidBlockKeepsTheNewPosition) {
  std::ofstream(tmp_ / "bare.at") << "pyx.v.4.0\nBEGIN AreaTarget\nName bare\nEND AreaTarget\n";
  ASSERT_EQ(Load("bare", false), 0u);
  QoErr err;
  QoTAreaTarget* b = QoAtRec(QoUtGetInstData(AtPath("bare").c_str(), err));
  EXPECT_EQ(b->latitude, 0.0);
  EXPECT_EQ(b->pointCount, 0);
  // A target without any points still gets a definition, so code that follows the pointer finds
  // one after such a load.
  EXPECT_NE(b->defn, nullptr);
}

}  // namespace
