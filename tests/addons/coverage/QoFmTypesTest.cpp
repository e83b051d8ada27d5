// Figure-of-merit types on hand-made accesses: the value functions, the satisfaction rule
// and the registry.
#include <gtest/gtest.h>

#include <cmath>

#include "CoverageTestGrid.h"
#include "addons/coverage/fom/QoFmGfx.h"
#include "addons/coverage/fom/QoFom.h"

namespace {

using namespace cvtest;

// Builds a point by hand, with one access per start and stop pair and the same last argument, 1,
// for each. With list false and no pairs the access list stays null, the state of a point that was
// never computed, which differs from an empty list. The caller owns the list and hands the point
// to Free.
QoTCvPoint Point(std::initializer_list<std::pair<double, double>> ivs, bool list = true) {
  QoTCvPoint p{};
  QoErr e = 0;
  if (list) p.accesses = QoCvNewAccessList(e);
  for (const auto& iv : ivs) QoCvAddAccess(&p.accesses, iv.first, iv.second, 1, e);
  return p;
}
// Only the list is on the heap, the point itself being a value of the test. A point whose list is
// null passes through here too.
void Free(QoTCvPoint& p) {
  QoErr e = 0;
  QoUtListDelete(p.accesses, e);
}

// The two accesses overlap and cover [100, 400] together. Within the day this leaves a leading gap
// of 100 s and a trailing one of 86400 - 400 = 86000 s, and the expected values below follow from
// these numbers.
TEST(QoFmValues, AccessesAndGapsOfOnePoint) {
  QoTCvPoint p = Point({{100, 200}, {150, 400}});
  const QoTUtInterval day{0, 86400, 0, nullptr};
  QoTFmCountDefn count{};
  count.interval = day;
  // spanDays has to agree with the interval, here 86400 s, so it is set by hand wherever the
  // interval is.
  count.spanDays = 1;
  QoTFmStatDefn maxStat{QO_FM_STAT_MAX, day}, avgStat{QO_FM_STAT_AVG, day},
      minStat{QO_FM_STAT_MIN, day};
  QoTFmTimeDefn percent{QO_FM_TIME_PERCENT, day, 86400};
  QoErr e = 0;
  // Overlapping accesses are counted one by one, not merged.
  EXPECT_EQ(QoFmNumAccStaticValue(HUGE_VAL, &p, &count, e), 2);
  EXPECT_EQ(QoFmNumGapStaticValue(HUGE_VAL, &p, &count, e), 2);
  // Covered time does merge them: 400 - 100 = 300 s, not 100 + 250 = 350 s.
  EXPECT_DOUBLE_EQ(QoFmCovTimeStaticValue(HUGE_VAL, &p, &percent, e), 300.0 / 86400 * 100);
  EXPECT_EQ(QoFmRevisitStaticValue(HUGE_VAL, &p, &maxStat, e), 86000);
  // At 50 the next access is 50 s away and the gap around is 100 s long. At 500 no access follows,
  // which gives the response 1e6, while the revisit value is still the trailing gap. 90000 lies
  // past the interval, where the revisit value is HUGE_VAL.
  const struct {
    double t, response, revisit;
  } at[] = {{50, 50, 100}, {300, 0, 0}, {500, 1e6, 86000}, {90000, 1e6, HUGE_VAL}};
  for (const auto& c : at) {
    EXPECT_EQ(QoFmRspTimeValueAt(c.t, &p, nullptr, e), c.response) << c.t;
    EXPECT_EQ(QoFmRevisitValueAt(c.t, &p, &maxStat, e), c.revisit) << c.t;
  }
  EXPECT_DOUBLE_EQ(QoFmAccDurStaticValue(HUGE_VAL, &p, &avgStat, e), (100.0 + 250.0) / 2);
  // 175 lies in both accesses. The answer is the 250 s of the second one, neither their sum nor
  // their mean.
  EXPECT_EQ(QoFmAccDurValueAt(175, &p, nullptr, e), 250);
  EXPECT_EQ(QoFmRspTimeStaticValue(HUGE_VAL, &p, &minStat, e), 0);
  // The longest wait starts at 400 and is cut off by the end of the interval: 86400 - 400.
  EXPECT_EQ(QoFmRspTimeStaticValue(HUGE_VAL, &p, &maxStat, e), 86000);
  // Each gap is weighted by its own length, so the long one dominates: the result is about 85602
  // s, where a plain mean of the two gaps would be 43050 s.
  EXPECT_DOUBLE_EQ(QoFmAvgGapStaticValue(HUGE_VAL, &p, &avgStat.interval, e),
                   (100.0 * 100 + 86000.0 * 86000) / 86400);
  // an access ending at t: Total does not count it, InSpan does
  QoTCvPoint one = Point({{100, 200}});
  EXPECT_EQ(QoFmNumAccValueAt(200, &one, &count, e), 0);
  count.countType = QO_FM_COUNT_INSPAN;
  EXPECT_EQ(QoFmNumAccValueAt(200, &one, &count, e), 1);
  // gaps in span with only a maximum: nothing inside an access
  count.useMaximum = 1;
  // The leading gap of 100 s fits under this maximum; the trailing one, 86400 - 200 = 86200 s,
  // does not.
  count.maximum = 1000;
  EXPECT_EQ(QoFmNumGapValueAt(150, &one, &count, e), 0);
  EXPECT_EQ(QoFmNumGapValueAt(50, &one, &count, e), 1);    // the leading gap of 100 s
  EXPECT_EQ(QoFmNumGapValueAt(5000, &one, &count, e), 0);  // the trailing gap is too long
  Free(one);
  Free(p);
}

TEST(QoFmValues, AnEmptyListIsOneWholeGap) {
  QoTCvPoint empty = Point({});
  QoTCvPoint none = Point({}, false);
  const QoTUtInterval day{0, 86400, 0, nullptr};
  QoTFmIntervalDefn iv{day};
  QoTFmStatDefn avg{QO_FM_STAT_AVG, day};
  QoTFmCountDefn count{};
  count.interval = day;
  count.spanDays = 1;
  QoErr e = 0;
  EXPECT_EQ(QoFmAvgGapStaticValue(HUGE_VAL, &empty, &iv, e), 86400);
  // The wait falls steadily from 86400 s at the start to 0 at the end, so its mean is half the
  // day.
  EXPECT_EQ(QoFmRspTimeStaticValue(HUGE_VAL, &empty, &avg, e), 43200);
  EXPECT_EQ(QoFmNumGapStaticValue(HUGE_VAL, &empty, &count, e), 1);
  // A null list is accepted and counts as no access.
  EXPECT_EQ(QoFmNumAccStaticValue(HUGE_VAL, &none, &count, e), 0);
  EXPECT_EQ(QoFmRspTimeValueAt(10, &none, nullptr, e), 1e6);
  EXPECT_EQ(QoFmRevisitValueAt(10, &empty, &avg, e), 86400);
  EXPECT_EQ(QoFmSmpCovStaticValue(HUGE_VAL, &empty, nullptr, e), 0);
  Free(empty);
}

// The number in progress is 1 over [0, 50], 2 over [50, 100], 1 over [100, 150] and 0 over [150,
// 200], which gives the maximum 2, the minimum 0 and the average (100 + 100) / 200 = 1.
TEST(QoFmValues, CoverageCountsInProgress) {
  QoTCvPoint p = Point({{0, 100}, {50, 150}});
  QoTFmNAssetDefn n{{0, 200, 0, nullptr}, QO_FM_STAT_MAX};
  QoErr e = 0;
  EXPECT_EQ(QoFmNAssetStaticValue(HUGE_VAL, &p, &n, e), 2);
  n.staticStat = QO_FM_STAT_MIN;
  EXPECT_EQ(QoFmNAssetStaticValue(HUGE_VAL, &p, &n, e), 0);
  // staticStat is still the minimum here and has no effect on the count at an instant.
  EXPECT_EQ(QoFmNAssetValueAt(75, &p, &n, e), 2);
  // The access that ends at 100 is no longer counted, so only the second remains.
  EXPECT_EQ(QoFmNAssetValueAt(100, &p, &n, e), 1);
  n.staticStat = QO_FM_STAT_AVG;
  EXPECT_DOUBLE_EQ(QoFmNAssetStaticValue(HUGE_VAL, &p, &n, e), 200.0 / 200);
  QoTCvPoint late = Point({{500, 600}});
  // Given a finite time, the static function tells whether the point has been seen by then. The
  // start of the access at 500 already counts.
  EXPECT_EQ(QoFmSmpCovStaticValue(400, &late, nullptr, e), 0);
  EXPECT_EQ(QoFmSmpCovStaticValue(500, &late, nullptr, e), 1);
  EXPECT_EQ(QoFmSmpCovStaticValue(HUGE_VAL, &late, nullptr, e), 1);
  EXPECT_EQ(QoFmSmpCovValueAt(400, &late, nullptr, e), 0);
  Free(late);
  Free(p);
}

// Stands in for a value function: it ignores time and point and returns the double behind data, so
// the rule can be tried on chosen values.
double Fixed(double, const QoTCvPoint*, void* data, QoErr& err) {
  err = 0;
  return *static_cast<double*>(data);
}

TEST(QoFmSatisfaction, RulesAndDisplayModes) {
  // A value equal to the threshold meets types 2, 3 and 4 but not 1 and 5. Type 3 turns down
  // 1.9999999999 against 2, so a difference of 1e-10 already counts. A missing value meets neither
  // 5 nor 1, although -1e31 is used as the threshold to tempt the latter.
  const struct {
    int32_t type;
    double threshold, value;
    bool marked;
  } cases[] = {
      {2, 2, 2.0, true},
      {1, 2, 2.0, false},
      {3, 2, 1.9999999999, false},
      {3, 2, 2.0, true},
      {4, 2, 2.0, true},
      {5, 2, 2.0, false},
      {5, 2, QO_FM_NO_VALUE, false},
      {1, -1e31, QO_FM_NO_VALUE, false},
      {0, 0, 0.0, true},
      {9, 0, 0.0, false},
  };
  for (const auto& c : cases) {
    for (int32_t mode : {0, 3, 4, 6, 7}) {
      // A fresh point for each mode, so a bit set by an earlier round cannot show up in this one.
      QoTCvPoint p{};
      double v = c.value;
      int calls = 0;
      QoTFmSatisfyTest test{c.type, c.threshold, Fixed, &v, mode, 8};
      QoErr e = 0;
      QoFmSatisfyPoint(
          0, &p, &test,
          [](double, void*, void* d, QoErr& err) { err = 0, ++*static_cast<int*>(d); }, &calls, e);
      // Modes up to 3 mark and draw the points that meet the rule. Modes 4 to 6 draw those that
      // fail it and leave the status bit alone, and 7 does neither.
      const bool low = mode <= 3, high = mode >= 4 && mode <= 6;
      EXPECT_EQ(p.status, low && c.marked ? 8u : 0u)
          << c.type << " " << c.value << " mode " << mode;
      EXPECT_EQ(calls, (low && c.marked) || (high && !c.marked) ? 1 : 0)
          << c.type << " mode " << mode;
    }
  }
}

TEST(QoFmRegistry, TypesInOrderFoundByNameOrLabel) {
  Registries reg;
  QoErr err = 0;
  QoTList* labels = QoFmTypeLabels(err);
  ASSERT_EQ(labels->count, 10);
  EXPECT_STREQ(static_cast<char*>(labels->entries[0]), "Simple Coverage");
  EXPECT_STREQ(static_cast<char*>(labels->entries[3]), "Revisit Time");
  QoUtListDelete(labels, err);
  // A lookup ignores case and takes the label or the name. The record it returns is released by
  // the caller with QoFmTypeFree.
  QoTFmType* t = QoFmTypeLookup("revisit time", err);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "RevisitTime");
  EXPECT_EQ(t->dimension, 1);
  EXPECT_EQ(t->mask, 3);
  QoFmTypeFree(t, err);
  t = QoFmTypeLookup("NUMBEROFGAPS", err);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->valueKind, 1);
  QoFmTypeFree(t, err);
  // Part of a name is not a match, and finding nothing is a null result without an error.
  EXPECT_EQ(QoFmTypeLookup("Revisit", err), nullptr);
  EXPECT_EQ(err, 0u);
  // a definition keeps its type when the new one is not registered
  QoTFmDefinition fm{};
  QoFmSetType(nullptr, &fm, "Coverage Time", nullptr, err);
  ASSERT_NE(fm.type, nullptr);
  // The pointer is kept to show that a refused type leaves the very same settings record in place,
  // not a rebuilt one.
  void* defn = fm.defn;
  QoFmSetType(nullptr, &fm, "NoSuchType", nullptr, err);
  EXPECT_EQ(err, 0u);
  EXPECT_STREQ(fm.type->name, "CoverageTime");
  EXPECT_EQ(fm.defn, defn);
  QoFmRemoveType(nullptr, &fm, err);
  EXPECT_EQ(fm.type, nullptr);
}

