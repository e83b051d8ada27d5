// Sending messages by name along a path: to the object, up its parent chain or down
// its descendants. Visited objects are pinned (busy) so that an unload asked for by a
// handler waits until no running walk can reach the object any more.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "core/QoUtObjectState.h"

namespace {

// Work storage of one dispatcher level; sends nest, so there is one per nesting depth,
// kept for reuse so that steady-state sending does not allocate.
struct ExecCtx {
  QoTStack* stack = nullptr;
  std::string path;  // working path of a class slot
  std::vector<QoTInst*> pins;
  // the extension handlers of the slots a down walk is in, one run per slot (see DownWalk)
  std::vector<QoTHandlerFn> extMethods;
  QoErr firstFail = 0;
};

// Constant-initialised, so that a send reads it without a guard.
constinit std::vector<ExecCtx*> g_contexts;
std::vector<ExecCtx*>& Contexts() { return g_contexts; }
struct Send {
  ExecCtx* ctx;
  int32_t direction;
  bool all;  // Exec: go on after a handler answered
  QoWord arg;
  QoTList* results;
  const char* msg;  // as passed: names are matched case-blind
  int32_t msgLen;
};

struct Outcome {
  bool classHandler = false;
  int32_t extsHandled = 0;
  bool Handled() const { return classHandler || extsHandled > 0; }
};

QoTMethodEntry* Lookup(QoTMethodTable* t, const Send& s) {
  return QoObjLookupMsg(t, s.msg, s.msgLen);
}

void Keep(const Send& s, QoWord r) {
  QoErr e;
  if (r && s.results) QoUtListAddEntry(reinterpret_cast<void*>(r), s.results, e);
}

bool LocalOrDown(int32_t d) { return d == QO_LOCAL || d == QO_DOWN; }

// The handlers of the class's extensions, in extension order (null where an extension has
// none). Handler functions, not table entries: an entry found in a table's lookup cache is
// reused for another message once the cache is full, as the handlers called meanwhile may do.
struct ExtHandlers {
  const QoTHandlerFn* at = nullptr;
  int32_t count = 0;
  bool any = false;  // some extension has the message
};

// What the dispatcher keeps with a class: each message's handlers in its extensions, so that a
// send to an object with extensions looks them up once a message, not once a send.
struct ClassExtHandlers {
  struct Known {
    uint64_t changes = 0;  // the method tables as they were when looked up
    std::vector<QoTHandlerFn> handlers;
    bool any = false;
  };
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
  };
  std::unordered_map<std::string, Known, Hash, std::equal_to<>> byName;  // upper-case names
  // the messages asked last, newest first, found without hashing their names
  static constexpr int kRecent = 4;
  struct Recent {
    const std::string* name = nullptr;
    Known* known = nullptr;
  } recent[kRecent];
};

void LookUpAll(const QoTClassDef* def, const Send& s, ClassExtHandlers::Known& k) {
  const QoTList* exts = def->exts;
  const int32_t n = exts ? exts->count : 0;
  k.handlers.resize(static_cast<size_t>(n));
  k.any = false;
  for (int32_t x = 0; x < n; ++x) {
    QoTMethodEntry* m = Lookup(&static_cast<QoTClassExt*>(exts->entries[x])->table, s);
    k.handlers[static_cast<size_t>(x)] = m ? m->handler : nullptr;
    k.any = k.any || k.handlers[static_cast<size_t>(x)];
  }
  k.changes = QoObjState().methodsChanged;
}

