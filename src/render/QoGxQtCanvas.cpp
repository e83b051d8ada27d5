/*
 * Draws lines, fills, text and bitmaps with Qt onto an in-memory picture, a PDF page or a caller's
 * paged device, and encodes raw RGB pixels as PNG or PDF. A shared base keeps the pen, fill and
 * font and starts its QPainter at the first call that needs one. The picture canvas goes round the
 * painter for thin lines, fills, bitmaps and repeated labels and writes the pixels itself; before
 * lines, fills and bitmaps it ends the painter, which also drops the clip and the font set on it.
 * Pages are finished by their close functions, which also delete the canvas. The install function
 * must run first, as it creates the Qt application and registers the canvas factory and the
 * encoders.
 */
#include "render/QoGxQtCanvas.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPolygon>
#include <QStaticText>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/QoUtError.h"
#include "graphics/QoGxImageFile.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxPrint.h"

namespace {

QGuiApplication* g_app = nullptr;

// Red sits in the lowest byte, then green, then blue, and the top byte is ignored: 0x000000ff is
// pure red and 0x02000000 is black.
QColor Color(uint32_t ref) {
  return QColor(int(ref & 0xff), int((ref >> 8) & 0xff), int((ref >> 16) & 0xff));
}
// The same byte order as Color, but as an opaque pixel value for code that writes the picture's
// memory directly.
QRgb Rgb(uint32_t ref) {
  return qRgb(int(ref & 0xff), int((ref >> 8) & 0xff), int((ref >> 16) & 0xff));
}

Qt::PenStyle PenStyle(int32_t s) {
  switch (s) {
    case QO_GX_PEN_DASH:
      return Qt::DashLine;
    case QO_GX_PEN_DOT:
      return Qt::DotLine;
    case QO_GX_PEN_DASHDOT:
      return Qt::DashDotLine;
    case QO_GX_PEN_DASHDOTDOT:
      return Qt::DashDotDotLine;
    case QO_GX_PEN_NULL:
      return Qt::NoPen;
    default:
      return Qt::SolidLine;
  }
}

// A value outside the list gives no brush, so a polygon is then only outlined.
Qt::BrushStyle BrushStyle(int32_t b) {
  switch (b) {
    case QO_GX_BRUSH_SOLID:
      return Qt::SolidPattern;
    case QO_GX_BRUSH_VERTICAL:
      return Qt::VerPattern;
    case QO_GX_BRUSH_HORIZONTAL:
      return Qt::HorPattern;
    case QO_GX_BRUSH_FDIAGONAL:
      return Qt::FDiagPattern;
    case QO_GX_BRUSH_BDIAGONAL:
      return Qt::BDiagPattern;
    case QO_GX_BRUSH_CROSS:
      return Qt::CrossPattern;
    case QO_GX_BRUSH_DIAGCROSS:
      return Qt::DiagCrossPattern;
    default:
      return Qt::NoBrush;
  }
}

QFont DefaultFont(int32_t pixelHeight) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(pixelHeight > 0 ? pixelHeight : 12);
  return f;
}

