// The angle-between reports over the strand Fac1 -> Sat1 -> Fac2 of the reference objects:
// the sampled series, the groups' sampling, the limit filters and the event rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ChainWorld.h"
#include "addons/chains/QoChain.h"
#include "core/QoMMem.h"
#include "reports/QoRpData.h"
#include "time/QoUtInterval.h"

namespace {

using chtest::Iv;
using chtest::Ivs;

struct Req {
  QoTRpDataRequest rq{};
  QoTList* intervals = nullptr;
  QoTList* elements = nullptr;
  double step = 60;
  Req(const Ivs& periods, const char* group) {
    QoErr e = 0;
    intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
    for (const auto& p : periods) {
      auto* iv = QoMMemNew<QoTUtInterval>(e);
      iv->start = p.start;
      iv->stop = p.stop;
      QoUtListAddEntry(iv, intervals, e);
    }
    elements = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* n : {"Time", "Angle", "Range 1", "Range 2", "Strand Name"}) QoUtListAddEntry(const_cast<char*>(n), elements, e);
    rq = {1, intervals, &step, group, elements, {}};
  }
  ~Req() {
    QoErr e = 0;
    QoUtListDelete(intervals, e);
    QoUtListDelete(elements, e);
  }
};

struct Rows {
  std::vector<double> t, a, r1;
};
Rows Read(const QoTRpDataAnswer* a, int32_t piece) {
  Rows out;
  auto* rec = static_cast<const QoTUtInterval*>(a->list->entries[piece]);
  auto* rows = static_cast<const QoTList*>(rec->extra);
  for (int32_t i = 0; i < rows->count; ++i) {
    auto* r = static_cast<const QoTRpDataRow*>(rows->entries[i]);
    std::vector<double>* into = std::string(r->name) == "Time" ? &out.t : std::string(r->name) == "Angle" ? &out.a
                              : std::string(r->name) == "Range 1" ? &out.r1 : nullptr;
    if (into) into->assign(static_cast<const double*>(r->values), static_cast<const double*>(r->values) + r->count);
  }
  return out;
}

class ChainAngleReports : public chtest::World {
 protected:
  void SetUp() override {
    World::SetUp();
    Objects();
    Make("Chain", "fsf", {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"});
  }
  QoTRpDataAnswer* Ask(const char* service, const QoTRpDataRequest* rq, const char* rel = "Chain/fsf") {
    QoErr e = 0;
    return reinterpret_cast<QoTRpDataAnswer*>(
        ExecFirst(P(rel).c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(rq), e));
  }
  static void Free(QoTRpDataAnswer* a) {
    QoErr e = 0;
    if (a && a->head == 2) {
      for (int32_t i = 0; i < a->list->count; ++i) QoMMemFree(a->list->entries[i], e);
      QoUtListDeleteShallow(a->list, e);
      QoMMemFree(a, e);
    } else if (a) {
      QoRpDataAnswerFree(a, 0, e);
    }
  }
  const Ivs& Strand() { return chtest::Ref().chains.at("FacSatFac").complete; }
};

TEST_F(ChainAngleReports, SeriesAndTheGroupsSampling) {
  QoTRpDataRequest describe{};
  QoTRpDataAnswer* d = Ask("AngleBetween", &describe);
  ASSERT_NE(d, nullptr);
  auto* groups = reinterpret_cast<const QoTList*>(d->head);
  ASSERT_NE(groups, nullptr);
  ASSERT_EQ(groups->count, 2);
  EXPECT_STREQ(static_cast<const QoTRpDataGroup*>(groups->entries[0])->name, "Granularity Determined");
  EXPECT_STREQ(static_cast<const QoTRpDataGroup*>(groups->entries[1])->name, "Three Points Minimum");
  QoErr e = 0;
  QoRpDataAnswerFree(d, 1, e);

  const Iv& s = Strand()[0];
  Req r({{s.start, s.stop}}, "Granularity Determined");
  QoTRpDataAnswer* a = Ask("AngleBetween", &r.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 0);  // "Strand Name" asked: one list
  ASSERT_EQ(a->list->count, 1);
  const Rows rows = Read(a, 0);
  ASSERT_GE(rows.t.size(), 3u);
  EXPECT_NEAR(rows.t.front(), s.start, 1e-3);
  EXPECT_NEAR(rows.t.back(), s.stop, 1e-3);
  // the angle at the satellite between the two sites, from the same positions
  for (size_t i = 0; i < rows.t.size(); ++i) {
    double tt = rows.t[i], p[3][3];
    int j = 0;
    for (const char* o : {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"}) {
      auto* q = reinterpret_cast<const double*>(ExecFirst(P(o).c_str(), QO_UPLOCAL, "ECFPosition", reinterpret_cast<QoWord>(&tt), e));
      ASSERT_NE(q, nullptr);
      std::copy(q, q + 3, p[j++]);
    }
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) u[k] = p[0][k] - p[1][k], v[k] = p[2][k] - p[1][k];
    const double cx = u[1] * v[2] - u[2] * v[1], cy = u[2] * v[0] - u[0] * v[2], cz = u[0] * v[1] - u[1] * v[0];
    const double want = std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
    EXPECT_NEAR(rows.a[i], want, 1e-8) << i;
    EXPECT_NEAR(rows.r1[i], std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]), 1e-3);
  }
  Free(a);
  // a piece shorter than the step: three points with its group, only the ends without
  const double mid = 0.5 * (s.start + s.stop);
  for (const auto& [group, count] : {std::pair{"Three Points Minimum", 3u}, std::pair{"Granularity Determined", 2u}}) {
    Req shortReq({{mid, mid + 20}}, group);
    a = Ask("AngleBetween", &shortReq.rq);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Read(a, 0).t.size(), count) << group;
    Free(a);
  }
}

