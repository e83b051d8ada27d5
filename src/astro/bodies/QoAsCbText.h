// Small text helpers of the central-body readers.
#pragma once
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoMMem.h"

// Reads one white-space separated word of any length; false at the end of the file.
inline bool QoAsCbReadWord(FILE* f, std::string& w) {
  w.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {
  }
  if (c == EOF) return false;
  do {
    w.push_back(char(c));
  } while ((c = std::fgetc(f)) != EOF && !std::isspace(c));
  if (c != EOF) std::ungetc(c, f);
  return true;
}

inline void QoAsCbSkipLine(FILE* f) {
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {
  }
}

inline std::string QoAsCbUpper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A new text (QoMMemAlloc) or null.
inline char* QoAsCbDup(const char* s) {
  if (!s) return nullptr;
  QoErr e;
  size_t n = std::strlen(s);
  auto* d = static_cast<char*>(QoMMemAlloc(n + 1, 1, e));
  if (d) std::memcpy(d, s, n + 1);
  return d;
}

// Replaces an owned text by a copy of the value.
inline void QoAsCbSetText(char*& field, const char* value) {
  QoErr e;
  QoMMemFree(field, e);
  field = QoAsCbDup(value);
}
