// The map-window commands: without the map-window layer they fail and the connection goes on; with
// a recording stand-in of the map-window layer, each reaches the operation it names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RemoteWorld.h"
#include "app/QoPyxMapSvc.h"
#include "graphics/QoGxMapWin.h"
#include "remote/QoRmtMap.h"

namespace {

using rmttest::Remote;

// Two map windows numbered 7 and 9; every call is written down.
struct Recorder {
  // Calls in the order they were made; a test joins them with '|' to compare order as well as
  // content.
  std::vector<std::string> calls;
  // One undo stack for each window. An entry holds low latitude, low longitude, high latitude,
  // high longitude, the order of the map's own zoom array.
  std::vector<std::vector<double>> zoomStack[2];
  std::vector<std::string> shown[2];
  // A window handle is the address of one of these numbers, so the helpers can tell from the
  // handle which window was meant.
  int wins[2] = {7, 9};
};
Recorder* g_rec = nullptr;

// Maps a handle to its place in the two arrays: 7 gives 0, and 9 gives 1.
int Index(QoTRmtMapWin w) { return *static_cast<int*>(w) == 7 ? 0 : 1; }
std::string Name(QoTRmtMapWin w) { return std::to_string(*static_cast<int*>(w)); }
void Note(const std::string& s) { g_rec->calls.push_back(s); }
// %g keeps six significant digits and drops trailing zeros, which is why the expected texts read
// -20 and 6.37814e+06.
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// The entries are matched by position, so their order must follow the fields of QoTRmtMapServices.
const QoTRmtMapServices kStandIn = {
    [](const char*) { return 2; },
    [](const char*, int32_t i) -> QoTRmtMapWin { return &g_rec->wins[i]; },
    [](int32_t n) -> QoTRmtMapWin {
      return n == 7 ? &g_rec->wins[0] : n == 9 ? &g_rec->wins[1] : nullptr;
    },
    [](QoTRmtMapWin w) { Note("current " + Name(w)); },
    [](QoTRmtMapWin w, QoWord) { return Note("print " + Name(w)), 0; },
    [](int32_t k) { Note("clear " + std::to_string(k)); },
    [](QoTRmtMapWin w, int32_t k, double ref) {
      Note("arm " + Name(w) + " " + std::to_string(k) + " " + Num(ref));
    },
    [](QoTRmtMapWin w, int32_t k) { Note("disarm " + Name(w) + " " + std::to_string(k)); },
    [](QoTRmtMapWin w, double lon, double lat) {
      Note("pick " + Name(w) + " " + Num(lon) + " " + Num(lat));
    },
    [](QoTRmtMapWin w, double* v) {
      auto& s = g_rec->zoomStack[Index(w)];
      // With nothing to undo the answer is 0, and ZOOM OUT then stops after making the window
      // current.
      if (s.empty()) return 0;
      for (int i = 0; i < 4; ++i) v[i] = s.back()[i];
      s.pop_back();
      return 1;
    },
    [](QoTRmtMapWin w, double a, double b, double c, double d) {
      Note("world " + Name(w) + " " + Num(a) + " " + Num(b) + " " + Num(c) + " " + Num(d));
    },
    [](QoTRmtMapWin w) { Note("force " + Name(w)); },
    [](const char*, QoTRmtMapWin w) { Note("reproject " + Name(w)); },
    [](QoTRmtMapWin w) { Note("redraw " + Name(w)); },
    [](const char* f) -> const char* {
      // Knows a single image; null for another name makes IMAGE fail after the window was made
      // current.
      return std::string(f) == "earth.bmp" ? "/images/earth.bmp" : nullptr;
    },
    [](QoTRmtMapWin) -> const char* { return "CentralBodies/Earth/Images"; },
    [](QoTRmtMapWin w, const char* p) {
      // Compares the full path. A 1 here is what turns a second SHOW into no further call.
      for (const std::string& s : g_rec->shown[Index(w)])
        if (s == p) return 1;
      return 0;
    },
    [](QoTRmtMapWin w, const char* p, const double* b) {
      g_rec->shown[Index(w)].push_back(p);
      // Without a box b is null and the note ends at the path. Of a box the first and last values
      // are noted: -10 -20 10 20 is written as -10 20.
      Note(std::string("show ") + Name(w) + " " + p + (b ? " " + Num(b[0]) + " " + Num(b[3]) : ""));
      return 0;
    },
    [](QoTRmtMapWin w, const char* p) {
      auto& v = g_rec->shown[Index(w)];
      std::erase(v, std::string(p));
      Note(std::string("hide ") + Name(w) + " " + p);
      return 0;
    },
    [](QoTRmtMapWin w) { Note("aspect " + Name(w)); },
    [](QoTRmtMapWin w, const QoTRmtWinGeometry* g) {
      Note("geometry " + Name(w) + " " + std::to_string(g->operation) + " " +
           std::to_string(g->value1) + " " + std::to_string(g->value2) + " " +
           std::to_string(g->frameStyle));
    },
    [](QoTRmtMapWin w, int32_t on) { Note("toolbar " + Name(w) + " " + std::to_string(on)); },
    nullptr,  // no picture of the window
};

class Maps : public Remote {
 protected:
  void SetUp() override {
    Remote::SetUp();
    ASSERT_EQ(Say("NEW / Scenario sc\n"), "ACK");
  }
  void TearDown() override {
    QoRmtMapSetServices(nullptr);
    g_rec = nullptr;
    Remote::TearDown();
  }
  // Part of the fixture, so each test starts with empty call lists, zoom stacks and image lists.
  Recorder rec;
};

// Each of these is well formed, so a NACK in the next test comes from the absent layer and not
// from the wording.
const char* const kMapCommands[] = {
    "PRINT */",
    "PRINT */ 7",
    "ZOOM */ IN",
    "ZOOM */ OUT",
    "ZOOM */ REGION 10 -20 40 30",
    "MEASURE */ DISTANCE",
    "ASPECTRATIO */",
    "IMAGE */ earth.bmp SHOW",
    "WINDOW2D */ PLACE 100 50",
    "WINDOW2D */ TOOLBAR ON",
};

TEST_F(Maps, WithoutTheMapWindowLayerEveryMapCommandFailsAndServingGoesOn) {
  QoRmtMapSetServices(nullptr);
  for (const char* c : kMapCommands) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Say(std::string(c) + "\n"), "NACK");
  }
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

