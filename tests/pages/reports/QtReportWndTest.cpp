// The report window on screen (Qt offscreen): the style's background colour behind the text,
// a row of text pixels for every line in view, and the menus. The grab is written next to
// the test program, to be looked at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWindow>
#include <map>

#include "../../shell/QtPageShots.h"
#include "RptWinWorld.h"
#include "shell/QoUiQtReportText.h"
#include "shell/QoUiQtSheet.h"
#include "shell/QoUiQtWnd.h"
#include "units/QoUtUnits.h"

namespace {

class QtReportWnd : public rptwin::World {
 protected:
  rptwin::QtFactory factory;
  void SetUp() override {
    qtshots::QtApp("test_pages_reports");
    World::SetUp();
    QoUiSetWindowFactory(&factory);
  }
  void TearDown() override {
    QoUiCloseRequestedWindows();
    QApplication::processEvents();
    World::TearDown();
  }
};

int Diff(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
         std::abs(a.blue() - b.blue());
}

TEST_F(QtReportWnd, ShowsTheTextOnTheStylesBackground) {
  QoErr e = 0;
  auto* names =
      reinterpret_cast<const char* const*>(ExecFirst(QO_APP_PATH, QO_LOCAL, "ColorNames", 0, e));
  ASSERT_NE(names, nullptr);
  // the background any colour but white, the text whichever of black and white stands out on it
  int white = -1, black = -1, bg = -1;
  for (int i = 0; names[i]; ++i) {
    const std::string n = names[i];
    if (n == "white")
      white = i;
    else if (n == "black")
      black = i;
    else if (bg < 0)
      bg = i;
  }
  if (bg < 0) bg = black;
  ASSERT_GE(bg, 0);
  ASSERT_GE(white, 0);
  const bool darkBack = QColor::fromString(QString::fromStdString(names[bg])).lightness() < 128;
  const int fg = darkBack ? white : black;
  ASSERT_GE(fg, 0);
  Write(sysStyles + "/Coloured.rst",
        FixedPosition({{"Name\t\tFixed Position", "Name\t\tColoured"},
                       {"\tStyleType\t\t0\n",
                        "\tStyleType\t\t0\n\tTextForegroundColor\t\t" + std::to_string(fg) +
                            "\n\tTextBackgroundColor\t\t" + std::to_string(bg) + "\n"}}));
  ASSERT_NE(Display("Coloured"), 0u);
  ASSERT_EQ(Windows().size(), 1u);
  CQoWnd* w = Windows()[0];
  ASSERT_NE(Rec(w)->text.settings, nullptr);
  EXPECT_EQ(Rec(w)->text.settings->backColor, names[bg]);
  QMainWindow* win = QoUiQtViewWindow(w->View());
  QoUiQtReportText* text = QoUiQtViewText(w->View());
  ASSERT_TRUE(win && text);
  EXPECT_EQ(win->windowTitle(), "Report:  sat - Coloured");
  ASSERT_EQ(win->menuBar()->actions().size(), 3);
  EXPECT_EQ(win->menuBar()->actions()[0]->text(), "File");
  win->resize(900, 420);
  win->show();
  QApplication::processEvents();
  const QImage shot = text->viewport()->grab().toImage();
  win->grab().save(QString(PYX_TEST_OUTPUT_DIR) + "/report_window.png");
  const QColor want = text->palette().color(QPalette::Base);
  EXPECT_NE(want, QColor(Qt::white));  // the colour asked for, not the default
  // the most common colour is the background
  std::map<QRgb, int> counts;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y)];
  QRgb common = 0;
  for (const auto& [c, n] : counts)
    if (!counts.count(common) || n > counts[common]) common = c;
  EXPECT_LE(Diff(QColor(common), want), 6) << QColor(common).name().toStdString();
  // every whole line in view holds text pixels, the empty ones none
  int rows = 0, inView = 0;
  const qreal dpr = shot.devicePixelRatio();
  for (size_t i = text->FirstVisibleLine(); i < text->LineCount(); ++i) {
    const QRect r = text->LineRect(i);
    if (r.isEmpty() || r.top() + r.height() > text->viewport()->height()) break;
    const bool empty = QString::fromStdString(std::string(text->Line(i))).trimmed().isEmpty();
    inView += empty ? 0 : 1;
    bool dark = false;
    for (int y = int(r.top() * dpr); y < int((r.top() + r.height()) * dpr) && !dark; ++y)
      for (int x = 0; x < shot.width() && !dark; ++x)
        dark = std::abs(QColor(shot.pixel(x, y)).lightness() - want.lightness()) > 100;
    rows += dark ? 1 : 0;
    if (empty) {
      EXPECT_FALSE(dark) << i;
    }
  }
  EXPECT_GT(inView, 5);
  EXPECT_EQ(rows, inView);
  // the view shows the record's own text, and the new one after Refresh
  EXPECT_EQ(text->Text().data(), Rec(w)->text.text);
  ASSERT_TRUE(w->Command(IdOf(w, "Refresh")));
  QApplication::processEvents();
  EXPECT_EQ(text->Text().data(), Rec(w)->text.text);
  EXPECT_EQ(text->Text(), std::string_view(Rec(w)->text.text));
}

