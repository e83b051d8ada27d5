// Conversions of derived dimensions (velocity, acceleration, rates ...) between the units
// that two unit sets hold for the component dimensions.
#include <cmath>
#include <limits>

#include "core/QoUtError.h"
#include "units/QoUtUnits.h"

namespace {

// Written to the output on failure, so that a missed error shows up in later sums instead of
// passing for a result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, "QoUtConvRate", line, 0, e);
}

}  // namespace

// Multiplies the factors of the component dimensions, each raised to its exponent. From km and hr
// to m and sec, a speed gets 1000 * 3600^-1, so 36 becomes 10.
double QoUtUnitsConvertDerived(int32_t dimId, QoTList* fromSet, const double* in, QoTList* toSet,
                               double* out, QoErr& err) {
  err = 0;
  // Common exit for failures: it sets the code, posts it if asked and answers the factor given,
  // which inside the loop is the product so far.
  auto fail = [&](QoErr code, bool post, double factor, int line) {
    err = code;
    if (post) Post(code, line);
    if (out) *out = kNaN;
    return factor;
  };
  if (!fromSet || !toSet || !in || !out) return fail(QO_ERR_NULL_ARG, true, 1.0, __LINE__);
  QoErr e = 0;
  QoTUtDimension* d = QoUtUnitsFindDimension(dimId, e);
  if (!d) return fail(QO_ERR_UNITS_NO_DIM, true, 1.0, __LINE__);
  if (d->derivedFlag != 1 || !d->derived || !d->derived->components)
    return fail(QO_ERR_UNITS_NO_COMPONENTS, true, 1.0, __LINE__);
  double factor = 1.0;
  bool nonLinear = false;
  const QoTList* comps = d->derived->components;
  for (int32_t i = 0; i < comps->count; ++i) {
    auto* c = static_cast<const QoTUtDimComponent*>(comps->entries[i]);
    const QoTUtDimension* cd = c->dim;
    // Components must be base dimensions, since only these have units of their own to look up in
    // the sets.
    if (cd->derivedFlag == 1 || cd->derived) return fail(QO_ERR_UNITS_CONV, false, factor, 0);
    QoTUtUnitSetEntry* ea = QoUtUnitsSetFindEntry(cd->id, fromSet, e);
    QoTUtUnitSetEntry* eb = QoUtUnitsSetFindEntry(cd->id, toSet, e);
    if (!ea || !eb) return fail(QO_ERR_UNITS_CONV, true, factor, __LINE__);
    QoTUtUnit* ua = QoUtUnitsFindUnit(ea->unitId, cd, e);
    QoTUtUnit* ub = QoUtUnitsFindUnit(eb->unitId, cd, e);
    if (!ua || !ub) return fail(QO_ERR_UNITS_CONV, true, factor, __LINE__);
    if (ua->num || ub->num) {
      // decibels and temperatures have no factor to raise to a power
      nonLinear = true;
      continue;
    }
    double one = 1.0, v = 0.0;
    // Converting 1 is done only for the returned factor; v is there because the conversion needs
    // an output to write to.
    double f = QoUtUnitsConvert(&one, ua->id, &v, ub->id, e);
    factor *= std::pow(f, c->exponent);
  }
  // The value is written only when each component had a plain factor.
  if (!nonLinear) *out = factor * *in;
  return factor;
}

double QoUtUnitsConvertOverTime(int32_t derivedDim, int32_t compDim, int32_t fromUnit,
                                int32_t fromTimeUnit, const double* in, int32_t toUnit,
                                int32_t toTimeUnit, double* out, const char* source, QoErr& err) {
  err = 0;
  QoErr e = 0;
  // Both sets come from the same call and then differ only in the component and time units, so any
  // other component would convert with factor 1. Dimension 1 is time.
  QoTList* a = QoUtUnitsCreateInternalSet(e);
  QoTList* b = a ? QoUtUnitsCreateInternalSet(e) : nullptr;
  if (!a || !b) {
    QoUtListDelete(a, e);
    err = QO_ERR_UNITS_CONV;
    QoUtErrorPost(err, source, __LINE__, 0, e);
    if (out) *out = kNaN;
    return 1.0;
  }
  QoUtUnitsSetUnitInSet(a, compDim, fromUnit, e);
  QoUtUnitsSetUnitInSet(a, 1, fromTimeUnit, e);
  QoUtUnitsSetUnitInSet(b, compDim, toUnit, e);
  QoUtUnitsSetUnitInSet(b, 1, toTimeUnit, e);
  double factor = QoUtUnitsConvertDerived(derivedDim, a, in, b, out, err);
  // The sets belong to this call and are released whether or not the conversion worked; err keeps
  // the conversion's result because the deletes report to e.
  QoUtListDelete(a, e);
  QoUtListDelete(b, e);
  return factor;
}

double QoUtConvRate(int32_t fromUnit, int32_t fromTimeUnit, const double* in, int32_t toUnit,
                    int32_t toTimeUnit, double* out, QoErr& err) {
  err = 0;
  QoErr e = 0;
  // The from unit alone decides whether this is a rate of distance (dimension 0) or of angle
  // (dimension 3); other dimensions are refused.
  QoTUtDimension* d = QoUtUnitsFindDimensionOfUnit(fromUnit, e);
  int32_t dimId = d ? d->id : -1;
  if (dimId != 0 && dimId != 3) {
    err = QO_ERR_UNITS_NO_DIM;
    Post(err, __LINE__);
    if (out) *out = kNaN;
    return 1.0;
  }
  // distance per time, or angle per time
  return QoUtUnitsConvertOverTime(dimId == 0 ? 4 : 7, dimId, fromUnit, fromTimeUnit, in, toUnit,
                                  toTimeUnit, out, "QoUtConvRate", err);
}
