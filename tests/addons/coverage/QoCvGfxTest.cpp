// Coverage graphics on the display list: the segment tree, points as markers or cells,
// region outlines, progress, one pick at a time, and the texts of a picked point or region.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "CoverageWorld.h"
#include "addons/coverage/fom/QoFmGfx.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"

namespace {

using namespace cvtest;

// The elements of a segment by type.
std::map<int32_t, int> Elements(int32_t seg) {
  // A type the segment doesn't hold gets no entry here, but reading it with operator[] answers 0,
  // so callers can compare absent types with 0. A missing segment or element list gives an empty
  // map.
  std::map<int32_t, int> out;
  QoTGxSegment* s = QoGxSegFindOrCreate(seg);
  for (QoTGxElement* e = s && s->elements ? s->elements->first : nullptr; e; e = e->next)
    ++out[e->type];
  return out;
}
// Answers the vertex count of the first matching element only, so a segment must be cleared
// between drawings for the number to belong to the latest one. Lines and polygons keep their
// counts in different records, hence the two casts; for another type, or when nothing matches, the
// answer is -1.
int Count(int32_t seg, int32_t type) {
  QoTGxSegment* s = QoGxSegFindOrCreate(seg);
  for (QoTGxElement* e = s && s->elements ? s->elements->first : nullptr; e; e = e->next)
    if (e->type == type && type == QO_GX_GMLN)
      return static_cast<QoTGxMapLineRec*>(e->data)->count;
    else if (e->type == type && type == QO_GX_GMPG)
      return static_cast<QoTGxMapPolygonRec*>(e->data)->count;
  return -1;
}

// Fixture with a band from 10 S to 10 N at 6 degrees resolution and a two-hour interval. InitGfx
// has to run before a test touches d->gfx; a failed ASSERT in SetUp keeps the test body from
// running, so the tests use d and d->gfx without checking them again.
class CvGfx : public CoverageWorld {
 protected:
  std::string path = kCovSlot + "/cov";
  QoTCvDefinition* d = nullptr;
  void SetUp() override {
    CoverageWorld::SetUp();
    d = MakeBand("cov", -10, 10, 6, 2 * 3600);
    ASSERT_NE(d, nullptr);
    QoErr err = 0;
    ExecFirst(path.c_str(), QO_LOCAL, "InitGfx", 0, err);
    ASSERT_EQ(err, 0u);
    ASSERT_NE(d->gfx, nullptr);
  }
};

TEST_F(CvGfx, SixSegmentsAndTheGridDrawn) {
  const QoTCvGfx* g = d->gfx;
  // A set drops duplicates, so a size of six means that no two of the segments share an id.
  std::set<int32_t> ids = {g->rootSeg,   g->childSeg,    g->animSeg,
                           g->staticSeg, g->progressSeg, g->selectSeg};
  EXPECT_EQ(ids.size(), 6u);
  QoErr err = 0;
  EXPECT_EQ(ExecFirst(path.c_str(), QO_LOCAL, "ParentSeg", 0, err), g->childSeg);
  ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
  ASSERT_EQ(err, 0u);
  double points = 0;
  // The expected count comes from walking the grid itself at its built level, not from a fixed
  // number. QoCvCountPoint adds into a double, hence the casts below.
  QoCvWalkPoints(HUGE_VAL, d->grid.regions, d->grid.builtLevel, QoCvCountPoint, &points, err);
  std::map<int32_t, int> el = Elements(g->staticSeg);
  EXPECT_EQ(el[QO_GX_GMMK], static_cast<int>(points));  // a marker per point
  EXPECT_EQ(el[QO_GX_GMLN], d->grid.regions->count);    // an outline per region
  EXPECT_EQ(Count(g->staticSeg, QO_GX_GMLN), 37);       // 4 corners, 8 between each pair, closed
  // filled cells: a five-vertex polygon per point
  d->gfx->fillCells = 1;
  ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
  el = Elements(g->staticSeg);
  EXPECT_EQ(el[QO_GX_GMPG], static_cast<int>(points));
  EXPECT_EQ(Count(g->staticSeg, QO_GX_GMPG), 5);
}

TEST_F(CvGfx, RegionOutlinesOfThreeCorners) {
  QoTCvRegion r{};
  double corners[6] = {0, 0, 0.1, 0, 0, 0.1};
  // The region only borrows this stack array and is in no list, so nothing here has to free either
  // of them.
  r.corners = corners;
  r.cornerCount = 3;
  r.flags = 3;
  QoTCvDrawCtx ctx{0, 1, 1, 200, 0, nullptr, d->body};
  QoErr err = 0;
  const int32_t seg = QoGxSegNewId();
  for (uint32_t flags : {3u, 8u}) {
    r.flags = flags;
    // QoCvDrawRegion takes no segment and draws into the open one. Without the clear, Count could
    // still find the outline of the pass before, as it stops at the first line.
    QoGxSegClear(seg);
    QoGxSegOpen(seg);
    QoCvDrawRegion(&r, &ctx, err);
    QoGxSegClose(seg);
    // With flags 3 each of the three sides gets 8 points between its corners: 3 + 3 * 8 + 1 to
    // close = 28. With flags 8 only the corners are joined: 3 + 1 = 4.
    EXPECT_EQ(Count(seg, QO_GX_GMLN), flags == 8u ? 4 : 28) << flags;
  }
}

TEST_F(CvGfx, ProgressPicksAndAnotherBody) {
  QoErr err = 0;
  auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[0]);
  auto* level = static_cast<QoTCvLevel*>(r->levels->entries[0]);
  // The record points at the region and at the level's own list of points; one marker is expected
  // for each entry of that list.
  QoTCvProgressRecord rec{1, 1, r, level->items};
  ExecFirst(path.c_str(), QO_LOCAL, "ProgressGraphics", reinterpret_cast<QoWord>(&rec), err);
  EXPECT_EQ(Elements(d->gfx->progressSeg)[QO_GX_GMMK], level->items->count);
  // one pick at a time
  ExecFirst(path.c_str(), QO_LOCAL, "RegionSelectGfx", reinterpret_cast<QoWord>(r), err);
  EXPECT_EQ(d->selectedRegion, r);
  EXPECT_EQ(Elements(d->gfx->selectSeg)[QO_GX_GMLN], 1);
  auto* p = static_cast<QoTCvPoint*>(level->items->entries[0]);
  // The region picked above is still selected at this point, so this call has to drop it as well
  // as set the point: the outline goes from the select segment and a single marker takes its
  // place.
  ExecFirst(path.c_str(), QO_LOCAL, "PointSelectGfx", reinterpret_cast<QoWord>(p), err);
  EXPECT_EQ(d->selectedPoint, p);
  EXPECT_EQ(d->selectedRegion, nullptr);
  std::map<int32_t, int> sel = Elements(d->gfx->selectSeg);
  EXPECT_EQ(sel[QO_GX_GMLN], 0);
  EXPECT_EQ(sel[QO_GX_GMMK], 1);
  ExecFirst(path.c_str(), QO_LOCAL, "ClearSelectGfx", 0, err);
  EXPECT_EQ(d->selectedPoint, nullptr);
  // on another body nothing is drawn
  QoTAsCentBody* copy = QoAsCbCopy(d->body, err);
  QoTAsCentBody* own = d->body;
  d->body = copy;
  ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
  EXPECT_TRUE(Elements(d->gfx->staticSeg).empty());
  // The definition gets its own body back before the copy is freed, or d->body would be left
  // pointing at freed memory.
  d->body = own;
  QoAsCbFree(copy, err);
}

