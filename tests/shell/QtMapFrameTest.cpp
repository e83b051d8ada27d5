// The map frame window on Qt (offscreen): a dragged box zooms, a right-button drag measures,
// and the drawing area shows the painted map.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QToolBar>
#include <cstdio>
#include <filesystem>

#include "RunFolders.h"
#include "core/QoUtError.h"
#include "core/QoUtPrinterInfo.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxMapWinOps.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoGxMaRender.h"
#include "maps/window/QoUiMapWin.h"
#include "render/QoGxQtCanvas.h"
#include "shell/QoUiMapFrame.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "test_shell";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
  return *app;
}

// The mouse as the window system delivers it to the drawing area.
void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at) {
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent ev(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                 type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &ev);
}
void Drag(QWidget* w, Qt::MouseButton button, QPoint a, QPoint b) {
  Mouse(w, QEvent::MouseButtonPress, button, a);
  Mouse(w, QEvent::MouseMove, button, (a + b) / 2);
  Mouse(w, QEvent::MouseMove, button, b);
  Mouse(w, QEvent::MouseButtonRelease, button, b);
}

class QtMapFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    QoErr e;
    QoGxMapSystemFree(e);
    QoGxDeviceFree(e);
    QoGxSegResetForTest();
    QoGxQtInstall();
    QoGxMaProjInstall();
    QoGxMaRenderInstall();
    QoGxMaAttrInstall();
    QoUiMapWinInstall();
    QoUiQtMapInstall();
    // every bar and button group shown, as the Application's flags have them
    QoTGxMapDisplayFlags* f = QoGxMapSystemGet()->defaultFlags;
    for (int32_t i :
         {QO_DSP_SHOWTOOLBAR, QO_DSP_SHOWSTATUSBAR, QO_DSP_SHOWSCROLLBARS, QO_DSP_SHOWPRINTBUTTON,
          QO_DSP_SHOWANIMBUTTONS, QO_DSP_SHOWANIMMODEBUTTONS, QO_DSP_SHOWZOOMMSRBUTTONS})
      f->flag[i] = 1;
    const char* names[] = {"black", "white", "red", "green", "blue", "yellow", "cyan", "gray"};
    QoGxDeviceInit(0);
    QoGxSetColorTable(0, 8, names, nullptr);
    m_ = QoUiQtMapOpen(nullptr);
    ASSERT_NE(m_, nullptr);
    QoGxMapAppend(m_, e);
    frame_ = QoUiQtMapFrame(m_);
    ASSERT_NE(frame_, nullptr);
    frame_->resize(760, 460);
    QApplication::processEvents();
  }
  void TearDown() override {
    QoErr e;
    QoGxMapSystemFree(e);
    QoGxDeviceFree(e);
    QoUiQtMapUninstall();
    QoGxMapSetRebuilder(nullptr, nullptr);
    QoGxMapSetWindowAdder(nullptr);
    QApplication::processEvents();
  }
  // The drawing-area pixel of a map point (world x longitude, y latitude).
  QPoint Pixel(double lon, double lat) const {
    const QoTGxWindow* w = m_->window;
    return QPoint(static_cast<int>(lon * w->xScale + w->xOffset),
                  static_cast<int>(lat * w->yScale + w->yOffset));
  }
  QoTGxMapEntry* m_ = nullptr;
  CQtMapFrame* frame_ = nullptr;
};

TEST_F(QtMapFrame, TheFrameShowsItsBarsAndTheGridIsPainted) {
  EXPECT_TRUE(frame_->toolBar->isVisibleTo(frame_));
  int buttons = 0;
  for (QAction* a : frame_->toolBar->actions()) buttons += !a->isSeparator();
  EXPECT_EQ(buttons, 17);  // every group's buttons
  const QImage* img = QoGxQtCanvasImage(m_->window->dynamicLayer);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width(), frame_->drawing->width());
  // the equator is a grid line (within a pixel of where the scale puts it); between the
  // lines is the background
  const QPoint eq = Pixel(10, 0), off = Pixel(10, 10);
  bool line = false;
  for (int dy = -1; dy <= 1; ++dy)
    line = line || img->pixel(eq.x(), eq.y() + dy) != img->pixel(off.x(), off.y());
  EXPECT_TRUE(line);
  img->save(QString(PYX_TEST_OUTPUT_DIR) + "/map_frame.png");
  frame_->grab().save(QString(PYX_TEST_OUTPUT_DIR) + "/map_frame_window.png");
}

