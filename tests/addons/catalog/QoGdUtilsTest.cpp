/*
 * Runs catalogue searches against a small two-file database written to disk and checks the
 * records, error codes and posted messages. The fixture writes a schema, a main file and a notes
 * file before the program boots. Tests then build a Search on the main file's path, add query
 * entries by field name and call Run, which returns the matching main records as raw text.
 * Searches read the files when they run, so a test can replace or delete one between searches. The
 * last tests call the record description and field lookup functions directly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CatalogWorld.h"
#include "addons/catalog/QoGdFacDb.h"
#include "addons/catalog/QoGdUtils.h"
#include "objects/places/QoFac.h"
#include "support/PyxTestPosts.h"

namespace {

using cattest::World;
namespace fs = std::filesystem;
using cattest::Write;
using pyxtest::Posts;

// A small satellite-like database: a main file with line ends and a notes file.
constexpr const char* kSchema = R"(BEGIN GenDb
BEGIN GenericDatabase
 VERSION 3.1
 MAINFILEEXT .sd
 KEYFIELDNAME Id
 DEFDATABASE cat.sd
 BEGIN DATABASEFILE
  FILEEXT .sd
  RECORDLEN 41
  BEGIN FIELD
   NAME Id
   OFFSET 0
   LENGTH 5
   DATATYPE INTEGER
  END FIELD
  BEGIN FIELD
   NAME Name
   OFFSET 5
   LENGTH 12
   DATATYPE STRING
  END FIELD
  BEGIN FIELD
   NAME Apogee
   DESCRIPTION km
   OFFSET 17
   LENGTH 6
   DATATYPE REAL
   DIMTYPE DISTANCEUNIT
   UNITTYPE KILOMETERS
  END FIELD
  BEGIN FIELD
   NAME East Longitude
   DESCRIPTION deg
   OFFSET 23
   LENGTH 7
   DATATYPE REAL
   DIMTYPE LONGITUDEUNIT
   UNITTYPE DEGREES
  END FIELD
  BEGIN FIELD
   NAME Owner
   OFFSET 30
   LENGTH 8
   DATATYPE STRING
  END FIELD
  BEGIN FIELD
   NAME Secret
   OFFSET 38
   LENGTH 1
   DISPLAY NOTALLOWED
  END FIELD
 END DATABASEFILE
 BEGIN DATABASEFILE
  FILEEXT .sdn
  RECORDLEN 30
  BEGIN FIELD
   NAME Id
   OFFSET 0
   LENGTH 5
   DATATYPE INTEGER
  END FIELD
  BEGIN FIELD
   NAME Note
   OFFSET 6
   LENGTH 20
  END FIELD
 END DATABASEFILE
END GenericDatabase
END GenDb
)";

// One main record: Id (5), Name (12), Apogee (6), East Longitude (7), Owner (8, right-aligned),
// Secret.
std::string Rec(const char* id, const char* name, const char* apo, const char* lon,
                const char* owner) {
  // The widths add up to 38, and the x and the line end make 40 characters, which is RECORDLEN - 1
  // in the schema. They are minimum widths and do not cut: a name longer than 12 characters would
  // shift every later column.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%-5s%-12s%6s%7s%8sx\n", id, name, apo, lon, owner);
  return buf;
}
// 5 + 48 characters and a line end make 54, more than the 40 one record can take. The first piece
// holds the id and 35 letters, so the second starts in the middle of a LONG and its Id column
// reads GLONG.
const std::string kLong =
    "00047" + std::string("LONGLONGLONGLONGLONGLONGLONGLONGLONGLONGLONGLONG") + "\n";
// kLong has to be defined above this, since objects in one source file are initialised in the
// order they are defined. The Apogee values differ on purpose: 0.0 and 0 both convert to zero,
// while 00045 leaves the column blank.
const std::string kMain =
    Rec("00042", "iss zarya", "420", "-12.5", "NASA") +
    Rec("   43", "ISS DEB", "0.0", "10.0", "ESA") + Rec("00044", "Other", "0", "20.0", "ESA") +
    Rec("00045", "blank", "", "", "CNSA") + Rec("00046", "Far", "400000", "90.0", "JAXA") + kLong;
// The note text starts at column 6, after the id and one blank. Two lines share 00042, which gives
// one main record several notes.
constexpr const char* kNotes =
    "00042 first note\n"
    "00042 second note\n"
    "00043 debris note\n";

class Searches : public World {
 protected:
  // Full path of the main file; the notes file is found from it by swapping the extension.
  std::string file;
  void SetUp() override {
    World::SetUp();
    // The schema and both data files are on disk before Boot starts the program.
    cattest::Write(dbDir + "/Schemas/Satellite.db", kSchema);
    file = dbDir + "/Satellite/cat.sd";
    cattest::Write(file, kMain);
    cattest::Write(dbDir + "/Satellite/cat.sdn", kNotes);
    Boot();
  }
  // Takes the first five characters untrimmed, so an id written with leading blanks is compared as
  // "   43".
  static std::vector<std::string> Ids(const std::vector<std::string>& recs) {
    std::vector<std::string> ids;
    for (const std::string& r : recs) ids.push_back(r.substr(0, 5));
    return ids;
  }
};

// Patterns ignore letter case, but the text range does not: from Far to Other it takes ISS DEB and
// leaves out iss zarya and blank, because small letters sort after capitals. Both ends of a range
// belong to it.
TEST_F(Searches, MatchingCases) {
  using V = std::vector<std::string>;
  // Real ranges are given in metres and radians and compared after converting the column. 1000 to
  // 500000 m is 1 to 500 km, so 420 passes and 400000 does not; 0.1 to 0.4 rad is about 5.7 to
  // 22.9 degrees, so 10 and 20 pass.
  struct Case {
    const char* what;
    std::function<void(cattest::Search&)> query;
    // Expected ids in file order. GLONG stands for the second piece of the long line and appears
    // where the query does not restrict it.
    V ids;
  } cases[] = {
      {"a capital pattern with * against small letters and trailing blanks",
       [](cattest::Search& s) { s.Pattern("Name", "ISS*"); },
       {"00042", "   43"}},
      {"42 written with leading zeros matches 42",
       [](cattest::Search& s) { s.Pattern("Id", "42"); },
       {"00042"}},
      {"43 written with leading blanks matches 43",
       [](cattest::Search& s) { s.Pattern("Id", "4?"); },
       {"00042", "   43", "00044", "00045", "00046", "00047"}},
      {"a 0 to 0 range takes what converts to 0, not a blank",
       [](cattest::Search& s) { s.Real("Apogee", 0, 0); },
       {"   43", "00044"}},
      {"a range in metres over kilometres",
       [](cattest::Search& s) { s.Real("Apogee", 1000.0, 500000.0); },
       {"00042"}},
      {"a range over a longitude in degrees, radians asked",
       [](cattest::Search& s) { s.Real("East Longitude", 0.1, 0.4); },
       {"   43", "00044"}},
      {"an integer range", [](cattest::Search& s) { s.Int("Id", 43, 44); }, {"   43", "00044"}},
      {"a companion field leaves every main record",
       [](cattest::Search& s) { s.Pattern("Note", "nothing"); },
       {"00042", "   43", "00044", "00045", "00046", "00047", "GLONG"}},
      {"a field no file has is ignored",
       [](cattest::Search& s) { s.Pattern("Colour", "red"); },
       {"00042", "   43", "00044", "00045", "00046", "00047", "GLONG"}},
      {"right-aligned text needs a leading *",
       [](cattest::Search& s) { s.Pattern("Owner", "ESA"); },
       {}},
      {"right-aligned text with a leading *",
       [](cattest::Search& s) { s.Pattern("Owner", "*ESA"); },
       {"   43", "00044"}},
      {"a text range passes what lies between the texts",
       [](cattest::Search& s) { s.Text("Name", "Far", "Other"); },
       {"   43", "00044", "00046", "00047", "GLONG"}},
      {"both entries must pass",
       [](cattest::Search& s) { s.Pattern("Name", "*").Int("Id", 46, 99); },
       {"00046", "00047"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new Search for each case, as entries added to one search are combined.
    cattest::Search s("Satellite", file);
    c.query(s);
    EXPECT_EQ(Ids(s.Run()), c.ids);
    // An empty result is not an error: the pattern ESA without its * finds nothing and still
    // leaves err at 0.
    EXPECT_EQ(s.err, 0u);
  }
}

TEST_F(Searches, ALongLineGivesSeveralRecords) {
  cattest::Search s("Satellite", file);
  s.Pattern("Name", "*");
  std::vector<std::string> got = s.Run();
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[5], kLong.substr(0, 40));  // a record takes at most RECORDLEN - 1 characters
  EXPECT_EQ(got[6], kLong.substr(40));
  // each piece is matched on its own
  cattest::Search t("Satellite", file);
  // The pattern 0 is compared as a number with the Id column, and no other record has an id that
  // reads as 0.
  t.Pattern("Id", "0");
  EXPECT_EQ(t.Run().size(), 1u);  // "GLONG" reads as 0
}

TEST_F(Searches, AdvancedQueriesAreRefused) {
  // Each pass makes a different argument the unacceptable one: operation 2 with relation 0, then
  // operation 0 with relation 5.
  for (int32_t relation : {0, 5}) {
    cattest::Search s("Satellite", file);
    QoErr e = 0;
    QoGdAddQuery(&s.s, relation == 0 ? 2 : 0, "Name", 2, relation, "*", nullptr, e);
    // Cleared after the entry is added, so the message checked below comes from Run.
    Posts().clear();
    EXPECT_TRUE(s.Run().empty());
    EXPECT_EQ(s.err, 5003u);
    EXPECT_TRUE(pyxtest::Posted(relation == 0 ? "Query operation for field Name is advanced."
                                              : "Query relation for field Name is advanced."));
  }
}

TEST_F(Searches, FilesAndTheirFailures) {
  // the path is cut at the first main extension; the companion is read from that base
  cattest::Write(dbDir + "/Satellite/cat.sd.old.sd", "x");
  {
    cattest::Search s("Satellite", dbDir + "/Satellite/cat.sd.old.sd");
    s.Pattern("Id", "42");
    EXPECT_EQ(Ids(s.Run()), std::vector<std::string>{"00042"});
    // One entry for each DATABASEFILE block, in schema order: index 0 is the main file and index 1
    // the notes, whose three lines give three records.
    ASSERT_EQ(s.s.mainFiles->count, 2);
    EXPECT_EQ(static_cast<QoTGdFileRecords*>(s.s.mainFiles->entries[1])->records.size(), 3u);
  }
  // a missing companion is posted and skipped
  fs::remove(dbDir + "/Satellite/cat.sdn");
  {
    Posts().clear();
    cattest::Search s("Satellite", file);
    s.Pattern("Id", "42");
    EXPECT_EQ(s.Run().size(), 1u);
    EXPECT_TRUE(pyxtest::Posted("Database file " + dbDir +
                                "/Satellite/cat.sdn not found or not readable."));
  }
  // an empty main file: nothing read
  cattest::Write(dbDir + "/Satellite/empty.sd", "");
  {
    Posts().clear();
    cattest::Search s("Satellite", dbDir + "/Satellite/empty.sd");
    s.Pattern("Id", "42");
    EXPECT_TRUE(s.Run().empty());
    EXPECT_EQ(s.err, 5000u);
    EXPECT_TRUE(
        pyxtest::Posted("No records found in database file " + dbDir + "/Satellite/empty.sd."));
    EXPECT_TRUE(pyxtest::Posted(dbDir + "/Satellite/empty.sd database not found or not readable."));
  }
  // an unknown database
  {
    cattest::Search s("Comets", file);
    s.Pattern("Id", "42");
    // Cleared after Pattern, so that only what Run posts is checked.
    Posts().clear();
    EXPECT_TRUE(s.Run().empty());
    EXPECT_EQ(s.err, 5000u);
    EXPECT_TRUE(pyxtest::Posted("Comets database not registered"));
  }
}

TEST_F(Searches, DescriptionByteForByte) {
  cattest::Search s("Satellite", file);
  s.Pattern("Id", "42");
  std::vector<std::string> got = s.Run();
  ASSERT_EQ(got.size(), 1u);
  QoTGdSelection sel;
  // Each entry pairs a file extension, which selects the field layout, with the raw record text.
  // The .zz entry has no layout and adds nothing to the output.
  sel.records = {{".sd", got[0]},
                 {".sdn", "00042 first note\n"},
                 {".sdn", "00042 second note\n"},
                 {".zz", "unknown file"}};
  QoErr err = 0;
  char* text = QoGdDescribeRecords(cattest::kSc, "Satellite", &sel, err);
  ASSERT_NE(text, nullptr);
  // Labels are padded with tabs to column 24, counting eight to a tab: Id needs three and
  // Longitude two. The companion's Id and the undisplayed Secret are left out, East is dropped
  // from the longitude's label, and a repeated field has its label only once.
  EXPECT_EQ(std::string(text),
            "Id\t\t\t00042\r\n"
            "Name\t\t\tiss zarya\r\n"
            "Apogee\t\t\t420 km\r\n"
            "Longitude\t\t-12.5 deg\r\n"
            "Owner\t\t\tNASA\r\n"
            "Note\t\t\tfirst note\r\n"
            "\t\t\tsecond note\r\n");
  QoErr e;
  QoMMemFree(text, e);
  QoTGdSelection none;
  text = QoGdDescribeRecords(cattest::kSc, "Satellite", &none, err);
  // An empty selection gives an empty text, not null, and the caller frees it too.
  EXPECT_STREQ(text, "");
  QoMMemFree(text, e);
}

TEST_F(Searches, FindFieldAndDefaultNames) {
  QoErr err = 0;
  QoTGdDatabase* db = Db("Satellite");
  EXPECT_EQ(QoGdFindField(db, ".sd", "Owner", err)->offset, 30);
  // A missing field in a known file gives null without an error; an unknown extension gives null
  // and error 5000. Callers have to check err to tell the two apart.
  EXPECT_EQ(QoGdFindField(db, ".sd", "Nothing", err), nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoGdFindField(db, ".xx", "Owner", err), nullptr);
  EXPECT_EQ(err, 5000u);
  QoTList* names = QoGdDefaultFieldNames(cattest::kSc, "Satellite", err);
  ASSERT_NE(names, nullptr);
  std::vector<std::string> got;
  for (int32_t i = 0; i < names->count; ++i)
    got.emplace_back(static_cast<const char*>(names->entries[i]));
  // The names were copied into strings above, so the list can be deleted before they are compared.
  QoUtListDelete(names, err);
  // The names of both files follow in schema order without merging, so Id appears twice. Secret is
  // missing because its DISPLAY is NOTALLOWED.
  EXPECT_EQ(got, (std::vector<std::string>{"Id", "Name", "Apogee", "East Longitude", "Owner", "Id",
                                           "Note"}));
  // a query entry keeps its record when replaced
  cattest::Search s("Satellite", file);
  s.Pattern("Name", "A*").Pattern("Name", "B*");
  ASSERT_EQ(s.s.queries->count, 1);
  EXPECT_EQ(static_cast<QoTGdQueryEntry*>(s.s.queries->entries[0])->query.first, "B*");
  Posts().clear();
  // A null field name is refused when the entry is added, not later in Run.
  QoGdAddQuery(&s.s, 0, nullptr, 2, 0, "x", nullptr, err);
  EXPECT_EQ(err, 5000u);
  EXPECT_TRUE(pyxtest::Posted("Unable to add query entry."));
}

}  // namespace
