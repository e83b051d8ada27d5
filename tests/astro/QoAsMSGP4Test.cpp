#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "astro/propagators/QoAsMSGP4Ops.h"
#include "astro/propagators/QoAsMSGP4_90.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "time/QoUtDate.h"
#include "time/QoUtDateText.h"

namespace {

// A line with its check sum put in column 69.
std::string WithSum(std::string line) {
  // Pads a short line with blanks to column 68 and cuts a longer one there, so a complete
  // 69-column line can be changed and passed in again: its old sum falls off before the new one is
  // added.
  line.resize(68, ' ');
  return line + std::to_string(QoAsMSGP4CheckSum(line.c_str()));
}

// The literals stop at column 68 and WithSum adds the 69th character. Many tests edit copies of
// these two lines by zero-based offset, so column 19 is offset 18.
const std::string kIssL1 =
    WithSum("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  292");
const std::string kIssL2 =
    WithSum("2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.7212539156353");

// Returns the full path. The same name in the same process gives the same path and overwrites the
// earlier text, which lets a test obtain the path again by writing the same content.
std::string Write(const std::string& name, const std::string& text) {
  // Tests of this program run side by side in separate processes: keep their files apart.
  std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a reader opens the path.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Copies the entry pointers out in list order. The entries still belong to the list, so the result
// must not be used once the list is deleted.
std::vector<QoTTle*> Entries(QoTList* list) {
  std::vector<QoTTle*> out;
  QoErr e = 0;
  // The list counts its entries from 1, not from 0.
  for (int32_t i = 1; i <= QoUtListNumEntries(list, e); ++i)
    out.push_back(static_cast<QoTTle*>(QoUtListGetNthEntry(i, list, e)));
  return out;
}

class Msgp4Ops : public ::testing::Test {
 protected:
  void TearDown() override {
    QoErr e = 0;
    if (list_) QoUtListDelete(list_, e);
    QoUtMsgResetForTest();
  }
  std::vector<QoTTle*> Read(const std::string& text, const char* prefix = "tle-") {
    QoErr err = 0;
    QoAsMSGP4ReadTleFile(Write("sets.tle", text).c_str(), prefix, &list_, err);
    EXPECT_EQ(err, 0u);
    return Entries(list_);
  }
  int Warnings() const { return warnings_; }
  static int32_t CountWarnings(int severity, int, int, QoErr, const char*, int, const char* text) {
    if (severity == QO_MSG_WARNING) {
      ++warnings_;
      lastWarning_ = text;
      said_.push_back(text);
    }
    return 0;
  }
  void SetUp() override {
    warnings_ = 0;
    said_.clear();
    QoUtMsgResetForTest();
    QoUtMsgSetHandler(0, 0, &CountWarnings);
  }
  QoTList* list_ = nullptr;
  QoUtErrorRecorder posts_;
  static inline int warnings_ = 0;
  static inline std::string lastWarning_;
  static inline std::vector<std::string> said_;
};

// One parse check. The member pointer names the parsed field to compare, so a single loop can test
// different fields of QoTTleElem.
struct FieldCase {
  const char* what;
  std::string l1, l2;
  double QoTTleElem::*field;
  double want;
};

TEST_F(Msgp4Ops, ParsesTheColumnsOfBothLines) {
  // Replaces the epoch (columns 19 to 32), the second derivative (45 to 52) and the drag term (54
  // to 61). The old check sum stays in place, so the parser has to accept lines whose sum no
  // longer fits.
  auto l1With = [](const char* epoch, const char* nddot, const char* bstar) {
    std::string l = kIssL1;
    l.replace(18, 14, epoch);
    l.replace(44, 8, nddot);
    l.replace(53, 8, bstar);
    return l;
  };
  // Columns 27 to 33 hold the eccentricity with an assumed leading decimal point: 0001234 is
  // 0.0001234. Blanks count as zeros, so " 12 4  " is read as 0120400, which is 0.01204.
  auto l2Ecc = [](const char* ecc) {
    std::string l = kIssL2;
    l.replace(26, 7, ecc);
    return l;
  };
  const FieldCase cases[] = {
      {"eccentricity 0001234", kIssL1, l2Ecc("0001234"), &QoTTleElem::ecc, 0.0001234},
      {"eccentricity with blanks", kIssL1, l2Ecc(" 12 4  "), &QoTTleElem::ecc, 0.01204},
      {"second derivative -12345-5", l1With("08264.51782528", "-12345-5", " 00000+0"), kIssL2,
       &QoTTleElem::nDdotMant, -0.12345},
      {"drag term 00000+0", l1With("08264.51782528", " 00000-0", " 00000+0"), kIssL2,
       &QoTTleElem::bstarMant, 0.0},
      {"drag term -11606-4", kIssL1, kIssL2, &QoTTleElem::bstarMant, -0.11606},
      {"first derivative", kIssL1, kIssL2, &QoTTleElem::nDot, -0.00002182},
      {"inclination", kIssL1, kIssL2, &QoTTleElem::incl, 51.6416},
      {"node", kIssL1, kIssL2, &QoTTleElem::node, 247.4627},
      {"argument of perigee", kIssL1, kIssL2, &QoTTleElem::argp, 130.5360},
      {"mean anomaly", kIssL1, kIssL2, &QoTTleElem::manom, 325.0288},
      {"mean motion", kIssL1, kIssL2, &QoTTleElem::mmotion, 15.72125391},
      {"epoch of zeros", l1With("00000.00000000", " 00000-0", " 00000+0"), kIssL2,
       &QoTTleElem::epoch, 0.0},
  };
  for (const FieldCase& c : cases) {
    QoTTle tle{};
    // The lines have 69 characters, so strncpy fills the rest of the 79 with zero bytes and the
    // copy is terminated.
    strncpy(tle.line1, c.l1.c_str(), 79);
    strncpy(tle.line2, c.l2.c_str(), 79);
    QoTTleElem e{};
    QoErr err = 0;
    QoAsMSGP4ParseTle(&tle, &e, err);
    EXPECT_EQ(err, 0u) << c.what;
    EXPECT_DOUBLE_EQ(e.*c.field, c.want) << c.what;
  }
  QoTTle tle{};
  strncpy(tle.line1, l1With("08264.51782528", "-12345-5", " 00000+0").c_str(), 79);
  strncpy(tle.line2, kIssL2.c_str(), 79);
  QoTTleElem e{};
  QoErr err = 0;
  QoAsMSGP4ParseTle(&tle, &e, err);
  // The mantissa and the power of ten are separate fields: -12345-5 gives -0.12345 in nDdotMant
  // and -5 here.
  EXPECT_EQ(e.nDdotExp, -5);
  // The revolution number is the five columns 64 to 68, directly after the mean motion with no
  // blank between them.
  EXPECT_EQ(e.revNum, 56353);
}

TEST_F(Msgp4Ops, BlanksOfTheDayOfYearReadAsZeros) {
  std::string l1 = kIssL1;
  l1.replace(18, 14, "98  1.5       ");
  const auto tles = Read(WithSum(l1) + "\n" + kIssL2 + "\n");
  ASSERT_EQ(tles.size(), 1u);
  // The reader changes the stored line itself: the two blanks between year and day become zeros,
  // while the blanks after the number stay.
  EXPECT_EQ(std::string(tles[0]->line1, 18, 14), "98001.5       ");
  QoTTleElem e{};
  QoErr err = 0;
  QoAsMSGP4ParseTle(tles[0], &e, err);
  EXPECT_DOUBLE_EQ(e.epochNum, 98001.5);
}

// The element-set years of python3-sgp4 (tools/make_tle_year_reference.py): 57-99 are
// 1957-1999 and 00-56 2000-2056, for the epoch, the sort key and the deep-space sidereal
// angle's day count alike.
struct YearRow {
  // The epoch as written in columns 19 to 32. It must be 14 characters long, since it replaces 14
  // characters and any other length would shift the columns behind it.
  std::string field;
  double jd, days50, year;
};
// Skips empty lines, lines starting with # and lines without five readable values. A file that
// cannot be opened gives no rows, which the caller's check of the row count turns into a failure.
std::vector<YearRow> YearRows() {
  std::ifstream in(std::string(PYX_TEST_DATA_DIR) + "/astro/sgp4/two_digit_years.txt");
  std::vector<YearRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Room for the 31 characters that sscanf may store plus the terminator.
    char f[32];
    double whole = 0, frac = 0, d50 = 0, year = 0;
    if (std::sscanf(line.c_str(), "%31s %lf %lf %lf %lf", f, &whole, &frac, &d50, &year) == 5)
      rows.push_back({f, whole + frac, d50, year});
  }
  return rows;
}

TEST_F(Msgp4Ops, TwoDigitYearsFollowTheElementSetWindow) {
  const std::vector<YearRow> rows = YearRows();
  ASSERT_EQ(rows.size(), 8u);
  for (const YearRow& r : rows) {
    QoTTle tle{};
    std::string l1 = kIssL1;
    l1.replace(18, 14, r.field);
    // Only the first line is filled in; the parser has to accept a set whose second line is empty.
    strncpy(tle.line1, l1.c_str(), 79);
    QoTTleElem el{};
    QoErr e = 0;
    QoAsMSGP4ParseTle(&tle, &el, e);
    ASSERT_EQ(e, 0) << r.field;
    const double want = QoUtDateJDToEpSec(r.jd, e);
    EXPECT_NEAR(el.epoch, want, 1e-3) << r.field;
    // the sort key's four-digit year
    const double yy = std::trunc(std::atof(r.field.c_str()) / 1000.0);
    // The sort key is the full year times 1000 plus the day: a field of 57001.5 belongs to 1957
    // and gives 1957001.5.
    const double year = r.year;
    EXPECT_DOUBLE_EQ(QoAsMSGP4CenturyYear(yy), year) << r.field;
    EXPECT_NEAR(QoAsMSGP4FullEpoch(l1.c_str()),
                year * 1000.0 + std::fmod(std::atof(r.field.c_str()), 1000.0), 1e-9)
        << r.field;
    // ThetaG returns the angle and also leaves the day count it used in ds50 of the state, and
    // that count is what is compared here.
    QoTMsgp4State s{};
    QoAsMSGP4ThetaG(&s, std::atof(r.field.c_str()));
    EXPECT_NEAR(s.ds50, r.days50, 1e-9) << r.field;
  }
}

TEST_F(Msgp4Ops, ReadsNamesOrderAndLineEnds) {
  // Makes one set with CR LF line ends. The number goes into both lines, because a second line
  // with another number would be refused.
  auto set = [](const char* cat, const char* epoch) {
    std::string a = kIssL1, b = kIssL2;
    a.replace(2, 5, cat);
    a.replace(18, 14, epoch);
    b.replace(2, 5, cat);
    return WithSum(a) + "\r\n" + WithSum(b) + "\r\n";
  };
  // CR LF, name lines, catalogue 10 before 9 in the file, 2001 before 1999
  const auto tles = Read("SAT TEN\r\n" + set("   10", "01010.50000000") + "SAT NINE\r\n" +
                         set("    9", "99010.50000000") + "\r\n" + set("   10", "99300.00000000") +
                         set("   25", "08264.51782528"));
  // The name lines and the empty line are neither sets nor reasons for a warning.
  ASSERT_EQ(tles.size(), 4u);
  // Numbers are ordered by value: as text, 10 would come before 9. The blanks in front of the
  // number are left out of the name.
  EXPECT_EQ(tles[0]->name, "tle-9");
  EXPECT_EQ(tles[1]->name, "tle-10");
  // With four-digit years the keys are 1999300.0 and 2001010.5, so the 1999 set comes first
  // although its two-digit field is the larger number.
  EXPECT_EQ(std::string(tles[1]->line1, 18, 14), "99300.00000000");
  EXPECT_EQ(std::string(tles[2]->line1, 18, 14), "01010.50000000");
  EXPECT_EQ(tles[3]->name, "tle-25");
  for (QoTTle* t : tles) {
    EXPECT_EQ(strchr(t->line1, '\r'), nullptr);
    EXPECT_EQ(strchr(t->line2, '\n'), nullptr);
  }
  EXPECT_EQ(Warnings(), 0);
}

// A catalogue larger than the blocks the file is read in: lines across the blocks' edges, a
// name line longer than a block, line ends of both kinds and a last line without its end are
// read as lines, and every warning names its line.
TEST_F(Msgp4Ops, LinesAcrossTheReadBlocksAreTheFilesLines) {
  auto set = [](int number) {
    std::string a = kIssL1, b = kIssL2;
    char cat[8];
    std::snprintf(cat, sizeof cat, "%5d", number);
    a.replace(2, 5, cat);
    b.replace(2, 5, cat);
    return std::make_pair(WithSum(a.substr(0, 68)), WithSum(b.substr(0, 68)));
  };
  std::string text;
  long line = 0;
  std::vector<long> badSums;   // the lines whose check sums were spoilt
  constexpr int kSets = 3000;  // about 440 kB: several blocks
  for (int n = 1; n <= kSets; ++n) {
    auto [a, b] = set(n);
    const char* end = n % 3 == 0 ? "\r\n" : "\n";
    if (n == 1500) {
      text += std::string(200000, 'N') + end;  // a name longer than a block
      ++line;
    }
    if (n % 500 == 7) {
      b[68] = static_cast<char>('0' + (b[68] - '0' + 1) % 10);
      badSums.push_back(line + 2);
    }
    text += a + end + b + (n == kSets ? "" : end);
    line += 2;
  }
  const auto tles = Read(text);
  ASSERT_EQ(tles.size(), static_cast<size_t>(kSets));
  for (int n = 1; n <= kSets; ++n) {
    const auto [a, b] = set(n);
    const QoTTle* t = tles[static_cast<size_t>(n) - 1];
    EXPECT_EQ(t->name, "tle-" + std::to_string(n));
    EXPECT_EQ(std::string(t->line1), a) << n;
    if (n % 500 != 7) {
      EXPECT_EQ(std::string(t->line2), b) << n;
    }
  }
  ASSERT_EQ(said_.size(), badSums.size());
  for (size_t k = 0; k < badSums.size(); ++k)
    EXPECT_NE(said_[k].find("sets.tle line " + std::to_string(badSums[k]) + ": check sum"),
              std::string::npos)
        << said_[k];
}

// Sets of one number and epoch stay in the file's order however many there are.
TEST_F(Msgp4Ops, KeepsTheFileOrderOfEqualSets) {
  // Marks each set in column 68, the last digit of the revolution number, which takes no part in
  // the sorting. The digits then show whether equal sets changed places.
  auto same = [](char rev) {
    std::string b = kIssL2;
    b[67] = rev;
    return WithSum(kIssL1) + "\n" + WithSum(b) + "\n";
  };
  const auto tles = Read(same('1') + same('2') + same('3') + same('4'));
  ASSERT_EQ(tles.size(), 4u);
  for (size_t i = 0; i < tles.size(); ++i)
    EXPECT_EQ(tles[i]->line2[67], static_cast<char>('1' + i)) << i;
}

TEST_F(Msgp4Ops, RefusesSetsWithoutTheirSecondLine) {
  std::string other = kIssL2;
  other.replace(2, 5, "25545");
  std::string longL1 = kIssL1 + std::string(20, 'x');             // 89 characters: one line still
  const auto tles = Read(kIssL1 + "\nSOME NAME\n" +               // name line in place of line 2
                         kIssL1 + "\n" + WithSum(other) + "\n" +  // another satellite's line 2
                         longL1 + "\n" + kIssL2 + "\n" +          // kept: the rest is not a line 2
                         kIssL1 + "\n");                          // a "1 " line ending the file
  ASSERT_EQ(tles.size(), 1u);
  EXPECT_EQ(std::string(tles[0]->line2), kIssL2);
  EXPECT_EQ(Warnings(), 3);
  EXPECT_NE(lastWarning_.find("sets.tle line 7"), std::string::npos) << lastWarning_;
}

TEST_F(Msgp4Ops, WarnsOfABadCheckSumAndKeepsTheSet) {
  std::string bad = kIssL2;
  // Adds one modulo 10, so the character stays a digit but is the wrong one; a 9 would become 0.
  bad[68] = static_cast<char>('0' + (bad[68] - '0' + 1) % 10);
  const auto tles = Read(kIssL1 + "\n" + bad + "\n");
  ASSERT_EQ(tles.size(), 1u);
  EXPECT_EQ(Warnings(), 1);
  // which file and line, the sum the line adds up to and the one it carries
  EXPECT_EQ(lastWarning_, Write("sets.tle", kIssL1 + "\n" + bad + "\n") + " line 2: check sum " +
                              std::to_string(QoAsMSGP4CheckSum(bad.c_str())) +
                              " does not match the line's " + std::string(1, bad[68]) +
                              " (column 69); the set is kept");
}

// The block reader gives the list reader's sets in the list reader's order: by number and
// epoch, refused sets left out, names with the prefix.
TEST_F(Msgp4Ops, TheBlockReaderGivesTheListReadersSets) {
  // The file holds the later epoch first, then the earlier one, then a refused set and a good set
  // of number 00005. Sorted, that gives 00005, the epoch 08264 and the epoch 08265.
  std::string later1 = kIssL1, later2 = kIssL2;
  later1.replace(18, 14, "08265.00000000");
  std::string other1 = kIssL1, other2 = kIssL2;
  other1.replace(2, 5, "00005");
  other2.replace(2, 5, "00005");
  const auto sum = [](const std::string& l) { return WithSum(l.substr(0, 68)); };
  const std::string text = sum(later1) + "\n" + sum(later2) + "\n" + kIssL1 + "\n" + kIssL2 + "\n" +
                           sum(other1) + "\n" + "2 99999 garbage\n" + sum(other1) + "\n" +
                           sum(other2) + "\n";
  // These pointers stay valid through the second read, because the block reader fills its own
  // vector and list_ is not deleted until TearDown.
  const auto listed = Read(text, "p-");
  const int listWarnings = Warnings();
  ASSERT_EQ(listed.size(), 3u);
  std::vector<QoTTle> block;
  QoErr err = 0;
  QoAsMSGP4ReadTleBlock(Write("sets.tle", text).c_str(), "p-", block, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(listWarnings, 1);               // the set whose second line is another's
  EXPECT_EQ(Warnings(), 2 * listWarnings);  // the same refusal said again
  ASSERT_EQ(block.size(), listed.size());
  for (size_t i = 0; i < block.size(); ++i) {
    EXPECT_EQ(block[i].name, listed[i]->name) << i;
    // Compares the whole arrays, so the bytes behind the terminator have to agree as well.
    EXPECT_EQ(std::memcmp(&block[i].line1, listed[i]->line1, sizeof block[i].line1), 0) << i;
    EXPECT_EQ(std::memcmp(&block[i].line2, listed[i]->line2, sizeof block[i].line2), 0) << i;
  }
  EXPECT_EQ(block[0].name, "p-00005");
  EXPECT_NE(std::string(block[2].line1).find("08265"), std::string::npos);  // the later epoch last
  // The vector still holds three sets from the call before. A file that cannot be opened must
  // leave it empty, so that old sets are not taken for new ones.
  QoAsMSGP4ReadTleBlock("/nonexistent/sets.tle", nullptr, block, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_TLE_FILE));
  EXPECT_TRUE(block.empty());
}

// Readers sharing the checks of a catalogue's sets: what each keeps of its share, taken
// together, is the list reader's sets in its order, and their faults posted together are its
// warnings in its order, whichever reader found them; every reader pairs every set's lines.
TEST_F(Msgp4Ops, ReadersSharingTheChecksGiveTheListReadersSetsAndWarnings) {
  const auto sum = [](const std::string& l) { return WithSum(l.substr(0, 68)); };
  const auto numbered = [&](std::string l, const char* n) { return sum(l.replace(2, 5, n)); };
  std::string badSum = numbered(kIssL2, "00007");
  badSum[68] = static_cast<char>('0' + (badSum[68] - '0' + 1) % 10);
  std::string badEpoch = kIssL1;
  badEpoch.replace(18, 5, "08X65");
  std::string badMotion = kIssL2;
  badMotion.replace(52, 4, "1x.7");
  const std::string text =
      numbered(kIssL1, "00009") + "\n" + numbered(kIssL2, "00009") + "\n" +  // unsorted
      numbered(kIssL1, "00007") + "\n" + badSum + "\n" +                     // kept, warned
      sum(badEpoch) + "\n" + kIssL2 + "\n" +                                 // skipped
      numbered(kIssL1, "00003") + "\n" +                                     // its line 2 lost:
      numbered(kIssL1, "00004") + "\n" + numbered(kIssL2, "00004") + "\n" +  // this line paired
      numbered(kIssL1, "00005") + "\n" + sum(badMotion) + "\n" +             // another number
      kIssL1 + "\n" + sum(badMotion) + "\n" +                                // skipped
      kIssL1 + "\n" + kIssL2 + "\n" + numbered(kIssL1, "00002") + "\n";      // last, unpaired
  const auto listed = Read(text, "p-");
  const std::vector<std::string> listWarnings = said_;
  ASSERT_EQ(listed.size(), 4u);
  ASSERT_EQ(listWarnings.size(), 6u);
  const std::string path = Write("sets.tle", text);
  for (size_t size : {1u, 2u, 3u, 7u}) {
    SCOPED_TRACE("readers " + std::to_string(size));
    std::vector<std::vector<QoTTle*>> sets(size);
    std::vector<QoAsTleNote> notes;
    for (size_t rank = 0; rank < size; ++rank) {
      std::vector<QoAsTleNote> mine;
      QoErr err = 0;
      QoAsMSGP4ReadTleShare(path.c_str(), "p-", size, rank, sets[rank], mine, err);
      EXPECT_EQ(err, 0u);
      // the pairing's faults from one reader, the fields' of each share from its own
      for (const QoAsTleNote& n : mine)
        if (!n.paired || rank == 0) notes.push_back(n);
    }
    for (size_t rank = 0; rank < size; ++rank) ASSERT_EQ(sets[rank].size(), sets[0].size());
    std::vector<const QoTTle*> kept;
    for (size_t i = 0; i < sets[0].size(); ++i) {
      // the others hold the set as paired, unchecked
      for (size_t rank = 0; rank < size; ++rank)
        if (rank != i % size) {
          EXPECT_NE(sets[rank][i], nullptr) << i;
        }
      if (sets[i % size][i]) kept.push_back(sets[i % size][i]);
    }
    EXPECT_EQ(sets[0].size(), 6u);  // every paired set, those refused by their checks among them
    ASSERT_EQ(kept.size(), listed.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i]->name, listed[i]->name) << i;
      EXPECT_STREQ(kept[i]->line1, listed[i]->line1) << i;
      EXPECT_STREQ(kept[i]->line2, listed[i]->line2) << i;
    }
    said_.clear();
    QoAsMSGP4PostTleNotes(path.c_str(), notes);
    EXPECT_EQ(said_, listWarnings);
    for (auto& share : sets)
      for (QoTTle* t : share) delete t;
  }
  std::vector<QoTTle*> none;
  std::vector<QoAsTleNote> notes;
  QoErr err = 0;
  QoAsMSGP4ReadTleShare("/nonexistent/sets.tle", nullptr, 2, 0, none, notes, err);
  EXPECT_EQ(err, static_cast<QoErr>(QO_AS_ERR_TLE_FILE));
  EXPECT_TRUE(none.empty());
}

