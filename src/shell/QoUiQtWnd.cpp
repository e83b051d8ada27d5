/*
 * Puts a CQoWnd on screen as a Qt window: a report text, or a dynamic display whose label and
 * value rows are painted by hand. The factories near the end choose the view by the window's
 * dynamic type. A view builds its frame, content and menus, takes font and colours from the
 * record's settings, and is placed beside the main window before it is shown. The data stays with
 * the record and is read again on Refresh, and menu commands go back through the window's Command.
 * The frame is deleted later than its view, so a view cuts the links back to the record first.
 */
#include "shell/QoUiQtWnd.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <fstream>
#include <functional>

#include "app/QoPyx.h"
#include "graphics/QoGxDevice.h"
#include "pages/reports/QoUiRpDynText.h"
#include "shell/QoUiQtGraph.h"
#include "shell/QoUiQtReportText.h"

// The main window is found as a visible QMainWindow with the object name "PyxMainFrame". A window
// that does not overlap it keeps its position; where neither the right side nor the space below
// has room, the overlap stays. Either way the result is clamped to the screen.
void QoUiQtPlaceBesideMain(QWidget* window) {
  if (!window) return;
  QScreen* sc = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QRect room = sc ? sc->availableGeometry() : QRect(0, 0, 1024, 768);
  const QWidget* main = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t != window && qobject_cast<QMainWindow*>(t) && t->isVisible() &&
        t->objectName() == "PyxMainFrame")
      main = t;
  // The size is cut to the screen first, because std::clamp below needs its lower bound not above
  // its upper one.
  const int w = std::min(window->width(), room.width()),
            h = std::min(window->height(), room.height());
  QRect g(window->pos(), QSize(w, h));
  if (main && g.intersects(main->frameGeometry())) {
    const QRect mg = main->frameGeometry();
    // QRect::right() is the last column inside, so the difference is the free width. With the
    // screen ending at 1919 and the main window at 1199, 720 columns are free, and a window 700
    // wide goes to x = 1200.
    if (room.right() - mg.right() >= w)
      g.moveTopLeft(QPoint(mg.right() + 1, std::max(room.top(), g.top())));
    else if (room.bottom() - mg.bottom() >= h)
      g.moveTopLeft(QPoint(std::max(room.left(), g.left()), mg.bottom() + 1));
  }
  // the whole window inside the screen
  g.moveLeft(std::clamp(g.left(), room.left(), room.right() + 1 - w));
  g.moveTop(std::clamp(g.top(), room.top(), room.bottom() + 1 - h));
  window->resize(w, h);
  window->move(g.topLeft());
}
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Looks the name up in the graphics colour table when that is loaded, whose components are taken
// on a 0 to 255 scale; otherwise Qt reads the name, and gives an invalid colour for one it does
// not know.
QColor Named(const std::string& name) {
  if (!QoGxNamedColors().empty()) {
    float rgb[3];
    QoGxNamedColorRGB(name.c_str(), rgb);
    return QColor(int(rgb[0]), int(rgb[1]), int(rgb[2]));
  }
  return QColor::fromString(Q(name));
}

// The face of report text in the settings' size.
QFont ReportFont(const QoTUiDisplaySettings* settings) {
  QFont font(Q(QoUiQtReportFontFace()));
  font.setStyleHint(QFont::Monospace);
  // QFontInfo describes the font Qt really matched, not the one asked for. The size is set after
  // this, since the replacement would discard it.
  if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (settings && settings->pointSize > 0) font.setPointSizeF(settings->pointSize);
  return font;
}

