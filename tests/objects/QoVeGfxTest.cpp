// Vehicle graphics: the graphics blocks of the vehicle file, the segment tree, the lead and
// trail, the ground track, picks, blinking and the display flags.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "VehicleTestTree.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsSphere.h"
#include "astro/geometry/QoAsEclipse.h"
#include "astro/geometry/QoAsPass.h"
#include "core/QoDbWords.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxRecord.h"
#include "graphics/QoGxRender.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaRender.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/QoVeAccessStates.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "objects/vehicles/paths/QoVeEclipse.h"
#include "objects/vehicles/paths/QoVeGtArc.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVePass.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "platform/PyxEventLoop.h"
#include "support/PyxTestSegments.h"
#include "time/QoUtAnim.h"

namespace {

using namespace vetest;
// Multiplying by this turns degrees into radians and dividing turns radians into degrees. Both
// directions occur below: the path functions give latitude and longitude in radians, while the map
// line and marker records hold degrees.
constexpr double kRad = M_PI / 180.0;

// ---- the blocks, read from and written to a stream

std::string ToText(const std::function<void(FILE*)>& write) {
  // The writer under test fills a temporary file that the C library removes when it is closed. The
  // text is then read back in pieces of at most 511 characters, so a longer line is simply joined
  // together again.
  FILE* f = std::tmpfile();
  write(f);
  // A stream must be repositioned between writing and reading. The rewind also flushes what was
  // written, and without it the loop below would start at the end of the file.
  std::rewind(f);
  std::string s;
  char buf[512];
  while (std::fgets(buf, sizeof buf, f)) s += buf;
  std::fclose(f);
  return s;
}
// Hands back an open stream standing at the first character. The caller owns it and closes it
// after the loader returns.
FILE* FromText(const std::string& s) {
  FILE* f = std::tmpfile();
  std::fputs(s.c_str(), f);
  std::rewind(f);
  return f;
}

class GfxBlocksTest : public pyxtest::PostsTest {
 protected:
  void TearDown() override {
    // The no-colours switch is set through a free function and not on any one object, so a test
    // that turned it on and then stopped early would change what the next test writes.
    QoVeSetSaveNoColors(0);
    PostsTest::TearDown();
  }
};

TEST_F(GfxBlocksTest, OnOffWordsArePiecesOfYesOnTrue) {
  const struct {
    const char* word;
    int32_t on;
  } cases[] = {{"yes", 1}, {"On", 1}, {"true", 1}, {"off", 0}, {"no", 0}, {"FALSE", 0}};
  for (const auto& c : cases) {
    // The flag starts at the opposite of the expected value. For "yes" it starts at 0 and must
    // become 1, for "off" it starts at 1 and must become 0, so a loader that ignored the word
    // would fail in both directions.
    QoTVeGfx g{};
    g.ShowOrbit = 1 - c.on;
    // The second line is a comment that names the same key with On. In the three off cases, a
    // loader that read commented lines would switch the flag back to 1.
    FILE* f = FromText(std::string("ShowOrbit ") + c.word + "\n# ShowOrbit On\nEND Graphics\n");
    QoErr err;
    QoVeGfxLoad(f, &g, err);
    std::fclose(f);
    EXPECT_EQ(g.ShowOrbit, c.on) << c.word;
  }
}

TEST_F(GfxBlocksTest, MarkerColorSetsTheLabelColourAndALaterLabelColourKeepsItsOwn) {
  QoTVeAttr a{};
  QoErr err;
  // LineWidth stands after the END line on purpose: the loader has to stop at its own END and
  // leave the rest of the stream unread.
  FILE* f = FromText("MarkerColor 7\nEND Attributes\nLineWidth 9\n");
  QoVeAttrLoad(f, &a, err);
  std::fclose(f);
  EXPECT_EQ(a.MarkerColor, 7);
  EXPECT_EQ(a.LabelColor, 7);
  EXPECT_EQ(a.LineWidth, 0.0);  // after the block's end

  // The label colour 9 differs from the marker colour 3, so a label colour that was merely derived
  // from the marker on reading would show up as 3.
  a = QoTVeAttr{3, 4, 5, 1, 6, 2, 2.5, 9};
  const std::string text = ToText([&](FILE* o) { QoVeAttrSave(o, &a, err); });
  // Reading MarkerColor also sets LabelColor, so the order in the file matters. Were LabelColor
  // written first, its 9 would be overwritten by the 3 of the MarkerColor line after it.
  EXPECT_LT(text.find("MarkerColor"), text.find("LabelColor"));
  QoTVeAttr b{};
  // The loader expects a stream from which the opening line has already been consumed. "BEGIN
  // Attributes" is 16 characters long, so the text starts with the rest of that line.
  f = FromText(text.substr(text.find("BEGIN Attributes") + 16));
  QoVeAttrLoad(f, &b, err);
  std::fclose(f);
  // Compares the members as values and not as raw bytes, so padding inside the structure cannot
  // matter and a failure prints readable numbers. A member added to the structure has to be added
  // here too, or the round trip no longer covers it.
  const auto fields = [](const QoTVeAttr& x) {
    return std::vector<double>{double(x.MarkerColor), double(x.GroundTrackColor),
                               double(x.SwathColor),  double(x.LineStyle),
                               double(x.MarkerStyle), double(x.FontStyle),
                               x.LineWidth,           double(x.LabelColor)};
  };
  EXPECT_EQ(fields(a), fields(b));
}

// Values the short formats cannot hold are written whole: the line width, the lead and
// trail times exactly, the fractions (kept in per cent) to their last digit.
TEST_F(GfxBlocksTest, ValuesBeyondTheShortFormatsComeBackWhole) {
  QoErr err;
  QoTVeAttr a{3, 4, 5, 1, 6, 2, 2.123456789, 9};
  std::string text = ToText([&](FILE* o) { QoVeAttrSave(o, &a, err); });
  QoTVeAttr b{};
  FILE* f = FromText(text.substr(text.find("BEGIN Attributes") + 16));
  QoVeAttrLoad(f, &b, err);
  std::fclose(f);
  // Compared for exact equality: the width must be written with enough digits to give back the
  // same double, not a rounded one.
  EXPECT_EQ(b.LineWidth, 2.123456789);

  QoTVeLeadTrail lt{};
  // The two times need more digits than the short format has. The two fractions cover both forms:
  // 0.123456789 needs the long one and 0.25 fits the short one as 25.00.
  lt.GtLeadingType = QO_VE_LT_TIME, lt.GtLeadingTime = 0.123456789;
  lt.GtTrailingType = QO_VE_LT_FRACPASS, lt.GtTrailingFrac = 0.123456789;
  lt.OrbitLeadingType = QO_VE_LT_TIME, lt.OrbitLeadingTime = 86400.000001;
  lt.OrbitTrailingType = QO_VE_LT_FRACPASS, lt.OrbitTrailingFrac = 0.25;
  text = ToText([&](FILE* o) { QoVeLeadTrailSave(o, &lt, err); });
  EXPECT_NE(text.find("    OrbitTrailingFrac         25.00\n"), std::string::npos) << text;
  QoTVeLeadTrail back{};
  // Here the text is passed on from its first character, and the closing line the loader stops at
  // is added by the test.
  f = FromText(text + "END LeadTrailData\n");
  QoVeLeadTrailLoad(f, &back, err);
  std::fclose(f);
  EXPECT_EQ(back.GtLeadingTime, 0.123456789);
  EXPECT_EQ(back.OrbitLeadingTime, 86400.000001);
  // A fraction goes through per cent, 0.123456789 to 12.3456789 and back. The scaling may round
  // the last bit, so this one is compared to within a few units in the last place, while the times
  // above must match exactly.
  EXPECT_DOUBLE_EQ(back.GtTrailingFrac, 0.123456789);
  EXPECT_EQ(back.OrbitTrailingFrac, 0.25);
}

TEST_F(GfxBlocksTest, HalfPassReadsBackAsHalfWhateverFractionFollowed) {
  QoTVeLeadTrail lt{};
  QoErr err;
  // The lines are deliberately out of order and partly contradictory: a fraction before its type,
  // a fraction of 80 after a HalfPass type, and a type word that is not known. The unknown word
  // must leave the type at 0.
  FILE* f = FromText(
      "GtTrailingFrac 30\nGtTrailingType FracPass\nGtLeadingType HalfPass\nGtLeadingFrac 80\n"
      "OrbitLeadingType Time\nOrbitLeadingTime 1234.5\nOrbitTrailingType bogus\nEND "
      "LeadTrailData\n");
  QoVeLeadTrailLoad(f, &lt, err);
  std::fclose(f);
  EXPECT_EQ(lt.GtLeadingType, QO_VE_LT_HALFPASS);
  EXPECT_DOUBLE_EQ(lt.GtLeadingFrac, 0.8);
  EXPECT_EQ(lt.GtTrailingType, QO_VE_LT_FRACPASS);
  EXPECT_DOUBLE_EQ(lt.GtTrailingFrac, 0.3);  // a fraction before its type line is kept
  EXPECT_EQ(lt.OrbitTrailingType, 0);
  const std::string text = ToText([&](FILE* o) { QoVeLeadTrailSave(o, &lt, err); });
  // For HalfPass the type says it all, so the writer leaves the fraction out. The 0.8 held in
  // memory therefore does not reach the file.
  EXPECT_EQ(text.find("GtLeadingFrac"), std::string::npos);
  EXPECT_NE(text.find("    GtTrailingFrac            30.00\n"), std::string::npos);
  EXPECT_NE(text.find("    OrbitLeadingTime          1234.50\n"), std::string::npos);
  QoTVeLeadTrail back{};
  f = FromText(text + "END LeadTrailData\n");
  QoVeLeadTrailLoad(f, &back, err);
  std::fclose(f);
  EXPECT_EQ(back.GtLeadingType, QO_VE_LT_HALFPASS);
  // With no fraction line in the file, the reader sets the fraction from the HalfPass type. The
  // value that went in as 0.8 comes back as 0.5.
  EXPECT_DOUBLE_EQ(back.GtLeadingFrac, 0.5);
  EXPECT_DOUBLE_EQ(back.OrbitLeadingTime, 1234.5);
}

TEST_F(GfxBlocksTest, GraphicsWithContoursRoundTripsWidthsAtFullPrecision) {
  QoErr err;
  QoTVeGfx g{};
  g.Inherit = 1, g.ShowLabel = 1, g.ShowGndTrack = 1, g.ShowContours = 1;
  g.leadTrail.GtLeadingType = QO_VE_LT_TIME, g.leadTrail.GtLeadingTime = 600;
  // Contour levels are allocated one by one and handed over to a list. From then on the list holds
  // them, and the test only deletes the two lists at the end.
  g.contours = QoVeContourListNew(err);
  const double values[] = {0.1234567890123, 0.5};
  for (int i = 0; i < 2; ++i) {
    // The two levels differ in each member: level 0 has colour 3, style 0, width 2.5 and no
    // number, level 1 has colour 4, style 1, width 3.5 and a number. A mix-up between levels or
    // members cannot go unnoticed.
    auto* lv = QoMMemNew<QoTVeContourLevel>(err);
    *lv = QoTVeContourLevel{values[i], 3 + i, i, 2.5 + i, i, nullptr};
    QoUtListAddEntry(lv, g.contours, err);
  }
  const std::string text = ToText([&](FILE* o) { QoVeGfxSave(o, &g, err); });
  EXPECT_NE(text.find("LineWidth        2.5\n"), std::string::npos) << text;
  QoTVeGfx back{};
  back.contours = QoVeContourListNew(err);
  // "BEGIN Graphics" is 14 characters. The block contains nested blocks with END lines of their
  // own, and the loader must get past those but stop at END Graphics, or the ShowLabel Off added
  // behind it would clear the flag expected to be 1 below.
  FILE* f = FromText(text.substr(text.find("BEGIN Graphics") + 14) + "ShowLabel Off\n");
  QoVeGfxLoad(f, &back, err);
  std::fclose(f);
  EXPECT_EQ(back.Inherit, 1);
  EXPECT_EQ(back.ShowLabel, 1);
  EXPECT_EQ(back.ShowGndTrack, 1);
  EXPECT_EQ(back.ShowOrbit, 0);
  EXPECT_EQ(back.ShowContours, 1);
  EXPECT_EQ(back.leadTrail.GtLeadingTime, 600.0);
  ASSERT_EQ(QoUtListNumEntries(back.contours, err), 2);
  for (int i = 0; i < 2; ++i) {
    // List entries are numbered from 1, hence i + 1 for the zero-based loop.
    auto* lv = static_cast<QoTVeContourLevel*>(QoUtListGetNthEntry(i + 1, back.contours, err));
    EXPECT_NEAR(lv->value, values[i], 1e-12);
    EXPECT_EQ(lv->color, 3 + i);
    EXPECT_EQ(lv->lineStyle, i);
    EXPECT_EQ(lv->lineWidth, 2.5 + i);
    EXPECT_EQ(lv->numbered, i);
  }
  QoUtListDelete(g.contours, err);
  QoUtListDelete(back.contours, err);

  // The old integer widths still read.
  QoTVeGfx old{};
  // No list was given to this record beforehand, so the loader has to create one itself. The mixed
  // spelling of Begin and End shows that the block words are matched without regard to case.
  f = FromText(
      "Begin AnimContours\nValue 0.1\nBEGIN ContourLevel\nValue 0.2\nLineWidth 3\n"
      "END ContourLevel\nEnd AnimContours\nEND Graphics\n");
  QoVeGfxLoad(f, &old, err);
  std::fclose(f);
  ASSERT_EQ(QoUtListNumEntries(old.contours, err), 1);
  auto* lv = static_cast<QoTVeContourLevel*>(QoUtListGetNthEntry(1, old.contours, err));
  EXPECT_EQ(lv->value, 0.2);  // the value before the first level is dropped
  EXPECT_EQ(lv->lineWidth, 3.0);
  QoUtListDelete(old.contours, err);
}

TEST_F(GfxBlocksTest, NoColoursLeavesOutColoursAndInheritedFlags) {
  QoErr err;
  QoTVeGfx g{};
  // With Inherit set the Show flags come from the parent, so under the no-colours switch they are
  // left out of the file as well.
  g.Inherit = 1;
  QoTVeAttr a{1, 2, 3, 0, 4, 0, 1.0, 1};
  QoVeSetSaveNoColors(1);
  std::string text = ToText([&](FILE* o) {
    QoVeAttrSave(o, &a, err);
    QoVeGfxSave(o, &g, err);
  });
  for (const char* key :
       {"MarkerColor", "GroundTrackColor", "SwathColor", "LabelColor", "ShowLabel", "ShowGndTrack"})
    EXPECT_EQ(text.find(key), std::string::npos) << key;
  EXPECT_NE(text.find("LineStyle"), std::string::npos);
  EXPECT_EQ(text.find("AnimContours"), std::string::npos);  // no levels
  g.Inherit = 0;
  // The no-colours switch is still on here. Only Inherit has changed, and that alone brings the
  // Show flags back into the text.
  text = ToText([&](FILE* o) { QoVeGfxSave(o, &g, err); });
  EXPECT_NE(text.find("ShowGndTrack"), std::string::npos);
  QoVeSetSaveNoColors(0);
  text = ToText([&](FILE* o) { QoVeAttrSave(o, &a, err); });
  EXPECT_NE(text.find("GroundTrackColor\t\t\t2\n"), std::string::npos);
}

TEST_F(GfxBlocksTest, SwathWritesAllThreeValuesAndReadsThemBack) {
  QoErr err;
  // The type selects the half angle, yet the elevation angle and the distance are given different
  // values too, because the writer must keep all three whichever one is in use.
  QoTVeSwath s{QO_VE_SWATH_HALFANGLE, QO_VE_FILLEDSWATH, 0, 10 * kRad, 0.5, 123456.789};
  const std::string text = ToText([&](FILE* o) { QoVeSwathSave(o, &s, err); });
  EXPECT_NE(text.find("    SwathType           HalfAngle\n"), std::string::npos);
  // Angles are held in radians and written in degrees: 0.5 rad is 28.64788975654 degrees, and the
  // stored 10 * kRad comes out as exactly ten.
  EXPECT_NE(text.find("    HalfAngle           2.864788975654e+01\n"), std::string::npos);
  EXPECT_NE(text.find("    ElevationAngle      1.000000000000e+01\n"), std::string::npos);
  EXPECT_NE(text.find("    RepType        FilledSwath\n"), std::string::npos);
  QoTVeSwath back{};
  FILE* f = FromText(text.substr(text.find("BEGIN Swath") + 11));
  QoVeSwathLoad(f, &back, err);
  std::fclose(f);
  EXPECT_EQ(back.type, s.type);
  EXPECT_EQ(back.representation, s.representation);
  EXPECT_NEAR(back.halfAngle, s.halfAngle, 1e-12);
  EXPECT_NEAR(back.elevAngle, s.elevAngle, 1e-12);
  EXPECT_NEAR(back.distance, s.distance, 1e-6);
  // A null stream is refused and said.
  QoVeSwathLoad(nullptr, &back, err);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
}

// ---- the graphics of vehicles in a tree

struct GfxWorld {
  // Segment number that the application's ParentSeg message answers with. The vehicle hangs its
  // own root segment under it.
  int32_t parentSeg = 0;
  // Answer to GetDspFlgs, handed out by address. The fourth word, 0 here, is the element-set
  // number flag, as the display flags test shows by setting only that one.
  int32_t flags[20] = {1, 1, 1, 0, 0, 1, 1};
  // The Period message answers with the address of this value in seconds. It equals the time
  // State() takes for one turn, so lead and trail lengths and the path agree.
  double period = 6000.0;
  std::vector<std::string> log;
};
// Message handlers are plain functions with a fixed signature and no place for a context pointer,
// so they share this one object. SetUp assigns a fresh value to it in place, which keeps its
// address valid.
GfxWorld& GW() {
  static GfxWorld w;
  return w;
}
QoWord GwLog(const char* what, const std::string& arg) {
  GW().log.push_back(std::string(what) + " " + arg);
  return 0;
}
// The comma expression clears err first and then yields the value. This handler returns the number
// itself, while the next two return an address packed into a word.
QoWord GwParentSeg(const char*, QoWord, QoWord, QoErr& err) { return err = 0, GW().parentSeg; }
QoWord GwFlags(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(GW().flags);
}
QoWord GwPeriod(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&GW().period);
}
QoWord GwUpdate(const char* p, QoWord, QoWord, QoErr& err) {
  return err = 0, GwLog("UpdateGfx", p);
}
// The argument word carries the address of a text, which is copied into the log at once and not
// kept as a pointer.
QoWord GwInfo(const char*, QoWord, QoWord a, QoErr& err) {
  return err = 0, GwLog("UiSetInfoMsg", reinterpret_cast<const char*>(a));
}
QoWord GwSelect(const char*, QoWord, QoWord a, QoErr& err) {
  return err = 0, GwLog("BrowserSelect", reinterpret_cast<const char*>(a));
}
QoWord GwMenu(const char*, QoWord, QoWord, QoErr& err) { return err = 0, GwLog("ContextMenu", ""); }

