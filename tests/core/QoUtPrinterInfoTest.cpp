/*
 * Exercises the shared print settings: their defaults, the text they are saved as, and the readers
 * that load that text again. QoUtPrinterInfoGet builds the settings on first use and then answers
 * the same object until QoUtPrinterInfoFree drops it, so the fixture frees them around each test.
 * A report record and a graphics record sit side by side; top-level keywords may change both,
 * while a nested block changes its own. The helpers feed strings to the readers as streams and
 * collect what the writer produces.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoUtPrinterInfo.h"

namespace {

class PrinterInfo : public testing::Test {
 protected:
  void SetUp() override {
    const char* p = std::getenv("PRINTER");
    if (p) saved_ = p, hadPrinter_ = true;
    unsetenv("PRINTER");
    // Called when nothing may be held yet; the code 3 that this gives is ignored.
    Free();
  }
  void TearDown() override {
    Free();
    if (hadPrinter_) setenv("PRINTER", saved_.c_str(), 1);
  }
  static void Free() {
    QoErr e;
    QoUtPrinterInfoFree(e);
  }
  // Feeds the text to a reader as the stream of a file.
  template <class Fn>
  static void Feed(const std::string& text, Fn fn) {
    // The stream ends after the characters of the text, so the terminator is never read. It is
    // opened for reading only, which makes the const_cast harmless, and it belongs to Feed: fn
    // must not close it.
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(f, nullptr);
    fn(f);
    std::fclose(f);
  }
  static std::string Saved() {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    QoErr err;
    QoUtPrinterInfoSave(f, err);
    EXPECT_EQ(err, 0u);
    // The pointer and length of a memory stream are only settled once it is flushed or closed, so
    // the close comes before the copy. The buffer is then the caller's to free.
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
  }
  static QoErr LoadSection(const std::string& text) {
    // The loader stores its own result through the address passed as a word, apart from err, which
    // stays 0 even when that result is 3. The 77 shows whether anything was stored.
    QoErr where = 77;
    Feed(text, [&](FILE* f) {
      QoErr err;
      QoUtPrinterInfoLoad(f, reinterpret_cast<QoWord>(&where), err);
      EXPECT_EQ(err, 0u);
    });
    return where;
  }
  std::string saved_;
  bool hadPrinter_ = false;
};

}  // namespace

TEST_F(PrinterInfo, DefaultsAndThePrinterVariable) {
  setenv("PRINTER", "LaserA", 1);
  QoErr err;
  QoTPrintSettings* s = QoUtPrinterInfoGet(err);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(QoUtPrinterInfoGet(err), s);
  EXPECT_STREQ(s->report->printerName, "LaserA");
  // Compares addresses: both records point to one name and hold no copies of their own.
  EXPECT_EQ(s->graphics->printerName, s->report->printerName);
  ASSERT_EQ(s->numPrinters, 1);
  EXPECT_STREQ(s->printers[0].name, "LaserA");
  EXPECT_EQ(s->printers[0].command, nullptr);
  const QoTPrinterInfo &r = *s->report, &g = *s->graphics;
  EXPECT_EQ(r.orientation, 1);
  EXPECT_EQ(g.orientation, 0);
  EXPECT_EQ(r.leftMargin, 0.5);
  EXPECT_EQ(g.bottomMargin, 0.25);
  EXPECT_EQ(r.linesPerPage, 65);
  EXPECT_EQ(g.linesPerPage, 42);
  EXPECT_STREQ(r.fontName, "Courier");
  EXPECT_EQ(r.fontSize, 10);
  EXPECT_EQ(g.fontSize, 12);
  EXPECT_EQ(r.fileName, nullptr);
  QoUtPrinterInfoFree(err);
  EXPECT_EQ(err, 0u);
  // Nothing is left to free the second time, and that is reported as 3.
  QoUtPrinterInfoFree(err);
  EXPECT_EQ(err, 3u);
}

TEST_F(PrinterInfo, WritingTheDefaults) {
  QoErr err;
  QoUtPrinterInfoGet(err);
  std::string text = Saved();
  // The two blanks matter: they match a padded Printer keyword but neither "BEGIN PrinterInfo" nor
  // "OutputDevice       Printer".
  EXPECT_EQ(text.find("Printer  "), std::string::npos);
  EXPECT_EQ(text.find("BEGIN Printers"), std::string::npos);
  EXPECT_EQ(text.find("(null)"), std::string::npos);  // no file name: no Filename line
  // A search backwards from position 0 can only match there, so this tests how the text begins.
  EXPECT_EQ(text.rfind("\nBEGIN PrinterInfo\n\n    BEGIN GraphicsPrinterInfo\n\n"
                       "    Orientation        Landscape\n"
                       "        PageWidth          8.500000\n",
                       0),
            0u);
  EXPECT_NE(text.find("        Orientation        Portrait\n"), std::string::npos);
  EXPECT_NE(text.find("        FileFormat         Postscript\n"), std::string::npos);
  // The report's line, indented by eight blanks, also contains the four-blank form. The leading
  // line end makes sure the graphics record has a line of its own.
  EXPECT_NE(text.find("\n    FileFormat         Postscript\n"), std::string::npos);
  EXPECT_NE(text.find("        LineWrap           Off\n    OutputDevice       Printer\n"
                      "        FontStyle          Courier\n        FontSize           10\n"),
            std::string::npos);
  EXPECT_TRUE(text.size() > 16 && text.substr(text.size() - 16) == "END PrinterInfo\n");
}

TEST_F(PrinterInfo, TopLevelKeywords) {
  QoErr err;
  QoTPrintSettings* s = QoUtPrinterInfoGet(err);
  // Keywords are found whatever their case, and PAGEWIDTHS still counts as PageWidth. The comment
  // hides its PageWidth 99 up to the line end, and PageHeight 1 stands after the END and is not
  // read.
  EXPECT_EQ(LoadSection("Printer LaserB\n# a comment PageWidth 99\n PAGEWIDTHS 11 "
                        "orientation portrait OutputDevice file ColorMode 2 "
                        "FileFormat HPGL FileName /tmp/out.ps TopMargin x Font c "
                        "END PrinterInfo PageHeight 1"),
            0u);
  EXPECT_STREQ(s->report->printerName, "LaserB");
  EXPECT_EQ(s->graphics->printerName, s->report->printerName);
  EXPECT_EQ(s->graphics->pageWidth, 11.0);
  EXPECT_EQ(s->report->pageWidth, 11.0);
  EXPECT_EQ(s->report->pageHeight, 11.0);  // after the END
  EXPECT_EQ(s->graphics->orientation, 1);
  EXPECT_EQ(s->report->outputDevice, 1);
  // ColorMode reaches the graphics record only, unlike PageWidth and FileFormat, which go to both.
  EXPECT_EQ(s->graphics->colorMode, 2);
  EXPECT_EQ(s->report->colorMode, 0);
  EXPECT_EQ(s->report->fileFormat, 1);
  EXPECT_EQ(s->graphics->fileFormat, 1);
  // At this level HPGL also replaces the font name of the report and leaves that of the graphics
  // record alone.
  EXPECT_STREQ(s->report->fontName, "16602");
  EXPECT_STREQ(s->graphics->fontName, "Courier");
  EXPECT_STREQ(s->graphics->fileName, "/tmp/out.ps");
  // Each record has its own copy of the file name, whereas the printer name is one shared pointer.
  EXPECT_NE(s->graphics->fileName, s->report->fileName);
  EXPECT_EQ(s->report->topMargin, 0.5);  // "x" is no number
  ASSERT_EQ(s->numFonts, 1);
  EXPECT_STREQ(s->fonts[0].name, "Courier");
  EXPECT_EQ(s->fonts[0].size, 12);
  Free();
  // Without settings to fill, the loader stores 3 as its result.
  EXPECT_EQ(LoadSection("Printer x END PrinterInfo"), 3u);
}

TEST_F(PrinterInfo, NestedRecordBlocks) {
  QoErr err;
  QoTPrintSettings* s = QoUtPrinterInfoGet(err);
  LoadSection(
      "BEGIN ReportPrinterInfo LineWrap On FileFormat HPGL FontStyle Times-Roman FontSize 14 "
      "END ReportPrinterInfo "
      "BEGIN GraphicsPrinterInfo ORIENTATION portrait FileFormat DOSEPS SquareLayout 1 "
      "END GraphicsPrinterInfo END PrinterInfo");
  EXPECT_EQ(s->report->lineWrap, 1);
  EXPECT_EQ(s->report->fileFormat, 1);
  // The numbers depend on the record: 3 is DOSEPS here, but Text in the report record further
  // down.
  EXPECT_EQ(s->graphics->fileFormat, 3);
  EXPECT_STREQ(s->report->fontName, "Times-Roman");  // the block's HPGL leaves the font
  EXPECT_EQ(s->report->fontSize, 14);
  EXPECT_EQ(s->graphics->orientation, 1);
  EXPECT_EQ(s->report->orientation, 1);  // the default
  EXPECT_EQ(s->graphics->squareLayout, 1);
  // The whole word decides. "E", the last letter of TRUE, and "son", which contains "on", do not
  // switch wrapping on.
  struct {
    const char* word;
    int32_t wrap;
  } wraps[] = {{"On", 1}, {"Off", 0}, {"yes", 1}, {"TRUE", 1}, {"no", 0}, {"E", 0}, {"son", 0}};
  for (auto& c : wraps) {
    // The block readers start behind their BEGIN line, so the text holds only the body and its
    // END.
    Feed(std::string("LINEWRAP ") + c.word + " END ReportPrinterInfo",
         [&](FILE* f) { QoUtRptPrinterInfoLoad(f, err); });
    EXPECT_EQ(s->report->lineWrap, c.wrap) << c.word;
  }
  Feed("FileFormat Text END ReportPrinterInfo", [&](FILE* f) { QoUtRptPrinterInfoLoad(f, err); });
  EXPECT_EQ(s->report->fileFormat, 3);
  Feed("PageWidth 3", [&](FILE* f) { QoUtGfxPrinterInfoLoad(f, err); });  // ends with the file
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(s->graphics->pageWidth, 3.0);
  // A width in the graphics block leaves the report at its default, while the same keyword at the
  // top level sets both.
  EXPECT_EQ(s->report->pageWidth, 8.5);
}

TEST_F(PrinterInfo, FontsAndPrintersBlocks) {
  QoErr err;
  QoTPrintSettings* s = QoUtPrinterInfoGet(err);
  // A size is optional. After Times the reader meets "x", which is no number, so Times gets 12 and
  // "x" is taken as the name of the next font.
  Feed("Arial 9 Times x END Fonts", [&](FILE* f) { QoUtFontsLoad(f, err); });
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(s->numFonts, 3);
  EXPECT_STREQ(s->fonts[0].name, "Arial");
  EXPECT_EQ(s->fonts[0].size, 9);
  EXPECT_STREQ(s->fonts[1].name, "Times");
  EXPECT_EQ(s->fonts[1].size, 12);
  EXPECT_STREQ(s->fonts[2].name, "x");
  // read again: the fonts are known already
  Feed("Arial 11 END Fonts", [&](FILE* f) { QoUtFontsLoad(f, err); });
  EXPECT_EQ(s->numFonts, 3);
  EXPECT_EQ(s->fonts[0].size, 11);
  // A missing END is an error for this block, yet the font read before the end of the file is
  // kept.
  Feed("Helvetica 8", [&](FILE* f) { QoUtFontsLoad(f, err); });
  EXPECT_EQ(err, 9003u);
  EXPECT_EQ(s->numFonts, 4);

  // This block is read by lines. Blank lines, comments and carriage returns drop out, a repeated
  // printer takes the later command, and a printer without a command gets its name as the command.
  // "End Other" neither ends the block nor becomes a printer, and LaserC comes after the real end.
  Feed(
      "\n   # comment line\r\nLaserA lpr1\r\nLaserA lpr2\n  LaserB\nEnd Other\nEND "
      "Printers\nLaserC c",
      [&](FILE* f) { QoUtPrintersLoad(f, s, err); });
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(s->numPrinters, 2);
  EXPECT_STREQ(s->printers[0].name, "LaserA");
  EXPECT_STREQ(s->printers[0].command, "lpr2");
  EXPECT_STREQ(s->printers[1].command, "LaserB");
  Feed("LaserD d\n", [&](FILE* f) { QoUtPrintersLoad(f, s, err); });
  EXPECT_EQ(err, 9003u);
  EXPECT_EQ(s->numPrinters, 3);
  // Null settings are accepted without an error.
  Feed("x", [&](FILE* f) { QoUtPrintersLoad(f, nullptr, err); });
  EXPECT_EQ(err, 0u);
}

TEST_F(PrinterInfo, SectionReadsBackAsWritten) {
  QoErr err;
  QoTPrintSettings* s = QoUtPrinterInfoGet(err);
  QoUtPrinterAdd(s, "LaserA", "lpr", err);
  // The record takes the pointer that the call returns for a known printer instead of one to a
  // literal. The null command asks for the name without giving a new command.
  s->report->printerName = const_cast<char*>(QoUtPrinterAdd(s, "LaserA", nullptr, err));
  s->report->lineWrap = 1;
  s->report->fileFormat = 3;
  s->report->outputDevice = 1;
  s->report->pageWidth = 8.25;
  s->graphics->fileFormat = 2;
  s->graphics->blackBackground = 1;
  Feed("Courier 10 END Fonts", [&](FILE* f) { QoUtFontsLoad(f, err); });
  QoUtPrinterInfoSave(nullptr, err);
  EXPECT_EQ(err, 3u);
  std::string first = Saved();
  // Dropping the settings here means that what is checked below can only come from the saved text.
  Free();
  s = QoUtPrinterInfoGet(err);
  // through the section parser, as the preferences file is read
  QoErr where = 5;
  Feed(first, [&](FILE* f) {
    QoTList* table = QoDbParserCreate(err);
    // The table ties the section name to its loader and carries the address of where as the
    // loader's extra word, which is how the result gets back here.
    QoDbParserAddKeyword(table, "PrinterInfo", QoUtPrinterInfoLoad,
                         reinterpret_cast<QoWord>(&where), err);
    QoDbParserParse(f, table, nullptr, err);
    QoDbParserDelete(table, err);
  });
  EXPECT_EQ(where, 0u);
  EXPECT_EQ(s->report->fileName, nullptr);
  EXPECT_EQ(s->report->lineWrap, 1);
  EXPECT_EQ(s->report->fileFormat, 3);
  EXPECT_EQ(s->graphics->fileFormat, 2);
  EXPECT_EQ(s->report->pageWidth, 8.25);
  EXPECT_STREQ(s->report->printerName, "LaserA");
  EXPECT_EQ(s->graphics->printerName, nullptr);
  // Comparing the whole text also covers the fields that are not checked one by one.
  EXPECT_EQ(Saved(), first);
  // and once more: nothing doubles
  Feed(first.substr(first.find("BEGIN PrinterInfo") + 17), [&](FILE* f) {
    QoErr e;
    // The text starts behind the 17 characters of "BEGIN PrinterInfo", which the section parser
    // consumed in the first run. The 0 means that no address for a result is given.
    QoUtPrinterInfoLoad(f, 0, e);
  });
  EXPECT_EQ(s->numFonts, 1);
  EXPECT_EQ(Saved(), first);
}

TEST_F(PrinterInfo, OldFilesWithNullNames) {
  QoErr err;
  QoTPrintSettings* s = QoUtPrinterInfoGet(err);
  FILE* f = std::fopen(PYX_TEST_DATA_DIR "/core/PrinterInfoOld.ap", "rb");
  ASSERT_NE(f, nullptr);
  std::string word;
  // Takes the two opening words off the stream, so that the loader starts at the body of the
  // section as it does under the parser.
  QoDbReadWord(f, word);
  QoDbReadWord(f, word);
  ASSERT_EQ(word, "PrinterInfo");
  QoErr where = 1;
  QoUtPrinterInfoLoad(f, reinterpret_cast<QoWord>(&where), err);
  std::fclose(f);
  EXPECT_EQ(where, 0u);
  EXPECT_EQ(s->report->fileName, nullptr);
  EXPECT_EQ(s->graphics->fileName, nullptr);
  EXPECT_EQ(s->report->lineWrap, 0);  // "Son" holds "ON" but is not on
  EXPECT_EQ(s->graphics->colorMode, 1);
  EXPECT_EQ(s->numFonts, 2);
}
