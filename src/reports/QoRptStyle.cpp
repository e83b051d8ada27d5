// The style tree's records: making, clearing, copying, freeing, walking and naming them.
#include "reports/QoRptStyle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

// Set only around one section copy: the copy's elements then get empty data lists.
int32_t gNoData = 0;

// Gives the caller a separate copy, or null when s is null, so an unset text stays unset in a
// copied record. The size counts the terminator: "abc" takes 4 bytes.
char* Dup(const char* s, QoErr& err) {
  if (!s) return nullptr;
  const size_t n = std::strlen(s) + 1;
  auto* t = static_cast<char*>(QoMMemAlloc(n, 1, err));
  if (t) std::memcpy(t, s, n);
  return t;
}

// Copies the value bit for bit, so T must own no pointers. It serves optional fields such as
// Granularity and ColumnWidth, where a null pointer means "not set" and has to survive the copy as
// null.
template <typename T>
T* DupOne(const T* p, QoErr& err) {
  if (!p) return nullptr;
  auto* t = static_cast<T*>(QoMMemAlloc(1, sizeof(T), err));
  if (t) *t = *p;
  return t;
}

// Takes the pointer by reference and nulls it, so a record that lives on, as in QoRptStyleClear,
// is not left with a dangling field. The error code is dropped here; callers report only on the
// record itself.
void FreeText(char*& s) {
  QoErr e;
  QoMMemFree(s, e);
  s = nullptr;
}

template <typename T>
void FreePtr(T*& p) {
  QoErr e;
  QoMMemFree(p, e);
  p = nullptr;
}

// The entries go by whatever callback the list carries at this moment, so that callback must suit
// the entries before the call.
void DeleteList(QoTList*& list) {
  QoErr e;
  if (list) QoUtListDelete(list, e);
  list = nullptr;
}

// The formatted texts: one block, or one text each.
void FreeTexts(QoTRptElemData* d) {
  // With a textBlock the entries are not allocations of their own, so only the pointer array and
  // the block are freed.
  if (d->texts && !d->textBlock)
    for (int32_t i = 0; i < d->count; ++i) FreeText(d->texts[i]);
  FreePtr(d->texts);
  FreePtr(d->textBlock);
}

// Frees what the record owns but not the record. The texts flag says that values is an array of
// separately allocated strings; passing true for numbers would free their bits as pointers.
void FreeDataParts(QoTRptElemData* d, bool texts) {
  if (d->row) {
    // the values lie in the provider's row, texts and all
    QoErr e = 0;
    // Has to come before values is touched: the row owns that memory. Nulling values afterwards
    // turns the later FreePtr on it into a call on null instead of a second free.
    QoRpDataRowFree(d->row, e);
    d->row = nullptr;
    d->values = nullptr;
  } else if (texts && d->values) {
    auto** v = static_cast<char**>(d->values);
    for (int32_t i = 0; i < d->count; ++i) FreeText(v[i]);
  }
  FreeText(d->label);
  FreePtr(d->indepValues);
  // For texts the strings went in the loop above and only the array of pointers is left to free
  // here.
  FreePtr(d->values);
  FreePtr(d->converted);
  FreeTexts(d);
  DeleteList(d->exclusions);
  FreePtr(d->unitTypeOverride);
  FreeText(d->unitLabel);
}

// Tells whether values holds string pointers, which decides between the two record callbacks in
// QoRptElementDataDelete.
bool IsTextType(int32_t dataType) {
  return dataType == QO_RP_TEXT || dataType == QO_RP_NUMBER_TEXT;
}

// These wrappers give the typed copy functions the untyped signature that QoUtListCopyDeep calls
// for each entry.
void* CopyText(const void* entry, QoErr& err) { return Dup(static_cast<const char*>(entry), err); }
void* CopySectionEntry(const void* e, QoErr& err) {
  return QoRptSectionCopy(static_cast<const QoTRptSection*>(e), err);
}
void* CopyLineEntry(const void* e, QoErr& err) {
  return QoRptLineCopy(static_cast<const QoTRptLine*>(e), err);
}
void* CopyElementEntry(const void* e, QoErr& err) {
  return QoRptElementCopy(static_cast<const QoTRptElement*>(e), err);
}
void* CopyPostProcEntry(const void* e, QoErr& err) {
  return QoRptPostProcCopy(static_cast<const QoTRptPostProc*>(e), err);
}
void* CopyInterval(const void* e, QoErr& err) {
  return QoUtIntervalCopy(static_cast<const QoTUtInterval*>(e), err);
}
void* CopyInt(const void* e, QoErr& err) { return DupOne(static_cast<const int32_t*>(e), err); }

