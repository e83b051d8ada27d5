/*
 * Runs the dynamic display as a set of page handlers: the init handler builds a record around a
 * style, fetches its service data, makes the labels, evaluates the values once and registers the
 * record's table with the object. From then on the registered table calls back into the update
 * routine, which rewrites the value column and refreshes the window. Labels and values are matched
 * by position alone, so both are made by the same walk over the time-varying elements. The unit
 * scope and the self-referral counts are shared by all open displays, and a record must be
 * unregistered before it is freed.
 */
#include "pages/reports/QoUiRpDynText.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/reports/QoUiRpReport.h"
#include "pages/reports/QoUiRpUtil.h"
#include "reports/QoReportOps.h"
#include "reports/QoRpData.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

// One scope serves every display: the Units handler fills it when the dialog opens, and the close
// callback reads its changed flag.
std::unique_ptr<QoTUiRptUnitScope> g_scope;
std::map<QoWord, int32_t> g_selfRefs;  // open displays of an object that refers to itself

std::string PathOf(QoWord objData) { return QoUiRpObjectPath(objData); }
void Busy(const std::string& path, bool on) { QoUiRpBusy(path, on); }

bool TimeVarying(const QoTRptSection* s) { return (s->PropMask & QO_RP_TIME_SAMPLED) != 0; }

// Visits sections, then lines, then elements, in list order and skipping sections that are not
// time sampled. The callers count their calls to find a row, so changing this order or filter
// moves labels and values together, but changing it for one caller alone would put values beside
// the wrong labels.
template <class F>
void EachTimeElement(QoTRptStyle* style, F f) {
  for (int32_t s = 0; style && style->Sections && s < style->Sections->count; ++s) {
    auto* sec = static_cast<QoTRptSection*>(style->Sections->entries[s]);
    if (!TimeVarying(sec)) continue;
    for (int32_t l = 0; sec->Lines && l < sec->Lines->count; ++l) {
      auto* line = static_cast<QoTRptLine*>(sec->Lines->entries[l]);
      for (int32_t k = 0; line->Elements && k < line->Elements->count; ++k)
        f(static_cast<QoTRptElement*>(line->Elements->entries[k]));
    }
  }
}

// The downcast holds because the pointer registered with the dynamic data is the base part of a
// record's own table, whose owner was set before registration.
void TableUpdate(QoTDynTable* t, double time, QoErr& err) {
  err = 0;
  QoUiRpDynTextUpdate(static_cast<QoTUiRpDynTable*>(t)->owner, time);
}

// Frees the style through the report library and the rest with delete, and accepts null. The
// dynamic data must already have dropped the table, since it is a member of the record and goes
// with it.
void FreeRecord(QoTUiRpDynTextData* rec) {
  if (!rec) return;
  QoErr e = 0;
  if (rec->style) QoRptStyleFree(rec->style, e);
  delete rec->settings;
  delete rec->menu;
  delete rec;
}

// Probes the object by asking for paths: an answer without error to any of the three methods is
// enough. The answers themselves are not used, so each is released at once with the call that
// suits its type.
bool IsAccessLike(const char* path) {
  for (const char* m : {"FromPath", "ToPath"}) {
    QoErr e = 0;
    auto* p = reinterpret_cast<char*>(ExecFirst(path, QO_LOCAL, m, 0, e));
    if (p && !e) {
      QoMMemFree(p, e);
      return true;
    }
  }
  QoErr e = 0;
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "ObjectPaths", 0, e));
  if (l && !e) {
    QoUtListDelete(l, e);
    return true;
  }
  return false;
}