// Sets up a vehicle tree with one window, a recording canvas and an application that answers the
// messages the vehicle graphics send upward. The helpers build a satellite on a known circle and
// read back what was put into the segments.
class VeGfxTest : public VehicleTree {
 protected:
  void SetUp() override {
    VehicleTree::SetUp();
    // This has to come before parentSeg is assigned below, since it replaces the whole object and
    // would set the number back to 0.
    GW() = GfxWorld{};
    QoVeGfxResetForTest();
    QoGxSegResetForTest();
    QoGxDeviceInit(1);
    // Segments are looked up per window, so a current window must exist before the first segment
    // is made or searched for.
    QoGxSetCurrentWindow(QoGxWinNew(1));
    // drawn as with a display; the run without one has a test of its own
    QoGxRecordCanvasInstall();
    GW().parentSeg = QoGxSegNewId();
    QoErr err;
    static const QoTMethod app[] = {{"ParentSeg", GwParentSeg, 0},  {"GetDspFlgs", GwFlags, 0},
                                    {"UpdateGfx", GwUpdate, 0},     {"UiSetInfoMsg", GwInfo, 0},
                                    {"BrowserSelect", GwSelect, 0}, {"ContextMenu", GwMenu, 0}};
    // The count has to match the number of rows in the table above; a row added there needs the 6
    // changed as well.
    QoUtAddClassMethods("Application", app, 6, err);
    int32_t n = 0;
    const QoTMethod* m = QoVeGfxMethods(&n);
    static const QoTMethod period[] = {{"Period", GwPeriod, 0}};
    // These three classes receive the graphics messages and the period here. A test that sends
    // InitGfx to a vehicle of another class would have to register them for it first.
    for (const char* c : {"Satellite", "Aircraft", "Missile"}) {
      QoUtAddClassMethods(c, m, n, err);
      QoUtAddClassMethods(c, period, 1, err);
    }
  }
  void TearDown() override {
    // The blinking test installs an event loop that is a local variable and is already gone by
    // now. The global pointer is therefore dropped before the rest of the clean-up runs.
    pyx::SetCurrentEventLoop(nullptr);
    VehicleTree::TearDown();
    QoVeGfxResetForTest();
    QoGxSetCanvasFactory(nullptr);
    QoGxRecordPrimitivesClear();
  }
  // Delivers a message straight to the object at the path. Arguments that are not numbers travel
  // as an address cast to a word, so what they point to must live until the call returns.
  static QoWord Send(const std::string& p, const char* msg, QoWord arg, QoErr& err) {
    return ExecFirst(p.c_str(), QO_LOCAL, msg, arg, err);
  }
  // A satellite on a circular orbit of radius r and inclination 30 degrees, sampled every
  // `step` seconds from 0, with its graphics.
  QoTVehicle* Orbiting(const std::string& name, int32_t count, double step = 10.0) {
    QoTVehicle* veh = Make("Satellite", name);
    QoErr err;
    // The graphics record is made before the path has any samples, so nothing is drawn at this
    // point; tests send DrawGfx themselves.
    Send(PathOf("Satellite", name), "InitGfx", 0, err);
    EXPECT_EQ(err, 0u);
    veh->path.kind = QO_VE_PATH_ORBIT;
    // The three tables are allocated with the program's own allocator because QoVePathInstallEphem
    // takes them over: they are not freed here.
    auto* t = static_cast<double*>(QoMMemAlloc(count, sizeof(double), err));
    auto* p = static_cast<double*>(QoMMemAlloc(3 * count, sizeof(double), err));
    auto* v = static_cast<double*>(QoMMemAlloc(3 * count, sizeof(double), err));
    // The assignment inside the call stores the sample time and passes it on in one step. With the
    // default step, 500 samples run from 0 to 4990 s.
    for (int32_t i = 0; i < count; ++i) State(t[i] = i * step, p + 3 * i, v + 3 * i);
    QoVePathInstallEphem(&veh->path, count, t, p, v, err);
    EXPECT_EQ(err, 0u);
    return veh;
  }
  // The motion is 360 degrees in 6000 s, that is 0.06 degrees a second, so samples 10 s apart lie
  // 0.6 degrees apart. Many expected values below rest on these constants.
  static constexpr double kR = 7.0e6, kW = 2 * M_PI / 6000.0, kInc = 30 * kRad;
  // The reference path: a circle tilted about the x axis, going upward through the equator at time
  // 0 and reaching its highest latitude at 1500 s. The velocity is the exact derivative of the
  // position, so interpolated samples can be checked against it.
  static void State(double t, double* p, double* v) {
    const double c = std::cos(kW * t), s = std::sin(kW * t);
    p[0] = kR * c, p[1] = kR * s * std::cos(kInc), p[2] = kR * s * std::sin(kInc);
    v[0] = -kR * kW * s, v[1] = kR * kW * c * std::cos(kInc), v[2] = kR * kW * c * std::sin(kInc);
  }
  // The data records of one element type in a segment, in order.
  template <class R>
  static std::vector<R*> Records(int32_t seg, int32_t type) {
    // R must be the record type that elements of this type carry in their data.
    return pyxtest::SegmentRecords<R>(seg, type);
  }
  // The pointers lead into the segment's own elements. A redraw may replace those, so tests call
  // this again after each draw and copy values they want to compare later.
  static std::vector<QoTGxMapLineRec*> Lines(int32_t seg) {
    return Records<QoTGxMapLineRec>(seg, QO_GX_GMLN);
  }
  // The degrees of each map line of the segment; false for a line without them.
  static bool Degrees(int32_t seg, std::vector<std::vector<double>>& lat,
                      std::vector<std::vector<double>>& lon) {
    // Copies the degrees out, so they survive the next redraw. It gives up at the first line whose
    // points have not been converted, and the vectors then hold only the lines before it.
    lat.clear(), lon.clear();
    for (const QoTGxMapLineRec* l : Lines(seg)) {
      if (!l->lat || !l->lon) return false;
      lat.emplace_back(l->lat, l->lat + l->count);
      lon.emplace_back(l->lon, l->lon + l->count);
    }
    return true;
  }
  static std::vector<QoTGxOrbitLineRec*> OrbitLines(int32_t seg) {
    return Records<QoTGxOrbitLineRec>(seg, QO_GX_GORB);
  }
  static std::vector<QoTGxElement*> Elements(int32_t seg) { return pyxtest::SegmentElements(seg); }
  static int32_t Count(int32_t seg, int32_t type) {
    return static_cast<int32_t>(pyxtest::SegmentRecords<void>(seg, type).size());
  }
};

TEST_F(VeGfxTest, InitGfxBuildsTheSegmentTreeAndRemoveGfxLeavesNothing) {
  QoTVehicle* veh = Orbiting("sat", 10);
  QoTVeGfx* g = QoVeGfxOf(veh);
  ASSERT_NE(g, nullptr);
  QoTGxWindow* w = QoGxCurrentWindow();
  // Looks the segment up anew each time by its number, so it gives null once the segment is gone.
  auto seg = [&](int32_t i) { return QoGxSegFind(w, g->seg[i].id); };
  // One row per segment below the root: where it hangs, whether it is redrawn with the animation
  // and whether it can be picked. The dynamic ones are exactly the animation segment and those
  // beneath it.
  const struct {
    int32_t seg, parent;
    bool dynamic, pick;
  } tree[] = {
      {QO_VE_SEG_CHILDREN, QO_VE_SEG_ROOT, false, false},
      {QO_VE_SEG_ANIM, QO_VE_SEG_ROOT, true, false},
      {QO_VE_SEG_MARKER, QO_VE_SEG_ANIM, true, true},
      {QO_VE_SEG_PASSLABELS, QO_VE_SEG_ROOT, false, false},
      {QO_VE_SEG_GNDTRACK, QO_VE_SEG_ROOT, false, true},
      {QO_VE_SEG_SWATH, QO_VE_SEG_ROOT, false, false},
      {QO_VE_SEG_TURNMARKERS, QO_VE_SEG_ROOT, false, false},
      {QO_VE_SEG_CONTOURS, QO_VE_SEG_ANIM, true, true},
      {QO_VE_SEG_HORIZON, QO_VE_SEG_ANIM, true, true},
      {QO_VE_SEG_BORESIGHT, QO_VE_SEG_ANIM, true, true},
      {QO_VE_SEG_ORBIT_LT, QO_VE_SEG_ANIM, true, false},
      {QO_VE_SEG_GT_LT, QO_VE_SEG_ANIM, true, true},
      {QO_VE_SEG_EVENTS, QO_VE_SEG_ROOT, false, false},
  };
  ASSERT_NE(seg(QO_VE_SEG_ROOT), nullptr);
  EXPECT_EQ(seg(QO_VE_SEG_ROOT)->parent, QoGxSegFind(w, GW().parentSeg));
  EXPECT_EQ(seg(QO_VE_SEG_ROOT)->shared, 1);
  std::vector<int32_t> ids = {g->seg[QO_VE_SEG_ROOT].id};
  for (const auto& c : tree) {
    QoTGxSegment* s = seg(c.seg);
    ASSERT_NE(s, nullptr) << c.seg;
    ids.push_back(s->id);
    EXPECT_EQ(s->parent, seg(c.parent)) << c.seg;
    EXPECT_EQ(s->isStatic, c.dynamic ? 0 : 1) << c.seg;
    EXPECT_EQ(s->pickFn != nullptr, c.pick) << c.seg;
    EXPECT_EQ(s->shared, 1) << c.seg;
  }
  // The root and the 13 rows of the table make 14. Any number used twice would shrink the set.
  EXPECT_EQ(std::set<int32_t>(ids.begin(), ids.end()).size(), 14u);
  // The five lighting segments belong to the eclipse record, not to the graphics record. The first
  // three lie with the static children, the last two, the boundary rings, under the animation
  // segment. Their numbers join the list so that the removal below covers them.
  for (int i = 0; i < 5; ++i) {
    QoTGxSegment* s = QoGxSegFind(w, veh->eclipse->segment[i][0]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->parent, seg(i < 3 ? QO_VE_SEG_CHILDREN : QO_VE_SEG_ANIM)) << i;
    ids.push_back(s->id);
  }
  QoErr err;
  // The vehicle answers ParentSeg for its own children with its children segment, just as the
  // application answered it for the vehicle.
  EXPECT_EQ(Send(PathOf("Satellite", "sat"), "ParentSeg", 0, err), g->seg[QO_VE_SEG_CHILDREN].id);
  Send(PathOf("Satellite", "sat"), "RemoveGfx", 0, err);
  EXPECT_EQ(veh->gfx, nullptr);
  EXPECT_EQ(veh->savedGfxFlags, nullptr);
  for (int32_t id : ids) EXPECT_EQ(QoGxSegFind(w, id), nullptr) << id;
  // Without a record the drawing messages are refused and said, the clearing ones do nothing.
  Send(PathOf("Satellite", "sat"), "DrawGfx", 0, err);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
  Send(PathOf("Satellite", "sat"), "SetShowFlag", 1, err);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
  Send(PathOf("Satellite", "sat"), "ClearGfx", 0, err);
  EXPECT_EQ(err, 0u);
}

TEST_F(VeGfxTest, GroundTrackChunksShareOnePoint) {
  // A chunk holds at most 240 points and begins on the last point of the one before, so it adds
  // 239 new ones. For 500 samples that gives 240, 240 and 22 points. With 480 the last sample does
  // not fit into two chunks and forms a third of just two points.
  const struct {
    int32_t count;
    std::vector<std::array<int32_t, 2>> chunks;
  } cases[] = {{500, {{0, 239}, {239, 478}, {478, 499}}},
               {480, {{0, 239}, {239, 478}, {478, 479}}},
               {240, {{0, 239}}},
               {2, {{0, 1}}}};
  for (const auto& c : cases) {
    int32_t out[8][2];
    const int32_t n = QoVeGndTrkChunks(c.count, out, 8);
    ASSERT_EQ(n, static_cast<int32_t>(c.chunks.size())) << c.count;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(out[i][0], c.chunks[i][0]) << c.count;
      EXPECT_EQ(out[i][1], c.chunks[i][1]) << c.count;
    }
  }
}

