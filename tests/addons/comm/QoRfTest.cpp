// The RF environment: formulas, gas absorption against the P.676 script, the loss models on
// a small scenario tree (ground ends, inheritance of the surface atmosphere), the CommEnv and
// AtmAbsp blocks, gain/loss blocks, antenna noise files and the receiver's noise temperature.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../../platform/TempFolder.h"
#include "addons/comm/rf/QoRf.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestScenario.h"

namespace {

constexpr double kPiRf = 3.14159265358979323846;
constexpr double kDegRf = kPiRf / 180;
// This path ends in a slash and file names are appended to it directly, while kShipped has none
// and its users add "/GACoeff.dat" with the slash.
const std::string kDataRf = std::string(PYX_TEST_DATA_DIR) + "/comm/";
const std::string kShipped = std::string(PYX_SOURCE_DATA_DIR) + "/PyxData/CentralBodies/Earth/Comm";

const char* kScenRf = "/Application/PYX/Scenario/s1";
const char* kFac = "/Application/PYX/Scenario/s1/Facility/f1";
const char* kSatRf = "/Application/PYX/Scenario/s1/Satellite/v1";
const char* kFacRx = "/Application/PYX/Scenario/s1/Facility/f1/Receiver/r1";
const char* kSatTx = "/Application/PYX/Scenario/s1/Satellite/v1/Transmitter/t1";
const char* kSatRx = "/Application/PYX/Scenario/s1/Satellite/v1/Receiver/r2";

QoTRfNoiseData& Noise() {
  static QoTRfNoiseData n;
  return n;
}
QoTRfRainData& Rain() {
  static QoTRfRainData r;
  return r;
}

// A command answers with one QoWord, so the record travels as its address. The comma expression
// clears err first and then yields the pointer.
QoWord NoiseOf(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&Noise());
}
QoWord RainOf(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(&Rain());
}

// The rewind matters: without it the code under test would start reading at the end of the text
// just written. The caller closes the file.
FILE* Reader(const std::string& text) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  return f;
}
// The parameter is a plain function pointer, so a lambda passed here cannot capture. Callers reach
// their data through a static instead.
std::string Written(void (*fn)(FILE*)) {
  FILE* f = std::tmpfile();
  fn(f);
  std::rewind(f);
  std::string s;
  // The character is kept as an int so that EOF stays distinct from a byte of value 255.
  for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
  std::fclose(f);
  return s;
}

// Two ends on the Earth: states in the fixed frame, attitude equal to the fixed axes.
struct Link {
  // The empty braces zero both states. Set writes only the last attitude component and relies on
  // the other three being zero already.
  QoTIvStateCache tx{}, rx{};
  // Takes latitude and longitude in radians and altitude in metres. Each end's relPosition points
  // from that end to the other, so the two are exact opposites.
  void Set(QoTAsCentBody* cb, const double* txLla, const double* rxLla) {
    QoErr e = 0;
    QoAsCb1PtLLAToCart(cb, txLla, nullptr, tx.position, nullptr, e);
    QoAsCb1PtLLAToCart(cb, rxLla, nullptr, rx.position, nullptr, e);
    for (int k = 0; k < 3; ++k) {
      tx.relPosition[k] = rx.position[k] - tx.position[k];
      rx.relPosition[k] = -tx.relPosition[k];
    }
    // The range is taken from rx.relPosition for both ends, so this loop must come after the one
    // that fills the relative positions.
    for (QoTIvStateCache* c : {&tx, &rx}) {
      c->centralBody = cb;
      c->attitude[3] = 1;
      c->attFrame = 1;
      c->range =
          std::sqrt(rx.relPosition[0] * rx.relPosition[0] + rx.relPosition[1] * rx.relPosition[1] +
                    rx.relPosition[2] * rx.relPosition[2]);
    }
  }
};

class RfEnv : public pyxtest::ObjectTest {
 protected:
  // The order matters: messages are captured before anything can post one, the central bodies are
  // reset before the Earth is made, and the loss models are registered once the scenario and the
  // data folder are in place.
  void SetUp() override {
    pyxtest::CapturePosts();
    QoErr err = 0;
    QoAsCbResetForTest();
    earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, err);
    ASSERT_NE(earth, nullptr);
    pyxtest::ScenarioBuilder b;
    // Only Scenario and Facility carry an AtmAbsp block, and only Receiver answers the noise and
    // rain commands. Parents are added before the receivers and transmitter that name them by
    // path.
    b.StandIn("Application")
        .StandIn("Scenario")
        .StandIn("Facility")
        .StandIn("Satellite")
        .StandIn("Receiver", {{"GetRFNoiseData", NoiseOf, 0}, {"GetRFRainData", RainOf, 0}})
        .StandIn("Transmitter")
        .Extension("Scenario", "CommEnv", QoRfCommEnvMethods)
        .Extension("Scenario", "AtmAbsp", QoRfAtmAbspMethods)
        .Extension("Facility", "AtmAbsp", QoRfAtmAbspMethods)
        .Levels({{"Facility", "Satellite"}, {"Receiver", "Transmitter"}})
        .Object("Facility", "f1")
        .Object("Satellite", "v1")
        .Object("Receiver", "r1", kFac)
        .Object("Transmitter", "t1", kSatRf)
        .Object("Receiver", "r2", kSatRf);
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
    Noise() = QoTRfNoiseData{0, 1, 1, 0, nullptr, nullptr, 0, nullptr};
    // The 0.01 is the same figure that the rain test passes to QoRfRainCCIR1983 when it works out
    // the expected loss itself.
    Rain() = QoTRfRainData{1, 0.01};
    QoRfSetCommDataDir(kShipped.c_str());
    QoRfRegisterBuiltinLossModels(err);
    ASSERT_EQ(err, 0u);
  }
  // Noise is cleared here because a test may have given it tables from QoMMemAlloc. The
  // registries, the data folder and the scenario are global state that would otherwise leak into
  // the next test.
  void TearDown() override {
    QoErr err = 0;
    QoRfNoiseDataClear(&Noise());
    QoRfFreeRegistries(err);
    QoRfSetCommDataDir(nullptr);
    pyxtest::ScenarioBuilder::Remove();
    QoAsCbResetForTest();
    QoUtErrorResetForTest();
  }
  // Returns the scenario's live record, not a copy: tests switch the gas and rain models by
  // writing through this pointer.
  QoTRfCommEnv* Env() {
    QoErr e = 0;
    return reinterpret_cast<QoTRfCommEnv*>(ExecFirst(kScenRf, QO_LOCAL, "GetRFEnv", 0, e));
  }
  QoTRfAtmAbsp* Atm(const char* path) {
    QoErr e = 0;
    return reinterpret_cast<QoTRfAtmAbsp*>(QoUtGetInstData(path, e)) ? OwnAtm(path) : nullptr;
  }
  static QoTRfAtmAbsp* OwnAtm(const char* path) {
    // the object's own record: what GetAtmAbspData answers with Inherit cleared
    QoErr e = 0;
    auto* r = reinterpret_cast<QoTRfAtmAbsp*>(ExecFirst(path, QO_LOCAL, "GetAtmAbspData", 0, e));
    return r;
  }
  // The loss results of one sample between the satellite's transmitter and a receiver.
  std::vector<QoTRfLossResult> Losses(const char* rx, Link& l, double f, QoErr& err) {
    // Each call goes through the whole life of a model list: fetch, prepare for this pair of
    // paths, compute, delete. The results come back in list order, so index 0 is free space, 1 is
    // gas and 2 is rain.
    QoTList* models = QoRfGetLossModelList(err);
    QoRfLossModelsPrepare(models, kSatTx, rx, err);
    QoTRfLinkSample s{kSatTx, &l.tx, rx, &l.rx, 0.0, f};
    std::vector<QoTRfLossResult> out(3);
    EXPECT_EQ(QoRfComputeLossesInto(models, &s, out.data(), 3, err), 3);
    // The list is deleted with an error variable of its own, so that err still holds what the
    // computation reported.
    QoErr e = 0;
    QoUtListDelete(models, e);
    return out;
  }
  QoTAsCentBody* earth = nullptr;
};

