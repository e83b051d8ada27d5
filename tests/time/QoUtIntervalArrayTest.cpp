// Interval arrays: each operation against its list form on lists of every kind, order and
// overlap; the one set of pieces a set has, whatever the order of the intersections.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "IntervalTestSupport.h"
#include "TimeTestSupport.h"
#include "core/QoMMem.h"
#include "time/QoUtInterval.h"
#include "time/QoUtIntervalArray.h"

// named: the folder's tests are built as one unit
namespace ivarray {
namespace {

using IntervalArrays = TimeTest;

using qoivtest::Iv;
using V = std::vector<Iv>;

QoTList* NewList(const V& v) {
  QoErr err = 0;
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, err);
  for (const Iv& x : v) {
    auto* e = QoMMemNew<QoTUtInterval>(err);
    *e = {x.s, x.e, x.k, nullptr};
    QoUtListAddEntry(e, l, err);
  }
  return l;
}
V Items(const QoTList* l) {
  V out;
  for (int32_t i = 0; i < l->count; ++i) {
    auto* e = static_cast<const QoTUtInterval*>(l->entries[i]);
    out.push_back({e->start, e->stop, e->kind});
  }
  return out;
}
void Free(QoTList* l) {
  QoErr err = 0;
  QoUtListDelete(l, err);
}
QoTUtIvSegs Segs(const V& v) {
  QoTList* l = NewList(v);
  QoTUtIvSegs s;
  QoUtIvSegsAppend(l, s);
  Free(l);
  return s;
}
// An array as a list would hold it.
V Written(const QoTUtIvSegs& s) {
  QoErr err = 0;
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  QoUtIvSegsToList(s, l, err);
  EXPECT_EQ(err, 0u);
  V out = Items(l);
  Free(l);
  return out;
}

// Lists as a user or a file may leave them: any kind (4 and 5 are none of the four), out of
// order, overlapping, points and reversed elements.
V Wild(std::mt19937& rng) {
  V v;
  const int n = static_cast<int>(rng() % 6);
  for (int i = 0; i < n; ++i) {
    const double s = static_cast<double>(rng() % 12);
    double len = static_cast<double>(rng() % 5);
    if (rng() % 5 == 0) len = 0;   // a point
    if (rng() % 8 == 0) len = -2;  // reversed
    v.push_back({s, s + len, static_cast<int>(rng() % 6)});
  }
  if (rng() % 2) std::sort(v.begin(), v.end(), [](const Iv& a, const Iv& b) { return a.s < b.s; });
  return v;
}

TEST_F(IntervalArrays, EveryOperationGivesWhatItsListFormGives) {
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    const V a = Wild(rng), b = Wild(rng);
    SCOPED_TRACE(testing::PrintToString(a) + " " + testing::PrintToString(b));
    QoTList* la = NewList(a);
    QoTList* lb = NewList(b);
    QoTList* out = NewList({});
    QoErr err = 0;
    const QoTUtIvSegs sa = Segs(a), sb = Segs(b);
    QoTUtIvSegs got;

    QoUtIntervalListIntersect(la, lb, out, err);
    QoUtIvSegsIntersect(sa, sb, got);
    EXPECT_EQ(Written(got), Items(out)) << "intersection";
    QoUtIntervalListUnion(la, lb, out, err);
    QoUtIvSegsUnion(sa, sb, got);
    EXPECT_EQ(Written(got), Items(out)) << "union";
    QoUtIntervalListUnion(la, nullptr, out, err);
    QoUtIvSegsUnion(sa, {}, got);
    EXPECT_EQ(Written(got), Items(out)) << "union of one";
    QoUtIntervalListSubtract(la, lb, out, err);
    QoUtIvSegsSubtract(sa, sb, got);
    EXPECT_EQ(Written(got), Items(out)) << "difference";
    const double lo = static_cast<double>(rng() % 6) - 1, hi = lo + static_cast<double>(rng() % 14);
    QoUtIntervalListComplement(la, lo, hi, out, err);
    QoUtIvSegsComplement(sa, lo, hi, got);
    EXPECT_EQ(Written(got), Items(out)) << "complement in " << lo << " " << hi;
    // the at-least levels of three lists, capped at two
    QoTList* levels =
        QoUtListCreate([](void* e, QoErr& er) { QoUtListDelete(static_cast<QoTList*>(e), er); },
                       QoUtListCmpPtr, QO_LIST_APPEND, err);
    QoTUtIvLevels arr;
    for (const QoTList* l : {la, lb, la}) {
      QoUtIntervalLevelsAdd(l, levels, 2, err);
      QoTUtIvSegs s;
      QoUtIvSegsAppend(l, s);
      QoUtIvSegsLevelsAdd(s, arr, 2);
    }
    ASSERT_EQ(arr.count, levels->count);
    for (int32_t k = 1; k <= arr.count; ++k)
      EXPECT_EQ(Written(arr.Level(k)), Items(static_cast<QoTList*>(levels->entries[k - 1])))
          << "level " << k;
    Free(levels);
    Free(la);
    Free(lb);
    Free(out);
  }
}

