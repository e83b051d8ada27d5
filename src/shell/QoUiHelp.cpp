// Help: the keyword lookup of pages and objects, the help pages under PyxData/Help, the
// Help menu's commands and the online manuals. The shipped pages are shown in the program's
// help window; web addresses and the PDF manual go to the desktop's opener.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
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

// ---- the help window: the shipped pages on a text browser, with Back, Forward and the
// contents; a link to a page of the help is followed in it, any other goes to the opener.
bool g_helpWindow = false;
int g_helpShows = 0;

class CHelpWindow : public QWidget {
 public:
  CHelpWindow() {
    setWindowTitle("Pyx Help");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    v->addWidget(bar);
    browser = new QTextBrowser(this);
    browser->setObjectName("helpText");
    browser->setOpenLinks(false);
    v->addWidget(browser, 1);
    QAction* back = bar->addAction("Back");
    QAction* forward = bar->addAction("Forward");
    QAction* contents = bar->addAction("Contents");
    back->setEnabled(false);
    forward->setEnabled(false);
    QObject::connect(back, &QAction::triggered, browser, &QTextBrowser::backward);
    QObject::connect(forward, &QAction::triggered, browser, &QTextBrowser::forward);
    QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    QObject::connect(contents, &QAction::triggered, this,
                     [this] { Show(Home() + "/PyxData/Help/index.html"); });
    QObject::connect(browser, &QTextBrowser::sourceChanged, this, [this](const QUrl&) {
      setWindowTitle("Pyx Help - " + browser->documentTitle());
    });
    QObject::connect(browser, &QTextBrowser::anchorClicked, this,
                     [this](const QUrl& link) { Follow(link); });
    // beside the main window where the screen has room, inside the screen in any case
    QScreen* s = QGuiApplication::primaryScreen();
    const QRect room = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    const int w = std::min(760, room.width() - 40),
              h = std::min(room.height() * 3 / 4, room.height() - 80);
    resize(w, h);
    move(room.right() - w - 20, room.top() + 40);
  }
  void Show(const std::string& page) {
    browser->setSource(QUrl::fromLocalFile(QString::fromStdString(page)));
    ++g_helpShows;
  }
  std::string Page() const { return browser->source().toLocalFile().toStdString(); }
  QTextBrowser* browser = nullptr;

 private:
  void Follow(const QUrl& link) {
    const QUrl to = browser->source().resolved(link);
    if (to.isLocalFile()) {
      const QFileInfo f(to.toLocalFile());
      const QString ext = f.suffix().toLower();
      if (f.isFile() && (ext == "html" || ext == "htm")) {
        browser->setSource(to);
        ++g_helpShows;
        return;
      }
      if (!f.exists()) {
        QoUtMsgPost(QO_MSG_ERROR, 1, 0, static_cast<QoErr>(-1), __FILE__, __LINE__,
                    "The help page %s was not found", to.toLocalFile().toUtf8().constData());
        return;
      }
    }
    // what the window cannot show (a web address, a PDF): the desktop's opener
    const std::string target =
        to.isLocalFile() ? to.toLocalFile().toStdString() : to.toString().toStdString();
    if (int rc = Open(target))
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, static_cast<QoErr>(-1), __FILE__, __LINE__,
                  "The link %s could not be opened: xdg-open cannot start (%s)", target.c_str(),
                  std::strerror(rc));
  }
};

QPointer<CHelpWindow>& HelpWindow() {
  static QPointer<CHelpWindow> w;
  return w;
}

bool ShowInWindow(const std::string& page) {
  if (!g_helpWindow || !qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  QPointer<CHelpWindow>& w = HelpWindow();
  if (!w) w = new CHelpWindow;
  w->Show(page);
  w->show();
  w->raise();
  return true;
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
        QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, __FILE__, __LINE__,
                    "The help reference \"%s\" is not valid", keyword);
        return;
      }
      page = HelpFileFolder(dir, k.substr(1, close - 1)) + "/" + k.substr(close + 1) + ".html";
    } else {
      page = dir + "/" + k + ".html";
    }
    if (k.find("..") != std::string::npos) {
      err = static_cast<QoErr>(-1);
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, __FILE__, __LINE__,
                  "The help reference \"%s\" is not valid", keyword);
      return;
    }
    if (!IsFile(page)) {
      err = static_cast<QoErr>(-1);
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, __FILE__, __LINE__,
                  "The help topic \"%s\" was not found: no file %s", keyword, page.c_str());
      return;
    }
  }
  if (page.rfind("http", 0) != 0 && ShowInWindow(page)) return;
  if (int rc = Open(page)) {
    err = static_cast<QoErr>(-1);
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, err, __FILE__, __LINE__,
                "The help topic \"%s\" could not be opened: xdg-open cannot start (%s)", keyword,
                std::strerror(rc));
  }
}

void QoUiSetHelpWindow(bool on) {
  g_helpWindow = on;
  if (!on && HelpWindow()) delete HelpWindow().data();
}

QoTUiHelpShown QoUiHelpWindowShown() {
  QoTUiHelpShown out;
  out.count = g_helpShows;
  if (HelpWindow()) out.page = HelpWindow()->Page();
  return out;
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
    QoWnMsgInfo(QoUiMakeMsg(
        {"The " + file + " file was not found.", "A reinstall may be required."}, 1, 0));
    return;
  }
  if (int rc = Open(file)) {
    err = static_cast<QoErr>(rc);
    QoWnMsgInfo(QoUiMakeMsg(
        {"The PDF viewer could not be started.", std::string("xdg-open: ") + std::strerror(rc)}, 4,
        0));
  }
}

QoWord QoUiHelpCommand(uint32_t, QoWord value, QoTUiMenuItem*) {
  static const char* const kAddOns[] = {"<COMM>com_help",     "<COV>cov_help", "<EBOX>ebo_help",
                                        "<primer>Welcome_To", "QRV_addons",    "<KELM>kelm_help",
                                        "<RADAR>radar_help",  "<DIS>dis",      "<REMOTE>remote"};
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