// The report text's own view: lines, keys, the selection and its copy, Find.
TEST(QtReportText, LinesKeysSelectionAndFind) {
  qtshots::QtApp("test_pages_reports");
  QoUiQtReportText view;
  std::string text = "Time\tValue\r\n";
  for (int i = 0; i < 300; ++i) text += "  row " + std::to_string(i) + "  Alpha\n";
  text += "last Needle line";
  view.resize(500, 300);
  view.show();
  view.SetText(text);
  QApplication::processEvents();
  ASSERT_EQ(view.LineCount(), 302u);
  EXPECT_EQ(view.Line(0), "Time\tValue");  // without its "\r\n"
  EXPECT_EQ(view.Line(301), "last Needle line");
  EXPECT_EQ(view.Line(302), "");
  const int rows = view.viewport()->height() / view.LineHeight();
  ASSERT_GT(rows, 3);
  // the keys as a table: key, modifiers, the line at the top afterwards
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    size_t top;
  } keys[] = {
      {Qt::Key_Down, Qt::NoModifier, 1},
      {Qt::Key_PageDown, Qt::NoModifier, 1 + size_t(rows)},
      {Qt::Key_Up, Qt::NoModifier, size_t(rows)},
      {Qt::Key_PageUp, Qt::NoModifier, 0},
      {Qt::Key_End, Qt::ControlModifier, 302 - size_t(rows)},
      {Qt::Key_Home, Qt::ControlModifier, 0},
      {Qt::Key_End, Qt::NoModifier, 302 - size_t(rows)},
      {Qt::Key_Home, Qt::NoModifier, 0},
  };
  for (const auto& k : keys) {
    QKeyEvent press(QEvent::KeyPress, k.key, k.mods);
    QApplication::sendEvent(&view, &press);
    EXPECT_EQ(view.FirstVisibleLine(), k.top) << k.key;
  }
  // Find: either case, on from the selection, from the top again, scrolled into view; the
  // hit painted in the selection's colour
  ASSERT_TRUE(view.Find("needle"));
  EXPECT_EQ(view.SelectedText(), "Needle");
  EXPECT_FALSE(view.LineRect(301).isEmpty());
  QApplication::processEvents();
  const QImage shot = view.viewport()->grab().toImage();
  const QRect hit = view.LineRect(301);
  const int cw = view.fontMetrics().horizontalAdvance(QLatin1Char('0'));
  const QColor band(shot.pixel(int((4 + 5.5 * cw) * shot.devicePixelRatio()),
                               int(hit.top() * shot.devicePixelRatio()) + 1));
  EXPECT_EQ(band, view.palette().color(QPalette::Highlight)) << band.name().toStdString();
  ASSERT_TRUE(view.Find("ALPHA"));
  const size_t first = view.SelectionStart();
  EXPECT_EQ(first, text.find("Alpha"));
  ASSERT_TRUE(view.Find("alpha"));
  EXPECT_EQ(view.SelectionStart(), text.find("Alpha", first + 1));
  view.Select(text.find("Needle"), text.find("Needle"));
  ASSERT_TRUE(view.Find("alpha"));  // past the last one: the first again
  EXPECT_EQ(view.SelectionStart(), first);
  EXPECT_TRUE(view.LineRect(1).isValid());
  EXPECT_FALSE(view.Find("absent"));
  EXPECT_EQ(view.SelectionStart(), first);
  // the mouse: a drag over the first row's word, a double click on a word, shift to extend
  view.ScrollToLine(0);
  const int y = view.LineHeight() + view.LineHeight() / 2;
  const auto at = [&](double col) { return QPointF(4 + col * cw, y); };
  QMouseEvent down(QEvent::MouseButtonPress, at(2), at(2), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &down);
  QMouseEvent move(QEvent::MouseMove, at(5), at(5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &move);
  EXPECT_EQ(view.SelectedText(), "row");
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at(9), at(9), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &dbl);
  EXPECT_EQ(view.SelectedText(), "Alpha");
  // Select All and Copy: the text byte for byte
  QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
  QApplication::sendEvent(&view, &all);
  EXPECT_EQ(view.SelectedText(), text);
  view.Copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
  // a tab widens its line to the next multiple of eight columns
  view.ScrollToLine(200);
  view.SetText("a\tbc\n");
  EXPECT_EQ(view.SelectedText(),
            "");  // a new text starts unselected, its place kept as far as it goes
  EXPECT_EQ(view.FirstVisibleLine(), 0u);
  EXPECT_EQ(view.LineCount(), 2u);
  const QPointF from(4, view.LineHeight() / 2), to(4 + 8.6 * cw, view.LineHeight() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, from, from, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &press);
  QMouseEvent drag(QEvent::MouseMove, to, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &drag);
  EXPECT_EQ(view.SelectedText(), "a\tb");
}

