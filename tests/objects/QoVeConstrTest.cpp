// The vehicles' own constraint evaluators on geometries with closed-form answers, the
// exclusion zone's text form, and the zone command's words.
#include <cmath>
#include <deque>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "objects/VehicleTestTree.h"
#include "objects/access/QoIvConstraintReg.h"
#include "objects/vehicles/QoVeConstr.h"

using namespace vetest;

namespace {

// Puts an object at a chosen place in the Earth's frame, hands its state to an evaluator through
// the argument block, and compares the result with a value worked out by hand. The zone tests
// build, print and read boxes, whose angles are radians in the code and degrees in the tables. The
// last test registers stub handlers on two classes and checks which requests the zone message
// sends them through a shared log.
constexpr double kDegVeConstr = 0.017453292519943295;

class Constr : public VehicleTree {
 protected:
  QoTAsCentBody* Earth() {
    QoErr e = 0;
    return QoAsCbFind("Earth", e);
  }
  // A state at latitude and longitude (degrees) on the surface, seen through the frame.
  void Place(double latDeg, double lonDeg, double alt = 0.0) {
    const double lla[3] = {latDeg * kDegVeConstr, lonDeg * kDegVeConstr, alt};
    QoErr e = 0;
    // The state holds the body twice, in its cache and in itself, and both are set to the same
    // one.
    own_.cache.centralBody = Earth();
    QoAsCb1PtLLAToCart(Earth(), lla, nullptr, own_.cache.position, nullptr, e);
    own_.centralBody = Earth();
    // The arguments point at the fixture's own members, so a test may change own_ after this call
    // and the evaluator sees it. Fields such as raw and value are left alone, so they last from
    // one Place to the next.
    args_.own = &own_;
    args_.other = &other_;
  }
  QoTIvObjState own_{}, other_{};
  QoTIvEvalArgs args_{};
};

// Local solar time is 12 h at the sub-solar longitude and gains 240 s per degree east: 90 degrees
// gives 43200 + 21600 = 64800, and 180 degrees reaches 86400, which wraps to 0.
TEST_F(Constr, ApparentTimeFromTheSunsLongitude) {
  const double t = 5000.0;
  QoErr e = 0;
  double sun[3], sunF[3];
  QoAsCbSunPos(Earth(), t, sun, nullptr, e);
  QoAsCbInertialToFixed1Pt(Earth(), sun, nullptr, t, sunF, nullptr, e);
  const double lonSun = std::atan2(sunF[1], sunF[0]) / kDegVeConstr;
  args_.raw = 1;
  const struct {
    double east;  // degrees from the sub-solar longitude
    double seconds;
  } cases[] = {{0, 43200}, {90, 64800}, {180, 0}};
  for (const auto& c : cases) {
    Place(0, lonSun + c.east);
    EXPECT_NEAR(QoVeApparentTimeEval(t, &args_), c.seconds, 1e-6) << c.east;
  }
}

TEST_F(Constr, ExclusionZoneMarginsAndTheLongitudeWrap) {
  QoErr err = 0;
  QoTVeExclZone* box = QoVeExclZoneBuild(0, 0, 20 * kDegVeConstr, 20 * kDegVeConstr, Earth(), err);
  // The eastern edge is given as 190 rather than -170, so the maximum longitude stays above the
  // minimum.
  QoTVeExclZone* wrap =
      QoVeExclZoneBuild(0, 170 * kDegVeConstr, 20 * kDegVeConstr, 190 * kDegVeConstr, Earth(), err);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(wrap, nullptr);
  // Each 20 degree side gives its corner and 9 points between, so four sides make 40.
  EXPECT_EQ(box->count(), 40);  // the corners and one point per 2 degrees of outline between
  const struct {
    QoTVeExclZone* zone;
    // The margin is negative inside the box and positive outside. At latitude 25, longitude -3 the
    // point is 5 past one edge and 3 past another, and 3 is expected. Longitude -175 is 185, which
    // lies 5 inside the edge at 190.
    double lat, lon, margin;  // degrees
  } cases[] = {
      {box, 10, 5, -5},    {box, 25, 5, 5},
      {box, 25, -3, 3},    {wrap, 10, -175, -5},  // inside a box across 180 degrees
      {wrap, 10, 160, 10},
  };
  for (const auto& c : cases) {
    Place(c.lat, c.lon);
    args_.value = c.zone;
    EXPECT_NEAR(QoVeExclZoneEval(0, &args_), c.margin * kDegVeConstr, 1e-9)
        << c.lat << " " << c.lon;
  }
  args_.value = nullptr;
  EXPECT_EQ(QoVeExclZoneEval(0, &args_), 0.0);
  // the text form reads back into the same box
  char* text = QoVeExclZonePrint(box, nullptr, err);
  ASSERT_NE(text, nullptr);
  Write(File("zone.txt"), std::string(text) + "\n");
  FILE* f = std::fopen(File("zone.txt").c_str(), "rb");
  QoTDbExtLoadRequest req{nullptr, nullptr, f, 0};
  auto* back = static_cast<QoTVeExclZone*>(QoVeExclZoneRead(&req, err));
  std::fclose(f);
  ASSERT_NE(back, nullptr);
  // Corner 2 is the one with the maximum latitude and longitude, latitude first.
  EXPECT_NEAR(back->corners[2][0], 20 * kDegVeConstr, 1e-12);
  EXPECT_EQ(back->cb, Earth());
  QoMMemFree(text, err);
  for (QoTVeExclZone* z : {box, wrap, back}) QoVeExclZoneFree(z, err);
}

TEST_F(Constr, ZoneWithoutAKnownBodyUsesTheDefaultAndSaysSo) {
  Write(File("zone.txt"), "MinLat 0\nMinLon 0\nMaxLat 10\nMaxLon 10\nCentralBody Vulcan\n");
  FILE* f = std::fopen(File("zone.txt").c_str(), "rb");
  QoTDbExtLoadRequest req{nullptr, nullptr, f, 0};
  QoErr err = 0;
  // Emptied first so that only messages posted by this read are searched.
  pyxtest::Posts().clear();
  auto* z = static_cast<QoTVeExclZone*>(QoVeExclZoneRead(&req, err));
  std::fclose(f);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->cb, Earth());
  bool said = false;
  for (const auto& p : pyxtest::Posts())
    said |= p.code == 1046 && p.text.find("Vulcan") != std::string::npos;
  EXPECT_TRUE(said);
  QoVeExclZoneFree(z, err);
}

