// Rain attenuation against the numpy rendering of both methods on small tables, the climate
// map's edges, the rain data files that are refused, and the two refraction models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "../../platform/TempFolder.h"
#include "addons/comm/rf/QoRf.h"
#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "core/QoMMem.h"
#include "support/PyxTestPosts.h"

namespace {

constexpr double kPiRfRainRefrac = 3.14159265358979323846;
constexpr double kDegRfRainRefrac = kPiRfRainRefrac / 180;
const std::string kRain = std::string(PYX_TEST_DATA_DIR) + "/comm/rain";

class Rain : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoRfSetCommDataDir(kRain.c_str());
  }
  void TearDown() override {
    QoErr e = 0;
    QoRfFreeRegistries(e);
    QoRfSetCommDataDir(nullptr);
    PostsTest::TearDown();
  }
};

TEST_F(Rain, BothMethodsAgainstTheScript) {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/comm/rain_reference.txt");
  int rows = 0;
  for (std::string model; in >> model;) {
    double f, lat, lon, h, el, p, want;
    in >> f >> lat >> lon >> h >> el >> p >> want;
    const int32_t m = model == "CCIR1983" ? 1 : 0;
    QoErr e = 0;
    const char* region = QoRfRainRegion(lat * kDegRfRainRefrac, lon * kDegRfRainRefrac, m, e);
    ASSERT_NE(region, nullptr) << model << " " << lat << " " << lon;
    const double a = m ? QoRfRainCCIR1983(f * 1e9, region, lat * kDegRfRainRefrac,
                                          lon * kDegRfRainRefrac, h, el * kDegRfRainRefrac, p, e)
                       : QoRfRainCrane1982(f * 1e9, region, lat * kDegRfRainRefrac,
                                           lon * kDegRfRainRefrac, h, el * kDegRfRainRefrac, p, e);
    EXPECT_EQ(e, 0u) << model << " " << f << " " << p;
    EXPECT_NEAR(a, want, 1e-9 * want) << model << " " << f << " " << lat << " " << el << " " << p;
    ++rows;
  }
  EXPECT_EQ(rows, 19);
  // CCIR: no rain loss past 1 %, A001 at 0.01 %
  QoErr e = 0;
  EXPECT_EQ(QoRfRainCCIR1983(14e9, "K", 0.5, 0.1, 0, 0.5, 2.0, e), 0.0);
  const double a001 = QoRfRainCCIR1983(14e9, "K", 0.5, 0.1, 0, 0.5, 0.01, e);
  EXPECT_NEAR(QoRfRainCCIR1983(14e9, "K", 0.5, 0.1, 0, 0.5, 0.005, e), a001 * std::pow(0.5, -0.33),
              1e-12);
  // Crane: a low path's horizontal projection is capped, so lower elevations only lengthen 1 / cos
  const double a2 = QoRfRainCrane1982(20e9, "E", 1.0, 2.0, 0, 2 * kDegRfRainRefrac, 0.01, e);
  const double a1 = QoRfRainCrane1982(20e9, "E", 1.0, 2.0, 0, 1 * kDegRfRainRefrac, 0.01, e);
  EXPECT_NEAR(a1 * std::cos(1 * kDegRfRainRefrac), a2 * std::cos(2 * kDegRfRainRefrac), 1e-12);
}