TEST_F(Maps, EachCommandReachesItsOperation) {
  g_rec = &rec;
  QoRmtMapSetServices(&kStandIn);
  // Gives window 9 one earlier zoom to return to. Latitude comes first here but longitude first in
  // the call, so it comes back as "world 9 -30 -10 60 50".
  rec.zoomStack[1].push_back({-10, -30, 50, 60});
  // The cases run in order on one recorder, and some depend on those before them. The first SHOW
  // puts earth.bmp on window 7, the second finds it there, TOGGLE takes it off, and HIDE then has
  // nothing to do.
  struct Case {
    const char* cmd;
    const char* want;
    const char* calls;  // '|' between calls
  } cases[] = {
      {"PRINT */", "ACK", "current 7|print 7"},
      {"PRINT */ 9", "ACK", "current 9|print 9"},
      {"PRINT */ 8", "NACK", ""},
      {"ZOOM */ IN", "ACK", "current 7|clear 3|arm 7 2 0"},
      {"ZOOM */ IN 9", "ACK", "current 9|clear 3|arm 9 2 0"},
      {"ZOOM */ IN 3", "NACK", ""},
      {"ZOOM */ OUT", "ACK", "current 7"},  // never zoomed: nothing changes
      {"ZOOM */ OUT 9", "ACK", "current 9|world 9 -30 -10 60 50|force 9|reproject 9|redraw 9"},
      {"ZOOM */ SIDEWAYS", "NACK", "current 7"},
      {"ZOOM */ REGION 10 -20 40 30", "ACK", "current 7|pick 7 -20 10|pick 7 30 40"},
      {"ZOOM */ REGION 10 -20 40 30 9", "ACK", "current 9|pick 9 -20 10|pick 9 30 40"},
      {"ZOOM */ REGION 40 -20 10 30", "NACK", ""},
      {"ZOOM */ BOX 10 -20 40 30", "NACK", "current 7"},
      {"ZOOM */ REGION 10 20", "NACK", ""},
      {"ZOOM */", "NACK", ""},
      {"MEASURE */ DISTANCE", "ACK", "current 7|disarm 7 2|arm 7 3 6.37814e+06"},
      {"MEASURE */ DISTANCE 9", "ACK", "current 9|disarm 9 2|arm 9 3 6.37814e+06"},
      // words the commands cannot read are refused before any window is touched
      {"MEASURE */ AREA", "NACK", ""},
      {"MEASURE */ FOO", "NACK", ""},
      {"MEASURE */", "NACK", ""},
      {"ASPECTRATIO */ 9", "ACK", "current 9|aspect 9"},
      {"ASPECTRATIO */", "ACK", "current 7|aspect 7"},
      {"ASPECTRATIO */ FOO", "NACK", ""},
      {"ASPECTRATIO */ 9x", "NACK", ""},
      {"ASPECTRATIO */ 9 9", "NACK", ""},
      {"PRINT */ FOO", "NACK", ""},
      {"IMAGE */ earth.bmp SHOW", "ACK", "current 7|show 7 /images/earth.bmp"},
      {"IMAGE */ earth.bmp SHOW", "ACK", "current 7"},
      {"IMAGE */ earth.bmp TOGGLE", "ACK", "current 7|hide 7 /images/earth.bmp"},
      {"IMAGE */ earth.bmp HIDE", "ACK", "current 7"},
      {"IMAGE */ earth.bmp show -10 -20 10 20 9", "ACK",
       "current 9|show 9 /images/earth.bmp -10 20"},
      {"IMAGE */ earth.bmp SHOW 10 -20 -10 20", "NACK", ""},
      {"IMAGE */ earth.bmp SHOW 1 2", "NACK", ""},
      {"IMAGE */ earth.bmp BLINK", "NACK", "current 7"},
      {"IMAGE */ nowhere.bmp SHOW", "NACK", "current 7"},
      {"WINDOW2D */ 2 PLACE 100 50", "ACK", "geometry 9 1 100 50 0"},
      {"WINDOW2D */ PLACE 100 50 2", "ACK", "geometry 9 1 100 50 0"},
      {"WINDOW2D */ SIZE 640 480", "ACK", "geometry 7 0 640 480 0"},
      {"WINDOW2D */ PLACE 100", "NACK", ""},
      {"WINDOW2D */ ICONIFY 2", "ACK", "geometry 9 2 0 0 0"},
      {"WINDOW2D */ raise", "ACK", "geometry 7 3 0 0 0"},
      {"WINDOW2D */ SETFRAME MINIMAL", "ACK", "geometry 7 4 0 0 1"},
      {"WINDOW2D */ SETFRAME ROUND", "NACK", ""},
      {"WINDOW2D */ TOOLBAR OFF 2", "ACK", "toolbar 9 0"},
      {"WINDOW2D */ TOOLBAR", "NACK", ""},
      {"WINDOW2D */ 3 RAISE", "NACK", ""},
      {"WINDOW2D */ 0 RAISE", "NACK", ""},
      {"WINDOW2D */ SPIN", "NACK", ""},
      {"WINDOW2D */ 2", "NACK", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    // Clears the calls alone; zoom stacks and shown images carry over to the next case.
    rec.calls.clear();
    EXPECT_EQ(Say(std::string(c.cmd) + "\n"), c.want);
    std::string got;
    for (const std::string& s : rec.calls) got += (got.empty() ? "" : "|") + s;
    EXPECT_EQ(got, c.calls);
  }
  EXPECT_EQ(Say("ZEPCONTROL / PING\n"), "Pyx is aliveACK");
}

}  // namespace