// Everything drawn through a QPainter; subclasses say what the painter draws on.
class PainterCanvas : public QoGxCanvas {
 public:
  // Only recorded here; ApplyPen hands it to the painter at the next line, so a run of pen changes
  // between lines costs nothing.
  void SetPen(uint32_t c, int32_t s, int32_t w) override {
    penColor_ = c, penStyle_ = s, penWidth_ = w;
    penDirty_ = true;
  }
  // Kept apart from the line pen and read afresh by each Polygon, so it needs no dirty flag.
  void SetFill(uint32_t c, int32_t b, uint32_t pc, int32_t pw) override {
    fillColor_ = c, fillBrush_ = b, fillPenColor_ = pc, fillPenWidth_ = pw;
  }
  void Polyline(const QoTGxPt* p, int32_t n) override {
    if (n < 2) return;
    QPainter& q = P();
    ApplyPen(q);
    // The cast holds only while QoTGxPt has the layout of QPoint, two 32-bit integers with x
    // first.
    q.drawPolyline(reinterpret_cast<const QPoint*>(p), n);
  }
  void Polygon(const QoTGxPt* p, int32_t n) override {
    if (n < 3) return;
    QPainter& q = P();
    QPen pen(Color(fillPenColor_));
    pen.setWidth(std::max(1, fillPenWidth_));
    // An outline of width 0 or 1 is cosmetic: one device pixel wide whatever the painter's scale.
    pen.setCosmetic(fillPenWidth_ <= 1);
    q.setPen(pen);
    q.setBrush(QBrush(Color(fillColor_), BrushStyle(fillBrush_)));
    q.drawPolygon(reinterpret_cast<const QPoint*>(p), n, Qt::OddEvenFill);
    q.setBrush(Qt::NoBrush);
    // The painter now holds the outline's pen, so the next Polyline has to set the line pen again.
    penDirty_ = true;
  }
  // A null pointer or fewer than three points takes the clip away. The subclass for pictures reads
  // clipped_ to decide whether it may bypass the painter, so the flag must change together with
  // the painter's clip.
  void ClipPolygon(const QoTGxPt* p, int32_t n) override {
    QPainter& q = P();
    if (!p || n < 3) {
      q.setClipping(false);
      clipped_ = false;
      return;
    }
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(QPolygonF(QPolygon(QList<QPoint>(reinterpret_cast<const QPoint*>(p),
                                                     reinterpret_cast<const QPoint*>(p) + n))));
    q.setClipPath(path);
    clipped_ = true;
  }
  // The right and bottom edges are outside the clip: l = 10 and r = 20 keep columns 10 to 19. An
  // empty rectangle removes the clip instead of hiding everything.
  void ClipRect(int32_t l, int32_t t, int32_t r, int32_t b) override {
    QPainter& q = P();
    if (r <= l || b <= t) {
      q.setClipping(false);
      clipped_ = false;
      return;
    }
    q.setClipRect(QRect(l, t, r - l, b - t));
    clipped_ = true;
  }
  void FillRect(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) override {
    if (r <= l || b <= t) return;
    P().fillRect(QRect(l, t, r - l, b - t), Color(c));
  }
  void Text(int32_t l, int32_t t, int32_t r, int32_t b, const char* text) override {
    QPainter& q = P();
    // Text takes the line pen's colour only; its style and width are replaced by a plain pen,
    // hence the dirty flag.
    q.setPen(Color(penColor_));
    penDirty_ = true;
    q.drawText(QRect(l, t, std::max(1, r - l), std::max(1, b - t)),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::fromUtf8(text));
  }
  // A height of 0 or less goes back to the canvas's own font. The font is set on the running
  // painter and not stored in font_, so it lasts until EndPainter.
  void SetFont(int32_t h, int32_t ave) override {
    QFont f = h > 0 ? DefaultFont(h) : font_;
    if (h > 0 && ave > 0) {
      QFontMetrics m(f);
      int natural = std::max(1, m.averageCharWidth());
      // The stretch is a percentage of the natural average width: a natural 8 with a wanted 6
      // gives 75. The clamp keeps the value within what QFont accepts.
      f.setStretch(std::clamp(100 * ave / natural, 1, 4000));
    }
    P().setFont(f);
    FontChanged(f);
  }
  // Every label asks for them: kept while the font stays.
  QoTGxTextMetrics Metrics() override {
    if (!metricsKnown_) {
      QFontMetrics m(P().font(), Device());
      metrics_ = {m.height(), m.leading(), m.maxWidth(), m.averageCharWidth()};
      metricsKnown_ = true;
    }
    return metrics_;
  }
  void TextExtent(const char* text, int32_t& w, int32_t& h) override {
    QFontMetrics m(P().font(), Device());
    // The box is far larger than a label so that it does not limit the result; line breaks in the
    // text still add height.
    QRect r = m.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop,
                             QString::fromUtf8(text));
    w = r.width();
    h = r.height();
  }
  void Blit(const QoTGxBitmap& bm, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
            int32_t sy, int32_t sw, int32_t sh, int64_t transparent) override {
    // expanded into a picture of the destination size, then drawn
    if (dw <= 0 || dh <= 0 || dw > 20000 || dh > 20000) return;
    // Starts fully transparent, so pixels that Expand skips let the ground show through when the
    // picture is drawn.
    QImage img(dw, dh, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    Expand(bm, img, 0, 0, dw, dh, sx, sy, sw, sh, transparent, true);
    P().drawImage(dx, dy, img);
  }
  // Copying, inverting and reading back need pixels in memory, which a page does not offer; there
  // these calls do nothing and ReadRow answers false.
  void CopyFrom(QoGxCanvas&) override {}
  void XorLine(int32_t, int32_t, int32_t, int32_t) override {}
  void XorRect(int32_t, int32_t, int32_t, int32_t) override {}
  bool ReadRow(int32_t, uint8_t*) override { return false; }

  // Writes the source rectangle stretched over the target rectangle of an image, nearest
  // pixel, clipped to the image.
  static void Expand(const QoTGxBitmap& bm, QImage& img, int32_t dx, int32_t dy, int32_t dw,
                     int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                     int64_t transparent, bool alpha) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || bm.width <= 0 || bm.height <= 0) return;
    int32_t x0 = std::max(0, dx), y0 = std::max(0, dy);
    // Summed in 64 bits, so a target near the end of the 32-bit range cannot wrap round and pass
    // the clipping.
    int64_t x1 = std::min<int64_t>(img.width(), int64_t(dx) + dw);
    int64_t y1 = std::min<int64_t>(img.height(), int64_t(dy) + dh);
    for (int64_t y = y0; y < y1; ++y) {
      // Integer division picks the source row: 2 rows stretched over 4 give 0, 0, 1, 1. A row or
      // column that falls outside the bitmap is skipped and leaves the target as it was.
      int64_t syy = sy + (y - dy) * sh / dh;
      if (syy < 0 || syy >= bm.height) continue;
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(int(y)));
      for (int64_t x = x0; x < x1; ++x) {
        int64_t sxx = sx + (x - dx) * sw / dw;
        if (sxx < 0 || sxx >= bm.width) continue;
        // The transparent value is compared with the palette index in an 8-bit bitmap and with the
        // colour at other depths, so two indices of the same colour can differ in transparency.
        int64_t v = bm.depth == 8 ? int64_t(bm.Index(int32_t(sxx), int32_t(syy)))
                                  : int64_t(bm.Rgb(int32_t(sxx), int32_t(syy)));
        if (v == transparent) continue;
        uint32_t c = bm.Rgb(int32_t(sxx), int32_t(syy));
        line[x] = alpha ? (0xff000000u | c) : (0xff000000u | c);
      }
    }
  }

 protected:
  // The device has to stay alive until EndPainter has run, which is why the subclasses'
  // destructors call that first.
  virtual QPaintDevice* Device() = 0;
  // Starts the painter if none is running. A new painter has Qt's default pen and no clip, so the
  // flags are reset to match it, and the font is put back to font_.
  QPainter& P() {
    if (!painter_.isActive()) {
      if (!painter_.begin(Device())) return painter_;  // a device that cannot start draws nothing
      painter_.setRenderHint(QPainter::Antialiasing, false);
      painter_.setRenderHint(QPainter::TextAntialiasing, false);
      painter_.setFont(font_);
      penDirty_ = true;
      clipped_ = false;
    }
    return painter_;
  }
  void ApplyPen(QPainter& q) {
    if (!penDirty_) return;
    QPen pen(Color(penColor_));
    pen.setStyle(PenStyle(penStyle_));
    // Thin lines are cosmetic, one pixel at any scale; wider ones get round caps and joins so that
    // the corners of a polyline close without gaps.
    if (penWidth_ <= 1) {
      pen.setWidth(1);
      pen.setCosmetic(true);
    } else {
      pen.setWidth(penWidth_);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
    }
    q.setPen(pen);
    q.setBrush(Qt::NoBrush);
    penDirty_ = false;
  }
  // Does nothing when no painter runs, so it can stand before each direct access to the pixels.
  // The font key changes only if another font was in use; otherwise the cached metrics survive the
  // stop and restart.
  void EndPainter() {
    if (!painter_.isActive()) return;
    painter_.end();
    // the next painter starts with the canvas's own font again
    if (fontKey_ != DefaultKey()) FontChanged(font_);
  }
  // Must follow each change of the font in use: the key picks the cached labels and the flag makes
  // Metrics measure again.
  void FontChanged(const QFont& f) {
    fontKey_ = f.key();
    metricsKnown_ = false;
  }
  // Worked out on first use and kept until cleared; whoever replaces font_ has to clear
  // defaultKey_ too.
  const QString& DefaultKey() {
    if (defaultKey_.isEmpty()) defaultKey_ = font_.key();
    return defaultKey_;
  }
  // The font text is drawn in now: the painter's while it runs, else the canvas's own.
  const QFont& CurrentFont() const { return painter_.isActive() ? painter_.font() : font_; }

  QPainter painter_;
  QFont font_ = DefaultFont(12);
  uint32_t penColor_ = 0x02000000;
  int32_t penStyle_ = 0, penWidth_ = 1;
  uint32_t fillColor_ = 0x02000000, fillPenColor_ = 0x02000000;
  int32_t fillBrush_ = QO_GX_BRUSH_SOLID, fillPenWidth_ = 0;
  bool penDirty_ = true;
  bool clipped_ = false;
  QString fontKey_ = DefaultFont(12).key(), defaultKey_;
  QoTGxTextMetrics metrics_{};
  bool metricsKnown_ = false;
};

