/*
 * Edits a facility's position and local time offset in a choice of five coordinate systems. The
 * three fields hold numbers in the system named by prevSystem, and b->lla holds the working
 * geodetic position: FieldsToLla reads the fields, Express writes them, and a change of system is
 * one followed by the other. InitH builds the block, VerifyH checks the fields, and QoUiFaPosApply
 * writes to the facility and answers what to redraw. A map pick sets the position and fills the
 * fields before it applies, because Apply reads the fields again.
 */
#include "pages/QoUiFaPos.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/geometry/QoAsSunAngle.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxMapWin.h"
#include "objects/common/QoDbLoadOps.h"
#include "pages/QoUiMapPick.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

namespace {

// Altitude limits in metres, whatever distance unit the page shows.
constexpr double kMinAlt = -1000.0, kMaxAlt = 1e10;
// Indexed by the QO_FAPOS_ values. A further system would also need a line in kFirst and wider
// clamps, which now stop at 4.
const char* const kSystems[] = {"Geodetic", "Spherical", "Cartesian", "Cylindrical", "Geocentric"};

// A body set on the block wins over the facility's own, and null means that neither is there.
QoTAsCentBody* Body(const QoTUiFaPos* b) {
  if (!b) return nullptr;
  return b->body ? b->body : b->object ? b->object->centralBody : nullptr;
}

// Without a body the answer is the Earth's equatorial radius in metres.
double Ref(const QoTUiFaPos* b) {
  QoErr e = 0;
  QoTAsCentBody* cb = Body(b);
  return cb ? QoAsCbGetRefDistance(cb, e) : 6378137.0;
}

// Fields -> geodetic position, for the system the fields are in.
void FieldsToLla(QoTUiFaPos* b, int32_t system, double* lla, QoErr& err) {
  // lla works as input too: without a body the converting systems leave it as it came, with err 0.
  // Callers therefore load it with the current position first.
  err = 0;
  const double in[3] = {b->coord1.value, b->coord2.value, b->coord3.value};
  QoTAsCentBody* cb = Body(b);
  switch (system) {
    case QO_FAPOS_SPHERICAL:
      if (cb) QoAsCb1PtLLRToLLA(cb, in, nullptr, lla, nullptr, err);
      break;
    case QO_FAPOS_CARTESIAN:
    case QO_FAPOS_CYLINDRICAL: {
      // Cylindrical fields are turned into Cartesian ones and then share that path: R 2, longitude
      // pi/2 and Z 5 give about (0, 2, 5).
      double xyz[3] = {in[0], in[1], in[2]};
      if (system == QO_FAPOS_CYLINDRICAL) {
        xyz[0] = in[0] * std::cos(in[1]);
        xyz[1] = in[0] * std::sin(in[1]);
        xyz[2] = in[2];
      }
      // a point at the centre has no direction: an invalid altitude, the angles as they were
      if (std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1] + xyz[2] * xyz[2]) <= 0.1) {
        // err stays 0 here; it is the infinite altitude that makes AltitudeOk fail.
        lla[2] = -std::numeric_limits<double>::infinity();
        return;
      }
      if (cb) QoAsCb1PtCartToLLA(cb, xyz, nullptr, lla, nullptr, err);
      break;
    }
    case QO_FAPOS_GEOCENTRIC:
      if (cb) QoAsCbCentricToDetic(cb, in, lla, err);
      break;
    default:
      lla[0] = in[0];
      lla[1] = in[1];
      lla[2] = in[2];
  }
}

// Fills a field completely, so nothing of the previous system's name, range or format is left in
// it. Angle limits and values are in radians, whatever unit is passed for the field. Lengths (dim
// 0) get 3 decimals and angles get 6.
void Field(QoTUiEdit& f, const char* name, int32_t dim, int32_t unit, double lo, double hi,
           double value) {
  f.name = name;
  f.dimension = dim;
  f.fixedUnit = unit;
  f.minimum = lo;
  f.maximum = hi;
  f.value = value;
  f.precision = dim == 0 ? 3 : 6;
  f.style = QO_UI_FMT_FIXED;
  f.significant = 1;
  f.multi = QO_UI_MULTI_EQUAL;
  f.state.refresh = 1;
}

