/*
 * Shows a long text read-only, with scrolling, selection, copying and searching, without copying
 * it or building a line list. Index scans the text once and keeps the line count, the widest line
 * and sparse marks of line starts; Start and LineOf walk from the nearest mark. Positions are byte
 * offsets into UTF-8 text, and ColumnOf and OffsetAtColumn translate them to and from screen
 * columns, with tabs widened. Anchor and active offsets hold the selection that mouse, keyboard
 * and Find change and paintEvent draws. Columns are all as wide as a '0', so drawing and mouse
 * positions agree only in a fixed-width font.
 */
#include "shell/QoUiQtReportText.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// Tab stops lie at every eighth column, so a tab's width depends on the column where it starts.
constexpr size_t kTab = 8;

// True for a byte that starts a character: UTF-8 continuation bytes have the form 10xxxxxx. Loops
// that step over these keep offsets from landing inside a character.
bool Lead(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }
unsigned char Fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
}

// The first match of the folded needle in hay at or after `from` (letters A to Z either
// case), npos when none: one pass, skipping by the last byte of the window.
size_t FindFolded(std::string_view hay, size_t from, const std::string& needle) {
  const size_t m = needle.size(), n = hay.size();
  // The size test comes before n - m, which would wrap around for a needle longer than the text.
  // An empty needle matches nothing.
  if (m == 0 || n < m || from > n - m) return std::string_view::npos;
  std::array<size_t, 256> shift;
  shift.fill(m);
  // How far the window may move, by its last byte. For "total" the shifts are o 3, t 2 (the later
  // t wins), a 1, and 5 for every other byte, l included. The needle's last byte is left out, so
  // no shift is 0 and the search always advances.
  for (size_t i = 0; i + 1 < m; ++i) shift[static_cast<unsigned char>(needle[i])] = m - 1 - i;
  const auto last = static_cast<unsigned char>(needle[m - 1]);
  for (size_t pos = from; pos + m <= n;) {
    const unsigned char c = Fold(hay[pos + m - 1]);
    if (c == last) {
      size_t k = 0;
      while (k + 1 < m && Fold(hay[pos + k]) == static_cast<unsigned char>(needle[k])) ++k;
      if (k + 1 == m) return pos;
    }
    pos += shift[c];
  }
  return std::string_view::npos;
}

}  // namespace

// Measure comes first: UpdateBars divides by the line height it sets.
QoUiQtReportText::QoUiQtReportText(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);  // each paint fills what it paints
  viewport()->setCursor(Qt::IBeamCursor);
  Measure();
  UpdateBars();
}

// The length is known here, so NUL bytes may stand in the text. A null view becomes an empty
// string, because a null end would tell Index to look for a NUL.
void QoUiQtReportText::SetText(std::string_view text) {
  const char* base = text.data() ? text.data() : "";
  Index(base, base + text.size());
}

void QoUiQtReportText::SetText(const char* text) { Index(text ? text : "", nullptr); }

// Rebuilds everything derived from the text. The first line and sideways position are read
// beforehand and set again afterwards, so replaced text keeps its place as far as the new ranges
// allow.
void QoUiQtReportText::Index(const char* base, const char* end) {
  const size_t top = FirstVisibleLine();
  const int left = horizontalScrollBar()->value();
  // the line ends in one pass: the count, the widest line and every 32nd line's start; a
  // text without its end given ends at its NUL
  marks_.clear();
  marks_.push_back(0);
  lines_ = 1;
  widest_ = 0;
  const char* p = base;
  for (;;) {
    const char* nl =
        end ? static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))
            : strchrnul(p, '\n');
    const char* stop = end ? (nl ? nl : end) : nl;
    // Counted in bytes, which is quick but leaves tabs at one; paintEvent raises it when it meets
    // a wider line.
    widest_ = std::max(widest_, static_cast<size_t>(stop - p));
    if (end ? !nl : *nl == '\0') {
      end = stop;
      break;
    }
    p = nl + 1;
    // Here lines_ is still the index of the line starting at p, so marks_[n] is the start of line
    // n * kStride.
    if (lines_ % kStride == 0) marks_.push_back(static_cast<size_t>(p - base));
    ++lines_;
  }
  // Only a view: the caller's bytes must stay in place for as long as they are shown.
  text_ = std::string_view(base, static_cast<size_t>(end - base));
  // Offsets into the former text mean nothing in the new one, so the selection is dropped.
  anchor_ = active_ = 0;
  UpdateBars();
  ScrollToLine(top);
  horizontalScrollBar()->setValue(left);
  viewport()->update();
}

size_t QoUiQtReportText::Start(size_t line) const {
  if (line >= lines_) return text_.size();
  size_t at = marks_[line / kStride];
  for (size_t k = line % kStride; k > 0; --k)
    at = static_cast<size_t>(
             static_cast<const char*>(std::memchr(text_.data() + at, '\n', text_.size() - at)) -
             text_.data()) +
         1;
  return at;
}

