// Transmitters and receivers on a small scenario tree: getters and the link computation as
// one table, per-object answers, the re-transmitter's output, and the ".x" and ".r" files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "../../platform/TempFolder.h"
#include "CommStubs.h"
#include "addons/comm/QoRcCnstr.h"
#include "addons/comm/QoXmtr.h"
#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestScenario.h"

namespace {

const char* kScenXmtr = "/Application/PYX/Scenario/s1";
// These strings build on one another, and initialisation inside one file runs from top to bottom.
// A path must therefore stay below the path it is made from: kTxXmtr needs kSatXmtr to be filled
// already.
const std::string kFacXmtr = std::string(kScenXmtr) + "/Facility/f1";
const std::string kSatXmtr = std::string(kScenXmtr) + "/Satellite/v1";
const std::string kTxXmtr = kSatXmtr + "/Transmitter/t1";
const std::string kTx2 = kSatXmtr + "/Transmitter/t2";
const std::string kRxFac = kFacXmtr + "/Receiver/r1";
const std::string kRxSat = kSatXmtr + "/Receiver/r2";

using commtest::FreeOwn;
using commtest::Own;

class Radio : public pyxtest::ObjectTest {
 protected:
  void SetUp() override {
    pyxtest::CapturePosts();
    pyxtest::ScenarioBuilder b;
    b.StandIn("Application")
        .StandIn("Scenario")
        .StandIn("Facility",
                 {{"NEW", Own, 0}, {"UNLOAD", FreeOwn, 0}, {"PosIsStatic", QoUtAnswerOne, 0}})
        .StandIn("Satellite",
                 {{"NEW", Own, 0}, {"UNLOAD", FreeOwn, 0}, {"PosIsStatic", QoUtAnswerZero, 0}})
        .Class("Transmitter", {QoXmtrMethods})
        .Class("Receiver", {QoRcvrMethods})
        .Then(commtest::RegisterRadioTypes)
        .Levels({{"Facility", "Satellite"}, {"Receiver", "Transmitter"}})
        .Object("Facility", "f1")
        .Object("Satellite", "v1")
        .Object("Transmitter", "t1", kSatXmtr)
        .Object("Transmitter", "t2", kSatXmtr)
        .Object("Receiver", "r1", kFacXmtr)
        .Object("Receiver", "r2", kSatXmtr);
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
  }
  void TearDown() override {
    pyxtest::ScenarioBuilder::Remove();
    commtest::FreeRadioTypes();
  }
  static QoTXmtr* Tx(const std::string& p) {
    QoErr e = 0;
    return reinterpret_cast<QoTXmtr*>(QoUtGetInstData(p.c_str(), e));
  }
  static QoTRcvr* Rx(const std::string& p) {
    QoErr e = 0;
    return reinterpret_cast<QoTRcvr*>(QoUtGetInstData(p.c_str(), e));
  }
  // A getter's double, or NAN with its error.
  static double Ask(const std::string& p, const char* msg, QoErr& err, QoWord arg = 0) {
    const QoWord a = ExecFirst(p.c_str(), QO_LOCAL, msg, arg, err);
    return a && !err ? *reinterpret_cast<const double*>(a) : NAN;
  }
  std::string Save(const std::string& p, const std::string& dir) {
    QoTDbSaveRequest req{p.c_str(), dir.c_str(), 0, 0, 1, 0, 0};
    QoErr e = 0;
    ExecFirst(p.c_str(), QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&req), e);
    EXPECT_EQ(e, 0u) << p;
    QoErr ne = 0;
    return pyxtest::TempFolder::read(dir + "/" + QoUtGetInstName(p.c_str(), ne) +
                                     (p.find("Transmitter") != std::string::npos ? ".x" : ".r"));
  }
  QoErr Load(const std::string& p, const std::string& dir) {
    QoTLoadRequest req{p.c_str(), dir.c_str(), 1, 0};
    QoErr e = 0;
    ExecFirst(p.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&req), e);
    return e;
  }
};

