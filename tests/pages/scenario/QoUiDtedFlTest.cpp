// The scenario's Terrain page and its TerrainSel dialog, driven through the page framework as
// the shell drives them: the dialog picks a format and a file, the page keeps the changes,
// and the apply is checked on the terrain registry itself. The files are GDAL's (a USGS DEM
// and a DTED cell under a DMED written by tools/make_terrain_page_fixtures.py), with
// gdalinfo's corners and spacing beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "../PageKit.h"
#include "ScPageWorld.h"
#include "astro/terrain/QoDbDted.h"
#include "pages/QoUiPageFramework.h"
#include "pages/scenario/QoUiDtedFl.h"
#include "pages/scenario/QoUiDtedSel.h"

namespace {

namespace dtedfs = std::filesystem;
constexpr double kDtedFlTestDeg = 57.29577951308232;

struct DtedFlControl : CQoControl {
  std::string text;
  int current = -1;
  bool shown = true, enabled = true;
  std::vector<std::string> items, columns;
  std::vector<std::vector<std::string>> rows;
  std::vector<int> selected;
  void SetShown(bool on) override { shown = on; }
  void SetEnabled(bool on) override { enabled = on; }
  void SetText(const std::string& t) override { text = t; }
  std::string Text() const override { return text; }
  void SetItems(const std::vector<std::string>& i) override { items = i; }
  void SetCurrent(int i) override { current = i; }
  int Current() const override { return current; }
  void InsertColumn(int, const std::string& title, int, int) override { columns.push_back(title); }
  void SetRows(const std::vector<std::vector<std::string>>& r) override { rows = r; }
  void SetSelectedRows(const std::vector<int>& r) override { selected = r; }
  std::vector<int> SelectedRows() const override { return selected; }
};

// What the user does in the TerrainSel dialog: a format by its position and a file, then OK
// (or Cancel); what the dialog showed is kept.
struct DtedFlDialogPlan {
  int format = 0;
  std::string file;  // empty: no file chosen
  bool ok = true;
};
struct DtedFlDialogSeen {
  std::vector<std::string> formats;
  std::vector<std::string> filter;
  std::string startDir, name, sw, ne, res;
};

struct DtedFlSelHost : CPyxSheetHost {
  std::map<int32_t, DtedFlControl> controls;
  std::string chosen;
  CQoControl* Control(int32_t id) override { return &controls[id]; }
  void EntryError(const std::vector<std::string>&) override {}
  void ShowMessage(const QoTUiMsgLines&) override {}
  std::vector<std::string> ChooseFiles(const QoTUiFile&) override {
    return chosen.empty() ? std::vector<std::string>{} : std::vector<std::string>{chosen};
  }
};

// The Terrain page's controls; its "Add..." runs the dialog page as the shell would.
struct DtedFlHost : CPyxSheetHost {
  std::string object;
  std::map<int32_t, DtedFlControl> controls;
  std::vector<DtedFlDialogPlan> plans;  // one per Add..., in turn
  std::vector<DtedFlDialogSeen> seen;
  std::vector<std::string> titles;
  CQoControl* Control(int32_t id) override { return &controls[id]; }
  void EntryError(const std::vector<std::string>&) override {}
  void ShowMessage(const QoTUiMsgLines&) override {}
  void OpenSubPage(const QoTUiButton& b) override {
    titles.push_back(b.page + "|" + b.title);
    DtedFlDialogPlan plan = plans.empty() ? DtedFlDialogPlan{} : plans.front();
    if (!plans.empty()) plans.erase(plans.begin());
    DtedFlSelHost h;
    CQoPropertyPage dlg({"", b.page, QO_UI_PAGE_STANDALONE, b.argument}, {object}, &h);
    ASSERT_TRUE(dlg.Layout());
    ASSERT_TRUE(dlg.Attach());
    dlg.Widgets()->RefreshAll();
    dlg.Widgets()->UpdateAll();
    auto* s = static_cast<QoTUiTerrainSelPage*>(dlg.ValueBlock());
    DtedFlDialogSeen v;
    v.formats = h.controls[2].items;
    h.controls[2].current = plan.format;
    dlg.Widgets()->ReadBack(2);
    v.filter = s->fileButton.extensions;
    v.startDir = s->fileButton.directory;
    h.chosen = plan.file;
    if (!plan.file.empty()) dlg.Widgets()->ReadBack(5);
    v.name = h.controls[4].text;
    v.sw = h.controls[7].text;
    v.ne = h.controls[9].text;
    v.res = h.controls[11].text;
    seen.push_back(v);
    if (plan.ok && dlg.Verify()) dlg.Apply();
    dlg.Free();
  }
};

// gdalinfo's "lower-left lon, lat, upper-right lon, lat, dlon, dlat" of each fixture.
std::map<std::string, std::vector<double>> DtedFlGdalCorners() {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/terrain_page/gdalinfo_corners.txt");
  std::map<std::string, std::vector<double>> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    std::vector<double> v(6);
    s >> name >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5];
    if (s) out[name] = v;
  }
  return out;
}

