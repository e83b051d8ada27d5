// The satellite's own cards and the results it takes back: the delay card, the acceleration
// segments, the ephemeris unit and interval rules, the estimated state (against erfa), the
// generated ephemeris, the covariance and the a-priori sigmas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "OdReference.h"
#include "OdWorld.h"
#include "addons/od/QoODRead.h"
#include "app/QoPyxRegister.h"
#include "core/QoMMem.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "support/PyxTestText.h"

namespace {

using odtest::kSc;
using odtest::World;

using pyxtest::Written;
// Cuts the text at its newlines and keeps the lines that begin with the prefix, without their
// newline. Text after the last newline is dropped: "A\nB" gives just "A". An empty prefix matches
// every line, as comparing zero characters gives 0.
std::vector<std::string> Lines(const std::string& s, const std::string& prefix = "") {
  std::vector<std::string> v;
  size_t a = 0;
  for (size_t b; (b = s.find('\n', a)) != std::string::npos; a = b + 1)
    if (s.compare(a, prefix.size(), prefix) == 0) v.push_back(s.substr(a, b - a));
  return v;
}

// Fixture for the card and result tests. Cards are had by sending the satellite a message with an
// open file as its argument and reading back what was written; results go the other way, as
// records passed by address and checked in od.
class VeCards : public odtest::SatelliteWorld {
 protected:
  // An ASSERT in the base SetUp returns from that function alone, so the macro stops this one too
  // before od is used.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SatelliteWorld::SetUp());
    od->trackingId = 5;
  }
  // The file pointer travels as the message's word argument. The error code is dropped here, so
  // the callers judge by the text alone.
  std::string Send(const char* msg) {
    return Written([&](FILE* f) {
      QoErr e = 0;
      ExecFirst(sat.c_str(), QO_LOCAL, msg, reinterpret_cast<QoWord>(f), e);
    });
  }

 public:
  // Public because the table's lambdas call it through a VeCards reference, which a class derived
  // from VeCards may not do with a protected member. The second triple gets a tenth of the first,
  // so a mix-up of the two would show in the card values.
  void AddArc(int est, double v0, double v1, double v2, int along, bool timed, double start = 0,
              double stop = 0) {
    QoErr e = 0;
    // The list is made with the first arc and carries QoVeODAccelFree, so deleting the list is how
    // the arcs are released.
    if (!od->accels) od->accels = QoUtListCreate(QoVeODAccelFree, QoVeODAccelCompare, 4, e);
    auto* a = QoMMemNew<QoTODAccel>(e);
    *a = QoTODAccel{est,   {v0, v1, v2}, {v0 / 10, v1 / 10, v2 / 10}, along, timed ? 1 : 0,
                    start, stop};
    QoUtListAddEntry(a, od->accels, e);
  }

 protected:
  // Enters the satellite in the scenario's run list with the given trajectory unit. The tracking
  // number is copied at the time of the call, so trackingId must be set before it.
  void RunVehicle(int32_t unit) {
    QoTODScenario* sc = Sc();
    QoErr e = 0;
    if (!sc->runVehicles)
      sc->runVehicles = QoUtListCreate(QoScODVehEntryFree, QoUtListCmpPtr, 1, e);
    auto* v = QoMMemNew<QoTODVehEntry>(e);
    v->trackingId = od->trackingId;
    v->path = QoODNewText(sat);
    v->trajUnit = unit;
    QoUtListAddEntry(v, sc->runVehicles, e);
  }
};

// A delay of 299792.458 m divided by the speed of light, 299792458 m/s, is 0.001 s, the
// 1.000000000e-03 on the card. With the switch off or a delay of zero no card is written at all.
TEST_F(VeCards, DelayCardOfOneLightMillisecond) {
  od->useDelay = 1;
  od->delay = 299792.458;
  EXPECT_EQ(Send("TDelayCard"),
            "DELAY        0  0      5          0.000000001.000000000e-03          0.0   0.000\n");
  od->useDelay = 0;
  EXPECT_EQ(Send("TDelayCard"), "");
  od->useDelay = 1;
  od->delay = 0;
  EXPECT_EQ(Send("TDelayCard"), "");
}

