// Object services: start and end, class and extension registries, groups, method
// tables with their lookup cache, and the class tree.
#include "core/QoUtObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObjectState.h"

namespace {

const char kFile[] = "QoUtObject";
constexpr int32_t kCacheSize = 10;
constexpr int32_t kMaxGroupDepth = 21;

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

char* CopyText(const char* s, QoErr& err) {
  size_t n = std::strlen(s);
  char* p = static_cast<char*>(QoMMemAlloc(n + 1, 1, err));
  if (p) std::memcpy(p, s, n + 1);
  return p;
}

// Folds a to z only, whatever the locale; other bytes pass unchanged and match only byte for byte.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Method order: length first, then bytes.
int CmpMethod(const void* a, const void* b) {
  auto* x = static_cast<const QoTMethodEntry*>(a);
  auto* y = static_cast<const QoTMethodEntry*>(b);
  // ZAP sorts before OPEN because 3 is less than 4. CmpEntryMsg has to keep the same order, as it
  // searches the list sorted here.
  if (x->length != y->length) return x->length < y->length ? -1 : 1;
  return std::memcmp(x->name, y->name, static_cast<size_t>(x->length));
}

void FreeMethod(void* entry, QoErr& err) {
  auto* m = static_cast<QoTMethodEntry*>(entry);
  QoMMemFree(m->name, err);
  QoMMemFree(m, err);
}

void FreeTable(QoTMethodTable& t) {
  QoErr e;
  QoUtListDelete(t.methods, e);
  QoUtListDelete(t.cache, e);  // records share the names of the method list
  t.methods = t.cache = nullptr;
  // It may point into either list just deleted.
  t.last = nullptr;
}

int CmpDefName(const void* a, const void* b) {
  return std::strcmp(static_cast<const QoTClassDef*>(a)->name,
                     static_cast<const QoTClassDef*>(b)->name);
}

void FreeExt(void* entry, QoErr& err) {
  auto* x = static_cast<QoTClassExt*>(entry);
  x->tag = 0;
  FreeTable(x->table);
  QoMMemFree(x->name, err);
  QoMMemFree(x, err);
}

// childClasses is not freed here: several definitions may share one such list, and shutdown frees
// them through childLists.
void FreeDef(void* entry, QoErr& err) {
  auto* d = static_cast<QoTClassDef*>(entry);
  d->tag = 0;
  QoObjFreeExtHandlers(d);
  FreeTable(d->table);
  QoUtListDelete(d->exts, err);
  QoMMemFree(d->name, err);
  QoMMemFree(d, err);
}

// A class handle points either to a definition, from QoUtDefineClass, or to a slot, from
// QoUtCreateClass. The tag tells them apart, so it has to be readable through either cast.
QoTClassDef* DefOfHandle(const QoTHandle& h) {
  if (h.kind != QO_HANDLE_CLASS || !h.ptr) return nullptr;
  auto* d = static_cast<QoTClassDef*>(h.ptr);
  if (d->tag == QO_CLASSDEF_TAG) return d;
  auto* s = static_cast<QoTClass*>(h.ptr);
  if (s->tag == QO_CLASS_TAG) return s->def;
  return nullptr;
}

// Scans by name because the exts list compares pointers, so a list lookup would not match a name.
// Case matters, and the first of several equal names wins.
QoTClassExt* FindExt(const QoTClassDef* def, const char* name) {
  if (!def || !def->exts || !name) return nullptr;
  for (int32_t i = 0; i < def->exts->count; ++i) {
    auto* x = static_cast<QoTClassExt*>(def->exts->entries[i]);
    if (std::strcmp(x->name, name) == 0) return x;
  }
  return nullptr;
}

// Handle-kind table: how a group member is freed and printed.
void ReleaseSlot(QoTClass* slot) {
  // groupCount goes up with each membership QoUtAddToGroup makes. A slot in two groups survives
  // the first release, 2 to 1, and gives up its instance list at the second. The record itself
  // stays, since globalSlots owns it.
  if (--slot->groupCount > 0) return;
  slot->tag = 0;
  QoErr e;
  QoUtListDelete(slot->insts, e);
  // Keeps shutdown from deleting the list a second time when it walks globalSlots.
  slot->insts = nullptr;
}

// Nested groups are owned by the groups vector of the state, so freeing a member handle must leave
// them alone.
void FreeNothing(void*) {}
void FreeSlotMember(void* p) { ReleaseSlot(static_cast<QoTClass*>(p)); }
void FreeObjectMember(void* p) {
  QoErr e;
  QoMMemFree(p, e);
}
void PrintHandleAt(const QoTHandle* h, int level);
void PrintGroup(const QoTHandle* h, int level);
void PrintClass(const QoTHandle* h, int level);
void PrintObject(const QoTHandle*, int) {
  std::printf("%s.QoUtPrintInst [%d] - Not yet implemented\n", kFile, __LINE__);
}

struct QoTHandleKind {
  int32_t kind;
  void (*freeFn)(void*);
  void (*printFn)(const QoTHandle*, int);
};
// Ties each kind to its actions. For a kind with no row KindOf gives null, and FreeMember and
// PrintHandleAt then skip the action.
const QoTHandleKind kKinds[] = {
    {QO_HANDLE_GROUP, FreeNothing, PrintGroup},
    {QO_HANDLE_CLASS, FreeSlotMember, PrintClass},
    {QO_HANDLE_OBJECT, FreeObjectMember, PrintObject},
};
const QoTHandleKind* KindOf(int32_t kind) {
  for (const auto& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

void FreeMember(void* entry, QoErr& err) {
  auto* h = static_cast<QoTHandle*>(entry);
  if (const QoTHandleKind* k = KindOf(h->kind)) k->freeFn(h->ptr);
  QoMMemFree(h, err);
}

std::string Indent(int level) {
  // Four spaces a level, held at 48 from level 12 on.
  if (level > 12) level = 12;
  return std::string(static_cast<size_t>(4 * level), ' ');
}

void PrintGroup(const QoTHandle* h, int level) {
  std::printf(" %s  Group 0x%08llx\n", Indent(level).c_str(),
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(h)));
  auto* g = static_cast<QoTGroup*>(h->ptr);
  // The level limit also ends the output for a group that contains itself.
  if (!g || !g->members || level >= 12) return;
  for (int32_t i = 0; i < g->members->count; ++i)
    PrintHandleAt(static_cast<QoTHandle*>(g->members->entries[i]), level + 1);
}

void PrintClass(const QoTHandle* h, int level) {
  const QoTClassDef* d = DefOfHandle(*h);
  if (!d) return;
  std::string in = Indent(level);
  int32_t n = d->table.methods ? d->table.methods->count : 0;
  std::printf(" %s  Class: %s\n", in.c_str(), d->name);
  std::printf(" %s      Services (%d)\n", in.c_str(), n);
  for (int32_t i = 0; i < n; ++i)
    std::printf(" %s          %s\n", in.c_str(),
                static_cast<QoTMethodEntry*>(d->table.methods->entries[i])->name);
}

void PrintHandleAt(const QoTHandle* h, int level) {
  if (const QoTHandleKind* k = KindOf(h->kind)) k->printFn(h, level);
}

// Turns the nesting of groups into parent and child lists. The classes of g go into parent, while
// l collects the classes of its subgroups and becomes the childClasses of the classes in g. For a
// root group holding class A and a subgroup holding class B, rootClasses receives A, and A's
// definition gets a list with B. B may be met before or after A, since both work on the same l.
void BuildTree(QoTGroup* g, int depth, QoTList* parent) {
  QoErr e;
  QoTObjState& s = QoObjState();
  QoTList* l = QoUtListCreate(QoUtListNoFree, QoObjCmpSlot, QO_LIST_SORTED, e);
  if (!l) return;
  bool taken = false;
  for (int32_t i = 0; g->members && i < g->members->count; ++i) {
    auto* h = static_cast<QoTHandle*>(g->members->entries[i]);
    if (h->kind == QO_HANDLE_GROUP) {
      auto* sub = static_cast<QoTGroup*>(h->ptr);
      // The limit applies to a group that is its own member, which would otherwise recurse without
      // end; it is followed down to depth 21.
      if (sub != g || depth < kMaxGroupDepth) BuildTree(sub, depth + 1, l);
    } else if (h->kind == QO_HANDLE_CLASS) {
      auto* slot = static_cast<QoTClass*>(h->ptr);
      // A definition keeps the first list it gets, also when a tree is built again. Classes side
      // by side in g share l.
      if (!slot->def->childClasses) {
        slot->def->childClasses = l;
        taken = true;
      }
      // a class sitting in several groups is listed once per parent list
      if (!QoUtListGetEntry(slot, parent, e)) QoUtListAddEntry(slot, parent, e);
    }
  }
  // A list that was taken has to outlive this call, and the state owns it because several
  // definitions may point to it. An unused one is dropped without touching the slots in it.
  if (taken)
    s.childLists.push_back(l);
  else
    QoUtListDeleteShallow(l, e);
}

}  // namespace

void QoUtObjectInit(QoErr& err) {
  err = 0;
  QoTObjState& s = QoObjState();
  // A repeated call changes nothing. The flag is set at the very end, so a failed start leaves it
  // false.
  if (s.init) return;
  s.resolver = QoUtStackCreate(sizeof(QoTHandle), err);
  if (err) return;
  s.classDefs = QoUtListCreate(FreeDef, CmpDefName, QO_LIST_SORTED, err);
  if (err) return;
  s.objects = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
  if (err) return;
  // Only the presence of a variable counts, not its value, and the first one found wins: with all
  // three set the level is 1.
  if (std::getenv("QRV_SVC_ALL"))
    s.traceLevel = 1;
  else if (std::getenv("QRV_SVC_ERROR"))
    s.traceLevel = 2;
  else if (std::getenv("QRV_SVC_ALL_INDENT"))
    s.traceLevel = 3;
  else
    s.traceLevel = 0;
  s.depth = 0;
  s.rootInst = QoTInst{};
  s.init = true;
}

void QoUtObjectShutdown(QoErr& err) {
  err = 0;
  QoTObjState& s = QoObjState();
  if (!s.init) {
    QoObjExecShutdown();
    return;
  }
  // Objects still alive are unloaded properly so that their handlers free their data.
  while (s.rootClasses && s.objects && s.objects->count > 0) {
    // One unload can change these lists, so each round searches them afresh for the first root
    // class that still has an instance.
    QoTInst* top = nullptr;
    for (int32_t i = 0; i < s.rootClasses->count && !top; ++i) {
      auto* slot = static_cast<QoTClass*>(s.rootClasses->entries[i]);
      if (slot->insts && slot->insts->count > 0)
        top = static_cast<QoTInst*>(static_cast<QoTHandle*>(slot->insts->entries[0])->ptr);
    }
    if (!top) break;
    int32_t before = s.objects->count;
    QoObjRequestUnload(top);
    if (s.objects->count >= before) break;  // still busy: a send is running
  }
  err = 0;
  QoObjExecShutdown();
  QoObjPathCacheShutdown();
  QoUtStackDelete(s.resolver, err);
  QoUtStackDelete(s.groupStack, err);
  s.resolver = s.groupStack = nullptr;
  // Groups go before slots, because deleting the members runs ReleaseSlot, which writes to the
  // slots.
  for (QoTGroup* g : s.groups) {
    QoUtListDelete(g->members, err);
    QoMMemFree(g, err);
  }
  for (QoTClass* slot : s.globalSlots) {
    // Slots that were never in a group still have their instance list; ReleaseSlot has set the
    // others to null.
    if (slot->insts) QoUtListDelete(slot->insts, err);
    QoMMemFree(slot, err);
  }
  // The slots in these lists are freed by now, so only the lists themselves may be touched.
  for (QoTList* l : s.childLists) QoUtListDeleteShallow(l, err);
  QoUtListDeleteShallow(s.rootClasses, err);
  QoUtListDelete(s.classDefs, err);
  QoUtListDeleteShallow(s.objects, err);
  s.groups.clear();
  s.globalSlots.clear();
  s.childLists.clear();
  s.classDefs = s.rootClasses = s.objects = nullptr;
  s.current = nullptr;
  s.root = QoTHandle{0, nullptr};
  // Its slots field may still point to the rootClasses list deleted above.
  s.rootInst = QoTInst{};
  s.pending = 0;
  s.depth = 0;
  s.init = false;
  err = 0;
}

// Copies each named method into a list sorted by CmpMethod, created at first use, with the name in
// upper case so that lookups need not fold stored names. The name text of the caller's table is
// not kept. Entries indexed before a failure stay in the list.
void QoUtIndexMethods(const QoTMethod* table, int32_t count, QoTMethodTable* methods, QoErr& err) {
  err = 0;
  ++QoObjState()
        .methodsChanged;  // what the dispatcher knows of the tables is to be looked up again
  if (count <= 0) return;
  if (!table || !methods) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  if (!methods->methods) {
    methods->methods = QoUtListCreate(FreeMethod, CmpMethod, QO_LIST_SORTED, err);
    if (err) return;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!table[i].name) continue;
    auto* m = QoMMemNew<QoTMethodEntry>(err);
    if (err) return;
    size_t n = std::strlen(table[i].name);
    m->name = static_cast<char*>(QoMMemAlloc(n + 1, 1, err));
    if (err) {
      QoMMemFree(m, err);
      // The free above writes to err as well, so the reason is set again.
      err = QO_ERR_NO_MEMORY;
      return;
    }
    // Copies n bytes and no terminator. PrintClass prints the name as a C string, so the last byte
    // has to come zeroed from QoMMemAlloc.
    for (size_t k = 0; k < n; ++k) m->name[k] = UpperAscii(table[i].name[k]);
    m->length = static_cast<int32_t>(n);
    m->handler = table[i].handler;
    m->flag = table[i].flag;
    QoUtListAddEntry(m, methods->methods, err);
    if (err) {
      FreeMethod(m, err);
      err = QO_ERR_NO_MEMORY;
      return;
    }
  }
}

