/*
 * Receives the scenario's remote commands and runs the handler whose row carries the command's
 * name. Handlers get the scenario's path and the message, do most of their work by sending further
 * messages to objects, and report through the message's status and reply rather than through the
 * method's error. Three things outlive a single command: the cached window information, the
 * connection's graphics flag with its pending list between BATCHGRAPHICS ON and OFF, and the stack
 * of map pick requests, which a later click answers through a callback on the map windows.
 */
#include "remote/QoScRmtMsg.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbErrors.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "graphics/QoGxMapWin.h"
#include "objects/scenario/QoScen.h"
#include "pages/scenario/QoUiMapPages.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoIvRmtMsg.h"
#include "remote/QoRmtAnim.h"
#include "remote/QoRmtAsync.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtRename.h"
#include "remote/QoRmtTime.h"
#include "remote/QoRmtUnitCmds.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

// The window information BATCHGRAPHICS OFF asks for once and keeps for the run.
QoWord g_winInfo = 0;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Converts the scenario's epoch from Gregorian UTC to the connection's date unit, or leaves it in
// Gregorian UTC when the message has no units. The buffer starts empty, so a conversion that
// reports no error but writes nothing still counts as a failure.
void GetEpoch(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoErr e = 0;
  const char* epoch = reinterpret_cast<const char*>(ExecFirst(path, QO_LOCAL, "Epoch", 0, e));
  char out[QO_UT_TEXT_SIZE] = "";
  QoErr ce = 0;
  if (!e && epoch && *epoch)
    QoUtDateConvert(epoch, QO_DATE_UTCG, out, m->units ? m->units->dateUnit : QO_DATE_UTCG, ce);
  if (e || !epoch || !*epoch || ce || !*out) {
    m->status = QO_RMT_FAIL;
    return;
  }
  m->reply = QoUtFileNewText(out);
}

// Drawing that nobody answers is not a failure of the command.
bool Drew(QoErr e) { return e == 0 || e == QO_ERR_NO_HANDLER; }

// ON clears the connection's graphics flag and opens the pending list; OFF sets the flag again,
// redraws, then hands the pending objects to the browser and drops the list. A failed redraw sets
// the status but does not stop the handover, so the batch is closed either way.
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
  // Window information is asked for only where something answers it. Without a handler the drawing
  // below goes ahead with whatever is cached, which is 0 at first.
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
  // objects unloaded since they were gathered are not handed on
  for (int32_t i = c->pending ? QoUtListNumEntries(c->pending, e) : 0; i >= 1; --i) {
    // Entries count from 1 and are walked from the last down, so a removal shifts only those
    // already seen: taking out entry 2 of 3 moves the old third one, and entry 1 is still next.
    // The path serves only as a test that the object exists, and is freed at once.
    QoErr pe = 0;
    char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(QoUtListGetNthEntry(i, c->pending, pe)), pe);
    if (p)
      QoMMemFree(p, pe);
    else
      QoUtListRemoveNthEntry(i, c->pending, pe);
  }
  QoErr be = 0;
  // The list must be handed over before it is destroyed. The shallow destroy frees the list but
  // not the instances in it, and the null lets the next ON start a fresh batch.
  ExecFirst(path, QO_UP, "UiBrowsAddInstList", reinterpret_cast<QoWord>(c->pending), be);
  if (c->pending) QoUtListDestroyShallow(c->pending, e);
  c->pending = nullptr;
}

// The error is dropped, so a busy sign that nobody shows does not affect the command.
void Busy(const char* path, const char* msg) {
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, msg, 0, e);
}

// There is no early return between the two Busy calls, so the busy state is lifted after a failed
// removal too.
void RemoveAllAccess(const char* path, QoTRmtMsg* m) {
  Busy(path, "SetBusy");
  m->status = QO_RMT_OK;
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "RemoveAllAccess", 0, e);
  if (e) m->status = QO_RMT_FAIL;
  Busy(path, "SetNotBusy");
}

