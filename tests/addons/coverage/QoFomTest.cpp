// Figures of merit on the started program: the default type, the status bits, satisfaction
// over a computed grid, and the .fm file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "CoverageWorld.h"
#include "addons/coverage/fom/QoFmGfx.h"
#include "addons/coverage/fom/QoFmStats.h"
#include "addons/coverage/fom/QoFom.h"
#include "core/QoDbSubObj.h"
#include "graphics/QoGxSeg.h"
#include "objects/scenario/QoScen.h"

namespace {

using namespace cvtest;

// Fixture for the tests below: each test gets its own coverage "cov", a grid over latitudes -20 to
// 20 degrees and three hours (10800 s), with no assets and no figures of merit yet. Tests add what
// they need through Make or MakeWithGfx.
class Fom : public CoverageWorld {
 protected:
  // Root of the paths in these tests: a figure of merit named x lives at cov + "/FigureOfMerit/x",
  // and messages are sent to that path.
  std::string cov = kCovSlot + "/cov";
  QoTCvDefinition* d = nullptr;
  // The base set-up runs first because MakeBand needs the started program. A fatal assertion in
  // SetUp keeps googletest from running the test body, so the tests use d without checking it
  // again.
  void SetUp() override {
    CoverageWorld::SetUp();
    d = MakeBand("cov", -20, 20, 6, 3 * 3600);
    ASSERT_NE(d, nullptr);
  }
  // Creates the instance under "cov" and looks its record up again by path. err is zeroed first,
  // so the code left afterwards belongs to this creation and not to an earlier call. A refused
  // creation gives null.
  QoTFmDefinition* Make(const std::string& name, QoErr& err) {
    err = 0;
    QoUtCreateInst((cov + "/FigureOfMerit").c_str(), name.c_str(), err);
    return reinterpret_cast<QoTFmDefinition*>(Data(cov + "/FigureOfMerit/" + name));
  }
  // A figure of merit of the type with its graphics record.
  QoTFmDefinition* MakeWithGfx(const std::string& name, const char* type, QoErr& err) {
    // A new figure of merit has no graphics record; the InitGfx message makes the one behind
    // fm->gfx. Tests that set contours, legends or markers need this instead of plain Make.
    const std::string path = cov + "/FigureOfMerit/" + name;
    QoTFmDefinition* fm = Make(name, err);
    QoFmSetType(path.c_str(), fm, type, nullptr, err);
    ExecFirst(path.c_str(), QO_LOCAL, "InitGfx", 0, err);
    return fm;
  }
};

TEST_F(Fom, ANewFigureOfMeritTakesSimpleCoverageAndABit) {
  QoErr err = 0;
  QoTFmDefinition* a = Make("a", err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->type, nullptr);
  EXPECT_STREQ(a->type->name, "SimpleCoverage");
  EXPECT_EQ(a->parent, d);
  EXPECT_EQ(a->statusBit, 1u);
  QoTFmDefinition* b = Make("b", err);
  EXPECT_EQ(b->statusBit, 2u);
  // a held bit 1 and b holds bit 2. Unloading a clears bit 1 in the coverage's word, so 3 becomes
  // 2 and the low bit is free for the next creation.
  QoUtUnloadInst((cov + "/FigureOfMerit/a").c_str(), err);
  EXPECT_EQ(d->statusBits, 2u);  // its bit came back
  // past the 32 bits of the word a further one is refused, and said so
  for (int i = 0; i < 31; ++i) Make("f" + std::to_string(i), err);
  // b still holds one bit and the loop took 31 more, which fills the word: 1 + 31 = 32. Make
  // zeroes err on each call, so this checks the last of the 31.
  EXPECT_EQ(err, 0u);
  // Cleared so that the search below can find nothing but what the refused creation posts.
  pyxtest::Posts().clear();
  QoTFmDefinition* over = Make("over", err);
  EXPECT_NE(err, 0u);
  EXPECT_EQ(over, nullptr);
  // A refusal must leave nothing behind: no record, and no instance in the tree under that name.
  EXPECT_FALSE(Exists(cov + "/FigureOfMerit/over"));
  EXPECT_TRUE(pyxtest::Posted("no status bit left"));
}

TEST_F(Fom, SatisfactionMarksThePointsOfTheGrid) {
  QoErr err = 0;
  // One satellite as the asset gives real accesses, so the number per point varies over the grid.
  // The checks further down depend on that variation.
  QoCvAddAsset(cov.c_str(), d, Data(kSat1), err);
  QoCvComputeAccesses(cov.c_str(), d, nullptr, err);
  ASSERT_EQ(err, 0u);
  QoTFmDefinition* simple = Make("simple", err);
  QoTFmDefinition* count = Make("count", err);
  // The type is asked for by its spaced display name and stored under the unspaced one; both forms
  // are used as arguments in these tests.
  QoFmSetType((cov + "/FigureOfMerit/count").c_str(), count, "Number Of Accesses", nullptr, err);
  ASSERT_STREQ(count->type->name, "NumberOfAccesses");
  count->applySatisfaction = 1;
  count->satisfactionType = 2;  // AtLeast
  count->threshold = 2;
  QoCvGridApply(d, d->grid.levelCount, QoCvMarkPointStatus, nullptr, nullptr, err);
  // The request carries the regions and level in and the answer out: resultBits starts at 0 and is
  // read back after the message.
  QoTFmSatisfyRequest req{d->grid.regions, d->grid.levelCount, 3, HUGE_VAL, 1, 0};
  // Sent to the coverage with QO_DOWN, one message reaches both figures of merit beneath it, and
  // each adds its own bit to the shared request. With bits 1 and 2 the result is 3.
  Exec(cov.c_str(), QO_DOWN, "EvaluateSatisfaction", reinterpret_cast<QoWord>(&req), nullptr, err);
  EXPECT_EQ(req.resultBits, simple->statusBit | count->statusBit);
  int covered = 0, twice = 0, checked = 0;
  for (int32_t r = 0; r < d->grid.regions->count; ++r)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[r]))) {
      // The expectation comes from the point's own access list, not from the status word. A point
      // with 0 accesses has neither bit, with 1 only the bit of simple, with 2 or more both.
      const size_t n = Of(QoCvPointAccesses(p)).size();
      EXPECT_EQ((p->status & simple->statusBit) != 0, n > 0);
      EXPECT_EQ((p->status & count->statusBit) != 0, n >= 2);
      covered += n > 0;
      twice += n >= 2;
      ++checked;
    }
  EXPECT_GT(covered, 0);
  EXPECT_GT(twice, 0);
  // Guards against an empty test: some points must pass the threshold of 2 and some must fall
  // short of it.
  EXPECT_LT(twice, checked);
  // satisfaction on but no rule: a counting type takes no part
  count->satisfactionType = 0;
  // The same request is sent again, so its answer is cleared by hand. A bit left from the first
  // evaluation could otherwise pass for an answer of the second.
  req.resultBits = 0;
  Exec(cov.c_str(), QO_DOWN, "EvaluateSatisfaction", reinterpret_cast<QoWord>(&req), nullptr, err);
  EXPECT_EQ(req.resultBits, simple->statusBit);
}