// A picture in memory. The fast paths write pixels without regard to a clip, so lines, fills, text
// and bitmaps fall back to the painter while one is set.
class ImageCanvas final : public PainterCanvas {
 public:
  ImageCanvas(int32_t w, int32_t h) : img_(w, h, QImage::Format_RGB32) {
    img_.fill(0xff000000u);
    // 3780 dots a metre is 96 an inch: 3780 * 0.0254 = 96.01.
    img_.setDotsPerMeterX(3780);
    img_.setDotsPerMeterY(3780);
  }
  // painter_ belongs to the base class and is destroyed after img_, so it has to be ended while
  // the picture still exists.
  ~ImageCanvas() override { EndPainter(); }
  int32_t Kind() const override { return QO_GX_CANVAS_DISPLAY; }
  int32_t Width() const override { return img_.width(); }
  int32_t Height() const override { return img_.height(); }
  int32_t PixelsPerMetreX() const override { return img_.dotsPerMeterX(); }
  int32_t PixelsPerMetreY() const override { return img_.dotsPerMeterY(); }

  void Polyline(const QoTGxPt* p, int32_t n) override {
    if (n < 2) return;
    if (clipped_ || penWidth_ > 1 || penStyle_ != QO_GX_PEN_SOLID)
      return PainterCanvas::Polyline(p, n);
    // thin solid lines, set as the Windows drawing layer sets them
    EndPainter();
    QRgb c = Rgb(penColor_);
    // the picture's pixels asked for once: asking them again for every piece of a long line
    // costs as much as setting the piece's pixels
    const Pixels px = Own();
    // Each piece leaves out its end point, which the next piece sets as its start; the last point
    // of the whole polyline stays unset.
    for (int32_t i = 0; i + 1 < n; ++i) Line(px, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, c, false);
  }
  void FillRect(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) override {
    if (clipped_) return PainterCanvas::FillRect(l, t, r, b, c);
    EndPainter();
    l = std::max(l, 0), t = std::max(t, 0), r = std::min(r, Width()), b = std::min(b, Height());
    QRgb v = Rgb(c);
    for (int32_t y = t; y < b; ++y) {
      auto* line = reinterpret_cast<QRgb*>(img_.scanLine(y));
      // The end is held at or after the start, as a rectangle off the right side would otherwise
      // run backwards: with l = 700 and r cut to 640 the range is empty.
      std::fill(line + l, line + std::max(l, r), v);
    }
  }
  // A map's labels are the same texts frame after frame: each is laid out once, as the
  // coverage of its pixels, and then blended in its colour wherever it stands, as QPainter
  // blends text. A label whose blend would not give what QPainter draws (a check made once,
  // on a black ground) is drawn from its layout by QPainter instead.
  void Text(int32_t l, int32_t t, int32_t r, int32_t b, const char* text) override {
    if (!text || clipped_) return PainterCanvas::Text(l, t, r, b, text);
    const int32_t w = std::max(1, r - l), h = std::max(1, b - t);
    const QRgb c = Rgb(penColor_);
    // the font by a number of its own: fonts change seldom, labels come by the thousand
    if (fontKey_ != labelFontKey_) {
      labelFontKey_ = fontKey_;
      // A font met before keeps its number; a new one gets the count so far, so the numbers run 0,
      // 1, 2 and stay valid when the labels are dropped.
      labelFont_ = fontIds_.emplace(fontKey_, uint32_t(fontIds_.size())).first->second;
    }
    // The key is the text, a zero byte, then box size, colour and font number. The zero byte
    // cannot occur in the text, so it marks where the text ends and the binary tail begins.
    key_.assign(text);
    key_.push_back('\0');
    const uint32_t tail[4] = {uint32_t(w), uint32_t(h), c, labelFont_};
    key_.append(reinterpret_cast<const char*>(tail), sizeof tail);
    auto it = labels_.find(key_);
    if (it == labels_.end()) {
      // The whole cache is emptied at the limit, before the new label goes in, so the reference
      // taken below points at a living entry.
      if (labels_.size() >= kLabelsKept) labels_.clear();
      it = labels_.emplace(key_, LayOut(w, h, c, text)).first;
      ++counts_.laidOut;
    }
    const Label& lab = it->second;
    if (!lab.exact) {
      QPainter& q = P();
      q.setPen(Color(penColor_));
      penDirty_ = true;
      // The static layout is empty for text with line breaks, which QPainter then lays out anew at
      // each call.
      if (lab.text.text().isEmpty()) {
        q.drawText(QRect(l, t, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                   QString::fromUtf8(text));
      } else {
        q.drawStaticText(QPoint(l, t), lab.text);
      }
      return;
    }
    ++counts_.blended;
    // The painter is left running here: ending it would put the canvas's own font back for the
    // labels that follow.
    counts_.pixels += Blend(img_, l, t, lab);
  }
  void Blit(const QoTGxBitmap& bm, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
            int32_t sy, int32_t sw, int32_t sh, int64_t transparent) override {
    if (clipped_) return PainterCanvas::Blit(bm, dx, dy, dw, dh, sx, sy, sw, sh, transparent);
    EndPainter();
    Expand(bm, img_, dx, dy, dw, dh, sx, sy, sw, sh, transparent, false);
  }
  void CopyFrom(QoGxCanvas& other) override {
    // Anything but a picture canvas of the same size is ignored. Equal size and format make the
    // byte counts equal, which the plain memory copy relies on.
    auto* o = dynamic_cast<ImageCanvas*>(&other);
    if (!o || o->Width() != Width() || o->Height() != Height()) return;
    EndPainter();
    o->EndPainter();
    // into our own pixels: no new picture is made
    std::memcpy(img_.bits(), o->img_.constBits(), size_t(img_.sizeInBytes()));
  }
  // Inverts the pixels, so drawing the same line a second time restores the picture.
  void XorLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    EndPainter();
    Line(Own(), x1, y1, x2, y2, 0, true);
  }
  void XorRect(int32_t l, int32_t t, int32_t w, int32_t h) override {
    EndPainter();
    if (w <= 0 || h <= 0) return;
    // Each border pixel must be inverted exactly once, as a second time would undo it. The rows
    // take the corners and the columns only what lies between: a 3 by 3 box inverts 3 + 3 + 2 = 8
    // pixels. A box one pixel high or wide skips its second row or column.
    int32_t r = l + w - 1, b = t + h - 1;
    for (int32_t x = l; x <= r; ++x) Invert(x, t);
    if (b != t)
      for (int32_t x = l; x <= r; ++x) Invert(x, b);
    for (int32_t y = t + 1; y < b; ++y) {
      Invert(l, y);
      if (r != l) Invert(r, y);
    }
  }
  // The caller's buffer must hold three bytes for each pixel of the width, written in the order
  // red, green, blue.
  bool ReadRow(int32_t y, uint8_t* rgb) override {
    if (y < 0 || y >= Height() || !rgb) return false;
    EndPainter();
    auto* line = reinterpret_cast<const QRgb*>(img_.constScanLine(y));
    for (int32_t x = 0; x < Width(); ++x) {
      rgb[3 * x] = uint8_t(qRed(line[x]));
      rgb[3 * x + 1] = uint8_t(qGreen(line[x]));
      rgb[3 * x + 2] = uint8_t(qBlue(line[x]));
    }
    return true;
  }
  const QImage& Image() {
    EndPainter();
    return img_;
  }
  const QoTGxQtLabelCounts& LabelCounts() const { return counts_; }

