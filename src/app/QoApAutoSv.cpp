#include "app/QoApAutoSv.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/QoPyxServices.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObjectState.h"
#include "platform/PxConfig.h"
#include "platform/PxDirs.h"

namespace {

constexpr const char* kFile = "QoApAutoSv";

// The timer's period stays within these: shorter would save without pause, longer is no
// protection (and past 49 days does not fit the timer's milliseconds).
constexpr double kMinPeriod = 1.0;
constexpr double kMaxPeriod = 86400.0;

uint32_t g_timer = 0;
QoTAutoSavePrefs* g_rec = nullptr;
std::string g_appPath;  // empty until AutoSaveInit succeeded

void Post(QoErr code, int line, QoErr& err) {
  err = code;
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

bool Passes(const char* dir, int32_t mode) {
  if (!dir || !*dir) return false;
  int32_t kind = 0;
  int ok = mode == QO_AUTOSAVE_WRITABLE ? QoUtFileIsWritable(dir, &kind)
                                        : QoUtFileIsReadable(dir, &kind);
  return ok == 1 && kind == QO_FILE_KIND_DIR;
}
bool Writable(const std::string& dir) { return Passes(dir.c_str(), QO_AUTOSAVE_WRITABLE); }

// The folder is the installation or lies inside it (compared by their real paths).
bool Inside(const std::string& dir, const std::string& install) {
  if (install.empty()) return false;
  char* d = ::realpath(dir.c_str(), nullptr);
  char* i = ::realpath(install.c_str(), nullptr);
  bool inside = false;
  if (d && i) {
    const std::string ds = d, is = i;
    inside = ds == is || (ds.size() > is.size() && ds.compare(0, is.size(), is) == 0 &&
                          (is.back() == '/' || ds[is.size()] == '/'));
  }
  std::free(d);
  std::free(i);
  return inside;
}

void SetText(char*& field, const char* text) {
  char* copy = text ? QoUtFileNewText(text) : nullptr;
  QoErr e;
  QoMMemFree(field, e);
  field = copy;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string Native(const char* dir) {
  std::string s(dir);
  QoUtPathToNative(s.data());  // never makes the text longer
  s.resize(std::strlen(s.c_str()));
  return s;
}

QoTAutoSavePrefs* Settings(const char* path, QoErr& err) {
  return reinterpret_cast<QoTAutoSavePrefs*>(ExecFirst(path, QO_UPLOCAL, "GetAutoSave", 0, err));
}

const char* Answer(const char* path, const char* message) {
  QoErr e = 0;
  return reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, message, 0, e));
}

int Ask(int type, const char* text1, const char* text2) {
  auto ask = QoPyxServices().askUser;
  return ask ? ask(type, text1, text2) : 0;
}

void TimerTick(uint32_t) { QoApAutoSaveTimerProc(0, 0, g_timer, 0); }

uint32_t TimerMs(double period) {
  double s = period >= kMinPeriod ? (period <= kMaxPeriod ? period : kMaxPeriod) : kMinPeriod;
  return static_cast<uint32_t>(std::lround(s * 1000.0));
}

void KillTimer() {
  QoErr e;
  if (g_timer) QoAppKillTimer(g_timer, e);
  g_timer = 0;
}

// One save of every scenario below the Application; starts the timer when none runs.
void SaveNow() {
  if (!g_rec || g_appPath.empty()) return;
  QoErr err = 0;
  if (Settings(g_appPath.c_str(), err) != g_rec) {
    // the Application (and the record with it) is gone
    KillTimer();
    g_rec = nullptr;
    g_appPath.clear();
    return;
  }
  if (g_rec->autoSave != 1) {
    KillTimer();
    return;
  }
  QoApAutoSaveFindDir(g_appPath.c_str(), g_rec, QO_AUTOSAVE_WRITABLE, err);
  if (err) return;
  Exec(g_appPath.c_str(), QO_DOWN, "AutoSave", 0, nullptr, err);
  if (!g_timer) g_timer = QoAppSetTimer(TimerMs(g_rec->period), TimerTick, 0, err);
}

// Makes the saved folder the new object folder in one step; the old copy goes away only
// once the new one is in place.
QoErr SwapIn(const std::string& fresh, const std::string& objDir, const std::string& old) {
  QoErr e = 0;
  struct stat st;
  if (::lstat(objDir.c_str(), &st) != 0)
    return ::rename(fresh.c_str(), objDir.c_str()) == 0 ? 0 : QO_ERR_FILE_OP;
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, objDir.c_str(), RENAME_EXCHANGE) == 0) {
    QoUtDirRemoveTree(fresh.c_str(), e);  // now holds the previous save
    return 0;
  }
  // a file system without the exchange: move the old copy aside first
  QoUtDirRemoveTree(old.c_str(), e);
  if (::rename(objDir.c_str(), old.c_str()) != 0) return QO_ERR_FILE_OP;
  if (::rename(fresh.c_str(), objDir.c_str()) != 0) {
    ::rename(old.c_str(), objDir.c_str());
    return QO_ERR_FILE_OP;
  }
  QoUtDirRemoveTree(old.c_str(), e);
  return 0;
}