// The geodetic position expressed in the system, with the table's names and ranges.
void Express(QoTUiFaPos* b, int32_t system) {
  QoTAsCentBody* cb = Body(b);
  QoErr e = 0;
  const double R = Ref(b);
  // With no body both radii are the same, so the lower limit of Radius becomes 6378137 - 1000 =
  // 6377137.
  const double Rmin = cb ? QoAsCbGetMinRadius(cb, e) : R;
  // Starts as the geodetic position, which is what the fields show if there is no body to convert
  // with.
  double out[3] = {b->lla[0], b->lla[1], b->lla[2]};
  const int32_t a = b->angleUnit, d = b->distUnit;
  const char* caps[3];
  switch (system) {
    case QO_FAPOS_SPHERICAL:
      if (cb) QoAsCb1PtLLAToLLR(cb, b->lla, nullptr, out, nullptr, e);
      Field(b->coord1, "Latitude", 3, a, -M_PI / 2, M_PI / 2, out[0]);
      Field(b->coord2, "Longitude", 3, a, -2 * M_PI, 2 * M_PI, out[1]);
      Field(b->coord3, "Radius", 0, d, Rmin - 1000.0, R + kMaxAlt, out[2]);
      caps[0] = "Latitude:", caps[1] = "Longitude:", caps[2] = "Radius:";
      break;
    case QO_FAPOS_CARTESIAN:
    case QO_FAPOS_CYLINDRICAL: {
      double xyz[3] = {0, 0, 0};
      if (cb) QoAsCb1PtLLAToCart(cb, b->lla, nullptr, xyz, nullptr, e);
      if (system == QO_FAPOS_CARTESIAN) {
        Field(b->coord1, "X", 0, d, -(R + kMaxAlt), R + kMaxAlt, xyz[0]);
        Field(b->coord2, "Y", 0, d, -(R + kMaxAlt), R + kMaxAlt, xyz[1]);
        Field(b->coord3, "Z", 0, d, -(R + kMaxAlt), R + kMaxAlt, xyz[2]);
        caps[0] = "X:", caps[1] = "Y:", caps[2] = "Z:";
      } else {
        Field(b->coord1, "R", 0, d, 0, R + kMaxAlt, std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1]));
        // atan2 answers within -pi to pi, so a longitude typed as 270 degrees comes back as -90.
        Field(b->coord2, "Longitude", 3, a, -2 * M_PI, 2 * M_PI, std::atan2(xyz[1], xyz[0]));
        Field(b->coord3, "Z", 0, d, -(R + kMaxAlt), R + kMaxAlt, xyz[2]);
        caps[0] = "R:", caps[1] = "Longitude:", caps[2] = "Z:";
      }
      break;
    }
    case QO_FAPOS_GEOCENTRIC:
      // Only the numbers differ from Geodetic; the names, ranges and captions are shared with the
      // case below.
      if (cb) QoAsCbDeticToCentric(cb, b->lla, out, e);
      [[fallthrough]];
    default:
      Field(b->coord1, "Latitude", 3, a, -M_PI / 2, M_PI / 2, out[0]);
      Field(b->coord2, "Longitude", 3, a, -2 * M_PI, 2 * M_PI, out[1]);
      Field(b->coord3, "Altitude", 0, d, kMinAlt, kMaxAlt, out[2]);
      caps[0] = "Latitude:", caps[1] = "Longitude:", caps[2] = "Altitude:";
  }
  // Only the caption texts are held back; the fields above have already taken their new names,
  // ranges and values.
  if (!b->keepCaptions) {
    b->caption1.text = caps[0];
    b->caption2.text = caps[1];
    b->caption3.text = caps[2];
    b->caption1.state.refresh = b->caption2.state.refresh = b->caption3.state.refresh = 1;
  }
}