// Saves into the directory given as the first word, or into the current database directory without
// one. A given directory is made current only for the save: it is set before and the former one is
// put back afterwards, whether or not the save worked.
void QuickSave(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoErr e = 0;
  const char* db = reinterpret_cast<const char*>(ExecFirst(path, QO_UP, "Database", 0, e));
  // Kept as a string of its own, because the directory is changed below and this value is needed
  // to restore it.
  const std::string current = db && !e ? db : "";
  std::vector<std::string> w = QoRmtArgWords(m->args, " \n");
  const std::string dir = w.empty() ? current : w[0];
  if (!w.empty()) {
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(dir.c_str()), e);
  }
  const std::string self = path;
  // The request borrows the text of self and dir, so both strings must outlive the call that uses
  // it.
  QoTDbSaveRequest req{self.c_str(), dir.c_str(), 1, 0, 0, 0};
  QoErr se = 0;
  ExecFirst(path, QO_LOCAL, "QuickSave", reinterpret_cast<QoWord>(&req), se);
  // a save that did not happen is not answered as done
  if (se) m->status = QO_RMT_FAIL;
  if (!w.empty()) {
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "SetDBase", reinterpret_cast<QoWord>(current.c_str()), e);
  }
}

void SetCentralBody(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  std::vector<std::string> w = QoRmtArgWords(m->args, " \n");
  if (w.empty()) {
    m->status = QO_RMT_FAIL;
    return;
  }
  std::string name = w[0];
  // Words are split at blanks and newlines only, so a line ending in CR LF leaves the CR on the
  // name: "Earth\r" has to become "Earth" before the lookup.
  if (!name.empty() && name.back() == '\r') name.pop_back();
  QoErr e = 0;
  if (!QoAsCbFind(name.c_str(), e) || e) {
    // acknowledged, the peer would take the body as set
    std::string known;
    int32_t n = 0;
    QoErr ne = 0;
    char** names = QoAsCbGetNames(&n, ne);
    for (int32_t i = 0; names && i < n; ++i)
      known += std::string(known.empty() ? "" : ", ") + names[i];
    QoUtFreeNames(names, n);
    // the bodies' own code, naming the body refused and the ones there are
    const std::string why = "SETCENTRALBODY: " + name + " is no central body; the bodies are " +
                            (known.empty() ? std::string("none") : known);
    // The lookup can come back empty without an error, and then this code stands in so that the
    // refusal still carries one.
    const QoErr code = e ? e : QO_AS_ERR_NOT_REGISTERED;
    QoUtErrorPost(QoUtErrorRaise(QoErrModule::Bodies, code), __FILE__, __LINE__, name.c_str(),
                  why.c_str());
    m->status = QO_RMT_FAIL;
    return;
  }
  e = 0;
  ExecFirst(path, QO_LOCAL, "UpdateProjGfx", 0, e);
}

// The pick callbacks this handler puts on the map windows.
constexpr const char* kPickName = "ScRmtAsyncPick";
constexpr int32_t kPickKind = 1;

void QoScRmtAsyncPickCallback(const QoTGxMapPoint* point, QoWord);

// Runs fn on the maps open at this moment. With no map system nothing happens, and empty slots are
// passed over.
void ForEachMap(void (*fn)(QoTGxMapEntry*)) {
  QoTGxMapSystem* sys = QoGxMapSystemFind();
  for (int32_t i = 0; sys && i < sys->count; ++i)
    if (sys->maps[i]) fn(sys->maps[i]);
}

// Adding and removing both build their record here, so the name, kind and function given to the
// two calls cannot drift apart. The cast is needed because the record's name field is not const.
QoTGxMapCallback PickRecord() {
  return QoTGxMapCallback{const_cast<char*>(kPickName), kPickKind, kPickKind,
                          QoScRmtAsyncPickCallback, 0};
}

void AddPick(QoTGxMapEntry* entry) {
  QoTGxMapCallback cb = PickRecord();
  QoErr e = 0;
  QoGxMapAddCallback(kPickName, entry, &cb, e);
}

void RemovePick(QoTGxMapEntry* entry) {
  QoTGxMapCallback cb = PickRecord();
  QoErr e = 0;
  QoGxMapRemoveCallback(kPickName, entry, &cb, e);
}

