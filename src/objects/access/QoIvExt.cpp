/*
 * Gives objects their access constraints and answers requests about them by method name. The NEW
 * handler builds a record around a sorted constraint list, later handlers get that record back
 * through their data word, and UNLOAD frees it. Constraint types are looked up by class; where an
 * object's own class lacks one, the search climbs to its ancestors as long as they allow access.
 * The record's ownsList flag decides whether its list may be deleted with it. The access class
 * list and the filtered constraint list are shared by the whole process until QoIvExtReset drops
 * them.
 */
#include "objects/access/QoIvExt.h"

#include <cstring>
#include <string>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/access/QoIvOps.h"

namespace {

constexpr char kSource[] = "QoIv";

// Sorted names of the classes that take part in access. The list is created without a free
// function, so the name copies in it must be freed by hand before it is cleared or deleted.
QoTList*& ClassList() {
  static QoTList* list = nullptr;
  return list;
}
// True once the class list was built with a root path, so that classes refused under that root are
// left out. While it is false, QoIvAccessClassesHandler still tries for a better list.
bool& ClassListChecked() {
  static bool checked = false;
  return checked;
}
// Scratch list behind ConstraintsEquipment. Its entries belong to the objects' own lists, so it
// must not free them.
QoTList*& FilterList() {
  static QoTList* list = nullptr;
  return list;
}

QoTIvObjConstraints* Rec(QoWord data) { return reinterpret_cast<QoTIvObjConstraints*>(data); }

// Drops the last class and name pair: "/Scenario/S/Satellite/A" gives "/Scenario/S". That in turn
// gives an empty string, which ends the upward walks.
std::string ParentPath(const char* path) {
  std::string p = path ? path : "";
  size_t a = p.find_last_of('/');
  if (a == std::string::npos || a == 0) return "";
  size_t b = p.find_last_of('/', a - 1);
  if (b == std::string::npos) return "";
  return p.substr(0, b);
}

// An empty path, a zero answer and an error in asking all count as refusal, so a walk up the tree
// stops at the first ancestor that does not clearly agree.
bool Allowed(const std::string& path) {
  QoErr e = 0;
  return !path.empty() && ExecFirst(path.c_str(), QO_LOCAL, "AccessAllowed", 0, e) != 0 && e == 0;
}

QoTList* NewObjList(QoErr& err) {
  return QoUtListCreate(QoIvObjConstraintFree, QoIvConstraintNameCompare, QO_LIST_SORTED, err);
}

// A new entry of the type: its own name copy, the value copied when the type holds one.
QoTIvObjConstraint* EntryOf(const QoTIvConstraintType* t, bool copyValue, QoErr& err) {
  auto* c = static_cast<QoTIvObjConstraint*>(QoMMemAlloc(1, sizeof(QoTIvObjConstraint), err));
  if (!c) return nullptr;
  *c = *t;
  // The assignment above also copied the type's name and value pointers. Both are replaced here,
  // or freeing the entry would free memory that belongs to the type.
  c->name = QoDbNewText(t->name ? t->name : "", err);
  c->value = nullptr;
  if (copyValue && t->value) {
    // A type that holds a value but has no copy hook leaves the entry's value null rather than
    // sharing the type's pointer.
    if (t->valueCopy) t->valueCopy(t->value, &c->value, err);
  }
  return c;
}

// Empties the value slot but keeps the entry in its list. The slot is set to null so that a copy
// that fails afterwards leaves no pointer to freed memory.
void ReleaseValue(QoTIvObjConstraint* c) {
  QoErr e;
  if (c->value) {
    if (c->valueFree)
      c->valueFree(c->value, e);
    else
      QoMMemFree(c->value, e);
  }
  c->value = nullptr;
}

// Returns the first entry of that name. SetConstraint can add several of one name through
// addAnother, and the later ones are not reachable here.
QoTIvObjConstraint* FindEntry(QoTList* list, const char* name) {
  for (int32_t i = 0; list && name && i < list->count; ++i) {
    auto* c = static_cast<QoTIvObjConstraint*>(list->entries[i]);
    if (c->name && std::strcmp(c->name, name) == 0) return c;
  }
  return nullptr;
}

// The nearest definition wins: the object's own class is tried first, then the class of each
// ancestor, until one knows the name or an ancestor refuses access.
const QoTIvConstraintType* Def(const char* path, const char* name) {
  std::string p = path ? path : "";
  while (!p.empty()) {
    QoErr e = 0;
    const char* cls = QoUtGetClassName(p.c_str(), e);
    if (const QoTIvConstraintType* t = QoIvFindConstraintType(cls, name)) return t;
    p = ParentPath(p.c_str());
    if (!Allowed(p)) return nullptr;
  }
  return nullptr;
}

bool ListHas(const QoTList* l, const char* name) {
  for (int32_t i = 0; l && i < l->count; ++i)
    if (std::strcmp(static_cast<const QoTIvConstraintType*>(l->entries[i])->name, name) == 0)
      return true;
  return false;
}

bool ClassIn(const QoTList* classes, const char* cls) {
  for (int32_t i = 0; classes && cls && i < classes->count; ++i)
    if (std::strcmp(static_cast<const char*>(classes->entries[i]), cls) == 0) return true;
  return false;
}

// Pairs path and its ancestors with other and its ancestors. The climb of other passes top as
// false, so that path is climbed from the outermost level alone and no pair comes up twice. With P
// under Q and O under R, the order is P-O, P-R, Q-O, Q-R.
void Available(const char* path, const char* other, bool top, QoTList* out, QoErr& err) {
  QoErr e = 0;
  // The class name comes in a buffer the next call reuses: keep a copy of each.
  const char* c = QoUtGetClassName(path, e);
  const std::string cls = c ? c : "";
  e = 0;
  const char* oc = other ? QoUtGetClassName(other, e) : nullptr;
  const std::string otherCls = oc ? oc : "";
  QoTList* types = QoIvConstraintTypesOf(cls.c_str());
  for (int32_t i = 0; types && i < types->count; ++i) {
    auto* t = static_cast<QoTIvConstraintType*>(types->entries[i]);
    // With a second object given, a type counts only if it lists that object's class among its
    // partners.
    if (other && !ClassIn(t->classes, otherCls.c_str())) continue;
    // Nearer pairs are visited first, so a type of the same name from further up does not replace
    // the one already found. The list takes the type pointer itself, not a copy.
    if (!ListHas(out, t->name)) QoUtListAddEntry(t, out, err);
  }
  if (other) {
    const std::string op = ParentPath(other);
    if (Allowed(op)) Available(path, op.c_str(), false, out, err);
  }
  if (top) {
    const std::string pp = ParentPath(path);
    if (Allowed(pp)) Available(pp.c_str(), other, true, out, err);
  }
}

QoWord New(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTIvObjConstraints*>(QoMMemAlloc(1, sizeof(QoTIvObjConstraints), err));
  if (!r) return 0;
  r->ownsList = 1;
  r->constraints = NewObjList(err);
  QoErr e = 0;
  // Trouble with the defaults goes to a local status: the object is still created, with the
  // constraints that could be added.
  QoIvDefaultConstraints(path, r->constraints, e);
  return reinterpret_cast<QoWord>(r);
}

QoWord NewEquipment(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoWord w = New(path, data, arg, err);
  if (!w) return 0;
  QoErr e = 0;
  // equipment inherits its carrier's line of sight
  auto* t = reinterpret_cast<const QoTIvConstraintType*>(
      ExecFirst(path, QO_UP, "ConstraintDef", reinterpret_cast<QoWord>("LineOfSight"), e));
  if (t && !e) {
    QoTIvObjConstraint* c = EntryOf(t, false, e);
    if (c) {
      c->value = t->value;
      QoUtListAddEntry(c, Rec(w)->constraints, e);
    }
  }
  return w;
}

QoWord Unload(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTIvObjConstraints* r = Rec(data);
  if (!r) return 0;
  QoErr e;
  // A list handed in through SetConstraints belongs to its caller and must outlive this record.
  if (r->ownsList) QoUtListDelete(r->constraints, e);
  QoMMemFree(r, e);
  return 0;
}

QoWord AccessAllowed(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    QoErr e;
    QoUtErrorPost(QO_IV_ERR_NULL_ARG, kSource, 529, 0, e);
    return err = QO_IV_ERR_NULL_ARG, 0;
  }
  QoErr e = 0;
  // The class test comes first, so an object of a class outside the access list is refused without
  // asking its handlers.
  if (!QoIvIsAccessClass(QoUtGetClassName(path, e), e)) return 0;
  e = 0;
  const QoWord invalid = ExecFirst(path, QO_UPLOCAL, "InvalidAccessObject", 0, e);
  // nobody on the way answers: the object is not refused
  if (e == QO_ERR_NO_HANDLER || e == QO_ERR_NO_PATH) e = 0;
  // Other errors are passed on even though the answer may still be 1, so callers must check the
  // status as well, as Allowed does.
  err = e;
  return invalid == 0 ? 1 : 0;
}