namespace {
// Cached entries copy the indexed ones and the remembered entry may be one of them: after the
// table changes both are dropped, so no freed copy is read and lookups see the new entries.
void ForgetLookups(QoTMethodTable& t) {
  ++QoObjState().methodsChanged;
  QoErr e;
  // Cleared and not deleted, so the next lookup can fill the same list again.
  if (t.cache) QoUtListClear(t.cache, e);
  t.last = nullptr;
}
}  // namespace

// upper has to be in upper case already but needs no terminator, as len bounds the comparison. The
// small cache is scanned first, then the sorted list is searched. A hit is remembered as a copy
// that shares the name with the indexed entry; a miss is not remembered.
QoTMethodEntry* QoObjLookup(QoTMethodTable* table, const char* upper, int32_t len) {
  if (!table || !table->methods) return nullptr;
  QoTList* cache = table->cache;
  if (cache) {
    for (int32_t i = 0; i < cache->count; ++i) {
      auto* c = static_cast<QoTMethodEntry*>(cache->entries[i]);
      if (c->length == len && std::memcmp(c->name, upper, static_cast<size_t>(len)) == 0) return c;
    }
  }
  QoErr e;
  QoTMethodEntry key{const_cast<char*>(upper), len, nullptr, 0};
  auto* hit = static_cast<QoTMethodEntry*>(QoUtListGetEntry(&key, table->methods, e));
  if (!hit) return nullptr;
  if (!cache) {
    cache = table->cache = QoUtListCreate(QoMMemFree, QoUtListCmpPtr, QO_LIST_APPEND, e);
    if (!cache) return hit;
  }
  QoTMethodEntry* rec = nullptr;
  // At ten records the oldest is taken out unfreed and overwritten below, so a pointer from an
  // earlier lookup can come to describe another method. A cache hit moves nothing, so age counts
  // from insertion.
  if (cache->count >= kCacheSize)
    rec = static_cast<QoTMethodEntry*>(QoUtListRemoveNthEntry(1, cache, e));
  else
    rec = QoMMemNew<QoTMethodEntry>(e);
  if (!rec) return hit;
  *rec = *hit;
  // Needs no growth: the cache holds at most ten records and was created with room for 20.
  QoUtListAddEntry(rec, cache, e);
  return rec;
}

