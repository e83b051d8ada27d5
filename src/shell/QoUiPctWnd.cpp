// The percent-complete window's logic.
#include "shell/QoUiPctWnd.h"

#include <cmath>

#include "objects/common/QoUtPctCmplt.h"

namespace {

// Routes the percent-complete calls of running computations to the window logic in force, and
// remembers what the window of each depth shows. The functions gathered in kView forward to
// g_current, which the constructor sets and the destructor clears; without one they do nothing or
// answer 0. Begin opens a depth, Update passes on changes and answers a pending cancel, and End
// closes the depth. One cancel flag serves the whole nest of displays.
CPctWnd* g_current = nullptr;

void BeginT(const char* title, int32_t depth) {
  if (g_current) g_current->Begin(title, depth);
}
int32_t UpdateT(double percent, const char* message, int32_t depth) {
  return g_current ? g_current->Update(percent, message, depth) : 0;
}
void EndT(int32_t depth) {
  if (g_current) g_current->End(depth);
}
void FlushT() {
  if (g_current) g_current->Flush();
}
const QoTPctView kView{BeginT, UpdateT, EndT, FlushT};

}  // namespace

CPctWnd::CPctWnd(CPctWndView* view) : view_(view) {
  g_current = this;
  QoUtPctCmpltSetView(&kView);
}

CPctWnd::~CPctWnd() {
  // An instance that a newer one has replaced must leave the newer one's registration alone.
  if (g_current != this) return;
  for (int32_t d = static_cast<int32_t>(shown_.size()); d >= 1; --d)
    if (view_) view_->Close(d);
  g_current = nullptr;
  QoUtPctCmpltSetView(nullptr);
}

void CPctWnd::OnCancel() { cancelled_ = true; }

void CPctWnd::Begin(const char* title, int32_t depth) {
  if (depth < 1) return;
  // Only an outermost start forgets an old cancel; an inner display keeps one already asked for.
  if (shown_.empty()) cancelled_ = false;
  shown_.resize(static_cast<size_t>(depth));
  // A fresh entry has percent -1, so the Update(0) below counts as a change and is shown.
  shown_.back() = Shown{};
  if (view_) view_->Open(depth, title ? title : "");
  Update(0, "", depth);
}

int32_t CPctWnd::Update(double percent, const char* message, int32_t depth) {
  if (depth >= 1 && static_cast<size_t>(depth) <= shown_.size()) {
    // a NaN or an overshoot shows as an end of the bar, never as garbage
    const double p = std::isnan(percent) ? 0.0
                     : percent < 0       ? 0.0
                     : percent > 100     ? 100.0
                                         : percent;
    // Truncated, so 99.9 shows as 99 and only a full 100 fills the bar.
    const int32_t whole = static_cast<int32_t>(p);
    Shown& s = shown_[static_cast<size_t>(depth) - 1];
    const char* m = message ? message : "";
    // a computation updates far more often than the bar moves: redraw only on a change
    if (whole != s.percent || s.message != m) {
      s.percent = whole;
      s.message = m;
      if (view_) view_->Show(depth, whole, s.message);
    }
  }
  return cancelled_ ? 1 : 0;
}

void CPctWnd::Flush() {
  if (view_) view_->Flush();
}

void CPctWnd::End(int32_t depth) {
  if (depth < 1 || static_cast<size_t>(depth) > shown_.size()) return;
  if (view_) view_->Close(depth);
  shown_.resize(static_cast<size_t>(depth) - 1);
  if (shown_.empty()) cancelled_ = false;
}
