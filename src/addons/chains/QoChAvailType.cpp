/*
 * Keeps a process-wide list of availability types, each a name, a code, a mask and a set of
 * functions, and finds them by name. Types are registered first, and lookups then return pointers
 * into the list, so these hold only until it is freed.
 */
#include "addons/chains/QoChAvailType.h"

#include <cctype>
#include <string>

#include "addons/chains/QoChErrors.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"

namespace {

constexpr char kSource[] = "QoChAvailType";

// Returns a reference, so that registering can create the list and freeing can set it back to
// null.
QoTList*& Registry() {
  static QoTList* list = nullptr;
  return list;
}

void FreeEntry(void* p, QoErr& err) {
  err = 0;
  auto* t = static_cast<QoTChAvailType*>(p);
  if (!t) return;
  QoErr e;
  QoMMemFree(t->name, e);
  QoMMemFree(t, e);
}

// Names match whatever their case and spacing: "Lat Bounds" is "LATBOUNDS".
std::string Key(const char* s) {
  std::string k;
  for (; s && *s; ++s)
    if (!std::isspace(static_cast<unsigned char>(*s)))
      k += static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
  return k;
}

}  // namespace

void QoChRegisterAvailType(const char* name, QoTChAvailIntervalsFn intervals,
                           QoTChAvailNewFn create, QoTChAvailFreeFn free, QoTChAvailLoadFn load,
                           QoTChAvailSaveFn save, QoTChAvailCopyFn copy, int32_t code, int32_t mask,
                           QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_CH_ERR_NULL_ARG;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return;
  }
  QoTList*& reg = Registry();
  if (!reg) reg = QoUtListCreate(FreeEntry, nullptr, QO_LIST_APPEND, err);
  if (!reg) return;
  auto* t = static_cast<QoTChAvailType*>(QoMMemAlloc(1, sizeof(QoTChAvailType), err));
  if (!t) return;
  // The name is copied, so the caller's text need not outlive the call.
  t->name = QoDbNewText(name, err);
  if (!t->name) {
    QoErr e;
    QoMMemFree(t, e);
    return;
  }
  t->code = code;
  t->mask = mask;
  t->intervals = intervals;
  t->save = save;
  t->load = load;
  t->free = free;
  t->create = create;
  t->copy = copy;
  QoUtListAddEntry(t, reg, err);
  // The list did not take the entry, so the entry and its name are freed here.
  if (err) {
    QoErr e;
    FreeEntry(t, e);
  }
}

QoTList* QoChGetAvailTypes(QoErr& err) {
  err = 0;
  // The new list does not own its entries: deleting it leaves the registered types alone.
  QoTList* out = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  const QoTList* reg = Registry();
  for (int32_t i = 0; out && reg && i < reg->count && !err; ++i)
    QoUtListAddEntry(reg->entries[i], out, err);
  return out;
}

const QoTChAvailType* QoChFindAvailType(const char* name) {
  const QoTList* reg = Registry();
  if (!reg || !name) return nullptr;
  const std::string key = Key(name);
  for (int32_t i = 0; i < reg->count; ++i) {
    auto* t = static_cast<const QoTChAvailType*>(reg->entries[i]);
    // The first match wins, so a later type with the same key is never found by name.
    if (Key(t->name) == key) return t;
  }
  return nullptr;
}

// Matrix cells keep pointers to these entries and need them to free their data, so free the
// matrices first.
void QoChFreeAvailTypes(QoErr& err) {
  err = 0;
  QoTList*& reg = Registry();
  if (!reg) return;
  QoUtListDelete(reg, err);
  reg = nullptr;
}
