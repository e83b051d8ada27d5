/*
 * Fills, checks and writes back three pages of access constraints: Basic, Sun and Advanced. A
 * page's Init reads the object's constraint list into a newly made block, its change callback
 * opens or greys the controls as boxes are ticked, Verify looks for inverted ranges, and Apply
 * adds, updates or deletes constraints to match the boxes. Minimum and maximum pairs go through
 * the shared QoUiCnstrRow functions, driven by one table per page, while plain check boxes go
 * through InitSwitch and ApplySwitch. The tables are joined to the block by index, so their order
 * matters.
 */
#include "pages/objects/QoUiCnstr.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/QoUtObject.h"
#include "objects/access/QoIvConstrnt.h"
#include "objects/access/QoIvState.h"
#include "objects/vehicles/QoVeConstr.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

using qouicnstr::Builder;
using qouicnstr::RowDef;
using qouipage::At;

constexpr double kPi = M_PI;
// Turns degrees into radians, the unit of the angles in the tables: 5 * kDeg is about 0.0873.
constexpr double kDeg = M_PI / 180.0;
// Dimension codes handed to QoUiObjField with the field's value; PrecisionOf picks the number of
// decimals from them.
constexpr int32_t kDist = 0, kTime = 1, kAngle = 3, kSpeed = 4, kAngleRate = 7, kPlain = 6;

// The value form of a constraint: its limits as minimum and maximum, or one angle.
enum Form { kMinMax, kSingle, kOther };
// The form is recognised by the copy function the constraint type carries. With no type at all the
// answer is kMinMax, which is harmless in QoUiCnstrRowInit because both boxes are then disabled
// for want of a definition.
Form FormOf(const QoTIvConstraintType* t) {
  if (!t || t->valueCopy == QoIvCopyRange) return kMinMax;
  if (t->valueCopy == QoIvCopyDouble) return kSingle;
  return kOther;
}

int32_t PrecisionOf(int32_t dim) {
  switch (dim) {
    case kDist:
      return 3;
    case kTime:
      return 2;
    case kPlain:
      return 8;
    default:
      return 6;  // angles, speeds and angle rates
  }
}

// A boolean constraint's check box: on when it is in the list, disabled without a definition.
void InitSwitch(const char* path, QoTList* list, const char* name, QoTUiCheck& box) {
  box.value = QoUiObjFindConstraint(list, name) ? 1 : 0;
  // A ticked box can still be disabled: the constraint may be in the list while no definition is
  // found for its name.
  box.state.disabled = QoUiObjConstraintDef(path, name) ? 0 : 1;
  box.state.refresh = 1;
}
// Writes a switch back: on adds the constraint (with the value when given), off removes it.
void ApplySwitch(const char* path, QoTList* list, const char* name, const QoTUiCheck& box,
                 void* value, QoErr& err) {
  err = 0;
  // A disabled box leaves the list alone, even if the constraint is in it.
  if (box.state.disabled) return;
  const bool present = QoUiObjFindConstraint(list, name) != nullptr;
  if (box.value) {
    // A constraint without a value needs adding just once. One with a value is set again even when
    // present, because the value may have been edited.
    if (!present || value) QoUiObjSetConstraint(path, name, value, err);
  } else if (present) {
    QoUiObjDelConstraint(path, name, err);
  }
}
// Opens the field when its box is both ticked and enabled, and locks it otherwise. The number in
// the field is not touched, so it is still there when the box is ticked again.
void Follow(const QoTUiCheck& box, QoTUiEdit& field) {
  const bool on = box.value && !box.state.disabled;
  field.state.disabled = on ? 0 : 1;
  field.editable = on ? 1 : 0;
  field.state.refresh = 1;
}

// The three Apply functions return this whenever their arguments are valid, whether or not a
// constraint changed or failed.
constexpr int32_t kMask = 0x100003;  // REFNOTIFY 16 (constraints changed) and UpdateGfx

