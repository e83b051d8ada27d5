// The map window's property sheet as Qt makes it (offscreen): the frame's Properties button
// asks the Application for the sheet with the frame as its parent, the seven pages get the
// frame's map, the Attributes widgets carry their bindings' ids, labels and states, and an
// out-of-range position is refused in the box a person sees.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../../platform/TempFolder.h"
#include "../../shell/QtPageShots.h"
#include "ScPageWorld.h"
#include "app/QoPyx.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "graphics/QoGxCanvas.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxPrint.h"
#include "maps/QoGxMaAnnot.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaImage.h"
#include "maps/window/QoUiMapWin.h"
#include "pages/QoUiWnd.h"
#include "pages/scenario/QoUiImgConvt.h"
#include "pages/scenario/QoUiMapPages.h"
#include "render/QoGxQtCanvas.h"
#include "shell/QoUiMapFrame.h"
#include "shell/QoUiShell.h"
#include "shell/QoUiWindows.h"
#include "time/QoUtAnim.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

// The sheet request the Application was sent.
struct MapSheetAsked {
  int calls = 0;
  std::string cls, tab, title, path;
  QoWord parent = 0;
};
MapSheetAsked g_mapSheetAsked;

QoWord MapSheetRecordH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* r = reinterpret_cast<const QoTUiSheetRequest*>(arg);
  ++g_mapSheetAsked.calls;
  if (!r) return 0;
  g_mapSheetAsked.cls = r->className ? r->className : "";
  g_mapSheetAsked.tab = r->tab ? r->tab : "";
  g_mapSheetAsked.title = r->title ? r->title : "";
  g_mapSheetAsked.path = r->path ? r->path : "";
  g_mapSheetAsked.parent = r->parentWindow;
  return 0;
}

// Closes every message box that comes up while it lives, keeping its text.
class MapSheetBoxes {
 public:
  MapSheetBoxes() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    timer_.start();
  }
  std::vector<std::string> texts;

 private:
  QTimer timer_;
};

