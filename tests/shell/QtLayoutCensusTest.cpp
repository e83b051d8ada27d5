// The layout census: in the real shell, every page of every sheet and tool the menus open for
// one object of every class is looked at as a person reads it. Each field a person can type
// into or choose from has a caption of its own, no text ends in a doubled colon, a field with a
// dimension shows its unit beside it, and the sheet fits a 1920 x 1040 screen with its buttons
// in view. A dozen pages are kept as pictures in the run's own folder to be looked at.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "QtCensusWalk.h"
#include "QtShellWorld.h"
#include "pages/scenario/QoUiPrtSetup.h"
#include "shell/QoUiQtSheet.h"
#include "shell/QoUiShell.h"
#include "shell/QtEventLoop.h"
#include "units/QoUtUnits.h"

namespace layoutcensus {

// The pages kept as pictures: (class, window, page) and the picture's name.
struct Pictured {
  const char* cls;
  const char* window;
  const char* page;
  const char* file;
};
const Pictured kPictures[] = {
    {"Facility", "Constraints", "Basic", "facility_constraints.png"},
    {"Facility", "Basic", "Position", "facility_position.png"},
    {"Sensor", "Basic", "Definition", "sensor_definition.png"},
    {"Sensor", "Constraints", "Basic", "sensor_constraints.png"},
    {"Radar", "Basic", "System", "radar_system.png"},
    {"Satellite", "Basic", "Orbit", "satellite_orbit.png"},
    {"Transmitter", "Basic", "Definition", "transmitter_definition.png"},
    {"Receiver", "Basic", "Definition", "receiver_definition.png"},
    {"CoverageDefinition", "Basic", "Grid", "coverage_grid.png"},
    {"Scenario", "Basic", "Time Period", "scenario_time_period.png"},
    {"Application", "Basic", "Remote", "application_remote.png"},
    {"Scenario", "KELM", "Estimation Control", "od_estimation_control.png"},
    {"Chain", "Basic", "Definition", "chain_definition.png"},
    {"Sensor", "Swath", "Swath", "sensor_swath.png"},
    {"Scenario", "Image Converter", "Image Converter", "image_converter.png"},
    {"Application", "Printer Setup for Reports", "Printer Setup", "printer_setup.png"},
    {"Satellite", "KELM", "Accel", "satellite_kelm_accel.png"},
    {"Facility", "KELM", "Position", "facility_kelm_position.png"},
    {"Scenario", "Export GIS Shapefile", "Export GIS Shapefile", "scenario_shapefile_export.png"},
    {"Sensor", "Export GIS Shapefile", "Export GIS Shapefile", "sensor_shapefile_export.png"},
};

// What a form row shows before the field: the text of its label or check box.
QString CaptionOf(QLayoutItem* label) {
  QWidget* w = label ? label->widget() : nullptr;
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  return {};
}

// The widgets of a form row's field: the field itself, or those of its row of widgets.
std::vector<QWidget*> RowWidgets(QLayoutItem* field) {
  std::vector<QWidget*> out;
  if (!field) return out;
  if (field->widget()) out.push_back(field->widget());
  if (QLayout* row = field->layout())
    for (int i = 0; i < row->count(); ++i)
      if (QWidget* w = row->itemAt(i)->widget()) out.push_back(w);
  return out;
}

struct Seen {
  QWidget* caption = nullptr;  // the widget that captions it (itself for a check box)
  QString text;
  QLabel* unit = nullptr;  // the label beside it, in its row
};

// Every captioned widget of the page's forms with its caption and the label beside it.
std::map<QWidget*, Seen> Captions(QWidget* page) {
  std::map<QWidget*, Seen> out;
  for (QFormLayout* f : page->findChildren<QFormLayout*>())
    for (int r = 0; r < f->rowCount(); ++r) {
      QLayoutItem* label = f->itemAt(r, QFormLayout::LabelRole);
      const std::vector<QWidget*> row = RowWidgets(f->itemAt(r, QFormLayout::FieldRole));
      QLabel* unit = nullptr;
      for (size_t i = 1; i < row.size(); ++i)
        if (auto* l = qobject_cast<QLabel*>(row[i])) unit = l;
      for (QWidget* w : row) out[w] = {label ? label->widget() : nullptr, CaptionOf(label), unit};
      if (label && label->widget())
        out[label->widget()] = {label->widget(), CaptionOf(label), nullptr};
    }
  return out;
}

// The group box a widget is in, or the page: captions need only differ within it.
QWidget* GroupOf(QWidget* w, QWidget* page) {
  for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget())
    if (qobject_cast<QGroupBox*>(p)) return p;
  return page;
}

