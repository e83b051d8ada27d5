// The Output page (text size, colours, post-processing scripts) and the Header and Layout
// page of the report style sheet.
#include <cstddef>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/reports/QoUiRpContent.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

using qouipage::At;

// Position in this array is the destination index passed to QoRptStyleGetPostProc, so reordering
// the names would show one destination's script under another's label.
constexpr const char* kDestinations[] = {"Display", "Printer", "File Save", "File Export"};
// Limits the choice list in DpyInit, the range check in QoUiRpDpyDestination and the copy loop in
// DpyApplyH; it must not exceed the number of names above.
constexpr int32_t kShownDestinations = 4;

// The stored flag is the inverse of the argument. Refresh is raised even when the state does not
// change, and `shown` is left alone, so a hidden widget stays hidden when it is enabled.
void Enable(QoTUiWidgetState& s, bool on) {
  s.disabled = on ? 0 : 1;
  s.refresh = 1;
}
void Show(QoTUiWidgetState& s, bool on) {
  s.shown = on ? 1 : 0;
  s.refresh = 1;
}

// Common start of both pages' init: makes the record and gives it a private working copy of the
// style, so that edits on the page leave the caller's style untouched until apply. B needs the
// members path, object, style and work. A missing path or style posts the error and gives null, on
// which the init handlers return 0.
template <class B>
B* Start(const char* path, QoWord data, const char* source, QoErr& err) {
  err = 0;
  auto* style = reinterpret_cast<QoTRptStyle*>(data);
  if (!path || !style) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(err, source, __LINE__, 0, e);
    return nullptr;
  }
  auto* b = new B;
  // Failures from here on go into a local code and not into `err`: a page whose instance data or
  // style copy cannot be had still opens, in the latter case on a new style.
  QoErr e = 0;
  b->path = path;
  b->object = QoUtGetInstData(path, e);
  b->style = style;
  b->work = QoRptStyleCopy(style, e);
  if (!b->work) b->work = QoRptStyleNew(e);
  return b;
}

// The working copy is freed first because the record holds the pointer to it. `style` came in from
// the caller and is not freed here.
template <class B>
QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (B* b = qouipage::Block<B>(arg)) {
    QoErr e = 0;
    QoRptStyleFree(b->work, e);
    b->work = nullptr;
  }
  qouipage::FreeRecord<B>(arg);
  return 0;
}

// Static because VerifyH hands out its address, which has to outlive the call. Both pages share
// it, so a later failed verify replaces the lines of an earlier one.
QoTUiMsgLines g_msg;
// Returns 0 when the style can be saved, else the address of the shared message holding the
// reasons. Without a record there is nothing to check and the answer is also 0.
template <class B>
QoWord VerifyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  B* b = qouipage::Block<B>(arg);
  if (!b) return 0;
  std::vector<std::string> why = QoUiRpStyleSaveCheck(path, b->work, 0);
  if (why.empty()) return 0;
  g_msg.lines = why;
  return reinterpret_cast<QoWord>(&g_msg);
}

// For optional style values, where a null pointer means "not set". The cell is allocated at the
// first use and reused afterwards; if the allocation fails the value stays unset.
void SetInt(int32_t*& field, int32_t v) {
  QoErr e = 0;
  if (!field) field = QoMMemNew<int32_t>(e);
  if (field) *field = v;
}
// Counterpart of SetInt: clearing the pointer is what marks the value as not set, and it keeps the
// freed cell from being reached again.
void Drop(int32_t*& field) {
  QoErr e = 0;
  QoMMemFree(field, e);
  field = nullptr;
}

// ---- Output
void SplitScript(const char* script, std::string& dir, std::string& file) {
  // Splits at the last separator of either kind: "scripts/print/run.sh" gives the directory
  // "scripts/print" and the file "run.sh", while a plain "run.sh" gives an empty directory. Null
  // is treated as empty text.
  const std::string s = script ? script : "";
  const size_t slash = s.find_last_of("/\\");
  dir = slash == std::string::npos ? "" : s.substr(0, slash);
  file = slash == std::string::npos ? s : s.substr(slash + 1);
}

