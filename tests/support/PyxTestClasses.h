// Classes of the object system defined from their method tables, as start-up defines them:
// the first table defines a class, the others join it in order.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtObject.h"

namespace pyxtest {

using MethodTable = std::function<const QoTMethod*(int32_t*)>;

// NEW and UNLOAD of a stand-in class whose objects each hold a record of their own (so that
// an object's data names it alone).
template <class R = int32_t>
QoWord RecordNew(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoMMemNew<R>(err));
}
inline QoWord RecordUnload(const char*, QoWord data, QoWord, QoErr& err) {
  QoMMemFree(reinterpret_cast<void*>(data), err);
  return 0;
}

// Adds the methods of each table to the class defined before, in order; stops at the first
// error and leaves it in `err`.
inline void AddClassTables(const char* name, const std::vector<MethodTable>& tables, QoErr& err) {
  err = 0;
  for (size_t k = 0; k < tables.size() && !err; ++k) {
    int32_t n = 0;
    const QoTMethod* m = tables[k](&n);
    QoUtAddClassMethods(name, m, n, err);
  }
}

// Defines the class from the first table and adds the others; stops at the first error.
inline QoTHandle DefineClassTables(const char* name, const std::vector<MethodTable>& tables,
                                   QoErr& err) {
  err = 0;
  QoTHandle h{};
  if (tables.empty()) return h;
  int32_t n = 0;
  const QoTMethod* m = tables[0](&n);
  h = QoUtDefineClass(name, m, n, err);
  if (!err) AddClassTables(name, {tables.begin() + 1, tables.end()}, err);
  return h;
}

}  // namespace pyxtest
