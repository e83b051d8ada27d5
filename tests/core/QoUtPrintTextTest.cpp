/*
 * Lays out small text reports as PostScript, EPS, HP-GL/2 or plain text and compares the written
 * file with exact fragments. The fixture starts each test from fresh default settings and copies
 * the report record into rec, which the tests then adjust. Print writes the input, runs the layout
 * with rec and answers the file's content, so rec must be set before it is called. The last test
 * hands the PostScript and EPS output to Ghostscript, if that is installed, to prove that it can
 * be run.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/TempFolder.h"
#include "core/QoUtFile.h"
#include "core/QoUtPrintText.h"
#include "core/QoUtPrinterInfo.h"

namespace fs = std::filesystem;
using pyxtest::TempFolder;

namespace {

class PrintText : public testing::Test {
 protected:
  void SetUp() override {
    // The default printer name comes from this variable, so it has to go before the settings are
    // built by the Get call below.
    unsetenv("PRINTER");
    QoErr e;
    QoUtPrinterInfoFree(e);
    s = QoUtPrinterInfoGet(e);
    // Tests change this copy and not the shared settings, so a string literal put into
    // rec.fontName never reaches the record that QoUtPrinterInfoFree works on.
    rec = *s->report;  // the report defaults
  }
  void TearDown() override {
    QoErr e;
    QoUtPrinterInfoFree(e);
    QoUtTempFilesRemove(e);
    QoUtFileResetForTest();
  }
  // Lays the text out and answers what was written ("<none>" when nothing).
  std::string Print(const std::string& text, int32_t format) {
    std::string in = t.write("report.txt", text), out = t / "out";
    // A file left by an earlier Print in the same test must not pass for the output of this one.
    fs::remove(out);
    rec.fileFormat = format;
    // Starts as a nonzero value, so the check for 0 also proves that the call sets it.
    QoErr err = 5;
    const char* path = QoUtPrintTextFile(&rec, in.c_str(), out.c_str(), err);
    EXPECT_EQ(err, 0u);
    if (!path) return "<none>";
    EXPECT_EQ(std::string(path), out);
    return TempFolder::read(out);
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
      size_t j = text.find('\n', i);
      if (j == std::string::npos) j = text.size();
      out.push_back(text.substr(i, j - i));
      i = j + 1;
    }
    return out;
  }
  static int Count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + 1)) ++n;
    return n;
  }
  static std::string Repeat(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
  }
  QoTPrintSettings* s = nullptr;
  QoTPrinterInfo rec{};
  TempFolder t;
};

}  // namespace

TEST_F(PrintText, PostScriptOfAnEmptyReport) {
  // An empty report still counts as one page but has no showpage. The translate moves the origin
  // to the top of an 11 inch page, which is why the line positions in the other tests are
  // negative.
  EXPECT_EQ(Print("", QO_PRINT_POSTSCRIPT),
            "%!PS-Adobe-2.0\n%%BoundingBox: 0 0 612 792\n%%Pages: atend\n%%EndComments\n"
            "/Courier findfont 10 scalefont setfont\n/inch { 72 mul } def\n%%Page: 1 1\n"
            "0.0 inch 11.0 inch translate\n%%Trailer\n%%Pages: 1\n");
  EXPECT_EQ(Print("", QO_PRINT_EPS).substr(0, 24), "%!PS-Adobe-2.0 EPSF-2.0\n");
}

TEST_F(PrintText, PostScriptLayoutOfTheReportDefaults) {
  std::string ps = Print("first\nsecond", QO_PRINT_POSTSCRIPT);
  // Ten inches divided over 65 lines is 0.153846 inch a line. With 0.5 inch above, the first line
  // lies at -0.653846 and the second at -0.807692. The line end stays inside the string, and the
  // last line has none because the input has none.
  EXPECT_NE(ps.find("\n0.500000 inch -0.653846 inch moveto (first\n) show\n"), std::string::npos);
  EXPECT_NE(ps.find("\n0.500000 inch -0.807692 inch moveto (second) show\nshowpage\n%%Trailer\n"
                    "%%Pages: 1\n"),
            std::string::npos);
  // Exactly 65 lines fill one page, and the line end of the last one must not open a second. The
  // 66th line does, and it starts again at the position of a first line.
  ps = Print(Repeat(65), QO_PRINT_POSTSCRIPT);
  EXPECT_EQ(Count(ps, "showpage"), 1);
  EXPECT_NE(ps.find("%%Pages: 1\n"), std::string::npos);
  ps = Print(Repeat(66), QO_PRINT_POSTSCRIPT);
  EXPECT_EQ(Count(ps, "showpage"), 2);
  EXPECT_NE(ps.find("showpage\n%%Page: 2 2\n0.0 inch 11.0 inch translate\n"
                    "0.500000 inch -0.653846 inch moveto (line 65\n) show\n"),
            std::string::npos);
  EXPECT_NE(ps.find("%%Pages: 2\n"), std::string::npos);
  rec.orientation = QO_PRINT_LANDSCAPE;
  ps = Print("x\n", QO_PRINT_POSTSCRIPT);
  EXPECT_NE(ps.find("90.0 rotate 0.0 inch 0.0 inch translate\n"), std::string::npos);
  EXPECT_NE(ps.find("0.500000 inch -0.615385 inch moveto"), std::string::npos);  // -7.5/65 - .5
}

TEST_F(PrintText, LineWrap) {
  // 95 characters break into pieces of 90 and 5, and the line end goes with the last piece only.
  std::string line(95, 'a');
  line += "\n";
  rec.lineWrap = 1;
  std::string ps = Print(line, QO_PRINT_POSTSCRIPT);
  EXPECT_NE(ps.find("(" + std::string(90, 'a') + ") show\n"), std::string::npos);
  EXPECT_NE(ps.find("(aaaaa\n) show\n"), std::string::npos);
  rec.lineWrap = 0;
  ps = Print(line, QO_PRINT_POSTSCRIPT);
  EXPECT_NE(ps.find("(" + line + ") show\n"), std::string::npos);
  // a '(' at the 88th character begins the next piece in PostScript only
  rec.lineWrap = 1;
  std::string paren = std::string(87, 'b') + "(c)" + std::string(10, 'd') + "\n";
  ps = Print(paren, QO_PRINT_POSTSCRIPT);
  EXPECT_NE(ps.find("(" + std::string(87, 'b') + ") show\n"), std::string::npos);
  EXPECT_NE(ps.find("(\\(c\\)" + std::string(10, 'd') + "\n) show"), std::string::npos);
  rec.leftMargin = rec.rightMargin = 0.75;  // 90 characters in HP-GL/2 as well
  // HP-GL/2 breaks by count alone: 87 letters and "(c)" make up the 90 characters of the first
  // label.
  std::string pcl = Print(paren, QO_PRINT_HPGL);
  EXPECT_NE(pcl.find("LB" + paren.substr(0, 90) + "~;\n"), std::string::npos);
  // a line over 511 characters comes in pieces of the line buffer
  rec.lineWrap = 0;
  // With wrapping off, the 600 characters still split as 511 and 89, the second piece carrying the
  // line end.
  ps = Print(std::string(600, 'e') + "\n", QO_PRINT_POSTSCRIPT);
  EXPECT_NE(ps.find("(" + std::string(511, 'e') + ") show\n"), std::string::npos);
  EXPECT_NE(ps.find("(" + std::string(89, 'e') + "\n) show\n"), std::string::npos);
}

TEST_F(PrintText, ReportTextIsEscapedInPostScript) {
  // An unescaped parenthesis or backslash would end or alter the PostScript string, and the words
  // after it would run as operators.
  std::string ps = Print("a) show (x) (b\\ c\n", QO_PRINT_POSTSCRIPT);
  EXPECT_NE(ps.find("moveto (a\\) show \\(x\\) \\(b\\\\ c\n) show\n"), std::string::npos);
  // The name is written as a bare /name, where escaping is no help, so the delimiter characters
  // are dropped and the letters kept.
  rec.fontName = const_cast<char*>("Times(x)/{evil}");
  ps = Print("", QO_PRINT_POSTSCRIPT);
  EXPECT_NE(ps.find("\n/Timesxevil findfont 10 scalefont setfont\n"), std::string::npos);
}

TEST_F(PrintText, HpglLayoutOfTheReportDefaults) {
  // DT~ makes '~' the end of a label. If it were kept in the text, the PU and IN after it would
  // run as commands, so it is written as a blank.
  std::string pcl = Print("one\ntwo~;PU;IN\n", QO_PRINT_HPGL);
  // The escape character is kept apart because "\x1bE" in one literal would take the E as a
  // further hexadecimal digit.
  std::string E = "\x1b";
  EXPECT_EQ(pcl.substr(0, pcl.find("PA")),
            E + "E\n" + E +
                "%1B\nIN;\nCO\"HP-GL/2\";\nCO\"Pages: (atend)\";\nCO\"EndComments\";\n" + E +
                "%1A\n" + E + "&l2A\n" + E + "%1A\n" + E + "&l2A\n" + E + "&l0O\n" + E +
                "%1B\nSP1, TR0;\nSC 0, 612.000000, -792.000000, 0;\nCO\"Page: 1 1\";\n"
                "SD2,1, 4,10, 7,Courier;\nDT~;\n");
  EXPECT_NE(pcl.find("PA18.000000,-9.000000;\nLBone\n~;\n"), std::string::npos);
  // the label cannot be ended by the text
  EXPECT_NE(pcl.find("PA18.000000,-21.046154;\nLBtwo ;PU;IN\n~;\n"), std::string::npos);
  EXPECT_EQ(pcl.substr(pcl.size() - 24), "CO\"EndTrailer\";\n" + E + "%1A\n" + E + "E\n");
  // The printer is reset between pages, so scale, font and label terminator have to be sent again
  // for page two.
  pcl = Print(Repeat(66), QO_PRINT_HPGL);
  EXPECT_NE(pcl.find(E + "%1A\n" + E + "E\n" + E + "&l2A\n" + E + "&l0O\n" + E +
                     "%1B\nSP1, TR0;\nSC 0, 612.000000, -792.000000, 0;\nCO\"Page: 2 2\";\n"
                     "SD2,1, 4,10, 7,Courier;\nDT~;\nPA18.000000,-9.000000;\nLBline 65\n~;\n"),
            std::string::npos);
}

TEST_F(PrintText, PlainTextCopy) {
  rec.outputDevice = QO_PRINT_TO_FILE;
  // A form feed at the start of a line becomes a blank, while one inside a line is copied as it
  // stands.
  EXPECT_EQ(Print("\fpage two\nmid\fdle\n\f", QO_PRINT_TEXT), " page two\nmid\fdle\n ");
  rec.outputDevice = QO_PRINT_TO_PRINTER;
  // Plain text for the printer needs no laid-out file: the path is null, no file appears, and yet
  // Print sees an error code of 0.
  EXPECT_EQ(Print("x\n", QO_PRINT_TEXT), "<none>");
  EXPECT_FALSE(fs::exists(t / "out"));
  rec.outputDevice = QO_PRINT_TO_FILE;
  std::string in = t.write("r.txt", "x");
  QoErr err;
  EXPECT_EQ(QoUtPrintTextFile(&rec, in.c_str(), nullptr, err), nullptr);
}

TEST_F(PrintText, NoFileMeansNoPath) {
  QoErr err;
  std::string out = t / "out.ps";
  EXPECT_EQ(QoUtPrintTextFile(&rec, (t / "missing.txt").c_str(), out.c_str(), err), nullptr);
  EXPECT_EQ(err, 16u);
  EXPECT_FALSE(fs::exists(out));
  std::string in = t.write("r.txt", "x\n");
  // An output that cannot be created gives the same code, 16, as an input that cannot be opened.
  EXPECT_EQ(QoUtPrintTextFile(&rec, in.c_str(), (t / "no/folder/out.ps").c_str(), err), nullptr);
  EXPECT_EQ(err, 16u);
  // without an output path: a remembered temporary file
  setenv("TMPDIR", t.path().c_str(), 1);
  QoUtFileResetForTest();
  const char* tmp = QoUtPrintTextFile(&rec, in.c_str(), nullptr, err);
  // Cleared before the assertion, since a failed ASSERT leaves the test at once and would keep the
  // variable set for later tests.
  unsetenv("TMPDIR");
  ASSERT_NE(tmp, nullptr);
  // Copied because the path is still needed after the temporary files, and perhaps their
  // remembered names, are gone.
  std::string tmpPath = tmp;
  EXPECT_EQ(fs::path(tmpPath).parent_path(), fs::path(t.path()));
  EXPECT_EQ(TempFolder::read(tmpPath).substr(0, 14), "%!PS-Adobe-2.0");
  QoUtTempFilesRemove(err);
  EXPECT_FALSE(fs::exists(tmpPath));
}

namespace {

// Runs Ghostscript on the file; answers its exit status and what it printed.
int Ghostscript(const std::string& file, std::string& said) {
  // Standard error is merged into the pipe so that Ghostscript's messages reach the caller, and
  // the nullpage device runs the program without producing pages.
  std::string cmd = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + file + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  said.clear();
  while (std::fgets(buf, sizeof buf, p)) said += buf;
  int status = pclose(p);
  // The value from pclose is a wait status, not an exit code; a run ended by a signal is answered
  // as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(PrintText, GhostscriptAcceptsWhatIsWritten) {
  if (std::system("command -v gs >/dev/null 2>&1") != 0) GTEST_SKIP() << "gs not installed";
  std::string said;
  // the check itself: an unbalanced string is refused
  std::string broken = t.write("broken.ps",
                               "%!PS\n/Courier findfont 10 scalefont setfont\n"
                               "72 72 moveto (a) show) show\nshowpage\n");
  EXPECT_NE(Ghostscript(broken, said), 0);

  // Combines the hard cases: unbalanced parentheses, a backslash, more than 65 lines, a form feed
  // at a line start, and a line long enough to wrap that consists only of characters needing an
  // escape.
  std::string text =
      "Report (x) ) ( \\ end\n" + Repeat(70) + "\f(unbalanced\n" + std::string(200, '(') + "\n";
  for (int32_t wrap : {0, 1}) {
    for (int32_t orientation : {QO_PRINT_PORTRAIT, QO_PRINT_LANDSCAPE}) {
      for (int32_t format : {QO_PRINT_POSTSCRIPT, QO_PRINT_EPS}) {
        rec.lineWrap = wrap;
        rec.orientation = orientation;
        std::string ps = Print(text, format);
        std::string file = t.write("doc.ps", ps);
        EXPECT_EQ(Ghostscript(file, said), 0) << said;
        // The output is searched as well, so an error message fails the test even when the exit
        // status is 0.
        EXPECT_EQ(said.find("Error"), std::string::npos) << said;
      }
    }
  }
}
