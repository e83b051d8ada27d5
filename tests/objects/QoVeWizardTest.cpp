// The orbit wizard's OrbitWizard block: round trips of every design kind, the reader's
// forgiving rules, and no block without settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "VehicleTestTree.h"
#include "objects/vehicles/paths/QoVeWizard.h"

namespace {

using vetest::VehicleTree;

// Fixture that drives the block's reader and writer directly through temporary files, so most
// checks need no complete vehicle file.
class OrbWiz : public VehicleTree {
 protected:
  // Reads a block body (after BEGIN OrbitWizard) into the vehicle.
  static QoErr Read(QoTVehicle* v, const std::string& body) {
    FILE* f = std::tmpfile();
    std::fputs(body.c_str(), f);
    // The loader reads from the current position, which is at the end after writing.
    std::rewind(f);
    QoErr err = 0;
    QoVeOrbWizLoad(f, v, err);
    std::fclose(f);
    return err;
  }
  static std::string Written(const QoTVehicle* v) {
    FILE* f = std::tmpfile();
    QoErr err = 0;
    QoVeOrbWizSave(f, v, err);
    EXPECT_EQ(err, 0u);
    // The stream started empty, so the position after saving equals the number of bytes written;
    // zero means that no block was produced.
    std::string s(size_t(std::ftell(f)), '\0');
    std::rewind(f);
    if (!s.empty()) {
      EXPECT_EQ(std::fread(s.data(), 1, s.size(), f), s.size());
    }
    std::fclose(f);
    return s;
  }
  // The written block read back: what follows its BEGIN line.
  static void RoundTrip(const QoTVehicle* from, QoTVehicle* to) {
    std::string text = Written(from);
    // The loader starts after the BEGIN line, so the header is checked exactly and then cut off
    // before the text is read back.
    const std::string head = "\nBEGIN OrbitWizard \n";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    ASSERT_EQ(Read(to, text.substr(head.size())), 0u);
  }
};

TEST_F(OrbWiz, EveryDesignKindRoundTrips) {
  QoTVehicle* a = Make("Satellite", "a");
  QoTVehicle* b = Make("Satellite", "b");
  QoErr e = 0;
  a->orbWiz = QoMMemNew<QoTVeOrbWiz>(e);
  // The quarter second shows whether fractions of the start time survive being written as text;
  // the times are compared to within a millisecond, the step exactly.
  a->orbWiz->start = 3600.25;
  a->orbWiz->stop = 86400;
  a->orbWiz->step = 30;
  // The type of the block depends on kind, so each case brings its own pair of functions to fill
  // and compare it through void pointers.
  struct Case {
    int32_t kind;
    void (*fill)(void*);
    bool (*same)(const void*, const void*);
  };
  // The fractions used, such as 800.125 and 14.25, are exact in binary, so values read back from
  // text can be compared with ==. A value like 0.1 would rest on the number of digits written.
  const Case cases[] = {
      {QO_VE_WIZ_SUNSYNC,
       [](void* p) { *static_cast<QoTVeWizSunSync*>(p) = {1, 0, 97.5, 0, 0, 22.5}; },
       [](const void* x, const void* y) {
         auto *s = static_cast<const QoTVeWizSunSync*>(x),
              *t = static_cast<const QoTVeWizSunSync*>(y);
         // Compares the flags and the two values they select, here the inclination and the
         // descending node; altitude and ascending node are not checked.
         return s->inclinationGiven == t->inclinationGiven && s->ascNodeGiven == t->ascNodeGiven &&
                s->inclination == t->inclination && s->ltDescNode == t->ltDescNode;
       }},
      {QO_VE_WIZ_SUNSYNC,  // altitude given, ascending node given
       [](void* p) { *static_cast<QoTVeWizSunSync*>(p) = {0, 1, 0, 800.125, 10.5, 0}; },
       [](const void* x, const void* y) {
         auto *s = static_cast<const QoTVeWizSunSync*>(x),
              *t = static_cast<const QoTVeWizSunSync*>(y);
         // The opposite choice: with the flags 0 and 1, altitude and ascending node are the values
         // that must survive.
         return t->inclinationGiven == 0 && t->ascNodeGiven == 1 && s->altitude == t->altitude &&
                s->ltAscNode == t->ltAscNode;
       }},
      {QO_VE_WIZ_GEOSTAT,
       [](void* p) { static_cast<QoTVeWizGeostat*>(p)->subSatellitePoint = -75.5; },
       [](const void* x, const void* y) {
         return static_cast<const QoTVeWizGeostat*>(x)->subSatellitePoint ==
                static_cast<const QoTVeWizGeostat*>(y)->subSatellitePoint;
       }},
      {QO_VE_WIZ_MOLNIYA,
       [](void* p) {
         *static_cast<QoTVeWizMolniya*>(p) = {-100.25, 500.5};
       },
       [](const void* x, const void* y) {
         auto *s = static_cast<const QoTVeWizMolniya*>(x),
              *t = static_cast<const QoTVeWizMolniya*>(y);
         return s->apogeeLongitude == t->apogeeLongitude &&
                s->perigeeAltitude == t->perigeeAltitude;
       }},
      {QO_VE_WIZ_GROUNDTRACE,
       [](void* p) { *static_cast<QoTVeWizGroundTrace*>(p) = {1, 45.5, 15, 120.75, 700.5, 0}; },
       [](const void* x, const void* y) {
         auto *s = static_cast<const QoTVeWizGroundTrace*>(x),
              *t = static_cast<const QoTVeWizGroundTrace*>(y);
         // With the altitude given, approxRevs is left out of the comparison; the next case clears
         // the flag and checks that field instead.
         return t->altitudeGiven == 1 && s->inclination == t->inclination &&
                s->numberOfRevs == t->numberOfRevs && s->lonAscNode == t->lonAscNode &&
                s->approxAltitude == t->approxAltitude;
       }},
      {QO_VE_WIZ_GROUNDTRACE,
       [](void* p) { *static_cast<QoTVeWizGroundTrace*>(p) = {0, 30, 14, 10, 0, 14.25}; },
       [](const void* x, const void* y) {
         auto *s = static_cast<const QoTVeWizGroundTrace*>(x),
              *t = static_cast<const QoTVeWizGroundTrace*>(y);
         return t->altitudeGiven == 0 && s->approxRevs == t->approxRevs;
       }},
      {QO_VE_WIZ_CIRCULAR,
       [](void* p) {
         *static_cast<QoTVeWizCircular*>(p) = {28.5, 400.25, 45.125};
       },
       [](const void* x, const void* y) {
         auto *s = static_cast<const QoTVeWizCircular*>(x),
              *t = static_cast<const QoTVeWizCircular*>(y);
         return s->inclination == t->inclination && s->altitude == t->altitude &&
                s->raan == t->raan;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The previous block is released before kind changes, because its layout belongs to the
    // previous kind.
    QoMMemFree(a->orbWiz->block, e);
    a->orbWiz->kind = c.kind;
    // One size serves all cases, so a design struct that outgrows 64 needs a larger value here.
    a->orbWiz->block = QoMMemAlloc(1, 64, e);
    c.fill(a->orbWiz->block);
    // The same target is loaded in each pass, so a design left over from the previous case would
    // show up in the checks below.
    RoundTrip(a, b);
    ASSERT_NE(b->orbWiz, nullptr);
    ASSERT_NE(b->orbWiz->block, nullptr);
    EXPECT_EQ(b->orbWiz->kind, c.kind);
    EXPECT_TRUE(c.same(a->orbWiz->block, b->orbWiz->block));
    EXPECT_NEAR(b->orbWiz->start, 3600.25, 1e-3);
    EXPECT_NEAR(b->orbWiz->stop, 86400, 1e-3);
    EXPECT_EQ(b->orbWiz->step, 30.0);
  }
}

TEST_F(OrbWiz, ReaderRules) {
  QoTVehicle* v = Make("Satellite", "v");
  // a short step becomes 60, a step of 1 stays; Polar reads as Geostationary and keeps its
  // value; a longer keyword that begins with one counts as it
  ASSERT_EQ(Read(v,
                 "OrbitStep 0.5\nORBITSTARTTIME 1 Jul 2007 13:00:00.000\n"
                 "BEGIN Polar\n SubSatellitePoint 12.5\nEND Polar\nEND Geostationary\n"
                 "END OrbitWizard\nOrbitStep 7\n"),
            0u);
  ASSERT_NE(v->orbWiz, nullptr);
  // The 0.5 was replaced by 60, and the OrbitStep 7 after END OrbitWizard was not read, which
  // shows that the loader stops at its own END line.
  EXPECT_EQ(v->orbWiz->step, 60.0);
  // 13:00 is one hour after the noon epoch, hence 3600 seconds. The keyword was in capitals, so
  // case does not matter.
  EXPECT_NEAR(v->orbWiz->start, 3600, 1e-6);
  EXPECT_EQ(v->orbWiz->kind, QO_VE_WIZ_GEOSTAT);
  ASSERT_NE(v->orbWiz->block, nullptr);
  EXPECT_EQ(static_cast<QoTVeWizGeostat*>(v->orbWiz->block)->subSatellitePoint, 12.5);
  ASSERT_EQ(Read(v, "OrbitStep 1.0\nEND OrbitWizard\n"), 0u);
  EXPECT_EQ(v->orbWiz->step, 1.0);
  EXPECT_EQ(v->orbWiz->block, nullptr);  // the earlier design went with the new block
  QoErr err = 0;
  // A null stream is reported as an error rather than read.
  QoVeOrbWizLoad(nullptr, v, err);
  EXPECT_EQ(err, QO_VE_ERR_NULL);
}

TEST_F(OrbWiz, NoSettingsNoBlockAndTheVehicleFileCarriesIt) {
  QoTVehicle* v = Make("Satellite", "v");
  EXPECT_EQ(Written(v), "");
  QoErr e = 0;
  v->orbWiz = QoMMemNew<QoTVeOrbWiz>(e);
  EXPECT_EQ(Written(v), "");  // settings without a design
  // A block is written once both a kind and a design block are present; the step alone was not
  // enough above.
  v->orbWiz->kind = QO_VE_WIZ_CIRCULAR;
  v->orbWiz->step = 120;
  auto* c = QoMMemNew<QoTVeWizCircular>(e);
  *c = {51.5, 420, 10};
  v->orbWiz->block = c;
  ASSERT_EQ(Save("Satellite", "v"), 0u);
  EXPECT_NE(vetest::Slurp(File("v.sa")).find("BEGIN OrbitWizard"), std::string::npos);
  // Unloading and making the vehicle anew ensures that the values checked below come from the
  // file. The pointer v must not be used from here on.
  QoUtUnloadInst(PathOf("Satellite", "v").c_str(), e);
  QoTVehicle* w = Make("Satellite", "v");
  ASSERT_EQ(Load("Satellite", "v"), 0u);
  ASSERT_NE(w->orbWiz, nullptr);
  EXPECT_EQ(w->orbWiz->kind, QO_VE_WIZ_CIRCULAR);
  EXPECT_EQ(w->orbWiz->step, 120.0);
  ASSERT_NE(w->orbWiz->block, nullptr);
  EXPECT_EQ(static_cast<QoTVeWizCircular*>(w->orbWiz->block)->inclination, 51.5);
}

}  // namespace
