// The percent-complete window of long computations: one window per open display (an inner
// computation's window over its outer one), each with its title, message, bar and a Cancel
// button. The logic sits here without Qt; the shell's Qt view draws the windows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the logic asks of the windows; depth 1 is the outermost display.
class CPctWndView {
 public:
  virtual ~CPctWndView() = default;
  virtual void Open(int32_t depth, const std::string& title) = 0;
  virtual void Show(int32_t depth, int32_t percent, const std::string& message) = 0;
  virtual void Close(int32_t depth) = 0;
  // Called just before the computation pumps the event loop: a view may hold back what it
  // draws until then (updates come far more often than the loop is pumped).
  virtual void Flush() {}
};

class CPctWnd {
 public:
  // Installs itself as the percent-complete display's view; one at a time.
  explicit CPctWnd(CPctWndView* view);
  ~CPctWnd();
  CPctWnd(const CPctWnd&) = delete;
  CPctWnd& operator=(const CPctWnd&) = delete;

  // The Cancel button of a window: the computation's next update answers the cancel.
  void OnCancel();

  // The display's calls (public for the view's trampolines).
  void Begin(const char* title, int32_t depth);
  int32_t Update(double percent, const char* message, int32_t depth);
  void End(int32_t depth);
  void Flush();

 private:
  struct Shown {
    int32_t percent = -1;
    std::string message;
  };
  CPctWndView* view_;
  std::vector<Shown> shown_;  // by depth - 1
  bool cancelled_ = false;
};
