// The satellite's KELM extension: its record at creation, its block written and read back,
// the older keywords, the element forms and coordinate systems of older files against
// skyfield and erfa, the KelmPropagator path of older files, and the accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "OdReference.h"
#include "OdWorld.h"
#include "addons/od/QoODRead.h"
#include "addons/od/pages/QoUiODFa.h"
#include "addons/od/pages/QoUiODVe.h"
#include "addons/od/pages/QoUiODVeAcc.h"
#include "core/QoMMem.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"

namespace {

using odtest::kSc;
using odtest::World;

// Most tests here feed keyword text to a satellite's KELM record and compare the fields that
// result, while the rest fill the record directly and then save it or call its methods by name.
// Each test starts from the satellite behind sat and od, and makes further satellites when it
// needs an untouched record. Loaded is the shared path for numeric cases: it builds a block, loads
// it into a new satellite and returns a reference to the state inside that satellite's own record.
// Callers must pass a fresh name each time, which they do by appending a counter.
class VeOD : public odtest::SatelliteWorld {
 protected:
  // The KELM state of a new satellite of that name loaded from the block's lines and the six
  // coordinates.
  const QoTODState& Loaded(const std::string& name, std::string body, const double* coord) {
    // %.17g carries enough digits for a double to survive the trip through text unchanged, so a
    // later mismatch comes from the conversion and not from the printing. Index 0 becomes COORD1
    // and index 5 becomes COORD6.
    for (int i = 0; i < 6; ++i) {
      char b[64];
      std::snprintf(b, sizeof b, "COORD%d %.17g\n", i + 1, coord[i]);
      body += b;
    }
    const std::string p = Make("Satellite", name);
    Load(p, body + "END KELM\n");
    return Ext<QoTODVehicle>(p)->state;
  }
};

TEST_F(VeOD, NewRecordHoldsTheDefaults) {
  QoErr le = 0;
  EXPECT_EQ(od->trackingId, 0);
  // The record points at the satellite's own instance data, not at a copy.
  EXPECT_EQ(od->vehicle, reinterpret_cast<QoTVehicle*>(QoUtGetInstData(sat.c_str(), le)));
  EXPECT_STREQ(od->state.start, "1 Jul 2007 12:00:00.00");
  EXPECT_STREQ(od->state.stop, "1 Jul 2007 16:00:00.00");
  EXPECT_STREQ(od->state.epoch, od->state.start);
  EXPECT_NE(od->state.epoch, od->state.start) << "a copy of its own";
  EXPECT_EQ(od->state.step, 60.0);
  EXPECT_EQ(od->state.x, -2301084.801965506);
  EXPECT_EQ(od->state.vz, 3693.48126271);
  EXPECT_EQ(od->state.maxDegree, 12);
  // Seconds from the 12:00 start to the 16:00 stop: 4 x 3600 = 14400.
  EXPECT_EQ(od->odStop, 14400.0);
  // cov holds the upper triangle of a symmetric 6x6 matrix row by row, 21 values in all. The
  // diagonal sits at 0, 6, 11, 15, 18 and 20, so cov[0] and cov[20] are its two ends and cov[1] is
  // the element at row 1, column 2.
  EXPECT_EQ(od->cov[0], 1.0e14);
  EXPECT_EQ(od->cov[1], 0.0);
  EXPECT_EQ(od->cov[20], 1.0e14);
  EXPECT_EQ(od->genEphem + od->estOrb + od->updateCov, 3);
  EXPECT_EQ(od->estDrag + od->estSRP + od->useDelay, 0);
  EXPECT_EQ(od->apriori, nullptr);
  // creating the satellite gave the scenario its reference date
  EXPECT_STREQ(Sc()->refDate, "1 Jul 2007 12:00:00.00");
}

// The comparison is byte for byte, so column widths and trailing blanks count as part of the
// format. Values are rounded on the way out: x, held as -2301084.801965506, is written as
// -2301084.801966.
TEST_F(VeOD, BlockWrittenExactly) {
  const std::string in = "      ", s = "          ";
  std::string expected =
      in + "VehicleID               0\n" + in + "ODStartTime             1 Jul 2007 12:00:00.00\n" +
      in + "ODStopTime              1 Jul 2007 16:00:00.00\n" + in +
      "GenerateEphem           On\n" + in + "EstimateDrag            Off\n" + in +
      "EstimateSRP             Off\n" + in + "EstimateOrb             On\n" + in +
      "UpdateCovariance        On\n" + in + "DragSigma               0.500000  \n" + in +
      "SRPSigma                0.500000  \n" + in + "BEGIN State\n" + s +
      "StartTime           1 Jul 2007 12:00:00.00\n" + s +
      "StopTime            1 Jul 2007 16:00:00.00\n" + s +
      "Epoch               1 Jul 2007 12:00:00.00\n" + s + "TimeStep            60.000000\n" + s +
      "X                   -2301084.801966     \n" + s +
      "Y                   6254942.499445      \n" + s +
      "Z                   -2277.820637        \n" + s +
      "VX                  -5929.257428679     \n" + s +
      "VY                  -2179.925885720     \n" + s +
      "VZ                  3693.481262710      \n" + s + "Area                1.0000  \n" + s +
      "DragCoefficient     2.300000  \n" + s + "SRPCoefficient      1.500000  \n" + s +
      "UseDrag             On\n" + s + "UseSRP              On\n" + s + "MaxDegree           12\n" +
      s + "DisplayCoordType    0\n" + s + "DisplayCoordSys     0\n" + in + "END State\n" + in +
      "BEGIN Covariance\n";
  // The six diagonal lines are the whole covariance block here, because the off-diagonal elements
  // are zero and zeros are not written.
  for (int i = 1; i <= 6; ++i)
    expected += s + "Covar" + std::to_string(i) + "_" + std::to_string(i) +
                "            1.000000000000e+14\n";
  expected += in + "END Covariance\n" + in + "UseTransponderDelay      No\n" + in +
              "TransponderDelay     0.000000000000e+00\n";
  EXPECT_EQ(Saved(sat), expected);
}

// The record is given values that differ from the defaults, since a field the reader skipped would
// otherwise still compare equal on the new satellite.
TEST_F(VeOD, LoadSaveLoadKeepsTheRecord) {
  od->trackingId = 17;
  od->odStart = 600.0;
  od->odStop = 7200.0;
  od->estDrag = 1;
  od->useDelay = 1;
  od->delay = 299792.458;
  od->cov[3] = -2.5;
  od->cov[6] = 0.0;  // not written: a new satellite keeps its default there
  od->state.displayElemType = 4;
  QoODSetText(od->state.stop, "1 Jul 2007 15:00:00.00");
  QoErr e = 0;
  // The list gets its own free and compare functions. The timed arc is added first and the untimed
  // one second, so finding them in the opposite order after loading shows that the compare
  // function decides the order.
  od->accels = QoUtListCreate(QoVeODAccelFree, QoVeODAccelCompare, 4, e);
  auto* a = QoMMemNew<QoTODAccel>(e);
  *a = QoTODAccel{1, {1e-6, 0, 2e-7}, {1e-7, 0, 1e-8}, 3, 1, 100.0, 200.0};
  QoUtListAddEntry(a, od->accels, e);
  auto* b = QoMMemNew<QoTODAccel>(e);
  *b = QoTODAccel{0, {5e-7, 0, 0}, {0, 0, 0}, 1, 0, 0, 0};
  QoUtListAddEntry(b, od->accels, e);
  od->apriori = QoVeODStateDup(&od->state);
  od->apriori->x = 1.25;
  od->aprCov[0] = 4.0;
  // Taken while cov[6] is 0, so this text has no line for row 2, column 2.
  const std::string first = Saved(sat);
  const std::string sat2 = Make("Satellite", "s2");
  // The saved text stops before the closing line of the block, which has to be added before it can
  // be loaded.
  const std::string body = first + "END KELM\n";
  Load(sat2, body);
  QoTODVehicle* od2 = Ext<QoTODVehicle>(sat2);
  EXPECT_EQ(od2->trackingId, 17);
  EXPECT_EQ(od2->odStart, 600.0);
  EXPECT_EQ(od2->cov[3], -2.5);
  EXPECT_EQ(od2->cov[6], 1.0e14);
  EXPECT_EQ(od2->delay, 299792.458);
  ASSERT_NE(od2->apriori, nullptr);
  EXPECT_EQ(od2->apriori->x, 1.25);
  EXPECT_EQ(od2->aprCov[0], 4.0);
  // An assertion rather than an expectation, because the entries are dereferenced below. Entries
  // count from 1.
  ASSERT_EQ(QoUtListNumEntries(od2->accels, e), 2);
  auto* first2 = static_cast<QoTODAccel*>(QoUtListGetNthEntry(1, od2->accels, e));
  EXPECT_EQ(first2->hasTimes, 0) << "an arc without times sorts first";
  auto* timed = static_cast<QoTODAccel*>(QoUtListGetNthEntry(2, od2->accels, e));
  EXPECT_EQ(timed->start, 100.0);
  EXPECT_EQ(timed->alongTrackId, 3);
  EXPECT_EQ(timed->estimate, 1);
  // The second satellite kept 1e14 here while the first still holds 0. Without putting the default
  // back, the two saves would differ by that one covariance line.
  od->cov[6] = 1.0e14;
  EXPECT_EQ(Saved(sat2), Saved(sat)) << "the second save says what the first did";
}

// The keywords do not share one rule for switching off. EstimateSRP is cleared by a word beginning
// with Off but set by False, while EstimateRad, which writes the same field, is cleared by false
// and set by Off. Files depend on these differences, so merging the readers would change what they
// load as.
TEST_F(VeOD, OlderKeywordsAsOneTable) {
  struct Case {
    const char* body;
    std::function<bool(const QoTODVehicle&)> holds;
  } cases[] = {
      {"EstimateSRP False", [](const QoTODVehicle& v) { return v.estSRP == 1; }},
      {"EstimateSRP Offline", [](const QoTODVehicle& v) { return v.estSRP == 0; }},
      {"EstimateRad Off", [](const QoTODVehicle& v) { return v.estSRP == 1; }},
      {"EstimateRad false", [](const QoTODVehicle& v) { return v.estSRP == 0; }},
      {"EstimateDrag FALSE", [](const QoTODVehicle& v) { return v.estDrag == 0; }},
      {"EstimateDrag On", [](const QoTODVehicle& v) { return v.estDrag == 1; }},
      {"UpdateCovariance False", [](const QoTODVehicle& v) { return v.updateCov == 1; }},
      {"GenerateEphem False", [](const QoTODVehicle& v) { return v.genEphem == 0; }},
      {"UseTransponderDelay yes", [](const QoTODVehicle& v) { return v.useDelay == 1; }},
      {"UseTransponderDelay Y", [](const QoTODVehicle& v) { return v.useDelay == 0; }},
      {"Start 1 Jul 2007 13:00:00.00\nStop 1 Jul 2007 14:00:00.00",
       [](const QoTODVehicle& v) {
         // Start and Stop change both the state's texts and the interval in seconds: 13:00 and
         // 14:00 lie 3600 and 7200 seconds after the 12:00 reference date.
         return v.odStart == 3600 && v.odStop == 7200 &&
                std::string(v.state.start) == "1 Jul 2007 13:00:00.00" &&
                std::string(v.state.stop) == "1 Jul 2007 14:00:00.00";
       }},
      {"ODStartTime 1 Jul 2007 13:00:00.00",
       [](const QoTODVehicle& v) {
         // ODStartTime moves the interval alone and leaves the state's own start where it was.
         return v.odStart == 3600 && std::string(v.state.start) == "1 Jul 2007 12:00:00.00";
       }},
      {"Epoch\nVehicleID 4",
       [](const QoTODVehicle& v) {
         // A keyword without a value keeps the default, and the line after it is still read as a
         // keyword of its own.
         return std::string(v.state.epoch) == "1 Jul 2007 12:00:00.00" && v.trackingId == 4;
       }},
      {"Epoch 1 Jul 2007 13:00:00.00 and far too much after it",
       [](const QoTODVehicle& v) {
         // The text is cut, not refused: what remains is 30 characters, 22 of date and 8 of the
         // words after it.
         return std::string(v.state.epoch) == "1 Jul 2007 13:00:00.00 and far";
       }},
      {"BEGIN State\nTimeStep 0\nEND State",
       [](const QoTODVehicle& v) { return v.state.step == 60.0; }},
      {"BEGIN State\nEphemerisInterval 30\nUseDrag Off\nEND State",
       [](const QoTODVehicle& v) {
         // EphemerisInterval is another name for the time step. Switching drag off leaves the
         // solar pressure flag at its default.
         return v.state.step == 30.0 && v.state.useDrag == 0 && v.state.useSRP == 1;
       }},
      {"DragValue 2.5\nRadValue 1.2\nRadSigma 0.1",
       [](const QoTODVehicle& v) {
         return v.state.cd == 2.5 && v.state.cr == 1.2 && v.srpSigma == 0.1;
       }},
      {"CrossArea 3.5\nMass 500\nDegree 21",
       [](const QoTODVehicle& v) {
         // Mass reaches two places, the state and the vehicle's mass properties, which must exist
         // by then; the pointer is tested before it is read.
         return v.state.area == 3.5 && v.state.mass == 500 && v.vehicle->massProps &&
                v.vehicle->massProps->mass == 500 && v.state.maxDegree == 21;
       }},
      {"VehicleID seven\nCOORD1 12.5",
       [](const QoTODVehicle& v) { return v.trackingId == 0 && v.state.x == 12.5; }},
      {"ElemsForm CARTNE", [](const QoTODVehicle& v) { return v.state.legacy == 1; }},
      {"BEGIN Covariance\nCovar2_3 5.0\nCovar3_2 7.0\nEND Covariance",
       [](const QoTODVehicle& v) { return v.cov[7] == 5.0; }},
      {"BEGIN State\nDisplayCoordSys 4\nEND State",
       [](const QoTODVehicle& v) {
         return v.state.displaySys.code == 4 &&
                std::string(v.state.displaySys.name) == "TrueOfDate";
       }},
      {"BEGIN State\nDisplayCoordSys 77\nEND State",
       [](const QoTODVehicle& v) {
         // An unknown code falls back to 0, Fixed, and the loop below also expects a message
         // naming the code.
         return v.state.displaySys.code == 0 && std::string(v.state.displaySys.name) == "Fixed";
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string p = Make("Satellite", "k" + std::to_string(n++));
    // Cleared for each case, so a message found afterwards was caused by this body.
    odtest::Messages().clear();
    Load(p, std::string(c.body) + "\nEND KELM\n");
    EXPECT_TRUE(c.holds(*Ext<QoTODVehicle>(p))) << c.body;
    if (std::string(c.body).find("77") != std::string::npos) {
      EXPECT_TRUE(Said("no coordinate system 77"));
    }
  }
}

TEST_F(VeOD, ElementFormsAgainstSkyfield) {
  int n = 0;
  for (const char* kind : {"kep", "nskep"}) {
    for (const odtest::RefRow& r : odtest::Reference(kind)) {
      // Six expected Cartesian values come first, then the six elements that are loaded.
      ASSERT_EQ(r.v.size(), 12u);
      std::string body = std::string("ElemsForm ") +
                         (std::string(kind) == "kep" ? "Keplerian" : "NSKeplerian") + "\n";
      const QoTODState& s = Loaded("e" + std::to_string(n++), body, &r.v[6]);
      const double got[6] = {s.x, s.y, s.z, s.vx, s.vy, s.vz};
      // Positions must agree within 1e-3 and velocities within 1e-6, hence two loops over the one
      // array.
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], r.v[i], 1e-3) << kind << " row " << n << " " << i;
      for (int i = 3; i < 6; ++i)
        EXPECT_NEAR(got[i], r.v[i], 1e-6) << kind << " row " << n << " " << i;
    }
  }
  // With no reference rows the loops would pass without checking anything; the count rules that
  // out.
  EXPECT_EQ(n, 10);
}

TEST_F(VeOD, CoordinateSystemsOfOlderFilesAgainstErfa) {
  // The reference date is moved to midnight while the states below have their epoch at 12:30, so
  // the two systems cannot pass by using each other's date. SetRefEpoch has to run after the text
  // is changed.
  QoODSetText(Sc()->refDate, "1 Jul 2007 00:00:00.00");
  QoErr e = 0;
  ExecFirst(kSc, QO_LOCAL, "SetRefEpoch", 0, e);
  int n = 0;
  for (const odtest::RefRow& r : odtest::Reference("frame")) {
    // One system code, six coordinates to load, then the six expected: indexes 0, 1 to 6 and 7 to
    // 12.
    ASSERT_EQ(r.v.size(), 13u);
    std::string body = "BEGIN State\nEpoch 1 Jul 2007 12:30:00.00\nEND State\n";
    body += r.v[0] == 11 ? "CoordSys TOREFDATE\n" : "CoordSys TRUEOFDATE\n";
    const QoTODState& s = Loaded("f" + std::to_string(n++), body, &r.v[1]);
    const double got[6] = {s.x, s.y, s.z, s.vx, s.vy, s.vz};
    const double tp = 1e-3, tv = 1e-6;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(got[i], r.v[7 + i], tp) << "code " << r.v[0] << " row " << n;
    for (int i = 3; i < 6; ++i)
      EXPECT_NEAR(got[i], r.v[7 + i], tv) << "code " << r.v[0] << " row " << n;
  }
  EXPECT_EQ(n, 6);
}

TEST_F(VeOD, KelmPropagatorPathsBecomeKelmPaths) {
  QoTVehicle* veh = od->vehicle;
  // Duplicating null gives a fresh state to fill in. It gets a start and a step but no stop or
  // epoch, which the conversion must supply.
  QoTODState* old = QoVeODStateDup(nullptr);
  old->start = QoODNewText("1 Jul 2007 13:00:00.00");
  old->step = 30.0;
  QoErr e = 0;
  QoVePathSetProp(&veh->path, 2, "KelmPropagator", old, 0, e);
  ASSERT_EQ(e, 0u);
  // Set on the record and not on the old path data, so finding 7.0e6 in the new path shows that
  // the orbit comes from the record.
  od->state.x = 7.0e6;
  // With the record's epoch gone too, the new path has to take its epoch from the start, 13:00.
  QoODFreeText(od->state.epoch);
  ExecFirst(sat.c_str(), QO_LOCAL, "LOADPP", 0, e);
  ASSERT_STREQ(veh->path.propName, "KELM");
  auto* data = static_cast<const QoTODState*>(veh->path.propData);
  ASSERT_NE(data, nullptr);
  // The path and the record each hold their own state and texts, so that replacing one does not
  // disturb the other.
  EXPECT_NE(data, &od->state);
  EXPECT_STREQ(data->start, "1 Jul 2007 13:00:00.00");
  EXPECT_STREQ(data->stop, "1 Jul 2007 17:00:00.00") << "no stop: four hours after the start";
  EXPECT_STREQ(data->epoch, "1 Jul 2007 13:00:00.00");
  EXPECT_EQ(data->step, 30.0);
  EXPECT_EQ(data->x, 7.0e6);
  EXPECT_STREQ(od->state.start, data->start);
  EXPECT_NE(od->state.start, data->start);
}

TEST_F(VeOD, AccessorsAndTheirRecordsOwnAnswers) {
  const std::string sat2 = Make("Satellite", "s2");
  QoTODVehicle* od2 = Ext<QoTODVehicle>(sat2);
  od->odStart = 10, od->odStop = 20;
  od2->odStart = 30, od2->odStop = 40;
  QoErr e = 0;
  // Both answers are fetched before either is read. If the method answered from one shared buffer,
  // a[0] would already show 30.
  auto* a =
      reinterpret_cast<const double*>(ExecFirst(sat.c_str(), QO_LOCAL, "GetODInterval", 0, e));
  auto* b =
      reinterpret_cast<const double*>(ExecFirst(sat2.c_str(), QO_LOCAL, "GetODInterval", 0, e));
  EXPECT_EQ(a[0], 10.0) << "the second satellite's answer leaves the first one's alone";
  EXPECT_EQ(b[1], 40.0);
  const double iv[2] = {100, 200};
  ExecFirst(sat.c_str(), QO_LOCAL, "SetODInterval", reinterpret_cast<QoWord>(iv), e);
  EXPECT_EQ(od->odStop, 200.0);
  // A null argument is reported as 4000.
  ExecFirst(sat.c_str(), QO_LOCAL, "SetODInterval", 0, e);
  EXPECT_EQ(e, 4000u);
  EXPECT_EQ(ExecFirst(sat.c_str(), QO_LOCAL, "ValidKelmObj", 0, e), 0);
  od->trackingId = 3;
  QoVePathSetProp(&od->vehicle->path, 2, "KELM", QoVeODStateDup(&od->state), 1, e);
  EXPECT_EQ(ExecFirst(sat.c_str(), QO_LOCAL, "ValidKelmObj", 0, e), 1);
  EXPECT_EQ(ExecFirst(sat.c_str(), QO_LOCAL, "TrackingDataID", 0, e), 3);
  // The flag travels in the argument word itself, whereas the delay below is passed and returned
  // by address.
  ExecFirst(sat.c_str(), QO_LOCAL, "SetDelayFlag", 1, e);
  EXPECT_EQ(ExecFirst(sat.c_str(), QO_LOCAL, "GetDelayFlag", 0, e), 1);
  const double d = 12.5;
  ExecFirst(sat.c_str(), QO_LOCAL, "SetDelay", reinterpret_cast<QoWord>(&d), e);
  EXPECT_EQ(*reinterpret_cast<const double*>(ExecFirst(sat.c_str(), QO_LOCAL, "GetDelay", 0, e)),
            12.5);
  // a missing record: 4000, and pointer answers that are never null
  int32_t n = 0;
  const QoTMethod* t = QoVeODMethods(&n);
  int32_t pages = 0, accel = 0, delay = 0;
  QoUiODVeMethods(&pages);
  QoUiODVeAccMethods(&accel);
  QoUiODVeDelayMethods(&delay);
  EXPECT_EQ(n + pages + accel + delay, 69);  // the page handlers join the table from the pages
  for (int32_t i = 0; i < n; ++i) {
    const std::string m = t[i].name;
    if (m != "GetDelay" && m != "GetDragSigma" && m != "GetSRPSigma" && m != "GetODInterval" &&
        m != "TrackingDataID")
      continue;
    QoErr me = 0;
    // The handler is called straight from the table with a zero where its record would be, which a
    // call by name on a real satellite would not do.
    QoWord r = t[i].handler(sat.c_str(), 0, 0, me);
    EXPECT_EQ(me, 4000u) << m;
    // TrackingDataID answers with a plain number, so it must not be dereferenced; the Get prefix
    // keeps it out. The other three must point at a readable 0.0 even when they report the error.
    if (m.rfind("Get", 0) == 0 && m != "GetODInterval") {
      EXPECT_EQ(*reinterpret_cast<const double*>(r), 0.0) << m;
    }
  }
}

}  // namespace
