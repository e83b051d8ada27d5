// The outputs: rptrc, delimited and laid-out export (read back by Python's csv module in a
// CTest of its own), saved and printed text, files written whole, post-processors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RptTestWorld.h"
#include "core/QoUtError.h"
#include "platform/PxProcess.h"
#include "platform/PxTemp.h"
#include "support/PyxTestText.h"

namespace {

using namespace rpttest;

// Reads the bytes in binary mode, so line ends and quotes compare exactly as they were written. A
// file that cannot be opened gives the empty string, the same as an empty file.
std::string ReadFileRptOutput(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes s as a JSON string for the manifest, quotes included: say "hi" becomes "say \"hi\"". Only
// the quote, backslash, newline, carriage return and tab are escaped, so a text with other control
// characters would make the manifest invalid JSON.
std::string Json(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\')
      out += '\\', out += c;
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out + "\"";
}

// The fixture of the output tests. Table() exercises quoting and column types, Sampled() has
// values that can be recomputed from sin and cos, and SetTexts() replaces the rows that the
// "Values" service answers.
class Output : public RptWorld {
 protected:
  // Two sections of "Values": v (real) with a text column, then k (integer) with it.
  QoTRptStyle* Table() {
    QoTRptStyle* s = NewStyle();
    QoTRptLine* a = AddLine(AddSection(s, "A", QO_RP_TIME_INDEPENDENT));
    // The comma in this title and the quotes in the next one make the header row need quoting too,
    // not just the data cells.
    AddElement(a, {"Values", "v", "Value, real", 0, "%.3f"});
    AddElement(a, {"Values", "txt", "Text \"quoted\"", 2, nullptr});
    QoTRptLine* b = AddLine(AddSection(s, "B", QO_RP_TIME_INDEPENDENT));
    AddElement(b, {"Values", "k", "Count", 1, nullptr});
    AddElement(b, {"Values", "txt", "Text", 2, nullptr});
    return s;
  }
  // A time-sampled report of Time, sin and cos.
  QoTRptStyle* Sampled() {
    QoTRptStyle* s = NewStyle();
    const double step = 1;
    // The interval 0 to 5 at step 1 gives six rows, at 0, 1, 2, 3, 4 and 5. The manifest of
    // FilesForTheIndependentReader repeats these numbers together with the titles and formats
    // below, so a change here must be made there as well.
    QoTRptLine* l = AddLine(AddSection(s, "S", QO_RP_TIME_SAMPLED, {{0, 5}}, &step));
    // The closing true marks Time as the independent element of the section.
    AddElement(l, {"Sine", "Time", "Time", 0, "%.2f", 0, true});
    AddElement(l, {"Sine", "s", "Sine", 0, "%.4f"});
    AddElement(l, {"Sine", "c", "Cosine", 0, "%.4f"});
    return s;
  }
  // Values and texts pair up by row. Each text stands for one quoting case: nothing special, a
  // comma, embedded quotes, a line break inside the field.
  static void SetTexts() {
    W().values = {1.5, -2.25, 1000, 0};
    W().texts = {"plain", "with, comma", "say \"hi\"", "two\nlines"};
  }
};

TEST_F(Output, RptrcBooleansAreTrueOnlyForTheirWords) {
  struct Case {
    const char* word;
    int32_t on;
  };
  // "E" and "ES" are pieces of YES and "yesno" begins with it, so a substring or prefix comparison
  // would wrongly switch these on. The letter case of the accepted words does not matter.
  const Case cases[] = {{"YES", 1}, {"y", 1},  {"On", 1},  {"true", 1}, {"1", 1}, {"n", 0},
                        {"E", 0},   {"NO", 0}, {"off", 0}, {"ES", 0},   {"0", 0}, {"yesno", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(QoRptOptionTrue(c.word), c.on) << c.word;
    // A read leaves the settings its file does not name as they were, so each word starts from the
    // defaults.
    QoRptExportOptionsResetForTest();
    Rptrc(std::string("SHOWSTARTSTOP ") + c.word + "\nALLQUOTES " + c.word + "\n");
    QoErr err = 0;
    QoRptReadExportOptions(kSat1, err);
    EXPECT_EQ(QoRptExportOptions().showStartStop, c.on) << c.word;
    EXPECT_EQ(QoRptExportOptions().allQuotes, c.on) << c.word;
  }
}

TEST_F(Output, RptrcDelimitersHeadersAndQuotes) {
  struct Case {
    const char* file;
    const char* delimiter;
    int32_t headers, allQuotes, charQuotes;
  };
  const std::string longWord(20000, 'x');
  const std::string longQuoted = "FIELDDELIMITER \"" + std::string(5000, '#') + "\"\n";
  // A row without a HEADERS or QUOTES line shows the defaults: headers for all sections, quotes on
  // character fields. QUOTES sets two flags at once: ALL gives allQuotes 1 and charQuotes 0, NONE
  // clears both, CHAR leaves only charQuotes. A line that starts with # has no effect, and an
  // unknown delimiter word such as bogus leaves the comma.
  const Case cases[] = {
      {"FIELDDELIMITER \"|\"\n", "|", QO_RPT_HEADERS_ALL, 0, 1},
      {"fielddelimiter tab\nHEADERS one\n", "\t", QO_RPT_HEADERS_ONE, 0, 1},
      {"FIELDDELIMITER   SEMICOLON\nQUOTES ALL\nHEADERS none\n", ";", QO_RPT_HEADERS_NONE, 1, 0},
      {"# FIELDDELIMITER TAB\nQUOTES none\n", ",", QO_RPT_HEADERS_ALL, 0, 0},
      {"FIELDDELIMITER twospace\nQUOTES CHAR\n", "  ", QO_RPT_HEADERS_ALL, 0, 1},
      {"FIELDDELIMITER bogus\n", ",", QO_RPT_HEADERS_ALL, 0, 1},
      {"FIELDDELIMITERS \"x y\"\n", "x y", QO_RPT_HEADERS_ALL, 0, 1},  // a prefix match
  };
  for (const Case& c : cases) {
    // Needed for the same reason as above: HEADERS none of the third case would otherwise still
    // hold in the fourth, which expects the default.
    QoRptExportOptionsResetForTest();
    Rptrc(c.file);
    QoErr err = 0;
    QoRptReadExportOptions(kSat1, err);
    EXPECT_EQ(QoRptExportOptions().delimiter, c.delimiter) << c.file;
    EXPECT_EQ(QoRptExportOptions().headers, c.headers) << c.file;
    EXPECT_EQ(QoRptExportOptions().allQuotes, c.allQuotes) << c.file;
    EXPECT_EQ(QoRptExportOptions().charQuotes, c.charQuotes) << c.file;
  }
  // Words of any length are read whole; a later read without a delimiter goes back to ",",
  // the other settings stay.
  Rptrc(longWord + " " + longQuoted + "HEADERS ONE\n");
  // There is no reset between the two reads below, because what carries over from the first to the
  // second is the thing tested. The first file also puts the delimiter keyword behind an unknown
  // word of 20000 characters on the same line.
  QoErr err = 0;
  QoRptReadExportOptions(kSat1, err);
  EXPECT_EQ(QoRptExportOptions().delimiter, std::string(5000, '#'));
  Rptrc("KEEPREPORTLINES yes\n");
  QoRptReadExportOptions(kSat1, err);
  EXPECT_EQ(QoRptExportOptions().delimiter, ",");
  // HEADERS ONE comes from the first file; the second one names only KEEPREPORTLINES.
  EXPECT_EQ(QoRptExportOptions().headers, QO_RPT_HEADERS_ONE);
  EXPECT_EQ(QoRptExportOptions().keepReportLines, 1);
}

TEST_F(Output, DefaultFormatsComeFromRptrcThenTheUnitsThenSixDecimals) {
  // DISTFMT is given twice and the later line wins, so %.4f is expected and not %.2f. The 300
  // digits in ANGLEFMT check that a long format comes back uncut.
  Rptrc("DISTFMT %.2f\nANGLEFMT %" + std::string(300, '1') + ".3f\nDISTFMT %.4f\n");
  QoErr err = 0;
  EXPECT_EQ(pyxtest::Take(QoRptDefaultFormat(kSat1, 0, nullptr, err)), "%.4f");
  EXPECT_EQ(pyxtest::Take(QoRptDefaultFormat(kSat1, 3, nullptr, err)),
            "%" + std::string(300, '1') + ".3f");
  // Neither format line covers 8, so the answer falls through to six decimals.
  EXPECT_EQ(pyxtest::Take(QoRptDefaultFormat(kSat1, 8, nullptr, err)), "%.6f");
}

// Elements the provider has no rows for (a link without the antenna terms asked) are left out of
// the export's header, and so out of its rows: the header's titles and each row's cells agree,
// in number and in order, with a missing element in the middle and one at the end.
TEST_F(Output, AnExportLeavesOutOfItsRowsTheElementsItsHeaderLeavesOut) {
  // Five elements are asked for, but only Time, s and c have rows. If the header dropped a title
  // and the rows kept an empty cell for it, the columns after Xmtr Azimuth would shift against
  // their titles.
  QoTRptStyle* s = NewStyle();
  const double step = 1;
  QoTRptLine* l = AddLine(AddSection(s, "S", QO_RP_TIME_SAMPLED, {{0, 3}}, &step));
  AddElement(l, {"Sine", "Time", "Time", 0, "%.1f", 0, true});
  AddElement(l, {"Sine", "Xmtr Azimuth", "Xmtr Azimuth"});
  AddElement(l, {"Sine", "s", "Sine", 0, "%.4f"});
  AddElement(l, {"Sine", "c", "Cosine", 0, "%.4f"});
  AddElement(l, {"Sine", "Rcvr Elevation", "Rcvr Elevation"});
  // The result must be the same whether or not the report lines are kept, so both settings are
  // compared with one expected list.
  for (const char* keep : {"NO", "YES"}) {
    Rptrc(std::string("FIELDDELIMITER COMMA\nQUOTES NONE\nHEADERS ONE\nKEEPREPORTLINES ") + keep +
          "\n");
    Run(s);
    QoErr err = 0;
    // Mode 4 writes no file: the returned word is a list of text lines that the caller deletes.
    // The entries are copied into strings first, because they are not to be used after the list is
    // gone.
    auto* lines = reinterpret_cast<QoTList*>(QoRptOutput(kSat1, s, 4, 0, nullptr, 0, &err));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(err, 0u);
    std::vector<std::string> got;
    for (int32_t i = 0; i < lines->count; ++i) got.push_back(static_cast<char*>(lines->entries[i]));
    QoUtListDelete(lines, err);
    // The titles are quoted even under QUOTES NONE, while the numbers stay bare. The row for time
    // 1 is 1.0 with sin 1 = 0.8415 and cos 1 = 0.5403, and the empty entry at the end closes the
    // section.
    const std::vector<std::string> want = {
        "\"Time\",\"Sine\",\"Cosine\"", "0.0,0.0000,1.0000",  "1.0,0.8415,0.5403",
        "2.0,0.9093,-0.4161",           "3.0,0.1411,-0.9900", ""};
    EXPECT_EQ(got, want) << "KEEPREPORTLINES " << keep;
  }
}

TEST_F(Output, FieldsAreQuotedAsDelimitedFilesNeed) {
  struct Case {
    const char* field;
    int32_t quote;
    const char* delimiter;
    const char* expect;
  };
  // A field is quoted when asked for, or when it holds the delimiter, a quote, a newline or a
  // carriage return; quotes inside it are doubled. So a,b is quoted for a comma delimiter but left
  // bare for a semicolon, and "ab:" stays bare because it ends in only half of "::".
  const Case cases[] = {
      {"plain", 0, ",", "plain"},
      {"plain", 1, ",", "\"plain\""},
      {"a,b", 0, ",", "\"a,b\""},
      {"a,b", 0, ";", "a,b"},
      {"say \"hi\"", 0, ",", "\"say \"\"hi\"\"\""},
      {"two\nlines", 0, ",", "\"two\nlines\""},
      {"cr\r", 0, "\t", "\"cr\r\""},
      {"a|b", 0, "|", "\"a|b\""},
      {"", 1, ",", "\"\""},
      // a delimiter of several characters counts only whole; none means no delimiter
      {"a::b", 0, "::", "\"a::b\""},
      {"a:b", 0, "::", "a:b"},
      {"ab:", 0, "::", "ab:"},
      {"a,b", 0, "", "a,b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QoRptDelimitedField(c.field, c.quote, c.delimiter), c.expect) << c.field;
}

// Writes every delimited and text output in every setting, with a manifest that the Python
// reader (read_exports.py) checks with its own csv module and its own arithmetic.
TEST_F(Output, FilesForTheIndependentReader) {
  // The variable lets the files outlast the test for the reader; unset or empty, they go to the
  // temporary directory.
  const char* env = std::getenv("PYX_RPT_EXPORT_DIR");
  const std::string dir = env && *env ? env : tmp_.path() + "/export";
  // Everything in the directory is deleted first, so no file of an earlier run is mistaken for a
  // new one. The variable must therefore name a directory that holds nothing else of value.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SetTexts();
  // The numbers are written out by hand and must match those in SetTexts(); the texts are taken
  // from the test world itself.
  std::string manifest = "{\"values\": [1.5, -2.25, 1000, 0], \"texts\": [";
  for (size_t i = 0; i < W().texts.size(); ++i) manifest += (i ? ", " : "") + Json(W().texts[i]);
  manifest += "], \"files\": [\n";
  bool first = true;
  struct Delim {
    const char* rptrc;
    const char* name;
    const char* value;
  };
  const Delim delims[] = {{"COMMA", "comma", ","}, {"TAB", "tab", "\t"}, {"\"|\"", "pipe", "|"}};
  // Three delimiters, three quote settings, three header settings and three modes give 81 files.
  for (const Delim& d : delims) {
    for (const char* quotes : {"ALL", "NONE", "CHAR"}) {
      for (const char* headers : {"ONE", "NONE", "ALL"}) {
        // All three settings are named each time, so none is left over from the combination
        // before.
        Rptrc(std::string("FIELDDELIMITER ") + d.rptrc + "\nQUOTES " + quotes + "\nHEADERS " +
              headers + "\n");
        for (int32_t mode : {3, 4, 5}) {
          QoTRptStyle* s = Table();
          Run(s);
          const std::string name = std::string("m") + std::to_string(mode) + "-" + d.name + "-" +
                                   quotes + "-" + headers + ".csv";
          const std::string file = dir + "/" + name;
          QoErr err = 0;
          QoWord r = QoRptOutput(kSat1, s, mode, 0, file.c_str(), 0, &err);
          ASSERT_NE(r, 0) << name;
          EXPECT_EQ(err, 0u) << name;
          if (mode == 4) {
            // Mode 4 ignores the wish for a file and answers lines, so the test writes them
            // itself, one newline after each entry, under the name the manifest will list.
            auto* lines = reinterpret_cast<QoTList*>(r);
            std::string all;
            for (int32_t i = 0; i < lines->count; ++i)
              all += std::string(static_cast<char*>(lines->entries[i])) + "\n";
            std::ofstream(file, std::ios::binary) << all;
            QoUtListDelete(lines, err);
          } else {
            // Modes 3 and 5 answer the name of the file they wrote, which here must be the one
            // asked for.
            EXPECT_EQ(pyxtest::Take(reinterpret_cast<char*>(r)), file);
          }
          manifest += std::string(first ? "" : ",\n") + "  {\"file\": " + Json(name) +
                      ", \"mode\": " + std::to_string(mode) + ", \"delimiter\": " + Json(d.value) +
                      ", \"quotes\": " + Json(quotes) + ", \"headers\": " + Json(headers) + "}";
          first = false;
        }
      }
    }
  }
  // The text outputs: built (0), printed with pages (1) and saved (2).
  Rptrc("");
  QoTRptStyle* s = Sampled();
  const std::string text = Build(s);
  std::ofstream(dir + "/m0.txt", std::ios::binary) << text;
  QoErr err = 0;
  // Without a file name the print output picks its own file and answers its name. The caller
  // removes the file and then frees the name, in that order, since the removal still needs it.
  char* printed = reinterpret_cast<char*>(QoRptOutput(kSat1, s, 1, 0, nullptr, 0, &err));
  ASSERT_NE(printed, nullptr);
  std::filesystem::copy_file(printed, dir + "/m1.txt",
                             std::filesystem::copy_options::overwrite_existing);
  std::remove(printed);
  QoMMemFree(printed, err);
  const std::string saved = dir + "/m2.txt";
  EXPECT_EQ(
      pyxtest::Take(reinterpret_cast<char*>(QoRptOutput(kSat1, s, 2, 0, saved.c_str(), 0, &err))),
      saved);
  // Saving must give the built text byte for byte.
  EXPECT_EQ(ReadFileRptOutput(saved), text);
  manifest +=
      ",\n  {\"file\": \"m0.txt\", \"mode\": 0}, {\"file\": \"m1.txt\", \"mode\": 1}, {\"file\": "
      "\"m2.txt\", \"mode\": 2}";
  // These figures, formats and titles restate Sampled(), so that the reader can compute the
  // expected rows on its own.
  manifest +=
      "\n], \"sampled\": {\"start\": 0, \"stop\": 5, \"step\": 1, \"formats\": [\"%.2f\", "
      "\"%.4f\", \"%.4f\"], "
      "\"titles\": [\"Time\", \"Sine\", \"Cosine\"]}}\n";
  std::ofstream(dir + "/manifest.json", std::ios::binary) << manifest;
}

TEST_F(Output, AnExportThatCannotWriteTheNamedFileSaysWhereItWent) {
  SetTexts();
  QoTRptStyle* s = Table();
  Run(s);
  // The folder does not exist, so both file exports have to go elsewhere: the answer is the name
  // of another file that really exists.
  for (int32_t mode : {3, 5}) {
    const std::string named = tmp_.path() + "/no/such/folder/out.csv";
    QoUtErrorRecorder posts;
    QoErr err = 0;
    const std::string written = pyxtest::Take(
        reinterpret_cast<char*>(QoRptOutput(kSat1, s, mode, 0, named.c_str(), 0, &err)));
    EXPECT_NE(written, named);
    EXPECT_TRUE(std::filesystem::exists(written)) << written;
    // Two things must be posted: a text that contains the path actually written, and one that is
    // exactly the path asked for.
    bool both = false;
    for (const auto& p : posts.posts()) both = both || (p.text.find(written) != std::string::npos);
    bool name = false;
    for (const auto& p : posts.posts()) name = name || p.text == named;
    EXPECT_TRUE(both && name) << mode;
    std::remove(written.c_str());
  }
}

// A cancelled laid-out export leaves the old file as it was.
TEST_F(Output, ACancelledExportKeepsTheOldFile) {
  SetTexts();
  QoTRptStyle* s = Table();
  Run(s);
  const std::string file = tmp_.write("old.csv", "old contents\n");
  // The progress display asks to stop by returning nonzero, and does so only for messages that
  // begin with the 12 characters "Writing line". The export is thus stopped while it is writing,
  // not before it starts. The view is static and its lambdas capture nothing, so they convert to
  // plain function pointers.
  static const QoTPctView view{[](const char*, int32_t) {},
                               [](double, const char* m, int32_t) -> int32_t {
                                 return std::strncmp(m, "Writing line", 12) == 0;
                               },
                               [](int32_t) {}};
  UsePctDisplay(&view);
  QoErr err = 0;
  EXPECT_EQ(QoRptOutput(kSat1, s, 5, 0, file.c_str(), 0, &err), 0);
  EXPECT_EQ(err, 1001u);
  // Put back at once, or later outputs would be cancelled by the same view.
  UsePctDisplay(nullptr);
  EXPECT_EQ(ReadFileRptOutput(file), "old contents\n");
}

TEST_F(Output, PrintFilePagesCarryTheirNumbers) {
  QoTRptStyle* s = Sampled();
  QoErr err = 0;
  // The report is built with the same mode and page length of 5 as the output call below; its text
  // is not needed and is freed.
  char* t = QoRptBuildReport(kSat1, s, 1, 5, err);
  QoMMemFree(t, err);
  char* file = reinterpret_cast<char*>(QoRptOutput(kSat1, s, 1, 5, nullptr, 0, &err));
  ASSERT_NE(file, nullptr);
  const std::string printed = ReadFileRptOutput(file);
  std::remove(file);
  QoMMemFree(file, err);
  // Page 1: number, headers, rows 0-1; page 2: number, headers (repeated), rows 2-4 ...
  const std::string hdr = "Time      Sine      Cosine";
  // The header line is 26 characters wide and "Page 1" takes 6, which leaves 20 spaces in front.
  // Searching backwards from position 0 and expecting 0 tests that the file starts with this line.
  EXPECT_EQ(printed.rfind(std::string(20, ' ') + "Page 1\n", 0), 0u)
      << printed;  // right-aligned to 26
  EXPECT_NE(printed.find("Page 2\n" + hdr), std::string::npos) << printed;
  EXPECT_NE(printed.find("Page 3\n"), std::string::npos) << printed;
}

// Scripts named by a style are started as one program with the file as its argument.
TEST_F(Output, PostProcessorsRunFromAnArgumentVector) {
  pyx::platform::RecordingLauncher rec;
  pyx::platform::setLauncherForTest(&rec);
  SetTexts();
  // A shell would split this name at the spaces and the semicolon and expand the tilde. It must
  // reach the launcher as one unbroken argument.
  const std::string script = "my script; rm -rf ~";
  for (int32_t mode : {2, 3, 5}) {
    QoTRptStyle* s = Table();
    Run(s);
    QoErr err = 0;
    char* t = QoRptBuildReport(kSat1, s, 0, 0, err);
    QoMMemFree(t, err);
    QoTRptPostProc* pp = QoRptStyleGetPostProc(s, mode);
    ASSERT_NE(pp, nullptr) << mode;
    // The script is switched on after the report has been run and built, so the one call recorded
    // below belongs to the output.
    pp->Use = 1;
    pp->ScriptName = Text(script);
    const std::string file = tmp_.path() + "/-out" + std::to_string(mode);
    rec.calls.clear();
    pyxtest::Take(reinterpret_cast<char*>(QoRptOutput(kSat1, s, mode, 0, file.c_str(), 0, &err)));
    ASSERT_EQ(rec.calls.size(), 1u) << mode;
    EXPECT_EQ(rec.calls[0], (std::vector<std::string>{script, file})) << mode;
  }
  // The recorder is a local object, so the launcher must stop pointing to it before the test ends.
  pyx::platform::setLauncherForTest(nullptr);
}

// The built report's post-processor is waited for; its output replaces the text only when
// it succeeded. The file it was handed is gone after it, and so is its name from those the
// program removes when it stops.
TEST_F(Output, TheReportPostProcessorIsWaitedForAndItsStatusChecked) {
  // The pause before writing makes a missing wait visible: a build that went on at once would
  // still find the old text.
  const std::string good =
      tmp_.write("good.sh", "#!/bin/sh\nsleep 0.2\nprintf 'rewritten\\n' > \"$1\"\n");
  // This one writes its output and then exits with 3, so the file alone looks usable and only the
  // exit status tells that it must be dropped.
  const std::string bad = tmp_.write("bad.sh", "#!/bin/sh\nprintf 'half' > \"$1\"\nexit 3\n");
  chmod(good.c_str(), 0755);
  chmod(bad.c_str(), 0755);
  struct Case {
    std::string script;
    bool rewritten;
  };
  const Case cases[] = {{good, true}, {bad, false}, {tmp_.path() + "/missing.sh", false}};
  const int held = pyx::platform::rememberedTempFileCount();
  for (const Case& c : cases) {
    QoTRptStyle* s = Sampled();
    // Post-processor 0 is the one for built text, so it has to be set before Build() runs.
    QoTRptPostProc* pp = QoRptStyleGetPostProc(s, 0);
    pp->Use = 1;
    pp->ScriptName = Text(c.script);
    QoUtErrorRecorder posts;
    const std::string text = Build(s);
    if (c.rewritten) {
      EXPECT_EQ(text, "rewritten\n");
      EXPECT_EQ(posts.errors(), 0);
    } else {
      // After a failure the caller still gets the report's own text, recognised by its Cosine
      // column, together with one error and a post that is exactly the script's name.
      EXPECT_NE(text.find("Cosine"), std::string::npos) << text;
      EXPECT_EQ(posts.errors(), 1) << c.script;
      bool named = false;
      for (const auto& p : posts.posts()) named = named || p.text == c.script;
      EXPECT_TRUE(named);
    }
    EXPECT_EQ(pyx::platform::rememberedTempFileCount(), held) << c.script;
  }
}

}  // namespace
