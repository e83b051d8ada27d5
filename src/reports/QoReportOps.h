// The report engine: the four passes that turn an expanded style into data (requests,
// provider calls, filling, conversion and formatting), the statistics, section expansion and
// service linking, the text layout and the outputs.
#pragma once
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtErrorCatalog.h"
#include "core/QoUtList.h"
#include "math/QoUtOptimize.h"
#include "reports/QoRpData.h"
#include "reports/QoRptStyle.h"
#include "time/QoUtInterval.h"

// One service request of a build.
struct QoTRptRequest {
  const char* key;      // the section name, borrowed
  QoTList* intervals;   // QoTUtInterval copies, or null
  double* step;         // owned, or null
  char* path;           // owned
  const char* service;  // borrowed from the element
  QoTRpSecondObject second;
  char* secondPath;   // owned text the second object points to, when a path
  const char* group;  // borrowed from the element's Type
  QoTList* elements;  // element names, borrowed
  QoTRpDataResult* answer;
  // what the provider answered with its data: 0, or its error code and the module it was
  // raised in (its values are then not the provider's own)
  QoErr error;
  QoErrModule errorModule;
};
void QoRptRequestFree(void* entry, QoErr& err);
// The first request whose provider failed in pass 2, or null.
const QoTRptRequest* QoRptFailedRequest(const QoTList* requests);
// A report takes no values its provider could not compute: when a request's provider failed,
// err becomes that provider's code, posted in its module's words with the object, the service
// and the section named, and the answer is true; else false and err untouched. The graph and
// dynamic-display windows, which run the passes at every animation step, leave this out.
bool QoRptRefuseFailedProvider(const QoTList* requests, QoErr& err);

// Statistic bits of SumRequestMask / SumAllowedMask.
enum : uint32_t {
  QO_RPT_STAT_MIN = 1,
  QO_RPT_STAT_MAX = 2,
  QO_RPT_STAT_MEAN = 4,
  QO_RPT_STAT_TOTAL = 8,
  QO_RPT_STAT_STDDEV = 16,
  QO_RPT_STAT_NO_REFINE = 32,
  QO_RPT_STAT_PCT_IN = 64,
  QO_RPT_STAT_PCT_OUT = 128,
  QO_RPT_STAT_SKIP_LISTED = 256,
};

// ---- the passes (progress: a display handle, or -1 for none)
QoTList* QoRptProcessElements(QoTRptStyle* style, QoWord progress, QoErr& err);
void QoRptCallServices(QoTList* requests, QoErr& err);
void QoRptFillElements(QoTRptStyle* style, QoTList* requests, QoWord progress, QoErr& err);
void QoRptConvertElements(QoTRptStyle* style, QoWord progress, QoErr& err);
void QoRptFormatElementValues(const char* path, QoTRptElement* element, QoErr& err);
void QoRptClearElementData(QoTRptStyle* style, QoErr& err);

// ---- value texts
// 0 real, 1 integer, 2 text: a text is a number only when it parses whole.
int32_t QoRptClassifyNumberText(const char* text);
// Fits a formatted number into a column width by dropping fraction digits only (the
// exponent kept); texts (data type 2) are cut to the width.
std::string QoRptFitColumn(const std::string& text, int32_t width, int32_t isText,
                           const char* format);

// ---- statistics
// The value of one element at one instant, for the extremum search. The context carries
// what the fetch needs; `failed` is set when a fetch gives other than exactly one value.
struct QoTRptEvalContext {
  const char* path;
  const QoTRptElement* element;
  QoTRptStyle* style;
  const char* setName;  // of a kind-1 answer, or null
  QoTList* intervals;   // scratch [t, t]
  int32_t failed;
};
double QoRptEvalAtTime(double t, void* context);

// One statistic over pieces p1..p2 (1-based) of an element; answers 0 when it has no value
// (no samples, one sample for Std Dev, a zero span), else 1. For Min and Max `row` and
// `piece` get where the extremum lies.
int32_t QoRptStatistic(const QoTRptElement* element, uint32_t bit, int32_t p1, int32_t p2,
                       uint32_t requestMask, double span, double* value, int32_t* piece,
                       int32_t* row);
