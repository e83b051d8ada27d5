// The coverage report providers on grids whose accesses the tests lay down: the descriptions,
// rows in the request's order, pieces and samples, passes, assets, the duration distributions
// and the definition texts; and against the numpy reference of
// tools/make_coverage_report_reference.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CoverageWorld.h"
#include "ReportRequest.h"
#include "addons/coverage/fom/QoFom.h"

namespace {

using namespace cvtest;

// Fixture that builds one latitude band with a 600 s interval and then overwrites the accesses in
// its grid by hand, so each expected number can be worked out from the lists a test lays. Points
// are addressed by their index in pts, regions through Region(), and times as offsets from s.
class CvRpt : public CoverageWorld {
 protected:
  std::string path = kCovSlot + "/cov";
  QoTCvDefinition* d = nullptr;
  // Borrowed from the grid, region after region in the order of d->grid.regions. Lay() pairs its
  // lists with points by this index. Once the grid is freed the pointers dangle, so a test that
  // calls QoCvFreeGrid must not touch pts or call Lay() afterwards.
  std::vector<QoTCvPoint*> pts;
  double s = 0;
  void SetUp() override {
    CoverageWorld::SetUp();
    d = MakeBand("cov", -10, 10, 6, 600);
    ASSERT_NE(d, nullptr);
    s = d->interval->start;
    for (int32_t i = 0; i < d->grid.regions->count; ++i)
      for (QoTCvPoint* p : Points(Region(i))) pts.push_back(p);
    // The tests index up to the first ten points and also need others that stay without accesses,
    // so a smaller grid would break their assumptions.
    ASSERT_GT(pts.size(), 20u);
    // Starts each test from a known state: no point has an access, all are active and the grid
    // counts as computed.
    Lay({});
  }
  QoTCvRegion* Region(int32_t i) { return static_cast<QoTCvRegion*>(d->grid.regions->entries[i]); }
  // Gives point k the accesses of perPoint[k] ({start, stop} from the interval's start, the
  // asset's object); the others none. With onlyThese the others leave the grid.
  struct Access {
    double a, b;
    QoWord asset;
  };
  // Replaces the lists instead of adding to them, so a test may call this repeatedly and each call
  // describes the whole grid. Lists beyond pts.size() are ignored, and an empty inner list means
  // the same as a missing one: no access.
  void Lay(const std::vector<std::vector<Access>>& perPoint, bool onlyThese = false) {
    QoErr e = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      QoTCvPoint* p = pts[i];
      // The old list is deleted before its pointer is overwritten, otherwise it would leak; the
      // fresh empty list keeps the point valid even when nothing is added to it.
      QoUtListDelete(p->accesses, e);
      p->accesses = QoCvNewAccessList(e);
      if (i < perPoint.size())
        for (const Access& x : perPoint[i])
          QoCvAddAccess(&p->accesses, s + x.a, s + x.b, x.asset, e);
      // The flag is written in both branches, so points switched off by an earlier call with
      // onlyThese come back in the next call without it. An inactive point matters most for gaps:
      // an active one without accesses counts as one gap of the full interval.
      if (onlyThese && i >= perPoint.size())
        p->flags &= ~static_cast<uint32_t>(QO_CV_ACTIVE);
      else
        p->flags |= QO_CV_ACTIVE;
    }
    // a region is walked when it holds an access
    for (int32_t r = 0; r < d->grid.regions->count; ++r) {
      QoTCvRegion* reg = Region(r);
      QoUtListDelete(reg->accesses, e);
      reg->accesses = QoCvNewAccessList(e);
      bool seen = false;
      for (QoTCvPoint* p : Points(reg)) seen = seen || QoCvPointAccesses(p)->count > 0;
      // The region's access spans the whole interval and names Sat1 whatever its points hold. It
      // just marks the region as worth walking; a report of passes that took it at face value
      // would show one pass of 600 s, which is what the test of passes would catch.
      if (seen) QoCvAddAccess(&reg->accesses, s, d->interval->stop, Data(kSat1), e);
    }
    // Marks the built grid as computed at its present level, so the providers answer from the laid
    // lists. With computedLevel at 0 they refuse, as the end of the percent coverage test shows.
    d->grid.computedLevel = d->grid.builtLevel;
  }
};

TEST_F(CvRpt, DescriptionsInTableOrderAlsoWithoutAGrid) {
  const struct {
    const char* service;
    std::vector<std::string> names;
  } cases[] = {
      {"PercentCov",
       {"Time", "Percent Coverage", "Area Coverage", "Percent Accum Coverage",
        "Accum Area Coverage"}},
      {"RegionCov",
       {"Time", "Percent Coverage", "Area Coverage", "Percent Accum Coverage",
        "Accum Area Coverage"}},
      {"RegionByPass",
       {"Access Number", "Access Start", "Access End", "Duration", "Asset Name", "Asset Full Name",
        "Percent Coverage", "Area Coverage", "Percent Accum Coverage", "Accum Area Coverage"}},
      {"PointCov",
       {"Access Number", "Access Start", "Access End", "Duration", "Asset Name",
        "Asset Full Name"}},
      {"CoverageByAsset",
       {"Asset Name", "Minimum % Coverage", "Maximum % Coverage", "Average % Coverage",
        "Accumulated % Coverage"}},
      {"CoverageGaps", {"Duration", "Percent Under", "Percent Over"}},
      {"Accesses", {"Duration", "Percent Under", "Percent Over"}},
      {"GenInfo", {"Coverage Properties"}},
  };
  QoErr e = 0;
  // Descriptions have to come from the service's table alone, so the grid is thrown away first.
  // Nothing below may use pts.
  QoCvFreeGrid(path.c_str(), d, e);
  ASSERT_EQ(d->grid.regions, nullptr);
  for (const auto& c : cases) {
    Request r({});
    // The last argument asks for the description instead of data, which is why an empty request is
    // enough here.
    Answer a(path, c.service, r, true);
    ASSERT_TRUE(a) << c.service;
    EXPECT_EQ(a.Names(), c.names) << c.service;
    Request data({"Time"}, {{s, s + 60}});
    // Without a grid the data services must refuse. GenInfo is left out because its text describes
    // the definition and this test makes no claim about it.
    if (std::string(c.service) != "GenInfo") {
      EXPECT_FALSE(Answer(path, c.service, data)) << c.service;
    }
  }
  Request r({});
  Answer pass(path, "RegionByPass", r, true);
  EXPECT_EQ(pass.Elem("Access Start")->last, 48);
  EXPECT_EQ(pass.Elem("Access End")->last, 80);
  EXPECT_STREQ(pass.Elem("Access Number")->title, "Access");
  EXPECT_EQ(pass.Elem("Duration")->statistics, 15u);
  Answer point(path, "PointCov", r, true);
  EXPECT_EQ(point.Elem("Access Number")->statistics, 32u);
  Answer pct(path, "PercentCov", r, true);
  EXPECT_STREQ(pct.Elem("Percent Coverage")->title, "% Coverage");
  EXPECT_EQ(pct.Elem("Area Coverage")->unitType, 12);
  EXPECT_EQ(pct.Elem("Time")->independent, 1);
}