TEST_F(Rain, TableLookupsAndMapEdges) {
  QoErr e = 0;
  struct Cell {
    double lat, lon;
    const char* crane;
    const char* ccir;
  };
  for (const Cell& c :
       {Cell{90, -180, "D1", "K"}, Cell{-90, -180, "E", "N"}, Cell{90, 180, "E", "N"},
        Cell{-90, 180, "D1", "K"}, Cell{0, 0, "E", "N"}, Cell{46, -90, "D1", "K"}}) {
    EXPECT_STREQ(QoRfRainRegion(c.lat * kDegRfRainRefrac, c.lon * kDegRfRainRefrac, 0, e), c.crane)
        << c.lat << " " << c.lon;
    EXPECT_STREQ(QoRfRainRegion(c.lat * kDegRfRainRefrac, c.lon * kDegRfRainRefrac, 1, e), c.ccir)
        << c.lat << " " << c.lon;
  }
  // the row is the largest tabulated percentage not above p; outside the table, 0 and 20
  struct Rate {
    double p, rate;
    QoErr err;
  };
  for (const Rate& r : {Rate{0.01, 30, 0}, Rate{0.05, 30, 0}, Rate{0.0999, 30, 0}, Rate{1.0, 2, 0},
                        Rate{0.0005, 0, QO_RF_ERR_TABLE}, Rate{2.0, 0, QO_RF_ERR_TABLE}}) {
    EXPECT_EQ(QoRfRainRate(0, "D1", r.p, e), r.rate) << r.p;
    EXPECT_EQ(e, r.err) << r.p;
  }
  EXPECT_EQ(QoRfRainRate(0, "Q", 0.01, e), 0.0);
  EXPECT_EQ(e, QO_RF_ERR_TABLE);
  // isotherms: bilinear in log10 p and |latitude|; outside the grid 20
  EXPECT_NEAR(QoRfIsothermHeight(-15 * kDegRfRainRefrac, 0.01, e), 4.75, 1e-12);
  EXPECT_NEAR(QoRfIsothermHeight(45 * kDegRfRainRefrac, std::sqrt(0.1), e),
              (4.3 + 2.8 + 4.0 + 2.5) / 4, 1e-12);
  QoRfIsothermHeight(70 * kDegRfRainRefrac, 0.1, e);
  EXPECT_EQ(e, QO_RF_ERR_TABLE);
  // k log-log and alpha linear in frequency
  double k = 0, alpha = 0;
  QoRfSpecAttenCoeff(11e9, &k, &alpha, e);
  const double t = std::log(1.1) / std::log(1.2);
  EXPECT_NEAR(k, std::exp(std::log(0.0101) + t * (std::log(0.0188) - std::log(0.0101))), 1e-15);
  EXPECT_NEAR(alpha, (1.276 + 1.217) / 2, 1e-12);
  QoRfSpecAttenCoeff(40e9, &k, &alpha, e);
  EXPECT_EQ(e, QO_RF_ERR_TABLE);
  EXPECT_EQ(k, 0.0);
}

TEST_F(Rain, RefusedFiles) {
  pyxtest::TempFolder dir;
  struct Row {
    const char* file;
    const char* text;
    const char* why;
  };
  const Row rows[] = {
      {"CCIRMap.dat", "a\nb\nc\n\"3 3 1 1\",\nx\n\"k K\",\nx\n\"kk\",\n\"kkk\",\n\"kkk\",\n",
       "map row 1"},
      {"CCIRMap.dat", "a\nb\nc\n\"-3 3 1 1\",\n", "size line"},
      {"CCIRMap.dat", "a\nb\nc\n\"1 1 1 1\",\nx\n\"k ARegionNameOfTwentyOne\",\n",
       "longer than 19"},
      {"CCIRRates.dat", " 2 1\n K\n 0.01 42\n", "row 2"},
      {"CCIRRates.dat", " 0 1\n K\n", "counts"},
      {"CCIRRates.dat", " 1 1\n ARegionNameOfTwentyOne\n 0.01 42\n", "longer than 19"},
  };
  for (const Row& r : rows) {
    pyxtest::Posts().clear();
    const std::string path = dir.write(r.file, r.text);
    QoErr e = 0;
    if (std::string(r.file) == "CCIRMap.dat")
      QoRfReadRainMap(path.c_str(), 1, e);
    else
      QoRfReadRainRates(path.c_str(), 1, e);
    EXPECT_NE(e, 0u) << r.text;
    EXPECT_TRUE(pyxtest::Posted(path)) << r.text;
    EXPECT_TRUE(pyxtest::Posted(r.why)) << r.text;
  }
  // a folder without the files: every computation that needs them fails, none gives 0 dB
  QoRfSetCommDataDir(dir.path().c_str());
  QoErr e = 0;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(QoRfRainRegion(0, 0, 0, e), nullptr);
    EXPECT_EQ(e, QO_RF_ERR_NOT_FOUND);
    QoRfRainCrane1982(14e9, "D1", 0, 0, 0, 0.5, 0.01, e);
    EXPECT_EQ(e, QO_RF_ERR_NOT_FOUND);
  }
}

