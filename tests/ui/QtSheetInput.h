// A person's input on a sheet: text typed into a field and left, and the message boxes that
// answer it, accepted as they open with their texts kept.
#pragma once
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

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

}  // namespace qtinput
