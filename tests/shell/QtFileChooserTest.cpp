// The file chooser's filters of a file field, matched as Qt's chooser matches its name
// filters (wildcards, case as written): every extension in either case, ".*" every file.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "shell/QoUiQtSheet.h"

namespace {

// Whether any filter of the chooser shows the file name.
bool FileChooserShows(const std::string& filter, const QString& name) {
  if (filter.empty()) return true;  // no filter: every file
  for (const QString& f : QString::fromStdString(filter).split(";;")) {
    const qsizetype open = f.lastIndexOf('('), close = f.lastIndexOf(')');
    if (open < 0 || close < open) continue;
    for (const QString& pattern :
         f.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts)) {
      const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
      if (re.match(name).hasMatch()) return true;
    }
  }
  return false;
}

TEST(QtFileChooser, FiltersShowEveryExtensionInEitherCaseAndDotStarShowsAll) {
  struct Case {
    std::vector<std::string> extensions;
    const char* name;
    bool shown;
  } cases[] = {
      {{".sa"}, "Sat1.sa", true},         {{".sa"}, "SAT1.SA", true},
      {{".sa"}, "Sat1.Sa", true},         {{".sa"}, "Sat1.sat", false},
      {{".sa"}, "Sat1", false},           {{".sa", ".f"}, "Canberra.F", true},
      {{".sa", ".*"}, "notes.txt", true}, {{".tle"}, "a.TLE", true},
      {{".tle"}, "a.tl", false},          {{""}, "anything", true},
      {{".dt1"}, "n35.DT1", true},        {{".dt1"}, "n35.dt2", false},
  };
  for (const Case& c : cases) {
    QoTUiFile f;
    f.extensions = c.extensions;
    EXPECT_EQ(FileChooserShows(QoUiQtFileFilter(f), QString::fromUtf8(c.name)), c.shown) << c.name;
  }
  // one filter per extension, named by it; ".*" is named for what it shows
  QoTUiFile two;
  two.extensions = {".sa", ".*"};
  EXPECT_EQ(QString::fromStdString(QoUiQtFileFilter(two)).split(";;"),
            (QStringList{"SA files (*.[sS][aA])", "All files (*)"}));
}

}  // namespace
