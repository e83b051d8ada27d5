// Background images and inlays: the shared image cache and its user counts, position files
// and their paths, finding the pictures, what a save writes, and the image list a map draws.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "MapsTestWorld.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxImage.h"
#include "graphics/QoGxMapWin.h"
#include "graphics/QoGxMapWinOps.h"
#include "graphics/QoGxRecord.h"
#include "graphics/QoGxSeg.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaImage.h"
#include "maps/QoGxMaProj.h"
#include "maps/QoGxMaRender.h"
#include "maps/window/QoUiMapWin.h"

namespace {

using mapstest::ReadFile;
using mapstest::WriteFile;
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A 2 x 2 uncompressed 24-bit Windows bitmap.
void WriteBmp(const std::string& path) {
  unsigned char b[70] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                         0,   0,   0,  2, 0, 0, 0, 2, 0, 0, 0,  1, 0, 24, 0};
  b[34] = 16;  // image size
  for (int i = 54; i < 70; ++i) b[i] = static_cast<unsigned char>(i * 7);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b), sizeof b);
}

class Images : public ::testing::Test {
 protected:
  void SetUp() override {
    mapstest::StartMaps();
    dir_ = mapstest::TempDir("pyx_images");
    const char* home = std::getenv("PYX_HOME");
    if (home) oldHome_ = home, hadHome_ = true;
  }
  void TearDown() override {
    mapstest::StopMaps();
    if (hadHome_)
      setenv("PYX_HOME", oldHome_.c_str(), 1);
    else
      unsetenv("PYX_HOME");
    mapstest::RemoveDir(dir_);
  }
  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_, oldHome_;
  bool hadHome_ = false;
};