// Answers a click on a map for the request at the head of the stack: the position is written as
// text and sent to the requester. A request with repeat 0 is then unlinked and freed, while a
// repeating one stays for the next click.
void QoScRmtAsyncPickCallback(const QoTGxMapPoint* point, QoWord) {
  QoTRmtAsyncPick** head = QoRmtAsyncPickStack();
  QoTRmtAsyncPick* req = head ? *head : nullptr;
  // With no request waiting, the callbacks have no further use and are taken off, so later clicks
  // do not come here again.
  if (!req) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Async callback and no Async Lat/Lon pick in effect");
    ForEachMap(RemovePick);
    return;
  }
  if (req->repeat == 0) ForEachMap(RemovePick);
  char text[64];
  // The factor is 180 divided by pi, turning radians into degrees with five decimals: a latitude
  // of 0.5 gives 28.64789. The width of 8 is a minimum, so -1.2 gives the nine characters of
  // -68.75494.
  std::snprintf(text, sizeof text, "%8.5f %8.5f", point ? point->lat * 57.29577951308232 : 0.0,
                point ? point->lon * 57.29577951308232 : 0.0);
  QoErr e = 0;
  // The requester may have been unloaded since it asked. Then there is no path and nothing is
  // sent, but the request is still cleaned up below.
  char* asker = QoUtGetInstPath(req->requester, e);
  if (asker) {
    // The message borrows the request's strings and the local text, so the request may be freed
    // only after the send. A null name is sent with length 0.
    QoTRmtAsyncMsg msg{static_cast<int32_t>(std::strlen(req->name ? req->name : "")),
                       req->name,
                       req->identifier,
                       static_cast<int32_t>(std::strlen(text)),
                       text,
                       req->conn};
    e = 0;
    ExecFirst(asker, QO_UP, "IPCAsyncWrite", reinterpret_cast<QoWord>(&msg), e);
    QoMMemFree(asker, e);
  }
  if (req->repeat == 0) {
    *head = req->next;
    // The two strings come from the memory module and go back to it, while the record itself is
    // released with delete. The stack head has already moved on, so it never points at freed
    // memory.
    QoMMemFree(req->name, e);
    QoMMemFree(req->identifier, e);
    delete req;
  }
}

// The request function keeps the stack and says what the maps need: 1 puts the callback on them, 2
// takes it off, and any other answer leaves them alone.
void AsyncLatLonPick(QoWord data, QoTRmtMsg* m) {
  const int32_t r = QoRmtAsyncPickRequest(data, m, QoRmtAsyncPickStack());
  if (r == 1)
    ForEachMap(AddPick);
  else if (r == 2)
    ForEachMap(RemovePick);
}

// Upper-cases the arguments in place, so the handler need not care about letter case, and sends
// them with the connection's units. The request also carries the answer back: on a refusal its why
// field may hold the reason.
void MapAttribs(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  for (char* p = m->args; p && *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  QoTUiMapAttribsRequest req{0, m->units, m->args, {}};
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "UiIPCMapPropSheetsAttributes", reinterpret_cast<QoWord>(&req), e);
  if (e) {
    m->status = QO_RMT_FAIL;
    // the peer reads a bare NACK; what was refused goes to the log
    if (!req.why.empty())
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, e, "MAPATTRIBS: %s", req.why.c_str());
  }
}

