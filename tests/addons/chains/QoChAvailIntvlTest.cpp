// The "Intervals" availability type: its entry lines read back, the words that end an entry
// or are passed over, and the copies the matrix keeps apart from the type data.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "addons/chains/QoChAvailIntvl.h"
#include "core/QoUtList.h"
#include "time/QoUtInterval.h"

namespace {

using Spans = std::vector<std::pair<double, double>>;

FILE* FromText(const std::string& s) {
  FILE* f = std::tmpfile();
  std::fputs(s.c_str(), f);
  std::rewind(f);
  return f;
}

Spans OfChAvailIntvl(const QoTList* l) {
  Spans out;
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(l->entries[i]);
    out.emplace_back(iv->start, iv->stop);
  }
  return out;
}

std::string Rest(FILE* f) {
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

// Each entry as the chain file holds it after "MatrixEntryData r c", then what follows it.
TEST(QoChAvailIntvl, EntriesReadTheirPairsAndStopAtTheirEnd) {
  struct Case {
    const char* text;
    Spans spans;
    const char* after;  // left unread for the file reader
  };
  const Case cases[] = {
      {"Begin Intervals\n100.000000\t200.500000\n0.000000\t50.000000\nEnd Intervals\nEND Matrix\n",
       {{0, 50}, {100, 200.5}},
       "\nEND Matrix\n"},
      // any case; pairs across lines; other words and negative starts skip their line
      {"begin intervals\n# note 1 2\n10\n20 -5 7\nsome words 3 4\n-1 2\n30 40\nend INTERVALS more",
       {{10, 20}, {30, 40}},
       " more"},
      // an End of something else is passed over
      {"Begin Intervals\n1 2 End Matrix\n3 4\nEnd Intervals\n", {{1, 2}, {3, 4}}, "\n"},
      // a start whose stop is missing does not swallow the entry's end
      {"Begin Intervals\n5 End Intervals\nX", {}, "\nX"},
      // a start that is not a whole number skips its line
      {"Begin Intervals\n12abc 20\n7 8\nEnd Intervals", {{7, 8}}, ""},
      // the stream ends without End Intervals: what was read is kept
      {"Begin Intervals\n1 2\n3", {{1, 2}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QoErr err = 0;
    auto* list = static_cast<QoTList*>(QoChIntvlAvailNew(0, err));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0);
    FILE* f = FromText(c.text);
    QoChIntvlAvailLoad(f, list);
    EXPECT_EQ(OfChAvailIntvl(list), c.spans);
    EXPECT_EQ(Rest(f), c.after);
    std::fclose(f);
    QoChIntvlAvailFree(list, err);
    EXPECT_EQ(err, 0u);
  }
}

TEST(QoChAvailIntvl, SavedLinesReadBackAndCopiesStandApart) {
  QoErr err = 0;
  auto* list = static_cast<QoTList*>(QoChIntvlAvailNew(0, err));
  FILE* in = FromText("Begin Intervals\n86400.25 90000\n0 3600.125\nEnd Intervals\n");
  QoChIntvlAvailLoad(in, list);
  std::fclose(in);
  FILE* out = std::tmpfile();
  QoChIntvlAvailSave(out, list, err);
  EXPECT_EQ(err, 0u);
  std::rewind(out);
  EXPECT_EQ(Rest(out), "0.000000\t3600.125000\n86400.250000\t90000.000000\n");
  // read back inside the lines the chain file puts around them
  std::rewind(out);
  std::string text = "Begin Intervals\n" + Rest(out) + "End Intervals\n";
  std::fclose(out);
  auto* back = static_cast<QoTList*>(QoChIntvlAvailNew(0, err));
  in = FromText(text);
  QoChIntvlAvailLoad(in, back);
  std::fclose(in);
  EXPECT_EQ(OfChAvailIntvl(back), OfChAvailIntvl(list));

  // the copy and the answered intervals are lists of their own
  auto* copy = static_cast<QoTList*>(QoChIntvlAvailCopy(list, 0, err));
  QoTList* avail = QoChIntvlAvailIntervals(0, 0, list, err);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(avail, nullptr);
  EXPECT_NE(copy, list);
  EXPECT_NE(copy->entries[0], list->entries[0]);
  EXPECT_NE(avail->entries[0], list->entries[0]);
  QoChIntvlAvailFree(list, err);
  EXPECT_EQ(OfChAvailIntvl(copy), (Spans{{0, 3600.125}, {86400.25, 90000}}));
  EXPECT_EQ(OfChAvailIntvl(avail), OfChAvailIntvl(copy));
  EXPECT_EQ(QoUtIntervalListContains(4000, avail, err), 0);
  EXPECT_EQ(QoUtIntervalListContains(86500, avail, err), 1);
  for (QoTList* l : {copy, avail, back}) QoChIntvlAvailFree(l, err);
  // no type data: nothing to answer or copy
  EXPECT_EQ(QoChIntvlAvailIntervals(0, 0, nullptr, err), nullptr);
  EXPECT_EQ(QoChIntvlAvailCopy(nullptr, 0, err), nullptr);
  QoChIntvlAvailFree(nullptr, err);
  EXPECT_EQ(err, 0u);
}

}  // namespace
