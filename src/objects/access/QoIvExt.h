// The AccessConstraints extension every access-capable object carries: its list of active
// constraints, the capability test, and the entry point of access from the object.
#pragma once
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvConstraintReg.h"

struct QoTIvObjConstraints {
  int32_t ownsList;
  QoTList* constraints;  // QoTIvObjConstraint, sorted by name
};

// The argument of AddConstraint and SetConstraint.
struct QoTIvConstraintEdit {
  const char* name;
  void* value;         // in the type's value form, or null
  int32_t addAnother;  // 0 replaces the value of an entry of that name
};

// The argument of Access (and of the Access class's Compute); sent to the from-object.
struct QoTIvAccessRequest {
  const char* toPath;
  int32_t stageMode;
  int32_t reuse;
  int32_t temporary;
  QoTList* considered;  // or null
};

// Method tables: the plain variant and the equipment variant (sensors, receivers,
// transmitters). Entries this build does not serve yet are left out of the tables.
const QoTMethod* QoIvExtMethods(int32_t* count);
const QoTMethod* QoIvExtEquipmentMethods(int32_t* count);

// The class's default constraints into the list (emptied first).
void QoIvDefaultConstraints(const char* path, QoTList* list, QoErr& err);
// 1 when the class name is in the shared list of access-capable classes.
int32_t QoIvIsAccessClass(const char* className, QoErr& err);
// The shared list of access-capable class names, built on first use.
QoTList* QoIvAccessClasses(QoErr& err);
// Handler of AccessClasses for the application and scenario tables.
QoWord QoIvAccessClassesHandler(const char* path, QoWord data, QoWord arg, QoErr& err);
// Forgets the shared lists (tests and teardown).
void QoIvExtReset();