// Fills the script widgets from the working copy's entry for `dest`, overwriting what they held,
// so edits must have gone through StoreDestination before. A missing entry shows as unused,
// without a script.
void LoadDestination(QoTUiRpDpy* b, int32_t dest) {
  QoTRptPostProc* pp = QoRptStyleGetPostProc(b->work, dest);
  std::string dir, file;
  SplitScript(pp ? pp->ScriptName : nullptr, dir, file);
  b->useScript.value = pp ? pp->Use : 0;
  b->scriptName.text = file;
  b->scriptButton.directory = dir;
  b->scriptButton.file.clear();
  // StoreDestination writes to this index and not to the choice's selection, which has already
  // moved on when a change is reported.
  b->shownDestination = dest;
  for (QoTUiWidgetState* s :
       {&b->scriptLabel.state, &b->scriptName.state, &b->scriptButton.state, &b->useScript.state})
    s->refresh = 1;
  // The check box itself is not in this list: it has to stay usable to switch the other three back
  // on.
  for (QoTUiWidgetState* s : {&b->scriptLabel.state, &b->scriptName.state, &b->scriptButton.state})
    Enable(*s, b->useScript.value != 0);
}

// Puts the script widgets back into the working copy, under the destination they were loaded for.
// The edit shows the file name alone, so the directory kept in the button is joined in front
// again: "scripts/print" and "run.sh" become "scripts/print/run.sh".
void StoreDestination(QoTUiRpDpy* b) {
  QoTRptPostProc* pp = QoRptStyleGetPostProc(b->work, b->shownDestination);
  if (!pp) return;
  pp->Use = b->useScript.value;
  if (!b->scriptName.text.empty()) {
    const std::string dir = b->scriptButton.directory;
    QoUiRpSetText(pp->ScriptName,
                  dir.empty() ? b->scriptName.text : dir + "/" + b->scriptName.text);
  }
}

// `names` ends with a null entry, and a null array gives an empty choice. An unset colour, passed
// as a null `index`, selects the first entry.
void ColorChoice(QoTUiChoice& c, const char* const* names, const int32_t* index) {
  std::vector<std::string> n;
  for (int32_t i = 0; names && names[i]; ++i) n.push_back(names[i]);
  QoUiChoiceInit(&c, n, index ? *index : 0);
}

// Init of both output pages. With `dynamic` the post-processing widgets are filled as usual but
// hidden, and DpyApplyH then skips reading them.
QoWord DpyInit(const char* path, QoWord data, QoErr& err, int32_t dynamic) {
  auto* b = Start<QoTUiRpDpy>(path, data, "QoUiRpDpy", err);
  if (!b) return 0;
  b->dynamic = dynamic;
  QoErr e = 0;
  auto* names =
      reinterpret_cast<const char* const*>(ExecFirst(path, QO_UPLOCAL, "ColorNames", 0, e));
  // A class that cannot answer ColorNames leaves the colour choices empty instead of failing the
  // page.
  if (e) names = nullptr;
  QoTRptStyle* w = b->work;
  b->textSize.name = "Text Size";
  b->textSize.minimum = 1;
  b->textSize.maximum = 100;
  // A style without its own size shows 12. Apply writes the shown size in either case, so such a
  // style has an explicit size afterwards.
  b->textSize.value = w->TextPointSize ? *w->TextPointSize : 12;
  // One missing colour is enough to count as default. A style with foreground 3 and no background
  // opens with the box ticked, and applying it like that drops the 3 as well.
  b->defaultColors.value = !w->TextForegroundColor || !w->TextBackgroundColor ? 1 : 0;
  b->defaultColors.change = QoUiRpDpyDefaultColors;
  b->fgLabel.text = "Foreground:";
  b->bgLabel.text = "Background:";
  ColorChoice(b->fgColor, names, w->TextForegroundColor);
  ColorChoice(b->bgColor, names, w->TextBackgroundColor);
  // Called by hand because the change hook has not run yet: the colour widgets must match the
  // check box before the page is first shown.
  QoUiRpDpyDefaultColors(b);
  b->ppLabel.text = "Post Processing";
  b->destLabel.text = "Destination:";
  for (int32_t i = 0; i < kShownDestinations; ++i)
    b->destination.items.push_back({kDestinations[i], i, 0});
  b->destination.change = QoUiRpDpyDestination;
  b->useScript.change = QoUiRpDpyUseScript;
  b->scriptLabel.text = "Script:";
  b->scriptName.valueKind = QO_UI_EDIT_TEXT;
  b->scriptName.name = "Script";
  b->scriptButton.label = "...";
  b->scriptButton.title = "Scripts";
  b->scriptButton.change = QoUiRpDpyScriptChosen;
  LoadDestination(b, 0);
  // Hiding is separate from the enabling done in LoadDestination, so neither undoes the other.
  if (dynamic)
    for (QoTUiWidgetState* s :
         {&b->ppLabel.state, &b->destLabel.state, &b->destination.state, &b->useScript.state,
          &b->scriptLabel.state, &b->scriptName.state, &b->scriptButton.state})
      Show(*s, false);
  return qouipage::Record(b);
}
QoWord DpyInitReportH(const char* p, QoWord d, QoWord, QoErr& e) { return DpyInit(p, d, e, 0); }
QoWord DpyInitDynamicH(const char* p, QoWord d, QoWord, QoErr& e) { return DpyInit(p, d, e, 1); }

