// Report outputs: the built text, the paged print file, the saved text, delimited export to a
// file or to lines, laid-out export; the export options file "rptrc", the default number
// formats and the post-processor scripts.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "platform/PxConfig.h"
#include "platform/PxProcess.h"
#include "platform/PxTemp.h"
#include "platform/PyxEventLoop.h"
#include "reports/QoReportOps.h"
#include "reports/QoRptErrors.h"
#include "reports/QoRptLib.h"
#include "reports/QoRptProgress.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

// the folders name the module its posts belong to
constexpr const char* kSource = __FILE__;

// A missing list counts as empty, so the loops in this file can run over absent sections, lines or
// data without a test of their own.
int32_t Count(const QoTList* l) { return l ? l->count : 0; }
// The index must be below Count(l), and T must be what the list really holds: neither is checked.
template <class T>
T* At(const QoTList* l, int32_t i) {
  return static_cast<T*>(l->entries[i]);
}
void Free(void* p) {
  QoErr e = 0;
  QoMMemFree(p, e);
}
// The text is a fresh allocation that passes to whoever receives it; texts used only briefly in
// this file are given back through Free.
char* NewText(const std::string& s) {
  QoErr e = 0;
  return QoDbNewText(s, e);
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An empty subject is passed on as null, so the post has no subject rather than an empty one.
void PostWhy(QoErr code, int line, const std::string& subject, const std::string& why) {
  QoUtErrorPost(code, kSource, line, subject.empty() ? nullptr : subject.c_str(), why.c_str());
}

// The rptrc files in search order: the user's own settings first, then the installation's.
std::vector<std::string> RptrcFiles(const char* path) {
  std::vector<std::string> out;
  QoErr e = 0;
  // Either folder may be unknown, so the answer has zero, one or two names. e is cleared between
  // the two, and a missing user folder does not keep the installation's file from being tried.
  if (const char* user = QoRptGetUserStyleDir(path, e)) out.push_back(std::string(user) + "/rptrc");
  e = 0;
  if (const char* sys = QoRptGetSystemStyleDir(0, e)) out.push_back(std::string(sys) + "/rptrc");
  return out;
}

FILE* OpenRptrc(const char* path) {
  // The first file that opens is used alone; the two are not merged. A user's rptrc with a single
  // keyword therefore hides every setting of the installation's.
  for (const std::string& f : RptrcFiles(path))
    if (FILE* file = std::fopen(f.c_str(), "rb")) return file;
  return nullptr;
}

// Words of a file, with "#" comments skipped to the end of their line; no length limit.
struct WordReader {
  FILE* f;
  // Answers false at the end of the file. A word beginning with # drops the rest of its line and
  // the search goes on behind it, while a # inside a word, as in a#b, stays part of it.
  bool Next(std::string& w) {
    w.clear();
    int c;
    while (true) {
      c = std::fgetc(f);
      if (c == EOF) return false;
      if (std::isspace(c)) continue;
      break;
    }
    while (c != EOF && !std::isspace(c)) {
      w += static_cast<char>(c);
      c = std::fgetc(f);
    }
    // The blank that ended the word goes back into the stream. For a line holding just "#" it is
    // the line end, and without it RestOfLine would swallow the following line as part of the
    // comment.
    if (c != EOF) std::ungetc(c, f);
    if (!w.empty() && w[0] == '#') {
      RestOfLine();
      return Next(w);
    }
    return true;
  }
  std::string RestOfLine() {
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') s += static_cast<char>(c);
    // A file with CR LF line ends would otherwise leave the CR at the end of the text.
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
  }
};

// The keyword must be given in capitals, as only the word is upper-cased. A longer word also
// matches: FieldDelimiters is taken as FIELDDELIMITER.
bool Begins(const std::string& word, const char* keyword) {
  return Upper(word).rfind(keyword, 0) == 0;
}

}  // namespace

// One set for the whole process. It keeps its values between reads, so a keyword missing from a
// newly read file leaves the earlier setting in force, apart from the delimiter.
QoTRptExportOptions& QoRptExportOptions() {
  static QoTRptExportOptions options;
  return options;
}

void QoRptExportOptionsResetForTest() { QoRptExportOptions() = QoTRptExportOptions{}; }

int32_t QoRptOptionTrue(const std::string& word) {
  return QoDbYesWord(word) || Upper(word) == "T" ? 1 : 0;
}