// number, component, value, date (short form or blanks)
struct Acc {
  int number, component;
  double value;
  double date;  // epoch seconds; NAN for none
};
// Reads the cards by column: number and component are single digits at 5 and 6, the value takes 20
// characters from 24, the date 15 from 44. A date 070701120140.00 gives 1 * 60 + 40 = 100 seconds.
std::vector<Acc> Parse(const std::string& text) {
  std::vector<Acc> v;
  for (const std::string& l : Lines(text, "ACCEL")) {
    Acc a{l[5] - '0', l[6] - '0', std::stod(l.substr(24, 20)), NAN};
    // Blanks in the date columns leave the NAN set above, which marks a value without an end.
    const std::string d = l.substr(44, 15);
    if (d.find_first_not_of(' ') != std::string::npos) {
      // YYMMDDhhmmss.ss of 2007-07-01: seconds after 12:00
      a.date = (std::stoi(d.substr(6, 2)) - 12) * 3600 + std::stoi(d.substr(8, 2)) * 60 +
               std::stod(d.substr(10));
    }
    v.push_back(a);
  }
  return v;
}

// A card's value holds up to its date, so an arc from 100 to 200 takes three cards: the value
// before it ending at 100, its own ending at 200, and an undated one for the time after. The cases
// vary how arcs overlap, leave gaps and use the components.
TEST_F(VeCards, AccelerationSegmentsAsOneTable) {
  struct Case {
    const char* what;
    std::function<void(VeCards&)> arcs;
    std::vector<Acc> cards;
  } cases[] = {
      {"one arc",
       [](VeCards& t) { t.AddArc(1, 1e-6, 0, 0, 1, true, 100, 200); },
       {{1, 1, 0, 100}, {1, 1, 1e-6, 200}, {1, 1, 0, NAN}}},
      {"third component only",
       [](VeCards& t) { t.AddArc(0, 0, 0, 2e-7, 1, true, 100, 200); },
       {{1, 2, 0, 100}, {1, 2, 2e-7, 200}, {1, 2, 0, NAN}}},
      {"same start: the later arc",
       [](VeCards& t) {
         // Both arcs start at 100, and the one added second wins with 2e-6 up to 300; the first
         // leaves no card.
         t.AddArc(0, 1e-6, 0, 0, 1, true, 100, 200);
         t.AddArc(0, 2e-6, 0, 0, 1, true, 100, 300);
       },
       {{1, 1, 0, 100}, {1, 1, 2e-6, 300}, {1, 1, 0, NAN}}},
      {"overlap cuts the earlier arc",
       [](VeCards& t) {
         // The second arc starts at 200 inside the first, so the first ends there and not at its
         // own 300.
         t.AddArc(0, 1e-6, 0, 0, 1, true, 100, 300);
         t.AddArc(0, 2e-6, 0, 0, 1, true, 200, 400);
       },
       {{1, 1, 0, 100}, {1, 1, 1e-6, 200}, {1, 1, 2e-6, 400}, {1, 1, 0, NAN}}},
      {"a gap gets the background",
       [](VeCards& t) {
         // An arc without times is the background: its 5e-7 stands before 100, between 200 and
         // 300, and after 400, where the other cases have zero.
         t.AddArc(0, 5e-7, 0, 0, 1, false);
         t.AddArc(0, 1e-6, 0, 0, 1, true, 100, 200);
         t.AddArc(0, 2e-6, 0, 0, 1, true, 300, 400);
       },
       {{1, 1, 5e-7, 100},
        {1, 1, 1e-6, 200},
        {1, 1, 5e-7, 300},
        {1, 1, 2e-6, 400},
        {1, 1, 5e-7, NAN}}},
      {"along-track component",
       [](VeCards& t) { t.AddArc(1, 1e-6, 5e-7, 0, 3, true, 100, 200); },
       {{1, 1, 0, 100},
        {2, 1, 0, 100},
        {1, 1, 1e-6, 200},
        {2, 3, 5e-7, 200},
        {1, 1, 0, NAN},
        {2, 1, 0, NAN}}},
      {"no arcs", [](VeCards&) {}, {}},
  };
  for (const Case& c : cases) {
    QoErr e = 0;
    // The pointer is cleared after the delete because AddArc makes a new list just when it finds
    // none; otherwise it would add to freed memory.
    if (od->accels) QoUtListDelete(od->accels, e);
    od->accels = nullptr;
    c.arcs(*this);
    const std::vector<Acc> got =
        Parse(Written([&](FILE* f) { QoVeODAccelCards(f, 5, od->accels); }));
    // The loop below indexes both lists by got's size, so a difference in length has to end the
    // test here.
    ASSERT_EQ(got.size(), c.cards.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].number, c.cards[i].number) << c.what << " " << i;
      EXPECT_EQ(got[i].component, c.cards[i].component) << c.what << " " << i;
      EXPECT_DOUBLE_EQ(got[i].value, c.cards[i].value) << c.what << " " << i;
      // NAN equals nothing, itself included, so an undated card needs its own check. Dates are
      // compared to 0.01 s, the last digit the card carries.
      if (std::isnan(c.cards[i].date)) {
        EXPECT_TRUE(std::isnan(got[i].date)) << c.what << " " << i;
      } else
        EXPECT_NEAR(got[i].date, c.cards[i].date, 0.01) << c.what << " " << i;
    }
  }
}