 protected:
  QPaintDevice* Device() override { return &img_; }

 private:
  void Invert(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= img_.width() || y >= img_.height()) return;
    auto* line = reinterpret_cast<QRgb*>(img_.scanLine(y));
    line[x] ^= 0x00ffffffu;
  }
  // Bresenham from (x1, y1) towards (x2, y2), the end point left out.
  // The picture's own pixels, written in place.
  struct Pixels {
    uchar* bits;
    qsizetype stride;
    int64_t width, height;
  };
  // QImage shares its data between copies, and bits() makes the data our own before writing. The
  // pointer is fetched for each drawing call and not stored, since a later detach would leave it
  // stale.
  Pixels Own() { return {img_.bits(), img_.bytesPerLine(), img_.width(), img_.height()}; }
  // A label: the coverage of its pixels over the box its ink reaches, row by row, relative
  // to the corner of its text box (0 where the text leaves the ground as it is).
  struct Label {
    std::vector<uint8_t> cover;  // w * h values
    std::vector<uint32_t> ink;   // the colour weighed by each coverage value (ByteMul)
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    uint32_t solid = 0;  // the colour, opaque
    bool exact = false;  // blending the coverage draws what QPainter draws
    QStaticText text;    // the layout QPainter draws from otherwise (one line only)
  };
  static constexpr size_t kLabelsKept = 20000;
  // QPainter's blend of a solid colour over a pixel by a coverage value.
  static uint32_t ByteMul(uint32_t x, uint32_t a) {
    // Two channels are multiplied at once, each with 16 bits of room, and divided by 255 with
    // rounding: 200 at 128 is 25600, then (25600 + 100 + 128) >> 8 = 100. A weight of 255 returns
    // the channel unchanged and 0 gives 0.
    uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
  }
  // n pixels of a row under n coverage values and their weighed colours. The blend works on
  // each channel alone (the packed form above never carries between them), so four pixels go
  // at once in 16-bit lanes; groups of four the text leaves alone are skipped.
  static void BlendRow(QRgb* d, const uint8_t* cov, const uint32_t* ink, int64_t n) {
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255),
                  half = _mm_set1_epi16(0x80);
    for (; i + 4 <= n; i += 4) {
      uint32_t a4;
      // Four coverage bytes read as one number; zero means that the text touches none of these
      // pixels.
      std::memcpy(&a4, cov + i, 4);
      if (!a4) continue;
      __m128i a = _mm_cvtsi32_si128(int(a4));
      // Bytes a b c d become aa bb cc dd here, and aaaa bbbb cccc dddd in the next step.
      a = _mm_unpacklo_epi8(a, a);
      a = _mm_unpacklo_epi16(a, a);  // each pixel's coverage in its four bytes
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      // the ground weighed by 255 - coverage, x / 255 rounded as ByteMul rounds it
      __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero),
                                   _mm_sub_epi16(full, _mm_unpacklo_epi8(a, zero)));
      __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero),
                                   _mm_sub_epi16(full, _mm_unpackhi_epi8(a, zero)));
      // The sum stays within 16 bits even at the top: 255 * 255 = 65025, plus 254, plus 128, is
      // 65407.
      lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), half), 8);
      hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), half), 8);
      const __m128i weighed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ink + i));
      // The byte sums cannot overflow: the ink is at most the coverage and the weighed ground at
      // most 255 less the coverage.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                       _mm_add_epi8(_mm_packus_epi16(lo, hi), weighed));
    }
