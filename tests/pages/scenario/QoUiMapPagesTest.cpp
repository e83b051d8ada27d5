// The map window's property pages through their scenario messages: what each apply does to
// the map read back, the MAPATTRIBS words as one table (all or nothing), the resolution
// slider scale and ordering, the Soft VTR checks, the animation state words.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ScPageWorld.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "maps/QoGxMaAnnot.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaImage.h"
#include "maps/window/QoUiMapWin.h"
#include "objects/places/QoSunSvcs.h"
#include "objects/scenario/QoScAnim.h"
#include "pages/scenario/QoUiMapImg.h"
#include "pages/scenario/QoUiMapPages.h"
#include "pages/scenario/QoUiScGfx.h"
#include "time/QoUtAnim.h"

namespace {

// Drives the map property pages through the scenario's messages. A page's life is Init, ApplyPage,
// FreePage with the same page name and the same rec. The block Init returns belongs to rec, so
// neither may be used after FreePage. Between those calls the tests write widget values and call
// the change callbacks themselves, as setting a value triggers nothing.
class MapPages : public sctest::World {
 protected:
  // The first map of the scenario's map system. It is borrowed from that system, so the fixture
  // does not free it, and it must not be used once a test has sent RemoveGfx.
  QoTGxMapEntry* map = nullptr;
  void SetUp() override {
    sctest::World::SetUp();
    if (HasFatalFailure()) return;
    QoTGxMapSystem* s = QoGxMapSystemFind();
    // The world may come up without a map window. One is then made by message, and the system is
    // looked up again because there may have been none before.
    if (!s || s->count < 1) {
      QoErr e = 0;
      ExecFirst(sc.c_str(), QO_LOCAL, "UiCreateNewMapWindow", 0, e);
      s = QoGxMapSystemFind();
    }
    ASSERT_TRUE(s && s->count >= 1);
    map = s->maps[0];
    // The tests use these parts without looking again, so a map that lacks one stops here and not
    // in the middle of a test.
    ASSERT_TRUE(map->gfx && map->gfx->attr && map->gfx->flags && map->timeDisplay && map->softVtr &&
                map->window);
    // A fixed client size gives the time display known limits: x from -400 to 400 and y from -200
    // to 200. The refused positions -401 and 201 in the tests below rest on these two numbers.
    map->window->clientWidth = 400;
    map->window->clientHeight = 200;
  }
  // The page name is appended to the message name, blanks included, and the map travels in the
  // argument. The cast to B is unchecked, so B must be the block type of that page. Without a page
  // record the result is null, which the callers assert on.
  template <class B>
  B* Init(const std::string& page, QoTUiPageRec*& rec) {
    QoErr e = 0;
    QoTUiInitArg arg{};
    arg.argument = reinterpret_cast<QoWord>(map);
    rec = reinterpret_cast<QoTUiPageRec*>(ExecFirst(sc.c_str(), QO_LOCAL,
                                                    ("UiInitMapPropSheets" + page).c_str(),
                                                    reinterpret_cast<QoWord>(&arg), e));
    EXPECT_EQ(e, 0u) << page;
    return rec ? static_cast<B*>(rec->valueBlock) : nullptr;
  }
  // Clears e first, so the code seen afterwards belongs to this call. The answer is the map's
  // number on most pages, 0 when the page has no value block, and -1 from the Images page when a
  // shared image changed.
  QoWord ApplyPage(const std::string& page, QoTUiPageRec* rec, QoErr& e) {
    e = 0;
    return ExecFirst(sc.c_str(), QO_LOCAL, ("UiApplyMapPropSheets" + page).c_str(),
                     reinterpret_cast<QoWord>(rec), e);
  }
  // Ends the life of rec and of the block Init returned for it. The error is not looked at.
  void FreePage(const std::string& page, QoTUiPageRec* rec) {
    QoErr e = 0;
    ExecFirst(sc.c_str(), QO_LOCAL, ("UiFreeMapPropSheets" + page).c_str(),
              reinterpret_cast<QoWord>(rec), e);
  }
};

// Follows one page from the stored record to the widgets and back: the enabling chain from the
// display box to the background colour, the limits of x, and where each widget's value lands on
// apply.
TEST_F(MapPages, AttributesApplyWritesTheTimeDisplayAndSwitches) {
  *map->timeDisplay = {0, 1, 1, 2, 20, -20, 0, 0};
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiMapAttr>("Attributes", rec);
  ASSERT_TRUE(b);
  // display off: everything of the time display disabled, the positions read-only
  EXPECT_EQ(b->textColor.state.disabled, 1);
  // Read-only is kept in editable, apart from the disabled state that the colours use.
  EXPECT_EQ(b->x.editable, 0);
  b->display.value = 1;
  // The callback does the enabling. The new value on its own would leave the colour disabled.
  b->display.change(b);
  EXPECT_EQ(b->textColor.state.disabled, 0);
  EXPECT_EQ(b->backColor.state.disabled, 1);  // "Background:" is off (transparent)
  b->background.value = 1;
  b->background.change(b);
  EXPECT_EQ(b->backColor.state.disabled, 0);
  // x runs from -W to W of the client size
  EXPECT_TRUE(QoUiEditParse(b->x, "-400").empty());
  EXPECT_FALSE(QoUiEditParse(b->x, "-401").empty());
  // The accepted "-400" was stored by the parse, and the refused "-401" after it must leave that
  // value alone.
  EXPECT_EQ(b->x.value, -400);
  b->extents.value = 1;
  b->terrain.value = 1;
  // the colour names of the Application (this one may have none)
  b->textColor.items = {{"Black", 0}, {"White", 1}, {"Red", 2}, {"Green", 3}};
  // The choice list was just replaced, so index 3 is Green, whose value 3 is what apply stores as
  // the text colour.
  b->textColor.selected = 3;
  QoErr e = 0;
  EXPECT_EQ(ApplyPage("Attributes", rec, e), static_cast<QoWord>(map->mapNum));
  EXPECT_EQ(e, 0u);
  const QoTGxMapTimeDisplay& t = *map->timeDisplay;
  EXPECT_EQ(t.show, 1);
  // The box and the record say the opposite: a checked background is stored as transparent 0.
  EXPECT_EQ(t.transparent, 0);
  EXPECT_EQ(t.textColor, 3);
  EXPECT_EQ(t.xPosition, -400);
  // y was not edited and comes back as the -20 it started from.
  EXPECT_EQ(t.yPosition, -20);
  EXPECT_EQ(map->gfx->attr->showImageExtents, 1);
  // Extents and terrain sit on the same page but are stored apart, one in the map's attributes and
  // one among its display flags.
  EXPECT_EQ(map->gfx->flags->flag[QO_DSP_SHOWDTEDREGIONS], 1);
  FreePage("Attributes", rec);
  // without its value block: 10000 and nothing
  QoTUiPageRec empty{};
  EXPECT_EQ(ApplyPage("Attributes", &empty, e), 0u);
  EXPECT_EQ(e, QO_UI_MAP_ERR);
}

// Runs the words directly first, where each case can name its full result, and then through the
// scenario's message to see the error code and the reason handed back.
TEST_F(MapPages, MapAttribsWordsAreAllOrNothing) {
  const std::vector<std::string> colours = {"Black", "White", "Red", "Green"};
  // want is the whole time display after the words. For a refused line it equals the starting
  // record, which is how a half-done change shows up: "SCENTIME XY 10" has a good x, and x still
  // has to be 5.
  struct Case {
    const char* text;
    bool ok;
    QoTGxMapTimeDisplay want;  // show, text colour, transparent, back colour, x, y
    int32_t extents;
  } cases[] = {
      {"SCENTIME BACK OFF RED", true, {0, 1, 1, 2, 5, 6, 0, 0}, 0},
      {"SCENTIME BACK ON 3", true, {0, 1, 0, 3, 5, 6, 0, 0}, 0},
      {"SCENTIME DISP ON GREEN", true, {1, 3, 1, 0, 5, 6, 0, 0}, 0},
      {"SCENTIME XY 10 -7", true, {0, 1, 1, 0, 10, -7, 0, 0}, 0},
      {"SCENTIME XY -400 200", true, {0, 1, 1, 0, -400, 200, 0, 0}, 0},
      {"DISPLAY IMGEXTS ON", true, {0, 1, 1, 0, 5, 6, 0, 0}, 1},
      // refused, and nothing of them stays
      {"SCENTIME XY 10", false, {0, 1, 1, 0, 5, 6, 0, 0}, 0},
      {"SCENTIME XY 10 X", false, {0, 1, 1, 0, 5, 6, 0, 0}, 0},
      {"SCENTIME XY -401 0", false, {0, 1, 1, 0, 5, 6, 0, 0}, 0},
      {"SCENTIME XY 0 201", false, {0, 1, 1, 0, 5, 6, 0, 0}, 0},
      {"SCENTIME DISP MAYBE", false, {0, 1, 1, 0, 5, 6, 0, 0}, 0},
      {"SCENTIME DISP ON PURPLE", false, {0, 1, 1, 0, 5, 6, 0, 0}, 0},
      {"SCENTIME BACK ON 4", false, {0, 1, 1, 0, 5, 6, 0, 0}, 0},
      {"SCENTIME BACK ON 99999999999", false, {0, 1, 1, 0, 5, 6, 0, 0}, 0},
      {"DISPLAY IMGEXTS YES", false, {0, 1, 1, 0, 5, 6, 0, 0}, 0},
      {"DISPLAY NOTHING ON", false, {0, 1, 1, 0, 5, 6, 0, 0}, 0},
      {"SCENTIME", false, {0, 1, 1, 0, 5, 6, 0, 0}, 0},
  };
  // Each case starts again from {0, 1, 1, 0, 5, 6}. "SCENTIME BACK ON 3" thus changes two fields,
  // transparent to 0 and the back colour to 3. "BACK ON 4" is one past the four colour names,
  // which count from 0.
  for (const Case& c : cases) {
    *map->timeDisplay = {0, 1, 1, 0, 5, 6, 0, 0};
    map->gfx->attr->showImageExtents = 0;
    std::string why;
    EXPECT_EQ(QoUiMapAttribs(map, colours, c.text, why), c.ok) << c.text;
    // The reason and the answer must agree: why is empty exactly when the words were taken.
    EXPECT_EQ(why.empty(), c.ok) << c.text << ": " << why;
    const QoTGxMapTimeDisplay& t = *map->timeDisplay;
    EXPECT_EQ(t.show, c.want.show) << c.text;
    EXPECT_EQ(t.textColor, c.want.textColor) << c.text;
    EXPECT_EQ(t.transparent, c.want.transparent) << c.text;
    EXPECT_EQ(t.backColor, c.want.backColor) << c.text;
    EXPECT_EQ(t.xPosition, c.want.xPosition) << c.text;
    EXPECT_EQ(t.yPosition, c.want.yPosition) << c.text;
    EXPECT_EQ(map->gfx->attr->showImageExtents, c.extents) << c.text;
  }
  // through the scenario's message, on the current map window: -1 and the reason
  QoGxSetCurrentWindow(map->window);
  char text[] = "SCENTIME XY 12 34";
  QoTUiMapAttribsRequest req{0, nullptr, text, {}};
  QoErr e = 0;
  ExecFirst(sc.c_str(), QO_LOCAL, "UiIPCMapPropSheetsAttributes", reinterpret_cast<QoWord>(&req),
            e);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(map->timeDisplay->xPosition, 12);
  EXPECT_EQ(map->timeDisplay->yPosition, 34);
  char bad[] = "SCENTIME XY 1";
  req.text = bad;
  ExecFirst(sc.c_str(), QO_LOCAL, "UiIPCMapPropSheetsAttributes", reinterpret_cast<QoWord>(&req),
            e);
  // The cast turns -1 into QoErr's own type, as the error code is compared in that type.
  EXPECT_EQ(e, static_cast<QoErr>(-1));
  // The reason names the word that is missing, here y, since x was given.
  EXPECT_NE(req.why.find("y position"), std::string::npos) << req.why;
  // Still the 12 of the accepted message before, although the refused one brought a good x of 1.
  EXPECT_EQ(map->timeDisplay->xPosition, 12);
}

// Covers the slider scale, the rule that the five transition distances do not grow from one to the
// next, and what apply writes when swapping is switched off.
TEST_F(MapPages, ResolutionSliderScaleOrderAndApply) {
  // The position is ten times the decimal logarithm with the fraction dropped: 25000 gives 43.98
  // and so 43, 97.65625 gives 19.9 and so 19. Below 1 the scale turns negative, and 0.1 lands on
  // -10.
  struct Pos {
    double d;
    int32_t p;
  } scale[] = {{25000, 43},    {6250, 37}, {1562.5, 31}, {390.625, 25},
               {97.65625, 19}, {0.1, -10}, {1, 0}};
  for (const Pos& s : scale) EXPECT_EQ(QoUiMapResolPosition(s.d), s.p) << s.d;
  // Position and distance are not exact inverses. 25000 sits at 43, but 43 stands for about 19953,
  // so a distance taken back from the slider would lose its fraction.
  EXPECT_NEAR(QoUiMapResolDistance(43), std::pow(10.0, 4.3), 1e-6);
  map->gfx->attr->swapResolution = 1;
  map->gfx->attr->resolution = 3;
  // Each distance is a quarter of the one before: 20000, 5000, 1250, 312.5 and 78.125. The checks
  // below count on these values.
  for (int32_t i = 0; i < 5; ++i) map->gfx->attr->swapDist[i] = 20000.0 / (1 << (2 * i));
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiMapResol>("Resolution", rec);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->distance[0].value, 20000.0);
  EXPECT_EQ(b->slider[0].value, 43);
  EXPECT_FALSE(QoUiEditParse(b->distance[1], "200000").empty());  // above 100000: refused
  // raising transition 1 above transition 0 raises 0; the smaller later ones stay
  b->distance[1].value = 50000.0;  // internal units (the field shows the user's)
  b->distance[1].change(b);
  // Transition 1 went from 5000 to 50000, above the 20000 of transition 0, so transition 0 is
  // pulled up to the same value.
  EXPECT_EQ(b->distance[0].value, 50000.0);
  // 1250 is already below 50000, so raising a transition leaves the later ones untouched.
  EXPECT_EQ(b->distance[2].value, 20000.0 / 16);
  // lowering transition 0 lowers every later one that would exceed it
  b->distance[0].value = 100;
  b->distance[0].change(b);
  // The invariant the page keeps after an edit: no transition is larger than the one before it.
  for (int32_t i = 1; i < 5; ++i) EXPECT_LE(b->distance[i].value, b->distance[i - 1].value) << i;
  // With transition 0 at 100, the 50000, 1250 and 312.5 behind it are all cut to 100. The last, at
  // 78.125, already fits and stays.
  EXPECT_EQ(b->distance[1].value, 100.0);
  EXPECT_EQ(b->distance[4].value, 20000.0 / 256);
  // the slider end of 0.1
  b->distance[4].value = 0.1;
  b->distance[4].change(b);
  // The plain scale gives -10 for 0.1, but the slider itself starts at 0 and stops there.
  EXPECT_EQ(b->slider[4].value, 0);
  // off: everything disabled; applying sets VeryLow
  b->swap.value = 0;
  b->swap.change(b);
  EXPECT_EQ(b->distance[2].state.disabled, 1);
  EXPECT_EQ(b->slider[2].state.disabled, 1);
  QoErr e = 0;
  EXPECT_EQ(ApplyPage("Resolution", rec, e), static_cast<QoWord>(map->mapNum));
  // The map started at resolution 3, so 0 here was written by apply.
  EXPECT_EQ(map->gfx->attr->resolution, 0);
  EXPECT_EQ(map->gfx->attr->swapResolution, 0);
  // An infinite limit, which no viewing distance can exceed, so the coarsest resolution holds
  // however far the map is zoomed out.
  EXPECT_EQ(map->gfx->attr->vlowLimit, HUGE_VAL);
  // The distances are stored even though swapping is off, so the edited 100 is there when it is
  // switched on again.
  EXPECT_EQ(map->gfx->attr->swapDist[1], 100.0);
  FreePage("Resolution", rec);
}