// Walks through the rules in sequence on one satellite. OptArcCards writes the corrected start and
// stop back into od->state, so each later step begins with the texts the step before has left.
TEST_F(VeCards, EphemerisUnitAndIntervalRules) {
  // no unit of the run: no ephemeris cards this time, the setting stays
  RunVehicle(40);
  std::string cards = Send("OptArcCards");
  EXPECT_EQ(cards.find("ORBFIL"), std::string::npos);
  EXPECT_EQ(cards.find("ORBTVU"), std::string::npos);
  EXPECT_EQ(od->genEphem, 1);
  EXPECT_TRUE(Said("unit 40"));
  std::vector<std::string> names;
  // The first six columns hold the card's name, blanks included, which is why the list has "DRAG
  // " and "STEP  ".
  for (const std::string& l : Lines(cards)) names.push_back(l.substr(0, 6));
  EXPECT_EQ(names,
            (std::vector<std::string>{"DRAG  ", "RESIDU", "SOLRAD", "STEP  ", "VARCOV", "VARCOV",
                                      "VARCOV", "VARCOV", "VARCOV", "VARCOV", "VARCOV", "VARCOV"}));
  QoErr e = 0;
  // List entries are counted from 1. Unit 21 is one the run accepts, and it shows up as the last
  // digits of ORBFIL2021.
  static_cast<QoTODVehEntry*>(QoUtListGetNthEntry(1, Sc()->runVehicles, e))->trajUnit = 21;
  // the stop missing: the ephemeris ends at OD stop; a start before OD start moves to it
  od->odStart = 600;
  // Epoch seconds count from 12:00, so 600 is 12:10 and 3000 is 12:50.
  od->odStop = 3000;
  QoODFreeText(od->state.stop);
  cards = Send("OptArcCards");
  EXPECT_STREQ(od->state.stop, "1 Jul 2007 12:50:00.00");
  EXPECT_STREQ(od->state.start, "1 Jul 2007 12:10:00.00");
  EXPECT_NE(cards.find("ORBFIL2021"), std::string::npos);
  EXPECT_NE(cards.find("      5070701121000.0000000070701125000.00         60.0\n"),
            std::string::npos)
      << cards;
  // a stop before OD start: both remade from the OD interval
  QoODSetText(od->state.stop, "1 Jul 2007 12:05:00.00");
  // 12:20 lies inside the OD interval and would stand by itself; the stop at 12:05 is what makes
  // both be replaced.
  QoODSetText(od->state.start, "1 Jul 2007 12:20:00.00");
  Send("OptArcCards");
  EXPECT_STREQ(od->state.start, "1 Jul 2007 12:10:00.00");
  EXPECT_STREQ(od->state.stop, "1 Jul 2007 12:50:00.00");
  // With the orbit not estimated, the covariance card still appears, but with zeros.
  od->estOrb = 0;
  cards = Send("OptArcCards");
  EXPECT_NE(
      cards.find(
          "VARCOV 11 10           5          0.0000e+00     0.0000e+00   0.0000e+000.00e+00\n"),
      std::string::npos);
}

