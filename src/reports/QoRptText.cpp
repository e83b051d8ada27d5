// Report text: the paged text record, the heading, the sections with their headers, rows and
// statistics, in text form and in export form.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "math/QoUtOptimize.h"
#include "reports/QoReportOps.h"
#include "reports/QoRptProgress.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

// Turns a report style whose data has been fetched into lines of text, in padded columns or as
// separator-delimited fields. Every line reaches the text record through one routine, which hands
// it to a sink or stores it, opening a new page when the current one is full. The heading comes
// first, then for each section a preamble, column headers, rows and statistics; the section writer
// measures columns before it writes and leaves the label width and piece count on the section for
// the statistics writer. Extrema of sampled data are refined by asking the provider again at the
// time found. File-level pointers hold the style being written, statistics supplied from outside
// and a test clock, so they must be set before the calls that read them.
std::string QoRptElementFormat(const char* path, const QoTRptElement* el, QoTList* units);

namespace {

// A null list counts as empty, so loops over optional lists need no check of their own.
int32_t Count(const QoTList* l) { return l ? l->count : 0; }
template <class T>
T* At(const QoTList* l, int32_t i) {
  // The index is 0-based and unchecked, while the list's own remove call further down takes k + 1;
  // callers must bound the index with Count first.
  return static_cast<T*>(l->entries[i]);
}
void Free(void* p) {
  // The error goes into a local, so freeing cannot overwrite an error the caller is about to
  // return.
  QoErr e = 0;
  QoMMemFree(p, e);
}
char* NewText(const std::string& s) {
  QoErr e = 0;
  return QoDbNewText(s, e);
}
QoTList* NewTextList() {
  QoErr e = 0;
  return QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
}
int32_t Len(const char* s) { return s ? static_cast<int32_t>(std::strlen(s)) : 0; }

std::string Right(const std::string& s, int32_t w) {
  // Text at or over the width comes back whole, never cut; the test also keeps the unsigned
  // subtraction below from wrapping.
  return static_cast<int32_t>(s.size()) >= w
             ? s
             : std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}
std::string Left(const std::string& s, int32_t w) {
  return static_cast<int32_t>(s.size()) >= w
             ? s
             : s + std::string(static_cast<size_t>(w) - s.size(), ' ');
}

// Gives an owned copy of the object's path and frees the buffer it came in. A null object or a
// failed lookup gives an empty string, which callers take as "no path".
std::string PathOf(QoWord object) {
  if (!object) return {};
  QoErr e = 0;
  char* p = QoUtGetInstPath(object, e);
  if (!p) return {};
  std::string s = p;
  Free(p);
  return s;
}

// Null means the system clock; a test sets it so the date line of the heading is repeatable.
long long (*gClock)() = nullptr;

}  // namespace

void QoRptSetClockForTest(long long (*clock)()) { gClock = clock; }

// ---------------------------------------------------------------- the text record

QoTRptText* QoRptTextNew(int32_t width, int32_t linesPerPage, QoErr& err) {
  err = 0;
  auto* t = QoMMemNew<QoTRptText>(err);
  if (!t) return nullptr;
  t->lines = NewTextList();
  // Each page is itself a list of texts, so the free callback deletes a whole list rather than one
  // block.
  t->pages = QoUtListCreate(reinterpret_cast<QoTListFreeFn>(+[](void* l, QoErr& e) {
                              QoUtListDelete(static_cast<QoTList*>(l), e);
                            }),
                            nullptr, QO_LIST_APPEND, err);
  t->width = width;
  // Zero lines per page means unpaged text; a negative request is treated the same way.
  t->linesPerPage = std::max(linesPerPage, 0);
  // The first page is opened here because adding a line opens a page only once the current one is
  // full.
  if (t->linesPerPage) QoRptTextNewPage(t, err);
  return t;
}

// Starts a page with its number and a copy of the current header. Unpaged text returns at once
// without an error, so callers need not ask which kind they hold.
void QoRptTextNewPage(QoTRptText* t, QoErr& err) {
  err = 0;
  if (!t) {
    err = 3;
    return;
  }
  if (!t->linesPerPage) return;
  ++t->page;
  QoTList* page = NewTextList();
  QoUtListAddEntry(NewText("Page " + std::to_string(t->page)), page, err);
  for (int32_t i = 0; i < Count(t->header); ++i)
    QoUtListAddEntry(NewText(At<char>(t->header, i)), page, err);
  QoUtListAddEntry(page, t->pages, err);
  // The page title and the header lines use up room: with 60 lines per page and a 2-line header
  // the count starts at 3, leaving 57 lines before the next page.
  t->linesOnPage = 1 + Count(t->header);
}

// Takes ownership of the line on every path: it is stored in the list, or freed after the sink has
// seen it or after a bad argument. The caller must not touch it afterwards.
void QoRptTextAddLine(QoTRptText* t, char* line, QoErr& err) {
  err = 0;
  if (!t || !line) {
    err = 3;
    Free(line);
    return;
  }
  // The sink is used for unpaged text only, since paging needs the line counts kept below. The
  // view it is given dies with the line, so a sink has to copy what it wants to keep.
  if (t->sink && !t->linesPerPage) {
    const std::string_view s(line);
    t->width = std::max(t->width, static_cast<int32_t>(s.size()));
    t->sink(t->sinkTo, s);
    Free(line);
    return;
  }
  // The break comes before the line is stored, so a page is opened only when there is something to
  // put after it.
  if (t->linesPerPage && t->linesOnPage >= t->linesPerPage) QoRptTextNewPage(t, err);
  t->width = std::max(t->width, Len(line));
  QoUtListAddEntry(line, t->lines, err);
  ++t->linesOnPage;
}

// Replaces the header that is repeated on new pages and also writes it at the current place. The
// texts are copied, so the caller keeps its list, which must not be the record's own header
// because that is deleted first. A null list just removes the header.
void QoRptTextSetHeader(QoTRptText* t, QoTList* lines, QoErr& err) {
  err = 0;
  if (!t) {
    err = 3;
    return;
  }
  if (t->header) QoUtListDelete(t->header, err);
  t->header = nullptr;
  if (!lines) return;
  t->header = NewTextList();
  for (int32_t i = 0; i < Count(lines); ++i)
    QoUtListAddEntry(NewText(At<char>(lines, i)), t->header, err);
  // A header that would fill the page moves to a new one, so it is never left without a line below
  // it. With 60 lines per page, 57 used and 3 header lines give 60 and break; 2 header lines give
  // 59 and stay.
  if (t->linesPerPage && t->linesOnPage + Count(lines) >= t->linesPerPage) {
    // The new page writes the header itself, so it must not be added as ordinary lines as well.
    QoRptTextNewPage(t, err);
  } else {
    for (int32_t i = 0; i < Count(lines); ++i)
      QoRptTextAddLine(t, NewText(At<char>(lines, i)), err);
  }
}

void QoRptTextFree(QoTRptText* t, QoErr& err) {
  err = 0;
  if (!t) {
    err = 3;
    return;
  }
  QoUtListDelete(t->lines, err);
  if (t->header) QoUtListDelete(t->header, err);
  Free(t);
}

namespace {

void Add(QoTRptText* t, const std::string& s) {
  // The same condition as in QoRptTextAddLine, tested here first so that streamed text needs no
  // allocated copy of each line.
  if (t->sink && !t->linesPerPage) {
    const std::string_view line(s.c_str());  // up to a NUL, as a line of the list ends
    t->width = std::max(t->width, static_cast<int32_t>(line.size()));
    t->sink(t->sinkTo, line);
    return;
  }
  QoErr e = 0;
  QoRptTextAddLine(t, NewText(s), e);
}
// Empty text counts as ending in a blank line, so callers that separate blocks do not put a blank
// at the very top.
bool LastEmpty(const QoTRptText* t) {
  return !Count(t->lines) || !*At<char>(t->lines, Count(t->lines) - 1);
}

}  // namespace