TEST_F(CvRpt, PercentCoverageRowsPiecesAndSamples) {
  // Point 0 is seen during [0, 100] and point 1 during [50, 300], so the samples at 0, 60 and 120
  // s see the first, both, and the second.
  Lay({{{0, 100, Data(kSat1)}}, {{50, 300, Data(kSat1)}}});
  const double a0 = pts[0]->area, a1 = pts[1]->area, total = d->grid.totalArea;
  ASSERT_GT(total, 0);
  // rows in the request's order, an unknown name as zeros; a request interval outside the
  // interval adds no piece
  Request r({"Percent Coverage", "Bogus", "Time"},
            {{s + 3600, s + 7200}, {s, s + 120}, {s + 110, s + 110 + 1e-7}});
  Answer a(path, "PercentCov", r);
  ASSERT_TRUE(a);
  // Of the three request intervals, the one from 3600 s lies past the 600 s interval and is
  // dropped; the other two each give a piece, so the pieces are numbered without a hole.
  ASSERT_EQ(a.Pieces()->count, 2);
  EXPECT_EQ(a.RowNames(), (std::vector<std::string>{"Percent Coverage", "Bogus", "Time"}));
  EXPECT_EQ(a.Values("Time"), (std::vector<double>{s, s + 60, s + 120}));
  const std::vector<double> pct = a.Values("Percent Coverage");
  ASSERT_EQ(pct.size(), 3u);
  EXPECT_DOUBLE_EQ(pct[0], 100 * a0 / total);
  EXPECT_DOUBLE_EQ(pct[1], 100 * (a0 + a1) / total);
  EXPECT_DOUBLE_EQ(pct[2], 100 * a1 / total);
  // The unknown element still gets a row as long as the others, one zero for each of the three
  // samples, so the columns stay aligned.
  EXPECT_EQ(a.Values("Bogus"), std::vector<double>(3, 0.0));
  EXPECT_EQ(a.Values("Time", 1), std::vector<double>{s + 110});  // shorter than 1e-6 s: its start
  // the accumulated area keeps a point once seen
  Request acc({"Accum Area Coverage", "Area Coverage"}, {{s, s + 240}});
  Answer b(path, "PercentCov", acc);
  // Samples at 0, 60, 120, 180 and 240 s. Point 0 is lost after 100 s but stays in the accumulated
  // area, while the instantaneous area below falls back to a1 from 120 s on.
  EXPECT_EQ(b.Values("Accum Area Coverage"),
            (std::vector<double>{a0, a0 + a1, a0 + a1, a0 + a1, a0 + a1}));
  EXPECT_EQ(b.Values("Area Coverage"), (std::vector<double>{a0, a0 + a1, a1, a1, a1}));
  // samples on the edges of overlapping accesses, a gap between them, an access of no length
  // on a sample and a point first seen late: each sample counts a point once
  Lay({{{0, 60, Data(kSat1)},
        {30, 180, Data(kCbers)},
        {40, 50, Data(kSat1)},
        {300, 360, Data(kSat1)}},
       {{120, 120, Data(kSat1)}},
       {{250, 290, Data(kCbers)}}});
  const double a2 = pts[2]->area;
  Request edges({"Area Coverage", "Accum Area Coverage"}, {{s, s + 360}});
  Answer ed(path, "PercentCov", edges);
  ASSERT_TRUE(ed);
  // Both ends of an access count: point 0 is covered at 60 and at 180, point 1 at 120 through its
  // access of no length. At 60 two accesses of point 0 hold, yet its area is added once. At 240
  // nothing holds, hence the 0.
  EXPECT_EQ(ed.Values("Area Coverage"), (std::vector<double>{a0, a0, a0 + a1, a0, 0, a0, a0}));
  // Point 2 is seen from 250 to 290, between two samples, so it never shows in the instantaneous
  // area. The accumulated area still takes it up at 300, because there the test is whether an
  // access has started by then, not whether a sample fell inside it.
  EXPECT_EQ(ed.Values("Accum Area Coverage"),
            (std::vector<double>{a0, a0, a0 + a1, a0 + a1, a0 + a1, a0 + a1 + a2, a0 + a1 + a2}));
  // nothing inside the coverage interval; a grid of no area
  Request outside({"Time"}, {{s - 100, s - 50}});
  EXPECT_FALSE(Answer(path, "PercentCov", outside));
  // With a total area of 0 the percentages must come out as 0; a plain division would give
  // infinity or NaN. The report itself is still delivered.
  d->grid.totalArea = 0;
  Request zero({"Percent Coverage", "Percent Accum Coverage"}, {{s, s + 60}});
  Answer z(path, "PercentCov", zero);
  EXPECT_EQ(z.Values("Percent Coverage"), std::vector<double>(2, 0.0));
  EXPECT_EQ(z.Values("Percent Accum Coverage"), std::vector<double>(2, 0.0));
  // The same request succeeded at the top of this test, so the refusal here is due to the computed
  // level alone.
  d->grid.computedLevel = 0;
  EXPECT_FALSE(Answer(path, "PercentCov", r));
}

TEST_F(CvRpt, PercentCoverageOfAFineGridIsTheSameOnOneThreadAndOnFour) {
  QoTCvDefinition* fine = MakeBand("fine", -60, 60, 1, 86400);
  ASSERT_NE(fine, nullptr);
  const double t0 = fine->interval->start;
  QoErr e = 0;
  std::vector<QoTCvPoint*> all;
  for (int32_t r = 0; r < fine->grid.regions->count; ++r) {
    auto* reg = static_cast<QoTCvRegion*>(fine->grid.regions->entries[r]);
    QoUtListDelete(reg->accesses, e);
    // The region lists are rebuilt so that the walk is decided by this test and not by what
    // MakeBand left behind.
    reg->accesses = QoCvNewAccessList(e);
    // every third region holds nothing and is passed over whatever its points hold
    if (r % 3 != 2) QoCvAddAccess(&reg->accesses, t0, fine->interval->stop, Data(kSat1), e);
    for (QoTCvPoint* p : Points(reg)) all.push_back(p);
  }
  ASSERT_GT(all.size(), 10000u);
  // Point i gets i % 5 accesses, so a fifth of the points have none. For example i = 9 gets four,
  // starting at 333, 5333, 20333 and 45333 s and each 900 + 2 * 61 = 1022 s long. The starts grow
  // with k and the gaps between them exceed the lengths, so the accesses of one point never
  // overlap.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t k = 0; k < i % 5; ++k) {
      const double a = t0 + 5000.0 * static_cast<double>(k * k) + static_cast<double>(i % 17) * 37;
      // The asset is the bare value 1 and not an object's data; the two area columns asked for
      // below do not name assets.
      QoCvAddAccess(&all[i]->accesses, a, a + 900 + static_cast<double>(i % 7) * 61, 1, e);
    }
  fine->grid.computedLevel = fine->grid.builtLevel;
  const std::string finePath = kCovSlot + "/fine";
  std::vector<double> area[2], accum[2];
  for (int run = 0; run < 2; ++run) {
    // The first run is on one thread and serves as the base for the comparison, the second on
    // four. The setting is not tied to a definition, so it is put back to 0 after the loop.
    QoCvSetThreadCount(run == 0 ? 1 : 4);
    Request rq({"Area Coverage", "Accum Area Coverage"}, {{t0, t0 + 86400}});
    Answer a(finePath, "PercentCov", rq);
    ASSERT_TRUE(a);
    area[run] = a.Values("Area Coverage");
    accum[run] = a.Values("Accum Area Coverage");
  }
  QoCvSetThreadCount(0);
  // One sample a minute with both ends included: 86400 / 60 + 1 = 1441.
  ASSERT_EQ(area[0].size(), 1441u);
  // Compared without a tolerance on purpose. Floating-point addition depends on the order of the
  // terms, so the threaded run must add the points' areas in an order that gives the same bits as
  // the single thread.
  EXPECT_EQ(area[1], area[0]);
  EXPECT_EQ(accum[1], accum[0]);
  // the sums of a plain walk per sample, the points added in the grid's order
  std::vector<double> want(area[0].size(), 0.0), wantAccum(area[0].size(), 0.0);
  // Independent sums for the same columns. The loops have to visit regions and points in grid
  // order, and skip the same third of the regions, or the exact comparisons below would fail
  // through rounding or through areas the report leaves out.
  for (int32_t r = 0; r < fine->grid.regions->count; ++r) {
    if (r % 3 == 2) continue;
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(fine->grid.regions->entries[r]))) {
      const QoTList* l = QoCvPointAccesses(p);
      for (size_t k = 0; l && l->count > 0 && k < want.size(); ++k) {
        const double t = t0 + 60.0 * static_cast<double>(k);
        bool in = false;
        // The flag collects over all accesses before the area is added, so a point counts once per
        // sample however many accesses hold there.
        for (int32_t j = 0; j < l->count; ++j) {
          auto* iv = static_cast<const QoTUtInterval*>(l->entries[j]);
          in = in || (iv->start <= t && t <= iv->stop);
        }
        if (in) want[k] += p->area;
        // The first entry alone decides whether a point has been seen, because the starts were
        // laid in rising order. From that sample on the area is added at each later one too.
        if (static_cast<const QoTUtInterval*>(l->entries[0])->start <= t) wantAccum[k] += p->area;
      }
    }
  }
  EXPECT_EQ(area[0], want);
  EXPECT_EQ(accum[0], wantAccum);
  // Guards against two empty results agreeing: if no laid access reached a sample, the equalities
  // above would hold and prove nothing.
  EXPECT_GT(*std::max_element(want.begin(), want.end()), 0.0);
}

