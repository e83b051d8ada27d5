/*
 * Serves the ReportCreateCustom page: a layout, init, verify, apply and free handlers, and the
 * callbacks of its controls. Init copies the style, fills the section list and runs the section
 * step, which fills the interval rows and then runs the selection step to load Start and Stop. The
 * interval buttons write to the sections Current returns and refill the rows from the first of
 * them, so the sections hold the data and the rows only mirror it. Verify stores pending field
 * values and the step in the copy; apply then rebuilds the style's section list from it. The
 * section number sits in g_sectionIndex, outside the page block, so pages share it.
 */
#include "pages/reports/QoUiRpTimePeriod.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/reports/QoUiRpStyle.h"
#include "reports/QoRpData.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

using qouipage::At;

constexpr int32_t kTimeUnitDim = 1, kDateDim = 2, kSeconds = 40;
constexpr double kSame = 1e-6;         // seconds: two ends this close are the same time
// The sum over the edited sections and their intervals must exceed this. One day at a 1 second
// step gives 86400 rows and passes without a question; at 0.5 seconds it gives 172800 and asks.
constexpr double kLargeRows = 100000;  // more estimated rows than this asks first
// Serves as a marker as well as a text: NotTimeDependentRow recognises the placeholder row by
// comparing with it.
constexpr const char* kNotTimeDependent = "Not Time Dependent";

// Counted from 1, with 0 for no section. Init resets it before the first section step; otherwise
// that step would store the new page's widgets into whichever section the previous page had shown.
int32_t g_sectionIndex = 0;

// Section numbers start at 1 and list entries at 0. Number 0 therefore asks for entry -1, and
// Current relies on getting null for it.
QoTRptSection* Sec(QoTRptStyle* w, int32_t s) {
  return QoUiRpAt<QoTRptSection>(w ? w->Sections : nullptr, s - 1);
}
bool TimeDependent(const QoTRptSection* s) {
  return s && (s->PropMask & (QO_RP_TIME_SAMPLED | QO_RP_INTERVALS));
}
// A section with only the interval bit is time dependent but not sampled: it gets intervals, and
// its step widgets stay hidden.
bool Sampled(const QoTRptSection* s) { return s && (s->PropMask & QO_RP_TIME_SAMPLED); }
bool IsGraph(const QoTUiRpTimePeriodPage* b) { return b->work->StyleType != 0; }

void Show(QoTUiWidgetState& s, bool on) {
  s.shown = on ? 1 : 0;
  s.refresh = 1;
}
void Enable(QoTUiWidgetState& s, bool on) {
  s.disabled = on ? 0 : 1;
  s.refresh = 1;
}

// The sections the page edits now: the shown one of a report, every section of a graph.
std::vector<QoTRptSection*> Current(QoTUiRpTimePeriodPage* b) {
  // For a report this holds at most one section, and none while g_sectionIndex is 0. That section
  // is not tested for time dependence, so callers must expect a null Intervals list.
  std::vector<QoTRptSection*> out;
  if (IsGraph(b)) {
    for (int32_t s = 1; s <= QoUiRpCount(b->work->Sections); ++s)
      if (TimeDependent(Sec(b->work, s))) out.push_back(Sec(b->work, s));
  } else if (QoTRptSection* s = Sec(b->work, g_sectionIndex)) {
    out.push_back(s);
  }
  return out;
}
// The section whose intervals the list shows.
QoTRptSection* Shown(QoTUiRpTimePeriodPage* b) {
  // In a graph the first time-dependent section stands for all the others in the list and in the
  // duplicate test.
  std::vector<QoTRptSection*> c = Current(b);
  return c.empty() ? nullptr : c.front();
}

// Row 0, meaning nothing selected, ends up as null here, which the callers use as their test for a
// selection. The section keeps ownership of the interval.
QoTUtInterval* IntervalAt(QoTRptSection* s, int32_t row) {
  return s ? QoUiRpAt<QoTUtInterval>(s->Intervals, row - 1) : nullptr;
}