// The class's extension handlers of the message; none when the name is too long to keep.
ExtHandlers KnownExtHandlers(QoTClassDef* def, const Send& s) {
  auto* c = static_cast<ClassExtHandlers*>(def->extHandlers);
  if (!c) def->extHandlers = c = new ClassExtHandlers;
  ClassExtHandlers::Known* k = nullptr;
  const size_t len = static_cast<size_t>(s.msgLen);
  for (int i = 0; i < ClassExtHandlers::kRecent && !k; ++i) {
    const ClassExtHandlers::Recent r = c->recent[i];
    if (!r.name || r.name->size() != len || !QoObjSameName(r.name->data(), s.msg, s.msgLen))
      continue;
    k = r.known;
    for (int j = i; j > 0; --j) c->recent[j] = c->recent[j - 1];
    c->recent[0] = r;
  }
  if (!k) {
    char upper[128];
    if (s.msgLen <= 0 || static_cast<size_t>(s.msgLen) > sizeof upper) return {};
    for (int32_t i = 0; i < s.msgLen; ++i) {
      const char ch = s.msg[i];
      upper[i] = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
    }
    const std::string_view key(upper, static_cast<size_t>(s.msgLen));
    auto it = c->byName.find(key);
    if (it == c->byName.end())
      it = c->byName.emplace(std::string(key), ClassExtHandlers::Known{}).first;
    k = &it->second;
    for (int j = ClassExtHandlers::kRecent - 1; j > 0; --j) c->recent[j] = c->recent[j - 1];
    c->recent[0] = {&it->first, k};
  }
  if (k->changes != QoObjState().methodsChanged) LookUpAll(def, s, *k);
  return {k->handlers.data(), static_cast<int32_t>(k->handlers.size()), k->any};
}

// Calls every extension handler of the object; answers how many had the message. The
// class's known handlers stand in for a lookup per object and extension.
int32_t VisitExts(const Send& s, QoTInst* o, const char* path, QoWord& result, QoErr& err,
                  ExtHandlers known = {}) {
  QoTClassDef* def = o->slot->def;
  if (!def->exts || def->exts->count == 0 || !o->exts) return 0;
  constexpr int32_t kKept = 16;
  QoTHandlerFn kept[kKept];
  if (!known.at) {
    known = KnownExtHandlers(def, s);
    if (known.count > kKept) known.count = kKept;
    // an object's extensions are made from its class's, in order, when it is created
    if (!known.any && o->exts->count <= known.count) return 0;
    // a copy: the handlers called below may send this message again after a table changed
    for (int32_t i = 0; i < known.count; ++i) kept[i] = known.at[i];
    known.at = kept;
  } else if (!known.any && o->exts->count <= known.count) {
    return 0;
  }
  int32_t handled = 0;
  QoErr lastErr = 0;
  for (int32_t i = 0; i < o->exts->count; ++i) {
    // so a known handler that is null needs no look at the object's extension at all
    if (i < known.count && !known.at[i]) continue;
    auto* x = static_cast<QoTExtInst*>(o->exts->entries[i]);
    QoTHandlerFn h = nullptr;
    if (i < known.count && i < def->exts->count && x->ext == def->exts->entries[i]) {
      h = known.at[i];
    } else {
      QoTMethodEntry* m = Lookup(&x->ext->table, s);
      h = m ? m->handler : nullptr;
    }
    if (!h) continue;
    QoErr xe = 0;
    QoWord r = h(path, x->data, s.arg, xe);
    Keep(s, r);
    result = r;
    lastErr = xe;
    ++handled;
  }
  if (handled) err = handled == 1 ? lastErr : 0;
  return handled;
}

// One visit of an object (the caller holds it busy): class handler, then extensions.
Outcome Visit(const Send& s, QoTInst* o, const char* path, QoTHandlerFn h, QoWord& result,
              QoErr& err, ExtHandlers known = {}) {
  Outcome out;
  if (h) {
    out.classHandler = true;
    result = h(path, o->data, s.arg, err);
    Keep(s, result);
  }
  out.extsHandled = VisitExts(s, o, path, result, err, known);
  if (!out.Handled() && LocalOrDown(s.direction)) err = QO_ERR_NO_HANDLER;
  return out;
}

QoTHandlerFn HandlerOf(QoTMethodTable* t, const Send& s) {
  QoTMethodEntry* m = Lookup(t, s);
  return m ? m->handler : nullptr;
}

// Pins the objects of a slot as they are now; answers where the segment starts.
size_t PinSlot(ExecCtx* ctx, const QoTClass* slot) {
  size_t base = ctx->pins.size();
  for (int32_t i = 0; slot->insts && i < slot->insts->count; ++i) {
    auto* o = static_cast<QoTInst*>(static_cast<QoTHandle*>(slot->insts->entries[i])->ptr);
    QoObjPin(o);
    ctx->pins.push_back(o);
  }
  return base;
}

