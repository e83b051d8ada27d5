// The grid inspector on a built grid (picks, buttons, the figure of merit's variant), the
// Compute Accesses tool's refusal box, and the Dump Grid and Restore Grid pages.
#include <cmath>

#include "../../../pages/PageKit.h"
#include "CovPagesWorld.h"
#include "addons/od/pages/QoUiODTool.h"

namespace {

using objpages::kDeg;
using objpages::P;

// The list lives in a function so that the report hook, a lambda that captures nothing, can reach
// it. It outlasts a single test, so SetUp empties it.
std::vector<std::string>& InsptReports() {
  static std::vector<std::string> r;
  return r;
}

class CvInspt : public covpages::World {
 protected:
  // The page record that is still open, or null when there is none. TearDown frees whatever is
  // left here, so a test that frees the page itself must also set this to null.
  QoTUiPageRec* rec = nullptr;
  std::string at;
  void SetUp() override {
    covpages::World::SetUp();
    if (HasFatalFailure()) return;
    InsptReports().clear();
    // Stands in for opening a report: each request is kept as the object's path, a space and the
    // style name, which the tests compare as one string.
    QoUiODSetOpenReport([](const std::string& path, const std::string& style) {
      InsptReports().push_back(path + " " + style);
    });
  }
  // The page is freed while its object and the program are still there, so this comes before the
  // base class's TearDown.
  void TearDown() override {
    if (rec) Free(at, "Grid Inspector", rec);
    rec = nullptr;
    QoUiODSetOpenReport(nullptr);
    covpages::World::TearDown();
  }
  // Only the latest record is remembered. Free the earlier page before opening another, or
  // TearDown will not free it.
  QoTUiCvInspt* Open(const std::string& path) {
    at = path;
    rec = Init(path, "Grid Inspector");
    return Block<QoTUiCvInspt>(rec);
  }
  // A global grid of 10 degrees.
  void Grid() {
    // The grid is made the way a user makes it, by filling in the definition's own page and
    // applying it.
    auto* g = Init(cov, "BasicGrid");
    auto* b = Block<QoTUiCvGrid>(g);
    ASSERT_NE(b, nullptr);
    b->resolution.value = 10 * kDeg;
    Apply(cov, "BasicGrid", g);
    Free(cov, "BasicGrid", g);
    ASSERT_NE(Cv()->grid.displayRegions, nullptr);
    // the graphics record a map window would have made: the selection is drawn into it
    QoErr e = 0;
    QoCvEnsureGfx(Cv(), e);
  }
  // Setting the selection alone runs nothing; the page reacts through the change callback, so it
  // is called here by hand.
  static void Mode(QoTUiCvInspt* b, int32_t m) {
    b->mode.selected = m;
    b->mode.change(b);
  }
};

TEST_F(CvInspt, APickWestOfGreenwichIsTheSameAsItsEasternLongitude) {
  Grid();
  QoTUiCvInspt* b = Open(cov);
  ASSERT_NE(b, nullptr);
  Mode(b, 1);
  QoUiCvInsptPick(b, 35 * kDeg, -10 * kDeg);
  const QoTCvPoint* west = Cv()->selectedPoint;
  ASSERT_NE(west, nullptr);
  ASSERT_TRUE(Posted("Point Location (Lat/Lon): ")) << (messages.empty() ? "" : messages.back());
  const std::string told = messages.back();
  // The longitude follows the slash, so a text beginning with 35 there means 350 to just under 360
  // degrees; a longitude told as -5 would not match.
  EXPECT_NE(told.find(" / 35"), std::string::npos) << told;  // east of 340 degrees
  // Emptied so that the last message compared below can only come from the second pick.
  messages.clear();
  QoUiCvInsptPick(b, 35 * kDeg, 350 * kDeg);
  EXPECT_EQ(Cv()->selectedPoint, west);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), told);
  // The tolerance is one grid step, and the difference is not wrapped: a point stored at -10
  // degrees would be 360 away and fail.
  EXPECT_NEAR(west->longitude, 350 * kDeg, 10 * kDeg);
  EXPECT_NEAR(west->latitude, 35 * kDeg, 10 * kDeg);
  // regions: the one holding the position is selected and told
  Mode(b, 0);
  messages.clear();
  QoUiCvInsptPick(b, 35 * kDeg, -10 * kDeg);
  ASSERT_NE(Cv()->selectedRegion, nullptr);
  EXPECT_FALSE(messages.empty());
}

