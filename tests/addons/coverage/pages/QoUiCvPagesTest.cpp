// The coverage definition's Grid page with its class sub-panels and Point Definition tool,
// and its Assets and Interval pages, driven as the page framework drives them, with what the
// applies leave in the definition.
#include <cmath>

#include "../../../pages/PageKit.h"
#include "CovPagesWorld.h"
#include "addons/chains/QoChain.h"

namespace {

using objpages::kDeg;
using objpages::P;

// The tests work on a page's block directly: they set a field or pick an item, call that control's
// change callback, then run Verify or Apply and read the result back through Cv(). The fixture
// keeps the open page in rec and its name in page, and both must stay set until TearDown frees the
// page. Tool pages such as Point Definition receive the grid page's block and write their result
// into it. That result reaches the definition when the grid page itself is applied, so the order
// is tool Apply, tool Free, then grid Apply.
class CvPages : public covpages::World {
 protected:
  QoTUiPageRec* rec = nullptr;
  std::string page;
  void TearDown() override {
    // Free still needs cov, so the page goes before the base class tears its own part down.
    if (rec) Free(cov, page, rec);
    rec = nullptr;
    covpages::World::TearDown();
  }
  // B is named by the caller and not derived from the page name, so the two must match. A page
  // already held in rec is not freed here, which is why a test opens one page this way.
  template <class B>
  B* Open(const std::string& name) {
    page = name;
    rec = Init(cov, name);
    return Block<B>(rec);
  }
  // Setting selected alone runs no page code, so the callback is called by hand with the page's
  // block. The first item with the text wins. With no such item the selection stays as it was and
  // the test goes on, marked as failed.
  static void Choose(QoTUiChoice& c, void* block, const std::string& text) {
    for (size_t i = 0; i < c.items.size(); ++i)
      if (c.items[i].text == text) {
        c.selected = static_cast<int32_t>(i);
        if (c.change) c.change(block);
        return;
      }
    ADD_FAILURE() << "no item " << text;
  }
  // A tool page of the grid page: "UiInit<page>" with the grid page's block as argument.
  template <class B>
  QoTUiPageRec* Tool(const char* name, QoTUiCvGrid* grid) {
    QoErr e = 0;
    // The block is passed as a word holding its address, so the tool changes the caller's own
    // block. The grid page must therefore stay open for as long as the tool is.
    return pagekit::InitPage(cov, std::string("UiInit") + name, reinterpret_cast<QoWord>(grid), e);
  }
};

TEST_F(CvPages, ResolutionUnitsConvertThroughTheBodyRadius) {
  auto* b = Open<QoTUiCvGrid>("BasicGrid");
  ASSERT_NE(b, nullptr);
  EXPECT_DOUBLE_EQ(b->radius, 6378137.0);
  // This writes the field without any callback. The conversion happens later, when the unit's
  // change callback runs.
  b->resolution.value = 2 * kDeg;
  Choose(b->unit, b, "Distance");
  EXPECT_NEAR(b->resolution.value, 222638.98, 0.01);  // R times 2 degrees in radians
  EXPECT_EQ(b->resolution.dimension, 0);
  EXPECT_EQ(b->resolution.maximum, 8000000.0);
  Choose(b->unit, b, "Area");
  // An area is the square of the distance, about 4.96e10 here. The tolerance has to cover the
  // rounding of 222638.98: the omitted 0.0016 times twice the distance is already about 700.
  EXPECT_NEAR(b->resolution.value, 222638.98 * 222638.98, 1e3);
  EXPECT_EQ(b->resolution.maximum, 6.5e13);
  Choose(b->unit, b, "Lat/Lon");
  // The round trip through Distance and Area must end at the angle it began with.
  EXPECT_NEAR(b->resolution.value, 2 * kDeg, 1e-12);
  EXPECT_EQ(b->resolution.dimension, 3);
}

// A resolution of 0 builds a grid without end: the field refuses it in every unit.
TEST_F(CvPages, AZeroResolutionIsRefusedInEveryUnit) {
  auto* b = Open<QoTUiCvGrid>("BasicGrid");
  ASSERT_NE(b, nullptr);
  for (const char* unit : {"Lat/Lon", "Area", "Distance"}) {
    Choose(b->unit, b, unit);
    // Choosing a unit converts the value, so it is read after Choose and not before the loop.
    const double before = b->resolution.value;
    // The parser answers with message lines, and an empty answer means the text was accepted. The
    // range is in the last line.
    const std::vector<std::string> lines = QoUiEditParse(b->resolution, "0");
    ASSERT_FALSE(lines.empty()) << unit;
    EXPECT_EQ(lines.back().rfind("Valid range is ", 0), 0u) << lines.back();
    EXPECT_EQ(b->resolution.value, before) << unit;
    EXPECT_GT(b->resolution.minimum, 0.0) << unit;
    // the smallest accepted value is a real grid
    EXPECT_TRUE(QoUiEditParse(b->resolution, QoUiEditFormat(b->resolution)).empty()) << unit;
  }
}

// The resolution is compared relative to the grid's present one: a change of 0.05 percent either
// way keeps the grid, one of 0.2 percent rebuilds it. Bit 2 << 16 of the apply's mask tells the
// two apart.
TEST_F(CvPages, SmallResolutionChangesKeepTheGridLargerOnesRebuildIt) {
  auto* b = Open<QoTUiCvGrid>("BasicGrid");
  ASSERT_NE(b, nullptr);
  b->resolution.value = 10 * kDeg;
  int32_t mask = Apply(cov, page, rec);
  EXPECT_NE(mask & (2 << 16), 0);  // a first grid is always built
  ASSERT_NE(Cv()->grid.regions, nullptr);
  EXPECT_DOUBLE_EQ(Cv()->grid.latRes, 10 * kDeg);
  struct Case {
    double factor;
    bool rebuilt;
  } cases[] = {{1.0005, false}, {1.002, true}, {0.9995, false}};
  for (const Case& c : cases) {
    // Read anew for each case, because a rebuild moves the base. From 10 degrees, 1.0005 leaves
    // 10, 1.002 gives 10.02, and 0.9995 then asks for about 10.015 and leaves 10.02.
    const double old = Cv()->grid.latRes;
    b->resolution.value = old * c.factor;
    mask = Apply(cov, page, rec);
    EXPECT_EQ((mask & (2 << 16)) != 0, c.rebuilt) << c.factor;
    // When the grid is kept, the definition keeps its old resolution too, although the field held
    // the new one.
    EXPECT_DOUBLE_EQ(Cv()->grid.latRes, c.rebuilt ? old * c.factor : old) << c.factor;
  }
  // another class is a new grid whatever the resolution
  Choose(b->gridClass, b, "Latitude Bounds");
  b->minLat.value = -30 * kDeg;
  b->maxLat.value = 30 * kDeg;
  mask = Apply(cov, page, rec);
  EXPECT_NE(mask & (2 << 16), 0);
  EXPECT_STREQ(Cv()->grid.gridClass->label, "Latitude Bounds");
  // gridClassRec carries no type of its own, so this cast fits only while the class is Latitude
  // Bounds.
  const auto* lb = static_cast<const QoTCvLatBounds*>(Cv()->gridClassRec);
  EXPECT_DOUBLE_EQ(lb->minLat, -30 * kDeg);
  EXPECT_DOUBLE_EQ(lb->maxLat, 30 * kDeg);
}

TEST_F(CvPages, LatitudeBoundsAndLongitudeLineShowTheirFieldsAndCheckTheBounds) {
  auto* b = Open<QoTUiCvGrid>("BasicGrid");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->minLat.state.shown, 0);
  Choose(b->gridClass, b, "Longitude Line");
  EXPECT_EQ(b->minLat.state.shown, 1);
  EXPECT_EQ(b->lon.state.shown, 1);
  EXPECT_EQ(b->labels[2].text, "Longitude:");
  Choose(b->gridClass, b, "Latitude Bounds");
  EXPECT_EQ(b->lon.state.shown, 0);
  EXPECT_EQ(b->minLat.minimum, -90 * kDeg);
  struct Case {
    double lo, hi;
    const char* message;
  } cases[] = {
      {10, 10, ""}, {-10, 10, ""}, {20, 10, "Minimum Latitude must be less than Maximum Latitude"}};
  // The cases are in degrees and the fields in radians. Equal bounds pass: 10 and 10 give no
  // message, while 20 above 10 does.
  for (const Case& c : cases) {
    b->minLat.value = c.lo * kDeg;
    b->maxLat.value = c.hi * kDeg;
    EXPECT_EQ(Joined(Verify(cov, page, rec)), c.message) << c.lo << " " << c.hi;
  }
  Choose(b->gridClass, b, "Custom Regions");
  EXPECT_EQ(b->minLat.state.shown, 0);
  EXPECT_EQ(b->defineGrid.state.shown, 1);
  EXPECT_EQ(b->defineGrid.label, "Select Regions ...");
  EXPECT_EQ(b->defineGrid.page, "Specify Regions");
  Choose(b->gridClass, b, "Global");
  EXPECT_EQ(b->defineGrid.state.shown, 0);
  EXPECT_EQ(Verify(cov, page, rec), nullptr);  // no sub-panel, nothing to check
}