void ReleaseFrom(ExecCtx* ctx, size_t from) {
  for (size_t k = from; k < ctx->pins.size(); ++k) QoObjRelease(ctx->pins[k]);
}

QoErr DownWalk(const Send& s, QoTInst* parent, QoWord& result) {
  ExecCtx* ctx = s.ctx;
  QoErr err = 0;
  for (int32_t i = 0; parent->slots && i < parent->slots->count && !err; ++i) {
    auto* slot = static_cast<QoTClass*>(parent->slots->entries[i]);
    // most slots of a broadcast's objects hold nothing: no look-up of their handlers
    if (!slot->insts || slot->insts->count == 0) continue;
    const QoTHandlerFn h = HandlerOf(&slot->def->table, s);
    size_t base = PinSlot(ctx, slot);
    size_t end = ctx->pins.size();
    // every object of the slot has the class's extensions: their handlers are taken once
    // here, not once an object (the walks below keep their runs after this one)
    const size_t extBase = ctx->extMethods.size();
    bool anyExt = false;
    if (slot->def->exts && slot->def->exts->count > 0 && base < end) {
      const ExtHandlers all = KnownExtHandlers(slot->def, s);
      ctx->extMethods.insert(ctx->extMethods.end(), all.at, all.at + all.count);
      anyExt = all.any;
    }
    for (size_t k = base; k < end; ++k) {
      QoTInst* o = ctx->pins[k];
      if (!err && !o->unloadPending) {  // skip what a handler asked to unload
        const ExtHandlers known{ctx->extMethods.data() + extBase,
                                static_cast<int32_t>(ctx->extMethods.size() - extBase), anyExt};
        Outcome out = Visit(s, o, o->path, h, result, err, known);
        if (out.Handled() && err && !ctx->firstFail) ctx->firstFail = err;
        if (s.all || !out.Handled()) err = DownWalk(s, o, result);
      }
      QoObjRelease(o);
    }
    ctx->extMethods.resize(extBase);
    ctx->pins.resize(base);
  }
  return err;
}

void BottomUpVisit(const Send& s, QoTInst* o, const char* path, QoWord& result) {
  QoWord ignored = 0;
  QoErr e = 0;
  VisitExts(s, o, path, ignored, e);
  if (const QoTHandlerFn h = HandlerOf(&o->slot->def->table, s)) {
    e = 0;
    result = h(path, o->data, s.arg, e);
    Keep(s, result);
  }
}

void BottomUpWalk(const Send& s, QoTInst* parent, QoWord& result) {
  ExecCtx* ctx = s.ctx;
  for (int32_t i = 0; parent->slots && i < parent->slots->count; ++i) {
    auto* slot = static_cast<QoTClass*>(parent->slots->entries[i]);
    size_t base = PinSlot(ctx, slot);
    size_t end = ctx->pins.size();
    for (size_t k = base; k < end; ++k) {
      QoTInst* o = ctx->pins[k];
      if (!o->unloadPending) {
        BottomUpWalk(s, o, result);
        BottomUpVisit(s, o, o->path, result);
      }
      QoObjRelease(o);
    }
    ctx->pins.resize(base);
  }
}

// The path of a class slot: its owner's path, "/" and the class name.
const char* SlotPath(ExecCtx* ctx, const QoTInst* owner, const QoTClass* slot) {
  ctx->path.assign(QoObjPathText(owner));
  ctx->path += '/';
  ctx->path += slot->def->name;
  return ctx->path.c_str();
}