class QtMapSheet : public sctest::World {
 protected:
  QoTGxMapEntry* map = nullptr;
  CQtMapFrame* frame = nullptr;
  char** savedColours_ = nullptr;
  void SetUp() override {
    qtshots::QtApp("test_pages_scenario");
    sctest::World::SetUp();
    if (HasFatalFailure()) return;
    QoGxQtInstall();
    QoUiQtMapInstall();
    // eight colours of the Application's, which the shell's graphics start puts in the table
    static const char* kMapSheetColours[] = {"white",  "black", "red",     "green", "blue",
                                             "yellow", "cyan",  "magenta", nullptr};
    QoTPyxApp* app = QoPyxGetApp();
    ASSERT_NE(app, nullptr);
    savedColours_ = app->colorNames;
    app->colorNames = const_cast<char**>(kMapSheetColours);
    QoGxSetColorTable(0, 8, kMapSheetColours, nullptr);
    QoErr e = 0;
    ExecFirst(sc.c_str(), QO_LOCAL, "UiCreateNewMapWindow", 0, e);
    QoTGxMapSystem* s = QoGxMapSystemFind();
    for (int32_t i = 0; s && i < s->count; ++i)
      if (QoUiQtMapFrame(s->maps[i])) map = s->maps[i];
    ASSERT_NE(map, nullptr);
    frame = QoUiQtMapFrame(map);
    frame->resize(640, 400);
    QApplication::processEvents();
    g_mapSheetAsked = {};
  }
  void TearDown() override {
    if (QoTPyxApp* app = QoPyxGetApp(); app && savedColours_) app->colorNames = savedColours_;
    sctest::World::TearDown();
    // the map windows' registrations, which this program's Application does not keep
    for (const auto& p : QoUiOpenWindows())
      if (p->kind == QO_WIN_MAP) QoUiWinRecFree(p->link);
    QoUiWindowsResetForTest();
    QoUiQtMapUninstall();
    QoGxSetCanvasFactory(nullptr);
    QoGxSetPngEncoder(nullptr);
    QoGxMapSetImageWriter(nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static QWidget* Tab(QDialog* d, const char* name) { return qtshots::SelectTab(d, name); }
  template <class W>
  static W* Id(QWidget* page, int id) {
    return page->findChild<W*>(QStringLiteral("id%1").arg(id));
  }
};

TEST_F(QtMapSheet, ThePropertiesButtonAsksForTheSheetWithTheFrameAsParent) {
  const QoTMethod rec[] = {{"UiDpyMapPropSheet", MapSheetRecordH, 0}};
  QoErr e = 0;
  QoUtAddClassMethods("Application", rec, 1, e);
  const QoTMethod forMap[] = {{"UiDpyMapPropSheetFor", QoUiMapWinPropSheet, 0}};
  QoUtAddClassMethods("Scenario", forMap, 1, e);
  QAction* props = nullptr;
  for (QAction* a : frame->toolBar->actions())
    if (a->data().toInt() == 43022) props = a;
  ASSERT_NE(props, nullptr);
  props->trigger();
  EXPECT_EQ(g_mapSheetAsked.calls, 1);
  EXPECT_EQ(g_mapSheetAsked.cls, "Scenario");
  EXPECT_EQ(g_mapSheetAsked.tab, "MapPropSheets");
  EXPECT_EQ(g_mapSheetAsked.title, QoGxMapViewName(map) + " - Map Properties");
  EXPECT_EQ(g_mapSheetAsked.path, sc);
  EXPECT_EQ(g_mapSheetAsked.parent, reinterpret_cast<QoWord>(static_cast<CMapWndView*>(frame)));
  // that parent gives the sheet the frame's map; any other parent is no map's
  QPointer<QDialog> d = QoUiQtOpenMapSheet({sc}, g_mapSheetAsked.cls, g_mapSheetAsked.tab,
                                           g_mapSheetAsked.title, g_mapSheetAsked.parent);
  ASSERT_FALSE(d.isNull());
  EXPECT_EQ(d->parentWidget(), frame);
  QStringList tabs;
  auto* tw = d->findChild<QTabWidget*>();
  for (int k = 0; k < tw->count(); ++k) tabs << tw->tabText(k);
  EXPECT_EQ(tabs.join("|").toStdString(),
            "Attributes|Details|Projection|Images|Text Annotation|Resolution|Soft VTR");
  EXPECT_EQ(QoUiQtOpenMapSheet({sc}, "Scenario", "MapPropSheets", "x",
                               reinterpret_cast<QoWord>(frame) + 8),
            nullptr);
  delete d;
}

// Keys and a double click as the window system delivers them.
void TypeInto(QWidget* w, const std::string& text) {
  for (char ch : text) {
    const int key = std::toupper(static_cast<unsigned char>(ch));
    for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent ev(t, key, Qt::NoModifier, QString(QChar(ch)));
      QApplication::sendEvent(w, &ev);
    }
  }
}
void PressKey(QWidget* w, int key, const QString& text = {}) {
  for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent ev(t, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &ev);
  }
}
void DoubleClick(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                         QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    QMouseEvent ev(t, at, w->mapToGlobal(at), Qt::LeftButton,
                   t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
  }
}

