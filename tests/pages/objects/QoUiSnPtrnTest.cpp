// The sensor pattern tool: its conversions against a pyproj and numpy table, the polygon
// reader, the row edits, the preview and the saved file read back by the pattern reader.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../shell/QtPageShots.h"
#include "ObjPagesWorld.h"
#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnCustom.h"
#include "pages/objects/QoUiSnDefn.h"
#include "pages/objects/QoUiSnPatrn.h"
#include "shell/QoUiQtSheet.h"
#include "time/QoUtInterval.h"

namespace {

#include "QoUiSnPtrnReference.inc"

constexpr double kPtrnDeg = M_PI / 180.0;

std::string PtrnRead(const std::string& f) {
  std::ifstream in(f);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void PtrnWrite(const std::string& f, const std::string& text) { std::ofstream(f) << text; }

TEST(UiPtrnPolygon, HeaderCountsCommentsAndFailures) {
  const std::string dir = ::testing::TempDir() + "/ptrnpoly";
  std::filesystem::create_directories(dir);
  struct Case {
    const char* what;
    const char* text;  // null: no file
    bool ok;
    std::vector<double> points;
    const char* why;
  } cases[] = {
      {"tag, comment, ignored words, counts",
       "pyx.gis.v.1.0\n# NumberOfPolygonPts 9 in a comment\nBEGIN AreaTarget\nnumberofpolygonpts "
       "2\n"
       "PolygonPoints\n10.5 20.25 0\n-11 300 5\n",
       true,
       {10.5, 20.25, -11, 300},
       ""},
      {"fewer lines than announced",
       "pyx.gis.v.1.0\nNumberOfPolygonPts 3\nPolygonPoints\n1 2 0\n3 4 0\n",
       false,
       {},
       "announces 3 points but holds 2"},
      {"no count",
       "pyx.gis.v.1.0\nPolygonPoints\n1 2 0\n",
       false,
       {},
       "no valid NumberOfPolygonPts"},
      {"negative count",
       "NumberOfPolygonPts -4\nPolygonPoints\n",
       false,
       {},
       "no valid NumberOfPolygonPts"},
      {"no points keyword", "NumberOfPolygonPts 1\n1 2 0\n", false, {}, "has no PolygonPoints"},
      {"a latitude beyond the pole",
       "NumberOfPolygonPts 1\nPolygonPoints\n95 2 0\n",
       false,
       {},
       "holds 0"},
      {"no file", nullptr, false, {}, "Unable to open the area target file"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string f = dir + "/p" + std::to_string(n++) + ".at";
    if (c.text) PtrnWrite(f, c.text);
    std::vector<double> got{42.0};
    std::string why;
    EXPECT_EQ(QoUiSnPtrnReadPolygon(f, got, why), c.ok);
    if (c.ok) {
      EXPECT_EQ(got, c.points);
    } else {
      EXPECT_EQ(got, std::vector<double>{42.0});  // the caller's list untouched
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      EXPECT_NE(why.find(f), std::string::npos) << why;
    }
  }
}

class SnPtrnTool : public objpages::World {
 protected:
  std::string sn, dir;
  void SetUp() override {
    World::SetUp();
    if (HasFatalFailure()) return;
    sn = Make(objpages::kSat1 + "/Sensor/SnP");
    dir = root + "/ptrn";
    std::filesystem::create_directories(dir);
  }
  QoTSensor* S() const { return reinterpret_cast<QoTSensor*>(Data(sn)); }
  const QoTSnCustom* Custom() const {
    const QoTSensor* s = S();
    if (!s->pattern || std::strcmp(s->pattern->type->name, "Custom") != 0) return nullptr;
    return static_cast<const QoTSnCustom*>(s->pattern->data);
  }
  std::string FileName() const {
    const QoTSnCustom* c = Custom();
    return c && c->fileName ? c->fileName : "";
  }
  static QoTUiSnPatrn* Tool(QoTUiPageRec* rec) { return Block<QoTUiSnPatrn>(rec); }
  static int32_t ApplyTool(const std::string& path, QoTUiSnPatrn* b) {
    QoTUiStandaloneArg a{0, 0, b};
    return Apply(path, "PtrnTool", reinterpret_cast<QoTUiPageRec*>(&a));
  }
  static std::vector<std::string> Col(const QoTUiSnPatrn* b, size_t c) {
    std::vector<std::string> out;
    for (const QoTUiListItem& r : b->points.rows) out.push_back(r.columns[c]);
    return out;
  }
  // The boresight's ground point (rad) at the tool's time: the animation's inside the
  // parent's span, else the span's start.
  void BoreGround(double& lat, double& lon) const {
    QoErr err = 0;
    auto* iv = reinterpret_cast<const QoTUtInterval*>(
        ExecFirst(sn.c_str(), QO_UP, "StateInterval", 0, err));
    ASSERT_TRUE(iv && !err);
    double t = iv->start;
    QoErr ae = 0;
    const auto* anim =
        reinterpret_cast<const double*>(ExecFirst(sn.c_str(), QO_UPLOCAL, "UiAnimTime", 0, ae));
    if (!ae && anim && *anim >= iv->start && *anim <= iv->stop) t = *anim;
    const auto* bore = reinterpret_cast<const double*>(
        ExecFirst(sn.c_str(), QO_LOCAL, "GetBoreOnCb", reinterpret_cast<QoWord>(&t), err));
    ASSERT_TRUE(bore && !err);
    double lla[3];
    QoAsCb1PtCartToLLA(S()->cb, bore, nullptr, lla, nullptr, err);
    lat = lla[0], lon = lla[1];
  }
  static std::vector<int32_t> Selected(const QoTUiSnPatrn* b) {
    std::vector<int32_t> out;
    for (const QoTUiListItem& r : b->points.rows) out.push_back(r.selected);
    return out;
  }
};

TEST_F(SnPtrnTool, ConversionsAgainstTheReferenceTableAndTheBoresight) {
  QoErr e = 0;
  QoTAsCentBody* cb = S()->cb;
  ASSERT_NE(cb, nullptr);
  for (const auto& r : kPtrnRefPoints) {
    SCOPED_TRACE(r[0]);
    double az = 0, el = 0;
    QoUiSnPtrnGroundToAzEl(cb, kPtrnRefPos, kPtrnRefRot, r[0], r[1], &az, &el, e);
    ASSERT_EQ(e, 0u);
    EXPECT_NEAR(az, r[2], 1e-9);
    EXPECT_NEAR(el, r[3], 1e-9);
    double lat = 0, lon = 0;
    QoUiSnPtrnAzElToGround(cb, kPtrnRefPos, kPtrnRefRot, r[2], r[3], &lat, &lon, e);
    EXPECT_NEAR(lat, r[0], 1e-9);
    EXPECT_NEAR(lon, r[1], 1e-9);
  }
  // a ray into space meets nothing: (0, 0)
  double lat = 1, lon = 1;
  QoUiSnPtrnAzElToGround(cb, kPtrnRefPos, kPtrnRefRot, 0, -80 * kPtrnDeg, &lat, &lon, e);
  EXPECT_EQ(lat, 0.0);
  EXPECT_EQ(lon, 0.0);

  // on the fixture satellite: the boresight's ground point is 0 deg, 90 deg, and a point
  // away from it goes to azimuth-elevation and back
  QoTUiPageRec* rec = Init(sn, "PtrnTool");
  ASSERT_NE(rec, nullptr);
  QoTUiSnPatrn* b = Tool(rec);
  double az = 1, el = 0;
  ASSERT_TRUE(QoUiSnPtrnToAzEl(b, b->boreLat, b->boreLon, &az, &el));
  EXPECT_NEAR(az, 0.0, 1e-12);
  EXPECT_NEAR(el, M_PI / 2, 1e-9);
  ASSERT_TRUE(QoUiSnPtrnToAzEl(b, b->boreLat + 3 * kPtrnDeg, b->boreLon - 2 * kPtrnDeg, &az, &el));
  ASSERT_TRUE(QoUiSnPtrnToGround(b, az, el, &lat, &lon));
  EXPECT_NEAR(lat, b->boreLat + 3 * kPtrnDeg, 1e-9);
  EXPECT_NEAR(lon, b->boreLon - 2 * kPtrnDeg, 1e-9);
  Free(sn, "PtrnTool", rec);
}

TEST_F(SnPtrnTool, OpensInLatLonEditsRowsAndSavesAFileTheReaderReads) {
  ASSERT_STRNE(S()->pattern->type->name, "Custom");  // a new sensor's analytic pattern
  // the Definition page whose Custom panel opens the tool
  QoTUiPageRec* defn = Init(sn, "BasicDefinition");
  auto* page = Block<QoTUiSnTypePage>(defn);
  ASSERT_NE(page, nullptr);
  size_t ci = 0;
  while (ci < page->list.size() && page->list[ci].displayName != "Custom") ++ci;
  ASSERT_LT(ci, page->blocks.size());
  auto* panel = static_cast<QoTUiSnCustomPnl*>(page->blocks[ci]);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->file.text, "None");
  QoTUiPageRec* rec = Init(sn, "PtrnTool");
  ASSERT_NE(rec, nullptr);
  QoTUiSnPatrn* b = Tool(rec);
  EXPECT_EQ(b->mode.selected, QO_UI_PTRN_LATLON);
  EXPECT_TRUE(b->points.rows.empty());
  EXPECT_EQ(b->firstLabel.text, "Latitude");
  EXPECT_EQ(b->load.state.disabled, 1);  // "Load..." only when entering from an area target
  EXPECT_EQ(b->save.file, "SnP.Pattern");
  EXPECT_FALSE(std::filesystem::exists(QoUiSnPtrnSavePath(b)));
  EXPECT_EQ(b->areaFile.text, "None");
  EXPECT_EQ(b->point.label, "Insert Point");

  // the edits as a table, in azimuth-elevation degrees
  b->mode.selected = QO_UI_PTRN_AZEL;
  QoUiSnPtrnMode(b);
  EXPECT_EQ(b->firstLabel.text, "Azimuth");
  struct Edit {
    const char* what;
    char op;  // i insert, m modify, d delete, s select only
    double az, el;
    std::vector<int32_t> select;  // set before the edit
    std::vector<std::string> first;
    std::vector<int32_t> after;
  } edits[] = {
      {"append", 'i', 10, 80, {}, {"  10.0000"}, {1}},
      {"append after the selected", 'i', 20, 80, {}, {"  10.0000", "  20.0000"}, {0, 1}},
      {"insert after the first selected",
       'i',
       15,
       80,
       {1, 0},
       {"  10.0000", "  15.0000", "  20.0000"},
       {0, 1, 0}},
      {"modify the first selected",
       'm',
       16,
       81,
       {0, 1, 1},
       {"  10.0000", "  16.0000", "  20.0000"},
       {0, 1, 1}},
      {"modify with none selected appends",
       'm',
       30,
       75,
       {0, 0, 0},
       {"  10.0000", "  16.0000", "  20.0000", "  30.0000"},
       {0, 0, 0, 1}},
      {"delete selects the row after the last removed",
       'd',
       0,
       0,
       {1, 0, 1, 0},
       {"  16.0000", "  30.0000"},
       {0, 1}},
      {"delete the last row selects the new last", 'd', 0, 0, {0, 1}, {"  16.0000"}, {1}},
      {"insert", 'i', 40, 70, {0}, {"  16.0000", "  40.0000"}, {0, 1}},
      {"insert", 'i', 100, 60, {0, 0}, {"  16.0000", "  40.0000", " 100.0000"}, {0, 0, 1}},
  };
  for (const Edit& c : edits) {
    SCOPED_TRACE(c.what);
    for (size_t i = 0; i < c.select.size(); ++i) b->points.rows[i].selected = c.select[i];
    if (c.op == 'i') QoUiSnPtrnInsert(b, c.az * kPtrnDeg, c.el * kPtrnDeg);
    if (c.op == 'm') QoUiSnPtrnModify(b, c.az * kPtrnDeg, c.el * kPtrnDeg);
    if (c.op == 'd') QoUiSnPtrnDelete(b);
    EXPECT_EQ(Col(b, 0), c.first);
    EXPECT_EQ(Selected(b), c.after);
  }
  EXPECT_EQ(Col(b, 1), (std::vector<std::string>{"   81.0000", "   70.0000", "   60.0000"}));
  // every edit previews: the sensor shows the temporary file's three points
  ASSERT_NE(Custom(), nullptr);
  EXPECT_EQ(FileName(), b->tempFile);
  EXPECT_EQ(Custom()->count, 3);

  // the map pick selects the nearest row
  double lat = 0, lon = 0;
  ASSERT_TRUE(QoUiSnPtrnToGround(b, 40 * kPtrnDeg, 70 * kPtrnDeg, &lat, &lon));
  QoUiSnPtrnMapEvent(b, 3, lat + 1e-4, lon - 1e-4);
  EXPECT_EQ(Selected(b), (std::vector<int32_t>{0, 1, 0}));

  // a save that cannot write: the box, the sensor keeps the preview and the old file stays
  b->save.directory = dir + "/missing";
  b->save.file = "bad.Pattern";
  boxes.clear();
  QoUiSnPtrnSave(b);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (std::vector<std::string>{"Unable to open sensor custom pattern file.",
                                                "Filename: " + dir + "/missing/bad.Pattern",
                                                "Reason: No such file or directory",
                                                "Enter filename in Custom Pattern File Name."}));
  EXPECT_EQ(FileName(), b->tempFile);
  // a FIFO and a link of the pattern's name are refused by name and left as they are
  const std::string fifo = dir + "/fifo.Pattern", kept = dir + "/kept.txt",
                    link = dir + "/link.Pattern";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
  PtrnWrite(kept, "keep me\n");
  ASSERT_EQ(::symlink(kept.c_str(), link.c_str()), 0) << link;
  for (const std::string& name : {std::string("fifo.Pattern"), std::string("link.Pattern")}) {
    b->save.directory = dir;
    b->save.file = name;
    boxes.clear();
    QoUiSnPtrnSave(b);
    ASSERT_EQ(boxes.size(), 1u) << name;
    ASSERT_EQ(boxes[0].size(), 4u) << name;
    EXPECT_EQ(boxes[0][1], "Filename: " + dir + "/" + name);
    EXPECT_NE(boxes[0][2].find("is not a regular file"), std::string::npos) << boxes[0][2];
    EXPECT_EQ(FileName(), b->tempFile) << name;
  }
  struct stat st;
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(PtrnRead(kept), "keep me\n");
  for (const std::string& made : {fifo, link, kept}) ::unlink(made.c_str());
  // a save over an existing file replaces it whole, then the sensor takes the name
  const std::string f = dir + "/three.Pattern";
  PtrnWrite(f, std::string(5000, 'x'));
  b->save.directory = dir;
  b->save.file = "three.Pattern";
  QoUiSnPtrnSave(b);
  EXPECT_EQ(b->ptrnFile.text, "three.Pattern");
  EXPECT_EQ(FileName(), f);
  EXPECT_EQ(
      PtrnRead(f),
      "pyx.v.3.0\n\nNumberPoints    3\n\nAzElMaskData\n\n"
      "     16.0000         81.0000\n     40.0000         70.0000\n    100.0000         60.0000\n");
  QoTSnCustom back{};
  QoErr e = 0;
  QoSnCustomReadPattern(&back, f.c_str(), e);
  ASSERT_EQ(e, 0u);
  ASSERT_EQ(back.count, 3);
  EXPECT_NEAR(back.points[1].clock, 40 * kPtrnDeg, 1e-9);
  EXPECT_NEAR(back.points[1].cone, 20 * kPtrnDeg, 1e-9);
  QoMMemFree(back.points, e);
  QoMMemFree(back.polar, e);
  Free(sn, "PtrnTool", rec);
  EXPECT_EQ(FileName(), f);  // saved: leaving keeps it
  // the panel that opened the tool names the saved file
  void* shown = page->block;
  page->block = panel;
  panel->tool.after(page);
  page->block = shown;
  EXPECT_EQ(panel->file.text, "three.Pattern");
  EXPECT_EQ(panel->browse.directory, dir);
  Free(sn, "BasicDefinition", defn);
  for (const auto& p : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(p.path().filename(), "three.Pattern");  // no half-written file left behind

  // reopened: the stored points in azimuth-elevation, the sensor's file as the start of Save
  rec = Init(sn, "PtrnTool");
  b = Tool(rec);
  EXPECT_EQ(b->mode.selected, QO_UI_PTRN_AZEL);
  EXPECT_EQ(Col(b, 0), (std::vector<std::string>{"  16.0000", "  40.0000", " 100.0000"}));
  EXPECT_EQ(b->save.file, "three.Pattern");
  // mode switches convert the rows to ground points and back
  b->mode.selected = QO_UI_PTRN_LATLON;
  QoUiSnPtrnMode(b);
  b->mode.selected = QO_UI_PTRN_AREA;
  QoUiSnPtrnMode(b);
  // (the rows hold 4 decimals of a degree: a ground point's rounding moves them a little)
  const double els[] = {81, 70, 60};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(std::atof(b->points.rows[i].columns[1].c_str()), els[i], 1e-3);
  Free(sn, "PtrnTool", rec);
}

TEST_F(SnPtrnTool, LoadKeepsRowsOnFailureLeavingRestoresAndEachToolKeepsItsOwnFiles) {
  // the sensor starts on a saved pattern of three points
  const std::string former = dir + "/former.Pattern";
  QoTUiPageRec* rec = Init(sn, "PtrnTool");
  QoTUiSnPatrn* b = Tool(rec);
  b->mode.selected = QO_UI_PTRN_AZEL;
  QoUiSnPtrnMode(b);
  for (double az : {30.0, 60.0, 90.0}) QoUiSnPtrnInsert(b, az * kPtrnDeg, 70 * kPtrnDeg);
  b->save.directory = dir;
  b->save.file = "former.Pattern";
  ASSERT_EQ(QoUiSnPtrnWrite(b, 1), 1);
  Free(sn, "PtrnTool", rec);
  ASSERT_EQ(FileName(), former);
  ASSERT_EQ(Custom()->count, 3);

  rec = Init(sn, "PtrnTool");
  b = Tool(rec);
  ASSERT_EQ(b->points.rows.size(), 3u);
  const std::vector<std::string> rows = Col(b, 0);
  b->mode.selected = QO_UI_PTRN_AREA;
  QoUiSnPtrnMode(b);
  EXPECT_EQ(b->load.state.disabled, 0);
  struct Bad {
    const char* text;
    const char* why;
  } bad[] = {{nullptr, "Unable to open the area target file"},
             {"NumberOfPolygonPts 5\nPolygonPoints\n1 2 0\n", "announces 5 points but holds 1"}};
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.why);
    const std::string at = dir + "/bad.at";
    std::filesystem::remove(at);
    if (c.text) PtrnWrite(at, c.text);
    boxes.clear();
    QoUiFileChosen(b->load, {at}, b);
    EXPECT_EQ(Col(b, 0), rows);  // the rows stay
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0][0].find(c.why), std::string::npos) << boxes[0][0];
    EXPECT_EQ(boxes[0][1], "The pattern points are kept as they were.");
    EXPECT_EQ(FileName(), former);
  }
  // a good polygon: the boresight's ground point is 0, 90; the others through the ground-point
  // conversion; the preview shows them
  char line[512];
  std::snprintf(line, sizeof line,
                "pyx.gis.v.1.0\nNumberOfPolygonPts 3\nPolygonPoints\n%.17g %.17g 0\n%.17g %.17g "
                "0\n%.17g %.17g 0\n",
                b->boreLat / kPtrnDeg, b->boreLon / kPtrnDeg, b->boreLat / kPtrnDeg + 2,
                b->boreLon / kPtrnDeg, b->boreLat / kPtrnDeg - 1, b->boreLon / kPtrnDeg + 3);
  PtrnWrite(dir + "/good.at", line);
  boxes.clear();
  QoUiFileChosen(b->load, {dir + "/good.at"}, b);
  ASSERT_EQ(b->points.rows.size(), 3u);
  EXPECT_EQ(b->points.rows[0].columns, (std::vector<std::string>{"   0.0000", "   90.0000"}));
  double az = 0, el = 0;
  ASSERT_TRUE(QoUiSnPtrnToAzEl(b, b->boreLat + 2 * kPtrnDeg, b->boreLon, &az, &el));
  char want[32];
  std::snprintf(want, sizeof want, "%10.4lf", el / kPtrnDeg);
  EXPECT_EQ(b->points.rows[1].columns[1], want);
  EXPECT_EQ(b->areaFile.text, "good.at");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0][0], "Warning! If one or more points of the original");
  EXPECT_EQ(FileName(), b->tempFile);

  // a second tool for another sensor keeps its own preview file and former name
  const std::string other = Make(objpages::kSat1 + "/Sensor/SnQ");
  QoTUiPageRec* rec2 = Init(other, "PtrnTool");
  QoTUiSnPatrn* b2 = Tool(rec2);
  EXPECT_TRUE(b2->formerFile.empty());
  QoUiSnPtrnInsert(b2, 0.3, 1.4);
  EXPECT_NE(b2->tempFile, b->tempFile);
  Free(other, "PtrnTool", rec2);
  auto* o = reinterpret_cast<QoTSensor*>(Data(other));
  ASSERT_STREQ(o->pattern->type->name, "Custom");
  EXPECT_EQ(static_cast<const QoTSnCustom*>(o->pattern->data)->fileName,
            nullptr);  // nothing to go back to

  // leaving without Apply: the former file again, with its points
  Free(sn, "PtrnTool", rec);
  EXPECT_EQ(FileName(), former);
  EXPECT_EQ(Custom()->count, 3);

  // Apply with no rows: the box, no file
  rec = Init(other, "PtrnTool");
  b = Tool(rec);
  b->points.rows.clear();
  b->save.directory = dir;
  b->save.file = "none.Pattern";
  boxes.clear();
  EXPECT_EQ(ApplyTool(other, b), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (std::vector<std::string>{"Warning! The sensor pattern has no points.",
                                                "No pattern file has been saved! "}));
  EXPECT_FALSE(std::filesystem::exists(dir + "/none.Pattern"));
  Free(other, "PtrnTool", rec);
}

