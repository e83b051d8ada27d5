/*
 * Answers the messages sent to a sensor: it makes and unloads the record and serves its
 * orientation, optics, pattern and display settings. SnNew fills the record from the objects above
 * it and needs QoSnRegisterFamily to have run, since it takes a default pattern type and the
 * "Fixed" pointing method from the registered ones. Questions about a moment go through
 * QoSnUpdateAtTime, which lets the pointing method refresh the shared orientation before it is
 * read. Messages meant for a pattern type or pointing method are passed on by QoSnSendNamed under
 * a prefixed name. Answers may be static storage, live record fields or new blocks, so ownership
 * differs by handler.
 */
#include "objects/sensors/QoSensor.h"

#include <cmath>
#include <cstring>
#include <string>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/terrain/QoAsDted.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "graphics/QoGxSeg.h"
#include "objects/places/QoPlaceDisplay.h"
#include "objects/sensors/QoSnCustom.h"
#include "objects/sensors/QoSnDraw.h"
#include "objects/sensors/QoSnExtern.h"
#include "objects/sensors/QoSnFile.h"
#include "objects/sensors/QoSnGfx.h"
#include "objects/sensors/QoSnHalfPower.h"
#include "objects/sensors/QoSnPointing.h"
#include "objects/sensors/QoSnSar.h"
#include "objects/sensors/QoSnSched.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnSpin.h"
#include "objects/sensors/QoSnTarget.h"
#include "objects/sensors/QoSnTypes.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoSn";

QoTSensor* Rec(QoWord data) { return reinterpret_cast<QoTSensor*>(data); }

// Posts the error only; a handler that wants its caller to see it sets err itself.
void PostNull(int line) {
  QoErr e;
  QoUtErrorPost(QO_SN_ERR_NULL, kSource, line, 0, e);
}

// Null when any link from the sensor to its method is missing, so callers need to test only the
// result.
const char* MethodName(const QoTSensor* sn) {
  return sn && sn->orient.pointing && sn->orient.pointing->method
             ? sn->orient.pointing->method->name
             : nullptr;
}

// Gives null both when nobody answers and when the answer is null, which lets callers fall back to
// a default with one test. It suits only messages that answer an address; those that answer a
// plain number in the word are asked directly.
template <class T>
const T* AskUp(const char* path, const char* message) {
  QoErr e = 0;
  const QoWord w = ExecFirst(path, QO_UP, message, 0, e);
  return e ? nullptr : reinterpret_cast<const T*>(w);
}

