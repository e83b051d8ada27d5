// The 36-slot function table of a central body, the named-function registry by
// which slots are bound, and one dispatcher per slot.
#pragma once
#include <cstdio>

#include "astro/bodies/QoAsCentBody.h"

// Valid slots run from 0 to 35. The table, the name list and the range checks all take their size
// from this, so raising it without adding a name leaves a null at the end of kSlotNames.
constexpr int32_t QO_AS_CB_NUM_SLOTS = 36;

// The values are array indexes. The dispatchers below, kSlotNames, kShapeSlots and the Moon and
// Sun set-up use the same numbers as plain literals or by position, so renumbering an entry means
// changing those places with it. Values 0 to 5 also choose the callback member in
// QoAsCbBindBodyFunc.
enum : int32_t {
  QO_AS_SLOT_CB_INIT = 0,
  QO_AS_SLOT_CB_FREE = 1,
  QO_AS_SLOT_CB_LOAD = 2,
  QO_AS_SLOT_CB_SAVE = 3,
  QO_AS_SLOT_CB_COPY = 4,
  QO_AS_SLOT_CB_SET = 5,
  QO_AS_SLOT_1PT_CART_TO_LLA = 6,
  QO_AS_SLOT_1PT_CART_TO_LLA_SURFACE = 7,
  QO_AS_SLOT_1PT_ECLIPSE = 8,
  QO_AS_SLOT_1PT_LLA_TO_CART = 9,
  QO_AS_SLOT_1PT_LLA_TO_LLR = 10,
  QO_AS_SLOT_1PT_LLR_TO_LLA = 11,
  QO_AS_SLOT_ANGULAR_ACCEL = 12,
  QO_AS_SLOT_ANGULAR_VEL = 13,
  QO_AS_SLOT_CART_TO_LLA = 14,
  QO_AS_SLOT_CART_TO_LLA_SURFACE = 15,
  QO_AS_SLOT_EPHEMERIS = 16,
  QO_AS_SLOT_COORD_XFORM = 17,
  QO_AS_SLOT_DISTANCE_CENTRIC = 18,
  QO_AS_SLOT_DISTANCE_DETIC = 19,
  QO_AS_SLOT_FIXED_TO_INERTIAL = 20,
  QO_AS_SLOT_GRAV_COEF = 21,
  QO_AS_SLOT_GRAZE_ALT = 22,
  QO_AS_SLOT_GRAZE_ANG = 23,
  QO_AS_SLOT_INERTIAL_TO_FIXED = 24,
  QO_AS_SLOT_INTERSECT = 25,
  QO_AS_SLOT_LLA_TO_CART = 26,
  QO_AS_SLOT_RADIUS_CENTRIC = 27,
  QO_AS_SLOT_RADIUS_DETIC = 28,
  QO_AS_SLOT_CHANGE_RAD = 29,
  QO_AS_SLOT_OBSTRUCT = 30,
  QO_AS_SLOT_REL_EPHEMERIS = 31,
  QO_AS_SLOT_SET_GRAV_COEF = 32,
  QO_AS_SLOT_SURF_NORM_CENTRIC = 33,
  QO_AS_SLOT_SURF_NORM_DETIC = 34,
  QO_AS_SLOT_TANGENT = 35,
};

// A slot entry of any signature; each slot's own type below is what is stored.
using QoTAsCbAnyFn = void (*)();

using QoTAsCb1PtCartToLLAFn = void (*)(QoTAsCentBody* cb, const double* pos, const double* vel,
                                       double* lla, double* rates, QoErr& err);
using QoTAsCb1PtCartToLLASurfaceFn = void (*)(QoTAsCentBody* cb, const double* pos, double* lla,
                                              QoErr& err);
using QoTAsCb1PtEclipseFn = int32_t (*)(QoTAsCentBody* cb, const double* point,
                                        const double* sourcePos, double sourceRadius,
                                        const double* bodyPos, QoErr& err);
// Slots 9, 10 and 11: a triple and its rates in, a triple and its rates out.
using QoTAsCb1PtConvertFn = void (*)(QoTAsCentBody* cb, const double* in, const double* inRates,
                                     double* out, double* outRates, QoErr& err);
// Slots 12 and 13.
using QoTAsCbTimeVecFn = void (*)(QoTAsCentBody* cb, double time, double* out, QoErr& err);
using QoTAsCbCartToLLAFn = void (*)(QoTAsCentBody* cb, const double* pos, const double* vel,
                                    int32_t count, int32_t flags, double** lla, double** rates,
                                    QoErr& err);