TEST_F(CvRpt, PassesOfTheSelectedRegionAndItsOwnAccessesPutBack) {
  const QoWord a = Data(kSat1), b = Data(kCbers);
  QoTCvRegion* reg = Region(0);
  std::vector<QoTCvPoint*> in = Points(reg);
  ASSERT_GE(in.size(), 2u);
  // the first two points of the region: one seen by Sat1, one by Cbers2 from the moment
  // Sat1's pass ends (touching it, not overlapping)
  std::vector<std::vector<Access>> lay(pts.size());
  // Finds where the region's first two points sit in pts, since Lay() goes by that index. They are
  // matched by pointer, so the test does not depend on region 0 coming first.
  size_t ia = 0, ib = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (pts[i] == in[0]) ia = i;
    if (pts[i] == in[1]) ib = i;
  }
  lay[ia] = {{0, 100, a}};
  lay[ib] = {{100, 150, b}};
  Lay(lay);
  d->selectedRegion = reg;
  // Remembered to check that the reports on the selected region leave the region's access list in
  // place. The later comparisons are of pointers: an equal copy would not pass, as the old list
  // would then be lost or freed.
  QoTList* own = reg->accesses;
  Request r({"Access Number", "Access Start", "Duration", "Asset Name", "Asset Full Name",
             "Area Coverage", "Percent Coverage", "Accum Area Coverage"});
  Answer p(path, "RegionByPass", r);
  ASSERT_TRUE(p);
  EXPECT_EQ(reg->accesses, own);
  EXPECT_EQ(p.Title(), "Coverage by Pass for Region: " + std::to_string(reg->id));
  // Two passes, although the first ends at the moment the second starts. Accesses of different
  // assets that merely touch must not be joined into one pass of 150 s.
  EXPECT_EQ(p.Values("Access Number"), (std::vector<double>{1, 2}));
  EXPECT_EQ(p.Values("Access Start"), (std::vector<double>{s, s + 100}));
  EXPECT_EQ(p.Values("Duration"), (std::vector<double>{100, 50}));
  EXPECT_EQ(p.Texts("Asset Name"), (std::vector<std::string>{"Sat1", "Cbers2"}));
  EXPECT_EQ(p.Texts("Asset Full Name"),
            (std::vector<std::string>{"Satellite/Sat1", "Satellite/Cbers2"}));
  // The pass of Sat1 counts its own point only, even though the point of Cbers2 is already in
  // access at 100 s, the closing moment of Sat1's pass.
  EXPECT_EQ(p.Values("Area Coverage"), (std::vector<double>{in[0]->area, in[1]->area}));
  // The share is taken of the region's area, not of the grid's total as in PercentCov.
  EXPECT_DOUBLE_EQ(p.Values("Percent Coverage")[0], 100 * in[0]->area / reg->area);
  const double both = in[0]->area + in[1]->area;
  // Both rows hold the same value: the first row of the accumulated column already includes both
  // points, so it can't be read as the sum of the area column up to that row.
  EXPECT_EQ(p.Values("Accum Area Coverage"), (std::vector<double>{both, both}));

  Request c({"Time", "Area Coverage"}, {{s, s + 120}});
  Answer cov(path, "RegionCov", c);
  ASSERT_TRUE(cov);
  EXPECT_EQ(reg->accesses, own);
  EXPECT_EQ(cov.Title(), "Coverage for Region: " + std::to_string(reg->id));
  // At 0 and 60 s Sat1's point is covered, at 120 s the one of Cbers2, whose access runs from 100
  // to 150 s.
  EXPECT_EQ(cov.Values("Area Coverage"),
            (std::vector<double>{in[0]->area, in[0]->area, in[1]->area}));

  // a region no asset sees has no passes
  d->selectedRegion = Region(d->grid.regions->count - 1);
  // Lay() gave accesses to points of region 0 only, so the last region's list is empty. Both
  // services then refuse instead of returning an answer with empty rows.
  EXPECT_FALSE(Answer(path, "RegionByPass", r));
  EXPECT_FALSE(Answer(path, "RegionCov", c));
}

TEST_F(CvRpt, AccessesOfTheSelectedPoint) {
  Lay({{{0, 100, Data(kSat1)}, {200, 260, Data(kCbers)}}});
  d->selectedPoint = pts[0];
  Request r({"Asset Name", "Access Number", "Access End", "Duration"});
  Answer a(path, "PointCov", r);
  ASSERT_TRUE(a);
  char title[128];
  std::snprintf(title, sizeof title, "Coverage for Point (Lat / Lon): %.2lf / %.2lf",
                pts[0]->latitude / kDeg, pts[0]->longitude / kDeg);
  EXPECT_EQ(a.Title(), title);
  // The request carries no time interval, so the piece takes the bounds of the coverage interval
  // and not those of the point's accesses, which end at 260 s.
  EXPECT_EQ(a.Piece()->start, s);
  EXPECT_EQ(a.Piece()->stop, d->interval->stop);
  // The rows follow the request, which here differs from the order of the service's own table.
  EXPECT_EQ(a.RowNames(),
            (std::vector<std::string>{"Asset Name", "Access Number", "Access End", "Duration"}));
  EXPECT_EQ(a.Texts("Asset Name"), (std::vector<std::string>{"Sat1", "Cbers2"}));
  EXPECT_EQ(a.Values("Access End"), (std::vector<double>{s + 100, s + 260}));
  EXPECT_EQ(a.Values("Duration"), (std::vector<double>{100, 60}));
  d->selectedPoint = pts[1];  // no access
  EXPECT_FALSE(Answer(path, "PointCov", r));
}

