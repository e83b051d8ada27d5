// The windowed start-up and the main frame's rules.
#include "shell/QoUiStartup.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/QoPyx.h"
#include "app/QoPyxStartScen.h"
#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoWnReg.h"
#include "platform/PxTemp.h"
#include "remote/QoApRmtMsg.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiShell.h"
#include "time/QoUtAnim.h"

namespace {

// Load and save both go through this one key, so what QoUiSavePlacement writes is what
// QoUiLoadPlacement reads at the next start.
constexpr const char* kPlacement = "Browser";

}  // namespace

// Words after the second are ignored, so {"-p", "5001", "x"} gives 5001, while {"-p", "4999"}
// gives 0 because it is below the range.
int32_t QoUiStartupPort(const std::vector<std::string>& words) {
  if (words.size() < 2 || words[0] != "-p") return 0;
  const std::string& w = words[1];
  // Six digits at most keep the sum below at 999999 or less, so it cannot overflow an int32_t
  // however long the word is.
  if (w.empty() || w.size() > 6) return 0;
  int32_t port = 0;
  for (char c : w) {
    // One character that is not a digit, a sign or a space included, rejects the whole word
    // instead of using the digits before it.
    if (c < '0' || c > '9') return 0;
    port = port * 10 + (c - '0');
  }
  return port >= QO_APP_PORT_MIN && port <= QO_APP_PORT_MAX ? port : 0;
}

// The edges are positions, not sizes. On a 1920 by 1080 screen, 0, 0, 1920, 1080 is valid since
// the right and bottom may equal the screen size, but 100, 0, 100, 500 is not, having no width.
bool QoUiPlacementValid(int left, int top, int right, int bottom, int sw, int sh) {
  return left >= 0 && right >= 0 && right <= sw && top >= 0 && bottom >= 0 && bottom <= sh &&
         right > left && bottom > top;
}

// The values are read in the order Left, Right, Top, Bottom, which differs from the order of the
// parameters. That is why the check below takes v[0], v[2], v[1], v[3].
bool QoUiLoadPlacement(int sw, int sh, int& left, int& top, int& right, int& bottom) {
  int32_t v[4];
  const char* names[4] = {"Left", "Right", "Top", "Bottom"};
  // One missing value spoils all four. The flag is tested before the rectangle check, so an
  // element that was not read is not used.
  bool have = true;
  for (int i = 0; i < 4; ++i)
    if (QoWnRegGetInt(kPlacement, names[i], &v[i]) != 0) have = false;
  // a placement off the present screens would hide the window: it counts as missing
  if (have && QoUiPlacementValid(v[0], v[2], v[1], v[3], sw, sh)) {
    left = v[0];
    right = v[1];
    top = v[2];
    bottom = v[3];
    return true;
  }
  // The default is the top left corner, a third of the width and half the height: a 1920 by 1080
  // screen gives 0, 0, 640, 540. It is stored at once, so the next start finds a complete
  // placement.
  left = 0;
  top = 0;
  right = sw / 3;
  bottom = sh / 2;
  QoWnRegSetDesc(kPlacement, "Browser Window Location");
  QoWnRegSetInt(kPlacement, "Left", left);
  QoWnRegSetInt(kPlacement, "Right", right);
  QoWnRegSetInt(kPlacement, "Top", top);
  QoWnRegSetInt(kPlacement, "Bottom", bottom);
  return false;
}

bool QoUiSavePlacement(int left, int top, int right, int bottom, int sw, int sh) {
  // A window dragged partly off the screen leaves the stored values untouched, so the last valid
  // placement survives.
  if (!QoUiPlacementValid(left, top, right, bottom, sw, sh)) return false;
  QoWnRegSetDesc(kPlacement, "Browser Window Location");
  QoWnRegSetInt(kPlacement, "Left", left);
  QoWnRegSetInt(kPlacement, "Right", right);
  QoWnRegSetInt(kPlacement, "Top", top);
  QoWnRegSetInt(kPlacement, "Bottom", bottom);
  return true;
}

std::string QoUiAccountName() {
  struct passwd pw {};
  struct passwd* out = nullptr;
  // The strings in pw point into this buffer, so the name has to be copied into the returned
  // string before the buffer goes.
  std::vector<char> buf(4096);
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &out) == 0 && out && out->pw_name)
    return out->pw_name;
  // This is the fallback for a user id without a password entry; with no USER either the name is
  // empty.
  const char* u = std::getenv("USER");
  return u ? u : "";
}

