// The report data providers of the Access class: access intervals, relative geometry over
// the access windows, event times, schedule and gaps, and constraint values.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvState.h"

// The argument of CalcAccessAERData and its kin: the other object, the windows and the step.
using QoTIvGeomRequest = QoTIvAERRequest;

// The handlers of the Access class's report data.
const QoTMethod* QoIvRptMethods(int32_t* count);

// Called directly by the chain reports, also with a null path and record for the description.
QoWord QoIvInviewData(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvInviewAER(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvInviewAlgCrsRng(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvInviewEventTimes(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvAccessSchedule(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvInviewGaps(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvInviewConstraints(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvInviewTargetingData(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvInviewRelPosVel(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvInviewBoundaryAccess(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvInviewBoundIntersect(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvInviewBoundTgtData(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvInviewBoundMinRange(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvGrazingPointData(int32_t radius, const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvLLAGrazingPoint(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvLLRGrazingPoint(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvConsideredTimes(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvAllowedTimes(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvObjectConstraints(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoIvAccessConstraintData(const char* path, QoWord data, QoWord arg, QoErr& err);
// Active Constraints of an object's own list: the handler of its AccessConstraints extension.
QoWord QoIvObjConstraintData(const char* path, QoWord data, QoWord arg, QoErr& err);

// The texts of a schedule entry: "11/04/98" and " 1:05:09 PM" (UTC).
std::string QoIvRptScheduleDate(double t);
std::string QoIvRptScheduleClock(double t);