// A date in the object's date unit, as the interval rows show it.
std::string DateText(const QoTUiRpTimePeriodPage* b, double t) {
  // A temporary edit carries the dimension and unit to the formatter. Rows use the object's unit
  // while Start and Stop are fixed to QO_DATE_UTCG, so one time can read differently in the two
  // places.
  QoTUiEdit e;
  e.dimension = kDateDim;
  e.fixedUnit = b->dateUnit;
  e.value = t;
  return QoUiEditFormat(e);
}

// The row number doubles as the interval number because FillIntervals adds one row per interval in
// list order.
int32_t SelectedInterval(const QoTUiRpTimePeriodPage* b) {
  for (size_t i = 0; i < b->intervalList.rows.size(); ++i)
    if (b->intervalList.rows[i].selected) return static_cast<int32_t>(i) + 1;
  return 0;
}
bool NotTimeDependentRow(const QoTUiRpTimePeriodPage* b) {
  return b->intervalList.rows.size() == 1 && !b->intervalList.rows[0].columns.empty() &&
         b->intervalList.rows[0].columns[0] == kNotTimeDependent;
}

// Refills the interval rows from the shown section, the row `selected` (1-based) selected.
void FillIntervals(QoTUiRpTimePeriodPage* b, int32_t selected) {
  QoTUiList& l = b->intervalList;
  l.rows.clear();
  l.rebuild = 1;
  l.state.refresh = 1;
  QoTRptSection* s = Shown(b);
  if (!s || !s->Intervals) {
    // The placeholder keeps the list from being empty. It stands for no interval, so the selection
    // step leaves early when it finds this row.
    l.rows.push_back({{kNotTimeDependent, ""}, 0, 0, 0});
    l.current = 0;
    return;
  }
  const int32_t n = s->Intervals->count;
  // Lets a caller pass a row that has just gone: after removing row 3 of 3 the count is 2, and row
  // 2 becomes the selected one.
  if (selected > n) selected = n;
  for (int32_t i = 1; i <= n; ++i) {
    const QoTUtInterval* iv = IntervalAt(s, i);
    l.rows.push_back(
        {{DateText(b, iv->start), DateText(b, iv->stop)}, 0, i == selected ? 1 : 0, i});
  }
  l.current = selected > 0 ? selected : 0;
}

// Start and Stop as an interval, the earlier first.
std::pair<double, double> Fields(const QoTUiRpTimePeriodPage* b) {
  // Works on local copies, so the fields stay as typed: Start 500 and Stop 200 give {200, 500}
  // without changing either widget.
  double a = b->start.value, z = b->stop.value;
  if (a > z) std::swap(a, z);
  return {a, z};
}

// Both ends must match within kSame, so intervals that overlap or share one end are still
// accepted. Insert and Change use this to refuse duplicates.
bool Listed(QoTRptSection* s, double a, double z) {
  for (int32_t i = 1; s && i <= QoUiRpCount(s->Intervals); ++i) {
    const QoTUtInterval* iv = IntervalAt(s, i);
    if (std::fabs(iv->start - a) <= kSame && std::fabs(iv->stop - z) <= kSame) return true;
  }
  return false;
}

QoTUtInterval* NewInterval(double a, double z) {
  QoErr e = 0;
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  if (iv) {
    iv->start = a;
    iv->stop = z;
  }
  return iv;
}

// A time-dependent section without intervals gets one holding the object's period.
void EnsureIntervals(QoTUiRpTimePeriodPage* b, QoTRptSection* s) {
  // Only a missing list is filled. A list that exists is left as it is, whatever it holds, so
  // running this at each section change does not add the period twice.
  if (!TimeDependent(s) || s->Intervals) return;
  QoErr e = 0;
  s->Intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  if (QoTUtInterval* iv = s->Intervals ? NewInterval(b->periodStart, b->periodStop) : nullptr)
    QoUtListAddEntry(iv, s->Intervals, e);
}

