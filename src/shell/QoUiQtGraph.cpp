/*
 * Puts a report graph on screen in its own window: the chart, two scroll bars, zoom buttons and
 * five read-only fields. Input goes to the CReportGraphData behind the view, as mouse records,
 * scroll actions and menu commands, or to the zoom functions working on its record. Refresh
 * carries the record back into bars and fields and repaints the chart, so the record holds the
 * state and the widgets only mirror it. The functions at the end take a general view pointer and
 * answer null when it is not a graph view.
 */
#include "shell/QoUiQtGraph.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>

#include "pages/reports/QoUiRpGraph.h"
#include "render/QoXrtQtDraw.h"
#include "shell/QoUiQtWnd.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The chart, painted by the chart module; the mouse goes to the window while it is inside
// the chart's frame.
class ChartArea : public QWidget {
 public:
  ChartArea(CReportGraphData* wnd, QWidget* parent) : QWidget(parent), wnd_(wnd) {
    // Promises Qt that every paint covers the whole widget, which is why paintEvent fills the area
    // even when there is no chart.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, so plain hovering never reaches
    // Send.
    setMouseTracking(false);
    setMinimumSize(200, 150);
  }
  // The frame is deleted later than the view, so this widget can still get events after the view
  // is gone; with the pointer cleared they find no window.
  void Detach() { wnd_ = nullptr; }
  // Runs after every mouse event that reached a chart, moves and releases included, not only after
  // a pick.
  std::function<void()> onPicked;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    XrtChart* chart = Chart();
    if (!chart) {
      p.fillRect(rect(), palette().color(QPalette::Window));
      return;
    }
    QoXrtQtPaint(chart, p, rect(), true);
    // the rubber band of a zoom
    QoTUiRpGraphData* rec = wnd_ ? wnd_->Data() : nullptr;
    if (rec && rec->chart && rec->chart->drag && rec->chart->drag->dragging &&
        rec->chart->drag->width > 0) {
      const QoTUiRpZoomDrag& d = *rec->chart->drag;
      // White combined by exclusive or inverts what lies beneath, so the band shows on light and
      // dark parts of the chart alike.
      p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p.setPen(QPen(Qt::white, 1, Qt::DotLine));
      p.drawRect(d.left, d.top, d.width, d.height);
    }
  }
  void mousePressEvent(QMouseEvent* e) override { Send(1, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Send(2, e); }
  void mouseMoveEvent(QMouseEvent* e) override { Send(3, e); }

 private:
  XrtChart* Chart() const {
    QoTUiRpGraphData* rec = wnd_ ? wnd_->Data() : nullptr;
    return rec && rec->chart ? rec->chart->chart : nullptr;
  }
  // Kinds are 1 press, 2 release and 3 move. The point is in this widget's own pixels, and without
  // a chart the event is dropped.
  void Send(int32_t kind, QMouseEvent* e) {
    if (!wnd_ || !Chart()) return;
    const QPoint at = e->position().toPoint();
    // A release names its button only in button(), a move only in buttons(), so both are asked. A
    // left release and a left drag both give 1, a right press alone gives 0.
    const int32_t button =
        (e->button() == Qt::LeftButton || (e->buttons() & Qt::LeftButton)) ? 1 : 0;
    wnd_->Mouse({kind, button, at.x(), at.y()});
    update();
    if (onPicked) onPicked();
  }
  CReportGraphData* wnd_;
};

