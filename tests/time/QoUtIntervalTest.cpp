// Interval lists.
#include <gmock/gmock.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "IntervalTestSupport.h"
#include "TimeTestSupport.h"
#include "core/QoMMem.h"
#include "time/QoUtInterval.h"
#include "time/QoUtIntervalSample.h"

namespace {

using IntervalTest = TimeTest;

using qoivtest::Iv;

// Owns an interval list for the length of a test.
class List {
 public:
  // The list is created with QoUtIntervalFree as its free function, so it owns what Add puts in
  // and the destructor needs no loop. The default type sorts elements by QoUtIntervalCompare; a
  // test that needs its own order passes QO_LIST_APPEND.
  List(std::initializer_list<Iv> items = {}, uint32_t type = QO_LIST_SORTED) {
    QoErr err;
    list_ = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, type, err);
    for (const Iv& v : items) Add(v);
  }
  ~List() {
    QoErr err;
    QoUtListDelete(list_, err);
  }
  // A copied wrapper would hold the same list_, and the second destructor would delete it again.
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  // Ownership passes to the list at QoUtListAddEntry. The returned pointer is a borrowed handle,
  // used by tests that set an extra on the element afterwards; it must not be freed by the caller.
  QoTUtInterval* Add(const Iv& v) {
    QoErr err;
    auto* e = QoMMemNew<QoTUtInterval>(err);
    *e = {v.s, v.e, v.k, nullptr};
    QoUtListAddEntry(e, list_, err);
    return e;
  }
  // Copies out start, stop and kind, and also expects a null extra on each element, so a test that
  // reads an output through it checks that the operation left no extra behind. It does not suit a
  // list whose elements carry extras.
  std::vector<Iv> Items() const {
    std::vector<Iv> out;
    for (int32_t i = 0; i < list_->count; ++i) {
      auto* e = static_cast<QoTUtInterval*>(list_->entries[i]);
      out.push_back({e->start, e->stop, e->kind});
      EXPECT_EQ(e->extra, nullptr);
    }
    return out;
  }
  QoTList* get() const { return list_; }
  operator QoTList*() const { return list_; }

 private:
  QoTList* list_;
};

using V = std::vector<Iv>;
// The values are the kinds as stored in QoTUtInterval. In the two-letter names the first letter is
// the start and the second the stop: OC leaves out its start and holds its stop.
constexpr int C = 0, O = 1, OC = 2, CO = 3;  // [ ], ( ), ( ], [ )

