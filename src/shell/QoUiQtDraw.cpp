#include "shell/QoUiQtDraw.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "pages/QoUiWidgets.h"

namespace {

struct Colours {
  QColor fg, bg;
};
Colours ChoiceColours(bool selected, bool enabled) {
  const QPalette pal = QApplication::palette();
  const QColor grey = pal.color(QPalette::Disabled, QPalette::WindowText);
  if (selected)
    return {enabled ? pal.color(QPalette::Active, QPalette::HighlightedText) : grey,
            pal.color(QPalette::Active, QPalette::Highlight)};
  if (enabled)
    return {pal.color(QPalette::Active, QPalette::Text),
            pal.color(QPalette::Active, QPalette::Base)};
  return {grey, pal.color(QPalette::Active, QPalette::Button)};
}

// The rows of a choice's drop-down list, drawn as the box draws its current item.
class ChoiceDelegate : public QStyledItemDelegate {
 public:
  ChoiceDelegate(QtChoiceBox* box) : QStyledItemDelegate(box), box_(box) {}
  void paint(QPainter* p, const QStyleOptionViewItem& opt,
             const QModelIndex& index) const override {
    QoUiDrawChoiceItem(*p, opt.rect, index.data().toString(), box_->ItemBitmap(index.row()),
                       (opt.state & QStyle::State_Selected) != 0,
                       (opt.state & QStyle::State_Enabled) != 0);
  }

 private:
  QtChoiceBox* box_;
};

}  // namespace

void QoUiDrawChoiceItem(QPainter& p, const QRect& row, const QString& text, const QImage* bitmap,
                        bool selected, bool enabled) {
  const Colours c = ChoiceColours(selected, enabled);
  p.fillRect(row, c.bg);
  if (bitmap && !bitmap->isNull() && bitmap->height() > 0) {
    const int h = row.height();
    const int w = static_cast<int>(static_cast<long long>(bitmap->width()) * h / bitmap->height());
    p.drawImage(QRect(row.left(), row.top(), w, h), *bitmap);
    return;
  }
  p.setPen(c.fg);
  p.drawText(row.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void QoUiDrawBitmapButton(QPainter& p, QWidget* button, const QRect& r, bool down, bool disabled,
                          bool focus, const QString& label, const QImage* bitmap,
                          const QIcon& icon) {
  QStyle* style = button ? button->style() : QApplication::style();
  QStyleOptionButton opt;
  if (button) opt.initFrom(button);
  opt.rect = r;
  opt.state = QStyle::State_Raised;
  if (!disabled) opt.state |= QStyle::State_Enabled;
  if (down) opt.state |= QStyle::State_Sunken;
  opt.state &= ~QStyle::State_HasFocus;
  style->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, button);
  const QRect face = r.adjusted(4, 4, -4, -4);
  if (bitmap && !bitmap->isNull()) {
    // stretched to the face a square arrow on a wide button would come out wide and flat
    const QSize fit = bitmap->size().scaled(face.size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(face.topLeft() + QPoint((face.width() - fit.width()) / 2,
                                              (face.height() - fit.height()) / 2),
                      fit),
                *bitmap);
  } else if (label.isEmpty()) {
    const QSize s(16, 16);
    icon.paint(&p, QRect(face.center() - QPoint(s.width() / 2, s.height() / 2), s), Qt::AlignCenter,
               disabled ? QIcon::Disabled : QIcon::Normal);
  } else {
    const QPalette pal = QApplication::palette();
    p.setPen(disabled ? pal.color(QPalette::Disabled, QPalette::WindowText)
                      : pal.color(QPalette::Active, QPalette::ButtonText));
    if (button) p.setFont(button->font());
    // centred in whole pixels: from a fraction of one the glyphs come out other than those of
    // every other text on the page
    const QRect at =
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                            QFontMetrics(p.font()).size(Qt::TextSingleLine, label), face);
    p.drawText(at, Qt::AlignLeft | Qt::AlignVCenter, label);
  }
  if (focus) {
    // a dotted rectangle just outside the face, in the button's text colour
    const QPalette pal = QApplication::palette();
    p.setPen(QPen(pal.color(QPalette::Active, QPalette::ButtonText), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(3, 3, -4, -4));
  }
}

const QImage* QoUiQtBitmap(const std::string& name) {
  if (name.empty()) return nullptr;
  // names are few (the labels and items of the pages): each is looked for once
  static std::map<std::string, std::unique_ptr<QImage>> loaded;
  auto it = loaded.find(name);
  if (it == loaded.end()) {
    const std::string path = QoUiBitmapPath(name);
    auto img = std::make_unique<QImage>();
    if (!path.empty()) img->load(QString::fromStdString(path));
    it = loaded.emplace(name, img->isNull() ? nullptr : std::move(img)).first;
  }
  return it->second.get();
}

QSize QtBitmapButton::sizeHint() const {
  if (const QImage* b = QoUiQtBitmap(text().toStdString())) return b->size() + QSize(8, 8);
  return QPushButton::sizeHint();
}

void QtBitmapButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QoUiDrawBitmapButton(p, this, rect(), isDown() || isChecked(), !isEnabled(), hasFocus(), text(),
                       QoUiQtBitmap(text().toStdString()), icon());
}