TEST_F(Radio, GettersAndTheLink) {
  struct Row {
    const char* what;
    const std::string* path;
    const char* msg;
    double want;
    QoErr err;
  };
  // a medium source beside the default
  QoTXmtr* m = Tx(kTx2);
  // Setting the fields by hand gives t2 an EIRP that can be worked out: power 10 plus gain 20 plus
  // post-transmit total -2 makes 28.
  m->model = QO_XM_MEDIUM;
  m->power = 10;
  m->gain = 20;
  QoErr e = 0;
  // The list is given the function that frees its entries, so the gains and losses added below
  // belong to it.
  m->postGainLoss = QoUtListCreate(QoRfGainLossFree, nullptr, QO_LIST_APPEND, e);
  for (double v : {-3.0, 1.0}) {
    auto* g = QoMMemNew<QoTRfGainLoss>(e);
    g->value = v;
    QoUtListAddEntry(g, m->postGainLoss, e);
  }
  // Entries added straight to the list come with no total, so it is set here to match them: -3 + 1
  // = -2.
  m->postTotal = -2.0;
  // The t1 rows pin the defaults of a new transmitter, which nothing has touched yet. The last row
  // shows that asking a simple model for its power gives 0 and no error.
  const Row rows[] = {
      {"new EIRP", &kTxXmtr, "GetEIRP", 30.0, 0},
      {"new frequency", &kTxXmtr, "GetFrequency", 14.5e9, 0},
      {"new data rate", &kTxXmtr, "GetDataRate", 16e6, 0},
      {"new bandwidth", &kTxXmtr, "GetBandwidth", 16e6, 0},
      {"medium EIRP", &kTx2, "GetEIRP", 28.0, 0},
      {"medium gain", &kTx2, "GetGain", 20.0, 0},
      {"medium power", &kTx2, "GetPower", 10.0, 0},
      {"simple power", &kTxXmtr, "GetPower", 0.0, 0},
  };
  for (const Row& r : rows) {
    QoErr err = 0;
    EXPECT_DOUBLE_EQ(Ask(*r.path, r.msg, err), r.want) << r.what;
    EXPECT_EQ(err, r.err) << r.what;
  }
  // each object answers through its own slot
  const QoWord a = ExecFirst(kTxXmtr.c_str(), QO_LOCAL, "GetEIRP", 0, e);
  // The first answer is read after t2 has answered the same message. With one result slot shared
  // by the class, the pointer from t1 would now show 28 instead of 30.
  ExecFirst(kTx2.c_str(), QO_LOCAL, "GetEIRP", 0, e);
  EXPECT_EQ(*reinterpret_cast<const double*>(a), 30.0);
  // a re-transmitter has no frequency, EIRP, data rate or bandwidth of its own
  QoTXmtr* re = Tx(kTxXmtr);
  // Turns t1 into a re-transmitter until the receiver checks further down make it a source again.
  re->isSource = 0;
  for (const char* msg : {"GetFrequency", "GetEIRP", "GetDataRate", "GetBandwidth"}) {
    QoErr err = 0;
    Ask(kTxXmtr, msg, err);
    EXPECT_EQ(err, QO_XM_ERR_KIND) << msg;
  }
  EXPECT_EQ(ExecFirst(kTxXmtr.c_str(), QO_LOCAL, "GetModInfo", 0, e), 0);
  QoTXmReXmtrInput in{-100.0, 14.5e9, 1e-12, 0, 0, nullptr};
  const auto* out = reinterpret_cast<const QoTXmReXmtrOutput*>(
      ExecFirst(kTxXmtr.c_str(), QO_LOCAL, "GetReXmtrOutput", reinterpret_cast<QoWord>(&in), e));
  ASSERT_NE(out, nullptr);
  EXPECT_DOUBLE_EQ(out->ibo, 10.0);
  EXPECT_DOUBLE_EQ(out->obo, 10.0);
  // The output is shifted down by 700 MHz, from 14.5 to 13.8 GHz. The carrier checked next is
  // 1e-12 times 10^15, which is 1000.
  EXPECT_DOUBLE_EQ(out->frequency, 14.5e9 - 7e8);
  // simple model: S = 10^((40 - 10 - (-120)) / 10)
  EXPECT_NEAR(out->carrier, 1e-12 * std::pow(10.0, 15.0), 1e-6);
  // With 20 dB more flux, the input backoff of 10 would fall to -10. The expected 0 shows that it
  // stops at zero.
  in.fluxDensity = -80.0;
  out = reinterpret_cast<const QoTXmReXmtrOutput*>(
      ExecFirst(kTxXmtr.c_str(), QO_LOCAL, "GetReXmtrOutput", reinterpret_cast<QoWord>(&in), e));
  EXPECT_EQ(out->ibo, 0.0);
  // t2 is still a source, so the re-transmitter's message is refused: the reverse of the getters
  // refused above.
  ExecFirst(kTx2.c_str(), QO_LOCAL, "GetReXmtrOutput", reinterpret_cast<QoWord>(&in), e);
  EXPECT_EQ(e, QO_XM_ERR_KIND);
  // a source without modulation answers no data rate and no bandwidth
  QoCoModFree(m->modulation, e);
  // The pointer must be cleared once the modulation is freed. The getters below tell a missing
  // modulation by it, and nothing may reach the freed one later.
  m->modulation = nullptr;
  for (const char* msg : {"GetDataRate", "GetBandwidth"}) {
    QoErr err = 0;
    EXPECT_EQ(ExecFirst(kTx2.c_str(), QO_LOCAL, msg, 0, err), 0) << msg;
    EXPECT_EQ(err, QO_XM_ERR_NO_MODULATION) << msg;
  }

  // receivers: rain on a fixed place, off on a vehicle; earth noise on both
  EXPECT_EQ(Rx(kRxFac)->rain.rainModel, 1);
  EXPECT_EQ(Rx(kRxSat)->rain.rainModel, 0);
  EXPECT_EQ(Rx(kRxFac)->noise.earthNoise, 1);
  EXPECT_EQ(Rx(kRxSat)->noise.earthNoise, 1);
  QoTRcvr* r = Rx(kRxFac);
  // With autoscale off the receiver answers its own bandwidth. With it on, it takes that of the
  // transmitter whose path comes as the argument, here 16 MHz.
  r->autoscale = 0;
  EXPECT_EQ(Ask(kRxFac, "GetBandwidth", e), 1000.0);
  r->autoscale = 1;
  // Needed before the next question: as a re-transmitter, t1 would refuse to give a bandwidth.
  re->isSource = 1;
  EXPECT_EQ(Ask(kRxFac, "GetBandwidth", e, reinterpret_cast<QoWord>(kTxXmtr.c_str())), 16e6);
  // the link: 1e-12 W, G/T 20 dB/K, 1e6 Hz
  QoTIvStateCache g{};
  g.relPosition[0] = 2e6;
  QoTRcLinkInput li{1, 1e6, 14.5e9, 1e-12, 0, nullptr, 0, 0, &g};
  const QoTRcLinkResult* lr = QoRcvrLinkCompute(kRxFac.c_str(), r, &li, e);
  ASSERT_NE(lr, nullptr);
  // C/N is a plain ratio: 1e-12 W times 100 (20 dB) over 1.380658e-23 times 1e6 Hz gives 7.2429e6,
  // or 68.599 dB. With no interference C/(N+I) is the same number, and 1e-12 W is -120 dBW.
  EXPECT_NEAR(lr->cn, 7.2429e6, 50.0);
  EXPECT_NEAR(10 * std::log10(lr->cn), 68.599, 5e-4);
  EXPECT_EQ(lr->cni, lr->cn);
  EXPECT_NEAR(lr->isoPower, -120.0, 1e-12);
  // The logarithm of a zero carrier would be minus infinity, so a finite -1e6 dB stands for no
  // power.
  li.carrier = 0;
  EXPECT_EQ(QoRcvrLinkCompute(kRxFac.c_str(), r, &li, e)->isoPower, -1e6);
}