void QoRptReadExportOptionsInto(FILE* file, QoTRptExportOptions& o) {
  // Only settings named in the file are changed in o, so the caller decides the defaults by what o
  // holds beforehand. The file stays open and is the caller's to close.
  if (!file) return;
  static const char* const kDelimText[] = {",", ";", "\t", " ", "  "};
  WordReader r{file};
  std::string w, v;
  // a value matches a word when it begins with it
  auto is = [](const std::string& value, const char* word) { return value.rfind(word, 0) == 0; };
  while (r.Next(w)) {
    // the keywords in their order: a word is taken by the first it begins with
    if (Begins(w, "FIELDDELIMITER")) {
      // The rest of the line is read as a whole because a delimiter may itself be a blank, which
      // the word reader would skip.
      std::string rest = r.RestOfLine();
      const size_t b = rest.find_first_not_of(" \t");
      rest = b == std::string::npos ? "" : rest.substr(b);
      if (!rest.empty() && rest[0] == '"') {
        // The delimiter is the text between the quotes: for "|" the closing quote is at 2, so one
        // character is taken. Without a closing quote everything to the end of the line counts.
        const size_t q = rest.find('"', 1);
        o.userDelimiter = rest.substr(1, q == std::string::npos ? std::string::npos : q - 1);
        o.delimiterChoice = QO_RPT_DELIM_USER;
        o.delimiter = o.userDelimiter;
      } else {
        // A word that fits none of the known ones changes nothing, so the delimiter set before
        // remains.
        const std::string word = Upper(rest.substr(0, rest.find_first_of(" \t")));
        for (int32_t i = 0; i < 5; ++i)
          if (is(word, Upper(QO_RPT_DELIM_WORDS[i]).c_str())) {
            o.delimiterChoice = i;
            o.delimiter = kDelimText[i];
            break;
          }
      }
      continue;
    }
    int32_t* flag = nullptr;
    if (Begins(w, "KEEPREPORTLINES"))
      flag = &o.keepReportLines;
    else if (Begins(w, "SHOWSTARTSTOP"))
      flag = &o.showStartStop;
    if (!flag &&
        (Begins(w, "SHOWQUOTES") || Begins(w, "CHARACTERQUOTES") || Begins(w, "ALLQUOTES"))) {
      // the older keywords: a yes chooses, a no leaves the choice as it is
      const bool all = Begins(w, "ALLQUOTES");
      // ALLQUOTES sets allQuotes and clears charQuotes, the two others do the reverse, so at most
      // one of them is on after a yes.
      if (r.Next(v) && QoRptOptionTrue(v)) o.allQuotes = all ? 1 : 0, o.charQuotes = all ? 0 : 1;
      continue;
    }
    if (!flag && Begins(w, "QUOTES")) {
      if (!r.Next(v)) break;
      v = Upper(v);
      if (is(v, "ALL"))
        o.allQuotes = 1, o.charQuotes = 0;
      else if (is(v, "NONE"))
        o.allQuotes = 0, o.charQuotes = 0;
      else if (is(v, "CHAR"))
        o.allQuotes = 0, o.charQuotes = 1;
      continue;
    }
    if (!flag && Begins(w, "HEADERINQUOTES")) flag = &o.headerQuotes;
    if (flag) {
      // The last word of a file may lack its value; the flag then keeps what it had.
      if (r.Next(v)) *flag = QoRptOptionTrue(v);
      continue;
    }
    if (Begins(w, "HEADERS")) {
      if (!r.Next(v)) break;
      v = Upper(v);
      if (is(v, "ONE"))
        o.headers = QO_RPT_HEADERS_ONE;
      else if (is(v, "NONE"))
        o.headers = QO_RPT_HEADERS_NONE;
      else if (is(v, "ALL"))
        o.headers = QO_RPT_HEADERS_ALL;
      continue;
    }
    // Reached when no other keyword fitted. A word that is no format key either is passed over,
    // and reading goes on with the next word.
    for (int32_t i = 0; i < QO_RPT_NUM_FORMATS; ++i)
      if (Begins(w, QO_RPT_FORMAT_KEYS[i])) {
        // taken as written
        if (r.Next(v)) o.formats[i] = v, o.hasFormat[i] = 1;
        break;
      }
  }
}

void QoRptReadExportOptionsFrom(FILE* file) {
  QoTRptExportOptions& o = QoRptExportOptions();
  // The delimiter is the one setting cleared before reading. If an earlier file chose a semicolon
  // and this one names none, the result is the comma and not the old semicolon.
  o.delimiter.clear();
  o.delimiterChoice = 0;
  QoRptReadExportOptionsInto(file, o);
  // Also catches a delimiter written as an empty pair of quotes, which would run all the fields
  // together.
  if (o.delimiter.empty()) o.delimiter = ",", o.delimiterChoice = 0;
}

void QoRptReadExportOptions(const char* path, QoErr& err) {
  err = 0;
  FILE* f = OpenRptrc(path);
  if (!f) {
    QoRptExportOptions().delimiter = ",";
    return;
  }
  QoRptReadExportOptionsFrom(f);
  std::fclose(f);
}

std::string QoRptExportOptionsFile(const char* path) {
  // Searches in the same order as OpenRptrc and by actually opening, so the name answered is the
  // file whose settings are read. Empty when neither opens.
  for (const std::string& f : RptrcFiles(path))
    if (FILE* file = std::fopen(f.c_str(), "rb")) {
      std::fclose(file);
      return f;
    }
  return "";
}

std::string QoRptExportOptionsText(const QoTRptExportOptions& o) {
  std::string t;
  if (o.delimiterChoice == QO_RPT_DELIM_USER) {
    // An empty delimiter writes no line at all; when the file is read back, the comma takes its
    // place.
    if (!o.userDelimiter.empty()) t += "FieldDelimiter   \"" + o.userDelimiter + "\"\n";
  } else if (o.delimiterChoice >= 0 && o.delimiterChoice < 5) {
    t += std::string("FieldDelimiter   ") + QO_RPT_DELIM_WORDS[o.delimiterChoice] + "\n";
  }
  auto yes = [](int32_t v) { return v ? "Yes\n" : "No\n"; };
  t += std::string("KeepReportLines   ") + yes(o.keepReportLines);
  t += std::string("ShowStartStop     ") + yes(o.showStartStop);
  t += std::string("HeaderInQuotes    ") + yes(o.headerQuotes);
  t += std::string("Headers           ") + (o.headers == QO_RPT_HEADERS_ONE    ? "One\n"
                                            : o.headers == QO_RPT_HEADERS_NONE ? "None\n"
                                                                               : "All\n");
  // allQuotes is looked at first and so wins if both flags are set. The result is the single
  // Quotes keyword, not the older separate ones.
  t += std::string("Quotes            ") + (o.allQuotes    ? "All\n"
                                            : o.charQuotes ? "Char\n"
                                                           : "None\n");
  for (int32_t i = 0; i < QO_RPT_NUM_FORMATS; ++i) {
    if (!o.hasFormat[i]) continue;
    std::string key = QO_RPT_FORMAT_KEYS[i];
    key.resize(15, ' ');  // the value in column 16
    t += key + o.formats[i] + "\n";
  }
  return t;
}