QoWord Upward(const Send& s, const QoTResolved& r, QoErr& err) {
  ExecCtx* ctx = s.ctx;
  QoTObjState& st = QoObjState();
  QoWord result = 0;
  QoTInst* cur = nullptr;
  bool skip = s.direction == QO_UP;
  if (r.top.kind == QO_HANDLE_CLASS) {
    auto* slot = static_cast<QoTClass*>(r.top.ptr);
    cur = static_cast<QoTInst*>(r.up1.ptr);
    if (!skip) {
      QoTMethodEntry* m = Lookup(&slot->def->table, s);
      if (m && m->handler && m->flag == 1) {
        result = m->handler(SlotPath(ctx, cur, slot), 0, s.arg, err);
        Keep(s, result);
      }
      if ((m && !s.all) || err) return result;
    }
    skip = false;
  } else {
    cur = static_cast<QoTInst*>(r.top.ptr);
  }
  if (!cur || cur == &st.rootInst) {
    err = QO_ERR_NO_PATH;
    return result;
  }
  QoObjPin(cur);
  for (;;) {
    bool found = false;
    if (!skip)
      found = Visit(s, cur, cur->path, HandlerOf(&cur->slot->def->table, s), result, err).Handled();
    skip = false;
    QoTInst* next = cur->parent;
    bool stop = (found && !s.all) || err;
    if (!stop && (!next || next == &st.rootInst)) {
      err = QO_ERR_NO_PATH;
      stop = true;
    }
    if (!stop) QoObjPin(next);  // the parent must outlive the release below
    QoObjRelease(cur);
    if (stop) break;
    cur = next;
  }
  return result;
}

QoWord Local(const Send& s, const QoTResolved& r, QoErr& err) {
  ExecCtx* ctx = s.ctx;
  QoTObjState& st = QoObjState();
  QoWord result = 0;
  QoTHandle top = r.top;
  if (top.kind == QO_HANDLE_CLASS) {
    auto* slot = static_cast<QoTClass*>(top.ptr);
    QoTMethodEntry* m = Lookup(&slot->def->table, s);
    if (m && m->handler && m->flag == 1) {
      result = m->handler(SlotPath(ctx, static_cast<QoTInst*>(r.up1.ptr), slot), 0, s.arg, err);
      Keep(s, result);
    } else {
      err = QO_ERR_NO_HANDLER;
    }
    return result;
  }
  if (top.kind != QO_HANDLE_OBJECT || top.ptr == &st.rootInst) {
    err = QO_ERR_NO_PATH;
    return result;
  }
  if (top.ptr) {
    auto* o = static_cast<QoTInst*>(top.ptr);
    QoObjPin(o);
    Visit(s, o, o->path, HandlerOf(&o->slot->def->table, s), result, err);
    QoObjRelease(o);
    return result;
  }
  // wildcard: every object of the slot
  auto* slot = static_cast<QoTClass*>(r.up1.ptr);
  QoTMethodEntry* m = Lookup(&slot->def->table, s);
  const QoTHandlerFn h = m ? m->handler : nullptr;
  size_t base = PinSlot(ctx, slot);
  size_t end = ctx->pins.size();
  if (h && end > base) {
    for (size_t k = base; k < end; ++k) {
      QoTInst* o = ctx->pins[k];
      if (o->unloadPending) continue;
      result = h(o->path, o->data, s.arg, err);
      Keep(s, result);
    }
  } else {
    err = QO_ERR_NO_HANDLER;
  }
  if (end == base) {
    err = QO_ERR_NO_PATH;
  } else if (!err) {
    for (size_t k = base; k < end; ++k) {
      QoTInst* o = ctx->pins[k];
      if (o->unloadPending) continue;
      int32_t n = VisitExts(s, o, o->path, result, err);
      if (n == 0 && !m) err = QO_ERR_NO_HANDLER;
    }
  }
  ReleaseFrom(ctx, base);
  ctx->pins.resize(base);
  return result;
}

// A new nesting depth's storage (once a depth).
[[gnu::noinline]] ExecCtx* AcquireNew(size_t level) {
  auto& all = Contexts();
  while (all.size() <= level) all.push_back(new ExecCtx);
  ExecCtx* ctx = all[level];
  QoErr e = 0;
  if (!ctx->stack) ctx->stack = QoUtStackCreate(sizeof(QoTHandle), e);
  ctx->firstFail = 0;
  return ctx;
}

inline ExecCtx* Acquire() {
  const auto& all = Contexts();
  const size_t level = static_cast<size_t>(QoObjState().level);
  if (level < all.size() && all[level]->stack) {
    all[level]->firstFail = 0;
    return all[level];
  }
  return AcquireNew(level);
}

double TickSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  long long ms = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  return static_cast<double>(ms) * 0.001;
}

const char* DirectionName(int32_t d) {
  switch (d) {
    case QO_UPLOCAL:
      return "UpLocal";
    case QO_UP:
      return "Up";
    case QO_LOCAL:
      return "Local";
    case QO_DOWN:
      return "Down";
    default:
      return "(null)";
  }
}

const char* TracePath(const char* path) {
  if (!path) return "(null)";
  return std::strlen(path) >= 27 ? path + 26 : path;
}

QoWord SendTraced(const char* label, const char* path, int32_t direction, const char* message,
                  int32_t all, QoWord arg, QoTList* results, QoErr& err) {
  err = 0;
  QoTObjState& s = QoObjState();
  ++s.depth;
  const char* msg = message ? message : "(null)";
  if (s.traceLevel == 3) {
    int32_t depth = s.depth < 0 ? 1 : s.depth;
    std::printf("%-10s %10.6f ", label, TickSeconds());
    std::printf("%*s", 2 * depth, "");
    std::printf(" %-30s %-8s %s\n", msg, DirectionName(direction), TracePath(path));
  }
  QoWord r = QoUtExecCore(path, direction, message, all, arg, results, err);
  if (s.traceLevel == 1 || (s.traceLevel == 2 && err))
    std::printf("%-10s %10.6f %-30s %-8s %07d %s\n", label, TickSeconds(), msg,
                DirectionName(direction), static_cast<int>(err), TracePath(path));
  --s.depth;
  return r;
}

}  // namespace

QoWord QoUtExecCore(const char* path, int32_t direction, const char* message, int32_t all,
                    QoWord arg, QoTList* results, QoErr& err) {
  err = 0;
  if (!path || !message) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  if (!QoObjState().rootClasses) {  // no class tree: nothing to send to
    err = QO_ERR_NO_TREE;
    return 0;
  }
  ExecCtx* ctx = Acquire();
  if (!ctx->stack) {
    err = QO_ERR_NO_MEMORY;
    return 0;
  }
  QoTObjState& st = QoObjState();
  ++st.level;
  QoTResolved r;
  // sends come in runs to one object: the path resolved last is looked at before any call
  if (st.lastPathText && std::strcmp(st.lastPathText, path) == 0)
    r = st.lastRes;
  else
    QoObjResolve(path, ctx->stack, r, err);
  QoWord result = 0;
  if (!err) {
    int32_t msgLen = 0;
    while (message[msgLen]) ++msgLen;
    Send s{ctx, direction, all != 0, arg, results, message, msgLen};
    switch (direction) {
      case QO_UPLOCAL:
      case QO_UP:
        result = Upward(s, r, err);
        break;
      case QO_LOCAL:
        result = Local(s, r, err);
        break;
      case QO_DOWN:
      case QO_BOTTOMUP: {
        if (r.top.kind != QO_HANDLE_OBJECT || !r.top.ptr) break;
        auto* target = static_cast<QoTInst*>(r.top.ptr);
        QoObjPin(target);
        if (direction == QO_DOWN) {
          err = DownWalk(s, target, result);
          // a broadcast goes on past failing handlers but does not hide them
          if (!err && ctx->firstFail) err = ctx->firstFail;
        } else {
          BottomUpWalk(s, target, result);
          if (target != &st.rootInst) BottomUpVisit(s, target, target->path, result);
          err = 0;
        }
        QoObjRelease(target);
        break;
      }
      default:
        err = QO_ERR_NO_PATH;
    }
  }
  if (--st.level == 0 && !st.retiredPaths.empty()) QoObjFreeRetiredPaths();
  return result;
}

QoWord Exec(const char* path, int32_t direction, const char* message, QoWord arg, QoTList* results,
            QoErr& err) {
  return SendTraced("Exec:", path, direction, message, 1, arg, results, err);
}

QoWord ExecFirst(const char* path, int32_t direction, const char* message, QoWord arg, QoErr& err) {
  return SendTraced("ExecFirst:", path, direction, message, 0, arg, nullptr, err);
}

