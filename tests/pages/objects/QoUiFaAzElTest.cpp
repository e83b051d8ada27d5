// The az-el mask and graphics pages of facilities and targets: the mask sources with what
// each failure says, the graphics mask's verify and shown range, and the attributes.
#include <filesystem>
#include <fstream>

#include "ObjPagesWorld.h"
#include "objects/places/QoFac.h"
#include "pages/objects/QoUiFaAzEl.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestSave.h"

namespace {

using namespace objpages;

// World supplies Init, Verify, Apply and Free, which drive a page by object path and page name,
// and boxes, which gathers the lines of each message box. A test empties boxes before the step it
// watches, so that the count and index it checks belong to that step alone.
class FaAzEl : public World {
 protected:
  // Looks the record up on each call, so a check made after Apply reads the facility itself and
  // not the page's block.
  QoTFacility* Fa(const std::string& p = kCanberra) { return QoFaRec(Data(p)); }
};

// Each case runs the whole cycle of one page: constraint on, Init, source and file entered, Apply,
// Free. The case that succeeds goes round a second time to reopen the page on the stored mask and
// then drop it, which also leaves the facility without a mask for the cases after it.
TEST_F(FaAzEl, MaskSourcesAndWhatEachFailureSays) {
  const std::string good = std::string(PYX_TEST_DATA_DIR) + "/places/simple.aem";
  ASSERT_TRUE(std::filesystem::exists(good));
  // source is the index of the page's source choice: 2 brings the file field to life, 1 the height
  // field, and 0 stands for no mask. file is both what the button is given and what the field has
  // to show.
  struct Case {
    const char* what;
    int32_t source;
    std::string dir, file;         // browse directory and the name in the field
    std::vector<std::string> box;  // empty: no box, the source kept
  } cases[] = {
      {"a mask file", 2, std::filesystem::path(good).parent_path().string(), "simple.aem", {}},
      {"no file chosen",
       2,
       "",
       "None",
       {"No mask file has been specified.", "Az-El mask constraint will be removed"}},
      {"a vanished file",
       2,
       "/nowhere",
       "gone.aem",
       {"Unable to read mask file: /nowhere/gone.aem", "Az-El mask constraint will be removed"}},
      {"terrain without terrain",
       1,
       "",
       "None",
       {"There is no terrain in this scenario at this object's",
        "position. Az-El mask constraint will be removed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    QoErr e = 0;
    // The constraint entry is put on at the start of each round, because a failing source takes it
    // off. Without this the null entry expected after a failure would prove nothing.
    QoUiObjSetConstraint(kCanberra.c_str(), "AzElMask", nullptr, e);
    ASSERT_NE(Entry(kCanberra, "AzElMask"), nullptr);
    QoTUiPageRec* rec = Init(kCanberra, "BasicAzElMask");
    auto* b = Block<QoTUiFaAzEl>(rec);
    b->source.selected = c.source;
    // Writing selected only moves the choice. The callback has to be run by hand to enable and
    // disable the fields that go with the source.
    b->source.change(b);
    EXPECT_EQ(b->file.state.disabled, c.source == 2 ? 0 : 1);
    EXPECT_EQ(b->height.editable, c.source == 1 ? 1 : 0);
    b->browse.directory = c.dir;
    b->browse.file = c.file;
    b->browse.change(b);  // the chosen name into the field
    EXPECT_EQ(b->file.text, c.file);
    // The answer is the same mask of changes for a file that was read and for one that was
    // refused, so the two outcomes are told apart by the boxes and the facility's fields below.
    EXPECT_EQ(Apply(kCanberra, "BasicAzElMask", rec), 0x2000B);
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(Fa()->maskMode, 2);
      EXPECT_NE(Fa()->mask, nullptr);
      // The facility keeps directory and name joined as one path, while the page's field shows the
      // bare name.
      EXPECT_EQ(std::string(Fa()->maskFile), good);
      EXPECT_NE(Entry(kCanberra, "AzElMask"), nullptr);
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], c.box);
      EXPECT_EQ(Fa()->maskMode, 0);
      EXPECT_EQ(Fa()->mask, nullptr);
      // The open page falls back to source 0 as well, in step with the facility's mode 0.
      EXPECT_EQ(b->source.selected, 0);
      EXPECT_EQ(Entry(kCanberra, "AzElMask"), nullptr);
    }
    Free(kCanberra, "BasicAzElMask", rec);
    if (c.box.empty()) {
      // reopened: the name in the field, its directory in the button; then None discards it
      rec = Init(kCanberra, "BasicAzElMask");
      // The block is taken again from the new record; the former b belonged to the record that was
      // just freed.
      b = Block<QoTUiFaAzEl>(rec);
      EXPECT_EQ(b->file.text, "simple.aem");
      EXPECT_EQ(b->browse.directory, c.dir);
      b->source.selected = 0;
      // A height typed beside source 0 must not be stored: after Apply heightAdjust is 0, not 12,
      // and the stored path is empty.
      b->height.value = 12;
      EXPECT_EQ(Apply(kCanberra, "BasicAzElMask", rec), 0x2000B);
      EXPECT_EQ(Fa()->mask, nullptr);
      EXPECT_EQ(Fa()->heightAdjust, 0);
      EXPECT_EQ(Fa()->maskFile[0], 0);
      Free(kCanberra, "BasicAzElMask", rec);
    }
  }
}