TEST_F(IntervalTest, MembershipFollowsTheKind) {
  // The elements cover the four situations that matter: one open end on either side, a closed
  // point that holds its single time, and a kind outside 0 to 3. Kind 7 acts as closed here, since
  // both 50 and 60 are found in it.
  List l{{0, 10, OC}, {20, 30, CO}, {40, 40, C}, {50, 60, 7}};
  QoErr err;
  struct Case {
    double t;
    int in;
    // The position counts from 1, so time 40 in the third element gives 3, and 0 means that no
    // element holds the time.
    int pos;
  } cases[] = {{0, 0, 0},  {10, 1, 1}, {5, 1, 1},  {20, 1, 2}, {30, 0, 0},
               {40, 1, 3}, {50, 1, 4}, {60, 1, 4}, {-1, 0, 0}, {35, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(QoUtIntervalListContains(c.t, l, err), c.in) << c.t;
    // Starts at -1 so that a miss is seen to write 0 rather than leave the variable alone.
    int32_t pos = -1;
    QoTUtInterval* f = QoUtIntervalListFind(c.t, l, &pos, err);
    EXPECT_EQ(pos, c.pos) << c.t;
    EXPECT_EQ(f != nullptr, c.in == 1);
  }
  List closedOpen{{0, 10, CO}};
  EXPECT_EQ(QoUtIntervalListContains(10, closedOpen, err), 0);
  EXPECT_EQ(QoUtIntervalListContains(1, nullptr, err), 0);
  EXPECT_EQ(err, 3u);
  // A single post after all the lookups above shows that a time outside the list is an ordinary
  // answer, while the null list is reported.
  EXPECT_EQ(Posts().size(), 1u);
  EXPECT_NE(Posts()[0].text.find("QoUtInterval"), std::string::npos);
  // A zeroed block cast to a list is refused with 10001, a different code from the 3 of a null
  // pointer.
  uint32_t notAList[16] = {0};
  QoUtIntervalListContains(1, reinterpret_cast<QoTList*>(notAList), err);
  EXPECT_EQ(err, 10001u);
}

TEST_F(IntervalTest, PeriodicMembership) {
  QoErr err;
  // The start 86000 is greater than the stop 400, so the window runs over the end of the 86400
  // period: it holds 86000 to 86400 and then 0 to 400. Time 1 falls in the second part and 500
  // just past it.
  EXPECT_EQ(QoUtIntervalContainsPeriodic(1, 86000, 400, C, 86400, 1, err), 1);
  EXPECT_EQ(QoUtIntervalContainsPeriodic(500, 86000, 400, C, 86400, 1, err), 0);
  EXPECT_EQ(QoUtIntervalContainsPeriodic(86000, 86000, 400, OC, 86400, 1, err), 0);
  // Times outside one period are folded into it first: 259300 less three periods is 100, and on
  // the next line -86300 plus one period is also 100. Both lie in 0 to 200.
  EXPECT_EQ(QoUtIntervalContainsPeriodic(86400 * 3 + 100, 0, 200, C, 86400, 1, err), 1);
  EXPECT_EQ(QoUtIntervalContainsPeriodic(-86300, 0, 200, C, 86400, 1, err), 1);
  // A window that ends at the period's end keeps that end.
  EXPECT_EQ(QoUtIntervalContainsPeriodic(86399, 86000, 86400, C, 86400, 1, err), 1);
  // The same time as above with the sixth argument 0: 259300 is not folded, so it lies far outside
  // 0 to 200.
  EXPECT_EQ(QoUtIntervalContainsPeriodic(86400 * 3 + 100, 0, 200, C, 86400, 0, err), 0);
  // Kind 4 holds nothing here, although 5 lies between the ends, and it is not an error. The list
  // lookup above treats its out-of-range kind 7 as closed instead.
  EXPECT_EQ(QoUtIntervalContainsPeriodic(5, 0, 10, 4, 86400, 1, err), 0);
  EXPECT_EQ(err, 0u);
}

// Where two ends coincide the open one wins: (0, 10) with [0, 10] stays open at both ends.
// Elements that meet at 10 leave the point [10, 10] if both hold 10, and nothing if one of them
// does not.
TEST_F(IntervalTest, IntersectionEnds) {
  struct Case {
    V a, b, want;
  } cases[] = {
      {{{0, 10, C}}, {{5, 20, OC}}, {{5, 10, OC}}},
      {{{0, 10, CO}}, {{10, 20, C}}, {}},
      {{{0, 10, C}}, {{10, 20, C}}, {{10, 10, C}}},
      {{{0, 10, O}}, {{0, 10, C}}, {{0, 10, O}}},
      {{{0, 5, C}, {6, 8, C}, {9, 20, C}}, {{4, 10, CO}}, {{4, 5, C}, {6, 8, C}, {9, 10, CO}}},
      {{{0, 100, C}}, {{1, 2, C}, {3, 4, O}}, {{1, 2, C}, {3, 4, O}}},
      {{}, {{1, 2, C}}, {}},
      // A closed point after an open stop still adds that time.
      {{{9, 11, CO}, {11, 11, C}}, {{0, 20, C}}, {{9, 11, CO}, {11, 11, C}}},
  };
  for (const Case& c : cases) {
    // The output starts with an unrelated element, so the comparison also fails if old contents
    // survive, notably in the cases that want an empty result.
    List a, b, out{{99, 100, C}};
    for (const Iv& v : c.a) a.Add(v);
    for (const Iv& v : c.b) b.Add(v);
    QoErr err;
    QoUtIntervalListIntersect(a, b, out, err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(out.Items(), c.want) << testing::PrintToString(c.a) << testing::PrintToString(c.b);
  }
}

TEST_F(IntervalTest, IntersectionNullsAndInPlaceOutput) {
  QoErr err;
  List a{{0, 10, C}, {20, 30, C}}, b{{5, 25, C}}, out{{1, 2, C}};
  // One null input gives 10001 and still empties the output, which held [1, 2]. With both inputs
  // null the code is 3, and a null output gives 4.
  QoUtIntervalListIntersect(a, nullptr, out, err);
  EXPECT_EQ(err, 10001u);
  EXPECT_TRUE(out.Items().empty());
  QoUtIntervalListIntersect(nullptr, nullptr, out, err);
  EXPECT_EQ(err, 3u);
  QoUtIntervalListIntersect(a, b, nullptr, err);
  EXPECT_EQ(err, 4u);
  EXPECT_EQ(Posts().size(), 2u);
  // The pieces [5, 10] and [20, 25] need both old elements of a, so emptying the output before
  // reading the inputs would lose them. The error variable still holds 4 from the call before, so
  // the 0 also shows that a good call resets it.
  QoUtIntervalListIntersect(a, b, a, err);  // the output is an input
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(a.Items(), (V{{5, 10, C}, {20, 25, C}}));
}

TEST_F(IntervalTest, IntersectEachKeepsPiecesOfEveryElement) {
  QoErr err;
  // The elements of a overlap each other between 5 and 10. Cut by [8, 12] they give [8, 10] and
  // [8, 12], which share time, so this output is a list of pieces per element and not a set of
  // disjoint times.
  List a{{0, 10, C}, {5, 15, C}}, b{{8, 12, C}}, out;
  QoUtIntervalListIntersectEach(a, b, out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(out.Items(), (V{{8, 10, C}, {8, 12, C}}));
  QoUtIntervalListIntersect(a, b, out, err);  // the plain form drops the overlapping piece
  EXPECT_EQ(out.Items(), (V{{8, 10, C}}));
  // Here a null second list counts as empty and gives no error, unlike the plain form, which
  // answers 10001. Two null lists are still error 3.
  QoUtIntervalListIntersectEach(a, nullptr, out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(out.Items().empty());
  QoUtIntervalListIntersectEach(nullptr, nullptr, out, err);
  EXPECT_EQ(err, 3u);
}

// Two elements join when no time is missing between them. [0, 10) and (10, 20] stay apart because
// neither holds 10, while [0, 10) and [10, 20] become [0, 20]. At a shared end the closed one
// wins, the reverse of intersection.
TEST_F(IntervalTest, UnionEnds) {
  struct Case {
    V a, b, want;
  } cases[] = {
      {{{0, 10, CO}}, {{10, 20, OC}}, {{0, 10, CO}, {10, 20, OC}}},
      {{{0, 10, CO}}, {{10, 20, C}}, {{0, 20, C}}},
      {{{0, 10, C}}, {{5, 20, O}}, {{0, 20, CO}}},
      {{{0, 5, O}}, {{0, 3, C}}, {{0, 5, CO}}},  // 0 is in B
      {{{0, 5, O}}, {{3, 5, C}}, {{0, 5, OC}}},
      {{{1, 1, O}, {2, 2, C}}, {}, {{2, 2, C}}},  // an empty open point holds no time
      {{{0, 1, C}, {4, 5, C}}, {{2, 3, C}, {4.5, 9, O}}, {{0, 1, C}, {2, 3, C}, {4, 9, CO}}},
  };
  for (const Case& c : cases) {
    List a, b, out;
    for (const Iv& v : c.a) a.Add(v);
    for (const Iv& v : c.b) b.Add(v);
    QoErr err;
    QoUtIntervalListUnion(a, b, out, err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(out.Items(), c.want) << testing::PrintToString(c.a) << testing::PrintToString(c.b);
  }
  QoErr err;
  List a{{3, 4, C}, {1, 2, C}}, out;
  // A null operand counts as an empty list as long as the other is given. The sorted list has
  // already put [1, 2] first, though it was added second.
  QoUtIntervalListUnion(a, nullptr, out, err);
  EXPECT_EQ(out.Items(), (V{{1, 2, C}, {3, 4, C}}));
  QoUtIntervalListUnion(nullptr, nullptr, out, err);
  EXPECT_EQ(err, 3u);
  QoUtIntervalListUnion(a, nullptr, nullptr, err);
  EXPECT_EQ(err, 4u);
  // Neither the null inputs nor the null output is posted by the union; the caller learns of them
  // from the error code alone.
  EXPECT_TRUE(Posts().empty());
}

// Inputs out of start order are still joined in start order, and with elements that hold
// no time left out; a list that keeps insertion order takes the result in start order.
TEST_F(IntervalTest, UnionOfUnorderedInputs) {
  QoErr err;
  // Append lists keep these elements as written, so the union has to find the order itself. [0, 5]
  // joins [4, 10) as [0, 10), and [20, 30] joins (25, 40] as [20, 40].
  List a({{20, 30, C}, {0, 5, C}, {7, 7, O}}, QO_LIST_APPEND);
  List b({{4, 10, CO}, {25, 40, OC}}, QO_LIST_APPEND);
  List out({}, QO_LIST_APPEND);
  QoUtIntervalListUnion(a, b, out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(out.Items(), (V{{0, 10, CO}, {20, 40, C}}));
  // With no second list the point (7, 7) is covered by nothing else, so its absence from the
  // result shows that it was dropped and not absorbed.
  QoUtIntervalListUnion(a, nullptr, out, err);
  EXPECT_EQ(out.Items(), (V{{0, 5, C}, {20, 30, C}}));
}

// Outputs whose old elements carry extras, of either free function, growing and shrinking:
// the extras go (the sanitizer run reports any leak) and the elements hold the result.
TEST_F(IntervalTest, OutputsWithExtrasTakeTheResult) {
  QoErr err;
  List a{{0, 1, C}, {2, 3, C}, {4, 5, C}}, b{{0.5, 2.5, OC}};
  // Built with the raw calls because the List wrapper fixes its free function to QoUtIntervalFree,
  // and this test needs both.
  for (QoTListFreeFn freeFn : {QoUtIntervalFree, QoUtIntervalFreeWithList}) {
    QoTList* out = QoUtListCreate(freeFn, QoUtIntervalCompare, QO_LIST_SORTED, err);
    for (int i = 0; i < 4; ++i) {
      auto* e = QoMMemNew<QoTUtInterval>(err);
      *e = {10.0 + i, 10.5 + i, C, nullptr};
      // The extra has to suit the free function of the list: a plain block for QoUtIntervalFree,
      // an interval list for QoUtIntervalFreeWithList, which would otherwise treat the text as a
      // list.
      if (freeFn == QoUtIntervalFree) {
        e->extra = QoMMemAlloc(16, 1, err);
        std::strcpy(static_cast<char*>(e->extra), "note");
      } else {
        e->extra = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
      }
      QoUtListAddEntry(e, out, err);
    }
    auto items = [&] {
      V v;
      for (int32_t i = 0; i < out->count; ++i) {
        auto* e = static_cast<QoTUtInterval*>(out->entries[i]);
        EXPECT_EQ(e->extra, nullptr);
        v.push_back({e->start, e->stop, e->kind});
      }
      return v;
    };
    QoUtIntervalListIntersect(a, b, out, err);  // four old elements, two pieces
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(items(), (V{{0.5, 1, OC}, {2, 2.5, C}}));
    // The output now has two elements and the complement needs four: the gaps before 0, after 5,
    // and between the three elements of a. New elements must come with a null extra too, which
    // items() checks.
    QoUtIntervalListComplement(a, -10, 10, out, err);  // fewer old elements than pieces
    EXPECT_EQ(items(), (V{{-10, 0, CO}, {1, 2, O}, {3, 4, O}, {5, 10, OC}}));
    // Back from four elements to two: (0.5, 2.5] bridges [0, 1] and [2, 3] into [0, 3], and [4, 5]
    // stays alone.
    QoUtIntervalListUnion(a, b, out, err);
    EXPECT_EQ(items(), (V{{0, 3, C}, {4, 5, C}}));
    QoUtListDelete(out, err);
  }
}

// Each end flips: a closed element end leaves an open gap end and an open one a closed gap end. So
// [0, 1) and (1, 2] leave the single point [1, 1]. The span itself is closed, which is why (0, 1)
// and (2, 3) over 0 to 3 also leave the points 0 and 3. Elements that reach past the span are
// clipped to it.
TEST_F(IntervalTest, Complement) {
  struct Case {
    V list;
    double s, e;
    V want;
  } cases[] = {
      {{{2, 3, C}}, 0, 5, {{0, 2, CO}, {3, 5, OC}}},
      {{{2, 3, O}}, 0, 5, {{0, 2, C}, {3, 5, C}}},
      {{}, 0, 5, {{0, 5, C}}},
      {{{2, 3, C}}, 5, 0, {{0, 2, CO}, {3, 5, OC}}},  // span given backwards
      {{{0, 1, CO}, {1, 2, OC}}, 0, 2, {{1, 1, C}}},
      {{{0, 1, O}, {2, 3, O}}, 0, 3, {{0, 0, C}, {1, 2, C}, {3, 3, C}}},
      {{{0, 1, C}, {2, 3, C}}, 0, 3, {{1, 2, O}}},
      {{{0, 10, C}}, 2, 5, {}},
      {{{0, 1, C}, {4, 10, C}}, 0.5, 5, {{1, 4, O}}},
  };
  for (const Case& c : cases) {
    List l, out;
    for (const Iv& v : c.list) l.Add(v);
    QoErr err;
    QoUtIntervalListComplement(l, c.s, c.e, out, err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(out.Items(), c.want) << testing::PrintToString(c.list) << c.s << " " << c.e;
  }
  QoErr err;
  List out;
  // A null list is an error, whereas the empty list in the cases above yields the whole span.
  QoUtIntervalListComplement(nullptr, 0, 1, out, err);
  EXPECT_EQ(err, 3u);
  List l;
  QoUtIntervalListComplement(l, 0, 1, nullptr, err);
  EXPECT_EQ(err, 4u);
}

TEST_F(IntervalTest, SubtractAndXor) {
  QoErr err;
  List a{{0, 10, C}, {20, 30, C}}, b{{5, 25, C}}, empty, out;
  // Each element of a loses the part inside [5, 25]. Since 5 and 25 belong to b, the remainders
  // are open there: [0, 5) and (25, 30].
  QoUtIntervalListSubtract(a, b, out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(out.Items(), (V{{0, 5, CO}, {25, 30, OC}}));
  QoUtIntervalListSubtract(a, empty, out, err);
  EXPECT_EQ(out.Items(), (V{{0, 10, C}, {20, 30, C}}));
  QoUtIntervalListSubtract(empty, b, out, err);
  EXPECT_TRUE(out.Items().empty());
  QoUtIntervalListSubtract(nullptr, nullptr, out, err);
  EXPECT_EQ(err, 3u);

  // Times 10 and 20 are in both lists, so the middle piece is open at both ends: (10, 20).
  QoUtIntervalListXor(a, b, out, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(out.Items(), (V{{0, 5, CO}, {10, 20, O}, {25, 30, OC}}));
  QoUtIntervalListXor(empty, b, out, err);
  EXPECT_EQ(out.Items(), (V{{5, 25, C}}));
  QoUtIntervalListXor(empty, empty, out, err);
  EXPECT_TRUE(out.Items().empty());
  // All three arguments are the same list, so the result has to be worked out before the output is
  // changed.
  QoUtIntervalListXor(a, a, a, err);  // in place
  EXPECT_TRUE(a.Items().empty());
}

TEST_F(IntervalTest, MergeAndSpan) {
  QoErr err;
  List l{{0, 5, O}, {5, 6, O}, {3, 6, C}, {8, 9, CO}, {9, 10, OC}, {12, 13, C}}, out;
  // Merging is looser than the union: [8, 9) and (9, 10] become [8, 10] although neither holds 9,
  // where the union would keep them apart. The start of the first group stays open because (0, 5)
  // alone begins at 0.
  QoUtIntervalListMerge(l, out, err);
  EXPECT_EQ(err, 0u);
  // Touching elements join whatever their ends; the equal stop 6 belongs to [3, 6].
  EXPECT_EQ(out.Items(), (V{{0, 6, OC}, {8, 10, C}, {12, 13, C}}));
  QoUtIntervalListMerge(nullptr, out, err);
  EXPECT_EQ(err, 3u);
  QoUtIntervalListMerge(l, nullptr, err);
  EXPECT_EQ(err, 4u);
  EXPECT_EQ(Posts().size(), 2u);

  // The fields start with values that the call must overwrite, except extra. That marker is not a
  // real allocation, so the span call must neither free nor follow it, and it has to come back
  // unchanged.
  QoTUtInterval span{1, 1, 9, reinterpret_cast<void*>(0x1)};
  List s{{0, 5, O}, {0, 3, CO}, {6, 10, CO}};
  QoUtIntervalListSpan(s, &span, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(span.start, 0);
  EXPECT_EQ(span.stop, 10);
  EXPECT_EQ(span.kind, CO);  // 0 is in [0, 3); 10 is in no element
  EXPECT_EQ(span.extra, reinterpret_cast<void*>(0x1));
  List t{{0, 5, O}, {6, 10, OC}};
  QoUtIntervalListSpan(t, &span, err);
  EXPECT_EQ(span.kind, OC);
  List empty;
  // An empty list gives (0, 0), an open point that holds no time, so a caller can tell it from a
  // real instant at 0.
  QoUtIntervalListSpan(empty, &span, err);
  EXPECT_EQ(span.start, 0);
  EXPECT_EQ(span.stop, 0);
  EXPECT_EQ(span.kind, O);
  QoUtIntervalListSpan(nullptr, &span, err);
  EXPECT_EQ(err, 3u);
}

TEST_F(IntervalTest, CoverageLevels) {
  QoErr err;
  // The outer list holds interval lists, so its free function deletes each entry as a list.
  // Deleting levels at the end therefore releases the levels and their elements together.
  QoTList* levels =
      QoUtListCreate([](void* e, QoErr& er) { QoUtListDelete(static_cast<QoTList*>(e), er); },
                     QoUtListCmpPtr, QO_LIST_APPEND, err);
  List a{{0, 10, C}}, b{{5, 15, C}}, c{{8, 20, C}};
  // Level j collects the times covered by at least j + 1 of the added lists. After a and b the
  // levels are [0, 15] and [5, 10]; c then stretches them to [0, 20] and [5, 15]. The span [8,
  // 10], covered three times, would need a third level, which the limit of 2 rules out.
  for (QoTList* l : {a.get(), b.get(), c.get()}) QoUtIntervalLevelsAdd(l, levels, 2, err);
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(levels->count, 2);  // capped at two levels
  auto items = [&](int j) {
    V out;
    auto* l = static_cast<QoTList*>(levels->entries[j]);
    for (int32_t i = 0; i < l->count; ++i) {
      auto* e = static_cast<QoTUtInterval*>(l->entries[i]);
      out.push_back({e->start, e->stop, e->kind});
    }
    return out;
  };
  EXPECT_EQ(items(0), (V{{0, 20, C}}));
  EXPECT_EQ(items(1), (V{{5, 15, C}}));
  QoUtIntervalLevelsAdd(nullptr, levels, 2, err);
  EXPECT_EQ(err, 3u);
  QoUtListDelete(levels, err);
}

TEST_F(IntervalTest, OverlapsCopyShiftAndFree) {
  QoErr err;
  List l{{0, 10, CO}};
  // The probe begins at 10, which [0, 10) leaves out, so touching is not overlapping. Moving its
  // start to 9.5 gives the two a common stretch.
  QoTUtInterval probe{10, 20, C, nullptr};
  EXPECT_EQ(QoUtIntervalListOverlaps(&probe, l, err), 0);
  probe.start = 9.5;
  EXPECT_EQ(QoUtIntervalListOverlaps(&probe, l, err), 1);
  EXPECT_EQ(QoUtIntervalListOverlaps(nullptr, l, err), 0);
  EXPECT_EQ(err, 3u);

  // Two lists that own extras: a copy must not share the text, or it would be freed twice.
  List owner, other;
  QoTUtInterval* e = owner.Add({1, 2, OC});
  e->extra = QoMMemAlloc(8, 1, err);
  std::strcpy(static_cast<char*>(e->extra), "pass 1");
  QoTUtInterval* copy = QoUtIntervalCopy(e, err);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->start, 1);
  EXPECT_EQ(copy->stop, 2);
  EXPECT_EQ(copy->kind, OC);
  EXPECT_EQ(copy->extra, nullptr);
  // The copy came back as a separate allocation, so it is handed to a second list that frees it.
  QoUtListAddEntry(copy, other, err);
  EXPECT_EQ(QoUtIntervalCopy(nullptr, err), nullptr);
  EXPECT_EQ(err, 3u);

  // dst only borrows the text, which still belongs to e. The call takes over start and stop,
  // leaves the kind O although e is OC, and clears extra without freeing it; freeing it would make
  // the owner list release the block twice.
  QoTUtInterval dst{0, 0, O, e->extra};
  QoUtIntervalCopyTimes(e, &dst, err);
  EXPECT_EQ(dst.start, 1);
  EXPECT_EQ(dst.kind, O);
  EXPECT_EQ(dst.extra, nullptr);
  QoUtIntervalCopyTimes(e, nullptr, err);
  EXPECT_EQ(err, 4u);

  double offset = 100;
  // The shift reads its offset through a pointer carried in the word argument, so the variable
  // must live until the call returns. Both ends move by 100, from 1 and 2 to 101 and 102.
  QoUtListApply(owner, QoUtIntervalShift, reinterpret_cast<QoWord>(&offset), err);
  EXPECT_EQ(e->start, 101);
  EXPECT_EQ(e->stop, 102);

  // An extra that is an interval list goes with its element.
  auto* nested = QoMMemNew<QoTUtInterval>(err);
  *nested = {0, 1, C, QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err)};
  QoUtIntervalFreeWithList(nested, err);
  EXPECT_EQ(err, 0u);
}

TEST_F(IntervalTest, ASampleWindowGivesTheSameDoublesASliceAtATime) {
  struct Case {
    double s, e, step;
    int64_t slice;
  } cases[] = {
      {7.25, 86407.25, 0.1, 977},                        // a step that does not add up exactly
      {1000.5, 87400.5, 60, 7},                          // whole steps from a fractional start
      {-2.5, 3.3, 0.7, 1},                               // before zero, a sample at a time
      {0, 100, 7.3, 3},           {5, 5.0000001, 1, 2},  // one instant
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.s) + " " + std::to_string(c.step));
    QoErr err = 0;
    QoTUtInterval v{c.s, c.e, C, nullptr};
    std::vector<double> whole;
    ASSERT_TRUE(QoUtIntervalSampleTimesInto(&v, c.step, whole, err));
    // The window names the interval by its start, stop and step, and says which samples to hand
    // out: count of them from index first. Sampling that matches is cut down to that slice.
    QoTUtSampleWindow w;
    w.start = c.s;
    w.stop = c.e;
    w.step = c.step;
    w.count = c.slice;
    std::vector<double> sliced, part, other;
    int32_t calls = 0;
    // A slice shorter than count ends the loop. When the number of samples is a multiple of the
    // slice, one more pass is needed that returns nothing.
    for (w.first = 0;; w.first += c.slice) {
      QoUtIntervalSetSampleWindow(&w);
      // twice in a slice, as two providers of one report ask
      for (int k = 0; k < 2; ++k) {
        QoTUtInterval u{c.s, c.e, C, nullptr};
        ASSERT_TRUE(QoUtIntervalSampleTimesInto(&u, c.step, part, err));
        ++calls;
      }
      // another interval samples whole
      QoTUtInterval o{0, 10, C, nullptr};
      ASSERT_TRUE(QoUtIntervalSampleTimesInto(&o, 1, other, err));
      EXPECT_EQ(other.size(), 11u);
      // Takes the window off before it is moved on or goes out of scope, so that later sampling is
      // whole again.
      QoUtIntervalSetSampleWindow(nullptr);
      EXPECT_LE(static_cast<int64_t>(part.size()), c.slice);
      sliced.insert(sliced.end(), part.begin(), part.end());
      if (static_cast<int64_t>(part.size()) < c.slice) break;
    }
    EXPECT_EQ(w.used, calls);  // every sampling of the interval was cut, no other
    // Exact equality is wanted, not closeness. With a step such as 0.1, adding up from the start
    // of a slice would round differently from the whole run.
    EXPECT_EQ(sliced, whole);  // the very doubles
    // Two calls for each pass, with the final short or empty pass included: 10 samples in slices
    // of 5 would take 10 / 5 + 1 = 3 passes and 6 calls.
    EXPECT_EQ(calls, 2 * static_cast<int32_t>(whole.size() / static_cast<size_t>(c.slice) + 1));
  }
}

// The pieces of a report's time (an access's intervals within the asked period), each sampled
// by two providers in turn, a short one at its piece step: a slice of the window may end
// inside a piece, hold several, or leave a piece out, and its samples in order are those of
// every piece sampled whole.
TEST_F(IntervalTest, ASampleWindowOverPiecesGivesTheirSamplesASliceAtATime) {
  const double step = 10;
  const std::vector<QoTUtInterval> pieces = {
      {100.5, 400.25, C, nullptr},
      {500, 504, C, nullptr},  // no longer than the step: 2/3 of its length
      {600, 600, C, nullptr},  // one instant
      {700.75, 1500, C, nullptr},
  };
  std::vector<double> whole;
  int64_t total = 0;
  for (QoTUtInterval v : pieces) {
    QoErr err = 0;
    std::vector<double> part;
    // The piece step is the asked step for long pieces and a smaller one for those no longer than
    // it: 500 to 504 is sampled at 2/3 of 4, about 2.67. The windowed loop below must use the same
    // step to get the same times.
    ASSERT_TRUE(QoUtIntervalSampleTimesInto(&v, QoUtIntervalPieceStep(&v, step), part, err));
    whole.insert(whole.end(), part.begin(), part.end());
    total += static_cast<int64_t>(part.size());
  }
  ASSERT_GT(whole.size(), 100u);
  for (int64_t slice : {1, 7, 40, 1000}) {
    SCOPED_TRACE("slice " + std::to_string(slice));
    QoTUtSampleWindow w;
    // The window now spans all the pieces instead of matching one interval exactly, and first
    // counts through their samples laid end to end.
    w.start = 0;
    w.stop = 2000;
    w.step = step;
    w.count = slice;
    std::vector<double> sliced, part, other;
    int64_t slices = 0, passedBy = 0;
    for (w.first = 0; w.first < std::max<int64_t>(total, 1); w.first += slice, ++slices) {
      QoUtIntervalSetSampleWindow(&w);
      std::vector<double> got;
      for (QoTUtInterval v : pieces) {
        const double at = QoUtIntervalPieceStep(&v, step);
        // Asked before the piece is sampled, so a provider could skip the work; the answer has to
        // agree with whether samples then arrive.
        const bool holds = QoUtIntervalWindowHolds(&v, at);
        size_t before = got.size();
        for (int k = 0; k < 2; ++k) {
          QoErr err = 0;
          ASSERT_TRUE(QoUtIntervalSampleTimesInto(&v, at, part, err));
          // The second answer is asked for but not kept. Repeating a piece must not count it
          // twice, which the checks on Total() and the number of pieces below rely on.
          if (k == 0) got.insert(got.end(), part.begin(), part.end());
        }
        // a piece the window leaves out gives nothing, and is said to
        EXPECT_EQ(holds, got.size() > before);
        passedBy += !holds;
        // another step samples whole
        QoErr err = 0;
        ASSERT_TRUE(QoUtIntervalSampleTimesInto(&v, 1, other, err));
        // Step 1 gives the whole numbers within the piece plus any fractional end. For 100.5 to
        // 400.25 that is 299 + 1 whole numbers, 101 to 400, and both ends, 302 in all. A piece of
        // no length gives one sample.
        EXPECT_EQ(other.size(), v.stop > v.start ? static_cast<size_t>(v.stop - v.start) + 1 +
                                                       (v.start != std::floor(v.start)) +
                                                       (v.stop != std::floor(v.stop))
                                                 : 1u)
            << v.start;
      }
      QoUtIntervalSetSampleWindow(nullptr);
      EXPECT_LE(static_cast<int64_t>(got.size()), slice);
      EXPECT_EQ(w.Total(), total);  // every piece known from the first slice on
      sliced.insert(sliced.end(), got.begin(), got.end());
    }
    EXPECT_FALSE(w.grew);
    EXPECT_EQ(w.pieces.size(), pieces.size());
    EXPECT_EQ(sliced, whole);  // the very doubles, in order
    // Rounded up, so a partly filled last slice counts: 101 samples in slices of 40 take (101 +
    // 39) / 40 = 3.
    EXPECT_EQ(slices, (total + slice - 1) / slice);
    // Slices this small cannot reach all four pieces at once, so some must have been reported as
    // not held.
    if (slice < 40) {
      EXPECT_GT(passedBy, 0);
    }
  }
}

// The stop is sampled even when the step misses it: 0 to 1 by 0.4 gives 0, 0.4, 0.8 and then 1. A
// span of 0.0000005 counts as one instant and gives its start alone, even with a step of 0.
TEST_F(IntervalTest, Sampling) {
  struct Case {
    double s, e, step;
    std::vector<double> want;
  } cases[] = {
      {10.5, 12.5, 0.5, {10.5, 11, 11.5, 12, 12.5}},
      {0, 1, 0.4, {0, 0.4, 0.8, 1}},
      {0, 0.0000005, 0.1, {0}},
      {0, 0.0000005, 0, {0}},
      {-2.5, -1, 0.5, {-2.5, -2, -1.5, -1}},
      {100, 100.3, 1, {100, 100.3}},
  };
  for (const Case& c : cases) {
    QoTUtInterval v{c.s, c.e, C, nullptr};
    int32_t n = -1;
    QoErr err;
    double* t = QoUtIntervalSampleTimes(&v, c.step, &n, err);
    EXPECT_EQ(err, 0u);
    ASSERT_NE(t, nullptr);
    // The returned array belongs to the caller, so the times are copied out before QoMMemFree
    // releases it.
    std::vector<double> got(t, t + n);
    EXPECT_THAT(got, testing::Pointwise(testing::DoubleNear(1e-9), c.want)) << c.s;
    QoMMemFree(t, err);
    // the buffer form gives the very same times, whatever the buffer held before
    QoTUtInterval w{c.s, c.e, C, nullptr};
    // Seven old values, more than any case returns, so leftovers at the tail or appended results
    // would show in the comparison.
    std::vector<double> into{7, 8, 9, 10, 11, 12, 13};
    EXPECT_TRUE(QoUtIntervalSampleTimesInto(&w, c.step, into, err));
    EXPECT_EQ(into, got) << c.s;
  }
  QoErr err;
  QoTUtInterval v{0, 10, C, nullptr};
  int32_t n = -1;
  // Ten million samples are refused: no array, error 4, and a count of 0 in place of the -1 set
  // above. The buffer form refuses with the same code and returns false.
  EXPECT_EQ(QoUtIntervalSampleTimes(&v, 1e-6, &n, err), nullptr);
  EXPECT_EQ(err, 4u);
  EXPECT_EQ(n, 0);
  std::vector<double> into;
  EXPECT_FALSE(QoUtIntervalSampleTimesInto(&v, 1e-6, into, err));
  EXPECT_EQ(err, 4u);
  v.stop = 1e300;  // far too many samples: refused, not attempted
  EXPECT_EQ(QoUtIntervalSampleTimes(&v, 1, &n, err), nullptr);
  EXPECT_NE(err, 0u);

  // The elements are sampled one after another and the results joined, so the time 1 that both
  // hold appears twice.
  List l{{0, 1, C}, {1, 2, C}};
  double* t = QoUtIntervalListSampleTimes(l, 0.5, &n, err);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::vector<double>(t, t + n), (std::vector<double>{0, 0.5, 1, 1, 1.5, 2}));
  QoMMemFree(t, err);
  EXPECT_EQ(QoUtIntervalListSampleTimes(nullptr, 0.5, &n, err), nullptr);
  EXPECT_EQ(err, 3u);
}

// Brute force over a fine grid of times (and the ends themselves) against the set rules.
TEST_F(IntervalTest, RandomListsAgreeWithPointwiseSets) {
  // A fixed seed gives the same lists on each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  // Sorted lists whose elements share no time: touching ends are never both closed.
  auto randomList = [&](List& l) {
    V v;
    double t = 0;
    int n = rng() % 6;
    for (int i = 0; i < n; ++i) {
      double gap = rng() % 3;
      // With no gap the new element starts where the last one stops, so the last one gives up its
      // stop: [0, 2] becomes [0, 2) and (0, 2] becomes (0, 2). A point cannot lose its end and
      // still hold a time, so there the gap becomes 1.
      if (gap == 0 && !v.empty()) {
        Iv& prev = v.back();
        if (prev.s == prev.e)
          gap = 1;
        else
          prev.k = (prev.k == C || prev.k == CO) ? CO : O;
      }
      t += gap;
      double len = rng() % 3;
      // A point with an open end holds no time; keep points closed.
      v.push_back({t, t + len, len == 0 ? C : static_cast<int>(rng() % 4)});
      t += len;
    }
    for (const Iv& e : v) l.Add(e);
  };
  // Decides membership straight from the kinds without calling the library, so the expected
  // answers do not depend on the code being tested.
  auto in = [](const V& v, double t) {
    for (const Iv& e : v) {
      bool afterStart = (e.k == O || e.k == OC) ? e.s < t : e.s <= t;
      bool beforeStop = (e.k == O || e.k == CO) ? t < e.e : t <= e.e;
      if (afterStart && beforeStop) return true;
    }
    return false;
  };
  for (int round = 0; round < 1000; ++round) {
    List a, b, out;
    randomList(a);
    randomList(b);
    // Taken before any operation runs, so the rules are applied to the inputs as they were built.
    V va = a.Items(), vb = b.Items();
    QoErr err;
    struct Op {
      void (*fn)(const QoTList*, const QoTList*, QoTList*, QoErr&);
      bool (*rule)(bool, bool);
    } ops[] = {
        {QoUtIntervalListIntersect, [](bool x, bool y) { return x && y; }},
        {QoUtIntervalListUnion, [](bool x, bool y) { return x || y; }},
        {QoUtIntervalListSubtract, [](bool x, bool y) { return x && !y; }},
        {QoUtIntervalListXor, [](bool x, bool y) { return x != y; }},
    };
    for (const Op& op : ops) {
      op.fn(a, b, out, err);
      ASSERT_EQ(err, 0u);
      V got = out.Items();
      // The result must be in order and without overlap, but neighbours may touch, as [0, 1) and
      // (1, 2] do.
      for (size_t i = 1; i < got.size(); ++i) ASSERT_LE(got[i - 1].e, got[i].s);
      // The ends are whole numbers no greater than 20 (five elements, each adding at most 2 of gap
      // and 2 of length), so steps of 0.25 hit each end and the inside of each stretch, with room
      // on both sides. Such steps are exact in binary, so the comparison at an end is reliable.
      for (double t = -1; t <= 30; t += 0.25)
        ASSERT_EQ(in(got, t), op.rule(in(va, t), in(vb, t)))
            << "t=" << t << " a=" << testing::PrintToString(va)
            << " b=" << testing::PrintToString(vb) << " got=" << testing::PrintToString(got);
    }
  }
}

}  // namespace
