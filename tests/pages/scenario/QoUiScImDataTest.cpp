// The Import Data page: the block grammar, names, the ellipse against GeodSolve's axis ends
// (tools/make_import_ellipse_reference.sh), stars, display intervals, and the converter run
// with its two file names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "ScPageWorld.h"
#include "objects/places/QoAt.h"
#include "objects/places/QoFac.h"
#include "objects/places/QoPl.h"
#include "pages/scenario/QoUiScImData.h"

namespace {

// Runs the import at two levels. Most tests write a block file to a temporary folder, hand it
// straight to the importer and look at the count it answers, its failure flag and the objects made
// in the scenario. The last one drives the page opened under this name, with its converter switch,
// file names and message boxes. The scenario lives as long as one test, so names taken by one
// import affect the next.
const char* const kPageUiScImData = "Import Data";

// The first line belongs to no block and is ten characters with its newline, so substr(10) gives a
// bare block that can be appended to a whole file. DESC gives the number of description lines that
// follow it, two here.
const char* const kFacility =
    "pyxImport\n"
    "CLASS Facility\nNAME Ground Site 1\nDATA 40.5 -75.25 120\nDESC 2\nfirst line\nsecond "
    "line\nCSED\nSSALC\n";

// Distance on the sphere of the mean Earth radius, metres (enough at the metre level over a
// few hundred metres).
double Metres(double lat1, double lon1, double lat2, double lon2) {
  const double r = 6371008.8, d = M_PI / 180;
  // The haversine form keeps its digits for the short distances compared here, where the arccosine
  // of a value close to 1 would lose them.
  const double a =
      std::pow(std::sin((lat2 - lat1) * d / 2), 2) +
      std::cos(lat1 * d) * std::cos(lat2 * d) * std::pow(std::sin((lon2 - lon1) * d / 2), 2);
  return 2 * r * std::asin(std::sqrt(a));
}

class ImportData : public sctest::World {
 protected:
  pyxtest::TempFolder t;
  // Answers the number of objects made. The count and the flag are independent: blocks read before
  // a bad one stay, so an import can answer 2 and still set failed.
  int32_t Import(const std::string& text, bool& failed) {
    const std::string f = t.write("in.txt", text);
    return QoUiImDataImportFile(sc, f, failed);
  }
  // The cast is unchecked, so T has to be the record type of the class named in the path.
  template <class T>
  static T* Rec(const std::string& path) {
    QoErr e = 0;
    return reinterpret_cast<T*>(QoUtGetInstData(path.c_str(), e));
  }
};

}  // namespace

