// The Graphics Attributes page of chains: the switches, colours and widths it writes, and the
// automatic recomputation that stops while nothing of the chain is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChPagesWorld.h"
#include "addons/chains/QoChGfx.h"

namespace {

// Drives a chain's Graphics Attributes page and checks the result in the chain's record, its saved
// file and its recomputation. Init builds the page, the test edits the block's fields, Apply
// carries them to the chain and Free ends the page. The block must not be used after Free, whereas
// the chain's record outlives the page. The last test takes the help keywords of the other chain
// and constellation pages too.
class ChAttrPage : public chpages::World {};

TEST_F(ChAttrPage, WritesTheSwitchesColoursAndWidths) {
  const std::string c = MakeSet("Chain", "c", {"Facility/Canberra", "Satellite/Sat1"});
  QoTUiPageRec* rec = Init(c, "GraphicsAttributes");
  auto* b = Block<QoTUiChAttr>(rec);
  ASSERT_NE(b, nullptr);
  const QoTChain* ch = Rec(c);
  ASSERT_NE(ch->gfx, nullptr);
  EXPECT_EQ(b->showLine.value, ch->gfx->showAnimationLine);
  // The direction switch is usable only while the line is shown.
  EXPECT_EQ(b->showDirection.state.disabled, b->showLine.value ? 0 : 1);
  // Four names are needed because index 3 is selected below.
  ASSERT_GE(b->staticColor.items.size(), 4u);  // the application's colour names
  EXPECT_EQ(b->staticColor.items[0].text, "white");
  EXPECT_DOUBLE_EQ(b->staticWidth.value, 3.0);
  EXPECT_DOUBLE_EQ(b->staticWidth.minimum, 1);
  EXPECT_DOUBLE_EQ(b->staticWidth.maximum, 100);
  b->showLine.value = 0;
  // Assigning a value does not run the callback, so the test calls it as the page would. Both
  // directions are tried, ending enabled so that the direction can be set.
  QoUiChAttrLineChanged(b);
  EXPECT_EQ(b->showDirection.state.disabled, 1);
  b->showLine.value = 1;
  QoUiChAttrLineChanged(b);
  EXPECT_EQ(b->showDirection.state.disabled, 0);
  b->showDirection.value = 1;
  b->showStatic.value = 1;
  // The index itself is stored: 3 here becomes 3 in the record and in the file's StaticColor line.
  b->staticColor.selected = 3;
  b->animationColor.selected = 2;
  b->staticWidth.value = 5;
  b->animationWidth.value = 2;
  EXPECT_EQ(Apply(c, "GraphicsAttributes", rec),
            QoUiUpdDrawGfxDown | QoUiUpdDrawGfx | QoUiUpdRefNotify(1) | QoUiUpdGfx);
  Free(c, "GraphicsAttributes", rec);
  EXPECT_EQ(ch->staticColor, 3);
  EXPECT_EQ(ch->animationColor, 2);
  const std::string file = Saved(c);
  for (const char* want :
       {"StaticColor\t\t\t\t\t3\n", "AnimationColor\t\t\t\t\t2\n",
        "StaticLineWidth\t\t\t\t\t5.000000\n", "AnimationLineWidth\t\t\t\t\t2.000000\n",
        "ShowStatic\t\tOn\n", "ShowLinkDirection\t\tOn\n"})
    EXPECT_NE(file.find(want), std::string::npos) << want << " in\n" << file;
  EXPECT_EQ(pagekit::Help(c, "UiHelpGraphicsAttributes"), "Graphics_Attributes_of_Chains");
}

// Each case: the three drawing switches, and whether a recomputation asked for afterwards
// (as a member's change asks for one) computes the chain.
TEST_F(ChAttrPage, AllGraphicsOffStopsAutomaticRecomputation) {
  const std::string c = MakeSet("Chain", "c", {"Facility/Canberra", "Satellite/Sat1"});
  struct Case {
    int32_t showStatic, showHighlight, showLine;
    int32_t autoCompute;
  } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 0}};
  for (const Case& t : cases) {
    SCOPED_TRACE(std::to_string(t.showStatic) + std::to_string(t.showHighlight) +
                 std::to_string(t.showLine));
    QoTUiPageRec* rec = Init(c, "GraphicsAttributes");
    auto* b = Block<QoTUiChAttr>(rec);
    b->showStatic.value = t.showStatic;
    b->showHighlight.value = t.showHighlight;
    b->showLine.value = t.showLine;
    Apply(c, "GraphicsAttributes", rec);
    Free(c, "GraphicsAttributes", rec);
    QoTChain* ch = Rec(c);
    EXPECT_EQ(ch->autoCompute, t.autoCompute);
    // Stands for the request a changed member would make; whether it computes depends on
    // autoCompute.
    QoChRecompute(c.c_str(), ch);
    EXPECT_EQ(ch->computed, t.autoCompute);
  }
}

// The help button opens PyxData/Help/<keyword>.html: every keyword the pages answer has it.
TEST_F(ChAttrPage, EveryHelpKeywordOfThePagesHasItsHelpPage) {
  const std::string c = MakeSet("Chain", "c", {});
  const std::string k = MakeSet("Constellation", "k", {});
  const std::pair<const std::string*, const char*> asks[] = {{&c, "UiHelpBasic"},
                                                             {&k, "UiHelpBasic"},
                                                             {&c, "UiHelpConstraintsReport"},
                                                             {&k, "UiHelpConstraintsBasic"},
                                                             {&c, "UiHelpGraphicsAttributes"}};
  for (const auto& [path, msg] : asks) {
    QoErr e = 0;
    auto* kw = reinterpret_cast<const char*>(ExecFirst(path->c_str(), QO_LOCAL, msg, 0, e));
    // Fatal, since the keyword is joined into a path next.
    ASSERT_NE(kw, nullptr) << msg;
    const std::string page = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/Help/" + kw + ".html";
    EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page;
  }
}

}  // namespace