TEST_F(Images, TwoMapsShareOneRecordWhosePixelsGoWithTheLastUser) {
  WriteBmp(P("world.bmp"));
  QoTGxImage* a = QoGxMaImageFind(P("world.bmp").c_str(), nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(QoGxMaImageFind(P("world.bmp").c_str(), nullptr), a);
  QoGxMaImageAddRef(a);  // the first map
  ASSERT_NE(a->pixels, nullptr);
  const QoTGxBitmap* px = a->pixels;
  EXPECT_EQ(a->width, 2);
  QoGxMaImageUseByName(P("world.bmp").c_str());  // the second map: loaded once only
  EXPECT_EQ(a->pixels, px);
  EXPECT_EQ(a->users, 2);
  QoGxMaImageRelease(a);
  EXPECT_NE(a->pixels, nullptr);
  QoGxMaImageReleaseByName(P("world.bmp").c_str());
  EXPECT_EQ(a->pixels, nullptr);
  EXPECT_EQ(a->users, 0);
  QoGxMaImageRelease(a);  // never below none
  EXPECT_EQ(a->users, 0);
  // an XPM picture gets no pixels; an unused record leaves the cache
  WriteFile(P("icon.xpm"), "/* XPM */\n");
  QoTGxImage* x = QoGxMaImageCreateCached(P("icon.xpm").c_str(), QO_GX_IMAGE_XPM, nullptr);
  ASSERT_NE(x, nullptr);
  QoGxMaImageAddRef(x);
  EXPECT_EQ(x->pixels, nullptr);
  QoGxMaImageRelease(x);
  QoGxMaImageUncache(x);
  EXPECT_EQ(QoGxMaImageCached(P("icon.xpm").c_str()), nullptr);
}

TEST_F(Images, ThePixmapsFolderIsCachedAtOnceAndSameComparesWhatWasLoaded) {
  const std::string pixmaps = P("PyxData/CentralBodies/Earth/Pixmaps");
  std::system(("mkdir -p '" + pixmaps + "'").c_str());
  WriteBmp(pixmaps + "/b.bmp");
  WriteBmp(pixmaps + "/a.BMP");
  WriteFile(pixmaps + "/notes.txt", "no picture");
  QoErr e = 0;
  QoGxMaImagePreloadPixmaps(dir_.c_str(), e);
  EXPECT_EQ(e, 0u);
  ASSERT_EQ(QoGxMaImageCache()->count, 2);
  QoTGxImage* a = QoGxMaImageCached((pixmaps + "/a.BMP").c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_NE(QoGxMaImageCached((pixmaps + "/b.bmp").c_str()), nullptr);
  QoGxMaImagePreloadPixmaps(nullptr, e);
  EXPECT_EQ(e, 10000u);
  // the same picture: name, type, bounds and the loader's values
  QoTGxImage* copy = QoGxMaImageNew(a->fileName, a->type, a->south, a->west, a->north, a->east);
  EXPECT_EQ(QoGxMaImageSame(a, copy), 1);
  QoGxMaImageAddRef(a);
  EXPECT_EQ(QoGxMaImageSame(a, copy), 0);  // loaded: its width and height are known now
  copy->fileName[0] = 'x';
  copy->width = a->width, copy->height = a->height, copy->bitsPerPixel = a->bitsPerPixel;
  copy->cornerPixel = a->cornerPixel;
  EXPECT_EQ(QoGxMaImageSame(a, copy), 0);
  QoGxMaImageRelease(a);
  QoGxMaImageFree(copy, e);
}

TEST_F(Images, ATiledImageKeepsItsTilesAndLoadsItsBitmapOnce) {
  WriteFile(P("x.img"), "");
  auto* tiles = QoGxBitmapNew(2, 2, 32);
  QoTGxImage* r =
      QoGxMaImageAddCached(P("x.img_0_0").c_str(), QO_GX_IMAGE_TILED, 1, 2, 3, 4, tiles);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->tiles, tiles);
  EXPECT_EQ(r->pixels, nullptr);  // the tiles are no bitmap
  QoGxMaImageAddRef(r);           // no raster reader here: nothing loads, the tiles stay
  QoGxMaImageAddRef(r);
  EXPECT_EQ(r->tiles, tiles);
  QoGxMaImageRelease(r);
  QoGxMaImageRelease(r);
  EXPECT_EQ(r->tiles, tiles);
}

TEST_F(Images, PositionFilesAndWhichPicturesAreAccepted) {
  struct Case {
    const char* name;
    const char* ext;
    const char* pos;
  } cases[] = {{"x.BMP", ".bmp", "x.pos"},
               {"x.bmp", ".bmp", "x.pos"},
               {"x.img_0_0", ".bmp", "x.img_0_0.pos"},
               {"a.b.bmp", ".bmp", "a.b.pos"},
               {"x", nullptr, "x.pos"}};
  for (const Case& c : cases) EXPECT_EQ(QoGxMaImagePosPath(c.name, c.ext), c.pos) << c.name;

  WriteBmp(P("x.BMP"));
  WriteFile(P("x.pos"), "10 20 30 40\n");
  QoTGxImage* x = QoGxMaImageCreateCached(P("x.BMP").c_str(), 0, nullptr);
  ASSERT_NE(x, nullptr);
  EXPECT_DOUBLE_EQ(x->south, 10);
  EXPECT_DOUBLE_EQ(x->west, 20);
  EXPECT_DOUBLE_EQ(x->north, 30);
  EXPECT_DOUBLE_EQ(x->east, 40);
  EXPECT_DOUBLE_EQ(x->lonSpan, 20);
  // a tiled name stands for its x.img
  EXPECT_EQ(QoGxMaImageCreateCached(P("t.img_0_0").c_str(), 6, nullptr), nullptr);
  WriteFile(P("t.img"), "");
  EXPECT_NE(QoGxMaImageCreateCached(P("t.img_0_0").c_str(), 6, nullptr), nullptr);
  // a folder or a missing file is no picture
  ::mkdir(P("d.bmp").c_str(), 0700);
  EXPECT_EQ(QoGxMaImageCreateCached(P("d.bmp").c_str(), 0, nullptr), nullptr);
  EXPECT_EQ(QoGxMaImageCreateCached(P("none.bmp").c_str(), 0, nullptr), nullptr);
  EXPECT_EQ(QoGxMaImageCreateCached(nullptr, 0, nullptr), nullptr);
  // without a position file: the scenario's extent, else the whole world
  WriteBmp(P("y.bmp"));
  QoTGxImage* tmpl = QoGxMaImageNew("y", 0, -10, -20, 10, 20);
  tmpl->extentGiven = 1;
  QoTGxImage* y = QoGxMaImageCreateCached(P("y.bmp").c_str(), 0, tmpl);
  EXPECT_DOUBLE_EQ(y->north, 10);
  EXPECT_DOUBLE_EQ(y->east, 20);
  tmpl->extentGiven = 0;
  QoGxMaImageUncache(y);
  y = QoGxMaImageCreateCached(P("y.bmp").c_str(), 0, tmpl);
  EXPECT_DOUBLE_EQ(y->south, -90);
  EXPECT_DOUBLE_EQ(y->east, 180);
  QoErr e;
  QoGxMaImageFree(tmpl, e);
  // a position file of three numbers is no extent
  WriteFile(P("z.pos"), "1 2 3\n");
  double v[4] = {0, 0, 0, 0};
  QoGxMaImageReadPos(P("z.bmp").c_str(), ".bmp", &v[0], &v[1], &v[2], &v[3], e);
  EXPECT_EQ(e, 10000u);
}

TEST_F(Images, SavingKeepsPositionFilesInStepButNeverWritesIntoTheInstallation) {
  WriteBmp(P("a.bmp"));
  WriteFile(P("a.pos"), "1 2 3 4");
  QoTGxImage* a = QoGxMaImageCreateCached(P("a.bmp").c_str(), 0, nullptr);
  EXPECT_EQ(QoGxMaImageSyncPos(a), 0);  // the file holds the extent: left as it is
  EXPECT_EQ(ReadFile(P("a.pos")), "1 2 3 4");
  a->north = 5;
  EXPECT_EQ(QoGxMaImageSyncPos(a), 0);  // rewritten
  EXPECT_EQ(ReadFile(P("a.pos")), "1.000000 2.000000 5.000000 4.000000");
  // below PYX_HOME nothing is written: the scenario keeps the extent
  ::mkdir(P("home").c_str(), 0700);
  WriteBmp(P("home/b.bmp"));
  setenv("PYX_HOME", P("home").c_str(), 1);
  QoTGxImage* b = QoGxMaImageCreateCached(P("home/b.bmp").c_str(), 0, nullptr);
  EXPECT_EQ(QoGxMaImageSyncPos(b), 1);
  EXPECT_FALSE(Exists(P("home/b.pos")));
  // a picture never found keeps its line as read: its extent when one was given, and the
  // position file beside it, which holds the real extent, is not replaced by the whole world
  QoTGxImage* unresolved = QoGxMaImageNew(P("a.bmp").c_str(), 0, -90, -180, 90, 180);
  EXPECT_EQ(QoGxMaImageSyncPos(unresolved), 0);
  unresolved->extentGiven = 1;
  EXPECT_EQ(QoGxMaImageSyncPos(unresolved), 1);
  EXPECT_EQ(ReadFile(P("a.pos")), "1.000000 2.000000 5.000000 4.000000");
  QoErr e;
  QoGxMaImageFree(unresolved, e);
}

TEST_F(Images, InlaysAreFoundCaseBlindAndTheFileExtentWinsWhenSaved) {
  WriteBmp(P("Coast.BMP"));
  WriteFile(P("Coast.pos"), "10.000000 20.000000 30.000000 40.000000");
  QoErr e = 0;
  QoTGxMapAttributes* a = QoGxMapAttrCopy(nullptr, e);
  const std::string text = "Begin ImageInlays\n\"" + P("coast") + "\" 0 0 5 5 BMP\n\"" + P("gone") +
                           "\"\nEnd ImageInlays\nEND MapAttributes\n";
  FILE* f = mapstest::TextStream(text);
  QoGxMapAttrLoad(f, a, e);
  std::fclose(f);
  ASSERT_EQ(a->inlays->count, 2);
  QoUtErrorRecorder posts;
  QoTList* found = QoGxMaResolveImageInlays(nullptr, a->inlays, e);
  ASSERT_EQ(found->count, 1);  // the missing one is left off, and said so
  EXPECT_EQ(posts.errors(), 1);
  auto* r = static_cast<QoTGxImage*>(QoUtListGetNthEntry(1, found, e));
  EXPECT_EQ(std::string(r->fileName), P("Coast.BMP"));
  EXPECT_DOUBLE_EQ(r->north, 30);  // the position file's, not the scenario's
  // saved: the quoted name alone, the position file as it was
  QoUtListDelete(a->inlays, e);
  a->inlays = found;
  a->ownsInlays = 0;
  FILE* out = std::tmpfile();
  QoGxMapAttrSave(out, a, e);
  const std::string saved = mapstest::StreamText(out);
  std::fclose(out);
  EXPECT_NE(saved.find("\"" + P("Coast") + "\"\n"), std::string::npos) << saved;
  EXPECT_EQ(ReadFile(P("Coast.pos")), "10.000000 20.000000 30.000000 40.000000");
  QoGxMapAttrFree(a, e);
}

TEST_F(Images, TheBackgroundComesLastInTheImageListAndOutlinesFrameEachPicture) {
  WriteBmp(P("bg.bmp"));
  WriteBmp(P("in.bmp"));
  WriteFile(P("in.pos"), "0 0 10 10");
  QoErr e = 0;
  QoTGxMapEntry* m = QoWnMapWinOpen(nullptr, 0, nullptr, 0, e);
  ASSERT_NE(m, nullptr);
  QoGxMapAppend(m, e);
  QoTGxMapAttributes* a = m->gfx->attr;
  ASSERT_EQ(QoGxMapShowImage(nullptr, m, P("in.bmp").c_str(), nullptr), 0);
  EXPECT_EQ(QoGxMapImageShown(m, P("in.bmp").c_str()), 1);
  a->backgroundImage =
      QoGxMaResolveBackgroundImage(nullptr, QoUtFileNewText(P("bg.bmp").c_str()), nullptr, e);
  ASSERT_NE(a->backgroundImage, nullptr);
  {
    QoUtErrorRecorder posts;  // a background that is not there: none, and said so
    EXPECT_EQ(
        QoGxMaResolveBackgroundImage(nullptr, QoUtFileNewText(P("none.bmp").c_str()), nullptr, e),
        nullptr);
    EXPECT_EQ(posts.errors(), 1);
  }
  QoGxSegClear(m->gfx->imagesSeg);
  QoGxMakeMapsDrawImages(a, m->gfx->imagesSeg, e);
  QoTGxSegment* s = QoGxSegFind(m->window, m->gfx->imagesSeg);
  ASSERT_TRUE(s && s->elements && s->elements->first);
  auto* list = static_cast<QoTGxImageListRec*>(s->elements->first->data);
  ASSERT_EQ(list->images->count, 2);
  EXPECT_EQ(
      std::string(static_cast<QoTGxImage*>(QoUtListGetNthEntry(2, list->images, e))->fileName),
      P("bg.bmp"));
  // an outline per picture, labelled with the file part of its name
  QoGxDrawImageOutlines(m->gfx->outlinesSeg, a->inlays, 3, 0, 1.0, 1, 0, &a->proj, e);
  bool label = false;
  s = QoGxSegFind(m->window, m->gfx->outlinesSeg);
  for (QoTGxElement* el = s->elements->first; el; el = el->next)
    if (el->type == QO_GX_GMRE)
      label = label || std::string(static_cast<QoTGxMapTextRec*>(el->data)->text) == "in.bmp";
  EXPECT_TRUE(label);
  // the picture's pixels are the cache's, held while the map shows it
  QoTGxImage* in = QoGxMaImageCached(P("in.bmp").c_str());
  EXPECT_EQ(in->users, 1);
  EXPECT_NE(in->pixels, nullptr);
  EXPECT_EQ(QoGxMapHideImage(m, P("in.bmp").c_str()), 0);
  EXPECT_EQ(in->users, 0);
  EXPECT_EQ(in->pixels, nullptr);
  EXPECT_NE(QoGxMapHideImage(m, P("in.bmp").c_str()), 0);  // not shown any more
}

}  // namespace