class DtedFl : public sctest::World {
 public:  // the cases of a table act on the fixture
  DtedFlHost host;
  std::unique_ptr<CPyxSheet> sheet;
  std::string dir;  // copies of the fixtures
  std::string demA, demB, dmed;
  void SetUp() override {
    sctest::World::SetUp();
    if (HasFatalFailure()) return;
    host.object = sc;
    dir = install + "/terrain";
    const std::string fx = std::string(PYX_TEST_DATA_DIR) + "/terrain_page";
    dtedfs::create_directories(dir + "/a");
    dtedfs::create_directories(dir + "/b");
    dtedfs::copy_file(fx + "/n46e011.dem", dir + "/a/n46e011.dem");
    dtedfs::copy_file(fx + "/n46e011.dem", dir + "/b/n46e011.dem");
    dtedfs::copy(fx + "/dmed", dir + "/dmed", dtedfs::copy_options::recursive);
    demA = dir + "/a/n46e011.dem";
    demB = dir + "/b/n46e011.dem";
    dmed = dir + "/dmed/DMED";
  }
  void TearDown() override {
    if (sheet) sheet->Close();
    sheet.reset();
    sctest::World::TearDown();
  }
  void OpenSheet() {
    sheet =
        std::make_unique<CPyxSheet>(std::vector<std::string>{sc}, "Basic",
                                    std::vector<QoTUiPageDesc>{{"Basic", "Terrain", 0, 0}}, &host);
    ASSERT_TRUE(sheet->Open());
    ASSERT_EQ(sheet->PageCount(), 1u);
    sheet->Page(0)->Widgets()->RefreshAll();
    sheet->Page(0)->Widgets()->UpdateAll();
  }
  QoTUiTerrainPage* P() { return static_cast<QoTUiTerrainPage*>(sheet->Page(0)->ValueBlock()); }
  static int FormatIndex(int32_t code) {
    QoErr e = 0;
    QoTList* l = QoDbDtedGetFormats(nullptr, e);
    int found = -1;
    for (int32_t i = 1; l && i <= QoUtListNumEntries(l, e); ++i)
      if (static_cast<QoTDbDtedFormat*>(QoUtListGetNthEntry(i, l, e))->code == code) found = i - 1;
    QoUtListDeleteShallow(l, e);
    return found;
  }
  void Add(const std::string& file, int32_t code = QO_DTED_DEM, bool ok = true) {
    host.plans.push_back({FormatIndex(code), file, ok});
    sheet->Page(0)->Widgets()->ReadBack(2);
  }
  void SelectRow(int row) {
    host.controls[1].selected = {row};
    sheet->Page(0)->Widgets()->ReadBack(1);
  }
  void Remove(int row) {
    SelectRow(row);
    sheet->Page(0)->Widgets()->ReadBack(3);
  }
  // The list as the control shows it: the Location column of each row.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const auto& r : host.controls[1].rows) out.push_back(r.size() == 6 ? r[5] : "?");
    return out;
  }
  static std::vector<std::string> Registered() {
    QoErr e = 0;
    QoTList* l = QoDbDtedGetSources(nullptr, e);
    std::vector<std::string> out;
    for (int32_t i = 1; l && i <= QoUtListNumEntries(l, e); ++i)
      out.push_back(static_cast<QoTDbDtedSource*>(QoUtListGetNthEntry(i, l, e))->path);
    QoUtListDeleteShallow(l, e);
    std::sort(out.begin(), out.end());
    return out;
  }
  static void Register(const std::string& path, int32_t code) {
    QoErr e = 0;
    QoDbDtedAddSource(nullptr, code, path.c_str(), e);
    ASSERT_EQ(e, 0u) << path;
  }
  QoWord ApplyPage(QoErr& e) {
    e = 0;
    QoTUiPageRec rec{0, P(), 0, 0, 0};
    return ExecFirst(sc.c_str(), QO_LOCAL, "UiApplyBasicTerrain", reinterpret_cast<QoWord>(&rec),
                     e);
  }
  static int Told(const std::string& part) {
    int n = 0;
    for (const std::string& m : cattest::Messages()) n += m.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
};

