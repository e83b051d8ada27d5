#include "objects/access/QoIvObjConstr.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/access/QoIvAllAccess.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvExt.h"
#include "objects/access/QoIvOnePoint.h"
#include "objects/access/QoIvOps.h"
#include "objects/access/QoIvRpt.h"

namespace {

constexpr char kSource[] = "QoIvExt";

QoTIvObjConstraints* Rec(QoWord data) { return reinterpret_cast<QoTIvObjConstraints*>(data); }
QoTIvObjConstraint* At(QoTList* l, int32_t i) {
  return static_cast<QoTIvObjConstraint*>(l->entries[i]);
}

// ---- values that did not read: the entry keeps the text and never holds

struct Pending {
  // Both strings are the entry's own copies, since the load request and its line buffer are gone
  // by the time a retry needs them.
  char* text;  // the value's text as the file gave it
  char* dir;   // the folder of the file it came from, or null
};

char* PendingPrint(void* value, const QoTDbExtSaveRequest*, QoErr& err) {
  err = 0;
  auto* p = static_cast<Pending*>(value);
  // Returns a fresh copy because the save code frees what a printer gives it. A null value prints
  // as empty text.
  return QoDbNewText(p && p->text ? p->text : "", err);
}
void PendingFree(void* value, QoErr& err) {
  err = 0;
  auto* p = static_cast<Pending*>(value);
  if (!p) return;
  QoMMemFree(p->text, err);
  QoMMemFree(p->dir, err);
  QoMMemFree(p, err);
}
// Copies deeply, so that source and copy can each go through PendingFree without sharing a string.
void PendingCopy(const void* source, void** dest, QoErr& err) {
  err = 0;
  auto* s = static_cast<const Pending*>(source);
  if (!s || !dest) return void(err = QO_IV_ERR_NULL_ARG);
  auto* p = static_cast<Pending*>(QoMMemAlloc(1, sizeof(Pending), err));
  if (!p) return;
  p->text = QoDbNewText(s->text ? s->text : "", err);
  p->dir = s->dir ? QoDbNewText(s->dir, err) : nullptr;
  *dest = p;
}
// The results fit how the kinds are judged: a sign constraint is violated below zero, a boolean
// one at exactly zero, and an interval one when its result list, left empty here, does not contain
// the time.
double NeverSampled(double, QoTIvEvalArgs*) { return -1.0; }
double NeverBoolean(double, QoTIvEvalArgs*) { return 0.0; }
double NeverInterval(const char*, QoTList*, QoTIvEvalArgs*, QoTList*) { return 0.0; }

// The printer's address is the only mark of a pending entry, so a copy of the structure is pending
// too, and code that replaces the printer ends that state.
bool IsPending(const QoTIvObjConstraint* c) { return c && c->printer == PendingPrint; }

// The entry as a copy of the type with its own name; the value is the caller's.
QoTIvObjConstraint* NewEntry(const QoTIvConstraintType* t, QoErr& err) {
  auto* c = static_cast<QoTIvObjConstraint*>(QoMMemAlloc(1, sizeof(QoTIvObjConstraint), err));
  if (!c) return nullptr;
  *c = *t;
  // The structure copy left the name pointing at the type's string; the entry needs its own,
  // because Restore carries it across a later copy of the type.
  c->name = QoDbNewText(t->name ? t->name : "", err);
  c->value = nullptr;
  return c;
}

// Turns the entry into one that never holds: an interval constraint gives no interval,
// a sampled one is always violated.
void MakePending(QoTIvObjConstraint* c, const std::string& text, const char* dir, QoErr& err) {
  auto* p = static_cast<Pending*>(QoMMemAlloc(1, sizeof(Pending), err));
  if (!p) return;
  p->text = QoDbNewText(text, err);
  p->dir = dir ? QoDbNewText(dir, err) : nullptr;
  c->value = p;
  c->printer = PendingPrint;
  c->valueFree = PendingFree;
  c->valueCopy = PendingCopy;
  // The replacement evaluators use no prepared data, and the type's prepare could fail or do work
  // for nothing.
  c->prepare = nullptr;
  c->cleanup = nullptr;
  if (c->kind == QO_IV_KIND_INTERVAL || c->kind == QO_IV_KIND_INTERVAL_AFTER) {
    c->evaluator.interval = NeverInterval;
  } else if (c->kind == QO_IV_KIND_BOOLEAN) {
    c->evaluator.sampled = NeverBoolean;
  } else {
    // The kind has to change along with the function: a min-max constraint would have its value
    // read as limits, but the value is now a Pending. As a sign constraint, -1.0 is enough to
    // violate it.
    c->kind = QO_IV_KIND_SIGN;
    c->evaluator.sampled = NeverSampled;
  }
}

// Runs the type's reader over one value text as the rest of a line of the file.
void* ReadText(const QoTIvConstraintType* t, const char* path, const char* dir,
               const std::string& text, QoErr& err) {
  err = 0;
  // The newline ends the value as in the file, and keeps the buffer from being empty when the
  // constraint has no value words.
  std::string line = text + "\n";
  FILE* mem = fmemopen(line.data(), line.size(), "r");
  // A stream that cannot be opened counts as an unreadable value, so on load the entry becomes
  // pending.
  if (!mem) return err = QO_IV_ERR_VALUE, nullptr;
  QoTDbExtLoadRequest ctx{path, dir, mem, 0};
  void* v = t->reader(&ctx, err);
  std::fclose(mem);
  return v;
}

// The lookup's error is dropped: callers treat null as an unknown name, and loading skips such a
// line.
const QoTIvConstraintType* TypeOf(const char* path, const char* name) {
  QoErr e = 0;
  return reinterpret_cast<const QoTIvConstraintType*>(
      ExecFirst(path, QO_LOCAL, "ConstraintDef", reinterpret_cast<QoWord>(name), e));
}

// Gives a pending entry back its type's functions (and no value).
void Restore(const char* path, QoTIvObjConstraint* c) {
  const QoTIvConstraintType* t = TypeOf(path, c->name);
  QoErr e;
  PendingFree(c->value, e);
  // Copying the type overwrites the whole entry, so the name is saved first and put back after.
  // The copy also brings back the original kind, which MakePending may have turned into a sign
  // constraint.
  char* name = c->name;
  if (t) *c = *t;
  c->name = name;
  c->value = nullptr;
}

// Pending values whose text reads now (an intervals file that has appeared) become
// ordinary values.
void RetryPending(const char* path, QoTIvObjConstraints* r) {
  for (int32_t i = 0; r && r->constraints && i < r->constraints->count; ++i) {
    QoTIvObjConstraint* c = At(r->constraints, i);
    if (!IsPending(c)) continue;
    const QoTIvConstraintType* t = TypeOf(path, c->name);
    // Without a type or a reader nothing can be retried, and the entry stays pending with its text
    // intact.
    if (!t || !t->reader) continue;
    auto* p = static_cast<Pending*>(c->value);
    const std::string text = p->text ? p->text : "";
    const std::string dir = p->dir ? p->dir : "";
    QoErr e = 0;
    // while it does not read, the reader's posts say why at each use
    void* v = ReadText(t, path, dir.empty() ? nullptr : dir.c_str(), text, e);
    if (e || !v) continue;
    // Only after a successful read: Restore frees the kept text and nulls the value, so the new
    // value must be stored after it.
    Restore(path, c);
    c->value = v;
  }
}

// Filtered lists by record address. They hold bare pointers to entries that belong to the records'
// own lists, so deleting a filter must leave the entries alone.
std::unordered_map<const QoTIvObjConstraints*, QoTList*>& Filters() {
  static std::unordered_map<const QoTIvObjConstraints*, QoTList*> m;
  return m;
}

// Null when no row has the name. Unload and SetConstraint call the result directly, so the base
// table must contain the names they ask for.
QoTHandlerFn Base(const QoTMethod* table, int32_t n, const char* name) {
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(table[i].name, name) == 0) return table[i].handler;
  return nullptr;
}
QoTHandlerFn PlainBase(const char* name) {
  int32_t n = 0;
  const QoTMethod* t = QoIvExtMethods(&n);
  return Base(t, n, name);
}
QoTHandlerFn EquipmentBase(const char* name) {
  int32_t n = 0;
  const QoTMethod* t = QoIvExtEquipmentMethods(&n);
  return Base(t, n, name);
}

