/*
 * Checks how database schemas are parsed, how databases enter the shared registry, and how the
 * small readers around them treat odd input. The parser cases pass a piece of schema text through
 * a helper that wraps it in the outer blocks, writes it to a temporary file and returns the parsed
 * record for a check function. The registration cases put schema files on disk first and then boot
 * the application, because start-up is what reads them. Messages gather in one shared list, so a
 * test that counts them empties the list before the call it looks at.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "CatalogWorld.h"
#include "addons/catalog/QoGdRegister.h"
#include "addons/catalog/QoGdUtils.h"
#include "app/QoPyxInit.h"
#include "core/QoDbSubObj.h"
#include "support/PyxTestPosts.h"

namespace {

using cattest::World;
namespace fs = std::filesystem;
using cattest::Write;
using pyxtest::Posts;

// Reads a schema text into a fresh record.
QoTGdDatabase Read(const std::string& text, const std::string& dir) {
  const std::string path = dir + "/t.db";
  cattest::Write(
      path, "BEGIN GenDb\nBEGIN GenericDatabase\n" + text + "\nEND GenericDatabase\nEND GenDb\n");
  QoTGdDatabase db{};
  QoErr err = 0;
  QoGdSchemaRead(path.c_str(), &db, err);
  EXPECT_EQ(err, 0u);
  return db;
}

// Gives null when the file has no field of that name, which the refusal case relies on. Use the
// result while db is alive.
const QoTGdField* FieldOf(const QoTGdDatabase& db, const char* ext, const char* name) {
  return QoGdFileField(QoGdSchemaFile(&db, ext), name);
}

// GoogleTest makes a new fixture object for each test, so two tests do not share the folder
// object.
class Schema : public pyxtest::PostsTest {
 protected:
  pyxtest::TempFolder tmp;
};

// Runs a table of schema texts, each with its own check. A failing ASSERT inside a check leaves
// just that lambda, so the loop goes on with the next case; for the same reason the checks must
// return void.
TEST_F(Schema, ParserCases) {
  struct Case {
    const char* what;
    const char* text;
    std::function<void(const QoTGdDatabase&)> check;
  };
  const std::string file = " DATABASEFILE FILEEXT .x RECORDLEN 40 ";
  const Case cases[] = {
      {"a keyword twice: the second wins",
       " DATABASEFILE FILEEXT .x RECORDLEN 40 FIELD NAME A\n OFFSET 3 OFFSET 7 LENGTH 2 END FIELD "
       "END DATABASEFILE",
       [](const QoTGdDatabase& db) { EXPECT_EQ(FieldOf(db, ".x", "A")->offset, 7); }},
      {"two fields of one name: the first is kept",
       " DATABASEFILE FILEEXT .x RECORDLEN 40 FIELD NAME A\n OFFSET 1 END FIELD FIELD NAME A\n "
       "OFFSET 9 END FIELD "
       "END DATABASEFILE",
       [](const QoTGdDatabase& db) {
         // The count is checked besides the offset: a reader that appended the second A but found
         // the first would pass on the offset alone.
         ASSERT_EQ(QoGdSchemaFile(&db, ".x")->fields.size(), 1u);
         EXPECT_EQ(FieldOf(db, ".x", "A")->offset, 1);
       }},
      {"two files of one extension: the first is kept",
       " DATABASEFILE FILEEXT .x RECORDLEN 40 END DATABASEFILE DATABASEFILE FILEEXT .x RECORDLEN "
       "90 END DATABASEFILE",
       [](const QoTGdDatabase& db) {
         ASSERT_EQ(db.files.size(), 1u);
         EXPECT_EQ(db.files[0].recordLength, 40);
       }},
      {"DEGREES before and after its DIMTYPE",
       " DATABASEFILE FILEEXT .x RECORDLEN 40 FIELD NAME B\n UNITTYPE DEGREES DIMTYPE ANGLEUNIT "
       "END FIELD "
       "FIELD NAME A\n DIMTYPE ANGLEUNIT UNITTYPE DEGREES END FIELD "
       "FIELD NAME L\n DIMTYPE longitudeunit UNITTYPE degrees END FIELD END DATABASEFILE",
       [](const QoTGdDatabase& db) {
         // The unit is settled when UNITTYPE is read, with the dimension known at that moment. B
         // meets DEGREES before its DIMTYPE and gets 6, and the later ANGLEUNIT does not change
         // it. A has ANGLEUNIT first and gets 60. L has the longitude dimension, written in lower
         // case, and gets 143.
         EXPECT_EQ(FieldOf(db, ".x", "B")->unit, 6);
         EXPECT_EQ(FieldOf(db, ".x", "A")->unit, 60);
         EXPECT_EQ(FieldOf(db, ".x", "L")->unit, 143);
         EXPECT_EQ(FieldOf(db, ".x", "L")->dimension, 20);
       }},
      {"STRING and unitless data types",
       " DATABASEFILE FILEEXT .x RECORDLEN 40 FIELD NAME S\n DATATYPE STRING END FIELD FIELD NAME "
       "U\n DATATYPE "
       "unitless END FIELD FIELD NAME R\n DATATYPE Real END FIELD END DATABASEFILE",
       [](const QoTGdDatabase& db) {
         EXPECT_EQ(FieldOf(db, ".x", "S")->dataType, 2);
         EXPECT_EQ(FieldOf(db, ".x", "U")->dataType, 6);
         EXPECT_EQ(FieldOf(db, ".x", "R")->dataType, 0);
       }},
      {"END FIELDS ends the field; the file's RECORDLEN after it is the file's",
       " DATABASEFILE FILEEXT .x FIELD NAME A\n LENGTH 4 END FIELDS RECORDLEN 77 END DATABASEFILE",
       [](const QoTGdDatabase& db) {
         ASSERT_EQ(db.files.size(), 1u);
         // If END FIELDS left field A open, RECORDLEN 77 would be met inside the field and the
         // file would lack its length.
         EXPECT_EQ(db.files[0].recordLength, 77);
         EXPECT_EQ(FieldOf(db, ".x", "A")->length, 4);
       }},
      {"other END words are ignored inside GenericDatabase",
       " END SOMETHING VERSION 2.5 MAINFILEEXT .sd # comment END GENERICDATABASE\n KEYFIELDNAME  "
       "SSC Number  \n",
       [](const QoTGdDatabase& db) {
         // The END GENERICDATABASE of this text stands behind a #, so it is part of a comment that
         // runs to the end of the line. Were it obeyed, the block would close there and
         // KEYFIELDNAME on the next line would not be read.
         EXPECT_EQ(db.version, "2.5");
         EXPECT_EQ(db.mainFileExt, ".sd");
         EXPECT_EQ(db.keyFieldName, "SSC Number");
       }},
      {"rest-of-line values, flags, search types and bounds",
       " DATABASEFILE FILEEXT .x RECORDLEN 40 FIELD NAME  Right Ascension (J2000)\t \n DESCRIPTION "
       " of date  \n"
       " DATATYPE REAL DIMTYPE LONGITUDEUNIT UNITTYPE HRMINSEC MINVAL 00:00:00 MAXVAL 23:59:59 "
       "SEARCHTYPE 3 "
       "SEARCHABLE true SORTABLE FALSE DISPLAY notallowed END FIELD "
       "FIELD NAME N\n DATATYPE INTEGER MINVAL -4 MAXVAL 12 DISPLAY SELECTABLE SEARCHABLE maybe "
       "END FIELD "
       "FIELD NAME K\n DATATYPE REAL DIMTYPE DISTANCEUNIT UNITTYPE KILOMETERS MINVAL 1.5 MAXVAL "
       "2e3 END FIELD "
       "END DATABASEFILE",
       [](const QoTGdDatabase& db) {
         // The blanks and the tab around the name are trimmed, while its inner blanks and brackets
         // stay, so the lookup needs the full text.
         const QoTGdField* ra = FieldOf(db, ".x", "Right Ascension (J2000)");
         ASSERT_NE(ra, nullptr);
         EXPECT_EQ(ra->description, "of date");
         EXPECT_EQ(ra->unit, 147);
         // Bounds are stored by kind: those of the HRMINSEC field stay text, those of the INTEGER
         // field N become integers, and those of K become reals, so 2e3 reads as 2000.
         EXPECT_EQ(ra->textMin, "00:00:00");
         EXPECT_EQ(ra->textMax, "23:59:59");
         EXPECT_EQ(ra->searchType, 3);
         EXPECT_EQ(ra->searchable, 1);
         EXPECT_EQ(ra->sortable, 0);
         EXPECT_EQ(ra->display, 2);
         const QoTGdField* n = FieldOf(db, ".x", "N");
         EXPECT_EQ(n->intMin, -4);
         EXPECT_EQ(n->intMax, 12);
         EXPECT_EQ(n->display, 1);
         // A flag word that is neither true nor false, here maybe, gives 0.
         EXPECT_EQ(n->searchable, 0);
         EXPECT_EQ(FieldOf(db, ".x", "K")->unit, 4);
         EXPECT_DOUBLE_EQ(FieldOf(db, ".x", "K")->realMax, 2000.0);
       }},
      {"a RECORDLEN below 2 refuses the file; a field outside every record is refused",
       " DATABASEFILE FILEEXT .a RECORDLEN 1 END DATABASEFILE DATABASEFILE FILEEXT .b RECORDLEN 30 "
       "FIELD NAME Bad\n"
       " OFFSET -3 LENGTH 2 END FIELD FIELD NAME Ok\n OFFSET 3 LENGTH 2 END FIELD END DATABASEFILE",
       [](const QoTGdDatabase& db) {
         // RECORDLEN 1 refuses the whole of .a, while the negative offset refuses just the field
         // Bad; its neighbour Ok and the file .b stay.
         ASSERT_EQ(db.files.size(), 1u);
         EXPECT_EQ(db.files[0].ext, ".b");
         EXPECT_EQ(FieldOf(db, ".b", "Bad"), nullptr);
         EXPECT_NE(FieldOf(db, ".b", "Ok"), nullptr);
         EXPECT_EQ(pyxtest::FirstPosts().size(), 2u);
         // each said with the schema file and the line of its keyword
         EXPECT_TRUE(pyxtest::Posted("/t.db: line 3: Database file .a of the"));
         EXPECT_TRUE(pyxtest::Posted("schema is refused: RECORDLEN 1 is below 2"));
         EXPECT_TRUE(pyxtest::Posted(
             "/t.db: line 3: Field Bad of file .b is refused: offset -3 and length 2"));
       }},
      {"an extension with a separator is refused, said with the schema file and its line",
       " MAINFILEEXT .sd\n COMBOFILEEXT ../x.sdc\n DATABASEFILE FILEEXT a/.sd RECORDLEN 30 END "
       "DATABASEFILE",
       [](const QoTGdDatabase& db) {
         EXPECT_EQ(db.mainFileExt, ".sd");
         EXPECT_TRUE(db.comboFileExt.empty());
         EXPECT_TRUE(db.files.empty());
         EXPECT_TRUE(pyxtest::Posted("/t.db: line 4: ComboFileExt \"../x.sdc\" of the"));
         EXPECT_TRUE(pyxtest::Posted("/t.db: line 5: FileExt \"a/.sd\" of the"));
       }},
      {"the end of the file ends an open block",
       " DATABASEFILE FILEEXT .z RECORDLEN 9 FIELD NAME Q\n LENGTH 3",
       [](const QoTGdDatabase& db) {
         // Neither FIELD nor DATABASEFILE is closed by its own END, yet both are kept with the
         // values read so far.
         ASSERT_EQ(db.files.size(), 1u);
         EXPECT_EQ(FieldOf(db, ".z", "Q")->length, 3);
       }},
  };
  (void)file;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The post list outlives a case; without this the count of two in the refusal case could
    // include posts of earlier ones.
    Posts().clear();
    QoTGdDatabase db = Read(c.text, tmp.path());
    c.check(db);
  }
}

// A readable file without a GenericDatabase block counts as an empty schema, not as a failure, so
// err alone does not tell a caller whether anything was described.
TEST_F(Schema, NoBlockGivesNoFilesAndNoError) {
  const std::string path = tmp.path() + "/none.db";
  cattest::Write(path, "BEGIN GenDb\nBEGIN Other\nEND Other\nEND GenDb\n");
  QoTGdDatabase db{};
  QoErr err = 0;
  QoGdSchemaRead(path.c_str(), &db, err);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(db.files.empty());
}

class Registration : public World {};

TEST_F(Registration, StartUpRegistersTheFourShippedDatabases) {
  // This must come before Boot, which reads the schemas; the next test shows that a schema absent
  // at that moment leaves its database without files.
  ShipDatabases();
  Boot();
  const QoTPyxStepResult* step = nullptr;
  for (const QoTPyxStepResult& r : QoPyxInitReport())
    if (r.name == "catalogue databases") step = &r;
  // The pointer stays null when the report has no such step, so the test must stop here before
  // reading it.
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->status, QO_STEP_DONE) << step->note;
  // One expected row per database. Where update is true, loadedFile must be 1; those two databases
  // are also the ones whose loaded record is read after the loop.
  struct Row {
    const char* name;
    const char* main;
    size_t files;
    bool update;
  } rows[] = {{"Satellite", ".sd", 3, true},
              {"City", ".cd", 1, false},
              {"Facility", ".fd", 1, true},
              {"Star", ".bsc", 2, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QoTGdDatabase* db = Db(r.name);
    ASSERT_NE(db, nullptr);
    EXPECT_STREQ(db->className, "Scenario");
    EXPECT_EQ(db->mainFileExt, r.main);
    EXPECT_EQ(db->files.size(), r.files);
    EXPECT_EQ(db->maxMatches, 2000);
    EXPECT_EQ(db->loadedFile, r.update ? 1 : 0);
    EXPECT_EQ(std::string(db->defDbDir), dbDir + "/" + r.name);
  }
  EXPECT_STREQ(Db("Satellite")->loaded->fileExt, ".tce");
  EXPECT_STREQ(Db("Facility")->loaded->fileExt, ".aft");
  EXPECT_EQ(Db("Facility")->loaded->crossReference, nullptr);
}

TEST_F(Registration, MissingSchemaAndDuplicateName) {
  ShipDatabases({"Satellite", "City", "Facility"});
  Boot();
  // the step names what it could not read
  for (const QoTPyxStepResult& r : QoPyxInitReport())
    if (r.name == "catalogue databases") {
      // One unreadable schema turns the step into a warning, and its note carries the name of the
      // database concerned.
      EXPECT_EQ(r.status, QO_STEP_WARNING);
      EXPECT_NE(r.note.find("Star"), std::string::npos) << r.note;
    }
  QoTGdDatabase* star = Db("Star");
  ASSERT_NE(star, nullptr);  // kept, without files
  EXPECT_TRUE(star->files.empty());

  // a registration by hand shows the three posts of a missing schema
  Posts().clear();
  QoErr err = 0;
  std::string caller = "Comets";
  QoGdRegisterDatabase("Scenario", caller.c_str(), nullptr, nullptr, {"Planet"}, 0, nullptr,
                       nullptr, nullptr, nullptr, err);
  // The call and its posts carry different codes: err is 5000 while each of the three posts has
  // 5003. In spite of the last post's text the record stays in the registry and is found by name
  // below, as Star is.
  EXPECT_EQ(err, 5000u);
  ASSERT_EQ(Posts().size(), 3u);
  for (const auto& p : Posts()) EXPECT_EQ(p.code, 5003u);
  EXPECT_EQ(Posts()[1].text,
            "Database file " + dbDir + "/Schemas/Comets.db not found or not readable");
  EXPECT_EQ(Posts()[2].text, "Comets database not registered.");
  // the name is the registry's own copy: the caller's text may change or go
  caller.assign("Xxxxxx");
  EXPECT_NE(QoGdFindDatabase("Comets"), nullptr);
  EXPECT_EQ(QoGdFindDatabase("Xxxxxx"), nullptr);

  QoGdRegisterDatabase("Scenario", "Satellite", nullptr, nullptr, {}, 0, nullptr, nullptr, nullptr,
                       nullptr, err);
  EXPECT_EQ(err, 5002u);
  // Counts the raw registry entries, because a lookup by name would succeed with one Satellite or
  // with two. The refused second registration must add none.
  int count = 0;
  for (int32_t i = 0; i < QoGdRegistry()->count; ++i)
    count += std::string(static_cast<QoTGdDatabase*>(QoGdRegistry()->entries[i])->typeName) ==
             "Satellite";
  EXPECT_EQ(count, 1);
}

TEST_F(Schema, RecordsOfAnyLengthAndLineBlocks) {
  // a record longer than any fixed buffer is held whole
  const std::string line(3000, 'x');
  FILE* f = std::tmpfile();
  std::fputs((line + "\nend").c_str(), f);
  // Writing left the position at the end, and C asks for a repositioning between writing to and
  // reading from one stream.
  std::rewind(f);
  QoErr err = 0;
  // The length is an upper limit, not a fixed size: the 3001 characters of the first line fit
  // below 5000, and the record ends at its newline, which is kept. The last line has no newline,
  // so its record is just the word.
  std::vector<std::string> recs = QoGdReadRecords(f, 5000, err);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0], line + "\n");
  EXPECT_EQ(recs[1], "end");
  std::rewind(f);
  // A length of 1 yields no records and err 5000, in step with the schema reader, which refuses
  // RECORDLEN 1.
  EXPECT_TRUE(QoGdReadRecords(f, 1, err).empty());
  EXPECT_EQ(err, 5000u);
  std::fclose(f);

  f = std::tmpfile();
  std::fputs("  first line  \n\n\tsecond one\nEND Other\nEND Owners\nafter\n", f);
  std::rewind(f);
  QoTGdLineBlock block{"Owners", {}};
  QoGdReadLineBlock(f, reinterpret_cast<QoWord>(&block), err);
  // Lines are trimmed and the blank one is dropped. END Other is kept as text because it does not
  // carry the block's own name; END Owners closes the block, so the line after it is not taken.
  EXPECT_EQ(block.lines, (std::vector<std::string>{"first line", "second one", "END Other"}));
  std::fclose(f);
}

TEST_F(Registration, DirectoryOverridesOfThePreferences) {
  ShipDatabases({"Satellite"});
  const std::string mine = root + "/mysats";
  // The folder must exist before Boot. The CITY entry below names one that does not exist; it is
  // dropped and City keeps its default folder.
  fs::create_directories(mine);
  Write(install + "/PyxData/Defaults/_Default.ap",
        "pyx.v.4.0\nBEGIN Application\nBEGIN GenericDatabase\n    satellite " + mine +
            "\n    # comment\n    CITY " + root +
            "/nowhere\nEND GenericDatabase\nEND Application\n");
  Boot();
  ASSERT_EQ(QoGdDirs().size(), 1u);
  // The name is stored in capitals whatever the file says, and still applies to the database
  // registered as Satellite, so the match ignores case.
  EXPECT_EQ(QoGdDirs()[0].name, "SATELLITE");
  EXPECT_EQ(std::string(Db("Satellite")->defDbDir), mine);
  EXPECT_EQ(std::string(Db("City")->defDbDir), dbDir + "/City");

  FILE* f = std::tmpfile();
  QoErr err = 0;
  QoGdDirsSave(f, err);
  std::rewind(f);
  char buf[512] = {0};
  // Up to 511 bytes are read and exactly n are compared, so the blank lines of the saved block are
  // fixed by this test too.
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n),
            "\nBEGIN GenericDatabase\n\n    SATELLITE " + mine + "\n\nEND GenericDatabase\n");
  QoGdDirsLoad(nullptr, 0, err);
  EXPECT_EQ(err, 5000u);
}

TEST_F(Registration, ScenarioValuesReplaceTheRegisteredOnes) {
  ShipDatabases();
  Boot();
  FILE* f = std::tmpfile();
  // DbType picks the registered database and the lines after it replace its values, for instance a
  // MaxMatches of 2000 by 50.
  std::fputs(
      "BEGIN Database\n DbType Satellite\n DefDb other.sd\n DefDbDir /data/sats\n UseMyDb TRUE\n"
      " MyDb /home/me/mine.sd\n MaxMatches 50\n LoadFile today.tce\nEND Database\nEND GenDb\n",
      f);
  std::rewind(f);
  // The request carries the open stream, so the stream is closed after Exec has returned and not
  // before.
  QoTDbExtLoadRequest req{cattest::kSc, "/tmp", f, 0};
  QoErr err = 0;
  Exec(cattest::kSc, QO_LOCAL, "LoadGenDbExt", reinterpret_cast<QoWord>(&req), nullptr, err);
  std::fclose(f);
  QoTGdDatabase* db = QoGdFindDatabase("Satellite");  // the shared record itself
  EXPECT_STREQ(db->defDb, "other.sd");
  EXPECT_STREQ(db->defDbDir, "/data/sats");
  EXPECT_EQ(db->useMyDb, 1);
  EXPECT_STREQ(db->myDb, "/home/me/mine.sd");
  EXPECT_EQ(db->maxMatches, 50);
  EXPECT_STREQ(db->loaded->fileName, "today.tce");
  EXPECT_STREQ(db->loaded->fileExt, ".tce");  // the update support stays
}

// Three outcomes must be told apart: a status with a date, a status whose lastUpdate is null
// because the block lacks the keyword, and no status at all, with err still 0, when the file is
// absent.
TEST_F(Schema, UpdateStatusFile) {
  struct Case {
    const char* text;
    const char* last;  // null: none
  } cases[] = {
      {"BEGIN DatabaseUpdate\n  LastUpdate 2026-11-03\nEND DatabaseUpdate\n", "2026-11-03"},
      {"BEGIN DatabaseUpdate\n  # LASTUPDATE x\n  lastupdate a LASTUPDATE b\nEND DatabaseUpdate\n",
       "b"},
      {"BEGIN DatabaseUpdate\n  Other 1\nEND DatabaseUpdate\n", nullptr},
  };
  // In the second case the # line is skipped, the keyword is found in small and capital letters,
  // and of the two on one line the later wins, giving b.
  for (const Case& c : cases) {
    cattest::Write(tmp.path() + "/Satellite.gd", c.text);
    QoErr err = 0;
    QoTGdUpdateStatus* st = QoGdReadUpdateStatus(tmp.path().c_str(), "Satellite", err);
    ASSERT_NE(st, nullptr) << c.text;
    EXPECT_EQ(err, 0u);
    if (c.last)
      EXPECT_STREQ(st->lastUpdate, c.last);
    else
      EXPECT_EQ(st->lastUpdate, nullptr);
    // The caller owns the status, so each pass frees its own.
    QoGdUpdateStatusFree(st);
  }
  QoErr err = 0;
  EXPECT_EQ(QoGdReadUpdateStatus(tmp.path().c_str(), "Nothing", err), nullptr);
  EXPECT_EQ(err, 0u);
}

}  // namespace
