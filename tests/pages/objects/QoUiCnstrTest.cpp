// The constraint pages on the started program's objects: the rows of the shared Basic, Sun
// and Advanced pages with their defaults and ranges, what apply makes of the constraint
// list, the range message, the Special, Targeting and Resolution pages, and an access under
// a page-applied elevation minimum against the remote command's.
#include <cstdlib>
#include <cstring>

#include "ObjPagesWorld.h"
#include "core/QoDbWords.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvAccess.h"
#include "objects/access/QoIvState.h"
#include "objects/vehicles/QoVeConstr.h"
#include "pages/objects/QoUiCnstr.h"
#include "pages/objects/QoUiSpCnst.h"
#include "remote/QoRmtConstraint.h"
#include "time/QoUtInterval.h"

namespace {

using namespace objpages;

// Runs each constraint page against live objects and checks the page record and the object's
// constraint list against each other. Init builds a record from the list, the tests write straight
// into its value block, Verify judges the typed limits, Apply carries the block into the list, and
// Entry finds the result by constraint name. A record is freed with the path and page name it was
// opened with, and a page is opened again to see what was stored. Values are in internal units,
// with angles in radians, so degrees are written as a multiple of kDeg.
class Cnstr : public World {};

// A missing constraint gives null, so one ASSERT_NE on the result covers the lookup too. The cast
// is unchecked and fits only constraints that hold a minimum and maximum; SunExclusion holds a
// double and Lighting an int32_t, and those are read directly below.
const QoTIvMinMax* Limits(const QoTIvObjConstraint* c) {
  return c ? static_cast<const QoTIvMinMax*>(c->value) : nullptr;
}

TEST_F(Cnstr, BasicRowsShowTheirLabelsDefaultsAndRanges) {
  QoTUiPageRec* rec = Init(kCanberra, "ConstraintsBasic");
  auto* b = Block<QoTUiBscCnst>(rec);
  ASSERT_NE(b, nullptr);
  // Five degrees in radians, the default size of the three angular rate limits; the minimum takes
  // it negative.
  const double d5 = 5 * kDeg;
  // Each line stands for one row of the page, in page order, so a row moved on the page has to
  // move here too. The two ends are sampled, not both fields in full: lo is checked on the minimum
  // field and hi on the maximum field, dim on the minimum and precision on the maximum.
  struct Row {
    const char* min;
    const char* max;
    double minDef, maxDef, lo, hi;
    int32_t dim, precision;
  } rows[QO_UI_BSC_ROWS] = {
      {"Min Azimuth Angle", "Max Azimuth Angle", 0, 2 * M_PI, -2 * M_PI, 2 * M_PI, 3, 6},
      {"Min Azimuth Rate", "Max Azimuth Rate", -d5, d5, -2 * M_PI, 2 * M_PI, 7, 6},
      {"Min Elevation Angle", "Max Elevation Angle", 0, M_PI / 2, -M_PI / 2, M_PI / 2, 3, 6},
      {"Min Elevation Rate", "Max Elevation Rate", -d5, d5, -M_PI, M_PI, 7, 6},
      {"Min Range", "Max Range", 0, 4e7, 0, 2e13, 0, 3},
      {"Min Range Rate", "Max Range Rate", -5000, 5000, -5e8, 5e8, 4, 6},
      {"Min Angular Rate", "Max Angular Rate", -d5, d5, -M_PI, M_PI, 7, 6},
      {"Min Altitude", "Max Altitude", 0, 2e8, -1e20, 1e20, 0, 3},
      {"Min Propagation Delay", "Max Propagation Delay", 0, 3600, 0, 1e20, 1, 2},
  };
  for (int i = 0; i < QO_UI_BSC_ROWS; ++i) {
    const QoTUiCnstrRow& r = b->rows[i];
    // The nine rows share the same checks, so a failure is tagged with the row's minimum label.
    SCOPED_TRACE(rows[i].min);
    EXPECT_EQ(r.minVal.name, rows[i].min);
    EXPECT_EQ(r.maxVal.name, rows[i].max);
    EXPECT_DOUBLE_EQ(r.minVal.value, rows[i].minDef);
    EXPECT_DOUBLE_EQ(r.maxVal.value, rows[i].maxDef);
    EXPECT_DOUBLE_EQ(r.minVal.minimum, rows[i].lo);
    EXPECT_DOUBLE_EQ(r.maxVal.maximum, rows[i].hi);
    EXPECT_EQ(r.minVal.dimension, rows[i].dim);
    EXPECT_EQ(r.maxVal.precision, rows[i].precision);
    // off, the fields follow: disabled and read-only; a facility defines every one of them
    EXPECT_EQ(r.minOn.value, 0);
    // The check box itself stays usable while its field is disabled; otherwise an unset limit
    // could not be switched on.
    EXPECT_EQ(r.minOn.state.disabled, 0);
    EXPECT_EQ(r.minVal.state.disabled, 1);
    EXPECT_EQ(r.maxVal.editable, 0);
  }
  // the boolean constraints: a facility has line of sight, no field of view
  EXPECT_EQ(b->lineOfSight.value, Entry(kCanberra, "LineOfSight") ? 1 : 0);
  EXPECT_EQ(b->lineOfSight.state.disabled, 0);
  // Here the box is disabled, not merely off, which is how the page shows a constraint the
  // object's class does not define.
  EXPECT_EQ(b->fieldOfView.state.disabled, 1);
  EXPECT_EQ(b->snAzElMask.state.disabled, 1);
  Free(kCanberra, "ConstraintsBasic", rec);
}

// Follows one constraint through its whole life on the list: absent, created with a minimum, given
// a maximum, removed. The first check matters because a leftover entry would turn the creation
// into an update.
TEST_F(Cnstr, ApplyCreatesUpdatesAndRemovesAndInitReadsBack) {
  ASSERT_EQ(Entry(kCanberra, "ElevationAngle"), nullptr);
  QoTUiPageRec* rec = Init(kCanberra, "ConstraintsBasic");
  auto* b = Block<QoTUiBscCnst>(rec);
  // Index 2 is the elevation row in the table of the test above.
  QoTUiCnstrRow& el = b->rows[2];
  // the check box's callback switches its field
  el.minOn.value = 1;
  ASSERT_NE(el.minOn.change, nullptr);
  // Writing the value does not run the callback, so the test calls it as the page would. It takes
  // the whole block, not the row, and sets the fields from the boxes.
  el.minOn.change(b);
  EXPECT_EQ(el.minVal.state.disabled, 0);
  EXPECT_EQ(el.minVal.editable, 1);
  // The two sides of a row switch separately, so the maximum stays closed while only the minimum
  // is on.
  EXPECT_EQ(el.maxVal.state.disabled, 1);
  el.minVal.value = 10 * kDeg;
  EXPECT_EQ(Apply(kCanberra, "ConstraintsBasic", rec), 0x100003);
  const QoTIvMinMax* v = Limits(Entry(kCanberra, "ElevationAngle"));
  ASSERT_NE(v, nullptr);  // created from the facility's definition
  EXPECT_EQ(v->useMin, 1);
  // One entry holds both limits, each with its own use flag; the side that was off is stored as
  // unused instead of being given the default as a limit.
  EXPECT_EQ(v->useMax, 0);
  EXPECT_DOUBLE_EQ(v->min, 10 * kDeg);
  Free(kCanberra, "ConstraintsBasic", rec);

  // reopened: the minimum as stored, the maximum that is off shows its default
  rec = Init(kCanberra, "ConstraintsBasic");
  // The old block went with the freed record, so the pointer has to be taken from the new one.
  b = Block<QoTUiBscCnst>(rec);
  EXPECT_EQ(b->rows[2].minOn.value, 1);
  EXPECT_DOUBLE_EQ(b->rows[2].minVal.value, 10 * kDeg);
  EXPECT_EQ(b->rows[2].maxOn.value, 0);
  EXPECT_DOUBLE_EQ(b->rows[2].maxVal.value, M_PI / 2);
  EXPECT_EQ(b->rows[2].minVal.state.disabled, 0);
  // updated in place: one entry, the new limits
  const QoTIvObjConstraint* before = Entry(kCanberra, "ElevationAngle");
  // The change callback is not called here: Apply goes by the box values, not by the enabled state
  // of the fields.
  b->rows[2].maxOn.value = 1;
  b->rows[2].maxVal.value = 80 * kDeg;
  Apply(kCanberra, "ConstraintsBasic", rec);
  // The same address means the entry was changed, not deleted and added again, so a pointer held
  // to it stays good across an update. Removal ends that, which is why later checks look the entry
  // up by name.
  EXPECT_EQ(Entry(kCanberra, "ElevationAngle"), before);
  v = Limits(Entry(kCanberra, "ElevationAngle"));
  EXPECT_EQ(v->useMax, 1);
  EXPECT_DOUBLE_EQ(v->max, 80 * kDeg);
  // both off: removed
  b->rows[2].minOn.value = b->rows[2].maxOn.value = 0;
  Apply(kCanberra, "ConstraintsBasic", rec);
  EXPECT_EQ(Entry(kCanberra, "ElevationAngle"), nullptr);
  // a boolean switched off goes, on again comes back
  b->lineOfSight.value = 0;
  Apply(kCanberra, "ConstraintsBasic", rec);
  EXPECT_EQ(Entry(kCanberra, "LineOfSight"), nullptr);
  b->lineOfSight.value = 1;
  Apply(kCanberra, "ConstraintsBasic", rec);
  EXPECT_NE(Entry(kCanberra, "LineOfSight"), nullptr);
  Free(kCanberra, "ConstraintsBasic", rec);
}

// Asks for the access between two objects and copies each start and stop into plain pairs, so a
// result can still be compared after the constraints change and the access is asked for again. A
// null access or a missing interval list gives an empty vector; an error fails the test but does
// not stop it, so callers check for empty themselves.
std::vector<std::pair<double, double>> Intervals(const std::string& from, const std::string& to) {
  QoErr err = 0;
  QoTIvAccess* acc = QoIvGetAccess(from.c_str(), to.c_str(), nullptr, 1, 0, 0, err);
  EXPECT_EQ(err, 0u);
  std::vector<std::pair<double, double>> out;
  for (int32_t i = 0; acc && acc->intervals && i < acc->intervals->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(acc->intervals->entries[i]);
    out.emplace_back(iv->start, iv->stop);
  }
  return out;
}

// Gets the intervals three ways: with no elevation limit, with 10 degrees applied on the page, and
// with 10 degrees set by the remote command. The page's constraint is removed between the last
// two, so the command starts from the same state as the page did.
TEST_F(Cnstr, AnElevationMinimumAppliedOnThePageGivesTheRemoteCommandsAccess) {
  const auto open = Intervals(kCanberra, kSat1);
  ASSERT_FALSE(open.empty());
  QoTUiPageRec* rec = Init(kCanberra, "ConstraintsBasic");
  auto* b = Block<QoTUiBscCnst>(rec);
  b->rows[2].minOn.value = 1;
  b->rows[2].minVal.value = 10 * kDeg;
  // the sheet carries the mask out: the accesses hear that the constraints changed
  QoErr me = 0;
  // Apply runs first, as an argument, and its mask goes straight to the update call. Applying
  // alone changes the list; the mask is what makes the access that was already computed take the
  // new limit.
  QoUiApplyUpdateMask(kCanberra.c_str(), Apply(kCanberra, "ConstraintsBasic", rec), me);
  Free(kCanberra, "ConstraintsBasic", rec);
  const auto page = Intervals(kCanberra, kSat1);

  QoErr e = 0;
  // The command takes one word, so name and value travel in a small local structure passed by
  // address. The name alone picks the entry to delete.
  struct {
    const char* name;
    void* value;
  } del{"ElevationAngle", nullptr};
  ExecFirst(kCanberra.c_str(), QO_LOCAL, "DelConstraint", reinterpret_cast<QoWord>(&del), e);
  ASSERT_EQ(Entry(kCanberra, "ElevationAngle"), nullptr);
  // The delete was sent directly and not through the page's mask, so the test sends the notice
  // itself. Without it the next check could still see the limited intervals.
  QoUtRefNotify(kCanberra.c_str(), 16, e);
  ASSERT_EQ(Intervals(kCanberra, kSat1).size(), open.size());
  // The command's 10 has no unit of its own; the units record settles how it is read, and it has
  // to come out as the same 10 * kDeg the page stored.
  QoTUnitsRec units{};
  units.distUnit = 3;
  units.angleUnit = 60;
  // An array gives the command writable text, which a pointer to a string literal would not.
  char text[] = "MINELEVATION 10";
  QoTRmtCnstrCmd cmd{0, &units, text};
  ExecFirst(kCanberra.c_str(), QO_LOCAL, "SetBscConstraintIPC", reinterpret_cast<QoWord>(&cmd), e);
  ASSERT_EQ(e, 0u);
  // No notice is sent by the test this time, so the comparison also covers the command reaching
  // the access on its own; with the unlimited intervals still in place it would fail.
  const auto remote = Intervals(kCanberra, kSat1);
  // Two empty results would compare equal and prove nothing. The equal sizes checked next let one
  // index serve both vectors.
  ASSERT_FALSE(page.empty());
  ASSERT_EQ(page.size(), remote.size());
  for (size_t i = 0; i < page.size(); ++i) {
    EXPECT_DOUBLE_EQ(page[i].first, remote[i].first) << i;
    EXPECT_DOUBLE_EQ(page[i].second, remote[i].second) << i;
  }
  // the minimum shortened the passes
  double openTotal = 0, limited = 0;
  // Total time is compared, not the number of passes, because a higher minimum can trim the ends
  // and leave the count alone: a pass of 0 to 600 cut to 100 to 500 falls from 600 to 400 and is
  // still one pass.
  for (auto [a, z] : open) openTotal += z - a;
  for (auto [a, z] : page) limited += z - a;
  EXPECT_LT(limited, openTotal);
}

// Puts the same inverted pair on one row of four different pages, so the shared range check and
// its two-line message are tried with each page's own labels.
TEST_F(Cnstr, AMinimumAboveItsMaximumKeepsThePageWithTheTwoLines) {
  struct Case {
    std::string path, page;
    int row;
    const char* first;
    const char* second;
  };
  const std::string sn = Make(kSat1 + "/Sensor/Sn1");
  const Case cases[] = {
      {kCanberra, "ConstraintsBasic", 2, "The Max Elevation Angle must be",
       " greater than the Min Elevation Angle."},
      {kCanberra, "ConstraintsSun", 0, "The Max Sun Elevation Angle must be",
       " greater than the Min Sun Elevation Angle."},
      {kSat1, "ConstraintsAdvanced", 1, "The Max Grazing Altitude must be",
       " greater than the Min Grazing Altitude."},
      {sn, "ConstraintsResolution", 0, "The Max Ground Sample Distance must be",
       " greater than the Min Ground Sample Distance."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    QoTUiPageRec* rec = Init(c.path, c.page);
    ASSERT_NE(rec, nullptr);
    // the rows start the blocks
    auto* rows = static_cast<QoTUiCnstrRow*>(rec->valueBlock);
    // The block is read as a bare array of rows, whatever its real type. This holds only while the
    // rows are the first member of each block, so a field placed ahead of them would make this
    // write elsewhere.
    QoTUiCnstrRow& r = rows[c.row];
    r.minOn.value = r.maxOn.value = 1;
    // Minimum 2 over maximum 1 is inverted in whatever unit the row uses. Both boxes are on, since
    // a limit that is off takes no part in the comparison.
    r.minVal.value = 2;
    r.maxVal.value = 1;
    const QoTUiMsgLines* m = Verify(c.path, c.page, rec);
    ASSERT_NE(m, nullptr);
    // The count is asserted before the lines are indexed, so a shorter message fails here and does
    // not read past the end.
    ASSERT_EQ(m->lines.size(), 2u);
    EXPECT_EQ(m->lines[0], c.first);
    EXPECT_EQ(m->lines[1], c.second);
    // one bound off: accepted
    r.maxOn.value = 0;
    EXPECT_EQ(Verify(c.path, c.page, rec), nullptr);
    Free(c.path, c.page, rec);
  }
}

TEST_F(Cnstr, SunSwitchesCarryTheirAngleAndCondition) {
  QoTUiPageRec* rec = Init(kCanberra, "ConstraintsSun");
  auto* b = Block<QoTUiSunCnst>(rec);
  // The sun rows share one set of defaults, 0 to 90 degrees, while the field itself accepts values
  // down to -90.
  for (int i = 0; i < QO_UI_SUN_ROWS; ++i) {
    EXPECT_DOUBLE_EQ(b->rows[i].minVal.value, 0);
    EXPECT_DOUBLE_EQ(b->rows[i].maxVal.value, M_PI / 2);
    EXPECT_DOUBLE_EQ(b->rows[i].minVal.minimum, -M_PI / 2);
  }
  // the ground elevation of the sun is a vehicle's constraint: not on a facility
  EXPECT_EQ(b->rows[1].minOn.state.disabled, 1);
  EXPECT_DOUBLE_EQ(b->sunExclusionAngle.maximum, M_PI);
  b->sunExclusion.value = 1;
  b->sunExclusionAngle.value = 25 * kDeg;
  b->lighting.value = 1;
  // The choice is set by its stored value and not by its position in the list; the same 1 is
  // expected in the constraint after the apply.
  ASSERT_TRUE(QoUiChoiceSetByValue(&b->lightingCondition, 1));  // Umbra
  // One callback brings the whole block up to date: it is called from the sun exclusion box, yet
  // the lighting choice opens as well.
  b->sunExclusion.change(b);
  EXPECT_EQ(b->sunExclusionAngle.editable, 1);
  EXPECT_EQ(b->lightingCondition.state.disabled, 0);
  EXPECT_EQ(Apply(kCanberra, "ConstraintsSun", rec), 0x100003);
  Free(kCanberra, "ConstraintsSun", rec);
  const QoTIvObjConstraint* ex = Entry(kCanberra, "SunExclusion");
  ASSERT_TRUE(ex && ex->value);
  // These two constraints hold a single value each, a double for the angle and an int32_t for the
  // condition, so each needs its own cast. The pointer is asserted first because it is read
  // straight away.
  EXPECT_DOUBLE_EQ(*static_cast<const double*>(ex->value), 25 * kDeg);
  const QoTIvObjConstraint* lit = Entry(kCanberra, "Lighting");
  ASSERT_TRUE(lit && lit->value);
  EXPECT_EQ(*static_cast<const int32_t*>(lit->value), 1);
  // read back, then switched off
  rec = Init(kCanberra, "ConstraintsSun");
  b = Block<QoTUiSunCnst>(rec);
  EXPECT_EQ(b->sunExclusion.value, 1);
  EXPECT_DOUBLE_EQ(b->sunExclusionAngle.value, 25 * kDeg);
  EXPECT_EQ(QoUiObjChoiceValue(&b->lightingCondition, 0), 1);
  // Only the boxes are cleared. The angle and the condition keep their values in the fields, and
  // the apply still removes both entries.
  b->sunExclusion.value = b->lighting.value = 0;
  Apply(kCanberra, "ConstraintsSun", rec);
  Free(kCanberra, "ConstraintsSun", rec);
  EXPECT_EQ(Entry(kCanberra, "SunExclusion"), nullptr);
  EXPECT_EQ(Entry(kCanberra, "Lighting"), nullptr);
}

// Covers the parts of the Advanced page that are not plain rows: two radio groups and a box of
// four corners. Each is set, applied and read back through a new record.
TEST_F(Cnstr, AdvancedRowsRadiosAndTheExclusionZoneOfASatellite) {
  QoTUiPageRec* rec = Init(kSat1, "ConstraintsAdvanced");
  auto* b = Block<QoTUiAdvCnst>(rec);
  EXPECT_EQ(b->rows[1].minVal.name, "Min Grazing Altitude");
  EXPECT_DOUBLE_EQ(b->rows[1].maxVal.value, 2000000.0);
  EXPECT_DOUBLE_EQ(b->rows[3].minVal.value, -M_PI / 2);  // beta angle
  EXPECT_EQ(b->rows[4].maxVal.name, "Max Latitude");
  b->background.value = 1;
  b->backgroundKind.value = 1;  // space
  b->groundTrack.value = 1;
  b->groundTrackKind.value = 1;  // descending
  b->exclusionZone.value = 1;
  b->zoneMinLat.value = -10 * kDeg, b->zoneMaxLat.value = 15 * kDeg;
  b->zoneMinLon.value = 30 * kDeg, b->zoneMaxLon.value = 40 * kDeg;
  EXPECT_EQ(Verify(kSat1, "ConstraintsAdvanced", rec), nullptr);
  Apply(kSat1, "ConstraintsAdvanced", rec);
  Free(kSat1, "ConstraintsAdvanced", rec);
  ASSERT_NE(Entry(kSat1, "Background"), nullptr);
  EXPECT_EQ(*static_cast<const int32_t*>(Entry(kSat1, "Background")->value), 1);
  // The radio value and the stored value differ for the ground track: button 1 is stored as 2 and
  // comes back as 1. The background's 1 is stored as it is, so the two groups cannot share one
  // conversion.
  EXPECT_EQ(*static_cast<const int32_t*>(Entry(kSat1, "GroundTrack")->value), 2);
  const QoTIvObjConstraint* zone = Entry(kSat1, "ExclusionZone");
  ASSERT_TRUE(zone && zone->value);
  rec = Init(kSat1, "ConstraintsAdvanced");
  b = Block<QoTUiAdvCnst>(rec);
  EXPECT_EQ(b->backgroundKind.value, 1);
  EXPECT_EQ(b->groundTrackKind.value, 1);
  // The corners are checked through the reopened page and not in the stored value. The small
  // tolerance allows for rounding on the way there and back.
  EXPECT_NEAR(b->zoneMinLat.value, -10 * kDeg, 1e-12);
  EXPECT_NEAR(b->zoneMaxLon.value, 40 * kDeg, 1e-12);
  // an inverted box is said on the page
  b->zoneMinLon.value = 50 * kDeg;
  // Only the minimum longitude was moved, to 50 degrees against a maximum of 40, so the message
  // has to name the longitude pair.
  const QoTUiMsgLines* m = Verify(kSat1, "ConstraintsAdvanced", rec);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->lines[0], "The Max Exclusion Lon must be");
  // The box is put in order again before the apply, so the removal that follows comes from the
  // switch alone.
  b->zoneMinLon.value = 30 * kDeg;
  b->exclusionZone.value = 0;
  Apply(kSat1, "ConstraintsAdvanced", rec);
  Free(kSat1, "ConstraintsAdvanced", rec);
  EXPECT_EQ(Entry(kSat1, "ExclusionZone"), nullptr);
}

// Applies three times from one record without opening it again. Each apply has to work from the
// list as it stands then, so the third creates the entry that the second removed.
TEST_F(Cnstr, GeoExclusionOffRemovesOnRecreatesWithTheTypedAngle) {
  QoTUiPageRec* rec = Init(kCanberra, "ConstraintsSpecial");
  auto* b = Block<QoTUiFaSpCnst>(rec);
  EXPECT_EQ(b->angle.name, "GeoSync Belt Exclusion Angle");
  EXPECT_DOUBLE_EQ(b->angle.maximum, M_PI);
  b->geoExclusion.value = 1;
  b->angle.value = 12 * kDeg;
  EXPECT_EQ(Apply(kCanberra, "ConstraintsSpecial", rec), 0x100003);
  ASSERT_NE(Entry(kCanberra, "GeoExclusion"), nullptr);
  b->geoExclusion.value = 0;
  // A removal reports the same mask as a creation, since both change the list.
  EXPECT_EQ(Apply(kCanberra, "ConstraintsSpecial", rec), 0x100003);
  EXPECT_EQ(Entry(kCanberra, "GeoExclusion"), nullptr);
  b->geoExclusion.value = 1;
  // A new angle, so an old 12 degrees kept from the first apply would be noticed.
  b->angle.value = 7 * kDeg;
  Apply(kCanberra, "ConstraintsSpecial", rec);
  const QoTIvObjConstraint* c = Entry(kCanberra, "GeoExclusion");
  ASSERT_TRUE(c && c->value);
  EXPECT_DOUBLE_EQ(*static_cast<const double*>(c->value), 7 * kDeg);
  Free(kCanberra, "ConstraintsSpecial", rec);
  // reopened with the constraint: box on, field editable with its value
  rec = Init(kCanberra, "ConstraintsSpecial");
  b = Block<QoTUiFaSpCnst>(rec);
  EXPECT_EQ(b->geoExclusion.value, 1);
  EXPECT_EQ(b->angle.editable, 1);
  EXPECT_DOUBLE_EQ(b->angle.value, 7 * kDeg);
  Free(kCanberra, "ConstraintsSpecial", rec);
  // a target has no such definition: the box is disabled, and on it adds nothing
  rec = Init(kGreenwich, "ConstraintsSpecial");
  b = Block<QoTUiFaSpCnst>(rec);
  EXPECT_EQ(b->geoExclusion.state.disabled, 1);
  EXPECT_EQ(b->angle.editable, 0);
  b->geoExclusion.value = 1;
  // Zero says that nothing changed. The Basic page differs here: it returns its usual mask even
  // when the row switched on has no definition.
  EXPECT_EQ(Apply(kGreenwich, "ConstraintsSpecial", rec), 0);
  EXPECT_EQ(Entry(kGreenwich, "GeoExclusion"), nullptr);
  Free(kGreenwich, "ConstraintsSpecial", rec);
}

TEST_F(Cnstr, TargetingRowsThatAreOffShowTheirDefaults) {
  const std::string onSat = Make(kSat1 + "/Sensor/SnSat"),
                    onFac = Make(kCanberra + "/Sensor/SnFac");
  QoTUiPageRec* rec = Init(onSat, "ConstraintsTargeting");
  auto* b = Block<QoTUiSnSpCnst>(rec);
  const struct {
    const char* min;
    double maxDef, hi;
  } want[] = {{"Min Cross Range", 100000, 1e20},
              {"Min InTrack Range", 100000, 1e20},
              {"Min Squint Angle", 30 * kDeg, M_PI}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b->rows[i].minVal.name, want[i].min);
    EXPECT_DOUBLE_EQ(b->rows[i].minVal.value, 0);
    // The fixed tolerance means different things by size: neighbouring doubles near 100000 lie
    // about 1.5e-11 apart, so those rows must match exactly, while near 0.52, which is 30 degrees,
    // it spans a few steps.
    EXPECT_NEAR(b->rows[i].maxVal.value, want[i].maxDef, 1e-15);
    EXPECT_DOUBLE_EQ(b->rows[i].maxVal.maximum, want[i].hi);
    EXPECT_EQ(b->rows[i].minOn.state.disabled, 0) << "a sensor on a vehicle";
  }
  // The maximum is switched on with nothing typed, so the default on show becomes the limit that
  // is stored.
  b->rows[0].maxOn.value = 1;
  EXPECT_EQ(Apply(onSat, "ConstraintsTargeting", rec), 0x100003);
  ASSERT_NE(Limits(Entry(onSat, "CrossRange")), nullptr);
  EXPECT_DOUBLE_EQ(Limits(Entry(onSat, "CrossRange"))->max, 100000);
  Free(onSat, "ConstraintsTargeting", rec);
  // a sensor of a facility has no cross-range definition
  rec = Init(onFac, "ConstraintsTargeting");
  b = Block<QoTUiSnSpCnst>(rec);
  EXPECT_EQ(b->rows[0].minOn.state.disabled, 1);
  EXPECT_EQ(b->rows[0].maxOn.state.disabled, 1);
  Free(onFac, "ConstraintsTargeting", rec);
}