TEST_F(VeGfxTest, TheStaticGroundTrackIsDrawnInChunksAndCutAtDisplayIntervals) {
  QoTVehicle* veh = Orbiting("sat", 500);
  QoTVeGfx* g = QoVeGfxOf(veh);
  QoErr err;
  const std::string p = PathOf("Satellite", "sat");
  Send(p, "DrawGfx", 0, err);
  ASSERT_EQ(err, 0u);
  auto lines = Lines(g->seg[QO_VE_SEG_GNDTRACK].id);
  // The lead and trail are AllData here, so the track does not depend on the time. It goes into
  // the static segment, and the animated lead/trail segment stays empty.
  ASSERT_EQ(lines.size(), 3u);  // AllData: one static track in three chunks
  EXPECT_EQ(lines[0]->count, 240);
  EXPECT_EQ(lines[1]->count, 240);
  EXPECT_EQ(lines[2]->count, 22);
  EXPECT_EQ(g->seg[QO_VE_SEG_GNDTRACK].drawn, 1);
  EXPECT_EQ(Lines(g->seg[QO_VE_SEG_GT_LT].id).size(), 0u);

  // A display interval between samples: its ends are interpolated.
  veh->path.ephem.displayIntervals =
      QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  // Neither end falls on a sample: 1003 lies between 1000 and 1010, and 1507.5 between 1500 and
  // 1510.
  iv->start = 1003.0, iv->stop = 1507.5;
  QoUtListAddEntry(iv, veh->path.ephem.displayIntervals, err);
  Send(p, "DrawGfx", 0, err);
  lines = Lines(g->seg[QO_VE_SEG_GNDTRACK].id);
  ASSERT_EQ(lines.size(), 1u);
  const QoTGxMapLineRec* l = lines[0];
  // The 50 samples from 1010 to 1500 plus the two interpolated ends make 52 points, few enough for
  // a single chunk.
  ASSERT_EQ(l->count, 2 + (1500 - 1010) / 10 + 1);
  for (const double t : {1003.0, 1507.5}) {
    double pos[3], vel[3], lla[3];
    State(t, pos, vel);
    QoAsCb1PtCartToLLA(veh->path.ephem.cb, pos, nullptr, lla, nullptr, err);
    // The time chooses which end of the line to compare: 1003 is the first point and 1507.5 the
    // last.
    const int32_t k = t < 1200 ? 0 : l->count - 1;
    EXPECT_NEAR(l->lat[k], lla[0] / kRad, 1e-5) << t;
    EXPECT_NEAR(l->lon[k], lla[1] / kRad, 1e-5) << t;
  }
  // The samples between follow as they are.
  double lla[3];
  // Point 0 is the interpolated start, so point 1 is the sample at 1010 s, which is number 101 of
  // the table.
  QoAsCb1PtCartToLLA(veh->path.ephem.cb, veh->path.ephem.positions + 3 * 101, nullptr, lla, nullptr,
                     err);
  EXPECT_DOUBLE_EQ(l->lon[1], lla[1] / kRad);
}

// A run with no display converts no ground track: its map lines keep the body-fixed points,
// and the first paint on a canvas converts them to exactly what a track drawn with a display
// holds.
TEST_F(VeGfxTest, WithNothingToPaintOnTheTrackIsConvertedWhenFirstPainted) {
  QoTVehicle* veh = Orbiting("sat", 500);
  const int32_t seg = QoVeGfxOf(veh)->seg[QO_VE_SEG_GNDTRACK].id;
  QoErr err;
  const std::string p = PathOf("Satellite", "sat");
  // The reference is drawn while a canvas is installed, so its degrees are filled in at once and
  // can be copied.
  Send(p, "DrawGfx", 0, err);
  std::vector<std::vector<double>> lat, lon;
  ASSERT_TRUE(Degrees(seg, lat, lon));
  ASSERT_EQ(lat.size(), 3u);

  // Without a canvas factory nothing can paint, and the draw below replaces the track by lines
  // that carry only body-fixed points.
  QoGxSetCanvasFactory(nullptr);
  ASSERT_EQ(QoGxCanPaint(), 0);
  Send(p, "DrawGfx", 0, err);
  ASSERT_EQ(err, 0u);
  std::vector<QoTGxMapLineRec*> lines = Lines(seg);
  ASSERT_EQ(lines.size(), 3u);
  for (const QoTGxMapLineRec* l : lines) {
    EXPECT_EQ(l->lat, nullptr);
    EXPECT_EQ(l->lon, nullptr);
    EXPECT_NE(l->fixed, nullptr);
  }

  // From here on the lines can be painted again: the map renderer, a recording canvas, a
  // projection and a window are what the conversion at paint time needs.
  QoGxMaRenderInstall();
  QoGxRecordCanvasInstall();
  QoTGxMapAttributes attr{};
  QoTGxMapGfx gfx{};
  gfx.attr = &attr;
  attr.proj.code = QO_GX_PROJ_EQCYL;
  QoTGxWindow* w = QoGxCurrentWindow();
  w->mapGfx = &gfx;
  // The window is 360 by 180 for a world of the same extent in degrees, so one pixel is one
  // degree.
  QoGxWinSetClientSize(w, 360, 180);
  QoGxSetWorldWindow(-180, -90, 180, 90);
  QoGxRecordPrimitivesClear();
  QoGxSegRedraw(seg);
  // The window points at a local variable, so the link is cut before the function ends.
  w->mapGfx = nullptr;
  size_t polylines = 0;
  for (const QoTGxPrimitive& d : QoGxRecordedPrimitives())
    polylines += d.op == QoTGxPrimitive::POLYLINE;
  // A lower bound only, because one map line may be painted as more than one polyline, for
  // instance where it meets the map's edge.
  EXPECT_GE(polylines, 3u);
  lines = Lines(seg);
  ASSERT_EQ(lines.size(), 3u);
  for (size_t k = 0; k < lines.size(); ++k) {
    ASSERT_TRUE(lines[k]->lat && lines[k]->lon) << k;
    // Exact equality is intended: late conversion must run through the same arithmetic as
    // conversion at draw time, not just come close to it.
    EXPECT_EQ(std::vector<double>(lines[k]->lat, lines[k]->lat + lines[k]->count), lat[k]) << k;
    EXPECT_EQ(std::vector<double>(lines[k]->lon, lines[k]->lon + lines[k]->count), lon[k]) << k;
  }
}

// Where nothing paints until a picture is made, the static track waits for the first paint:
// it then holds exactly the lines drawn at once, and a clear or a removal before drops it.
TEST_F(VeGfxTest, AStaticTrackWaitsForThePaintAndIsThenTheTrackDrawnAtOnce) {
  QoTVehicle* veh = Orbiting("sat", 500);
  QoTVeGfx* g = QoVeGfxOf(veh);
  const int32_t seg = g->seg[QO_VE_SEG_GNDTRACK].id;
  QoErr err;
  const std::string p = PathOf("Satellite", "sat");
  Send(p, "DrawGfx", 0, err);
  ASSERT_EQ(err, 0u);
  std::vector<std::vector<double>> lat, lon;
  ASSERT_TRUE(Degrees(seg, lat, lon));
  ASSERT_EQ(lat.size(), 3u);

  // From now on a draw only queues the filling of a static segment. This is a global switch, set
  // back to 0 at the end of the test.
  QoGxSetSegFillsWait(1);
  Send(p, "DrawGfx", 0, err);
  ASSERT_EQ(err, 0u);
  EXPECT_TRUE(Lines(seg).empty());
  EXPECT_EQ(QoGxSegWaitingFills(), 1);
  // The segment already counts as drawn although it holds no lines yet. Code that looks at this
  // flag therefore cannot take it to mean that there are elements.
  EXPECT_EQ(g->seg[QO_VE_SEG_GNDTRACK].drawn, 1);
  QoGxSegRunWaitingFills();
  EXPECT_EQ(QoGxSegWaitingFills(), 0);
  std::vector<std::vector<double>> latAfter, lonAfter;
  ASSERT_TRUE(Degrees(seg, latAfter, lonAfter));
  // The comparison is exact, chunk by chunk, against the copies taken from the immediate draw.
  EXPECT_EQ(latAfter, lat);
  EXPECT_EQ(lonAfter, lon);
  // cleared before a paint: nothing is drawn then
  Send(p, "DrawGfx", 0, err);
  EXPECT_EQ(QoGxSegWaitingFills(), 1);
  Send(p, "ClearGfx", 0, err);
  EXPECT_EQ(QoGxSegWaitingFills(), 0);
  // Running the queue after the clear shows that the entry is really gone: a fill left behind
  // would bring the track back into the cleared segment.
  QoGxSegRunWaitingFills();
  EXPECT_TRUE(Lines(seg).empty());
  // a vehicle's graphics removed take their waiting track with them
  Send(p, "DrawGfx", 0, err);
  EXPECT_EQ(QoGxSegWaitingFills(), 1);
  Send(p, "RemoveGfx", 0, err);
  // A waiting fill refers to the vehicle's graphics, so it has to leave the queue together with
  // them.
  EXPECT_EQ(QoGxSegWaitingFills(), 0);
  QoGxSetSegFillsWait(0);
}

// Converted track points are kept between draws; a grown path, a moved sample or a changed
// body shape still gives exactly what a fresh conversion gives.
TEST_F(VeGfxTest, TheTrackOfAChangedPathMatchesAFreshConversion) {
  QoTVehicle* veh = Orbiting("sat", 300);
  QoTVeGfx* g = QoVeGfxOf(veh);
  QoErr err;
  const std::string p = PathOf("Satellite", "sat");
  QoTAsCentBody* cb = veh->path.ephem.cb;
  // Walks the chunks as one continuous track and compares each point with a conversion made on the
  // spot. The text names the step in a failure message.
  auto expectFresh = [&](const char* what) {
    const QoTVeEphem& eph = veh->path.ephem;
    auto lines = Lines(g->seg[QO_VE_SEG_GNDTRACK].id);
    int32_t i = 0;  // chunks share their end points
    for (size_t k = 0; k < lines.size(); ++k) {
      // From the second chunk on, the first point repeats the previous chunk's last one and is
      // skipped. With 300 samples the chunks hold 240 and 61 points, and i ends at 240 + 60 = 300.
      for (int32_t j = k ? 1 : 0; j < lines[k]->count; ++j, ++i) {
        double lla[3];
        QoAsCb1PtCartToLLA(cb, eph.positions + 3 * i, nullptr, lla, nullptr, err);
        ASSERT_DOUBLE_EQ(lines[k]->lat[j], lla[0] / kRad) << what << " point " << i;
        ASSERT_DOUBLE_EQ(lines[k]->lon[j], lla[1] / kRad) << what << " point " << i;
      }
    }
    EXPECT_EQ(i, eph.count) << what;
  };
  Send(p, "DrawGfx", 0, err);
  expectFresh("first draw");
  // Grown to 500 samples with sample 100 moved north: the kept points before it stay, the
  // moved one and all after are converted again.
  {
    const int32_t n = 500;
    auto* t = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
    auto* pos = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    auto* v = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
    for (int32_t i = 0; i < n; ++i) State(t[i] = i * 10.0, pos + 3 * i, v + 3 * i);
    // Index 3 * 100 + 2 is the z component of sample 100, so the point moves 100 km north while
    // its neighbours stay.
    pos[3 * 100 + 2] += 1.0e5;
    // The path receives new tables with a new count. The kept points from the first draw can be
    // reused only as far as the two paths agree.
    QoVePathInstallEphem(&veh->path, n, t, pos, v, err);
    ASSERT_EQ(err, 0u);
  }
  Send(p, "DrawGfx", 0, err);
  expectFresh("grown and moved");
  // One sample moved in place, the table and its count the same, as position commands do;
  // they mark the ephemeris revised.
  veh->path.ephem.positions[3 * 250 + 2] -= 2.0e5;
  // The kept points are tied to the revision, so code that changes a sample in place must call
  // this; the table's address and count do not give the change away.
  QoVeEphemRevised(&veh->path.ephem);
  Send(p, "DrawGfx", 0, err);
  expectFresh("moved in place");
  // Points added at the end under the same revision (as a streamed position is): the kept
  // points stay and the new ones are converted.
  veh->path.ephem.count -= 40;
  // Only the count was lowered. The tables still hold all 500 samples, which is why the count can
  // be raised again below without allocating anything.
  Send(p, "DrawGfx", 0, err);
  expectFresh("shortened");
  veh->path.ephem.count += 40;
  Send(p, "DrawGfx", 0, err);
  expectFresh("points added at the end");
  // While the revision stays, the kept points are not converted again: a sample changed
  // without a new revision still shows where it was.
  {
    auto lines = Lines(g->seg[QO_VE_SEG_GNDTRACK].id);
    ASSERT_FALSE(lines.empty());
    ASSERT_GT(lines[0]->count, 150);
    // The value is copied, because the next draw may replace the line it was read from. Sample 150
    // lies in the first chunk, which covers samples 0 to 239, so its index there is the same.
    const double lat = lines[0]->lat[150];
    veh->path.ephem.positions[3 * 150 + 2] += 3.0e5;
    Send(p, "DrawGfx", 0, err);
    lines = Lines(g->seg[QO_VE_SEG_GNDTRACK].id);
    ASSERT_FALSE(lines.empty());
    // This is the documented behaviour: without a new revision the old latitude is still shown,
    // although the sample has moved by 300 km.
    EXPECT_EQ(lines[0]->lat[150], lat);
    QoVeEphemRevised(&veh->path.ephem);
    Send(p, "DrawGfx", 0, err);
    expectFresh("revised after the sample moved");
    lines = Lines(g->seg[QO_VE_SEG_GNDTRACK].id);
    // After the revision mark the same point is converted again and has moved, which also shows
    // that the check above was not passing by accident.
    EXPECT_NE(lines[0]->lat[150], lat);
  }
  // A flatter body: every point is converted again.
  const double saved[3] = {cb->ShapeParams[0], cb->ShapeParams[1], cb->ShapeParams[2]};
  const int32_t had = cb->HasShapeParams;
  cb->HasShapeParams = 1;
  // The second value is the first times 1 - 0.01, so that the radii agree with the flattening. The
  // path itself is unchanged, so a cache that watched only the ephemeris would miss this.
  cb->ShapeParams[0] = 6378137.0, cb->ShapeParams[2] = 0.01, cb->ShapeParams[1] = 6378137.0 * 0.99;
  Send(p, "DrawGfx", 0, err);
  expectFresh("flatter body");
  cb->HasShapeParams = had;
  // The vehicle merely points at the body, so its shape is put back for whoever uses it next.
  std::copy(saved, saved + 3, cb->ShapeParams);
}

TEST_F(VeGfxTest, LeadAndTrailDurations) {
  // For an orbit a fraction counts from half the period each way, so a full pass gives 1.0 * 6000
  // / 2 = 3000 s. For a route it counts from the whole 6000 s, so a quarter pass gives 1500 s. A
  // given time is used as it is.
  const struct {
    int32_t type;
    double frac, time;
    QoVePathKind kind;
    double want;
  } cases[] = {
      {QO_VE_LT_FULLPASS, 1.0, 0, QO_VE_PATH_ORBIT, 3000},
      {QO_VE_LT_HALFPASS, 0.5, 0, QO_VE_PATH_ORBIT, 1500},
      {QO_VE_LT_FULLPASS, 1.0, 0, QO_VE_PATH_ROUTE, 6000},
      {QO_VE_LT_QUARTERPASS, 0.25, 0, QO_VE_PATH_ROUTE, 1500},
      {QO_VE_LT_TIME, 1.0, 777, QO_VE_PATH_ORBIT, 777},
      {QO_VE_LT_ALLDATA, 1.0, 5, QO_VE_PATH_ORBIT, 1e20},
      {QO_VE_LT_ONEPASS, 1.0, 5, QO_VE_PATH_ORBIT, 1e20},
      {QO_VE_LT_NOPASS, 1.0, 5, QO_VE_PATH_ORBIT, 0},
  };
  for (const auto& c : cases) {
    QoTVeLeadTrail lt{};
    lt.period = 6000;
    // Ground track and orbit, lead and trail get the same settings, so one expected value checks
    // four separately stored results.
    lt.GtLeadingType = lt.GtTrailingType = lt.OrbitLeadingType = lt.OrbitTrailingType = c.type;
    lt.GtLeadingFrac = lt.GtTrailingFrac = lt.OrbitLeadingFrac = lt.OrbitTrailingFrac = c.frac;
    lt.GtLeadingTime = lt.GtTrailingTime = lt.OrbitLeadingTime = lt.OrbitTrailingTime = c.time;
    QoVeLeadTrailDurations(&lt, c.kind);
    for (double d : {lt.gtDur[0], lt.gtDur[1], lt.orbitDur[0], lt.orbitDur[1]})
      EXPECT_EQ(d, c.want) << c.type;
  }
}

