// Registration of what the windows know of the classes: property sheets, page tables,
// browser flags, propagator sub-panels, database query pages, class icons and the object
// menus (the menu bar and the object context menu).
#pragma once
#include "app/QoUiMenu.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

// The part of the shell's browser record that start-up fills.
struct QoTPyxBrowserRec {
  QoTUiMenuItem* menuBar;      // the "Browser" root
  QoTUiMenuItem* contextMenu;  // the object context menu
  QoTList* classIcons;         // QoTUiClassIcon copies
};
QoTPyxBrowserRec& QoPyxBrowser();

// The shell's menu routines. The shell sets them before start-up; a routine it does not
// set stays empty in the items that name it.
struct QoTPyxMenuRoutines {
  QoTUiMenuCommandFn objectCommand, openSheet, openTool, toolMessage, printSetup, orbitWizard, help,
      webSite, quickStart, cascade, toolBar, toggleAdvanced, toggleOneWin;
  QoTUiMenuUpdateFn updateNew, updateOpenInsert, updateCloseRemove, updateLastLoaded,
      updateAdvanced, updateOneWin;
};
QoTPyxMenuRoutines& QoPyxMenuRoutines();

// Everything above, in its order. Registrations that fail are logged.
void QoPyxInitUi();
// The menu bar and the context menu (a step of QoPyxInitUi).
void QoPyxInitMenus();
// The two orbit-determination items.
void QoPyxRegisterKelmMenu(QoTUiMenuItem* properties, QoTUiMenuItem* tools);
// The orbit-determination property sheets (part of the orbit-determination extension).
void QoPyxRegisterKelmSheets();

// Frees the menus, the icon list and the shell's lists (tests, and the end of the run).
void QoPyxInitUiFree();
