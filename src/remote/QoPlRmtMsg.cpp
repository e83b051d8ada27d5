#include "remote/QoPlRmtMsg.h"

#include <cctype>
#include <string>

#include "remote/QoIvRmtMsg.h"
#include "remote/QoRmtConstraint.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoRmtRename.h"
#include "remote/QoUtRmtMsg.h"
#include "core/QoRmtMsg.h"

namespace {

void SetConstraint(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoTRmtCnstrCmd c{0, m->units, m->args};
  QoErr se = 0;
  ExecFirst(path, QO_LOCAL, "SetBscConstraintIPC", reinterpret_cast<QoWord>(&c), se);
  if (se) {
    m->status = QO_RMT_FAIL;
    QoRmtPostArgError(se, m->args, "SETCONSTRAINT");
    return;
  }
  if (m->redraw) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  }
}

}  // namespace

QoWord QoPlRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!m || !m->command) return data;
  for (char* p = m->command; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  const std::string cmd = m->command;
  if (cmd.compare(0, 5, "LABEL") == 0) QoPlRmtLabel(path, data, m);
  else if (cmd == "SUBOBJUNLOAD") QoRmtSubObjUnload(path, m);
  else if (cmd == "RENAME") QoRmtRename(path, m);
  else if (cmd.compare(0, 13, "SETCONSTRAINT") == 0) SetConstraint(path, m);
  return data;
}

namespace {
const QoTMethod kPlanet[] = {{"RemoteMessage", QoPlRmtMsgRemoteMessage, 0}};
}  // namespace

const QoTMethod* QoPlRmtMsgMethods(int32_t* count) { return QoRmtMethodTable(kPlanet, count); }