// A null list stays null in the copy, so "no list" and "empty list" remain distinct.
QoTList* CopyListOf(const QoTList* list, QoTListCopyFn fn, QoErr& err) {
  if (!list) return nullptr;
  return QoUtListCopyDeep(list, fn, err);
}

// Positions count from 1; zero, a negative position or a null list gives null.
template <typename T>
T* Nth(QoTList* list, int32_t n) {
  QoErr e;
  if (!list || n < 1) return nullptr;
  return static_cast<T*>(QoUtListGetNthEntry(n, list, e));
}

// Rewrites the numbered names after entries were added, removed or moved. nameOffset is the byte
// offset of the record's name field, which lets one loop serve both sections and lines.
void Renumber(QoTList* list, const char* word, size_t nameOffset) {
  if (!list) return;
  QoErr e;
  QoUtListIterate(list, e);
  while (void* entry = QoUtListNextEntry(list, e)) {
    // A reference into the record itself, so that FreeText and the assignment below change the
    // entry's own field.
    char*& name = *reinterpret_cast<char**>(static_cast<char*>(entry) + nameOffset);
    // Names without the word are taken as chosen by the user and kept. The match is on any part of
    // the name and case-sensitive, so "Section A" is replaced as a whole too.
    if (!name || !std::strstr(name, word)) continue;
    char buf[64];
    // The number is the place in the list, not a count of the renamed entries. With "Section 1",
    // "Totals", "Section 5" the last becomes "Section 3", as "Totals" still takes up a place.
    std::snprintf(buf, sizeof buf, "%s %d", word, list->cursor + 1);
    FreeText(name);
    name = Dup(buf, e);
  }
}

}  // namespace

// ---- the Report extension

QoTRptStyle* QoRptStyleNew(QoErr& err) {
  err = 0;
  auto* s = QoMMemNew<QoTRptStyle>(err);
  if (!s) return nullptr;
  s->AnnotationRotation = 1;
  s->PostProcessors = QoUtListCreate(QoRptPostProcFree, QoRptPostProcCompare, QO_LIST_APPEND, err);
  // One record for each destination from the start, so that QoRptStyleGetPostProc can find it
  // without creating any. If an allocation fails the loop stops and the style is returned with
  // fewer.
  for (int32_t dest : QO_RPT_DESTINATIONS) {
    auto* p = QoMMemNew<QoTRptPostProc>(err);
    if (!p) break;
    p->Destination = dest;
    QoUtListAddEntry(p, s->PostProcessors, err);
  }
  return s;
}

// The same constructor behind a handler signature: the style pointer travels as a QoWord, and
// QoRptStyleUNLOAD casts it back.
QoWord QoRptStyleNEW(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoRptStyleNew(err));
}

namespace {
// The owned fields shared by both ways of freeing a style. A new owned field belongs here, and in
// QoRptStyleClear as well if clearing should drop it.
void FreeStyleParts(QoTRptStyle* s) {
  FreeText(s->Name);
  FreeText(s->ReportText);
  DeleteList(s->EngineList);
  FreeText(s->Title);
  FreePtr(s->PointLabelFrequency);
  FreePtr(s->TextPointSize);
  FreePtr(s->TextForegroundColor);
  FreePtr(s->TextBackgroundColor);
  DeleteList(s->Sections);
  DeleteList(s->PostProcessors);
}
}  // namespace

QoWord QoRptStyleUNLOAD(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* s = reinterpret_cast<QoTRptStyle*>(data);
  if (!s) return 0;
  FreeStyleParts(s);
  QoMMemFree(s, err);
  return 0;
}

void QoRptStyleFree(QoTRptStyle* style, QoErr& err) {
  err = 0;
  if (!style) return;
  // Released here because FreeStyleParts does not cover it.
  DeleteList(style->ServiceRequests);
  FreeStyleParts(style);
  QoMMemFree(style, err);
}