// A folder the save writes into or replaces: absent or a folder of its own, never a file,
// link, FIFO or device of that name. False (said, naming it) otherwise.
bool FolderTarget(const std::string& dir) {
  int why = pyx::platform::checkWriteTarget(dir);
  struct stat st;
  if (why == EISDIR || (why == 0 && ::lstat(dir.c_str(), &st) != 0)) return true;
  const std::string reason = why == 0 || why == pyx::platform::kErrNotRegularFile
                                 ? std::string(
                                       "it exists and is not a folder (a file, link, FIFO or "
                                       "device), so it is not replaced")
                                 : pyx::platform::saveErrorText(why);
  QoUtMsgPost(QO_MSG_WARNING, 1, 0, QO_ERR_AUTOSAVE_NO_DIR, kFile, __LINE__,
              "The auto-save folder %s cannot be written: %s", dir.c_str(), reason.c_str());
  return false;
}

// Folders of a save in progress, kept beside the object's folder; recovery passes over them.
bool IsWorkFolder(const char* name) { return name && name[0] == '.'; }

}  // namespace

void QoApAutoSaveFindDir(const char* path, QoTAutoSavePrefs* rec, int32_t mode, QoErr& err) {
  err = 0;
  if (!path || !rec) {
    Post(QO_ERR_AUTOSAVE_NO_PATH, __LINE__, err);
    return;
  }
  if (rec->dirInUse && Passes(rec->dirInUse, mode)) return;
  // The user's folders only: the installation (Home) is never written.
  std::string candidates[5];
  int n = 0;
  if (rec->dir) candidates[n++] = rec->dir;
  if (const char* db = Answer(path, "Database")) candidates[n++] = db;
  // made by start-up; a folder that is not there is passed over like the others
  const std::string user = pyx::platform::userDataDir();
  if (!user.empty()) candidates[n++] = user;
  if (const char* env = std::getenv("HOME")) candidates[n++] = env;
  QoErr e = 0;
  if (const char* tmp = QoUtGetTempDir(e)) candidates[n++] = tmp;
  const char* home = Answer(path, "Home");
  const std::string install = home && *home ? Native(home) : std::string();
  for (int i = 0; i < n; ++i) {
    const std::string& c = candidates[i];
    if (!Passes(c.c_str(), mode)) continue;
    std::string native = Native(c.c_str());
    if (!Writable(native) || Inside(native, install)) continue;
    SetText(rec->dir, c.c_str());
    std::string dir = Join(native, "AutoSave");
    SetText(rec->dirInUse, dir.c_str());
    ::mkdir(dir.c_str(), 0777);  // an existing one is fine
    return;
  }
  Ask(0, "Unable to open Auto Save Directory", "Auto Save Has Been Disabled");
  SetText(rec->dir, nullptr);
  SetText(rec->dirInUse, nullptr);
  rec->period = 0;
  rec->autoSave = 0;
  err = QO_ERR_AUTOSAVE_NO_DIR;
}

void QoApAutoSaveTimerProc(QoWord, uint32_t, QoUWord, uint32_t) {
  // A tick that arrives while a message is being handled comes from the nested loop of a
  // long computation (or the high-speed animation): saving now would write objects in the
  // middle of a change. The timer goes on; a later tick saves.
  if (QoObjState().depth > 0) return;
  SaveNow();
}

