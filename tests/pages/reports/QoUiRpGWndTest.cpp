// Graph windows and strip charts of a propagated satellite: opening, menus, pictures, the
// remote graph-to-file entry, strip charts following the clock and their registration.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>

#include "GraphStyles.h"
#include "RptWinWorld.h"
#include "app/QoPyx.h"
#include "app/QoPyxPrefs.h"
#include "core/QoUtObjectState.h"
#include "core/QoUtPrinterInfo.h"
#include "objects/access/QoIvOps.h"
#include "pages/reports/QoUiRpGraph.h"
#include "platform/PxProcess.h"
#include "platform/PxSocket.h"
#include "remote/QoApRmtMsg.h"
#include "render/QoXrtQtDraw.h"
#include "reports/QoRpData.h"

namespace {

using rptwin::GraphStyle;
using rptwin::World;
namespace fs = std::filesystem;

double g_nowUiRpGWnd = 0;
int32_t g_jump = 0;
double NowUiRpGWnd() { return g_nowUiRpGWnd; }
int32_t Jump() { return g_jump; }
const QoTAnimClockFns kClockUiRpGWnd{NowUiRpGWnd, Jump};

class RpGraphWnd : public World {
 protected:
  int32_t red = -1;
  fs::path out;
  void SetUp() override {
    World::SetUp();
    if (HasFatalFailure()) return;
    QoXrtQtInstall();
    g_nowUiRpGWnd = t0 + 300;
    g_jump = 0;
    QoDbExtSetAnimClock(&kClockUiRpGWnd);
    // the colours of the preferences' list
    QoPyxSetColorNames(QoPyxGetApp(), {"white", "black", "red", "blue"});
    QoErr e = 0;
    auto* names = reinterpret_cast<const char* const*>(
        ExecFirst(sat.c_str(), QO_UPLOCAL, "ColorNames", 0, e));
    for (int32_t i = 0; names && names[i]; ++i)
      if (strcasecmp(names[i], "red") == 0) red = i;
    ASSERT_GE(red, 0);
    Write(sysStyles + "/Position_Graph.rsg", GraphStyle("Position Graph", 1, red));
    Write(sysStyles + "/Position_Strip.rsg", GraphStyle("Position Strip", 1, red));
    out = fs::path(install) / "pictures";
    fs::create_directories(out);
  }
  void TearDown() override {
    QoUiCloseRequestedWindows();
    QoDbExtSetAnimClock(nullptr);
    World::TearDown();
  }
  QoTUiRpGraphData* Rec(CQoWnd* w) {
    auto* g = dynamic_cast<CReportGraphData*>(w);
    return g ? g->Data() : nullptr;
  }
  // A graph or strip chart of the style for the object (the satellite when none is named).
  CReportGraphData* Open(const char* style, bool strip, const std::string& object = "") {
    const std::string path = object.empty() ? sat : object;
    auto* req = new QoTUiWinRequest;
    QoErr e = 0;
    const char* n = QoUtGetInstName(path.c_str(), e);
    const std::string objectName = n ? n : "";
    const int32_t ok = strip
                           ? QoUiRpCreateStripChart(path.c_str(), style, req, objectName.c_str(), e)
                           : QoUiRpCreateGraph(path.c_str(), style, req, objectName.c_str(), e);
    EXPECT_EQ(ok, 1);
    const char* type = strip ? "ReportDynGrph" : "GraphCreateData";
    auto* name = static_cast<char*>(QoMMemAlloc(std::strlen(type) + 1, 1, e));
    std::strcpy(name, type);
    QoTUiPanelMgrArg pm{req, name};
    ExecFirst(path.c_str(), QO_UPLOCAL, "UiPanelMgrIPC", reinterpret_cast<QoWord>(&pm), e);
    EXPECT_EQ(e, 0u);
    return Windows().empty() ? nullptr : dynamic_cast<CReportGraphData*>(Windows().back());
  }
  int GraphsRegistered() {
    QoErr e = 0;
    auto* d =
        reinterpret_cast<QoTDynDataRec*>(ExecFirst(sat.c_str(), QO_UPLOCAL, "DynDataInst", 0, e));
    return d && d->graphs ? d->graphs->count : -1;
  }
  // Red pixels of the picture near the pixels of the chart's first series.
  static int RedNearSeries(const QImage& img, XrtChart* chart, int* checked) {
    auto* d = reinterpret_cast<const QoTXrtDataSet*>(XrtProperty(chart, XRT_DATA1));
    int hits = 0;
    *checked = 0;
    for (int32_t i = 0; d && d->count && i < d->series[0].count;
         i += std::max(1, d->series[0].count / 20)) {
      double px = 0, py = 0;
      XrtUnmap(chart, 1, d->series[0].x[i], d->series[0].y[i], &px, &py);
      // the ends and extremes of the data lie on the frame
      const QoTXrtLayout& L = XrtLayout(chart);
      if (px < L.left + 2 || px > L.left + L.plotWidth - 2 || py < L.top + 2 ||
          py > L.top + L.plotHeight - 2)
        continue;
      ++*checked;
      bool hit = false;
      for (int dy = -1; dy <= 1 && !hit; ++dy)
        for (int dx = -1; dx <= 1 && !hit; ++dx) {
          const QPoint q(int(std::lround(px)) + dx, int(std::lround(py)) + dy);
          if (img.rect().contains(q) && (img.pixel(q) & 0xffffff) == 0xff0000u) hit = true;
        }
      hits += hit;
    }
    return hits;
  }
};

TEST_F(RpGraphWnd, GraphWindowShowsTheSeriesWithCaptionsHeaderAndMenus) {
  CReportGraphData* w = Open("Position Graph", false);
  ASSERT_NE(w, nullptr);
  QoTUiRpGraphData* rec = w->Data();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->noData, 0);
  ASSERT_NE(rec->chart, nullptr);
  ASSERT_NE(rec->chart->chart, nullptr);
  EXPECT_EQ(rec->chart->set1->Count(), 2u);
  EXPECT_GT(rec->chart->set1->x[0].size(), 10u);
  EXPECT_EQ(rec->captions[0], "X:");
  EXPECT_EQ(rec->captions[1], "Y:");
  ASSERT_NE(rec->chart->header, nullptr);
  EXPECT_STREQ(rec->chart->header[0], "Satellite-sat:  Position");
  // the x axis: time, in the satellite's date unit
  ASSERT_NE(rec->chart->xLabels, nullptr);
  ASSERT_NE(rec->chart->xLabels[4], nullptr);
  {
    // a date text, or epoch seconds, of the view's start
    const std::string t = rec->chart->xLabels[0]->text;
    const bool date = t.find("20") != std::string::npos && t.find(' ') != std::string::npos;
    EXPECT_TRUE(date || std::fabs(std::atof(t.c_str()) - rec->chart->zoom.back().xmin) < 1e-3) << t;
  }
  // File: Save As, Print, Refresh, Units
  std::vector<std::string> labels;
  for (const QoTUiWinMenuItem& it : rec->menu->items) labels.push_back(it.label);
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Save As...", "Print", "Refresh", "Units...", "Attributes"}));
  EXPECT_EQ(rec->menu->items[4].menu, "Edit");
  EXPECT_EQ(rec->menu->items[4].sub->page, "GraphDataEditAttributes");
  EXPECT_EQ(rec->menu->items[0].file->filters,
            (std::vector<std::string>{".png", ".bmp", ".pdf", ".*"}));
  EXPECT_EQ(rec->menu->items[3].sub->page, "ReportStyleContentUnit");
  // a plain graph never follows the clock
  EXPECT_EQ(GraphsRegistered(), 0);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(RpGraphWnd, SaveAsWritesThePictureAndRemembersItsFolderForTheNextWindow) {
  CReportGraphData* w = Open("Position Graph", false);
  ASSERT_NE(w, nullptr);
  QoTUiRpGraphData* rec = w->Data();
  QoTUiWinMenuItem& save = rec->menu->items[0];
  // a folder written the other platform's way is not doubled
  save.file->directory = out.string() + "\\";
  save.file->file = "g.png";
  QoUiRpGraphSave(rec);
  ASSERT_TRUE(fs::exists(out / "g.png"));
  QImage img(QString::fromStdString((out / "g.png").string()));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(QoUiRpGraphPictureDir(), out.string() + "\\");
  // the second window offers that folder
  CReportGraphData* w2 = Open("Position Graph", false);
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(w2->Data()->menu->items[0].file->directory, out.string() + "\\");
  // a folder where the file should go: the two-line message, nothing written
  fs::create_directories(out / "taken.png");
  save.file->directory = out.string();
  save.file->file = "taken.png";
  QoUiRpGraphSave(rec);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0],
            "The output file, " + (out / "taken.png").string() + ",|could not be opened!");
  // dismissed without a name: nothing
  save.file->file.clear();
  QoUiRpGraphSave(rec);
  EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(RpGraphWnd, RemoteGraphToFileLeavesTheWindowAndWritesItsPicture) {
  const std::string file = (out / "remote.png").string();
  QoTRptIpcRequest req{"Position Graph", file.c_str(), QO_RPT_IPC_SAVEAS,
                       nullptr,          nullptr,      nullptr};
  QoErr e = 0;
  EXPECT_NE(ExecFirst(sat.c_str(), QO_LOCAL, "CreateGraphIPC", reinterpret_cast<QoWord>(&req), e),
            0u)
      << e;
  ASSERT_EQ(Windows().size(), 1u);
  QoTUiRpGraphData* rec = Rec(Windows()[0]);
  ASSERT_NE(rec, nullptr);
  QImage img(QString::fromStdString(file));
  ASSERT_FALSE(img.isNull());
  // the picture at the chart's size shows the series where the chart puts it
  QImage again(img.size(), QImage::Format_RGB32);
  {
    QPainter p(&again);
    QoXrtQtPaint(rec->chart->chart, p, again.rect(), true);
  }
  int checked = 0;
  const int hits = RedNearSeries(img, rec->chart->chart, &checked);
  EXPECT_GT(checked, 10);
  EXPECT_EQ(hits, checked);
  EXPECT_EQ(QoUiRpRemoteDisplay(), 0);
  // a missing style: refused, no box, no window
  QoTRptIpcRequest missing{"No Such Graph", file.c_str(), QO_RPT_IPC_SAVEAS,
                           nullptr,         nullptr,      nullptr};
  QoErr me = 0;
  EXPECT_EQ(
      ExecFirst(sat.c_str(), QO_LOCAL, "CreateGraphIPC", reinterpret_cast<QoWord>(&missing), me),
      0u);
  EXPECT_NE(me, 0u);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(Windows().size(), 1u);
  // a folder as the target is refused and stays a folder
  fs::create_directories(out / "dir.png");
  const std::string dir = (out / "dir.png").string();
  QoTRptIpcRequest toDir{"Position Graph", dir.c_str(), QO_RPT_IPC_SAVEAS,
                         nullptr,          nullptr,     nullptr};
  QoErr de = 0;
  EXPECT_EQ(
      ExecFirst(sat.c_str(), QO_LOCAL, "CreateGraphIPC", reinterpret_cast<QoWord>(&toDir), de), 0u);
  EXPECT_NE(de, 0u);
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(ui.boxes.empty());
  // null arguments: error 11000
  QoErr ne = 0;
  EXPECT_EQ(CreateGraphIPC(sat.c_str(), 1, 0, ne), 0u);
  EXPECT_EQ(ne, 11000u);
}

