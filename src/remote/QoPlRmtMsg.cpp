/*
 * Answers a planet's remote commands. The handler upper-cases the command word in the message
 * itself, finds its table row and runs that row's function, which answers through the message. A
 * word without a row has no other effect, and the data word comes back as it was given.
 */
#include "remote/QoPlRmtMsg.h"

#include <cctype>

#include "core/QoRmtMsg.h"
#include "remote/QoIvRmtMsg.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtConstraint.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoRmtRename.h"
#include "remote/QoUtRmtMsg.h"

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
    // Drawing errors are dropped: the constraint is already set by now, so a failed redraw must
    // not turn the status into a failure.
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  }
}

// The Planet's command set.
const QoTRmtCmdRow<QoRmtCmdFn> kPlanetCommands[] = {
    {"LABEL", QoPlRmtLabel, 5},
    {"SUBOBJUNLOAD", [](const char* path, QoWord, QoTRmtMsg* m) { QoRmtSubObjUnload(path, m); }},
    {"RENAME", [](const char* path, QoWord, QoTRmtMsg* m) { QoRmtRename(path, m); }},
    {"SETCONSTRAINT", [](const char* path, QoWord, QoTRmtMsg* m) { SetConstraint(path, m); }, 13},
};

}  // namespace

QoWord QoPlRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  // A null message or command is ignored without raising an error.
  if (!m || !m->command) return data;
  for (char* p = m->command; *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  if (const auto* r = QoRmtFindCmd(kPlanetCommands, m->command)) r->fn(path, data, m);
  return data;
}

namespace {
const QoTMethod kPlanet[] = {{"RemoteMessage", QoPlRmtMsgRemoteMessage, 0}};
}  // namespace

const QoTMethod* QoPlRmtMsgMethods(int32_t* count) { return QoRmtMethodTable(kPlanet, count); }
