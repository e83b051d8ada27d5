// Menu item descriptors of the object browser: one tree serves every class, each item
// naming the classes it applies to. The shell turns the tree into real menus.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

struct QoTUiMenuItem;

// Called before the item is shown: may change its label, letters and command data; a
// sub-menu filled at run time answers a new list of the items to show below it.
using QoTUiMenuUpdateFn = QoWord (*)(QoTUiMenuItem* item, QoErr& err);
// Called when the item is chosen.
using QoTUiMenuCommandFn = QoWord (*)(uint32_t commandId, QoWord commandData, QoTUiMenuItem* item);

// Item types.
enum : int32_t {
  QO_MENU_TOP = 0,  // top-level menu made from a template
  QO_MENU_COMMAND = 1,
  QO_MENU_SEPARATOR = 3,
  QO_MENU_POPUP = 4,   // sub-menu; its update routine may fill it at run time
  QO_MENU_CHECK = 5,   // check item whose state the update routine gives
  QO_MENU_EDIT = 6,    // such as Cut
  QO_MENU_POPUP2 = 7,  // a second sub-menu kind
};

// Document commands carried as command data.
enum : uint32_t {
  QO_MENU_CMD_OPEN = 0x2,
  QO_MENU_CMD_INSERT = 0x4,
  QO_MENU_CMD_INSERT_LINK = 0x8,
  QO_MENU_CMD_CLOSE = 0x80,
  QO_MENU_CMD_REMOVE = 0x100,
  QO_MENU_CMD_SAVE = 0x400,
  QO_MENU_CMD_SAVE_AS = 0x800,
  QO_MENU_CMD_SAVE_NO_CHILDREN = 0x2000,
  QO_MENU_CMD_SAVE_AS_NO_CHILDREN = 0x4000,
  QO_MENU_CMD_SET_DEFAULT = 0x10000,
  QO_MENU_CMD_CUT = 0x20000,
  QO_MENU_CMD_COPY = 0x40000,
  QO_MENU_CMD_PASTE = 0x80000,
  QO_MENU_CMD_PRINT_MAP = 0x1000000,
  QO_MENU_CMD_EXIT = 0x10000000,
};

// One entry of an item's class list. "All" stands for every class.
struct QoTUiMenuClass {
  char* name;    // owned
  uint8_t flag;  // selection rule, see QoUiMenuClassFlagAllows
};

struct QoTUiMenuItem {
  char* label;            // owned; the item's key among its siblings
  QoTUiMenuItem* parent;  // none for a menu root
  int32_t type;
  char mnemonic;
  QoTList* classes;   // of QoTUiMenuClass, sorted by name, owning
  QoWord menuObject;  // the shell's: a pop-up's menu (0 when made)
  QoWord commandId;   // the shell's: an item's command identifier
  QoTList* subItems;  // of QoTUiMenuItem, insertion order, owning (types 4 and 7)
  QoTUiMenuUpdateFn update;
  int32_t advanced;  // 1: shown only while AdvancedMenuItems is on
  char ctrlLetter;   // Ctrl+letter shortcut when not 0
  QoTUiMenuCommandFn command;
  QoWord commandData;  // a bit mask, a command text or a page name (not owned)
  int32_t rootSwitch;  // 1 for a menu root (a top-level pop-up: placed at the right)
  int32_t placement;   // inherited from the parent; 4 for kind 2
  uint8_t classFlag;   // stored with each class entry the item receives
};

// Kinds of QoUiMenuItemInit.
enum : int { QO_MENU_KIND_SEPARATOR = 0, QO_MENU_KIND_COMMAND = 1, QO_MENU_KIND_TOP = 2 };

// Clears the record: kind 0 a separator, 1 a command item, 2 a command item with
// placement code 4; any other kind leaves the cleared command item and reports 1.
void QoUiMenuItemInit(QoTUiMenuItem* item, int kind, QoErr& err);
// A root: no label, no parent, root switch 1, class "All", empty sub-items.
QoTUiMenuItem* QoUiMenuCreateRoot(int32_t placement, QoErr& err);
// A top-level menu from a template, appended to the template's parent when it names one.
QoTUiMenuItem* QoUiMenuCreateFromTemplate(const QoTUiMenuItem* tmpl, QoErr& err);
// Adds the template below its parent for each class; a sibling of the same label takes
// the class instead, unless it is for "All". Answers the item that took the last class.
QoTUiMenuItem* QoUiMenuAddItem(const QoTUiMenuItem* tmpl, const char* const* classNames,
                               int32_t count, QoErr& err);
// Appends a copy of every sub-item of the source to the destination's sub-items.
QoWord QoUiMenuCopyItems(QoTUiMenuItem* dst, const QoTUiMenuItem* src, QoErr& err);
// A copy with its own label and class list; an item with sub-items is refused (-1).
QoTUiMenuItem* QoUiMenuItemCopy(const QoTUiMenuItem* item, QoErr& err);
void QoUiMenuItemFree(void* item, QoErr& err);
// Byte-wise order of the records' first texts: class entries, respectively items.
int QoUiMenuItemCompare(const void* a, const void* b);
int QoUiMenuItemCompare2(const void* a, const void* b);
// Frees a class entry.
void QoUiStrRecFree(void* rec, QoErr& err);

// The class entry that makes the item apply to the class: the single entry "All", or the
// class's own entry; none when the item does not apply.
const QoTUiMenuClass* QoUiMenuItemFindClass(const QoTUiMenuItem* item, const char* className);
// Whether a class entry's flag allows a selection of kind k (0 to 5; 3 and 5 are
// several objects including the Application or a scenario).
bool QoUiMenuClassFlagAllows(uint8_t flag, int selectionKind);
// The item applies to the class and its flag allows the selection; the selected object's
// "UiDisable..." answer (see QoUiMenuDisableMessage) is the shell's to ask as well.
bool QoUiMenuItemClassEnabled(const QoTUiMenuItem* item, const char* className, int selectionKind);
// "UiDisable" followed by the labels of the item's ancestors below the root and of the
// item, as in "UiDisableFileOpen".
std::string QoUiMenuDisableMessage(const QoTUiMenuItem* item);

// Every type-4 item added to the tree, in order (not owned; found by label).
QoTList* QoUiMenuPopupList();
// Command identifiers of the shell's menus and the items they stand for.
void QoUiMenuMapSet(uint32_t commandId, QoTUiMenuItem* item);
QoTUiMenuItem* QoUiMenuMapFind(uint32_t commandId);
void QoUiMenuMapRemove(uint32_t commandId);
void QoUiMenuMapClear();

// Forgets the pop-up list and the command map (tests).
void QoUiMenuResetForTest();