// A mask file with a row no mask can hold, chosen on the page: the box names the file, the
// reader's message its line, and the place saves as it did before, its constraint gone.
TEST_F(FaAzEl, AMaskFileWithAnImpossibleRowChangesNothing) {
  const std::string dir = install + "/masks", out = install + "/masks-out";
  std::filesystem::create_directories(dir);
  std::filesystem::create_directories(out);
  QoErr e = 0;
  // The comparison of saved files below needs a facility that starts without a mask.
  ASSERT_EQ(Fa()->maskMode, 0);
  // This text is the yardstick for every round. The two asserts after it keep a failed or empty
  // save from passing as equal to another one.
  const std::string before = pyxtest::SavedFile(kCanberra, out, "Canberra.f", e);
  ASSERT_EQ(e, 0u);
  ASSERT_FALSE(before.empty());
  const struct {
    const char* mask;
    const char* said;
  } cases[] = {
      {"NumberOfPoints 2\nAzElMaskData\n 10 4\n 120 95\n",
       "line 4: the elevation 95 lies outside -90 to 90"},
      {"NumberOfPoints 2\nAzElMaskData\n 400 4\n 120 5\n",
       "line 3: the azimuth 400 lies outside -360 to 360"},
      {"FullMask\nNumberOfPoints 1\nAzElMaskData\n 10 4 1\n 4 2e9\n",
       "line 5: the profile range 2e+09 m"},
      {"MaxRange -1\nNumberOfPoints 1\nAzElMaskData\n 10 4\n", "line 1: the MaxRange -1 m"},
  };
  pyxtest::MessageTap tap;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    const std::string file = dir + "/bad.aem";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the page reads it. The same name is overwritten in each round.
    std::ofstream(file, std::ios::binary) << c.mask;
    boxes.clear();
    // The tap spans all rounds, so the collected messages are emptied here; otherwise one left by
    // an earlier case could answer for this one.
    pyxtest::Told().clear();
    QoUiObjSetConstraint(kCanberra.c_str(), "AzElMask", nullptr, e);
    ASSERT_NE(Entry(kCanberra, "AzElMask"), nullptr);
    QoTUiPageRec* rec = Init(kCanberra, "BasicAzElMask");
    auto* b = Block<QoTUiFaAzEl>(rec);
    b->source.selected = 2;
    b->source.change(b);
    b->browse.directory = dir;
    b->browse.file = "bad.aem";
    b->browse.change(b);
    EXPECT_EQ(Apply(kCanberra, "BasicAzElMask", rec), 0x2000B);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (std::vector<std::string>{"Unable to read mask file: " + file,
                                                  "Az-El mask constraint will be removed"}));
    EXPECT_TRUE(pyxtest::ToldStarting("AzElMask file " + file + " " + c.said));
    EXPECT_EQ(b->source.selected, 0);
    EXPECT_EQ(Fa()->mask, nullptr);
    EXPECT_EQ(Entry(kCanberra, "AzElMask"), nullptr);
    Free(kCanberra, "BasicAzElMask", rec);
    // The whole saved text is compared, so neither the constraint added at the top of the round
    // nor any part of the refused mask may have left a trace.
    EXPECT_EQ(pyxtest::SavedFile(kCanberra, out, "Canberra.f", e), before);
  }
}