// ---- Basic
const RowDef kBasic[QO_UI_BSC_ROWS] = {
    {"AzimuthAngle", "Min Azimuth Angle", "Max Azimuth Angle", kAngle, 0, 2 * kPi, -2 * kPi,
     2 * kPi},
    {"AzimuthRate", "Min Azimuth Rate", "Max Azimuth Rate", kAngleRate, -5 * kDeg, 5 * kDeg,
     -2 * kPi, 2 * kPi},
    {"ElevationAngle", "Min Elevation Angle", "Max Elevation Angle", kAngle, 0, kPi / 2, -kPi / 2,
     kPi / 2},
    {"ElevationRate", "Min Elevation Rate", "Max Elevation Rate", kAngleRate, -5 * kDeg, 5 * kDeg,
     -kPi, kPi},
    {"Range", "Min Range", "Max Range", kDist, 0, 40000000.0, 0, 2e13},
    {"RangeRate", "Min Range Rate", "Max Range Rate", kSpeed, -5000, 5000, -5e8, 5e8},
    {"AngularRate", "Min Angular Rate", "Max Angular Rate", kAngleRate, -5 * kDeg, 5 * kDeg, -kPi,
     kPi},
    {"Altitude", "Min Altitude", "Max Altitude", kDist, 0, 200000000.0, -1e20, 1e20},
    {"PropagationDelay", "Min Propagation Delay", "Max Propagation Delay", kTime, 0, 3600, 0, 1e20},
};
// Same order as the boxes in BasicSwitch, since one index is used for both. A new switch needs an
// entry in each, a line in BasicLayout and a higher count in the two loops over 4.
const char* const kBasicSwitches[] = {"LineOfSight", "FieldOfView", "AzElMask", "SnAzElMask"};

// The index is not checked and must be 0 to 3.
QoTUiCheck& BasicSwitch(QoTUiBscCnst* b, int i) {
  QoTUiCheck* s[] = {&b->lineOfSight, &b->fieldOfView, &b->azElMask, &b->snAzElMask};
  return *s[i];
}

// Built on the first call and reused after that. Row i lies at the offset of rows plus i times the
// row size, so kBasic[i] describes b->rows[i] here as well as in BasicInit and BasicApply.
const QoTUiLayout& BasicLayout() {
  static const QoTUiLayout l = [] {
    Builder b;
    for (int i = 0; i < QO_UI_BSC_ROWS; ++i)
      b.Row(offsetof(QoTUiBscCnst, rows) + i * sizeof(QoTUiCnstrRow), kBasic[i]);
    b.Add(QO_UI_CHECK, offsetof(QoTUiBscCnst, lineOfSight), "Line Of Sight");
    b.Add(QO_UI_CHECK, offsetof(QoTUiBscCnst, fieldOfView), "Field Of View");
    b.Add(QO_UI_CHECK, offsetof(QoTUiBscCnst, azElMask), "Az-El Mask");
    b.Add(QO_UI_CHECK, offsetof(QoTUiBscCnst, snAzElMask), "Sensor Az-El Mask");
    b.Add(QO_UI_STATIC, offsetof(QoTUiBscCnst, static1));
    b.Add(QO_UI_STATIC, offsetof(QoTUiBscCnst, static2));
    return b.Layout();
  }();
  return l;
}

QoWord BasicInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return err = QoUiObjNullError(path), 0;
  auto* b = new QoTUiBscCnst;
  QoTList* list = QoUiObjConstraints(path);
  QoTList* units = QoUiObjUnitSet(path);
  for (int i = 0; i < QO_UI_BSC_ROWS; ++i) {
    const RowDef& s = kBasic[i];
    // The defaults fill the fields when the object has no such constraint; lo and hi are passed on
    // as the limits of both fields.
    QoUiCnstrRowInit(path, s.name, s.minLabel, s.maxLabel, list, &b->rows[i], s.dim, s.minDef,
                     s.maxDef, s.lo, s.hi, units);
    // No closing call to QoUiBscCnstEnable is needed, because QoUiCnstrRowInit already sets the
    // locks of its own row.
    b->rows[i].minOn.change = b->rows[i].maxOn.change = QoUiBscCnstEnable;
  }
  for (int i = 0; i < 4; ++i) InitSwitch(path, list, kBasicSwitches[i], BasicSwitch(b, i));
  return qouipage::Record(b);
}

// A result of 0 means that no row is inverted. Otherwise it is the address of the message inside
// the block.
QoWord BasicVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiBscCnst>(arg);
  if (!b) return 0;
  return reinterpret_cast<QoWord>(QoUiCnstrRowsVerify(b->rows, QO_UI_BSC_ROWS, &b->message));
}

// Rows and switches are applied one by one, and a failure does not stop the ones after it. If
// several fail, err holds the last error.
QoWord BasicApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiBscCnst>(arg);
  if (!path || !data || !b) return err = QoUiObjNullError(path), 0;
  for (int i = 0; i < QO_UI_BSC_ROWS; ++i) {
    QoErr e = 0;
    // The list is fetched again for each row, so a row sees what the rows before it added or
    // removed.
    QoUiCnstrRowApply(path, &b->rows[i], kBasic[i].name, QoUiObjConstraints(path), e);
    if (e) err = e;
  }
  for (int i = 0; i < 4; ++i) {
    QoErr e = 0;
    ApplySwitch(path, QoUiObjConstraints(path), kBasicSwitches[i], BasicSwitch(b, i), nullptr, e);
    if (e) err = e;
  }
  return kMask;
}

