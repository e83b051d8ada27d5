/*
 * Runs a window opened for an object by exchanging messages with that object. InitWnd must succeed
 * first: it gets the menu, trades it and the request's lists for a page record, and builds the
 * shown menus. Command then takes a menu id either to the window's own actions or to the object's
 * "UiMenu" handler, passing the record along, and Close gives the record back. Before messaging,
 * the window checks that the object still has the data word read at construction. Screen work goes
 * through one host shared by all windows, which may be null.
 */
#include "pages/QoUiWnd.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "reports/QoRptStyle.h"

namespace {

CQoWndHost* g_host = nullptr;

// Copies into QoMMem storage, so the result must be released with QoMMemFree. The extra byte
// carries the terminating zero; a failed allocation gives null.
char* Dup(const std::string& s) {
  QoErr e = 0;
  auto* d = static_cast<char*>(QoMMemAlloc(s.size() + 1, 1, e));
  if (d) std::copy(s.c_str(), s.c_str() + s.size() + 1, d);
  return d;
}

}  // namespace

void QoUiWinRequestFree(QoTUiWinRequest* request) {
  if (!request) return;
  QoErr e = 0;
  // Only the object list goes with the request; the expansion list belongs to someone else and is
  // left alone.
  if (request->objects) QoUtListDelete(request->objects, e);
  delete request;
}

std::string QoUiMenuLabel(const std::string& label, char letter) {
  if (!letter) return label;
  std::string out = label;
  // The search is case-sensitive and takes the first match: "Print" with 'P' becomes
  // "&Print\tCtrl-P". A letter that does not occur in the label adds no "&", but the shortcut text
  // still follows.
  const size_t at = out.find(letter);
  if (at != std::string::npos) out.insert(at, "&");
  return out + "\tCtrl-" + letter;
}

QoTUiDisplaySettings* QoUiDisplaySettingsOf(const char* path, const QoTRptStyle* style) {
  if (!style) return nullptr;
  // The style fields are pointers, null when unset. One colour without the other counts as none,
  // and a missing size becomes 0 in the result.
  const bool colours = style->TextForegroundColor && style->TextBackgroundColor;
  if (!style->TextPointSize && !colours) return nullptr;
  auto* s = new QoTUiDisplaySettings;
  s->pointSize = style->TextPointSize ? *style->TextPointSize : 0;
  if (colours && path) {
    QoErr e = 0;
    auto* names =
        reinterpret_cast<const char* const*>(ExecFirst(path, QO_UPLOCAL, "ColorNames", 0, e));
    // Counts the null-terminated name list; a failed call or null answer leaves n at 0, so the
    // range check below rejects both indexes. With 8 names, indexes 0 to 7 pass.
    int32_t n = 0;
    while (names && !e && names[n]) ++n;
    const int32_t fg = *style->TextForegroundColor, bg = *style->TextBackgroundColor;
    // the names are kept only when both exist
    if (fg >= 0 && fg < n && bg >= 0 && bg < n) {
      s->textColor = names[fg];
      s->backColor = names[bg];
    }
  }
  return s;
}

void QoUiSetWndHost(CQoWndHost* host) { g_host = host; }
CQoWndHost* QoUiWndHost() { return g_host; }

void QoUiWndInfo(const std::vector<std::string>& lines) {
  if (g_host) {
    g_host->Info(lines);
    return;
  }
  // Without a host the lines are joined by single blanks into one log message: "could" and "not"
  // give "could not".
  std::string t;
  for (const std::string& l : lines) t += (t.empty() ? "" : " ") + l;
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__, "%s", t.c_str());
}

bool QoUiWndAskYesNo(const std::vector<std::string>& lines) {
  if (g_host) return g_host->AskYesNo(lines);
  std::string t;
  for (const std::string& l : lines) t += (t.empty() ? "" : " ") + l;
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__, "%s (nobody to answer: No)", t.c_str());
  return false;
}

// ---- the window
CQoWnd::CQoWnd(const char* path, QoTUiWinRequest* request, QoTUiWndSwitches switches)
    : path_(path ? path : ""), request_(request), switches_(switches) {
  // The request is only borrowed: it must stay alive until InitWnd has read its menu and lists. A
  // null path leaves objData_ at 0, which makes InitWnd fail.
  QoErr e = 0;
  objData_ = path ? QoUtGetInstData(path, e) : 0;
  if (request) {
    type_ = request->type;
    title_ = request->title;  // a copy: the request may be reused
  }
}

CQoWnd::~CQoWnd() {
  // Virtual calls made from here reach CQoWnd's own versions, so a derived class that needs its
  // FreeOrphan to run must call Close before its own part is destroyed.
  Close();
  if (menuOwned_) delete menu_;
}

void* CQoWnd::Record() const {
  auto* rec = reinterpret_cast<QoTUiPageRec*>(pageRec_);
  return rec ? rec->valueBlock : nullptr;
}

bool CQoWnd::ObjectAlive() const {
  if (path_.empty()) return false;
  QoErr e = 0;
  const QoWord d = QoUtGetInstData(path_.c_str(), e);
  // Comparing the data word as well as the path means that a different object now at the same path
  // counts as gone.
  return !e && d && d == objData_;
}