// The running sums and extremum of one statistic, value by value in row order: what
// QoRptStatistic takes of the rows, taken a slice of rows at a time.
struct QoTRptStatAcc {
  double sum = 0, sum2 = 0, best = 0;
  int64_t n = 0;
  bool found = false;
  // false when the value takes no part; for Min and Max true when it is the new extremum
  bool Add(uint32_t bit, double x);
  int32_t Result(uint32_t bit, double span, double* value) const;
};
// Statistics taken over every row of a section written a slice at a time, given to the
// section writer in place of those of the slice it holds (null: of the rows held): of each
// piece of the section, and over them all.
struct QoTRptGivenStat {
  int32_t has = 0;
  double value = 0;
  std::vector<std::pair<const QoTRptElement*, std::string>> row;  // Min and Max: the row's texts
  // the label the element's data has over the piece (over them all: over the first)
  bool labelled = false;
  std::string label;
};
struct QoTRptGivenStats {
  int32_t pieces = 0;              // the section's pieces
  std::vector<int64_t> pieceRows;  // the rows of each
  std::vector<int64_t> pieceEnds;  // the slice that holds each one's last rows
  int64_t slice = 0;               // the slice being written
  bool last = false;               // it is the last: the statistics over every piece follow it
  // of the element's statistic (bit) over piece 1, 2, ... or 0: over them all
  std::map<std::tuple<const QoTRptElement*, uint32_t, int32_t>, QoTRptGivenStat> stats;
  const QoTRptGivenStat* Find(const QoTRptElement* el, uint32_t bit, int32_t piece) const;
  int64_t RowsOf(int32_t piece) const;
  // whether the slice being written holds the piece's last rows
  bool Ends(int32_t piece) const;
};
void QoRptSetGivenStats(const QoTRptGivenStats* given);
// A sampled extremum (bit Min or Max) of a real element of a time-sampled section refined
// through its provider as the whole build refines it, searched as the samples of its one
// piece come a slice at a time (x the times, y the values) and holding only those of the local
// search under way.
class QoRptHeldExtremum {
 public:
  QoRptHeldExtremum(QoTRptStyle* owner, QoTRptSection* section, QoTRptElement* element,
                    uint32_t bit);
  ~QoRptHeldExtremum();
  QoRptHeldExtremum(const QoRptHeldExtremum&) = delete;
  QoRptHeldExtremum& operator=(const QoRptHeldExtremum&) = delete;
  void Add(const double* x, const double* y, int32_t n);
  // The extremum refined (searched again at each call, through the provider, as the whole
  // build searches again for each statistic): false when it cannot be, `fetchFailed` telling
  // whether a fetch of the provider failed.
  bool Found(double* x, double* y, bool* fetchFailed);
  // The texts of the section's row at the instant found, each element's; false when it
  // cannot be refined (the sampled row stands).
  bool Row(std::vector<std::pair<const QoTRptElement*, std::string>>& row);
  // The texts of the section's row at the instant t.
  bool RowAt(double t, std::vector<std::pair<const QoTRptElement*, std::string>>& row);
  size_t Bytes() const { return stream_.Bytes(); }

 private:
  QoTRptStyle* owner_;
  QoTRptSection* sec_;
  QoTRptElement* el_;
  uint32_t bit_;
  std::string path_;
  QoTRptEvalContext ctx_;
  QoUtExtremumStream stream_;
  bool usable_;
  int64_t samples_ = 0;
};

// ---- section expansion and service linking
void QoRptLinkServiceData(QoTRptStyle* style, QoErr& err);
void QoRptExpandSections(QoTRptStyle* style, QoTList* objects, QoErr& err);
void QoRptAlignIndepVarService(QoTRptSection* section, QoErr& err);
int32_t QoRptCountElements(const QoTRptStyle* style, QoErr& err);
// "%s-To-%s" for an access, else the object's name.
std::string QoRptObjectLabel(const char* path);
// The object's TimePeriod (UpLocal; its answer is a block of two doubles, not an interval) as
// a new interval of its own, or null when it has none.
QoTUtInterval* QoRptTimePeriod(const char* path);
// For an access (an object that answers FromPath and ToPath): true, with its two ends in the
// order it shows them (swapped when it answers OrderReversed non-zero).
bool QoRptAccessEnds(const char* path, std::string& from, std::string& to);
// The readable label of the access between two objects, as the access subsystem makes it
// ("Facility-fac1-To-Satellite-sat1"); installed by that subsystem. Without one, each end is
// named by its class and name.
using QoTRptAccessLabeler = std::string (*)(const char* fromPath, const char* toPath);
void QoRptSetAccessLabeler(QoTRptAccessLabeler labeler);
std::string QoRptAccessLabel(const char* fromPath, const char* toPath);
// The name line of an access's report or graph: the access label of the access's shown
// from-end and the other end of the first of the objects (the elements' objects, in order),
// then ", Class-Name" for the other end of each further one. Empty when the path is no
// access.
std::string QoRptAccessNameLine(const char* accessPath, const std::vector<std::string>& objects);

