// Central bodies: the body record, its coordinate systems and gravity model, the
// process-wide registry sorted by name, the default body and the tree of bodies.
#pragma once
#include <cstdio>

#include "core/QoTypes.h"
#include "core/QoUtList.h"

// Error codes of the astrodynamics core.
enum : QoErr {
  QO_AS_ERR_NULL_ARG = 1000,
  QO_AS_ERR_NULL_OUT = 1001,
  QO_AS_ERR_NO_TANGENT = 1002,
  QO_AS_ERR_BAD_FLATTENING = 1010,
  QO_AS_ERR_NOTHING_ASKED = 1014,
  QO_AS_ERR_NO_CONVERGE = 1015,
  QO_AS_ERR_SHORT_POS = 1016,
  QO_AS_ERR_SHORT_VEL = 1017,
  QO_AS_ERR_POS_VEL_PARALLEL = 1018,
  QO_AS_ERR_INSIDE = 1027,
  QO_AS_ERR_OPPOSITE = 1040,
  QO_AS_ERR_NOT_REGISTERED = 1046,
  QO_AS_ERR_NO_REGISTRY = 1047,
  QO_AS_ERR_ALREADY_REGISTERED = 1048,
  QO_AS_ERR_FUNC_NOT_REGISTERED = 1050,
  QO_AS_ERR_NO_FUNC_REGISTRY = 1051,
  QO_AS_ERR_BAD_SEQUENCE = 1056,
  QO_AS_ERR_NO_GRAV_COEF = 1066,
  QO_AS_ERR_REFUSED = 0xFFFFFFFFu,  // -1: allocation failure in QoAsCbCreate, radius change refused
};

struct QoTAsCentBody;
struct QoTAsCbFuncTable;

// Body functions (registered under slots 0 to 5).
using QoTAsCbInitFn = void (*)(QoTAsCentBody* body, QoErr& err);
using QoTAsCbFreeFn = void (*)(QoTAsCentBody* body, QoErr& err);
using QoTAsCbLoadFn = void (*)(QoTAsCentBody* body, FILE* stream, const char* folder, QoErr& err);
using QoTAsCbSaveFn = void (*)(QoTAsCentBody* body, FILE* stream, QoErr& err);
using QoTAsCbCopyFn = void (*)(const QoTAsCentBody* source, QoTAsCentBody* copy, QoErr& err);
using QoTAsCbSetFn = void (*)(QoTAsCentBody* body, QoErr& err);

struct QoTAsCoordSys {
  char* name;
  double epoch;      // epoch seconds, meaningful with hasEpoch
  int32_t inertial;  // 1 inertial, 0 body-fixed
  int32_t code;      // the list's sort key
  int32_t epochSettable;
  int32_t hasEpoch;
};

struct QoTAsGravModel {
  char* name;
  int32_t zonalDegree;
  int32_t tesseralDegree;
  int32_t order;
  int32_t normalized;
  double RefDistance;
  double GM;
  double* zonals;  // J[0..zonalDegree], J[0] = 1, J[n] = -C(n,0)
  double* C;       // C(n,m) at n(n-1)/2 + m - 1
  double* S;
};

// Shape codes.
enum : int32_t { QO_AS_SHAPE_SPHERE = 0, QO_AS_SHAPE_OBLATE = 1, QO_AS_SHAPE_TRIAXIAL = 2 };

struct QoTAsCentBody {
  char* Name;
  char* ShortDescription;
  char* Description;
  char* Type;
  char* ParentName;
  char* Prefix;
  QoTAsCentBody* Parent;  // not owned; resolved by QoAsCbLinkBodies
  double Gm;
  double RefDistance;
  double MinRadius;
  double MaxAltitude;
  QoTAsGravModel* GravModel;  // owned, may be null
  int32_t ShapeCode;
  // Oblate spheroid: equatorial radius, polar radius, flattening. Tri-axial
  // ellipsoid: major (x), minor (z), middle (y) semi-axes. Held in the record so
  // that a copy gets its own values.
  int32_t HasShapeParams;
  double ShapeParams[3];
  void* BodyData;               // owned by the body functions
  QoTAsCbFuncTable* FuncTable;  // owned
  QoTAsCbInitFn CbInit;
  QoTAsCbLoadFn CbLoad;
  QoTAsCbSaveFn CbSave;
  QoTAsCbFreeFn CbFree;
  QoTAsCbSetFn CbSet;
  QoTAsCbCopyFn CbCopy;
  QoTList* PathGenerators;     // propagator entries, not owned
  QoTList* CoordSystems;       // QoTAsCoordSys, owned, sorted by code
  QoTList* Children;           // not owned
  QoTList* RelatedBodies;      // not owned
  QoTList* RelatedBodiesSelf;  // not owned
  double ParentTransform[9];
  double BaseTransform[9];
  int32_t ReadOnly;
};

// Registry and life cycle
QoTAsCentBody* QoAsCbCreate(const char* name, QoTAsCbInitFn init, QoTAsCbLoadFn load,
                            QoTAsCbSaveFn save, QoTAsCbFreeFn free, QoTAsCbCopyFn copy,
                            QoTAsCbSetFn set, QoErr& err);
