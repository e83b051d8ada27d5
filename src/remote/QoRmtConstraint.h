// The constraint setters of SETCONSTRAINT: they read a constraint word and its values in the
// connection's units and set or remove one access constraint of the object.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "remote/QoRmtErrors.h"
#include "units/QoDbUnitsBlock.h"

// The argument of the setter methods.
struct QoTRmtCnstrCmd {
  QoWord unused;
  const QoTUnitsRec* units;
  char* text;  // cut in place
};
// Value block of a range constraint, internal units.
struct QoTRmtCnstrRange {
  double min, max;
  int32_t minOn, maxOn;
};
struct QoTRmtCnstrIntervals {
  char* file;
  QoTList* intervals;
  int32_t exclude;
};

QoWord SetBscConstraintIPC(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord SetSunConstraintIPC(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord SetTmpConstraintIPC(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord SetAdvConstraintIPC(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord SetRslConstraintIPC(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord SetTgtConstraintIPC(const char* path, QoWord data, QoWord arg, QoErr& err);

void QoRmtSetConstraint(const char* path, const char* name, const char* value, int32_t end,
                        double defMin, double defMax, double low, double high, int32_t kind,
                        const QoTUnitsRec* units, QoErr& err);
int32_t QoRmtCheckConstraintRange(const QoTRmtCnstrRange* r, double low, double high);
void QoRmtSetValueConstraint(const char* path, const char* name, const char* value, double def,
                             double low, double high, int32_t kind, const QoTUnitsRec* units,
                             QoErr& err);
void QoRmtSetOnOffConstraint(const char* path, const char* name, const char* value, QoErr& err);
void QoRmtSetEnumConstraint(const char* path, const char* name, char* value, int32_t def,
                            QoErr& err);
void QoRmtSetTimeOfDayConstraint(const char* path, const char* name, const char* start,
                                 const char* stop, QoErr& err);

// One keyword of a class's own setter table: a limit (end 0 the minimum, 1 the maximum, read
// in the dimension `unit`; the initial limits apply while the object lacks the constraint)
// or, with isSwitch, an ON/OFF word that adds or deletes the constraint.
struct QoTRmtCnstrKeyword {
  const char* keyword;
  const char* name;
  int32_t isSwitch;
  int32_t end;
  double defMin, defMax, low, high;
  int32_t unit;
};
// A setter over such a table, as the built-in setters work: the first two words of the
// command's text, the keyword matched by its first characters in table order (15002, 15001);
// on success REFNOTIFY 16 to the object's referrers and ForceRedraw.
QoWord QoRmtKeywordSetter(const char* path, QoWord data, QoWord arg, const QoTRmtCnstrKeyword* rows,
                          size_t count, QoErr& err);

// Method tables of the setters, one per set of classes.
const QoTMethod* QoRmtCnstrBscMethods(int32_t* count);      // Bsc only (AreaTarget, Planet, Star)
const QoTMethod* QoRmtCnstrPlaceMethods(int32_t* count);    // Bsc, Sun, Tmp (Facility, Target)
const QoTMethod* QoRmtCnstrAreaMethods(int32_t* count);     // Bsc, Tmp (AreaTarget)
const QoTMethod* QoRmtCnstrVehicleMethods(int32_t* count);  // Bsc, Sun, Tmp, Adv
const QoTMethod* QoRmtCnstrSensorMethods(int32_t* count);   // all six
const QoTMethod* QoRmtCnstrRadioMethods(int32_t* count);    // Bsc, Sun, Tmp
