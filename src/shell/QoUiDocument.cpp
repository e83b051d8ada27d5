// The document commands of the browser.
#include "shell/QoUiDocument.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxInitUi.h"
#include "app/QoPyxServices.h"
#include "app/QoUiLastLoaded.h"
#include "app/QoUiRegistry.h"
#include "core/QoDbFile.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxMapWin.h"
#include "platform/PxConfig.h"
#include "shell/QoUiShell.h"
#include "shell/QoUiWindows.h"
#include "time/QoUtAnim.h"

namespace {

std::string Str(const char* s) { return s ? s : ""; }

// Turns an object's data word into its path. The library's string is copied and freed here; an
// error gives an empty path, which callers test before using it.
std::string PathOf(QoWord data) {
  QoErr e = 0;
  char* p = QoUtGetInstPath(data, e);
  std::string s = p && !e ? p : "";
  QoMMemFree(p, e);
  return s;
}

std::string ClassOf(const std::string& path) {
  QoErr e = 0;
  return Str(QoUtGetClassName(path.c_str(), e));
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Drops two path parts, the name and the class. The top object has no parent: for "/Application/A"
// the second search stops at position 0, and the answer is empty. Callers take that to mean there
// is no level above.
std::string ParentOf(const std::string& path) {
  // /a/b/Class/name -> /a/b
  size_t s = path.rfind('/');
  if (s == std::string::npos || s == 0) return "";
  s = path.rfind('/', s - 1);
  return s == std::string::npos ? "" : path.substr(0, s);
}

// Falls back to QO_APP_PATH when no path is returned.
std::string AppPath() {
  char* p = nullptr;
  QoErr e = 0;
  QoAppGetPath(&p, e);
  std::string s = p ? p : QO_APP_PATH;
  QoMMemFree(p, e);
  return s;
}

QoWord WinInfo() {
  QoTUiShell* s = QoUiShellGet();
  return s ? reinterpret_cast<QoWord>(s->winInfo) : 0;
}

// Asks an object for text and copies the answer, which is not freed here. Error and null both
// become an empty string. The RootPath message does not go through here, because its answer has to
// be freed by the asker.
std::string TextAnswer(const std::string& path, int dir, const char* msg) {
  QoErr e = 0;
  auto* t = reinterpret_cast<const char*>(ExecFirst(path.c_str(), dir, msg, 0, e));
  return e || !t ? "" : t;
}

// Looks for a handler first, so a class that does not know the message counts as a no. The answer
// must be exactly 1 and come without an error.
bool Answers1(const std::string& path, int dir, const char* msg, QoWord arg = 0) {
  QoErr e = 0;
  if (QoUtHasHandler(path.c_str(), dir, msg, e) != 1) return false;
  return ExecFirst(path.c_str(), dir, msg, arg, e) == 1 && !e;
}

bool Has(const std::string& path, int dir, const char* msg) {
  QoErr e = 0;
  return QoUtHasHandler(path.c_str(), dir, msg, e) == 1;
}

// Ack shows a message to acknowledge; Confirm differs in the type argument and asks a question,
// where the callers take 1 as consent and any other answer as refusal.
int Ack(const std::string& a, const std::string& b) {
  QoErr e = 0;
  return QoUiMsgFormat2(0, 0, a.c_str(), b.c_str(), e);
}
int Confirm(const std::string& a, const std::string& b) {
  QoErr e = 0;
  return QoUiMsgFormat2(0, 1, a.c_str(), b.c_str(), e);
}

// The scenario of a new or loaded object draws every object at the animation time, so that
// the map shows the vehicles and the time at once.
void ShowAtClock(const std::string& path) {
  QoErr e = 0;
  auto* root = reinterpret_cast<char*>(ExecFirst(path.c_str(), QO_UP, "RootPath", 0, e));
  const std::string sc = root && !e ? root : path;
  if (root) QoMMemFree(root, e);
  // Reset so that a failed RootPath question does not prevent the drawing below.
  e = 0;
  if (const QoWord data = QoUtGetInstData(sc.c_str(), e); data && !e) {
    QoUtAnimSetRootObject(data);
    QoUtAnimShowCurrent();
  }
}

// Shows the wait cursor for the lifetime of a local object, so that the normal cursor comes back
// on every way out of the function, early returns included.
struct Busy {
  Busy() {
    if (CShellUiView* v = QoUiShellView()) v->SetWaitCursor(true);
  }
  ~Busy() {
    if (CShellUiView* v = QoUiShellView()) v->SetWaitCursor(false);
  }
};

// The browser's class record is preferred when its childFlag is set. Otherwise the object is asked
// directly, and the returned names are copied before they are freed.
std::vector<std::string> ChildClassesOf(const std::string& path) {
  std::vector<std::string> out;
  CPyxView* v = QoUiBrowserView();
  if (v)
    if (QoTUiClassInfo* info = v->ClassInfo(ClassOf(path)); info && info->childFlag)
      return info->children;
  QoErr e = 0;
  int32_t n = 0;
  char** names = QoUtGetChildClassNames(path.c_str(), &n, e);
  for (int32_t i = 0; i < n; ++i) out.push_back(names[i]);
  QoUtFreeNames(names, n);
  return out;
}

// slot is a class path such as "/Application/A/Scenario", without an object name. The answer is an
// array of strings ended by null, of which the first entry is taken; no answer gives an empty
// suffix.
std::string FirstSuffix(const std::string& slot) {
  QoErr e = 0;
  auto* s = reinterpret_cast<const char* const*>(
      ExecFirst(slot.c_str(), QO_LOCAL, "FILELOADSUFFIXES", 0, e));
  return !e && s && s[0] ? s[0] : "";
}

// The browser's link markers after a link was made or undone.
void RefreshMarkers() {
  if (CPyxView* v = QoUiBrowserView()) v->RefreshLinkMarkers(v->Root());
}

// Does nothing unless the object or something above it answers that it is a link. If the user
// declines, the link stays and the caller simply goes on.
void UnlinkAsk(const std::string& path, const char* first) {
  if (!Answers1(path, QO_UPLOCAL, "IsLink", reinterpret_cast<QoWord>(path.c_str()))) return;
  if (Confirm(first, "Unlink object(s) now?") == 1) {
    QoErr e = 0;
    Exec(path.c_str(), QO_UPLOCAL, "UnLink", reinterpret_cast<QoWord>(path.c_str()), nullptr, e);
    RefreshMarkers();
  }
}

bool Writable(const std::string& p) { return ::access(p.c_str(), W_OK) == 0; }
bool Exists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

}  // namespace

// ---- creating
int QoUiIsNameUsed(const char* name) {
  CPyxView* v = QoUiBrowserView();
  return name && v && v->IsNameUsed(name) ? 1 : 0;
}

// Creates an object of the given class below the selection, or beside it when only the parent
// accepts that class; sibling then becomes 1 so that the caller can tell where it went. Returns
// the new object's data, or 0 with err set if creation failed. Errors in the later setup messages
// do not reach err.
QoWord QoUiCreateObject(const char* selectedPath, QoTUiClassInfo* info, int& sibling, QoErr& err) {
  err = 0;
  sibling = 0;
  if (!selectedPath || !info) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  std::string parent = selectedPath;
  const std::vector<std::string> mine = ChildClassesOf(parent);
  const std::string up = ParentOf(parent);
  if (!up.empty()) {
    const std::vector<std::string> theirs = ChildClassesOf(up);
    const bool inMine = std::find(mine.begin(), mine.end(), info->name) != mine.end();
    const bool inTheirs = std::find(theirs.begin(), theirs.end(), info->name) != theirs.end();
    // The selected object has priority: a class that both levels accept is created below the
    // selection.
    if (inTheirs && !inMine) {
      parent = up;
      sibling = 1;
    }
  }
  while (!parent.empty() && parent.back() == '/') parent.pop_back();
  const std::string slot = parent + "/" + info->name;
  std::string name;
  // The counter lives in the class record and goes on across calls. If it stands at 1 for class
  // Ship and Ship1 is taken, the loop tries Ship2 and leaves the counter at 3. A used name, found
  // by the browser or by the creation, tries the next number; any other error ends the call.
  for (;;) {
    name = info->name + std::to_string(info->nameCounter++);
    if (QoUiIsNameUsed(name.c_str())) continue;
    QoErr e = 0;
    QoUtCreateInst(slot.c_str(), name.c_str(), e);
    if (e == QO_ERR_NAME_TAKEN) continue;
    if (e) {
      err = e;
      return 0;
    }
    break;
  }
  const std::string path = slot + "/" + name;
  QoErr e = 0;
  ExecFirst(path.c_str(), QO_LOCAL, "InitGfx", WinInfo(), e);
  // Defaults are requested only if the class itself handles LOAD.
  if (Has(path, QO_LOCAL, "LOAD"))
    ExecFirst(path.c_str(), QO_UPLOCAL, "LOADDEFAULT", reinterpret_cast<QoWord>(path.c_str()), e);
  // The link question comes after the creation, so refusing it does not undo the new object.
  UnlinkAsk(path,
            "At least one of the ancestors of the object added is a\nlink and must be unlinked for "
            "additions to be saved.");
  ExecFirst(path.c_str(), QO_UPLOCAL, "ChildChanged", 0, e);
  ExecFirst(path.c_str(), QO_UPLOCAL, "DrawGfx", WinInfo(), e);
  ExecFirst(path.c_str(), QO_UPLOCAL, "UpdateGfx", WinInfo(), e);
  ShowAtClock(path);
  return QoUtGetInstData(path.c_str(), e);
}

// ---- opening files
std::vector<std::pair<std::string, std::string>> QoUiCollectSuffixes(const char* selectedPath,
                                                                     int includeParent) {
  std::vector<std::pair<std::string, std::string>> table;
  auto add = [&](const std::string& owner, bool skipScenario) {
    for (const std::string& cls : ChildClassesOf(owner)) {
      if (skipScenario && cls == "Scenario") continue;
      const int32_t f = QoUiGetBrowserFlags(cls.c_str());
      if (f != 0 && f != 3 && f != 4) continue;
      if (std::any_of(table.begin(), table.end(), [&](auto& r) { return r.first == cls; }))
        continue;
      const std::string suffix = FirstSuffix(owner + "/" + cls);
      if (!suffix.empty()) table.emplace_back(cls, suffix);
    }
  };
  const std::string sel = Str(selectedPath);
  const std::string up = ParentOf(sel);
  if (includeParent && !up.empty()) add(up, true);
  add(sel, false);
  return table;
}

// Shows the dialog and passes the chosen files to QoUiLoadChosenFiles. includeParent does two
// things: it adds the parent's classes and it allows several files to be chosen. Without a display
// a warning is posted and err stays 0.
void QoUiOpenFileDialog(const char* selectedPath, const char* title, int includeParent,
                        QoTUiBrowserItem* item, QoTUiBrowserItem* parentItem, QoErr& err) {
  err = 0;
  QoTUiFileRequest req;
  QoErr e = 0;
  req.objData = QoUtGetInstData(Str(selectedPath).c_str(), e);
  req.item = item;
  req.parentItem = parentItem;
  req.suffixes = QoUiCollectSuffixes(selectedPath, includeParent);
  // The title decides whether links are made, so its wording is part of the behaviour: any text
  // other than "Insert Link" loads without linking.
  req.link = Str(title) == "Insert Link" ? 1 : 0;
  CShellUiView* ui = QoUiShellView();
  if (!ui || !ui->Interactive()) {
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                "The %s dialog cannot be shown: there is no display", Str(title).c_str());
    return;
  }
  QoTUiFileDialogReq d;
  d.startDir = TextAnswer(Str(selectedPath), QO_UPLOCAL, "Database");
  d.suffixes = req.suffixes;
  d.several = includeParent != 0;
  d.title = Str(title);
  std::vector<std::string> chosen;
  if (ui->RunFileDialog(d, chosen) && !chosen.empty()) QoUiLoadChosenFiles(chosen, req);
}

