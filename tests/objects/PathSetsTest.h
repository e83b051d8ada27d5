// A vehicle's path given the element sets of its propagator by hand, as a load would leave it.
#pragma once
#include <cstring>
#include <initializer_list>

#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVehicle.h"

namespace vetest {

// The path's propagator `prop` of that kind, its sets in `list` (which takes them), and the
// current set a copy of the first one (made by `copy`, released by `free`).
template <class Set>
void GivePathSets(QoTVePath& p, int32_t kind, const char* prop, QoTList* list,
                  std::initializer_list<Set*> sets, void (*copy)(const void*, void**, QoErr&),
                  QoTPropFreeFn free) {
  QoErr err = 0;
  p.kind = kind;
  p.propName = static_cast<char*>(QoMMemAlloc(std::strlen(prop) + 1, 1, err));
  std::strcpy(p.propName, prop);
  p.elemSets = list;
  for (Set* s : sets) QoUtListAddEntry(s, p.elemSets, err);
  void* first = nullptr;
  copy(*sets.begin(), &first, err);
  p.propData = first;
  p.propDataFree = free;
  p.elemIndex = 1;
}

}  // namespace vetest
