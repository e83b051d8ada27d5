/*
 * Shows each map in a Qt window of its own, with tool bar, status panes, scroll bars and a drawing
 * area, and prints it. The install routine registers the hooks through which the shell and the
 * graphics open and repaint map windows. Input goes from the widgets to the map window's routines,
 * which draw into the window's dynamicLayer; a repaint only copies that image. Frame and drawing
 * area both point at the map entry, and their handlers do nothing while that pointer is null.
 * Printing turns the print set-up into a QPrinter, draws the map on a page and posts a message on
 * failure.
 */
#include "shell/QoUiMapFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <array>
#include <filesystem>

#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtPrinterInfo.h"
#include "core/QoWnMsgWnd.h"
#include "graphics/QoGxMapWinOps.h"
#include "graphics/QoGxPrint.h"
#include "graphics/QoGxRender.h"
#include "maps/QoGxMaAttr.h"
#include "pages/QoUiWnd.h"
#include "render/QoGxQtCanvas.h"
#include "shell/QoUiQtSheet.h"
#include "shell/QoUiShell.h"
#include "shell/QoUiWindows.h"

namespace {
// The program's main window (report and graph windows are main windows of their own too).
QWidget* MainFrame() {
  // The frame counts only while it is visible, so callers get null before it is shown or after it
  // is hidden and need a fallback.
  for (QWidget* t : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(t) && t->isVisible() && t->objectName() == "PyxMainFrame")
      return t;
  return nullptr;
}
// The area a window may use on its own screen, without panels. The fixed 1920 by 1080 serves only
// when Qt reports no screen.
QRect Available(const QWidget* w) {
  QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
}
}  // namespace

namespace {

// Relayout places the status bar with this height and NonClientSize counts it, so both must use
// the same constant.
constexpr int kStatusHeight = 22;

// Tool-tip texts of the tool-bar commands, and the glyph our icon draws.
struct Button {
  int32_t id;
  const char* tip;
  const char* glyph;
};
// SetToolButtons looks its ids up here and skips an id that has no row, so a new command needs a
// row to become visible.
constexpr Button kButtons[] = {
    {43015, "Print the map", "P"},
    {43001, "Decrease the animation time step", "-"},
    {43002, "Step back one time step", "|<"},
    {43003, "Animate backward", "<"},
    {43004, "Pause the animation", "||"},
    {43005, "Reset the animation to its start", "R"},
    {43006, "Animate forward", ">"},
    {43007, "Step forward one time step", ">|"},
    {43008, "Increase the animation time step", "+"},
    {32784, "Normal animation mode", "N"},
    {32779, "Real-time animation mode", "RT"},
    {32780, "Times-real-time animation mode", "xR"},
    {43010, "Zoom in to a dragged box", "Z+"},
    {43011, "Zoom back out", "Z-"},
    {43012, "Measure the distance between two points", "M"},
    {43013, "Restore the aspect ratio", "2:1"},
    {43022, "Map properties", "Pr"},
};

// The picture is 24 pixels square like the tool bar's icon size, so it is not scaled. The frame
// line covers pixels 1 to 22 and leaves a clear pixel on each side.
QIcon Glyph(const char* text) {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(20, 20, 90));
  p.drawRect(1, 1, 21, 21);
  QFont f = p.font();
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.drawText(pm.rect(), Qt::AlignCenter, QString::fromUtf8(text));
  return QIcon(pm);
}

CQtMapFrame* FrameOf(QoTGxWindow* w) {
  if (!w || !w->mapEntry) return nullptr;
  return QoUiQtMapFrame(w->mapEntry);
}

// This only asks for a repaint. Qt merges several requests into one paint event, which then copies
// the finished layer.
void Present(QoTGxWindow* w, QoGxCanvas*) {
  if (CQtMapFrame* f = FrameOf(w)) f->drawing->update();
}

// The shell's opening of kind 1007: the frame and its map entry.
QoWord OpenQt(const std::string& ownerPath, QoWord) {
  return reinterpret_cast<QoWord>(QoUiQtMapOpen(ownerPath.c_str()));
}

// The word the shell answers is read back as a map entry, the same pointer that OpenQt turned into
// a word.
QoTGxMapEntry* Opener(const char* ownerPath, QoWord, QoWord param, const char* title, QoErr& err) {
  err = 0;
  auto w = QoUiOpenWindow(ownerPath, QO_WIN_MAP, title, 0, param, err);
  return reinterpret_cast<QoTGxMapEntry*>(w);
}

}  // namespace

