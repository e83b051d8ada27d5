// The Access class's own methods: its block of the access file, its reaction to changes of
// its ends, the time period, step and epoch shift, and bulk removal.
#include <cstdio>
#include <fstream>

#include "AccObjTestTree.h"
#include "core/QoDbVersnOps.h"

namespace ivtest {
namespace {

// Takes access objects between pairs of satellites and facilities through saving and loading as
// text, changes at their ends, recomputation, epoch shifts and removal. SaveAll catches in memory
// what the scenario writes, and Load feeds text to the loader, so a test can save, remove
// everything, load and save again without a file on disk. Get makes or returns the access of a
// pair, whereas Find only looks one up and answers null if it is absent. Results are steered
// through W() and E(), which must be set before the call that reads them.
class AccFile : public AccObjTree {
 protected:
  void SetUp() override {
    AccObjTree::SetUp();
    LineWorld();
  }
  // The access stays in the object tree, so callers do not free it. The pointer is dead once the
  // access or one of its ends is unloaded.
  static QoTIvAccess* Get(const std::string& from, const std::string& to) {
    QoErr err = 0;
    QoTIvAccess* r = QoIvGetAccess(from.c_str(), to.c_str(), nullptr, 1, 0, 0, err);
    EXPECT_EQ(err, 0u);
    return r;
  }
  // The access file the scenario's save writes: the version line, then every access.
  static std::string SaveAll() {
    // The stream sets buf and size reliably only on a flush or close, so the string is built after
    // fclose. The buffer comes from malloc and is the caller's to free.
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    QoErr err = 0;
    QoDbVersionWrite(f, err);
    Exec(kScen, QO_DOWN, "AccessSave", reinterpret_cast<QoWord>(f), nullptr, err);
    std::fclose(f);
    std::string s(buf, size);
    std::free(buf);
    return s;
  }
  // Reads a file text as the scenario's load does: after the version word.
  static QoErr Load(const std::string& text) {
    // fmemopen reads straight from the memory it is given and wants it writable, so this copy must
    // outlive the stream.
    std::string copy = text;
    FILE* f = fmemopen(copy.data(), copy.size(), "r");
    std::string word;
    // The word is read and dropped without a look at its value, which is why some texts below can
    // start with a bare v.
    QoDbReadWord(f, word);
    QoErr err = 0;
    QoIvAccessFileLoad(f, err);
    std::fclose(f);
    return err;
  }
  // Lets a following load start from nothing, so that a later Find cannot meet an access left from
  // before. A failed ASSERT here leaves only this helper, not the test that called it.
  static void RemoveAll() {
    QoErr err = 0;
    ExecFirst(kScen, QO_LOCAL, "RemoveAllAccess", 0, err);
    ASSERT_EQ(AccessCount(), 0);
  }
  static QoTIvAccess* Find(const std::string& from, const std::string& to) {
    char slot[256], name[256];
    QoErr e = 0;
    // The pair gives a slot path and an instance name; joined by a slash they form the full path
    // of the access.
    QoIvAccessPath(from.c_str(), to.c_str(), slot, sizeof slot, name, sizeof name, e);
    return reinterpret_cast<QoTIvAccess*>(
        QoUtGetInstData((std::string(slot) + "/" + name).c_str(), e));
  }
};

TEST_F(AccFile, SaveLoadSaveGivesTheSameBlocks) {
  const std::string a = Sat("a"), b = Sat("b"), c = Sat("c");
  QoTIvAccess* ab = Get(a, b);
  QoTIvAccess* ca = Get(c, a);
  ab->dupIsDifferent = 1;
  ab->uiOrderReversed = 1;
  QoErr err = 0;
  // This message creates the graphics block. The other access never gets it, so its gfx stays null
  // and must still be null after loading.
  Send(AccessPath(ab), "InitGfx", 0, err);
  ASSERT_NE(ab->gfx, nullptr);
  ab->gfx->showIV = 1;
  ab->gfx->showHiliteGfx = 1;
  // Two thirds has no finite decimal form, so getting the equal double back needs up to 17
  // significant digits in the file.
  ab->gfx->lineWidth = 2.0 / 3.0;
  ca->updateOnReference = 0;
  const std::string first = SaveAll();
  // the access without graphics block writes no graphics lines; every digit of the width
  EXPECT_EQ(first.find("ShowIV"), first.rfind("ShowIV"));
  // Paths are written from Scenario onwards, without the application's own part.
  EXPECT_NE(first.find("Scenario/s1/Satellite/a\n"), std::string::npos);
  EXPECT_EQ(first.find("/Application"), std::string::npos);
  RemoveAll();
  ASSERT_EQ(Load(first), 0u);
  ASSERT_EQ(AccessCount(), 2);
  QoTIvAccess* back = Find(a, b);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->gfx, nullptr);
  EXPECT_EQ(back->gfx->lineWidth, 2.0 / 3.0);
  EXPECT_EQ(back->dupIsDifferent, 1);
  EXPECT_NE(back->intervals, nullptr);  // computed on load
  ASSERT_NE(Find(c, a), nullptr);
  EXPECT_EQ(Find(c, a)->gfx, nullptr);
  // Comparing the whole text also covers what is not checked one by one above, such as the order
  // of the blocks and the updateOnReference flag set to 0.
  EXPECT_EQ(SaveAll(), first);
}

TEST_F(AccFile, PathsAreRebasedOnTheApplication) {
  const std::string a = Sat("a"), b = Sat("b");
  struct Case {
    const char* from;
    const char* to;
  };
  // A relative path and a full path under another application's name must both lead to the same
  // objects in the running application.
  for (const Case& k : {Case{"Scenario/s1/Satellite/a", "Scenario/s1/Satellite/b"},
                        Case{"/Application/Old/Scenario/s1/Satellite/a",
                             "/Application/Old/Scenario/s1/Satellite/b"}}) {
    RemoveAll();
    const std::string text =
        std::string("pyx.v.4.0\nBEGIN Access\n ") + k.from + "\n " + k.to + "\nEND Access\n";
    EXPECT_EQ(Load(text), 0u) << k.from;
    EXPECT_NE(Find(a, b), nullptr) << k.from;
  }
}

TEST_F(AccFile, FlagsReadByTheWordRule) {
  const std::string a = Sat("a"), b = Sat("b");
  // "1" is a yes word like the other object files'; a letter of "YESTRUEON" is not
  struct Case {
    const char* word;
    int32_t value;
  } cases[] = {{"y", 1},  {"Yes", 1}, {"TRUE", 1}, {"on", 1}, {"1", 1},
               {"No", 0}, {"E", 0},   {"0", 0},    {"S", 0}};
  for (const Case& k : cases) {
    RemoveAll();
    // The same word is given to a flag of the access and to a flag of its graphics, so both must
    // be read by one rule.
    const std::string text =
        std::string("v\nBEGIN Access\n Scenario/s1/Satellite/a Scenario/s1/Satellite/b\n") +
        " DupIsDifferent " + k.word + "\n ShowIV " + k.word + "\nEND Access\n";
    ASSERT_EQ(Load(text), 0u);
    QoTIvAccess* r = Find(a, b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->dupIsDifferent, k.value) << k.word;
    // A ShowIV line brings the graphics block into being whatever its value, so it is there for
    // the No words too.
    ASSERT_NE(r->gfx, nullptr);
    EXPECT_EQ(r->gfx->showIV, k.value) << k.word;
  }
}

TEST_F(AccFile, PathsWithBlanksAreQuotedAndReadBack) {
  const std::string a = Sat("my sat"), b = Sat("b");
  Get(a, b);
  const std::string text = SaveAll();
  // A blank ends a word, so without the quotes the path would be read back as two.
  EXPECT_NE(text.find("\"Scenario/s1/Satellite/my sat\""), std::string::npos);
  RemoveAll();
  EXPECT_EQ(Load(text), 0u);
  EXPECT_NE(Find(a, b), nullptr);
}

// A block that cannot be loaded says which pair, the rest still loads, and the reader
// answers a failure.
TEST_F(AccFile, BlocksThatCannotBeLoadedAreWarnedAndPassedOver) {
  const std::string a = Sat("a"), b = Sat("b");
  // The first block names a satellite that does not exist, the second ends in a path that names no
  // object, and only the third can be loaded.
  const std::string text =
      "v\nBEGIN Access\n Scenario/s1/Satellite/a Scenario/s1/Satellite/gone\n"
      " DupIsDifferent Yes\nEND Access\n"
      "BEGIN Access\n /Application/Old/Scenario/s1/Satellite/b Satellite\nEND Access\n"
      "BEGIN Access\n Scenario/s1/Satellite/b Scenario/s1/Satellite/a\n UIOrderReversed Yes\nEND "
      "Access\n";
  // A lambda without captures is needed to convert to a plain function pointer, and it can reach
  // only static storage. The list is cleared because statics outlive one run of the test.
  static std::vector<std::string> warnings;
  warnings.clear();
  QoUtMsgSetHandler(0, 77,
                    [](int severity, int, int, QoErr, const char*, int, const char* t) -> int32_t {
                      if (severity == QO_MSG_WARNING) warnings.push_back(t);
                      return 0;
                    });
  // A nonzero answer does not mean that nothing was loaded: the third block's access is there all
  // the same.
  EXPECT_NE(Load(text), 0u);
  QoUtMsgSetHandler(2, 77, nullptr);
  EXPECT_EQ(AccessCount(), 1);
  QoTIvAccess* ba = Find(b, a);
  ASSERT_NE(ba, nullptr);
  EXPECT_EQ(ba->uiOrderReversed, 1);
  // The first block says DupIsDifferent Yes. A setting read for a block that is passed over must
  // not carry into the next access.
  EXPECT_EQ(ba->dupIsDifferent, 0);
  bool named = false;
  for (const std::string& w : warnings)
    if (w.find("Satellite/gone") != std::string::npos && w.find("Satellite/a") != std::string::npos)
      named = true;
  EXPECT_TRUE(named);
  // One warning for each of the two bad blocks, none for the good one.
  EXPECT_EQ(warnings.size(), 2u);
}

// A pair whose computation fails is still loaded with its settings, and the warning says so.
TEST_F(AccFile, APairThatCannotBeComputedIsLoadedAndSaysSo) {
  const std::string a = MakeFacility("f", 0, 0, 0), b = Sat("b");
  // Emptied before the load, because loading a block also computes its access.
  W().sat = Table{};  // no states for the facility's line of sight
  static std::vector<std::string> warnings;
  warnings.clear();
  QoUtMsgSetHandler(0, 77,
                    [](int severity, int, int, QoErr, const char*, int, const char* t) -> int32_t {
                      if (severity == QO_MSG_WARNING) warnings.push_back(t);
                      return 0;
                    });
  EXPECT_NE(Load("v\nBEGIN Access\n Scenario/s1/Facility/f Scenario/s1/Satellite/b\n"
                 " UIOrderReversed Yes\nEND Access\n"),
            0u);
  QoUtMsgSetHandler(2, 77, nullptr);
  QoTIvAccess* ab = Find(a, b);
  // A failed computation costs only the result: the access exists and keeps the flag read from its
  // block.
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(ab->uiOrderReversed, 1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].find("not loaded"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("is loaded with its settings"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("computation failed"), std::string::npos) << warnings[0];
}

TEST_F(AccFile, ABlockCutShortIsAFailure) {
  Sat("a"), Sat("b");
  // The text stops after a keyword, with neither its value nor the END line.
  EXPECT_NE(Load("v\nBEGIN Access\n Scenario/s1/Satellite/a Scenario/s1/Satellite/b\n ShowIV"), 0u);
}

// Words of any length are read whole: a long path is a path that names nothing.
TEST_F(AccFile, LongWordsAreReadWhole) {
  const std::string a = Sat("a"), b = Sat("b");
  const std::string longPath = "Scenario/s1/Satellite/" + std::string(5000, 'x');
  // The 3000-letter value belongs to a block that cannot be loaded. It must still be taken as one
  // word, so that the reader finds that block's END and goes on to the next.
  const std::string text =
      "v\nBEGIN Access\n " + longPath + " Scenario/s1/Satellite/b\n ShowIV " +
      std::string(3000, 'Y') +
      "\nEND Access\n"
      "BEGIN Access\n Scenario/s1/Satellite/a Scenario/s1/Satellite/b\n LineWidth " +
      std::string(2000, '9') + "\nEND Access\n";
  EXPECT_NE(Load(text), 0u);
  EXPECT_EQ(AccessCount(), 1);
  QoTIvAccess* r = Find(a, b);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->gfx, nullptr);
  // 2000 nines exceed the range of a double, whose largest value is about 1.8e308. Had the word
  // been cut at, say, 255 digits, the width would be near 1e255 and fail here.
  EXPECT_GT(r->gfx->lineWidth, 1e300);
}

TEST_F(AccFile, ChangesOfAnEnd) {
  const std::string a = Sat("a"), b = Sat("b");
  QoTIvAccess* r = Get(a, b);
  const std::string path = AccessPath(r);
  ASSERT_EQ(Intervals(r->intervals), (std::vector<std::pair<double, double>>{{0, 1000}}));
  // From here only 100 to 300 s is available, while the access still holds the 0 to 1000 s
  // computed before. Each event below thus shows whether it recomputes, and from which input.
  W().satAvailable = {{100, 300, 0, nullptr}};
  QoErr err = 0;
  // graphics, page applies and renames leave the result alone
  for (int32_t event : {1, 4, 32}) {
    QoUtRefNotify(a.c_str(), event, err);
    EXPECT_EQ(Intervals(r->intervals), (std::vector<std::pair<double, double>>{{0, 1000}}))
        << event;
  }
  // constraints changed: from the stored considered intervals
  QoUtRefNotify(a.c_str(), 16, err);
  EXPECT_EQ(Intervals(r->intervals), (std::vector<std::pair<double, double>>{{0, 1000}}));
  // data changed: from fresh available times, as a fresh computation of the pair gives
  QoUtRefNotify(a.c_str(), 2, err);
  EXPECT_EQ(Intervals(r->intervals), (std::vector<std::pair<double, double>>{{100, 300}}));
  QoTIvAccess* fresh = QoIvGetAccess(a.c_str(), b.c_str(), nullptr, 1, 1, 0, err);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Intervals(fresh->intervals), Intervals(r->intervals));
  // r is still used after this unload, so the fresh computation must live in an instance of its
  // own.
  QoUtUnloadInst(AccessPath(fresh).c_str(), err);
  // With this flag at 0 a data change removes the access instead of recomputing it. r is then
  // dead, so the check goes by path and Get makes a new one.
  r->updateOnReference = 0;
  QoUtRefNotify(b.c_str(), 2, err);
  EXPECT_EQ(QoUtGetInstData(path.c_str(), err), 0u);
  r = Get(a, b);
  // Unloading one end takes the access with it.
  QoUtUnloadInst(b.c_str(), err);
  EXPECT_EQ(AccessCount(), 0);
}