TEST_F(RpGraphWnd, StripChartFollowsTheClockSlidesAndReplaysItsTimes) {
  g_nowUiRpGWnd = t0;
  CReportGraphData* w = Open("Position Strip", true);
  ASSERT_NE(w, nullptr);
  QoTUiRpGraphData* rec = w->Data();
  ASSERT_NE(rec, nullptr);
  // the marker is the one series more of data set 1
  ASSERT_EQ(rec->chart->set1->Count(), 3u);
  for (int k = 1; k <= 12; ++k) {
    g_nowUiRpGWnd = t0 + 60.0 * k;
    QoUiRpGraphCycle(rec, g_nowUiRpGWnd);
    const QoTUiRpZoom& shown = rec->chart->zoom.back();
    if (k == 5) {
      // the time marker: a black column at the cycle time, from the bottom of the plot to its top
      // the window's chart, as the cycles left it
      XrtChart* chart = rec->chart->chart;
      ASSERT_NE(chart, nullptr);
      QImage img(640, 480, QImage::Format_RGB32);
      {
        QPainter p(&img);
        QoXrtQtPaint(chart, p, img.rect(), true);
      }
      double px = 0;
      XrtUnmap(chart, 1, g_nowUiRpGWnd, 0, &px, nullptr);
      const QoTXrtLayout& L = XrtLayout(chart);
      int black = 0, rows = 0;
      for (int y = L.top + 3; y < L.top + L.plotHeight - 3; ++y, ++rows) {
        bool hit = false;
        for (int dx = -1; dx <= 1; ++dx)
          hit = hit || (img.pixel(int(std::lround(px)) + dx, y) & 0xffffff) == 0;
        black += hit;
      }
      // dotted: every other pixel or so, over the whole height
      EXPECT_GT(black, rows / 3);
      EXPECT_LT(std::fabs(px - (L.left + L.plotWidth / 2.0)), 2.0);
    }
    if (k < 10) {
      EXPECT_DOUBLE_EQ(shown.xmin, t0) << k;
      EXPECT_DOUBLE_EQ(shown.xmax, t0 + 600) << k;
    } else {
      EXPECT_DOUBLE_EQ(shown.xmax, g_nowUiRpGWnd) << k;
      EXPECT_DOUBLE_EQ(shown.xmin, g_nowUiRpGWnd - 600) << k;
      EXPECT_EQ(shown.keep, 1);
      // the bar shows the window's share of the whole strip, at its end
      EXPECT_EQ(rec->hbar.page, int32_t(600 * 100 / (60.0 * k))) << k;
      EXPECT_EQ(rec->hbar.position, int32_t((60.0 * k - 600) * 100 / (60.0 * k))) << k;
    }
  }
  EXPECT_EQ(rec->chart->shown->size(), 13u);
  EXPECT_EQ(rec->chart->set1->x[0].size(), 13u);
  // the marker stands at the cycle's time, from the bottom to the top of the y range
  EXPECT_EQ(rec->chart->set1->x[2], (std::vector<double>{g_nowUiRpGWnd, g_nowUiRpGWnd}));
  // a cycle at the last time changes nothing
  QoUiRpGraphCycle(rec, g_nowUiRpGWnd);
  EXPECT_EQ(rec->chart->set1->x[0].size(), 13u);
  // zoom out and Restore keep the sliding window
  QoUiRpZoomOut(rec);
  QoUiRpZoomRestore(rec);
  EXPECT_EQ(rec->chart->zoom.size(), 2u);
  // a refresh replays the times shown, in their order
  const std::vector<double> before = *rec->chart->shown;
  const std::vector<double> ys = rec->chart->set1->y[0];
  QoUiRpGraphRefresh(rec, 1);
  EXPECT_EQ(*rec->chart->shown, before);
  EXPECT_EQ(rec->chart->set1->x[0].size(), 13u);
  EXPECT_EQ(rec->chart->set1->y[0], ys);
  // the Units refresh keeps every shown sample's value
  QoUiRpGraphRefresh(rec, 0);
  EXPECT_EQ(*rec->chart->shown, before);
  EXPECT_EQ(rec->chart->set1->y[0], ys);
  // after a jump of the clock: one point per series, and that time alone
  g_jump = 1;
  g_nowUiRpGWnd = t0 + 5000;
  QoUiRpGraphCycle(rec, g_nowUiRpGWnd);
  g_jump = 0;
  EXPECT_EQ(rec->chart->set1->x[0].size(), 1u);
  EXPECT_EQ(rec->chart->set1->x[1].size(), 1u);
  EXPECT_EQ(*rec->chart->shown, std::vector<double>{g_nowUiRpGWnd});
  g_nowUiRpGWnd += 60;
  QoUiRpGraphCycle(rec, g_nowUiRpGWnd);
  EXPECT_EQ(rec->chart->set1->x[0].size(), 2u);
}