// The header readers of the registry on GDAL's files: their corners lie on the outer posts,
// gdalinfo's half a post outside them; the spacing is gdalinfo's pixel size.
TEST_F(DtedFl, HeadersAgreeWithGdalinfo) {
  const auto ref = DtedFlGdalCorners();
  ASSERT_EQ(ref.size(), 2u);
  struct Case {
    const char* ref;
    std::string path;
    int32_t code;
  };
  for (const Case& c : {Case{"n46e011.dem", demA, QO_DTED_DEM},
                        Case{"dmed/DTED/E011/N46.DT0", dmed, QO_DTED_NIMA}}) {
    SCOPED_TRACE(c.ref);
    const std::vector<double>& g = ref.at(c.ref);
    QoErr e = 0;
    QoTDbDtedFormat* f = QoDbDtedFindFormat(nullptr, c.code, e);
    ASSERT_TRUE(f && f->readHeader);
    double b[4] = {0, 0, 0, 0}, res = 0;
    f->readHeader(c.path.c_str(), b, &res, e);
    ASSERT_EQ(e, 0u);
    const double tol = 1e-9;
    EXPECT_NEAR(b[0] * kDtedFlTestDeg, g[1] + g[5] / 2, tol);
    EXPECT_NEAR(b[1] * kDtedFlTestDeg, g[0] + g[4] / 2, tol);
    EXPECT_NEAR(b[2] * kDtedFlTestDeg, g[3] - g[5] / 2, tol);
    EXPECT_NEAR(b[3] * kDtedFlTestDeg, g[2] - g[4] / 2, tol);
    EXPECT_NEAR(res * kDtedFlTestDeg, g[5], 1e-12);
  }
}

