#include "remote/QoScRmtMsg.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "math/QoUtUnits.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoIvRmtMsg.h"
#include "remote/QoRmtRename.h"
#include "remote/QoRmtUnitCmds.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtDateText.h"

namespace {

// The window information BATCHGRAPHICS OFF asks for once and keeps for the run.
QoWord g_winInfo = 0;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void GetEpoch(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoErr e = 0;
  const char* epoch = reinterpret_cast<const char*>(ExecFirst(path, QO_LOCAL, "Epoch", 0, e));
  char out[QO_UT_TEXT_SIZE] = "";
  QoErr ce = 0;
  if (!e && epoch && *epoch) QoUtDateConvert(epoch, QO_DATE_UTCG, out, m->units ? m->units->dateUnit : QO_DATE_UTCG, ce);
  if (e || !epoch || !*epoch || ce || !*out) {
    m->status = QO_RMT_FAIL;
    return;
  }
  m->reply = QoUtFileNewText(out);
}

// Drawing that nobody answers is not a failure of the command.
bool Drew(QoErr e) { return e == 0 || e == QO_ERR_NO_HANDLER; }

void BatchGraphics(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoTRmtConnection* c = m->connection;
  std::vector<std::string> w = QoRmtArgWords(m->args);
  const std::string word = w.empty() ? "" : Upper(w[0]);
  if (!c || (word != "ON" && word != "OFF")) {
    m->status = QO_RMT_FAIL;
    return;
  }
  QoErr e = 0;
  if (word == "ON") {
    c->graphics = 0;
    // a second ON keeps the batch gathered so far
    if (!c->pending) c->pending = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
    return;
  }
  c->graphics = 1;
  if (QoUtHasHandler(path, QO_UPLOCAL, "WinInfo", e) == 1) {
    QoErr we = 0;
    if (!g_winInfo) g_winInfo = ExecFirst(path, QO_UP, "WinInfo", 0, we);
    if (!g_winInfo) m->status = QO_RMT_FAIL;
  }
  if (m->status == QO_RMT_OK) {
    QoErr de = 0;
    Exec(path, QO_DOWN, "DrawGfx", g_winInfo, nullptr, de);
    QoErr ue = 0;
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", g_winInfo, ue);
    if (!Drew(de) || !Drew(ue)) m->status = QO_RMT_FAIL;
  }
  QoErr be = 0;
  ExecFirst(path, QO_UP, "UiBrowsAddInstList", reinterpret_cast<QoWord>(c->pending), be);
  if (c->pending) QoUtListDestroyShallow(c->pending, e);
  c->pending = nullptr;
}

}  // namespace

QoWord QoScRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!m || !m->command) return data;
  for (char* p = m->command; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  const std::string cmd = m->command;
  if (cmd == "GETEPOCH") GetEpoch(path, m);
  else if (cmd == "ACCESSGFX") QoIvRmtMsgAccessGfx(path, m);
  else if (cmd == "ALLACCESS") QoIvRmtMsgAllAccess(path, m);
  else if (cmd == "BATCHGRAPHICS") BatchGraphics(path, m);
  else if (cmd == "RENAME") QoRmtRename(path, m);
  else if (cmd == "SETGUIUNITS") QoRmtSetUnits(path, m, 0);
  else if (cmd == "SETREPORTUNITS") QoRmtSetUnits(path, m, 1);
  else if (cmd == "SHOWUNITS") QoRmtShowUnits(path, m);
  else if (cmd == "TLEFILELOAD") QoScRmtTleFileLoad(path, m);
  else if (cmd == "LABEL") QoScRmtLabel(path, data, m);
  else if (cmd == "SUBOBJUNLOAD") QoRmtSubObjUnload(path, m);
  else if (cmd == "PRINT") QoScRmtPrint(path, m);
  else if (cmd == "ZOOM") QoScRmtZoom(path, m);
  else if (cmd == "MEASURE") QoScRmtMeasure(path, m);
  else if (cmd == "ASPECTRATIO") QoScRmtAspectRatio(path, m);
  else if (cmd == "IMAGE") QoScRmtImage(path, m);
  else if (cmd == "WINDOW2D") QoScRmtWindow2D(path, m);
  return data;
}

namespace {
const QoTMethod kScenario[] = {{"RemoteMessage", QoScRmtMsgRemoteMessage, 0}};
}  // namespace

const QoTMethod* QoScRmtMsgMethods(int32_t* count) { return QoRmtMethodTable(kScenario, count); }

void QoScRmtMsgResetForTest() { g_winInfo = 0; }
