// The checks of a spread close-approach run's catalogue, as process 0 reads what each process
// sent of its share: valid messages read back to their faults and counts; thousands of seeded
// mutants of them (bits flipped, cut short, counts and lengths huge, negative or past the end)
// either read into counts no process's share exceeds and faults on lines of a file, or are
// refused naming the process that sent them, the faults gathered so far left as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addons/catalog/QoCaCloseApp.h"
#include "fuzz/ExchangeFuzzSupport.h"
#include "support/PyxTestMutate.h"

namespace {

TEST(ShareNotes, ValidMessagesReadAsSent) {
  // three processes of a catalogue of ten sets: shares of 4, 3 and 3
  const std::vector<QoAsTleNote> sent = pyxexchange::NotesSent();
  const std::vector<std::vector<uint8_t>> all = {QoCaPackShareNotes(4, {}),
                                                 QoCaPackShareNotes(3, sent),
                                                 QoCaPackShareNotes(0, {{30, false, "last"}})};
  std::vector<QoAsTleNote> notes = {{1, false, "mine"}};
  uint64_t total = 0;
  size_t failed = 9;
  std::string why;
  ASSERT_TRUE(QoCaReadShareNotes(all, 0, 10, notes, total, failed, why)) << why;
  EXPECT_EQ(total, 7u);
  // this process's own stay as they were; the others' follow in rank order, the paired one
  // (which every process finds alike) not sent
  std::vector<std::pair<long, std::string>> got;
  for (const QoAsTleNote& n : notes) {
    EXPECT_FALSE(n.paired);
    got.emplace_back(n.line, n.text);
  }
  const std::vector<std::pair<long, std::string>> want = {
      {1, "mine"}, {4, sent[0].text}, {9, sent[1].text}, {13, ""}, {30, "last"}};
  EXPECT_EQ(got, want);
  for (const auto& seed : pyxexchange::NoteSeeds())
    EXPECT_EQ(pyxexchange::CheckShareNotes(seed.data(), seed.size()), "");
}

TEST(ShareNotes, MessagesThatDoNotHoldAreRefusedNamingTheirProcess) {
  const auto valid = QoCaPackShareNotes(1, {{5, false, "a fault"}});
  auto withWord = [&](size_t at, uint64_t v, size_t width) {
    std::vector<uint8_t> b = valid;
    for (size_t k = 0; k < width; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    return b;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"nothing", {}, "ends before the number of its sets"},
      {"more sets kept than its share", withWord(0, 4, 8), "kept 4 sets of a share of 3"},
      {"a count of sets that is negative", withWord(0, ~uint64_t{0}, 8), "of a share of 3"},
      {"a fault of line 0", withWord(8, 0, 8), "of line 0"},
      {"a fault of a negative line", withWord(8, ~uint64_t{0}, 8), "of line -1"},
      {"a text longer than the message", withWord(16, 8, 4), "cut short"},
      {"a text of 4 GiB", withWord(16, 0xFFFFFFFF, 4), "cut short"},
      {"cut in a fault", std::vector<uint8_t>(valid.begin(), valid.end() - 10), "cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::vector<uint8_t>> all = {QoCaPackShareNotes(4, {}), c.bytes,
                                                   QoCaPackShareNotes(3, {})};
    std::vector<QoAsTleNote> notes = {{1, false, "mine"}};
    uint64_t total = 0;
    size_t failed = 9;
    std::string why;
    EXPECT_FALSE(QoCaReadShareNotes(all, 0, 10, notes, total, failed, why));
    EXPECT_EQ(failed, 1u);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_EQ(pyxexchange::CheckShareNotes(c.bytes.data(), c.bytes.size()), "");
  }
}

TEST(ShareNotes, MutantsReadWithinTheShareOrAreRefused) {
  constexpr size_t kMutantsPerSeed = 1000;
  pyxtest::Mutator mutate(0x5eed0117);
  pyxtest::LargestAllocation largest;
  size_t cases = 0, read = 0;
  for (const auto& seed : pyxexchange::NoteSeeds())
    for (size_t k = 0; k < kMutantsPerSeed; ++k) {
      const pyxtest::Mutant m = mutate.Next(seed);
      ++cases;
      EXPECT_EQ(pyxexchange::CheckShareNotes(m.bytes.data(), m.bytes.size()), "") << m.what;
      const std::vector<std::vector<uint8_t>> all = {QoCaPackShareNotes(4, {}), m.bytes,
                                                     QoCaPackShareNotes(3, {})};
      std::vector<QoAsTleNote> notes;
      uint64_t total = 0;
      size_t failed = 0;
      std::string why;
      read += QoCaReadShareNotes(all, 0, 10, notes, total, failed, why);
    }
  EXPECT_EQ(cases, 3 * kMutantsPerSeed);
  EXPECT_GT(read, 0u);
  EXPECT_LT(read, cases);
  if (largest.Known()) {
    EXPECT_GT(largest.Bytes(), 0u);  // the watch saw the readers' own allocations
    EXPECT_LT(largest.Bytes(), size_t{1} << 20);
  }
}

}  // namespace