#endif
    // Takes the last one to three pixels of a row, or the whole row where SSE2 is not available.
    for (; i < n; ++i)
      if (cov[i]) d[i] = ink[i] + ByteMul(d[i], 255u - cov[i]);
  }
  // Blends the label with the corner of its text box at (l, t), as QPainter blends a solid
  // colour. Answers the pixels of its box blended; none for a label wholly off the picture.
  static int64_t Blend(QImage& img, int32_t l, int32_t t, const Label& lab) {
    const int64_t W = img.width(), H = img.height();
    const int64_t x0 = int64_t(l) + lab.x0, top = int64_t(t) + lab.y0;
    // A label without ink has width 0 and ends here too. Past this line at least one column and
    // one row lie on the picture.
    if (lab.w <= 0 || top + lab.h <= 0 || top >= H || x0 + lab.w <= 0 || x0 >= W) return 0;
    // The part of the label on the picture, counted from the label's own left edge: with x0 = -3
    // and a width of 10 the first column used is 3.
    const int64_t from = std::max<int64_t>(0, -x0), to = std::min<int64_t>(lab.w, W - x0);
    const int64_t r0 = std::max<int64_t>(0, -top), r1 = std::min<int64_t>(lab.h, H - top);
    uchar* bits = img.bits();
    const qsizetype stride = img.bytesPerLine();
    for (int64_t r = r0; r < r1; ++r) {
      auto* at = reinterpret_cast<QRgb*>(bits + (top + r) * stride) + (x0 + from);
      BlendRow(at, lab.cover.data() + r * lab.w + from, lab.ink.data() + r * lab.w + from,
               to - from);
    }
    return (r1 - r0) * (to - from);
  }
  // Paints the text once in white on an alpha image, cuts the result to the box of its ink, weighs
  // the colour by each coverage value and then tests whether the blend matches QPainter.
  Label LayOut(int32_t w, int32_t h, QRgb c, const char* text) {
    Label lab;
    const QFont font = CurrentFont();
    const QString s = QString::fromUtf8(text);
    const bool oneLine = !std::strchr(text, '\n');
    if (oneLine) {
      lab.text.setText(s);
      lab.text.setTextFormat(Qt::PlainText);
      lab.text.setPerformanceHint(QStaticText::AggressiveCaching);
      lab.text.prepare(QTransform(), font);
    }
    // room for glyphs that reach out of the box (TextDontClip) on every side
    const QFontMetrics m(font, &img_);
    const QRect ink =
        m.boundingRect(QRect(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, s);
    // At least 4 pixels on each side, more where ink starts left of or above the box: ink.left()
    // of -6 gives a pad of 10.
    const int32_t padX = std::max(4, -ink.left() + 4), padY = std::max(4, -ink.top() + 4);
    const int32_t iw = std::max(w, ink.right() + 1) + 2 * padX,
                  ih = std::max(h, ink.bottom() + 1) + 2 * padY;
    // Too large to keep as coverage. The label is returned with exact false and is cached like
    // that, so QPainter draws it from then on.
    if (int64_t(iw) * ih > 1'000'000) return lab;
    // Uses the same hints and font as the canvas's painter; with other settings the coverage would
    // not match what the picture shows. It paints on scratch images only, so the canvas's painter
    // may be running meanwhile.
    auto paint = [&](QImage& on, const QColor& pen) {
      QPainter q(&on);
      q.setRenderHint(QPainter::Antialiasing, false);
      q.setRenderHint(QPainter::TextAntialiasing, false);
      q.setFont(font);
      q.setPen(pen);
      q.drawText(QRect(padX, padY, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, s);
    };
    QImage cover(iw, ih, QImage::Format_Alpha8);
    cover.setDotsPerMeterX(img_.dotsPerMeterX());
    cover.setDotsPerMeterY(img_.dotsPerMeterY());
    cover.fill(0);
    paint(cover, Qt::white);
    // The bounds start inside out, so text without ink, such as a blank, leaves bx1 below bx0 and
    // the label keeps width 0. It still passes the check and then draws nothing.
    int32_t bx0 = iw, bx1 = -1, by0 = ih, by1 = -1;
    for (int32_t y = 0; y < ih; ++y) {
      const uchar* line = cover.constScanLine(y);
      for (int32_t x = 0; x < iw; ++x)
        if (line[x])
          bx0 = std::min(bx0, x), bx1 = std::max(bx1, x), by0 = std::min(by0, y),
          by1 = std::max(by1, y);
    }
    lab.solid = c | 0xff000000u;
    if (bx1 >= bx0) {
      // Taking the pad off makes the offsets relative to the text box: ink found at column 6 with
      // a pad of 4 starts at 2. Ink that reaches left of the box gives a negative offset.
      lab.x0 = bx0 - padX, lab.y0 = by0 - padY, lab.w = bx1 - bx0 + 1, lab.h = by1 - by0 + 1;
      lab.cover.resize(size_t(lab.w) * size_t(lab.h));
      // Copied row by row because a QImage row is padded to four bytes, while the coverage is
      // packed without gaps.
      for (int32_t y = by0; y <= by1; ++y)
        std::memcpy(lab.cover.data() + size_t(y - by0) * size_t(lab.w),
                    cover.constScanLine(y) + bx0, size_t(lab.w));
      lab.ink.reserve(lab.cover.size());
      for (const uint8_t v : lab.cover) lab.ink.push_back(ByteMul(lab.solid, v));
    }
    // the check: QPainter's text and the blend on the same black ground
    QImage want(iw, ih, QImage::Format_RGB32), got(iw, ih, QImage::Format_RGB32);
    for (QImage* i : {&want, &got}) {
      i->setDotsPerMeterX(img_.dotsPerMeterX());
      i->setDotsPerMeterY(img_.dotsPerMeterY());
      i->fill(0xff000000u);
    }
    paint(want, Color(penColor_));
    // The same corner at which paint puts the text box, so the two pictures can be compared pixel
    // by pixel, margins included.
    Blend(got, padX, padY, lab);
    lab.exact = want == got;
    return lab;
  }
  std::unordered_map<std::string, Label> labels_;
  QoTGxQtLabelCounts counts_{};
  std::unordered_map<QString, uint32_t> fontIds_;
  QString labelFontKey_;
  uint32_t labelFont_ = 0;
  // A member so that its storage is used again from label to label.
  std::string key_;
  static void Line(const Pixels& px, int32_t x1, int32_t y1, int32_t x2, int32_t y2, QRgb c,
                   bool invert) {
    // dy is held negative, so err carries both distances in one sum. From (0, 0) to (3, 1), dx =
    // 3, dy = -1 and err = 2, and the pixels set are (0, 0), (1, 0) and (2, 1).
    int64_t dx = std::abs(int64_t(x2) - x1), dy = -std::abs(int64_t(y2) - y1);
    int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int64_t err = dx + dy;
    int64_t x = x1, y = y1;
    const int64_t W = px.width, H = px.height;
    // lines far off the picture: nothing to set, and no walk over millions of pixels
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= W && x2 >= W) || (y1 >= H && y2 >= H))
      return;
    uchar* bits = px.bits;
    const qsizetype stride = px.stride;
    // A line takes at most dx - dy steps, so this count does not cut one short and only bounds the
    // loop.
    int64_t guard = dx - dy + 2;
    while ((x != x2 || y != y2) && guard-- > 0) {
      if (x >= 0 && y >= 0 && x < W && y < H) {
        auto* px = reinterpret_cast<QRgb*>(bits + y * stride) + x;
        *px = invert ? (*px ^ 0x00ffffffu) : c;
      }
      int64_t e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
  }
  QImage img_;
};