// The end of the line's visible text, without the newline or one carriage return before it. The
// argument must be a line's start, so an empty line ending in "\r\n" gives start itself.
size_t QoUiQtReportText::EndFrom(size_t start) const {
  const void* nl = start < text_.size()
                       ? std::memchr(text_.data() + start, '\n', text_.size() - start)
                       : nullptr;
  size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text_.data()) : text_.size();
  if (end > start && text_[end - 1] == '\r') --end;
  return end;
}

size_t QoUiQtReportText::LineOf(size_t offset) const {
  offset = std::min(offset, text_.size());
  const size_t mark =
      static_cast<size_t>(std::upper_bound(marks_.begin(), marks_.end(), offset) - marks_.begin()) -
      1;
  size_t line = mark * kStride;
  for (size_t at = marks_[mark];;) {
    const void* nl = std::memchr(text_.data() + at, '\n', offset - at);
    if (!nl) return line;
    at = static_cast<size_t>(static_cast<const char*>(nl) - text_.data()) + 1;
    ++line;
  }
}

std::string_view QoUiQtReportText::Line(size_t i) const {
  if (i >= lines_) return {};
  const size_t start = Start(i);
  return text_.substr(start, EndFrom(start) - start);
}

size_t QoUiQtReportText::FirstVisibleLine() const {
  return static_cast<size_t>(std::max(0, verticalScrollBar()->value()));
}

// Empty for a line out of view; a row only partly visible at the bottom still gets its full
// rectangle.
QRect QoUiQtReportText::LineRect(size_t i) const {
  const size_t first = FirstVisibleLine();
  if (i < first || i >= lines_) return {};
  const size_t row = i - first;
  if (row > static_cast<size_t>(viewport()->height() / lineHeight_)) return {};
  return QRect(0, static_cast<int>(row) * lineHeight_, viewport()->width(), lineHeight_);
}

void QoUiQtReportText::ScrollToLine(size_t i) {
  verticalScrollBar()->setValue(
      static_cast<int>(std::min<size_t>(i, static_cast<size_t>(verticalScrollBar()->maximum()))));
}

// Characters count one and tabs run to the next stop: in "ab\tc" the c, at offset 3, stands in
// column 8.
size_t QoUiQtReportText::ColumnOf(size_t start, size_t offset) const {
  size_t col = 0;
  for (size_t k = start; k < offset && k < text_.size(); ++k) {
    const char c = text_[k];
    if (c == '\t')
      col += kTab - col % kTab;
    else if (Lead(c))
      ++col;
  }
  return col;
}

// The inverse of ColumnOf, rounded to the nearer edge of a character: a wanted column of 3.4 gives
// the offset before the fourth plain character, 3.6 the one after it. A line shorter than that
// gives its end.
size_t QoUiQtReportText::OffsetAtColumn(size_t start, size_t end, double want) const {
  size_t col = 0, k = start;
  while (k < end) {
    const size_t w = text_[k] == '\t' ? kTab - col % kTab : 1;
    if (static_cast<double>(col) + static_cast<double>(w) / 2 > want) break;  // nearer its start
    col += w;
    ++k;
    while (k < end && !Lead(text_[k])) ++k;
  }
  return k;
}

size_t QoUiQtReportText::OffsetAt(const QPoint& pos) const {
  // Rounds down above the view as well: plain division would put y = -1 in row 0, but it belongs
  // to row -1, the line above.
  const long row = pos.y() < 0 ? -1 - (-pos.y() - 1) / lineHeight_ : pos.y() / lineHeight_;
  const long line = std::clamp<long>(static_cast<long>(FirstVisibleLine()) + row, 0,
                                     static_cast<long>(lines_) - 1);
  const double col = (pos.x() + horizontalScrollBar()->value() - kMargin) / charWidth_;
  const size_t start = Start(static_cast<size_t>(line));
  return OffsetAtColumn(start, EndFrom(start), std::max(0.0, col));
}

// Takes the ends in either order, cuts them to the text and moves each back to the start of its
// character, so no character is split.
void QoUiQtReportText::Select(size_t from, size_t to) {
  Sync();
  auto fix = [this](size_t o) {
    o = std::min(o, text_.size());
    while (o > 0 && o < text_.size() && !Lead(text_[o])) --o;
    return o;
  };
  anchor_ = fix(std::min(from, to));
  active_ = fix(std::max(from, to));
  viewport()->update();
}

void QoUiQtReportText::SelectAll() {
  Sync();
  Select(0, text_.size());
}

std::string QoUiQtReportText::SelectedText() {
  Sync();
  return std::string(text_.substr(SelectionStart(), SelectionEnd() - SelectionStart()));
}