QoWord DpyApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiRpDpy>(arg);
  if (!b) return 0;
  // The destination on screen has not been stored yet, since QoUiRpDpyDestination does that only
  // when the user leaves it. Without this step the last edits of the script name would be lost.
  if (!b->dynamic) StoreDestination(b);
  // The callback sets single fields instead of copying the whole working style, because the style
  // it receives also holds the parts that other pages edit.
  QoUiRpApplyStyle(path, b->style, b->work, 0, [b](QoTRptStyle* style) {
    QoErr e = 0;
    if (!style->TextPointSize) style->TextPointSize = QoMMemNew<double>(e);
    if (style->TextPointSize) *style->TextPointSize = b->textSize.value;
    // The same rule as in DpyInit read backwards: both colours are set together or dropped
    // together, so a saved style never gets just one of them from here, short of a failed
    // allocation.
    if (!b->defaultColors.value) {
      SetInt(style->TextForegroundColor, b->fgColor.selected);
      SetInt(style->TextBackgroundColor, b->bgColor.selected);
    } else {
      Drop(style->TextForegroundColor);
      Drop(style->TextBackgroundColor);
    }
    // the four destinations the page shows; any other entry (Export Complete) stays
    for (int32_t d = 0; d < kShownDestinations; ++d) {
      QoTRptPostProc* from = QoRptStyleGetPostProc(b->work, d);
      QoTRptPostProc* to = QoRptStyleGetPostProc(style, d);
      if (!from || !to) continue;
      // A destination without a script cannot be in use. An entry with Use 1 and an empty name is
      // written as Use 0 with a null name.
      const bool named = from->ScriptName && *from->ScriptName;
      to->Use = named ? from->Use : 0;
      QoUiRpSetText(to->ScriptName, named ? from->ScriptName : "", true);
    }
  });
  return 0;
}

const QoTUiLayout& DpyLayout() {
  // Built at the first call and kept for the life of the process, so the returned reference stays
  // valid.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_ONE_RECORD | 2;
    using B = QoTUiRpDpy;
    // Each binding ties a widget number to the offset of its member in the record. The framework
    // reaches the member by that offset alone, so the layout fits only records of type B, and a
    // binding's widget kind must agree with the member's type.
    x.bindings = {
        {QO_UI_EDIT, 1, 1, At(offsetof(B, textSize)), "Text Size"},
        {QO_UI_CHECK, 2, 1, At(offsetof(B, defaultColors)), "Use Default Colors"},
        {QO_UI_STATIC, 3, 1, At(offsetof(B, fgLabel)), ""},
        {QO_UI_CHOICE, 4, 1, At(offsetof(B, fgColor)), ""},
        {QO_UI_STATIC, 5, 1, At(offsetof(B, bgLabel)), ""},
        {QO_UI_CHOICE, 6, 1, At(offsetof(B, bgColor)), ""},
        {QO_UI_CHOICE, 7, 1, At(offsetof(B, destination)), ""},
        {QO_UI_CHECK, 8, 1, At(offsetof(B, useScript)), "Use"},
        {QO_UI_STATIC, 9, 1, At(offsetof(B, scriptLabel)), ""},
        {QO_UI_EDIT, 10, 1, At(offsetof(B, scriptName)), ""},
        {QO_UI_FILE, 11, 1, At(offsetof(B, scriptButton)), ""},
        {QO_UI_GROUP, 12, 1, At(offsetof(B, ppLabel)), "Post Processing"},
        {QO_UI_STATIC, 13, 1, At(offsetof(B, destLabel)), ""},
    };
    return x;
  }();
  return l;
}

