// The figure of merit's graphics pages: the Add rules of the Contours page, the types'
// default levels, the legend layout's number format and the Attributes page's animation group.
#include <cmath>

#include "CovPagesWorld.h"
#include "addons/coverage/fom/QoFmGfx.h"
#include "app/QoPyx.h"
#include "graphics/QoGxDevice.h"

namespace {

// Adds to the world a figure of merit that already has its graphics record, and remembers the open
// page by both record and name, since freeing needs the two together. Static helpers turn level
// lists and list rows into vectors that can be compared whole.
class FmGfxPages : public covpages::World {
 protected:
  QoTUiPageRec* rec = nullptr;
  std::string page;
  // Runs on across calls of Assets, so that a second call in the same test does not reuse a
  // sensor's name.
  int sensors = 0;
  void SetUp() override {
    covpages::World::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so this one has to
    // check before it uses the figure of merit.
    if (HasFatalFailure()) return;
    // the graphics record a map window would have made
    QoErr e = 0;
    if (!Fm()->gfx) Fm()->gfx = QoFmGfxNew(fom.c_str(), Fm(), e);
    ASSERT_NE(Fm()->gfx, nullptr);
  }
  void TearDown() override {
    if (rec) Free(fom, page, rec);
    rec = nullptr;
    covpages::World::TearDown();
  }
  template <class B>
  B* Open(const std::string& name) {
    // The name is stored for TearDown as well as for Init. A page still open must be freed first,
    // because its record is overwritten here.
    page = name;
    rec = Init(fom, name);
    return Block<B>(rec);
  }
  // A null list gives an empty vector, just as an empty list does; a test that has to tell them
  // apart compares the pointer.
  static std::vector<double> Values(const QoTList* l) {
    std::vector<double> out;
    for (int32_t i = 0; l && i < l->count; ++i)
      out.push_back(static_cast<const QoTFmContourLevel*>(l->entries[i])->value);
    return out;
  }
  static std::vector<std::string> Rows(const QoTUiFmCntr* b) {
    std::vector<std::string> out;
    for (const QoTUiListItem& r : b->levels.rows)
      out.push_back(r.columns.empty() ? "" : r.columns[0]);
    return out;
  }
  // Sensors on the first satellite, all assigned to the coverage definition.
  void Assets(int n) {
    for (int i = 0; i < n; ++i) {
      const std::string s = Make(objpages::kSat1 + "/Sensor/S" + std::to_string(sensors++));
      QoErr e = 0;
      QoCvAddAsset(cov.c_str(), Cv(), Data(s), e);
      // A failure here leaves only this helper, and the calling test carries on.
      ASSERT_EQ(e, 0u);
    }
  }
};

TEST_F(FmGfxPages, AddKeepsAtMostAHundredLevelsAndNoNearDuplicates) {
  SetType("Revisit Time");
  // Method 0 adds start to stop by step, method 1 the single level. Both ends count, so 0 to 100
  // by 1 makes 101 candidates and the whole set is refused with a message, while 0 to 99 makes 100
  // and fits. A step of 1e-7 adds nothing and says nothing. Merging 2, 5, 8 into 1, 5, 9 drops the
  // second 5 and leaves five levels.
  struct Case {
    const char* what;
    int32_t method;
    double start, stop, step, level;
    std::vector<double> before;
    size_t after;
    bool box;
  } cases[] = {
      {"101 candidates", 0, 0, 100, 1, 0, {}, 0, true},
      {"100 candidates", 0, 0, 99, 1, 0, {}, 100, false},
      {"beside 5.0000001", 1, 0, 0, 0, 5, {5.0000001}, 1, false},
      {"a step of 1e-7", 0, 0, 10, 1e-7, 0, {}, 0, false},
      {"merged in order", 0, 2, 8, 3, 0, {1, 5, 9}, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Message boxes pile up in the fixture over the rounds, so each round starts from none.
    boxes.clear();
    auto* b = Open<QoTUiFmCntr>("GraphicsContours");
    ASSERT_NE(b, nullptr);
    QoErr e = 0;
    // The page opens with the type's default levels; they are removed so that the count covers
    // only the case's own.
    QoUtListClear(b->onView, e);
    for (double v : c.before) QoFmAddContourLevel(b->onView, v, 1, 1, e);
    b->method.selected = c.method;
    b->method.change(b);
    b->start.value = c.start, b->stop.value = c.stop, b->step.value = c.step,
    b->level.value = c.level;
    b->add.change(b);
    EXPECT_EQ(static_cast<size_t>(b->onView->count), c.after);
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0],
                (std::vector<std::string>{"The maximum number of ", "contour levels is 100"}));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    const std::vector<double> v = Values(b->onView);
    // A strict rise proves two things at once, that the levels are sorted and that no value occurs
    // twice.
    for (size_t i = 1; i < v.size(); ++i) EXPECT_LT(v[i - 1], v[i]);
    if (c.after == 100) {
      EXPECT_EQ(v.back(), 99.0);
    }
    if (std::string(c.what) == "merged in order") {
      EXPECT_EQ(v, (std::vector<double>{1, 2, 5, 8, 9}));
    }
    Free(fom, page, rec);
    rec = nullptr;
  }
}

