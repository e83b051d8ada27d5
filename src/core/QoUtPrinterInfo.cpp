/*
 * Holds the print settings of the process, a graphics record and a report record with shared
 * tables of fonts and printers, and reads and writes them as the PrinterInfo block of a text
 * stream. The settings must be created by the getter first; the loaders that work on them report a
 * null argument otherwise. The main loader applies top level keywords to the records and hands
 * nested blocks to their own loaders, which go on reading the same stream up to their END line.
 * Records only borrow their printer name from the printer table, which owns the text. Bad or
 * missing values mostly leave the current setting in place.
 */
#include "core/QoUtPrinterInfo.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "platform/PxPath.h"

namespace {

// Null until QoUtPrinterInfoGet has built a complete set, and null again after
// QoUtPrinterInfoFree, which ends the life of every pointer handed out from it.
QoTPrintSettings* g_settings = nullptr;

char* NewText(const char* s) { return QoUtFileNewText(s); }

void SetText(char*& field, const char* value) {
  QoErr e;
  // The copy is made before the old text is freed, so `value` may point into the field itself, and
  // a failed allocation keeps the old text. A null value clears the field.
  char* t = value ? NewText(value) : nullptr;
  if (value && !t) return;
  QoMMemFree(field, e);
  field = t;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// True when the word begins with the key, so longer spellings are accepted: PRINTERNAME matches
// PRINTER, while PRINT does not. Where a longer word means something else, callers compare for
// equality instead.
bool Starts(const std::string& word, const char* key) {
  return word.compare(0, std::strlen(key), key) == 0;
}

// Words and numbers of the stream ("%s", "%lf", "%d"); a word that is not the number asked
// for is kept and read again as the next word.
class Reader {
 public:
  explicit Reader(FILE* f) : f_(f) {}
  bool word(std::string& w) {
    for (;;) {
      if (!pending_.empty()) {
        w.swap(pending_);
        pending_.clear();
      } else if (!QoDbReadWord(f_, w)) {
        return false;
      }
      // A word that starts with '#' opens a comment, and the stream is skipped to the next
      // newline. This holds for a kept remainder too: after the number in 12#note, the rest #note
      // is dropped as a comment.
      if (w[0] != '#') return true;
      int c;
      do c = std::getc(f_);
      while (c != EOF && c != '\n');
    }
  }
  bool number(double& v) {
    std::string w;
    if (!word(w)) return false;
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(w.c_str(), &end);
    // The word is no number, so it is kept and v stays unchanged. In "PageWidth Orientation
    // Portrait" the width keeps its value and Orientation is read next as a keyword.
    if (end == w.c_str()) {
      pending_ = w;
      return false;
    }
    // The tail of a word that begins with a number is read as the next word: 8.5in gives 8.5 and
    // leaves "in".
    if (*end) pending_ = end;
    v = d;
    return true;
  }
  bool integer(int32_t& v) {
    std::string w;
    if (!word(w)) return false;
    char* end = nullptr;
    long n = std::strtol(w.c_str(), &end, 10);
    if (end == w.c_str()) {
      pending_ = w;
      return false;
    }
    // Only whole digits are taken: 12.5 gives 12 and leaves ".5" as the next word.
    if (*end) pending_ = end;
    v = static_cast<int32_t>(n);
    return true;
  }
  FILE* stream() { return f_; }

 private:
  FILE* f_;
  std::string pending_;
};

// Builds a record with its defaults on a page of 8.5 by 11 inches: reports are upright with 65
// lines of 10 point Courier, graphics lie sideways with narrower margins.
QoTPrinterInfo* NewRecord(bool report, QoErr& err) {
  auto* r = QoMMemNew<QoTPrinterInfo>(err);
  if (!r) return nullptr;
  r->orientation = report ? QO_PRINT_PORTRAIT : QO_PRINT_LANDSCAPE;
  r->pageWidth = 8.5;
  r->pageHeight = 11.0;
  double m = report ? 0.5 : 0.25;
  r->leftMargin = r->rightMargin = r->topMargin = r->bottomMargin = m;
  r->linesPerPage = report ? 65 : 42;
  r->fontName = NewText("Courier");
  r->fontSize = report ? 10 : 12;
  // A record is not handed out without a font name; it is freed again and the caller sees the
  // memory error.
  if (!r->fontName) {
    QoErr e;
    QoMMemFree(r, e);
    err = QO_ERR_NO_MEMORY;
    return nullptr;
  }
  return r;
}

// The printer name is left alone on purpose: it points into the printer table, and freeing it here
// would free it twice.
void FreeRecord(QoTPrinterInfo* r) {
  if (!r) return;
  QoErr e;
  QoMMemFree(r->fileName, e);
  QoMMemFree(r->fontName, e);
  QoMMemFree(r, e);
}

int32_t Orientation(const std::string& w) {
  std::string u = Upper(w);
  // Any word that does not begin with PORTRAIT, misspelt ones included, means landscape.
  return Starts(u, "PORTRAIT") ? QO_PRINT_PORTRAIT : QO_PRINT_LANDSCAPE;
}

int32_t Device(const std::string& w) {
  // Any word that does not begin with FILE means the printer.
  return Starts(Upper(w), "FILE") ? QO_PRINT_TO_FILE : QO_PRINT_TO_PRINTER;
}

// Formats of the graphics record and the top level (DOSEPS) or of reports (TEXT).
int32_t Format(const std::string& w, bool report) {
  std::string u = Upper(w);
  if (Starts(u, "POSTSCRIPT")) return QO_PRINT_POSTSCRIPT;
  if (Starts(u, "EPS")) return QO_PRINT_EPS;
  if (Starts(u, "HPGL")) return QO_PRINT_HPGL;
  // The number 3 has two meanings, text in a report and DOSEPS elsewhere, so FormatText needs the
  // same flag to write the right word back. Unknown words fall through to PostScript.
  if (report ? Starts(u, "TEXT") : Starts(u, "DOSEPS")) return 3;
  return QO_PRINT_POSTSCRIPT;
}

// Files written before a missing name was left out carry the word "(null)".
void SetFileName(QoTPrinterInfo* r, const std::string& w) {
  SetText(r->fileName, w == "(null)" ? nullptr : w.c_str());
}

// The keywords that both nested blocks share; false when the word is none of them.
bool RecordKeyword(Reader& in, const std::string& key, QoTPrinterInfo* r, bool report) {
  std::string v;
  double d;
  if (Starts(key, "PRINTER")) {
    if (in.word(v)) {
      QoErr e;
      // The record gets the table's own copy of the name, not a new one. It becomes null when the
      // table cannot grow.
      r->printerName = const_cast<char*>(QoUtPrinterAdd(g_settings, v.c_str(), nullptr, e));
    }
  } else if (Starts(key, "ORIENTATION")) {
    if (in.word(v)) r->orientation = Orientation(v);
  } else if (Starts(key, "PAGEWIDTH")) {
    if (in.number(d)) r->pageWidth = d;
  } else if (Starts(key, "PAGEHEIGHT")) {
    if (in.number(d)) r->pageHeight = d;
  } else if (Starts(key, "LEFTMARGIN")) {
    if (in.number(d)) r->leftMargin = d;
  } else if (Starts(key, "RIGHTMARGIN")) {
    if (in.number(d)) r->rightMargin = d;
  } else if (Starts(key, "TOPMARGIN")) {
    if (in.number(d)) r->topMargin = d;
  } else if (Starts(key, "BOTTOMMARGIN")) {
    if (in.number(d)) r->bottomMargin = d;
  } else if (Starts(key, "OUTPUTDEVICE")) {
    if (in.word(v)) r->outputDevice = Device(v);
  } else if (Starts(key, "FILEFORMAT")) {
    if (in.word(v)) r->fileFormat = Format(v, report);
  } else if (Starts(key, "FILENAME")) {
    if (in.word(v)) SetFileName(r, v);
  } else {
    return false;
  }
  // Also true when the value was missing or unusable: the keyword itself was recognised, and the
  // caller must not try it as one of its own.
  return true;
}

// Reads a nested block up to END <name>; `more` handles the block's own keywords.
template <class More>
void ReadBlock(Reader& in, const char* endName, More more) {
  std::string w;
  while (in.word(w)) {
    std::string key = Upper(w);
    // An END that names another block is skipped together with its name and reading goes on. The
    // end of the stream closes the block silently.
    if (Starts(key, "END")) {
      std::string n;
      if (!in.word(n)) return;
      if (Starts(Upper(n), endName)) return;
      continue;
    }
    more(key);
  }
}

void AddFont(QoTPrintSettings* s, const char* name, int32_t size) {
  // A font already in the table only gets the new size, so names stay unique.
  for (int32_t i = 0; i < s->numFonts; ++i) {
    if (std::strcmp(s->fonts[i].name, name) == 0) {
      s->fonts[i].size = size;
      return;
    }
  }
  QoErr e;
  char* n = NewText(name);
  auto* grown = static_cast<QoTFontEntry*>(
      QoMMemAlloc(static_cast<size_t>(s->numFonts) + 1, sizeof(QoTFontEntry), e));
  // Both allocations are checked before the table is touched, so a failure leaves it as it was.
  if (!n || !grown) {
    QoMMemFree(n, e);
    QoMMemFree(grown, e);
    return;
  }
  // The entries move with their name pointers, so only the old array is freed afterwards, not the
  // names. The test avoids passing a null source to memcpy while the table is empty.
  if (s->numFonts)
    std::memcpy(grown, s->fonts, sizeof(QoTFontEntry) * static_cast<size_t>(s->numFonts));
  grown[s->numFonts] = QoTFontEntry{n, size};
  QoMMemFree(s->fonts, e);
  s->fonts = grown;
  ++s->numFonts;
}

const char* Text(const char* s) { return s ? s : "(null)"; }

void SaveRecordPage(FILE* f, const QoTPrinterInfo* r) {
  std::fprintf(f, "        PageWidth          %f\n", r->pageWidth);
  std::fprintf(f, "        PageHeight         %f\n", r->pageHeight);
  std::fprintf(f, "        LeftMargin         %f\n", r->leftMargin);
  std::fprintf(f, "        RightMargin        %f\n", r->rightMargin);
  std::fprintf(f, "        TopMargin          %f\n", r->topMargin);
  std::fprintf(f, "        BottomMargin       %f\n", r->bottomMargin);
}

const char* OrientationText(int32_t o) { return o == QO_PRINT_PORTRAIT ? "Portrait" : "Landscape"; }
const char* DeviceText(int32_t d) { return d == QO_PRINT_TO_FILE ? "File" : "Printer"; }
// The reverse of Format: each word written here is read back as the same number, provided the
// report flag is the same.
const char* FormatText(int32_t f, bool report) {
  switch (f) {
    case QO_PRINT_HPGL:
      return "HPGL";
    case QO_PRINT_EPS:
      return "EPS";
    case 3:
      return report ? "Text" : "DOSEPS";
    default:
      return "Postscript";
  }
}

}  // namespace

QoTPrintSettings* QoUtPrinterInfoGet(QoErr& err) {
  err = 0;
  if (g_settings) return g_settings;
  auto* s = QoMMemNew<QoTPrintSettings>(err);
  if (!s) return nullptr;
  s->report = NewRecord(true, err);
  s->graphics = s->report ? NewRecord(false, err) : nullptr;
  // If the second record fails, the first one is released too, so no half-built settings remain.
  if (!s->report || !s->graphics) {
    FreeRecord(s->report);
    QoErr e;
    QoMMemFree(s, e);
    err = QO_ERR_NO_MEMORY;
    return nullptr;
  }
  // Published only now that both records exist. QoUtPrinterAdd below works on the pointer it is
  // given and does not need this variable.
  g_settings = s;
  const char* printer = std::getenv("PRINTER");
  if (printer && *printer) {
    QoErr e;
    const char* stored = QoUtPrinterAdd(s, printer, nullptr, e);
    // Both records share one pointer into the table. If the name could not be stored they get
    // null, and the settings are still returned.
    s->report->printerName = s->graphics->printerName = const_cast<char*>(stored);
  }
  return s;
}

void QoUtPrinterInfoFree(QoErr& err) {
  err = 0;
  if (!g_settings) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  QoTPrintSettings* s = g_settings;
  // After this the table's names have no borrowers left among the records and can be freed below.
  FreeRecord(s->report);
  FreeRecord(s->graphics);
  QoErr e;
  for (int32_t i = 0; i < s->numPrinters; ++i) {
    QoMMemFree(s->printers[i].name, e);
    QoMMemFree(s->printers[i].command, e);
  }
  QoMMemFree(s->printers, e);
  for (int32_t i = 0; i < s->numFonts; ++i) QoMMemFree(s->fonts[i].name, e);
  QoMMemFree(s->fonts, e);
  QoMMemFree(s, e);
  g_settings = nullptr;
}

// Returns the table's own copy of the name, which stays valid until the settings are freed, even
// when the table grows. A null table or name gives null without an error.
const char* QoUtPrinterAdd(QoTPrintSettings* s, const char* name, const char* command, QoErr& err) {
  err = 0;
  if (!s || !name) return nullptr;
  for (int32_t i = 0; i < s->numPrinters; ++i) {
    QoTPrinterEntry& p = s->printers[i];
    if (std::strcmp(p.name, name) != 0) continue;
    // A null command means that none was given, so a known printer keeps the one it has. The name
    // is never replaced, because records may point to it.
    if (command && (!p.command || std::strcmp(p.command, command) != 0))
      SetText(p.command, command);
    return p.name;
  }
  QoErr e;
  char* n = NewText(name);
  char* c = command ? NewText(command) : nullptr;
  auto* grown = static_cast<QoTPrinterEntry*>(
      QoMMemAlloc(static_cast<size_t>(s->numPrinters) + 1, sizeof(QoTPrinterEntry), e));
  // All three allocations must succeed before the table changes; otherwise whatever was obtained
  // is released and the table stays as it was.
  if (!n || (command && !c) || !grown) {
    QoMMemFree(n, e);
    QoMMemFree(c, e);
    QoMMemFree(grown, e);
    err = QO_ERR_NO_MEMORY;
    return nullptr;
  }
  // Moves the entries with their pointers, so the texts stay where they are and names already
  // handed out remain good.
  if (s->numPrinters)
    std::memcpy(grown, s->printers, sizeof(QoTPrinterEntry) * static_cast<size_t>(s->numPrinters));
  grown[s->numPrinters] = QoTPrinterEntry{n, c};
  QoMMemFree(s->printers, e);
  s->printers = grown;
  ++s->numPrinters;
  return n;
}

QoWord QoUtPrinterInfoLoad(FILE* stream, QoWord data, QoErr& err) {
  err = 0;
  // The data word carries the address of an error variable, or 0. The outcome is reported there,
  // while `err` stays 0 even when the settings do not exist yet.
  QoErr* where = reinterpret_cast<QoErr*>(data);
  QoTPrintSettings* s = g_settings;
  if (!s || !stream) {
    if (where) *where = QO_ERR_NULL_ARG;
    return 0;
  }
  Reader in(stream);
  std::string w, v;
  double d;
  int32_t n;
  while (in.word(w)) {
    std::string key = Upper(w);
    // Only END PrinterInfo finishes the block; an END with another name is passed over.
    if (Starts(key, "END")) {
      if (!in.word(v)) break;
      if (Starts(Upper(v), "PRINTERINFO")) break;
    } else if (key == "BEGIN") {
      if (!in.word(v)) break;
      std::string block = Upper(v);
      QoErr e;
      // The loaders build their own readers on the same stream. This works because word() has just
      // emptied the outer reader's kept word, so nothing already read is withheld from them. Their
      // errors go into a local variable and do not stop the loading. A block with an unknown name
      // starts no loader, and its words are then taken as top level keywords.
      if (block == "FONTS")
        QoUtFontsLoad(stream, e);
      else if (block == "PRINTERS")
        QoUtPrintersLoad(stream, s, e);
      else if (block == "GRAPHICSPRINTERINFO")
        QoUtGfxPrinterInfoLoad(stream, e);
      else if (block == "REPORTPRINTERINFO")
        QoUtRptPrinterInfoLoad(stream, e);
    } else if (key == "FONT") {
      // Only the first letter decides: C or c means Courier, anything else Helvetica, in both
      // cases with size 12. The test is for equality because a prefix test would also catch other
      // words that begin with FONT.
      if (in.word(v)) AddFont(s, (v[0] == 'C' || v[0] == 'c') ? "Courier" : "Helvetica", 12);
    } else if (Starts(key, "PRINTER")) {
      if (in.word(v)) {
        QoErr e;
        char* stored = const_cast<char*>(QoUtPrinterAdd(s, v.c_str(), nullptr, e));
        // Top level values go to both records. A nested block that comes later can still change
        // one of them, since the last value read wins.
        s->graphics->printerName = s->report->printerName = stored;
      }
    } else if (Starts(key, "ORIENTATION")) {
      if (in.word(v)) s->graphics->orientation = s->report->orientation = Orientation(v);
    } else if (Starts(key, "PAGEWIDTH") || Starts(key, "PAGEHEIGHT") || Starts(key, "LEFTMARGIN") ||
               Starts(key, "RIGHTMARGIN") || Starts(key, "TOPMARGIN") ||
               Starts(key, "BOTTOMMARGIN")) {
      // Without a number both records keep their value, and the word that was found is read again
      // as the next keyword.
      if (!in.number(d)) continue;
      QoTPrinterInfo *g = s->graphics, *r = s->report;
      // The outer condition admits just six keywords, so the final else can only be the bottom
      // margin.
      if (Starts(key, "PAGEWIDTH"))
        g->pageWidth = r->pageWidth = d;
      else if (Starts(key, "PAGEHEIGHT"))
        g->pageHeight = r->pageHeight = d;
      else if (Starts(key, "LEFTMARGIN"))
        g->leftMargin = r->leftMargin = d;
      else if (Starts(key, "RIGHTMARGIN"))
        g->rightMargin = r->rightMargin = d;
      else if (Starts(key, "TOPMARGIN"))
        g->topMargin = r->topMargin = d;
      else
        g->bottomMargin = r->bottomMargin = d;
    } else if (Starts(key, "OUTPUTDEVICE")) {
      if (in.word(v)) s->graphics->outputDevice = s->report->outputDevice = Device(v);
    } else if (Starts(key, "COLORMODE")) {
      if (in.integer(n)) s->graphics->colorMode = n;
    } else if (Starts(key, "BLACKBACKGROUND")) {
      if (in.integer(n)) s->graphics->blackBackground = n;
    } else if (Starts(key, "SQUARELAYOUT")) {
      if (in.integer(n)) s->graphics->squareLayout = n;
    } else if (Starts(key, "FILEFORMAT")) {
      if (!in.word(v)) break;
      int32_t f = Format(v, false);
      s->graphics->fileFormat = s->report->fileFormat = f;
      // HP-GL/2 selects a typeface by number, and the page writer puts this name into its SD
      // instruction, so a name such as Courier would not serve. A FontStyle read later in the
      // report block replaces it. The FileFormat keyword inside that block does not make this
      // change.
      if (f == QO_PRINT_HPGL) SetText(s->report->fontName, "16602");
    } else if (Starts(key, "FILENAME")) {
      if (in.word(v)) {
        SetFileName(s->graphics, v);
        SetFileName(s->report, v);
      }
    }
  }
  // Also reached when the stream ends before END PrinterInfo, which is not reported as an error.
  if (where) *where = 0;
  return 0;
}

void QoUtGfxPrinterInfoLoad(FILE* stream, QoErr& err) {
  err = 0;
  if (!g_settings || !g_settings->graphics || !stream) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  QoTPrinterInfo* g = g_settings->graphics;
  Reader in(stream);
  // The end name is given in capitals because ReadBlock compares it with the uppercased word.
  ReadBlock(in, "GRAPHICSPRINTERINFO", [&](const std::string& key) {
    int32_t n;
    // The shared keywords are tried first, with false so that the format word DOSEPS is
    // understood; what remains belongs to graphics alone.
    if (RecordKeyword(in, key, g, false)) return;
    if (Starts(key, "COLORMODE")) {
      if (in.integer(n)) g->colorMode = n;
    } else if (Starts(key, "BLACKBACKGROUND")) {
      if (in.integer(n)) g->blackBackground = n;
    } else if (Starts(key, "SQUARELAYOUT")) {
      if (in.integer(n)) g->squareLayout = n;
    }
  });
}

void QoUtRptPrinterInfoLoad(FILE* stream, QoErr& err) {
  err = 0;
  if (!g_settings || !g_settings->report || !stream) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  QoTPrinterInfo* r = g_settings->report;
  Reader in(stream);
  ReadBlock(in, "REPORTPRINTERINFO", [&](const std::string& key) {
    std::string v;
    int32_t n;
    // The flag true makes TEXT a known format word for this record.
    if (RecordKeyword(in, key, r, true)) return;
    if (Starts(key, "LINEWRAP")) {
      if (in.word(v)) {
        r->lineWrap = QoDbYesWord(v) ? 1 : 0;
      }
    } else if (Starts(key, "FONTSTYLE")) {
      if (in.word(v)) SetText(r->fontName, v.c_str());
    } else if (Starts(key, "FONTSIZE")) {
      if (in.integer(n)) r->fontSize = n;
    }
  });
}

void QoUtFontsLoad(FILE* stream, QoErr& err) {
  err = 0;
  if (!g_settings || !stream) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  Reader in(stream);
  std::string w;
  while (in.word(w)) {
    if (Starts(Upper(w), "END")) {
      std::string n;
      if (!in.word(n)) break;
      if (Starts(Upper(n), "FONTS")) return;
      continue;
    }
    int32_t size = 12;
    // If the next word is no number, the font gets 12 points and the word is kept as the next
    // name: "Courier Helvetica 10" gives Courier 12 and Helvetica 10.
    if (!in.integer(size)) size = 12;
    AddFont(g_settings, w.c_str(), size);
  }
  // The stream ended without END Fonts. The fonts read so far stay in the table.
  err = QO_ERR_DB_PARSE;
}

void QoUtPrintersLoad(FILE* stream, QoTPrintSettings* settings, QoErr& err) {
  err = 0;
  if (!stream || !settings) return;
  std::string line;
  // Reads whole lines, not words, because the command is optional: a name alone on its line must
  // not take the next printer's name as its command.
  while (pyx::platform::readLine(stream, line)) {
    std::vector<std::string> words;
    size_t i = 0;
    // Cuts at most two words from the line and ignores the rest, so "laser lpr extra" gives the
    // name laser and the command lpr.
    while (words.size() < 2) {
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      if (i >= line.size()) break;
      size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
      words.push_back(line.substr(i, j - i));
      i = j;
    }
    // The test for an empty list has to come first, since a blank line has no first word to look
    // at.
    if (words.empty() || words[0][0] == '#') continue;
    if (Starts(Upper(words[0]), "END")) {
      if (words.size() > 1 && Starts(Upper(words[1]), "PRINTERS")) return;
      continue;
    }
    // A printer without a command gets its own name as the command.
    const std::string& command = words.size() > 1 ? words[1] : words[0];
    QoErr e;
    QoUtPrinterAdd(settings, words[0].c_str(), command.c_str(), e);
  }
  // Reached when END Printers never came; the printers already added remain.
  err = QO_ERR_DB_PARSE;
}

// Writes the keywords that the loaders understand, with the tables inside the PrinterInfo block so
// that QoUtPrinterInfoLoad meets them before its END line.
void QoUtPrinterInfoSave(FILE* f, QoErr& err) {
  err = 0;
  QoTPrintSettings* s = g_settings;
  if (!s || !f) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  std::fprintf(f, "\nBEGIN PrinterInfo\n\n");
  if (const QoTPrinterInfo* g = s->graphics) {
    std::fprintf(f, "    BEGIN GraphicsPrinterInfo\n\n");
    // A missing name is left out altogether, so that a later load does not take a placeholder word
    // for a printer.
    if (g->printerName) std::fprintf(f, "        Printer            %s\n", g->printerName);
    std::fprintf(f, "    Orientation        %s\n", OrientationText(g->orientation));
    SaveRecordPage(f, g);
    std::fprintf(f, "        OutputDevice       %s\n", DeviceText(g->outputDevice));
    std::fprintf(f, "        ColorMode          %d\n", g->colorMode);
    std::fprintf(f, "        BlackBackground    %d\n", g->blackBackground);
    std::fprintf(f, "        SquareLayout       %d\n", g->squareLayout);
    std::fprintf(f, "        FileFormat         %s\n", FormatText(g->fileFormat, false));
    if (g->fileName) std::fprintf(f, "        Filename           %s\n", g->fileName);
    std::fprintf(f, "    END GraphicsPrinterInfo\n\n");
  }
  if (const QoTPrinterInfo* r = s->report) {
    std::fprintf(f, "    BEGIN ReportPrinterInfo\n\n");
    if (r->printerName) std::fprintf(f, "        Printer            %s\n", r->printerName);
    std::fprintf(f, "        Orientation        %s\n", OrientationText(r->orientation));
    SaveRecordPage(f, r);
    // Tests for exactly 1, as the page writer does, so the word written agrees with how lines are
    // really wrapped.
    std::fprintf(f, "        LineWrap           %s\n", r->lineWrap == 1 ? "On" : "Off");
    std::fprintf(f, "    OutputDevice       %s\n", DeviceText(r->outputDevice));
    std::fprintf(f, "        FontStyle          %s\n", Text(r->fontName));
    std::fprintf(f, "        FontSize           %d\n", r->fontSize);
    std::fprintf(f, "    FileFormat         %s\n", FormatText(r->fileFormat, true));
    if (r->fileName) std::fprintf(f, "        Filename           %s\n", r->fileName);
    std::fprintf(f, "    END ReportPrinterInfo\n\n");
  }
  // An empty table gets no block at all. Each line holds name and size in the order QoUtFontsLoad
  // reads them.
  if (s->numFonts > 0) {
    std::fprintf(f, "BEGIN Fonts\n\n");
    for (int32_t i = 0; i < s->numFonts; ++i)
      std::fprintf(f, "        %s        %d\n", s->fonts[i].name, s->fonts[i].size);
    std::fprintf(f, "END Fonts\n\n");
  }
  if (s->numPrinters > 0) {
    std::fprintf(f, "BEGIN Printers\n\n");
    for (int32_t i = 0; i < s->numPrinters; ++i) {
      std::fprintf(f, "        %s", s->printers[i].name);
      // With a command, the newline below adds a blank line, which QoUtPrintersLoad skips; without
      // one, that newline is what ends the entry.
      if (s->printers[i].command) std::fprintf(f, "        %s\n", s->printers[i].command);
      std::fprintf(f, "\n");
    }
    std::fprintf(f, "END Printers\n\n");
  }
  std::fprintf(f, "END PrinterInfo\n");
}
