#include "core/QoDbParser.h"

#include <cctype>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

void FreeKeyword(void* entry, QoErr& err) {
  err = 0;
  auto* kw = static_cast<QoTKeyword*>(entry);
  if (!kw) return;
  QoMMemFree(kw->keyword, err);
  QoMMemFree(kw, err);
}

// strcmp compares as unsigned characters, which is the order the table is kept in.
int CmpKeyword(const void* a, const void* b) {
  return std::strcmp(static_cast<const QoTKeyword*>(a)->keyword,
                     static_cast<const QoTKeyword*>(b)->keyword);
}

void ToUpper(std::string& s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Discards the rest of the current line, its line end included.
void SkipLine(FILE* stream) {
  int c;
  do c = std::getc(stream);
  while (c != EOF && c != '\n');
}

}  // namespace

bool QoDbReadWord(FILE* stream, std::string& word) {
  word.clear();
  int c;
  do c = std::getc(stream);
  while (c != EOF && std::isspace(c));
  while (c != EOF && !std::isspace(c)) {
    word.push_back(static_cast<char>(c));
    c = std::getc(stream);
  }
  if (c != EOF) std::ungetc(c, stream);
  return !word.empty();
}

QoTList* QoDbParserCreate(QoErr& err) {
  return QoUtListCreate(FreeKeyword, CmpKeyword, QO_LIST_SORTED, err);
}

int32_t QoDbParserAddKeyword(QoTList* table, const char* keyword, QoTKeywordHandler handler,
                             QoWord data, QoErr& err) {
  err = 0;
  if (!table || !keyword || !handler) {
    err = QO_ERR_DB_ARG;
    QO_POST(err);
    return 0;
  }
  auto* kw = QoMMemNew<QoTKeyword>(err);
  if (err) return 0;
  size_t len = std::strlen(keyword);
  kw->keyword = static_cast<char*>(QoMMemAlloc(len + 1, 1, err));
  if (err) {
    QoErr e;
    QoMMemFree(kw, e);
    return 0;
  }
  QoMMemCopy(keyword, kw->keyword, len + 1);
  kw->handler = handler;
  kw->data = data;
  int32_t pos = QoUtListAddEntry(kw, table, err);
  if (err) {
    QoErr e;
    FreeKeyword(kw, e);
    return 0;
  }
  return pos;
}

void QoDbParserDelete(QoTList* table, QoErr& err) { QoUtListDelete(table, err); }

int32_t QoDbParserParse(FILE* stream, QoTList* table, const char* enclosing, QoErr& err) {
  err = 0;
  if (!stream || !table) {
    err = QO_ERR_DB_ARG;
    QO_POST(err);
    return 1;
  }
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(table, e);
  int32_t handled = 0;
  bool foundEnd = false;
  std::string word;
  // With an enclosing name the parse runs to its END, so a repeated section cannot hide
  // the ones after it; without one it ends once every keyword's worth of sections was read
  // (callers read a counted run of sections from a shared stream that way).
  while (n > 0 && (enclosing || handled < n)) {
    if (!QoDbReadWord(stream, word)) break;
    if (word[0] == '#') {
      SkipLine(stream);
      continue;
    }
    ToUpper(word);
    if (word == "BEGIN") {
      if (!QoDbReadWord(stream, word)) break;
      QoTKeyword key{word.data(), nullptr, 0};
      auto* kw = static_cast<QoTKeyword*>(QoUtListGetEntry(&key, table, e));
      if (kw) {
        QoErr herr = 0;
        kw->handler(stream, kw->data, herr);
        if (herr == QO_ERR_DB_PARSE) {
          err = QO_ERR_DB_PARSE;
          return 1;
        }
        ++handled;
      }
    } else if (word == "END" && enclosing) {
      if (!QoDbReadWord(stream, word)) break;
      if (word == enclosing) {
        foundEnd = true;
        break;
      }
    }
  }
  if (foundEnd || !enclosing || (n > 0 && handled >= n)) return 0;
  err = QO_ERR_DB_PARSE;
  return 1;
}
