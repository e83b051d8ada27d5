// Facility and target files: load, save, load again; the readers' keyword rules; the
// polygon target that becomes an area target; mask paths named in the files.
#include <cmath>
#include <filesystem>

#include "PlacesTestTree.h"

namespace {

using platest::kDeg;
using platest::kFacSlot;
using platest::kTgtSlot;

// Tests send the framework's own messages to a live instance, so the readers and writers run as
// they do in a scenario. Load leaves graphics on the object it makes, even when the file is
// refused, which is why tests that call it send RemoveGfx before they end.
class FileTest : public platest::PlacesTree {
 protected:
  // The instance must exist before anything can be sent to its path, and InitGfx goes before LOAD
  // so that the reader has a graphics record to fill. The request only borrows the characters of p
  // and dir, which stay alive until LOAD returns.
  QoErr Load(const char* slot, const char* name, const std::string& dir) {
    QoErr err;
    QoUtCreateInst(slot, name, err);
    const std::string p = Path(slot, name);
    QoTLoadRequest req{p.c_str(), dir.c_str(), 0, 0};
    Send(p, "InitGfx", 0, err);
    Send(p, "LOAD", reinterpret_cast<QoWord>(&req), err);
    return err;
  }
  QoErr Save(const char* slot, const char* name, const std::string& dir, QoWord shortSave = 0) {
    QoErr err;
    const std::string p = Path(slot, name);
    // The fields are filled by position; the fifth is the short-save switch, which stays 0 unless
    // a test asks for it.
    QoTDbSaveRequest req{p.c_str(), dir.c_str(), 0, 0, shortSave, 0};
    Send(p, "SAVE", reinterpret_cast<QoWord>(&req), err);
    return err;
  }
  static std::string FacilityFile(const std::string& centroid, const std::string& more = "") {
    return "pyx.v.4.0\n\nBEGIN Facility\n\nName        gs\n\nBEGIN CentroidPosition\n\n" +
           centroid + "\nEND CentroidPosition\n" + more + "\nEND Facility\n";
  }
};

// The values differ from one another, so two fields swapped by the writer or the reader would show
// up as a mismatch.
TEST_F(FileTest, SaveAndLoadAgainKeepEveryValue) {
  QoTFacility* fa = Make(kFacSlot, "gs", 52.2123456789, -1.1876543219, 1234.5678);
  QoErr err;
  const std::string p = Path(kFacSlot, "gs");
  Send(p, "InitGfx", 0, err);
  fa->displayCoords = 3;
  fa->heightAdjust = 12.25;
  fa->useTerrain = 0;
  fa->markerColor = 7, fa->labelColor = 9, fa->lineStyle = 2, fa->markerStyle = 6,
  fa->fontStyle = 3;
  QoTFaGfx* g = fa->gfx;
  g->inherit = 0, g->showLabel = 1, g->showMask = 1, g->showMaskAsRange = 1;
  // These fractions, like 12.25 above, are exact in binary (0.3125 is 5/16), so the loaded values
  // can be compared with EXPECT_EQ instead of a tolerance.
  g->maskTranslucency = 0.3125, g->minDisplayAlt = 250.5, g->maxDisplayAlt = 75000.25,
  g->maskSteps = 4;
  const double lto = 3600;
  // The message takes the address of the offset, not its value, so lto must be a variable that
  // lives through the call.
  Send(p, "SetLocalTimeOffset", reinterpret_cast<QoWord>(&lto), err);
  fa->autoLocalTime = 0;
  ASSERT_EQ(Save(kFacSlot, "gs", tmp_.path()), 0u);

  // Loading under a second name keeps the first facility in memory, so its computed position can
  // still be compared at the end.
  std::filesystem::copy_file(tmp_ / "gs.f", tmp_ / "back.f");
  ASSERT_EQ(Load(kFacSlot, "back", tmp_.path()), 0u);
  QoTFacility* b = Rec(Path(kFacSlot, "back"));
  // Angles are written in degrees with eight decimals: 52.2123456789 becomes 52.21234568, about
  // 1.1e-9 off. The tolerance of 5e-9 is half a unit of the last decimal.
  EXPECT_NEAR(b->latitude / kDeg, 52.2123456789, 5e-9);
  EXPECT_NEAR(b->longitude / kDeg, -1.1876543219, 5e-9);
  // The altitude keeps three decimals, so 1234.5678 comes back as 1234.568; the expected value is
  // the rounded one.
  EXPECT_NEAR(b->altitude, 1234.568, 1e-9);
  EXPECT_EQ(b->displayCoords, 3);
  EXPECT_EQ(b->heightAdjust, 12.25);
  EXPECT_EQ(b->autoLocalTime, 0);
  EXPECT_EQ(b->localTimeOffset, 3600.0);
  EXPECT_EQ(b->markerColor, 7);
  EXPECT_EQ(b->labelColor, 9);
  EXPECT_EQ(b->lineStyle, 2);
  EXPECT_EQ(b->markerStyle, 6);
  EXPECT_EQ(b->fontStyle, 3);
  ASSERT_NE(b->gfx, nullptr);
  EXPECT_EQ(b->gfx->inherit, 0);
  EXPECT_EQ(b->gfx->showLabel, 1);
  EXPECT_EQ(b->gfx->showMask, 1);
  EXPECT_EQ(b->gfx->showMaskAsRange, 1);
  EXPECT_EQ(b->gfx->maskTranslucency, 0.3125);
  EXPECT_EQ(b->gfx->minDisplayAlt, 250.5);
  EXPECT_EQ(b->gfx->maxDisplayAlt, 75000.25);
  EXPECT_EQ(b->gfx->maskSteps, 4);
  // The rounding of the angles and of the altitude each moves the point by a few tenths of a
  // millimetre at most, so a millimetre on each axis is enough.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(b->fixedPos[k], fa->fixedPos[k], 1e-3);
  Send(p, "RemoveGfx", 0, err);
  Send(Path(kFacSlot, "back"), "RemoveGfx", 0, err);
}

TEST_F(FileTest, AShortSaveLeavesOutTheBodyAndTheColours) {
  Make(kFacSlot, "gs", 1, 2, 3);
  ASSERT_EQ(Save(kFacSlot, "gs", tmp_.path(), 1), 0u);
  const std::string text = pyxtest::TempFolder::read(tmp_ / "gs.f");
  EXPECT_EQ(text.find("CentralBody"), std::string::npos);
  EXPECT_EQ(text.find("MarkerColor"), std::string::npos);
  EXPECT_EQ(text.find("LabelColor"), std::string::npos);
  // This pins the column layout as well as the value: four spaces, the padded keyword, then eight
  // decimals.
  EXPECT_NE(text.find("    EcfLatitude            1.00000000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    UseTerrainInfo         Off\n"), std::string::npos);
  // With a start position of 0, rfind can match only at the very beginning, so this is a test for
  // the file's opening lines.
  EXPECT_EQ(text.rfind("pyx.v.4.0\n\nBEGIN Facility\n", 0), 0u);
}

// Booleans are whole words: "No", "N", "Off" and the pieces of "YESONTRUE" are false.
TEST_F(FileTest, BooleansAreWholeWords) {
  // ES, ONTR and E all occur inside YESONTRUE, and ONTR even spans two words, so a reader that
  // searched that string for the word would take them as true. The lower-case y shows that case
  // does not matter.
  struct Case {
    const char* word;
    int32_t value;
  } const cases[] = {{"Yes", 1}, {"y", 1},     {"On", 1}, {"TRUE", 1}, {"No", 0}, {"N", 0},
                     {"Off", 0}, {"False", 0}, {"ES", 0}, {"ONTR", 0}, {"E", 0}};
  int i = 0;
  for (const Case& c : cases) {
    // A name of its own gives every case a fresh instance, so no value is left over from the case
    // before.
    const std::string name = "gs" + std::to_string(i++);
    tmp_.write(name + ".f", FacilityFile(std::string("    UseTerrainInfo  ") + c.word + "\n"));
    ASSERT_EQ(Load(kFacSlot, name.c_str(), tmp_.path()), 0u) << c.word;
    EXPECT_EQ(Rec(Path(kFacSlot, name.c_str()))->useTerrain, c.value) << c.word;
    QoErr e;
    Send(Path(kFacSlot, name.c_str()), "RemoveGfx", 0, e);
  }
}

TEST_F(FileTest, KeywordsMatchByTheirWholeBeginning) {
  // ECFLATITUDEX holds the full keyword plus a letter and still sets the latitude. The line that
  // starts with # must leave the altitude at 0.
  tmp_.write("gs.f", FacilityFile("    ECFLAT 10\n    ECFLATITUDEX 20\n    EcfLongitude 30\n"
                                  "    # EcfAltitude 99 a comment\n    LocalTimeOffset 3600\n",
                                  "\nBEGIN Attributes\n    MarkerColor 3\nEND Attributes\n"));
  ASSERT_EQ(Load(kFacSlot, "gs", tmp_.path()), 0u);
  QoTFacility* fa = Rec(Path(kFacSlot, "gs"));
  EXPECT_NEAR(fa->latitude, 20 * kDeg, 1e-15);
  EXPECT_NEAR(fa->longitude, 30 * kDeg, 1e-15);
  EXPECT_EQ(fa->altitude, 0.0);
  EXPECT_EQ(fa->markerColor, 3);
  // The file names no label colour, so the label takes the marker's 3.
  EXPECT_EQ(fa->labelColor, 3);
  // An offset given in the file also switches the automatic local time off.
  EXPECT_EQ(fa->autoLocalTime, 0);
  EXPECT_EQ(fa->localTimeOffset, 3600.0);
  QoErr e;
  Send(Path(kFacSlot, "gs"), "RemoveGfx", 0, e);
}

// FacilityFile puts this text inside the CentroidPosition block in place of coordinates, so a
// place built from it is given no latitude or longitude lines.
const char* kPolygon =
    "    PolygonFlag DISPLAY\n    NumberOfPolygonPts 4\n    BEGIN PolygonPoints\n"
    "      1 1 0\n      1 2 0\n      2 2 0\n      2 1 0\n    END PolygonPoints\n";

TEST_F(FileTest, ADisplayedPolygonTurnsATargetIntoAnAreaTarget) {
  std::string text = FacilityFile(kPolygon);
  // The lengths 14 and 12 are those of the two strings searched for; they must change together
  // with the strings.
  text.replace(text.find("BEGIN Facility"), 14, "BEGIN Target");
  text.replace(text.find("END Facility"), 12, "END Target");
  tmp_.write("zone.t", text);
  QoErr err = Load(kTgtSlot, "zone", tmp_.path());
  // This status is nonzero, yet it is the expected answer here: it tells the caller that the
  // object read is to become one of another class. The area target itself is handed over by the
  // LOADPP step that follows.
  EXPECT_EQ(err, QO_ERR_DB_GENERIC_CLASS);
  // LOADPP answers with the path of the new object as a string passed through an integer word. The
  // caller owns that string and frees it below, after its last use.
  auto* made = reinterpret_cast<char*>(Send(Path(kTgtSlot, "zone"), "LOADPP", 0, err));
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made, "/Application/PYX/Scenario/s1/AreaTarget/zone");
  // Looking the path up proves that the area target really exists, not just that a name was
  // returned.
  QoUtGetInstData(made, err);
  EXPECT_EQ(err, 0u);
  QoMMemFree(made, err);
  // the flag is spent: the next post-load step converts nothing
  EXPECT_EQ(Send(Path(kTgtSlot, "zone"), "LOADPP", 0, err), 0);
  Send(Path(kTgtSlot, "zone"), "RemoveGfx", 0, err);

