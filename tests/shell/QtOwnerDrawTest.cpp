// Owner-drawn controls on the offscreen platform, looked at by their pixels: choice items
// with a bitmap scaled to the row keeping its proportions or their text in the palette's
// colours, bitmap buttons (bitmap in the face keeping its proportions, grey label when
// disabled, the focus rectangle), and tool dialogs that show only the buttons of their mask.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <filesystem>

#include "QtPageShots.h"
#include "UiWorld.h"
#include "pages/QoUiPageRecord.h"
#include "shell/QoUiQtDraw.h"
#include "shell/QoUiQtSheet.h"

namespace {

QColor Pal(QPalette::ColorGroup g, QPalette::ColorRole r) {
  return QApplication::palette().color(g, r);
}
QColor At(const QImage& i, int x, int y) { return i.pixelColor(x, y); }

// Left half red, right half blue.
QImage TwoColours(int w, int h) {
  QImage b(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  return b;
}

// A black image of that size painted by `paint` with the application font, unsmoothed.
template <class F>
QImage Painted(int w, int h, F paint) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    QPainter p(&img);
    QFont f = p.font();
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    paint(p, img.rect());
  }
  return img;
}

bool HasColour(const QImage& img, const QRect& r, const QColor& c) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixelColor(x, y) == c) return true;
  return false;
}

TEST(QtOwnerDraw, ChoiceItemsDrawTheirBitmapToTheRowsHeightOrTheirText) {
  qtshots::QtApp("test_shell");
  const QImage bmp = TwoColours(10, 5);
  struct Case {
    bool bitmap, selected, enabled;
    QColor background, text;
  } cases[] = {
      {true, false, true, Pal(QPalette::Active, QPalette::Base), {}},
      {true, true, true, Pal(QPalette::Active, QPalette::Highlight), {}},
      {true, false, false, Pal(QPalette::Active, QPalette::Button), {}},
      {false, false, true, Pal(QPalette::Active, QPalette::Base),
       Pal(QPalette::Active, QPalette::Text)},
      {false, true, true, Pal(QPalette::Active, QPalette::Highlight),
       Pal(QPalette::Active, QPalette::HighlightedText)},
      {false, true, false, Pal(QPalette::Active, QPalette::Highlight),
       Pal(QPalette::Disabled, QPalette::WindowText)},
      {false, false, false, Pal(QPalette::Active, QPalette::Button),
       Pal(QPalette::Disabled, QPalette::WindowText)},
  };
  for (const Case& c : cases) {
    const QImage row = Painted(80, 16, [&](QPainter& p, const QRect& r) {
      QoUiDrawChoiceItem(p, r, "Hatch", c.bitmap ? &bmp : nullptr, c.selected, c.enabled);
    });
    const std::string what =
        std::to_string(c.bitmap) + std::to_string(c.selected) + std::to_string(c.enabled);
    // the rest of the row is the background
    EXPECT_EQ(At(row, 70, 8), c.background) << what;
    if (c.bitmap) {
      // 10 by 5 on a row 16 high: 32 wide, both halves kept, nothing stretched past it
      EXPECT_EQ(At(row, 0, 0), QColor(255, 0, 0)) << what;
      EXPECT_EQ(At(row, 15, 15), QColor(255, 0, 0)) << what;
      EXPECT_EQ(At(row, 16, 8), QColor(0, 0, 255)) << what;
      EXPECT_EQ(At(row, 31, 15), QColor(0, 0, 255)) << what;
      EXPECT_EQ(At(row, 33, 8), c.background) << what;
    } else {
      EXPECT_TRUE(HasColour(row, row.rect(), c.text)) << what;
      EXPECT_FALSE(HasColour(row, row.rect(), QColor(255, 0, 0))) << what;
    }
  }
}