TEST_F(ChainAngleReports, LimitsCutTheSeriesAtThem) {
  const Iv& s = Strand()[0];
  Req r({{s.start, s.stop}}, "Granularity Determined");
  QoTRpDataAnswer* a = Ask("AngleBetween", &r.rq);
  const Rows all = Read(a, 0);
  Free(a);
  const auto [lo, hi] = std::minmax_element(all.a.begin(), all.a.end());
  const double limit = 0.5 * (*lo + *hi);
  QoTChain* c = Ch("Chain/fsf");
  for (const char* cmd : {"MAXANGLEBETWEENON", "MINANGLEBETWEENON"}) ASSERT_EQ(Say(std::string(cmd) + " */Chain/fsf\n"), "ACK");
  // the maximum alone
  *c->maxAngle = limit;
  *c->minAngle = 0;
  a = Ask("AngleBetween", &r.rq);
  Rows cut = Read(a, 0);
  Free(a);
  int atLimit = 0;
  for (double v : cut.a) {
    EXPECT_LE(v, limit + 1e-12);
    atLimit += v == limit ? 1 : 0;
  }
  EXPECT_GE(atLimit, 1);
  EXPECT_LT(cut.t.size(), all.t.size() + 2);
  EXPECT_TRUE(std::is_sorted(cut.t.begin(), cut.t.end()));
  // both: the maximum first, then the minimum on what is left
  const double low = *lo + 0.25 * (*hi - *lo);
  *c->minAngle = low;
  a = Ask("AngleBetween", &r.rq);
  cut = Read(a, 0);
  Free(a);
  for (double v : cut.a) {
    EXPECT_LE(v, limit + 1e-12);
    EXPECT_GE(v, low - 1e-12);
  }
}

TEST_F(ChainAngleReports, EventsAndMessages) {
  Req r({{0, 10}}, "AOS");
  QoTRpDataAnswer* a = Ask("EventAngleBetween", &r.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 0);
  // every interval of the strand, also outside the period asked
  const Rows rows = Read(a, 0);
  ASSERT_EQ(rows.t.size(), Strand().size());
  for (size_t i = 0; i < rows.t.size(); ++i) EXPECT_NEAR(rows.t[i], Strand()[i].start, 1e-3);
  Free(a);
  Make("Chain", "two", {"Facility/Fac1", "Satellite/Sat1"});
  Req day({{0, 86400}}, "Granularity Determined");
  for (const char* s : {"AngleBetween", "EventAngleBetween"}) {
    a = Ask(s, &day.rq, "Chain/two");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->head, 2);
    EXPECT_STREQ(static_cast<const char*>(a->list->entries[0]),
                 "There must be 3 object strands in the chain to make these calculations");
    Free(a);
  }
  a = Ask("AngleBetween", &r.rq);
  ASSERT_EQ(a->head, 2);
  EXPECT_STREQ(static_cast<const char*>(a->list->entries[0]), "No Access Found");
  Free(a);
}

}  // namespace