// A simple receiver's ratios of a block of samples are those of one call a sample, field by
// field to the last bit: with and without relayed noise, no losses or a few (a blocked path
// among them), one carrier for all or one a sample, the relay part asked or not, and a G/T
// whose linear value is 0. Any other model leaves the block to the sample-by-sample call.
TEST_F(Radio, ASimpleReceiversBlockGivesEachSamplesRatios) {
  QoTRcvr* r = Rx(kRxFac);
  ASSERT_NE(r, nullptr);
  r->model = QO_XM_SIMPLE;
  r->preRcvTotal = -0.5;
  constexpr int32_t kN = 6, kStride = 3;
  const double carrier[kN] = {1e-12, 3e-9, 0.0, 2.5e-11, 1e-12, 7e-10};
  const double noise[kN] = {0.0, 1e-15, 4e-13, 0.0, 2e-14, 0.0};
  // The number of losses that count for a sample, from none to the full stride of 3.
  const int32_t counts[kN] = {0, 1, 3, 2, 3, 3};
  // One row of three factors a sample. The 9s fill places beyond the sample's count and must not
  // be used; a 9 taken as a factor would raise the carrier. Sample 3 has a factor of 0, the
  // blocked path.
  const double factors[kN * kStride] = {9,   9,   9, 0.5,   9,   9,    1e-17, 0.8, 1.0,
                                        0.0, 0.3, 9, 1e-16, 1.0, 0.99, 2e-17, 0.7, 0.25};
  QoTIvStateCache g{};
  g.relPosition[0] = 2e6;
  int32_t compared = 0;
  // A G/T of -1e6 dB is 10^-100000 as a ratio, far below the smallest double, so it becomes
  // exactly 0.
  for (const double gt : {5.0, -30.0, -1e6})
    for (const bool perSample : {false, true})
      for (const uint32_t parts :
           {uint32_t(QO_RC_LINK_RATIOS), uint32_t(QO_RC_LINK_RATIOS | QO_RC_LINK_RELAY)}) {
        r->gt = gt;
        // A null carrier or noise array means that the single value beside it holds for all
        // samples: here 1e-12 W and no noise.
        const QoTRcLinkBlock blk{kN,
                                 1e6,
                                 perSample ? carrier : nullptr,
                                 1e-12,
                                 perSample ? noise : nullptr,
                                 0.0,
                                 factors,
                                 counts,
                                 kStride};
        QoTRcLinkResult block[kN];
        ASSERT_TRUE(QoRcvrSimpleLinkRatios(r, blk, parts, block));
        for (int32_t i = 0; i < kN; ++i) {
          QoTRfLossResult losses[kStride];
          for (int32_t k = 0; k < kStride; ++k)
            losses[k] = QoTRfLossResult{nullptr, factors[i * kStride + k], 0.0};
          const QoTRcLinkInput li{1,
                                  1e6,
                                  14.5e9,
                                  perSample ? carrier[i] : 1e-12,
                                  perSample ? noise[i] : 0.0,
                                  losses,
                                  counts[i],
                                  0.0,
                                  &g};
          QoErr e = 0;
          const QoTRcLinkResult* one = QoRcvrLinkComputeParts(kRxFac.c_str(), r, &li, parts, e);
          ASSERT_NE(one, nullptr);
          const QoTRcLinkResult& b = block[i];
          // Both arrays list the fields in the same order, which must be kept when one is added.
          // The index in a failure message counts along it: 5 is C/N, 6 is C/(N+I).
          const double got[] = {b.frequency,     b.isoPower, b.fluxDensity, b.relayCarrier,
                                b.relayNoise,    b.cn,       b.cni,         b.gt.gt,
                                b.gt.gain,       b.gt.tSun,  b.gt.tEarth,   b.gt.tAntenna,
                                b.gt.tEquivalent};
          const double want[] = {one->frequency,     one->isoPower,   one->fluxDensity,
                                 one->relayCarrier,  one->relayNoise, one->cn,
                                 one->cni,           one->gt.gt,      one->gt.gain,
                                 one->gt.tSun,       one->gt.tEarth,  one->gt.tAntenna,
                                 one->gt.tEquivalent};
          // Comparing bytes is stricter than ==: it tells 0.0 from -0.0 and lets two NaNs with the
          // same bits match.
          for (size_t k = 0; k < std::size(got); ++k)
            EXPECT_EQ(std::memcmp(&got[k], &want[k], sizeof(double)), 0)
                << "sample " << i << " field " << k << " G/T " << gt << ": " << got[k]
                << " against " << want[k];
          ++compared;
        }
        // the receiver's own block holds the last sample's, as after the last call
        EXPECT_EQ(r->link.cn, block[kN - 1].cn);
      }
  // Proves that the loops ran in full: 3 G/T values, 2 carrier forms and 2 part sets over 6
  // samples make 72 comparisons.
  EXPECT_EQ(compared, 3 * 2 * 2 * kN);
  // a G/T of 0 linear leaves C/N at 0; a live link has a positive one
  r->gt = 5.0;
  QoTRcLinkResult out[kN];
  const QoTRcLinkBlock blk{kN, 1e6, carrier, 0, noise, 0, factors, counts, kStride};
  ASSERT_TRUE(QoRcvrSimpleLinkRatios(r, blk, QO_RC_LINK_RATIOS, out));
  EXPECT_GT(out[0].cn, 0.0);
  EXPECT_EQ(out[2].cn, 0.0);  // no carrier
  EXPECT_EQ(out[3].cn, 0.0);  // a blocked path
  // medium and complex receivers, or no samples: refused, nothing written
  for (const int32_t model : {int32_t(QO_XM_MEDIUM), int32_t(QO_XM_COMPLEX)}) {
    r->model = model;
    // A negative mark that no ratio can equal, so any write by the refused call would show.
    out[0].cn = -7.0;
    EXPECT_FALSE(QoRcvrSimpleLinkRatios(r, blk, QO_RC_LINK_RATIOS, out)) << model;
    EXPECT_EQ(out[0].cn, -7.0) << model;
  }
  r->model = QO_XM_SIMPLE;
  QoTRcLinkBlock none = blk;
  none.n = 0;
  EXPECT_FALSE(QoRcvrSimpleLinkRatios(r, none, QO_RC_LINK_RATIOS, out));
}

