// The object tree: object records, path resolution with its cache, creation, unloading
// (deferred while anything in the subtree is busy) and the path services.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtObjectState.h"

namespace {

const char kFile[] = "QoUtInst";
constexpr size_t kPathBuffer = 1024;  // callers may rely on room for this many bytes

// Owns its path text and its stack copy, while the handles inside point at live objects and slots.
// Those pointers are why the whole cache is cleared before an object is freed.
struct QoTPathCacheRec {
  uint32_t tag;
  char* path;
  int32_t length;
  QoTStack* stack;
  QoTResolved res;  // what a send needs, so that it need not copy the stack
};

// Hash index over the cache records' texts; the sorted list stays the owner.
using PathIndex = std::unordered_map<std::string_view, QoTPathCacheRec*>;

PathIndex* IndexOf(QoTObjState& s) { return static_cast<PathIndex*>(s.pathIndex); }

// Live objects by data: the first object listed with a data value owns its entry, as the
// walk in creation order would find it. Handlers look objects up by data on every draw and
// notification, so with thousands of objects a walk would make loading quadratic.
struct DataOwner {
  QoTInst* inst;
  int32_t holders;  // registrations of the value (an object's own and its extensions' data)
};
using DataIndex = std::unordered_map<QoWord, DataOwner>;

// Creates the index on first use. Code that only looks something up tests s.dataIndex first, so
// that a lookup does not allocate.
DataIndex& DataIndexOf(QoTObjState& s) {
  if (!s.dataIndex) s.dataIndex = new DataIndex();
  return *static_cast<DataIndex*>(s.dataIndex);
}

// An existing entry keeps its owner and only gains a holder. If A and then B register the value 7,
// the entry is A with 2 holders; when A goes, one holder remains and UnindexOne hands the entry to
// B. Zero means no data and is not indexed.
void IndexOne(DataIndex& ix, QoWord d, QoTInst* inst) {
  if (!d) return;
  auto [it, added] = ix.try_emplace(d, DataOwner{inst, 0});
  ++it->second.holders;
}

// Must be paired with UnindexData while the object still has the same data values, or the holder
// counts no longer match the objects.
void IndexData(QoTInst* inst) {
  DataIndex& ix = DataIndexOf(QoObjState());
  IndexOne(ix, inst->data, inst);
  for (int32_t k = 0; inst->exts && k < inst->exts->count; ++k)
    IndexOne(ix, static_cast<QoTExtInst*>(inst->exts->entries[k])->data, inst);
}

bool Holds(const QoTInst* inst, QoWord d) {
  if (inst->data == d) return true;
  for (int32_t k = 0; inst->exts && k < inst->exts->count; ++k)
    if (static_cast<QoTExtInst*>(inst->exts->entries[k])->data == d) return true;
  return false;
}

// A value that another live object also holds passes to the first such object listed.
void UnindexOne(DataIndex& ix, QoWord d, QoTInst* inst) {
  if (!d) return;
  auto it = ix.find(d);
  if (it == ix.end()) return;
  if (--it->second.holders <= 0) {
    ix.erase(it);
    return;
  }
  if (it->second.inst != inst) return;
  QoTObjState& s = QoObjState();
  for (int32_t i = 0; s.objects && i < s.objects->count; ++i) {
    auto* other = static_cast<QoTInst*>(s.objects->entries[i]);
    // Objects whose listed flag is still 0 have not registered their data, so they cannot take
    // over the entry.
    if (other != inst && other->listed && Holds(other, d)) {
      it->second.inst = other;
      return;
    }
  }
  ix.erase(it);  // the other registrations were this object's own
}

// Removes the object's entries.
void UnindexData(QoTInst* inst) {
  QoTObjState& s = QoObjState();
  if (!s.dataIndex) return;
  DataIndex& ix = DataIndexOf(s);
  UnindexOne(ix, inst->data, inst);
  for (int32_t k = 0; inst->exts && k < inst->exts->count; ++k)
    UnindexOne(ix, static_cast<QoTExtInst*>(inst->exts->entries[k])->data, inst);
}

// The cache record of exactly this text (a trailing '/' is never served).
QoTPathCacheRec* CacheFind(QoTObjState& s, const char* path) {
  // Records are stored without a trailing '/', so "/A/b/" misses here and is walked again on each
  // call, while "/A/b" hits.
  if (!s.pathCache || s.pathCache->count == 0) return nullptr;
  // the path found last, in one pass over the text (sends come in runs to one object)
  auto* last = static_cast<const QoTPathCacheRec*>(s.lastPath);
  if (last && std::strcmp(last->path, path) == 0) return const_cast<QoTPathCacheRec*>(last);
  size_t n = std::strlen(path);
  PathIndex* index = IndexOf(s);
  if (!index) return nullptr;
  auto it = index->find(std::string_view(path, n));
  if (it == index->end()) return nullptr;
  // These three fields describe the same record and are set together; QoUtClearPathCache nulls the
  // two pointers but leaves lastRes as it was.
  s.lastPath = it->second;
  s.lastPathText = it->second->path;
  s.lastRes = it->second->res;
  return it->second;
}

// The depth counts the root. For "/A/b" the stack is root, slot A, object b: depth 3, top is b,
// up1 the slot and up2 the root. Levels that do not exist stay as zero kind and null pointer.
QoTResolved TopItems(const QoTStack* st) {
  auto* items = reinterpret_cast<const QoTHandle*>(st->elems);
  QoTResolved r{st->count, {0, nullptr}, {0, nullptr}, {0, nullptr}};
  if (r.depth >= 1) r.top = items[r.depth - 1];
  if (r.depth >= 2) r.up1 = items[r.depth - 2];
  if (r.depth >= 3) r.up2 = items[r.depth - 3];
  return r;
}

int CmpCacheRec(const void* a, const void* b) {
  return std::strcmp(static_cast<const QoTPathCacheRec*>(a)->path,
                     static_cast<const QoTPathCacheRec*>(b)->path);
}

// Serves as the cache list's free function and also cleans up a record that CacheAdd could fill
// only in part.
void FreeCacheRec(void* entry, QoErr& err) {
  auto* r = static_cast<QoTPathCacheRec*>(entry);
  r->tag = 0;
  QoUtStackDelete(r->stack, err);
  QoMMemFree(r->path, err);
  QoMMemFree(r, err);
}

// Byte-wise comparison of a stored name with a component of given length (strcmp order).
int CmpName(const char* name, const char* comp, size_t len) {
  size_t n = std::strlen(name);
  int c = std::memcmp(name, comp, n < len ? n : len);
  if (c != 0) return c;
  // With equal leading bytes the shorter text sorts first: "Sat" against "Sat1" gives -1. The
  // length is passed in because a component inside a path ends at '/', not at a terminator.
  return n == len ? 0 : (n < len ? -1 : 1);
}

template <class T, class NameOf>
T* BinaryFind(const QoTList* list, const char* comp, size_t len, NameOf nameOf) {
  // Works only on a list sorted by the bytes of the same names. QoObjCmpSlot and
  // QoObjCmpInstHandle provide that order, so a name must not change while its entry is in the
  // list.
  if (!list) return nullptr;
  int32_t lo = 0, hi = list->count - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    int c = CmpName(nameOf(list->entries[mid]), comp, len);
    if (c == 0) return static_cast<T*>(list->entries[mid]);
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

QoTHandle* StackItems(const QoTStack* st) { return reinterpret_cast<QoTHandle*>(st->elems); }

void Push(QoTStack* st, int32_t kind, void* ptr, QoErr& err) {
  QoTHandle h{kind, ptr};
  QoUtStackPush(st, &h, err);
}

// Only the characters are copied; the terminator comes from the zeroed memory of QoMMemAlloc, so
// the NoZero variant would not do here. A minSize above the text's need leaves spare room for the
// caller.
char* NewText(std::string_view s, size_t minSize, QoErr& err) {
  size_t n = s.size() + 1 > minSize ? s.size() + 1 : minSize;
  char* p = static_cast<char*>(QoMMemAlloc(n, 1, err));
  if (p) std::memcpy(p, s.data(), s.size());
  return p;
}

// Non-empty components of a path text.
std::vector<std::string_view> Components(std::string_view p) {
  // The pieces are views into the caller's text and last only as long as it does. Runs of '/'
  // collapse: "//A//b/" gives "A" and "b".
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && p[i] == '/') ++i;
    size_t j = i;
    while (j < p.size() && p[j] != '/') ++j;
    if (j > i) out.push_back(p.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string Join(const std::vector<std::string_view>& c, size_t n) {
  if (n == 0) return "/";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += '/';
    s += c[i];
  }
  return s;
}

QoTList* SlotListOf(const QoTInst* inst) { return inst ? inst->slots : nullptr; }

// An object that is being unloaded counts as busy, which keeps an ancestor from starting its own
// unload in the middle of it.
bool SubtreeBusy(const QoTInst* inst) {
  if (inst->busy > 0 || inst->unloading) return true;
  for (int32_t i = 0; inst->slots && i < inst->slots->count; ++i) {
    auto* slot = static_cast<QoTClass*>(inst->slots->entries[i]);
    for (int32_t k = 0; slot->insts && k < slot->insts->count; ++k)
      if (SubtreeBusy(static_cast<QoTInst*>(static_cast<QoTHandle*>(slot->insts->entries[k])->ptr)))
        return true;
  }
  return false;
}

// A missing method is not an error: the result is 0 and err stays 0, so a class without an UNLOAD
// handler unloads normally.
QoWord CallHandler(QoTMethodTable* table, const char* upper, const std::string& path, QoWord data,
                   QoWord arg, QoErr& err) {
  err = 0;
  QoTMethodEntry* m = QoObjLookup(table, upper, static_cast<int32_t>(std::strlen(upper)));
  if (!m || !m->handler) return 0;
  return m->handler(path.c_str(), data, arg, err);
}

// The slots list was created without a free function, so each slot record is freed by hand before
// the list is dropped. Deleting slot->insts frees the handles, not the objects; the children must
// already be gone.
void FreeSlots(QoTInst* inst) {
  QoErr e;
  if (!inst->slots) return;
  for (int32_t i = 0; i < inst->slots->count; ++i) {
    auto* slot = static_cast<QoTClass*>(inst->slots->entries[i]);
    slot->tag = 0;
    QoUtListDelete(slot->insts, e);
    QoMMemFree(slot, e);
  }
  QoUtListDeleteShallow(inst->slots, e);
  inst->slots = nullptr;
}

// Looks for the handle by pointer, so it does not depend on the names. List positions count from
// 1, hence i + 1.
void RemoveHandle(QoTInst* inst) {
  QoErr e;
  QoTList* l = inst->slot ? inst->slot->insts : nullptr;
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* h = static_cast<QoTHandle*>(l->entries[i]);
    if (h->ptr == inst) {
      QoUtListRemoveNthEntry(i + 1, l, e);
      QoMMemFree(h, e);
      return;
    }
  }
}

void RunPending(QoTInst* from);

// Unloads an object whose subtree is not busy: referrers hear event 8 first, then the
// children go (each after its own children), then the object's UNLOAD handlers run.
void UnloadNow(QoTInst* inst) {
  QoTObjState& s = QoObjState();
  QoErr e = 0;
  // Set before any handler runs: from here QoObjRequestUnload ignores this object and SubtreeBusy
  // reports it busy, so a handler cannot start the same unload again.
  inst->unloading = 1;
  if (inst->unloadPending) {
    inst->unloadPending = 0;
    --s.pending;
  }
  // Parent and path are taken now because the object is freed before RunPending needs the parent,
  // and the handlers get the path as an argument.
  QoTInst* parent = inst->parent;
  std::string path = QoObjInstPath(inst);
  QoObjNotifyInst(inst, QO_REF_UNLOAD);
  for (int32_t i = 0; inst->slots && i < inst->slots->count; ++i) {
    auto* slot = static_cast<QoTClass*>(inst->slots->entries[i]);
    // handlers may unload other children meanwhile: always take the first one left
    while (slot->insts && slot->insts->count > 0) {
      auto* child = static_cast<QoTInst*>(static_cast<QoTHandle*>(slot->insts->entries[0])->ptr);
      // This child is already being unloaded further up the call chain and leaves the list only
      // when that call finishes; going on would loop on the same entry.
      if (child->unloading) break;
      UnloadNow(child);
    }
  }
  QoObjDropReferrers(inst);
  // its own registrations must not outlive it in the lists of the objects it refers to
  if (inst->refersTo > 0) QoObjPurgeReferrer(inst);
  // Extensions unload before the class itself, the reverse of creation, where the class's NEW runs
  // first and the extensions receive its data.
  for (int32_t i = 0; inst->exts && i < inst->exts->count; ++i) {
    auto* x = static_cast<QoTExtInst*>(inst->exts->entries[i]);
    CallHandler(&x->ext->table, "UNLOAD", path, x->data, 0, e);
  }
  CallHandler(&inst->slot->def->table, "UNLOAD", path, inst->data, 0, e);
  // Must run while data and exts still hold their values, since those are the keys to remove, and
  // before the object leaves s.objects.
  UnindexData(inst);
  inst->listed = 0;
  QoUtListRemoveEntry(inst, s.objects, e);
  inst->data = 0;
  QoUtListDelete(inst->exts, e);
  inst->exts = nullptr;
  // Cached stacks may point at this object and its slots, so they go before the memory does.
  QoUtClearPathCache();
  RemoveHandle(inst);
  FreeSlots(inst);
  QoMMemFree(inst->name, e);
  QoMMemFree(inst->path, e);
  QoMMemFree(inst, e);
  // This object may have been the last thing holding back an ancestor's unload.
  RunPending(parent);
}

// Carries out the outermost pending unload that nothing busy holds back any longer.
void RunPending(QoTInst* from) {
  QoTObjState& s = QoObjState();
  if (s.pending <= 0) return;
  QoTInst* cand = nullptr;
  // Each further match replaces the candidate, so the outermost one wins and takes the inner ones
  // with it as part of its subtree. At most one unload starts here; UnloadNow calls back with the
  // parent to look for more.
  for (QoTInst* p = from; p && p != &s.rootInst; p = p->parent) {
    if (p->busy > 0 || p->unloading) break;  // no ancestor can be free either
    if (p->unloadPending && !SubtreeBusy(p)) cand = p;
  }
  if (cand) UnloadNow(cand);
}

// Rejects a class path that cannot take a new object; answers the slot and the parent.
QoTClass* ResolveSlot(const std::string& classPath, QoTInst** parent, QoErr& err) {
  // The path must end in a class. Too few items means the root alone, and a null pointer below the
  // slot means that the parent was given as '*'; neither can hold a new object. For a top-level
  // class the parent is the root object. Resolving overwrites s.resolver.
  QoTObjState& s = QoObjState();
  QoUtParsePath(classPath.c_str(), s.resolver, err);
  if (err) return nullptr;
  QoTHandle* items = StackItems(s.resolver);
  uint32_t n = s.resolver->count;
  if (n < 2 || items[n - 1].kind != QO_HANDLE_CLASS || !items[n - 2].ptr) {
    err = QO_ERR_NO_PATH;
    return nullptr;
  }
  if (parent) *parent = static_cast<QoTInst*>(items[n - 2].ptr);
  return static_cast<QoTClass*>(items[n - 1].ptr);
}

// Accepts an object path as well as a class path: "/A/b" becomes "/A", while "/A" stays. The
// string is then resized to the terminator that the strip wrote.
std::string ClassPathOf(const char* path) {
  std::string cp = path ? path : "";
  QoUtStripObjectName(cp.data());
  cp.resize(std::strlen(cp.c_str()));
  return cp;
}

std::string ChildPath(const std::string& classPath, const char* name) {
  std::string p = classPath;
  if (p.empty() || p.back() != '/') p += '/';
  p += name;
  return p;
}

// An empty list gives null with a count of 0 and no error, so callers tell failure by err and not
// by the null result.
char** NewNames(const std::vector<const char*>& names, int32_t* count, QoErr& err) {
  if (count) *count = 0;
  if (names.empty()) return nullptr;
  auto** out = static_cast<char**>(QoMMemAlloc(names.size(), sizeof(char*), err));
  if (err) return nullptr;
  for (size_t i = 0; i < names.size(); ++i) {
    out[i] = NewText(names[i], 0, err);
    if (err) {
      // Frees the i texts copied so far and the array; the entry that failed is not counted.
      QoUtFreeNames(out, static_cast<int32_t>(i));
      return nullptr;
    }
  }
  if (count) *count = static_cast<int32_t>(names.size());
  return out;
}

// Parents come before their children, and the starting object is included when its own class
// matches.
void CollectOfClass(QoTInst* inst, const char* cls, QoTList* out) {
  QoErr e;
  if (std::strcmp(inst->slot->def->name, cls) == 0) QoUtListAddEntry(inst, out, e);
  for (int32_t i = 0; inst->slots && i < inst->slots->count; ++i) {
    auto* slot = static_cast<QoTClass*>(inst->slots->entries[i]);
    for (int32_t k = 0; slot->insts && k < slot->insts->count; ++k)
      CollectOfClass(static_cast<QoTInst*>(static_cast<QoTHandle*>(slot->insts->entries[k])->ptr),
                     cls, out);
  }
}

// True only for a concrete object; a class path, the root and '*' count as absent. Each call
// overwrites s.resolver, so handles read from that stack earlier must not be used afterwards.
bool Exists(const std::string& path) {
  QoErr e;
  QoObjResolveInst(path.c_str(), e);
  return e == 0;
}

// The root path given, or the one the path's ancestors answer to "RootPath" (owned).
std::string RootOf(const char* path, const char* rootPath, bool& ok) {
  // Without a given root, the answer of ExecFirst is a text this function owns: it is copied and
  // freed here. A null answer is reported through ok.
  ok = true;
  if (rootPath) return rootPath;
  QoErr e;
  auto* r = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
  if (!r) {
    ok = false;
    return {};
  }
  std::string out = r;
  QoMMemFree(r, e);
  return out;
}

// Offset just past root and its following '/', or npos.
size_t AfterRoot(std::string_view path, std::string_view root) {
  // For path "/A/s1/Sat/a" and root "/A/s1" the match ends at 5, the '/' there is skipped, and the
  // result is 6, where "Sat/a" starts.
  size_t at = path.find(root);
  if (root.empty() || at == std::string_view::npos) return std::string_view::npos;
  size_t end = at + root.size();
  if (end < path.size() && path[end] == '/') ++end;
  return end;
}

}  // namespace

