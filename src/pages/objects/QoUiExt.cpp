/*
 * Keeps one owned icon name per object and moves it between memory and the object file's extension
 * block. NEW makes the record that the other methods take as their data. LoadUiExt and SetIcon
 * replace the name through one helper, SaveUiExt writes it, GetIcon hands it out and UNLOAD frees
 * it with the record. Loading and saving need both a record and an open stream, else they report
 * an error.
 */
#include "pages/objects/QoUiExt.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

constexpr const char* kSource = "QoUiExt";

QoTUiExt* Rec(QoWord data) { return reinterpret_cast<QoTUiExt*>(data); }

// Keywords are compared by their first n characters and in either case: Upper("Icons", 4) gives
// "ICON".
std::string Upper(const std::string& w, size_t n) {
  std::string u = w.substr(0, n);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The copy is made before the old name is freed, so a failed copy keeps the old icon, and a caller
// may pass the record's own text.
void SetName(QoTUiExt* r, const char* name) {
  QoErr e = 0;
  char* copy = QoDbNewText(name, e);
  if (!copy) return;
  QoMMemFree(r->icon, e);
  r->icon = copy;
}

// The rest of the line, blanks at both ends dropped, at most QO_UI_EXT_ICON_MAX characters:
// icon names may be paths with blanks in them.
std::string RestOfLine(FILE* f) {
  std::string s;
  // Reading goes on to the line end even when the buffer is full, so the tail of an overlong line
  // is not taken for keywords.
  for (int c = std::getc(f); c != EOF && c != '\n'; c = std::getc(f))
    if (s.size() < QO_UI_EXT_ICON_MAX + 64) s.push_back(static_cast<char>(c));
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  s = s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
  if (s.size() > QO_UI_EXT_ICON_MAX) s.resize(QO_UI_EXT_ICON_MAX);
  return s;
}

// A null record or file record: 11002, posted with the object.
QoWord Refuse(const char* path, QoWord data, QoErr& err) {
  err = QO_UI_EXT_ERR_NULL;
  QoErr e;
  QoUtErrorPost(err, kSource, __LINE__, 0, e);
  if (path) QoUtErrorPost(err, path, 0, 0, e);
  return data;
}

void SkipLine(FILE* f) {
  for (int c = std::getc(f); c != EOF && c != '\n'; c = std::getc(f)) {
  }
}

QoWord NewH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(QoMMemNew<QoTUiExt>(err));
}

QoWord UnloadH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (QoTUiExt* r = Rec(data)) {
    // The icon goes first, because its pointer is lost with the record.
    QoMMemFree(r->icon, err);
    QoMMemFree(r, err);
  }
  return 0;
}

QoWord LoadH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiExt* r = Rec(data);
  auto* req = reinterpret_cast<const QoTDbExtLoadRequest*>(arg);
  if (!r || !req || !req->stream) return Refuse(path, data, err);
  FILE* f = req->stream;
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      SkipLine(f);
    } else if (Upper(w, 3) == "END") {
      if (!QoDbReadWord(f, w)) break;
      if (Upper(w, 2) == "UI") break;  // "END Other" inside the block reads on
    } else if (Upper(w, 4) == "ICON") {
      const std::string name = RestOfLine(f);
      // An icon line without a name leaves the icon as it was; of several named ones the last
      // wins.
      if (!name.empty()) SetName(r, name.c_str());
    }
  }
  return data;
}

QoWord SaveH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiExt* r = Rec(data);
  auto* req = reinterpret_cast<const QoTDbExtSaveRequest*>(arg);
  if (!r || !req || !req->stream) return Refuse(path, data, err);
  if (r->icon) std::fprintf(req->stream, "\t\ticon\t\t%s\n", r->icon);
  return data;
}

QoWord SetIconH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  // A zero argument changes nothing, so it does not clear the icon.
  if (QoTUiExt* r = Rec(data); r && arg) SetName(r, reinterpret_cast<const char*>(arg));
  return data;
}

QoWord GetIconH(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  // This is the record's own text: the next SetIcon or UNLOAD frees it, and the caller must not.
  return Rec(data) ? reinterpret_cast<QoWord>(Rec(data)->icon) : 0;
}

const QoTMethod kMethods[] = {
    {"NEW", NewH, 0},        {"UNLOAD", UnloadH, 0},   {"LoadUiExt", LoadH, 0},
    {"SaveUiExt", SaveH, 0}, {"SetIcon", SetIconH, 0}, {"GetIcon", GetIconH, 0},
};

}  // namespace

const QoTMethod* QoUiExtMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