TEST_F(Fom, TheFileKeepsTypeSettingsAndASmallThreshold) {
  QoErr err = 0;
  const std::string path = cov + "/FigureOfMerit/gaps";
  QoTFmDefinition* fm = Make("gaps", err);
  QoFmSetType(path.c_str(), fm, "NumberOfGaps", nullptr, err);
  auto* c = static_cast<QoTFmCountDefn*>(fm->defn);
  // Each value set here differs from what a new record is expected to hold, and is read back after
  // the reload. The maximum of 1234.5 has a fraction so that a loss of decimals would show.
  c->countType = QO_FM_COUNT_PERDAYINSPAN;
  c->useMaximum = 1;
  c->maximum = 1234.5;
  fm->applySatisfaction = 1;
  fm->satisfactionType = 5;
  fm->threshold = 1e-7;
  const std::string dir = root + "/save";
  std::filesystem::create_directories(dir);
  QoTDbSaveRequest save{path.c_str(), dir.c_str(), 0, 0, 1, 0, 0};
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), err);
  ASSERT_EQ(err, 0u);
  const std::string first = apptest::ReadFile(dir + "/gaps.fm");
  // The type's settings sit in a nested block named after the type, and the enumeration is written
  // as a word, not as its number.
  EXPECT_NE(first.find("\n    BEGIN NumberOfGaps\n        CountType          PerDayInSpan\n"),
            std::string::npos)
      << first;
  // The instance is unloaded and made anew, so what is checked next can come from the file alone.
  // The new one starts as SimpleCoverage, which makes the type name itself part of the proof.
  QoUtUnloadInst(path.c_str(), err);
  fm = Make("gaps", err);
  QoTLoadRequest load{path.c_str(), dir.c_str(), 1, 0};
  ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(fm->type, nullptr);
  EXPECT_STREQ(fm->type->name, "NumberOfGaps");
  // The earlier c pointed into the unloaded instance's settings, so it has to be fetched again
  // from the new record.
  c = static_cast<QoTFmCountDefn*>(fm->defn);
  EXPECT_EQ(c->countType, QO_FM_COUNT_PERDAYINSPAN);
  EXPECT_EQ(c->useMaximum, 1);
  EXPECT_EQ(c->maximum, 1234.5);
  EXPECT_EQ(fm->satisfactionType, 5);
  // An exact comparison on purpose: with six decimals 1e-7 would be written as 0.000000 and read
  // back as 0.
  EXPECT_EQ(fm->threshold, 1e-7);  // written with every digit
  // a save writes a new file and renames it over the old one
  const auto inode = [](const std::string& f) {
    struct stat st {};
    // A file that cannot be examined gives 0, so a missing file does not match the number of one
    // that exists.
    return ::stat(f.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  // Writing into the old file would keep its inode number. A new file that exists beside the old
  // one until the rename must have another, so a changed number with unchanged text shows the
  // replacement.
  const auto before = inode(dir + "/gaps.fm");
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), err);
  EXPECT_EQ(apptest::ReadFile(dir + "/gaps.fm"), first);
  EXPECT_NE(inode(dir + "/gaps.fm"), before);
  // a folder that cannot take the file: a failure, said with the file's name
  const std::string missing = root + "/no/such/folder";
  // The folder is never created, so the file cannot be opened there. The request is otherwise the
  // same as the one that worked.
  QoTDbSaveRequest bad{path.c_str(), missing.c_str(), 0, 0, 1, 0, 0};
  pyxtest::Posts().clear();
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&bad), err);
  EXPECT_NE(err, 0u);
  EXPECT_TRUE(pyxtest::Posted("no/such/folder/gaps.fm"));
  // a satisfaction type none of the five words keeps the old one; "%lf" thresholds read too
  apptest::WriteFile(dir + "/gaps.fm",
                     "pyx.v.4.0\nBEGIN FigureOfMerit\nBEGIN FomDefinition\n"
                     "    SatisfactionType     Sideways\n    SatisfactionThreshold    2.500000\n"
                     "END FomDefinition\nEND FigureOfMerit\n");
  // This load goes into the existing record, not a new one. The file names only two settings, so
  // the 5 checked next is the value the record held before.
  ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), err);
  EXPECT_EQ(fm->satisfactionType, 5);
  EXPECT_EQ(fm->threshold, 2.5);
}

