// Style files: what the writer produces, what the reader accepts from older and foreign
// files, and the errors both report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <list>
#include <string>

#include "RptStyleSupport.h"
#include "core/QoDbWords.h"
#include "time/QoUtInterval.h"

namespace {

using rpttest::kFac;

std::string Fixture(const std::string& name) {
  return pyxtest::TempFolder::read(std::string(PYX_TEST_DATA_DIR) + "/reports/" + name);
}

// Load keeps one style record for the whole test, so a second Load in the same test reuses the
// record that the first one answered. Tests that need two records at once make their own with
// QoRptStyleNew and free it themselves.
class StyleFile : public rpttest::StyleWorld {
 protected:
  // Writes the text as <dir>/<file form of name>.rst and answers its ref.
  QoTRptStyleRef Put(const std::string& name, const std::string& text) {
    // Only the file name gets underscores; the ref keeps the blanks. A later Load finds the file
    // because the library maps blanks the same way: "My Orbit Style" becomes My_Orbit_Style.rst.
    std::string file = name;
    for (char& c : file)
      if (c == ' ') c = '_';
    tmp.write(file + ".rst", text);
    return Ref(name);
  }
  // The ref holds bare pointers into tmp and names_, so it is good only while the fixture lives.
  // Making a ref touches no file, which lets tests point at files that do not exist.
  QoTRptStyleRef Ref(const std::string& name) {
    names_.push_back(name);
    return QoTRptStyleRef{const_cast<char*>(tmp.path().c_str()),
                          const_cast<char*>(names_.back().c_str()), const_cast<char*>(".rst")};
  }
  // A failure to make the record lands in the local e, so err tells only about the load itself.
  // The answer is the loader's own: null on failure, although style_ still exists then.
  QoTRptStyle* Load(const char* path, const QoTRptStyleRef& ref, QoErr& err) {
    QoErr e;
    if (!style_) style_ = QoRptStyleNew(e);
    return QoRptLoadStyle(path, style_, &ref, err);
  }
  // Answers the text read back from disk, so callers compare what really reached the file. The
  // path comes from QoRptStylePath, which keeps the name mapping in one place.
  std::string Save(QoTRptStyle* s, const std::string& name, QoErr& err) {
    QoTRptStyleRef ref = Ref(name);
    QoRptSaveStyle(rpttest::kSat, s, &ref, err);
    return pyxtest::TempFolder::read(QoRptStylePath(&ref));
  }
  // style_ is still null in tests that call no Load; freeing null is accepted and sets no error.
  void TearDown() override {
    QoErr e;
    QoRptStyleFree(style_, e);
    StyleWorld::TearDown();
  }
  QoTRptStyle* style_ = nullptr;
  // A list, because refs keep c_str() pointers into its strings. Growing a vector would move short
  // strings and leave earlier refs dangling.
  std::list<std::string> names_;
};

TEST_F(StyleFile, AFileWeSavedLoadsAndSavesAgainByteForByte) {
  const std::string fixture = Fixture("full.rst");
  QoErr err;
  QoTRptStyle* s = Load(rpttest::kSat, Put("full", fixture), err);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(err, 0u);
  // Saved under a second name, so the comparison sees the writer's output and not the fixture text
  // that Put stored as full.rst.
  const std::string saved = Save(s, "copy one", err);
  ASSERT_EQ(err, 0u);
  EXPECT_EQ(saved, fixture);
}

// Comparing the two saved texts alone would pass if a field were lost on the first load, since
// both would lack it. The checks on single values after it close that gap.
TEST_F(StyleFile, LoadSaveLoadGivesEqualRecordsAndTheWriterKeepsEveryField) {
  QoErr err;
  QoTRptStyle* s = Load(rpttest::kSat, Put("full", Fixture("full.rst")), err);
  ASSERT_NE(s, nullptr);
  const std::string first = Save(s, "first", err);
  QoTRptStyle* again = QoRptStyleNew(err);
  QoTRptStyleRef ref = Ref("first");
  ASSERT_NE(QoRptLoadStyle(rpttest::kSat, again, &ref, err), nullptr);
  const std::string second = Save(again, "second", err);
  EXPECT_EQ(first, second);
  // values of the keywords as read
  EXPECT_STREQ(s->Name, "My Orbit Style");
  // The two blanks inside the title must survive: the reader may not squeeze runs of white space
  // in a value.
  EXPECT_STREQ(s->Title, "Orbit  summary");
  EXPECT_EQ(*s->PointLabelFrequency, 3);
  EXPECT_DOUBLE_EQ(*s->TextPointSize, 10.5);
  EXPECT_EQ(s->ShowName, 1);
  // The 5 is a destination, not a position in the list; destinations run 0, 1, 2, 3, 5.
  EXPECT_STREQ(QoRptStyleGetPostProc(s, 5)->ScriptName, "layout.py");
  EXPECT_EQ(QoRptStyleGetPostProc(s, 5)->Use, 1);
  QoTRptSection* sec = QoRptStyleGetSection(s->Sections, 1, err);
  ASSERT_NE(sec, nullptr);
  EXPECT_DOUBLE_EQ(*sec->Granularity, 0.1234567);  // not cut to six decimals
  ASSERT_EQ(QoUtListNumEntries(sec->Intervals, err), 2);
  // List positions count from 1, so this is the first of the two intervals.
  auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, sec->Intervals, err));
  EXPECT_DOUBLE_EQ(iv->start, 0.0);
  EXPECT_DOUBLE_EQ(iv->stop, 5415.5);
  QoTRptElement* y = QoRptStyleGetElement(s->Sections, 1, 1, 3, err);
  ASSERT_NE(y, nullptr);
  // With UseScenUnits at 0 the element carries its own unit set, which is looked up by dimension:
  // the first argument is the dimension, the answer the unit.
  EXPECT_EQ(y->UseScenUnits, 0);
  EXPECT_EQ(QoUtUnitsGetUnitInSet(0, y->Units, err), 4);   // km
  EXPECT_EQ(QoUtUnitsGetUnitInSet(3, y->Units, err), 60);  // deg
  EXPECT_STREQ(QoRptStyleGetSection(s->Sections, 2, err)->Name, "Empty one");
  // The fixture frees only style_, so this second record has to be released here.
  QoRptStyleFree(again, err);
}