// Empties the style for reuse at the same address, so pointers to the style itself stay valid
// while those to its sections do not.
void QoRptStyleClear(QoTRptStyle* s, QoErr& err) {
  err = 0;
  if (!s) return;
  FreeText(s->Name);
  FreeText(s->ReportText);
  FreeText(s->Title);
  FreePtr(s->PointLabelFrequency);
  FreePtr(s->TextPointSize);
  FreePtr(s->TextForegroundColor);
  FreePtr(s->TextBackgroundColor);
  DeleteList(s->EngineList);
  DeleteList(s->Sections);
  s->Date = s->ShowName = s->DescShort = s->DescLong = 0;
  s->YLog10 = s->Y2Log10 = s->Ticks = s->GridLines = 0;
  s->NumAnnotations = 0;
  s->ViewableDuration = 0;
  // The same starting value as QoRptStyleNew gives; zero is not the default for this field.
  s->AnnotationRotation = 1;
  // The records are reset in place, not deleted: each keeps its Destination, so lookup by
  // destination still works on a cleared style.
  if (s->PostProcessors) {
    for (int32_t i = 0; i < s->PostProcessors->count; ++i)
      QoRptPostProcReset(static_cast<QoTRptPostProc*>(s->PostProcessors->entries[i]), err);
  }
}

QoTRptPostProc* QoRptStyleGetPostProc(QoTRptStyle* style, int32_t destination) {
  if (!style || !style->PostProcessors) return nullptr;
  // A search key on the stack; QoRptPostProcCompare reads only its Destination.
  QoTRptPostProc key{destination, 0, nullptr};
  QoErr e;
  return static_cast<QoTRptPostProc*>(QoUtListGetEntry(&key, style->PostProcessors, e));
}

// ---- free and compare callbacks

void QoRptSectionFree(void* entry, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTRptSection*>(entry);
  if (!s) return;
  FreeText(s->Name);
  FreeText(s->ClassName);
  FreeText(s->Title);
  FreePtr(s->Granularity);
  DeleteList(s->Intervals);
  DeleteList(s->SetNames);
  // Starts the cascade: the list's callback frees each line, QoRptLineFree deletes its elements,
  // and QoRptElementFree their data.
  DeleteList(s->Lines);
  QoMMemFree(s, err);
}

void QoRptLineFree(void* entry, QoErr& err) {
  err = 0;
  auto* l = static_cast<QoTRptLine*>(entry);
  if (!l) return;
  FreeText(l->Name);
  FreeText(l->Title);
  DeleteList(l->Elements);
  QoMMemFree(l, err);
}

void QoRptElementFree(void* entry, QoErr& err) {
  err = 0;
  auto* el = static_cast<QoTRptElement*>(entry);
  if (!el) return;
  FreeText(el->Name);
  FreeText(el->Title);
  FreeText(el->IndepVarName);
  FreeText(el->Service);
  FreeText(el->Type);
  FreeText(el->Element);
  FreeText(el->Format);
  FreePtr(el->SumRequestMask);
  FreeText(el->UnitLabel);
  FreePtr(el->ColumnWidth);
  DeleteList(el->Units);
  // The data cannot go through plain DeleteList, since its callback must first be matched to
  // DataType. That also means this has to run while el is still allocated.
  QoErr de = 0;
  QoRptElementDataDelete(el, de);
  QoMMemFree(el, err);
}

void QoRptPostProcFree(void* entry, QoErr& err) {
  err = 0;
  auto* p = static_cast<QoTRptPostProc*>(entry);
  if (!p) return;
  FreeText(p->ScriptName);
  QoMMemFree(p, err);
}

void QoRptPostProcReset(QoTRptPostProc* p, QoErr& err) {
  err = 0;
  if (!p) return;
  // Destination is left alone because it is the key the record is found by.
  p->Use = 0;
  FreeText(p->ScriptName);
}

void QoRptElemDataFree(void* entry, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTRptElemData*>(entry);
  if (!d) return;
  // The callback for numeric values. A list callback sees only the record, which does not hold its
  // data type, so the type is expressed by which of the two callbacks is set.
  FreeDataParts(d, false);
  QoMMemFree(d, err);
}

void QoRptElemDataFreeText(void* entry, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTRptElemData*>(entry);
  if (!d) return;
  FreeDataParts(d, true);
  QoMMemFree(d, err);
}

// The way to drop an element's data. Afterwards el->Data is null, so a repeated call does nothing.
void QoRptElementDataDelete(QoTRptElement* el, QoErr& err) {
  err = 0;
  if (!el || !el->Data) return;
  // The list's callback is the one the values were made for: whatever callback a fill or a
  // partial release left on it, doubles are never freed as texts.
  el->Data->freeFn = IsTextType(el->DataType) ? QoRptElemDataFreeText : QoRptElemDataFree;
  DeleteList(el->Data);
}