TEST_F(Cnstr, ResolutionShowsImageQualityOnlyWithTheCoefficientsAndLeavesTheQualityEquations) {
  const std::string sn = Make(kSat1 + "/Sensor/Sn1");
  // The page remembers that the coefficients were found, so clearing the variable is not enough;
  // the reset drops that memory and lets the test begin with the rows hidden, whatever ran before
  // it.
  unsetenv("PYX_IQ_COEFF");
  QoUiObjIqCoeffReset();
  QoTUiPageRec* rec = Init(sn, "ConstraintsResolution");
  auto* b = Block<QoTUiRslCnst>(rec);
  EXPECT_EQ(b->rows[0].minOn.state.shown, 1);
  EXPECT_EQ(b->rows[0].maxVal.name, "Max Ground Sample Distance");
  EXPECT_DOUBLE_EQ(b->rows[0].maxVal.value, 10);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(b->rows[i].minVal.state.shown, 0) << i;
  EXPECT_EQ(b->statics[0].state.shown, 0);
  // a hidden row never fails the verify
  b->rows[1].minOn.value = b->rows[1].maxOn.value = 1;
  // The same kind of inverted pair that stops a visible row, 5 over 1, has to pass here: a user
  // could not see the row to correct it.
  b->rows[1].minVal.value = 5, b->rows[1].maxVal.value = 1;
  EXPECT_EQ(Verify(sn, "ConstraintsResolution", rec), nullptr);
  b->rows[1].minOn.value = b->rows[1].maxOn.value = 0;
  Free(sn, "ConstraintsResolution", rec);

  // a quality-equation constraint the page never loads stays through its apply
  QoTList* list = QoUiObjConstraints(sn.c_str());
  const QoTIvConstraintType* gsd = QoUiObjConstraintDef(sn.c_str(), "GSD");
  ASSERT_NE(gsd, nullptr);
  QoErr e = 0;
  // A copy of the ground sample distance definition serves as a ready-made entry. It owns its name
  // text, so that is freed before the new name takes its place. Once added, the entry belongs to
  // the list and the test does not free it.
  QoTIvObjConstraint* eq = QoIvObjConstraintCopy(gsd, e);
  ASSERT_NE(eq, nullptr);
  QoMMemFree(eq->name, e);
  eq->name = QoDbNewText("QualEq1", e);
  QoUtListAddEntry(eq, list, e);
  rec = Init(sn, "ConstraintsResolution");
  b = Block<QoTUiRslCnst>(rec);
  b->rows[0].minOn.value = 1;
  // Applying a real change makes the check worthwhile: the page has to add its own GSD entry and
  // leave alone the one it does not know.
  EXPECT_EQ(Apply(sn, "ConstraintsResolution", rec), 0x100003);
  Free(sn, "ConstraintsResolution", rec);
  EXPECT_NE(Entry(sn, "QualEq1"), nullptr);
  EXPECT_NE(Entry(sn, "GSD"), nullptr);

  // with the variable set the image quality row shows, and stays shown once found
  setenv("PYX_IQ_COEFF", "1", 1);
  rec = Init(sn, "ConstraintsResolution");
  EXPECT_EQ(Block<QoTUiRslCnst>(rec)->rows[1].minOn.state.shown, 1);
  EXPECT_EQ(Block<QoTUiRslCnst>(rec)->statics[0].state.shown, 1);
  Free(sn, "ConstraintsResolution", rec);
  unsetenv("PYX_IQ_COEFF");
  // The variable is gone again but the row still shows, because the earlier finding is kept until
  // QoUiObjIqCoeffReset is called.
  rec = Init(sn, "ConstraintsResolution");
  EXPECT_EQ(Block<QoTUiRslCnst>(rec)->rows[1].minOn.state.shown, 1);
  Free(sn, "ConstraintsResolution", rec);
}