TEST_F(ImportData, BlockGrammar) {
  struct Case {
    const char* what;
    std::string text;
    int32_t made;
    bool failed;
  };
  // Left without a heading line and without SSALC, so that a case can put interval lines between
  // CSED and the end of the block.
  const std::string area =
      "CLASS AreaTarget\nNAME Lake\nDATA 3\n10 20 0\n10 21 0\n11 21 0\nDESC 0\nCSED\n";
  // The order matters: the polygon with an interval is taken again as cases[3] after the loop.
  const Case cases[] = {
      {"a facility", kFacility, 1, false},
      {"comments and blank lines between blocks",
       std::string(kFacility) + "\n# note\n\n" +
           "CLASS Target\nNAME t1\nDATA 1 2 3\nDESC 0\nCSED\nSSALC\n",
       2, false},
      {"a polygon", "x\n" + area + "SSALC\n", 1, false},
      {"a polygon with a display interval",
       "x\n" + area + "UPTIME 2024/01/01 00:00:00\nDOWNTIME 2024/01/02 00:00:00\nSSALC\n", 1,
       false},
      {"an ellipse whose count is 3",
       "x\nCLASS AreaTargetEll\nNAME E\nDATA 3\n1 2 0\n10 5 0\n0 0 0\nDESC 0\nCSED\nSSALC\n", 0,
       true},
      {"two good blocks and one without SSALC",
       std::string(kFacility) + "CLASS Target\nNAME t2\nDATA 1 2 3\nDESC 0\nCSED\nSSALC\nCLASS "
                                "Target\nNAME t3\nDATA 1 2 3\nDESC 0\nCSED\n",
       2, true},
      {"an unknown class word", "x\nCLASS Planet\nNAME p\nDATA 1 2 3\nDESC 0\nCSED\nSSALC\n", 0,
       true},
      {"a wrong count of numbers", "x\nCLASS Target\nNAME t\nDATA 1 2\nDESC 0\nCSED\nSSALC\n", 0,
       true},
      {"a name line without NAME", "x\nCLASS Target\nLABEL t\nDATA 1 2 3\nDESC 0\nCSED\nSSALC\n", 0,
       true},
      {"a polygon of two points",
       "x\nCLASS AreaTarget\nNAME L\nDATA 2\n1 2 0\n1 3 0\nDESC 0\nCSED\nSSALC\n", 0, true},
      {"UPTIME without DOWNTIME",
       "x\nCLASS Target\nNAME t\nDATA 1 2 3\nDESC 0\nCSED\nUPTIME 2024/01/01 00:00:00\nSSALC\n", 0,
       true},
  };
  for (const Case& c : cases) {
    // The cases share one scenario, so what the previous one made is unloaded first; a name still
    // taken would get a suffix, as Ground_Site_1_1 does in the next test.
    for (const char* cls : {"/Facility", "/Target", "/AreaTarget"})
      for (const std::string& n : Names(sc + cls)) {
        QoErr e = 0;
        QoUtUnloadInst((sc + cls + "/" + n).c_str(), e);
      }
    sctest::Boxes().clear();
    bool failed = false;
    EXPECT_EQ(Import(c.text, failed), c.made) << c.what;
    EXPECT_EQ(failed, c.failed) << c.what;
    ASSERT_EQ(sctest::Boxes().size(), c.failed ? 1u : 0u) << c.what;
    if (c.failed) {
      EXPECT_EQ(sctest::Boxes()[0],
                (std::vector<std::string>{"Error processing input file.",
                                          "Make sure file is in correct format."}))
          << c.what;
    }
  }
  // the interval is the display list of the polygon, not a boundary point
  bool failed = false;
  ASSERT_EQ(Import(cases[3].text, failed), 1);
  auto* lake = Rec<QoTAreaTarget>(sc + "/AreaTarget/Lake");
  ASSERT_NE(lake, nullptr);
  EXPECT_EQ(lake->pointCount, 4);  // three points, the last repeating the first
  // Points lie flat, three doubles each, so index 3 is the latitude of the second point, 10
  // degrees in radians.
  EXPECT_DOUBLE_EQ(lake->points[3], 10 * M_PI / 180);
}

TEST_F(ImportData, NamesPositionsAndDescriptions) {
  bool failed = false;
  // Two identical blocks under one heading: the blanks of the name become underscores, and the
  // second object gets _1 because the name is taken.
  EXPECT_EQ(Import(std::string(kFacility) + std::string(kFacility).substr(10), failed), 2);
  EXPECT_FALSE(failed);
  EXPECT_EQ(Names(sc + "/Facility"),
            (std::vector<std::string>{"Ground_Site_1", "Ground_Site_1_1"}));
  auto* f = Rec<QoTFacility>(sc + "/Facility/Ground_Site_1_1");
  ASSERT_NE(f, nullptr);
  EXPECT_DOUBLE_EQ(f->latitude, 40.5 * M_PI / 180);  // read as a double, not a float
  EXPECT_DOUBLE_EQ(f->longitude, -75.25 * M_PI / 180);
  EXPECT_NEAR(f->altitude, 120, 1e-6);
  EXPECT_EQ(LongDesc("Facility/Ground_Site_1"), "first line\nsecond line\n");

  // names that would leave the scenario's folder, and a star
  EXPECT_EQ(Import("x\nCLASS Target\nNAME ../../x:y\nDATA 1 2 3\nDESC 0\nCSED\nSSALC\n"
                   "CLASS Star\nNAME Polaris\nDATA 90 0 3600 -7200\nDESC 0\nCSED\nSSALC\n",
                   failed),
            2);
  // Each dot, slash and colon becomes an underscore: the six characters of ../../ give six, and
  // x:y gives x_y.
  EXPECT_EQ(Names(sc + "/Target"), (std::vector<std::string>{"______x_y"}));
  auto* st = Rec<QoTStar>(sc + "/Star/Polaris");
  ASSERT_NE(st, nullptr);
  EXPECT_DOUBLE_EQ(st->ra, M_PI / 2);
  EXPECT_DOUBLE_EQ(st->dec, 0);
  // The motions are read in arc seconds: 3600 is one degree and -7200 is minus two.
  EXPECT_DOUBLE_EQ(st->pmRa, M_PI / 180);
  EXPECT_DOUBLE_EQ(st->pmDec, -2 * M_PI / 180);
}

