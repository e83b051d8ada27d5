// The planet and star pages: source and body switching, the analytic rebuild, the external
// file checked before anything changes, radii from the registered central bodies, the star's
// arcsecond fields against the closed form, and the attributes.
#include <fstream>

#include "ObjPagesWorld.h"
#include "astro/bodies/QoAsCentBody.h"
#include "objects/places/QoPl.h"
#include "pages/objects/QoUiPlSt.h"

namespace {

using namespace objpages;

// One planet and one star are made for each test, and the helpers below stand in for the user's
// clicks on the planet's Definition page.
class PlSt : public World {
 protected:
  // These are the three bodies whose radii the step table gives as plain positive numbers.
  std::vector<std::string> MoreFiles() const override {
    return {"CentralBodies/Pluto/Pluto.cb", "CentralBodies/Moon/Moon.cb",
            "CentralBodies/Sun/Sun.cb"};
  }
  std::string pl, st;
  // World comes first, since the planet and the star are made inside its scenario.
  void SetUp() override {
    World::SetUp();
    pl = Make(P("Planet/Pl1"));
    st = Make(P("Star/St1"));
  }
  QoTPlanet* Pl() { return QoPlRec(Data(pl)); }
  // The body is compared by its text and not by its index, because the list changes between 9 and
  // 11 items with the source.
  static std::string Body(const QoTUiPlDefn* b) { return b->body.items[b->body.selected].text; }
  // The callback does the work of a switch: it refills the body list and enables the fields of the
  // new source.
  static void Source(QoTUiPlDefn* b, int32_t s) {
    b->source.value = s;
    b->source.change(b);
  }
  // A name the list does not hold leaves the selection alone and still runs the callback, so a
  // caller has to look at the shown body afterwards.
  static void Choose(QoTUiPlDefn* b, const char* name) {
    for (size_t i = 0; i < b->body.items.size(); ++i)
      if (b->body.items[i].text == name) b->body.selected = static_cast<int32_t>(i);
    b->body.change(b);
  }
};

// The steps run on one open page and build on each other: each switch starts from the body the
// step before left. A switch keeps that body if the new list holds it, as with Pluto, and
// otherwise falls back to the Sun, as with the Moon and Earth.
TEST_F(PlSt, SourceAndBodySwitchingAsATable) {
  QoTUiPageRec* rec = Init(pl, "BasicDefinition");
  auto* b = Block<QoTUiPlDefn>(rec);
  // no planetary ephemeris file here: a new planet opens on the analytic Neptune
  EXPECT_EQ(b->source.value, QO_UI_PL_ANALYTIC);
  EXPECT_EQ(Body(b), "Neptune");
  EXPECT_EQ(b->body.items.size(), 9u);
  EXPECT_EQ(b->file.state.disabled, 1);
  struct Step {
    int source;          // -1: keep
    const char* choose;  // null: none
    const char* body;    // shown afterwards
    size_t items;
    double radius;  // m
  } steps[] = {
      {QO_UI_PL_EPHEM_FILE, nullptr, "Neptune", 11,
       -24300000},                                        // negative: registered or the table
      {-1, "Moon", "Moon", 11, 1738200},                  // the Moon's central-body file
      {QO_UI_PL_ANALYTIC, nullptr, "Sun", 9, 696000000},  // no model of the Moon: the Sun
      {-1, "Pluto", "Pluto", 9, 1188300},  // its central-body file, not the table's 2500 km
      {QO_UI_PL_EPHEM_FILE, nullptr, "Pluto", 11, 1188300},
      {-1, "Earth", "Earth", 11, -6378137},
      {QO_UI_PL_ANALYTIC, nullptr, "Sun", 9, 696000000},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.body);
    if (s.source >= 0) Source(b, s.source);
    if (s.choose) Choose(b, s.choose);
    EXPECT_EQ(Body(b), s.body);
    EXPECT_EQ(b->body.items.size(), s.items);
    // a body the program registered without a file of this folder: its own distance
    QoErr ce = 0;
    // A negative radius asks the registry first. For Neptune the wanted value is the registered
    // body's reference distance if one is found, and 24300000 m if not.
    const QoTAsCentBody* cb = s.radius < 0 ? QoAsCbFind(s.body, ce) : nullptr;
    const double want = cb ? QoAsCbGetRefDistance(cb, ce) : std::fabs(s.radius);
    EXPECT_NEAR(b->radius.value, want, 1e-6);
  }
  Source(b, QO_UI_PL_EXTERNAL);
  EXPECT_EQ(b->body.state.disabled, 1);
  EXPECT_EQ(b->file.state.disabled, 0);
  EXPECT_EQ(b->browse.state.disabled, 0);
  Free(pl, "BasicDefinition", rec);
}

