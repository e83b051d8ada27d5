// The shell's lists of sheets, browser flags, propagator panels, query pages and icons.
#include "app/QoUiRegistry.h"

#include <cstring>
#include <map>

#include "core/QoMMem.h"

namespace {

// Sheets, flags and panels are keyed by a copy of the class name, so the caller's text need not
// outlive the call. Query pages sit in one vector in the order they were registered.
struct Registry {
  // per class: its tabs followed by a null tab
  std::map<std::string, std::vector<QoTUiSheetTab>> sheets;
  std::map<std::string, int32_t> flags;
  std::map<std::string, std::vector<QoTUiPropagatorPanel>> panels;
  std::vector<QoTUiGdQueryPage> queries;
};

// Built on the first call, so a registration made during static initialisation already finds it
// ready.
Registry& Reg() {
  static Registry r;
  return r;
}

// The text must not be null; QoUiClassIconTable passes "" for a missing library.
char* CopyText(const char* text, QoErr& err) {
  size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(QoMMemAlloc(n, 1, err));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// The casts drop const because these names are copies made by CopyText. A row of a static icon
// table must not be passed here.
void FreeIcon(void* entry, QoErr& err) {
  auto* icon = static_cast<QoTUiClassIcon*>(entry);
  if (!icon) return;
  QoMMemFree(const_cast<char*>(icon->className), err);
  QoMMemFree(const_cast<char*>(icon->library), err);
  QoMMemFree(icon, err);
}

}  // namespace

// An empty descriptor returns before the map is touched, so it leaves no entry behind. Registering
// a descriptor twice for a class appends its tabs twice.
void QoUiRegPropSheet(const char* className, QoTUiSheetDesc* desc, QoErr& err) {
  err = 0;
  if (!className || !desc || !desc->name) return;
  std::vector<QoTUiSheetTab>& tabs = Reg().sheets[className];
  // The stored vector ends with a null tab. With two tabs it holds three elements; adding one more
  // drops the end, appends the tab and puts the end back, making four.
  if (!tabs.empty()) tabs.pop_back();  // the null end
  for (QoTUiSheetTab* tab = desc; tab->name; ++tab) {
    // The count is written into the caller's descriptor, which must therefore be writable, and a
    // later registration of it skips the counting.
    if (tab->pageCount == 0 && tab->pages) {
      int32_t n = 0;
      while (tab->pages[n].name) ++n;
      tab->pageCount = n;
    }
    tabs.push_back(*tab);
  }
  tabs.push_back(QoTUiSheetTab{});
}

void QoUiRegPropSheet2(const char* className, QoTUiSheetDesc* desc, QoErr& err) {
  QoUiRegPropSheet(className, desc, err);
}

// Points into the stored vector, so the result must not be kept across another registration for
// the same class or QoUiRegistryFree.
const QoTUiSheetTab* QoUiGetPropSheet(const char* className) {
  if (!className) return nullptr;
  auto it = Reg().sheets.find(className);
  return it == Reg().sheets.end() ? nullptr : it->second.data();
}

// The list holds pointers to the registry's own tabs and is subject to the same limit as
// QoUiGetPropSheet: a later registration for the class can move them.
QoTList* QoUiGetSheetTabs(const char* className, QoErr& err) {
  err = 0;
  const QoTUiSheetTab* tabs = QoUiGetPropSheet(className);
  if (!tabs || !tabs->name) return nullptr;
  QoTList* list = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, err);
  if (err) return nullptr;
  list->shallow = 1;  // the entries are the registry's
  for (const QoTUiSheetTab* t = tabs; t->name && !err; ++t)
    QoUtListAddEntry(const_cast<QoTUiSheetTab*>(t), list, err);
  if (err) {
    QoErr e = 0;
    QoUtListDeleteShallow(list, e);
    return nullptr;
  }
  return list;
}