TEST_F(QtMapFrame, ADraggedBoxZooms) {
  QoUiMapWinCommand(m_, 43010);
  const QPoint a = Pixel(20, 30), b = Pixel(80, 10);
  Drag(frame_->drawing, Qt::LeftButton, a, b);
  const double* z = m_->gfx->attr->zoom;
  // the 2:1 band keeps the box's width; latitude centred on the box
  EXPECT_NEAR(z[1], 20, 1.0);
  EXPECT_NEAR(z[3], 80, 1.0);
  EXPECT_NEAR(z[2] - z[0], 30, 1.0);
  EXPECT_EQ(m_->window->slots[2].fn, nullptr);
  EXPECT_NEAR(m_->window->world[0], z[1], 1e-9);
  // zoomed in, the scroll bars show
  QApplication::processEvents();
  EXPECT_TRUE(frame_->vBar->isVisibleTo(frame_));
  EXPECT_TRUE(frame_->hBar->isVisibleTo(frame_));
}

TEST_F(QtMapFrame, ARightButtonDragMeasures) {
  QoUtErrorRecorder posts;
  QoUiMapWinCommand(m_, 43012);
  const QPoint a = Pixel(10, 0), b = Pixel(100, 0);
  Drag(frame_->drawing, Qt::RightButton, a, b);
  bool seen = false;
  for (const auto& p : posts.posts()) seen = seen || p.text.rfind("Distance from (", 0) == 0;
  EXPECT_TRUE(seen);
  EXPECT_EQ(m_->window->slots[3].fn, nullptr);
  // the cursor readout shows where the mouse is
  Mouse(frame_->drawing, QEvent::MouseMove, Qt::NoButton, Pixel(-45, 30));
  EXPECT_EQ(frame_->panes[1]->text().left(9), "Lon: -45.");
}

struct Picked {
  int calls = 0;
  QoWord word = 0;
  double lat = 0, lon = 0;
};
void RecordPick(QoTGxPickArg* arg, QoWord data) {
  auto* p = reinterpret_cast<Picked*>(data);
  ++p->calls;
  p->word = arg->word;
}
void RecordPoint(const QoTGxMapPoint* pt, QoWord data) {
  auto* p = reinterpret_cast<Picked*>(data);
  ++p->calls;
  p->lat = pt->lat, p->lon = pt->lon;
}

TEST_F(QtMapFrame, AClickNearAPickableObjectReachesItsPickHandler) {
  // an object's marker below the shared root, with the pick handler a facility installs
  Picked got;
  const int32_t seg = QoGxSegNewId();
  QoGxSegAddChild(QoGxSharedRootSegId(), seg);
  QoGxSetCurrentWindow(m_->window);
  QoGxSegOpen(seg);
  QoGxAddMarker(30, 20, 1);
  QoGxSegClose(seg);
  QoTGxPickHandler h{RecordPick, reinterpret_cast<QoWord>(&got)};
  QoGxSegSetPickHandler(seg, &h);
  QoGxWinSetForceRedraw(m_->window, 1);
  QoGxMapRedraw(m_);
  QApplication::processEvents();
  // a click far off hits nothing; one within the pick box hits the marker's segment
  Mouse(frame_->drawing, QEvent::MouseButtonPress, Qt::LeftButton, Pixel(-60, -40));
  Mouse(frame_->drawing, QEvent::MouseButtonRelease, Qt::LeftButton, Pixel(-60, -40));
  EXPECT_EQ(got.calls, 0);
  Mouse(frame_->drawing, QEvent::MouseButtonPress, Qt::LeftButton, Pixel(30, 20) + QPoint(4, -3));
  Mouse(frame_->drawing, QEvent::MouseButtonRelease, Qt::LeftButton, Pixel(30, 20) + QPoint(4, -3));
  EXPECT_EQ(got.calls, 1);
  EXPECT_EQ(got.word, static_cast<QoWord>(seg));
  QoGxSegDelete(seg);
}