TEST_F(FmGfxPages, ContoursApplyReplacesTheRecordsLevelsAndCountRowsShowWholeNumbers) {
  SetType("Number Of Accesses");
  auto* b = Open<QoTUiFmCntr>("GraphicsContours");
  ASSERT_NE(b, nullptr);
  // the type's defaults, shown as whole numbers
  EXPECT_EQ(Rows(b), (std::vector<std::string>{"1", "5", "10", "20"}));
  EXPECT_EQ(b->start.valueKind, QO_UI_EDIT_INT);
  b->method.selected = 1;
  b->method.change(b);
  b->level.value = 7;
  b->add.change(b);
  EXPECT_EQ(Rows(b), (std::vector<std::string>{"1", "5", "7", "10", "20"}));
  // A row is selected by its own flag, and the list's callback then tells the page, before Remove
  // acts on it. Row 0 is the level 1, which is why the applied levels begin at 5.
  b->levels.rows[0].selected = 1;
  b->levels.change(b);
  b->remove.change(b);
  b->shown.value = 1;
  b->shown.change(b);
  EXPECT_EQ(Apply(fom, page, rec), QoUiUpdDrawGfx | QoUiUpdGfx);
  ASSERT_NE(Fm()->gfx, nullptr);
  EXPECT_EQ(Values(Fm()->gfx->staticContours), (std::vector<double>{5, 7, 10, 20}));
  EXPECT_EQ(Fm()->gfx->showStaticContours, 1);
  // a real type's rows
  Free(fom, page, rec);
  // without levels of its own the page starts from the type's
  QoErr e = 0;
  // Deleted and then nulled, since the record must not keep a pointer to a freed list. Left in
  // place, the levels of the former type would be shown instead of the new type's defaults.
  QoUtListDelete(Fm()->gfx->staticContours, e);
  Fm()->gfx->staticContours = nullptr;
  SetType("Revisit Time");
  b = Open<QoTUiFmCntr>("GraphicsContours");
  // A type with real values shows its levels with three decimals, where the count type above
  // showed none.
  EXPECT_EQ(Rows(b),
            (std::vector<std::string>{"1000.000", "2000.000", "3000.000", "4000.000", "5000.000"}));
}

TEST_F(FmGfxPages, SharedContoursCopyTheStaticLevelsAndLockTheAnimationView) {
  SetType("Revisit Time");
  auto* b = Open<QoTUiFmCntr>("GraphicsContours");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->share.state.shown, 0);  // only in the Animation view
  b->view.selected = 1;
  b->view.change(b);
  // The view choice only moves onView between the page's two lists, so a level is added to
  // whichever list is in view.
  EXPECT_EQ(b->onView, b->animLevels);
  EXPECT_EQ(b->share.state.shown, 1);
  b->shown.value = 1;
  b->shown.change(b);
  EXPECT_EQ(b->add.state.disabled, 0);
  b->view.selected = 0;
  b->view.change(b);
  b->method.selected = 1;
  b->method.change(b);
  // Added to the static list alone, 1500 makes it differ from the defaults, so that equal lists
  // after sharing prove a copy.
  b->level.value = 1500;
  b->add.change(b);
  b->view.selected = 1;
  b->view.change(b);
  b->share.value = 1;
  b->share.change(b);
  EXPECT_EQ(Values(b->animLevels), Values(b->staticLevels));
  EXPECT_EQ(b->add.state.disabled, 1);
  // Sharing locks the editing of levels but not whether they are shown, which stays a setting of
  // the animation view.
  EXPECT_EQ(b->shown.state.disabled, 0);
  Apply(fom, page, rec);
  EXPECT_EQ(Fm()->gfx->shareContours, 1);
  EXPECT_EQ(Fm()->gfx->showAnimContours, 1);
  EXPECT_EQ(Values(Fm()->gfx->animContours),
            (std::vector<double>{1000, 1500, 2000, 3000, 4000, 5000}));
  // a flag type edits nothing
  Free(fom, page, rec);
  SetType("Simple Coverage");
  b = Open<QoTUiFmCntr>("GraphicsContours");
  EXPECT_EQ(b->view.state.disabled, 1);
  EXPECT_EQ(b->add.state.disabled, 1);
  // With nothing to edit the apply reports no update flags, so no redraw is asked for.
  EXPECT_EQ(Apply(fom, page, rec), 0);
}