// Loads the files one after another and returns how many succeeded. A file's class comes from its
// suffix, its place from the child classes of the selection and its parent, and its name from the
// file. A file that fails to load does not stop the others; the redraw and the menu rebuild wait
// until the end.
int QoUiLoadChosenFiles(const std::vector<std::string>& files, const QoTUiFileRequest& req) {
  CPyxView* v = QoUiBrowserView();
  // The new object is selected in the tree only when a single file was chosen.
  const int select = files.size() == 1 ? 1 : 0;
  Busy busy;
  int loaded = 0;
  std::string lastNew;
  const std::string selPath = PathOf(req.objData);
  // Counts the files after the current one. With three files and an unknown suffix on the first,
  // left is 2 and the user is asked about the remaining 2 files; on the last file there is nothing
  // to ask, so a plain message is shown.
  int left = static_cast<int>(files.size());
  for (const std::string& file : files) {
    --left;
    const size_t slash = file.rfind('/');
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash);
    const size_t dot = base.rfind('.');
    std::string cls;
    if (dot != std::string::npos) {
      const std::string ext = base.substr(dot);
      for (auto& [c, s] : req.suffixes)
        if (s == ext) {
          cls = c;
          break;
        }
    }
    if (cls.empty()) {
      const std::string first = "'" + base + "' may not be loaded.";
      if (left == 0) {
        Ack(first, "Press OK to continue.");
      } else if (Confirm(first, "Continue loading remaining " + std::to_string(left) + " files?") !=
                 1) {
        break;
      }
      continue;
    }
    // where it goes: below the selected object or below its parent
    const std::string up = ParentOf(selPath);
    const std::vector<std::string> selKids = ChildClassesOf(selPath);
    const std::vector<std::string> upKids =
        up.empty() ? std::vector<std::string>{} : ChildClassesOf(up);
    auto in = [&](const std::vector<std::string>& v) {
      return std::find(v.begin(), v.end(), cls) != v.end();
    };
    std::string parentPath = selPath;
    QoTUiBrowserItem* parentItem = req.item;
    // If the selection accepts no more classes than its parent, it has priority and the parent is
    // used just when the selection cannot take the class. If it accepts more, the parent has
    // priority. So a class accepted by both goes below the selection with 3 against 5 child
    // classes, and beside it with 5 against 3.
    if (up.empty() || selKids.size() <= upKids.size()) {
      if (!in(selKids) && !up.empty()) {
        parentPath = up;
        parentItem = req.parentItem;
      }
    } else if (in(upKids)) {
      parentPath = up;
      // The tree item has to change together with the path, or the new entry would appear under
      // the wrong object.
      parentItem = req.parentItem;
    }
    QoErr ne = 0;
    const char* named = QoDbFileGetName(file.c_str(), ne);
    // Without a name in the file its base name without the suffix is used, "Ship1.sh" giving
    // "Ship1". A dot is certain to exist here, because the class was found from the suffix.
    std::string name = named && *named ? named : base.substr(0, dot);
    std::string newPath;
    QoErr le = 0;
    QoUiLoadObjectFile(name.c_str(), cls.c_str(), file.c_str(), dir.c_str(), parentPath.c_str(),
                       parentItem, select, cls == "Scenario", 0, req.link, newPath, le);
    if (le || newPath.empty()) continue;
    ++loaded;
    lastNew = newPath;
    QoUiLastLoadedAdd(newPath.c_str(), dir.c_str(), cls.c_str());
    UnlinkAsk(newPath,
              "At least one of the ancestors of the object added are\nlinks and must be unlinked "
              "for additions to be saved.");
    if (req.link) {
      const std::string db = TextAnswer(newPath, QO_UPLOCAL, "Database");
      QoErr re = 0;
      // the link's folder, absolute and relative to the database folder (climbing at most
      // two levels; the full path when it cannot be made so)
      // the base is taken as a file's path: end the folder with its separator
      const std::string base = db.empty() || db.back() == '/' ? db : db + "/";
      char* rel = QoUtFilePathRelative(base.c_str(), dir.c_str(), 2, re);
      const std::string relDir = rel && !re ? rel : dir;
      QoMMemFree(rel, re);
      // The request holds pointers into newPath, dir and relDir, so these strings must stay
      // unchanged until MakeLink has returned.
      const QoTDbLinkRequest link{newPath.c_str(), dir.c_str(), relDir.c_str()};
      QoErr me = 0;
      ExecFirst(newPath.c_str(), QO_UPLOCAL, "MakeLink", reinterpret_cast<QoWord>(&link), me);
      RefreshMarkers();
    }
  }
  // The messages for the whole batch are sent once, through the last object loaded. The RootPath
  // answer belongs to this function and is freed after use.
  if (loaded) {
    QoErr e = 0;
    ExecFirst(lastNew.c_str(), QO_UPLOCAL, "LoadMsgp4List", 0, e);
    auto* root = reinterpret_cast<char*>(ExecFirst(lastNew.c_str(), QO_UPLOCAL, "RootPath", 0, e));
    if (root && !e) Exec(root, QO_DOWN, "PostMultiObjUpdate", 0, nullptr, e);
    QoMMemFree(root, e);
    Exec(lastNew.c_str(), QO_UPLOCAL, "UpdateGfx", 0, nullptr, e);
  }
  // New objects and the longer list of recent files change what the computed sub-menus offer, so
  // they are rebuilt even when nothing was loaded.
  QoUiRebuildMenus();
  if (v) v->Repaint();
  return loaded;
}

