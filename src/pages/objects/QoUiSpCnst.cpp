/*
 * Puts an object's constraints on three pages: a geostationary belt exclusion angle, three min/max
 * rows for targeting and four for resolution. Init reads the object's constraints into a newly
 * allocated block, the enable routines keep the widgets in step with the check boxes, and Apply
 * hands the values back by constraint name. The two row pages are driven by tables whose index is
 * also the index into the block's rows, so layout, init and apply depend on one shared order. What
 * Apply returns is the mask of updates that should follow.
 */
#include "pages/objects/QoUiSpCnst.h"

#include <cmath>
#include <cstddef>

#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

using qouicnstr::Builder;
using qouicnstr::RowDef;

constexpr int32_t kMask = 0x100003;  // REFNOTIFY 16 (constraints changed) and UpdateGfx

// ---- Special
const QoTUiLayout& SpecialLayout() {
  static const QoTUiLayout l = [] {
    Builder b;
    b.Add(QO_UI_CHECK, offsetof(QoTUiFaSpCnst, geoExclusion), "GeoSync Belt Exclusion");
    b.Labelled(offsetof(QoTUiFaSpCnst, angleLabel), offsetof(QoTUiFaSpCnst, angle));
    return b.Layout();
  }();
  return l;
}

QoWord SpecialInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return err = QoUiObjNullError(path), 0;
  auto* b = new QoTUiFaSpCnst;
  // The constraint itself and its definition are separate questions: an object may have a
  // definition for GeoExclusion without the constraint being set.
  const QoTIvObjConstraint* c = QoUiObjFindConstraint(QoUiObjConstraints(path), "GeoExclusion");
  const bool defined = QoUiObjConstraintDef(path, "GeoExclusion") != nullptr;
  b->geoExclusion.value = c ? 1 : 0;
  // Reads as (c || defined) ? 0 : 1. The box is usable when the constraint is already set or could
  // be set, and disabled when neither holds.
  b->geoExclusion.state.disabled = c || defined ? 0 : 1;
  b->geoExclusion.change = QoUiFaSpCnstEnable;
  b->angleLabel.text = "GeoSync Belt Exclusion Angle:";
  // The angle is held in radians with limits 0 to pi, that is 0 to 180 degrees. Without an
  // existing constraint, or with one that has no value, it starts at 0.
  QoUiObjField(b->angle, "GeoSync Belt Exclusion Angle", 3, QoUiObjUnitSet(path),
               c && c->value ? *static_cast<const double*>(c->value) : 0.0, 0, M_PI, 6);
  // Has to come last, since it derives the angle field's state from the value and the disabled
  // flag set above.
  QoUiFaSpCnstEnable(b);
  return qouipage::Record(b);
}

// Clearing the box deletes the constraint if there is one, and ticking it sets the constraint to
// the angle shown. Both ways return kMask, even when there was nothing to delete.
QoWord SpecialApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiFaSpCnst>(arg);
  if (!path || !data || !b) return err = QoUiObjNullError(path), 0;
  const bool present = QoUiObjFindConstraint(QoUiObjConstraints(path), "GeoExclusion") != nullptr;
  if (!b->geoExclusion.value) {
    if (present) QoUiObjDelConstraint(path, "GeoExclusion", err);
    return kMask;
  }
  // With neither a constraint nor a definition there is nothing to set, so the object is left as
  // it is and 0 asks for no updates.
  if (!present && !QoUiObjConstraintDef(path, "GeoExclusion")) return 0;
  double v = b->angle.value;
  QoUiObjSetConstraint(path, "GeoExclusion", &v, err);
  return kMask;
}

// ---- Targeting
const RowDef kTargeting[3] = {
    {"CrossRange", "Min Cross Range", "Max Cross Range", 0, 0, 100000.0, 0, 1e20},
    {"InTrackRange", "Min InTrack Range", "Max InTrack Range", 0, 0, 100000.0, 0, 1e20},
    {"SquintAngle", "Min Squint Angle", "Max Squint Angle", 3, 0, 0.5235987755982988, 0, M_PI},
};

int32_t TargetingEnable(void* block) {
  auto* b = static_cast<QoTUiSnSpCnst*>(block);
  // The null test sits in the loop condition, so a null block simply runs no turn. All three rows
  // are evaluated again whichever box was clicked, because the routine receives the whole block
  // and not the row.
  for (int i = 0; b && i < 3; ++i) QoUiCnstrRowEnable(&b->rows[i]);
  return 0;
}

