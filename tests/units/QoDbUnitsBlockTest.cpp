/*
 * Exercises reading, writing and copying a block of unit choices in its two in-memory shapes: a
 * QoTUnitsRec with an id and an abbreviation for each quantity, and a list of unit set entries.
 * Texts are turned into streams, loaded, and the ids checked; the list is also saved and loaded
 * again to prove that the text carries the choices. The tests own the streams, records and lists
 * they create and release them themselves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/QoMMem.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"
#include "units/UnitsTestSupport.h"

namespace {

using pyxtest::Contents;
using pyxtest::Stream;

using UnitsBlock = UnitsCatalogTest;

TEST_F(UnitsBlock, UnitsKeywordForm) {
  QoTUnitsRec r{};
  QoErr err;
  // A null source fills the record with defaults. They are the record's own: distance is 3
  // (metres), while the catalogue's default distance unit is 4 (kilometres).
  QoDbUnitsCopy(&r, nullptr, err);
  EXPECT_EQ(r.distUnit, 3);
  EXPECT_EQ(r.timeUnit, 40);
  EXPECT_EQ(r.dateUnit, 305);
  EXPECT_EQ(r.angleUnit, 60);
  EXPECT_EQ(r.massUnit, 80);
  EXPECT_STREQ(r.distAbbrev, "m");
  EXPECT_STREQ(r.timeAbbrev, "sec");
  EXPECT_STREQ(r.dateAbbrev, "UTC");
  EXPECT_STREQ(r.angleAbbrev, "deg");
  EXPECT_STREQ(r.massAbbrev, "kg");

  FILE* f = Stream(
      "  DateFormat JulianGMT\n  TimeUnit Hours\n  DistanceUnit Kilometers\n"
      "END Epoch\n  AngleUnit Radians\n  MassUnit Pounds\nEND Units\n  TimeUnit Days\n");
  // Reading stops at END Units, so the "TimeUnit Days" after it is not taken and the time unit
  // stays at 42 (hours).
  QoDbUnitsRecLoad(f, &r, err);
  std::fclose(f);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(r.dateUnit, 307);
  EXPECT_STREQ(r.dateAbbrev, "UTC");
  EXPECT_EQ(r.timeUnit, 42);
  EXPECT_EQ(r.distUnit, 4);
  EXPECT_STREQ(r.distAbbrev, "km");
  EXPECT_EQ(r.angleUnit, 61);  // END Epoch did not end the block
  EXPECT_EQ(r.massUnit, 81);
  EXPECT_STREQ(r.massAbbrev, "lb");

  // a unit the reader does not know leaves the field as it was
  f = Stream("DistanceUnit Miles\nDateFormat EpochSeconds\nEND Units\n");
  QoDbUnitsRecLoad(f, &r, err);
  std::fclose(f);
  EXPECT_EQ(r.distUnit, 4);
  EXPECT_STREQ(r.distAbbrev, "km");
  EXPECT_EQ(r.dateUnit, 300);
  EXPECT_STREQ(r.dateAbbrev, "Epoch Sec");

  QoTUnitsRec copy{};
  QoDbUnitsCopy(&copy, &r, err);
  EXPECT_EQ(copy.distUnit, 4);
  EXPECT_STREQ(copy.dateAbbrev, "Epoch Sec");
  // This compares addresses, not texts. The copy has its own strings, which is why both records
  // can be freed below.
  EXPECT_NE(copy.dateAbbrev, r.dateAbbrev);
  QoDbUnitsRecFree(&copy, err);
  QoDbUnitsRecFree(&r, err);
  EXPECT_EQ(r.distAbbrev, nullptr);
  QoDbUnitsRecLoad(nullptr, &r, err);
  EXPECT_EQ(err, 9000u);
  QoDbUnitsCopy(nullptr, nullptr, err);
  EXPECT_EQ(err, 9000u);
}

TEST_F(UnitsBlock, UnitsLineForm) {
  QoErr err;
  QoTList* set = QoUtUnitsCreateDefaultSet(err);
  ASSERT_NE(set, nullptr);
  FILE* f = Stream(
      "\t\tDateFormat\t\tGregorianGMT\n\t\tNoSuchDim\t\tWhatever\n"
      "\t\tDistanceUnit\t\tKilometers\n\t\tDistanceUnit\t\tLeagues\nEND Units\n");
  QoDbUnitsLoad(f, set, err);
  std::fclose(f);
  EXPECT_EQ(QoUtUnitsGetUnitInSet(2, set, err), 305);
  const int32_t distDim = QoUtUnitsFindDimensionOfUnit(4, err)->id;
  EXPECT_EQ(QoUtUnitsGetUnitInSet(distDim, set, err), 4);  // not changed by the unknown unit

  FILE* out = std::tmpfile();
  QoDbUnitsSave(out, set, err);
  const std::string text = Contents(out);
  EXPECT_NE(text.find("\t\tDistanceUnit\t\tKilometers\n"), std::string::npos) << text;
  // The id is what is kept, not the wording: GregorianGMT was read as 305 and the same id is
  // written as GregorianUTC.
  EXPECT_NE(text.find("\t\tDateFormat\t\tGregorianUTC\n"), std::string::npos);
  QoTList* back = QoUtUnitsCreateInternalSet(err);
  // The stream has to be read from its start again after the writing.
  std::rewind(out);
  QoDbUnitsLoad(out, back, err);
  std::fclose(out);
  for (int32_t i = 0; i < set->count; ++i) {
    auto* e = static_cast<QoTUtUnitSetEntry*>(set->entries[i]);
    // Entries of derived dimensions have no keyword and are skipped. The list "back" began with
    // internal units, so a choice such as kilometres can match here because it was read from the
    // saved text.
    if (QoUtUnitsGetKeyword(e, err)) {
      EXPECT_EQ(QoUtUnitsGetUnitInSet(e->dimId, back, err), e->unitId) << e->dimId;
    }
  }
  QoUtListDelete(set, err);
  QoUtListDelete(back, err);
  QoDbUnitsSave(nullptr, set, err);
  EXPECT_EQ(err, 3u);
}

}  // namespace