bool CQoWnd::InitWnd() {
  if (!request_ || type_.empty() || !ObjectAlive()) return false;
  QoErr e = 0;
  if (request_->inlineMenu) {
    menu_ = reinterpret_cast<QoTUiWinMenu*>(request_->inlineMenu);
    menuOwned_ = false;
  } else {
    // the menu bar of the type, else its one menu
    menu_ = reinterpret_cast<QoTUiWinMenu*>(
        ExecFirst(path_.c_str(), QO_LOCAL, ("UiInitMenuBar" + type_).c_str(), 0, e));
    // Only a missing handler leads to the second message. After any other error the answer is
    // dropped and the window goes on without an object menu.
    if (e == QO_ERR_NO_HANDLER) {
      e = 0;
      menu_ = reinterpret_cast<QoTUiWinMenu*>(
          ExecFirst(path_.c_str(), QO_LOCAL, ("UiInitMenu" + type_).c_str(), 0, e));
    }
    if (e) menu_ = nullptr;
  }
  if (menu_ && menu_->title.empty()) menu_->title = "File";
  // {0, menu description, 0, object list, 0, expansion list}
  QoWord block[6] = {0, reinterpret_cast<QoWord>(menu_),
                     0, reinterpret_cast<QoWord>(request_->objects),
                     0, reinterpret_cast<QoWord>(request_->expansion)};
  QoErr ie = 0;
  const std::string init = "UiInit" + type_;
  pageRec_ = ExecFirst(path_.c_str(), QO_LOCAL, init.c_str(), reinterpret_cast<QoWord>(block), ie);
  if (ie || !pageRec_) {
    // With the record word cleared, a later Close sends no UiFree. A menu the object answered is
    // still owned here and is deleted by the destructor.
    pageRec_ = 0;
    return false;
  }
  menuOwned_ = false;  // the record has it now
  // Stored as a CQoWnd pointer, the type QoUiUpdateWin casts this word back to.
  if (auto* head = static_cast<QoTUiWndHead*>(Record())) head->window = this;
  // The menus are built before the view is made, so MakeView can already read them through
  // Menus().
  BuildShownMenus();
  if (g_host) view_.reset(g_host->MakeView(this));
  return true;
}

void CQoWnd::BuildShownMenus() {
  shown_.clear();
  int32_t next = QO_UI_FIRST_MENU_ID;
  QoTUiShownMenu file;
  bool hasClose = false;
  std::vector<QoTUiShownMenu> others;  // menus of their own, after the first
  if (menu_) {
    file.title = menu_->title;
    for (size_t i = 0; i < menu_->items.size(); ++i) {
      QoTUiWinMenuItem& it = menu_->items[i];
      // The new id is written into the object's menu itself, where ItemOf later looks it up. Ids
      // from 32768 up, such as the print command's, stay as they are.
      if (it.id < 32768) it.id = next++;
      hasClose = hasClose || it.name == "Close";
      QoTUiShownItem shown{QoUiMenuLabel(it.label, it.letter), it.id, static_cast<int32_t>(i), ""};
      if (it.menu.empty() || it.menu == file.title) {
        file.items.push_back(std::move(shown));
        continue;
      }
      auto m = std::find_if(others.begin(), others.end(),
                            [&](const QoTUiShownMenu& o) { return o.title == it.menu; });
      // Inserting may move the vector's elements, so the iterator is taken again from insert.
      // Menus thus appear in the order their first item does.
      if (m == others.end()) m = others.insert(others.end(), QoTUiShownMenu{it.menu, {}});
      m->items.push_back(std::move(shown));
    }
  } else {
    file.title = "File";
  }
  if (!hasClose) file.items.push_back({"&Close", next++, -1, "Close"});
  shown_.push_back(std::move(file));
  for (QoTUiShownMenu& m : others) shown_.push_back(std::move(m));
  if (switches_.editMenu)
    shown_.push_back({"&Edit",
                      {{"&Copy\tCtrl-C", next, -1, "Copy"},
                       {"Select &All\tCtrl-A", next + 1, -1, "SelectAll"},
                       {"&Find\tCtrl-F", next + 2, -1, "Find"}}});
  // The three ids are skipped even without an Edit menu, so Help has the same id either way: with
  // two renumbered items, Close is 3502, Edit has 3503 to 3505 and Help is 3506.
  next += 3;
  shown_.push_back({"&Help", {{"Help...", next++, -1, "Help"}}});
}

const QoTUiWinMenuItem* CQoWnd::ItemOf(int32_t id, int32_t* index) const {
  if (!menu_) return nullptr;
  for (size_t i = 0; i < menu_->items.size(); ++i)
    if (menu_->items[i].id == id) {
      if (index) *index = static_cast<int32_t>(i);
      return &menu_->items[i];
    }
  return nullptr;
}