// ---- Sun
const RowDef kSun[QO_UI_SUN_ROWS] = {
    {"SunElevationAngle", "Min Sun Elevation Angle", "Max Sun Elevation Angle", kAngle, 0, kPi / 2,
     -kPi / 2, kPi / 2},
    {"SunGroundElevAngle", "Min Sun Ground Elev Angle", "Max Sun Ground Elev Angle", kAngle, 0,
     kPi / 2, -kPi / 2, kPi / 2},
    {"LunarElevationAngle", "Min Lunar Elevation Angle", "Max Lunar Elevation Angle", kAngle, 0,
     kPi / 2, -kPi / 2, kPi / 2},
};
// The position in this list fixes the stored number: SunInit gives entry i the value i + 1, so
// "Umbra" is 1 and "Direct Sun or Umbra" is 6. Reordering the names would change the meaning of
// saved constraints.
const char* const kLightingNames[] = {"Umbra",      "Penumbra or Umbra",
                                      "Penumbra",   "Direct Sun or Penumbra",
                                      "Direct Sun", "Direct Sun or Umbra"};

const QoTUiLayout& SunLayout() {
  static const QoTUiLayout l = [] {
    Builder b;
    for (int i = 0; i < QO_UI_SUN_ROWS; ++i)
      b.Row(offsetof(QoTUiSunCnst, rows) + i * sizeof(QoTUiCnstrRow), kSun[i]);
    b.Add(QO_UI_CHECK, offsetof(QoTUiSunCnst, sunExclusion), "Sun Exclusion Angle");
    // Added without a caption of its own, as the check box before it already carries the text.
    b.Add(QO_UI_EDIT, offsetof(QoTUiSunCnst, sunExclusionAngle));
    b.Add(QO_UI_CHECK, offsetof(QoTUiSunCnst, lunarExclusion), "Lunar Exclusion Angle");
    b.Add(QO_UI_EDIT, offsetof(QoTUiSunCnst, lunarExclusionAngle));
    b.Add(QO_UI_CHECK, offsetof(QoTUiSunCnst, thirdBody), "Third Body Obstruction");
    b.Add(QO_UI_CHECK, offsetof(QoTUiSunCnst, lighting), "Lighting");
    b.Add(QO_UI_CHOICE, offsetof(QoTUiSunCnst, lightingCondition));
    return b.Layout();
  }();
  return l;
}

// For a constraint whose value is a single angle. When it is absent or has no value the field
// starts at 0; the allowed range is 0 to pi radians. InitSwitch has to run before Follow, which
// reads the box it has just set.
void InitAngleSwitch(const char* path, QoTList* list, const char* name, QoTUiCheck& box,
                     QoTUiEdit& field, QoTList* units) {
  InitSwitch(path, list, name, box);
  const QoTIvObjConstraint* c = QoUiObjFindConstraint(list, name);
  const double v = c && c->value ? *static_cast<const double*>(c->value) : 0.0;
  const std::string label = QoUiObjWords(name) + " Angle";
  QoUiObjField(field, label.c_str(), kAngle, units, v, 0, kPi, 6);
  Follow(box, field);
}

// Besides its rows this page has two angle switches, a lighting switch with a choice and one plain
// switch. The callbacks are attached first and the enable function is run once at the end, when
// the boxes have their final values.
QoWord SunInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return err = QoUiObjNullError(path), 0;
  auto* b = new QoTUiSunCnst;
  QoTList* list = QoUiObjConstraints(path);
  QoTList* units = QoUiObjUnitSet(path);
  for (int i = 0; i < QO_UI_SUN_ROWS; ++i) {
    const RowDef& s = kSun[i];
    QoUiCnstrRowInit(path, s.name, s.minLabel, s.maxLabel, list, &b->rows[i], s.dim, s.minDef,
                     s.maxDef, s.lo, s.hi, units);
    b->rows[i].minOn.change = b->rows[i].maxOn.change = QoUiSunCnstEnable;
  }
  InitAngleSwitch(path, list, "SunExclusion", b->sunExclusion, b->sunExclusionAngle, units);
  InitAngleSwitch(path, list, "LunarExclusion", b->lunarExclusion, b->lunarExclusionAngle, units);
  b->sunExclusion.change = b->lunarExclusion.change = QoUiSunCnstEnable;
  InitSwitch(path, list, "Lighting", b->lighting);
  InitSwitch(path, list, "ThirdBodyObstruction", b->thirdBody);
  QoUiChoiceInit(&b->lightingCondition,
                 std::vector<std::string>(std::begin(kLightingNames), std::end(kLightingNames)),
                 QO_IV_DIRECT_SUN - 1);
  // The values must be in place before the stored condition is looked up, since
  // QoUiChoiceSetByValue selects by value and not by position.
  for (size_t i = 0; i < b->lightingCondition.items.size(); ++i)
    b->lightingCondition.items[i].value = static_cast<int32_t>(i) + 1;
  if (const QoTIvObjConstraint* c = QoUiObjFindConstraint(list, "Lighting"); c && c->value)
    QoUiChoiceSetByValue(&b->lightingCondition, *static_cast<const int32_t*>(c->value));
  b->lighting.change = QoUiSunCnstEnable;
  QoUiSunCnstEnable(b);
  return qouipage::Record(b);
}