class TextView : public CQoWndView {
 public:
  TextView(CQoWnd* wnd, bool show) : wnd_(wnd) {
    win_ = new QoUiQtWndFrame(wnd);
    // The destructor disposes of the frame through deleteLater, so a close must only hide it.
    win_->setAttribute(Qt::WA_DeleteOnClose, false);
    win_->setWindowTitle(Q(wnd->Title()));
    text_ = new QoUiQtReportText(win_);
    text_->SetSync([this] { Sync(); });
    win_->setCentralWidget(text_);
    QoTUiTextPart* part = wnd->TextPart();
    const QFont font = ReportFont(part ? part->settings : nullptr);
    // The colours apply only as a pair: with just one of them set, the palette stays as it is, so
    // a chosen text colour cannot land on a background it was not chosen for.
    if (part && part->settings && !part->settings->textColor.empty() &&
        !part->settings->backColor.empty()) {
      QPalette p = text_->palette();
      p.setColor(QPalette::Text, Named(part->settings->textColor));
      p.setColor(QPalette::Base, Named(part->settings->backColor));
      text_->setPalette(p);
    }
    text_->setFont(font);
    ShowMenus(wnd->Menus());
    // at one sixth of the screen's width, four sixths wide
    QScreen* sc = QGuiApplication::primaryScreen();
    const QRect r = sc ? sc->availableGeometry() : QRect(0, 0, 1024, 768);
    // On an available area of 1920 by 1080 at the origin this gives 1280 by 720 at (320, 180). It
    // must come before the placement, which works from the window's size and position.
    win_->setGeometry(r.left() + r.width() / 6, r.top() + r.height() / 6, r.width() * 4 / 6,
                      r.height() * 4 / 6);
    QoUiQtPlaceBesideMain(win_);
    Refresh();
    if (show) win_->show();
  }
  ~TextView() override {
    if (text_) {
      // The text widget lives on until deleteLater takes effect, so its callback into this view
      // and its hold on the record's text are dropped here.
      text_->SetSync(nullptr);
      text_->SetText(std::string_view());
    }
    if (win_) {
      // Once detached, a close event on the frame sends no Close command to the window.
      win_->Detach();
      win_->hide();
      win_->deleteLater();
    }
  }
  // Copy, SelectAll and Find are carried out on the text widget by their command names; the other
  // items go to the window by id.
  void ShowMenus(const std::vector<QoTUiShownMenu>& menus) override {
    QoUiQtShowMenus(win_, menus, [this](int32_t id, const std::string& cmd) {
      if (cmd == "Copy")
        text_->Copy();
      else if (cmd == "SelectAll")
        text_->SelectAll();
      else if (cmd == "Find")
        Find();
      else if (wnd_)
        wnd_->Command(id);
    });
  }
  void Refresh() override {
    Sync();
    text_->viewport()->update();
  }
  // The view reads the record's own text: a text the record replaced (a new pointer, or the
  // refresh mark it sets with a new text) is handed over before the view reads again.
  void Sync() {
    QoTUiTextPart* part = wnd_ ? wnd_->TextPart() : nullptr;
    const char* t = part ? part->text : nullptr;
    // A text rewritten at the same address is noticed only through the refresh mark. The pointer
    // and the mark are settled before SetText, so a Sync called from within it would return at
    // once.
    if (t == held_ && !(part && part->refresh)) return;
    held_ = t;
    if (part) part->refresh = 0;
    if (text_) text_->SetText(t);
  }
  void Raise() override {
    win_->showNormal();
    win_->raise();
  }
  void Find() {
    bool ok = false;
    const QString what =
        QInputDialog::getText(win_, "Find", "Find what:", QLineEdit::Normal, last_, &ok);
    // Cancel and an empty entry leave the last search text as it was, to be proposed next time.
    if (!ok || what.isEmpty()) return;
    last_ = what;
    const std::string want = what.toStdString();
    if (!text_->Find(want)) QoUiWndInfo({"Cannot find \"" + want + "\"."});
  }
  QMainWindow* Window() const { return win_; }
  QoUiQtReportText* Text() const { return text_; }

 private:
  CQoWnd* wnd_;
  // A QPointer turns null when Qt deletes the widget, which the destructor checks before touching
  // it.
  QPointer<QoUiQtWndFrame> win_;
  QPointer<QoUiQtReportText> text_;
  const char* held_ = nullptr;  // the record's text the view shows
  QString last_;
};

