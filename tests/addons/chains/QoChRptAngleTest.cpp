// The angle-between reports over the strand Fac1 -> Sat1 -> Fac2 of the reference objects:
// the sampled series, the groups' sampling, the limit filters and the event rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// Fixes the row names for the angle services, so a test chooses just the periods and the group.
// Asking for "Strand Name" is what makes a successful answer arrive as one flat list of pieces,
// the layout that Read walks.
struct Req : chtest::Request {
  Req(const Ivs& periods, const char* group)
      : Request(periods, group, {"Time", "Angle", "Range 1", "Range 2", "Strand Name"}) {}
};

// Parallel columns: index i in t, a and r1 is the same sample. Angles are in radians.
struct Rows {
  std::vector<double> t, a, r1;
};
// Works on an answer whose list holds the pieces directly, so head must be 0 and piece must be
// below a->list->count. The values are copied out, which lets a test call Free(a) and go on using
// the result.
Rows Read(const QoTRpDataResult* a, int32_t piece) {
  Rows out;
  auto* rec = static_cast<const QoTUtInterval*>(a->list->entries[piece]);
  auto* rows = static_cast<const QoTList*>(rec->extra);
  for (int32_t i = 0; i < rows->count; ++i) {
    auto* r = static_cast<const QoTRpDataRow*>(rows->entries[i]);
    // Rows are found by name, so their order in the answer does not matter. A name without a
    // column here gives nullptr and is skipped; that matters for "Strand Name", whose values are
    // text pointers and must not be copied as doubles.
    std::vector<double>* into = std::string(r->name) == "Time"      ? &out.t
                                : std::string(r->name) == "Angle"   ? &out.a
                                : std::string(r->name) == "Range 1" ? &out.r1
                                                                    : nullptr;
    if (into)
      into->assign(static_cast<const double*>(r->values),
                   static_cast<const double*>(r->values) + r->count);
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
  // The request travels as the address of rq, so it has to outlive the call. The answer belongs to
  // the caller: a report goes to Free, while a description of the groups needs QoRpDataAnswerFree
  // with 1.
  QoTRpDataResult* Ask(const char* service, const QoTRpDataRequest* rq,
                       const char* rel = "Chain/fsf") {
    QoErr e = 0;
    return reinterpret_cast<QoTRpDataResult*>(
        ExecFirst(P(rel).c_str(), QO_LOCAL, service, reinterpret_cast<QoWord>(rq), e));
  }
  // Takes both kinds of answer, and null. With head 2 the list entries are plain message texts, so
  // they are released one by one, then the list, then the record itself. Other answers hold nested
  // records and go to the report library's own release function.
  static void Free(QoTRpDataResult* a) {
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
  // A request left all zero asks for a description instead of data. In that answer head is not a
  // small code but the address of the list of groups, which is why it is cast below.
  QoTRpDataRequest describe{};
  QoTRpDataResult* d = Ask("AngleBetween", &describe);
  ASSERT_NE(d, nullptr);
  auto* groups = reinterpret_cast<const QoTList*>(d->head);
  ASSERT_NE(groups, nullptr);
  ASSERT_EQ(groups->count, 2);
  EXPECT_STREQ(static_cast<const QoTRpDataGroup*>(groups->entries[0])->name,
               "Granularity Determined");
  EXPECT_STREQ(static_cast<const QoTRpDataGroup*>(groups->entries[1])->name,
               "Three Points Minimum");
  QoErr e = 0;
  // The second argument is 1 for a description and 0 for a data answer; Free passes 0, so it
  // cannot be used for d.
  QoRpDataAnswerFree(d, 1, e);

  const Iv& s = Strand()[0];
  Req r({{s.start, s.stop}}, "Granularity Determined");
  QoTRpDataResult* a = Ask("AngleBetween", &r.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 0);  // "Strand Name" asked: one list
  ASSERT_EQ(a->list->count, 1);
  const Rows rows = Read(a, 0);
  ASSERT_GE(rows.t.size(), 3u);
  EXPECT_NEAR(rows.t.front(), s.start, 1e-3);
  EXPECT_NEAR(rows.t.back(), s.stop, 1e-3);
  // the angle at the satellite between the two sites, from the same positions
  for (size_t i = 0; i < rows.t.size(); ++i) {
    // The first index of p follows the loop over the objects: p[0] is Fac1, p[1] is Sat1 and p[2]
    // is Fac2, all at the sample's own time tt.
    double tt = rows.t[i], p[3][3];
    int j = 0;
    for (const char* o : {"Facility/Fac1", "Satellite/Sat1", "Facility/Fac2"}) {
      auto* q = reinterpret_cast<const double*>(
          ExecFirst(P(o).c_str(), QO_UPLOCAL, "ECFPosition", reinterpret_cast<QoWord>(&tt), e));
      ASSERT_NE(q, nullptr);
      std::copy(q, q + 3, p[j++]);
    }
    double u[3], v[3];
    // Both vectors start at the satellite: u points to Fac1 and v to Fac2. The length of u is
    // therefore also the expected "Range 1".
    for (int k = 0; k < 3; ++k) u[k] = p[0][k] - p[1][k], v[k] = p[2][k] - p[1][k];
    const double cx = u[1] * v[2] - u[2] * v[1], cy = u[2] * v[0] - u[0] * v[2],
                 cz = u[0] * v[1] - u[1] * v[0];
    // The arctangent of the cross product's length over the dot product gives 0 to pi and keeps
    // its precision near both ends, where an arccosine loses it. For u = (1,0,0) and v = (0,1,0)
    // the length is 1 and the dot product 0, so the angle is pi/2.
    const double want =
        std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
    EXPECT_NEAR(rows.a[i], want, 1e-8) << i;
    EXPECT_NEAR(rows.r1[i], std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]), 1e-3);
  }
  Free(a);
  // a piece shorter than the step: three points with its group, only the ends without
  const double mid = 0.5 * (s.start + s.stop);
  // Both groups are asked for the same 20 seconds from the middle of the access, so the piece lies
  // inside it and a difference in the count can come only from the group.
  for (const auto& [group, count] :
       {std::pair{"Three Points Minimum", 3u}, std::pair{"Granularity Determined", 2u}}) {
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
  QoTRpDataResult* a = Ask("AngleBetween", &r.rq);
  const Rows all = Read(a, 0);
  Free(a);
  // lo and hi are iterators into all.a, so all has to stay unchanged until their last use further
  // down.
  const auto [lo, hi] = std::minmax_element(all.a.begin(), all.a.end());
  // Halfway between the smallest and largest angle, so some samples lie above the limit and some
  // below, and the cut must remove part of the series.
  const double limit = 0.5 * (*lo + *hi);
  QoTChain* c = Ch("Chain/fsf");
  // The limits are written through pointers in the chain, so both ON commands come before the
  // writes.
  for (const char* cmd : {"MAXANGLEBETWEENON", "MINANGLEBETWEENON"})
    ASSERT_EQ(Say(std::string(cmd) + " */Chain/fsf\n"), "ACK");
  // the maximum alone
  *c->maxAngle = limit;
  *c->minAngle = 0;
  a = Ask("AngleBetween", &r.rq);
  Rows cut = Read(a, 0);
  Free(a);
  int atLimit = 0;
  for (double v : cut.a) {
    EXPECT_LE(v, limit + 1e-12);
    // Exact equality is intended: a point put in where the series crosses carries the limit
    // itself, while an ordinary sample would hardly ever hit it to the last bit.
    atLimit += v == limit ? 1 : 0;
  }
  EXPECT_GE(atLimit, 1);
  // Points may be added at crossings while samples above the limit go, so the cut series may be
  // longer than the full one by one point at most.
  EXPECT_LT(cut.t.size(), all.t.size() + 2);
  EXPECT_TRUE(std::is_sorted(cut.t.begin(), cut.t.end()));
  // both: the maximum first, then the minimum on what is left
  const double low = *lo + 0.25 * (*hi - *lo);
  *c->minAngle = low;
  // The minimum sits a quarter of the way up and the maximum halfway, so a band remains between
  // them. With angles from 1.0 to 2.0 the limit is 1.5 and low is 1.25, which keeps 1.25 to 1.5.
  a = Ask("AngleBetween", &r.rq);
  cut = Read(a, 0);
  Free(a);
  for (double v : cut.a) {
    EXPECT_LE(v, limit + 1e-12);
    EXPECT_GE(v, low - 1e-12);
  }
}

TEST_F(ChainAngleReports, EventsAndMessages) {
  // These ten seconds hold no access of the strand, as the last check of this test shows with the
  // same request. The event service answers all the same.
  Req r({{0, 10}}, "AOS");
  QoTRpDataResult* a = Ask("EventAngleBetween", &r.rq);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->head, 0);
  // every interval of the strand, also outside the period asked
  const Rows rows = Read(a, 0);
  ASSERT_EQ(rows.t.size(), Strand().size());
  for (size_t i = 0; i < rows.t.size(); ++i) EXPECT_NEAR(rows.t[i], Strand()[i].start, 1e-3);
  Free(a);
  // Two members give no satellite between two sites, so neither service has an angle to work out.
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
  // Same empty period as above, but the sampled service does respect it and answers with a message
  // instead of an empty list.
  a = Ask("AngleBetween", &r.rq);
  ASSERT_EQ(a->head, 2);
  EXPECT_STREQ(static_cast<const char*>(a->list->entries[0]), "No Access Found");
  Free(a);
}

}  // namespace

