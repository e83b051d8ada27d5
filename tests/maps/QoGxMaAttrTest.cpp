// Map attributes in the scenario file, the Maps section and the resolution choice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxImage.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaProj.h"

namespace {

// Map attributes are read from a section's body, checked, saved and read again, and the second
// save must equal the first. Attr owns one record for its scope: copying null yields a fresh
// record, which the destructor frees. Load and Save tie the record to temporary streams, and Body
// removes the BEGIN line that Save's text carries and the reader does not expect. The other tests
// match saved layers to available ones, pick a resolution from a scale, and build layer and
// picture lists from a folder tree.
struct Attr {
  QoTGxMapAttributes* a;
  Attr() {
    QoErr e;
    a = QoGxMapAttrCopy(nullptr, e);
  }
  ~Attr() {
    QoErr e;
    QoGxMapAttrFree(a, e);
  }
};

// The text starts after the BEGIN line and normally closes with END MapAttributes; leaving the END
// out is itself a case, and it costs the background image.
void Load(const std::string& text, QoTGxMapAttributes* a) {
  FILE* f = tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  QoErr e;
  QoGxMapAttrLoad(f, a, e);
  std::fclose(f);
}
// The stream is rewound before reading, since the save leaves it at its end. The character is held
// in an int so that EOF stays distinct from a byte of 255.
std::string Save(const QoTGxMapAttributes* a) {
  FILE* f = tmpfile();
  QoErr e;
  QoGxMapAttrSave(f, a, e);
  std::rewind(f);
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s.push_back(char(c));
  std::fclose(f);
  return s;
}
// The text of a saved section, after its BEGIN line (as the readers are handed it).
std::string Body(const std::string& saved) {
  // BEGIN MapAttributes has 19 characters, and the twentieth skipped is its line break. The line
  // has to be there: on a failed find the sum wraps round and the cut falls at character 19.
  return saved.substr(saved.find("BEGIN MapAttributes") + 20);
}

TEST(MapAttributes, ValuesAsReadAndWritten) {
  // Mollweidex still gives code 4, so trailing letters do not spoil a projection name. An unknown
  // resolution gives 0, whereas an absent one leaves the default 1. The name world gains .bmp, but
  // world.BMP is kept, as its extension counts in capitals too.
  struct Case {
    const char* what;
    std::string text;
    int32_t code, resolution, coordSys;
    const char* background;
  } cases[] = {
      {"world",
       "Projection Mollweidex\nResolution Medium\nBackgroundImageFile world\nEND MapAttributes\n",
       4, 2, 0, "world.bmp"},
      {"world.BMP",
       "BackgroundImageFile world.BMP\nProjection Nonsense\nResolution Nonsense\nEND "
       "MapAttributes\n",
       1, 0, 0, "world.BMP"},
      {"no END: no background", "BackgroundImageFile world\n", 1, 1, 0, nullptr},
      {"SuperHigh", "Resolution SuperHigh\nCoordinateSys ECI\nEND MapAttributes\n", 1, 5, 1,
       nullptr},
      {"TrueECI unset", "CoordinateSys TrueECI\nEND MapAttributes\n", 1, 1, 0, nullptr},
  };
  // The TrueECI row expects coordinate system 0, which holds only while this variable is unset, so
  // a value inherited from the shell must go.
  unsetenv("PYX_TRUE_ECI");
  for (const Case& c : cases) {
    Attr a;
    // A background set beforehand shows that reading replaces it, or clears it when the section
    // names none or has no END.
    a.a->backgroundImage = QoUtFileNewText("before.bmp");
    Load(c.text, a.a);
    EXPECT_EQ(a.a->proj.code, c.code) << c.what;
    EXPECT_EQ(a.a->resolution, c.resolution) << c.what;
    EXPECT_EQ(a.a->proj.coordSys, c.coordSys) << c.what;
    if (c.background) {
      ASSERT_NE(a.a->backgroundImage, nullptr) << c.what;
      EXPECT_STREQ(a.a->backgroundImage, c.background) << c.what;
    } else {
      EXPECT_EQ(a.a->backgroundImage, nullptr) << c.what;
    }
    // what is written reads back the same, and writes the same again
    std::string once = Save(a.a);
    Attr b;
    Load(Body(once), b.a);
    EXPECT_EQ(Save(b.a), once) << c.what;
    EXPECT_EQ(b.a->resolution, c.resolution) << c.what;
  }
  setenv("PYX_TRUE_ECI", "1", 1);
  Attr t;
  Load("CoordinateSys TrueECI\nEND MapAttributes\n", t.a);
  EXPECT_EQ(t.a->proj.coordSys, 2);
  // The environment belongs to the whole process, so the variable is removed again before later
  // tests can see it.
  unsetenv("PYX_TRUE_ECI");
  Attr w;
  Load("BackgroundImageFile world\nEND MapAttributes\n", w.a);
  // The record holds world.bmp, but the file gets the name without the extension; reading adds it
  // again.
  EXPECT_NE(Save(w.a).find("BackgroundImageFile  world\n"), std::string::npos);
}

TEST(MapAttributes, ZoomBlocksAndInlays) {
  Attr a;
  Load(
      "BEGIN ZoomBounds\n 1 2 3 4\n 5 6 7 8\n 9 10 11 12\nEND ZoomBounds\n"
      "BEGIN ImageInlays\n \"my picture\"\n \"frame a\" 40 10 41 11 CADRG\n plain 1 2 3 4 XPM\nEND "
      "ImageInlays\n"
      "END MapAttributes\n",
      a.a);
  // The first row is the current zoom and the rows after it are the history. The second row must
  // end up on top of the stack although it is read before the third, so 5 is expected there, and a
  // save writes the rows in their original order.
  EXPECT_EQ(a.a->zoom[0], 1);
  QoErr e;
  double top[4];
  QoUtStackTop(a.a->zoomHistory, top, e);
  EXPECT_EQ(top[0], 5);
  std::string saved = Save(a.a);
  EXPECT_NE(saved.find("1.000000 2.000000 3.000000 4.000000\n                5.000000 6.000000 "
                       "7.000000 8.000000\n"
                       "                9.000000"),
            std::string::npos);
  // The input has no Zoomed line; having read zoom rows is enough for the save to write Yes.
  EXPECT_NE(saved.find("Zoomed               Yes"), std::string::npos);
  ASSERT_EQ(a.a->inlays->count, 3);
  auto* i1 = static_cast<QoTGxImage*>(QoUtListGetNthEntry(1, a.a->inlays, e));
  auto* i2 = static_cast<QoTGxImage*>(QoUtListGetNthEntry(2, a.a->inlays, e));
  auto* i3 = static_cast<QoTGxImage*>(QoUtListGetNthEntry(3, a.a->inlays, e));
  // A name alone gets .bmp, type 0 and no extent. With four numbers the order is south, west,
  // north, east, so 40 10 41 11 gives north 41. The CADRG name stays as written, while the XPM one
  // still gets .bmp.
  EXPECT_STREQ(i1->fileName, "my picture.bmp");
  EXPECT_EQ(i1->type, 0);
  EXPECT_EQ(i1->extentGiven, 0);
  EXPECT_STREQ(i2->fileName, "frame a");
  EXPECT_EQ(i2->type, 4);
  EXPECT_EQ(i2->north, 41);
  EXPECT_STREQ(i3->fileName, "plain.bmp");
  EXPECT_EQ(i3->type, 3);
  // the copy shares the inlays and has its own zoom history
  QoTGxMapAttributes* c = QoGxMapAttrCopy(a.a, e);
  // The same pointer in both lists means freeing the copy must leave the inlays alive for the
  // original. The depth of 2 is the two history rows, since the current zoom is not on the stack.
  EXPECT_EQ(QoUtListGetNthEntry(1, c->inlays, e), i1);
  EXPECT_EQ(QoUtStackDepth(c->zoomHistory, e), 2u);
  QoGxMapAttrFree(c, e);
  Attr b;
  Load(Body(saved), b.a);
  EXPECT_EQ(Save(b.a), saved);
}

TEST(MapAttributes, MapsSectionAndTheLayersOnDisc) {
  QoErr e;
  QoTList* avail = QoGxMapLayerListNew(e);
  for (const char* n : {"RWDB2_Rivers", "RWDB2_Coastlines", "Lakes and Ponds"}) {
    auto* l = QoMMemNew<QoTGxMapLayer>(e);
    l->displayName = QoUtFileNewText(n);
    l->color = 1;
    QoUtListAddEntry(l, avail, e);
  }
  FILE* f = tmpfile();
  // A row is a name, Yes or No, and a colour. The three rows cover a layer under its old name, one
  // that is not available, and a quoted name with blanks.
  std::fputs("WDB2Rivers Yes 3\nNoSuchLayer Yes 5\n\"Lakes and Ponds\" Yes 6\nEND Maps\n", f);
  std::rewind(f);
  QoTList* saved = nullptr;
  QoGxMapsLoad(f, &saved, e);
  std::fclose(f);
  ASSERT_EQ(saved->count, 3);
  QoTList* merged = QoGxMaResolveMapList(saved, avail, e);
  auto find = [&](const char* n) -> QoTGxMapLayer* {
    for (int32_t i = 1; i <= merged->count; ++i) {
      auto* l = static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(i, merged, e));
      if (std::string(l->displayName) == n) return l;
    }
    return nullptr;
  };
  // Three again, but not the three that were saved: NoSuchLayer drops out because it is not
  // available, and RWDB2_Coastlines comes in unshown because no saved row mentions it.
  EXPECT_EQ(merged->count, 3);
  EXPECT_EQ(find("RWDB2_Rivers")->shown, 1);
  EXPECT_EQ(find("RWDB2_Rivers")->color, 3);
  EXPECT_EQ(find("RWDB2_Coastlines")->shown, 0);
  EXPECT_EQ(find("Lakes and Ponds")->color, 6);
  // names with blanks are written quoted and read back whole
  FILE* g = tmpfile();
  QoGxMapsSave(g, merged, e);
  std::rewind(g);
  char head[64];
  // The two opening lines of the saved section are skipped, as the loader is handed the rows that
  // follow them.
  std::fgets(head, sizeof head, g);
  std::fgets(head, sizeof head, g);
  QoTList* again = nullptr;
  QoGxMapsLoad(g, &again, e);
  std::fclose(g);
  ASSERT_EQ(again->count, 3);
  bool lakes = false;
  for (int32_t i = 1; i <= again->count; ++i)
    lakes |=
        std::string(static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(i, again, e))->displayName) ==
        "Lakes and Ponds";
  EXPECT_TRUE(lakes);
  for (QoTList* l : {avail, saved, merged, again}) QoUtListDelete(l, e);
}