TEST_F(Radio, TransmitterFiles) {
  pyxtest::TempFolder dir;
  QoTXmtr* x = Tx(kTxXmtr);
  x->polAngle = 0.1234567890123;
  x->polarization = 1;
  const std::string first = Save(kTxXmtr, dir.path());
  EXPECT_EQ(Save(kTxXmtr, dir.path()), first);  // two saves byte for byte
  EXPECT_NE(first.find("\tModulation              BPSK\n"), std::string::npos);
  // The fields are spoiled in memory first, so the values checked after the load can only have
  // come from the file.
  x->polAngle = 0;
  x->eirp = 1;
  ASSERT_EQ(Load(kTxXmtr, dir.path()), 0u);
  EXPECT_EQ(x->polAngle, 0.1234567890123);
  EXPECT_EQ(x->eirp, 30.0);
  EXPECT_EQ(Save(kTxXmtr, dir.path()), first);
  // a re-transmitter in the medium model keeps its numbers; keywords match by their start
  x->isSource = 0;
  x->model = QO_XM_MEDIUM;
  x->satOutputPower = 11.5;
  x->gain = 25;
  const std::string re = Save(kTxXmtr, dir.path());
  x->satOutputPower = 0;
  x->gain = 0;
  ASSERT_EQ(Load(kTxXmtr, dir.path()), 0u);
  EXPECT_EQ(x->satOutputPower, 11.5);
  EXPECT_EQ(x->gain, 25.0);
  // MODULATIONS is taken as Modulation, and ENDING closes the block as END does. Model 2 asks for
  // the complex model, but with no Antenna block the load still succeeds and ends in the simple
  // one.
  dir.write("t1.x",
            "pyx.v.4.0\nBEGIN Transmitter\nBEGIN Specs\nModel 2\nisSource 1\nMODULATIONS QPSK\n"
            "Frequency 2e9\nENDING Specs\nEND Transmitter\n");
  ASSERT_EQ(Load(kTxXmtr, dir.path()), 0u);
  ASSERT_NE(x->modulation, nullptr);
  EXPECT_STREQ(x->modulation->name, "QPSK");
  EXPECT_EQ(x->frequency, 2e9);
  EXPECT_EQ(x->model, QO_XM_SIMPLE);  // complex without an Antenna block
  // counts and lists that do not hold: refused naming the file
  struct Bad {
    const char* specs;
    const char* why;
  };
  for (const Bad& b :
       {Bad{"PwrXferFuncOrder -1", "order"}, Bad{"FreqShiftFuncOrder 1000000", "order"},
        Bad{"PwrXferFuncOrder 2 PwrXferFuncCoeff 1 2 FreqShiftFuncOrder 1", "fewer"},
        Bad{"NumPostXmtGainLoss 2 BEGIN GainLoss Value -1 END GainLoss", "block 2"},
        Bad{"NumPostXmtGainLoss 5000", "NUMPOSTXMTGAINLOSS"},
        Bad{"isSource 0 PwrXferFuncOrder 3", "without its list"}}) {
    // Each case names t1.x in its message, so one left from the case before would satisfy the
    // check.
    pyxtest::Posts().clear();
    dir.write("t1.x", std::string("pyx.v.4.0\nBEGIN Transmitter\nBEGIN Specs\n") + b.specs +
                          "\nEND Specs\nEND Transmitter\n");
    EXPECT_EQ(Load(kTxXmtr, dir.path()), QO_XM_ERR_FILE) << b.specs;
    EXPECT_TRUE(pyxtest::Posted("t1.x")) << b.specs;
    EXPECT_TRUE(pyxtest::Posted(b.why)) << b.specs;
    // A refused file must still leave a usable order behind, since the save below walks the
    // coefficients by it.
    EXPECT_GE(x->pwrXferOrder, 0);
    EXPECT_LE(x->pwrXferOrder, 20);
    Save(kTxXmtr, dir.path());  // writes the order's coefficients: none read past the array
  }
}

