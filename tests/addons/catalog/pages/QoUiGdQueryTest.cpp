// The database search pages run headless on the shipped databases: Perform Search with its
// boxes, the record limit, the combo lists of another file, the map picks of the Facility
// page and the default question when the page closes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "GdQueryWorld.h"

namespace gdqw {
namespace {

// Fixture whose `Prepare` edits the copied databases under `dbDir`, adding a searchable
// Constellation field to the star schema and a second star file with its own combo list.
// `BigSatFile` and `Items` serve the tests on the record limit and on the combo lists.
class GdPages : public GdQueryWorld {
 protected:
  void Prepare() override {
    // the star schema with a constellation field, and two files' constellation lists
    std::string schema = apptest::ReadFile(cattest::Shipped() + "/Schemas/Star.db");
    const std::string at = "\t\tBEGIN Field\n\t\t\tName\t\tName\n";
    // The new field goes in front of the Name field. `insert` throws `out_of_range` when `find`
    // has no match, so a schema laid out differently stops the test here instead of running
    // without the field.
    schema.insert(
        schema.find(at),
        "\t\tBEGIN Field\n\t\t\tName\t\tConstellation\n\t\t\tOffset\t\t12\n\t\t\tLength\t\t3\n"
        "\t\t\tDataType\tString\n\t\t\tSearchType\t2\n\t\t\tSearchable\tTRUE\n\t\tEND Field\n");
    cattest::Write(dbDir + "/Schemas/Star.db", schema);
    // The values are written as Ori, CMa, out of byte order, so the CMa, Ori expected from the
    // page later proves that the list is sorted.
    cattest::Write(dbDir + "/Star/BrightStars.bsd",
                   "BEGIN GdComboSearchList\nBEGIN Constellation\nOri\nCMa\nEND Constellation\nEND "
                   "GdComboSearchList\n");
    other = root + "/stars2";
    std::filesystem::create_directories(other);
    // Other.bsc holds the same star records as the default file. Only the combo list beside it
    // differs, so a changed list on the page can come only from Other.bsd.
    std::filesystem::copy_file(dbDir + "/Star/BrightStars.bsc", other + "/Other.bsc");
    cattest::Write(other + "/Other.bsd",
                   "BEGIN GdComboSearchList\nBEGIN Constellation\nCyg\nEND Constellation\nEND "
                   "GdComboSearchList\n");
  }
  std::string other;

  // A satellite file of `count` records numbered from 1, with the shipped element sets.
  std::string BigSatFile(int32_t count) {
    // Returns the directory, not the file; the caller joins it with "big.sd" through the page's
    // two separate file fields.
    std::string dir = root + "/big";
    std::filesystem::create_directories(dir);
    std::string text;
    for (int32_t n = 1; n <= count; ++n) text += ShippedSatRecord(n);
    cattest::Write(dir + "/big.sd", text);
    // The element sets share the base name "big" with the records. Overwriting lets the helper run
    // again in the same root, where `copy_file` would otherwise fail on the existing file.
    std::filesystem::copy_file(dbDir + "/Satellite/pyxAllTLE.tce", dir + "/big.tce",
                               std::filesystem::copy_options::overwrite_existing);
    return dir;
  }
  // Takes combo rows only, since it reads `choice` without a null check. The texts come back in
  // list order, so comparisons check the sorting as well.
  static std::vector<std::string> Items(const QoTGdSearchRow* r) {
    std::vector<std::string> out;
    for (const QoTUiChoiceItem& i : r->choice->items) out.push_back(i.text);
    return out;
  }
};

TEST_F(GdPages, PerformSearchRefusesWhatItCannotSearch) {
  QoTUiPageRec* rec = Open("Satellite Database");
  auto* b = Blk<QoTUiGdQuPage>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->search.page, "GdQueryOpen");
  EXPECT_EQ(b->search.title, "Satellite Database Search Results");
  EXPECT_EQ(b->online.page, "GdUpdate");
  EXPECT_EQ(b->online.state.shown, 1);
  // nothing ticked
  EXPECT_EQ(b->search.before(b), 0);
  EXPECT_EQ(host.boxes.back(), (std::vector<std::string>{"Query is invalid."}));
  EXPECT_EQ(b->query.search, nullptr);
  // a file that cannot be read
  Tick(b, "Common Name");
  Row(b, "Common Name")->edit->text = "*";
  b->file.file = "missing.sd";
  EXPECT_EQ(b->search.before(b), 0);
  EXPECT_EQ(host.boxes.back(),
            (std::vector<std::string>{"Database is not readable.", "Please select another."}));
  b->file.file = "";  // the directory itself is no file
  EXPECT_EQ(b->search.before(b), 0);
  EXPECT_EQ(host.boxes.back()[0], "Database is not readable.");
  Close("Satellite Database", rec);

