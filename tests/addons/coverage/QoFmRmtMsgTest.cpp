// Remote commands of figures of merit: the type and its settings, the satisfaction rule, the
// graphics words and the grid inspector, by what they leave in the figure of merit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CoverageWorld.h"
#include "addons/coverage/QoCvRmtMsg.h"
#include "addons/coverage/fom/QoFmDop.h"
#include "addons/coverage/fom/QoFmGfx.h"
#include "addons/coverage/fom/QoFom.h"

namespace {

using namespace cvtest;

// Each test gets its own coverage with one figure of merit under it. Commands go in as text
// through Cmd, and the checks then read the structure behind fm directly, so a test sees what a
// command stored and not just what it answered.
class FmRmt : public CoverageWorld {
 protected:
  std::string cov = kCovSlot + "/cov";
  std::string path = cov + "/FigureOfMerit/f";
  QoTFmDefinition* fm = nullptr;
  // Cmd passes the address of this record, so a test that changes timeUnit changes how the numbers
  // of its later commands are read.
  QoTUnitsRec units{3, 40, 305, 60, 80, nullptr, nullptr, nullptr, nullptr, nullptr};
  void SetUp() override {
    CoverageWorld::SetUp();
    // The coverage has to exist first, because the figure of merit is created in a slot below its
    // path.
    ASSERT_NE(MakeBand("cov", -20, 20, 6, 3600), nullptr);
    QoErr err = 0;
    QoUtCreateInst((cov + "/FigureOfMerit").c_str(), "f", err);
    fm = reinterpret_cast<QoTFmDefinition*>(Data(path));
    ASSERT_NE(fm, nullptr);
    // GraphicsWords dereferences fm->gfx without a check of its own, so setup stops here if
    // InitGfx leaves it null.
    ExecFirst(path.c_str(), QO_LOCAL, "InitGfx", 0, err);
    ASSERT_NE(fm->gfx, nullptr);
  }
  CmdResult Cmd(const char* command, const std::string& args) {
    return Command(path, command, args, &units);
  }
  // A figure of merit without a type or a type name gives an empty string, so a comparison fails
  // with a message instead of crashing on a null pointer.
  std::string Type() const { return fm->type && fm->type->name ? fm->type->name : ""; }
};

TEST_F(FmRmt, DefinitionsOfEachKind) {
  // A lower bound of 0 is stored but not applied (useMinimum stays 0), while the upper bound of
  // 3600 is applied.
  CmdResult r = Cmd("FOMDEFINE", "DEFINITION NUMBEROFACCESSES INSPAN 0 3600");
  ASSERT_EQ(r.status, QO_RMT_OK) << r.err;
  ASSERT_EQ(Type(), "NumberOfAccesses");
  auto* c = static_cast<const QoTFmCountDefn*>(fm->defn);
  EXPECT_EQ(c->countType, 1);
  EXPECT_EQ(c->minimum, 0);
  EXPECT_EQ(c->useMinimum, 0);
  EXPECT_EQ(c->maximum, 3600);
  EXPECT_EQ(c->useMaximum, 1);
  units.timeUnit = 41;  // minutes
  // With minutes as the time unit the bounds 2 and 5 are stored as 120 and 300 seconds. The
  // lower-case words show that case does not matter.
  r = Cmd("FOMDEFINE", "definition numberofgaps inspanperday 2 5");
  ASSERT_EQ(r.status, QO_RMT_OK);
  ASSERT_EQ(Type(), "NumberOfGaps");
  // The command has set another type, so the definition is fetched again; the earlier pointer
  // belonged to the former type.
  c = static_cast<const QoTFmCountDefn*>(fm->defn);
  EXPECT_EQ(c->countType, 3);
  EXPECT_DOUBLE_EQ(c->minimum, 120);
  EXPECT_DOUBLE_EQ(c->maximum, 300);
  EXPECT_EQ(c->useMinimum, 1);

  const struct {
    const char* args;
    const char* type;
    int32_t field;  // the statistic, time type or count type the words give
  } kinds[] = {{"DEFINITION REVISITTIME MAXIMUM", "RevisitTime", QO_FM_STAT_MAX},
               {"DEFINITION ACCESSDURATION MINIMUM", "AccessDuration", QO_FM_STAT_MIN},
               {"DEFINITION RESPONSETIME AVERAGE", "ResponseTime", QO_FM_STAT_AVG},
               {"DEFINITION NASSET MAXIMUM", "NAssetCoverage", QO_FM_STAT_MAX},
               {"DEFINITION COVERAGETIME PERDAY", "CoverageTime", QO_FM_TIME_PERDAY},
               {"DEFINITION NUMBEROFACCESSES PERDAY", "NumberOfAccesses", QO_FM_COUNT_PERDAY},
               {"DEFINITION SIMPLE", "SimpleCoverage", -1},
               {"DEFINITION TIMEAVERAGEGAP", "TimeAverageGap", -1}};
  for (const auto& k : kinds) {
    r = Cmd("FOMDEFINE", k.args);
    ASSERT_EQ(r.status, QO_RMT_OK) << k.args;
    EXPECT_EQ(Type(), k.type) << k.args;
    const std::string t = k.type;
    // The type decides which structure defn points to, so the three special types are tested
    // before the general statistic branch, which would otherwise cast them wrongly. Types without
    // a setting stay at -1, the value their rows expect.
    int32_t got = -1;
    if (t == "NAssetCoverage")
      got = static_cast<QoTFmNAssetDefn*>(fm->defn)->staticStat;
    else if (t == "CoverageTime")
      got = static_cast<QoTFmTimeDefn*>(fm->defn)->timeType;
    else if (t == "NumberOfAccesses")
      got = static_cast<QoTFmCountDefn*>(fm->defn)->countType;
    else if (k.field >= 0)
      got = static_cast<QoTFmStatDefn*>(fm->defn)->staticStat;
    EXPECT_EQ(got, k.field) << k.args;
  }
  // DOP takes three words in order: the statistic, the kind and the method. Here HDOP gives kind 2
  // and BEST4 gives method 1.
  r = Cmd("FOMDEFINE", "DEFINITION DOP MAXIMUM HDOP BEST4");
  ASSERT_EQ(r.status, QO_RMT_OK);
  ASSERT_EQ(Type(), "DilutionOfPrecision");
  auto* dop = static_cast<const QoTFmDopDefn*>(fm->defn);
  EXPECT_EQ(dop->staticStat, QO_FM_STAT_MAX);
  EXPECT_EQ(dop->dopKind, 2);
  EXPECT_EQ(dop->computeMethod, 1);
}

TEST_F(FmRmt, RefusedDefinitionsKeepTheType) {
  ASSERT_EQ(Cmd("FOMDEFINE", "DEFINITION REVISITTIME MAXIMUM").status, QO_RMT_OK);
  // The address is kept to show that a refused command does not even rebuild the definition with
  // equal contents.
  const void* defn = fm->defn;
  // Words that end too early give MISSING, and a word that cannot be understood gives WORD. So
  // INSPAN 10 lacks its second bound, while INSPAN ten 20 fails on a bound that is not a number.
  const struct {
    const char* args;
    QoErr code;
  } cases[] = {{"DEFINITION HEIGHT", QO_CV_RMT_WORD},
               {"DEFINITION REVISITTIME", QO_CV_RMT_MISSING},
               {"DEFINITION REVISITTIME MEDIAN", QO_CV_RMT_WORD},
               {"DEFINITION NUMBEROFACCESSES INSPAN 10", QO_CV_RMT_MISSING},
               {"DEFINITION NUMBEROFACCESSES INSPAN ten 20", QO_CV_RMT_WORD},
               {"DEFINITION DOP AVERAGE PDOP", QO_CV_RMT_MISSING},
               {"DEFINITION DOP AVERAGE XDOP BEST4", QO_CV_RMT_WORD},
               {"DEFINITION", QO_CV_RMT_MISSING},
               {"SHAPE SIMPLE", QO_CV_RMT_WORD}};
  for (const auto& c : cases) {
    const CmdResult r = Cmd("FOMDEFINE", c.args);
    EXPECT_EQ(r.status, QO_RMT_FAIL) << c.args;
    EXPECT_EQ(r.err, c.code) << c.args;
    EXPECT_EQ(Type(), "RevisitTime") << c.args;
    EXPECT_EQ(fm->defn, defn) << c.args;
  }
}

TEST_F(FmRmt, SatisfactionRules) {
  // The rows build on each other and must keep their order, since each one also states what
  // earlier rows left behind. After LESSTHAN 0.5, OFF clears only the apply flag, and ON brings
  // back the same type 5 and threshold 0.5.
  const struct {
    const char* args;
    int32_t status, apply, type;
    double threshold;
  } cases[] = {{"SATISFACTION ATLEAST 3", QO_RMT_OK, 1, 2, 3},
               {"SATISFACTION ATLEAST", QO_RMT_FAIL, 1, 2, 3},
               {"SATISFACTION LESSTHAN 0.5", QO_RMT_OK, 1, 5, 0.5},
               {"SATISFACTION OFF", QO_RMT_OK, 0, 5, 0.5},
               {"SATISFACTION ON", QO_RMT_OK, 1, 5, 0.5},
               {"SATISFACTION ABOUT 2", QO_RMT_FAIL, 1, 5, 0.5},
               {"SATISFACTION EQUAL x", QO_RMT_FAIL, 1, 5, 0.5},
               {"SATISFACTION GREATERTHAN -1", QO_RMT_OK, 1, 1, -1},
               {"SATISFACTION ATMOST 7", QO_RMT_OK, 1, 4, 7},
               {"SATISFACTION EQUAL 2", QO_RMT_OK, 1, 3, 2}};
  for (const auto& c : cases) {
    const CmdResult r = Cmd("FOMDEFINE", c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(fm->applySatisfaction, c.apply) << c.args;
    EXPECT_EQ(fm->satisfactionType, c.type) << c.args;
    EXPECT_EQ(fm->threshold, c.threshold) << c.args;
  }
  EXPECT_EQ(Cmd("FOMDEFINE", "SATISFACTION ATLEAST").err, QO_CV_RMT_MISSING);
}

TEST_F(FmRmt, GraphicsWords) {
  QoTFmGfx* g = fm->gfx;
  CmdResult r = Cmd("FOMGFX", "STATIC ON 7");
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_EQ(g->showStatic, 1);
  EXPECT_EQ(g->staticColor, 7);
  QoErr e = 0;
  // The index is asked of the application by colour name, so the test does not depend on where
  // black sits in the colour table.
  const auto red = static_cast<int32_t>(
      ExecFirst(path.c_str(), QO_UPLOCAL, "GetColorIndex", reinterpret_cast<QoWord>("black"), e));
  ASSERT_GE(red, 0);
  ASSERT_EQ(Cmd("FOMGFX", "STATIC ON black").status, QO_RMT_OK);
  EXPECT_EQ(g->staticColor, red);
  // Cleared first, so that the 1 found below can only come from the refused command. Graphics
  // words take effect as they are read, and a later error does not undo them.
  g->showAnim = 0;
  r = Cmd("FOMGFX", "ANIMATION ON UPTOCURRENT");
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  EXPECT_EQ(r.err, QO_CV_RMT_MISSING);
  EXPECT_EQ(g->showAnim, 1);  // set before the missing colour
  // The accumulation of 4 comes from the word NOTCURRENT, the colour of 4 from the number after
  // it.
  ASSERT_EQ(Cmd("FOMGFX", "ANIMATION ON NOTCURRENT 4").status, QO_RMT_OK);
  EXPECT_EQ(g->accumulation, 4);
  EXPECT_EQ(g->animColor, 4);
  // One marker word sets both the point marker and the contour marker.
  ASSERT_EQ(Cmd("FOMGFX", "ANIMATION FILLPOINTS OFF STAR").status, QO_RMT_OK);
  EXPECT_EQ(g->animFill, 0);
  EXPECT_EQ(g->animMarker, 2);
  EXPECT_EQ(g->animContourMarker, 2);
  ASSERT_EQ(Cmd("FOMGFX", "STATIC FILLPOINTS ON").status, QO_RMT_OK);
  EXPECT_EQ(g->staticFill, 1);
  ASSERT_EQ(Cmd("FOMGFX", "STATIC OFF").status, QO_RMT_OK);
  EXPECT_EQ(g->showStatic, 0);
  EXPECT_EQ(Cmd("FOMGFX", "STATIC BLINK").status,
            QO_RMT_OK);  // another setting word changes nothing
  // CUSTOM is a known marker word that needs something after it, hence MISSING, while TRIANGLE is
  // not known at all, hence WORD.
  const struct {
    const char* args;
    QoErr code;
  } refused[] = {{"LEGEND ON", QO_CV_RMT_WORD},
                 {"STATIC", QO_CV_RMT_MISSING},
                 {"STATIC FILLPOINTS", QO_CV_RMT_MISSING},
                 {"STATIC FILLPOINTS MAYBE", QO_CV_RMT_WORD},
                 {"STATIC FILLPOINTS OFF CUSTOM", QO_CV_RMT_MISSING},
                 {"STATIC FILLPOINTS OFF TRIANGLE", QO_CV_RMT_WORD},
                 {"ANIMATION ON SOMETIMES 3", QO_CV_RMT_WORD},
                 {"STATIC ON nocolour", QO_CV_RMT_WORD}};
  for (const auto& c : refused) {
    r = Cmd("FOMGFX", c.args);
    EXPECT_EQ(r.status, QO_RMT_FAIL) << c.args;
    EXPECT_EQ(r.err, c.code) << c.args;
  }
  // Still the index set by STATIC ON black, so the refused colour name did not overwrite it.
  EXPECT_EQ(g->staticColor, red);
}

TEST_F(FmRmt, GridInspectorAndOtherWords) {
  // The inspector explains a refusal in the reply text, so these checks compare the reply and not
  // an error code.
  CmdResult r = Cmd("GRIDINSPECTOR", "POINT 10");
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  EXPECT_EQ(r.reply, "Must enter Lat and Lon of the Point.");
  r = Cmd("GRIDINSPECTOR", "REGION none");
  EXPECT_EQ(r.status, QO_RMT_FAIL);
  EXPECT_EQ(r.reply, "Could not find the Region: none");
  // The reply names a grid point near the place asked for, with its longitude counted from 0 to
  // 360, so -90 comes back as about 270. The tolerance of 4 degrees allows for the distance to
  // that point.
  r = Cmd("GRIDINSPECTOR", "POINT 10 -90");
  ASSERT_EQ(r.status, QO_RMT_OK);
  EXPECT_FALSE(r.reply.empty());
  double lat = 0, lon = 0;  // the point found near 270 degrees east
  ASSERT_EQ(std::sscanf(r.reply.c_str(), "Point Location (Lat/Lon): %lf / %lf", &lat, &lon), 2)
      << r.reply;
  EXPECT_NEAR(lon, 270, 4);
  EXPECT_NEAR(lat, 10, 4);
  // a word the class does not know is left for the connection to report
  r = Cmd("FLY", "");
  EXPECT_FALSE(r.set);
}

}  // namespace