// ---- shared helpers

const char* QoObjSlotName(const QoTClass* slot) { return slot->def->name; }

int QoObjCmpSlot(const void* a, const void* b) {
  return std::strcmp(static_cast<const QoTClass*>(a)->def->name,
                     static_cast<const QoTClass*>(b)->def->name);
}

int QoObjCmpInstHandle(const void* a, const void* b) {
  return std::strcmp(static_cast<QoTInst*>(static_cast<const QoTHandle*>(a)->ptr)->name,
                     static_cast<QoTInst*>(static_cast<const QoTHandle*>(b)->ptr)->name);
}

QoTClass* QoObjFindSlot(const QoTList* slots, const char* name, size_t len) {
  return BinaryFind<QoTClass>(slots, name, len,
                              [](void* e) { return static_cast<QoTClass*>(e)->def->name; });
}

QoTInst* QoObjFindInst(const QoTList* insts, const char* name, size_t len) {
  auto* h = BinaryFind<QoTHandle>(insts, name, len, [](void* e) {
    return static_cast<const char*>(static_cast<QoTInst*>(static_cast<QoTHandle*>(e)->ptr)->name);
  });
  return h ? static_cast<QoTInst*>(h->ptr) : nullptr;
}

// Besides the top item it leaves the whole chain in s.resolver. Several callers read the items
// below the top from there, which works only until the next path is resolved.
QoTHandle QoObjResolveTop(const char* path, QoErr& err) {
  QoTObjState& s = QoObjState();
  if (!s.resolver) {  // the object services are not running: nothing to resolve against
    err = QO_ERR_NO_TREE;
    return {0, nullptr};
  }
  QoUtParsePath(path, s.resolver, err);
  if (err || s.resolver->count == 0) return {0, nullptr};
  return StackItems(s.resolver)[s.resolver->count - 1];
}