TEST_F(Radio, ReceiverFiles) {
  pyxtest::TempFolder dir;
  QoTRcvr* r = Rx(kRxFac);
  // Needs 17 significant digits to come back as the same double, so a shorter format in the file
  // would fail the exact comparison below.
  r->gt = 12.345678901234567;
  r->bandwidth = 1234567.891;
  std::string s = Save(kRxFac, dir.path());
  EXPECT_EQ(s.find("NoiseFigure"), std::string::npos);
  EXPECT_NE(s.find("\tG/T                     12.345678901234567\n"), std::string::npos);
  EXPECT_NE(s.find("\tRainModel               On\n"), std::string::npos);
  r->gt = 0;
  r->bandwidth = 0;
  ASSERT_EQ(Load(kRxFac, dir.path()), 0u);
  EXPECT_EQ(r->gt, 12.345678901234567);  // exactly, not to six decimals
  EXPECT_EQ(r->bandwidth, 1234567.891);
  EXPECT_EQ(Save(kRxFac, dir.path()), s);
  // The model decides which lines are written: a simple receiver saves G/T and no noise figure, a
  // medium one the gain and noise figure and no G/T.
  r->model = QO_XM_MEDIUM;
  s = Save(kRxFac, dir.path());
  EXPECT_NE(s.find("\tGain"), std::string::npos);
  EXPECT_NE(s.find("\tNoiseFigure"), std::string::npos);
  EXPECT_EQ(s.find("G/T"), std::string::npos);
  // The order matters. The first file leaves autoscale at 1, so the 0 expected after YES shows
  // that the second load really changed it. YES is no error; it just does not mean on.
  for (const char* word : {"on", "YES"}) {
    dir.write("r1.r", std::string("pyx.v.4.0\nBEGIN Receiver\nBEGIN Specs\nAutoscale ") + word +
                          "\nEND Specs\nEND Receiver\n");
    ASSERT_EQ(Load(kRxFac, dir.path()), 0u);
    EXPECT_EQ(r->autoscale, std::string(word) == "on" ? 1 : 0) << word;
  }
  dir.write("r1.r",
            "pyx.v.4.0\nBEGIN Receiver\nBEGIN Specs\n    NumPreRcvGainLoss 1\nBEGIN GainLoss\n"
            "Description Cable\nValue -1.5\nEND GainLoss\nEND Specs\nEND Receiver\n");
  ASSERT_EQ(Load(kRxFac, dir.path()), 0u);
  QoErr e = 0;
  EXPECT_EQ(Ask(kRxFac, "GetPreReceiveGL", e), -1.5);
  // a gain or loss keeps its digits through a save and a load, and its total with them
  static_cast<QoTRfGainLoss*>(r->preRcvGainLoss->entries[0])->value = -1.2345678901234567;
  // Writing into an entry bypasses the total, so the test keeps the two in step by hand.
  r->preRcvTotal = -1.2345678901234567;
  s = Save(kRxFac, dir.path());
  static_cast<QoTRfGainLoss*>(r->preRcvGainLoss->entries[0])->value = 0;
  ASSERT_EQ(Load(kRxFac, dir.path()), 0u);
  // The list is reached through the receiver again, since a pointer kept from before the load
  // might not outlive it.
  EXPECT_EQ(static_cast<const QoTRfGainLoss*>(r->preRcvGainLoss->entries[0])->value,
            -1.2345678901234567)
      << s;
  EXPECT_EQ(Ask(kRxFac, "GetPreReceiveGL", e), -1.2345678901234567);
  EXPECT_EQ(Save(kRxFac, dir.path()), s);
}

}  // namespace