QoTGxMapEntry* QoUiQtMapOpen(const char* ownerPath) {
  // a window made while a scenario loads takes the place its file gives, after this
  const QoTGxMapSystem* sys = QoGxMapSystemFind();
  // Read now and captured by value, because the timer below runs later, when the flag may already
  // have changed.
  const bool loading = sys && sys->suppressPlacement;
  auto* frame = new CQtMapFrame;
  QoErr e = 0;
  const QoWord owner = ownerPath ? QoUtGetInstData(ownerPath, e) : 0;
  // The drawing area's address is the device handle of the map's graphics, so the widget must
  // exist before the device is set up.
  const auto handle = reinterpret_cast<QoWord>(frame->drawing);
  QoGxDeviceInit(handle);
  // the frame knows its entry before the map's graphics ask it for sizes
  QoTGxMapEntry* m = QoWnMapWinOpen(ownerPath, owner, frame, handle, e);
  if (!m) {
    frame->destroying = true;
    delete frame;
    return nullptr;
  }
  // Both pointers name the same entry; Destroy clears them together.
  frame->entry = m;
  frame->drawing->entry = m;
  if (m->window) m->window->framed = 1;
  frame->show();
  frame->Relayout();
  // the placement was made before the frame knew its map: keep it now
  QoUiMapWinGetPosition(m);
  // once placed (a loading scenario places it after this), a new window that covers the main
  // window moves beside it, unless the scenario's file gave the window its place: a file
  // without a layout leaves it at the default layout
  QTimer::singleShot(0, frame, [frame, loading] {
    // The frame is the timer's context, so the call is dropped if the frame is deleted first. The
    // entry is tested too, because a frame closed but not yet deleted has none.
    QoTGxMapEntry* e = frame->entry;
    if (!e || !e->window) return;
    if (loading) {
      int32_t W = 0, H = 0;
      frame->ScreenSize(W, H);
      // While loading, the rectangle last asked for is compared with the default layout. One
      // differing edge means the place was chosen, and the window stays there.
      const QoTUiRect d = QoUiMapWinDefaultLayout(W, H), a = frame->Asked();
      if (a.left != d.left || a.top != d.top || a.right != d.right || a.bottom != d.bottom) return;
    }
    frame->StandBesideMainWindow();
    QoUiMapWinGetPosition(e);
  });
  return m;
}

void CQtMapFrame::StandBesideMainWindow() {
  const QWidget* main = MainFrame();
  const QRect g = frameGeometry(), room = Available(this);
  // Nothing moves when there is no main window or the map does not overlap it.
  if (!main || !g.intersects(main->frameGeometry())) return;
  const QRect mg = main->frameGeometry();
  // right of the main window where the screen has room for a map half its width or more,
  // else below it; the map keeps its shape
  QRect to = g;
  // QRect's right and bottom are the last pixels inside, so the differences are the free pixels.
  // On a 1920 wide screen with a main window over columns 0 to 899, right is 1919 - 899 = 1020.
  const int right = room.right() - mg.right(), below = room.bottom() - mg.bottom();
  if (right >= std::min(g.width(), room.width() / 2)) {
    // The width is cut to the free space and the height follows in proportion. With 1020 free, a
    // 1200 by 600 map becomes 1020 by 510 and starts at column 900.
    const int w = std::min(g.width(), right);
    to = QRect(mg.right() + 1, room.top(), w, std::max(1, g.height() * w / std::max(1, g.width())));
  } else if (below > 0) {
    // Here the height is cut and the width follows. With 400 rows free, a 1200 by 600 map becomes
    // 800 by 400.
    const int h = std::min(g.height(), below);
    to = QRect(room.left(), mg.bottom() + 1, std::max(1, g.width() * h / std::max(1, g.height())),
               h);
  } else {
    return;  // no room beside it: the window stays where the map put it
  }
  // MoveFrame wants coordinates relative to the available area, with right and bottom one past the
  // last pixel, hence the subtractions and the + 1.
  MoveFrame({to.left() - room.left(), to.top() - room.top(), to.right() + 1 - room.left(),
             to.bottom() + 1 - room.top()});
  Relayout();
}

// Null when the entry has no map window or when its view is not a Qt frame, so callers must test
// the answer.
CQtMapFrame* QoUiQtMapFrame(const QoTGxMapEntry* entry) {
  QoTUiMapWnd* w = QoUiMapWnd(entry);
  return w ? dynamic_cast<CQtMapFrame*>(w->view) : nullptr;
}

// The screen size is handed over before the openers, so a map opened through them already finds
// it. Uninstall clears the three hooks but leaves the size.
void QoUiQtMapInstall() {
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect g = s->availableGeometry();
    QoGxMapSetScreenSize(g.width(), g.height());
  }
  QoUiMapWinSetOpener(Opener);
  QoUiSetMapWindowOpener(OpenQt);
  QoGxSetPresent(Present);
}