// A time typed into a map window's time pane, as a person does it: a double click opens the
// pane's field with the shown time selected; Enter makes the typed time (in the scenario's
// date unit) the animation time, which every map window then shows. A text that is no time is
// refused with the text quoted, the time and the panes kept; Escape keeps the time too.
TEST_F(QtMapSheet, ATimeTypedIntoTheTimePaneBecomesEveryMapsAnimationTime) {
  QoErr e = 0;
  ExecFirst(sc.c_str(), QO_LOCAL, "UiCreateNewMapWindow", 0, e);
  std::vector<CQtMapFrame*> frames;
  QoTGxMapSystem* sys = QoGxMapSystemFind();
  for (int32_t i = 0; sys && i < sys->count; ++i)
    if (CQtMapFrame* f = QoUiQtMapFrame(sys->maps[i])) {
      frames.push_back(f);
      QoUiMapWinSetStatusBar(sys->maps[i], 1);  // the scenario's maps start without
    }
  ASSERT_EQ(frames.size(), 2u);
  QApplication::processEvents();
  QoErr re = 0;
  const QoWord root = QoUtAnimSetRootObject(QoUtGetInstData(sc.c_str(), re));
  ExecFirst(sc.c_str(), QO_LOCAL, "UiAnimRefresh", 0, e);
  auto* units =
      reinterpret_cast<const QoTUnitsRec*>(ExecFirst(sc.c_str(), QO_UPLOCAL, "Units", 0, e));
  ASSERT_NE(units, nullptr);
  const int32_t unit = units->dateUnit ? units->dateUnit : QO_DATE_UTCG;
  const double before = QoUtAnimGetTime();
  auto inUnit = [unit](double seconds) {
    char text[QO_UT_TEXT_SIZE] = "";
    QoErr ce = 0;
    QoUtDateConvert(QoUtRealToString(seconds), QO_DATE_EPSEC, text, unit, ce);
    return std::string(text);
  };
  const std::string shownTime = inUnit(before);
  ASSERT_FALSE(shownTime.empty());
  QLabel* pane = frame->panes[3];
  ASSERT_EQ(pane->text().toStdString().rfind("Time: " + shownTime, 0), 0u)
      << pane->text().toStdString();
  QLineEdit* field = frame->timeEdit;
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(field->isVisible());

  ASSERT_TRUE(pane->isVisible());
  DoubleClick(pane);
  ASSERT_TRUE(field->isVisible());
  EXPECT_EQ(field->text().toStdString(), shownTime);
  EXPECT_EQ(field->selectedText(), field->text());
  EXPECT_EQ(field->geometry(), pane->geometry());
  frame->grab().save(QString(PYX_TEST_OUTPUT_DIR) + "/map_time_typed.png");
  // an hour and a half later, typed over the selection
  const std::string typed = inUnit(before + 5400);
  TypeInto(field, typed);
  EXPECT_EQ(field->text().toStdString(), typed);
  PressKey(field, Qt::Key_Return, "\r");
  QApplication::processEvents();
  EXPECT_FALSE(field->isVisible());
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime() - before, 5400.0);
  for (CQtMapFrame* f : frames)
    EXPECT_EQ(f->panes[3]->text().toStdString().rfind("Time: " + typed, 0), 0u)
        << f->panes[3]->text().toStdString();
  const QString shown = pane->text();

  // no time: refused, said with the text, nothing changed
  {
    QoUtErrorRecorder posts;
    DoubleClick(pane);
    ASSERT_TRUE(field->isVisible());
    TypeInto(field, "soon");
    PressKey(field, Qt::Key_Return, "\r");
    QApplication::processEvents();
    bool said = false;
    for (const QoUtErrorRecorder::Post& p : posts.posts())
      said = said || (p.text.find("\"soon\"") != std::string::npos &&
                      p.text.find("kept") != std::string::npos);
    EXPECT_TRUE(said);
  }
  EXPECT_FALSE(field->isVisible());
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime() - before, 5400.0);
  for (CQtMapFrame* f : frames) EXPECT_EQ(f->panes[3]->text(), shown);

  // Escape leaves the field and the time
  DoubleClick(frames[1]->panes[3]);
  ASSERT_TRUE(frames[1]->timeEdit->isVisible());
  TypeInto(frames[1]->timeEdit, inUnit(before));
  PressKey(frames[1]->timeEdit, Qt::Key_Escape);
  EXPECT_FALSE(frames[1]->timeEdit->isVisible());
  EXPECT_DOUBLE_EQ(QoUtAnimGetTime() - before, 5400.0);
  EXPECT_EQ(frames[1]->panes[3]->text(), shown);
  QoUtAnimSetRootObject(root);
}