// Points picked on a map window while the tool is open show in the tool's window at once:
// the map is none of its controls, so the tool tells its page.
TEST_F(SnPtrnTool, PointsPickedOnTheMapShowInTheToolsWindow) {
  qtshots::QtApp("test_pages_objects");
  QoErr err = 0;
  auto* maps =
      reinterpret_cast<QoTGxMapSystem*>(ExecFirst(sn.c_str(), QO_UPLOCAL, "MapInfo", 0, err));
  ASSERT_TRUE(maps && maps->count > 0 && maps->maps[0]->window)
      << "the default scenario has no map window";
  QoTGxWindow* win = maps->maps[0]->window;
  QDialog* d = QoUiQtOpenPages({sn}, "", {{"", "PtrnTool", QO_UI_PAGE_STANDALONE, 0}}, 200, 340,
                               "Pattern Tool", false, nullptr, 4);
  ASSERT_NE(d, nullptr);
  d->show();
  QApplication::processEvents();
  QTreeWidget* list = d->findChild<QTreeWidget*>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->topLevelItemCount(), 0);
  ASSERT_NE(win->slots[1].fn, nullptr) << "the open tool takes no map clicks";
  // in the tool's Latitude, Longitude mode: three points near the boresight's ground point
  double boreLat = 0, boreLon = 0;
  ASSERT_NO_FATAL_FAILURE(BoreGround(boreLat, boreLon));
  const double picks[3][2] = {{5, 0}, {-4, -5}, {-4, 5}};
  for (int i = 0; i < 3; ++i) {
    QoTGxMapPoint pt{};
    pt.lat = boreLat + picks[i][0] * kPtrnDeg;
    pt.lon = boreLon + picks[i][1] * kPtrnDeg;
    pt.button = 1;
    win->slots[1].fn(&pt, win->slots[1].data);
    QApplication::processEvents();
    EXPECT_EQ(list->topLevelItemCount(), i + 1) << "pick " << i;
  }
  // the last pick is the selected row, in the fields
  char want[32];
  std::snprintf(want, sizeof want, "%.4f", (boreLat / kPtrnDeg) + picks[2][0]);
  bool shown = false;
  for (QLineEdit* e : d->findChildren<QLineEdit*>()) shown = shown || e->text().trimmed() == want;
  EXPECT_TRUE(shown) << "no field shows the picked latitude " << want;
  // and the sensor previews the three points
  ASSERT_NE(Custom(), nullptr);
  EXPECT_EQ(Custom()->count, 3);
  d->close();
  delete d;
  QApplication::processEvents();
}