class Refraction : public pyxtest::PostsTest {
 protected:
  void SetUp() override {
    PostsTest::SetUp();
    QoErr e = 0;
    QoAsCbResetForTest();
    earth = QoAsCbCreateEarth(nullptr, QO_AS_CONST_WGS84, e);
    QoRfRegisterBuiltinRefractionModels(e);
    ASSERT_EQ(e, 0u);
  }
  void TearDown() override {
    QoErr e = 0;
    QoRfRefractionFree(&itu, e);
    QoRfRefractionFree(&fourThirds, e);
    QoRfFreeRefractionModels(e);
    QoAsCbResetForTest();
    PostsTest::TearDown();
  }
  void Use(QoTRfRefraction& s, const char* name) {
    QoErr e = 0;
    FILE* f = std::tmpfile();
    std::fprintf(f, "RefractionModel %s\nEND Refraction\n", name);
    std::rewind(f);
    QoRfRefractionDefault(nullptr, &s, e);
    QoRfRefractionLoad(f, reinterpret_cast<QoWord>(&s), e);
    std::fclose(f);
    ASSERT_EQ(e, 0u);
  }
  QoTAsCentBody* earth = nullptr;
  QoTRfRefraction itu{}, fourThirds{};
};

TEST_F(Refraction, ItuBendingAgainstTheScript) {
  Use(itu, "itu method");  // names are compared without regard to case
  ASSERT_STREQ(itu.model->name, "ITU Method");
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/comm/refraction_reference.txt");
  int rows = 0;
  for (double h, el, tau; in >> h >> el >> tau; ++rows) {
    const double site[3] = {6370000.0 + h * 1000, 0, 0};
    const double target[3] = {site[0] + 1e5 * std::sin(el * kDegRfRainRefrac),
                              1e5 * std::cos(el * kDegRfRainRefrac), 0};
    QoErr e = 0;
    EXPECT_NEAR(QoRfRefractedElevation(&itu, earth, site, target, e) / kDegRfRainRefrac, el + tau,
                1e-10)
        << h << " " << el;
  }
  EXPECT_EQ(rows, 5);
  // the published figures
  const double site[3] = {6370000.0, 0, 0}, flat[3] = {6370000.0, 1e5, 0};
  QoErr e = 0;
  EXPECT_NEAR(QoRfRefractedElevation(&itu, earth, site, flat, e) / kDegRfRainRefrac, 0.5787, 5e-5);
}