TEST(MapAttributes, ResolutionFromTheScale) {
  Attr a;
  // The picker reaches the attributes through entry, graphics record and attributes, so the whole
  // chain has to be set up. Both outer records are on the stack and do not own the attributes.
  QoTGxMapGfx gfx{};
  gfx.attr = a.a;
  QoTGxMapEntry m{};
  m.gfx = &gfx;
  // The return value tells whether the resolution changed, not whether one was found: 7000 maps to
  // the 2 already set and gives 0. The bound at 20000 belongs to the finer side, so 20000 gives 1
  // and 20000.001 gives 0. A scale of 0 leaves the choice alone.
  struct Case {
    double scale;
    int32_t before, after, changed;
  } cases[] = {{20000, 3, 1, 1}, {20000.001, 3, 0, 1}, {50, 3, 5, 1},
               {0, 3, 3, 0},     {7000, 2, 2, 0},      {1e9, 4, 0, 1}};
  for (const Case& c : cases) {
    a.a->resolution = c.before;
    EXPECT_EQ(QoGxMapPickResolution(&m, c.scale), c.changed) << c.scale;
    EXPECT_EQ(a.a->resolution, c.after) << c.scale;
  }
  a.a->swapResolution = 0;
  // A scale of 50 gave 5 in the table above, and the last row left 0, so a change would be due
  // here; with swapResolution off the picker must not make it.
  EXPECT_EQ(QoGxMapPickResolution(&m, 50), 0);
  QoErr e;
  EXPECT_STREQ(QoGxMaResolutionName(0, e), "vlow");
  EXPECT_STREQ(QoGxMaResolutionName(2, e), "med");
  // A number outside the range still yields a usable name, that of resolution 0, and the error is
  // told through e.
  EXPECT_STREQ(QoGxMaResolutionName(7, e), "vlow");
  EXPECT_EQ(e, 10002u);
}