QoWord SnNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    PostNull(__LINE__);
    return 0;
  }
  QoErr e = 0;
  auto* sn = QoMMemNew<QoTSensor>(err);
  if (!sn) return 0;
  const QoWord cb = ExecFirst(path, QO_UP, "CentralBody", 0, e);
  // Borrowed from the object above and not freed with the sensor. It stays null when nobody
  // answers, and CbiToBodyQuat then reports an error.
  if (!e) sn->cb = reinterpret_cast<QoTAsCentBody*>(cb);
  QoTSnDisplay& d = sn->display;
  d.numPatterns = 1;
  d.maxAlt = 300000.0;
  d.spaceLength = 50000000.0;
  e = 0;
  const QoWord ebo = ExecFirst(path, QO_UP, "EboIsActive", 0, e);
  d.eboActive = e ? 0 : static_cast<int32_t>(ebo);
  e = 0;
  const QoWord st = ExecFirst(path, QO_UP, "PosIsStatic", 0, e);
  d.parentStatic = e ? 0 : static_cast<int32_t>(st);
  e = 0;
  d.radii = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);

  QoTSnOrientation& o = sn->orient;
  const auto* hand = AskUp<int32_t>(path, "SensorHandedness");
  o.handedness = hand ? *hand : 1;
  const auto* mount = AskUp<QoTAsQuat>(path, "LocalOffset");
  // Without an offset from the parent the mounting is the identity rotation, scalar part last.
  o.o.mounting = mount ? *mount : QoTAsQuat{0, 0, 0, 1};
  o.o.sequence = 323;
  o.o.type = 0;
  // A right angle in radians: the sensor starts in the azimuth and elevation form (type 0) at 90
  // degrees elevation. These fields must be set before QoSnComputeOrientation, which works from
  // them.
  o.o.elevation = 1.5707963267948966;
  QoSnComputeOrientation(&o, e);
  e = 0;
  if (QoTSnPointingMethod* m = QoSnFindPointingMethod("Fixed", e)) {
    o.pointing = QoMMemNew<QoTSnPointing>(e);
    if (o.pointing) {
      o.pointing->method = m;
      // The data is made before activation, because activate is called only when there is data to
      // work on.
      if (m->newData) m->newData(path, sn, &o.pointing->data, e);
      if (m->activate && o.pointing->data) m->activate(sn, o.pointing->data, e);
    } else {
      // The pointing record would have taken over the method; as it could not be made, the method
      // is given back here.
      QoSnPointingMethodFree(m, e);
    }
  }

  e = 0;
  const QoWord color = ExecFirst(path, QO_UP, "Color", 0, e);
  // The colour comes from the objects above, or from the next default colour when none of them
  // answers.
  sn->attr.color = e ? QoGxNextDefaultColor() : static_cast<int32_t>(color);
  e = 0;
  const QoWord line = ExecFirst(path, QO_UP, "Line", 0, e);
  sn->attr.lineStyle = e ? 0 : static_cast<int32_t>(line);
  sn->attr.lineWidth = 1.0;

  sn->gfx = QoMMemNew<QoTSnGfx>(e);
  if (sn->gfx) {
    sn->gfx->shown = sn->gfx->displayFlag = sn->gfx->animDisplay = 1;
    sn->gfx->display.word1 = 1;
    sn->gfx->display.displayType = QO_DISPLAY_ALWAYS_ON;
    sn->gfx->display.gtDisplayType = QO_DISPLAY_ALWAYS_OFF;
  }

  // Runs after the orientation, display and graphics are set, since the new type's data and the
  // outline are built from the sensor. Its err reaches the caller, while failures of the optional
  // steps before it are dropped; the record is returned in both cases.
  QoSnSetDefaultPattern(path, sn, err);
  sn->optics.focalLength = 100.0;
  sn->optics.detectorPitch = 0.001;
  // The vectors that Direction and UpVector hand out start as the boresight and the x axis.
  std::memcpy(o.direction, o.boresight, sizeof o.direction);
  std::memcpy(o.upVector, o.xAxis, sizeof o.upVector);
  return reinterpret_cast<QoWord>(sn);
}

QoWord SnUnload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  if (!path || !sn) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  QoErr e = 0;
  QoSnPatternFree(sn->pattern, e);
  if (sn->outlines) QoUtListDelete(sn->outlines, e);
  QoSnPointingFree(sn->orient.pointing, e);
  // The list was created without functions for its entries, so each radius is freed by hand and
  // the shallow delete then removes just the list.
  if (sn->display.radii) {
    for (int32_t i = 0; i < sn->display.radii->count; ++i)
      QoMMemFree(sn->display.radii->entries[i], e);
    QoUtListDeleteShallow(sn->display.radii, e);
  }
  QoMMemFree(sn->display.trackPath, e);
  QoSnFreeMask(sn->mask);
  // Graphics and display intervals are released while the block that holds them still exists; the
  // sensor record goes last. The central body and the tracked object belong to others and are left
  // alone.
  QoSnGfxRelease(sn);
  if (sn->gfx) QoDbDisplayIntvlsFree(&sn->gfx->display, e);
  QoMMemFree(sn->gfx, e);
  QoMMemFree(sn, e);
  return 0;
}

