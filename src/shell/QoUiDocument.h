// The document commands of the browser: new objects, opening, inserting and linking object
// files, loading one object file, saving (as, as default), removing, renaming, the quit
// question and map printing. Every step is a message to the objects; the classes read and
// write their own files.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "shell/QoUiBrowser.h"

struct QoTPyxApp;

// A file dialog's request.
struct QoTUiFileRequest {
  QoWord objData = 0;
  QoTUiBrowserItem* item = nullptr;
  QoTUiBrowserItem* parentItem = nullptr;
  std::vector<std::pair<std::string, std::string>> suffixes;  // {class, ".suffix"}
  int link = 0;
  QoWord word = 0;
  uint32_t commandFlag = 0;
};

// A new object of the class under the selected path (or beside it, `sibling` set). Answers
// its data, or 0.
QoWord QoUiCreateObject(const char* selectedPath, QoTUiClassInfo* info, int& sibling, QoErr& err);
int QoUiIsNameUsed(const char* name);
// The Open ("Open"), Insert ("Insert") and Insert Link ("Insert Link") dialogs.
void QoUiOpenFileDialog(const char* selectedPath, const char* title, int includeParent,
                        QoTUiBrowserItem* item, QoTUiBrowserItem* parentItem, QoErr& err);
// The suffix table of the dialog for the selected object (and its parent's classes).
std::vector<std::pair<std::string, std::string>> QoUiCollectSuffixes(const char* selectedPath,
                                                                     int includeParent);
// What the dialog does with the chosen files; answers how many objects were loaded.
int QoUiLoadChosenFiles(const std::vector<std::string>& files, const QoTUiFileRequest& req);
// Loads one object file under the parent; `newPath` receives the new object's path.
void QoUiLoadObjectFile(const char* name, const char* className, const char* file, const char* dir,
                        const char* parentPath, QoTUiBrowserItem* parentItem, int select,
                        int dbFlag, int restoreDb, int link, std::string& newPath, QoErr& err);
// 1 when the program may end (and then the shutdown is under way).
int QoUiConfirmQuit(QoErr& err);
void QoUiRemoveObject(const char* path, QoErr& err);
std::string QoUiRenameObject(const char* path, const char* newName, QoErr& err);
void QoUiSaveObject(const char* path, uint32_t commandFlag, QoErr& err);
void QoUiSaveAsDialog(const char* path, uint32_t commandFlag, QoErr& err);
int QoUiSaveAsChosenFile(const std::vector<std::string>& files, const QoTUiFileRequest& req);
void QoUiSaveAsDefaults(const std::vector<QoWord>& objects, QoErr& err);
void QoUiPrintMaps(QoErr& err);
// Rewrites the Name line of dir/newName+ext, which still names oldName, in place.
void QoUiRenameInFile(const char* dir, const char* oldName, const char* newName, const char* ext,
                      QoErr& err);

// The File and Edit commands by command value.
QoWord QoUiFileCommand(uint32_t id, QoWord value, QoTUiMenuItem* item);
// The Help commands by number.
QoWord QoUiHelpCommand(uint32_t id, QoWord value, QoTUiMenuItem* item);

// ---- menu callbacks the start-up registration names
QoWord QoUiOpenInsertLabel(QoTUiMenuItem* item, QoErr& err);
QoWord QoUiCloseRemoveLabel(QoTUiMenuItem* item, QoErr& err);
QoWord QoUiBuildNewMenu(QoTUiMenuItem* item, QoErr& err);
QoWord QoUiBuildLastLoadedMenu(QoTUiMenuItem* item, QoErr& err);
// The File menu's "External Apps" sub-menu, one item per external application of the
// Application's list, and the separator after it; nothing when the list is empty.
void QoUiBuildExternalAppsMenu(QoTPyxApp* app, QoTUiMenuItem* menu);
// Runs an external application's command line (the item's command value).
QoWord QoUiRunExternalApp(uint32_t id, QoWord commandLine, QoTUiMenuItem* item);
// Rebuilds every computed sub-menu.
void QoUiRebuildMenus();
// Puts the shell's routines into the start-up's menu routine table.
void QoUiFillMenuRoutines();

// ---- help
// The help keyword of the object's page (first, second name), then tab, then "UiHelp";
// opens it. err -1 when none answers.
void QoUiDisplayHelp(const char* path, const char* first, const char* second, QoErr& err);
// Opens the topic of a keyword: "_help" the index, "<FILE>topic" FILE/topic.html, else the
// keyword's page; all under PyxData/Help of the home folder. The pages are shown in the help
// window while the windowed shell runs (QoUiSetHelpWindow), else, and for web addresses,
// with xdg-open.
void QoUiShowHelp(const char* keyword, QoErr& err);
// The windowed shell shows help pages in a window of its own (on) or leaves them to the
// desktop's opener (off, the default; the window is closed).
void QoUiSetHelpWindow(bool on);
// The help window: how many pages it was asked to show since the program started, and the one
// it shows (empty when it is closed).
struct QoTUiHelpShown {
  int count = 0;
  std::string page;
};
QoTUiHelpShown QoUiHelpWindowShown();
// The online manual: the home's Documentation/listmanuals.pdf, else the one typeset by the
// build beside the program; the home's when neither is there.
std::string QoUiManualFile();
// Opens the online manuals PDF, or says which file is missing or that no viewer starts.
void QoUiOnlineManuals(QoErr& err);