// Each expected list belongs to a label and to the static or the animation view; Response Time
// steps by 500 in one and by 1000 in the other.
TEST_F(FmGfxPages, DefaultLevelsOfTheTypes) {
  struct Case {
    const char* label;
    int assets;
    bool animation;
    std::vector<double> want;
  } cases[] = {
      {"N Asset Coverage", 12, false, {1, 3, 5}},
      {"N Asset Coverage", 36, true, {2, 3, 4, 5, 6}},
      {"Dilution Of Precision", 0, false, {1, 2, 3, 4, 5}},
      {"Response Time", 0, false, {500, 1000, 1500, 2000, 2500}},
      {"Response Time", 0, true, {1000, 2000, 3000, 4000, 5000}},
      {"Number Of Gaps", 0, false, {0, 2, 4, 6, 8, 10}},
      {"Access Duration", 0, true, {300, 600, 900, 1200}},
      {"Coverage Time", 0, false, {0, 20, 40, 60, 80, 100}},
  };
  int have = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.assets));
    // Assets are only added, never taken away, so cases that depend on their number must come in
    // rising order: 12, then 24 more to make 36. The rows with 0 after them still run with all 36
    // assigned.
    if (c.assets > have) {
      Assets(c.assets - have);
      have = c.assets;
    }
    SetType(c.label);
    QoTList* l = QoUiFmDefaultLevels(fom.c_str(), Fm(), c.animation);
    EXPECT_EQ(Values(l), c.want);
    QoErr e = 0;
    // The caller owns the list of defaults, and a type without any answers null, which must not be
    // passed on for deletion.
    if (l) QoUtListDelete(l, e);
  }
  // types without animation levels answer none
  SetType("Number Of Gaps");
  EXPECT_EQ(QoUiFmDefaultLevels(fom.c_str(), Fm(), true), nullptr);
}

// The Total and Per Day kinds count seconds: their levels are the same fractions of the
// coverage interval and of a day, never beyond either.
TEST_F(FmGfxPages, CoverageTimeDefaultLevelsAreFractionsOfTheIntervalOrOfADay) {
  SetType("Coverage Time");
  const double T = Cv()->interval->stop - Cv()->interval->start;
  struct Case {
    int32_t kind;
    double whole;
  } cases[] = {{QO_FM_TIME_ABSOLUTE, T}, {QO_FM_TIME_PERDAY, 86400}};
  for (const Case& c : cases) {
    // The kind is written straight into the definition because the defaults depend on it; as set
    // by SetType the same type gives 0 to 100.
    static_cast<QoTFmTimeDefn*>(Fm()->defn)->timeType = c.kind;
    QoTList* l = QoUiFmDefaultLevels(fom.c_str(), Fm(), false);
    const std::vector<double> v = Values(l);
    ASSERT_EQ(v.size(), 6u) << c.kind;
    // Six levels in steps of a fifth: for a day 0, 17280, 34560, 51840, 69120 and 86400, the last
    // being the whole itself.
    for (size_t i = 0; i < 6; ++i)
      EXPECT_NEAR(v[i], c.whole * 0.2 * static_cast<double>(i), 1e-6) << c.kind;
    QoErr e = 0;
    QoUtListDelete(l, e);
  }
}