TEST_F(CvRpt, CoverageByAssetSamplesEveryMinute) {
  QoErr e = 0;
  // The report has a row for each assigned asset, in the order of assignment, so the assets must
  // be assigned and not just named in the laid accesses. Lay() comes after the assignments and
  // thereby has the last word on accesses and computed level.
  QoCvAddAsset(path.c_str(), d, Data(kSat1), e);
  QoCvAddAsset(path.c_str(), d, Data(kCbers), e);
  ASSERT_EQ(e, 0u);
  Lay({{{0, 60, Data(kSat1)}}, {{90, 600, Data(kCbers)}}});
  const double total = d->grid.totalArea, p0 = 100 * pts[0]->area / total,
               p1 = 100 * pts[1]->area / total;
  Request r({"Asset Name", "Minimum % Coverage", "Maximum % Coverage", "Average % Coverage",
             "Accumulated % Coverage"});
  Answer a(path, "CoverageByAsset", r);
  ASSERT_TRUE(a);
  EXPECT_EQ(a.Texts("Asset Name"), (std::vector<std::string>{"Sat1", "Cbers2"}));
  // 11 samples, 0 to 600 s: Sat1 at 0 and 60 (both ends count), Cbers2 from 120 on
  EXPECT_EQ(a.Values("Minimum % Coverage"), (std::vector<double>{0, 0}));
  // Each maximum is the share of the single point the asset sees. The minima are 0 because each
  // asset misses at least one sample.
  EXPECT_EQ(a.Values("Maximum % Coverage"), (std::vector<double>{p0, p1}));
  const std::vector<double> avg = a.Values("Average % Coverage");
  // The mean divides by all 11 samples, including those where the asset sees nothing: Sat1 covers
  // 2 of them, Cbers2 the 9 from 120 to 600 s.
  EXPECT_DOUBLE_EQ(avg[0], 2 * p0 / 11);
  EXPECT_DOUBLE_EQ(avg[1], 9 * p1 / 11);
  // Accumulated per asset: neither figure includes the point seen by the other one.
  EXPECT_EQ(a.Values("Accumulated % Coverage"), (std::vector<double>{p0, p1}));
  // an interval that ends before it starts has no sample
  d->interval->stop = s - 1;
  Answer none(path, "CoverageByAsset", r);
  ASSERT_TRUE(none);
  // With no samples the minimum and maximum keep the values a search starts from, plus and minus
  // infinity. The average has to be 0, where dividing by the number of samples would give NaN. The
  // report as a whole still succeeds.
  EXPECT_EQ(none.Values("Minimum % Coverage")[0], HUGE_VAL);
  EXPECT_EQ(none.Values("Maximum % Coverage")[0], -HUGE_VAL);
  EXPECT_EQ(none.Values("Average % Coverage")[0], 0);
}

TEST_F(CvRpt, DurationDistributions) {
  const QoWord a = Data(kSat1);
  const double span = d->interval->stop - s;
  Request r({"Duration", "Percent Under", "Percent Over", "Other"});
  {
    // never seen: every point one gap of the interval, no access
    Answer gaps(path, "CoverageGaps", r);
    ASSERT_TRUE(gaps);
    // A distribution has 101 lines, for 0 to 100 per cent. All points share one gap length here,
    // so each line repeats the full interval.
    EXPECT_EQ(gaps.Values("Duration"), std::vector<double>(101, span));
    EXPECT_EQ(gaps.Values("Other"), std::vector<double>(101, 0.0));
    Answer acc(path, "Accesses", r);
    // With no duration at all the table shrinks to a single line of 0 s with 100 per cent under,
    // instead of 101 lines. Gaps and accesses therefore differ in length for the same grid.
    EXPECT_EQ(acc.Values("Duration"), std::vector<double>{0});
    EXPECT_EQ(acc.Values("Percent Under"), std::vector<double>{100});
    EXPECT_EQ(acc.Values("Percent Over"), std::vector<double>{0});
  }
  // accesses of 10, 20 and 30 s
  Lay({{{0, 10, a}, {100, 120, a}, {200, 230, a}}}, true);
  {
    Answer acc(path, "Accesses", r);
    const std::vector<double> dur = acc.Values("Duration"), under = acc.Values("Percent Under"),
                              over = acc.Values("Percent Over");
    ASSERT_EQ(dur.size(), 101u);
    EXPECT_EQ(std::vector<double>(dur.begin(), dur.begin() + 4),
              (std::vector<double>{10, 10, 20, 30}));
    EXPECT_EQ(under[0], 0);
    EXPECT_DOUBLE_EQ(under[1], 100.0 / 3);
    EXPECT_DOUBLE_EQ(under[2], 200.0 / 3);
    // Once the durations are used up, the longest is repeated to fill the table to 101 lines.
    for (size_t k = 3; k < 101; ++k) {
      EXPECT_EQ(dur[k], 30) << k;
      EXPECT_EQ(under[k], 100) << k;
    }
    for (size_t k = 0; k < 101; ++k) EXPECT_DOUBLE_EQ(over[k], 100 - under[k]);
  }
  // overlapping accesses merge: [0, 100] and [50, 80], then [120, 130], in a 600 s interval
  Lay({{{0, 100, a}, {50, 80, a}, {120, 130, a}}, {{0, 600, a}}, {{0, 450, a}}}, true);
  {
    // The first point merges to [0, 100] and [120, 130], leaving gaps of 120 - 100 = 20 s and 600
    // - 130 = 470 s; an unmerged walk would see different ones. No point here has a gap at the
    // front, as all start at 0. The rest of the grid is inactive, or its gaps of 600 s would fill
    // the upper lines.
    Answer gaps(path, "CoverageGaps", r);
    const std::vector<double> dur = gaps.Values("Duration");
    ASSERT_EQ(dur.size(), 101u);
    // gaps 20 and 470 of the first point, 150 of the third; none of the second
    EXPECT_EQ(dur[0], 20);
    EXPECT_EQ(dur[1], 20);
    EXPECT_EQ(dur[2], 150);
    EXPECT_EQ(dur[3], 470);
    EXPECT_EQ(dur[100], 470);
  }
  // 1000 durations: line k holds the (10 k)-th at exactly k per cent
  std::vector<std::vector<Access>> many(10);
  // Spreads the accesses over ten points, 100 each. 7919 has no common factor with 1000, so the
  // remainders run through 0 to 999 once and the lengths are all different, from 1 to 10.99 s; i =
  // 1 gives 919 and 10.19 s. Starts within a point are 5 s apart, so some accesses overlap, and
  // they must still be counted one by one, unlike in the gaps. The last ends before 511 s, inside
  // the interval.
  for (int i = 0; i < 1000; ++i)
    many[i % 10].push_back({i * 0.5, i * 0.5 + 1 + (i * 7919 % 1000) * 0.01, a});
  Lay(many, true);
  {
    Answer acc(path, "Accesses", r);
    // The lengths are taken as differences of the absolute times, just as they come from the
    // stored accesses. Adding s rounds, so x.b - x.a could differ in the last bits and fail the
    // exact comparisons.
    std::vector<double> sorted;
    for (const auto& p : many)
      for (const Access& x : p) sorted.push_back((s + x.b) - (s + x.a));
    std::sort(sorted.begin(), sorted.end());
    const std::vector<double> dur = acc.Values("Duration"), under = acc.Values("Percent Under");
    ASSERT_EQ(dur.size(), 101u);
    EXPECT_EQ(dur[0], sorted[0]);
    for (int k = 1; k <= 100; ++k) {
      EXPECT_EQ(dur[k], sorted[10 * k - 1]) << k;
      EXPECT_EQ(under[k], k) << k;
    }
  }
}

