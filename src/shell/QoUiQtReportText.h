// The text of a report window: a read-only view over the report's own text (UTF-8, kept once,
// by its window record), with the start of every 32nd line indexed, that paints only the
// lines in view in a fixed-pitch face. A selection by mouse or Select All, copied to the
// clipboard; Find in the text. Keys: Up, Down, Left, Right, Page Up, Page Down, Home and End
// (to the top and the bottom).
#pragma once
#include <QAbstractScrollArea>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QoUiQtReportText : public QAbstractScrollArea {
 public:
  explicit QoUiQtReportText(QWidget* parent = nullptr);

  // Shows the text, which the caller keeps unchanged until the next SetText; the view keeps
  // its place as far as the new text reaches and drops the selection.
  void SetText(std::string_view text);
  void SetText(const char* text);  // to its NUL; null: none
  // Called before the view reads its text, so that its owner can hand it a changed text first.
  void SetSync(std::function<void()> sync) { sync_ = std::move(sync); }
  std::string_view Text() const { return text_; }
  // The lines: one more than the text has line ends; a line without its "\n" (or "\r\n").
  size_t LineCount() const { return lines_; }
  std::string_view Line(size_t i) const;
  // The line at the top of the view, the height of a line and where line i lies in the
  // viewport (empty when it is out of view).
  size_t FirstVisibleLine() const;
  int LineHeight() const { return lineHeight_; }
  QRect LineRect(size_t i) const;
  // Puts line i at the top, as far as the scroll bar goes.
  void ScrollToLine(size_t i);

  // The selection, as byte offsets into the text (clamped to the text, and onto the start
  // of a character).
  void Select(size_t from, size_t to);
  void SelectAll();
  size_t SelectionStart() const { return std::min(anchor_, active_); }
  size_t SelectionEnd() const { return std::max(anchor_, active_); }
  std::string SelectedText();
  // The selected text to the clipboard (nothing when none is selected).
  void Copy();
  // Finds `what` after the selection, else from the top again: letters A to Z match either
  // case. The match is selected and scrolled into view; false when the text holds none.
  bool Find(std::string_view what);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void Sync() {
    if (sync_) sync_();
  }
  void Index(const char* base, const char* end);  // end null: at the NUL
  void Measure();
  void UpdateBars();
  size_t Start(size_t line) const;
  size_t EndFrom(
      size_t start) const;  // the end of the line starting there, its line end not counted
  size_t LineEnd(size_t line) const { return EndFrom(Start(line)); }
  size_t LineOf(size_t offset) const;
  // The columns of the bytes [start, offset) of a line (a tab to the next multiple of eight).
  size_t ColumnOf(size_t start, size_t offset) const;
  // The offset in the line [start, end) nearest to column `col`.
  size_t OffsetAtColumn(size_t start, size_t end, double col) const;
  size_t OffsetAt(const QPoint& viewportPos) const;
  void MakeVisible(size_t from, size_t to);

  std::string_view text_;
  std::vector<size_t> marks_{0};  // the start of lines 0, 32, 64...
  size_t lines_ = 1;
  size_t widest_ = 0;  // the longest line, in columns (in bytes until a line with tabs is painted)
  size_t anchor_ = 0, active_ = 0;
  double charWidth_ = 1;
  int lineHeight_ = 1, ascent_ = 0;
  std::function<void()> sync_;
  static constexpr size_t kStride = 32;
  static constexpr int kMargin = 4;
};