TEST_F(AccFile, RecomputeStartsAgain) {
  const std::string a = Sat("a"), b = Sat("b");
  QoTIvAccess* r = Get(a, b);
  W().satAvailable = {{100, 300, 0, nullptr}, {500, 600, 0, nullptr}};
  QoErr err = 0;
  Send(AccessPath(r), "Recompute", 0, err);
  EXPECT_EQ(Intervals(r->intervals),
            (std::vector<std::pair<double, double>>{{100, 300}, {500, 600}}));
  // Recompute renews the considered intervals too, not just the result; the two agree here because
  // nothing cuts the available times further.
  EXPECT_EQ(Intervals(r->considered), Intervals(r->intervals));
  int32_t n = 0;
  const QoTMethod* m = QoIvAccFileMethods(&n);
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(m[i].name, "Recompute") == 0) {
      // The handler is taken from the table and called directly, since a message sent to a path
      // would supply the instance's data and never a null.
      m[i].handler(nullptr, 0, 0, err);
      EXPECT_EQ(err, QO_IV_ERR_NULL_ARG);
    }
}

TEST_F(AccFile, TimePeriodIsTheHullAndStepTheSmaller) {
  const std::string a = Sat("a"), b = Sat("b");
  const std::string path = AccessPath(Get(a, b));
  QoErr err = 0;
  EXPECT_EQ(Send(path, "TimePeriod", 0, err), 0u);  // the ends answer nothing
  EXPECT_EQ(err, 0u);
  E().period["a"] = {0, 100, 0, nullptr};
  E().period["b"] = {50, 200, 0, nullptr};
  // The hull of 0 to 100 and 50 to 200 is 0 to 200, not the overlap of 50 to 100. The answer is
  // allocated for the caller, who frees it.
  auto* iv = reinterpret_cast<QoTUtInterval*>(Send(path, "TimePeriod", 0, err));
  ASSERT_NE(iv, nullptr);
  EXPECT_EQ(iv->start, 0);
  EXPECT_EQ(iv->stop, 200);
  QoMMemFree(iv, err);
  E().step["a"] = 60;
  // A step from one end alone is not enough and gives null; once both answer, the smaller of 60
  // and 30 is taken.
  EXPECT_EQ(Send(path, "StepSize", 0, err), 0u);
  E().step["b"] = 30;
  auto* step = reinterpret_cast<double*>(Send(path, "StepSize", 0, err));
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(*step, 30);
  QoMMemFree(step, err);
}