TEST(RfFormulas, PublishedAndClosedForms) {
  QoErr e = 0;
  // The value is 20 log10(c / (4 pi r f)), negative because it is a gain. At 10 km and 1 GHz the
  // ratio is about 2.386e-6, which gives -112.448 dB.
  EXPECT_NEAR(QoRfFreeSpaceLossDb(10e3, 1e9, e), -112.4478, 5e-5);
  EXPECT_NEAR(QoRfFreeSpaceLossDb(2000e3, 2.25e9, e), -165.5120, 5e-5);
  // A zero range, a zero frequency and a negative range must each answer 0 with the range error,
  // since the logarithm has no meaning for them.
  const double bad[][2] = {{0, 1e9}, {1e3, 0}, {-5, 1e9}};
  for (const auto& rf : bad) {
    EXPECT_EQ(QoRfFreeSpaceLossDb(rf[0], rf[1], e), 0.0);
    EXPECT_EQ(e, QO_RF_ERR_RANGE);
  }
  // approaching at 7 km/s (a negative range rate) raises 2.2 GHz by 51369.5 Hz
  EXPECT_NEAR(QoRfDopplerFrequency(2.2e9, -7000.0) - 2.2e9, 51369.5, 0.05);
  // The two shifts differ in size because of the second-order term. To first order both are 2.2e9
  // * 7000 / c = 51368.87 Hz, and half the square of v/c adds 0.60 Hz in either direction, giving
  // +51369.47 and -51368.27.
  EXPECT_NEAR(QoRfDopplerFrequency(2.2e9, 7000.0) - 2.2e9, -51368.27, 0.01);
  // a column of range rates: each the one-at-a-time value to the last bit
  const double rates[] = {-7000.0, -0.0, 0.0, 1e-9, 7000.0, 12345.678, -2.9e8};
  double shifted[std::size(rates)];
  // The rates include both signs of zero, a nearly vanishing one and one close to the speed of
  // light. The comparison is exact, so the column form may not reorder the arithmetic in a way
  // that changes the rounding.
  QoRfDopplerFrequencies(2.2e9, rates, int32_t(std::size(rates)), shifted);
  for (size_t i = 0; i < std::size(rates); ++i)
    EXPECT_EQ(shifted[i], QoRfDopplerFrequency(2.2e9, rates[i])) << rates[i];
  // flux density: P + 10 log10(4 pi f^2 / c^2), at 2.25 GHz 28.4993 dB above the power
  EXPECT_NEAR(QoRfFluxDensity(-156.5120, 2.25e9), -128.0127, 5e-5);
  // the solar noise temperature on both sides of its breaks
  EXPECT_EQ(QoRfSunTemperature(0.1e9), 795855.0);
  // The break at 0.14 GHz belongs to the constant part below it.
  EXPECT_EQ(QoRfSunTemperature(0.14e9), 795855.0);
  // Between the breaks the frequency f is in GHz and the logarithm is of 6 (f - 0.1): at 0.15 that
  // is 0.3, and at 100 it is the 599.4 used further down, where 196000 / f becomes 1960.
  EXPECT_NEAR(
      QoRfSunTemperature(0.15e9),
      196000 / 0.15 * (1 + 0.4347826086956522 * std::sin(2.7318196987737333 * std::log(0.3))),
      1e-6);
  EXPECT_NEAR(QoRfSunTemperature(12e9), 10743.5324, 1e-4);
  EXPECT_NEAR(QoRfSunTemperature(100e9),
              1960 * (1 + 0.4347826086956522 * std::sin(2.7318196987737333 * std::log(599.4))),
              1e-9);
  // 100 GHz itself still follows the formula, and just above it the value is a constant.
  EXPECT_EQ(QoRfSunTemperature(100.001e9), 2782.0);
  // Zero and negative ratios give a finite floor, so no infinity or NaN enters later sums of
  // decibels.
  EXPECT_EQ(QoRfToDb(0.0), -1e6);
  EXPECT_EQ(QoRfToDb(-3.0), -1e6);
  EXPECT_DOUBLE_EQ(QoRfToDb(100.0), 20.0);
}

TEST(RfFormulas, LogLogInterpolation) {
  // The last value is negative, so the segment from 10 to 100 has no logarithm and is interpolated
  // linearly: 55 lies halfway between, giving 20 - 25 * 0.5 = 7.5. Outside the table, 0.5 and 200
  // take the end values 2 and -5.
  const double xs[3] = {1, 10, 100}, ys[3] = {2, 20, -5};
  struct Row {
    double x, y;
  };
  // log-log between positive values, linear where one is not, the end values outside
  for (const Row& r : {Row{3.0, 6.0}, Row{10.0, 20.0}, Row{55.0, 20 - 25 * 0.5}, Row{0.5, 2.0},
                       Row{200.0, -5.0}}) {
    double y = 0;
    QoErr e = 0;
    QoRfInterpLogLog(r.x, xs, ys, 3, &y, e);
    EXPECT_NEAR(y, r.y, 1e-12) << r.x;
  }
}