// ---- handlers
QoWord InitH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto* rec = new QoTUiRpDynTextData{};
  QoTList* objects = nullptr;
  if (!QoUiRpRecordStart(path, data, arg, err, rec->objData, rec->menu, rec->style, objects)) {
    delete rec;
    return 0;
  }
  // From here on errors go to local variables, so a failing service or registration does not turn
  // into a failed init.
  QoErr e = 0;
  rec->table.update = TableUpdate;
  rec->table.owner = rec;
  if (rec->style) {
    QoRptClearElementData(rec->style, e);
    // one request per service of the time-varying sections
    QoTList* requests = nullptr;
    EachTimeElement(rec->style, [&](QoTRptElement* el) {
      if (!el->Service) return;
      // Service names are compared exactly, case included. Three elements using two different
      // services therefore yield two requests.
      for (int32_t i = 0; requests && i < requests->count; ++i)
        if (std::strcmp(static_cast<QoTRpSvcRequest*>(requests->entries[i])->service,
                        el->Service) == 0)
          return;
      // The list is created at the first element that names a service; a style with none leaves it
      // null and skips the whole fetch below.
      if (!requests)
        requests = QoUtListCreate(QoRpSvcRequestFree, QoRpSvcRequestCompare, QO_LIST_APPEND, e);
      auto* r = QoMMemNew<QoTRpSvcRequest>(e);
      if (!r || !requests) return;
      const size_t n = std::strlen(el->Service) + 1;
      r->service = static_cast<char*>(QoMMemAlloc(n, 1, e));
      if (r->service) std::memcpy(r->service, el->Service, n);
      QoUtListAddEntry(r, requests, e);
    });
    if (requests) {
      QoRpDataPreGetServices(path, requests, e);
      bool linked = false;
      // Requests that came back without data are dropped. The walk runs from the end because
      // deleting entry i, counted from 1, shifts only the entries after it, which have been
      // visited already.
      for (int32_t i = requests->count; i >= 1; --i) {
        auto* r = static_cast<QoTRpSvcRequest*>(requests->entries[i - 1]);
        if (!r->data)
          QoUtListDeleteNthEntry(i, requests, e);
        else if (r->instances > 0)
          linked = true;
      }
      if (rec->style->ServiceRequests) QoUtListDelete(rec->style->ServiceRequests, e);
      // The style takes over the list when anything is left in it, after its earlier list was
      // deleted. An emptied list is deleted here, so it has one owner either way.
      rec->style->ServiceRequests = requests->count ? requests : nullptr;
      if (!requests->count) QoUtListDelete(requests, e);
      if (linked) QoRptLinkServiceData(rec->style, e);
    }
    QoRptExpandSections(rec->style, objects, e);
  }
  rec->settings = QoUiDisplaySettingsOf(path, rec->style);
  // Labels come after the sections are expanded, so that each resulting element has a row, and
  // before the update, which fills existing rows but never adds any.
  QoUiRpDynTextLabels(rec);
  QoUiRpDynTextUpdate(rec, QoDbExtAnimTime());
  QoErr de = 0;
  ExecFirst(path, QO_UPLOCAL, "DynDataDynTAddInst",
            reinterpret_cast<QoWord>(static_cast<QoTDynTable*>(&rec->table)), de);
  // its own change notices reach its dynamic data: one referral per object, however many
  // displays it has open
  if (!IsAccessLike(path) && g_selfRefs[rec->objData]++ == 0) {
    QoErr re = 0;
    QoUtAddReferrer(path, path, 0, re);
    // A refused referral puts the count back to zero, so that the next display opened on the
    // object tries again and closing this one does not remove a referral that was never made.
    if (re) g_selfRefs[rec->objData] = 0;
  }
  return reinterpret_cast<QoWord>(new QoTUiPageRec{0, rec, 0, 0, 0});
}

// Undoes the registration and one self-referral. With two displays open on an object the count
// goes from 2 to 1 and the referral stays; the second close brings it to 0 and removes it. Objects
// that were never counted end at the lookup. With an empty path the calls on the object are
// skipped, but the count is still lowered.
void Unregister(const std::string& path, QoTUiRpDynTextData* rec) {
  QoErr e = 0;
  if (!path.empty())
    ExecFirst(path.c_str(), QO_UPLOCAL, "DynDataDynTRemInst",
              reinterpret_cast<QoWord>(static_cast<QoTDynTable*>(&rec->table)), e);
  auto it = g_selfRefs.find(rec->objData);
  if (it == g_selfRefs.end() || it->second <= 0) return;
  if (--it->second == 0) {
    g_selfRefs.erase(it);
    QoErr re = 0;
    if (!path.empty()) QoUtRemoveReferrer(path.c_str(), path.c_str(), re);
  }
}

QoWord FreeH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* pr = reinterpret_cast<QoTUiPageRec*>(arg);
  if (!pr) return 0;
  auto* rec = static_cast<QoTUiRpDynTextData*>(pr->valueBlock);
  // The path is copied up front because it is used again after the record is gone.
  const std::string p = path ? path : "";
  if (!p.empty()) Busy(p, true);
  if (rec) Unregister(p, rec);
  FreeRecord(rec);
  delete pr;
  if (!p.empty()) Busy(p, false);
  return 0;
}

// Called when the units dialog closes. The labels are rebuilt before the values are evaluated
// again, so both show the new units, and the flag is cleared last so that closing the dialog again
// without a change costs nothing.
void UnitsApplied(void* record) {
  auto* rec = static_cast<QoTUiRpDynTextData*>(record);
  if (!rec) return;
  if (rec->menu && !rec->menu->items.empty() && rec->menu->items[0].sub)
    rec->menu->items[0].sub->title.clear();
  if (!g_scope || !g_scope->changed) return;
  QoUiRpDynTextLabels(rec);
  const std::string path = PathOf(rec->objData);
  Busy(path, true);
  QoUiRpDynTextUpdate(rec, QoDbExtAnimTime());
  Busy(path, false);
  g_scope->changed = 0;
}

