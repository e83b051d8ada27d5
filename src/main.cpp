// The pyx program.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/QoPyx.h"
#include "app/QoPyxCmdLine.h"
#include "app/QoPyxConsole.h"
#include "app/QoPyxInit.h"
#include "app/QoPyxQtModule.h"
#include "app/QoPyxRunFile.h"
#include "app/QoPyxStartScen.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtil.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxSeg.h"
#include "platform/PxCluster.h"
#include "reports/QoRptIpc.h"
#include "reports/QoRptStyle.h"

namespace {

// The drawing device of a run without windows, from the Qt module when the first map is
// drawn; a module that cannot be loaded is said, and the map has no device to draw on.
void InstallCanvas() {
  std::string why;
  auto install =
      reinterpret_cast<void (*)()>(QoPyxQtModuleSymbol("QoUiQtModuleInstallCanvas", why));
  if (!install) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, 0, nullptr, 0, "The drawing device is not there: %s",
                why.c_str());
    return;
  }
  install();
}

// GRAPH ... SAVEAS of a run without windows: the Qt module draws the chart offscreen. It is
// loaded with the first graph asked for; a module that cannot be loaded fails that command,
// saying why.
QoWord GraphToFile(const char* path, QoWord data, QoWord arg, QoErr& err) {
  static QoTHandlerFn save = nullptr;
  err = 0;
  if (!save) {
    std::string why;
    auto graphs =
        reinterpret_cast<QoTHandlerFn (*)()>(QoPyxQtModuleSymbol("QoUiQtModuleGraphFiles", why));
    save = graphs ? graphs() : nullptr;
    if (!save) {
      err = QO_RPT_ERR_MISSING;
      const std::string text =
          "a graph picture needs the drawing device, which is not there: " +
          (why.empty() ? std::string("the report windows could not be registered") : why);
      QoUtErrorPost(err, "pyx", __LINE__, path, text.c_str());
      return 0;
    }
  }
  return save(path, data, arg, err);
}

}  // namespace