TEST_F(Refraction, LinesOfSight) {
  Use(itu, "ITU Method");
  Use(fourThirds, "4/3 Earth Radius Method");
  QoErr e = 0;
  const double lla[3] = {0, 0, 1000};
  double site[3];
  QoAsCb1PtLLAToCart(earth, lla, nullptr, site, nullptr, e);
  // north-up-east at the equator on the prime meridian: up is +x, north +z
  auto at = [&](double elDeg, double range, double* t) {
    t[0] = site[0] + range * std::sin(elDeg * kDegRfRainRefrac);
    t[1] = site[1];
    t[2] = site[2] + range * std::cos(elDeg * kDegRfRainRefrac);
  };
  double t[3];
  for (QoTRfRefraction* s : {&itu, &fourThirds}) {
    at(-60, 0.09, t);  // within 0.1 m: always in sight
    EXPECT_EQ(QoRfLineOfSight(s, earth, site, t, e), 1) << s->model->name;
    at(-5, 1e6, t);  // through the Earth
    EXPECT_EQ(QoRfLineOfSight(s, earth, site, t, e), 0) << s->model->name;
    at(10, 1e6, t);
    EXPECT_EQ(QoRfLineOfSight(s, earth, site, t, e), 1) << s->model->name;
  }
  // ITU: down to the bent horizon theta0 minus the bending the line is clear
  const double h = 1.0, R = 6378.137;
  const double t0 =
      -std::acos(std::min(1.0, R / (R + h) * 1.000315 / (1 + 0.000315 * std::exp(-0.1361 * h)))) /
      kDegRfRainRefrac;
  EXPECT_LT(t0, -0.8);
  EXPECT_GT(t0, -1.0);
  at(t0 + 0.01, 3e6, t);
  EXPECT_EQ(QoRfLineOfSight(&itu, earth, site, t, e), 1);
  at(-3, 5e3, t);  // below it, but short of the ground
  EXPECT_EQ(QoRfLineOfSight(&itu, earth, site, t, e), 1);
  // 4/3: straight up is 90 degrees; a target at the site's height dips by d / (2 (Re + hs))
  at(90, 5e5, t);
  EXPECT_NEAR(QoRfRefractedElevation(&fourThirds, earth, site, t, e), kPiRfRainRefrac / 2, 1e-6);
  // (a target 1 and 3 degrees east at the same height: on the sphere of 4/3 of the Earth's
  // equatorial radius the chord of length d leaves the horizontal by asin(d / (2 (4/3 Re + hs))),
  // three quarters of the dip the Earth's own sphere gives)
  const double re = 6378137.0 * 4 / 3;
  for (double dlon : {1.0, 3.0}) {
    const double far[3] = {0, dlon * kDegRfRainRefrac, 1000};
    double ft[3];
    QoAsCb1PtLLAToCart(earth, far, nullptr, ft, nullptr, e);
    const double d = std::hypot(ft[0] - site[0], ft[1] - site[1], ft[2] - site[2]);
    EXPECT_NEAR(QoRfRefractedElevation(&fourThirds, earth, site, ft, e),
                -std::asin(d / (2 * (re + 1000))), 1e-9)
        << dlon;
  }
  // a target beyond the far side of the Earth is blocked, however near the exit it lies
  at(-5, 1e7, t);
  EXPECT_EQ(QoRfLineOfSight(&itu, earth, site, t, e), 0);
}

TEST_F(Refraction, RegistrySettingsAndFiles) {
  QoErr e = 0;
  QoRfRegisterRefractionModel(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, e);
  EXPECT_EQ(e, QO_RF_ERR_ARG);
  QoRfRegisterRefractionModel("ITU METHOD", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, e);
  QoTList* names = QoRfRefractionModelNames(e);
  ASSERT_EQ(QoUtListNumEntries(names, e), 2);  // the first registration stays
  EXPECT_STREQ(static_cast<char*>(QoUtListGetNthEntry(1, names, e)), "4/3 Earth Radius Method");
  QoUtListDelete(names, e);
  // the default is the first model with its data; neither model writes ModelData
  QoRfRefractionDefault(nullptr, &fourThirds, e);
  ASSERT_NE(fourThirds.data, nullptr);
  EXPECT_DOUBLE_EQ(*static_cast<double*>(fourThirds.data), 4.0 / 3.0);
  FILE* f = std::tmpfile();
  QoRfRefractionSave(f, &fourThirds, e);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(f);
  EXPECT_EQ(text,
            "\n\tBEGIN Refraction\n\n\t\tRefractionModel\t4/3 Earth Radius Method\n\n\tEND "
            "Refraction\n\n");
  // read back into a setting of the other model
  Use(itu, "ITU Method");
  f = std::tmpfile();
  std::fputs(text.substr(text.find("Refraction") + 10).c_str(), f);
  std::rewind(f);
  QoRfRefractionLoad(f, reinterpret_cast<QoWord>(&itu), e);
  std::fclose(f);
  EXPECT_STREQ(itu.model->name, "4/3 Earth Radius Method");
  ASSERT_NE(itu.data, nullptr);
  // no model: 9000, posted, and the answers 0
  QoTRfRefraction none{};
  const double a[3] = {7e6, 0, 0}, b[3] = {7e6, 1e5, 0};
  EXPECT_EQ(QoRfRefractedElevation(&none, earth, a, b, e), 0.0);
  EXPECT_EQ(e, QO_RF_ERR_ARG);
  EXPECT_EQ(QoRfLineOfSight(&none, earth, a, b, e), 0);
  EXPECT_EQ(e, QO_RF_ERR_ARG);
  EXPECT_TRUE(pyxtest::Posted("no refraction model"));
}

}  // namespace