// The layer and picture folders: layers from the layer root (resolution folders skipped),
// children from the high-resolution directory, display names from .name or name; the
// Application's record resolves a saved WDB2Rivers onto RWDB2_Rivers; pictures sorted.
TEST(MapScans, LayersAndPictures) {
  namespace fs = std::filesystem;
  // The process number keeps parallel runs apart, and removing the folder first clears what an
  // aborted run with the same number may have left, which would upset the counts.
  fs::path root = fs::temp_directory_path() / ("pyx_scan_" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto file = [](const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  };
  fs::path bin = root / "maps" / "binary" / "lendian", hi = root / "hi" / "binary" / "lendian";
  // One name file ends in CR LF and the other in LF, and one is called .name and the other name;
  // the display names checked below carry no line ending in either case.
  file(bin / "RWDB2_Rivers" / ".name", "RWDB2_Rivers\r\n");
  fs::create_directories(bin / "RWDB2_Rivers" / "low");
  file(bin / "RWDB2_Coastlines" / "name", "RWDB2_Coastlines\n");
  fs::create_directories(bin / "Plain");
  fs::create_directories(bin / "VHigh");
  file(hi / "RWDB2_Rivers" / "Major" / ".name", "Major rivers\n");
  fs::create_directories(hi / "RWDB2_Rivers" / "shigh");
  fs::path pix = root / "home" / "PyxData" / "CentralBodies" / "Earth" / "Pixmaps";
  // Created out of order, with one capital extension and one that is no picture, so the list must
  // be filtered without regard to case and then sorted.
  for (const char* n : {"b.bmp", "a.BMP", "c.txt"}) file(pix / n, "x");

  QoErr e;
  QoGxMaAttrInstall();  // the record frees its layers through the maps library
  QoTGxMapAttributes* a = QoGxMaAttrNewDefault(e);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->proj.eqRadius, 6378000.0);
  // a saved choice under the old name
  a->layers = QoGxMapLayerListNew(e);
  auto* saved = QoMMemNew<QoTGxMapLayer>(e);
  saved->displayName = QoUtFileNewText("WDB2Rivers");
  saved->shown = 1, saved->color = 3;
  QoUtListAddEntry(saved, a->layers, e);
  // The choice saved as WDB2Rivers is taken from a->layers, and the list found on disc takes its
  // place there. The saved entry must therefore be in the record before this call.
  QoGxMaLayersBuild(a, (root / "maps").c_str(), (root / "hi").c_str(), e);
  EXPECT_EQ(e, 0u);
  ASSERT_NE(a->layers, nullptr);
  ASSERT_EQ(a->layers->count, 3);  // Plain (no name), RWDB2_Coastlines, RWDB2_Rivers
  QoTGxMapLayer* rivers = nullptr;
  for (int32_t i = 1; i <= a->layers->count; ++i) {
    auto* l = static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(i, a->layers, e));
    if (l->fileName && std::string(l->fileName) == "RWDB2_Rivers") rivers = l;
    if (std::string(l->fileName) == "Plain") {
      EXPECT_EQ(l->displayName, nullptr);
    }
    if (std::string(l->fileName) == "RWDB2_Coastlines") {
      EXPECT_STREQ(l->displayName, "RWDB2_Coastlines");
    }
  }
  ASSERT_NE(rivers, nullptr);
  EXPECT_STREQ(rivers->displayName, "RWDB2_Rivers");
  EXPECT_EQ(rivers->shown, 1);
  EXPECT_EQ(rivers->color, 3);
  ASSERT_NE(rivers->children, nullptr);
  ASSERT_EQ(rivers->children->count, 1);
  auto* major = static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(1, rivers->children, e));
  // A child's file name includes its parent's folder, so it can be followed from the layer root.
  // The low and shigh folders are resolutions, which leaves Major as the only child.
  EXPECT_STREQ(major->fileName, "RWDB2_Rivers/Major");
  EXPECT_STREQ(major->displayName, "Major rivers");
  // Nothing was saved for Major itself; it comes out shown, as its parent does.
  EXPECT_EQ(major->shown, 1);

  QoGxMaLoadCbImages((root / "home").c_str(), a, e);
  ASSERT_NE(a->pixmapNames, nullptr);
  ASSERT_EQ(a->pixmapNames->count, 2);
  EXPECT_EQ(
      fs::path(static_cast<const char*>(QoUtListGetNthEntry(1, a->pixmapNames, e))).filename(),
      "a.BMP");
  EXPECT_EQ(
      fs::path(static_cast<const char*>(QoUtListGetNthEntry(2, a->pixmapNames, e))).filename(),
      "b.bmp");
  // A missing folder gives an empty list rather than a null one, so the count can be read without
  // a check.
  EXPECT_EQ(a->imageNames->count, 0);  // no Images folder
  // a copy has its own name lists
  QoTGxMapAttributes* b = QoGxMapAttrCopy(a, e);
  ASSERT_NE(b->pixmapNames, a->pixmapNames);
  EXPECT_EQ(b->pixmapNames->count, 2);
  // The copy goes first while the original is still in use; with separate name lists, freeing one
  // record leaves the other's names intact.
  QoGxMapAttrFree(b, e);
  QoGxMapAttrFree(a, e);
  fs::remove_all(root);
}

}  // namespace