// The lines of a dynamic display, painted from the record's rows.
class DynLines : public QWidget {
 public:
  DynLines(CQoUiRpDynT* wnd, QWidget* parent) : QWidget(parent), wnd_(wnd) {
    // A plain QWidget takes no keyboard focus, and without it the scrolling keys would not arrive.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);  // each paint fills the whole area
  }
  void Detach() { wnd_ = nullptr; }
  QFont font;
  QColor text, back;
  // Pixel measures that DynView sets from the font; the line height is kept at 1 or more.
  int margin = 0, labelWidth = 0, lineHeight = 1;
  std::function<void()> onScroll, onCompact;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), back);
    QoTUiRpDynTextData* rec = wnd_ ? wnd_->Data() : nullptr;
    if (!rec) return;
    p.setFont(font);
    p.setPen(text);
    const QFontMetrics fm(font);
    const QoTUiDynScroll& s = wnd_->scroll;
    for (int i = 0; i < s.visible; ++i) {
      const size_t row = static_cast<size_t>(s.first + i);
      // The scroll state can lag behind a record whose rows have become fewer, so painting stops
      // at the last row there is.
      if (row >= rec->rows.size()) break;
      const int y = lineHeight * i + fm.ascent();
      p.drawText(margin, y, Q(rec->rows[row].first));
      p.drawText(margin + labelWidth, y, Q(rec->rows[row].second));
    }
  }
  void keyPressEvent(QKeyEvent* e) override {
    int32_t action = -1;
    switch (e->key()) {
      case Qt::Key_PageUp:
        action = QO_UI_SCROLL_PAGE_UP;
        break;
      case Qt::Key_PageDown:
        action = QO_UI_SCROLL_PAGE_DOWN;
        break;
      case Qt::Key_Up:
        action = QO_UI_SCROLL_LINE_UP;
        break;
      case Qt::Key_Down:
        action = QO_UI_SCROLL_LINE_DOWN;
        break;
      default:
        QWidget::keyPressEvent(e);
        return;
    }
    // The key changes the window's scroll state first; the bar and the lines follow through
    // onScroll, only when the state reports a change.
    if (wnd_ && QoUiDynScrollDo(wnd_->scroll, action) && onScroll) onScroll();
  }
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (onCompact) onCompact();
  }
  void resizeEvent(QResizeEvent*) override {
    if (wnd_) QoUiDynScrollResize(wnd_->scroll, height(), lineHeight);
    if (onScroll) onScroll();
  }

 private:
  CQoUiRpDynT* wnd_;
};