// The element sets of the sample satellite database carry the check sums their lines add up
// to: reading them warns of nothing.
TEST_F(Msgp4Ops, TheSampleDatabasesSetsReadWithoutAWarning) {
  QoErr err = 0;
  QoAsMSGP4ReadTleFile(PYX_SOURCE_DATA_DIR "/PyxData/Databases/Satellite/pyxAllTLE.tce", "tle-",
                       &list_, err);
  EXPECT_EQ(err, 0u);
  EXPECT_GT(Entries(list_).size(), 30u);
  EXPECT_EQ(Warnings(), 0) << lastWarning_;
}

TEST_F(Msgp4Ops, DecodesAlphaFiveCatalogueNumbers) {
  const struct {
    const char* field;
    int32_t want;
  } cases[] = {{"25544", 25544},  {"   25", 25},     {"A0000", 100000}, {"H9999", 179999},
               {"J0001", 180001}, {"P1234", 231234}, {"Z9999", 339999}};
  for (const auto& c : cases) {
    std::string l = kIssL1;
    l.replace(2, 5, c.field);
    EXPECT_EQ(QoAsMSGP4CatalogNumber(l.c_str()), c.want) << c.field;
  }
  std::string a = kIssL1, b = kIssL2, a2 = kIssL1, b2 = kIssL2;
  a.replace(2, 5, "B1234");
  b.replace(2, 5, "B1234");
  a2.replace(2, 5, "A1234");
  b2.replace(2, 5, "A1234");
  const auto tles =
      Read(WithSum(a) + "\n" + WithSum(b) + "\n" + WithSum(a2) + "\n" + WithSum(b2) + "\n",
           "a-very-long-prefix-of-many-characters-");
  ASSERT_EQ(tles.size(), 2u);  // two satellites, not one merged as number 0
  // The file has B1234 first, but A1234 is 101234 and B1234 is 111234, so they change places. The
  // long prefix must appear in the name uncut.
  EXPECT_EQ(tles[0]->name, "a-very-long-prefix-of-many-characters-A1234");
  EXPECT_EQ(tles[1]->name, "a-very-long-prefix-of-many-characters-B1234");
}

