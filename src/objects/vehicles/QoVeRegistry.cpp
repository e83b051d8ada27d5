/*
 * Holds the process's table of propagator rows, which starts with the built-in names and no
 * functions. Drivers fill rows by name, then start-up reads the table through the span. The two
 * find functions don't look in this table: they search whichever list the caller passes, so a row
 * is found there only once it has been added to that list.
 */
#include "objects/vehicles/QoVeRegistry.h"

#include <cstring>
#include <vector>

#include "objects/vehicles/QoVeErrors.h"

namespace {

struct Table {
  std::vector<QoTPropagator> rows;
};

std::vector<QoTPropagator> BuiltIn() {
  // The names as vehicle files write their blocks.
  const struct {
    const char* name;
    int32_t kind;
  } names[] = {
      {"GreatArc", 0},    {"TwoBody", 2},     {"J2Perturbation", 2}, {"J4Perturbation", 2},
      {"MSGP4", 2},       {"KELM", 2},        {"KelmPropagator", 2}, {"ExternalMSGP4", 2},
      {"VORL", 2},        {"TOLVIK", 3},      {"Rocket", 1},         {"SimpleAscent", 1},
      {"PyxExternal", 2}, {"ExternalArc", 0}, {"DeadReckon", 4},     {"UnknownProp", 2},
  };
  std::vector<QoTPropagator> rows;
  for (const auto& n : names)
    rows.push_back(
        QoTPropagator{n.name, n.kind, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  return rows;
}

// Built at the first call, so a driver can register at any moment without depending on the order
// in which files are initialised.
Table& Rows() {
  static Table t{BuiltIn()};
  return t;
}

}  // namespace

void QoVeRegisterPropagator(const char* name, int32_t kind, const QoTVePropFns& fns, QoErr& err) {
  err = 0;
  if (!name) {
    err = QO_VE_ERR_NULL;
    return;
  }
  for (QoTPropagator& r : Rows().rows) {
    if (std::strcmp(r.name, name) != 0) continue;
    // "TwoBody" with kind 2 fills the built-in row; with kind 1 it gives the error and leaves the
    // row untouched.
    if (r.kind != kind) {
      err = QO_VE_ERR_ROW_KIND;
      return;
    }
    // All six are replaced together, so a null in fns clears a function attached earlier.
    r.load = fns.load;
    r.save = fns.save;
    r.propagate = fns.propagate;
    r.free = fns.free;
    r.compare = fns.compare;
    r.copy = fns.copy;
    return;
  }
  // Keeps the name pointer, not a copy. Growing the vector can move the rows, so a span taken
  // earlier must not be used after this.
  Rows().rows.push_back(QoTPropagator{name, kind, fns.load, fns.save, fns.propagate, fns.free,
                                      fns.compare, fns.copy});
}

std::span<const QoTPropagator> QoVePropagatorRows() { return Rows().rows; }

void QoVePropagatorRowsResetForTest() { Rows().rows = BuiltIn(); }

const QoTPropagator* QoVeFindPropagator(const QoTList* rows, const char* name, int32_t kind) {
  if (!rows || !name) return nullptr;
  QoErr e = 0;
  int32_t n = QoUtListNumEntries(rows, e);
  // List entries count from 1, so the last one is n itself.
  for (int32_t i = 1; i <= n; ++i) {
    auto* r = static_cast<const QoTPropagator*>(QoUtListGetNthEntry(i, rows, e));
    if (r && r->name && r->kind == kind && std::strcmp(r->name, name) == 0) return r;
  }
  return nullptr;
}

const QoTPropagator* QoVeFindPropagatorByName(const QoTList* rows, const char* name) {
  if (!rows || !name) return nullptr;
  QoErr e = 0;
  int32_t n = QoUtListNumEntries(rows, e);
  for (int32_t i = 1; i <= n; ++i) {
    auto* r = static_cast<const QoTPropagator*>(QoUtListGetNthEntry(i, rows, e));
    if (r && r->name && std::strcmp(r->name, name) == 0) return r;
  }
  return nullptr;
}

// Case matters: "Vorl" becomes "VORL", while "vorl" comes back unchanged. Null is answered as
// null.
const char* QoVeRowNameOfBlock(const char* blockName) {
  if (!blockName) return blockName;
  if (std::strcmp(blockName, "Vorl") == 0) return "VORL";
  if (std::strcmp(blockName, "Tolvik") == 0) return "TOLVIK";
  if (std::strcmp(blockName, "KELMPropagator") == 0) return "KelmPropagator";
  return blockName;
}
