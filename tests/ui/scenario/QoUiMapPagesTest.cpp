// The map window's property pages through their scenario messages: what each apply does to
// the map read back, the MAPATTRIBS words as one table (all or nothing), the resolution
// slider scale and ordering, the Soft VTR checks, the animation state words.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>

#include "ScPageWorld.h"
#include "core/QoUtFile.h"
#include "objects/scenario/QoScAnim.h"
#include "time/QoUtAnim.h"
#include "ui/pages/scenario/QoUiMapPages.h"

namespace {

// Opens, changes, applies and frees the property pages of one map by sending the scenario messages
// named after each page, then checks the map's own records. SetUp makes sure a map window exists
// and gives it a known client size, on which the position limits depend. Init returns the page's
// value block and hands back the record that ApplyPage and FreePage need, so a page goes through
// Init, edits, ApplyPage and FreePage in that order. Edits write the block's fields directly and
// call a control's change function by hand where dependent controls must follow. The attribute
// words, slider scale, Soft VTR checks and animation words are also tested by direct calls.
class MapPages : public sctest::World {
 protected:
  QoTGxMapEntry* map = nullptr;
  void SetUp() override {
    sctest::World::SetUp();
    if (HasFatalFailure()) return;
    QoTGxMapSystem* s = QoGxMapSystemFind();
    // A world that already has a map keeps it. Otherwise one is created and the system looked up
    // again, since the first lookup may have given null.
    if (!s || s->count < 1) {
      QoErr e = 0;
      ExecFirst(sc.c_str(), QO_LOCAL, "UiCreateNewMapWindow", 0, e);
      s = QoGxMapSystemFind();
    }
    ASSERT_TRUE(s && s->count >= 1);
    map = s->maps[0];
    // The tests follow these pointers without checking them. A fatal failure here keeps the test
    // body from running.
    ASSERT_TRUE(map->gfx && map->gfx->attr && map->gfx->flags && map->timeDisplay && map->softVtr && map->window);
    // With 400 by 200, x may run from -400 to 400 and y from -200 to 200, the limits that the
    // tests below step over by one.
    map->window->clientWidth = 400;
    map->window->clientHeight = 200;
  }
  // Nothing checks that B is the type the page really uses: the value block is only cast, so the
  // caller must pair the page name with its own type. The page name, blanks included, is the tail
  // of the message name. Gives null when no record comes back.
  template <class B>
  B* Init(const std::string& page, QoTUiPageRec*& rec) {
    QoErr e = 0;
    QoTUiInitArg arg{};
    arg.argument = reinterpret_cast<QoWord>(map);
    rec = reinterpret_cast<QoTUiPageRec*>(ExecFirst(sc.c_str(), QO_LOCAL, ("UiInitMapPropSheets" + page).c_str(),
                                                    reinterpret_cast<QoWord>(&arg), e));
    EXPECT_EQ(e, 0u) << page;
    return rec ? static_cast<B*>(rec->valueBlock) : nullptr;
  }
  // Clears e first, so what the caller reads afterwards belongs to this apply. On success the
  // pages answer with the map's number.
  QoWord ApplyPage(const std::string& page, QoTUiPageRec* rec, QoErr& e) {
    e = 0;
    return ExecFirst(sc.c_str(), QO_LOCAL, ("UiApplyMapPropSheets" + page).c_str(), reinterpret_cast<QoWord>(rec), e);
  }
  void FreePage(const std::string& page, QoTUiPageRec* rec) {
    QoErr e = 0;
    ExecFirst(sc.c_str(), QO_LOCAL, ("UiFreeMapPropSheets" + page).c_str(), reinterpret_cast<QoWord>(rec), e);
  }
};

TEST_F(MapPages, AttributesApplyWritesTheTimeDisplayAndSwitches) {
  *map->timeDisplay = {0, 1, 1, 2, 20, -20, 0, 0};
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiMapAttr>("Attributes", rec);
  ASSERT_TRUE(b);
  // display off: everything of the time display disabled, the positions read-only
  EXPECT_EQ(b->textColor.state.disabled, 1);
  EXPECT_EQ(b->x.editable, 0);
  b->display.value = 1;
  // Setting the value alone changes no other control. The change function is what enables the
  // dependent ones, as a click would.
  b->display.change(b);
  EXPECT_EQ(b->textColor.state.disabled, 0);
  EXPECT_EQ(b->backColor.state.disabled, 1);  // "Background:" is off (transparent)
  b->background.value = 1;
  b->background.change(b);
  EXPECT_EQ(b->backColor.state.disabled, 0);
  // x runs from -W to W of the client size
  EXPECT_TRUE(QoUiEditParse(b->x, "-400").empty());
  // The parser returns an empty text for success and a reason otherwise. A refused entry leaves
  // the value at the last good one, -400.
  EXPECT_FALSE(QoUiEditParse(b->x, "-401").empty());
  EXPECT_EQ(b->x.value, -400);
  b->extents.value = 1;
  b->terrain.value = 1;
  // the colour names of the Application (this one may have none)
  b->textColor.items = {{"Black", 0}, {"White", 1}, {"Red", 2}, {"Green", 3}};
  // An index into the items just set, here Green, whose value 3 is what the apply must store.
  b->textColor.selected = 3;
  QoErr e = 0;
  EXPECT_EQ(ApplyPage("Attributes", rec, e), static_cast<QoWord>(map->mapNum));
  EXPECT_EQ(e, 0u);
  const QoTGxMapTimeDisplay& t = *map->timeDisplay;
  EXPECT_EQ(t.show, 1);
  EXPECT_EQ(t.transparent, 0);
  EXPECT_EQ(t.textColor, 3);
  EXPECT_EQ(t.xPosition, -400);
  EXPECT_EQ(t.yPosition, -20);
  EXPECT_EQ(map->gfx->attr->showImageExtents, 1);
  EXPECT_EQ(map->gfx->flags->flag[QO_DSP_SHOWDTEDREGIONS], 1);
  FreePage("Attributes", rec);
  // without its value block: 10000 and nothing
  QoTUiPageRec empty{};
  EXPECT_EQ(ApplyPage("Attributes", &empty, e), 0u);
  EXPECT_EQ(e, QO_UI_MAP_ERR);
}

TEST_F(MapPages, MapAttribsWordsAreAllOrNothing) {
  const std::vector<std::string> colours = {"Black", "White", "Red", "Green"};
  // The starting record is {0, 1, 1, 0, 5, 6}, so a refused case expects just that. Colours are
  // given by name in any case (RED finds Red, 2) or by number: with four names 3 is the last one
  // allowed and 4 is refused. The refused cases include some whose first words are good, such as
  // "XY 10 X" and "DISP ON PURPLE", to show that neither x nor the switch is stored before the
  // rest is accepted.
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
  for (const Case& c : cases) {
    *map->timeDisplay = {0, 1, 1, 0, 5, 6, 0, 0};
    // Both records are reset for every case, so a value left by one case cannot make the next
    // pass.
    map->gfx->attr->showImageExtents = 0;
    std::string why;
    EXPECT_EQ(QoUiMapAttribs(map, colours, c.text, why), c.ok) << c.text;
    // The reason must be filled exactly when the words are refused.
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
  // The request carries no map of its own here, so the message works on the window made current
  // above.
  char text[] = "SCENTIME XY 12 34";
  QoTUiMapAttribsRequest req{0, nullptr, text, {}};
  QoErr e = 0;
  ExecFirst(sc.c_str(), QO_LOCAL, "UiIPCMapPropSheetsAttributes", reinterpret_cast<QoWord>(&req), e);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(map->timeDisplay->xPosition, 12);
  EXPECT_EQ(map->timeDisplay->yPosition, 34);
  char bad[] = "SCENTIME XY 1";
  req.text = bad;
  ExecFirst(sc.c_str(), QO_LOCAL, "UiIPCMapPropSheetsAttributes", reinterpret_cast<QoWord>(&req), e);
  EXPECT_EQ(e, static_cast<QoErr>(-1));
  EXPECT_NE(req.why.find("y position"), std::string::npos) << req.why;
  // Still the 12 of the first request: the 1 was readable, but without a y position nothing is
  // stored.
  EXPECT_EQ(map->timeDisplay->xPosition, 12);
}

// The slider scale is logarithmic, ten steps to a factor of ten, with the fraction dropped: 25000
// gives 10 * log10(25000) = 43.98, so 43. Going back from 43 gives about 19953, not 25000, so a
// distance cannot be recovered from its slider position.
TEST_F(MapPages, ResolutionSliderScaleOrderAndApply) {
  struct Pos {
    double d;
    int32_t p;
  } scale[] = {{25000, 43}, {6250, 37}, {1562.5, 31}, {390.625, 25}, {97.65625, 19}, {0.1, -10}, {1, 0}};
  for (const Pos& s : scale) EXPECT_EQ(QoUiMapResolPosition(s.d), s.p) << s.d;
  EXPECT_NEAR(QoUiMapResolDistance(43), std::pow(10.0, 4.3), 1e-6);
  map->gfx->attr->swapResolution = 1;
  map->gfx->attr->resolution = 3;
  // Each distance is a quarter of the one before: 20000, 5000, 1250, 312.5, 78.125. The page keeps
  // them from ever rising with the index.
  for (int32_t i = 0; i < 5; ++i) map->gfx->attr->swapDist[i] = 20000.0 / (1 << (2 * i));
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiMapResol>("Resolution", rec);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->distance[0].value, 20000.0);
  EXPECT_EQ(b->slider[0].value, 43);
  EXPECT_FALSE(QoUiEditParse(b->distance[1], "200000").empty());  // above 100000: refused
  // raising transition 1 above transition 0 raises 0; the smaller later ones stay
  ASSERT_TRUE(QoUiEditParse(b->distance[1], "50000").empty());
  // Parsing sets only this one field. The change function restores the order among the neighbours,
  // here by lifting distance 0 from 20000 to 50000.
  b->distance[1].change(b);
  EXPECT_EQ(b->distance[0].value, 50000.0);
  EXPECT_EQ(b->distance[2].value, 20000.0 / 16);
  // lowering transition 0 lowers every later one that would exceed it
  b->distance[0].value = 100;
  // From 100, 50000, 1250, 312.5, 78.125 the middle three come down to 100, while 78.125 is
  // already below and stays.
  b->distance[0].change(b);
  for (int32_t i = 1; i < 5; ++i) EXPECT_LE(b->distance[i].value, b->distance[i - 1].value) << i;
  EXPECT_EQ(b->distance[1].value, 100.0);
  EXPECT_EQ(b->distance[4].value, 20000.0 / 256);
  // the slider end of 0.1
  b->distance[4].value = 0.1;
  b->distance[4].change(b);
  // The scale puts 0.1 at -10, but the slider goes no lower than 0.
  EXPECT_EQ(b->slider[4].value, 0);
  // off: everything disabled; applying sets VeryLow
  b->swap.value = 0;
  b->swap.change(b);
  EXPECT_EQ(b->distance[2].state.disabled, 1);
  EXPECT_EQ(b->slider[2].state.disabled, 1);
  QoErr e = 0;
  EXPECT_EQ(ApplyPage("Resolution", rec, e), static_cast<QoWord>(map->mapNum));
  // Resolution was 3 before the page was opened, so the 0 comes from applying with the swap
  // switched off.
  EXPECT_EQ(map->gfx->attr->resolution, 0);
  EXPECT_EQ(map->gfx->attr->swapResolution, 0);
  // An infinite limit leaves no distance beyond VeryLow.
  EXPECT_EQ(map->gfx->attr->vlowLimit, HUGE_VAL);
  // The distances are stored even with the swap off, so the edited values are there when it is
  // switched on again.
  EXPECT_EQ(map->gfx->attr->swapDist[1], 100.0);
  FreePage("Resolution", rec);
}

TEST_F(MapPages, SoftVtrVerifiesItsFolderAndApplies) {
  pyxtest::TempFolder dir;
  QoTUiPageRec* rec = nullptr;
  auto* b = Init<QoTUiMapSoftVtr>("Soft VTR", rec);
  ASSERT_TRUE(b);
  // A map without a base name shows the default one, so the field does not open empty.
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
  // Only the first line said is compared, so the table also fixes the order of the checks: with a
  // missing folder and an empty prefix the base name is complained of first. A prefix holding a
  // path is refused even when the folder is good, as it would lead the frames out of that folder.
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
    EXPECT_EQ(said.empty() ? "" : said[0], c.says) << c.directory << " " << c.prefix;
  }
  // a folder that cannot take files is no place for frames
  const std::string locked = dir.path() + "/locked";
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  b->directory.text = locked;
  // Tested only where the permission bits really bind: for a superuser access() still reports the
  // folder as writable, and the check would have nothing to find.
  if (access(locked.c_str(), W_OK) != 0) EXPECT_FALSE(QoUiMapSoftVtrProblems(b).empty());
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  // verify through the page message keeps the sheet with its lines
  b->directory.text.clear();
  QoErr e = 0;
  // The message answers with a pointer to its lines, passed through the word it returns. A null
  // answer would mean there was nothing to say.
  auto* msg = reinterpret_cast<QoTUiMsgLines*>(
      ExecFirst(sc.c_str(), QO_LOCAL, "UiVerifyMapPropSheetsSoft VTR", reinterpret_cast<QoWord>(rec), e));
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->lines, std::vector<std::string>{"No directory path specified!"});
  // applied: the six words, then the frame named run0007.tif
  b->directory.text = dir.path();
  b->prefix.text = "run";
  b->frame.value = 7;
  // Chosen by value, not by position in the list: 3 and 4 are the very numbers the record must
  // hold after the apply.
  ASSERT_TRUE(QoUiChoiceSetByValue(&b->format, 3));
  ASSERT_TRUE(QoUiChoiceSetByValue(&b->digits, 4));
  EXPECT_EQ(ApplyPage("Soft VTR", rec, e), static_cast<QoWord>(map->mapNum));
  const QoTGxMapSoftVtr& v = *map->softVtr;
  EXPECT_EQ(v.enabled, 1);
  EXPECT_EQ(std::string(v.directory), dir.path());
  EXPECT_EQ(v.format, 3);
  EXPECT_EQ(v.digits, 4);
  // The name is built from the record, not from the page: base "run", frame 7 padded to 4 digits,
  // then the extension of format 3.
  EXPECT_EQ(QoScFrameFileName(v.baseName, v.digits, v.frame) + QoGxImageExtension(v.format), "run0007.tif");
  FreePage("Soft VTR", rec);
  // a record whose format or digits the choices lack opens on their first item
  map->softVtr->format = 2;
  map->softVtr->digits = 9;
  b = Init<QoTUiMapSoftVtr>("Soft VTR", rec);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->format.selected, 0);
  EXPECT_EQ(b->digits.selected, 0);
  FreePage("Soft VTR", rec);
}

// The state is looked at before the mode, so a paused animation says Paused though its realtime
// bit is set. For a running one the mode bits are tried in turn: either realtime bit wins over
// loop, and loop wins over stop at end.
TEST_F(MapPages, AnimationStateWordsInTheirOrder) {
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
  for (const Case& c : cases) EXPECT_STREQ(QoScAnimStateText(c.state, c.mode), c.word) << c.state << " " << c.mode;
  // a scenario without maps answers 5000
  QoErr e = 0;
  // Has to come last, as it takes away the maps that the fixture's pointer refers to.
  ExecFirst(sc.c_str(), QO_LOCAL, "RemoveGfx", 0, e);
  ExecFirst(sc.c_str(), QO_LOCAL, "UiDisplayAnimTime", 0, e);
  EXPECT_EQ(e, 5000u);
}

}  // namespace