  // DONTDISPLAY keeps a target
  std::string kept = text;
  // The first "DISPLAY" followed by a line end is the value of PolygonFlag, and the length 8
  // counts the line end too.
  kept.replace(kept.find("DISPLAY\n"), 8, "DONTDISPLAY\n");
  tmp_.write("kept.t", kept);
  EXPECT_EQ(Load(kTgtSlot, "kept", tmp_.path()), 0u);
  Send(Path(kTgtSlot, "kept"), "RemoveGfx", 0, err);
}

// A facility keeps its place; no empty area target appears beside it.
TEST_F(FileTest, AFacilityWithAPolygonMakesNoAreaTarget) {
  tmp_.write("gs.f", FacilityFile(kPolygon));
  EXPECT_EQ(Load(kFacSlot, "gs", tmp_.path()), 0u);
  QoErr err;
  EXPECT_EQ(Send(Path(kFacSlot, "gs"), "LOADPP", 0, err), 0);
  // The lookup must fail with the no-path status, which shows that the polygon left nothing behind
  // under AreaTarget.
  QoUtGetInstData("/Application/PYX/Scenario/s1/AreaTarget/gs", err);
  EXPECT_EQ(err, QO_ERR_NO_PATH);
  Send(Path(kFacSlot, "gs"), "RemoveGfx", 0, err);
}

