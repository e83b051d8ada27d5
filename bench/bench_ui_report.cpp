// The report text window on screen (Qt offscreen) with a report of 100 000 rows, beside the
// floor of a plain QTableView over a QAbstractTableModel of the same rows: the first paint
// (window made, text set, shown and painted), Page Down, End, a thumb jump to the middle,
// and Find of the last row from the top, each followed by a paint of what is in view.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchRptWorld.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWnd.h"
#include "shell/QoUiQtReportText.h"
#include "shell/QoUiQtWnd.h"

namespace {

// Both sides of every comparison take their size from this: Rows builds this many rows, and Model
// reports it as its row count and so indexes fields with it.
constexpr int kRows = 100000;

// Needed before the first widget, so each benchmark calls it first. QApplication keeps references
// to argc and argv, hence the statics, and the application is never deleted, so no Qt teardown
// runs at exit.
QApplication& Qt() {
  static int argc = 1;
  static char name[] = "bench_ui_report";
  static char* argv[] = {name, nullptr};
  // The 0 means no overwrite: a platform already set in the environment wins over offscreen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The rows as a report prints them: time, x, y, z.
struct Rows {
  std::vector<std::vector<std::string>> fields;
  std::string text;
  Rows() {
    char line[160];
    fields.reserve(kRows);
    text =
        "                   Time (UTCG)          x (km)          y (km)          z (km)\n"
        "    ------------------------    ------------    ------------    ------------\n";
    for (int i = 0; i < kRows; ++i) {
      // One row a minute, so the last i of 99999 gives 5999940 seconds, well inside an int.
      const int s = i * 60;
      char t[40], x[20], y[20], z[20];
      // The day number wraps after 28 days. Row 1441 has s = 86460 and prints day 2, 00:01:00; row
      // 40320 is back at day 1, 00:00:00.
      std::snprintf(t, sizeof t, "%2d Jul 2007 %02d:%02d:%02d.000", 1 + s / 86400 % 28,
                    s / 3600 % 24, s / 60 % 60, s % 60);
      std::snprintf(x, sizeof x, "%.6f", -4123.456789 + i * 0.001);
      std::snprintf(y, sizeof y, "%.6f", 5123.456789 - i * 0.002);
      std::snprintf(z, sizeof z, "%.6f", 1234.567890 + i * 0.003);
      std::snprintf(line, sizeof line, "    %24s    %12s    %12s    %12s\n", t, x, y, z);
      text += line;
      fields.push_back({t, x, y, z});
    }
  }
  std::string Last() const {
    // The text ends in a newline, and end is its index. The search starts one before it to find
    // the newline that closes the row above: in "ab\ncd\n" end is 5, the search gives 2, and
    // substr(3, 2) is "cd".
    const size_t end = text.size() - 1;
    return text.substr(text.rfind('\n', end - 1) + 1, end - text.rfind('\n', end - 1) - 1);
  }
};
// Built on the first call, which takes long, so a benchmark must reach it before its timed loop
// starts.
const Rows& TheRows() {
  static const Rows r;
  return r;
}

// ---- the report window: an object whose window record holds the text
struct Record {
  void* window = nullptr;
};
class BenchWnd : public CQoWnd {
 public:
  BenchWnd(const char* path, QoTUiWinRequest* r) : CQoWnd(path, r, {}) {
    QoErr e = 0;
    const std::string& t = TheRows().text;
    // The window has its own copy of the text, one byte longer for the closing NUL, taken from the
    // allocator that the destructor gives it back to.
    part_.text = static_cast<char*>(QoMMemAlloc(t.size() + 1, 1, e));
    std::memcpy(part_.text, t.c_str(), t.size() + 1);
  }
  ~BenchWnd() override {
    QoErr e = 0;
    QoMMemFree(part_.text, e);
  }
  // The override is const but must hand out a writable part, hence the cast; part_ itself is not a
  // const object.
  QoTUiTextPart* TextPart() const override { return const_cast<QoTUiTextPart*>(&part_); }

 private:
  QoTUiTextPart part_;
};

// The new page record travels as a plain word. It owns the Record in its value block, and FreeWin
// takes the same word back to delete both.
QoWord InitWin(const char*, QoWord, QoWord, QoErr& e) {
  e = 0;
  return reinterpret_cast<QoWord>(new QoTUiPageRec{0, new Record, 0, 0, 0});
}
QoWord FreeWin(const char*, QoWord, QoWord arg, QoErr& e) {
  e = 0;
  auto* r = reinterpret_cast<QoTUiPageRec*>(arg);
  // The value block has to be deleted through its real type and before the record that points to
  // it. A zero argument falls through harmlessly.
  if (r) delete static_cast<Record*>(r->valueBlock);
  delete r;
  return 0;
}
// World passes the number of entries as a literal 4, so a new entry here needs that number changed
// too. The last two names end in the type that OpenWindow puts into its request.
const QoTMethod kTable[] = {{"NEW", benchrpt::NewH, 0},
                            {"UNLOAD", benchrpt::UnloadH, 0},
                            {"UiInitBench", InitWin, 0},
                            {"UiFreeBench", FreeWin, 0}};
constexpr const char* kObj = "/Application/PYX";

// Only MakeView does real work. The dialogs answer at once with false or nothing, so no benchmark
// can stop to wait for a user.
struct Host : CQoWndHost {
  CQoWndView* MakeView(CQoWnd* w) override { return QoUiQtMakeTextView(w, true); }
  bool ChooseFile(QoTUiFileDialog&) override { return false; }
  void OpenSubDialog(const std::string&, QoTUiSubDialog&, void*) override {}
  void Info(const std::vector<std::string>&) override {}
  bool Print(const std::string&, const std::string&, int32_t&) override { return false; }
};

// The class is defined and placed in the tree before its instance is made, and OpenWindow needs
// that instance. Later calls return at once, so each benchmark may call this whatever ran before
// it.
void World() {
  static bool made = false;
  if (made) return;
  made = true;
  QoErr err = 0;
  QoUtObjectInit(err);
  QoUtDefineClass("Application", kTable, 4, err);
  QoTHandle top = QoUtCreateGroup(1, err);
  QoUtAddToGroup(QoUtCreateClass("Application", err), err);
  QoUtPopGroup(err);
  QoUtBuildClassTree(top, err);
  QoUtCreateInst("/Application", "PYX", err);
  // Static because its address is handed on and has to stay valid after World returns.
  static Host host;
  QoUiSetWndHost(&host);
}

// A window of the rows, shown; the caller deletes it.
std::unique_ptr<BenchWnd> OpenWindow() {
  auto* req = new QoTUiWinRequest;
  req->type = "Bench";
  req->title = "Report:  bench";
  auto w = std::make_unique<BenchWnd>(kObj, req);
  // Called only once the constructor has finished, so the text is already in part_ when the view
  // is made.
  w->InitWnd();
  return w;
}

// Pending show, layout and scroll events are delivered first; grab then renders the viewport into
// a pixmap before it returns, so the drawing falls inside the caller's timing.
void Paint(QWidget* viewport) {
  QApplication::processEvents();
  benchmark::DoNotOptimize(viewport->grab());
}

// sendEvent calls the target directly and returns when the key has been handled, so neither focus
// nor the event queue plays a part.
void PageDown(QWidget* target) {
  QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(target, &down);
}

void End(QWidget* target) {
  // Control matters for the table: End alone goes to the last column of the current row, with
  // Control to the last row. Home below needs it for the same reason.
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
  QApplication::sendEvent(target, &end);
}

void Home(QWidget* target) {
  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
  QApplication::sendEvent(target, &home);
}

// ---- the floor: the same rows in a table model
class Model : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex& = {}) const override { return kRows; }
  int columnCount(const QModelIndex& = {}) const override { return 4; }
  QVariant data(const QModelIndex& i, int role) const override {
    // Fonts, colours and alignment are asked for through other roles; an empty answer leaves the
    // view its defaults.
    if (role != Qt::DisplayRole) return {};
    return QString::fromStdString(
        TheRows().fields[static_cast<size_t>(i.row())][static_cast<size_t>(i.column())]);
  }
};