TEST_F(Constr, ZoneCommandWords) {
  // A box needs four numbers, in the order minimum latitude and longitude, then maximum; three
  // give 15002, and a minimum latitude of 10 over a maximum of 5 gives 15003. The words on and off
  // match in either case, and both fill in a box reaching to latitude 20.
  const struct {
    const char* text;
    QoErr code;
    int32_t on;
    double maxLat;  // degrees
  } cases[] = {
      {"ExclusionZone on", 0, 1, 20},           {"ExclusionZone OFF", 0, 0, 20},
      {"ExclusionZone", 15002, 0, 0},           {"ExclusionZone 10 0 5", 15002, 0, 0},
      {"ExclusionZone 10 0 5 20", 15003, 0, 0}, {"ExclusionZone -10 0 5 20", 0, 1, 5},
  };
  for (const auto& c : cases) {
    int32_t on = -1;
    double box[4] = {0, 0, 0, 0};
    EXPECT_EQ(QoVeExclZoneArgs(c.text, &on, box), c.code) << c.text;
    // After an error the outputs are not checked, so the zeros in those rows mean nothing.
    if (c.code) continue;
    EXPECT_EQ(on, c.on) << c.text;
    EXPECT_NEAR(box[2], c.maxLat * kDegVeConstr, 1e-15) << c.text;
  }
}

TEST_F(Constr, ElevationLatitudeAndAltitude) {
  Place(30, 40, 1000);
  // the other object straight overhead
  for (int k = 0; k < 3; ++k) own_.cache.relPosition[k] = own_.cache.position[k] * 0.1;
  EXPECT_NEAR(QoVeElevationEval(0, &args_), M_PI / 2, 1e-7);
  EXPECT_NEAR(QoVeLatitudeEval(0, &args_), 30 * kDegVeConstr, 1e-12);
  EXPECT_NEAR(QoVeAltitudeEval(0, &args_), 1000, 1e-6);
}

}  // namespace