// Where nothing paints until a picture is made, the grid's points and the progress wait for the
// first paint and are then what is drawn at once: the progress keeps the places of the points it
// was given, each pass after the one before.
TEST_F(CvGfx, WithoutAPaintThePointsAndTheProgressWaitAndAreThenWhatIsDrawnAtOnce) {
  QoErr err = 0;
  auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[0]);
  auto* level = static_cast<QoTCvLevel*>(r->levels->entries[0]);
  QoTCvProgressRecord rec{1, 1, r, level->items};
  // Unlike Elements this keeps the positions and their order, so two drawings can be compared
  // marker by marker.
  const auto markers = [](int32_t seg) {
    std::vector<std::pair<double, double>> out;
    QoTGxSegment* s = QoGxSegFindOrCreate(seg);
    for (QoTGxElement* e = s && s->elements ? s->elements->first : nullptr; e; e = e->next)
      if (e->type == QO_GX_GMMK) {
        const auto* m = static_cast<const QoTGxMapMarkerRec*>(e->data);
        out.emplace_back(m->lat, m->lon);
      }
    return out;
  };
  const QoTCvGfx* g = d->gfx;
  // Drawn first with waiting off: these copies are the reference that the delayed drawing is
  // compared with.
  ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
  ExecFirst(path.c_str(), QO_LOCAL, "ProgressGraphics", reinterpret_cast<QoWord>(&rec), err);
  ASSERT_EQ(err, 0u);
  const std::map<int32_t, int> drawn = Elements(g->staticSeg);
  const auto points = markers(g->staticSeg), progress = markers(g->progressSeg);
  ASSERT_GT(points.size(), 10u);
  ASSERT_EQ(progress.size(), static_cast<size_t>(level->items->count));

  // The switch names no segment, so it must be set back at the end of the test. Only EXPECT is
  // used until then, since a failed ASSERT would return early and skip the reset.
  QoGxSetSegFillsWait(1);
  ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
  ExecFirst(path.c_str(), QO_LOCAL, "ProgressGraphics", reinterpret_cast<QoWord>(&rec), err);
  ExecFirst(path.c_str(), QO_LOCAL, "ProgressGraphics", reinterpret_cast<QoWord>(&rec), err);
  EXPECT_TRUE(Elements(g->staticSeg).empty());
  EXPECT_TRUE(Elements(g->progressSeg).empty());
  // Three calls leave two fills: one for the grid's points and one that both progress passes
  // share.
  EXPECT_EQ(QoGxSegWaitingFills(), 2);
  // the points move before the paint: the progress shows where they were
  std::vector<double> latitudes;
  for (int32_t i = 0; i < level->items->count; ++i) {
    auto* pt = static_cast<QoTCvPoint*>(level->items->entries[i]);
    latitudes.push_back(pt->latitude);
    pt->latitude += 0.01;
  }
  QoGxSegRunWaitingFills();
  // The latitudes go back before the last redraw, whose marker positions are compared with the
  // reference.
  for (int32_t i = 0; i < level->items->count; ++i)
    static_cast<QoTCvPoint*>(level->items->entries[i])->latitude =
        latitudes[static_cast<size_t>(i)];
  EXPECT_EQ(QoGxSegWaitingFills(), 0);
  std::vector<std::pair<double, double>> twice = progress;
  twice.insert(twice.end(), progress.begin(), progress.end());
  EXPECT_EQ(markers(g->progressSeg), twice);
  // Only the numbers of elements by type are compared here, because this fill ran while the points
  // were moved.
  EXPECT_EQ(Elements(g->staticSeg), drawn);
  // drawn again before a paint, the waiting progress goes with the cleared segment
  ExecFirst(path.c_str(), QO_LOCAL, "ProgressGraphics", reinterpret_cast<QoWord>(&rec), err);
  ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
  QoGxSegRunWaitingFills();
  EXPECT_EQ(markers(g->staticSeg), points);
  EXPECT_TRUE(markers(g->progressSeg).empty());
  QoGxSetSegFillsWait(0);
}