// The field of the tool's window whose label starts with `label`.
QLineEdit* PtrnField(QDialog* d, const QString& label) {
  for (QFormLayout* form : d->findChildren<QFormLayout*>())
    for (int r = 0; r < form->rowCount(); ++r) {
      QLayoutItem* l = form->itemAt(r, QFormLayout::LabelRole);
      QLayoutItem* f = form->itemAt(r, QFormLayout::FieldRole);
      auto* text = l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
      if (text && f && text->text().startsWith(label))
        return qobject_cast<QLineEdit*>(qtshots::RowField(f));
    }
  return nullptr;
}
// Typed into a field as the keys do it, then the field is left, as Tab leaves it.
void PtrnType(QLineEdit* e, const QString& text) {
  e->selectAll();
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(e, &del);
  for (QChar c : text) {
    QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(e, &k);
  }
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(e, &out);
  QApplication::processEvents();
}

// Typing points one after another in Insert mode: each goes into the row Insert Point makes,
// never into the row inserted before it, which is still the selected one.
TEST_F(SnPtrnTool, PointsTypedInInsertModeEachMakeTheirOwnRow) {
  qtshots::QtApp("test_pages_objects");
  QDialog* d = QoUiQtOpenPages({sn}, "", {{"", "PtrnTool", QO_UI_PAGE_STANDALONE, 0}}, 200, 340,
                               "Pattern Tool", false, nullptr, 4);
  ASSERT_NE(d, nullptr);
  d->show();
  QApplication::processEvents();
  QLineEdit* lat = PtrnField(d, "Latitude");
  QLineEdit* lon = PtrnField(d, "Longitude");
  ASSERT_TRUE(lat && lon);
  QPushButton* insert = nullptr;
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->text() == "Insert Point") insert = b;
  ASSERT_NE(insert, nullptr);
  bool insertMode = false;
  for (QRadioButton* r : d->findChildren<QRadioButton*>())
    insertMode |= r->text() == "Insert" && r->isChecked();
  EXPECT_TRUE(insertMode);
  QTreeWidget* list = d->findChild<QTreeWidget*>();
  ASSERT_NE(list, nullptr);
  // three points around the boresight's ground point, in degrees
  double bLat = 0, bLon = 0;
  ASSERT_NO_FATAL_FAILURE(BoreGround(bLat, bLon));
  bLat = std::round(bLat / kPtrnDeg), bLon = std::round(bLon / kPtrnDeg);
  const double typed[3][2] = {{bLat + 4, bLon}, {bLat - 3, bLon - 4}, {bLat - 3, bLon + 4}};
  for (int i = 0; i < 3; ++i) {
    PtrnType(lat, QString::number(typed[i][0], 'f', 4));
    PtrnType(lon, QString::number(typed[i][1], 'f', 4));
    insert->click();
    QApplication::processEvents();
    EXPECT_EQ(list->topLevelItemCount(), i + 1) << "point " << i;
  }
  // the window's rows and the sensor's previewed pattern hold the three typed points
  ASSERT_EQ(list->topLevelItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(list->topLevelItem(i)->text(0).toDouble(), typed[i][0], 1e-4) << "row " << i;
    EXPECT_NEAR(list->topLevelItem(i)->text(1).toDouble(), typed[i][1], 1e-4) << "row " << i;
  }
  ASSERT_NE(Custom(), nullptr);
  ASSERT_EQ(Custom()->count, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      EXPECT_GT(std::hypot(Custom()->points[i].clock - Custom()->points[j].clock,
                           Custom()->points[i].cone - Custom()->points[j].cone),
                1e-3)
          << "points " << i << " and " << j << " are one";
  // in Modify mode leaving a field changes the selected row, the one inserted last
  QRadioButton* modify = nullptr;
  for (QRadioButton* r : d->findChildren<QRadioButton*>())
    if (r->text() == "Modify") modify = r;
  ASSERT_NE(modify, nullptr);
  modify->click();
  QApplication::processEvents();
  EXPECT_EQ(insert->text(), "Modify Point");
  PtrnType(lat, QString::number(bLat - 2, 'f', 4));
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_NEAR(list->topLevelItem(2)->text(0).toDouble(), bLat - 2, 1e-4);
  EXPECT_NEAR(list->topLevelItem(1)->text(0).toDouble(), typed[1][0], 1e-4);
  d->close();
  delete d;
  QApplication::processEvents();
}

}  // namespace