QoWord SnRefNotify(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  auto* rn = reinterpret_cast<const QoTRefNotify*>(arg);
  if (!path || !sn || !rn) {
    PostNull(__LINE__);
    return 0;
  }
  QoErr e = 0;
  int32_t passOn = 0;
  // The pattern type and the pointing method hear the notice first. Their answers are joined bit
  // by bit into the event that is passed on to those who refer to this sensor.
  if (sn->pattern && sn->pattern->type)
    passOn |=
        static_cast<int32_t>(QoSnSendNamed(path, sn->pattern->type->name, "REFNOTIFY", arg, e));
  if (const char* m = MethodName(sn))
    passOn |= static_cast<int32_t>(QoSnSendNamed(path, m, "REFNOTIFY", arg, e));
  int32_t own = 0;
  bool recalc = false;
  // A notice about the sensor itself needs no reaction of its own beyond what the pattern and
  // method did.
  if (rn->objData != data) {
    if (rn->event == QO_REF_DATA) {
      recalc = true;
      e = 0;
      char* changed = QoUtGetInstPath(rn->objData, e);
      std::string parent = path;
      // Two cuts give the parent: ".../Satellite/A/Sensor/B" becomes ".../Satellite/A/Sensor" and
      // then ".../Satellite/A".
      const size_t cut = parent.rfind('/');
      if (cut != std::string::npos) parent.erase(cut);
      // the parent path is the sensor's path less its class and name
      const size_t cut2 = parent.rfind('/');
      if (cut2 != std::string::npos) parent.erase(cut2);
      // When the parent itself changed, what was drawn for the sensor is out of date, and so is
      // whatever depends on the sensor, hence the notice of its own.
      if (changed && parent == changed) {
        ExecFirst(path, QO_LOCAL, "ClearAnimGfx", 0, e);
        own = QO_REF_DATA;
      }
      QoMMemFree(changed, e);
    } else if (rn->event == QO_REF_UNLOAD) {
      // The tracked object's record is about to go, so its address, its path and the tracking mark
      // are dropped together; otherwise QoSnUpdateAtTime would go on asking through it.
      if (sn->display.trackData && rn->objData == sn->display.trackData) {
        sn->display.trackData = 0;
        sn->display.trackAtAlt = 0;
        QoMMemFree(sn->display.trackPath, e);
        sn->display.trackPath = nullptr;
      }
      const QoTSnPointing* p = sn->orient.pointing;
      if (p && p->method && p->method->flag == 0 && sn->display.parentStatic == 1) {
        e = 0;
        QoSnProjectionAltitudes(path, data, 0, e);
        e = 0;
        ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
      }
      // The display settings may refer to the unloaded object; if they did and were changed, the
      // display times have to be worked out again.
      if (sn->gfx && QoFaForgetUnloaded(&sn->gfx->display, rn->objData)) recalc = true;
    }
  }
  e = 0;
  // Two different events go out as two notices; equal ones, or a single one, go out once, so
  // nobody is told the same thing twice.
  if (own && passOn && own != passOn) {
    QoUtRefNotify(path, own, e);
    QoUtRefNotify(path, passOn, e);
  } else if (own || passOn) {
    QoUtRefNotify(path, own ? own : passOn, e);
  }
  if (recalc) ExecFirst(path, QO_LOCAL, "RecalcDisplayTm", 0, e);
  return 0;
}

const char* const kSuffixes[] = {".sn", nullptr};
QoWord Suffixes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(kSuffixes);
}

QoWord CbfToBodyQuat(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  // Static so that the address outlives the call; the next call, for whichever sensor, overwrites
  // it. It is reset to the identity first, so a failed call answers that together with err.
  static QoTAsQuat out;
  out = QoTAsQuat{0, 0, 0, 1};
  QoTSensor* sn = Rec(data);
  const auto* t = reinterpret_cast<const double*>(arg);
  if (!sn || !t) {
    err = QO_SN_ERR_NULL;
    return reinterpret_cast<QoWord>(&out);
  }
  const auto* parent =
      reinterpret_cast<const QoTAsQuat*>(ExecFirst(path, QO_UP, "CBFToBodyQuat", arg, err));
  if (err || !parent) {
    if (!err) err = QO_SN_ERR_NULL;
    return reinterpret_cast<QoWord>(&out);
  }
  // Copied at once, because QoSnUpdateAtTime can send further messages and the parent may reuse
  // the storage of its answer.
  const QoTAsQuat p = *parent;
  QoErr e = 0;
  if (!QoSnUpdateAtTime(sn, t, e)) {
    err = QO_SN_ERR_NO_ATTITUDE;
    return reinterpret_cast<QoWord>(&out);
  }
  // Joins two rotations, body-fixed frame to parent body and parent body to sensor. The one
  // applied first is the second argument, as in CbiToBodyQuat.
  QoAsQuatMult(&sn->orient.o.quat, &p, &out, e);
  return reinterpret_cast<QoWord>(&out);
}