// The Scenario's command set.
const QoTRmtCmdRow<QoRmtCmdFn> kScenarioCommands[] = {
    {"GETEPOCH", [](const char* path, QoWord data, QoTRmtMsg* m) { GetEpoch(path, m); }},
    {"ACCESSGFX",
     [](const char* path, QoWord data, QoTRmtMsg* m) { QoIvRmtMsgAccessGfx(path, m); }},
    {"ALLACCESS",
     [](const char* path, QoWord data, QoTRmtMsg* m) { QoIvRmtMsgAllAccess(path, m); }},
    {"BATCHGRAPHICS", [](const char* path, QoWord data, QoTRmtMsg* m) { BatchGraphics(path, m); }},
    {"RENAME", [](const char* path, QoWord data, QoTRmtMsg* m) { QoRmtRename(path, m); }},
    {"SETGUIUNITS", [](const char* path, QoWord data, QoTRmtMsg* m) { QoRmtSetUnits(path, m, 0); }},
    {"SETREPORTUNITS",
     [](const char* path, QoWord data, QoTRmtMsg* m) { QoRmtSetUnits(path, m, 1); }},
    {"SHOWUNITS", [](const char* path, QoWord data, QoTRmtMsg* m) { QoRmtShowUnits(path, m); }},
    {"GETTIMEPERIOD",
     [](const char* path, QoWord data, QoTRmtMsg* m) { QoRmtTimeGetTimePeriod(path, m); }},
    {"GETANIMTIME", [](const char* path, QoWord data, QoTRmtMsg* m) { QoRmtAnimGetTime(m); }},
    {"ANIMFRAMERATE", [](const char* path, QoWord data, QoTRmtMsg* m) { QoRmtAnimFrameRate(m); }},
    {"ANIMATE", [](const char* path, QoWord data, QoTRmtMsg* m) { QoRmtAnimate(path, data, m); }},
    {"QUICKSAVE", [](const char* path, QoWord data, QoTRmtMsg* m) { QuickSave(path, m); }},
    {"SETEPOCH", [](const char* path, QoWord data, QoTRmtMsg* m) { QoRmtTimeSetEpoch(path, m); }},
    {"REMOVEALLACCESS",
     [](const char* path, QoWord data, QoTRmtMsg* m) { RemoveAllAccess(path, m); }},
    {"SETTIMEPERIOD",
     [](const char* path, QoWord data, QoTRmtMsg* m) { QoRmtTimeSetTimePeriod(path, m); }},
    {"SETCENTRALBODY",
     [](const char* path, QoWord data, QoTRmtMsg* m) { SetCentralBody(path, m); }},
    {"ASYNCLATLONPICK",
     [](const char* path, QoWord data, QoTRmtMsg* m) { AsyncLatLonPick(data, m); }},
    {"CONVERTDATE", [](const char* path, QoWord data, QoTRmtMsg* m) { QoRmtTimeConvertDate(m); }},
    {"MAPATTRIBS", [](const char* path, QoWord data, QoTRmtMsg* m) { MapAttribs(path, m); }},
    {"TLEFILELOAD",
     [](const char* path, QoWord data, QoTRmtMsg* m) { QoScRmtTleFileLoad(path, m); }},
    {"LABEL", [](const char* path, QoWord data, QoTRmtMsg* m) { QoScRmtLabel(path, data, m); }},
    {"SUBOBJUNLOAD",
     [](const char* path, QoWord data, QoTRmtMsg* m) { QoRmtSubObjUnload(path, m); }},
    {"PRINT", [](const char* path, QoWord data, QoTRmtMsg* m) { QoScRmtPrint(path, m); }},
    {"ZOOM", [](const char* path, QoWord data, QoTRmtMsg* m) { QoScRmtZoom(path, m); }},
    {"MEASURE", [](const char* path, QoWord data, QoTRmtMsg* m) { QoScRmtMeasure(path, m); }},
    {"ASPECTRATIO",
     [](const char* path, QoWord data, QoTRmtMsg* m) { QoScRmtAspectRatio(path, m); }},
    {"IMAGE", [](const char* path, QoWord data, QoTRmtMsg* m) { QoScRmtImage(path, m); }},
    {"WINDOW2D", [](const char* path, QoWord data, QoTRmtMsg* m) { QoScRmtWindow2D(path, m); }},
    {"SAVEMAP", [](const char* path, QoWord data, QoTRmtMsg* m) { QoScRmtSaveMap(path, m); }},
};

}  // namespace

// Upper-cases the command in place, since the rows hold upper-case names; the handlers see that
// form as well. A message without a command, or one with no matching row, is passed over with its
// status untouched. The data word is returned unchanged in every case, and err stays 0 even when a
// handler fails.
QoWord QoScRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  if (!m || !m->command) return data;
  for (char* p = m->command; *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  if (const auto* r = QoRmtFindCmd(kScenarioCommands, m->command)) r->fn(path, data, m);
  return data;
}

namespace {
// The one method offered here. Commands are told apart by the rows above, so a new command needs a
// row there and no entry in this table.
const QoTMethod kScenario[] = {{"RemoteMessage", QoScRmtMsgRemoteMessage, 0}};
}  // namespace

const QoTMethod* QoScRmtMsgMethods(int32_t* count) { return QoRmtMethodTable(kScenario, count); }

// Forgets the cached window information, so the next BATCHGRAPHICS OFF asks for it again.
void QoScRmtMsgResetForTest() { g_winInfo = 0; }
