/*
 * Wraps the object messages and path lookups the coverage pages share, so that the error checks
 * and the freeing of the interval and path buffers stay in one place.
 */
#include "addons/coverage/pages/QoUiCovUtil.h"

#include "core/QoMMem.h"
#include "core/QoUtObject.h"

namespace qouicov {

// The record is static, so its address can be returned as the answer; the next call overwrites its
// lines.
QoWord Msg(std::initializer_list<const char*> lines) {
  static QoTUiMsgLines m;
  m.kind = 0;
  m.lines.assign(lines.begin(), lines.end());
  return reinterpret_cast<QoWord>(&m);
}

// start and stop are written only on success, and the answered pair is freed here once both are
// copied.
bool Interval(const char* path, double& start, double& stop) {
  if (!path) return false;
  QoErr e = 0;
  auto* iv = reinterpret_cast<double*>(ExecFirst(path, QO_UPLOCAL, "GetCoverageInterval", 0, e));
  if (e || !iv) return false;
  start = iv[0];
  stop = iv[1];
  QoErr fe = 0;
  QoMMemFree(iv, fe);
  return true;
}

QoWord Send(const std::string& path, const std::string& message, const void* arg, QoErr& err) {
  err = 0;
  return ExecFirst(path.c_str(), QO_LOCAL, message.c_str(), reinterpret_cast<QoWord>(arg), err);
}

std::string PathOf(QoWord object) {
  if (!object) return "";
  QoErr e = 0;
  char* p = QoUtGetInstPath(object, e);
  std::string out = p && !e ? p : "";
  QoErr fe = 0;
  if (p) QoMMemFree(p, fe);
  return out;
}

// "/A/B/C" gives "C"; a path without a slash is returned whole.
std::string NameOf(const std::string& path) {
  const size_t s = path.rfind('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

std::string Database(const char* path, int32_t direction) {
  if (!path) return "";
  QoErr e = 0;
  auto* d = reinterpret_cast<const char*>(ExecFirst(path, direction, "Database", 0, e));
  return e || !d ? std::string() : std::string(d);
}

}  // namespace qouicov
