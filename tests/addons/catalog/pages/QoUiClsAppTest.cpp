// The close-approach pages headless: the interval checks against the vehicle's time period,
// the fields a vehicle without ephemeris or on TOLVIK cannot use, the Advanced sub-dialog's
// enabling rules and its launch window, and Compute's database check.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../pages/PageKit.h"
#include "ClsAppPageWorld.h"
#include "app/QoUiRegistry.h"
#include "shell/QoUiQtSheet.h"

namespace caui {
namespace {

// Serves both as the tab's label and as the page name that is appended to the messages, blank
// included, as in "UiInitClose Approach".
constexpr const char* kTool = "Close Approach";
// The page name only; the tab that shows this page is labelled "Close Approach Advanced".
constexpr const char* kAdv = "ClsApAdv";

TEST_F(ClsAppPages, ToolOpensOnTheTimePeriodWithTheSettingsCopied) {
  QoTCaSettings* s = Settings(sat);
  ASSERT_NE(s, nullptr);
  s->range = 7000;
  s->timePad = 12345;
  s->launchStop = 60;
  QoTUiPageRec* rec = Open(kTool, sat);
  auto* b = Blk<QoTUiClsApp>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_DOUBLE_EQ(s->start, t0);
  EXPECT_DOUBLE_EQ(s->stop, t1);
  EXPECT_DOUBLE_EQ(b->start.value, t0);
  EXPECT_DOUBLE_EQ(b->stop.value, t1);
  EXPECT_DOUBLE_EQ(b->range.value, 7000);
  EXPECT_EQ(b->range.minimum, 0);
  EXPECT_EQ(b->range.maximum, 2e13);
  EXPECT_EQ(b->shared.database, s->collisionDb);
  EXPECT_DOUBLE_EQ(b->shared.timePad, 12345);
  EXPECT_DOUBLE_EQ(b->shared.launchStop, 60);
  for (const QoTUiWidgetState* w :
       {&b->start.state, &b->stop.state, &b->range.state, &b->compute.state})
    EXPECT_EQ(w->disabled, 0);
  // the range goes to the settings at once
  b->range.value = 2500;
  b->range.change(b);
  EXPECT_DOUBLE_EQ(s->range, 2500);
  EXPECT_EQ(pagekit::Help(sat, "UiHelpClose Approach"), "Close_Approach_Tool_KAZ");
  EXPECT_EQ(pagekit::Help(sat, "UiHelpClsApAdv"), "KAZ_Advanced_Options");
  Close(kTool, sat, rec);
}

// Each case starts from the whole period [t0, t1], then types one field.
TEST_F(ClsAppPages, StartAndStopChecksKeepTheIntervalInsideThePeriod) {
  const double day = t1 - t0;
  // One case presets a stop of 36000 seconds and then types a start 600 seconds before the
  // period's end, so the period has to be longer than that.
  ASSERT_GT(day, 36000.0);
  struct Case {
    const char* what;
    bool startField;
    // All times in the table are seconds after t0. In the case that types 7200 over the interval 0
    // to 3600, the length of 3600 is kept and the stop becomes 10800. Near the end, day - 600 +
    // 36000 would pass the period, so the stop is held at day.
    double preStart, preStop;  // an accepted interval set before the typing (relative)
    double typed;              // relative to t0
    double start, stop;        // the settings afterwards (relative)
    const char* box;           // the message shown, or null
  } cases[] = {
      {"start unchanged", true, 0, day, 0, 0, day, nullptr},
      {"start inside", true, 0, day, 3600, 3600, day, nullptr},
      {"start before the period", true, 0, day, -1, 0, day,
       "Start time is outside current vehicle time period"},
      {"start after the period", true, 0, day, day + 1, 0, day,
       "Start time is outside current vehicle time period"},
      // past the stop: the stop moves on by the interval's length
      {"start past the stop", true, 0, 3600, 7200, 7200, 10800, nullptr},
      // and never beyond the end of the period
      {"start past the stop near the end", true, 0, 36000, day - 600, day - 600, day, nullptr},
      {"stop inside", false, 0, day, 7200, 0, 7200, nullptr},
      {"stop after the period", false, 0, day, day + 1, 0, day,
       "Stop time is outside current vehicle time period"},
      {"stop before the start", false, 3600, day, 1800, 3600, day,
       "Stop time is before the start time"},
      {"stop at the start", false, 3600, day, 3600, 3600, 3600, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boxes().clear();
    // Opening the page sets the interval back to the whole period, so a case does not inherit the
    // times of the one before.
    QoTUiPageRec* rec = Open(kTool, sat);
    auto* b = Blk<QoTUiClsApp>(rec);
    ASSERT_NE(b, nullptr);
    QoTCaSettings* s = b->settings;
    // the accepted interval before the typing, as earlier edits leave it
    b->start.value = t0 + c.preStart;
    // The start is checked first, while the stop is still the period's end, so a preset start
    // cannot move the stop. The preset stop is then checked against the new start.
    QoUiClsAppStartCheck(b);
    b->stop.value = t0 + c.preStop;
    QoUiClsAppStopCheck(b);
    // The preset has to pass without a message, otherwise the count of boxes after the typing
    // would be wrong.
    ASSERT_TRUE(Boxes().empty());
    ASSERT_DOUBLE_EQ(s->start, t0 + c.preStart);
    ASSERT_DOUBLE_EQ(s->stop, t0 + c.preStop);
    QoTUiEdit& f = c.startField ? b->start : b->stop;
    f.value = t0 + c.typed;
    // The callback is what runs after a user's edit; storing the value alone checks nothing.
    f.change(b);
    EXPECT_DOUBLE_EQ(s->start - t0, c.start);
    EXPECT_DOUBLE_EQ(s->stop - t0, c.stop);
    // the fields show what the settings hold
    EXPECT_DOUBLE_EQ(b->start.value, s->start);
    EXPECT_DOUBLE_EQ(b->stop.value, s->stop);
    if (c.box) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0], std::vector<std::string>{c.box});
    } else {
      EXPECT_TRUE(Boxes().empty());
    }
    // Equal times are allowed: a stop typed at the start leaves an interval of length zero.
    EXPECT_LE(s->start, s->stop);
    Close(kTool, sat, rec);
  }
}