// The page's step and granularity into a section that leaves the page.
void TakeStep(QoTUiRpTimePeriodPage* b, QoTRptSection* s) {
  // Reads the step widgets, so it has to run while they still show the section being left, before
  // StepWidgets loads the next one.
  if (!s) return;
  QoErr e = 0;
  if (Sampled(s)) {
    if (b->useEphemeris.state.shown && b->useEphemeris.value) {
      // A null Granularity stands for ephemeris times: StepWidgets ticks the box again when it
      // meets one on an object that has an ephemeris.
      QoMMemFree(s->Granularity, e);
      s->Granularity = nullptr;
    } else {
      if (!s->Granularity) s->Granularity = QoMMemNew<double>(e);
      if (s->Granularity) *s->Granularity = b->step.value;
    }
  }
  // The check box is hidden for graphs, so its value must not reach their sections.
  if (!IsGraph(b)) s->ShowIntervals = b->granularity.value;
}

// The step widgets for the shown section.
void StepWidgets(QoTUiRpTimePeriodPage* b, QoTRptSection* s) {
  // An unsampled section resets the step to 60 and clears the ephemeris box, so neither carries
  // over from the section shown before.
  if (!Sampled(s)) {
    b->step.value = 60.0;
    Show(b->stepLabel.state, false);
    Show(b->step.state, false);
    Show(b->useEphemeris.state, false);
    b->useEphemeris.value = 0;
    return;
  }
  Show(b->stepLabel.state, true);
  Show(b->step.state, true);
  Show(b->useEphemeris.state, b->hasEphemeris != 0);
  // Without a step of its own the section shows the object's StepSize. If that query fails, the
  // edit keeps the number it already had.
  if (!s->Granularity) {
    QoErr e = 0;
    if (auto* st =
            reinterpret_cast<double*>(ExecFirst(b->path.c_str(), QO_UPLOCAL, "StepSize", 0, e));
        st && !e) {
      b->step.value = *st;
      QoMMemFree(st, e);
    }
    // The step edit is greyed but keeps its number, which becomes the starting value once the user
    // clears the box.
    if (b->hasEphemeris) {
      b->useEphemeris.value = 1;
      Enable(b->stepLabel.state, false);
      Enable(b->step.state, false);
    } else {
      Enable(b->stepLabel.state, true);
      Enable(b->step.state, true);
    }
  } else {
    b->useEphemeris.value = 0;
    Enable(b->stepLabel.state, true);
    Enable(b->step.state, true);
    b->step.value = *s->Granularity;
  }
  b->step.state.refresh = 1;
}

// The row selected, or with `row` past the list its last; the selection step follows.
void Reselect(QoTUiRpTimePeriodPage* b, int32_t row) {
  // Refilling marks the row but leaves Start, Stop and the buttons alone; the selection step
  // brings those into line with it.
  FillIntervals(b, row);
  QoUiRpTpIntervalSelected(b);
}

// The outline rows of a report style with its time-dependent section `select` (1-based) selected.
void SectionRows(QoTUiRpTimePeriodPage* b, int32_t select) {
  QoTUiList& l = b->sectionList;
  if (!IsGraph(b)) {
    // the row of the section: count the rows before it
    int32_t row = 0;
    for (int32_t s = 1; s <= QoUiRpCount(b->work->Sections); ++s) {
      // The outline has a row for each section and for each named line and element. With one named
      // line holding two named elements in section 1, the count is 1 + 1 + 2 = 4 before section 2,
      // which lands on row 5.
      ++row;
      if (s == select) break;
      QoTRptSection* sec = Sec(b->work, s);
      for (int32_t li = 0; li < QoUiRpCount(sec->Lines); ++li) {
        auto* ln = QoUiRpAt<QoTRptLine>(sec->Lines, li);
        if (ln->Name) ++row;
        for (int32_t k = 0; k < QoUiRpCount(ln->Elements); ++k)
          if (QoUiRpAt<QoTRptElement>(ln->Elements, k)->Name) ++row;
      }
    }
    QoUiRpOutlineRows(b->work->Sections, &l, select > 0 ? row : 0, 0);
    return;
  }
  // a graph: one row per element of the second line of every time-dependent section
  l.rows.clear();
  l.rebuild = 1;
  l.state.refresh = 1;
  for (int32_t s = 1; s <= QoUiRpCount(b->work->Sections); ++s) {
    QoTRptSection* sec = Sec(b->work, s);
    if (!TimeDependent(sec)) continue;
    // Index 1 is the second line. A section with fewer lines yields null and adds no rows.
    auto* ln = QoUiRpAt<QoTRptLine>(sec->Lines, 1);
    for (int32_t k = 0; ln && k < QoUiRpCount(ln->Elements); ++k) {
      auto* el = QoUiRpAt<QoTRptElement>(ln->Elements, k);
      // Only the very first row is marked. The selection has no effect on a graph, whose sections
      // are edited together.
      l.rows.push_back({{el->Name ? el->Name : ""}, 0, l.rows.empty() ? 1 : 0, 0});
    }
  }
  l.current = l.rows.empty() ? 0 : 1;
}