TEST_F(QtMapSheet, TheAttributesWidgetsFollowTheirBindingsAndARefusedPositionIsTold) {
  *map->timeDisplay = {0, 1, 1, 2, 20, -20, 0, 0};  // hidden, transparent
  const int W = map->window->clientWidth;
  ASSERT_GT(W, 100);
  QPointer<QDialog> d =
      QoUiQtOpenMapSheet({sc}, "Scenario", "MapPropSheets", "m - Map Properties",
                         reinterpret_cast<QoWord>(static_cast<CMapWndView*>(frame)));
  ASSERT_FALSE(d.isNull());
  QWidget* page = Tab(d, "Attributes");
  ASSERT_NE(page, nullptr);
  QApplication::processEvents();
  // the captions and labels of the bindings, each widget under its id
  const struct {
    int id;
    const char* text;
  } captions[] = {{1, "Show Terrain Regions"},
                  {2, "Show Image Extents"},
                  {3, "Show Image Names"},
                  {5, "Display in 2D map window"},
                  {8, "Background:"}};
  for (const auto& c : captions) {
    auto* box = Id<QCheckBox>(page, c.id);
    ASSERT_NE(box, nullptr) << c.id;
    EXPECT_EQ(box->text().toStdString(), c.text);
    EXPECT_TRUE(box->isVisibleTo(page)) << c.id;
  }
  ASSERT_NE(Id<QGroupBox>(page, 4), nullptr);
  EXPECT_EQ(Id<QGroupBox>(page, 4)->title().toStdString(), "Scenario Time");
  const struct {
    int id;
    const char* text;
  } labels[] = {{6, "Text Color:"}, {10, "X:"}, {12, "Y:"}};
  for (const auto& l : labels) {
    auto* label = Id<QLabel>(page, l.id);
    ASSERT_NE(label, nullptr) << l.id;
    EXPECT_EQ(label->text().toStdString(), l.text);
  }
  auto* x = Id<QLineEdit>(page, 11);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->text().toStdString(), "20");
  // the display off: its colour, background and position are greyed
  struct Enabled {
    int id;
    bool off, displayed;
  } states[] = {{5, true, true},   {6, false, true},  {7, false, true}, {8, false, true},
                {9, false, false}, {11, false, true}, {13, false, true}};
  for (const Enabled& s : states)
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("id%1").arg(s.id))->isEnabled(), s.off)
        << s.id;
  Id<QCheckBox>(page, 5)->click();
  QApplication::processEvents();
  // on: all but the background colour, which waits for "Background:"
  for (const Enabled& s : states)
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("id%1").arg(s.id))->isEnabled(), s.displayed)
        << s.id;
  ASSERT_TRUE(x->isEnabled());

  // one pixel past the client's width is refused in the entry box; the width itself is taken
  MapSheetBoxes boxes;
  x->setText(QString::number(-W - 1));
  Q_EMIT x->editingFinished();
  QApplication::processEvents();
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(
      boxes.texts[0].find("X:\nValid range is " + std::to_string(-W) + " to " + std::to_string(W)),
      std::string::npos)
      << boxes.texts[0];
  x->setText(QString::number(-W));
  Q_EMIT x->editingFinished();
  QApplication::processEvents();
  EXPECT_EQ(boxes.texts.size(), 1u);
  // applied: the map's time display has what the page shows
  auto* buttons = d->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  ASSERT_NE(buttons->button(QDialogButtonBox::Apply), nullptr);
  buttons->button(QDialogButtonBox::Apply)->click();
  QApplication::processEvents();
  EXPECT_EQ(map->timeDisplay->show, 1);
  EXPECT_EQ(map->timeDisplay->xPosition, -W);
  EXPECT_EQ(map->timeDisplay->yPosition, -20);
  EXPECT_EQ(map->timeDisplay->transparent, 1);
  d->grab().save(QString(PYX_TEST_OUTPUT_DIR) + "/map_sheet_attributes.png");
  delete d;
}

// ---- the map window's pixels (again on a real X server: test_pages_scenario.QtMapShotsOnXvfb)

class QtMapShots : public QtMapSheet {
 protected:
  // The drawing area as the screen shows it, kept beside the test program.
  QImage Shot(const char* name) {
    QApplication::processEvents();
    QImage shot = frame->drawing->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(
        QString::fromStdString(std::string(PYX_TEST_OUTPUT_DIR) + "/map_shot_" + name + ".png"));
    return shot;
  }
  static QColor Colour(int32_t index) {
    const uint32_t ref = QoGxColorToRGB(index);
    return QColor(int(ref & 0xff), int((ref >> 8) & 0xff), int((ref >> 16) & 0xff));
  }
  // The pixels of the colour inside the rectangle (within `tolerance`, the sum of the three
  // channels' differences: a text's smoothed edges).
  static int Count(const QImage& shot, const QRect& r, const QColor& c, int tolerance = 0) {
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(shot.height() - 1, r.bottom()); ++y)
      for (int x = std::max(0, r.left()); x <= std::min(shot.width() - 1, r.right()); ++x) {
        const QColor p = shot.pixelColor(x, y);
        n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                 std::abs(p.blue() - c.blue()) <=
             tolerance;
      }
    return n;
  }
  // A colour of the table that the map does not show yet.
  static int32_t UnusedColour(const QImage& shot) {
    // the table's first two are the paper and the ink of texts
    for (int32_t i = 2; i < 16; ++i)
      if (Count(shot, shot.rect(), Colour(i)) == 0) return i;
    return -1;
  }
  QPoint Pixel(double lon, double lat) const {
    const QoTGxWindow* w = map->window;
    return QPoint(static_cast<int>(std::lround(lon * w->xScale + w->xOffset)),
                  static_cast<int>(std::lround(lat * w->yScale + w->yOffset)));
  }
  void Attribs(const char* words) {
    std::string text = words;
    QoTUiMapAttribsRequest req{0, nullptr, text.data(), {}};
    QoErr e = 0;
    QoGxSetCurrentWindow(map->window);
    ExecFirst(sc.c_str(), QO_LOCAL, "UiIPCMapPropSheetsAttributes", reinterpret_cast<QoWord>(&req),
              e);
    EXPECT_EQ(e, 0u) << words << ": " << req.why;
    ExecFirst(sc.c_str(), QO_LOCAL, "UiAnimRefresh", 0, e);
  }
};

