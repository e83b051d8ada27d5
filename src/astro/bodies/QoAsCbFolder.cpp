// The central-body folder: finding it, searching its sub-folders, loading its bodies at
// start-up, and freeing the central-body state at shut-down.
#include "astro/bodies/QoAsCbFolder.h"

#include <cstring>
#include <string>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFile.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbText.h"
#include "astro/bodies/QoAsJCrdOps.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtil.h"

namespace {

constexpr const char* kSrc = "QoAsCentBody";
constexpr const char* kRegKey = "SOFTWARE\\QRV\\PYX\\4.0";

std::string g_sysFolder;  // kept once found

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kSrc, line, 0, e);
}

std::string Join(const std::string& a, const char* b) {
  if (a.empty() || a.back() == '/' || a.back() == '\\') return a + b;
  return a + "/" + b;
}

bool Listable(const std::string& dir) {
  QoTDirHandle* h = QoUtDirOpen(dir.c_str());
  if (!h) return false;
  QoUtDirClose(h);
  return true;
}

// The sorted names of the folder's sub-folders.
QoTList* Subdirs(const char* dir) {
  QoErr e;
  return QoUtDirListSubdirs(dir, e);
}

}  // namespace

char* QoAsCbGetSysFolder(const char* home, QoErr& err) {
  err = 0;
  if (!home && !g_sysFolder.empty()) return QoAsCbDup(g_sysFolder.c_str());
  std::string found;
  if (home) {
    std::string c = Join(Join(home, "PyxData"), "CentralBodies");
    if (Listable(c)) found = c;
  }
  if (found.empty()) {
    QoErr e;
    char* h = QoUtGetHomeDir(nullptr, e);
    if (h) {
      std::string c = Join(Join(h, "PyxData"), "CentralBodies");
      if (Listable(c)) found = c;
      QoMMemFree(h, e);
    }
  }
  if (found.empty()) {
    err = QO_AS_ERR_NO_FOLDER;
    return nullptr;
  }
  g_sysFolder = found;
  return QoAsCbDup(found.c_str());
}

char* QoAsCbGetUserFolder(QoErr& err) {
  err = QO_AS_ERR_NO_FOLDER;
  return nullptr;
}

char* QoAsCbGetFolder(const char* home, QoErr& err) {
  char* user = QoAsCbGetUserFolder(err);
  if (user) return user;
  return QoAsCbGetSysFolder(home, err);
}

char* QoAsCbFindFile(const char* fileName, QoErr& err) {
  err = 0;
  // a name, not a path: the search stays inside the sub-folders
  if (!fileName || !*fileName || std::strpbrk(fileName, "/\\")) return nullptr;
  QoErr e;
  char* tops[2] = {QoAsCbGetUserFolder(e), QoAsCbGetSysFolder(nullptr, e)};
  char* result = nullptr;
  for (char* top : tops) {
    if (!top || result) continue;
    QoTList* subs = Subdirs(top);
    int32_t n = subs ? QoUtListNumEntries(subs, e) : 0;
    for (int32_t i = 1; i <= n && !result; ++i) {
      auto* sub = static_cast<const char*>(QoUtListGetNthEntry(i, subs, e));
      std::string dir = Join(top, sub);
      int32_t kind = 0;
      if (QoUtFileIsReadable(Join(dir, fileName).c_str(), &kind) && kind == QO_FILE_KIND_FILE)
        result = QoAsCbDup(dir.c_str());
    }
    QoUtListDelete(subs, e);
  }
  QoMMemFree(tops[0], e);
  QoMMemFree(tops[1], e);
  return result;
}

void QoAsCbLoadFolder(const char* folder, QoTList* propagators, QoErr& err) {
  err = 0;
  if (!folder) return;
  QoErr e;
  QoTList* subs = Subdirs(folder);
  int32_t n = subs ? QoUtListNumEntries(subs, e) : 0;
  for (int32_t i = 1; i <= n; ++i) {
    auto* sub = static_cast<const char*>(QoUtListGetNthEntry(i, subs, e));
    if (QoAsCbUpper(sub) == "PLANETEPHEM") continue;
    std::string dir = Join(folder, sub);
    QoErr re;
    QoTAsCentBody* cb = QoAsCbReadFile(dir.c_str(), sub, propagators, re);
    // a file the reader refused whole (no Name) has been posted with its path
    if (!cb && re && re != QO_AS_ERR_NOT_REGISTERED) continue;
    QoAsCbRegister(cb, e);
    if (re == QO_AS_ERR_NOT_REGISTERED) {
      err = re;
      Post(re, __LINE__);
      QoUtErrorPost(re, "Central Body file not found", 0, 0, e);
    }
  }
  QoUtListDelete(subs, e);
}

void QoAsCbStartup(const char* home, QoTList* propagators, QoErr& err) {
  err = 0;
  QoErr e;
  char* sys = QoAsCbGetSysFolder(home, e);
  if (sys) QoAsCbLoadFolder(sys, propagators, e);
  QoMMemFree(sys, e);
  char* user = QoAsCbGetUserFolder(e);
  if (user) QoAsCbLoadFolder(user, propagators, e);
  QoMMemFree(user, e);
  // The file is read through now, so that what it refuses is said at start; its records
  // are kept when the first Earth orientation is asked for. A file the user settings name
  // (a newer series made with tools/make_eop_dat.py) stands before the shipped one.
  int32_t records = 0;
  const std::string named = QoUtRegGetString(QO_REG_CURRENT_USER, kRegKey, "EOPFile");
  if (!named.empty()) {
    int32_t kind = 0;
    if (QoUtFileIsReadable(named.c_str(), &kind) && kind == QO_FILE_KIND_FILE) {
      QoAsEopFree(e);
      records = QoAsCheckEopFile(named.c_str(), e);
    }
    if (records >= 2)
      QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, kSrc, __LINE__,
                  "Earth orientation data from %s (user settings EOPFile)", named.c_str());
    else
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kSrc, __LINE__,
                  "The Earth orientation file %s named in the user settings (EOPFile) %s; the "
                  "shipped file is "
                  "read instead",
                  named.c_str(),
                  kind == QO_FILE_KIND_FILE ? "holds fewer than two records" : "is not readable");
  }
  char* dir = records >= 2 ? nullptr : QoAsCbFindFile("EOP.dat", e);
  if (dir) {
    QoAsEopFree(e);
    records = QoAsCheckEopFile(Join(dir, "EOP.dat").c_str(), e);
  }
  // Earth-fixed states then turn on UTC alone: say so once
  if (records < 2)
    QoUtMsgPost(
        QO_MSG_WARNING, 1, 0, 0, kSrc, __LINE__,
        "No Earth orientation data (%s%s): UT1 - UTC and the pole coordinates are taken as 0",
        dir ? Join(dir, "EOP.dat").c_str() : "EOP.dat",
        dir ? " holds fewer than two records" : " was not found in the central-body folders");
  else
    QoAsEopSayEnd();
  if (dir) QoMMemFree(dir, e);
}

void QoAsCbShutdown(QoErr& err) {
  err = 0;
  QoErr e;
  QoAsCbFreeRegistry(e);
  QoAsCbForgetBuiltins();
  QoAsCbFreeFuncRegistry(e);
  QoAsCbSetXformBody(nullptr);
  QoAsEopFree(e);
}

void QoAsCbFolderResetForTest() { g_sysFolder.clear(); }
