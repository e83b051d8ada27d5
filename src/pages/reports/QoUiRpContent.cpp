/*
 * Runs the content page shared by report styles and dynamic displays, together with the options
 * dialog opened from it. Init takes a working copy of the style, in which sections hold lines and
 * lines hold elements; the buttons and double clicks edit that copy, and apply copies its sections
 * back. A handler reads the selected position from the outline rows, changes the nested lists,
 * then rebuilds the rows with the new selection and refreshes the button states. The options
 * dialog writes into the same working copy, finding its target by the section, line and element
 * numbers taken when it opened.
 */
#include "pages/reports/QoUiRpContent.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "pages/reports/QoUiRpReport.h"
#include "reports/QoReportOps.h"
#include "reports/QoRptLib.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

constexpr const char* kSource = "QoUiRpContent";
// Bits of a data provider's flags. kOneService limits a section to elements of one service,
// kReportsOnly is stripped before flags reach a section, and kNotDynamic keeps a provider out of
// the dynamic display's tree.
constexpr uint32_t kOneService = 0x200, kReportsOnly = 0x10, kNotDynamic = 0x100;

using qouipage::At;

// Sections, lines and elements are numbered from 1 here, while QoUiRpAt counts from 0. Number 0
// means "no such part", and callers test the result for null.
QoTRptSection* Sec(QoTRptStyle* w, int32_t s) {
  return QoUiRpAt<QoTRptSection>(w ? w->Sections : nullptr, s - 1);
}
// Accepts a null section, so that Elem(Line(Sec(...))) can be chained and checked once at the end.
QoTRptLine* Line(QoTRptSection* sec, int32_t l) {
  return sec ? QoUiRpAt<QoTRptLine>(sec->Lines, l - 1) : nullptr;
}
QoTRptElement* Elem(QoTRptLine* ln, int32_t e) {
  return ln ? QoUiRpAt<QoTRptElement>(ln->Elements, e - 1) : nullptr;
}

// Makes the list on first use, since an empty part may have a null list. Positions count from 1;
// position 0 appends, which QoUiRpContentMoveUp relies on when it selects the last element after
// such an insert.
void Insert(QoTList*& list, QoTList* (*make)(QoErr&), void* entry, int32_t position) {
  QoErr e = 0;
  if (!list) list = make(e);
  if (list) QoUtListInsertEntry(entry, position, list, e);
}
// Unlinks the n-th entry (from 1) without freeing it: the caller must insert it elsewhere or free
// it. The entries behind it move up by one, which the loops that take the same number again depend
// on.
void* Take(QoTList* list, int32_t n) {
  QoErr e = 0;
  return list ? QoUtListRemoveNthEntry(n, list, e) : nullptr;
}
// A list left without entries goes.
void DropIfEmpty(QoTList*& list) {
  // The caller's own pointer is cleared too, so a later Insert makes a fresh list instead of using
  // the deleted one.
  QoErr e = 0;
  if (list && list->count == 0) {
    QoUtListDelete(list, e);
    list = nullptr;
  }
}

// Counts the elements over all lines of a section; a null section or one with empty lines only
// gives 0. Callers use 0 as the sign that the section's class may be set anew.
int32_t Elements(const QoTRptSection* s) {
  int32_t n = 0;
  for (int32_t l = 0; s && l < QoUiRpCount(s->Lines); ++l)
    n += QoUiRpCount(QoUiRpAt<QoTRptLine>(s->Lines, l)->Elements);
  return n;
}

// The 1-based row of a position (every part named by the page has its row).
int32_t RowOf(QoTRptStyle* w, int32_t s, int32_t l, int32_t e) {
  int32_t row = 0;
  for (int32_t si = 1; si <= QoUiRpCount(w->Sections); ++si) {
    QoTRptSection* sec = Sec(w, si);
    ++row;
    if (si == s && l == 0) return row;
    for (int32_t li = 1; li <= QoUiRpCount(sec->Lines); ++li) {
      ++row;
      if (si == s && li == l && e == 0) return row;
      const int32_t n = QoUiRpCount(Line(sec, li)->Elements);
      // The elements directly follow their line's row, so element e lies e rows below it. e is not
      // compared with the count; the caller passes an element that exists.
      if (si == s && li == l) return row + e;
      row += n;
    }
  }
  // No part matches the numbers; 0 also stands for "no row" in SelectedRow.
  return 0;
}

// Gives the first selected row counted from 1, or 0 when none is selected.
int32_t SelectedRow(const QoTUiRpContent* b) {
  for (size_t i = 0; i < b->contentList.rows.size(); ++i)
    if (b->contentList.rows[i].selected) return static_cast<int32_t>(i) + 1;
  return 0;
}

// Regenerates the rows from the working copy with the given row as the selection. It must follow
// each change of the lists before a position is read again, since positions are derived from the
// rows. Button states are not touched; States does that.
void Rebuild(QoTUiRpContent* b, int32_t row) {
  QoUiRpOutlineRows(b->work->Sections, &b->contentList, row, b->mode == 1);
}

// Class and flags are set as a pair because Compatible compares both. An empty class with flags 0
// marks a section that Place lets take data of a new kind.
void SetSectionClass(QoTRptSection* s, const std::string& cls, uint32_t flags) {
  QoUiRpSetText(s->ClassName, cls, true);
  s->PropMask = flags;
}

// Gives a section split off from another the same settings. Name and title are left out: the name
// comes from the numbering.
void CopySettings(QoTRptSection* to, const QoTRptSection* from) {
  QoErr e = 0;
  QoUiRpSetText(to->ClassName, from->ClassName ? from->ClassName : "", true);
  to->NameInTitle = from->NameInTitle;
  to->ExpandMethod = from->ExpandMethod;
  to->PropMask = from->PropMask;
  // The step is a separately allocated value, and null means that the section has none of its own.
  // It is freed and copied by value, so the two sections never share one allocation.
  QoMMemFree(to->Granularity, e);
  to->Granularity = nullptr;
  if (from->Granularity) {
    to->Granularity = QoMMemNew<double>(e);
    if (to->Granularity) *to->Granularity = *from->Granularity;
  }
  to->ShowIntervals = from->ShowIntervals;
  QoUtListDelete(to->Intervals, e);
  // The old list was deleted above, so the pointer has to be overwritten here even when the source
  // has no intervals.
  to->Intervals = from->Intervals ? QoRptCopyIntervalList(from->Intervals, e) : nullptr;
}

// The number only goes into the name, such as "Section 3"; the caller inserts the section at the
// matching position or renumbers the list.
QoTRptSection* MakeSection(int32_t number) {
  QoErr e = 0;
  QoTRptSection* s = QoRptSectionNew(e);
  if (s) QoUiRpSetText(s->Name, "Section " + std::to_string(number));
  return s;
}
QoTRptLine* MakeLine(int32_t number) {
  QoErr e = 0;
  QoTRptLine* l = QoRptLineNew(e);
  if (l) QoUiRpSetText(l->Name, "Line " + std::to_string(number));
  return l;
}

// The element list of a new "Line 1" made of the elements from `first` (1-based) on.
QoTRptLine* MoveTail(QoTRptLine* from, int32_t first) {
  // Null tells the caller that nothing had to move, so no empty line is made. With 5 elements,
  // first = 6 ends here, while first = 3 moves elements 3, 4 and 5.
  if (!from || first > QoUiRpCount(from->Elements)) return nullptr;
  QoTRptLine* nl = MakeLine(1);
  // The same number is taken each time because the list shrinks under it; appending keeps the
  // elements in their order.
  while (QoUiRpCount(from->Elements) >= first)
    Insert(nl->Elements, QoRptElementListNew, Take(from->Elements, first), 0);
  return nl;
}

