// Every input card in its fixed columns (the golden lines come from tools/od/
// make_card_golden.py), the file lists, the VARCOV forms, the PLANET cards and the bias codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "../../platform/TempFolder.h"
#include "addons/od/engine/QoODCards.h"
#include "addons/od/engine/QoODEngine.h"
#include "support/PyxTestText.h"

namespace {

using pyxtest::Written;

// The arguments run day, month, year, hour, minute, second, while the cards print the year first:
// this date appears as 050102030405.5.
const QoTODCardDate kD = QoODMakeCardDate(2, 1, 2005, 3, 4, 5.5);
// Half a second after kD, so that a bias card with start and stop exchanged would show in its
// text.
const QoTODCardDate kStop = QoODMakeCardDate(2, 1, 2005, 3, 4, 6.0);

// Pairs a key understood by Card with the exact text that key must produce. The key is often, but
// not always, the card's own name: TBIAS, for example, yields an MBIAS card.
struct Golden {
  const char* name;
  const char* line;
};
const Golden kGolden[] = {
    {"PASS", "PASS                            1800.000\n"},
    {"MAXOBS", "MAXOBS    1000       168  1000             300                9960\n"},
    {"DATA", "DATA         1  7\n"},
    {"DELETE",
     "DELETE       01 0      0     0                                                  \n"},
    {"SELECT",
     "SELECT     101151      5     0          050102030405.5000000050102030405.5000000\n"},
    {"DELAY", "DELAY      101  0      0          0.000000001.000000000e-03          0.0   0.000\n"},
    {"EARTH", "EARTH 000      12 12     398600441800000.000    6378137.000   298.257224\n"},
    {"EARTHSIG", "EARTH 001      12 12          1500000000.000          0.000        0.000\n"},
    {"H2LOVE", "H2LOVE                            0.60900000          0.000\n"},
    {"L2LOVE", "L2LOVE                            0.08520000          0.000\n"},
    {"OBSVU", "OBSVU 00               1\n"},
    {"PLANET", "PLANET   10301\n"},
    {"PRNTVU", "PRNTVU612100220002100000\n"},
    {"SMATRX", "SMATRX  1                        -1.00000000\n"},
    {"TERMVU", "TERMVU  1221211221\n"},
    {"TIDES",
     "TIDES 20                          0.30000000          0.000\nTIDES 21                        "
     "  0.00000000          0.000\nTIDES 30                          0.00000000          0.000\n"},
    {"VLIGHT", "VLIGHT                            0.00000000  299792458.000     0.000000\n"},
    {"VOPTIM",
     "VOPTIM0  91000 3144080                                                   20000.0 \n"},
    {"ENDGLB", "ENDGLB021913\n"},
    {"STAPOS",
     "STAPOS010   50  2 201800          0.00000000          0.000          0.0    0.00\n"},
    {"ELCUTOFF", "ELCUTOFF                  10.000000\n"},
    {"ADJUSTED", "ADJUSTED0                  1.000000       2.000000       3.000000\n"},
    {"REFSYS", "REFSYS1949 0        050102030405.5000000\n"},
    {"SATPAR", "SATPAR00 0   0 12      5          1.00000000        500.000\n"},
    {"EPOCH", "EPOCH               050102030405.5000000050102030405.5000000                    \n"},
    {"ELEMS1",
     "ELEMS110  0300          7000000.12500000         -1.50000000          2.25000000\n"},
    {"ELEMS2",
     "ELEMS2                        1.00000000      -7500.50000000          0.00100000\n"},
    {"ACCEL", "ACCEL111               5      1.00000000e-06050102030405.50      1.0e-07\n"},
    {"ACCEL0", "ACCEL230               5     -2.00000000e-06                     0.0e+00\n"},
    {"DRAG", "DRAG   0               5          2.30000000               5.0000000e-01\n"},
    {"SOLRAD", "SOLRAD 0               5          1.50000000               0.0000000e+00\n"},
    {"ORBFIL", "ORBFIL202100           5050102030405.5000000050102030405.50         60.0\n"},
    {"ORBTVU", "ORBTVU0001             5050102030405.5000000050102030405.50       60.000\n"},
    {"RESIDU", "RESIDU00\n"},
    {"STEP", "STEP      1111         5         60.00000000         60.000\n"},
    {"EDIT", "EDIT  00                          3.50000000        200.000                 0.02\n"},
    {"SIGMA", "SIGMA      101051      5      5.00000000          10.00000000\n"},
    {"PBIAS", "PBIAS      101 51      0         20.00000000050102030405.5005010203040065.000000\n"},
    {"MBIAS", "MBIAS      101151      0          0.50000000050102030405.5005010203040060.100000\n"},
    {"MBIAS1",
     "MBIAS1         57                 1.00000000050102030405.5005010203040060.200000\nMBIAS2     "
     "101\n"},
    {"TBIAS", "MBIAS      101900      0          0.00100000050102030405.5005010203040060.000100\n"},
};

// Writes the one card that belongs to a key, with fixed arguments that match the golden line. A
// key without a branch writes nothing, so a golden row added without its call fails on an empty
// text.
std::string Card(const std::string& n) {
  // One arc second in radians. The ADJUSTED card gets one and two of these and prints 1.000000 and
  // 2.000000, while its third argument is printed unscaled as 3.000000.
  const double one = 1.0 / QO_OD_RAD_TO_ARCSEC;
  // Position and velocity with mixed signs and fractions, so that sign, width and rounding all
  // show in the ELEMS cards.
  const double p[3] = {7000000.125, -1.5, 2.25}, v[3] = {1.0, -7500.5, 0.001};
  return Written([&](FILE* f) {
    if (n == "PASS")
      QoODCardPass(f, 1800.0);
    else if (n == "MAXOBS")
      QoODCardMaxObs(f, 1000, 168, 1000, 300);
    else if (n == "DATA")
      QoODCardDataTdf(f, 1, 7);
    else if (n == "DELETE")
      QoODCardEdit(f, "DELETE", 0, 0, 0, nullptr, nullptr);
    else if (n == "SELECT")
      QoODCardEdit(f, "SELECT", 101, 51, 5, &kD, &kD);
    else if (n == "DELAY")
      QoODCardDelay(f, 101, 0, 0.001);
    else if (n == "EARTH")
      QoODCardEarth(f, 12, 12, 398600441800000.0, 6378137.0, 298.257223563);
    else if (n == "EARTHSIG")
      QoODCardEarthSigma(f, 12, 12, 1.5e9);
    else if (n == "H2LOVE")
      QoODCardH2Love(f);
    else if (n == "L2LOVE")
      QoODCardL2Love(f);
    else if (n == "OBSVU")
      QoODCardObsvu(f, 0);
    else if (n == "PLANET")
      QoODCardPlanet(f, 1, 301);
    else if (n == "PRNTVU")
      QoODCardPrntvu(f);
    else if (n == "SMATRX")
      QoODCardSmatrx(f);
    else if (n == "TERMVU")
      QoODCardTermvu(f);
    else if (n == "TIDES")
      QoODCardTides(f);
    else if (n == "VLIGHT")
      QoODCardVlight(f);
    else if (n == "VOPTIM")
      QoODCardVoptim(f, 1000, 31);
    else if (n == "ENDGLB")
      QoODCardEndGlb(f, 2, 1, 9);
    else if (n == "STAPOS")
      QoODCardStapos(f, 2, 20, 1800);
    else if (n == "ELCUTOFF")
      QoODCardElCutoff(f, 10.0);
    else if (n == "ADJUSTED")
      QoODCardAdjusted(f, one, 2 * one, 3.0);
    else if (n == "REFSYS")
      QoODCardRefsys(f, 4, 19, 9, &kD);
    else if (n == "SATPAR")
      QoODCardSatpar(f, 12, 5, 1.0, 500.0);
    else if (n == "EPOCH")
      QoODCardEpoch(f, &kD, &kD, nullptr);
    else if (n == "ELEMS1")
      QoODCardElems1(f, 1, 0, p);
    else if (n == "ELEMS2")
      QoODCardElems2(f, v);
    else if (n == "ACCEL")
      QoODCardAccel(f, 1, 1, 1, 5, 1e-6, &kD, 1e-7);
    else if (n == "ACCEL0")
      QoODCardAccel(f, 2, 3, 0, 5, -2e-6, nullptr, 1e-7);
    else if (n == "DRAG")
      QoODCardDrag(f, 5, 2.3, 0.5);
    else if (n == "SOLRAD")
      QoODCardSolrad(f, 5, 1.5, 0.0);
    else if (n == "ORBFIL")
      QoODCardOrbfil(f, 2, 21, 0, 0, 5, &kD, &kD, 60.0);
    else if (n == "ORBTVU")
      QoODCardOrbtvu(f, 0, 5, &kD, &kD, 60.0);
    else if (n == "RESIDU")
      QoODCardResidu(f, 0, 0);
    else if (n == "STEP")
      QoODCardStep(f, 5, 60.0);
    else if (n == "EDIT")
      QoODCardEditCtl(f, 3.5, 200.0, 2);
    else if (n == "SIGMA")
      QoODCardSigma(f, 101, 51, 5, 5.0, 10.0);
    else if (n == "PBIAS")
      QoODCardBias(f, 1, 101, 0, 0, 51, 20.0, 5.0, &kD, &kStop);
    else if (n == "MBIAS")
      QoODCardBias(f, 0, 101, 0, 100, 51, 0.5, 0.1, &kD, &kStop);
    else if (n == "MBIAS1")
      QoODCardBias(f, 0, 101, 0, 0, 57, 1.0, 0.2, &kD, &kStop);
    else if (n == "TBIAS")
      QoODCardBias(f, 0, 101, 0, 900, 0, 0.001, 0.0001, &kD, &kStop);
  });
}

TEST(QoODCards, EveryCardInItsColumns) {
  for (const Golden& g : kGolden) EXPECT_EQ(Card(g.name), g.line) << g.name;
  // These writers take nothing but the file, so they can be held directly as functions next to
  // their text.
  const std::pair<std::function<void(FILE*)>, const char*> fixed[] = {
      {QoODCardEndDat, "ENDDAT\n"},
      {QoODCardEndAll, "ENDALL\n"},
      {QoODCardList, "LIST\n"},
      {QoODCardFixed, "FIXED\n"},
      {QoODCardEndSta, "ENDSTA\n"},
      {QoODCardDataCtl, "DATA\n"},
      {QoODCardSelectCtl, "SELECT\n"},
      {QoODCardPrepro, "PREPRO\n"},
      {QoODCardEndArc, "ENDARC\n"},
      {QoODCardGlobalTitles, "Global title 1\nGlobal title 2\nGlobal title 3\n"},
      {QoODCardArcTitles, "Arc title 1\nArc title 2\nArc title 3\n"}};
  for (const auto& [w, line] : fixed) EXPECT_EQ(Written(w), line);
}

TEST(QoODCards, PlanetCardsFollowTheExclusionFlags) {
  // A flag of 1 excludes a body and 0 uses it, so the empty initialiser of the second array means
  // that all ten bodies are in use.
  const int32_t none[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, all[10] = {};
  // The cards 9999 and 301 are written in either case, with a leading 1 when excluded and 0 when
  // used. The other eight appear only when their flag is 0, so excluding everything leaves two
  // cards.
  EXPECT_EQ(Written([&](FILE* f) { QoODCardPlanets(f, none); }),
            "PLANET   19999\nPLANET   10301\n");
  EXPECT_EQ(Written([&](FILE* f) { QoODCardPlanets(f, all); }),
            "PLANET   09999\nPLANET   00301\nPLANET   00400\nPLANET   00200\nPLANET   00100\n"
            "PLANET   00900\nPLANET   00700\nPLANET   00600\nPLANET   00500\nPLANET   00800\n");
  // Only the third flag is 0, which adds exactly one card, 00400, after the two that are written
  // regardless.
  const int32_t marsOnly[10] = {1, 1, 0, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(Written([&](FILE* f) { QoODCardPlanets(f, marsOnly); }),
            "PLANET   19999\nPLANET   10301\nPLANET   00400\n");
}

TEST(QoODCards, VarcovTurnsToExponentsWhenADiagonalIsSmall) {
  // The 21 values are the upper triangle of a symmetric 6 by 6 matrix, row after row, with 6, 5,
  // 4, 3, 2 and 1 entries.
  double c[21] = {};
  // The diagonal entry opens each packed row. The steps between the indexes, 6, 5, 4, 3 and 2, are
  // the lengths of the rows before.
  const int diag[6] = {0, 6, 11, 15, 18, 20};
  for (int k : diag) c[k] = 100.0;
  // The second entry of the first row, off the diagonal. It has to appear as the second number of
  // the first card.
  c[1] = 1.5;
  const std::string fixed = Written([&](FILE* f) { QoODCardVarcov(f, 5, 1, c); });
  // Only the first card is compared here. With diagonals of 100 the numbers stay in fixed
  // notation.
  EXPECT_EQ(fixed.substr(0, fixed.find('\n') + 1),
            "VARCOV 11 10           5            100.0000         1.5000       0.0000  0.0000\n");
  c[11] = 0.005;  // the third diagonal entry
  const std::string small = Written([&](FILE* f) { QoODCardVarcov(f, 5, 1, c); });
  // One small diagonal switches all the cards to exponents, including the rows whose diagonal is
  // still 100. A card holds at most four values, so the rows of 6 and 5 entries need two cards
  // each and the other four rows one: eight in all.
  const char* expected =
      "VARCOV 11 10           5          1.0000e+02     1.5000e+00   0.0000e+000.00e+00\n"
      "VARCOV 11 11           5          0.0000e+00     0.0000e+00\n"
      "VARCOV 11 20           5          1.0000e+02     0.0000e+00   0.0000e+000.00e+00\n"
      "VARCOV 11 21           5          0.0000e+00\n"
      "VARCOV 11 30           5          5.0000e-03     0.0000e+00   0.0000e+000.00e+00\n"
      "VARCOV 11 40           5          1.0000e+02     0.0000e+00   0.0000e+00\n"
      "VARCOV 11 50           5          1.0000e+02     0.0000e+00\n"
      "VARCOV 11 60           5          1.0000e+02\n";
  EXPECT_EQ(small, expected);
}

TEST(QoODCards, FileListsPairUnitsWithPaths) {
  pyxtest::TempFolder t;
  QoTODError err{};
  // The folders /x and /y are chosen to differ from the scratch folder. In the list below both
  // files appear under the scratch folder, so only their file names are used, while the three data
  // files keep their full paths.
  QoODWriteCntlFileList(t.path().c_str(), "/e/flux.dat", "/e/eph.dat", "/e/geo.gco",
                        "/x/KELM_InputCards_CNTL.txt", "/y/PC_RunFi.txt", &err);
  ASSERT_EQ(err.code, 0);
  const std::string d = t.path() + "/";
  // Each line is a two-digit unit number followed directly by the path, without a separator.
  EXPECT_EQ(pyxtest::TempFolder::read(t / "filist.ctl"),
            "01/e/eph.dat\n02/e/flux.dat\n05" + d + "KELM_InputCards_CNTL.txt\n06" + d +
                "PC_RunFi.txt\n07" + d + "PC_Punch.txt\n11" + d + "PC_Intf.bin\n12/e/geo.gco\n30" +
                d + "PC_TmpEp.tmp\n40" + d + "merged.df\n41" + d + "PC_IntfD.bin\n42" + d +
                "PC_ObsDr.tmp\n43" + d + "PC_PBias.tmp\n50" + d + "PC_Setup.tmp\n52" + d +
                "PC_Pass2.tmp\n53" + d + "PC_Pass3.tmp\n60" + d + "PC_80Col.txt\n");
  QoODWriteExecFileList(t.path().c_str(), "PE_RunFi.txt", &err);
  ASSERT_EQ(err.code, 0);
  const std::string exc = pyxtest::TempFolder::read(t / "filist.exc");
  int lines = 0;
  for (char c : exc) lines += c == '\n';
  // The sum follows the groups of units: 19 trajectories from 21 to 39, 10 files from 40 to 49, 9
  // from 51 to 59, and the two matrices on 61 and 63. The remaining files make up the 17.
  EXPECT_EQ(lines, 17 + 19 + 10 + 9 + 2);
  EXPECT_EQ(exc.substr(0, exc.find('\n')), "01" + d + "PE_Ephem.tmp");
  EXPECT_NE(exc.find("\n06" + d + "PE_RunFi.txt\n"), std::string::npos);
  EXPECT_NE(exc.find("\n21" + d + "PE_Trj21.bin\n"), std::string::npos);
  EXPECT_NE(exc.find("\n39" + d + "PE_Trj39.bin\n40" + d + "PE_POu40.bin\n"), std::string::npos);
  // Unit 50 is skipped, so the line of unit 51 must follow that of unit 49 directly.
  EXPECT_NE(exc.find("\n49" + d + "PE_POu49.bin\n51" + d + "PE_PWk51.bin\n"), std::string::npos);
  const std::string tail =
      "\n59" + d + "PE_PWk59.bin\n61" + d + "PE_SEMat.bin\n63" + d + "PE_VMat.bin\n";
  // Comparing the very end of the text also shows that nothing follows unit 63 and that units 60
  // and 62 are absent.
  EXPECT_EQ(exc.substr(exc.size() - tail.size()), tail);
  // a folder that cannot be written: the codes and the texts that say where
  QoODWriteCntlFileList((t / "missing").c_str(), "", "", "", "", "", &err);
  // The two writers fail with different codes, 201 and 301, and with different texts: the first
  // names the scratch folder, the second the file it could not write.
  EXPECT_EQ(err.code, 201);
  EXPECT_NE(std::string(err.text).find("Scratch Dir: " + t / "missing"), std::string::npos);
  QoODWriteExecFileList((t / "missing").c_str(), "PE_RunFi.txt", &err);
  EXPECT_EQ(err.code, 301);
  EXPECT_EQ(std::string(err.text), t / "missing/filist.exc");
  QoODScratchResetForTest();
}

}  // namespace