TEST_F(ClsAppPages, NoEphemerisOrTolvikDisablesTheFieldsAfterItsMessage) {
  const std::string bare = MakeVehicle("Satellite", "bare");
  {
    // whatever points creation gave it go: a vehicle without ephemeris
    QoErr e = 0;
    // Installing zero points empties the ephemeris.
    QoVePathInstallEphem(&reinterpret_cast<QoTVehicle*>(Data(bare))->path, 0, nullptr, nullptr,
                         nullptr, e);
  }
  struct Case {
    const char* what;
    bool tolvik;
    std::vector<std::string> box;
  } cases[] = {
      {"no ephemeris",
       false,
       {"Ephemeris for the Satellite must be generated",
        "before a Close Approach analysis can be performed.",
        "Go to the Basic Properties window to do this."}},
      {"TOLVIK",
       true,
       {"The Close Approach Tool does not apply to", "satellites propagated by the Long-term Orbit",
        "Predictor (TOLVIK)."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boxes().clear();
    const std::string& path = c.tolvik ? sat : bare;
    // Changes the propagator but keeps the ephemeris, so the message must come from the propagator
    // and not from missing points. The new label stays on the satellite, which is harmless as this
    // is the last case.
    if (c.tolvik) Relabel(veh, QO_VE_PATH_LONGTERM, "TOLVIK");
    QoTUiPageRec* rec = Open(kTool, path);
    auto* b = Blk<QoTUiClsApp>(rec);
    ASSERT_NE(b, nullptr);
    // The page still opens and returns its block; the vehicle is turned down by one message and by
    // disabled fields, not by an error.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], c.box);
    for (const QoTUiWidgetState* w :
         {&b->start.state, &b->stop.state, &b->range.state, &b->advanced.state, &b->compute.state})
      EXPECT_EQ(w->disabled, 1);
    if (!c.tolvik) {
      // Without ephemeris there is no period to take, and both times are set to 0.
      EXPECT_EQ(b->settings->start, 0);
      EXPECT_EQ(b->settings->stop, 0);
    } else {
      // the period stays the vehicle's
      EXPECT_DOUBLE_EQ(b->settings->start, t0);
    }
    Close(kTool, path, rec);
  }
}

// In these cases the orbit path filter needs a satellite on an orbit path, and the time filter
// needs one of the two SGP4 propagators, on a satellite or a missile. The launch window opens for
// a launch path and also for a missile on an orbit path.
TEST_F(ClsAppPages, AdvancedEnablesWhatThePathAndTheClassAllow) {
  const std::string missile = MakeVehicle("Missile", "m");
  const std::string rocket = MakeVehicle("LaunchVehicle", "lv");
  struct Case {
    const char* what;
    const char* cls;  // "Satellite": the propagated satellite relabelled
    QoVePathKind kind;
    const char* prop;
    bool orbitPath, time, window;  // enabled
  } cases[] = {
      {"SGP4 satellite", "Satellite", QO_VE_PATH_ORBIT, "MSGP4", true, true, false},
      {"external SGP4 satellite", "Satellite", QO_VE_PATH_ORBIT, "ExternalMSGP4", true, true,
       false},
      {"two-body satellite", "Satellite", QO_VE_PATH_ORBIT, "TwoBody", true, false, false},
      {"launch path", "Satellite", QO_VE_PATH_LAUNCH, "SimpleAscent", false, false, true},
      {"missile", "Missile", QO_VE_PATH_ORBIT, "MSGP4", false, true, true},
      {"launch vehicle", "LaunchVehicle", QO_VE_PATH_LAUNCH, "SimpleAscent", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = std::strcmp(c.cls, "Missile") == 0         ? missile
                             : std::strcmp(c.cls, "LaunchVehicle") == 0 ? rocket
                                                                        : sat;
    auto* v = reinterpret_cast<QoTVehicle*>(Data(path));
    // The satellite is shared by four cases, so its path kind and propagator are set again before
    // each page opens.
    Relabel(v, c.kind, c.prop);
    QoTUiPageRec* tool = Open(kTool, path);
    auto* b = Blk<QoTUiClsApp>(tool);
    ASSERT_NE(b, nullptr);
    // Both switches start on, so a value of 0 further down shows that the sub-dialog itself
    // cleared a filter the vehicle cannot use.
    b->shared.useOrbitPath = b->shared.useTime = 1;
    // The sub-dialog receives the tool page's block as its argument and works on that block's
    // shared values.
    QoTUiPageRec* rec = Open(kAdv, path, reinterpret_cast<QoWord>(b));
    auto* a = Blk<QoTUiClsApAdv>(rec);
    ASSERT_NE(a, nullptr);
    // A filter that is not allowed is disabled and switched off, and its pad is disabled with it.
    EXPECT_EQ(a->useOrbitPath.state.disabled, c.orbitPath ? 0 : 1);
    EXPECT_EQ(a->useOrbitPath.value, c.orbitPath ? 1 : 0);
    EXPECT_EQ(a->orbitPathPad.state.disabled, c.orbitPath ? 0 : 1);
    EXPECT_EQ(a->useTime.state.disabled, c.time ? 0 : 1);
    EXPECT_EQ(a->useTime.value, c.time ? 1 : 0);
    EXPECT_EQ(a->timePad.state.disabled, c.time ? 0 : 1);
    EXPECT_EQ(a->start.state.disabled, c.window ? 0 : 1);
    EXPECT_EQ(a->stop.state.disabled, c.window ? 0 : 1);
    // The apogee and perigee filter stays available in every case.
    EXPECT_EQ(a->useApoPeri.state.disabled, 0);
    // The sub-dialog was opened on the tool's block, so it is closed before the tool.
    Close(kAdv, path, rec);
    Close(kTool, path, tool);
  }
}

// Follows one edit through the sub-dialog: the values come from the tool page's shared block, are
// changed in the sub-dialog's own fields, and return to the shared block only when Apply accepts
// them.
TEST_F(ClsAppPages, AdvancedSplitsTheDatabaseSwitchesPadsAndAppliesIntoTheToolPage) {
  QoTUiPageRec* tool = Open(kTool, sat);
  auto* b = Blk<QoTUiClsApp>(tool);
  ASSERT_NE(b, nullptr);
  // The page shows the file name and the directory apart, and Apply joins them again with a slash.
  b->shared.database = "/data/sat/pyxAllTLE.sd";
  b->shared.launchStart = 0;
  b->shared.launchStop = 0;
  QoTUiPageRec* rec = Open(kAdv, sat, reinterpret_cast<QoWord>(b));
  auto* a = Blk<QoTUiClsApAdv>(rec);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->db.text, "pyxAllTLE.sd");
  EXPECT_EQ(a->browse.directory, "/data/sat");
  EXPECT_EQ(a->browse.title, "Select a Satellite Database");
  EXPECT_EQ(a->browse.extensions, (std::vector<std::string>{".sd", ".tce"}));
  // the launch window is shown as dates from the start of the time period
  EXPECT_DOUBLE_EQ(a->start.value, t0);
  // a filter switched off greys its pad, switched on again frees it
  a->useApoPeri.value = 0;
  // The callback updates the pad's state; changing the value alone would leave it as it was.
  a->useApoPeri.change(a);
  EXPECT_EQ(a->apoPeriPad.state.disabled, 1);
  a->useApoPeri.value = 1;
  a->useApoPeri.change(a);
  EXPECT_EQ(a->apoPeriPad.state.disabled, 0);
  // a file from the chooser
  a->browse.directory = "/elsewhere";
  a->browse.file = "mine.tce";
  a->browse.change(a);
  EXPECT_EQ(a->db.text, "mine.tce");

  // an inverted launch window cannot be applied: verify holds the page with its message
  a->start.value = t0 + 600;
  a->stop.value = t0 + 300;
  // Changed along with the bad window to show that a refused Apply copies nothing, not even the
  // values that are valid.
  a->apoPeriPad.value = 1111;
  QoErr e = 0;
  // Verify returns its message lines when the page must stay open, and 0 when it may be applied.
  // It takes the page record, while Apply takes a small argument that holds the sub-dialog's
  // block.
  auto* m = reinterpret_cast<const QoTUiMsgLines*>(
      ExecFirst(sat.c_str(), QO_LOCAL, "UiVerifyClsApAdv", reinterpret_cast<QoWord>(rec), e));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lines, (std::vector<std::string>{"Invalid launch window",
                                                "Start time is greater than stop time"}));
  QoTUiStandaloneArg sa{0, 0, a};
  ExecFirst(sat.c_str(), QO_LOCAL, "UiApplyClsApAdv", reinterpret_cast<QoWord>(&sa), e);
  // Apply repeats the window check itself, so calling it without heeding Verify still changes
  // nothing.
  EXPECT_NE(e, 0u);
  EXPECT_DOUBLE_EQ(b->shared.launchStart, 0);
  EXPECT_DOUBLE_EQ(b->shared.launchStop, 0);
  EXPECT_NE(b->shared.apoPeriPad, 1111);
  EXPECT_EQ(b->shared.database, "/data/sat/pyxAllTLE.sd");

  // the right way round it is taken, relative to the period's start
  a->stop.value = t0 + 900;
  a->showLine.value = 0;
  // Cleared because the refused Apply left its error here, and the next Apply is expected to end
  // with 0.
  e = 0;
  EXPECT_EQ(ExecFirst(sat.c_str(), QO_LOCAL, "UiVerifyClsApAdv", reinterpret_cast<QoWord>(rec), e),
            0);
  ExecFirst(sat.c_str(), QO_LOCAL, "UiApplyClsApAdv", reinterpret_cast<QoWord>(&sa), e);
  EXPECT_EQ(e, 0u);
  EXPECT_DOUBLE_EQ(b->shared.launchStart, 600);
  EXPECT_DOUBLE_EQ(b->shared.launchStop, 900);
  EXPECT_DOUBLE_EQ(b->shared.apoPeriPad, 1111);
  EXPECT_EQ(b->shared.showLine, 0);
  EXPECT_EQ(b->shared.database, "/elsewhere/mine.tce");
  // nothing reaches the settings before Compute
  EXPECT_NE(Settings(sat)->launchStop, 900);
  Close(kAdv, sat, rec);
  Close(kTool, sat, tool);
}

// Compute checks the database first, then copies the shared values into the settings and runs. A
// refused database therefore leaves the settings exactly as they were.
TEST_F(ClsAppPages, ComputeChecksTheDatabaseFormatBeforeTouchingTheSettings) {
  const std::string dir = root + "/dbs";
  std::filesystem::create_directories(dir);
  // Only the presence of these files matters to the format check: an .sd file needs a .gd file of
  // the same base name beside it.
  std::ofstream(dir + "/old.sd") << "x";
  std::ofstream(dir + "/new.sd") << "x";
  std::ofstream(dir + "/new.gd") << "x";
  const std::string outdated[] = {"The satellite database you have selected has",
                                  "a format which is outdated.  Please check your",
                                  "directory path or update your database."};
  struct Case {
    const char* what;
    std::string db;
    bool runs;
  } cases[] = {
      {"an .sd without its .gd", dir + "/old.sd", false},
      {"an .sd with its .gd", dir + "/new.sd", true},
      // no companion asked: the run starts, and its reading fails
      {"a .tce alone", dir + "/absent.tce", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boxes().clear();
    QoTCaSettings* s = Settings(sat);
    // Known settings for each case, written before the page opens. The page's copies are then
    // given other values, so either set can be recognised afterwards.
    QoCaSetDatabase(s, dir + "/before.tce");
    s->timePad = 30000;
    s->showLine = 1;
    QoTUiPageRec* tool = Open(kTool, sat);
    auto* b = Blk<QoTUiClsApp>(tool);
    ASSERT_NE(b, nullptr);
    b->shared.database = c.db;
    b->shared.timePad = 500;
    b->shared.showLine = 0;
    b->shared.launchStop = 120;
    // The callback returns 1 when the run was started, even if that run then fails, and 0 when the
    // database was refused.
    EXPECT_EQ(b->compute.change(b), c.runs ? 1 : 0);
    if (!c.runs) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0], std::vector<std::string>(std::begin(outdated), std::end(outdated)));
      EXPECT_STREQ(s->collisionDb, (dir + "/before.tce").c_str());
      EXPECT_DOUBLE_EQ(s->timePad, 30000);
      EXPECT_EQ(s->showLine, 1);
      EXPECT_DOUBLE_EQ(s->launchStop, 0);
    } else {
      EXPECT_FALSE(Shown(outdated[0]));
      EXPECT_STREQ(s->collisionDb, c.db.c_str());
      EXPECT_DOUBLE_EQ(s->timePad, 500);
      EXPECT_EQ(s->showLine, 0);
      EXPECT_DOUBLE_EQ(s->launchStop, 120);
      // the run found no element sets beside them and said so: a failure, not a result
      EXPECT_NE(b->lastRun, 0u);
    }
    // The settings belong to the satellite and outlive the page, so the launch stop of 120 is
    // taken back here. The refused case expects to find 0 wherever it stands in the table.
    s->launchStop = 0;
    Close(kTool, sat, tool);
  }
}