QoWord Access(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTIvAccessRequest*>(arg);
  if (!req || !req->toPath) {
    QoErr e;
    QoUtErrorPost(QO_IV_ERR_NULL_ARG, kSource, __LINE__, 0, e);
    return err = QO_IV_ERR_NULL_ARG, 0;
  }
  // The answer is the path of the access instance, not a pointer to the access itself.
  QoTIvAccess* r = QoIvGetAccess(path, req->toPath, req->considered, req->stageMode, req->temporary,
                                 req->reuse, err);
  // a failed computation answers no access path: the bulk listings must not show it
  if (!r || err) return 0;
  QoErr e = 0;
  return reinterpret_cast<QoWord>(QoUtGetInstPath(reinterpret_cast<QoWord>(r), e));
}

// Serves both AddConstraint and SetConstraint. An existing entry of that name gets its value
// replaced in place, which leaves the sorted order intact; with addAnother set, or no such entry,
// a new one is made from the type's definition.
QoWord SetConstraint(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvObjConstraints* r = Rec(data);
  auto* ed = reinterpret_cast<const QoTIvConstraintEdit*>(arg);
  if (!r || !ed || !ed->name) return err = QO_IV_ERR_NULL_ARG, 0;
  QoTIvObjConstraint* c = ed->addAnother ? nullptr : FindEntry(r->constraints, ed->name);
  bool made = false;
  if (c) {
    ReleaseValue(c);
  } else {
    QoErr e = 0;
    // Asking through the method rather than calling Def directly lets another handler of
    // ConstraintDef on the object answer.
    auto* t = reinterpret_cast<const QoTIvConstraintType*>(
        ExecFirst(path, QO_LOCAL, "ConstraintDef", reinterpret_cast<QoWord>(ed->name), e));
    if (!t) return err = QO_IV_ERR_NOT_USABLE, 0;
    c = EntryOf(t, false, err);
    if (!c) return 0;
    made = true;
  }
  // Without a copy hook, or with a null value, the given word is stored as it is, and a later
  // ReleaseValue acts on that same pointer.
  if (c->valueCopy && ed->value)
    c->valueCopy(ed->value, &c->value, err);
  else
    c->value = ed->value;
  if (made) QoUtListAddEntry(c, r->constraints, err);
  return 0;
}