// A printer page: no font height until the print set-up gives one, as a printer context
// starts.
class PageCanvas : public PainterCanvas {
 public:
  int32_t Kind() const override { return QO_GX_CANVAS_PRINTER; }
  // Device() is not const, though asking it for its size changes nothing here; hence the cast.
  int32_t Width() const override { return const_cast<PageCanvas*>(this)->Device()->width(); }
  int32_t Height() const override { return const_cast<PageCanvas*>(this)->Device()->height(); }
  void SetFont(int32_t h, int32_t ave) override {
    // The first real height becomes the page's own font, to which a later SetFont(0, ...) or a new
    // painter returns. The cached key is cleared because font_ has changed.
    if (h > 0 && !fontSet_) {
      font_ = DefaultFont(h);
      defaultKey_.clear();
      fontSet_ = true;
    }
    PainterCanvas::SetFont(h, ave);
  }
  QoTGxTextMetrics Metrics() override {
    if (!fontSet_) return {0, 0, 0, 0};
    return PainterCanvas::Metrics();
  }

 private:
  bool fontSet_ = false;
};

// The PDF is built in memory, and the file at path_ is not opened before Finish. writer_ is
// declared after buffer_ so that it is destroyed first, while the buffer it writes to still
// exists.
class PdfCanvas final : public PageCanvas {
 public:
  PdfCanvas(const char* path, double wIn, double hIn, int32_t dpi) : path_(path ? path : "") {
    buffer_.open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(&buffer_);
    writer_->setResolution(dpi);
    writer_->setPageSize(QPageSize(QSizeF(wIn, hIn), QPageSize::Inch));
    writer_->setPageMargins(QMarginsF(0, 0, 0, 0));
    writer_->setCreator(QStringLiteral("pyx"));
    writer_->setTitle(QStringLiteral("pyx"));
  }
  ~PdfCanvas() override { EndPainter(); }
  // Ending the painter completes the document, so it must come before the buffer is read. The
  // answer is 0 on success, 10004 when the disk is full and 10005 for other failures.
  QoErr Finish() {
    EndPainter();
    buffer_.close();
    QoTGxImageOut* w = QoGxRawOpen(path_.c_str());
    if (!w) return 10005;
    const QByteArray& b = buffer_.data();
    if (!QoGxRawWrite(w, b.constData(), size_t(b.size()))) {
      // The error number is fetched before the writer is abandoned, as it is asked of the writer
      // itself.
      int e = QoGxImageWriterErrno(w);
      QoGxImageWriterAbandon(w);
      return e == ENOSPC ? 10004 : 10005;
    }
    return QoGxRawClose(w) == 0 ? 0 : (errno == ENOSPC ? 10004 : 10005);
  }

