// The facility and target object: its record, positions in every frame of its own central
// body, its local frame and attitude, and the display-time handlers.
#include "objects/places/QoFac.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsSunAngle.h"
#include "astro/terrain/QoDbDted.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxSeg.h"
#include "math/QoUtVector.h"
#include "objects/places/QoPlaceDisplay.h"
#include "time/QoUtInterval.h"

namespace {

// Serves facility and target objects through two method tables whose handlers receive the record
// as an opaque word and answer with an address as another. A position enters as latitude,
// longitude and altitude, and QoFaDerive turns it into the cached fixed position, local frame,
// quaternion and local time offset that the queries read. Any change of those three values or of
// the central body therefore has to be followed by a derive. Answers point either into the record
// or at static blocks shared by all objects, so a caller has to use or copy a block before the
// same query runs again.
constexpr char kSource[] = "QoFac";

// Lets a handler set its status and leave in one return statement; the answer is 0 unless the
// caller gives another.
QoWord Fail(QoErr code, QoErr& err, QoWord answer = 0) {
  err = code;
  return answer;
}

// Static result blocks, one per method.
double gEcf[9];
// Position in elements 0 to 2, velocity in 3 to 5.
double gEci[6];
// Position, velocity and acceleration, three elements each.
double gCbi[9];
double gCbiQuat[4];
double gLocalTime;
double gDefPointing[2] = {0.0, 1.5707963267948966};
int32_t gHandedness = 0;
double gLocalOffset[4] = {1.0, 0.0, 0.0, 0.0};
int32_t gShapeType = 1;

// The null entry ends the list, so a further suffix has to go before it.
const char* const kFacilitySuffixes[] = {".f", nullptr};
const char* const kTargetSuffixes[] = {".t", nullptr};

// Builds a record whose derived values already match its position. Only a failed allocation makes
// creation fail; the class lookup, default body and derive statuses go to e and are dropped.
QoWord FacNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  const char* cls = QoUtGetClassName(path, e);
  auto* fa = QoMMemNew<QoTFacility>(err);
  if (!fa) return 0;
  // A prefix test: a class name that begins with Target counts as one, and a missing name makes a
  // facility.
  fa->isTarget = cls && std::strncmp(cls, "Target", 6) == 0;
  fa->markerColor = QoGxNextDefaultColor();
  fa->labelColor = fa->markerColor;
  fa->markerStyle = fa->isTarget ? 1 : 5;
  fa->autoLocalTime = 1;
  fa->centralBody = QoAsCbGetDefault(e);
  // Needs the central body set just above, as the fixed position and the frame are computed on it.
  QoFaDerive(fa, e);
  // The derive has just filled the offset because automatic local time is on. A new object starts
  // at 0 all the same, until the next derive computes it again.
  fa->localTimeOffset = 0;
  return reinterpret_cast<QoWord>(fa);
}

// Frees what hangs on the record before the record itself. A null record is accepted without an
// error.
QoWord FacUnload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa) return 0;
  // An object unloaded with its graphics still up takes them along.
  QoErr e = 0;
  // Runs while the record still exists, because RemoveGfx works on the same object and frees its
  // graphics record.
  if (fa->gfx) ExecFirst(path, QO_LOCAL, "RemoveGfx", 0, e);
  QoFaFreeMask(fa);
  QoMMemFree(fa, err);
  return 0;
}

// One handler for loading and saving, so both use the same suffix list. The class name has to
// match exactly here, unlike in FacNew.
QoWord LoadSuffixes(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  const char* cls = QoUtGetClassName(path, e);
  bool target = cls && std::strcmp(cls, "Target") == 0;
  return reinterpret_cast<QoWord>(target ? kTargetSuffixes : kFacilitySuffixes);
}

// Also answers CBFPosVelAcc, which is why the block has nine elements: a place does not move in
// the fixed frame, so velocity and acceleration stay zero behind the position.
QoWord ECFPosition(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa) return Fail(QO_FA_ERR_NULL, err);
  std::memset(gEcf, 0, sizeof gEcf);
  std::memcpy(gEcf, fa->fixedPos, sizeof fa->fixedPos);
  return reinterpret_cast<QoWord>(gEcf);
}

