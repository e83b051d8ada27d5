// The report window: its record and menus, Save As, Export, the last report directory,
// printing, refresh and a removed object.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "RptWinWorld.h"
#include "core/QoUtPrinterInfo.h"

namespace {

using rptwin::World;
namespace fs = std::filesystem;

class RpReport : public World {
 protected:
  CQoWnd* Open(const char* style = "Fixed Position", double* iv = nullptr, double* step = nullptr) {
    QoErr err = 0;
    EXPECT_NE(Display(style, iv, step, &err), 0u) << err;
    return Windows().empty() ? nullptr : Windows().back();
  }
  std::string Out(const std::string& name) {
    fs::create_directories(root + "/out");
    return root + "/out/" + name;
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> l;
    size_t at = 0;
    while (at < text.size()) {
      size_t nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      l.push_back(text.substr(at, nl - at));
      at = nl + 1;
    }
    return l;
  }
};

TEST_F(RpReport, OpensWithItsMenusAndTheReportText) {
  CQoWnd* w = Open();
  ASSERT_NE(w, nullptr);
  QoTUiRpReportData* rec = Rec(w);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->window, w);
  EXPECT_EQ(rec->objData, Data(sat));
  EXPECT_EQ(rec->linesPerPage, 65);
  ASSERT_NE(rec->text.text, nullptr);
  ASSERT_NE(rec->style->ReportText, nullptr);
  // the window's text is the report the engine built from the window's own copy
  EXPECT_NE(rec->style, reinterpret_cast<QoTRptStyle*>(0));
  EXPECT_STREQ(rec->text.text, rec->style->ReportText);
  EXPECT_NE(std::string(rec->text.text).find("Fixed position and velocity"), std::string::npos);
  EXPECT_EQ(std::string(rec->text.data), "Data");
  EXPECT_EQ(rec->text.settings, nullptr);  // the style sets no size and no colours
  const auto& m = w->Menus();
  ASSERT_EQ(m.size(), 3u);
  struct Row {
    const char* label;
    int32_t id;
  } file[] = {{"&Save As...\tCtrl-S", 3500}, {"&Export...\tCtrl-E", 3501},
              {"Export Complete...", 3502},  {"Export Setup...", 3503},
              {"&Print\tCtrl-P", 0xE107},    {"&Refresh\tCtrl-R", 3504},
              {"&Units...\tCtrl-U", 3505},   {"&Close", 3506}};
  EXPECT_EQ(m[0].title, "File");
  ASSERT_EQ(m[0].items.size(), std::size(file));
  for (size_t i = 0; i < std::size(file); ++i) {
    EXPECT_EQ(m[0].items[i].label, file[i].label);
    EXPECT_EQ(m[0].items[i].id, file[i].id) << file[i].label;
  }
  ASSERT_EQ(m[1].items.size(), 3u);
  EXPECT_EQ(m[1].items[0].label, "&Copy\tCtrl-C");
  EXPECT_EQ(m[1].items[1].label, "Select &All\tCtrl-A");
  EXPECT_EQ(m[1].items[2].label, "&Find\tCtrl-F");
  EXPECT_EQ(m[2].title, "&Help");
  // the menu's items by name and their actions
  const char* names[] = {"SaveAs", "Export",  "ExportComplete", "ExportSetup",
                         "Print",  "Refresh", "Units"};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(rec->menu->items[i].name, names[i]);
  EXPECT_EQ(rec->menu->items[3].sub->page, "ReportStyleExportSetup");
  EXPECT_EQ(rec->menu->items[6].sub->page, "ReportStyleContentUnit");
  EXPECT_EQ(rec->menu->items[1].file->filters, (std::vector<std::string>{".csv", ".*"}));
  QoErr e = 0;
  auto* help = reinterpret_cast<const char*>(
      ExecFirst(sat.c_str(), QO_LOCAL, "UiHelpReportCreateData", 0, e));
  ASSERT_NE(help, nullptr);
  EXPECT_STREQ(help, "Report_Tool");
  EXPECT_EQ(QoUiOpenWindows().back()->title, "Report:  sat - Fixed Position");
}

