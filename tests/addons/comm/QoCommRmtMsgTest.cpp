// The transmitter and receiver commands over a loopback connection to the started program,
// the cases as tables; each checks what the command did to the object, not only the reply.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "addons/comm/QoCoDataPrv.h"
#include "addons/comm/QoXmtr.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/access/QoIvState.h"
#include "remote/RemoteWorld.h"
#include "reports/QoRpData.h"
#include "support/PyxTestPosts.h"

namespace {

const std::string kTxCommRmtMsg = "/Application/PYX/Scenario/sc1/Facility/f/Transmitter/t";
const std::string kRx = "/Application/PYX/Scenario/sc1/Facility/f/Receiver/r";

class CommCommands : public rmttest::Remote {
 protected:
  void SetUp() override {
    Remote::SetUp();
    ASSERT_EQ(Say("NEW / Scenario sc1\nNEW / */Facility f\nNEW / */Facility/f/Transmitter t\n"
                  "NEW / */Facility/f/Receiver r\n"),
              "ACKACKACKACK");
  }
  QoTXmtr* Tx() {
    QoErr e = 0;
    return reinterpret_cast<QoTXmtr*>(QoUtGetInstData(kTxCommRmtMsg.c_str(), e));
  }
  QoTRcvr* Rx() {
    QoErr e = 0;
    return reinterpret_cast<QoTRcvr*>(QoUtGetInstData(kRx.c_str(), e));
  }
};

TEST_F(CommCommands, TransmitterProperties) {
  ASSERT_NE(Tx(), nullptr);
  EXPECT_EQ(Say("SETXMPROPS */Facility/f/Transmitter/t SOURCE SIMPLE 12.5 35 1000 QPSK\n"), "ACK");
  QoTXmtr* x = Tx();
  EXPECT_EQ(x->model, 0);
  EXPECT_DOUBLE_EQ(x->frequency, 12.5e9);
  EXPECT_DOUBLE_EQ(x->eirp, 35.0);
  EXPECT_DOUBLE_EQ(x->dataRate, 1e6);
  ASSERT_NE(x->modulation, nullptr);
  EXPECT_STREQ(x->modulation->name, "QPSK");
  EXPECT_EQ(Say("SETXMPROPS */Facility/f/Transmitter/t RETRANS SIMPLE -85 45\n"), "ACK");
  EXPECT_EQ(x->isSource, 0);
  EXPECT_EQ(x->satFluxDensity, -85.0);
  EXPECT_EQ(x->satEirp, 45.0);
  // refused before anything changes: a missing word, an unknown modulation
  EXPECT_EQ(Say("SETXMPROPS */Facility/f/Transmitter/t SOURCE MEDIUM 12 30 10\n"), "NACK");
  EXPECT_EQ(x->isSource, 0);
  EXPECT_EQ(Say("SETXMPROPS */Facility/f/Transmitter/t SOURCE SIMPLE 12.5 35 1000 NOSUCHMOD\n"),
            "NACK");
  EXPECT_EQ(x->isSource, 0);
  EXPECT_EQ(x->satEirp, 45.0);
  // coefficients and gains and losses
  EXPECT_EQ(Say("SETXMCOEFF */Facility/f/Transmitter/t BACKOFF 0 1 0.01\n"), "ACK");
  EXPECT_EQ(x->pwrXferOrder, 2);
  EXPECT_EQ(x->pwrXferCoeff[2], 0.01);
  EXPECT_EQ(Say("SETXMCOEFF */Facility/f/Transmitter/t SLOPE 1\n"), "NACK");
  EXPECT_EQ(Say("SETXMGAINLOSS */Facility/f/Transmitter/t Cable -1.5 Filter -0.5\n"), "ACK");
  EXPECT_DOUBLE_EQ(x->postTotal, -2.0);
  QoErr e = 0;
  EXPECT_EQ(QoUtListNumEntries(x->postGainLoss, e), 2);
  // a description without its value is refused and the list kept
  for (const char* bad : {"Cable", "Cable -1 Filter", "Cable loud"}) {
    EXPECT_EQ(Say(std::string("SETXMGAINLOSS */Facility/f/Transmitter/t ") + bad + "\n"), "NACK")
        << bad;
    EXPECT_EQ(QoUtListNumEntries(x->postGainLoss, e), 2) << bad;
    EXPECT_DOUBLE_EQ(x->postTotal, -2.0) << bad;
  }
  EXPECT_EQ(Say("SETXMGAINLOSS */Facility/f/Transmitter/t clearall\n"), "ACK");
  EXPECT_EQ(x->postTotal, 0.0);
  EXPECT_EQ(QoUtListNumEntries(x->postGainLoss, e), 0);
  // antenna words only for the complex model; a word that begins with SETXMPROPS is one
  EXPECT_EQ(Say("SETXMPROPS */Facility/f/Transmitter/t SOURCE MEDIUM 12 30 10 1000 BPSK\n"), "ACK");
  EXPECT_EQ(Say("SETANTENNA */Facility/f/Transmitter/t PARABOLIC 0.6 1\n"), "NACK");
  EXPECT_EQ(Say("SETXMPROPSX */Facility/f/Transmitter/t SOURCE COMPLEX 12 10 1000 BPSK\n"), "ACK");
  EXPECT_EQ(x->model, 2);
  ASSERT_NE(x->antenna, nullptr);
  EXPECT_STREQ(x->antenna->type->name, "Gaussian");
  EXPECT_NE(Say("RENAMEX */Facility/f/Transmitter/t t2\n"), "ACK");
}

// SETANTENNA samples the new antenna's pattern and contours it: the map's half-power contour
// is the new dish's, where its own gain is 3 dB under the peak, and a dish twice as wide
// halves the angle (the beamwidth goes as the wavelength over the diameter).
TEST_F(CommCommands, ANewAntennaGetsItsOwnContours) {
  QoTXmtr* x = Tx();
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(Say("SETXMPROPS */Facility/f/Transmitter/t SOURCE COMPLEX 14.5 10 1000 BPSK\n"), "ACK");
  ASSERT_NE(x->gfx, nullptr);
  ASSERT_NE(x->gfx->grid, nullptr);
  QoErr e = 0;
  QoTAntGfx* g = x->gfx;
  g->relative = 1;
  g->contourKind = 0;
  if (g->contourTypes) QoUtListDelete(g->contourTypes, e);
  g->contourTypes = QoUtListCreate(QoAntennaContourTypeFree, nullptr, QO_LIST_APPEND, e);
  QoTAntContourType* type = QoAntennaContourTypeNew(0, e);
  auto* level = QoMMemNew<QoTAntContourLevel>(e);
  *level = QoTAntContourLevel{-3.0, 1, 0, 1.0, 1, nullptr};
  QoUtListAddEntry(level, type->levels, e);
  QoUtListAddEntry(type, g->contourTypes, e);
  // the mean angle off the boresight of the half-power lines, checked against the antenna
  auto halfPower = [&]() {
    double sum = 0;
    int32_t n = 0;
    for (int32_t i = 0; level->lines && i < level->lines->count; ++i) {
      auto* l = static_cast<const QoTAntContourLine*>(level->lines->entries[i]);
      for (int32_t p = 0; p < l->n; ++p, ++n) {
        sum += l->second[p];
        QoTAntPatQuery q{x->antenna->data,
                         0.0,
                         g->frequency,
                         l->first[p],
                         l->second[p],
                         l->first[p],
                         l->second[p],
                         0,
                         0};
        QoErr ge = 0;
        EXPECT_NEAR(x->antenna->type->gain(&q, ge), g->grid->peak - 3.0, 0.25)
            << "point " << p;  // the grid's linear steps
      }
    }
    EXPECT_GT(n, 20);
    return n ? sum / n : 0.0;
  };
  ASSERT_EQ(Say("SETANTENNA */Facility/f/Transmitter/t GAUSSIAN 0.55 1\n"), "ACK");
  ASSERT_STREQ(x->antenna->type->name, "Gaussian");
  const double one = halfPower();
  ASSERT_EQ(Say("SETANTENNA */Facility/f/Transmitter/t GAUSSIAN 0.55 2\n"), "ACK");
  const double two = halfPower();
  EXPECT_NEAR(two / one, 0.5, 0.02) << one << " " << two;
}

TEST_F(CommCommands, ReceiverPropertiesAndOptions) {
  QoTRcvr* r = Rx();
  ASSERT_NE(r, nullptr);
  struct Row {
    const char* args;
    const char* reply;
    int32_t autoscale;
    double bandwidth;
    int32_t polarization;
  };
  const Row rows[] = {
      {"SIMPLE 15 AUTO LINEAR", "ACK", 1, 2000, 1},
      {"SIMPLE 15 5e6 NONE", "ACK", 0, 5e6, 0},
      {"SIMPLE 15 -5 RIGHTHAND", "ACK", 1, 5e6, 2},
      {"SIMPLE 15 .5 LEFTHAND", "ACK", 1, 5e6, 3},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Say(std::string("SETRCPROPS */Facility/f/Receiver/r ") + row.args + "\n"), row.reply)
        << row.args;
    EXPECT_EQ(r->gt, 15.0);
    EXPECT_EQ(r->autoscale, row.autoscale) << row.args;
    EXPECT_EQ(r->bandwidth, row.bandwidth) << row.args;
    EXPECT_EQ(r->polarization, row.polarization) << row.args;
  }
  EXPECT_EQ(Say("SETRCPROPS */Facility/f/Receiver/r SIMPLE 17 AUTO\n"), "NACK");
  EXPECT_EQ(r->gt, 15.0);
  EXPECT_EQ(Say("SETRCOPTIONS */Facility/f/Receiver/r RAINMODEL ON 0.5\n"), "ACK");
  EXPECT_EQ(r->rain.rainModel, 1);
  EXPECT_EQ(r->rain.outage, 0.5);
  EXPECT_EQ(Say("SETRCOPTIONS */Facility/f/Receiver/r RAINMODEL MAYBE\n"), "NACK");
  EXPECT_EQ(Say("SETRCOPTIONS */Facility/f/Receiver/r SUNRFI ON\n"), "ACK");
  EXPECT_EQ(r->noise.sunNoise, 1);
  // a noise file named by the peer: ${VAR} expanded, a regular file only, a failure reported
  const std::string file = root + "/sky.noise";
  apptest::WriteFile(file, "NUMBEROFPOINTS 2\n0 100\n90 10\n");
  setenv("PYX_NOISE_DIR", root.c_str(), 1);
  EXPECT_EQ(Say("SETRCOPTIONS */Facility/f/Receiver/r NOISETEMP ON ${PYX_NOISE_DIR}/sky.noise\n"),
            "ACK");
  EXPECT_EQ(r->noise.useNoiseFile, 1);
  EXPECT_EQ(r->noise.count, 2);
  EXPECT_EQ(Say("SETRCOPTIONS */Facility/f/Receiver/r NOISETEMP ON " + root + "\n"), "NACK");
  EXPECT_EQ(r->noise.count, 2);
  EXPECT_EQ(Say("SETRCOPTIONS */Facility/f/Receiver/r NOISETEMP ON CALCULATED\n"), "ACK");
  EXPECT_EQ(r->noise.useNoiseFile, 0);
  unsetenv("PYX_NOISE_DIR");
  EXPECT_EQ(Say("SETRCGAINLOSS */Facility/f/Receiver/r PREDEMOD Cable -1\n"), "ACK");
  EXPECT_EQ(r->preDemodTotal, -1.0);
  EXPECT_EQ(Say("SETRCGAINLOSS */Facility/f/Receiver/r PREDEMOD Cable\n"), "NACK");
  EXPECT_EQ(r->preDemodTotal, -1.0);
  QoErr e = 0;
  EXPECT_EQ(QoUtListNumEntries(r->preDemodGainLoss, e), 1);
  EXPECT_EQ(Say("SETRCGAINLOSS */Facility/f/Receiver/r POSTDEMOD Cable -1\n"), "NACK");
}

}  // namespace

