// Object creation of the import tools.
#include "pages/scenario/QoUiScImport.h"

#include <cstdio>

#include "core/QoUtError.h"
#include "core/QoUtObject.h"

namespace {

// Null until QoUiImportSetAsk gives a function; without one QoUiImportAsk answers false.
QoTUiImportAskFn g_ask = nullptr;

// Bytes of a well-formed UTF-8 sequence starting at s[i] that encodes a letter-like
// character (anything past ASCII counts); 0 when it is not one.
size_t Utf8Length(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  // A sequence cut off by the end of the text counts as none, which also keeps s[i + k] in range
  // below.
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

// ASCII letters, digits, underscore and hyphen stay, sequences that Utf8Length accepts are copied
// whole, and each other byte becomes an underscore: "Mt. Fuji" gives "Mt__Fuji". Only an empty
// text gives "Blank".
std::string QoUiImportObjectName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-') {
      out += static_cast<char>(c);
      ++i;
    } else if (size_t n = c >= 0x80 ? Utf8Length(text, i) : 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += '_';
      ++i;
    }
  }
  return out.empty() ? std::string("Blank") : out;
}

void QoUiImportSetAsk(QoTUiImportAskFn fn) { g_ask = fn; }

bool QoUiImportAsk(const std::vector<std::string>& lines) {
  if (g_ask) return g_ask(lines);
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : " ") + l;
  QoUtMsgPost(QO_MSG_INFO, 1, 0, 0, nullptr, 0, "%s (answered Cancel: no one to ask)",
              text.c_str());
  return false;
}

std::string QoUiImportCreate(const std::string& classPath, const std::string& base, QoErr& err) {
  err = 0;
  std::string name = base;
  for (int32_t n = 1;; ++n) {
    QoErr ce = 0;
    QoUtCreateInst(classPath.c_str(), name.c_str(), ce);
    if (ce == 0) break;
    // Only a taken name is worth another try. The names run base, base_1, base_2 and so on up to
    // base_999999, which is tried when n is 1000000.
    if (ce != QO_ERR_NAME_TAKEN || n == 1000000) {
      err = ce;
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, ce, nullptr, 0, "Cannot create %s/%s (error %u)",
                  classPath.c_str(), name.c_str(), ce);
      return {};
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%d", n);
    // Built from base and not from the last name, so the third try is Site_2 and not Site_1_2.
    name = base + suffix;
  }
  std::string path = classPath + "/" + name;
  QoErr e = 0;
  Exec(path.c_str(), QO_LOCAL, "InitGfx", 0, nullptr, e);
  // The object exists by now, so failures of these handlers are dropped one by one and none of
  // them changes err or the path answered.
  e = 0;
  ExecFirst(path.c_str(), QO_UPLOCAL, "LOADDEFAULT", reinterpret_cast<QoWord>(path.c_str()), e);
  e = 0;
  // The tests run in this order so that the question comes up only when an IsLink handler exists
  // and answers nonzero.
  if (QoUtHasHandler(path.c_str(), QO_UPLOCAL, "IsLink", e) == 1 &&
      ExecFirst(path.c_str(), QO_UPLOCAL, "IsLink", reinterpret_cast<QoWord>(path.c_str()), e) !=
          0 &&
      QoUiImportAsk({"At least one of the ancestors of the object added is a\nlink and must be "
                     "unlinked for additions "
                     "to be saved.",
                     "Unlink object(s) now?"}))
    Exec(path.c_str(), QO_UPLOCAL, "UnLink", reinterpret_cast<QoWord>(path.c_str()), nullptr, e);
  return path;
}

void QoUiImportFinish(const std::string& scenario, QoTList* objects) {
  QoErr e = 0;
  // The answer of WinInfo is handed on to UpdateGfx, so it must be fetched first.
  const QoWord info = ExecFirst(scenario.c_str(), QO_UPLOCAL, "WinInfo", 0, e);
  e = 0;
  ExecFirst(scenario.c_str(), QO_UPLOCAL, "UpdateGfx", info, e);
  e = 0;
  ExecFirst(scenario.c_str(), QO_UPLOCAL, "UiBrowsAddInstList", reinterpret_cast<QoWord>(objects),
            e);
}

QoTList* QoUiImportObjectList(QoErr& err) {
  // No free function is given: the entries point to objects that the list does not own.
  return QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
}
