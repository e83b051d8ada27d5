// Cut, Copy and Paste of whole objects. Objects are saved with their own SAVE into the
// user's CutBuffer or CopyBuffer folder and loaded back with the browser's loader.
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "app/QoPyx.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxServices.h"
#include "app/QoUiLastLoaded.h"
#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "platform/PxDirs.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

// Holds a single clipboard, g_clip, which is empty, names a cut object saved as a file in the cut
// folder, or points at a live object that was copied. Cut saves at once and Paste loads that file;
// Copy only remembers the object's record, and Paste then saves, renames and loads it. Paste looks
// at the copy source first, so Cut and Copy each clear what the other left. Both kinds of paste
// take a free name from QoUiPasteName and load through LoadBack. The Application's referrer notice
// clears the copy source when its object is unloaded.
struct Clipboard {
  std::string cutDir, copyDir;
  std::string className, objName;
  std::string saveSuffix;  // first answer to FILESAVESUFFIXES
  QoWord copySource = 0;   // not owned; the Application is told when it is unloaded
  bool watching = false;   // the Application is a referrer of the copy source
};
Clipboard g_clip;

std::string Str(const char* s) { return s ? s : ""; }

// Both names are set together, so testing cutDir covers copyDir too. Once set they are kept until
// the clipboard is reset. False means there is no user folder, and Cut and Paste then return with
// err at 0.
bool Folders() {
  if (!g_clip.cutDir.empty()) return true;
  QoTPyxApp* a = QoPyxGetApp();
  if (!a || !a->userDir || !*a->userDir) return false;
  g_clip.cutDir = std::string(a->userDir) + "/CutBuffer";
  g_clip.copyDir = std::string(a->userDir) + "/CopyBuffer";
  return true;
}

std::string AppPath() {
  char* p = nullptr;
  QoErr e;
  QoAppGetPath(&p, e);
  std::string s = Str(p);
  QoMMemFree(p, e);
  return s;
}

std::string PathOf(QoWord data) {
  QoErr e;
  char* p = QoUtGetInstPath(data, e);
  std::string s = Str(p);
  QoMMemFree(p, e);
  return s;
}

// The referrer goes before the record is cleared, because the source's path can be found only from
// that record.
void ForgetCopySource() {
  if (g_clip.copySource && g_clip.watching) {
    std::string src = PathOf(g_clip.copySource);
    QoErr e;
    // a linked object keeps the Application as its referrer for the link list
    if (!src.empty() && !QoAppHasLinkOf(g_clip.copySource))
      QoUtRemoveReferrer(AppPath().c_str(), src.c_str(), e);
  }
  g_clip.copySource = 0;
  g_clip.watching = false;
}

void ClearStrings() {
  g_clip.className.clear();
  g_clip.objName.clear();
  g_clip.saveSuffix.clear();
}

// An error, a null answer and an empty list all give an empty suffix, so callers can build file
// names without a null test.
std::string FirstSuffix(const char* path, const char* msg) {
  QoErr e;
  auto* s = reinterpret_cast<const char* const*>(ExecFirst(path, QO_UPLOCAL, msg, 0, e));
  return !e && s && s[0] ? s[0] : "";
}

int Ask(const std::string& t1, const char* t2) {
  if (QoPyxServices().askUser) return QoPyxServices().askUser(0, t1.c_str(), t2);
  return 0;
}

bool Writable(const std::string& path) { return px::accessPath(path, W_OK) == 0; }
bool Exists(const std::string& path) { return px::accessPath(path, F_OK) == 0; }

// Loads dir/name+suffix as a new object of the class below the place chosen for it.
void LoadBack(const std::string& dir, const std::string& name, const std::string& cls,
              const std::string& suffix, const char* target, QoWord item, QoWord parentItem,
              QoErr& err) {
  QoTPyxServices& s = QoPyxServices();
  if (!s.loadObjectFile) return;
  std::string parent;
  // This call also fills parent, so it has to come before the load that uses it.
  QoWord under = QoUiChooseInsertParent(cls.c_str(), target, parent, item, parentItem);
  std::string file = dir + "/" + name + suffix;
  std::string newPath;
  s.loadObjectFile(name.c_str(), cls.c_str(), file.c_str(), dir.c_str(), parent.c_str(), under,
                   newPath, err);
  QoErr e;
  // A failure of UpdateGfx goes into e, so err reports the load alone.
  if (!err && !newPath.empty()) ExecFirst(newPath.c_str(), QO_UPLOCAL, "UpdateGfx", 0, e);
}

void Rename(const std::string& dir, const std::string& to, const std::string& from,
            const std::string& suffix, QoErr& err) {
  if (!QoPyxServices().editRenameFile) return;
  QoPyxServices().editRenameFile(dir.c_str(), to.c_str(), from.c_str(), suffix.c_str(), err);
}

}  // namespace