TEST_F(RfEnv, GasAbsorptionAgainstTheScript) {
  std::ifstream in(kDataRf + "gas_reference.txt");
  int rows = 0;
  // Each row holds the frequency in GHz, the elevation in degrees, the vapour density, the
  // temperature in Celsius, and the expected slant and zenith losses in dB. Two more columns
  // follow, a P.676 value and the tolerance allowed against it.
  for (double f, el, rho, t, slant, zen, p676, fit; in >> f >> el >> rho >> t >> slant >> zen;) {
    // The last two columns are read as text and converted by strtod, which accepts "nan", where
    // stream extraction of a double cannot be relied on to do so.
    std::string a, b;
    in >> a >> b;
    p676 = std::strtod(a.c_str(), nullptr);
    fit = std::strtod(b.c_str(), nullptr);
    double z = 0;
    QoErr e = 0;
    EXPECT_NEAR(QoRfGasAbsorption(f * 1e9, el * kDegRf, rho, t, &z, e), slant, 1e-9 * slant) << f;
    EXPECT_EQ(e, 0u);
    EXPECT_NEAR(z, zen, 1e-9 * zen) << f;
    // A row without a finite P.676 value is still held to its slant and zenith figures; only this
    // comparison is skipped.
    if (std::isfinite(p676)) {
      EXPECT_NEAR(z, p676, fit) << f;
    }
    ++rows;
  }
  // Without this count a missing or cut-off reference file would end the loop early and the test
  // would pass having checked little or nothing.
  EXPECT_EQ(rows, 8);
  // The zenith value starts at 1 so that the 0 expected below proves it was written.
  double z = 1;
  QoErr e = 0;
  EXPECT_EQ(QoRfGasAbsorption(60e9, 0.5, 7.5, 20, &z, e), 0.0);  // outside the table
  EXPECT_EQ(z, 0.0);
  EXPECT_EQ(e, 0u);
  // another table at the same frequency answers from its own coefficients, not from those
  // kept for the frequency asked last: constant ones, gamma0 0.01 dB/km and 0.04 dB at zenith
  const double shipped = QoRfGasAbsorption(12e9, 0.5, 7.5, 20, &z, e);
  pyxtest::TempFolder flat;
  flat.write("GACoeff.dat", "2\n1 0.01 0 0 0.04 0 0\n50 0.01 0 0 0.04 0 0\n");
  QoRfSetCommDataDir(flat.path().c_str());
  // The equivalent height is 0.04 / 0.01 = 4 km and the Earth radius used is 8500 km. With sin 0.5
  // = 0.4794 the root is 0.4804, so the slant loss is 0.08 / 0.9598, about 0.0833 dB.
  const double se = std::sin(0.5), want = 2 * 0.04 / (std::sqrt(se * se + 2 * 4.0 / 8500.0) + se);
  EXPECT_NEAR(QoRfGasAbsorption(12e9, 0.5, 7.5, 20, &z, e), want, 1e-12 * want);
  // The two tables must differ clearly at this frequency, otherwise the match above could come
  // from coefficients left over from the shipped one.
  EXPECT_GT(std::fabs(shipped - want), 1e-3 * want);
  QoRfSetCommDataDir(kShipped.c_str());
  EXPECT_EQ(QoRfGasAbsorption(12e9, 0.5, 7.5, 20, &z, e), shipped);
  // a coefficient file that is not there fails every computation, never a silent 0 dB
  pyxtest::TempFolder empty;
  QoRfSetCommDataDir(empty.path().c_str());
  // Two calls are made because a failed load that was remembered as done would let the second one
  // through.
  for (int i = 0; i < 2; ++i) {
    QoRfGasAbsorption(12e9, 0.5, 7.5, 20, &z, e);
    EXPECT_EQ(e, QO_RF_ERR_NOT_FOUND);
  }
  EXPECT_TRUE(pyxtest::Posted("GACoeff.dat"));
  // a short row: error 3 naming the file
  empty.write("GACoeff.dat", "3\n1 2 3 4 5 6 7\n2 1 1 1 1 1 1\n");
  QoRfSetCommDataDir(empty.path().c_str());
  QoRfGasAbsorption(1.5e9, 0.5, 7.5, 20, &z, e);
  EXPECT_EQ(e, QO_RF_ERR_NULL);
  // A count of two billion has to be refused as a bad table, with a different error from the one
  // for a file that runs out of rows.
  empty.write("GACoeff.dat", "2000000000\n");
  QoRfSetCommDataDir(empty.path().c_str());
  QoRfGasAbsorption(1.5e9, 0.5, 7.5, 20, &z, e);
  EXPECT_EQ(e, QO_RF_ERR_TABLE);
}

TEST_F(RfEnv, LossModelsAndTheirLabels) {
  QoErr e = 0;
  QoTList* l = QoRfGetLossModelList(e);
  ASSERT_EQ(QoUtListNumEntries(l, e), 3);
  // Each row gives the name, the loss label and the noise label. Free space adds no noise and so
  // has no third label. The order is the one by which the other tests index their results.
  const char* want[3][3] = {{"Free Space", "Free Space Loss", nullptr},
                            {"Atmos", "Atmos Loss", "Tatmos"},
                            {"Rain", "Rain Loss", "Train"}};
  for (int i = 0; i < 3; ++i) {
    // List entries are counted from 1, hence i + 1.
    auto* m = static_cast<QoTRfLossModel*>(QoUtListGetNthEntry(i + 1, l, e));
    EXPECT_STREQ(m->name, want[i][0]);
    EXPECT_STREQ(m->lossLabel, want[i][1]);
    if (want[i][2])
      EXPECT_STREQ(m->tempLabel, want[i][2]);
    else
      EXPECT_EQ(m->tempLabel, nullptr);
  }
  QoUtListDelete(l, e);
  QoRfLossModelsPrepare(nullptr, kSatTx, kFacRx, e);
  EXPECT_EQ(e, QO_RF_ERR_ARG);
}

