// The registry of availability types: the rules that say when a link between two members of
// a constellation or chain, or a member itself, is available.
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// Rule functions of a type; any may be absent.
using QoTChAvailIntervalsFn = QoTList* (*)(QoWord fromData, QoWord toData, void* typeData,
                                           QoErr& err);
using QoTChAvailSaveFn = void (*)(FILE* stream, void* typeData, QoErr& err);
using QoTChAvailLoadFn = void (*)(FILE* stream, void* typeData);
using QoTChAvailFreeFn = void (*)(void* typeData, QoErr& err);
using QoTChAvailNewFn = void* (*)(QoWord unused, QoErr& err);
using QoTChAvailCopyFn = void* (*)(void* typeData, QoWord unused, QoErr& err);

// Where a type may be used (mask bits).
enum : int32_t {
  QO_CH_AVAIL_NODE = 1,          // a node's own (resource) rule
  QO_CH_AVAIL_LINK = 2,          // a link's rule
  QO_CH_AVAIL_DEFAULT_LINK = 4,  // a node's default rule for its links
};

struct QoTChAvailType {
  char* name;  // owned
  int32_t code;
  int32_t mask;
  QoTChAvailIntervalsFn intervals;
  QoTChAvailSaveFn save;
  QoTChAvailLoadFn load;
  QoTChAvailFreeFn free;
  QoTChAvailNewFn create;
  QoTChAvailCopyFn copy;
};

// Appends a type (with a copy of the name), making the registry on first use. 4000 for a
// missing name.
void QoChRegisterAvailType(const char* name, QoTChAvailIntervalsFn intervals,
                           QoTChAvailNewFn create, QoTChAvailFreeFn free, QoTChAvailLoadFn load,
                           QoTChAvailSaveFn save, QoTChAvailCopyFn copy, int32_t code, int32_t mask,
                           QoErr& err);
// A new list (not owning the entries) of every type in registration order; empty when none.
QoTList* QoChGetAvailTypes(QoErr& err);
// The type of that name, compared without case and with blanks left out; null when none.
const QoTChAvailType* QoChFindAvailType(const char* name);
// Deletes the registry; nothing when none was registered.
void QoChFreeAvailTypes(QoErr& err);