QoWord SunVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiSunCnst>(arg);
  if (!b) return 0;
  return reinterpret_cast<QoWord>(QoUiCnstrRowsVerify(b->rows, QO_UI_SUN_ROWS, &b->message));
}

QoWord SunApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiSunCnst>(arg);
  if (!path || !data || !b) return err = QoUiObjNullError(path), 0;
  // Remembers a failure without letting a later success clear it. The shared e can be reused below
  // because ApplySwitch sets it to 0 on entry.
  auto keep = [&](QoErr e) {
    if (e) err = e;
  };
  for (int i = 0; i < QO_UI_SUN_ROWS; ++i) {
    QoErr e = 0;
    QoUiCnstrRowApply(path, &b->rows[i], kSun[i].name, QoUiObjConstraints(path), e);
    keep(e);
  }
  QoErr e = 0;
  // ApplySwitch takes the address of the value, and its type must match what SunInit reads back:
  // double for the two angles, int32_t for the lighting condition.
  double sun = b->sunExclusionAngle.value, moon = b->lunarExclusionAngle.value;
  ApplySwitch(path, QoUiObjConstraints(path), "SunExclusion", b->sunExclusion, &sun, e);
  keep(e);
  ApplySwitch(path, QoUiObjConstraints(path), "LunarExclusion", b->lunarExclusion, &moon, e);
  keep(e);
  int32_t condition = QoUiObjChoiceValue(&b->lightingCondition, QO_IV_DIRECT_SUN);
  ApplySwitch(path, QoUiObjConstraints(path), "Lighting", b->lighting, &condition, e);
  keep(e);
  ApplySwitch(path, QoUiObjConstraints(path), "ThirdBodyObstruction", b->thirdBody, nullptr, e);
  keep(e);
  return kMask;
}

// ---- Advanced
const RowDef kAdvanced[QO_UI_ADV_ROWS] = {
    {"GrazingAngle", "Min Grazing Angle", "Max Grazing Angle", kAngle, 0, kPi / 2, -kPi / 2,
     kPi / 2},
    {"GrazingAlt", "Min Grazing Altitude", "Max Grazing Altitude", kDist, 0, 2000000.0, -1e20,
     1e20},
    {"GroundElevAngle", "Min Ground Elevation", "Max Ground Elevation", kAngle, 0, kPi / 2,
     -kPi / 2, kPi / 2},
    {"BetaAngle", "Min Beta Angle", "Max Beta Angle", kAngle, -kPi / 2, kPi / 2, -kPi / 2, kPi / 2},
    {"Latitude", "Min Latitude", "Max Latitude", kAngle, 0, kPi / 2, -kPi / 2, kPi / 2},
};

// Same order as box in AdvInit and as the four Labelled calls in AdvLayout: latitudes first,
// minimum before maximum.
const char* const kZoneLabels[] = {"Min Exclusion Lat", "Max Exclusion Lat", "Min Exclusion Lon",
                                   "Max Exclusion Lon"};