TEST_F(RfEnv, LossesOfAGroundLink) {
  const double fac[3] = {40 * kDegRf, -100 * kDegRf, 100.0},
               sat[3] = {42 * kDegRf, -98 * kDegRf, 800e3};
  Link l;
  l.Set(earth, sat, fac);
  const double f = 12e9;
  QoErr e = 0;
  // free space only while gas and rain are off; the static receiver still gets the sky noise
  Env()->useGasAbsorbModel = 0;
  auto r = Losses(kFacRx, l, f, e);
  EXPECT_EQ(e, 0u);
  // Results are linear power ratios, not decibels. This is the amplitude ratio, which is squared
  // for the comparison.
  const double fsl = QO_RF_C / (4 * kPiRf * l.rx.range * f);
  EXPECT_NEAR(r[0].factor, fsl * fsl, 1e-12 * fsl * fsl);
  EXPECT_EQ(r[1].factor, 1.0);
  EXPECT_GT(r[1].temperature, 0.0);
  EXPECT_EQ(r[2].factor, 1.0);
  // with gas on: the facility's own atmosphere once Inherit is cleared, else the scenario's
  Env()->useGasAbsorbModel = 1;
  QoTRfAtmAbsp* own = OwnAtm(kFac);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->inherit, 1);
  QoTRfAtmAbsp* scen = OwnAtm(kScenRf);
  // The scenario gets 12 and 25 and the facility 3 and 5, so a loss computed from the wrong record
  // shows up as a clear mismatch.
  scen->swvc = 12.0;
  scen->temperature = 25.0;
  const char* ground = nullptr;
  double lla[3], el = 0;
  QoTRfLinkSample s{kSatTx, &l.tx, kFacRx, &l.rx, 0.0, f};
  // The elevation found here feeds the expected gas loss below, so that both sides of the
  // comparison use the same angle.
  ASSERT_EQ(QoRfFindGroundEnd(&s, 5000.0, &ground, lla, &el, e), 1);
  EXPECT_STREQ(ground, kFacRx);
  EXPECT_NEAR(lla[2], 100.0, 1e-6);
  double z = 0;
  for (int inherit : {1, 0}) {
    own->inherit = inherit;
    own->swvc = 3.0;
    own->temperature = 5.0;
    const QoTRfAtmAbsp& used = inherit ? *scen : *own;
    const double a = QoRfGasAbsorption(f, el, used.swvc, used.temperature, &z, e);
    r = Losses(kFacRx, l, f, e);
    // A loss of a dB becomes the factor 10^(-0.1 a); 3 dB, for instance, leaves about half the
    // power.
    EXPECT_NEAR(r[1].factor, std::pow(10.0, -0.1 * a), 1e-14) << inherit;
    // An absorbing medium radiates the share it absorbs times its temperature in kelvin. A factor
    // of 0.9 at 25 C would give 0.1 * 298.15, about 29.8 K.
    EXPECT_NEAR(r[1].temperature, (1 - r[1].factor) * (used.temperature + 273.15), 1e-9) << inherit;
  }
  // an antenna noise file takes the place of the sky noise
  Noise().useNoiseFile = 1;
  r = Losses(kFacRx, l, f, e);
  // The gas still weakens the signal; only its noise is given up to the file, so that the sky is
  // not counted twice.
  EXPECT_LT(r[1].factor, 1.0);
  EXPECT_EQ(r[1].temperature, 0.0);
  Noise().useNoiseFile = 0;
  // both ends above GasAbsorbHeight: no Atmos and no Rain
  Env()->useRainModel = 1;
  Link high;
  const double sat2[3] = {41 * kDegRf, -99 * kDegRf, 600e3};
  high.Set(earth, sat, sat2);
  r = Losses(kSatRx, high, f, e);
  EXPECT_EQ(r[1].factor, 1.0);
  EXPECT_EQ(r[1].temperature, 0.0);
  EXPECT_EQ(r[2].factor, 1.0);
  EXPECT_EQ(r[2].temperature, 0.0);
  // The sample s is still the ground link. With the limit lowered to 50 m the facility at 100 m
  // lies above it, so neither end counts as ground.
  EXPECT_EQ(QoRfFindGroundEnd(&s, 50.0, &ground, lla, &el, e), 0);
}

// One link's models over samples whose ground end moves (a vehicle on the ground): each
// sample's gas loss and sky noise are those of its own position, as from models prepared
// afresh for it, though the link keeps a ground site's conversion from sample to sample.
TEST_F(RfEnv, AGroundEndThatMovesIsTakenWhereItIs) {
  const double sat[3] = {42 * kDegRf, -98 * kDegRf, 800e3};
  const double a[3] = {40 * kDegRf, -100 * kDegRf, 100.0},
               b[3] = {38 * kDegRf, -103 * kDegRf, 900.0};
  QoErr e = 0;
  Env()->useGasAbsorbModel = 1;
  QoTList* models = QoRfGetLossModelList(e);
  QoRfLossModelsPrepare(models, kSatTx, kFacRx, e);
  std::vector<double> gas;
  // The sequence covers staying in place, moving, returning to an earlier place and moving again,
  // so a conversion kept from the previous sample but not checked against its position would be
  // caught.
  for (const double* g : {a, a, b, a, b}) {
    Link l;
    l.Set(earth, sat, g);
    QoTRfLinkSample s{kSatTx, &l.tx, kFacRx, &l.rx, 0.0, 12e9};
    std::vector<QoTRfLossResult> kept(3);
    ASSERT_EQ(QoRfComputeLossesInto(models, &s, kept.data(), 3, e), 3);
    // Losses prepares a new list for each sample, so nothing kept in the long-lived list can reach
    // these values.
    const std::vector<QoTRfLossResult> fresh = Losses(kFacRx, l, 12e9, e);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(kept[size_t(k)].factor, fresh[size_t(k)].factor) << k;
      EXPECT_EQ(kept[size_t(k)].temperature, fresh[size_t(k)].temperature) << k;
    }
    gas.push_back(kept[1].factor);
  }
  // the two places see the satellite at different elevations
  EXPECT_LT(gas[0], 1.0);
  EXPECT_NE(gas[0], gas[2]);
  EXPECT_EQ(gas[0], gas[3]);
  QoUtListDelete(models, e);
}

