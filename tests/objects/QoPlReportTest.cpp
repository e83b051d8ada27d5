// Planet report data: the rows a request names, one result piece per interval, and the
// planets that coincide with the observing body.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PlanetTestTree.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "reports/QoRpData.h"
#include "support/PyxTestEphemeris.h"

namespace {

using pltest::kPlSlot;

class PlanetReportTest : public pltest::PlanetTree {
 protected:
  // A planet on a circle of 1 AU about the Sun, on the y axis at every sample.
  QoTPlanet* Circle(const char* name) {
    auto* pl = QoPlRec(Make(kPlSlot, name));
    QoErr err;
    const double r = 1.4959787e11;
    const double v = std::sqrt(QoAsCbGetGm(Body("Sun"), err) / r);
    auto* x = QoMMemNew<QoTPlExtEphem>(err);
    x->count = 2;
    x->times = static_cast<double*>(QoMMemAlloc(2, sizeof(double), err));
    x->positions = static_cast<double*>(QoMMemAlloc(6, sizeof(double), err));
    x->velocities = static_cast<double*>(QoMMemAlloc(6, sizeof(double), err));
    for (int i = 0; i < 2; ++i) {
      x->times[i] = -1e6 + 2e6 * i;
      x->positions[3 * i + 1] = r;
      x->velocities[3 * i] = -v;
    }
    pl->external = x;
    pl->source = QO_PL_SRC_EXTERNAL;
    return pl;
  }
  QoTRpDataResult* Ask(const char* name, const char* service,
                       std::initializer_list<const char*> elems,
                       std::initializer_list<std::pair<double, double>> ivs) {
    QoErr err;
    Forget();
    names_ = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    for (const char* e : elems) QoUtListAddEntry(const_cast<char*>(e), names_, err);
    ivs_ = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, err);
    for (auto [a, b] : ivs) {
      auto* iv = QoMMemNew<QoTUtInterval>(err);
      iv->start = a, iv->stop = b;
      QoUtListAddEntry(iv, ivs_, err);
    }
    static double step = 60;
    QoTRpDataRequest req{1, ivs_, &step, "", names_, {}};
    return reinterpret_cast<QoTRpDataResult*>(
        Send(Path(kPlSlot, name), service, reinterpret_cast<QoWord>(&req), err));
  }
  void Forget() {
    QoErr e;
    if (names_) QoUtListDeleteShallow(names_, e);
    if (ivs_) QoUtListDelete(ivs_, e);
    names_ = ivs_ = nullptr;
  }
  void TearDown() override {
    Forget();
    PlanetTree::TearDown();
  }
  static QoTRpDataRow* Row(QoTRpDataResult* a, int piece, int row) {
    QoErr e;
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(piece, a->list, e));
    return static_cast<QoTRpDataRow*>(
        QoUtListGetNthEntry(row, static_cast<QoTList*>(iv->extra), e));
  }
  QoTList* names_ = nullptr;
  QoTList* ivs_ = nullptr;
};

// The planet lies on the y axis of the Sun: its x component is 0, its distance 1 AU, so it
// does not coincide with the Sun.
TEST_F(PlanetReportTest, OnlyAPlanetAtTheCentreCoincides) {
  Circle("p");
  QoTRpDataResult* a =
      Ask("p", "HelioClassicElem", {"Time", "Semi-major Axis"}, {{0, 120}, {600, 660}});
  ASSERT_NE(a, nullptr);
  QoErr e;
  ASSERT_EQ(QoUtListNumEntries(a->list, e), 2);
  QoTRpDataRow* t = Row(a, 1, 1);
  ASSERT_EQ(t->count, 3);
  EXPECT_EQ(static_cast<double*>(t->values)[2], 120.0);
  EXPECT_EQ(Row(a, 2, 1)->count, 2);
  EXPECT_NEAR(static_cast<double*>(Row(a, 1, 2)->values)[0], 1.4959787e11, 1e3);
  QoRpDataAnswerFree(a, 0, e);

  auto* centre = QoPlRec(Make(kPlSlot, "sun"));
  centre->source = QO_PL_SRC_ANALYTIC;
  centre->jplNumber = 10;
  EXPECT_EQ(Ask("sun", "HelioClassicElem", {"Time"}, {{0, 120}}), nullptr);
}