const QoTUiLayout& AdvLayout() {
  static const QoTUiLayout l = [] {
    Builder b;
    for (int i = 0; i < QO_UI_ADV_ROWS; ++i)
      b.Row(offsetof(QoTUiAdvCnst, rows) + i * sizeof(QoTUiCnstrRow), kAdvanced[i]);
    b.Add(QO_UI_CHECK, offsetof(QoTUiAdvCnst, background), "Background");
    // The button texts are separated by a bar and the last argument is their number.
    b.Add(QO_UI_RADIO, offsetof(QoTUiAdvCnst, backgroundKind), "Ground|Space", 2);
    b.Add(QO_UI_CHECK, offsetof(QoTUiAdvCnst, groundTrack), "Ground Track");
    b.Add(QO_UI_RADIO, offsetof(QoTUiAdvCnst, groundTrackKind), "Ascending|Descending", 2);
    b.Add(QO_UI_CHECK, offsetof(QoTUiAdvCnst, exclusionZone), "Exclusion Zone");
    b.Labelled(offsetof(QoTUiAdvCnst, zoneLabels) + 0 * sizeof(QoTUiStatic),
               offsetof(QoTUiAdvCnst, zoneMinLat));
    b.Labelled(offsetof(QoTUiAdvCnst, zoneLabels) + 1 * sizeof(QoTUiStatic),
               offsetof(QoTUiAdvCnst, zoneMaxLat));
    b.Labelled(offsetof(QoTUiAdvCnst, zoneLabels) + 2 * sizeof(QoTUiStatic),
               offsetof(QoTUiAdvCnst, zoneMinLon));
    b.Labelled(offsetof(QoTUiAdvCnst, zoneLabels) + 3 * sizeof(QoTUiStatic),
               offsetof(QoTUiAdvCnst, zoneMaxLon));
    return b.Layout();
  }();
  return l;
}

// Reads the rows, then two switches that each have a pair of radio buttons, then the exclusion
// zone. The radio values are changed only when a stored value exists, so otherwise they keep what
// the new block gave them.
QoWord AdvInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return err = QoUiObjNullError(path), 0;
  auto* b = new QoTUiAdvCnst;
  QoTList* list = QoUiObjConstraints(path);
  QoTList* units = QoUiObjUnitSet(path);
  for (int i = 0; i < QO_UI_ADV_ROWS; ++i) {
    const RowDef& s = kAdvanced[i];
    QoUiCnstrRowInit(path, s.name, s.minLabel, s.maxLabel, list, &b->rows[i], s.dim, s.minDef,
                     s.maxDef, s.lo, s.hi, units);
    b->rows[i].minOn.change = b->rows[i].maxOn.change = QoUiAdvCnstEnable;
  }
  InitSwitch(path, list, "Background", b->background);
  if (const QoTIvObjConstraint* c = QoUiObjFindConstraint(list, "Background"); c && c->value)
    b->backgroundKind.value = *static_cast<const int32_t*>(c->value) ? 1 : 0;
  InitSwitch(path, list, "GroundTrack", b->groundTrack);
  // Stored as 1 or 2, whereas the radio value is 0 or 1; AdvApply makes the opposite conversion.
  // Background needs no such shift, being 0 or 1 in both places.
  if (const QoTIvObjConstraint* c = QoUiObjFindConstraint(list, "GroundTrack"); c && c->value)
    b->groundTrackKind.value = *static_cast<const int32_t*>(c->value) == 2 ? 1 : 0;
  InitSwitch(path, list, "ExclusionZone", b->exclusionZone);
  // Without a stored zone the fields offer 0 to 20 degrees in both directions, held in radians.
  double box[4] = {0, 20 * kDeg, 0, 20 * kDeg};  // min lat, max lat, min lon, max lon
  if (const QoTIvObjConstraint* c = QoUiObjFindConstraint(list, "ExclusionZone"); c && c->value) {
    auto* z = static_cast<const QoTVeExclZone*>(c->value);
    // Two opposite corners describe the box: corner 0 has the minimum latitude and longitude,
    // corner 2 the maximum. Within a corner, index 0 is the latitude and index 1 the longitude.
    box[0] = z->corners[0][0], box[1] = z->corners[2][0], box[2] = z->corners[0][1],
    box[3] = z->corners[2][1];
  }
  for (int i = 0; i < 4; ++i) b->zoneLabels[i].text = kZoneLabels[i] + std::string(":");
  QoUiObjField(b->zoneMinLat, "Min Exclusion Lat", kAngle, units, box[0], -kPi / 2, kPi / 2, 6);
  QoUiObjField(b->zoneMaxLat, "Max Exclusion Lat", kAngle, units, box[1], -kPi / 2, kPi / 2, 6);
  // The range of -180 to 360 degrees admits longitudes counted either from -180 to 180 or from 0
  // to 360.
  QoUiObjField(b->zoneMinLon, "Min Exclusion Lon", kAngle, units, box[2], -kPi, 2 * kPi, 6);
  QoUiObjField(b->zoneMaxLon, "Max Exclusion Lon", kAngle, units, box[3], -kPi, 2 * kPi, 6);
  b->background.change = b->groundTrack.change = b->exclusionZone.change = QoUiAdvCnstEnable;
  QoUiAdvCnstEnable(b);
  return qouipage::Record(b);
}