// A caption compared without case, blanks and its colon.
QString CaptionKey(QString t) {
  t = t.trimmed().toLower();
  while (t.endsWith(':')) t.chop(1);
  return t.trimmed();
}

bool HasUnit(const QWidget* field) {
  const QVariant dim = field->property("pyxDimension");
  if (!dim.isValid()) return false;
  QoErr e = 0;
  const int32_t id = dim.toInt();
  return id != QO_DIM_RESERVED && QoUtUnitsFindDimension(id, e) && !e;
}

// The faults of pages whose captions are still to be mended, each struck off when its page is
// mended; any other fault fails the census. None is left.
const std::set<std::string> kNotYetMended = {};

class QtLayoutCensus : public qtshell::World {};

TEST_F(QtLayoutCensus, EveryFieldIsCaptionedWithItsUnitAndEverySheetFitsTheScreen) {
  qtshots::QtApp("test_shell");
  pyx::QtEventLoop loop;
  pyx::SetCurrentEventLoop(&loop);
  // the pictures go to this run's own folder
  const QString shots = QString(PYX_TEST_OUTPUT_DIR) + "/layout_shots";
  ASSERT_TRUE(QDir().mkpath(shots));
  std::vector<std::string> faults;
  std::set<std::string> pictured;
  int pages = 0, fields = 0;
  {
    CQtShell shell;
    ASSERT_TRUE(shell.Start({}));
    const std::string replies = censuswalk::MakeObjects(root);
    const std::vector<std::string> objects = censuswalk::Objects();
    qtshell::ModalCloser modal;
    auto look = [&](const std::string& cls, const std::string& item, QWidget* window) {
      auto* tabs = window->findChild<QTabWidget*>();
      if (!tabs) return;
      const std::string where = cls + " " + item;
      // the sheet on a 1920 x 1040 screen, its buttons in it: what it needs to show every
      // page without scrolling, and what it is (never more than this display's screen)
      const QSize size = window->frameGeometry().size(), need = window->sizeHint();
      if (size.width() > 1920 || size.height() > 1040 || need.width() > 1920)
        faults.push_back(where + ": the sheet is " + std::to_string(size.width()) + " x " +
                         std::to_string(size.height()) + " and needs " +
                         std::to_string(need.width()) + " x " + std::to_string(need.height()));
      // a page longer than the screen scrolls under the buttons
      if (need.height() > 1040)
        std::printf("layout census: %s scrolls, needing %d px\n", where.c_str(), need.height());
      if (const QScreen* screen = window->screen()) {
        const QSize room = screen->availableGeometry().size();
        if (window->width() > room.width() || window->height() > room.height())
          faults.push_back(where + ": the sheet is larger than the screen");
      }
      for (QDialogButtonBox* box : window->findChildren<QDialogButtonBox*>()) {
        const QRect r(box->mapTo(window, QPoint(0, 0)), box->size());
        if (!box->isVisible() || !window->rect().contains(r))
          faults.push_back(where + ": the buttons are out of the sheet");
      }
      for (int t = 0; t < tabs->count(); ++t) {
        tabs->setCurrentIndex(t);
        censuswalk::Settle();
        QWidget* page = tabs->widget(t);
        if (!page || page->objectName() == "CTabERROR") continue;
        ++pages;
        const std::string at = where + " / " + tabs->tabText(t).toStdString();
        if (tabs->tabText(t).endsWith(':'))
          faults.push_back(at + ": the tab's title ends in a colon");
        // the page's name as the user reads it, not the short form it is registered under
        if (const std::string title = QoUiPageTitle(tabs->tabText(t).toStdString());
            title != tabs->tabText(t).toStdString())
          faults.push_back(at + ": the tab reads the page's short name, not \"" + title + "\"");
        const std::map<QWidget*, Seen> captions = Captions(page);
        // no text ends in a doubled colon
        for (QLabel* l : page->findChildren<QLabel*>())
          if (l->text().trimmed().endsWith("::"))
            faults.push_back(at + ": \"" + l->text().toStdString() + "\"");
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
          if (b->text().trimmed().endsWith("::"))
            faults.push_back(at + ": \"" + b->text().toStdString() + "\"");
        for (QGroupBox* g : page->findChildren<QGroupBox*>())
          if (g->title().trimmed().endsWith("::"))
            faults.push_back(at + ": \"" + g->title().toStdString() + "\"");
        // every choice of a radio group is named
        for (QRadioButton* r : page->findChildren<QRadioButton*>())
          if (r->isVisibleTo(page) && r->text().trimmed().isEmpty())
            faults.push_back(at + ": the radio button " + r->objectName().toStdString() +
                             " has no text");
        // every column of a list of columns says what it holds
        for (QTreeWidget* t : page->findChildren<QTreeWidget*>())
          if (t->isVisibleTo(page) && !t->isHeaderHidden())
            for (int c = 0; c < t->columnCount(); ++c)
              if (t->headerItem()->text(c).trimmed().isEmpty())
                faults.push_back(at + ": the list " + t->objectName().toStdString() +
                                 " has a column without a heading");
        // every field a person can fill in, with a caption no other control of its group has
        std::map<std::pair<QWidget*, QString>, QWidget*> taken;
        for (QWidget* w : page->findChildren<QWidget*>()) {
          const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QCheckBox*>(w);
          if (!field || !w->isEnabled() || !w->isVisibleTo(page) ||
              qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
          ++fields;
          auto seen = captions.find(w);
          Seen s = seen == captions.end() ? Seen{} : seen->second;
          if (auto* c = qobject_cast<QCheckBox*>(w); c && !s.caption) s = {c, c->text(), nullptr};
          if (s.caption && !s.caption->isVisibleTo(page)) s.text.clear();
          const std::string name = w->objectName().toStdString();
          if (s.text.trimmed().isEmpty()) {
            faults.push_back(at + ": the field " + name + " has no caption");
            continue;
          }
          auto [slot, fresh] =
              taken.emplace(std::make_pair(GroupOf(w, page), s.text.trimmed()), s.caption);
          if (!fresh && slot->second != s.caption)
            faults.push_back(at + ": \"" + s.text.toStdString() + "\" captions two controls");
          if (HasUnit(w) && (!s.unit || s.unit->text().isEmpty() || !s.unit->isVisibleTo(page)))
            faults.push_back(at + ": the field \"" + s.text.toStdString() + "\" shows no unit");
          // what stands beside a field as its unit is no other field's caption
          if (s.unit && s.unit->isVisibleTo(page) && !s.unit->text().trimmed().isEmpty())
            for (const auto& [other, seen] : captions)
              if (other != w && seen.caption == other &&
                  CaptionKey(seen.text) == CaptionKey(s.unit->text()))
                faults.push_back(at + ": the field \"" + s.text.toStdString() +
                                 "\" shows the caption \"" + s.unit->text().toStdString() +
                                 "\" as its unit");
        }
        // the pictures of the list
        for (const Pictured& p : kPictures)
          if (cls == p.cls && item == p.window && tabs->tabText(t) == p.page &&
              !pictured.count(p.file)) {
            const QImage shot = window->grab().toImage();
            if (shot.save(shots + "/" + p.file)) pictured.insert(p.file);
          }
      }
    };
    const bool walked = censuswalk::Walk(
        shell, objects, replies,
        [&](const std::string& obj, const QoTUiMenuItem* it, QWidget* window) {
          QoErr err = 0;
          look(QoUtGetClassName(obj.c_str(), err),
               it->commandData ? reinterpret_cast<const char*>(it->commandData) : "", window);
        });
    ASSERT_TRUE(walked);
    // the printer set-up dialog of either kind of output, as its Print Setup item opens it
    for (const QoWord which : {QO_UI_PRINT_REPORTS, QO_UI_PRINT_GRAPHICS}) {
      QoTUiPageDesc d;
      d.page = "Printer Setup";
      d.flags = QO_UI_PAGE_STANDALONE;
      d.argument = which;
      QPointer<QDialog> dialog =
          QoUiQtOpenPages({QO_APP_PATH}, "", {d}, 0, 0, "Printer Setup", false, nullptr, 1 | 4 | 8);
      ASSERT_TRUE(dialog) << "no printer set-up dialog for " << which;
      censuswalk::Settle();
      look("Application",
           which == QO_UI_PRINT_REPORTS ? "Printer Setup for Reports"
                                        : "Printer Setup for 2D Map & Graphs",
           dialog);
      // each control after the caption that names it, the output's name on a row of its own
      const std::map<QWidget*, Seen> seen = Captions(dialog);
      const std::pair<int, const char*> named[] = {
          {1, "Settings For:"},  {2, "Printer:"},   {3, "Orientation:"}, {4, "Paper Width:"},
          {9, "Bottom Margin:"}, {10, "Print To:"}, {11, "File Name:"},  {12, "File Format:"}};
      for (const auto& [id, text] : named) {
        QWidget* w = dialog->findChild<QWidget*>(QStringLiteral("id%1").arg(id));
        ASSERT_NE(w, nullptr) << "id" << id;
        const auto it = seen.find(w);
        EXPECT_EQ(it == seen.end() ? std::string() : it->second.text.toStdString(), text)
            << "id" << id;
      }
      auto* output = dialog->findChild<QLabel*>("id1");
      ASSERT_NE(output, nullptr);
      EXPECT_EQ(output->text().toStdString(),
                which == QO_UI_PRINT_REPORTS ? "Reports" : "2D Map & Graphs");
      dialog->reject();
      censuswalk::Settle();
    }
    for (const std::string& m : modal.seen)
      std::printf("layout census: a modal window was closed: \"%s\"\n", m.c_str());
    shell.MainWindow()->close();
  }
  pyx::SetCurrentEventLoop(nullptr);
  std::printf("layout census: %d pages, %d fields, pictures in %s\n", pages, fields,
              shots.toUtf8().constData());
  for (const std::string& f : faults) std::printf("layout census: %s\n", f.c_str());
  EXPECT_GE(pages, 100);
  std::vector<std::string> fresh;
  std::set<std::string> met;
  for (const std::string& f : faults)
    (kNotYetMended.count(f) ? met.insert(f), void() : fresh.push_back(f));
  EXPECT_TRUE(fresh.empty()) << fresh.size()
                             << " faults, the first: " << (fresh.empty() ? "" : fresh.front());
  // a mended page leaves the list
  for (const std::string& k : kNotYetMended)
    EXPECT_TRUE(met.count(k)) << "no longer seen, strike it off: " << k;
  for (const Pictured& p : kPictures)
    EXPECT_TRUE(pictured.count(p.file))
        << "no picture of " << p.cls << " " << p.window << " / " << p.page;
}

}  // namespace layoutcensus