// Sets a state in the fixed system and expects the cards to give it in system 11 at the state's
// epoch, 12:30, with the independent reference row as the measure.
TEST_F(VeCards, ArcCardsInSystemElevenAtTheReferenceEpoch) {
  QoODSetText(Sc()->refDate, "1 Jul 2007 00:00:00.00");
  QoErr e = 0;
  ExecFirst(kSc, QO_LOCAL, "SetRefEpoch", 0, e);
  const odtest::RefRow r =
      odtest::Reference("frame")[0];  // code 11: r.v[1..6] in 11, r.v[7..12] fixed
  // Guards the row picked by index: a reordered reference table would otherwise compare numbers of
  // another system.
  ASSERT_EQ(r.v[0], 11);
  QoODSetText(od->state.epoch, "1 Jul 2007 12:30:00.00");
  double* xyz[6] = {&od->state.x,  &od->state.y,  &od->state.z,
                    &od->state.vx, &od->state.vy, &od->state.vz};
  for (int i = 0; i < 6; ++i) *xyz[i] = r.v[7 + i];
  // The mass comes from the vehicle's mass properties and ends the SATPAR card as 850.000.
  od->vehicle->massProps->mass = 850.0;
  const std::vector<std::string> l = Lines(Send("ManArcCards"));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "SATPAR00 0   0 12      5          1.00000000        850.000");
  // Three times follow each other without a gap: the epoch 12:30, then the orbit's start 12:00 and
  // stop 16:00.
  EXPECT_EQ(l[1],
            "EPOCH               070701123000.0000000070701120000.0000000070701160000.0000000");
  EXPECT_EQ(l[2].substr(0, 20), "ELEMS110  0300      ");
  // Each element card holds three fields of 20 columns from column 20, positions on the first and
  // velocities on the second. Field i = 1 thus starts at column 40.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(std::stod(l[2].substr(20 + 20 * i, 20)), r.v[1 + i], 1e-3) << i;
    EXPECT_NEAR(std::stod(l[3].substr(20 + 20 * i, 20)), r.v[4 + i], 1e-6) << i;
  }
}