TEST_F(FmGfxPages, LegendLayoutFormatAndChoice) {
  // The conversion letter decides the choice, e giving 1, E giving 2 and f 0, and a text without a
  // conversion counts as 0 too. Digits fall back to 3 where no precision is written. In "%%e %.1E"
  // the doubled percent sign is literal text, so the e after it is passed over and the result is 2
  // with 1 digit.
  struct Case {
    const char* format;
    int32_t choice, digits;
  } cases[] = {{"%.2e", 1, 2}, {"%.4E", 2, 4},  {"%.3f", 0, 3},     {"%f", 0, 3},
               {"%e", 1, 3},   {"value", 0, 3}, {"%%e %.1E", 2, 1}, {"Revisit %.4e s", 1, 4}};
  for (const Case& c : cases) {
    // Starting from -1 shows that both outputs are written even for a text without any conversion.
    int32_t choice = -1, digits = -1;
    QoUiFmParseFormat(c.format, &choice, &digits);
    EXPECT_EQ(choice, c.choice) << c.format;
    EXPECT_EQ(digits, c.digits) << c.format;
  }
  SetType("Revisit Time");
  ASSERT_NE(Fm()->gfx, nullptr);
  Fm()->gfx->staticLegend->format = "%.2e";
  auto* b = Open<QoTUiFmLgLyt>("Static Legend Layout");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->format.items[static_cast<size_t>(b->format.selected)].text, "Scientific (e)");
  EXPECT_EQ(b->digits.value, 2.0);
  EXPECT_EQ(b->digits.maximum, 99.0);
  EXPECT_EQ(b->perRow.minimum, 1.0);
  // a vertical legend is limited per column, a horizontal one per row
  b->orientation.selected = 0;
  b->orientation.change(b);
  EXPECT_EQ(b->perCol.state.disabled, 0);
  EXPECT_EQ(b->perRow.state.disabled, 1);
  b->onMap.value = 0;
  b->onMap.change(b);
  EXPECT_EQ(b->x.state.disabled, 1);
  b->format.selected = 0;
  b->digits.value = 3;
  // The position field is disabled while the legend is off the map, yet the apply still stores its
  // 40.
  b->x.value = 40;
  b->title.text = "Revisit";
  // This page's apply expects a standalone argument holding the block instead of the page record.
  // The cast below only gets it through the Apply helper, and nothing may treat it as a real page
  // record.
  QoTUiStandaloneArg a{0, 0, b};
  Apply(fom, page, reinterpret_cast<QoTUiPageRec*>(&a));
  const QoTFmLegend* lg = Fm()->gfx->staticLegend;
  EXPECT_EQ(lg->format, "%.3f");
  EXPECT_EQ(lg->x, 40.0);
  EXPECT_EQ(lg->orientation, 0);
  EXPECT_EQ(lg->drawOnMap, 0);
  EXPECT_EQ(lg->title, "Revisit");
  // The reverse of the parsing above: choice 1 with 2 digits gives back the "%.2e" that was parsed
  // into them.
  EXPECT_EQ(QoUiFmMakeFormat(1, 2), "%.2e");
  EXPECT_EQ(QoUiFmMakeFormat(2, 5), "%.5E");
}

TEST_F(FmGfxPages, TheLegendWindowPreviewsTheLaidOutLegendAndFollowsItsLayout) {
  SetType("Revisit Time");
  // Two pages are open at once later on, so the window's record is kept in a local and freed by
  // the test, while rec is left for the layout page.
  QoTUiPageRec* w = Init(fom, "Static Contours Legend");
  auto* lg = Block<QoTUiFmLegend>(w);
  ASSERT_NE(lg, nullptr);
  ASSERT_EQ(lg->preview.texts.size(), 1u);
  EXPECT_EQ(lg->preview.texts[0].text, "No Static Contours!");
  EXPECT_EQ(lg->preview.texts[0].x, 20);
  EXPECT_TRUE(lg->preview.polygons.empty());
  EXPECT_EQ(lg->layout.page, "Static Legend Layout");
  Free(fom, "Static Contours Legend", w);
  QoErr e = 0;
  Fm()->gfx->staticContours = QoFmNewContourList(e);
  for (double v : {1000.0, 2000.0, 3000.0})
    QoFmAddContourLevel(Fm()->gfx->staticContours, v, 2, 1, e);
  Fm()->gfx->staticLegend->annot.items.clear();
  w = Init(fom, "Static Contours Legend");
  lg = Block<QoTUiFmLegend>(w);
  ASSERT_NE(lg, nullptr);
  ASSERT_FALSE(lg->preview.polygons.empty());
  // Both start above any coordinate expected, so the first point replaces them and the loop ends
  // with the preview's top left corner.
  int32_t left = 1 << 30, top = 1 << 30;
  for (const QoTUiDrawPolygon& p : lg->preview.polygons)
    for (const auto& [x, y] : p.points) left = std::min(left, x), top = std::min(top, y);
  EXPECT_EQ(left, 5);  // moved from the legend's place on the map to the preview's corner
  // the background and the three colour boxes filled, the outlines drawn over them not
  int32_t filled = 0;
  // The flag is 0 or 1, so the sum counts the filled polygons: one background and three levels
  // make 4.
  for (const QoTUiDrawPolygon& p : lg->preview.polygons) filled += p.filled;
  EXPECT_EQ(filled, 4);
  EXPECT_GE(top, 5);
  const int32_t wide = lg->width;
  // a wider colour box laid out on the layout page widens the open window's preview
  page = "Static Legend Layout";
  rec = Init(fom, page);
  auto* b = Block<QoTUiFmLgLyt>(rec);
  ASSERT_NE(b, nullptr);
  b->orientation.selected = 2;
  b->width.value = b->width.value + 40;
  QoTUiStandaloneArg a{0, 0, b};
  Apply(fom, page, reinterpret_cast<QoTUiPageRec*>(&a));
  // The block is still the one obtained before the layout was applied, so a greater width means
  // that the open window was updated in place, without being opened again.
  EXPECT_GT(lg->width, wide);
  Free(fom, "Static Contours Legend", w);
}