TEST_F(CvPages, PointDefinitionNeedsAnInstanceWhereTheClassDoes) {
  auto* g = Open<QoTUiCvGrid>("BasicGrid");
  ASSERT_NE(g, nullptr);
  QoTUiPageRec* t = Tool<QoTUiCvClass>("Point Definition", g);
  auto* b = Block<QoTUiCvClass>(t);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->cls.items[static_cast<size_t>(b->cls.selected)].text, "Target");
  EXPECT_EQ(b->required.text, "Instance Selection Optional");
  // the scenario's two targets
  EXPECT_EQ(b->objects.rows.size(), 2u);
  EXPECT_EQ(Verify(cov, "Point Definition", t), nullptr);
  Choose(b->cls, b, "Receiver");
  EXPECT_EQ(b->required.text, "Instance Selection Required");
  // The tool opened with Target, where no instance is needed. Receiver needs one and no row is
  // selected yet, so the same untouched list is now refused.
  EXPECT_EQ(Joined(Verify(cov, "Point Definition", t)), "Instance selection required");
  Choose(b->cls, b, "Target");
  b->objects.rows[1].selected = 1;
  // The callback remembers the chosen row, so two calls with the same row selected stand for two
  // clicks on it.
  b->objects.change(b);
  // a click on the chosen row again clears the choice
  b->objects.change(b);
  EXPECT_EQ(b->objects.rows[1].selected, 0);
  b->objects.rows[0].selected = 1;
  b->objects.change(b);
  // The tool's apply gets a standalone argument that carries the block, cast to the record type.
  // Free below takes the real page record t.
  QoTUiStandaloneArg a{0, 0, b};
  Apply(cov, "Point Definition", reinterpret_cast<QoTUiPageRec*>(&a));
  Free(cov, "Point Definition", t);
  EXPECT_EQ(g->ptDefnClass, "Target");
  // Without this check the comparison of the two seeds at the end would also pass with both at 0.
  ASSERT_NE(g->seed, 0u);
  // the Grid page's apply carries both to the definition
  g->resolution.value = 10 * kDeg;
  EXPECT_NE(Apply(cov, page, rec) & (2 << 16), 0);
  EXPECT_STREQ(Cv()->ptDefnClass, "Target");
  EXPECT_EQ(Cv()->seed, g->seed);
}