const QoTUiLayout& TargetingLayout() {
  static const QoTUiLayout l = [] {
    Builder b;
    // Row i lies i row sizes after the start of rows, which makes it the same element that init
    // and apply reach as b->rows[i].
    for (int i = 0; i < 3; ++i)
      b.Row(offsetof(QoTUiSnSpCnst, rows) + i * sizeof(QoTUiCnstrRow), kTargeting[i]);
    return b.Layout();
  }();
  return l;
}

QoWord TargetingInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return err = QoUiObjNullError(path), 0;
  auto* b = new QoTUiSnSpCnst;
  QoTList* list = QoUiObjConstraints(path);
  QoTList* units = QoUiObjUnitSet(path);
  for (int i = 0; i < 3; ++i) {
    // Labels, defaults and limits come from the table. For the squint angle these are radians: the
    // default maximum 0.5236 is pi/6, or 30 degrees, inside limits of 0 to 180 degrees.
    const RowDef& s = kTargeting[i];
    QoUiCnstrRowInit(path, s.name, s.minLabel, s.maxLabel, list, &b->rows[i], s.dim, s.minDef,
                     s.maxDef, s.lo, s.hi, units);
    b->rows[i].minOn.change = b->rows[i].maxOn.change = TargetingEnable;
  }
  return qouipage::Record(b);
}

QoWord TargetingApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiSnSpCnst>(arg);
  if (!path || !data || !b) return err = QoUiObjNullError(path), 0;
  // A row that fails does not stop the rows after it. If several fail, err ends up with the last
  // error, and kMask is returned regardless, since other rows may have been changed.
  for (int i = 0; i < 3; ++i) {
    QoErr e = 0;
    // The constraint list is asked for again for each row, so that no row works from a list
    // fetched before its predecessor was applied.
    QoUiCnstrRowApply(path, &b->rows[i], kTargeting[i].name, QoUiObjConstraints(path), e);
    if (e) err = e;
  }
  return kMask;
}

// ---- Resolution
const RowDef kResolution[4] = {
    {"GSD", "Min Ground Sample Distance", "Max Ground Sample Distance", 0, 0, 10, -1e20, 1e20},
    {"ImageQuality", "Min Image Quality", "Max Image Quality", 6, 0, 10, -1e20, 1e20},
    {"QualEq1", "Min Quality Equation 1", "Max Quality Equation 1", 6, 0, 10, -1e20, 1e20},
    {"QualEq2", "Min Quality Equation 2", "Max Quality Equation 2", 6, 0, 10, -1e20, 1e20},
};

// Rows without loaded are skipped, so a click cannot enable widgets for which nothing was read.
int32_t ResolutionEnable(void* block) {
  auto* b = static_cast<QoTUiRslCnst*>(block);
  for (int i = 0; b && i < 4; ++i)
    if (b->rows[i].loaded) QoUiCnstrRowEnable(&b->rows[i]);
  return 0;
}

const QoTUiLayout& ResolutionLayout() {
  static const QoTUiLayout l = [] {
    Builder b;
    // The resulting order is row 0, row 1, static 0, row 2, static 1, row 3, static 2. The first
    // row has no static after it, hence the index i - 1.
    for (int i = 0; i < 4; ++i) {
      b.Row(offsetof(QoTUiRslCnst, rows) + i * sizeof(QoTUiCnstrRow), kResolution[i]);
      if (i > 0)
        b.Add(QO_UI_STATIC, offsetof(QoTUiRslCnst, statics) + (i - 1) * sizeof(QoTUiStatic));
    }
    return b.Layout();
  }();
  return l;
}

// A row's two boxes and two value fields are separate widgets, so they have to be switched
// together for the row to appear or vanish as a unit.
void Show(QoTUiCnstrRow& r, bool on) {
  for (QoTUiWidgetState* s : {&r.minOn.state, &r.maxOn.state, &r.minVal.state, &r.maxVal.state}) {
    s->shown = on ? 1 : 0;
    s->refresh = 1;
  }
}