// The models over a block of samples give each sample what they give it alone, bit for bit,
// with the gas and rain models on: a satellite high over the facility, on either side of its
// horizon and near it, below it (where the search skips the elevation), on the far side, the ends
// at one point (the free-space loss refused, the transmitter's end the ground end) and the
// satellite again; the refusal is posted as often as sample by sample.
TEST_F(RfEnv, LossesOverABlockAreThoseSampleBySample) {
  pyxtest::TempFolder dir;
  for (const char* n : {"CCIRMap.dat", "CCIRRates.dat", "Isotherms.dat", "SpecAtten.dat"})
    dir.write(n, pyxtest::TempFolder::read(kDataRf + "rain/" + n));
  dir.write("GACoeff.dat", pyxtest::TempFolder::read(kShipped + "/GACoeff.dat"));
  QoRfSetCommDataDir(dir.path().c_str());
  Env()->useGasAbsorbModel = 1;
  Env()->useRainModel = 1;
  Env()->rainModel = 1;
  const double fac[3] = {40 * kDegRf, -100 * kDegRf, 100.0};
  // along the meridian, 800 km up: the horizon is 27.3 degrees away
  const double sats[][3] = {
      {41 * kDegRf, -101 * kDegRf, 800e3},   {66 * kDegRf, -100 * kDegRf, 800e3},
      {67.3 * kDegRf, -100 * kDegRf, 800e3}, {69 * kDegRf, -100 * kDegRf, 800e3},
      {-40 * kDegRf, 80 * kDegRf, 800e3},    {40 * kDegRf, -100 * kDegRf, 100.0},
      {41 * kDegRf, -101 * kDegRf, 800e3}};
  constexpr size_t kN = std::size(sats);
  QoErr e = 0;
  QoTList* alone = QoRfGetLossModelList(e);
  QoTList* block = QoRfGetLossModelList(e);
  QoRfLossModelsPrepare(alone, kSatTx, kFacRx, e);
  QoRfLossModelsPrepare(block, kSatTx, kFacRx, e);
  ASSERT_TRUE(QoRfLossModelsBlockable(block));
  void* seeker = QoRfLossGroundSeeker(block);
  ASSERT_NE(seeker, nullptr);
  std::vector<double> want, distance(kN), lla(3 * kN), el(kN);
  std::vector<int32_t> ground(kN);
  std::vector<QoTIvStateCache> txs(kN), rxs(kN);
  pyxtest::Posts().clear();
  for (size_t i = 0; i < kN; ++i) {
    Link l;
    l.Set(earth, sats[i], fac);
    txs[i] = l.tx, rxs[i] = l.rx;
    QoTRfLinkSample s{kSatTx, &l.tx, kFacRx, &l.rx, 0.0, 14e9};
    QoTRfLossResult one[3];
    ASSERT_EQ(QoRfComputeLossesInto(alone, &s, one, 3, e), 3);
    for (const QoTRfLossResult& r : one) want.insert(want.end(), {r.factor, r.temperature});
    const double* p = l.rx.relPosition;
    distance[i] = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    ground[i] = QoRfLossGroundEnd(seeker, &s, &lla[3 * i], &el[i], e);
  }
  const size_t refusedAlone = pyxtest::Posts().size();
  EXPECT_GT(refusedAlone, 0u);
  // the ground ends of the block at once, from a seeker of its own: the same, to the bit
  {
    QoTList* once = QoRfGetLossModelList(e);
    QoRfLossModelsPrepare(once, kSatTx, kFacRx, e);
    std::vector<int32_t> g(kN, 7);
    std::vector<double> p(3 * kN, 7.0), v(kN, 7.0), times(kN, 0.0);
    QoRfLossGroundEnds(QoRfLossGroundSeeker(once), kSatTx, txs.data(), kFacRx, rxs.data(),
                       times.data(), int32_t(kN), g.data(), p.data(), v.data(), nullptr);
    EXPECT_EQ(g, ground);
    EXPECT_EQ(std::memcmp(p.data(), lla.data(), sizeof(double) * p.size()), 0);
    EXPECT_EQ(std::memcmp(v.data(), el.data(), sizeof(double) * v.size()), 0);
    QoUtListDelete(once, e);
  }
  pyxtest::Posts().clear();
  std::vector<double> factors(3 * kN, -1.0), temps(3 * kN, -1.0);
  const QoTRfLossBlock b{int32_t(kN), distance.data(), nullptr, 14e9,  ground.data(),
                         lla.data(),  el.data(),       kSatTx,  kFacRx};
  EXPECT_EQ(QoRfComputeLossBlock(block, b, factors.data(), temps.data(), 3, e), 3);
  EXPECT_EQ(e, QO_RF_ERR_RANGE);
  EXPECT_EQ(pyxtest::Posts().size(), refusedAlone);
  for (size_t i = 0; i < kN; ++i)
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(factors[3 * i + k], want[6 * i + 2 * k]) << "sample " << i << " model " << k;
      EXPECT_EQ(temps[3 * i + k], want[6 * i + 2 * k + 1]) << "sample " << i << " model " << k;
    }
  // what the samples were: the satellite's end the ground end only where the ends meet; gas
  // and rain over the facility, none where the satellite is below its horizon
  EXPECT_EQ(ground, (std::vector<int32_t>{1, 1, 1, 1, 1, 0, 1}));
  EXPECT_GT(el[1], 0.0);
  EXPECT_LT(el[1], 0.05);
  EXPECT_EQ(el[3], -kPiRf / 2);
  EXPECT_EQ(el[4], -kPiRf / 2);
  EXPECT_LT(factors[3 * 0 + 1], 1.0);
  EXPECT_LT(factors[3 * 0 + 2], 1.0);
  EXPECT_LT(factors[3 * 1 + 2], 1.0);
  EXPECT_EQ(factors[3 * 4 + 1], 1.0);
  EXPECT_EQ(factors[3 * 4 + 2], 1.0);
  EXPECT_EQ(factors[3 * 5 + 0], 1.0);  // refused
  QoUtListDelete(alone, e);
  QoUtListDelete(block, e);
}

TEST_F(RfEnv, RainLossAtTheGroundEnd) {
  // The loss models read from a single data folder, so the rain tables of the test data and the
  // shipped gas coefficients are copied into one place.
  pyxtest::TempFolder dir;
  for (const char* n : {"CCIRMap.dat", "CCIRRates.dat", "CraneMap.dat", "CraneRates.dat",
                        "Isotherms.dat", "SpecAtten.dat"})
    dir.write(n, pyxtest::TempFolder::read(kDataRf + "rain/" + n));
  dir.write("GACoeff.dat", pyxtest::TempFolder::read(kShipped + "/GACoeff.dat"));
  QoRfSetCommDataDir(dir.path().c_str());
  const double fac[3] = {40 * kDegRf, -100 * kDegRf, 100.0},
               sat[3] = {41 * kDegRf, -101 * kDegRf, 800e3};
  Link l;
  l.Set(earth, sat, fac);
  QoErr e = 0;
  Env()->useRainModel = 1;
  Env()->rainModel = 1;
  OwnAtm(kScenRf)->temperature = 10.0;
  const char* ground = nullptr;
  double lla[3], el = 0;
  QoTRfLinkSample s{kSatTx, &l.tx, kFacRx, &l.rx, 0.0, 14e9};
  ASSERT_EQ(QoRfFindGroundEnd(&s, 5000.0, &ground, lla, &el, e), 1);
  const char* region = QoRfRainRegion(lla[0], lla[1], 1, e);
  ASSERT_NE(region, nullptr);
  const double a = QoRfRainCCIR1983(14e9, region, lla[0], lla[1], lla[2], el, 0.01, e);
  // Guards the comparison below: with a loss near 0 dB the factor would be close to 1 whether or
  // not the rain was computed.
  EXPECT_GT(a, 0.5);
  auto r = Losses(kFacRx, l, 14e9, e);
  EXPECT_EQ(e, 0u);
  EXPECT_NEAR(r[2].factor, std::pow(10.0, -0.1 * a), 1e-14);
  EXPECT_NEAR(r[2].temperature, (10.0 + 273.15) * (1 - r[2].factor), 1e-9);
  // the satellite on the facility's horizon, where every access begins and ends (the
  // search leaves its edges a hair either side): the 0 degree path of
  // tools/make_comm_reference.py (tests/data/comm/rain_reference.txt), CCIR 1983 and then
  // Crane 1982, not a rain loss of 0 dB
  for (double hair : {-1e-6, 0.0, 1e-6}) {
    // A copy of the overhead link keeps the receiver's position, attitude and central body; only
    // the transmitter is moved.
    Link h = l;
    const double east[3] = {-std::sin(fac[1]), std::cos(fac[1]), 0.0};
    const double up[3] = {std::cos(fac[0]) * std::cos(fac[1]), std::cos(fac[0]) * std::sin(fac[1]),
                          std::sin(fac[0])};
    for (int k = 0; k < 3; ++k) {
      // The satellite is put 1500 km from the receiver, due east and raised by hair radians. As up
      // is the geodetic normal, the elevation found must equal hair, slightly below the horizon
      // included.
      h.tx.position[k] =
          h.rx.position[k] + 1500e3 * (std::cos(hair) * east[k] + std::sin(hair) * up[k]);
      h.tx.relPosition[k] = h.rx.position[k] - h.tx.position[k];
      h.rx.relPosition[k] = -h.tx.relPosition[k];
    }
    h.tx.range = h.rx.range = 1500e3;
    QoTRfLinkSample hs{kSatTx, &h.tx, kFacRx, &h.rx, 0.0, 14e9};
    ASSERT_EQ(QoRfFindGroundEnd(&hs, 5000.0, &ground, lla, &el, e), 1);
    EXPECT_NEAR(el, hair, 1e-9);
    // Model 1 is CCIR 1983 and model 0 is Crane 1982, each with its loss in dB.
    for (auto [model, want] : {std::pair{1, 49.868840948053091}, std::pair{0, 20.60480035812223}}) {
      Env()->rainModel = model;
      auto hr = Losses(kFacRx, h, 14e9, e);
      EXPECT_EQ(e, 0u) << model;
      EXPECT_NEAR(-10 * std::log10(hr[2].factor), want, 1e-4 * want) << model << " at " << hair;
    }
    Env()->rainModel = 1;
  }
  // the receiver's rain switch, then the scenario's
  Rain().rainModel = 0;
  EXPECT_EQ(Losses(kFacRx, l, 14e9, e)[2].factor, 1.0);
  Rain().rainModel = 1;
  Env()->useRainModel = 0;
  EXPECT_EQ(Losses(kFacRx, l, 14e9, e)[2].factor, 1.0);
  // a missing climate map fails the loss rather than giving 0 dB
  pyxtest::TempFolder empty;
  QoRfSetCommDataDir(empty.path().c_str());
  Env()->useRainModel = 1;
  // The results are dropped on purpose: only the error and the message naming the map are of
  // interest.
  Losses(kFacRx, l, 14e9, e);
  EXPECT_EQ(e, QO_RF_ERR_NOT_FOUND);
  EXPECT_TRUE(pyxtest::Posted("CCIRMap.dat"));
  // CCIR 1983 chosen and only its files at hand: the rain of the chosen model, and not a word
  // of the other's files
  pyxtest::TempFolder ccir;
  for (const char* n : {"CCIRMap.dat", "CCIRRates.dat", "SpecAtten.dat"})
    ccir.write(n, pyxtest::TempFolder::read(kDataRf + "rain/" + n));
  ccir.write("GACoeff.dat", pyxtest::TempFolder::read(kShipped + "/GACoeff.dat"));
  QoRfSetCommDataDir(ccir.path().c_str());
  // The missing-map message posted a moment ago must go, so that the checks below see only what
  // this run posts.
  pyxtest::Posts().clear();
  r = Losses(kFacRx, l, 14e9, e);
  EXPECT_EQ(e, 0u);
  EXPECT_NEAR(r[2].factor, std::pow(10.0, -0.1 * a), 1e-14);
  // The streamed text is evaluated only when the check fails, and then at least one message
  // exists, so front() is not called on an empty list.
  EXPECT_FALSE(pyxtest::Posted("Crane")) << pyxtest::Posts().front().text;
  EXPECT_FALSE(pyxtest::Posted("Isotherms"));
}