QoWord CbiToBodyQuat(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  static QoTAsQuat out;
  out = QoTAsQuat{0, 0, 0, 1};
  const auto* bf = reinterpret_cast<const QoTAsQuat*>(CbfToBodyQuat(path, data, arg, err));
  QoTSensor* sn = Rec(data);
  // A null time is already caught here, since CbfToBodyQuat sets err for it; the time can be read
  // below without another test.
  if (err || !sn || !sn->cb) {
    if (!err) err = QO_SN_ERR_NULL;
    return reinterpret_cast<QoWord>(&out);
  }
  // bf points at the static answer of CbfToBodyQuat, so the value is taken before further calls
  // are made.
  const QoTAsQuat fixed = *bf;
  double m[9];
  QoErr e = 0;
  QoAsCbInertialToFixed(sn->cb, *reinterpret_cast<const double*>(arg), m, e);
  if (e) {
    err = e;
    return reinterpret_cast<QoWord>(&out);
  }
  // The inertial to body-fixed matrix at this time becomes a quaternion and is put before the
  // rotation found above: inertial, body-fixed, sensor.
  QoTAsQuat fi;
  QoAsMtxToQuat(m, &fi, e);
  QoAsQuatMult(&fixed, &fi, &out, e);
  return reinterpret_cast<QoWord>(&out);
}

// Gives the address of the live vector as it was last computed; no time is passed and nothing is
// updated. UpVector works the same way.
QoWord Direction(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(Rec(data)->orient.direction) : 0;
}
QoWord UpVector(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(Rec(data)->orient.upVector) : 0;
}

QoWord FocalConstant(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  static double k;
  k = 0.0;
  // Pitch divided by focal length, so the defaults of SnNew give 0.001 / 100 = 0.00001. A zero
  // focal length or a missing record gives 0 instead of a division by zero.
  if (const QoTSensor* sn = Rec(data); sn && sn->optics.focalLength != 0.0)
    k = sn->optics.detectorPitch / sn->optics.focalLength;
  return reinterpret_cast<QoWord>(&k);
}
QoWord IqConstant(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(&Rec(data)->optics.iqConstant) : 0;
}
QoWord IqGsdCoef(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(&Rec(data)->optics.gsdCoef) : 0;
}
// Unlike IqConstant, which answers the address in the record, this answers a copy, so a receiver
// cannot change the sensor through it. The block is shared by all sensors and refilled by the next
// call with a record; Qe2Coefs does the same with eight values.
QoWord Qe1Coefs(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  static double c[6];
  if (Rec(data)) std::memcpy(c, Rec(data)->optics.iqEq1, sizeof c);
  return reinterpret_cast<QoWord>(c);
}
QoWord Qe2Coefs(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  static double c[8];
  if (Rec(data)) std::memcpy(c, Rec(data)->optics.iqEq2, sizeof c);
  return reinterpret_cast<QoWord>(c);
}

QoWord IntervalUpdate(const char* path, QoWord data, QoWord arg, QoErr& err) {
  QoErr e = 0;
  const char* m = MethodName(Rec(data));
  return m ? QoSnSendNamed(path, m, "IntervalUpdate", arg, e) : 0;
}
// Reaches the handler of the current pointing method: for "Targeted" the message becomes
// TargetedPostIntervalUpdate. A method without such a handler gives 0.
QoWord PostIntervalUpdate(const char* path, QoWord data, QoWord, QoErr& err) {
  QoErr e = 0;
  const char* m = MethodName(Rec(data));
  return m ? QoSnSendNamed(path, m, "PostIntervalUpdate", 0, e) : 0;
}
// The access extension's own lookup of a constraint type by name, under the sensor's name.
QoWord SensorConstraintDef(const char* path, QoWord, QoWord arg, QoErr& err) {
  return ExecFirst(path, QO_LOCAL, "ConstraintDef", arg, err);
}
QoWord EpochUpdate(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoErr e = 0;
  QoTSensor* sn = Rec(data);
  if (const char* m = MethodName(sn)) QoSnSendNamed(path, m, "EpochUpdate", arg, e);
  // The argument is the address of the shift in seconds that the scenario broadcasts. Adding it to
  // each display interval keeps the intervals on the same dates under the new epoch.
  if (sn && sn->gfx && sn->gfx->display.intervals && arg)
    QoUtListApply(sn->gfx->display.intervals, QoUtIntervalShift, arg, err);
  return 0;
}

QoWord GetHalfAngle(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  static double h;
  h = 0.0;
  const QoTSensor* sn = Rec(data);
  QoErr e = 0;
  // Only some pattern types have a half angle function; for the others, and for a sensor without a
  // pattern, the answer is 0.
  if (sn && sn->pattern && sn->pattern->type && sn->pattern->type->halfAngle && sn->pattern->data)
    h = sn->pattern->type->halfAngle(sn->pattern->data, e);
  return reinterpret_cast<QoWord>(&h);
}