namespace {

const QoTIvMinMax* Limits(const std::string& path, const char* name) {
  QoErr e = 0;
  auto* c = reinterpret_cast<const QoTIvObjConstraint*>(
      ExecFirst(path.c_str(), QO_LOCAL, "GetConstraint", reinterpret_cast<QoWord>(name), e));
  return c && !e ? static_cast<const QoTIvMinMax*>(c->value) : nullptr;
}

TEST_F(CommCommands, ReceiverLinkConstraints) {
  const std::string rx = "SETCONSTRAINT */Facility/f/Receiver/r ";
  EXPECT_EQ(Say(rx + "MINEBNO 12\n"), "ACK");
  const QoTIvMinMax* l = Limits(kRx, "Eb/No");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->min, 12.0);
  EXPECT_EQ(l->useMin, 1);
  pyxtest::Posts().clear();
  EXPECT_EQ(Say(rx + "MINEBNO 20000\n"), "NACK");
  EXPECT_TRUE(pyxtest::Posted("Invalid value: MINEBNO for SETCONSTRAINT"));
  EXPECT_EQ(Limits(kRx, "Eb/No")->min, 12.0);
  EXPECT_EQ(Say(rx + "MINCNO 60\n"), "ACK");
  ASSERT_NE(Limits(kRx, "C/No"), nullptr);
  EXPECT_EQ(Limits(kRx, "C/No")->min, 60.0);
  EXPECT_EQ(Limits(kRx, "C/N"), nullptr);
  EXPECT_EQ(Say(rx + "MAXBITERRORRATE ON\n"), "ACK");
  ASSERT_NE(Limits(kRx, "BitErrorRate"), nullptr);
  EXPECT_EQ(Limits(kRx, "BitErrorRate")->max, 1e-6);
  EXPECT_EQ(Limits(kRx, "BitErrorRate")->useMax, 1);
  EXPECT_EQ(Say(rx + "FREQUENCYBAND KU\n"), "ACK");
  l = Limits(kRx, "Frequency");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->min, 11.2e9);
  EXPECT_EQ(l->max, 14.5e9);
  EXPECT_EQ(l->useMin + l->useMax, 0);
  EXPECT_EQ(Say(rx + "FREQUENCYBAND S\n"), "ACK");
  l = Limits(kRx, "Frequency");
  EXPECT_EQ(l->min, 11.2e9);
  EXPECT_EQ(l->max, 5.2e9);
  pyxtest::Posts().clear();
  EXPECT_EQ(Say(rx + "FREQUENCYBAND Z\n"), "NACK");
  EXPECT_TRUE(pyxtest::Posted("Invalid value: FREQUENCYBAND for SETCONSTRAINT")) << [] {
    std::string s;
    for (auto& p : pyxtest::Posts()) s += p.text + "\n";
    return s;
  }();
  EXPECT_EQ(Limits(kRx, "Frequency")->max, 5.2e9);
  pyxtest::Posts().clear();
  EXPECT_EQ(Say(rx + "MINFOO 3\n"), "NACK");  // the basic setter refuses it with its own text
  EXPECT_TRUE(pyxtest::Posted("MINFOO"));
}

}  // namespace