// ---------------------------------------------------------------- heading

void QoRptWriteHeader(const char* path, QoTRptStyle* style, QoTRptText* text, QoErr& err) {
  err = 0;
  if (!path || !style || !text) {
    err = QO_RPT_ERR_MISSING;
    return;
  }
  // Remembered so that the closing blank line is added only if the heading wrote something.
  const int32_t before = Count(text->lines);
  if (style->Date) {
    const std::time_t now = gClock ? static_cast<std::time_t>(gClock()) : std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%d %b %Y %H:%M:%S", &tm);
    Add(text, buf);
  }
  // The objects of the report, in section order without repeats.
  std::vector<std::string> objects;
  // Duplicates are dropped by a linear search rather than a set, because the names must keep the
  // order in which the sections first mention them.
  for (int32_t s = 0; s < Count(style->Sections); ++s) {
    QoTList* paths = QoRptSectionObjectPaths(At<QoTRptSection>(style->Sections, s));
    for (int32_t i = 0; i < Count(paths); ++i) {
      std::string p = At<char>(paths, i);
      if (std::find(objects.begin(), objects.end(), p) == objects.end()) objects.push_back(p);
    }
    QoErr e = 0;
    if (paths) QoUtListDelete(paths, e);
  }
  std::string line;
  QoErr e = 0;
  if (style->ShowName && !objects.empty()) {
    // The number of distinct classes decides the form of the name line: one class can be written
    // once in front of all names, several cannot.
    std::set<std::string> classes;
    for (const std::string& p : objects) {
      const char* c = QoUtGetClassName(p.c_str(), e);
      classes.insert(c ? c : "");
    }
    auto name = [&](const std::string& p) {
      const char* n = QoUtGetInstName(p.c_str(), e);
      return std::string(n ? n : "");
    };
    auto cls = [&](const std::string& p) {
      const char* c = QoUtGetClassName(p.c_str(), e);
      return std::string(c ? c : "");
    };
    std::string from, to;
    if (QoRptAccessEnds(path, from, to)) {
      // An access's report names the pairs: its from-end with the other end of each access.
      line = QoRptAccessNameLine(path, objects);
    } else if (classes.size() > 1) {
      // Objects of mixed classes are not listed one by one; the root object's class and name stand
      // for them all.
      auto* root = reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e));
      if (root) line = cls(root) + "-" + name(root);
      QoMMemFree(root, e);  // the answer is the caller's
    } else {
      // The class is written only before the first name, so objects A and B of class Satellite
      // give "Satellite-A, B".
      line = cls(objects[0]) + "-" + name(objects[0]);
      for (size_t i = 1; i < objects.size(); ++i) line += ", " + name(objects[i]);
    }
  }
  // Names and title share one line, as in "Satellite-A:  Title"; with no names the title stands
  // alone, and with neither no line is written.
  if (style->Title) line = line.empty() ? style->Title : line + ":  " + style->Title;
  if (!line.empty()) {
    Add(text, line);
    Add(text, "");
  }
  if (style->DescShort) {
    for (const std::string& p : objects) {
      auto* d =
          reinterpret_cast<const char*>(ExecFirst(p.c_str(), QO_LOCAL, "RetrieveDescShort", 0, e));
      Add(text, d ? d : "");
    }
    // An empty last description already serves as the separator, so a second blank is avoided.
    if (!LastEmpty(text)) Add(text, "");
  }
  if (style->DescLong) {
    for (const std::string& p : objects) {
      auto* d =
          reinterpret_cast<const char*>(ExecFirst(p.c_str(), QO_LOCAL, "RetrieveDescLong", 0, e));
      std::string s = d ? d : "";
      size_t at = 0;
      // Splits at line feeds and drops a carriage return before each, so both line-ending styles
      // give the same lines. A text ending in a line feed yields one last empty part, which then
      // acts as the blank separator.
      while (true) {
        size_t nl = s.find('\n', at);
        std::string part = s.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (!part.empty() && part.back() == '\r') part.pop_back();
        Add(text, part);
        if (nl == std::string::npos) break;
        at = nl + 1;
      }
    }
    if (!LastEmpty(text)) Add(text, "");
  }
  if (Count(text->lines) > before && !LastEmpty(text)) Add(text, "");
}

// ---------------------------------------------------------------- sections

namespace {

QoTList* ReportUnits(const char* path) {
  QoErr e = 0;
  return reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "ReportCurrUnits", 0, e));
}

std::string UnitLabelFor(const QoTRptElement* el, int32_t unitType, QoTList* reportUnits) {
  // An element's own unit set wins only when it has one and is not told to use the scenario's;
  // otherwise the report's units apply.
  QoTList* units = (!el->UseScenUnits && el->Units) ? el->Units : reportUnits;
  // Elements without a name, such as those added only for alignment, and unit type 6 get no label.
  // The statistics writer switches to that same type to format percentages.
  if (!units || !el->Name || unitType == 6) return {};
  QoErr e = 0;
  char* a = QoUtUnitsGetSetAbbrev(unitType, units, e);
  // The label carries its own leading space and parentheses, so "sec" becomes " (sec)", 6
  // characters, and can be appended to a title and measured as it is.
  std::string s = a && *a ? std::string(" (") + a + ")" : std::string();
  Free(a);
  return s;
}

// Rebuilds the labels from the units in force, freeing the old ones first, so it can run again
// each time a section is written. A data piece with its own unit type gets a separate label; the
// others use the element's.
void SetUnitLabel(QoTRptElement* el, QoTList* reportUnits) {
  Free(el->UnitLabel);
  el->UnitLabel = nullptr;
  const std::string u = UnitLabelFor(el, el->UnitType, reportUnits);
  if (!u.empty()) el->UnitLabel = NewText(u);
  for (int32_t i = 0; i < Count(el->Data); ++i) {
    auto* d = At<QoTRptElemData>(el->Data, i);
    if (!d->unitTypeOverride) continue;
    Free(d->unitLabel);
    const std::string ou = UnitLabelFor(el, *d->unitTypeOverride, reportUnits);
    d->unitLabel = ou.empty() ? nullptr : NewText(ou);
  }
}

const char* UnitLabelOf(const QoTRptElement* el, const QoTRptElemData* d) {
  // An override without a label means "no unit" and must not fall back to the element's label,
  // which would name the wrong unit.
  if (d && d->unitTypeOverride) return d->unitLabel ? d->unitLabel : "";
  return el->UnitLabel ? el->UnitLabel : "";
}

// What the field writers need to know about a section. The section and separator are borrowed and
// must outlive it, and widths are indexed by an element's position in its line, shared by all
// lines so that columns align.
struct Layout {
  QoTRptSection* sec = nullptr;
  const char* sep = "    ";
  bool exportForm = false;
  bool sampled = false;
  int32_t titleWidth = 0;  // 0: no line-title column
  std::vector<int32_t> widths;
  int32_t statWidth = 0;
  bool hasStats = false;
};

// Tells whether an element of the section requests a statistic; a missing mask and a zero mask
// both mean none.
bool HasStats(const QoTRptSection* sec) {
  for (int32_t l = 0; l < Count(sec->Lines); ++l) {
    QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
    for (int32_t k = 0; k < Count(els); ++k)
      if (At<QoTRptElement>(els, k)->SumRequestMask && *At<QoTRptElement>(els, k)->SumRequestMask)
        return true;
  }
  return false;
}