// Checks the folder and name rules first by direct call, then through the page's verify message,
// and last what apply stores and how a stored record with unknown values opens.
TEST_F(MapPages, SoftVtrVerifiesItsFolderAndApplies) {
  pyxtest::TempFolder dir;
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiMapSoftVtr>("Soft VTR", rec);
  ASSERT_TRUE(b);
  // A map that has no base name yet opens with the prefix "Pyxsnap".
  EXPECT_EQ(b->prefix.text, map->softVtr->baseName ? map->softVtr->baseName : "Pyxsnap");
  // off: nothing to say, even empty
  b->enable.value = 0;
  b->directory.text.clear();
  b->prefix.text.clear();
  EXPECT_TRUE(QoUiMapSoftVtrProblems(b).empty());
  b->enable.value = 1;
  b->enable.change(b);
  EXPECT_EQ(b->frame.state.disabled, 0);
  const std::string missing = dir.path() + "/nowhere";
  // says is the first line of the answer, empty when there is nothing to report. The row with a
  // missing folder and no prefix shows the order: the empty base name is reported ahead of the
  // folder that does not exist.
  struct Case {
    std::string directory, prefix, says;
  } cases[] = {
      {"", "run", "No directory path specified!"},
      {missing, "run", "Directory path " + missing + " is invalid!"},
      {missing, "", "No base name specified!"},
      {dir.path(), "../run", "File name prefix ../run may not name a folder!"},
      {dir.path(), "run", ""},
  };
  for (const Case& c : cases) {
    b->directory.text = c.directory;
    b->prefix.text = c.prefix;
    const std::vector<std::string> said = QoUiMapSoftVtrProblems(b);
    // The empty answer has to be caught before said[0] is read. An empty list then compares equal
    // to the empty text of the good case.
    EXPECT_EQ(said.empty() ? "" : said[0], c.says) << c.directory << " " << c.prefix;
  }
  // a folder that cannot take files is no place for frames
  const std::string locked = dir.path() + "/locked";
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(
      locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  b->directory.text = locked;
  // A user such as root may write whatever the permission bits say. The refusal can be expected
  // only where the system really denies writing.
  if (access(locked.c_str(), W_OK) != 0) {
    EXPECT_FALSE(QoUiMapSoftVtrProblems(b).empty());
  }
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  // verify through the page message keeps the sheet with its lines
  b->directory.text.clear();
  QoErr e = 0;
  // The page name keeps its blank inside the message name. The answer points to the lines to show,
  // and a null answer would mean there is nothing to say.
  auto* msg = reinterpret_cast<QoTUiMsgLines*>(ExecFirst(
      sc.c_str(), QO_LOCAL, "UiVerifyMapPropSheetsSoft VTR", reinterpret_cast<QoWord>(rec), e));
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->lines, std::vector<std::string>{"No directory path specified!"});
  // applied: the six words, then the frame named run0007.tif
  b->directory.text = dir.path();
  b->prefix.text = "run";
  b->frame.value = 7;
  // Chosen by value and not by index, because the list leaves values out: format 2, for one, is
  // not among the choices, as the end of this test shows.
  ASSERT_TRUE(QoUiChoiceSetByValue(&b->format, 3));
  ASSERT_TRUE(QoUiChoiceSetByValue(&b->digits, 4));
  EXPECT_EQ(ApplyPage("Soft VTR", rec, e), static_cast<QoWord>(map->mapNum));
  const QoTGxMapSoftVtr& v = *map->softVtr;
  EXPECT_EQ(v.enabled, 1);
  EXPECT_EQ(std::string(v.directory), dir.path());
  EXPECT_EQ(v.format, 3);
  EXPECT_EQ(v.digits, 4);
  // Frame 7 padded to four digits gives 0007, and format 3 supplies the extension.
  EXPECT_EQ(QoScFrameFileName(v.baseName, v.digits, v.frame) + QoGxImageExtension(v.format),
            "run0007.tif");
  FreePage("Soft VTR", rec);
  // a record whose format or digits the choices lack opens on their first item
  map->softVtr->format = 2;
  map->softVtr->digits = 9;
  b = Init<QoTUiMapSoftVtr>("Soft VTR", rec);
  ASSERT_TRUE(b);
  // selected is an index into the choices. The stored 2 and 9 match no item, so both lists fall
  // back to index 0 instead of pointing nowhere.
  EXPECT_EQ(b->format.selected, 0);
  EXPECT_EQ(b->digits.selected, 0);
  FreePage("Soft VTR", rec);
}

