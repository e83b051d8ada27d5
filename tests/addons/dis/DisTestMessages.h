// Records the user messages the DIS code posts (severity letter and text).
#pragma once
#include <string>
#include <vector>

#include "core/QoUtError.h"

namespace distest {

inline std::vector<std::string>& Msgs() {
  static std::vector<std::string> m;
  return m;
}
inline int32_t TapMsg(int severity, int, int, QoErr, const char*, int, const char* text) {
  Msgs().push_back(std::string(1, "DIIWE"[severity < 0 || severity > 4 ? 4 : severity]) + " " +
                   (text ? text : ""));
  return 0;
}
// Keeps the messages while it lives and restores the tap it replaced.
class MsgCapture {
 public:
  MsgCapture() : old_(QoUtMsgSetTap({TapMsg})) { Msgs().clear(); }
  ~MsgCapture() { QoUtMsgSetTap(old_); }
  static bool Has(const std::string& line) {
    for (const auto& m : Msgs())
      if (m == line) return true;
    return false;
  }
  static int Count(const std::string& line) {
    int n = 0;
    for (const auto& m : Msgs()) n += m == line;
    return n;
  }
  static std::string All() {
    std::string s;
    for (const auto& m : Msgs()) s += m + "\n";
    return s;
  }

 private:
  QoTMsgTap old_;
};

}  // namespace distest