double g_now = 0;
double Now() { return g_now; }
int32_t NoJump() { return 0; }
const QoTAnimClockFns kClock{Now, NoJump};

// A display of many more lines than the screen holds, painted at two times of the clock.
TEST_F(QtReportWnd, TheDynamicDisplayPaintsTheValuesOfEachCycleWithinTheScreen) {
  std::string t = FixedPosition(
      {{"Name\t\tFixed Position", "Name\t\tMany Lines"}, {"NumLines\t\t1", "NumLines\t\t40"}});
  const size_t a = t.find("BEGIN Line"), b = t.find("END Line") + std::string("END Line\n").size();
  const std::string line = t.substr(a, b - a);
  std::string more;
  for (int i = 0; i < 39; ++i) more += "\n" + line;
  t.insert(b, more);
  Write(sysStyles + "/Many_Lines.rst", t);
  g_now = t0 + 600;
  QoDbExtSetAnimClock(&kClock);
  CQoUiRpDynT* w = OpenDyn("Many Lines");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Data()->rows.size(), 280u);
  QMainWindow* win = QoUiQtViewWindow(w->View());
  QWidget* lines = QoUiQtViewLines(w->View());
  ASSERT_TRUE(win && lines);
  win->show();
  QApplication::processEvents();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(win->frameGeometry().height(), screen.height() + 1);
  EXPECT_GT(w->scroll.visible, 3);
  EXPECT_LT(w->scroll.visible, 280);
  const QImage first = lines->grab().toImage();
  g_now = t0 + 4000;
  QoTRefNotify n{2, 0, Data(sat)};
  QoErr e = 0;
  Exec(sat.c_str(), QO_LOCAL, "REFNOTIFY", reinterpret_cast<QoWord>(&n), nullptr, e);
  QApplication::processEvents();
  const QImage second = lines->grab().toImage();
  win->grab().save(QString(PYX_TEST_OUTPUT_DIR) + "/dynamic_display.png");
  ASSERT_EQ(first.size(), second.size());
  // the labels stay, the values change: the left half alike, the right half not
  int leftDiff = 0, rightDiff = 0;
  const int split = first.width() / 8;  // within the labels: the values start further right
  for (int y = 0; y < first.height(); ++y)
    for (int x = 0; x < first.width(); ++x)
      if (first.pixel(x, y) != second.pixel(x, y)) ++(x < split ? leftDiff : rightDiff);
  EXPECT_EQ(leftDiff, 0);
  EXPECT_GT(rightDiff, 100);
  // Page Down and End of the keys; the double click to the compact form and back
  QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(lines, &down);
  EXPECT_EQ(w->scroll.first, w->scroll.visible);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(lines, &dbl);
  EXPECT_EQ(w->caption, 0);
  EXPECT_FALSE(win->menuBar()->isVisible());
  QApplication::sendEvent(lines, &dbl);
  EXPECT_EQ(w->caption, 1);
  EXPECT_TRUE(win->menuBar()->isVisible());
  QoDbExtSetAnimClock(nullptr);
}