// Accepts only a concrete object: a class, the root and the '*' item with its null pointer all end
// in QO_ERR_NO_PATH.
QoTInst* QoObjResolveInst(const char* path, QoErr& err) {
  QoTHandle top = QoObjResolveTop(path, err);
  if (err) return nullptr;
  if (top.kind != QO_HANDLE_OBJECT || !top.ptr || top.ptr == &QoObjState().rootInst) {
    err = QO_ERR_NO_PATH;
    return nullptr;
  }
  return static_cast<QoTInst*>(top.ptr);
}

std::string QoObjInstPath(const QoTInst* inst) { return QoObjPathText(inst); }

namespace {
// The parent's path, "/", the class and the name.
char* MakePath(const QoTInst* inst, QoErr& err) {
  // Builds on the parent's path, so after a rename the parent must be refreshed before its
  // children.
  std::string p = QoObjPathText(inst->parent);
  p += '/';
  p += inst->slot->def->name;
  p += '/';
  p += inst->name;
  return NewText(p, 0, err);
}
}  // namespace

void QoObjRefreshPaths(QoTInst* inst, QoErr& err) {
  err = 0;
  char* path = MakePath(inst, err);
  if (err) return;
  // The old text is set aside and not freed, because a caller further up may still hold it;
  // QoObjFreeRetiredPaths releases it once s.level is 0.
  if (inst->path) QoObjState().retiredPaths.push_back(inst->path);
  inst->path = path;
  for (int32_t i = 0; inst->slots && i < inst->slots->count; ++i) {
    auto* slot = static_cast<QoTClass*>(inst->slots->entries[i]);
    // The first failure stops the walk. Objects already visited keep their new paths and the rest
    // keep their old ones.
    for (int32_t k = 0; slot->insts && k < slot->insts->count && !err; ++k)
      QoObjRefreshPaths(
          static_cast<QoTInst*>(static_cast<QoTHandle*>(slot->insts->entries[k])->ptr), err);
  }
}