// ---- Header and Layout
void Count(QoTUiEdit& f, const char* name, int32_t value, double lo, double hi) {
  // Sets up a whole-number edit. The value and bounds are held as doubles, which represent every
  // int32_t exactly, and the value is not clamped to the bounds here.
  f.name = name;
  f.valueKind = QO_UI_EDIT_INT;
  f.value = value;
  f.minimum = lo;
  f.maximum = hi;
}

// Serves three pages with one record: report header, graph layout and strip chart layout. The
// style's type separates the report from the other two, and `mode` 1 marks the strip chart.
QoWord HdrInit(const char* path, QoWord data, QoErr& err, int32_t mode) {
  auto* b = Start<QoTUiRptHdr>(path, data, "QoUiRptHdr", err);
  if (!b) return 0;
  b->mode = mode;
  const QoTRptStyle* w = b->work;
  const bool report = w->StyleType == 0;
  b->headerGroup.text = report ? "Report Header Options" : "Graph Title Options";
  b->showDate.value = w->Date;
  b->showName.value = w->ShowName;
  b->showDescShort.value = w->DescShort;
  b->showDescLong.value = w->DescLong;
  b->layoutGroup.text = "Graph Layout Options";
  b->ticksGroup.text = "Tick Marks";
  b->ticks.value = w->Ticks;
  b->ticks.change = QoUiRptHdrTicks;
  b->numTickLabel.text = "Number of Tick Marks:";
  Count(b->numTick, "Number of Tick Marks", w->NumTick, 2, 100);
  b->gridGroup.text = "Grid Lines";
  b->grid.value = w->GridLines;
  b->grid.change = QoUiRptHdrGrid;
  b->numGridXLabel.text = "Number of Vertical Grid Lines:";
  Count(b->numGridX, "Number of Vertical Grid Lines", w->NumGridX, 2, 100);
  b->numGridYLabel.text = "Number of Horizontal Grid Lines:";
  Count(b->numGridY, "Number of Horizontal Grid Lines", w->NumGridY, 2, 100);
  b->numAnnotLabel.text = "Number of X Axis Annotations:";
  Count(b->numAnnotations, "Number of X Axis Annotations", w->NumAnnotations, 0, 100);
  b->rotationLabel.text = "Rotation:";
  // The saved rotation is the item's value (1 to 3), not its index (0 to 2). A style with rotation
  // 3 therefore selects index 2, and HdrApplyH maps it back to 3.
  b->rotation.items = {{"None", 1, 0}, {"90 Degrees", 2, 0}, {"270 Degrees", 3, 0}};
  // A rotation that matches no item falls back to "None".
  if (!QoUiChoiceSetByValue(&b->rotation, w->AnnotationRotation)) b->rotation.selected = 0;
  b->durationLabel.text = "Viewable Duration:";
  b->duration.name = "Viewable Duration";
  b->duration.dimension = 1;  // times, shown in the time unit
  b->duration.value = w->ViewableDuration;
  b->duration.minimum = 0.0001;
  b->duration.maximum = 5.519370365123705e23;
  b->title.valueKind = QO_UI_EDIT_TEXT;
  b->title.name = "Title";
  b->title.label = "Title";
  b->title.text = w->Title ? w->Title : "";
  b->pointLabelGroup.text = "Graph Point Labels";
  // A null frequency means that point labels are off; 10 is then only the suggestion shown in the
  // disabled edit.
  b->usePointLabels.value = w->PointLabelFrequency ? 1 : 0;
  b->usePointLabels.change = QoUiRptHdrPointLabels;
  b->freqLabel.text = "Label Frequency:";
  Count(b->frequency, "Label Frequency", w->PointLabelFrequency ? *w->PointLabelFrequency : 10, 1,
        2147483647.0);
  // Reports show the two descriptions, graphs and strip charts the layout widgets. On top of these
  // a strip chart has the viewable duration and a graph the point labels. Date, name and title are
  // shown in all cases.
  Show(b->showDescShort.state, report);
  Show(b->showDescLong.state, report);
  for (QoTUiWidgetState* s :
       {&b->layoutGroup.state, &b->ticksGroup.state, &b->ticks.state, &b->numTickLabel.state,
        &b->numTick.state, &b->gridGroup.state, &b->grid.state, &b->numGridXLabel.state,
        &b->numGridX.state, &b->numGridYLabel.state, &b->numGridY.state, &b->numAnnotLabel.state,
        &b->numAnnotations.state, &b->rotationLabel.state, &b->rotation.state})
    Show(*s, !report);
  Show(b->durationLabel.state, !report && mode == 1);
  Show(b->duration.state, !report && mode == 1);
  for (QoTUiWidgetState* s : {&b->pointLabelGroup.state, &b->usePointLabels.state,
                              &b->freqLabel.state, &b->frequency.state})
    Show(*s, !report && mode == 0);
  // The hooks derive the enabled states from the check boxes, so they run after the values are
  // set. They do not touch visibility and may run for hidden widgets too.
  QoUiRptHdrTicks(b);
  QoUiRptHdrGrid(b);
  QoUiRptHdrPointLabels(b);
  return qouipage::Record(b);
}
QoWord HdrInitH(const char* p, QoWord d, QoWord, QoErr& e) { return HdrInit(p, d, e, 0); }
QoWord HdrInitStripH(const char* p, QoWord d, QoWord, QoErr& e) { return HdrInit(p, d, e, 1); }