// The section number the section list has selected (report styles).
int32_t SelectedSection(QoTUiRpTimePeriodPage* b) {
  // The outline mixes sections, lines and elements, so the row has to be translated back.
  // Selecting a line or element yields the section it belongs to, and an error yields 0.
  int32_t row = 0, s = 0, ln = 0, e = 0;
  QoErr err = 0;
  QoUiRpOutlinePosition(b->work->Sections, b->sectionList.rows, &row, &s, &ln, &e, 0, err);
  return err ? 0 : s;
}

QoTUiRpTimePeriodPage* BlockOf(QoWord arg) { return qouipage::Block<QoTUiRpTimePeriodPage>(arg); }

QoWord InitH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  // A style handed over by the opening button takes precedence over the page's own data. The tool
  // page passes its style this way.
  auto* style = a && a->argument ? reinterpret_cast<QoTRptStyle*>(a->argument)
                                 : reinterpret_cast<QoTRptStyle*>(data);
  QoErr e = 0;
  // Work on a copy lets the dialog be cancelled without a trace in the style. If the copy fails,
  // an error is posted and no page record is made.
  QoTRptStyle* work = style ? QoRptStyleCopy(style, e) : nullptr;
  if (!path || !work) {
    err = QO_RPT_ERR_MISSING;
    QoUtErrorPost(err, "QoUiRpTimePeriod", __LINE__, 0, e);
    return 0;
  }
  auto* b = new QoTUiRpTimePeriodPage;
  b->object = data;
  b->style = style;
  b->work = work;
  b->path = path;
  g_sectionIndex = 0;
  e = 0;
  // The answer is a pair, start then stop, freed after reading. When it fails, the period stays at
  // 0 to 0.
  if (auto* p = reinterpret_cast<double*>(ExecFirst(path, QO_UPLOCAL, "TimePeriod", 0, e));
      p && !e) {
    b->periodStart = p[0];
    b->periodStop = p[1];
    QoMMemFree(p, e);
  }
  e = 0;
  // Set first so that a missing unit set, a lookup error or a negative unit leaves a usable date
  // format.
  b->dateUnit = QO_DATE_UTCG;
  if (auto* set = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "CurrUnits", 0, e));
      set && !e) {
    const int32_t u = QoUtUnitsGetUnitInSet(kDateDim, set, e);
    if (!e && u >= 0) b->dateUnit = u;
  }
  e = 0;
  auto* eph = reinterpret_cast<int32_t*>(ExecFirst(path, QO_LOCAL, "HasEphemeris", 0, e));
  b->hasEphemeris = eph && !e && *eph == 1 ? 1 : 0;
  const bool graph = IsGraph(b);

  b->sectionList.columns = {{"", 0, 40}};
  // Graph rows get no callback because choosing one does not change which sections are edited.
  if (!graph) b->sectionList.change = QoUiRpTpSectionChanged;
  b->title.text = graph ? "Graph Intervals" : "Section Intervals";
  b->intervalList.columns = {{"Start", 0, 25}, {"Stop", 0, 25}};
  b->intervalList.change = QoUiRpTpIntervalSelected;
  struct Btn {
    QoTUiButton* b;
    const char* label;
    QoTUiChangeFn fn;
  };
  for (const Btn& x :
       {Btn{&b->upButton, "Up", QoUiRpTpUp}, Btn{&b->removeButton, "Remove", QoUiRpTpRemove},
        Btn{&b->downButton, "Down", QoUiRpTpDown}, Btn{&b->insertButton, "Insert", QoUiRpTpInsert},
        Btn{&b->changeButton, "Change", QoUiRpTpChange}}) {
    x.b->label = x.label;
    x.b->change = x.fn;
    // Everything starts disabled; the section and selection steps enable what the current row
    // allows.
    x.b->state.disabled = 1;
  }
  Show(b->upButton.state, !graph);
  Show(b->downButton.state, !graph);
  for (QoTUiEdit* f : {&b->start, &b->stop}) {
    f->dimension = kDateDim;
    f->fixedUnit = QO_DATE_UTCG;
    f->minimum = -9999999999.0;
    f->maximum = 9999999999.0;
    f->state.disabled = 1;
  }
  b->start.label = b->start.name = "Start";
  b->start.value = b->periodStart;
  b->start.tag = QO_UI_TAG_START;
  b->start.change = QoUiRpTpStartChanged;
  b->stop.label = b->stop.name = "Stop";
  b->stop.value = b->periodStop;
  b->stop.tag = QO_UI_TAG_STOP;
  b->stop.partner = &b->start;
  // Has to equal the start on display, because StartChanged measures the user's edit from it.
  b->shownStart = b->start.value;
  b->granularity.label = "Granularity";
  Show(b->granularity.state, !graph);
  b->useEphemeris.label = "Use Ephemeris Times";
  b->useEphemeris.change = QoUiRpTpUseEphemeris;
  b->useEphemeris.state.shown = b->hasEphemeris;
  b->stepLabel.text = "Step Size:";
  b->step.name = "step";
  b->step.label = "step";
  b->step.dimension = kTimeUnitDim;
  b->step.fixedUnit = kSeconds;
  b->step.value = 60.0;
  // Keeps the step above zero, since Verify divides interval lengths by it.
  b->step.minimum = 0.001;
  b->step.maximum = 1000000000.0;

  // Stays 0 when no section is time dependent, and a report then opens with no row selected.
  int32_t first = 0;
  for (int32_t s = 1; s <= QoUiRpCount(work->Sections) && !first; ++s)
    if (TimeDependent(Sec(work, s))) first = s;
  // The rows must come first: for a report, the section step finds its section by reading the
  // selected row.
  SectionRows(b, first);
  QoUiRpTpSectionChanged(b);
  return qouipage::Record(b);
}