TEST_F(CvGfx, TextsOfAPointSeenHalfTheIntervalByTwoAssets) {
  QoErr err = 0;
  auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[0]);
  QoTCvPoint* p = cvtest::Points(r)[4];
  const double t0 = d->interval->start, half = 3600;
  // The accesses run from 0 to 2700 s and from 900 to 3600 s. Together they cover 3600 of 7200 s,
  // which is 50 %; adding their lengths would give 5400 s, or 75 %. Both assets see the point from
  // 900 to 2700 s, hence "up to 2".
  QoCvAddAccess(&p->accesses, t0, t0 + half * 0.75, 11, err);
  QoCvAddAccess(&p->accesses, t0 + half * 0.25, t0 + half, 22, err);
  char* text = reinterpret_cast<char*>(
      ExecFirst(path.c_str(), QO_LOCAL, "PointSelectMessage", reinterpret_cast<QoWord>(p), err));
  ASSERT_NE(text, nullptr);
  const std::string t = text;
  // The command answers a pointer as a word and the caller owns the text, so it is copied into a
  // string before it is freed.
  QoMMemFree(text, err);
  EXPECT_NE(t.find("Point is Covered 50.00 % of the time by up to 2 assets\n"), std::string::npos)
      << t;
  EXPECT_EQ(t.find("Point Location (Lat/Lon): "), 0u);
  EXPECT_NE(t.find("Point Area: "), std::string::npos);
  // This point was given no access, so its text takes the other branch.
  QoTCvPoint* q = cvtest::Points(r)[0];
  text = reinterpret_cast<char*>(
      ExecFirst(path.c_str(), QO_LOCAL, "PointSelectMessage", reinterpret_cast<QoWord>(q), err));
  EXPECT_NE(std::string(text).find("Point is not covered\n"), std::string::npos);
  QoMMemFree(text, err);
  // Set by hand, as no computation has run in this test.
  d->grid.computedLevel = d->grid.levelCount;
  QoCvAddAsset(path.c_str(), d, Data(kSat1), err);
  text = reinterpret_cast<char*>(
      ExecFirst(path.c_str(), QO_LOCAL, "RegionSelectMessage", reinterpret_cast<QoWord>(r), err));
  const std::string rt = text;
  QoMMemFree(text, err);
  EXPECT_NE(rt.find("Region ID: " + std::to_string(r->id) + "\n"), std::string::npos) << rt;
  EXPECT_NE(rt.find("Region Area: "), std::string::npos) << rt;
}

