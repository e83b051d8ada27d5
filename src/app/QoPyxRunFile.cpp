#include "app/QoPyxRunFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/QoPyx.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "platform/PxCluster.h"
#include "remote/QoApRmtMsg.h"

namespace {

// Flushed line by line, so that a reader on a pipe sees each reply as it comes.
void PrintReply(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// A run spread over several processes: after every command they agree that each did the
// same. A command refused alike everywhere leaves them alike, and the file goes on as in one
// process; a command that failed on some only (a file missing on one node) stops them all,
// rank 0 saying which rank, where and why.
struct Spread {
  // The number of the current command on this rank, raised before each vote.
  int32_t commands = 0;
  bool stopped = false;
};
// Kept in a function because the hook is a plain function and has no other way to share state with
// the run.
Spread& TheSpread() {
  static Spread s;
  return s;
}

bool AgreeOnCommand(const char* command, bool ok, const char* cause) {
  Spread& s = TheSpread();
  const std::string where = "command " + std::to_string(++s.commands) + " '" + command + "'";
  pyx::ClusterTrace("done " + where);
  if (!pyx::ClusterSpread()) return true;
  pyx::ClusterVote first;
  const bool agreed = pyx::ClusterAgree(ok, where, ok ? "" : cause ? cause : "", true, &first);
  pyx::ClusterTrace("agreed");
  if (agreed) return true;
  if (!s.stopped && pyx::ClusterRank() == 0)
    std::fprintf(stderr, "pyx: rank %d %s %s%s%s; every rank stops\n", first.rank,
                 first.ok ? "stood elsewhere than rank 0, at" : "failed on", first.where.c_str(),
                 first.reason.empty() ? "" : ": ", first.reason.c_str());
  s.stopped = true;
  return false;
}

}  // namespace

QoErr QoPyxStartRemote(int32_t port) {
  QoErr e = 0;
  ExecFirst(QO_APP_PATH, QO_LOCAL, "RMHInit", 0, e);
  QoTPyxApp* a = QoPyxGetApp();
  if (!a) return e ? e : QO_RMT_ERR_NOT_ALLOWED;
  const QoTRmhInfo& r = a->rmh;
  // This path is only shown in the message below and never opened, so the tilde may stay
  // unexpanded.
  const std::string prefs =
      std::string(a->userDir ? a->userDir : "~/.local/share/pyx") + "/Defaults/_Default.ap";
  if (e) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, e, nullptr, 0,
                "Remote commands: the interface did not start (error %d); see the posts above",
                static_cast<int>(e));
  } else if (!r.allowConnect) {
    QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, nullptr, 0,
                "Remote commands are off (Ipc AllowConnect is not set in the preferences)");
  } else if (r.connectType == 1 && QoApRmtMsgListenPort() > 0) {
    QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, nullptr, 0,
                "Remote commands: listening on %s port %d for up to %d connections",
                r.listenAddress ? r.listenAddress : QO_RMH_DEFAULT_LISTEN, QoApRmtMsgListenPort(),
                r.maxConnections);
  } else {
    QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, nullptr, 0,
                "Remote commands: on, without a listener (connect type %d)", r.connectType);
  }
  // Without a required port the answer is 0 even if RMHInit failed, as the failure has been posted
  // above. With one, the listener must be on exactly that port and have at least one slot.
  if (!port || (r.allowConnect && r.connectType == 1 && QoApRmtMsgListenPort() == port &&
                r.maxConnections > 0))
    return 0;
  QoUtMsgPost(QO_MSG_ERROR, 1, 0, e, nullptr, 0,
              "Remote commands: nothing serves TCP port %d; %s. The Ipc block of %s sets "
              "AllowConnect On, MaxConnections 1 or more and ListenAddress",
              static_cast<int>(port),
              e == QO_RMT_ERR_BIND ? "the port is in use or may not be bound (see the post above)"
              : e                  ? "the listener could not be opened (see the post above)"
                                   : "connections are not allowed",
              prefs.c_str());
  // RMHInit may have succeeded and still left no such listener, so a zero error is replaced to
  // keep the answer non-zero.
  return e ? e : QO_RMT_ERR_NOT_ALLOWED;
}

