// Loading the scenario at start-up and the session that keeps it saved.
#include "app/QoPyxStartScen.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>

#include "app/QoApAutoSv.h"
#include "app/QoPyx.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/scenario/QoScFile.h"
#include "objects/scenario/QoScen.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "platform/PyxEventLoop.h"
#include "remote/QoApRmtMsg.h"

// The scenario reads the Application's settings record through its own view of it.
static_assert(offsetof(QoTAutoSavePrefs, autoSave) == offsetof(QoTScSavePrefs, autoSave));
static_assert(offsetof(QoTAutoSavePrefs, saveAccesses) == offsetof(QoTScSavePrefs, saveAccesses));

namespace {

constexpr const char* kApp = "/Application/PYX";
namespace fs = std::filesystem;

const char* Answer(const char* message) {
  QoErr e = 0;
  auto* t = reinterpret_cast<const char*>(ExecFirst(kApp, QO_LOCAL, message, 0, e));
  return e ? nullptr : t;
}

// A first run finds the bundled scenario of that name in the installation's data and puts
// its files into the user's Database folder, where the scenario is loaded and saved; files
// the user already has are never replaced.
}  // namespace

void QoPyxSeedDefaultScenario(const std::string& name, std::vector<std::string>& lines) {
  const char* db = Answer("Database");
  const char* home = Answer("Home");
  if (!db || !home || name.empty()) return;
  fs::path target = fs::path(db) / (name + ".sc");
  std::error_code ec;
  if (fs::exists(target, ec)) return;
  fs::path bundled = fs::path(home) / "PyxData" / "Scenarios" / name;
  if (!fs::is_regular_file(bundled / (name + ".sc"), ec)) return;
  for (const auto& entry : fs::directory_iterator(bundled, ec)) {
    if (!entry.is_regular_file()) continue;
    fs::path to = fs::path(db) / entry.path().filename();
    if (fs::exists(to, ec)) continue;
    fs::copy_file(entry.path(), to, ec);
    if (ec) {
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
                  "Cannot copy the bundled scenario file %s to %s: %s", entry.path().c_str(),
                  to.c_str(), ec.message().c_str());
      return;
    }
  }
  lines.push_back("Copied the bundled scenario " + name + " from " + bundled.string() + " to " +
                  db);
}

namespace {

void Describe(const std::string& scPath, std::vector<std::string>& lines) {
  QoErr e = 0;
  auto* sc = reinterpret_cast<QoTScenario*>(QoUtGetInstData(scPath.c_str(), e));
  if (!sc) return;
  lines.push_back(
      "Scenario " + scPath + ": epoch " + (sc->epoch ? sc->epoch : "?") + ", interval " +
      (sc->interval.startText ? sc->interval.startText
                              : std::to_string(sc->interval.start) + " s") +
      " to " +
      (sc->interval.stopText ? sc->interval.stopText : std::to_string(sc->interval.stop) + " s"));
  int32_t nc = 0;
  char** classes = QoUtGetChildClassNames(scPath.c_str(), &nc, e);
  for (int32_t c = 0; c < nc; ++c) {
    std::string slot = scPath + "/" + classes[c];
    int32_t n = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &n, e);
    for (int32_t i = 0; i < n; ++i) {
      const std::string path = slot + "/" + names[i];
      const std::string state = QoVeDescribePath(path.c_str());
      lines.push_back(std::string("  ") + classes[c] + " " + names[i] +
                      (state.empty() ? "" : ": " + state));
    }
    QoUtFreeNames(names, n);
  }
  QoUtFreeNames(classes, nc);
}

int g_signalPipe[2] = {-1, -1};
void OnSignal(int) {
  char c = 1;
  ssize_t r = ::write(g_signalPipe[1], &c, 1);
  (void)r;
}

}  // namespace

std::vector<std::string> QoPyxStartScenario(QoErr& err) {
  err = 0;
  std::vector<std::string> lines;
  QoErr e = 0;
  QoUtGetInstData(kApp, e);
  if (e) {
    err = e;
    return lines;
  }
  std::string slot = std::string(kApp) + "/Scenario";
  // a client that connected already waits until the scenario is in
  struct Hold {
    Hold() { QoApRmtMsgHoldCommands(true); }
    ~Hold() { QoApRmtMsgHoldCommands(false); }
  } hold;
  QoWord win = ExecFirst(kApp, QO_LOCAL, "WinInfo", 0, e);
  // without a main window the map windows have no frame: any non-zero handle stands in
  QoWord restored = ExecFirst(kApp, QO_LOCAL, "AutoRecover", win ? win : 1, e);
  if (restored) lines.push_back("Recovered the auto-saved scenario");
  if (QoUtGetNumInst(slot.c_str(), e) <= 0) {
    auto* app = reinterpret_cast<QoTPyxApp*>(QoUtGetInstData(kApp, e));
    std::string scName = app && app->defaultScenario ? app->defaultScenario : "";
    const char* dbFolder = Answer("Database");
    if (scName.empty()) {
      lines.push_back("No default scenario is set");
    } else if (!dbFolder || !*dbFolder) {
      // the scenario is loaded from and saved to the user's folder, which start-up could not make
      lines.push_back("The default scenario " + scName +
                      " is not loaded: the user's Database folder is not available");
    } else {
      QoPyxSeedDefaultScenario(scName, lines);
      QoErr le = 0;
      ExecFirst(kApp, QO_LOCAL, "LoadScen", 0, le);
      const char* db = Answer("Database");
      std::string file = std::string(db ? db : "") + "/" + scName + ".sc";
      if (le || QoUtGetNumInst(slot.c_str(), e) <= 0) {
        err = le ? le : QO_SC_ERR_FILE;
        lines.push_back("FAILED to load the default scenario " + scName + " from " + file +
                        " (error " + std::to_string(err) + ")");
      } else {
        lines.push_back("Loaded the default scenario " + scName + " from " + file);
      }
    }
  }
  int32_t n = 0;
  char** names = QoUtGetInstNames(slot.c_str(), &n, e);
  for (int32_t i = 0; i < n; ++i) Describe(slot + "/" + names[i], lines);
  QoUtFreeNames(names, n);
  ExecFirst(kApp, QO_LOCAL, "AutoSaveInit", 0, e);
  if (QoApAutoSaveTimerId()) lines.push_back("Auto-save is on");
  return lines;
}

int QoPyxRunSession() {
  if (!QoApAutoSaveTimerId() && !QoApRmtMsgRunning()) return 0;
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  pyx::EventLoop& loop = pyx::CurrentEventLoop();
  loop.WatchFd(g_signalPipe[0], pyx::kFdRead, [&loop](int fd, unsigned) {
    char buf[16];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    loop.Quit(0);
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  // TERMINATE stops the interface: with no auto-save to keep it, the program has nothing
  // left to do and ends
  QoApRmtMsgSetStopHook([] {
    if (!QoApAutoSaveTimerId()) pyx::CurrentEventLoop().Quit(0);
  });
  int code = loop.Run();
  QoApRmtMsgSetStopHook(nullptr);
  loop.UnwatchFd(g_signalPipe[0]);
  ::close(g_signalPipe[0]);
  ::close(g_signalPipe[1]);
  g_signalPipe[0] = g_signalPipe[1] = -1;
  return code;
}