namespace {

TEST_F(Radio, LinkConstraintsAgainstTheClosedForms) {
  QoErr e = 0;
  QoRfRegisterBuiltinLossModels(e);
  QoTIvObjState rx{}, tx{};
  rx.data = reinterpret_cast<QoWord>(Rx(kRxFac));
  tx.data = reinterpret_cast<QoWord>(Tx(kTxXmtr));
  // The ranges reach both sides of the error-rate floor. At 38000 km Eb/No is about 0.85 and the
  // rate about 0.1; at 2000 km it is about 306 and the rate is already far below 1e-25, as it is
  // at 1 m.
  for (double range : {2000e3, 38000e3, 1.0}) {
    // Both caches start empty in each round, so nothing computed for the previous range can be
    // reused.
    rx.cache = QoTIvStateCache{};
    tx.cache = QoTIvStateCache{};
    rx.cache.relPosition[2] = range;
    rx.cache.relVelocity[2] = -3000.0;  // closing
    tx.cache.relPosition[2] = -range;
    void* ctx = QoRcCommCnstrPrepare(rx.data, tx.data, e);
    ASSERT_EQ(e, 0u);
    QoTIvEvalArgs a{&rx, &tx, rx.data, tx.data, nullptr, ctx, 0, 0, 0};
    // the closed forms: 30 dBW at 14.5 GHz, G/T 20 dB/K, B = 16 MHz (BPSK at 16 Mbit/s)
    const double fsl = 20 * std::log10(299792458.0 / (4 * M_PI * range * 14.5e9));
    const double iso = 30 + fsl;
    const double cn = std::pow(10.0, (iso + 20) / 10) / (1.380658e-23 * 16e6);
    // Data rate and bandwidth are both 16e6, so Eb/No here equals C/N.
    const double ebno = 16e6 * cn / 16e6;
    EXPECT_NEAR(QoRcCnstrValue("RcvdIsoPwr", 0, &a), iso, 1e-9) << range;
    EXPECT_NEAR(QoRcCnstrValue("FluxDensity", 0, &a),
                iso + 10 * std::log10(4 * M_PI * 14.5e9 * 14.5e9 / (299792458.0 * 299792458.0)),
                1e-9);
    EXPECT_NEAR(QoRcCnstrValue("C/N", 0, &a), 10 * std::log10(cn), 1e-9);
    EXPECT_NEAR(QoRcCnstrValue("C/No", 0, &a), 10 * std::log10(cn * 16e6), 1e-9);
    EXPECT_NEAR(QoRcCnstrValue("Eb/No", 0, &a), 10 * std::log10(ebno), 1e-9);
    const double ber = std::max(0.5 * std::erfc(std::sqrt(2 * ebno) / std::sqrt(2.0)), 1e-25);
    // The tolerance scales with the rate; a fixed one such as 1e-12 would accept anything near the
    // floor of 1e-25.
    EXPECT_NEAR(QoRcCnstrValue("BitErrorRate", 0, &a), ber, 1e-12 * ber + 1e-300) << range;
    EXPECT_NEAR(QoRcCnstrValue("Doppler", 0, &a), 14.5e9 - QoRfDopplerFrequency(14.5e9, -3000.0),
                1e-3);
    EXPECT_NEAR(QoRcCnstrValue("Frequency", 0, &a), QoRfDopplerFrequency(14.5e9, -3000.0), 1e-3);
    if (range == 1.0) {
      EXPECT_EQ(QoRcCnstrValue("BitErrorRate", 0, &a), 1e-25);
    }  // the floor
    // The context belongs to one receiver and transmitter pair in one round, and is released
    // before the next Prepare.
    QoRcCommCnstrCleanup(ctx, e);
  }
  // a re-transmitter at the other end: not applicable values
  Tx(kTxXmtr)->isSource = 0;
  void* ctx = QoRcCommCnstrPrepare(rx.data, tx.data, e);
  QoTIvEvalArgs a{&rx, &tx, rx.data, tx.data, nullptr, ctx, 0, 0, 0};
  EXPECT_EQ(QoRcCnstrValue("Frequency", 0, &a), -1.0);
  EXPECT_EQ(QoRcCnstrValue("Eb/No", 0, &a), -1.0e10);
  EXPECT_EQ(QoRcCnstrValue("BitErrorRate", 0, &a), 1.0);
  QoRcCommCnstrCleanup(ctx, e);
  QoRfFreeRegistries(e);
}

}  // namespace