class DynView : public CQoWndView {
 public:
  DynView(CQoUiRpDynT* wnd, bool show) : wnd_(wnd) {
    win_ = new QoUiQtWndFrame(wnd);
    win_->setWindowTitle(Q(wnd->Title()));
    auto* body = new QWidget(win_);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    lines_ = new DynLines(wnd, body);
    bar_ = new QScrollBar(Qt::Vertical, body);
    row->addWidget(lines_, 1);
    row->addWidget(bar_);
    win_->setCentralWidget(body);
    QoTUiRpDynTextData* rec = wnd->Data();
    const QFont font = ReportFont(rec ? rec->settings : nullptr);
    QColor text = win_->palette().color(QPalette::WindowText),
           back = win_->palette().color(QPalette::Window);
    if (rec && rec->settings && !rec->settings->textColor.empty() &&
        !rec->settings->backColor.empty()) {
      text = Named(rec->settings->textColor);
      back = Named(rec->settings->backColor);
    }
    lines_->font = font;
    lines_->text = text;
    lines_->back = back;
    const QFontMetrics fm(font);
    const int avg = std::max(1, fm.averageCharWidth());
    lines_->margin = 2 * avg;
    // widestLabel counts characters. With an average width of 8 and a widest label of 20, the
    // column is 160 wide, and after the margin of 16 the values start at x = 176.
    lines_->labelWidth = avg * (rec ? rec->widestLabel : 0);
    lines_->lineHeight = std::max(1, fm.height());
    lines_->onScroll = [this] { Scrolled(); };
    lines_->onCompact = [this] { Compact(); };
    QObject::connect(bar_, &QScrollBar::valueChanged, win_, [this](int v) {
      if (!wnd_) return;
      QoTUiDynScroll& s = wnd_->scroll;
      if (QoUiDynScrollDo(s, QO_UI_SCROLL_THUMB, v - s.first)) lines_->update();
    });
    ShowMenus(wnd->Menus());
    // the content's size, within the screen, centred on it
    const int lines = rec ? static_cast<int>(rec->rows.size()) : 0;
    QScreen* sc = QGuiApplication::primaryScreen();
    const QRect scr = sc ? sc->availableGeometry() : QRect(0, 0, 1024, 768);
    // With an average width of 8, a label column of 160 and a bar 16 wide this is 160 + 200 + 48 +
    // 16 = 424; the left margin is added below.
    const int content = lines_->labelWidth + avg * 25 + avg * 6 + bar_->sizeHint().width();
    // The menus must be in place by now, as an empty menu bar would give the wrong height.
    const int nonClient = win_->menuBar()->sizeHint().height();
    const int w = std::min(content + lines_->margin, scr.width());
    const int h = std::min(lines_->lineHeight * std::max(1, lines) + nonClient, scr.height());
    win_->resize(w, h);
    win_->move(scr.center() - QPoint(w / 2, h / 2));
    QoUiQtPlaceBesideMain(win_);
    // The layout has not run before the window is shown, so the scroll state is worked out from
    // the planned height rather than from lines_->height().
    wnd->scroll.lines = lines;
    QoUiDynScrollResize(wnd->scroll, h - nonClient, lines_->lineHeight);
    Scrolled();
    if (show) {
      win_->show();
      // the frame counts too: the whole window within the screen
      const int frame = win_->frameGeometry().height() - win_->height();
      // The frame's size is known only once the window is shown. On a screen 1040 high, a 1040
      // window with 30 of frame is cut to 1010.
      if (win_->frameGeometry().height() > scr.height()) win_->resize(w, scr.height() - frame);
    }
  }
  ~DynView() override {
    // The lines go with the frame, later than this view, and must not read the record in between.
    if (lines_) lines_->Detach();
    if (win_) {
      win_->Detach();
      win_->hide();
      win_->deleteLater();
    }
  }
  void ShowMenus(const std::vector<QoTUiShownMenu>& menus) override {
    QoUiQtShowMenus(win_, menus, [this](int32_t id, const std::string&) {
      if (wnd_) wnd_->Command(id);
    });
  }
  void Refresh() override {
    QoTUiRpDynTextData* rec = wnd_ ? wnd_->Data() : nullptr;
    // New values in the same number of rows need only a repaint; a changed count also alters the
    // scroll range and the bar.
    if (rec && static_cast<int32_t>(rec->rows.size()) != wnd_->scroll.lines) {
      wnd_->scroll.lines = static_cast<int32_t>(rec->rows.size());
      QoUiDynScrollResize(wnd_->scroll, lines_->height(), lines_->lineHeight);
      Scrolled();
    }
    lines_->update();  // without erasing: the paint fills it all
  }
  void Raise() override {
    win_->showNormal();
    win_->raise();
  }
  // Copies the window's scroll state to the bar and repaints; it is called after changes to the
  // state, and never changes it.
  void Scrolled() {
    if (!wnd_) return;
    const QoTUiDynScroll& s = wnd_->scroll;
    // Without the blocker, setRange or setValue could emit valueChanged and scroll the state again
    // while the bar is half updated.
    QSignalBlocker b(bar_);
    // The highest value is the first line of the last full page: 50 lines with 20 visible give 0
    // to 30, and 0 when all fit.
    bar_->setRange(0, std::max(0, s.lines - s.visible));
    bar_->setPageStep(std::max(1, s.visible));
    bar_->setValue(s.first);
    bar_->setVisible(true);  // shown even when it cannot scroll
    lines_->update();
  }
  void Compact() {
    if (!wnd_) return;
    wnd_->ToggleCompact();
    // Changing a window flag hides the window and can move it, so the geometry is kept here, then
    // restored before showing it again.
    const QRect g = win_->geometry();
    win_->menuBar()->setVisible(wnd_->caption != 0);
    win_->setWindowFlag(Qt::FramelessWindowHint, wnd_->caption == 0);
    win_->setGeometry(g);
    win_->show();
    QoUiDynScrollResize(wnd_->scroll, lines_->height(), lines_->lineHeight);
    Scrolled();
  }
  QMainWindow* Window() const { return win_; }
  QWidget* Lines() const { return lines_; }