void QoObjFreeRetiredPaths() {
  QoTObjState& s = QoObjState();
  if (s.level > 0) return;
  QoErr e;
  for (char* p : s.retiredPaths) QoMMemFree(p, e);
  s.retiredPaths.clear();
}

void QoObjPathCacheShutdown() {
  QoTObjState& s = QoObjState();
  QoErr e;
  // Clearing comes first because it needs both the index and the list; after it the list is empty
  // and can be deleted shallowly.
  QoUtClearPathCache();
  QoUtListDeleteShallow(s.pathCache, e);
  s.pathCache = nullptr;
  delete IndexOf(s);
  s.pathIndex = nullptr;
  delete static_cast<DataIndex*>(s.dataIndex);
  s.dataIndex = nullptr;
  // Forced to 0 because QoObjFreeRetiredPaths does nothing at a higher level.
  s.level = 0;
  QoObjFreeRetiredPaths();
}

QoTInst* QoObjInstOfData(QoWord data) {
  QoTObjState& s = QoObjState();
  // Testing s.dataIndex here keeps DataIndexOf from creating an empty index for a lookup. Data
  // held by an extension finds its object too, and for a shared value the current owner of the
  // entry is returned.
  if (!data || !s.objects || !s.dataIndex) return nullptr;
  const DataIndex& ix = DataIndexOf(s);
  auto it = ix.find(data);
  return it == ix.end() ? nullptr : it->second.inst;
}

void QoObjRunPending(QoTInst* inst) { RunPending(inst); }

void QoObjRequestUnload(QoTInst* inst) {
  QoTObjState& s = QoObjState();
  if (inst->unloading) return;
  // A busy subtree only postpones the unload. The flag keeps repeated requests from raising
  // s.pending more than once for an object, since UnloadNow lowers it once. The caller gets no
  // sign of the delay.
  if (SubtreeBusy(inst)) {
    if (!inst->unloadPending) {
      inst->unloadPending = 1;
      ++s.pending;
    }
    return;
  }
  UnloadNow(inst);
}

// Must run before a resolved object is freed or when one is renamed. Creating an object does not
// need it, because failed resolutions are not cached and so no record can claim that the new path
// is missing.
void QoUtClearPathCache() {
  QoTObjState& s = QoObjState();
  QoErr e;
  s.lastPath = nullptr;
  s.lastPathText = nullptr;
  // The index keys are views into the records' texts, so the index is emptied before the list
  // frees the records.
  if (PathIndex* index = IndexOf(s)) index->clear();
  QoUtListClear(s.pathCache, e);
}

int32_t QoUtPathCacheSize() {
  QoErr e;
  return QoUtListNumEntries(QoObjState().pathCache, e);
}

// ---- resolution

namespace {

// Resolves the path from the root into the stack, one item per component.
void ResolveWalk(QoTObjState& s, const char* path, QoTStack* stack, QoErr& err) {
  // Components alternate between class and object name, starting with a class. "/Sat/a" pushes the
  // root, the slot Sat and the object a, so the stack is one deeper than the number of components.
  // Runs of '/' are skipped and a leading '/' is optional.
  Push(stack, QO_HANDLE_OBJECT, &s.rootInst, err);
  if (err) return;
  const QoTList* slots = s.rootClasses;
  QoTClass* slot = nullptr;
  bool wantClass = true;
  for (const char* p = path; *p;) {
    while (*p == '/') ++p;
    const char* q = p;
    while (*q && *q != '/') ++q;
    size_t len = static_cast<size_t>(q - p);
    if (len == 0) break;
    if (wantClass) {
      slot = QoObjFindSlot(slots, p, len);
      if (!slot) {
        // A component that is not found still gets an item of kind 0 with a null pointer, so the
        // stack of a failed path shows how far it resolved. err is set afterwards, since Push
        // writes to it as well.
        Push(stack, 0, nullptr, err);
        err = QO_ERR_NO_PATH;
        return;
      }
      Push(stack, QO_HANDLE_CLASS, slot, err);
    } else if (len == 1 && *p == '*') {
      // '*' is an object item without a pointer. Code that needs one object rejects it, while
      // counting and listing use the slot just below it.
      Push(stack, QO_HANDLE_OBJECT, nullptr, err);
    } else {
      // slot cannot be null here: a name is expected only after a class was found.
      QoTInst* inst = QoObjFindInst(slot->insts, p, len);
      if (!inst) {
        Push(stack, 0, nullptr, err);
        err = QO_ERR_NO_PATH;
        return;
      }
      Push(stack, QO_HANDLE_OBJECT, inst, err);
      slots = SlotListOf(inst);
    }
    if (err) return;
    wantClass = !wantClass;
    p = q;
  }
}

// Remembers a successful resolution under its text less one trailing '/'.
void CacheAdd(QoTObjState& s, const char* path, const QoTStack* stack) {
  // Caching is optional: a failure here is dropped and the path is simply walked again next time.
  QoErr e = 0;
  if (!s.pathCache) {
    s.pathCache = QoUtListCreate(FreeCacheRec, CmpCacheRec, QO_LIST_SORTED, e);
    if (e) return;
  }
  if (!s.pathIndex) s.pathIndex = new PathIndex;
  size_t n = std::strlen(path);
  if (n > 1 && path[n - 1] == '/') --n;
  PathIndex* index = IndexOf(s);
  // Needed for paths with a trailing '/': they miss in CacheFind although their trimmed text may
  // already be cached.
  if (index->count(std::string_view(path, n))) return;
  auto* rec = QoMMemNew<QoTPathCacheRec>(e);
  if (e) return;
  rec->tag = QO_PATHCACHE_TAG;
  rec->path = NewText(std::string_view(path, n), 0, e);
  rec->length = static_cast<int32_t>(n);
  if (!e) rec->stack = QoUtStackCopy(stack, e);
  if (e) {
    FreeCacheRec(rec, e);
    return;
  }
  rec->res = TopItems(stack);
  QoUtListAddEntry(rec, s.pathCache, e);
  if (e) {
    FreeCacheRec(rec, e);
    return;
  }
  // The key must view the record's own copy of the text; the caller's path may be gone after the
  // call.
  index->emplace(std::string_view(rec->path, n), rec);
}

bool ResolveStart(QoTObjState& s, const char* path, const QoTStack* stack, QoErr& err) {
  err = 0;
  if (!path || !stack) {
    err = QO_ERR_NULL_ARG;
    return false;
  }
  if (!s.rootClasses) {
    err = QO_ERR_NO_TREE;
    return false;
  }
  return true;
}

}  // namespace