namespace layoutcensus {

// The File menu's Print Setup items open the Application's printer set-up, whichever object
// is selected: the printer dialog of that kind of output, and no empty or error window (the
// selected object's, which has no such page, once stood there).
TEST_F(QtLayoutCensus, PrintSetupOpensThePrinterDialogWhateverIsSelected) {
  qtshell::ShellOnLoop run;
  CQtShell& shell = run.shell;
  ASSERT_TRUE(shell.Start({}));
  QoErr err = 0;
  const std::string fac = std::string(censuswalk::kScenario) + "/Facility/Canberra";
  ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(fac.c_str()), err);
  censuswalk::Settle();
  ASSERT_EQ(std::string(QoUiShellGet()->selectedPath), fac);
  qtshell::ModalCloser modal;
  QMenu* file = censuswalk::BarMenu(shell.MainWindow(), "&File");
  ASSERT_NE(file, nullptr);
  std::vector<QAction*> items;
  censuswalk::Items(file, items);
  struct Want {
    const char* item;
    const char* dialog;
  } wants[] = {{"2D Map & Graphs", "Printer Setup for 2D Map & Graphs"},
               {"Reports", "Printer Setup for Reports"}};
  for (const Want& w : wants) {
    QAction* a = nullptr;
    for (QAction* i : items)
      if (QString(i->text()).replace("&&", "&") == w.item) a = i;
    ASSERT_NE(a, nullptr) << w.item;
    modal.seen.clear();
    const std::set<QWidget*> before = censuswalk::Shown();
    a->trigger();
    censuswalk::Settle();
    bool asked = false;
    for (const std::string& m : modal.seen) asked = asked || m.rfind(w.dialog, 0) == 0;
    std::string seen;
    for (const std::string& m : modal.seen) seen += " \"" + m + "\"";
    // the printer dialog asks the user, where there is one (not on the offscreen platform)
    if (QoUiCanAskUser()) {
      EXPECT_TRUE(asked) << w.item << ": the printer dialog did not show; shown:" << seen;
    }
    for (QWidget* shown : censuswalk::Shown()) {
      if (before.count(shown)) continue;
      ADD_FAILURE() << w.item << " left the window \"" << shown->windowTitle().toStdString()
                    << "\" open";
      shown->close();
    }
    censuswalk::Settle();
  }
  shell.MainWindow()->close();
}

}  // namespace layoutcensus