TEST_F(CvRpt, DefinitionTextsPaddedToTheLongestLine) {
  Request r({"Coverage Properties"});
  Answer a(path, "GenInfo", r);
  ASSERT_TRUE(a);
  std::vector<std::string> lines = a.Texts("Coverage Properties");
  ASSERT_GE(lines.size(), 4u);
  // All lines must have the same width, so a column of texts can be laid out from the first one.
  // The checks below strip the padding before they compare.
  for (const std::string& l : lines) EXPECT_EQ(l.size(), lines[0].size()) << l;
  auto trimmed = [](std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  EXPECT_EQ(trimmed(lines[0]), "Latitude Bounds Coverage");
  // rfind with position 0 matches at the start of the text only, so this is a prefix test; what
  // follows the bracket is not pinned down.
  EXPECT_EQ(trimmed(lines[3]).rfind("Resolution: 6.0000 (", 0), 0u) << lines[3];
  EXPECT_EQ(trimmed(lines[4]), "No assigned assets");
  EXPECT_EQ(trimmed(lines[5]).rfind("Assess Interval: 1 Jul 2007", 0), 0u) << lines[5];
  // assets, active and not, with their sub-assets
  QoErr e = 0;
  QoCvAddAsset(path.c_str(), d, Data(kSat1), e);
  QoCvAddAsset(path.c_str(), d, Data(kCbers), e);
  // A deactivated asset stays assigned: it keeps its line and just changes its last word.
  QoCvDeactivateAsset(path.c_str(), d, Data(kCbers), e);
  Answer b(path, "GenInfo", r);
  lines = b.Texts("Coverage Properties");
  ASSERT_GE(lines.size(), 8u);
  // The heading takes the place of the line about no assets, and the asset lines push the
  // remaining texts down.
  EXPECT_EQ(trimmed(lines[4]), "Assigned Assets:");
  EXPECT_EQ(trimmed(lines[5]), "    Satellite/Sat1:    Active");
  EXPECT_EQ(trimmed(lines[6]), "    Satellite/Cbers2:    Inactive");
  // a request without the element gets the piece without rows
  Request other({"Other"});
  Answer c(path, "GenInfo", other);
  ASSERT_TRUE(c);
  // The answer succeeds with a piece but no rows, unlike the time services, where an unknown name
  // gets a row of zeros.
  EXPECT_TRUE(c.RowNames().empty());
  // a Global grid names itself
  ASSERT_EQ(Command(path, "COVGRID", "DEFINITION GLOBAL").status, QO_RMT_OK);
  Answer g(path, "GenInfo", r);
  EXPECT_EQ(trimmed(g.Texts("Coverage Properties")[0]), "Global Coverage");
}

// A computed grid that holds its points' step functions alone, asked for the accesses of a
// point and the distribution of the accesses' durations: computed again with each asset's
// intervals first, and answered as a study kept with them from the start answers.
TEST_F(CoverageWorld, AReportOfWhoseAccessesComputesAGridOfStepFunctionsAgain) {
  QoErr err = 0;
  // Two bands built with the same arguments, so their points and accesses correspond. One is
  // computed in the ordinary way, the other serves as the standard.
  QoTCvDefinition* d = BandOfBoth("steps", -30, 30, 6, 6 * 3600);
  QoTCvDefinition* kept = BandOfBoth("kept", -30, 30, 6, 6 * 3600);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(kept, nullptr);
  const std::string path = kCovSlot + "/steps", keptPath = kCovSlot + "/kept";
  // Holding the intervals must be asked for before the computation, as it decides what the
  // computation stores for the points.
  ASSERT_TRUE(QoCvHoldAssetIntervals(keptPath.c_str(), kept, true, err));
  QoCvComputeAccesses(keptPath.c_str(), kept, nullptr, err);
  ASSERT_EQ(err, 0u);
  // the point with the most accesses
  const auto busiest = [](QoTCvDefinition* g) {
    QoTCvPoint* best = nullptr;
    for (int32_t i = 0; i < g->grid.regions->count; ++i)
      for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(g->grid.regions->entries[i]))) {
        const QoTList* l = QoCvPointAccesses(p);
        if (l && (!best || l->count > QoCvPointAccesses(best)->count)) best = p;
      }
    return best;
  };
  kept->selectedPoint = busiest(kept);
  ASSERT_NE(kept->selectedPoint, nullptr);
  Request r({"Asset Name", "Access Number", "Access Start", "Access End", "Duration"});
  Answer want(keptPath, "PointCov", r);
  ASSERT_TRUE(want);
  // A selected point with a single access would make the comparison of asset names too weak.
  EXPECT_GT(want.Texts("Asset Name").size(), 1u);
  Request dr({"Duration", "Percent Under", "Percent Over"});
  Answer wantDur(keptPath, "Accesses", dr);
  ASSERT_TRUE(wantDur);
  for (const char* provider : {"PointCov", "Accesses"}) {
    // The previous round's report left this at 1, which would make the computation below keep the
    // intervals at once, and there would be nothing left for the report to compute again.
    d->assetsWanted = 0;  // asked afresh by each report
    QoCvComputeAccesses(path.c_str(), d, nullptr, err);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(d->stepsOnly, 1) << provider;
    // Chosen after the computation, because the counts it compares come from the computed
    // accesses.
    d->selectedPoint = busiest(d);
    ASSERT_NE(d->selectedPoint, nullptr);
    const bool point = std::string(provider) == "PointCov";
    // This request sets off the second computation. The flags below record it: stepsOnly falls
    // from 1 to 0, assetsWanted rises to 1, and the definition is up to date again when the report
    // returns.
    Answer got(path, provider, point ? r : dr);
    ASSERT_TRUE(got) << provider;
    EXPECT_EQ(d->stepsOnly, 0) << provider;
    EXPECT_EQ(d->assetsWanted, 1) << provider;
    EXPECT_EQ(d->state, static_cast<uint32_t>(QO_CV_UP_TO_DATE)) << provider;
    const Answer& against = point ? want : wantDur;
    // The list joins the columns of both providers. A column that was not requested is empty on
    // both sides, so it compares equal and one loop serves for both.
    for (const char* column : {"Access Number", "Access Start", "Access End", "Duration",
                               "Percent Under", "Percent Over"})
      EXPECT_EQ(got.Values(column), against.Values(column)) << provider << " " << column;
    EXPECT_EQ(got.Texts("Asset Name"), against.Texts("Asset Name")) << provider;
    // Without this the definition would still count as up to date in the next round, and the grid
    // would keep its intervals instead of going back to step functions.
    d->state = QO_CV_NOTHING;  // computed in full again
  }
}