// Tests which word wins when several mode bits are set, and then that a scenario without maps can
// go on animating without filling the error log.
TEST_F(MapPages, AnimationStateWordsInTheirOrder) {
  // The state is looked at before the mode, so a paused animation in real time is "Paused". Among
  // the running ones the order is real time, scaled real time, loop, stop: LOOP with STOP_AT_END
  // reads "Loop Mode", and the loop bit beside REALTIME is ignored.
  struct Case {
    int32_t state, mode;
    const char* word;
  } cases[] = {
      {QO_ANIM_STOPPED, QO_ANIM_REALTIME, "Inactive"},
      {QO_ANIM_PAUSED, QO_ANIM_REALTIME | QO_ANIM_LOOP, "Paused"},
      {QO_ANIM_RUNNING, QO_ANIM_REALTIME | QO_ANIM_LOOP, "Realtime"},
      {QO_ANIM_RUNNING, QO_ANIM_XREALTIME | QO_ANIM_LOOP, "X Realtime"},
      {QO_ANIM_RUNNING, QO_ANIM_LOOP | QO_ANIM_STOP_AT_END, "Loop Mode"},
      {QO_ANIM_RUNNING, QO_ANIM_STOP_AT_END, "Stop Mode"},
      {QO_ANIM_RUNNING, QO_ANIM_NORMAL, "Running"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(QoScAnimStateText(c.state, c.mode), c.word) << c.state << " " << c.mode;
  // Without its map system a scenario answers 5000; a program without windows (no WinInfo
  // from a shell) cycles on without maps, so that is not posted on every cycle.
  QoErr e = 0;
  // The silence tested below holds for a program without windows. A WinInfo handler in this world
  // would make it a different case, so its absence is checked first.
  ASSERT_NE(QoUtHasHandler(sc.c_str(), QO_UPLOCAL, "WinInfo", e), 1);
  // Takes the map system away, which leaves the fixture's map pointer unusable for the rest of
  // this test.
  ExecFirst(sc.c_str(), QO_LOCAL, "RemoveGfx", 0, e);
  // Created after the removal, so it counts what the three cycles post and nothing from before.
  QoUtErrorRecorder quiet;
  for (int cycle = 0; cycle < 3; ++cycle) {
    ExecFirst(sc.c_str(), QO_LOCAL, "UiDisplayAnimTime", 0, e);
    // Each cycle still answers 5000 to its caller; it is just not posted as an error.
    EXPECT_EQ(e, 5000u);
  }
  EXPECT_EQ(quiet.errors(), 0);
}

// What a test's recording handlers saw: the map entries PrintMap got, the names of the
// window menu's updates.
std::vector<QoWord>& MapPagesPrinted() {
  // Kept in a function-level static because the handler is a plain function without captures and
  // has nowhere else to write. It outlives the test, so a test that uses it clears it first.
  static std::vector<QoWord> p;
  return p;
}
// Shared between a capture-free handler and its test in the same way as the list of printed maps,
// and cleared by the test before use.
std::vector<std::string>& MapPagesMenuNames() {
  static std::vector<std::string> n;
  return n;
}

// Replaces the real printing with a handler that records which map it was given, so the test can
// check both the choice of maps and their order.
TEST_F(MapPages, PrintMapsPrintsTheSelectedRowsInListOrder) {
  const QoTMethod rec[] = {{"PrintMap",
                            [](const char*, QoWord data, QoWord arg, QoErr& err) -> QoWord {
                              err = 0;
                              // The argument is the map entry itself, kept as a word and compared
                              // with the entry's address below.
                              MapPagesPrinted().push_back(arg);
                              return data;
                            },
                            0}};
  QoErr e = 0;
  // Added to the class after the fixture has made its scenario, and that existing scenario answers
  // with it too.
  QoUtAddClassMethods("Scenario", rec, 1, e);
  ASSERT_EQ(e, 0u);
  MapPagesPrinted().clear();
  // The fixture supplies at least one map. The ASSERT inside also ends the loop: if a window could
  // not be made, the count would stay below 3 for ever.
  while (QoGxMapSystemFind()->count < 3) {
    ExecFirst(sc.c_str(), QO_LOCAL, "UiCreateNewMapWindow", 0, e);
    ASSERT_EQ(e, 0u);
  }
  const QoTGxMapSystem* sys = QoGxMapSystemFind();
  // Opened by its own message with no argument, not through Init: the page lists all maps of the
  // scenario and belongs to none of them.
  QoTUiPageRec* page =
      reinterpret_cast<QoTUiPageRec*>(ExecFirst(sc.c_str(), QO_LOCAL, "UiInitPrintMaps", 0, e));
  ASSERT_TRUE(page && page->valueBlock);
  auto* b = static_cast<QoTUiPrintMaps*>(page->valueBlock);
  ASSERT_EQ(b->maps.rows.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    // No row is preselected, so applying the page at once prints nothing.
    EXPECT_EQ(b->maps.rows[static_cast<size_t>(i)].selected, 0);
    EXPECT_EQ(b->maps.rows[static_cast<size_t>(i)].columns.at(0), QoGxMapViewName(sys->maps[i]));
  }
  EXPECT_EQ(ExecFirst(sc.c_str(), QO_LOCAL, "UiDialogPrintMapsButtonMask", 0, e), 5);
  // nothing selected: nothing printed; the first and third: those two, first before third
  EXPECT_EQ(Apply(sc, "PrintMaps", page), 0);
  EXPECT_TRUE(MapPagesPrinted().empty());
  b->maps.rows[0].selected = b->maps.rows[2].selected = 1;
  Apply(sc, "PrintMaps", page);
  // Both the choice and the order count: entries 0 and 2, in list order, and the middle one
  // absent.
  EXPECT_EQ(MapPagesPrinted(), (std::vector<QoWord>{reinterpret_cast<QoWord>(sys->maps[0]),
                                                    reinterpret_cast<QoWord>(sys->maps[2])}));
  Free(sc, "PrintMaps", page);
}

// Records the menu updates that a rename sends, once while map windows exist and once after they
// are gone.
TEST_F(MapPages, RenameUpdatesTheWindowMenuOnlyWithMapWindows) {
  const QoTMethod rec[] = {{"UpdateWindowsMenu",
                            [](const char*, QoWord data, QoWord arg, QoErr& err) -> QoWord {
                              err = 0;
                              // A null name is recorded as an empty text, since a string cannot be
                              // built from a null pointer.
                              MapPagesMenuNames().emplace_back(
                                  arg ? reinterpret_cast<const char*>(arg) : "");
                              return data;
                            },
                            0}};
  QoErr e = 0;
  QoUtAddClassMethods("Scenario", rec, 1, e);
  ASSERT_EQ(e, 0u);
  MapPagesMenuNames().clear();
  ExecFirst(sc.c_str(), QO_LOCAL, "RENAME", 0, e);
  ASSERT_EQ(MapPagesMenuNames().size(), 1u);
  // The menu is given the instance's name, not its full path.
  EXPECT_EQ(MapPagesMenuNames()[0], QoUtGetInstName(sc.c_str(), e));
  // no map window: no menu update (and no title to change)
  ExecFirst(sc.c_str(), QO_LOCAL, "RemoveGfx", 0, e);
  ExecFirst(sc.c_str(), QO_LOCAL, "RENAME", 0, e);
  // The count is still the 1 of the first rename, so the second sent no update.
  EXPECT_EQ(MapPagesMenuNames().size(), 1u);
}

// Degrees in one radian. The page's angle fields hold radians while the map's centre and zoom box
// hold degrees, and the tests convert with this.
constexpr double kMapProjR2D = 57.29577951308232;

// Goes through the ten projections for their names and enabled fields, then follows the fifth
// field, which serves as field of view or display height depending on the projection.
TEST_F(MapPages, ProjectionNamesEnablingAndTheFifthField) {
  map->gfx->attr->proj.code = 8;
  map->gfx->attr->proj.coordSys = 2;  // TrueECI
  // Stored in radians, so this is a field of view of 20 degrees.
  map->gfx->attr->proj.fov = 20.0 / kMapProjR2D;
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiMapProj>("Projection", rec);
  ASSERT_TRUE(b);
  // The order is part of the data: a name's index is the code stored in the map, so 5 is
  // Orthographic and 8 Perspective in the cases below.
  const char* names[] = {"Azimuthal Equidistant",
                         "Equidistant Cylindrical",
                         "Mercator",
                         "Miller",
                         "Mollweide",
                         "Orthographic",
                         "Sinusoidal",
                         "Stereographic",
                         "Perspective",
                         "Hammer-Aitoff"};
  ASSERT_EQ(b->projection.items.size(), 10u);
  for (int32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(b->projection.items[static_cast<size_t>(i)].text, names[i]);
    EXPECT_EQ(b->projection.items[static_cast<size_t>(i)].value, i);
  }
  EXPECT_EQ(b->projection.selected, 8);
  // The stored 2 is shown as plain ECI. Apply then writes 1, so the 2 does not survive a visit to
  // this page.
  EXPECT_EQ(b->coordSys.items.at(static_cast<size_t>(b->coordSys.selected)).text, "ECI");
  // the enabling rule: lat, lon, alt, coordinate system, fifth field
  struct Case {
    int32_t code;
    int32_t lat, lon, alt, coord, fifth;
    const char* label;
  } cases[] = {
      {0, 1, 1, 0, 0, 0, "Field of View:"},  {7, 1, 1, 0, 0, 0, "Field of View:"},
      {1, 0, 1, 0, 0, 0, "Field of View:"},  {2, 0, 1, 0, 0, 0, "Field of View:"},
      {3, 0, 1, 0, 0, 0, "Field of View:"},  {4, 0, 1, 0, 0, 0, "Field of View:"},
      {6, 0, 1, 0, 0, 0, "Field of View:"},  {9, 0, 1, 0, 0, 0, "Field of View:"},
      {5, 1, 1, 0, 1, 1, "Display Height:"}, {8, 1, 1, 1, 1, 1, "Field of View:"},
  };
  for (const Case& c : cases) {
    b->projection.selected = c.code;
    b->projection.change(b);
    EXPECT_EQ(b->lat.state.disabled, !c.lat) << c.code;
    EXPECT_EQ(b->lon.state.disabled, !c.lon) << c.code;
    EXPECT_EQ(b->alt.state.disabled, !c.alt) << c.code;
    EXPECT_EQ(b->coordSys.state.disabled, !c.coord) << c.code;
    EXPECT_EQ(b->fifth.state.disabled, !c.fifth) << c.code;
    // Only code 5 changes the label. The projections whose fifth field is disabled show "Field of
    // View:" as well.
    EXPECT_EQ(b->fifthLabel.text, c.label) << c.code;
  }
  // Perspective and Orthographic keep their own fifth values, each with its own range
  b->projection.selected = 8;
  b->projection.change(b);
  // Switching to Perspective brings the stored 20 degrees into the shared field, with that
  // projection's own limits.
  EXPECT_DOUBLE_EQ(b->fifth.value, 20.0 / kMapProjR2D);
  EXPECT_FALSE(QoUiEditParse(b->fifth, "0.001").empty());  // below 1 degree (in degrees or radians)
  b->projection.selected = 5;
  b->projection.change(b);
  EXPECT_DOUBLE_EQ(b->fifth.value, 20000000.0);          // no globe view yet: the default height
  EXPECT_FALSE(QoUiEditParse(b->fifth, "0.5").empty());  // below 1000 m (in metres or km)
  b->fifth.value = 30000000.0;
  // The callback files the new height under Orthographic. The field is about to be reused for the
  // field of view, so a value not filed by then would be lost.
  b->fifth.change(b);
  b->projection.selected = 8;
  b->projection.change(b);
  // Back in Perspective the field must show its own 20 degrees again and not the 30000000 just
  // entered for the other projection.
  EXPECT_DOUBLE_EQ(b->fifth.value, 20.0 / kMapProjR2D);
  b->projection.selected = 5;
  b->projection.change(b);
  EXPECT_DOUBLE_EQ(b->fifth.value, 30000000.0);
  // applied: ECI stored as 1, the display height in the globe view
  QoErr e = 0;
  EXPECT_EQ(ApplyPage("Projection", rec, e), static_cast<QoWord>(map->mapNum));
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(map->gfx->attr->proj.code, 5);
  // The coordinate system started as 2 and comes back as the 1 of the ECI choice.
  EXPECT_EQ(map->gfx->attr->proj.coordSys, 1);
  // The map had no globe view when the page opened, so apply has to provide one. The ASSERT guards
  // the read that follows.
  ASSERT_TRUE(map->gfx->attr->proj.globe);
  EXPECT_DOUBLE_EQ(map->gfx->attr->proj.globe->orthoRadius, 30000000.0);
  FreePage("Projection", rec);
  // a map without a page record: 10000 from apply, tab select and deselect
  for (const char* verb : {"UiApplyMapPropSheetsProjection", "UiTabSelectMapPropSheetsProjection",
                           "UiTabDeselectMapPropSheetsProjection"}) {
    // Cleared for each message, so an error left by the one before cannot pass for this one's.
    e = 0;
    ExecFirst(sc.c_str(), QO_LOCAL, verb, 0, e);
    EXPECT_EQ(e, QO_UI_MAP_ERR) << verb;
  }
}

// Covers two things apply derives from the centre fields: a latitude kept just short of either
// pole, and the centre as a body-fixed position.
TEST_F(MapPages, ProjectionApplyNudgesBothPolesAndStoresTheBodyFixedCentre) {
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiMapProj>("Projection", rec);
  ASSERT_TRUE(b);
  // 90 is stored as 89.999999 and -90 as -89.999999, while latitudes away from the poles go
  // through unchanged.
  struct Case {
    double latDeg, stored;
  } cases[] = {{90, 90 - 1e-6}, {-90, -90 + 1e-6}, {45, 45}, {-12.5, -12.5}};
  QoErr e = 0;
  for (const Case& c : cases) {
    b->projection.selected = 2;  // Mercator: the latitude field disabled, still written
    b->projection.change(b);
    // The field takes radians, but the map's centre is compared in degrees below.
    b->lat.value = c.latDeg / kMapProjR2D;
    ApplyPage("Projection", rec, e);
    EXPECT_EQ(e, 0u);
    // The tolerance of 1e-9 is a thousand times finer than the shift of 1e-6, so a pole stored
    // without the shift would fail here.
    EXPECT_NEAR(map->gfx->attr->proj.centerLat, c.stored, 1e-9) << c.latDeg;
    EXPECT_EQ(map->gfx->attr->proj.code, 2);
  }
  // the body-fixed centre, against the reference conversion of the Earth's ellipsoid
  std::ifstream ref(std::string(PYX_TEST_DATA_DIR) + "/astro/shape_reference.txt");
  // The beginning of the reference row wanted: an equatorial radius and flattening, then latitude
  // 45, longitude 90 and height 400000. The blank at the end keeps a longer number from matching.
  std::string line, want = "OBL 6378137.0 0.0033528106647474805 45 90 400000.0 ";
  double x = 0, y = 0, z = 0;
  bool found = false;
  // Reads on until a row starts with the wanted text and its three remaining numbers parse as x, y
  // and z. A row that matches but does not parse is passed over.
  while (!found && std::getline(ref, line))
    if (line.rfind(want, 0) == 0)
      found = std::sscanf(line.c_str() + want.size(), "%lf %lf %lf", &x, &y, &z) == 3;
  // Without the row x, y and z would still be zero and the comparison would mean nothing.
  ASSERT_TRUE(found);
  // The same point as in the reference row, entered as the page holds it: angles in radians,
  // altitude in metres.
  b->lat.value = 45 / kMapProjR2D;
  b->lon.value = 90 / kMapProjR2D;
  b->alt.value = 400000.0;
  ApplyPage("Projection", rec, e);
  const double* v = map->gfx->attr->proj.viewpoint;
  // The radius above is in metres, so the three coordinates have to agree to a millimetre.
  EXPECT_NEAR(v[0], x, 1e-3);
  EXPECT_NEAR(v[1], y, 1e-3);
  EXPECT_NEAR(v[2], z, 1e-3);
  EXPECT_DOUBLE_EQ(map->gfx->attr->proj.altitude, 400000.0);
  FreePage("Projection", rec);
}

// Tests the recentring of the zoom box on its own first, then a map click that has to use it while
// the Projection tab is active.
TEST_F(MapPages, ProjectionClickRecentresTheZoomBoxInsideTheWorld) {
  // The edges run south, west, north, east. With code 1 a box 60 high around y 10 becomes -20 to
  // 40. With code 2 around 80 it would reach 110, so it slides down to 30 to 90 and keeps its
  // height. Code 9 does the same at the south end.
  struct Case {
    int32_t code;
    double zoom[4], y;
    double want[4];
  } cases[] = {
      // cylindrical: centred on the click's ordinate; near the pole the north edge at 90
      {1, {-30, -60, 30, 60}, 10, {-20, -60, 40, 60}},
      {2, {-30, -60, 30, 60}, 80, {30, -60, 90, 60}},
      {9, {-30, -60, 30, 60}, -85, {-90, -60, -30, 60}},
      // the others: centred on the origin
      {0, {10, 20, 50, 100}, 70, {-20, -40, 20, 40}},
      {7, {-90, -180, 90, 180}, 0, {-90, -180, 90, 180}},
  };
  for (const Case& c : cases) {
    // The function changes the box in place, so it gets a copy and the case keeps its starting
    // values.
    double z[4] = {c.zoom[0], c.zoom[1], c.zoom[2], c.zoom[3]};
    QoUiMapProjRecentre(z, c.code, c.y);
    for (int k = 0; k < 4; ++k)
      EXPECT_DOUBLE_EQ(z[k], c.want[k]) << c.code << " " << c.y << " edge " << k;
  }
  // a click while the page is the active tab recentres the map at once
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiMapProj>("Projection", rec);
  ASSERT_TRUE(b);
  QoErr e = 0;
  // Selecting the tab adds the page's click callback to the map's list.
  ExecFirst(sc.c_str(), QO_LOCAL, "UiTabSelectMapPropSheetsProjection",
            reinterpret_cast<QoWord>(rec), e);
  EXPECT_EQ(e, 0u);
  const QoTList* cbs = map->gfx->callbacks;
  ASSERT_TRUE(cbs);
  // The map may carry other callbacks too, so the count is remembered and compared after the tab
  // is left, not expected to be exactly 1.
  const int32_t armed = QoUtListNumEntries(cbs, e);
  EXPECT_GE(armed, 1);
  double* zoom = map->gfx->attr->zoom;
  zoom[0] = -30, zoom[1] = -60, zoom[2] = 30, zoom[3] = 60;
  // The map's own code and the page's choice are both set to the equidistant cylindrical
  // projection, so the click finds them in agreement.
  map->gfx->attr->proj.code = 1;
  b->projection.selected = 1;
  b->projection.change(b);
  QoTGxMapPoint click{};
  click.lat = 20 / kMapProjR2D;
  click.lon = 40 / kMapProjR2D;
  // The same point twice: lat and lon in radians above, mapX and mapY in the projection's units.
  // For this projection those are degrees, with the longitude as x.
  click.mapX = 40, click.mapY = 20, click.button = 1;
  // Called directly, as the map would on a click. This callback is handed the page record, whereas
  // those of the text and image pages are handed the value block.
  QoUiMapProjClick(&click, reinterpret_cast<QoWord>(rec));
  // No apply has been sent since the page opened, so the new centre comes from the click itself.
  EXPECT_NEAR(map->gfx->attr->proj.centerLat, 20, 1e-9);
  EXPECT_NEAR(map->gfx->attr->proj.centerLon, 40, 1e-9);
  // The box is 60 degrees high, so centred on the clicked latitude 20 it runs from -10 to 50. Its
  // west and east edges stay, although the centre longitude moved to 40.
  EXPECT_NEAR(zoom[0], -10, 1e-6);
  EXPECT_NEAR(zoom[2], 50, 1e-6);
  EXPECT_DOUBLE_EQ(zoom[1], -60);
  EXPECT_DOUBLE_EQ(zoom[3], 60);
  ExecFirst(sc.c_str(), QO_LOCAL, "UiTabDeselectMapPropSheetsProjection",
            reinterpret_cast<QoWord>(rec), e);
  EXPECT_EQ(e, 0u);
  // Leaving the tab takes away exactly one callback, the one the page had added.
  EXPECT_EQ(QoUtListNumEntries(map->gfx->callbacks, e), armed - 1);
  FreePage("Projection", rec);
}

// Checks the page against the map system's default flags, then the same page with no map system
// behind it, both for a page already open and for one opened afterwards.
TEST_F(MapPages, ScenarioGraphicsFlagsApplyToTheMapSystemAndAnswerSix) {
  // the eleven boxes in their order, with their defaults when there are no maps
  const struct {
    // A row's place in this table is also its index in the page's flag boxes, so box 0 is labels,
    // 3 turn markers and 6 blinking. Reordering the rows would break the numbers used further
    // down.
    int32_t flag, byDefault;
  } rows[] = {{QO_DSP_SHOWLABELS, 1},      {QO_DSP_SHOWGNDTRACKS, 1}, {QO_DSP_SHOWSENSORS, 1},
              {QO_DSP_SHOWTURNMARKERS, 0}, {QO_DSP_SHOWPASSLABEL, 1}, {QO_DSP_SHOWORBITS, 1},
              {QO_DSP_BLINKONSELECT, 0},   {QO_DSP_SHOWELSETNUM, 1},  {QO_DSP_ACCSHOWLINE, 1},
              {QO_DSP_ACCANIMHIGH, 1},     {QO_DSP_ACCSTATHIGH, 1}};
  for (int32_t i = 0; i < QO_UI_SCGFX_FLAGS; ++i) {
    EXPECT_EQ(QoUiScGfxFlagIndex(i), rows[i].flag) << i;
    EXPECT_EQ(QoUiScGfxFlagDefault(i), rows[i].byDefault) << i;
  }
  // The page works on the map system's defaults, not on the flags of a single map. f points into
  // that system and is not read again after RemoveGfx.
  QoTGxMapDisplayFlags* f = QoGxMapSystemFind()->defaultFlags;
  ASSERT_TRUE(f);
  // Both values are the opposite of their defaults, so a page that ignored the record would be
  // caught when it opens.
  f->flag[QO_DSP_SHOWLABELS] = 0;
  f->flag[QO_DSP_BLINKONSELECT] = 1;
  QoTUiPageRec* rec = nullptr;
  auto* b = Open<QoTUiScGfxAttr>(sc, "GraphicsGlobal Attributes", rec);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->flag[0].value, 0);
  EXPECT_EQ(b->flag[6].value, 1);
  b->flag[0].value = 1;
  b->flag[3].value = 1;  // turn markers
  QoErr e = 0;
  EXPECT_EQ(ExecFirst(sc.c_str(), QO_LOCAL, "UiApplyGraphicsGlobal Attributes",
                      reinterpret_cast<QoWord>(rec), e),
            6);
  EXPECT_EQ(f->flag[QO_DSP_SHOWLABELS], 1);
  EXPECT_EQ(f->flag[QO_DSP_SHOWTURNMARKERS], 1);
  EXPECT_EQ(f->flag[QO_DSP_BLINKONSELECT], 1);
  // no map system: nothing to change, 0; no value block: 5000
  ExecFirst(sc.c_str(), QO_LOCAL, "RemoveGfx", 0, e);
  // This page was opened while maps existed. Apply therefore has to look for the map system again
  // and not rely on what it found on opening.
  EXPECT_EQ(ExecFirst(sc.c_str(), QO_LOCAL, "UiApplyGraphicsGlobal Attributes",
                      reinterpret_cast<QoWord>(rec), e),
            0);
  EXPECT_EQ(e, 0u);
  Free(sc, "GraphicsGlobal Attributes", rec);
  QoTUiPageRec* fresh = nullptr;
  // Opened with no map system to read from, the page shows the table's defaults, including the 0
  // for turn markers that was changed to 1 before.
  auto* d = Open<QoTUiScGfxAttr>(sc, "GraphicsGlobal Attributes", fresh);
  ASSERT_TRUE(d);
  for (int32_t i = 0; i < QO_UI_SCGFX_FLAGS; ++i)
    EXPECT_EQ(d->flag[i].value, rows[i].byDefault) << i;
  Free(sc, "GraphicsGlobal Attributes", fresh);
  for (const char* page : {"UiApplyGraphicsGlobal Attributes", "UiApplyGraphicsSun Lighting",
                           "UiApplyGraphicsNight Shading"}) {
    // Cleared before each of the three pages, so every one has to report the missing record
    // itself.
    e = 0;
    ExecFirst(sc.c_str(), QO_LOCAL, page, 0, e);
    EXPECT_EQ(e, QO_UI_ERR_PAGE) << page;
  }
}

// Both pages edit one record of the scenario's sun, s. It is not part of either page, so it can be
// read after a page is freed and changed before the next one opens.
TEST_F(MapPages, SunLightingAndNightShadingWriteTheSunRecordAndAnswerZero) {
  QoErr e = 0;
  // Sent first so that the sun extension has a graphics record. The ASSERT below says so when it
  // does not.
  Exec(sc.c_str(), QO_LOCAL, "InitGfx", 0, nullptr, e);
  auto* x = reinterpret_cast<QoTSunExt*>(ExecFirst(sc.c_str(), QO_UPLOCAL, "SunInst", 0, e));
  ASSERT_TRUE(x && x->gfx) << "the scenario's Sun extension has no graphics record";
  QoTSunGfx& s = *x->gfx;
  // Not a width the list offers. The page shows it as 3, and apply then stores 3.0 although nobody
  // touched the field.
  s.penumbraWidth = 2.7;
  s.umbraStyle = 2;
  s.displayAltitude = 1000.0;
  QoTUiPageRec* rec = nullptr;
  auto* b = Open<QoTUiScSunLight>(sc, "GraphicsSun Lighting", rec);
  ASSERT_TRUE(b && b->sun);
  EXPECT_EQ(b->penumbraWidth.items.at(static_cast<size_t>(b->penumbraWidth.selected)).text, "3");
  EXPECT_EQ(b->subSolarWidth.state.shown, 0);
  b->umbra.value = 1;
  b->altitude.value = 20000.0;
  EXPECT_EQ(ExecFirst(sc.c_str(), QO_LOCAL, "UiApplyGraphicsSun Lighting",
                      reinterpret_cast<QoWord>(rec), e),
            0);
  EXPECT_DOUBLE_EQ(s.penumbraWidth, 3.0);
  // The style was not edited, so it must come back unchanged while the box beside it is switched
  // on.
  EXPECT_EQ(s.umbraStyle, 2);
  EXPECT_EQ(s.showUmbra, 1);
  EXPECT_DOUBLE_EQ(s.displayAltitude, 20000.0);
  Free(sc, "GraphicsSun Lighting", rec);
  s.darkToSunlightStyle = 5;
  // rec is used again: the first page was freed just above, so nothing is lost by overwriting it.
  auto* n = Open<QoTUiScNightFill>(sc, "GraphicsNight Shading", rec);
  ASSERT_TRUE(n && n->sun);
  EXPECT_EQ(n->darkToSunlightStyle.selected, 5);
  n->darkToPenumbra.value = 1;
  n->umbraToSunlightStyle.selected = 7;
  EXPECT_EQ(ExecFirst(sc.c_str(), QO_LOCAL, "UiApplyGraphicsNight Shading",
                      reinterpret_cast<QoWord>(rec), e),
            0);
  EXPECT_EQ(s.darkToPenumbraFill, 1);
  EXPECT_EQ(s.umbraToSunlightStyle, 7);
  // The style read on opening is written back unchanged, though two other fields of the same page
  // were edited.
  EXPECT_EQ(s.darkToSunlightStyle, 5);
  Free(sc, "GraphicsNight Shading", rec);
}

// Shows that the page edits copies of each window's settings, that switching rows keeps these
// copies apart, and that the windows change only on apply.
TEST_F(MapPages, ToolbarOptionsAreCopiesUntilApplyAndActPerWindow) {
  QoErr e = 0;
  ExecFirst(sc.c_str(), QO_LOCAL, "UiCreateNewMapWindow", 0, e);
  const QoTGxMapSystem* sys = QoGxMapSystemFind();
  ASSERT_EQ(sys->count, 2);
  // Both windows start with all seven flags on, so a flag found at 0 later was switched off by the
  // page.
  for (int32_t i = 0; i < 2; ++i) {
    int32_t* f = sys->maps[i]->gfx->flags->flag;
    f[QO_DSP_SHOWTOOLBAR] = f[QO_DSP_SHOWSTATUSBAR] = f[QO_DSP_SHOWSCROLLBARS] = 1;
    f[QO_DSP_SHOWPRINTBUTTON] = f[QO_DSP_SHOWANIMBUTTONS] = f[QO_DSP_SHOWANIMMODEBUTTONS] =
        f[QO_DSP_SHOWZOOMMSRBUTTONS] = 1;
  }
  EXPECT_EQ(ExecFirst(sc.c_str(), QO_LOCAL, "UiDialogMap Toolbar OptionsButtonMask", 0, e), 7);
  QoTUiPageRec* rec = nullptr;
  auto* b = Open<QoTUiMapToolbar>(sc, "Map Toolbar Options", rec);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->windows.rows.size(), 2u);
  EXPECT_EQ(b->windows.rows[1].columns.at(0), QoGxMapViewName(sys->maps[1]));
  EXPECT_EQ(b->windows.rows[0].selected, 1);
  // the groups sit in words 1, 3, 5, 7 of the block
  for (int32_t w : {0, 2, 4, 6}) EXPECT_EQ(b->settings[0].groups[w], 1) << w;
  // The note above counts words from 1, so its words 1, 3, 5 and 7 are the indices 0, 2, 4 and 6.
  // The words between and after them have to be 0.
  for (int32_t w : {1, 3, 5, 7, 8, 9, 10}) EXPECT_EQ(b->settings[0].groups[w], 0) << w;
  // unchanged: applying changes no flag
  EXPECT_EQ(Apply(sc, "Map Toolbar Options", rec), 0);
  // Applying an untouched page writes the copies back as they were read, so nothing may move in
  // either window.
  EXPECT_EQ(sys->maps[0]->gfx->flags->flag[QO_DSP_SHOWTOOLBAR], 1);
  EXPECT_EQ(sys->maps[1]->gfx->flags->flag[QO_DSP_SHOWTOOLBAR], 1);
  // the second window: tool bar off (its groups disabled, their values kept), animation group off
  b->windows.rows[0].selected = 0;
  b->windows.rows[1].selected = 1;
  // current counts rows from 1 and the page's own selected from 0, so row 2 of the list is window
  // 1 of the copies. The row marks are set too, as the list itself would have done.
  b->windows.current = 2;
  b->windows.change(b);
  EXPECT_EQ(b->selected, 1);
  b->group[1].value = 0;
  b->group[1].change(b);
  b->toolBar.value = 0;
  b->toolBar.change(b);
  // With the tool bar off its groups cannot be edited, but their values are kept for when it comes
  // back.
  for (const QoTUiCheck& g : b->group) EXPECT_EQ(g.state.disabled, 1);
  EXPECT_EQ(b->group[0].value, 1);
  // Switched on once more to see that the groups open again, then off for the state that is
  // applied.
  b->toolBar.value = 1;
  b->toolBar.change(b);
  EXPECT_EQ(b->group[0].state.disabled, 0);
  b->toolBar.value = 0;
  b->toolBar.change(b);
  b->scrollBars.value = 0;
  b->scrollBars.change(b);
  // nothing reaches the windows before apply
  EXPECT_EQ(sys->maps[1]->gfx->flags->flag[QO_DSP_SHOWTOOLBAR], 1);
  EXPECT_EQ(sys->maps[1]->gfx->flags->flag[QO_DSP_SHOWANIMBUTTONS], 1);
  Apply(sc, "Map Toolbar Options", rec);
  // Read after apply. The first window was not edited and must keep its flags, which shows that
  // the settings did not leak from one row to the other.
  const int32_t* f0 = sys->maps[0]->gfx->flags->flag;
  const int32_t* f1 = sys->maps[1]->gfx->flags->flag;
  EXPECT_EQ(f0[QO_DSP_SHOWTOOLBAR], 1);
  EXPECT_EQ(f0[QO_DSP_SHOWANIMBUTTONS], 1);
  EXPECT_EQ(f0[QO_DSP_SHOWSCROLLBARS], 1);
  EXPECT_EQ(f1[QO_DSP_SHOWTOOLBAR], 0);
  EXPECT_EQ(f1[QO_DSP_SHOWANIMBUTTONS], 0);
  // The tool bar is hidden, yet its print group keeps the value 1. Only the animation group,
  // cleared by hand, is 0.
  EXPECT_EQ(f1[QO_DSP_SHOWPRINTBUTTON], 1);
  EXPECT_EQ(f1[QO_DSP_SHOWSCROLLBARS], 0);
  EXPECT_EQ(f1[QO_DSP_SHOWSTATUSBAR], 1);
  Free(sc, "Map Toolbar Options", rec);
}