// A partial release: the converted values and formatted texts go, while the record, its raw
// values, independent values and label stay. It is therefore no substitute for the two free
// callbacks above.
void QoRptElemDataRelease(void* entry, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTRptElemData*>(entry);
  if (!d) return;
  d->rowCursor = 0;
  FreePtr(d->converted);
  FreeTexts(d);
}

int QoRptElementCompare(const void* a, const void* b) {
  auto* x = static_cast<const QoTRptElement*>(a);
  auto* y = static_cast<const QoTRptElement*>(b);
  // An element without a name never compares equal, not even to itself, so a search by name cannot
  // hit it.
  if (!x || !y || !x->Name || !y->Name) return 2147483647;
  const int c = std::strcmp(x->Name, y->Name);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Looks at Destination alone, which is what lets a lookup pass a key with nothing else filled in.
int QoRptPostProcCompare(const void* a, const void* b) {
  return static_cast<const QoTRptPostProc*>(a)->Destination -
         static_cast<const QoTRptPostProc*>(b)->Destination;
}

// ---- empty records

QoTRptSection* QoRptSectionNew(QoErr& err) { return QoMMemNew<QoTRptSection>(err); }
QoTRptLine* QoRptLineNew(QoErr& err) { return QoMMemNew<QoTRptLine>(err); }
QoTRptElement* QoRptElementNewEmpty(QoErr& err) { return QoMMemNew<QoTRptElement>(err); }
QoTList* QoRptSectionListNew(QoErr& err) {
  return QoUtListCreate(QoRptSectionFree, nullptr, QO_LIST_APPEND, err);
}
QoTList* QoRptLineListNew(QoErr& err) {
  return QoUtListCreate(QoRptLineFree, nullptr, QO_LIST_APPEND, err);
}
// Unlike the section and line lists, this one has a compare function, so elements can be looked up
// by name as well as by position.
QoTList* QoRptElementListNew(QoErr& err) {
  return QoUtListCreate(QoRptElementFree, QoRptElementCompare, QO_LIST_APPEND, err);
}

// ---- lookup by position

QoTRptSection* QoRptStyleGetSection(QoTList* sections, int32_t n, QoErr& err) {
  err = 0;
  return Nth<QoTRptSection>(sections, n);
}

// n and m count from 1, and a missing section simply gives null. QoRptStyleGetElement builds on
// this in the same way.
QoTRptLine* QoRptStyleGetLine(QoTList* sections, int32_t n, int32_t m, QoErr& err) {
  QoTRptSection* s = QoRptStyleGetSection(sections, n, err);
  return s ? Nth<QoTRptLine>(s->Lines, m) : nullptr;
}

QoTRptElement* QoRptStyleGetElement(QoTList* sections, int32_t n, int32_t m, int32_t k,
                                    QoErr& err) {
  QoTRptLine* l = QoRptStyleGetLine(sections, n, m, err);
  return l ? Nth<QoTRptElement>(l->Elements, k) : nullptr;
}

void QoRptStyleTreeIndex(QoTList* sections, int32_t* position, int32_t n, int32_t m, int32_t k,
                         QoErr& err) {
  err = 0;
  if (!position) return;
  *position = 0;
  if (!sections) {
    err = QO_RPT_ERR_MISSING;
    return;
  }
  int32_t pos = 0;
  for (int32_t i = 0; i < sections->count; ++i) {
    auto* s = static_cast<QoTRptSection*>(sections->entries[i]);
    ++pos;
    if (i + 1 == n && m == 0 && k == 0) return void(*position = pos);
    for (int32_t j = 0; s->Lines && j < s->Lines->count; ++j) {
      auto* l = static_cast<QoTRptLine*>(s->Lines->entries[j]);
      ++pos;
      if (i + 1 == n && j + 1 == m && k == 0) return void(*position = pos);
      for (int32_t q = 0; l->Elements && q < l->Elements->count; ++q) {
        ++pos;
        if (i + 1 == n && j + 1 == m && q + 1 == k) return void(*position = pos);
      }
    }
  }
  *position = pos;
}

// ---- naming

void QoRptRenumberSections(QoTList* sections, QoErr& err) {
  err = 0;
  // offsetof ties the shared loop to this record's Name, which must remain a char* field.
  Renumber(sections, "Section", offsetof(QoTRptSection, Name));
}

void QoRptRenumberLines(QoTList* lines, QoErr& err) {
  err = 0;
  Renumber(lines, "Line", offsetof(QoTRptLine, Name));
}

// ---- making an element

QoTRptElement* QoRptNewElement(const QoTRpDataProvider* provider, const QoTRpDataGroup* group,
                               const QoTRpDataElem* elem, const QoTRpDataElem* indepVar) {
  QoErr err = 0;
  if (!provider || !elem) return nullptr;
  auto* el = QoMMemNew<QoTRptElement>(err);
  if (!el) return nullptr;
  // A dependent element is named by provider, group and element joined with hyphens, such as
  // "Orbit-Fixed-Altitude", or "Orbit-Altitude" without a group. An independent one carries its
  // own name only.
  if (!elem->independent) {
    std::string name = provider->displayName ? provider->displayName : "";
    if (group && group->name) name += std::string("-") + group->name;
    name += std::string("-") + (elem->name ? elem->name : "");
    el->Name = Dup(name.c_str(), err);
    el->NameInTitle = 1;
  } else {
    el->Name = Dup(elem->name, err);
  }
  el->IsIndepVar = elem->independent;
  el->Title = Dup(elem->title, err);
  el->Service = Dup(provider->service, err);
  if (group) el->Type = Dup(group->name, err);
  el->Element = Dup(elem->name, err);
  el->Format = Dup(elem->format, err);
  if (indepVar) el->IndepVarName = Dup(indepVar->name, err);
  el->SumAllowedMask = elem->statistics;
  el->DataType = elem->dataType;
  el->UnitType = elem->unitType;
  // Three unit types start with a fixed unit in a set owned by the element; -1 stands for no such
  // unit and leads to UseScenUnits being 1.
  int32_t unit = -1;
  switch (elem->unitType) {
    case 3:
      unit = 60;
      break;
    case 19:
      unit = 140;
      break;
    case 20:
      unit = 143;
      break;
    default:
      break;
  }
  if (unit >= 0) {
    el->UseScenUnits = 0;
    el->Units = QoUtUnitsCreateInternalSet(err);
    if (el->Units) QoUtUnitsSetUnitInSet(el->Units, elem->unitType, unit, err);
  } else {
    el->UseScenUnits = 1;
  }
  return el;
}

// ---- copies

QoTRptPostProc* QoRptPostProcCopy(const QoTRptPostProc* p, QoErr& err) {
  err = 0;
  // Copying null is an error, while freeing null is not. Callers with optional fields therefore
  // test for null before they call the copy functions.
  if (!p) return err = QO_RPT_ERR_MISSING, nullptr;
  auto* c = QoMMemNew<QoTRptPostProc>(err);
  if (!c) return nullptr;
  c->Destination = p->Destination;
  c->Use = p->Use;
  c->ScriptName = Dup(p->ScriptName, err);
  return c;
}

QoTRptStyle* QoRptStyleCopy(const QoTRptStyle* s, QoErr& err) {
  err = 0;
  if (!s) return err = QO_RPT_ERR_MISSING, nullptr;
  auto* c = QoMMemNew<QoTRptStyle>(err);
  if (!c) return nullptr;
  // Copied field by field, so a new field needs its own line here. ReportText, EngineList and
  // ServiceRequests are left out: the copy takes the definition of the report, not its built
  // output.
  c->Name = Dup(s->Name, err);
  c->StyleType = s->StyleType;
  c->Title = Dup(s->Title, err);
  c->PointLabelFrequency = DupOne(s->PointLabelFrequency, err);
  c->Date = s->Date;
  c->ShowName = s->ShowName;
  c->DescShort = s->DescShort;
  c->DescLong = s->DescLong;
  c->YLog10 = s->YLog10;
  c->Y2Log10 = s->Y2Log10;
  c->Ticks = s->Ticks;
  c->NumTick = s->NumTick;
  c->GridLines = s->GridLines;
  c->NumGridX = s->NumGridX;
  c->NumGridY = s->NumGridY;
  c->NumAnnotations = s->NumAnnotations;
  c->AnnotationRotation = s->AnnotationRotation;
  c->ViewableDuration = s->ViewableDuration;
  c->TextPointSize = DupOne(s->TextPointSize, err);
  c->TextForegroundColor = DupOne(s->TextForegroundColor, err);
  c->TextBackgroundColor = DupOne(s->TextBackgroundColor, err);
  // A second code, because the entry copiers set theirs to 0 on entry and could wipe out a failure
  // recorded above. It is merged into err at the end.
  QoErr e = 0;
  c->Sections = CopyListOf(s->Sections, CopySectionEntry, e);
  c->PostProcessors = CopyListOf(s->PostProcessors, CopyPostProcEntry, e);
  if (e) err = e;
  return c;
}

QoTList* QoRptCopyIntervalList(const QoTList* intervals, QoErr& err) {
  err = 0;
  if (!intervals) return err = QO_RPT_ERR_MISSING, nullptr;
  QoTList* c = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, err);
  for (int32_t i = 0; c && i < intervals->count; ++i) {
    void* iv = CopyInterval(intervals->entries[i], err);
    // An interval that could not be copied is skipped, so the result can be shorter than the
    // source.
    if (iv) QoUtListAddEntry(iv, c, err);
  }
  return c;
}