// An empty selection leaves the clipboard as it was.
void QoUiQtReportText::Copy() {
  const std::string t = SelectedText();
  if (t.empty()) return;
  if (QClipboard* c = QGuiApplication::clipboard()) c->setText(QString::fromStdString(t));
}

// Starts at the end of the selection, so repeated calls go from match to match. Only A to Z are
// folded; other bytes must be equal. Without a match the selection and the view stay as they are.
bool QoUiQtReportText::Find(std::string_view what) {
  Sync();
  std::string needle(what);
  for (char& c : needle) c = static_cast<char>(Fold(c));
  size_t hit = FindFolded(text_, SelectionEnd(), needle);
  if (hit == std::string_view::npos) hit = FindFolded(text_, 0, needle);  // from the top again
  if (hit == std::string_view::npos) return false;
  anchor_ = hit;
  active_ = hit + needle.size();
  MakeVisible(anchor_, active_);
  viewport()->update();
  return true;
}

void QoUiQtReportText::MakeVisible(size_t from, size_t to) {
  const size_t line = LineOf(from);
  const size_t first = FirstVisibleLine();
  const size_t rows = static_cast<size_t>(std::max(1, viewport()->height() / lineHeight_));
  if (line < first)
    ScrollToLine(line);
  else if (line >= first + rows)
    ScrollToLine(line - rows + 1);
  QScrollBar* h = horizontalScrollBar();
  const size_t start = Start(line);
  const double left = kMargin + static_cast<double>(ColumnOf(start, from)) * charWidth_;
  const double right =
      kMargin + static_cast<double>(ColumnOf(start, std::min(to, EndFrom(start)))) * charWidth_;
  if (left < h->value())
    h->setValue(static_cast<int>(left) - kMargin);
  else if (right > h->value() + viewport()->width())
    h->setValue(static_cast<int>(std::ceil(right)) - viewport()->width() + kMargin);
}

void QoUiQtReportText::Measure() {
  const QFontMetricsF fm(font());
  charWidth_ = std::max(1.0, fm.horizontalAdvance(QLatin1Char('0')));
  // whole pixels above and below the base line, and one to spare: no line's descenders reach
  // into the next
  ascent_ = static_cast<int>(std::ceil(fm.ascent()));
  // Never below 1, like charWidth_, since row and column arithmetic divides by both.
  lineHeight_ = std::max(
      1, ascent_ + static_cast<int>(std::ceil(fm.descent() + std::max(0.0, fm.leading()))) + 1);
}

void QoUiQtReportText::UpdateBars() {
  const int rows = std::max(1, viewport()->height() / lineHeight_);
  QScrollBar* v = verticalScrollBar();
  // The last position puts the last line on the bottom row: 100 lines in 30 rows give 0 to 70.
  v->setRange(0, static_cast<int>(std::max<long>(0, static_cast<long>(lines_) - rows)));
  v->setPageStep(rows);
  v->setSingleStep(1);
  const double wide = static_cast<double>(widest_) * charWidth_ + 2 * kMargin;
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, std::max(0, static_cast<int>(std::ceil(wide)) - viewport()->width()));
  h->setPageStep(std::max(1, viewport()->width()));
  h->setSingleStep(static_cast<int>(std::ceil(charWidth_)));
}

