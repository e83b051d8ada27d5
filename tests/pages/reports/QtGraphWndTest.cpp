// The graph window on screen: the series' pixels where the chart puts them, the zoom drawn
// with the mouse, the read-out of a pressed point, and the window never smaller than made.
// The grabs are written next to the test program, to be looked at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include "../../shell/QtPageShots.h"
#include "GraphStyles.h"
#include "RptWinWorld.h"
#include "app/QoPyx.h"
#include "app/QoPyxPrefs.h"
#include "pages/reports/QoUiRpGraph.h"
#include "render/QoXrtQtDraw.h"
#include "shell/QoUiQtGraph.h"
#include "shell/QoUiQtSheet.h"
#include "shell/QoUiQtWnd.h"

namespace {

class QtGraphWnd : public rptwin::World {
 protected:
  rptwin::QtFactory factory;
  void SetUp() override {
    qtshots::QtApp("test_pages_reports");
    World::SetUp();
    if (HasFatalFailure()) return;
    QoXrtQtInstall();
    QoUiSetWindowFactory(&factory);
    QoPyxSetColorNames(QoPyxGetApp(), {"white", "black", "red"});
    Write(sysStyles + "/Position_Graph.rsg", rptwin::GraphStyle("Position Graph", 1, 2));
  }
  void TearDown() override {
    QoUiCloseRequestedWindows();
    QApplication::processEvents();
    World::TearDown();
  }
  // The window's Edit Attributes page, its lines readied by the window's menu and opened on
  // them as the menu opens it (sub: the menu item's dialog), shown (in d).
  void OpenAttributes(CReportGraphData* w, QoTUiSubDialog*& sub, QPointer<QDialog>& d) {
    QoTUiWinMenuArg arg{0, 0, w->Data()};
    QoErr e = 0;
    ASSERT_NE(ExecFirst(sat.c_str(), QO_LOCAL, "UiMenuGraphCreateDataEditAttributes",
                        reinterpret_cast<QoWord>(&arg), e),
              0u);
    sub = nullptr;
    for (QoTUiWinMenuItem& it : w->Data()->menu->items)
      if (it.name == "EditAttributes") sub = it.sub.get();
    ASSERT_TRUE(sub && sub->argument);
    d = QoUiQtOpenPages({sat}, "", {{"", sub->page, QO_UI_PAGE_STANDALONE, sub->argument}}, 0, 0,
                        sub->title, false, nullptr, 15);
    ASSERT_FALSE(d.isNull());
    d->show();
    QApplication::processEvents();
  }
  // The graph window, opened and shown; its chart widget.
  CReportGraphData* OpenShown(QWidget*& chart) {
    CReportGraphData* w = Open();
    chart = w ? QoUiQtGraphChart(w->View()) : nullptr;
    if (!w || !chart) return nullptr;
    QoUiQtGraphWindow(w->View())->show();
    QApplication::processEvents();
    return w;
  }
  CReportGraphData* Open() {
    QoTRptIpcRequest req{"Position Graph", nullptr, QO_RPT_IPC_DISPLAY, nullptr, nullptr, nullptr};
    QoErr e = 0;
    EXPECT_NE(
        ExecFirst(sat.c_str(), QO_LOCAL, "DisplayGraphIPC", reinterpret_cast<QoWord>(&req), e), 0u);
    return Windows().empty() ? nullptr : dynamic_cast<CReportGraphData*>(Windows().back());
  }
  // Columns of the plot that hold a red pixel, as fractions of its width.
  static std::vector<double> RedColumns(const QImage& img, const QoTXrtLayout& L) {
    std::vector<double> at;
    for (int x = L.left + 2; x < L.left + L.plotWidth - 1; ++x)
      for (int y = L.top + 1; y < L.top + L.plotHeight; ++y)
        if ((img.pixel(x, y) & 0xffffff) == 0xff0000u) {
          at.push_back(double(x - L.left) / L.plotWidth);
          break;
        }
    return at;
  }
  // Of the first series' points inside the plot, how many have a pixel of that colour within
  // one pixel of them, and how many were looked at.
  static std::pair<int, int> SeriesHits(const QImage& img, XrtChart* c, uint32_t rgb) {
    const QoTXrtLayout L = XrtLayout(c);
    auto* d = reinterpret_cast<const QoTXrtDataSet*>(XrtProperty(c, XRT_DATA1));
    int checked = 0, hits = 0;
    for (int32_t i = 1; d && i + 1 < d->series[0].count;
         i += std::max(1, d->series[0].count / 25)) {
      double px = 0, py = 0;
      XrtUnmap(c, 1, d->series[0].x[i], d->series[0].y[i], &px, &py);
      if (px < L.left + 2 || px > L.left + L.plotWidth - 2 || py < L.top + 2 ||
          py > L.top + L.plotHeight - 2)
        continue;
      ++checked;
      bool hit = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          hit = hit ||
                (img.pixel(int(std::lround(px)) + dx, int(std::lround(py)) + dy) & 0xffffff) == rgb;
      hits += hit;
    }
    return {hits, checked};
  }
  static void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
};

TEST_F(QtGraphWnd, TheSeriesFillsThePlotAndARubberBandZoomsIntoIt) {
  CReportGraphData* w = Open();
  ASSERT_NE(w, nullptr);
  QMainWindow* win = QoUiQtGraphWindow(w->View());
  QWidget* chart = QoUiQtGraphChart(w->View());
  ASSERT_TRUE(win && chart);
  win->show();
  QApplication::processEvents();
  // never smaller than made
  EXPECT_EQ(win->minimumSize(), win->size());
  QImage before = chart->grab().toImage();
  XrtChart* c = w->Data()->chart->chart;
  ASSERT_EQ(XrtWindow(c), chart);
  const QoTXrtLayout L = XrtLayout(c);
  EXPECT_GT(L.plotWidth, 100);
  // the series at its points
  ASSERT_NE(XrtProperty(c, XRT_DATA1), 0u);
  const auto [hits, checked] = SeriesHits(before, c, 0xff0000u);
  EXPECT_GT(checked, 10);
  EXPECT_EQ(hits, checked);
  // Zoom In, then a band over the middle half of the plot's width
  auto* zoomIn = qobject_cast<QPushButton*>(QoUiQtGraphButton(w->View(), 0));
  ASSERT_NE(zoomIn, nullptr);
  zoomIn->click();
  const QPoint from(L.left + L.plotWidth / 4, L.top + 5),
      to(L.left + 3 * L.plotWidth / 4, L.top + L.plotHeight - 5);
  QoTXrtMapResult a{}, b{};
  XrtMap(c, 1, from.x(), from.y(), &a);
  XrtMap(c, 1, to.x(), to.y(), &b);
  Mouse(chart, QEvent::MouseButtonPress, from);
  Mouse(chart, QEvent::MouseMove, (from + to) / 2);
  Mouse(chart, QEvent::MouseMove, to);
  Mouse(chart, QEvent::MouseButtonRelease, to);
  QApplication::processEvents();
  ASSERT_EQ(w->Data()->chart->zoom.size(), 2u);
  EXPECT_NEAR(XrtPropertyDouble(c, XRT_X_MIN, 0), a.x, 1e-6);
  EXPECT_NEAR(XrtPropertyDouble(c, XRT_X_MAX, 0), b.x, 1e-6);
  // the bar shows half the width from a quarter along
  EXPECT_EQ(w->Data()->hbar.page, 50);
  EXPECT_NEAR(w->Data()->hbar.position, 25, 1);  // the band's ends are whole pixels
  QImage after = chart->grab().toImage();
  after.save(QString(PYX_TEST_OUTPUT_DIR) + "/graph_window_zoomed.png");
  win->grab().save(QString(PYX_TEST_OUTPUT_DIR) + "/graph_window.png");
  // the series fills the new limits from side to side
  const std::vector<double> cols = RedColumns(after, XrtLayout(c));
  ASSERT_FALSE(cols.empty());
  EXPECT_LT(cols.front(), 0.02);
  EXPECT_GT(cols.back(), 0.97);
  EXPECT_GT(cols.size(), size_t(0.9 * L.plotWidth));
  // the window's bar shows the zoomed window's place at once, and a click in its trough
  // right of the thumb scrolls the view on by a page
  QScrollBar* hb = QoUiQtGraphBar(w->View(), true);
  ASSERT_NE(hb, nullptr);
  EXPECT_TRUE(hb->isEnabled());
  EXPECT_EQ(hb->pageStep(), 50);
  EXPECT_NEAR(hb->value(), 25, 1);
  const double xmin = XrtPropertyDouble(c, XRT_X_MIN, 0),
               width = XrtPropertyDouble(c, XRT_X_MAX, 0) - xmin;
  const QPoint trough(hb->width() * 9 / 10, hb->height() / 2);
  Mouse(hb, QEvent::MouseButtonPress, trough);
  Mouse(hb, QEvent::MouseButtonRelease, trough);
  QApplication::processEvents();
  EXPECT_GT(XrtPropertyDouble(c, XRT_X_MIN, 0), xmin + width / 4);
  EXPECT_NEAR(XrtPropertyDouble(c, XRT_X_MAX, 0) - XrtPropertyDouble(c, XRT_X_MIN, 0), width,
              1e-6 * width);
  EXPECT_GT(hb->value(), 45);
  // Restore: the whole again, and the bar full
  qobject_cast<QPushButton*>(QoUiQtGraphButton(w->View(), 2))->click();
  EXPECT_EQ(w->Data()->chart->zoom.size(), 1u);
  EXPECT_FALSE(hb->isEnabled());
}

TEST_F(QtGraphWnd, APressInsideThePlotFillsTheReadOut) {
  QWidget* chart = nullptr;
  CReportGraphData* w = OpenShown(chart);
  ASSERT_NE(w, nullptr);
  const QoTXrtLayout L = XrtLayout(w->Data()->chart->chart);
  // outside the frame nothing is read out
  Mouse(chart, QEvent::MouseButtonPress, QPoint(2, 2));
  Mouse(chart, QEvent::MouseButtonRelease, QPoint(2, 2));
  EXPECT_TRUE(QoUiQtGraphField(w->View(), 0)->text().isEmpty());
  Mouse(chart, QEvent::MouseButtonPress,
        QPoint(L.left + L.plotWidth / 2, L.top + L.plotHeight / 2));
  Mouse(chart, QEvent::MouseButtonRelease,
        QPoint(L.left + L.plotWidth / 2, L.top + L.plotHeight / 2));
  for (int i : {0, 1, 2, 3}) EXPECT_FALSE(QoUiQtGraphField(w->View(), i)->text().isEmpty()) << i;
  const std::string series = QoUiQtGraphField(w->View(), 4)->text().toStdString();
  EXPECT_TRUE(series.rfind('x', 0) == 0 || series.rfind('y', 0) == 0) << series;
}

// Edit > Attributes: Apply draws the chart with the new line colours while the page stays
// open, without waiting for OK.
TEST_F(QtGraphWnd, AttributesApplyRedrawsTheChartWhileThePageStaysOpen) {
  QWidget* chart = nullptr;
  CReportGraphData* w = OpenShown(chart);
  ASSERT_NE(w, nullptr);
  XrtChart* c = w->Data()->chart->chart;
  ASSERT_FALSE(RedColumns(chart->grab().toImage(), XrtLayout(c)).empty());
  // the window readies the page's lines, and the page opens on them
  QoTUiSubDialog* sub = nullptr;
  QPointer<QDialog> d;
  ASSERT_NO_FATAL_FAILURE(OpenAttributes(w, sub, d));
  auto* lines = d->findChild<QListWidget*>();
  auto* colour = d->findChild<QComboBox*>();  // the line colour, first of the choices
  ASSERT_TRUE(lines && colour);
  ASSERT_EQ(lines->count(), 2);
  const int black = colour->findText("black");
  ASSERT_GE(black, 0);
  // both lines black: the row left is kept as it is left, the shown one by Apply
  for (int row : {0, 1}) {
    lines->setCurrentRow(row);
    QApplication::processEvents();
    colour->setCurrentIndex(black);
    Q_EMIT colour->activated(black);
    QApplication::processEvents();
  }
  d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
  QApplication::processEvents();
  ASSERT_FALSE(d.isNull());
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(RedColumns(chart->grab().toImage(), XrtLayout(c)).empty())
      << "the chart still shows a red line";
  // OK after it changes nothing more
  d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  QApplication::processEvents();
  delete d.data();
  sub->close(w->Data());  // the window's own step once its dialog has closed
  EXPECT_TRUE(RedColumns(chart->grab().toImage(), XrtLayout(c)).empty());
}

// Edit > Attributes shows each line as the chart draws it (the style's solid pattern 0 as
// "Solid", its width and colour), and Apply after a change of colour only keeps the curve
// drawn, in the new colour, with its pattern and width as they were.
TEST_F(QtGraphWnd, AttributesShowTheDrawnLineAndApplyChangesOnlyTheColour) {
  QWidget* chart = nullptr;
  CReportGraphData* w = OpenShown(chart);
  ASSERT_NE(w, nullptr);
  XrtChart* c = w->Data()->chart->chart;
  QoTUiRpChart* rc = w->Data()->chart;
  ASSERT_TRUE(rc->styles1 && rc->styles1[0]);
  const QoTXrtSeriesStyle before = *rc->styles1[0];
  ASSERT_EQ(before.linePattern, 0) << "the fixture style's solid line";
  const auto [redHits, redChecked] = SeriesHits(chart->grab().toImage(), c, 0xff0000u);
  ASSERT_GT(redChecked, 10);
  ASSERT_EQ(redHits, redChecked);
  QoTUiSubDialog* sub = nullptr;
  QPointer<QDialog> d;
  ASSERT_NO_FATAL_FAILURE(OpenAttributes(w, sub, d));
  auto* lines = d->findChild<QListWidget*>();
  auto* colour = d->findChild<QComboBox*>("id4");
  auto* style = d->findChild<QComboBox*>("id5");
  auto* width = d->findChild<QComboBox*>("id6");
  ASSERT_TRUE(lines && colour && style && width);
  lines->setCurrentRow(0);
  QApplication::processEvents();
  EXPECT_EQ(style->currentText().toStdString(), "Solid");
  EXPECT_EQ(width->currentText().toStdString(), "1");
  EXPECT_EQ(colour->currentText().toStdString(), "red");
  d->grab().save(QString(PYX_TEST_OUTPUT_DIR) + "/graph_attributes.png");
  const int black = colour->findText("black");
  ASSERT_GE(black, 0);
  colour->setCurrentIndex(black);
  Q_EMIT colour->activated(black);
  QApplication::processEvents();
  d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
  QApplication::processEvents();
  EXPECT_EQ(rc->styles1[0]->linePattern, before.linePattern);
  EXPECT_EQ(rc->styles1[0]->lineWidth, before.lineWidth);
  EXPECT_EQ(rc->styles1[0]->pointStyle, before.pointStyle);
  EXPECT_EQ(rc->styles1[0]->lineColor, 0x000000);
  const QImage after = chart->grab().toImage();
  after.save(QString(PYX_TEST_OUTPUT_DIR) + "/graph_attributes_applied.png");
  const auto [blackHits, blackChecked] = SeriesHits(after, c, 0x000000u);
  EXPECT_GT(blackChecked, 10);
  EXPECT_EQ(blackHits, blackChecked) << "the curve is drawn in black after Apply";
  d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  QApplication::processEvents();
  delete d.data();
  sub->close(w->Data());
}

}  // namespace