QoWord SetOrientation(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  const auto* x = reinterpret_cast<const QoTSnOrientExchange*>(arg);
  if (!sn || !x) {
    err = QO_SN_ERR_NULL;
    PostNull(__LINE__);
    return 0;
  }
  QoTSnOrientExchange& o = sn->orient.o;
  o.type = x->type;
  // Only the fields of the form named by type are taken: angles for 0, a quaternion for 1,
  // otherwise a matrix. The sender may leave the others unset, as QoSnComputeOrientation derives
  // them from the ones given.
  if (x->type == 0) {
    o.azimuth = x->azimuth;
    o.elevation = x->elevation;
    o.sequence = x->sequence;
  } else if (x->type == 1) {
    o.quat = x->quat;
  } else {
    std::memcpy(o.matrix, x->matrix, sizeof o.matrix);
    o.sequence = x->sequence;
  }
  QoSnComputeOrientation(&sn->orient, err);
  return 0;
}

QoWord GetOrientation(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  const auto* t = reinterpret_cast<const double*>(arg);
  if (!sn || !t) {
    err = QO_SN_ERR_NULL;
    PostNull(__LINE__);
    return 0;
  }
  QoErr e = 0;
  // No orientation at this time is not an error: the answer is null with err 0. Otherwise the
  // receiver gets a copy of its own to free, which later updates do not touch.
  if (!QoSnUpdateAtTime(sn, t, e)) return 0;
  auto* c = QoMMemNew<QoTSnOrientExchange>(err);
  if (c) *c = sn->orient.o;
  return reinterpret_cast<QoWord>(c);
}

QoWord GetType(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(Rec(data)->pattern) : 0;
}
QoWord GetPatternList(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  return Rec(data) ? reinterpret_cast<QoWord>(Rec(data)->outlines) : 0;
}
QoWord SnAzElMask(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  const QoTSensor* sn = Rec(data);
  return sn && sn->mask ? reinterpret_cast<QoWord>(sn->mask->data) : 0;
}
QoWord TgtPointing(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  const QoTSensor* sn = Rec(data);
  const char* m = MethodName(sn);
  // A name from MethodName proves that the sensor and its pointing record exist, so the data can
  // be reached without testing them again.
  if (!m || std::strcmp(m, "Targeted") != 0 || !sn->orient.pointing->data) return 0;
  // the targeting mode is the first word of the Targeted data; 0 is tracking
  return *static_cast<const int32_t*>(sn->orient.pointing->data) == 0 ? 1 : 0;
}

QoWord SetAzEl(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  const auto* ae = reinterpret_cast<const double*>(arg);
  if (!sn || !ae) {
    err = QO_SN_ERR_NULL;
    PostNull(__LINE__);
    return 0;
  }
  QoSnSetAzEl(sn, ae, err);
  return 0;
}

QoWord GetAzEl(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  const QoTSensor* sn = Rec(data);
  if (!sn || !sn->orient.pointing) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  // A new block for the receiver to free, with azimuth first and elevation second. The angles are
  // those stored at the moment, not brought to a given time.
  auto* out = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
  if (!out) return 0;
  out[0] = sn->orient.o.azimuth;
  out[1] = sn->orient.o.elevation;
  return reinterpret_cast<QoWord>(out);
}

// A pointing method whose flag is 0 takes its display period from the objects above; with another
// flag, or with no method at all, the sensor's own available times decide.
QoWord DisplayPeriod(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  const QoTSensor* sn = Rec(data);
  if (sn && sn->orient.pointing && sn->orient.pointing->method &&
      sn->orient.pointing->method->flag == 0)
    return ExecFirst(path, QO_UP, "DisplayPeriod", 0, err);
  return ExecFirst(path, QO_LOCAL, "AvailableTimes", 0, err);
}

// Tells the shared display handlers below where a sensor keeps its display settings; null means
// that it has no graphics.
QoTDisplayIntvls* Display(QoWord data) {
  QoTSensor* sn = Rec(data);
  return sn && sn->gfx ? &sn->gfx->display : nullptr;
}
constexpr auto GetDisplayList = qoplace::GetDisplayList<Display>;
constexpr auto SetDisplayList = qoplace::SetDisplayList<Display>;
constexpr auto GetDisplayCmd = qoplace::GetDisplayCmd<Display>;
constexpr auto SetDisplayCmd = qoplace::SetDisplayCmd<Display>;
constexpr auto GetDisplayData = qoplace::GetDisplayData<Display>;