QoWord AdvVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiAdvCnst>(arg);
  if (!b) return 0;
  // Rows are checked before the zone and the first problem found is the one reported, because the
  // block has room for one message.
  if (const QoTUiMsgLines* m = QoUiCnstrRowsVerify(b->rows, QO_UI_ADV_ROWS, &b->message))
    return reinterpret_cast<QoWord>(m);
  // an inverted zone would be refused by the zone itself: said here, on the page
  if (b->exclusionZone.value && !b->exclusionZone.state.disabled) {
    if (b->zoneMinLat.value > b->zoneMaxLat.value) {
      QoUiCnstrRangeMsg(&b->message, &b->zoneMaxLat, &b->zoneMinLat);
      return reinterpret_cast<QoWord>(&b->message);
    }
    // The comparison is on the plain numbers. A zone across the zero meridian typed as 350 to 10
    // degrees is refused, while -10 to 10 passes. Equal limits pass too.
    if (b->zoneMinLon.value > b->zoneMaxLon.value) {
      QoUiCnstrRangeMsg(&b->message, &b->zoneMaxLon, &b->zoneMinLon);
      return reinterpret_cast<QoWord>(&b->message);
    }
  }
  return 0;
}

// The zone does not go through ApplySwitch because its value has to be built from the four fields
// and the central body, and released afterwards.
QoWord AdvApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiAdvCnst>(arg);
  if (!path || !data || !b) return err = QoUiObjNullError(path), 0;
  auto keep = [&](QoErr e) {
    if (e) err = e;
  };
  for (int i = 0; i < QO_UI_ADV_ROWS; ++i) {
    QoErr e = 0;
    QoUiCnstrRowApply(path, &b->rows[i], kAdvanced[i].name, QoUiObjConstraints(path), e);
    keep(e);
  }
  QoErr e = 0;
  int32_t background = b->backgroundKind.value ? 1 : 0;
  ApplySwitch(path, QoUiObjConstraints(path), "Background", b->background, &background, e);
  keep(e);
  int32_t track = b->groundTrackKind.value ? 2 : 1;
  ApplySwitch(path, QoUiObjConstraints(path), "GroundTrack", b->groundTrack, &track, e);
  keep(e);
  if (!b->exclusionZone.state.disabled) {
    if (b->exclusionZone.value) {
      auto* cb = reinterpret_cast<QoTAsCentBody*>(ExecFirst(path, QO_UPLOCAL, "CentralBody", 0, e));
      // Drops an error from the CentralBody request, so that what is kept below comes from
      // building or setting the zone.
      e = 0;
      QoTVeExclZone* z = QoVeExclZoneBuild(b->zoneMinLat.value, b->zoneMinLon.value,
                                           b->zoneMaxLat.value, b->zoneMaxLon.value, cb, e);
      // If the zone could not be built, the list is left as it was and the error from the build is
      // kept.
      if (z) {
        QoUiObjSetConstraint(path, "ExclusionZone", z, e);
        // The zone built here is released here, after it has been set. A separate error variable
        // keeps the release from overwriting the result of QoUiObjSetConstraint.
        QoErr fe = 0;
        QoVeExclZoneFree(z, fe);
      }
      keep(e);
    } else if (QoUiObjFindConstraint(QoUiObjConstraints(path), "ExclusionZone")) {
      QoUiObjDelConstraint(path, "ExclusionZone", e);
      keep(e);
    }
  }
  return kMask;
}

constexpr char kHelpBasic[] = "Basic_Constraints", kHelpSun[] = "Sun_Constraints",
               kHelpAdvanced[] = "Advanced_Constraints";

using ConstraintsBasicRows = qouipage::PageRows<"ConstraintsBasic">;
// In this table and the two after it, the type given to Free must be the block type that the Init
// of the same page allocates.
const QoTMethod kBasicMethods[] = {
    ConstraintsBasicRows::Layout<BasicLayout>(), ConstraintsBasicRows::Init(BasicInit),
    ConstraintsBasicRows::Verify(BasicVerify),   ConstraintsBasicRows::Apply(BasicApply),
    ConstraintsBasicRows::Help<kHelpBasic>(),    ConstraintsBasicRows::Free<QoTUiBscCnst>(),
};
using ConstraintsSunRows = qouipage::PageRows<"ConstraintsSun">;
const QoTMethod kSunMethods[] = {
    ConstraintsSunRows::Layout<SunLayout>(), ConstraintsSunRows::Init(SunInit),
    ConstraintsSunRows::Verify(SunVerify),   ConstraintsSunRows::Apply(SunApply),
    ConstraintsSunRows::Help<kHelpSun>(),    ConstraintsSunRows::Free<QoTUiSunCnst>(),
};
using ConstraintsAdvancedRows = qouipage::PageRows<"ConstraintsAdvanced">;
const QoTMethod kAdvMethods[] = {
    ConstraintsAdvancedRows::Layout<AdvLayout>(),   ConstraintsAdvancedRows::Init(AdvInit),
    ConstraintsAdvancedRows::Verify(AdvVerify),     ConstraintsAdvancedRows::Apply(AdvApply),
    ConstraintsAdvancedRows::Help<kHelpAdvanced>(), ConstraintsAdvancedRows::Free<QoTUiAdvCnst>(),
};

}  // namespace