QoTList* QoRptStringListCopy(const QoTList* texts, QoErr& err) {
  err = 0;
  if (!texts) return err = QO_RPT_ERR_MISSING, nullptr;
  QoTList* c = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  for (int32_t i = 0; c && i < texts->count; ++i)
    QoUtListAddEntry(CopyText(texts->entries[i], err), c, err);
  return c;
}

QoTRptSection* QoRptSectionCopy(const QoTRptSection* s, QoErr& err) {
  err = 0;
  if (!s) return err = QO_RPT_ERR_MISSING, nullptr;
  auto* c = QoMMemNew<QoTRptSection>(err);
  if (!c) return nullptr;
  *c = *s;
  // The struct assignment has left c pointing at the texts and lists of s. Each owned pointer must
  // be replaced below, or freeing both sections would free the same memory twice; a new owned
  // field needs a line here too.
  c->Name = Dup(s->Name, err);
  c->ClassName = Dup(s->ClassName, err);
  c->Title = Dup(s->Title, err);
  c->Granularity = DupOne(s->Granularity, err);
  QoErr e = 0;
  c->Intervals = s->Intervals ? QoRptCopyIntervalList(s->Intervals, e) : nullptr;
  c->SetNames = s->SetNames ? QoRptStringListCopy(s->SetNames, e) : nullptr;
  c->Lines = CopyListOf(s->Lines, CopyLineEntry, e);
  return c;
}

