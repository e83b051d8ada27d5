// The animation clock's cycle on a scenario that carries the chains' extension: the clock's
// one send to the scenario runs the scenario's own cycle, which reaches every object, and the
// chains' cycle beside it; a step asked of a stopped clock runs no cycle at all.
#include <gtest/gtest.h>

#include <string>

#include "ChainWorld.h"
#include "addons/chains/QoChGfx.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"
#include "time/QoUtAnim.h"

namespace {

int32_t g_rootFacCycles = 0;
double g_rootFacTime = -1;

QoWord RootCountFacCycle(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  ++g_rootFacCycles;
  g_rootFacTime = reinterpret_cast<const QoTAnimCycleData*>(arg)->time;
  return 0;
}

int32_t RootLinesIn(int32_t seg) {
  QoTGxSegment* s = QoGxSegFindOrCreate(seg);
  int32_t n = 0;
  for (QoTGxElement* e = s && s->elements ? s->elements->first : nullptr; e; e = e->next)
    n += e->type == QO_GX_GMLN;
  return n;
}

class ChainAnimRoot : public chtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    // a counting extension on the facilities made from here on
    static const QoTMethod m[] = {{"AnimCycle", RootCountFacCycle, 0}};
    QoErr e = 0;
    if (!QoUtClassHasExt("Facility", "CycleCountExt", e))
      QoUtAddClassExt(QoTHandle{QO_HANDLE_CLASS, QoUtGetClassDef("Facility")}, "CycleCountExt", m,
                      1, e);
    g_rootFacCycles = 0;
    g_rootFacTime = -1;
    Objects();
    Make("Chain", "c", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  }
  QoTScenario* Sc() {
    QoErr e = 0;
    return reinterpret_cast<QoTScenario*>(QoUtGetInstData(chtest::kSc, e));
  }
  // the middle of the chain's first strand interval
  double InStrand() {
    QoErr e = 0;
    Compute("Chain/c", e);
    QoTChain* ch = Ch("Chain/c");
    if (!ch || !ch->strands || ch->strands->count == 0) return ADD_FAILURE() << "no strands", 0.0;
    auto* iv = static_cast<const QoTUtInterval*>(
        static_cast<QoTChStrand*>(ch->strands->entries[0])->intervals->entries[0]);
    return 0.5 * (iv->start + iv->stop);
  }
};

TEST_F(ChainAnimRoot, ClockCycleReachesTheScenarioItsObjectsAndTheChains) {
  QoErr e = 0;
  ASSERT_TRUE(QoUtClassHasExt("Scenario", "ChGfxExt", e));
  const double t0 = InStrand();
  QoTChain* ch = Ch("Chain/c");
  ASSERT_NE(ch->gfx, nullptr);
  QoUtAnimResetForTest();
  QoUtAnimSetRootObject(reinterpret_cast<QoWord>(Sc()));
  QoUtAnimSetStartTime(t0);
  QoUtAnimSetEndTime(t0 + 3600);
  QoUtAnimSetTimeStep(60);
  // a stopped clock does not step: no cycle reaches anything
  ASSERT_EQ(QoUtAnimGetState(), QO_ANIM_STOPPED);
  EXPECT_EQ(QoUtAnimStepForward(), 0);
  EXPECT_EQ(g_rootFacCycles, 0);
  EXPECT_EQ(Sc()->lastCycle.cycled, 0);
  // reset pauses it at the start and cycles once: each of the two sites, the scenario's own
  // cycle record, and the chain's links drawn by its extension
  QoUtAnimReset();
  EXPECT_EQ(g_rootFacCycles, 2);
  EXPECT_EQ(g_rootFacTime, t0);
  EXPECT_EQ(Sc()->lastCycle.cycled, 1);
  EXPECT_EQ(Sc()->lastCycle.time, t0);
  EXPECT_EQ(RootLinesIn(ch->gfx->animSeg), 2);
  // a step of the paused clock: one more cycle, at the next time
  EXPECT_EQ(QoUtAnimStepForward(), 1);
  EXPECT_EQ(g_rootFacCycles, 4);
  EXPECT_EQ(g_rootFacTime, t0 + 60);
  EXPECT_EQ(Sc()->lastCycle.time, t0 + 60);
  EXPECT_EQ(RootLinesIn(ch->gfx->animSeg), 2);
}

}  // namespace