// The argument points at the time. A missing record or time gives 0 with no error set, unlike
// ECFPosition, so callers have to test the answer as well as err.
QoWord ECIPosition(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !arg) return 0;
  const double t = *reinterpret_cast<const double*>(arg);
  // Zero velocity in the fixed frame; the inertial velocity in the answer comes from the body's
  // rotation alone.
  const double zero[3] = {0, 0, 0};
  QoAsCbFixedToInertial1Pt(fa->centralBody, fa->fixedPos, zero, t, gEci, gEci + 3, err);
  return reinterpret_cast<QoWord>(gEci);
}

QoWord CBIPosVelAcc(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !arg) return 0;
  const double t = *reinterpret_cast<const double*>(arg);
  const double zero[3] = {0, 0, 0};
  // The static block is split in place: elements 0, 3 and 6 start the position, velocity and
  // acceleration.
  QoAsCbFixedToInertialAcc(fa->centralBody, fa->fixedPos, zero, zero, t, gCbi, gCbi + 3, gCbi + 6,
                           err);
  return reinterpret_cast<QoWord>(gCbi);
}

// The answer is the record's own matrix, not a copy: it changes with the next derive and dies with
// the record.
QoWord CBFToLocal(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  return fa ? reinterpret_cast<QoWord>(fa->localFrame) : 0;
}

// Listed as Attitude too, since a place's body axes are its local axes. The pointer leads into the
// record.
QoWord CBFToBodyQuat(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  return fa ? reinterpret_cast<QoWord>(fa->localQuat) : 0;
}

// Chains two rotations, inertial to fixed at the given time and fixed to local from the record.
// Only the first depends on time, so the second is taken ready-made.
QoWord CBIToBodyQuat(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !arg) return 0;
  const double t = *reinterpret_cast<const double*>(arg);
  double m[9];
  QoAsCbInertialToFixed(fa->centralBody, t, m, err);
  // m has no initial values, so a failed rotation ends here before it is turned into a quaternion.
  if (err) return 0;
  QoTAsQuat qi, ql, out;
  QoAsMtxToQuat(m, &qi, err);
  std::memcpy(&ql, fa->localQuat, sizeof ql);
  // Quaternion products do not commute: the local rotation is the first operand and the
  // inertial-to-fixed one the second.
  QoAsQuatMult(&ql, &qi, &out, err);
  std::memcpy(gCbiQuat, &out, sizeof out);
  return reinterpret_cast<QoWord>(gCbiQuat);
}

QoWord CentralBody(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  return fa ? reinterpret_cast<QoWord>(fa->centralBody) : 0;
}

QoWord LocalTimeOffset(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa) return Fail(QO_FA_ERR_NULL, err);
  // Copied to the static block, so a later change of the record does not show through an answer
  // already given.
  gLocalTime = fa->localTimeOffset;
  return reinterpret_cast<QoWord>(&gLocalTime);
}

// Answers with the record's address, which is also that of latitude, with longitude and altitude
// right behind it. Those three fields have to stay first in QoTFacility for the answer to read as
// a position.
QoWord Position(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!data) return Fail(QO_FA_ERR_NO_DATA, err);
  return data;
}

// The value set here lasts until the next QoFaDerive, which replaces it while autoLocalTime is on.
QoWord SetLocalTimeOffset(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !arg) return Fail(QO_FA_ERR_NULL, err);
  fa->localTimeOffset = *reinterpret_cast<const double*>(arg);
  return 0;
}

