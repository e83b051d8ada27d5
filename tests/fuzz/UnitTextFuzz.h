// The text harnesses of the units framework. An input is two unit ids and a text: the
// first picks a unit of the harness's dimensions, the second the unit of the same
// dimension to convert into, and the text is converted as a typed or read value would be,
// then the answer is converted back.
#pragma once
#include <cstdlib>
#include <ctime>
#include <vector>

#include "FuzzSupport.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"

namespace pyxfuzz {

struct UnitChoice {
  QoTUtDimension* dim;
  int32_t from;
  int32_t to;
  std::string text;
};

// The units of every registered dimension of the given kind, registered once per process.
inline const std::vector<QoTUtUnit*>& UnitsOfKind(int32_t kind) {
  static std::vector<QoTUtUnit*> units[QO_DIM_RESERVED];
  static const bool registered = [] {
    // local dates are read in a fixed zone, so an input always means the same
    setenv("TZ", "UTC", 1);
    tzset();
    QoErr err;
    QoPyxInitUnits(err);
    const QoTList* reg = QoUtUnitsGetRegistry();
    int32_t n = reg ? QoUtListNumEntries(const_cast<QoTList*>(reg), err) : 0;
    for (int32_t i = 1; i <= n; ++i) {
      auto* d =
          static_cast<QoTUtDimension*>(QoUtListGetNthEntry(i, const_cast<QoTList*>(reg), err));
      if (!d || !d->units || d->kind < 0 || d->kind >= QO_DIM_RESERVED) continue;
      int32_t m = QoUtListNumEntries(d->units, err);
      for (int32_t j = 1; j <= m; ++j)
        units[d->kind].push_back(static_cast<QoTUtUnit*>(QoUtListGetNthEntry(j, d->units, err)));
    }
    return true;
  }();
  (void)registered;
  return units[kind];
}

// A unit id in the input's next two bytes (little-endian): the unit with that id when the
// list has it, else the one at that place modulo the list's length.
inline QoTUtUnit* Pick(const std::vector<QoTUtUnit*>& units, const uint8_t* p) {
  int32_t v = p[0] | p[1] << 8;
  for (QoTUtUnit* u : units)
    if (u->id == v) return u;
  return units[static_cast<size_t>(v) % units.size()];
}

// Reads the two unit ids; false for an input too short to hold them.
inline bool Choose(int32_t kind, const uint8_t* data, size_t size, UnitChoice& c) {
  const auto& units = UnitsOfKind(kind);
  if (size < 4 || units.empty()) return false;
  QoTUtUnit* from = Pick(units, data);
  QoErr err;
  c.dim = QoUtUnitsFindDimension(from->dimId, err);
  if (!c.dim || !c.dim->units) return false;
  std::vector<QoTUtUnit*> same;
  for (int32_t j = 1; j <= QoUtListNumEntries(c.dim->units, err); ++j)
    same.push_back(static_cast<QoTUtUnit*>(QoUtListGetNthEntry(j, c.dim->units, err)));
  c.from = from->id;
  c.to = Pick(same, data + 2)->id;
  c.text = Bytes(data + 4, size - 4);
  return true;
}

// Converts the text and its answer back; writers get buffers of exactly the promised size,
// so that a longer text shows.
inline void ConvertBothWays(const UnitChoice& c) {
  std::vector<char> out(QO_UT_TEXT_SIZE), back(QO_UT_TEXT_SIZE);
  QoErr err;
  QoUtUnitsConvertText(c.text.c_str(), c.from, out.data(), c.to, err);
  if (err) return;
  QoUtUnitsConvertText(out.data(), c.to, back.data(), c.from, err);
  QoUtUnitsConvertString(c.text.c_str(), c.from, out.data(), c.to, err);
}

// The caches that a text may fill, emptied between inputs.
inline void ResetUnitTexts() {
  QoUtDateTextResetForTest();
  QoUtDateResetForTest();
}

// Reads the input's units and converts its text both ways; false for an input too short.
inline bool StartText(int32_t kind, const uint8_t* data, size_t size, UnitChoice& c) {
  if (!Choose(kind, data, size, c)) return false;
  QuietPosts();
  ResetUnitTexts();
  ConvertBothWays(c);
  return true;
}

}  // namespace pyxfuzz
