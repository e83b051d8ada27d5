// Texts and settings tests borrow: library-owned texts taken back, and a time zone for a block.
#pragma once
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

#include "core/QoMMem.h"

namespace pyxtest {

// Copies a text the library allocated and frees it; `ifNull` stands for a null result.
inline std::string Take(char* text, const char* ifNull = "<null>") {
  std::string s = text ? text : ifNull;
  QoErr e;
  if (text) QoMMemFree(text, e);
  return s;
}

// What a writer puts into a stream of its own.
inline std::string Written(const std::function<void(FILE*)>& write) {
  FILE* f = std::tmpfile();
  write(f);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  std::fclose(f);
  return s;
}

// A scratch stream for a reader or a writer: it holds the text given, read from the start.
class TextStream {
 public:
  TextStream() : f(std::tmpfile()) {}
  explicit TextStream(const std::string& text) : f(std::tmpfile()) {
    std::fputs(text.c_str(), f);
    std::rewind(f);
  }
  ~TextStream() { std::fclose(f); }
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  // What is left after the reader's place.
  std::string Rest() const {
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return out;
  }
  // The whole text, from the start.
  std::string Text() const {
    std::rewind(f);
    return Rest();
  }

  FILE* f;
};

// Runs a block with the given TZ, restoring the old one after.
class ScopedTZ {
 public:
  explicit ScopedTZ(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTZ() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ScopedTZ(const ScopedTZ&) = delete;
  ScopedTZ& operator=(const ScopedTZ&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace pyxtest