TEST_F(CvPages, SpecifyRegionsMovesAreaTargetsAndRegionFilesIntoTheCustomRegions) {
  Make(P("AreaTarget/Zone"));
  Make(P("AreaTarget/Coast"));
  auto* g = Open<QoTUiCvGrid>("BasicGrid");
  ASSERT_NE(g, nullptr);
  Choose(g->gridClass, g, "Custom Regions");
  QoTUiPageRec* t = Tool<QoTUiCvURGrd>("Specify Regions", g);
  auto* b = Block<QoTUiCvURGrd>(t);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->load.extensions, (std::vector<std::string>{".rl"}));
  EXPECT_EQ(b->load.title, "Select Region Lists");
  ASSERT_EQ(b->available.rows.size(), 2u);
  EXPECT_TRUE(b->chosen.rows.empty());
  EXPECT_EQ(b->toChosen.state.disabled, 1);
  // a selected row enables its button; a double click moves it as the button does
  b->available.rows[1].selected = 1;
  b->available.change(b);
  EXPECT_EQ(b->toChosen.state.disabled, 0);
  b->available.doubleClick(b);
  ASSERT_EQ(b->chosen.rows.size(), 1u);
  // The name is taken from the moved row, so the test does not depend on the order in which the
  // area targets are listed.
  const std::string moved = b->chosen.rows[0].columns[0];
  EXPECT_EQ(b->available.rows.size(), 1u);
  // a region list picked with the file button: its name up to the first '.', its folder kept
  b->load.directory = "/data/regions";
  b->load.file = "/data/regions/north.sea.rl";
  b->load.change(b);
  ASSERT_EQ(b->chosen.rows.size(), 2u);
  EXPECT_EQ(b->chosen.rows[1].columns[0], "north");
  QoTUiStandaloneArg a{0, 0, b};
  Apply(cov, "Specify Regions", reinterpret_cast<QoTUiPageRec*>(&a));
  Free(cov, "Specify Regions", t);
  ASSERT_NE(g->current, nullptr);
  EXPECT_EQ(g->current->label, "Custom Regions");
  // Both kinds share one list on the page, and the apply sorts them: area targets go to targets by
  // name, region lists to files by path.
  EXPECT_EQ(g->current->targets, (std::vector<std::string>{moved}));
  EXPECT_EQ(g->current->files, (std::vector<std::string>{"/data/regions/north.rl"}));
  EXPECT_EQ(g->gridChanged, 1);
  // the chosen list opens again as it was left
  t = Tool<QoTUiCvURGrd>("Specify Regions", g);
  // The earlier block went with its page, so b must be fetched again before it is used.
  b = Block<QoTUiCvURGrd>(t);
  ASSERT_EQ(b->chosen.rows.size(), 2u);
  b->chosen.rows[0].selected = 1;
  b->chosen.change(b);
  b->toAvailable.change(b);
  EXPECT_EQ(b->chosen.rows.size(), 1u);
  EXPECT_EQ(b->available.rows.size(), 2u);
  Free(cov, "Specify Regions", t);
}