TEST_F(VeGfxTest, LeadAndTrailWindows) {
  QoErr err;
  QoTVePath path{};
  // The first value reaches back and the second reaches forward: at time 1000 the timed window
  // runs from 1000 - 100 to 1000 + 200. The type arguments follow the same order, trail before
  // lead.
  const double dur[2] = {100, 200};
  // Starts as null. The first call creates the interval, later calls update it, and the test frees
  // it.
  QoTUtInterval* w = nullptr;
  // AllData: everything, set once.
  EXPECT_EQ(QoVeLeadTrailWindow(&path, QO_VE_LT_ALLDATA, QO_VE_LT_ALLDATA, dur, 50, &w, err), 1);
  EXPECT_EQ(w->start, -1e20);
  EXPECT_EQ(w->stop, 1e20);
  // The return value says whether the window changed and the track has to be drawn again.
  // Everything stays everything at another time, so the answer is 0.
  EXPECT_EQ(QoVeLeadTrailWindow(&path, QO_VE_LT_ALLDATA, QO_VE_LT_ALLDATA, dur, 60, &w, err), 0);
  // Nulling the pointer after the free makes the next call start afresh and keeps it from writing
  // into released memory.
  QoMMemFree(w, err), w = nullptr;
  // NoPass: empty.
  EXPECT_EQ(QoVeLeadTrailWindow(&path, QO_VE_LT_NOPASS, QO_VE_LT_NOPASS, dur, 50, &w, err), 1);
  // An empty window is expressed by a start later than its stop, not by a null pointer.
  EXPECT_GT(w->start, w->stop);
  // Time: around t, always anew.
  EXPECT_EQ(QoVeLeadTrailWindow(&path, QO_VE_LT_TIME, QO_VE_LT_TIME, dur, 1000, &w, err), 1);
  EXPECT_EQ(w->start, 900);
  EXPECT_EQ(w->stop, 1200);
  // OnePass: the pass holding t, kept while t stays in it.
  QoTPassDefn defn{};
  path.passDefn = &defn;
  defn.passList = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  // Two adjoining passes, 0 to 6000 and 6000 to 12000.
  for (double a : {0.0, 6000.0}) {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = a, iv->stop = a + 6000;
    QoUtListAddEntry(iv, defn.passList, err);
  }
  QoMMemFree(w, err), w = nullptr;
  EXPECT_EQ(QoVeLeadTrailWindow(&path, QO_VE_LT_ONEPASS, QO_VE_LT_ONEPASS, dur, 1000, &w, err), 1);
  EXPECT_EQ(w->start, 0);
  EXPECT_EQ(w->stop, 6000);
  // 5000 lies in the same pass as 1000 before it, so nothing changes. At 7000 the next pass begins
  // to count and the answer is 1 again.
  EXPECT_EQ(QoVeLeadTrailWindow(&path, QO_VE_LT_ONEPASS, QO_VE_LT_ONEPASS, dur, 5000, &w, err), 0);
  EXPECT_EQ(QoVeLeadTrailWindow(&path, QO_VE_LT_ONEPASS, QO_VE_LT_ONEPASS, dur, 7000, &w, err), 1);
  EXPECT_EQ(w->start, 6000);
  EXPECT_EQ(w->stop, 12000);
  // OnePass trail with a timed lead.
  EXPECT_EQ(QoVeLeadTrailWindow(&path, QO_VE_LT_ONEPASS, QO_VE_LT_TIME, dur, 7000, &w, err), 1);
  EXPECT_EQ(w->start, 6000);
  // The two sides are worked out separately: the trail begins at the start of the pass, 6000, and
  // the timed lead ends at 7000 + 200.
  EXPECT_EQ(w->stop, 7200);
  // No pass there: empty.
  EXPECT_EQ(QoVeLeadTrailWindow(&path, QO_VE_LT_ONEPASS, QO_VE_LT_ONEPASS, dur, 20000, &w, err), 1);
  EXPECT_GT(w->start, w->stop);
  QoMMemFree(w, err);
  QoUtListDelete(defn.passList, err);
}

TEST_F(VeGfxTest, AMovingLeadTrailGoesToTheDynamicSegment) {
  QoTVehicle* veh = Orbiting("sat", 500);
  QoTVeGfx* g = QoVeGfxOf(veh);
  g->leadTrail.GtLeadingType = g->leadTrail.GtTrailingType = QO_VE_LT_FULLPASS;
  // A tenth of half the 6000 s period gives 300 s to either side.
  g->leadTrail.GtLeadingFrac = g->leadTrail.GtTrailingFrac = 0.1;  // 300 s each way
  // The window is laid around the animation time, so this must be set before the draw.
  QoUtAnimSetTime(2000);
  QoErr err;
  Send(PathOf("Satellite", "sat"), "DrawGfx", 0, err);
  EXPECT_EQ(Lines(g->seg[QO_VE_SEG_GNDTRACK].id).size(), 0u);
  auto lines = Lines(g->seg[QO_VE_SEG_GT_LT].id);
  ASSERT_EQ(lines.size(), 1u);
  // At 10 s per sample, 600 s from end to end give 60 steps and thus 61 points.
  EXPECT_EQ(lines[0]->count, 61);  // 1700 .. 2300
  // NoPass both ways: nothing at all.
  g->leadTrail.GtLeadingType = g->leadTrail.GtTrailingType = QO_VE_LT_NOPASS;
  Send(PathOf("Satellite", "sat"), "DrawGfx", 0, err);
  EXPECT_EQ(Lines(g->seg[QO_VE_SEG_GNDTRACK].id).size() + Lines(g->seg[QO_VE_SEG_GT_LT].id).size(),
            0u);
}

TEST_F(VeGfxTest, TheDefaultLeadTrailFollowsTheFirstVehiclesClass) {
  const struct {
    const char* cls;
    int32_t gt, orbit;
  } cases[] = {{"Satellite", QO_VE_LT_ALLDATA, QO_VE_LT_ONEPASS},
               {"Missile", QO_VE_LT_FULLPASS, QO_VE_LT_FULLPASS},
               {"Aircraft", QO_VE_LT_ALLDATA, QO_VE_LT_ALLDATA}};
  int k = 0;
  for (const auto& c : cases) {
    // The defaults come from the class of the first vehicle after a reset. Without this line the
    // Missile and the Aircraft would take over what the Satellite had set.
    QoVeGfxResetForTest();
    // The vehicles of earlier rounds still exist in the tree, so each needs a name of its own.
    const std::string name = "v" + std::to_string(k++);
    QoTVehicle* veh = Make(c.cls, name);
    QoErr err;
    Send(PathOf(c.cls, name), "InitGfx", 0, err);
    QoTVeGfx* g = QoVeGfxOf(veh);
    ASSERT_NE(g, nullptr) << c.cls;
    EXPECT_EQ(g->leadTrail.GtLeadingType, c.gt) << c.cls;
    EXPECT_EQ(g->leadTrail.OrbitTrailingType, c.orbit) << c.cls;
    EXPECT_EQ(g->leadTrail.GtLeadingTime, 2400.0);
    EXPECT_EQ(g->ShowGndTrack, 1);  // the parent's display flags
    EXPECT_EQ(g->ShowPassLabel, 1);
    EXPECT_EQ(g->ShowTurnMarkers, 1);
    EXPECT_EQ(g->ShowElsetNum, 0);
  }
}

TEST_F(VeGfxTest, APickOnTheTrackSaysTimePassAndDirection) {
  QoTVehicle* veh = Orbiting("sat", 500);
  (void)veh;
  const std::string p = PathOf("Satellite", "sat");
  double pos[3], vel[3];
  // 1234 s falls between the samples at 1230 and 1240. The vehicle has turned 74 degrees and is
  // still climbing, hence "ascending" in the message.
  State(1234.0, pos, vel);
  QoErr err;
  double lla[3];
  QoAsCb1PtCartToLLA(veh->path.ephem.cb, pos, nullptr, lla, nullptr, err);
  QoTGxPickArg pick{};
  // The position goes in as radians while the map coordinates just below are in degrees.
  pick.point.lat = lla[0], pick.point.lon = lla[1];
  // The map point two units below lies 0.1 degrees from the pick: the tolerance.
  pick.point.mapX = lla[1] / kRad, pick.point.mapY = lla[0] / kRad + 2.1;
  pick.point.button = 1;
  // The messages posted so far are dropped, so that only the answer to this pick is searched
  // below.
  pyxtest::Posts().clear();
  Send(p, "ObjectPicked", reinterpret_cast<QoWord>(&pick), err);
  ASSERT_GE(GW().log.size(), 2u);
  EXPECT_EQ(GW().log[0], "UiSetInfoMsg sat");
  EXPECT_EQ(GW().log[1], "BrowserSelect " + p);
  std::string said;
  for (const auto& post : pyxtest::Posts())
    if (post.text.find(" crosses ") != std::string::npos) said = post.text;
  double lat = 0, lon = 0;
  int pass = 0;
  // The fixed words of the format must match as well, so a result of 3 checks the vehicle's name,
  // the direction and the layout along with the three numbers.
  ASSERT_EQ(std::sscanf(said.c_str(), "sat crosses (%lf, %lf) ascending on Pass %d at ", &lat, &lon,
                        &pass),
            3)
      << said;
  EXPECT_NEAR(lat, lla[0] / kRad, 0.02);
  EXPECT_NEAR(lon, lla[1] / kRad, 0.02);
  EXPECT_EQ(pass, 1);
  EXPECT_NE(said.find(" at "), std::string::npos);
  EXPECT_EQ(said.substr(said.size() - 2), "\r\n");

  // 90 degrees away from every point of the track: nothing is said.
  pyxtest::Posts().clear();
  // (the pole of the orbit's plane)
  pick.point.lat = 60 * kRad, pick.point.lon = -90 * kRad;
  // At inclination 30 degrees the normal of the orbit plane points to 60 N, 90 W. The map point
  // gets the same offset of 2.1 as before, so only the distance to the track differs.
  pick.point.mapX = -90, pick.point.mapY = 60 + 2.1;
  Send(p, "ObjectPicked", reinterpret_cast<QoWord>(&pick), err);
  EXPECT_FALSE(pyxtest::Posted(" crosses "));
  // A right click asks for the context menu and searches nothing.
  GW().log.clear();
  pick.point = {};
  pick.point.button = 3;
  Send(p, "ObjectPicked", reinterpret_cast<QoWord>(&pick), err);
  // The first two entries are the same as for a left click, and the menu request comes third.
  ASSERT_EQ(GW().log.size(), 3u);
  EXPECT_EQ(GW().log[2], "ContextMenu ");
  EXPECT_FALSE(pyxtest::Posted(" crosses "));
}