using QoTAsCbCartToLLASurfaceFn = void (*)(QoTAsCentBody* cb, const double* pos, int32_t count,
                                           double** lla, QoErr& err);
// Slots 16 and 31.
using QoTAsCbEphemerisFn = void (*)(QoTAsCentBody* cb, double time, double* pos, double* vel,
                                    QoErr& err);
using QoTAsCbCoordXFormFn = int32_t (*)(QoTAsCentBody* cb, int32_t fromCode, double fromTime,
                                        int32_t toCode, double toTime, double* matrix,
                                        double* angVel, int32_t* flag, QoErr& err);
// Slots 18 and 19.
using QoTAsCbDistanceFn = double (*)(QoTAsCentBody* cb, double lat1, double lon1, double lat2,
                                     double lon2, QoErr& err);
// Slots 20 and 24.
using QoTAsCbTimeMtxFn = void (*)(QoTAsCentBody* cb, double time, double* matrix, QoErr& err);
using QoTAsCbGravCoefFn = double (*)(QoTAsCentBody* cb, int32_t kind, int32_t degree, int32_t order,
                                     int32_t normalized, QoErr& err);
using QoTAsCbGrazeAltFn = double (*)(QoTAsCentBody* cb, const double* a, const double* b,
                                     double* point, int32_t* flag, QoErr& err);
using QoTAsCbGrazeAngFn = double (*)(QoTAsCentBody* cb, const double* a, const double* b,
                                     QoErr& err);
using QoTAsCbIntersectFn = int32_t (*)(QoTAsCentBody* cb, const double* point, const double* dir,
                                       double* nearPt, double* farPt, double* nearT, double* farT,
                                       QoErr& err);
using QoTAsCbLLAToCartFn = void (*)(QoTAsCentBody* cb, const double* lla, const double* rates,
                                    int32_t count, int32_t flags, double** pos, double** vel,
                                    QoErr& err);
// Slots 27 and 28.
using QoTAsCbRadiusFn = double (*)(QoTAsCentBody* cb, double lat, double lon, QoErr& err);
using QoTAsCbChangeRadFn = void (*)(QoTAsCentBody* cb, double change, QoErr& err);
using QoTAsCbObstructFn = int32_t (*)(QoTAsCentBody* cb, const double* a, const double* b,
                                      int32_t backgroundTest, int32_t spaceBackground, QoErr& err);
using QoTAsCbStubFn = int32_t (*)();
// Slots 33 and 34.
using QoTAsCbSurfNormFn = void (*)(QoTAsCentBody* cb, double lat, double lon, double* out,
                                   QoErr& err);
using QoTAsCbTangentFn = int32_t (*)(QoTAsCentBody* cb, const double* point, const double* normal,
                                     double* t1, double* t2, QoErr& err);

// Signatures are erased on storing; the index alone tells which type an entry must be cast back to
// before a call. Being a plain array, the table can be copied by assignment.
struct QoTAsCbFuncTable {
  QoTAsCbAnyFn slot[QO_AS_CB_NUM_SLOTS];
};

// One entry of the named-function registry.
struct QoTAsNamedFunc {
  // With the name it forms the key, and it is compared first, so the entries of one slot lie next
  // to each other in the registry.
  int32_t slot;
  // A copy of the text, held in the entry, so the caller's string may go away after registration.
  // It keeps the spelling of the first registration.
  char name[120];
  // Not part of the key; search keys carry null here.
  QoTAsCbAnyFn fn;
};

// A (slot, name, function) triple of a shape's or module's registrations.
struct QoTAsNamedSlot {
  int32_t slot;
  // Only pointed to; registration copies the text into the entry.
  const char* name;
  QoTAsCbAnyFn fn;
};

// Stored slot names, the keywords of central-body files ("FuncCbInit" ... "FuncTangent").
const char* QoAsCbSlotName(int32_t slot);

// C++ lets a function pointer pass through another function pointer type and back unchanged. Only
// calling it through the wrong type is undefined, so QoTAsCbAnyFn is for storage and not for
// calls.
template <class F>
inline QoTAsCbAnyFn QoAsCbAnyFn(F fn) {
  return reinterpret_cast<QoTAsCbAnyFn>(fn);
}