TEST_F(Fom, PointAndRegionTexts) {
  QoErr err = 0;
  const std::string simple = cov + "/FigureOfMerit/simple", count = cov + "/FigureOfMerit/count";
  Make("simple", err);
  QoTFmDefinition* c = Make("count", err);
  QoFmSetType(count.c_str(), c, "NumberOfAccesses", nullptr, err);
  auto* r = static_cast<QoTCvRegion*>(d->grid.regions->entries[0]);
  std::vector<QoTCvPoint*> pts = Points(r);
  ASSERT_GE(pts.size(), 3u);
  // Accesses for the first three points. Their sum is 9, so the region text must give minimum 1,
  // maximum 6 and average 3.
  const int n[3] = {1, 2, 6};
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i >= 3) {
      // The region's other points are made inactive and left without accesses, so they drop out of
      // the statistics; counted as zeros they would change both the minimum and the average.
      pts[i]->flags &= ~QO_CV_ACTIVE;
      continue;
    }
    // Access k runs from 100k to 100k + 50 seconds, so the third point has 0 to 50, 100 to 150 and
    // so on up to 500 to 550. The 50 s gaps keep them separate, and the count stays what n says.
    for (int k = 0; k < n[i]; ++k)
      QoCvAddAccess(&pts[i]->accesses, 100.0 * k, 100.0 * k + 50, 1, err);
  }
  // The accesses were put in by hand, without a compute run, so the grid has to be marked as
  // computed down to its last level by hand too.
  d->grid.computedLevel = d->grid.levelCount;
  // The region gets a list of its own whose address is remembered. The check after the region text
  // compares the pointer, so an equal but different list would fail.
  QoTList* own = QoCvNewAccessList(err);
  r->accesses = own;
  auto text = [&](const std::string& fom, const char* msg, void* item) {
    char* t = reinterpret_cast<char*>(
        ExecFirst(fom.c_str(), QO_LOCAL, msg, reinterpret_cast<QoWord>(item), err));
    // The message returns a heap string that belongs to the caller. It is copied before it is
    // freed, and no answer at all becomes an empty string.
    std::string out = t ? t : "";
    QoMMemFree(t, err);
    return out;
  };
  const std::string region = text(count, "RegionSelectMessage", r);
  EXPECT_NE(region.find("The minimum value of Number Of Accesses is 1\n"), std::string::npos)
      << region;
  EXPECT_NE(region.find("The maximum value of Number Of Accesses is 6\n"), std::string::npos)
      << region;
  EXPECT_NE(region.find("The average value of Number Of Accesses is 3.000000\n"), std::string::npos)
      << region;
  EXPECT_EQ(r->accesses, own);  // the region's own list is back
  // the parent's description first (its closing blank line dropped), then the value
  auto endsWith = [](const std::string& t, const std::string& tail) {
    // The length is compared first because the subtraction is unsigned: with a text shorter than
    // the tail it would wrap to a huge position and compare would throw.
    return t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
  };
  const std::string point = text(simple, "PointSelectMessage", pts[3]);
  EXPECT_TRUE(endsWith(point, "Point is not covered\nSimple Coverage is not satisfied\n\n"))
      << point;
  // Position 0 means the text begins with the location, so the parent's description comes before
  // the figure of merit's own lines.
  EXPECT_EQ(point.find("Point Location (Lat/Lon): "), 0u) << point;
  EXPECT_TRUE(endsWith(text(simple, "PointSelectMessage", pts[0]),
                       "assets\nSimple Coverage is satisfied\n\n"));
  EXPECT_TRUE(endsWith(text(count, "PointSelectMessage", pts[2]),
                       "assets\nThe value of Number Of Accesses is 6\n\n"));
  // statistics: one value has no spread; many values keep theirs without cancelling
  QoTFmStats s{};
  s.mask = 15;
  QoFmRegionStats(HUGE_VAL, r, 5, QoFmNumAccStaticValue, c->defn, &s, err);
  EXPECT_EQ(s.count, 3);
  // The spread divides by count - 1. For 1, 2 and 6 around the mean 3 the squares are 4, 1 and 9,
  // so 14 / 2 = 7 and the result is the root of 7, about 2.646.
  EXPECT_NEAR(s.stdDev, std::sqrt(((1 - 3.0) * (1 - 3.0) + 1 + 9) / 2), 1e-12);
  // far from 0 the one-pass sums cancel; the spread is the same
  QoFmRegionStats(
      HUGE_VAL, r, 5,
      [](double t, const QoTCvPoint* p, void* data, QoErr& e) {
        // Shifting each value by 1e9 leaves the spread alone but makes the squares about 1e18,
        // where neighbouring doubles are 128 apart. A plain sum of squares would lose the 14 that
        // the spread is made of.
        return 1e9 + QoFmNumAccStaticValue(t, p, data, e);
      },
      c->defn, &s, err);
  EXPECT_NEAR(s.stdDev, std::sqrt(7.0), 1e-6);
  EXPECT_NEAR(s.mean, 1e9 + 3, 1e-6);
  for (size_t i = 1; i < 3; ++i) pts[i]->flags &= ~QO_CV_ACTIVE;
  // One active point is left, with value 1. Dividing by count - 1 would mean dividing by 0, so the
  // spread is defined as 0 here. The count of 1 also shows that the call starts s afresh and does
  // not add to the earlier 3.
  QoFmRegionStats(HUGE_VAL, r, 5, QoFmNumAccStaticValue, c->defn, &s, err);
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.stdDev, 0.0);
}