TEST_F(QtMapFrame, APointPickGetsTheClickedLatitudeAndLongitude) {
  // the one-click slot an asynchronous latitude/longitude pick arms on every map
  Picked got;
  QoGxWinSetEventHandler(m_->window, 1, RecordPoint, reinterpret_cast<QoWord>(&got), 0);
  Mouse(frame_->drawing, QEvent::MouseButtonPress, Qt::LeftButton, Pixel(-45, 30));
  Mouse(frame_->drawing, QEvent::MouseButtonRelease, Qt::LeftButton, Pixel(-45, 30));
  EXPECT_EQ(got.calls, 1);
  const double d = 57.29577951308232, pixel = 360.0 / frame_->drawing->width();
  EXPECT_NEAR(got.lon * d, -45, 2 * pixel);
  EXPECT_NEAR(got.lat * d, 30, 2 * pixel);
  QoGxWinRemoveEventHandler(m_->window, 1);
}

}  // namespace

namespace {

double g_picked[2] = {0, 0};
int g_picks = 0;
void Picked(const QoTGxMapPoint* p, QoWord data) {
  g_picked[0] = p->lat;
  g_picked[1] = p->lon;
  g_picks += static_cast<int>(data);
}

// A page's map pick (the Position page's "Facility Position") while it is registered: a click
// on the drawing area hands it the clicked point in radians, once; released, clicks go by.
TEST_F(QtMapFrame, AClickHandsAPagesMapPickItsPoint) {
  static char name[] = "Facility Position";
  const QoTGxMapCallback cb{name, 7, 1, Picked, 1};
  QoErr e = 0;
  g_picks = 0;
  QoGxMapAddCallback("", m_, &cb, e);
  ASSERT_EQ(e, 0u);
  const QPoint at = Pixel(20, 30);
  Mouse(frame_->drawing, QEvent::MouseButtonPress, Qt::LeftButton, at);
  Mouse(frame_->drawing, QEvent::MouseButtonRelease, Qt::LeftButton, at);
  EXPECT_EQ(g_picks, 1);
  EXPECT_NEAR(g_picked[0] * 180 / M_PI, 30, 0.5);
  EXPECT_NEAR(g_picked[1] * 180 / M_PI, 20, 0.5);
  QoGxMapRemoveCallback("", m_, &cb, e);
  Mouse(frame_->drawing, QEvent::MouseButtonPress, Qt::LeftButton, at);
  Mouse(frame_->drawing, QEvent::MouseButtonRelease, Qt::LeftButton, at);
  EXPECT_EQ(g_picks, 1);
}

}  // namespace

namespace {

// Printing a map window: the graphics printer record of the print set-up says where to.
class QtMapPrint : public QtMapFrame {
 protected:
  void TearDown() override {
    QoErr e = 0;
    QoUtPrinterInfoFree(e);  // the next test starts from the defaults again
    QtMapFrame::TearDown();
  }
  // The graphics record as the preferences file's GraphicsPrinterInfo block sets it.
  static void SetUp2D(const std::string& words) {
    QoErr e = 0;
    ASSERT_NE(QoUtPrinterInfoGet(e), nullptr);
    std::string text = words + "\nEND GraphicsPrinterInfo\n";
    FILE* f = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(f, nullptr);
    QoUtGfxPrinterInfoLoad(f, e);
    std::fclose(f);
    ASSERT_EQ(e, 0u);
  }
  static std::string Posted(const QoUtErrorRecorder& r) {
    std::string t;
    for (const auto& p : r.posts()) t += p.text + "\n";
    return t;
  }
  static std::string Run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[512];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    return out;
  }
  // The bounding box of the pixels of one colour on the page as pdftoppm renders it.
  static QRect Box(const std::string& pdf, QColor colour, QSize& pageSize) {
    const std::string base = pdf + ".shot";
    Run("pdftoppm -r 30 -singlefile -png '" + pdf + "' '" + base + "'");
    QImage page(QString::fromStdString(base + ".png"));
    pageSize = page.size();
    QRect box;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) {
        const QColor c = page.pixelColor(x, y);
        if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                std::abs(c.blue() - colour.blue()) <
            30)
          box |= QRect(x, y, 1, 1);
      }
    return box;
  }
};