// ---- report text
struct QoTRptText {
  QoTList* lines;  // texts, owned
  QoTList* pages;  // lists of texts: "Page %d" and the header lines of that page
  int32_t width;
  int32_t linesPerPage;
  int32_t linesOnPage;
  int32_t page;
  QoTList* header;  // texts repeated on every page, or null
  // where the lines go instead of `lines` when set (a text without pages): each line handed
  // over as it is added, without a copy of its own
  void (*sink)(void* to, std::string_view line);
  void* sinkTo;
};
QoTRptText* QoRptTextNew(int32_t width, int32_t linesPerPage, QoErr& err);
void QoRptTextAddLine(QoTRptText* text, char* line, QoErr& err);
void QoRptTextSetHeader(QoTRptText* text, QoTList* lines, QoErr& err);
void QoRptTextNewPage(QoTRptText* text, QoErr& err);
void QoRptTextFree(QoTRptText* text, QoErr& err);

// The clock of the heading's date line (tests put their own in place; null: the system's).
void QoRptSetClockForTest(long long (*clock)());

void QoRptWriteHeader(const char* path, QoTRptStyle* style, QoTRptText* text, QoErr& err);
void QoRptWriteSections(const char* path, QoTRptStyle* style, QoTRptText* text,
                        const char* separator, QoWord progress, QoErr& err);
void QoRptWriteSection(const char* path, QoTRptText* text, QoTRptSection* section, int32_t insert,
                       QoTList* serviceRequests, const char* separator, int32_t exportForm,
                       QoErr& err);
// Of a slice of a section's rows: a piece of the slice's data, the piece of the section it is
// part of (from 1) and whether that piece's first rows are in the slice.
struct QoTRptSlicePiece {
  int32_t piece = 1;
  bool begins = true;
};
// The section as above; without `head` only its rows (a further slice of a section whose
// headers are written). With `parts` (one for each piece of the data held), each piece is
// written as the part of the section's piece it is: its headers only before its first rows.
void QoRptWriteSectionPart(const char* path, QoTRptText* text, QoTRptSection* section,
                           int32_t insert, QoTList* serviceRequests, const char* separator,
                           int32_t exportForm, int32_t head, QoErr& err,
                           const std::vector<QoTRptSlicePiece>* parts = nullptr);
// REPORT SAVEAS without the whole report in memory: a section sampled over one interval at a
// given step, in one piece or several (with statistics of each piece and over them all), is
// fetched, laid out and written a slice of rows at a time, the other sections whole; the file
// holds what the whole build writes. 1 when it answered (written, or failed with err posted);
// 0 when the report is not of that kind, or holds no data, and nothing was written: the whole build
// then takes it.
int32_t QoRptSaveStreamed(const char* path, QoTRptStyle* style, const char* fileName, QoErr& err);
// GETREPORT's lines of a report whose sections over time go in slices: spooled to a temporary
// file slice by slice, the same lines the whole build hands back. Null when the report is not
// of that kind or holds no data (err 0: the whole build takes it), or when a pass failed (err
// set, posted by the pass).
class QoTRmtReplyLines;
QoTRmtReplyLines* QoRptLinesStreamed(const char* path, QoTRptStyle* style, QoErr& err);
// The lines of a list, taken over.
QoTRmtReplyLines* QoRptListLines(QoTList* lines);
struct QoTRptStreamCounts {
  size_t peakBytes = 0;       // the most bytes of data, lines and buffer the report held at once
  int64_t slices = 0;         // slices written
  int64_t fetches = 0;        // slices asked of the providers
  int64_t spooledSlices = 0;  // slices written from the first walk's texts, kept in a spool
};
const QoTRptStreamCounts& QoRptStreamCountsOfLast();
void QoRptStreamSetSliceRowsForTest(int64_t rows);  // 0: the usual size
void QoRptStreamDisableForTest(bool off);
// Without the spool of the first walk's texts (as when no temporary file can be made): the
// second walk asks the providers again.
void QoRptStreamSpoolOffForTest(bool off);
// What stands before a section's rows: its title and, when it shows them, its time periods.
void QoRptWriteSectionPreamble(QoTRptSection* section, QoTRptText* text);
void QoRptWriteStatistics(QoTRptText* text, const char* path, QoTRptSection* section, int32_t piece,
                          QoTList* serviceRequests, const char* separator, int32_t exportForm,
                          QoErr& err);

// ---- outputs
enum : int32_t {
  QO_RPT_OUT_BUILD = 0,
  QO_RPT_OUT_PRINT = 1,
  QO_RPT_OUT_SAVE = 2,
  QO_RPT_OUT_EXPORT = 3,
  QO_RPT_OUT_LINES = 4,
  QO_RPT_OUT_LAYOUT = 5,
};
QoWord QoRptOutput(const char* path, QoTRptStyle* style, int32_t mode, int32_t linesPerPage,
                   const char* fileName, int32_t refetch, QoErr* err);
char* QoRptBuildReport(const char* path, QoTRptStyle* style, int32_t refetch, int32_t linesPerPage,
                       QoErr& err);
