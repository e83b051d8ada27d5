// The Sun's map services: the settings block of the scenario file, the outlines drawn at an
// animation step, and the steps taken while no map window is shown.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../platform/TempFolder.h"
#include "PlanetTestTree.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "astro/bodies/QoAsJpl.h"
#include "astro/bodies/QoPyxInitCb.h"
#include "core/QoDbSubObj.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "objects/places/QoSunSvcs.h"
#include "objects/scenario/QoScen.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestScenario.h"

namespace {

constexpr const char* kScen = "/Application/PYX/Scenario/s1";

// Global because MapAttr is a plain function with no access to the fixture, and it hands out this
// address. SetUp clears it so that no test sees another's attributes.
QoTGxMapAttributes gAttr{};
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }
QoWord MapAttr(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&gAttr);
}

using pltest::Elements;

class SunSvcsTest : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    Reset();
    QoPyxInitCentralBodies(PYX_SOURCE_DATA_DIR, nullptr, nullptr);
    pyxtest::ScenarioBuilder b;
    b.StandIn("Application")
        .StandIn("Scenario", {{"ParentSeg", Zero, 0}, {"MapAttr", MapAttr, 0}})
        .Extension("Scenario", "Sun", QoSunSvcsMethods);
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
    QoErr err = 0;
    // Filled before InitGfx, so that the settings made there find solarTerminator at 1; the
    // defaults test expects both umbra and penumbra shown.
    gAttr = QoTGxMapAttributes{};
    gAttr.solarTerminator = 1;
    Send("InitGfx", 0, err);
    sun_ = reinterpret_cast<QoTSunExt*>(Send("SunInst", 0, err));
    ASSERT_NE(sun_, nullptr);
    ASSERT_NE(sun_->gfx, nullptr);
  }
  // Undoes SetUp backwards: the scenario goes first, while the services and the base fixture are
  // still there.
  void TearDown() override {
    pyxtest::ScenarioBuilder::Remove();
    Reset();
    PostsTest::TearDown();
  }
  static void Reset() { pltest::ResetServices(); }
  static QoWord Send(const char* msg, QoWord arg, QoErr& err) {
    return ExecFirst(kScen, QO_LOCAL, msg, arg, err);
  }
  // Returns what SaveSunExt writes, or an empty string if it writes nothing. The file is closed
  // before it is read back, as buffered text might not have reached it yet.
  std::string SaveBlock() {
    const std::string file = tmp_ / "sun.txt";
    FILE* f = std::fopen(file.c_str(), "w+");
    QoTDbExtSaveRequest req{kScen, tmp_.path().c_str(), f, 0, 0};
    QoErr err;
    Send("SaveSunExt", reinterpret_cast<QoWord>(&req), err);
    std::fclose(f);
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void LoadBlock(const std::string& text) {
    const std::string file = tmp_ / "in.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before fopen reads it.
    std::ofstream(file) << text;
    FILE* f = std::fopen(file.c_str(), "r");
    QoTDbExtLoadRequest req{kScen, tmp_.path().c_str(), f, 0};
    QoErr err;
    Send("LoadSunExt", reinterpret_cast<QoWord>(&req), err);
    std::fclose(f);
  }
  QoTSunExt* sun_ = nullptr;
  pyxtest::TempFolder tmp_;
};

TEST_F(SunSvcsTest, DefaultsFollowTheMapAttributes) {
  const QoTSunGfx* g = sun_->gfx;
  EXPECT_EQ(g->showUmbra, 1);
  EXPECT_EQ(g->showPenumbra, 1);
  EXPECT_EQ(g->showSubSolar, 0);
  EXPECT_EQ(g->umbraColor, 4);
  EXPECT_EQ(g->subSolarMarker, 2);
  EXPECT_EQ(g->darkToSunlightStyle, 7);
  EXPECT_EQ(g->umbraWidth, 1.0);
}

