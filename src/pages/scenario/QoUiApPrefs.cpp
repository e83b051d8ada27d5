// The Application's Remote, Save Prefs and Online pages.
#include "pages/scenario/QoUiApPrefs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/QoDbSubObj.h"
#include "core/QoUtError.h"
#include "core/QoUtOnline.h"
#include "objects/scenario/QoScFile.h"
#include "objects/scenario/QoScen.h"
#include "pages/QoUiErrors.h"
#include "pages/QoUiPageRecord.h"

namespace {

// Builds three settings pages for the Application, keeps their dependent fields in step and writes
// the edited values back. An init handler allocates the page's block, asks the Application for its
// current settings by message, fills the widgets and hands the block to the page record; the
// layout ties control numbers to offsets in that block, and the apply handler gets the block back
// from its argument. The step callbacks run on user changes and also inside init, so they must
// follow the filling of the values they read. Remote and save settings go back in a record passed
// by address, while online settings are changed through the pointer the Application answers with.
constexpr char kApRemoteHelp[] = "IPC_Properties_IPC_AddOn_Module_Only";
constexpr char kApSaveHelp[] = "Setting_Save_Preferences_in_Pyx";
constexpr char kApOnlineHelp[] = "Online_Operations";

// Sets up a whole-number field with its permitted range. The widget holds the value as a double,
// so the apply functions cast it back to int32_t.
void ApPrefsIntField(QoTUiEdit& f, const char* label, double value, double minimum,
                     double maximum) {
  f.name = f.label = label;
  f.valueKind = QO_UI_EDIT_INT;
  f.dimension = 6;
  f.value = value;
  f.minimum = minimum;
  f.maximum = maximum;
  f.state.refresh = 1;
}

void ApPrefsTextField(QoTUiEdit& f, const char* label, const std::string& text) {
  f.name = f.label = label;
  f.valueKind = QO_UI_EDIT_TEXT;
  f.text = text;
  f.state.refresh = 1;
}

// Takes the positive sense and stores the negative one, and requests a refresh even when the state
// was already right.
void ApPrefsEnable(QoTUiWidgetState& s, bool on) {
  s.disabled = !on;
  s.refresh = 1;
}
// An edit field carries an editable flag beside the disabled one; both are set here so that they
// cannot disagree.
void ApPrefsEnable(QoTUiEdit& f, bool on) {
  ApPrefsEnable(f.state, on);
  f.editable = on;
}

// Returns the answer as a std::string, so the caller holds its own copy. An error and a null
// answer both come back as an empty string, which callers treat as "no answer" and replace with a
// fallback.
std::string ApPrefsAskText(const char* path, const char* msg) {
  QoErr e = 0;
  auto* t = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, msg, 0, e));
  return t && !e ? t : "";
}

// ---- Remote
bool RemoteSettings(const char* path, QoTUiRemoteValues& v) {
  QoErr e = 0;
  // The record's address travels as the message argument and the handler fills it in place. Either
  // an error or a zero answer counts as failure, and it is posted here, so callers need not post
  // it again.
  const QoWord r =
      Exec(path, QO_LOCAL, "GetRMHPageValues", reinterpret_cast<QoWord>(&v), nullptr, e);
  if (e || !r) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, e, "QoUiIpcCnctI", 0, "Service to get RMH info failed");
    return false;
  }
  return true;
}

