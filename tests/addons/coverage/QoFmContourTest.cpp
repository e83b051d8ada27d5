// Contour bands, the contour colour ramp, legend layout with fixed character metrics, and
// the label formats a file may give.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "CoverageTestGrid.h"
#include "addons/coverage/fom/QoFmContour.h"
#include "core/QoDbWords.h"
#include "support/PyxTestPosts.h"

namespace {

using namespace cvtest;

QoTList* Levels(std::initializer_list<double> values, int32_t firstColor = 1) {
  QoErr e = 0;
  QoTList* l = QoFmNewContourList(e);
  int32_t c = firstColor;
  for (double v : values) QoFmAddContourLevel(l, v, c++, 3, e);
  QoFmContourLevelsPrepare(l, 5, 1, e);
  return l;
}

TEST(QoFmContours, BandsOfTheLevelsInTheirOrder) {
  QoErr e = 0;
  QoTList* l = Levels({0, 10, 20});
  const struct {
    double v;
    int32_t band;
  } cases[] = {{9.999, 0}, {10, 1}, {25, 2}, {-1, -1}, {QO_FM_NO_VALUE, -1}, {1e300, 2}};
  for (const auto& c : cases) EXPECT_EQ(QoFmContourBand(l, c.v), c.band) << c.v;
  auto* first = static_cast<QoTFmContourLevel*>(l->entries[0]);
  EXPECT_EQ(first->drawMarker, 5);  // the layer's contour marker, not the level's own
  EXPECT_EQ(first->markerStyle, 3);
  EXPECT_EQ(first->fill, 1);
  QoUtListDelete(l, e);
  // levels 20, 10, 30 stay in that order: [20, 10) holds nothing
  l = Levels({20, 10, 30});
  EXPECT_EQ(QoFmContourBand(l, 15), 1);
  EXPECT_EQ(QoFmContourBand(l, 25), 1);
  EXPECT_EQ(QoFmContourBand(l, 35), 2);
  EXPECT_EQ(QoFmContourBand(l, 5), -1);
  QoUtListDelete(l, e);
}

TEST(QoFmContours, TheColourRampOverEightColours) {
  QoCvPrefsResetForTest();
  QoErr e = 0;
  QoTFmPrefs* p = QoFmPrefsNew(e);
  for (int i = 0; i < 8; ++i) {
    auto* c = QoMMemNew<QoTFmContourColor>(e);
    c->index = 10 + i + 1;  // colour index 11 ... 18 for positions 1 ... 8
    c->name = QoDbNewText("c" + std::to_string(i), e);
    QoUtListAddEntry(c, p->contourColors, e);
  }
  const struct {
    int32_t n;
    std::vector<int32_t> positions;
  } cases[] = {{4, {1, 3, 6, 8}},
               {7, {1, 2, 3, 5, 6, 7, 8}},
               {2, {1, 8}},
               {1, {4}},
               {9, {1, 2, 3, 4, 5, 6, 7, 8, 1}}};
  for (const auto& c : cases) {
    QoFmContourColorResetForTest();
    int32_t restart = 1;
    for (size_t k = 0; k < c.positions.size(); ++k) {
      EXPECT_EQ(QoFmNextContourColor(&restart, c.n, e), 10 + c.positions[k]) << c.n << " #" << k;
      EXPECT_EQ(restart, 0);
    }
  }
  QoCvPrefsResetForTest();
  QoFmContourColorResetForTest();
}

void Fixed(const char* text, double* w, double* h) {
  *w = 10.0 * std::string(text).size();
  *h = 12.0;
}

TEST(QoFmLegend, ColumnsAndLabelsOfAVerticalLegend) {
  QoFmSetTextMeasure(Fixed);
  QoErr e = 0;
  std::initializer_list<double> values = {0,   10,  20,  30,  40,  50,  60,  70,  80,
                                          90,  100, 110, 120, 130, 140, 150, 160, 170,
                                          180, 190, 200, 210, 220, 230, 1000};
  QoTList* l = Levels(values);
  QoTFmLegend g = QoFmLegendDefaults();
  g.orientation = 0;
  g.discrete = 0;
  g.maxPerCol = 10;
  QoFmLegendLayout(&g, l, e);
  ASSERT_EQ(e, 0u);
  std::vector<double> boxX;
  std::string last;
  for (const QoTFmAnnotItem& it : g.annot.items) {
    if (it.kind == 1 && it.x.size() == 5 && it.color >= 1 && it.x[0] != g.x)
      boxX.push_back(it.x[0]);
    if (it.kind == 0) last = it.text;
  }
  std::set<double> columns(boxX.begin(), boxX.end());
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(last, "+");  // the last box of a continuous legend
  // each new column starts 20 px right of the widest label before it
  auto it = columns.begin();
  const double c0 = *it++, c1 = *it++, c2 = *it;
  // labels of column 0 are "0" ... "100" at x = c0 + 30 + 5: the widest, "100", ends 30 px on
  EXPECT_DOUBLE_EQ(c1, c0 + 30 + 5 + 30 + 20);
  EXPECT_DOUBLE_EQ(c2, c1 + 30 + 5 + 30 + 20);
  // a discrete legend labels each box with its value as an integer, and has no start labels
  g.discrete = 1;
  QoFmLegendLayout(&g, l, e);
  int texts = 0;
  for (const QoTFmAnnotItem& item : g.annot.items) texts += item.kind == 0;
  EXPECT_EQ(texts, 25);
  EXPECT_EQ(g.annot.items.back().text, "1000");
  QoFmSetTextMeasure(nullptr);
  QoUtListDelete(l, e);
}

TEST(QoFmLegend, LabelFormatsFromAFile) {
  pyxtest::CapturePosts();
  const struct {
    const char* format;
    bool safe;
  } cases[] = {{"%.0f", true},   {"%g km", true}, {"%.12e", true},   {"Value %.99f %%", true},
               {"%s", false},    {"%n", false},   {"%.100f", false}, {"%f %f", false},
               {"plain", false}, {"%d", false},   {"%10f", false},   {"%", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(QoFmFormatIsSafe(c.format), c.safe) << c.format;
    const std::string got = QoFmCheckedFormat(c.format, "test.fm");
    EXPECT_EQ(got, c.safe ? std::string(c.format) : std::string("%.0f")) << c.format;
  }
  EXPECT_TRUE(pyxtest::Posted("test.fm"));
  QoUtErrorResetForTest();
}

}  // namespace