// Checks the file and the name, creates the object, loads it, then draws it and adds it to the
// tree. newPath is filled only at the end, so an empty newPath tells the caller that no object was
// loaded. With dbFlag the database folder becomes dir for the load; it goes back to the old one at
// the end if restoreDb is set.
void QoUiLoadObjectFile(const char* name, const char* className, const char* file, const char* dir,
                        const char* parentPath, QoTUiBrowserItem* parentItem, int select,
                        int dbFlag, int restoreDb, int link, std::string& newPath, QoErr& err) {
  err = 0;
  newPath.clear();
  if (!name || !className || !file || !dir || !parentPath) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  // Tested before anything is created, so an unreadable file leaves no empty object to clean up.
  if (::access(file, R_OK) != 0) {
    err = static_cast<QoErr>(-1);
    Ack("Permission denied!", std::string("Unable to read \"") + file + "\"");
    return;
  }
  // the name comes from the file: one that is no object name would become part of the
  // object's path and of the file names found from it
  if (!QoUiIsValidName(name)) {
    err = static_cast<QoErr>(-1);
    std::string shown = name;
    // Control characters are replaced by question marks before the name is shown, so that a line
    // break or tab from the file cannot upset the message text.
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f) c = '?';
    Ack("Instance name '" + shown + "' is invalid!",
        std::string("It is the Name of \"") + file + "\"");
    return;
  }
  const std::string slot = std::string(parentPath) + "/" + className;
  QoUtCreateInst(slot.c_str(), name, err);
  if (err) {
    // Just a duplicate name gets its own message here. Other creation errors go back to the caller
    // in err.
    if (err == QO_ERR_NAME_TAKEN) Ack(std::string(name) + " is already loaded!", "");
    return;
  }
  std::string path = slot + "/" + name;
  QoErr e = 0;
  std::string oldDb;
  if (dbFlag) {
    // The old folder must be read before SetDBase replaces it; it is needed again for the restore.
    oldDb = TextAnswer(path, QO_UPLOCAL, "Database");
    ExecFirst(path.c_str(), QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(dir), e);
  }
  Exec(path.c_str(), QO_LOCAL, "InitGfx", WinInfo(), nullptr, e);
  QoTLoadRequest req{path.c_str(), dir, 0, 0};
  QoErr le = 0;
  Exec(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), nullptr, le);
  // With load error 58 the object may name another object through LoadPP. The first object is
  // unloaded and the load repeated on the one named; without a name error 58 is returned.
  if (le == 58) {
    QoErr pe = 0;
    auto* other = reinterpret_cast<const char*>(ExecFirst(path.c_str(), QO_LOCAL, "LoadPP", 0, pe));
    // Copied before the unload, because the answer may point into the object that is about to go.
    const std::string replacement = other && !pe ? other : "";
    QoUtUnloadInst(path.c_str(), e);
    if (replacement.empty()) {
      err = le;
      return;
    }
    path = replacement;
    // A new request is needed, because the first one holds a pointer to the old path text.
    QoTLoadRequest req2{path.c_str(), dir, 0, 0};
    Exec(path.c_str(), QO_LOCAL, "InitGfx", WinInfo(), nullptr, e);
    le = 0;
    Exec(path.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req2), nullptr, le);
  }
  if (le) {
    // a file the class cannot read leaves nothing behind
    err = le;
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, le, __FILE__, __LINE__, "Cannot load %s from %s (error %u)",
                path.c_str(), file, static_cast<unsigned>(le));
    QoUtUnloadInst(path.c_str(), e);
    if (dbFlag)
      ExecFirst(slot.c_str(), QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(oldDb.c_str()), e);
    return;
  }
  ExecFirst(path.c_str(), QO_LOCAL, "UiLoadSubObjs", reinterpret_cast<QoWord>(dir), e);
  // LoadPP, and DrawGfx after it, go down the tree first and then to the object itself. Both
  // follow the sub-object load, so that the loaded children take part.
  Exec(path.c_str(), QO_DOWN, "LoadPP", 0, nullptr, e);
  Exec(path.c_str(), QO_LOCAL, "LoadPP", 0, nullptr, e);
  Exec(path.c_str(), QO_DOWN, "DrawGfx", 0, nullptr, e);
  Exec(path.c_str(), QO_LOCAL, "DrawGfx", 0, nullptr, e);
  CPyxView* v = QoUiBrowserView();
  // A link loaded without a parent item gets no tree entry here. In the other cases a missing
  // parent item is looked up from the parent's data.
  if (v && !(parentItem == nullptr && link == 1)) {
    QoTUiBrowserItem* under =
        parentItem ? parentItem : v->FindItemByData(QoUtGetInstData(parentPath, e));
    QoUiAddTreeObject(under, QoUtGetInstData(path.c_str(), e), select != 0);
  }
  ShowAtClock(path);
  if (restoreDb && dbFlag)
    ExecFirst(path.c_str(), QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(oldDb.c_str()), e);
  newPath = path;
}

