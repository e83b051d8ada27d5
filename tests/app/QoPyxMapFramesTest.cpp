// The drawing work of the animation's frames in the started program: what stays (coastlines,
// ground tracks) is drawn once into the map's cached layer, and a frame that only moves the
// time draws what moves (the satellites' markers and labels) and no track again.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../app/StartUpReset.h"
#include "AppTestSupport.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxStartScen.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxRecord.h"
#include "graphics/QoGxSeg.h"
#include "objects/vehicles/QoVeSatDb.h"
#include "time/QoUtAnim.h"

namespace {

constexpr const char* kScen = "/Application/PYX/Scenario/Default";

class MapFrames : public apptest::AppWorld {
 protected:
  void SetUp() override {
    AppWorld::SetUp();
    apptest::InstallDefaultScenario(install);
    apptest::WriteFile(install + "/PyxData/Defaults/_Default.ap",
                       "pyx.v.4.0\nBEGIN Application\n    Name PYX\n"
                       "BEGIN DefaultScenario\n    Scenario Default\nEND DefaultScenario\n"
                       "END Application\n");
    QoPyxInitResetForTest();
  }
  void TearDown() override {
    QoGxSetCanvasFactory(nullptr);
    apptest::StopAndResetStartUp();
    AppWorld::TearDown();
  }
  static int Checksum(const std::string& l) {
    int s = 0;
    for (size_t i = 0; i < 68 && i < l.size(); ++i)
      s += l[i] == '-' ? 1 : (l[i] >= '0' && l[i] <= '9' ? l[i] - '0' : 0);
    return s % 10;
  }
  // n near-Earth element sets at the scenario's start, in planes of 50.
  std::string Sets(int n) {
    std::string file = root + "/sets.tce";
    FILE* f = std::fopen(file.c_str(), "w");
    for (int k = 0; f && k < n; ++k) {
      char l1[80], l2[80];
      std::snprintf(l1, sizeof l1,
                    "1 %05dU 07001A   07182.50000000  .00000000  00000-0  10000-4 0  999",
                    10000 + k);
      std::snprintf(l2, sizeof l2, "2 %05d %8.4f %8.4f 0010000  90.0000 %8.4f %11.8f%5d", 10000 + k,
                    50.0 + k % 40, 7.2 * static_cast<int>(k / 50), 7.2 * (k % 50),
                    14.0 + (k % 13) * 0.05, 1);
      std::fprintf(f, "%s%d\n%s%d\n", l1, Checksum(l1), l2, Checksum(l2));
    }
    if (f) std::fclose(f);
    return file;
  }
};

TEST_F(MapFrames, AStepOfTheClockDrawsWhatMovesAndNoTrackAgain) {
  ASSERT_EQ(QoPyxInit(), 0u);
  QoErr err = 0;
  QoPyxStartScenario(err);
  ASSERT_EQ(err, 0u);
  QoGxRecordCanvasInstall();
  constexpr int kSats = 1000;
  const std::string file = Sets(kSats);
  QoTScSdbTleQuery q{nullptr, file.c_str()};
  auto* found = reinterpret_cast<QoTList*>(
      ExecFirst(kScen, QO_LOCAL, "SDBTLESearch", reinterpret_cast<QoWord>(&q), err));
  ASSERT_EQ(err, 0u);
  ASSERT_NE(found, nullptr);
  auto* made = reinterpret_cast<QoTList*>(
      ExecFirst(kScen, QO_LOCAL, "SDBLoadTLEVehs", reinterpret_cast<QoWord>(found), err));
  ASSERT_EQ(err, 0u);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(QoUtListNumEntries(made, err), kSats);
  QoUtListDestroyShallow(made, err);
  QoUtListDelete(found, err);
  QoTGxMapEntry* map = QoGxMapFirst();
  ASSERT_NE(map, nullptr);
  QoGxMapSetDrawingSize(map, 960, 540);
  QoTGxWindow* w = map->window;
  QoUtAnimSetTimeStep(60);
  QoUtAnimReset();
  // the first frame at the new size draws everything: every track into the static layer
  ASSERT_TRUE(QoUtAnimStepForward());
  EXPECT_GE(w->staticSegmentsDrawn, kSats);
  struct Counts {
    int64_t rebuilds, staticSegs, dynamicSegs, visited;
  };
  auto now = [&] {
    return Counts{w->staticRebuilds, w->staticSegmentsDrawn, w->dynamicSegmentsDrawn,
                  w->segmentsVisited};
  };
  // the map's tree: every segment, and the visible dynamic ones (below visible parents)
  int64_t all = 0, moving = 0;
  auto count = [&](auto& self, QoTGxSegment* s, bool shown) -> void {
    for (; s; s = s->next) {
      ++all;
      const bool on = shown && s->visible;
      moving += on && !s->isStatic;
      self(self, s->firstChild, on);
    }
  };
  QoTGxSegment* root = QoGxSegFind(w, map->gfx->rootSeg);
  ASSERT_NE(root, nullptr);
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    const Counts before = now();
    ASSERT_TRUE(QoUtAnimStepForward());
    const Counts after = now();
    EXPECT_EQ(after.rebuilds, before.rebuilds);
    EXPECT_EQ(after.staticSegs, before.staticSegs);            // no track segment drawn again
    EXPECT_GE(after.dynamicSegs - before.dynamicSegs, kSats);  // every satellite's marker and label
    // and the frame looks at the moving segments alone, not at every segment of the tree
    all = moving = 0;
    QoTGxSegment* next = root->next;
    root->next = nullptr;
    count(count, root, true);
    root->next = next;
    EXPECT_GE(moving, kSats);
    EXPECT_GT(all, 2 * moving);
    EXPECT_EQ(after.visited - before.visited, moving);
  }
  // a change of the view draws the tracks again
  const Counts before = now();
  QoGxWinSetForceRedraw(w, 1);
  ASSERT_TRUE(QoUtAnimStepForward());
  EXPECT_EQ(now().rebuilds, before.rebuilds + 1);
  EXPECT_GE(now().staticSegs - before.staticSegs, kSats);
}

}  // namespace
