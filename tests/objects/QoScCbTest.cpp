// The CentralBody and AstroConstants blocks, and the Earth given back at unload.
#include "ScenarioTestTree.h"
#include "core/QoDbParser.h"
#include "core/QoDbWords.h"

namespace sctest {
namespace {

// Feeds block text straight to the load handlers of the CentralBody, AstroConstants, Interval and
// Epoch blocks, and checks what each stored, refused or posted. Accepted constants land in two
// shared places, the registered Earth body and the global QoAsEarth, so the tests compare both. A
// scenario made by MakeScenario carries the astroConstants mark, and Unload is what gives the
// Earth back. Tests that look for messages clear the posts before the load, or an earlier message
// could satisfy them.
class CentralBodyBlocks : public ScenarioTree {
 protected:
  // The text starts after the BEGIN line, so a body holds only keyword lines and its END line. The
  // local copy gives fmemopen a writable buffer and has to outlive the stream.
  QoErr Read(QoTKeywordHandler h, const std::string& body, QoWord data) {
    std::string text = body;
    FILE* f = fmemopen(text.data(), text.size(), "r");
    QoErr err = 0;
    h(f, data, err);
    std::fclose(f);
    return err;
  }
  static QoTAsCentBody* Earth() {
    QoErr e;
    return QoAsCbFind("Earth", e);
  }
};

TEST_F(CentralBodyBlocks, TheBlockIsWrittenWithoutTerrainUnlessTheSaveIsShort) {
  QoTScenario sc{};
  char* buf = nullptr;
  size_t n = 0;
  FILE* f = open_memstream(&buf, &n);
  QoErr err;
  QoScCentralBodySave(f, &sc, 0, err);
  // Both saves go to one stream and the expected text holds the block once, so the short save has
  // to add nothing to what the full one wrote.
  QoScCentralBodySave(f, &sc, 1, err);
  // open_memstream settles buf and n on a flush or close, so neither is read before this; the
  // buffer then belongs to the test, which frees it.
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n),
            "\nBEGIN CentralBody\n\n    PrimaryBody     Earth\n\nEND CentralBody\n");
  std::free(buf);
}

TEST_F(CentralBodyBlocks, AnUnknownBodyIsReportedAndTheDefaultStays) {
  // This handler takes a load request as its data, where the AstroConstants and Epoch handlers
  // take the scenario itself.
  QoTLoadRequest req{kScen, "", 0, 0};
  QoErr err = Read(QoScCentralBodyLoad, "CentralBody Vulcan\nEND CentralBody\n",
                   reinterpret_cast<QoWord>(&req));
  EXPECT_EQ(err, 1046u);
  QoErr e;
  EXPECT_STREQ(QoAsCbGetDefault(e)->Name, "Earth");
  EXPECT_TRUE(pyxtest::Posted("Vulcan"));
  err = Read(QoScCentralBodyLoad, "TerrainSource NOPE /tmp/x\nEND CentralBody\n",
             reinterpret_cast<QoWord>(&req));
  EXPECT_EQ(err, 1001u);
}

TEST_F(CentralBodyBlocks, AstroConstantsChangeTheEarthUntilTheScenarioGoes) {
  QoTScenario* sc = MakeScenario();
  const double r0 = Earth()->RefDistance, gm0 = QoAsEarth.gm, eq0 = QoAsEarth.eqRadius;
  ASSERT_EQ(Read(QoScAstroConstantsLoad,
                 "EquatorialRadius 6378000\nFlatteningFactor 0.00335\nGravCoeff 3.9e14\n"
                 "END AstroConstants\n",
                 reinterpret_cast<QoWord>(sc)),
            0u);
  EXPECT_EQ(sc->astroConstants, 1);
  EXPECT_EQ(Earth()->RefDistance, 6378000.0);
  // The polar radius is derived from the other two values: (1 - 0.00335) * 6378000 = 6356633.7.
  EXPECT_DOUBLE_EQ(Earth()->MinRadius, (1 - 0.00335) * 6378000.0);
  EXPECT_EQ(QoAsEarth.gm, 3.9e14);
  Unload();
  // snapshot given back exactly, without reading a file
  EXPECT_EQ(Earth()->RefDistance, r0);
  EXPECT_EQ(QoAsEarth.gm, gm0);
  EXPECT_EQ(QoAsEarth.eqRadius, eq0);
}