// Returns 0 when the object was saved and -1 otherwise. A bad name or a missing permission leaves
// err at 0, so callers must test the return value and not err alone.
int32_t QoUiSaveObjectTo(const char* folder, const char* name, const QoTUiSaveTo* req, QoErr& err) {
  err = 0;
  if (!folder || !req) return -1;
  std::string path = PathOf(req->objData);
  if (path.empty()) return -1;
  if (!QoUiIsValidName(name)) {
    Ask("Instance name '" + Str(name) + "' is invalid!",
        "Press 'Acknowledge' to continue, then specify a different file name.");
    return -1;
  }
  QoErr e;
  // Copied before SetDBase below changes the folder, so that the old value can be put back at the
  // end.
  std::string db =
      Str(reinterpret_cast<const char*>(ExecFirst(path.c_str(), QO_UPLOCAL, "Database", 0, e)));
  std::string dir = folder;
  struct stat st {};
  // A path that names an existing file stands for the folder around it: /data/a.sc becomes /data,
  // and a bare a.sc becomes the current folder.
  if (px::statPath(dir, st) == 0 && !S_ISDIR(st.st_mode)) {
    size_t cut = dir.find_last_of("/\\");
    dir = cut == std::string::npos ? "." : dir.substr(0, cut);
  }
  ExecFirst(path.c_str(), QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(dir.c_str()), e);
  std::string suffix = req->classAndSuffix ? Str(req->classAndSuffix[1]) : "";
  std::string file = dir + "/" + Str(name) + suffix;
  int32_t result = 0;
  if (!Writable(dir)) {
    Ask("Permission denied!", "Press 'Acknowledge' to continue.");
    result = -1;
  } else if (Exists(file) && !Writable(file)) {
    Ask("Permission Denied on " + file + " overwrite!", "Press 'Acknowledge' to continue.");
    result = -1;
  } else {
    QoTDbSaveRequest save{path.c_str(), dir.c_str(), 0, 0, 0, 0};
    ExecFirst(path.c_str(), QO_UPLOCAL, "SAVE", reinterpret_cast<QoWord>(&save), err);
    if (!err) ExecFirst(path.c_str(), QO_UPLOCAL, "SaveAsPP", reinterpret_cast<QoWord>(&save), e);
    if (err) result = -1;
  }
  // Refusals and failed saves come through here too. An early return from the branches above would
  // leave the object set to the target folder.
  if (!db.empty())
    ExecFirst(path.c_str(), QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(db.c_str()), e);
  return result;
}

char* QoUiPasteName(const char* target, const char* base, const char* className, QoErr& err) {
  err = 0;
  if (!target || !base || !className) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  std::string t = target;
  while (t.size() > 1 && t.back() == '/') t.pop_back();
  QoErr e;
  std::string slot;
  std::string parentClass = Str(QoUtGetParentClassName(t.c_str(), e));
  std::string ownClass = Str(QoUtGetClassName(t.c_str(), e));
  // The object goes beside the target only when the target's parent class takes it and the
  // target's own class does not. The two cuts drop the instance name and then the class:
  // /Application/PYX/Scenario/S1/Satellite/Sat1 becomes /Application/PYX/Scenario/S1.
  if (QoUiClassAllows(parentClass.c_str(), className) &&
      !QoUiClassAllows(ownClass.c_str(), className)) {
    std::string up = t.substr(0, t.rfind('/'));
    up = up.substr(0, up.rfind('/'));
    slot = up + "/" + className;
  } else {
    slot = t + "/" + className;
  }
  // Each number is added to the base and not to the last try: Sat1, Sat11, Sat12. The caller frees
  // the result with QoMMemFree.
  std::string name = base;
  for (int i = 1; QoUtIsInstNameFree(slot.c_str(), name.c_str(), e) != 1 && i < 1000000; ++i)
    name = std::string(base) + std::to_string(i);
  return QoUtFileNewText(name.c_str());
}

// Nothing here unloads the object. An empty className tells QoUiEditPaste that nothing was cut, so
// it must stay empty unless the save succeeds.
void QoUiEditCut(const char* path, QoWord item, QoWord parentItem, QoErr& err) {
  err = 0;
  if (!path || !Folders()) return;
  ClearStrings();
  QoErr e;
  g_clip.objName = Str(QoUtGetInstName(path, e));
  g_clip.saveSuffix = FirstSuffix(path, "FILESAVESUFFIXES");
  px::makeDirs(g_clip.cutDir);
  // Saving starts only from an emptied folder, so files of an earlier cut cannot mix with the new
  // ones.
  if (QoUtDirEmpty(g_clip.cutDir.c_str(), e) == 0) {
    g_clip.className = Str(QoUtGetClassName(path, e));
    const char* pair[] = {g_clip.className.c_str(), g_clip.saveSuffix.c_str()};
    QoTUiSaveTo req{QoUtGetInstData(path, e), item, parentItem, pair};
    if (QoUiSaveObjectTo(g_clip.cutDir.c_str(), g_clip.objName.c_str(), &req, err) != 0)
      ClearStrings();
  }
  ForgetCopySource();
}

