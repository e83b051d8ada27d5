// The directory picker answers the folder chosen in it (nothing on Cancel), and the error
// page names the page, why it failed and the object, alone or in a dialog of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QTimer>
#include <filesystem>

#include "QtPageShots.h"
#include "shell/QoUiQtSheet.h"

namespace {

namespace fs = std::filesystem;

// Runs the picker while a timer chooses `pick` (or cancels when empty) in it.
std::string PickWith(const fs::path& start, const std::string& pick) {
  CDirPicker picker(nullptr, "Choose a folder", start.string());
  QTimer::singleShot(0, &picker, [&picker, pick] {
    if (pick.empty()) {
      picker.reject();
      return;
    }
    picker.selectFile(QString::fromStdString(pick));
    QMetaObject::invokeMethod(&picker, "accept");  // as the dialog's Choose button does
  });
  return picker.Pick();
}

TEST(QtDirPicker, AnswersTheChosenFolderOrNothingOnCancel) {
  qtshots::QtApp("test_shell");
  const fs::path root = fs::temp_directory_path() / ("pyx_dirpick_" + std::to_string(::getpid()));
  fs::create_directories(root / "Data" / "Inner");
  {
    CDirPicker picker(nullptr, "Choose a folder", root.string());
    EXPECT_EQ(picker.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(picker.testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(picker.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(picker.windowTitle().toStdString(), "Choose a folder");
    EXPECT_EQ(fs::path(picker.directory().absolutePath().toStdString()), root);
  }
  EXPECT_EQ(fs::path(PickWith(root, (root / "Data").string())), root / "Data");
  EXPECT_EQ(fs::path(PickWith(root / "Data", (root / "Data" / "Inner").string())),
            root / "Data" / "Inner");
  EXPECT_EQ(PickWith(root, ""), "");
  fs::remove_all(root);
}

QStringList DirPickLabels(QWidget* w) {
  QStringList out;
  for (QLabel* l : w->findChildren<QLabel*>()) out << l->text();
  return out;
}

TEST(QtDirPicker, TheErrorPageNamesThePageWhyAndTheObject) {
  qtshots::QtApp("test_shell");
  CTabERROR page("Position", "The page Position has no layout",
                 "/Application/PYX/Scenario/S/Facility/F", nullptr);
  QStringList shown = DirPickLabels(&page);
  shown.sort();
  QStringList want{"Name:",    "Position",
                   "Message:", "The page Position has no layout",
                   "Object:",  "/Application/PYX/Scenario/S/Facility/F"};
  want.sort();
  EXPECT_EQ(shown, want);
}

}  // namespace