TEST_F(AccFile, EpochShiftMovesEveryStoredTime) {
  const std::string a = Sat("a"), b = Sat("b");
  W().satAvailable = {{100, 300, 0, nullptr}};
  QoTIvAccess* r = Get(a, b);
  std::vector<std::vector<std::pair<double, double>>> before;
  // Collects the stored interval lists in a fixed order: considered, result, then for each stage
  // its output and its constraints' lists. The lists taken before and after the shift can
  // therefore be matched by index.
  auto all = [&] {
    std::vector<std::vector<std::pair<double, double>>> out{Intervals(r->considered),
                                                            Intervals(r->intervals)};
    for (int32_t i = 0; r->stages && i < r->stages->count; ++i) {
      auto* st = static_cast<QoTIvStage*>(r->stages->entries[i]);
      out.push_back(Intervals(st->output));
      for (int32_t j = 0; st->constraints && j < st->constraints->count; ++j)
        out.push_back(
            Intervals(static_cast<QoTIvConstraint*>(st->constraints->entries[j])->intervals));
    }
    return out;
  };
  before = all();
  double shift = 0.001;
  QoErr err = 0;
  Send(AccessPath(r), "EpochUpdate", reinterpret_cast<QoWord>(&shift), err);
  EXPECT_EQ(err, 0u);
  const auto after = all();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    // The shift may neither drop nor merge intervals, so the counts must agree before the times
    // are compared.
    ASSERT_EQ(after[i].size(), before[i].size());
    for (size_t k = 0; k < after[i].size(); ++k) {
      EXPECT_DOUBLE_EQ(after[i][k].first, before[i][k].first + shift);
      EXPECT_DOUBLE_EQ(after[i][k].second, before[i][k].second + shift);
    }
  }
}