// ---- the button states
void States(QoTUiRpContent* b) {
  // Derives the enabled state of the buttons from the selected row. The rows must be up to date,
  // so this runs after Rebuild.
  int32_t s = 0, l = 0, e = 0;
  QoUiRpContentPosition(b, s, l, e);
  const bool any = SelectedRow(b) > 0;
  QoTRptStyle* w = b->work;
  bool up = false, down = false, remove = false, units = false, options = false;
  if (any && s > 0) {
    QoTRptSection* sec = Sec(w, s);
    // Remove and Units work on a section, a line or an element; Options is left off for a line
    // row, which has no options of its own.
    remove = units = true;
    if (l == 0) {
      up = s > 1;
      down = s < QoUiRpCount(w->Sections);
      options = true;
    } else if (e == 0) {
      up = l > 1;
      down = l < QoUiRpCount(sec->Lines);
    } else {
      // An element may cross into the neighbouring line but not leave its section, so only the
      // first element of the first line is stuck. The next line does the same for the last element
      // of the last line.
      up = !(e == 1 && l == 1);
      down = !(l == QoUiRpCount(sec->Lines) && e == QoUiRpCount(Line(sec, l)->Elements));
      options = true;
    }
  }
  auto set = [](QoTUiButton& bt, bool on) {
    // A redraw is asked for only when the state really changes.
    if (bt.state.disabled != (on ? 0 : 1)) bt.state.refresh = 1;
    bt.state.disabled = on ? 0 : 1;
  };
  set(b->upButton, up);
  set(b->downButton, down);
  set(b->removeButton, remove);
  set(b->unitsButton, units);
  set(b->optionsButton, options);
}

// ---- new section and new line
void NewSection(QoTUiRpContent* b) {
  QoTRptStyle* w = b->work;
  int32_t s = 0, l = 0, e = 0;
  QoUiRpContentPosition(b, s, l, e);
  const int32_t row = SelectedRow(b);
  QoTRptSection* ns = MakeSection(s + 1);
  if (!ns) return;
  QoTRptSection* sel = Sec(w, s);
  bool moved = false;
  if (sel) {
    int32_t fromLine = 1;  // the first line that moves whole
    if (l > 0) {
      QoTRptLine* ln = Line(sel, l);
      // On a line row (e = 0) all elements go and the line itself stays behind empty; on an
      // element row only those after it go.
      QoTRptLine* head = MoveTail(ln, e > 0 ? e + 1 : 1);
      if (head) {
        Insert(ns->Lines, QoRptLineListNew, head, 0);
        moved = true;
      }
      fromLine = l + 1;
    }
    // Runs after the split line was handled, so the moved tail comes first and the whole lines are
    // appended behind it.
    while (QoUiRpCount(sel->Lines) >= fromLine) {
      Insert(ns->Lines, QoRptLineListNew, Take(sel->Lines, fromLine), 0);
      moved = true;
    }
    DropIfEmpty(sel->Lines);
    // A section that received existing data must keep the class, step and intervals this data was
    // set up with. When nothing moved, the new section keeps its initial settings.
    if (moved) {
      CopySettings(ns, sel);
      QoErr re = 0;
      QoRptRenumberLines(ns->Lines, re);
    }
  }
  // Taken before the insert. A section added at the end already has the right number in its name;
  // one added earlier shifts its successors, so with three sections and s = 1 the former 2 and 3
  // must become 3 and 4.
  const bool last = s >= QoUiRpCount(w->Sections);
  Insert(w->Sections, QoRptSectionListNew, ns, s + 1);
  if (!last) {
    QoErr re = 0;
    QoRptRenumberSections(w->Sections, re);
  }
  // Whatever followed the selected row in its section now lies inside the new one, so the new
  // section's row comes directly after it. Without a selection, row is 0 and the section goes to
  // the front, at row 1.
  Rebuild(b, row + 1);
}

void NewLine(QoTUiRpContent* b) {
  QoTRptStyle* w = b->work;
  // A line needs a section to go into. NewSection also selects what it made, so the position read
  // next points at it.
  if (QoUiRpCount(w->Sections) == 0) NewSection(b);
  int32_t s = 0, l = 0, e = 0;
  QoUiRpContentPosition(b, s, l, e);
  // Sections exist but none is selected: a new one is made at the front and the position read
  // again.
  if (s == 0) {
    NewSection(b);
    QoUiRpContentPosition(b, s, l, e);
  }
  QoTRptSection* sec = Sec(w, s);
  if (!sec) return;
  const int32_t row = SelectedRow(b);
  QoTRptLine* nl = MakeLine(l + 1);
  if (!nl) return;
  // Elements behind the selected one move to the new line; on a line row all of them do. With A,
  // B, C and A selected, the old line keeps A and the new one gets B and C.
  if (l > 0) {
    QoTRptLine* ln = Line(sec, l);
    const int32_t first = e > 0 ? e + 1 : 1;
    while (ln && QoUiRpCount(ln->Elements) >= first)
      Insert(nl->Elements, QoRptElementListNew, Take(ln->Elements, first), 0);
    if (ln) DropIfEmpty(ln->Elements);
  }
  // As for sections, only an insert before existing lines upsets their numbers.
  const bool last = l >= QoUiRpCount(sec->Lines);
  Insert(sec->Lines, QoRptLineListNew, nl, l + 1);
  if (!last) {
    QoErr re = 0;
    QoRptRenumberLines(sec->Lines, re);
  }
  Rebuild(b, row + 1);
}

// ---- add
bool Compatible(const QoTRptSection* s, const QoTRptElement* ref, const QoTRptElement* el,
                uint32_t flags, const std::string& cls) {
  // Tells whether an element may join a section: flags and class must be equal, a null class name
  // counting as empty.
  if (s->PropMask != flags || cls != (s->ClassName ? s->ClassName : "")) return false;
  if (!(flags & kOneService)) return true;
  // Sections bound to one service also need the same service name on both sides. Without a
  // reference element, or with a service missing, the answer is no.
  return ref && ref->Service && el->Service && std::strcmp(ref->Service, el->Service) == 0;
}

// Looks for an element marked as the independent variable on any line; Place uses it to refuse a
// second one.
bool HasIndepVar(const QoTRptSection* s) {
  for (int32_t l = 0; l < QoUiRpCount(s->Lines); ++l) {
    const QoTRptLine* ln = QoUiRpAt<QoTRptLine>(s->Lines, l);
    for (int32_t k = 0; k < QoUiRpCount(ln->Elements); ++k)
      if (QoUiRpAt<QoTRptElement>(ln->Elements, k)->IsIndepVar) return true;
  }
  return false;
}

// Skips empty lines, so null means that the section has no element at all. Place compares services
// with this element when no element row is selected.
QoTRptElement* FirstElement(const QoTRptSection* s) {
  for (int32_t l = 0; l < QoUiRpCount(s->Lines); ++l) {
    const QoTRptLine* ln = QoUiRpAt<QoTRptLine>(s->Lines, l);
    if (QoUiRpCount(ln->Elements) > 0) return QoUiRpAt<QoTRptElement>(ln->Elements, 0);
  }
  return nullptr;
}