QoWord ResolutionInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return err = QoUiObjNullError(path), 0;
  auto* b = new QoTUiRslCnst;
  QoTList* list = QoUiObjConstraints(path);
  QoTList* units = QoUiObjUnitSet(path);
  // ImageQuality is read here even if it is hidden further down, so as a loaded row it still takes
  // part in ResolutionApply.
  for (int i = 0; i < 2; ++i) {
    const RowDef& s = kResolution[i];
    QoUiCnstrRowInit(path, s.name, s.minLabel, s.maxLabel, list, &b->rows[i], s.dim, s.minDef,
                     s.maxDef, s.lo, s.hi, units);
    b->rows[i].minOn.change = b->rows[i].maxOn.change = ResolutionEnable;
  }
  // These two rows get a name but no QoUiCnstrRowInit, which keeps them out of the loops that test
  // loaded.
  for (int i = 2; i < 4; ++i) b->rows[i].name = kResolution[i].name;
  const bool iq = QoUiObjIqCoeff();
  Show(b->rows[0], true);
  Show(b->rows[1], iq);
  Show(b->rows[2], false);
  Show(b->rows[3], false);
  // This static follows the ImageQuality row in the layout, so it is shown or hidden with that
  // row.
  b->statics[0].state.shown = iq ? 1 : 0;
  b->statics[1].state.shown = b->statics[2].state.shown = 0;
  return qouipage::Record(b);
}

QoWord ResolutionVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiRslCnst>(arg);
  if (!b) return 0;
  // All four rows are passed, the unloaded ones included. The block's own message member is handed
  // in, so text put there outlives this call.
  return reinterpret_cast<QoWord>(QoUiCnstrRowsVerify(b->rows, 4, &b->message));
}

QoWord ResolutionApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiRslCnst>(arg);
  if (!path || !data || !b) return err = QoUiObjNullError(path), 0;
  for (int i = 0; i < 4; ++i) {
    if (!b->rows[i].loaded) continue;  // what the page never read it does not write
    QoErr e = 0;
    QoUiCnstrRowApply(path, &b->rows[i], kResolution[i].name, QoUiObjConstraints(path), e);
    if (e) err = e;
  }
  return kMask;
}

constexpr char kHelpSpecial[] = "Geostationary_Belt_Exclusion_Angle",
               kHelpTargeting[] = "Sensor_Targeting_Constraints",
               kHelpResolution[] = "Sensor_Resolution_Constraints";

using ConstraintsSpecialRows = qouipage::PageRows<"ConstraintsSpecial">;
// In this table and the two below, Free names the block type that the matching Init allocates. If
// one changes, the other must too.
const QoTMethod kSpecial[] = {
    ConstraintsSpecialRows::Layout<SpecialLayout>(), ConstraintsSpecialRows::Init(SpecialInit),
    ConstraintsSpecialRows::Apply(SpecialApply),     ConstraintsSpecialRows::Help<kHelpSpecial>(),
    ConstraintsSpecialRows::Free<QoTUiFaSpCnst>(),
};
using ConstraintsTargetingRows = qouipage::PageRows<"ConstraintsTargeting">;
const QoTMethod kTargetingM[] = {
    ConstraintsTargetingRows::Layout<TargetingLayout>(),
    ConstraintsTargetingRows::Init(TargetingInit),
    ConstraintsTargetingRows::Apply(TargetingApply),
    ConstraintsTargetingRows::Help<kHelpTargeting>(),
    ConstraintsTargetingRows::Free<QoTUiSnSpCnst>(),
};
using ConstraintsResolutionRows = qouipage::PageRows<"ConstraintsResolution">;
const QoTMethod kResolutionM[] = {
    ConstraintsResolutionRows::Layout<ResolutionLayout>(),
    ConstraintsResolutionRows::Init(ResolutionInit),
    ConstraintsResolutionRows::Verify(ResolutionVerify),
    ConstraintsResolutionRows::Apply(ResolutionApply),
    ConstraintsResolutionRows::Help<kHelpResolution>(),
    ConstraintsResolutionRows::Free<QoTUiRslCnst>(),
};

}  // namespace

int32_t QoUiFaSpCnstEnable(void* block) {
  auto* b = static_cast<QoTUiFaSpCnst*>(block);
  if (!b) return 0;
  // A ticked but disabled box counts as off, so the angle can be edited only when the box is both
  // ticked and usable.
  const bool on = b->geoExclusion.value && !b->geoExclusion.state.disabled;
  b->angle.state.disabled = on ? 0 : 1;
  b->angle.editable = on ? 1 : 0;
  b->angle.state.refresh = 1;
  return 0;
}

const QoTMethod* QoUiFaSpCnstMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kSpecial));
  return kSpecial;
}
const QoTMethod* QoUiSnSpCnstMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kTargetingM));
  return kTargetingM;
}
const QoTMethod* QoUiRslCnstMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kResolutionM));
  return kResolutionM;
}