TEST_F(VeGfxTest, BlinkingRunsOnTheEventLoopAndLeavesTheFlagAsItWas) {
  // A hand-driven clock read by the loop, so the test moves time itself and does not have to wait.
  int64_t now = 0;
  pyx::PollEventLoop loop([&now] { return now; });
  pyx::SetCurrentEventLoop(&loop);
  QoTVehicle* veh = Orbiting("sat", 50);
  QoTVeGfx* g = QoVeGfxOf(veh);
  const std::string p = PathOf("Satellite", "sat");
  QoErr err;
  // The count travels by address. A null argument, used further below, is accepted too and still
  // starts the blinking.
  const int32_t count = 2;
  Send(p, "BlinkGfx", reinterpret_cast<QoWord>(&count), err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(g->ShowGndTrack, 0);  // returned at once, the track hidden
  EXPECT_EQ(loop.TimerCount(), 1u);
  // Two blinks are four changes: hidden at once by the message, then shown, hidden and shown by
  // the timer at steps of 1000. The last change leaves the flag at 1, and the timer is gone.
  for (int32_t want : {1, 0, 1}) {
    now += 1000;
    loop.WaitAndDispatch(0);
    EXPECT_EQ(g->ShowGndTrack, want) << now;
  }
  EXPECT_EQ(loop.TimerCount(), 0u);
  // One update request for each of the four changes, counted by the start of the logged line
  // because the path follows the name.
  EXPECT_EQ(std::count_if(GW().log.begin(), GW().log.end(),
                          [](const std::string& m) { return m.rfind("UpdateGfx", 0) == 0; }),
            4);
  EXPECT_EQ(Lines(g->seg[QO_VE_SEG_GNDTRACK].id).size(), 1u);  // shown again
  // Removing the graphics mid-blink stops the timer.
  Send(p, "BlinkGfx", 0, err);
  EXPECT_EQ(loop.TimerCount(), 1u);
  Send(p, "RemoveGfx", 0, err);
  // A timer that outlived the graphics record would fire on freed data, so the removal has to
  // cancel it.
  EXPECT_EQ(loop.TimerCount(), 0u);
  // Without ephemeris: 4003.
  QoTVehicle* bare = Make("Satellite", "bare");
  (void)bare;
  Send(PathOf("Satellite", "bare"), "InitGfx", 0, err);
  Send(PathOf("Satellite", "bare"), "BlinkGfx", 0, err);
  EXPECT_EQ(err, QO_VE_ERR_NO_PASSES);
}

TEST_F(VeGfxTest, DisplayFlagsAttributesAndSavedFlags) {
  QoTVehicle* veh = Orbiting("sat", 10);
  QoTVeGfx* g = QoVeGfxOf(veh);
  const std::string p = PathOf("Satellite", "sat");
  QoErr err;
  // Font style 7 and line width 4.0 are there to show that SetAttr leaves these two members as
  // they were.
  QoTVeAttr a{11, 12, 13, 2, 5, 7, 4.0, 14};
  Send(p, "SetAttr", reinterpret_cast<QoWord>(&a), err);
  EXPECT_EQ(veh->attr.MarkerColor, 11);
  EXPECT_EQ(veh->attr.LabelColor, 14);
  EXPECT_EQ(veh->attr.FontStyle, 0);  // not copied
  EXPECT_EQ(veh->attr.LineWidth, 1.0);
  // Color answers with the ground track colour, not the marker colour, and Line with the line
  // style. Attributes gives the address of the vehicle's own record, so a change through it
  // changes the vehicle.
  EXPECT_EQ(Send(p, "Color", 0, err), 12);
  EXPECT_EQ(Send(p, "Line", 0, err), 2);
  EXPECT_EQ(Send(p, "Attributes", 0, err), reinterpret_cast<QoWord>(&veh->attr));

  g->ShowContours = 1, g->ShowOrbit = 1;
  Send(p, "SaveGfxFlags", 0, err);
  Send(p, "HideAllGfx", 0, err);
  // The flags are 0 or 1, so a sum of 0 means that all six are off.
  EXPECT_EQ(g->shown + g->ShowGndTrack + g->ShowOrbit + g->ShowContours + g->shownInAnim +
                g->inviewHighlight,
            0);
  Send(p, "SaveGfxFlags", 0, err);  // master flag off: nothing saved
  // Had the second save gone through, it would have replaced the stored flags with zeros and
  // nothing would come back on here. Skipping a save while the master flag is off protects the
  // earlier copy.
  Send(p, "RestoreGfxFlags", 0, err);
  EXPECT_EQ(g->shown, 1);
  EXPECT_EQ(g->ShowGndTrack, 1);
  EXPECT_EQ(g->ShowOrbit, 1);
  EXPECT_EQ(g->ShowContours, 1);
  EXPECT_EQ(g->shownInAnim, 1);
  Send(p, "SetShowFlag", 0, err);
  // SetShowFlag clears the master flag, the swath flag and two further ones but leaves the
  // separate ground track flag alone.
  EXPECT_EQ(g->shown + g->swathShown + g->further[0] + g->further[1], 0);
  EXPECT_EQ(g->ShowGndTrack, 1);
  // The parent's display flags apply while the record follows them.
  const int32_t words[7] = {0, 0, 0, 1, 0, 0, 0};
  Send(p, "SetDspFlgs", reinterpret_cast<QoWord>(words), err);
  EXPECT_EQ(g->ShowGndTrack + g->ShowLabel + g->ShowOrbit, 0);
  EXPECT_EQ(g->ShowElsetNum, 1);
  const int32_t on = 1;
  Send(p, "SetLabelFlag", reinterpret_cast<QoWord>(&on), err);
  EXPECT_EQ(g->ShowLabel, 1);
  // Setting a flag directly ends the inheritance. That is why the second SetDspFlgs below, whose
  // label word is 0, no longer changes the label.
  EXPECT_EQ(g->Inherit, 0);
  Send(p, "SetDspFlgs", reinterpret_cast<QoWord>(words), err);
  EXPECT_EQ(g->ShowLabel, 1);
  Send(p, "HideGfx", 0, err);
  EXPECT_EQ(g->shownInAnim, 0);
  Send(p, "ShowGfx", 0, err);
  EXPECT_EQ(g->shownInAnim, 1);
}

TEST_F(VeGfxTest, GraphicsBlocksTravelWithTheVehicleFile) {
  QoTVehicle* veh = Orbiting("sat1", 10);
  QoTVeGfx* g = QoVeGfxOf(veh);
  // The values differ from one another and from the defaults, so a member that got lost or landed
  // in the wrong place on the way through the file is noticed.
  veh->attr = QoTVeAttr{7, 8, 9, 1, 3, 2, 2.0, 10};
  veh->swath = QoTVeSwath{QO_VE_SWATH_ELEV, QO_VE_EDGESWATH, 0, 0.25, 0.1, 5000.0};
  g->ShowLabel = 0, g->ShowPassLabel = 0;
  g->leadTrail.GtLeadingType = QO_VE_LT_TIME, g->leadTrail.GtLeadingTime = 321;
  ASSERT_EQ(Save("Satellite", "sat1"), 0u);
  const std::string text = Slurp(File("sat1.sa"));
  EXPECT_LT(text.find("BEGIN Swath"), text.find("BEGIN Attributes"));
  EXPECT_LT(text.find("BEGIN Attributes"), text.find("BEGIN Graphics"));
  // The same text is written under another name, so that a second vehicle loads it and nothing can
  // be left over from the first.
  Write(File("sat2.sa"), text);
  QoTVehicle* back = Make("Satellite", "sat2");
  QoErr err;
  // The graphics record has to exist before the load, since the Graphics block is read into it.
  Send(PathOf("Satellite", "sat2"), "InitGfx", 0, err);
  ASSERT_EQ(Load("Satellite", "sat2"), 0u);
  EXPECT_EQ(back->attr.MarkerColor, 7);
  EXPECT_EQ(back->attr.GroundTrackColor, 8);
  EXPECT_EQ(back->attr.SwathColor, 9);
  EXPECT_EQ(back->attr.LabelColor, 10);
  EXPECT_EQ(back->attr.LineWidth, 2.0);
  EXPECT_EQ(back->attr.FontStyle, 2);
  EXPECT_EQ(back->swath.type, QO_VE_SWATH_ELEV);
  EXPECT_EQ(back->swath.representation, QO_VE_EDGESWATH);
  EXPECT_NEAR(back->swath.elevAngle, 0.25, 1e-12);
  EXPECT_NEAR(back->swath.distance, 5000.0, 1e-9);
  QoTVeGfx* bg = QoVeGfxOf(back);
  EXPECT_EQ(bg->ShowLabel, 0);
  EXPECT_EQ(bg->ShowPassLabel, 0);
  EXPECT_EQ(bg->ShowGndTrack, 1);
  EXPECT_EQ(bg->leadTrail.GtLeadingType, QO_VE_LT_TIME);
  EXPECT_EQ(bg->leadTrail.GtLeadingTime, 321.0);

  // The save request's no-colours flag reaches the writers.
  const std::string path = PathOf("Satellite", "sat1");
  QoTDbSaveRequest req{path.c_str(), tmp_.path().c_str(), 0, 0, 0, 0};
  req.noColors = 1;
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
  ASSERT_EQ(err, 0u);
  const std::string bare = Slurp(File("sat1.sa"));
  EXPECT_EQ(bare.find("MarkerColor"), std::string::npos);
  EXPECT_NE(bare.find("LineStyle"), std::string::npos);
  // The setting stays in the save context after the request. The ordinary save that follows must
  // therefore set it again from its own request, and the colours come back.
  EXPECT_EQ(QoVeSaveContext().noColors, 1);
  ASSERT_EQ(Save("Satellite", "sat1"), 0u);
  EXPECT_NE(Slurp(File("sat1.sa")).find("MarkerColor"), std::string::npos);
}

TEST_F(VeGfxTest, SwathEdgesOnASphereAgreeWithTheClosedForms) {
  QoTVehicle* veh = Orbiting("sat", 50);
  QoTVeGfx* g = QoVeGfxOf(veh);
  QoErr err;
  // A sphere of 6300 km gives the round ratio 0.9 to the orbit radius and makes the closed
  // formulas exact. On an ellipsoid they would only be approximations.
  const double R = 6.3e6;
  QoTAsCentBody* ball = QoAsSphereCreateBody("Ball", nullptr, 3.986e14, R, err);
  ASSERT_NE(ball, nullptr);
  // The vehicle's own body is remembered so that it can be put back before the sphere is freed at
  // the end.
  QoTAsCentBody* earth = veh->path.ephem.cb;
  veh->path.ephem.cb = ball;
  // Angle at the body's centre between the point below the vehicle and the swath edge, for
  // elevation eps. With eps = 10 degrees: 0.9 * cos 10 is 0.886, its arc cosine 27.6 degrees, and
  // minus 10 that leaves 17.6 degrees.
  auto central = [&](double eps) { return std::acos(R * std::cos(eps) / kR) - eps; };
  // In the triangle of centre, vehicle and edge the half angle, the elevation and the central
  // angle add up to 90 degrees. For 40 degrees the elevation comes to 44.4, which leaves 5.6
  // degrees.
  const double eta = 40 * kRad;
  const struct {
    int32_t type;
    double value, angle;
  } cases[] = {
      {QO_VE_SWATH_ELEV, 10 * kRad, central(10 * kRad)},
      {QO_VE_SWATH_ELEV, 60 * kRad, central(60 * kRad)},
      {QO_VE_SWATH_HALFANGLE, eta, M_PI / 2 - eta - std::acos(kR * std::sin(eta) / R)},
      {QO_VE_SWATH_DISTANCE, 800e3, 800e3 / R},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // All three values are zeroed and the conditional below then assigns only the one that belongs
    // to the type, so a draw that used the wrong member would work with 0.
    veh->swath = QoTVeSwath{c.type, QO_VE_EDGESWATH, 0, 0, 0, 0};
    (c.type == QO_VE_SWATH_ELEV        ? veh->swath.elevAngle
     : c.type == QO_VE_SWATH_HALFANGLE ? veh->swath.halfAngle
                                       : veh->swath.distance) = c.value;
    QoVeSwathDraw(veh, err);
    auto lines = Lines(g->seg[QO_VE_SEG_SWATH].id);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(veh->swath.pointCount, 50);
    for (const QoTGxMapLineRec* l : lines) {
      ASSERT_EQ(l->count, 50);
      for (int32_t i = 0; i < 50; i += 7) {
        const double* p = veh->path.ephem.positions + 3 * i;
        const double la = l->lat[i] * kRad, lo = l->lon[i] * kRad;
        // On a sphere the geodetic latitude is also the geocentric one, so latitude and longitude
        // give the direction from the centre directly.
        const double u[3] = {std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo),
                             std::sin(la)};
        // The dot product of the unit vector with the position, divided by the orbit radius, is
        // the cosine of the central angle.
        const double c0 = (u[0] * p[0] + u[1] * p[1] + u[2] * p[2]) / kR;
        EXPECT_NEAR(std::acos(c0), c.angle, 1e-6) << i;
      }
    }
  }
  // FilledSwath: a cross line of three points at every point, then the two edges.
  veh->swath.representation = QO_VE_FILLEDSWATH;
  QoVeSwathDraw(veh, err);
  auto lines = Lines(g->seg[QO_VE_SEG_SWATH].id);
  // Fifty cross lines, one for each sample, followed by the two edges.
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0]->count, 3);
  EXPECT_EQ(lines[50]->count, 50);
  EXPECT_EQ(lines[51]->count, 50);
  // A display interval from before the first sample starts at it; its stop between two
  // samples is interpolated; one from the last sample on draws nothing.
  veh->swath.representation = QO_VE_EDGESWATH;
  veh->path.ephem.displayIntervals =
      QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  // The first interval keeps the samples 0 to 90 and ends on the interpolated 95, eleven points in
  // all. The second begins on the last sample, 490, and has nothing left to join it to.
  for (const auto& ab : {std::array<double, 2>{-100, 95}, std::array<double, 2>{490, 600}}) {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = ab[0], iv->stop = ab[1];
    QoUtListAddEntry(iv, veh->path.ephem.displayIntervals, err);
  }
  QoVeSwathDraw(veh, err);
  lines = Lines(g->seg[QO_VE_SEG_SWATH].id);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->count, 11);  // 0 .. 90 and 95
  // NoSwath, the swath flag off and a long-term path keep the segment empty.
  const std::function<void()> offs[] = {[&] { veh->swath.representation = QO_VE_NOSWATH; },
                                        [&] { g->swathShown = 0; },
                                        [&] { veh->path.kind = QO_VE_PATH_LONGTERM; }};
  for (const auto& off : offs) {
    // Each round first makes the swath drawable again and checks its two edges, so the empty
    // segment afterwards is due to the one thing switched off.
    veh->swath.representation = QO_VE_EDGESWATH, g->swathShown = 1,
    veh->path.kind = QO_VE_PATH_ORBIT;
    QoVeSwathDraw(veh, err);
    ASSERT_EQ(Lines(g->seg[QO_VE_SEG_SWATH].id).size(), 2u);
    off();
    QoVeSwathDraw(veh, err);
    EXPECT_EQ(Lines(g->seg[QO_VE_SEG_SWATH].id).size(), 0u);
    EXPECT_EQ(g->seg[QO_VE_SEG_SWATH].drawn, 0);
  }
  // Must come before the free below, otherwise the vehicle would keep a pointer to a released
  // body.
  veh->path.ephem.cb = earth;
  QoVeDrawSwath(ball, nullptr, nullptr, 3, 0.1, 1, 1, err);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
  QoAsCbFree(ball, err);
}

// ---- the animation step

QoTVeGfxSeg* Seg(QoTVehicle* veh, int32_t i) { return &QoVeGfxOf(veh)->seg[i]; }

TEST_F(VeGfxTest, TheElementSetLabelNumbersTheSetInUse) {
  QoTVehicle* veh = Orbiting("sat", 10);
  QoErr err;
  veh->path.propName = QoDbNewText("MSGP4", err);
  // The list appends, so the sets keep their file order and the numbers follow from it. It frees
  // its entries through the given function, which is why they are created with new here and not
  // deleted.
  veh->path.elemSets = QoUtListCreate(QoVeMsgp4ElemFree, nullptr, QO_LIST_APPEND, err);
  const char* spans[][2] = {{"1 Jul 2007 12:00:00.000", "2 Jul 2007 12:00:00.000"},
                            {"2 Jul 2007 12:00:00.000", "3 Jul 2007 12:00:00.000"}};
  for (const auto& sp : spans) {
    auto* set = new QoTMsgp4Elem();
    set->startTime = sp[0], set->stopTime = sp[1];
    QoUtListAddEntry(set, veh->path.elemSets, err);
  }
  const std::string p = PathOf("Satellite", "sat");
  // Taking time 0 as the start of the first span, 1000 lies in the first day and 90000 in the
  // second, which runs from 86400 to 172800. A time after the last span uses the last set, a time
  // before the first span the first.
  const struct {
    double t;
    int32_t n;
  } cases[] = {{1000, 1}, {90000, 2}, {200000, 2}, {-5000, 1}};
  for (const auto& c : cases) EXPECT_EQ(QoVeElsetNumber(veh, c.t), c.n) << c.t;
  EXPECT_EQ(QoVeAnimLabel(p.c_str(), veh, 90000), "sat");
  QoVeGfxOf(veh)->ShowElsetNum = 1;
  EXPECT_EQ(QoVeAnimLabel(p.c_str(), veh, 90000), "sat-2");
  EXPECT_EQ(QoVeAnimLabel(p.c_str(), veh, 200000), "sat-2");
  // A skipped set keeps its place in the numbering.
  static_cast<QoTMsgp4Elem*>(QoUtListGetNthEntry(1, veh->path.elemSets, err))->switchMethod = 4;
  EXPECT_EQ(QoVeElsetNumber(veh, 1000), 2);
}

// Adds a satellite with 500 samples, its label switched on and a map window, and a helper that
// runs one animation step.
class AnimTest : public VeGfxTest {
 protected:
  void SetUp() override {
    VeGfxTest::SetUp();
    veh_ = Orbiting("sat", 500);
    g_ = QoVeGfxOf(veh_);
    g_->ShowLabel = 1;
    // Marker and label are drawn only into a map window; the test with this set to 0 shows what
    // still happens without one.
    QoGxCurrentWindow()->mapWindow = 1;
  }
  void TearDown() override {
    // The environment belongs to the whole process, so the variable is removed even if a test
    // stopped before clearing it.
    unsetenv("PYX_DISPLAY_TLE_SET");
    VeGfxTest::TearDown();
  }
  // Runs one step at time t. A kind of 0 stands for a flat map; the tests pass 1 and 2 for globe
  // views, which bring their own markers, labels and orbit lines.
  QoErr Cycle(double t, int32_t kind = 0) {
    QoTAnimCycleData rec{};
    rec.time = t;
    rec.projKind = kind;
    QoErr err = 0;
    Send(p_, "AnimCycle", reinterpret_cast<QoWord>(&rec), err);
    return err;
  }
  std::vector<std::string> Labels(int32_t seg) {
    std::vector<std::string> out;
    for (const QoTGxMapTextRec* r : pyxtest::SegmentRecords<QoTGxMapTextRec>(seg, QO_GX_GMRE))
      out.push_back(r->text);
    return out;
  }
  QoTVehicle* veh_ = nullptr;
  QoTVeGfx* g_ = nullptr;
  const std::string p_ = PathOf("Satellite", "sat");
};

TEST_F(AnimTest, TheMarkerAndLabelFollowTheTimeAndTheLastDataIsKept) {
  EXPECT_EQ(Cycle(1234.5), 0u);
  const int32_t marker = Seg(veh_, QO_VE_SEG_MARKER)->id;
  EXPECT_EQ(Count(marker, QO_GX_GMMK), 1);
  EXPECT_EQ(Labels(marker), std::vector<std::string>{"sat"});
  double pos[3], vel[3];
  State(1234.5, pos, vel);
  EXPECT_EQ(g_->last.time, 1234.5);
  // The time lies between two samples, so the position is interpolated and only needs to come
  // within a metre of the circle.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(g_->last.pos[k], pos[k], 1.0);
  // with nothing below the vehicle the attitude is worked out when the last data is asked for:
  // the attitude at the cycle's time and state
  QoTVeAnimData out{};
  QoErr err;
  Send(p_, "LastAnimData", reinterpret_cast<QoWord>(&out), err);
  EXPECT_EQ(out.time, 1234.5);
  QoTAsQuat q{0, 0, 0, 1};
  // Recomputes the attitude from the same time and state. The comparison below is exact because
  // the last data must come from this very function and not from an approximation.
  QoVeAttitudeAt(veh_, 1234.5, g_->last.pos, g_->last.vel, &q, err);
  const double* a = out.att;
  EXPECT_NEAR(a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3], 1.0, 1e-9);
  EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{q.q1, q.q2, q.q3, q.q4}));
  // Globe views: a globe marker and label; the label takes the element-set number only
  // when the environment asks for it.
  veh_->path.propName = QoDbNewText("MSGP4", err);
  g_->ShowElsetNum = 1, g_->ShowOrbit = 1;
  Cycle(100, 2);
  EXPECT_EQ(Labels(marker), (std::vector<std::string>{"sat-1", "sat"}));
  // The variable is evaluated at each step and not just once at start: setting it changes the
  // second label in the next cycle, and removing it changes the label back.
  setenv("PYX_DISPLAY_TLE_SET", "1", 1);
  Cycle(100, 2);
  EXPECT_EQ(Labels(marker), (std::vector<std::string>{"sat-1", "sat-1"}));
  unsetenv("PYX_DISPLAY_TLE_SET");
  Cycle(100, 2);
  EXPECT_EQ(Labels(marker)[1], "sat");
  QoMMemFree(veh_->path.propName, err);
  veh_->path.propName = nullptr;
}