void QoUiQtMapUninstall() {
  QoUiMapWinSetOpener(nullptr);
  QoUiSetMapWindowOpener(nullptr);
  QoGxSetPresent(nullptr);
}

// ---- drawing area

CQtMapDrawing::CQtMapDrawing(QWidget* parent) : QWidget(parent) {
  // With tracking on, moves arrive without a pressed button too, so the map can follow the pointer
  // at all times.
  setMouseTracking(true);
  // Qt no longer clears the background before painting, so paintEvent has to paint in every case:
  // the image, or black when there is none.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::CrossCursor);
}

void CQtMapDrawing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QImage* img =
      entry && entry->window ? QoGxQtCanvasImage(entry->window->dynamicLayer) : nullptr;
  if (img && !img->isNull())
    p.drawImage(0, 0, *img);
  else
    p.fillRect(rect(), Qt::black);
}

void CQtMapDrawing::resizeEvent(QResizeEvent*) {
  // A resize can come before the map has its window and graphics; there is nothing to draw then.
  if (!entry || !entry->window || !entry->gfx) return;
  // The new size must be set before the redraw, which otherwise would draw for the old one.
  QoGxMapSetDrawingSize(entry, width(), height());
  QoGxMapRedraw(entry);
}

// Press and release let only the left and right buttons through, so 1 here always means left.
static int32_t MouseCode(Qt::MouseButton b) { return b == Qt::RightButton ? 3 : 1; }

void CQtMapDrawing::mousePressEvent(QMouseEvent* ev) {
  if (!entry || (ev->button() != Qt::LeftButton && ev->button() != Qt::RightButton)) return;
  QoUiMapWinPress(entry, ev->position().x(), ev->position().y(), MouseCode(ev->button()));
}

void CQtMapDrawing::mouseMoveEvent(QMouseEvent* ev) {
  if (entry) QoUiMapWinMove(entry, ev->position().x(), ev->position().y());
}

void CQtMapDrawing::mouseReleaseEvent(QMouseEvent* ev) {
  if (!entry || (ev->button() != Qt::LeftButton && ev->button() != Qt::RightButton)) return;
  QoUiMapWinRelease(entry, ev->position().x(), ev->position().y(), MouseCode(ev->button()));
}

// ---- frame

CQtMapFrame::CQtMapFrame() : QWidget(nullptr, Qt::Window) {
  // Closing must not delete the frame by itself: closeEvent asks the map, and Destroy does the
  // deleting.
  setAttribute(Qt::WA_DeleteOnClose, false);
  toolBar = new QToolBar(this);
  toolBar->setIconSize(QSize(24, 24));
  statusBar = new QWidget(this);
  // The loop variable is a reference to the array's pointer, so the assignment fills panes itself;
  // the lines below rely on panes[3].
  for (QLabel*& l : panes) {
    l = new QLabel(statusBar);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  }
  panes[3]->setToolTip(QStringLiteral("Double-click to type the animation time"));
  // A label has no double-click signal, so the frame watches its events in eventFilter; the editor
  // is watched for Escape and loss of focus.
  panes[3]->installEventFilter(this);
  timeEdit = new QLineEdit(statusBar);
  timeEdit->setObjectName(QStringLiteral("timeEdit"));
  timeEdit->hide();
  timeEdit->installEventFilter(this);
  connect(timeEdit, &QLineEdit::returnPressed, this, [this] { CommitTimeEdit(); });
  hBar = new QScrollBar(Qt::Horizontal, this);
  vBar = new QScrollBar(Qt::Vertical, this);
  drawing = new CQtMapDrawing(this);
  auto hook = [this](QScrollBar* bar, bool vertical) {
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, vertical](int action) {
      // Relayout sets syncing_ while it writes ranges and values, so its own changes are not taken
      // for scrolling by the user.
      if (!entry || syncing_) return;
      int32_t a = -1;
      switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
          a = QO_UI_SB_LINEUP;
          break;
        case QAbstractSlider::SliderSingleStepAdd:
          a = QO_UI_SB_LINEDOWN;
          break;
        case QAbstractSlider::SliderPageStepSub:
          a = QO_UI_SB_PAGEUP;
          break;
        case QAbstractSlider::SliderPageStepAdd:
          a = QO_UI_SB_PAGEDOWN;
          break;
        case QAbstractSlider::SliderMove:
          a = QO_UI_SB_THUMB;
          break;
        // Other actions, such as jumps to either end, are not passed to the map.
        default:
          return;
      }
      // At this signal Qt has already moved sliderPosition but not yet value, so value() would
      // still give the old place.
      QoUiMapWinScroll(entry, vertical, a, bar->sliderPosition());
      // A drag sends no end here, since the release handler below sends it once when the thumb is
      // let go.
      if (a != QO_UI_SB_THUMB) {
        // after a step the bar's own value is replaced by the map's, and the map is drawn
        QTimer::singleShot(0, this, [this, vertical] {
          if (entry) QoUiMapWinScroll(entry, vertical, QO_UI_SB_END, 0);
          Relayout();
        });
      }
    });
    connect(bar, &QAbstractSlider::sliderReleased, this, [this, vertical] {
      if (entry) QoUiMapWinScroll(entry, vertical, QO_UI_SB_END, 0);
      Relayout();
    });
  };
  hook(hBar, false);
  hook(vBar, true);
}