TEST_F(RpGraphWnd, StripChartsRegisterOnceAndLeaveTheObjectsOwnSelfReferral) {
  // a satellite refers to itself already (its lifetime): the strip charts share that one
  // and leave it as they found it
  const int before = SelfReferrals();
  CReportGraphData* a = Open("Position Strip", true);
  CReportGraphData* b = Open("Position Strip", true);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GraphsRegistered(), 2);
  EXPECT_EQ(SelfReferrals(), 1);
  EXPECT_EQ(QoUiRpGraphSelfReferrals(Data(sat)), 2);
  QoUiDestroyRequestedWindow(a);
  EXPECT_EQ(GraphsRegistered(), 1);
  EXPECT_EQ(SelfReferrals(), 1);
  QoUiDestroyRequestedWindow(b);
  EXPECT_EQ(GraphsRegistered(), 0);
  EXPECT_EQ(SelfReferrals(), before);
  EXPECT_EQ(QoUiRpGraphSelfReferrals(Data(sat)), 0);
  // without one of its own, the object refers to itself while a strip chart is open
  QoErr e = 0;
  QoUtRemoveReferrer(sat.c_str(), sat.c_str(), e);
  ASSERT_EQ(SelfReferrals(), 0);
  CReportGraphData* c = Open("Position Strip", true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(SelfReferrals(), 1);
  QoUiDestroyRequestedWindow(c);
  EXPECT_EQ(SelfReferrals(), 0);
}