// Label notes come as a new text at every step: a second label, its text not kept.
namespace {
QoWord NotesNow(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Returns newly allocated text on each call, which passes the ownership to the caller. The
  // animation step has to free it after drawing.
  return reinterpret_cast<QoWord>(QoDbNewText(" \n note", err));
}
}  // namespace

TEST_F(AnimTest, LabelNotesAreASecondLabelAndEachStepsTextIsFreed) {
  static const QoTMethod kNotes[] = {{"RetrieveLblNotes", NotesNow, 0}};
  QoErr err = 0;
  QoUtAddClassMethods("Satellite", kNotes, 1, err);
  ASSERT_EQ(err, 0u);
  for (double t : {100.0, 160.0, 220.0}) EXPECT_EQ(Cycle(t), 0u);  // the leak check counts them
  EXPECT_EQ(Labels(Seg(veh_, QO_VE_SEG_MARKER)->id), (std::vector<std::string>{"sat", " \n note"}));
}

TEST_F(AnimTest, WithNoMapWindowTheDataIsStillKeptAndContoursDrawn) {
  QoGxCurrentWindow()->mapWindow = 0;
  QoErr err;
  auto* lv = QoMMemNew<QoTVeContourLevel>(err);
  *lv = QoTVeContourLevel{10 * kRad, 4, 0, 1.0, 1, nullptr};
  // The list was created along with the graphics record, so the level only has to be added.
  QoUtListAddEntry(lv, g_->contours, err);
  g_->ShowContours = 1;
  Cycle(600);
  EXPECT_EQ(Count(Seg(veh_, QO_VE_SEG_MARKER)->id, QO_GX_GMMK), 0);
  // The state is stored before the question of a map window matters, so LastAnimData works in
  // windows without a map.
  EXPECT_EQ(g_->last.time, 600.0);
  ASSERT_NE(lv->ring, nullptr);
  // The ring closes on its first point and lies at 10 degrees of elevation.
  EXPECT_EQ(std::memcmp(lv->ring, lv->ring + 180, 3 * sizeof(double)), 0);
  auto lines = Lines(Seg(veh_, QO_VE_SEG_CONTOURS)->id);
  ASSERT_EQ(lines.size(), 1u);
  // Sixty points around the ring and the first one repeated. The ring holds three coordinates a
  // point, so the closing one starts at index 180.
  EXPECT_EQ(lines[0]->count, 61);
  EXPECT_EQ(Labels(Seg(veh_, QO_VE_SEG_CONTOURS)->id), std::vector<std::string>{"10.000"});
  double pos[3], vel[3];
  State(600, pos, vel);
  for (int i = 0; i < 60; i += 13) {
    const double* q = lv->ring + 3 * i;
    const double d[3] = {pos[0] - q[0], pos[1] - q[1], pos[2] - q[2]};
    // The sine of the elevation is the cosine between the line from the ring point to the vehicle
    // and the upward direction there, which is taken from the centre through the point.
    const double up = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / std::hypot(d[0], d[1], d[2]) /
                      std::hypot(q[0], q[1], q[2]);
    EXPECT_NEAR(std::asin(up) / kRad, 10.0, 0.3) << i;  // geocentric up on the ellipsoid
  }
}

TEST_F(AnimTest, OnePassLeadTrailStaysWhileTheTimeIsInThePassAndTheOrbitMovesInGlobes) {
  QoErr err;
  veh_->path.passDefn = QoMMemNew<QoTPassDefn>(err);
  veh_->path.passDefn->passList =
      QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  // Two passes, 0 to 2500 and 2500 to 5000. The second reaches beyond the ephemeris, whose last
  // sample is at 4990.
  for (double a : {0.0, 2500.0}) {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = a, iv->stop = a + 2500;
    QoUtListAddEntry(iv, veh_->path.passDefn->passList, err);
  }
  QoTVeLeadTrail& lt = g_->leadTrail;
  lt.GtLeadingType = lt.GtTrailingType = QO_VE_LT_ONEPASS;
  const int32_t seg = Seg(veh_, QO_VE_SEG_GT_LT)->id;
  Cycle(100);
  auto lines = Lines(seg);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->count, 251);  // 0 .. 2500
  const QoTGxMapLineRec* first = lines[0];
  // Copied as a value, because the record it comes from may be gone once the next pass is drawn.
  const double firstLon = first->lon[0];
  Cycle(2000);
  lines = Lines(seg);
  ASSERT_EQ(lines.size(), 1u);
  // Comparing the pointer, not the contents, proves that the segment was left untouched: a redraw
  // with equal points would pass a comparison of values.
  EXPECT_EQ(lines[0], first);  // not drawn again
  Cycle(2600);
  lines = Lines(seg);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0]->lon[0], firstLon);  // the next pass, 2500 .. 4990
  // The second pass is cut off by the end of the data, so 2500 to 4990 gives 250 points where the
  // full first pass gave 251.
  EXPECT_EQ(lines[0]->count, 250);
  // The orbit lead/trail needs a globe view; an orbit path's is drawn in the inertial frame,
  // each point carried there at its own time.
  g_->ShowOrbit = 1;
  Cycle(2700, 0);
  EXPECT_TRUE(OrbitLines(Seg(veh_, QO_VE_SEG_ORBIT_LT)->id).empty());
  Cycle(2800, 1);
  auto orbits = OrbitLines(Seg(veh_, QO_VE_SEG_ORBIT_LT)->id);
  ASSERT_EQ(orbits.size(), 1u);
  EXPECT_EQ(Lines(Seg(veh_, QO_VE_SEG_ORBIT_LT)->id).size(), 0u);
  const QoTGxOrbitLineRec* o = orbits[0];
  EXPECT_EQ(o->frame, 3);
  EXPECT_EQ(o->inertial, 1);
  ASSERT_EQ(o->count, 250);  // the pass 2500 .. 4990
  // Each point is checked at the start, in the middle and at the end with its own time. Converting
  // the whole line at the animation time would match in one place at most.
  for (int32_t i : {0, 100, 249}) {
    double p[3], v[3], want[3];
    State(o->times[i], p, v);
    QoAsCbFixedToInertial1Pt(veh_->path.ephem.cb, p, nullptr, o->times[i], want, nullptr, err);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(o->points[3 * i + k], want[k], 1e-3) << i;
  }
  // The points turn with the body: a quarter of a day later the same fixed point stands
  // about 90 degrees further east in the inertial frame.
  double p0[3], v[3], q0[3], q1[3];
  State(0, p0, v);
  QoAsCbFixedToInertial1Pt(veh_->path.ephem.cb, p0, nullptr, 0.0, q0, nullptr, err);
  QoAsCbFixedToInertial1Pt(veh_->path.ephem.cb, p0, nullptr, 86164.0905 / 4, q1, nullptr, err);
  // A quarter of the sidereal day of 86164.0905 s turns the body by 90 degrees. The remainder
  // brings the difference into the range from -180 to 180 degrees, so a jump of the arc tangent
  // does no harm.
  EXPECT_NEAR(std::remainder(std::atan2(q1[1], q1[0]) - std::atan2(q0[1], q0[0]), 2 * M_PI),
              M_PI / 2, 1e-3);
}

TEST_F(AnimTest, AnotherCentralBodyOrAHiddenObjectDrawsNoMarker) {
  QoErr err;
  QoTAsCentBody* ball = QoAsSphereCreateBody("Ball", nullptr, 3.986e14, 6.3e6, err);
  QoTAsCentBody* earth = veh_->path.ephem.cb;
  veh_->path.ephem.cb = ball;
  g_->gtOn = 0;
  Cycle(300);
  EXPECT_EQ(Count(Seg(veh_, QO_VE_SEG_MARKER)->id, QO_GX_GMMK), 0);
  // The kept data is still in its initial state, since a step for another central body ends before
  // anything is stored.
  EXPECT_EQ(g_->last.time, 0.0);  // nothing kept
  veh_->path.ephem.cb = earth;
  QoAsCbFree(ball, err);
  // Hidden by its display command: no marker; with the ground track on, only the lead/trail.
  g_->displayList = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  // The display list allows 1000 to 2000, so the step at 500 finds the object hidden and the one
  // at 1500 finds it shown.
  iv->start = 1000, iv->stop = 2000;
  QoUtListAddEntry(iv, g_->displayList, err);
  g_->dspCmd = 0, g_->gtDspCmd = 1, g_->gtOn = 1;
  g_->leadTrail.GtLeadingType = g_->leadTrail.GtTrailingType = QO_VE_LT_TIME;
  // The lead and trail types were just changed, and it is the draw that turns them into the
  // durations used by the animation step.
  Send(p_, "DrawGfx", 0, err);  // the durations
  Cycle(500);
  EXPECT_EQ(g_->shownInAnim, 0);
  EXPECT_EQ(Count(Seg(veh_, QO_VE_SEG_MARKER)->id, QO_GX_GMMK), 0);
  // The marker is hidden, but the ground track has a command of its own and is still on, so its
  // lead and trail are drawn all the same.
  EXPECT_EQ(Lines(Seg(veh_, QO_VE_SEG_GT_LT)->id).size(), 1u);
  Cycle(1500);
  EXPECT_EQ(g_->shownInAnim, 1);
  EXPECT_EQ(Count(Seg(veh_, QO_VE_SEG_MARKER)->id, QO_GX_GMMK), 1);
  // The ground-track display command follows the list too.
  g_->gtDspCmd = 3;
  Cycle(2500);
  // At 2500 the time is outside the list again. Now the ground track follows it too and its flags
  // go to 0, then back at 1500.
  EXPECT_EQ(g_->gtOn, 0);
  EXPECT_EQ(g_->ShowGndTrack, 0);
  Cycle(1500);
  EXPECT_EQ(g_->gtOn, 1);
}

TEST_F(AnimTest, HorizonAndBoresight) {
  QoErr err;
  const double t = 700;
  Send(p_, "ProjectHorizon", reinterpret_cast<QoWord>(&t), err);
  auto lines = Lines(Seg(veh_, QO_VE_SEG_HORIZON)->id);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->count, 61);
  // The 61 points are a ring of 60 with the first repeated, so the ends agree exactly.
  EXPECT_EQ(lines[0]->lat[0], lines[0]->lat[60]);
  const double point[3] = {6.4e6, 0, 0};
  Send(p_, "ProjectBoresight", reinterpret_cast<QoWord>(point), err);
  // One boresight is drawn as two map markers, and RemoveBoresight has to take both away.
  EXPECT_EQ(Count(Seg(veh_, QO_VE_SEG_BORESIGHT)->id, QO_GX_GMMK), 2);
  Send(p_, "RemoveBoresight", 0, err);
  Send(p_, "RemoveHorizon", 0, err);
  EXPECT_EQ(Count(Seg(veh_, QO_VE_SEG_BORESIGHT)->id, QO_GX_GMMK), 0);
  EXPECT_EQ(Lines(Seg(veh_, QO_VE_SEG_HORIZON)->id).size(), 0u);
}

// ---- lighting

class LightTest : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    SunWithoutMoon();
  }
  void TearDown() override {
    QoAsEclipseForgetSun();
    AnimTest::TearDown();
  }
};

TEST_F(LightTest, LightingPiecesAndShadowBoundaryRings) {
  // In segment[i][0] is the segment's number and in segment[i][1] whether it is drawn. The indices
  // 0 to 2 are penumbra, sunlight and umbra along the track, 3 and 4 the two boundary rings.
  QoTVeEclipse* ec = veh_->eclipse;
  EXPECT_EQ(ec->SunlightLineWidth, 3.0);  // the drawing defaults
  EXPECT_EQ(ec->SunlightColor, veh_->attr.GroundTrackColor);
  ec->Sunlight = 1, ec->Umbra = 1;
  QoErr err;
  Send(p_, "DrawGfx", 0, err);
  const size_t sun = Lines(ec->segment[1][0]).size(), umbra = Lines(ec->segment[2][0]).size();
  EXPECT_GE(sun, 1u);
  EXPECT_EQ(Lines(ec->segment[0][0]).size(), 0u);  // penumbra not shown
  EXPECT_EQ(ec->segment[1][1], 1);
  // Sunlight and umbra pieces together never hold more points than the track and a few ends.
  int32_t points = 0;
  for (int i : {1, 2})
    for (auto* l : Lines(ec->segment[i][0])) points += l->count;
  // Cutting the track into pieces may add interpolated ends, allowed for here with four points a
  // piece. More than that would mean that stretches of the track are drawn twice.
  EXPECT_LE(points, 500 + 4 * static_cast<int32_t>(sun + umbra));
  // The penumbra is not shown and its points are missing, so the count may fall below 500, but not
  // by much.
  EXPECT_GE(points, 400);
  // The boundary rings follow the animation.
  ec->SunlightPenumbraLine = 1, ec->PenumbraUmbraLine = 1;
  // The static draw above does not make the rings. They depend on the time and are made by the
  // animation step.
  Cycle(1000);
  for (int i : {3, 4}) {
    auto lines = Lines(ec->segment[i][0]);
    ASSERT_EQ(lines.size(), 1u) << i;
    EXPECT_EQ(lines[0]->count, 361);
    EXPECT_EQ(ec->segment[i][1], 1);
  }
  Send(p_, "ClearGfx", 0, err);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Lines(ec->segment[i][0]).size(), 0u) << i;
}

// ---- event lines