TEST_F(PlSt, TheAnalyticApplyRebuildsTheModelEachTime) {
  QoTUiPageRec* rec = Init(pl, "BasicDefinition");
  auto* b = Block<QoTUiPlDefn>(rec);
  Choose(b, "Mars");
  // Only compared and not followed, since the model it points to may be gone after the next Apply.
  // In the first round it is null; in the second it shows that a new model was made.
  const QoTPlAnalyticEphem* seen = nullptr;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Apply(pl, "BasicDefinition", rec), 0x2000B);
    ASSERT_NE(Pl()->analytic, nullptr);
    EXPECT_NE(Pl()->analytic, seen);
    seen = Pl()->analytic;
    EXPECT_EQ(Pl()->source, QO_PL_SRC_ANALYTIC);
    // the body number stays, as the planet file writes it beside AnalyticEphemeris
    EXPECT_EQ(Pl()->jplNumber, 3);
  }
  EXPECT_NEAR(Pl()->radius, b->radius.value, 1e-9);
  // the ephemeris-file source: a change once, then nothing
  Source(b, QO_UI_PL_EPHEM_FILE);
  EXPECT_EQ(Apply(pl, "BasicDefinition", rec), 0x2000B);
  EXPECT_EQ(Pl()->source, QO_PL_SRC_JPL);
  // The analytic source reports a change on a repeated Apply; this one answers 0 once the planet
  // already has it.
  EXPECT_EQ(Apply(pl, "BasicDefinition", rec), 0);
  Free(pl, "BasicDefinition", rec);
}

TEST_F(PlSt, AnExternalSourceWithoutAReadableFileLeavesThePlanetAsItWas) {
  QoTUiPageRec* rec = Init(pl, "BasicDefinition");
  auto* b = Block<QoTUiPlDefn>(rec);
  // Saturn is applied first to give the planet a state of its own, in which a half-finished switch
  // to the external source would show.
  Choose(b, "Saturn");
  Apply(pl, "BasicDefinition", rec);
  ASSERT_EQ(Pl()->jplNumber, 5);
  Source(b, QO_UI_PL_EXTERNAL);
  // nothing chosen
  EXPECT_EQ(Apply(pl, "BasicDefinition", rec), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            (std::vector<std::string>{"Unable to read the planetary", "ephemeris source file"}));
  EXPECT_EQ(Pl()->source, QO_PL_SRC_ANALYTIC);
  EXPECT_EQ(Pl()->jplNumber, 5);
  // a file that is not there: said with its name, the planet unchanged
  b->browse.directory = root;
  // The button's callback is not run here. The path in the box still comes out as directory plus
  // name, so Apply takes it from the button and not from the text field.
  b->browse.file = "missing.pe";
  QoErr e = 0;
  EXPECT_EQ(Apply(pl, "BasicDefinition", rec, &e), 0);
  EXPECT_NE(e, 0u);
  // boxes is not emptied in this test, so the second failure stands at index 1 behind the first.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1][1], "ephemeris source file " + root + "/missing.pe");
  EXPECT_EQ(Pl()->jplNumber, 5);
  EXPECT_EQ(Pl()->external, nullptr);
  // a file that reads, under a folder name longer than any fixed buffer
  const std::string part(100, 'd');
  const std::string dir = root + "/" + part + "/" + part + "/" + part;
  // Two points one Julian day apart, which is the count of 2 checked after Apply.
  apptest::WriteFile(
      dir + "/track.pe",
      "pyx.v.4.0\nBEGIN Ephemeris\nNumberOfEphemerisPoints 2\nUnits KM/SEC\n"
      "EphemerisJ2000SciJEDPosVel\n2451545.0 1.5e8 0 0 0 30 0\n2451546.0 1.5e8 2.6e6 0 0 30 0\n"
      "END Ephemeris\n");
  b->browse.directory = dir;
  b->browse.file = "track.pe";
  b->browse.change(b);
  EXPECT_EQ(b->file.text, "track.pe");
  EXPECT_EQ(Apply(pl, "BasicDefinition", rec, &e), 0x2000B);
  EXPECT_EQ(e, 0u);
  ASSERT_NE(Pl()->external, nullptr);
  EXPECT_EQ(Pl()->external->count, 2);
  EXPECT_EQ(std::string(Pl()->external->path), dir + "/track.pe");
  EXPECT_EQ(Pl()->source, QO_PL_SRC_EXTERNAL);
  // An external ephemeris goes with no numbered body, so Saturn's 5 gives way to -1.
  EXPECT_EQ(Pl()->jplNumber, -1);
  Free(pl, "BasicDefinition", rec);
  // reopened on its file
  rec = Init(pl, "BasicDefinition");
  EXPECT_EQ(Block<QoTUiPlDefn>(rec)->source.value, QO_UI_PL_EXTERNAL);
  EXPECT_EQ(Block<QoTUiPlDefn>(rec)->browse.directory, dir);
  Free(pl, "BasicDefinition", rec);
}

