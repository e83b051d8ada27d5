// Planet and star map graphics: what a step draws by the display flags, and the position
// messages the drawing uses.
#include <cmath>
#include <cstring>

#include "PlanetTestTree.h"
#include "objects/scenario/QoScen.h"

namespace {

using pltest::kPlSlot;
using pltest::kStSlot;

using pltest::Elements;

// Draws a planet into a graphics segment and checks the result by counting the segment's elements,
// and sends the position and pick messages directly. SetUp gives the tests one map window and one
// planet with built-in elements and initialised graphics. Most checks set the display flags by
// hand, send AnimCycle and compare the element count with that of an earlier step, since the
// absolute count depends on what else the segment holds.
class PlanetGfxTest : public pltest::PlanetTree {
 protected:
  void SetUp() override {
    PlanetTree::SetUp();
    QoGxDeviceInit(1);
    win_ = QoGxWinNew(1);
    QoGxSetCurrentWindow(win_);
    win_->mapWindow = 1;
    pl_ = QoPlRec(Make(kPlSlot, "mars"));
    pl_->source = QO_PL_SRC_ANALYTIC;
    pl_->jplNumber = 3;
    QoErr err;
    // No planet file is loaded here, so the elements that the analytic source needs are built by
    // hand.
    pl_->analytic = QoPlBuildAnalyticEphem(3, err);
    Send(p_, "InitGfx", 0, err);
    ASSERT_NE(pl_->gfx, nullptr);
  }
  QoTGxWindow* win_ = nullptr;
  QoTPlanet* pl_ = nullptr;
  const std::string p_ = Path(kPlSlot, "mars");
};

TEST_F(PlanetGfxTest, InitTakesTheDisplayFlags) {
  const QoTPlGfx* g = pl_->gfx;
  EXPECT_EQ(g->show, 1);
  EXPECT_EQ(g->inherit, 1);
  EXPECT_EQ(g->showLabel, 1);
  EXPECT_EQ(g->showSubPlanetLabel, 1);
  EXPECT_EQ(g->showPlanetPoint, 1);
  EXPECT_EQ(g->showSubPlanetPoint, 1);
  QoErr err;
  EXPECT_EQ(Send(p_, "ParentSeg", 0, err), g->segment);
  EXPECT_EQ(Send(p_, "Color", 0, err), pl_->markerColor);
}

TEST_F(PlanetGfxTest, LabelFlagEndsTheInheritance) {
  QoErr err;
  const int32_t off = 0;
  // The flag is passed by address, not by value.
  Send(p_, "SetLabelFlag", reinterpret_cast<QoWord>(&off), err);
  EXPECT_EQ(pl_->gfx->inherit, 0);
  int32_t flags[28] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1};
  Send(p_, "SetDspFlgs", reinterpret_cast<QoWord>(flags), err);
  // With inherit at 0, the flag block sent afterwards must not bring the label back.
  EXPECT_EQ(pl_->gfx->showLabel, 0);
}

TEST_F(PlanetGfxTest, FlatMapsDrawNoGlobePoint) {
  QoTPlGfx* g = pl_->gfx;
  // With the other parts switched off, a difference between the two counts can come from the
  // planet point alone.
  g->show = 0, g->showLabel = 0, g->showSubPlanetPoint = 0, g->showSubPlanetLabel = 0;
  g->showPlanetPoint = 1;
  QoTAnimCycleData step{};
  step.projKind = 0;
  QoErr err;
  Send(p_, "AnimCycle", reinterpret_cast<QoWord>(&step), err);
  const int32_t flat = Elements(g->segment);
  step.projKind = 1;
  Send(p_, "AnimCycle", reinterpret_cast<QoWord>(&step), err);
  EXPECT_EQ(Elements(g->segment), flat + 1);
  EXPECT_EQ(g->drawn, 1);
}

// Drawn at the sub-planet point; kept as it is while no map window is shown.
TEST_F(PlanetGfxTest, DrawingIsKeptWhileNoMapIsShown) {
  QoErr err;
  QoTAnimCycleData step{};
  step.time = 3600;
  Send(p_, "AnimCycle", reinterpret_cast<QoWord>(&step), err);
  EXPECT_EQ(err, 0u);
  const double t = 3600;
  auto* ecf =
      reinterpret_cast<const double*>(Send(p_, "ECFPosition", reinterpret_cast<QoWord>(&t), err));
  ASSERT_NE(ecf, nullptr);
  // Mars does not come nearer to the Earth than about 5.5e10 m, so a position left at zero or
  // given in kilometres would fail here.
  EXPECT_GT(std::sqrt(ecf[0] * ecf[0] + ecf[1] * ecf[1] + ecf[2] * ecf[2]), 5e10);
  EXPECT_GT(Elements(pl_->gfx->segment), 3);
  // The fixture's sole map window is minimised, so the step must leave the earlier drawing as it
  // was.
  win_->minimised = 1;
  const int32_t before = Elements(pl_->gfx->segment);
  Send(p_, "AnimCycle", reinterpret_cast<QoWord>(&step), err);
  EXPECT_EQ(Elements(pl_->gfx->segment), before);
}