TEST_F(AnimTest, EventLinesBesideTheTrack) {
  QoErr err;
  // The text gives the identifier 7, the start 100 and the stop 400 in seconds, and the offset of
  // 50000 m from the track, followed by the drawing values.
  EXPECT_TRUE(QoVeEventCreate(p_.c_str(), veh_, "CREATE 7 100 400 50000 5 2.0 1", err));
  // Refused: short, identifier 0, start not before stop, offset not above 0.
  for (const char* bad : {"CREATE 8 100 400 50000 5 2.0", "CREATE 0 100 400 50000 5 2.0 1",
                          "CREATE 9 400 400 50000 5 2.0 1", "CREATE 9 100 400 0 5 2.0 1"})
    EXPECT_FALSE(QoVeEventCreate(p_.c_str(), veh_, bad, err)) << bad;
  EXPECT_TRUE(QoVeEventCreate(p_.c_str(), veh_, "CREATE 8 100 200 1000 6 1.0 0", err));
  // This one lies wholly after the last sample. It is accepted and listed, but its segment stays
  // empty.
  EXPECT_TRUE(QoVeEventCreate(p_.c_str(), veh_, "CREATE 9 10000 20000 1000 6 1.0 0", err));
  ASSERT_EQ(QoUtListNumEntries(veh_->events, err), 3);
  // The list holds time intervals, sorted by start, and the event itself hangs on the interval's
  // extra pointer.
  auto ev = [&](int k) {
    return static_cast<QoTVeEvent*>(
        static_cast<QoTUtInterval*>(QoUtListGetNthEntry(k, veh_->events, err))->extra);
  };
  EXPECT_EQ(ev(1)->identifier, 7);  // equal starts keep their order
  EXPECT_EQ(ev(2)->identifier, 8);
  QoTGxSegment* s = QoGxSegFind(QoGxCurrentWindow(), ev(1)->segment);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->parent, QoGxSegFind(QoGxCurrentWindow(), Seg(veh_, QO_VE_SEG_EVENTS)->id));
  auto lines = Lines(ev(1)->segment);
  ASSERT_EQ(lines.size(), 1u);
  // The samples from 100 to 400 s in steps of 10 s make 31 points.
  ASSERT_EQ(lines[0]->count, 31);
  ASSERT_NE(lines[0]->fixed, nullptr);
  // 50 km to the right of the sub-vehicle point.
  for (int i = 0; i < 31; i += 10) {
    double p[3], v[3];
    State(100 + 10 * i, p, v);
    const double* q = lines[0]->fixed + 3 * i;
    // The angle at the centre between the vehicle and the event point, multiplied by that point's
    // distance from the centre, gives the distance along the ground.
    const double c = (p[0] * q[0] + p[1] * q[1] + p[2] * q[2]) / kR / std::hypot(q[0], q[1], q[2]);
    // (seen from the centre: the ellipsoid's normals make it differ by a few hundred metres)
    EXPECT_NEAR(std::acos(c) * std::hypot(q[0], q[1], q[2]), 50000, 1000) << i;
    // The cross product of position and velocity points to the left of the motion, so a negative
    // product with q means that the point lies on the right.
    const double side = (p[1] * v[2] - p[2] * v[1]) * q[0] + (p[2] * v[0] - p[0] * v[2]) * q[1] +
                        (p[0] * v[1] - p[1] * v[0]) * q[2];
    EXPECT_LT(side, 0) << i;  // right of the motion
  }
  EXPECT_EQ(Lines(ev(3)->segment).size(), 0u);  // outside the ephemeris
  // The pick names the event by its own identifier.
  pyxtest::Posts().clear();
  // A pick hands over the interval and not the event. The path may be null, since the text comes
  // from the interval alone.
  QoVeEventPicked(nullptr, reinterpret_cast<QoWord>(QoUtListGetNthEntry(1, veh_->events, err)));
  ASSERT_FALSE(pyxtest::Posts().empty());
  const std::string said = pyxtest::Posts().back().text;
  EXPECT_EQ(said.rfind("Event 0x00000007 - Start = ", 0), 0u) << said;
  EXPECT_NE(said.find(", Stop = "), std::string::npos);
  EXPECT_EQ(said.substr(said.size() - 2), "\r\n");
  // DESTROYALL, then a redraw: no event line is left.
  const int32_t gone = ev(1)->segment;
  QoVeEventDestroyAll(veh_);
  Send(p_, "DrawGfx", 0, err);
  EXPECT_EQ(QoUtListNumEntries(veh_->events, err), 0);
  EXPECT_EQ(QoGxSegFind(QoGxCurrentWindow(), gone), nullptr);
}

// ---- pass labels

TEST_F(VeGfxTest, PassNumbersStandJustWestOfEachPassStart) {
  // 1500 samples cover 14990 s, about two and a half turns, which is enough for at least two
  // passes with a number.
  QoTVehicle* veh = Orbiting("sat", 1500);
  QoErr err;
  // The definition has to be set up first, since the calculation below fills the pass list that
  // belongs to it.
  QoVePassDefnInit(&veh->path, err);
  QoVePathCalcPasses(&veh->path, err);
  ASSERT_NE(veh->path.passDefn, nullptr);
  QoTList* passes = veh->path.passDefn->passList;
  ASSERT_NE(passes, nullptr);
  Send(PathOf("Satellite", "sat"), "DrawGfx", 0, err);
  std::vector<const QoTGxMapTextRec*> labels;
  QoTGxSegment* s = QoGxSegFind(QoGxCurrentWindow(), QoVeGfxOf(veh)->seg[QO_VE_SEG_PASSLABELS].id);
  ASSERT_NE(s, nullptr);
  for (QoTGxElement* e = s->elements ? s->elements->first : nullptr; e; e = e->next)
    if (e->type == QO_GX_GMRE) labels.push_back(static_cast<const QoTGxMapTextRec*>(e->data));
  std::vector<std::pair<std::string, double>> want;
  for (int32_t k = 1; k <= QoUtListNumEntries(passes, err); ++k) {
    auto* iv = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(k, passes, err));
    auto* pass = static_cast<const QoTAsPass*>(iv->extra);
    // Passes without a positive number or without a start point get no label, so they are left out
    // of the expected list as well.
    if (!pass || pass->passNumber <= 0 || !pass->start) continue;
    double lla[3];
    QoAsCb1PtCartToLLA(veh->path.ephem.cb, pass->start->fixedPos, nullptr, lla, nullptr, err);
    // The label stands 0.005 degrees west of the pass start, which keeps it off the track line
    // itself.
    want.emplace_back(std::to_string(pass->passNumber), lla[1] / kRad - 0.005);
  }
  ASSERT_GE(want.size(), 2u);
  ASSERT_EQ(labels.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(labels[i]->text, want[i].first);
    EXPECT_NEAR(labels[i]->lon, want[i].second, 1e-7) << i;
  }
  // Without ShowPassLabel the segment stays empty.
  QoVeGfxOf(veh)->ShowPassLabel = 0;
  Send(PathOf("Satellite", "sat"), "DrawGfx", 0, err);
  EXPECT_EQ(Count(QoVeGfxOf(veh)->seg[QO_VE_SEG_PASSLABELS].id, QO_GX_GMRE), 0);
}

// ---- the marker of a waypoint, the in-view graphics, route turn markers

TEST_F(VeGfxTest, AWaypointMarkerReplacesWhatTheMarkerSegmentHeld) {
  QoTVehicle* veh = Make("Aircraft", "ac");
  QoErr err;
  const std::string p = PathOf("Aircraft", "ac");
  Send(p, "InitGfx", 0, err);
  ASSERT_NE(veh->path.ephem.cb, nullptr);
  veh->attr.MarkerColor = 6, veh->attr.MarkerStyle = 2;
  const int32_t marker = QoVeGfxOf(veh)->seg[QO_VE_SEG_MARKER].id;
  // The segment gets some other content first, so the element count below proves that the marker
  // replaces what was there and is not added to it.
  QoGxSegOpen(marker);
  QoGxAddText(0, 0, "old");
  QoGxSegClose(marker);
  const double pos[3] = {0, 6.4e6, 0};  // above 0 N 90 E
  for (const int32_t kind : {0, 1}) {
    QoGxMapSystemGet()->projKind = kind;
    ExecFirst(p.c_str(), QO_LOCAL, "WaypointMarker", reinterpret_cast<QoWord>(pos), err);
    ASSERT_EQ(err, 0u);
    const auto els = Elements(marker);
    // A colour and one marker. The second round still finds two, so the marker of the first round
    // has been replaced as well.
    ASSERT_EQ(els.size(), 2u) << kind;
    EXPECT_EQ(static_cast<QoTGxIntRec*>(els[0]->data)->value, 6);
    ASSERT_EQ(els[1]->type, QO_GX_GMMK);
    auto* m = static_cast<QoTGxMapMarkerRec*>(els[1]->data);
    EXPECT_EQ(m->style, 2);
    // flat views take the latitude and longitude, globe views the position
    EXPECT_EQ(m->hasLatLon, kind == 0 ? 1 : 0) << kind;
    EXPECT_EQ(m->hasPos, kind == 1 ? 1 : 0) << kind;
    if (kind == 0) {
      EXPECT_NEAR(m->lon, 90.0, 1e-9);
    } else {
      EXPECT_EQ(m->pos[1], 6.4e6);
    }
  }
  // The projection kind belongs to the shared map system and not to this test, so it goes back to
  // the flat view.
  QoGxMapSystemGet()->projKind = 0;
  // Aircraft, ground vehicles and ships answer it; the other classes do not.
  const struct {
    const QoTMethod* (*table)(int32_t*);
    bool has;
  } classes[] = {{QoVeAircraftMethods, true},      {QoVeShipMethods, true},
                 {QoVeGroundVehicleMethods, true}, {QoVeSatelliteMethods, false},
                 {QoVeMissileMethods, false},      {QoVeLaunchVehicleMethods, false}};
  // Searches the class tables themselves and sends nothing, so the classes need no vehicles of
  // their own.
  for (const auto& c : classes) {
    int32_t n = 0;
    const QoTMethod* m = c.table(&n);
    bool found = false;
    for (int32_t i = 0; i < n; ++i) found |= std::string(m[i].name) == "WaypointMarker";
    EXPECT_EQ(found, c.has);
  }
}

TEST_F(VeGfxTest, InViewGraphicsHighlightTheEndAndDrawTheTrackIntoTheOpenSegment) {
  QoTVehicle* veh = Orbiting("sat", 500);
  QoTVeGfx* g = QoVeGfxOf(veh);
  const std::string p = PathOf("Satellite", "sat");
  QoErr err;
  int32_t n = 0;
  const QoTMethod* table = QoVeAccessStateMethods(&n);
  QoUtAddClassMethods("Satellite", table, n, err);
  veh->attr.MarkerStyle = 7;
  const int32_t seg = QoGxSegNewId();
  // The in-view messages draw into whichever segment is open and neither open nor close one, so it
  // stays open until the last check.
  QoGxSegOpen(seg);  // as the access graphics do
  QoTAnimCycleData rec{};
  rec.time = 100;
  double pos[3], vel[3];
  State(100, pos, vel);
  // The record's free area begins with the vehicle's position, which the in-view marker is drawn
  // from.
  std::memcpy(rec.reserved, pos, sizeof pos);
  rec.mapBody = veh->path.ephem.cb;
  rec.projKind = 2;
  ExecFirst(p.c_str(), QO_UPLOCAL, "InviewAnimateGfx", reinterpret_cast<QoWord>(&rec), err);
  auto els = Elements(seg);
  // Highlight on, the flat marker, the globe marker, highlight off. The closing element matters,
  // or whatever is drawn next into the segment would be highlighted too.
  ASSERT_EQ(els.size(), 4u);
  EXPECT_EQ(els[0]->type, QO_GX_GHLS);
  EXPECT_EQ(static_cast<QoTGxIntRec*>(els[0]->data)->value, 1);
  auto* m = static_cast<QoTGxMapMarkerRec*>(els[1]->data);
  EXPECT_EQ(m->style, 7);
  double lla[3];
  QoAsCb1PtCartToLLA(veh->path.ephem.cb, pos, nullptr, lla, nullptr, err);
  EXPECT_NEAR(m->lat, lla[0] / kRad, 1e-9);
  EXPECT_EQ(static_cast<QoTGxMapMarkerRec*>(els[2]->data)->globeOnly, 1);  // view kind 2
  EXPECT_EQ(static_cast<QoTGxIntRec*>(els[3]->data)->value, 0);
  // The track over the access intervals, ends interpolated, into the same open segment.
  QoTList* ivs = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  iv->start = 1003.0, iv->stop = 1507.5;
  QoUtListAddEntry(iv, ivs, err);
  ExecFirst(p.c_str(), QO_UPLOCAL, "InviewGfx", reinterpret_cast<QoWord>(ivs), err);
  auto lines = Lines(seg);
  ASSERT_EQ(lines.size(), 1u);
  // The same interval as in the static track test: 50 samples and two interpolated ends make 52
  // points.
  EXPECT_EQ(lines[0]->count, 2 + (1500 - 1010) / 10 + 1);
  const size_t drawn = Elements(seg).size();
  // Without the in-view highlight, or with the ground track off, nothing more.
  g->inviewHighlight = 0;
  ExecFirst(p.c_str(), QO_UPLOCAL, "InviewAnimateGfx", reinterpret_cast<QoWord>(&rec), err);
  ExecFirst(p.c_str(), QO_UPLOCAL, "InviewGfx", reinterpret_cast<QoWord>(ivs), err);
  g->inviewHighlight = 1, g->ShowGndTrack = 0;
  ExecFirst(p.c_str(), QO_UPLOCAL, "InviewGfx", reinterpret_cast<QoWord>(ivs), err);
  // Three messages were sent after the count was taken and none of them may have added an element.
  EXPECT_EQ(Elements(seg).size(), drawn);
  QoGxSegClose(seg);
  QoUtListDelete(ivs, err);
}

TEST_F(VeGfxTest, RouteTurnMarkersStandAtTheWaypointsAndTheirTurnPoints) {
  QoErr err = 0;
  QoVeRegisterGtArcRow(err);
  ASSERT_EQ(err, 0u);
  // Only the middle waypoint carries turn points, at 590, 600 and 610 s; the other two have none.
  // Each waypoint must stay on one line of the block, so the long one is joined from two pieces.
  const char block[] =
      "        Method              DetTimeFromVelAcc\n"
      "        TimeOfFirstWaypoint 1 Jul 2007 12:00:00.000\n"
      "        ArcGranularity      5.000000000000e-01\n"
      "        NumberOfWaypoints   3\n"
      "        BEGIN Waypoints\n"
      "        0 10.125 20.0625 100 50 0\n"
      "        600 11.5 21.25 200 60 0.5 3000 1 590 11.4 21.2 200 600 11.5 21.25 210 610 11.6 21.3 "
      "220\n"
      "        1200 12 22 0 70 0 0 0\n"
      "        END Waypoints\n"
      "    END GreatArc\n";
  FILE* f = FromText(block);
  void* rec = nullptr;
  QoVeArcLoad(f, &rec, err);
  std::fclose(f);
  ASSERT_EQ(err, 0u);
  QoTVehicle* veh = Make("Aircraft", "route");
  const std::string p = PathOf("Aircraft", "route");
  Send(p, "InitGfx", 0, err);
  // The arc record loaded above is handed to the path here, and the propagation below then works
  // from the path's own data.
  QoVePathSetProp(&veh->path, QO_VE_PATH_ROUTE, "GreatArc", rec, 1, err);
  ASSERT_EQ(err, 0u);
  QoVePathPropagate(&veh->path, nullptr, QO_VE_PATH_ROUTE, "GreatArc", err);
  ASSERT_EQ(err, 0u);
  ASSERT_GT(veh->path.ephem.count, 1);
  veh->attr.SwathColor = 9;
  Send(p, "DrawGfx", 0, err);
  ASSERT_EQ(err, 0u);
  // Expected: each waypoint's three turn points (styles 4, 0, 4) when it has them, then the
  // waypoint itself (style 3).
  const auto* route = static_cast<const QoTVeArc*>(veh->path.propData);
  // The expected markers are taken from the path after propagation and not from the text, so they
  // also hold if propagating adjusts the waypoints.
  std::vector<std::array<double, 3>> want;
  int32_t turns = 0;
  for (const QoTVeWaypoint& w : route->waypoints) {
    // A waypoint with a turn gives four markers and one without gives one. If only the middle one
    // turns, that makes 1 + 4 + 1 = 6, and the colour element brings the segment to 7.
    if (w.turnEntry && w.turnCentre && w.turnExit) {
      ++turns;
      want.push_back({4, w.turnEntry->lat, w.turnEntry->lon});
      want.push_back({0, w.turnCentre->lat, w.turnCentre->lon});
      want.push_back({4, w.turnExit->lat, w.turnExit->lon});
    }
    want.push_back({3, w.lat, w.lon});
  }
  ASSERT_GE(turns, 1);
  const int32_t seg = QoVeGfxOf(veh)->seg[QO_VE_SEG_TURNMARKERS].id;
  const auto els = Elements(seg);
  ASSERT_EQ(els.size(), want.size() + 1);
  EXPECT_EQ(static_cast<QoTGxIntRec*>(els[0]->data)->value, 9);  // SwathColor
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(els[i + 1]->type, QO_GX_GMMK) << i;
    auto* m = static_cast<QoTGxMapMarkerRec*>(els[i + 1]->data);
    EXPECT_EQ(m->style, static_cast<int32_t>(want[i][0])) << i;
    // The route keeps radians and the marker records degrees.
    EXPECT_NEAR(m->lat, want[i][1] / kRad, 1e-9) << i;
    EXPECT_NEAR(m->lon, want[i][2] / kRad, 1e-9) << i;
  }
  EXPECT_EQ(QoVeGfxOf(veh)->seg[QO_VE_SEG_TURNMARKERS].drawn, 1);
  // Switched off, the markers go at the next redraw.
  QoVeGfxOf(veh)->ShowTurnMarkers = 0;
  Send(p, "DrawGfx", 0, err);
  EXPECT_TRUE(Elements(seg).empty());
}

