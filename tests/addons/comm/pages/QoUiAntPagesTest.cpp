// The antenna section of the definition pages, the parameter pages and the Graphics pages of
// a transmitter, read back from the transmitter's antenna and graphics record.
#include <cmath>
#include <cstdio>

#include "CommPagesWorld.h"
#include "addons/comm/pages/QoUiAntGfx.h"
#include "addons/comm/pages/QoUiAntPanel.h"
#include "addons/comm/pages/QoUiCommPages.h"

namespace {

using namespace commpages;

// Exercises the antenna section, the antenna parameter pages and the pattern, boresight and
// contour pages by driving their blocks directly. A typical test opens a page record, edits the
// block's fields, calls the handler a widget would trigger, applies, frees the record and then
// reads the transmitter. Editing a field alone is not enough, because dependent state such as the
// chosen antenna type moves only when its handler runs. MakeComplex comes first wherever an
// antenna is needed, since the pages leave antenna and graphics alone for other models. Block
// pointers belong to their record, so they are fetched again after each reopening.
class AntPages : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    // The tests read and write through Xmtr()->gfx without creating it, so the graphics record has
    // to exist before any test body runs.
    QoErr e = 0;
    ExecFirst(kXmtr.c_str(), QO_LOCAL, "InitGfx", 0, e);
  }
  // Selects a type by its text and then lets the panel follow. An unknown name leaves the
  // selection as it was, and the assertion at the end catches that. A fatal assertion here only
  // leaves this helper, and the calling test carries on.
  static void PickType(QoTUiAntPanel& p, const char* name) {
    for (size_t i = 0; i < p.type.items.size(); ++i)
      if (p.type.items[i].text == name) QoUiChoiceSetIndex(&p.type, static_cast<int32_t>(i));
    // Setting the index changes only the choice. This call makes p.current match it, and the
    // assertion below reads p.current.
    QoUiAntPanelChoose(&p);
    ASSERT_STREQ(p.current->type->name, name);
  }
  // The transmitter made complex with an antenna of the type.
  void MakeComplex(const char* type) {
    // The model goes through the definition page rather than straight into the object, so that
    // Apply builds the antenna and its pattern grid the way the page does.
    QoTUiPageRec* rec = Init(kXmtr, "BasicDefinition");
    auto* b = Block<QoTUiXmDefn>(rec);
    QoUiChoiceSetIndex(&b->model, QO_XM_COMPLEX);
    PickType(b->ant, type);
    // The error is passed here so that it can be checked before the model is. An Apply that failed
    // would otherwise show up only as a puzzling failure later in the test.
    QoErr e = 0;
    Apply(kXmtr, "BasicDefinition", rec, &e);
    EXPECT_EQ(e, 0u);
    Free(kXmtr, "BasicDefinition", rec);
    ASSERT_EQ(Xmtr()->model, QO_XM_COMPLEX);
  }
  static const std::string DataDir() { return std::string(PYX_TEST_DATA_DIR) + "/comm"; }
};

