/*
 * Requests element sets from the online server and turns the answer into a list of records.
 * QoVeOnlineFetch builds the key and value pairs, runs the request and passes the reply to
 * QoVeOnlineReply, which saves the text under the name from QoVeOnlineReplyFile and reads that
 * same file back with the element-set reader. Progress runs through two callbacks that share the
 * last percentage and are installed only around the request. The test folder and server live in
 * function statics that later calls consult.
 */
#include "objects/vehicles/paths/QoVeOnline.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoUtError.h"
#include "core/QoUtOnline.h"
#include "objects/common/QoUtPctCmplt.h"
#include "objects/vehicles/QoVehicle.h"
#include "platform/PxConfig.h"
#include "platform/PxDirs.h"

namespace {

constexpr char kSource[] = "QoVeOnline";
constexpr char kAborting[] = "Unable to process Response, Aborting";

std::string& FolderOverride() {
  static std::string d;
  return d;
}
struct Server {
  std::string host;
  bool set = false;
  int32_t port = 1000;
};
Server& TestServer() {
  static Server s;
  return s;
}

// Message has no percentage of its own, so it repeats the one Update stored last and the bar stays
// where it was.
double g_percent = 0;

void Message(const char* text, QoWord handle, QoErr& status) {
  status = 0;
  if (handle) QoUtPctCmpltUpdate(g_percent, text, handle, status);
}
void Update(double pct, const char* text, QoWord handle, QoErr& status) {
  status = 0;
  g_percent = pct;
  if (handle) QoUtPctCmpltUpdate(pct, text, handle, status);
}
const QoTUtOnlineProgress kProgress{Message, Update};

void PostCode(QoErr code, int line, QoErr& err, const std::string& more = {}) {
  err = code;
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  if (!more.empty()) QoUtErrorPost(code, more.c_str(), 0, 0, e);
}

}  // namespace

void QoVeOnlineSetFolderForTest(const std::string& dir) { FolderOverride() = dir; }
void QoVeOnlineSetServerForTest(const char* host, int32_t port) {
  TestServer().set = host != nullptr;
  TestServer().host = host ? host : "";
  TestServer().port = port;
}

std::string QoVeOnlineReplyFile(QoErr& err) {
  err = 0;
  std::string dir =
      FolderOverride().empty() ? pyx::platform::userDataDir() + "/online" : FolderOverride();
  // An empty user data folder would give "/online" at the root of the file system, so that result
  // is refused with an empty name.
  if (dir.empty() || dir == "/online") return err = QO_VE_ONLINE_FOLDER, std::string();
  pyx::platform::makeDirs(dir);
  // Only a real folder of this user: a link or someone else's folder could redirect the file.
  struct stat st {};
  // The mask 0022 tests the write bits of group and others: mode 0755 passes, 0775 is refused.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 0022))
    return err = QO_VE_ONLINE_FOLDER, dir;
  return dir + "/Online.tce";
}

QoTList* QoVeOnlineReply(const QoTUtOnlineReply* reply, QoWord progress, QoErr& err) {
  err = 0;
  if (!reply || !reply->data) {
    QoErr s = 0;
    if (progress) QoUtPctCmpltUpdate(90, kAborting, progress, s);
    PostCode(QO_VE_ONLINE_NO_TEXT, __LINE__, err, kAborting);
    return nullptr;
  }
  QoErr fe = 0;
  const std::string file = QoVeOnlineReplyFile(fe);
  if (fe) {
    PostCode(QO_VE_ONLINE_FOLDER, __LINE__, err, "The element sets cannot be written to " + file);
    return nullptr;
  }
  // through the one checked save: the old file stays whole unless the new one is
  const std::string_view text(reply->data);
  if (int e = pyx::platform::saveFileAtomically(file, text)) {
    PostCode(QO_VE_ONLINE_WRITE, __LINE__, err,
             "The element sets were not written whole to " + file + ": " +
                 pyx::platform::saveErrorText(e));
    return nullptr;
  }
  QoTList* sets = nullptr;
  QoAsMSGP4ReadTleFile(file.c_str(), nullptr, &sets, err);
  return sets;
}

QoTList* QoVeOnlineFetch(QoWord, QoWord progress, const QoTVeOnlineRequest* req, QoErr& err) {
  err = 0;
  if (!req) {
    PostCode(QO_VE_ERR_NULL, __LINE__, err);
    return nullptr;
  }
  QoErr s = 0;
  Update(15, nullptr, progress, s);
  QoErr e = 0;
  QoTList* pairs = QoUtListCreate(QoUtOnlineFreePair, nullptr, QO_LIST_APPEND, e);
  const char* path;
  const char* expected;
  if (req->kind == 1) {
    QoUtOnlineAddPair(pairs, "SSC", std::to_string(req->satellite).c_str(), e);
    QoUtOnlineAddPair(pairs, "startDate", req->startDate, e);
    QoUtOnlineAddPair(pairs, "stopDate", req->stopDate, e);
    QoUtOnlineAddPair(pairs, "startTime", req->startTime, e);
    QoUtOnlineAddPair(pairs, "stopTime", req->stopTime, e);
    path = "cgi-bin/QoOnlineTle403.pl";
    expected = "PyxOnlineTleLoad";
  } else {
    std::string ssc;
    const int32_t n = req->satellites ? QoUtListNumEntries(req->satellites, e) : 0;
    for (int32_t k = 1; k <= n; ++k) {
      auto* v = static_cast<const int32_t*>(QoUtListGetNthEntry(k, req->satellites, e));
      if (!v) continue;
      // The comma goes in front of each number but the first, so 5, a null entry and 7 give "5,7".
      ssc += (ssc.empty() ? "" : ",") + std::to_string(*v);
    }
    QoUtOnlineAddPair(pairs, "SSC", ssc.c_str(), e);
    path = "cgi-bin/QoOnlineUpdateTle.pl";
    expected = "PyxOnlineTleUpdate";
  }
  QoUtOnlineSetProgress(&kProgress);
  const Server& srv = TestServer();
  QoErr re = 0;
  QoTUtOnlineReply* reply = QoUtOnlineRequest(path, pairs, expected, progress,
                                              srv.set ? srv.host.c_str() : nullptr, srv.port, re);
  // Cleared once the request is over, so the callbacks serve this request alone.
  QoUtOnlineSetProgress(nullptr);
  QoUtListDelete(pairs, e);
  QoTList* sets = nullptr;
  // These two statuses go to the caller as they are. Any other outcome is judged by the reply
  // itself, and one without text becomes QO_VE_ONLINE_NO_TEXT.
  if (re == 90000 || re == 90002) {
    err = re;
  } else {
    sets = QoVeOnlineReply(reply, progress, err);
  }
  // Freed only now because QoVeOnlineReply reads the text straight from it.
  QoUtOnlineFreeReply(reply);
  return sets;
}