namespace {

TEST_F(Radio, TheGraphicsBlockRoundTrips) {
  pyxtest::TempFolder dir;
  QoErr e = 0;
  // The test owns this record. SetGfxData just lends it to the transmitter, which is why it is
  // freed by hand at the end.
  auto* gfx = QoMMemNew<QoTAntGfx>(e);
  gfx->showContours = 1;
  gfx->contourKind = 1;
  gfx->relative = 1;
  gfx->frequency = 14.5e9;
  gfx->showBoresight = 1;
  gfx->boresightMarker = 4;
  gfx->boresightColor = 7;
  gfx->contourTypes = QoUtListCreate(QoAntennaContourTypeFree, nullptr, QO_LIST_APPEND, e);
  // Adding the kind to value and colour makes the two types differ. The second level of kind 1 is
  // -6.123456789012345 + 1 = -5.123456789012345 with colour 3 + 1 = 4, which the checks after the
  // load look for.
  for (int32_t kind : {0, 1}) {
    QoTAntContourType* t = QoAntennaContourTypeNew(kind, e);
    for (double v : {-3.0, -6.123456789012345}) {
      auto* l = QoMMemNew<QoTAntContourLevel>(e);
      *l = QoTAntContourLevel{v + kind, 3 + kind, 2, 1.5, 1, nullptr};
      QoUtListAddEntry(l, t->levels, e);
    }
    QoUtListAddEntry(t, gfx->contourTypes, e);
  }
  gfx->grid = QoMMemNew<QoTAntPatGrid>(e);
  *gfx->grid = QoTAntPatGrid{50,      30,      0.0,     2 * M_PI, 0.0, 0.17453292519943295,
                             nullptr, nullptr, nullptr, nullptr,  0};
  ExecFirst(kTxXmtr.c_str(), QO_LOCAL, "SetGfxData", reinterpret_cast<QoWord>(gfx), e);
  const std::string saved = Save(kTxXmtr, dir.path());
  EXPECT_NE(saved.find("\nBEGIN Graphics\n"), std::string::npos);
  EXPECT_NE(saved.find("Value            -6.1234567890123452"), std::string::npos);  // not "%f"
  // read back into a second, empty record
  auto* back = QoMMemNew<QoTAntGfx>(e);
  // From here the transmitter reads and writes this record instead of the filled one, so whatever
  // the load restores must come from the file.
  ExecFirst(kTxXmtr.c_str(), QO_LOCAL, "SetGfxData", reinterpret_cast<QoWord>(back), e);
  ASSERT_EQ(Load(kTxXmtr, dir.path()), 0u);
  EXPECT_EQ(back->contourKind, 1);
  EXPECT_EQ(back->relative, 1);
  EXPECT_EQ(back->frequency, 14.5e9);  // a source's graphics take its frequency
  ASSERT_EQ(QoUtListNumEntries(back->contourTypes, e), 2);
  // Entries are counted from 1, so 2 is the last of the two.
  auto* t1 = static_cast<QoTAntContourType*>(QoUtListGetNthEntry(2, back->contourTypes, e));
  EXPECT_EQ(t1->kind, 1);
  ASSERT_EQ(QoUtListNumEntries(t1->levels, e), 2);
  auto* l = static_cast<QoTAntContourLevel*>(QoUtListGetNthEntry(2, t1->levels, e));
  EXPECT_EQ(l->value, -5.123456789012345);
  EXPECT_EQ(l->color, 4);
  EXPECT_EQ(l->lineWidth, 1.5);
  ASSERT_NE(back->grid, nullptr);
  EXPECT_EQ(back->grid->azCount, 50);
  EXPECT_NEAR(back->grid->maxEl, 0.17453292519943295, 1e-15);
  // the re-save is the same text
  EXPECT_EQ(Save(kTxXmtr, dir.path()), saved);
  // Detaches the record before both are freed; otherwise the transmitter would keep a pointer to
  // freed memory into the teardown.
  ExecFirst(kTxXmtr.c_str(), QO_LOCAL, "SetGfxData", 0, e);
  QoAntennaGfxFree(gfx, e);
  QoAntennaGfxFree(back, e);
}

}  // namespace