QoWord HdrApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiRptHdr>(arg);
  if (!b) return 0;
  QoUiRpApplyStyle(path, b->style, b->work, 0, [b](QoTRptStyle* s) {
    s->Date = b->showDate.value;
    s->ShowName = b->showName.value;
    // Only the fields of the style's own kind are written; a graph's description flags and a
    // report's layout values stay as they are in the saved style.
    if (b->work->StyleType == 0) {
      s->DescShort = b->showDescShort.value;
      s->DescLong = b->showDescLong.value;
    } else {
      s->Ticks = b->ticks.value;
      // The cast drops any fraction, so 5.9 ticks are saved as 5.
      s->NumTick = static_cast<int32_t>(b->numTick.value);
      s->GridLines = b->grid.value;
      s->NumGridX = static_cast<int32_t>(b->numGridX.value);
      s->NumGridY = static_cast<int32_t>(b->numGridY.value);
      s->NumAnnotations = static_cast<int32_t>(b->numAnnotations.value);
      const int32_t i = b->rotation.selected;
      // Saves the item's value, with 1 ("None") when nothing valid is selected, so the index never
      // reaches past the items.
      s->AnnotationRotation = i >= 0 && i < static_cast<int32_t>(b->rotation.items.size())
                                  ? b->rotation.items[static_cast<size_t>(i)].value
                                  : 1;
      // Written for graphs as well, whose duration edit is hidden: the value read in HdrInit goes
      // back. The point label setting below does the same for strip charts.
      s->ViewableDuration = b->duration.value;
      if (b->usePointLabels.value)
        SetInt(s->PointLabelFrequency, static_cast<int32_t>(b->frequency.value));
      else
        Drop(s->PointLabelFrequency);
    }
    // An empty title is stored as null, which HdrInit reads back as empty text.
    QoUiRpSetText(s->Title, b->title.text, true);
  });
  return 0;
}