  rec = Open("Star Database");
  b = Blk<QoTUiGdQuPage>(rec);
  b->file.file = "missing.bsc";
  Tick(b, "Harvard Revised Number");
  EXPECT_EQ(b->search.before(b), 0);
  // The star page words its second line differently from the satellite page, so the two texts
  // can't share one expected value.
  EXPECT_EQ(host.boxes.back(), (std::vector<std::string>{"Database is not readable.",
                                                         "Please select another database."}));
  // The online update button is hidden here, while the satellite page shows it.
  EXPECT_EQ(b->online.state.shown, 0);
  Close("Star Database", rec);
}

TEST_F(GdPages, NoMatchesNameTheFilesSearched) {
  QoTUiPageRec* rec = Open("Satellite Database");
  auto* b = Blk<QoTUiGdQuPage>(rec);
  // The path is taken from the page itself, so the text in the box is compared with exactly the
  // name the search uses.
  const std::string file = QoUiGdQuDataFile(b);
  Tick(b, "Common Name");
  Row(b, "Common Name")->edit->text = "NO SUCH NAME";
  EXPECT_EQ(b->search.before(b), 0);
  EXPECT_EQ(host.boxes.back(),
            (std::vector<std::string>{"No Matches Found For Query", "in " + file + "."}));
  // A search without matches leaves neither a search nor results behind, so the next press starts
  // from an empty query.
  EXPECT_EQ(b->query.search, nullptr);
  EXPECT_EQ(b->query.results, nullptr);

  const std::string own = root + "/own";
  std::filesystem::create_directories(own);
  cattest::Write(own + "/mine.sd", ShippedSatRecord(90001));
  QoTGdDatabase* db = Db("Satellite");
  // The own database is switched on while the page is already open. The next press has to read
  // `useMyDb` and `myDb` again for the box to name the second file.
  db->useMyDb = 1;
  SetText(db->myDb, own + "/mine.sd");
  EXPECT_EQ(b->search.before(b), 0);
  EXPECT_EQ(host.boxes.back(), (std::vector<std::string>{"No Matches Found For Query", "in " + file,
                                                         "or " + own + "/mine.sd."}));
  // the own database's record is found with the others
  Row(b, "Common Name")->edit->text = "SAT90001";
  EXPECT_EQ(b->search.before(b), 1);
  ASSERT_NE(b->query.results, nullptr);
  // Only record 90001 in mine.sd bears this name, so a count of 1 shows that the own file was
  // searched and its record not listed twice.
  EXPECT_EQ(b->query.results->count, 1);
  EXPECT_EQ(b->query.kind, QO_GD_KIND_SEARCH);
  Close("Satellite Database", rec);
}

TEST_F(GdPages, MatchesAboveTheRecordLimitAreShownUpToThatLimit) {
  QoTUiPageRec* rec = Open("Satellite Database");
  auto* b = Blk<QoTUiGdQuPage>(rec);
  // The numbers below depend on this limit: 2500 records exceed 2000 by 500. Another default stops
  // the test here rather than in a puzzling box text.
  ASSERT_EQ(Db("Satellite")->maxMatches, 2000);
  b->file.directory = BigSatFile(2500);
  b->file.file = "big.sd";
  Tick(b, "Common Name");
  Row(b, "Common Name")->edit->text = "*";
  EXPECT_EQ(b->search.before(b), 1);
  ASSERT_NE(b->query.results, nullptr);
  // The limit doesn't shorten the result list, which keeps all 2500 matches; the cut to 2000 shows
  // in the rows of the results sheet.
  EXPECT_EQ(b->query.results->count, 2500);
  EXPECT_EQ(host.boxes.back(), (std::vector<std::string>{
                                   "2500 matches found, max allowed is 2000.",
                                   "Displaying first 2000, consider refining search criteria."}));
  // the results sheet opens on the page's query
  QoTUiPageRec* open = Open("GdQueryOpen", b->search.argument);
  auto* f = Blk<QoTUiGdOpen>(open);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->rows.rows.size(), 2000u);
  EXPECT_EQ(f->matches.text, "2000");
  EXPECT_EQ(f->unique.text, "2000");
  // Index 1999 is the 2000th row. As the records are numbered from 1, it shows 02000, so the rows
  // kept are the first ones in file order.
  EXPECT_EQ(f->rows.rows[1999].columns[0], "02000");
  Close("GdQueryOpen", open);
  EXPECT_EQ(b->query.search, nullptr);  // the tool freed it
  Close("Satellite Database", rec);
}