// Which points each type's filter draws, per display mode, over [0, 1000]: A seen all the
// interval, B seen [100, 200], C never computed (no list), D computed and never seen.
TEST(QoFmFilters, PointsDrawnPerModeAndFilter) {
  QoTCvPoint pts[4] = {Point({{0, 1000}}), Point({{100, 200}}), Point({}, false), Point({})};
  const QoTUtInterval window{0, 1000, 0, nullptr};
  QoTFmCountDefn count{};
  count.interval = window;
  count.spanDays = 1000 / 86400.0;
  QoTFmStatDefn stat{QO_FM_STAT_MAX, window};
  QoTFmIntervalDefn iv{window};
  // Modes 1 to 3 select points and 4 to 6 their opposites: 1 and 4 go by the current time, 2 and 5
  // by the time up to it, 3 and 6 by the whole interval. C, without a list, counts as a gap for
  // the gap filters, but the average gap filter leaves it out at 150 while drawing A, which has no
  // gap.
  const struct {
    const char* name;
    QoTFmFilterFn fn;
    void* data;
    int32_t mode;
    double t;
    const char* drawn;  // of A B C D
  } cases[] = {
      {"common", QoFmAccessFilter, nullptr, 3, HUGE_VAL, "AB"},
      {"common", QoFmAccessFilter, nullptr, 1, 150, "AB"},
      {"common", QoFmAccessFilter, nullptr, 2, 50, "A"},
      {"common", QoFmAccessFilter, nullptr, 5, 50, "BCD"},
      {"common", QoFmAccessFilter, nullptr, 6, HUGE_VAL, "CD"},
      {"accesses", QoFmNumAccFilter, &count, 3, HUGE_VAL, "AB"},
      {"accesses", QoFmNumAccFilter, &count, 1, 500, "A"},
      {"accesses", QoFmNumAccFilter, &count, 4, 500, "BCD"},
      {"accesses", QoFmNumAccFilter, &count, 6, HUGE_VAL, "CD"},
      {"gaps", QoFmNumGapFilter, &count, 3, HUGE_VAL, "BCD"},
      {"gaps", QoFmNumGapFilter, &count, 1, 150, "CD"},
      {"gaps", QoFmNumGapFilter, &count, 6, HUGE_VAL, "A"},
      {"gap time", QoFmGapTimeFilter, &stat, 3, HUGE_VAL, "BCD"},
      {"gap time", QoFmGapTimeFilter, &stat, 1, 150, "CD"},
      {"gap time", QoFmGapTimeFilter, &stat, 4, 150, "AB"},
      {"gap time", QoFmGapTimeFilter, &stat, 2, 100, "BCD"},  // B waited before its access
      {"gap time", QoFmGapTimeFilter, &stat, 2, 300, "BCD"},
      {"gap time", QoFmGapTimeFilter, &stat, 5, 300, "A"},
      {"gap time", QoFmGapTimeFilter, &stat, 6, HUGE_VAL, "A"},
      {"average gap", QoFmAvgGapFilter, &iv, 3, HUGE_VAL, "BCD"},
      {"average gap", QoFmAvgGapFilter, &iv, 1, 150, "ABD"},
      {"average gap", QoFmAvgGapFilter, &iv, 6, HUGE_VAL, "A"},
  };
  for (const auto& c : cases) {
    std::string drawn;
    for (int i = 0; i < 4; ++i) {
      const QoTFmPointTest test{c.mode, c.fn, c.data, 1};
      QoErr e = 0;
      // Letters are added in the order of pts, so the order of that array is part of the expected
      // strings.
      if (c.fn(c.t, &pts[i], &test, e)) drawn += static_cast<char>('A' + i);
      EXPECT_EQ(e, 0u);
    }
    EXPECT_EQ(drawn, c.drawn) << c.name << " mode " << c.mode << " at " << c.t;
  }
  for (QoTCvPoint& p : pts) Free(p);
}

}  // namespace