// Static because verify returns its address, which must outlive the call.
QoTUiMsgLines g_tpMessage;

QoWord VerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpTimePeriodPage* b = BlockOf(arg);
  if (!b) return 0;
  // Takes over Start and Stop that were typed without pressing Change. With no row selected, or an
  // interval already listed, it does nothing.
  QoUiRpTpChange(b);
  double rows = 0;
  QoErr e = 0;
  for (QoTRptSection* s : Current(b)) {
    // a step typed after the ephemeris box was cleared is kept too
    if (s->Granularity || Sampled(s)) {
      if (b->useEphemeris.state.shown && b->useEphemeris.value) {
        QoMMemFree(s->Granularity, e);
        s->Granularity = nullptr;
      } else if (!s->Granularity) {
        if ((s->Granularity = QoMMemNew<double>(e))) *s->Granularity = b->step.value;
      } else if (std::fabs(*s->Granularity - b->step.value) > kSame) {
        *s->Granularity = b->step.value;
      }
    }
    // Sections on ephemeris times have no step and add nothing to the estimate.
    if (s->Granularity && *s->Granularity > 0)
      for (int32_t i = 1; i <= QoUiRpCount(s->Intervals); ++i) {
        const QoTUtInterval* iv = IntervalAt(s, i);
        double a = iv->start, z = iv->stop;
        // Intervals that came with the style may have their ends reversed; a negative length would
        // lower the sum.
        if (a > z) std::swap(a, z);
        // Whole steps only: 0 to 3600 at 60 adds 60 rows, and 0 to 90 at 60 adds 1.
        rows += std::trunc((z - a) / *s->Granularity);
      }
    if (!IsGraph(b)) s->ShowIntervals = b->granularity.value;
  }
  // The answer No returns a message in place of 0. The edits so far exist only in the work copy,
  // so the object's style still has its old sections.
  if (rows > kLargeRows &&
      !QoUiRpAsk({"The specified parameters will generate a large amount of data.",
                  "This may take a long time or there may be insufficient system",
                  "resources available to complete the task.  Do you want to continue?"})) {
    g_tpMessage.kind = 0;
    g_tpMessage.lines = {"Changes have not been made."};
    return reinterpret_cast<QoWord>(&g_tpMessage);
  }
  return 0;
}