QoTRptLine* QoRptLineCopy(const QoTRptLine* l, QoErr& err) {
  err = 0;
  if (!l) return err = QO_RPT_ERR_MISSING, nullptr;
  auto* c = QoMMemNew<QoTRptLine>(err);
  if (!c) return nullptr;
  // There is no struct assignment here, so a field added to the line is not copied until it is
  // named.
  c->Name = Dup(l->Name, err);
  c->Title = Dup(l->Title, err);
  QoErr e = 0;
  c->Elements = CopyListOf(l->Elements, CopyElementEntry, e);
  return c;
}

QoTRptElement* QoRptElementCopy(const QoTRptElement* el, QoErr& err) {
  err = 0;
  if (!el) return err = QO_RPT_ERR_MISSING, nullptr;
  auto* c = QoMMemNew<QoTRptElement>(err);
  if (!c) return nullptr;
  *c = *el;
  // As with a section, the owned pointers taken over by the assignment are replaced one by one.
  // Object is not: both elements refer to the same object, and QoRptElementFree does not free it.
  c->Name = Dup(el->Name, err);
  c->IndepVarName = Dup(el->IndepVarName, err);
  c->Title = Dup(el->Title, err);
  c->Service = Dup(el->Service, err);
  c->Type = Dup(el->Type, err);
  c->Element = Dup(el->Element, err);
  c->Format = Dup(el->Format, err);
  c->SumRequestMask = DupOne(el->SumRequestMask, err);
  c->UnitLabel = Dup(el->UnitLabel, err);
  c->ColumnWidth = DupOne(el->ColumnWidth, err);
  QoErr e = 0;
  c->Units = CopyListOf(el->Units, QoUtUnitsSetEntryCopy, e);
  // The type goes along because the data records do not say what their values are.
  c->Data = el->Data ? QoRptElementDataCopy(el->Data, el->DataType, e) : nullptr;
  return c;
}