// Builds the Remote block. With a null path or a failed read the page still opens, but filled
// stays false and the checks and edits keep their widget defaults.
QoWord RemoteInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* b = new QoTUiRemotePage;
  b->path = path ? path : "";
  b->socketCaption.text = "Socket Number:";
  QoUiChoiceInit(&b->type, {"TCP/IP Socket"}, 0);
  b->type.items[0].value = QO_UI_REMOTE_TCP;
  b->type.change = QoUiRemoteTypeStep;
  QoTUiRemoteValues r;
  if (path && RemoteSettings(path, r)) {
    b->filled = true;
    b->allow.value = r.allowConnect;
    b->async.value = r.allowAsync;
    b->acknowledge.value = r.acknowledge;
    b->error.value = r.error;
    b->error.label = "Error Notify Mode";
    b->verbose.value = r.verbose;
    const bool tcp = r.tcp;
    ApPrefsIntField(b->maxConnections, "Max Connections", r.maxConnections, 0, 20);
    ApPrefsIntField(b->pollPeriod, "Poll Period", r.pollPeriod, 10, 1000);
    // The record keeps the port as text, so a stored "5005" becomes the number 5005. Without a
    // stored name, or for a connection that is not TCP, the field starts at 5001.
    ApPrefsIntField(b->socketNumber, "Socket Number",
                    tcp && r.hasSocketName ? std::atoi(r.socketName.c_str()) : 5001, 5000, 32000);
    ApPrefsTextField(b->socketName, "Socket Name",
                     !tcp && r.hasSocketName ? r.socketName : "/tmp/Pyx.socket");
    ApPrefsTextField(b->listenAddress, "Listen Address", r.listenAddress);
  }
  // Stands outside the filling branch because the caption and the choice of visible field must be
  // set even when no settings could be read.
  QoUiRemoteTypeStep(b);
  return qouipage::Record(b);
}

QoWord RemoteVerifyH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

QoWord RemoteApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // Turns the message argument back into the page block; a null result means there is no page to
  // apply and is answered with QO_UI_ERR_PAGE.
  auto* b = qouipage::Block<QoTUiRemotePage>(arg);
  if (!b) {
    err = QO_UI_ERR_PAGE;
    return 0;
  }
  return static_cast<QoWord>(QoUiRemoteApply(b, err));
}

// ---- Save Prefs
QoWord SaveInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* b = new QoTUiSavePrefsPage;
  b->path = path ? path : "";
  const std::string database = path ? ApPrefsAskText(path, "Database") : "";
  QoErr e = 0;
  auto* p = path ? reinterpret_cast<const QoTScSavePrefs*>(
                       ExecFirst(path, QO_UPLOCAL, "GetSavePrefs", 0, e))
                 : nullptr;
  // An answer that came with an error is dropped, so the single test of p below covers a null
  // path, a failed call and an empty answer alike.
  if (e) p = nullptr;
  b->period.name = b->period.label = "Save Period";
  b->period.dimension = 6;
  b->period.minimum = 0.5;
  b->period.maximum = 9999999999.0;
  // The record counts seconds and the page minutes: 300 shows as 5.0. The floor matches the
  // field's minimum, so a stored 10 seconds (0.17 minutes) shows as 0.5 and would be applied as 30
  // seconds.
  b->period.value = p ? std::max(0.5, p->period / 60.0) : 5.0;
  b->period.precision = 1;
  b->period.style = QO_UI_FMT_FIXED;
  ApPrefsTextField(b->directory, "Database", p && p->dir ? p->dir : database);
  b->saveEphemeris.value = p ? p->saveEphemeris : 1;
  b->saveEphemeris.change = QoUiSavePrefsEphemStep;
  b->saveBinary.value = p ? p->saveBinary : 0;
  b->autoSave.value = p ? p->autoSave : 1;
  b->autoSave.change = QoUiSavePrefsAutoStep;
  b->saveAccesses.value = p ? p->saveAccesses : 0;
  b->quickSave.label = "Quick Save";
  b->quickSave.change = QoUiSavePrefsQuickSave;
  b->caption1.text = "Save Period (min):";
  b->caption2.text = "Directory:";
  // Both steps read check values set above, so they must come after them; they give the new page
  // the enabled state a user's click would give.
  QoUiSavePrefsAutoStep(b);
  QoUiSavePrefsEphemStep(b);
  return qouipage::Record(b);
}

QoWord SaveApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiSavePrefsPage>(arg);
  if (!b || !path) {
    err = QO_UI_ERR_PAGE;
    return 0;
  }
  return static_cast<QoWord>(QoUiSavePrefsApply(b, err));
}

