/*
 * Keeps one load context and one save context for the whole process, each built at first use, with
 * the text and file-name helpers beside them. A reader sets the load context before it resolves
 * names, since a relative name takes its folder from there.
 */
#include "objects/vehicles/QoVeFileUtil.h"

#include "core/QoDbWords.h"
#include "core/QoUtError.h"
#include "platform/PxPath.h"

namespace {

QoTVeLoadContext& LoadCtx() {
  static QoTVeLoadContext c;
  return c;
}
QoTVeSaveContext& SaveCtx() {
  static QoTVeSaveContext c;
  return c;
}

std::string Str(const char* s) { return s ? s : ""; }

}  // namespace

bool QoVeParseNumber(const std::string& w, double& v) { return QoDbNumberWord(w, v); }

const QoTVeLoadContext& QoVeLoadContext() { return LoadCtx(); }
void QoVeSetLoadContext(const char* objectPath, const char* dir, int32_t version) {
  LoadCtx().objectPath = Str(objectPath);
  LoadCtx().dir = Str(dir);
  LoadCtx().version = version;
}
// Path and folder stay as they were set.
void QoVeSetLoadVersion(int32_t version) { LoadCtx().version = version; }
const QoTVeSaveContext& QoVeSaveContext() { return SaveCtx(); }
// Leaves noColors as the last call of its own setter left it.
void QoVeSetSaveContext(const char* objectPath, int32_t reducedSave) {
  SaveCtx().objectPath = Str(objectPath);
  SaveCtx().reducedSave = reducedSave;
}
void QoVeSetSaveNoColors(int32_t noColors) { SaveCtx().noColors = noColors; }

std::string QoVeResolveFileName(const char* name) {
  std::string n = pyx::platform::toNative(Str(name));
  if (n.empty() || n[0] == '/' || n.find(']') != std::string::npos) return n;
  const std::string& dir = LoadCtx().dir;
  if (dir.empty()) return n;
  std::string d = pyx::platform::toNative(dir);
  // With folder "/data/sc" or "/data/sc/", the name "eph/a.e" gives "/data/sc/eph/a.e".
  if (d.back() != '/') d += '/';
  return d + n;
}

bool QoVeCutText(std::string& text, size_t limit, const char* field) {
  if (text.size() <= limit) return false;
  // Posted before the cut, while the text is still whole for the message.
  QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, __FILE__, __LINE__,
              "%s \"%s\" is longer than %zu characters and was cut to \"%s\".", Str(field).c_str(),
              text.c_str(), limit, text.substr(0, limit).c_str());
  text.resize(limit);
  return true;
}