// Puts the element at the front of the selected line row's line; selects it.
void PutFront(QoTUiRpContent* b, int32_t s, int32_t l, QoTRptElement* el, uint32_t flags,
              const std::string& cls) {
  QoTRptSection* sec = Sec(b->work, s);
  QoTRptLine* ln = Line(sec, l);
  // The element belongs to this function from here on, so it is freed when there is no line to
  // hold it.
  if (!ln) {
    QoErr e = 0;
    QoRptElementFree(el, e);
    return;
  }
  // Must come before the insert, after which the count could no longer be 0. The first element
  // decides the class and flags of its section.
  if (Elements(sec) == 0) SetSectionClass(sec, cls, flags);
  Insert(ln->Elements, QoRptElementListNew, el, 1);
  Rebuild(b, RowOf(b->work, s, l, 1));
}

// Puts a new element where the selection and the section's class allow it, splitting sections if
// they do not match. It owns the element: each path either hands it to a list or frees it. The
// element placed becomes the selection, so several picks in a row keep their order.
void Place(QoTUiRpContent* b, QoTRptElement* el, uint32_t flags, const std::string& cls) {
  QoErr fe = 0;
  int32_t s = 0, l = 0, e = 0;
  QoUiRpContentPosition(b, s, l, e);
  // Without a selected section, a new section with one line is made first to receive the element.
  if (s == 0) {
    NewSection(b);
    NewLine(b);
    QoUiRpContentPosition(b, s, l, e);
  }
  QoTRptSection* sec = Sec(b->work, s);
  if (!sec) {
    QoRptElementFree(el, fe);
    return;
  }
  // The service is compared with the selected element if there is one, otherwise with the first of
  // the section.
  const QoTRptElement* ref = e > 0 ? Elem(Line(sec, l), e) : FirstElement(sec);
  const bool compatible = Compatible(sec, ref, el, flags, cls);
  if (l > 0 && el->IsIndepVar && HasIndepVar(sec)) {
    // one time column per section
    QoRptElementFree(el, fe);
    return;
  }
  // With element 2 selected, the new one becomes element 3 and is selected; the next pick then
  // becomes element 4.
  if (e > 0 && compatible) {
    Insert(Line(sec, l)->Elements, QoRptElementListNew, el, e + 1);
    Rebuild(b, RowOf(b->work, s, l, e + 1));
    return;
  }
  // A line row takes the element at its front, provided that the section has no class flags yet or
  // they match.
  if (e == 0 && l > 0 && (sec->PropMask == 0 || compatible)) {
    PutFront(b, s, l, el, flags, cls);
    return;
  }
  if (l == 0) {
    // A section bound to one service is started anew even when the element matches, unless its
    // flags are 0.
    if (!((compatible && !(flags & kOneService)) || sec->PropMask == 0)) {
      // the section's lines move on with its settings; it starts again with this element
      NewSection(b);
      // NewSection left the selection on the section holding the old lines. Section s has to be
      // selected again, or NewLine would work on the wrong one.
      Rebuild(b, RowOf(b->work, s, 0, 0));
      sec = Sec(b->work, s);
    }
    NewLine(b);
    SetSectionClass(sec, cls, flags);
    PutFront(b, s, 1, el, flags, cls);
    return;
  }
  // split: the element starts a section of its own after the selected row
  NewSection(b);
  // The split moved data into section s + 1, so a second split pushes it on to s + 2 and leaves s
  // + 1 empty for the element. For A, B, C with B selected and a foreign X, the result is A, B in
  // section s, X in s + 1 and C in s + 2.
  if (QoUiRpCount(Sec(b->work, s + 1)->Lines) > 0) {
    Rebuild(b, RowOf(b->work, s + 1, 0, 0));
    NewSection(b);
  }
  Rebuild(b, RowOf(b->work, s + 1, 0, 0));
  NewLine(b);
  // Section s + 1 may still carry the class copied from the one it was split from, so it is
  // replaced before the element goes in.
  SetSectionClass(Sec(b->work, s + 1), cls, flags);
  PutFront(b, s + 1, 1, el, flags, cls);
}

std::vector<QoTRptElement*> ScopeElements(QoTUiRpContent* b, int32_t s, int32_t l, int32_t e) {
  std::vector<QoTRptElement*> out;
  QoTRptSection* sec = Sec(b->work, s);
  if (!sec) return out;
  for (int32_t li = 1; li <= QoUiRpCount(sec->Lines); ++li) {
    if (l && li != l) continue;
    QoTRptLine* ln = Line(sec, li);
    for (int32_t k = 1; k <= QoUiRpCount(ln->Elements); ++k)
      if (!e || k == e) out.push_back(Elem(ln, k));
  }
  return out;
}

std::string NameOf(const char* n) { return n ? n : ""; }

// ---- the page's messages
QoWord InitH(const char* path, QoWord data, QoWord arg, QoErr& err, int32_t mode) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  auto* style = reinterpret_cast<QoTRptStyle*>(data);
  if (!path || !style) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return 0;
  }
  auto* b = new QoTUiRpContent;
  QoErr e = 0;
  b->path = path;
  b->object = QoUtGetInstData(path, e);
  b->style = style;
  // Edits go to a copy, so that the caller's style changes only on apply. If copying fails, the
  // page starts with a new style.
  b->work = QoRptStyleCopy(style, e);
  if (!b->work) b->work = QoRptStyleNew(e);
  b->mode = mode;
  // The tree is built for the selected objects; without any, the page's own object is used.
  if (a && a->selection) b->objects = *a->selection;
  if (b->objects.empty()) b->objects.push_back(path);
  // The tree keeps the address of a member, and the options button below that of the whole block,
  // so the block must not be moved or copied once set up.
  b->tree.list = &b->providerTree;
  b->providerTree.multiple = 1;
  b->providerTree.change = QoUiRpContentTreeSelected;
  b->providerTree.doubleClick = QoUiRpContentAdd;
  // A report (mode 0) offers all providers. A dynamic display takes only time-sampled ones that
  // are not barred by kNotDynamic.
  QoUiRpTreeBuild(b->tree, b->objects, b->objects.size() > 1, [mode](const QoTRpDataProvider& p) {
    return mode == 0 || ((p.flags & QO_RP_TIME_SAMPLED) && !(p.flags & kNotDynamic));
  });
  b->contentLabel.text = mode == 1 ? "Display Items" : "Report Contents";
  b->contentList.change = QoUiRpContentSelected;
  b->contentList.doubleClick = QoUiRpContentRemove;
  struct B {
    QoTUiButton* b;
    const char* label;
    QoTUiChangeFn fn;
  };
  for (const B& x : {B{&b->upButton, "Up", QoUiRpContentMoveUp},
                     B{&b->removeButton, "Remove", QoUiRpContentRemove},
                     B{&b->addButton, "Add", QoUiRpContentAdd},
                     B{&b->downButton, "Down", QoUiRpContentMoveDown}}) {
    x.b->label = x.label;
    x.b->change = x.fn;
    // States sets Up, Down and Remove again below; Add stays off until something is selected in
    // the tree.
    x.b->state.disabled = 1;
  }
  b->newSectionButton.label = "New Section";
  b->newSectionButton.change = QoUiRpContentNewSection;
  b->newLineButton.label = "New Line";
  b->newLineButton.change = QoUiRpContentNewLine;
  // A dynamic display has no buttons for sections and lines.
  b->newSectionButton.state.shown = b->newLineButton.state.shown = mode == 0;
  b->unitsButton.label = "Units...";
  b->unitsButton.page = "ReportStyleContentUnit";
  b->unitsButton.before = QoUiRpContentUnits;
  b->unitsButton.after = QoUiRpContentDialogClosed;
  b->unitsButton.state.disabled = 1;
  b->optionsButton.label = "Options...";
  b->optionsButton.page = "ReportStyleContentOpt";
  b->optionsButton.argument = reinterpret_cast<QoWord>(b);
  b->optionsButton.before = QoUiRpContentOptions;
  b->optionsButton.after = QoUiRpContentDialogClosed;
  b->optionsButton.state.disabled = 1;
  // The rows must exist before States reads the selection from them.
  Rebuild(b, 0);
  States(b);
  return qouipage::Record(b);
}
QoWord InitReportH(const char* p, QoWord d, QoWord a, QoErr& e) { return InitH(p, d, a, e, 0); }
QoWord InitDynamicH(const char* p, QoWord d, QoWord a, QoErr& e) { return InitH(p, d, a, e, 1); }