QoWord SetDspFlgs(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  const auto* flags = reinterpret_cast<const int32_t*>(arg);
  if (!path || !sn || !flags) {
    err = QO_SN_ERR_NULL;
    PostNull(__LINE__);
    return 0;
  }
  // A sensor that is not shown ignores the flags and reports no error.
  if (!sn->gfx || !sn->gfx->shown) return 0;
  // the new flag is the record's fifth word
  sn->gfx->displayFlag = sn->gfx->animDisplay = flags[4];
  QoErr e = 0;
  // Switching off also clears what is already drawn, without waiting for the next animation cycle.
  if (flags[4] == 0) ExecFirst(path, QO_LOCAL, "ClearAnimGfx", 0, e);
  return 0;
}

QoWord LatLonPoints(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  const auto* which = reinterpret_cast<const int32_t*>(arg);
  if (!path || !which) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  // A nonzero first word asks for the points of the pattern, zero for those of the swath; the
  // question goes back to the same sensor as another message.
  return ExecFirst(path, QO_LOCAL, *which ? "PatternLatLonList" : "SwathLatLonList", 0, err);
}

// The layout shared with the senders of GetDisplayAlt and SetDisplayAlt, who pass it as a bare
// address; a changed order or type here would make them misread it.
struct DisplayAlt {
  double minAlt, maxAlt;
  int32_t numPatterns;
};
QoWord GetDisplayAlt(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  const QoTSensor* sn = Rec(data);
  if (!sn) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  // The receiver owns this copy, so editing it has no effect until it is sent back with
  // SetDisplayAlt.
  auto* d = QoMMemNew<DisplayAlt>(err);
  if (d) *d = DisplayAlt{sn->display.minAlt, sn->display.maxAlt, sn->display.numPatterns};
  return reinterpret_cast<QoWord>(d);
}
QoWord SetDisplayAlt(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSensor* sn = Rec(data);
  const auto* d = reinterpret_cast<const DisplayAlt*>(arg);
  if (!sn || !d) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  sn->display.minAlt = d->minAlt;
  sn->display.maxAlt = d->maxAlt;
  sn->display.numPatterns = d->numPatterns;
  return 0;
}

