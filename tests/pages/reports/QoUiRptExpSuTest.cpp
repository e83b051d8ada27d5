// The export set-up page: the reading rules, the lines written, where the file is read and
// written, and the engine reading the same settings.
#include <gtest/gtest.h>

#include "../PageKit.h"
#include "RptWinWorld.h"
#include "pages/reports/QoUiRptExpSu.h"

namespace {

using rptwin::World;
namespace fs = std::filesystem;

// Each test sets up the rptrc files first, because the page takes its settings when Open runs the
// init method. It then changes fields in the record's value block, as the controls would, has
// Apply write them out, and ends with Close. The user's file and the installation's are kept
// apart, so a test can tell which one was read and which was written.
class ExpSu : public World {
 protected:
  std::string UserRptrc() {
    QoErr e = 0;
    return std::string(QoRptGetUserStyleDir(sat.c_str(), e)) + "/rptrc";
  }
  std::string SysRptrc() { return install + "/PyxData/Styles/rptrc"; }
  QoTUiPageRec* Open() {
    QoErr e = 0;
    QoTUiPageRec* rec = pagekit::InitPage(sat, "UiInitReportStyleExportSetup", 0, e);
    EXPECT_EQ(e, 0u);
    return rec;
  }
  static QoTUiRptExpSu* B(QoTUiPageRec* r) { return static_cast<QoTUiRptExpSu*>(r->valueBlock); }
  // Apply takes a standalone argument wrapped round the value block, while Close takes the page
  // record itself. The error must stay 0 even when the file can't be written, as that failure is
  // told in a message box.
  void Apply(QoTUiPageRec* r) {
    QoTUiStandaloneArg a{0, 0, r->valueBlock};
    QoErr e = 0;
    ExecFirst(sat.c_str(), QO_LOCAL, "UiApplyReportStyleExportSetup", reinterpret_cast<QoWord>(&a),
              e);
    EXPECT_EQ(e, 0u);
  }
  void Close(QoTUiPageRec* r) {
    QoErr e = 0;
    ExecFirst(sat.c_str(), QO_LOCAL, "UiFreeReportStyleExportSetup", reinterpret_cast<QoWord>(r),
              e);
  }
};

TEST_F(ExpSu, ReadsTheFileByItsRules) {
  struct Case {
    const char* file;
    // By the cases and checks below, 1 is SemiColon, 2 Tab, 3 a single space and 4 TwoSpace; 0 is
    // what remains when no valid delimiter is read.
    int32_t delimiter;  // choice index, 5 User Defined
    const char* user;
    // For quotes, 1 is all, 2 none and 0 the default, which CharacterQuotes yes also brings back.
    // For headers, 1 is one and 2 none.
    int32_t startStop, quotes, headers;
  } cases[] = {
      {"", 0, "", 0, 0, 0},                      // the defaults
      {"FieldDelimiter   ;\n", 0, "", 0, 0, 0},  // neither quoted nor a word
      {"FieldDelimiter   \"|\"\n", 5, "|", 0, 0, 0},
      {"FieldDelimiter semicolons\n", 1, "", 0, 0, 0},  // a value begins with its word
      {"fielddelimiter TWOSPACE\n", 4, "", 0, 0, 0},
      {"ShowStartStop on\n", 0, "", 1, 0, 0},
      {"ShowStartStop t\n", 0, "", 1, 0, 0},
      {"ShowStartStop 1\n", 0, "", 1, 0, 0},
      {"ShowStartStop N\n", 0, "", 0, 0, 0},  // not anything inside YESONTRUE
      {"ShowStartStop E\n", 0, "", 0, 0, 0},
      {"ShowStartStop S\n", 0, "", 0, 0, 0},
      {"Quotes none\n", 0, "", 0, 2, 0},
      {"AllQuotes yes\n", 0, "", 0, 1, 0},
      {"Quotes none\nAllQuotes no\n", 0, "", 0, 2, 0},  // a no keeps the choice
      {"Quotes none\nCharacterQuotes yes\n", 0, "", 0, 0, 0},
      {"# FieldDelimiter Tab\nHeaders one\n", 0, "", 0, 0, 1},
      {"Frobnicate Tab\nHeaders None\n", 0, "", 0, 0, 2},  // an unknown keyword, word by word
  };
  // The file is rewritten and the page opened anew for each case, so no setting carries over from
  // the case before.
  for (const Case& c : cases) {
    Write(UserRptrc(), c.file);
    QoTUiPageRec* r = Open();
    ASSERT_NE(r, nullptr) << c.file;
    QoTUiRptExpSu* b = B(r);
    EXPECT_EQ(QoUiChoiceGetIndex0(&b->delimiter), c.delimiter) << c.file;
    EXPECT_EQ(b->userDelimiter.text, c.user) << c.file;
    EXPECT_EQ(b->userDelimiter.editable, c.delimiter == 5 ? 1 : 0) << c.file;
    EXPECT_EQ(b->showStartStop.value, c.startStop) << c.file;
    EXPECT_EQ(b->quotes.value, c.quotes) << c.file;
    EXPECT_EQ(b->headers.value, c.headers) << c.file;
    // No case names HeaderInQuotes or KeepReportLines, so these two must hold their defaults, 1
    // and 0, throughout.
    EXPECT_EQ(b->headerInQuotes.value, 1) << c.file;
    EXPECT_EQ(b->keepReportLines.value, 0) << c.file;
    Close(r);
  }
}

TEST_F(ExpSu, WritesItsLinesAndTheFormatsItRead) {
  // The formats stand here as TIME, MASS, DIST but are expected back as DIST, TIME, MASS: the page
  // writes them in its own order.
  Write(UserRptrc(), "TIMEFMT %.3f\nMASSFMT %8.1e\nDISTFMT %.1f\n");
  QoTUiPageRec* r = Open();
  ASSERT_NE(r, nullptr);
  QoTUiRptExpSu* b = B(r);
  b->showStartStop.value = 1;
  b->quotes.value = 1;
  b->headers.value = 1;
  QoUiChoiceSetIndex(&b->delimiter, 1);
  Apply(r);
  EXPECT_EQ(Read(UserRptrc()),
            "FieldDelimiter   SemiColon\n"
            "KeepReportLines   No\n"
            "ShowStartStop     Yes\n"
            "HeaderInQuotes    Yes\n"
            "Headers           One\n"
            "Quotes            All\n"
            "DISTFMT        %.1f\n"
            "TIMEFMT        %.3f\n"
            "MASSFMT        %8.1e\n");
  // the user's own text in quotes; none without a text
  QoUiChoiceSetIndex(&b->delimiter, 5);
  b->userDelimiter.text = "|";
  b->quotes.value = 2;
  b->keepReportLines.value = 1;
  Apply(r);
  const std::string again = Read(UserRptrc());
  // The delimiter must be the first line. Without any newline, npos + 1 wraps to 0 and the empty
  // string fails the comparison.
  EXPECT_EQ(again.substr(0, again.find('\n') + 1), "FieldDelimiter   \"|\"\n");
  EXPECT_NE(again.find("Quotes            None\n"), std::string::npos);
  EXPECT_NE(again.find("KeepReportLines   Yes\n"), std::string::npos);
  // The formats read at Open must last through a second Apply on the same page.
  EXPECT_NE(again.find("TIMEFMT        %.3f\n"), std::string::npos);
  // The choice is still 5, but with no text the whole line is left out.
  b->userDelimiter.text.clear();
  Apply(r);
  EXPECT_EQ(Read(UserRptrc()).find("FieldDelimiter"), std::string::npos);
  Close(r);
  // a file without formats gets none
  fs::remove(UserRptrc());
  r = Open();
  Apply(r);
  EXPECT_EQ(Read(UserRptrc()).find("FMT"), std::string::npos);
  Close(r);
}

TEST_F(ExpSu, TheUsersCopyIsReadFirstAndTheOnlyOneWritten) {
  Write(SysRptrc(), "FieldDelimiter   Tab\n");
  QoTUiPageRec* r = Open();
  EXPECT_EQ(QoUiChoiceGetIndex0(&B(r)->delimiter), 2);  // no user copy: the installation's
  QoUiChoiceSetIndex(&B(r)->delimiter, 3);
  Apply(r);
  Close(r);
  EXPECT_EQ(Read(SysRptrc()), "FieldDelimiter   Tab\n");
  r = Open();
  // The installation's file still says Tab, so a 3 can only come from the user's copy.
  EXPECT_EQ(QoUiChoiceGetIndex0(&B(r)->delimiter), 3);
  Close(r);
  // the engine's exports read the same settings
  QoRptExportOptionsResetForTest();
  QoErr err = 0;
  QoRptReadExportOptions(sat.c_str(), err);
  EXPECT_EQ(QoRptExportOptions().delimiter, " ");
  // The options are shared by the whole process, so the space delimiter must not reach later
  // tests.
  QoRptExportOptionsResetForTest();
}

TEST_F(ExpSu, AFileThatCannotBeWrittenIsToldAndNothingIsLost) {
  Write(UserRptrc(), "FieldDelimiter   Tab\n");
  QoTUiPageRec* r = Open();
  ASSERT_NE(r, nullptr);
  // the user's copy replaced by a folder: no file can be renamed over it
  fs::remove(UserRptrc());
  // The file has to be removed first, since no folder can be made under its name. The inner folder
  // x later shows that the failed save left everything in place.
  fs::create_directories(UserRptrc() + "/x");
  QoUiChoiceSetIndex(&B(r)->delimiter, 1);
  Apply(r);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0], "The export options could not be saved to|" + UserRptrc());
  EXPECT_TRUE(fs::is_directory(UserRptrc() + "/x"));
  Close(r);
}