const QoTUiLayout& HdrLayout() {
  // The same binding scheme as DpyLayout, here for the header record. All three pages bind every
  // widget, and HdrInit decides which are visible.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_ONE_RECORD | 1;
    using B = QoTUiRptHdr;
    x.bindings = {
        {QO_UI_GROUP, 1, 1, At(offsetof(B, headerGroup)), ""},
        {QO_UI_CHECK, 2, 1, At(offsetof(B, showDate)), "Date"},
        {QO_UI_CHECK, 3, 1, At(offsetof(B, showName)), "Name"},
        {QO_UI_CHECK, 4, 1, At(offsetof(B, showDescShort)), "Short Description"},
        {QO_UI_CHECK, 5, 1, At(offsetof(B, showDescLong)), "Long Description"},
        {QO_UI_GROUP, 6, 1, At(offsetof(B, layoutGroup)), "Graph Layout Options"},
        {QO_UI_GROUP, 7, 1, At(offsetof(B, ticksGroup)), "Tick Marks"},
        {QO_UI_CHECK, 8, 1, At(offsetof(B, ticks)), "Tick Marks"},
        {QO_UI_STATIC, 9, 1, At(offsetof(B, numTickLabel)), ""},
        {QO_UI_EDIT, 10, 1, At(offsetof(B, numTick)), ""},
        {QO_UI_GROUP, 11, 1, At(offsetof(B, gridGroup)), "Grid Lines"},
        {QO_UI_CHECK, 12, 1, At(offsetof(B, grid)), "Grid Lines"},
        {QO_UI_STATIC, 13, 1, At(offsetof(B, numGridXLabel)), ""},
        {QO_UI_EDIT, 14, 1, At(offsetof(B, numGridX)), ""},
        {QO_UI_STATIC, 15, 1, At(offsetof(B, numGridYLabel)), ""},
        {QO_UI_EDIT, 16, 1, At(offsetof(B, numGridY)), ""},
        {QO_UI_STATIC, 17, 1, At(offsetof(B, numAnnotLabel)), ""},
        {QO_UI_EDIT, 18, 1, At(offsetof(B, numAnnotations)), ""},
        {QO_UI_STATIC, 19, 1, At(offsetof(B, rotationLabel)), ""},
        {QO_UI_CHOICE, 20, 1, At(offsetof(B, rotation)), ""},
        {QO_UI_STATIC, 21, 1, At(offsetof(B, durationLabel)), ""},
        {QO_UI_EDIT, 22, 1, At(offsetof(B, duration)), ""},
        {QO_UI_EDIT, 23, 1, At(offsetof(B, title)), "Title"},
        {QO_UI_GROUP, 24, 1, At(offsetof(B, pointLabelGroup)), "Graph Point Labels"},
        {QO_UI_CHECK, 25, 1, At(offsetof(B, usePointLabels)), "Use"},
        {QO_UI_STATIC, 26, 1, At(offsetof(B, freqLabel)), ""},
        {QO_UI_EDIT, 27, 1, At(offsetof(B, frequency)), ""},
    };
    return x;
  }();
  return l;
}

// Named arrays because they are passed as template arguments to Help, where a string literal is
// not allowed.
constexpr char kOutputHelp[] = "Report_Output_Settings";
constexpr char kHeaderHelp[] = "Report_Header";
constexpr char kGraphLayoutHelp[] = "Graph_Layout";
constexpr char kStripLayoutHelp[] = "Strip_Chart_Layout";

using DynamicDisplayOutputRows = qouipage::PageRows<"Dynamic DisplayOutput">;
using GraphStyleLayoutRows = qouipage::PageRows<"Graph StyleLayout">;
using ReportStyleHeaderRows = qouipage::PageRows<"Report StyleHeader">;
using ReportStyleOutputRows = qouipage::PageRows<"Report StyleOutput">;
using StripChartStyleLayoutRows = qouipage::PageRows<"Strip Chart StyleLayout">;
// Ties each page name to its handlers. Pages that share a record type share layout, verify, apply
// and free; they differ in help text or in the init that sets `dynamic` or `mode`. Init, Verify,
// Apply and Free of one page must name the same record type, since each casts the block to it.
const QoTMethod kMethods[] = {
    ReportStyleOutputRows::Layout<DpyLayout>(),
    DynamicDisplayOutputRows::Layout<DpyLayout>(),
    ReportStyleOutputRows::Init(DpyInitReportH),
    DynamicDisplayOutputRows::Init(DpyInitDynamicH),
    ReportStyleOutputRows::Verify(VerifyH<QoTUiRpDpy>),
    DynamicDisplayOutputRows::Verify(VerifyH<QoTUiRpDpy>),
    ReportStyleOutputRows::Apply(DpyApplyH),
    DynamicDisplayOutputRows::Apply(DpyApplyH),
    ReportStyleOutputRows::Free(FreeH<QoTUiRpDpy>),
    DynamicDisplayOutputRows::Free(FreeH<QoTUiRpDpy>),
    ReportStyleOutputRows::Help<kOutputHelp>(),
    DynamicDisplayOutputRows::Help<kOutputHelp>(),
    ReportStyleHeaderRows::Layout<HdrLayout>(),
    GraphStyleLayoutRows::Layout<HdrLayout>(),
    StripChartStyleLayoutRows::Layout<HdrLayout>(),
    ReportStyleHeaderRows::Init(HdrInitH),
    GraphStyleLayoutRows::Init(HdrInitH),
    StripChartStyleLayoutRows::Init(HdrInitStripH),
    ReportStyleHeaderRows::Verify(VerifyH<QoTUiRptHdr>),
    GraphStyleLayoutRows::Verify(VerifyH<QoTUiRptHdr>),
    StripChartStyleLayoutRows::Verify(VerifyH<QoTUiRptHdr>),
    ReportStyleHeaderRows::Apply(HdrApplyH),
    GraphStyleLayoutRows::Apply(HdrApplyH),
    StripChartStyleLayoutRows::Apply(HdrApplyH),
    ReportStyleHeaderRows::Free(FreeH<QoTUiRptHdr>),
    GraphStyleLayoutRows::Free(FreeH<QoTUiRptHdr>),
    StripChartStyleLayoutRows::Free(FreeH<QoTUiRptHdr>),
    ReportStyleHeaderRows::Help<kHeaderHelp>(),
    GraphStyleLayoutRows::Help<kGraphLayoutHelp>(),
    StripChartStyleLayoutRows::Help<kStripLayoutHelp>(),
};

}  // namespace

