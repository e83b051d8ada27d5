// The rows of the pages' method tables as the page helper spells them, and the map callback
// of a page that takes picked points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/QoGxSeg.h"
#include "pages/QoUiFaPos.h"
#include "pages/QoUiMapPick.h"
#include "pages/QoUiPageRecord.h"
#include "pages/reports/QoUiRpGDef.h"

namespace {

QoWord RowsHandler(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 7;
}
const QoTUiLayout& RowsLayout() {
  static const QoTUiLayout l{};
  return l;
}
constexpr char kRowsHelp[] = "Rows_Help_Topic";
struct RowsBlock {
  int value = 0;
};

using ConeRows = qouipage::PageRows<"Simple Conic">;
// constant-initialised: no table of rows waits for a start-up constructor
constinit const QoTMethod kConeTable[] = {
    ConeRows::Layout<RowsLayout>(),      ConeRows::Init(RowsHandler),
    ConeRows::Verify(RowsHandler),       ConeRows::Apply(RowsHandler),
    ConeRows::Free<RowsBlock>(),         ConeRows::Help<kRowsHelp>(),
    ConeRows::Row<"Unset">(RowsHandler), qouipage::PageRows<"X">::Free(RowsHandler),
};

TEST(PageRows, EachRowSpellsItsMessageAndKeepsItsHandler) {
  struct Case {
    const char* name;
    QoTHandlerFn handler;
  };
  const Case cases[] = {
      {"UiLayoutSimple Conic", qouipage::LayoutH<RowsLayout>},
      {"UiInitSimple Conic", RowsHandler},
      {"UiVerifySimple Conic", RowsHandler},
      {"UiApplySimple Conic", RowsHandler},
      {"UiFreeSimple Conic", qouipage::FreeH<RowsBlock>},
      {"UiHelpSimple Conic", qouipage::HelpH<kRowsHelp>},
      {"UiUnsetSimple Conic", RowsHandler},
      {"UiFreeX", RowsHandler},
  };
  ASSERT_EQ(std::size(kConeTable), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_STREQ(kConeTable[i].name, cases[i].name) << i;
    EXPECT_EQ(kConeTable[i].handler, cases[i].handler) << cases[i].name;
    EXPECT_EQ(kConeTable[i].flag, 0) << cases[i].name;
  }
  // the help row answers the page's topic, the layout row its layout
  QoErr err = 1;
  EXPECT_EQ(kConeTable[5].handler(nullptr, 0, 0, err), reinterpret_cast<QoWord>(kRowsHelp));
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(kConeTable[0].handler(nullptr, 0, 0, err), reinterpret_cast<QoWord>(&RowsLayout()));
  // one message, one text: two rows of the same verb and page share it
  EXPECT_EQ(ConeRows::Init(RowsHandler).name, kConeTable[1].name);
}

// Real tables keep the message names they answered before the helper spelt them.
TEST(PageRows, RealTablesAnswerTheirMessages) {
  struct Table {
    const QoTMethod* (*methods)(int32_t*);
    std::vector<std::string> names;
  };
  const Table tables[] = {
      {QoUiRpGDefMethods,
       {"UiLayoutGraph StyleContent", "UiLayoutStrip Chart StyleContent",
        "UiInitGraph StyleContent", "UiInitStrip Chart StyleContent", "UiVerifyGraph StyleContent",
        "UiVerifyStrip Chart StyleContent", "UiApplyGraph StyleContent",
        "UiApplyStrip Chart StyleContent", "UiFreeGraph StyleContent",
        "UiFreeStrip Chart StyleContent", "UiHelpGraph StyleContent",
        "UiHelpStrip Chart StyleContent"}},
      {QoUiFaPosMethods,
       {"UiLayoutBasicPosition", "UiInitBasicPosition", "UiVerifyBasicPosition",
        "UiApplyBasicPosition", "UiTabSelectBasicPosition", "UiTabDeselectBasicPosition",
        "UiHelpBasicPosition", "UiFreeBasicPosition"}},
  };
  for (const Table& t : tables) {
    int32_t n = 0;
    const QoTMethod* m = t.methods(&n);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(n, static_cast<int32_t>(t.names.size()));
    for (size_t i = 0; i < t.names.size(); ++i) {
      EXPECT_EQ(m[i].name, t.names[i]) << i;
      EXPECT_NE(m[i].handler, nullptr) << t.names[i];
    }
  }
}

// ---- the map callback of a page
struct PickBlock {
  std::vector<std::pair<double, double>> picks;
};
void TakePick(PickBlock* b, double lat, double lon) { b->picks.emplace_back(lat, lon); }

TEST(MapPicked, HandsThePointToThePageAndIgnoresWhatIsMissing) {
  PickBlock b;
  QoTGxMapPoint p{};
  p.lat = 0.25;
  p.lon = -1.5;
  const QoTGxEventFn fn = qouipage::MapPicked<PickBlock, TakePick, false>;
  fn(nullptr, reinterpret_cast<QoWord>(&b));  // no point
  fn(&p, 0);                                  // no page
  EXPECT_TRUE(b.picks.empty());
  fn(&p, reinterpret_cast<QoWord>(&b));
  ASSERT_EQ(b.picks.size(), 1u);
  EXPECT_EQ(b.picks[0].first, 0.25);
  EXPECT_EQ(b.picks[0].second, -1.5);
  // with the reload, a block that is no page's is left alone after the pick
  qouipage::MapPicked<PickBlock, TakePick>(&p, reinterpret_cast<QoWord>(&b));
  EXPECT_EQ(b.picks.size(), 2u);
}

TEST(MapPicked, TheRequestIdIsTheObjectAddressInThirtyOneBits) {
  const struct {
    uintptr_t address;
    int32_t id;
  } cases[] = {{0, 0}, {0x1234, 0x1234}, {0x80000001u, 1}, {0x7fffffffu, 0x7fffffff}};
  for (const auto& c : cases)
    EXPECT_EQ(qouipage::MapCtrlId(reinterpret_cast<const void*>(c.address)), c.id) << c.address;
}

}  // namespace