// ---- removing, renaming
void QoUiRemoveObject(const char* path, QoErr& err) {
  err = 0;
  if (!path || QoUiRenamingMark()) return;
  const std::string p = path;
  QoErr e = 0;
  Exec(p.c_str(), QO_UPLOCAL, "UnLinkChildren", reinterpret_cast<QoWord>(path), nullptr, e);
  const std::string parent = ParentOf(p);
  if (!parent.empty() &&
      Answers1(parent, QO_UPLOCAL, "IsLink", reinterpret_cast<QoWord>(parent.c_str()))) {
    if (Confirm("At least one of the ancestors of the object removed are\nlinks and must be "
                "unlinked for removals to be saved.",
                "Unlink object(s) now?") == 1) {
      Exec(parent.c_str(), QO_UPLOCAL, "UnLink", reinterpret_cast<QoWord>(parent.c_str()), nullptr,
           e);
      RefreshMarkers();
    }
  }
  ExecFirst(p.c_str(), QO_UPLOCAL, "ChildChanged", 0, e);
  Exec(p.c_str(), QO_BOTTOMUP, "RemoveGfx", WinInfo(), nullptr, e);
  QoUtUnloadInst(p.c_str(), err);
}

// Returns the new path, or an empty string if the rename failed. The old path is invalid
// afterwards, so callers have to go on with the returned one.
std::string QoUiRenameObject(const char* path, const char* newName, QoErr& err) {
  err = 0;
  if (!path || !newName) {
    err = QO_ERR_NULL_ARG;
    return "";
  }
  const std::string old = path;
  // Automatic saving is cleared under the old name and set up again under the new one below. The
  // handler is looked up now, while the old path still exists.
  const bool autoSave = Has(old, QO_LOCAL, "AutoSave");
  QoErr e = 0;
  if (autoSave) ExecFirst(old.c_str(), QO_UPLOCAL, "AutoSaveClean", 0, e);
  QoUtRenameInst(old.c_str(), newName, err);
  // The rename can fail after AutoSaveClean has been sent. The messages below go out only when it
  // succeeded.
  if (err) return "";
  // Keeps everything up to the last slash: "/A/Scenario/S1" renamed to S2 gives "/A/Scenario/S2".
  std::string now = old.substr(0, old.rfind('/') + 1) + newName;
  Exec(now.c_str(), QO_LOCAL, "RENAME", WinInfo(), nullptr, e);
  // The receiver gets both paths, the old one first.
  const char* paths[] = {old.c_str(), now.c_str()};
  ExecFirst(now.c_str(), QO_UPLOCAL, "MUSERenameSvc", reinterpret_cast<QoWord>(paths), e);
  QoUtRefNotify(now.c_str(), QO_REF_RENAME, e);
  ExecFirst(now.c_str(), QO_LOCAL, "DrawGfx", 0, e);
  ExecFirst(now.c_str(), QO_UPLOCAL, "UpdateGfx", 0, e);
  if (autoSave) {
    ExecFirst(now.c_str(), QO_UPLOCAL, "AutoSaveInit", 0, e);
    ExecFirst(now.c_str(), QO_LOCAL, "AutoSave", 0, e);
  }
  return now;
}

// Changes the name inside a file that already carries the new name on disk: the path is built from
// newName, and oldName is just the value to look for. The whole text is built in memory and then
// written in one step.
void QoUiRenameInFile(const char* dir, const char* oldName, const char* newName, const char* ext,
                      QoErr& err) {
  err = 0;
  if (!dir || !oldName || !newName || !ext) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  const std::string file = std::string(dir) + "/" + newName + ext;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err = static_cast<QoErr>(-1);
    QoErr pe = 0;
    QoUtErrorPost(err, __FILE__, __LINE__, 0, pe);
    QoUtErrorPost(err, file.c_str(), 0, 0, pe);
    return;
  }
  // the object's own Name line (keyword Name, value the old name) gets the new name; every
  // other line, however long, is copied as it stands
  std::string out, line;
  bool done = false;
  while (std::getline(in, line)) {
    // The carriage return is taken off for the comparison and put back afterwards, so DOS and Unix
    // line ends both survive. A last line without a line end gains one.
    const bool cr = !line.empty() && line.back() == '\r';
    std::string body = cr ? line.substr(0, line.size() - 1) : line;
    if (!done) {
      std::istringstream words(body);
      std::string key, value, more;
      words >> key >> value;
      // The line must consist of exactly two words. "Name Ship1" matches the old name Ship1, while
      // "Name Ship1 x" does not, because a third word can be read. The first match ends the
      // search, so later lines with the same text stay as they are.
      if ((key == "Name" || key == "NAME") && value == oldName && !(words >> more)) {
        body = "Name\t\t" + std::string(newName);
        done = true;
      }
    }
    out += body;
    out += cr ? "\r\n" : "\n";
  }
  in.close();
  if (int rc = pyx::platform::saveFileAtomically(file, out)) {
    err = static_cast<QoErr>(-1);
    QoErr pe = 0;
    QoUtErrorPost(err, __FILE__, __LINE__, 0, pe);
    QoUtErrorPost(err, file.c_str(), 0, 0, pe);
    (void)rc;
  }
}