// Every value is checked before it is stored: a refused one leaves the Earth as it was,
// posted with its line and keyword.
TEST_F(CentralBodyBlocks, ARefusedConstantChangesNothing) {
  // The refused values cover not-a-number, infinities, overflow (1e400), trailing characters
  // (6.4e6x), a negative or zero where a positive is needed, a polar radius above the equatorial
  // one and a flattening above 1.
  const char* const lines[] = {
      "EquatorialRadius nan",   "EquatorialRadius inf",  "EquatorialRadius -1",
      "EquatorialRadius 1e400", "PolarRadius 9e6",       "PolarRadius nan",
      "FlatteningFactor 1.5",   "FlatteningFactor -inf", "GravCoeff 0",
      "GravCoeff nan",          "J2Harmonic nan",        "J4Harmonic inf",
      "RotationRate 0",         "RotationRate nan",      "EquatorialRadius 6.4e6x"};
  for (const char* line : lines) {
    QoTScenario* sc = MakeScenario();
    QoTAsCentBody* b = Earth();
    const double r = b->RefDistance, minR = b->MinRadius, gm = b->Gm;
    const QoTAsEarthValues before = QoAsEarth;
    pyxtest::Posts().clear();
    Read(QoScAstroConstantsLoad, std::string("\n") + line + "\nEND AstroConstants\n",
         reinterpret_cast<QoWord>(sc));
    EXPECT_EQ(b->RefDistance, r) << line;
    EXPECT_EQ(b->MinRadius, minR) << line;
    EXPECT_EQ(b->Gm, gm) << line;
    EXPECT_EQ(QoAsEarth.eqRadius, before.eqRadius) << line;
    EXPECT_EQ(QoAsEarth.flattening, before.flattening) << line;
    EXPECT_EQ(QoAsEarth.gm, before.gm) << line;
    EXPECT_EQ(QoAsEarth.j2, before.j2) << line;
    EXPECT_EQ(QoAsEarth.j4, before.j4) << line;
    EXPECT_EQ(QoAsEarth.rotRate, before.rotRate) << line;
    EXPECT_EQ(sc->astroConstants, 0) << line;
    // Messages name the keyword in upper case, so "GravCoeff 0" is looked for as "GRAVCOEFF: the
    // value".
    const std::string key = QoDbUpper(std::string(line).substr(0, std::string(line).find(' ')));
    EXPECT_TRUE(pyxtest::Posted("line 2")) << line;
    EXPECT_TRUE(pyxtest::Posted(key + ": the value")) << line;
    Unload();
  }
}