// A mask file named relative to the object file is found beside it, whatever the current
// folder; a folder of that name is refused.
TEST_F(FileTest, MaskFilesResolveBesideTheObjectFileAndMustBeRegular) {
  std::filesystem::create_directories(tmp_ / "scen/masks");
  std::filesystem::copy_file(std::string(PYX_TEST_DATA_DIR) + "/places/simple.aem",
                             tmp_ / "scen/masks/m.aem");
  // Here the file name follows the AzElMask keyword and an inner "AzElMaskFile:" label; the
  // refused case further down uses AzElMaskFile as the keyword itself. The reader takes both
  // forms.
  tmp_.write("scen/gs.f", FacilityFile("    AzElMask               AzElMaskFile: masks/m.aem\n"));
  ASSERT_EQ(Load(kFacSlot, "gs", tmp_ / "scen"), 0u);
  QoTFacility* fa = Rec(Path(kFacSlot, "gs"));
  EXPECT_EQ(fa->maskMode, QO_FA_MASK_FILE);
  ASSERT_NE(fa->mask, nullptr);
  EXPECT_EQ(fa->mask->count, 3);
  // In memory the path is joined with the folder passed to LOAD, so later use does not depend on
  // where the process runs.
  EXPECT_STREQ(fa->maskFile, (tmp_ / "scen/masks/m.aem").c_str());

  // saved again, the name is relative to the folder it is saved in
  ASSERT_EQ(Save(kFacSlot, "gs", tmp_ / "scen"), 0u);
  EXPECT_NE(pyxtest::TempFolder::read(tmp_ / "scen/gs.f").find("AzElMaskFile: masks/m.aem\n"),
            std::string::npos);

  std::filesystem::create_directories(tmp_ / "scen/dir.aem");
  tmp_.write("scen/bad.f", FacilityFile("    AzElMaskFile dir.aem\n"));
  // Clearing the posts makes sure that the message found below comes from this load.
  pyxtest::Posts().clear();
  // A mask that cannot be read does not fail the load: the place is made without a mask and the
  // reason is posted.
  ASSERT_EQ(Load(kFacSlot, "bad", tmp_ / "scen"), 0u);
  QoTFacility* bad = Rec(Path(kFacSlot, "bad"));
  EXPECT_EQ(bad->mask, nullptr);
  EXPECT_TRUE(pyxtest::Posted("AzElMask file, " + (tmp_ / "scen/dir.aem") + ", not readable."));
  QoErr e;
  Send(Path(kFacSlot, "gs"), "RemoveGfx", 0, e);
  Send(Path(kFacSlot, "bad"), "RemoveGfx", 0, e);
}