// The entries of the class table whose handlers are in the build; the others (graphics, the
// file, targets, remote commands, report data) join the table as they land.
const QoTMethod kMethods[] = {
    {"AnimCycle", QoSnAnimCycle, 0},
    {"FILELOADSUFFIXES", Suffixes, 1},
    {"FILESAVESUFFIXES", Suffixes, 1},
    {"NEW", SnNew, 0},
    {"LOAD", QoSnLoad, 0},
    {"LOADPP", QoSnLoadPP, 0},
    {"REFNOTIFY", SnRefNotify, 0},
    {"SAVE", QoSnSave, 0},
    {"UNLOAD", SnUnload, 0},
    {"CBFToBodyQuat", CbfToBodyQuat, 0},
    {"CBIToBodyQuat", CbiToBodyQuat, 0},
    {"Direction", Direction, 1},
    {"DisplayPeriod", DisplayPeriod, 0},
    {"FocalConstant", FocalConstant, 0},
    {"IQConstant", IqConstant, 0},
    {"IQGsdCoef", IqGsdCoef, 0},
    {"QE1Coefs", Qe1Coefs, 0},
    {"QE2Coefs", Qe2Coefs, 0},
    {"IntervalUpdate", IntervalUpdate, 0},
    {"PostIntervalUpdate", PostIntervalUpdate, 0},
    {"SensorConstraintDef", SensorConstraintDef, 0},
    {"UpVector", UpVector, 0},
    {"GetBoreOnCb", QoSnGetBoreOnCb, 0},
    {"GetHalfAngle", GetHalfAngle, 0},
    {"SetOrientation", SetOrientation, 0},
    {"GetOrientation", GetOrientation, 0},
    {"LatLonPoints", LatLonPoints, 0},
    {"PatternLatLonList", QoSnPatternLatLonList, 0},
    {"EpochUpdate", EpochUpdate, 0},
    {"GetType", GetType, 0},
    {"GetPatternList", GetPatternList, 0},
    {"SetPatternType", QoSnSetPatternType, 0},
    {"SetPointingMethod", QoSnSetPointingMethod, 0},
    {"SnAzElMask", SnAzElMask, 0},
    {"RecalcDisplayTm", RecalcDisplayTm, 0},
    {"LoadPostDisplayTm", LoadPostDisplayTm, 0},
    {"ExternalEpochUpdate", QoSnExternalEpochUpdate, 0},
    {"ScheduleEpochUpdate", QoSnScheduleEpochUpdate, 0},
    {"TgtPointing", TgtPointing, 0},
    {"SetAzEl", SetAzEl, 0},
    {"GetAzEl", GetAzEl, 0},
    {"SetDspFlgs", SetDspFlgs, 0},
    {"GetDisplayData", GetDisplayData, 0},
    {"GetDisplayList", GetDisplayList, 0},
    {"SetDisplayList", SetDisplayList, 0},
    {"GetDisplayCmd", GetDisplayCmd, 0},
    {"SetDisplayCmd", SetDisplayCmd, 0},
    {"GetDisplayAlt", GetDisplayAlt, 0},
    {"SetDisplayAlt", SetDisplayAlt, 0},
    {"AssignTarget", QoSnAssignTarget, 0},
    {"RemoveTarget", QoSnRemoveTarget, 0},
    {"SetTgtSchedule", QoSnSetTgtSchedule, 0},
    {"SetUseSchedule", QoSnSetUseSchedule, 0},
    {"GetTargetTimesData", QoSnGetTargetTimesData, 0},
    {"TargetedLoadPP", QoSnTargetedLoadPP, 0},
    {"TargetedPostIntervalUpdate", QoSnTargetedPostIntervalUpdate, 0},
    {"TargetedEpochUpdate", QoSnTargetedEpochUpdate, 0},
    {"TargetedRefNotify", QoSnTargetedRefNotify, 0},
    {"Scheduling", QoSnScheduling, 0},
};

}  // namespace

const QoTMethod* QoSnMethods(int32_t* count) {
  // Taken from the size of the table, so added rows are counted by themselves. The count may be
  // null when only the table is wanted.
  if (count) *count = static_cast<int32_t>(sizeof kMethods / sizeof kMethods[0]);
  return kMethods;
}

void QoSnRegisterFamily(QoErr& err) {
  err = 0;
  // registration order is the types' and methods' order in the lists the user sees
  QoErr e = 0;
  // A failed registration does not stop the ones after it; err ends up with the last failure seen.
  QoSnRegisterConical(e);
  if (e) err = e;
  QoSnRegisterCustom(e);
  if (e) err = e;
  QoSnRegisterHalfPower(e);
  if (e) err = e;
  QoSnRegisterRectangular(e);
  if (e) err = e;
  QoSnRegisterSAR(e);
  if (e) err = e;
  QoSnRegisterSimpleCone(e);
  if (e) err = e;
  // The pointing methods follow the pattern types. SnNew looks up this first one by its name to
  // give a new sensor its pointing.
  QoSnRegisterFixed(e);
  if (e) err = e;
  QoSnRegisterTargeted(e);
  if (e) err = e;
  QoSnRegisterExternal(e);
  if (e) err = e;
  QoSnRegisterSpinning(e);
  if (e) err = e;
  QoSnRegisterSchedule(e);
  if (e) err = e;
}

void QoSnFreeFamily(QoErr& err) {
  QoSnPatternTypesFree(err);
  QoSnPointingMethodsFree(err);
}