TEST_F(RpGraphWnd, UnitsRefreshConvertsAgainWithoutFetching) {
  CReportGraphData* w = Open("Position Graph", false);
  ASSERT_NE(w, nullptr);
  QoTUiRpGraphData* rec = w->Data();
  auto firstBlock = [&] {
    auto* sec = static_cast<QoTRptSection*>(rec->style->Sections->entries[0]);
    auto* l2 = static_cast<QoTRptLine*>(sec->Lines->entries[1]);
    auto* el = static_cast<QoTRptElement*>(l2->Elements->entries[0]);
    return el->Data && el->Data->count ? static_cast<QoTRptElemData*>(el->Data->entries[0])
                                       : nullptr;
  };
  QoTRptElemData* d = firstBlock();
  ASSERT_NE(d, nullptr);
  const double fetched = static_cast<double*>(d->values)[0];
  const size_t points = rec->chart->set1->x[0].size();
  // a value no provider gives: seen again after the Units refresh, which only converts
  static_cast<double*>(d->values)[0] = 4321000.0;
  QoUiRpGraphRefresh(rec, 0);
  ASSERT_EQ(firstBlock(), d);
  EXPECT_EQ(rec->chart->set1->x[0].size(), points);
  EXPECT_NEAR(rec->chart->set1->y[0][0] / 4321000.0,
              rec->chart->set1->y[0][1] / static_cast<double*>(d->values)[1], 1e-9);
  // the Units command hands the page the style's elements; the page closed with a change
  // converts again, still without fetching
  QoTHandlerFn units = nullptr;
  int32_t n = 0;
  const QoTMethod* table = QoUiRpGraphMethods(&n);
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(table[i].name, "UiMenuGraphCreateDataFileUnits") == 0) units = table[i].handler;
  ASSERT_NE(units, nullptr);
  QoTUiWinMenuArg marg{0, 0, rec};
  QoErr ue = 0;
  units(sat.c_str(), 0, reinterpret_cast<QoWord>(&marg), ue);
  QoTUiSubDialog* page = rec->menu->items[3].sub.get();
  EXPECT_EQ(page->title, "Units:  Graph Position Graph");
  auto* scope = reinterpret_cast<QoTUiRptUnitScope*>(page->argument);
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->elements->count, 3);
  static_cast<double*>(firstBlock()->values)[0] = 1234000.0;
  scope->changed = 1;
  page->close(rec);
  EXPECT_EQ(scope->changed, 0);
  EXPECT_TRUE(page->title.empty());
  EXPECT_NEAR(rec->chart->set1->y[0][0] / 1234000.0,
              rec->chart->set1->y[0][1] / static_cast<double*>(firstBlock()->values)[1], 1e-9);
  // File Refresh asks the providers again
  QoUiRpGraphRefresh(rec, 1);
  QoTRptElemData* again = firstBlock();
  ASSERT_NE(again, nullptr);
  EXPECT_DOUBLE_EQ(static_cast<double*>(again->values)[0], fetched);
  EXPECT_EQ(rec->chart->set1->x[0].size(), points);
}

}  // namespace

