// The walk of the census tests: in the real shell, one object of every class is selected as a
// click selects it, and every window its Properties and Tools menus open is opened by its
// menu item and handed to the caller before it is closed again.
#pragma once
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../app/AppTestSupport.h"
#include "QtShellWorld.h"
#include "app/QoPyxRunFile.h"
#include "app/QoUiMenu.h"
#include "shell/QoUiBrowser.h"
#include "shell/QoUiQt.h"

namespace censuswalk {

inline void Settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

inline std::set<QWidget*> Shown() {
  std::set<QWidget*> out;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible()) out.insert(t);
  return out;
}

// The menu bar's pop-up of that label ("&Tools").
inline QMenu* BarMenu(QMainWindow* w, const char* label) {
  for (QAction* a : w->menuBar()->actions())
    if (a->menu() && a->text() == label) return a->menu();
  return nullptr;
}

// Every enabled item of the pop-up and its sub-menus, as they show just before they open.
inline void Items(QMenu* m, std::vector<QAction*>& out, int depth = 0) {
  if (!m || depth > 4) return;
  Q_EMIT m->aboutToShow();
  for (QAction* a : m->actions()) {
    if (a->isSeparator() || !a->isEnabled()) continue;
    if (a->menu())
      Items(a->menu(), out, depth + 1);
    else
      out.push_back(a);
  }
}

inline bool OpensAWindow(const QoTUiMenuItem* it) {
  return it && (it->command == QoUiOpenSheetCmd || it->command == QoUiOpenToolCmd ||
                it->command == QoUiOpenTool2Cmd || it->command == QoUiOpenModalSheetCmd);
}
inline bool IsTool(const QoTUiMenuItem* it) {
  return it && (it->command == QoUiOpenToolCmd || it->command == QoUiOpenTool2Cmd);
}

inline const char* const kScenario = "/Application/PYX/Scenario/Default";

// The commands that make the objects the default scenario lacks.
inline const char* const kNewObjects =
    "NEW / */Aircraft Ac1\nNEW / */Ship Sh1\nNEW / */GroundVehicle Gv1\n"
    "NEW / */LaunchVehicle Lv1\nNEW / */Missile Mi1\nNEW / */AreaTarget At1\n"
    "NEW / */Planet Pl1\nNEW / */Star St1\nNEW / */Satellite/Sat1/Sensor Sn1\n"
    "NEW / */Facility/Canberra/Transmitter Tx1\nNEW / */Facility/Goldstone/Receiver Rx1\n"
    "NEW / */Facility/Kourou/Radar Rd1\nNEW / */Chain Ch1\nNEW / */Constellation Cn1\n"
    "NEW / */CoverageDefinition Cv1\nNEW / */CoverageDefinition/Cv1/FigureOfMerit Fm1\n"
    "NEW / */MissileSystem Ms1\n";

// Makes one object of every class the browser shows beside the default scenario's, by a
// command file in the folder as a user's file would; answers the command replies.
inline std::string MakeObjects(const std::string& folder) {
  const std::string cmds = folder + "/census-new";
  apptest::WriteFile(cmds, kNewObjects);
  ::testing::internal::CaptureStdout();
  QoPyxRunCommandFile(cmds);
  return ::testing::internal::GetCapturedStdout();
}

// One object of every class, the Application first.
inline std::vector<std::string> Objects() {
  const std::string sc = kScenario;
  return {"/Application/PYX",
          sc,
          sc + "/Facility/Canberra",
          sc + "/Target/Greenwich",
          sc + "/Satellite/Sat1",
          sc + "/Aircraft/Ac1",
          sc + "/Ship/Sh1",
          sc + "/GroundVehicle/Gv1",
          sc + "/LaunchVehicle/Lv1",
          sc + "/Missile/Mi1",
          sc + "/AreaTarget/At1",
          sc + "/Planet/Pl1",
          sc + "/Star/St1",
          sc + "/Satellite/Sat1/Sensor/Sn1",
          sc + "/Facility/Canberra/Transmitter/Tx1",
          sc + "/Facility/Goldstone/Receiver/Rx1",
          sc + "/Facility/Kourou/Radar/Rd1",
          sc + "/Chain/Ch1",
          sc + "/Constellation/Cn1",
          sc + "/CoverageDefinition/Cv1",
          sc + "/CoverageDefinition/Cv1/FigureOfMerit/Fm1",
          sc + "/MissileSystem/Ms1"};
}

// The census's objects made: the replies of the command file that made them, and the paths of
// every object the census visits.
struct Made {
  std::string replies;
  std::vector<std::string> objects;
};
inline Made MakeCensus(const std::string& folder) { return {MakeObjects(folder), Objects()}; }

// Each window a menu item opened: the object selected, the item, and the window while it is up.
using Visit =
    std::function<void(const std::string& object, const QoTUiMenuItem* item, QWidget* window)>;

// Selects each object in turn and opens, looks at (visit) and closes every window of its
// Properties and Tools menus. Answers false (with a failure) where an object was not made or
// not selected.
inline bool Walk(CQtShell& shell, const std::vector<std::string>& objects,
                 const std::string& replies, const Visit& visit) {
  CPyxView* view = QoUiBrowserView();
  if (!view) {
    ADD_FAILURE() << "no browser view";
    return false;
  }
  for (const std::string& obj : objects) {
    QoErr err = 0;
    if (!QoUtGetInstData(obj.c_str(), err)) {
      ADD_FAILURE() << obj << " was not made: " << replies;
      return false;
    }
    // selected as a click on its row selects it (the Application's row is the tree's top)
    if (obj == QO_APP_PATH)
      shell.Tree()->setCurrentItem(shell.Tree()->topLevelItem(0));
    else
      ExecFirst(QO_APP_PATH, QO_LOCAL, "BrowserSelect", reinterpret_cast<QoWord>(obj.c_str()), err);
    Settle();
    if (std::string(QoUiShellGet()->selectedPath) != obj) {
      ADD_FAILURE() << obj << " is not the selected object";
      return false;
    }
    for (const char* bar : {"&Properties", "&Tools"}) {
      std::vector<QAction*> items;
      Items(BarMenu(shell.MainWindow(), bar), items);
      for (QAction* a : items) {
        const QoTUiMenuItem* it = view->MenuItem(a->data().toUInt());
        if (!OpensAWindow(it)) continue;  // commands that run at once are no window
        const std::set<QWidget*> before = Shown();
        a->trigger();
        Settle();
        for (QWidget* w : Shown()) {
          if (before.count(w)) continue;
          visit(obj, it, w);
          w->close();
        }
        Settle();
      }
    }
  }
  return true;
}

}  // namespace censuswalk