TEST_F(Fom, TheGraphicsSectionsKeepLevelsLegendsAndTheAccumulation) {
  QoErr err = 0;
  const std::string path = cov + "/FigureOfMerit/g";
  QoTFmDefinition* fm = MakeWithGfx("g", "RevisitTime", err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(fm->gfx, nullptr);
  QoTFmGfx* g = fm->gfx;
  EXPECT_EQ(g->staticMarker, 3);
  EXPECT_EQ(g->animMarker, 2);
  g->staticContours = QoFmNewContourList(err);
  // The levels are added out of order on purpose. After the reload entry 0 must still be 20, which
  // a list sorted by value would not give.
  for (double v : {20.0, 10.0, 30.0}) QoFmAddContourLevel(g->staticContours, v, 4, 3, err);
  g->animContours = QoFmNewContourList(err);
  QoFmAddContourLevel(g->animContours, 1e-7, 5, 2, err);
  // Only the dynamic legend is switched on for the map. After the load it must have annotation
  // items, while the static one has none.
  g->dynamicLegend->drawOnMap = 1;
  g->dynamicLegend->title = "Revisit now";
  // Seventeen significant digits are enough to name one double exactly, so the reload can be
  // compared for equality; six decimals would give 12.345679.
  g->staticLegend->x = 12.345678901234567;  // positions and sizes read back as they were
  g->staticLegend->colorWidth = 1e-7;
  g->accumulation = 5;  // NotUpToCurrent
  const std::string dir = root + "/save";
  std::filesystem::create_directories(dir);
  QoTDbSaveRequest save{path.c_str(), dir.c_str(), 0, 0, 1, 0, 0};
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), err);
  const std::string first = apptest::ReadFile(dir + "/g.fm");
  EXPECT_NE(first.find("    AccumulationType     NotUpToCurrent\n"), std::string::npos) << first;
  // A second save with nothing changed must give the same bytes, so saving leaves the record as it
  // was.
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), err);
  EXPECT_EQ(apptest::ReadFile(dir + "/g.fm"), first);
  QoUtUnloadInst(path.c_str(), err);
  fm = Make("g", err);
  // The new instance has no graphics record, so one is made before the load; the sections for
  // contours and legends fill that record.
  ExecFirst(path.c_str(), QO_LOCAL, "InitGfx", 0, err);
  QoTLoadRequest load{path.c_str(), dir.c_str(), 1, 0};
  ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), err);
  ASSERT_EQ(err, 0u);
  // The old g went away with the unloaded instance. From here on g is the loaded record's.
  g = fm->gfx;
  ASSERT_NE(g->staticContours, nullptr);
  ASSERT_EQ(g->staticContours->count, 3);
  EXPECT_EQ(static_cast<QoTFmContourLevel*>(g->staticContours->entries[0])->value,
            20);  // file order
  EXPECT_EQ(static_cast<QoTFmContourLevel*>(g->staticContours->entries[2])->value, 30);
  EXPECT_EQ(static_cast<QoTFmContourLevel*>(g->animContours->entries[0])->value, 1e-7);
  EXPECT_EQ(g->accumulation, 5);
  EXPECT_EQ(g->dynamicLegend->title, "Revisit now");
  EXPECT_EQ(g->staticLegend->x, 12.345678901234567);
  EXPECT_EQ(g->staticLegend->colorWidth, 1e-7);
  EXPECT_FALSE(g->dynamicLegend->annot.items.empty());  // drawn on the map: laid out
  EXPECT_TRUE(g->staticLegend->annot.items.empty());
  // Closes the circle: saved, loaded into a new instance and saved again, the text must be
  // identical. This also covers settings that have no check of their own.
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), err);
  EXPECT_EQ(apptest::ReadFile(dir + "/g.fm"), first);
  // a format that would read memory is refused with a post naming the file
  std::string text = first;
  // The test fails here if the line is not in the file as expected. Without that check the
  // replacement would be made at an invalid position.
  const size_t at = text.find("            Format           %.0f");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string("            Format           %.0f").size(),
               "            Format           %s%n");
  apptest::WriteFile(dir + "/g.fm", text);
  pyxtest::Posts().clear();
  ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), err);
  // A level is a number, while %s and %n both take pointers. The loader keeps the format the
  // record already had, so the legend still has %.0f.
  EXPECT_EQ(fm->gfx->staticLegend->format, "%.0f");
  EXPECT_TRUE(pyxtest::Posted("g.fm"));
  ExecFirst(path.c_str(), QO_LOCAL, "RemoveGfx", 0, err);
  EXPECT_EQ(fm->gfx, nullptr);
}

TEST_F(Fom, StaticContoursColourEachPointByItsBand) {
  QoErr err = 0;
  const std::string path = cov + "/FigureOfMerit/c";
  QoTFmDefinition* fm = MakeWithGfx("c", "NumberOfAccesses", err);
  QoTFmGfx* g = fm->gfx;
  ASSERT_NE(g, nullptr);
  // Two levels make two bands: values from 1 up to below 3 take colour 21, values from 3 upwards
  // take colour 22, and values below 1 are not drawn.
  g->staticContours = QoFmNewContourList(err);
  QoFmAddContourLevel(g->staticContours, 1, 21, 3, err);
  QoFmAddContourLevel(g->staticContours, 3, 22, 3, err);
  QoFmContourLevelsPrepare(g->staticContours, 4, 0, err);
  g->showStaticContours = 1;
  // points with 0, 1, 2, 3 and 5 accesses: not drawn, band 1, band 1, band 2, band 2
  std::vector<QoTCvPoint*> pts;
  for (int32_t r = 0; r < d->grid.regions->count; ++r)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[r])))
      pts.push_back(p);
  // Point i gets counts[i % 5] accesses. Ten points, for example, give two undrawn, four in band 1
  // (1, 2, 1, 2) and four in band 2 (3, 5, 3, 5).
  const int counts[5] = {0, 1, 2, 3, 5};
  for (size_t i = 0; i < pts.size(); ++i)
    for (int k = 0; k < counts[i % 5]; ++k)
      QoCvAddAccess(&pts[i]->accesses, 100.0 * k, 100.0 * k + 50, 1, err);
  d->grid.computedLevel = d->grid.levelCount;
  ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
  ASSERT_EQ(err, 0u);
  // walk the segment: the colour set last before each marker is its band's
  std::map<int32_t, int> byColor;
  // Colour is a state of the segment: one colour element holds for the markers after it until the
  // next. The start of -1 puts a marker drawn before any colour outside both totals, so the checks
  // below would miss it.
  int32_t color = -1;
  QoTGxSegment* s = QoGxSegFindOrCreate(g->staticSeg);
  for (QoTGxElement* e = s && s->elements ? s->elements->first : nullptr; e; e = e->next) {
    if (e->type == QO_GX_GCOL) color = static_cast<QoTGxIntRec*>(e->data)->value;
    if (e->type == QO_GX_GMMK) ++byColor[color];
  }
  size_t band1 = 0, band2 = 0;
  // The comparison adds 1 for a point with accesses and 0 for one without, so the undrawn points
  // fall into the band 1 branch and leave it unchanged.
  for (size_t i = 0; i < pts.size(); ++i) (counts[i % 5] >= 3 ? band2 : band1) += counts[i % 5] > 0;
  EXPECT_EQ(byColor[21], static_cast<int>(band1));
  EXPECT_EQ(byColor[22], static_cast<int>(band2));
  // filled points: each point's cell in its band's colour
  QoFmContourLevelsPrepare(g->staticContours, 4, 1, err);
  // The levels were prepared with 1 as the last number where it was 0 before, so each drawn point
  // now comes out as a polygon (QO_GX_GMPG) instead of a marker.
  ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
  std::map<int32_t, int> cells;
  s = QoGxSegFindOrCreate(g->staticSeg);
  for (QoTGxElement* e = s && s->elements ? s->elements->first : nullptr; e; e = e->next) {
    if (e->type == QO_GX_GCOL) color = static_cast<QoTGxIntRec*>(e->data)->value;
    if (e->type == QO_GX_GMPG) ++cells[color];
  }
  EXPECT_EQ(cells[21], static_cast<int>(band1));
  EXPECT_EQ(cells[22], static_cast<int>(band2));
  QoFmContourLevelsPrepare(g->staticContours, 4, 0, err);
  // satisfaction drawn without contours: only the points that meet the rule
  g->showStaticContours = 0;
  fm->applySatisfaction = 1;
  fm->satisfactionType = 2;  // AtLeast 3
  // AtLeast 3 admits the points with 3 and 5 accesses, the same ones that made up band 2. That is
  // why the marker count is compared with band2.
  fm->threshold = 3;
  ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
  int markers = 0;
  s = QoGxSegFindOrCreate(g->staticSeg);
  for (QoTGxElement* e = s && s->elements ? s->elements->first : nullptr; e; e = e->next)
    markers += e->type == QO_GX_GMMK;
  EXPECT_EQ(markers, static_cast<int>(band2));
}