namespace {

// The graphics printer record naming a file stands in for the printer: the page is a PDF of
// the chart, and pdftoppm shows its series.
TEST_F(RpGraphWnd, PrintWritesThePageWhereThePrinterRecordSays) {
  CReportGraphData* w = Open("Position Graph", false);
  ASSERT_NE(w, nullptr);
  QoErr e = 0;
  auto* info =
      reinterpret_cast<QoTPrintSettings*>(ExecFirst(sat.c_str(), QO_UPLOCAL, "PrintInfo", 0, e));
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->graphics, nullptr);
  const std::string pdf = (out / "printed.pdf").string();
  info->graphics->outputDevice = QO_PRINT_TO_FILE;
  QoMMemFree(info->graphics->fileName, e);
  info->graphics->fileName = static_cast<char*>(QoMMemAlloc(pdf.size() + 1, 1, e));
  std::memcpy(info->graphics->fileName, pdf.c_str(), pdf.size() + 1);
  ASSERT_TRUE(w->Command(IdOf(w, "Print")));
  EXPECT_TRUE(ui.boxes.empty());
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(Read(pdf).rfind("%PDF", 0), 0u);
  const std::string base = (out / "printed").string();
  ASSERT_EQ(std::system(
                ("pdftoppm -r 75 -singlefile -png -aa no -aaVector no '" + pdf + "' '" + base + "'")
                    .c_str()),
            0);
  QImage page(QString::fromStdString(base + ".png"));
  ASSERT_FALSE(page.isNull());
  EXPECT_GT(page.width(), page.height());  // landscape
  int red = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb c = page.pixel(x, y);
      red += qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90;
    }
  EXPECT_GT(red, 100);
  QoMMemFree(info->graphics->fileName, e);
  info->graphics->fileName = nullptr;
  info->graphics->outputDevice = QO_PRINT_TO_PRINTER;
  // to the printer: the page goes to the graphics print command
  pyx::platform::RecordingLauncher launcher;
  pyx::platform::setLauncherForTest(&launcher);
  QoErr ce = 0;
  ExecFirst(QO_APP_PATH, QO_LOCAL, "SetGfxPrintCmd", reinterpret_cast<QoWord>("lpr -o landscape"),
            ce);
  ASSERT_EQ(ce, 0u);
  const bool printed = w->Command(IdOf(w, "Print"));
  pyx::platform::setLauncherForTest(nullptr);
  ASSERT_TRUE(printed);
  EXPECT_TRUE(ui.boxes.empty());
  ASSERT_EQ(launcher.calls.size(), 1u);
  const std::vector<std::string>& argv = launcher.calls[0];
  ASSERT_EQ(argv.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(argv.begin(), argv.begin() + 3),
            (std::vector<std::string>{"lpr", "-o", "landscape"}));
  EXPECT_EQ(Read(argv.back()).rfind("%PDF", 0), 0u) << argv.back();
}

}  // namespace