// The three lines of an altitude the fields give outside the valid range.
QoTUiMsgLines BadAltitude(const QoTUiFaPos* b, int32_t system, double alt) {
  // Indexed by system. The first and last entries are blank because the callers report only on the
  // three systems between them.
  static const char* const kFirst[] = {"", "The input spherical coordinates result",
                                       "The input cartesian coordinates result",
                                       "The input cylindrical coordinates result", ""};
  QoTUiMsgLines m;
  char l2[256], l3[256];
  double shown = alt, lo = kMinAlt, hi = kMaxAlt;
  QoErr e = 0;
  // The infinite altitude of a point at the centre is not converted and is printed as it stands,
  // while the limits below are still converted.
  if (b->distUnit != 3 && QoUtUnitsGetRegistry() && std::isfinite(alt))
    QoUtUnitsConvert(&alt, 3, &shown, b->distUnit, e);
  if (b->distUnit != 3 && QoUtUnitsGetRegistry()) {
    QoUtUnitsConvert(&kMinAlt, 3, &lo, b->distUnit, e);
    QoUtUnitsConvert(&kMaxAlt, 3, &hi, b->distUnit, e);
  }
  std::snprintf(l2, sizeof l2, "in an invalid altitude of %lf", shown);
  std::snprintf(l3, sizeof l3, "Valid Altitude Range is %g to %g", lo, hi);
  m.lines = {kFirst[system], l2, l3};
  return m;
}

// Both bounds of the altitude are tested.
bool AltitudeOk(double alt) { return std::isfinite(alt) && alt >= kMinAlt && alt <= kMaxAlt; }

// Null stands both for no record and for a record without a block, so callers need a single test.
QoTUiFaPos* BlockOf(QoWord arg) {
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  return rec ? static_cast<QoTUiFaPos*>(rec->valueBlock) : nullptr;
}

const QoTUiLayout& Layout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    auto at = [](size_t off) { return reinterpret_cast<void*>(off); };
    // The second value numbers the control: the choice and the inputs take 1 to 8, the captions 9
    // to 12. The offsets are resolved against a QoTUiFaPos, so the bindings can be shared by every
    // page.
    x.bindings = {
        {QO_UI_CHOICE, 1, 1, at(offsetof(QoTUiFaPos, system)), "Coordinate System:"},
        {QO_UI_STATIC, 9, 1, at(offsetof(QoTUiFaPos, caption1)), ""},
        {QO_UI_EDIT, 2, 1, at(offsetof(QoTUiFaPos, coord1)), ""},
        {QO_UI_STATIC, 10, 1, at(offsetof(QoTUiFaPos, caption2)), ""},
        {QO_UI_EDIT, 3, 1, at(offsetof(QoTUiFaPos, coord2)), ""},
        {QO_UI_STATIC, 11, 1, at(offsetof(QoTUiFaPos, caption3)), ""},
        {QO_UI_EDIT, 4, 1, at(offsetof(QoTUiFaPos, coord3)), ""},
        {QO_UI_STATIC, 12, 1, at(offsetof(QoTUiFaPos, offsetCaption)), ""},
        {QO_UI_EDIT, 5, 1, at(offsetof(QoTUiFaPos, offset)), ""},
        {QO_UI_CHECK, 6, 1, at(offsetof(QoTUiFaPos, userOffset)), "Set local time offset by hand"},
        {QO_UI_CHECK, 7, 1, at(offsetof(QoTUiFaPos, unused)), ""},
        {QO_UI_CHECK, 8, 1, at(offsetof(QoTUiFaPos, useTerrain)), "Use terrain height"},
    };
    return x;
  }();
  return l;
}

QoWord LayoutH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(&Layout());
}

QoWord InitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!fa) {
    err = QO_FA_ERR_NULL;
    return 0;
  }
  auto* b = new QoTUiFaPos;
  // Has to be set before the fill, which reaches the central body through it when it converts.
  b->object = fa;
  const double lla[3] = {fa->latitude, fa->longitude, fa->altitude};
  QoUiFaPosFill(b, path, lla, fa->displayCoords, fa->localTimeOffset, fa->autoLocalTime);
  b->unused.state.shown = 0;
  b->useTerrain.value = fa->useTerrain;
  // The fill leaves the fields in Geodetic, and this call turns them into the system the facility
  // was last shown in. The offset comes after it because the automatic value is computed from
  // b->lla.
  QoUiFaPosSetSystem(b);
  QoUiFaPosOffsetMode(b);
  return reinterpret_cast<QoWord>(new QoTUiPageRec{0, b, 0, 0, 0});
}