TEST_F(RfEnv, CommEnvAndAtmAbspBlocks) {
  QoTRfCommEnv env{1, 1234.5, 1, 1};
  // Written accepts no capturing lambda, so the record is reached through this static pointer. It
  // points at the local env, which lets the later assignment to env change what is written.
  static QoTRfCommEnv* saved;
  saved = &env;
  const std::string text = Written([](FILE* f) { QoRfCommEnvWrite(f, saved); });
  EXPECT_EQ(
      text,
      "\tUseGasAbsorbModel    Yes\n\tGasAbsorbHeight      1234.500000\n\tUseRainModel         Yes\n"
      "\tRainModel            CCIR1983\n");
  QoTRfCommEnv back{0, 5000, 0, 0};
  // The word after the END line checks where the reader stops: it must consume its own block and
  // leave the rest for whoever reads next.
  FILE* f = Reader(text + "    END CommEnv\nNEXT");
  QoRfCommEnvRead(f, &back);
  char w[16];
  EXPECT_EQ(std::fscanf(f, "%15s", w), 1);
  EXPECT_STREQ(w, "NEXT");
  std::fclose(f);
  EXPECT_EQ(back.useGasAbsorbModel, 1);
  EXPECT_EQ(back.gasAbsorbHeight, 1234.5);
  EXPECT_EQ(back.useRainModel, 1);
  EXPECT_EQ(back.rainModel, 1);
  // With both switches off, the height and the rain model are left out of the block, as they have
  // no effect.
  env = QoTRfCommEnv{0, 5000, 0, 0};
  EXPECT_EQ(Written([](FILE* f) { QoRfCommEnvWrite(f, saved); }),
            "\tUseGasAbsorbModel    No\n\tUseRainModel         No\n");
  // Inherit saves one line on an object and never on the scenario
  QoErr e = 0;
  struct Case {
    const char* path;
    const char* text;
  };
  // The facility has a scenario to inherit from and saves nothing more than that. The scenario has
  // no parent to take values from, so it writes No along with its own figures.
  for (const Case& c :
       {Case{kFac, "\tInherit          Yes\n"}, Case{kScenRf,
                                                     "\tInherit          No\n\tSWVC             "
                                                     "7.500000\n\tTemperature      20.000000\n"}}) {
    FILE* out = std::tmpfile();
    QoTDbExtSaveRequest req{c.path, "", out, 0, 0};
    ExecFirst(c.path, QO_LOCAL, "SaveAtmAbspExt", reinterpret_cast<QoWord>(&req), e);
    std::rewind(out);
    std::string s;
    for (int ch; (ch = std::fgetc(out)) != EOF;) s.push_back(static_cast<char>(ch));
    std::fclose(out);
    EXPECT_EQ(s, c.text) << c.path;
  }
  // The keyword value is in lower case and the temperature negative, so the loader must ignore
  // case and accept a sign.
  FILE* in = Reader("Inherit no\nSWVC 3.25\nTemperature -4.5\nEND AtmAbsp\n");
  QoTDbExtLoadRequest lr{kFac, "", in, 0};
  ExecFirst(kFac, QO_LOCAL, "LoadAtmAbspExt", reinterpret_cast<QoWord>(&lr), e);
  std::fclose(in);
  const QoTRfAtmAbsp* a = OwnAtm(kFac);
  EXPECT_EQ(a->inherit, 0);
  EXPECT_EQ(a->swvc, 3.25);
  EXPECT_EQ(a->temperature, -4.5);
}