QoWord ApplyH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiRpTimePeriodPage*>(a->valueBlock) : nullptr;
  if (!b || !b->style) return data;
  QoErr e = 0;
  // The old sections go before the copies are built. A work style without sections leaves the
  // style with a null list, not an empty one.
  QoUtListDelete(b->style->Sections, e);
  b->style->Sections = nullptr;
  if (QoUiRpCount(b->work->Sections) == 0) return 0;
  b->style->Sections = QoRptSectionListNew(e);
  // Copies are added because the page still owns the work style, and FreeH releases it later.
  for (int32_t s = 1; b->style->Sections && s <= b->work->Sections->count; ++s)
    if (QoTRptSection* c = QoRptSectionCopy(Sec(b->work, s), e))
      QoUtListAddEntry(c, b->style->Sections, e);
  return 0;
}

QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (QoTUiRpTimePeriodPage* b = BlockOf(arg)) {
    QoErr e = 0;
    // The work style must go before the record, which holds the only pointer to it. The object's
    // own style is not freed here.
    QoRptStyleFree(b->work, e);
    b->work = nullptr;
  }
  qouipage::FreeRecord<QoTUiRpTimePeriodPage>(arg);
  return 0;
}

const QoTUiLayout& Layout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_STANDALONE | 1;
    using B = QoTUiRpTimePeriodPage;
    // Each entry ties a control number to a widget by its offset in the page block, so the kind
    // given here has to suit the type of that member.
    x.bindings = {
        {QO_UI_LIST, 1, 1, At(offsetof(B, sectionList)), ""},
        {QO_UI_BUTTON, 2, 1, At(offsetof(B, upButton)), ""},
        {QO_UI_BUTTON, 3, 1, At(offsetof(B, removeButton)), ""},
        {QO_UI_BUTTON, 4, 1, At(offsetof(B, downButton)), ""},
        {QO_UI_BUTTON, 5, 1, At(offsetof(B, insertButton)), ""},
        {QO_UI_BUTTON, 6, 1, At(offsetof(B, changeButton)), ""},
        {QO_UI_LIST_VIEW, 7, 1, At(offsetof(B, intervalList)), ""},
        {QO_UI_EDIT, 8, 1, At(offsetof(B, start)), "Start"},
        {QO_UI_EDIT, 9, 1, At(offsetof(B, stop)), "Stop"},
        {QO_UI_CHECK, 10, 1, At(offsetof(B, granularity)), "Granularity"},
        {QO_UI_STATIC, 11, 1, At(offsetof(B, stepLabel)), ""},
        {QO_UI_EDIT, 12, 1, At(offsetof(B, step)), "Step Size:"},
        {QO_UI_STATIC, 13, 1, At(offsetof(B, title)), ""},
        {QO_UI_CHECK, 14, 1, At(offsetof(B, useEphemeris)), "Use Ephemeris Times"},
    };
    return x;
  }();
  return l;
}

using ReportCreateCustomRows = qouipage::PageRows<"ReportCreateCustom">;
const QoTMethod kMethods[] = {
    ReportCreateCustomRows::Layout<Layout>(), ReportCreateCustomRows::Init(InitH),
    ReportCreateCustomRows::Verify(VerifyH),  ReportCreateCustomRows::Apply(ApplyH),
    ReportCreateCustomRows::Free(FreeH),
};

}  // namespace

int32_t QoUiRpTpSectionIndex() { return g_sectionIndex; }