QoTUiRpContent* BlockOf(QoWord arg) { return qouipage::Block<QoTUiRpContent>(arg); }

// Lives outside VerifyH because its address is returned to the caller; the next failing check
// overwrites it.
QoTUiMsgLines g_verifyMsg;

QoWord VerifyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpContent* b = BlockOf(arg);
  if (!b) return 0;
  // Checks the working copy, not the stored style, so problems show before anything is applied. An
  // empty result returns 0, meaning no message.
  std::vector<std::string> why = QoUiRpStyleSaveCheck(path, b->work, 0);
  if (why.empty()) return 0;
  g_verifyMsg.kind = 0;
  g_verifyMsg.lines = why;
  return reinterpret_cast<QoWord>(&g_verifyMsg);
}

QoWord ApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpContent* b = BlockOf(arg);
  if (!b) return 0;
  // The function replaces just the section list of the style it is given; other fields of the
  // style are left alone by it.
  QoUiRpApplyStyle(path, b->style, b->work, 0, [b](QoTRptStyle* style) {
    QoErr e = 0;
    QoUtListDelete(style->Sections, e);
    style->Sections = nullptr;
    // A style without sections gets a null list, not an empty one.
    if (QoUiRpCount(b->work->Sections) == 0) return;
    style->Sections = QoRptSectionListNew(e);
    for (int32_t s = 1; s <= b->work->Sections->count; ++s)
      if (QoTRptSection* c = QoRptSectionCopy(Sec(b->work, s), e))
        QoUtListAddEntry(c, style->Sections, e);
  });
  return 0;
}

QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpContent* b = BlockOf(arg);
  if (b) {
    QoErr e = 0;
    // The tree and the working copy hang off the block, so they go before the block itself is
    // released. The style passed to Init is not freed here.
    QoUiRpTreeFree(b->tree);
    QoRptStyleFree(b->work, e);
    b->work = nullptr;
  }
  qouipage::FreeRecord<QoTUiRpContent>(arg);
  return 0;
}

const QoTUiLayout& ContentLayout() {
  // Built once, on the first call. The bindings locate each widget by its byte offset in
  // QoTUiRpContent, so they fit only that type.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_ONE_RECORD;
    using B = QoTUiRpContent;
    x.bindings = {
        {QO_UI_TREE, 1, 1, At(offsetof(B, providerTree)), ""},
        {QO_UI_BUTTON, 2, 1, At(offsetof(B, upButton)), ""},
        {QO_UI_BUTTON, 3, 1, At(offsetof(B, removeButton)), ""},
        {QO_UI_BUTTON, 4, 1, At(offsetof(B, addButton)), ""},
        {QO_UI_BUTTON, 5, 1, At(offsetof(B, downButton)), ""},
        {QO_UI_LIST, 6, 1, At(offsetof(B, contentList)), ""},
        {QO_UI_DIALOG_BUTTON, 7, 1, At(offsetof(B, unitsButton)), ""},
        {QO_UI_DIALOG_BUTTON, 8, 1, At(offsetof(B, optionsButton)), ""},
        {QO_UI_BUTTON, 9, 1, At(offsetof(B, newSectionButton)), ""},
        {QO_UI_BUTTON, 10, 1, At(offsetof(B, newLineButton)), ""},
        {QO_UI_STATIC, 11, 1, At(offsetof(B, contentLabel)), ""},
    };
    return x;
  }();
  return l;
}

constexpr char kDynHelp[] = "Dynamic_Display_Properties";
constexpr char kReportHelp[] = "Report_Properties";
constexpr char kUnitHelp[] = "Setting_Report_and_Graph_Units";
constexpr char kOptHelp[] = "Options_Button";
// the report tools and their time periods dialog
constexpr char kReportTool[] = "Report_Tool", kDynTool[] = "Dynamic_Display_Reports",
               kStripTool[] = "Strip_Charts", kGraphTool[] = "Graph_Tool",
               kPeriods[] = "Changing_Time_Periods_for_Reports_Graphs";

// ---- the options dialog
enum : uint32_t { kSumGlobal = 256, kNoSummaryOnly = 32 };

// The argument is the content block that InitH stored in the options button.
QoTUiRpContent* ContentOfInit(QoWord arg) {
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  return a ? reinterpret_cast<QoTUiRpContent*>(a->argument) : nullptr;
}

void Show(QoTUiWidgetState& s, bool on) {
  // Unlike the buttons of the content page, these widgets are marked for a redraw on each call.
  s.shown = on ? 1 : 0;
  s.refresh = 1;
}
void Enable(QoTUiWidgetState& s, bool on) {
  s.disabled = on ? 0 : 1;
  s.refresh = 1;
}

// The precision of a printf format: the number after its "." (6 without one).
int32_t Precision(const char* f) {
  // "%.3f" gives 3 and "%f" gives 6, the default of printf. "%.f" gives 0, again as printf reads
  // it.
  const char* dot = f ? std::strchr(f, '.') : nullptr;
  return dot ? static_cast<int32_t>(std::strtol(dot + 1, nullptr, 10)) : 6;
}