// A position that is no finite number or lies outside its range is refused with the file,
// the line and the keyword: the place is not loaded. Other numbers that are not finite are
// refused one by one and the load goes on with the defaults.
TEST_F(FileTest, PositionsAndNumbersThatAreNoneAreRefused) {
  // The refusals differ in kind: nan and -inf are not finite, 1e400 overflows a double, while
  // 1e308, 90.5, 400 and -1e30 are finite but out of range. Only the position keywords fail the
  // load; the last two rows expect status 0.
  struct Case {
    const char* line;
    const char* keyword;
    QoErr status;
  } const cases[] = {
      {"    EcfLatitude nan\n", "ECFLATITUDE", QO_FA_ERR_FILE},
      {"    EcfLatitude 1e308\n", "ECFLATITUDE", QO_FA_ERR_FILE},
      {"    EcfLatitude 90.5\n", "ECFLATITUDE", QO_FA_ERR_FILE},
      {"    EcfLongitude -inf\n", "ECFLONGITUDE", QO_FA_ERR_FILE},
      {"    EcfLongitude 400\n", "ECFLONGITUDE", QO_FA_ERR_FILE},
      {"    EcfAltitude -1e30\n", "ECFALTITUDE", QO_FA_ERR_FILE},
      {"    EcfAltitude 1e400\n", "ECFALTITUDE", QO_FA_ERR_FILE},
      {"    HeightAdjustment NaN\n", "HEIGHTADJUSTMENT", 0},
      {"    LocalTimeOffset inf\n", "LOCALTIMEOFFSET", 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string name = "p" + std::to_string(i++);
    // the bad value on line 10 of the file
    tmp_.write(name + ".f", FacilityFile(std::string("    EcfLongitude 10\n") + c.line));
    pyxtest::Posts().clear();
    EXPECT_EQ(Load(kFacSlot, name.c_str(), tmp_.path()), c.status) << c.line;
    EXPECT_TRUE(pyxtest::Posted(name + ".f: line 10")) << c.line;
    EXPECT_TRUE(pyxtest::Posted(c.keyword)) << c.line;
    QoTFacility* fa = Rec(Path(kFacSlot, name.c_str()));
    // Even after a refused load the record must hold finite numbers, as the bad value may not
    // reach any field.
    for (double v :
         {fa->latitude, fa->longitude, fa->altitude, fa->heightAdjust, fa->localTimeOffset})
      EXPECT_TRUE(std::isfinite(v)) << c.line;
    if (!c.status) {
      // A valid offset would have set this to 0, so the 1 shows that the refused line had no
      // effect on the switch either.
      EXPECT_EQ(fa->autoLocalTime, 1) << c.line;
    }
    QoErr e;
    Send(Path(kFacSlot, name.c_str()), "RemoveGfx", 0, e);
  }
  // the bounds themselves are positions
  tmp_.write("edge.f",
             FacilityFile("    EcfLatitude -90\n    EcfLongitude 360\n    EcfAltitude -420\n"));
  // The limits are inclusive: latitude -90, longitude 360 and altitude -420 all load with status
  // 0.
  EXPECT_EQ(Load(kFacSlot, "edge", tmp_.path()), 0u);
  EXPECT_NEAR(Rec(Path(kFacSlot, "edge"))->latitude, -90 * kDeg, 1e-15);
  EXPECT_EQ(Rec(Path(kFacSlot, "edge"))->altitude, -420.0);
  QoErr e;
  Send(Path(kFacSlot, "edge"), "RemoveGfx", 0, e);
}

TEST_F(FileTest, AMissingFileIsPostedWithItsName) {
  // The instance is created before the file is looked for, so it exists although the load fails,
  // and its graphics still have to be removed.
  EXPECT_EQ(Load(kFacSlot, "none", tmp_.path()), QO_FA_ERR_FILE);
  EXPECT_TRUE(pyxtest::Posted(tmp_ / "none.f"));
  QoErr e;
  Send(Path(kFacSlot, "none"), "RemoveGfx", 0, e);
}

TEST_F(FileTest, SuffixesComeFromTheFamily) {
  EXPECT_STREQ(QoFaGetFileSuffix("Target"), ".t");
  EXPECT_STREQ(QoFaGetFileSuffix("CSTCvPtDefn"), ".cpt");
  // A class outside the family gets the plain "f", without the leading dot that the others have.
  EXPECT_STREQ(QoFaGetFileSuffix("Satellite"), "f");
  QoErr err;
  // The answer is an array of string pointers ended by a null pointer, passed back as an integer
  // word.
  auto* s = reinterpret_cast<const char* const*>(
      ExecFirst("/Application/PYX/Scenario/s1/Target", QO_LOCAL, "FILELOADSUFFIXES", 0, err));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s[0], ".t");
  EXPECT_EQ(s[1], nullptr);
}

}  // namespace