// The labels of a dynamic display, as the report engine heads the same columns: each with
// its unit, the rates' compound ones too, and again after the window's units dialog.
TEST_F(QtReportWnd, TheDynamicDisplayLabelsEveryValueWithItsUnit) {
  // the report units a scenario starts with once read: the scenario's own
  QoErr e = 0;
  ExecFirst(cattest::kSc, QO_LOCAL, "NEWPP", 0, e);
  ASSERT_EQ(e, 0u);
  ASSERT_NE(ExecFirst(sat.c_str(), QO_UPLOCAL, "ReportCurrUnits", 0, e), 0u);
  g_now = t0 + 600;
  QoDbExtSetAnimClock(&kClock);
  CQoUiRpDynT* w = OpenDyn();
  ASSERT_NE(w, nullptr);
  QoTUiRpDynTextData* rec = w->Data();
  ASSERT_EQ(rec->rows.size(), 7u);
  // the report engine's header row of the display's own style, as evaluated for its values
  auto headers = [&] {
    QoErr e = 0;
    QoTRptStyle* st = QoRptStyleCopy(rec->style, e);
    QoRptExportOptionsResetForTest();
    auto* lines = reinterpret_cast<QoTList*>(
        QoRptOutput(sat.c_str(), st, QO_RPT_OUT_LINES, 0, nullptr, 0, &e));
    std::vector<std::string> out;
    if (lines && lines->count >= 1) {
      const std::string row = static_cast<const char*>(lines->entries[0]);
      for (size_t at = 0; at <= row.size();) {
        size_t c = row.find(',', at);
        if (c == std::string::npos) c = row.size();
        std::string f = row.substr(at, c - at);
        if (f.size() >= 2 && f.front() == '"') f = f.substr(1, f.size() - 2);
        out.push_back(f + ":  ");
        at = c + 1;
      }
    }
    if (lines) QoUtListDelete(lines, e);
    QoRptStyleFree(st, e);
    return out;
  };
  auto labels = [&] {
    std::vector<std::string> out;
    for (const auto& row : rec->rows) out.push_back(row.first);
    return out;
  };
  EXPECT_EQ(labels(), headers());
  EXPECT_EQ(rec->rows[1].first, "x (km):  ");
  EXPECT_EQ(rec->rows[4].first, "vx (km/sec):  ");
  // File > Units: the window's units dialog, Meters for distances, OK
  QoTUiWinMenuArg arg{0, 0, rec};
  ASSERT_NE(ExecFirst(sat.c_str(), QO_LOCAL, "UiMenuReportDynTextUnits",
                      reinterpret_cast<QoWord>(&arg), e),
            0u);
  QoTUiSubDialog* sub = rec->menu->items[0].sub.get();
  ASSERT_NE(sub->argument, 0u);
  QPointer<QDialog> d =
      QoUiQtOpenPages({sat}, "", {{"", sub->page, QO_UI_PAGE_STANDALONE, sub->argument}}, 0, 0,
                      sub->title, false, nullptr, 15);
  ASSERT_NE(d, nullptr);
  auto* dims = d->findChild<QTreeWidget*>();
  auto* list = d->findChild<QListWidget*>();
  ASSERT_TRUE(dims && list);
  ASSERT_EQ(dims->topLevelItem(0)->text(0).toStdString(), "DistanceUnit");
  dims->setCurrentItem(dims->topLevelItem(0));
  QApplication::processEvents();
  const auto meters = list->findItems("Meters (m)", Qt::MatchExactly);
  ASSERT_EQ(meters.size(), 1);
  list->setCurrentItem(meters.front());
  QApplication::processEvents();
  d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  QApplication::processEvents();
  delete d.data();
  sub->close(rec);  // the window's own step once its dialog has closed
  EXPECT_EQ(labels(), headers());
  EXPECT_EQ(rec->rows[1].first, "x (m):  ");
  EXPECT_EQ(rec->rows[4].first, "vx (m/sec):  ");
  QoDbExtSetAnimClock(nullptr);
}