// The model is declared before the view, so the view is destroyed first and never points to a dead
// model.
struct Table {
  Model model;
  QTableView view;
  Table() {
    view.setModel(&model);
    view.resize(680, 510);
    view.show();
  }
};

// ---- first paint
void BM_ReportWindowFirstPaint(benchmark::State& state) {
  Qt();
  World();
  // Builds the rows here so that the first iteration does not pay for them.
  TheRows();
  for (auto _ : state) {
    auto w = OpenWindow();
    Paint(QoUiQtViewText(w->View())->viewport());
    state.PauseTiming();
    w.reset();
    // Outside a running event loop this leaves deferred deletes in the queue, which is why they
    // are sent separately below; otherwise closed views would pile up from one iteration to the
    // next.
    QApplication::processEvents();
    // the view's window goes later, as in the program's event loop: here and now
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
void BM_TableViewFirstPaint(benchmark::State& state) {
  Qt();
  TheRows();
  for (auto _ : state) {
    auto t = std::make_unique<Table>();
    Paint(t->view.viewport());
    state.PauseTiming();
    t.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

// ---- moves in the open window: each timed move is followed by a paint; the way back is not timed
template <class Move, class Back>
void Moves(benchmark::State& state, QWidget* viewport, Move move, Back back) {
  // The way back may paint as well, so that the next move starts from a view already drawn at its
  // starting place.
  for (auto _ : state) {
    move();
    Paint(viewport);
    state.PauseTiming();
    back();
    state.ResumeTiming();
  }
}

void BM_ReportWindowPageDown(benchmark::State& state) {
  Qt();
  World();
  auto w = OpenWindow();
  QoUiQtReportText* t = QoUiQtViewText(w->View());
  Paint(t->viewport());
  Moves(
      state, t->viewport(), [t] { PageDown(t); },
      [t] {
        // Returns to the top only at the bottom, so successive iterations page on through the
        // report instead of repeating the first page.
        if (t->verticalScrollBar()->value() >= t->verticalScrollBar()->maximum()) Home(t);
      });
}
void BM_TableViewPageDown(benchmark::State& state) {
  Qt();
  Table tb;
  QTableView* v = &tb.view;
  // Keys in a table move from the current cell; with none set, the first Page Down would only pick
  // a cell.
  v->setCurrentIndex(tb.model.index(0, 0));
  Paint(v->viewport());
  Moves(
      state, v->viewport(), [v] { PageDown(v); },
      [v] {
        if (v->verticalScrollBar()->value() >= v->verticalScrollBar()->maximum()) Home(v);
      });
}

void BM_ReportWindowEnd(benchmark::State& state) {
  Qt();
  World();
  auto w = OpenWindow();
  QoUiQtReportText* t = QoUiQtViewText(w->View());
  Paint(t->viewport());
  Moves(
      state, t->viewport(), [t] { End(t); },
      [t] {
        Home(t);
        Paint(t->viewport());
      });
}
void BM_TableViewEnd(benchmark::State& state) {
  Qt();
  Table tb;
  QTableView* v = &tb.view;
  v->setCurrentIndex(tb.model.index(0, 0));
  Paint(v->viewport());
  Moves(
      state, v->viewport(), [v] { End(v); },
      [v] {
        Home(v);
        Paint(v->viewport());
      });
}

void BM_ReportWindowThumbToMiddle(benchmark::State& state) {
  Qt();
  World();
  auto w = OpenWindow();
  QoUiQtReportText* t = QoUiQtViewText(w->View());
  Paint(t->viewport());
  QScrollBar* s = t->verticalScrollBar();
  Moves(
      state, t->viewport(), [s] { s->setValue(s->maximum() / 2); },
      [s, t] {
        s->setValue(0);
        Paint(t->viewport());
      });
}
void BM_TableViewThumbToMiddle(benchmark::State& state) {
  Qt();
  Table tb;
  QTableView* v = &tb.view;
  Paint(v->viewport());
  QScrollBar* s = v->verticalScrollBar();
  Moves(
      state, v->viewport(), [s] { s->setValue(s->maximum() / 2); },
      [s, v] {
        s->setValue(0);
        Paint(v->viewport());
      });
}

// Find as the window's Find item does it: from the cursor at the top to the match.
void BM_ReportWindowFindLastRow(benchmark::State& state) {
  Qt();
  World();
  auto w = OpenWindow();
  QoUiQtReportText* t = QoUiQtViewText(w->View());
  Paint(t->viewport());
  const std::string last = TheRows().Last();
  Moves(
      state, t->viewport(), [t, &last] { benchmark::DoNotOptimize(t->Find(last)); },
      [t] {
        // Find starts at the cursor, so the cursor has to go back as well as the view, or the next
        // search would begin at the old match.
        t->Select(0, 0);
        t->ScrollToLine(0);
        Paint(t->viewport());
      });
}
void BM_TableViewFindLastRow(benchmark::State& state) {
  Qt();
  Table tb;
  QTableView* v = &tb.view;
  Paint(v->viewport());
  const QString last = QString::fromStdString(TheRows().fields.back()[0]);
  Moves(
      state, v->viewport(),
      [v, &tb, &last] {
        // The search starts at row 0 whatever cell is current and stops at the first hit, so
        // scrolling back is enough to reset it.
        const QModelIndexList hit =
            tb.model.match(tb.model.index(0, 0), Qt::DisplayRole, last, 1, Qt::MatchExactly);
        if (!hit.isEmpty()) {
          v->setCurrentIndex(hit.front());
          // From the second iteration on the hit is already the current cell, and setting it again
          // does not scroll.
          v->scrollTo(hit.front());
        }
      },
      [v] {
        v->scrollToTop();
        Paint(v->viewport());
      });
}

// Seven repetitions, reported only as mean, median and spread. The macro leaves the benchmark
// object as its value, so further settings can be chained.
#define PYX_UI_REPORT_BENCH(f) \
  BENCHMARK(f)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true)
// The count is fixed at three, so 21 windows are opened over the seven repetitions, however little
// of each pass is timed.
PYX_UI_REPORT_BENCH(BM_ReportWindowFirstPaint)->Iterations(3);
PYX_UI_REPORT_BENCH(BM_TableViewFirstPaint)->Iterations(3);
PYX_UI_REPORT_BENCH(BM_ReportWindowPageDown);
PYX_UI_REPORT_BENCH(BM_TableViewPageDown);
PYX_UI_REPORT_BENCH(BM_ReportWindowEnd);
PYX_UI_REPORT_BENCH(BM_TableViewEnd);
PYX_UI_REPORT_BENCH(BM_ReportWindowThumbToMiddle);
PYX_UI_REPORT_BENCH(BM_TableViewThumbToMiddle);
PYX_UI_REPORT_BENCH(BM_ReportWindowFindLastRow);
PYX_UI_REPORT_BENCH(BM_TableViewFindLastRow);

}  // namespace
