// What the tests of Qt sheets share: the one QApplication, the widget a form label names, the
// mean colour inside a widget of a grab, and a grab written to the run's pictures folder.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QWindow>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "RunFolders.h"

namespace qtshots {

inline QApplication& QtApp(const char* program) {
  static int argc = 1;
  static std::string name = program;
  static char* argv[] = {name.data(), nullptr};
  // one QApplication per program, whichever test file made it first
  static QApplication* app = [] {
    if (!QCoreApplication::instance()) return new QApplication(argc, argv);
    auto* made = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!made) {
      std::fprintf(
          stderr,
          "%s: a QGuiApplication was made before the tests' QApplication; no widget can be shown\n",
          name.c_str());
      std::abort();
    }
    return made;
  }();
  return *app;
}

// A run that holds tests of Qt widgets (suites named Qt...) makes its QApplication before the
// first test: a headless test drawing through the render layer would otherwise make a plain
// QGuiApplication first, and no widget could be made after it.
struct QtAppFirst : ::testing::Environment {
  void SetUp() override {
    const ::testing::UnitTest* u = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < u->total_test_suite_count(); ++i) {
      const ::testing::TestSuite* s = u->GetTestSuite(i);
      if (s->test_to_run_count() > 0 && std::string(s->name()).rfind("Qt", 0) == 0) {
        QtApp(program_invocation_short_name);
        return;
      }
    }
  }
};
inline ::testing::Environment* const kQtAppFirst =
    ::testing::AddGlobalTestEnvironment(new QtAppFirst);

// The page of a sheet's tab of that name, made the current one; null without such a tab.
inline QWidget* SelectTab(QDialog* d, const QString& name) {
  auto* tabs = d ? d->findChild<QTabWidget*>() : nullptr;
  for (int k = 0; tabs && k < tabs->count(); ++k)
    if (tabs->tabText(k) == name) {
      tabs->setCurrentIndex(k);
      QApplication::processEvents();
      return tabs->widget(k);
    }
  return nullptr;
}

// The field of a form row: the row's widget, or the first of its row of widgets (a field with
// its unit or chooser beside it).
inline QWidget* RowField(QLayoutItem* item) {
  if (!item) return nullptr;
  if (item->widget()) return item->widget();
  QLayout* row = item->layout();
  for (int i = 0; row && i < row->count(); ++i)
    if (QWidget* w = row->itemAt(i)->widget()) return w;
  return nullptr;
}

inline QWidget* Labelled(QWidget* page, const QString& label) {
  for (QFormLayout* f : page->findChildren<QFormLayout*>())
    for (int r = 0; r < f->rowCount(); ++r) {
      QLayoutItem* l = f->itemAt(r, QFormLayout::LabelRole);
      QLayoutItem* w = f->itemAt(r, QFormLayout::FieldRole);
      auto* text = l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
      if (text && w && text->text() == label) return RowField(w);
    }
  return nullptr;
}
inline QLineEdit* Field(QWidget* page, const QString& label) {
  return qobject_cast<QLineEdit*>(Labelled(page, label));
}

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

// The suite's slowdown factor (PYX_TEST_SLOWDOWN, 1 when unset): deadlines of waits on the
// display are an idle machine's times this.
inline double Slowdown() {
  const char* f = std::getenv("PYX_TEST_SLOWDOWN");
  return f && std::atof(f) >= 1 ? std::atof(f) : 1;
}

// Events handled until `done` holds or the milliseconds (times the factor) are over; answers
// `done` at the end. A pause between rounds leaves the machine to the X server meanwhile.
template <class Done>
bool WaitFor(Done done, int ms) {
  QElapsedTimer t;
  t.start();
  QApplication::processEvents();
  while (!done() && t.elapsed() < ms * Slowdown()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Until the window is shown on the display (exposed), up to 10 s times the factor.
inline bool WaitExposed(QWidget* w) {
  return WaitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 10000);
}

// On an X server a shown window's new size is the server's to confirm, a while later on a
// busy machine; until then the window lags its widget and a later event lays the dialog out
// again. Waits for them to agree, up to 10 s times the factor.
inline void Settle(QWidget* d) {
  WaitFor(
      [d] {
        return !d->windowHandle() || !d->isVisible() ||
               d->windowHandle()->geometry().size() == d->size();
      },
      10000);
}

// Resizes a shown window to WANT and waits until the widget and its window both have it, up to
// 10 s times the factor. The X server's confirmation of an earlier size, arriving after the
// resize, takes the widget back to that size: the size is asked again until it holds.
inline bool ResizeShown(QWidget* w, QSize want) {
  WaitExposed(w);
  return WaitFor(
      [&] {
        if (w->size() != want) w->resize(want);
        return w->size() == want &&
               (!w->windowHandle() || w->windowHandle()->geometry().size() == want);
      },
      10000);
}

inline QImage Shot(QDialog* d, const char* dir, const char* file) {
  Settle(d);
  QImage shot = d->grab().toImage();
  shot.save(QString::fromStdString(std::string(dir) + "/" + file));
  return shot;
}

}  // namespace qtshots