TEST(QtOwnerDraw, BitmapButtonsShowTheirBitmapOrLabelAndTheirFocus) {
  qtshots::QtApp("test_shell");
  QtBitmapButton button(nullptr);
  button.resize(60, 30);
  QFont f = button.font();
  f.setStyleStrategy(QFont::NoAntialias);
  button.setFont(f);
  QImage green(5, 5, QImage::Format_RGB32);
  green.fill(QColor(0, 255, 0));
  auto draw = [&](bool down, bool disabled, bool focus, const QString& label, const QImage* bmp) {
    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QoUiDrawBitmapButton(p, &button, img.rect(), down, disabled, focus, label, bmp, QIcon());
    return img;
  };
  // the bitmap as large as the face inset by 4 pixels (52 by 22) holds it, its proportions
  // kept, centred: 5 by 5 drawn 22 by 22 from x 19, 10 by 5 drawn 44 by 22 from x 8
  const QImage wide = TwoColours(10, 5);
  struct Fit {
    const QImage* bitmap;
    int left, right;
  } fits[] = {{&green, 19, 40}, {&wide, 8, 51}};
  for (const Fit& c : fits) {
    const QImage img = draw(false, false, false, "", c.bitmap);
    const QColor first = c.bitmap->pixelColor(0, 0),
                 last = c.bitmap->pixelColor(c.bitmap->width() - 1, 4);
    EXPECT_EQ(At(img, c.left, 4), first) << c.left;
    EXPECT_EQ(At(img, c.right, 25), last) << c.right;
    for (const QPoint outside :
         {QPoint(c.left - 1, 15), QPoint(c.right + 1, 15), QPoint(30, 3), QPoint(30, 26)}) {
      EXPECT_NE(At(img, outside.x(), outside.y()), first) << outside.x() << " " << outside.y();
      EXPECT_NE(At(img, outside.x(), outside.y()), last) << outside.x() << " " << outside.y();
    }
  }
  const QImage withBitmap = draw(false, false, false, "", &green);
  // a label is written in the button text colour, grey when disabled
  const QImage on = draw(false, false, false, "Go", nullptr),
               off = draw(false, true, false, "Go", nullptr);
  const QRect face(4, 4, 52, 22);
  EXPECT_TRUE(HasColour(on, face, Pal(QPalette::Active, QPalette::ButtonText)));
  EXPECT_FALSE(HasColour(off, face, Pal(QPalette::Active, QPalette::ButtonText)));
  EXPECT_TRUE(HasColour(off, face, Pal(QPalette::Disabled, QPalette::WindowText)));
  // the focus rectangle: dotted, in the text colour, just outside the face
  const QImage focused = draw(false, false, true, "", &green);
  EXPECT_EQ(At(focused, 30, 15), QColor(0, 255, 0));
  EXPECT_TRUE(HasColour(focused, QRect(3, 3, 54, 1), Pal(QPalette::Active, QPalette::ButtonText)));
  EXPECT_TRUE(HasColour(focused, QRect(3, 3, 1, 24), Pal(QPalette::Active, QPalette::ButtonText)));
  EXPECT_FALSE(
      HasColour(withBitmap, QRect(3, 3, 54, 1), Pal(QPalette::Active, QPalette::ButtonText)));
  for (int x = 4; x < 56; ++x) EXPECT_EQ(At(focused, x, 10), At(withBitmap, x, 10)) << x;
  // pressed, the frame is drawn sunken
  EXPECT_NE(draw(true, false, false, "", &green), withBitmap);
}

// The ink of one colour in an image, cut to its bounds: '#' for the colour, '.' for the rest.
std::vector<std::string> InkOf(const QImage& img, const QColor& c) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == c) box |= QRect(x, y, 1, 1);
  std::vector<std::string> rows;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    std::string row;
    for (int x = box.left(); x <= box.right(); ++x) row += img.pixelColor(x, y) == c ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// A centred label comes out as the same text written from a whole pixel, whatever the
// button's width: a label placed at a fraction of a pixel is drawn with other glyph images
// and spacing than every other text of the page.
TEST(QtOwnerDraw, BitmapButtonLabelsStandOnWholePixels) {
  qtshots::QtApp("test_shell");
  QtBitmapButton button(nullptr);
  QFont f = button.font();
  f.setStyleStrategy(QFont::NoAntialias);
  button.setFont(f);
  const QColor ink = Pal(QPalette::Active, QPalette::ButtonText);
  for (const QString& label :
       {QString("Pattern Tool..."), QString("Go"), QString("Insert Point")}) {
    QImage plain(QFontMetrics(f).horizontalAdvance(label) + 20, 40, QImage::Format_RGB32);
    plain.fill(Qt::white);
    {
      QPainter p(&plain);
      p.setFont(f);
      p.setPen(ink);
      p.drawText(QPoint(10, 25), label);
    }
    const std::vector<std::string> want = InkOf(plain, ink);
    ASSERT_FALSE(want.empty());
    for (int w = 160; w <= 167; ++w) {
      button.resize(w, 26);
      QImage img(w, 26, QImage::Format_RGB32);
      img.fill(Qt::white);
      {
        QPainter p(&img);
        QoUiDrawBitmapButton(p, &button, img.rect(), false, false, false, label, nullptr, QIcon());
      }
      // only the face: the bevel may hold the text colour
      const QImage face = img.copy(4, 4, w - 8, 18);
      EXPECT_EQ(InkOf(face, ink), want) << label.toStdString() << " on a button " << w << " wide";
      // and centred, to a pixel
      QRect box;
      for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
          if (face.pixelColor(x, y) == ink) box |= QRect(x, y, 1, 1);
      EXPECT_LE(std::abs(box.center().x() - face.width() / 2), 2)
          << label.toStdString() << " " << w;
    }
  }
}

