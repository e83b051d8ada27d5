// Facility and target graphics: the marker and its blinking on the event loop, the mask
// contours, the display flags and the picks.
#include <cmath>

#include "PlacesTestTree.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"
#include "platform/PyxEventLoop.h"

namespace {

using platest::kDeg;
using platest::kFacSlot;

int32_t Elements(int32_t seg) { return platest::SegElements(seg); }

class GfxTest : public platest::PlacesTree {
 protected:
  // The window is created and made current before InitGfx, so the facility's segments are made
  // with a device and a window in place.
  void SetUp() override {
    PlacesTree::SetUp();
    QoGxDeviceInit(1);
    QoGxSetCurrentWindow(QoGxWinNew(1));
    fa_ = Make(kFacSlot, "gs", 10, 20, 500);
    QoErr err;
    Send(f_, "InitGfx", 0, err);
    ASSERT_NE(fa_->gfx, nullptr);
  }
  QoTFacility* fa_ = nullptr;
  const std::string f_ = Path(kFacSlot, "gs");
};

// Blinking runs on the event loop: the call returns at once, each step is a timer tick.
TEST_F(GfxTest, BlinkingStepsOnTheEventLoopAndRestoresTheMarker) {
  // The loop reads this variable through the lambda, so the test moves time by hand and never
  // sleeps. The loop has to be the current one before BlinkGfx is sent, as that is where the timer
  // is registered.
  int64_t now = 0;
  pyx::PollEventLoop loop([&now] { return now; });
  pyx::SetCurrentEventLoop(&loop);
  QoErr err;
  const int32_t count = 2;
  Send(f_, "BlinkGfx", reinterpret_cast<QoWord>(&count), err);
  EXPECT_EQ(fa_->gfx->show, 0);
  EXPECT_EQ(loop.TimerCount(), 1u);
  EXPECT_EQ(platest::W().log.size(), 1u);  // UpdateGfx sent up once
  // Two blinks are four changes, off, on, off, on. The call itself makes the first, and three
  // ticks make the rest, which leaves the marker shown and the log with four updates.
  const int32_t expected[] = {1, 0, 1};
  for (int32_t want : expected) {
    now += 1000;
    loop.WaitAndDispatch(0);
    EXPECT_EQ(fa_->gfx->show, want) << now;
  }
  EXPECT_EQ(loop.TimerCount(), 0u);
  EXPECT_EQ(platest::W().log.size(), 4u);
  // More time after the last step must change nothing, as the timer is gone.
  now += 5000;
  loop.WaitAndDispatch(0);
  EXPECT_EQ(fa_->gfx->show, 1);

  // Removing the graphics mid-blink stops the timer.
  Send(f_, "BlinkGfx", 0, err);
  // A null count is accepted too and starts a blink, with its first timer pending.
  EXPECT_EQ(loop.TimerCount(), 1u);
  Send(f_, "RemoveGfx", 0, err);
  EXPECT_EQ(loop.TimerCount(), 0u);
  // The loop is a local object, so the global pointer to it is cleared before it goes out of
  // scope.
  pyx::SetCurrentEventLoop(nullptr);
}

TEST_F(GfxTest, TheMarkerAndLabelAreDrawnOnTheDefaultBodyOnly) {
  QoErr err;
  fa_->gfx->showLabel = 1;
  Send(f_, "DrawGfx", 0, err);
  EXPECT_EQ(err, 0u);
  const int32_t drawn = Elements(fa_->gfx->markerSeg);
  EXPECT_GE(drawn, 3);  // colour, marker, label colour, label
  AllBodies();
  fa_->centralBody = QoAsCbFind("Moon", err);
  Send(f_, "DrawGfx", 0, err);
  // The redraw has to empty the segment, not merely skip drawing, or the marker from the first
  // call would remain.
  EXPECT_EQ(Elements(fa_->gfx->markerSeg), 0);
}

TEST_F(GfxTest, MaskContoursAtTheirAltitudes) {
  QoErr err;
  QoFaLoadAzElMaskFile(fa_, (std::string(PYX_TEST_DATA_DIR) + "/places/simple.aem").c_str(), err);
  ASSERT_NE(fa_->mask, nullptr);
  ASSERT_EQ(fa_->mask->siteAlt, 500.0);
  QoTFaGfx* g = fa_->gfx;
  g->showMask = 1;
  // The lower limit of 0 lies below the site and is raised to 500. Three steps from 500 to 10000
  // are 4750 apart: 500, 5250 and 10000, and the one at the site itself gives no contour.
  g->maskSteps = 3, g->minDisplayAlt = 0, g->maxDisplayAlt = 10000;
  Send(f_, "DrawGfx", 0, err);
  EXPECT_EQ(g->minDisplayAlt, 500.0);
  ASSERT_EQ(QoUtListNumEntries(g->contours, err), 2);  // 5250 and 10000; 500 is the site
  // List entries count from 1. An entry is a run of Cartesian points, and the conversion below
  // reads just the first of them.
  auto* ring = static_cast<const double*>(QoUtListGetNthEntry(2, g->contours, err));
  double lla[3];
  QoAsCb1PtCartToLLA(fa_->centralBody, ring, nullptr, lla, nullptr, err);
  EXPECT_NEAR(lla[2], 10000.0, 0.05);  // no raise at this altitude
  ring = static_cast<const double*>(QoUtListGetNthEntry(1, g->contours, err));
  QoAsCb1PtCartToLLA(fa_->centralBody, ring, nullptr, lla, nullptr, err);
  EXPECT_NEAR(lla[2], 5260.0, 0.05);  // raised 10 m below 9000 m
  g->maskSteps = 1;
  Send(f_, "DrawGfx", 0, err);
  EXPECT_EQ(QoUtListNumEntries(g->contours, err), 1);
  // With the upper limit at the site's own altitude there is no room left for a contour.
  g->maxDisplayAlt = 500;
  Send(f_, "DrawGfx", 0, err);
  EXPECT_EQ(QoUtListNumEntries(g->contours, err), 0);
}

TEST_F(GfxTest, LabelFlagsAndSavedFlags) {
  QoErr err;
  QoTFaGfx* g = fa_->gfx;
  EXPECT_EQ(g->showLabel, 1);  // the scenario's display flags
  int32_t off = 0, on = 1;
  Send(f_, "SetDspFlgs", reinterpret_cast<QoWord>(&off), err);
  EXPECT_EQ(g->showLabel, 0);
  // Setting the label flag directly ends the inheritance, so the next SetDspFlgs no longer reaches
  // the label, whereas the one before it did.
  Send(f_, "SetLabelFlag", reinterpret_cast<QoWord>(&on), err);
  EXPECT_EQ(g->inherit, 0);
  Send(f_, "SetDspFlgs", reinterpret_cast<QoWord>(&off), err);
  EXPECT_EQ(g->showLabel, 1);

  g->showInView = 1, g->showMaskAsRange = 1;
  Send(f_, "SaveGfxFlags", 0, err);
  Send(f_, "HideAllGfx", 0, err);
  // The flags are 0 or 1, so a sum of zero means that each one is off.
  EXPECT_EQ(g->show + g->inherit + g->showLabel + g->showMask + g->showInView + g->showMaskAsRange +
                g->display.word1,
            0);
  Send(f_, "RestoreGfxFlags", 0, err);
  EXPECT_EQ(g->show, 1);
  EXPECT_EQ(g->showLabel, 1);
  EXPECT_EQ(g->showMaskAsRange, 1);
  EXPECT_EQ(g->display.word1, 1);
  EXPECT_EQ(Send(f_, "ParentSeg", 0, err), g->childrenSeg);
  int32_t colour = 9;
  Send(f_, "SetColor", reinterpret_cast<QoWord>(&colour), err);
  EXPECT_EQ(Send(f_, "Color", 0, err), 9);
  // SetColor changes the label colour along with the marker's.
  EXPECT_EQ(fa_->labelColor, 9);
}

TEST_F(GfxTest, APickSelectsAndARightClickAsksForTheMenu) {
  QoErr err;
  QoTGxPickArg pick{};
  // Button 3 is the right one. The log must hold the info message and the selection first and the
  // menu request last.
  pick.point.button = 3;
  Send(f_, "ObjectPicked", reinterpret_cast<QoWord>(&pick), err);
  const auto& log = platest::W().log;
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "UiSetInfoMsg gs");
  EXPECT_EQ(log[1], "BrowserSelect " + f_);
  EXPECT_EQ(log[2].rfind("ContextMenu", 0), 0u);
}

TEST_F(GfxTest, TheAnimationRecordCarriesThePlace) {
  QoErr err;
  platest::W().answerAnimTime = true;
  platest::W().lastAnimTime = 777;
  QoTAnimCycleData rec{};
  EXPECT_EQ(Send(f_, "LastAnimData", reinterpret_cast<QoWord>(&rec), err),
            reinterpret_cast<QoWord>(fa_));
  EXPECT_EQ(rec.time, 777.0);
  EXPECT_EQ(rec.objectSeg, fa_->gfx->animSeg);
  double pos[3];
  // The position travels as raw bytes in the reserved field, so it is copied out with memcpy
  // instead of being read through a cast pointer.
  std::memcpy(pos, rec.reserved, sizeof pos);
  EXPECT_EQ(pos[2], fa_->fixedPos[2]);
}

}  // namespace