// ---- rows

void QoUiCnstrRowInit(const char* path, const char* name, const char* minLabel,
                      const char* maxLabel, QoTList* list, QoTUiCnstrRow* row, int32_t dim,
                      double minDef, double maxDef, double lo, double hi, QoTList* units) {
  // Loads one row. The numbers come from the constraint in the list if there is one, otherwise
  // from minDef and maxDef with both boxes off.
  if (!row) return;
  row->name = name ? name : "";
  const QoTIvConstraintType* def = path && name ? QoUiObjConstraintDef(path, name) : nullptr;
  const QoTIvObjConstraint* c = QoUiObjFindConstraint(list, name);
  double minV = minDef, maxV = maxDef;
  int32_t minOn = 0, maxOn = 0;
  // A constraint already in the list decides the form; the definition is consulted when there is
  // none.
  const Form form = FormOf(c ? c : def);
  if (c && c->value && form == kMinMax) {
    auto* v = static_cast<const QoTIvMinMax*>(c->value);
    minOn = v->useMin ? 1 : 0;
    maxOn = v->useMax ? 1 : 0;
    // A limit that is not in use shows the default, not the stored number. A Range constraint with
    // just a minimum of 1000 shows 1000 with its box ticked and 40000000 with its box clear.
    if (minOn) minV = v->min;
    if (maxOn) maxV = v->max;
  } else if (c && c->value && form == kSingle) {
    // a constraint of one limit (the area target's elevation): the minimum alone
    minOn = 1;
    minV = *static_cast<const double*>(c->value);
  }
  const int32_t precision = PrecisionOf(dim);
  QoUiObjField(row->minVal, minLabel, dim, units, minV, lo, hi, precision);
  QoUiObjField(row->maxVal, maxLabel, dim, units, maxV, lo, hi, precision);
  row->minOn.value = minOn;
  row->maxOn.value = maxOn;
  row->minOn.label = minLabel ? minLabel : "";
  row->maxOn.label = maxLabel ? maxLabel : "";
  // Without a definition, or with a value of another form, neither box can be ticked. A single
  // value uses the minimum box, so the maximum box needs the min-max form.
  row->minOn.state.disabled = def && form != kOther ? 0 : 1;
  row->maxOn.state.disabled = def && form == kMinMax ? 0 : 1;
  row->minOn.state.refresh = row->maxOn.state.refresh = 1;
  row->loaded = 1;
  // Comes last because it reads the ticks and the disabled flags set above.
  QoUiCnstrRowEnable(row);
}

int32_t QoUiCnstrRowEnable(QoTUiCnstrRow* row) {
  if (!row) return 0;
  Follow(row->minOn, row->minVal);
  Follow(row->maxOn, row->maxVal);
  return 0;
}

// Brings the constraint into line with the two boxes: both clear removes it, one or both ticked
// sets it. A null path, row or name gives error 3.
void QoUiCnstrRowApply(const char* path, QoTUiCnstrRow* row, const char* name, QoTList* list,
                       QoErr& err) {
  err = 0;
  if (!path || !row || !name) return void(err = 3);
  const bool minOn = row->minOn.value != 0, maxOn = row->maxOn.value != 0;
  const QoTIvObjConstraint* c = QoUiObjFindConstraint(list, name);
  if (!minOn && !maxOn) {
    // Deleting is skipped when there is nothing in the list, so a clear row on an object without
    // the constraint is no error.
    if (c) QoUiObjDelConstraint(path, name, err);
    return;
  }
  const QoTIvConstraintType* def = c ? c : QoUiObjConstraintDef(path, name);
  if (!def) return;  // nothing to make it from: the boxes were disabled
  const Form form = FormOf(def);
  // Just the minimum is written, matching QoUiCnstrRowInit, which disables the maximum box for
  // this form.
  if (form == kSingle) {
    double v = row->minVal.value;
    QoUiObjSetConstraint(path, name, &v, err);
  } else if (form == kMinMax) {
    // Both numbers are passed, and the flags tell which of them count. With the minimum of 1000
    // alone ticked this is {1000, 40000000, 1, 0} if the maximum still shows its default.
    QoTIvMinMax v{row->minVal.value, row->maxVal.value, minOn ? 1 : 0, maxOn ? 1 : 0};
    QoUiObjSetConstraint(path, name, &v, err);
  }
}