namespace {

// A day of a LEO satellite s1 over the facility f (and a second facility g when asked).
class LinkBudget : public rmttest::Remote {
 protected:
  void Day(bool second) {
    ASSERT_EQ(Say(std::string("NEW / Scenario sc1\nNEW / */Facility f\n") +
                  (second ? "NEW / */Facility g\n" : "") + "NEW / */Satellite s1\n"),
              second ? "ACKACKACKACK" : "ACKACKACK");
    ASSERT_EQ(Say("SETUNITS / km\nSETEPOCH */ \"1 Jul 2026 00:00:00.00\"\n"
                  "SETTIMEPERIOD */ \"1 Jul 2026 00:00:00.00\" \"2 Jul 2026 00:00:00.00\"\n"),
              "ACKACKACK");
    ASSERT_EQ(Say("SETSTATECLASSICAL */Satellite/s1 TwoBody \"1 Jul 2026 00:00:00.000\" \"2 Jul "
                  "2026 00:00:00.000\" 60 "
                  "J2000 \"1 Jul 2026 00:00:00.000\" 7000 0.001 56 0 30 10\n"),
              "ACK");
  }
  // The first interval of the access from one object to the other (the access keeps it).
  const QoTUtInterval* FirstPass(const std::string& from, const std::string& to) {
    if (Say("ACCESS " + from + " " + to + "\n").substr(0, 3) != "ACK") return nullptr;
    QoErr e = 0;
    int32_t na = 0;
    char** acc = QoUtGetInstNames("/Application/PYX/Scenario/sc1/Access", &na, e);
    if (na < 1) return nullptr;
    auto* times = reinterpret_cast<QoTList*>(
        ExecFirst((std::string("/Application/PYX/Scenario/sc1/Access/") + acc[0]).c_str(),
                  QO_UPLOCAL, "AccessTimes", 0, e));
    QoUtFreeNames(acc, na);
    return times && times->count > 0 ? static_cast<const QoTUtInterval*>(times->entries[0])
                                     : nullptr;
  }
};

TEST_F(LinkBudget, AnSBandDownlinkAgainstTheClosedForms) {
  ASSERT_NO_FATAL_FAILURE(Day(false));
  ASSERT_EQ(Say("NEW / */Satellite/s1/Transmitter t\nNEW / */Facility/f/Receiver r\n"), "ACKACK");
  ASSERT_EQ(Say("SETXMPROPS */Satellite/s1/Transmitter/t SOURCE MEDIUM 2.25 3 7 5000 BPSK\n"
                "SETXMGAINLOSS */Satellite/s1/Transmitter/t Post -1\n"
                "SETRCPROPS */Facility/f/Receiver/r SIMPLE 5 AUTO NONE\n"
                "SETRCGAINLOSS */Facility/f/Receiver/r PRERECEIVE Pre -0.5\n"),
            "ACKACKACKACK");
  const std::string tx = "/Application/PYX/Scenario/sc1/Satellite/s1/Transmitter/t";
  const std::string rx = "/Application/PYX/Scenario/sc1/Facility/f/Receiver/r";
  QoErr e = 0;
  auto* avail = reinterpret_cast<QoTList*>(
      ExecFirst("/Application/PYX/Scenario/sc1/Satellite/s1", QO_UPLOCAL, "AvailableTimes", 0, e));
  ASSERT_NE(avail, nullptr);
  ASSERT_GT(avail->count, 0);
  const auto* span = static_cast<const QoTUtInterval*>(avail->entries[0]);
  QoTUtInterval window = *span;
  window.stop = window.start + 3600.0;
  QoTList* names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  const char* wanted[] = {"Time",
                          "Xmtr Power",
                          "Xmtr Gain",
                          "EIRP",
                          "Xmtr Azimuth",
                          "Range",
                          "Free Space Loss",
                          "Prop Loss",
                          "Rcvd. Iso. Power",
                          "Flux Density",
                          "Rcvr Gain",
                          "g/T",
                          "C/No",
                          "Bandwidth",
                          "C/N",
                          "Eb/No",
                          "BER",
                          "log(BER)",
                          "C/N Tot.",
                          "IBO"};
  for (const char* w : wanted) QoUtListAddEntry(const_cast<char*>(w), names, e);
  QoTList* rows = QoUtListCreate(QoRpDataRowFree, nullptr, QO_LIST_APPEND, e);
  QoCoComputeLink({tx, rx}, window, 600.0, names, rows, e);
  ASSERT_EQ(e, 0u);
  auto row = [&](const char* name) -> const double* {
    for (int32_t i = 0; i < rows->count; ++i) {
      auto* r = static_cast<QoTRpDataRow*>(rows->entries[i]);
      if (std::strcmp(r->name, name) == 0) return static_cast<const double*>(r->values);
    }
    return nullptr;
  };
  // rows left out by model: a simple receiver has no gain; a source no backoff; no azimuth
  // without a complex antenna; no "Tot." of a single hop
  for (const char* absent : {"Xmtr Azimuth", "Rcvr Gain", "C/N Tot.", "IBO"})
    EXPECT_EQ(row(absent), nullptr) << absent;
  const double* range = row("Range");
  ASSERT_NE(range, nullptr);
  const int32_t n = static_cast<QoTRpDataRow*>(rows->entries[0])->count;
  ASSERT_GE(n, 6);
  const double c = 299792458.0, f = 2.25e9, k = 1.380658e-23;
  for (int32_t i = 0; i < n; ++i) {
    const double fsl = 20 * std::log10(c / (4 * M_PI * range[i] * f));
    const double iso = 9.0 + fsl;
    const double cno = iso - 0.5 + 5.0 - 10 * std::log10(k);
    const double cn = cno - 10 * std::log10(5e6);
    EXPECT_EQ(row("Xmtr Power")[i], 7.0);
    EXPECT_EQ(row("Xmtr Gain")[i], 3.0);
    EXPECT_NEAR(row("EIRP")[i], 9.0, 1e-9);
    EXPECT_NEAR(row("Free Space Loss")[i], fsl, 1e-6);
    EXPECT_NEAR(row("Prop Loss")[i], fsl, 1e-6);  // gas and rain are off
    EXPECT_NEAR(row("Rcvd. Iso. Power")[i], iso, 1e-6);
    EXPECT_NEAR(row("Flux Density")[i], iso + 10 * std::log10(4 * M_PI * f * f / (c * c)), 1e-6);
    EXPECT_NEAR(row("g/T")[i], 5.0, 1e-12);
    EXPECT_EQ(row("Bandwidth")[i], 5e6);
    EXPECT_NEAR(row("C/No")[i], cno, 1e-6);
    EXPECT_NEAR(row("C/N")[i], cn, 1e-6);
    EXPECT_NEAR(row("Eb/No")[i], cn, 1e-6);  // B equals the data rate for BPSK
    const double ber = std::max(0.5 * std::erfc(std::sqrt(std::pow(10.0, cn / 10))), 1e-25);
    EXPECT_NEAR(row("BER")[i], ber, 1e-9 * ber);
    EXPECT_NEAR(row("log(BER)")[i], std::log10(ber), 1e-9);
  }
  // the published figures at 2000 km: 165.5120 dB, -156.5120 dBW, -128.0127 dBW/m^2,
  // C/No 76.5871 dB, C/N = Eb/No 9.5974 dB, BER 9.792e-6
  const double fsl2000 = 20 * std::log10(c / (4 * M_PI * 2000e3 * f));
  EXPECT_NEAR(fsl2000, -165.5120, 5e-5);
  EXPECT_NEAR(9.0 + fsl2000 - 0.5 + 5.0 - 10 * std::log10(k), 76.5871, 5e-5);
  EXPECT_NEAR(0.5 * std::erfc(std::sqrt(std::pow(10.0, 0.95974))), 9.792e-6, 5e-9);
  QoUtListDelete(rows, e);
  QoUtListDeleteShallow(names, e);
  QoUtListDelete(avail, e);
  // the describe answer of one hop: Time first, the loss labels after the transmitter group
  QoErr de = 0;
  auto* d = reinterpret_cast<QoTRpDataResult*>(QoCoLinkElements(1, de));
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(static_cast<QoTRpDataElem*>(d->list->entries[0])->name, "Time");
  EXPECT_STREQ(static_cast<QoTRpDataElem*>(d->list->entries[9])->name, "Free Space Loss");
  EXPECT_STREQ(static_cast<QoTRpDataElem*>(d->list->entries[9])->title, "Free Space Loss (dB)");
  QoRpDataAnswerFree(d, 1, de);
  auto* two = reinterpret_cast<QoTRpDataResult*>(QoCoLinkElements(2, de));
  EXPECT_STREQ(static_cast<QoTRpDataElem*>(two->list->entries[1])->name, "Xmtr Power1");
  QoRpDataAnswerFree(two, 1, de);

  // the access limited by Eb/No >= 9 dB ends where the closed form crosses 9 dB
  auto times = [&]() {
    std::vector<std::pair<double, double>> out;
    int32_t n = 0;
    QoErr ae = 0;
    char** names = QoUtGetInstNames("/Application/PYX/Scenario/sc1/Access", &n, ae);
    for (int32_t i = 0; i < n; ++i) {
      const std::string p = std::string("/Application/PYX/Scenario/sc1/Access/") + names[i];
      auto* l = reinterpret_cast<QoTList*>(ExecFirst(p.c_str(), QO_UPLOCAL, "AccessTimes", 0, ae));
      for (int32_t k = 0; l && k < l->count; ++k) {
        auto* iv = static_cast<const QoTUtInterval*>(l->entries[k]);
        out.emplace_back(iv->start, iv->stop);
      }
    }
    QoUtFreeNames(names, n);
    return out;
  };
  const std::string access = "ACCESS */Facility/f/Receiver/r */Satellite/s1/Transmitter/t\n";
  const std::string reply = Say(access);
  ASSERT_EQ(reply.substr(0, 3), "ACK") << reply;
  const auto los = times();
  ASSERT_FALSE(los.empty()) << reply;
  ASSERT_FALSE(los.empty());
  ASSERT_EQ(Say("SETCONSTRAINT */Facility/f/Receiver/r MINEBNO 9\n"), "ACK");
  ASSERT_EQ(Say("REMOVEALLACCESS */\n"), "ACK");
  ASSERT_EQ(Say(access).substr(0, 3), "ACK");
  const auto limited = times();
  ASSERT_FALSE(limited.empty());
  QoTList* one = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(const_cast<char*>("Eb/No"), one, e);
  auto ebnoAt = [&](double t) {
    QoTList* r = QoUtListCreate(QoRpDataRowFree, nullptr, QO_LIST_APPEND, e);
    QoTUtInterval w{};
    w.start = w.stop = t;
    QoErr le = 0;
    QoCoComputeLink({tx, rx}, w, 10.0, one, r, le);
    const double v =
        r->count ? static_cast<const double*>(static_cast<QoTRpDataRow*>(r->entries[0])->values)[0]
                 : NAN;
    QoUtListDelete(r, le);
    return v;
  };
  int32_t edges = 0;
  for (const auto& [start, stop] : limited) {
    bool inside = false;
    for (const auto& [a, b] : los) inside |= start >= a - 1e-6 && stop <= b + 1e-6;
    EXPECT_TRUE(inside);
    for (double t : {start, stop}) {
      bool losEdge = false;
      for (const auto& [a, b] : los) losEdge |= std::fabs(t - a) < 1e-3 || std::fabs(t - b) < 1e-3;
      if (losEdge) continue;  // the pass itself ends there
      // a millisecond moves Eb/No by far less than this near the crossing
      EXPECT_NEAR(ebnoAt(t), 9.0, 2e-3) << t;
      ++edges;
    }
  }
  EXPECT_GT(edges, 0);
  QoUtListDeleteShallow(one, e);
}

// An uplink's range, Doppler and the terms they make at one instant do not depend on how
// the report samples: that instant alone, the middle of a coarse sampling and a sample of a
// fine one agree, and each holds the light time (the range of the light that left the
// facility then, longer than the geometric range there by its rate times the light time).
TEST_F(LinkBudget, AnUplinkInstantIsTheSameForEverySampling) {
  ASSERT_NO_FATAL_FAILURE(Day(false));
  ASSERT_EQ(Say("NEW / */Facility/f/Transmitter t\nNEW / */Satellite/s1/Receiver r\n"), "ACKACK");
  ASSERT_EQ(Say("SETXMPROPS */Facility/f/Transmitter/t SOURCE SIMPLE 2.1 40 1000 BPSK\n"
                "SETRCPROPS */Satellite/s1/Receiver/r SIMPLE 5 AUTO NONE\n"),
            "ACKACK");
  const std::string tx = "/Application/PYX/Scenario/sc1/Facility/f/Transmitter/t";
  const std::string rx = "/Application/PYX/Scenario/sc1/Satellite/s1/Receiver/r";
  const QoTUtInterval* pass = FirstPass("*/Facility/f/Transmitter/t", "*/Satellite/s1/Receiver/r");
  ASSERT_NE(pass, nullptr);
  QoErr e = 0;
  ASSERT_GT(pass->stop - pass->start, 300.0);
  const double t = std::ceil(pass->start / 60.0) * 60.0 + 120.0;
  const char* wanted[] = {"Range", "Rcvd. Frequency", "Free Space Loss", "C/No"};
  // the values at t of a sampling from start by step
  auto at = [&](double start, double stop, double step) {
    QoTList* names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    for (const char* w : wanted) QoUtListAddEntry(const_cast<char*>(w), names, e);
    QoTList* rows = QoUtListCreate(QoRpDataRowFree, nullptr, QO_LIST_APPEND, e);
    QoTUtInterval w{};
    w.start = start, w.stop = stop;
    QoErr le = 0;
    QoUtListAddEntry(const_cast<char*>("Time"), names, e);
    QoCoComputeLink({tx, rx}, w, step, names, rows, le);
    EXPECT_EQ(le, 0u);
    // the sample at t (the sampling keeps whole steps of the scenario's time)
    size_t k = size_t(-1);
    for (int32_t i = 0; i < rows->count; ++i) {
      auto* r = static_cast<QoTRpDataRow*>(rows->entries[i]);
      if (std::strcmp(r->name, "Time") == 0)
        for (int32_t j = 0; j < r->count; ++j)
          if (std::fabs(static_cast<const double*>(r->values)[j] - t) < 1e-6) k = size_t(j);
    }
    std::vector<double> v;
    for (const char* name : wanted)
      for (int32_t i = 0; i < rows->count; ++i) {
        auto* r = static_cast<QoTRpDataRow*>(rows->entries[i]);
        if (std::strcmp(r->name, name) == 0 && k < size_t(r->count))
          v.push_back(static_cast<const double*>(r->values)[k]);
      }
    QoUtListDelete(rows, le);
    QoUtListDeleteShallow(names, le);
    return v;
  };
  const std::vector<double> alone = at(t, t, 60.0), coarse = at(t - 120.0, t + 120.0, 120.0),
                            fine = at(t - 50.0, t + 10.0, 10.0);
  ASSERT_EQ(alone.size(), 4u);
  ASSERT_EQ(coarse.size(), 4u);
  ASSERT_EQ(fine.size(), 4u);
  const double tolerance[4] = {1e-3, 1e-4, 1e-9, 1e-9};  // m, Hz, dB, dB
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(coarse[k], alone[k], tolerance[k]) << wanted[k];
    EXPECT_NEAR(fine[k], alone[k], tolerance[k]) << wanted[k];
  }
  // the light time: the geometric range and range rate at t, from both ends' states at t
  QoTList* one = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  QoTUtInterval span{t - 60.0, t + 60.0, 0, nullptr};
  QoUtListAddEntry(&span, one, e);
  QoTIvDynStateData *txTab = nullptr, *rxTab = nullptr;
  ASSERT_TRUE(QoIvPairStateData(tx.c_str(), rx.c_str(), one, &txTab, &rxTab, e));
  QoUtListDeleteShallow(one, e);
  QoTIvStateCache ct{}, cr{};
  double geo[3];
  for (int k = 0; k < 3; ++k) {
    // one pass without light time, at t - 1 s, t and t + 1 s
    ct = {}, cr = {};
    QoIvRelativeStateTol(t + double(k - 1), txTab, rxTab, 1, &ct, &cr, 1e9, e);
    geo[k] = cr.range;
  }
  QoIvStateDataFree(txTab, e);
  QoIvStateDataFree(rxTab, e);
  const double c = 299792458.0, tau = geo[1] / c;
  // the range at t + tau of the satellite from where the facility was at t: to second order
  // in tau along the receiver's motion, the facility's share of the rate left out (the
  // facility turns a few hundred metres a second: under 4 m over the light time)
  const double rate = (geo[2] - geo[0]) / 2, accel = geo[2] - 2 * geo[1] + geo[0];
  EXPECT_GT(std::fabs(rate * tau), 5.0) << "a pass with a range rate to see the light time in";
  EXPECT_NEAR(alone[0], geo[1] + rate * tau + 0.5 * accel * tau * tau, 4.0)
      << "geometric " << geo[1];
  std::printf("range at t %.4f m (geometric %.4f, rate %.2f m/s, light time %.6f s)\n", alone[0],
              geo[1], rate, tau);
}