// The argument is latitude, longitude and altitude, and with use-terrain its altitude is
// overwritten. The mask is updated after the position it depends on, and the notification comes
// last so that listeners find both in their new state.
QoWord SetPos(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa) return Fail(QO_FA_ERR_NO_DATA, err);
  if (!arg) return Fail(QO_FA_ERR_NULL, err);
  auto* lla = reinterpret_cast<double*>(arg);
  QoErr positionStatus = 0;
  QoFaSetPosition(fa, lla, positionStatus);
  QoErr maskStatus = 0;
  QoFaUpdateAzElMask(fa, maskStatus);
  QoUtRefNotify(path, QO_REF_DATA, err);
  // A place the terrain could not lift is stored at altitude 0: say so, unless the
  // notification has its own failure to report.
  if (!err && positionStatus == QO_AS_ERR_NO_TERRAIN) err = positionStatus;
  return 0;
}

// This handler and the constant ones after it ignore the record, so they answer the same for every
// object.
QoWord SensorDefPointing(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(gDefPointing);
}

QoWord SensorHandedness(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&gHandedness);
}

QoWord LocalOffset(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(gLocalOffset);
}

QoWord GetShapeType(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&gShapeType);
}

// The display intervals live inside the graphics record, so an object without graphics has none
// and gives null.
QoTDisplayIntvls* Display(QoWord data) {
  QoTFacility* fa = QoFaRec(data);
  return fa && fa->gfx ? &fa->gfx->display : nullptr;
}
// Each template takes Display as a compile-time argument, which yields a plain function that fits
// a method table.
constexpr auto GetDisplayList = qoplace::GetDisplayList<Display>;
constexpr auto SetDisplayList = qoplace::SetDisplayList<Display>;
constexpr auto GetDisplayCmd = qoplace::GetDisplayCmd<Display>;
constexpr auto SetDisplayCmd = qoplace::SetDisplayCmd<Display>;
constexpr auto GetDisplayData = qoplace::GetDisplayData<Display>;

// Shifts the stored intervals by the amount the argument points at; without graphics, intervals or
// an argument there is nothing to do and no error.
QoWord EpochUpdate(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (fa && fa->gfx && fa->gfx->display.intervals && arg)
    QoUtListApply(fa->gfx->display.intervals, QoUtIntervalShift, arg, err);
  return 0;
}

QoWord RefNotify(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* note = reinterpret_cast<QoTRefNotify*>(arg);
  if (!note) {
    QoErr e;
    QoUtErrorPost(QO_FA_ERR_NULL, kSource, __LINE__, 0, e);
    return Fail(QO_FA_ERR_NULL, err);
  }
  // Display(data) is null here for an object without graphics.
  return qoplace::RecalcOnRefNotify(path, Display(data), *note, err);
}

}  // namespace

// The steps build on each other: the quaternion comes from the local frame and the offset from the
// fixed position. err keeps the first failure of the position and frame steps; the later statuses
// are dropped.
void QoFaDerive(QoTFacility* fa, QoErr& err) {
  err = 0;
  if (!fa->centralBody) {
    QoErr e = 0;
    fa->centralBody = QoAsCbGetDefault(e);
  }
  double lla[3] = {fa->latitude, fa->longitude, fa->altitude};
  QoAsCb1PtLLAToCart(fa->centralBody, lla, nullptr, fa->fixedPos, nullptr, err);
  // The frame belongs to the body the place stands on, not to whichever body is the default.
  QoErr e = 0;
  QoAsCbLclTopoMtx(fa->centralBody, fa->latitude, fa->longitude, fa->localFrame, e);
  if (e && !err) err = e;
  // The frame is a rotation, so its transpose is its inverse.
  QoUtMatTranspose(fa->localFrame, fa->invLocalFrame, e);
  QoTAsQuat q;
  QoAsMtxToQuat(fa->localFrame, &q, e);
  std::memcpy(fa->localQuat, &q, sizeof q);
  if (fa->autoLocalTime) fa->localTimeOffset = QoAsLocalTimeOffset(fa->fixedPos, 1, e);
}