class GraphView : public CQoWndView {
 public:
  GraphView(CReportGraphData* wnd, bool show) : wnd_(wnd) {
    // the chart's ground is the desktop's window colour
    const QColor ground = QApplication::palette().color(QPalette::Window);
    // Red goes in the lowest byte and blue in the third: red 0x10, green 0x20, blue 0x30 give
    // 0x302010. The chart is made first because the code below reads the window's record.
    wnd->CreateChart(ground.red() | (ground.green() << 8) | (ground.blue() << 16));
    win_ = new QoUiQtWndFrame(wnd);
    win_->setWindowTitle(Q(wnd->Title()));
    auto* body = new QWidget(win_);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    chart_ = new ChartArea(wnd, body);
    vbar_ = new QScrollBar(Qt::Vertical, body);
    hbar_ = new QScrollBar(Qt::Horizontal, body);
    grid->addWidget(chart_, 0, 0);
    grid->addWidget(vbar_, 0, 1);
    grid->addWidget(hbar_, 1, 0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    // the buttons and the read-out rows under the chart
    auto* controls = new QWidget(body);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 2, 0, 0);
    QoTUiRpGraphData* rec = wnd->Data();
    // Appends to the row and to buttons_, so the order of the three calls below fixes the indexes
    // that Button answers to.
    auto button = [&](const std::string& picture, const char* text) {
      auto* b = new QPushButton(controls);
      if (!picture.empty()) b->setIcon(QIcon(Q(picture)));
      b->setText(text);
      row->addWidget(b);
      buttons_.push_back(b);
      return b;
    };
    // The click handlers ask Data() afresh instead of keeping rec, which may be null. With win_ as
    // context, the connections end when the frame is destroyed.
    QObject::connect(button(rec ? rec->zoomInPicture : "", "Zoom In"), &QPushButton::clicked, win_,
                     [this] {
                       if (QoTUiRpGraphData* r = Data()) QoUiRpZoomIn(r);
                     });
    QObject::connect(button(rec ? rec->zoomOutPicture : "", "Zoom Out"), &QPushButton::clicked,
                     win_, [this] {
                       if (QoTUiRpGraphData* r = Data()) QoUiRpZoomOut(r);
                       Refresh();
                     });
    QObject::connect(button("", rec ? rec->restoreCaption.c_str() : "Restore"),
                     &QPushButton::clicked, win_, [this] {
                       if (QoTUiRpGraphData* r = Data()) QoUiRpZoomRestore(r);
                       Refresh();
                     });
    auto* fields = new QGridLayout();
    // Row and column of each field: the first two share the upper row, the other three the lower.
    // The fifth has no caption, so it gets no label.
    const int place[5][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}};
    for (int i = 0; i < 5; ++i) {
      const QString cap = i < 4 && rec ? Q(rec->captions[i]) : QString();
      auto* box = new QWidget(controls);
      auto* h = new QHBoxLayout(box);
      h->setContentsMargins(0, 0, 0, 0);
      if (!cap.isEmpty()) h->addWidget(new QLabel(cap, box));
      fields_[i] = new QLineEdit(box);
      fields_[i]->setReadOnly(true);
      // the x read-out holds a date, the others a number: each is shown whole
      fields_[i]->setMinimumWidth(
          QFontMetrics(fields_[i]->font()).horizontalAdvance(QLatin1Char('0')) *
          (i == 0 ? 26 : 14));
      h->addWidget(fields_[i]);
      fields->addWidget(box, place[i][0], place[i][1]);
    }
    row->addLayout(fields, 1);
    grid->addWidget(controls, 2, 0, 1, 2);
    win_->setCentralWidget(body);
    for (QScrollBar* b : {hbar_, vbar_}) {
      b->setRange(0, 99);
      b->setPageStep(99);
      const bool horizontal = b == hbar_;
      // the bar's own actions go to the chart's scroll rules, which set the position
      QObject::connect(b, &QScrollBar::actionTriggered, win_, [this, b, horizontal](int action) {
        // Actions raised while Refresh is setting the bars are not the user's and must not scroll
        // the chart.
        if (!wnd_ || syncing_) return;
        // Stays in force for an action not listed below, which then counts as the end of a scroll.
        int32_t a = QO_UI_RP_END_SCROLL;
        switch (action) {
          case QAbstractSlider::SliderSingleStepSub:
            a = QO_UI_RP_LINE_BACK;
            break;
          case QAbstractSlider::SliderSingleStepAdd:
            a = QO_UI_RP_LINE_ON;
            break;
          case QAbstractSlider::SliderPageStepSub:
            a = QO_UI_RP_PAGE_BACK;
            break;
          case QAbstractSlider::SliderPageStepAdd:
            a = QO_UI_RP_PAGE_ON;
            break;
          case QAbstractSlider::SliderMove:
            a = QO_UI_RP_THUMB_TRACK;
            break;
          case QAbstractSlider::SliderToMinimum:
            a = QO_UI_RP_TO_START;
            break;
          case QAbstractSlider::SliderToMaximum:
            a = QO_UI_RP_TO_END;
            break;
          default:
            break;
        }
        // At this signal Qt has already moved sliderPosition() to the wanted place, while value()
        // is still the old one. Qt takes the value from the position afterwards, so what Refresh
        // sets here is what stays.
        wnd_->Scroll(horizontal, a, b->sliderPosition());
        // the bar shows where the rules put it
        Refresh();
      });
    }
    // a press fills the read-out; a rubber band's release zooms, and the bars show the
    // zoomed window's place
    chart_->onPicked = [this] { Refresh(); };
    ShowMenus(wnd->Menus());
    if (rec && rec->chart && rec->chart->chart) XrtAttachWindow(rec->chart->chart, chart_);
    win_->resize(720, 560);
    QoUiQtPlaceBesideMain(win_);
    // never smaller than it was made
    win_->setMinimumSize(win_->size());
    Refresh();
    if (show) win_->show();
  }
  // Unhooks the chart from its widget, then cuts the widget's and the frame's links to the window.
  // deleteLater leaves the deletion to the event loop, so the view may be destroyed from within
  // one of its own frame's signals.
  ~GraphView() override {
    if (QoTUiRpGraphData* r = Data())
      if (r->chart && r->chart->chart) XrtAttachWindow(r->chart->chart, nullptr);
    if (chart_) chart_->Detach();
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
  // Needed after anything that changes the record, since the widgets do not watch it.
  void Refresh() override {
    QoTUiRpGraphData* rec = Data();
    if (rec) {
      syncing_ = true;
      for (auto [bar, state] : {std::pair{hbar_, &rec->hbar}, std::pair{vbar_, &rec->vbar}}) {
        bar->setPageStep(std::max(1, state->page));
        bar->setSingleStep(std::max(1, state->line));
        // The record counts in hundredths of the whole: a page of 25 gives positions 0 to 75, a
        // page of 100 only 0. The range comes before the value because setValue clamps to the
        // range in force.
        bar->setRange(0, std::max(0, 100 - state->page));
        bar->setValue(state->position);
        // A page of 99 or more shows practically everything, so there is nothing to scroll.
        bar->setEnabled(state->page < 99);
      }
      syncing_ = false;
    }
    Fields();
    chart_->update();
  }
  void Raise() override {
    win_->showNormal();
    win_->raise();
  }
  // Writes only fields marked as changed and clears the mark, so each new text is taken once;
  // another reader of the marks would miss it.
  void Fields() {
    QoTUiRpGraphData* rec = Data();
    if (!rec) return;
    for (int i = 0; i < 5; ++i)
      if (rec->fields[i].changed) {
        fields_[i]->setText(Q(rec->fields[i].text));
        rec->fields[i].changed = 0;
      }
  }
  QoTUiRpGraphData* Data() const { return wnd_ ? wnd_->Data() : nullptr; }
  QMainWindow* Window() const { return win_; }
  // The widget here, unlike ChartArea::Chart, which gives the chart itself.
  QWidget* Chart() const { return chart_; }
  QScrollBar* Bar(bool h) const { return h ? hbar_ : vbar_; }
  QLineEdit* Field(int i) const { return i >= 0 && i < 5 ? fields_[i] : nullptr; }
  QWidget* Button(int i) const {
    return i >= 0 && i < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(i)]
                                                           : nullptr;
  }

 private:
  CReportGraphData* wnd_;
  QPointer<QoUiQtWndFrame> win_;
  ChartArea* chart_ = nullptr;
  QScrollBar *hbar_ = nullptr, *vbar_ = nullptr;
  QLineEdit* fields_[5] = {};
  std::vector<QWidget*> buttons_;
  bool syncing_ = false;
};

// Null for a null pointer as well as for another kind of view, which the functions below rely on.
GraphView* Of(CQoWndView* v) { return dynamic_cast<GraphView*>(v); }

}  // namespace

CQoWndView* QoUiQtMakeGraphView(CQoWnd* window, bool show) {
  auto* g = dynamic_cast<CReportGraphData*>(window);
  return g ? new GraphView(g, show) : nullptr;
}
QMainWindow* QoUiQtGraphWindow(CQoWndView* v) { return Of(v) ? Of(v)->Window() : nullptr; }
QWidget* QoUiQtGraphChart(CQoWndView* v) { return Of(v) ? Of(v)->Chart() : nullptr; }
QScrollBar* QoUiQtGraphBar(CQoWndView* v, bool h) { return Of(v) ? Of(v)->Bar(h) : nullptr; }
QLineEdit* QoUiQtGraphField(CQoWndView* v, int i) { return Of(v) ? Of(v)->Field(i) : nullptr; }
QWidget* QoUiQtGraphButton(CQoWndView* v, int i) { return Of(v) ? Of(v)->Button(i) : nullptr; }
