// Owner-drawn controls of the property pages: choice items that show a bitmap or their text,
// and the push button that shows a bitmap in its face or its label. Both draw with the
// colours of the application's palette (highlight, highlighted text, grey text, window,
// window text and button face).
#pragma once
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QWidget>
#include <string>

class QPainter;

// One choice row: a bitmap (when not null) at the left, scaled to the row's height with its
// proportions kept, the rest in the background colour; else the text on the background.
// Selected rows: highlighted text on highlight (grey text when disabled); others: window text
// on window, or grey text on button face when disabled.
void QoUiDrawChoiceItem(QPainter& p, const QRect& row, const QString& text, const QImage* bitmap,
                        bool selected, bool enabled);

// The owner-drawn push button: the frame (pressed when `down`), the bitmap (when not null)
// in the face inset by 4 pixels, as large as the face holds it with its proportions kept and
// centred there, else the label centred (grey when disabled) or, with no
// label, the button's icon; a focus rectangle when it has the focus.
void QoUiDrawBitmapButton(QPainter& p, QWidget* button, const QRect& r, bool down, bool disabled,
                          bool focus, const QString& label, const QImage* bitmap,
                          const QIcon& icon);

// The bitmap a label or choice item names (".bmp" added) under the Application's Home,
// loaded once per name; null when it does not load.
const QImage* QoUiQtBitmap(const std::string& name);

// A drawing (kind 20): its background bitmap, or a white area as large as its elements
// (QoUiDrawingExtent); then its texts, transparent, in their colour with their point at their
// bottom left, and its polygons' outlines in their colour.
struct QoTUiDrawing;
void QoUiPaintDrawing(QPainter& p, const QoTUiDrawing& drawing);

class QtDrawingView : public QWidget {
 public:
  explicit QtDrawingView(QWidget* parent) : QWidget(parent) {}
  void SetDrawing(const QoTUiDrawing* drawing);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  const QoTUiDrawing* drawing_ = nullptr;
};

// A push button of kinds 4, 13, 16 and 18.
class QtBitmapButton : public QPushButton {
 public:
  explicit QtBitmapButton(QWidget* parent) : QPushButton(parent) {}
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A choice list of kinds 2 and 19 whose items may name bitmaps.
class QtChoiceBox : public QComboBox {
 public:
  explicit QtChoiceBox(QWidget* parent);
  // per item, 1 when its text names a bitmap
  void SetExtras(std::vector<int32_t> extras);
  const QImage* ItemBitmap(int index) const;
  void showPopup() override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The items were set again: the box takes the width of its widest.
  void ItemsChanged();

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  std::vector<int32_t> extras_;
  bool delegated_ = false;
  mutable QSize hint_;
};