TEST_F(RpReport, WithoutALoadedStyleTheWindowSaysSo) {
  int32_t n = 0;
  const QoTMethod* m = QoUiRpReportMethods(&n);
  QoTHandlerFn init = nullptr, free = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    if (std::strcmp(m[i].name, "UiInitReportCreateData") == 0) init = m[i].handler;
    if (std::strcmp(m[i].name, "UiFreeReportCreateData") == 0) free = m[i].handler;
  }
  ASSERT_TRUE(init && free);
  QoErr e = 0;
  QoTRptStyle* none = QoRptStyleNew(e);
  QoWord block[6] = {0, 0, 0, 0, 0, 0};
  QoWord pr = init(sat.c_str(), reinterpret_cast<QoWord>(none), reinterpret_cast<QoWord>(block), e);
  ASSERT_NE(pr, 0u);
  auto* rec = static_cast<QoTUiRpReportData*>(reinterpret_cast<QoTUiPageRec*>(pr)->valueBlock);
  EXPECT_STREQ(rec->text.text, "Selected style DOES NOT EXIST within the file system!");
  free(sat.c_str(), 0, pr, e);
  QoRptStyleFree(none, e);
}

TEST_F(RpReport, SaveAsWritesTheShownTextAndTellsWhenItCannot) {
  CQoWnd* w = Open();
  ASSERT_NE(w, nullptr);
  const std::string shown = Rec(w)->text.text;
  const std::string file = Out("report.txt");
  ui.files = {{file}};
  ASSERT_TRUE(w->Command(IdOf(w, "Save As...")));
  EXPECT_EQ(Read(file), shown);
  EXPECT_TRUE(ui.boxes.empty());
  // the dialog started in the database folder, the next one starts where this one chose
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].startDir, QoRptGetDatabaseDir());
  EXPECT_EQ(ui.dialogs[0].title, "Save As");
  EXPECT_EQ(QoUiRpLastReportDir(), root + "/out");
  ui.files = {{root + "/no/such/dir/report.txt"}};
  ASSERT_TRUE(w->Command(IdOf(w, "Export...")));
  EXPECT_EQ(ui.dialogs.back().startDir, root + "/out");
  ui.boxes.clear();
  ui.files = {{root + "/no/such/dir/report.txt"}};
  ASSERT_TRUE(w->Command(IdOf(w, "Save As...")));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0], "The report could|not be saved!");
  EXPECT_EQ(Rec(w)->text.text, shown);
  EXPECT_FALSE(fs::exists(root + "/no/such/dir/report.txt"));
  // a window opened later starts in the last directory too
  ui.files = {{}};
  CQoWnd* second = Open();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->Command(IdOf(second, "Save As...")));
  EXPECT_EQ(ui.dialogs.back().startDir, root + "/no/such/dir");
}

// The export options of the installation's rptrc; the rows read back as delimited text.
TEST_F(RpReport, ExportWritesTheRowsUnderTheExportOptions) {
  Write(install + "/PyxData/Styles/rptrc", "FieldDelimiter   SemiColon\nQuotes            All\n");
  double iv[2] = {t0, t0 + 600}, step = 60;
  CQoWnd* w = Open("Fixed Position", iv, &step);
  ASSERT_NE(w, nullptr);
  const std::string file = Out("rows.csv");
  ui.files = {{file}};
  ASSERT_TRUE(w->Command(IdOf(w, "Export...")));
  EXPECT_TRUE(ui.boxes.empty());
  const std::vector<std::string> lines = Lines(Read(file));
  ASSERT_GE(lines.size(), 12u);
  // a header of seven quoted titles, then the rows
  auto fields = [](const std::string& l) {
    std::vector<std::string> f;
    size_t at = 0;
    while (at <= l.size()) {
      size_t end = l.find(';', at);
      if (end == std::string::npos) end = l.size();
      f.push_back(l.substr(at, end - at));
      at = end + 1;
    }
    return f;
  };
  const std::vector<std::string> head = fields(lines[0]);
  ASSERT_EQ(head.size(), 7u) << lines[0];
  EXPECT_EQ(head[1].substr(0, 2), "\"x");
  int rows = 0;
  for (size_t i = 1; i < lines.size() && !lines[i].empty(); ++i, ++rows) {
    const std::vector<std::string> f = fields(lines[i]);
    ASSERT_EQ(f.size(), 7u) << lines[i];
    for (const std::string& v : f)
      EXPECT_TRUE(v.size() >= 2 && v.front() == '"' && v.back() == '"') << v;
    // the report shows the same x
    const std::string x = f[1].substr(1, f[1].size() - 2);
    EXPECT_NE(std::string(Rec(w)->text.text).find(x), std::string::npos) << x;
  }
  // as many rows as the report has times: one a minute, the interval's ends included
  auto* sec = static_cast<QoTRptSection*>(Rec(w)->style->Sections->entries[0]);
  auto* line = static_cast<QoTRptLine*>(sec->Lines->entries[0]);
  auto* time = static_cast<QoTRptElement*>(line->Elements->entries[0]);
  ASSERT_NE(time->Data, nullptr);
  EXPECT_EQ(rows, static_cast<QoTRptElemData*>(time->Data->entries[0])->count);
  EXPECT_GE(rows, 11);
}