CQtMapFrame::~CQtMapFrame() {
  // the children outlive this part of the frame: they report to it no more
  panes[3]->removeEventFilter(this);
  timeEdit->removeEventFilter(this);
}

// Panes are numbered 0 to 3; other numbers are ignored.
void CQtMapFrame::SetPaneText(int32_t pane, const std::string& text) {
  if (pane >= 0 && pane < 4) panes[pane]->setText(QString::fromStdString(text));
}

void CQtMapFrame::BeginTimeEdit() {
  const QoTUiMapWnd* w = entry ? QoUiMapWnd(entry) : nullptr;
  if (!w || destroying) return;
  // The editor starts with the map window's own time text and lies exactly over the fourth pane.
  // Everything is selected, so typing replaces it.
  timeEdit->setText(QString::fromStdString(w->timeText));
  timeEdit->setGeometry(panes[3]->geometry());
  timeEdit->show();
  timeEdit->raise();
  timeEdit->setFocus(Qt::MouseFocusReason);
  timeEdit->selectAll();
}

void CQtMapFrame::EndTimeEdit() {
  // Return, Escape and loss of focus all end here, and one may follow another; once the editor is
  // hidden the later call does nothing.
  if (!timeEdit->isVisible()) return;
  timeEdit->hide();
  timeEdit->clear();
}

void CQtMapFrame::CommitTimeEdit() {
  if (!entry || !timeEdit->isVisible()) return;
  // The text is copied first, because EndTimeEdit clears the editor.
  const std::string typed = timeEdit->text().toStdString();
  // the pane shows what the animation cycle makes of the time, or the time kept
  EndTimeEdit();
  QoErr e = 0;
  QoUiMapWinSetAnimTime(entry, typed.c_str(), e);
  // the refusal, with the text and the unit it was read in, is in the message window
  if (e) RequestMessages();
}

bool CQtMapFrame::eventFilter(QObject* watched, QEvent* ev) {
  // Answering true consumes the event, so the label never handles the double-click itself.
  if (watched == panes[3] && ev->type() == QEvent::MouseButtonDblClick) {
    BeginTimeEdit();
    return true;
  }
  if (watched == timeEdit) {
    if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Escape) {
      EndTimeEdit();
      return true;
    }
    // Leaving the editor discards what was typed; only Return commits it. The event still goes on,
    // so the editor can finish its own focus handling.
    if (ev->type() == QEvent::FocusOut) EndTimeEdit();
  }
  return QWidget::eventFilter(watched, ev);
}

void CQtMapFrame::SetTitle(const std::string& title) {
  setWindowTitle(QString::fromStdString(title));
}

void CQtMapFrame::SetToolButtons(const std::vector<int32_t>& ids) {
  // The whole bar is rebuilt from the list, in its order; an id of 0 makes a separator.
  toolBar->clear();
  for (int32_t id : ids) {
    if (id == 0) {
      toolBar->addSeparator();
      continue;
    }
    const Button* b = nullptr;
    for (const Button& k : kButtons)
      if (k.id == id) b = &k;
    if (!b) continue;
    QAction* a = toolBar->addAction(Glyph(b->glyph), QString::fromUtf8(b->tip));
    a->setData(id);
    a->setToolTip(QString::fromUtf8(b->tip));
    connect(a, &QAction::triggered, this, [this, id] {
      // The entry is looked up at the click, not when the button is made, because the map may be
      // gone by then.
      if (!entry) return;
      // Printing is done here with Qt's printer; the other commands go to the map window. The
      // error can be dropped, since Failed has already posted it.
      if (id == 43015) {
        QoErr e = 0;
        QoUiQtMapPrint(entry, e);
        return;
      }
      QoUiMapWinCommand(entry, id);
    });
  }
}

