// What the tests of Qt sheets share: the one QApplication, the widget a form label names, the
// mean colour inside a widget of a grab, and a grab written next to the test program.
#pragma once
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <string>

namespace qtshots {

inline QApplication& QtApp(const char* program) {
  static int argc = 1;
  static std::string name = program;
  static char* argv[] = {name.data(), nullptr};
  // one QApplication per program, whichever test file made it first
  static QApplication* app =
      qApp ? static_cast<QApplication*>(QCoreApplication::instance()) : new QApplication(argc, argv);
  return *app;
}

inline QWidget* Labelled(QWidget* page, const QString& label) {
  for (QFormLayout* f : page->findChildren<QFormLayout*>())
    for (int r = 0; r < f->rowCount(); ++r) {
      QLayoutItem* l = f->itemAt(r, QFormLayout::LabelRole);
      QLayoutItem* w = f->itemAt(r, QFormLayout::FieldRole);
      auto* text = l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
      if (text && w && text->text() == label) return w->widget();
    }
  return nullptr;
}
inline QLineEdit* Field(QWidget* page, const QString& label) { return qobject_cast<QLineEdit*>(Labelled(page, label)); }

// The mean colour inside a widget, its frame left out.
inline QColor Mean(const QImage& shot, QWidget* field, QWidget* top) {
  const QRect r(field->mapTo(top, QPoint(4, 4)), field->size() - QSize(8, 8));
  double c[3] = {0, 0, 0};
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor p = shot.pixelColor(x, y);
      c[0] += p.red(), c[1] += p.green(), c[2] += p.blue();
      ++n;
    }
  return n ? QColor(int(c[0] / n), int(c[1] / n), int(c[2] / n)) : QColor();
}

inline QImage Shot(QDialog* d, const char* dir, const char* file) {
  QApplication::processEvents();
  QImage shot = d->grab().toImage();
  shot.save(QString::fromStdString(std::string(dir) + "/" + file));
  return shot;
}

}  // namespace qtshots