QoWord Unload(const char* path, QoWord data, QoWord arg, QoErr& err) {
  auto it = Filters().find(Rec(data));
  // Only records that were asked for their constraints while scheduling have a filter. It goes
  // first, while the entries it points at still exist, and then the base unloads the record.
  if (it != Filters().end()) {
    QoErr e;
    QoUtListDeleteShallow(it->second, e);
    Filters().erase(it);
  }
  return PlainBase("UNLOAD")(path, data, arg, err);
}

QoWord Constraints(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTIvObjConstraints* r = Rec(data);
  if (!r) return 0;
  // Retrying here means a file that appears later takes effect at the next request, with no reload
  // of the object. The list returned is the record's own, so the caller must not free it.
  RetryPending(path, r);
  return reinterpret_cast<QoWord>(r->constraints);
}

QoWord FindName(const QoTList* l, const char* name) {
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* c = static_cast<const QoTIvObjConstraint*>(l->entries[i]);
    if (c->name && std::strcmp(c->name, name) == 0) return 1;
  }
  return 0;
}

// A scheduling sensor leaves its field of view to the schedule. Each object keeps its
// own filtered list: both ends of one access may be scheduling sensors.
QoWord ConstraintsEquipment(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvObjConstraints* r = Rec(data);
  if (!r) return 0;
  const QoWord all = Constraints(path, data, arg, err);
  QoErr e = 0;
  const QoWord scheduling = ExecFirst(path, QO_LOCAL, "Scheduling", 0, e);
  // The full list is the answer when the object is not scheduling, when the question fails, or
  // when there is no field of view to leave out.
  if (!scheduling || e || !FindName(r->constraints, "FieldOfView")) return all;
  QoTList*& l = Filters()[r];
  if (!l) l = QoUtListCreate(QoUtListNoFree, QoIvConstraintNameCompare, QO_LIST_SORTED, err);
  if (!l) return all;
  // Refilled on each call because entries may have been added or freed since the last one. A list
  // handed out earlier for this record therefore changes under its holder.
  QoUtListClear(l, e);
  for (int32_t i = 0; i < r->constraints->count; ++i) {
    QoTIvObjConstraint* c = At(r->constraints, i);
    if (std::strcmp(c->name, "FieldOfView") != 0 && std::strcmp(c->name, "AtFieldOfView") != 0)
      QoUtListAddEntry(c, l, e);
  }
  return reinterpret_cast<QoWord>(l);
}

