// The scenario's Animation tool.
#include "pages/scenario/QoUiScAnimT.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "objects/scenario/QoScen.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"
#include "time/QoUtAnim.h"

namespace {

// The tool ties its widgets to the animation clock in both directions. Buttons run scenario
// commands, while the slider and the time field set the clock directly and run one cycle. In the
// other direction, a hook placed in the scenario at init reloads the slider and the field from the
// clock. The updating flag keeps that hook from overwriting the slider during the slider's own
// cycle. The hook must be removed before the block is freed.
constexpr std::array<QoTUiScAnimToolButton, 8> kAnimToolButtons = {{
    {"rff", "Decrease Animation Time Step", "UiAnimSetTimeStep", nullptr, "DECREASE"},
    {"rstep", "Step Animation in Reverse", "UiAnimReverse", "UiAnimStep", nullptr},
    {"rplay", "Start Animation in Reverse", "UiAnimReverse", "UiAnimStart", nullptr},
    {"pause", "Pause Animation", "UiAnimPause", nullptr, nullptr},
    {"reset", "Reset to Animation Start", "UiAnimReset", nullptr, nullptr},
    {"play", "Start Animation Forward", "UiAnimForward", "UiAnimStart", nullptr},
    {"step", "Step Animation Forward", "UiAnimForward", "UiAnimStep", nullptr},
    {"ff", "Increase Animation Time Step", "UiAnimSetTimeStep", nullptr, "INCREASE"},
}};

// A change function receives only the block, so the button's index is carried by the template
// argument.
template <int32_t I>
int32_t AnimToolPressed(void* block) {
  return QoUiScAnimTPress(static_cast<QoTUiScAnimTool*>(block), I);
}
// Init pairs these with kAnimToolButtons by index, so both tables must keep the same order.
constexpr QoTUiChangeFn kAnimToolPress[8] = {
    AnimToolPressed<0>, AnimToolPressed<1>, AnimToolPressed<2>, AnimToolPressed<3>,
    AnimToolPressed<4>, AnimToolPressed<5>, AnimToolPressed<6>, AnimToolPressed<7>};

// The slider and the time field from the clock.
void AnimToolLoad(QoTUiScAnimTool* b) {
  int32_t n = 0, pos = 0;
  const double start = QoUtAnimGetStartTime(), end = QoUtAnimGetEndTime(), now = QoUtAnimGetTime();
  // The slider counts whole time steps from the start time, so its range has to be worked out
  // again whenever the step or the period changes.
  QoUiScAnimTSteps(start, end, QoUtAnimGetTimeStep(), now, n, pos);
  b->slider.minimum = 0;
  b->slider.maximum = n;
  b->slider.value = pos;
  b->time.value = now;
  b->time.minimum = start;
  b->time.maximum = end;
  b->slider.state.refresh = b->time.state.refresh = 1;
}

// The clock to the field's time, one cycle shown.
void AnimToolMoveClock(QoTUiScAnimTool* b) {
  QoUtAnimSetTime(b->time.value);
  // The root object is set before the cycle, so that the cycle runs for this tool's scenario.
  QoUtAnimSetRootObject(b->scenario);
  QoUtAnimCycle();
  QoUtAnimShowStepInfo();
}

QoWord AnimToolInitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* sc = reinterpret_cast<QoTScenario*>(data);
  if (!path || !sc) {
    err = QO_SC_ERR_NULL;
    return 0;
  }
  auto* b = new QoTUiScAnimTool;
  b->scenario = data;
  b->path = path;
  for (size_t i = 0; i < kAnimToolButtons.size(); ++i) {
    // the picture file when there is one; else the button shows its name and still works
    const std::string pic = QoUiBitmapPath(kAnimToolButtons[i].bitmap);
    b->buttons[i].label = pic.empty() ? kAnimToolButtons[i].bitmap : pic;
    b->buttons[i].change = kAnimToolPress[i];
    b->tips[i] = kAnimToolButtons[i].tip;
    b->buttons[i].tip = b->tips[i];
  }
  b->time.name = b->time.label = "Animation time";
  b->time.dimension = 2;
  b->time.units = QoUiObjUnitSet(path);
  b->time.change = QoUiScAnimTTimeChanged;
  b->slider.change = QoUiScAnimTSliderMoved;
  // Live update starts on, so dragging the slider moves the clock at once.
  b->live.value = 1;
  b->live.label = "Live Update";
  AnimToolLoad(b);
  QoUtAnimSetRootObject(data);
  // The scenario has a single hook slot, so a tool opened later on the same scenario takes it over
  // from an earlier one.
  sc->cycleHook = QoUiScAnimTFollow;
  sc->cycleHookArg = reinterpret_cast<QoWord>(b);
  return qouipage::Record(b);
}

QoWord AnimToolFreeH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiScAnimTool>(arg);
  // the hook goes first: no cycle may reach the freed block
  auto* sc = reinterpret_cast<QoTScenario*>(data);
  // The slot is cleared only if it still holds this block. A newer tool's hook is left in place.
  if (sc && sc->cycleHookArg == reinterpret_cast<QoWord>(b)) {
    sc->cycleHook = nullptr;
    sc->cycleHookArg = 0;
  }
  qouipage::FreeRecord<QoTUiScAnimTool>(arg);
  return 0;
}