namespace {

// The GRAPH command from a peer over loopback: the picture where the peer says, the window
// left open; a missing style is refused without a box.
TEST_F(RpGraphWnd, GraphCommandOverLoopback) {
  QoTRmhInfo* rmh = &QoPyxGetApp()->rmh;
  rmh->allowConnect = 1;
  rmh->acknowledge = 1;
  rmh->maxConnections = 1;
  rmh->pollPeriod = 0;
  rmh->connectType = 1;
  int peer = -1;
  QoErr e = 0;
  for (int port = 21000 + getpid() % 9000; port < 32000 && peer < 0; port += 89) {
    QoMMemFree(rmh->socketName, e);
    rmh->socketName = QoUtFileNewText(std::to_string(port).c_str());
    QoErr ie = 0;
    ExecFirst(QO_APP_PATH, QO_LOCAL, "RMHInit", 0, ie);
    if (ie) continue;
    peer = pyx::PxSocketConnect("127.0.0.1", QoApRmtMsgListenPort());
  }
  ASSERT_GE(peer, 0);
  auto say = [&](const std::string& text) {
    ::send(peer, text.data(), text.size(), MSG_NOSIGNAL);
    std::string got;
    char buf[4096];
    // served once its data are there; the reply follows within the same check
    for (int i = 0; i < 200 && got.find('\n') == std::string::npos && got.size() < 3; ++i) {
      usleep(2000);
      QoErr ce = 0;
      ExecFirst(QO_APP_PATH, QO_LOCAL, "RMHCheck", reinterpret_cast<QoWord>(rmh), ce);
      for (;;) {
        const ssize_t n = ::recv(peer, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
      }
    }
    return got;
  };
  const std::string file = (out / "peer.png").string();
  const std::string ack = say("GRAPH */Satellite/sat SAVEAS \"Position Graph\" " + file + "\n");
  EXPECT_EQ(ack.substr(0, 3), "ACK") << ack;
  ASSERT_TRUE(fs::exists(file));
  QImage img(QString::fromStdString(file));
  ASSERT_FALSE(img.isNull());
  ASSERT_EQ(Windows().size(), 1u);
  QoTUiRpGraphData* rec = Rec(Windows()[0]);
  ASSERT_NE(rec, nullptr);
  {
    QImage again(img.size(), QImage::Format_RGB32);
    QPainter p(&again);
    QoXrtQtPaint(rec->chart->chart, p, again.rect(), true);
  }
  int checked = 0;
  EXPECT_EQ(RedNearSeries(img, rec->chart->chart, &checked), checked);
  EXPECT_GT(checked, 10);
  const std::string nack = say("GRAPH */Satellite/sat SAVEAS \"No Such Graph\" " + file + "\n");
  EXPECT_EQ(nack.substr(0, 4), "NACK") << nack;
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(Windows().size(), 1u);
  ::close(peer);
  QoErr ce = 0;
  ExecFirst(QO_APP_PATH, QO_LOCAL, "RMHClean", 0, ce);
  QoApRmtMsgResetForTest();
}

}  // namespace

namespace {

// The chart as the window makes it, and a graph whose provider gives nothing.
TEST_F(RpGraphWnd, WindowMakesItsChartAndSaysWhenNothingCanBeGraphed) {
  XrtRecord(true);
  CReportGraphData* w = Open("Position Graph", false);
  ASSERT_NE(w, nullptr);
  QoTUiRpGraphData* rec = w->Data();
  XrtChart* chart = rec->chart->chart;
  ASSERT_NE(chart, nullptr);
  // plot type 2 first, the border and the window colour after the fonts
  std::vector<std::string> made;
  for (const QoTXrtCall& c : XrtRecorded()) {
    if (c.name == "XrtSetPropString") made.push_back("font " + std::to_string(c.args.at(0).id));
    if (c.name == "XrtSetValues" && c.args.at(0).id == XRT_TYPE)
      made.push_back("type " + std::to_string(c.args[0].word));
    if (c.name == "XrtSetValues" && c.args.at(0).id == XRT_BORDER)
      made.push_back("border " + std::to_string(c.args[0].word) + " " +
                     std::to_string(c.args.at(1).id));
  }
  XrtRecord(false);
  ASSERT_GE(made.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(made.begin(), made.begin() + 6),
            (std::vector<std::string>{"type 2", "font 2048", "font 2049", "font 2050", "font 2051",
                                      "border 6 512"}));
  // the header's face at size 8 for all four texts
  const std::string header = XrtFontText(chart, XRT_FONT_HEADER);
  ASSERT_NE(header.find(','), std::string::npos);
  EXPECT_EQ(header.substr(header.find(',')), ",8");
  for (int32_t id = XRT_FONT_FOOTER; id <= XRT_FONT_AXIS; ++id)
    EXPECT_EQ(XrtFontText(chart, id), header) << id;
  EXPECT_EQ(XrtProperty(chart, XRT_BORDER), 6);
  // the bars at 0 to 99 with a page of 99, their arrows off
  for (const QoTUiRpScroll* bar : {&rec->hbar, &rec->vbar}) {
    EXPECT_EQ(bar->max, 99);
    EXPECT_EQ(bar->page, 99);
    EXPECT_EQ(bar->position, 0);
    EXPECT_EQ(bar->arrows, 0);
  }
  EXPECT_TRUE(ui.boxes.empty());

  // a style whose provider answers nothing: the message alone, no empty window, no error
  // about a window that could not be made
  std::string none = GraphStyle("Empty Graph", 1, red);
  for (size_t at; (at = none.find("CartPos")) != std::string::npos;)
    none.replace(at, 7, "NoSuchService");
  Write(sysStyles + "/Empty_Graph.rsg", none);
  {
    QoUtErrorRecorder posts;
    const size_t before = Windows().size();
    Open("Empty Graph", false);
    EXPECT_EQ(Windows().size(), before);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "No graphable data|is available.");
    EXPECT_EQ(posts.errors(), 0);
  }
  // opened by a remote command: no box, and the window is there for the command
  QoTRptIpcRequest req{"Empty Graph", nullptr, QO_RPT_IPC_DISPLAY, nullptr, nullptr, nullptr};
  QoErr e = 0;
  ExecFirst(sat.c_str(), QO_LOCAL, "DisplayGraphIPC", reinterpret_cast<QoWord>(&req), e);
  ASSERT_EQ(Windows().size(), 2u);
  EXPECT_EQ(ui.boxes.size(), 1u);
  auto* empty = dynamic_cast<CReportGraphData*>(Windows().back());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Data()->noData, 1);
  // a press changes no read-out field
  ASSERT_NE(empty->Data()->chart->chart, nullptr);
  const QoTXrtLayout& L = XrtLayout(empty->Data()->chart->chart);
  empty->Mouse({1, 1, L.left + L.plotWidth / 2, L.top + L.plotHeight / 2});
  for (const QoTUiRpField& f : empty->Data()->fields) EXPECT_EQ(f.changed, 0);