QoWord OptInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRpContent* c = ContentOfInit(arg);
  if (!path || !c || !c->work) {
    err = QO_RPT_ERR_MISSING;
    QoErr e = 0;
    QoUtErrorPost(err, "QoUiRptOpt", __LINE__, 0, e);
    return 0;
  }
  auto* b = new QoTUiRptOpt;
  b->content = c;
  // The position is kept as numbers, and OptApplyH looks the part up again from them.
  QoUiRpContentPosition(c, b->section, b->line, b->element);
  QoTRptSection* sec = Sec(c->work, b->section);
  QoTRptElement* el = b->element ? Elem(Line(sec, b->line), b->element) : nullptr;
  // Without an element the dialog edits the section, and the element widgets are hidden further
  // down.
  const bool onSection = !el;
  const uint32_t mask = sec ? sec->PropMask : 0;
  QoErr e = 0;
  b->title.valueKind = QO_UI_EDIT_TEXT;
  b->title.name = "Title";
  b->title.text = onSection ? NameOf(sec ? sec->Title : nullptr) : NameOf(el->Title);
  // section widgets
  b->stepLabel.text = "Step Size (sec):";
  b->step.name = "step";
  b->step.dimension = 6;
  b->step.minimum = 0.001;
  b->step.maximum = 1e9;
  // The fallback when neither the section nor the object supplies a step.
  b->step.value = 60.0;
  const bool sampled = onSection && (mask & QO_RP_TIME_SAMPLED);
  if (sampled) {
    // The section's own step wins; otherwise the object's current step size is asked for and
    // shown.
    if (sec->Granularity) {
      b->step.value = *sec->Granularity;
    } else if (auto* st = reinterpret_cast<double*>(ExecFirst(path, QO_UPLOCAL, "StepSize", 0, e));
               st && !e) {
      b->step.value = *st;
      QoMMemFree(st, e);
    }
  }
  Show(b->stepLabel.state, sampled);
  Show(b->step.state, sampled);
  // Cleared so that a failed step query is not mistaken for a failure of the next one.
  e = 0;
  auto* eph = onSection
                  ? reinterpret_cast<int32_t*>(ExecFirst(path, QO_LOCAL, "HasEphemeris", 0, e))
                  : nullptr;
  const bool hasEph = eph && !e && *eph;
  b->useEphemeris.label = "Use Ephemeris Times";
  b->useEphemeris.change = QoUiRptOptUseEphemeris;
  // A time-sampled section without a step of its own is shown as using ephemeris times, if the
  // object has an ephemeris. OptApplyH stores the choice the same way, by a null step.
  b->useEphemeris.value = sampled && hasEph && !sec->Granularity ? 1 : 0;
  Show(b->useEphemeris.state, sampled && hasEph);
  Enable(b->step.state, !b->useEphemeris.value);
  b->showIntervals.value = sec ? sec->ShowIntervals : 0;
  Show(b->showIntervals.state, onSection && (mask & (QO_RP_TIME_SAMPLED | QO_RP_INTERVALS)));
  b->expandMethod.items = {{"One Section Per Instance", 0, 0}, {"Append to Lines", 1, 0}};
  b->expandMethod.change = QoUiRptOptExpandMethod;
  b->expandMethod.selected = sec && sec->ExpandMethod == 1 ? 1 : 0;
  const bool access = QoUiRpClassOf(path) == "Access";
  // Access objects and interval data are held at one section per instance, whatever was stored.
  if (access || (mask & QO_RP_INTERVALS)) {
    b->expandMethod.selected = 0;
    Enable(b->expandMethod.state, false);
  }
  Show(b->expandMethod.state, onSection);
  b->nameInTitle.value = onSection ? (sec ? sec->NameInTitle : 0) : el->NameInTitle;
  // For a section the name cannot go into the title when instances are appended to lines; for an
  // element it is barred on the independent variable.
  Enable(b->nameInTitle.state, onSection ? b->expandMethod.selected != 1 : !el->IsIndepVar);
  // element widgets
  const bool summaries = !onSection && c->mode == 0;
  b->formatGroup.text = "Data Format";
  Show(b->formatGroup.state, !onSection);
  b->formatKind.items = {{"Number of Decimal Digits", 0, 0}, {"Fixed Field Width", 1, 0}};
  Show(b->formatKind.state, !onSection);
  b->digits.name = "Digits";
  b->digits.valueKind = QO_UI_EDIT_INT;
  b->digits.minimum = 0;
  b->digits.maximum = 99;
  b->notationLabel.text = "Notation:";
  b->notation.items = {
      {"Floating Point", 0, 0}, {"Scientific (e)", 1, 0}, {"Scientific (E)", 2, 0}};
  for (QoTUiWidgetState* s : {&b->digits.state, &b->notationLabel.state, &b->notation.state})
    Show(*s, !onSection);
  if (el) {
    b->formatKind.selected = el->ColumnWidth ? 1 : 0;
    // Only real numbers and numbers kept as text, with a unit type other than 2, have an editable
    // format.
    if ((el->DataType == QO_RP_REAL || el->DataType == QO_RP_NUMBER_TEXT) && el->UnitType != 2) {
      std::string f = NameOf(el->Format);
      // Without a format of its own, the element shows the default for its unit type, worked out
      // from its own units or else from the object's current ones.
      if (f.empty()) {
        QoErr fe = 0;
        QoTList* units = el->Units;
        if (!units)
          units = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "ReportCurrUnits", 0, fe));
        fe = 0;
        char* d = QoRptDefaultFormat(path, el->UnitType, units, fe);
        // "%.6f" stands in when no default can be had.
        f = d && !fe ? d : "%.6f";
        QoMMemFree(d, fe);
      }
      // The notation is recognised by the conversion letter. A format with none of f, e or E is
      // cleared in the working copy and shown as "%.6f".
      if (f.find('f') != std::string::npos)
        b->notation.selected = 0;
      else if (f.find('e') != std::string::npos)
        b->notation.selected = 1;
      else if (f.find('E') != std::string::npos)
        b->notation.selected = 2;
      else {
        QoUiRpSetText(el->Format, "", true);
        b->notation.selected = 0;
        f = "%.6f";
      }
      // One field serves two settings: the column width if there is one, otherwise the decimals of
      // the format. A width of 12 shows 12; "%.3f" without a width shows 3.
      b->digits.value = el->ColumnWidth ? *el->ColumnWidth : Precision(f.c_str());
    } else {
      b->digits.value = 0;
      b->notation.selected = 0;
      for (QoTUiWidgetState* s : {&b->digits.state, &b->notationLabel.state, &b->notation.state})
        Enable(*s, false);
    }
    const uint32_t allowed = el->SumAllowedMask;
    const uint32_t requested = el->SumRequestMask ? *el->SumRequestMask : 0;
    struct S {
      QoTUiCheck* c;
      uint32_t bit;
      const char* label;
    };
    for (const S& x :
         {S{&b->sumMax, 2, "Max"}, S{&b->sumMin, 1, "Min"}, S{&b->sumMean, 4, "Mean"},
          S{&b->sumTotal, 8, "Total"}, S{&b->sumStdDev, 16, "Std Dev"},
          S{&b->sumPctOf, 64, "% Of Interval"}, S{&b->sumPctNot, 128, "% Not Interval"}}) {
      x.c->label = x.label;
      // A statistic can be ticked only if the element allows it, even when it is requested. With
      // allowed = 7 and requested = 10, Max (2) is ticked, while Total (8) is disabled and stays
      // clear.
      Enable(x.c->state, (allowed & x.bit) != 0);
      x.c->value = (allowed & x.bit) && (requested & x.bit) ? 1 : 0;
    }
    b->summaryOnly.value = el->SummaryOnly;
    // The element must allow at least one summary and not carry bit 32: allowed = 7 enables the
    // box, 39 disables it.
    const bool only = allowed != 0 && !(allowed & kNoSummaryOnly);
    Enable(b->summaryOnly.state, only);
    Enable(b->summaryLabel.state, only);
    b->sumGlobal.value = (requested & kSumGlobal) ? 1 : 0;
    Enable(b->sumGlobal.state, allowed != 0 && (mask & QO_RP_INTERVALS));
  }
  b->summaryLabel.text = "Summary Options";
  // Set last, so one loop decides the visibility of the whole summary group for sections and
  // elements alike.
  for (QoTUiWidgetState* s :
       {&b->summaryLabel.state, &b->sumMax.state, &b->sumMin.state, &b->sumMean.state,
        &b->sumTotal.state, &b->sumStdDev.state, &b->sumPctOf.state, &b->sumPctNot.state,
        &b->summaryOnly.state, &b->sumGlobal.state})
    Show(*s, summaries);
  return qouipage::Record(b);
}