TEST_F(QtMapShots, TheTimeDisplaysBoxStandsAtItsPosition) {
  const QImage before = Shot("before_time");
  const int32_t back = UnusedColour(before);
  ASSERT_GT(back, 0);
  // the scenario animates: each refresh draws its time into the map
  QoErr re = 0;
  const QoWord root = QoUtAnimSetRootObject(QoUtGetInstData(sc.c_str(), re));
  Attribs("SCENTIME XY 30 40");
  Attribs("SCENTIME DISP ON");
  Attribs(("SCENTIME BACK ON " + std::to_string(back)).c_str());
  EXPECT_EQ(map->timeDisplay->show, 1);
  EXPECT_EQ(map->timeDisplay->transparent, 0);
  const QImage shot = Shot("time_display");
  // the box reaches two pixels left of x and above the text's 12-pixel line ending at y
  EXPECT_EQ(shot.pixelColor(29, 34), Colour(back));
  EXPECT_GT(Count(shot, QRect(28, 26, 4, 16), Colour(back)), 30);
  EXPECT_EQ(Count(shot, QRect(0, 60, shot.width(), shot.height() - 60), Colour(back)),
            0);  // nowhere else
  QoUtAnimSetRootObject(root);
}

TEST_F(QtMapShots, AnAnnotationPlacedByAClickShowsAtTheClick) {
  const QImage before = Shot("before_annotation");
  const int32_t colour = UnusedColour(before);
  ASSERT_GT(colour, 0);
  QoTUiInitArg arg{};
  arg.argument = reinterpret_cast<QoWord>(map);
  QoErr e = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(ExecFirst(sc.c_str(), QO_LOCAL,
                                                        "UiInitMapPropSheetsText Annotation",
                                                        reinterpret_cast<QoWord>(&arg), e));
  ASSERT_NE(rec, nullptr);
  auto* b = static_cast<QoTUiMapText*>(rec->valueBlock);
  b->text.text = "WWWW";
  b->colour.items = {{"Marked", colour, 0}};
  b->colour.selected = 0;
  ExecFirst(sc.c_str(), QO_LOCAL, "UiTabSelectMapPropSheetsText Annotation",
            reinterpret_cast<QoWord>(rec), e);
  // a person's click on the drawing area
  const QPoint at = Pixel(20, 10);
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent ev(t, QPointF(at), frame->drawing->mapToGlobal(QPointF(at)), Qt::LeftButton,
                   t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(frame->drawing, &ev);
  }
  ExecFirst(sc.c_str(), QO_LOCAL, "UiTabDeselectMapPropSheetsText Annotation",
            reinterpret_cast<QoWord>(rec), e);
  ASSERT_EQ(b->list.rows.size(), 1u);
  EXPECT_EQ(b->list.rows[0].columns[0], "WWWW");
  {
    QoErr le = 0;
    auto* item = static_cast<QoTGxMaAnnotItem*>(QoUtListGetNthEntry(1, map->gfx->annot->texts, le));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(static_cast<const QoTGxMaTextAnnot*>(item->item)->color, colour);
  }
  const QImage shot = Shot("annotation");
  // the text's strokes near the click, and nowhere far from it
  EXPECT_GT(Count(shot, QRect(at - QPoint(6, 20), QSize(60, 40)), Colour(colour), 150), 20);
  EXPECT_EQ(Count(shot, QRect(0, 0, shot.width(), at.y() - 40), Colour(colour), 150), 0);
  EXPECT_EQ(Count(before, QRect(at - QPoint(6, 20), QSize(60, 40)), Colour(colour), 150), 0);
  ExecFirst(sc.c_str(), QO_LOCAL, "UiFreeMapPropSheetsText Annotation",
            reinterpret_cast<QoWord>(rec), e);
}

