// The state flags: what a computation starts from, and what an interval change marks.
#include <gtest/gtest.h>

#include "CoverageTestGrid.h"

namespace {

using namespace cvtest;

// Two tables of cases check the state flags. The first passes flag words through QoCvAdjustState:
// up to date with just the assets or grew flag is kept, while a changed point definition, the full
// flag, or change flags without up to date fall to nothing. The second gives each row its own grid
// and puts a new period through QoCvSetCoverageInterval, then reads the flags and the accesses
// left.
TEST(QoCvState, WhatAComputationStartsFrom) {
  const struct {
    uint32_t in, out;
  } cases[] = {
      {QO_CV_PTDEFN_CHANGED, QO_CV_NOTHING},
      {QO_CV_UP_TO_DATE | QO_CV_PTDEFN_CHANGED, QO_CV_NOTHING},
      {QO_CV_ASSETS_CHANGED | QO_CV_INTERVAL_GREW, QO_CV_NOTHING},
      {QO_CV_ASSETS_CHANGED | QO_CV_CANCELLED, QO_CV_NOTHING},
      {QO_CV_INTERVAL_GREW | QO_CV_CANCELLED, QO_CV_NOTHING},
      {QO_CV_UP_TO_DATE | QO_CV_FULL, QO_CV_NOTHING},
      {QO_CV_UP_TO_DATE | QO_CV_ASSETS_CHANGED, QO_CV_UP_TO_DATE | QO_CV_ASSETS_CHANGED},
      {QO_CV_UP_TO_DATE | QO_CV_INTERVAL_GREW, QO_CV_UP_TO_DATE | QO_CV_INTERVAL_GREW},
      {QO_CV_CANCELLED, QO_CV_CANCELLED},
      {QO_CV_NOTHING, QO_CV_NOTHING},
  };
  for (const auto& c : cases) EXPECT_EQ(QoCvAdjustState(c.in), c.out) << c.in;
}

TEST(QoCvState, IntervalChangesMarkTheState) {
  Registries reg;
  // Growth at one end, as in 0 to 1500, adds the grew flag; growth at both ends, or a period clear
  // of the old one, adds the full flag and leaves the accesses whole. An end moved inward trims
  // instead: 150 to 950 cuts 100 to 150 and 1000 to 950, with no flag added.
  const struct {
    double start, stop;
    int32_t changed;
    uint32_t state;               // after the change, from exactly 32 over [0, 1000]
    double firstStart, lastStop;  // what is left of the point's accesses [100, 200] [900, 1000]
  } cases[] = {
      {0, 1000, 0, QO_CV_UP_TO_DATE, 100, 1000},
      {0, 1500, 1, QO_CV_UP_TO_DATE | QO_CV_INTERVAL_GREW, 100, 1000},
      {-500, 1000, 1, QO_CV_UP_TO_DATE | QO_CV_INTERVAL_GREW, 100, 1000},
      {-500, 1500, 1, QO_CV_UP_TO_DATE | QO_CV_FULL, 100, 1000},
      {2000, 3000, 1, QO_CV_UP_TO_DATE | QO_CV_FULL, 100, 1000},
      {150, 950, 1, QO_CV_UP_TO_DATE, 150, 950},
      {150, 1500, 1, QO_CV_UP_TO_DATE | QO_CV_INTERVAL_GREW, 150, 1000},
  };
  for (const auto& c : cases) {
    Grid g("LatitudeBounds");
    auto* rec = static_cast<QoTCvLatBounds*>(g.d.gridClassRec);
    rec->minLat = 0;
    rec->maxLat = 18 * kDeg;
    ASSERT_EQ(g.Build(), 0u);
    QoErr err = 0;
    g.d.interval = QoCvNewTimePeriod(0, 1000, nullptr, nullptr, err);
    g.d.useScenarioInterval = 0;
    g.d.updateMode = 4;  // nothing is started from here
    g.d.state = QO_CV_UP_TO_DATE;
    QoTCvPoint* p = Points(g.Region(0))[0];
    // Accesses put in by hand give known times to trim, with no computation run.
    QoCvAddAccess(&p->accesses, 100, 200, 1, err);
    QoCvAddAccess(&p->accesses, 900, 1000, 1, err);
    QoTCvTimePeriod nw{c.start, c.stop, nullptr, nullptr};
    EXPECT_EQ(QoCvSetCoverageInterval(nullptr, &g.d, &nw, err), c.changed)
        << c.start << " " << c.stop;
    EXPECT_EQ(g.d.state, c.state) << c.start << " " << c.stop;
    // Both accesses stay in every row, even for 2000 to 3000, which overlaps neither; the entries
    // are indexed only once this holds.
    ASSERT_EQ(p->accesses->count, 2);
    EXPECT_EQ(static_cast<QoTUtInterval*>(p->accesses->entries[0])->start, c.firstStart);
    EXPECT_EQ(static_cast<QoTUtInterval*>(p->accesses->entries[1])->stop, c.lastStop);
    EXPECT_EQ(g.d.interval->start, c.start);
    QoCvFreeTimePeriod(g.d.interval, err);
    g.d.interval = nullptr;
  }
}

}  // namespace