namespace {

// tools/make_chain_reference.py's angles, limit crossings and end AER.
struct AngleRef {
  // Time in epoch seconds first, angle in radians second, running through the intervals one after
  // another without a mark between them.
  std::vector<std::pair<double, double>> series;
  double limit = 0;
  std::vector<double> cross;
  struct Aer {
    // The last three are rates per second of azimuth, elevation and range, used to move a value to
    // a slightly different time.
    double t, az, el, range, daz, del, drange;
  };
  // Starts and stops alternate: access i has its start at 2 * i and its stop at 2 * i + 1.
  std::vector<Aer> aer;
};
// Read once, at the first call, and shared by the tests after that. If the file cannot be opened
// the result is simply empty, so each test checks that its list has entries before comparing.
const AngleRef& ARef() {
  static const AngleRef r = [] {
    AngleRef out;
    std::FILE* f = std::fopen(
        (std::string(PYX_TEST_DATA_DIR) + "/chains/chain_angle_reference.txt").c_str(), "r");
    char line[512];
    while (f && std::fgets(line, sizeof line, f)) {
      // sscanf returns how many numbers it converted, and a different leading word gives 0, so the
      // tags can be tried in turn. A line that matches none of them is passed over.
      double a[7];
      if (std::sscanf(line, "ANGLE %lf %lf", &a[0], &a[1]) == 2)
        out.series.emplace_back(a[0], a[1]);
      else if (std::sscanf(line, "LIMIT %lf", &a[0]) == 1)
        out.limit = a[0];
      else if (std::sscanf(line, "CROSS %lf", &a[0]) == 1)
        out.cross.push_back(a[0]);
      else if (std::sscanf(line, "AER %lf %lf %lf %lf %lf %lf %lf", &a[0], &a[1], &a[2], &a[3],
                           &a[4], &a[5], &a[6]) == 7)
        out.aer.push_back({a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
    }
    if (f) std::fclose(f);
    return out;
  }();
  return r;
}

// The complete intervals from the whole second after the start plus one to the whole second
// before the stop less one: where the script's samples begin and end.
Ivs Inner(const Ivs& complete) {
  Ivs out;
  // An interval from 100.3 to 200.7 becomes 102 to 199.
  for (const Iv& s : complete) out.push_back({std::ceil(s.start) + 1.0, std::floor(s.stop) - 1.0});
  return out;
}

TEST_F(ChainAngleReports, TheSeriesAndItsLimitCrossingsAgainstTheScript) {
  ASSERT_FALSE(ARef().series.empty());
  Req r(Inner(Strand()), "Granularity Determined");
  QoTRpDataResult* a = Ask("AngleBetween", &r.rq);
  ASSERT_NE(a, nullptr);
  std::vector<double> t, v;
  // The reference is one flat series, so the pieces are joined in order before comparing by index.
  for (int32_t p = 0; p < a->list->count; ++p) {
    const Rows rows = Read(a, p);
    t.insert(t.end(), rows.t.begin(), rows.t.end());
    v.insert(v.end(), rows.a.begin(), rows.a.end());
  }
  Free(a);
  ASSERT_EQ(t.size(), ARef().series.size());
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_NEAR(t[i], ARef().series[i].first, 1e-6) << i;
    EXPECT_NEAR(v[i], ARef().series[i].second, 1e-8) << i;
  }
  // the maximum: each crossing ends or resumes the table at a point exactly at the limit
  ASSERT_EQ(Say("MAXANGLEBETWEENON */Chain/fsf\n"), "ACK");
  QoTChain* c = Ch("Chain/fsf");
  ASSERT_NE(c->maxAngle, nullptr);
  *c->maxAngle = ARef().limit;
  a = Ask("AngleBetween", &r.rq);
  ASSERT_NE(a, nullptr);
  std::vector<double> at;
  for (int32_t p = 0; p < a->list->count; ++p) {
    const Rows rows = Read(a, p);
    // Points exactly at the limit are the crossings, and their times are collected over the pieces
    // in order, to be matched one to one with the script's list.
    for (size_t i = 0; i < rows.t.size(); ++i) {
      EXPECT_LE(rows.a[i], ARef().limit + 1e-12);
      if (rows.a[i] == ARef().limit) at.push_back(rows.t[i]);
    }
  }
  Free(a);
  ASSERT_EQ(at.size(), ARef().cross.size());
  for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], ARef().cross[i], 0.005) << i;
}