namespace {

// What the zone message asks of the access side: the names it offers, and the requests.
struct ZoneLog {
  std::vector<std::string> sent;  // message and, for SetConstraint, the box in degrees
};
ZoneLog& Zones() {
  static ZoneLog l;
  return l;
}
// The available constraints as the access extension answers them: a new list of the types
// themselves, the asker's to delete.
QoTList* TypeList(std::initializer_list<const char*> names) {
  // A deque's push_back leaves existing elements where they are, so pointers already handed out in
  // earlier lists stay valid; a vector could move them.
  static std::deque<QoTIvConstraintType> types;  // outlive every list
  QoErr e = 0;
  // Created with the no-free routine because the deque owns the entries and deleting the list must
  // not release them.
  QoTList* l = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (const char* n : names) {
    types.push_back(QoTIvConstraintType{});
    types.back().name = const_cast<char*>(n);
    QoUtListAddEntry(&types.back(), l, e);
  }
  return l;
}
QoWord SatNames(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(TypeList({"Range", "ExclusionZone"}));
}
QoWord ShipNames(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, reinterpret_cast<QoWord>(TypeList({"Range"}));
}
// The handlers cast the message's argument word to this struct, so its field order has to match
// what the sender passes.
struct ZoneRequest {
  const char* name;
  void* value;
  QoWord zero;
};
QoWord SetC(const char*, QoWord, QoWord arg, QoErr& err) {
  auto* r = reinterpret_cast<const ZoneRequest*>(arg);
  auto* z = static_cast<const QoTVeExclZone*>(r->value);
  char text[160];
  // Six significant digits hide the rounding of the trip through radians, so the text can be
  // compared exactly. A longitude of 190 must arrive as 190, not -170.
  std::snprintf(text, sizeof text, "SetConstraint %s %.6g %.6g %.6g %.6g", r->name,
                z->corners[0][0] / kDegVeConstr, z->corners[0][1] / kDegVeConstr,
                z->corners[2][0] / kDegVeConstr, z->corners[2][1] / kDegVeConstr);
  Zones().sent.push_back(text);
  return err = 0, 0;
}
QoWord DelC(const char*, QoWord, QoWord arg, QoErr& err) {
  Zones().sent.push_back(std::string("DelConstraint ") +
                         reinterpret_cast<const ZoneRequest*>(arg)->name);
  return err = 0, 0;
}

// The message on a vehicle that offers the zone and on one that does not: its words, its
// codes and the requests it sends.
TEST_F(Constr, ZoneMessageSendsTheConstraintRequests) {
  QoErr err = 0;
  int32_t n = 0;
  const QoTMethod* m = QoVeConstrMethods(&n);
  static const QoTMethod sat[] = {
      {"GetAvailConstraints", SatNames, 0}, {"SetConstraint", SetC, 0}, {"DelConstraint", DelC, 0}};
  // The ship's constraint list lacks the zone, so its case expects -1 and no request, even though
  // SetConstraint is registered.
  static const QoTMethod ship[] = {{"GetAvailConstraints", ShipNames, 0},
                                   {"SetConstraint", SetC, 0}};
  QoUtAddClassMethods("Satellite", m, n, err);
  QoUtAddClassMethods("Satellite", sat, 3, err);
  QoUtAddClassMethods("Ship", m, n, err);
  QoUtAddClassMethods("Ship", ship, 2, err);
  ASSERT_EQ(err, 0u);
  Make("Satellite", "z");
  Make("Ship", "b");
  const std::string s = PathOf("Satellite", "z"), b = PathOf("Ship", "b");
  struct Case {
    std::string path;
    const char* text;
    QoWord answer;
    const char* sent;  // null: nothing
  };
  const Case cases[] = {
      {s, "ExclusionZone on", 0, "SetConstraint ExclusionZone 0 0 20 20"},
      {s, "ExclusionZone -10 170 5 190", 0, "SetConstraint ExclusionZone -10 170 5 190"},
      {s, "ExclusionZone Off", 0, "DelConstraint ExclusionZone"},
      {s, "ExclusionZone 10 0 5 20", 15003, nullptr},
      {s, "ExclusionZone 10 0", 15002, nullptr},
      {b, "ExclusionZone on", static_cast<QoWord>(-1), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Zones().sent.clear();
    // The message takes its text as a plain word, so each case passes a fresh writable copy.
    std::string text = c.text;
    err = 0;
    const QoWord answer = ExecFirst(c.path.c_str(), QO_LOCAL, "SetExclZoneConstraint",
                                    reinterpret_cast<QoWord>(text.data()), err);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(err, static_cast<QoErr>(c.answer));
    // Comparing the whole log also catches a request sent twice or one sent after a refusal.
    EXPECT_EQ(Zones().sent, c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{});
  }
}

}  // namespace