// The facility's own altitude is the floor for what this page shows and accepts. The test opens
// the page twice to see the raised values, runs Verify over a table on the open page, applies with
// the mask off and then on, and ends with the target.
TEST_F(FaAzEl, GraphicsMaskVerifiesInMetresAndShowsTheMinimumRaised) {
  QoTFacility* fa = Fa();
  // The table relies on this: a "to" altitude of 10 m has to lie below the site.
  ASSERT_GT(fa->altitude, 100.0);  // Canberra's site stands above the sea
  QoTUiPageRec* rec = Init(kCanberra, "GraphicsAzElMask");
  auto* b = Block<QoTUiGfxAzElMask>(rec);
  // The graphics record is there once the page has been opened; the steps below read and write it
  // directly.
  ASSERT_NE(fa->gfx, nullptr);
  // a minimum stored below the place's altitude shows as the altitude
  EXPECT_DOUBLE_EQ(b->minValue.value, fa->altitude);
  // A stored step count below 1 is shown as 1.
  EXPECT_EQ(b->steps.value, std::max(1, fa->gfx->maskSteps));
  Free(kCanberra, "GraphicsAzElMask", rec);
  // Both limits go straight into the record while no page is open, so that the next Init picks
  // them up.
  fa->gfx->minDisplayAlt = 0;
  fa->gfx->maxDisplayAlt = 50;  // below the raised minimum: shown 100 km above it
  rec = Init(kCanberra, "GraphicsAzElMask");
  b = Block<QoTUiGfxAzElMask>(rec);
  EXPECT_DOUBLE_EQ(b->maxValue.value, fa->altitude + 100000);
  char alt[64];
  // The messages print altitudes with three decimals, so the expected text is built from the same
  // number in the same format.
  std::snprintf(alt, sizeof alt, "%.3lf", fa->altitude);
  // An empty lines vector stands for a null answer from Verify. In the first row both values lie
  // below the site, yet the message names 10.000, the upper one. The second row is clear of the
  // site and fails only because 5000 is less than 9000.
  struct Case {
    int show;
    double minV, maxV;
    std::vector<std::string> lines;
  } cases[] = {
      {1,
       0,
       10,
       {"An 'Altitude Range' of 10.000 m. is invalid. It must",
        std::string("be greater than or equal to the 'Facility Altitude' of ") + alt + " m."}},
      {1,
       9000,
       5000,
       {"The Altitude Range 'to' Altitude of 5000.000 m. must be greater",
        "than or equal to the 'Altitude Range' value of 9000.000 m."}},
      {1, 1000, 9000, {}},
      {0, 9000, 10, {}},  // off: anything goes
  };
  for (const Case& c : cases) {
    b->show.value = c.show;
    b->minValue.value = c.minV;
    b->maxValue.value = c.maxV;
    const QoTUiMsgLines* m = Verify(kCanberra, "GraphicsAzElMask", rec);
    if (c.lines.empty()) {
      EXPECT_EQ(m, nullptr) << c.maxV;
      continue;
    }
    ASSERT_NE(m, nullptr) << c.maxV;
    EXPECT_EQ(m->lines, c.lines);
  }
  // off: only the flag is stored
  fa->gfx->showMask = 1;
  // With the flag off, the 7 steps typed next must not reach the record. The flag was set to 1 in
  // the record beforehand, so the 0 found after Apply is the page's doing.
  b->show.value = 0;
  b->steps.value = 7;
  EXPECT_EQ(Apply(kCanberra, "GraphicsAzElMask", rec), 0xA);
  EXPECT_EQ(fa->gfx->showMask, 0);
  EXPECT_NE(fa->gfx->maskSteps, 7);
  b->show.value = 1;
  b->show.change(b);
  EXPECT_EQ(b->steps.editable, 1);
  b->minValue.value = 1000, b->maxValue.value = 9000;
  // The 7 typed while the mask was off is still in its field, and this Apply stores it without its
  // being entered again.
  Apply(kCanberra, "GraphicsAzElMask", rec);
  EXPECT_EQ(fa->gfx->maskSteps, 7);
  EXPECT_DOUBLE_EQ(fa->gfx->maxDisplayAlt, 9000);
  EXPECT_DOUBLE_EQ(fa->gfx->minDisplayAlt, 1000);
  Free(kCanberra, "GraphicsAzElMask", rec);
  // the target has the page but not the verify
  rec = Init(kGreenwich, "GraphicsAzElMask");
  Block<QoTUiGfxAzElMask>(rec)->show.value = 1;
  // This is far below any site and would be refused on the facility's page; the target's Verify
  // answers null to it.
  Block<QoTUiGfxAzElMask>(rec)->maxValue.value = -5e6;
  EXPECT_EQ(Verify(kGreenwich, "GraphicsAzElMask", rec), nullptr);
  Free(kGreenwich, "GraphicsAzElMask", rec);
}