// ---- saving
void QoUiSaveObject(const char* path, uint32_t commandFlag, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  Busy busy;
  const std::string db = TextAnswer(path, QO_UPLOCAL, "Database");
  // The request keeps pointers to path and db, so both must outlive the SAVE message.
  QoTDbSaveRequest req{path, db.c_str(), 0, commandFlag, 0, 0};
  if (commandFlag & QO_MENU_CMD_SAVE_NO_CHILDREN) req.noChildren = 1;
  ExecFirst(path, QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
  if (!err) {
    QoUiLastLoadedAdd(path, db.c_str(), ClassOf(path).c_str());
  } else {
    char line[1200];
    std::snprintf(line, sizeof line, "Could not save %s to %s", NameOf(path).c_str(), db.c_str());
    Ack(line, "Check file permissions and try again.");
  }
}

// Prepares the request and shows the dialog; the saving itself is done by QoUiSaveAsChosenFile.
// Cancelling changes nothing. Without a display a warning is posted and err stays 0.
void QoUiSaveAsDialog(const char* path, uint32_t commandFlag, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  CPyxView* v = QoUiBrowserView();
  const std::string cls = ClassOf(path);
  QoTUiFileRequest req;
  QoErr e = 0;
  req.objData = QoUtGetInstData(path, e);
  req.commandFlag = commandFlag;
  QoTUiClassInfo* info = v ? v->ClassInfo(cls) : nullptr;
  // The suffix is asked for once and kept in the class record, so later calls for the same class
  // find the table filled. The question goes to the class slot, the path without the object name.
  if (info && info->suffixTable.empty()) {
    const std::string s = FirstSuffix(std::string(path).substr(0, std::string(path).rfind('/')));
    if (!s.empty()) info->suffixTable.emplace_back(cls, s);
  }
  if (info) req.suffixes = info->suffixTable;
  CShellUiView* ui = QoUiShellView();
  if (!ui || !ui->Interactive()) {
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                "The Save As dialog cannot be shown: there is no display");
    return;
  }
  QoTUiFileDialogReq d;
  d.startDir = TextAnswer(path, QO_UPLOCAL, "Database");
  d.suffixes = req.suffixes;
  d.title = "Save As";
  d.proposedName = NameOf(path);
  std::vector<std::string> chosen;
  if (ui->RunFileDialog(d, chosen) && !chosen.empty()) QoUiSaveAsChosenFile(chosen, req);
}

// Returns 1 if the object was saved. The order matters: the name and the folder are tested first,
// then an existing file is checked and confirmed, and only then is the object renamed and saved. A
// refusal before the rename thus leaves the object's name unchanged.
int QoUiSaveAsChosenFile(const std::vector<std::string>& files, const QoTUiFileRequest& req) {
  if (files.empty()) return 0;
  std::string path = PathOf(req.objData);
  if (path.empty()) return 0;
  const std::string& file = files.front();
  const size_t slash = file.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash);
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  // The typed suffix is dropped and the class's own first suffix is used for the target, so
  // "Ship1.txt" is tested as "Ship1" plus that suffix. Just the last dot counts: "a.b.sc" leaves
  // "a.b".
  if (size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  if (!QoUiIsValidName(name.c_str())) {
    QoWnMsgInfo(QoUiMakeMsg({"Instance name '" + name + "' is invalid!",
                             "Press 'OK' to continue, then specify a different file name."},
                            1, 0));
    return 0;
  }
  const std::string cls = ClassOf(path);
  // Read before SetDBase below changes it; giveDbBack needs it if the save does not go through.
  const std::string oldDb = TextAnswer(path, QO_UPLOCAL, "Database");
  QoErr e = 0;
  if (!Writable(dir)) {
    Ack("Permission denied!", "Press 'Acknowledge' to continue.");
    return 0;
  }
  // A scenario takes its database folder along to the new place. Other classes leave the folder
  // alone, which is why giveDbBack does nothing for them.
  if (cls == "Scenario")
    ExecFirst(path.c_str(), QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(dir.c_str()), e);
  const std::string suffix = req.suffixes.empty() ? "" : req.suffixes.front().second;
  const std::string target = dir + "/" + name + suffix;
  auto giveDbBack = [&] {
    if (cls == "Scenario")
      ExecFirst(path.c_str(), QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(oldDb.c_str()), e);
  };
  if (Exists(target)) {
    if (!Writable(target)) {
      // refused before anything is renamed: the object keeps its name and its file
      Ack("Permission denied!", "Press 'Acknowledge' to continue.");
      giveDbBack();
      return 0;
    }
    if (Confirm("File already exists!", "Replace existing file?") != 1) {
      giveDbBack();
      return 0;
    }
  }
  // The object takes the name of the file, so it is renamed before the save. With an unchanged
  // name this step is skipped, and no rename messages are sent.
  if (name != NameOf(path)) {
    QoErr re = 0;
    std::string now = QoUiRenameObject(path.c_str(), name.c_str(), re);
    if (re || now.empty()) {
      Ack("Unable to rename or save object!", "Press 'Acknowledge' to continue.");
      giveDbBack();
      return 0;
    }
    // The save below must use the new path, since the old one no longer names the object.
    path = now;
    // The object's data is the same after the rename, so the tree item can still be found by it
    // and given the new name.
    if (CPyxView* v = QoUiBrowserView())
      if (QoTUiBrowserItem* it = v->FindItemByData(req.objData)) v->OnRenamedElsewhere(it, name);
  }
  QoTDbSaveRequest save{path.c_str(), dir.c_str(), 0, req.commandFlag, 0, 0};
  if (req.commandFlag & QO_MENU_CMD_SAVE_AS_NO_CHILDREN) save.noChildren = 1;
  QoErr se = 0;
  ExecFirst(path.c_str(), QO_UPLOCAL, "SAVE", reinterpret_cast<QoWord>(&save), se);
  const bool saved = se == 0;
  // SaveAsPP gets the same request and is sent only after a successful save.
  if (saved) ExecFirst(path.c_str(), QO_UPLOCAL, "SaveAsPP", reinterpret_cast<QoWord>(&save), e);
  if (saved) {
    QoUiLastLoadedAdd(path.c_str(), dir.c_str(), cls.c_str());
  } else {
    char line[1200];
    std::snprintf(line, sizeof line, "Could not save %s to %s", name.c_str(), dir.c_str());
    Ack(line, "Check file permissions and try again.");
    giveDbBack();
  }
  return saved ? 1 : 0;
}