TEST_F(CvPages, AssetsOfAConstellationAreAssignedWithTheirMembers) {
  const std::string con = Make(P("Constellation/Pair"));
  const std::string s1 = Make(objpages::kSat1 + "/Sensor/Left"),
                    s2 = Make(objpages::kSat1 + "/Sensor/Right");
  for (const std::string& s : {s1, s2}) {
    QoTChIpcArg a{0, 0, s.c_str()};
    QoErr e = 0;
    ExecFirst(con.c_str(), QO_LOCAL, "AddObjectToChainIPC", reinterpret_cast<QoWord>(&a), e);
    ASSERT_EQ(e, 0u) << s;
  }
  auto* b = Open<QoTUiCvAsset>("BasicAssets");
  ASSERT_NE(b, nullptr);
  // Finds a row by its label, skipping the indent and the * that marks an assigned object, so the
  // same call works before and after Assign. The first match is returned, or -1 when there is
  // none.
  auto row = [&](const std::string& label) -> int {
    for (size_t i = 0; i < b->tree.rows.size(); ++i) {
      std::string t = b->tree.rows[i].columns[0];
      t.erase(0, t.find_first_not_of(' '));
      if (t == label || t == "*" + label) return static_cast<int>(i);
    }
    return -1;
  };
  const int pair = row("Pair");
  ASSERT_GE(pair, 0);
  ASSERT_GE(row("Left"), 0);
  ASSERT_GE(row("Sat1"), 0);
  // nodes runs parallel to tree.rows, and parent is an index into the same list.
  EXPECT_EQ(b->nodes[static_cast<size_t>(row("Left"))].parent, pair);
  b->tree.rows[static_cast<size_t>(pair)].selected = 1;
  b->tree.change(b);
  EXPECT_EQ(b->assign.label, "Assign");
  EXPECT_EQ(b->assign.state.disabled, 0);
  EXPECT_EQ(b->status.state.disabled, 1);  // nothing assigned among the selection
  b->assign.change(b);
  // Only the constellation was selected, yet its members must carry the mark as well.
  for (const char* l : {"Pair", "Left", "Right"}) {
    const int r = row(l);
    ASSERT_GE(r, 0) << l;
    EXPECT_NE(b->tree.rows[static_cast<size_t>(r)].columns[0].find(std::string("*") + l),
              std::string::npos)
        << l;
  }
  EXPECT_EQ(b->assign.label, "De-assign");
  EXPECT_EQ(b->status.items[static_cast<size_t>(b->status.selected)].text, "Active");
  // one assigned and one unassigned node: neither Assign nor De-assign
  b->tree.rows[static_cast<size_t>(row("Sat1"))].selected = 1;
  b->tree.change(b);
  EXPECT_EQ(b->assign.state.disabled, 1);
  b->tree.rows[static_cast<size_t>(row("Sat1"))].selected = 0;
  // a member selected: the button is off, the status applies to it
  b->tree.rows[static_cast<size_t>(pair)].selected = 0;
  b->tree.rows[static_cast<size_t>(row("Right"))].selected = 1;
  b->tree.change(b);
  EXPECT_EQ(b->assign.state.disabled, 1);
  EXPECT_EQ(b->status.state.disabled, 0);
  b->status.selected = 1;
  b->status.change(b);
  EXPECT_EQ(Apply(cov, page, rec), QoUiUpdRefNotify(2) | QoUiUpdDrawGfx | QoUiUpdGfx);
  ASSERT_NE(Cv()->assets, nullptr);
  // The members do not become entries of their own: the one entry is the constellation, and the
  // two sensors hang below it in subAssets.
  ASSERT_EQ(Cv()->assets->count, 1);
  const auto* a = static_cast<const QoTCvAsset*>(Cv()->assets->entries[0]);
  EXPECT_EQ(a->object, Data(con));
  ASSERT_NE(a->subAssets, nullptr);
  ASSERT_EQ(a->subAssets->count, 2);
  for (int32_t i = 0; i < 2; ++i) {
    const auto* s = static_cast<const QoTCvAsset*>(a->subAssets->entries[i]);
    // Right was given the second status and Left was not touched, so just s1 may be active.
    // Comparing by object keeps the check independent of the order of the members.
    EXPECT_EQ((s->status & QO_CV_ASSET_ACTIVE) != 0, s->object == Data(s1)) << i;
  }
  // nothing changed: nothing to carry out
  EXPECT_EQ(Apply(cov, page, rec), 0);
}