TEST(QtOwnerDraw, ADrawingPaintsAWhiteAreaItsTextsAndItsPolygons) {
  qtshots::QtApp("test_shell");
  QoTUiDrawing d;
  d.texts = {{10, 40, "Az", 0x0000ff}};
  d.polygons = {{{{60, 10}, {80, 10}, {80, 30}}, 0xff0000}};
  const QImage img = Painted(120, 60, [&](QPainter& p, const QRect&) { QoUiPaintDrawing(p, d); });
  // the white area reaches the farthest point plus 5: 85 by 55 (at least 50 by 50, plus 5)
  EXPECT_EQ(At(img, 84, 54), QColor(Qt::white));
  EXPECT_EQ(At(img, 85, 20), QColor(Qt::black));
  EXPECT_EQ(At(img, 20, 55), QColor(Qt::black));
  // the text stands above its point, in its colour, on the white
  EXPECT_TRUE(HasColour(img, QRect(10, 25, 30, 15), QColor(0, 0, 255)));
  EXPECT_FALSE(HasColour(img, QRect(0, 41, 60, 14), QColor(0, 0, 255)));
  // the polygon's outline in its colour, its inside left white
  EXPECT_EQ(At(img, 70, 10), QColor(255, 0, 0));
  EXPECT_EQ(At(img, 80, 20), QColor(255, 0, 0));
  EXPECT_EQ(At(img, 77, 15), QColor(Qt::white));
  // a filled one, as a legend's colour box, is its colour inside too
  d.polygons[0].filled = true;
  const QImage box = Painted(120, 60, [&](QPainter& p, const QRect&) { QoUiPaintDrawing(p, d); });
  EXPECT_EQ(At(box, 77, 15), QColor(255, 0, 0));
  EXPECT_EQ(At(box, 84, 15), QColor(Qt::white));
  // a filled area under the text, as a legend's background, leaves the text shown
  d.polygons = {{{{0, 0}, {100, 0}, {100, 50}, {0, 50}}, 0xffffff, true}};
  const QImage under = Painted(120, 60, [&](QPainter& p, const QRect&) { QoUiPaintDrawing(p, d); });
  EXPECT_TRUE(HasColour(under, QRect(10, 25, 30, 15), QColor(0, 0, 255)));
}

// ---- in a page: the bitmaps a label and a choice item name, found under Home's Pixmaps
struct DrawBlock {
  QoTUiButton picture, text;
  QoTUiChoice fills;
};
const QoTUiLayout& DrawLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.bindings = {{QO_UI_BUTTON, 1, 1, qouipage::At(offsetof(DrawBlock, picture)), ""},
                  {QO_UI_BUTTON, 2, 1, qouipage::At(offsetof(DrawBlock, text)), ""},
                  {QO_UI_CHOICE, 3, 1, qouipage::At(offsetof(DrawBlock, fills)), ""}};
    return x;
  }();
  return l;
}
QoWord DrawInit(const char*, QoWord, QoWord, QoErr& e) {
  e = 0;
  auto* b = new DrawBlock;
  b->picture.label = "PageTestStripes";  // ".bmp" is added
  b->text.label = "No Such Picture";
  QoUiChoiceInit(&b->fills, {"PageTestStripes.bmp", "Hatch"}, 0);
  b->fills.items[0].extra = 1;
  return qouipage::Record(b);
}
// a tool whose layout did its work itself
const QoTUiLayout& DoneLayout() {
  static QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_DONE;
    return x;
  }();
  return l;
}