TEST_F(ExpSu, ThePageStandsAloneAndNeedsItsObject) {
  QoErr e = 0;
  auto* l = reinterpret_cast<const QoTUiLayout*>(
      ExecFirst(sat.c_str(), QO_LOCAL, "UiLayoutReportStyleExportSetup", 0, e));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->flags, QO_UI_PAGE_STANDALONE | 1);
  auto* help = reinterpret_cast<const char*>(
      ExecFirst(sat.c_str(), QO_LOCAL, "UiHelpReportStyleExportSetup", 0, e));
  ASSERT_NE(help, nullptr);
  EXPECT_STREQ(help, "Report_Style_Export");
  int32_t n = 0;
  // The handler is taken from the method table and called directly, so the test can pass it a null
  // path.
  const QoTMethod* m = QoUiRptExpSuMethods(&n);
  QoTHandlerFn init = nullptr;
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(m[i].name, "UiInitReportStyleExportSetup") == 0) init = m[i].handler;
  ASSERT_NE(init, nullptr);
  e = 0;
  EXPECT_EQ(init(sat.c_str(), 0, 0, e), 0u);
  EXPECT_EQ(e, 11002u);
  // Cleared so that the first call's 11002 can't pass for the second's.
  e = 0;
  // The first word is non-zero this time, so it is the null path that must bring the error.
  EXPECT_EQ(init(nullptr, 1, 0, e), 0u);
  EXPECT_EQ(e, 11002u);
}

}  // namespace