// A row can be inverted only when both limits are ticked and both fields are shown. A minimum of
// 10 with a maximum of 5 is bad; 10 with 10 is accepted.
bool QoUiCnstrRowBadRange(const QoTUiCnstrRow* row) {
  return row && row->minOn.value && row->maxOn.value && row->minVal.state.shown &&
         row->maxVal.state.shown && row->minVal.value > row->maxVal.value;
}

// The maximum field comes first in the arguments, as it does in the sentence: fields named "Max
// Range" and "Min Range" give "The Max Range must be" and " greater than the Min Range." A null
// field leaves its name blank.
void QoUiCnstrRangeMsg(QoTUiMsgLines* msg, const QoTUiEdit* maxField, const QoTUiEdit* minField) {
  if (!msg) return;
  msg->kind = 0;
  msg->lines.clear();
  char a[400], b[400];
  std::snprintf(a, sizeof a, "The %s must be", maxField ? maxField->name.c_str() : "");
  std::snprintf(b, sizeof b, " greater than the %s.", minField ? minField->name.c_str() : "");
  msg->lines = {a, b};
}

// Stops at the first inverted row and returns msg, filled for that row. A null result means that
// none was found, or that there were no rows to look at.
const QoTUiMsgLines* QoUiCnstrRowsVerify(QoTUiCnstrRow* rows, int32_t count, QoTUiMsgLines* msg) {
  for (int32_t i = 0; rows && i < count; ++i) {
    if (!QoUiCnstrRowBadRange(&rows[i])) continue;
    QoUiCnstrRangeMsg(msg, &rows[i].maxVal, &rows[i].minVal);
    return msg;
  }
  return nullptr;
}

// Shared by the boxes of all rows on the page. It is given the block and not the box that changed,
// so it goes over every row.
int32_t QoUiBscCnstEnable(void* block) {
  auto* b = static_cast<QoTUiBscCnst*>(block);
  for (int i = 0; b && i < QO_UI_BSC_ROWS; ++i) QoUiCnstrRowEnable(&b->rows[i]);
  return 0;
}

// Also run once by SunInit, since the lighting choice gets its first enabled or greyed state here.
int32_t QoUiSunCnstEnable(void* block) {
  auto* b = static_cast<QoTUiSunCnst*>(block);
  if (!b) return 0;
  for (int i = 0; i < QO_UI_SUN_ROWS; ++i) QoUiCnstrRowEnable(&b->rows[i]);
  Follow(b->sunExclusion, b->sunExclusionAngle);
  Follow(b->lunarExclusion, b->lunarExclusionAngle);
  const bool lit = b->lighting.value && !b->lighting.state.disabled;
  b->lightingCondition.state.disabled = lit ? 0 : 1;
  b->lightingCondition.state.refresh = 1;
  return 0;
}

int32_t QoUiAdvCnstEnable(void* block) {
  auto* b = static_cast<QoTUiAdvCnst*>(block);
  if (!b) return 0;
  for (int i = 0; i < QO_UI_ADV_ROWS; ++i) QoUiCnstrRowEnable(&b->rows[i]);
  // The rule is the one in Follow, written out because radio buttons are not edit fields.
  b->backgroundKind.state.disabled = b->background.value && !b->background.state.disabled ? 0 : 1;
  b->groundTrackKind.state.disabled =
      b->groundTrack.value && !b->groundTrack.state.disabled ? 0 : 1;
  b->backgroundKind.state.refresh = b->groundTrackKind.state.refresh = 1;
  // One box governs the four zone fields, so they open and close together.
  for (QoTUiEdit* f : {&b->zoneMinLat, &b->zoneMaxLat, &b->zoneMinLon, &b->zoneMaxLon})
    Follow(b->exclusionZone, *f);
  return 0;
}

// The returned table is static and must not be freed. The count is optional, here and in the two
// functions below.
const QoTMethod* QoUiBscCnstMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kBasicMethods));
  return kBasicMethods;
}
const QoTMethod* QoUiSunCnstMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kSunMethods));
  return kSunMethods;
}
const QoTMethod* QoUiAdvCnstMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kAdvMethods));
  return kAdvMethods;
}