TEST_F(GdPages, AnotherStarFileReloadsTheConstellationList) {
  QoTUiPageRec* rec = Open("Star Database");
  auto* b = Blk<QoTUiGdQuPage>(rec);
  QoTGdSearchRow* r = Row(b, "Constellation");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Items(r), (std::vector<std::string>{"CMa", "Ori"}));
  // Index 1 lies outside the one-entry list loaded next, so the selection has to return to 0 along
  // with the new items.
  r->choice->selected = 1;
  ASSERT_EQ(QoUiFileChosen(b->file, {other + "/Other.bsc"}, b), 1);
  EXPECT_EQ(b->file.directory, other);
  EXPECT_EQ(Items(r), (std::vector<std::string>{"Cyg"}));
  EXPECT_EQ(r->choice->selected, 0);
  // a file without a combo list leaves the rows as they are
  std::filesystem::remove(other + "/Other.bsd");
  // Choosing the file still succeeds without its combo list; the user gets a box, and the Cyg
  // entry from the earlier load stays.
  ASSERT_EQ(QoUiFileChosen(b->file, {other + "/Other.bsc"}, b), 1);
  EXPECT_EQ(host.boxes.back(),
            (std::vector<std::string>{"Combo searches cannot", "be initialized."}));
  EXPECT_EQ(Items(r), (std::vector<std::string>{"Cyg"}));
  // the question at close: another file; No keeps the default
  Close("Star Database", rec);
  // The test queues no answer, and the unchanged `defDb` below shows that this counts as No.
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0][2], "Update the default?");
  EXPECT_EQ(std::string(Db("Star")->defDb), "BrightStars.bsc");
}

TEST_F(GdPages, TwoPicksOnTheFacilityPageMakeTheRanges) {
  QoTUiPageRec* rec = Open("Facility Database");
  auto* b = Blk<QoTUiGdQuPage>(rec);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(b->pick.name), "FacDatabaseSelect");
  EXPECT_EQ(b->pick.kind, 4);
  // The picks are made between the select and deselect messages of the tab, as they would be with
  // the page in front.
  Send("UiTabSelectFacility Database", reinterpret_cast<QoWord>(rec));
  QoTGdSearchRow* lat = Row(b, "Latitude");
  QoTGdSearchRow* lon = Row(b, "East Longitude");
  ASSERT_TRUE(lat && lon);
  // `Row` looks up the schema's field name, which here differs from the label shown to the user.
  EXPECT_EQ(lon->check->label, "Longitude");
  QoTGxMapPoint p{};
  p.lat = 0.5;
  p.lon = 0.3;
  // One point is used for both picks, with only the longitude changed. The equal latitudes of 0.5
  // would give an empty range, so it is widened by one degree each way; the longitudes 0.3 and 0.1
  // are put in order as 0.1 to 0.3.
  b->pick.fn(&p, b->pick.data);
  p.lon = 0.1;
  b->pick.fn(&p, b->pick.data);
  // Points and row values are in radians, so one degree is about 0.01745.
  const double deg = M_PI / 180;
  EXPECT_NEAR(lat->minEdit->value, 0.5 - deg, 1e-15);
  EXPECT_NEAR(lat->maxEdit->value, 0.5 + deg, 1e-15);
  EXPECT_NEAR(lon->minEdit->value, 0.1, 1e-15);
  EXPECT_NEAR(lon->maxEdit->value, 0.3, 1e-15);
  EXPECT_EQ(lat->check->value, 0);  // the check boxes stay as they were
  // a third pick starts a new pair
  p.lat = -0.2;
  b->pick.fn(&p, b->pick.data);
  // A single pick changes no range: the latitude keeps the limits of the last pair until a partner
  // for -0.2 arrives.
  EXPECT_NEAR(lat->minEdit->value, 0.5 - deg, 1e-15);
  Send("UiTabDeselectFacility Database", reinterpret_cast<QoWord>(rec));
  Close("Facility Database", rec);
  EXPECT_TRUE(host.questions.empty());  // the default file: nothing to ask
}

TEST_F(GdPages, ADatabaseWithoutFilesOpensNoPage) {
  // the schema gone: the database stays registered without files
  QoTGdDatabase* db = Db("City");
  // Only the file list is emptied; the database entry itself remains, so the page has to refuse on
  // the missing files and not on a missing database.
  db->files.clear();
  EXPECT_EQ(Open("City Database"), nullptr);
  EXPECT_EQ(host.boxes.back(),
            (std::vector<std::string>{"City Database is not Registered.",
                                      "Most likely cause: database files not installed."}));
}

}  // namespace
}  // namespace gdqw
