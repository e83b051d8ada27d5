/*
 * Turns a style name into a filled window request for a report, graph, dynamic display or strip
 * chart, and carries out the commands that open a report or graph window from outside. A name is
 * resolved to a style reference, the object loads that style through its own method, and only a
 * style with elements gets a title, type and object list. The display commands wrap this path:
 * they apply the command's times to the loaded style and pass the request to the panel manager.
 * While they run, a shared flag keeps message boxes away.
 */
#include "pages/reports/QoUiRpUtil.h"

#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "reports/QoReportOps.h"
#include "reports/QoRptIpc.h"
#include "reports/QoRptLib.h"
#include "reports/QoRptStyle.h"
#include "time/QoUtInterval.h"

namespace {

constexpr const char* kSource = "QoUiRpUtil";
// Nonzero while a display command runs. Display must clear it on each way out after setting it, or
// later failures in interactive use would show no message.
int32_t g_remote = 0;

struct Kind {
  // The title is a printf format that must take exactly two strings, the object's name and then
  // the style's.
  const char* type;
  const char* title;
  const char* suffix;
};
// by graph and dynamic flag
const Kind kKinds[2][2] = {{{QO_UI_RP_REPORT, "Report:  %s - %s", ".rst"},
                            {QO_UI_RP_DYNTEXT, "Dynamic Display:  %s - %s", ".rst"}},
                           {{QO_UI_RP_GRAPH, "Graph:  %s - %s", ".rsg"},
                            {QO_UI_RP_STRIPCHART, "Strip Chart:  %s - %s", ".rsg"}}};

// The error stays local, so a failed change of the busy state does not stop a window from opening.
void Busy(const char* path, bool on) {
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, on ? "SetBusy" : "SetNotBusy", 0, e);
}

void Tell(const char* path, const std::string& style, const char* second) {
  if (g_remote) return;
  Busy(path, false);
  QoUiWndInfo({"The style \"" + style + "\"", second});
}

// Both the answer and the kind must be 1; a path of another kind is turned down even if it can be
// read.
bool Readable(const std::string& file) {
  int32_t kind = 0;
  return QoUtFileIsReadable(file.c_str(), &kind) == 1 && kind == 1;
}

// The style's reference: the listed entry of that exact name, else a file of the name in
// the installation's, then the user's class folder.
QoTRptStyleRef* FindStyle(const char* path, QoWord self, const std::string& name, int32_t graph,
                          int32_t dynamic) {
  QoErr e = 0;
  QoTRptStyleRef* found = nullptr;
  if (QoTList* list =
          QoRptListStyles(self, graph ? QO_RPT_KIND_GRAPH : QO_RPT_KIND_REPORT, dynamic, e)) {
    for (int32_t i = 0; i < list->count && !found; ++i) {
      auto* r = static_cast<const QoTRptStyleRef*>(list->entries[i]);
      // A reference of its own is made because the list is deleted before returning; the caller
      // frees it.
      if (r->Name && name == r->Name) found = QoRptStyleRefNew(r->Directory, r->Name, r->Suffix, e);
    }
    QoErr de = 0;
    QoUtListDelete(list, de);
  }
  if (found) return found;
  // a name from outside goes into a file name only when it is a plain style name
  if (!QoRptStyleNameValid(name.c_str())) return nullptr;
  const char* suffix = graph ? ".rsg" : ".rst";
  char* file = nullptr;
  QoRptStyleNameConvert(name.c_str(), &file, 1);
  if (!file) return nullptr;
  const std::string fileName = file;
  QoMMemFree(file, e);
  QoErr ce = 0;
  const char* cls = QoUtGetClassName(path, ce);
  // The order decides: if both folders hold the file, the first one wins. A folder that could not
  // be determined stays empty and is skipped.
  std::string dirs[2];
  if (cls && !ce) {
    QoErr me = 0;
    if (char* d = QoRptMakeStyleDir(cls, 0, me)) {
      dirs[0] = d;
      QoMMemFree(d, me);
    }
  }
  QoErr ue = 0;
  if (char* d = QoRptGetClassStyleDir(path, ue)) {
    dirs[1] = d;
    QoMMemFree(d, ue);
  }
  for (const std::string& dir : dirs)
    if (!dir.empty() && Readable(dir + "/" + fileName + suffix))
      return QoRptStyleRefNew(dir.c_str(), name.c_str(), suffix, e);
  return nullptr;
}

}  // namespace

int32_t QoUiRpRemoteDisplay() { return g_remote; }
void QoUiRpSetRemoteDisplay(int32_t on) { g_remote = on; }