// Widths keep their fractions through the file.
TEST_F(SunSvcsTest, SettingsRoundTripWithFractionalWidths) {
  QoTSunGfx* g = sun_->gfx;
  // These widths and the altitude are exact in binary and short in decimal, so they can be
  // compared for equality after the trip through text.
  g->subSolarWidth = 2.5, g->umbraWidth = 3.25, g->penumbraWidth = 4.0;
  g->displayAltitude = 12345.5;
  g->darkToPenumbraFill = 1, g->darkToPenumbraColor = 9, g->umbraStyle = 3;
  const std::string text = SaveBlock();
  EXPECT_NE(text.find("        SubsolarPointLineWidth       2.5\n"), std::string::npos);
  // The settings are cleared after saving, so the values checked below must come from the text and
  // cannot be left over.
  QoTSunGfx saved = *g;
  *g = QoTSunGfx{};
  // Clearing the block also lost its segment, so it is put back before the reader runs.
  g->segment = saved.segment;
  // The saved text has no closing line of its own; the reader is given one here.
  LoadBlock(text + "    END Sun\n");
  EXPECT_EQ(g->subSolarWidth, 2.5);
  EXPECT_EQ(g->umbraWidth, 3.25);
  EXPECT_EQ(g->penumbraWidth, 4.0);
  EXPECT_EQ(g->displayAltitude, 12345.5);
  EXPECT_EQ(g->darkToPenumbraFill, 1);
  EXPECT_EQ(g->darkToPenumbraColor, 9);
  EXPECT_EQ(g->umbraStyle, 3);
  EXPECT_EQ(g->showUmbra, 1);
}

// Widths are held to 1 to 5, so 9 becomes 5 and 0 becomes 1, and an altitude of -5 becomes 0.
// "Show" and "true" switch the point on, "Yes" does not. The cases share one record: the point is
// on after the second, so the 0 expected in the third cannot be a leftover.
TEST_F(SunSvcsTest, ReaderClampsAndSwitches) {
  struct Case {
    const char* text;
    double width;
    int32_t point;
    double alt;
  } cases[] = {
      {"SubsolarPointLineWidth 9 SubsolarPoint Show DisplayAltitude -5 END Sun", 5, 1, 0},
      {"SubsolarPointLineWidth 0 SubsolarPoint true END Sun", 1, 1, 0},
      {"SubsolarPointLineWidth 3 SubsolarPoint Yes DisplayAltitude 250 END Sun", 3, 0, 250},
  };
  for (const Case& c : cases) {
    LoadBlock(c.text);
    EXPECT_EQ(sun_->gfx->subSolarWidth, c.width) << c.text;
    EXPECT_EQ(sun_->gfx->showSubSolar, c.point) << c.text;
    EXPECT_EQ(sun_->gfx->displayAltitude, c.alt) << c.text;
  }
}

TEST_F(SunSvcsTest, DrawsOnlyWhileAMapIsShown) {
  QoGxDeviceInit(1);
  QoTGxWindow* win = QoGxWinNew(1);
  QoGxSetCurrentWindow(win);
  QoTAnimCycleData cycle{};
  QoErr err;
  Send("AnimCycle", reinterpret_cast<QoWord>(&cycle), err);
  // The current window is not yet marked as a map window, so the step leaves the segment empty and
  // drawn at 0.
  EXPECT_EQ(Elements(sun_->gfx->segment), 0);
  EXPECT_EQ(sun_->gfx->drawn, 0);
  win->mapWindow = 1;
  sun_->gfx->showSubSolar = 1;
  Send("AnimCycle", reinterpret_cast<QoWord>(&cycle), err);
  EXPECT_EQ(sun_->gfx->drawn, 1);
  // Kept as the yardstick for the minimised step, which must leave the same number of elements.
  const int32_t drawn = Elements(sun_->gfx->segment);
  EXPECT_GT(drawn, 4);
  // Minimised, the drawing stays as it was.
  win->minimised = 1;
  Send("AnimCycle", reinterpret_cast<QoWord>(&cycle), err);
  EXPECT_EQ(Elements(sun_->gfx->segment), drawn);
  // Drops the settings but not the record: sun_ stays valid and only its gfx becomes null. Saving
  // then writes nothing.
  Send("RemoveGfx", 0, err);
  EXPECT_EQ(sun_->gfx, nullptr);
  EXPECT_EQ(SaveBlock(), "");
  // Restored so that the last step meets a shown map and has only the missing settings to stop it.
  win->minimised = 0;
  EXPECT_EQ(Send("AnimCycle", reinterpret_cast<QoWord>(&cycle), err), 0);
}

}  // namespace