int main(int argc, char** argv) {
  QoTPyxCmdLine cmd = QoPyxParseCmdLine(argc, argv);
  switch (cmd.action) {
    case QoTPyxCmdLine::kHelp:
      std::fputs(QoPyxUsage().c_str(), stdout);
      return 0;
    case QoTPyxCmdLine::kVersion:
      std::printf("%s\n", QO_APP_VERSION_TEXT);
      return 0;
    case QoTPyxCmdLine::kError:
      std::fprintf(stderr, "%s\n%s\n", cmd.error.c_str(), QO_PYX_USAGE_HINT);
      return 2;
    case QoTPyxCmdLine::kRun:
      break;
  }

  // a command file that cannot be run is said before the start-up, not after it
  if (!cmd.runFile.empty()) {
    const std::string problem = QoPyxCommandFileProblem(cmd.runFile);
    if (!problem.empty()) {
      std::fprintf(stderr, "pyx: cannot read the command file %s: %s\n", cmd.runFile.c_str(),
                   problem.c_str());
      return 2;
    }
  }
  // Started by an MPI launcher: every process runs the same command file without windows;
  // only rank 0 prints, writes and answers.
  if (pyx::ClusterLaunched()) {
    if (cmd.runFile.empty()) {
      std::fprintf(stderr,
                   "pyx: started by an MPI launcher, pyx runs a command file: pyx --run FILE\n");
      return 2;
    }
    std::string why;
    if (!pyx::ClusterStart(why)) {
      std::fprintf(stderr, "pyx: cannot run on several processes: %s\n", why.c_str());
      return 1;
    }
    pyx::ClusterTrace("MPI started");
    cmd.port = 0;
    if (pyx::ClusterRank() > 0) {
      // what the others would print rank 0 prints; a failure reaches it through the agreement
      if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) {
        pyx::ClusterFinish();
        return 1;
      }
    }
  }
  // With a display the program runs with its windows; a command file and a server without
  // one keep the window-less road below.
  if (cmd.runFile.empty() && QoUiHaveDisplay()) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string why;
    auto run = reinterpret_cast<int (*)(int, char**, const std::vector<std::string>*)>(
        QoPyxQtModuleSymbol("QoUiQtModuleRunWindowed", why));
    if (!run) {
      std::fprintf(stderr, "pyx: cannot open the windows: %s\n", why.c_str());
      return 1;
    }
    QoUtArgListFromArgv(argc, argv);
    const int code = run(argc, argv, &words);
    QoUtArgListFree();
    return code;
  }
  // Without windows the maps still draw, into pictures of their layout's size, so that a
  // recorded frame or a saved map comes out as the window shows it: the drawing device
  // starts with the first map saved. No window system is needed (nor asked for) here.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QoGxMapSetCanvasInstaller(InstallCanvas);
  // nothing paints until a picture is made: the lines of the static layers are made then
  QoGxSetSegFillsWait(1);
  QoRptSetGraphFileEntry(GraphToFile);
  // Until the message window exists, posts and messages go to standard error.
  QoPyxConsoleStart();
  QoUtArgListFromArgv(argc, argv);
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, nullptr, 0, "Pyx 4.0 starting");

  QoErr stop = QoPyxInit(QoPyxConsoleWatch());
  QoErr err = 0;
  if (!stop && cmd.port) {
    QoPyxSetCommandPort(cmd.port, err);
    QoUtMsgPost(err ? QO_MSG_ERROR : QO_MSG_INFO, 1, 0, err, nullptr, 0,
                err ? "Remote commands: TCP port %d could not be set (error %u)"
                    : "Remote commands: TCP port %d, from the command line",
                cmd.port, static_cast<unsigned>(err));
  }
  // the command files a user runs may name the installation's data as ${PYX_HOME}
  if (!stop && !std::getenv("PYX_HOME") && !QoPyxInitHome().empty())
    setenv("PYX_HOME", QoPyxInitHome().c_str(), 0);
  // the maps a command file loads draw in the Application's colours, as with windows
  if (!stop) QoUiInitAppColors(0);
  std::vector<const QoTPyxStepResult*> failed = QoPyxInitFailures();
  if (stop) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, stop, nullptr, 0, "Pyx cannot start: the %s failed (error %u)",
                QoPyxInitStoppedAt().c_str(), static_cast<unsigned>(stop));
  } else if (!failed.empty()) {
    std::string names;
    for (const QoTPyxStepResult* r : failed) names += (names.empty() ? "" : ", ") + r->name;
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, failed.front()->code, nullptr, 0,
                "Pyx 4.0 started, but %zu %s failed: %s", failed.size(),
                failed.size() == 1 ? "step" : "steps", names.c_str());
  } else {
    QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, nullptr, 0, "Pyx 4.0 started");
  }

  if (!cmd.runFile.empty()) {
    pyx::ClusterTrace("initialised");
    int code = 1;
    if (pyx::ClusterSpread()) {
      // a process whose start-up failed stops them all before the first command
      pyx::ClusterVote first;
      const std::string why = stop ? "the " + QoPyxInitStoppedAt() + " failed" : "";
      if (pyx::ClusterAgree(!stop, "the start-up", why, false, &first)) {
        code = QoPyxRunCommandFile(cmd.runFile);
      } else if (pyx::ClusterRank() == 0) {
        std::fprintf(stderr, "pyx: rank %d could not start: %s; every rank stops\n", first.rank,
                     first.reason.c_str());
      }
    } else if (!stop) {
      code = QoPyxRunCommandFile(cmd.runFile);
    }
    QoErr stopErr = 0;
    QoPyxStop(stopErr);
    QoUtArgListFree();
    pyx::ClusterFinish();
    return code;
  }

  QoErr scErr = 0;
  // A broken installation loads no scenario: its objects would stand on the failed steps.
  if (!stop && failed.empty()) {
    if (QoErr re = QoPyxStartRemote(cmd.port)) {
      // asked for a port that is not served: nothing to run for
      QoErr stopErr = 0;
      QoPyxStop(stopErr);
      QoUtArgListFree();
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, re, nullptr, 0, "Pyx 4.0 stopped: port %d is not served",
                  static_cast<int>(cmd.port));
      return 1;
    }
    for (const std::string& line : QoPyxStartScenario(scErr))
      QoUtMsgPost(scErr ? QO_MSG_ERROR : QO_MSG_INFO, 1, 0, scErr, nullptr, 0, "%s", line.c_str());
    QoPyxRunSession();
    QoErr re = 0;
    ExecFirst(QO_APP_PATH, QO_LOCAL, "RMHClean", 0, re);  // closes what is still connected
  }

  QoErr stopErr = 0;
  QoPyxStop(stopErr);
  QoUtArgListFree();
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, nullptr, 0, "Pyx 4.0 stopped");
  return stop || !failed.empty() || err || scErr || stopErr ? 1 : 0;
}
