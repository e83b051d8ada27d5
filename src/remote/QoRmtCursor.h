// Reading a command's argument text from the front: words ended by chosen separators and
// what is left behind them.
#pragma once
#include <cstring>
#include <string>

struct QoRmtCursor {
  std::string text;
  size_t at = 0;

  explicit QoRmtCursor(const char* t) : text(t ? t : "") {}
  void SkipBlanks() {
    while (at < text.size() && text[at] == ' ') ++at;
  }
  // The next word ended by any of `seps`; leading separators are passed over.
  bool Word(std::string& out, const char* seps = " \r\n") {
    while (at < text.size() && std::strchr(seps, text[at])) ++at;
    if (at >= text.size()) return false;
    const size_t start = at;
    while (at < text.size() && !std::strchr(seps, text[at])) ++at;
    out = text.substr(start, at - start);
    return true;
  }
  std::string Rest() const { return at < text.size() ? text.substr(at) : std::string(); }
};