// Builds the File menu with its single Units entry. That entry must stay first, since the units
// handlers find the dialog as item 0 of the record's menu.
QoWord InitMenuH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  auto* m = new QoTUiWinMenu;
  m->title = "File";
  QoTUiWinMenuItem it;
  it.label = "Units...";
  it.name = "Units";
  it.letter = 'U';
  it.kind = QO_UI_ACT_SUBDIALOG;
  it.sub = std::make_unique<QoTUiSubDialog>();
  it.sub->page = "ReportStyleContentUnit";
  it.sub->objData = path ? QoUtGetInstData(path, e) : 0;
  it.sub->close = UnitsApplied;
  m->items.push_back(std::move(it));
  return reinterpret_cast<QoWord>(m);
}

// Hands the dialog the record's own style, not a copy, so edits act on this display alone. The
// scope is filled first, with the menu's dialog when there is one.
QoWord UnitsH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTUiWinMenuArg*>(arg);
  auto* rec = a ? static_cast<QoTUiRpDynTextData*>(a->record) : nullptr;
  if (!path || !rec) return 0;
  QoTUiSubDialog* sub =
      rec->menu && !rec->menu->items.empty() ? rec->menu->items[0].sub.get() : nullptr;
  QoUiRpFillUnitScope(g_scope, path, rec->style, true, sub);
  return reinterpret_cast<QoWord>(rec->style);
}

QoWord HelpH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>("Dynamic_Display_Reports");
}

using ReportDynTextRows = qouipage::PageRows<"ReportDynText">;
const QoTMethod kMethods[] = {
    ReportDynTextRows::Layout(QoUiRpLayoutH<CQoUiRpDynT>),
    ReportDynTextRows::Init(InitH),
    ReportDynTextRows::Free(FreeH),
    ReportDynTextRows::Row<"InitMenu">(InitMenuH),
    {"UiMenuReportDynTextUnits", UnitsH, 0},
    ReportDynTextRows::Help(HelpH),
};

}  // namespace

// Rebuilds the rows from the elements' titles and units, carrying each old value over by position
// so that a units change does not blank the display. A title "Range" with unit "km" becomes "Range
// (km):  ", 13 characters; without a unit it is "Range:  ".
void QoUiRpDynTextLabels(QoTUiRpDynTextData* rec) {
  if (!rec) return;
  const std::string path = PathOf(rec->objData);
  QoErr e = 0;
  auto* current = path.empty() ? nullptr
                               : reinterpret_cast<QoTList*>(
                                     ExecFirst(path.c_str(), QO_UPLOCAL, "ReportCurrUnits", 0, e));
  if (e) current = nullptr;
  std::vector<std::pair<std::string, std::string>> rows;
  int32_t widest = 0;
  size_t i = 0;
  EachTimeElement(rec->style, [&](QoTRptElement* el) {
    // the unit as the report engine labels it: compound dimensions (rates, fluxes) too,
    // under the element's own units unless it follows the scenario's
    std::string unit;
    // An element's own unit set wins only when it exists and the element does not follow the
    // scenario; otherwise the object's current units are used, and if those could not be read the
    // label carries no unit.
    QoTList* set = !el->UseScenUnits && el->Units ? el->Units : current;
    if (set && el->UnitType != 6) {
      QoErr ue = 0;
      char* a = QoUtUnitsGetSetAbbrev(el->UnitType, set, ue);
      if (a && !ue) unit = a;
      QoMMemFree(a, ue);
    }
    const std::string title = el->Title ? el->Title : "";
    const std::string label = unit.empty() ? title + ":  " : title + " (" + unit + "):  ";
    widest = std::max(widest, static_cast<int32_t>(label.size()));
    rows.emplace_back(label, i < rec->rows.size() ? rec->rows[i].second : "");
    ++i;
  });
  rec->rows = std::move(rows);
  rec->widestLabel = widest;
}