// The user's data folder, made when missing; empty when it cannot be.
std::string SaveUserFolder(const char* path) {
  std::string dir = ApPrefsAskText(path, "PyxDir");
  if (dir.empty()) return "";
  std::string made;
  // Makes the folder one level at a time, since mkdir does not create parents. For "/a/b" it stops
  // at index 2 to make "/a" and at the end to make "/a/b"; the leading slash is skipped because
  // its prefix is empty. A level that already exists is accepted.
  for (size_t i = 0; i <= dir.size(); ++i) {
    if (i == dir.size() || (dir[i] == '/' && i > 0)) {
      made = dir.substr(0, i);
      if (::mkdir(made.c_str(), 0755) != 0 && errno != EEXIST) return "";
    }
  }
  return dir;
}

// ---- Online
QoTUtOnline* OnlineSettings(const char* path) {
  QoErr e = 0;
  // The answer itself is the address of the settings record. OnlineInitH only reads through it,
  // while QoUiOnlineApply writes through it.
  const QoWord r = Exec(path, QO_LOCAL, "GetOnlineInfo", 0, nullptr, e);
  if (e || !r) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, e, "QoUiOnlineI", 0, "Service to get Online info failed");
    return nullptr;
  }
  return reinterpret_cast<QoTUtOnline*>(r);
}

QoWord OnlineInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* b = new QoTUiOnlinePage;
  b->path = path ? path : "";
  b->proxyCaption.text = "HTTP Proxy";
  b->serverCaption.text = "Server:";
  b->portCaption.text = "Port:";
  b->allow.change = QoUiOnlineAllowStep;
  b->useProxy.change = QoUiOnlineProxyStep;
  ApPrefsTextField(b->server, "Server:", "");
  ApPrefsIntField(b->port, "Port:", 0, 0, 99999);
  if (const QoTUtOnline* o = path ? OnlineSettings(path) : nullptr) {
    b->filled = true;
    b->allow.value = o->AllowOnline;
    // without a proxy host the page starts with the proxy off
    const bool host = o->HTTPProxyServer && *o->HTTPProxyServer;
    b->useProxy.value = host ? o->UseProxy : 0;
    b->server.text = host ? o->HTTPProxyServer : "";
    b->port.value = o->HTTPProxyPort;
  }
  // One call settles both levels, because the allow step ends by running the proxy step. It must
  // follow the filling above, as both steps read the check values.
  QoUiOnlineAllowStep(b);
  return qouipage::Record(b);
}

QoWord OnlineApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiOnlinePage>(arg);
  if (!b) {
    err = QO_UI_ERR_PAGE;
    return 0;
  }
  return static_cast<QoWord>(QoUiOnlineApply(b, err));
}

const QoTUiLayout& RemoteLayout() {
  // Built on the first call and shared afterwards through the returned reference. The offsets must
  // come from the type RemoteInitH allocates, or controls would read the wrong memory. Control 12
  // has no widget in the block and takes its text from the binding.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_ONE_RECORD;
    using B = QoTUiRemotePage;
    x.bindings = {
        {QO_UI_CHECK, 1, 1, qouipage::At(offsetof(B, allow)), "Allow Connections"},
        {QO_UI_CHECK, 2, 1, qouipage::At(offsetof(B, async)), "Allow Asynchronous Connections"},
        {QO_UI_CHECK, 3, 1, qouipage::At(offsetof(B, acknowledge)), "Acknowledge"},
        {QO_UI_CHECK, 4, 1, qouipage::At(offsetof(B, error)), "Error Notify Mode"},
        {QO_UI_CHECK, 5, 1, qouipage::At(offsetof(B, verbose)), "Verbose"},
        {QO_UI_STATIC, 6, 1, qouipage::At(offsetof(B, socketCaption)), ""},
        {QO_UI_EDIT, 7, 1, qouipage::At(offsetof(B, maxConnections)), ""},
        {QO_UI_EDIT, 8, 1, qouipage::At(offsetof(B, pollPeriod)), ""},
        {QO_UI_EDIT, 9, 1, qouipage::At(offsetof(B, socketNumber)), ""},
        {QO_UI_EDIT, 10, 1, qouipage::At(offsetof(B, socketName)), ""},
        {QO_UI_CHOICE, 11, 1, qouipage::At(offsetof(B, type)), "Connection Type:"},
        {QO_UI_STATIC, 12, 1, nullptr, "Listen Address:"},
        {QO_UI_EDIT, 13, 1, qouipage::At(offsetof(B, listenAddress)), ""},
    };
    return x;
  }();
  return l;
}