// The layer's elements in order: each one's kind, and the colour of a colour element.
std::vector<std::pair<int32_t, int32_t>> DrawnKinds(int32_t seg) {
  // Two of these lists are equal when the layers hold the same kinds and colours in the same
  // order. Marker positions are not part of the comparison.
  std::vector<std::pair<int32_t, int32_t>> out;
  QoTGxSegment* s = QoGxSegFindOrCreate(seg);
  for (QoTGxElement* e = s && s->elements ? s->elements->first : nullptr; e; e = e->next)
    out.emplace_back(e->type,
                     e->type == QO_GX_GCOL ? static_cast<QoTGxIntRec*>(e->data)->value : 0);
  return out;
}

TEST_F(Fom, EveryPointIsJudgedAlikeOnOneThreadAndOnFour) {
  QoErr err = 0;
  QoTCvDefinition* fine = MakeBand("fine", -60, 60, 1, 86400);
  ASSERT_NE(fine, nullptr);
  std::vector<QoTCvPoint*> pts;
  for (int32_t r = 0; r < fine->grid.regions->count; ++r)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(fine->grid.regions->entries[r])))
      pts.push_back(p);
  ASSERT_GT(pts.size(), 10000u);  // many blocks of points, enough for every thread
  // 0 to 6 accesses a point, their lengths and gaps varying with the point
  for (size_t i = 0; i < pts.size(); ++i)
    for (size_t k = 0; k < i % 7; ++k) {
      // Starts grow with the square of k: 0, 3000, 12000, 27000, 48000 and 75000 s, plus at most
      // 840 for the point. No access lasts longer than 700 s, so they never overlap, and the gaps
      // differ in length. Because 7, 13 and 11 share no factor, the pattern repeats only after
      // 1001 points.
      const double start = 3000.0 * static_cast<double>(k * k) + static_cast<double>(i % 13) * 70;
      QoCvAddAccess(&pts[i]->accesses, start, start + 300 + static_cast<double>(i % 11) * 40, 1,
                    err);
    }
  fine->grid.computedLevel = fine->grid.levelCount;
  // One set-up to draw. A satisfaction of 0 means no rule, and contours is a switch; with both at
  // 0 the type's own filter decides which points appear.
  struct Case {
    const char* type;
    int32_t contours, satisfaction;
    double threshold;
  };
  const Case cases[] = {
      {"SimpleCoverage", 0, 0, 0},    // the type's filter
      {"NumberOfAccesses", 0, 0, 0},  // a counting filter
      {"NumberOfAccesses", 1, 0, 0},  // contour bands of the value
      {"NumberOfAccesses", 0, 2, 3},  // AtLeast 3
      {"RevisitTime", 0, 5, 30000},   // Below, on the gaps' statistic
      {"AccessDuration", 0, 1, 500},  // Above
  };
  const std::string base = kCovSlot + "/fine/FigureOfMerit/";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " contours " + std::to_string(c.contours) +
                 " satisfaction " + std::to_string(c.satisfaction));
    // Three cases share the type NumberOfAccesses, so the name takes a number from the settings:
    // 0, 1 and 4. Equal names would collide, since the instances are not unloaded between cases.
    const std::string name = std::string(c.type) + std::to_string(c.contours + 2 * c.satisfaction);
    QoUtCreateInst((kCovSlot + "/fine/FigureOfMerit").c_str(), name.c_str(), err);
    auto* fm = reinterpret_cast<QoTFmDefinition*>(Data(base + name));
    ASSERT_NE(fm, nullptr);
    const std::string path = base + name;
    QoFmSetType(path.c_str(), fm, c.type, nullptr, err);
    ExecFirst(path.c_str(), QO_LOCAL, "InitGfx", 0, err);
    ASSERT_NE(fm->gfx, nullptr);
    if (c.contours) {
      fm->gfx->staticContours = QoFmNewContourList(err);
      QoFmAddContourLevel(fm->gfx->staticContours, 1, 21, 3, err);
      QoFmAddContourLevel(fm->gfx->staticContours, 4, 22, 3, err);
      QoFmContourLevelsPrepare(fm->gfx->staticContours, 7, 0, err);
      fm->gfx->showStaticContours = 1;
    }
    fm->applySatisfaction = c.satisfaction != 0;
    fm->satisfactionType = c.satisfaction;
    fm->threshold = c.threshold;
    std::vector<uint32_t> status[2];
    std::vector<std::pair<int32_t, int32_t>> drawn[2];
    int32_t used[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
      QoCvSetThreadCount(run == 0 ? 1 : 4);
      // Both runs start from the same status word. Without this reset the second run could pass on
      // marks left by the first.
      for (QoTCvPoint* p : pts) p->status = 0x80000000u;  // a bit of another's, kept
      ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
      EXPECT_EQ(err, 0u);
      // Read straight after the draw it reports on, before anything else can draw.
      used[run] = QoFmDrawThreadsUsed();
      for (QoTCvPoint* p : pts) status[run].push_back(p->status);
      drawn[run] = DrawnKinds(fm->gfx->staticSeg);
    }
    // The setting outlives the loop, so it goes back to 0 before the next case is created.
    QoCvSetThreadCount(0);
    // the blocks shared over the threads set (which of them took one is the scheduler's)
    EXPECT_EQ(used[0], 1);
    EXPECT_EQ(used[1], 4);
    // Results are compared point by point and element by element, so the threads' work must be put
    // together in the grid's order, whichever thread finishes first.
    EXPECT_EQ(status[1], status[0]);
    EXPECT_EQ(drawn[1], drawn[0]);
    // neither all nor none of the points drawn, and the marks kept the other bit
    const auto markers = std::count_if(drawn[0].begin(), drawn[0].end(),
                                       [](const auto& e) { return e.first == QO_GX_GMMK; });
    EXPECT_GT(markers, 0);
    EXPECT_LT(markers, static_cast<std::ptrdiff_t>(pts.size()));
    EXPECT_TRUE(std::all_of(status[0].begin(), status[0].end(),
                            [](uint32_t s) { return (s & 0x80000000u) != 0; }));
    // Marks are checked for the cases drawn by a filter or a rule; the contour case has neither
    // and is left out.
    if (!c.contours) {
      const auto marked = std::count_if(status[0].begin(), status[0].end(),
                                        [&](uint32_t s) { return (s & fm->statusBit) != 0; });
      EXPECT_GT(marked, 0);
      EXPECT_LT(marked, static_cast<std::ptrdiff_t>(pts.size()));
    }
  }
}