QoWord ConstraintDef(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const char* name = reinterpret_cast<const char*>(arg);
  if (!path || !name) return err = QO_IV_ERR_NULL_ARG, 0;
  return reinterpret_cast<QoWord>(Def(path, name));
}

QoWord Constraints(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(Rec(data)->constraints) : 0;
}

// The full list goes back unless the object answers Scheduling with a nonzero value and holds a
// FieldOfView entry. Otherwise both field of view constraints are left out of a shared list, which
// the next filtered request overwrites, so the caller must neither keep nor free it.
QoWord ConstraintsEquipment(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvObjConstraints* r = Rec(data);
  if (!r) return 0;
  QoErr e = 0;
  const QoWord scheduling = ExecFirst(path, QO_LOCAL, "Scheduling", 0, e);
  if (!scheduling || e || !FindEntry(r->constraints, "FieldOfView"))
    return Constraints(path, data, arg, err);
  if (!FilterList())
    FilterList() = QoUtListCreate(QoUtListNoFree, QoIvConstraintNameCompare, QO_LIST_SORTED, e);
  QoUtListReset(FilterList(), e);
  QoUtListClear(FilterList(), e);
  for (int32_t i = 0; i < r->constraints->count; ++i) {
    auto* c = static_cast<QoTIvObjConstraint*>(r->constraints->entries[i]);
    if (std::strcmp(c->name, "FieldOfView") != 0 && std::strcmp(c->name, "AtFieldOfView") != 0)
      QoUtListAddEntry(c, FilterList(), e);
  }
  return reinterpret_cast<QoWord>(FilterList());
}