// Saves each object as "_Default" in the user's Defaults folder. The object bears that name during
// its save: "/A/Ship/Ship1" becomes "/A/Ship/_Default" and then Ship1 again. The first failure
// ends the loop; defaults written before it stay.
void QoUiSaveAsDefaults(const std::vector<QoWord>& objects, QoErr& err) {
  err = 0;
  QoTPyxApp* a = QoPyxGetApp();
  if (!a || !a->userDir) {
    err = QO_ERR_APP_NO_RECORD;
    return;
  }
  Busy busy;
  QoErr de = 0;
  const std::string dir = QoUiMakeSubDir(a->userDir, "Defaults", de);
  if (de || dir.empty()) {
    err = de ? de : static_cast<QoErr>(-1);
    Ack(std::string("Could not make the folder ") + a->userDir + "/Defaults",
        "Check file permissions and try again.");
    return;
  }
  for (QoWord d : objects) {
    const std::string path = PathOf(d);
    if (path.empty()) continue;
    const std::string name = NameOf(path);
    QoErr re = 0;
    // The plain library rename is used instead of QoUiRenameObject, so this passing name causes no
    // redraw, no rename messages and no change to automatic saving.
    QoUtRenameInst(path.c_str(), "_Default", re);
    if (re) {
      err = re;
      Ack("Could not save " + name + " to " + dir, "Check file permissions and try again.");
      return;
    }
    const std::string tmp = path.substr(0, path.rfind('/') + 1) + "_Default";
    QoTDbSaveRequest save{tmp.c_str(), dir.c_str(), 1, 1, 1, 0};
    QoErr se = 0;
    ExecFirst(tmp.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), se);
    // the object gets its own name back whether the save went or not
    QoErr be = 0;
    QoUtRenameInst(tmp.c_str(), name.c_str(), be);
    if (se || be) {
      // If both the save and the rename back failed, the save error is reported.
      err = se ? se : be;
      Ack("Could not save " + name + " to " + dir, "Check file permissions and try again.");
      return;
    }
  }
}

// Returns 1 if the program may end and sends AppShutdown in that case. With nothing unsaved, ok
// keeps its starting value and no question is asked.
int QoUiConfirmQuit(QoErr& err) {
  err = 0;
  QoTUiShell* shell = QoUiShellGet();
  const std::string app = AppPath();
  QoErr e = 0;
  if (shell && !shell->winInfo)
    shell->winInfo =
        reinterpret_cast<QoTUiWinInfo*>(ExecFirst(app.c_str(), QO_LOCAL, "WinInfo", 0, e));
  // The list collects answers without owning them, so deleting it leaves the entries alone.
  QoTList* answers = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  QoErr d = 0, l = 0;
  Exec(app.c_str(), QO_DOWN, "QUITPENDING", 0, answers, d);
  Exec(app.c_str(), QO_LOCAL, "QUITPENDING", 0, answers, l);
  int ok = 1;
  // If the application answers QUITPENDING without an error, its collected answers and its own
  // NeedSave decide. Otherwise the loaded scenarios are counted and asked through the path pattern
  // ending in "*".
  if (!l) {
    if (answers && answers->count > 0 && Answers1(app, QO_LOCAL, "NeedSave"))
      ok = Confirm("QUIT!", "There are unsaved object(s)!\nAre you sure?");
  } else {
    const std::string any = app + "/Scenario/*";
    QoErr ce = 0;
    if (QoUtGetNumInst((app + "/Scenario").c_str(), ce) > 0 && !ce &&
        Answers1(any, QO_LOCAL, "NeedSave"))
      ok = Confirm("QUIT! Are You Sure?", "All unsaved data will be lost!");
  }
  QoUtListDelete(answers, e);
  if (ok == 1) ExecFirst(app.c_str(), QO_LOCAL, "AppShutdown", 0, e);
  return ok == 1 ? 1 : 0;
}

// Does nothing when the selection reports no maps or the question fails. err can be set only by
// opening the tool window.
void QoUiPrintMaps(QoErr& err) {
  err = 0;
  QoTUiShell* shell = QoUiShellGet();
  if (!shell) return;
  QoErr e = 0;
  auto* sys = reinterpret_cast<const QoTGxMapSystem*>(
      ExecFirst(shell->selectedPath, QO_UPLOCAL, "MapInfo", 0, e));
  if (e || !sys || sys->count <= 0 || !sys->maps) return;
  // one map is printed at once; of several the user picks them in the PrintMaps tool
  if (sys->count == 1)
    ExecFirst(shell->selectedPath, QO_UPLOCAL, "PrintMap", reinterpret_cast<QoWord>(sys->maps[0]),
              e);
  else
    QoUiOpenWindow(shell->selectedPath, QO_WIN_TOOL, "PrintMaps", 0, 0, err);
}

// ---- File and Edit commands
QoWord QoUiFileCommand(uint32_t, QoWord value, QoTUiMenuItem*) {
  CPyxView* v = QoUiBrowserView();
  QoTUiShell* shell = QoUiShellGet();
  if (!v || !shell) return 0;
  QoErr e = 0;
  QoTUiBrowserItem* sel = v->Caret();
  // A copy is needed, because removing the selection can change shell->selectedPath while this
  // path is still in use below.
  const std::string path = shell->selectedPath;
  switch (static_cast<uint32_t>(value)) {
    case QO_MENU_CMD_OPEN:
      QoUiOpenFileDialog(path.c_str(), "Open", 0, sel, sel ? sel->parent : nullptr, e);
      if (sel) v->Expand(sel);
      v->Repaint();
      break;
    case QO_MENU_CMD_INSERT:
      QoUiOpenFileDialog(path.c_str(), "Insert", 1, sel, sel ? sel->parent : nullptr, e);
      // Sent from the root down once the dialog has closed, whether or not anything was inserted.
      ExecFirst("/", QO_DOWN, "ChildChanged", 0, e);
      break;
    case QO_MENU_CMD_INSERT_LINK:
      QoUiOpenFileDialog(path.c_str(), "Insert Link", 1, sel, sel ? sel->parent : nullptr, e);
      break;
    case QO_MENU_CMD_CLOSE: {
      if (Answers1(path, QO_UPLOCAL, "NeedSave")) {
        const std::string first = "Warning! Closing Scenario " + NameOf(path) + ";";
        // Any answer but 1 leaves the scenario open.
        if (Confirm(first, "All unsaved data will be lost!") != 1) break;
      }
      v->RemoveSelected();
      ExecFirst(path.c_str(), QO_UPLOCAL, "AutoSaveClean", 0, e);
      QoUiStartUpDialog(0);
      break;
    }
    case QO_MENU_CMD_REMOVE: {
      auto* subs =
          reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_UPLOCAL, "UiSubObjs", 0, e));
      QoErr pe = 0;
      if (subs)
        ExecFirst(path.c_str(), QO_UPLOCAL, "UiBrowsRemInstListPrompt",
                  reinterpret_cast<QoWord>(subs), pe);
      // The list is released before the cancel test, so both ways out free it. The objects named
      // in it are not touched.
      if (subs) QoUtListDeleteShallow(subs, e);
      // Cancel in the prompt ends the removal
      if (pe == QO_UI_BOX_CANCEL) break;
      v->RemoveSelected();
      break;
    }
    case QO_MENU_CMD_SAVE:
    case QO_MENU_CMD_SAVE_NO_CHILDREN:
      QoUiSaveObject(path.c_str(), static_cast<uint32_t>(value), e);
      break;
    case QO_MENU_CMD_SAVE_AS:
    case QO_MENU_CMD_SAVE_AS_NO_CHILDREN:
      QoUiSaveAsDialog(path.c_str(), static_cast<uint32_t>(value), e);
      break;
    case QO_MENU_CMD_SET_DEFAULT:
      QoUiSaveAsDefaults(v->Selection(), e);
      break;
    case QO_MENU_CMD_CUT:
      // The object has to reach the clipboard before RemoveSelected takes it away. Missing tree
      // items are passed as identifier 0.
      QoUiEditCut(path.c_str(), sel ? sel->id : 0, sel && sel->parent ? sel->parent->id : 0, e);
      v->RemoveSelected();
      break;
    case QO_MENU_CMD_COPY:
      QoUiEditCopy(path.c_str(), e);
      break;
    case QO_MENU_CMD_PASTE:
      QoUiEditPaste(path.c_str(), sel ? sel->id : 0, sel && sel->parent ? sel->parent->id : 0, e);
      break;
    case QO_MENU_CMD_PRINT_MAP:
      QoUiPrintMaps(e);
      break;
    case QO_MENU_CMD_EXIT:
      v->RequestClose();
      break;
    default:
      break;
  }
  return 0;
}

