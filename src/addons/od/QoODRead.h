// What the three KELM block readers share: words with one word of push-back, the rest of a
// keyword's line, strict numbers, prefix keywords, and UTCG texts to and from epoch seconds.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct QoODTok {
  FILE* f;
  bool hasBack = false;
  std::string back;

  explicit QoODTok(FILE* stream) : f(stream) {}
  bool word(std::string& w);
  void unread(const std::string& w) {
    back = w;
    hasBack = true;
  }
  // The rest of the current line, blanks and tabs after the keyword skipped, a carriage
  // return removed, cut to `max` characters when max > 0.
  std::string restOfLine(size_t max = 0);
  // A whole-word integer or finite real; on failure the word is put back.
  bool integer(int32_t& v);
  bool real(double& v);
};

std::string QoODUpper(std::string s);
// The upper-cased word begins with the keyword.
inline bool QoODIsKey(const std::string& upper, const char* key) {
  return upper.rfind(key, 0) == 0;
}
// A UTCG text in epoch seconds; false when it is none.
bool QoODUtcgToEpSec(const std::string& text, double& epSec);
// Epoch seconds as UTCG text ("" when they cannot be written).
std::string QoODEpSecToUtcg(double epSec);
// Paths in the blocks: blanks written as at signs.
std::string QoODBlanksToAt(std::string s);
std::string QoODAtToBlanks(std::string s);
// A new text of the memory wrappers (null for null); and its replacement in place.
char* QoODNewText(const std::string& s);
void QoODSetText(char*& field, const std::string& s);
void QoODFreeText(char*& field);
