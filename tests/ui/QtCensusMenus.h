// What the census tests of the real shell share: one object of every class the browser shows
// (made by command beside the default scenario's) and the menu items that open windows.
#pragma once
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "../app/AppTestSupport.h"
#include "app/QoPyxRunFile.h"
#include "app/QoUiMenu.h"
#include "ui/shell/QoUiWindows.h"

namespace censusmenus {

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

// Makes them by a command file in the folder, as a user's file would; the replies.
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
  return {"/Application/PYX",         sc,
          sc + "/Facility/Canberra",  sc + "/Target/Greenwich",
          sc + "/Satellite/Sat1",     sc + "/Aircraft/Ac1",
          sc + "/Ship/Sh1",           sc + "/GroundVehicle/Gv1",
          sc + "/LaunchVehicle/Lv1",  sc + "/Missile/Mi1",
          sc + "/AreaTarget/At1",     sc + "/Planet/Pl1",
          sc + "/Star/St1",           sc + "/Satellite/Sat1/Sensor/Sn1",
          sc + "/Facility/Canberra/Transmitter/Tx1", sc + "/Facility/Goldstone/Receiver/Rx1",
          sc + "/Facility/Kourou/Radar/Rd1", sc + "/Chain/Ch1",
          sc + "/Constellation/Cn1",  sc + "/CoverageDefinition/Cv1",
          sc + "/CoverageDefinition/Cv1/FigureOfMerit/Fm1", sc + "/MissileSystem/Ms1"};
}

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
    if (a->menu()) Items(a->menu(), out, depth + 1);
    else out.push_back(a);
  }
}

inline bool OpensAWindow(const QoTUiMenuItem* it) {
  return it && (it->command == QoUiOpenSheetCmd || it->command == QoUiOpenToolCmd || it->command == QoUiOpenTool2Cmd ||
                it->command == QoUiOpenModalSheetCmd);
}

}  // namespace censusmenus