TEST_F(PlSt, StarArcsecondsMatchTheClosedForm) {
  // A half turn has 180 * 3600 = 648000 arcseconds, so this is one arcsecond in radians, about
  // 4.848e-6.
  const double arcsec = M_PI / 648000.0;
  QoTStar* s = QoStRec(Data(st));
  // The record holds radians and is filled before Init, which turns them into the arcseconds the
  // fields show: 0.75 for about 3.636e-6.
  s->pmRa = 0.75 * arcsec;
  s->pmDec = -1.25 * arcsec;
  s->parallax = 0.5 * arcsec;
  QoTUiPageRec* rec = Init(st, "BasicDefinition");
  auto* b = Block<QoTUiStarDef>(rec);
  EXPECT_NEAR(b->pmRa.value, 0.75, 0.75 * 1e-13);
  EXPECT_NEAR(b->pmDec.value, -1.25, 1.25 * 1e-13);
  EXPECT_NEAR(b->parallax.value, 0.5, 0.5 * 1e-13);
  EXPECT_EQ(b->parallax.precision, 8);
  EXPECT_DOUBLE_EQ(b->parallax.maximum, 5);
  EXPECT_DOUBLE_EQ(b->magnitude.minimum, -3);
  b->pmRa.value = 2;
  b->pmDec.value = -3;
  b->parallax.value = 1;
  b->ra.value = 1.25;
  b->magnitude.value = 4.5;
  EXPECT_EQ(Apply(st, "BasicDefinition", rec), 0x2000B);
  // The bounds scale with the value because the stored numbers are so small: here the bound is
  // about 1e-18, and a fixed one such as 1e-12 would let gross errors through.
  EXPECT_NEAR(s->pmRa, 2 * arcsec, 2 * arcsec * 1e-13);
  EXPECT_NEAR(s->pmDec, -3 * arcsec, 3 * arcsec * 1e-13);
  EXPECT_NEAR(s->parallax, arcsec, arcsec * 1e-13);
  // Right ascension and magnitude pass through unscaled, unlike the three arcsecond fields.
  EXPECT_DOUBLE_EQ(s->ra, 1.25);
  EXPECT_DOUBLE_EQ(s->magnitude, 4.5);
  Free(st, "BasicDefinition", rec);
}

TEST_F(PlSt, AttributesAnswerTheirMasksAndInheritShowsTheParentsFlags) {
  QoErr e = 0;
  auto* flags = reinterpret_cast<const int32_t*>(ExecFirst(pl.c_str(), QO_UP, "GetDspFlgs", 0, e));
  ASSERT_NE(flags, nullptr);
  QoTUiPageRec* rec = Init(pl, "GraphicsAttributes");
  auto* b = Block<QoTUiAttrPlt>(rec);
  b->inherit.value = 1;
  b->inherit.change(b);
  EXPECT_EQ(b->showLabel.value, flags[0]);
  // Both label boxes follow the parent's flag 0, whereas the two points have flags of their own, 8
  // and 9.
  EXPECT_EQ(b->showSubPlanetLabel.value, flags[0]);
  EXPECT_EQ(b->showPlanetPoint.value, flags[8]);
  EXPECT_EQ(b->showSubPlanetPoint.value, flags[9]);
  EXPECT_EQ(b->showPlanetPoint.state.disabled, 1);
  b->inherit.value = 0;
  b->inherit.change(b);
  EXPECT_EQ(b->showPlanetPoint.state.disabled, 0);
  b->color.selected = 3;
  EXPECT_EQ(Apply(pl, "GraphicsAttributes", rec), 0x10029);
  EXPECT_EQ(Pl()->markerColor, 3);
  Free(pl, "GraphicsAttributes", rec);
  rec = Init(st, "GraphicsAttributes");
  Block<QoTUiAttrStr>(rec)->color.selected = 4;
  EXPECT_EQ(Apply(st, "GraphicsAttributes", rec), 0xA);
  EXPECT_EQ(QoStRec(Data(st))->markerColor, 4);
  Free(st, "GraphicsAttributes", rec);
  // null records: the classes' codes
  const struct {
    std::string path, page;
    QoErr code;
  } nulls[] = {{pl, "GraphicsAttributes", 12400},
               {st, "GraphicsAttributes", 12500},
               {pl, "BasicDefinition", 12400}};
  for (const auto& n : nulls) {
    QoErr ne = 0;
    EXPECT_EQ(Apply(n.path, n.page, nullptr, &ne), 0);
    EXPECT_EQ(ne, n.code) << n.path;
  }
}

}  // namespace
