// Opening a property sheet as the user opens it, laid out from its pages' bindings, beside
// building the same widgets by hand in a plain QWidget (the same labels, fields, check boxes,
// choices, buttons and group boxes in form layouts under a tab widget, shown and closed):
// a facility's Constraints sheet and the scenario's map sheet, opened on a map window as its
// Properties button opens it (every page given the window's map).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>
#include <string>

#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxMapWin.h"
#include "render/QoGxQtCanvas.h"
#include "shell/QoUiMapFrame.h"
#include "shell/QoUiQtSheet.h"

namespace {

constexpr const char* kScen = "/Application/PYX/Scenario/B";

QApplication& Qt() {
  static int argc = 1;
  static char name[] = "bench_ui_sheet_layout";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct World {
  bool ok = false;
  CQtMapFrame* frame = nullptr;  // the scenario's map window
  World() {
    Qt();
    char dir[] = "/tmp/pyxbenchXXXXXX";
    const std::string tmp = mkdtemp(dir) ? dir : "/tmp";
    setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    if (QoPyxInit() != 0) return;
    QoErr e = 0;
    QoUtCreateInst("/Application/PYX/Scenario", "B", e);
    QoUtCreateInst((std::string(kScen) + "/Facility").c_str(), "F", e);
    if (e) return;
    // a map window of the scenario, drawn through Qt, as the shell makes one
    QoGxQtInstall();
    QoUiQtMapInstall();
    static const char* kColours[] = {"white",  "black", "red",     "green", "blue",
                                     "yellow", "cyan",  "magenta", nullptr};
    if (QoTPyxApp* app = QoPyxGetApp(); app && !app->colorNames)
      app->colorNames = const_cast<char**>(kColours);
    ExecFirst(kScen, QO_LOCAL, "UiCreateNewMapWindow", 0, e);
    QoTGxMapSystem* s = QoGxMapSystemFind();
    for (int32_t i = 0; s && i < s->count && !frame; ++i) frame = QoUiQtMapFrame(s->maps[i]);
    ok = frame != nullptr;
  }
};
World& W() {
  static World w;
  return w;
}

// The sheet of the object's class and tab, opened (shown, modeless) and closed; the map sheet
// on the map window.
QDialog* Sheet(const std::string& object, const char* cls, const char* tab) {
  if (std::string(tab) == "MapPropSheets")
    return QoUiQtOpenMapSheet({object}, cls, tab, "Map Properties",
                              reinterpret_cast<QoWord>(static_cast<CMapWndView*>(W().frame)));
  return QoUiQtOpenSheet({object}, cls, tab, "", false, nullptr);
}
void Open(const std::string& object, const char* cls, const char* tab) {
  QDialog* d = Sheet(object, cls, tab);
  QApplication::processEvents();
  delete d;
}

// What a sheet is made of, per widget kind, on each of its pages.
struct Census {
  std::vector<std::map<std::string, int>> pages;
  int errors = 0;  // pages that could not be made (shown as their error page)
  QSize size;      // the sheet's, which the hand-made one opens at too: the same pixels drawn
};
Census Count(const std::string& object, const char* cls, const char* tab) {
  Census c;
  QDialog* d = Sheet(object, cls, tab);
  if (d) c.size = d->size();
  if (auto* tabs = d ? d->findChild<QTabWidget*>() : nullptr)
    for (int i = 0; i < tabs->count(); ++i) {
      std::map<std::string, int> n;
      QWidget* p = tabs->widget(i);
      if (p->objectName() == "CTabERROR") ++c.errors;
      n["label"] = p->findChildren<QLabel*>().size();
      n["edit"] = p->findChildren<QLineEdit*>().size();
      n["check"] = p->findChildren<QCheckBox*>().size();
      n["radio"] = p->findChildren<QRadioButton*>().size();
      n["choice"] = p->findChildren<QComboBox*>().size();
      n["button"] = p->findChildren<QPushButton*>().size();
      n["group"] = p->findChildren<QGroupBox*>().size();
      c.pages.push_back(n);
    }
  delete d;
  return c;
}

// The same widgets made by hand: captions and fields in a form per page, under tabs.
void ByHand(const Census& c) {
  auto* d = new QDialog;
  auto* v = new QVBoxLayout(d);
  auto* tabs = new QTabWidget(d);
  v->addWidget(tabs);
  v->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                        QDialogButtonBox::Apply | QDialogButtonBox::Help,
                                    d));
  for (const auto& n : c.pages) {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    for (int i = 0; i < n.at("group"); ++i)
      outer->addWidget(new QGroupBox(QStringLiteral("Group"), page));
    int labels = n.at("label");
    auto caption = [&]() -> QWidget* {
      return labels-- > 0 ? new QLabel(QStringLiteral("Caption:"), page) : nullptr;
    };
    for (int i = 0; i < n.at("edit"); ++i) {
      auto* e = new QLineEdit(QStringLiteral("0.000000"), page);
      if (QWidget* l = caption())
        form->addRow(l, e);
      else
        form->addRow(e);
    }
    for (int i = 0; i < n.at("choice"); ++i) {
      auto* b = new QComboBox(page);
      b->addItems({QStringLiteral("One"), QStringLiteral("Two")});
      form->addRow(b);
    }
    for (int i = 0; i < n.at("check"); ++i)
      form->addRow(new QCheckBox(QStringLiteral("Check"), page));
    for (int i = 0; i < n.at("radio"); ++i)
      form->addRow(new QRadioButton(QStringLiteral("Radio"), page));
    for (int i = 0; i < n.at("button"); ++i)
      form->addRow(new QPushButton(QStringLiteral("Button"), page));
    while (labels > 0) form->addRow(caption());
    tabs->addTab(page, QStringLiteral("Page"));
  }
  if (c.size.isValid()) d->resize(c.size);
  d->show();
  QApplication::processEvents();
  delete d;
}

// How many pages and widgets the hand-made sheet has, beside its time.
void Tell(benchmark::State& state, const Census& c) {
  int widgets = 0;
  for (const auto& n : c.pages)
    for (const auto& [kind, count] : n) widgets += count;
  state.counters["pages"] = static_cast<double>(c.pages.size());
  state.counters["widgets"] = widgets;
  state.counters["error_pages"] = c.errors;
}

void BM_ConstraintsSheet(benchmark::State& state) {
  if (!W().ok) return state.SkipWithError("the program did not start");
  const std::string f = std::string(kScen) + "/Facility/F";
  for (auto _ : state) Open(f, "Facility", "Constraints");
}
void BM_ConstraintsByHand(benchmark::State& state) {
  if (!W().ok) return state.SkipWithError("the program did not start");
  const Census c = Count(std::string(kScen) + "/Facility/F", "Facility", "Constraints");
  for (auto _ : state) ByHand(c);
  Tell(state, c);
}
void BM_MapSheet(benchmark::State& state) {
  if (!W().ok) return state.SkipWithError("the program did not start");
  for (auto _ : state) Open(kScen, "Scenario", "MapPropSheets");
}
void BM_MapByHand(benchmark::State& state) {
  if (!W().ok) return state.SkipWithError("the program did not start");
  const Census c = Count(kScen, "Scenario", "MapPropSheets");
  for (auto _ : state) ByHand(c);
  Tell(state, c);
}
BENCHMARK(BM_ConstraintsSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstraintsByHand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapByHand)->Unit(benchmark::kMillisecond);

}  // namespace