class QtPagesDrawn : public uitest::UiWorld {
 protected:
  void SetUp() override {
    qtshots::QtApp("test_shell");
    UiWorld::SetUp();
    Populate();
    static const QoTMethod page[] = {
        {"UiLayoutDrawn", qouipage::LayoutH<DrawLayout>, 0},
        {"UiInitDrawn", DrawInit, 0},
        {"UiFreeDrawn", qouipage::FreeH<DrawBlock>, 0},
        {"UiLayoutDone", qouipage::LayoutH<DoneLayout>, 0},
    };
    QoErr err = 0;
    QoUtAddClassMethods("Facility", page, 4, err);
    ASSERT_EQ(err, 0u);
    auto* home = reinterpret_cast<const char*>(ExecFirst("/", QO_DOWN, "Home", 0, err));
    ASSERT_TRUE(home && !err);
    std::filesystem::create_directories(std::string(home) + "/PyxData/Pixmaps");
    ASSERT_TRUE(TwoColours(40, 20).save(
        QString::fromStdString(std::string(home) + "/PyxData/Pixmaps/PageTestStripes.bmp")));
  }
  QDialog* Open(const char* page, int32_t buttons) {
    return QoUiQtOpenPages({P("Facility/Kourou")}, "", {{"", page, QO_UI_PAGE_STANDALONE, 0}}, 200,
                           120, "Kourou-Tool", false, nullptr, buttons);
  }
};

TEST_F(QtPagesDrawn, LabelsAndItemsNamingBitmapsShowThemAndToolsShowTheirMasksButtons) {
  QDialog* d = Open("Drawn", 12);
  ASSERT_NE(d, nullptr);
  // the mask's buttons alone: Cancel and Help
  auto* box = d->findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Cancel | QDialogButtonBox::Help);
  d->show();
  const QImage shot = qtshots::Shot(d, PYX_TEST_OUTPUT_DIR, "owner_drawn.png");
  QtBitmapButton* picture = nullptr;
  QtBitmapButton* text = nullptr;
  for (QtBitmapButton* b : d->findChildren<QtBitmapButton*>())
    (b->text() == "PageTestStripes" ? picture : text) = b;
  ASSERT_TRUE(picture && text);
  // the picture's face shows both colours; the label that names no file is written
  const QPoint at = picture->mapTo(d, QPoint(0, 0));
  const QRect face(at + QPoint(4, 4), picture->size() - QSize(8, 8));
  EXPECT_TRUE(HasColour(shot, face, QColor(255, 0, 0)));
  EXPECT_TRUE(HasColour(shot, face, QColor(0, 0, 255)));
  const QPoint tat = text->mapTo(d, QPoint(0, 0));
  EXPECT_FALSE(HasColour(shot, QRect(tat, text->size()), QColor(255, 0, 0)));
  // the choice shows its current item's bitmap
  auto* choice = d->findChild<QtChoiceBox*>();
  ASSERT_NE(choice, nullptr);
  ASSERT_NE(choice->ItemBitmap(0), nullptr);
  EXPECT_EQ(choice->ItemBitmap(1), nullptr);
  const QPoint cat = choice->mapTo(d, QPoint(0, 0));
  EXPECT_TRUE(HasColour(shot, QRect(cat, choice->size()), QColor(255, 0, 0)));
  d->close();
  QApplication::processEvents();
  // every button of a sheet; none for a tool whose layout did its work
  QDialog* all = Open("Drawn", 15);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->findChild<QDialogButtonBox*>()->standardButtons(),
            QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel |
                QDialogButtonBox::Help);
  all->close();
  QApplication::processEvents();
  EXPECT_EQ(Open("Done", 12), nullptr);
  // a tool the class has no page for opens on its error page, which says so
  QDialog* missing = Open("No Such Tool", 12);
  ASSERT_NE(missing, nullptr);
  // its tab is the error page: the page's name, why, and the object
  auto* error = dynamic_cast<CTabERROR*>(missing->findChild<QWidget*>("CTabERROR"));
  ASSERT_NE(error, nullptr);
  QStringList said;
  for (QLabel* l : error->findChildren<QLabel*>()) said << l->text();
  EXPECT_TRUE(said.contains("No Such Tool")) << said.join("|").toStdString();
  EXPECT_TRUE(said.filter("The page No Such Tool has no layout").size() == 1)
      << said.join("|").toStdString();
  EXPECT_TRUE(said.contains(QString::fromStdString(P("Facility/Kourou"))))
      << said.join("|").toStdString();
  missing->close();
  QApplication::processEvents();
}

}  // namespace