// Answers 1 with the request filled, else 0. Callers must test the answer and not err alone: err
// is set for a missing argument, while a style that is not found or is empty gives 0 with err
// still 0.
int32_t QoUiRpCreateByStyle(const char* path, const char* styleName, QoTUiWinRequest* request,
                            const char* objectName, int32_t graph, int32_t dynamic, QoErr& err) {
  err = 0;
  if (!path || !styleName || !request) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return 0;
  }
  // Any nonzero flag counts as 1, so graph 5 and dynamic 1 pick kKinds[1][1], the strip chart.
  const Kind& k = kKinds[graph ? 1 : 0][dynamic ? 1 : 0];
  const std::string name = styleName;
  Busy(path, true);
  QoErr e = 0;
  const QoWord self = QoUtGetInstData(path, e);
  QoTRptStyleRef* ref = self ? FindStyle(path, self, name, graph, dynamic) : nullptr;
  if (!ref) {
    Tell(path, name, "could not be located!");
    return 0;
  }
  QoErr le = 0;
  auto* style = reinterpret_cast<QoTRptStyle*>(
      ExecFirst(path, QO_UPLOCAL, "LoadRptStyle", reinterpret_cast<QoWord>(ref), le));
  QoRptStyleRefFree(ref, e);
  QoErr ce = 0;
  if (!style || le || QoRptCountElements(style, ce) == 0) {
    Tell(path, name, "has no contents!");
    return 0;
  }
  // each request its own title
  const std::string object = objectName ? objectName : "";
  // The two "%s" markers are counted although they are replaced, so the room always suffices.
  // "Graph:  %s - %s" has 15 characters; with "A1" and "Daily" the room is 15 + 2 + 5 + 1 = 23,
  // and the title needs 19 with its end.
  const size_t room = std::strlen(k.title) + object.size() + name.size() + 1;
  std::string title(room, '\0');
  std::snprintf(title.data(), room, k.title, object.c_str(), name.c_str());
  // Cuts the unused zero bytes, which would otherwise remain part of the string.
  title.resize(std::strlen(title.c_str()));
  request->title = title;
  request->type = k.type;
  request->inlineMenu = 0;
  request->flag = 1;
  request->objData = self;
  // A list already put in by the caller is kept; otherwise the window gets the object alone. The
  // entries are object words and not allocated memory, hence the list that frees nothing.
  if (!request->objects) {
    request->objects = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    if (request->objects) QoUtListAddEntry(reinterpret_cast<void*>(self), request->objects, e);
  }
  return 1;
}

int32_t QoUiRpCreateReport(const char* path, const char* styleName, QoTUiWinRequest* request,
                           const char* objectName, QoErr& err) {
  return QoUiRpCreateByStyle(path, styleName, request, objectName, 0, 0, err);
}
int32_t QoUiRpCreateGraph(const char* path, const char* styleName, QoTUiWinRequest* request,
                          const char* objectName, QoErr& err) {
  return QoUiRpCreateByStyle(path, styleName, request, objectName, 1, 0, err);
}
int32_t QoUiRpCreateDynDisplay(const char* path, const char* styleName, QoTUiWinRequest* request,
                               const char* objectName, QoErr& err) {
  return QoUiRpCreateByStyle(path, styleName, request, objectName, 0, 1, err);
}
int32_t QoUiRpCreateStripChart(const char* path, const char* styleName, QoTUiWinRequest* request,
                               const char* objectName, QoErr& err) {
  return QoUiRpCreateByStyle(path, styleName, request, objectName, 1, 1, err);
}

// A path with two access ends is named by the label of both, any other by its instance name. A
// null path or a failed lookup gives an empty string.
std::string QoUiRpWindowObjectName(const char* path) {
  std::string from, to;
  QoErr e = 0;
  if (path && QoRptAccessEnds(path, from, to)) return QoRptAccessLabel(from.c_str(), to.c_str());
  e = 0;
  const char* n = path ? QoUtGetInstName(path, e) : nullptr;
  return n && !e ? n : "";
}

namespace {

QoWord Display(const char* path, QoWord data, QoWord arg, QoErr& err, bool graph) {
  err = 0;
  auto* req = reinterpret_cast<QoTRptIpcRequest*>(arg);
  if (!path || !data || !req) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return 0;
  }
  auto* request = new QoTUiWinRequest;
  QoErr e = 0;
  // Must come before the request is filled, since that step adds the object itself only when no
  // list is there.
  if (!graph && req->objects) request->objects = QoUtListCopyShallow(req->objects, e);
  const std::string name = QoUiRpWindowObjectName(path);
  // Set before the style is looked up, because a missing or empty style would otherwise raise a
  // message box.
  g_remote = 1;
  QoErr ce = 0;
  const int32_t ok = graph ? QoUiRpCreateGraph(path, req->styleName, request, name.c_str(), ce)
                           : QoUiRpCreateReport(path, req->styleName, request, name.c_str(), ce);
  if (!ok) {
    g_remote = 0;
    QoUiWinRequestFree(request);
    err = ce;
    return 0;
  }
  // the Report extension's data is the style just loaded
  QoRptApplyIpcTimes(reinterpret_cast<QoTRptStyle*>(data), req);
  request->expansion = nullptr;
  const char* type = graph ? QO_UI_RP_GRAPH : QO_UI_RP_REPORT;
  request->type = type;
  const size_t len = std::strlen(type) + 1;
  auto* panel = static_cast<char*>(QoMMemAlloc(len, 1, e));
  if (panel) std::memcpy(panel, type, len);
  QoTUiPanelMgrArg pm{request, panel};
  // A separate error, so that leftovers in e from the earlier steps cannot make an opened window
  // count as failed.
  QoErr pe = 0;
  ExecFirst(path, QO_UPLOCAL, "UiPanelMgrIPC", reinterpret_cast<QoWord>(&pm), pe);
  g_remote = 0;
  // a window that could not be opened is a failed command, not a done one
  if (pe) {
    err = pe;
    return 0;
  }
  return data;
}

}  // namespace

QoWord DisplayRptIPC(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Display(path, data, arg, err, false);
}
// Unlike the report command, this one does not take over the command's object list.
QoWord DisplayGraphIPC(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Display(path, data, arg, err, true);
}