TEST_F(RpReport, AnExportThatCannotGoWhereChosenStaysInATemporaryFile) {
  CQoWnd* w = Open();
  ASSERT_NE(w, nullptr);
  const std::string chosen = root + "/no/such/dir/x.csv";
  ui.files = {{chosen}};
  ASSERT_TRUE(w->Command(IdOf(w, "Export...")));
  ASSERT_EQ(ui.boxes.size(), 1u);
  const std::string box = ui.boxes[0];
  const std::string head =
      "The report could not be exported to " + chosen + ".|It was exported to ";
  ASSERT_EQ(box.substr(0, head.size()), head);
  const std::string tmp =
      box.substr(head.size(), box.size() - head.size() - std::string(" instead!").size());
  ASSERT_TRUE(fs::exists(tmp)) << tmp;
  QoErr e = 0;
  QoUtTempFilesRemove(e);  // what the program does when it ends
  EXPECT_TRUE(fs::exists(tmp));
  EXPECT_FALSE(fs::exists(chosen));
}

// The print file goes through the report printer, set to write PostScript to a file; the
// pages are counted by ghostscript.
TEST_F(RpReport, PrintLaysTheReportOutOnThePrintersPages) {
  if (std::system("gs --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ghostscript (gs) is not installed";
  QoErr e = 0;
  auto* ps =
      reinterpret_cast<QoTPrintSettings*>(ExecFirst(sat.c_str(), QO_UPLOCAL, "PrintInfo", 0, e));
  ASSERT_NE(ps, nullptr);
  QoTPrinterInfo* pr = ps->report;
  pr->outputDevice = QO_PRINT_TO_FILE;
  pr->fileFormat = QO_PRINT_POSTSCRIPT;
  pr->linesPerPage = 65;
  pr->orientation = QO_PRINT_LANDSCAPE;
  const std::string out = Out("report.ps");
  QoMMemFree(pr->fileName, e);
  pr->fileName = QoUtFileNewText(out.c_str());
  // rows a minute apart: with the heading, 130 lines
  double step = 60;
  CQoWnd* w = nullptr;
  int32_t lines = 0;
  for (int rows = 100; rows < 140 && lines != 130; ++rows) {
    QoUiCloseRequestedWindows();
    double iv[2] = {t0, t0 + 60.0 * (rows - 1)};
    w = Open("Fixed Position", iv, &step);
    ASSERT_NE(w, nullptr);
    // what the print file holds: the report's pages as the engine lays them out
    auto* f = reinterpret_cast<char*>(
        QoRptOutput(sat.c_str(), Rec(w)->style, QO_RPT_OUT_PRINT, 65, nullptr, 0, &e));
    ASSERT_NE(f, nullptr);
    lines = static_cast<int32_t>(Lines(Read(f)).size());
    QoMMemFree(f, e);
  }
  ASSERT_EQ(lines, 130);
  ASSERT_TRUE(w->Command(QO_UI_CMD_PRINT));
  ASSERT_TRUE(fs::exists(out));
  const std::string cmd =
      "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox '" + out + "' 2>&1 | grep -c '^%%BoundingBox'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  int pages = 0;
  ASSERT_EQ(std::fscanf(p, "%d", &pages), 1);
  pclose(p);
  EXPECT_EQ(pages, 2);
  // the next print is laid out for this printer's page
  EXPECT_EQ(Rec(w)->linesPerPage, 66);
}

TEST_F(RpReport, RefreshBuildsAgainAndARemovedObjectRefusesEveryItem) {
  // the heading's date is the wall clock's: held still, so both builds carry the same one
  QoRptSetClockForTest([]() -> long long { return 1700000000; });
  CQoWnd* w = Open();
  ASSERT_NE(w, nullptr);
  const std::string before = Rec(w)->text.text;
  ASSERT_TRUE(w->Command(IdOf(w, "Refresh")));
  EXPECT_EQ(std::string(Rec(w)->text.text), before);
  QoErr e = 0;
  QoUtUnloadInst(sat.c_str(), e);
  ASSERT_EQ(e, 0u);
  ui.boxes.clear();
  EXPECT_FALSE(w->Command(IdOf(w, "Refresh")));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0],
            "The object associated with this window has been|removed. No more operations can be "
            "performed.");
  EXPECT_FALSE(w->Command(QO_UI_CMD_PRINT));
  // closing it frees what the window held, with no object to ask
  EXPECT_TRUE(w->Command(IdOf(w, "Close")));
  EXPECT_TRUE(Windows().empty());
}

}  // namespace
