// Browser services whose logic lives with the Application: the recently loaded object
// files, the classes allowed below each class, and Cut, Copy and Paste of whole objects.
#pragma once
#include <string>

#include "app/QoUiMenu.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

// One recently loaded file.
struct QoTUiLastLoaded {
  char* name;
  char* className;
  char* dir;  // without a trailing separator
  char* ext;  // with its dot
};

// ---- recent files
// Handlers of the Application's user-interface table.
QoWord UiLLInit(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord UiGetLastLoaded(const char* path, QoWord data, QoWord arg, QoErr& err);
void QoUiLastLoadedSetMenu(QoTUiMenuItem* item);
void QoUiLastLoadedAdd(const char* objPath, const char* dir, const char* className);
// The recent-file list, newest first (null before UiLLInit).
QoTList* QoUiLastLoadedList();
// Command of a "Last Loaded" menu item; the command data is the entry.
QoWord QoUiLastLoadedCmd(uint32_t commandId, QoWord commandData, QoTUiMenuItem* item);

// ---- files
// dir/name.ext as a new text (QoMMemFree); null when the system could not name it (see
// QoUtPathLimitProblem).
char* QoAppPathJoinAlloc(const char* dir, const char* name, const char* ext);
int32_t QoAppFileExists(const char* dir, const char* name, const char* ext);

// ---- classes allowed below a class
QoWord UiInitClassInfo(const char* path, QoWord data, QoWord arg, QoErr& err);
int32_t QoUiIsChildClassAllowed(const char* path, const char* className);
// 1 when the class information of `ownerClass` lists the class.
int32_t QoUiClassAllows(const char* ownerClass, const char* className);
// The tree item under which an object of the class goes; `parentPath` receives its path.
QoWord QoUiChooseInsertParent(const char* className, const char* selectedPath,
                              std::string& parentPath, QoWord selectedItem, QoWord parentItem);

// ---- clipboard
struct QoTUiSaveTo {
  QoWord objData;
  QoWord item;
  QoWord parentItem;
  const char* const* classAndSuffix;  // {class name, save suffix}; only the suffix is read
};
void QoUiEditCut(const char* path, QoWord item, QoWord parentItem, QoErr& err);
void QoUiEditCopy(const char* path, QoErr& err);
void QoUiEditPaste(const char* path, QoWord item, QoWord parentItem, QoErr& err);
int32_t QoUiSaveObjectTo(const char* folder, const char* name, const QoTUiSaveTo* req, QoErr& err);
// A new name (QoMMemFree) for a pasted object, free in its class slot.
char* QoUiPasteName(const char* target, const char* base, const char* className, QoErr& err);
// The class of what Cut or Copy holds; empty when nothing can be pasted.
std::string QoUiEditClipboardClass();
// Handler of the Application: forgets the copy source when it is unloaded.
QoWord QoUiClipboardRefNotify(const char* path, QoWord data, QoWord arg, QoErr& err);

// Forget the recent files and the class information, and the clipboard (tests).
void QoUiLastLoadedResetForTest();
void QoUiEditResetForTest();