const QoTUiLayout& SaveLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_ONE_RECORD;
    using B = QoTUiSavePrefsPage;
    // The caption numbers run against the control order: caption2 belongs to the directory and
    // comes first, caption1 belongs to the period.
    x.bindings = {
        {QO_UI_STATIC, 1, 1, qouipage::At(offsetof(B, caption2)), ""},
        {QO_UI_EDIT, 2, 1, qouipage::At(offsetof(B, directory)), ""},
        {QO_UI_STATIC, 3, 1, qouipage::At(offsetof(B, caption1)), ""},
        {QO_UI_EDIT, 4, 1, qouipage::At(offsetof(B, period)), ""},
        {QO_UI_CHECK, 5, 1, qouipage::At(offsetof(B, autoSave)), "Auto Save"},
        {QO_UI_BUTTON, 6, 1, qouipage::At(offsetof(B, quickSave)), ""},
        {QO_UI_CHECK, 7, 1, qouipage::At(offsetof(B, saveEphemeris)), "Save Vehicle Ephemeris"},
        {QO_UI_CHECK, 8, 1, qouipage::At(offsetof(B, saveBinary)), "Save in Binary"},
        {QO_UI_CHECK, 9, 1, qouipage::At(offsetof(B, saveAccesses)), "Save Accesses"},
    };
    return x;
  }();
  return l;
}

const QoTUiLayout& OnlineLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    using B = QoTUiOnlinePage;
    x.bindings = {
        {QO_UI_CHECK, 1, 1, qouipage::At(offsetof(B, allow)), "Allow Online Operations"},
        {QO_UI_STATIC, 2, 1, qouipage::At(offsetof(B, proxyCaption)), ""},
        {QO_UI_CHECK, 3, 1, qouipage::At(offsetof(B, useProxy)), "Use Proxy"},
        {QO_UI_STATIC, 4, 1, qouipage::At(offsetof(B, serverCaption)), ""},
        {QO_UI_EDIT, 5, 1, qouipage::At(offsetof(B, server)), ""},
        {QO_UI_STATIC, 6, 1, qouipage::At(offsetof(B, portCaption)), ""},
        {QO_UI_EDIT, 7, 1, qouipage::At(offsetof(B, port)), ""},
    };
    return x;
  }();
  return l;
}

using BasicOnlineRows = qouipage::PageRows<"BasicOnline">;
using BasicRemoteRows = qouipage::PageRows<"BasicRemote">;
using BasicSavePrefsRows = qouipage::PageRows<"BasicSave Prefs">;
// Registers the three pages in one table. The type given to each Free row must be the one that
// page's init handler allocates. Only the Remote page has a Verify row.
const QoTMethod kApPrefsMethods[] = {
    BasicRemoteRows::Layout<RemoteLayout>(),  BasicRemoteRows::Init(RemoteInitH),
    BasicRemoteRows::Verify(RemoteVerifyH),   BasicRemoteRows::Apply(RemoteApplyH),
    BasicRemoteRows::Free<QoTUiRemotePage>(), BasicRemoteRows::Help<kApRemoteHelp>(),
    BasicSavePrefsRows::Layout<SaveLayout>(), BasicSavePrefsRows::Init(SaveInitH),
    BasicSavePrefsRows::Apply(SaveApplyH),    BasicSavePrefsRows::Free<QoTUiSavePrefsPage>(),
    BasicSavePrefsRows::Help<kApSaveHelp>(),  BasicOnlineRows::Layout<OnlineLayout>(),
    BasicOnlineRows::Init(OnlineInitH),       BasicOnlineRows::Apply(OnlineApplyH),
    BasicOnlineRows::Free<QoTUiOnlinePage>(), BasicOnlineRows::Help<kApOnlineHelp>(),
};

}  // namespace