// If two tabs of the class share a name, the one registered first is found. An unknown class or
// tab gives null with err 0.
const QoTUiSheetTab* QoUiGetSheetTab(const char* className, const char* tabName, QoErr& err) {
  err = 0;
  if (!tabName) return nullptr;
  for (const QoTUiSheetTab* t = QoUiGetPropSheet(className); t && t->name; ++t)
    if (std::strcmp(t->name, tabName) == 0) return t;
  return nullptr;
}

// A second registration replaces the flags instead of combining them.
void QoUiRegBrowserFlags(const char* className, int32_t flags, QoErr& err) {
  err = 0;
  if (!className) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  Reg().flags[className] = flags;
}

int32_t QoUiGetBrowserFlags(const char* className) {
  if (!className) return 0;
  auto it = Reg().flags.find(className);
  return it == Reg().flags.end() ? 0 : it->second;
}

void QoUiRegPropagator(const char* propagator, int32_t kind, const char* className, int32_t flags,
                       QoErr& err) {
  err = 0;
  if (!propagator || !className) return;
  std::vector<QoTUiPropagatorPanel>& list = Reg().panels[className];
  for (const QoTUiPropagatorPanel& p : list)
    if (p.name == propagator) return;
  // The position is taken before the panel is added: with two panels present the new one gets 3.
  // The kind is stored in both kind fields.
  list.push_back({kind, kind, static_cast<int32_t>(list.size()) + 1, flags, propagator});
}

const std::vector<QoTUiPropagatorPanel>* QoUiGetPropagators(const char* className) {
  if (!className) return nullptr;
  auto it = Reg().panels.find(className);
  return it == Reg().panels.end() ? nullptr : &it->second;
}

// The database alone is the key, so a different page for a database already listed is ignored
// without an error.
void QoUiGdRegisterQuery(const char* page, const char* database, int32_t flag, QoErr& err) {
  err = 0;
  if (!page || !database) return;
  for (const QoTUiGdQueryPage& q : Reg().queries)
    if (q.database == database) return;
  Reg().queries.push_back({page, database, flag});
}

const std::vector<QoTUiGdQueryPage>& QoUiGdQueryPages() { return Reg().queries; }

int QoUiClassIconCompare(const void* a, const void* b) {
  auto* x = static_cast<const QoTUiClassIcon*>(a);
  auto* y = static_cast<const QoTUiClassIcon*>(b);
  if (!x || !y || !x->className || !y->className) return 0;
  const int c = std::strcmp(x->className, y->className);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void QoUiClassIconFree(void* entry, QoErr& err) {
  err = 0;
  FreeIcon(entry, err);
}

// The caller has to free the list with QoUiClassIconListFree even when err is set, since a failure
// in the loop still answers the rows copied so far.
QoTList* QoUiClassIconTable(const QoTUiClassIcon* rows, QoErr& err) {
  err = 0;
  if (!rows) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  QoTList* list = QoUtListCreate(QoUiClassIconFree, QoUiClassIconCompare, QO_LIST_SORTED, err);
  if (err) return nullptr;
  // A row with bitmap 0 ends the table even if rows with a class name follow it.
  for (const QoTUiClassIcon* row = rows; row->className && row->bitmap != 0; ++row) {
    auto* icon = static_cast<QoTUiClassIcon*>(QoMMemAlloc(1, sizeof(QoTUiClassIcon), err));
    if (!err) {
      icon->bitmap = row->bitmap;
      icon->className = CopyText(row->className, err);
    }
    if (!err) icon->library = CopyText(row->library ? row->library : "", err);
    if (!err) QoUtListAddEntry(icon, list, err);
    // An entry that failed on the way is not in the list, so it is freed separately here.
    if (err) {
      QoErr e = 0;
      FreeIcon(icon, e);
      return list;
    }
  }
  return list;
}

void QoUiClassIconListFree(QoTList* list, QoErr& err) {
  err = 0;
  if (list) QoUtListDelete(list, err);
}

// Assigns an empty registry, which ends the life of every tab, panel and query page handed out
// before; registration can then start again.
void QoUiRegistryFree() { Reg() = Registry{}; }