// ---- label callbacks and builders
QoWord QoUiOpenInsertLabel(QoTUiMenuItem* item, QoErr& err) {
  err = 0;
  CPyxView* v = QoUiBrowserView();
  static char open[] = "Open", insert[] = "Insert...";
  // the label is the item's own copy: replace it
  const bool app = v && v->CurrentClass() == "Application";
  QoErr e = 0;
  QoMMemFree(item->label, e);
  const char* text = app ? open : insert;
  item->label = static_cast<char*>(QoMMemAlloc(std::strlen(text) + 1, 1, e));
  // If the allocation fails the label stays null; the menu code reads such a label as empty text.
  if (item->label) std::strcpy(item->label, text);
  item->mnemonic = app ? 'O' : 'I';
  item->ctrlLetter = app ? 'O' : 'I';
  item->commandData = app ? QO_MENU_CMD_OPEN : QO_MENU_CMD_INSERT;
  return reinterpret_cast<QoWord>(item);
}

// Works like QoUiOpenInsertLabel: a selected scenario is closed with Ctrl+Q, other objects are
// removed with Ctrl+R. The class flag changes too.
QoWord QoUiCloseRemoveLabel(QoTUiMenuItem* item, QoErr& err) {
  err = 0;
  CPyxView* v = QoUiBrowserView();
  const bool sc = v && v->CurrentClass() == "Scenario";
  const char* text = sc ? "Close" : "Remove";
  QoErr e = 0;
  QoMMemFree(item->label, e);
  item->label = static_cast<char*>(QoMMemAlloc(std::strlen(text) + 1, 1, e));
  if (item->label) std::strcpy(item->label, text);
  item->mnemonic = sc ? 'Q' : 'R';
  item->ctrlLetter = sc ? 'Q' : 'R';
  item->commandData = sc ? QO_MENU_CMD_CLOSE : QO_MENU_CMD_REMOVE;
  item->classFlag = sc ? 0 : 3;
  return reinterpret_cast<QoWord>(item);
}

namespace {

// The caller owns the item and passes it on in a list made with QoUiMenuItemFree. data is stored
// as it is, so a pointer given here must outlive the item.
QoTUiMenuItem* NewCommand(const std::string& label, QoTUiMenuCommandFn cmd, QoWord data,
                          QoErr& err) {
  // an item with the class list "All", made through the tree's own add so it owns its lists
  auto* item = static_cast<QoTUiMenuItem*>(QoMMemAlloc(1, sizeof(QoTUiMenuItem), err));
  if (!item) return nullptr;
  QoUiMenuItemInit(item, QO_MENU_KIND_COMMAND, err);
  item->label = static_cast<char*>(QoMMemAlloc(label.size() + 1, 1, err));
  if (item->label) std::memcpy(item->label, label.c_str(), label.size() + 1);
  item->classes = QoUtListCreate(QoUiStrRecFree, QoUiMenuItemCompare, QO_LIST_SORTED, err);
  auto* all = static_cast<QoTUiMenuClass*>(QoMMemAlloc(1, sizeof(QoTUiMenuClass), err));
  if (all) {
    // Four bytes hold the three letters of "All" and the ending zero.
    all->name = static_cast<char*>(QoMMemAlloc(4, 1, err));
    if (all->name) std::strcpy(all->name, "All");
    all->flag = 4;
    QoUtListAddEntry(all, item->classes, err);
  }
  item->command = cmd;
  item->commandData = data;
  return item;
}

// data points to a class name; the class record is looked up again when the command runs.
QoWord NewClassCmd(uint32_t, QoWord data, QoTUiMenuItem*) {
  CPyxView* v = QoUiBrowserView();
  auto* name = reinterpret_cast<const char*>(data);
  if (v && name) QoUiNewObject(v->ClassInfo(name));
  return 0;
}

}  // namespace

// Offers the classes that can be created below the selection. Returns 0, which leaves the sub-menu
// greyed, when two or more objects are selected, when the class is unknown, or when the
// application already holds a scenario. The returned list is taken over by QoUiRebuildMenus.
QoWord QoUiBuildNewMenu(QoTUiMenuItem*, QoErr& err) {
  err = 0;
  CPyxView* v = QoUiBrowserView();
  if (!v || v->Selection().size() >= 2) return 0;
  QoTUiClassInfo* info = v->ClassInfo(v->CurrentClass());
  if (!info) return 0;
  QoErr e = 0;
  if (v->CurrentClass() == "Application" &&
      QoUtGetNumInst((v->CurrentPath() + "/Scenario").c_str(), e) > 0 && !e)
    return 0;
  QoTList* out = nullptr;
  for (const std::string& cls : info->children) {
    if (QoUiGetBrowserFlags(cls.c_str()) != 0) continue;
    QoTUiClassInfo* c = v->ClassInfo(cls);
    if (!c) continue;
    // Created with the first entry, so a result without entries is 0 and there is no empty list to
    // free.
    if (!out) out = QoUtListCreate(QoUiMenuItemFree, nullptr, QO_LIST_APPEND, e);
    QoTUiMenuItem* item =
        NewCommand(cls, NewClassCmd, reinterpret_cast<QoWord>(c->name.c_str()), e);
    if (item) QoUtListAddEntry(item, out, e);
  }
  return reinterpret_cast<QoWord>(out);
}

// Offers the recent files that can be loaded below the current object. Scenarios are left out
// while one is loaded, and so are classes that the object does not accept.
QoWord QoUiBuildLastLoadedMenu(QoTUiMenuItem*, QoErr& err) {
  err = 0;
  CPyxView* v = QoUiBrowserView();
  if (!v || v->SelectionKind() != 0) return 0;
  QoTList* recent = QoUiLastLoadedList();
  if (!recent) return 0;
  QoErr e = 0;
  const bool scenarioLoaded = QoUtGetNumInst((AppPath() + "/Scenario").c_str(), e) > 0 && !e;
  QoTList* out = nullptr;
  for (int32_t i = 0; i < recent->count; ++i) {
    auto* x = static_cast<QoTUiLastLoaded*>(recent->entries[i]);
    const std::string cls = Str(x->className);
    if (cls == "Scenario" && scenarioLoaded) continue;
    if (!QoUiIsChildClassAllowed(v->CurrentPath().c_str(), cls.c_str())) continue;
    if (!out) out = QoUtListCreate(QoUiMenuItemFree, nullptr, QO_LIST_APPEND, e);
    // The folder "/d", the name "S1" and the extension ".sc" give the label "/d/S1.sc".
    const std::string label = Str(x->dir) + "/" + Str(x->name) + Str(x->ext);
    // The item refers to the record in the recent list and not to a copy, so the menu has to be
    // rebuilt before such a record is freed.
    QoTUiMenuItem* item = NewCommand(label, QoUiLastLoadedCmd, reinterpret_cast<QoWord>(x), e);
    if (item) QoUtListAddEntry(item, out, e);
  }
  return reinterpret_cast<QoWord>(out);
}

