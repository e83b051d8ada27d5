// The report and graph commands of the remote command interface (REPORT, GRAPH, GETREPORT)
// and the Report extension's handlers behind them.
#pragma once
#include <string>
#include <vector>

#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

// Modes of a request.
enum : int32_t {
  QO_RPT_IPC_DISPLAY = 0,
  QO_RPT_IPC_SAVEAS = 2,
  QO_RPT_IPC_EXPORT = 3,
  QO_RPT_IPC_LINES = 4,
  QO_RPT_IPC_EXPORTCOMPLETE = 5,
  // the lines of QO_RPT_IPC_LINES as a QoTRmtReplyLines (spooled when the rows go in slices)
  QO_RPT_IPC_LINES_READ = 6,
};

struct QoTRptIpcRequest {
  const char* styleName;
  const char* fileName;  // environment references expanded, or null
  int32_t mode;
  double* interval;  // {start, stop} epoch seconds, or null
  double* step;      // s, or null
  QoTList* objects;  // object data records, or null
};

// What a command's arguments say, before anything is sent.
struct QoTRptIpcParsed {
  int32_t mode = 0;
  std::string style;
  std::string file;
  bool hasFile = false;
  std::vector<std::string> paths;
  bool hasTimes = false;
  std::string start, stop;
  double step = 0;
};
// command: "REPORT", "GRAPH" or "GETREPORT". 0 on success, -1 for a syntax error.
int32_t QoRptIpcParse(const char* command, const char* args, QoTRptIpcParsed& out);

// Finds or creates the (temporary, computed) access between two objects and answers its data
// record; *temporary is set to 1 for an access made for the command, which the command unloads
// once its report is made. Installed by the access subsystem; without one, commands over
// object paths fail.
using QoTRptAccessFinder = QoWord (*)(const char* fromPath, const char* toPath, int32_t* temporary,
                                      QoErr& err);
void QoRptSetAccessFinder(QoTRptAccessFinder finder);

// The Report extension: NEW, SaveRptStyle, LoadRptStyle, UNLOAD, CreateRptIPC, ProcessRptIPC,
// ReturnRptIPC, DisplayRptIPC, DisplayGraphIPC, CreateGraphIPC, ProcessGphIPC, RemoteMessage.
const QoTMethod* QoRptReportMethods(int32_t* count);
// A command's interval goes into the sections over time (PropMask 2 or 4), its step into the
// sampled ones (2).
struct QoTRptStyle;
void QoRptApplyIpcTimes(QoTRptStyle* style, const QoTRptIpcRequest* req);
// The windows' remote entries behind DisplayRptIPC and DisplayGraphIPC, installed by the
// report windows; without them the entries refuse (null: refuse again).
void QoRptSetWindowEntries(QoTHandlerFn displayReport, QoTHandlerFn displayGraph);
// The graph windows' remote graph-to-file entry behind CreateGraphIPC (null: refuse again).
void QoRptSetGraphFileEntry(QoTHandlerFn createGraph);
QoWord QoRptCreateRptIPC(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoRptRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err);