// Edits on this page act on the map at once, by button or by click, so the test reads the map's
// annotation list after each step. Apply has nothing left to do, and freeing the page takes
// nothing back.
TEST_F(MapPages, TextAnnotationRowsAndLiveEdits) {
  // A row shows the first line, up to ten characters, and adds three dots when something was left
  // out. Ten characters fit whole, the eleventh is cut, and a line break ends the text in the same
  // way.
  const struct {
    const char* text;
    const char* row;
  } rows[] = {{"Short", "Short"},
              {"0123456789", "0123456789"},
              {"0123456789A", "0123456789..."},
              {"two\nlines", "two..."},
              {"", ""}};
  for (const auto& r : rows) EXPECT_EQ(QoUiMapTextRowText(r.text), r.row) << r.text;
  map->gfx->attr->proj.code = 1;
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiMapText>("Text Annotation", rec);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->action.label, "Insert Item");
  // The map may already hold annotations, so all rows below are counted from this number.
  const size_t before = b->list.rows.size();
  b->colour.items = {
      {"Black", 0}, {"White", 1}, {"Red", 2}, {"Green", 3}};  // this world may have none
  b->colour.selected = 3;
  // an empty text inserts nothing, by the button or by a click
  b->action.change(b);
  QoTGxMapPoint click{};
  click.lat = 10 / kMapProjR2D;
  click.lon = 20 / kMapProjR2D;
  QoUiMapTextClick(&click, reinterpret_cast<QoWord>(b));
  EXPECT_EQ(b->list.rows.size(), before);
  // Rows count from 0 and the list's entries from 1, hence the added 1. The list holds a wrapper,
  // and the annotation is what its item points to. The map's annotation record must exist by the
  // time this is called.
  auto textAt = [&](int32_t row) -> const QoTGxMaTextAnnot* {
    QoErr le = 0;
    auto* item =
        static_cast<QoTGxMaAnnotItem*>(QoUtListGetNthEntry(row + 1, map->gfx->annot->texts, le));
    return item ? static_cast<const QoTGxMaTextAnnot*>(item->item) : nullptr;
  };
  b->text.text = "Alpha";
  // The position comes from the click, not from the page's fields, while text and colour come from
  // the page.
  QoUiMapTextClick(&click, reinterpret_cast<QoWord>(b));  // placed at the click
  ASSERT_EQ(b->list.rows.size(), before + 1);
  // Checked ahead of textAt, which reads through this pointer.
  ASSERT_TRUE(map->gfx->annot);
  const QoTGxMaTextAnnot* a = textAt(static_cast<int32_t>(before));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, 0);
  EXPECT_EQ(a->color, 3);
  // The two orders differ: the record keeps longitude in first, while the page's first field and
  // the row show latitude first.
  EXPECT_DOUBLE_EQ(a->first, click.lon);  // the record keeps longitude first
  EXPECT_DOUBLE_EQ(a->second, click.lat);
  EXPECT_EQ(b->list.rows[before].columns,
            (std::vector<std::string>{"Alpha", "10.000", "20.000", "LL"}));
  // inserted right after the selected row, which the new one replaces as selected
  b->text.text = "Beta";
  b->action.change(b);
  // current counts from 1, so this selects Alpha at row before. Gamma then goes in at before + 1
  // and pushes Beta to before + 2.
  b->list.current = static_cast<int32_t>(before) + 1;
  b->list.change(b);
  b->text.text = "Gamma";
  b->action.change(b);
  ASSERT_EQ(b->list.rows.size(), before + 3);
  EXPECT_EQ(b->list.rows[before + 1].columns[0], "Gamma");
  EXPECT_EQ(b->list.rows[before + 2].columns[0], "Beta");
  EXPECT_STREQ(textAt(static_cast<int32_t>(before) + 1)->text, "Gamma");
  // The selection moves to the row just inserted, so a further insert would follow Gamma.
  EXPECT_EQ(b->selected, static_cast<int32_t>(before) + 1);
  // modify: the selected annotation follows the fields; X,Y through the projection and back
  b->mode.value = 1;
  b->mode.change(b);
  EXPECT_EQ(b->action.label, "Modify Item");
  b->text.text = "Gamma two";
  // The page's first field is the latitude, so this is 30 north and 40 west.
  b->first.value = 30 / kMapProjR2D;
  b->second.value = -40 / kMapProjR2D;
  b->action.change(b);
  // This pointer is used through the two coordinate changes below, so those must edit the
  // annotation in place and not replace it.
  const QoTGxMaTextAnnot* g = textAt(static_cast<int32_t>(before) + 1);
  EXPECT_STREQ(g->text, "Gamma two");
  b->coord.selected = 1;
  b->coord.change(b);
  EXPECT_EQ(g->kind, 1);
  // Map x and y under this projection are degrees with the longitude first, so 40 west and 30
  // north become -40 and 30.
  EXPECT_NEAR(g->first, -40, 1e-6);
  EXPECT_NEAR(g->second, 30, 1e-6);
  EXPECT_EQ(b->list.rows[before + 1].columns[3], "XY");
  b->coord.selected = 0;
  b->coord.change(b);
  EXPECT_EQ(g->kind, 0);
  // Switching back runs the projection the other way and has to return to the same radians, not
  // leave the numbers in degrees.
  EXPECT_NEAR(g->second, 30 / kMapProjR2D, 1e-9);
  EXPECT_NEAR(g->first, -40 / kMapProjR2D, 1e-9);
  // apply does nothing; the edits are already on the map
  QoErr e = 0;
  // This page answers 0, not the map's number as the pages that change something on apply do.
  EXPECT_EQ(ApplyPage("Text Annotation", rec, e), 0);
  EXPECT_EQ(e, 0u);
  // deleting the last row selects the new last; the only one leaves none
  b->list.current = static_cast<int32_t>(before) + 3;
  b->list.change(b);
  // The row removed is before + 2, the last one, so the selection falls to before + 1.
  b->remove.change(b);
  EXPECT_EQ(b->selected, static_cast<int32_t>(before) + 1);
  while (!b->list.rows.empty()) b->remove.change(b);
  // -1 stands for no selection once the list is empty.
  EXPECT_EQ(b->selected, -1);
  EXPECT_EQ(QoUtListNumEntries(map->gfx->annot->texts, e), 0);
  // the click callback lives while the page is the active tab
  ExecFirst(sc.c_str(), QO_LOCAL, "UiTabSelectMapPropSheetsText Annotation",
            reinterpret_cast<QoWord>(rec), e);
  EXPECT_EQ(e, 0u);
  // The count includes callbacks that are not this page's, so the test looks for a drop of one
  // rather than for an empty list.
  const int32_t armed = QoUtListNumEntries(map->gfx->callbacks, e);
  ExecFirst(sc.c_str(), QO_LOCAL, "UiTabDeselectMapPropSheetsText Annotation",
            reinterpret_cast<QoWord>(rec), e);
  EXPECT_EQ(QoUtListNumEntries(map->gfx->callbacks, e), armed - 1);
  // a Cancel keeps what was inserted
  b->mode.value = 0;
  b->text.text = "Kept";
  b->action.change(b);
  FreePage("Text Annotation", rec);
  // The list was emptied before, so the one entry is "Kept", still there after the page was freed
  // without an apply.
  EXPECT_EQ(QoUtListNumEntries(map->gfx->annot->texts, e), 1);
}

