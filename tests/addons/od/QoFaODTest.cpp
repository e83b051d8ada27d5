// The facility's KELM extension (its block, biases, positions from the block), its station
// cards against skyfield's WGS84, the a-priori bias sigma, and the control cards of a pass
// with two stations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "OdReference.h"
#include "OdWorld.h"
#include "addons/od/QoODRead.h"
#include "addons/od/pages/QoUiODFa.h"
#include "core/QoMMem.h"
#include "objects/places/QoFac.h"

namespace {

using odtest::kSc;
using odtest::World;

// Degrees to radians: the KELM blocks give angles in degrees, while the records checked here hold
// them in radians.
constexpr double kRad = 0.017453292519943295;

// Collects what a card writer prints by handing it an anonymous temporary file, rewinding it and
// reading it back through the same handle. Closing the handle also removes the file.
std::string Written(const std::function<void(FILE*)>& w) {
  FILE* f = std::tmpfile();
  w(f);
  std::rewind(f);
  std::string s;
  // The character stays an int until it has been compared with EOF, since a char could not tell
  // the byte 0xFF from the end of the file.
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  std::fclose(f);
  return s;
}

class FaOD : public World {
 protected:
  // Numbers the facilities f0, f1 and so on, so that cases run inside one test each get a fresh
  // object and do not see the block loaded by the case before.
  int n = 0;
  std::string Fac() { return Make("Facility", "f" + std::to_string(n++)); }
  static QoTFacility* Place(const std::string& p) {
    QoErr e = 0;
    return reinterpret_cast<QoTFacility*>(QoUtGetInstData(p.c_str(), e));
  }
  // Copies the biases in list order, which lets the tests check the sorting as well as the values.
  // The list counts from 1, and a record without a list gives an empty vector.
  static std::vector<QoTODBias> Biases(const QoTODFacility* od) {
    std::vector<QoTODBias> v;
    QoErr e = 0;
    for (int32_t i = 1; od->biases && i <= QoUtListNumEntries(od->biases, e); ++i)
      v.push_back(*static_cast<QoTODBias*>(QoUtListGetNthEntry(i, od->biases, e)));
    return v;
  }
};

// Each case loads one block body under its file version into a new facility, then checks the
// record, the saved text or both. A further reading rule can be covered by one more row.
TEST_F(FaOD, BlockCasesAsOneTable) {
  struct Case {
    const char* body;
    const char* version;
    std::function<void(const std::string&, const QoTODFacility&)> check;
  } cases[] = {
      {"FacilityID 101\nElAngCutoff 5.0\nLocEstimate Yes\nLocSigma1 1.0\nLocSigma2 2.0\nLocSigma3 "
       "3.0",
       "pyx.v.4.0",
       [](const std::string& p, const QoTODFacility& od) {
         EXPECT_EQ(od.trackingId, 101);
         EXPECT_DOUBLE_EQ(od.elCutoff, 5 * kRad);
         EXPECT_EQ(od.estimatePos, 1);
         // The first two sigmas are angles, so 1 degree is stored as about 0.01745 radians; the
         // third is a length and stays 3.0.
         EXPECT_DOUBLE_EQ(od.posSigma[0], kRad);
         EXPECT_DOUBLE_EQ(od.posSigma[2], 3.0);
         // Saving must turn the stored radians back into degrees, or each load and save would
         // shrink the sigmas.
         EXPECT_NE(
             Saved(p).find(
                 "        LocSigma1        1.000000000\n        LocSigma2        2.000000000\n"),
             std::string::npos);
       }},
      {"BEGINObsBias\nMeasId 26\nBias Simple\nValue 1\nENDObsBias\nBEGINObsBias\nMeasId 23\nBias "
       "Simple\nENDObsBias\n"
       "BEGINObsBias\nMeasId 23\nBias Time\nValue 0.5\nENDObsBias",
       "pyx.v.2.1",
       [](const std::string&, const QoTODFacility& od) {
         // Three blocks leave two entries. The time bias comes last in the text but first in the
         // list, with type 0 in place of its MeasId. The simple bias that remains has type 40, a
         // number neither block contains, so ids of this file version are translated on loading.
         auto b = Biases(&od);
         ASSERT_EQ(b.size(), 2u);
         EXPECT_EQ(b[0].kind, 900);
         EXPECT_EQ(b[0].measType, 0);
         EXPECT_EQ(b[0].value, 0.5) << "a time bias stays in seconds";
         EXPECT_EQ(b[1].measType, 40);
       }},
      {"BEGINObsBias\nMeasId 51\nBias Simple\nStartTime 1 Jul 2007 14:00:00.00\nStopTime 1 Jul "
       "2007 15:00:00.00\n"
       "ENDObsBias\nBEGINObsBias\nMeasId 51\nBias Scale\nStartTime 1 Jul 2007 "
       "13:00:00.00\nENDObsBias\n"
       "BEGINObsBias\nMeasId 51\nBias Simple\nENDObsBias\nBEGINObsBias\nMeasId 52\nBias "
       "Time\nENDObsBias\n"
       "BEGINObsBias\nMeasId 17\nBias Simple\nValue 1.0\nSigma 0.5\nENDObsBias",
       "pyx.v.4.0",
       [](const std::string& p, const QoTODFacility& od) {
         // The list is sorted by measurement type and then by start, not by text order: the time
         // bias with type 0, type 17, then type 51 without a window, from 3600 and from 7200.
         auto b = Biases(&od);
         ASSERT_EQ(b.size(), 5u);
         EXPECT_EQ(b[0].kind, 900);
         EXPECT_EQ(b[1].measType, 17);
         // Type 17 is an angle, so both its value and its sigma are converted: 1.0 and 0.5 degrees
         // become 1.0 and 0.5 times kRad.
         EXPECT_DOUBLE_EQ(b[1].value, kRad);
         EXPECT_DOUBLE_EQ(b[1].sigma, 0.5 * kRad);
         EXPECT_EQ(b[2].window, 0);
         // Window times are seconds from the scenario epoch, 1 Jul 2007 12:00, so 13:00 gives
         // 3600, 14:00 gives 7200 and 15:00 gives 10800.
         EXPECT_EQ(b[3].start, 3600.0);
         EXPECT_EQ(b[3].kind, 100);
         EXPECT_EQ(b[4].start, 7200.0);
         EXPECT_EQ(b[4].stop, 10800.0);
         const std::string s = Saved(p);
         // The block did not mention PassByPass, yet saving writes it out as No, and the angle
         // bias is back in degrees.
         EXPECT_NE(
             s.find("            MeasId          17\n            PassByPass      No\n            "
                    "Bias            Simple\n"
                    "            Value           1.000000\n            Sigma           0.500000\n"),
             std::string::npos);
         EXPECT_NE(s.find("            Bias            Time\n"), std::string::npos);
         EXPECT_NE(s.find("            StartTime       1 Jul 2007 13:00:00.00\n"),
                   std::string::npos);
       }},
      {"BEGINObsBias\nMeasId 51\nBias Weird\nENDObsBias\nBEGINObsBias\nMeasId 51\nBias "
       "TIME\nENDObsBias",
       "pyx.v.4.0",
       [](const std::string&, const QoTODFacility& od) {
         auto b = Biases(&od);
         // An unknown bias kind loses its own entry and leaves a message, but reading goes on: the
         // next block still arrives, with its kind matched in capitals.
         ASSERT_EQ(b.size(), 1u);
         EXPECT_EQ(b[0].kind, 900);
         EXPECT_TRUE(Said("\"Weird\" dropped"));
       }},
      {"COORDSYSTEM CartesianSys\nLOCCOORD1 0\nLOCCOORD2 0\nLOCCOORD3 0\nLocSigma1 4", "pyx.v.4.0",
       [](const std::string& p, const QoTODFacility& od) {
         // The centre of the Earth has no direction, so this input must end in plain zeros and not
         // in a NaN or a height of minus one Earth radius. The first sigma is 0 as well, although
         // the block says 4.
         EXPECT_EQ(Place(p)->latitude, 0.0);
         EXPECT_EQ(Place(p)->altitude, 0.0);
         EXPECT_EQ(od.posSigma[0], 0.0);
       }},
      {"COORDSYSTEM GeodeticSys\nLOCCOORD1 45\nLOCCOORD2 -75\nLOCCOORD3 100\nLocSigma1 "
       "1\nLocSigma3 2",
       "pyx.v.4.0",
       [](const std::string& p, const QoTODFacility& od) {
         EXPECT_DOUBLE_EQ(Place(p)->latitude, 45 * kRad);
         EXPECT_DOUBLE_EQ(Place(p)->longitude, -75 * kRad);
         EXPECT_DOUBLE_EQ(Place(p)->altitude, 100.0);
         EXPECT_DOUBLE_EQ(od.posSigma[0], kRad);
         EXPECT_DOUBLE_EQ(od.posSigma[2], 2.0);
       }},
      {"COORDSYSTEM CylindricalSys\nLOCCOORD1 6378137\nLOCCOORD2 90\nLOCCOORD3 0", "pyx.v.4.0",
       [](const std::string& p, const QoTODFacility&) {
         // Radius 6378137 m at 90 degrees with z = 0 lies on the equator at the ellipsoid's
         // surface, so the height is 0. The tolerances allow for rounding in the conversion.
         EXPECT_NEAR(Place(p)->longitude, 90 * kRad, 1e-12);
         EXPECT_NEAR(Place(p)->altitude, 0.0, 1e-6);
       }},
      {"UseTransponderDelay yes\nTransponderDelay 299792.458\nEND KELM\nFacilityID 9", "pyx.v.4.0",
       [](const std::string& p, const QoTODFacility& od) {
         // FacilityID 9 stands after the END KELM inside the body, so it must not be read and the
         // tracking id stays 0.
         EXPECT_EQ(od.useDelay, 1);
         EXPECT_EQ(od.trackingId, 0);
         QoErr e = 0;
         const std::string card = Written([&](FILE* f) {
           ExecFirst(p.c_str(), QO_LOCAL, "TDelayCard", reinterpret_cast<QoWord>(f), e);
         });
         // The delay is given as a length but printed as a time: 299792.458 m divided by 299792458
         // m/s is 1.0e-03 s. The leading zero is the unset tracking id.
         EXPECT_EQ(
             card,
             "DELAY        0  0      0          0.000000001.000000000e-03          0.0   0.000\n");
       }},
  };
  for (const Case& c : cases) {
    const std::string p = Fac();
    Load(p, std::string(c.body) + "\nEND KELM\n", c.version);
    c.check(p, *Ext<QoTODFacility>(p));
  }
}

TEST_F(FaOD, StationCardsAgainstSkyfieldWgs84) {
  const auto rows = odtest::Reference("station");
  // A missing or shortened reference table would otherwise let the loop below pass without
  // checking anything.
  ASSERT_EQ(rows.size(), 5u);
  for (const auto& r : rows) {
    const std::string p = Fac();
    QoTODFacility* od = Ext<QoTODFacility>(p);
    od->trackingId = 42;
    // A reference row holds latitude and longitude in degrees, the height, and then the three
    // expected Cartesian coordinates. SetODPos is given radians.
    const double lla[3] = {r.v[0] * kRad, r.v[1] * kRad, r.v[2]};
    QoErr e = 0;
    ExecFirst(p.c_str(), QO_LOCAL, "SetODPos", reinterpret_cast<QoWord>(lla), e);
    const std::string cards = Written([&](FILE* f) {
      EXPECT_EQ(ExecFirst(p.c_str(), QO_LOCAL, "CoordCards", reinterpret_cast<QoWord>(f), e), 0);
    });
    std::istringstream in(cards);
    std::string el, st, fixed;
    std::getline(in, el);
    std::getline(in, st);
    std::getline(in, fixed);
    // No cut-off is set in this test, so 10 degrees is the value a new facility starts with.
    EXPECT_EQ(el, "ELCUTOFF                  10.000000");
    EXPECT_EQ(st.substr(0, 20), "S42     2  0      42");
    // The coordinates fill three columns of 15 characters from offset 20, that is at 20, 35 and
    // 50, and the rest of the line starts at 65. They are cut by position because wide numbers may
    // touch.
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(std::stod(st.substr(20 + 15 * k, 15)), r.v[3 + k], 1e-3) << r.v[0] << " " << k;
    EXPECT_EQ(st.substr(65), "    0");
    EXPECT_EQ(fixed, "FIXED");
  }
}

TEST_F(FaOD, CoordCardsAnswerWhetherThePositionIsEstimated) {
  const std::string p = Fac();
  QoTODFacility* od = Ext<QoTODFacility>(p);
  od->estimatePos = 1;
  QoErr e = 0;
  auto run = [&] {
    return Written([&](FILE* f) {
      // The answer is 1 only once a position sigma is above zero. On the first run all sigmas are
      // zero, so it is 0, although estimatePos is set and the ADJUSTED card is written.
      EXPECT_EQ(ExecFirst(p.c_str(), QO_LOCAL, "CoordCards", reinterpret_cast<QoWord>(f), e),
                od->posSigma[1] > 0 ? 1 : 0);
    });
  };
  std::string cards = run();
  EXPECT_NE(cards.find("\nADJUSTED0                  0.000000       0.000000       0.000000\n"),
            std::string::npos);
  // One arc second goes in as radians and the card prints 1.000000, which fixes the unit of the
  // angle columns.
  const double sig[3] = {0, 1.0 / 3600 * kRad, 0};  // one arc second of longitude
  ExecFirst(p.c_str(), QO_LOCAL, "SetODPosSig", reinterpret_cast<QoWord>(sig), e);
  cards = run();
  EXPECT_NE(cards.find("\nADJUSTED0                  0.000000       1.000000       0.000000\n"),
            std::string::npos);
  // a handler without its record: -1 and a zero value, never a null pointer
  int32_t count = 0;
  const QoTMethod* t = QoFaODMethods(&count);
  int32_t pages = 0;
  QoUiODFaMethods(&pages);
  EXPECT_EQ(count + pages, 35);  // the page handlers join the table from the pages
  for (int32_t i = 0; i < count; ++i) {
    const std::string m = t[i].name;
    if (m != "MinElevAng" && m != "GetDelay" && m != "GetODPosSig") continue;
    QoErr me = 0;
    QoWord r = t[i].handler(p.c_str(), 0, 0, me);
    EXPECT_EQ(me, static_cast<QoErr>(-1)) << m;
    // Callers read a double through the returned word, so even the failing call has to point at a
    // real zero.
    EXPECT_EQ(*reinterpret_cast<const double*>(r), 0.0) << m;
  }
}

TEST_F(FaOD, AprioriSigmaOfAnEstimatedBias) {
  const std::string p = Fac();
  // Type 51 has two windows, type 52 has none, and type 53 is marked pass by pass, which gives the
  // lookup below its different ways to match.
  Load(p,
       "BEGINObsBias\nMeasId 51\nBias Simple\nSigma 1\nStartTime 1 Jul 2007 13:00:00.00\nStopTime "
       "1 Jul 2007 13:10:00.00\nENDObsBias\n"
       "BEGINObsBias\nMeasId 51\nBias Simple\nSigma 2\nStartTime 1 Jul 2007 14:00:00.00\nStopTime "
       "1 Jul 2007 14:10:00.00\nENDObsBias\n"
       "BEGINObsBias\nMeasId 52\nBias Simple\nSigma 3\nENDObsBias\n"
       "BEGINObsBias\nMeasId 53\nBias Simple\nPassByPass Yes\nSigma 4\nStartTime 1 Jul 2007 "
       "14:00:00.00\nENDObsBias\nEND KELM\n");
  // Type 51 counts its windows as passes in order of start: pass 0 finds sigma 1, pass 1 finds 2
  // and pass 2 finds nothing. The bias without a window answers for pass 7 and the pass-by-pass
  // one for pass 5. Type 54 has no bias at all.
  struct Case {
    int32_t pass, type;
    double sigma;  // 0: none
  } cases[] = {{0, 51, 1}, {1, 51, 2}, {2, 51, 0}, {7, 52, 3}, {5, 53, 4}, {0, 54, 0}};
  for (const Case& c : cases) {
    QoTODBiasKey key{c.pass, c.type};
    QoErr e = 0;
    auto* s = reinterpret_cast<const double*>(
        ExecFirst(p.c_str(), QO_LOCAL, "GetFaODAPriSig", reinterpret_cast<QoWord>(&key), e));
    if (c.sigma == 0) {
      EXPECT_EQ(s, nullptr) << c.pass << " " << c.type;
    } else {
      ASSERT_NE(s, nullptr) << c.pass << " " << c.type;
      EXPECT_EQ(*s, c.sigma) << c.pass << " " << c.type;
    }
  }
}

TEST_F(FaOD, ControlCardsOfAPassWithTwoStations) {
  const std::string f1 = Make("Facility", "g1"), f2 = Make("Facility", "g2"),
                    sat = Make("Satellite", "s1");
  Load(f1,
       "FacilityID 101\nLocEstimate Yes\nLocSigma1 0.001\nBEGINObsBias\nMeasId 51\nBias "
       "Simple\nValue 20\nSigma 5\nENDObsBias\nEND KELM\n");
  Load(f2, "FacilityID 102\nEND KELM\n");
  QoTODVehicle* od = Ext<QoTODVehicle>(sat);
  od->trackingId = 5;
  QoTODScenario* sc = Sc();
  QoErr e = 0;
  // The run lists are filled by hand. Each is created with the free function for its entries, so
  // entries and their paths are allocated separately for the list to release.
  sc->runVehicles = QoUtListCreate(QoScODVehEntryFree, QoUtListCmpPtr, 1, e);
  auto* v = QoMMemNew<QoTODVehEntry>(e);
  // Unit 21 comes back in the expected list below as the card ORBFIL202100.
  v->trackingId = 5, v->path = QoODNewText(sat), v->trajUnit = 21;
  QoUtListAddEntry(v, sc->runVehicles, e);
  sc->runStations = QoUtListCreate(QoScODStaEntryFree, QoUtListCmpPtr, 1, e);
  for (auto [id, path] : {std::pair{101, f1}, std::pair{102, f2}}) {
    auto* s = QoMMemNew<QoTODStaEntry>(e);
    s->trackingId = id, s->path = QoODNewText(path);
    QoUtListAddEntry(s, sc->runStations, e);
  }
  // Only two of the three sigma blocks may reach the cards. The third names a vehicle that is not
  // part of the run, so it is left out.
  Load(kSc,
       "BEGINObsSigmas\nMeasType 51\nVehicleName s1\nFacilityName g2\nSigmaNormEq 5\nSigmaDataEd "
       "10\nENDObsSigmas\n"
       "BEGINObsSigmas\nMeasType 17\nVehicleName ALL\nFacilityName g1\nSigmaNormEq "
       "0.01\nSigmaDataEd 0.02\nENDObsSigmas\n"
       "BEGINObsSigmas\nMeasType 52\nVehicleName other\nFacilityName g1\nSigmaNormEq "
       "1\nSigmaDataEd 1\nENDObsSigmas\nEND KELM\n");
  int32_t err = 0;
  KELMXPWriteControlCards(sc, &err);
  ASSERT_EQ(err, 0);
  const std::string cards =
      pyxtest::TempFolder::read(std::string(QoScODScratchDir(sc)) + "/KELM_InputCards_CNTL.txt");
  std::vector<std::string> first;
  std::istringstream in(cards);
  // Each card is cut down to the text before its first blank, so the comparison covers which cards
  // appear and in what order, while single values are checked further down.
  for (std::string l; std::getline(in, l);) first.push_back(l.substr(0, l.find(' ')));
  // Station 101 is estimated and so has an ADJUSTED0 card ahead of its S101 card; station 102 has
  // none. The eight VARCOV cards are one packed 6 by 6 covariance.
  const std::vector<std::string> expected = {
      "Global",    "Global",       "Global",     "EARTH",
      "EARTH",     "H2LOVE",       "L2LOVE",     "LIST",
      "OBSVU",     "PLANET",       "PLANET",     "PRNTVU612100220002100000",
      "TERMVU",    "TIDES",        "TIDES",      "TIDES",
      "VLIGHT",    "VOPTIM0",      "STAPOS010",  "ELCUTOFF",
      "ADJUSTED0", "S101",         "FIXED",      "ELCUTOFF",
      "S102",      "FIXED",        "ENDSTA",     "ENDGLB021913",
      "Arc",       "Arc",          "Arc",        "REFSYS1949",
      "SATPAR00",  "EPOCH",        "ELEMS110",   "ELEMS2",
      "DRAG",      "ORBFIL202100", "ORBTVU0001", "RESIDU00",
      "SOLRAD",    "STEP",         "VARCOV",     "VARCOV",
      "VARCOV",    "VARCOV",       "VARCOV",     "VARCOV",
      "VARCOV",    "VARCOV",       "MBIAS",      "EDIT",
      "DATA",      "SELECT",       "PREPRO",     "SIGMA",
      "SIGMA",     "ENDARC"};
  EXPECT_EQ(first, expected) << cards;
  EXPECT_NE(cards.find("\nSIGMA      102051      5      5.00000000          10.00000000\n"),
            std::string::npos);
  // 0.01 degrees times 3600 is 36 arc seconds, and 0.02 gives 72. The vehicle name ALL is printed
  // as satellite 0.
  EXPECT_NE(cards.find("\nSIGMA      101017      0      36.00000000          72.00000000\n"),
            std::string::npos)
      << "angle sigmas in arc seconds";
  EXPECT_NE(cards.find("\nMBIAS      101 51      0         20.00000000"), std::string::npos);
  EXPECT_NE(cards.find("\nEARTH 001      12 12                   0.000"), std::string::npos);
}

}  // namespace