int32_t QoUiRpTpSectionChanged(void* block) {
  auto* b = static_cast<QoTUiRpTimePeriodPage*>(block);
  if (!b) return 0;
  if (!IsGraph(b)) {
    const int32_t n = SelectedSection(b);
    // Going from section 1 to section 3 stores the widgets into section 1 first. The first call
    // after opening finds index 0 and stores nothing.
    if (n != g_sectionIndex && g_sectionIndex > 0) TakeStep(b, Sec(b->work, g_sectionIndex));
    g_sectionIndex = n;
  }
  std::vector<QoTRptSection*> sections = Current(b);
  // Must come before FillIntervals, which would show the placeholder row for a section whose list
  // is still missing.
  for (QoTRptSection* s : sections) EnsureIntervals(b, s);
  QoTRptSection* s = sections.empty() ? nullptr : sections.front();
  if (s && s->PropMask) {
    FillIntervals(b, 1);
    // The object's period is a fallback; when row 1 exists, the selection step at the end replaces
    // it with that interval.
    b->start.value = b->periodStart;
    b->stop.value = b->periodStop;
    b->shownStart = b->start.value;
    b->start.state.refresh = b->stop.state.refresh = 1;
    const bool has = s->Intervals != nullptr;
    Enable(b->start.state, has);
    Enable(b->stop.state, has);
    Enable(b->insertButton.state, has);
    Enable(b->granularity.state, has);
    b->granularity.value = has ? s->ShowIntervals : 0;
    for (QoTUiButton* x : {&b->upButton, &b->removeButton, &b->downButton, &b->changeButton})
      Enable(x->state, false);
    StepWidgets(b, s);
  } else {
    FillIntervals(b, 0);
  }
  QoUiRpTpIntervalSelected(b);
  return 0;
}

int32_t QoUiRpTpIntervalSelected(void* block) {
  auto* b = static_cast<QoTUiRpTimePeriodPage*>(block);
  if (!b || NotTimeDependentRow(b)) return 0;
  const int32_t row = SelectedInterval(b);
  const QoTUtInterval* iv = IntervalAt(Shown(b), row);
  if (!iv) return 0;
  b->start.value = iv->start;
  b->stop.value = iv->stop;
  b->shownStart = iv->start;
  b->start.state.refresh = b->stop.state.refresh = 1;
  const int32_t n = static_cast<int32_t>(b->intervalList.rows.size());
  // With three rows and the first selected, Up is off and Down is on. Remove needs a second row,
  // as a section keeps at least one interval.
  Enable(b->upButton.state, row > 1);
  Enable(b->downButton.state, row < n);
  Enable(b->changeButton.state, true);
  Enable(b->removeButton.state, n > 1);
  return 0;
}

void QoUiRpTpSelectInterval(QoTUiRpTimePeriodPage* b, int32_t row) {
  if (!b) return;
  // The other rows must be cleared too, because SelectedInterval takes the first one marked. Row 0
  // clears them all.
  for (size_t i = 0; i < b->intervalList.rows.size(); ++i)
    b->intervalList.rows[i].selected = static_cast<int32_t>(i) + 1 == row ? 1 : 0;
  b->intervalList.current = row;
  QoUiRpTpIntervalSelected(b);
}

namespace {
// Moves the selected interval of every section edited by `by` places.
void Move(QoTUiRpTimePeriodPage* b, int32_t by) {
  const int32_t row = SelectedInterval(b);
  QoTRptSection* shown = Shown(b);
  const int32_t n = QoUiRpCount(shown ? shown->Intervals : nullptr);
  const int32_t to = row + by;
  if (row < 1 || to < 1 || to > n) return;
  // The lists of a graph's sections can differ in length, so one too short to hold both places is
  // left alone. Swapping pointers keeps each interval owned by its list.
  for (QoTRptSection* s : Current(b))
    if (QoUiRpCount(s->Intervals) >= std::max(row, to))
      std::swap(s->Intervals->entries[row - 1], s->Intervals->entries[to - 1]);
  Reselect(b, to);
}
}  // namespace