int32_t QoSnUpdateAtTime(QoTSensor* sn, const double* time, QoErr& err) {
  err = 0;
  if (!sn || !time) {
    err = QO_SN_ERR_NULL;
    return 0;
  }
  const QoTSnPointing* p = sn->orient.pointing;
  int32_t ok = 0;
  // The method writes the orientation for this time into the sensor, where callers such as
  // CbfToBodyQuat and GetOrientation read it afterwards. A sensor without an update function
  // answers 0, meaning no orientation.
  if (p && p->method && p->method->update) ok = p->method->update(sn, *time, p->data, err);
  // A sensor on a static parent that tracks an object at its altitude also needs that object's
  // present distance from the body's centre. Trouble in this part stays in the local error and
  // does not alter the answer.
  if (sn->display.parentStatic && sn->display.trackAtAlt && sn->display.trackData &&
      sn->display.trackPath) {
    QoErr e = 0;
    // the stored path is the one below the scenario: ask the object by its record
    char* tracked = QoUtGetInstPath(sn->display.trackData, e);
    const auto* pos =
        tracked && !e ? reinterpret_cast<const double*>(ExecFirst(
                            tracked, QO_UPLOCAL, "ECFPosition", reinterpret_cast<QoWord>(time), e))
                      : nullptr;
    // Freeing gets an error of its own, so that e still tells whether the position was found.
    QoErr fe = 0;
    QoMMemFree(tracked, fe);
    if (!e && pos && sn->display.radii) {
      // The entries are freed before the list is cleared, as the list does not free them. The
      // single new radius is the length of the position vector: (3, 4, 12) gives 13.
      for (int32_t i = 0; i < sn->display.radii->count; ++i)
        QoMMemFree(sn->display.radii->entries[i], e);
      QoUtListClear(sn->display.radii, e);
      auto* r = static_cast<double*>(QoMMemAlloc(1, sizeof(double), e));
      if (r) {
        *r = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]);
        QoUtListAddEntry(r, sn->display.radii, e);
      }
      // Kept equal to the one radius now in the list.
      sn->display.numPatterns = 1;
    }
  }
  return ok;
}

void QoSnSetDefaultPattern(const char* path, QoTSensor* sn, QoErr& err) {
  err = 0;
  if (!sn) {
    err = QO_SN_ERR_NULL;
    return;
  }
  // Fetched before the old pattern is freed, so a sensor keeps its pattern when there is no type
  // to replace it with.
  QoTSnPatternType* t = QoSnFirstPatternType(err);
  if (!t) return;
  QoErr e = 0;
  QoSnPatternFree(sn->pattern, e);
  sn->pattern = QoMMemNew<QoTSnPattern>(err);
  if (!sn->pattern) {
    // The pattern record would have held the type; without one, the type is given back. The sensor
    // is then left with a null pattern, which readers such as GetHalfAngle test for.
    QoSnPatternTypeFree(t, e);
    return;
  }
  sn->pattern->type = t;
  if (t->newData) t->newData(path, sn, &sn->pattern->data, err);
  // The outline needs the type and its data in place, so it is built last; its failure is not
  // passed to the caller.
  QoSnBuildPatternOutline(path, reinterpret_cast<QoWord>(sn), 0, e);
}

QoWord QoSnSendNamed(const char* path, const char* name, const char* word, QoWord arg, QoErr& err) {
  err = 0;
  if (!path || !name) return 0;
  // The name and the word are joined as they stand: "Targeted" and "EpochUpdate" give
  // "TargetedEpochUpdate", a row of the method table.
  const std::string msg = std::string(name) + word;
  QoErr e = 0;
  // Looked up before sending, so a type or method that has no such handler is passed over with 0
  // and no error.
  if (!QoUtHasHandler(path, QO_LOCAL, msg.c_str(), e) || e) return 0;
  return ExecFirst(path, QO_LOCAL, msg.c_str(), arg, err);
}

void QoSnSetAzEl(QoTSensor* sn, const double* ae, QoErr& err) {
  err = 0;
  QoTSnOrientExchange& o = sn->orient.o;
  // Only these four sequences are kept; another one, such as 321, is replaced by 323 before the
  // angles are used.
  if (o.sequence != 123 && o.sequence != 213 && o.sequence != 313 && o.sequence != 323)
    o.sequence = 323;
  // The caller must have checked both pointers, as SetAzEl does; ae holds azimuth and then
  // elevation.
  o.azimuth = ae[0];
  o.elevation = ae[1];
  o.type = 0;
  QoSnComputeOrientation(&sn->orient, err);
  const char* m = MethodName(sn);
  // The Fixed method keeps its own copy of the orientation, which has to follow the new angles. It
  // is taken after QoSnComputeOrientation, so that the quaternion is the one belonging to them.
  if (m && std::strcmp(m, "Fixed") == 0 && sn->orient.pointing->data) {
    auto* f = static_cast<QoTSnPtFixed*>(sn->orient.pointing->data);
    f->entryForm = 0;
    f->sequence = o.sequence;
    f->quat = o.quat;
  }
}