const QoTMethod* QoUiApPrefsMethods(int32_t* count) {
  // The count is optional. The table has static storage, so the returned pointer stays valid and
  // must not be freed.
  if (count) *count = static_cast<int32_t>(std::size(kApPrefsMethods));
  return kApPrefsMethods;
}

// ---- Remote
int32_t QoUiRemoteTypeStep(void* block) {
  auto* b = static_cast<QoTUiRemotePage*>(block);
  // TCP is the one type offered
  b->socketCaption.text = "Socket Number:";
  // The number and name fields are alternatives, so exactly one is shown; all three widgets are
  // refreshed together to keep caption and field matched.
  b->socketNumber.state.shown = 1;
  b->socketName.state.shown = 0;
  b->socketCaption.state.refresh = b->socketNumber.state.refresh = b->socketName.state.refresh = 1;
  return 0;
}

int32_t QoUiRemoteApply(QoTUiRemotePage* b, QoErr& err) {
  err = 0;
  QoTUiRemoteValues r;
  // Every field of the record is overwritten below, so this read serves as a check that the
  // settings service answers; if it does not, nothing is sent.
  if (!RemoteSettings(b->path.c_str(), r)) {
    err = QO_UI_ERR_PAGE;
    return 0;
  }
  r.allowConnect = b->allow.value;
  r.allowAsync = b->async.value;
  r.acknowledge = b->acknowledge.value;
  r.error = b->error.value;
  r.verbose = b->verbose.value;
  r.maxConnections = static_cast<int32_t>(b->maxConnections.value);
  r.pollPeriod = static_cast<int32_t>(b->pollPeriod.value);
  r.tcp = true;
  char port[16];
  // The port goes back as text, the form RemoteInitH parses. Sixteen bytes are enough for any
  // int32_t, which needs at most eleven characters and the terminator. The hidden name field is
  // not written.
  std::snprintf(port, sizeof port, "%d", static_cast<int32_t>(b->socketNumber.value));
  r.socketName = port;
  r.hasSocketName = true;
  r.listenAddress = b->listenAddress.text;
  // the remote layer drops every connection, stops the interface, writes the settings and
  // starts it again when connections are allowed; its failure is the one it answers
  QoErr failed = 0;
  Exec(b->path.c_str(), QO_LOCAL, "RMHPageApply", reinterpret_cast<QoWord>(&r), nullptr, failed);
  if (failed) {
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, failed, "QoUiIpcCnctI", 0, "Service to start IPC failed");
    err = failed;
  }
  return 0;
}

// ---- Save Prefs
int32_t QoUiSavePrefsAutoStep(void* block) {
  auto* b = static_cast<QoTUiSavePrefsPage*>(block);
  // Only the period, the directory and their captions depend on auto-save; the Quick Save button
  // and the choices of what to save stay usable without it.
  const bool on = b->autoSave.value != 0;
  ApPrefsEnable(b->caption1.state, on);
  ApPrefsEnable(b->caption2.state, on);
  ApPrefsEnable(b->period, on);
  ApPrefsEnable(b->directory, on);
  return 0;
}

int32_t QoUiSavePrefsEphemStep(void* block) {
  auto* b = static_cast<QoTUiSavePrefsPage*>(block);
  // The binary choice is disabled but not cleared while ephemeris is off, so its value returns
  // with the ephemeris check and is still written on apply.
  ApPrefsEnable(b->saveBinary.state, b->saveEphemeris.value != 0);
  return 0;
}