// Epochs the model cannot count days from: the reader skips the set naming its line, the
// parser refuses it.
TEST_F(Msgp4Ops, EpochsOutsideAYearOfDaysAreRefused) {
  // Covers a day far too large, day 0, day 367, a negative field, a letter among the digits, a
  // number with an exponent, and day 366 of a year that has 365.
  const char* bad[] = {"06176433415.24", "98000.50000000", "98367.00000000", "-8001.00000000",
                       "9x001.00000000", "8e9           ", "21366.50000000", "00367.00000000"};
  for (const char* epoch : bad) {
    std::string l1 = kIssL1;
    l1.replace(18, 14, epoch);
    warnings_ = 0;
    // The good set shows that reading goes on around the bad one. The sum of the changed line is
    // renewed, so that the single warning can only concern the epoch.
    const auto tles = Read(kIssL1 + "\n" + kIssL2 + "\n" + WithSum(l1) + "\n" + kIssL2 + "\n");
    EXPECT_EQ(tles.size(), 1u) << epoch;
    EXPECT_EQ(Warnings(), 1) << epoch;
    EXPECT_NE(lastWarning_.find("sets.tle line 3"), std::string::npos) << lastWarning_;
    QoErr de = 0;
    QoUtListDelete(list_, de);
    // Cleared for the next round and for TearDown, which deletes whatever list_ still points to.
    list_ = nullptr;
    QoTTle tle{};
    strncpy(tle.line1, l1.c_str(), 79);
    strncpy(tle.line2, kIssL2.c_str(), 79);
    QoTTleElem el{};
    QoErr err = 0;
    QoAsMSGP4ParseTle(&tle, &el, err);
    // For 9x001 the test asks for a refusal by the reader alone; in the other cases the parser
    // must report an error as well.
    if (std::string(epoch) != "9x001.00000000") {
      EXPECT_NE(err, 0u) << epoch;
    }
  }
  // the last day of a leap year is a day
  std::string l1 = kIssL1;
  l1.replace(18, 14, "08366.99000000");
  EXPECT_EQ(Read(WithSum(l1) + "\n" + kIssL2 + "\n").size(), 1u);
  EXPECT_FALSE(QoAsMSGP4EpochValid(8e9));
  // day 366 only in a leap year: 1996, 2000 and 2048 have one, 1999 and 2021 not
  EXPECT_TRUE(QoAsMSGP4EpochValid(96366.999));
  // Without leading zeros this is year 00, day 366.5, and 2000 was a leap year.
  EXPECT_TRUE(QoAsMSGP4EpochValid(366.5));
  EXPECT_TRUE(QoAsMSGP4EpochValid(48366.5));
  EXPECT_FALSE(QoAsMSGP4EpochValid(99366.001));
  EXPECT_FALSE(QoAsMSGP4EpochValid(21366.5));
  // Day 365 of a common year lasts until just before 366.0, so the fraction belongs to a valid
  // day.
  EXPECT_TRUE(QoAsMSGP4EpochValid(21365.999));
}