TEST(RfLists, GainLossBlocksAndCopies) {
  QoTRfGainLoss g{QoUtFileNewText("Cable run"), -1.5};
  FILE* f = std::tmpfile();
  QoErr e = 0;
  QoRfGainLossWrite(f, &g, e);
  std::rewind(f);
  char w[32];
  // Skips the two words of the block header, since the reader expects to start after it. Both go
  // into the same buffer because neither is needed.
  ASSERT_EQ(std::fscanf(f, "%31s %31s", w, w), 2);
  QoTRfGainLoss back{nullptr, 0};
  QoRfGainLossRead(f, &back, e);
  std::fclose(f);
  EXPECT_STREQ(back.description, "Cable run");
  EXPECT_EQ(back.value, -1.5);
  QoTList* l = QoUtListCreate(QoRfGainLossFree, nullptr, QO_LIST_APPEND, e);
  auto* a = QoMMemNew<QoTRfGainLoss>(e);
  *a = back;
  // The list now owns the description that back pointed to and frees it through QoRfGainLossFree,
  // so back must not release it as well.
  QoUtListAddEntry(a, l, e);
  auto* b = QoMMemNew<QoTRfGainLoss>(e);
  *b = QoTRfGainLoss{QoUtFileNewText("Filter"), -0.5};
  QoUtListAddEntry(b, l, e);
  QoTList* c = QoRfGainLossListCopy(l, e);
  // The source list goes before the copy is looked at; a copy that shared its descriptions would
  // now point at freed memory.
  QoUtListDelete(l, e);
  ASSERT_EQ(QoUtListNumEntries(c, e), 2);
  EXPECT_STREQ(static_cast<QoTRfGainLoss*>(QoUtListGetNthEntry(2, c, e))->description, "Filter");
  // The gains add in decibels: -1.5 and -0.5 make -2 dB, a factor of 10^-0.2, about 0.631.
  EXPECT_NEAR(QoRfGainLossFactor(c), std::pow(10.0, -0.2), 1e-15);
  QoUtListDelete(c, e);
  // This description was never put in a list, so it has to be freed by hand.
  QoMMemFree(g.description, e);
  EXPECT_EQ(QoRfGainLossListCopy(nullptr, e), nullptr);
  EXPECT_EQ(e, QO_RF_ERR_NULL);
}

TEST(RfLists, AntennaNoiseFiles) {
  pyxtest::CapturePosts();
  QoTRfNoiseData n{};
  // The file name plays no part in reading, as the stream is already open; it is there so that
  // error messages can name the file.
  n.fileName = QoUtFileNewText("sky.noise");
  QoErr e = 0;
  FILE* f = Reader("# sky\nBEGIN Noise\nNumberOfPoints 3\n0 150\n10 60\n90 10\nEND Noise\n");
  QoRfReadAntennaNoiseFile(f, &n, e);
  std::fclose(f);
  ASSERT_EQ(e, 0u);
  ASSERT_EQ(n.count, 3);
  EXPECT_EQ(n.temperatures[1], 60.0);
  struct Row {
    const char* text;
    const char* why;
  };
  // The rows are too few pairs, falling elevations, a negative count, a count beyond 32 bits and a
  // block with no count. Each must be refused with a message that gives the reason.
  for (const Row& r :
       {Row{"NUMBEROFPOINTS 4\n0 150\n10 60\n", "2 of the 4 pairs"},
        Row{"NUMBEROFPOINTS 2\n10 150\n0 60\n", "not ascending"},
        Row{"NUMBEROFPOINTS -1\n", "NUMBEROFPOINTS"},
        Row{"NUMBEROFPOINTS 99999999999\n", "NUMBEROFPOINTS"}, Row{"END\n", "no NUMBEROFPOINTS"}}) {
    pyxtest::Posts().clear();
    f = Reader(r.text);
    QoRfReadAntennaNoiseFile(f, &n, e);
    std::fclose(f);
    EXPECT_EQ(e, QO_RF_ERR_TABLE) << r.text;
    // The three points read earlier must be gone as well, so that a failed read never leaves an
    // old table in use.
    EXPECT_EQ(n.count, 0);
    EXPECT_TRUE(pyxtest::Posted("sky.noise")) << r.text;
    EXPECT_TRUE(pyxtest::Posted(r.why)) << r.text;
  }
  QoRfNoiseDataClear(&n);
  QoMMemFree(n.fileName, e);
  QoUtErrorResetForTest();
}

class NoiseTemp : public RfEnv {
 protected:
  // A receiver far out on the Sun's side, attitude equal to the fixed axes.
  void SetUp() override {
    // The base class must run first: it creates the Earth that the calls below need, and it fills
    // Noise, which is overwritten at the end.
    RfEnv::SetUp();
    QoErr e = 0;
    double si[3];
    QoAsCbSunPos(earth, 0.0, si, nullptr, e);
    QoAsCbInertialToFixed1Pt(earth, si, nullptr, 0.0, sun, nullptr, e);
    const double n = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    for (int k = 0; k < 3; ++k) {
      // The receiver sits 40000 km from the Earth's centre on the line to the Sun, so the Sun and
      // the Earth lie in opposite directions from it.
      rx.position[k] = 4e7 * sun[k] / n;
      toSun[k] = sun[k] - rx.position[k];
    }
    rx.centralBody = earth;
    rx.attitude[3] = 1;
    rx.attFrame = 1;
    // The request holds pointers to rx and Noise(), so a test can change either one and call Gt
    // again without rebuilding it. The figures are 12 GHz, a 290 K reference, a 1 dB noise figure
    // and a 3 dB gain.
    req = QoTRcGtRequest{&rx, 0.0, 12e9, 290.0, 1.0, 0, 3.0, 0, &Noise(), nullptr, nullptr, 0};
    // All noise sources start switched off, and each test turns on just the one it measures.
    Noise() = QoTRfNoiseData{0, 0, 0, 0, nullptr, nullptr, 0, nullptr};
  }
  QoTRfGtResult Gt() {
    QoTRfGtResult out{};
    QoErr e = 0;
    QoRfAntennaNoiseTemperature(kFacRx, nullptr, &req, &out, e);
    EXPECT_EQ(e, 0u);
    return out;
  }
  // The link along d turned by `turn` towards a direction across it.
  void LinkAlong(const double* d, double turn) {
    const double dn = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double u[3] = {d[0] / dn, d[1] / dn, d[2] / dn};
    // The product of u with (u1, -u0, 0) is zero, so this is at right angles to u. Its length is
    // divided out below, which would fail for u along z, where it vanishes.
    double c[3] = {u[1], -u[0], 0};  // across u (u is not along z here)
    const double cn = std::hypot(c[0], c[1]);
    for (int k = 0; k < 3; ++k)
      rx.relPosition[k] = 1e6 * (std::cos(turn) * u[k] + std::sin(turn) * c[k] / cn);
  }
  // Makes a pattern of 0 dB in every direction, for which the noise from a body is simply the
  // share of the sphere it covers. The caller frees the antenna, and then the types registered
  // here.
  QoTAntenna* IsoAntenna() {
    QoErr e = 0;
    QoAntennaRegisterBuiltinTypes(e);
    QoTAntenna* a = QoAntennaNew("RectangularPattern", nullptr, e);
    *static_cast<QoTAntRectData*>(a->data) = QoTAntRectData{0.0, 0.0, 1.0, 1.0};
    return a;
  }
  QoTIvStateCache rx{};
  double sun[3], toSun[3];
  QoTRcGtRequest req{};
};