// Which classes start-up gives which constraint pages: the shared Basic page on every place,
// planet, star, sensor and vehicle (the area target's, planet's and star's sheets list it
// too), Sun on all but those three, Advanced on the flying vehicles and sensors, Special on
// facilities and targets, Targeting and Resolution on sensors.
TEST_F(Cnstr, TheStartUpCatalogueGivesEachClassItsConstraintPages) {
  const std::string at = Make(P("AreaTarget/At1")), pl = Make(P("Planet/Pl1")),
                    st = Make(P("Star/St1"));
  const std::string sn = Make(kSat1 + "/Sensor/Sn1"), ac = Make(P("Aircraft/Ac1")),
                    sh = Make(P("Ship/Sh1"));
  const char* pages[] = {"Basic", "Sun", "Advanced", "Special", "Targeting", "Resolution"};
  const struct {
    std::string path;
    const char* has;  // one letter a page: B S A P T R
  } cases[] = {{kCanberra, "BSP"}, {kGreenwich, "BSP"}, {at, "B"},   {pl, "B"}, {st, "B"},
               {sn, "BSATR"},      {kSat1, "BSA"},      {ac, "BSA"}, {sh, "BS"}};
  // The letters run in the order of the page names above, so index i picks the letter and the page
  // together. P stands for Special because S is taken by Sun; reordering one array means
  // reordering the other.
  const char letters[] = "BSAPTR";
  for (const auto& c : cases) {
    for (int i = 0; i < 6; ++i) {
      const bool want = std::strchr(c.has, letters[i]) != nullptr;
      // A page counts as given only when all four of its messages have a handler, and as absent
      // only when none has: 9 objects by 6 pages by 4 messages makes 216 checks.
      for (const char* verb : {"UiLayout", "UiInit", "UiApply", "UiFree"}) {
        const std::string msg = std::string(verb) + "Constraints" + pages[i];
        QoErr e = 0;
        EXPECT_EQ(QoUtHasHandler(c.path.c_str(), QO_LOCAL, msg.c_str(), e) == 1, want)
            << c.path << " " << msg;
      }
    }
  }
  // the Basic page works on the three sheets that list it beside the places
  for (const std::string& path : {at, pl, st}) {
    SCOPED_TRACE(path);
    QoTUiPageRec* rec = Init(path, "ConstraintsBasic");
    auto* b = Block<QoTUiBscCnst>(rec);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->rows[4].maxVal.name, "Max Range");
    QoTUiCnstrRow& range = b->rows[4];
    // The disabled box tells whether this class defines a range limit, so the test takes its
    // expectation from the page and holds for either kind of object.
    if (range.maxOn.state.disabled) {
      // no definition of a range limit here: apply adds nothing
      range.maxOn.value = 1;
      EXPECT_EQ(Apply(path, "ConstraintsBasic", rec), 0x100003);
      EXPECT_EQ(Entry(path, "Range"), nullptr);
    } else {
      range.maxOn.value = 1;
      // The typed 2e6 differs from the default of 4e7, so finding it in the entry shows that the
      // field was read and not the default.
      range.maxVal.value = 2e6;
      EXPECT_EQ(Apply(path, "ConstraintsBasic", rec), 0x100003);
      ASSERT_NE(Limits(Entry(path, "Range")), nullptr);
      EXPECT_DOUBLE_EQ(Limits(Entry(path, "Range"))->max, 2e6);
    }
    Free(path, "ConstraintsBasic", rec);
  }
}

// A null record must be refused with mask 0 and an error code. The code depends on the object's
// class although the page is the same: 3000 for the facility and 3 for the satellite.
TEST_F(Cnstr, NullRecordsAnswerTheirClassCode) {
  const struct {
    std::string path;
    QoErr code;
  } cases[] = {{kCanberra, 3000}, {kSat1, 3}};
  for (const auto& c : cases) {
    QoErr e = 0;
    EXPECT_EQ(Apply(c.path, "ConstraintsBasic", nullptr, &e), 0);
    EXPECT_EQ(e, c.code) << c.path;
  }
}

}  // namespace
