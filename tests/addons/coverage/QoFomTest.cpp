// Figures of merit on the started program: the default type, the status bits, satisfaction
// over a computed grid, and the .fm file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CoverageWorld.h"
#include "addons/coverage/fom/QoFom.h"
#include "addons/coverage/fom/QoFmStats.h"
#include "core/QoDbSubObj.h"

namespace {

using namespace cvtest;

class Fom : public CoverageWorld {
 protected:
  std::string cov = kCovSlot + "/cov";
  QoTCvDefinition* d = nullptr;
  void SetUp() override {
    CoverageWorld::SetUp();
    d = MakeBand("cov", -20, 20, 6, 3 * 3600);
    ASSERT_NE(d, nullptr);
  }
  QoTFmDefinition* Make(const std::string& name, QoErr& err) {
    err = 0;
    QoUtCreateInst((cov + "/FigureOfMerit").c_str(), name.c_str(), err);
    return reinterpret_cast<QoTFmDefinition*>(Data(cov + "/FigureOfMerit/" + name));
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
  QoUtUnloadInst((cov + "/FigureOfMerit/a").c_str(), err);
  EXPECT_EQ(d->statusBits, 2u);  // its bit came back
  // past the 32 bits of the word a further one is refused, and said so
  for (int i = 0; i < 31; ++i) Make("f" + std::to_string(i), err);
  EXPECT_EQ(err, 0u);
  pyxtest::Posts().clear();
  QoTFmDefinition* over = Make("over", err);
  EXPECT_NE(err, 0u);
  EXPECT_EQ(over, nullptr);
  EXPECT_FALSE(Exists(cov + "/FigureOfMerit/over"));
  EXPECT_TRUE(pyxtest::Posted("no status bit left"));
}

TEST_F(Fom, SatisfactionMarksThePointsOfTheGrid) {
  QoErr err = 0;
  QoCvAddAsset(cov.c_str(), d, Data(kSat1), err);
  QoCvComputeAccesses(cov.c_str(), d, nullptr, err);
  ASSERT_EQ(err, 0u);
  QoTFmDefinition* simple = Make("simple", err);
  QoTFmDefinition* count = Make("count", err);
  QoFmSetType((cov + "/FigureOfMerit/count").c_str(), count, "Number Of Accesses", nullptr, err);
  ASSERT_STREQ(count->type->name, "NumberOfAccesses");
  count->applySatisfaction = 1;
  count->satisfactionType = 2;  // AtLeast
  count->threshold = 2;
  QoCvGridApply(d, d->grid.levelCount, QoCvMarkPointStatus, nullptr, nullptr, err);
  QoTFmSatisfyRequest req{d->grid.regions, d->grid.levelCount, 3, HUGE_VAL, 1, 0};
  Exec(cov.c_str(), QO_DOWN, "EvaluateSatisfaction", reinterpret_cast<QoWord>(&req), nullptr, err);
  EXPECT_EQ(req.resultBits, simple->statusBit | count->statusBit);
  int covered = 0, twice = 0, checked = 0;
  for (int32_t r = 0; r < d->grid.regions->count; ++r)
    for (QoTCvPoint* p : Points(static_cast<QoTCvRegion*>(d->grid.regions->entries[r]))) {
      const size_t n = Of(p->accesses).size();
      EXPECT_EQ((p->status & simple->statusBit) != 0, n > 0);
      EXPECT_EQ((p->status & count->statusBit) != 0, n >= 2);
      covered += n > 0;
      twice += n >= 2;
      ++checked;
    }
  EXPECT_GT(covered, 0);
  EXPECT_GT(twice, 0);
  EXPECT_LT(twice, checked);
  // satisfaction on but no rule: a counting type takes no part
  count->satisfactionType = 0;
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
  EXPECT_NE(first.find("\n    BEGIN NumberOfGaps\n        CountType          PerDayInSpan\n"), std::string::npos) << first;
  QoUtUnloadInst(path.c_str(), err);
  fm = Make("gaps", err);
  QoTDbLoadRequest load{path.c_str(), dir.c_str(), 1, 0};
  ExecFirst(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), err);
  ASSERT_EQ(err, 0u);
  ASSERT_NE(fm->type, nullptr);
  EXPECT_STREQ(fm->type->name, "NumberOfGaps");
  c = static_cast<QoTFmCountDefn*>(fm->defn);
  EXPECT_EQ(c->countType, QO_FM_COUNT_PERDAYINSPAN);
  EXPECT_EQ(c->useMaximum, 1);
  EXPECT_EQ(c->maximum, 1234.5);
  EXPECT_EQ(fm->satisfactionType, 5);
  EXPECT_EQ(fm->threshold, 1e-7);  // written with every digit
  ExecFirst(path.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), err);
  EXPECT_EQ(apptest::ReadFile(dir + "/gaps.fm"), first);
  // a satisfaction type none of the five words keeps the old one; "%lf" thresholds read too
  apptest::WriteFile(dir + "/gaps.fm", "pyx.v.4.0\nBEGIN FigureOfMerit\nBEGIN FomDefinition\n"
                                       "    SatisfactionType     Sideways\n    SatisfactionThreshold    2.500000\n"
                                       "END FomDefinition\nEND FigureOfMerit\n");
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
  const int n[3] = {1, 2, 6};
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i >= 3) {
      pts[i]->flags &= ~QO_CV_ACTIVE;
      continue;
    }
    for (int k = 0; k < n[i]; ++k) QoCvAddAccess(&pts[i]->accesses, 100.0 * k, 100.0 * k + 50, 1, err);
  }
  d->grid.computedLevel = d->grid.levelCount;
  QoTList* own = QoCvNewAccessList(err);
  r->accesses = own;
  auto text = [&](const std::string& fom, const char* msg, void* item) {
    char* t = reinterpret_cast<char*>(ExecFirst(fom.c_str(), QO_LOCAL, msg, reinterpret_cast<QoWord>(item), err));
    std::string out = t ? t : "";
    QoMMemFree(t, err);
    return out;
  };
  const std::string region = text(count, "RegionSelectMessage", r);
  EXPECT_NE(region.find("The minimum value of Number Of Accesses is 1\n"), std::string::npos) << region;
  EXPECT_NE(region.find("The maximum value of Number Of Accesses is 6\n"), std::string::npos) << region;
  EXPECT_NE(region.find("The average value of Number Of Accesses is 3.000000\n"), std::string::npos) << region;
  EXPECT_EQ(r->accesses, own);  // the region's own list is back
  const std::string point = text(simple, "PointSelectMessage", pts[3]);
  EXPECT_EQ(point, "Simple Coverage is not satisfied\n\n");
  EXPECT_EQ(text(simple, "PointSelectMessage", pts[0]), "Simple Coverage is satisfied\n\n");
  EXPECT_EQ(text(count, "PointSelectMessage", pts[2]), "The value of Number Of Accesses is 6\n\n");
  // statistics: one value has no spread; many values keep theirs without cancelling
  QoTFmStats s{};
  s.mask = 15;
  QoFmRegionStats(HUGE_VAL, r, 5, QoFmNumAccStaticValue, c->defn, &s, err);
  EXPECT_EQ(s.count, 3);
  EXPECT_NEAR(s.stdDev, std::sqrt(((1 - 3.0) * (1 - 3.0) + 1 + 9) / 2), 1e-12);
  // far from 0 the one-pass sums cancel; the spread is the same
  QoFmRegionStats(
      HUGE_VAL, r, 5,
      [](double t, const QoTCvPoint* p, void* data, QoErr& e) { return 1e9 + QoFmNumAccStaticValue(t, p, data, e); },
      c->defn, &s, err);
  EXPECT_NEAR(s.stdDev, std::sqrt(7.0), 1e-6);
  EXPECT_NEAR(s.mean, 1e9 + 3, 1e-6);
  for (size_t i = 1; i < 3; ++i) pts[i]->flags &= ~QO_CV_ACTIVE;
  QoFmRegionStats(HUGE_VAL, r, 5, QoFmNumAccStaticValue, c->defn, &s, err);
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.stdDev, 0.0);
}

}  // namespace
