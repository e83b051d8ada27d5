/*
 * Reads section text word by word and dispatches each known section to its handler. The table is a
 * sorted list whose compare and free functions are defined here, so lookup and clean-up both
 * follow the keyword string. Parsing and the number and name readers all go through one word
 * reader, which leaves the delimiter unread. Later steps rely on that to skip a comment's line and
 * to report the right line number. The parser sees a refused control byte as the end of the
 * stream.
 */
#include "core/QoDbParser.h"

#include <cctype>
#include <cstring>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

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
  // An int keeps the byte 0xff distinct from EOF.
  int c;
  do c = std::getc(stream);
  while (c != EOF && c != '\n');
}

}  // namespace

// EOF is negative and so is no control byte; tab (0x09) passes as white space, while 0x00 and 0x7f
// are refused.
bool QoDbIsControlByte(int c) { return ((c >= 0 && c < 0x20) || c == 0x7f) && !std::isspace(c); }

void QoDbRefuseControlByte(FILE* stream, int c) {
  char reason[96];
  std::snprintf(reason, sizeof reason,
                "the text holds the control byte 0x%02x; the rest of the file is not read", c);
  // Posted before the stream moves, because the line number is counted up to the current position.
  QoUtErrorPost(QO_ERR_DB_PARSE, __FILE__, __LINE__, QoDbStreamPlace(stream).c_str(), reason);
  // every reader stops here as at the end of the file
  if (std::fseek(stream, 0, SEEK_END) == 0) return;
  // A stream that cannot seek is drained instead, so the next read still meets the end.
  while (std::getc(stream) != EOF) {
  }
}

std::string QoDbStreamPlace(FILE* stream) {
  if (!stream) return {};
  std::string where = px::streamPath(stream);
  if (where.empty()) where = "(stream)";
  long pos = std::ftell(stream);
  if (pos < 0 || std::fseek(stream, 0, SEEK_SET) != 0) return where;
  long line = 1;
  for (long i = 0; i < pos; ++i) {
    int c = std::getc(stream);
    if (c == EOF) break;
    if (c == '\n') ++line;
  }
  std::fseek(stream, pos, SEEK_SET);
  return where + ": line " + std::to_string(line);
}

std::string QoDbStreamPlaceAt(FILE* stream, long at) {
  if (!stream) return {};
  const long now = std::ftell(stream);
  // When the earlier place cannot be reached, the current one is reported instead.
  if (at < 0 || now < 0 || std::fseek(stream, at, SEEK_SET) != 0) return QoDbStreamPlace(stream);
  std::string place = QoDbStreamPlace(stream);
  std::fseek(stream, now, SEEK_SET);
  return place;
}

bool QoDbReadWord(FILE* stream, std::string& word) {
  word.clear();
  int c;
  do c = std::getc(stream);
  while (c != EOF && std::isspace(c));
  while (c != EOF && !std::isspace(c)) {
    if (QoDbIsControlByte(c)) {
      QoDbRefuseControlByte(stream, c);
      word.clear();
      return false;
    }
    word.push_back(static_cast<char>(c));
    c = std::getc(stream);
  }
  if (c != EOF) std::ungetc(c, stream);
  return !word.empty();
}

bool QoDbReadNumber(FILE* stream, const std::string& keyword, double& value) {
  std::string word;
  if (!QoDbReadWord(stream, word)) return false;
  if (QoDbNumberWord(word, value)) return true;
  std::string reason = keyword + ": the value " + word.substr(0, 40) +
                       (word.size() > 40 ? "..." : "") + " is not a finite number; it is not taken";
  QoUtErrorPost(QO_ERR_DB_PARSE, __FILE__, __LINE__, QoDbStreamPlace(stream).c_str(),
                reason.c_str());
  return false;
}

int QoDbReadName(FILE* stream, std::string& name, size_t maxLen) {
  if (!QoDbReadWord(stream, name)) return 0;
  // With the default limit, 70 characters pass and 71 give -1, which lets a caller tell a refused
  // name from the end of the stream.
  if (name.size() <= maxLen) return 1;
  std::string reason = "the name " + name.substr(0, 24) + "... is longer than " +
                       std::to_string(maxLen) + " characters";
  QoUtErrorPost(QO_ERR_DB_PARSE, __FILE__, __LINE__, QoDbStreamPlace(stream).c_str(),
                reason.c_str());
  return -1;
}

QoTList* QoDbParserCreate(QoErr& err) {
  return QoUtListCreate(FreeKeyword, CmpKeyword, QO_LIST_SORTED, err);
}

int32_t QoDbParserAddKeyword(QoTList* table, const char* keyword, QoTKeywordHandler handler,
                             QoWord data, QoErr& err) {
  err = 0;
  if (!table || !keyword || !handler) {
    err = QO_ERR_DB_ARG;
    QoUtErrorPost(err, __FILE__, __LINE__, nullptr, QoUtErrorTextOf(__FILE__, err));
    return 0;
  }
  auto* kw = QoMMemNew<QoTKeyword>(err);
  if (err) return 0;
  size_t len = std::strlen(keyword);
  kw->keyword = static_cast<char*>(QoMMemAlloc(len + 1, 1, err));
  if (err) {
    // The clean-up gets its own code, since FreeKeyword starts by zeroing the one it is given and
    // would turn the failure into success.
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
    QoUtErrorPost(err, __FILE__, __LINE__, nullptr, QoUtErrorTextOf(__FILE__, err));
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
    // In a bare "#" line the newline is still unread, so the skip ends there and does not swallow
    // the next line.
    if (word[0] == '#') {
      SkipLine(stream);
      continue;
    }
    // Only BEGIN and END ignore case; section names are read afterwards and must match exactly.
    ToUpper(word);
    if (word == "BEGIN") {
      if (!QoDbReadWord(stream, word)) break;
      // A search key that borrows the word's buffer; the comparison reads nothing but the keyword,
      // so the handler may be null.
      QoTKeyword key{word.data(), nullptr, 0};
      // For an unknown section only the name is consumed. The walk continues inside it, so a known
      // section nested there is still handled.
      auto* kw = static_cast<QoTKeyword*>(QoUtListGetEntry(&key, table, e));
      if (kw) {
        QoErr herr = 0;
        kw->handler(stream, kw->data, herr);
        if (herr == QO_ERR_DB_PARSE) {
          err = QO_ERR_DB_PARSE;
          return 1;
        }
        // Repeats count too: without an enclosing name, a table of two keywords stops after two
        // sections, even of the same name.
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
  // With three keywords and an enclosing name, its END after one section succeeds. A stream that
  // ends after one section gives 9003, but after three it is accepted without the END.
  if (foundEnd || !enclosing || (n > 0 && handled >= n)) return 0;
  err = QO_ERR_DB_PARSE;
  return 1;
}