// Answers the address of a shared flag, not the flag itself, so the returned word is nonzero even
// when the constraint is absent. Read it before the next call changes it.
QoWord ConstraintSet(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  static int32_t result = 0;
  result =
      Rec(data) && FindEntry(Rec(data)->constraints, reinterpret_cast<const char*>(arg)) ? 1 : 0;
  return reinterpret_cast<QoWord>(&result);
}

// Replaces the list with deep copies of the source's entries. The record owns the new list even if
// it had borrowed the old one, and a null source leaves it empty.
QoWord CopyConstraints(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvObjConstraints* r = Rec(data);
  auto* src = reinterpret_cast<QoTList*>(arg);
  if (!r) return 0;
  QoErr e;
  if (r->ownsList) QoUtListDelete(r->constraints, e);
  r->constraints = NewObjList(err);
  r->ownsList = 1;
  for (int32_t i = 0; src && i < src->count && !err; ++i) {
    QoTIvObjConstraint* c =
        QoIvObjConstraintCopy(static_cast<const QoTIvObjConstraint*>(src->entries[i]), err);
    if (c) QoUtListAddEntry(c, r->constraints, err);
  }
  return 0;
}

// Borrows the caller's list instead of copying it. With ownsList at 0 neither UNLOAD nor a later
// replacement deletes it, and edits made through this object land in the caller's list.
QoWord SetConstraints(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvObjConstraints* r = Rec(data);
  if (!r) return 0;
  QoErr e;
  if (r->ownsList && r->constraints != reinterpret_cast<QoTList*>(arg))
    QoUtListDelete(r->constraints, e);
  r->constraints = reinterpret_cast<QoTList*>(arg);
  r->ownsList = 0;
  return 0;
}

QoWord DelConstraint(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTIvObjConstraints* r = Rec(data);
  // The argument here points to a name pointer, unlike GetConstraint and ConstraintSet, which take
  // the name itself.
  const char* name = arg ? *reinterpret_cast<const char* const*>(arg) : nullptr;
  if (!r || !name) return 0;
  for (int32_t i = 0; i < r->constraints->count; ++i) {
    auto* c = static_cast<QoTIvObjConstraint*>(r->constraints->entries[i]);
    if (std::strcmp(c->name, name) == 0) {
      // Stops after one deletion: the list has shifted, and further entries of the same name stay.
      QoUtListDeleteNthEntry(i + 1, r->constraints, err);  // counted from 1
      break;
    }
  }
  return 0;
}

QoWord DelConstraints(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (Rec(data)) QoUtListClear(Rec(data)->constraints, err);
  return 0;
}

QoWord GetConstraint(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(
                         FindEntry(Rec(data)->constraints, reinterpret_cast<const char*>(arg)))
                   : 0;
}

// The returned list is new on each call, but its entries are the registered types themselves:
// release the list without freeing them.
QoWord GetAvailConstraints(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (!path) return err = QO_IV_ERR_NULL_ARG, 0;
  QoTList* out = QoUtListCreate(QoUtListNoFree, QoIvConstraintNameCompare, QO_LIST_SORTED, err);
  if (!out) return 0;
  Available(path, reinterpret_cast<const char*>(arg), true, out, err);
  return reinterpret_cast<QoWord>(out);
}

// The two tables differ in their NEW and Constraints rows alone, so a method added here reaches
// both plain objects and equipment.
#define QO_IV_EXT_ROWS(NEWFN, CONSTRAINTSFN)                                                \
  {"NEW", NEWFN, 0}, {"UNLOAD", Unload, 0}, {"Access", Access, 0},                          \
      {"AccessAllowed", AccessAllowed, 0}, {"AddConstraint", SetConstraint, 0},             \
      {"ConstraintDef", ConstraintDef, 0}, {"Constraints", CONSTRAINTSFN, 0},               \
      {"ConstraintSet", ConstraintSet, 0}, {"CopyConstraints", CopyConstraints, 0},         \
      {"DelConstraint", DelConstraint, 0}, {"DelConstraints", DelConstraints, 0},           \
      {"GetAvailConstraints", GetAvailConstraints, 0}, {"GetConstraint", GetConstraint, 0}, \
      {"SetConstraint", SetConstraint, 0}, {"SetConstraints", SetConstraints, 0},

const QoTMethod kPlain[] = {QO_IV_EXT_ROWS(New, Constraints)};
const QoTMethod kEquipment[] = {QO_IV_EXT_ROWS(NewEquipment, ConstraintsEquipment)};

}  // namespace