// Feeds an estimate to SetODState and checks four effects: the old state is kept as a-priori, the
// new one is turned into the fixed system, the epoch moves to OD start, and the path gets its own
// record.
TEST_F(VeCards, EstimatedStateMovesToODStartInTheFixedSystem) {
  QoODSetText(Sc()->refDate, "1 Jul 2007 00:00:00.00");
  QoErr e = 0;
  ExecFirst(kSc, QO_LOCAL, "SetRefEpoch", 0, e);
  const odtest::RefRow r = odtest::Reference("frame")[1];
  od->odStart = 1800.0;  // 12:30
  od->estDrag = 1;
  const double oldX = od->state.x, oldCd = od->state.cd;
  // The state is followed by the drag value and its sigma. The two 9.0 values are markers: cr must
  // stay 1.5 below, since solar pressure is not being estimated.
  QoTODEstimateRec est{{r.v[1], r.v[2], r.v[3], r.v[4], r.v[5], r.v[6]}, 2.9, 0.05, 9.0, 9.0};
  ExecFirst(sat.c_str(), QO_LOCAL, "SetODState", reinterpret_cast<QoWord>(&est), e);
  ASSERT_EQ(e, 0u);
  ASSERT_NE(od->apriori, nullptr);
  EXPECT_EQ(od->apriori->x, oldX);
  EXPECT_EQ(od->apriori->cd, oldCd);
  EXPECT_EQ(od->state.cd, 2.9);
  EXPECT_EQ(od->dragSigma, 0.05);
  // The sigma in force before the call moves to prevDragSigma when 0.05 replaces it.
  EXPECT_EQ(od->prevDragSigma, 0.5);
  EXPECT_EQ(od->state.cr, 1.5) << "SRP not estimated";
  EXPECT_STREQ(od->state.epoch, "1 Jul 2007 12:30:00.00");
  const double got[6] = {od->state.x,  od->state.y,  od->state.z,
                         od->state.vx, od->state.vy, od->state.vz};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], r.v[7 + i], 1e-3) << i;
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(got[i], r.v[7 + i], 1e-6) << i;
  ASSERT_STREQ(od->vehicle->path.propName, "KELM");
  auto* data = static_cast<const QoTODState*>(od->vehicle->path.propData);
  EXPECT_EQ(data->x, od->state.x);
  // The path's record must have its own epoch text, as a shared pointer would tie the two records
  // to one string's lifetime.
  EXPECT_NE(data->epoch, od->state.epoch);
}

// Global because a method table takes a plain function, which cannot carry a counter of the test's
// own. The test sets it to zero before counting.
int g_refNotes = 0;
QoWord CountRefNotify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (arg && reinterpret_cast<const QoTRefNotify*>(arg)->event == 2) ++g_refNotes;
  return 0;
}

// Checks SetODEphemeris with the switch off, then on, including who owns the three arrays
// afterwards and how often a referrer hears of the change.
TEST_F(VeCards, GeneratedEphemerisReplacesThePath) {
  const odtest::RefRow r = odtest::Reference("frame")[3];  // code 4 at 12:30
  ASSERT_EQ(r.v[0], 4);
  // Static, so the table outlives the test body for the class extension that was given it.
  static const QoTMethod kWatch[] = {{"REFNOTIFY", CountRefNotify, 0}};
  QoErr e = 0;
  QoUtAddClassExt(QoPyxClassHandles("Target")->def, "OdWatch", kWatch, 1, e);
  const std::string watcher = Make("Target", "w");
  QoUtAddReferrer(watcher.c_str(), sat.c_str(), 0, e);
  g_refNotes = 0;
  // Builds three points at 1800, 1860 and 1920 s, all with the same position and velocity, so
  // differences after the conversion come from time alone. Start and stop stay zero for the
  // message to fill in.
  auto traj = [&] {
    QoTODTrajectory T{};
    T.count = 3;
    T.times = static_cast<double*>(QoMMemAlloc(3, sizeof(double), e));
    T.positions = static_cast<double*>(QoMMemAlloc(9, sizeof(double), e));
    T.velocities = static_cast<double*>(QoMMemAlloc(9, sizeof(double), e));
    for (int i = 0; i < 3; ++i) {
      T.times[i] = 1800.0 + 60 * i;
      for (int k = 0; k < 3; ++k)
        T.positions[3 * i + k] = r.v[1 + k], T.velocities[3 * i + k] = r.v[4 + k];
    }
    return T;
  };
  od->genEphem = 0;
  QoTODTrajectory off = traj();
  ExecFirst(sat.c_str(), QO_LOCAL, "SetODEphemeris", reinterpret_cast<QoWord>(&off), e);
  EXPECT_NE(off.times, nullptr) << "nothing taken with GenerateEphem off";
  EXPECT_EQ(od->vehicle->path.ephem.count, 0);
  EXPECT_EQ(g_refNotes, 0);
  // The arrays were not taken, so they are still the test's to free. After the accepted call below
  // the pointers are null and nothing is freed here.
  for (double* p : {off.times, off.positions, off.velocities}) QoMMemFree(p, e);
  od->genEphem = 1;
  QoTODTrajectory T = traj();
  ExecFirst(sat.c_str(), QO_LOCAL, "SetODEphemeris", reinterpret_cast<QoWord>(&T), e);
  EXPECT_EQ(T.times, nullptr);
  EXPECT_EQ(T.positions, nullptr);
  EXPECT_EQ(T.start, 1800.0);
  EXPECT_EQ(T.stop, 1920.0);
  const QoTVeEphem& ep = od->vehicle->path.ephem;
  ASSERT_EQ(ep.count, 3);
  ASSERT_NE(ep.available, nullptr);
  EXPECT_EQ(ep.available->start, 1800.0);
  EXPECT_EQ(ep.available->stop, 1920.0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(ep.positions[k], r.v[7 + k], 1e-3);
    EXPECT_NEAR(ep.velocities[k], r.v[10 + k], 1e-6);
  }
  // later points are converted at their own times: the Earth has turned under them
  EXPECT_GT(std::fabs(ep.positions[3] - ep.positions[0]), 1000.0);
  EXPECT_EQ(g_refNotes, 1);
}