TEST_F(Fom, ReportTextsOfTheTypes) {
  QoErr err = 0;
  const std::string path = cov + "/FigureOfMerit/t";
  QoTFmDefinition* fm = Make("t", err);
  auto lines = [&](const char* msg) {
    // The message answers with a list of strings that the caller deletes. They are copied out
    // first, and a null list gives no lines.
    std::vector<std::string> out;
    auto* l = reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_LOCAL, msg, 0, err));
    for (int32_t i = 0; l && i < l->count; ++i) out.emplace_back(static_cast<char*>(l->entries[i]));
    QoUtListDelete(l, err);
    return out;
  };
  // The message name is the type's display name, with its spaces, followed by GenInfo. The drawing
  // hooks use the unspaced name, as in SimpleCoverageDrawGfx.
  EXPECT_EQ(lines("Simple CoverageGenInfo"), std::vector<std::string>{"Simple Coverage FOM"});
  QoFmSetType(path.c_str(), fm, "NumberOfGaps", nullptr, err);
  auto* c = static_cast<QoTFmCountDefn*>(fm->defn);
  const struct {
    int32_t type, useMin, useMax;
    const char* line;
  } cases[] = {
      {0, 0, 0, "Total Number Of Gaps"},
      {2, 0, 0, "Number Of Gaps Per Day"},
      {1, 0, 1, "Number of gaps shorter than 600.000000 seconds in duration"},
      {3, 1, 0, "Number of gaps longer than 60.000000 seconds in duration per day"},
      {1, 1, 1, "Number of gaps between 60.000000 and 600.000000 seconds in duration"},
  };
  // Both limits are set once for all cases; the use flags choose which of them appear. With only
  // the maximum in use the text is "shorter than 600", with both it is "between 60 and 600".
  c->minimum = 60;
  c->maximum = 600;
  for (const auto& k : cases) {
    // Types 0 and 2 give texts without limits, 1 and 3 texts with them, and 2 and 3 add "per day".
    c->countType = k.type;
    c->useMinimum = k.useMin;
    c->useMaximum = k.useMax;
    EXPECT_EQ(lines("Number Of GapsGenInfo"), std::vector<std::string>{k.line}) << k.line;
  }
  QoFmSetType(path.c_str(), fm, "Revisit Time", nullptr, err);
  EXPECT_EQ(lines("Revisit TimeGenInfo"), std::vector<std::string>{"Maximum Revisit Time"});
  QoFmSetType(path.c_str(), fm, "Dilution Of Precision", nullptr, err);
  EXPECT_EQ(lines("Dilution Of PrecisionGenInfo"),
            (std::vector<std::string>{"Average Dilution Of Precision", "Type: GDOP",
                                      "Method: Over Determined"}));
}

}  // namespace