QoTHandlerFn QoUtFindHandler(const char* path, int32_t direction, const char* message, QoErr& err) {
  err = 0;
  if (!path || !message) {
    err = QO_ERR_NULL_ARG;
    return nullptr;
  }
  if (!QoObjState().rootClasses) {
    err = QO_ERR_NO_TREE;
    return nullptr;
  }
  ExecCtx* ctx = Acquire();  // nothing is called: the next level's storage is free
  if (!ctx->stack) {
    err = QO_ERR_NO_MEMORY;
    return nullptr;
  }
  QoTResolved r;
  QoObjResolve(path, ctx->stack, r, err);
  if (err) return nullptr;
  Send s{ctx, direction, false, 0, nullptr, message, static_cast<int32_t>(std::strlen(message))};
  QoTObjState& st = QoObjState();
  QoTHandle top = r.top;
  auto classHandler = [&](QoTClassDef* def) -> QoTHandlerFn {
    QoTMethodEntry* m = Lookup(&def->table, s);
    return m ? m->handler : nullptr;
  };
  if (direction == QO_LOCAL) {
    QoTClassDef* def = nullptr;
    if (top.kind == QO_HANDLE_CLASS)
      def = static_cast<QoTClass*>(top.ptr)->def;
    else if (top.kind == QO_HANDLE_OBJECT && !top.ptr)
      def = static_cast<QoTClass*>(r.up1.ptr)->def;
    else if (top.kind == QO_HANDLE_OBJECT && top.ptr != &st.rootInst)
      def = static_cast<QoTInst*>(top.ptr)->slot->def;
    if (!def) {
      err = QO_ERR_NO_PATH;
      return nullptr;
    }
    QoTHandlerFn h = classHandler(def);
    if (!h) err = QO_ERR_NO_HANDLER;
    return h;
  }
  if (direction != QO_UPLOCAL && direction != QO_UP) return nullptr;
  bool skip = direction == QO_UP;
  QoTInst* cur = nullptr;
  if (top.kind == QO_HANDLE_CLASS) {
    if (!skip)
      if (QoTHandlerFn h = classHandler(static_cast<QoTClass*>(top.ptr)->def)) return h;
    skip = false;
    cur = static_cast<QoTInst*>(r.up1.ptr);
  } else {
    cur = static_cast<QoTInst*>(top.ptr);
  }
  for (; cur && cur != &st.rootInst; cur = cur->parent) {
    if (skip) {
      skip = false;
      continue;
    }
    if (QoTHandlerFn h = classHandler(cur->slot->def)) return h;
  }
  err = QO_ERR_NO_PATH;
  return nullptr;
}

QoTHandlerFn QoObjFindHandlerOf(const QoTInst* inst, int32_t direction, const char* message) {
  const QoTObjState& st = QoObjState();
  if (!inst || !message || inst == &st.rootInst || !inst->slot) return nullptr;
  Send s{
      nullptr, direction, false, 0, nullptr, message, static_cast<int32_t>(std::strlen(message))};
  if (direction == QO_LOCAL) return HandlerOf(&inst->slot->def->table, s);
  if (direction != QO_UPLOCAL && direction != QO_UP) return nullptr;
  for (const QoTInst* cur = direction == QO_UP ? inst->parent : inst; cur && cur != &st.rootInst;
       cur = cur->parent)
    if (QoTHandlerFn h = HandlerOf(&cur->slot->def->table, s)) return h;
  return nullptr;
}

int32_t QoUtHasHandler(const char* path, int32_t direction, const char* message, QoErr& err) {
  return QoUtFindHandler(path, direction, message, err) ? 1 : 0;
}

QoWord QoUtAnswerOne(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 1;
}

QoWord QoUtAnswerZero(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

void QoUtSetTraceLevel(int32_t level) { QoObjState().traceLevel = level; }

void QoObjFreeExtHandlers(QoTClassDef* def) {
  delete static_cast<ClassExtHandlers*>(def->extHandlers);
  def->extHandlers = nullptr;
}

void QoObjExecShutdown() {
  QoErr e;
  for (ExecCtx* c : Contexts()) {
    QoUtStackDelete(c->stack, e);
    delete c;
  }
  Contexts().clear();
  QoObjState().level = 0;
}