 protected:
  QPaintDevice* Device() override { return writer_.get(); }

 private:
  std::string path_;
  QBuffer buffer_;
  std::unique_ptr<QPdfWriter> writer_;
};

// A page of the caller's paged device (a printer): its job starts with the page.
class DeviceCanvas final : public PageCanvas {
 public:
  // Starts the painter at once, so Started can tell whether the device accepted the job. device_
  // is already set when P() asks for it.
  explicit DeviceCanvas(QPaintDevice* device) : device_(device) { P(); }
  ~DeviceCanvas() override { EndPainter(); }
  bool Started() const { return painter_.isActive(); }
  // Calls the painter directly because EndPainter drops the result, and a print job can still fail
  // at its end. With no painter running there is nothing left to fail.
  bool Finish() { return !painter_.isActive() || painter_.end(); }

 protected:
  QPaintDevice* Device() override { return device_; }

 private:
  QPaintDevice* device_;
};

QoGxCanvas* Factory(int32_t w, int32_t h) { return QoGxQtCanvasNew(w, h); }

bool EncodePng(const uint8_t* rgb, int32_t w, int32_t h, std::vector<uint8_t>& out) {
  if (!rgb || w <= 0 || h <= 0) return false;
  // The image only borrows the caller's pixels, and the explicit row length of 3 * w is needed
  // because QImage would otherwise expect rows padded to four bytes.
  QImage img(rgb, w, h, 3 * w, QImage::Format_RGB888);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  if (!img.save(&buf, "PNG")) return false;
  out.assign(bytes.constBegin(), bytes.constEnd());
  return true;
}