TEST_F(AccFile, RemoveAllAccessFromAnObject) {
  const std::string a = Sat("a"), b = Sat("b"), c = Sat("c");
  QoTIvAccess* ab = Get(a, b);
  Get(b, c);
  QoTIvAccess* ca = Get(c, a);
  ab->dupIsDifferent = 1;
  ca->dupIsDifferent = 0;
  QoErr err = 0;
  // from b: B->C goes; A->B stays, counted apart from B->A
  ExecFirst(b.c_str(), QO_LOCAL, "RemoveAllAccess", 0, err);
  // Three accesses less B->C leave two.
  EXPECT_EQ(AccessCount(), 2);
  EXPECT_NE(Find(a, b), nullptr);
  EXPECT_EQ(Find(b, c), nullptr);
  ab->dupIsDifferent = 0;
  // With the flag cleared, A->B counts for b as well, so this second removal message takes it.
  // C->A has no end at b and stays.
  ExecFirst(b.c_str(), QO_LOCAL, "UiToolRemove Accesses", 0, err);
  EXPECT_EQ(Find(a, b), nullptr);
  EXPECT_NE(Find(c, a), nullptr);
}

TEST_F(AccFile, AllAccessListsEveryPairOnce) {
  MakeFacility("f1", 0, 0, 0);
  MakeFacility("f2", 10, 10, 0);
  Sat("s1"), Sat("s2");
  QoTIvAllAccessRequest req{nullptr, 1, 1, 1};
  QoErr err = 0;
  auto* list = reinterpret_cast<QoTList*>(
      ExecFirst(kScen, QO_LOCAL, "AllAccess", reinterpret_cast<QoWord>(&req), err));
  ASSERT_NE(list, nullptr);
  // four objects: six unordered pairs, the reverse of each reused
  EXPECT_EQ(list->count, 6);
  for (int32_t i = 1; i < list->count; ++i)
    EXPECT_STRNE(static_cast<char*>(list->entries[i - 1]), static_cast<char*>(list->entries[i]));
  // The list of names is handed over to the caller, who deletes it.
  QoUtListDelete(list, err);
}

}  // namespace
}  // namespace ivtest
