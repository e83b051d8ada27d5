// Help: the keyword lookup of pages and objects, the help pages under PyxData/Help, the
// Help menu's commands and the online manuals, opened with the desktop's opener.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/QoPyx.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "platform/PxProcess.h"
#include "shell/QoUiDocument.h"
#include "shell/QoUiShell.h"

namespace {

std::string Str(const char* s) { return s ? s : ""; }

std::string Home() {
  QoTPyxApp* a = QoPyxGetApp();
  return a && a->home ? a->home : "";
}

bool IsFile(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder of a help file under the help folder. The pages and the Help menu spell one help
// file's name in either case ("<COMM>..." and "<comm>..."); the folder of that name in any case
// is the one meant.
std::string HelpFileFolder(const std::string& dir, const std::string& name) {
  std::string exact = dir + "/" + name;
  struct stat st {};
  if (::stat(exact.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return exact;
  if (DIR* d = ::opendir(dir.c_str())) {
    std::string found;
    while (const dirent* e = ::readdir(d))
      if (::strcasecmp(e->d_name, name.c_str()) == 0) {
        found = dir + "/" + e->d_name;
        break;
      }
    ::closedir(d);
    if (!found.empty()) return found;
  }
  return exact;
}

int Open(const std::string& target) {
  std::vector<std::string> argv{"xdg-open"};
  pyx::platform::appendFileOperand(argv, target);
  return pyx::platform::launcher().start(argv);
}

// An answer of a help handler, or none (err 42 when no handler answers).
std::string Ask(const char* path, const std::string& msg, QoErr& err) {
  err = 0;
  auto* t = reinterpret_cast<const char*>(ExecFirst(path, QO_LOCAL, msg.c_str(), 0, err));
  return err || !t ? "" : t;
}

}  // namespace

void QoUiDisplayHelp(const char* path, const char* first, const char* second, QoErr& err) {
  err = 0;
  std::string keyword;
  QoErr e = 0;
  if (!path) {
    char* app = nullptr;
    QoErr pe = 0;
    QoAppGetPath(&app, pe);
    keyword = Ask(app ? app : QO_APP_PATH, "UiHelp", e);
    QoMMemFree(app, pe);
  } else {
    keyword = Ask(path, "UiHelp" + Str(first) + Str(second), e);
    if (e == QO_ERR_NO_HANDLER && second) keyword = Ask(path, "UiHelp" + Str(first), e);
    if (e == QO_ERR_NO_HANDLER && first) keyword = Ask(path, "UiHelp", e);
  }
  if (e == QO_ERR_NO_HANDLER || keyword.empty()) {
    err = static_cast<QoErr>(-1);
    return;
  }
  QoUiShowHelp(keyword.c_str(), err);
  if (!err) err = e;
}

void QoUiShowHelp(const char* keyword, QoErr& err) {
  err = 0;
  if (!keyword || !*keyword) {
    err = static_cast<QoErr>(-1);
    return;
  }
  const std::string k = keyword;
  std::string page;
  if (k.rfind("http://", 0) == 0 || k.rfind("https://", 0) == 0) {
    page = k;
  } else {
    const std::string dir = Home() + "/PyxData/Help";
    if (k == "_help") {
      page = dir + "/index.html";
    } else if (k[0] == '<') {
      const size_t close = k.find('>');
      // a reference "<FILE>topic": the help file's folder and its topic; a name with a
      // separator or a climb out of the folder is no reference of ours
      if (close == std::string::npos || close == 1 || close + 1 >= k.size()) {
        err = static_cast<QoErr>(-1);
        QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, __FILE__, __LINE__, "The help reference \"%s\" is not valid", keyword);
        return;
      }
      page = HelpFileFolder(dir, k.substr(1, close - 1)) + "/" + k.substr(close + 1) + ".html";
    } else {
      page = dir + "/" + k + ".html";
    }
    if (k.find("..") != std::string::npos) {
      err = static_cast<QoErr>(-1);
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, __FILE__, __LINE__, "The help reference \"%s\" is not valid", keyword);
      return;
    }
    if (!IsFile(page)) {
      err = static_cast<QoErr>(-1);
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, __FILE__, __LINE__,
                  "The help topic \"%s\" was not found: no file %s", keyword, page.c_str());
      return;
    }
  }
  if (int rc = Open(page)) {
    err = static_cast<QoErr>(-1);
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, __FILE__, __LINE__,
                "The help topic \"%s\" could not be opened: xdg-open cannot start (%s)", keyword,
                std::strerror(rc));
  }
}

std::string QoUiManualFile() {
  std::string installed = Home() + "/Documentation/listmanuals.pdf";
  if (IsFile(installed)) return installed;
  // run from a build: the manual the build typeset beside the program
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<size_t>(n));
    dir.erase(dir.rfind('/'));
    std::string built = dir + "/Documentation/listmanuals.pdf";
    if (IsFile(built)) return built;
  }
  return installed;
}

void QoUiOnlineManuals(QoErr& err) {
  err = 0;
  const std::string file = QoUiManualFile();
  if (!IsFile(file)) {
    err = ENOENT;
    QoWnMsgInfo(QoUiMakeMsg({"The " + file + " file was not found.", "A reinstall may be required."}, 1, 0));
    return;
  }
  if (int rc = Open(file)) {
    err = static_cast<QoErr>(rc);
    QoWnMsgInfo(QoUiMakeMsg({"The PDF viewer could not be started.",
                             std::string("xdg-open: ") + std::strerror(rc)}, 4, 0));
  }
}

QoWord QoUiHelpCommand(uint32_t, QoWord value, QoTUiMenuItem*) {
  static const char* const kAddOns[] = {"<COMM>com_help",   "<COV>cov_help", "<EBOX>ebo_help",
                                        "<primer>Welcome_To", "QRV_addons",   "<KELM>kelm_help",
                                        "<RADAR>radar_help", "<DIS>dis",      "<REMOTE>remote"};
  QoErr e = 0;
  char* p = nullptr;
  QoAppGetPath(&p, e);
  QoMMemFree(p, e);
  e = 0;
  switch (value) {
    case 0:
      QoUiShowHelp("_help", e);
      break;
    case 1:
      QoUiDisplayHelp(nullptr, nullptr, nullptr, e);
      break;
    case 4:
      QoUiOnlineManuals(e);
      break;
    default:
      if (value >= 5 && value <= 13) {
        QoUiShowHelp(kAddOns[value - 5], e);
      } else {
        // 2 and anything else: the About dialog, one of the tool dialogs still to come
        QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, nullptr, 0, "%s", QO_APP_VERSION_TEXT);
      }
  }
  return e ? 0 : 1;
}