// The scenario's Units page made from its bindings: the dimensions with their units, the
// units of the selected one; a clicked unit shows in its row and Apply sets it.
TEST_F(QtReportWnd, TheScenarioUnitsPageShowsAndSetsTheUnits) {
  QDialog* d = QoUiQtOpenSheet({cattest::kSc}, "Scenario", "Basic", "sc - Basic", false, nullptr);
  ASSERT_NE(d, nullptr);
  auto* tabs = d->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  int units = -1;
  for (int k = 0; k < tabs->count(); ++k)
    if (tabs->tabText(k) == "Units") units = k;
  ASSERT_GE(units, 0);
  tabs->setCurrentIndex(units);
  QWidget* page = tabs->widget(units);
  auto* dims = page->findChild<QTreeWidget*>();
  auto* list = page->findChild<QListWidget*>();
  ASSERT_TRUE(dims && list);
  ASSERT_GT(dims->topLevelItemCount(), 5);
  EXPECT_EQ(dims->topLevelItem(0)->text(0).toStdString(), "DistanceUnit");
  EXPECT_EQ(dims->topLevelItem(0)->text(1).toStdString(), "Kilometers (km)");
  const auto found = list->findItems("Meters (m)", Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  list->setCurrentItem(found.front());
  QApplication::processEvents();
  EXPECT_EQ(dims->topLevelItem(0)->text(1).toStdString(), "Meters (m)");
  qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "scenario_units.png");
  d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
  QoErr e = 0;
  auto* set = reinterpret_cast<QoTList*>(ExecFirst(cattest::kSc, QO_LOCAL, "CurrUnits", 0, e));
  EXPECT_EQ(QoUtUnitsGetUnitInSet(0, set, e), 3);
  d->close();
  delete d;
}

// The report tool made from its bindings: its controls in the tool's order, and New shown
// in the style list.
TEST_F(QtReportWnd, TheReportToolBindsItsControlsInOrder) {
  QoTUiPageDesc desc;
  desc.page = "Pyx Report Tool";
  desc.flags = QO_UI_PAGE_STANDALONE;
  QDialog* d = QoUiQtOpenPages({sat}, "", {desc}, 300, 200, "Pyx Report Tool", false, nullptr, 12);
  ASSERT_NE(d, nullptr);
  std::vector<std::string> order;
  QListWidget* list = nullptr;
  QPushButton* make = nullptr;
  auto* box = d->findChild<QDialogButtonBox*>();
  for (QWidget* w : d->findChildren<QWidget*>()) {
    if (box && box->isAncestorOf(w)) continue;
    if (auto* l = qobject_cast<QListWidget*>(w)) {
      list = l;
      order.push_back("list");
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
      order.push_back(b->text().remove('&').toStdString());
      if (b->text().remove('&') == "New") make = b;
    } else if (qobject_cast<QLineEdit*>(w)) {
      order.push_back("name");
    }
  }
  // placed as a person reads them: the list, the selected style's name and its Change, the
  // buttons that manage the styles, then the window and its time period
  EXPECT_EQ(order,
            (std::vector<std::string>{"list", "name", "Change", "New", "Make Copy", "Remove",
                                      "Properties...", "Add...", "Create...", "Time Period..."}));
  ASSERT_TRUE(list && make);
  make->click();
  QApplication::processEvents();
  const auto found = list->findItems("NewStyle", Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  EXPECT_TRUE(found.front()->isSelected());
  qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "report_tool.png");
  d->close();
  delete d;
}