void CQtMapFrame::Relayout() {
  // Needs the map's flags, which a frame still opening or already destroyed does not have.
  if (!entry || !entry->gfx || !entry->gfx->flags || destroying) return;
  syncing_ = true;
  const int32_t* f = entry->gfx->flags->flag;
  const int W = width(), H = height();
  // The drawing area is what the bars leave. In an 800 by 600 frame with a 34 pixel tool bar, the
  // 22 pixel status bar and 16 pixel scroll bars, it covers columns 0 to 783 and rows 34 to 561,
  // so 784 by 528.
  int top = 0, bottom = H;
  toolBar->setVisible(f[QO_DSP_SHOWTOOLBAR] != 0);
  if (f[QO_DSP_SHOWTOOLBAR]) {
    const int th = toolBar->sizeHint().height();
    toolBar->setGeometry(0, 0, W, th);
    top = th;
  }
  statusBar->setVisible(f[QO_DSP_SHOWSTATUSBAR] != 0);
  if (f[QO_DSP_SHOWSTATUSBAR]) {
    bottom = H - kStatusHeight;
    statusBar->setGeometry(0, bottom, W, kStatusHeight);
    const std::array<int32_t, 4> edges = QoUiMapWinStatusEdges(W);
    int left = 0;
    for (int i = 0; i < 4; ++i) {
      // The edges are the panes' right ends. The max keeps a pane from getting a negative width
      // when an edge lies left of the one before; it becomes zero wide instead.
      const int right = std::max(left, static_cast<int>(edges[size_t(i)]));
      panes[i]->setGeometry(left, 0, right - left, kStatusHeight);
      left = right;
    }
    if (timeEdit->isVisible()) timeEdit->setGeometry(panes[3]->geometry());
  }
  const double* z = entry->gfx->attr->zoom;
  const QoTUiScrollInfo vs = QoUiMapWinScrollInfo(z, true), hs = QoUiMapWinScrollInfo(z, false);
  const bool bars = f[QO_DSP_SHOWSCROLLBARS] != 0;
  const bool showV = bars && vs.needed, showH = bars && hs.needed;
  const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int right = W;
  if (showV) right -= sb;
  if (showH) bottom -= sb;
  vBar->setVisible(showV);
  hBar->setVisible(showH);
  auto set = [](QScrollBar* b, const QoTUiScrollInfo& s) {
    // The last start position is the one whose page ends at max: with max 999 and page 250 the
    // range is 0 to 750. The range must be set before the value, because Qt clips a value to the
    // current range.
    b->setRange(0, std::max(0, s.max - s.page + 1));
    b->setPageStep(std::max(1, s.page));
    b->setValue(s.pos);
  };
  if (showV) {
    vBar->setGeometry(right, top, sb, bottom - top);
    set(vBar, vs);
  }
  if (showH) {
    hBar->setGeometry(0, bottom, right, sb);
    set(hBar, hs);
  }
  // At least one pixel each way, so a very small frame never gives the map an empty drawing area.
  const QRect area(0, top, std::max(1, right), std::max(1, bottom - top));
  // A changed size reaches the map through the drawing area's resizeEvent, which redraws it. With
  // the same geometry no such event comes, so a repaint is asked for.
  if (drawing->geometry() != area)
    drawing->setGeometry(area);
  else
    drawing->update();
  syncing_ = false;
}

void CQtMapFrame::Invalidate() { drawing->update(); }

QoTUiRect CQtMapFrame::FrameRect() {
  // in the available area's coordinates, as MoveFrame takes them
  const QRect g = frameGeometry(), room = Available(this);
  // Right and bottom are one past the last pixel: a frame at 100 that is 400 wide gives 500.
  return {g.left() - room.left(), g.top() - room.top(), g.left() - room.left() + g.width(),
          g.top() - room.top() + g.height()};
}

void CQtMapFrame::MoveFrame(const QoTUiRect& r) {
  // Kept as asked, before any clipping, because QoUiQtMapOpen compares it with the default layout.
  asked_ = r;
  // the frame's decorations are outside geometry(): keep the outer rectangle asked for. A frame
  // not yet shown has none yet; the main window's show what the window manager will add.
  const QRect outer = frameGeometry(), inner = geometry();
  int dw = outer.width() - inner.width(), dh = outer.height() - inner.height();
  if (dw == 0 && dh == 0)
    if (const QWidget* main = MainFrame()) {
      dw = main->frameGeometry().width() - main->geometry().width();
      dh = main->frameGeometry().height() - main->geometry().height();
    }
  // the rectangle is one of the screen's available area, whose origin may lie past a panel;
  // the whole frame stays inside that area
  const QRect room = Available(this);
  // The width includes decorations: at least 50 pixels of content, at most the available area. The
  // upper limit is applied last, so it wins on a tiny screen.
  const int width = std::min(std::max(50 + dw, r.right - r.left), room.width());
  const int height = std::min(std::max(50 + dh, r.bottom - r.top), room.height());
  // The width was limited first, so the upper bound cannot fall below the lower one, as clamp
  // requires. In an area 1920 wide from 0, a frame 800 wide asked for at 1500 goes to 1120.
  const int x = std::clamp(room.left() + r.left, room.left(), room.right() + 1 - width);
  const int y = std::clamp(room.top() + r.top, room.top(), room.bottom() + 1 - height);
  move(x, y);
  // move takes the outer corner but resize the inner size, so the decorations are subtracted here.
  // With 2 and 30 pixels of them, a 400 by 300 frame gets 398 by 270 inside.
  resize(width - dw, height - dh);
  show();
}