void QoAsCbRegister(QoTAsCentBody* body, QoErr& err);
QoTAsCentBody* QoAsCbFind(const char* name, QoErr& err);
// New array of new name texts plus a null end; the caller frees each and the array.
char** QoAsCbGetNames(int32_t* count, QoErr& err);
void QoAsCbSetDefault(const char* name, QoErr& err);
// The default body; when none has been made the default, the registered "Earth",
// or else an Earth made by the default-Earth maker and registered.
QoTAsCentBody* QoAsCbGetDefault(QoErr& err);
void QoAsCbRename(QoTAsCentBody* body, const char* name, QoErr& err);
void QoAsCbFree(void* body, QoErr& err);
QoTAsCentBody* QoAsCbCopy(const QoTAsCentBody* body, QoErr& err);
void QoAsCbIsReadOnly(const QoTAsCentBody* body, int32_t* value, QoErr& err);
QoTList* QoAsCbGetRelatedBodies(QoTAsCentBody* body, int32_t includeSelf, QoErr& err);
// Both related lists made again from the body's present parent and children.
void QoAsCbRefreshRelated(QoTAsCentBody* body, QoErr& err);
void QoAsCbLinkBodies(QoErr& err);
void QoAsCbShiftEpochs(double offset, QoErr& err);
void QoAsCoordSysCopy(const QoTAsCoordSys* source, QoTAsCoordSys* dest, QoErr& err);
QoTAsCoordSys* QoAsCoordSysDup(const QoTAsCoordSys* entry, QoErr& err);
void QoAsCoordSysFree(void* entry, QoErr& err);
int QoAsCoordSysCmpCode(const void* a, const void* b);
QoTAsCentBody* QoAsCbGetXformBody();
void QoAsCbSetXformBody(QoTAsCentBody* body);
// The registry itself (null before the first registration); for readers that walk it.
QoTList* QoAsCbGetRegistry();

// Shut-down of the registry: deletes it with every body (and the bodies that
// registrations replaced), and clears the default and transformation references.
void QoAsCbFreeRegistry(QoErr& err);

// Maker of the Earth that QoAsCbGetDefault creates when no default exists. The
// built-in Earth installs its own; until then a WGS84 oblate spheroid is made.
using QoTAsCbEarthMaker = QoTAsCentBody* (*)(QoErr& err);
void QoAsCbSetEarthMaker(QoTAsCbEarthMaker maker);
QoTAsCentBody* QoAsCbMakeWgs84Earth(QoErr& err);

// Accessors (no null checks on the record)
const char* QoAsCbGetName(const QoTAsCentBody* body, QoErr& err);
const char* QoAsCbGetShortDescription(const QoTAsCentBody* body, QoErr& err);
const char* QoAsCbGetDescription(const QoTAsCentBody* body, QoErr& err);
const char* QoAsCbGetType(const QoTAsCentBody* body, QoErr& err);
double QoAsCbGetGm(const QoTAsCentBody* body, QoErr& err);
double QoAsCbGetRefDistance(const QoTAsCentBody* body, QoErr& err);
double QoAsCbGetMinRadius(const QoTAsCentBody* body, QoErr& err);
int32_t QoAsCbGetShapeCode(const QoTAsCentBody* body, QoErr& err);
double QoAsCbGetFlattening(const QoTAsCentBody* body, QoErr& err);
QoTAsGravModel* QoAsCbGetGravModel(const QoTAsCentBody* body, QoErr& err);
QoTList* QoAsCbGetCoordSysList(const QoTAsCentBody* body, QoErr& err);
void QoAsCbGetBaseTransform(const QoTAsCentBody* body, double* out, QoErr& err);
void QoAsCbGetParentTransform(const QoTAsCentBody* body, double* out, QoErr& err);
void QoAsCbSetBaseTransform(QoTAsCentBody* body, const double* m, QoErr& err);
void QoAsCbSetParentTransform(QoTAsCentBody* body, const double* m, QoErr& err);
void QoAsCbSetGm(QoTAsCentBody* body, double value, QoErr& err);
void QoAsCbSetRefDistance(QoTAsCentBody* body, double value, QoErr& err);
void QoAsCbSetMinRadius(QoTAsCentBody* body, double value, QoErr& err);
// Takes ownership of the model and frees the one it replaces.
void QoAsCbSetGravModel(QoTAsCentBody* body, QoTAsGravModel* model, QoErr& err);
void QoAsCbSetCoordSysList(QoTAsCentBody* body, QoTList* list, QoErr& err);

// Gravity-field model
void QoAsGravModelFree(void* model, QoErr& err);
QoTAsGravModel* QoAsGravModelCopy(const QoTAsGravModel* model, QoErr& err);

// Returns the registry, the default and transformation bodies, the earth maker,
// the named-function registry and the body-rotation cache to their start state.
void QoAsCbResetForTest();
