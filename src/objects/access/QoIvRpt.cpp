/*
 * Pairs the names of the Access class's report data with the functions that answer them, and hands
 * out that table.
 */
#include "objects/access/QoIvRpt.h"

#include <iterator>

namespace {

// The names are looked up as text, so a changed spelling cuts off whoever asks by the old one.
constexpr QoTMethod kMethods[] = {
    {"InviewData", QoIvInviewData, 0},
    {"InviewAER", QoIvInviewAER, 0},
    {"InviewAlgCrsRng", QoIvInviewAlgCrsRng, 0},
    {"InviewEventTimes", QoIvInviewEventTimes, 0},
    {"AccessSchedule", QoIvAccessSchedule, 0},
    {"InviewGaps", QoIvInviewGaps, 0},
    {"InviewConstraints", QoIvInviewConstraints, 0},
    {"InviewTargetingData", QoIvInviewTargetingData, 0},
    {"InviewRelPosVel", QoIvInviewRelPosVel, 0},
    {"InviewBoundaryAccess", QoIvInviewBoundaryAccess, 0},
    {"InviewBoundIntersect", QoIvInviewBoundIntersect, 0},
    {"InviewBoundTgtData", QoIvInviewBoundTgtData, 0},
    {"InviewBoundMinRange", QoIvInviewBoundMinRange, 0},
    {"LLAGrazingPoint", QoIvLLAGrazingPoint, 0},
    {"LLRGrazingPoint", QoIvLLRGrazingPoint, 0},
    {"ConsideredTimes", QoIvConsideredTimes, 0},
    {"AllowedTimes", QoIvAllowedTimes, 0},
    {"ObjectConstraints", QoIvObjectConstraints, 0},
    {"ConstraintData", QoIvAccessConstraintData, 0},
};

}  // namespace

const QoTMethod* QoIvRptMethods(int32_t* count) {
  // The count follows the array, so a new entry needs no second edit; null skips it. The table is
  // static and must not be freed.
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