void QoRptWriteExportOptions(const char* path, const QoTRptExportOptions& o, QoErr& err) {
  err = 0;
  QoErr e = 0;
  // Settings are written to the user's folder alone, even when the ones in force were read from
  // the installation. From then on the user's file is found first.
  const char* user = QoRptGetUserStyleDir(path, e);
  if (!user || e) {
    err = QO_RPT_ERR_MISSING;
    PostWhy(err, __LINE__, "rptrc", "the user's styles folder is not known");
    return;
  }
  const std::string file = std::string(user) + "/rptrc";
  std::error_code ec;
  // Its error is not looked at: if the folder could not be made, the save below fails and posts
  // the reason.
  std::filesystem::create_directories(user, ec);
  const int rc = pyx::platform::saveFileAtomically(file, QoRptExportOptionsText(o));
  if (rc) {
    err = static_cast<QoErr>(rc);
    PostWhy(err, __LINE__, file,
            std::string("the export options could not be written: ") +
                pyx::platform::saveErrorText(rc));
  }
}

std::string QoRptQuoteField(const std::string& field) {
  // A quote inside the field is doubled, so a"b becomes "a""b".
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

namespace {

// The field as a delimited file holds it, added to a row's text.
void AppendDelimitedField(std::string& out, std::string_view field, int32_t quote,
                          const std::string& delimiter) {
  // quotes, line ends and the delimiter make a field quoted: one look at each character
  bool must = false;
  const char first = delimiter.empty() ? '"' : delimiter[0];
  for (size_t i = 0; !quote && !must && i < field.size(); ++i) {
    const char c = field[i];
    // A delimiter of several characters counts only as a whole: with a delimiter of comma and
    // blank, the field "a,b" stays bare, while "a, b" is quoted.
    must = c == '"' || c == '\n' || c == '\r' ||
           (c == first && !delimiter.empty() && field.compare(i, delimiter.size(), delimiter) == 0);
  }
  if (!quote && !must) {
    out.append(field);
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string QoRptDelimitedField(const std::string& field, int32_t quote,
                                const std::string& delimiter) {
  std::string out;
  AppendDelimitedField(out, field, quote, delimiter);
  return out;
}

// ---------------------------------------------------------------- number formats

namespace {

// The formats of rptrc by dimension, read once per process. The first caller's path decides which
// file is read, and later changes to the file are not seen.
struct Formats {
  bool read = false;
  std::map<int32_t, std::string> byDimension;
};
Formats& TheFormats() {
  static Formats f;
  return f;
}

}  // namespace

void QoRptDefaultFormatResetForTest() { TheFormats() = Formats{}; }

char* QoRptDefaultFormat(const char* path, int32_t dimension, QoTList* unitSet, QoErr& err) {
  err = 0;
  // Three sources in turn: the rptrc format of the dimension, the format of its unit in the given
  // set, and six decimals. The answer is a new text in each case, which the caller frees.
  Formats& f = TheFormats();
  if (!f.read) {
    // Set before the file is tried, so a missing file is not looked for again at every number
    // format asked for.
    f.read = true;
    if (FILE* file = OpenRptrc(path)) {
      // the dimensions of the format keywords, in their order
      static const int32_t kDims[QO_RPT_NUM_FORMATS] = {0, 1, 3, 4, 11, 7, 8};
      // A local record receives the settings, so looking up a format leaves the shared export
      // options as they are.
      QoTRptExportOptions o;
      QoRptReadExportOptionsInto(file, o);
      // kDims runs parallel to the format keywords: the third keyword's format is stored under
      // dimension 3, the fifth's under 11. The two lists must keep the same order.
      for (int32_t i = 0; i < QO_RPT_NUM_FORMATS; ++i)
        if (o.hasFormat[i]) f.byDimension[kDims[i]] = o.formats[i];
      std::fclose(file);
    }
  }
  auto it = f.byDimension.find(dimension);
  if (it != f.byDimension.end()) return NewText(it->second);
  if (unitSet) {
    QoErr e = 0;
    if (QoTUtUnitSetEntry* u = QoUtUnitsSetFindEntry(dimension, unitSet, e))
      if (const char* fmt = QoUtUnitsGetFormat(u, e)) return NewText(fmt);
  }
  return NewText("%.6f");
}

// ---------------------------------------------------------------- post-processors

int32_t QoRptRunPostProcessor(QoTRptStyle* style, int32_t destination, const std::string& file,
                              int32_t wait, QoErr& err) {
  // Answers 0 when there is nothing to run or the program succeeded, -1 when it could not be
  // started, followed or finished, or ended by a signal, and otherwise its exit status. Without
  // wait, 0 says no more than that it started.
  err = 0;
  QoTRptPostProc* pp = style ? QoRptStyleGetPostProc(style, destination) : nullptr;
  if (!pp || !pp->Use || !pp->ScriptName || !*pp->ScriptName) return 0;
  // The script name comes from a style file that may be shared: it is one program, never a
  // shell line.
  std::vector<std::string> argv{pp->ScriptName};
  pyx::platform::appendFileOperand(argv, file);
  if (!wait) {
    const int rc = pyx::platform::launcher().start(argv);
    if (rc) {
      err = static_cast<QoErr>(rc);
      PostWhy(err, __LINE__, pp->ScriptName, "the report post-processor could not be started");
      return -1;
    }
    return 0;
  }
  int pid = 0;
  const int rc = pyx::platform::startChild(argv, pid);
  if (rc) {
    err = static_cast<QoErr>(rc);
    PostWhy(err, __LINE__, pp->ScriptName, "the report post-processor could not be started");
    return -1;
  }
  // Bounded wait that keeps the program answering.
  const int64_t deadline = pyx::MonotonicMs() + 60000;
  pyx::platform::ChildEnd end;
  while (true) {
    // Above 0 the child has ended and end is filled, below 0 it can no longer be followed, and 0
    // means it is still running.
    const int r = pyx::platform::childEnded(pid, end);
    if (r > 0) break;
    if (r < 0) {
      err = QO_RPT_ERR_OUTPUT;
      return -1;
    }
    if (pyx::MonotonicMs() > deadline) {
      // Without this the program would go on working on the file after the caller has been told
      // that it failed.
      pyx::platform::killChild(pid, end);
      err = QO_RPT_ERR_OUTPUT;
      PostWhy(err, __LINE__, pp->ScriptName, "the report post-processor did not end within 60 s");
      return -1;
    }
    // Pending events are handled inside this loop, so other code of the program may run before
    // this call returns. The short sleep keeps the wait from using a whole processor.
    pyx::CurrentEventLoop().PumpPending();
    usleep(2000);
  }
  // A child ended by a signal is reported the way a shell does it, as 128 plus the signal: signal
  // 9 shows as 137.
  if (end.signal || end.exitStatus != 0) {
    err = QO_RPT_ERR_OUTPUT;
    PostWhy(err, __LINE__, pp->ScriptName,
            "the report post-processor failed (exit status " +
                std::to_string(end.signal ? 128 + end.signal : end.exitStatus) +
                "); the report is shown as built");
    return end.signal ? -1 : end.exitStatus;
  }
  return 0;
}

// ---------------------------------------------------------------- building

namespace {

// The lines as one text, each followed by a line end, in a block sized before it is filled
// (the report can be megabytes: no growing copies). The first line is pushed to the right
// edge when the date stands there. Null for no lines.
char* Join(const QoTList* lines, bool dateRight, int32_t width, size_t& length) {
  length = 0;
  const int32_t n = Count(lines);
  if (!n) return nullptr;
  // The lengths are kept from the first pass, so the copying pass need not measure each line again
  // and fills exactly the block that was sized.
  std::vector<size_t> sizes(static_cast<size_t>(n));
  size_t total = 0, pad = 0;
  for (int32_t i = 0; i < n; ++i) {
    sizes[static_cast<size_t>(i)] = std::strlen(At<char>(lines, i));
    total += sizes[static_cast<size_t>(i)] + 1;
  }
  // With a width of 80 and a first line of 11 characters, 69 blanks go in front of it. A first
  // line that already fills the width gets none.
  if (dateRight && static_cast<int64_t>(sizes[0]) < width)
    pad = static_cast<size_t>(width) - sizes[0];
  total += pad;
  QoErr e = 0;
  // One byte more than total, for the closing zero; the length handed back does not count it.
  auto* out = static_cast<char*>(QoMMemAllocNoZero(total + 1, 1, e));
  if (!out) return nullptr;
  char* at = out;
  std::memset(at, ' ', pad);
  at += pad;
  for (int32_t i = 0; i < n; ++i) {
    std::memcpy(at, At<char>(lines, i), sizes[static_cast<size_t>(i)]);
    at += sizes[static_cast<size_t>(i)];
    *at++ = '\n';
  }
  *at = 0;
  length = total;
  return out;
}

bool ReadWhole(const std::string& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// A temporary file of the platform's own (removed at exit); the suffix is not kept.
std::string TempFile(const char*) {
  std::string path;
  // An empty name means that no file could be made, and callers must test for it before writing.
  if (pyx::platform::makeTempFile(pyx::platform::tempDir(), path) != 0) return {};
  return path;
}

bool Passes(QoTRptStyle* style, int32_t refetch, QoWord progress, QoErr& err) {
  // Without refetch the data already in the elements are kept and just converted to text again.
  // With it, an error in any of the four steps returns before the conversion.
  if (refetch) {
    QoTList* requests = QoRptProcessElements(style, progress, err);
    if (!err) QoRptCallServices(requests, err);
    if (!err) QoRptRefuseFailedProvider(requests, err);
    if (!err) QoRptFillElements(style, requests, progress, err);
    QoErr e = 0;
    if (requests) QoUtListDelete(requests, e);
    if (err) return false;
  }
  QoRptConvertElements(style, progress, err);
  return !err;
}

}  // namespace

namespace {

// Builds the report into the style's ReportText (the joined block itself: a long report is
// megabytes, copied no more than once). With `want`, the answer is the caller's text: the
// post-processed one when the style has a report post-processor, else a copy; without it the
// post-processor still runs and the answer is only whether the build succeeded.
char* Build(const char* path, QoTRptStyle* style, int32_t refetch, int32_t linesPerPage, bool want,
            bool& built, QoErr& err) {
  err = 0;
  built = false;
  if (!path || !style) {
    err = QO_RPT_ERR_MISSING;
    QoUtErrorPost(err, kSource, __LINE__, 0, err);
    err = QO_RPT_ERR_MISSING;
    return nullptr;
  }
  // The scope object lives to the end of the build, so the progress handle stays valid for all
  // passes and for the writing below.
  const QoRptProgressScope shown("Creating Report");
  const QoWord progress = shown.handle;
  if (!Passes(style, refetch, progress, err)) return nullptr;
  QoTRptText* text = QoRptTextNew(0, linesPerPage, err);
  if (!text) return nullptr;
  QoRptWriteHeader(path, style, text, err);
  QoRptWriteSections(path, style, text, "    ", progress, err);
  // Cancelling is the one writing error that ends the build. It comes before ReportText is
  // replaced, so the style keeps its previous report. Other errors are cleared below and the
  // report is kept as far as it was written.
  if (err == QO_RPT_ERR_CANCELLED) {
    QoErr e = 0;
    QoUtListDelete(text->pages, e);
    QoRptTextFree(text, e);
    return nullptr;
  }
  err = 0;
  size_t length = 0;
  Free(style->ReportText);
  style->ReportText = Join(text->lines, style->Date != 0, text->width, length);
  // Not a copy: it points to the text the style now owns, and is null when the report has no
  // lines.
  const char* report = style->ReportText;
  char* processed = nullptr;
  // A post-processor of the built report gets it in a file and may rewrite it.
  if (QoTRptPostProc* pp = QoRptStyleGetPostProc(style, QO_RPT_DEST_REPORT);
      pp && pp->Use && pp->ScriptName && *pp->ScriptName && report) {
    const std::string tmp = TempFile(".txt");
    // If the temporary file cannot be made or written, the post-processor is left out and the
    // built report is used without it.
    if (!tmp.empty() &&
        pyx::platform::saveFileAtomically(tmp, std::string_view(report, length)) == 0) {
      QoErr pe = 0;
      const int32_t rc = QoRptRunPostProcessor(style, QO_RPT_DEST_REPORT, tmp, 1, pe);
      std::string back;
      // The rewritten text is taken only when the caller wants it, the program ended with 0 and
      // the file is not empty. ReportText keeps the unprocessed report in every case.
      if (want && rc == 0 && !pe && ReadWhole(tmp, back) && !back.empty())
        processed = NewText(back);
    }
    if (!tmp.empty()) {
      std::remove(tmp.c_str());
      pyx::platform::forgetTempFile(tmp);  // gone: not one for the clean-up at exit
    }
  }
  if (style->EngineList) {
    QoErr e = 0;
    QoUtListDelete(style->EngineList, e);
  }
  // The style takes over the page list and keeps it after the text is freed; QO_RPT_OUT_PRINT
  // later lays out its pages from it. The pointer is cleared so that the list has a single owner.
  style->EngineList = text->pages;
  text->pages = nullptr;
  QoRptTextFree(text, err);
  built = true;
  if (!want) return nullptr;
  if (processed) return processed;
  // The placeholder goes to the caller alone: ReportText stays null, and the build still counts as
  // done.
  if (!report) return NewText("Data Unavailable");
  QoErr ce = 0;
  // The caller gets a text of its own to free, since the style keeps the original. The extra byte
  // copies the closing zero along.
  auto* copy = static_cast<char*>(QoMMemAllocNoZero(length + 1, 1, ce));
  if (copy) std::memcpy(copy, report, length + 1);
  return copy;
}

}  // namespace

char* QoRptBuildReport(const char* path, QoTRptStyle* style, int32_t refetch, int32_t linesPerPage,
                       QoErr& err) {
  bool built = false;
  // built is not passed on: here a null text is the sign of failure, and an empty report comes
  // back as a placeholder text instead.
  return Build(path, style, refetch, linesPerPage, true, built, err);
}

bool QoRptBuildReportText(const char* path, QoTRptStyle* style, int32_t refetch,
                          int32_t linesPerPage, QoErr& err) {
  bool built = false;
  Build(path, style, refetch, linesPerPage, false, built, err);
  // The answer of Build is null by design in this call, so built is what tells success from
  // failure.
  return built;
}

// ---------------------------------------------------------------- delimited export

namespace {

// A cell's text without its leading blanks.
std::string_view Trimmed(const char* s) {
  // The result is a view into s, valid as long as the cell's text is. A missing text becomes an
  // empty cell.
  if (!s) return {};
  while (*s == ' ') ++s;
  return s;
}

std::string DateText(double t, QoTList* units) {
  char in[64], out[256] = "";
  std::snprintf(in, sizeof in, "%.12f", t);
  QoErr e = 0;
  const int32_t from = QoUtUnitsGetInternalUnit(2, e);
  const int32_t to = units ? QoUtUnitsGetUnitInSet(2, units, e) : -1;
  // Without a unit set, or when one of the units is not found, the time is written as the plain
  // number with 12 decimals.
  if (from >= 0 && to >= 0)
    QoUtUnitsConvertText(in, from, out, to, e);
  else
    std::snprintf(out, sizeof out, "%s", in);
  return out;
}

}  // namespace

QoTRptDelimited::QoTRptDelimited(const char* path, QoTRptStyle* style, FILE* file,
                                 std::function<void(std::string_view)> toLines)
    : path_(path), style_(style), file_(file), toLines_(std::move(toLines)) {
  QoRptReadExportOptions(path, optionsErr_);
  // A copy of the shared options, taken right after reading them. Another export that reads its
  // options meanwhile cannot change the delimiter or quoting halfway through this one.
  o_ = QoRptExportOptions();
  QoErr e = 0;
  units_ = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "ReportCurrUnits", 0, e));
}

void QoTRptDelimited::Emit(std::string_view line) {
  // The line comes without its end: the file gets one added, while the receiver of lines gets the
  // bare text. Both may be set, and then both are served.
  if (file_) {
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
  }
  if (toLines_) toLines_(line);
}

void QoTRptDelimited::Begin() {
  const std::string& d = o_.delimiter;
  auto header = [&](const std::string& s) { return QoRptDelimitedField(s, o_.headerQuotes, d); };
  // Start and stop are for files alone; an export to lines leaves them out whatever the option
  // says.
  if (!o_.showStartStop || o_.headers == QO_RPT_HEADERS_NONE || !file_) return;
  QoErr e = 0;
  double a = 0, b = 0;
  bool have = false;
  // The first interval of the first section stands for the whole report. Failing that, the
  // object's own time period is used, and if it has none either, nothing is written.
  if (Count(style_->Sections)) {
    auto* s0 = At<QoTRptSection>(style_->Sections, 0);
    if (Count(s0->Intervals)) {
      a = At<QoTUtInterval>(s0->Intervals, 0)->start;
      b = At<QoTUtInterval>(s0->Intervals, 0)->stop;
      have = true;
    }
  }
  if (!have) {
    if (auto* iv = QoRptTimePeriod(path_)) {
      a = iv->start;
      b = iv->stop;
      have = true;
      QoUtIntervalFree(iv, e);
    }
  }
  if (have) {
    Emit(header("Start") + d + header("Stop") + d);
    Emit(QoRptDelimitedField(DateText(a, units_), o_.allQuotes, d) + d +
         QoRptDelimitedField(DateText(b, units_), o_.allQuotes, d));
  }
}

void QoTRptDelimited::Section(QoTRptSection* sec, bool first, bool last) {
  // A section may be handed over in several calls. first allows its header and messages, last its
  // closing blank line, so slices in between add rows alone.
  const std::string& d = o_.delimiter;
  auto header = [&](const std::string& s) { return QoRptDelimitedField(s, o_.headerQuotes, d); };
  const bool lines = static_cast<bool>(toLines_);
  QoErr e = 0;
  int32_t pieces = 0;
  for (int32_t l = 0; l < Count(sec->Lines); ++l) {
    QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
    for (int32_t k = 0; k < Count(els); ++k) {
      auto* el = At<QoTRptElement>(els, k);
      // An element can hold several pieces of data. The largest number found sets how many blocks
      // of rows are written, one after the other.
      pieces = std::max(pieces, Count(el->Data));
      Free(el->UnitLabel);
      // Cleared straight after the free: when no new label is set below, a later reader must find
      // null and not the freed text.
      el->UnitLabel = nullptr;
      if (units_ && el->Name && el->UnitType != 6) {
        // The element's own units apply unless it is marked to use the scenario's or has none. An
        // abbreviation of km gives the label " (km)", which is put behind the column title.
        char* a = QoUtUnitsGetSetAbbrev(el->UnitType,
                                        (!el->UseScenUnits && el->Units) ? el->Units : units_, e);
        if (a && *a) el->UnitLabel = NewText(std::string(" (") + a + ")");
        Free(a);
      }
    }
  }
  const int32_t nLines = Count(sec->Lines);
  // A provider that answered with a message and no data ("No Access Found"): the lines
  // handed back carry the message, as the report text shows it.
  if (first && lines && !file_ && pieces == 0) {
    for (int32_t m = 0; m < Count(sec->SetNames); ++m) {
      const char* text = At<char>(sec->SetNames, m);
      std::string_view rest = text ? text : "";
      while (!rest.empty()) {
        // A message of several lines is handed over line by line. For the last one nl is npos,
        // which makes substr take all that remains.
        const size_t nl = rest.find('\n');
        Emit(rest.substr(0, nl));
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
      }
    }
  }
  for (int32_t p = 1; p <= pieces; ++p) {
    // A header belongs to the first piece alone. With three sections holding data, ALL writes
    // three headers and ONE writes a single one, because headerWritten_ lasts over all Section
    // calls.
    if (first && p == 1 &&
        (o_.headers == QO_RPT_HEADERS_ALL ||
         (o_.headers == QO_RPT_HEADERS_ONE && !headerWritten_))) {
      std::vector<std::string> fields;
      for (int32_t l = 0; l < nLines; ++l) {
        QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
        for (int32_t k = 0; k < Count(els); ++k) {
          auto* el = At<QoTRptElement>(els, k);
          if (!Count(el->Data)) continue;
          auto* head = At<QoTRptElemData>(el->Data, 0);
          // The title is the label of the first piece if it has one, then the element's title,
          // then nothing; the unit label follows in each case.
          std::string label = head->label ? head->label : el->Title ? el->Title : "";
          fields.push_back(header(label + (el->UnitLabel ? el->UnitLabel : "")));
        }
      }
      std::string line;
      for (size_t i = 0; i < fields.size(); ++i) line += (i ? d : "") + fields[i];
      Emit(line);
      headerWritten_ = true;
    }
    int32_t rows = 0;
    for (int32_t l = 0; l < nLines; ++l) {
      QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
      for (int32_t k = 0; k < Count(els); ++k) {
        auto* el = At<QoTRptElement>(els, k);
        // The longest column decides how many rows this piece has; shorter columns are filled up
        // with empty cells.
        if (Count(el->Data) >= p) rows = std::max(rows, At<QoTRptElemData>(el->Data, p - 1)->count);
      }
    }
    // The rows hold the columns the header names: an element without any data (one its
    // provider has no row for) has no title there and no cell here.
    std::vector<std::vector<QoTRptElement*>> columns;
    for (int32_t l = 0; l < nLines; ++l) {
      QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
      std::vector<QoTRptElement*> cols;
      for (int32_t k = 0; k < Count(els); ++k)
        if (Count(At<QoTRptElement>(els, k)->Data)) cols.push_back(At<QoTRptElement>(els, k));
      // A report line without any filled column is left out entirely. Otherwise the test for the
      // last cell below could miss the true last one, and a row would end with a delimiter.
      if (!cols.empty()) columns.push_back(std::move(cols));
    }
    std::string out;  // a row's text: one buffer for all the rows
    for (int32_t r = 0; r < rows; ++r) {
      out.clear();
      for (size_t l = 0; l < columns.size(); ++l) {
        const std::vector<QoTRptElement*>& cols = columns[l];
        for (size_t k = 0; k < cols.size(); ++k) {
          QoTRptElement* el = cols[k];
          std::string_view t;
          // An element with fewer pieces than others still gets its cell, left empty, so the later
          // columns stay under their titles.
          if (Count(el->Data) >= p) {
            auto* dd = At<QoTRptElemData>(el->Data, p - 1);
            if (r < dd->count && dd->texts) t = Trimmed(dd->texts[r]);
          }
          // The options can demand quotes for every cell or for text cells. Without that demand a
          // cell is still quoted when its content requires it.
          const bool quote = o_.allQuotes || (el->DataType == QO_RP_TEXT && o_.charQuotes);
          AppendDelimitedField(out, t, quote, d);
          const bool lastOfLine = k + 1 == cols.size();
          const bool lastOfAll = lastOfLine && l + 1 == columns.size();
          // For two report lines of two columns each, the row is a,b,c,d when they are joined, and
          // a,b followed by c,d when report lines are kept. Neither form ends with a delimiter.
          if (!(lastOfAll || (o_.keepReportLines && lastOfLine))) out += d;
        }
        if (o_.keepReportLines) {
          Emit(out);
          out.clear();
        }
      }
      if (!o_.keepReportLines) Emit(out);
    }
  }
  if (!last) return;
  // The blank line that separates sections goes into a file only if each section has its own
  // header, so that otherwise the rows form one unbroken table. Lines handed back get it under
  // every header setting.
  if (file_ && o_.headers == QO_RPT_HEADERS_ALL)
    Emit("");
  else if (lines && !file_)
    toLines_("");
}

void QoRptExportDelimited(const char* path, QoTRptStyle* style, FILE* file, QoTList* lines,
                          QoErr& err) {
  err = 0;
  if (!path || !style) {
    err = QO_RPT_ERR_MISSING;
    return;
  }
  QoErr e = 0;
  std::function<void(std::string_view)> toLines;
  // Without a list the function stays empty, and its emptiness is how the export recognises that
  // nobody takes lines. It refers to e, which is declared earlier and so outlives it.
  if (lines)
    toLines = [lines, &e](std::string_view line) {
      QoUtListAddEntry(NewText(std::string(line)), lines, e);
    };
  QoTRptDelimited out(path, style, file, toLines);
  // A problem with reading the options is reported but does not stop the export, which goes on
  // with the options it has.
  err = out.OptionsError();
  // Must come before the first section, as start and stop stand at the top of the file. Each
  // section is then handed over whole, as first and last at once.
  out.Begin();
  for (int32_t s = 0; s < Count(style->Sections); ++s)
    out.Section(At<QoTRptSection>(style->Sections, s), true, true);
}

// ---------------------------------------------------------------- dispatcher

namespace {

// Writes a file whole and renames it over the named one; when the named file cannot be
// written, a temporary file takes the output and an error names both.
std::string WriteNamedOrTemp(const char* fileName, const std::string& content, const char* suffix) {
  // Answers the name really written, or an empty text when nothing could be. A caller that insists
  // on the requested name has to compare the two.
  int rc = 0;
  if (fileName && *fileName) {
    rc = pyx::platform::saveFileAtomically(fileName, content);
    if (rc == 0) return fileName;
  }
  std::string tmp = TempFile(suffix);
  if (tmp.empty() || pyx::platform::saveFileAtomically(tmp, content) != 0) {
    PostWhy(QO_RPT_ERR_NOT_FOUND, __LINE__, fileName ? fileName : "",
            "the report could not be written" +
                (rc ? " (" + pyx::platform::saveErrorText(rc) + ")" : std::string()) +
                ", nor a temporary file");
    return {};
  }
  if (fileName && *fileName)
    PostWhy(QO_RPT_ERR_NOT_FOUND, __LINE__, fileName,
            "the report could not be written there (" + pyx::platform::saveErrorText(rc) +
                "); it was written to " + tmp + " instead");
  return tmp;
}

// The memory stream's buffer and size are only current after a flush.
std::string ToText(FILE* mem, char* const& buf, const size_t& size) {
  // The stream updates the caller's own pointer and size during the flush. Both are therefore
  // taken by reference; copies made for the call would still hold the values from before.
  std::fflush(mem);
  return std::string(buf ? buf : "", size);
}

}  // namespace

QoWord QoRptOutput(const char* path, QoTRptStyle* style, int32_t mode, int32_t linesPerPage,
                   const char* fileName, int32_t refetch, QoErr* errp) {
  if (!errp) return 0;
  QoErr& err = *errp;
  // What the answer is depends on the mode: the report text for BUILD, a list for LINES, and for
  // the others the name of the file written. All are new and the caller's to free; 0 means there
  // is no result.
  err = 0;
  if (!path || !style) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(QO_RPT_ERR_MISSING, kSource, __LINE__, 0, e);
    return 0;
  }
  // Leaves before the progress display below is opened, because the build opens one of its own.
  if (mode == QO_RPT_OUT_BUILD)
    return reinterpret_cast<QoWord>(QoRptBuildReport(path, style, refetch, linesPerPage, err));
  const QoRptProgressScope shown("Creating Report");
  const QoWord progress = shown.handle;
  switch (mode) {
    case QO_RPT_OUT_PRINT: {
      // Printing works on what an earlier build left in the style, the text and its page list.
      // Without a built text the answer is 0 and err stays 0.
      if (!style->ReportText) return 0;
      std::vector<std::string> lines;
      {
        std::string s = style->ReportText;
        size_t at = 0;
        // The loop ends at the size of the text, so a final line end adds no empty line: "a", line
        // end, "b", line end gives two lines.
        while (at < s.size()) {
          size_t nl = s.find('\n', at);
          lines.push_back(s.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
          if (nl == std::string::npos) break;
          at = nl + 1;
        }
      }
      size_t longest = 0;
      for (auto& l : lines) longest = std::max(longest, l.size());
      std::string out;
      size_t next = 0;
      for (int32_t p = 0; p < Count(style->EngineList); ++p) {
        QoTList* page = At<QoTList>(style->EngineList, p);
        int32_t onPage = 0;
        for (int32_t i = 0; i < Count(page); ++i, ++onPage) {
          std::string h = At<char>(page, i);
          // The first line of each page is pushed to the right edge of the widest report line.
          // With a widest line of 80, a line of 20 characters gets 60 blanks in front.
          if (i == 0 && h.size() < longest) h = std::string(longest - h.size(), ' ') + h;
          out += h + "\n";
        }
        // The heading lines count towards the page: of 60 lines with 3 of heading, 57 are left for
        // the report. With linesPerPage of 0 or less the first page takes all the lines.
        while (next < lines.size() && (linesPerPage <= 0 || onPage < linesPerPage)) {
          out += lines[next++] + "\n";
          ++onPage;
        }
      }
      while (next < lines.size()) out += lines[next++] + "\n";
      const std::string tmp = TempFile(".prn");
      if (tmp.empty() || pyx::platform::saveFileAtomically(tmp, out) != 0) return 0;
      return reinterpret_cast<QoWord>(NewText(tmp));
    }
    case QO_RPT_OUT_SAVE: {
      if (!fileName || !*fileName) {
        err = QO_RPT_ERR_MISSING;
        return 0;
      }
      const int rc =
          pyx::platform::saveFileAtomically(fileName, style->ReportText ? style->ReportText : "");
      if (rc) {
        // A target that is not a regular file gets the report code for a bad path; other failures
        // keep the platform's own number.
        err =
            rc == pyx::platform::kErrNotRegularFile ? QO_RPT_ERR_NOT_FOUND : static_cast<QoErr>(rc);
        PostWhy(err, __LINE__, fileName,
                std::string("the report could not be saved: ") + pyx::platform::saveErrorText(rc));
        return 0;
      }
      QoErr pe = 0;
      // Started without waiting and with its own error variable: the file is already saved, so a
      // post-processor that cannot start does not make the save fail.
      QoRptRunPostProcessor(style, QO_RPT_DEST_SAVE, fileName, 0, pe);
      return reinterpret_cast<QoWord>(NewText(fileName));
    }
    case QO_RPT_OUT_EXPORT: {
      char* buf = nullptr;
      size_t size = 0;
      // The export goes to memory first, so the named file is replaced in one step by the finished
      // content and is not left half written.
      FILE* mem = open_memstream(&buf, &size);
      if (!mem) return 0;
      QoRptExportDelimited(path, style, mem, nullptr, err);
      std::string content = ToText(mem, buf, size);
      std::fclose(mem);
      // The buffer of open_memstream belongs to the caller and must be released with free, after
      // the stream is closed. The content was copied out before that.
      std::free(buf);
      const std::string written = WriteNamedOrTemp(fileName, content, ".csv");
      if (written.empty()) return 0;
      QoErr pe = 0;
      // Gets the name really written, which may be the temporary file and not the one asked for.
      QoRptRunPostProcessor(style, QO_RPT_DEST_EXPORT, written, 0, pe);
      return reinterpret_cast<QoWord>(NewText(written));
    }
    case QO_RPT_OUT_LINES: {
      QoTList* lines = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
      QoRptExportDelimited(path, style, nullptr, lines, err);
      return reinterpret_cast<QoWord>(lines);
    }
    case QO_RPT_OUT_LAYOUT: {
      QoRptReadExportOptions(path, err);
      const std::string sep = QoRptExportOptions().delimiter;
      QoTRptText* text = QoRptTextNew(0, 0, err);
      if (!text) return 0;
      for (int32_t s = 0; s < Count(style->Sections); ++s) {
        auto* sec = At<QoTRptSection>(style->Sections, s);
        // Every piece's row cursor goes back to 0 before its section is written, so positions left
        // by an earlier output of the same data do not carry over.
        for (int32_t l = 0; l < Count(sec->Lines); ++l) {
          QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
          for (int32_t k = 0; k < Count(els); ++k)
            for (int32_t p = 0; p < Count(At<QoTRptElement>(els, k)->Data); ++p)
              At<QoTRptElemData>(At<QoTRptElement>(els, k)->Data, p)->rowCursor = 0;
        }
        QoRptWriteSection(path, text, sec, 1, style->ServiceRequests, sep.c_str(), 1, err);
        // Two empty lines stand between sections, and none after the last.
        if (s + 1 < Count(style->Sections)) {
          QoRptTextAddLine(text, NewText(""), err);
          QoRptTextAddLine(text, NewText(""), err);
        }
      }
      std::string content;
      const int32_t n = Count(text->lines);
      for (int32_t i = 0; i < n; ++i) {
        // The display is updated at every thousandth line and at the last: for 2500 lines at 1,
        // 1001, 2001 and 2500. A cancel is noticed at these points alone.
        if (progress && (i % 1000 == 0 || i + 1 == n)) {
          char msg[64];
          std::snprintf(msg, sizeof msg, "Writing line %d of %d...", i + 1, n);
          QoErr state = 0;
          QoRptProgressUpdate((i + 1) * 100.0 / n, msg, progress, state);
          if (state == QO_RPT_ERR_CANCELLED) {
            err = QO_RPT_ERR_CANCELLED;
            break;
          }
        }
        content += At<char>(text->lines, i);
        content += '\n';
      }
      QoErr e = 0;
      QoUtListDelete(text->pages, e);
      QoRptTextFree(text, e);
      // Tested before anything is written, so after a cancel the named file is still as it was.
      if (err == QO_RPT_ERR_CANCELLED) return 0;
      const std::string written = WriteNamedOrTemp(fileName, content, ".csv");
      if (written.empty()) return 0;
      QoErr pe = 0;
      QoRptRunPostProcessor(style, QO_RPT_DEST_LAYOUT_EXPORT, written, 0, pe);
      return reinterpret_cast<QoWord>(NewText(written));
    }
    default:
      // A mode not handled above is answered as a missing input, without a post.
      err = QO_RPT_ERR_MISSING;
      return 0;
  }
}