bool CQoWnd::Command(int32_t id) {
  if (closed_) return false;
  // the window's own items
  for (const QoTUiShownMenu& m : shown_)
    for (const QoTUiShownItem& s : m.items) {
      // Items from the object's menu have an index of 0 or more and are dispatched further down,
      // even one named "Close".
      if (s.id != id || s.item >= 0) continue;
      if (s.command == "Close") {
        Close();
        if (g_host) g_host->Closed(this);
        return true;
      }
      if (s.command == "Help") {
        // With the object gone there is nobody to ask for the help keyword; the id matches no
        // object item either, so the command answers false.
        if (!ObjectAlive()) break;
        QoErr e = 0;
        auto* k = reinterpret_cast<const char*>(
            ExecFirst(path_.c_str(), QO_UPLOCAL, ("UiHelp" + type_).c_str(), 0, e));
        if (g_host && k && !e) g_host->Help(k);
        return true;
      }
      return true;  // Copy, Select All and Find belong to the view
    }
  int32_t index = -1;
  const QoTUiWinMenuItem* it = ItemOf(id, &index);
  if (!it) return false;
  if (!ObjectAlive()) {
    QoUiWndInfo({"The object associated with this window has been",
                 "removed. No more operations can be performed."});
    return false;
  }
  // Printing has its own path because the handler's answer is a file name that must be used and
  // freed.
  if (id == QO_UI_CMD_PRINT) return Print();
  QoTUiWinMenuArg arg{0, 0, Record()};
  QoErr e = 0;
  const std::string msg = "UiMenu" + type_ + it->name;
  ExecFirst(path_.c_str(), QO_UPLOCAL, msg.c_str(), reinterpret_cast<QoWord>(&arg), e);
  // The handler is optional: if it is missing, the action described in the item still runs. Any
  // other error suppresses that action.
  if (e == 0 || e == QO_ERR_NO_PATH || e == QO_ERR_NO_HANDLER) {
    if (it->kind == QO_UI_ACT_SUBDIALOG && it->sub && g_host) {
      g_host->OpenSubDialog(path_, *it->sub, Record());
    } else if (it->kind == QO_UI_ACT_FILE && it->file) {
      if (g_host && g_host->ChooseFile(*it->file) && it->file->callback)
        it->file->callback(Record());
    } else if (it->kind == QO_UI_ACT_WINDOW && !it->window.empty()) {
      QoErr we = 0;
      ExecFirst(path_.c_str(), QO_UPLOCAL, "UiRegDlg", 0, we);
    }
  }
  // This compares the label, not the name, and refreshes even when the handler failed.
  if (it->label == "Refresh") Refresh();
  return true;
}

void CQoWnd::Refresh() {
  if (view_) view_->Refresh();
}

bool CQoWnd::Print() {
  int32_t index = -1;
  const QoTUiWinMenuItem* it = ItemOf(QO_UI_CMD_PRINT, &index);
  if (!it || !ObjectAlive()) return false;
  int32_t lines = 0;
  QoTUiWinMenuArg arg{0, 0, Record()};
  QoErr e = 0;
  auto* file = reinterpret_cast<char*>(ExecFirst(path_.c_str(), QO_UPLOCAL,
                                                 ("UiMenu" + type_ + it->name).c_str(),
                                                 reinterpret_cast<QoWord>(&arg), e));
  if (!file || e) {
    QoUiWndInfo({"The report could", "not be printed!"});
    return false;
  }
  const std::string name = file;
  QoErr fe = 0;
  // The file name arrives in QoMMem storage that the window must free, hence the copy taken first.
  QoMMemFree(file, fe);
  // what is printed is what the window then shows
  if (QoTUiTextPart* part = TextPart()) {
    std::ifstream in(name, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    // The iterators read the buffer directly and leave the stream's state alone, so this is false
    // only when the file did not open. An empty file therefore clears the text, while an unopened
    // one keeps the old text.
    if (in || !content.empty()) {
      QoMMemFree(part->text, fe);
      part->text = Dup(content);
      part->refresh = 1;  // a new text, though it may lie where the old one was
    }
  }
  bool ok = false;
  if (g_host) ok = g_host->Print(path_, name, lines);
  // the next print is laid out for the page of the printer just used
  if (lines > 0 && LinesPerPage()) *LinesPerPage() = lines + 1;
  Refresh();
  return ok;
}

void CQoWnd::Close() {
  if (closed_) return;
  // Set before any message goes out, so a Close arriving while UiFree runs returns at once and the
  // record is freed only once.
  closed_ = true;
  if (pageRec_ && !path_.empty()) {
    // Cleared before the record is freed, so an update request made through it meanwhile finds
    // null and does nothing.
    if (auto* head = static_cast<QoTUiWndHead*>(Record())) head->window = nullptr;
    QoErr e = 0;
    // the record frees what it holds, the menu among it; an object already gone has freed nothing
    if (ObjectAlive())
      ExecFirst(path_.c_str(), QO_LOCAL, ("UiFree" + type_).c_str(), pageRec_, e);
    else
      FreeOrphan(pageRec_);
  }
  pageRec_ = 0;
}

void QoUiUpdateWin(void* window) { QoUiRefreshWnd(static_cast<CQoWnd*>(window)); }

void QoUiRefreshWnd(CQoWnd* window) {
  if (window) window->Refresh();
}
