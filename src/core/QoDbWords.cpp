// Word-level helpers of the block readers.
#include "core/QoDbWords.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/QoDbParser.h"
#include "core/QoMMem.h"

std::string QoDbUpper(std::string word) {
  // The cast matters for bytes above 127: passing a negative char to toupper is undefined.
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

bool QoDbYesWord(const std::string& word) {
  const std::string u = QoDbUpper(word);
  return u == "YES" || u == "Y" || u == "ON" || u == "TRUE" || u == "1";
}

bool QoDbNumberWord(const std::string& word, double& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // strtod stops at the first character it cannot use, so "12.5mm" leaves end at the first 'm' and
  // the word is refused; "1e999" becomes infinite and fails the isfinite test. On refusal the
  // caller's value is untouched.
  const double v = std::strtod(word.c_str(), &end);
  // ERANGE on underflow still gives a usable (tiny or zero) value; overflow gives HUGE_VAL
  if (end == word.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  value = v;
  return true;
}

long QoDbLineAt(FILE* stream) {
  const long at = stream ? std::ftell(stream) : -1;
  long line = 1;
  if (at > 0 && std::fseek(stream, 0, SEEK_SET) == 0) {
    for (long i = 0; i < at; ++i) {
      const int c = std::getc(stream);
      if (c == EOF) break;
      line += c == '\n';
    }
    std::fseek(stream, at, SEEK_SET);
  }
  return line;
}

void QoDbSkipLine(FILE* stream) {
  int c;
  do c = std::getc(stream);
  while (c != EOF && c != '\n');
}

bool QoDbNextWord(FILE* stream, std::string& word) {
  while (QoDbReadWord(stream, word)) {
    if (word[0] != '#') return true;
    QoDbSkipLine(stream);
  }
  return false;
}

char* QoDbNewText(const std::string& s, QoErr& err) {
  char* t = static_cast<char*>(QoMMemAlloc(s.size() + 1, 1, err));
  // The zero-filled block already holds the terminator, so just the characters are copied.
  if (t) QoMMemCopy(s.data(), t, s.size());
  return t;
}