QoWord QoApAutoSaveInit(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    Post(QO_ERR_AUTOSAVE_NO_PATH, __LINE__, err);
    return 0;
  }
  QoErr e = 0;
  QoTAutoSavePrefs* rec = Settings(path, e);
  if (!rec) {
    std::fputs("Auto Save Is Currently Disabled\n", stdout);
    std::fputs("Please Set Save Period And Enable Auto Save\n", stdout);
    err = QO_ERR_AUTOSAVE_OFF;
    return 0;
  }
  KillTimer();
  if (rec->period == 0 || rec->autoSave != 1) {
    err = QO_ERR_AUTOSAVE_OFF;
    return 0;
  }
  if (!std::isfinite(rec->period) || rec->period < 0) {
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, QO_ERR_AUTOSAVE_OFF, kFile, __LINE__,
                "The auto-save period %g s is not a number of seconds; auto-save stays off",
                rec->period);
    err = QO_ERR_AUTOSAVE_OFF;
    return 0;
  }
  if (rec->period < kMinPeriod || rec->period > kMaxPeriod)
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kFile, __LINE__,
                "The auto-save period %g s is outside %g s to %g s; saving every %g s", rec->period,
                kMinPeriod, kMaxPeriod, TimerMs(rec->period) / 1000.0);
  QoApAutoSaveFindDir(path, rec, QO_AUTOSAVE_WRITABLE, err);
  if (err) return 0;
  SetText(rec->dirInUse, nullptr);  // always choose afresh, so that the folder is created
  QoApAutoSaveFindDir(path, rec, QO_AUTOSAVE_WRITABLE, err);
  if (err) return 0;
  g_rec = rec;
  g_appPath = path;
  SaveNow();
  err = 0;
  return 0;
}

QoWord QoApAutoSave(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  const char* name = path ? QoUtGetInstName(path, e) : nullptr;
  if (!name) {
    Post(QO_ERR_AUTOSAVE_NO_PATH, __LINE__, err);
    return 0;
  }
  if (std::strcmp(name, "_Default") == 0) return 0;
  std::string objName = name;
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  QoTAutoSavePrefs* rec = Settings(path, err);
  if (!err && !rec) err = QO_ERR_AUTOSAVE_NO_PATH;
  if (!err && !rec->dirInUse) QoApAutoSaveFindDir(path, rec, QO_AUTOSAVE_WRITABLE, err);
  if (!err && rec->dirInUse && Writable(rec->dirInUse)) {
    const char* cls = QoUtGetClassName(path, e);
    std::string classDir = Join(rec->dirInUse, cls ? cls : "");
    std::string objDir = Join(classDir, objName);
    if (!FolderTarget(classDir) || !FolderTarget(objDir)) {
      ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
      err = QO_ERR_AUTOSAVE_NO_DIR;
      return 0;
    }
    if (Writable(rec->dirInUse)) ::mkdir(classDir.c_str(), 0777);
    // The save goes into a fresh folder that replaces the object's folder only when it is
    // complete: a save that fails or is cut short leaves the last good copy.
    std::string fresh = Join(classDir, "." + objName + ".saving");
    std::string old = Join(classDir, "." + objName + ".old");
    QoUtDirRemoveTree(fresh.c_str(), e);
    if (!Writable(classDir) || ::mkdir(fresh.c_str(), 0777) != 0) {
      err = QO_ERR_AUTOSAVE_NO_DIR;
    } else {
      const char* db = Answer(path, "Database");
      std::string oldDb = db ? db : "";
      ExecFirst(path, QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(fresh.c_str()), e);
      QoTDbSaveRequest req{path, fresh.c_str(), 1, 0, 0, 0};
      ExecFirst(path, QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), err);
      ExecFirst(path, QO_UPLOCAL, "ChildChanged", 0, e);
      ExecFirst(path, QO_UPLOCAL, "SetDBase",
                reinterpret_cast<QoWord>(db ? oldDb.c_str() : nullptr), e);
      if (!err) err = SwapIn(fresh, objDir, old);
      if (err) QoUtDirRemoveTree(fresh.c_str(), e);
    }
  }
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  return 0;
}