TEST_F(AntPages, ExternalWithoutAReadableFileIsRefusedBeforeItApplies) {
  MakeComplex("Parabolic");
  QoTUiPageRec* rec = Init(kXmtr, "BasicDefinition");
  auto* b = Block<QoTUiXmDefn>(rec);
  // A freshly picked External type has no data file yet, so the definition page refuses it
  // although nothing else on the page was changed.
  PickType(b->ant, "External");
  EXPECT_EQ(b->ant.details.page, "External");
  EXPECT_EQ(b->ant.details.title, "External Antenna Parameters - Tx1");
  EXPECT_EQ(Lines(Verify(kXmtr, "BasicDefinition", rec)),
            std::vector<std::string>{"Missing antenna data file"});

  // the parameter page on the prototype: a missing name, a file that is not there, one that
  // is no pattern, and the reference pattern
  const std::string junk = install + "/junk.ant";
  // The header promises three points but the data holds a single row, so the file opens for
  // reading and still yields no pattern. That separates this refusal from the one for a file that
  // is not there.
  apptest::WriteFile(junk, "pyx.v.4.0\nAZELPATTERN\nNUMBEROFPOINTS 3\nPATTERNDATA\n1 2\n");
  struct Case {
    std::string dir, name, first;  // first line of the refusal; empty: accepted
  } cases[] = {
      {DataDir(), "", "Missing antenna data file"},
      {DataDir(), "none_such.ant", "The antenna data file cannot be opened for reading:"},
      {install, "junk.ant", "The antenna data file gives no usable pattern:"},
      {DataDir(), "s465_azel.ant", ""},
  };
  // The argument leads the parameter page to the panel's prototype antenna and not to the
  // transmitter's own. That is why the definition page has to be applied as well before the object
  // changes.
  QoTUiPageRec* ext = OpenTool(kXmtr, "External", b->ant.details.argument);
  auto* p = Block<QoTUiAntParam>(ext);
  ASSERT_NE(p, nullptr);
  // The cases share one open page and overwrite both directory and name, so nothing carries over.
  // The accepted file must stay last, because its values are still in the block when the page is
  // applied below.
  for (const Case& c : cases) {
    p->directory = c.dir;
    p->file.text = c.name;
    const auto lines = Lines(Verify(kXmtr, "External", ext));
    if (c.first.empty()) {
      EXPECT_TRUE(lines.empty()) << c.name;
    } else {
      ASSERT_FALSE(lines.empty()) << c.name;
      EXPECT_EQ(lines[0], c.first) << c.name;
      // With a name given, the refusal ends with the full path, for example the install directory
      // followed by /junk.ant. Without a name there is no path to show.
      if (!c.name.empty()) {
        EXPECT_EQ(lines.back(), c.dir + "/" + c.name);
      }
    }
  }
  EXPECT_EQ(ApplyTool(kXmtr, "External", ext, b->ant.details.argument), 0u);
  Free(kXmtr, "External", ext);
  // The same record that was refused above now passes, which shows that the parameter page wrote
  // the file into the prototype this page checks.
  EXPECT_EQ(Verify(kXmtr, "BasicDefinition", rec), nullptr);
  Apply(kXmtr, "BasicDefinition", rec);
  Free(kXmtr, "BasicDefinition", rec);
  ASSERT_STREQ(Xmtr()->antenna->type->name, "External");
  // The cast holds only for the External type, so the type name is asserted first.
  const auto* d = static_cast<const QoTAntFileData*>(Xmtr()->antenna->data);
  EXPECT_NE(d->table, nullptr);
  EXPECT_EQ(std::string(d->fileName), DataDir() + "/s465_azel.ant");
}

