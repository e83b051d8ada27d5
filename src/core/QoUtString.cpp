/*
 * Reads lines and tokens and edits short texts: padding, wildcard tests, path joining, exact
 * number text and environment references. Both QoUtStrReadLine forms go through ReadRest and
 * differ in what an empty rest does to the result. Functions with an err argument clear it first
 * and, except for the wildcard match, pass null inputs to NullArg, which posts the error. Texts
 * made by NewText belong to the caller.
 */
#include "core/QoUtString.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/QoDbParser.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

char* NewText(const std::string& s, QoErr& err) {
  // The extra byte is for the terminator, which is not written below: it relies on QoMMemAlloc
  // returning zeroed memory.
  auto* p = static_cast<char*>(QoMMemAlloc(s.size() + 1, 1, err));
  if (err) return nullptr;
  QoMMemCopy(s.data(), p, s.size());
  return p;
}

bool NullArg(const void* p, QoErr& err) {
  if (p) return false;
  err = QO_ERR_NULL_ARG;
  QoUtErrorPost(err, __FILE__, __LINE__, nullptr, QoUtErrorTextOf(__FILE__, err));
  return true;
}

// Trailing blanks off, upper case, in place.
void PrepareForMatch(char* s) {
  size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == ' ') --n;
  s[n] = '\0';
  // toupper accepts only unsigned char values and EOF, and a plain char above 127 may be negative,
  // hence the cast.
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
}

}  // namespace

namespace {

// The rest of the line, false when there is none: then nothing is read past the blanks and
// the line end stays for the caller's next read.
bool ReadRest(FILE* stream, std::string& line) {
  line.clear();
  int c;
  do c = std::getc(stream);
  while (c == ' ' || c == '\t');
  if (c == EOF) return false;
  if (c == '\n') {
    std::ungetc(c, stream);
    return false;
  }
  while (c != EOF && c != '\n') {
    if (QoDbIsControlByte(c)) {
      QoDbRefuseControlByte(stream, c);
      line.clear();  // refused: an empty value
      // True makes the buffer form store the empty text; false would leave its old contents in
      // place.
      return true;
    }
    line.push_back(static_cast<char>(c));
    c = std::getc(stream);
  }
  // The first character is never stripped, but a lone white-space character counts as empty.
  size_t n = line.size();
  while (n > 1 && std::isspace(static_cast<unsigned char>(line[n - 1]))) --n;
  line.resize(n);
  if (n == 1 && std::isspace(static_cast<unsigned char>(line[0]))) line.clear();
  return true;
}

}  // namespace

std::string QoUtStrReadLine(FILE* stream) {
  std::string line;
  ReadRest(stream, line);
  return line;
}

void QoUtStrReadLine(FILE* stream, char* buffer, size_t size) {
  if (!stream) return;
  std::string line;
  // ReadRest runs before the buffer tests, so the line is consumed even without a buffer. With
  // size 4, "abcdef" is stored as "abc".
  if (!ReadRest(stream, line) || !buffer || size == 0) return;
  const size_t n = std::min(line.size(), size - 1);
  QoMMemCopy(line.data(), buffer, n);
  buffer[n] = '\0';
}

void QoUtStrNextToken(const char* text, const char** start, const char** end, QoErr& err) {
  err = 0;
  if (NullArg(text, err)) return;
  if (!start || !end) {
    err = QO_ERR_NULL_OUT;
    QoUtErrorPost(err, __FILE__, __LINE__, nullptr, QoUtErrorTextOf(__FILE__, err));
    return;
  }
  const char* s = text;
  while (*s == ' ' || *s == '\t') ++s;
  const char* e = s;
  // The first character is taken before the end tests, so a caller that continues from *end moves
  // forward until the terminator. From "ab\ncd" the first token is "ab" and the next is "\ncd".
  if (*e) ++e;
  while (*e && *e != ' ' && *e != '\r' && *e != '\n') ++e;
  *start = s;
  *end = e;
}

char* QoUtStrRemoveBlanks(const char* text, QoErr& err) {
  err = 0;
  if (NullArg(text, err)) return nullptr;
  std::string out;
  for (const char* p = text; *p; ++p)
    if (*p != ' ') out.push_back(*p);
  return NewText(out, err);
}

void QoUtStrAlignNumber(char* number, int intWidth, int fracWidth, size_t size, QoErr& err) {
  err = 0;
  if (NullArg(number, err)) return;
  std::string s = number;
  size_t dot = s.find('.');
  if (dot == std::string::npos) {
    dot = s.size();
    s += ".0";
  }
  // "42" with widths 4 and 3 becomes "42.0", then gets 2 blanks in front and 2 behind: 8
  // characters, so size must be at least 9. A part wider than its width gives a negative count
  // here and is left uncut.
  const long front = static_cast<long>(intWidth) - static_cast<long>(dot);
  const long back = static_cast<long>(fracWidth) - static_cast<long>(s.size() - dot - 1);
  if (front > 0) s.insert(0, static_cast<size_t>(front), ' ');
  if (back > 0) s.append(static_cast<size_t>(back), ' ');
  if (s.size() + 1 > size) {
    err = QO_ERR_BAD_COUNT;
    QoUtErrorPost(err, __FILE__, __LINE__, number, "the aligned number does not fit its buffer");
    return;
  }
  QoMMemCopy(s.c_str(), number, s.size() + 1);
}