void CQtMapFrame::ScreenSize(int32_t& w, int32_t& h) {
  const QRect g = Available(this);
  w = g.width();
  h = g.height();
}

void CQtMapFrame::MainWindowSpan(int32_t& top, int32_t& bottom) {
  const QWidget* main = MainFrame();
  // Without a visible main window the base class's answer is used.
  if (!main) return CMapWndView::MainWindowSpan(top, bottom);
  const QRect g = main->frameGeometry(), room = Available(this);
  top = g.top() - room.top();
  bottom = g.bottom() + 1 - room.top();
}

void CQtMapFrame::Minimise() { showMinimized(); }
void CQtMapFrame::Restore() {
  showNormal();
  raise();
}

void CQtMapFrame::DrawingSize(int32_t& w, int32_t& h) {
  w = drawing->width();
  h = drawing->height();
}

void CQtMapFrame::NonClientSize(bool tool, bool status, int32_t& w, int32_t& h) {
  const QRect outer = frameGeometry(), inner = geometry();
  // What the frame needs beyond the drawing area. Tool and status bar count as the caller asks,
  // whether or not they are showing; scroll bars count only while visible.
  w = outer.width() - inner.width() + (vBar->isVisible() ? vBar->width() : 0);
  h = outer.height() - inner.height() + (tool ? toolBar->sizeHint().height() : 0) +
      (status ? kStatusHeight : 0) + (hBar->isVisible() ? hBar->height() : 0);
}

void CQtMapFrame::Info(const std::string& text) { QoWnMsgInfo(QoUiMakeMsg({text}, 1, 0)); }

int32_t CQtMapFrame::Confirm(const std::vector<std::string>& lines) {
  // Answers 1 for OK and 2 for anything else.
  return QoWnMsgConfirm(QoUiMakeMsg(lines, 3, 1)) == QO_UI_OK ? 1 : 2;
}

void CQtMapFrame::RequestMessages() {
  if (CMessageWnd* m = QoWnMsgWndGet()) m->RequestShow();
}

// The band's coordinates are not used here; the layer is simply copied again.
void CQtMapFrame::Band(int32_t, int32_t, const int32_t*) { drawing->update(); }

void CQtMapFrame::Destroy() {
  // A second call does nothing. After the first, callers must not touch the frame, which may
  // already be deleted.
  if (destroying) return;
  destroying = true;
  // Cleared before hide, so events raised by hiding no longer reach the map.
  entry = nullptr;
  drawing->entry = nullptr;
  hide();
  // inside its own close the frame goes once the event is over; otherwise at once, since
  // after the shutdown no event loop would delete it
  if (inClose_)
    deleteLater();
  else
    delete this;
}

void CQtMapFrame::resizeEvent(QResizeEvent*) {
  if (!entry || !entry->window) return;
  QoTGxWindow* w = entry->window;
  // A minimised frame keeps its layout and recorded position; only its state is noted, with the
  // same codes as in changeEvent.
  if (isMinimized()) {
    w->frameShow = 6;
    return;
  }
  w->frameShow = isMaximized() ? 3 : 9;
  Relayout();
  // With this flag set, a new size may call for another map resolution; the projection is updated
  // only when the pick answers nonzero.
  if (entry->gfx->attr->swapResolution) {
    QoGxSetCurrentWindow(w);
    if (QoGxMapPickResolution(entry)) {
      QoErr e = 0;
      const QoTUiMapWnd* f = QoUiMapWnd(entry);
      MapUpdateProjGfx(f ? f->ownerPath.c_str() : nullptr, 0, reinterpret_cast<QoWord>(entry), e);
    }
  }
  QoUiMapWinGetPosition(entry);
}

void CQtMapFrame::moveEvent(QMoveEvent*) {
  // Moves made by minimising are not recorded, so the last real position is kept.
  if (entry && !isMinimized()) QoUiMapWinGetPosition(entry);
}

void CQtMapFrame::changeEvent(QEvent* ev) {
  if (ev->type() == QEvent::WindowStateChange && entry && entry->window)
    entry->window->frameShow = isMinimized() ? 6 : isMaximized() ? 3 : 9;
  QWidget::changeEvent(ev);
}