// Evaluates the style at one instant. Each time-varying section gets a single interval that starts
// and stops at t, then the report steps run in order: collect requests, call services, fill
// elements, convert units. The first error skips the remaining steps, but the requests are still
// deleted, the update is still counted and the window is still refreshed.
void QoUiRpDynTextUpdate(QoTUiRpDynTextData* rec, double t) {
  if (!rec || !rec->style) return;
  QoErr e = 0;
  for (int32_t s = 0; rec->style->Sections && s < rec->style->Sections->count; ++s) {
    auto* sec = static_cast<QoTRptSection*>(rec->style->Sections->entries[s]);
    if (!TimeVarying(sec)) continue;
    // The interval list is reused between updates; without clearing it, earlier times would pile
    // up in the section.
    if (!sec->Intervals)
      sec->Intervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
    else
      QoUtListClear(sec->Intervals, e);
    if (auto* iv = QoMMemNew<QoTUtInterval>(e)) {
      iv->start = iv->stop = t;
      QoUtListAddEntry(iv, sec->Intervals, e);
    }
  }
  QoRptStyleClearData(rec->style, 1, e);
  QoErr pe = 0;
  QoTList* requests = QoRptProcessElements(rec->style, static_cast<QoWord>(-1), pe);
  if (!pe) QoRptCallServices(requests, pe);
  if (!pe) QoRptFillElements(rec->style, requests, static_cast<QoWord>(-1), pe);
  if (requests) QoUtListDelete(requests, e);
  if (!pe) QoRptConvertElements(rec->style, static_cast<QoWord>(-1), pe);
  ++rec->updates;
  // a failed evaluation keeps the values shown
  if (!pe) {
    size_t i = 0;
    EachTimeElement(rec->style, [&](QoTRptElement* el) {
      // Elements beyond the rows made by the last label pass are ignored, so the index never runs
      // past the end.
      if (i >= rec->rows.size()) return;
      std::string v;
      auto* d = el->Data && el->Data->count ? static_cast<QoTRptElemData*>(el->Data->entries[0])
                                            : nullptr;
      // Only the first text of the first data entry is shown. Leading blanks are cut, so "   12.5"
      // becomes "12.5", and an element without data gives an empty value.
      if (d && d->count > 0 && d->texts && d->texts[0]) v = d->texts[0];
      const size_t b = v.find_first_not_of(' ');
      rec->rows[i++].second = b == std::string::npos ? "" : v.substr(b);
    });
  }
  QoUiUpdateWin(rec->window);
}

// The last allowed first line is lines minus visible, never below 0. With 10 lines and 4 visible
// it is 6, so a page down from 4 stops at 6 instead of 8, and a thumb move of -5 from 3 stops at
// 0.
bool QoUiDynScrollDo(QoTUiDynScroll& s, int32_t action, int32_t delta) {
  const int32_t last = std::max(0, s.lines - s.visible);
  int32_t f = s.first;
  switch (action) {
    case QO_UI_SCROLL_LINE_UP:
      if (f > 0) --f;
      break;
    case QO_UI_SCROLL_LINE_DOWN:
      if (f + s.visible < s.lines) ++f;
      break;
    case QO_UI_SCROLL_PAGE_UP:
      f = std::max(0, f - s.visible);
      break;
    case QO_UI_SCROLL_PAGE_DOWN:
      f = std::min(last, f + s.visible);
      break;
    case QO_UI_SCROLL_THUMB:
      f = std::clamp(f + delta, 0, last);
      break;
    case QO_UI_SCROLL_TOP:
      f = 0;
      break;
    case QO_UI_SCROLL_BOTTOM:
      f = last;
      break;
    default:
      break;
  }
  const bool moved = f != s.first;
  s.first = f;
  return moved;
}

// A client height of 100 with 16 per line fits 6 whole lines. With 10 lines and a first line of 8,
// the first line is pulled back to 4 so that the page stays full. A line height of zero or less
// gives no visible lines and avoids the division.
void QoUiDynScrollResize(QoTUiDynScroll& s, int32_t clientHeight, int32_t lineHeight) {
  s.visible = lineHeight > 0 ? std::min(s.lines, std::max(0, clientHeight / lineHeight)) : 0;
  s.first = std::clamp(s.first, 0, std::max(0, s.lines - s.visible));
}

CQoUiRpDynT::CQoUiRpDynT(const char* path, QoTUiWinRequest* request)
    : CQoWnd(path, request, {false, true}) {}
CQoUiRpDynT::~CQoUiRpDynT() {
  // the dynamic data stops calling this window first
  if (QoTUiRpDynTextData* rec = Data()) rec->window = nullptr;
  Close();
}
QoTUiRpDynTextData* CQoUiRpDynT::Data() const { return static_cast<QoTUiRpDynTextData*>(Record()); }
void CQoUiRpDynT::FreeOrphan(QoWord pageRec) {
  auto* pr = reinterpret_cast<QoTUiPageRec*>(pageRec);
  if (!pr) return;
  auto* rec = static_cast<QoTUiRpDynTextData*>(pr->valueBlock);
  if (rec) g_selfRefs.erase(rec->objData);
  FreeRecord(rec);
  delete pr;
}

const QoTMethod* QoUiRpDynTextMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

// Answers 0 for an object that has no count, without adding an entry for it.
int32_t QoUiRpDynTextSelfReferrals(QoWord objData) {
  auto it = g_selfRefs.find(objData);
  return it == g_selfRefs.end() ? 0 : it->second;
}

void QoUiRpDynTextResetForTest() {
  g_selfRefs.clear();
  QoUiRpFreeUnitScope(g_scope);
}
