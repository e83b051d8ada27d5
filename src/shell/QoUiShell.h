// The shell's record and the Application's user-interface functions: what the core reaches
// by sending messages to the Application (open windows, add and remove browser entries,
// message boxes, busy marks). The windows themselves sit behind the small view interfaces
// below, so that everything here runs and is tested without a display; the Qt shell puts
// real widgets behind them.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/QoPyxQtModule.h"
#include "core/QoTypes.h"

class CPyxView;

// ---- records
// The window-information record: program instance, browser window, 0, browser view.
struct QoTUiWinInfo {
  QoWord instance;
  QoWord browserWindow;
  QoWord zero;
  QoWord view;
};

// One registered window. The three names are owned.
struct QoTUiWinRec {
  char* name;
  char* name2;
  QoWord objData;
  QoWord window;
  char* name3;
  int32_t count;  // 1 for a property sheet, 0 for a dialog
  int32_t kind;   // 1001 for a property sheet, 0 for a dialog
  QoWord last;
};
void QoUiWinRecFree(QoTUiWinRec* rec);

// A message for a box: up to six lines.
struct QoTUiMsg {
  int32_t kind;  // 120: nothing to show
  int32_t lineCount;
  char lines[6][400];
  int32_t icon;  // 1 information, 2 warning, 3 question, 4 stop
  int32_t
      buttons;  // 0 OK, 1 OK Cancel, 4 Yes No, 7 Yes YesToAll No Cancel, 8 Yes No NoToAll Cancel
};
// A message record with the given lines (cut to 399 characters, at most six).
QoTUiMsg QoUiMakeMsg(const std::vector<std::string>& lines, int32_t icon, int32_t buttons);

// Button codes the boxes answer.
enum : int {
  QO_UI_OK = 1,
  QO_UI_CANCEL = 2,
  QO_UI_YES = 5,
  QO_UI_NO = 6,
  QO_UI_BOX_CANCEL = 7,
  QO_UI_YES_TO_ALL = 9,
  QO_UI_NO_TO_ALL = 10,
};

// A file dialog's request as the shell hands it to its window.
struct QoTUiFileDialogReq {
  std::string startDir;
  std::vector<std::pair<std::string, std::string>> suffixes;  // {class name, ".suffix"}
  bool several = false;
  std::string title;         // "Save As" makes a save dialog
  std::string proposedName;  // the save dialog's proposal
};

// ---- what the logic asks of the windows
class CShellUiView {
 public:
  virtual ~CShellUiView() = default;
  // A modal box; answers one of the codes above. Never called without a display.
  virtual int ShowBox(const QoTUiMsg& msg, const char* title) = 0;
  // The object file dialog; false on Cancel.
  virtual bool RunFileDialog(const QoTUiFileDialogReq& req, std::vector<std::string>& chosen) = 0;
  // The working-directory dialog: answers the directory chosen, empty when none.
  virtual std::string RunWorkDirDialog(const std::string& home, const std::string& account) = 0;
  // The wait cursor.
  virtual void SetWaitCursor(bool on) = 0;
  // Whether there is a screen a person can answer on.
  virtual bool Interactive() const = 0;
};

// The view the shell's functions use; null before the shell is made (boxes then only log).
CShellUiView* QoUiShellView();
void QoUiSetShellView(CShellUiView* view);

// ---- message boxes
// Every box first goes to the log; without a display, or while a remote command runs, it is
// not shown and answers its safe default: OK for information, Cancel for a question with
// Cancel, else No.
int QoWnMsgBox(QoWord owner, const QoTUiMsg& msg);
// OK and Cancel: 1 for OK, 2 for Cancel.
int QoWnMsgConfirm(const QoTUiMsg& msg);
void QoWnMsgInfo(const QoTUiMsg& msg);
// The two-text box: type 0 acknowledgement (OK), 1 confirmation (OK, Cancel); 1 for OK.
int QoUiMsgFormat2(QoWord owner, int type, const char* first, const char* second, QoErr& err);
// Whether a window may wait for the user now: there is a display and no remote command runs.
bool QoUiCanAskUser();
// The safe answer of a box that cannot be shown.
int QoUiBoxSafeAnswer(int32_t buttons);

// ---- the shell record
struct QoTUiShell {
  char selectedPath[1024];                // the full path of the browser's current object
  std::vector<QoTUiWinRec*> winRegistry;  // sorted by window
  QoTUiWinInfo* winInfo = nullptr;
  QoWord appContext = 0;
  std::string programPath;
  int32_t browserUpdateDisabled = 0;
  CPyxView* view = nullptr;
};
// The process-wide shell record, or null.
QoTUiShell* QoUiShellGet();
// Makes the record (zeroed); answers it.
QoTUiShell* QoUiShellCreate();
// Frees the record and its registry.
void QoUiShellFree();

// ---- the Application's user-interface handlers
// Adds the shell's handlers to the Application class (after the master start-up).
void QoUiRegisterAppHandlers(QoErr& err);
// Names of the rows of the Application's user-interface table, in order (80), and whether
// each has a handler in this build.
const std::vector<std::pair<const char*, bool>>& QoUiAppTableRows();

// "UiLoadSubObjs" of chains and constellations: loads the members not loaded yet from the
// folder `arg` (a text, or 0) or the database folder.
QoWord QoUiLoadSubObjs(const char* path, QoWord data, QoWord arg, QoErr& err);

// 1 while "UiRenameInstance" runs (removals of that moment are not made).
int QoUiRenamingMark();

// ---- helpers used by other parts
// Blinks the object's graphics (PYX_GFX_BLINK times, at most 10, read once).
QoWord QoUiBlinkGfx(const char* path, QoErr& err);
// The blink count as read from the environment (tests reset it).
int QoUiBlinkCount();
void QoUiBlinkResetForTest();
// The start-up dialog decision: mode 1 at start-up, 0 after a scenario was closed. Answers
// whether the dialog was asked for (it opens once the tool dialogs exist).
bool QoUiStartUpDialog(int mode);
// Directory joined with name, made when the directory exists and the join does not.
std::string QoUiMakeSubDir(const std::string& dir, const std::string& name, QoErr& err);

// ---- colours
// The browser's background and text colours (0xRRGGBB) for those components (0..255): the
// text is white or black, whichever contrasts more with the background.
void QoUiBrowserColors(const float rgb[3], uint32_t& background, uint32_t& text);
// QoUiColorFiles and QoUiInitAppColors: app/QoPyxQtModule.h, which a run without windows
// calls without the shell.

// Forgets the shell's process-wide state (tests).
void QoUiShellResetForTest();