// lla is input and output. With use-terrain and no height found, an input of 0.6, -1.2, 250 is
// stored as 0.6, -1.2, 0, and the caller's array shows that 0 too.
void QoFaSetPosition(QoTFacility* fa, double* lla, QoErr& err) {
  err = 0;
  if (!fa) return void(err = QO_FA_ERR_NO_DATA);
  if (!lla) return void(err = QO_FA_ERR_NULL);
  if (fa->useTerrain) {
    QoErr e = 0;
    QoAsCbTerrainHeight(fa->centralBody, lla, e);
    // A reported height of -32767 counts as no terrain, just like a failed call.
    if (e || lla[2] == -32767.0) {
      lla[2] = 0.0;
      err = QO_AS_ERR_NO_TERRAIN;
    }
  }
  fa->latitude = lla[0];
  fa->longitude = lla[1];
  fa->altitude = lla[2];
  QoErr e = 0;
  QoFaDerive(fa, e);
  // The terrain status takes precedence over a derive failure; SetPos looks for exactly that code.
  if (e && !err) err = e;
}

// The copy is complete before the old list goes, so src may even be the display's own list.
void QoFaSetDisplayIntervals(QoTDisplayIntvls* display, const QoTList* src, QoErr& err) {
  err = 0;
  QoTList* copy = nullptr;
  if (src) {
    copy = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
    // Without a new list the display keeps its old one.
    if (err) return;
    QoErr e = 0;
    QoUtListIterate(const_cast<QoTList*>(src), e);
    // An interval that cannot be copied is left out and the loop goes on with the rest.
    while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(const_cast<QoTList*>(src), e)))
      if (QoTUtInterval* c = QoUtIntervalCopy(iv, err)) QoUtListAddEntry(c, copy, e);
  }
  QoErr e;
  QoUtListDelete(display->intervals, e);
  display->intervals = copy;
}

// The list entries are compared as the object data words themselves and are not dereferenced, so
// the object may already be gone.
bool QoFaForgetUnloaded(QoTDisplayIntvls* display, QoWord objData) {
  QoTList* objs = display ? display->accessObjects : nullptr;
  if (!objs) return false;
  bool removed = false;
  QoErr e = 0;
  // Entries count from 1 and are walked from the end, since a deletion moves later entries down.
  // In A, B, B the third goes, then the second; walking upwards would delete the second and step
  // over the other B.
  for (int32_t i = QoUtListNumEntries(objs, e); i >= 1; --i) {
    if (reinterpret_cast<QoWord>(QoUtListGetNthEntry(i, objs, e)) == objData) {
      QoUtListDeleteNthEntry(i, objs, e);
      removed = true;
    }
  }
  return removed;
}

void QoFaRegisterFamily(QoErr& err) {
  // The two arrays run in parallel: the class at an index owns the suffix at that index, so an
  // addition goes into both at the same place.
  static const char* const kClasses[] = {"Facility", "Target", "AreaTarget", "CSTCvPtDefn",
                                         nullptr};
  static const char* const kSuffixes[] = {".f", ".t", ".at", ".cpt", nullptr};
  QoFaSetFileSuffixes(kClasses, kSuffixes, 3, err);
}