std::string Quoted(const std::string& s, bool quote, const char* sep) {
  return QoRptDelimitedField(s, quote ? 1 : 0, sep ? sep : ",");
}

// The field of one element in a row: export form writes the text and the separator.
void Field(std::string& out, const Layout& lay, std::string_view text, int32_t width, bool left,
           bool quote, bool last) {
  if (lay.exportForm) {
    // Delimited output drops the leading blanks that a number's format may have padded with; a
    // field of blanks only becomes empty.
    const size_t b = text.find_first_not_of(' ');
    out += Quoted(std::string(b == std::string_view::npos ? std::string_view() : text.substr(b)),
                  quote, lay.sep);
    // Every export field is followed by the separator, the last one of the line included, so
    // `last` matters in text form only.
    out += lay.sep;
    return;
  }
  // padded in place: a long report is many short fields
  const size_t pad =
      static_cast<int32_t>(text.size()) >= width ? 0 : static_cast<size_t>(width) - text.size();
  const size_t sep = last ? 0 : std::strlen(lay.sep);
  const size_t at = out.size();
  // The string grows once to its final size and is then filled. For width 6, text "3.50" and a
  // 4-blank separator that is 2 + 4 + 4 = 10 characters. Text wider than the column gets no
  // padding and pushes the rest to the right.
  out.resize(at + pad + text.size() + sep);
  char* o = out.data() + at;
  if (!left) o = static_cast<char*>(std::memset(o, ' ', pad)) + pad;
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!text.empty()) o = static_cast<char*>(std::memcpy(o, text.data(), text.size())) + text.size();
  if (left) o = static_cast<char*>(std::memset(o, ' ', pad)) + pad;
  if (sep) std::memcpy(o, lay.sep, sep);
}

// Builds what precedes the fields of a line: the statistics label, then the line title. The order
// must match between headers, rows and statistics or the columns shift.
std::string Lead(const Layout& lay, bool statsField, const std::string& statLabel,
                 const std::string& lineTitle) {
  std::string out;
  if (lay.exportForm) {
    if (statsField) out += Quoted(statLabel, false, lay.sep) + lay.sep;
    if (lay.titleWidth) out += Quoted(lineTitle, false, lay.sep) + lay.sep;
    return out;
  }
  // No separator follows the label because its width already includes the gap.
  if (statsField) out += Left(statLabel, lay.statWidth);
  if (lay.titleWidth) out += Right(lineTitle, lay.titleWidth) + lay.sep;
  return out;
}

// The total length of time covered, handed on to the statistics computation. Intervals are summed
// as they stand: 0 to 60 and 100 to 160 give 120, and overlaps count twice. Without intervals the
// object's time period is used, and without that the span is 0.
double SpanOf(const char* path, const QoTRptSection* sec) {
  double span = 0;
  if (Count(sec->Intervals)) {
    for (int32_t i = 0; i < Count(sec->Intervals); ++i)
      span +=
          At<QoTUtInterval>(sec->Intervals, i)->stop - At<QoTUtInterval>(sec->Intervals, i)->start;
    return span;
  }
  auto* iv = QoRptTimePeriod(path);
  if (iv) {
    span = iv->stop - iv->start;
    QoErr fe = 0;
    QoUtIntervalFree(iv, fe);
  }
  return span;
}

// Label texts end in a blank because a title follows them; the percentages stand alone and have
// none. Null marks a bit that is not a printable statistic, and the caller skips it.
const char* StatLabel(uint32_t bit) {
  switch (bit) {
    case QO_RPT_STAT_MIN:
      return "Min ";
    case QO_RPT_STAT_MAX:
      return "Max ";
    case QO_RPT_STAT_MEAN:
      return "Mean ";
    case QO_RPT_STAT_TOTAL:
      return "Total ";
    case QO_RPT_STAT_STDDEV:
      return "Std Dev ";
    case QO_RPT_STAT_PCT_IN:
      return "% Of Interval";
    case QO_RPT_STAT_PCT_OUT:
      return "% Not Interval";
    default:
      return nullptr;
  }
}

// The texts of the section's row at one instant, each line's elements in order; false when
// the element itself has none there.
bool RowAt(QoTRptStyle* owner, QoTRptSection* sec, const QoTRptElement* el, double bestT,
           std::vector<std::vector<std::string>>* rowTexts) {
  QoErr e = 0;
  QoTRptStyle* tmp = QoRptStyleNew(e);
  if (!tmp) return false;
  // The row is fetched through a throwaway style holding a copy of the section, so the fetched
  // data of the real section stays untouched.
  tmp->Sections = QoRptSectionListNew(e);
  QoTRptSection* copy = QoRptSectionCopyNoData(sec, e);
  if (!copy) {
    QoRptStyleFree(tmp, e);
    return false;
  }
  QoUtListAddEntry(copy, tmp->Sections, e);
  // The copied intervals give way to a single one of zero length at the wanted time, so the
  // request is for that instant alone.
  if (copy->Intervals) QoUtListDelete(copy->Intervals, e);
  copy->Intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  iv->start = iv->stop = bestT;
  QoUtListAddEntry(iv, copy->Intervals, e);
  for (int32_t l = 0; l < Count(copy->Lines); ++l) {
    QoTList* els = At<QoTRptLine>(copy->Lines, l)->Elements;
    for (int32_t k = 0; k < Count(els); ++k) {
      auto* c = At<QoTRptElement>(els, k);
      if (c->Data) QoUtListDelete(c->Data, e);
      c->Data = nullptr;
      // This changes the copy only; the section's own elements keep their service name.
      if (c->SumAllowedMask & QO_RPT_STAT_NO_REFINE) {
        Free(c->Service);
        c->Service = nullptr;
      }
    }
  }
  // The request list is lent by the owner, not copied, and must be taken back before the temporary
  // style is freed.
  tmp->ServiceRequests = owner ? owner->ServiceRequests : nullptr;
  QoTList* requests = QoRptProcessElements(tmp, static_cast<QoWord>(-1), e);
  QoRptCallServices(requests, e);
  // values a provider failed to compute at the instant are none: the sampled row stands
  if (!QoRptFailedRequest(requests)) QoRptFillElements(tmp, requests, static_cast<QoWord>(-1), e);
  QoUtListDelete(requests, e);
  QoRptConvertElements(tmp, static_cast<QoWord>(-1), e);
  // Without this, freeing the temporary style would also reach the owner's request list.
  tmp->ServiceRequests = nullptr;
  bool any = false;
  rowTexts->assign(static_cast<size_t>(Count(copy->Lines)), {});
  for (int32_t l = 0; l < Count(copy->Lines); ++l) {
    QoTList* els = At<QoTRptLine>(copy->Lines, l)->Elements;
    for (int32_t k = 0; k < Count(els); ++k) {
      auto* c = At<QoTRptElement>(els, k);
      const QoTRptElemData* d = Count(c->Data) ? At<QoTRptElemData>(c->Data, 0) : nullptr;
      const bool has = d && d->count > 0 && d->texts;
      if (c == nullptr) continue;
      (*rowTexts)[static_cast<size_t>(l)].push_back(has ? d->texts[0] : "");
      // The copy's elements have other addresses, so the wanted one is recognised by its line and
      // position in the original section. The row counts only if that element got a value; blanks
      // in the others are accepted.
      if (has && k < Count(At<QoTRptLine>(sec->Lines, l)->Elements) &&
          At<QoTRptElement>(At<QoTRptLine>(sec->Lines, l)->Elements, k) == el)
        any = true;
    }
  }
  QoRptStyleFree(tmp, e);
  return any;
}