TEST_F(ChainAngleReports, TimeOrderedAccessAerAtTheEndsAgainstTheScript) {
  Make("Chain", "fs", {"Facility/Fac1", "Satellite/Sat1"});
  ASSERT_FALSE(ARef().aer.empty());
  Req r({{0, 86400}}, nullptr);
  QoErr e = 0;
  // Req has already filled in the names for the angle services, so they are cleared first. The new
  // names are string literals, which stay valid for as long as the list refers to them.
  QoUtListClear(r.elements, e);
  for (const char* n : {"Start Time", "Start Azimuth", "Start Elevation", "Start Range",
                        "Stop Time", "Stop Azimuth", "Stop Elevation", "Stop Range"})
    QoUtListAddEntry(const_cast<char*>(n), r.elements, e);
  QoTRpDataResult* a = Ask("TimeOrdAcc", &r.rq, "Chain/fs");
  ASSERT_NE(a, nullptr);
  ASSERT_GE(a->list->count, 1);
  auto* rec = static_cast<const QoTUtInterval*>(a->list->entries[0]);
  // Looks a row up by name in the first piece and returns its values, or null when the answer has
  // no such row.
  auto row = [&](const char* n) -> const double* {
    auto* rows = static_cast<const QoTList*>(rec->extra);
    for (int32_t i = 0; i < rows->count; ++i)
      if (std::string(static_cast<const QoTRpDataRow*>(rows->entries[i])->name) == n)
        return static_cast<const double*>(
            static_cast<const QoTRpDataRow*>(rows->entries[i])->values);
    return nullptr;
  };
  // The number of accesses is taken from the first row; the other rows are then read with the same
  // index.
  const int32_t n =
      static_cast<const QoTRpDataRow*>(static_cast<const QoTList*>(rec->extra)->entries[0])->count;
  ASSERT_EQ(size_t(2 * n), ARef().aer.size());
  for (int32_t i = 0; i < n; ++i)
    for (int end = 0; end < 2; ++end) {
      // For the second access (i = 1) the start is entry 2 and the stop entry 3.
      const auto& ref = ARef().aer[size_t(2 * i + end)];
      const char* pre = end ? "Stop " : "Start ";
      const double t = row((std::string(pre) + "Time").c_str())[i];
      // the script's values carried over the sub-millisecond difference of the edge times
      const double dt = t - ref.t;
      // The linear step below holds only for a tiny dt, so a larger time difference ends the test
      // here instead of showing up as a wrong angle.
      ASSERT_LT(std::fabs(dt), 1e-3);
      EXPECT_NEAR(row((std::string(pre) + "Azimuth").c_str())[i], ref.az + ref.daz * dt, 1e-6) << i;
      EXPECT_NEAR(row((std::string(pre) + "Elevation").c_str())[i], ref.el + ref.del * dt, 1e-6)
          << i;
      // the satellite flies the script's states of every 60 s, interpolated: a few mm of range
      EXPECT_NEAR(row((std::string(pre) + "Range").c_str())[i], ref.range + ref.drange * dt, 3e-3)
          << i;
    }
  Free(a);
}

}  // namespace