TEST_F(QtMapShots, AnInlayShowsItsPictureInsideItsBounds) {
  const std::string dir = pyxtest::ScratchFolder() + "/map_shots";
  std::filesystem::create_directories(dir);
  const std::string bmp = dir + "/inlay.bmp";
  QImage pic(32, 16, QImage::Format_RGB888);
  pic.fill(QColor(250, 0, 250));
  pic.setPixelColor(0, 0, QColor(0, 0, 0));  // the corner pixel's colour is the see-through one
  ASSERT_TRUE(pic.save(QString::fromStdString(bmp), "BMP"));
  const double bounds[] = {-10, 40, 20, 100};  // south, west, north, east
  {
    std::string pos = dir + "/inlay.pos";
    FILE* f = std::fopen(pos.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%g %g %g %g\n", bounds[0], bounds[1], bounds[2], bounds[3]);
    std::fclose(f);
  }
  ASSERT_EQ(QoGxMapShowImage(sc.c_str(), map, bmp.c_str(), nullptr), 0u);
  const QImage shot = Shot("inlay");
  const QColor magenta(250, 0, 250);
  const QPoint sw = Pixel(bounds[1], bounds[0]), ne = Pixel(bounds[3], bounds[2]);
  const QRect inside = QRect(QPoint(sw.x(), ne.y()), QPoint(ne.x(), sw.y())).adjusted(3, 3, -3, -3);
  ASSERT_GT(inside.width(), 10);
  // the picture fills its bounds (a grid line may cross it) and stays inside them
  EXPECT_GT(Count(shot, inside, magenta), inside.width() * inside.height() * 8 / 10);
  EXPECT_EQ(shot.pixelColor(inside.center()), magenta);
  EXPECT_EQ(Count(shot, QRect(0, 0, sw.x() - 3, shot.height()), magenta), 0);
  EXPECT_EQ(Count(shot, QRect(ne.x() + 3, 0, shot.width(), shot.height()), magenta), 0);
  QoGxMapHideImage(map, bmp.c_str());
}

// The image converter's outlines: the selected input's box drawn in colour 2 along its edges.
TEST_F(QtMapShots, TheImageConverterOutlinesTheSelectedInputInColourTwo) {
  QoTUiInitArg arg{};
  QoErr e = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(
      ExecFirst(sc.c_str(), QO_LOCAL, "UiInitImage Converter", reinterpret_cast<QoWord>(&arg), e));
  ASSERT_NE(rec, nullptr);
  auto* b = static_cast<QoTUiImgConvert*>(rec->valueBlock);
  b->inputBrowse.directory = std::string(PYX_TEST_DATA_DIR) + "/imgconv";
  b->inputBrowse.change(b);
  const QImage before = Shot("before_converter");
  size_t coast = b->inputs.size();
  for (size_t i = 0; i < b->inputs.size(); ++i)
    if (b->inputList.rows[i].columns[0] == "coast.ppm") coast = i;
  ASSERT_LT(coast, b->inputs.size());
  b->inputList.rows[coast].selected = 1;
  b->inputList.change(b);
  b->showOutlines.value = 1;
  b->showOutlines.change(b);
  const QImage shot = Shot("converter_outlines");
  // coast.pos: south 10, west 20, north 18, east 36
  const QPoint sw = Pixel(20, 10), ne = Pixel(36, 18);
  const QRect west(sw.x() - 2, ne.y() + 2, 5, sw.y() - ne.y() - 4);
  const QRect north(sw.x() + 2, ne.y() - 2, ne.x() - sw.x() - 4, 5);
  ASSERT_GT(west.height(), 5);
  ASSERT_GT(north.width(), 5);
  for (const QRect& edge : {west, north}) {
    const int along = std::max(edge.width(), edge.height());
    EXPECT_GE(Count(shot, edge, Colour(2)) - Count(before, edge, Colour(2)), along * 8 / 10)
        << edge.x() << "," << edge.y();
  }
  // inside the box, away from its edges, nothing of the outline
  const QRect inside = QRect(QPoint(sw.x(), ne.y()), QPoint(ne.x(), sw.y())).adjusted(5, 5, -5, -5);
  EXPECT_EQ(Count(shot, inside, Colour(2)), Count(before, inside, Colour(2)));
  ExecFirst(sc.c_str(), QO_LOCAL, "UiFreeImage Converter", reinterpret_cast<QoWord>(rec), e);
}

// The Details page's layer list, clicked: a second layer picked and Apply; the list then shows
// both layers as applied, and OK after it keeps them shown.
TEST_F(QtMapSheet, DetailsLayersStayAsAppliedThroughApplyAndOk) {
  QoTGxMapAttributes* a = map->gfx->attr;
  QoErr e = 0;
  QoTList* layers = QoGxMapLayerListNew(e);
  for (const auto& [name, shown] : {std::pair{"Coast", 1}, std::pair{"Rivers", 0}}) {
    auto* l = QoMMemNew<QoTGxMapLayer>(e);
    l->displayName = QoUtFileNewText(name);
    l->shown = shown;
    QoUtListAddEntry(l, layers, e);
  }
  if (a->layers) QoUtListDelete(a->layers, e);
  a->layers = layers;
  auto shown = [&] {
    std::string s;
    for (int32_t i = 1; i <= QoUtListNumEntries(a->layers, e); ++i)
      s += std::to_string(static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(i, a->layers, e))->shown);
    return s;
  };
  QPointer<QDialog> d =
      QoUiQtOpenMapSheet({sc}, "Scenario", "MapPropSheets", "m - Map Properties",
                         reinterpret_cast<QoWord>(static_cast<CMapWndView*>(frame)));
  ASSERT_FALSE(d.isNull());
  QWidget* page = Tab(d, "Details");
  ASSERT_NE(page, nullptr);
  QApplication::processEvents();
  auto* list = Id<QListWidget>(page, 3);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  auto picked = [&] {
    return std::to_string(list->item(0)->isSelected()) +
           std::to_string(list->item(1)->isSelected());
  };
  EXPECT_EQ(picked(), "10");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    list->visualItemRect(list->item(1)).center());
  QApplication::processEvents();
  ASSERT_EQ(picked(), "11");
  auto* box = d->findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box->button(QDialogButtonBox::Apply), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(shown(), "11");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(picked(), "11") << "the list shows what is applied";
  QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(shown(), "11") << "OK after Apply keeps the layers shown";
  delete d;
}