// Colours can be picked only while the default box is off. The picked entries stay in the disabled
// choices, so unticking the box brings them back.
int32_t QoUiRpDpyDefaultColors(void* block) {
  auto* b = static_cast<QoTUiRpDpy*>(block);
  if (!b) return 0;
  const bool on = !b->defaultColors.value;
  for (QoTUiWidgetState* s :
       {&b->fgLabel.state, &b->fgColor.state, &b->bgLabel.state, &b->bgColor.state})
    Enable(*s, on);
  return 0;
}

// Stores before it loads, as both use the same widgets. Moving from Display to File Save writes
// the widgets into entry 0, then fills them from entry 2 and makes that the shown one.
int32_t QoUiRpDpyDestination(void* block) {
  auto* b = static_cast<QoTUiRpDpy*>(block);
  if (!b) return 0;
  StoreDestination(b);
  const int32_t i = b->destination.selected;
  // A selection outside the shown destinations, such as none, falls back to the first.
  LoadDestination(b, i >= 0 && i < kShownDestinations ? i : 0);
  return 0;
}

// Puts the flag into the working copy at once; the script name waits for StoreDestination.
int32_t QoUiRpDpyUseScript(void* block) {
  auto* b = static_cast<QoTUiRpDpy*>(block);
  if (!b) return 0;
  if (QoTRptPostProc* pp = QoRptStyleGetPostProc(b->work, b->shownDestination))
    pp->Use = b->useScript.value;
  for (QoTUiWidgetState* s : {&b->scriptLabel.state, &b->scriptName.state, &b->scriptButton.state})
    Enable(*s, b->useScript.value != 0);
  return 0;
}

// Takes over the file name alone. The directory stays in the button, from where StoreDestination
// joins it to the name.
int32_t QoUiRpDpyScriptChosen(void* block) {
  auto* b = static_cast<QoTUiRpDpy*>(block);
  if (!b) return 0;
  b->scriptName.text = b->scriptButton.file;
  b->scriptName.state.refresh = 1;
  return 0;
}

// The count and its label follow the check box. The number is kept while disabled and is still
// saved by HdrApplyH, so switching ticks off does not lose it.
int32_t QoUiRptHdrTicks(void* block) {
  auto* b = static_cast<QoTUiRptHdr*>(block);
  if (!b) return 0;
  Enable(b->numTickLabel.state, b->ticks.value != 0);
  Enable(b->numTick.state, b->ticks.value != 0);
  return 0;
}

int32_t QoUiRptHdrGrid(void* block) {
  auto* b = static_cast<QoTUiRptHdr*>(block);
  if (!b) return 0;
  // One check box governs both directions, so the vertical and horizontal counts are enabled
  // together.
  for (QoTUiWidgetState* s :
       {&b->numGridXLabel.state, &b->numGridX.state, &b->numGridYLabel.state, &b->numGridY.state})
    Enable(*s, b->grid.value != 0);
  return 0;
}

// Unlike the tick and grid counts, the frequency is not saved while its box is off: HdrApplyH then
// drops it, and the next opening suggests 10 again.
int32_t QoUiRptHdrPointLabels(void* block) {
  auto* b = static_cast<QoTUiRptHdr*>(block);
  if (!b) return 0;
  Enable(b->freqLabel.state, b->usePointLabels.value != 0);
  Enable(b->frequency.state, b->usePointLabels.value != 0);
  return 0;
}

// Hands out the static table, which the caller must not free. `count` may be null when only the
// rows are wanted.
const QoTMethod* QoUiRpStylePageMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