int32_t QoUiRpTpUp(void* block) {
  if (auto* b = static_cast<QoTUiRpTimePeriodPage*>(block)) Move(b, -1);
  return 0;
}
int32_t QoUiRpTpDown(void* block) {
  if (auto* b = static_cast<QoTUiRpTimePeriodPage*>(block)) Move(b, 1);
  return 0;
}

int32_t QoUiRpTpRemove(void* block) {
  auto* b = static_cast<QoTUiRpTimePeriodPage*>(block);
  if (!b) return 0;
  const int32_t row = SelectedInterval(b);
  QoTRptSection* shown = Shown(b);
  // a section keeps at least one interval
  if (row < 1 || QoUiRpCount(shown ? shown->Intervals : nullptr) < 2) return 0;
  QoErr e = 0;
  for (QoTRptSection* s : Current(b))
    if (QoUiRpCount(s->Intervals) >= row)
      QoUtIntervalFree(QoUtListRemoveNthEntry(row, s->Intervals, e), e);
  // The same number now names the interval that followed the removed one, or the last one if there
  // was none.
  Reselect(b, row);
  return 0;
}

int32_t QoUiRpTpInsert(void* block) {
  auto* b = static_cast<QoTUiRpTimePeriodPage*>(block);
  if (!b) return 0;
  auto [a, z] = Fields(b);
  QoTRptSection* shown = Shown(b);
  // The duplicate test looks at the shown section only; the other sections of a graph are not
  // compared.
  if (!shown || !shown->Intervals || Listed(shown, a, z)) return 0;
  const int32_t row = SelectedInterval(b);
  QoErr e = 0;
  for (QoTRptSection* s : Current(b)) {
    if (!s->Intervals) continue;
    // Each section gets its own object because each list frees its entries. The new interval goes
    // after the selected one, or first when nothing is selected: row 0 gives place 1.
    if (QoTUtInterval* iv = NewInterval(a, z)) QoUtListInsertEntry(iv, row + 1, s->Intervals, e);
  }
  const int32_t at = std::min(row + 1, QoUiRpCount(shown->Intervals));
  FillIntervals(b, at);
  // Puts the sorted pair back into the fields and moves shownStart along, so the next edit of
  // Start is measured from the new interval.
  b->start.value = a;
  b->stop.value = z;
  b->shownStart = a;
  const int32_t n = QoUiRpCount(shown->Intervals);
  Enable(b->removeButton.state, true);
  Enable(b->upButton.state, row > 0);
  Enable(b->downButton.state, at < n);
  Enable(b->changeButton.state, true);
  return 0;
}

int32_t QoUiRpTpChange(void* block) {
  auto* b = static_cast<QoTUiRpTimePeriodPage*>(block);
  if (!b) return 0;
  auto [a, z] = Fields(b);
  const int32_t row = SelectedInterval(b);
  QoTRptSection* shown = Shown(b);
  // Pressing Change without an edit ends here, because the selected interval matches itself.
  if (!IntervalAt(shown, row) || Listed(shown, a, z)) return 0;
  for (QoTRptSection* s : Current(b))
    if (QoTUtInterval* iv = IntervalAt(s, row)) {
      iv->start = a;
      iv->stop = z;
    }
  // The number of rows and the selected one stay the same, so the buttons need no update and the
  // selection step is not run.
  FillIntervals(b, row);
  return 0;
}

int32_t QoUiRpTpStartChanged(void* block) {
  auto* b = static_cast<QoTUiRpTimePeriodPage*>(block);
  // Stop moves along with Start to keep the length: from 0 to 3600, a new start of 600 moves the
  // stop to 4200.
  if (b) QoUiShiftStopTime(b->start.value, b->shownStart, b->stop);
  return 0;
}

int32_t QoUiRpTpUseEphemeris(void* block) {
  auto* b = static_cast<QoTUiRpTimePeriodPage*>(block);
  if (!b) return 0;
  // Only greys the step. The choice reaches the section when the user leaves it or when verify
  // runs.
  Enable(b->stepLabel.state, !b->useEphemeris.value);
  Enable(b->step.state, !b->useEphemeris.value);
  return 0;
}

const QoTMethod* QoUiRpTimePeriodMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