QoWord OptApplyH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiRptOpt*>(a->valueBlock) : nullptr;
  // The data is returned unchanged on each path; the results go into the working copy reached
  // through the content block.
  if (!b || !b->content) return data;
  QoErr e = 0;
  QoTRptSection* sec = Sec(b->content->work, b->section);
  QoTRptElement* el = b->element ? Elem(Line(sec, b->line), b->element) : nullptr;
  if (!sec) return data;
  if (!el) {
    QoUiRpSetText(sec->Title, b->title.text, true);
    if (sec->PropMask & QO_RP_TIME_SAMPLED) {
      // A hidden box does not count, so the step is dropped only when ephemeris times could really
      // be chosen.
      if (b->useEphemeris.state.shown && b->useEphemeris.value) {
        QoMMemFree(sec->Granularity, e);
        sec->Granularity = nullptr;
      } else if (!sec->Granularity) {
        // A section without a step takes the value shown in the field, even if the user left it
        // alone: a displayed 60 is stored as its own step of 60.
        sec->Granularity = QoMMemNew<double>(e);
        if (sec->Granularity) *sec->Granularity = b->step.value;
      } else if (std::fabs(*sec->Granularity - b->step.value) > 1e-6) {
        *sec->Granularity = b->step.value;
      }
    }
    if (sec->PropMask & (QO_RP_TIME_SAMPLED | QO_RP_INTERVALS))
      sec->ShowIntervals = b->showIntervals.value;
    sec->NameInTitle = b->nameInTitle.value;
    sec->ExpandMethod = b->expandMethod.selected == 1 ? 1 : 0;
    return data;
  }
  QoUiRpSetText(el->Title, b->title.text, true);
  uint32_t req = 0;
  for (auto [c, bit] : {std::pair{&b->sumMax, 2u},
                        {&b->sumMin, 1u},
                        {&b->sumMean, 4u},
                        {&b->sumTotal, 8u},
                        {&b->sumStdDev, 16u},
                        {&b->sumPctOf, 64u},
                        {&b->sumPctNot, 128u}})
    if (c->value && !c->state.disabled) req |= bit;
  // The mask is built from scratch, so statistics that were unticked or are disabled disappear. No
  // statistic at all is stored as a null mask, not as 0.
  QoMMemFree(el->SumRequestMask, e);
  el->SumRequestMask = nullptr;
  if (req) {
    // The whole-report bit is added only to at least one real statistic. Max and Mean give 2 + 4 =
    // 6, and with this bit 262.
    if (b->sumGlobal.value && !b->sumGlobal.state.disabled) req |= kSumGlobal;
    el->SumRequestMask = QoMMemNew<uint32_t>(e);
    if (el->SumRequestMask) *el->SumRequestMask = req;
  }
  el->SummaryOnly = b->summaryOnly.value;
  // The same test as in OptInitH: for other data the format fields were disabled, so format and
  // width stay as they are.
  if ((el->DataType == QO_RP_REAL || el->DataType == QO_RP_NUMBER_TEXT) && el->UnitType != 2) {
    static const char* const kFormats[] = {"%%.%df", "%%.%de", "%%.%dE"};
    const int32_t n = static_cast<int32_t>(b->digits.value);
    // Keeps the index inside the table of three formats; an unexpected choice falls back to
    // floating point.
    const int32_t k =
        b->notation.selected >= 0 && b->notation.selected <= 2 ? b->notation.selected : 0;
    char out[32];
    std::snprintf(out, sizeof out, kFormats[k], n);
    // "%%.%df" printed with N gives "%.Nf"
    QoUiRpSetText(el->Format, out);
    QoMMemFree(el->ColumnWidth, e);
    el->ColumnWidth = nullptr;
    // With a fixed field width the same number serves both purposes: 8 gives the format "%.8f" and
    // a column width of 8. Otherwise the width stays null.
    if (b->formatKind.selected == 1) {
      el->ColumnWidth = QoMMemNew<int32_t>(e);
      if (el->ColumnWidth) *el->ColumnWidth = n;
    }
  }
  el->NameInTitle = b->nameInTitle.value;
  return data;
}

const QoTUiLayout& OptLayout() {
  // Built once like ContentLayout, here with offsets into QoTUiRptOpt.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_STANDALONE | 1;
    using B = QoTUiRptOpt;
    x.bindings = {
        {QO_UI_EDIT, 1, 1, At(offsetof(B, title)), "Title"},
        {QO_UI_STATIC, 2, 1, At(offsetof(B, stepLabel)), ""},
        {QO_UI_EDIT, 3, 1, At(offsetof(B, step)), ""},
        {QO_UI_GROUP, 4, 1, At(offsetof(B, formatGroup)), "Data Format"},
        {QO_UI_CHOICE, 5, 1, At(offsetof(B, formatKind)), ""},
        {QO_UI_EDIT, 6, 1, At(offsetof(B, digits)), "Digits"},
        {QO_UI_STATIC, 7, 1, At(offsetof(B, notationLabel)), ""},
        {QO_UI_CHOICE, 8, 1, At(offsetof(B, notation)), ""},
        {QO_UI_GROUP, 9, 1, At(offsetof(B, summaryLabel)), "Summary Options"},
        {QO_UI_CHECK, 10, 1, At(offsetof(B, sumMax)), "Max"},
        {QO_UI_CHECK, 11, 1, At(offsetof(B, sumMin)), "Min"},
        {QO_UI_CHECK, 12, 1, At(offsetof(B, sumMean)), "Mean"},
        {QO_UI_CHECK, 13, 1, At(offsetof(B, sumTotal)), "Total"},
        {QO_UI_CHECK, 14, 1, At(offsetof(B, sumStdDev)), "Std Dev"},
        {QO_UI_CHECK, 15, 1, At(offsetof(B, sumPctOf)), "% Of Interval"},
        {QO_UI_CHECK, 16, 1, At(offsetof(B, sumPctNot)), "% Not Interval"},
        {QO_UI_CHECK, 17, 1, At(offsetof(B, summaryOnly)), "Summary Only"},
        {QO_UI_CHECK, 18, 1, At(offsetof(B, sumGlobal)), "Statistics over the whole report"},
        {QO_UI_CHECK, 19, 1, At(offsetof(B, useEphemeris)), "Use Ephemeris Times"},
        {QO_UI_CHECK, 20, 1, At(offsetof(B, showIntervals)), "Show Intervals"},
        {QO_UI_CHECK, 21, 1, At(offsetof(B, nameInTitle)), "Name In Title"},
        {QO_UI_CHOICE, 22, 1, At(offsetof(B, expandMethod)), ""},
    };
    return x;
  }();
  return l;
}