namespace {

using namespace cvtest;

// The pointers still belong to the segment, so callers read them at once and do not hold them
// across a redraw. An empty segment gives an empty vector.
std::vector<QoTGxElement*> Elements(int32_t seg) {
  std::vector<QoTGxElement*> out;
  QoTGxSegment* s = QoGxSegFindOrCreate(seg);
  for (QoTGxElement* e = s && s->elements ? s->elements->first : nullptr; e; e = e->next)
    out.push_back(e);
  return out;
}
int Count(int32_t seg, int32_t type) {
  int n = 0;
  for (QoTGxElement* e : Elements(seg)) n += e->type == type;
  return n;
}

// Adds nothing to Fom; the separate name lets the graphics tests be listed and filtered as a suite
// of their own.
class FomGfx : public Fom {};

TEST_F(FomGfx, LegendsOnTheMapAndTheLayerShownHiddenAndCleared) {
  QoErr err = 0;
  const std::string path = cov + "/FigureOfMerit/g";
  QoTFmDefinition* fm = MakeWithGfx("g", "RevisitTime", err);
  ASSERT_EQ(err, 0u);
  QoTFmGfx* g = fm->gfx;
  // under the top segment: child, the two legends, the dynamic animation layer, the static one
  std::vector<int32_t> kids;
  // Walks the children in sibling order and compares the whole list, so a layer added, dropped or
  // moved fails the test.
  for (QoTGxSegment* c = QoGxSegFindOrCreate(g->topSeg)->firstChild; c; c = c->next)
    kids.push_back(c->id);
  EXPECT_EQ(kids, (std::vector<int32_t>{g->childSeg, g->staticLegend->segment,
                                        g->dynamicLegend->segment, g->animSeg, g->staticSeg}));
  EXPECT_EQ(QoGxSegFindOrCreate(g->animSeg)->isStatic, 0);
  // a gap at every point with accesses: all of them drawn by the gap filter
  int withGap = 0;
  for (int32_t r = 0; r < d->grid.regions->count; ++r)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[r]))) {
      // One access of 100 s leaves a gap of 100 s before it and, in a span of 10800 s, one of
      // 10600 s after it. Each point therefore has a gap to be drawn.
      QoCvAddAccess(&p->accesses, d->interval->start + 100, d->interval->start + 200, 1, err);
      ++withGap;
    }
  d->grid.computedLevel = d->grid.levelCount;
  g->staticContours = QoFmNewContourList(err);
  for (double v : {0.0, 600.0, 3600.0}) QoFmAddContourLevel(g->staticContours, v, 7, 3, err);
  QoFmContourLevelsPrepare(g->staticContours, 3, 0, err);
  g->staticLegend->drawOnMap = 1;
  int32_t reset = 1;
  QoFmLegendTitles(path.c_str(), fm, &reset, err);
  EXPECT_EQ(g->staticLegend->title, "Revisit Time - Static Contours");
  EXPECT_EQ(g->staticLegend->discrete, 0);  // a real type: boundary labels
  ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(Count(g->staticSeg, QO_GX_GMMK), withGap);
  // the laid-out legend drawn in window pixels: background and three boxes, outline, texts
  EXPECT_EQ(Count(g->staticLegend->segment, QO_GX_GPGN), 4);
  EXPECT_EQ(Count(g->staticLegend->segment, QO_GX_GPLN), 1);
  std::vector<std::string> texts;
  for (QoTGxElement* e : Elements(g->staticLegend->segment))
    if (e->type == QO_GX_GTXT) {
      auto* t = static_cast<QoTGxTextRec*>(e->data);
      EXPECT_EQ(t->pixel, 1);
      texts.emplace_back(t->text);
    }
  // A real-valued type labels the boundaries: three levels give 0, 600 and 3600, and the + stands
  // at the open end of the last band.
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Revisit Time - Static Contours", "0", "600", "3600", "+"}));
  EXPECT_TRUE(Elements(g->dynamicLegend->segment).empty());  // not drawn on the map
  // a type change renames and re-kinds the legends
  QoFmSetType(path.c_str(), fm, "Number Of Accesses", nullptr, err);
  // Nothing but the type was changed; QoFmSetType itself brings titles and kind up to date, so
  // callers need no further QoFmLegendTitles call.
  EXPECT_EQ(g->staticLegend->title, "Number Of Accesses - Static Contours");
  EXPECT_EQ(g->staticLegend->discrete, 1);
  // ClearGfx: no type answers its hook (42), and the static layer is gone
  ExecFirst(path.c_str(), QO_LOCAL, "ClearGfx", 0, err);
  // The error only says that the type has no clearing hook of its own. The layer is emptied all
  // the same, so a caller must not read this code as "nothing was cleared".
  EXPECT_EQ(err, QO_ERR_NO_HANDLER);
  EXPECT_TRUE(Elements(g->staticSeg).empty());
  ExecFirst(path.c_str(), QO_LOCAL, "ShowGfx", 0, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoGxSegFindOrCreate(g->topSeg)->visible, 1);
  // ShowGfx redraws the static layer itself; no DrawGfx was sent since the clearing.
  EXPECT_GT(Count(g->staticSeg, QO_GX_GMMK), 0);
  ExecFirst(path.c_str(), QO_LOCAL, "HideGfx", 0, err);
  EXPECT_EQ(err, 0u);
  // Hiding does three things: it turns off the showStatic flag, makes the top segment invisible
  // and empties the static layer. The flag is what keeps the next DrawGfx from filling it again.
  EXPECT_EQ(g->showStatic, 0);
  EXPECT_EQ(QoGxSegFindOrCreate(g->topSeg)->visible, 0);
  EXPECT_TRUE(Elements(g->staticSeg).empty());
  ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
  EXPECT_TRUE(Elements(g->staticSeg).empty());  // hidden: the static layer stays empty
  ExecFirst(path.c_str(), QO_LOCAL, "ShowGfx", 0, err);
  EXPECT_EQ(g->showStatic, 1);
}

TEST_F(FomGfx, DisplayHooksOfTheTypes) {
  QoErr err = 0;
  const std::string path = cov + "/FigureOfMerit/h";
  QoTFmDefinition* fm = Make("h", err);
  // the hooks each type answers: static ones for all, animation ones where the type animates
  const struct {
    const char* type;
    bool anim;
  } types[] = {{"SimpleCoverage", true},     {"NAssetCoverage", true},  {"CoverageTime", false},
               {"RevisitTime", true},        {"AccessDuration", true},  {"NumberOfAccesses", true},
               {"NumberOfGaps", true},       {"TimeAverageGap", false}, {"ResponseTime", true},
               {"DilutionOfPrecision", true}};
  for (const auto& t : types) {
    QoErr e = 0;
    EXPECT_TRUE(
        QoUtHasHandler(path.c_str(), QO_LOCAL, (std::string(t.type) + "DrawGfx").c_str(), e))
        << t.type;
    EXPECT_EQ(QoUtHasHandler(path.c_str(), QO_LOCAL, (std::string(t.type) + "AnimGfx").c_str(), e),
              t.anim)
        << t.type;
  }
  // without a graphics record: a static hook refuses with a post, an animation hook answers nothing
  QoTAnimCycleData cycle{};
  // The time lies halfway through the accesses added further down, which run from 100 to 200 s
  // after the start.
  cycle.time = d->interval->start + 150;
  pyxtest::Posts().clear();
  EXPECT_EQ(ExecFirst(path.c_str(), QO_LOCAL, "SimpleCoverageDrawGfx", 0, err), 0);
  EXPECT_EQ(err, QO_CV_ERR_ARG);
  EXPECT_TRUE(pyxtest::Posted("QoFmSmpCov"));
  EXPECT_EQ(ExecFirst(path.c_str(), QO_LOCAL, "SimpleCoverageAnimGfx",
                      reinterpret_cast<QoWord>(&cycle), err),
            0);
  // The same missing record gives two outcomes: the static hook sets an argument error, the
  // animation hook returns 0 with no error.
  EXPECT_EQ(err, 0u);
  ExecFirst(path.c_str(), QO_LOCAL, "InitGfx", 0, err);
  for (int32_t r = 0; r < d->grid.regions->count; ++r)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[r])))
      for (QoWord a : {1, 2, 3, 4})
        QoCvAddAccess(&p->accesses, d->interval->start + 100, d->interval->start + 200, a, err);
  d->grid.computedLevel = d->grid.levelCount;
  QoTFmGfx* g = fm->gfx;
  ExecFirst(path.c_str(), QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(&cycle), err);
  EXPECT_EQ(err, 0u);
  EXPECT_GT(Count(g->animSeg, QO_GX_GMMK), 0);  // CurrentOnly: in access at the time
  // a type without an animation hook draws nothing and says so
  QoFmSetType(path.c_str(), fm, "CoverageTime", nullptr, err);
  ExecFirst(path.c_str(), QO_LOCAL, "AnimCycle", reinterpret_cast<QoWord>(&cycle), err);
  EXPECT_EQ(err, QO_ERR_NO_HANDLER);
  // The markers of the previous cycle must be gone too: a type that cannot animate leaves an empty
  // layer, not the old type's picture.
  EXPECT_EQ(Count(g->animSeg, QO_GX_GMMK), 0);
  // the DOP's static layer has no filter: nothing without a rule or contours
  QoFmSetType(path.c_str(), fm, "DilutionOfPrecision", nullptr, err);
  ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Count(g->staticSeg, QO_GX_GMMK), 0);
  fm->applySatisfaction = 1;
  fm->satisfactionType = 2;  // AtLeast 0: every point
  fm->threshold = 0;
  // Only the satisfaction rule has changed since the empty draw above, so the markers come from
  // the rule.
  ExecFirst(path.c_str(), QO_LOCAL, "DrawGfx", 0, err);
  EXPECT_GT(Count(g->staticSeg, QO_GX_GMMK), 0);
}

}  // namespace