TEST_F(AntPages, AnUnchangedApplyReplacesOnlyTheOrientationAndANewTypeResetsTheGrid) {
  MakeComplex("Parabolic");
  QoTAntenna* before = Xmtr()->antenna;
  QoTAntPatGrid* g = Xmtr()->gfx->grid;
  ASSERT_NE(g, nullptr);
  // Marks the live grid with two values of the test's own. If Apply rebuilt the grid, these marks
  // would be lost, and the checks after Apply would notice.
  g->azCount = 7;
  g->maxEl = 0.25;
  QoTUiPageRec* rec = Init(kXmtr, "BasicDefinition");
  auto* b = Block<QoTUiXmDefn>(rec);
  ASSERT_EQ(b->ant.orient.form, QO_UI_ORIENT_AZEL);
  b->ant.orient.fields[1].value = 0.5;  // elevation
  Apply(kXmtr, "BasicDefinition", rec);
  Free(kXmtr, "BasicDefinition", rec);
  // Type and parameters are unchanged, so the antenna object itself is kept: the pointer is the
  // same, and only its orientation was rewritten.
  EXPECT_EQ(Xmtr()->antenna, before);
  EXPECT_EQ(Xmtr()->gfx->grid->azCount, 7);
  EXPECT_EQ(Xmtr()->gfx->grid->maxEl, 0.25);
  // Taken by value, because the next Apply replaces the antenna this quaternion sits in, and it is
  // compared again at the end.
  const QoTAsQuat q = Xmtr()->antenna->orientation.quat;
  // The identity has a zero vector part, so any real rotation makes this sum positive.
  EXPECT_GT(std::fabs(q.q1) + std::fabs(q.q2) + std::fabs(q.q3), 1e-3);  // no longer the identity

  // parameters changed through the parameter page: a new antenna, the type's default grid
  rec = Init(kXmtr, "BasicDefinition");
  b = Block<QoTUiXmDefn>(rec);
  PickType(b->ant, "Gaussian");
  Apply(kXmtr, "BasicDefinition", rec);
  Free(kXmtr, "BasicDefinition", rec);
  // The expected counts come from the type itself rather than from literals, so the test still
  // holds if the defaults of the type change. The type obtained here has to be freed by the test.
  QoErr e = 0;
  QoTAntennaType* t = QoAntennaGetType("Gaussian", e);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Xmtr()->gfx->grid->azCount, t->azPoints);
  EXPECT_EQ(Xmtr()->gfx->grid->maxEl, t->maxEl);
  QoAntennaTypeFree(t, e);
  // the orientation edited before stays
  EXPECT_NEAR(Xmtr()->antenna->orientation.quat.q1, q.q1, 1e-12);
}

// Values travel in two steps: the parameter page writes into the prototype, then the definition
// page compares the prototype with the live antenna and builds a new one if they differ.
TEST_F(AntPages, ParabolicPageWritesIntoThePrototype) {
  MakeComplex("Parabolic");
  QoTUiPageRec* rec = Init(kXmtr, "BasicDefinition");
  auto* b = Block<QoTUiXmDefn>(rec);
  QoTUiPageRec* par = OpenTool(kXmtr, "Parabolic", b->ant.details.argument);
  auto* p = Block<QoTUiAntParam>(par);
  EXPECT_EQ(p->labels[1].text, "Diameter:");
  // 1.5 lies outside the range of the first field, the efficiency, and the last line of the
  // refusal names the valid range. The test then sets the field directly, without the parser.
  EXPECT_NE(QoUiEditParse(p->fields[0], "1.5").back().find("Valid range is"), std::string::npos);
  p->fields[0].value = 0.7;
  p->fields[1].value = 3.25;
  ApplyTool(kXmtr, "Parabolic", par, b->ant.details.argument);
  Free(kXmtr, "Parabolic", par);
  // Read after the parameter page was applied and before the definition page is, so the comparison
  // below concerns the definition page's Apply alone.
  QoTAntenna* before = Xmtr()->antenna;
  Apply(kXmtr, "BasicDefinition", rec);
  Free(kXmtr, "BasicDefinition", rec);
  EXPECT_NE(Xmtr()->antenna, before);  // other parameters: a new antenna
  // The first field of the page ends up as the efficiency and the second as the dimension, which
  // the page labels as a diameter.
  const auto* d = static_cast<const QoTAntApertureData*>(Xmtr()->antenna->data);
  EXPECT_EQ(d->efficiency, 0.7);
  EXPECT_EQ(d->dimension, 3.25);
}

TEST_F(AntPages, PencilBeamOffNormalNarrowsTheMaximumAngle) {
  // The handler needs only the block, so no page or transmitter is involved here.
  QoTUiAntParam b;
  b.fields[3].maximum = M_PI;
  b.fields[3].value = 2.0;
  b.offNormal.value = 1;
  QoUiAntPencilOffNormal(&b);
  // The maximum drops from pi to pi/3, and the value 2.0, which now lies above it, is pulled down
  // to the same limit.
  EXPECT_EQ(b.fields[3].maximum, 1.0471975511965976);
  EXPECT_EQ(b.fields[3].value, 1.0471975511965976);
  b.offNormal.value = 0;
  QoUiAntPencilOffNormal(&b);
  EXPECT_EQ(b.fields[3].maximum, M_PI);
  // Clearing the box restores the limit but not the value: the earlier 2.0 is gone and the clamped
  // pi/3 stays.
  EXPECT_EQ(b.fields[3].value, 1.0471975511965976);
}