int32_t QoUtStrCountOccur(const char* text, const char* piece, QoErr& err) {
  err = 0;
  if (NullArg(text, err) || NullArg(piece, err)) return 0;
  const size_t len = std::strlen(piece);
  if (len == 0) return 0;
  int32_t count = 0;
  // The search resumes behind the whole match, so "aaaa" holds "aa" twice, not three times.
  for (const char* p = std::strstr(text, piece); p; p = std::strstr(p + len, piece)) ++count;
  return count;
}

int32_t QoUtStrWildMatch(char* pattern, char* text, QoErr& err) {
  err = 0;
  if (!pattern || !text) return 0;
  PrepareForMatch(pattern);
  PrepareForMatch(text);
  // Greedy walk that returns to the last '*' and lets it take one more character when the
  // rest fails, so every text a '*' could cover is tried.
  const char* p = pattern;
  const char* t = text;
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*t) {
    if (*p == '*') {
      star = p++;
      resume = t;
    } else if (*p == '?' || (*p && *p == *t)) {
      ++p;
      ++t;
    } else if (star) {
      // Pattern "A*C" on "ABCC": the '*' first covers nothing, then "B", which matches "ABC" but
      // leaves a "C", so it grows to "BC" and the match succeeds. Only the last '*' needs
      // retrying, since a later one can absorb whatever an earlier one would have.
      p = star + 1;
      t = ++resume;
    } else {
      return 0;
    }
  }
  while (*p == '*') ++p;
  return *p ? 0 : 1;
}

const char* QoUtStrLastChar(const char* text, QoErr& err) {
  err = 0;
  if (NullArg(text, err)) return nullptr;
  const size_t n = std::strlen(text);
  return n ? text + n - 1 : text;
}

char* QoUtStrLastChar(char* text, QoErr& err) {
  return const_cast<char*>(QoUtStrLastChar(static_cast<const char*>(text), err));
}

char* QoUtStrPathJoin(const char* prefix, const char* path, QoErr& err) {
  err = 0;
  if (NullArg(prefix, err) || NullArg(path, err)) return nullptr;
  const size_t plen = std::strlen(prefix);
  // Null with err still 0 means the path already has the prefix, so callers must check err to tell
  // this from a failure. An empty prefix always ends here.
  if (std::strncmp(path, prefix, plen) == 0) return nullptr;
  std::string out = prefix;
  const bool prefixSlash = !out.empty() && out.back() == '/';
  const bool pathSlash = path[0] == '/';
  if (!prefixSlash && !pathSlash) out += '/';
  // "/a/" and "/b/" would meet with two slashes; one is dropped here and the trailing one below,
  // giving "/a/b".
  if (prefixSlash && pathSlash) out.pop_back();
  out += path;
  if (!out.empty() && out.back() == '/') out.pop_back();
  return NewText(out, err);
}

std::string QoUtStrExactNumber(const char* format, double value) {
  char buf[64];
  // the format is always one of our writers' literals
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(buf, sizeof buf, format, value);
#pragma GCC diagnostic pop
  // With "%.6g", 0.5 reads back equal and stays short, while 1.0/3 gives "0.333333" and is
  // rewritten with 17 digits, enough to identify any IEEE double. NaN never equals itself, so
  // non-finite values are let through first.
  if (!std::isfinite(value) || std::strtod(buf, nullptr) == value) return buf;
  std::snprintf(buf, sizeof buf, "%.17g", value);
  return buf;
}

// The one expansion of file names in commands: the command utilities and the report
// commands both use it, so an unset variable never turns into an empty path component.
std::string QoUtExpandEnvVars(const char* text) {
  std::string in = text ? text : "";
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    size_t d = in.find("${", i);
    if (d == std::string::npos) break;
    size_t close = in.find('}', d + 2);
    if (close == std::string::npos) {
      std::fprintf(stderr, "QoUtRmtMsg[%d]- Couldn't find closing environment bracket\n", __LINE__);
      break;
    }
    std::string name = in.substr(d + 2, close - d - 2);
    // "${}" counts as unset without asking the environment. A variable set to an empty text does
    // resolve, and expands to nothing.
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    out.append(in, i, d - i);
    if (!value) {
      std::fprintf(stderr, "QoUtRmtMsg[%d]- Couldn't resolve environment variable: %s\n", __LINE__,
                   name.c_str());
      out.append(in, d, close + 1 - d);
    } else {
      out += value;
    }
    i = close + 1;
  }
  // Adds what follows the last handled reference, including an unclosed one: with A set to "data",
  // "${A}/x${B" gives "data/x${B".
  out.append(in, i, std::string::npos);
  return out;
}