// On success the stack holds the full chain, copied from the cache or freshly walked. After a
// failed walk it holds the part that resolved and the item of kind 0.
void QoUtParsePath(const char* path, QoTStack* stack, QoErr& err) {
  QoTObjState& s = QoObjState();
  if (!ResolveStart(s, path, stack, err)) return;
  stack->count = 0;
  if (QoTPathCacheRec* rec = CacheFind(s, path)) {
    QoUtStackAssign(rec->stack, stack, err);
    return;
  }
  ResolveWalk(s, path, stack, err);
  if (!err) CacheAdd(s, path, stack);
}

void QoObjResolve(const char* path, QoTStack* scratch, QoTResolved& out, QoErr& err) {
  QoTObjState& s = QoObjState();
  if (!ResolveStart(s, path, scratch, err)) return;
  if (QoTPathCacheRec* rec = CacheFind(s, path)) {
    // A cache hit leaves scratch untouched, so callers must read out and not the stack. After a
    // failed walk out still describes the partial stack.
    out = rec->res;
    return;
  }
  scratch->count = 0;
  ResolveWalk(s, path, scratch, err);
  out = TopItems(scratch);
  if (!err) CacheAdd(s, path, scratch);
}

// ---- creation and unloading

namespace {
// Object names become path components and file names; a separator inside a name (from a
// file or a command) would make the object unreachable and its file land elsewhere.
bool NameHasSeparator(const char* name) { return std::strpbrk(name, "/\\") != nullptr; }
}  // namespace

void QoUtCreateInst(const char* classPath, const char* name, QoErr& err) {
  err = 0;
  QoTObjState& s = QoObjState();
  if (!name || !*name || NameHasSeparator(name)) {
    err = QO_ERR_NO_NAME;
    return;
  }
  if (!classPath) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  // The class may be named by an object path, so "/A/b" creates a sibling of b.
  std::string cp = ClassPathOf(classPath);
  QoTInst* parent = nullptr;
  QoTClass* slot = ResolveSlot(cp, &parent, err);
  if (err) return;
  if (QoObjFindInst(slot->insts, name, std::strlen(name))) {
    err = QO_ERR_NAME_TAKEN;
    return;
  }
  QoTClassDef* def = slot->def;
  // A class without a NEW method cannot be instantiated; this is checked before anything is
  // allocated.
  if (!QoObjLookup(&def->table, "NEW", 3)) {
    err = QO_ERR_NO_NEW;
    return;
  }
  auto* inst = QoMMemNew<QoTInst>(err);
  if (err) return;
  inst->name = NewText(name, 0, err);
  inst->slot = slot;
  inst->parent = parent;
  auto* handle = err ? nullptr : QoMMemNew<QoTHandle>(err);
  if (!err) inst->slots = QoUtListCreate(QoUtListNoFree, QoObjCmpSlot, QO_LIST_SORTED, err);
  if (!err) inst->exts = QoUtListCreate(QoMMemFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
  if (!err) inst->path = MakePath(inst, err);
  // Everything the object itself needs is allocated before the tree is touched, so a failure can
  // be undone by freeing these pieces. Whatever the cause, the caller sees QO_ERR_NO_MEMORY.
  if (err) {
    QoErr e;
    QoUtListDeleteShallow(inst->slots, e);
    QoUtListDelete(inst->exts, e);
    QoMMemFree(handle, e);
    QoMMemFree(inst->path, e);
    QoMMemFree(inst->name, e);
    QoMMemFree(inst, e);
    err = QO_ERR_NO_MEMORY;
    return;
  }
  std::string path = ChildPath(cp, name);
  *handle = QoTHandle{QO_HANDLE_OBJECT, inst};
  // From here the object's path resolves, so its NEW handlers can look it up by path although its
  // data is not set yet.
  QoUtListAddEntry(handle, slot->insts, err);
  QoErr e = 0;
  // The object gets a slot for each child class of its definition, empty at first. An allocation
  // failure ends this loop without failing the creation.
  for (int32_t i = 0; def->childClasses && i < def->childClasses->count; ++i) {
    auto* cs = QoMMemNew<QoTClass>(e);
    if (!cs) break;
    cs->def = static_cast<QoTClass*>(def->childClasses->entries[i])->def;
    cs->insts = QoUtListCreate(QoMMemFree, QoObjCmpInstHandle, QO_LIST_SORTED, e);
    cs->tag = QO_CLASS_TAG;
    QoUtListAddEntry(cs, inst->slots, e);
  }
  for (int32_t i = 0; def->exts && i < def->exts->count; ++i) {
    auto* x = QoMMemNew<QoTExtInst>(e);
    if (!x) break;
    x->def = def;
    x->ext = static_cast<QoTClassExt*>(def->exts->entries[i]);
    QoUtListAddEntry(x, inst->exts, e);
  }
  // Nothing may unload the object while its NEW handlers run.
  QoObjPin(inst);
  QoErr fail = 0;
  // Whatever the class's NEW returns becomes the object's data, replacing a value the handler may
  // have stored through QoUtSetInstData.
  inst->data = CallHandler(&def->table, "NEW", path, 0, 0, fail);
  for (int32_t i = 0; !fail && i < inst->exts->count; ++i) {
    auto* x = static_cast<QoTExtInst*>(inst->exts->entries[i]);
    // An extension's NEW gets the address of this pair, the object's data and its own. The pair
    // lives only for the call, so a handler must copy what it wants to keep.
    QoTExtNewArg pair{inst->data, x->data};
    x->data = CallHandler(&x->ext->table, "NEW", path, reinterpret_cast<QoWord>(&pair), 0, fail);
  }
  // Listing and indexing wait until the NEW handlers have returned, because the data values that
  // serve as index keys are known only then. During NEW the object can be found by path but not by
  // data.
  QoUtListAddEntry(inst, s.objects, e);
  inst->listed = 1;
  IndexData(inst);
  // The regular unload path is used, so UNLOAD handlers also run for an extension whose NEW was
  // not reached, with its data as it stands. A handler must cope with that.
  if (fail) {
    // a failed creation leaves no half-made object behind
    QoObjRequestUnload(inst);
    err = fail;
    QoUtErrorPost(fail, kFile, __LINE__, 0, e);
    QoUtErrorPost(fail, path.c_str(), 0, 0, e);
  }
  QoObjRelease(inst);
}

// With err 0 the object may still exist: a busy subtree is unloaded later.
void QoUtUnloadInst(const char* path, QoErr& err) {
  err = 0;
  QoTInst* inst = QoObjResolveInst(path, err);
  if (err) return;
  QoObjRequestUnload(inst);
}

// ---- names

int32_t QoUtIsInstNameFree(const char* classPath, const char* name, QoErr& err) {
  err = 0;
  if (!name || !*name) {
    err = QO_ERR_NO_NAME;
    // The one case that returns 1 with err set; callers must look at err before they take the name
    // as free.
    return 1;
  }
  if (!classPath) {
    err = QO_ERR_NO_PATH;
    return 0;
  }
  QoTClass* slot = ResolveSlot(ClassPathOf(classPath), nullptr, err);
  if (err) {
    err = QO_ERR_NO_PATH;
    return 0;
  }
  if (QoObjFindInst(slot->insts, name, std::strlen(name))) {
    err = QO_ERR_NAME_TAKEN;
    return 0;
  }
  return 1;
}

char* QoUtMakeUniqueInstName(const char* classPath, const char* name, QoErr& err) {
  err = 0;
  // An empty name comes back as free with err set, which is why err is tested again here.
  if (QoUtIsInstNameFree(classPath, name, err)) return err ? nullptr : NewText(name, 0, err);
  if (err != QO_ERR_NAME_TAKEN) return nullptr;
  // Appends 1, 2 and so on to the original name: with "Sat" and "Sat1" taken the answer is "Sat2".
  // An error other than a taken name ends the search.
  for (int32_t i = 1; i > 0; ++i) {
    std::string cand = std::string(name) + std::to_string(i);
    if (QoUtIsInstNameFree(classPath, cand.c_str(), err)) return NewText(cand, 0, err);
    if (err != QO_ERR_NAME_TAKEN) return nullptr;
  }
  return nullptr;
}

// Returns the bytes of the allowed character at p, or 0 when there is none. ASCII is limited to
// letters, digits, '-' and '_', which give 1; well-formed UTF-8 beyond ASCII gives 2 to 4.
int32_t QoUtObjectNameCharLen(const char* p, size_t n) {
  if (!p || n == 0) return 0;
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  const unsigned char c = u[0];
  if (c < 0x80)
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '_';
  // UTF-8: the lead byte gives the length; overlong forms, surrogates and values past
  // U+10FFFF are no characters
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF)
    len = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    // Only the second byte has narrower limits. E0 9F BF would spell U+07FF, which fits in two
    // bytes, and ED A0 80 would be the surrogate U+D800; both are refused.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else
    return 0;
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (n < len) return 0;
  if (u[1] < lo || u[1] > hi) return 0;
  for (size_t k = 2; k < len; ++k)
    if (u[k] < 0x80 || u[k] > 0xBF) return 0;
  return static_cast<int32_t>(len);
}