TEST_F(AntPages, PatternPageRefusesAMinimumNotBelowItsMaximum) {
  MakeComplex("Parabolic");
  QoTUiPageRec* rec = Init(kXmtr, "GraphicsPattern");
  auto* b = Block<QoTUiAntPat>(rec);
  ASSERT_NE(b, nullptr);
  // The wording of the messages follows the grid's coordinate kind, so the expected texts are
  // built from the block instead of being fixed.
  const char* first = b->rectangular ? "Azimuth" : "Phi";
  const char* second = b->rectangular ? "Elevation" : "Theta";
  char m1[100], m2[100];
  std::snprintf(m1, sizeof m1, "Minimum %s greater than maximum %s", first, first);
  std::snprintf(m2, sizeof m2, "Minimum %s greater than maximum %s", second, second);
  // A minimum equal to its maximum is refused too, as in 1 and 1. When both axes are wrong, the
  // second axis is reported first, so 1, 1, 1, 1 expects m2 and not m1.
  struct Case {
    double min1, max1, min2, max2;
    std::string msg;
  } cases[] = {
      {0, 1, 0, 1, ""}, {1, 1, 0, 1, m1}, {2, 1, 0, 1, m1}, {0, 1, 0.5, 0.5, m2}, {1, 1, 1, 1, m2},
  };
  for (const Case& c : cases) {
    // Fields 0 to 2 hold count, minimum and maximum of the first axis, and fields 3 to 5 the same
    // for the second.
    b->fields[1].value = c.min1, b->fields[2].value = c.max1;
    b->fields[4].value = c.min2, b->fields[5].value = c.max2;
    const auto lines = Lines(Verify(kXmtr, "GraphicsPattern", rec));
    EXPECT_EQ(lines.empty() ? "" : lines[0], c.msg)
        << c.min1 << " " << c.max1 << " " << c.min2 << " " << c.max2;
  }
  // The last case left both ranges invalid, so the limits are set again along with the counts
  // before the page is applied.
  b->fields[0].value = 11;
  b->fields[1].value = 0.0, b->fields[2].value = 1.0;
  b->fields[3].value = 5;
  b->fields[4].value = 0.0, b->fields[5].value = 0.5;
  EXPECT_EQ(Apply(kXmtr, "GraphicsPattern", rec), QoUiUpdGfx);
  Free(kXmtr, "GraphicsPattern", rec);
  const QoTAntPatGrid* g = Xmtr()->gfx->grid;
  EXPECT_EQ(g->azCount, 11);
  EXPECT_EQ(g->elCount, 5);
  EXPECT_EQ(g->maxEl, 0.5);
  EXPECT_NE(g->gain, nullptr);
}

TEST_F(AntPages, BoresightPageIsGreyedUntilTheModelIsComplexThenWritesItsThreeFields) {
  QoTUiPageRec* rec = Init(kXmtr, "GraphicsBoresight");
  auto* b = Block<QoTUiAntBore>(rec);
  EXPECT_EQ(b->show.state.disabled, 1);
  // The test flips whatever value it finds, so a write would show up whether the boresight started
  // out on or off.
  const int32_t shown = Xmtr()->gfx->showBoresight;
  b->show.value = shown ? 0 : 1;
  Apply(kXmtr, "GraphicsBoresight", rec);
  Free(kXmtr, "GraphicsBoresight", rec);
  EXPECT_EQ(Xmtr()->gfx->showBoresight, shown);  // a greyed page writes nothing
  MakeComplex("Parabolic");
  rec = Init(kXmtr, "GraphicsBoresight");
  b = Block<QoTUiAntBore>(rec);
  EXPECT_EQ(b->show.state.disabled, 0);
  // Index 2 is chosen below, which needs at least three colours in the list.
  ASSERT_GE(b->color.items.size(), 3u);
  // The same flip as before, now with a complex model, so this time it has to reach the graphics
  // record.
  b->show.value = shown ? 0 : 1;
  QoUiChoiceSetIndex(&b->color, 2);
  EXPECT_EQ(Apply(kXmtr, "GraphicsBoresight", rec), 0);
  Free(kXmtr, "GraphicsBoresight", rec);
  EXPECT_EQ(Xmtr()->gfx->showBoresight, shown ? 0 : 1);
  EXPECT_EQ(Xmtr()->gfx->boresightColor, 2);  // the colour index
}