QoWord SetConstraint(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoTIvObjConstraints* r = Rec(data);
  auto* ed = reinterpret_cast<const QoTIvConstraintEdit*>(arg);
  // a value set on an entry that did not read replaces its text
  if (r && ed && ed->name && !ed->addAnother) {
    for (int32_t i = 0; r->constraints && i < r->constraints->count; ++i) {
      QoTIvObjConstraint* c = At(r->constraints, i);
      if (c->name && std::strcmp(c->name, ed->name) == 0) {
        // The base method must find an ordinary entry, with the type's own printer and free
        // function, before it stores a value. Adding another entry of the same name skips this and
        // leaves the pending one as it is.
        if (IsPending(c)) Restore(path, c);
        break;
      }
    }
  }
  return PlainBase("SetConstraint")(path, data, arg, err);
}

// Reads through the newline and trims both ends, carriage return included: "  10 20 \r\n" gives
// "10 20", and a line with no value gives an empty string.
std::string RestOfLine(FILE* f) {
  std::string s;
  int c;
  while ((c = std::getc(f)) != EOF && c != '\n') s.push_back(static_cast<char>(c));
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t a = 0;
  while (a < s.size() && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  return s.substr(a);
}

// A value's text: the rest of the name's line, and the lines after it that are no constraint
// of the object, no END and no comment (an exclusion zone writes its box and body on five
// lines). The stream is left at the first line that is not the value's.
std::string ValueText(const char* path, FILE* f) {
  std::string text = RestOfLine(f);
  for (;;) {
    const long at = std::ftell(f);
    if (at < 0) break;
    int c = std::getc(f);
    if (c == EOF) break;
    std::ungetc(c, f);
    const std::string line = RestOfLine(f);
    const std::string first = line.substr(0, line.find_first_of(" \t"));
    if (line.empty() || first[0] == '#' || QoDbUpper(first.substr(0, 3)) == "END" ||
        TypeOf(path, first.c_str())) {
      std::fseek(f, at, SEEK_SET);
      break;
    }
    text += "\n" + line;
  }
  return text;
}

QoWord OnePoint(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return QoIv1PtAccess(path, data, arg, err);
}

// Rows shared by both tables; the parameters are the handlers a variant may replace. AddConstraint
// and SetConstraint go through the same wrapper, so both reach the base's SetConstraint row.
#define QO_IV_OBJ_ROWS(NEWFN, CONSTRAINTSFN, AVAILFN)                                            \
  {"NEW", NEWFN, 0}, {"UNLOAD", Unload, 0},                                                      \
      {"SaveAccessConstraintsExt", QoIvSaveAccessConstraintsExt, 0},                             \
      {"LoadAccessConstraintsExt", QoIvLoadAccessConstraintsExt, 0}, {"1PtAccess", OnePoint, 0}, \
      {"Access", PlainBase("Access"), 0}, {"AccessAllowed", PlainBase("AccessAllowed"), 0},      \
      {"AddConstraint", SetConstraint, 0}, {"AllAccess", QoIvAllAccess, 0},                      \
      {"ConstraintDef", PlainBase("ConstraintDef"), 0}, {"Constraints", CONSTRAINTSFN, 0},       \
      {"ConstraintSet", PlainBase("ConstraintSet"), 0},                                          \
      {"CopyConstraints", PlainBase("CopyConstraints"), 0},                                      \
      {"DelConstraint", PlainBase("DelConstraint"), 0},                                          \
      {"DelConstraints", PlainBase("DelConstraints"), 0}, {"GetAvailConstraints", AVAILFN, 0},   \
      {"GetConstraint", PlainBase("GetConstraint"), 0}, {"SetConstraint", SetConstraint, 0},     \
      {"SetConstraints", PlainBase("SetConstraints"), 0},                                        \
      {"ConstraintData", QoIvObjConstraintData, 0},

// Takes the count from the array's type, so adding a row needs no change elsewhere. A null count
// is allowed.
template <size_t N>
const QoTMethod* Table(const QoTMethod (&t)[N], int32_t* count) {
  if (count) *count = static_cast<int32_t>(N);
  return t;
}

}  // namespace