namespace {
// Order of a stored upper-case entry against a message in any case (CmpMethod's order).
int CmpEntryMsg(const QoTMethodEntry* m, const char* msg, int32_t len) {
  // A negative result means the entry sorts before the message, so the caller goes on to the
  // right. Bytes are compared unsigned to agree with memcmp in CmpMethod.
  if (m->length != len) return m->length < len ? -1 : 1;
  for (int32_t i = 0; i < len; ++i) {
    auto a = static_cast<unsigned char>(m->name[i]);
    auto b = static_cast<unsigned char>(UpperAscii(msg[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}
}  // namespace

// Finds a message in any case without making an upper-case copy of it, which is why it has a
// binary search of its own. The result is also kept in last. Unlike QoObjLookup it needs a table
// that is not null.
QoTMethodEntry* QoObjLookupMsgSlow(QoTMethodTable* table, const char* msg, int32_t len) {
  if (!table->methods) return nullptr;
  QoTList* cache = table->cache;
  for (int32_t i = 0; cache && i < cache->count; ++i) {
    auto* c = static_cast<QoTMethodEntry*>(cache->entries[i]);
    if (c->length == len && QoObjSameName(c->name, msg, len)) return table->last = c;
  }
  QoTList* l = table->methods;
  QoTMethodEntry* hit = nullptr;
  for (int32_t lo = 0, hi = l->count - 1; lo <= hi && !hit;) {
    int32_t mid = lo + (hi - lo) / 2;
    auto* m = static_cast<QoTMethodEntry*>(l->entries[mid]);
    int c = CmpEntryMsg(m, msg, len);
    if (c == 0)
      hit = m;
    else if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  if (!hit) return nullptr;
  // the cache keeps the ten most recent as an exact-key lookup does
  QoTMethodEntry* rec = QoObjLookup(table, hit->name, hit->length);
  return table->last = rec ? rec : hit;
}

QoTMethodEntry* QoUtFindMethod(QoTMethodKey* key, QoTMethodTable* table, QoErr& err) {
  err = 0;
  if (!key || !key->name) return nullptr;
  // The length is set here but nothing is folded, so a name with lower-case letters is not found.
  key->length = static_cast<int32_t>(std::strlen(key->name));
  return QoObjLookup(table, key->name, key->length);
}

QoTClassDef* QoUtGetClassDef(const char* className) {
  QoTObjState& s = QoObjState();
  if (!className || !s.classDefs) return nullptr;
  // CmpDefName reads only the name, so the rest of the key can stay empty. The match is
  // case-sensitive.
  QoTClassDef key{};
  key.name = const_cast<char*>(className);
  QoErr e;
  return static_cast<QoTClassDef*>(QoUtListGetEntry(&key, s.classDefs, e));
}

// The handle returned points to the definition, which QoUtAddClassExt needs. QoUtAddToGroup
// refuses it and wants a slot from QoUtCreateClass.
QoTHandle QoUtDefineClass(const char* className, const QoTMethod* table, int32_t count,
                          QoErr& err) {
  err = 0;
  QoTObjState& s = QoObjState();
  if (!className || !*className) {
    err = QO_ERR_NULL_ARG;
    return {0, nullptr};
  }
  // Fails before QoUtObjectInit, when there is no registry, as well as for a name already taken.
  if (!s.classDefs || QoUtGetClassDef(className)) {
    err = QO_ERR_CLASS_REGISTER;
    Post(err, __LINE__);
    QoUtErrorPost(err, className, 0);
    return {0, nullptr};
  }
  QoErr e = 0;
  auto* d = QoMMemNew<QoTClassDef>(e);
  if (d) d->name = CopyText(className, e);
  if (!e) QoUtIndexMethods(table, count, &d->table, e);
  // One test covers the record, its name and its table, because a failing step skips the next and
  // leaves e set.
  if (e) {
    if (d) FreeDef(d, e);
    err = QO_ERR_CLASS_MEMORY;
    return {0, nullptr};
  }
  d->tag = QO_CLASSDEF_TAG;
  QoUtListAddEntry(d, s.classDefs, e);
  if (e) {
    FreeDef(d, e);
    err = QO_ERR_CLASS_REGISTER;
    return {0, nullptr};
  }
  return {QO_HANDLE_CLASS, d};
}

void QoUtAddClassMethods(const char* className, const QoTMethod* table, int32_t count, QoErr& err) {
  err = 0;
  QoTClassDef* d = QoUtGetClassDef(className);
  if (!d) {
    err = QO_ERR_NO_CLASS;
    return;
  }
  QoUtIndexMethods(table, count, &d->table, err);
  // Runs also when indexing failed part way, since the methods added before the failure are in the
  // list.
  ForgetLookups(d->table);
}

QoTClassExt* QoUtAddClassExt(QoTHandle def, const char* extName, const QoTMethod* table,
                             int32_t count, QoErr& err) {
  err = 0;
  // Takes a definition only, whereas QoUtAddExtMethods also accepts a slot, through DefOfHandle.
  QoTClassDef* d = def.kind == QO_HANDLE_CLASS && def.ptr &&
                           static_cast<QoTClassDef*>(def.ptr)->tag == QO_CLASSDEF_TAG
                       ? static_cast<QoTClassDef*>(def.ptr)
                       : nullptr;
  if (!d || !extName || (count > 0 && !table)) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  if (!d->exts) {
    d->exts = QoUtListCreate(FreeExt, QoUtListCmpPtr, QO_LIST_APPEND, err);
    if (err) return nullptr;
  }
  auto* x = QoMMemNew<QoTClassExt>(err);
  if (err) return nullptr;
  x->name = CopyText(extName, err);
  if (!err) QoUtIndexMethods(table, count, &x->table, err);
  if (err) {
    FreeExt(x, err);
    err = QO_ERR_NO_MEMORY;
    return nullptr;
  }
  x->tag = QO_CLASSEXT_TAG;
  x->self = x;
  QoUtListAddEntry(x, d->exts, err);
  // QoUtIndexMethods counted the change before the extension was in the list; it is counted again
  // now that a search of exts can reach it.
  ++QoObjState().methodsChanged;
  return x;
}

void QoUtAddExtMethods(QoTHandle def, const char* extName, const QoTMethod* table, int32_t count,
                       QoErr& err) {
  err = 0;
  QoTClassExt* x = FindExt(DefOfHandle(def), extName);
  if (!x) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  QoUtIndexMethods(table, count, &x->table, err);
  ForgetLookups(x->table);
}

int32_t QoUtClassHasExt(const char* className, const char* extName, QoErr& err) {
  err = 0;
  QoTClassDef* d = QoUtGetClassDef(className);
  if (!d) {
    err = QO_ERR_NO_CLASS;
    return 0;
  }
  return FindExt(d, extName) ? 1 : 0;
}

// Returns an array of copied names, which belong to the caller. A class without extensions gives
// null with err 0 and a count of 0, so null alone is no failure.
char** QoUtGetClassExtNames(const char* path, int32_t* count, QoErr& err) {
  err = 0;
  if (count) *count = 0;
  QoTHandle top = QoObjResolveTop(path, err);
  if (err) return nullptr;
  QoTClassDef* d = nullptr;
  if (top.kind == QO_HANDLE_CLASS)
    d = static_cast<QoTClass*>(top.ptr)->def;
  else if (top.kind == QO_HANDLE_OBJECT && top.ptr)
    d = static_cast<QoTInst*>(top.ptr)->slot->def;
  if (!d) {
    err = QO_ERR_NO_PATH;
    return nullptr;
  }
  int32_t n = d->exts ? d->exts->count : 0;
  if (n == 0) return nullptr;
  auto** names = static_cast<char**>(QoMMemAlloc(static_cast<size_t>(n), sizeof(char*), err));
  if (err) return nullptr;
  for (int32_t i = 0; i < n; ++i) {
    names[i] = CopyText(static_cast<QoTClassExt*>(d->exts->entries[i])->name, err);
    if (err) {
      // Exactly i names are complete at this point; the one that failed is not counted.
      QoUtFreeNames(names, i);
      return nullptr;
    }
  }
  if (count) *count = n;
  return names;
}

// Only the array belongs to the caller. The strings are the definitions' own and end with them.
// They come in strcmp order, as classDefs is sorted by name.
const char** QoUtGetClassDefNames(int32_t* count, QoErr& err) {
  err = 0;
  if (count) *count = 0;
  QoTObjState& s = QoObjState();
  int32_t n = s.classDefs ? s.classDefs->count : 0;
  if (n == 0) return nullptr;
  auto** names = static_cast<const char**>(QoMMemAlloc(static_cast<size_t>(n), sizeof(char*), err));
  if (err) return nullptr;
  for (int32_t i = 0; i < n; ++i)
    names[i] = static_cast<QoTClassDef*>(s.classDefs->entries[i])->name;
  if (count) *count = n;
  return names;
}

// Each call makes a new slot, so one definition can have several, each with its own instance list.
// globalSlots owns the slot until shutdown.
QoTHandle QoUtCreateClass(const char* className, QoErr& err) {
  err = 0;
  QoTClassDef* d = QoUtGetClassDef(className);
  if (!d) {
    err = QO_ERR_NO_CLASS;
    return {0, nullptr};
  }
  auto* slot = QoMMemNew<QoTClass>(err);
  if (err) return {0, nullptr};
  slot->insts = QoUtListCreate(QoMMemFree, QoObjCmpInstHandle, QO_LIST_SORTED, err);
  if (err) {
    QoMMemFree(slot, err);
    err = QO_ERR_NO_MEMORY;
    return {0, nullptr};
  }
  slot->tag = QO_CLASS_TAG;
  slot->def = d;
  QoObjState().globalSlots.push_back(slot);
  return {QO_HANDLE_CLASS, slot};
}

QoTHandle QoUtCreateGroup(int32_t push, QoErr& err) {
  err = 0;
  QoTObjState& s = QoObjState();
  auto* g = QoMMemNew<QoTGroup>(err);
  if (err) return {0, nullptr};
  g->members = QoUtListCreate(FreeMember, QoUtListCmpPtr, QO_LIST_APPEND, err);
  if (err) {
    QoMMemFree(g, err);
    err = QO_ERR_NO_MEMORY;
    return {0, nullptr};
  }
  s.groups.push_back(g);
  QoTHandle h{QO_HANDLE_GROUP, g};
  // Done before the push, so that the new group lands in the group enclosing it and not in itself.
  if (s.current) QoUtAddToGroup(h, err);
  if (push) QoUtPushGroup(h, err);
  return h;
}

QoTHandle QoUtAddToGroup(QoTHandle handle, QoErr& err) {
  err = 0;
  QoTObjState& s = QoObjState();
  if (!s.current) {
    err = QO_ERR_NO_GROUP;
    return handle;
  }
  bool slot = handle.kind == QO_HANDLE_CLASS && handle.ptr &&
              static_cast<QoTClass*>(handle.ptr)->tag == QO_CLASS_TAG;
  if (!slot && !(handle.kind == QO_HANDLE_GROUP && handle.ptr)) {
    err = QO_ERR_NULL_ARG;
    return handle;
  }
  // The member list frees its entries one by one, so each membership needs a handle of its own,
  // even when one slot is in several groups.
  auto* h = QoMMemNew<QoTHandle>(err);
  if (err) return handle;
  *h = handle;
  QoUtListAddEntry(h, s.current->members, err);
  // Matched by ReleaseSlot when the group's member list is deleted.
  if (slot) ++static_cast<QoTClass*>(handle.ptr)->groupCount;
  return handle;
}

void QoUtPushGroup(QoTHandle group, QoErr& err) {
  err = 0;
  QoTObjState& s = QoObjState();
  if (group.kind != QO_HANDLE_GROUP || !group.ptr) {
    err = QO_ERR_NOT_GROUP;
    return;
  }
  if (!s.groupStack) {
    s.groupStack = QoUtStackCreate(
        sizeof(QoTGroup*), err);  // NOLINT(bugprone-sizeof-expression): a stack of group pointers
    if (err) {
      err = QO_ERR_GROUP_STACK;
      return;
    }
  }
  // The stack holds the enclosing groups only. Pushing A stores nothing and makes A current;
  // pushing B then stores A and makes B current.
  if (s.current) {
    QoUtStackPush(s.groupStack, &s.current, err);
    if (err) return;
  }
  s.current = static_cast<QoTGroup*>(group.ptr);
}

void QoUtPopGroup(QoErr& err) {
  err = 0;
  QoTObjState& s = QoObjState();
  if (!s.current) return;
  QoTGroup* prev = nullptr;
  if (!s.groupStack) {
    err = QO_ERR_STACK_EMPTY;
  } else {
    QoUtStackPop(s.groupStack, &prev, err);
  }
  // The outermost group was not stacked, so popping it ends with no current group, whether through
  // an error or through prev still being null.
  s.current = err ? nullptr : prev;
}

void QoUtBuildClassTree(QoTHandle root, QoErr& err) {
  err = 0;
  QoTObjState& s = QoObjState();
  if (root.kind != QO_HANDLE_GROUP || !root.ptr) {
    err = QO_ERR_NO_TREE;
    return;
  }
  // The root list is kept over repeated builds, so a later tree adds its classes to the same one.
  if (!s.rootClasses) {
    s.rootClasses = QoUtListCreate(QoUtListNoFree, QoObjCmpSlot, QO_LIST_SORTED, err);
    if (err) return;
  }
  s.root = root;
  BuildTree(static_cast<QoTGroup*>(root.ptr), 0, s.rootClasses);
  s.rootInst.slots = s.rootClasses;
  QoUtClearPathCache();
}

void QoUtPrintHandle(const QoTHandle* handle, QoErr& err) {
  err = 0;
  if (!handle) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  // The heading appears for any handle; a kind without a row in kKinds prints nothing after it.
  std::printf("Object Information\n----- ------------------\n");
  PrintHandleAt(handle, 0);
}
