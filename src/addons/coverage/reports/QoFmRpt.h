// What the figure-of-merit providers share: their element tables, whose value columns take the
// type's data type and unit, the type's data of a time, the satisfaction rule and the values
// of every point in latitude-longitude order.
#pragma once
#include <cmath>

#include "addons/coverage/fom/QoFom.h"
#include "addons/coverage/reports/QoCvRpt.h"

namespace qofmrpt {

// The data type or unit of a value column: the type's (integer for counts), or real and no
// unit without a type.
constexpr int32_t kTyped = -1;

// Element tables, each ended by an entry without a name.
extern const qoivrpt::Def kLatitudeCov[], kLatitudeValue[], kLongitudeValue[], kRegionStats[],
    kValue[], kValByPoint[], kStaticSatisfaction[], kCurrentValue[], kPointCov[], kRegionCov[],
    kTimeValByPoint[], kSatisfiedVsTime[];

enum Needs { kGrid = 0, kStatic = 1, kTimeDependent = 2 };
// The start of every provider: the description (out, false), or false with a null answer when
// the grid is not computed or the type lacks the value function the provider needs.
bool Start(const char* path, QoTFmDefinition* fm, QoWord arg, const qoivrpt::Def* defs, Needs needs,
           const QoTRpDataRequest*& rq, QoWord& out, QoErr& err);

qocvrpt::Column ValueColumn(const char* name, const QoTFmDefinition* fm);

// The answers of "<type>StaticData" and "<type>TimeDepData" (Local, with a pointer to the time),
// null when the type has no such handler.
QoWord StaticData(const char* path, const QoTFmDefinition* fm, double t = HUGE_VAL);
QoWord TimeData(const char* path, const QoTFmDefinition* fm, double t);

// The rule of the satisfaction reports: the figure of merit's, or Exactly 1 for a flag type;
// false when there is none.
bool Rule(const QoTFmDefinition* fm, QoTFmSatisfyTest& test);

// The area of the active points the rule finds satisfied at t by the value function and its
// data; each satisfied point gets the figure of merit's status bit.
double SatisfiedArea(const QoTCvDefinition* d, double t, const QoTFmSatisfyTest& test);

// The value of every active point at t, south to north and west to east: a piece from 0 to 0,
// flat, or in one titled set when a title is given.
QoWord PointValues(const QoTFmDefinition* fm, const QoTRpDataRequest* rq, double t, QoTFmValueFn fn,
                   void* data, const char* title, QoErr& err);

extern const QoTMethod kFomValueProviders[];
extern const int32_t kFomValueProviderCount;
extern const QoTMethod kFomTimeProviders[];
extern const int32_t kFomTimeProviderCount;

}  // namespace qofmrpt