// The acceleration is the change of velocity over the next second.
TEST_F(PlanetGfxTest, PositionMessagesAnswerTheirBlocks) {
  QoErr err;
  const double t = 1000;
  auto* eci =
      reinterpret_cast<const double*>(Send(p_, "ECIPosition", reinterpret_cast<QoWord>(&t), err));
  ASSERT_NE(eci, nullptr);
  double first[6];
  // The answer is a pointer into storage that the next message may use again, so the values are
  // copied out first.
  std::memcpy(first, eci, sizeof first);
  const double later = t + 1.0;
  eci = reinterpret_cast<const double*>(
      Send(p_, "ECIPosition", reinterpret_cast<QoWord>(&later), err));
  double v1[3] = {eci[3], eci[4], eci[5]};
  auto* cbi =
      reinterpret_cast<const double*>(Send(p_, "CBIPosVelAcc", reinterpret_cast<QoWord>(&t), err));
  ASSERT_NE(cbi, nullptr);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(cbi[k], first[k]);
    // Elements 6 to 8 are the acceleration. The two velocities are one second apart, so their
    // difference needs no division.
    EXPECT_NEAR(cbi[6 + k], v1[k] - first[3 + k], 1e-9);
  }
  EXPECT_EQ(Send(p_, "ECFPosition", 0, err), 0);
  EXPECT_EQ(err, QO_PL_ERR_NULL);
}

// The handlers below go into a method table as plain functions and can capture nothing, so they
// record into this shared list. It outlives a case and must be cleared before the next.
std::vector<std::string>& Sent() {
  static std::vector<std::string> sent;
  return sent;
}
QoWord Note(const char* what, QoErr& err) {
  Sent().emplace_back(what);
  return err = 0, 0;
}

TEST_F(PlanetGfxTest, OnlyARightClickOpensThePlanetsMenu) {
  const QoTMethod up[] = {
      {"UiSetInfoMsg", [](const char*, QoWord, QoWord, QoErr& e) { return Note("info", e); }, 0},
      {"BrowserSelect", [](const char*, QoWord, QoWord, QoErr& e) { return Note("select", e); }, 0},
      {"ContextMenu", [](const char*, QoWord, QoWord, QoErr& e) { return Note("menu", e); }, 0}};
  QoErr err = 0;
  // These handlers answer for the scenario, so the messages a pick sends upwards can be listed in
  // order.
  QoUtAddClassMethods("Scenario", up, 3, err);
  ASSERT_EQ(err, 0u);
  // the pick's first word is the segment's id, not the button
  const struct {
    QoWord segment;
    // The values are crossed on purpose: the left click carries segment 3 and the right click,
    // button 3, carries segment 9. Code that took the segment for the button would get both cases
    // wrong.
    int32_t button;
    std::vector<std::string> sent;
  } cases[] = {{3, 1, {"info", "select"}}, {9, 3, {"info", "select", "menu"}}};
  for (const auto& c : cases) {
    Sent().clear();
    QoTGxPickArg pick{};
    pick.word = c.segment;
    pick.point.button = c.button;
    EXPECT_EQ(Send(p_, "ObjectPicked", reinterpret_cast<QoWord>(&pick), err),
              reinterpret_cast<QoWord>(pl_));
    EXPECT_EQ(Sent(), c.sent) << "button " << c.button;
  }
}

TEST_F(PlanetGfxTest, AStarWithOnlyItsLabelStillDrawsItsMarker) {
  auto* st = QoStRec(Make(kStSlot, "vega"));
  QoErr err;
  Send(Path(kStSlot, "vega"), "InitGfx", 0, err);
  ASSERT_NE(st->gfx, nullptr);
  st->gfx->show = 0;
  st->gfx->showLabel = 1;
  QoTAnimCycleData step{};
  Send(Path(kStSlot, "vega"), "AnimCycle", reinterpret_cast<QoWord>(&step), err);
  EXPECT_EQ(st->gfx->drawn, 1);
  const int32_t both = Elements(st->gfx->segment);
  st->gfx->showLabel = 0;
  st->gfx->show = 1;
  Send(Path(kStSlot, "vega"), "AnimCycle", reinterpret_cast<QoWord>(&step), err);
  // One element less: the marker is in both drawings and the label in the first alone.
  EXPECT_EQ(Elements(st->gfx->segment), both - 1);
  Send(Path(kStSlot, "vega"), "RemoveGfx", 0, err);
  EXPECT_EQ(st->gfx, nullptr);
}

}  // namespace