// One page of the picture's size (at 96 pixels an inch) holding the picture.
bool EncodePdf(const uint8_t* rgb, int32_t w, int32_t h, std::vector<uint8_t>& out) {
  if (!rgb || w <= 0 || h <= 0) return false;
  const QImage img(rgb, w, h, 3 * w, QImage::Format_RGB888);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  {
    // The block destroys the writer before the bytes are copied out, so the document in them is
    // complete.
    QPdfWriter pdf(&buf);
    pdf.setResolution(96);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 96 pixels and 72 points an inch, 800 pixels make 600 points. ExactMatch keeps this size
    // from being swapped for a standard paper size close to it.
    pdf.setPageSize(QPageSize(QSizeF(w * 72.0 / 96.0, h * 72.0 / 96.0), QPageSize::Point, QString(),
                              QPageSize::ExactMatch));
    QPainter p;
    if (!p.begin(&pdf)) return false;
    p.drawImage(QRect(0, 0, w, h), img);
    if (!p.end()) return false;
  }
  out.assign(bytes.constBegin(), bytes.constEnd());
  return !out.empty();
}

}  // namespace

void QoGxQtInstall() {
  if (!QGuiApplication::instance()) {
    // With no display named in the environment Qt would not find a screen to start on, so the
    // offscreen platform is chosen; a platform set by the user stays in force.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because QGuiApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "pyx";
    static char* argv[] = {name, nullptr};
    g_app = new QGuiApplication(argc, argv);
  }
  QoGxSetCanvasFactory(Factory);
  QoGxSetPngEncoder(EncodePng);
  QoGxSetPdfEncoder(EncodePdf);
  QoGxMapSetImageWriter(QoGxMapImageWriter);
}

QoGxCanvas* QoGxQtCanvasNew(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0 || w > 32768 || h > 32768) return nullptr;
  auto* c = new ImageCanvas(w, h);
  // A QImage that could not get its memory is null and has width 0, which is how a failed
  // allocation shows.
  if (c->Width() != w) {
    delete c;
    return nullptr;
  }
  return c;
}

// Answers the live picture, not a copy: it changes with later drawing and is gone once the canvas
// is deleted. The cast is needed because the painter has to be ended first. Other kinds of canvas
// give null.
const QImage* QoGxQtCanvasImage(const QoGxCanvas* c) {
  auto* ic = dynamic_cast<const ImageCanvas*>(c);
  return ic ? &const_cast<ImageCanvas*>(ic)->Image() : nullptr;
}

QoTGxQtLabelCounts QoGxQtCanvasLabelCounts(const QoGxCanvas* c) {
  auto* ic = dynamic_cast<const ImageCanvas*>(c);
  return ic ? ic->LabelCounts() : QoTGxQtLabelCounts{};
}

QoGxCanvas* QoGxQtPdfOpen(const char* path, double wIn, double hIn, int32_t dpi) {
  // Written as !(x > 0) so that a NaN size is refused as well.
  if (!path || !*path || !(wIn > 0) || !(hIn > 0) || dpi <= 0) return nullptr;
  return new PdfCanvas(path, wIn, hIn, dpi);
}

QoGxCanvas* QoGxQtPageOpen(QPaintDevice* device) {
  if (!device) return nullptr;
  auto* c = new DeviceCanvas(device);
  // A device that did not start or reports no area is given up here, so the caller gets either a
  // page ready to draw on or null.
  if (!c->Started() || c->Width() <= 0 || c->Height() <= 0) {
    delete c;
    return nullptr;
  }
  return c;
}

// The page is deleted whatever its kind and whether or not the job succeeded, so the caller must
// not use it afterwards. A null or foreign canvas answers 10005.
QoErr QoGxQtPageClose(QoGxCanvas* page) {
  auto* p = dynamic_cast<DeviceCanvas*>(page);
  const bool ok = p && p->Finish();
  delete page;
  return ok ? 0 : 10005;
}

QoErr QoGxQtPdfClose(QoGxCanvas* page) {
  auto* p = dynamic_cast<PdfCanvas*>(page);
  if (!p) {
    delete page;
    return 10005;
  }
  // The result is taken before the delete, since Finish writes the file and the destructor does
  // not.
  QoErr e = p->Finish();
  delete p;
  return e;
}
