// The usage lines of the command reference, looked up by word and the commanded object's class.
#include "remote/QoRmtUsage.h"

#include <cstring>
#include <string_view>

namespace {

struct Usage {
  const char* word;
  const char* classes;
  const char* usage;
};

// Row order matters only among rows of the same word, where the first fitting one is used.
constexpr Usage kUsages[] = {
#include "remote/QoRmtUsage.inc"
};

// Compares whole names between the bars, so part of a class name does not match. The <= lets an
// empty last piece be looked at, and substr allows a start equal to the size.
bool TakenBy(std::string_view classes, std::string_view cls) {
  size_t at = 0;
  while (at <= classes.size()) {
    const size_t bar = classes.find('|', at);
    const std::string_view one =
        classes.substr(at, bar == std::string_view::npos ? std::string_view::npos : bar - at);
    if (one == cls) return true;
    if (bar == std::string_view::npos) break;
    at = bar + 1;
  }
  return false;
}

}  // namespace

// A row naming the class wins over a "*" row wherever either stands, so the "*" text is only
// remembered until the loop ends.
std::string QoRmtUsage(const char* word, const char* className) {
  if (!word) return {};
  const std::string_view cls = className ? className : "";
  const char* any = nullptr;
  for (const Usage& u : kUsages) {
    if (std::strcmp(u.word, word) != 0) continue;
    if (!cls.empty() && TakenBy(u.classes, cls)) return u.usage;
    if (!any && std::strcmp(u.classes, "*") == 0) any = u.usage;
  }
  return any ? any : "";
}
