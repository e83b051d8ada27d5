// The search rows of the database pages built from the shipped schemas: their kinds and
// limits in internal units, the combo lists read from the combo files, the Min and Max
// fields following each other, the search made from the ticked rows and the question
// whether another file becomes the database's default.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "GdQueryWorld.h"

namespace gdqw {
namespace {

constexpr double kGdRowsDeg = M_PI / 180.0;

class GdRows : public GdQueryWorld {
 protected:
  void Prepare() override {
    // "Viking" twice; the own database's list adds "Apollo" and repeats "Luna"
    cattest::Write(dbDir + "/Satellite/pyxAllTLE.sdc",
                   "BEGIN GdComboSearchList\nBEGIN Mission\n  Viking\n# a comment line\nLuna   "
                   "lander  # probe\n"
                   "Viking\nEND Mission\nBEGIN Empty\nEND Empty\nEND GdComboSearchList\n");
    own = root + "/own";
    std::filesystem::create_directories(own);
    cattest::Write(own + "/mine.sd", ShippedSatRecord(5));
    cattest::Write(own + "/mine.sdc",
                   "BEGIN GdComboSearchList\nBEGIN Mission\nApollo\nLuna lander\nEND Mission\nEND "
                   "GdComboSearchList\n");
  }
  std::string own;
};

TEST_F(GdRows, RowsOfTheShippedSchemasWithTheirLimitsInInternalUnits) {
  QoTUiPageRec* sat = Open("Satellite Database");
  QoTUiPageRec* star = Open("Star Database");
  ASSERT_NE(sat, nullptr);
  ASSERT_NE(star, nullptr);
  auto* bs = Blk<QoTUiGdQuPage>(sat);
  auto* bt = Blk<QoTUiGdQuPage>(star);
  struct Case {
    QoTUiGdQuPage* page;
    const char* field;
    int32_t type;
    double lo, hi;  // range rows
  } cases[] = {
      {bs, "SSC Number", QO_GD_ROW_TEXT, 0, 0},
      {bs, "Common Name", QO_GD_ROW_TEXT, 0, 0},
      {bs, "International Number", QO_GD_ROW_TEXT, 0, 0},
      {bs, "Mission", QO_GD_ROW_COMBO, 0, 0},
      {bs, "Status", QO_GD_ROW_COMBO, 0, 0},    // its two fixed items, no combo block
      {bs, "Apogee", QO_GD_ROW_RANGE, 0, 1e9},  // km in the schema, m inside
      {bs, "Perigee", QO_GD_ROW_RANGE, -200e3, 1e9},
      {bs, "Period", QO_GD_ROW_RANGE, 0, 100000 * 60.0},  // minutes
      {bs, "Inclination", QO_GD_ROW_RANGE, 0, M_PI},
      {bt, "Harvard Revised Number", QO_GD_ROW_TEXT, 0, 0},
      {bt, "Common Name", QO_GD_ROW_TEXT, 0, 0},  // a field of the names file
      {bt, "Visual Magnitude", QO_GD_ROW_RANGE, -2, 8},
      // sexagesimal bounds through the text converter
      {bt, "Right Ascension (J2000)", QO_GD_ROW_RANGE, 0,
       (23 + 59 / 60.0 + 59.999 / 3600.0) * 15 * kGdRowsDeg},
      {bt, "Declination (J2000)", QO_GD_ROW_RANGE, -M_PI / 2, M_PI / 2},
  };
  for (const Case& c : cases) {
    QoTGdSearchRow* r = Row(c.page, c.field);
    ASSERT_NE(r, nullptr) << c.field;
    EXPECT_EQ(r->searchType, c.type) << c.field;
    EXPECT_EQ(r->check->value, 0) << c.field;
    EXPECT_EQ(r->check->state.shown, 1) << c.field;
    if (c.type != QO_GD_ROW_RANGE) continue;
    EXPECT_NEAR(r->minEdit->minimum, c.lo, 1e-9 * (1 + std::fabs(c.lo))) << c.field;
    EXPECT_NEAR(r->minEdit->maximum, c.hi, 1e-9 * (1 + std::fabs(c.hi))) << c.field;
    EXPECT_EQ(r->maxEdit->minimum, r->minEdit->minimum) << c.field;
    EXPECT_EQ(r->minEdit->value, r->minEdit->minimum) << c.field;
    EXPECT_EQ(r->maxEdit->value, r->maxEdit->maximum) << c.field;
    EXPECT_EQ(r->minEdit->state.disabled, 1) << c.field;
    EXPECT_EQ(r->minEdit->label, "Min");
  }
  // the labels of the page's table, and no rows for fields the schema lacks
  EXPECT_EQ(Row(bt, "Right Ascension (J2000)")->check->label, "Right Ascension");
  EXPECT_EQ(Row(bs, "Official Name"), nullptr);
  // a choice row whose block this combo file lacks: no entries, so no check box
  ASSERT_NE(Row(bs, "Owner"), nullptr);
  EXPECT_EQ(Row(bs, "Owner")->searchType, QO_GD_ROW_COMBO);
  EXPECT_EQ(Row(bs, "Owner")->check->state.shown, 0);
  EXPECT_EQ(bs->rows->count, 10);
  ASSERT_EQ(Row(bs, "Status")->choice->items.size(), 2u);
  EXPECT_EQ(Row(bs, "Status")->choice->items[1].text, "Inactive");
  // the combo file's repeated value once, the own database's merged in byte order
  std::vector<std::string> items;
  for (const QoTUiChoiceItem& i : Row(bs, "Mission")->choice->items) items.push_back(i.text);
  EXPECT_EQ(items, (std::vector<std::string>{"Luna lander", "Viking"}));
  Close("Star Database", star);
  Close("Satellite Database", sat);
  EXPECT_TRUE(host.boxes.empty());

  QoTGdDatabase* db = Db("Satellite");
  db->useMyDb = 1;
  SetText(db->myDb, own + "/mine.sd");
  sat = Open("Satellite Database");
  items.clear();
  for (const QoTUiChoiceItem& i : Row(Blk<QoTUiGdQuPage>(sat), "Mission")->choice->items)
    items.push_back(i.text);
  EXPECT_EQ(items, (std::vector<std::string>{"Apollo", "Luna lander", "Viking"}));
  Close("Satellite Database", sat);
}

TEST_F(GdRows, ComboRowsOfStatusEmptyBlocksAndMissingFiles) {
  QoTGdDatabase* db = Db("Satellite");
  QoErr err = 0;
  QoTList* rows = QoUiGdRowListCreate(err);
  QoTGdField status;
  status.name = "Status";
  status.dataType = 2;
  QoTGdField empty = status;
  empty.name = "Empty";
  QoTUiCheck c1, c2, c3;
  QoTUiChoice l1, l2, l3;
  QoUiGdComboRow(db, &status, &c1, &l1, rows, err);
  QoUiGdComboRow(db, &empty, &c2, &l2, rows, err);
  ASSERT_EQ(rows->count, 2);
  ASSERT_EQ(l1.items.size(), 2u);
  EXPECT_EQ(l1.items[0].text, "Active");
  EXPECT_EQ(l1.items[0].value, 0);
  EXPECT_EQ(l1.items[1].text, "Inactive");
  EXPECT_EQ(l1.items[1].value, 1);
  EXPECT_EQ(l1.state.disabled, 1);
  // a field without entries: its check box and list are hidden
  EXPECT_TRUE(l2.items.empty());
  EXPECT_EQ(c2.state.shown, 0);
  EXPECT_EQ(l2.state.shown, 0);
  EXPECT_EQ(c1.state.shown, 1);

  // the default file's combo list gone: no row; the own list gone: the row from the main one
  const std::string combo = dbDir + "/Satellite/pyxAllTLE.sdc";
  const std::string saved = apptest::ReadFile(combo);
  std::filesystem::remove(combo);
  QoTGdField mission = status;
  mission.name = "Mission";
  QoUiGdComboRow(db, &mission, &c3, &l3, rows, err);
  EXPECT_EQ(rows->count, 2);
  EXPECT_TRUE(Boxed({"Field - Mission", "cannot be initialized."}));
  cattest::Write(combo, saved);
  db->useMyDb = 1;
  SetText(db->myDb, root + "/nowhere/none.sd");
  QoUiGdComboRow(db, &mission, &c3, &l3, rows, err);
  EXPECT_EQ(rows->count, 3);
  EXPECT_TRUE(Boxed({"Field - Mission", "No entries in "}));
  EXPECT_EQ(l3.items.size(), 2u);
  QoUtListDelete(rows, err);
}

// The sample satellite database as shipped: its schema and combo file give the page's choice
// rows (Owner, Mission) without a box saying they cannot be initialised, each list holding the
// distinct values of the database's own records (a field none of them fills gets no check box).
class GdShippedCombo : public GdQueryWorld {};

TEST_F(GdShippedCombo, TheSampleSatelliteDatabaseListsItsOwnValues) {
  ASSERT_TRUE(std::filesystem::exists(dbDir + "/Satellite/pyxAllTLE.sdc"));
  QoTUiPageRec* sat = Open("Satellite Database");
  ASSERT_NE(sat, nullptr);
  auto* bs = Blk<QoTUiGdQuPage>(sat);
  EXPECT_TRUE(host.boxes.empty()) << host.boxes.size();
  const std::string records = apptest::ReadFile(dbDir + "/Satellite/pyxAllTLE.sd");
  const QoTGdDatabase* db = Db("Satellite");
  ASSERT_NE(db, nullptr);
  ASSERT_FALSE(db->files.empty());
  // the page's choice rows besides Status, whose items are fixed
  for (const char* name : {"Owner", "Mission"}) {
    const QoTGdField* fp = nullptr;
    for (const QoTGdField& x : db->files.front().fields)
      if (x.name == name) fp = &x;
    ASSERT_NE(fp, nullptr) << name;
    const QoTGdField& f = *fp;
    QoTGdSearchRow* r = Row(bs, f.name);
    ASSERT_NE(r, nullptr) << f.name;
    EXPECT_EQ(r->searchType, QO_GD_ROW_COMBO) << f.name;
    std::set<std::string> own;
    for (size_t at = 0; at + 159 <= records.size(); at += 159) {
      std::string v =
          records.substr(at + static_cast<size_t>(f.offset), static_cast<size_t>(f.length));
      v.erase(v.find_last_not_of(' ') + 1);
      v.erase(0,
              v.find_first_not_of(' ') == std::string::npos ? v.size() : v.find_first_not_of(' '));
      if (!v.empty()) own.insert(v);
    }
    std::vector<std::string> items;
    for (const QoTUiChoiceItem& i : r->choice->items) items.push_back(i.text);
    EXPECT_EQ(items, std::vector<std::string>(own.begin(), own.end())) << f.name;
    EXPECT_EQ(r->check->state.shown, own.empty() ? 0 : 1) << f.name;
  }
  Close("Satellite Database", sat);
}

// The other shipped databases: the city page opens with its choice lists made from the
// city file's own records and no box; the facility altitude row spans the heights of sites.
TEST_F(GdShippedCombo, TheSampleCityAndFacilityDatabasesFitTheirPages) {
  QoTUiPageRec* city = Open("City Database");
  ASSERT_NE(city, nullptr);
  EXPECT_TRUE(host.boxes.empty()) << host.boxes.size() << " "
                                  << (host.boxes.empty() ? "" : host.boxes[0][0]);
  auto* bc = Blk<QoTUiGdQuPage>(city);
  const std::string records = apptest::ReadFile(dbDir + "/City/City.cd");
  const struct {
    const char* field;
    size_t offset, length;
  } choices[] = {{"Country", 37, 24}, {"Type", 80, 1}};
  for (const auto& c : choices) {
    QoTGdSearchRow* r = Row(bc, c.field);
    ASSERT_NE(r, nullptr) << c.field;
    EXPECT_EQ(r->searchType, QO_GD_ROW_COMBO) << c.field;
    std::set<std::string> own;
    for (size_t at = 0; at < records.size();) {
      const size_t end = records.find('\n', at);
      std::string v = records.substr(at + c.offset, c.length);
      v.erase(v.find_last_not_of(' ') + 1);
      if (!v.empty()) own.insert(v);
      at = end == std::string::npos ? records.size() : end + 1;
    }
    ASSERT_FALSE(own.empty()) << c.field;
    std::vector<std::string> items;
    for (const QoTUiChoiceItem& i : r->choice->items) items.push_back(i.text);
    EXPECT_EQ(items, std::vector<std::string>(own.begin(), own.end())) << c.field;
    EXPECT_EQ(r->check->state.shown, 1) << c.field;
  }
  Close("City Database", city);
  QoTUiPageRec* fac = Open("Facility Database");
  ASSERT_NE(fac, nullptr);
  QoTGdSearchRow* alt = Row(Blk<QoTUiGdQuPage>(fac), "Altitude");
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(alt->searchType, QO_GD_ROW_RANGE);
  EXPECT_DOUBLE_EQ(alt->minEdit->minimum, -500.0);
  EXPECT_DOUBLE_EQ(alt->minEdit->maximum, 9000.0);
  EXPECT_DOUBLE_EQ(alt->maxEdit->maximum, 9000.0);
  Close("Facility Database", fac);
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(GdRows, MinAndMaxFollowEachOtherOnlyInCheckedRows) {
  QoTUiPageRec* rec = Open("Satellite Database");
  auto* b = Blk<QoTUiGdQuPage>(rec);
  Tick(b, "Apogee");
  QoTGdSearchRow* apogee = Row(b, "Apogee");
  QoTGdSearchRow* perigee = Row(b, "Perigee");
  EXPECT_EQ(apogee->minEdit->state.disabled, 0);
  EXPECT_EQ(perigee->minEdit->state.disabled, 1);
  apogee->minEdit->value = 5;
  apogee->minEdit->change(b);
  EXPECT_EQ(apogee->maxEdit->minimum, 5);
  apogee->maxEdit->value = 4000e3;
  apogee->maxEdit->change(b);
  EXPECT_EQ(apogee->minEdit->maximum, 4000e3);
  // an unchecked row keeps its limits
  perigee->minEdit->value = 7;
  perigee->minEdit->change(b);
  EXPECT_EQ(perigee->maxEdit->minimum, -200e3);
  Tick(b, "Apogee", false);
  EXPECT_EQ(apogee->minEdit->state.disabled, 1);
  Close("Satellite Database", rec);
}

TEST_F(GdRows, TheSearchOfTheTickedRowsWithTheirValueKinds) {
  QoTUiPageRec* rec = Open("Satellite Database");
  auto* b = Blk<QoTUiGdQuPage>(rec);
  QoErr err = 0;
  const std::string file = QoUiGdQuDataFile(b);
  EXPECT_EQ(QoUiGdBuildSearch(cattest::kSc, "Satellite", file.c_str(), b->rows, err),
            nullptr);  // nothing ticked
  Tick(b, "Common Name");
  Row(b, "Common Name")->edit->text = "SSC*";
  Tick(b, "Mission");
  Row(b, "Mission")->choice->selected = 1;
  Tick(b, "Apogee");
  Row(b, "Apogee")->minEdit->value = 100e3;
  // integer and text ranges on rows of the schema's other fields
  QoTGdDatabase* db = Db("Satellite");
  QoTUiCheck c1, c2;
  QoTUiStatic s[4];
  QoTUiEdit e[4];
  const QoTGdField* ssc = QoGdFileField(QoGdSchemaFile(db, ".sd"), "SSC Number");
  const QoTGdField* date = QoGdFileField(QoGdSchemaFile(db, ".sd"), "Launch Date");
  QoUiGdRangeRow(ssc, &c1, &s[0], &s[1], &e[0], &e[1], b->rows, err);
  QoUiGdRangeRow(date, &c2, &s[2], &s[3], &e[2], &e[3], b->rows, err);
  EXPECT_EQ(e[0].valueKind, QO_UI_EDIT_INT);
  EXPECT_EQ(e[1].maximum, 99999);
  EXPECT_EQ(e[2].valueKind, QO_UI_EDIT_TEXT);
  c1.value = c2.value = 1;
  e[0].value = 5;
  e[1].value = 8195;
  e[2].text = "1958";
  e[3].text = "1976";
  QoTGdSearch* s1 = QoUiGdBuildSearch(cattest::kSc, "Satellite", file.c_str(), b->rows, err);
  ASSERT_NE(s1, nullptr);
  EXPECT_EQ(s1->dataFile, file);
  ASSERT_EQ(s1->queries->count, 5);
  auto q = [&](int i) { return static_cast<QoTGdQueryEntry*>(s1->queries->entries[i])->query; };
  EXPECT_EQ(q(0).fieldName, "Common Name");
  EXPECT_EQ(q(0).relation, 0);
  EXPECT_EQ(q(0).first, "SSC*");
  EXPECT_EQ(q(1).first, "Viking");  // the selected item's text
  EXPECT_EQ(q(2).relation, 1);
  EXPECT_EQ(q(2).realMin, 100e3);
  EXPECT_EQ(q(2).realMax, 1e9);
  EXPECT_EQ(q(3).intMin, 5);
  EXPECT_EQ(q(3).intMax, 8195);
  EXPECT_EQ(q(4).first, "1958");
  EXPECT_EQ(q(4).second, "1976");
  ASSERT_NE(s1->defaultFields, nullptr);
  EXPECT_GT(s1->defaultFields->count, 0);
  // the search it makes finds what the rows ask for
  QoTList* found = QoGdSearch(cattest::kSc, "Satellite", s1, err);
  EXPECT_EQ(found, nullptr);  // no record's mission is Viking
  QoUiGdSearchFree(s1);
  // a ticked text row without text cannot be searched
  c1.value = c2.value = 0;
  Tick(b, "Mission", false);
  Tick(b, "Apogee", false);
  Row(b, "Common Name")->edit->text = "  ";
  EXPECT_EQ(QoUiGdBuildSearch(cattest::kSc, "Satellite", file.c_str(), b->rows, err), nullptr);
  Close("Satellite Database", rec);
}

TEST_F(GdRows, AnotherFileBecomesTheDefaultOnlyWhenTheUserSaysSo) {
  QoTGdDatabase* db = Db("Satellite");
  const std::string dir = db->defDbDir, name = db->defDb;
  QoUiGdConfirmDefault(dir.c_str(), name.c_str(), db);
  EXPECT_TRUE(host.questions.empty());
  QoUiGdConfirmDefault(own.c_str(), "mine.sd", db);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0],
            (std::vector<std::string>{"The specified database", "does not match the default.",
                                      "Update the default?"}));
  EXPECT_EQ(std::string(db->defDb), name);
  host.answers = {true};
  QoUiGdConfirmDefault(own.c_str(), "mine.sd", db);
  EXPECT_EQ(std::string(db->defDbDir), own);
  EXPECT_EQ(std::string(db->defDb), "mine.sd");
}

}  // namespace
}  // namespace gdqw
