// The message window: posted errors and user messages shown as lines of a read-only text
// control. This is the window's behaviour; the widget on screen sits behind
// CMessageWndView, so the shell can put a real window there and tests a fake one.
#pragma once
#include <string>

#include "core/QoTypes.h"

// What the message window asks of its widget. Character positions and 0-based lines are
// those of the control's text; line breaks are "\r\n" in the texts handed over.
class CMessageWndView {
 public:
  virtual ~CMessageWndView() = default;
  // Makes the text control filling the window; false when it cannot be made.
  virtual bool CreateControl() = 0;
  // Replaces the whole text.
  virtual void SetText(const std::string& text) = 0;
  // Puts the caret at the end and inserts the text there; not undoable.
  virtual void AppendText(const std::string& text) = 0;
  virtual void GetSelection(long& start, long& end) = 0;
  virtual void SetSelection(long start, long end) = 0;
  // Whether the character position lies on the control's last line.
  virtual bool IsOnLastLine(long position) = 0;
  // Whether the text is taller than the control.
  virtual bool HasVerticalScrollRange() = 0;
  virtual void ScrollLines(int lines) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Restores the window when minimized and puts it above the others, keeping its place
  // and size.
  virtual void RestoreAndRaise() = 0;
  virtual void ScreenSize(int& width, int& height) = 0;
  virtual void MoveWindow(int x, int y, int width, int height) = 0;
  virtual void ResizeControl(int width, int height) = 0;
};

class CMessageWnd {
 public:
  // Plugs the window into the error posts and the message handlers 0 and 1.
  CMessageWnd();
  CMessageWnd(const CMessageWnd&) = delete;
  CMessageWnd& operator=(const CMessageWnd&) = delete;
  // Empties the process-wide pointer when it still names this window.
  virtual ~CMessageWnd();

  void SetView(CMessageWndView* view) { view_ = view; }
  CMessageWndView* View() const { return view_; }

  // Window creation: the control, its first lines and the placement from the settings
  // (written with defaults when any value is missing). 0, or -1 when it fails.
  int OnCreate();
  void OnSize(bool minimized, int width, int height);
  void OnWindowPosChanged(int x, int y, int width, int height);

  // Restores and raises the window at the next line appended.
  void RequestShow() { showPending_ = 1; }
  // Adds a line; the two further words are not used.
  void AppendLine(const char* text, QoWord unused1 = -1, QoWord unused2 = -1);

  uint32_t MessageCount() const { return messageCount_; }
  const std::string& LastMessage() const { return lastMessage_; }
  bool Suspended() const { return suspended_ != 0; }
  void SetSuspended(bool suspended) { suspended_ = suspended ? 1 : 0; }
  bool ShowPending() const { return showPending_ != 0; }
  bool Minimized() const { return minimized_ != 0; }
  bool RepeatMarkerDue() const { return repeatDue_ != 0; }

 private:
  CMessageWndView* view_ = nullptr;
  uint32_t messageCount_ = 0;
  std::string lastMessage_;
  int32_t suspended_ = 0;
  int32_t showPending_ = 0;
  int32_t minimized_ = 0;
  int32_t repeatDue_ = 1;
};

// The process-wide message window that the two functions below write to; while it is
// empty they do nothing.
CMessageWnd* QoWnMsgWndGet();
void QoWnMsgWndSet(CMessageWnd* window);

// Error-output callback: a first post raises the window, a continuation is indented.
int32_t QoWnMsgWndError(QoErr code, const char* text, int line, QoWord userData);
// Message handler for the ids 0 and 1; id 1, warnings and errors raise the window.
int32_t QoWnMsgWndPost(int severity, int flush, int id, QoErr code, const char* file, int line,
                       const char* text);