namespace {

using namespace cvtest;

// The readers' word rules: yes/no by their first three or two letters, keyword values by
// the length of the keyword's word, anything else leaving the field as it was.
TEST_F(Fom, YesNoAndPrefixRulesOfTheFile) {
  QoErr err = 0;
  const std::string path = cov + "/FigureOfMerit/w";
  QoTFmDefinition* fm = Make("w", err);
  ExecFirst(path.c_str(), QO_LOCAL, "InitGfx", 0, err);
  ASSERT_NE(fm->gfx, nullptr);
  QoTFmGfx* g = fm->gfx;
  const std::string dir = root + "/rules";
  std::filesystem::create_directories(dir);
  // before is written into the field ahead of each load, so a word that is not accepted shows as
  // an unchanged value. The pointers lead into one record that is kept throughout, which is why
  // InitGfx has to run before the table is built.
  struct Case {
    const char* section;
    const char* line;
    int32_t* field;
    int32_t before, after;
  };
  // "yesplease" counts as yes and "nope" as no, but "Nah" and a lone "Y" match neither. "atmostly"
  // begins with the whole of AtMost, case aside, and gives 4; "AtLeas" is a letter short and
  // leaves 1. Orientation is stricter: "vertmaxtomin" is taken, while the extra X of
  // "VertMaxToMinX" is refused. A number must be a number to its end, so "4x" leaves the marker at
  // 3.
  const Case cases[] = {
      {"FomDefinition", "ApplySatisfaction yesplease", &fm->applySatisfaction, 0, 1},
      {"FomDefinition", "ApplySatisfaction Nah", &fm->applySatisfaction, 1, 1},
      {"FomDefinition", "ApplySatisfaction nope", &fm->applySatisfaction, 1, 0},
      {"FomDefinition", "SatisfactionType atmostly", &fm->satisfactionType, 0, 4},
      {"FomDefinition", "SatisfactionType AtLeas", &fm->satisfactionType, 1, 1},
      {"Graphics", "ShowStatic no", &g->showStatic, 1, 0},
      {"Graphics", "ShowAnim Y", &g->showAnim, 0, 0},
      {"Graphics", "StaticFillPoints YES", &g->staticFill, 0, 1},
      {"Graphics", "ShareContours maybe", &g->shareContours, 1, 1},
      {"Graphics", "AccumulationType UpToCurrentAlways", &g->accumulation, 1, 2},
      {"Graphics", "AccumulationType notcurrent", &g->accumulation, 1, 4},
      {"Graphics", "AccumulationType NotUpToCurrent", &g->accumulation, 1, 5},
      {"Graphics", "AccumulationType CurrentOnly", &g->accumulation, 2, 1},
      {"Graphics", "AccumulationType Sometimes", &g->accumulation, 4, 4},
      {"Graphics", "Begin DynamicLegend\n IsDiscreet nO\n End DynamicLegend",
       &g->dynamicLegend->discrete, 1, 0},
      {"Graphics", "BEGIN StaticLegend\n DrawLegendOnMap yess\n END StaticLegend",
       &g->staticLegend->drawOnMap, 0, 1},
      {"Graphics", "Begin StaticLegend\n Orientation VertMaxToMinX\n End StaticLegend",
       &g->staticLegend->orientation, 2, 2},
      {"Graphics", "Begin StaticLegend\n Orientation vertmaxtomin\n End StaticLegend",
       &g->staticLegend->orientation, 2, 1},
      {"Attributes", "StaticMarkerStyle 4x", &g->staticMarker, 3, 3},
      {"Attributes", "StaticMarkerStyle 5", &g->staticMarker, 3, 5},
  };
  QoTLoadRequest load{path.c_str(), dir.c_str(), 1, 0};
  for (const Case& c : cases) {
    *c.field = c.before;
    // Each case writes a complete file with a single setting in its section. The legend cases
    // carry their own Begin and End lines inside the text.
    apptest::WriteFile(dir + "/w.fm", std::string("pyx.v.4.0\nBEGIN FigureOfMerit\nBEGIN ") +
                                          c.section + "\n" + c.line + "\nEND " + c.section +
                                          "\nEND FigureOfMerit\n");
    ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), err);
    // An unknown word is not a load error: the load succeeds and the field keeps its value.
    EXPECT_EQ(err, 0u) << c.line;
    EXPECT_EQ(*c.field, c.after) << c.line;
  }
}

}  // namespace