// A field of the second line that the model cannot take skips the set, said with the file,
// the line, the field and its columns.
TEST_F(Msgp4Ops, SecondLineFieldsThatAreNoNumbersSkipTheSet) {
  // Each text is as wide as its field, so the columns behind it stay in place. The expected
  // message quotes the field without its outer blanks, hence "nan" for a padded nan and "" for an
  // empty field. The C library would read nan and 1e999 as a NaN and an infinity, so accepting
  // what it converts is not enough.
  const struct {
    int first;  // column, 1-based
    const char* text;
    const char* said;
  } kBad[] = {
      {9, "5x.6335 ", "the inclination \"5x.6335\" (columns 9 to 16) is no number"},
      {18, "        ", "the right ascension of the node \"\" (columns 18 to 25)"},
      {27, "00x7976", "the eccentricity \"00x7976\" (columns 27 to 33) is no number"},
      {27, "-007976", "the eccentricity \"-007976\""},
      {35, "nan     ", "the argument of perigee \"nan\""},
      {44, "1e999   ", "the mean anomaly \"1e999\""},
      {53, "00.00000000",
       "the mean motion \"00.00000000\" (columns 53 to 63) is no number of revolutions a day above "
       "0"},
  };
  for (const auto& b : kBad) {
    std::string l2 = kIssL2;
    // Turns the 1-based column of the table into a zero-based offset.
    l2.replace(b.first - 1, std::strlen(b.text), b.text);
    warnings_ = 0;
    const auto tles = Read(kIssL1 + "\n" + kIssL2 + "\n" + kIssL1 + "\n" + WithSum(l2) + "\n");
    EXPECT_EQ(tles.size(), 1u) << b.text;
    EXPECT_EQ(Warnings(), 1) << b.text << ": " << lastWarning_;
    EXPECT_NE(lastWarning_.find("sets.tle line 4: " + std::string(b.said)), std::string::npos)
        << lastWarning_;
    EXPECT_NE(lastWarning_.find("the set is skipped"), std::string::npos) << lastWarning_;
    QoErr de = 0;
    QoUtListDelete(list_, de);
    list_ = nullptr;
  }
}

