// Planet files and external ephemeris files: save and load again, the reader's keywords,
// and the files whose rows or counts cannot be trusted.
#include <cmath>

#include "PlanetTestTree.h"

namespace {

using pltest::kPlSlot;

// Writes small planet and ephemeris files as text, loads them by the class's load call or the
// LoadExtEph message, and checks the resulting QoTPlanet record, the error code and the posted
// messages. PlanetFile and Ephem wrap a test's own lines in a fixed frame, so the line numbers
// expected in messages depend on that frame. Tests that load the same name in a loop unload the
// instance after each round. Saved files are read back as text or loaded under a second name.
class PlanetFileTest : public pltest::PlanetTree {
 protected:
  QoTPlanet* Rec(const char* name) {
    QoErr e;
    return QoPlRec(QoUtGetInstData(Path(kPlSlot, name).c_str(), e));
  }
  static std::string PlanetFile(const std::string& path, const std::string& physical = "") {
    return "pyx.v.4.0\nBEGIN Planet\nName p\nBEGIN PathDescription\n" + path +
           "\nEND PathDescription\nBEGIN PhysicalData\n" + physical +
           "\nEND PhysicalData\nEND Planet\n";
  }
  static std::string Ephem(const std::string& count, const std::string& rows,
                           const std::string& units = "KM/SEC") {
    return "pyx.v.4.0\nBEGIN Ephemeris\nNumberOfEphemerisPoints " + count + "\nUnits " + units +
           "\nEphemerisJ2000SciJEDPosVel\n" + rows + "END Ephemeris\n";
  }
};

TEST_F(PlanetFileTest, SaveAndLoadAgainKeepEveryValue) {
  auto* pl = QoPlRec(Make(kPlSlot, "mars"));
  QoErr err;
  // InitGfx has to come before the flags are set below, as they are written through pl->gfx.
  Send(Path(kPlSlot, "mars"), "InitGfx", 0, err);
  pl->source = QO_PL_SRC_ANALYTIC;
  pl->jplNumber = 3;
  pl->gm = 4.282837362069909e13;
  pl->radius = 3396190.123456789;
  pl->magnitude = -1.52;
  // A third of this length has no short decimal form, so a save with too few digits would show in
  // the comparison below.
  pl->magRefDistance = 1.4959787e11 / 3.0;
  pl->markerColor = 7, pl->markerStyle = 4, pl->fontStyle = 2;
  // The flags alternate between 0 and 1, so two neighbours swapped in the writer or the reader
  // would be noticed.
  pl->gfx->inherit = 0, pl->gfx->showLabel = 1, pl->gfx->showPlanetPoint = 0;
  pl->gfx->showSubPlanetPoint = 1, pl->gfx->showSubPlanetLabel = 0;
  ASSERT_EQ(Save(kPlSlot, "mars"), 0u);
  // The copy gets another name, so the loaded planet stands beside the first one and the two
  // records can be compared.
  std::filesystem::copy_file(tmp_ / "mars.pl", tmp_ / "back.pl");
  ASSERT_EQ(Load(kPlSlot, "back", true), 0u);
  QoTPlanet* b = Rec("back");
  EXPECT_EQ(b->source, QO_PL_SRC_ANALYTIC);
  EXPECT_EQ(b->jplNumber, 3);
  ASSERT_NE(b->analytic, nullptr);
  // The tolerance is relative: for the radius of 3396190.12 it is about 3.4e-6, so the text must
  // carry some twelve significant digits.
  for (double QoTPlanet::*f :
       {&QoTPlanet::gm, &QoTPlanet::radius, &QoTPlanet::magnitude, &QoTPlanet::magRefDistance})
    EXPECT_NEAR(b->*f, pl->*f, std::fabs(pl->*f) * 1e-12);
  EXPECT_EQ(b->markerColor, 7);
  EXPECT_EQ(b->markerStyle, 4);
  EXPECT_EQ(b->fontStyle, 2);
  ASSERT_NE(b->gfx, nullptr);
  EXPECT_EQ(b->gfx->inherit, 0);
  EXPECT_EQ(b->gfx->showLabel, 1);
  EXPECT_EQ(b->gfx->showPlanetPoint, 0);
  EXPECT_EQ(b->gfx->showSubPlanetPoint, 1);
  EXPECT_EQ(b->gfx->showSubPlanetLabel, 0);
}

// The distance is written under one name and read under both.
TEST_F(PlanetFileTest, ReferenceDistanceReadsUnderBothNames) {
  // The spellings also differ in case, so the keyword has to match whatever its case.
  for (const char* key : {"ReferenceDistance", "MAGREFDISTANCE", "MagRefDistance"}) {
    Write("p.pl", PlanetFile("", std::string(key) + " 2.5e11"));
    ASSERT_EQ(Load(kPlSlot, "p"), 0u) << key;
    EXPECT_EQ(Rec("p")->magRefDistance, 2.5e11) << key;
    QoErr e;
    // The next round loads the same name, so the instance is removed first and no value of this
    // round can satisfy the next check.
    QoUtUnloadInst(Path(kPlSlot, "p").c_str(), e);
  }
}

// A number that is not finite is refused with the file, the line and the keyword; the value
// keeps its default and the rest of the block is read.
TEST_F(PlanetFileTest, NumbersThatAreNotFiniteAreRefused) {
  // The default radius is taken from a freshly made planet, not written here as a number, so the
  // test still holds if the default changes.
  const double radius = QoPlRec(Make(kPlSlot, "ref"))->radius;
  Write("p.pl", PlanetFile("", "GM 1e13\nRadius nan\nMagnitude inf\nReferenceDistance 2.5e11"));
  ASSERT_EQ(Load(kPlSlot, "p"), 0u);
  QoTPlanet* pl = Rec("p");
  EXPECT_EQ(pl->gm, 1e13);
  EXPECT_EQ(pl->radius, radius);
  EXPECT_TRUE(std::isfinite(pl->magnitude));
  EXPECT_EQ(pl->magRefDistance, 2.5e11);
  EXPECT_TRUE(pyxtest::Posted("p.pl: line 9"));
  EXPECT_TRUE(pyxtest::Posted("RADIUS: the value nan"));
  EXPECT_TRUE(pyxtest::Posted("p.pl: line 10"));
  EXPECT_TRUE(pyxtest::Posted("MAGNITUDE: the value inf"));
}

// Body 2 has no built-in elements: the source still becomes analytic, but the element set stays
// null. Without either keyword the planet keeps the JPL source and the number -1.
TEST_F(PlanetFileTest, PathDescriptionChoosesTheSource) {
  struct Case {
    std::string path;
    int32_t source, number;
    bool analytic;
    QoErr err;
  } cases[] = {
      {"JPLRefNumber 2\nAnalyticEphemeris", QO_PL_SRC_ANALYTIC, 2, false, QO_PL_ERR_NULL},
      {"JPLRefNumber 5\nAnalyticEphemeris", QO_PL_SRC_ANALYTIC, 5, true, 0},
      {"Epoch 2000\n", QO_PL_SRC_JPL, -1, false, 0},
  };
  for (const Case& c : cases) {
    Write("p.pl", PlanetFile(c.path));
    Load(kPlSlot, "p");
    QoTPlanet* pl = Rec("p");
    EXPECT_EQ(pl->source, c.source) << c.path;
    EXPECT_EQ(pl->jplNumber, c.number) << c.path;
    EXPECT_EQ(pl->analytic != nullptr, c.analytic) << c.path;
    QoErr e;
    QoUtUnloadInst(Path(kPlSlot, "p").c_str(), e);
  }
}

TEST_F(PlanetFileTest, ExternalEphemerisLoadsAndSavesRelative) {
  Write("db/comet.e", Ephem("3",
                            "2451545.0 1 2 3 0.1 0.2 0.3\n"
                            "2451546.0 4 5 6 0.4 0.5 0.6\n"
                            "2451547.0 7 8 9 0.7 0.8 0.9\n",
                            "AU/DAY"));
  // The ephemeris lies in db while the planet file gives its bare name, so loading has to find the
  // directory itself, and saving must write the bare name again.
  Write("p.pl", PlanetFile("ExternalEphem comet.e"));
  ASSERT_EQ(Load(kPlSlot, "p"), 0u);
  QoTPlanet* pl = Rec("p");
  EXPECT_EQ(pl->source, QO_PL_SRC_EXTERNAL);
  ASSERT_NE(pl->external, nullptr);
  ASSERT_EQ(pl->external->count, 3);
  // Positions are stored three to a sample: index 4 is 3 * 1 + 1, the y of the second row, so 5 AU
  // in metres.
  EXPECT_DOUBLE_EQ(pl->external->positions[4], 5 * 149597870000.0);
  // Index 8 is 3 * 2 + 2, the z of the third row. The factor is one AU a day in metres per second,
  // 149597870000 / 86400.
  EXPECT_DOUBLE_EQ(pl->external->velocities[8], 0.9 * 1731456.8287037036);
  EXPECT_NEAR(pl->external->times[1] - pl->external->times[0], 86400.0, 1e-6);
  ASSERT_EQ(Save(kPlSlot, "p"), 0u);
  EXPECT_NE(Read("p.pl").find("ExternalEphem        comet.e\n"), std::string::npos);
}

// Rows and counts are checked: a short row or times that do not ascend refuse the file and
// keep the samples loaded before; a file that ends early keeps what it holds.
TEST_F(PlanetFileTest, UntrustworthyEphemerisFilesAreRefused) {
  auto* pl = QoPlRec(Make(kPlSlot, "p"));
  const std::string path = Path(kPlSlot, "p");
  Write("good.e", Ephem("2", "2451545.0 1 2 3 4 5 6\n2451546.0 1 2 3 4 5 6\n"));
  QoErr err;
  // The message gets the bare address of the characters, so the string must live until Send
  // returns.
  const std::string good = (tmp_ / "good.e");
  Send(path, "LoadExtEph", reinterpret_cast<QoWord>(good.c_str()), err);
  ASSERT_EQ(err, 0u);
  ASSERT_EQ(pl->external->count, 2);
  // In order: a row one number short, times that descend, times that repeat, a negative count, a
  // row one number too long, a nan, an infinity, and 1e999, which is beyond the range of a double.
  struct Case {
    const char* name;
    std::string text;
  } bad[] = {
      {"short.e", Ephem("2", "2451545.0 1 2 3 4 5\n2451546.0 1 2 3 4 5 6\n")},
      {"back.e", Ephem("2", "2451546.0 1 2 3 4 5 6\n2451545.0 1 2 3 4 5 6\n")},
      {"same.e", Ephem("2", "2451545.0 1 2 3 4 5 6\n2451545.0 1 2 3 4 5 6\n")},
      {"count.e", Ephem("-3", "2451545.0 1 2 3 4 5 6\n")},
      {"junk.e", Ephem("2", "2451545.0 1 2 3 4 5 6 7\n2451546.0 1 2 3 4 5 6\n")},
      {"nan.e", Ephem("2", "2451545.0 1 2 3 4 5 6\n2451546.0 1 nan 3 4 5 6\n")},
      {"inf.e", Ephem("2", "2451545.0 1 2 3 4 5 6\n2451546.0 1 2 3 4 5 -inf\n")},
      {"huge.e", Ephem("2", "2451545.0 1 2 3 4 5 6\n2451546.0 1 2 3 1e999 5 6\n")},
  };
  for (const Case& c : bad) {
    Write(c.name, c.text);
    const std::string f = tmp_ / c.name;
    // Old messages are cleared, so the one found below was posted for this file.
    pyxtest::Posts().clear();
    Send(path, "LoadExtEph", reinterpret_cast<QoWord>(f.c_str()), err);
    EXPECT_EQ(err, QO_PL_ERR_FILE) << c.name;
    EXPECT_TRUE(pyxtest::Posted(c.name)) << c.name;
    EXPECT_EQ(pl->external->count, 2) << c.name;
    // The 1 KM of good.e, in metres.
    EXPECT_EQ(pl->external->positions[0], 1000.0) << c.name;
  }
  // the row at fault is named by its own line
  EXPECT_TRUE(pyxtest::Posted("huge.e: line 7: EphemerisJ2000SciJEDPosVel"));
  Write("early.e",
        Ephem("5", "2451545.0 1 2 3 4 5 6\n2451546.0 1 2 3 4 5 6\n2451547.0 1 2 3 4 5 6\n"));
  const std::string early = tmp_ / "early.e";
  Send(path, "LoadExtEph", reinterpret_cast<QoWord>(early.c_str()), err);
  EXPECT_EQ(err, 0u);
  // The samples held are the three rows read, not the five announced, and they replace the two of
  // good.e.
  EXPECT_EQ(pl->external->count, 3);
  // A huge announced count allocates nothing up front.
  Write("huge.e", Ephem("2000000000", "2451545.0 1 2 3 4 5 6\n"));
  const std::string huge = tmp_ / "huge.e";
  Send(path, "LoadExtEph", reinterpret_cast<QoWord>(huge.c_str()), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(pl->external->count, 1);
}

TEST_F(PlanetFileTest, ShortSaveLeavesTheColourOut) {
  auto* pl = QoPlRec(Make(kPlSlot, "p"));
  pl->markerColor = 9;
  ASSERT_EQ(Save(kPlSlot, "p", 1), 0u);
  EXPECT_EQ(Read("p.pl").find("MarkerColor"), std::string::npos);
  // The distance is still written, so the missing colour is not just the sign of an empty file.
  // The keyword is padded to 21 characters.
  EXPECT_NE(Read("p.pl").find("\tReferenceDistance    "), std::string::npos);
}

}  // namespace
