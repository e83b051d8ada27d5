// A figure of merit's static contours drawn with filled points on the map of a program
// without windows, its picture saved as such a run saves it: every cell in its band's colour.
#include <QImage>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "CovPagesWorld.h"
#include "addons/coverage/fom/QoFmGfx.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxPrint.h"
#include "render/QoGxQtCanvas.h"
#include "shell/QoUiShell.h"

namespace {

using objpages::kDeg;

class FmMapCells : public covpages::World {
 protected:
  void SetUp() override {
    covpages::World::SetUp();
    if (HasFatalFailure()) return;
    QoGxQtInstall();
    QoUiInitAppColors(0);  // the Application's colours, as a run without windows draws in
  }
  void TearDown() override {
    QoGxSetCanvasFactory(nullptr);
    QoGxSetPngEncoder(nullptr);
    QoGxMapSetImageWriter(nullptr);
    covpages::World::TearDown();
  }
  // The map saved as a picture and read back.
  QImage Saved(QoTGxMapEntry* m, const char* name) {
    const std::string file = root + "/" + name + ".png";
    EXPECT_EQ(QoGxMapSaveImage(file.c_str(), m, 4), 0u);
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
  }
};

struct Cell {
  double lat, lon;  // deg
  int band;
};

TEST_F(FmMapCells, EachFilledCellShowsItsBandsColourOnTheSavedMap) {
  QoTGxMapSystem* s = QoGxMapSystemFind();
  ASSERT_TRUE(s && s->count == 1);
  QoTGxMapEntry* m = s->maps[0];
  QoErr e = 0;
  // a global grid of 10 degrees, the two satellites its assets, with the graphics records a
  // running program gives them, computed over the scenario's day
  auto* g = Init(cov, "BasicGrid");
  ASSERT_NE(g, nullptr);
  Block<QoTUiCvGrid>(g)->resolution.value = 10 * kDeg;
  Apply(cov, "BasicGrid", g);
  Free(cov, "BasicGrid", g);
  for (const char* sat : {"Satellite/Sat1", "Satellite/Cbers2"}) {
    QoCvAddAsset(cov.c_str(), Cv(), Data(objpages::P(sat)), e);
    ASSERT_EQ(e, 0u) << sat;
  }
  ExecFirst(cov.c_str(), QO_LOCAL, "InitGfx", 0, e);
  ExecFirst(fom.c_str(), QO_LOCAL, "InitGfx", 0, e);
  ASSERT_NE(Fm()->gfx, nullptr);
  QoCvComputeAccesses(cov.c_str(), Cv(), nullptr, e);
  ASSERT_EQ(e, 0u);
  SetType("Revisit Time");
  QoTFmGfx* gx = Fm()->gfx;
  // the map without the figure of merit's points, to tell its pixels from the rest
  gx->showStatic = 0;
  ExecFirst(fom.c_str(), QO_LOCAL, "DrawGfx", 0, e);
  const QImage plain = Saved(m, "plain");
  ASSERT_FALSE(plain.isNull());
  // levels 12000 ... 20000 s, in colours the map draws nothing else in (green, yellow, cyan,
  // magenta; the fifth, orange, is the map's grid labels' too, which the changes leave out)
  const std::array<int32_t, 5> colours = {2, 4, 5, 6, 7};
  gx->staticContours = QoFmNewContourList(e);
  for (int k = 0; k < 5; ++k)
    QoFmAddContourLevel(gx->staticContours, 12000 + 2000 * k, colours[k], 3, e);
  QoFmContourLevelsPrepare(gx->staticContours, 3, 1, e);
  gx->showStatic = 1;
  gx->showStaticContours = 1;
  gx->staticFill = 1;
  ExecFirst(fom.c_str(), QO_LOCAL, "DrawGfx", 0, e);
  ASSERT_EQ(e, 0u);
  const QImage shown = Saved(m, "contours");
  ASSERT_EQ(shown.size(), plain.size());
  // each point's band, by the figure of merit's own value
  QoTFmDrawRequest* r = QoFmStaticDrawRequest(fom.c_str(), Fm(), 0, e);
  ASSERT_NE(r, nullptr);
  struct Walk {
    QoTFmDrawRequest* r;
    const QoTList* levels;
    std::vector<Cell> cells;
  } w{r, gx->staticContours, {}};
  QoCvWalkPoints(
      HUGE_VAL, Cv()->grid.regions, Cv()->grid.computedLevel,
      [](double t, void* item, void* data, QoErr&) {
        auto* k = static_cast<Walk*>(data);
        auto* p = static_cast<QoTCvPoint*>(item);
        QoErr ve = 0;
        const double v = k->r->valueFn(t, p, k->r->typeData, ve);
        k->cells.push_back(
            {p->latitude / kDeg, p->longitude / kDeg, ve ? -1 : QoFmContourBand(k->levels, v)});
      },
      &w, e);
  QoFmDrawRequestFree(r, e);
  ASSERT_GT(w.cells.size(), 300u);
  std::map<int, int> perBand;
  for (const Cell& c : w.cells) ++perBand[c.band];
  int bands = 0;
  for (int b = 0; b < 5; ++b) bands += perBand[b] > 0;
  ASSERT_GE(bands, 3) << "the levels do not spread the cells";
  // within each cell (its middle, clear of its border and of the grid's point marker there)
  // the pixels the figure of merit changed are all of the cell's band colour, and a cell in
  // a band has some; the cells east of 180 degrees as well as the others
  const QoTGxWindow* win = m->window;
  auto rgb = [](int32_t index) {
    return QColor::fromRgb(QoGxColorToRGB(index) & 0xff, (QoGxColorToRGB(index) >> 8) & 0xff,
                           (QoGxColorToRGB(index) >> 16) & 0xff)
               .rgb() &
           0xffffff;
  };
  int checked = 0, east = 0, wrong = 0, bare = 0;
  std::string first;  // the first cell found wrong
  for (const Cell& c : w.cells) {
    const double lon = std::remainder(c.lon, 360.0);
    const int cx = static_cast<int>(std::lround(lon * win->xScale + win->xOffset));
    const int cy = static_cast<int>(std::lround(c.lat * win->yScale + win->yOffset));
    const int hx = static_cast<int>(std::fabs(3.5 * win->xScale)),
              hy = static_cast<int>(std::fabs(3.5 * win->yScale));
    if (cx - hx < 0 || cx + hx >= shown.width() || cy - hy < 0 || cy + hy >= shown.height())
      continue;
    int own = 0, changed = 0;
    for (int y = cy - hy; y <= cy + hy; ++y)
      for (int x = cx - hx; x <= cx + hx; ++x) {
        if (std::abs(x - cx) <= 5 && std::abs(y - cy) <= 5) continue;  // the marker
        const uint32_t a = shown.pixel(x, y) & 0xffffff;
        if (a == (plain.pixel(x, y) & 0xffffff)) continue;
        ++changed;
        own += c.band >= 0 && a == rgb(colours[size_t(c.band)]);
      }
    ++checked;
    east += c.lon > 180;
    const bool bad = changed != own || (c.band >= 0 && own < 4);
    wrong += changed != own;
    bare += c.band >= 0 && own < 4;
    if (bad && first.empty())
      first = "the cell at " + std::to_string(c.lat) + " " + std::to_string(c.lon) + " (band " +
              std::to_string(c.band) + "): " + std::to_string(changed) + " pixels changed, " +
              std::to_string(own) + " in its colour";
  }
  EXPECT_GT(checked, 200);
  EXPECT_GT(east, 80);
  EXPECT_EQ(wrong, 0) << first;
  EXPECT_EQ(bare, 0) << first;
}

}  // namespace