QoTUiStartupResult QoUiRunStartup(CStartupView& view, CSplashWnd& splash,
                                  const std::vector<std::string>& words,
                                  const std::function<QoErr()>& registration) {
  QoTUiStartupResult r;
  // 1-2: the resources are compiled into the program and cannot be missing
  // 3: the message window
  view.CreateMessageWindow();
  // 4: the user's working directory
  const char* db = QoUtRegGetString(QO_REG_CURRENT_USER, QO_APP_REG_KEY, "PYXDB");
  // An empty value counts as not set. Without a display, or when the dialog is cancelled, nothing
  // is stored and the start-up goes on without a directory.
  if (!db || !*db) {
    const std::string account = QoUiAccountName();
    const std::string home = QoUtRegGetString(QO_REG_LOCAL_MACHINE, QO_APP_REG_KEY, "PYXHOME");
    CShellUiView* ui = QoUiShellView();
    std::string chosen;
    if (ui && ui->Interactive()) chosen = ui->RunWorkDirDialog(home, account);
    if (!chosen.empty())
      QoUtRegSetString(QO_REG_CURRENT_USER, QO_APP_REG_KEY, "PYXDB", chosen.c_str());
  }
  // 9: the frame, the document and the browser; the browser's creation shows the splash and
  // runs the master registration
  QoUiShellCreate();
  splash.Show();
  view.ShowSplash();
  QoUiFillMenuRoutines();
  // The answer is only recorded: an error code here does not end the start-up. An empty function
  // counts as success, since calling it would throw.
  r.registration = registration ? registration() : 0;
  QoErr he = 0;
  QoUiRegisterAppHandlers(he);
  // This is the one early return. The result then keeps ok false but already carries the
  // registration code.
  if (!view.CreateMainFrame()) return r;
  CPyxView* browser = view.Browser();
  if (browser) browser->OnCreate();
  // 10: the program path
  if (QoTUiShell* s = QoUiShellGet()) {
    char exe[4096];
    // readlink does not end the text with a zero, so the string is built from the length it
    // answers.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    s->programPath = n > 0 ? std::string(exe, static_cast<size_t>(n)) : "";
  }
  QoErr e = 0;
  // 11: "-p" and its port
  r.port = QoUiStartupPort(words);
  // Port 0 means that no usable "-p" was given. A port that could not be set is reported as 0 too.
  if (r.port) {
    QoPyxSetCommandPort(r.port, e);
    if (e) r.port = 0;
  }
  // 12: the remote command interface
  std::string app;
  {
    char* p = nullptr;
    QoAppGetPath(&p, e);
    app = p ? p : QO_APP_PATH;
    QoMMemFree(p, e);
  }
  ExecFirst(app.c_str(), QO_LOCAL, "RMHInit", 0, e);
  // 14: the placement
  int sw = 0, sh = 0;
  view.ScreenSize(sw, sh);
  int left, top, right, bottom;
  QoUiLoadPlacement(sw, sh, left, top, right, bottom);
  // The placement holds edges while the window call wants a size, so 0, 0, 640, 540 becomes 640
  // wide and 540 high. Moving comes before showing, so the window first appears in its place.
  view.MoveMainWindow(left, top, right - left, bottom - top);
  // 15
  view.SetMainTitle("Pyxarion");
  view.ShowMainWindow();
  // 16-18: recovery or the default scenario
  auto* save = reinterpret_cast<const QoTAutoSavePrefs*>(
      ExecFirst(app.c_str(), QO_LOCAL, "GetAutoSave", 0, e));
  const QoWord win = QoUiShellGet() ? reinterpret_cast<QoWord>(QoUiShellGet()->winInfo) : 0;
  QoWord recovered = 0;
  // The choice is fixed here because the calls below reuse e, and their errors must not decide
  // whether auto-save starts.
  const bool autoSave = save && !e && save->autoSave;
  // a client that connected already waits until the scenario is in
  QoApRmtMsgHoldCommands(true);
  if (save && !e && save->recover) {
    QoWnToolbarDisableAll(browser);
    recovered = ExecFirst(app.c_str(), QO_LOCAL, "AutoRecover", win, e);
  }
  r.recovered = recovered != 0;
  // The default scenario is loaded when recovery was not wanted and also when it was tried and
  // answered 0.
  if (!recovered) {
    // a first run finds the bundled default scenario in the user's folder
    QoTPyxApp* a = QoPyxGetApp();
    std::vector<std::string> lines;
    if (a && a->defaultScenario && *a->defaultScenario)
      QoPyxSeedDefaultScenario(a->defaultScenario, lines);
    for (const std::string& l : lines)
      QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, nullptr, 0, "%s", l.c_str());
    ExecFirst(app.c_str(), QO_LOCAL, "LoadScen", 0, e);
  }
  // This releases the hold taken above. No return may be put between the two, or remote commands
  // would stay held.
  QoApRmtMsgHoldCommands(false);
  // 19-20
  ExecFirst(app.c_str(), QO_LOCAL, "UiLLInit", 0, e);
  if (autoSave) ExecFirst(app.c_str(), QO_LOCAL, "AutoSaveInit", win, e);
  // 22: a fault removes the temporary files and ends the program
  pyx::platform::installFatalSignalHandler();
  // 23-25
  splash.Hide();
  view.HideSplash();
  QoUiRebuildMenus();
  if (browser) browser->EnableMenuBar();
  QoUiStartUpDialog(1);
  r.ok = true;
  return r;
}

bool QoUiMainFrameClose() {
  QoUtAnimStop();
  QoErr e = 0;
  // Only the answer 1 lets the frame close; any other value keeps it open.
  return QoUiConfirmQuit(e) == 1;
}

std::string QoUiClassBarTip(uint32_t id) {
  CPyxView* v = QoUiBrowserView();
  if (!v || id < QO_UI_FIRST_CLASS_ID) return "";
  // The identifier was checked against the first one above, since this unsigned subtraction would
  // otherwise wrap to a huge index. The first identifier plus 2 names the third class.
  const size_t i = id - QO_UI_FIRST_CLASS_ID;
  if (i >= v->ClassNames().size()) return "";
  return "New " + v->ClassNames()[i];
}

int QoUiFrameHeightNeeded(int height, int smallIcon, int caption, int menuBarRow, int menuItems) {
  // With an icon height of 16, a caption of 20, rows of 20 and 5 items the least height is 136: a
  // frame of 100 answers 136 and one of 136 answers 0. A negative item count adds no rows.
  const int least = smallIcon + caption + menuBarRow * std::max(menuItems, 0);
  return height < least ? least : 0;
}