QoWord AnimToolMaskH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

const QoTUiLayout& AnimToolLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 32897;
    using B = QoTUiScAnimTool;
    // Buttons take controls 1 to 8, each found by its offset in the array: i = 2 is control 3, two
    // button sizes in. The slider, time field and check box follow as 9 to 11.
    for (int32_t i = 0; i < 8; ++i)
      x.bindings.push_back(
          {QO_UI_BUTTON, 1 + i, 1,
           qouipage::At(offsetof(B, buttons) + static_cast<size_t>(i) * sizeof(QoTUiButton)), ""});
    x.bindings.push_back({QO_UI_SLIDER, 9, 1, qouipage::At(offsetof(B, slider)), ""});
    x.bindings.push_back({QO_UI_EDIT, 10, 1, qouipage::At(offsetof(B, time)), ""});
    x.bindings.push_back({QO_UI_CHECK, 11, 1, qouipage::At(offsetof(B, live)), "Live Update"});
    return x;
  }();
  return l;
}

using AnimationRows = qouipage::PageRows<"Animation">;
const QoTMethod kAnimToolMethods[] = {
    AnimationRows::Layout<AnimToolLayout>(),
    AnimationRows::Init(AnimToolInitH),
    AnimationRows::Free(AnimToolFreeH),
    {"UiDialogAnimationButtonMask", AnimToolMaskH, 0},
};

}  // namespace

const std::array<QoTUiScAnimToolButton, 8>& QoUiScAnimToolButtons() { return kAnimToolButtons; }

const QoTMethod* QoUiScAnimTMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kAnimToolMethods));
  return kAnimToolMethods;
}

// Gives the number of whole steps in the period and the step that the current time has reached.
// From 0 to 100 with step 30 and time 70, n is 3 and the position is 2.
void QoUiScAnimTSteps(double start, double end, double step, double now, int32_t& n,
                      int32_t& position) {
  n = position = 0;
  // Written as a negation so that a NaN step is turned away along with zero and negative ones,
  // leaving both results 0.
  if (!(step > 0)) return;
  const double limit = std::numeric_limits<int32_t>::max();
  // Capped before the cast, because converting a double too large for int32_t is undefined.
  n = static_cast<int32_t>(std::min(limit, std::trunc((end - start) / step)));
  // An end before the start gives a negative count. It must be 0 before the clamp, whose lower
  // bound may not exceed its upper one.
  if (n < 0) n = 0;
  position = static_cast<int32_t>(
      std::clamp(std::trunc((now - start) / step), 0.0, static_cast<double>(n)));
}

void QoUiScAnimTFollow(QoWord block) {
  auto* b = reinterpret_cast<QoTUiScAnimTool*>(block);
  // During the slider's own cycle the widgets already hold the wanted values, so they are not
  // reloaded.
  if (!b || b->updating) return;
  AnimToolLoad(b);
  QoUiUpdatePageOf(b);
}

int32_t QoUiScAnimTSliderMoved(void* block) {
  auto* b = static_cast<QoTUiScAnimTool*>(block);
  const double start = QoUtAnimGetStartTime(), step = QoUtAnimGetTimeStep();
  int32_t n = 0, unused = 0;
  // Only the count is needed here, so the start stands in for the current time and the position is
  // dropped.
  QoUiScAnimTSteps(start, QoUtAnimGetEndTime(), step, start, n, unused);
  // The time step may have changed since the last load, which changes the slider's range.
  if (n != static_cast<int32_t>(b->slider.maximum)) {
    b->slider.maximum = n;
    b->slider.state.refresh = 1;
  }
  // Rounded to a whole step: with start 0 and step 60, a slider at 4.6 gives 300.
  b->time.value = start + step * std::round(b->slider.value);
  b->time.state.refresh = 1;
  // With live update off, a drag changes only the time field. The clock follows on a move that
  // comes when no drag is marked.
  if (b->live.value || !b->dragging) {
    // Paused first, so that a running animation does not carry the clock away from the chosen
    // time.
    QoUtAnimPause();
    b->updating = 1;
    AnimToolMoveClock(b);
    b->updating = 0;
  }
  return 0;
}

int32_t QoUiScAnimTTimeChanged(void* block) {
  // The updating flag stays clear here, so the cycle hook can bring the slider to the typed time.
  AnimToolMoveClock(static_cast<QoTUiScAnimTool*>(block));
  return 0;
}

void QoUiScAnimTDrag(QoTUiScAnimTool* b, int32_t on) {
  if (b) b->dragging = on;
}

int32_t QoUiScAnimTPress(QoTUiScAnimTool* b, int32_t index) {
  if (!b || index < 0 || index >= 8) return 0;
  const QoTUiScAnimToolButton& k = kAnimToolButtons[static_cast<size_t>(index)];
  QoErr e = 0;
  // The first command alone takes the argument. For step and start buttons it sets the direction,
  // so it must run before the second: button 1 runs UiAnimReverse, then UiAnimStep.
  ExecFirst(b->path.c_str(), QO_UPLOCAL, k.first, reinterpret_cast<QoWord>(k.argument), e);
  if (k.second) {
    e = 0;
    ExecFirst(b->path.c_str(), QO_UPLOCAL, k.second, 0, e);
  }
  return 0;
}