int32_t QoUiSavePrefsApply(QoTUiSavePrefsPage* b, QoErr& err) {
  err = 0;
  const char* path = b->path.c_str();
  // The folder comes from the typed text, then the Database folder, then the user data folder. The
  // choice is settled before SetBusy, so the refusal below can return without having to undo the
  // busy state.
  std::string dir = b->directory.text;
  if (dir.empty()) dir = ApPrefsAskText(path, "Database");
  // never a temporary name that goes away at exit: the user's own data folder
  if (dir.empty()) dir = SaveUserFolder(path);
  if (dir.empty()) {
    err = QO_UI_ERR_PAGE;
    QoUtMsgPost(
        QO_MSG_ERROR, 1, 0, err, "QoUiApPrefs.cpp", __LINE__,
        "Save Prefs: no folder for the auto-save (no Database folder and no user data folder)");
    return 0;
  }
  QoTScSavePrefs p{};
  // Minutes back to seconds, the reverse of SaveInitH: 2.5 becomes 150.
  p.period = b->period.value * 60.0;
  // The record only borrows this text, so copy must outlive the SetSavePrefs call.
  std::string copy = dir;
  p.dir = copy.data();
  p.autoSave = b->autoSave.value;
  p.saveEphemeris = b->saveEphemeris.value;
  p.saveBinary = b->saveBinary.value;
  p.saveAccesses = b->saveAccesses.value;
  QoErr e = 0;
  // No return stands between here and SetNotBusy, so a failed SetSavePrefs does not leave the
  // Application busy. The code is cleared before each call to keep one call's error out of the
  // next, and only the SetSavePrefs error reaches err.
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetSavePrefs", reinterpret_cast<QoWord>(&p), e);
  if (e) {
    err = e;
    QoUtMsgPost(QO_MSG_ERROR, 1, 0, e, "QoUiApPrefs.cpp", __LINE__,
                "Save Prefs: the save preferences of %s were not set (error %u)", path, e);
  }
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "AutoSaveInit", 0, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  return 0;
}

int32_t QoUiSavePrefsQuickSave(void* block) {
  auto* b = static_cast<QoTUiSavePrefsPage*>(block);
  const std::string dir = ApPrefsAskText(b->path.c_str(), "Database");
  // The request borrows both texts, which stay alive through the call. The folder is the one the
  // Application names as Database, not what is typed in the directory field.
  QoTDbSaveRequest req{b->path.c_str(), dir.c_str(), 1, 0, 0, 0};
  QoErr e = 0;
  Exec(b->path.c_str(), QO_DOWN, "QuickSave", reinterpret_cast<QoWord>(&req), nullptr, e);
  return 0;
}

// ---- Online
int32_t QoUiOnlineAllowStep(void* block) {
  auto* b = static_cast<QoTUiOnlinePage*>(block);
  const bool on = b->allow.value != 0;
  // The proxy check must get its enabled state before the proxy step runs, because that step reads
  // it. With online operations off, a ticked proxy check is disabled first and its server and port
  // follow.
  ApPrefsEnable(b->useProxy.state, on);
  ApPrefsEnable(b->proxyCaption.state, on);
  return QoUiOnlineProxyStep(b);
}

int32_t QoUiOnlineProxyStep(void* block) {
  auto* b = static_cast<QoTUiOnlinePage*>(block);
  // A ticked check counts only while it is enabled, so the tick survives switching online
  // operations off and on again.
  const bool on = b->useProxy.value && !b->useProxy.state.disabled;
  ApPrefsEnable(b->server, on);
  ApPrefsEnable(b->port, on);
  ApPrefsEnable(b->serverCaption.state, on);
  ApPrefsEnable(b->portCaption.state, on);
  return 0;
}

int32_t QoUiOnlineApply(QoTUiOnlinePage* b, QoErr& err) {
  err = 0;
  QoTUtOnline* o = OnlineSettings(b->path.c_str());
  if (!o) return 0;
  // Writes go straight into the record the Application answered with, so no further message is
  // sent to store them.
  o->AllowOnline = b->allow.value;
  o->UseProxy = b->useProxy.value;
  // With the proxy off, the stored host and port are left alone and appear again the next time the
  // page is built.
  if (b->useProxy.value) {
    QoScSetText(o->HTTPProxyServer, b->server.text.c_str());
    o->HTTPProxyPort = static_cast<int32_t>(b->port.value);
  }
  return 0;
}
