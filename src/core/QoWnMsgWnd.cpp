/*
 * Turns posted errors and user messages into lines of a text control and keeps the window's place
 * in the user's settings. Constructing a window registers the two callbacks, but they reach it
 * only through the process-wide pointer, which QoWnMsgWndSet must fill. Each callback formats its
 * line, asks for the window to be raised where the post calls for it, and passes the text to
 * AppendLine. That method folds repeats, keeps the reader's scroll position and carries out the
 * pending raise.
 */
#include "core/QoWnMsgWnd.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/QoUtError.h"
#include "core/QoWnReg.h"
#include "platform/PxClock.h"

namespace {

CMessageWnd* g_window = nullptr;

const char kSection[] = "MessageWindow";
const char kVersion[] = "PYX v4.0.5a";
// Indexed by severity 0 to 4; position 1 is a blank.
const char kLetters[] = "D IWE";
constexpr size_t kContinuationMax = 1528;

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  va_list ap, ap2;
  va_start(ap, fmt);
  // The first vsnprintf only measures and uses up ap, so the second one needs its own copy of the
  // arguments.
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, ap2);
  va_end(ap2);
  va_end(ap);
  return out;
}

std::string Title(uint32_t count) {
  return Format("Messages = %lu", static_cast<unsigned long>(count));
}

std::string StartedText() {
  std::time_t now = static_cast<std::time_t>(pyx::platform::wallSeconds());
  std::tm local{};
  localtime_r(&now, &local);
  char when[128];
  size_t n = std::strftime(when, sizeof when, "Started on %A %B %d, %Y at %I:%M%p\r\n", &local);
  return Format("%s\r\n", kVersion) + std::string(when, n);
}

// Handing a null pointer to %s or to std::string is undefined, so posts without text go through
// here.
const char* OrNull(const char* text) { return text ? text : "(null)"; }

}  // namespace

CMessageWnd::CMessageWnd() {
  QoErr err;
  QoTErrorOutput out{nullptr, QoWnMsgWndError, 0};
  QoUtErrorSetOutput(QO_ERROUT_ON | QO_ERROUT_CALLBACK, &out, err);
  QoUtMsgSetHandler(0, 0, QoWnMsgWndPost);
  QoUtMsgSetHandler(0, 1, QoWnMsgWndPost);
}

CMessageWnd::~CMessageWnd() {
  // The callbacks stay registered after the window is gone; the null pointer is what makes them
  // return without touching it.
  if (g_window == this) g_window = nullptr;
}

int CMessageWnd::OnCreate() {
  if (!view_ || !view_->CreateControl()) return -1;
  view_->SetText(StartedText());

  static const char* const kNames[4] = {"Left", "Right", "Top", "Bottom"};
  int32_t place[4] = {0, 0, 0, 0};
  bool missing = false;
  // One unreadable edge is enough to drop all four, so stored and default edges are never mixed.
  for (int i = 0; i < 4 && !missing; ++i)
    missing = QoWnRegGetInt(kSection, kNames[i], &place[i]) != 0;
  if (missing) {
    // the bottom-right corner: a third of the screen's width, a fifth of its height
    int w = 0, h = 0;
    view_->ScreenSize(w, h);
    // Dividing first keeps the edges on whole thirds and fifths: 1920 by 1080 gives left 1280,
    // right 1920, top 864 and bottom 1080.
    place[0] = 2 * (w / 3);
    place[1] = 3 * (w / 3);
    place[2] = 4 * (h / 5);
    place[3] = 5 * (h / 5);
    // Must come before the numbers, because this call creates the section and QoWnRegSetInt writes
    // nothing into a missing one.
    QoWnRegSetDesc(kSection, "Message Window Location");
    for (int i = 0; i < 4; ++i) QoWnRegSetInt(kSection, kNames[i], place[i]);
  }
  view_->MoveWindow(place[0], place[2], place[1] - place[0], place[3] - place[2]);
  view_->SetTitle(Title(messageCount_));
  return 0;
}

void CMessageWnd::OnSize(bool minimized, int width, int height) {
  minimized_ = minimized ? 1 : 0;
  if (view_) view_->ResizeControl(width, height);
}