// Two top-level layers, the first with two sub-layers: "Coast" (red, shown) with "Coast A"
// (white) and "Coast B" (red), and "Rivers" (red, hidden).
QoTList* MapDetailsLayers() {
  QoErr e = 0;
  // Layers are made with the program's own allocator and text copy, as the finished list is handed
  // over to the map's attributes. colour is an index into the colour names, 1 for White and 2 for
  // Red in the tests that use it.
  auto make = [&](const char* name, int32_t shown, int32_t colour) {
    auto* l = QoMMemNew<QoTGxMapLayer>(e);
    l->displayName = QoUtFileNewText(name);
    l->shown = shown;
    l->color = colour;
    return l;
  };
  QoTList* top = QoGxMapLayerListNew(e);
  QoTGxMapLayer* coast = make("Coast", 1, 2);
  coast->children = QoGxMapLayerListNew(e);
  QoUtListAddEntry(make("Coast A", 1, 1), coast->children, e);
  QoUtListAddEntry(make("Coast B", 1, 2), coast->children, e);
  QoUtListAddEntry(coast, top, e);
  QoUtListAddEntry(make("Rivers", 0, 2), top, e);
  return top;
}

// First the grid fields, then the background image with its use count. The page is opened twice,
// because the list of known images is prepared between the two.
TEST_F(MapPages, DetailsSpacingsGridAndBackgroundImage) {
  QoTGxMapAttributes* a = map->gfx->attr;
  // The map keeps the grid spacings in degrees and the page shows them in radians, which is why
  // the checks on the page convert and those on the map do not.
  a->latSpacing = 30;
  a->lonSpacing = 15;
  a->showGrid = 1;
  a->gridColor = 1;
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiMapDetails>("Details", rec);
  ASSERT_TRUE(b);
  // different spacings open with the separate box checked, both as stored
  EXPECT_EQ(b->separate.value, 1);
  EXPECT_NEAR(b->lonSpacing.value * kMapProjR2D, 15, 1e-9);
  EXPECT_EQ(b->lonSpacing.state.disabled, 0);
  QoErr e = 0;
  EXPECT_EQ(ApplyPage("Details", rec, e), static_cast<QoWord>(map->mapNum));
  // Opening and applying without an edit must bring back the stored degrees even after the trip
  // through radians.
  EXPECT_DOUBLE_EQ(a->latSpacing, 30);
  EXPECT_DOUBLE_EQ(a->lonSpacing, 15);
  EXPECT_EQ(a->showGrid, 1);
  // unchecked: the longitude follows the latitude, its field disabled
  b->separate.value = 0;
  b->separate.change(b);
  EXPECT_EQ(b->lonSpacing.state.disabled, 1);
  b->latSpacing.value = 10 / kMapProjR2D;
  b->latSpacing.change(b);
  // The latitude callback copies the value across, so the longitude field follows although it
  // cannot be edited.
  EXPECT_DOUBLE_EQ(b->lonSpacing.value, b->latSpacing.value);
  // grid off: every grid field disabled, and applying leaves spacings and colour alone
  b->grid.value = 0;
  b->grid.change(b);
  for (const QoTUiWidgetState* st :
       {&b->latSpacing.state, &b->lonSpacing.state, &b->gridColour.state, &b->separate.state})
    EXPECT_EQ(st->disabled, 1);
  ApplyPage("Details", rec, e);
  EXPECT_EQ(a->showGrid, 0);
  // The page holds 10 degrees by now, but with the grid off the map keeps its 30 and 15.
  EXPECT_DOUBLE_EQ(a->latSpacing, 30);
  EXPECT_DOUBLE_EQ(a->lonSpacing, 15);
  EXPECT_EQ(a->gridColor, 1);
  FreePage("Details", rec);

  // background images: chosen, chosen again, None; a browsed known file is selected, not added
  pyxtest::TempFolder dir;
  const std::string one = dir.path() + "/one.bmp", two = dir.path() + "/two.bmp";
  std::filesystem::copy_file(
      std::string(PYX_TEST_DATA_DIR) + "/../../data/PyxData/Pixmaps/LinkArrow.bmp", one);
  std::filesystem::copy_file(
      std::string(PYX_TEST_DATA_DIR) + "/../../data/PyxData/Pixmaps/LinkALd.bmp", two);
  // The old name is released and cleared before the page opens, so the page has to start on
  // "None".
  QoMMemFree(a->backgroundImage, e);
  a->backgroundImage = nullptr;
  // The map may not have a list of known images yet. The page shows this list, so one has to exist
  // before a file is added to it.
  if (!a->pixmapNames) a->pixmapNames = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  ASSERT_EQ(QoGxMapsAddImageFile(one.c_str(), QO_GX_IMAGE_BMP, a->pixmapNames), 1);
  b = Init<QoTUiMapDetails>("Details", rec);
  ASSERT_TRUE(b);
  const int32_t known = QoUtListNumEntries(a->pixmapNames, e);
  EXPECT_EQ(b->background.items.back().text, "None");
  // "None" comes after the known images, so its index equals their number.
  EXPECT_EQ(b->background.selected, known);  // no image: "None"
  b->browse.directory = dir.path();
  b->browse.file = "two.bmp";
  b->browse.change(b);
  EXPECT_EQ(QoUtListNumEntries(a->pixmapNames, e), known + 1);
  // The choice shows the bare file name, while the map is given the full path on apply.
  EXPECT_EQ(b->background.items.at(static_cast<size_t>(b->background.selected)).text, "two.bmp");
  b->browse.change(b);  // the same file again: selected, not added twice
  EXPECT_EQ(QoUtListNumEntries(a->pixmapNames, e), known + 1);
  ApplyPage("Details", rec, e);
  ASSERT_TRUE(a->backgroundImage);
  EXPECT_EQ(std::string(a->backgroundImage), two);
  QoTGxImage* image = QoGxMaImageCached(two.c_str());
  ASSERT_TRUE(image);
  // The image is shared through a cache that counts its users. The count is remembered here
  // because the two applies below must leave it unchanged and then lower it by one.
  const int32_t users = image->users;
  EXPECT_GE(users, 1);
  ApplyPage("Details", rec, e);  // the current image again: not taken twice
  EXPECT_EQ(image->users, users);
  // "None" is the last item, found by the size of the list because a file was added since the page
  // opened.
  b->background.selected = static_cast<int32_t>(b->background.items.size()) - 1;  // "None"
  ApplyPage("Details", rec, e);
  EXPECT_EQ(a->backgroundImage, nullptr);
  // Choosing "None" gives the map's hold on the image back, so the count drops by exactly one.
  EXPECT_EQ(image->users, users - 1);
  FreePage("Details", rec);
}