// Refines a sampled extremum of a real element in a time-sampled section through the
// provider; false when it cannot (the caller then keeps the sampled one).
bool RefineExtremum(const char* path, QoTRptStyle* owner, QoTRptSection* sec, QoTRptElement* el,
                    uint32_t bit, int32_t p1, int32_t p2,
                    std::vector<std::vector<std::string>>* rowTexts) {
  // Refining evaluates the element between its samples, which makes sense only for real values
  // that depend on time.
  if (!(sec->PropMask & QO_RP_TIME_SAMPLED) || el->DataType != QO_RP_REAL) return false;
  if (el->SumAllowedMask & QO_RPT_STAT_NO_REFINE) return false;
  const std::string elPath = PathOf(el->Object);
  if (elPath.empty()) return false;
  // The context borrows the path's characters, so elPath must live as long as ctx.
  QoTRptEvalContext ctx{elPath.c_str(), el, owner, nullptr, nullptr, 0};
  bool found = false;
  double bestT = 0, bestY = 0;
  for (int32_t p = std::max(p1, 1); p <= p2 && p <= Count(el->Data); ++p) {
    auto* d = At<QoTRptElemData>(el->Data, p - 1);
    // Pieces without times or samples offer nothing to search and are passed over, not treated as
    // a failure.
    if (!d->indepValues || d->count < 1) continue;
    if (Count(sec->SetNames)) {
      ctx.setName = nullptr;
      // An empty set name means the piece continues the set above, so the search walks back to the
      // nearest real name. With names "A", "", "" piece 3 belongs to "A".
      for (int32_t q = std::min(p, Count(sec->SetNames)); q >= 1 && !ctx.setName; --q)
        if (*At<char>(sec->SetNames, q - 1)) ctx.setName = At<char>(sec->SetNames, q - 1);
    }
    double bx = 0, by = 0;
    QoErr oe = 0;
    QoUtOptimizeFindExtremum(d->indepValues, static_cast<double*>(d->values), d->count,
                             bit == QO_RPT_STAT_MIN ? QO_OPT_MINIMUM : QO_OPT_MAXIMUM,
                             QoRptEvalAtTime, &ctx, 0, &bx, &by, oe);
    if (oe || ctx.failed || std::isnan(by)) break;
    // The comparison is strict, so when two pieces reach the same value the earlier one is kept.
    if (!found || (bit == QO_RPT_STAT_MIN ? by < bestY : by > bestY)) {
      found = true;
      bestT = bx;
      bestY = by;
    }
  }
  QoErr e = 0;
  // The context starts with no interval list; one that exists by now came from the evaluations and
  // is released here.
  if (ctx.intervals) QoUtListDelete(ctx.intervals, e);
  if (!found || ctx.failed) return false;
  return RowAt(owner, sec, el, bestT, rowTexts);
}

// The style whose sections are being written, needed deep in the statistics for its service
// requests. It is null outside QoRptWriteSections, and refinement then runs without an owner. It
// is one value for the process, so one report must be written at a time.
QoTRptStyle*& StatsOwner() {
  static QoTRptStyle* owner = nullptr;
  return owner;
}

// When set, the statistics writer takes values and extremum rows from here instead of computing
// them. It is needed when a section is written in slices, since one slice cannot know the whole
// section's figures.
const QoTRptGivenStats* gGiven = nullptr;

}  // namespace

// The record is borrowed: the caller keeps it alive while it is set and passes null to return to
// computed statistics.
void QoRptSetGivenStats(const QoTRptGivenStats* given) { gGiven = given; }

// Finds a refined extremum from samples that arrive in slices, under the same conditions as
// RefineExtremum. The stream keeps the address of the context and the context that of the path,
// both inside this object, so it must stay where it was built.
QoRptHeldExtremum::QoRptHeldExtremum(QoTRptStyle* owner, QoTRptSection* sec, QoTRptElement* el,
                                     uint32_t bit)
    : owner_(owner),
      sec_(sec),
      el_(el),
      bit_(bit),
      path_(PathOf(el->Object)),
      ctx_{nullptr, el, owner, nullptr, nullptr, 0},
      stream_(bit == QO_RPT_STAT_MIN ? QO_OPT_MINIMUM : QO_OPT_MAXIMUM, QoRptEvalAtTime, &ctx_),
      usable_((sec->PropMask & QO_RP_TIME_SAMPLED) && el->DataType == QO_RP_REAL &&
              !(el->SumAllowedMask & QO_RPT_STAT_NO_REFINE) && !path_.empty()) {
  ctx_.path = path_.c_str();
}

// The interval list gathered while evaluating belongs to this object, like the one RefineExtremum
// releases for itself.
QoRptHeldExtremum::~QoRptHeldExtremum() {
  QoErr e = 0;
  if (ctx_.intervals) QoUtListDelete(ctx_.intervals, e);
}

// Slices for an element that cannot be refined are ignored, so the caller may feed every element
// alike.
void QoRptHeldExtremum::Add(const double* x, const double* y, int32_t n) {
  if (!usable_ || !x || !y || n < 1) return;
  // the search the whole build makes over the element's one piece, as its slices come
  stream_.Add(x, y, n);
  samples_ += n;
}

// Finishes the search and gives the time and value. The outputs count only when the result is
// true. On false, fetchFailed tells a failed evaluation from an element that cannot be refined,
// had no samples or gave no number.
bool QoRptHeldExtremum::Found(double* x, double* y, bool* fetchFailed) {
  bool found = false;
  if (usable_ && samples_ >= 1) {
    QoErr oe = 0;
    stream_.Finish(x, y, oe);
    found = !oe && !ctx_.failed && !std::isnan(*y);
  }
  if (fetchFailed) *fetchFailed = ctx_.failed != 0;
  return found;
}

bool QoRptHeldExtremum::Row(std::vector<std::pair<const QoTRptElement*, std::string>>& row) {
  row.clear();
  double bx = 0, by = 0;
  // The order of the tests matters: the time is set only if Found succeeds.
  return Found(&bx, &by, nullptr) && RowAt(bx, row);
}

bool QoRptHeldExtremum::RowAt(double t,
                              std::vector<std::pair<const QoTRptElement*, std::string>>& row) {
  row.clear();
  std::vector<std::vector<std::string>> texts;
  // The leading colons pick the free function above; the member of the same name would otherwise
  // hide it.
  if (!::RowAt(owner_, sec_, el_, t, &texts)) return false;
  // Texts are paired with the caller's own elements, not those of the temporary copy, because the
  // statistics writer later looks them up by element address.
  for (int32_t l = 0; l < Count(sec_->Lines) && static_cast<size_t>(l) < texts.size(); ++l) {
    QoTList* els = At<QoTRptLine>(sec_->Lines, l)->Elements;
    for (int32_t k = 0; k < Count(els) && static_cast<size_t>(k) < texts[l].size(); ++k)
      row.push_back({At<QoTRptElement>(els, k), texts[l][static_cast<size_t>(k)]});
  }
  return true;
}