using DynamicDisplayContentRows = qouipage::PageRows<"Dynamic DisplayContent">;
using ReportStyleContentOptRows = qouipage::PageRows<"ReportStyleContentOpt">;
using ReportStyleContentRows = qouipage::PageRows<"Report StyleContent">;
// Ties page names to their handlers. Both content pages share layout, verify, apply and free;
// their Init entries differ by the mode passed to InitH, which the other functions then read from
// the block.
const QoTMethod kMethods[] = {
    ReportStyleContentRows::Layout<ContentLayout>(),
    DynamicDisplayContentRows::Layout<ContentLayout>(),
    ReportStyleContentRows::Init(InitReportH),
    DynamicDisplayContentRows::Init(InitDynamicH),
    ReportStyleContentRows::Verify(VerifyH),
    DynamicDisplayContentRows::Verify(VerifyH),
    ReportStyleContentRows::Apply(ApplyH),
    DynamicDisplayContentRows::Apply(ApplyH),
    ReportStyleContentRows::Free(FreeH),
    DynamicDisplayContentRows::Free(FreeH),
    DynamicDisplayContentRows::Help<kDynHelp>(),
    {"UiHelpReport Style", qouipage::HelpH<kReportHelp>, 0},
    {"UiHelpReportStyleContentUnit", qouipage::HelpH<kUnitHelp>, 0},
    ReportStyleContentOptRows::Layout<OptLayout>(),
    ReportStyleContentOptRows::Init(OptInitH),
    ReportStyleContentOptRows::Apply(OptApplyH),
    ReportStyleContentOptRows::Free<QoTUiRptOpt>(),
    ReportStyleContentOptRows::Help<kOptHelp>(),
    {"UiHelpPyx Report Tool", qouipage::HelpH<kReportTool>, 0},
    {"UiHelpPyx Dynamic Display Tool", qouipage::HelpH<kDynTool>, 0},
    {"UiHelpPyx Strip Chart Tool", qouipage::HelpH<kStripTool>, 0},
    {"UiHelpPyx Graph Tool", qouipage::HelpH<kGraphTool>, 0},
    {"UiHelpReportCreateCustom", qouipage::HelpH<kPeriods>, 0},
};

}  // namespace

// ---- the controls' steps
void QoUiRpContentPosition(const QoTUiRpContent* b, int32_t& s, int32_t& l, int32_t& e) {
  // A section row gives (s, 0, 0), a line row (s, l, 0) and an element row (s, l, e). All three
  // are cleared first and again on an error, so a caller never works with a half-filled position.
  s = l = e = 0;
  if (!b || !b->work) return;
  int32_t row = 0;
  QoErr err = 0;
  QoUiRpOutlinePosition(b->work->Sections, b->contentList.rows, &row, &s, &l, &e, b->mode == 1,
                        err);
  if (err) s = l = e = 0;
}

void QoUiRpContentSelect(QoTUiRpContent* b, int32_t row) {
  if (!b) return;
  // The one place that pairs both steps; the order matters because States reads the rebuilt rows.
  Rebuild(b, row);
  States(b);
}

int32_t QoUiRpContentTreeSelected(void* block) {
  auto* b = static_cast<QoTUiRpContent*>(block);
  if (!b) return 0;
  QoUiRpTreeReadSelection(b->tree);
  // Add starts out disabled and is switched on by the first selection, with one redraw.
  if (b->addButton.state.disabled) {
    b->addButton.state.disabled = 0;
    b->addButton.state.refresh = 1;
  }
  return 0;
}

int32_t QoUiRpContentSelected(void* block) {
  auto* b = static_cast<QoTUiRpContent*>(block);
  if (b) States(b);
  return 0;
}

int32_t QoUiRpContentAdd(void* block) {
  auto* b = static_cast<QoTUiRpContent*>(block);
  if (!b) return 0;
  // Read again here because a double click in the tree also arrives at this function.
  QoUiRpTreeReadSelection(b->tree);
  QoUiRpSetBusy(b->path.c_str(), true);
  const std::vector<QoTUiRpPicked> picked = QoUiRpTreePicked(b->tree);
  // An empty style gets its first section and line, but only if there is something to add.
  if (!picked.empty() && QoUiRpCount(b->work->Sections) == 0) {
    NewSection(b);
    NewLine(b);
  }
  for (const QoTUiRpPicked& p : picked) {
    QoTRptElement* el = QoUiRpTreeNewElement(b->tree, p.provider, p.group, p.element);
    // A pick that yields no element is passed over and the rest still go in.
    if (!el) continue;
    const QoTUiRpTreeProvider& tp = b->tree.providers[static_cast<size_t>(p.provider)];
    // kReportsOnly is removed so that it neither enters the section's flags nor makes two
    // providers look different: 0x210 is compared as 0x200.
    Place(b, el, tp.provider.flags & ~kReportsOnly, QoUiRpClassOf(tp.objectPath.c_str()));
  }
  States(b);
  QoUiRpSetBusy(b->path.c_str(), false);
  return 0;
}

int32_t QoUiRpContentNewSection(void* block) {
  auto* b = static_cast<QoTUiRpContent*>(block);
  if (!b) return 0;
  NewSection(b);
  States(b);
  return 0;
}

int32_t QoUiRpContentNewLine(void* block) {
  auto* b = static_cast<QoTUiRpContent*>(block);
  if (!b) return 0;
  NewLine(b);
  States(b);
  return 0;
}

int32_t QoUiRpContentMoveUp(void* block) {
  auto* b = static_cast<QoTUiRpContent*>(block);
  if (!b) return 0;
  int32_t s = 0, l = 0, e = 0;
  QoUiRpContentPosition(b, s, l, e);
  QoTRptStyle* w = b->work;
  QoTRptSection* sec = Sec(w, s);
  // Double-checks the selection, since the position alone does not prove that a row is selected.
  if (!sec || !SelectedRow(b)) return 0;
  QoErr re = 0;
  if (l == 0) {
    if (s < 2) return 0;
    // After the take, position s - 1 still holds the predecessor, so the insert lands in front of
    // it. The names carry the old numbers until the renumbering.
    Insert(w->Sections, QoRptSectionListNew, Take(w->Sections, s), s - 1);
    QoRptRenumberSections(w->Sections, re);
    QoUiRpContentSelect(b, RowOf(w, s - 1, 0, 0));
  } else if (e == 0) {
    if (l < 2) return 0;
    Insert(sec->Lines, QoRptLineListNew, Take(sec->Lines, l), l - 1);
    QoRptRenumberLines(sec->Lines, re);
    QoUiRpContentSelect(b, RowOf(w, s, l - 1, 0));
  } else if (e > 1) {
    QoTRptLine* ln = Line(sec, l);
    Insert(ln->Elements, QoRptElementListNew, Take(ln->Elements, e), e - 1);
    QoUiRpContentSelect(b, RowOf(w, s, l, e - 1));
  } else if (l > 1) {
    QoTRptLine* ln = Line(sec, l);
    QoTRptLine* prev = Line(sec, l - 1);
    // The first element of a line goes to the end of the line above. If that line has 2 elements,
    // it becomes number 3, and the count read after the insert selects it. The emptied line itself
    // remains.
    Insert(prev->Elements, QoRptElementListNew, Take(ln->Elements, 1), 0);
    DropIfEmpty(ln->Elements);
    QoUiRpContentSelect(b, RowOf(w, s, l - 1, QoUiRpCount(prev->Elements)));
  }
  return 0;
}

