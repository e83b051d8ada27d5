// The pyx program.
#include <cstdio>

#include "app/QoPyxInit.h"
#include "app/QoPyxStartScen.h"
#include "core/QoUtError.h"

namespace {

const char* StatusText(int32_t status) {
  switch (status) {
    case QO_STEP_DONE: return "done";
    case QO_STEP_FAILED: return "FAILED";
    case QO_STEP_ABSENT: return "not built yet";
    case QO_STEP_SKIPPED: return "skipped";
    default: return "not run";
  }
}

}  // namespace

int main(int argc, char** argv) {
  QoErr err = 0;
  // Until the message window exists, errors go to standard error.
  QoUtErrorSetOutput(QO_ERROUT_ON, nullptr, err);
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__, "Pyx 4.0 starting");

  QoErr stop = QoPyxInit();
  for (const QoTPyxStepResult& r : QoPyxInitReport()) {
    QoUtMsgPost(r.status == QO_STEP_FAILED ? QO_MSG_WARNING : QO_MSG_INFO, 1, 0, r.code, __FILE__,
                __LINE__, "Start-up step %2d, %s: %s%s%s", r.number, r.name.c_str(),
                StatusText(r.status), r.note.empty() ? "" : " - ", r.note.c_str());
  }
  size_t failures = QoPyxRegFailures().size();
  if (stop) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, stop, __FILE__, __LINE__,
                "Pyx cannot start: the %s failed (error %u)", QoPyxInitStoppedAt().c_str(),
                static_cast<unsigned>(stop));
  } else {
    QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__, "Pyx 4.0 started (%zu %s)", failures,
                failures == 1 ? "registration failed" : "registrations failed");
    QoErr scErr = 0;
    for (const std::string& line : QoPyxStartScenario(scErr))
      QoUtMsgPost(scErr ? QO_MSG_WARNING : QO_MSG_INFO, 1, 0, scErr, __FILE__, __LINE__, "%s",
                  line.c_str());
    QoPyxRunSession();
  }

  QoPyxStop(err);
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, __FILE__, __LINE__, "Pyx 4.0 stopped");
  return stop || err ? 1 : 0;
}
