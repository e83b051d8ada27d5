// A command set as a table: the command words an object takes and the handler of each, tried
// in the table's order. The handler's form is the set's own.
#pragma once
#include <cstddef>
#include <cstring>

#include "core/QoTypes.h"

struct QoTRmtMsg;

template <class Fn>
struct QoTRmtCmdRow {
  const char* word;
  Fn fn;
  size_t prefix = 0;  // compare only so many characters; 0: the whole word
};

// The first row that takes the (upper-case) word, or null.
template <class Fn, size_t N>
const QoTRmtCmdRow<Fn>* QoRmtFindCmd(const QoTRmtCmdRow<Fn> (&rows)[N], const char* word) {
  for (const QoTRmtCmdRow<Fn>& r : rows)
    if (r.prefix ? std::strncmp(word, r.word, r.prefix) == 0 : std::strcmp(word, r.word) == 0)
      return &r;
  return nullptr;
}

// The handler form of the object command sets: the object's path and data, the command.
using QoRmtCmdFn = void (*)(const char* path, QoWord data, QoTRmtMsg* m);