// Answers 0 when the fields are acceptable, otherwise a pointer to the message inside the block.
// That pointer is good until the next verify clears the message or FreeH deletes the block.
QoWord VerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiFaPos* b = BlockOf(arg);
  if (!b) {
    err = QO_FA_ERR_NULL;
    return 0;
  }
  b->message = {};
  // The fields are still in prevSystem, which can differ from the choice's selection until
  // QoUiFaPosSetSystem has run.
  const int32_t sys = b->prevSystem;
  // These two have an altitude field of their own with the limits set on it, so there is no
  // derived altitude to test. b->lla is not updated here; QoUiFaPosApply reads the fields itself.
  if (sys == QO_FAPOS_GEODETIC || sys == QO_FAPOS_GEOCENTRIC) return 0;
  double saved[3] = {b->lla[0], b->lla[1], b->lla[2]};
  double lla[3] = {b->lla[0], b->lla[1], b->lla[2]};
  QoErr e = 0;
  FieldsToLla(b, sys, lla, e);
  if (e || !AltitudeOk(lla[2])) {
    b->message = BadAltitude(b, sys, lla[2]);
    b->lla[0] = saved[0], b->lla[1] = saved[1], b->lla[2] = saved[2];
    // The fields return to the last accepted position, under the captions already showing.
    b->keepCaptions = 1;
    Express(b, sys);
    b->keepCaptions = 0;
    return reinterpret_cast<QoWord>(&b->message);
  }
  b->lla[0] = lla[0], b->lla[1] = lla[1], b->lla[2] = lla[2];
  return 0;
}

QoWord ApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  QoTUiFaPos* b = BlockOf(arg);
  if (!b) {
    err = QO_FA_ERR_NULL;
    return 0;
  }
  return static_cast<QoWord>(QoUiFaPosApply(path, b, err));
}

// A point picked on a map window while the page is in front moves the facility there.
constexpr char kMapCtrlName[] = "Facility Position";

QoWord HelpH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>("Position_Properties");
}
QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  if (!rec) return 0;
  delete static_cast<QoTUiFaPos*>(rec->valueBlock);
  delete rec;
  return 0;
}

using BasicPositionRows = qouipage::PageRows<"BasicPosition">;
// The two tab rows use one handler template and differ only in its last argument, true on select
// and false on deselect.
const QoTMethod kMethods[] = {
    BasicPositionRows::Layout(LayoutH),
    BasicPositionRows::Init(InitH),
    BasicPositionRows::Verify(VerifyH),
    BasicPositionRows::Apply(ApplyH),
    BasicPositionRows::Row<"TabSelect">(
        qouipage::MapTabH<QoTUiFaPos, kMapCtrlName, QoUiFaPosMapPick, true>),
    BasicPositionRows::Row<"TabDeselect">(
        qouipage::MapTabH<QoTUiFaPos, kMapCtrlName, QoUiFaPosMapPick, false>),
    BasicPositionRows::Help(HelpH),
    BasicPositionRows::Free(FreeH),
};

}  // namespace

const QoTMethod* QoUiFaPosMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

void QoUiFaPosFill(QoTUiFaPos* b, const char* path, const double* lla, int32_t system,
                   double offset, int32_t autoOffset) {
  QoErr e = 0;
  // If no units are found up the path, the block keeps the units it was constructed with.
  auto* units = reinterpret_cast<const QoTUnitsRec*>(ExecFirst(path, QO_UPLOCAL, "Units", 0, e));
  if (units && !e) {
    b->distUnit = units->distUnit;
    b->angleUnit = units->angleUnit;
  }
  QoUiChoiceInit(&b->system, std::vector<std::string>(std::begin(kSystems), std::end(kSystems)),
                 std::clamp(system, 0, 4));
  b->system.change = QoUiFaPosSetSystem;
  b->lla[0] = lla[0];
  b->lla[1] = lla[1];
  b->lla[2] = lla[2];
  // Must agree with the Express call below: the next QoUiFaPosSetSystem reads the fields as
  // prevSystem says, and a mismatch would take angles for lengths.
  b->prevSystem = 0;
  Express(b, QO_FAPOS_GEODETIC);
  b->offsetCaption.text = "Time Offset:";
  b->offset.name = "Time Offset";
  b->offset.dimension = 1;
  b->offset.fixedUnit = 42;  // always in hours
  b->offset.minimum = -9999999999.0;
  b->offset.maximum = 9999999999.0;
  b->offset.value = offset;
  b->offset.precision = 3;
  b->offset.style = QO_UI_FMT_FIXED;
  // The check box means "by hand", the opposite of the facility's automatic flag.
  b->userOffset.value = !autoOffset;
  b->userOffset.change = QoUiFaPosOffsetMode;
}

