#include "remote/QoRmtRename.h"

#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "remote/QoApRmtMsgCmds.h"
#include "remote/QoUtRmtMsg.h"

namespace {

std::string FirstWord(const char* t) {
  std::string s = t ? t : "";
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  const size_t b = s.find_first_of(" \t\r\n", a);
  return s.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

bool Has(const char* path, int32_t dir, const char* msg) {
  QoErr e = 0;
  return QoUtHasHandler(path, dir, msg, e) == 1 && !e;
}

// The rename the browser does, for a program without one: the object system renames, then
// the object, its referrers and the graphics hear of it under the new path.
bool RenameInCore(const char* path, const std::string& name) {
  QoErr e = 0;
  const bool autoSave = Has(path, QO_LOCAL, "AutoSave");
  if (autoSave) ExecFirst(path, QO_UPLOCAL, "AutoSaveClean", 0, e);
  const QoWord data = QoUtGetInstData(path, e);
  if (e || !data) return false;
  QoErr re = 0;
  QoUtRenameInst(path, name.c_str(), re);
  if (re) return false;
  char* now = QoUtGetInstPath(data, e);
  if (!now) return false;
  const std::string at = now;
  QoMMemFree(now, e);
  struct {
    const char* from;
    const char* to;
  } moved{path, at.c_str()};
  e = 0;
  Exec(at.c_str(), QO_LOCAL, "RENAME", 0, nullptr, e);
  e = 0;
  ExecFirst(at.c_str(), QO_UPLOCAL, "MUSERenameSvc", reinterpret_cast<QoWord>(&moved), e);
  e = 0;
  QoUtRefNotify(at.c_str(), QO_REF_RENAME, e);
  e = 0;
  ExecFirst(at.c_str(), QO_LOCAL, "DrawGfx", 0, e);
  e = 0;
  ExecFirst(at.c_str(), QO_UPLOCAL, "UpdateGfx", 0, e);
  if (autoSave) {
    e = 0;
    ExecFirst(at.c_str(), QO_UPLOCAL, "AutoSaveInit", 0, e);
    e = 0;
    ExecFirst(at.c_str(), QO_LOCAL, "AutoSave", 0, e);
  }
  return true;
}

}  // namespace

void QoRmtRename(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  const std::string name = FirstWord(m->args);
  if (name.size() > QO_OBJECT_NAME_MAX) {
    // the scenario file could not list it, nor the object's file name hold it
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "RENAME %s refused: the new name has %zu bytes; object names hold at most %zu",
                   path, name.size(), QO_OBJECT_NAME_MAX);
    m->status = QO_RMT_FAIL;
    return;
  }
  if (!QoApRmtMsgValidName(name.c_str())) {
    m->status = QO_RMT_FAIL;
    return;
  }
  QoErr e = 0;
  // The name is the browser's to hand on: a copy that lives through the call.
  std::string arg = name;  // NOLINT(performance-unnecessary-copy-initialization): see above
  if (Has(path, QO_UPLOCAL, "UiRenameInstance")) {
    const QoWord now =
        ExecFirst(path, QO_UPLOCAL, "UiRenameInstance", reinterpret_cast<QoWord>(arg.c_str()), e);
    if (e || !now) m->status = QO_RMT_FAIL;
    return;
  }
  if (!RenameInCore(path, name)) m->status = QO_RMT_FAIL;
}