  // a record whose style has no name says the style is not there, and keeps no chart data
  auto* bare = new QoTUiRpGraphData;
  bare->objData = Data(sat);
  QoErr se = 0;
  bare->style = QoRptStyleNew(se);
  QoUiRpGraphInit(sat.c_str(), bare, nullptr);
  EXPECT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes.back(), "The selected style DOES NOT|EXIST within the file system!");
  EXPECT_EQ(bare->chart, nullptr);
  EXPECT_EQ(bare->captions[0], "X:");
  QoUiRpGraphFree(bare);
}

}  // namespace

namespace {

// Objects of two classes in one graph: the header names the scenario instead.
TEST_F(RpGraphWnd, HeaderNamesTheScenarioWhenObjectsOfTwoClassesMeet) {
  QoErr e = 0;
  QoUtCreateInst((std::string(cattest::kSc) + "/Facility").c_str(), "fac", e);
  ASSERT_EQ(e, 0u);
  CReportGraphData* w = Open("Position Graph", false);
  ASSERT_NE(w, nullptr);
  QoTUiRpGraphData* rec = w->Data();
  ASSERT_NE(rec->chart->header, nullptr);
  EXPECT_STREQ(rec->chart->header[0], "Satellite-sat:  Position");
  auto* sec = static_cast<QoTRptSection*>(rec->style->Sections->entries[0]);
  auto* l2 = static_cast<QoTRptLine*>(sec->Lines->entries[1]);
  static_cast<QoTRptElement*>(l2->Elements->entries[1])->Object =
      Data(std::string(cattest::kSc) + "/Facility/fac");
  QoUiRpBuildChart(rec);
  ASSERT_NE(rec->chart->header, nullptr);
  QoErr ne = 0;
  const char* scenario = QoUtGetInstName(cattest::kSc, ne);
  ASSERT_NE(scenario, nullptr);
  EXPECT_EQ(std::string(rec->chart->header[0]),
            "Scenario-" + std::string(scenario) + ":  Position");
}

}  // namespace

namespace {

// The satellite's position provider behind a name of its own, counting what it is asked:
// descriptions (the passes' type checks) and data.
struct ProviderCalls {
  int described = 0, fetched = 0;
};
ProviderCalls g_providerCalls;
QoTHandlerFn g_cartPos = nullptr;
QoWord CountedCartPosH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  const auto* frame = reinterpret_cast<const QoTRpDataRequest*>(arg);
  ++(frame && frame->wantData ? g_providerCalls.fetched : g_providerCalls.described);
  return g_cartPos(path, data, arg, err);
}

class RpGraphCounted : public RpGraphWnd {
 protected:
  void SetUp() override {
    RpGraphWnd::SetUp();
    if (HasFatalFailure()) return;
    QoErr e = 0;
    g_cartPos = QoUtFindHandler(sat.c_str(), QO_LOCAL, "CartPos", e);
    ASSERT_NE(g_cartPos, nullptr);
    static const QoTMethod kCounted[] = {{"CountedCartPos", CountedCartPosH, 0}};
    QoUtAddClassMethods("Satellite", kCounted, 1, e);
    ASSERT_EQ(e, 0u);
    // offered like the position provider it stands for: styles reach registered providers only
    QoRpDataRegAddService("Satellite", "Counted Cartesian Position", "CountedCartPos", 2, e);
    ASSERT_EQ(e, 0u);
    for (const char* name : {"Counted Graph", "Counted Strip"}) {
      std::string text = GraphStyle(name, 1, red);
      for (size_t at = 0; (at = text.find("\tCartPos\n", at)) != std::string::npos; at += 9)
        text.replace(at + 1, 7, "CountedCartPos"), at += 7;
      Write(sysStyles + "/" + std::string(name).replace(7, 1, "_") + ".rsg", text);
    }
    g_providerCalls = {};
  }
};