void QoUiFaPosFieldsToLla(QoTUiFaPos* b, int32_t system, double* lla, QoErr& err) {
  err = 0;
  if (b && lla) FieldsToLla(b, system, lla, err);
}

void QoUiFaPosExpress(QoTUiFaPos* b, int32_t system) {
  if (b) Express(b, std::clamp(system, 0, 4));
}

// Reads the fields in the old system into b->lla, then shows b->lla in the chosen one. Going from
// Spherical to Cartesian, for example, converts latitude, longitude and radius to geodetic and
// that to X, Y and Z.
int32_t QoUiFaPosSetSystem(void* block) {
  auto* b = static_cast<QoTUiFaPos*>(block);
  if (!b) return 0;
  int32_t refused = 0;
  int32_t sys = std::clamp(b->system.selected, 0, 4);
  // With the captions kept, the fields are not read, and b->lla is shown as it is.
  if (!b->keepCaptions) {
    const double saved[3] = {b->lla[0], b->lla[1], b->lla[2]};
    QoErr e = 0;
    // Writes straight into b->lla, which is why the old position is saved first.
    FieldsToLla(b, b->prevSystem, b->lla, e);
    const bool checked = b->prevSystem == QO_FAPOS_SPHERICAL ||
                         b->prevSystem == QO_FAPOS_CARTESIAN ||
                         b->prevSystem == QO_FAPOS_CYLINDRICAL;
    if (checked && (e || !AltitudeOk(b->lla[2]))) {
      // said, and the choice goes back with the position it had
      const QoTUiMsgLines m = BadAltitude(b, b->prevSystem, b->lla[2]);
      std::string text;
      for (const auto& l : m.lines) text += l + " ";
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, nullptr, 0, "%s", text.c_str());
      b->message = m;
      // The selection is moved back only if it differs, and is then marked for refresh so the
      // control follows.
      if (b->system.selected != b->prevSystem) {
        b->system.selected = b->prevSystem;
        b->system.state.refresh = 1;
      }
      b->lla[0] = saved[0], b->lla[1] = saved[1], b->lla[2] = saved[2];
      // The Express below then refills the old system's fields from the restored position.
      sys = b->prevSystem;
      refused = 1;
    }
  }
  // prevSystem has to name the system Express writes, since the next read of the fields depends on
  // it.
  b->prevSystem = sys;
  Express(b, sys);
  return refused;
}

// By hand, the offset field is opened for typing and keeps its value; otherwise it is locked and
// filled from the position.
int32_t QoUiFaPosOffsetMode(void* block) {
  auto* b = static_cast<QoTUiFaPos*>(block);
  if (!b) return 0;
  const bool byHand = b->userOffset.value != 0;
  b->offset.state.disabled = byHand ? 0 : 1;
  b->offset.editable = byHand ? 1 : 0;
  if (!byHand) {
    // A point on the x axis, at longitude 0, stands in when there is no body or when the altitude
    // reaches down to the centre, where no longitude is defined.
    double pos[3] = {Ref(b), 0, 0};
    QoErr e = 0;
    if (Body(b) && b->lla[2] != -Ref(b))
      QoAsCb1PtLLAToCart(Body(b), b->lla, nullptr, pos, nullptr, e);
    b->offset.value = QoAsLocalTimeOffset(pos, 1, e);
  }
  b->offset.state.refresh = 1;
  return 0;
}