TEST_F(StyleFile, TheFileNameUsesUnderscoresAndTheNameLineKeepsTheBlanks) {
  QoErr err;
  QoTRptStyle* s = QoRptStyleNew(err);
  s->Name = QoDbNewText("My Orbit Style", err);
  const std::string text = Save(s, "My Orbit Style", err);
  EXPECT_EQ(err, 0u);
  EXPECT_NE(text.find("\nName\t\tMy Orbit Style\n"), std::string::npos);
  struct stat st;
  EXPECT_EQ(::stat((tmp.path() + "/My_Orbit_Style.rst").c_str(), &st), 0);
  QoRptStyleFree(s, err);
}

// The two sections put both sides of the rule in one file: 1e-7 is left out, 2.5 is written.
// ViewableDuration has 13 decimals and is compared exactly after the round trip, so a writer that
// printed six would fail.
TEST_F(StyleFile, SmallGranularitiesAreDroppedAndDoublesKeepAllTheirDigits) {
  QoErr err;
  QoTRptStyle* s = QoRptStyleNew(err);
  s->ViewableDuration = 0.1234567891234;
  s->Sections = QoRptSectionListNew(err);
  for (double g : {1e-7, 2.5}) {
    QoTRptSection* sec = QoRptSectionNew(err);
    sec->Granularity = static_cast<double*>(QoMMemAlloc(1, sizeof(double), err));
    *sec->Granularity = g;
    QoUtListAddEntry(sec, s->Sections, err);
  }
  const std::string text = Save(s, "g", err);
  EXPECT_EQ(text.find("Granularity\t\t1e-07"), std::string::npos);
  EXPECT_NE(text.find("\tGranularity\t\t2.5\n"), std::string::npos);
  QoTRptStyle* back = Load(rpttest::kSat, Ref("g"), err);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ViewableDuration, 0.1234567891234);
  // A keyword missing from the file leaves the pointer null. This proves that the value was
  // dropped, however the writer might have spelled it.
  EXPECT_EQ(QoRptStyleGetSection(back->Sections, 1, err)->Granularity, nullptr);
  QoRptStyleFree(s, err);
}