// A field of the first line that the model cannot take skips the set, said with the file,
// the line, the field and its columns; the counters the model does not use and a check sum
// that is no digit are said too, and the set is kept.
TEST_F(Msgp4Ops, FirstLineFieldsAndCountersAreSaidWithTheirPlace) {
  // Fields the model needs lose the set, while the element set number, the revolution number and
  // the check sum only cause a warning. The flag kept tells the two apart and decides both the
  // number of sets and the end of the message.
  const struct {
    int line;   // 1 or 2
    int first;  // column, 1-based
    const char* text;
    const char* said;
    bool kept;
  } kBad[] = {
      {1, 19, "08264.5178252x",
       "the epoch \"08264.5178252x\" is no two-digit year and day of that year", false},
      {1, 34, " .0000x182",
       "the first derivative of the mean motion \".0000x182\" (columns 34 to 43) is no number",
       false},
      {1, 34, "          ", "the first derivative of the mean motion \"\" (columns 34 to 43)",
       false},
      {1, 34, "       nan", "the first derivative of the mean motion \"nan\"", false},
      {1, 45, " 0x000-0",
       "the second derivative of the mean motion \"0x000-0\" (columns 45 to 52) is no mantissa",
       false},
      {1, 45, " 00000*0", "the second derivative of the mean motion \"00000*0\"", false},
      {1, 54, "-11606-x",
       "the drag term (BSTAR) \"-11606-x\" (columns 54 to 61) is no mantissa and exponent", false},
      {1, 54, "*11606-4", "the drag term (BSTAR) \"*11606-4\"", false},
      {1, 65, " 29x", "the element set number \"29x\" (columns 65 to 68) is no number", true},
      {2, 64, "5635x", "the revolution number \"5635x\" (columns 64 to 68) is no number", true},
      {1, 69, "x", "the check sum \"x\" (column 69) is no digit", true},
  };
  for (const auto& b : kBad) {
    SCOPED_TRACE(b.text);
    std::string l1 = kIssL1, l2 = kIssL2;
    // A reference, so the change below lands in the line that is written to the file.
    std::string& l = b.line == 1 ? l1 : l2;
    l.replace(b.first - 1, std::strlen(b.text), b.text);
    // A new sum keeps a second warning away. The case for column 69 is left alone, since WithSum
    // would replace the very character under test.
    if (b.first < 69) l = WithSum(l.substr(0, 68));
    warnings_ = 0;
    const auto tles = Read(kIssL1 + "\n" + kIssL2 + "\nNAME\n" + l1 + "\n" + l2 + "\n");
    EXPECT_EQ(tles.size(), b.kept ? 2u : 1u);
    EXPECT_EQ(Warnings(), 1) << lastWarning_;
    const std::string where = "sets.tle line " + std::to_string(b.line == 1 ? 4 : 5) + ": ";
    EXPECT_NE(lastWarning_.find(where + b.said), std::string::npos) << lastWarning_;
    EXPECT_NE(lastWarning_.find(b.kept ? "the set is kept" : "the set is skipped"),
              std::string::npos)
        << lastWarning_;
    QoErr de = 0;
    QoUtListDelete(list_, de);
    list_ = nullptr;
  }
  // the forms the fields are written in read without a word
  const char* kGood[][2] = {
      {" .00000000", " 00000+0"}, {"+.00002182", "+12345-6"}, {"-.00002182", "        "}};
  for (const auto& g : kGood) {
    std::string l1 = kIssL1;
    l1.replace(33, 10, g[0]);
    // The second form goes into both the second derivative and the drag term. Both may be blank,
    // unlike the first derivative, whose blank field is refused in the table above.
    l1.replace(44, 8, g[1]);
    l1.replace(53, 8, g[1]);
    warnings_ = 0;
    EXPECT_EQ(Read(WithSum(l1.substr(0, 68)) + "\n" + kIssL2 + "\n").size(), 1u) << g[0];
    EXPECT_EQ(Warnings(), 0) << lastWarning_;
    QoErr de = 0;
    QoUtListDelete(list_, de);
    list_ = nullptr;
  }
}

TEST_F(Msgp4Ops, ErrorsOfTheReaderParserAndCopy) {
  // A marker address that is only compared, never followed: a failed read must leave the caller's
  // pointer as it was.
  QoTList* untouched = reinterpret_cast<QoTList*>(0x1234);
  QoErr err = 0;
  QoAsMSGP4ReadTleFile("/nonexistent/none.tle", nullptr, &untouched, err);
  EXPECT_EQ(err, QO_AS_ERR_TLE_FILE);
  EXPECT_EQ(untouched, reinterpret_cast<QoTList*>(0x1234));
  QoTTleElem e{};
  QoAsMSGP4ParseTle(nullptr, &e, err);
  EXPECT_EQ(err, QO_AS_ERR_MISSING_INPUT);
  EXPECT_EQ(QoAsMSGP4CopyTle(nullptr, err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_MISSING_INPUT);
  QoAsMSGP4TleFree(nullptr, err);
  // err still held the code of the failed copy, so this shows that freeing null succeeds and
  // resets the code.
  EXPECT_EQ(err, 0u);
  // One post each from the reader, the parser and the copy; freeing null posts nothing.
  EXPECT_EQ(posts_.errors(), 3);
  QoTTle t{};
  t.name = "x";
  strcpy(t.line1, kIssL1.c_str());
  // The copy is an object of its own that the caller has to release with QoAsMSGP4TleFree, while t
  // lives on the stack.
  QoTTle* c = QoAsMSGP4CopyTle(&t, err);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name, "x");
  EXPECT_STREQ(c->line1, t.line1);
  QoAsMSGP4TleFree(c, err);
}

