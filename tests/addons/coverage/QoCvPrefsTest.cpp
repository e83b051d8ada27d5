// The coverage and figure-of-merit preference blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "CoverageTestGrid.h"
#include "support/PyxTestPosts.h"
#include "support/PyxTestTree.h"

namespace {

using namespace cvtest;

// Runs a reader over the text; answers what is left unread.
std::string Read(QoTHandlerFn reader, const std::string& text) {
  // The stream lies straight over the string's own bytes, without a copy. The const_cast is
  // harmless because mode "rb" only reads, and the text has to outlive the stream, which is closed
  // before the return.
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  QoErr err = 0;
  reader(nullptr, 0, reinterpret_cast<QoWord>(f), err);
  EXPECT_EQ(err, 0u);
  std::string rest;
  int c;
  while ((c = std::fgetc(f)) != EOF) rest.push_back(static_cast<char>(c));
  std::fclose(f);
  return rest;
}

// The preference records are reached through functions without arguments, so what one test reads
// would carry over to the next. Resetting them on both sides of a test keeps the expected defaults
// independent of the order of tests.
class Prefs : public pyxtest::PostsTest {
 protected:
  Registries reg;
  void SetUp() override {
    PostsTest::SetUp();
    QoCvPrefsResetForTest();
  }
  void TearDown() override {
    QoCvPrefsResetForTest();
    PostsTest::TearDown();
  }
};

TEST_F(Prefs, CoverageKeywordsInOrderAndTheirRefusals) {
  // Keywords take effect in the order of the text: RESOLUTION sets both steps, so 3 then
  // LONRESOLUTION 5 ends at 3 and 5, while LonResolution 5 then Resolution 3 ends at 3 and 3. The
  // 6 is the step a reset leaves, still there after 0, -2 or nan is refused. Target is likewise
  // the class kept when Satellite is refused, and # hides the rest of its line.
  const struct {
    const char* text;
    double lat, lon;
    const char* cls;
  } cases[] = {
      {"RESOLUTION 3 LONRESOLUTION 5 END X", 3, 5, "Target"},
      {"LonResolution 5 Resolution 3 END X", 3, 3, "Target"},
      {"GridClass Facility LatResolution 0 LonResolution -2 END X", 6, 6, "Facility"},
      {"GRIDCLASS Satellite # Resolution 1\n END X", 6, 6, "Target"},
      {"Resolution nan RegionLatSpan 10 END X", 6, 6, "Target"},
  };
  for (const auto& c : cases) {
    QoCvPrefsResetForTest();
    Read(LoadCoverageDefinitionPrefs, c.text);
    QoTCvPrefs* p = QoCvPrefs();
    ASSERT_NE(p, nullptr);
    // The record holds radians, so the step is turned back to degrees, with a little room for
    // rounding.
    EXPECT_NEAR(p->latRes / kDeg, c.lat, 1e-12) << c.text;
    EXPECT_NEAR(p->lonRes / kDeg, c.lon, 1e-12) << c.text;
    EXPECT_STREQ(p->ptDefnClass, c.cls) << c.text;
  }
  // a resolution of 0 is refused with a post that says why
  QoCvPrefsResetForTest();
  // The third row of the table above also refuses a 0, and its post would satisfy the search below
  // if it were still there.
  pyxtest::Posts().clear();
  Read(LoadCoverageDefinitionPrefs, "LatResolution 0 END X");
  EXPECT_TRUE(pyxtest::Posted("must be above 0")) << pyxtest::Posts().size();
}

TEST_F(Prefs, YesNoByPrefixAndTheWordAfterEnd) {
  // After END the reader also takes the one word that names the block, and stops at the blank
  // behind it. What follows, here " tail", stays in the stream for the next reader.
  const std::string rest =
      Read(LoadCoverageDefinitionPrefs,
           "AutoRecompute Nope FillPoints true ShowPoints FALSE ShowRegions maybe "
           "END CoverageDefinition tail");
  QoTCvPrefs* p = QoCvPrefs();
  EXPECT_EQ(p->autoRecompute, 0);  // "Nope" begins with NO
  EXPECT_EQ(p->fillPoints, 1);
  EXPECT_EQ(p->showPoints, 0);
  EXPECT_EQ(p->showRegions, 1);  // left as it was
  EXPECT_EQ(rest, " tail");
  Read(LoadFigureOfMeritPrefs,
       "FillStatic true FillAnim Nope ShareContours YES\nDefaultFom  \tRevisit Time\r\nEND x");
  QoTFmPrefs* f = QoFmPrefs();
  EXPECT_EQ(f->fillStatic, 1);
  EXPECT_EQ(f->fillAnim, 0);
  EXPECT_EQ(f->shareContours, 1);
  // The value runs to the end of its line: the blank inside the name is kept, while the leading
  // blanks and tab and the closing carriage return are cut.
  EXPECT_STREQ(f->defaultType, "Revisit Time");
}

// Colour names of the application's table, for the resolver.
QoWord ColorNames(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // A null pointer ends the list, and an entry's position is the index that the resolver stores.
  // The array is static because its address is handed out and must stay valid after the return.
  static const char* names[] = {"black", "white", "red", "green", "blue", nullptr};
  return reinterpret_cast<QoWord>(names);
}

TEST_F(Prefs, ContourColoursResolvedAgainstTheTable) {
  QoErr err = 0;
  QoUtObjectInit(err);
  static const QoTMethod app[] = {
      {"NEW", [](const char*, QoWord, QoWord, QoErr& e) -> QoWord { return e = 0, 1; }, 0},
      {"UNLOAD", [](const char*, QoWord, QoWord, QoErr& e) -> QoWord { return e = 0, 0; }, 0},
      {"ColorNames", ColorNames, 0}};
  QoUtDefineClass("Application", app, 3, err);
  pyxtest::BuildClassChain({{"Application"}});
  QoUtCreateInst("/Application", "PYX", err);
  ASSERT_EQ(err, 0u);
  Read(LoadFigureOfMeritPrefs,
       "BEGIN ContourColors blue Mauve red END Other green END ContourColors END x");
  QoFmPrefsResolveColors("/Application/PYX", err);
  QoTFmPrefs* f = QoFmPrefs();
  // Four colours were read, the green from inside the nested Other block. Mauve has no place in
  // the table and is dropped, so three remain in the order of the text. The loop below relies on
  // this count.
  ASSERT_EQ(f->contourColors->count, 3);
  const struct {
    const char* name;
    int32_t index;
  } want[] = {{"blue", 4}, {"red", 2}, {"green", 3}};
  for (int i = 0; i < 3; ++i) {
    auto* c = static_cast<QoTFmContourColor*>(f->contourColors->entries[i]);
    EXPECT_STREQ(c->name, want[i].name);
    EXPECT_EQ(c->index, want[i].index);
  }
  EXPECT_TRUE(pyxtest::Posted("Contour color not found: Mauve"));
  EXPECT_EQ(f->colorsUnresolved, 0);
  // without a block the ramp is the table from its third name on
  QoCvPrefsResetForTest();
  QoFmPrefsResolveColors("/Application/PYX", err);
  f = QoFmPrefs();
  // Five names less black and white leave three, so the ramp starts with red at index 2.
  ASSERT_EQ(f->contourColors->count, 3);
  EXPECT_EQ(static_cast<QoTFmContourColor*>(f->contourColors->entries[0])->index, 2);
  QoUtObjectShutdown(err);
}

}  // namespace
