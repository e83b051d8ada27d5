// The percent-complete display.
#include "objects/common/QoUtPctCmplt.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PyxEventLoop.h"

namespace {

// Keeps the open progress displays as a stack: begin pushes, update stores the percentage and asks
// the view whether to cancel, end pops. A display's depth is its position in the stack counted
// from 1, looked up by handle at each call. One cancel flag serves the whole stack and holds until
// the stack is empty.
struct Display {
  QoWord handle;
  std::string title;
  double percent;
};

std::vector<Display> g_open;
QoWord g_nextHandle = 1;
bool g_cancelled = false;  // reaches every display open when the user cancelled
int32_t g_suspended = 0;
const QoTPctView* g_view = nullptr;
constexpr int64_t kNever = INT64_MIN;
int64_t g_lastPump = kNever;

// An unknown or closed handle answers 0, which an update passes on as depth 0 and an end ignores.
int32_t DepthOf(QoWord handle) {
  for (size_t i = 0; i < g_open.size(); ++i)
    if (g_open[i].handle == handle) return static_cast<int32_t>(i) + 1;
  return 0;
}

}  // namespace

QoWord QoUtPctCmpltBegin(const char* title, int32_t, QoErr& status) {
  if (g_open.empty()) g_cancelled = false;
  g_open.push_back({g_nextHandle++, title ? title : "", 0.0});
  if (g_view && g_view->begin && !g_suspended)
    g_view->begin(g_open.back().title.c_str(), static_cast<int32_t>(g_open.size()));
  status = g_cancelled ? QoErr{QO_PCT_CANCELLED} : QoErr{0};
  return g_open.back().handle;
}

void QoUtPctCmpltUpdate(double percent, const char* message, QoWord handle, QoErr& status) {
  int32_t depth = DepthOf(handle);
  if (depth > 0) g_open[depth - 1].percent = std::clamp(percent, 0.0, 100.0);
  // Once cancelled, the view isn't asked again.
  if (!g_cancelled && g_view && g_view->update && !g_suspended &&
      g_view->update(percent, message ? message : "", depth))
    g_cancelled = true;
  // the user's clicks and the timers are served while the computation runs
  const int64_t now = pyx::MonotonicMs();
  if (g_lastPump == kNever || now - g_lastPump >= QO_PCT_PUMP_MS || now < g_lastPump) {
    // Set before the pump, so that an update made by a handler running inside it doesn't pump
    // again at once. With updates at 0, 10 and 45 ms, the first and third pump.
    g_lastPump = now;
    if (g_view && g_view->flush && !g_suspended) g_view->flush();
    pyx::CurrentEventLoop().PumpPending();
  }
  status = g_cancelled ? QoErr{QO_PCT_CANCELLED} : QoErr{0};
}

void QoUtPctCmpltEnd(QoWord handle) {
  int32_t depth = DepthOf(handle);
  if (depth == 0) return;
  // an outer display closes the inner ones left open
  while (static_cast<int32_t>(g_open.size()) >= depth) {
    if (g_view && g_view->end && !g_suspended) g_view->end(static_cast<int32_t>(g_open.size()));
    g_open.pop_back();
  }
  if (g_open.empty()) g_cancelled = false;
}

void QoUtPctCmpltSuspend() { ++g_suspended; }
void QoUtPctCmpltResume() {
  if (g_suspended > 0) --g_suspended;
}

int32_t QoUtPctCmpltDepth() { return static_cast<int32_t>(g_open.size()); }

void QoUtPctCmpltSetView(const QoTPctView* view) { g_view = view; }

void QoUtPctCmpltResetForTest() {
  g_open.clear();
  g_cancelled = false;
  g_suspended = 0;
  g_view = nullptr;
  g_lastPump = kNever;
}
