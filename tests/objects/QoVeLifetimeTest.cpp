// The Lifetime extension's record: its file block, the counted flux name, the epoch shift
// and the flags that decide when the estimate runs again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "objects/vehicles/paths/QoVeLifetime.h"

namespace {

// Owns one Lifetime record for the length of a test: made in the constructor, unloaded in the
// destructor. A copy would hold the same pointer and unload it a second time, so keep one Rec per
// scope and pass lt or data() on instead.
struct Rec {
  QoTVeLifetime* lt;
  Rec() {
    QoErr e = 0;
    lt = reinterpret_cast<QoTVeLifetime*>(QoVeLifetimeNew(nullptr, 0, 0, e));
  }
  ~Rec() {
    QoErr e = 0;
    QoVeLifetimeUnload(nullptr, reinterpret_cast<QoWord>(lt), 0, e);
  }
  // The handlers take the record as a plain word in their data argument, so the pointer is cast
  // here once.
  QoWord data() const { return reinterpret_cast<QoWord>(lt); }
};

// Reads a block body from text; what follows the block is left in rest.
QoErr Read(QoTVeLifetime* lt, const std::string& text, std::string* rest = nullptr) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  // The stream was just written; it must be repositioned before it can be read, and the block
  // starts at its beginning.
  std::rewind(f);
  const QoErr err = QoVeLtReadBlock(f, lt, nullptr);
  if (rest) {
    rest->clear();
    // An int, not a char, so that EOF stays distinct from every byte value.
    int c;
    while ((c = std::fgetc(f)) != EOF) *rest += static_cast<char>(c);
  }
  std::fclose(f);
  return err;
}

// Without a name the block has no Solar_Flux_Filename line, even though the record is complete.
std::string Written(const QoTVeLifetime* lt, const char* name = nullptr) {
  FILE* f = std::tmpfile();
  QoVeLtWriteBlock(f, lt, name);
  std::rewind(f);
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
  std::fclose(f);
  return s;
}

TEST(QoVeLifetime, NewHoldsTheDefaults) {
  Rec r;
  const QoTVeLifetime& lt = *r.lt;
  // 300 km above an equatorial radius of 6378137 m; the inclination below is 28.5 degrees in
  // radians.
  EXPECT_EQ(lt.semiParameter, 6678137.0);
  EXPECT_EQ(lt.inclination, 0.497418836818);
  EXPECT_EQ(lt.year, 1997);
  EXPECT_EQ(lt.month, 1);
  EXPECT_EQ(lt.day, 1);
  EXPECT_EQ(lt.orbitLimit, 99999);
  EXPECT_EQ(lt.orbitsPerStep, 10);
  EXPECT_EQ(lt.quadArcs, 1);
  EXPECT_EQ(lt.gravityOption, 1);
  EXPECT_EQ(lt.sunArea, 15.43);
  EXPECT_EQ(lt.mass, 1000.0);
  EXPECT_EQ(lt.dragCoef, 2.0);
  EXPECT_EQ(lt.dragArea, 13.65);
  EXPECT_EQ(lt.decayAlt, 65000.0);
  // A new record has no result and counts as stale, so the first request has to compute.
  EXPECT_EQ(lt.computed, 0);
  EXPECT_EQ(lt.stale, 1);
  EXPECT_EQ(lt.fluxFile, nullptr);
  EXPECT_EQ(lt.gfx, nullptr);
}

