// Map annotations: the MapAnnotations section and annotation files read and written back,
// the files a File line names (and which of them a save may write), drawing a set, and the
// section inside a map's MapData block.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "MapsTestWorld.h"
#include "core/QoDbParser.h"
#include "core/QoUtError.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxMapWinOps.h"
#include "graphics/QoGxRecord.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaAnnot.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaImage.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoGxMaRender.h"
#include "maps/window/QoUiMapWin.h"

namespace {

// Annotation text goes through a stream into a set made afresh for the test, which then checks the
// set, the text a save produces, or the elements that drawing leaves in a segment. Load hands the
// reader a stream standing just after BEGIN MapAnnotations, while Save returns the section with
// that line, so reading a save back means consuming two words first. Angles are degrees in files
// and radians in the set, which is what kD2R bridges. File lines are tested with real files in the
// fixture's temporary directory.
constexpr double kD2R = 0.017453292519943295;

using mapstest::ReadFile;
using mapstest::TextStream;
using mapstest::WriteFile;

// n counts from 1. The list holds QoTGxMaAnnotItem wrappers, and the text record hangs from the
// wrapper's item pointer; the set keeps ownership of both.
const QoTGxMaTextAnnot* TextAt(const QoTGxMaAnnotSet* s, int32_t n) {
  QoErr e = 0;
  auto* w = static_cast<QoTGxMaAnnotItem*>(QoUtListGetNthEntry(n, s->texts, e));
  return w ? static_cast<const QoTGxMaTextAnnot*>(w->item) : nullptr;
}

class Annotations : public ::testing::Test {
 protected:
  void SetUp() override {
    QoErr e = 0;
    set_ = QoGxMaAnnotCreate(e);
    dir_ = mapstest::TempDir("pyx_annot");
  }
  void TearDown() override {
    QoErr e = 0;
    QoGxMaAnnotFree(set_, e);
    mapstest::RemoveDir(dir_);
  }
  // Expects e to stay 0, so it suits only input the reader accepts. A File line that loops still
  // passes here, because the loop is reported as a post and not through e.
  void Load(const std::string& text) {
    FILE* f = TextStream(text);
    QoErr e = 0;
    QoGxMaAnnotLoad(f, set_, e);
    std::fclose(f);
    EXPECT_EQ(e, 0u);
  }
  // saveDir is the scenario's directory, against which the set's File name is judged; tests whose
  // set names no file leave it null.
  std::string Save(const char* saveDir = nullptr) {
    FILE* f = std::tmpfile();
    QoErr e = 0;
    QoGxMaAnnotSave(f, set_, saveDir, e);
    std::string s = mapstest::StreamText(f);
    std::fclose(f);
    return s;
  }
  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  QoTGxMaAnnotSet* set_ = nullptr;
  std::string dir_;
};

TEST_F(Annotations, TextBlocksReadBackAsTheyWereWritten) {
  // Sixty lines make 471 characters (9 of 7 and 51 of 8), so a text cut to a short buffer or to a
  // few lines would show in the comparison below.
  std::string longText;
  for (int i = 1; i <= 60; ++i) longText += "line " + std::to_string(i) + "\n";
  Load(
      "# a comment line\n"
      "BEGIN TextAnnotation\n Coordinate LatLon\n Lat 10\n Lon 20\n Font 2\n Color 5\n"
      " Begin Text\nCape\n End Text\nEND TextAnnotation\n"
      "BEGIN TextAnnotation\n Coordinate XY\n X 1.5\n Y -2\n Begin Text\nfirst line\nsecond line\n "
      "End Text\n"
      "END TextAnnotation\n"
      "BEGIN TextAnnotation\n Coordinate Pixel\n X 30\n Y 40\n Begin Text\n" +
      longText +
      " End Text\nEND TextAnnotation\n"
      "BEGIN TextAnnotation\n Lat 1\nEND TextAnnotation\n"  // no text: no item
      "END MapAnnotations\n");
  ASSERT_EQ(set_->texts->count, 3);
  const QoTGxMaTextAnnot* a = TextAt(set_, 1);
  EXPECT_EQ(a->kind, QO_ANNOT_LATLON);
  // Latitude is in second and longitude in first, the y and x order of the other kinds: Lat 10 is
  // stored as about 0.1745 in second.
  EXPECT_NEAR(a->second, 10 * kD2R, 1e-15);
  EXPECT_NEAR(a->first, 20 * kD2R, 1e-15);
  EXPECT_EQ(a->font, 2);
  EXPECT_EQ(a->color, 5);
  // The line break before End Text is not part of the text, though breaks between lines are kept.
  // That is why the long text needs a "\n" added before it equals its source.
  EXPECT_STREQ(a->text, "Cape");
  EXPECT_STREQ(TextAt(set_, 2)->text, "first line\nsecond line");
  EXPECT_EQ(TextAt(set_, 2)->kind, QO_ANNOT_XY);
  // a window-pixel text keeps its kind and all of its lines
  EXPECT_EQ(TextAt(set_, 3)->kind, QO_ANNOT_PIXEL);
  EXPECT_EQ(std::string(TextAt(set_, 3)->text) + "\n", longText);

  const std::string saved = Save();
  EXPECT_EQ(saved.rfind("\nBEGIN MapAnnotations\n", 0), 0u);
  // Values are written with six decimals, and angles are turned back from radians to degrees on
  // the way out.
  EXPECT_NE(saved.find("        Coordinate      Pixel\n        X               30.000000\n"),
            std::string::npos);
  EXPECT_NE(saved.find("        Lat             10.000000\n        Lon             20.000000\n"),
            std::string::npos);
  EXPECT_NE(saved.find("        Begin Text\nCape\n        End Text\n    END TextAnnotation\n"),
            std::string::npos);
  // read back: the same set, the same text again
  QoErr e = 0;
  // Emptied first, so that the second save can show only what came from the saved text.
  QoGxMaAnnotClear(set_, e);
  FILE* f = TextStream(saved);
  std::string w;
  QoDbReadWord(f, w), QoDbReadWord(f, w);  // BEGIN MapAnnotations
  QoGxMaAnnotLoad(f, set_, e);
  std::fclose(f);
  EXPECT_EQ(Save(), saved);
}

TEST_F(Annotations, AFileLineReadsTheFileOnceAndASaveWritesItOnlyBesideTheScenario) {
  WriteFile(
      P("notes.ann"),
      "BEGIN TextAnnotation\n Coordinate XY\n X 1\n Y 2\n Begin Text\nin the file\n End Text\n"
      "END TextAnnotation\nFile notes.ann\n");  // names itself
  QoUtErrorRecorder posts;
  Load("File " + P("notes.ann") + "\nEND MapAnnotations\n");
  // The section has no text of its own, so the one item comes from notes.ann; a second reading
  // through the file's own File line would have made it two.
  ASSERT_EQ(set_->texts->count, 1);
  EXPECT_EQ(posts.errors(), 1);  // the loop is said and not followed
  EXPECT_STREQ(set_->fileName, P("notes.ann").c_str());

  // beside the scenario: the texts go into the file, the section holds the File line alone
  std::string saved = Save(dir_.c_str());
  EXPECT_EQ(saved,
            "\nBEGIN MapAnnotations\n    File       " + P("notes.ann") + "\nEND MapAnnotations\n");
  const std::string file = ReadFile(P("notes.ann"));
  EXPECT_NE(file.find("in the file"), std::string::npos);
  EXPECT_EQ(file.find("MapAnnotations"), std::string::npos);

  // anywhere else the file is left as it is and the texts stay in the scenario, said so
  ::mkdir(P("scenario").c_str(), 0700);
  WriteFile(P("notes.ann"), "untouched");
  // The recorder still holds the loop's post from the load, so the save's own post is counted as a
  // difference.
  const int32_t before = posts.errors();
  saved = Save(P("scenario").c_str());
  EXPECT_EQ(ReadFile(P("notes.ann")), "untouched");
  EXPECT_EQ(saved.find("File"), std::string::npos);
  EXPECT_NE(saved.find("in the file"), std::string::npos);
  EXPECT_EQ(posts.errors(), before + 1);
}

TEST_F(Annotations, RelativeFileNamesStartFromTheNamingFileAndNestingStops) {
  // a chain of files each naming the next, deeper than any set of notes goes
  for (int i = 0; i < 12; ++i)
    WriteFile(P("n" + std::to_string(i)),
              "BEGIN TextAnnotation\n X " + std::to_string(i) +
                  "\n Coordinate XY\n Begin Text\nt\n End Text\nEND TextAnnotation\n"
                  "File n" +
                  std::to_string(i + 1) + "\n");
  // A named file is used instead of a temporary stream because n0 is relative and has to be looked
  // for in the directory of the file that names it.
  FILE* f = std::fopen(P("scenario.sc").c_str(), "w+");
  std::fputs("File n0\nEND MapAnnotations\n", f);
  std::rewind(f);
  QoUtErrorRecorder posts;
  QoErr e = 0;
  QoGxMaAnnotLoad(f, set_, e);
  std::fclose(f);
  // Twelve files carry one text apiece. More than 2 shows that relative names are followed from
  // file to file, and fewer than 12 that the depth limit, not the absent n12, ended the chain. The
  // exact limit is left open.
  EXPECT_GT(set_->texts->count, 2);
  EXPECT_LT(set_->texts->count, 12);
  EXPECT_GE(posts.errors(), 1);
}

TEST_F(Annotations, DrawnInTheirOrderWithTheTextAtItsLatitudeAndLongitude) {
  QoErr e = 0;
  // The device and segments are process-wide, so what an earlier test left is dropped first; the
  // projections and the recording canvas are installed before the device starts.
  QoGxDeviceFree(e);
  QoGxSegResetForTest();
  QoGxMaProjInstall();
  QoGxRecordCanvasInstall();
  QoGxDeviceInit(1);
  Load(
      "BEGIN TextAnnotation\n Coordinate LatLon\n Lat 10\n Lon 20\n Begin Text\nhere\n End Text\n"
      "END TextAnnotation\nEND MapAnnotations\n");
  const double x[2] = {0, 1}, y[2] = {0, 1};
  // The line is added before the area, yet the area must be drawn first: the order comes from the
  // kind of annotation, not from the order of adding.
  QoUtListAddEntry(QoGxMaAnnotPolylineNew(x, y, 2, QO_ANNOT_XY, 1.0, 3, e), set_->lines, e);
  QoUtListAddEntry(QoGxMaAnnotAreaNew(x, y, 2, QO_ANNOT_PIXEL, 0, 1.0, 4, e), set_->areas, e);
  EXPECT_EQ(QoGxMaAnnotPolylineNew(nullptr, y, 2, 1, 1.0, 3, e), nullptr);
  QoTGxProjection proj{};
  proj.code = 1;
  const int32_t seg = QoGxSegNewId();
  QoGxMaAnnotDraw(set_, seg, &proj, e);
  EXPECT_EQ(e, 0u);
  std::string order;
  double tx = 0, ty = 0;
  QoTGxSegment* s = QoGxSegFind(nullptr, seg);
  // A missing segment or element list ends the loop at once, leaving order empty, so the test
  // fails on the comparison instead of crashing.
  for (QoTGxElement* el = s && s->elements ? s->elements->first : nullptr; el; el = el->next) {
    if (el->type == QO_GX_GPGN) order += "area ";
    if (el->type == QO_GX_GPLN) order += "line ";
    if (el->type == QO_GX_GTXT) {
      order += "text";
      tx = static_cast<QoTGxTextRec*>(el->data)->x, ty = static_cast<QoTGxTextRec*>(el->data)->y;
    }
  }
  EXPECT_EQ(order, "area line text");
  // The stored radians reach the canvas as degrees, longitude as x and latitude as y: Lon 20, Lat
  // 10 is drawn at (20, 10).
  EXPECT_NEAR(tx, 20, 1e-9);
  EXPECT_NEAR(ty, 10, 1e-9);
  QoGxDeviceFree(e);
}

TEST_F(Annotations, MissingArgumentsAreRefused) {
  QoErr e = 0;
  QoGxMaAnnotLoad(nullptr, set_, e);
  EXPECT_EQ(e, 10000u);
  FILE* f = std::tmpfile();
  QoGxMaAnnotSave(f, nullptr, nullptr, e);
  EXPECT_EQ(e, 10000u);
  std::fclose(f);
  QoGxMaAnnotFree(nullptr, e);
  EXPECT_EQ(e, 10000u);
  // A text annotation without text is refused with a null item, in line with the reader, which
  // makes no item for a block that has no text.
  EXPECT_EQ(QoGxMaAnnotTextNew(nullptr, 0, 0, 0, 0, 0, e), nullptr);
}

}  // namespace