// A word of no keyword in AstroConstants, and a date the Epoch or Interval block cannot take,
// are said with the file's line and what is kept; nothing is taken from them.
TEST_F(CentralBodyBlocks, UnreadableWordsOfTheScenarioBlocksAreSaid) {
  QoTScenario* sc = MakeScenario();
  pyxtest::Posts().clear();
  Read(QoScAstroConstantsLoad, "\nOblateness 0.3\nEND AstroConstants\n",
       reinterpret_cast<QoWord>(sc));
  EXPECT_TRUE(pyxtest::Posted("line 2")) << pyxtest::Posts().size();
  EXPECT_TRUE(pyxtest::Posted("AstroConstants: OBLATENESS is no keyword of the block"));
  // The value goes with its unknown keyword; it must not be reported as a second unknown word.
  EXPECT_FALSE(pyxtest::Posted("AstroConstants: 0.3"));
  EXPECT_EQ(sc->astroConstants, 0);

  QoTScInterval iv{100.0, 200.0, nullptr, nullptr};
  pyxtest::Posts().clear();
  Read(QoScIntervalLoad,
       "\nStart 3 Jul 2007 12:00:00.00\nStop  32 Jul 2007 12:00:00.00\nEND Interval\n",
       reinterpret_cast<QoWord>(&iv));
  EXPECT_TRUE(pyxtest::Posted("Interval STOP: '32 Jul 2007 12:00:00.00' is no date"))
      << pyxtest::Posts().size();
  EXPECT_TRUE(pyxtest::Posted("line 3"));
  EXPECT_NE(iv.start, 100.0);
  // 3 Jul 12:00 is two days after the epoch of 1 Jul 12:00, so the start becomes 172800, far past
  // the old stop of 200, and the stop becomes 187200.
  EXPECT_GT(iv.start, 200.0);
  EXPECT_EQ(iv.stop,
            iv.start + 14400.0);  // the old stop, now before the start, gives way to 4 hours on
  QoErr e = 0;
  // The load allocated these texts into a local interval that no scenario owns, so the test has to
  // free them.
  QoMMemFree(iv.startText, e);
  QoMMemFree(iv.stopText, e);

  // A null epoch is read as empty text, since a std::string cannot be built from a null pointer.
  const std::string before = sc->epoch ? sc->epoch : "";
  pyxtest::Posts().clear();
  Read(QoScEpochLoad, "\n    Epoch        1 Jul 2007 99:00:00.000\n\nEND Epoch\n",
       reinterpret_cast<QoWord>(sc));
  EXPECT_TRUE(pyxtest::Posted("Epoch: '1 Jul 2007 99:00:00.000' is no date"))
      << pyxtest::Posts().size();
  EXPECT_EQ(std::string(sc->epoch ? sc->epoch : ""), before);
  Unload();
}

TEST_F(CentralBodyBlocks, ANamedConstantSetIsApplied) {
  QoTScenario* sc = MakeScenario();
  ASSERT_EQ(Read(QoScAstroConstantsLoad, "ConstantType WGS72\nEND AstroConstants\n",
                 reinterpret_cast<QoWord>(sc)),
            0u);
  QoTAsConst wgs72;
  ASSERT_TRUE(QoAsStandardEarthConst(QO_AS_CONST_WGS72, &wgs72));
  EXPECT_EQ(QoAsEarth.constType, QO_AS_CONST_WGS72);
  EXPECT_EQ(QoAsEarth.eqRadius, wgs72.eqRadius);
  EXPECT_EQ(QoAsEarth.gm, wgs72.gm);
  EXPECT_EQ(Earth()->RefDistance, wgs72.eqRadius);
  // The constant set is recorded in the body's own data as well as in QoAsEarth, and the two must
  // agree.
  EXPECT_EQ(static_cast<QoTAsEarthConst*>(Earth()->BodyData)->constType, QO_AS_CONST_WGS72);
  EXPECT_EQ(sc->astroConstants, 1);
  Unload();
  EXPECT_EQ(QoAsEarth.constType, QO_AS_CONST_WGS84);
}

TEST_F(CentralBodyBlocks, J4GrowsAGravityModelOfLowerDegree) {
  QoTScenario* sc = MakeScenario();
  QoErr e;
  auto* g = QoMMemNew<QoTAsGravModel>(e);
  g->zonalDegree = 3;
  // Degree 3 needs the four places 0 to 3, so storing J4 at index 4 requires a larger array.
  g->zonals = static_cast<double*>(QoMMemAlloc(4, sizeof(double), e));
  g->zonals[0] = 1.0;
  g->zonals[2] = 1.08e-3;
  g->zonals[3] = -2.5e-6;
  QoAsCbSetGravModel(Earth(), g, e);
  ASSERT_EQ(Read(QoScAstroConstantsLoad, "J4Harmonic -1.6e-6\nEND AstroConstants\n",
                 reinterpret_cast<QoWord>(sc)),
            0u);
  // The model is fetched again after the load, because growing it may replace the model or its
  // array.
  QoTAsGravModel* now = Earth()->GravModel;
  ASSERT_GE(now->zonalDegree, 4);
  EXPECT_EQ(now->zonals[4], -1.6e-6);
  EXPECT_EQ(now->zonals[3], -2.5e-6);  // the terms it had stay
  EXPECT_EQ(QoAsEarth.j4, -1.6e-6);
}

}  // namespace
}  // namespace sctest