TEST_F(VeGfxTest, APickBetweenCoarseSamplesIsRefinedThroughTheInterpolatedPath) {
  // Samples two minutes (7.2 degrees) apart; the pick lies 10.5 s after one of them.
  QoTVehicle* veh = Orbiting("coarse", 100, 120.0);
  const std::string p = PathOf("Satellite", "coarse");
  double pos[3], vel[3], lla[3];
  // At 0.06 degrees a second, the pick is 0.63 degrees from the sample at 1200 s and 6.57 degrees
  // from the one at 1320 s. The nearest sample alone would miss the tolerance by far.
  State(1210.5, pos, vel);
  QoErr err;
  QoAsCb1PtCartToLLA(veh->path.ephem.cb, pos, nullptr, lla, nullptr, err);
  QoTGxPickArg pick{};
  pick.point.lat = lla[0], pick.point.lon = lla[1];
  pick.point.mapX = lla[1] / kRad, pick.point.mapY = lla[0] / kRad + 2.1;  // 0.1 degrees
  pick.point.button = 1;
  pyxtest::Posts().clear();
  Send(p, "ObjectPicked", reinterpret_cast<QoWord>(&pick), err);
  std::string said;
  for (const auto& post : pyxtest::Posts())
    if (post.text.find(" crosses ") != std::string::npos) said = post.text;
  double lat = 0, lon = 0;
  ASSERT_EQ(std::sscanf(said.c_str(), "coarse crosses (%lf, %lf) ascending", &lat, &lon), 2)
      << said;
  // Along the track 0.005 degrees is a twelfth of a second (the fit stops once its parabola
  // foretells the cosine to 1e-8); the samples either side lie 0.6 and 6.6 degrees away.
  EXPECT_NEAR(lat, lla[0] / kRad, 0.005);
  EXPECT_NEAR(lon, lla[1] / kRad, 0.005);
}

// ---- the cycle passed on to the children, and the clearing of a long-term path

struct KidLog {
  // The two vectors grow together, so recs[i] is the record that came with msgs[i].
  std::vector<std::string> msgs;
  std::vector<QoTAnimCycleData> recs;
};
KidLog& Kids() {
  static KidLog k;
  return k;
}
// Copies the record, because the sender may reuse or drop it after the call. A message without one
// is stored with a zeroed record, which keeps both vectors the same length.
QoWord KidRecord(const char* msg, QoWord arg) {
  Kids().msgs.push_back(msg);
  Kids().recs.push_back(arg ? *reinterpret_cast<const QoTAnimCycleData*>(arg) : QoTAnimCycleData{});
  return 0;
}
QoWord KidCycle(const char*, QoWord, QoWord a, QoErr& err) {
  return err = 0, KidRecord("AnimCycle", a);
}
QoWord KidRemove(const char*, QoWord, QoWord a, QoErr& err) {
  return err = 0, KidRecord("RemoveAnimGfx", a);
}
QoWord KidInvalid(const char*, QoWord, QoWord a, QoErr& err) {
  return err = 0, KidRecord("AnimCycleInvalid", a);
}
QoWord KidClear(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, KidRecord("ClearGfx", 0);
}
QoWord KidNew(const char*, QoWord, QoWord, QoErr& err) {
  // The answer to NEW serves as the new object. The child keeps no data of its own, so the address
  // of the shared log will do.
  return err = 0, reinterpret_cast<QoWord>(&Kids());
}

// The words a vehicle writes into the record for its children.
struct ChildWords {
  // The order and types of the members must match what the vehicle puts into the record's free
  // area, since the bytes are copied over as they are.
  double position[3];
  double velocity[3];
  QoWord word;
  double quat[4];
};

// Gives the satellite a child of a small test class that writes down the cycle messages it
// receives.
class FamilyTest : public AnimTest {
 protected:
  void BuildClasses() override {
    QoErr err;
    static const QoTMethod kid[] = {{"NEW", KidNew, 0},
                                    {"AnimCycle", KidCycle, 0},
                                    {"RemoveAnimGfx", KidRemove, 0},
                                    {"AnimCycleInvalid", KidInvalid, 0},
                                    {"ClearGfx", KidClear, 0}};
    // The class has to be defined before the chain below can place it under the vehicles.
    QoUtDefineClass("Kid", kid, 5, err);
    pyxtest::BuildClassChain(
        {{"Application"},
         {"Scenario"},
         {"Aircraft", "Ship", "GroundVehicle", "LaunchVehicle", "Missile", "Vehicle", "Satellite"},
         {"Kid"}});
  }
  void SetUp() override {
    Kids() = KidLog{};
    AnimTest::SetUp();
    QoErr err;
    // The child hangs under the satellite, which exists only after the base class has been set up.
    QoUtCreateInst((p_ + "/Kid").c_str(), "k1", err);
    ASSERT_EQ(err, 0u);
    // The log is emptied a second time, so that messages sent while the child was being created do
    // not count in the tests.
    Kids() = KidLog{};
  }
  static ChildWords Words(const QoTAnimCycleData& r) {
    ChildWords w;
    // A byte copy works whatever the alignment of the area is. It needs the area to be at least as
    // large as the structure.
    std::memcpy(&w, r.reserved, sizeof w);
    return w;
  }
};

TEST_F(FamilyTest, TheChildrenGetTheCycleWithTheVehiclesStateOrAZeroState) {
  ASSERT_EQ(Cycle(1234.5), 0u);
  ASSERT_EQ(Kids().msgs, std::vector<std::string>{"AnimCycle"});
  const QoTAnimCycleData& r = Kids().recs[0];
  const ChildWords w = Words(r);
  EXPECT_EQ(r.time, 1234.5);
  EXPECT_EQ(r.mapBody, veh_->path.ephem.cb);
  // The children draw into the animation segment, so their graphics are renewed and removed along
  // with the vehicle's.
  EXPECT_EQ(r.objectSeg, Seg(veh_, QO_VE_SEG_ANIM)->id);
  double pos[3], vel[3];
  State(1234.5, pos, vel);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(w.position[k], pos[k], 1.0) << k;
    EXPECT_NEAR(w.velocity[k], vel[k], 1e-3) << k;
    // Exact equality: the children get the very state the vehicle keeps, not one interpolated a
    // second time.
    EXPECT_EQ(w.position[k], g_->last.pos[k]);
  }
  EXPECT_EQ(w.word, 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(w.quat[k], g_->last.att[k]);

  // Outside the display intervals, inside the ephemeris: not drawn; the children remove
  // their animation graphics, told a zero state and no segment.
  QoErr err;
  veh_->path.ephem.displayIntervals =
      QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  // The ephemeris runs to 4990, so 2000 has data but lies outside what may be displayed.
  iv->start = 0, iv->stop = 1000;
  QoUtListAddEntry(iv, veh_->path.ephem.displayIntervals, err);
  Kids() = KidLog{};
  Cycle(2000);
  ASSERT_EQ(Kids().msgs, std::vector<std::string>{"RemoveAnimGfx"});
  const ChildWords zero = Words(Kids().recs[0]);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(zero.position[k] + zero.velocity[k], 0.0);
  EXPECT_EQ(zero.quat[0] + zero.quat[1] + zero.quat[2] + zero.quat[3], 0.0);
  EXPECT_EQ(Kids().recs[0].objectSeg, 0);
  EXPECT_EQ(Kids().recs[0].time, 2000.0);
  EXPECT_EQ(Count(Seg(veh_, QO_VE_SEG_MARKER)->id, QO_GX_GMMK), 0);
  // Deleted and nulled so that the rest of the test is not limited to the first 1000 s.
  QoUtListDelete(veh_->path.ephem.displayIntervals, err);
  veh_->path.ephem.displayIntervals = nullptr;

  // On another central body: with the ground track off the children hear the cycle is
  // invalid; with it on they hear nothing.
  QoTAsCentBody* ball = QoAsSphereCreateBody("Ball", nullptr, 3.986e14, 6.3e6, err);
  QoTAsCentBody* earth = veh_->path.ephem.cb;
  veh_->path.ephem.cb = ball;
  Kids() = KidLog{};
  g_->gtOn = 0;
  Cycle(300);
  EXPECT_EQ(Kids().msgs, std::vector<std::string>{"AnimCycleInvalid"});
  EXPECT_EQ(Words(Kids().recs[0]).position[0], 0.0);
  Kids() = KidLog{};
  g_->gtOn = 1;
  Cycle(300);
  EXPECT_TRUE(Kids().msgs.empty());
  // The vehicle gets its own body back before the sphere is freed, so no pointer to it remains.
  veh_->path.ephem.cb = earth;
  QoAsCbFree(ball, err);
}

TEST_F(FamilyTest, AWarmStepRewritesTheMarkerSegmentInPlace) {
  Cycle(100);
  const int32_t marker = Seg(veh_, QO_VE_SEG_MARKER)->id;
  const auto first = Elements(marker);
  ASSERT_GE(first.size(), 3u);
  Cycle(110);
  // Compares the addresses of the elements: a step that finds the same structure only writes new
  // values into it, which saves freeing and allocating at each step.
  EXPECT_EQ(Elements(marker), first);
  auto* m = static_cast<QoTGxMapMarkerRec*>(first[2]->data);
  double pos[3], vel[3], lla[3];
  State(110, pos, vel);
  QoErr err;
  QoAsCb1PtCartToLLA(veh_->path.ephem.cb, pos, nullptr, lla, nullptr, err);
  // The element is the old one, but its content must be that of the new time. Together with the
  // check above, this excludes a step that skipped the segment.
  EXPECT_NEAR(m->lon, lla[1] / kRad, 1e-6);  // the new position
  EXPECT_EQ(Labels(marker), std::vector<std::string>{"sat"});
}

TEST_F(FamilyTest, ALongTermPathClearsItselfAndItsFirstChildInsteadOfDrawing) {
  QoErr err;
  Send(p_, "DrawGfx", 0, err);
  ASSERT_GE(Lines(Seg(veh_, QO_VE_SEG_GNDTRACK)->id).size(), 1u);
  EXPECT_TRUE(Kids().msgs.empty());
  // Only the kind changes and the samples stay, so the empty track after the next draw is due to
  // the kind and not to missing data.
  veh_->path.kind = QO_VE_PATH_LONGTERM;
  Send(p_, "DrawGfx", 0, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Lines(Seg(veh_, QO_VE_SEG_GNDTRACK)->id).size(), 0u);
  EXPECT_EQ(Kids().msgs, std::vector<std::string>{"ClearGfx"});
  // and the animation step leaves it alone
  Kids() = KidLog{};
  // For a long-term path the step sends the children nothing at all, neither a cycle nor a
  // removal.
  Cycle(100);
  EXPECT_TRUE(Kids().msgs.empty());
  EXPECT_EQ(Count(Seg(veh_, QO_VE_SEG_MARKER)->id, QO_GX_GMMK), 0);
  veh_->path.kind = QO_VE_PATH_ORBIT;
}

TEST_F(VeGfxTest, PaintedThroughTheRecordingDeviceTheTrackComesInItsColourAndGoesWithRemoveGfx) {
  QoTVehicle* veh = Orbiting("sat", 500);
  veh->attr.GroundTrackColor = 5;
  const std::string p = PathOf("Satellite", "sat");
  QoErr err;
  Send(p, "DrawGfx", 0, err);
  // DrawGfx only fills the segments. The recorder is needed from the moment they are painted, so
  // it can be installed after the draw.
  QoGxRecordInstall();
  QoGxRecordClear();
  // Starting at the application's segment shows that the track is reached through the whole chain
  // of parents, not just when painted on its own.
  QoGxSegRedraw(GW().parentSeg);
  const int32_t track = QoVeGfxOf(veh)->seg[QO_VE_SEG_GNDTRACK].id;
  std::vector<int32_t> colours;
  for (const QoTGxDrawn& d : QoGxRecorded())
    if (d.segment == track && d.type == QO_GX_GMLN) colours.push_back(d.color);
  EXPECT_EQ(colours, (std::vector<int32_t>{5, 5, 5}));  // the three chunks
  Send(p, "RemoveGfx", 0, err);
  QoGxRecordClear();
  // The redraw is forced, so an empty record means that nothing is left to paint and not that the
  // redraw was thought unnecessary.
  QoGxSetForceRedraw(1);
  QoGxSegRedraw(GW().parentSeg);
  EXPECT_TRUE(QoGxRecorded().empty());
  QoGxRecordClear();
}

// A piece's open ends are interpolated from the table it is cut from (cubic): exact on a
// cubic path, between unevenly spaced samples, with the samples inside copied unchanged.
TEST(VeGfxPiece, EndsComeFromTheTableByCubicInterpolation) {
  // The gaps range from 50 to 140, because equal spacing would hide an interpolation that ignores
  // the actual sample times.
  const double times[] = {0, 50, 130, 200, 260, 400, 450};
  // One cubic for each axis k. Cubic interpolation reproduces such a curve up to rounding, which
  // allows the tight tolerance of 1e-6. The next function is its exact derivative.
  auto f = [](double t, int k) {
    return 1e3 * (k + 1) + 2.0 * t - 0.01 * t * t + 3e-5 * (k + 1) * t * t * t;
  };
  auto df = [](double t, int k) { return 2.0 - 0.02 * t + 9e-5 * (k + 1) * t * t; };
  double pos[21], vel[21];
  for (int i = 0; i < 7; ++i)
    for (int k = 0; k < 3; ++k) pos[3 * i + k] = f(times[i], k), vel[3 * i + k] = df(times[i], k);
  struct Case {
    double start, stop;
    std::vector<double> t;  // the piece's times
  } cases[] = {
      {75, 230, {75, 130, 200, 230}},  // both ends between samples
      {50, 200, {50, 130, 200}},       // ends on samples: nothing added
      {-10, 90, {0, 50, 90}},          // starts before the table
      {410, 600, {410, 450}},          // runs past it
      {140, 150, {140, 150}},          // wholly between two samples
  };
  for (const Case& c : cases) {
    std::vector<double> p, v, t;
    // Positions come back as three numbers a point. The vectors for velocities and times are
    // optional, as the calls at the end show.
    ASSERT_TRUE(QoVeGfxPiece(times, pos, vel, 7, c.start, c.stop, p, &v, &t)) << c.start;
    EXPECT_EQ(t, c.t) << c.start;
    ASSERT_EQ(p.size(), 3 * c.t.size());
    for (size_t i = 0; i < c.t.size(); ++i)
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p[3 * i + k], f(c.t[i], k), 1e-6) << c.start << " point " << i;
        EXPECT_NEAR(v[3 * i + k], df(c.t[i], k), 1e-6) << c.start << " point " << i;
      }
  }
  std::vector<double> p;
  // Where the interval and the table have nothing in common, or the start lies after the stop, the
  // answer is false and there is no piece to draw.
  EXPECT_FALSE(QoVeGfxPiece(times, pos, vel, 7, 500, 600, p, nullptr));  // after the table
  EXPECT_FALSE(QoVeGfxPiece(times, pos, vel, 7, 200, 100, p, nullptr));  // reversed
}

}  // namespace