// Adds a way to compare the contour page's level list as text. The first column of a row is the
// level with three decimals.
class AntContours : public AntPages {
 protected:
  static std::vector<std::string> Rows(const QoTUiAntCnt* b) {
    std::vector<std::string> v;
    for (const auto& r : b->levels.rows) v.push_back(r.columns[0]);
    return v;
  }
};

TEST_F(AntContours, StartStopStepAddsLevelsUpToAHundred) {
  MakeComplex("Parabolic");
  QoTUiPageRec* rec = Init(kXmtr, "GraphicsContour");
  auto* b = Block<QoTUiAntCnt>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->type.items.size(), 4u);
  // The cases build on each other, since the rows stay in the block. 0 to 10 by 0.05 would make
  // 201 levels and is refused as a whole. Start equal to stop is accepted and adds the one level
  // 3, sorted into place. 4.0000001 lies so close to the listed 4 that it adds nothing, and the
  // next step, 6.0000002, adds nothing either.
  struct Case {
    double start, stop, step;
    std::string box;                // the refusal, or empty
    std::vector<std::string> rows;  // afterwards
  } cases[] = {
      {0, 10, 2, "", {"0.000", "2.000", "4.000", "6.000", "8.000", "10.000"}},
      {0,
       10,
       0.05,
       "Warning! Stop must be greater than Start.",
       {"0.000", "2.000", "4.000", "6.000", "8.000", "10.000"}},
      {0,
       10,
       0,
       "Warning! Step Size must be greater than 0!",
       {"0.000", "2.000", "4.000", "6.000", "8.000", "10.000"}},
      {10,
       0,
       1,
       "Warning! Stop must be greater than Start.",
       {"0.000", "2.000", "4.000", "6.000", "8.000", "10.000"}},
      {3, 3, 1, "", {"0.000", "2.000", "3.000", "4.000", "6.000", "8.000", "10.000"}},
      {4.0000001,
       6,
       2.0000001,
       "",
       {"0.000", "2.000", "3.000", "4.000", "6.000", "8.000", "10.000"}},
  };
  for (const Case& c : cases) {
    // Message boxes collect in the fixture, so they are cleared for each case to tie a box to the
    // call that raised it.
    boxes.clear();
    b->start.value = c.start, b->stop.value = c.stop, b->step.value = c.step;
    QoUiAntCntAdd(b);
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty()) << c.step;
    } else {
      EXPECT_EQ(boxes, std::vector<std::vector<std::string>>{{c.box}}) << c.step;
    }
    EXPECT_EQ(Rows(b), c.rows) << c.start << " " << c.stop << " " << c.step;
  }
  // an explicit level beside a listed one adds nothing
  QoUiChoiceSetIndex(&b->method, 1);
  QoUiAntCntMethod(b);
  EXPECT_EQ(b->level.state.shown, 1);
  EXPECT_EQ(b->start.state.shown, 0);
  // Only 5e-7 away from the listed 6, so it counts as the same level and the list stays at seven
  // rows.
  b->level.value = 6.0000005;
  QoUiAntCntAdd(b);
  EXPECT_EQ(Rows(b).size(), 7u);
  b->level.value = -3;
  QoUiAntCntAdd(b);
  // A level below the others goes to the front, because the list is kept in ascending order.
  EXPECT_EQ(Rows(b).front(), "-3.000");
  Free(kXmtr, "GraphicsContour", rec);
}