// The recorder set up on its page and confirmed with OK is what the scenario file keeps, and
// what a reload brings back.
TEST_F(QtMapSheet, TheRecorderSetOnItsPageIsSavedWithTheScenario) {
  pyxtest::TempFolder frames, saved;
  QPointer<QDialog> d =
      QoUiQtOpenMapSheet({sc}, "Scenario", "MapPropSheets", "m - Map Properties",
                         reinterpret_cast<QoWord>(static_cast<CMapWndView*>(frame)));
  ASSERT_FALSE(d.isNull());
  QWidget* page = Tab(d, "Soft VTR");
  ASSERT_NE(page, nullptr);
  QApplication::processEvents();
  auto* enable = Id<QCheckBox>(page, 7);
  auto* dir = Id<QLineEdit>(page, 2);
  auto* prefix = Id<QLineEdit>(page, 4);
  auto* start = Id<QLineEdit>(page, 6);
  ASSERT_TRUE(enable && dir && prefix && start);
  QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(4, enable->height() / 2));
  QApplication::processEvents();
  ASSERT_TRUE(enable->isChecked());
  ASSERT_TRUE(dir->isEnabled());
  for (auto [edit, text] : {std::pair{dir, frames.path()}, std::pair{prefix, std::string("run")},
                            std::pair{start, std::string("7")}}) {
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Tab);
  }
  auto* box = d->findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
  QApplication::processEvents();
  delete d;
  ASSERT_NE(map->softVtr, nullptr);
  EXPECT_EQ(map->softVtr->enabled, 1);
  ASSERT_NE(map->softVtr->directory, nullptr);
  EXPECT_EQ(std::string(map->softVtr->directory), frames.path());

  QoTDbSaveRequest req{sc.c_str(), saved.path().c_str(), 0, 0, 0, 0};
  QoErr e = 0;
  ExecFirst(sc.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), e);
  ASSERT_EQ(e, 0u);
  std::ifstream in(saved.path() + "/" + std::filesystem::path(sc).filename().string() + ".sc");
  std::stringstream text;
  text << in.rdbuf();
  const std::string file = text.str();
  const size_t at = file.find("BEGIN SoftVTR");
  ASSERT_NE(at, std::string::npos) << file;
  const std::string block = file.substr(at, file.find("END SoftVTR", at) - at);
  EXPECT_NE(block.find("Enabled          1\n"), std::string::npos) << block;
  EXPECT_NE(block.find("Directory        " + frames.path() + "\n"), std::string::npos) << block;
  EXPECT_NE(block.find("BaseName         run\n"), std::string::npos) << block;
  EXPECT_NE(block.find("Frame            7\n"), std::string::npos) << block;
}

}  // namespace

