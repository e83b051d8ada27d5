/*
 * Reads blocks as words, lines and numbers, and converts dates, paths and owned texts to and from
 * their stored form. The token methods share one pushed-back word, which is handed out before the
 * stream is read further. A number that does not parse is pushed back, so a caller can try the
 * same word as something else.
 */
#include "addons/od/QoODRead.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

bool QoODTok::word(std::string& w) {
  if (hasBack) {
    hasBack = false;
    w = back;
    return true;
  }
  w.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {
  }
  if (c == EOF) return false;
  do {
    w += static_cast<char>(c);
  } while ((c = std::fgetc(f)) != EOF && !std::isspace(c));
  // The separator goes back to the stream, so a line end right after the word is still there for
  // restOfLine.
  if (c != EOF) std::ungetc(c, f);
  return true;
}

std::string QoODTok::restOfLine(size_t max) {
  std::string s;
  if (hasBack) {
    // a word already taken from this line comes first
    hasBack = false;
    s = back;
  } else {
    int c;
    while ((c = std::fgetc(f)) == ' ' || c == '\t') {
    }
    // An empty rest still uses up the line end, so the next read starts on the following line.
    if (c == '\n' || c == EOF) return s;
    std::ungetc(c, f);
  }
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') s += static_cast<char>(c);
  if (!s.empty() && s.back() == '\r') s.pop_back();
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  if (max > 0 && s.size() > max) s.resize(max);
  return s;
}

bool QoODTok::integer(int32_t& v) {
  std::string w;
  if (!word(w)) return false;
  errno = 0;
  char* end = nullptr;
  long x = std::strtol(w.c_str(), &end, 10);
  // The whole word has to be an integer in range: "12.5" stops at the point and is put back, ready
  // for real().
  if (w.empty() || *end || errno || x < INT32_MIN || x > INT32_MAX) {
    unread(w);
    return false;
  }
  v = static_cast<int32_t>(x);
  return true;
}

bool QoODTok::real(double& v) {
  std::string w;
  if (!word(w)) return false;
  double x = 0;
  if (!QoDbNumberWord(w, x)) {
    unread(w);
    return false;
  }
  v = x;
  return true;
}

std::string QoODUpper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool QoODUtcgToEpSec(const std::string& text, double& epSec) {
  if (text.empty()) return false;
  QoErr e = 0;
  double* v = QoUtDateFromTextUTCG(text.c_str(), e);
  if (e || !v) return false;
  epSec = *v;
  return true;
}

std::string QoODEpSecToUtcg(double epSec) {
  char b[QO_UT_TEXT_SIZE] = {0};
  QoErr e = 0;
  QoUtDateToTextUTCG(&epSec, b, e);
  return e ? std::string() : std::string(b);
}

std::string QoODBlanksToAt(std::string s) {
  for (char& c : s)
    if (c == ' ') c = '@';
  return s;
}
std::string QoODAtToBlanks(std::string s) {
  for (char& c : s)
    if (c == '@') c = ' ';
  return s;
}

char* QoODNewText(const std::string& s) {
  QoErr e = 0;
  return QoDbNewText(s, e);
}
void QoODSetText(char*& field, const std::string& s) {
  char* t = QoODNewText(s);
  // The new text is made before the old one is freed, so a failed allocation keeps the field as it
  // was.
  if (!t) return;
  QoODFreeText(field);
  field = t;
}
void QoODFreeText(char*& field) {
  if (!field) return;
  QoErr e = 0;
  QoMMemFree(field, e);
  field = nullptr;
}
