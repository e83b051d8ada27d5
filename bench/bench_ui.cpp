// The object browser and the widget list beside Qt's own widgets: 20 000 satellites added
// to the browser against a QTreeWidget filled with the same labels and sorted once; a
// selection change among 20 000 objects against 10; a list view of 10 000 rows loaded by
// the widget list (alone, and into the tree widget a sheet makes of it) against a QTreeWidget
// filled with them; UpdateAll with one refresh flag beside 10 000 rows against 10.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgetList.h"
#include "shell/QoUiBrowser.h"
#include "shell/QoUiQtSheet.h"
#include "shell/QoUiShell.h"

namespace {

// Times browser and widget-list work against stub views that drop what they are told, next to the
// same work done by Qt's own tree widget. The object benchmarks first call World, which tears down
// and rebuilds the class and object tree so that each starts from a known number of satellites.
// The list benchmarks need only generated rows and a host that hands out controls. Benchmarks that
// build a real widget call Qt() first, since a widget cannot exist before the QApplication. Sizes
// come from the Arg values registered at the end.
QApplication& Qt() {
  // QApplication keeps references to argc and argv for as long as it lives, so both need static
  // storage.
  static int argc = 1;
  static char name[] = "bench_ui";
  static char* argv[] = {name, nullptr};
  // The zero keeps a platform already set in the environment. This has to come before the
  // QApplication is constructed, which picks the platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The instance record is a heap int whose address travels as a word; FreeRec gets the word back as
// its second argument and deletes it as the same type.
QoWord NewRec(const char*, QoWord, QoWord, QoErr& e) {
  e = 0;
  return reinterpret_cast<QoWord>(new int(1));
}
QoWord FreeRec(const char*, QoWord d, QoWord, QoErr& e) {
  e = 0;
  delete reinterpret_cast<int*>(d);
  return 0;
}
const QoTMethod kTable[] = {{"NEW", NewRec, 0}, {"UNLOAD", FreeRec, 0}};

// A tree Application / Scenario / Satellite with n satellites.
void World(int n) {
  // The library may call a benchmark function several times while it settles the iteration count,
  // so World runs repeatedly in one process and must drop the previous tree first.
  QoErr err = 0;
  QoUtObjectShutdown(err);
  QoUtObjectInit(err);
  for (const char* c : {"Application", "Scenario", "Satellite"}) QoUtDefineClass(c, kTable, 2, err);
  QoTHandle top{};
  bool first = true;
  for (const char* c : {"Application", "Scenario", "Satellite"}) {
    // Each class gets a group of its own and only the first handle is kept, as the root for
    // QoUtBuildClassTree. The three pops below match the three groups created here.
    QoTHandle g = QoUtCreateGroup(1, err);
    if (first) top = g;
    first = false;
    QoUtAddToGroup(QoUtCreateClass(c, err), err);
  }
  for (int i = 0; i < 3; ++i) QoUtPopGroup(err);
  QoUtBuildClassTree(top, err);
  QoUtCreateInst("/Application", "PYX", err);
  QoUiShellCreate();
  QoUiRegisterAppHandlers(err);
  QoUtCreateInst("/Application/PYX/Scenario", "Sc", err);
  char name[32];
  for (int i = 0; i < n; ++i) {
    // Zero padding makes text order equal number order up to 99999. BM_SelectionChange looks up
    // Sat00000 by this exact spelling.
    std::snprintf(name, sizeof name, "Sat%05d", i);
    QoUtCreateInst("/Application/PYX/Scenario/Sc/Satellite", name, err);
  }
}

// Ignores every call, so the timings hold the browser's own bookkeeping and no drawing.
// LoadLinkMarker answers true, as if the marker had been loaded.
struct NullTree : CBrowserTreeView {
  void InsertItem(QoWord, QoWord, int, const std::string&, int) override {}
  void DeleteItem(QoWord) override {}
  void SetItemText(QoWord, const std::string&) override {}
  void MoveItem(QoWord, int) override {}
  void SetHighlight(QoWord, bool) override {}
  void SetCaret(QoWord) override {}
  void Expand(QoWord) override {}
  void Repaint() override {}
  void SetColors(uint32_t, uint32_t) override {}
  bool LoadLinkMarker(int, const std::string&) override { return true; }
  void SetLinkMarker(QoWord, int) override {}
};

// Each iteration makes a fresh view, removes the satellite items that came with the scenario, and
// times only the one message that adds them all back.
void BM_UiBrowsAddInstList(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World(n);
  QoErr err = 0;
  for (auto _ : state) {
    state.PauseTiming();
    NullTree tree;
    auto view = std::make_unique<CPyxView>(&tree, nullptr, nullptr);
    view->OnCreate();
    // The entries are instances that belong to the object tree, so the list is made with the
    // no-free callback and later deleted shallowly.
    QoTList* list = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    QoTList* sats = QoUtFindInstsOfClass("/Application/PYX/Scenario/Sc", "Satellite", err);
    QoTUiBrowserItem* sc =
        view->AddTreeObject(nullptr, QoUtGetInstData("/Application/PYX/Scenario/Sc", err), false);
    (void)sc;
    // the scenario came with its satellites: show them again through the message
    for (int32_t i = 0; sats && i < sats->count; ++i) {
      QoWord d = reinterpret_cast<QoWord>(sats->entries[i]);
      if (QoTUiBrowserItem* it = view->FindItemByData(d)) view->DeleteItem(it);
      QoUtListAddEntry(sats->entries[i], list, err);
    }
    state.ResumeTiming();
    ExecFirst("/Application/PYX", QO_LOCAL, "UiBrowsAddInstList", reinterpret_cast<QoWord>(list),
              err);
    state.PauseTiming();
    state.counters["items"] = static_cast<double>(view->ItemCount());
    QoUtListDeleteShallow(list, err);
    if (sats) QoUtListDeleteShallow(sats, err);
    // Destroying the view while the clock is paused keeps its teardown out of the result; left to
    // the closing brace, it would be timed.
    view.reset();
    state.ResumeTiming();
  }
}

void BM_QTreeWidgetSortedOnce(benchmark::State& state) {
  Qt();
  const int n = static_cast<int>(state.range(0));
  std::vector<QString> labels;
  for (int i = 0; i < n; ++i) labels.push_back(QString::asprintf("Sat%05d", i));
  for (auto _ : state) {
    QTreeWidget tree;
    auto* root = new QTreeWidgetItem(&tree, QStringList{"Sc"});
    // The root owns these items and the tree owns the root, so the tree's destructor frees them at
    // the end of each iteration, inside the timing.
    for (const QString& l : labels) new QTreeWidgetItem(root, QStringList{l});
    root->sortChildren(0, Qt::AscendingOrder);
    benchmark::DoNotOptimize(root->childCount());
  }
}

void BM_SelectionChange(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  World(n);
  NullTree tree;
  CPyxView view(&tree, nullptr, nullptr);
  view.OnCreate();
  QoErr err = 0;
  QoTUiBrowserItem* sc =
      view.AddTreeObject(nullptr, QoUtGetInstData("/Application/PYX/Scenario/Sc", err), false);
  QoTUiBrowserItem* a =
      view.FindItemByData(QoUtGetInstData("/Application/PYX/Scenario/Sc/Satellite/Sat00000", err));
  // Needs at least one satellite; the smallest size registered is 10. Alternating between two
  // different items makes each Select a real change.
  QoTUiBrowserItem* b = sc->children.back();
  view.SetBlinkOnSelect(false);
  bool flip = false;
  for (auto _ : state) {
    view.Select(flip ? a : b);
    flip = !flip;
  }
}

struct NullControl : CQoControl {
  void SetShown(bool) override {}
  void SetEnabled(bool) override {}
  void SetText(const std::string&) override {}
  std::string Text() const override { return ""; }
  int loads = 0;
  void SetRows(const std::vector<std::vector<std::string>>& r) override {
    loads += static_cast<int>(r.size());
  }
};
struct NullHost : CQoWidgetHost {
  std::vector<NullControl> controls = std::vector<NullControl>(16);
  // Ids wrap around the 16 controls: 1 and 2 stay apart, 1 and 17 share one. The cast to unsigned
  // comes first so that a negative id still gives a valid index.
  CQoControl* Control(int32_t id) override {
    return &controls[static_cast<size_t>(id) % controls.size()];
  }
  void EntryError(const std::vector<std::string>&) override {}
};

// Row 4, for example, holds "Row4" and "12".
QoTUiList Rows(int n) {
  QoTUiList l;
  l.columns = {{"Name"}, {"Value", 2}};
  for (int i = 0; i < n; ++i)
    l.rows.push_back({{"Row" + std::to_string(i), std::to_string(i * 3)}});
  return l;
}

// A list view of the state's row count loaded again and again into the host's control.
void LoadListView(benchmark::State& state, CQoWidgetHost& host) {
  // The widget list is given this list's address, so the list is declared first and outlives it.
  QoTUiList list = Rows(static_cast<int>(state.range(0)));
  CQoWidgetList w(&host, nullptr);
  w.Add({QO_UI_LIST_VIEW, 1, 1, &list, ""});
  for (auto _ : state) {
    // Both flags are set again on each pass so that every iteration asks for a full load.
    list.rebuild = 1;
    list.state.refresh = 1;
    w.UpdateAll();
  }
}

void BM_ListViewLoad(benchmark::State& state) {
  NullHost host;
  LoadListView(state, host);
}

// The same list view loaded into the Qt tree widget a sheet makes of it, through the
// sheet's own control: what a page's list view costs beside a tree widget filled directly.
struct QtListHost : CQoWidgetHost {
  QTreeWidget tree;
  // Declared after the tree because its initializer takes the tree's address; it is also destroyed
  // before the tree.
  std::unique_ptr<CQoControl> control = QoUiQtControl(&tree);
  CQoControl* Control(int32_t) override { return control.get(); }
  void EntryError(const std::vector<std::string>&) override {}
};

void BM_ListViewLoadQt(benchmark::State& state) {
  // Must precede the host, whose tree member is a real widget.
  Qt();
  QtListHost host;
  LoadListView(state, host);
  // Catches missing rows as well as repeated loads that pile up instead of replacing one another.
  if (host.tree.topLevelItemCount() != state.range(0))
    state.SkipWithError("the tree widget does not hold every row");
}

void BM_QTreeWidgetRows(benchmark::State& state) {
  Qt();
  const int n = static_cast<int>(state.range(0));
  QoTUiList list = Rows(n);
  QTreeWidget tree;
  tree.setColumnCount(2);
  for (auto _ : state) {
    // Deleting the previous pass's items is timed on purpose of comparison: the list view's
    // repeated loads replace their rows too.
    tree.clear();
    for (const auto& r : list.rows) {
      auto* it = new QTreeWidgetItem(&tree);
      it->setText(0, QString::fromStdString(r.columns[0]));
      it->setText(1, QString::fromStdString(r.columns[1]));
    }
  }
}

// One flagged control beside n list rows that ask for nothing.
void BM_UpdateAllOneFlag(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  NullHost host;
  QoTUiList list = Rows(n);
  QoTUiStatic text;
  CQoWidgetList w(&host, nullptr);
  w.Add({QO_UI_LIST_VIEW, 1, 1, &list, ""});
  w.Add({QO_UI_STATIC, 2, 1, &text, ""});
  // Uses up the list's own refresh before timing, so that the first timed pass does not include
  // loading n rows.
  list.state.refresh = 1;
  w.UpdateAll();
  for (auto _ : state) {
    text.state.refresh = 1;
    w.UpdateAll();
  }
}

}  // namespace

BENCHMARK(BM_UiBrowsAddInstList)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTreeWidgetSortedOnce)->Arg(20000)->Unit(benchmark::kMillisecond);
// Similar times at both sizes mean that the cost of a selection does not grow with the number of
// objects.
BENCHMARK(BM_SelectionChange)->Arg(10)->Arg(20000);
BENCHMARK(BM_ListViewLoad)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewLoadQt)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTreeWidgetRows)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateAllOneFlag)->Arg(10)->Arg(10000);