// Copies each record into memory of its own, even where the source values lie in a provider's row.
// row and textBlock are not carried over, so FreeDataParts later frees the copy's arrays and texts
// individually.
QoTList* QoRptElementDataCopy(const QoTList* data, int32_t dataType, QoErr& err) {
  err = 0;
  if (!data) return err = QO_RPT_ERR_MISSING, nullptr;
  // No record callback is set here. QoRptElementDataDelete picks it from DataType, so the copied
  // list should be released through that function.
  QoTList* c = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  // While the switch is on, the element gets a list, but an empty one.
  if (!c || gNoData) return c;
  for (int32_t i = 0; i < data->count; ++i) {
    auto* d = static_cast<const QoTRptElemData*>(data->entries[i]);
    auto* n = QoMMemNew<QoTRptElemData>(err);
    if (!n) break;
    // A negative count is treated as 0 for sizes and loops, though the copy keeps the count as it
    // was.
    const int32_t cnt = d->count > 0 ? d->count : 0;
    n->count = d->count;
    n->label = Dup(d->label, err);
    auto copyDoubles = [&](const double* src) -> double* {
      if (!src) return nullptr;
      // Room for at least one value, so an array that exists but is empty stays non-null in the
      // copy. With a count of 0, 8 bytes are requested and nothing is copied.
      auto* p = static_cast<double*>(QoMMemAlloc(cnt ? cnt : 1, sizeof(double), err));
      if (p && cnt) std::memcpy(p, src, cnt * sizeof(double));
      return p;
    };
    n->indepValues = copyDoubles(d->indepValues);
    n->converted = copyDoubles(d->converted);
    if (d->values) {
      if (dataType == QO_RP_REAL) {
        n->values = copyDoubles(static_cast<const double*>(d->values));
      } else if (dataType == QO_RP_INTEGER) {
        auto* p = static_cast<int32_t*>(QoMMemAlloc(cnt ? cnt : 1, sizeof(int32_t), err));
        if (p && cnt) std::memcpy(p, d->values, cnt * sizeof(int32_t));
        n->values = p;
      } else {
        // Any type other than real and integer is read as an array of string pointers, and each
        // string is duplicated.
        auto* p = static_cast<char**>(QoMMemAlloc(cnt ? cnt : 1, sizeof(char*), err));
        auto* src = static_cast<char* const*>(d->values);
        for (int32_t j = 0; p && j < cnt; ++j) p[j] = Dup(src[j], err);
        n->values = p;
      }
    }
    if (d->texts) {
      n->texts = static_cast<char**>(QoMMemAlloc(cnt ? cnt : 1, sizeof(char*), err));
      for (int32_t j = 0; n->texts && j < cnt; ++j) n->texts[j] = Dup(d->texts[j], err);
    }
    if (d->exclusions) {
      // The integer compare function keeps the copied list searchable by value; the entries are
      // new allocations.
      n->exclusions = QoUtListCreate(nullptr, QoUtListCmpInt, QO_LIST_APPEND, err);
      for (int32_t j = 0; n->exclusions && j < d->exclusions->count; ++j)
        QoUtListAddEntry(CopyInt(d->exclusions->entries[j], err), n->exclusions, err);
    }
    n->unitTypeOverride = DupOne(d->unitTypeOverride, err);
    n->unitLabel = Dup(d->unitLabel, err);
    n->rowCursor = 0;
    QoUtListAddEntry(n, c, err);
  }
  return c;
}

QoTRptSection* QoRptSectionCopyNoData(const QoTRptSection* section, QoErr& err) {
  // The switch is a global because the flag has to pass through list callbacks that have no
  // parameter for it: section, line, element, then QoRptElementDataCopy. While it is 1 it affects
  // any data copy in the process, so it must be put back right after this one.
  gNoData = 1;
  QoTRptSection* c = QoRptSectionCopy(section, err);
  gNoData = 0;
  return c;
}

QoTList* QoRptSectionCopyList(const QoTRptSection* section) {
  if (!section) return nullptr;
  QoErr err = 0;
  QoTList* list = QoRptSectionListNew(err);
  if (!list) return nullptr;
  // The list owns the copy. If copying fails the caller gets an empty list, not null.
  if (QoTRptSection* c = QoRptSectionCopyNoData(section, err)) QoUtListAddEntry(c, list, err);
  return list;
}