int32_t QoUiFaPosApply(const char* path, QoTUiFaPos* b, QoErr& err) {
  err = 0;
  QoTFacility* fa = b ? b->object : nullptr;
  if (!path || !fa) {
    err = QO_FA_ERR_NO_DATA;
    return 0;
  }
  // Stored even when nothing else differs. Changing the system alone doesn't count as a change, so
  // the mask stays 0.
  fa->displayCoords = std::clamp(b->system.selected, 0, 4);
  double lla[3] = {b->lla[0], b->lla[1], b->lla[2]};
  // The fields are read again in the system they are in; a failed conversion returns before the
  // position is touched.
  FieldsToLla(b, b->prevSystem, lla, err);
  if (err) return 0;
  const bool byHand = b->userOffset.value != 0;
  // The flags have opposite senses: with autoLocalTime 1 and the box ticked, byHand is true and
  // !autoLocalTime false, so they differ and the page has changed. The offset is compared only
  // when typed by hand, since otherwise it is a computed value.
  bool changed = byHand != !fa->autoLocalTime ||
                 (byHand && b->offset.value != fa->localTimeOffset) || lla[0] != fa->latitude ||
                 lla[1] != fa->longitude || lla[2] != fa->altitude;
  if (b->useTerrain.value) {
    // Switching terrain on counts as a change even at the same place, because the altitude then
    // has to be set anew.
    if (!fa->useTerrain) {
      fa->useTerrain = 1;
      changed = true;
    }
  } else {
    fa->useTerrain = 0;
  }
  int32_t mask = 0;
  QoErr e = 0;
  if (changed) {
    // Paired with SetNotBusy at the end of this block, so an early return must not be added in
    // between.
    ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
    if (byHand) {
      fa->autoLocalTime = 0;
      fa->localTimeOffset = b->offset.value;
    } else {
      fa->autoLocalTime = 1;
    }
    // Kept aside because QoFaSetPosition receives lla itself and the retry below needs the
    // altitude as typed.
    const double typed = lla[2];
    QoFaSetPosition(fa, lla, err);
    if (err && fa->useTerrain) {
      // no terrain height here: said, and the typed altitude is kept
      QoUtMsgPost(QO_MSG_WARNING, 1, 0, err, nullptr, 0,
                  "No terrain height is known at %s: its altitude stays %g m as typed", path,
                  typed);
      // Lowered for the second attempt only, so that it runs without terrain, then raised again to
      // keep the user's choice. The second call's err replaces the first.
      fa->useTerrain = 0;
      lla[2] = typed;
      QoFaSetPosition(fa, lla, err);
      fa->useTerrain = 1;
      b->useTerrain.value = 1;
    }
    // Read back from the facility, as the altitude stored there can differ from the typed one.
    b->lla[0] = fa->latitude, b->lla[1] = fa->longitude, b->lla[2] = fa->altitude;
    QoFaUpdateAzElMask(fa, e);
    // An automatic offset is shown as the facility now holds it; a typed one is already in the
    // field.
    if (!byHand) {
      b->offset.value = fa->localTimeOffset;
      b->offset.state.refresh = 1;
    }
    ExecFirst(path, QO_LOCAL, "RecalcDisplayTm", 0, e);
    ExecFirst(path, QO_DOWN, "ClearAnimGfx", 0, e);
    mask = QoUiUpdDrawGfx | QoUiUpdDrawGfxDown | QoUiUpdRefNotify(2) | QoUiUpdGfx;
    ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  }
  // With terrain on, the fields are rewritten to show the altitude read back above.
  if (b->useTerrain.value) {
    b->keepCaptions = 1;
    Express(b, b->prevSystem);
    b->keepCaptions = 0;
  }
  return mask;
}

void QoUiFaPosMapPick(QoTUiFaPos* b, double latitude, double longitude) {
  if (!b || !b->object) return;
  QoErr e = 0;
  // The path string belongs to this function, which frees it on its last line.
  char* path = QoUtGetInstPath(reinterpret_cast<QoWord>(b->object), e);
  if (!path || e) return;
  b->lla[0] = latitude;
  b->lla[1] = longitude;
  b->keepCaptions = 1;
  // Must come before QoUiFaPosApply, which reads the fields again and would otherwise write the
  // old place back.
  Express(b, b->prevSystem);
  const double alt = b->object->altitude;
  QoUiFaPosApply(path, b, e);
  // The update mask is not used here; the calls that follow send the notice and the redraws
  // directly.
  QoUtRefNotify(path, 2, e);
  ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
  ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
  // A different altitude after the apply, such as one taken from the terrain, is carried into the
  // fields.
  if (b->object->altitude != alt) {
    b->lla[2] = b->object->altitude;
    Express(b, b->prevSystem);
  }
  b->keepCaptions = 0;
  QoMMemFree(path, e);
}