namespace {

// With the program's own map-window layer: the commands change the scenario's map window.
TEST_F(Maps, TheCommandsActOnTheScenariosMapWindow) {
  QoPyxMapServicesInstall();
  QoTGxMapEntry* m = QoGxMapFirst();
  ASSERT_NE(m, nullptr);
  // Points into the map's live attributes, so each check below reads what the last command left.
  const double* z = m->gfx->attr->zoom;
  EXPECT_EQ(Say("ZOOM */ OUT\n"), "ACK");  // never zoomed: nothing to undo
  EXPECT_DOUBLE_EQ(z[2], 90);
  EXPECT_EQ(Say("ZOOM */ REGION 10 -20 40 30\n"), "ACK");
  EXPECT_DOUBLE_EQ(z[0], 10);
  EXPECT_DOUBLE_EQ(z[2], 40);
  // The box spans 30 degrees of latitude and 50 of longitude. Longitude is widened to 60 about its
  // middle, 5, giving -25 to 35.
  EXPECT_DOUBLE_EQ(z[1], -25);  // two to one about the box's middle
  EXPECT_DOUBLE_EQ(z[3], 35);
  EXPECT_EQ(Say("ZOOM */ REGION 40 30 10 -20\n"), "NACK");
  EXPECT_EQ(Say("ZOOM */ IN 2\n"), "NACK");  // there is no map 2
  EXPECT_EQ(Say("ZOOM */ OUT\n"), "ACK");
  // Undoing the one zoom restores the whole world, latitude from -90 and longitude up to 180.
  EXPECT_DOUBLE_EQ(z[0], -90);
  EXPECT_DOUBLE_EQ(z[3], 180);
  EXPECT_EQ(Say("ZOOM */ IN\n"), "ACK");
  EXPECT_NE(m->window->slots[2].fn, nullptr);
  EXPECT_EQ(Say("MEASURE */ DISTANCE\n"), "ACK");  // the measure tool replaces the zoom box
  EXPECT_EQ(m->window->slots[2].fn, nullptr);
  EXPECT_NE(m->window->slots[3].fn, nullptr);
  EXPECT_EQ(Say("WINDOW2D */ TOOLBAR OFF\n"), "ACK");
  EXPECT_EQ(m->gfx->flags->flag[QO_DSP_SHOWTOOLBAR], 0);
  EXPECT_EQ(Say("WINDOW2D */ PLACE 100\n"), "NACK");
  EXPECT_EQ(Say("WINDOW2D */ 2 PLACE 100 50\n"), "NACK");
  EXPECT_EQ(Say("WINDOW2D */ PLACE 100 50 1\n"), "ACK");
  EXPECT_EQ(Say("WINDOW2D */ SETFRAME MINIMAL\n"), "ACK");
  EXPECT_EQ(Say("PRINT */\n"), "NACK");  // without the windowed shell no map window prints
}

}  // namespace
