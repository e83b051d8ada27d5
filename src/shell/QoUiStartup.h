// The windowed start-up of the program (its steps in their fixed order), the splash
// window's rule and the main frame's placement, prompts and close. The windows sit behind
// CStartupView, so the order is tested with a view that records it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "shell/QoUiBrowser.h"

// What the start-up asks of the windows.
class CStartupView {
 public:
  virtual ~CStartupView() = default;
  virtual void CreateMessageWindow() = 0;
  virtual void ShowSplash() = 0;
  virtual void HideSplash() = 0;
  // Makes the main frame with its class bar, status bar and browser tree; false on failure.
  virtual bool CreateMainFrame() = 0;
  // The browser view made with the frame (its tree, menus and bar).
  virtual CPyxView* Browser() = 0;
  virtual void ScreenSize(int& width, int& height) = 0;
  virtual void MoveMainWindow(int left, int top, int width, int height) = 0;
  virtual void SetMainTitle(const std::string& title) = 0;
  virtual void ShowMainWindow() = 0;
};

// The splash window: shown while the browser is made; a key or mouse press hides it and is
// swallowed.
class CSplashWnd {
 public:
  enum Event { kKeyDown, kSysKeyDown, kMouseDown, kOther };
  void Enable(bool on) { enabled_ = on; }
  void Show() { shown_ = enabled_; }
  void Hide() { shown_ = false; }
  bool Shown() const { return shown_; }
  // Answers true when the event hid the splash (and so is not passed on).
  bool PreTranslate(Event e) {
    if (!shown_ || e == kOther) return false;
    shown_ = false;
    return true;
  }

 private:
  bool enabled_ = true;
  bool shown_ = false;
};

// The "-p PORT" of the raw command line: only as the first word, with a port from 5000 to
// 32000 as the second; 0 otherwise.
int32_t QoUiStartupPort(const std::vector<std::string>& words);

// A window rectangle that lies on the screen: left and top not negative, right and bottom
// within the screen, and not empty.
bool QoUiPlacementValid(int left, int top, int right, int bottom, int screenWidth,
                        int screenHeight);
// The stored main-window placement ("Browser"); false when a value is missing or it lies
// off the screen, in which case the defaults are stored and answered.
bool QoUiLoadPlacement(int screenWidth, int screenHeight, int& left, int& top, int& right,
                       int& bottom);
// The placement saver after a move or size: written only when valid.
bool QoUiSavePlacement(int left, int top, int right, int bottom, int screenWidth, int screenHeight);

// The least height of the main frame: the small-icon height, the caption height and one
// menu-bar row per menu-bar item (a narrow frame wraps its menus). 0 when the frame is as
// tall already, else the height to resize it to.
int QoUiFrameHeightNeeded(int height, int smallIcon, int caption, int menuBarRow, int menuItems);

// The class bar's docking hint in the status bar's first pane: a press on the class bar
// shows "Press Ctrl key to prevent docking.", and once the program is idle again (the drag
// over) "Ready" comes back.
class CDockingHint {
 public:
  explicit CDockingHint(std::function<void(const std::string&)> pane0) : pane0_(std::move(pane0)) {}
  void OnBarPress() {
    pane0_("Press Ctrl key to prevent docking.");
    shown_ = true;
  }
  void OnIdle() {
    if (!shown_) return;
    pane0_("Ready");
    shown_ = false;
  }
  bool Shown() const { return shown_; }

 private:
  std::function<void(const std::string&)> pane0_;
  bool shown_ = false;
};

// The account name of the process (for the working-directory dialog).
std::string QoUiAccountName();

struct QoTUiStartupResult {
  bool ok = false;
  QoErr registration = 0;  // what the master start-up answered
  int32_t port = 0;        // the port "-p" set, 0 when none
  bool recovered = false;
};

// The start-up in its order: message window, working directory, splash, the main frame and
// browser (whose creation runs `registration`, the master start-up), "-p", RMHInit, the
// placement, title, recovery or the default scenario, the last-loaded list, auto-save, the
// fault handler, the splash hidden, the menus rebuilt and the start-up dialog offered.
QoTUiStartupResult QoUiRunStartup(CStartupView& view, CSplashWnd& splash,
                                  const std::vector<std::string>& words,
                                  const std::function<QoErr()>& registration);

// The main frame's close: stops the animation and asks the quit question; true when the
// frame may close (the program's shutdown has begun).
bool QoUiMainFrameClose();
// The class-bar button's tool tip ("New " and the class), empty for another identifier.
std::string QoUiClassBarTip(uint32_t id);