// The Units refresh of a graph converts the data it holds again and asks no provider; File
// Refresh fetches them once (one request: one object, one service, one section). A strip
// chart's style copy holds only its last cycle, so its Units refresh fetches each shown time.
TEST_F(RpGraphCounted, TheUnitsRefreshOfAGraphAsksNoProvider) {
  CReportGraphData* w = Open("Counted Graph", false);
  ASSERT_NE(w, nullptr);
  QoTUiRpGraphData* rec = w->Data();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(g_providerCalls.fetched, 1);
  const size_t points = rec->chart->set1->x[0].size();
  ASSERT_GT(points, 10u);
  const std::vector<double> ys = rec->chart->set1->y[0];
  g_providerCalls = {};
  QoUiRpGraphRefresh(rec, 0);
  EXPECT_EQ(g_providerCalls.fetched, 0);
  EXPECT_EQ(g_providerCalls.described, 0);
  EXPECT_EQ(rec->chart->set1->y[0], ys);
  QoUiRpGraphRefresh(rec, 1);
  EXPECT_EQ(g_providerCalls.fetched, 1);
  EXPECT_EQ(rec->chart->set1->x[0].size(), points);
  EXPECT_EQ(rec->chart->set1->y[0], ys);

  g_nowUiRpGWnd = t0;
  CReportGraphData* strip = Open("Counted Strip", true);
  ASSERT_NE(strip, nullptr);
  QoTUiRpGraphData* srec = strip->Data();
  for (int k = 1; k <= 4; ++k) QoUiRpGraphCycle(srec, t0 + 60.0 * k);
  const size_t shown = srec->chart->shown->size();
  ASSERT_GE(shown, 4u);
  g_providerCalls = {};
  QoUiRpGraphRefresh(srec, 0);
  EXPECT_EQ(g_providerCalls.fetched, static_cast<int>(shown));
  EXPECT_EQ(srec->chart->shown->size(), shown);
}

// A graph of an access names its two objects in the order the access shows them, with the
// label the access's reports and windows use.
TEST_F(RpGraphWnd, AnAccessGraphsHeaderNamesItsTwoObjectsInTheOrderShown) {
  QoTIvAccess* acc = nullptr;
  const std::string access = FacilityAccess(acc);
  ASSERT_NE(acc, nullptr);
  const std::string name = access.substr(access.rfind('/') + 1);
  auto element = [](const char* what, const char* extra) {
    return std::string("BEGIN Element\n\tName\t\tAER Data-") + what + "\n" + extra + "\tTitle\t\t" +
           what + "\n\tService\t\tInviewAER\n\tElement\t\t" + what +
           "\n\tDataType\t\t0\n\tUnitType\t\t" + (std::strcmp(what, "Time") == 0 ? "2" : "3") +
           "\n\tUseScenUnits\t\tYes\nEND Element\n";
  };
  Write(
      install + "/PyxData/Styles/Access/Elevation_Graph.rsg",
      "pyx.v.4.0\n\nBEGIN ReportStyle\nName\t\tElevation Graph\n\nBEGIN "
      "ClassId\n\tClass\t\tAccess\nEND ClassId\n\n"
      "BEGIN "
      "Header\n\tStyleType\t\t1\n\tTitle\t\tElevation\n\tDate\t\tNo\n\tName\t\tYes\n\tNumSections\t"
      "\t1\n"
      "END Header\n\nBEGIN Section\n\tName\t\tSection "
      "1\n\tClassName\t\tAccess\n\tNameInTitle\t\tNo\n"
      "\tExpandMethod\t\t0\n\tPropMask\t\t2\n\tShowIntervals\t\tNo\n\tNumIntervals\t\t0\n\tNumLines"
      "\t\t2\n\n"
      "BEGIN Line\n\tName\t\tLine 1\n\tTitle\t\tTime\n\tNumElements\t\t1\n\n" +
          element("Time", "\tIsIndepVar\t\tYes\n\tIndepVarName\t\tTime\n") +
          "END Line\n\nBEGIN Line\n\tName\t\tLine 2\n\tTitle\t\tElevation\n\tNumElements\t\t1\n\n" +
          element("Elevation", "") + "END Line\nEND Section\nEND ReportStyle\n");
  struct Case {
    int32_t reversed;
    const char* header;
  };
  for (const Case& c : {Case{0, "Facility-fac-To-Satellite-sat:  Elevation"},
                        Case{1, "Satellite-sat-To-Facility-fac:  Elevation"}}) {
    SCOPED_TRACE(c.reversed);
    acc->uiOrderReversed = c.reversed;
    CReportGraphData* w = Open("Elevation Graph", false, access);
    ASSERT_NE(w, nullptr);
    QoTUiRpGraphData* rec = w->Data();
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(rec->chart, nullptr);
    ASSERT_NE(rec->chart->header, nullptr);
    EXPECT_STREQ(rec->chart->header[0], c.header);
    EXPECT_EQ(std::string(rec->chart->header[0]).find(name),
              std::string::npos);  // never the access's own name
    // the elements' objects are the access itself
    auto* sec = static_cast<QoTRptSection*>(rec->style->Sections->entries[0]);
    auto* l2 = static_cast<QoTRptLine*>(sec->Lines->entries[1]);
    EXPECT_EQ(static_cast<QoTRptElement*>(l2->Elements->entries[0])->Object, Data(access));
    QoUiDestroyRequestedWindow(w);
  }
}

}  // namespace