// Writes one block of statistics, for the given 1-based piece or, with piece 0, for the whole
// section. The section writer must have run its measuring step first: this relies on the label
// width, piece count and unit labels it leaves behind. Minimum and maximum print the full row
// where they occur; the others print one value under their own column.
void QoRptWriteStatistics(QoTRptText* text, const char* path, QoTRptSection* sec, int32_t piece,
                          QoTList* serviceRequests, const char* separator, int32_t exportForm,
                          QoErr& err) {
  err = 0;
  if (!text || !path || !sec) {
    err = QO_RPT_ERR_MISSING;
    return;
  }
  (void)serviceRequests;
  Layout lay;
  lay.sec = sec;
  lay.sep = separator ? separator : "    ";
  lay.exportForm = exportForm != 0;
  lay.sampled = (sec->PropMask & QO_RP_TIME_SAMPLED) != 0;
  // The widths are those of the section layout, kept on the elements.
  int32_t maxLines = Count(sec->Lines);
  for (int32_t l = 0; l < maxLines; ++l)
    if (At<QoTRptLine>(sec->Lines, l)->Title)
      lay.titleWidth = std::max(lay.titleWidth, Len(At<QoTRptLine>(sec->Lines, l)->Title));
  std::vector<int32_t> widths;
  for (int32_t l = 0; l < maxLines; ++l) {
    QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
    for (int32_t k = 0; k < Count(els); ++k) {
      auto* el = At<QoTRptElement>(els, k);
      const int32_t w = std::max(el->DisplayWidth, el->LabelWidth + Len(el->UnitLabel));
      if (static_cast<int32_t>(widths.size()) <= k)
        widths.push_back(w);
      else
        widths[static_cast<size_t>(k)] = std::max(widths[static_cast<size_t>(k)], w);
    }
  }
  lay.widths = widths;
  lay.statWidth = sec->LabelWidth;
  lay.hasStats = true;
  // written a slice at a time, the pieces are those of the whole section, and `piece` its own
  const int32_t pieceCount = gGiven ? gGiven->pieces : sec->PieceCount;
  const int32_t p1 = piece ? piece : 1;
  const int32_t p2 = piece ? piece : sec->PieceCount;
  Add(text, "");
  // A section with a single piece gets the global heading too, since that piece's statistics are
  // the whole section's.
  if (!piece || pieceCount == 1) {
    Add(text, exportForm && QoRptExportOptions().headerQuotes ? QoRptQuoteField("Global Statistics")
                                                              : std::string("Global Statistics"));
    if (!exportForm) Add(text, std::string(17, '-'));
  }
  const double span = SpanOf(path, sec);
  QoErr e = 0;
  QoTList* reportUnits = ReportUnits(path);
  for (int32_t l = 0; l < maxLines; ++l) {
    QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
    for (int32_t k = 0; k < Count(els); ++k) {
      auto* el = At<QoTRptElement>(els, k);
      if (!el->SumRequestMask || !*el->SumRequestMask) continue;
      // Bits are visited from the lowest up, which fixes the printed order; bits without a label
      // are skipped.
      for (uint32_t bit = 1; bit <= 128; bit <<= 1) {
        if (!(*el->SumRequestMask & bit) || !StatLabel(bit)) continue;
        if (bit == QO_RPT_STAT_STDDEV && !piece && pieceCount > 1) continue;  // per piece only
        const QoTRptGivenStat* given = gGiven ? gGiven->Find(el, bit, piece) : nullptr;
        const char* recLabel = nullptr;
        if (gGiven) {
          if (given && given->labelled) recLabel = given->label.c_str();
        } else if (Count(el->Data) >= p1 && At<QoTRptElemData>(el->Data, p1 - 1)->label) {
          // A label on the first piece covered takes precedence over the element's title, as it
          // does in the column header.
          recLabel = At<QoTRptElemData>(el->Data, p1 - 1)->label;
        }
        // The percentages stand alone: their label width leaves no room for a title.
        const bool pct = bit & (QO_RPT_STAT_PCT_IN | QO_RPT_STAT_PCT_OUT);
        std::string label = std::string(StatLabel(bit)) + (pct         ? ""
                                                           : recLabel  ? recLabel
                                                           : el->Title ? el->Title
                                                                       : "");
        // The last 4 columns are kept as a gap. With a width of 20, "Total " and a 10-character
        // title fill 16 and the gap completes 20.
        std::string statField =
            exportForm ? label : Left(label, std::max(lay.statWidth - 4, 0)) + "    ";
        if (!exportForm) statField = Left(statField, lay.statWidth);
        double value = 0;
        int32_t atPiece = 0, atRow = 0;
        // No value is not an error: the statistic is still listed, with "N/A" in its column.
        const int32_t has = gGiven ? (given && given->has ? 1 : 0)
                                   : QoRptStatistic(el, bit, p1, p2, *el->SumRequestMask, span,
                                                    &value, &atPiece, &atRow);
        if (given) value = given->value;
        if (bit == QO_RPT_STAT_MIN || bit == QO_RPT_STAT_MAX) {
          std::vector<std::vector<std::string>> refined;
          // Supplied statistics are never refined here, as their rows come ready made. If
          // refinement fails, the sampled row at atPiece and atRow is printed instead.
          const bool ok =
              has && !gGiven && RefineExtremum(path, StatsOwner(), sec, el, bit, p1, p2, &refined);
          for (int32_t ll = 0; ll < maxLines; ++ll) {
            QoTList* row = At<QoTRptLine>(sec->Lines, ll)->Elements;
            // The statistic's label stands on the first line only; further lines of the same row
            // keep the column blank.
            std::string out = Lead(lay, true, ll == 0 ? statField : std::string(), "");
            if (exportForm)
              out = (ll == 0 ? Quoted(label, false, lay.sep) : std::string()) + lay.sep;
            for (int32_t q = 0; q < Count(row); ++q) {
              auto* other = At<QoTRptElement>(row, q);
              std::string t;
              if (!has) {
                // "N/A" goes under the element the statistic is for and the rest of the row stays
                // blank, so the reader can tell which column lacks data.
                t = other == el ? "N/A" : "";
              } else if (ok) {
                if (static_cast<size_t>(ll) < refined.size() &&
                    static_cast<size_t>(q) < refined[ll].size())
                  t = refined[ll][static_cast<size_t>(q)];
              } else if (gGiven) {
                for (const auto& [of, held] : given->row)
                  if (of == other) t = held;
              } else if (Count(other->Data) >= atPiece) {
                // The piece number is 1-based and the row 0-based. Other elements may have fewer
                // rows than the one measured, so the row is checked before it is read.
                auto* d = At<QoTRptElemData>(other->Data, atPiece - 1);
                if (atRow < d->count && d->texts) t = d->texts[atRow];
              }
              Field(out, lay, t,
                    q < static_cast<int32_t>(widths.size()) ? widths[static_cast<size_t>(q)] : 0,
                    other->DataType == QO_RP_TEXT, false, q + 1 == Count(row));
            }
            Add(text, out);
          }
          continue;
        }
        std::string out =
            exportForm ? Quoted(label, false, lay.sep) + lay.sep : Lead(lay, true, statField, "");
        // A shallow copy, so the unit type can be changed for the format lookup without altering
        // the element. Its pointers still belong to the original and must not be freed through it.
        QoTRptElement view = *el;
        if (bit & (QO_RPT_STAT_PCT_IN | QO_RPT_STAT_PCT_OUT)) view.UnitType = 6;
        const std::string format =
            QoRptElementFormat(PathOf(el->Object).c_str(), &view, reportUnits);
        char buf[512];
        // Without a format six decimals are used, so 12.5 prints as "12.500000"; the buffer limits
        // the text to 511 characters.
        if (has) std::snprintf(buf, sizeof buf, format.empty() ? "%.6f" : format.c_str(), value);
        std::string vt = has ? std::string(buf) : std::string("N/A");
        if (el->ColumnWidth) vt = QoRptFitColumn(vt, *el->ColumnWidth, 0, format.c_str());
        // The whole line is laid out with blanks in the other columns, which puts the value
        // exactly under its element.
        for (int32_t q = 0; q < Count(els); ++q)
          Field(out, lay, q == k ? vt : std::string(),
                q < static_cast<int32_t>(widths.size()) ? widths[static_cast<size_t>(q)] : 0, false,
                false, q + 1 == Count(els));
        Add(text, out);
      }
    }
  }
  (void)e;
}