TEST_F(StyleFile, OlderFilesAreCompletedFromTheProviderAndReadWithCarriageReturns) {
  QoErr err;
  QoTRptStyle* s = Load(rpttest::kSat, Put("legacy", Fixture("legacy.rst")), err);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(err, 0u);
  EXPECT_STREQ(s->Name, "Legacy Style");
  EXPECT_STREQ(s->Title, "Legacy title");
  EXPECT_EQ(s->Date, 1);
  EXPECT_EQ(s->Ticks, 0);  // "maybe" leaves the flag
  // header values the file lacks
  EXPECT_EQ(s->NumTick, 12);
  EXPECT_EQ(s->NumGridX, 12);
  EXPECT_EQ(s->NumGridY, 12);
  EXPECT_EQ(s->NumAnnotations, 3);
  QoTRptSection* sec = QoRptStyleGetSection(s->Sections, 1, err);
  EXPECT_STREQ(sec->ClassName, "Satellite");
  struct Expect {
    const char *type, *element;
    int32_t indep, nameInTitle;
  };
  // Indexed by element position less one. The independent variable is the one row whose name stays
  // out of the title, so indep and nameInTitle are opposites in each row.
  const Expect expect[] = {
      {"Fixed", "x", 0, 1},     // TYPEINDEX: group from the name
      {nullptr, "Time", 1, 0},  // ELEMENTINDEX: after the first dash; Time is independent
      {"Fixed", "y", 0, 1},     // one dash only: the provider's first group
  };
  for (int32_t k = 1; k <= 3; ++k) {
    QoTRptElement* el = QoRptStyleGetElement(s->Sections, 1, 1, k, err);
    ASSERT_NE(el, nullptr) << k;
    const Expect& x = expect[k - 1];
    if (x.type)
      EXPECT_STREQ(el->Type, x.type) << k;
    else
      EXPECT_EQ(el->Type, nullptr) << k;
    EXPECT_STREQ(el->Element, x.element) << k;
    EXPECT_EQ(el->IsIndepVar, x.indep) << k;
    EXPECT_EQ(el->NameInTitle, x.nameInTitle) << k;
    EXPECT_STREQ(el->IndepVarName, "Time") << k;
    EXPECT_EQ(el->UseScenUnits, 1) << k;
  }
  // Three elements needed completing, and the provider was asked three times.
  EXPECT_EQ(rpttest::DescribeCalls(), 3);
}

// Units are settled per element: x falls back to the scenario's units and has no set of its own,
// while y keeps the set its lines give. A gap in one element must not shift the reading of the
// next.
TEST_F(StyleFile, AStyleWithoutNameOrUnitsLineStillReadsEveryElement) {
  QoErr err;
  QoTRptStyle* s = Load(rpttest::kSat, Put("noname", Fixture("noname.rst")), err);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(s->Name, nullptr);  // the Header's Name line is the object-name flag
  EXPECT_EQ(s->ShowName, 1);
  QoTRptElement* x = QoRptStyleGetElement(s->Sections, 1, 1, 1, err);
  QoTRptElement* y = QoRptStyleGetElement(s->Sections, 1, 1, 2, err);
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(x->UseScenUnits, 1);
  EXPECT_EQ(x->Units, nullptr);
  EXPECT_STREQ(y->Name, "Cartesian Position-Fixed-y");
  EXPECT_EQ(y->UseScenUnits, 0);
  EXPECT_EQ(QoUtUnitsGetUnitInSet(0, y->Units, err), 4);
}

TEST_F(StyleFile, AFileOfAnotherClassIsRefusedAndLeavesTheStyleEmpty) {
  QoErr err;
  QoTRptStyleRef ref = Put("full", Fixture("full.rst"));
  auto* facStyle =
      reinterpret_cast<QoTRptStyle*>(ExecFirst(kFac, QO_LOCAL, "TestStyleRecord", 0, err));
  ASSERT_NE(facStyle, nullptr);
  // Gives the record old content, so the null Title below shows that a refused load has emptied it
  // and does not bring the former style back.
  facStyle->Title = QoDbNewText("before", err);
  // Earlier messages would satisfy the Posted checks below, so the log is emptied just before the
  // call under test.
  pyxtest::Posts().clear();
  QoWord answer = ExecFirst(kFac, QO_UPLOCAL, "LoadRptStyle", reinterpret_cast<QoWord>(&ref), err);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(err, QO_RPT_ERR_CLASS);
  EXPECT_EQ(facStyle->Title, nullptr);
  EXPECT_EQ(facStyle->Name, nullptr);
  EXPECT_EQ(facStyle->Sections, nullptr);
  EXPECT_TRUE(pyxtest::Posted("Pyx Error: 00011004 Style class does not match current class\n"));
  EXPECT_TRUE(pyxtest::Posted("QoRptLoad"));

  // the same file, its class written in capitals, suits every Satellite
  std::string upper = Fixture("full.rst");
  // "Class", two tabs and "Satellite" make 5 + 2 + 9 = 16 characters, the stretch replaced here.
  upper.replace(upper.find("Class\t\tSatellite"), 16, "Class\t\tSATELLITE");
  QoTRptStyleRef up = Put("upper", upper);
  // On success the command answers the address of the loaded record, on refusal 0 as above.
  auto* satStyle = reinterpret_cast<QoTRptStyle*>(
      ExecFirst(rpttest::kSat, QO_UPLOCAL, "LoadRptStyle", reinterpret_cast<QoWord>(&up), err));
  EXPECT_EQ(err, 0u);
  ASSERT_NE(satStyle, nullptr);
  EXPECT_STREQ(satStyle->Name, "My Orbit Style");

  std::string noClass = Fixture("full.rst");
  // A file with no ClassId block is refused with the same error as one of a foreign class; the
  // class is not assumed.
  noClass.erase(noClass.find("\nBEGIN ClassId"),
                std::strlen("\nBEGIN ClassId\n\tClass\t\tSatellite\nEND ClassId\n"));
  EXPECT_EQ(Load(rpttest::kSat, Put("noclass", noClass), err), nullptr);
  EXPECT_EQ(err, QO_RPT_ERR_CLASS);
}

