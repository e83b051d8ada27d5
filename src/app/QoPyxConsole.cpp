#include "app/QoPyxConsole.h"

#include <cstdio>
#include <string>

#include "core/QoUtError.h"

namespace {

// The line of the step that runs, until something is printed under it.
std::string g_pending;

void ShowPending() {
  if (g_pending.empty()) return;
  std::string line = std::move(g_pending);
  g_pending.clear();
  QoUtMsgConsole(QO_MSG_INFO, 1, 0, 0, nullptr, 0, line.c_str());
}

int32_t ErrorOut(QoErr code, const char* text, int line, QoWord) {
  ShowPending();
  static std::string shown;  // the reason written under the last first post
  QoUtErrorWrite(stderr, code, text, line, shown);
  return 0;
}

int32_t MessageOut(int severity, int flush, int id, QoErr code, const char* file, int line,
                   const char* text) {
  // debug messages are not shown, so they need no step line above them
  if (severity >= QO_MSG_INFO) ShowPending();
  return QoUtMsgConsole(severity, flush, id, code, file, line, text);
}

void Begin(int32_t number, const char* name) {
  char head[160];
  std::snprintf(head, sizeof head, "Start-up step %2d, %s:", number, name);
  g_pending = head;
}

void End(const QoTPyxStepResult& r) {
  g_pending.clear();  // the result line stands for it
  int severity = r.status == QO_STEP_FAILED    ? QO_MSG_ERROR
                 : r.status == QO_STEP_WARNING ? QO_MSG_WARNING
                                               : QO_MSG_INFO;
  QoUtMsgPost(severity, 1, 0, r.code, nullptr, 0, "Start-up step %2d, %s: %s%s%s", r.number,
              r.name.c_str(), QoPyxStepStatusText(r.status), r.note.empty() ? "" : " - ",
              r.note.c_str());
}

const QoTPyxInitWatch kWatch{Begin, End};

}  // namespace

void QoPyxConsoleStart() {
  QoTErrorOutput out{nullptr, ErrorOut, 0};
  QoErr err = 0;
  QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_CALLBACK, &out, err);
  QoUtMsgSetHandler(0, 0, MessageOut);
  QoUtMsgSetHandler(0, 1, MessageOut);
}

const QoTPyxInitWatch* QoPyxConsoleWatch() { return &kWatch; }