// Writes a section in one go, which is a single part that is also its head.
void QoRptWriteSection(const char* path, QoTRptText* text, QoTRptSection* sec, int32_t insert,
                       QoTList* serviceRequests, const char* separator, int32_t exportForm,
                       QoErr& err) {
  QoRptWriteSectionPart(path, text, sec, insert, serviceRequests, separator, exportForm, 1, err);
}

// Measures and writes a section or one slice of it. `head` marks the part that opens the section,
// and `parts` gives each local piece its number in the whole section and says whether its first
// rows are here. Elements added for alignment are removed before returning; the label width, piece
// count and unit labels stay on the section.
void QoRptWriteSectionPart(const char* path, QoTRptText* text, QoTRptSection* sec, int32_t insert,
                           QoTList* serviceRequests, const char* separator, int32_t exportForm,
                           int32_t head, QoErr& err, const std::vector<QoTRptSlicePiece>* parts) {
  err = 0;
  if (!path || !text || !sec) {
    err = QO_RPT_ERR_MISSING;
    return;
  }
  QoErr e = 0;
  const char* sep = separator ? separator : "    ";
  const QoTRptExportOptions& opt = QoRptExportOptions();
  QoTList* reportUnits = ReportUnits(path);
  // Placeholders line the other lines up under the independent variable.
  int32_t indepPos = 0, indepLine = -1;
  // Only the first independent variable found counts; its 1-based position says where the other
  // lines need a gap.
  for (int32_t l = 0; l < Count(sec->Lines) && indepLine < 0; ++l) {
    QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
    for (int32_t k = 0; k < Count(els); ++k)
      if (At<QoTRptElement>(els, k)->IsIndepVar) {
        indepLine = l;
        indepPos = k + 1;
        break;
      }
  }
  std::vector<QoTRptElement*> placeholders;
  if (insert && indepLine >= 0) {
    for (int32_t l = 0; l < Count(sec->Lines); ++l) {
      if (l == indepLine) continue;
      QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
      // A line too short to reach that position has nothing to shift and is left alone.
      if (Count(els) < indepPos) continue;
      QoTRptElement* ph = QoRptElementNewEmpty(e);
      if (!ph) continue;
      // With the text type and no data, the placeholder takes part in the layout like any element
      // but prints as a blank field.
      ph->DataType = QO_RP_TEXT;
      QoUtListInsertEntry(ph, indepPos, els, e);
      placeholders.push_back(ph);
    }
  }
  Layout lay;
  lay.sec = sec;
  lay.sep = sep;
  lay.exportForm = exportForm != 0;
  lay.sampled = (sec->PropMask & QO_RP_TIME_SAMPLED) != 0;
  const int32_t nLines = Count(sec->Lines);
  for (int32_t l = 0; l < nLines; ++l)
    if (At<QoTRptLine>(sec->Lines, l)->Title)
      lay.titleWidth = std::max(lay.titleWidth, Len(At<QoTRptLine>(sec->Lines, l)->Title));
  int32_t pieces = 0;
  int32_t statWidth = 0;
  for (int32_t l = 0; l < nLines; ++l) {
    QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
    for (int32_t k = 0; k < Count(els); ++k) {
      auto* el = At<QoTRptElement>(els, k);
      SetUnitLabel(el, reportUnits);
      // A column must hold both the values and the heading with its unit, so the wider of the two
      // decides.
      const int32_t w = std::max(el->DisplayWidth, el->LabelWidth + Len(el->UnitLabel));
      if (static_cast<int32_t>(lay.widths.size()) <= k)
        lay.widths.push_back(w);
      else
        lay.widths[static_cast<size_t>(k)] = std::max(lay.widths[static_cast<size_t>(k)], w);
      pieces = std::max(pieces, Count(el->Data));
      if (el->SumRequestMask && *el->SumRequestMask) {
        const uint32_t m = *el->SumRequestMask;
        int32_t w2 = 0;
        // Only the widest requested label matters, so the tests run from longest to shortest. Each
        // figure is the label's length plus the 4-column gap: "Std Dev " is 8 + 4 = 12, "Mean " is
        // 5 + 4 = 9. The percentages carry no title, so 13 + 4 = 17 and 14 + 4 = 18 stand alone.
        if (m & QO_RPT_STAT_STDDEV)
          w2 = el->LabelWidth + 12;
        else if (m & QO_RPT_STAT_TOTAL)
          w2 = el->LabelWidth + 10;
        else if (m & QO_RPT_STAT_MEAN)
          w2 = el->LabelWidth + 9;
        else if (m & (QO_RPT_STAT_MIN | QO_RPT_STAT_MAX))
          w2 = el->LabelWidth + 8;
        if (m & QO_RPT_STAT_PCT_IN) w2 = std::max(w2, 17);
        if (m & QO_RPT_STAT_PCT_OUT) w2 = std::max(w2, 18);
        statWidth = std::max(statWidth, w2);
      }
    }
  }
  // Narrow label columns are raised to one fixed width: a 5-character title with a mean gives 14
  // and becomes 21, while 17 or more stays. Zero stays zero, meaning no statistics column.
  if (statWidth >= 1 && statWidth <= 16) statWidth = 21;
  // Stored on the section because QoRptWriteStatistics takes only the section and would otherwise
  // have to measure again.
  sec->LabelWidth = statWidth;
  sec->PieceCount = pieces;
  lay.statWidth = statWidth;
  lay.hasStats = HasStats(sec);
  // Without data the set names, if there are any, explain the gap in place of the standard
  // message. Only the head says so, or each slice would repeat it.
  if (!pieces && head) {
    if (!Count(sec->SetNames)) {
      Add(text, "Data Unavailable");
    } else {
      const std::string all = At<char>(sec->SetNames, 0);
      size_t at = 0;
      while (at < all.size()) {
        const size_t nl = all.find('\n', at);
        Add(text, all.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
      }
    }
  }
  // Elements that ask only for statistics hide the rows when every one of them does.
  bool summaryOnly = false;
  {
    int32_t withStats = 0, only = 0;
    for (int32_t l = 0; l < nLines; ++l) {
      QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
      for (int32_t k = 0; k < Count(els); ++k) {
        auto* el = At<QoTRptElement>(els, k);
        // Elements that offer no statistics, such as a time column, have no say in whether the
        // rows are hidden.
        if (el->SumAllowedMask && !(el->SumAllowedMask & QO_RPT_STAT_NO_REFINE)) {
          ++withStats;
          if (el->SummaryOnly) ++only;
        }
      }
    }
    // At least one such element is required; otherwise a section without statistics would satisfy
    // "all of them" and lose its rows.
    summaryOnly = withStats > 0 && only == withStats;
  }
  for (int32_t p = 1; p <= pieces; ++p) {
    // the piece of the section this one is (a part of), and whether its first rows are here
    const bool part = parts && static_cast<size_t>(p) <= parts->size();
    // In a slice, local piece 1 may be the continuation of piece 3 of the section: the number is
    // then 3 and `begins` is false, so no blank line or header is repeated in mid-piece.
    const int32_t number = part ? (*parts)[static_cast<size_t>(p - 1)].piece : p;
    const bool begins = part ? (*parts)[static_cast<size_t>(p - 1)].begins : head != 0;
    // Rows: the merged independent values, or the largest count.
    std::vector<double> rowsAt;
    int32_t rows = 0;
    const bool keepRepeats =
        (sec->PropMask & QO_RP_KEEP_REPEATS) && (sec->PropMask & QO_RP_ONE_PER_SECTION);
    if (lay.sampled) {
      // the data of this piece with times, element by element
      std::vector<QoTRptElemData*> timed;
      for (int32_t l = 0; l < nLines; ++l) {
        QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
        for (int32_t k = 0; k < Count(els); ++k) {
          auto* el = At<QoTRptElement>(els, k);
          if (Count(el->Data) < p) continue;
          auto* d = At<QoTRptElemData>(el->Data, p - 1);
          // The cursor lives on the data and may be left at the end by an earlier writing, so it
          // is rewound before the rows are matched.
          d->rowCursor = 0;
          if (d->indepValues) timed.push_back(d);
        }
      }
      // the usual piece: every element at the same rising times, which are then the rows
      bool same = !timed.empty();
      const QoTRptElemData* first = same ? timed.front() : nullptr;
      for (const QoTRptElemData* d : timed)
        same = same && d->count == first->count &&
               std::memcmp(d->indepValues, first->indepValues,
                           sizeof(double) * static_cast<size_t>(d->count)) == 0;
      for (int32_t j = 1; same && j < first->count; ++j)
        same = first->indepValues[j] > first->indepValues[j - 1];
      if (same) {
        rowsAt.assign(first->indepValues, first->indepValues + first->count);
      } else {
        // Elements sampled at different times share one set of rows: times 0, 60, 120 and 0, 90
        // give rows 0, 60, 90, 120, and each element stays blank where it has no sample.
        std::vector<double> all;
        for (const QoTRptElemData* d : timed)
          all.insert(all.end(), d->indepValues, d->indepValues + d->count);
        std::sort(all.begin(), all.end());
        for (double v : all)
          if (rowsAt.empty() || v != rowsAt.back()) rowsAt.push_back(v);
      }
      if (keepRepeats) {
        // the independent variable's own repeated values stay rows of their own
        for (int32_t l = 0; l < nLines; ++l) {
          QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
          for (int32_t k = 0; k < Count(els); ++k) {
            auto* el = At<QoTRptElement>(els, k);
            if (!el->IsIndepVar || Count(el->Data) < p) continue;
            auto* d = At<QoTRptElemData>(el->Data, p - 1);
            // Replaces the merged rows only if that loses none by count: times 10, 10, 20 merge to
            // two rows, and the variable's three values bring the repeated one back.
            if (d->indepValues && d->count >= static_cast<int32_t>(rowsAt.size()))
              rowsAt.assign(d->indepValues, d->indepValues + d->count);
          }
        }
      }
      rows = static_cast<int32_t>(rowsAt.size());
      // No times at all: rows are then counted by the longest data, and the empty rowsAt makes the
      // row loop read by index.
      if (!rows) {
        for (int32_t l = 0; l < nLines; ++l) {
          QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
          for (int32_t k = 0; k < Count(els); ++k)
            if (Count(At<QoTRptElement>(els, k)->Data) >= p)
              rows =
                  std::max(rows, At<QoTRptElemData>(At<QoTRptElement>(els, k)->Data, p - 1)->count);
        }
      }
    } else {
      for (int32_t l = 0; l < nLines; ++l) {
        QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
        for (int32_t k = 0; k < Count(els); ++k)
          if (Count(At<QoTRptElement>(els, k)->Data) >= p) {
            auto* d = At<QoTRptElemData>(At<QoTRptElement>(els, k)->Data, p - 1);
            d->rowCursor = 0;
            rows = std::max(rows, d->count);
          }
      }
    }
    // Set names are headings of the section's pieces, so slices after the head do not print them
    // again.
    if (head && insert && Count(sec->SetNames) >= p) {
      Add(text, "");
      const std::string name = At<char>(sec->SetNames, p - 1);
      if (name.empty()) goto headers;  // a further piece of the set above
      size_t at = 0, longest = 0;
      while (true) {
        size_t nl = name.find('\n', at);
        std::string part = name.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        // The underline is as long as the longest line of the name, which may run over several
        // lines.
        longest = std::max(longest, part.size());
        Add(text, part);
        if (nl == std::string::npos) break;
        at = nl + 1;
      }
      if (!exportForm) Add(text, std::string(longest, '-'));
    }
  headers:
    // Column headers.
    const bool statsField =
        lay.hasStats &&
        (gGiven ? gGiven->pieces > 1 || gGiven->RowsOf(number) > 1 : rows > 1 || pieces > 1);
    bool header = true;
    // A lone element with neither label nor title would get an empty heading over a rule, so the
    // header is left out.
    if (nLines == 1 && Count(At<QoTRptLine>(sec->Lines, 0)->Elements) == 1) {
      auto* only = At<QoTRptElement>(At<QoTRptLine>(sec->Lines, 0)->Elements, 0);
      const bool labelled = Count(only->Data) >= p && At<QoTRptElemData>(only->Data, p - 1)->label;
      if (!labelled && !only->Title) header = false;
    }
    if (number > 1 && begins) Add(text, "");
    QoTList* headerLines = NewTextList();
    if (header && begins) {
      for (int32_t l = 0; l < nLines; ++l) {
        QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
        std::string out = Lead(lay, statsField, "", "");
        for (int32_t k = 0; k < Count(els); ++k) {
          auto* el = At<QoTRptElement>(els, k);
          const QoTRptElemData* d =
              Count(el->Data) >= p ? At<QoTRptElemData>(el->Data, p - 1) : nullptr;
          const std::string label = d && d->label ? d->label : el->Title ? el->Title : "";
          const std::string unit = UnitLabelOf(el, d);
          if (exportForm) {
            out += Quoted(label + unit, opt.headerQuotes != 0, sep) + sep;
            continue;
          }
          const int32_t w = lay.widths[static_cast<size_t>(k)];
          // Centres label and unit together. For width 12, "Time" and " (sec)" take 10, the margin
          // is 1, and "Time" is right-aligned in 12 - 1 - 6 = 5. A heading too wide for its column
          // gets margin 0 and is not cut.
          const int32_t margin = std::max<int32_t>(
              0, (w - static_cast<int32_t>(label.size()) - static_cast<int32_t>(unit.size())) / 2);
          out += Right(label, w - margin - static_cast<int32_t>(unit.size())) + unit +
                 std::string(static_cast<size_t>(margin), ' ');
          if (k + 1 < Count(els)) out += sep;
        }
        QoUtListAddEntry(NewText(out), headerLines, e);
      }
      if (!exportForm) {
        for (int32_t l = 0; l < nLines; ++l) {
          QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
          std::string out = Lead(lay, statsField, "", "");
          for (int32_t k = 0; k < Count(els); ++k) {
            out += std::string(static_cast<size_t>(lay.widths[static_cast<size_t>(k)]), '-');
            if (k + 1 < Count(els)) out += sep;
          }
          QoUtListAddEntry(NewText(out), headerLines, e);
        }
      }
    }
    // Called even with no lines, so that pages broken from here on do not carry the previous
    // piece's header. It copies the texts, so the list is deleted straight after.
    QoRptTextSetHeader(text, headerLines, e);
    QoUtListDelete(headerLines, e);
    if (!summaryOnly) {
      // one row buffer for all the rows: a long report is many short lines
      std::string out;
      // what stands before a line's fields, the same on every row
      const bool lead = statsField || lay.titleWidth || lay.exportForm;
      std::vector<std::string> leads(lead ? static_cast<size_t>(nLines) : 0);
      for (int32_t l = 0; lead && l < nLines; ++l) {
        const char* title = At<QoTRptLine>(sec->Lines, l)->Title;
        leads[static_cast<size_t>(l)] = Lead(lay, statsField, "", title ? title : "");
      }
      for (int32_t r = 0; r < rows; ++r) {
        for (int32_t l = 0; l < nLines; ++l) {
          auto* line = At<QoTRptLine>(sec->Lines, l);
          QoTList* els = line->Elements;
          out.clear();
          if (lead) out = leads[static_cast<size_t>(l)];
          for (int32_t k = 0; k < Count(els); ++k) {
            auto* el = At<QoTRptElement>(els, k);
            std::string_view t;
            if (Count(el->Data) >= p) {
              auto* d = At<QoTRptElemData>(el->Data, p - 1);
              // Times rise from row to row, so each element's cursor only moves forward and the
              // whole table is matched in one pass. The match needs exact equality, which holds
              // because the row times were copied from these same arrays.
              if (lay.sampled && !rowsAt.empty() && d->indepValues) {
                while (d->rowCursor < d->count &&
                       d->indepValues[d->rowCursor] < rowsAt[static_cast<size_t>(r)])
                  ++d->rowCursor;
                if (d->rowCursor < d->count &&
                    d->indepValues[d->rowCursor] == rowsAt[static_cast<size_t>(r)] && d->texts) {
                  t = d->texts[d->rowCursor];
                  // Moving past the sample just used lets a repeated time take the next sample on
                  // the next row instead of printing the same one twice.
                  ++d->rowCursor;
                }
              } else if (r < d->count && d->texts) {
                t = d->texts[r];
              }
            }
            const bool isText = el->DataType == QO_RP_TEXT;
            Field(out, lay, t, lay.widths[static_cast<size_t>(k)], isText,
                  opt.allQuotes || (isText && opt.charQuotes), k + 1 == Count(els));
          }
          Add(text, out);
        }
        // When a row spans several lines, a blank line marks where the next one starts.
        if (nLines > 1) Add(text, "");
      }
    }
    // Statistics of a single row would only repeat it. In slices they wait for the part that ends
    // the piece, and the row count is the whole piece's, not the slice's.
    if (lay.hasStats && (gGiven ? gGiven->Ends(number) && gGiven->RowsOf(number) > 1 : rows > 1))
      QoRptWriteStatistics(text, path, sec, gGiven ? number : p, serviceRequests, sep, exportForm,
                           e);
  }
  // Statistics over all pieces need more than one piece and are not made when pieces are named
  // sets. Passing piece 0 selects them.
  if (lay.hasStats && (gGiven ? gGiven->last && gGiven->pieces > 1 : pieces > 1) && !sec->SetNames)
    QoRptWriteStatistics(text, path, sec, 0, serviceRequests, sep, exportForm, e);
  // Removes the column headers so that pages opened by later text do not repeat them.
  QoRptTextSetHeader(text, nullptr, e);
  // The placeholders were put into the caller's own section, so they are taken out again by
  // address; left in, they would pile up each time the section is written.
  for (QoTRptElement* ph : placeholders) {
    for (int32_t l = 0; l < Count(sec->Lines); ++l) {
      QoTList* els = At<QoTRptLine>(sec->Lines, l)->Elements;
      for (int32_t k = 0; k < Count(els); ++k)
        if (At<QoTRptElement>(els, k) == ph) {
          QoUtListRemoveNthEntry(k + 1, els, e);
          QoRptElementFree(ph, e);
          break;
        }
    }
  }
}

// Writes all sections in text form, each with its preamble. It publishes the style for the
// statistics code while it runs and stops at the next section when progress reports a cancel.
void QoRptWriteSections(const char* path, QoTRptStyle* style, QoTRptText* text,
                        const char* separator, QoWord progress, QoErr& err) {
  err = 0;
  if (!path || !style || !text) {
    err = QO_RPT_ERR_MISSING;
    return;
  }
  StatsOwner() = style;
  const int32_t n = Count(style->Sections);
  for (int32_t s = 0; s < n; ++s) {
    // Both 0 and -1 mean that there is no progress display to update.
    if (progress && progress != static_cast<QoWord>(-1)) {
      char msg[64];
      std::snprintf(msg, sizeof msg, "Building section %d of %d...", s + 1, n);
      QoErr state = 0;
      // The figure counts the section about to be written, so the first of 4 shows 25 percent.
      QoRptProgressUpdate((s + 1) * 100.0 / n, msg, progress, state);
      if (state == QO_RPT_ERR_CANCELLED) {
        err = QO_RPT_ERR_CANCELLED;
        // Leaves the loop rather than the method, so the shared style pointer is still cleared
        // below.
        break;
      }
    }
    auto* sec = At<QoTRptSection>(style->Sections, s);
    QoRptWriteSectionPreamble(sec, text);
    QoRptWriteSection(path, text, sec, 1, style->ServiceRequests, separator, 0, err);
    if (s + 1 < n) {
      Add(text, "");
      Add(text, "");
    }
  }
  StatsOwner() = nullptr;
}

void QoRptWriteSectionPreamble(QoTRptSection* sec, QoTRptText* text) {
  {
    if (sec->Title) {
      Add(text, sec->Title);
      // The underline matches the title's length in bytes.
      Add(text, std::string(std::strlen(sec->Title), '-'));
    }
    // Time periods are shown only on request and only for sections whose data depends on time or
    // intervals.
    if (sec->ShowIntervals && (sec->PropMask & (QO_RP_TIME_SAMPLED | QO_RP_INTERVALS))) {
      std::vector<std::pair<double, double>> ivs;
      for (int32_t i = 0; i < Count(sec->Intervals); ++i)
        ivs.emplace_back(At<QoTUtInterval>(sec->Intervals, i)->start,
                         At<QoTUtInterval>(sec->Intervals, i)->stop);
      // With no intervals of its own, the section uses the time period of each of its objects.
      // These are sorted by start and then stop, while explicit intervals keep the order in which
      // they were given.
      if (ivs.empty()) {
        QoTList* paths = QoRptSectionObjectPaths(sec);
        for (int32_t i = 0; i < Count(paths); ++i) {
          QoErr e = 0;
          auto* iv = QoRptTimePeriod(At<char>(paths, i));
          if (iv) {
            ivs.emplace_back(iv->start, iv->stop);
            QoUtIntervalFree(iv, e);
          }
        }
        QoErr e = 0;
        if (paths) QoUtListDelete(paths, e);
        std::sort(ivs.begin(), ivs.end());
      }
      Add(text, ivs.size() == 1 ? "Requested Time Period:" : "Requested Time Periods:");
      Add(text, "      Start Time                  Stop Time       ");
      Add(text, "-----------------------    -----------------------");
      for (auto& [a, b] : ivs) {
        auto fmt = [](double t) {
          char in[64], out[128] = "";
          std::snprintf(in, sizeof in, "%.12f", t);
          QoErr e = 0;
          // Without a unit registry no date can be made, so the plain number is printed with three
          // decimals.
          if (QoUtUnitsGetRegistry())
            QoUtUnitsConvertText(in, QoUtUnitsGetInternalUnit(2, e), out, 305, e);  // Gregorian UTC
          else
            std::snprintf(out, sizeof out, "%.3f", t);
          std::string s = out;
          const size_t dot = s.rfind('.');
          // Cuts to three decimals without rounding: in "12.34567" the dot is at 2, so 6
          // characters remain, "12.345". Shorter fractions stay as they are.
          if (dot != std::string::npos && s.size() > dot + 4) s.resize(dot + 4);
          return s;
        };
        char buf[128];
        // The two 23-wide fields and the 4-blank gap match the dashes printed above them.
        std::snprintf(buf, sizeof buf, "%23s    %23s", fmt(a).c_str(), fmt(b).c_str());
        Add(text, buf);
      }
      Add(text, "");
    }
  }
}