int32_t QoUtIsValidObjectName(const char* name) {
  if (!name || !*name) return 0;
  size_t n = std::strlen(name);
  // The limit counts bytes, so a name with multi-byte characters may have fewer characters than
  // QO_OBJECT_NAME_MAX.
  if (n > QO_OBJECT_NAME_MAX) return 0;
  for (size_t i = 0; i < n;) {
    const int32_t k = QoUtObjectNameCharLen(name + i, n - i);
    if (!k) return 0;
    i += static_cast<size_t>(k);
  }
  return 1;
}

// Works in place and cannot lengthen the text: trailing spaces are cut, then each byte that starts
// no allowed character becomes '_'. "My Sat.1 " turns into "My_Sat_1". Neither the length limit
// nor an empty result is handled here, so the outcome can still fail QoUtIsValidObjectName.
void QoUtFixObjectName(char* text) {
  if (!text) return;
  size_t n = std::strlen(text);
  while (n > 1 && text[n - 1] == ' ') text[--n] = '\0';
  if (n == 1 && text[0] == ' ') text[--n] = '\0';
  for (size_t i = 0; i < n;) {
    const int32_t k = QoUtObjectNameCharLen(text + i, n - i);
    if (k) {
      i += static_cast<size_t>(k);
    } else {
      text[i++] = '_';
    }
  }
}

QoWord QoUtGetInstData(const char* path, QoErr& err) {
  QoTInst* inst = QoObjResolveInst(path, err);
  return inst ? inst->data : 0;
}

void QoUtSetInstData(const char* path, QoWord data, QoErr& err) {
  QoTInst* inst = QoObjResolveInst(path, err);
  if (!inst) return;
  // The old values must leave the index before data changes, since they are its keys. While NEW
  // runs the object is not listed, and only the field is set.
  if (inst->listed) UnindexData(inst);
  inst->data = data;
  if (inst->listed) IndexData(inst);
}

char* QoUtGetInstPath(QoWord data, QoErr& err) {
  err = 0;
  QoTInst* inst = QoObjInstOfData(data);
  if (!inst) {
    err = QO_ERR_NULL_OUT;
    return nullptr;
  }
  // The caller owns the text, and it has room for at least 1024 bytes so that a path can be
  // extended in place.
  return NewText(QoObjInstPath(inst), kPathBuffer, err);
}

// The result is a copy in a static text that the next call overwrites. A path ending in '*' gives
// "*".
const char* QoUtGetInstName(const char* path, QoErr& err) {
  static std::string name;
  QoTHandle top = QoObjResolveTop(path, err);
  if (err) return nullptr;
  if (top.kind != QO_HANDLE_OBJECT || top.ptr == &QoObjState().rootInst) {
    err = QO_ERR_NO_PATH;
    return nullptr;
  }
  name = top.ptr ? static_cast<QoTInst*>(top.ptr)->name : "*";
  return name.c_str();
}

const char* QoUtGetClassName(const char* path, QoErr& err) {
  static std::string name;
  QoObjResolveTop(path, err);
  if (err) return nullptr;
  QoTObjState& s = QoObjState();
  QoTHandle* items = StackItems(s.resolver);
  // Searches from the top down, so an object path gives the object's class and a class path gives
  // the class itself. The root alone has no class and ends in QO_ERR_NO_PATH.
  for (int32_t i = static_cast<int32_t>(s.resolver->count) - 1; i >= 0; --i) {
    if (items[i].kind == QO_HANDLE_CLASS) {
      name = static_cast<QoTClass*>(items[i].ptr)->def->name;
      return name.c_str();
    }
  }
  err = QO_ERR_NO_PATH;
  return nullptr;
}

const char* QoUtGetClassNameText(const char* path, QoErr& err) {
  static std::string name;
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  auto c = Components(path);
  if (c.empty()) {
    err = QO_ERR_NO_PATH;
    return nullptr;
  }
  // Works on the text alone, so the path need not exist. An odd number of components ends in a
  // class, an even number in a name: "/A/b/C" gives "C" and "/A/b" gives "A".
  name = c.size() % 2 ? c.back() : c[c.size() - 2];
  return name.c_str();
}