void CQtMapFrame::closeEvent(QCloseEvent* ev) {
  // Qt must not close the window itself: the map decides, and calls Destroy if it goes.
  ev->ignore();
  // While this is above zero Destroy defers the deletion, so the frame still exists when the count
  // is lowered below. A counter also holds for a close inside a close.
  ++inClose_;
  if (entry && !destroying) QoUiMapWinClose(entry);
  --inClose_;
}

// ---- printing

namespace {

std::string MapName(const QoTGxMapEntry* entry) {
  const CQtMapFrame* f = entry ? QoUiQtMapFrame(entry) : nullptr;
  const std::string t = f ? f->windowTitle().toStdString() : std::string();
  return t.empty() ? "the map window" : t;
}

// Posts the message and answers the code, so a caller can report and return in one statement.
QoErr Failed(QoErr code, const std::string& subject, const std::string& why) {
  QoUtErrorPost(code, __FILE__, __LINE__, subject.c_str(), why.c_str());
  return code;
}

// The graphics printer record of the print set-up the owner's Application answers.
const QoTPrinterInfo* GraphicsPrinter(const QoTGxMapEntry* entry) {
  const QoTUiMapWnd* w = QoUiMapWnd(entry);
  QoErr e = 0;
  QoTPrintSettings* s = nullptr;
  if (w && !w->ownerPath.empty())
    s = reinterpret_cast<QoTPrintSettings*>(
        ExecFirst(w->ownerPath.c_str(), QO_UPLOCAL, "PrintInfo", 0, e));
  // When the owner has no path, no answer or an error, the general print settings are used. The
  // error is reset first, so the old one does not spoil the second try.
  if (!s || e) {
    e = 0;
    s = QoUtPrinterInfoGet(e);
  }
  return s && !e ? s->graphics : nullptr;
}

}  // namespace

bool QoUiQtPrinterSetup(const QoTPrinterInfo* info, QPrinter& printer, std::string& why) {
  if (!info) {
    why = "there are no 2D Map & Graphs print settings";
    return false;
  }
  // Without a paper size the printer keeps its own page layout, and the margins are not applied
  // either.
  if (info->pageWidth > 0 && info->pageHeight > 0) {
    const QPageSize paper(QSizeF(info->pageWidth, info->pageHeight), QPageSize::Inch);
    const QMarginsF margins(std::max(0.0, info->leftMargin), std::max(0.0, info->topMargin),
                            std::max(0.0, info->rightMargin), std::max(0.0, info->bottomMargin));
    // Width and height are those of the upright sheet; Qt turns it. An 8.5 by 11 inch sheet in
    // landscape prints 11 wide and 8.5 high.
    const auto turn =
        info->orientation == QO_PRINT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
    QPageLayout layout(paper, turn, QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    // margins the paper cannot hold are not taken
    if (!layout.setMargins(margins)) {
      why = "the print margins leave no room on the page";
      return false;
    }
    printer.setPageLayout(layout);
  }
  if (info->outputDevice == QO_PRINT_TO_FILE) {
    if (!info->fileName || !*info->fileName) {
      why = "the 2D Map & Graphs print set-up sends the output to a file but names none";
      return false;
    }
    // the page description written is PDF, whatever the file's name
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromLocal8Bit(info->fileName));
    printer.setResolution(600);
    return true;
  }
  printer.setOutputFormat(QPrinter::NativeFormat);
  // without a print system Qt would quietly write a PDF file of no name instead
  if (printer.outputFormat() != QPrinter::NativeFormat) {
    why = "no printer is installed on this system";
    return false;
  }
  // Without a name the printer object keeps the one it already has.
  if (info->printerName && *info->printerName)
    printer.setPrinterName(QString::fromLocal8Bit(info->printerName));
  return true;
}

QoErr QoUiQtMapPrintOn(QoTGxMapEntry* entry, QPrinter& printer) {
  const std::string name = MapName(entry);
  if (!entry || !entry->window || !entry->gfx)
    return Failed(10000, name, "the map has no window to print");
  // The format set by QoUiQtPrinterSetup tells file from printer, so the set-up must have run
  // before.
  const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
  const std::string target =
      toFile ? printer.outputFileName().toStdString() : printer.printerName().toStdString();
  if (!toFile && !printer.isValid())
    return Failed(
        10005, name,
        "the printer " + (target.empty() ? std::string("(none)") : target) + " is not available");
  QoGxCanvas* page = QoGxQtPageOpen(&printer);
  if (!page)
    return Failed(10005, name,
                  toFile ? "the file " + target + " cannot be written"
                         : "the printer " + target + " could not start the print job");
  QoTGxPrintJob job{};
  job.printer = page;
  // The resolution is read from the printer after set-up, and after the dialog, either of which
  // may change it.
  job.ppiX = printer.logicalDpiX();
  job.ppiY = printer.logicalDpiY();
  QoGxPrintWindow(entry->window, entry->gfx->rootSeg, &job);
  // The page is closed before the file is looked at, since the PDF is complete only then.
  const QoErr closed = QoGxQtPageClose(page);
  // the window draws on its own layer again
  QoGxSetCurrentWindow(entry->window);
  // a PDF file that did not come, or came empty, was not printed
  std::error_code ec;
  // On failure file_size answers a huge number rather than 0, so ec must be tested as well as the
  // size.
  const auto size = toFile ? std::filesystem::file_size(target, ec) : 0;
  if (closed || (toFile && (ec || size == 0)))
    return Failed(closed ? closed : 10005, name,
                  toFile ? "the file " + target + " could not be written"
                         : "the printer " + target + " did not take the page");
  return 0;
}