// A null name, a slot outside 0 to 35 or a name of 120 characters or more gives
// QO_AS_ERR_NULL_ARG. A pair already present gives QO_AS_ERR_ALREADY_REGISTERED and keeps its
// first function.
void QoAsCbRegisterFunc(int32_t slot, const char* name, QoTAsCbAnyFn fn, QoErr& err);
// Lets callers pass a function with its real signature. An argument that is already a QoTAsCbAnyFn
// picks the plain overload above, because a non-template wins an equal match, so the call inside
// does not recurse.
template <class F>
inline void QoAsCbRegisterFunc(int32_t slot, const char* name, F fn, QoErr& err) {
  QoAsCbRegisterFunc(slot, name, QoAsCbAnyFn(fn), err);
}
// Registers each triple; a pair registered before keeps its first function and is
// no error here.
void QoAsCbRegisterNamedSlots(const QoTAsNamedSlot* names, size_t count, QoErr& err);
// The function registered as (slot, name), compared case-blind; null when none.
QoTAsCbAnyFn QoAsCbFindFunc(int32_t slot, const char* name);
// The registry's entries in its order (by slot, then by name compared case-blind): the
// count, and entry i (0-based; null out of range).
int32_t QoAsCbFuncCount();
// The entry stays in the registry: do not free it, and do not use it after QoAsCbFreeFuncRegistry.
// An index may also point to another entry after a registration, since new pairs are sorted in.
const QoTAsNamedFunc* QoAsCbFuncAt(int32_t i);
// Puts the registered function into the body's table. When the look-up fails, err says why and the
// slot keeps its former function, so the body remains usable.
void QoAsCbBindFunc(QoTAsCentBody* cb, int32_t slot, const char* name, QoErr& err);
// The same look-up as QoAsCbBindFunc with kind as the slot, but the result goes into a callback
// member of the body (CbInit, CbFree and so on) and not into its table.
void QoAsCbBindBodyFunc(QoTAsCentBody* cb, int32_t kind, const char* name, QoErr& err);
// Gives the body a table of its own, copied from the defaults, so binding a slot on one body does
// not change another. Every slot is replaced, so the body's own functions must be bound after
// this.
void QoAsCbInstallDefaultFuncs(QoTAsCentBody* cb, QoErr& err);
// Sets only the slots that depend on the shape back to the defaults. The body needs a table
// already; without one err is QO_AS_ERR_NULL_ARG.
void QoAsCbResetShapeFuncs(QoTAsCentBody* cb, QoErr& err);
// Deletes the named-function registry with its entries (shut-down).
void QoAsCbFreeFuncRegistry(QoErr& err);
// A new table of 36 null entries, and a copy of a table.
QoTAsCbFuncTable* QoAsCbFuncTableCreate(QoErr& err);
// A null table gives null with err 0, so test the result as well as err. The caller owns the copy.
QoTAsCbFuncTable* QoAsCbFuncTableCopy(const QoTAsCbFuncTable* table, QoErr& err);
void QoAsCbFuncTableFree(QoTAsCbFuncTable* table, QoErr& err);

// Dispatchers: one indexed call, no checks (but QoAsCbCoordXForm checks the body).
template <class F>
inline F QoAsCbSlot(const QoTAsCentBody* cb, int32_t slot) {
  // F must be the exact type of the function stored in this slot, since nothing checks the cast.
  // The body, its table and the entry must all be non-null: a new table holds nulls until the
  // defaults are installed or the slot is bound.
  return reinterpret_cast<F>(cb->FuncTable->slot[slot]);
}