// The 21 values are the upper triangle of a 6 by 6 matrix, row by row, so the diagonal sits at 0,
// 6, 11, 15, 18 and 20. A second SetCovariance moves the first matrix to aprCov.
TEST_F(VeCards, CovarianceShiftsIntoTheAprioriOne) {
  double c1[21], c2[21];
  for (int k = 0; k < 21; ++k) c1[k] = k + 1, c2[k] = 100 + k;
  QoErr e = 0;
  ExecFirst(sat.c_str(), QO_LOCAL, "SetCovariance", reinterpret_cast<QoWord>(c1), e);
  ExecFirst(sat.c_str(), QO_LOCAL, "SetCovariance", reinterpret_cast<QoWord>(c2), e);
  for (int k = 0; k < 21; ++k) {
    EXPECT_EQ(od->cov[k], c2[k]);
    EXPECT_EQ(od->aprCov[k], c1[k]);
  }
  auto* s =
      reinterpret_cast<const double*>(ExecFirst(sat.c_str(), QO_LOCAL, "GetApriorSigma", 0, e));
  EXPECT_DOUBLE_EQ(s[0], 1.0);              // a-priori 1_1
  EXPECT_DOUBLE_EQ(s[1], std::sqrt(7.0));   // a-priori 2_2
  EXPECT_DOUBLE_EQ(s[5], std::sqrt(21.0));  // a-priori 6_6
  od->updateCov = 0;
  s = reinterpret_cast<const double*>(ExecFirst(sat.c_str(), QO_LOCAL, "GetApriorSigma", 0, e));
  // 10 is the root of cov[0] = 100, while the a-priori matrix would give 1.
  EXPECT_DOUBLE_EQ(s[0], 10.0);
  ExecFirst(sat.c_str(), QO_LOCAL, "SetCovariance", reinterpret_cast<QoWord>(c1), e);
  EXPECT_EQ(od->cov[0], 100.0) << "UpdateCovariance off keeps it";
  od->updateCov = 1;
  od->covElemCode = 4;  // angle entries into degrees
  ExecFirst(sat.c_str(), QO_LOCAL, "SetCovariance", reinterpret_cast<QoWord>(c1), e);
  // Degrees per radian. An entry gets this factor once for each angle among its two elements: 1_3
  // once, 3_3 twice, 1_2 and 2_2 not at all.
  const double d = 57.29577951308232;
  EXPECT_EQ(od->cov[0], 1.0);                   // 1_1
  EXPECT_EQ(od->cov[1], 2.0);                   // 1_2
  EXPECT_DOUBLE_EQ(od->cov[2], 3.0 * d);        // 1_3
  EXPECT_DOUBLE_EQ(od->cov[11], 12.0 * d * d);  // 3_3
  EXPECT_EQ(od->cov[6], 7.0);                   // 2_2
}

}  // namespace