namespace {

// The caption a form row shows before the widget: its label's text, or none where the widget
// stands in no captioned row.
QString FormCaption(QWidget* page, QWidget* field) {
  for (QFormLayout* f : page->findChildren<QFormLayout*>())
    for (int r = 0; r < f->rowCount(); ++r) {
      QLayoutItem* label = f->itemAt(r, QFormLayout::LabelRole);
      QLayoutItem* item = f->itemAt(r, QFormLayout::FieldRole);
      bool in = item && item->widget() == field;
      for (int i = 0; item && item->layout() && i < item->layout()->count(); ++i)
        in = in || item->layout()->itemAt(i)->widget() == field;
      if (!in) continue;
      QWidget* l = label ? label->widget() : nullptr;
      if (auto* t = qobject_cast<QLabel*>(l); t && t->isVisibleTo(page)) return t->text();
      if (auto* b = qobject_cast<QAbstractButton*>(l); b && b->isVisibleTo(page)) return b->text();
      return {};
    }
  return {};
}

}  // namespace

// Each field a person can fill in on the map's pages stands after the caption that names it,
// a caption no other field of its group shares; the pages are kept as pictures to be looked at.
TEST_F(QtMapSheet, EveryMapPageFieldStandsAfterItsOwnCaption) {
  QPointer<QDialog> d =
      QoUiQtOpenMapSheet({sc}, "Scenario", "MapPropSheets", "m - Map Properties",
                         reinterpret_cast<QoWord>(static_cast<CMapWndView*>(frame)));
  ASSERT_FALSE(d.isNull());
  const struct {
    const char* tab;
    int id;
    const char* caption;
  } wants[] = {{"Projection", 10, "Projection:"},
               {"Projection", 6, "Latitude:"},
               {"Projection", 7, "Longitude:"},
               {"Details", 9, "Lat/Lon Lines"},
               {"Details", 7, "Lat:"},
               {"Details", 8, "Lon:"},
               {"Text Annotation", 8, "Color:"},
               {"Text Annotation", 9, "Coordinates:"},
               {"Text Annotation", 10, "Text:"}};
  for (const auto& w : wants) {
    QWidget* page = Tab(d, w.tab);
    ASSERT_NE(page, nullptr) << w.tab;
    QWidget* field = page->findChild<QWidget*>(QStringLiteral("id%1").arg(w.id));
    ASSERT_NE(field, nullptr) << w.tab << " id" << w.id;
    const QString caption = qobject_cast<QCheckBox*>(field) && FormCaption(page, field).isEmpty()
                                ? qobject_cast<QCheckBox*>(field)->text()
                                : FormCaption(page, field);
    EXPECT_EQ(caption.toStdString(), w.caption) << w.tab << " id" << w.id;
  }
  for (const char* tab : {"Projection", "Details", "Images", "Text Annotation"}) {
    QWidget* page = Tab(d, tab);
    ASSERT_NE(page, nullptr) << tab;
    std::map<std::pair<QWidget*, QString>, QWidget*> taken;
    for (QWidget* w : page->findChildren<QWidget*>()) {
      const bool field =
          qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w);
      if (!field || !w->isEnabled() || !w->isVisibleTo(page) ||
          qobject_cast<QComboBox*>(w->parentWidget()))
        continue;
      QString caption = FormCaption(page, w);
      if (caption.isEmpty())
        if (auto* c = qobject_cast<QCheckBox*>(w)) caption = c->text();
      EXPECT_FALSE(caption.trimmed().isEmpty())
          << tab << ": " << w->objectName().toStdString() << " has no caption";
      QWidget* group = page;
      for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget())
        if (qobject_cast<QGroupBox*>(p)) group = p;
      auto [slot, fresh] = taken.emplace(std::make_pair(group, caption.trimmed()), w);
      EXPECT_TRUE(fresh || caption.isEmpty())
          << tab << ": \"" << caption.toStdString() << "\" captions "
          << slot->second->objectName().toStdString() << " and " << w->objectName().toStdString();
    }
    QApplication::processEvents();
    d->grab().save(
        QString::fromStdString(std::string(PYX_TEST_OUTPUT_DIR) + "/map_page_" + tab + ".png"));
  }
  d->close();
}
