// A percent-complete view for tests: records every title and update, and cancels at the Nth
// update when asked.
#pragma once
#include <string>
#include <vector>

#include "objects/common/QoUtPctCmplt.h"

namespace pcttest {

struct Update {
  double percent;
  std::string message;
};

struct Recorder {
  std::vector<std::string> titles;
  std::vector<Update> updates;
  int cancelAt = 0;  // 1-based update that cancels; 0 never
};

inline Recorder& Rec() {
  static Recorder r;
  return r;
}

inline void OnBegin(const char* title, int32_t) { Rec().titles.push_back(title ? title : ""); }
inline int32_t OnUpdate(double percent, const char* message, int32_t) {
  Recorder& r = Rec();
  r.updates.push_back({percent, message ? message : ""});
  return r.cancelAt > 0 && static_cast<int>(r.updates.size()) == r.cancelAt;
}
inline void OnEnd(int32_t) {}

// Installs the recording view; cancelAt as above.
inline void Install(int cancelAt = 0) {
  Rec() = Recorder{};
  Rec().cancelAt = cancelAt;
  static const QoTPctView view{OnBegin, OnUpdate, OnEnd};
  QoUtPctCmpltSetView(&view);
}

}  // namespace pcttest