// The same build into the style's ReportText alone, for callers that write that text out:
// true when it was built.
bool QoRptBuildReportText(const char* path, QoTRptStyle* style, int32_t refetch,
                          int32_t linesPerPage, QoErr& err);

// ---- export options ("rptrc")
enum : int32_t { QO_RPT_HEADERS_ALL = 0, QO_RPT_HEADERS_ONE = 1, QO_RPT_HEADERS_NONE = 2 };
// The delimiter words in the order they are compared; 5 is the user's own text.
enum : int32_t { QO_RPT_DELIM_USER = 5 };
inline constexpr const char* QO_RPT_DELIM_WORDS[] = {"Comma", "SemiColon", "Tab", "Space",
                                                     "TwoSpace"};
// The number-format keywords in the order the file carries them.
inline constexpr const char* QO_RPT_FORMAT_KEYS[] = {
    "DISTFMT", "TIMEFMT", "ANGLEFMT", "RATEFMT", "ACCELFMT", "ANGLERATEFMT", "MASSFMT"};
inline constexpr int32_t QO_RPT_NUM_FORMATS = 7;
struct QoTRptExportOptions {
  std::string delimiter = ",";
  int32_t delimiterChoice = 0;  // an index of QO_RPT_DELIM_WORDS, or QO_RPT_DELIM_USER
  std::string userDelimiter;
  int32_t showStartStop = 0;
  int32_t charQuotes = 1;
  int32_t allQuotes = 0;
  int32_t headerQuotes = 1;
  int32_t keepReportLines = 0;
  int32_t headers = QO_RPT_HEADERS_ALL;
  std::string formats[QO_RPT_NUM_FORMATS];  // as read, when hasFormat
  int32_t hasFormat[QO_RPT_NUM_FORMATS] = {0, 0, 0, 0, 0, 0, 0};
};
// The settings every export shares (reset by tests).
QoTRptExportOptions& QoRptExportOptions();
void QoRptExportOptionsResetForTest();
// Reads rptrc from the user's styles folder, else the installation's.
void QoRptReadExportOptions(const char* path, QoErr& err);
// Reads the options from one open file (the same rules).
void QoRptReadExportOptionsFrom(FILE* file);
// The reader itself: what the file sets changes in `options`, the rest stays.
void QoRptReadExportOptionsInto(FILE* file, QoTRptExportOptions& options);
// The rptrc read first: the user's, else the installation's; empty when neither opens.
std::string QoRptExportOptionsFile(const char* path);
// Writes the options as the user's rptrc (a new file renamed over the old one): the fixed
// lines, then the number formats held. err 0, or why it could not be written (posted).
void QoRptWriteExportOptions(const char* path, const QoTRptExportOptions& options, QoErr& err);
// The text QoRptWriteExportOptions writes.
std::string QoRptExportOptionsText(const QoTRptExportOptions& options);
// True for YES, Y, ON, TRUE, T and 1 in any case.
int32_t QoRptOptionTrue(const std::string& word);
// A field quoted as delimited files carry it: in double quotes, inner quotes doubled.
std::string QoRptQuoteField(const std::string& field);
// Quotes when asked, and always when the field holds the delimiter, a quote or a line end.
std::string QoRptDelimitedField(const std::string& field, int32_t quote,
                                const std::string& delimiter);
void QoRptExportDelimited(const char* path, QoTRptStyle* style, FILE* file, QoTList* lines,
                          QoErr& err);
// The delimited lines of a report to a file or to a taker of lines, a section (or a part of a
// section's rows) at a time: Begin, then each section's parts in order, the first and the last
// part said (a section whole is both). The export options are read once, at the start.
class QoTRptDelimited {
 public:
  QoTRptDelimited(const char* path, QoTRptStyle* style, FILE* file,
                  std::function<void(std::string_view)> toLines);
  // Why the export options could not be read (posted), or 0.
  QoErr OptionsError() const { return optionsErr_; }
  void Begin();
  void Section(QoTRptSection* section, bool first, bool last);

 private:
  void Emit(std::string_view line);
  const char* path_;
  QoTRptStyle* style_;
  FILE* file_;
  std::function<void(std::string_view)> toLines_;
  QoTRptExportOptions o_;
  QoTList* units_ = nullptr;
  QoErr optionsErr_ = 0;
  bool headerWritten_ = false;
};
char* QoRptDefaultFormat(const char* path, int32_t dimension, QoTList* unitSet, QoErr& err);
void QoRptDefaultFormatResetForTest();

// ---- post-processors
// Runs the destination's script on the file when its entry is in use: from an argument
// vector (script, file), no shell. With wait, waits (bounded, pumping events) and answers the
// exit status; else 0 once started. -1 when it could not start or did not end in time.
int32_t QoRptRunPostProcessor(QoTRptStyle* style, int32_t destination, const std::string& file,
                              int32_t wait, QoErr& err);