// Removes one trailing '/' from the caller's own text. "/A/b/C/d" and "/A/b/C" both give "/A/b",
// and a top-level object gives "/".
char* QoUtGetParentPath(char* path, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  size_t n = std::strlen(path);
  if (n > 1 && path[n - 1] == '/') path[n - 1] = '\0';
  auto c = Components(path);
  size_t keep = c.size() % 2 ? c.size() - 1 : (c.size() >= 2 ? c.size() - 2 : 0);
  return NewText(Join(c, keep), 0, err);
}

// The object a path's last object or slot sits under (the root for top-level ones).
static QoTInst* ParentOfPath(const char* path, QoErr& err) {
  QoTHandle top = QoObjResolveTop(path, err);
  if (err) return nullptr;
  QoTObjState& s = QoObjState();
  // The stack reads parent, slot, object from the bottom up. A concrete object knows its parent;
  // for '*' the parent is two items below the top, and for a class one item below.
  if (top.kind == QO_HANDLE_OBJECT && top.ptr && top.ptr != &s.rootInst)
    return static_cast<QoTInst*>(top.ptr)->parent;
  if (top.kind == QO_HANDLE_OBJECT && !top.ptr && s.resolver->count >= 3)
    return static_cast<QoTInst*>(StackItems(s.resolver)[s.resolver->count - 3].ptr);
  if (top.kind == QO_HANDLE_CLASS)
    return static_cast<QoTInst*>(StackItems(s.resolver)[s.resolver->count - 2].ptr);
  err = QO_ERR_NO_PATH;
  return nullptr;
}

// Top-level objects give null with err 0. The text belongs to the parent object and is valid only
// until that is renamed or unloaded.
const char* QoUtGetParentName(const char* path, QoErr& err) {
  QoTInst* p = ParentOfPath(path, err);
  return (p && p != &QoObjState().rootInst) ? p->name : nullptr;
}

const char* QoUtGetParentClassName(const char* path, QoErr& err) {
  QoTInst* p = ParentOfPath(path, err);
  if (err) return nullptr;
  if (!p || p == &QoObjState().rootInst) {
    // Here a top-level object is an error, unlike in QoUtGetParentName.
    err = QO_ERR_STACK_EMPTY;
    return nullptr;
  }
  return p->slot->def->name;
}

QoWord QoUtGetParentData(QoWord data, QoErr& err) {
  err = 0;
  QoTInst* inst = QoObjInstOfData(data);
  // 0 stands for unknown data as well as for a top-level object; err does not tell them apart.
  if (!inst || inst->parent == &QoObjState().rootInst) return 0;
  return inst->parent->data;
}

int32_t QoUtIsDescendant(QoWord data, QoWord ancestorData, QoErr& err) {
  err = 0;
  QoTInst* inst = QoObjInstOfData(data);
  QoTInst* anc = QoObjInstOfData(ancestorData);
  if (!inst || !anc) {
    err = QO_ERR_NO_PATH;
    return 0;
  }
  // Starts at the parent, so an object is not its own descendant.
  for (QoTInst* p = inst->parent; p && p != &QoObjState().rootInst; p = p->parent)
    if (p == anc) return 1;
  return 0;
}

int32_t QoUtHasChildInsts(QoWord data, QoErr& err) {
  err = 0;
  const QoTInst* inst = QoObjInstOfData(data);
  if (!inst) {
    err = QO_ERR_NO_PATH;
    return 0;
  }
  for (int32_t i = 0; inst->slots && i < inst->slots->count; ++i) {
    const auto* slot = static_cast<const QoTClass*>(inst->slots->entries[i]);
    // Slots exist even when they hold nothing, so the objects must be counted.
    if (slot->insts && slot->insts->count > 0) return 1;
  }
  return 0;
}

int32_t QoUtHasAncestorOfClass(const char* path, const char* className, QoErr& err) {
  // The object itself is not tested. For a class path the search starts with the object that holds
  // the slot.
  QoTInst* p = ParentOfPath(path, err);
  if (err || !className) return 0;
  for (; p && p != &QoObjState().rootInst; p = p->parent)
    if (std::strcmp(p->slot->def->name, className) == 0) return 1;
  return 0;
}

void QoUtRenameInst(const char* path, const char* newName, QoErr& err) {
  QoTInst* inst = QoObjResolveInst(path, err);
  if (err) return;
  if (!newName || !*newName || NameHasSeparator(newName)) {
    err = QO_ERR_NO_NAME;
    return;
  }
  QoTList* l = inst->slot->insts;
  // The search covers the object itself, so renaming it to its present name gives
  // QO_ERR_NAME_TAKEN.
  if (QoObjFindInst(l, newName, std::strlen(newName))) {
    err = QO_ERR_NAME_TAKEN;
    return;
  }
  char* name = NewText(newName, 0, err);
  if (err) return;
  QoErr e;
  QoTHandle* handle = nullptr;
  for (int32_t i = 0; i < l->count && !handle; ++i) {
    auto* h = static_cast<QoTHandle*>(l->entries[i]);
    // The list is sorted by name, so the handle is taken out while the old name is still in place
    // and added again after the change. Changing the name in the list would break the binary
    // search.
    if (h->ptr == inst) handle = static_cast<QoTHandle*>(QoUtListRemoveNthEntry(i + 1, l, e));
  }
  QoMMemFree(inst->name, e);
  inst->name = name;
  if (handle) QoUtListAddEntry(handle, l, e);
  QoUtClearPathCache();
  // the object and everything below it are known by new paths now
  QoObjRefreshPaths(inst, err);
  // Frees the old path texts at once unless s.level shows that calls are still running; then they
  // wait.
  QoObjFreeRetiredPaths();
}

void QoUtStripObjectName(char* path) {
  if (!path) return;
  auto c = Components(path);
  // An odd count ends in a class and has no object name to cut: "/A/b" becomes "/A", while "/A"
  // stays as it is.
  if (c.empty() || c.size() % 2) return;
  // cut just before the '/' that opens the last component
  size_t at = static_cast<size_t>(c.back().data() - path);
  while (at > 0 && path[at - 1] == '/') --at;
  path[at] = '\0';
}

// ---- counting and listing

int32_t QoUtGetNumInst(const char* path, QoErr& err) {
  QoTHandle top = QoObjResolveTop(path, err);
  if (err) return 0;
  QoTObjState& s = QoObjState();
  if (top.kind == QO_HANDLE_CLASS) return static_cast<QoTClass*>(top.ptr)->insts->count;
  // For an object or '*' the item below the top is its slot, so the count covers the object and
  // its siblings.
  if (top.kind == QO_HANDLE_OBJECT && s.resolver->count >= 2)
    return static_cast<QoTClass*>(StackItems(s.resolver)[s.resolver->count - 2].ptr)->insts->count;
  err = QO_ERR_NO_PATH;
  return 0;
}