// ---- the run

QoTTleElem Elements(const std::string& l1, const std::string& l2, double start, double stop,
                    double step) {
  // Parses the set, then overwrites epoch, second and third with the start, stop and step of the
  // run in seconds. These three fields are how the grid reaches QoAsMSGP4Eval, so they must be set
  // after the parse.
  QoTTle t{};
  strncpy(t.line1, l1.c_str(), 79);
  strncpy(t.line2, l2.c_str(), 79);
  QoTTleElem e{};
  QoErr err = 0;
  QoAsMSGP4ParseTle(&t, &e, err);
  e.epoch = start;
  e.second = stop;
  e.third = step;
  return e;
}

// What one run gave back: times in t, three components per state in r and v, the count and the
// error code.
struct States {
  std::vector<double> t, r, v;
  int32_t count = 0;
  QoErr err = 0;
};

// Runs the model with room for the given number of states. The buffers are four states longer and
// filled with -7, so a test can see which slots were written, and a room of 0 still passes real
// memory.
States Eval(QoTTleElem e, int32_t room) {
  States o;
  o.t.assign(room + 4, -7.0);  // guard slots beyond the room
  o.r.assign(3 * (room + 4), -7.0);
  o.v.assign(3 * (room + 4), -7.0);
  // Goes in as the room available and comes back as the number of states written.
  o.count = room;
  QoAsMSGP4Eval(&e, o.t.data(), o.r.data(), o.v.data(), &o.count, 0, o.err);
  return o;
}

class Msgp4Run : public ::testing::Test {
 protected:
  void TearDown() override {
    // The model and the progress hook are set by free functions and would otherwise carry over
    // into the next test.
    QoAsMSGP4SetModel(nullptr, nullptr);
    QoAsMSGP4SetProgress(nullptr);
  }
  QoUtErrorRecorder posts_;
};

TEST_F(Msgp4Run, TimeGrids) {
  // A stop that is no whole number of steps away is added as a last, shorter step: 0 to 150 by 60
  // gives 0, 60, 120, 150. An overshoot of 3e-8 s is 5e-10 min, below the limit of 1e-6 min, and
  // adds no time. A start after the stop gives just the two ends.
  const struct {
    const char* what;
    double start, stop, step;
    std::vector<double> times;
  } cases[] = {
      {"start equal to stop", 60, 60, 60, {60}},
      {"last step shortened", 0, 150, 60, {0, 60, 120, 150}},
      {"landing within 1e-6 min of the stop", 0, 120.00000003, 60, {0, 60, 120}},
      {"start after stop", 200, 100, 60, {200, 100}},
  };
  for (const auto& c : cases) {
    const int32_t n = QoAsMSGP4GridCount(c.start, c.stop, c.step);
    EXPECT_EQ(n, static_cast<int32_t>(c.times.size())) << c.what;
    States o = Eval(Elements(kIssL1, kIssL2, c.start, c.stop, c.step), n);
    EXPECT_EQ(o.err, 0u) << c.what;
    ASSERT_EQ(o.count, n) << c.what;
    for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(o.t[i], c.times[i], 1e-9) << c.what;
    // The slot after the last state is still the guard value, so the run wrote no more than it
    // counted.
    EXPECT_EQ(o.t[n], -7.0) << c.what;
  }
}

TEST_F(Msgp4Run, RefusesBadStepsAndTooLittleRoom) {
  const struct {
    const char* what;
    double start, stop, step;
    int32_t room;
    QoErr err;
  } cases[] = {
      {"zero step", 0, 600, 0, 100, QO_AS_ERR_MISSING_INPUT},
      {"negative step", 0, 600, -60, 100, QO_AS_ERR_MISSING_INPUT},
      {"negative step, start after stop", 600, 0, -60, 100, QO_AS_ERR_MISSING_INPUT},
      {"not a number", 0, NAN, 60, 100, QO_AS_ERR_MISSING_INPUT},
      // the old rule, (stop - start) / step + 2, gives 0 here while the run writes two
      {"start after stop, room by the old rule", 600, 0, 60, 0, QO_AS_ERR_MISSING_OUTPUT},
      {"room one short", 0, 600, 60, 10, QO_AS_ERR_MISSING_OUTPUT},
  };
  for (const auto& c : cases) {
    States o = Eval(Elements(kIssL1, kIssL2, c.start, c.stop, c.step), c.room);
    EXPECT_EQ(o.err, c.err) << c.what;
    // The check has to come before the first state is written. A run from 0 to 600 by 60 needs 11
    // states, so a room of 10 is refused outright and not partly filled.
    EXPECT_EQ(o.t[0], -7.0) << c.what;  // nothing written
  }
  EXPECT_EQ(posts_.errors(), 6);
  States o;
  int32_t n = 1;
  QoErr err = 0;
  QoAsMSGP4Run(nullptr, o.t.data(), o.r.data(), o.v.data(), &n, 0, err);
  EXPECT_EQ(err, QO_AS_ERR_MISSING_INPUT);  // posted, no box
  EXPECT_EQ(posts_.errors(), 7);
}

TEST_F(Msgp4Run, EveryStateIsTestedForLyingInsideTheEarth) {
  // a heavy-drag set that falls below the surface after its first state
  std::string l1 = WithSum("1 22312U 93002D   06094.46235912  .99999999  81888-5  49949-3 0  395");
  std::string l2 = WithSum("2 22312  62.1486  77.4698 0308723 267.9229  88.7392 15.95744531 9878");
  // 86400 / 600 + 1 = 145 states if the orbit lasted the whole day.
  const int32_t n = QoAsMSGP4GridCount(0, 86400, 600);
  States o = Eval(Elements(l1, l2, 0, 86400, 600), n);
  EXPECT_EQ(o.err, QO_AS_ERR_SGP4);
  // Stops the test here if no second state was reached, since the loop below would then prove
  // little.
  ASSERT_GT(o.count, 1);
  ASSERT_LT(o.count, n);
  for (int32_t i = 0; i < o.count; ++i) {
    const double r = std::hypot(o.r[3 * i], o.r[3 * i + 1], o.r[3 * i + 2]);
    EXPECT_GE(r, 6378135.0) << i;
    EXPECT_TRUE(std::isfinite(o.v[3 * i])) << i;
  }
  // The state that failed is not left in the buffer: its slot still has the guard value.
  EXPECT_EQ(o.t[o.count], -7.0);
  EXPECT_EQ(posts_.errors(), 1);
  // the first state inside: no states
  std::string low = l2;
  // 17.5 revolutions a day mean a semi-major axis of about 6267 km, less than the earth's radius
  // of 6378 km, so even the state at time 0 lies inside.
  low.replace(52, 11, "17.50000000");
  States first = Eval(Elements(l1, WithSum(low), 0, 600, 60), 11);
  EXPECT_EQ(first.err, QO_AS_ERR_SGP4);
  EXPECT_EQ(first.count, 0);
}

