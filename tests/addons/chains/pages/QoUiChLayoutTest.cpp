// The control lists the pages answer to their layout messages: each page's controls with
// their identifiers and kinds in binding order (the labels the sheets add in front of fields
// carry identifiers past 10000 and are left out here).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ChPagesWorld.h"

namespace {

using ChLayoutIds = std::vector<std::pair<int32_t, int32_t>>;

// Adds nothing to the shared world; deriving the class gives the layout tests their own suite
// name.
class ChLayouts : public chpages::World {};

// Sends each layout message to a chain or a constellation and compares the bindings in the
// answered layout with a fixed list. The objects need no members, since the lists describe
// controls and not their contents.
TEST_F(ChLayouts, EveryPageBindsItsControlsInOrder) {
  const std::string c = MakeSet("Chain", "c", {});
  const std::string k = MakeSet("Constellation", "k", {});
  constexpr int32_t S = QO_UI_STATIC, H = QO_UI_CHOICE, E = QO_UI_EDIT, X = QO_UI_CHECK,
                    L = QO_UI_LIST_VIEW, B = QO_UI_BUTTON;
  // One list serves both classes, so a control changed for the chain alone fails the
  // constellation's case.
  const ChLayoutIds defn = {{7300, QO_UI_TREE}, {7313, S}, {7297, QO_UI_LIST}, {7303, B},
                            {7305, B},          {7306, B}, {7307, B}};
  // Also shared, though the two classes answer it under different page names: Report for the
  // chain, Basic for the constellation.
  const ChLayoutIds cnst = {{7315, S}, {7296, H}, {7299, E}, {7314, S}, {7298, X}, {7302, E},
                            {7301, X}, {7304, E}, {7336, S}, {7334, X}, {7335, E}, {7337, X},
                            {7338, E}, {7341, S}, {7339, X}, {7340, E}, {7342, X}, {7343, E}};
  struct Case {
    const std::string* path;
    const char* msg;
    ChLayoutIds want;
  } cases[] = {
      {&c, "UiLayoutBasicDefinition", defn},
      {&k, "UiLayoutBasicDefinition", defn},
      {&c, "UiLayoutConstraintsReport", cnst},
      {&k, "UiLayoutConstraintsBasic", cnst},
      {&k,
       "UiLayoutConstraintsLink Availability",
       {{7352, X},
        {7344, X},
        {7361, L},
        {7347, L},
        {7351, S},
        {7350, H},
        {7349, QO_UI_DIALOG_BUTTON}}},
      {&k,
       "UiLayoutConstraintsResource Availability",
       {{7347, L},
        {7366, S},
        {7350, H},
        {7349, QO_UI_DIALOG_BUTTON},
        {7367, S},
        {7352, H},
        {7368, S},
        {7353, H}}},
      {&k,
       "UiLayoutIntervalsDetails",
       {{7297, L}, {7356, E}, {7357, E}, {7305, B}, {7303, B}, {7307, B}, {7304, QO_UI_FILE}}},
      {&k,
       "UiLayoutLat BoundsDetails",
       {{7360, H},
        {7361, E},
        {7362, E},
        {7363, X},
        {7364, E},
        {7365, E},
        {7352, X},
        {7353, H},
        {7354, E},
        {7355, E},
        {7356, X},
        {7357, E},
        {7358, E}}},
      {&c,
       "UiLayoutGraphicsAttributes",
       {{7308, X}, {7310, X}, {7313, X}, {7312, X}, {7309, H}, {7311, H}, {7332, E}, {7333, E}}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.msg);
    QoErr e = 0;
    auto* l =
        reinterpret_cast<const QoTUiLayout*>(ExecFirst(t.path->c_str(), QO_LOCAL, t.msg, 0, e));
    // Ends the whole test on a missing layout, because the loop below reads through the pointer;
    // later cases are then not run.
    ASSERT_NE(l, nullptr);
    ChLayoutIds got;
    for (const QoTUiWidget& w : l->bindings)
      if (w.id < 10000) got.emplace_back(w.id, w.Kind());
    // Compares count, order, identifiers and kinds at once. The kind matters because pages reuse
    // identifiers: 7352 is a check box under Link Availability and a choice under Resource
    // Availability.
    EXPECT_EQ(got, t.want);
    // sub-panels are pages of their own, outside any tab
    const bool panel = std::string(t.msg).find("Details") != std::string::npos;
    // Checked both ways: "UiLayoutIntervalsDetails" must carry the flag, and
    // "UiLayoutGraphicsAttributes" must not.
    EXPECT_EQ((l->flags & QO_UI_PAGE_STANDALONE) != 0, panel);
  }
}

}  // namespace