namespace {

// The Facility's own table; the Target's leaves out EpochUpdate and LoadDbAzElMask.
constexpr QoTMethod kFacilityMethods[] = {
    {"AnimCycle", QoFaAnimCycle, 0},
    {"FILELOADSUFFIXES", LoadSuffixes, 1},
    {"FILESAVESUFFIXES", LoadSuffixes, 1},
    {"NEW", FacNew, 0},
    {"LOAD", QoFaLoad, 0},
    {"SAVE", QoFaSave, 0},
    {"UNLOAD", FacUnload, 0},
    {"LOADPP", QoFaLoadPP, 0},
    {"PosIsStatic", QoUtAnswerOne, 0},
    {"ProjToGround", QoUtAnswerZero, 0},
    {"AreaTarget", QoUtAnswerZero, 0},
    {"AzElMask", QoFaAzElMaskMsg, 0},
    {"ECFPosition", ECFPosition, 0},
    {"ECIPosition", ECIPosition, 0},
    {"CBFPosVelAcc", ECFPosition, 0},
    {"CBIPosVelAcc", CBIPosVelAcc, 0},
    {"CBFToLocal", CBFToLocal, 0},
    {"CBFToBodyQuat", CBFToBodyQuat, 0},
    {"CBIToBodyQuat", CBIToBodyQuat, 0},
    {"Attitude", CBFToBodyQuat, 0},
    {"CentralBody", CentralBody, 0},
    {"LocalTimeOffset", LocalTimeOffset, 0},
    {"Position", Position, 0},
    {"SetLocalTimeOffset", SetLocalTimeOffset, 0},
    {"SetPos", SetPos, 0},
    {"SensorDefPointing", SensorDefPointing, 1},
    {"SensorHandedness", SensorHandedness, 1},
    {"LocalOffset", LocalOffset, 1},
    {"GetDisplayList", GetDisplayList, 0},
    {"SetDisplayList", SetDisplayList, 0},
    {"GetDisplayCmd", GetDisplayCmd, 0},
    {"SetDisplayCmd", SetDisplayCmd, 0},
    {"GetDisplayData", GetDisplayData, 0},
    {"RecalcDisplayTm", RecalcDisplayTm, 0},
    {"LoadPostDisplayTm", LoadPostDisplayTm, 0},
    {"EpochUpdate", EpochUpdate, 0},
    {"REFNOTIFY", RefNotify, 0},
    {"GetShapeType", GetShapeType, 0},
    {"LoadDbAzElMask", QoFaLoadDbAzElMask, 0},
};

// The handlers are those of the facility, and a message meant for both classes has to be added to
// both tables.
constexpr QoTMethod kTargetMethods[] = {
    {"AnimCycle", QoFaAnimCycle, 0},
    {"FILELOADSUFFIXES", LoadSuffixes, 1},
    {"FILESAVESUFFIXES", LoadSuffixes, 1},
    {"NEW", FacNew, 0},
    {"LOAD", QoFaLoad, 0},
    {"LOADPP", QoFaLoadPP, 0},
    {"SAVE", QoFaSave, 0},
    {"UNLOAD", FacUnload, 0},
    {"AreaTarget", QoUtAnswerZero, 0},
    {"PosIsStatic", QoUtAnswerOne, 0},
    {"ProjToGround", QoUtAnswerZero, 0},
    {"AzElMask", QoFaAzElMaskMsg, 0},
    {"ECFPosition", ECFPosition, 0},
    {"ECIPosition", ECIPosition, 0},
    {"CBFPosVelAcc", ECFPosition, 0},
    {"CBIPosVelAcc", CBIPosVelAcc, 0},
    {"CBFToLocal", CBFToLocal, 0},
    {"CBFToBodyQuat", CBFToBodyQuat, 0},
    {"CBIToBodyQuat", CBIToBodyQuat, 0},
    {"Attitude", CBFToBodyQuat, 0},
    {"CentralBody", CentralBody, 0},
    {"LocalTimeOffset", LocalTimeOffset, 0},
    {"Position", Position, 0},
    {"SetLocalTimeOffset", SetLocalTimeOffset, 0},
    {"SetPos", SetPos, 0},
    {"SensorDefPointing", SensorDefPointing, 1},
    {"SensorHandedness", SensorHandedness, 1},
    {"LocalOffset", LocalOffset, 1},
    {"GetDisplayData", GetDisplayData, 0},
    {"GetDisplayList", GetDisplayList, 0},
    {"SetDisplayList", SetDisplayList, 0},
    {"GetDisplayCmd", GetDisplayCmd, 0},
    {"SetDisplayCmd", SetDisplayCmd, 0},
    {"RecalcDisplayTm", RecalcDisplayTm, 0},
    {"LoadPostDisplayTm", LoadPostDisplayTm, 0},
    {"REFNOTIFY", RefNotify, 0},
    {"GetShapeType", GetShapeType, 0},
};

}  // namespace

// The count is optional. The table is static, so the pointer stays valid for the whole run.
const QoTMethod* QoFaFacilityMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kFacilityMethods));
  return kFacilityMethods;
}

const QoTMethod* QoFaTargetMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kTargetMethods));
  return kTargetMethods;
}