// A run forms several times together; each of its states must be the one a run of that time
// alone gives, to the bit, whichever place in a group the time takes, and a run that fails
// keeps exactly the states before the failure; in both forms of the model, whose Kepler
// solutions end on different tests.
struct GridSet {
  const char* what;
  std::string l1, l2;
};
const GridSet kGridSets[] = {
    {"near Earth", kIssL1, kIssL2},
    {"half-day resonance",
     WithSum("1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   81"),
     WithSum("2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656")},
    {"one-day resonance, Lyddane's node",
     WithSum("1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  219"),
     WithSum("2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  489")},
    {"falls inside the Earth",
     WithSum("1 22312U 93002D   06094.46235912  .99999999  81888-5  49949-3 0  395"),
     WithSum("2 22312  62.1486  77.4698 0308723 267.9229  88.7392 15.95744531 9878")},
};

TEST_F(Msgp4Run, EachStateOfAGridIsThatOfItsTimeAlone) {
  const auto& sets = kGridSets;
  const struct {
    double start, stop, step;
  } grids[] = {{0, 0, 60}, {-3600, -3480, 60}, {0, 240, 60}, {60, 480, 60}, {-43200, 86400, 600}};
  for (const QoTMsgp4Form form : {QO_AS_MSGP4_REVISED, QO_AS_MSGP4_ORIGINAL}) {
    QoAsMSGP4SetForm(form);
    for (const auto& set : sets) {
      for (const auto& g : grids) {
        const int32_t n = QoAsMSGP4GridCount(g.start, g.stop, g.step);
        const std::string what = std::string(QoAsMSGP4FormName(form)) + ", " + set.what + " from " +
                                 std::to_string(g.start) + " s";
        const States grid = Eval(Elements(set.l1, set.l2, g.start, g.stop, g.step), n);
        int32_t alone = 0;
        for (int32_t i = 0; i < n; ++i, ++alone) {
          const double t = g.start + g.step * i;
          const States one = Eval(Elements(set.l1, set.l2, t, t, g.step), 1);
          if (one.err) break;
          ASSERT_LT(i, grid.count) << what << ", state " << i;
          EXPECT_EQ(grid.t[i], one.t[0]) << what << ", state " << i;
          for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(grid.r[3 * i + k], one.r[k]) << what << ", state " << i;
            EXPECT_EQ(grid.v[3 * i + k], one.v[k]) << what << ", state " << i;
          }
        }
        EXPECT_EQ(grid.count, alone) << what;
        EXPECT_EQ(grid.err, alone < n ? QO_AS_ERR_SGP4 : 0u) << what;
      }
    }
  }
}

// A set kept once runs every grid as a run of its own does, to the bit, in any order of the
// grids (the resonance integrator starts from the epoch each time), without initialising the
// model again; under another form than its own it is formed again for each run.
TEST_F(Msgp4Run, AKeptSetRunsAsItsOwnRunsWithOneInitialisation) {
  const struct {
    double start, stop, step;
  } grids[] = {{0, 0, 60},   {86400, 86400, 60},   {-3600, -3480, 60}, {43200, 43200, 60},
               {0, 240, 60}, {-43200, 86400, 600}, {60, 60, 60},       {6e11, 6e11, 60}};
  auto same = [](const States& a, const States& b) {
    return a.err == b.err && a.count == b.count && a.t == b.t && a.r == b.r && a.v == b.v;
  };
  auto kept = [](const QoTMsgp4Kept* k, double start, double stop, double step, int32_t room) {
    States o;
    o.t.assign(room + 4, -7.0);
    o.r.assign(3 * (room + 4), -7.0);
    o.v.assign(3 * (room + 4), -7.0);
    o.count = room;
    QoAsMSGP4KeptEval(k, start, stop, step, o.t.data(), o.r.data(), o.v.data(), &o.count, 0, o.err);
    return o;
  };
  int failures = 0;
  for (const QoTMsgp4Form form : {QO_AS_MSGP4_REVISED, QO_AS_MSGP4_ORIGINAL}) {
    const QoTMsgp4Form other =
        form == QO_AS_MSGP4_REVISED ? QO_AS_MSGP4_ORIGINAL : QO_AS_MSGP4_REVISED;
    for (const auto& set : kGridSets) {
      const std::string what = std::string(QoAsMSGP4FormName(form)) + ", " + set.what;
      QoAsMSGP4SetForm(form);
      QoErr err = 0;
      const QoTTleElem e = Elements(set.l1, set.l2, 0, 0, 60);
      const int64_t before = QoAsMSGP4Inits();
      QoTMsgp4Kept* k = QoAsMSGP4Keep(&e, err);
      ASSERT_NE(k, nullptr) << what;
      EXPECT_EQ(err, 0u) << what;
      EXPECT_EQ(QoAsMSGP4Inits() - before, 1) << what;
      for (const QoTMsgp4Form run : {form, other}) {
        QoAsMSGP4SetForm(run);
        for (const auto& g : grids) {
          const int32_t n = QoAsMSGP4GridCount(g.start, g.stop, g.step);
          const int64_t at = QoAsMSGP4Inits();
          const States mine = kept(k, g.start, g.stop, g.step, n);
          // its own form needs no initialisation, another one each run
          EXPECT_EQ(QoAsMSGP4Inits() - at, run == form ? 0 : 1) << what << " from " << g.start;
          const States own = Eval(Elements(set.l1, set.l2, g.start, g.stop, g.step), n);
          EXPECT_TRUE(same(mine, own))
              << what << " under " << QoAsMSGP4FormName(run) << " from " << g.start;
          failures += mine.err != 0;
        }
      }
      QoAsMSGP4KeptFree(k);
    }
  }
  // the integrator's limit and the decaying set fail, as their own runs do
  EXPECT_GT(failures, 0);
  QoAsMSGP4SetForm(QO_AS_MSGP4_REVISED);
  const int32_t posted = posts_.errors();
  QoErr err = 0;
  EXPECT_EQ(QoAsMSGP4Keep(nullptr, err), nullptr);
  EXPECT_EQ(err, QO_AS_ERR_MISSING_INPUT);
  EXPECT_EQ(kept(nullptr, 0, 0, 60, 1).err, QO_AS_ERR_MISSING_INPUT);
  const QoTTleElem e = Elements(kIssL1, kIssL2, 0, 0, 60);
  QoTMsgp4Kept* k = QoAsMSGP4Keep(&e, err);
  EXPECT_EQ(kept(k, 0, 600, 60, 10).err, QO_AS_ERR_MISSING_OUTPUT);  // one short
  EXPECT_EQ(kept(k, 0, 600, 0, 11).err, QO_AS_ERR_MISSING_INPUT);
  EXPECT_EQ(posts_.errors() - posted, 4);
  QoAsMSGP4KeptFree(k);
  QoAsMSGP4KeptFree(nullptr);
}