TEST_F(IntervalArrays, ASetHasOnePiecesWhateverTheOrderOfItsIntersections) {
  std::mt19937 rng(5);
  // pieces apart, or meeting at a time neither holds; a point closed
  auto canonical = [&] {
    V v;
    double t = static_cast<double>(rng() % 3);
    for (int n = static_cast<int>(rng() % 6), i = 0; i < n; ++i) {
      const double len = static_cast<double>(rng() % 4);
      int k = len == 0 ? 0 : static_cast<int>(rng() % 4);
      if (!v.empty() && v.back().e == t) {
        // meeting the last piece: both open there
        if (len == 0) break;
        v.back().k = v.back().k == 0 || v.back().k == 3 ? 3 : 1;
        k = k == 0 || k == 2 ? 2 : 1;
      }
      v.push_back({t, t + len, k});
      t += len + (len == 0 ? 1 : 0) + static_cast<double>(rng() % 3);  // nothing meets a point
    }
    QoTUtIvSegs s = Segs(v);
    EXPECT_TRUE(QoUtIvSegsCanonical(s)) << testing::PrintToString(v);
    return s;
  };
  int nonEmpty = 0;
  for (int round = 0; round < 3000; ++round) {
    const QoTUtIvSegs a = canonical(), b = canonical(), c = canonical();
    QoTUtIvSegs ab, bc, ca, abc, bca, cab, ba;
    QoUtIvSegsIntersect(a, b, ab);
    QoUtIvSegsIntersect(b, a, ba);
    QoUtIvSegsIntersect(b, c, bc);
    QoUtIvSegsIntersect(c, a, ca);
    QoUtIvSegsIntersect(ab, c, abc);
    QoUtIvSegsIntersect(a, bc, bca);
    QoUtIvSegsIntersect(ca, b, cab);
    EXPECT_TRUE(QoUtIvSegsCanonical(abc));
    EXPECT_TRUE(QoUtIvSegsSame(ab, ba));
    EXPECT_TRUE(QoUtIvSegsSame(abc, bca))
        << testing::PrintToString(Written(abc)) << testing::PrintToString(Written(bca));
    EXPECT_TRUE(QoUtIvSegsSame(abc, cab));
    nonEmpty += !abc.empty();
  }
  EXPECT_GT(nonEmpty, 300);  // the sets met often enough to say something
}

TEST_F(IntervalArrays, CanonicalMeansTheSetsOwnPieces) {
  const struct {
    V v;
    bool canonical;
  } cases[] = {
      {{}, true},
      {{{0, 1, 0}, {2, 3, 0}}, true},
      {{{0, 1, 3}, {1, 2, 2}}, true},   // [0,1) (1,2]: 1 is in neither
      {{{0, 1, 3}, {1, 2, 0}}, false},  // [0,1) [1,2]: one piece [0,2]
      {{{0, 1, 0}, {1, 2, 2}}, false},
      {{{2, 3, 0}, {0, 1, 0}}, false},  // out of order
      {{{1, 1, 0}}, true},              // a closed point holds time
      {{{1, 1, 3}}, false},             // a half-open point holds none
      {{{1, 1, 4}}, false},             // a kind that is none of the four
      {{{0, 2, 4}}, false},
      {{{0, 2, 0}, {1, 3, 0}}, false},  // overlapping
  };
  for (const auto& c : cases)
    EXPECT_EQ(QoUtIvSegsCanonical(Segs(c.v)), c.canonical) << testing::PrintToString(c.v);
}

}  // namespace
}  // namespace ivarray