// The list is borrowed, not a copy. A class path gives the definition's child classes and an
// object path the object's own slots; both hold QoTClass entries, so names are read the same way.
static QoTList* ChildClassesOf(const char* path, QoErr& err) {
  QoTHandle top = QoObjResolveTop(path, err);
  if (err) return nullptr;
  if (top.kind == QO_HANDLE_CLASS) return static_cast<QoTClass*>(top.ptr)->def->childClasses;
  if (top.kind == QO_HANDLE_OBJECT && top.ptr && top.ptr != &QoObjState().rootInst)
    return static_cast<QoTInst*>(top.ptr)->slots;
  err = QO_ERR_NO_PATH;
  return nullptr;
}

int32_t QoUtGetNumChildClasses(const char* path, QoErr& err) {
  QoTList* l = ChildClassesOf(path, err);
  return l ? l->count : 0;
}

char** QoUtGetChildClassNames(const char* path, int32_t* count, QoErr& err) {
  if (count) *count = 0;
  QoTList* l = ChildClassesOf(path, err);
  if (!l) return nullptr;
  std::vector<const char*> names;
  for (int32_t i = 0; i < l->count; ++i)
    names.push_back(static_cast<QoTClass*>(l->entries[i])->def->name);
  return NewNames(names, count, err);
}

char** QoUtGetInstNames(const char* path, int32_t* count, QoErr& err) {
  if (count) *count = 0;
  QoTHandle top = QoObjResolveTop(path, err);
  if (err) return nullptr;
  QoTObjState& s = QoObjState();
  QoTClass* slot = nullptr;
  if (top.kind == QO_HANDLE_CLASS)
    slot = static_cast<QoTClass*>(top.ptr);
  else if (top.kind == QO_HANDLE_OBJECT && s.resolver->count >= 2)
    slot = static_cast<QoTClass*>(StackItems(s.resolver)[s.resolver->count - 2].ptr);
  if (!slot) {
    err = QO_ERR_NO_PATH;
    return nullptr;
  }
  std::vector<const char*> names;
  for (int32_t i = 0; i < slot->insts->count; ++i)
    names.push_back(
        static_cast<QoTInst*>(static_cast<QoTHandle*>(slot->insts->entries[i])->ptr)->name);
  // The names are copied, so the result stays valid when objects are renamed or unloaded later;
  // QoUtFreeNames releases it.
  return NewNames(names, count, err);
}

void QoUtFreeNames(char** names, int32_t count) {
  QoErr e;
  if (!names) return;
  for (int32_t i = 0; i < count; ++i) QoMMemFree(names[i], e);
  QoMMemFree(names, e);
}

QoTList* QoUtFindInstsOfClass(const char* path, const char* className, QoErr& err) {
  QoTInst* inst = QoObjResolveInst(path, err);
  if (err) return nullptr;
  if (!className) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  // The list refers to the objects without owning them, so deleting it leaves them alone, and it
  // must not be used after one of them is unloaded.
  QoTList* out = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, err);
  if (out) CollectOfClass(inst, className, out);
  return out;
}

// ---- generic family names and relative paths

void QoUtResolvePathAlias(std::string& path, int32_t strict, QoErr& err) {
  // Replaces a family name in the path by the first member class under which the object exists:
  // "/A/s/Vehicle/x" is tried as "/A/s/Satellite/x", then with "Missile", and so on in table
  // order. Only the first family found is treated. The text changes only on a match or, for
  // Vehicle without strict, by falling back to the first class.
  err = 0;
  struct Family {
    const char* component;
    const char* classes[6];
    bool tryAsIs;
  };
  static const Family kFamilies[] = {
      {"/Vehicle/",
       {"Satellite", "Missile", "Aircraft", "Ship", "GroundVehicle", "LaunchVehicle"},
       false},
      {"/Target/", {"AreaTarget"}, true},
      {"/Chain/", {"Constellation"}, true},
  };
  for (const Family& f : kFamilies) {
    size_t at = path.find(f.component);
    if (at == std::string::npos) continue;
    std::string prefix = path.substr(0, at);
    std::string rest = path.substr(at + std::strlen(f.component));
    if (f.tryAsIs && Exists(path)) return;
    for (const char* cls : f.classes) {
      // Shorter families leave the rest of the six places null, which marks their end.
      if (!cls) break;
      std::string cand = prefix + "/" + cls + "/" + rest;
      if (Exists(cand)) {
        path = cand;
        return;
      }
    }
    if (strict)
      err = QO_ERR_NO_PATH;
    else if (!f.tryAsIs)
      path = prefix + "/" + f.classes[0] + "/" + rest;
    return;
  }
  if (strict && !Exists(path)) err = QO_ERR_NO_PATH;
}

void QoUtResolvePathAlias(char* path, size_t bufSize, int32_t strict, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return;
  }
  std::string p = path;
  QoUtResolvePathAlias(p, strict, err);
  if (err) return;
  // The buffer must also take the terminator. A result that does not fit leaves the caller's text
  // unchanged, because the work was done on a copy.
  if (p.size() + 1 > bufSize) {
    err = QO_ERR_BAD_COUNT;
    return;
  }
  std::memcpy(path, p.c_str(), p.size() + 1);
}

// Where the part below the root starts (npos with err set when the path is not below it).
static size_t BelowRoot(const char* path, const char* rootPath, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return std::string_view::npos;
  }
  bool ok;
  std::string root = RootOf(path, rootPath, ok);
  std::string_view p(path);
  size_t at = ok ? AfterRoot(p, root) : std::string_view::npos;
  // The root itself is not below the root, so a path no longer than it is refused.
  if (at == std::string_view::npos || p.size() <= root.size()) {
    err = QO_ERR_NO_PATH;
    return std::string_view::npos;
  }
  return at;
}

char* QoUtPathToRelative(const char* path, const char* rootPath, QoErr& err) {
  size_t at = BelowRoot(path, rootPath, err);
  if (err) return nullptr;
  return NewText(std::string_view(path).substr(at), 0, err);
}

char* QoUtPathToFull(const char* relPath, const char* rootPath, QoErr& err) {
  err = 0;
  if (!relPath || !rootPath) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  std::string full = std::string(rootPath) + "/" + relPath;
  // Strict resolution makes this succeed only for an object that exists; a path to a class fails.
  QoUtResolvePathAlias(full, 1, err);
  if (err) return nullptr;
  return NewText(full, 0, err);
}

char* QoUtShortPath(const char* path, const char* rootPath, QoErr& err) {
  size_t at = BelowRoot(path, rootPath, err);
  if (err) return nullptr;
  auto c = Components(std::string_view(path).substr(at));
  std::string out;
  // Classes stand at the even places and names at the odd ones, so "Sat/a/Sensor/b" gives "a-b". A
  // remainder with only a class gives an empty text, not null.
  for (size_t i = 1; i < c.size(); i += 2) {
    if (!out.empty()) out += '-';
    out += c[i];
  }
  return NewText(out, 0, err);
}
