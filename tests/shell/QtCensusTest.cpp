// The census of the windows a person can open: in the real shell, for one object of every
// class, every sheet and every tool that the Properties and Tools menus offer is opened by its
// menu item, as a click opens it, and looked at: its buttons, its pages and what each shows.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "QtCensusWalk.h"
#include "QtShellWorld.h"
#include "app/QoPyxRunFile.h"
#include "app/QoUiMenu.h"
#include "shell/QoUiBrowser.h"
#include "shell/QoUiQt.h"
#include "shell/QtEventLoop.h"

namespace census {

// Pages that may say "has no layout", each list with its reason; (class, window, page).
using PageKey = std::tuple<std::string, std::string, std::string>;
std::set<PageKey> ForEach(const std::vector<std::string>& classes, const std::vector<std::pair<std::string, std::string>>& pages) {
  std::set<PageKey> out;
  for (const std::string& c : classes)
    for (const auto& [window, page] : pages) out.insert({c, window, page});
  return out;
}
const std::vector<std::string> kVehicles = {"Satellite", "Missile", "LaunchVehicle", "Aircraft", "Ship", "GroundVehicle"};
// The vehicle classes' own page set and tools, whose piece this build does not have.
const std::set<PageKey> kAbsentVehiclePages = [] {
  std::set<PageKey> s = ForEach(kVehicles, {{"Basic", "Attitude"},
                                            {"Graphics", "Attributes"},
                                            {"Lighting", "Lighting"},
                                            {"Create Data File", "Create Data File"}});
  for (const PageKey& k : ForEach({"Satellite"}, {{"Basic", "Pass Break"}, {"Basic", "Mass"}, {"Graphics", "Pass"},
                                                  {"Walker", "Walker"}, {"Lifetime", "Lifetime"}}))
    s.insert(k);
  for (const PageKey& k : ForEach({"Satellite", "Missile", "LaunchVehicle", "Aircraft"},
                                  {{"Graphics", "Contours"}, {"Swath", "Swath"}}))
    s.insert(k);
  for (const PageKey& k : ForEach({"Missile", "LaunchVehicle"}, {{"Basic", "Trajectory"}, {"Graphics", "Trajectory"},
                                                                {"Constraints", "KAZ"}}))
    s.insert(k);
  for (const PageKey& k : ForEach({"Aircraft", "Ship", "GroundVehicle"}, {{"Basic", "Route"}, {"Graphics", "Route"}}))
    s.insert(k);
  return s;
}();
// Shared pages no piece of this build describes (the Temporal constraints and the Display
// Times pages), and the Access tool, which comes with its own change; kept apart so that each
// can be struck off when its page lands.
const std::set<PageKey> kAbsentSharedPages = [] {
  const std::vector<std::string> all = {"Satellite", "Missile", "LaunchVehicle", "Aircraft", "Ship", "GroundVehicle",
                                        "Facility", "Target", "AreaTarget", "Sensor", "Transmitter", "Receiver", "Radar"};
  std::set<PageKey> s = ForEach(all, {{"Constraints", "Temporal"}});
  for (const PageKey& k : ForEach({"Satellite", "Missile", "LaunchVehicle", "Aircraft", "Ship", "GroundVehicle",
                                   "Facility", "Target", "AreaTarget", "Sensor"},
                                  {{"Graphics", "Display Times"}}))
    s.insert(k);
  s.insert({"AreaTarget", "Graphics", "Attributes"});
  return s;
}();

// The tools of the list with the buttons their pages apply with (at least these bits),
// on the classes whose pages they are.
const std::map<std::pair<std::string, std::string>, int32_t> kToolButtons = {
    {{"Sensor", "Swath"}, 5},
    {{"Application", "Set Central Body"}, 5},
    {{"Scenario", "Import GIS Shapefile"}, 5},
    {{"Scenario", "Export GIS Shapefile"}, 5},
    {{"Sensor", "Export GIS Shapefile"}, 5},
    {{"AreaTarget", "Export GIS Shapefile"}, 5},
    {{"Scenario", "Import Data"}, 5},
};

// One window as the census saw it.
struct Window {
  std::string object, item, title;
  int32_t buttons = 0;  // 1 OK, 2 Apply, 4 Cancel, 8 Help
  std::vector<std::string> pages;
  std::vector<std::string> noLayout;  // the pages that say they have no layout
};

int32_t ButtonsOf(QWidget* w) {
  int32_t mask = 0;
  for (QDialogButtonBox* box : w->findChildren<QDialogButtonBox*>())
    for (QAbstractButton* b : box->buttons()) {
      if (!b->isVisible() && w->isVisible()) continue;
      switch (box->standardButton(b)) {
        case QDialogButtonBox::Ok: mask |= 1; break;
        case QDialogButtonBox::Apply: mask |= 2; break;
        case QDialogButtonBox::Cancel: mask |= 4; break;
        case QDialogButtonBox::Help: mask |= 8; break;
        default: break;
      }
    }
  return mask;
}

Window Look(QWidget* w) {
  Window out;
  out.title = w->windowTitle().toStdString();
  out.buttons = ButtonsOf(w);
  if (auto* tabs = w->findChild<QTabWidget*>()) {
    for (int i = 0; i < tabs->count(); ++i) {
      const std::string page = tabs->tabText(i).toStdString();
      out.pages.push_back(page);
      QWidget* body = tabs->widget(i);
      if (body && body->objectName() == "CTabERROR")
        for (QLabel* l : body->findChildren<QLabel*>())
          if (l->text().contains("has no layout")) out.noLayout.push_back(page + ": " + l->text().toStdString());
    }
  }
  return out;
}

using censuswalk::IsTool;

class QtCensus : public qtshell::World {
 protected:
  void SetUp() override {
    World::SetUp();
    // every tool the settings can offer
    QoUtRegSetString(QO_REG_CURRENT_USER, "SOFTWARE\\QRV\\PYX\\4.0\\Pyxarion", "PYX_SHOW_CB_TOOL", "yes");
    setenv("PYX_IMPORT_TOOL", "1", 1);
  }
  void TearDown() override {
    unsetenv("PYX_IMPORT_TOOL");
    World::TearDown();
  }
};

TEST_F(QtCensus, EverySheetAndToolOfEveryClassShowsItsButtonsAndPages) {
  qtshots::QtApp("test_shell");
  pyx::QtEventLoop loop;
  pyx::SetCurrentEventLoop(&loop);
  {
    CQtShell shell;
    ASSERT_TRUE(shell.Start({}));
    // one object of every class the browser shows, beside the default scenario's
    const std::string replies = censuswalk::MakeObjects(root);
    const std::vector<std::string> objects = censuswalk::Objects();
    // the dialogs a modal run opens meanwhile (boxes, modal sheets) are told and closed, so
    // that the census goes on as a person who closes them would
    qtshell::ModalCloser modal;
    std::vector<Window> census;
    std::set<std::string> classesSeen;
    std::set<std::pair<std::string, std::string>> tools;
    for (const std::string& obj : objects) {
      QoErr err = 0;
      if (const char* cls = QoUtGetClassName(obj.c_str(), err); cls && !err) classesSeen.insert(cls);
    }
    const bool walked = censuswalk::Walk(shell, objects, replies, [&](const std::string& obj, const QoTUiMenuItem* it,
                                                                      QWidget* w) {
      QoErr err = 0;
      const std::string cls = QoUtGetClassName(obj.c_str(), err);
      const std::string name = it->commandData ? reinterpret_cast<const char*>(it->commandData) : "";
      Window seen = Look(w);
      seen.object = obj;
      seen.item = name;
      census.push_back(seen);
      // a tool whose pages apply and whose own mask says nothing shows the button that
      // applies them
      const std::string mask = "UiDialog" + name + "ButtonMask";
      if (IsTool(it) && QoUiToolApplies(obj, name) && !QoUiObjectAnswers(obj, mask)) {
        EXPECT_TRUE(seen.buttons & 1) << obj << " tool " << name << " applies but shows buttons " << seen.buttons; }
      auto want = kToolButtons.find({cls, name});
      if (IsTool(it) && want != kToolButtons.end()) {
        EXPECT_EQ(seen.buttons & want->second, want->second) << obj << " tool " << name;
        tools.insert(want->first);
      }
      for (const std::string& page : seen.noLayout) {
        const PageKey key{cls, name, page.substr(0, page.find(':'))};
        EXPECT_TRUE(kAbsentVehiclePages.count(key) || kAbsentSharedPages.count(key)) << obj << " " << page;
      }
    });
    ASSERT_TRUE(walked);
    // what a person meets, for the record of the run
    for (const Window& w : census) {
      std::string pages;
      for (const std::string& p : w.pages) pages += (pages.empty() ? "" : ", ") + p;
      std::printf("census: %s | %s | \"%s\" | buttons %d | %s\n", w.object.c_str(), w.item.c_str(), w.title.c_str(),
                  w.buttons, pages.c_str());
    }
    for (const std::string& m : modal.seen) std::printf("census: a modal window was closed: \"%s\"\n", m.c_str());
    EXPECT_GE(classesSeen.size(), 22u);
    EXPECT_GE(census.size(), 40u);
    // every tool of the list was met where the menus offer it
    for (const auto& [key, mask] : kToolButtons) {
      (void)mask;
      EXPECT_TRUE(tools.count(key)) << "the census met no " << key.second << " tool on a " << key.first;
    }
    shell.MainWindow()->close();
  }
  pyx::SetCurrentEventLoop(nullptr);
}

}  // namespace census
