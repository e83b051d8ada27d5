#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoUtObject.h"
#include "objects/common/QoDbLoadOps.h"
#include "support/PyxTestScenario.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"
#include "units/QoUtUnitsCatalog.h"
#include "units/UnitsTestSupport.h"

namespace loadopstest {
namespace {

using pyxtest::Contents;
using pyxtest::Stream;

class LoadOps : public UnitsCatalogTest {
 protected:
  void SetUp() override {
    UnitsCatalogTest::SetUp();
    // A fatal assertion leaves only the function it stands in, so the rest of this setup has to be
    // skipped by hand.
    if (HasFatalFailure()) return;
    SetEpoch(1);
  }
  // Sets the epoch to noon of the given day in June 2004. Moving from day 1 to day 2 therefore
  // shifts saved times by 86400 seconds.
  static void SetEpoch(int dayOfJune) {
    QoTUtDate d = Utc(2004, 6, dayOfJune, 12);
    QoErr err;
    QoUtDateSetEpoch(&d, err);
    ASSERT_EQ(err, 0u);
  }
  static std::string Text(const QoTUtInterval& iv) {
    // to_string writes six decimals, so the result can be compared with text such as 3600.500000
    // 7200.000000.
    return std::to_string(iv.start) + " " + std::to_string(iv.stop);
  }
};

TEST_F(LoadOps, EpochBlock) {
  FILE* f = std::tmpfile();
  QoErr err;
  QoDbEpochSave(f, "1 Jun 2004 12:00:00.00", err);
  EXPECT_EQ(Contents(f), "\nBEGIN Epoch\n    Epoch        1 Jun 2004 12:00:00.00\n\nEND Epoch\n");
  std::rewind(f);
  // Steps over the line feed the save puts in front of BEGIN.
  std::fgetc(f);
  std::string w;
  QoDbReadWord(f, w);
  QoDbReadWord(f, w);  // "BEGIN Epoch" as the parser leaves it
  char* e = QoDbEpochLoad(f, err);
  EXPECT_STREQ(e, "1 Jun 2004 12:00:00.00");
  // The returned text belongs to the caller.
  QoMMemFree(e, err);
  std::fclose(f);

  // CR LF files, comments, a later line replacing an earlier one, no END at the end
  f = Stream("# Epoch not this\r\n  Epoch 1 Jan 2000\r\n  Epoch\t2 Jan 2000 00:00:00\r\n");
  e = QoDbEpochLoad(f, err);
  EXPECT_STREQ(e, "2 Jan 2000 00:00:00");
  QoMMemFree(e, err);
  std::fclose(f);
  // the field holds 30 characters
  f = Stream("Epoch 1 Jan 2000 00:00:00.000000000000 UTCG\nEND Epoch\n");
  e = QoDbEpochLoad(f, err);
  // The date, the time, the point and ten decimals make 30 characters; the last two zeros and the
  // UTCG are cut off.
  EXPECT_STREQ(e, "1 Jan 2000 00:00:00.0000000000");
  QoMMemFree(e, err);
  std::fclose(f);
  EXPECT_EQ(QoDbEpochLoad(nullptr, err), nullptr);
  EXPECT_EQ(err, 9000u);
  QoDbEpochSave(nullptr, "x", err);
  EXPECT_EQ(err, 9000u);
}

// Builds a sorted list that owns its intervals. Whoever receives it deletes the list, and the
// entries go with it.
QoTList* Intervals(std::initializer_list<std::pair<double, double>> ivs) {
  QoErr err;
  QoTList* l = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  for (auto [a, b] : ivs) {
    auto* iv = QoMMemNew<QoTUtInterval>(err);
    iv->start = a;
    iv->stop = b;
    QoUtListAddEntry(iv, l, err);
  }
  return l;
}

// Reads a saved block back, from just after its BEGIN line as the parser hands it over.
QoTDisplayIntvls ReadBack(FILE* f) {
  // Starts from the beginning, so the same file can be read more than once.
  std::rewind(f);
  std::string w;
  QoDbReadWord(f, w);
  QoDbReadWord(f, w);
  QoTDisplayIntvls r{};
  // Neither -1 is a display type the tests expect, so a type the load fails to set shows up.
  r.displayType = r.gtDisplayType = -1;
  QoErr err;
  QoDbDisplayIntvlsLoad(f, &r, err);
  EXPECT_EQ(err, 0u);
  return r;
}

TEST_F(LoadOps, DisplayIntervalsRoundTrip) {
  QoTDisplayIntvls rec{};
  rec.intervals = Intervals({{0, 60}, {120, 180}, {3600.5, 7200}});
  rec.displayType = QO_DISPLAY_INTERVAL;
  rec.gtDisplayType = QO_DISPLAY_INTERVAL;
  FILE* f = std::tmpfile();
  QoErr err;
  QoDbDisplayIntvlsSave(f, &rec, err);
  const std::string text = Contents(f);
  // Both types use the one interval list. It is written once, under DisplayGT, and the DisplayType
  // line just names the kind.
  EXPECT_EQ(text,
            "\nBEGIN DisplayIntvls\n\nScenarioEpoch\t1 Jun 2004 12:00:00.00\n"
            "DisplayGT\tInterval\n\t0.000000 60.000000\n\t120.000000 180.000000\n"
            "\t3600.500000 7200.000000\n\tEND Intervals\nDisplayType\tInterval\n"
            "\nEND DisplayIntvls\n");
  QoTDisplayIntvls back = ReadBack(f);
  EXPECT_EQ(back.displayType, 0);
  EXPECT_EQ(back.gtDisplayType, 0);
  ASSERT_EQ(back.intervals->count, 3);
  EXPECT_EQ(Text(*static_cast<QoTUtInterval*>(back.intervals->entries[2])),
            "3600.500000 7200.000000");
  // back is used again for the second reading, so its lists are freed before it is overwritten.
  QoDbDisplayIntvlsFree(&back, err);

  // the same block read into a scenario whose epoch is one day later
  SetEpoch(2);
  back = ReadBack(f);
  ASSERT_EQ(back.intervals->count, 3);
  // The saved 0 means noon on 1 June, which is 86400 seconds before the new epoch.
  EXPECT_DOUBLE_EQ(static_cast<QoTUtInterval*>(back.intervals->entries[0])->start, -86400.0);
  QoDbDisplayIntvlsFree(&back, err);
  QoDbDisplayIntvlsFree(&rec, err);
  std::fclose(f);
}

TEST_F(LoadOps, DisplayIntervalsEdgeForms) {
  QoErr err;
  FILE* f =
      Stream("DisplayType Interval\n\tEND Intervals\nDisplayGT AlwaysOff\nEND DisplayIntvls\n");
  QoTDisplayIntvls r{};
  QoDbDisplayIntvlsLoad(f, &r, err);
  std::fclose(f);
  // An Interval choice without intervals does not stay at 0, the value of Interval, but becomes 1,
  // and no list is created. The END Intervals line closes the inner list alone, so DisplayGT after
  // it is still read.
  EXPECT_EQ(r.displayType, 1);
  EXPECT_EQ(r.intervals, nullptr);
  EXPECT_EQ(r.gtDisplayType, 2);

  // both access: the objects are written once and both types come back
  r.displayType = r.gtDisplayType = QO_DISPLAY_ACCESS;
  f = Stream(
      "\tDisplayGT\tAccess\n\t\tSatellite/sat1\n\t\tFacility/f1\n\tEND AccessObjects\n"
      "DisplayType\tAccess\n\nEND DisplayIntvls\n");
  QoTDisplayIntvls a{};
  QoDbDisplayIntvlsLoad(f, &a, err);
  std::fclose(f);
  EXPECT_EQ(a.displayType, 3);
  EXPECT_EQ(a.gtDisplayType, 3);
  // The objects stand under DisplayGT alone, yet DisplayType comes back as Access too and shares
  // the same list.
  ASSERT_EQ(a.accessObjects->count, 2);
  FILE* out = std::tmpfile();
  QoDbDisplayIntvlsSave(out, &a, err);
  EXPECT_EQ(Contents(out),
            "\nBEGIN DisplayIntvls\n\n\tDisplayGT\tAccess\n\t\tSatellite/sat1\n\t\tFacility/f1\n"
            "\tEND AccessObjects\nDisplayType\tAccess\n\nEND DisplayIntvls\n");
  std::fclose(out);
  QoDbDisplayIntvlsFree(&a, err);

  out = std::tmpfile();
  QoTDisplayIntvls c{};
  c.displayType = QO_DISPLAY_CONSTRAINT;
  // Access with nothing to access is written as AlwaysOn.
  c.gtDisplayType = QO_DISPLAY_ACCESS;  // without objects
  QoDbDisplayIntvlsSave(out, &c, err);
  EXPECT_EQ(Contents(out),
            "\nBEGIN DisplayIntvls\n\nDisplayGT\tAlwaysOn\nDisplayType\tConstraint\n"
            "\nEND DisplayIntvls\n");
  std::fclose(out);
  QoDbDisplayIntvlsLoad(nullptr, &c, err);
  EXPECT_EQ(err, 9000u);
  QoDbDisplayIntvlsSave(nullptr, &c, err);
  // A null file gives 3 on saving but 9000 on loading.
  EXPECT_EQ(err, 3u);
}

TEST_F(LoadOps, IntervalListFile) {
  QoErr err;
  char j1[QO_UT_TEXT_SIZE], j2[QO_UT_TEXT_SIZE];
  // Writes 3600 and 7200 epoch seconds as UTCJ dates, so the file holds date text while the
  // expected numbers stay known.
  QoUtDateConvert("3600", QO_DATE_EPSEC, j1, QO_DATE_UTCJ, err);
  QoUtDateConvert("7200", QO_DATE_EPSEC, j2, QO_DATE_UTCJ, err);
  QoTList* l = Intervals({});
  FILE* f = Stream(std::string("BEGIN IntervalList\r\n  DateUnitAbrv UTCJ\r\n") +
                   "  ScenarioEpoch 31 May 2004 12:00:00.00\r\n  BEGIN Intervals\r\n" + "  \"" +
                   j1 + "\"  \"" + j2 + "\"\r\n# comment\r\n\r\n  END Intervals\r\n  100 200\r\n");
  QoDbIntervalListLoad(f, l, err);
  std::fclose(f);
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(l->count, 1);  // nothing after END Intervals
  auto* iv = static_cast<QoTUtInterval*>(l->entries[0]);
  EXPECT_NEAR(iv->start, 3600, 1e-3);  // dates carry no offset
  EXPECT_NEAR(iv->stop, 7200, 1e-3);
  QoUtListDelete(l, err);

  // plain numbers get the offset of the saved scenario epoch, whether a blank or a tab
  // follows the keyword; long date texts are read whole
  for (const char* epochLine : {"ScenarioEpoch 31 May 2004 12:00:00.00\n",
                                "  ScenarioEpoch\t31 May 2004 12:00:00.00\r\n"}) {
    l = Intervals({});
    f = Stream(std::string(epochLine) + "BEGIN Intervals\n  10 20\n  bad\nEND Intervals\n");
    QoDbIntervalListLoad(f, l, err);
    std::fclose(f);
    ASSERT_EQ(l->count, 1);
    // The file's epoch is one day before the scenario's, so 10 becomes -86390. The line with bad
    // is skipped and the valid interval before it is kept.
    EXPECT_DOUBLE_EQ(static_cast<QoTUtInterval*>(l->entries[0])->start, 10 - 86400.0) << epochLine;
    QoUtListDelete(l, err);
  }

  l = Intervals({});
  f = Stream(
      "DateUnitAbrv UTCG\n\"  1 Jun 2004 12:00:30.000000000000  \" "
      "\"  1 Jun 2004 12:01:00.000000000000   \"\nEND IntervalList\n");
  QoDbIntervalListLoad(f, l, err);
  std::fclose(f);
  EXPECT_EQ(err, 0u);
  ASSERT_EQ(l->count, 1);
  // Blanks inside the quotes do not disturb the date, and the interval is read although no BEGIN
  // Intervals line comes first.
  EXPECT_NEAR(static_cast<QoTUtInterval*>(l->entries[0])->start, 30, 1e-6);
  EXPECT_NEAR(static_cast<QoTUtInterval*>(l->entries[0])->stop, 60, 1e-6);
  QoUtListDelete(l, err);

  l = Intervals({});
  f = Stream("DateUnitAbrv Fortnights\n10 20\n");
  QoDbIntervalListLoad(f, l, err);
  std::fclose(f);
  EXPECT_NE(err, 0u);
  EXPECT_EQ(l->count, 0);
  QoUtListDelete(l, err);
}

// ---- display times from accesses, through a small object tree ----

struct Sat {
  QoTDisplayIntvls disp;
  // Counts SetDisplayList messages, which shows whether the times were worked out anew or left
  // alone.
  int setCalls;
};

QoWord SatNew(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* s = new Sat{};
  // Set explicitly because the zero left by the initialisation would mean Interval.
  s->disp.displayType = s->disp.gtDisplayType = QO_DISPLAY_ALWAYS_ON;
  return reinterpret_cast<QoWord>(s);
}
QoWord SatUnload(const char*, QoWord data, QoWord, QoErr& err) {
  auto* s = reinterpret_cast<Sat*>(data);
  // The record's lists are separate allocations and have to go before the struct that points to
  // them.
  QoDbDisplayIntvlsFree(&s->disp, err);
  delete s;
  return 0;
}
QoWord GetDisplayData(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  // Answers the address of the live record, so the receiver changes the satellite's own settings.
  return reinterpret_cast<QoWord>(&reinterpret_cast<Sat*>(data)->disp);
}
QoWord SetDisplayList(const char*, QoWord data, QoWord arg, QoErr& err) {
  auto* s = reinterpret_cast<Sat*>(data);
  QoUtListDelete(s->disp.intervals, err);
  // Takes a deep copy, so the satellite's list does not depend on the sender's list or its
  // intervals.
  s->disp.intervals = QoUtListCopyDeep(
      reinterpret_cast<QoTList*>(arg),
      [](const void* e, QoErr& er) -> void* {
        return QoUtIntervalCopy(static_cast<const QoTUtInterval*>(e), er);
      },
      err);
  ++s->setCalls;
  return 0;
}
// Access to another object: its times are [k*100, k*100+50] for the k-th object name digit.
QoWord AccessH(const char* path, QoWord, QoWord arg, QoErr& err) {
  auto* req = reinterpret_cast<QoTDbAccessRequest*>(arg);
  // The display code must ask for a temporary access, which it has to remove again afterwards.
  EXPECT_EQ(req->temporary, 1);
  // The counter gives every access its own instance name, also across tests.
  static int n = 0;
  std::string name = "tmp" + std::to_string(++n);
  std::string cp = "/Application/PYX/Scenario/s1/Access";
  QoUtCreateInst(cp.c_str(), name.c_str(), err);
  std::string p = cp + "/" + name;
  QoErr e;
  // Creating the instance ran AccNew, so its data is the empty list that the times go into.
  auto* list = reinterpret_cast<QoTList*>(QoUtGetInstData(p.c_str(), e));
  // The last character of the object path is the digit: sat3 gives k = 3 and the interval 300 to
  // 350.
  double k = req->otherPath[std::string(req->otherPath).size() - 1] - '0';
  auto* iv = QoMMemNew<QoTUtInterval>(e);
  iv->start = k * 100;
  iv->stop = k * 100 + 50;
  QoUtListAddEntry(iv, list, e);
  (void)path;
  char* out = static_cast<char*>(QoMMemAlloc(p.size() + 1, 1, e));
  p.copy(out, p.size());
  return reinterpret_cast<QoWord>(out);
}
QoWord AccNew(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(Intervals({}));
}
QoWord AccUnload(const char*, QoWord data, QoWord, QoErr& err) {
  QoUtListDelete(reinterpret_cast<QoTList*>(data), err);
  return 0;
}
QoWord AccessTimes(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  // Hands out the instance's own list. It stays valid until AccUnload deletes it, so the times
  // must be taken before the access is removed.
  return data;
}
QoWord PlainNew(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 1;
}
QoWord RootPathH(const char*, QoWord, QoWord, QoErr& err) {
  const char* p = "/Application/PYX/Scenario/s1";
  // Each call answers a newly allocated copy of the path.
  char* out = static_cast<char*>(QoMMemAlloc(std::strlen(p) + 1, 1, err));
  std::strcpy(out, p);
  return reinterpret_cast<QoWord>(out);
}

class DisplayTimes : public LoadOps {
 protected:
  void SetUp() override {
    LoadOps::SetUp();
    pyxtest::ScenarioBuilder b;
    b.StandIn("Application", {{"NEW", PlainNew, 0}})
        .StandIn("Scenario", {{"NEW", PlainNew, 0}, {"RootPath", RootPathH, 1}})
        .StandIn("Satellite", {{"NEW", SatNew, 0},
                               {"UNLOAD", SatUnload, 0},
                               {"GetDisplayData", GetDisplayData, 0},
                               {"SetDisplayList", SetDisplayList, 0},
                               {"Access", AccessH, 0},
                               {"RecalcDisplayTm", RecalcDisplayTm, 0},
                               {"LoadPostDisplayTm", LoadPostDisplayTm, 0}})
        .StandIn("Access",
                 {{"NEW", AccNew, 0}, {"UNLOAD", AccUnload, 0}, {"AccessTimes", AccessTimes, 0}})
        .Levels({{"Satellite", "Access"}});
    // sat0 is the object under test; the others are there to be named as access targets.
    for (const char* n : {"sat0", "sat1", "sat2", "sat3"}) b.Object("Satellite", n);
    ASSERT_EQ(b.Build(), 0u) << b.Failure();
  }
  void TearDown() override {
    // The tree goes before the base class tears down the catalogue beneath it.
    pyxtest::ScenarioBuilder::Remove();
    LoadOps::TearDown();
  }
  static Sat* SatOf(const char* name) {
    QoErr err;
    return reinterpret_cast<Sat*>(QoUtGetInstData(
        (std::string("/Application/PYX/Scenario/s1/Satellite/") + name).c_str(), err));
  }
  // Stands for the step after loading, when the whole tree exists and names can be looked up.
  static void Post(const char* name) {
    QoErr err;
    ExecFirst((std::string("/Application/PYX/Scenario/s1/Satellite/") + name).c_str(), QO_LOCAL,
              "LoadPostDisplayTm", 0, err);
  }
};

TEST_F(DisplayTimes, AccessNamesBecomeTimes) {
  Sat* s = SatOf("sat0");
  // Satellite/gone names no object in the tree, while the other two do.
  FILE* f = Stream(
      "DisplayType Access\n Satellite/sat1\n Satellite/gone\n Satellite/sat3\n"
      "END AccessObjects\nEND DisplayIntvls\n");
  QoErr err;
  QoDbDisplayIntvlsLoad(f, &s->disp, err);
  std::fclose(f);
  Post("sat0");
  ASSERT_EQ(s->disp.accessObjects->count, 2);
  // After the step the entries are the instance data of the objects found, no longer their names.
  EXPECT_EQ(s->disp.accessObjects->entries[0], SatOf("sat1"));
  // The times of both accesses arrive together in one message.
  EXPECT_EQ(s->setCalls, 1);
  ASSERT_EQ(s->disp.intervals->count, 2);
  EXPECT_EQ(Text(*static_cast<QoTUtInterval*>(s->disp.intervals->entries[1])),
            "300.000000 350.000000");
  // the temporary accesses are gone again
  EXPECT_EQ(QoUtGetNumInst("/Application/PYX/Scenario/s1/Access", err), 0);

  // the save keeps every name, the missing one included
  FILE* out = std::tmpfile();
  QoDbDisplayIntvlsSave(out, &s->disp, err);
  // The objects found are written first and the missing name after them, so the order differs from
  // the file that was read.
  EXPECT_EQ(
      Contents(out),
      "\nBEGIN DisplayIntvls\n\n\tDisplayGT\tAlwaysOn\n\tDisplayType\tAccess\n\t\tSatellite/sat1\n"
      "\t\tSatellite/sat3\n\t\tSatellite/gone\n\tEND AccessObjects\n"
      "\nEND DisplayIntvls\n");
  std::fclose(out);
}

TEST_F(DisplayTimes, AllObjectsGoneFallsBackButKeepsTheList) {
  Sat* s = SatOf("sat0");
  FILE* f = Stream(
      "DisplayType Access\n Satellite/old1\nEND AccessObjects\n"
      "DisplayGT AlwaysOff\nEND DisplayIntvls\n");
  QoErr err;
  QoDbDisplayIntvlsLoad(f, &s->disp, err);
  std::fclose(f);
  Post("sat0");
  // No name could be found, so the satellite falls back to always on and receives no times. The
  // other type keeps its own setting.
  EXPECT_EQ(s->disp.displayType, QO_DISPLAY_ALWAYS_ON);
  EXPECT_EQ(s->disp.gtDisplayType, QO_DISPLAY_ALWAYS_OFF);
  EXPECT_EQ(s->setCalls, 0);
  FILE* out = std::tmpfile();
  QoDbDisplayIntvlsSave(out, &s->disp, err);
  // The saved text still says Access with the old name, so the choice is not lost when the object
  // is missing for one session.
  EXPECT_EQ(Contents(out),
            "\nBEGIN DisplayIntvls\n\n\tDisplayGT\tAlwaysOff\n\tDisplayType\tAccess\n"
            "\t\tSatellite/old1\n\tEND AccessObjects\n\nEND DisplayIntvls\n");
  std::fclose(out);
}

TEST_F(DisplayTimes, IntervalChoiceKeepsItsTimes) {
  Sat* s = SatOf("sat0");
  FILE* f = Stream(
      "DisplayType Access\n Satellite/sat1\nEND AccessObjects\n"
      "DisplayGT Interval\n 5 6\nEND Intervals\nEND DisplayIntvls\n");
  QoErr err;
  QoDbDisplayIntvlsLoad(f, &s->disp, err);
  std::fclose(f);
  Post("sat0");
  // Both types share one interval list. Access times would overwrite the 5 to 6 that DisplayGT
  // needs, so no SetDisplayList is sent.
  EXPECT_EQ(s->setCalls, 0);
  ASSERT_EQ(s->disp.intervals->count, 1);
  EXPECT_EQ(Text(*static_cast<QoTUtInterval*>(s->disp.intervals->entries[0])), "5.000000 6.000000");
}

}  // namespace
}  // namespace loadopstest