// A complex receiver's "Rcvr Azimuth" and "Rcvr Elevation" are the pattern angles of the
// direction to the transmitter in its antenna's frame. A facility's antenna looks to the
// zenith, its axes north, west and up: the polar angles are minus the satellite's azimuth
// from north and 90 degrees less its elevation, here from the facility's own horizon.
TEST_F(LinkBudget, AComplexReceiversAzimuthAndElevation) {
  ASSERT_NO_FATAL_FAILURE(Day(false));
  ASSERT_EQ(Say("SETPOSITION */Facility/f Geodetic 40 -100 0\n"), "ACK");
  ASSERT_EQ(Say("NEW / */Satellite/s1/Transmitter t\nNEW / */Facility/f/Receiver r\n"), "ACKACK");
  ASSERT_EQ(Say("SETXMPROPS */Satellite/s1/Transmitter/t SOURCE SIMPLE 2.25 10 1000 BPSK\n"
                "SETRCPROPS */Facility/f/Receiver/r COMPLEX 1 AUTO NONE\n"),
            "ACKACK");
  const std::string tx = "/Application/PYX/Scenario/sc1/Satellite/s1/Transmitter/t";
  const std::string rx = "/Application/PYX/Scenario/sc1/Facility/f/Receiver/r";
  const QoTUtInterval* pass = FirstPass("*/Satellite/s1/Transmitter/t", "*/Facility/f/Receiver/r");
  ASSERT_NE(pass, nullptr);
  QoErr e = 0;
  QoTList* names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (const char* w : {"Time", "Rcvr Azimuth", "Rcvr Elevation"})
    QoUtListAddEntry(const_cast<char*>(w), names, e);
  QoTList* rows = QoUtListCreate(QoRpDataRowFree, nullptr, QO_LIST_APPEND, e);
  QoCoComputeLink({tx, rx}, *pass, 60.0, names, rows, e);
  ASSERT_EQ(e, 0u);
  ASSERT_EQ(rows->count, 3);
  auto values = [&](int32_t k) {
    static const char* const kRows[3] = {"Time", "Rcvr Azimuth", "Rcvr Elevation"};
    for (int32_t i = 0; i < rows->count; ++i)
      if (auto* r = static_cast<QoTRpDataRow*>(rows->entries[i]);
          std::strcmp(r->name, kRows[k]) == 0)
        return static_cast<const double*>(r->values);
    return static_cast<const double*>(nullptr);
  };
  for (int k = 0; k < 3; ++k) ASSERT_NE(values(k), nullptr) << k;
  const int32_t n = static_cast<QoTRpDataRow*>(rows->entries[0])->count;
  ASSERT_GE(n, 3);
  // the geometry from the states: the satellite seen from the facility in its east, north, up
  QoTList* one = QoUtListCreate(QoUtListNoFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  QoTUtInterval span = *pass;
  QoUtListAddEntry(&span, one, e);
  QoTIvDynStateData *txTab = nullptr, *rxTab = nullptr;
  ASSERT_TRUE(QoIvPairStateData(tx.c_str(), rx.c_str(), one, &txTab, &rxTab, e));
  QoUtListDeleteShallow(one, e);
  const double lat = 40 * M_PI / 180, lon = -100 * M_PI / 180;
  const double east[3] = {-std::sin(lon), std::cos(lon), 0};
  const double north[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon),
                           std::cos(lat)};
  const double up[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                        std::sin(lat)};
  auto dot = [](const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  };
  for (int32_t i = 0; i < n; ++i) {
    const double t = values(0)[i];
    QoTIvStateCache ct{}, cr{};
    QoIvRelativeStateTol(t, txTab, rxTab, 1, &ct, &cr, 1e-11, e);
    ASSERT_EQ(cr.frame, 0) << "the facility's states are Earth-fixed";
    const double* d = cr.relPosition;  // from the facility to the satellite
    const double az = std::atan2(dot(d, east), dot(d, north)),
                 el = std::asin(dot(d, up) / cr.range);
    EXPECT_NEAR(values(1)[i], -az, 1e-9) << t;
    EXPECT_NEAR(values(2)[i], M_PI / 2 - el, 1e-9) << t;
  }
  QoIvStateDataFree(txTab, e);
  QoIvStateDataFree(rxTab, e);
  QoUtListDelete(rows, e);
  QoUtListDeleteShallow(names, e);
}

}  // namespace