TEST_F(ImportData, EllipseAxesAsGeodSolveHasThem) {
  std::ifstream ref(std::string(PYX_TEST_DATA_DIR) + "/import/ellipse_axes.txt");
  std::string line;
  int row = 0;
  while (std::getline(ref, line)) {
    std::istringstream in(line);
    double lat, lon, a, b, brg, lat1, lon1, lat2, lon2;
    ASSERT_TRUE(in >> lat >> lon >> a >> b >> brg >> lat1 >> lon1 >> lat2 >> lon2);
    const std::string name = "E" + std::to_string(++row);
    std::ostringstream text;
    // Seventeen digits bring a double back unchanged from text, so the exact comparison of the
    // semi-major axis below can hold.
    text.precision(17);
    text << "x\nCLASS AreaTargetEll\nNAME " << name << "\nDATA 2\n"
         << lat << " " << lon << " 0\n"
         << a << " " << b << " " << brg << "\nDESC 0\nCSED\nSSALC\n";
    bool failed = false;
    ASSERT_EQ(Import(text.str(), failed), 1) << line;
    auto* at = Rec<QoTAreaTarget>(sc + "/AreaTarget/" + name);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->areaType, 1);
    EXPECT_DOUBLE_EQ(at->semiMajor, a * 1000);
    double best1 = 1e30, best2 = 1e30;
    // The boundary need not start at an axis end, so the nearest of its points is taken for each
    // end.
    for (int32_t k = 0; k < at->pointCount; ++k) {
      const double plat = at->points[3 * k] * 180 / M_PI, plon = at->points[3 * k + 1] * 180 / M_PI;
      best1 = std::min(best1, Metres(plat, plon, lat1, lon1));
      best2 = std::min(best2, Metres(plat, plon, lat2, lon2));
    }
    // the boundary generator's own error grows with the axes: 1 m at 20 km, 14 m at 250 km
    EXPECT_LT(best1, 1.0 + 6e-5 * a * 1000) << line;
    // The allowance for a 20 km axis is 1 + 1.2 = 2.2 m, for 250 km it is 1 + 15 = 16 m.
    EXPECT_LT(best2, 1.0 + 6e-5 * b * 1000) << line;
  }
  // A reference file that did not open would skip the loop and pass without this count.
  EXPECT_EQ(row, 3);
}

TEST_F(ImportData, TheConverterRunsWithTheTwoFileNames) {
  QoTUiPageRec* rec = nullptr;
  auto* b = Open<QoTUiImportData>(sc, kPageUiScImData, rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->converterName.state.disabled, 1);
  b->useConverter.value = 1;
  // Setting a value does not run its callback, so the test calls it as a click would.
  b->useConverter.change(b);
  EXPECT_EQ(b->converterName.state.disabled, 0);
  EXPECT_EQ(Apply(sc, kPageUiScImData, rec), 0u);  // no input: nothing
  b->inputDirectory = t.path();
  // A shell would split this name into words and two commands; the copy further down works only if
  // it reaches the converter as one argument.
  b->inputName.text = "odd name; rm -rf x";
  t.write(b->inputName.text, kFacility);
  EXPECT_EQ(Apply(sc, kPageUiScImData, rec), 0u);
  ASSERT_EQ(sctest::Boxes().size(), 1u);
  EXPECT_EQ(sctest::Boxes()[0][0], "Error!  Preprocessor has not been chosen.");

  // a converter that copies its first argument to its second, and one that fails
  const std::string copy = t.write("copy.sh", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
  const std::string bad = t.write("bad.sh", "#!/bin/sh\nexit 3\n");
  ::chmod(copy.c_str(), 0755);
  ::chmod(bad.c_str(), 0755);
  b->converterDirectory = t.path();
  b->converterName.text = "bad.sh";
  EXPECT_EQ(Apply(sc, kPageUiScImData, rec), 0u);
  ASSERT_EQ(sctest::Boxes().size(), 2u);
  EXPECT_NE(sctest::Boxes()[1][0].find("ended with exit status 3"), std::string::npos)
      << sctest::Boxes()[1][0];
  // A converter that fails leaves nothing imported.
  EXPECT_TRUE(Names(sc + "/Facility").empty());
  b->converterName.text = "copy.sh";
  EXPECT_EQ(Apply(sc, kPageUiScImData, rec), 1u);
  EXPECT_EQ(Names(sc + "/Facility"), (std::vector<std::string>{"Ground_Site_1"}));
  EXPECT_TRUE(std::filesystem::exists(t / "odd name; rm -rf x"));

  // With the converter off the input file is read directly, so its absence is what the last box
  // reports.
  b->useConverter.value = 0;
  b->inputName.text = "missing.txt";
  EXPECT_EQ(Apply(sc, kPageUiScImData, rec), 0u);
  EXPECT_EQ(sctest::Boxes().back()[0], "Error!  Input File is not readable.");
  Free(sc, kPageUiScImData, rec);
}