const QoTMethod* QoIvExtMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kPlain / sizeof kPlain[0]);
  return kPlain;
}

const QoTMethod* QoIvExtEquipmentMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kEquipment / sizeof kEquipment[0]);
  return kEquipment;
}

// Empties the list before filling it, so earlier constraints are lost. Types come from the
// object's own class, without the climb to ancestors that Def makes.
void QoIvDefaultConstraints(const char* path, QoTList* list, QoErr& err) {
  err = 0;
  if (!path || !list) return void(err = QO_IV_ERR_NULL_ARG);
  QoUtListClear(list, err);
  QoErr e = 0;
  QoTList* types = QoIvConstraintTypesOf(QoUtGetClassName(path, e));
  for (int32_t i = 0; types && i < types->count && !err; ++i) {
    auto* t = static_cast<const QoTIvConstraintType*>(types->entries[i]);
    if (t->defaultPresent != 1) continue;
    QoTIvObjConstraint* c = EntryOf(t, true, err);
    if (c) QoUtListAddEntry(c, list, err);
  }
}

// Rebuilds the list in place, so the list pointer stays valid while the names in it are freed and
// made anew. Without a root no class can be asked whether it is refused, and the result counts as
// unchecked.
static void BuildClassList(const char* root, QoErr& err) {
  QoErr e = 0;
  if (!ClassList())
    ClassList() = QoUtListCreate(QoUtListNoFree, QoUtListCmpString, QO_LIST_SORTED, err);
  if (!ClassList()) return;
  QoErr fe;
  for (int32_t i = 0; i < ClassList()->count; ++i) QoMMemFree(ClassList()->entries[i], fe);
  QoUtListClear(ClassList(), fe);
  int32_t n = 0;
  const char** names = QoUtGetClassDefNames(&n, e);
  for (int32_t i = 0; names && i < n; ++i) {
    e = 0;
    if (!QoUtClassHasExt(names[i], "AccessConstraints", e)) continue;
    if (root) {
      // The question goes to a class path rather than an object: root "/Scenario/S" and class
      // "Satellite" give "/Scenario/S/Satellite". A class is dropped only on a nonzero answer
      // without error, so one that has no handler for it stays.
      const std::string cp = std::string(root) + "/" + names[i];
      e = 0;
      if (ExecFirst(cp.c_str(), QO_LOCAL, "InvalidAccessObject", 0, e) != 0 && e == 0) continue;
    }
    QoUtListAddEntry(QoDbNewText(names[i], e), ClassList(), err);
  }
  QoMMemFree(names, fe);
  ClassListChecked() = root != nullptr;
}

// Builds an unchecked list if none exists yet. Do not hold on to its name pointers, since
// QoIvAccessClassesHandler may later rebuild it.
QoTList* QoIvAccessClasses(QoErr& err) {
  err = 0;
  if (!ClassList()) BuildClassList(nullptr, err);
  return ClassList();
}

QoWord QoIvAccessClassesHandler(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!ClassListChecked()) {
    QoErr e = 0;
    // The answered path is a heap copy that this handler must free. If no root can be had, an
    // existing unchecked list is kept and the next call tries again.
    char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e));
    if (root && !e)
      BuildClassList(root, err);
    else if (!ClassList())
      BuildClassList(nullptr, err);
    QoMMemFree(root, e);
  }
  return reinterpret_cast<QoWord>(ClassList());
}

// A null class name is simply not an access class: it answers 0 without an error.
int32_t QoIvIsAccessClass(const char* className, QoErr& err) {
  err = 0;
  if (!className) return 0;
  QoTList* l = QoIvAccessClasses(err);
  for (int32_t i = 0; l && i < l->count; ++i)
    if (std::strcmp(static_cast<const char*>(l->entries[i]), className) == 0) return 1;
  return 0;
}

// The names go first because the shallow delete leaves entries alone; the filter list's entries
// stay with their objects. Clearing the pointers and the flag makes the next request build
// everything afresh.
void QoIvExtReset() {
  QoErr e;
  if (ClassList()) {
    for (int32_t i = 0; i < ClassList()->count; ++i) QoMMemFree(ClassList()->entries[i], e);
    QoUtListDeleteShallow(ClassList(), e);
  }
  ClassList() = nullptr;
  ClassListChecked() = false;
  if (FilterList()) QoUtListDeleteShallow(FilterList(), e);
  FilterList() = nullptr;
}
