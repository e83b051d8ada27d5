// The Qt shell: the widgets behind the shell's view interfaces (main frame with class bar,
// status bar and browser tree, menus, message window, boxes and file dialogs) and the
// windowed run of the program.
#pragma once
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "app/QoPyxQtModule.h"

class QMainWindow;
class QTreeWidget;

// The class bitmap of that number (273-296, 312, 285, 286), 20 by 16 pixels, drawn by us.
QImage QoUiClassBitmapImage(int bitmap);

// The shell's windows for one run; made after the QApplication.
class CQtShell {
 public:
  CQtShell();
  ~CQtShell();
  CQtShell(const CQtShell&) = delete;
  CQtShell& operator=(const CQtShell&) = delete;

  // The start-up in its order; false when the frame cannot be made.
  bool Start(const std::vector<std::string>& words);
  QMainWindow* MainWindow() const;
  QTreeWidget* Tree() const;
  // Every class-bar button enabled or not for the selection.
  void UpdateButtons();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Runs the program with its windows until the shutdown; answers the exit code. `words` are
// the command-line words after the program's name.
int QoUiRunWindowed(int argc, char** argv, const std::vector<std::string>& words);
// After the QApplication took the user's locale: numbers in files and replies stay C's.
void QoUiKeepCNumbers();
// QoUiHaveDisplay: app/QoPyxQtModule.h.
