// The rules of the run-time menus that do not need a window: labels and enabling.
#pragma once
#include <string>

#include "app/QoUiMenu.h"

// The label rule: the first "&" doubled, then "&" before the first occurrence of the
// mnemonic letter (compared exactly).
std::string QoUiMenuMarkAccel(char mnemonic, const std::string& label);
// The entry text of an item: the label rule, then "\tCtrl+" and the Ctrl letter when it has one.
std::string QoUiMenuLabel(const QoTUiMenuItem* item);
// The enable rule of an object-menu item for the selection: the class list, the target's
// "UiDisable..." answer (a failing question counts as enabled), then the class entry's
// selection rule against the selection kind. 1 or 0.
int QoUiMenuItemEnabled(QoTUiMenuItem* item, const char* target, int selectionKind,
                        const char* className);
// Empty for an item worth offering; for one that opens a sheet or tool of nothing this build
// can show for the target (QoUiDeadEndTip), what to use instead.
std::string QoUiMenuItemDeadEnd(const QoTUiMenuItem* item, const char* target);