// The dialog's texts for each kind of choice; what it hands the Terrain page.
TEST_F(DtedFl, TerrainSelTexts) {
  OpenSheet();
  const auto ref = DtedFlGdalCorners();
  auto corner = [](double lat, double lon) {
    char t[64];
    std::snprintf(t, sizeof t, "(%4.6f, %4.6f)", lat, lon);
    return std::string(t);
  };
  const std::vector<double>& dem = ref.at("n46e011.dem");
  const std::vector<double>& cell = ref.at("dmed/DTED/E011/N46.DT0");
  // a DMED header in lower case, a header without the prefix, a DEM that is no DEM
  dtedfs::create_directories(dir + "/lower/dted");
  dtedfs::copy(dir + "/dmed/DTED", dir + "/lower/dted", dtedfs::copy_options::recursive);
  dtedfs::copy_file(dmed, dir + "/lower/dmed");
  dtedfs::copy_file(dmed, dir + "/dmed/HEADER");
  std::ofstream(dir + "/a/junk.dem") << "not a terrain file\n";
  struct Case {
    const char* what;
    std::string file;
    int32_t code;
    std::string name, sw, ne, res;
    std::string path;  // what reaches the Terrain page
  };
  const std::string na = "N/A";
  const Case cases[] = {
      {"DEM", demA, QO_DTED_DEM, "n46e011", corner(dem[1] + dem[5] / 2, dem[0] + dem[4] / 2),
       corner(dem[3] - dem[5] / 2, dem[2] - dem[4] / 2), "30.0 arc sec", demA},
      {"DMED", dmed, QO_DTED_NIMA, "DMED", corner(cell[1] + cell[5] / 2, cell[0] + cell[4] / 2),
       corner(cell[3] - cell[5] / 2, cell[2] - cell[4] / 2), "30.0 arc sec", dmed},
      {"lower-case dmed", dir + "/lower/dmed", QO_DTED_NIMA, "dmed", "(46.000000, 11.000000)",
       "(47.000000, 12.000000)", "30.0 arc sec", dir + "/lower/dmed"},
      {"no DMED prefix", dir + "/dmed/HEADER", QO_DTED_NIMA, "", na, na, na, ""},
      {"unreadable DEM", dir + "/a/junk.dem", QO_DTED_DEM, "", na, na, na, ""},
      {"no file chosen", "", QO_DTED_DEM, na, na, na, na, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.seen.clear();
    P()->selPath = "left over";
    Add(c.file, c.code);
    ASSERT_EQ(host.seen.size(), 1u);
    const DtedFlDialogSeen& v = host.seen[0];
    EXPECT_EQ(v.name, c.name);
    EXPECT_EQ(v.sw, c.sw);
    EXPECT_EQ(v.ne, c.ne);
    EXPECT_EQ(v.res, c.res);
    // the accepted file was added (and selected); the others add nothing
    const bool added = !c.path.empty();
    const int selected = added ? 0 : -1;
    ASSERT_EQ(P()->changes.size(), added ? 1u : 0u);
    if (added) {
      EXPECT_EQ(P()->changes[0]->path, c.path);
      EXPECT_EQ(P()->changes[0]->code, c.code);
      EXPECT_EQ(P()->changes[0]->kind, QO_UI_TERRAIN_ADD);
      Remove(selected);
    }
    EXPECT_TRUE(P()->selPath.empty());
  }
  EXPECT_TRUE(cattest::Told("name of such a file begins with DMED"));
  // the formats in the registry's order, the first selected; their filters
  ASSERT_FALSE(host.seen.empty());
  EXPECT_EQ(host.seen[0].formats,
            (std::vector<std::string>{"MUSE Raster File", "Digital Elevation Map",
                                      "NIMA Dmed Header", "QRV World Terrain"}));
  EXPECT_EQ(host.titles.front(), "TerrainSel|Terrain Source Selection");
  host.seen.clear();
  Add("", QO_DTED_NIMA);
  Add("", QO_DTED_MUSE);
  ASSERT_EQ(host.seen.size(), 2u);
  EXPECT_EQ(host.seen[0].filter, std::vector<std::string>{""});
  EXPECT_EQ(host.seen[1].filter, std::vector<std::string>{".dte"});
  // the chooser starts in the folder of the last file whose name was taken
  EXPECT_EQ(host.seen[1].startDir, dir + "/a");
}

TEST_F(DtedFl, DoubleToStrRows) {
  struct Case {
    double v;
    int32_t intW, fracW;
    const char* fmt;
    const char* want;
  } cases[] = {
      {46.0, 3, 6, "%.6f", " 46.000000"},    {-5.5, 3, 6, "%.6f", " -5.500000"},
      {-89.25, 3, 6, "%.6f", "-89.250000"},  {11.25, 4, 6, "%.6f", "  11.250000"},
      {-120.5, 4, 6, "%.6f", "-120.500000"}, {30.0, 3, 1, "%.1f ", " 30.0 "},
      {3.0, 3, 1, "%.1f ", "  3.0 "},        {1234.5, 3, 1, "%.1f ", "1234.5 "},
      {2.5, 2, 3, "%.0f", " 2   "},          {7.126, 3, 3, nullptr, "  7.13 "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QoUiDoubleToStr(c.v, c.intW, c.fracW, c.fmt), c.want) << c.v;
  // a page row: corners in degrees on their points, arc seconds, the file's own name
  QoTUiTerrainChange ch;
  ch.path = "/data/dem/n46e011.dem";
  const double r = 1 / kDtedFlTestDeg;
  ch.bounds[0] = -46 * r, ch.bounds[1] = 11 * r, ch.bounds[2] = 46.25 * r,
  ch.bounds[3] = -171.25 * r;
  ch.resolution = 3 / 3600.0 * r;
  EXPECT_EQ(QoUiDtedFlRowTexts(ch),
            (std::vector<std::string>{"-46.000000", "  11.000000", " 46.250000", "-171.250000",
                                      "  3.0 ", "n46e011.dem"}));
}

// The pending changes, each case from the same registry (the DEM at a/ and the DMED listed);
// what the list shows, what the registry holds after apply, the answer and the messages.
TEST_F(DtedFl, ChangeListEdgeCases) {
  struct Case {
    const char* what;
    std::function<void(DtedFl&)> act;
    std::vector<std::string> before;  // shown before apply
    QoWord mask;
    std::vector<std::string> registry;  // after apply, sorted
    std::vector<std::string> after;     // shown after apply
    int failures;                       // error messages of the apply
    int boxes;                          // boxes shown at once
  };
  const std::string a = demA, b = demB, d = dmed;
  // the registry lists the DMED first (same resolution, lower format code)
  const std::vector<std::string> two{"DMED", "n46e011.dem"},
      three{"DMED", "n46e011.dem", "n46e011.dem"};
  const Case cases[] = {
      {"nothing", [](DtedFl&) {}, two, 0, {a, d}, two, 0, 0},
      {"add", [&](DtedFl& t) { t.Add(b); }, three, 6, {a, b, d}, three, 0, 0},
      {"add before the selected row",
       [&](DtedFl& t) {
         t.SelectRow(0);
         t.Add(b);
       },
       {"n46e011.dem", "DMED", "n46e011.dem"},
       6,
       {a, b, d},
       three,
       0,
       0},
      {"remove an existing one", [](DtedFl& t) { t.Remove(1); }, {"DMED"}, 6, {d}, {"DMED"}, 0, 0},
      {"add then remove",
       [&](DtedFl& t) {
         t.Add(b);
         t.Remove(2);
       },
       two,
       6,
       {a, d},
       two,
       0,
       0},
      {"remove an existing one and add it again",
       [&](DtedFl& t) {
         t.Remove(0);
         t.Add(d, QO_DTED_NIMA);
       },
       two,
       6,
       {a, d},
       two,
       0,
       0},
      {"a listed file added again", [&](DtedFl& t) { t.Add(a); }, two, 0, {a, d}, two, 0, 1},
      {"a listed file added again among other changes",
       [&](DtedFl& t) {
         t.Add(d, QO_DTED_NIMA);
         t.Remove(1);
       },
       {"DMED"},
       6,
       {d},
       {"DMED"},
       0,
       1},
      {"a cancelled dialog",
       [&](DtedFl& t) { t.Add(b, QO_DTED_DEM, false); },
       two,
       0,
       {a, d},
       two,
       0,
       0},
      {"every failure told",
       [&](DtedFl& t) {
         dtedfs::create_directories(t.dir + "/c");
         dtedfs::copy_file(t.demA, t.dir + "/c/n46e011.dem");
         t.Add(t.dir + "/c/n46e011.dem");
         t.Add(b);
         dtedfs::remove(t.dir + "/c/n46e011.dem");  // gone before the apply
         t.Register(b, QO_DTED_DEM);                // listed meanwhile by someone else
         t.Remove(0);                               // and one change that works
       },
       {"n46e011.dem", "n46e011.dem", "n46e011.dem"},
       6,
       {a, b},
       {"n46e011.dem", "n46e011.dem"},
       2,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Register(demA, QO_DTED_DEM);
    Register(dmed, QO_DTED_NIMA);
    OpenSheet();
    ASSERT_EQ(Shown(), two);
    sctest::Boxes().clear();
    cattest::Messages().clear();
    c.act(*this);
    EXPECT_EQ(Shown(), c.before);
    EXPECT_EQ(sctest::Boxes().size(), static_cast<size_t>(c.boxes));
    QoErr e = 0;
    EXPECT_EQ(ApplyPage(e), c.mask);
    EXPECT_EQ(Registered(), c.registry);
    sheet->Page(0)->Widgets()->UpdateAll();
    EXPECT_EQ(Shown(), c.after);
    EXPECT_EQ(P()->changes.size(), c.after.size());
    EXPECT_EQ(Told("was not added"), c.failures);
    if (c.failures) {
      EXPECT_EQ(Told("c/n46e011.dem was not added: the file is missing"), 1);
      EXPECT_EQ(Told("b/n46e011.dem was not added: it is already in the list"), 1);
      EXPECT_NE(e, 0u);
    } else {
      EXPECT_EQ(e, 0u);
    }
    // a second apply has nothing left to do
    EXPECT_EQ(ApplyPage(e), 0);
    sheet->Close();
    sheet.reset();
    for (const std::string& p : Registered()) {
      QoErr re = 0;
      QoDbDtedSourceFree(QoDbDtedRemoveSource(nullptr, p.c_str(), re), re);
    }
  }
}

// Remove keeps the selection where it was, or on the new last row; with no row left it is off.
TEST_F(DtedFl, RemoveSelectionAndButton) {
  OpenSheet();
  EXPECT_FALSE(host.controls[3].enabled);  // empty list
  EXPECT_EQ(host.controls[1].columns,
            (std::vector<std::string>{"SW Latitude", "SW Longitude", "NE Latitude", "NE Longitude",
                                      "Resolution", "Location"}));
  Add(demA);
  Add(demB);
  Add(dmed, QO_DTED_NIMA);
  // each new row goes before the selected one and is selected itself
  EXPECT_EQ(Shown(), (std::vector<std::string>{"DMED", "n46e011.dem", "n46e011.dem"}));
  EXPECT_EQ(P()->changes[1]->path, demB);
  EXPECT_EQ(host.controls[1].selected, std::vector<int>{0});
  EXPECT_TRUE(host.controls[3].enabled);
  Remove(2);  // the last row: the selection moves to the new last
  EXPECT_EQ(host.controls[1].selected, std::vector<int>{1});
  Remove(0);  // the first: the selection stays at the first place
  EXPECT_EQ(host.controls[1].selected, std::vector<int>{0});
  EXPECT_EQ(Shown(), std::vector<std::string>{"n46e011.dem"});
  EXPECT_EQ(P()->changes[0]->path, demB);
  EXPECT_TRUE(host.controls[3].enabled);
  Remove(0);
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(host.controls[3].enabled);
  // the sheet's apply: the page asks for the projected and plain graphics to be updated
  ASSERT_TRUE(sheet->Apply());
  EXPECT_EQ(sheet->LastMask(), QoUiUpdProjGfx | QoUiUpdGfx);
  EXPECT_TRUE(Registered().empty());
  // the help keywords
  EXPECT_EQ(pagekit::Help(sc, "UiHelpBasicTerrain"), "Scenario_Terrain_Tab");
  EXPECT_EQ(pagekit::Help(sc, "UiHelpTerrainSel"), "Adding_Terrain_Data");
}

}  // namespace