TEST_F(CvGfx, GridClassReportTexts) {
  QoErr err = 0;
  auto* l = reinterpret_cast<QoTList*>(
      ExecFirst(path.c_str(), QO_LOCAL, "Latitude BoundsGenInfo", 0, err));
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->count, 3);
  EXPECT_STREQ(static_cast<char*>(l->entries[0]), "Latitude Bounds Coverage");
  // Copied out because the entries are not to be used after the list is deleted below.
  const std::string lo = static_cast<char*>(l->entries[1]), hi = static_cast<char*>(l->entries[2]);
  EXPECT_EQ(lo.find("Min. Latitude: -10.0000 ("), 0u) << lo;
  EXPECT_EQ(hi.find("Max. Latitude: 10.0000 ("), 0u) << hi;
  QoUtListDelete(l, err);
}

TEST_F(CvGfx, CommandsRedrawOnlyWhenTheConnectionAsks) {
  double points = 0;
  QoErr err = 0;
  QoCvWalkPoints(HUGE_VAL, d->grid.regions, d->grid.builtLevel, QoCvCountPoint, &points, err);
  ASSERT_EQ(Command(path, "COVGFX", "STATIC POINTS ON", nullptr, 0).status, QO_RMT_OK);
  EXPECT_EQ(Elements(d->gfx->staticSeg)[QO_GX_GMMK], 0);  // batch graphics: nothing drawn
  // The same command again with only the last argument changed, so the markers can come only from
  // that.
  ASSERT_EQ(Command(path, "COVGFX", "STATIC POINTS ON", nullptr, 1).status, QO_RMT_OK);
  EXPECT_EQ(Elements(d->gfx->staticSeg)[QO_GX_GMMK], static_cast<int>(points));
}

// With the animation shown, the definition draws the points every figure of merit finds
// satisfied at the cycle's time; without it the figures of merit animate themselves.
TEST_F(CvGfx, AnimationCycleDrawsThePointsAllFiguresSatisfy) {
  QoErr err = 0;
  const double s = d->interval->start;
  std::vector<QoTCvPoint*> all;
  for (int32_t i = 0; i < d->grid.regions->count; ++i) {
    auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[i]);
    // The region's list is replaced, so that the one access added next is all it holds. Every
    // region gets it, so that it is the points' own lists that tell them apart.
    QoUtListDelete(r->accesses, err);
    r->accesses = QoCvNewAccessList(err);
    QoCvAddAccess(&r->accesses, s, s + 100, Data(kSat1), err);
    for (QoTCvPoint* p : Points(r)) all.push_back(p);
  }
  ASSERT_GT(all.size(), 5u);
  for (size_t i = 0; i < all.size(); ++i) {
    QoUtListDelete(all[i]->accesses, err);
    // Points from the fourth on keep an empty list, not a null one: computed, but never seen.
    all[i]->accesses = QoCvNewAccessList(err);
    if (i < 3) QoCvAddAccess(&all[i]->accesses, s, s + 100, Data(kSat1), err);
    all[i]->status = 8;  // left from an earlier cycle
  }
  d->grid.computedLevel = d->grid.builtLevel;
  const std::string fom = path + "/FigureOfMerit/simple";
  QoUtCreateInst((path + "/FigureOfMerit").c_str(), "simple", err);
  auto* fm = reinterpret_cast<QoTFmDefinition*>(Data(fom));
  ASSERT_NE(fm, nullptr);
  // showAnim lives in the figure's gfx, which has to exist before the flag can be set.
  ExecFirst(fom.c_str(), QO_LOCAL, "InitGfx", 0, err);
  ASSERT_NE(fm->gfx, nullptr);
  fm->gfx->showAnim = 1;

  d->gfx->showAnimation = 1;
  d->satisfactionColor = 6;
  QoTAnimCycleData cycle{};
  // Inside the accesses, which run from s to s + 100.
  cycle.time = s + 50;
  ExecFirst(path.c_str(), QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(&cycle), err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(Elements(d->gfx->animSeg)[QO_GX_GMMK], 3);
  // The whole status word is compared, so the 8 set above must be gone from satisfied and
  // unsatisfied points alike.
  for (size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(all[i]->status, i < 3 ? fm->statusBit : 0u) << i;
  EXPECT_EQ(Elements(fm->gfx->animSeg)[QO_GX_GMMK], 0);  // the figure was not cycled itself

  // no point satisfied at this time: nothing drawn
  cycle.time = s + 200;
  // At s + 200 the accesses have ended. The three markers of the cycle before must go too, so a
  // cycle clears the segment even when it has nothing to draw.
  ExecFirst(path.c_str(), QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(&cycle), err);
  EXPECT_EQ(Elements(d->gfx->animSeg)[QO_GX_GMMK], 0);

  // Same time as the first cycle, with only the definition's flag off, so the markers now have to
  // turn up in the figure's own segment.
  d->gfx->showAnimation = 0;
  cycle.time = s + 50;
  ExecFirst(path.c_str(), QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(&cycle), err);
  EXPECT_GT(Elements(fm->gfx->animSeg)[QO_GX_GMMK], 0);
}

}  // namespace