QoWord QoApAutoRecover(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (!path || !arg) {
    Post(QO_ERR_AUTOSAVE_NO_PATH, __LINE__, err);
    return 0;
  }
  QoWord restored = 0;
  QoErr e = 0;
  QoTAutoSavePrefs* rec = Settings(path, e);
  if (!e && rec && rec->recover == 1) {
    QoApAutoSaveFindDir(path, rec, QO_AUTOSAVE_READABLE, err);
    QoTList* classes = (!err && rec->dirInUse) ? QoUtDirListSubdirs(rec->dirInUse, e) : nullptr;
    for (int32_t i = 1; classes && i <= classes->count; ++i) {
      std::string cls = static_cast<const char*>(QoUtListGetNthEntry(i, classes, e));
      std::string classDir = Join(rec->dirInUse, cls);
      QoTList* names = QoUtDirListSubdirs(classDir.c_str(), e);
      for (int32_t k = 1; names && k <= names->count; ++k) {
        std::string name = static_cast<const char*>(QoUtListGetNthEntry(k, names, e));
        if (IsWorkFolder(name.c_str())) continue;
        std::string objDir = Join(classDir, name);
        std::string found = cls + " " + name + " has been found";
        int answer = Ask(1, found.c_str(), "Do you want to restore it?");
        if (answer < 0) continue;  // nobody to ask: keep the copy for a later start
        if (answer == 0) {
          // Only this object's copy goes: the others are still to be asked about.
          QoUtDirRemoveTree(objDir.c_str(), e);
          err = QO_ERR_AUTOSAVE_DECLINED;
          continue;
        }
        int propagate = Ask(1, "Auto-saved vehicles are stored without ephemeris data.",
                            "Do you wish to propagate them?  (This may take a while)") > 0;
        std::string classPath = std::string(path) + "/" + cls;
        QoErr ce = 0;
        QoUtCreateInst(classPath.c_str(), name.c_str(), ce);
        if (ce) {  // a class we do not know, or the name is taken: leave its copy alone
          err = ce;
          continue;
        }
        std::string obj = classPath + "/" + name;
        const char* o = obj.c_str();
        ExecFirst(o, QO_LOCAL, "InitGfx", arg, e);
        ExecFirst(path, QO_LOCAL, "SetBusy", 0, e);
        QoTLoadRequest req{o, objDir.c_str(), 0, 0};
        ExecFirst(o, QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), e);
        Exec(o, QO_DOWN, "DrawGfx", 0, nullptr, e);
        Exec(o, QO_DOWN, "LoadPP", 0, nullptr, e);
        Exec(o, QO_LOCAL, "LoadPP", 0, nullptr, e);
        ExecFirst(o, QO_LOCAL, "UpdateProjGfx", 0, e);
        if (propagate) ExecFirst(path, QO_LOCAL, "IntervalUpdate", 0, e);
        ExecFirst(o, QO_LOCAL, "UpdateGfx", 0, e);
        ExecFirst(o, QO_UPLOCAL, "UiAddObjectToOutline", reinterpret_cast<QoWord>(o), e);
        restored = 1;
        err = 0;
      }
      if (names) QoUtListDelete(names, e);
    }
    if (classes) QoUtListDelete(classes, e);
  }
  // ends the busy state the restores began
  ExecFirst(path, QO_LOCAL, "SetNotBusy", 0, e);
  return restored;
}

QoWord QoApAutoSaveClean(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (!path) {
    Post(QO_ERR_AUTOSAVE_NO_PATH, __LINE__, err);
    return arg;
  }
  QoErr e = 0;
  QoTAutoSavePrefs* rec = Settings(path, e);
  if (rec && rec->dirInUse) QoUtDirRemoveTree(rec->dirInUse, err);
  return arg;
}

const QoTMethod* QoApAutoSvAppMethods(int32_t* count) {
  static const QoTMethod methods[] = {{"AutoRecover", QoApAutoRecover, 0},
                                      {"AutoSaveClean", QoApAutoSaveClean, 0},
                                      {"AutoSaveInit", QoApAutoSaveInit, 0}};
  if (count) *count = 3;
  return methods;
}

const QoTMethod* QoApAutoSvScenarioMethods(int32_t* count) {
  static const QoTMethod methods[] = {{"AutoSave", QoApAutoSave, 0}};
  if (count) *count = 1;
  return methods;
}

uint32_t QoApAutoSaveTimerId() { return g_timer; }

void QoApAutoSvResetForTest() {
  KillTimer();
  g_rec = nullptr;
  g_appPath.clear();
}