namespace {

// The rows a Basic Properties request answers, by name: one value each.
std::vector<std::string> PropNames(const std::string& path,
                                   std::initializer_list<const char*> asked, double* first) {
  QoErr e = 0;
  QoTList* names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (const char* n : asked) QoUtListAddEntry(const_cast<char*>(n), names, e);
  QoTRpDataRequest rq{};
  rq.wantData = 1;
  rq.elements = names;
  auto* a = reinterpret_cast<QoTRpDataResult*>(
      ExecFirst(path.c_str(), QO_LOCAL, "BasicProps", reinterpret_cast<QoWord>(&rq), e));
  // one piece of rows, as every provider answers the report engine
  EXPECT_TRUE(a && a->head == 0 && a->list && a->list->count == 1);
  auto* piece = a && a->list && a->list->count == 1
                    ? static_cast<QoTUtInterval*>(a->list->entries[0])
                    : nullptr;
  auto* rows = piece ? static_cast<QoTList*>(piece->extra) : nullptr;
  std::vector<std::string> out;
  for (int32_t i = 0; rows && i < rows->count; ++i) {
    auto* r = static_cast<QoTRpDataRow*>(rows->entries[i]);
    out.push_back(r->name);
    if (i == 0 && first && r->valueType != QO_RP_TEXT) *first = static_cast<double*>(r->values)[0];
  }
  if (a) QoRpDataAnswerFree(a, 0, e);
  QoUtListDeleteShallow(names, e);
  return out;
}

TEST_F(CommCommands, BasicPropertiesPerModel) {
  double v = 0;
  // a simple source: frequency, EIRP, data rate; no gain, power or saturation values
  auto rows = PropNames(
      kTxCommRmtMsg,
      {"Frequency", "EIRP", "Gain", "Power", "Data Rate", "Sat. EIRP", "Polarization"}, &v);
  EXPECT_EQ(rows, (std::vector<std::string>{"Frequency", "EIRP", "Data Rate", "Polarization"}));
  EXPECT_EQ(v, 14.5e9);
  ASSERT_EQ(Say("SETXMPROPS */Facility/f/Transmitter/t RETRANS MEDIUM -85 20 11\n"), "ACK");
  rows = PropNames(kTxCommRmtMsg,
                   {"EIRP", "Gain", "Power", "Sat. Flux Density", "Sat. EIRP", "Sat. Output Power"},
                   nullptr);
  EXPECT_EQ(rows,
            (std::vector<std::string>{"Gain", "Power", "Sat. Flux Density", "Sat. Output Power"}));
  rows = PropNames(kRx, {"g Over T", "Gain", "Noise Figure", "Pre-Receive GL"}, &v);
  EXPECT_EQ(rows, (std::vector<std::string>{"g Over T", "Pre-Receive GL"}));
  EXPECT_EQ(v, 20.0);
}

}  // namespace