// The most common colour inside a rectangle of a grab.
QColor QtRpToolCommon(const QImage& shot, const QRect& r) {
  std::map<QRgb, int> counts;
  for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), shot.height() - 1); ++y)
    for (int x = std::max(r.left(), 0); x <= std::min(r.right(), shot.width() - 1); ++x)
      ++counts[shot.pixel(x, y)];
  QRgb best = 0;
  int n = -1;
  for (const auto& [c, k] : counts)
    if (k > n) best = c, n = k;
  return QColor(best);
}

// New in a tool whose list holds more styles than it shows: the new style is the selected row,
// scrolled into view, painted in the highlight colour, and no other row is. On a real X server
// the window's pixels are taken from the screen.
TEST_F(QtReportWnd, NewInAToolHighlightsTheNewStyleInView) {
  for (int i = 1; i <= 24; ++i) {
    const std::string n = (i <= 20 ? "Alpha " : "Zulu ") + std::to_string(100 + i);
    std::string file = n;
    std::replace(file.begin(), file.end(), ' ', '_');
    Write(sysStyles + "/" + file + ".rsg",
          FixedPosition(
              {{"Name\t\tFixed Position", "Name\t\t" + n}, {"StyleType\t\t0", "StyleType\t\t1"}}));
    Write(sysStyles + "/" + file + ".rst",
          FixedPosition({{"Name\t\tFixed Position", "Name\t\t" + n}}));
  }
  const bool onX = QGuiApplication::platformName() == "xcb";
  for (const char* tool : {"Pyx Graph Tool", "Pyx Report Tool"}) {
    SCOPED_TRACE(tool);
    QoTUiPageDesc desc;
    desc.page = tool;
    desc.flags = QO_UI_PAGE_STANDALONE;
    QDialog* d = QoUiQtOpenPages({sat}, "", {desc}, 300, 200, tool, false, nullptr, 12);
    ASSERT_NE(d, nullptr);
    d->show();
    QElapsedTimer waited;
    waited.start();
    while (!(d->windowHandle() && d->windowHandle()->isExposed()) && waited.elapsed() < 5000)
      QApplication::processEvents();
    ASSERT_TRUE(d->windowHandle() && d->windowHandle()->isExposed());
    QListWidget* list = d->findChild<QListWidget*>();
    QPushButton* make = nullptr;
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text().remove('&') == "New") make = b;
    ASSERT_TRUE(list && make);
    ASSERT_GT(list->count(), 20);
    make->click();
    QApplication::processEvents();
    const auto found = list->findItems("NewStyle", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QListWidgetItem* added = found.front();
    EXPECT_TRUE(added->isSelected());
    EXPECT_EQ(list->currentItem(), added);
    const QRect inView = list->visualItemRect(added);
    ASSERT_TRUE(list->viewport()->rect().contains(inView))
        << "the new style is scrolled out of view";
    // the grab, once the screen has caught up
    QImage shot;
    waited.restart();
    const QColor want = list->palette().color(
        list->isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    const QPoint origin = list->viewport()->mapTo(d, QPoint(0, 0));
    auto rowColour = [&](QListWidgetItem* it) {
      const QRect r = list->visualItemRect(it)
                          .intersected(list->viewport()->rect())
                          .adjusted(1, 1, -1, -1)
                          .translated(origin);
      return QtRpToolCommon(
          shot, QRect(r.topLeft() * shot.devicePixelRatio(), r.size() * shot.devicePixelRatio()));
    };
    do {
      QApplication::processEvents();
      shot = onX ? d->screen()->grabWindow(d->winId()).toImage() : d->grab().toImage();
    } while (!shot.isNull() && rowColour(added) != want && waited.elapsed() < 5000);
    ASSERT_FALSE(shot.isNull());
    const std::string file =
        std::string(tool == std::string("Pyx Graph Tool") ? "graph_tool_new_"
                                                          : "report_tool_new_") +
        (onX ? "xvfb" : "offscreen") + ".png";
    shot.save(QString(PYX_TEST_OUTPUT_DIR) + "/" + QString::fromStdString(file));
    EXPECT_EQ(rowColour(added), want)
        << rowColour(added).name().toStdString() << " wanted " << want.name().toStdString();
    int others = 0;
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* it = list->item(i);
      if (it == added || !list->viewport()->rect().intersects(list->visualItemRect(it))) continue;
      ++others;
      EXPECT_GT(Diff(rowColour(it), want), 60) << it->text().toStdString() << " is highlighted too";
    }
    EXPECT_GE(others, 3);  // rows around it in view, none highlighted
    d->close();
    delete d;
  }
}