void QoUiQtMapPrint(QoTGxMapEntry* entry, QoErr& err) {
  err = 0;
  CQtMapFrame* frame = entry ? QoUiQtMapFrame(entry) : nullptr;
  if (!frame || !entry->window || !entry->gfx) {
    err = Failed(10000, MapName(entry), "the map has no window to print");
    return;
  }
  const QoTPrinterInfo* info = GraphicsPrinter(entry);
  QPrinter printer(QPrinter::HighResolution);
  std::string why;
  // Success also means info is not null, which the test of its outputDevice below relies on.
  if (!QoUiQtPrinterSetup(info, printer, why)) {
    err = Failed(10005, MapName(entry), why);
    return;
  }
  if (info->outputDevice != QO_PRINT_TO_FILE && QoUiCanAskUser()) {
    // the person chooses the printer; cancelled, nothing is printed
    QPrintDialog dlg(&printer, frame);
    dlg.setWindowTitle(QStringLiteral("Print ") + frame->windowTitle());
    // Cancelling is not an error: err stays 0.
    if (dlg.exec() != QDialog::Accepted) return;
  }
  err = QoUiQtMapPrintOn(entry, printer);
}

QoWord QoUiQtPrintMapH(const char*, QoWord data, QoWord arg, QoErr& err) {
  // The map entry comes in arg; data is answered unchanged, and only err tells whether the print
  // worked.
  QoUiQtMapPrint(reinterpret_cast<QoTGxMapEntry*>(arg), err);
  return data;
}

// ---- the map's property sheet

QoWord QoUiMapWinPropSheet(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTGxMapEntry*>(arg);
  const QoTUiMapWnd* w = m ? QoUiMapWnd(m) : nullptr;
  if (!path || !w || !w->view) return data;
  QoErr e = 0;
  // The busy messages report into e, so err carries only the result of the sheet itself.
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  // The request holds only a pointer to this text, so the string must live until the message below
  // has returned.
  const std::string title = QoGxMapViewName(m) + " - Map Properties";
  // the frame is the sheet's parent: the pages take the map from it
  QoTUiSheetRequest req{"Scenario", "MapPropSheets", nullptr, title.c_str(),
                        arg,        nullptr,         path,    reinterpret_cast<QoWord>(w->view)};
  ExecFirst(path, QO_UPLOCAL, "UiDpyMapPropSheet", reinterpret_cast<QoWord>(&req), err);
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  return data;
}

QDialog* QoUiQtOpenMapSheet(const std::vector<std::string>& objects, const std::string& cls,
                            const std::string& tab, const std::string& title, QoWord parent,
                            const std::string& active) {
  // With a zero parent no map is searched and the answer is null.
  QoTGxMapSystem* sys = parent ? QoGxMapSystemFind() : nullptr;
  for (int32_t i = 0; sys && i < sys->count; ++i) {
    QoTGxMapEntry* m = sys->maps[i];
    const QoTUiMapWnd* w = QoUiMapWnd(m);
    auto* frame = w ? dynamic_cast<CQtMapFrame*>(w->view) : nullptr;
    // The view pointer is compared, not the frame pointer, because that is the word
    // QoUiMapWinPropSheet sent. The frame has more than one base class, so the two addresses can
    // differ.
    if (!frame || reinterpret_cast<QoWord>(w->view) != parent) continue;
    int32_t width = 0, height = 0;
    std::vector<QoTUiPageDesc> pages = QoUiSheetPages(cls, tab, &width, &height);
    // Every page gets the map entry as its argument before the pages are handed over, so the sheet
    // works on this map and not on another of the same owner.
    for (QoTUiPageDesc& d : pages) d.argument = reinterpret_cast<QoWord>(m);
    return QoUiQtOpenPages(objects, tab, std::move(pages), width, height, title, false, frame, 15,
                           active);
  }
  return nullptr;
}