TEST_F(AntContours, EachTypeKeepsItsLevelsAndApplyWritesThemAll) {
  MakeComplex("Parabolic");
  QoTUiPageRec* rec = Init(kXmtr, "GraphicsContour");
  auto* b = Block<QoTUiAntCnt>(rec);
  // Gives the first type, gain, the three levels -3, -2 and -1.
  b->start.value = -3, b->stop.value = -1, b->step.value = 1;
  QoUiAntCntAdd(b);
  // a level's attributes are kept when another row is selected
  b->levels.rows[1].selected = 1;
  QoUiAntCntSelect(b);
  EXPECT_EQ(b->color.state.disabled, 0);
  // This changes only the widget. The style reaches the level when the selection handler next
  // runs, which stores the widgets into the row that was selected before.
  QoUiLineStyleChoiceInit(&b->style, 2);
  b->levels.rows[1].selected = 0;
  b->levels.rows[0].selected = 1;
  QoUiAntCntSelect(b);
  // The copies are indexed by type and then by level, so this is the gain level -2, the row just
  // left.
  EXPECT_EQ(b->copies[0][1].lineStyle, 2);
  // to EIRP and back
  QoUiChoiceSetIndex(&b->type, 1);
  QoUiAntCntType(b);
  // A type without levels has no selected row, so there is nothing for the colour to apply to.
  EXPECT_EQ(b->color.state.disabled, 1);
  EXPECT_TRUE(b->levels.rows.empty());
  // Three EIRP levels, 40, 45 and 50, kept apart from the gain levels.
  b->start.value = 40, b->stop.value = 50, b->step.value = 5;
  QoUiAntCntAdd(b);
  QoUiChoiceSetIndex(&b->type, 0);
  QoUiAntCntType(b);
  EXPECT_EQ(Rows(b), (std::vector<std::string>{"-3.000", "-2.000", "-1.000"}));
  // Goes back to EIRP so that the kind written by Apply differs from the one the page showed just
  // before.
  QoUiChoiceSetIndex(&b->type, 1);
  QoUiAntCntType(b);
  b->show.value = 1;
  b->frequency.value = 12e9;
  EXPECT_EQ(Apply(kXmtr, "GraphicsContour", rec), 0);
  Free(kXmtr, "GraphicsContour", rec);
  const QoTAntGfx* g = Xmtr()->gfx;
  EXPECT_EQ(g->contourKind, 1);
  EXPECT_EQ(g->showContours, 1);
  EXPECT_EQ(g->frequency, 12e9);
  ASSERT_NE(g->contourTypes, nullptr);
  // One entry per type in the page's choice, including the two that were never given a level here.
  ASSERT_EQ(g->contourTypes->count, 4);
  const auto* gain = static_cast<const QoTAntContourType*>(g->contourTypes->entries[0]);
  const auto* eirp = static_cast<const QoTAntContourType*>(g->contourTypes->entries[1]);
  EXPECT_EQ(gain->kind, 0);
  ASSERT_EQ(gain->levels->count, 3);
  // The style set on the gain level survived two type changes and was written although EIRP is the
  // type on show.
  EXPECT_EQ(static_cast<const QoTAntContourLevel*>(gain->levels->entries[1])->lineStyle, 2);
  ASSERT_EQ(eirp->levels->count, 3);
  EXPECT_EQ(static_cast<const QoTAntContourLevel*>(eirp->levels->entries[2])->value, 50.0);
}

// Contours are the complex models' only: for another the page is not offered (no record, no
// error), and no box stands in its way.
TEST_F(AntContours, WithoutTheComplexModelThePageIsNotOffered) {
  QoErr e = 0;
  // Sends the init message directly so that the returned record and the error can both be checked.
  // Zero for both means the page is absent, not broken.
  const QoWord rec = ExecFirst(kXmtr.c_str(), QO_LOCAL, "UiInitGraphicsContour", 0, e);
  EXPECT_EQ(rec, 0u);
  EXPECT_EQ(e, 0u);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
