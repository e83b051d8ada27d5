/*
 * Builds, copies, searches and frees the tree of menu item descriptors and keeps two indexes onto
 * it, the pop-up list and the command map. A root or template menu has to exist first, because
 * QoUiMenuAddItem hangs new items below the parent named in the template. Each item owns its
 * label, class list and sub-items, so freeing a root frees the tree below it, while both indexes
 * hold bare pointers. Whether an item is enabled is decided from the class entry found for the
 * selected class and that entry's flag.
 */
#include "app/QoUiMenu.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "app/QoApErrors.h"
#include "core/QoMMem.h"

namespace {
const char kAll[] = "All";

QoTList* g_popups = nullptr;
std::unordered_map<uint32_t, QoTUiMenuItem*> g_commandMap;

// A null text gives null with err 0, so an item without a label, such as a root, is not taken for
// a failed allocation; callers have to test err rather than the result.
char* CopyText(const char* text, QoErr& err) {
  err = 0;
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(QoMMemAlloc(n + 1, 1, err));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

// Both records start with their text.
int CompareFirstText(const void* a, const void* b) {
  // Reads the first member of either record as a text pointer, so `name` and `label` must stay the
  // first members of their structs. A missing text sorts before a present one (null against "Open"
  // gives 0 - 1 = -1), and two missing texts are equal.
  const char* ta = *static_cast<const char* const*>(a);
  const char* tb = *static_cast<const char* const*>(b);
  if (!ta || !tb) return (ta != nullptr) - (tb != nullptr);
  return std::strcmp(ta, tb);
}

QoTList* NewClassList(QoErr& err) {
  return QoUtListCreate(QoUiStrRecFree, QoUiMenuItemCompare, QO_LIST_SORTED, err);
}

QoTList* NewItemList(QoErr& err) {
  return QoUtListCreate(QoUiMenuItemFree, QoUiMenuItemCompare2, QO_LIST_APPEND, err);
}

// The entry belongs to the list once it has been added; until then each failure path frees it
// here, along with the name if that was already copied.
void AddClass(QoTList* classes, const char* name, uint8_t flag, QoErr& err) {
  auto* entry = QoMMemNew<QoTUiMenuClass>(err);
  if (err) return;
  entry->name = CopyText(name, err);
  if (err) {
    QoErr e;
    QoMMemFree(entry, e);
    return;
  }
  entry->flag = flag;
  QoUtListAddEntry(entry, classes, err);
  if (err) {
    QoErr e;
    QoUiStrRecFree(entry, e);
  }
}

// Looks for "All" anywhere in the class list, unlike QoUiMenuItemFindClass, which gives it its
// special meaning when it is the single entry. The key can point at the constant because the
// comparison reads just the name.
bool HasAll(const QoTUiMenuItem* item) {
  QoTUiMenuClass key{const_cast<char*>(kAll), 0};
  QoErr err;
  return QoUtListGetEntry(&key, item->classes, err) != nullptr;
}

// A new item with a class list holding {class name, flag} and, for kinds that own
// one, an empty sub-item list. Nothing is left behind on failure.
QoTUiMenuItem* NewItem(const char* label, const char* className, uint8_t flag, bool popup,
                       QoErr& err) {
  auto* item = QoMMemNew<QoTUiMenuItem>(err);
  if (err) return nullptr;
  item->label = CopyText(label, err);
  if (!err) item->classes = NewClassList(err);
  if (!err) AddClass(item->classes, className, flag, err);
  if (!err && popup) item->subItems = NewItemList(err);
  if (err) {
    QoErr e;
    QoUiMenuItemFree(item, e);
    return nullptr;
  }
  item->classFlag = flag;
  return item;
}

// Creates the sub-item list on first use. On failure the item still belongs to the caller, who has
// to free it.
void AppendTo(QoTUiMenuItem* parent, QoTUiMenuItem* item, QoErr& err) {
  err = 0;
  if (!parent->subItems) parent->subItems = NewItemList(err);
  if (!err) QoUtListAddEntry(item, parent->subItems, err);
}

void* CopyClassEntry(const void* entry, QoErr& err) {
  const auto* src = static_cast<const QoTUiMenuClass*>(entry);
  auto* copy = QoMMemNew<QoTUiMenuClass>(err);
  if (err) return nullptr;
  copy->name = CopyText(src->name, err);
  if (err) {
    QoErr e;
    QoMMemFree(copy, e);
    return nullptr;
  }
  copy->flag = src->flag;
  return copy;
}

}  // namespace

// Overwrites the record without freeing anything, so it must not be used on an item that already
// owns a label or lists.
void QoUiMenuItemInit(QoTUiMenuItem* item, int kind, QoErr& err) {
  err = 0;
  if (!item) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  *item = QoTUiMenuItem{};
  item->type = QO_MENU_COMMAND;
  switch (kind) {
    case QO_MENU_KIND_SEPARATOR:
      item->type = QO_MENU_SEPARATOR;
      break;
    case QO_MENU_KIND_COMMAND:
      break;
    case QO_MENU_KIND_TOP:
      item->placement = 4;
      break;
    default:
      err = QO_APP_ERR_STARTUP;
  }
}

QoTUiMenuItem* QoUiMenuCreateRoot(int32_t placement, QoErr& err) {
  QoTUiMenuItem* root = NewItem(nullptr, kAll, 0, true, err);
  if (!root) return nullptr;
  root->type = QO_MENU_TOP;
  root->rootSwitch = 1;
  root->placement = placement;
  return root;
}

// Appends without looking for a sibling of the same label, so two calls with one template give two
// menus. The placement comes from the template here; items added below the menu then inherit it,
// so a template of kind 2 passes its 4 down.
QoTUiMenuItem* QoUiMenuCreateFromTemplate(const QoTUiMenuItem* tmpl, QoErr& err) {
  err = 0;
  if (!tmpl) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  QoTUiMenuItem* menu = NewItem(tmpl->label, kAll, tmpl->classFlag, true, err);
  if (!menu) return nullptr;
  menu->type = QO_MENU_TOP;
  menu->parent = tmpl->parent;
  menu->mnemonic = tmpl->mnemonic;
  menu->rootSwitch = tmpl->rootSwitch;
  menu->placement = tmpl->placement;
  if (tmpl->parent) {
    AppendTo(tmpl->parent, menu, err);
    if (err) {
      QoErr e;
      QoUiMenuItemFree(menu, e);
      return nullptr;
    }
  }
  return menu;
}

// With classes {"A", "B"} and no sibling of that label, "A" creates the item and "B" is then added
// to its class list, giving one item with two entries. Null class names are skipped. On failure
// the classes handled so far stay in the tree, and the answer is the item that took the last of
// them, or null if there was none.
QoTUiMenuItem* QoUiMenuAddItem(const QoTUiMenuItem* tmpl, const char* const* classNames,
                               int32_t count, QoErr& err) {
  err = 0;
  if (count < 1) return nullptr;
  if (!tmpl || !classNames || !tmpl->parent) {
    // an item without a parent would belong to no menu
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  QoTUiMenuItem* parent = tmpl->parent;
  QoTUiMenuItem* last = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const char* name = classNames[i];
    if (!name) continue;
    QoTUiMenuItem key{};
    key.label = tmpl->label;
    auto* same = static_cast<QoTUiMenuItem*>(QoUtListGetEntry(&key, parent->subItems, err));
    if (err) return last;
    // an item for every class is never narrowed: a second one is made beside it
    if (same && !HasAll(same)) {
      AddClass(same->classes, name, tmpl->classFlag, err);
      if (err) return last;
      last = same;
      continue;
    }
    // Both sub-menu types get an empty sub-item list at once, which also makes QoUiMenuItemCopy
    // refuse them even while nothing is below them.
    bool popup = tmpl->type == QO_MENU_POPUP || tmpl->type == QO_MENU_POPUP2;
    QoTUiMenuItem* item = NewItem(tmpl->label, name, tmpl->classFlag, popup, err);
    if (!item) return last;
    item->parent = parent;
    item->type = tmpl->type;
    item->mnemonic = tmpl->mnemonic;
    item->ctrlLetter = tmpl->ctrlLetter;
    item->update = tmpl->update;
    item->advanced = tmpl->advanced;
    item->command = tmpl->command;
    item->commandData = tmpl->commandData;
    item->placement = parent->placement;
    AppendTo(parent, item, err);
    if (err) {
      QoErr e;
      QoUiMenuItemFree(item, e);
      return last;
    }
    // The list takes type 4 alone; an item of type 7 has sub-items too but is not found through
    // it.
    if (item->type == QO_MENU_POPUP) QoUtListAddEntry(item, QoUiMenuPopupList(), err);
    last = item;
  }
  return last;
}

// Goes on after a failure and reports the last one. If the second of three sub-items has its own
// sub-items, the first and third are copied and err is QO_APP_ERR_MENU_REFUSED. The result is 0 in
// every case, so callers have to look at err.
QoWord QoUiMenuCopyItems(QoTUiMenuItem* dst, const QoTUiMenuItem* src, QoErr& err) {
  err = 0;
  if (!dst || !src) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  QoErr e;
  int32_t n = QoUtListNumEntries(src->subItems, e);
  QoErr failed = 0;
  for (int32_t i = 1; i <= n; ++i) {
    auto* sub = static_cast<const QoTUiMenuItem*>(QoUtListGetNthEntry(i, src->subItems, e));
    // a sub-menu cannot be copied: it is left out and reported at the end
    QoTUiMenuItem* copy = QoUiMenuItemCopy(sub, e);
    if (!copy) {
      failed = e;
      continue;
    }
    copy->parent = dst;
    AppendTo(dst, copy, e);
    if (e) {
      failed = e;
      QoUiMenuItemFree(copy, e);
    }
  }
  err = failed;
  return 0;
}

QoTUiMenuItem* QoUiMenuItemCopy(const QoTUiMenuItem* item, QoErr& err) {
  err = 0;
  if (!item) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  if (item->subItems) {
    err = QO_APP_ERR_MENU_REFUSED;
    return nullptr;
  }
  auto* copy = QoMMemNew<QoTUiMenuItem>(err);
  if (err) {
    err = QO_APP_ERR_MENU_REFUSED;
    return nullptr;
  }
  *copy = *item;
  // After the assignment both records point at the source's label and class list. They are cleared
  // before anything can fail, since the cleanup below would otherwise free texts the source still
  // uses.
  copy->label = nullptr;
  copy->classes = nullptr;
  copy->label = CopyText(item->label, err);
  if (!err && item->classes) copy->classes = QoUtListCopyDeep(item->classes, CopyClassEntry, err);
  if (err) {
    QoErr e;
    QoUiMenuItemFree(copy, e);
    err = QO_APP_ERR_MENU_REFUSED;
    return nullptr;
  }
  return copy;
}

// Also serves as the free routine of the sub-item lists, so deleting `subItems` comes back here
// for each child and nested pop-ups leave the pop-up list too. The parent's list is not touched:
// an item still held by one must be freed through that list.
void QoUiMenuItemFree(void* entry, QoErr& err) {
  err = 0;
  auto* item = static_cast<QoTUiMenuItem*>(entry);
  if (!item) return;
  QoErr e;
  // the pop-up list does not own its items: forget a freed one
  if (g_popups) {
    int32_t n = QoUtListNumEntries(g_popups, e);
    // Runs from the end so that removing an entry does not shift the ones still to be looked at.
    for (int32_t i = n; i >= 1; --i)
      if (QoUtListGetNthEntry(i, g_popups, e) == item) QoUtListRemoveNthEntry(i, g_popups, e);
  }
  QoMMemFree(item->label, e);
  QoUtListDelete(item->classes, e);
  QoUtListDelete(item->subItems, e);
  QoMMemFree(item, e);
}

int QoUiMenuItemCompare(const void* a, const void* b) { return CompareFirstText(a, b); }

int QoUiMenuItemCompare2(const void* a, const void* b) { return CompareFirstText(a, b); }

void QoUiStrRecFree(void* rec, QoErr& err) {
  err = 0;
  if (!rec) return;
  QoErr e;
  QoMMemFree(static_cast<QoTUiMenuClass*>(rec)->name, e);
  QoMMemFree(rec, e);
}

// A single "All" entry matches even when className is null. In a list of several entries "All" is
// a plain name like the others.
const QoTUiMenuClass* QoUiMenuItemFindClass(const QoTUiMenuItem* item, const char* className) {
  if (!item || !item->classes) return nullptr;
  QoErr err;
  if (QoUtListNumEntries(item->classes, err) == 1) {
    auto* only = static_cast<const QoTUiMenuClass*>(QoUtListGetNthEntry(1, item->classes, err));
    if (only && only->name && std::strcmp(only->name, kAll) == 0) return only;
  }
  if (!className) return nullptr;
  QoTUiMenuClass key{const_cast<char*>(className), 0};
  return static_cast<const QoTUiMenuClass*>(QoUtListGetEntry(&key, item->classes, err));
}

// Flag 4 is tested first because it also allows kinds 3 and 5, which the other flags refuse. For
// kind 1, flag 0 says no, flag 1 yes, flag 2 no and flag 3 yes.
bool QoUiMenuClassFlagAllows(uint8_t flag, int k) {
  if (flag == 4) return true;
  if (k == 3 || k == 5) return false;
  switch (flag) {
    case 0:
      return k == 0;
    case 1:
      return k == 0 || k == 1 || k == 2;
    case 2:
      return k == 0 || k == 2;
    default:
      // rule 3 and any other rule: every selection but kinds 3 and 5
      return true;
  }
}

bool QoUiMenuItemClassEnabled(const QoTUiMenuItem* item, const char* className, int selectionKind) {
  const QoTUiMenuClass* entry = QoUiMenuItemFindClass(item, className);
  return entry && QoUiMenuClassFlagAllows(entry->flag, selectionKind);
}

// The walk stops at the item without a parent, which leaves the root out. Labels are gathered from
// the item upwards, as in {"Open", "File"}, and joined in reverse; items without a label add
// nothing.
std::string QoUiMenuDisableMessage(const QoTUiMenuItem* item) {
  std::vector<const char*> labels;
  for (const QoTUiMenuItem* p = item; p && p->parent; p = p->parent)
    if (p->label) labels.push_back(p->label);
  std::string name = "UiDisable";
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) name += *it;
  return name;
}

// Made on first use with a free routine that does nothing, because the items belong to the tree
// and removing one from this list must not free it.
QoTList* QoUiMenuPopupList() {
  if (!g_popups) {
    QoErr err;
    g_popups = QoUtListCreate(QoUtListNoFree, QoUiMenuItemCompare2, QO_LIST_APPEND, err);
  }
  return g_popups;
}

// Setting an identifier again replaces its item. The map does not own the items.
void QoUiMenuMapSet(uint32_t commandId, QoTUiMenuItem* item) { g_commandMap[commandId] = item; }

QoTUiMenuItem* QoUiMenuMapFind(uint32_t commandId) {
  auto it = g_commandMap.find(commandId);
  return it == g_commandMap.end() ? nullptr : it->second;
}

void QoUiMenuMapRemove(uint32_t commandId) { g_commandMap.erase(commandId); }

void QoUiMenuMapClear() { g_commandMap.clear(); }

void QoUiMenuResetForTest() {
  QoErr err;
  // Deletes the list alone; the items remain with the menus that own them.
  QoUtListDeleteShallow(g_popups, err);
  g_popups = nullptr;
  g_commandMap.clear();
}