void CMessageWnd::OnWindowPosChanged(int x, int y, int width, int height) {
  // A minimized window's position is not worth restoring, so the last normal place stays stored.
  // This relies on OnSize having updated the flag first.
  if (minimized_) return;
  QoWnRegSetInt(kSection, "Left", x);
  QoWnRegSetInt(kSection, "Right", x + width);
  QoWnRegSetInt(kSection, "Top", y);
  QoWnRegSetInt(kSection, "Bottom", y + height);
}

// A text equal to the previous one is not written again: its first repeat adds "... " and later
// ones add nothing, yet each still raises the count in the title. While suspended, a text is
// dropped without being counted or remembered, and a pending raise waits.
void CMessageWnd::AppendLine(const char* text, QoWord, QoWord) {
  if (suspended_ || !text) return;
  if (lastMessage_ != text) {
    repeatDue_ = 1;
    std::string line = "\r\n";
    size_t n = std::strlen(text);
    line.append(text, n && text[n - 1] == '\n' ? n - 1 : n);
    lastMessage_ = text;
    if (view_) {
      long start = 0, end = 0;
      // Read before appending, since AppendText moves the caret to the end.
      view_->GetSelection(start, end);
      // a reader who moved away from the last line keeps the place being read
      bool following = view_->IsOnLastLine(end);
      view_->AppendText(line);
      int lines = 0;
      // The leading line break counts too, so a one-line message scrolls by one and "a\nb" by two.
      for (char c : line) lines += c == '\n';
      if (following) {
        if (view_->HasVerticalScrollRange()) view_->ScrollLines(lines);
      } else {
        view_->SetSelection(start, end);
      }
    }
  } else if (repeatDue_) {
    if (view_) view_->AppendText("\r\n... ");
    repeatDue_ = 0;
  }
  ++messageCount_;
  if (view_) view_->SetTitle(Title(messageCount_));
  if (showPending_) {
    if (view_) view_->RestoreAndRaise();
    showPending_ = 0;
  }
}

CMessageWnd* QoWnMsgWndGet() { return g_window; }

void QoWnMsgWndSet(CMessageWnd* window) { g_window = window; }

int32_t QoWnMsgWndError(QoErr code, const char* text, int line, QoWord) {
  CMessageWnd* w = g_window;
  if (!w) return 0;
  static std::string shownReason;  // the reason shown under the last first post
  // The reason text is kept from call to call, so QoUtErrorShow receives what the previous call
  // left in it.
  if (!QoUtErrorShow(code, text, line, shownReason)) return 0;
  std::string out;
  if (line < 1) {
    out = "    " + std::string(OrNull(text)).substr(0, kContinuationMax);
  } else {
    out = Format("%s Error: %08d %s: %d", "PYX", static_cast<int>(code), OrNull(text), line);
    // Has to precede AppendLine, which is where the request is carried out.
    w->RequestShow();
    if (!shownReason.empty()) {
      // the line under it says what failed, in the words of the module that raised the code
      w->AppendLine(out.c_str(), -1, -1);
      out = "    " + shownReason.substr(0, kContinuationMax);
    }
  }
  w->AppendLine(out.c_str(), -1, -1);
  return 0;
}

int32_t QoWnMsgWndPost(int severity, int, int id, QoErr code, const char* file, int line,
                       const char* text) {
  CMessageWnd* w = g_window;
  if (!w) return 0;
  if (id == 1) w->RequestShow();
  char letter = severity >= 0 && severity <= 4 ? kLetters[severity] : '?';
  std::string out;
  if (severity == QO_MSG_WARNING || severity == QO_MSG_ERROR) {
    w->RequestShow();
    const char* name = OrNull(file);
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    out = text ? Format("%c %s[%d] %s", letter, name, line, text)
               : Format("%c %s[%d] PYX Error: %08d", letter, name, line, static_cast<int>(code));
  } else if (severity == QO_MSG_QUIET) {
    out = OrNull(text);
  } else {
    out = Format("%c %s", letter, OrNull(text));
  }
  w->AppendLine(out.c_str(), -1, -1);
  return 0;
}