// The graph style sheet's Content page made from its bindings, under Qt: its controls in the
// page's order, the time already on x.
TEST_F(QtReportWnd, TheGraphContentPageBindsItsControlsInOrder) {
  QoErr e = 0;
  auto* style =
      reinterpret_cast<QoTRptStyle*>(ExecFirst(sat.c_str(), QO_LOCAL, "SaveRptStyle", 0, e));
  ASSERT_NE(style, nullptr);
  QoRptStyleClear(style, e);
  style->Name = static_cast<char*>(QoMMemAlloc(10, 1, e));
  std::strcpy(style->Name, "Qt Graph");
  style->StyleType = 1;
  QDialog* d = QoUiQtOpenSheet({sat}, "Report", "Graph Style", "Graph Style Properties - Qt Graph",
                               false, nullptr);
  ASSERT_NE(d, nullptr);
  auto* tabs = d->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->tabText(0).toStdString(), "Content");
  QWidget* page = tabs->widget(0);
  std::vector<std::string> order;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (auto* c = qobject_cast<QComboBox*>(w))
      order.push_back("type:" + c->currentText().toStdString());
    else if (qobject_cast<QTreeWidget*>(w))
      order.push_back("tree");
    else if (qobject_cast<QListWidget*>(w))
      order.push_back("list");
    else if (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()))
      order.push_back("edit");
    else if (auto* b = qobject_cast<QCheckBox*>(w))
      order.push_back(b->text().remove('&').toStdString());
    else if (auto* b = qobject_cast<QPushButton*>(w))
      order.push_back(b->text().remove('&').toStdString());
    else if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && l->buddy() == nullptr)
      order.push_back("label:" + l->text().toStdString());
  }
  // (each caption with its colon, as "Type:" has it)
  EXPECT_EQ(order, (std::vector<std::string>{
                       "type:Time XY", "label:Type:", "list",      "label:x:",  "edit", "list",
                       "Remove",       "Add",         "label:y:",  "edit",      "list", "Remove",
                       "Add",          "Log Scale",   "label:y2:", "edit",      "list", "Remove",
                       "Add",          "Log Scale",   "Units...",  "Options..."}));
  // the x list (the page's second list) holds the time
  const auto lists = page->findChildren<QListWidget*>();
  ASSERT_GE(lists.size(), 2);
  ASSERT_EQ(lists[1]->count(), 1);
  EXPECT_EQ(lists[1]->item(0)->text().toStdString(), "Time");
  d->close();
  delete d;
}

}  // namespace
