// A person's input on a sheet: text typed into a field and left, and the message boxes that
// answer it, accepted as they open with their texts kept.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

namespace qtinput {

// Accepts every message box that opens while it lives, keeping its text.
class Boxes {
 public:
  Boxes() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(m->text().toStdString());
        m->accept();
      }
    });
    timer_.start();
  }
  std::vector<std::string> texts;

 private:
  QTimer timer_;
};

// Types the text into the field and leaves it.
inline void Type(QLineEdit* e, const char* text) {
  e->setText(text);
  Q_EMIT e->editingFinished();
  QApplication::processEvents();
}

// An elevation typed into the field in a degree scenario and applied: 91 is refused with the
// range in degrees, 60 is taken, and Apply says nothing more. The caller reads back the 60.
inline void TypeElevationAndApply(QDialog* sheet, QLineEdit* elevation) {
  Boxes boxes;
  Type(elevation, "91");
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find("Valid range is -90 to 90 deg."), std::string::npos)
      << boxes.texts[0];
  Type(elevation, "60");
  EXPECT_EQ(boxes.texts.size(), 1u) << "60 is accepted";
  sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
  QApplication::processEvents();
  EXPECT_EQ(boxes.texts.size(), 1u) << boxes.texts.back();
}

}  // namespace qtinput