// Slots 6 to 11 work on a single point with plain output arrays from the caller; slots 14, 15 and
// 26 take a count and the addresses of the output pointers instead.
inline void QoAsCb1PtCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, double* lla,
                               double* rates, QoErr& err) {
  QoAsCbSlot<QoTAsCb1PtCartToLLAFn>(cb, 6)(cb, pos, vel, lla, rates, err);
}
inline void QoAsCb1PtCartToLLASurface(QoTAsCentBody* cb, const double* pos, double* lla,
                                      QoErr& err) {
  QoAsCbSlot<QoTAsCb1PtCartToLLASurfaceFn>(cb, 7)(cb, pos, lla, err);
}
// The Sun binds its own function here, which answers 0 for every geometry.
inline int32_t QoAsCb1PtEclipse(QoTAsCentBody* cb, const double* point, const double* sourcePos,
                                double sourceRadius, const double* bodyPos, QoErr& err) {
  return QoAsCbSlot<QoTAsCb1PtEclipseFn>(cb, 8)(cb, point, sourcePos, sourceRadius, bodyPos, err);
}
// Outputs and rates are passed on untested. QoAsCbLaunchState calls this with null rates and null
// vel, so a function bound to slot 9 must accept null for both.
inline void QoAsCb1PtLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates,
                               double* pos, double* vel, QoErr& err) {
  QoAsCbSlot<QoTAsCb1PtConvertFn>(cb, 9)(cb, lla, rates, pos, vel, err);
}
// Slots 9, 10 and 11 share one signature, so the compiler cannot notice a wrong index: the number
// is all that tells this conversion from its inverse in slot 11.
inline void QoAsCb1PtLLAToLLR(QoTAsCentBody* cb, const double* lla, const double* rates,
                              double* llr, double* llrRates, QoErr& err) {
  QoAsCbSlot<QoTAsCb1PtConvertFn>(cb, 10)(cb, lla, rates, llr, llrRates, err);
}
inline void QoAsCb1PtLLRToLLA(QoTAsCentBody* cb, const double* llr, const double* rates,
                              double* lla, double* llaRates, QoErr& err) {
  QoAsCbSlot<QoTAsCb1PtConvertFn>(cb, 11)(cb, llr, rates, lla, llaRates, err);
}
// Shares its type with slot 13. The Moon and the Sun both bind functions here that give zero.
inline void QoAsCbAngularAccel(QoTAsCentBody* cb, double time, double* out, QoErr& err) {
  QoAsCbSlot<QoTAsCbTimeVecFn>(cb, 12)(cb, time, out, err);
}
// For the Moon this comes from the libration angles of the ephemeris file, and is zero when the
// file cannot supply them.
inline void QoAsCbAngularVel(QoTAsCentBody* cb, double time, double* out, QoErr& err) {
  QoAsCbSlot<QoTAsCbTimeVecFn>(cb, 13)(cb, time, out, err);
}
// The array form of slot 6. It is a separate function in a separate slot, so a shape that replaces
// one should replace the other, or single points and arrays could disagree.
inline void QoAsCbCartToLLA(QoTAsCentBody* cb, const double* pos, const double* vel, int32_t count,
                            int32_t flags, double** lla, double** rates, QoErr& err) {
  QoAsCbSlot<QoTAsCbCartToLLAFn>(cb, 14)(cb, pos, vel, count, flags, lla, rates, err);
}
inline void QoAsCbCartToLLASurface(QoTAsCentBody* cb, const double* pos, int32_t count,
                                   double** lla, QoErr& err) {
  QoAsCbSlot<QoTAsCbCartToLLASurfaceFn>(cb, 15)(cb, pos, count, lla, err);
}
// The Moon and the Sun give their position relative to the solar system barycentre here; compare
// slot 31.
inline void QoAsCbEphemeris(QoTAsCentBody* cb, double time, double* pos, double* vel, QoErr& err) {
  QoAsCbSlot<QoTAsCbEphemerisFn>(cb, 16)(cb, time, pos, vel, err);
}
// Returns 0 with QO_AS_ERR_NULL_ARG without a body; otherwise the result is whatever the function
// in slot 17 returns.
int32_t QoAsCbCoordXForm(QoTAsCentBody* cb, int32_t fromCode, double fromTime, int32_t toCode,
                         double toTime, double* matrix, double* angVel, int32_t* flag, QoErr& err);
