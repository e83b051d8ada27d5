/*
 * Carries the remote interface's settings between the Application's record, fetched through its
 * "GetRMHInfo" method, and the values a Remote page edits. Reading copies the record into the
 * page's values, with null texts replaced. Applying keeps a fixed order: connections are dropped
 * and the interface is shut down, then the record is changed, then the interface is started again
 * if connections are allowed.
 */
#include "remote/QoApRmtPrefs.h"

#include <string>

#include "core/QoUtObject.h"
#include "objects/scenario/QoScen.h"
#include "pages/scenario/QoUiApPrefs.h"
#include "remote/QoApRmtMsg.h"
#include "remote/QoRmtErrors.h"
#include "remote/QoRmtSettings.h"

static_assert(QO_UI_REMOTE_TCP == QO_RMT_TYPE_TCP,
              "the Remote page's TCP type is the remote layer's");

namespace {

QoTRmhInfo* RmtPrefsSettings(const char* path, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoTRmhInfo*>(Exec(path, QO_LOCAL, "GetRMHInfo", 0, nullptr, err));
}

}  // namespace

QoWord QoApRmtPrefsGet(const char* path, QoWord, QoWord arg, QoErr& err) {
  auto* v = reinterpret_cast<QoTUiRemoteValues*>(arg);
  const QoTRmhInfo* r = RmtPrefsSettings(path, err);
  if (err || !r) return 0;
  if (!v) {
    err = QO_RMT_ERR_PREFS_VALUES;
    return 0;
  }
  v->tcp = r->connectType == QO_RMT_TYPE_TCP;
  v->allowConnect = r->allowConnect;
  v->allowAsync = r->allowAsync;
  v->acknowledge = r->acknowledge;
  v->error = r->error;
  v->verbose = r->verbose;
  v->maxConnections = r->maxConnections;
  v->pollPeriod = r->pollPeriod;
  // A null socket name reaches the page as an empty text, so this flag keeps the two apart;
  // applying writes the name back only when the flag is set.
  v->hasSocketName = r->socketName != nullptr;
  v->socketName = r->socketName ? r->socketName : "";
  v->listenAddress =
      r->listenAddress && *r->listenAddress ? r->listenAddress : QO_RMH_DEFAULT_LISTEN;
  return 1;
}

QoWord QoApRmtPrefsApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  const auto* v = reinterpret_cast<const QoTUiRemoteValues*>(arg);
  QoErr e = 0;
  QoTRmhInfo* r = RmtPrefsSettings(path, e);
  if (e || !r || !v) {
    err = e ? e : QO_RMT_ERR_PREFS_VALUES;
    return 0;
  }
  QoErr failed = 0;
  // an interface that never started has no connection to close: that is no failure
  if (QoApRmtMsgRunning()) {
    e = 0;
    QoApRmtMsgDisconnectAll(e);
    if (e) failed = e;
  }
  // The error is cleared before each step and copied to failed only when set, so a later success
  // cannot hide an earlier failure; if several steps fail, the last code is the one answered.
  e = 0;
  QoApRmtMsgShutdown(r, e);
  if (e) failed = e;
  r->allowConnect = v->allowConnect;
  r->allowAsync = v->allowAsync;
  r->acknowledge = v->acknowledge;
  r->error = v->error;
  r->verbose = v->verbose;
  r->maxConnections = v->maxConnections;
  r->pollPeriod = v->pollPeriod;
  r->connectType = v->tcp ? QO_RMT_TYPE_TCP : r->connectType;
  if (v->hasSocketName) QoScSetText(r->socketName, v->socketName.c_str());
  // an empty address is the loopback one: the listener never opens wider by accident
  const std::string& addr = v->listenAddress;
  const bool blank = addr.find_first_not_of(" \t") == std::string::npos;
  QoScSetText(r->listenAddress, blank ? QO_RMH_DEFAULT_LISTEN : addr.c_str());
  if (r->allowConnect) {
    e = 0;
    QoApRmtMsgRMHInit(path, 0, 0, e);
    if (e) failed = e;
  }
  err = failed;
  return 0;
}