TEST_F(PlanetReportTest, RowsFollowTheRequest) {
  Circle("p");
  QoTRpDataResult* a = Ask("p", "HelioCartPos", {"z", "Time", "y"}, {{0, 60}});
  ASSERT_NE(a, nullptr);
  QoErr e;
  auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, a->list, e));
  ASSERT_EQ(QoUtListNumEntries(static_cast<QoTList*>(iv->extra), e), 3);
  EXPECT_STREQ(Row(a, 1, 1)->name, "z");
  EXPECT_STREQ(Row(a, 1, 2)->name, "Time");
  EXPECT_NEAR(static_cast<double*>(Row(a, 1, 3)->values)[1], 1.4959787e11, 1.0);
  QoRpDataAnswerFree(a, 0, e);
}

// Mars through every provider against python3-erfa (tests/data/places/erfa_planet_providers.txt,
// tools/make_planet_provider_reference.py). The reference places Mars with plan94, good to
// some 7" in heliocentric direction and 1e-5 in distance against the ephemeris file this
// planet reads; seen from the Earth at 1.1 AU that grows to about 10". The tolerances are
// twice that: 20" in direction, 5e-5 in distance and 1e-4 in velocity, well inside what a
// wrong frame (a precession of 0.3 deg by 2023, a day's turn of the Earth), a missing light
// time (25" for Mars) or a wrong epoch of the mean-of-epoch axes (0.00038 deg a day) gives.
TEST_F(PlanetReportTest, EveryProviderMatchesTheIndependentReference) {
  PYX_NEED_PLANET_EPHEMERIS();
  ASSERT_TRUE(HaveEphemeris()) << "the planetary ephemeris file " << pyxtest::PlanetEphemerisFile()
                               << " is there but the bodies could not read it";
  auto* mars = QoPlRec(Make(kPlSlot, "Mars"));
  mars->source = QO_PL_SRC_JPL;
  mars->jplNumber = 3;
  std::map<std::string, std::vector<std::vector<double>>> ref;
  {
    std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/places/erfa_planet_providers.txt");
    ASSERT_TRUE(in) << "tests/data/places/erfa_planet_providers.txt";
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream r(line);
      std::string kind;
      r >> kind;
      std::vector<double> v;
      for (double x; r >> x;) v.push_back(x);
      ref[kind].push_back(v);
    }
  }
  ASSERT_EQ(ref["geo"].size(), 2u);
  const double t0 = Sec(ref["geo"][0][0]), t1 = Sec(ref["geo"][1][0]);
  // both dates in one request: the second sample a day after the first
  auto rows = [&](const char* service, const char* group, const std::vector<const char*>& names) {
    QoErr err = 0;
    Forget();
    names_ = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
    for (const char* e : names) QoUtListAddEntry(const_cast<char*>(e), names_, err);
    ivs_ = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, err);
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = t0, iv->stop = t1;
    QoUtListAddEntry(iv, ivs_, err);
    static double step;
    step = t1 - t0;
    QoTRpDataRequest req{1, ivs_, &step, group, names_, {}};
    auto* a = reinterpret_cast<QoTRpDataResult*>(
        Send(Path(kPlSlot, "Mars"), service, reinterpret_cast<QoWord>(&req), err));
    std::vector<std::vector<double>> out(2, std::vector<double>(names.size(), 0.0));
    EXPECT_NE(a, nullptr) << service << " " << group;
    if (!a) return out;
    for (size_t k = 0; k < names.size(); ++k) {
      QoTRpDataRow* row = Row(a, 1, static_cast<int>(k) + 1);
      // the first and the last sample are the two dates
      EXPECT_GE(row->count, 2) << service;
      if (row->count < 2) continue;
      out[0][k] = static_cast<double*>(row->values)[0];
      out[1][k] = static_cast<double*>(row->values)[row->count - 1];
    }
    QoErr e;
    QoRpDataAnswerFree(a, 0, e);
    return out;
  };
  constexpr double kArcsec = 4.8481368110953e-6, kDir = 20 * kArcsec;
  auto angle = [](const double* a, const double* b) {
    const double na = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double nb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (na * nb);
    return std::acos(std::min(1.0, c));
  };
  auto norm = [](const double* a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); };
  auto position = [&](const char* service, const char* group, const char* kind, size_t at) {
    const auto got = rows(service, group, {"x", "y", "z"});
    for (int i = 0; i < 2; ++i) {
      const double* want = ref[kind][i].data() + at;
      EXPECT_LT(angle(got[i].data(), want), kDir) << service << " " << group << " " << i;
      EXPECT_NEAR(norm(got[i].data()) / norm(want), 1.0, 5e-5)
          << service << " " << group << " " << i;
    }
  };
  auto velocity = [&](const char* service, const char* kind) {
    const auto got = rows(service, "J2000", {"x", "y", "z"});
    for (int i = 0; i < 2; ++i) {
      const double* want = ref[kind][i].data() + 4;
      const double d[3] = {got[i][0] - want[0], got[i][1] - want[1], got[i][2] - want[2]};
      EXPECT_LT(norm(d) / norm(want), 1e-4) << service << " " << i;
    }
  };
  position("CartPos", "J2000", "geo", 1);
  position("CartPos", "Fixed", "fixed", 1);
  position("CartPos", "MeanOfEpoch", "moe", 2);
  // the mean-of-epoch axes are those of the first sample's date for every sample: the second
  // sample is the J2000 one turned by the first date's precession (a day's precession, 0.14",
  // would show as 7e-7 rad)
  {
    const auto j2000 = rows("CartPos", "J2000", {"x", "y", "z"});
    const auto moe = rows("CartPos", "MeanOfEpoch", {"x", "y", "z"});
    for (int i = 0; i < 2; ++i)
      for (int date = 0; date < 2; ++date) {
        const double* m = ref["pmat"][date].data() + 1;
        double turned[3];
        for (int r = 0; r < 3; ++r)
          turned[r] =
              m[3 * r] * j2000[i][0] + m[3 * r + 1] * j2000[i][1] + m[3 * r + 2] * j2000[i][2];
        if (date == 0) {
          EXPECT_LT(angle(moe[i].data(), turned), 2e-8) << "sample " << i;
        }
        if (date == 1 && i == 1) {
          EXPECT_GT(angle(moe[i].data(), turned), 4e-7);
        }
      }
  }
  position("AppCartPos", "J2000", "app", 1);
  position("AppCartPos", "Fixed", "appfixed", 1);
  velocity("CartVel", "geo");
  velocity("HelioCartVel", "helio");
  position("HelioCartPos", "", "helio", 1);
  position("AppHelioCartPos", "", "apphelio", 1);
  // the apparent velocities are the geometric ones at the light-time date: within 1e-4
  velocity("AppCartVel", "geo");
  velocity("AppHelioCartVel", "helio");
  for (const char* service : {"LLAState", "LLRState", "AppLLAState", "AppLLRState"}) {
    const bool geodetic = std::strstr(service, "LLA") != nullptr;
    const bool app = service[0] == 'A' && service[1] == 'p';
    const auto got = rows(service, "Fixed", {"Lat", "Lon", geodetic ? "Alt" : "Rad"});
    for (int i = 0; i < 2; ++i) {
      const std::vector<double>& f = ref[app ? "appfixed" : "fixed"][i];
      const std::vector<double>& w = ref[geodetic ? "lla" : "llr"][i];
      const double r = std::sqrt(f[1] * f[1] + f[2] * f[2] + f[3] * f[3]);
      const double lat = app ? std::asin(f[3] / r) : w[1],
                   lon = app ? std::atan2(f[2], f[1]) : w[2];
      EXPECT_NEAR(got[i][0], lat, kDir) << service << " " << i;
      EXPECT_NEAR(std::remainder(got[i][1] - lon, 2 * M_PI), 0.0, kDir) << service << " " << i;
      // the apparent altitude: its distance less the radius under it, as the geometric one
      const double radiusUnder = ref["llr"][i][3] - ref["lla"][i][3];
      const double want = !app ? w[3] : geodetic ? r - radiusUnder : r;
      EXPECT_NEAR(got[i][2] / want, 1.0, 5e-5) << service << " " << i;
    }
  }
  // heliocentric osculating elements: the reference's velocity (plan94) is good to some
  // 3e-5 of itself, which moves a by twice that and the eccentricity vector by as much, so
  // its direction in the plane (e = 0.09) by 7e-4 rad: a to 1e-4, e to 1e-4, the plane's
  // angles to 20", the angles in the plane to 1.5e-3 rad
  for (const char* service : {"HelioClassicElem", "AppHelioClassicElem"}) {
    const auto got = rows(service, "",
                          {"Semi-major Axis", "Eccentricity", "Inclination", "RAAN",
                           "Arg of Perigee", "True Anomaly", "Mean Anomaly"});
    for (int i = 0; i < 2; ++i) {
      const std::vector<double>& w = ref["elem"][i];
      EXPECT_NEAR(got[i][0] / w[1], 1.0, 1e-4) << service << " " << i;
      EXPECT_NEAR(got[i][1], w[2], 1e-4) << service << " " << i;
      EXPECT_NEAR(got[i][2], w[3], kDir) << service << " " << i;
      EXPECT_NEAR(std::remainder(got[i][3] - w[4], 2 * M_PI), 0.0, kDir) << service << " " << i;
      // the apparent elements belong to the light-time date: 750 s of motion along the orbit
      const double along = service[0] == 'A' ? 2e-4 : 0.0;
      for (int k = 4; k < 7; ++k)
        EXPECT_NEAR(std::remainder(got[i][k] - w[k + 1], 2 * M_PI), 0.0, 1.5e-3 + along)
            << service << " " << i << " " << k;
    }
  }
}

