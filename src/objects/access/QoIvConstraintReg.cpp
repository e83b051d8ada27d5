/*
 * Keeps one sorted list of object classes for the whole process, each entry with its own sorted
 * list of constraint types. Registration creates the outer list and a class's entry when first
 * needed, and the lookups search by name with a key built on the stack. Types and an object's own
 * constraints share one struct, so the same compare and free functions serve both. There is no
 * locking, so registration and release must not run alongside lookups in other threads.
 */
#include "objects/access/QoIvConstraintReg.h"

#include <cstring>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

constexpr char kSource[] = "QoIv";

struct ClassEntry {
  char* name;
  QoTList* types;
};

// Null until the first registration. It is returned by reference so that registration and release
// can replace the pointer itself.
QoTList*& Registry() {
  static QoTList* registry = nullptr;
  return registry;
}

int ClassCompare(const void* a, const void* b) {
  return std::strcmp(static_cast<const ClassEntry*>(a)->name,
                     static_cast<const ClassEntry*>(b)->name);
}

void ClassFree(void* p, QoErr& err) {
  err = 0;
  auto* c = static_cast<ClassEntry*>(p);
  if (!c) return;
  QoErr e;
  QoUtListDelete(c->types, e);
  QoMMemFree(c->name, e);
  QoMMemFree(c, e);
}

ClassEntry* FindClass(const char* className) {
  if (!Registry() || !className) return nullptr;
  // ClassCompare reads only the name, so the key needs no types, and nothing is written through
  // the cast pointer.
  ClassEntry key{const_cast<char*>(className), nullptr};
  QoErr e = 0;
  return static_cast<ClassEntry*>(QoUtListGetEntry(&key, Registry(), e));
}

}  // namespace

int QoIvConstraintNameCompare(const void* a, const void* b) {
  const char* na = static_cast<const QoTIvConstraintType*>(a)->name;
  const char* nb = static_cast<const QoTIvConstraintType*>(b)->name;
  int c = std::strcmp(na ? na : "", nb ? nb : "");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Leaves classes alone, because the entry only borrows that list. Catalogue types are freed here
// too, so a default value given at registration belongs to the type from then on.
void QoIvObjConstraintFree(void* p, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTIvObjConstraint*>(p);
  if (!c) return;
  QoErr e;
  if (c->value) {
    if (c->valueFree)
      c->valueFree(c->value, e);
    else
      QoMMemFree(c->value, e);
  }
  QoMMemFree(c->name, e);
  QoMMemFree(c, e);
}

QoTIvObjConstraint* QoIvObjConstraintCopy(const QoTIvObjConstraint* src, QoErr& err) {
  err = 0;
  if (!src) return nullptr;
  auto* c = static_cast<QoTIvObjConstraint*>(QoMMemAlloc(1, sizeof(QoTIvObjConstraint), err));
  if (!c) return nullptr;
  *c = *src;
  c->name = src->name ? QoDbNewText(src->name, err) : nullptr;
  // The struct copy left this pointing at the source's value. The copy functions reuse or free
  // what they find here, so it must be null before valueCopy runs. Without a copy function the new
  // entry has no value.
  c->value = nullptr;
  if (src->valueCopy && src->value) src->valueCopy(src->value, &c->value, err);
  return c;
}

void QoIvRegisterConstraintType(const char* name, const char* className, QoTIvEvaluator evaluator,
                                int32_t kind, int32_t dimension, QoTIvPrepareFn prepare,
                                QoTIvCleanupFn cleanup, QoTIvReadFn reader, QoTIvPrintFn printer,
                                QoTIvValueCopyFn valueCopy, QoTIvValueFreeFn valueFree,
                                int32_t priority, double step, int32_t keepBoth,
                                int32_t defaultPresent, void* value, uint32_t statesNeeded,
                                QoTList* classes, QoErr& err) {
  err = 0;
  if (!className || !name) {
    QoErr e;
    QoUtErrorPost(QO_IV_ERR_NULL_ARG, kSource, __LINE__, 0, e);
    err = QO_IV_ERR_NULL_ARG;
    return;
  }
  if (!Registry()) {
    Registry() = QoUtListCreate(ClassFree, ClassCompare, QO_LIST_SORTED, err);
    if (err) return;
  }
  ClassEntry* entry = FindClass(className);
  if (!entry) {
    entry = static_cast<ClassEntry*>(QoMMemAlloc(1, sizeof(ClassEntry), err));
    if (!entry) return;
    entry->name = QoDbNewText(className, err);
    entry->types =
        QoUtListCreate(QoIvObjConstraintFree, QoIvConstraintNameCompare, QO_LIST_SORTED, err);
    if (err) {
      QoErr e;
      ClassFree(entry, e);
      return;
    }
    QoUtListAddEntry(entry, Registry(), err);
  }
  auto* t = static_cast<QoTIvConstraintType*>(QoMMemAlloc(1, sizeof(QoTIvConstraintType), err));
  if (!t) return;
  t->name = QoDbNewText(name, err);
  t->kind = kind;
  t->keepBoth = keepBoth;
  t->defaultPresent = defaultPresent;
  t->statesNeeded = statesNeeded;
  t->priority = priority;
  t->dimension = dimension;
  // A step of 0 becomes 0.001, 1 becomes 0.51 and 0.34 stays as it is.
  t->step = step < 0.001 ? 0.001 : step > 0.51 ? 0.51 : step;
  t->evaluator = evaluator;
  t->prepare = prepare;
  t->cleanup = cleanup;
  t->printer = printer;
  t->reader = reader;
  t->valueFree = valueFree;
  t->valueCopy = valueCopy;
  t->classes = classes;
  t->value = value;
  QoUtListAddEntry(t, entry->types, err);
}

QoTList* QoIvConstraintTypesOf(const char* className) {
  ClassEntry* c = FindClass(className);
  return c ? c->types : nullptr;
}

const QoTIvConstraintType* QoIvFindConstraintType(const char* className, const char* name) {
  QoTList* types = QoIvConstraintTypesOf(className);
  if (!types || !name) return nullptr;
  QoTIvConstraintType key{};
  key.name = const_cast<char*>(name);
  QoErr e = 0;
  return static_cast<const QoTIvConstraintType*>(QoUtListGetEntry(&key, types, e));
}

// Pointers handed out by the lookups are dead after this. The reset to null lets a later
// registration build a new registry.
void QoIvFreeConstraintTypes(QoErr& err) {
  err = 0;
  if (Registry()) QoUtListDelete(Registry(), err);
  Registry() = nullptr;
}