namespace {

// Class methods are plain functions with no test object to write to, so what they saw is kept in
// globals.
QoTIvDynStateReq* g_asked = nullptr;
int32_t g_heard = 0;
// Stands in for the satellite's states: it notes the address of the request and answers 1 without
// filling anything in.
QoWord SatStates(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  g_asked = reinterpret_cast<QoTIvDynStateReq*>(arg);
  return 1;
}
QoWord Heard(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* n = reinterpret_cast<const QoTRefNotify*>(arg); n && n->event == 2) ++g_heard;
  return 0;
}

TEST_F(Radio, StatesComeFromTheParentAndItsChangesAreHandedOn) {
  QoErr e = 0;
  static const QoTMethod sat[] = {{"DynStateData", SatStates, 0}};
  QoUtAddClassMethods("Satellite", sat, 1, e);
  static const QoTMethod fac[] = {{"REFNOTIFY", Heard, 0}};
  QoUtAddClassMethods("Facility", fac, 1, e);
  ASSERT_EQ(e, 0u);
  for (int32_t model : {QO_XM_SIMPLE, QO_XM_COMPLEX}) {
    Tx(kTxXmtr)->model = model;
    // Built anew for each model, because the complex transmitter adds the attitude flag and step
    // to the caller's own request before passing that same request to the parent.
    QoTIvDynStateReq req{QO_IV_STATE_POS, nullptr, 0, 0, 0.0};
    g_asked = nullptr;
    EXPECT_EQ(
        ExecFirst(kTxXmtr.c_str(), QO_LOCAL, "DynStateData", reinterpret_cast<QoWord>(&req), e), 1);
    EXPECT_EQ(g_asked, &req);
    EXPECT_EQ((req.flags & QO_IV_STATE_ATT) != 0, model == QO_XM_COMPLEX);
    EXPECT_EQ(req.attitudeStep, model == QO_XM_COMPLEX ? 0.00873 : 0.0);
  }
  Tx(kTxXmtr)->model = QO_XM_SIMPLE;
  // the transmitter now hears its parent; a change of the parent reaches its own referrers
  QoUtAddReferrer(kFacXmtr.c_str(), kTxXmtr.c_str(), 0, e);
  g_heard = 0;
  // The event travels from v1 to t1 and on to f1, whose REFNOTIFY does the counting. The first
  // step relies on the state requests above, which made the transmitter listen to its parent.
  QoUtRefNotify(kSatXmtr.c_str(), 2, e);
  EXPECT_EQ(g_heard, 1);
  QoUtRefNotify(kSatXmtr.c_str(), 4, e);  // other events are not handed on
  EXPECT_EQ(g_heard, 1);
}

}  // namespace