// The advanced page edits a table of rows. Its apply goes into the Details page's working copy,
// and only applying Details moves that copy to the map, so the test follows a change through all
// three places.
TEST_F(MapPages, AdvancedDetailsTableNotEqualAndApplyByName) {
  QoTGxMapAttributes* a = map->gfx->attr;
  QoErr e = 0;
  // The old list is deleted before the new one takes its place. This happens before the page is
  // opened, because the page makes its working copy of the layers then.
  QoUtListDelete(a->layers, e);
  a->layers = MapDetailsLayers();
  QoTUiPageRec* rec = nullptr;
  auto* d = Init<QoTUiMapDetails>("Details", rec);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->layers.rows.size(), 2u);
  // The test takes the two top layers in either order and finds out here which row is which.
  const bool coastFirst = d->layers.rows[0].columns[0] == "Coast";
  const size_t coastRow = coastFirst ? 0 : 1;
  // A selected row means a shown layer: Coast was made with shown 1 and Rivers with 0.
  EXPECT_EQ(d->layers.rows[coastRow].selected, 1);
  EXPECT_EQ(d->layers.rows[1 - coastRow].selected, 0);
  QoTUiInitArg arg{};
  // The advanced page is given the Details page's block and not the map, since it works on that
  // page's copy.
  arg.argument = reinterpret_cast<QoWord>(d);
  auto* advRec = reinterpret_cast<QoTUiPageRec*>(
      ExecFirst(sc.c_str(), QO_LOCAL, "UiInitAdvancedMapDtls", reinterpret_cast<QoWord>(&arg), e));
  ASSERT_TRUE(advRec && advRec->valueBlock);
  auto* b = static_cast<QoTUiMapDtlAdv*>(advRec->valueBlock);
  b->colours = {"Black", "White", "Red"};  // this world may have no colour names
  b->colour.items = {{"Black", 0}, {"White", 1}, {"Red", 2}};
  // The rows were filled before the colour names were put in, so their colour column is rewritten
  // from each row's layer.
  for (size_t r = 0; r < b->table.rows.size(); ++r)
    b->table.rows[r].columns[2] = b->colours.at(static_cast<size_t>(b->rowLayer[r]->color));
  // depth first, four blanks a level
  std::vector<std::string> types;
  for (const QoTUiListItem& r : b->table.rows) types.push_back(r.columns[0]);
  ASSERT_EQ(types.size(), 4u);
  // Counted in the table, where sub-layers take rows of their own. Rivers has none, so Coast is at
  // 0 or right after it at 1, with Coast A and Coast B in the two rows that follow.
  const size_t coast = coastFirst ? 0 : 1;
  EXPECT_EQ(types[coast], "Coast");
  EXPECT_EQ(types[coast + 1], "    Coast A");
  EXPECT_EQ(types[coast + 2], "    Coast B");
  EXPECT_EQ(b->table.rows[coast].columns[1], "Yes");
  // two rows of different colours: "Not Equal", gone again when one is unselected
  b->table.rows[coast].selected = b->table.rows[coast + 1].selected = 1;
  b->table.change(b);
  // Coast is Red and Coast A White, so no single colour fits. The text is an extra item at the end
  // of the choices, which is why the list is back to three once one row is left.
  EXPECT_EQ(b->colour.items.back().text, "Not Equal");
  EXPECT_EQ(b->colour.items.at(static_cast<size_t>(b->colour.selected)).text, "Not Equal");
  b->table.rows[coast + 1].selected = 0;
  b->table.change(b);
  EXPECT_EQ(b->colour.items.size(), 3u);
  EXPECT_EQ(b->colour.items.at(static_cast<size_t>(b->colour.selected)).text, "Red");
  // "No" on the parent reaches the row after it; a colour reaches all its sub-layers' rows
  b->display.selected = 1;
  b->display.change(b);
  EXPECT_EQ(b->table.rows[coast].columns[1], "No");
  EXPECT_EQ(b->table.rows[coast + 1].columns[1], "No");
  EXPECT_EQ(b->table.rows[coast + 2].columns[1], "Yes");
  b->colour.selected = 0;
  b->colour.change(b);
  for (size_t k = coast; k < coast + 3; ++k) EXPECT_EQ(b->table.rows[k].columns[2], "Black") << k;
  // apply by name without case, into the Details page's working copy
  b->table.rows[coast + 2].columns[0] = "    COAST b";
  // Written in another case on purpose. The row still has to find the layer "Coast B" by its name,
  // with the four leading blanks ignored.
  b->table.rows[coast + 2].columns[1] = "No";
  // This apply receives a wrapper around the block, not the page record that the other pages of
  // these tests are applied with.
  QoTUiStandaloneArg sa{0, 0, b};
  ExecFirst(sc.c_str(), QO_LOCAL, "UiApplyAdvancedMapDtls", reinterpret_cast<QoWord>(&sa), e);
  EXPECT_EQ(e, 0u);
  // Looked up by name, because the order of the working copy is as open as that of the rows. The
  // list counts from 1.
  QoTGxMapLayer* wc = nullptr;
  for (int32_t i = 1; i <= QoUtListNumEntries(d->work, e); ++i) {
    auto* l = static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(i, d->work, e));
    if (std::string(l->displayName) == "Coast") wc = l;
  }
  ASSERT_TRUE(wc);
  EXPECT_EQ(wc->shown, 0);
  EXPECT_EQ(wc->color, 0);
  // Entry 2 is Coast B, whose row was renamed, so its 0 for shown proves the match by name. Its
  // colour is the Black given to the parent.
  auto* kidB = static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(2, wc->children, e));
  EXPECT_EQ(kidB->shown, 0);
  EXPECT_EQ(kidB->color, 0);
  // the page's rows follow the copy; applying the page puts it on the map
  d->advanced.after(d);
  EXPECT_EQ(d->layers.rows[coastRow].selected, 0);
  // The row is also marked as changed, having been altered by the advanced page and not by a click
  // in this list.
  EXPECT_EQ(d->layers.rows[coastRow].changed, 1);
  // Released before the Details page, whose block it was opened on.
  ExecFirst(sc.c_str(), QO_LOCAL, "UiFreeAdvancedMapDtls", reinterpret_cast<QoWord>(advRec), e);
  ApplyPage("Details", rec, e);
  // The map's list is read afresh through a, since apply may have put another list there.
  for (int32_t i = 1; i <= QoUtListNumEntries(a->layers, e); ++i) {
    auto* l = static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(i, a->layers, e));
    if (std::string(l->displayName) == "Coast") {
      EXPECT_EQ(l->shown, 0);
      EXPECT_EQ(l->color, 0);
    }
  }
  FreePage("Details", rec);
}