// Same signature as slot 19. The two differ in which latitude they expect, so swapping them
// compiles and gives slightly different distances.
inline double QoAsCbDistanceCentric(QoTAsCentBody* cb, double lat1, double lon1, double lat2,
                                    double lon2, QoErr& err) {
  return QoAsCbSlot<QoTAsCbDistanceFn>(cb, 18)(cb, lat1, lon1, lat2, lon2, err);
}
inline double QoAsCbDistanceDetic(QoTAsCentBody* cb, double lat1, double lon1, double lat2,
                                  double lon2, QoErr& err) {
  return QoAsCbSlot<QoTAsCbDistanceFn>(cb, 19)(cb, lat1, lon1, lat2, lon2, err);
}
// The inverse rotation of slot 24. Bind both together: the Moon gets this one by transposing the
// other, so the pair always agrees.
inline void QoAsCbFixedToInertial(QoTAsCentBody* cb, double time, double* matrix, QoErr& err) {
  QoAsCbSlot<QoTAsCbTimeMtxFn>(cb, 20)(cb, time, matrix, err);
}
// Passing normalized = 1 asks for the normalised coefficient; the Moon's function converts its
// built-in values for any other number.
inline double QoAsCbGravCoef(QoTAsCentBody* cb, int32_t kind, int32_t degree, int32_t order,
                             int32_t normalized, QoErr& err) {
  return QoAsCbSlot<QoTAsCbGravCoefFn>(cb, 21)(cb, kind, degree, order, normalized, err);
}
inline double QoAsCbGrazeAlt(QoTAsCentBody* cb, const double* a, const double* b, double* point,
                             int32_t* flag, QoErr& err) {
  return QoAsCbSlot<QoTAsCbGrazeAltFn>(cb, 22)(cb, a, b, point, flag, err);
}
inline double QoAsCbGrazeAng(QoTAsCentBody* cb, const double* a, const double* b, QoErr& err) {
  return QoAsCbSlot<QoTAsCbGrazeAngFn>(cb, 23)(cb, a, b, err);
}
inline void QoAsCbInertialToFixed(QoTAsCentBody* cb, double time, double* matrix, QoErr& err) {
  QoAsCbSlot<QoTAsCbTimeMtxFn>(cb, 24)(cb, time, matrix, err);
}
inline int32_t QoAsCbIntersect(QoTAsCentBody* cb, const double* point, const double* dir,
                               double* nearPt, double* farPt, double* nearT, double* farT,
                               QoErr& err) {
  return QoAsCbSlot<QoTAsCbIntersectFn>(cb, 25)(cb, point, dir, nearPt, farPt, nearT, farT, err);
}
inline void QoAsCbLLAToCart(QoTAsCentBody* cb, const double* lla, const double* rates,
                            int32_t count, int32_t flags, double** pos, double** vel, QoErr& err) {
  QoAsCbSlot<QoTAsCbLLAToCartFn>(cb, 26)(cb, lla, rates, count, flags, pos, vel, err);
}
// Same signature as slot 28, with the other kind of latitude as input.
inline double QoAsCbRadiusCentric(QoTAsCentBody* cb, double lat, double lon, QoErr& err) {
  return QoAsCbSlot<QoTAsCbRadiusFn>(cb, 27)(cb, lat, lon, err);
}
inline double QoAsCbRadiusDetic(QoTAsCentBody* cb, double lat, double lon, QoErr& err) {
  return QoAsCbSlot<QoTAsCbRadiusFn>(cb, 28)(cb, lat, lon, err);
}
// Slot 29 belongs to the shape, so QoAsCbResetShapeFuncs puts its default back.
inline void QoAsCbChangeRad(QoTAsCentBody* cb, double change, QoErr& err) {
  QoAsCbSlot<QoTAsCbChangeRadFn>(cb, 29)(cb, change, err);
}
inline int32_t QoAsCbObstruct(QoTAsCentBody* cb, const double* a, const double* b,
                              int32_t backgroundTest, int32_t spaceBackground, QoErr& err) {
  return QoAsCbSlot<QoTAsCbObstructFn>(cb, 30)(cb, a, b, backgroundTest, spaceBackground, err);
}
// Same signature as slot 16 but another origin: the Moon binds MoonFromEarthEphemeris here, which
// is relative to the Earth and not to the barycentre.
inline void QoAsCbRelEphemeris(QoTAsCentBody* cb, double time, double* pos, double* vel,
                               QoErr& err) {
  QoAsCbSlot<QoTAsCbEphemerisFn>(cb, 31)(cb, time, pos, vel, err);
}
// Shares its type with slot 34; only the index chooses between the two latitudes.
inline void QoAsCbSurfNormCentric(QoTAsCentBody* cb, double lat, double lon, double* out,
                                  QoErr& err) {
  QoAsCbSlot<QoTAsCbSurfNormFn>(cb, 33)(cb, lat, lon, out, err);
}
inline void QoAsCbSurfNormDetic(QoTAsCentBody* cb, double lat, double lon, double* out,
                                QoErr& err) {
  QoAsCbSlot<QoTAsCbSurfNormFn>(cb, 34)(cb, lat, lon, out, err);
}
inline int32_t QoAsCbTangent(QoTAsCentBody* cb, const double* point, const double* normal,
                             double* t1, double* t2, QoErr& err) {
  return QoAsCbSlot<QoTAsCbTangentFn>(cb, 35)(cb, point, normal, t1, t2, err);
}
