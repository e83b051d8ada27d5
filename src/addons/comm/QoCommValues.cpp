/*
 * Holds one fixed range per kind of value and words the refusal of a value outside it; an empty
 * string means the value is accepted. The kind picks a row of bounds, which either goes back to
 * the caller as plain numbers or, with its unit, into the general range check. The refusal text
 * names just those bounds that are finite.
 */
#include "addons/comm/QoCommValues.h"

#include <cmath>
#include <cstdio>

namespace {

struct Rule {
  double lo, hi;
  bool loOpen;       // the lower bound itself is refused
  const char* unit;  // shown after the bounds
};

const Rule& RuleOf(QoTCommValue kind) {
  // The enum value is the index, unchecked, so a row must stand at the same place as its kind in
  // QoTCommValue.
  static const Rule kRules[] = {
      {0.0, 1.0e11, true, " Hz"},        // frequency
      {0.0, HUGE_VAL, true, " bits/s"},  // data rate
      {0.0, HUGE_VAL, true, " Hz"},      // bandwidth
      {-1000.0, 1000.0, false, " dBW/m^2"}, {-HUGE_VAL, HUGE_VAL, false, ""},
      {0.0, 100.0, true, " percent"},       {-300.0, 300.0, false, " dBW"},
      {-300.0, 300.0, false, " dB"},        {-300.0, 300.0, false, " dB/K"},
      {0.0, 100.0, false, " dB"},
  };
  return kRules[kind];
}

std::string Number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

}  // namespace

std::string QoCommRangeRefusal(const std::string& field, double value, double lo, double hi,
                               bool loOpen, const char* unit) {
  if (!std::isfinite(value))
    return field + " " + Number(value) + " is refused: it must be a finite number";
  // An outage of 0 percent is refused here because its lower bound is open; 0 dB of noise figure
  // passes.
  const bool low = loOpen ? !(value > lo) : value < lo;
  if (!low && !(value > hi)) return {};
  std::string range;
  if (std::isfinite(lo)) range = std::string(loOpen ? "above " : "at least ") + Number(lo);
  if (std::isfinite(hi)) range += (range.empty() ? "at most " : " and at most ") + Number(hi);
  return field + " " + Number(value) + " is refused: it must be " + range + (unit ? unit : "");
}

std::string QoCommValueRefusal(QoTCommValue kind, const std::string& field, double value) {
  const Rule& r = RuleOf(kind);
  return QoCommRangeRefusal(field, value, r.lo, r.hi, r.loOpen, r.unit);
}

void QoCommValueBounds(QoTCommValue kind, double& lo, double& hi) {
  const Rule& r = RuleOf(kind);
  lo = r.lo;
  hi = r.hi;
}
