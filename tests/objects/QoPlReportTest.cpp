// Planet report data: the rows a request names, one result piece per interval, and the
// planets that coincide with the observing body.
#include <cmath>

#include "PlanetTestTree.h"
#include "reports/QoRpData.h"

namespace {

using pltest::kPlSlot;

class PlanetReportTest : public pltest::PlanetTree {
 protected:
  // A planet on a circle of 1 AU about the Sun, on the y axis at every sample.
  QoTPlanet* Circle(const char* name) {
    auto* pl = QoPlRec(Make(kPlSlot, name));
    QoErr err;
    const double r = 1.4959787e11;
    const double v = std::sqrt(QoAsCbGetGm(Body("Sun"), err) / r);
    auto* x = QoMMemNew<QoTPlExtEphem>(err);
    x->count = 2;
    x->times = static_cast<double*>(QoMMemAlloc(2, sizeof(double), err));
    x->positions = static_cast<double*>(QoMMemAlloc(6, sizeof(double), err));
    x->velocities = static_cast<double*>(QoMMemAlloc(6, sizeof(double), err));
    for (int i = 0; i < 2; ++i) {
      x->times[i] = -1e6 + 2e6 * i;
      x->positions[3 * i + 1] = r;
      x->velocities[3 * i] = -v;
    }
    pl->external = x;
    pl->source = QO_PL_SRC_EXTERNAL;
    return pl;
  }
  QoTRpDataAnswer* Ask(const char* name, const char* service, std::initializer_list<const char*> elems,
                       std::initializer_list<std::pair<double, double>> ivs) {
    QoErr err;
    Forget();
    names_ = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    for (const char* e : elems) QoUtListAddEntry(const_cast<char*>(e), names_, err);
    ivs_ = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, err);
    for (auto [a, b] : ivs) {
      auto* iv = QoMMemNew<QoTUtInterval>(err);
      iv->start = a, iv->stop = b;
      QoUtListAddEntry(iv, ivs_, err);
    }
    static double step = 60;
    QoTRpDataRequest req{1, ivs_, &step, "", names_, {}};
    return reinterpret_cast<QoTRpDataAnswer*>(
        Send(Path(kPlSlot, name), service, reinterpret_cast<QoWord>(&req), err));
  }
  void Forget() {
    QoErr e;
    if (names_) QoUtListDeleteShallow(names_, e);
    if (ivs_) QoUtListDelete(ivs_, e);
    names_ = ivs_ = nullptr;
  }
  void TearDown() override {
    Forget();
    PlanetTree::TearDown();
  }
  static QoTRpDataRow* Row(QoTRpDataAnswer* a, int piece, int row) {
    QoErr e;
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(piece, a->list, e));
    return static_cast<QoTRpDataRow*>(QoUtListGetNthEntry(row, static_cast<QoTList*>(iv->extra), e));
  }
  QoTList* names_ = nullptr;
  QoTList* ivs_ = nullptr;
};

// The planet lies on the y axis of the Sun: its x component is 0, its distance 1 AU, so it
// does not coincide with the Sun.
TEST_F(PlanetReportTest, OnlyAPlanetAtTheCentreCoincides) {
  Circle("p");
  QoTRpDataAnswer* a = Ask("p", "HelioClassicElem", {"Time", "Semi-major Axis"}, {{0, 120}, {600, 660}});
  ASSERT_NE(a, nullptr);
  QoErr e;
  ASSERT_EQ(QoUtListNumEntries(a->list, e), 2);
  QoTRpDataRow* t = Row(a, 1, 1);
  ASSERT_EQ(t->count, 3);
  EXPECT_EQ(static_cast<double*>(t->values)[2], 120.0);
  EXPECT_EQ(Row(a, 2, 1)->count, 2);
  EXPECT_NEAR(static_cast<double*>(Row(a, 1, 2)->values)[0], 1.4959787e11, 1e3);
  QoRpDataAnswerFree(a, 0, e);

  auto* centre = QoPlRec(Make(kPlSlot, "sun"));
  centre->source = QO_PL_SRC_ANALYTIC;
  centre->jplNumber = 10;
  EXPECT_EQ(Ask("sun", "HelioClassicElem", {"Time"}, {{0, 120}}), nullptr);
}

TEST_F(PlanetReportTest, RowsFollowTheRequest) {
  Circle("p");
  QoTRpDataAnswer* a = Ask("p", "HelioCartPos", {"z", "Time", "y"}, {{0, 60}});
  ASSERT_NE(a, nullptr);
  QoErr e;
  auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, a->list, e));
  ASSERT_EQ(QoUtListNumEntries(static_cast<QoTList*>(iv->extra), e), 3);
  EXPECT_STREQ(Row(a, 1, 1)->name, "z");
  EXPECT_STREQ(Row(a, 1, 2)->name, "Time");
  EXPECT_NEAR(static_cast<double*>(Row(a, 1, 3)->values)[1], 1.4959787e11, 1.0);
  QoRpDataAnswerFree(a, 0, e);
}

TEST_F(PlanetReportTest, DescribeListsTheBodysSystems) {
  Make(kPlSlot, "p");
  QoErr err;
  QoTRpDataRequest req{0, nullptr, nullptr, nullptr, nullptr, {}};
  auto* a = reinterpret_cast<QoTRpDataAnswer*>(
      Send(Path(kPlSlot, "p"), "CartVel", reinterpret_cast<QoWord>(&req), err));
  ASSERT_NE(a, nullptr);
  auto* groups = reinterpret_cast<QoTList*>(a->head);
  ASSERT_NE(groups, nullptr);
  EXPECT_GT(QoUtListNumEntries(groups, err), 0);
  ASSERT_EQ(QoUtListNumEntries(a->list, err), 4);
  auto* vx = static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(2, a->list, err));
  EXPECT_STREQ(vx->name, "x");
  EXPECT_STREQ(vx->title, "vx");
  EXPECT_EQ(vx->unitType, 4);
  QoRpDataAnswerFree(a, 1, err);
}

}  // namespace