TEST_F(StyleFile, OpenAndVersionFailuresNameTheSourceAndTheFile) {
  QoErr err;
  struct Case {
    const char* name;
    const char* text;  // null: no file
  };
  // A file that is absent, one with an unknown version line and one with no line at all share a
  // single error code, so callers cannot tell them apart by err.
  for (Case c : {Case{"missing", nullptr}, Case{"badversion", "old.v.9.9\nBEGIN ReportStyle\n"},
                 Case{"empty", ""}}) {
    QoTRptStyleRef ref = c.text ? Put(c.name, c.text) : Ref(c.name);
    pyxtest::Posts().clear();
    EXPECT_EQ(Load(rpttest::kSat, ref, err), nullptr) << c.name;
    EXPECT_EQ(err, QO_RPT_ERR_OPEN) << c.name;
    EXPECT_TRUE(pyxtest::Posted("QoRptLoad")) << c.name;
    EXPECT_TRUE(pyxtest::Posted(QoRptStylePath(&ref))) << c.name;
  }
  QoTRptStyle* s = QoRptStyleNew(err);
  QoTRptStyleRef ref = Ref("x");
  EXPECT_EQ(QoRptLoadStyle(rpttest::kSat, nullptr, &ref, err), nullptr);
  EXPECT_EQ(err, QO_RPT_ERR_MISSING);
  EXPECT_EQ(QoRptLoadStyle(rpttest::kSat, s, nullptr, err), nullptr);
  EXPECT_EQ(err, QO_RPT_ERR_MISSING);
  QoRptSaveStyle(nullptr, s, &ref, err);
  EXPECT_EQ(err, QO_RPT_ERR_MISSING);
  struct stat st;
  // The null object path must be rejected before the file is opened, or an empty x.rst would be
  // left behind.
  EXPECT_NE(::stat(QoRptStylePath(&ref).c_str(), &st), 0);  // nothing written

  const std::string missingDir = tmp.path() + "/no/such/folder";
  // The extension comes without its dot here, unlike in Ref, and the path is still expected to end
  // in /x.rst. missingDir has to outlive bad, which only points into it.
  QoTRptStyleRef bad{const_cast<char*>(missingDir.c_str()), const_cast<char*>("x"),
                     const_cast<char*>("rst")};
  pyxtest::Posts().clear();
  QoRptSaveStyle(rpttest::kSat, s, &bad, err);
  EXPECT_EQ(err, QO_RPT_ERR_OPEN);
  EXPECT_TRUE(pyxtest::Posted("QoRptSave"));
  EXPECT_TRUE(pyxtest::Posted(missingDir + "/x.rst"));
  QoRptStyleFree(s, err);
}

TEST_F(StyleFile, BlocksMissingFromAShortFileLeaveEmptyRecordsAndTakeNothingFromLaterBlocks) {
  // two sections counted, the first names two lines but holds one
  const std::string text =
      "pyx.v.4.0\nBEGIN ReportStyle\nBEGIN ClassId\nClass Satellite\nEND ClassId\n"
      "BEGIN Header\nNumSections 2\nEND Header\n"
      "BEGIN Section\nName A\nNumLines 2\nBEGIN Line\nName L1\nNumElements 0\nEND Line\nEND "
      "Section\n"
      "BEGIN Section\nName B\nNumLines 1\nBEGIN Line\nName L2\nNumElements 0\nEND Line\nEND "
      "Section\n"
      "END ReportStyle\n";
  QoErr err;
  QoTRptStyle* s = Load(rpttest::kSat, Put("short", text), err);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(QoRptStyleGetLine(s->Sections, 1, 1, err)->Name, "L1");
  // The count of 2 made a second line record, but the file holds one block. The record stays
  // empty; had the reader searched on for its block, it would have taken L2 from section B.
  EXPECT_EQ(QoRptStyleGetLine(s->Sections, 1, 2, err)->Name, nullptr);
  EXPECT_STREQ(QoRptStyleGetSection(s->Sections, 2, err)->Name, "B");
  EXPECT_STREQ(QoRptStyleGetLine(s->Sections, 2, 1, err)->Name, "L2");
}

}  // namespace