namespace {

// A bent pipe as a chain: a ground source, the satellite's receiver and re-transmitter, and a
// second ground receiver; every strand hop is a link of its own.
// A sample's every row is the same, to the bit, whether the sample is asked alone or within a
// window of many pieces of samples: each side of a piece's boundaries, for a simple receiver
// (its losses and ratios a piece at a time), a medium one with the rain model (sample by
// sample) and a chain of two hops (the first hop's results read by the second's re-transmitter).
TEST_F(LinkBudget, ASampleIsTheSameAloneAndAmongManyPieces) {
  ASSERT_NO_FATAL_FAILURE(Day(true));
  ASSERT_EQ(Say("NEW / */Satellite/s1/Transmitter t\nNEW / */Facility/f/Receiver rs\n"
                "NEW / */Facility/f/Receiver rm\nNEW / */Facility/g/Transmitter up\n"
                "NEW / */Satellite/s1/Receiver sr\nNEW / */Satellite/s1/Transmitter x\n"),
            "ACKACKACKACKACKACK");
  ASSERT_EQ(Say("SETXMPROPS */Satellite/s1/Transmitter/t SOURCE MEDIUM 2.25 3 7 5000 BPSK\n"
                "SETRCPROPS */Facility/f/Receiver/rs SIMPLE 5 AUTO NONE\n"
                "SETRCPROPS */Facility/f/Receiver/rm MEDIUM 30 2.5 AUTO LINEAR\n"
                "SETRCOPTIONS */Facility/f/Receiver/rm RAINMODEL ON 0.1\n"
                "SETXMPROPS */Facility/g/Transmitter/up SOURCE MEDIUM 2.1 30 10 5000 QPSK\n"
                "SETRCPROPS */Satellite/s1/Receiver/sr SIMPLE -5 AUTO NONE\n"
                "SETXMPROPS */Satellite/s1/Transmitter/x RETRANS MEDIUM -80 3 10 0.15\n"),
            "ACKACKACKACKACKACKACK");
  const std::string sc = "/Application/PYX/Scenario/sc1/";
  const std::string t = sc + "Satellite/s1/Transmitter/t", rs = sc + "Facility/f/Receiver/rs",
                    rm = sc + "Facility/f/Receiver/rm", up = sc + "Facility/g/Transmitter/up",
                    sr = sc + "Satellite/s1/Receiver/sr", x = sc + "Satellite/s1/Transmitter/x";
  const std::vector<std::vector<std::string>> links = {{t, rs}, {t, rm}, {up, sr, x, rs}};
  QoErr e = 0;
  // a window of 1100 samples two hours in: four pieces and part of a fifth
  QoTUtInterval window{};
  auto* avail = reinterpret_cast<QoTList*>(
      ExecFirst((sc + "Satellite/s1").c_str(), QO_UPLOCAL, "AvailableTimes", 0, e));
  ASSERT_NE(avail, nullptr);
  window = *static_cast<const QoTUtInterval*>(avail->entries[0]);
  QoUtListDelete(avail, e);
  window.start += 7200.0;
  window.stop = window.start + 10.0 * 1099;
  for (const auto& link : links) {
    const int32_t hops = int32_t(link.size()) / 2;
    QoTList* names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    auto* d = reinterpret_cast<QoTRpDataResult*>(QoCoLinkElements(hops, e));
    ASSERT_NE(d, nullptr);
    for (int32_t i = 0; i < d->list->count; ++i)
      QoUtListAddEntry(static_cast<QoTRpDataElem*>(d->list->entries[i])->name, names, e);
    auto compute = [&](const QoTUtInterval& w) {
      QoTList* rows = QoUtListCreate(QoRpDataRowFree, nullptr, QO_LIST_APPEND, e);
      QoErr le = 0;
      QoCoComputeLink(link, w, 10.0, names, rows, le);
      EXPECT_EQ(le, 0u) << link[1];
      return rows;
    };
    QoTList* all = compute(window);
    ASSERT_GT(all->count, 20) << link[1];
    const int32_t n = static_cast<QoTRpDataRow*>(all->entries[0])->count;
    ASSERT_EQ(n, 1100) << link[1];
    int compared = 0, differ = 0;
    for (int32_t k : {0, 1, 255, 256, 257, 511, 512, 767, 768, 1023, 1024, 1099}) {
      QoTUtInterval w = window;
      w.start = w.stop = window.start + 10.0 * k;
      QoTList* one = compute(w);
      ASSERT_EQ(one->count, all->count) << link[1] << " " << k;
      for (int32_t r = 0; r < all->count; ++r) {
        auto* a = static_cast<QoTRpDataRow*>(all->entries[r]);
        auto* b = static_cast<QoTRpDataRow*>(one->entries[r]);
        ASSERT_STREQ(a->name, b->name);
        ASSERT_EQ(b->count, 1);
        const double u = static_cast<const double*>(a->values)[k];
        const double v = static_cast<const double*>(b->values)[0];
        ++compared;
        if (std::memcmp(&u, &v, sizeof u) != 0) {
          ++differ;
          ADD_FAILURE() << link[1] << " sample " << k << " " << a->name << ": " << u << " " << v;
        }
      }
      QoUtListDelete(one, e);
    }
    EXPECT_EQ(differ, 0) << link[1];
    EXPECT_GT(compared, 12 * 20) << link[1];
    QoUtListDelete(all, e);
    QoUtListDeleteShallow(names, e);
    QoRpDataAnswerFree(d, 1, e);
  }
}

TEST_F(LinkBudget, AChainOfTwoHopsThroughARepeater) {
  ASSERT_NO_FATAL_FAILURE(Day(true));
  ASSERT_EQ(Say("NEW / */Facility/f/Transmitter t\nNEW / */Satellite/s1/Receiver r\n"
                "NEW / */Satellite/s1/Transmitter x\nNEW / */Facility/g/Receiver q\n"),
            "ACKACKACKACK");
  ASSERT_EQ(Say("SETXMPROPS */Facility/f/Transmitter/t SOURCE SIMPLE 14.5 60 16000 QPSK\n"
                "SETRCPROPS */Satellite/s1/Receiver/r SIMPLE 5 AUTO NONE\n"
                "SETXMPROPS */Satellite/s1/Transmitter/x RETRANS SIMPLE -85 45\n"
                "SETRCPROPS */Facility/g/Receiver/q SIMPLE 15 16e6 NONE\n"),
            "ACKACKACKACK");
  ASSERT_EQ(Say("NEW / */Chain c\nADDOBJECT */Chain/c Facility/f/Transmitter/t\nADDOBJECT "
                "*/Chain/c Satellite/s1/Receiver/r\n"
                "ADDOBJECT */Chain/c Satellite/s1/Transmitter/x\nADDOBJECT */Chain/c "
                "Facility/g/Receiver/q\n"),
            "ACKACKACKACKACK");
  const std::string chain = "/Application/PYX/Scenario/sc1/Chain/c";
  QoErr e = 0;
  auto* avail = reinterpret_cast<QoTList*>(
      ExecFirst("/Application/PYX/Scenario/sc1/Satellite/s1", QO_UPLOCAL, "AvailableTimes", 0, e));
  ASSERT_NE(avail, nullptr);
  // the describe answer names both hops
  QoTRpDataRequest rq{};
  auto* d = reinterpret_cast<QoTRpDataResult*>(
      ExecFirst(chain.c_str(), QO_LOCAL, "LinkInfo", reinterpret_cast<QoWord>(&rq), e));
  ASSERT_NE(d, nullptr);
  bool hop2 = false;
  for (int32_t i = 0; i < d->list->count; ++i)
    hop2 |= std::strcmp(static_cast<QoTRpDataElem*>(d->list->entries[i])->name, "C/N Tot.2") == 0;
  EXPECT_TRUE(hop2);
  QoRpDataAnswerFree(d, 1, e);
  QoTList* names = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (const char* w : {"Time", "Rcvd. Frequency1", "Rcvd. Frequency2", "C/N1", "C/N2", "C/N Tot.2",
                        "C/N Tot.1", "IBO2", "Xmtr Power2", "EIRP2"})
    QoUtListAddEntry(const_cast<char*>(w), names, e);
  double step = 60.0;
  rq.wantData = 1;
  rq.intervals = avail;
  rq.elements = names;
  rq.step = &step;
  auto* a = reinterpret_cast<QoTRpDataResult*>(
      ExecFirst(chain.c_str(), QO_LOCAL, "LinkInfo", reinterpret_cast<QoWord>(&rq), e));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->head, 1);
  ASSERT_GE(a->list->count, 1);
  auto* set = static_cast<const QoTRpDataSet*>(a->list->entries[0]);
  EXPECT_STREQ(set->name, "Strand 1");
  int32_t samples = 0;
  for (int32_t p = 0; p < set->list->count; ++p) {
    auto* rows = static_cast<const QoTList*>(
        static_cast<const QoTUtInterval*>(set->list->entries[p])->extra);
    auto row = [&](const char* n) -> const double* {
      for (int32_t i = 0; i < rows->count; ++i)
        if (std::strcmp(static_cast<QoTRpDataRow*>(rows->entries[i])->name, n) == 0)
          return static_cast<const double*>(static_cast<QoTRpDataRow*>(rows->entries[i])->values);
      return nullptr;
    };
    // a source hop has no total nor backoff; a re-transmitter has no power of its own
    EXPECT_EQ(row("C/N Tot.1"), nullptr);
    EXPECT_EQ(row("Xmtr Power2"), nullptr);
    ASSERT_NE(row("IBO2"), nullptr);
    const double *f1 = row("Rcvd. Frequency1"), *f2 = row("Rcvd. Frequency2");
    const double *cn1 = row("C/N1"), *cn2 = row("C/N2"), *tot = row("C/N Tot.2");
    ASSERT_TRUE(f1 && f2 && cn1 && cn2 && tot);
    const int32_t n = static_cast<QoTRpDataRow*>(rows->entries[0])->count;
    for (int32_t i = 0; i < n; ++i, ++samples) {
      // the repeater shifts down 700 MHz; the downlink's Doppler is under 1 MHz at Ku band
      EXPECT_NEAR(f2[i], f1[i] - 700e6, 1e6);
      const double x1 = std::pow(10.0, cn1[i] / 10), x2 = std::pow(10.0, cn2[i] / 10);
      EXPECT_NEAR(std::pow(10.0, -tot[i] / 10), 1 / x1 + 1 / x2, 1e-9 * (1 / x1 + 1 / x2)) << i;
    }
  }
  EXPECT_GT(samples, 10);
  QoRpDataAnswerFree(a, 0, e);
  // a strand that does not pair transmitters with receivers has no link information
  ASSERT_EQ(Say("NEW / */Chain c2\nADDOBJECT */Chain/c2 Facility/f/Transmitter/t\nADDOBJECT "
                "*/Chain/c2 Satellite/s1/Receiver/r\n"
                "ADDOBJECT */Chain/c2 Facility/g\n"),
            "ACKACKACKACK");
  pyxtest::Posts().clear();
  const std::string c2 = "/Application/PYX/Scenario/sc1/Chain/c2";
  EXPECT_EQ(ExecFirst(c2.c_str(), QO_LOCAL, "LinkInfo", reinterpret_cast<QoWord>(&rq), e), 0u);
  EXPECT_TRUE(pyxtest::Posted("does not go from transmitter to receiver"));
  // a receiver straight after a receiver makes no link at all
  ASSERT_EQ(Say("NEW / */Chain c3\nADDOBJECT */Chain/c3 Facility/f/Transmitter/t\nADDOBJECT "
                "*/Chain/c3 Satellite/s1/Receiver/r\n"
                "ADDOBJECT */Chain/c3 Facility/g/Receiver/q\n"),
            "ACKACKACKACK");
  rq.wantData = 0;
  EXPECT_EQ(ExecFirst("/Application/PYX/Scenario/sc1/Chain/c3", QO_LOCAL, "LinkInfo",
                      reinterpret_cast<QoWord>(&rq), e),
            0u);
  QoUtListDeleteShallow(names, e);
  QoUtListDelete(avail, e);
}

}  // namespace