TEST_F(FaAzEl, AttributesColourBecomesMarkerAndLabelColourAndInheritShowsTheParents) {
  QoTFacility* fa = Fa();
  QoTUiPageRec* rec = Init(kCanberra, "GraphicsAttributes");
  auto* b = Block<QoTUiAttrFac>(rec);
  ASSERT_GT(b->color.items.size(), 3u);
  EXPECT_EQ(b->color.selected, fa->markerColor);
  ASSERT_FALSE(b->marker.items.empty());
  // With more than three colours, two places further on modulo the count cannot be the old colour
  // again: of 16 colours, number 15 would give 1.
  const int32_t newColor = (fa->markerColor + 2) % static_cast<int32_t>(b->color.items.size());
  b->color.selected = newColor;
  // inherit on: the label box shows the scenario's first display flag, disabled
  QoErr e = 0;
  // The parent answers with an address packed in a word, read here as an array of flags whose
  // first one stands behind the label box.
  auto* flags =
      reinterpret_cast<const int32_t*>(ExecFirst(kCanberra.c_str(), QO_UP, "GetDspFlgs", 0, e));
  ASSERT_NE(flags, nullptr);
  // 1 comes before 0 so that the page is left with inherit off and the label flag cleared below is
  // the facility's own. Switching back also has to bring the facility's showLabel into the box
  // again.
  for (int inherit : {1, 0}) {
    b->inherit.value = inherit;
    b->inherit.change(b);
    EXPECT_EQ(b->showLabel.state.disabled, inherit);
    EXPECT_EQ(b->showLabel.value, inherit ? flags[0] : fa->gfx->showLabel);
  }
  b->showLabel.value = 0;
  EXPECT_EQ(Apply(kCanberra, "GraphicsAttributes", rec), 0x1001B);
  EXPECT_EQ(fa->markerColor, newColor);
  EXPECT_EQ(fa->labelColor, newColor);
  EXPECT_EQ(fa->gfx->inherit, 0);
  EXPECT_EQ(fa->gfx->showLabel, 0);
  Free(kCanberra, "GraphicsAttributes", rec);
  QoErr ne = 0;
  // Without a record there is nothing to store: Apply answers no change and sets the error code.
  EXPECT_EQ(Apply(kCanberra, "GraphicsAttributes", nullptr, &ne), 0);
  EXPECT_EQ(ne, 3000u);
}

}  // namespace