// The reference's accesses laid on the grid they were made for; the providers' rows against
// numpy's from the same intervals.
TEST_F(CoverageWorld, PercentCoverageAndDistributionsMeetTheReference) {
  const std::string dir = std::string(PYX_TEST_DATA_DIR) + "/coverage/";
  std::ifstream in(dir + "coverage_reference.txt");
  double span = 0, lo = 0, hi = 0, res = 0;
  std::vector<std::vector<std::pair<double, double>>> ref;
  std::string line;
  // Reads lines that each start with a key. An ACCESS line goes to the latest POINT, and the index
  // it carries is read just to get past it, so the order of lines in the file matters and a POINT
  // must come before its accesses.
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string key;
    l >> key;
    if (key == "SPAN")
      l >> span;
    else if (key == "BAND")
      l >> lo >> hi >> res;
    else if (key == "POINT")
      ref.emplace_back();
    else if (key == "ACCESS") {
      int k = 0;
      double a = 0, b = 0;
      l >> k >> a >> b;
      ref.back().emplace_back(a, b);
    }
  }
  // Also catches a data file that could not be opened, since the loop then reads nothing and ref
  // stays empty.
  ASSERT_GT(ref.size(), 500u);
  QoTCvDefinition* d = MakeBand("ref", lo, hi, res, span);
  ASSERT_NE(d, nullptr);
  const std::string path = kCovSlot + "/ref";
  const double t0 = d->interval->start;
  std::vector<QoTCvPoint*> pts;
  QoErr e = 0;
  double areas = 0;
  for (int32_t r = 0; r < d->grid.regions->count; ++r) {
    auto* reg = static_cast<QoTCvRegion*>(d->grid.regions->entries[r]);
    QoUtListDelete(reg->accesses, e);
    reg->accesses = QoCvNewAccessList(e);
    for (QoTCvPoint* p : Points(reg)) {
      // Points are paired with the reference by order of the walk: the n-th POINT belongs to the
      // n-th point of the grid. The check keeps ref[pts.size()] below within bounds if the grid
      // has more points than the file.
      ASSERT_LT(pts.size(), ref.size());
      QoUtListDelete(p->accesses, e);
      p->accesses = QoCvNewAccessList(e);
      for (const auto& [a, b] : ref[pts.size()]) {
        QoCvAddAccess(&p->accesses, t0 + a, t0 + b, Data(kSat1), e);
        // The region receives the accesses of all its points. Left empty, it would be passed over
        // and its points would be missing from the reports.
        QoCvAddAccess(&reg->accesses, t0 + a, t0 + b, Data(kSat1), e);
      }
      areas += p->area;
      pts.push_back(p);
    }
  }
  // The other half of the pairing: a grid with fewer points than the file would have passed the
  // check inside the loop.
  ASSERT_EQ(pts.size(), ref.size());
  EXPECT_NEAR(d->grid.totalArea, areas, 1e-9 * areas);
  // Comes last, once all lists are in place, so the reports use the reference's accesses.
  d->grid.computedLevel = d->grid.builtLevel;

  std::ifstream want(dir + "coverage_report_reference.txt");
  Request r({"Time", "Percent Coverage", "Percent Accum Coverage"}, {{t0, t0 + span}}, 60);
  Answer pc(path, "PercentCov", r);
  ASSERT_TRUE(pc);
  const std::vector<double> times = pc.Values("Time"), inst = pc.Values("Percent Coverage"),
                            accum = pc.Values("Percent Accum Coverage");
  std::vector<double> gapDur, gapPct, accDur, accPct;
  int samples = 0;
  while (std::getline(want, line)) {
    std::istringstream l(line);
    std::string key;
    l >> key;
    if (key == "SAMPLE") {
      double t = 0;
      std::string cov, acc;
      l >> t >> cov >> acc;
      // Each SAMPLE carries a string of marks with one character per point, in the same order as
      // pts.
      ASSERT_EQ(cov.size(), pts.size());
      // The file says which points are covered or have been seen; their weights are the grid's own
      // areas. The comparison thus tests the choice of points and the summing, not the area
      // formula.
      double covered = 0, seen = 0;
      for (size_t i = 0; i < pts.size(); ++i) {
        if (cov[i] == '1') covered += pts[i]->area;
        if (acc[i] == '1') seen += pts[i]->area;
      }
      // Turns the sample's time into a row of the report, whose step is 60 s: t = 180 gives row 3.
      // Rounding absorbs small errors in the time that was read, and the next checks confirm that
      // the row exists and has that time.
      const size_t k = static_cast<size_t>(std::lround(t / 60));
      ASSERT_LT(k, times.size());
      ASSERT_NEAR(times[k] - t0, t, 1e-6);
      EXPECT_NEAR(inst[k], 100 * covered / d->grid.totalArea, 1e-9) << t;
      EXPECT_NEAR(accum[k], 100 * seen / d->grid.totalArea, 1e-9) << t;
      ++samples;
    } else if (key == "GAP" || key == "ACCESS") {
      // In this file GAP and ACCESS are lines of the two distributions, a duration and its per
      // cent, whereas ACCESS in the first file is an interval of a point.
      double du = 0, p = 0;
      l >> du >> p;
      (key == "GAP" ? gapDur : accDur).push_back(du);
      (key == "GAP" ? gapPct : accPct).push_back(p);
    }
  }
  // A missing or cut-off file would otherwise pass, because the checks above run just for the
  // lines that are read.
  EXPECT_GT(samples, 100);
  Request dr({"Duration", "Percent Under"});
  for (const char* service : {"CoverageGaps", "Accesses"}) {
    Answer a(path, service, dr);
    ASSERT_TRUE(a) << service;
    const bool gaps = std::string(service) == "CoverageGaps";
    const std::vector<double> du = a.Values("Duration"), pu = a.Values("Percent Under");
    const std::vector<double>& wd = gaps ? gapDur : accDur;
    const std::vector<double>& wp = gaps ? gapPct : accPct;
    ASSERT_EQ(du.size(), wd.size()) << service;
    for (size_t k = 0; k < du.size(); ++k) {
      // Durations are allowed 2 ms and percentages 1e-8. The lines are compared one to one, which
      // the check on equal length above makes valid.
      EXPECT_NEAR(du[k], wd[k], 2e-3) << service << " " << k;
      EXPECT_NEAR(pu[k], wp[k], 1e-8) << service << " " << k;
    }
  }
}

// Adds a figure of merit below the coverage definition of the base fixture. The laid accesses
// serve both, so the values expected from a figure follow from the same Lay() calls.
class FmRpt : public CvRpt {
 protected:
  std::string fom;
  QoTFmDefinition* fm = nullptr;
  // Creates the figure and keeps its path in fom and its data in fm for the rest of the test. A
  // null type leaves the figure without one being set. The result is null when no instance data is
  // found, so the tests assert on it before they go on.
  QoTFmDefinition* Make(const char* name, const char* type) {
    QoErr err = 0;
    QoUtCreateInst((path + "/FigureOfMerit").c_str(), name, err);
    fom = path + "/FigureOfMerit/" + name;
    fm = reinterpret_cast<QoTFmDefinition*>(Data(fom));
    if (fm && type) QoFmSetType(fom.c_str(), fm, type, nullptr, err);
    return fm;
  }
};

TEST_F(FmRpt, DescriptionsTakeTheTypesDataTypeAndUnit) {
  ASSERT_NE(Make("n", "NumberOfAccesses"), nullptr);
  const struct {
    const char* service;
    std::vector<std::string> names;
  } cases[] = {
      {"LatitudeCov", {"Latitude", "Percent Time Covered", "Total Time Covered"}},
      {"LatitudeValue", {"Latitude", "Minimum", "Maximum", "Average", "Count"}},
      {"LongitudeValue", {"Longitude", "Minimum", "Maximum", "Average", "Count"}},
      {"RegionStats", {"Region Name", "Number of Accesses", "Minimum", "Maximum", "Average"}},
      {"Value", {"Minimum", "Maximum", "Average"}},
      {"ValByPoint", {"Latitude", "Longitude", "Altitude", "FOM Value"}},
      {"StaticSatisfaction", {"Percent Satisfied", "Area Satisfied"}},
      {"CurrentValue", {"Time", "Minimum", "Maximum", "Average"}},
      {"PointCov", {"Time", "FOM Value"}},
      {"RegionCov", {"Time", "Minimum", "Maximum", "Average"}},
      {"TimeValByPoint", {"Latitude", "Longitude", "Altitude", "FOM Value"}},
      {"SatisfiedVsTime",
       {"Time", "Percent Satisfied", "Area Satisfied", "Percent Accum Coverage",
        "Accum Area Coverage"}},
      {"GenInfo", {"FOM Properties"}},
      {"CovGenInfo", {"Coverage Properties"}},
  };
  for (const auto& c : cases) {
    Request r({});
    Answer a(fom, c.service, r, true);
    ASSERT_TRUE(a) << c.service;
    EXPECT_EQ(a.Names(), c.names) << c.service;
  }
  Request r({});
  Answer v(fom, "Value", r, true);
  EXPECT_EQ(v.Elem("Average")->dataType, QO_RP_INTEGER);
  EXPECT_EQ(v.Elem("Average")->unitType, 6);
  QoErr e = 0;
  // The same service is described again after the type has changed. The data type and unit must
  // follow the figure's present type, so they can't be fixed in the service's table.
  QoFmSetType(fom.c_str(), fm, "RevisitTime", nullptr, e);
  Answer t(fom, "Value", r, true);
  EXPECT_EQ(t.Elem("Average")->dataType, QO_RP_REAL);
  EXPECT_EQ(t.Elem("Average")->unitType, 1);
}