// ---------------------------------------------------------------- Images

constexpr double kMapImgR2D = 57.29577951308232;
const std::string kMapImgRpf = std::string(PYX_TEST_DATA_DIR) + "/maps/rpf/";

// A copy of a shipped bitmap under the folder, with a position file when bounds are given.
std::string MapImgBitmap(const std::string& dir, const char* name, const char* pos) {
  // The name has no extension, as it is used for both the bitmap and the position file beside it.
  // copy_file refuses an existing target, so each name can be used once in a folder.
  std::string file = dir + "/" + name + ".bmp";
  std::filesystem::copy_file(
      std::string(PYX_TEST_DATA_DIR) + "/../../data/PyxData/Pixmaps/LinkArrow.bmp", file);
  // The four numbers are south, west, north and east in degrees. With a null pos no file is
  // written, and the page then has to place the image itself.
  if (pos) std::ofstream(dir + "/" + name + ".pos") << pos << "\n";
  return file;
}

// Folder and file are set before the callback, which is what reads them and adds or selects the
// image.
void MapImgBrowse(QoTUiMapImages* b, const std::string& dir, const std::string& file) {
  b->browse.directory = dir;
  b->browse.file = file;
  b->browse.change(b);
}

// Pure arithmetic on tile counts and bounds, so it runs without a scenario. The input bounds are
// degrees and the blocks come back in radians.
TEST(MapImgBlocks, AdrgImagesAreCutIntoBlocksOfTenTiles) {
  struct Block {
    const char* name;
    double north, south, west, east;
  };
  struct Case {
    // The bounds span 10 degrees of latitude and 20 of longitude. With 20 x 20 tiles a tile is 0.5
    // by 1 degree and a block 5 by 10. With 25 rows a tile is 0.4 high, so two blocks of 4 degrees
    // leave 2 for the last.
    int32_t rows, cols;
    std::vector<Block> want;
  } cases[] = {
      // 20 x 20 tiles: starts 0 and 10 both ways, no empty fifth block
      {20,
       20,
       {{"a.img_0_0", 50, 45, 10, 20},
        {"a.img_10_0", 50, 45, 20, 30},
        {"a.img_0_10", 45, 40, 10, 20},
        {"a.img_10_10", 45, 40, 20, 30}}},
      // a last block row of five tiles out of 25
      {25,
       7,
       {{"a.img_0_0", 50, 46, 10, 30},
        {"a.img_0_10", 46, 42, 10, 30},
        {"a.img_0_20", 42, 40, 10, 30}}},
      {10, 10, {{"a.img_0_0", 50, 40, 10, 30}}},
      {0, 5, {}},
  };
  for (const Case& c : cases) {
    const auto got = QoUiMapImgAdrgBlocks("/d/a.img", 50, 40, 10, 30, c.rows, c.cols);
    // An ASSERT, as the loop reads both lists by the same index. Exactly ten tiles make one block
    // with no empty second, and no rows make none.
    ASSERT_EQ(got.size(), c.want.size()) << c.rows << "x" << c.cols;
    for (size_t i = 0; i < got.size(); ++i) {
      // The first number in a name is the starting column and the second the starting row:
      // "a.img_10_0" is the north-eastern block. Blocks are listed along a row before going down.
      EXPECT_EQ(got[i].name, c.want[i].name);
      EXPECT_EQ(got[i].file, std::string("/d/") + c.want[i].name);
      EXPECT_EQ(got[i].type, QO_UI_MAPIMG_ADRG);
      // 1 means not shown: show holds an index into Yes and No, so the value for a shown image is
      // 0.
      EXPECT_EQ(got[i].show, 1);
      EXPECT_NEAR(got[i].north * kMapImgR2D, c.want[i].north, 1e-9) << got[i].name;
      EXPECT_NEAR(got[i].south * kMapImgR2D, c.want[i].south, 1e-9) << got[i].name;
      EXPECT_NEAR(got[i].west * kMapImgR2D, c.want[i].west, 1e-9) << got[i].name;
      EXPECT_NEAR(got[i].east * kMapImgR2D, c.want[i].east, 1e-9) << got[i].name;
    }
  }
}

