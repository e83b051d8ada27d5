// What the benchmarks that drive the program by its commands share: a command sent to an
// object's handler as the connection layer sends it, and the check digit of an element-set line.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

namespace benchrmt {

// One command to a handler; answers its status, and says a refusal on standard error.
inline int32_t Send(const char* path, const char* command, const std::string& args) {
  std::vector<char> c(command, command + std::strlen(command) + 1), a(args.begin(), args.end());
  a.push_back('\0');
  QoTRmtMsg m{c.data(), a.data(), QO_RMT_FAIL, nullptr, 0, nullptr};
  QoErr e = 0;
  Exec(path, QO_LOCAL, "RemoteMessage", reinterpret_cast<QoWord>(&m), nullptr, e);
  if (m.status != QO_RMT_OK)
    std::fprintf(stderr, "%s %s: refused%s%s\n", command, args.c_str(), m.reply ? ": " : "",
                 m.reply ? m.reply : "");
  if (m.reply) QoMMemFree(m.reply, e);
  if (m.replies) QoUtListDelete(m.replies, e);
  return m.status;
}

// The check digit of a two-line element line: its first 68 columns' digits, a minus as 1.
inline int TleChecksum(const std::string& l) {
  int s = 0;
  for (size_t i = 0; i < 68 && i < l.size(); ++i)
    s += l[i] == '-' ? 1 : (l[i] >= '0' && l[i] <= '9' ? l[i] - '0' : 0);
  return s % 10;
}

}  // namespace benchrmt