TEST_F(FmRpt, StaticValuesByPointBandRegionAndGrid) {
  ASSERT_NE(Make("n", "NumberOfAccesses"), nullptr);
  const QoWord a = Data(kSat1);
  // ten points: seven seen three times, three seen twice; average 2.7
  std::vector<std::vector<Access>> lay(10);
  // Points 0 to 6 get three accesses, 7 to 9 get two.
  for (size_t i = 0; i < 10; ++i) {
    lay[i] = {{0, 10, a}, {100, 110, a}};
    if (i < 7) lay[i].push_back({200, 210, a});
  }
  // The remaining points are switched off, or their zero accesses would pull the minimum to 0 and
  // lower the average.
  Lay(lay, true);
  Request r({"Minimum", "Maximum", "Average"});
  Answer v(fom, "Value", r);
  ASSERT_TRUE(v);
  EXPECT_EQ(v.Row("Average")->valueType, QO_RP_INTEGER);
  EXPECT_EQ(*v.Row("Average")->dataTypeOverride, QO_RP_INTEGER);
  // (7 * 3 + 3 * 2) / 10 = 2.7 is cut to 2, not rounded to 3, because the type's values are
  // integers.
  EXPECT_EQ(v.Values("Average"), std::vector<double>{2});  // 2.7 as an integer
  EXPECT_EQ(v.Values("Minimum"), std::vector<double>{2});
  EXPECT_EQ(v.Values("Maximum"), std::vector<double>{3});

  Request p({"Latitude", "Longitude", "FOM Value", "Altitude"});
  Answer vp(fom, "ValByPoint", p);
  const std::vector<double> lat = vp.Values("Latitude"), lon = vp.Values("Longitude"),
                            val = vp.Values("FOM Value");
  ASSERT_EQ(lat.size(), 10u);
  // The rows must run by latitude and, within one latitude, by longitude. Latitudes that differ by
  // no more than 1e-9 count as the same, so rounding in the grid does not upset the order.
  for (size_t i = 1; i < lat.size(); ++i)
    EXPECT_TRUE(lat[i - 1] < lat[i] - 1e-9 ||
                (std::fabs(lat[i - 1] - lat[i]) <= 1e-9 && lon[i - 1] < lon[i]))
        << i;
  for (size_t i = 0; i < lat.size(); ++i) {
    // The report is sorted and so loses the order of pts; the point is found again by its exact
    // coordinates. Its index then tells the expected count. Reaching 10 would mean a row for a
    // point that is not active.
    size_t k = 0;
    while (k < 10 && !(pts[k]->latitude == lat[i] && pts[k]->longitude == lon[i])) ++k;
    ASSERT_LT(k, 10u);
    EXPECT_EQ(val[i], k < 7 ? 3 : 2);
  }
  EXPECT_EQ(vp.Values("Altitude"), std::vector<double>(10, 0.0));

  Request b({"Latitude", "Average", "Count"});
  Answer lb(fom, "LatitudeValue", b);
  const std::vector<double> centre = lb.Values("Latitude"), count = lb.Values("Count");
  ASSERT_FALSE(centre.empty());
  double counted = 0;
  for (size_t i = 0; i < centre.size(); ++i) {
    if (i) {
      EXPECT_LT(centre[i - 1], centre[i]);
    }
    // Bands without an active point are left out of the answer, so no count is 0.
    EXPECT_GT(count[i], 0);
    counted += count[i];
    // Each reported centre must have one of the ten points within half a degree; the 1e-12 allows
    // for rounding at the edge of the band.
    bool holds = false;
    for (size_t k = 0; k < 10; ++k)
      holds = holds || std::fabs(pts[k]->latitude - centre[i]) <= 0.5 * kDeg + 1e-12;
    EXPECT_TRUE(holds) << centre[i];
  }
  // The counts add up to the ten active points, so none is missing and none falls into two bands.
  EXPECT_EQ(counted, 10);
  EXPECT_TRUE(lb.Values("Minimum").empty());  // not asked for: not in the answer

  // regions: the ones no asset sees report nothing
  Request rs({"Region Name", "Number of Accesses", "Average"});
  Answer st(fom, "RegionStats", rs);
  const std::vector<double> passes = st.Values("Number of Accesses"), avg = st.Values("Average");
  // Regions without accesses still get their row, with zeros, so the rows match the regions by
  // index.
  ASSERT_EQ(passes.size(), static_cast<size_t>(d->grid.regions->count));
  EXPECT_EQ(st.Texts("Region Name")[0], std::to_string(Region(0)->id));
  const QoTList* own = Region(d->grid.regions->count - 1)->accesses;
  EXPECT_EQ(passes.back(), 0);
  EXPECT_EQ(avg.back(), 0);
  EXPECT_EQ(Region(d->grid.regions->count - 1)->accesses, own);
}

TEST_F(FmRpt, StaticSatisfactionOfSimpleCoverageCountsCoveredPoints) {
  ASSERT_NE(Make("s", "SimpleCoverage"), nullptr);
  fm->applySatisfaction = 1;
  fm->satisfactionType = 5;  // Below 0: never, were the rule used for a flag type
  fm->threshold = 0;
  // Points 0 and 2 are covered and point 1 is not, so the expected area skips one in the middle.
  Lay({{{0, 10, Data(kSat1)}}, {}, {{20, 30, Data(kSat1)}}});
  Request r({"Area Satisfied", "Percent Satisfied"});
  Answer a(fom, "StaticSatisfaction", r);
  ASSERT_TRUE(a);
  const double area = pts[0]->area + pts[2]->area;
  EXPECT_DOUBLE_EQ(a.Values("Area Satisfied")[0], area);
  EXPECT_DOUBLE_EQ(a.Values("Percent Satisfied")[0], 100 * area / d->grid.totalArea);
  // The report also leaves its verdict on the points, in the bit of the status word that belongs
  // to this figure.
  EXPECT_TRUE(pts[0]->status & fm->statusBit);
  EXPECT_FALSE(pts[1]->status & fm->statusBit);
  // a real type without a rule has no satisfaction report
  QoErr e = 0;
  QoFmSetType(fom.c_str(), fm, "RevisitTime", nullptr, e);
  fm->satisfactionType = 0;
  EXPECT_FALSE(Answer(fom, "StaticSatisfaction", r));
  EXPECT_FALSE(Answer(fom, "SatisfiedVsTime", r));
}

// Counts the time-dependent data asked for, beside the type's own handlers.
int gTimeData = 0;
// Stands in as a handler: it counts the call, reports no error and returns no data. The counter is
// global because the handler's signature has no place for the test's own state.
QoWord CountTimeData(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  ++gTimeData;
  return 0;
}