 private:
  CQoUiRpDynT* wnd_;
  QPointer<QoUiQtWndFrame> win_;
  DynLines* lines_ = nullptr;
  QScrollBar* bar_ = nullptr;
};

}  // namespace

void QoUiQtWndFrame::closeEvent(QCloseEvent* e) {
  // the window's Close item: the record goes with the window
  if (CQoWnd* w = wnd_) {
    // Cleared before the command runs, so that a second close event during it does not send Close
    // again.
    wnd_ = nullptr;
    for (const QoTUiShownMenu& m : w->Menus())
      for (const QoTUiShownItem& it : m.items)
        if (it.command == "Close") {
          e->accept();
          // The command may end the window and its menus, so the loops must not go on after it.
          w->Command(it.id);
          return;
        }
  }
  e->accept();
}

void QoUiQtShowMenus(QMainWindow* win, const std::vector<QoTUiShownMenu>& menus,
                     const std::function<void(int32_t id, const std::string& command)>& chosen) {
  win->menuBar()->clear();
  for (const QoTUiShownMenu& m : menus) {
    QMenu* menu = win->menuBar()->addMenu(Q(m.title));
    for (const QoTUiShownItem& it : m.items) {
      // A label "Copy\tCtrl-C" shows as "Copy" with the shortcut Ctrl+C: the text ends at the tab,
      // and the 6 characters of "\tCtrl-" are skipped for the key. Other text behind a tab is
      // dropped.
      QAction* a = menu->addAction(Q(it.label.substr(0, it.label.find('\t'))));
      const size_t tab = it.label.find("\tCtrl-");
      if (tab != std::string::npos)
        a->setShortcut(QKeySequence(Q("Ctrl+" + it.label.substr(tab + 6))));
      const int32_t id = it.id;
      const std::string cmd = it.command;
      // The lambda holds copies, since the menu list may be gone when the item is chosen; the
      // connection ends with the frame.
      QObject::connect(a, &QAction::triggered, win, [chosen, id, cmd] { chosen(id, cmd); });
    }
  }
}

CQoWndView* QoUiQtMakeDynView(CQoWnd* window, bool show) {
  auto* d = dynamic_cast<CQoUiRpDynT*>(window);
  return d ? new DynView(d, show) : nullptr;
}
CQoWndView* QoUiQtMakeView(CQoWnd* window) {
  if (dynamic_cast<CQoUiRpDynT*>(window)) return QoUiQtMakeDynView(window);
  if (CQoWndView* graph = QoUiQtMakeGraphView(window)) return graph;
  // The text view accepts any window that is not null, so it has to be tried last.
  return QoUiQtMakeTextView(window);
}
QWidget* QoUiQtViewLines(CQoWndView* view) {
  auto* v = dynamic_cast<DynView*>(view);
  return v ? v->Lines() : nullptr;
}

CQoWndView* QoUiQtMakeTextView(CQoWnd* window, bool show) {
  return window ? new TextView(window, show) : nullptr;
}
// Knows the dynamic and text views only; the answer for a graph's view is null.
QMainWindow* QoUiQtViewWindow(CQoWndView* view) {
  if (auto* d = dynamic_cast<DynView*>(view)) return d->Window();
  auto* v = dynamic_cast<TextView*>(view);
  return v ? v->Window() : nullptr;
}
QoUiQtReportText* QoUiQtViewText(CQoWndView* view) {
  auto* v = dynamic_cast<TextView*>(view);
  return v ? v->Text() : nullptr;
}

// The file is read on each call, so a changed face shows in the next window opened. Trailing
// spaces and a carriage return are cut; a first line left empty counts as no face.
std::string QoUiQtReportFontFace() {
  QoTPyxApp* a = QoPyxGetApp();
  if (a && a->home) {
    std::ifstream f(std::string(a->home) + "/ReportFont");
    std::string face;
    if (f && std::getline(f, face)) {
      while (!face.empty() && (face.back() == '\r' || face.back() == ' ')) face.pop_back();
      if (!face.empty()) return face;
    }
  }
  return "Courier New";
}