QtChoiceBox::QtChoiceBox(QWidget* parent) : QComboBox(parent) {}

namespace {
// The width of an item's text in the application's font, each text measured once: the pages
// show the same colour, marker and unit names in many choices.
int ItemWidth(const QFontMetrics& fm, const QFont& font, const QString& text) {
  if (font != QApplication::font()) return fm.boundingRect(text).width();
  static std::unordered_map<QString, int> widths;
  static QString measuredIn;
  if (const QString key = font.key(); key != measuredIn) {
    widths.clear();
    measuredIn = key;
  }
  auto it = widths.find(text);
  if (it == widths.end()) it = widths.emplace(text, fm.boundingRect(text).width()).first;
  return it->second;
}
}  // namespace

// As wide as its widest item, whenever its items change: what a combo box adjusting to its
// contents measures, without making the item list it would make for that.
QSize QtChoiceBox::sizeHint() const {
  if (hint_.isValid()) return hint_;
  const QFontMetrics fm = fontMetrics();
  int w = count() == 0 ? 7 * fm.horizontalAdvance(QLatin1Char('x')) : 0;
  for (int i = 0; i < count(); ++i) w = std::max(w, ItemWidth(fm, font(), itemText(i)));
  const QSize text(w, std::max(static_cast<int>(std::ceil(QFontMetricsF(fm).height())), 14) + 2);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  hint_ = style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, this);
  return hint_;
}
QSize QtChoiceBox::minimumSizeHint() const { return sizeHint(); }

void QtChoiceBox::ItemsChanged() {
  hint_ = QSize();
  updateGeometry();
}

void QtChoiceBox::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) hint_ = QSize();
  QComboBox::changeEvent(e);
}

void QtChoiceBox::showPopup() {
  // the item list is made only when it first opens: a page has many choices a user never opens
  if (!delegated_) {
    view()->setItemDelegate(new ChoiceDelegate(this));
    delegated_ = true;
  }
  QComboBox::showPopup();
}

void QtChoiceBox::SetExtras(std::vector<int32_t> extras) {
  extras_ = std::move(extras);
  update();
}

const QImage* QtChoiceBox::ItemBitmap(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= extras_.size() ||
      extras_[static_cast<size_t>(index)] != 1)
    return nullptr;
  return QoUiQtBitmap(itemText(index).toStdString());
}

void QtChoiceBox::paintEvent(QPaintEvent* e) {
  if (extras_.empty()) return QComboBox::paintEvent(e);
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  const QRect edit =
      style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  QoUiDrawChoiceItem(p, edit, currentText(), ItemBitmap(currentIndex()), hasFocus(), isEnabled());
}

void QoUiPaintDrawing(QPainter& p, const QoTUiDrawing& d) {
  if (const QImage* bg = QoUiQtBitmap(d.background)) {
    p.drawImage(QPoint(0, 0), *bg);
  } else {
    int32_t w = 0, h = 0;
    QoUiDrawingExtent(d, w, h);
    p.fillRect(QRect(0, 0, w, h), Qt::white);
  }
  auto colour = [](uint32_t c) { return QColor((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff); };
  // the filled areas first, in their order, then the texts over them, then the outlines
  auto polygons = [&](bool filled) {
    p.setBrush(Qt::NoBrush);
    for (const QoTUiDrawPolygon& poly : d.polygons) {
      if (poly.filled != filled) continue;
      QPolygon q;
      for (const auto& [x, y] : poly.points) q << QPoint(x, y);
      p.setPen(colour(poly.colour));
      if (filled) p.setBrush(colour(poly.colour));
      p.drawPolygon(q);
    }
  };
  polygons(true);
  const QFontMetrics fm(p.font());
  for (const QoTUiDrawText& t : d.texts) {
    p.setPen(colour(t.colour));
    const QString text = QString::fromStdString(t.text);
    p.drawText(QRect(t.x, t.y - fm.height(), fm.horizontalAdvance(text) + 2, fm.height()),
               Qt::AlignLeft | Qt::AlignBottom, text);
  }
  polygons(false);
}

void QtDrawingView::SetDrawing(const QoTUiDrawing* d) {
  drawing_ = d;
  if (d) {
    int32_t w = 0, h = 0;
    QoUiDrawingExtent(*d, w, h);
    if (const QImage* bg = QoUiQtBitmap(d->background)) w = bg->width(), h = bg->height();
    setMinimumSize(w, h);
  }
  update();
}

void QtDrawingView::paintEvent(QPaintEvent*) {
  if (!drawing_) return;
  QPainter p(this);
  QoUiPaintDrawing(p, *drawing_);
}