TEST_F(ClsAppPages, TheVehiclesRegisterTheToolAndItsSubDialog) {
  for (const char* cls : {"Satellite", "Missile", "LaunchVehicle"}) {
    SCOPED_TRACE(cls);
    for (const char* tab : {"Close Approach", "Close Approach Advanced"}) {
      // Looks the page up by class and tab label. Exactly one description is expected, so
      // registering a page twice for a class fails here.
      std::vector<QoTUiPageDesc> pages = QoUiSheetPages(cls, tab, nullptr, nullptr);
      ASSERT_EQ(pages.size(), 1u) << tab;
      EXPECT_EQ(pages[0].flags, 0x8002);
      EXPECT_EQ(pages[0].page,
                std::strcmp(tab, "Close Approach") == 0 ? "Close Approach" : "ClsApAdv");
    }
    // The fixture already made the satellite; the other two classes get a vehicle of their own to
    // receive the messages.
    const std::string path = std::strcmp(cls, "Satellite") == 0 ? sat : MakeVehicle(cls, "v");
    // the extension answers the page messages of both
    for (const char* msg : {"UiLayoutClose Approach", "UiLayoutClsApAdv"}) {
      QoErr e = 0;
      auto* l = reinterpret_cast<const QoTUiLayout*>(ExecFirst(path.c_str(), QO_LOCAL, msg, 0, e));
      EXPECT_EQ(e, 0u) << msg;
      ASSERT_NE(l, nullptr) << msg;
      // The counts are the widgets bound in each layout, so adding or removing one means changing
      // the number here: 8 for the tool and 23 for the sub-dialog.
      EXPECT_EQ(l->bindings.size(), std::strcmp(msg, "UiLayoutClose Approach") == 0 ? 8u : 23u)
          << msg;
    }
  }
}

}  // namespace
}  // namespace caui