const QoTMethod* QoIvObjConstrMethods(int32_t* count) {
  // Filled at the first call, when the base handlers are looked up by name; later calls return the
  // same array.
  static const QoTMethod t[] = {
      QO_IV_OBJ_ROWS(PlainBase("NEW"), Constraints, PlainBase("GetAvailConstraints"))};
  return Table(t, count);
}

const QoTMethod* QoIvObjConstrEquipmentMethods(int32_t* count) {
  static const QoTMethod t[] = {
      QO_IV_OBJ_ROWS(EquipmentBase("NEW"), ConstraintsEquipment, PlainBase("GetAvailConstraints"))};
  return Table(t, count);
}

QoWord QoIvSaveAccessConstraintsExt(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvObjConstraints* r = Rec(data);
  auto* ctx = reinterpret_cast<const QoTDbExtSaveRequest*>(arg);
  if (!ctx || !ctx->stream || !r || !r->constraints) {
    QoErr e;
    QoUtErrorPost(QO_IV_ERR_NULL_ARG, kSource, 272, 0, e);
    return err = QO_IV_ERR_NULL_ARG, 0;
  }
  for (int32_t i = 0; i < r->constraints->count; ++i) {
    QoTIvObjConstraint* c = At(r->constraints, i);
    QoErr e = 0;
    // A pending entry has its own printer, so its text is written back as it was read. An entry
    // without a value, or whose printer fails, is saved by name alone.
    char* text = c->printer && c->value ? c->printer(c->value, ctx, e) : nullptr;
    if (text && !e)
      std::fprintf(ctx->stream, "\t\t%s\t\t%s\n", c->name, text);
    else
      std::fprintf(ctx->stream, "\t\t%s\n", c->name);
    QoMMemFree(text, e);
  }
  return data;
}