namespace {
// Gives the path, the caret item and its parent to code that knows tree items only by identifier.
// Missing parts become an empty path or 0.
QoWord BrowserSelectionInto(std::string& path, QoWord& item, QoWord& parentItem) {
  const QoTUiBrowserItem* caret = QoUiBrowserCaretItem();
  QoTUiShell* s = QoUiShellGet();
  path = s ? s->selectedPath : "";
  item = caret ? caret->id : 0;
  parentItem = caret && caret->parent ? caret->parent->id : 0;
  return 0;
}

// Update callback of a check item: AppendEntry and UpdateMenuItem turn the answer 1 into a check
// mark.
QoWord CheckAdvanced(QoTUiMenuItem*, QoErr& err) {
  err = 0;
  QoTPyxApp* a = QoPyxGetApp();
  return a && a->browser.advancedMenuItems ? 1 : 0;
}
QoWord ToggleAdvanced(uint32_t, QoWord, QoTUiMenuItem*) {
  if (QoTPyxApp* a = QoPyxGetApp()) a->browser.advancedMenuItems = !a->browser.advancedMenuItems;
  // The File popup was filled under the old setting and has to be filled again. Computed sub-menus
  // pick up the change at their next rebuild.
  if (CPyxView* v = QoUiBrowserView()) v->RefreshFileMenu();
  return 0;
}
QoWord CheckOneWin(QoTUiMenuItem*, QoErr& err) {
  err = 0;
  QoTPyxApp* a = QoPyxGetApp();
  return a && a->browser.oneWinPerInst ? 1 : 0;
}
QoWord ToggleOneWin(uint32_t, QoWord, QoTUiMenuItem*) {
  if (QoTPyxApp* a = QoPyxGetApp()) a->browser.oneWinPerInst = !a->browser.oneWinPerInst;
  return 0;
}
// Shows the bar and does not hide it; UpdateMenuItem offers this item only while the bar is
// hidden.
QoWord ToggleToolBar(uint32_t, QoWord, QoTUiMenuItem*) {
  if (CPyxView* v = QoUiBrowserView()) v->ShowClassBar();
  return 0;
}
QoWord QoUiAskTool(uint32_t, QoWord data, QoTUiMenuItem* item) {
  QoTUiShell* s = QoUiShellGet();
  if (!s || !item || !item->label) return 0;
  QoErr e = 0;
  // The label is part of the message name: an item labelled "Report" sends "UiToolReport".
  // Changing such a label also changes which handler answers.
  const std::string msg = std::string("UiTool") + item->label;
  ExecFirst(s->selectedPath, QO_LOCAL, msg.c_str(), data, e);
  return 0;
}
QoWord NotYet(uint32_t, QoWord data, QoTUiMenuItem* item) {
  // sheets and tool windows come with the page framework
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, nullptr, 0, "\"%s\" opens once its window is built",
              item && item->label ? item->label : "");
  return 0;
}
// Opens the address kept in the user's settings; an empty entry does nothing.
QoWord QoUiOpenWebPage(uint32_t, QoWord, QoTUiMenuItem*) {
  std::string url;
  pyx::platform::configStore().get(pyx::platform::ConfigScope::User, "Browser", "WebSite", url);
  if (url.empty()) return 0;
  QoErr e = 0;
  QoUiShowHelp(url.c_str(), e);
  return 0;
}
}  // namespace

// Fills two tables of function pointers through which the menu tree and the services call into the
// browser. The functions look up the view and the shell when they are called, so neither has to
// exist yet at this point.
void QoUiFillMenuRoutines() {
  QoTPyxMenuRoutines& r = QoPyxMenuRoutines();
  r.objectCommand = QoUiFileCommand;
  r.openSheet = QoUiOpenSheetCmd;
  r.openTool = QoUiOpenToolCmd;
  r.toolMessage = QoUiAskTool;
  r.printSetup = QoUiOpenTool2Cmd;
  r.orbitWizard = QoUiOpenModalSheetCmd;
  r.help = QoUiHelpCommand;
  r.webSite = QoUiOpenWebPage;
  r.quickStart = QoUiHelpCommand;
  r.cascade = NotYet;
  r.toolBar = ToggleToolBar;
  r.toggleAdvanced = ToggleAdvanced;
  r.toggleOneWin = ToggleOneWin;
  r.updateNew = QoUiBuildNewMenu;
  r.updateOpenInsert = QoUiOpenInsertLabel;
  r.updateCloseRemove = QoUiCloseRemoveLabel;
  r.updateLastLoaded = QoUiBuildLastLoadedMenu;
  r.updateAdvanced = CheckAdvanced;
  r.updateOneWin = CheckOneWin;
  QoTPyxServices& s = QoPyxServices();
  s.browserSelection = [](std::string& p, QoWord& i, QoWord& pi) {
    BrowserSelectionInto(p, i, pi);
  };
  // The type is passed through: 0 shows a message as Ack does, 1 asks a question as Confirm does.
  s.askUser = [](int type, const char* a, const char* b) {
    QoErr e = 0;
    return QoUiMsgFormat2(0, type, a, b, e);
  };
  // The service takes the new name before the old one, while QoUiRenameInFile expects the old name
  // first. The two are swapped here on purpose and have to stay so.
  s.editRenameFile = [](const char* dir, const char* newName, const char* oldName,
                        const char* suffix,
                        QoErr& err) { QoUiRenameInFile(dir, oldName, newName, suffix, err); };
  s.loadObjectFile = [](const char* name, const char* cls, const char* file, const char* dir,
                        const char* parentPath, QoWord parentItem, std::string& newPath,
                        QoErr& err) {
    CPyxView* v = QoUiBrowserView();
    // The service knows tree items by identifier. An item that is not found becomes null, and
    // QoUiLoadObjectFile then looks it up from the parent path.
    QoTUiBrowserItem* pi = v ? v->FindItemById(parentItem) : nullptr;
    // The loaded object is selected and no link is made. For a scenario the database folder is set
    // to dir and stays there after a successful load, because restoreDb is 0.
    QoUiLoadObjectFile(name, cls, file, dir, parentPath, pi, 1, std::string(cls) == "Scenario", 0,
                       0, newPath, err);
  };
  s.waitCursor = [](int on) {
    if (CShellUiView* v = QoUiShellView()) v->SetWaitCursor(on != 0);
  };
}
