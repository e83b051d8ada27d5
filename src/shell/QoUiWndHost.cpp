/*
 * Connects windows opened by request to the shell. The installed host object passes what a window
 * asks for (its view, a file choice, a sub-dialog, messages, printing, help) to the window
 * factory, the shell view or object messages. QoUiOpenCustomWindow has the object build the window
 * and puts it in a shared list. That list decides which windows QoUiDestroyRequestedWindow may
 * delete, whether the call comes from the host's Closed or from closing them all.
 */
#include "shell/QoUiWndHost.h"

#include <algorithm>
#include <vector>

#include "addons/od/engine/QoODError.h"
#include "app/QoPyx.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtPrinterInfo.h"
#include "shell/QoUiShell.h"
#include "shell/QoUiWindows.h"

namespace {

// Holds the windows built through QoUiOpenCustomWindow, oldest first; an entry is removed just
// before its window is deleted.
std::vector<CQoWnd*> g_windows;

class ShellWndHost : public CQoWndHost {
 public:
  CQoWndView* MakeView(CQoWnd* window) override {
    CUiWindowFactory* f = QoUiWindowFactory();
    return f ? f->MakeWndView(window) : nullptr;
  }
  bool ChooseFile(QoTUiFileDialog& d) override {
    CShellUiView* ui = QoUiShellView();
    if (!ui || !QoUiCanAskUser()) return false;
    QoTUiFileDialogReq req;
    req.startDir = d.directory;
    // The filter ".*" becomes an empty suffix; the others pass unchanged, all under the same
    // description.
    for (const std::string& f : d.filters)
      req.suffixes.emplace_back(d.description, f == ".*" ? "" : f);
    req.title = d.save ? "Save As" : "Open";
    req.proposedName = d.file;
    std::vector<std::string> chosen;
    if (!ui->RunFileDialog(req, chosen) || chosen.empty()) return false;
    const std::string& p = chosen.front();
    const size_t cut = p.find_last_of('/');
    // "/d/x.txt" gives "/d" and "x.txt", "/x.txt" keeps "/" as its directory, and a bare "x.txt"
    // gets ".".
    d.directory = cut == std::string::npos ? "." : p.substr(0, cut == 0 ? 1 : cut);
    d.file = cut == std::string::npos ? p : p.substr(cut + 1);
    return !d.file.empty();
  }
  void OpenSubDialog(const std::string& path, QoTUiSubDialog& d, void* record) override {
    CUiWindowFactory* f = QoUiWindowFactory();
    if (f && QoUiCanAskUser()) f->OpenPageDialog(path, d.page, d.argument, d.title);
    // The close callback runs even when no dialog could be shown, so the caller's record is still
    // finished.
    if (d.close) d.close(record);
  }
  void Info(const std::vector<std::string>& lines) override {
    QoWnMsgInfo(QoUiMakeMsg(lines, 1, 0));
  }
  bool AskYesNo(const std::vector<std::string>& lines) override {
    return QoWnMsgBox(0, QoUiMakeMsg(lines, 2, 4)) == QO_UI_YES;
  }
  bool Print(const std::string& path, const std::string& file, int32_t& linesPerPage) override {
    QoErr e = 0;
    auto* s =
        reinterpret_cast<QoTPrintSettings*>(ExecFirst(path.c_str(), QO_UPLOCAL, "PrintInfo", 0, e));
    // The page length is updated before the file name is checked, so an empty name still fetches
    // it although the answer is false.
    if (s && !e && s->report) linesPerPage = s->report->linesPerPage;
    if (file.empty()) return false;
    QoErr pe = 0;
    ExecFirst(path.c_str(), QO_UPLOCAL, "PrintFile", reinterpret_cast<QoWord>(file.c_str()), pe);
    return pe == 0;
  }
  void Help(const std::string& keyword) override {
    QoErr e = 0;
    ExecFirst(QO_APP_PATH, QO_LOCAL, "DisplayHelp", reinterpret_cast<QoWord>(keyword.c_str()), e);
  }
  void Closed(CQoWnd* window) override { QoUiDestroyRequestedWindow(window); }
};

ShellWndHost g_host;

// What the orbit-determination runs and pages tell the person who started them is an
// information box, not a line of the message window.
void OdInfo(const std::vector<std::string>& lines) { QoWnMsgInfo(QoUiMakeMsg(lines, 1, 0)); }

}  // namespace

void QoUiInstallWndHost(bool on) {
  QoUiSetWndHost(on ? &g_host : nullptr);
  QoODSetMessageBox(on ? OdInfo : nullptr);
}

CQoWnd* QoUiOpenCustomWindow(const char* path, QoTUiWinRequest* request, bool* declined) {
  if (declined) *declined = false;
  if (!path || !request || request->type.empty()) return nullptr;
  QoErr e = 0;
  const std::string msg = "UiLayout" + request->type;
  auto* w = reinterpret_cast<CQoWnd*>(
      ExecFirst(path, QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(request), e));
  // A declined window is reported through the flag alone; no error is posted.
  if (e == QO_UI_WND_DECLINED && !w) {
    if (declined) *declined = true;
    return nullptr;
  }
  if (e || !w) {
    const std::string why = e == QO_ERR_NO_HANDLER
                                ? "the window " + request->type + " is not in this build"
                                : "the window " + request->type + " could not be made";
    // A handler can answer no window and no error, so a code is substituted for the post.
    QoUtErrorPost(e ? e : QO_ERR_NULL_ARG, "QoUiWndHost", __LINE__, path, why.c_str());
    return nullptr;
  }
  g_windows.push_back(w);
  return w;
}

void QoUiDestroyRequestedWindow(CQoWnd* window) {
  // The pointer is only compared until it is found, so a window already removed is ignored without
  // being dereferenced.
  auto it = std::find(g_windows.begin(), g_windows.end(), window);
  if (it == g_windows.end()) return;
  g_windows.erase(it);
  QoErr e = 0;
  const std::string path = window->Path();
  // its registration, Window-menu entry and request go with it
  QoWord request = 0;
  // The request is read while the open-window record still exists, before unregistering, and freed
  // only after the window is deleted.
  for (const auto& p : QoUiOpenWindows())
    if (p->link && p->link->window == reinterpret_cast<QoWord>(window)) request = p->request;
  ExecFirst(QO_APP_PATH, QO_LOCAL, "UiUnRegWin", reinterpret_cast<QoWord>(window), e);
  delete window;
  QoUiWinRequestFree(reinterpret_cast<QoTUiWinRequest*>(request));
}

bool QoUiIsRequestedWindow(QoWord window) {
  return window && std::find(g_windows.begin(), g_windows.end(),
                             reinterpret_cast<CQoWnd*>(window)) != g_windows.end();
}

// Each pass erases the last entry, so the loop ends and the newest window goes first.
void QoUiCloseRequestedWindows() {
  while (!g_windows.empty()) QoUiDestroyRequestedWindow(g_windows.back());
}