std::string QoPyxCommandFileProblem(const std::string& file) {
  int32_t kind = 0;
  if (!QoUtFileIsReadable(file.c_str(), &kind)) {
    // Opened only to learn the reason from errno; if the open succeeds there is none, and a
    // general text is used.
    FILE* f = std::fopen(file.c_str(), "rb");
    std::string why = f ? "it cannot be read" : std::strerror(errno);
    if (f) std::fclose(f);
    return why;
  }
  if (kind != QO_FILE_KIND_FILE) return "it is not a file";
  return "";
}

int QoPyxRunCommandFile(const std::string& file) {
  const std::string problem = QoPyxCommandFileProblem(file);
  if (!problem.empty()) {
    std::fprintf(stderr, "pyx: cannot read the command file %s: %s\n", file.c_str(),
                 problem.c_str());
    return 2;
  }
  QoTPyxApp* a = QoPyxGetApp();
  if (!a) return 1;
  // The run has its connection whatever the preferences say; they are put back afterwards.
  QoTRmhInfo& r = a->rmh;
  // A plain copy of the settings; at the end three numbers are taken from it and the other fields
  // stay as the run left them.
  const QoTRmhInfo saved = r;
  r.allowConnect = 1;
  // its own connection comes on top of the slots, so that IPCFILE in it finds one
  r.maxConnections = std::max<int32_t>(saved.maxConnections, 1) + 1;
  r.pollPeriod = 0;
  QoErr e = 0;
  ExecFirst(QO_APP_PATH, QO_LOCAL, "RMHInit", 0, e);
  // of several processes only rank 0 prints
  QoApRmtMsgSetFileEcho(pyx::ClusterRank() == 0 ? PrintReply : nullptr);
  QoApRmtMsgSetFileCommandHook(AgreeOnCommand);
  // Starts the command count at zero again and forgets a stop from an earlier run.
  TheSpread() = Spread{};
  QoErr fe = 0;
  if (!QoApRmtMsgAddFileConnection(QO_APP_PATH, 0, file.c_str(), fe)) {
    std::fprintf(stderr, "pyx: cannot run the command file %s\n", file.c_str());
    QoApRmtMsgSetFileEcho(nullptr);
    return 2;
  }
  for (;;) {
    int32_t n = 0, open = 0;
    // The table is fetched anew on each round, because handling commands can open and close
    // connections. The run lasts while any file connection is active, not just the first.
    QoTRmtConnection* t = QoApRmtMsgTable(&n);
    for (int32_t i = 0; i < n; ++i) open += t[i].active && t[i].type == QO_RMT_TYPE_FILE;
    if (!open || !r.allowConnect || TheSpread().stopped) break;
    QoErr ce = 0;
    ExecFirst(QO_APP_PATH, QO_LOCAL, "RMHCheck", reinterpret_cast<QoWord>(&r), ce);
    QoErr se = 0;
    if (ExecFirst(QO_APP_PATH, QO_LOCAL, "IsAppShuttingdown", 0, se)) break;  // QUITPYX
  }
  QoApRmtMsgSetFileEcho(nullptr);
  QoApRmtMsgSetFileCommandHook(nullptr);
  int32_t run = 0, failed = 0;
  QoApRmtMsgFileCounts(&run, &failed);
  QoErr ce = 0;
  ExecFirst(QO_APP_PATH, QO_LOCAL, "RMHClean", 0, ce);
  r.allowConnect = saved.allowConnect;
  r.maxConnections = saved.maxConnections;
  r.pollPeriod = saved.pollPeriod;
  // A disagreement between ranks gives 1 even where this rank had no failed command.
  if (TheSpread().stopped) return 1;
  if (pyx::ClusterSpread() && pyx::ClusterRank() == 0)
    std::fprintf(stderr, "pyx: %s: %d commands, %d failed, on %d processes\n", file.c_str(), run,
                 failed, pyx::ClusterSize());
  else
    std::fprintf(stderr, "pyx: %s: %d commands, %d failed\n", file.c_str(), run, failed);
  return failed ? 1 : 0;
}