TEST_F(CvPages, TheIntervalStopMayNotLieBeforeItsStart) {
  auto* b = Open<QoTUiCvIntvl>("BasicInterval");
  ASSERT_NE(b, nullptr);
  b->useScenario.value = 0;
  b->useScenario.change(b);
  EXPECT_EQ(b->start.state.disabled, 0);
  const double s = b->start.value;
  struct Case {
    double start, stop;
    const char* message;
  } cases[] = {{s, s, ""},
               {s, s + 3600, ""},
               {s + 7200, s + 3600,
                "Access Time Period Error. The stop time|must be greater than the start time."}};
  for (const Case& c : cases) {
    // The values are set without the change callback, which would move the stop along with the
    // start and hide the wrong order from Verify.
    b->start.value = c.start;
    b->stop.value = c.stop;
    EXPECT_EQ(Joined(Verify(cov, page, rec)), c.message) << c.start - s;
  }
  // a start moved past the stop takes the stop along, keeping the length
  b->start.value = b->previousStart = s;
  b->stop.value = s + 3600;
  b->start.value = s + 7200;
  b->start.change(b);
  EXPECT_EQ(b->stop.value, s + 7200 + 3600);
  EXPECT_EQ(Apply(cov, page, rec), QoUiUpdRefNotify(2) | QoUiUpdGfx | QoUiUpdDrawGfx);
  EXPECT_EQ(Cv()->interval->start, s + 7200);
  EXPECT_EQ(Cv()->interval->stop, s + 10800);
  EXPECT_EQ(Cv()->useScenarioInterval, 0);
  // the scenario's period again
  b->useScenario.value = 1;
  // Going back to the scenario's period disables the start field and replaces the typed s + 7200
  // with s at once, before any apply.
  b->useScenario.change(b);
  EXPECT_EQ(b->start.state.disabled, 1);
  EXPECT_EQ(b->start.value, s);
}

}  // namespace