int32_t QoUiRpContentMoveDown(void* block) {
  auto* b = static_cast<QoTUiRpContent*>(block);
  if (!b) return 0;
  int32_t s = 0, l = 0, e = 0;
  QoUiRpContentPosition(b, s, l, e);
  QoTRptStyle* w = b->work;
  QoTRptSection* sec = Sec(w, s);
  if (!sec || !SelectedRow(b)) return 0;
  QoErr re = 0;
  if (l == 0) {
    if (s >= QoUiRpCount(w->Sections)) return 0;
    // The successor moves up to position s when the section is taken out, so s + 1 lies behind it:
    // A, B, C with s = 1 becomes B, C and then B, A, C.
    Insert(w->Sections, QoRptSectionListNew, Take(w->Sections, s), s + 1);
    QoRptRenumberSections(w->Sections, re);
    QoUiRpContentSelect(b, RowOf(w, s + 1, 0, 0));
  } else if (e == 0) {
    if (l >= QoUiRpCount(sec->Lines)) return 0;
    Insert(sec->Lines, QoRptLineListNew, Take(sec->Lines, l), l + 1);
    QoRptRenumberLines(sec->Lines, re);
    QoUiRpContentSelect(b, RowOf(w, s, l + 1, 0));
  } else {
    QoTRptLine* ln = Line(sec, l);
    if (e < QoUiRpCount(ln->Elements)) {
      Insert(ln->Elements, QoRptElementListNew, Take(ln->Elements, e), e + 1);
      QoUiRpContentSelect(b, RowOf(w, s, l, e + 1));
    } else if (l < QoUiRpCount(sec->Lines)) {
      QoTRptLine* next = Line(sec, l + 1);
      Insert(next->Elements, QoRptElementListNew, Take(ln->Elements, e), 1);
      DropIfEmpty(ln->Elements);
      QoUiRpContentSelect(b, RowOf(w, s, l + 1, 1));
    }
  }
  return 0;
}

int32_t QoUiRpContentRemove(void* block) {
  auto* b = static_cast<QoTUiRpContent*>(block);
  if (!b) return 0;
  int32_t s = 0, l = 0, e = 0;
  QoUiRpContentPosition(b, s, l, e);
  const int32_t row = SelectedRow(b);
  QoTRptStyle* w = b->work;
  QoTRptSection* sec = Sec(w, s);
  if (!sec || !row) return 0;
  QoErr fe = 0;
  if (l == 0) {
    // Must be read before the section is taken out. Removing the last one leaves the other numbers
    // correct, so no renumbering is needed.
    const bool last = s == QoUiRpCount(w->Sections);
    QoRptSectionFree(Take(w->Sections, s), fe);
    DropIfEmpty(w->Sections);
    if (!last && w->Sections) QoRptRenumberSections(w->Sections, fe);
  } else if (e == 0) {
    const bool last = l == QoUiRpCount(sec->Lines);
    QoRptLineFree(Take(sec->Lines, l), fe);
    DropIfEmpty(sec->Lines);
    if (!last && sec->Lines) QoRptRenumberLines(sec->Lines, fe);
    // A section without elements loses its class and flags, so that Place lets it take data of
    // another kind.
    if (Elements(sec) == 0) SetSectionClass(sec, "", 0);
  } else {
    QoTRptLine* ln = Line(sec, l);
    QoRptElementFree(Take(ln->Elements, e), fe);
    DropIfEmpty(ln->Elements);
    if (Elements(sec) == 0) SetSectionClass(sec, "", 0);
  }
  // The row above becomes selected; after removing row 1 this passes 0, no row.
  QoUiRpContentSelect(b, row - 1);
  return 0;
}

int32_t QoUiRpContentUnits(void* block) {
  auto* b = static_cast<QoTUiRpContent*>(block);
  if (!b) return 0;
  int32_t s = 0, l = 0, e = 0;
  QoUiRpContentPosition(b, s, l, e);
  QoTRptSection* sec = Sec(b->work, s);
  QoTRptLine* ln = Line(sec, l);
  QoTRptElement* el = Elem(ln, e);
  QoTUiRptUnitScope* scope = QoUiRpStyleUnitScope();
  // The scope is as wide as the selected row: a section, a line or one element. Nothing with units
  // in it, or no selection, ends in a message and 0.
  if (!SelectedRow(b) ||
      !QoUiRpFillStyleScope(scope, ScopeElements(b, s, l, e), b->work->StyleType)) {
    QoErr le = 0;
    // Emptied so that no elements from this attempt stay behind in the scope.
    QoUtListReset(scope->elements, le);
    QoUtListReset(scope->dimensions, le);
    const std::string first = el    ? NameOf(el->Name)
                              : ln  ? "All data on " + NameOf(ln->Name)
                              : sec ? "All data in " + NameOf(sec->Name)
                                    : std::string("Data");
    QoUiWndInfo({first, "is unitless."});
    return 0;
  }
  // Handed over just before the dialog is to open, since the scope depends on the current
  // selection.
  b->unitsButton.argument = reinterpret_cast<QoWord>(scope);
  // Stays busy on return; QoUiRpContentDialogClosed ends it.
  QoUiRpSetBusy(b->path.c_str(), true);
  b->unitsButton.title =
      el    ? "Units:  " + NameOf(sec->Name) + ", " + NameOf(ln->Name) + ", " + NameOf(el->Name)
      : ln  ? "Units:  " + NameOf(sec->Name) + ", " + NameOf(ln->Name)
      : sec ? "Units:  " + NameOf(sec->Name)
            : std::string("Units");
  return 1;
}

// Prepares only the title and the busy state; the dialog reads the selection itself in OptInitH
// through the content block.
int32_t QoUiRpContentOptions(void* block) {
  auto* b = static_cast<QoTUiRpContent*>(block);
  if (!b) return 0;
  int32_t s = 0, l = 0, e = 0;
  QoUiRpContentPosition(b, s, l, e);
  QoTRptSection* sec = Sec(b->work, s);
  QoTRptLine* ln = Line(sec, l);
  QoTRptElement* el = Elem(ln, e);
  QoUiRpSetBusy(b->path.c_str(), true);
  b->optionsButton.title =
      el   ? "Options:  " + NameOf(sec->Name) + ", " + NameOf(ln->Name) + ", " + NameOf(el->Name)
      : ln ? "Options:  " + NameOf(sec->Name) + ", " + NameOf(ln->Name)
           : "Options:  " + NameOf(sec ? sec->Name : nullptr);
  return 1;
}

int32_t QoUiRpContentDialogClosed(void* block) {
  auto* b = static_cast<QoTUiRpContent*>(block);
  if (!b) return 0;
  // the wait cursor of the open callback ends with the dialog
  QoUiRpSetBusy(b->path.c_str(), false);
  // The titles name the selected part, so they are built anew each time a dialog opens.
  b->unitsButton.title.clear();
  b->optionsButton.title.clear();
  int32_t s = 0, l = 0, e = 0;
  QoUiRpContentPosition(b, s, l, e);
  // Rebuilds with the same row selected, so the list and buttons reflect what the dialog changed
  // in the working copy.
  QoUiRpContentSelect(b, SelectedRow(b));
  return 0;
}

int32_t QoUiRptOptUseEphemeris(void* block) {
  auto* b = static_cast<QoTUiRptOpt*>(block);
  // The step can be edited only while ephemeris times are off, matching the state set in OptInitH.
  if (b) Enable(b->step.state, !b->useEphemeris.value);
  return 0;
}

int32_t QoUiRptOptExpandMethod(void* block) {
  auto* b = static_cast<QoTUiRptOpt*>(block);
  if (!b) return 0;
  // Appending to lines excludes the name in the title, so the tick is removed as well as the box
  // disabled; otherwise apply would still store it.
  if (b->expandMethod.selected == 1) b->nameInTitle.value = 0;
  Enable(b->nameInTitle.state, b->expandMethod.selected != 1);
  return 0;
}

const QoTMethod* QoUiRpContentMethods(int32_t* count) {
  // The count is optional. The table is static, so the caller must not free it.
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