int32_t QoRptNoDataSwitch() { return gNoData; }

// ---- fetched data

void QoRptStyleClearData(QoTRptStyle* style, int32_t all, QoErr& err) {
  err = 0;
  if (!style) return;
  FreeText(style->ReportText);
  DeleteList(style->EngineList);
  for (int32_t i = 0; style->Sections && i < style->Sections->count; ++i) {
    auto* s = static_cast<QoTRptSection*>(style->Sections->entries[i]);
    // Only a full clear (all equal to 1) drops the set names; otherwise they stay with the raw
    // values they belong to.
    if (all == 1) DeleteList(s->SetNames);
    for (int32_t j = 0; s->Lines && j < s->Lines->count; ++j) {
      auto* l = static_cast<QoTRptLine*>(s->Lines->entries[j]);
      for (int32_t k = 0; l->Elements && k < l->Elements->count; ++k) {
        auto* el = static_cast<QoTRptElement*>(l->Elements->entries[k]);
        if (!el->Data) continue;
        if (all == 1) {
          QoRptElementDataDelete(el, err);
        } else {
          // Called directly on the entries, not through a list delete, so the records remain in
          // the list with their raw values.
          for (int32_t q = 0; q < el->Data->count; ++q)
            QoRptElemDataRelease(el->Data->entries[q], err);
          // From here on, a plain delete of this list would leave the records allocated.
          // QoRptElementDataDelete sets the proper callback again before it deletes.
          el->Data->freeFn = QoRptElemDataRelease;
        }
      }
    }
  }
}

// ---- counting and queries

int32_t QoRptSectionCountElements(const QoTRptSection* section, QoErr& err) {
  err = 0;
  if (!section) return err = QO_RPT_ERR_MISSING, 0;
  int32_t n = 0;
  for (int32_t j = 0; section->Lines && j < section->Lines->count; ++j) {
    auto* l = static_cast<QoTRptLine*>(section->Lines->entries[j]);
    if (l->Elements) n += l->Elements->count;
  }
  return n;
}

// Collects the path of each object the elements refer to, once each and in the order first met.
// The result is null, not an empty list, when no path is found.
QoTList* QoRptSectionObjectPaths(const QoTRptSection* section) {
  if (!section) return nullptr;
  QoErr e = 0;
  QoTList* paths = nullptr;
  for (int32_t j = 0; section->Lines && j < section->Lines->count; ++j) {
    auto* l = static_cast<QoTRptLine*>(section->Lines->entries[j]);
    for (int32_t k = 0; l->Elements && k < l->Elements->count; ++k) {
      auto* el = static_cast<QoTRptElement*>(l->Elements->entries[k]);
      if (!el->Object) continue;
      char* path = QoUtGetInstPath(el->Object, e);
      if (!path) continue;
      bool seen = false;
      // Compared by text, so different elements on the same object add one entry.
      for (int32_t q = 0; paths && q < paths->count && !seen; ++q)
        seen = std::strcmp(static_cast<char*>(paths->entries[q]), path) == 0;
      if (seen) {
        // The path belongs to this function until it is added to the list, so a duplicate is freed
        // here.
        QoMMemFree(path, e);
        continue;
      }
      if (!paths) paths = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
      QoUtListAddEntry(path, paths, e);
    }
  }
  return paths;
}

// Classifies a text: 0 for a number with a dot, 1 for a whole number, 2 for anything else. "-3.5"
// gives 0 and "12" gives 1, while an empty text, "+4", "1e5" and " 7" give 2, since only digits,
// dots and minus signs pass the first scan.
int32_t QoRptNumberTextKind(const char* text) {
  if (!text || !*text) return 2;
  bool dot = false;
  for (const char* p = text; *p; ++p) {
    if (*p == '.')
      dot = true;
    else if (!(*p >= '0' && *p <= '9') && *p != '-')
      return 2;
  }
  // Only a text that reads whole is a number: "1.2.3" or "1-2" stay texts.
  char* end = nullptr;
  // Only the end position matters and the value is ignored, so a digit string too long for 64 bits
  // still counts as a whole number.
  if (dot)
    std::strtod(text, &end);
  else
    std::strtoll(text, &end, 10);
  // The first test catches texts without a digit, such as "-" or "."; the second catches
  // leftovers, as in "1-2", where reading stops at the second character.
  if (end == text || *end) return 2;
  return dot ? 0 : 1;
}