TEST_F(FmRpt, ValuesThroughTime) {
  ASSERT_NE(Make("s", "SimpleCoverage"), nullptr);
  Lay({{{0, 100, Data(kSat1)}}, {{50, 300, Data(kSat1)}}});
  const double a0 = pts[0]->area, a1 = pts[1]->area, total = d->grid.totalArea;
  d->selectedPoint = pts[0];
  // the selected point answers outside the coverage interval too; the grid's statistics do not
  Request out({"Time", "FOM Value"}, {{s - 120, s - 60}});
  Answer pc(fom, "PointCov", out);
  ASSERT_TRUE(pc);
  // Two samples, at -120 and -60 s, both before the first access and therefore 0. The same
  // interval is refused by CurrentValue below.
  EXPECT_EQ(pc.Values("FOM Value"), (std::vector<double>{0, 0}));
  EXPECT_FALSE(Answer(fom, "CurrentValue", out));
  Request in({"Time", "FOM Value"}, {{s, s + 120}});
  Answer pi(fom, "PointCov", in);
  // The access of point 0 ends at 100 s, so it covers the samples at 0 and 60 but not the one at
  // 120.
  EXPECT_EQ(pi.Values("FOM Value"), (std::vector<double>{1, 1, 0}));
  char title[160];
  std::snprintf(title, sizeof title, "Simple Coverage for Point (Lat / Lon): %.2lf / %.2lf",
                pts[0]->latitude / kDeg, pts[0]->longitude / kDeg);
  EXPECT_EQ(pi.Title(), title);

  Request cv({"Maximum", "Average"}, {{s, s + 120}});
  Answer c(fom, "CurrentValue", cv);
  ASSERT_TRUE(c);
  // At least one point is covered at each sample: point 0 at 0, both at 60, point 1 at 120. The
  // average is highest at 60 for the same reason.
  EXPECT_EQ(c.Values("Maximum"), (std::vector<double>{1, 1, 1}));
  EXPECT_GT(c.Values("Average")[1], c.Values("Average")[0]);

  Request sv({"Time", "Area Satisfied", "Percent Satisfied", "Accum Area Coverage"},
             {{s, s + 120}});
  Answer sat(fom, "SatisfiedVsTime", sv);
  ASSERT_TRUE(sat);
  // The figure's satisfied area follows the instantaneous coverage, sample by sample: first, both,
  // second.
  EXPECT_EQ(sat.Values("Area Satisfied"), (std::vector<double>{a0, a0 + a1, a1}));
  EXPECT_DOUBLE_EQ(sat.Values("Percent Satisfied")[1], 100 * (a0 + a1) / total);
  // only the accumulated elements: no time-dependent value is asked for
  const QoTMethod count[] = {{"SimpleCoverageTimeDepData", CountTimeData, 0}};
  QoErr e = 0;
  QoUtAddClassMethods("FigureOfMerit", count, 1, e);
  // Set to zero after the registration so the count covers just the two reports that follow.
  gTimeData = 0;
  Request accOnly({"Time", "Accum Area Coverage", "Percent Accum Coverage"}, {{s, s + 120}});
  Answer acc(fom, "SatisfiedVsTime", accOnly);
  ASSERT_TRUE(acc);
  EXPECT_EQ(gTimeData, 0);
  Answer again(fom, "SatisfiedVsTime", sv);
  // One call for each of the three samples, not one per point. The first report left the counter
  // at 0, so the 3 comes from this one alone.
  EXPECT_EQ(gTimeData, 3);

  // the values of every point at the report time the request carries
  Request tv({"FOM Value", "Latitude"});
  EXPECT_FALSE(Answer(fom, "TimeValByPoint", tv));
  double when = s + 60;
  // The request holds the address of the local variable and not the time itself, so the variable
  // must live until the answer has been made.
  tv.rq.second = {QO_RP_SECOND_RECORD, nullptr, reinterpret_cast<QoWord>(&when)};
  Answer t(fom, "TimeValByPoint", tv);
  ASSERT_TRUE(t);
  EXPECT_EQ(t.Title().rfind("Time (", 0), 0u) << t.Title();
  const std::vector<double> v = t.Values("FOM Value");
  // All points get a row, covered or not; at 60 s exactly two of them have the value 1.
  EXPECT_EQ(v.size(), pts.size());
  EXPECT_EQ(std::count(v.begin(), v.end(), 1.0), 2);
}

TEST_F(FmRpt, SelectedRegionThroughTime) {
  ASSERT_NE(Make("s", "SimpleCoverage"), nullptr);
  QoTCvRegion* reg = Region(0);
  std::vector<QoTCvPoint*> in = Points(reg);
  std::vector<std::vector<Access>> lay(pts.size());
  for (size_t i = 0; i < pts.size(); ++i)
    if (pts[i] == in[0]) lay[i] = {{0, 100, Data(kSat1)}};
  // The other points of the region stay active without accesses, which is what holds the minimum
  // at 0 while the maximum is 1.
  Lay(lay);
  d->selectedRegion = reg;
  QoTList* own = reg->accesses;
  Request r({"Time", "Maximum", "Minimum"}, {{s, s + 120}});
  Answer a(fom, "RegionCov", r);
  ASSERT_TRUE(a);
  // The list's pointer must be the same after the report, as for the coverage definition's own
  // region services.
  EXPECT_EQ(reg->accesses, own);
  EXPECT_EQ(a.Title(), "Simple Coverage for Region: " + std::to_string(reg->id));
  // The access ends at 100 s, so the maximum drops to 0 at the sample at 120 s.
  EXPECT_EQ(a.Values("Maximum"), (std::vector<double>{1, 1, 0}));
  EXPECT_EQ(a.Values("Minimum"), (std::vector<double>{0, 0, 0}));
  d->selectedRegion = Region(d->grid.regions->count - 1);
  EXPECT_FALSE(Answer(fom, "RegionCov", r));
}

TEST_F(FmRpt, DefinitionTextsOfTheFigureAndItsCoverage) {
  ASSERT_NE(Make("n", "NumberOfAccesses"), nullptr);
  auto trimmed = [](std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  Request r({"FOM Properties"});
  const struct {
    int32_t apply, type;
    double threshold;
    const char* line;
  } cases[] = {{0, 2, 3, "Satisfaction is not enabled"},
               {1, 2, 3, "Satisfaction: At Least 3"},
               {1, 2, 2.9, "Satisfaction: At Least 2.900000"},  // the threshold the rule tests
               {1, 5, 4, "Satisfaction: Less Than 4"}};
  // The same figure is changed and asked again, so the text must be made from the current fields
  // on each request. A whole threshold is printed without decimals, 2.9 with six, and with the
  // rule switched off its type and threshold do not appear at all.
  for (const auto& c : cases) {
    fm->applySatisfaction = c.apply;
    fm->satisfactionType = c.type;
    fm->threshold = c.threshold;
    Answer a(fom, "GenInfo", r);
    ASSERT_TRUE(a);
    const std::vector<std::string> lines = a.Texts("FOM Properties");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(trimmed(lines[0]), "Total Number Of Accesses");
    EXPECT_EQ(trimmed(lines[1]), c.line);
    // Both lines are padded to one width, as in the text of the coverage definition.
    EXPECT_EQ(lines[0].size(), lines[1].size());
  }
  Request cr({"Coverage Properties"});
  Answer own(path, "GenInfo", cr), parent(fom, "CovGenInfo", cr);
  ASSERT_TRUE(parent);
  // Asked through the figure's path, the service must describe the coverage definition above it,
  // padding included.
  EXPECT_EQ(parent.Texts("Coverage Properties"), own.Texts("Coverage Properties"));
  QoErr e = 0;
  // Without a type the figure has nothing to describe, so the report is refused instead of
  // returning empty lines.
  QoFmRemoveType(fom.c_str(), fm, e);
  EXPECT_FALSE(Answer(fom, "GenInfo", r));
}

}  // namespace