// The colour boxes take the named colours' components as they are, 0 ... 255.
TEST_F(FmGfxPages, TheLegendsColourBoxesAreTheLevelsNamedColours) {
  SetType("Revisit Time");
  ASSERT_EQ(QoGxReadColorFile(PYX_TEST_DATA_DIR "/graphics/x11_rgb.txt"), 0u);
  // Levels refer to colours by position in this list: 0 is white for the background and 2 is
  // DarkGreen, the colour given to both levels below. DarkGreen has the components 0, 100, 0,
  // which is 0x006400.
  QoPyxSetColorNames(QoPyxGetApp(), {"white", "black", "DarkGreen"});
  QoErr e = 0;
  Fm()->gfx->staticContours = QoFmNewContourList(e);
  for (double v : {1000.0, 2000.0}) QoFmAddContourLevel(Fm()->gfx->staticContours, v, 2, 1, e);
  Fm()->gfx->staticLegend->annot.items.clear();
  auto* lg = Open<QoTUiFmLegend>("Static Contours Legend");
  ASSERT_NE(lg, nullptr);
  // This local list of colours hides the fixture's list of message boxes of the same name.
  std::vector<uint32_t> boxes;
  for (const QoTUiDrawPolygon& p : lg->preview.polygons)
    if (p.filled) boxes.push_back(p.colour);
  // the legend's background in colour 0 (white), then the boxes
  EXPECT_EQ(boxes, (std::vector<uint32_t>{0xffffff, 0x006400, 0x006400}));
  // The named colours and the application's colour list outlive the test, so both are put back for
  // the tests that follow.
  QoGxNamedColorsClear();
  QoPyxSetColorNames(QoPyxGetApp(), {"white", "black"});
}

TEST_F(FmGfxPages, AttributesDisableTheAnimationGroupOfAStaticType) {
  SetType("Coverage Time");  // no value over time
  auto* b = Open<QoTUiFmAttr>("GraphicsAttributes");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->animShown.state.disabled, 1);
  EXPECT_EQ(b->animShown.value, 0);
  EXPECT_EQ(b->accumulation.state.disabled, 1);
  EXPECT_EQ(b->staticColor.state.disabled, 0);
  // filled points take the marker away
  b->staticFilled.value = 1;
  b->staticFilled.change(b);
  EXPECT_EQ(b->staticMarker.state.disabled, 1);
  // Hiding the static points disables their colour as well; they are shown again below so that the
  // colour can be chosen before the apply.
  b->staticShown.value = 0;
  b->staticShown.change(b);
  EXPECT_EQ(b->staticColor.state.disabled, 1);
  b->staticShown.value = 1;
  b->staticShown.change(b);
  b->staticColor.selected = 3;
  EXPECT_EQ(Apply(fom, page, rec),
            QoUiUpdDrawGfx | QoUiUpdDrawGfxDown | QoUiUpdRefNotify(1) | QoUiUpdGfx);
  EXPECT_EQ(Fm()->gfx->staticColor, 3);
  EXPECT_EQ(Fm()->gfx->showAnim, 0);
  EXPECT_EQ(Fm()->gfx->staticFill, 1);
  // a type with values over time brings the group back on the next visit
  SetType("Revisit Time");
  Fm()->gfx->showAnim = 1;
  QoErr e = 0;
  // The message re-reads the record into the page that is already open, so b stays valid. The new
  // type and showAnim have to be in place before it is sent, or the group would remain disabled.
  ExecFirst(fom.c_str(), QO_LOCAL, "UiTabSelectGraphicsAttributes", reinterpret_cast<QoWord>(rec),
            e);
  EXPECT_EQ(b->animShown.state.disabled, 0);
  EXPECT_EQ(b->animShown.value, 1);
}

}  // namespace