TEST(QoVeLifetime, BlockRoundTripsAtItsWrittenPrecision) {
  Rec a;
  QoTVeLifetime& lt = *a.lt;
  // The values have at most 12 significant digits. The semi-parameter is written with 13
  // (6.778137123450e+06), so the text loses nothing and the comparisons below can be exact.
  lt.semiParameter = 6778137.12345;
  lt.eccentricity = 0.0012345678901;
  lt.argPerigee = 1.23456789012;
  lt.raan = 5.43210987654;
  lt.inclination = 0.901234567891;
  lt.year = 2031;
  lt.month = 12;
  lt.day = 31;
  lt.hour = 23;
  lt.minute = 59;
  lt.second = 59.125;
  lt.orbitLimit = 1234;
  lt.orbitsPerStep = 7;
  lt.quadArcs = 6;
  lt.fluxOption = 2;
  // The default is 1, so reading back 0 shows that a zero is stored and not taken as absent.
  lt.gravityOption = 0;
  lt.reflectCoef = 1.25;
  lt.sunArea = 3.5;
  lt.mass = 750.25;
  lt.dragCoef = 2.2;
  lt.dragArea = 4.75;
  lt.rotatingAtm = 1;
  lt.gammaOption = 1;
  lt.initialTime = 123456789.125;
  lt.decayAlt = 80000.5;
  const std::string text = Written(&lt);
  EXPECT_NE(text.find("        Semi_parameter       6.778137123450e+06\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("        UTC_Year             2031\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("ShowGraphics"), std::string::npos);
  EXPECT_EQ(text.find("Solar_Flux_Filename"), std::string::npos);
  Rec b;
  // Reading goes on until END, which the test appends itself. The second record starts from the
  // defaults, so a keyword the reader missed would show up as a default value.
  EXPECT_EQ(Read(b.lt, text + "END\n"), 0);
  const QoTVeLifetime& r = *b.lt;
  EXPECT_EQ(r.semiParameter, lt.semiParameter);
  EXPECT_EQ(r.eccentricity, lt.eccentricity);
  EXPECT_EQ(r.argPerigee, lt.argPerigee);
  EXPECT_EQ(r.raan, lt.raan);
  EXPECT_EQ(r.inclination, lt.inclination);
  EXPECT_EQ(r.year, 2031);
  EXPECT_EQ(r.month, 12);
  EXPECT_EQ(r.day, 31);
  EXPECT_EQ(r.hour, 23);
  EXPECT_EQ(r.minute, 59);
  EXPECT_EQ(r.second, 59.125);
  EXPECT_EQ(r.orbitLimit, 1234);
  EXPECT_EQ(r.orbitsPerStep, 7);
  EXPECT_EQ(r.quadArcs, 6);
  EXPECT_EQ(r.fluxOption, 2);
  EXPECT_EQ(r.gravityOption, 0);
  EXPECT_EQ(r.reflectCoef, 1.25);
  EXPECT_EQ(r.sunArea, 3.5);
  EXPECT_EQ(r.mass, 750.25);
  EXPECT_EQ(r.dragCoef, 2.2);
  EXPECT_EQ(r.dragArea, 4.75);
  EXPECT_EQ(r.rotatingAtm, 1);
  EXPECT_EQ(r.gammaOption, 1);
  EXPECT_EQ(r.initialTime, 123456789.125);
  EXPECT_EQ(r.decayAlt, 80000.5);
  // a name is written in its own wider column
  EXPECT_NE(Written(&lt, "SolFlx.dat").find("        Solar_Flux_Filename     SolFlx.dat\n"),
            std::string::npos);
}

TEST(QoVeLifetime, ReaderTakesLowerCaseKeywordsButOnlyAnUpperCaseEnd) {
  Rec r;
  std::string rest;
  Read(r.lt,
       "    mass 12.5\n    end\n    drag_area 3.25\n    Bogus_Key 7\n    rev_count_limit "
       "5\nEND\nAFTER\n",
       &rest);
  // The lower-case end did not close the block: drag_area and rev_count_limit come after it and
  // still count. Bogus_Key is passed over together with its 7.
  EXPECT_EQ(r.lt->mass, 12.5);
  EXPECT_EQ(r.lt->dragArea, 3.25);
  EXPECT_EQ(r.lt->orbitLimit, 5);
  EXPECT_NE(rest.find("AFTER"), std::string::npos);
}

TEST(QoVeLifetime, ShowGraphicsOnlyNoClearsTheFlag) {
  Rec r;
  QoErr e = 0;
  r.lt->gfx = QoMMemNew<QoTVeLtGfx>(e);
  r.lt->gfx->show = 1;
  const struct {
    const char* word;
    int32_t show;
  } cases[] = {{"No", 0}, {"no", 1}, {"NO", 1}, {"Yes", 1}, {"Off", 1}};
  for (const auto& c : cases) {
    // Start from the opposite of the expected value, so that the reader must really set the flag:
    // "No" has to turn 1 into 0, while "no" has to turn 0 into 1.
    r.lt->gfx->show = 1 - c.show;
    Read(r.lt, std::string("ShowGraphics ") + c.word + "\nEND\n");
    EXPECT_EQ(r.lt->gfx->show, c.show) << c.word;
  }
  EXPECT_NE(Written(r.lt).find("        ShowGraphics         Yes\n"), std::string::npos);
  r.lt->gfx->show = 0;
  EXPECT_NE(Written(r.lt).find("        ShowGraphics         No\n"), std::string::npos);
  // without a graphics record the word is passed over
  Rec bare;
  // Mass on the next line shows that reading stays in step after the skipped word.
  Read(bare.lt, "ShowGraphics No\nMass 3\nEND\n");
  EXPECT_EQ(bare.lt->mass, 3.0);
}

TEST(QoVeLifetime, CountedFluxNameIsBoundedByTheLimitAndItsLine) {
  const std::string longName(300, 'x');
  const struct {
    std::string text;
    const char* name;  // null: refused
  } cases[] = {
      {"SOLFLUX_FILENAME 10 /tmp/a.dat\nEND\n", "/tmp/a.dat"},
      {"SOLFLUX_FILENAME 6 /tmp/a.dat\nEND\n", "/tmp/a"},
      {"SOLFLUX_FILENAME 40 /tmp/a.dat\nEND\n", nullptr},
      {"SOLFLUX_FILENAME 300 " + longName + "\nEND\n", nullptr},
      {"SOLFLUX_FILENAME -4 abc\nEND\n", nullptr},
  };
  // A count of 10 takes all of /tmp/a.dat and 6 cuts it to /tmp/a. 40 asks for more than the line
  // holds. The 300 characters are all there, so only the limit on the length can refuse them.
  for (const auto& c : cases) {
    // A fresh record for each case, or a name taken earlier would hide a refusal.
    Rec r;
    Read(r.lt, c.text);
    if (c.name) {
      ASSERT_NE(r.lt->fluxFile, nullptr) << c.text;
      EXPECT_STREQ(r.lt->fluxFile, c.name);
    } else {
      EXPECT_EQ(r.lt->fluxFile, nullptr) << c.text;
    }
  }
}

TEST(QoVeLifetime, EpochUpdateShiftsTheHistoryTheDecayDateAndTheEpoch) {
  Rec r;
  QoErr e = 0;
  r.lt->history = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
  for (double t : {100.0, 200.0}) {
    auto* rec = QoMMemNew<QoTVeLtRecord>(e);
    rec->time = t;
    QoUtListAddEntry(rec, r.lt->history, e);
  }
  r.lt->initialTime = 100.0;
  r.lt->decayEpoch = 200.0;
  r.lt->lifetime = 100.0;
  double shift = -50.0;
  QoVeLifetimeEpochUpdate(nullptr, r.data(), reinterpret_cast<QoWord>(&shift), e);
  EXPECT_EQ(e, 0);
  // List entries are numbered from 1.
  EXPECT_EQ(static_cast<QoTVeLtRecord*>(QoUtListGetNthEntry(1, r.lt->history, e))->time, 50.0);
  EXPECT_EQ(static_cast<QoTVeLtRecord*>(QoUtListGetNthEntry(2, r.lt->history, e))->time, 150.0);
  EXPECT_EQ(r.lt->initialTime, 50.0);
  EXPECT_EQ(r.lt->decayEpoch, 150.0);
  // The lifetime is a duration, not a date, so the shift leaves it alone: 50 + 100 still gives the
  // decay at 150.
  EXPECT_EQ(r.lt->lifetime, 100.0);
  // A null shift is refused with 4000.
  QoVeLifetimeEpochUpdate(nullptr, r.data(), 0, e);
  EXPECT_EQ(e, 4000);
}

TEST(QoVeLifetime, ChangeNoticeMarksTheResultsStale) {
  Rec r;
  r.lt->computed = 0;
  // Cleared first, since a new record is already stale and the notice would otherwise prove
  // nothing.
  r.lt->stale = 0;
  QoErr e = 0;
  QoTRefNotify note{2, 0, 0};
  QoVeLifetimeRefNotify(nullptr, r.data(), reinterpret_cast<QoWord>(&note), e);
  EXPECT_EQ(r.lt->computed, 0);
  EXPECT_EQ(r.lt->stale, 1);
}

TEST(QoVeLifetime, UnpropagatedSatelliteComputesNothing) {
  Rec r;
  // Starts nonzero to show that the handler itself resets the error.
  QoErr e = 7;
  QoVeLifetimeComputeLt(nullptr, r.data(), 0, e);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(r.lt->status, 0);
  EXPECT_EQ(r.lt->computed, 0);
  EXPECT_EQ(r.lt->history, nullptr);
  double life = -1, decay = -1;
  // Starts at 0, the value of a successful estimate, so the 3 must come from the call.
  int32_t st = 0;
  QoVeLtSgp4Estimate(nullptr, &life, &decay, &st);
  EXPECT_EQ(st, 3);
}

}  // namespace