// No file is written yet: the object is saved at paste time, so changes made to it after the copy
// are pasted too.
void QoUiEditCopy(const char* path, QoErr& err) {
  err = 0;
  if (!path) return;
  ForgetCopySource();
  ClearStrings();
  QoErr e;
  QoWord data = QoUtGetInstData(path, e);
  if (e || !data) return;
  g_clip.copySource = data;
  // The Application hears when the source goes away, so a later object that happens to
  // get the same record address is never taken for it.
  std::string app = AppPath();
  QoUtAddReferrer(app.c_str(), path, 0, e);
  // If the referrer could not be added, the source is still held but QoUiEditPaste refuses it.
  g_clip.watching = e == 0;
}

// Clears the source without removing the referrer, since the object itself is being unloaded. The
// comparison is needed because the Application is also a referrer of linked objects.
QoWord QoUiClipboardRefNotify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* n = reinterpret_cast<const QoTRefNotify*>(arg);
  if (n && n->event == QO_REF_UNLOAD && n->objData == g_clip.copySource) {
    g_clip.copySource = 0;
    g_clip.watching = false;
  }
  return 0;
}

void QoUiEditPaste(const char* target, QoWord item, QoWord parentItem, QoErr& err) {
  err = 0;
  if (!target || !Folders()) return;
  QoErr e;
  if (g_clip.copySource) {
    std::string src = PathOf(g_clip.copySource);
    if (src.empty() || !g_clip.watching) {
      // without the referrer there is no telling whether this is still the same object
      ForgetCopySource();
      return;
    }
    std::string oldName = Str(QoUtGetInstName(src.c_str(), e));
    std::string cls = Str(QoUtGetClassName(src.c_str(), e));
    std::string suffix = FirstSuffix(src.c_str(), "FILESAVESUFFIXES");
    char* nn = QoUiPasteName(target, oldName.c_str(), cls.c_str(), e);
    if (!nn) return;
    std::string newName = nn;
    QoMMemFree(nn, e);
    px::makeDirs(g_clip.copyDir);
    const char* pair[] = {cls.c_str(), suffix.c_str()};
    QoTUiSaveTo req{g_clip.copySource, item, parentItem, pair};
    if (QoUiSaveObjectTo(g_clip.copyDir.c_str(), newName.c_str(), &req, err) == 0) {
      // The object still bears its old name while it is saved, so the file must be renamed before
      // it is loaded under the new one.
      if (newName != oldName) {
        Rename(g_clip.copyDir, newName, oldName, suffix, err);
        // A second file may sit beside the first with a 3 added to its suffix, as .sc3 beside .sc.
        // Its rename error goes into e and does not stop the load.
        std::string second = suffix + "3";
        if (Exists(g_clip.copyDir + "/" + oldName + second))
          Rename(g_clip.copyDir, newName, oldName, second, e);
      }
      if (!err) LoadBack(g_clip.copyDir, newName, cls, suffix, target, item, parentItem, err);
    }
    // Emptied even after a failure, as the next paste saves the source afresh.
    QoUtDirEmpty(g_clip.copyDir.c_str(), e);
    return;
  }
  if (g_clip.className.empty()) return;
  char* nn = QoUiPasteName(target, g_clip.objName.c_str(), g_clip.className.c_str(), e);
  if (!nn) return;
  std::string newName = nn;
  QoMMemFree(nn, e);
  // The cut file stays for further pastes, so objName must follow its renaming. Pasting Sat1 where
  // that name is taken gives Sat11, and if Sat11 is taken next time the name grows to Sat111.
  if (newName != g_clip.objName) {
    Rename(g_clip.cutDir, newName, g_clip.objName, g_clip.saveSuffix, err);
    if (err) return;
    g_clip.objName = newName;
  }
  LoadBack(g_clip.cutDir, g_clip.objName, g_clip.className, g_clip.saveSuffix, target, item,
           parentItem, err);
}

void QoUiEditResetForTest() { g_clip = Clipboard{}; }

std::string QoUiEditClipboardClass() {
  if (g_clip.className.empty()) return "";
  // a copied object that is gone leaves nothing to paste
  if (g_clip.copySource && PathOf(g_clip.copySource).empty()) return "";
  return g_clip.className;
}