QoWord QoIvLoadAccessConstraintsExt(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvObjConstraints* r = Rec(data);
  auto* ctx = reinterpret_cast<const QoTDbExtLoadRequest*>(arg);
  if (!ctx || !ctx->stream || !r || !r->constraints) {
    QoErr e;
    QoUtErrorPost(QO_IV_ERR_NULL_ARG, kSource, 163, 0, e);
    return err = QO_IV_ERR_NULL_ARG, 0;
  }
  FILE* f = ctx->stream;
  QoErr e = 0;
  QoUtListClear(r->constraints, e);
  std::string w;
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    if (QoDbUpper(w.substr(0, 3)) == "END") {
      if (!QoDbReadWord(f, w)) break;
      if (QoDbUpper(w) == "ACCESSCONSTRAINTS") return data;
      continue;
    }
    const QoTIvConstraintType* t = TypeOf(path, w.c_str());
    // the value words of an unknown name go with it, so none of them is taken for a name
    const long at = std::ftell(f);
    const std::string text = ValueText(path, f);
    if (!t) continue;
    QoTIvObjConstraint* c = NewEntry(t, err);
    if (!c) return 0;
    if (t->reader) {
      QoErr re = 0;
      void* v = ReadText(t, path, ctx->dir, text, re);
      if (re) {
        QoErr pe;
        // one error, the object, the file's line and the constraint as its continuations:
        // posted as errors of their own they read as the core's
        std::string said = text;
        for (char& ch : said)
          if (ch == '\n') ch = ' ';
        const size_t first = said.find_first_not_of(" \t");
        const std::string why =
            std::string(c->name) + " '" + (first == std::string::npos ? "" : said.substr(first)) +
            "': the value cannot be read, so the constraint never holds until it is set again";
        QoUtErrorPost(QO_IV_ERR_VALUE, kSource, __LINE__, path);
        QoUtErrorPost(QO_IV_ERR_VALUE, QoDbStreamPlaceAt(f, at).c_str(), 0, 0, pe);
        QoUtErrorPost(QO_IV_ERR_VALUE, why.c_str(), 0, 0, pe);
        if (v) {
          if (t->valueFree)
            t->valueFree(v, pe);
          else
            QoMMemFree(v, pe);
        }
        MakePending(c, text, ctx->dir, err);
      } else {
        c->value = v;
      }
    }
    QoUtListAddEntry(c, r->constraints, err);
  }
  // the stream ended before the block's END
  err = QO_ERR_DB_PARSE;
  QoUtErrorPost(err, kSource, __LINE__, path, "the AccessConstraints block has no END");
  return data;
}

int32_t QoIvObjConstraintPending(const void* entry) {
  return IsPending(static_cast<const QoTIvObjConstraint*>(entry)) ? 1 : 0;
}

void QoIvObjConstrReset() {
  QoErr e;
  // Lists handed out earlier by the equipment's Constraints method are invalid after this; the
  // constraints themselves are untouched.
  for (auto& [k, l] : Filters()) QoUtListDeleteShallow(l, e);
  Filters().clear();
}