TEST_F(PlanetReportTest, DescribeListsTheBodysSystems) {
  Make(kPlSlot, "p");
  QoErr err;
  QoTRpDataRequest req{0, nullptr, nullptr, nullptr, nullptr, {}};
  auto* a = reinterpret_cast<QoTRpDataResult*>(
      Send(Path(kPlSlot, "p"), "CartVel", reinterpret_cast<QoWord>(&req), err));
  ASSERT_NE(a, nullptr);
  auto* groups = reinterpret_cast<QoTList*>(a->head);
  ASSERT_NE(groups, nullptr);
  EXPECT_GT(QoUtListNumEntries(groups, err), 0);
  ASSERT_EQ(QoUtListNumEntries(a->list, err), 4);
  auto* vx = static_cast<QoTRpDataElem*>(QoUtListGetNthEntry(2, a->list, err));
  EXPECT_STREQ(vx->name, "x");
  EXPECT_STREQ(vx->title, "vx");
  EXPECT_EQ(vx->unitType, 4);
  QoRpDataAnswerFree(a, 1, err);
}

}  // namespace

// The Sun stands at its centre, not at the solar-system barycentre: a planet made under the
// name "Sun" (as NEW makes it, any case) and the Earth's own Sun that the angle and lighting
// computations use, against python3-erfa at seven dates from 1990 to 2040
// (tests/data/places/erfa_sun.txt, tools/make_sun_reference.py). The reference's Earth is good
// to some 5 km against the ephemeris file; the barycentre lies 95 000 km or more from the Sun
// at each date, so 50 km tells the two apart everywhere. A planet under another name has no
// body until it is given one.
TEST_F(PlanetReportTest, TheSunIsAtItsCentreAtEveryDate) {
  PYX_NEED_PLANET_EPHEMERIS();
  ASSERT_TRUE(HaveEphemeris()) << "the planetary ephemeris file " << pyxtest::PlanetEphemerisFile()
                               << " is there but the bodies could not read it";
  EXPECT_EQ(QoPlRec(Make(kPlSlot, "sUN"))->jplNumber, QO_JPL_SUN);
  EXPECT_EQ(QoPlRec(Make(kPlSlot, "Jupiter"))->jplNumber, QO_JPL_JUPITER);
  EXPECT_EQ(QoPlRec(Make(kPlSlot, "Sunrise"))->jplNumber, -1);
  const QoTPlanet* sun = QoPlRec(Make(kPlSlot, "Sun"));
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/places/erfa_sun.txt");
  ASSERT_TRUE(in) << "tests/data/places/erfa_sun.txt";
  QoTAsCentBody* earth = Body("Earth");
  ASSERT_NE(earth, nullptr);
  int dates = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream r(line);
    double jd, s[3], b[3];
    r >> jd >> s[0] >> s[1] >> s[2] >> b[0] >> b[1] >> b[2];
    ASSERT_TRUE(r) << line;
    ++dates;
    SCOPED_TRACE(line.substr(0, 14));
    const double t = Sec(jd);
    double p[3] = {}, g[3] = {};
    QoErr e = 0;
    QoPlRelativeState(earth, sun, t, p, nullptr, e);
    EXPECT_EQ(e, 0u);
    QoErr ge = 0;
    QoAsCbSunGeomPos(earth, t, g, nullptr, ge);
    EXPECT_EQ(ge, 0u);
    auto dist = [](const double* u, const double* v) {
      return std::sqrt((u[0] - v[0]) * (u[0] - v[0]) + (u[1] - v[1]) * (u[1] - v[1]) +
                       (u[2] - v[2]) * (u[2] - v[2]));
    };
    EXPECT_LT(dist(p, s), 50e3) << "the planet Sun is " << dist(p, b) / 1e3
                                << " km from the barycentre";
    EXPECT_LT(dist(g, s), 50e3) << "the Earth's Sun is " << dist(g, b) / 1e3
                                << " km from the barycentre";
  }
  EXPECT_EQ(dates, 7);
}