TEST_F(QtMapPrint, ToAFileTheButtonAndPrintMapWriteOnePdfPageWithTheMapInItsBand) {
  // a blue map on landscape letter paper, a quarter inch of margin all round
  m_->gfx->attr->background = 4;
  QoGxWinSetForceRedraw(m_->window, 1);
  QoGxMapRedraw(m_);
  const double xScale = m_->window->xScale, yOffset = m_->window->yOffset;
  const std::string out = pyxtest::ScratchFolder() + "/map_print";
  std::filesystem::create_directories(out);
  for (const char* way : {"button", "PrintMap"}) {
    const std::string pdf = out + "/" + way + ".pdf";
    std::filesystem::remove(pdf);
    SetUp2D("ORIENTATION Landscape OUTPUTDEVICE File FILENAME " + pdf);
    QoUtErrorRecorder posts;
    if (std::string(way) == "button") {
      QAction* print = nullptr;
      for (QAction* a : frame_->toolBar->actions())
        if (a->data().toInt() == 43015) print = a;
      ASSERT_NE(print, nullptr);
      print->trigger();
    } else {
      QoErr e = 0;
      EXPECT_EQ(QoUiQtPrintMapH("", 7, reinterpret_cast<QoWord>(m_), e), 7);
      EXPECT_EQ(e, 0u);
    }
    EXPECT_TRUE(posts.posts().empty()) << Posted(posts);
    ASSERT_TRUE(std::filesystem::exists(pdf)) << way;
    const std::string info = Run("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       792 x 612 pts"), std::string::npos) << info;
    // the band is the map's 2:1, as wide as the printable width, centred on it
    QSize page;
    const QRect band = Box(pdf, QColor(0, 0, 255), page);
    ASSERT_FALSE(band.isEmpty()) << way;
    EXPECT_EQ(page, QSize(330, 255));
    EXPECT_NEAR(double(band.width()) / band.height(), 2.0, 0.05)
        << band.width() << "x" << band.height();
    EXPECT_NEAR(band.left(), 7.5, 1.5);  // the left margin, 0.25 in at 30 px/in
    EXPECT_NEAR(band.right(), 330 - 7.5, 1.5 + 1.0);
    EXPECT_NEAR(band.center().y(), 255 / 2.0, 1.5);
  }
  // the window still draws at its own scale
  EXPECT_EQ(m_->window->xScale, xScale);
  EXPECT_EQ(m_->window->yOffset, yOffset);
}

TEST_F(QtMapPrint, AFailureIsToldAndNothingIsWritten) {
  const std::string missing = pyxtest::ScratchFolder() + "/map_print/missing-folder/m.pdf";
  struct Case {
    const char* what;
    std::string setup;
    bool withMap;
    QoErr code;
    const char* told;
  } cases[] = {
      {"no map window",
       "OUTPUTDEVICE File FILENAME " + pyxtest::ScratchFolder() + "/map_print/x.pdf", false, 10000,
       "the map has no window to print"},
      {"a file named by nobody", "OUTPUTDEVICE File", true, 10005,
       "sends the output to a file but names none"},
      {"a folder that is not there", "OUTPUTDEVICE File FILENAME " + missing, true, 10005,
       "be written"},
      // no print dialog without a person at the screen: the named printer or nothing
      {"a printer that is not there", "OUTPUTDEVICE Printer PRINTER pyx-no-such-printer", true,
       10005,
       QPrinterInfo::availablePrinterNames().isEmpty()
           ? "no printer is installed on this system"
           : "the printer pyx-no-such-printer is not available"},
  };
  for (const Case& c : cases) {
    QoErr e = 0;
    QoUtPrinterInfoFree(e);
    SetUp2D(c.setup);
    QoUtErrorRecorder posts;
    e = 0;
    QoUiQtPrintMapH("", 0, c.withMap ? reinterpret_cast<QoWord>(m_) : 0, e);
    EXPECT_EQ(e, c.code) << c.what;
    EXPECT_NE(Posted(posts).find(c.told), std::string::npos) << c.what << ": " << Posted(posts);
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
