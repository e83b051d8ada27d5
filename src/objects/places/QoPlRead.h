// Word readers shared by the planet and star files.
#pragma once
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"

namespace qopl {

inline std::string Upper(std::string w) {
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return w;
}

inline bool Begins(const std::string& word, const char* key) {
  return word.compare(0, std::strlen(key), key) == 0;
}

inline int32_t Flag(const std::string& word) { return QoDbYesWord(word) ? 1 : 0; }

inline const char* OnOff(int32_t v) { return v ? "On" : "Off"; }

inline void SkipLine(FILE* f) {
  int c;
  while ((c = std::getc(f)) != EOF && c != '\n') {
  }
}

// The value of the keyword as a finite number; a refused one is posted with the file, the
// line and the keyword, and v keeps what it had.
inline bool ReadDouble(FILE* f, double& v, const std::string& keyword) {
  return QoDbReadNumber(f, keyword, v);
}

inline bool ReadInt(FILE* f, int32_t& v) {
  std::string w;
  if (!QoDbReadWord(f, w)) return false;
  char* end = nullptr;
  const long n = std::strtol(w.c_str(), &end, 10);
  if (end == w.c_str() || *end || n < INT32_MIN || n > INT32_MAX) return false;
  v = static_cast<int32_t>(n);
  return true;
}

// The next keyword of a block, upper-cased; false at END and the block's name, or at the
// end of the stream. END followed by another word is passed over.
inline bool NextKey(FILE* f, const char* block, std::string& key) {
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      SkipLine(f);
      continue;
    }
    key = Upper(w);
    if (key != "END") return true;
    std::string next;
    if (!QoDbReadWord(f, next) || Begins(Upper(next), block)) return false;
  }
  return false;
}

// A file failure: posted with the source and line, then with the file.
inline void Post2(QoErr code, const char* source, int line, const std::string& second) {
  QoErr e;
  QoUtErrorPost(code, source, line, 0, e);
  QoUtErrorPost(code, second.c_str(), 0, 0, e);
}

// The object's own file: "<folder>/<object name><suffix>".
inline std::string ObjectFile(const char* dir, const char* path, const char* suffix) {
  QoErr e = 0;
  const char* name = QoUtGetInstName(path, e);
  return std::string(dir ? dir : ".") + "/" + (name ? name : "") + suffix;
}

// Opens a text file for reading past its version line; null, with the code posted twice
// (source, file), when it cannot be opened or has no valid version line.
inline FILE* OpenTextFile(const std::string& file, QoErr code, const char* source, int line,
                          QoErr& err) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    Post2(code, source, line, file);
    err = code;
    return nullptr;
  }
  int32_t version = 0;
  QoErr e = 0;
  QoDbVersionRead(f, &version, e);
  if (e) {
    Post2(code, source, line, file);
    std::fclose(f);
    err = code;
    return nullptr;
  }
  return f;
}

// One section reader of an object file; a null handler leaves the section unread.
struct Section {
  const char* keyword;
  QoTKeywordHandler handler;
  QoWord data;
};

// Parses the sections of an opened object file under its top block, with the Extensions and
// SubObjects blocks every object file may hold (both take the load request), and closes it.
inline void ParseObjectFile(FILE* f, const char* block, std::initializer_list<Section> sections,
                            QoTKeywordHandler subObjects, QoWord request, QoErr& err) {
  QoErr e = 0;
  QoTList* table = QoDbParserCreate(e);
  for (const Section& s : sections)
    if (s.handler) QoDbParserAddKeyword(table, s.keyword, s.handler, s.data, e);
  QoDbParserAddKeyword(table, "Extensions", QoDbExtLoad, request, e);
  QoDbParserAddKeyword(table, "SubObjects", subObjects, request, e);
  QoDbParserParse(f, table, block, err);
  QoDbParserDelete(table, e);
  std::fclose(f);
}

}  // namespace qopl