// The resonance integrator walks from the epoch in half days: a time a million years away
// fails at once instead of stepping for ever.
TEST_F(Msgp4Run, ADeepSpaceTimeBeyondTheIntegratorsReachFails) {
  const std::string l1 =
      WithSum("1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   81");
  const std::string l2 =
      WithSum("2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656");
  States near = Eval(Elements(l1, l2, 0, 3600, 600), 7);
  EXPECT_EQ(near.err, 0u);
  EXPECT_EQ(near.count, 7);
  // 6e11 s is almost 14 million steps of 43200 s, so the run has to be refused and not walked.
  States far = Eval(Elements(l1, l2, 6e11, 6e11 + 600, 600), 2);
  EXPECT_EQ(far.err, QO_AS_ERR_SGP4);
  EXPECT_EQ(far.count, 0);
  // A value that is no valid epoch is treated like 0, and a null state is allowed when only the
  // angle is wanted.
  EXPECT_DOUBLE_EQ(QoAsMSGP4ThetaG(nullptr, 8e9), QoAsMSGP4ThetaG(nullptr, 0.0));
}

TEST_F(Msgp4Run, ModelChoiceClampsAndUnits) {
  // 6.4 rev/day is a period of exactly 225 minutes by the mean motion as read
  std::string deep = kIssL2;
  deep.replace(52, 11, " 6.40000000");
  deep.replace(26, 7, "0000000");
  // 1440 / 6.4 = 225 minutes, the limit between the near-earth and the deep-space model, so the
  // choice depends on which mean motion is tested.
  QoTTleElem e = Elements(kIssL1, WithSum(deep), 0, 0, 60);
  QoAsMSGP4SetForm(QO_AS_MSGP4_ORIGINAL);
  States stored = Eval(e, 1);
  ASSERT_EQ(stored.err, 0u);
  QoTMsgp4Options o{};
  o.revModelChoice = true;  // chosen on the recovered mean motion instead: near Earth
  QoAsMSGP4SetModel(&QoAsMSGP4StoredConsts(), &o);
  States nearEarth = Eval(e, 1);
  // A difference of more than a metre in x shows that the option really led to the other model.
  EXPECT_GT(std::fabs(nearEarth.r[0] - stored.r[0]), 1.0);
  // zero eccentricity runs with 1e-5
  QoAsMSGP4SetForm(QO_AS_MSGP4_ORIGINAL);
  // e has an eccentricity of 0. If it is raised to 1e-5 inside, writing 1e-5 outright must give
  // the same position.
  QoTTleElem e5 = e;
  e5.ecc = 1e-5;
  States clamped = Eval(e5, 1);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(stored.r[k], clamped.r[k]);
  // inclination 0 runs with 1e-4 rad, 180 degrees with pi - 1e-4
  const struct {
    // Inclinations are given in degrees, so the limits in radians are divided by 0.0174532925:
    // 0.0001 rad is about 0.00573 degrees.
    double incl, same;
  } incl[] = {{0.0, 0.0001 / 0.0174532925}, {180.0, 3.141492653589793 / 0.0174532925}};
  for (const auto& c : incl) {
    QoTTleElem a = e, b = e;
    a.incl = c.incl;
    b.incl = c.same;
    States ra = Eval(a, 1), rb = Eval(b, 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ra.r[k], rb.r[k], 1e-6) << c.incl;
  }
  // metres: the radius of a near-circular orbit of 15.72 rev/day is about 6725 km
  States iss = Eval(Elements(kIssL1, kIssL2, 0, 0, 60), 1);
  const double r = std::hypot(iss.r[0], iss.r[1], iss.r[2]);
  EXPECT_NEAR(r, 6.72e6, 0.03e6);
  // A circular orbit at 6725 km has a speed of sqrt(3.986e14 / 6.725e6), about 7.70e3 m/s, so a
  // result in kilometres a second would fail.
  EXPECT_NEAR(std::hypot(iss.v[0], iss.v[1], iss.v[2]), 7.7e3, 0.1e3);
}

TEST_F(Msgp4Run, SiderealAngleAndItsYears) {
  QoTMsgp4State s{};
  // 1970 January 1, 0h: 7306 days since 1950 January 0
  QoAsMSGP4ThetaG(&s, 70001.0);
  // 20 years of 365 days are 7300, the leap days of 1952 to 1968 add 5, and counting from January
  // 0 adds 1.
  EXPECT_DOUBLE_EQ(s.ds50, 7306.0);
  const double th = QoAsMSGP4ThetaG(&s, 0.0 + 00001.0);
  EXPECT_GE(th, 0.0);
  EXPECT_LT(th, 6.283185307176);
  QoAsMSGP4SetForm(QO_AS_MSGP4_ORIGINAL);  // the stored pi and its multiples
  // The sine comes first and the cosine second. The result lies between 0 and two pi, not between
  // -pi and pi: (-1, 0) gives three quarters of a turn. Two zeros give 0.
  EXPECT_DOUBLE_EQ(QoAsMSGP4Actan(0.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(QoAsMSGP4Actan(1.0, 0.0), 1.5707963268);
  EXPECT_DOUBLE_EQ(QoAsMSGP4Actan(-1.0, 0.0), 4.7123889804);
  EXPECT_NEAR(QoAsMSGP4Actan(-1.0, -1.0), 1.25 * M_PI, 1e-9);
  // A negative angle is raised by a full turn, so -0.5 becomes about 5.783.
  EXPECT_NEAR(QoAsMSGP4Fmod2p(-0.5), 6.2831853072 - 0.5, 1e-12);
}

// Globals because the progress hook is a plain function pointer with no place for a test's own
// data. A test sets both before its run.
int g_calls = 0;
int g_cancelAt = 0;
QoErr Progress(int32_t percent, int32_t reserved) {
  EXPECT_EQ(reserved, 0);
  EXPECT_LE(percent, 80);
  // A value other than 0 asks the run to stop. The count is raised before it is compared and so
  // starts at 1, which means that a g_cancelAt of 0 never cancels.
  return ++g_calls == g_cancelAt ? 1001 : 0;
}

TEST_F(Msgp4Run, ReportsProgressAndStopsOnCancel) {
  QoAsMSGP4SetProgress(&Progress);
  g_calls = 0;
  g_cancelAt = 0;
  // 600 / 60 + 1 = 11 states: one call before the first and ten after the others but the last.
  States o = Eval(Elements(kIssL1, kIssL2, 0, 600, 60), 11);
  EXPECT_EQ(o.err, 0u);
  EXPECT_EQ(g_calls, 11);  // before the first state and after each but the last
  g_calls = 0;
  g_cancelAt = 3;
  States c = Eval(Elements(kIssL1, kIssL2, 0, 600, 60), 11);
  EXPECT_EQ(c.err, QO_AS_ERR_MISSING_OUTPUT);
  // After a cancel the count still holds the room passed in, so it does not tell how many states
  // were formed; a caller has to look at the error code first.
  EXPECT_EQ(c.count, 11);  // count out not set
}

}  // namespace