TEST_F(CvInspt, TheButtonsFollowTheModeAndOpenTheirStyles) {
  Grid();
  QoTUiCvInspt* b = Open(cov);
  ASSERT_NE(b, nullptr);
  // The labels expected on the three buttons in each mode; an empty one means that the button is
  // hidden.
  struct Case {
    int32_t mode;
    std::vector<std::string> labels;
  } cases[] = {{0, {"GI Region Coverage ...", "GI Region Pass Coverage ...", ""}},
               {1, {"GI Point Coverage ...", "", ""}}};
  for (const Case& c : cases) {
    Mode(b, c.mode);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(b->buttons[i].state.shown, c.labels[static_cast<size_t>(i)].empty() ? 0 : 1)
          << c.mode << i;
      if (b->buttons[i].state.shown) {
        EXPECT_EQ(b->buttons[i].label, c.labels[static_cast<size_t>(i)]);
      }
    }
  }
  // The loop ends in mode 1, so the first button now asks for the point style, not the region one.
  b->buttons[0].change(b);
  EXPECT_EQ(InsptReports(), (std::vector<std::string>{cov + " GI Point Coverage"}));
  QoErr e = 0;
  EXPECT_EQ(pagekit::Help(cov, "UiHelpGrid Inspector"), "<cov>Grid_Inspector");
  EXPECT_EQ(ExecFirst(cov.c_str(), QO_LOCAL, "UiDialogGrid InspectorButtonMask", 0, e), 12u);
}

TEST_F(CvInspt, AFigureOfMeritWithoutAValueOverTimeDisablesItsButton) {
  struct Case {
    const char* label;
    int32_t disabled;
  } cases[] = {{"Coverage Time", 1}, {"Time Average Gap", 1}, {"Revisit Time", 0}};
  for (const Case& c : cases) {
    SetType(c.label);
    QoTUiCvInspt* b = Open(fom);
    ASSERT_NE(b, nullptr);
    for (int32_t m : {0, 1}) {
      Mode(b, m);
      EXPECT_EQ(b->buttons[0].label, m ? "GI Point FOM ..." : "GI Region FOM ...");
      EXPECT_EQ(b->buttons[0].state.disabled, c.disabled) << c.label << m;
      EXPECT_EQ(b->buttons[1].state.shown, 0);
    }
    // The callback is called even for a disabled button, so it must itself decline to open a
    // report.
    b->buttons[0].change(b);
    EXPECT_EQ(InsptReports().size(), c.disabled ? 0u : 1u) << c.label;
    InsptReports().clear();
    // the grid is the coverage definition's
    EXPECT_EQ(b->grid, &Cv()->grid);
    // Freed in each round because the next one opens the page again for another type; the null
    // keeps TearDown from freeing it twice.
    Free(fom, "Grid Inspector", rec);
    rec = nullptr;
  }
}

TEST_F(CvInspt, ComputeWithoutAGridTellsOfTheFailure) {
  QoErr e = 0;
  // Grid() has not been called yet, so the definition has nothing to compute on and exactly one
  // box is expected.
  ExecFirst(cov.c_str(), QO_LOCAL, "UiToolCompute Accesses", 0, e);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (std::vector<std::string>{"Warning! An error occurred computing access data",
                                                "Check the message window for more details."}));
  // with a grid and no assets there is nothing to fail
  boxes.clear();
  Grid();
  ExecFirst(cov.c_str(), QO_LOCAL, "UiToolCompute Accesses", 0, e);
  EXPECT_TRUE(boxes.empty());
  ExecFirst(cov.c_str(), QO_LOCAL, "UiToolClear Accesses", 0, e);
  EXPECT_EQ(e, 0u);
}

// The grid has no file form: the two pages say so instead of looking as if they had worked.
TEST_F(CvInspt, DumpAndRestoreGridAnswerNotSupported) {
  // An empty box list means that applying the page must stay silent, as with no file name.
  // Otherwise it holds the whole first line and the start of the second.
  struct Case {
    const char* page;
    const char* file;
    std::vector<std::string> box;
  } cases[] = {
      {"Dump Grid", "", {}},
      {"Dump Grid", "cells.grd", {"Dump Grid is not supported:", "nothing was written to "}},
      {"Restore Grid", "cells.grd", {"Restore Grid is not supported:", "nothing was read from "}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.file);
    boxes.clear();
    QoTUiPageRec* r = Init(cov, c.page);
    auto* b = Block<QoTUiCvDump>(r);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->browse.extensions, (std::vector<std::string>{".grd"}));
    EXPECT_EQ(b->browse.mode, std::string(c.page) == "Dump Grid" ? 0 : 1);
    b->file.text = c.file;
    // These pages are applied with a small argument that points to the block, not with the page
    // record, hence the cast. The block belongs to the record, so the record is freed only after
    // Apply.
    QoTUiStandaloneArg a{0, 0, b};
    Apply(cov, c.page, reinterpret_cast<QoTUiPageRec*>(&a));
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0][0], c.box[0]);
      // A search limited to position 0 tests how the line starts; the file name is looked for
      // separately.
      EXPECT_EQ(boxes[0][1].rfind(c.box[1], 0), 0u) << boxes[0][1];
      EXPECT_NE(boxes[0][1].find("cells.grd"), std::string::npos);
    }
    Free(cov, c.page, r);
  }
}

}  // namespace