void QoUiQtReportText::paintEvent(QPaintEvent* e) {
  Sync();
  QPainter p(viewport());
  const QRect area = e->rect();
  const QPalette& pal = palette();
  p.fillRect(area, pal.color(QPalette::Base));
  p.setFont(font());
  const size_t first = FirstVisibleLine();
  const int shift = horizontalScrollBar()->value();
  const size_t selFrom = SelectionStart(), selTo = SelectionEnd();
  // the columns in view, a character to spare on either side
  const auto colFrom = static_cast<size_t>(
      std::max(0.0, std::floor((area.left() + shift - kMargin) / charWidth_) - 1));
  const auto colTo = static_cast<size_t>(
      std::max(0.0, std::ceil((area.right() + 1 + shift - kMargin) / charWidth_) + 1));
  std::string bytes;
  size_t i = first + static_cast<size_t>(std::max(0, area.top() / lineHeight_));
  // Start is asked once; after that each line's start is found from the end of the one before, so
  // a paint does not go back to the marks for every line.
  for (size_t start = Start(i); i < lines_; ++i) {
    const int y = static_cast<int>(i - first) * lineHeight_;
    if (y > area.bottom()) break;
    const size_t end = EndFrom(start);
    // the visible piece of the line, its tabs as blanks
    size_t col = 0, k = start;
    while (k < end && col < colFrom) {
      col += text_[k] == '\t' ? kTab - col % kTab : 1;
      ++k;
      while (k < end && !Lead(text_[k])) ++k;
    }
    // May lie beyond colFrom when a tab crosses the left edge, so the piece is placed by this
    // column.
    const size_t pieceCol = col;
    bytes.clear();
    while (k < end && col < colTo) {
      if (text_[k] == '\t') {
        const size_t w = kTab - col % kTab;
        bytes.append(w, ' ');
        col += w;
        ++k;
        continue;
      }
      const size_t at = k++;
      while (k < end && !Lead(text_[k])) ++k;
      bytes.append(text_.data() + at, k - at);
      ++col;
    }
    if (std::memchr(text_.data() + start, '\t', end - start) &&
        (col = ColumnOf(start, end)) > widest_) {
      // a line that tabs widen beyond its bytes: the bar reaches it from now on
      widest_ = col;
      UpdateBars();
    }
    const QString piece = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QPointF at(kMargin - shift + static_cast<double>(pieceCol) * charWidth_, y + ascent_);
    // selFrom may equal end: then only the line end is selected, and an empty line inside a
    // selection still shows a narrow band.
    const bool selected = selTo > selFrom && selFrom <= end && selTo > start;
    QRectF band;
    if (selected) {
      const double x0 = kMargin - shift +
                        static_cast<double>(ColumnOf(start, std::max(selFrom, start))) * charWidth_;
      double x1 =
          kMargin - shift + static_cast<double>(ColumnOf(start, std::min(selTo, end))) * charWidth_;
      if (selTo > end) x1 += charWidth_ / 2;  // the line end is selected too
      band = QRectF(x0, y, x1 - x0, lineHeight_);
      p.fillRect(band, pal.color(QPalette::Highlight));
    }
    p.setPen(pal.color(QPalette::Text));
    p.drawText(at, piece);
    // The whole piece is drawn again in the highlight colour, clipped to the band, so glyphs keep
    // their places and one cut by the band's edge shows both colours.
    if (selected) {
      p.save();
      p.setClipRect(band);
      p.setPen(pal.color(QPalette::HighlightedText));
      p.drawText(at, piece);
      p.restore();
    }
    // Searches from end, not one past it, because a carriage return may stand between end and the
    // newline.
    const void* nl =
        end < text_.size() ? std::memchr(text_.data() + end, '\n', text_.size() - end) : nullptr;
    if (!nl) break;
    start = static_cast<size_t>(static_cast<const char*>(nl) - text_.data()) + 1;
  }
}

void QoUiQtReportText::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateBars();
}

// The distances are not needed: paintEvent reads both bars itself.
void QoUiQtReportText::scrollContentsBy(int, int) { viewport()->update(); }

void QoUiQtReportText::keyPressEvent(QKeyEvent* e) {
  Sync();
  if (e == QKeySequence::Copy) return Copy();
  if (e == QKeySequence::SelectAll) return SelectAll();
  switch (e->key()) {
    // Home and End go to the first and last lines of the text, not of a row; the sideways position
    // and the selection stay.
    case Qt::Key_Home:
      verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
      return;
    case Qt::Key_End:
      verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
      return;
    default:
      QAbstractScrollArea::keyPressEvent(e);
  }
}

void QoUiQtReportText::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
  Sync();
  const size_t at = OffsetAt(e->position().toPoint());
  // With Shift the old anchor stays and the selection stretches to the click; without it both ends
  // meet, which clears the selection.
  if (!(e->modifiers() & Qt::ShiftModifier)) anchor_ = at;
  active_ = at;
  viewport()->update();
}

void QoUiQtReportText::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(e);
  Sync();
  const QPoint pos = e->position().toPoint();
  // dragged past an edge: the view follows
  if (pos.y() < 0)
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  else if (pos.y() >= viewport()->height())
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // Taken after the scrolling above, so the offset belongs to the line now under the pointer.
  active_ = OffsetAt(pos);
  viewport()->update();
}

void QoUiQtReportText::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(e);
  Sync();
  // the word under the pointer: the run of characters between blanks
  const size_t at = OffsetAt(e->position().toPoint());
  const size_t lo = Start(LineOf(at)), hi = EndFrom(lo);
  auto blank = [this](size_t k) { return text_[k] == ' ' || text_[k] == '\t'; };
  // On the blank just after a word only the left end moves, so that word is taken: in "net  sum",
  // offset 3 selects "net", while offset 4, between two blanks, selects nothing.
  size_t a = at, b = at;
  while (a > lo && !blank(a - 1)) --a;
  while (b < hi && !blank(b)) ++b;
  anchor_ = a;
  active_ = b;
  viewport()->update();
}

void QoUiQtReportText::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    // Before UpdateBars, whose ranges depend on the new character sizes.
    Measure();
    UpdateBars();
    viewport()->update();
  }
}