TEST_F(NoiseTemp, ReceiverTemperatureAndTheSun) {
  LinkAlong(toSun, 0.5);
  QoTRfGtResult g = Gt();
  EXPECT_NEAR(g.tEquivalent, 75.088, 5e-4);  // (10^0.1 - 1) 290
  EXPECT_EQ(g.tAntenna, 0.0);
  // G/T is the gain less the temperature in decibels: 3 - 18.756, about -15.756 dB/K.
  EXPECT_NEAR(g.gt, 3.0 - 10 * std::log10(g.tEquivalent), 1e-12);
  EXPECT_EQ(g.gain, 3.0);
  Noise().sunNoise = 1;
  const double dist = std::sqrt(toSun[0] * toSun[0] + toSun[1] * toSun[1] + toSun[2] * toSun[2]);
  QoErr e = 0;
  // The angle the Sun's radius fills as seen from the receiver. A link half of it off the centre
  // takes the full solar temperature, and one and a half times it takes none.
  const double radius = std::asin(QoAsGetSunRadius(e) / dist);
  LinkAlong(toSun, 0.5 * radius);
  EXPECT_NEAR(Gt().tSun, QoRfSunTemperature(12e9), 1e-9);
  LinkAlong(toSun, 1.5 * radius);
  EXPECT_EQ(Gt().tSun, 0.0);
  // with an isotropic antenna the Sun's disc holds (1 - cos r) / 2 of it, halved by polarization
  QoTAntenna* iso = IsoAntenna();
  req.antenna = iso;
  req.antennaFlag = 1;
  g = Gt();
  EXPECT_NEAR(g.tSun, QoRfSunTemperature(12e9) * (1 - std::cos(radius)) / 2, 1e-9 * g.tSun);
  // The gain now comes from the antenna and no longer from the 3 dB in the request.
  EXPECT_NEAR(g.gain, 0.0, 1e-12);
  req.polarization = 1;
  EXPECT_NEAR(Gt().tSun, g.tSun / 2, 1e-9 * g.tSun);
  req.polarization = 0;
  // the Earth's disc about the nadir
  Noise().sunNoise = 0;
  Noise().earthNoise = 1;
  const double r = 4e7;
  g = Gt();
  // The covered share of the sphere is (1 - cos a) / 2, with a the angular radius of the Earth.
  // For a radius near 6378 km, a is about 0.160 rad and the noise about 1.86 K.
  EXPECT_NEAR(g.tEarth, 290.0 * (1 - std::cos(std::asin(earth->RefDistance / r))) / 2, 1e-9);
  EXPECT_NEAR(g.tAntenna, g.tEarth, 1e-12);
  EXPECT_NEAR(g.gt, -10 * std::log10(g.tEquivalent), 1e-12);
  QoErr fe = 0;
  // The request's pointer and flag are cleared straight after, since the later Gt calls would
  // otherwise use the freed antenna.
  QoAntennaFree(iso, fe);
  req.antenna = nullptr;
  req.antennaFlag = 0;
  // without an antenna: the whole reference temperature when the link meets the Earth
  const double down[3] = {-rx.position[0], -rx.position[1], -rx.position[2]};
  LinkAlong(down, 0.0);
  EXPECT_EQ(Gt().tEarth, 290.0);
  // Pointing at the Sun means pointing away from the Earth here, so the link misses it and the
  // term is zero.
  LinkAlong(toSun, 0.0);
  EXPECT_EQ(Gt().tEarth, 0.0);
  QoAntennaFreeTypes(fe);
}

TEST_F(NoiseTemp, GroundReceiverWithLossesAndANoiseTable) {
  const double fac[3] = {40 * kDegRf, -100 * kDegRf, 0.0};
  QoErr e = 0;
  QoAsCb1PtLLAToCart(earth, fac, nullptr, rx.position, nullptr, e);
  // the link 20 degrees above the local horizontal, to the north
  double up[3];
  // The geodetic normal is used, not the direction from the Earth's centre, so that the 20 degrees
  // are measured from the true local horizontal.
  QoAsCbSurfNormDetic(earth, fac[0], fac[1], up, e);
  const double north[3] = {-std::sin(fac[0]) * std::cos(fac[1]),
                           -std::sin(fac[0]) * std::sin(fac[1]), std::cos(fac[0])};
  for (int k = 0; k < 3; ++k)
    rx.relPosition[k] = 1e6 * (std::cos(20 * kDegRf) * north[k] + std::sin(20 * kDegRf) * up[k]);
  Noise().staticParent = 1;
  Noise().earthNoise = 0;
  QoTRfLossResult losses[3] = {{const_cast<char*>("Free Space"), 1e-18, 0.0},
                               {const_cast<char*>("Atmos"), 0.9, 28.0},
                               {const_cast<char*>("Rain"), 0.5, 140.0}};
  req.losses = losses;
  req.lossCount = 3;
  // sky and rain; the link above the horizon does not meet the Earth
  QoTRfGtResult g = Gt();
  EXPECT_EQ(g.tEarth, 0.0);
  // Free space carries no temperature of its own, so only the gas and the rain add up, to 168 K.
  EXPECT_NEAR(g.tAntenna, 28.0 + 140.0, 1e-9);
  req.polarization = 1;
  g = Gt();
  EXPECT_NEAR(g.tAntenna, 14.0 + 70.0, 1e-9);
  EXPECT_EQ(losses[1].temperature, 14.0);  // halved in place
  req.polarization = 0;
  // The temperatures are put back because the polarized run changed them, and a further call would
  // start from the halved values.
  losses[1].temperature = 28.0;
  losses[2].temperature = 140.0;
  // a noise table replaces the sky and the Earth: order-3 Lagrange at 20 degrees
  Noise().useNoiseFile = 1;
  const double el[4] = {0, 10, 30, 90}, tk[4] = {100, 50, 20, 10};
  Noise().count = 4;
  // The tables come from QoMMemAlloc because TearDown releases them through QoRfNoiseDataClear;
  // local arrays could not be given up that way.
  Noise().elevations = static_cast<double*>(QoMMemAlloc(4, sizeof(double), e));
  Noise().temperatures = static_cast<double*>(QoMMemAlloc(4, sizeof(double), e));
  std::memcpy(Noise().elevations, el, sizeof el);
  std::memcpy(Noise().temperatures, tk, sizeof tk);
  double sky = 0;
  // Works out the Lagrange value independently. At 20 degrees the weights are -0.2593, 0.875,
  // 0.3889 and -0.0046, which sum to 1 and give about 25.56 K.
  for (int a = 0; a < 4; ++a) {
    double w = 1;
    for (int b = 0; b < 4; ++b)
      if (a != b) w *= (20.0 - el[b]) / (el[a] - el[b]);
    sky += w * tk[a];
  }
  g = Gt();
  // The table takes the place of the 28 K from the gas, but the 140 K from the rain is still
  // added, about 165.56 K in all.
  EXPECT_NEAR(g.tAntenna, sky + 140.0, 1e-9);
  EXPECT_EQ(g.tEarth, 0.0);
}

}  // namespace