// Follows the list from browsing through ordering and bound edits to the map's inlays. A second
// map then shares an image, to see who is counted as its user and when it leaves the cache.
TEST_F(MapPages, ImagesPageAddsOrdersAndAppliesTheInlays) {
  pyxtest::TempFolder dir;
  const std::string pic = MapImgBitmap(dir.path(), "pic", "10 20 30 40");  // south west north east
  const std::string world = MapImgBitmap(dir.path(), "world", nullptr);
  QoTGxMapAttributes* a = map->gfx->attr;
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiMapImages>("Images", rec);
  ASSERT_TRUE(b);
  // The map may know images already, so the rows below are counted from here.
  const size_t before = b->items.size();
  ASSERT_EQ(b->list.columns.size(), 7u);
  EXPECT_EQ(b->list.columns[3].title, "South Lat");
  EXPECT_EQ(b->list.columns[6].width, 12);
  EXPECT_EQ(b->east.name, "East Longitude");
  EXPECT_EQ(b->west.name, "West Longitude");
  EXPECT_EQ(b->browse.extensions, (std::vector<std::string>{".bmp", ".toc", ".thf"}));

  // a bitmap with its position file, shown; the same bitmap again is selected, not added
  MapImgBrowse(b, dir.path(), "pic.bmp");
  ASSERT_EQ(b->items.size(), before + 1);
  const size_t picRow = before;
  EXPECT_EQ(b->list.rows[picRow].columns, (std::vector<std::string>{"pic", "BMP", "Yes", "10.000",
                                                                    "20.000", "30.000", "40.000"}));
  // A newly added image becomes the selected row, and its four bound fields are open for editing.
  EXPECT_EQ(QoUiMapImgSelected(b), static_cast<int32_t>(picRow));
  EXPECT_EQ(b->north.state.disabled, 0);
  MapImgBrowse(b, dir.path(), "world.bmp");
  MapImgBrowse(b, dir.path(), "pic.bmp");
  EXPECT_EQ(b->items.size(), before + 2);
  // The second browse of pic.bmp moves the selection back from world to the row it already has,
  // and the count stays at two.
  EXPECT_EQ(QoUiMapImgSelected(b), static_cast<int32_t>(picRow));
  EXPECT_EQ(b->list.rows[picRow + 1].columns[3], "-90.000");  // no position file: the world

  // the frames of a table of contents (bounds as gdalinfo gives them), not shown, not editable
  MapImgBrowse(b, kMapImgRpf + "dataset", "A.TOC");
  ASSERT_EQ(b->items.size(), before + 3);
  // A reference into the list, to be used only until the next browse: adding another item may move
  // the items in memory.
  const QoTUiMapImgItem& frame = b->items.back();
  EXPECT_EQ(frame.name, "frame001.ntf");
  EXPECT_EQ(b->list.rows.back().columns,
            (std::vector<std::string>{"frame001.ntf", "CADRG", "No", "49.000", "10.000", "50.000",
                                      "11.000"}));
  EXPECT_EQ(QoUiMapImgSelected(b), static_cast<int32_t>(before + 2));
  for (const QoTUiEdit* f : {&b->north, &b->south, &b->east, &b->west})
    EXPECT_EQ(f->state.disabled, 1);

  // an ADRG set: one block for its 2 x 3 tiles, the upper left corner as gdalinfo gives it
  MapImgBrowse(b, kMapImgRpf + "adrg", "TRANSH01.THF");
  ASSERT_EQ(b->items.size(), before + 4);
  const QoTUiMapImgItem& block = b->items.back();
  // Fewer than ten tiles either way fit into a single block, which starts at column 0 and row 0.
  EXPECT_EQ(block.name, "abcdef01.img_0_0");
  EXPECT_EQ(block.type, QO_UI_MAPIMG_ADRG);
  EXPECT_EQ(block.show, 1);
  EXPECT_NEAR(block.north * kMapImgR2D, 50.0, 1e-9);
  EXPECT_NEAR(block.west * kMapImgR2D, 10.0, 1e-9);
  EXPECT_NEAR(block.east * kMapImgR2D, 13.0, 1e-9);
  EXPECT_TRUE(block.adrg);

  // a header whose general information is missing: 9001, nothing added
  {
    // Only the header is copied, so the general file that it needs is not beside it.
    pyxtest::TempFolder lone;
    std::filesystem::copy_file(kMapImgRpf + "adrg/TRANSH01.THF", lone.path() + "/TRANSH01.THF");
    QoUtErrorRecorder posts;
    MapImgBrowse(b, lone.path(), "TRANSH01.THF");
    EXPECT_EQ(b->items.size(), before + 4);
    bool said = false;
    for (const auto& p : posts.posts())
      said = said || (p.code == 9001 && p.text.find("ADRG .gen File problem") != std::string::npos);
    EXPECT_TRUE(said);
  }

  // moving: the last row down and the first row up do nothing; the selection follows a move
  const std::vector<std::string> order = [&] {
    // Takes down the file order before the moves, so the checks at both ends of the list compare
    // with what was there.
    std::vector<std::string> o;
    for (const auto& it : b->items) o.push_back(it.file);
    return o;
  }();
  QoUiMapImgSelect(b, static_cast<int32_t>(b->items.size()) - 1);
  QoUiMapImgMoveDown(b);
  EXPECT_EQ(b->items.back().file, order.back());
  QoUiMapImgSelect(b, 0);
  QoUiMapImgMoveUp(b);
  EXPECT_EQ(b->items.front().file, order.front());
  QoUiMapImgSelect(b, static_cast<int32_t>(picRow + 1));  // world
  QoUiMapImgMoveUp(b);
  // World and pic change places, and the selection goes with the moved image to picRow.
  EXPECT_EQ(b->items[picRow].file, world);
  EXPECT_EQ(QoUiMapImgSelected(b), static_cast<int32_t>(picRow));
  QoUiMapImgMoveDown(b);
  // Moved back again, because the order of the inlays checked further down has to be pic before
  // world.
  EXPECT_EQ(b->items[picRow].file, pic);

  // contradicting bounds are refused with the box and kept; good ones are taken
  QoUiMapImgSelect(b, static_cast<int32_t>(picRow));
  // The first two edits have equal bounds, north and south at 10 and then east and west at 20:
  // equal is refused like smaller. The third is good and moves the image to 15, 25, 35 and 45.
  struct Edit {
    double north, south, east, west;
    std::vector<std::string> lines;
  } edits[] = {
      {10,
       10,
       40,
       20,
       {"The northern latitude must be greater than", "the southern latitude for an image!"}},
      {30,
       10,
       20,
       20,
       {"The eastern longitude must be greater than", "the western longitude for an image!"}},
      {35, 15, 45, 25, {}},
  };
  for (const Edit& ed : edits) {
    b->north.value = ed.north / kMapImgR2D, b->south.value = ed.south / kMapImgR2D;
    b->east.value = ed.east / kMapImgR2D, b->west.value = ed.west / kMapImgR2D;
    // One callback is enough, since it checks all four fields together. They are set as a group
    // first, as a half-set group could contradict itself.
    b->north.change(b);
    // A good edit must also clear the lines of the refusal before it.
    EXPECT_EQ(b->msg.lines, ed.lines);
  }
  EXPECT_EQ(b->list.rows[picRow].columns[3], "15.000");
  EXPECT_NEAR(b->items[picRow].east * kMapImgR2D, 45, 1e-9);

  // the world bitmap shown from -180 to 180, the frame shown too
  b->items[picRow + 1].west = -180 / kMapImgR2D;
  b->items[picRow + 1].east = 180 / kMapImgR2D;
  // 0 is the Yes of the list, so this shows the frame. The ADRG block keeps its 1 and is missing
  // from the inlays below.
  b->items[before + 2].show = 0;
  QoErr e = 0;
  EXPECT_EQ(ApplyPage("Images", rec, e), static_cast<QoWord>(map->mapNum));
  EXPECT_EQ(e, 0u);
  std::vector<std::string> shown;
  for (int32_t i = 1; i <= QoUtListNumEntries(a->inlays, e); ++i)
    shown.emplace_back(static_cast<QoTGxImage*>(QoUtListGetNthEntry(i, a->inlays, e))->fileName);
  // The inlays follow the order of the rows, which is what moving images up and down is for.
  EXPECT_EQ(shown, (std::vector<std::string>{pic, world, b->items[before + 2].file}));
  QoTGxImage* p = QoGxMaImageCached(pic.c_str());
  QoTGxImage* w = QoGxMaImageCached(world.c_str());
  ASSERT_TRUE(p && w);
  // One map shows the image, so it has one user.
  EXPECT_EQ(p->users, 1);
  EXPECT_DOUBLE_EQ(p->south, 15);
  EXPECT_DOUBLE_EQ(p->east, 45);
  // 45 minus 25, the edited longitudes.
  EXPECT_DOUBLE_EQ(p->lonSpan, 20);
  // Bounds of exactly 180 and -180 are each drawn in by 0.00004 degrees. The span is then
  // 359.99992, just short of a full circle.
  EXPECT_DOUBLE_EQ(w->east, 179.99996);
  EXPECT_DOUBLE_EQ(w->west, -179.99996);
  EXPECT_NEAR(w->lonSpan, 359.99992, 1e-9);
  // every row's file is on the map's list, shown or not
  for (const auto& it : b->items) {
    bool listed = false;
    for (int32_t i = 1; i <= QoUtListNumEntries(a->imageNames, e); ++i)
      listed =
          listed || it.file == static_cast<const char*>(QoUtListGetNthEntry(i, a->imageNames, e));
    EXPECT_TRUE(listed) << it.file;
  }
  // applied again unchanged: no user more
  ApplyPage("Images", rec, e);
  // An image that is already an inlay is not taken a second time.
  EXPECT_EQ(p->users, 1);
  FreePage("Images", rec);

  // a second map shows the same bitmap: a change of its extent redraws every map
  QoErr ce = 0;
  auto* second = reinterpret_cast<QoTGxMapEntry*>(
      ExecFirst(sc.c_str(), QO_LOCAL, "UiCreateNewMapWindow", 0, ce));
  ASSERT_TRUE(second);
  // Shown on the second map without going through the page, which gives the cached image its
  // second user.
  ASSERT_EQ(QoGxMapShowImage(sc.c_str(), second, pic.c_str(), nullptr), 0u);
  EXPECT_EQ(p->users, 2);
  b = Init<QoTUiMapImages>("Images", rec);
  ASSERT_TRUE(b);
  // The page lists the map's inlays before the remaining known files, so pic, the first inlay,
  // opens as item 0.
  ASSERT_EQ(b->items.at(0).file, pic);  // the inlays first, shown
  EXPECT_EQ(b->items.at(0).show, 0);
  EXPECT_EQ(b->items.back().show, 1);  // then the other files, not shown
  b->items[0].north = 36 / kMapImgR2D;
  // The answer is -1 and not the map's number: the changed image is also on another map, so
  // redrawing this one would not be enough.
  EXPECT_EQ(ApplyPage("Images", rec, e), static_cast<QoWord>(-1));
  // The bounds live in the shared image, so the edit made here holds for the second map as well.
  EXPECT_DOUBLE_EQ(p->north, 36);
  // hidden here: one user less; removed from the list: off the map's list of files
  b->items[0].show = 1;
  QoUiMapImgSelect(b, 1);  // world
  QoUiMapImgRemove(b);
  ApplyPage("Images", rec, e);
  // This map let go of the image, and the second still uses it.
  EXPECT_EQ(p->users, 1);
  // World had this map as its only user, so removing it also drops it from the cache. The pointer
  // w from above must not be used from here on.
  EXPECT_EQ(QoGxMaImageCached(world.c_str()), nullptr);  // no map uses it any more
  for (int32_t i = 1; i <= QoUtListNumEntries(a->imageNames, e); ++i)
    EXPECT_NE(world, static_cast<const char*>(QoUtListGetNthEntry(i, a->imageNames, e)));
  // Pic is hidden and world removed, which leaves the frame as the single inlay.
  EXPECT_EQ(QoUtListNumEntries(a->inlays, e), 1);  // the frame
  FreePage("Images", rec);
  // Gives back the second map's hold on the image, which the page of the first map cannot do.
  QoGxMapHideImage(second, pic.c_str());
  QoTUiPageRec empty{};
  EXPECT_EQ(ApplyPage("Images", &empty, e), 0u);
  EXPECT_EQ(e, QO_UI_MAP_ERR);
}

// Replaces the page's items with four plain boxes and feeds clicks to the callback, to check which
// box is chosen, when a click is ignored, and how long the callback is registered.
TEST_F(MapPages, ImagesClicksCycleThroughOverlappingImages) {
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiMapImages>("Images", rec);
  ASSERT_TRUE(b);
  b->items.clear();
  // The numbers are given as south, west, north, east in degrees and stored in radians.
  auto item = [](const char* f, double s, double w, double n, double e) {
    QoTUiMapImgItem it;
    it.file = it.name = f;
    it.south = s / kMapImgR2D, it.west = w / kMapImgR2D, it.north = n / kMapImgR2D,
    it.east = e / kMapImgR2D;
    return it;
  };
  // A and D cover the same area and B overlaps both, so a click at 7, 7 lies in three boxes. C
  // stands apart.
  b->items = {item("A", 0, 0, 10, 10), item("B", 5, 5, 15, 15), item("C", 20, 20, 30, 30),
              item("D", 0, 0, 10, 10)};
  QoUiMapImgSelect(b, 0);
  // The callback answers clicks only while the image outlines are shown, and only for the map
  // whose window is the current one. Both are set up here and taken away in turn below.
  map->gfx->attr->showImageExtents = 1;
  QoGxSetCurrentWindow(map->window);
  auto click = [&](double lat, double lon) {
    QoTGxMapPoint pt{};
    pt.lat = lat / kMapImgR2D, pt.lon = lon / kMapImgR2D;
    QoUiMapImgClick(&pt, reinterpret_cast<QoWord>(b));
    return QoUiMapImgSelected(b);
  };
  // Each click continues from the selection the one before left. The search starts behind the
  // selected item and wraps round: from A to B, on to D, then back to A. A lone C is found again
  // after a full round.
  struct Click {
    double lat, lon;
    int32_t want;
  } clicks[] = {
      {7, 7, 1},    // after A: B
      {7, 7, 3},    // after B: D
      {7, 7, 0},    // none after D: the first before it
      {2, 2, 3},    // B does not hold it
      {25, 25, 2},  // C alone
      {25, 25, 2},  // C again
      {10, 5, 2},   // on A's north edge (strict): nothing, C stays
      {50, 50, 2},  // nothing
  };
  // The click at 10, 5 lies on the north edge of A and D and on the west edge of B. Edges do not
  // count as inside, so it hits nothing and C stays selected.
  for (const Click& c : clicks) EXPECT_EQ(click(c.lat, c.lon), c.want) << c.lat << "," << c.lon;
  EXPECT_NE(b->highlightSeg, 0);
  // extents off, or another map's click: nothing
  map->gfx->attr->showImageExtents = 0;
  // The point lies in three boxes, so the unchanged 2 shows that the click was ignored and not
  // that it missed.
  EXPECT_EQ(click(7, 7), 2);
  map->gfx->attr->showImageExtents = 1;
  QoErr ce = 0;
  auto* other = reinterpret_cast<QoTGxMapEntry*>(
      ExecFirst(sc.c_str(), QO_LOCAL, "UiCreateNewMapWindow", 0, ce));
  ASSERT_TRUE(other && other->window);
  QoGxSetCurrentWindow(other->window);
  // The outlines are on again, but the current window belongs to the other map, so this page
  // leaves the click alone.
  EXPECT_EQ(click(7, 7), 2);
  // the tab registers the click as "Map Image" on the maps while it is selected
  auto named = [&]() {
    int32_t n = 0;
    QoErr le = 0;
    for (int32_t i = 1; map->gfx->callbacks && i <= QoUtListNumEntries(map->gfx->callbacks, le);
         ++i) {
      auto* cb =
          static_cast<const QoTGxMapCallback*>(QoUtListGetNthEntry(i, map->gfx->callbacks, le));
      // Counts by name and function together, so callbacks of other pages do not disturb the
      // result. The loop takes a map without a callback list as having none.
      if (cb && cb->name && std::string(cb->name) == "Map Image" && cb->fn == QoUiMapImgClick) ++n;
    }
    return n;
  };
  ExecFirst(sc.c_str(), QO_LOCAL, "UiTabSelectMapPropSheetsImages", reinterpret_cast<QoWord>(rec),
            ce);
  EXPECT_EQ(ce, 0u);
  EXPECT_EQ(named(), 1);
  ExecFirst(sc.c_str(), QO_LOCAL, "UiTabDeselectMapPropSheetsImages", reinterpret_cast<QoWord>(rec),
            ce);
  // Leaving the tab must take the callback away before the page is freed, since the map would
  // otherwise keep calling it with a block that is gone.
  EXPECT_EQ(named(), 0);
  FreePage("Images", rec);
}

}  // namespace
