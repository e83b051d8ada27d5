/*
 * Checks the list and stack containers through their public calls: entry order for each list type,
 * 1-based positions, growth, removal during a walk, copies, and who frees what. Entries are mostly
 * heap strings from Str, and Contents turns a list into one comma-joined string, so a whole order
 * is compared in one line. A walk keeps its position inside the list itself, so Contents disturbs
 * a walk already under way. Freed entries are counted through the global g_freed, which a test
 * sets to zero before it counts. The last list test runs an embedded list beside a heap list and
 * expects the same results from both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"

namespace {

// Allocates with QoMMemAlloc because CountFree releases entries with QoMMemFree; a string literal
// or a new[] block could not be handed to it. The extra byte holds the terminator.
char* Str(const char* s) {
  QoErr err = 0;
  auto* p = static_cast<char*>(QoMMemAlloc(1, std::strlen(s) + 1, err));
  std::strcpy(p, s);
  return p;
}

// Restarts the list's own walk and leaves it at the end, so don't call it between two
// QoUtListNextEntry calls of a running walk. An empty list gives "". A null entry would end the
// loop early, since null also means the end.
std::string Contents(QoTList* list) {
  QoErr err = 0;
  std::string out;
  QoUtListIterate(list, err);
  while (void* e = QoUtListNextEntry(list, err)) {
    if (!out.empty()) out += ",";
    out += static_cast<const char*>(e);
  }
  return out;
}

// Adds the items one by one in the order given, so the list type alone decides where each ends up.
// The caller deletes the list.
QoTList* Make(uint32_t type, std::initializer_list<const char*> items) {
  QoErr err = 0;
  QoTList* l = QoUtListCreate(nullptr, nullptr, type, err);
  for (const char* s : items) QoUtListAddEntry(Str(s), l, err);
  return l;
}

// Shared by the tests that pass CountFree. It is not reset between tests, so each of them must
// zero it before counting.
int g_freed = 0;
void CountFree(void* e, QoErr& err) {
  ++g_freed;
  QoMMemFree(e, err);
}

}  // namespace

// The same four adds, b a c b, go through each type. For the prepend type the list grows as b,
// then a,b, then c,a,b, then b,c,a,b. The repeated b shows that duplicates are kept.
TEST(List, OrderByType) {
  struct Case {
    uint32_t type;
    const char* expect;
  } cases[] = {
      {QO_LIST_APPEND, "b,a,c,b"},
      {QO_LIST_PREPEND, "b,c,a,b"},
      {3, "b,c,a,b"},  // any unsorted type other than 1 goes to the front
      {QO_LIST_SORTED, "a,b,b,c"},
      {QO_LIST_SORTED_BACK, "c,b,b,a"},
  };
  for (const auto& c : cases) {
    QoTList* l = Make(c.type, {"b", "a", "c", "b"});
    EXPECT_EQ(Contents(l), c.expect) << "type " << c.type;
    QoErr err = 0;
    QoUtListDelete(l, err);
  }
}

// Positions count from 1. The first b lands at 1, a goes in front of it and is also at 1, and the
// second b goes behind its equal, at 3. Comparing the pointer, not the text, proves which of the
// two b's is last.
TEST(List, SortedAddReturnsPositionAfterEqualEntry) {
  QoErr err = 0;
  QoTList* l = QoUtListCreate(nullptr, nullptr, QO_LIST_SORTED, err);
  EXPECT_EQ(QoUtListAddEntry(Str("b"), l, err), 1);
  EXPECT_EQ(QoUtListAddEntry(Str("a"), l, err), 1);
  char* second = Str("b");
  EXPECT_EQ(QoUtListAddEntry(second, l, err), 3);
  EXPECT_EQ(QoUtListGetNthEntry(3, l, err), second);
  int32_t pos = 0;
  EXPECT_STREQ(static_cast<char*>(QoUtListFindEntry("a", l, &pos, err)), "a");
  EXPECT_EQ(pos, 1);
  // A failed search must also set pos back to 0, as it still holds 1 from the search before.
  EXPECT_EQ(QoUtListFindEntry("z", l, &pos, err), nullptr);
  EXPECT_EQ(pos, 0);
  QoUtListDelete(l, err);
}

// Position 0 means the last entry, so on an empty list it gives null. Starting with room for 2 and
// adding 5 forces the array to grow.
TEST(List, NthEntryAndGrowth) {
  QoErr err = 0;
  QoTList* l = QoUtListCreateSized(2, nullptr, QoUtListCmpInt, QO_LIST_APPEND, err);
  EXPECT_EQ(QoUtListGetNthEntry(0, l, err), nullptr);
  std::vector<int32_t> v = {5, 7, 9, 11, 13};
  QoUtListAddArray(v.data(), 5, sizeof(int32_t), l, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUtListNumEntries(l, err), 5);
  EXPECT_GE(l->capacity, 5);
  // With five entries, 0 gives the fifth (13) and 1 the first (5); 6 and -1 are out of range and
  // give null, not an end entry.
  EXPECT_EQ(*static_cast<int32_t*>(QoUtListGetNthEntry(0, l, err)), 13);
  EXPECT_EQ(*static_cast<int32_t*>(QoUtListGetNthEntry(1, l, err)), 5);
  EXPECT_EQ(QoUtListGetNthEntry(6, l, err), nullptr);
  EXPECT_EQ(QoUtListGetNthEntry(-1, l, err), nullptr);
  // The search compares values through QoUtListCmpInt, so a local key with the same number finds
  // the entry: 9 is the third value.
  int32_t key = 9;
  int32_t pos = 0;
  EXPECT_NE(QoUtListFindEntry(&key, l, &pos, err), nullptr);
  EXPECT_EQ(pos, 3);
  // A null array and a count of zero are told apart by their codes, 3 and 20.
  QoUtListAddArray(nullptr, 1, 4, l, err);
  EXPECT_EQ(err, 3u);
  QoUtListAddArray(v.data(), 0, 4, l, err);
  EXPECT_EQ(err, 20u);
  QoUtListDelete(l, err);
}

// Starting from a,b: x at 1 goes to the front, while 0 and the negative -3 both mean the end,
// giving 4 and 5. Position 6 is one past the five entries then present, so it also appends. The
// return value is the place actually taken.
TEST(List, InsertPositions) {
  QoTList* l = Make(QO_LIST_APPEND, {"a", "b"});
  QoErr err = 0;
  EXPECT_EQ(QoUtListInsertEntry(Str("x"), 1, l, err), 1);
  EXPECT_EQ(QoUtListInsertEntry(Str("y"), 0, l, err), 4);
  EXPECT_EQ(QoUtListInsertEntry(Str("z"), -3, l, err), 5);
  EXPECT_EQ(QoUtListInsertEntry(Str("w"), 6, l, err), 6);
  EXPECT_EQ(Contents(l), "x,a,b,y,z,w");
  QoUtListDelete(l, err);
}

// Deleting the entry just returned moves the later ones down a place, so the walk must step back
// with it. Otherwise, after "1" goes, "2" takes its place and the next step would return "3",
// giving "135".
TEST(List, RemovingWhileIteratingForward) {
  QoTList* l = Make(QO_LIST_APPEND, {"1", "2", "3", "4", "5"});
  QoErr err = 0;
  std::string seen;
  QoUtListIterate(l, err);
  while (void* e = QoUtListNextEntry(l, err)) {
    // The text is taken before the delete, as the entry must not be read after it.
    seen += static_cast<char*>(e);
    QoUtListDeleteEntry(e, l, err);  // remove the entry just returned
  }
  EXPECT_EQ(seen, "12345");
  EXPECT_EQ(QoUtListNumEntries(l, err), 0);
  QoUtListDelete(l, err);
}

TEST(List, RemovingWhileIteratingBackward) {
  // Removing the entry just returned keeps a backward walk on the next one down.
  QoTList* l = Make(QO_LIST_SORTED_BACK, {"1", "2", "3", "4", "5"});
  QoErr err = 0;
  std::string seen;
  QoUtListIterate(l, err);
  while (void* e = QoUtListNextEntry(l, err)) {
    // Step by step: 5 is removed, 4 stays while 1 is deleted ahead of the walk, then 3 and 2 are
    // removed. So 1 is never seen and only 4 is left in the list. The literal "1" works as a key
    // because entries are matched by comparison, not by address. QoUtListRemoveEntry only
    // detaches, hence the separate free.
    seen += static_cast<char*>(e);
    if (seen.size() == 2)
      QoUtListDeleteEntry("1", l, err);  // one not reached yet
    else
      QoUtListRemoveEntry(e, l, err), QoMMemFree(e, err);
  }
  EXPECT_EQ(seen, "5432");
  QoUtListDelete(l, err);
}

// Running off the end does not move the position further, however often it is repeated: it stays
// on b, so the step back gives a.
TEST(List, NextAfterEndAndRestart) {
  QoTList* l = Make(QO_LIST_APPEND, {"a", "b"});
  QoErr err = 0;
  EXPECT_STREQ(static_cast<char*>(QoUtListNextEntry(l, err)), "a");  // starts by itself
  EXPECT_STREQ(static_cast<char*>(QoUtListNextEntry(l, err)), "b");
  EXPECT_EQ(QoUtListNextEntry(l, err), nullptr);
  EXPECT_EQ(QoUtListNextEntry(l, err), nullptr);
  EXPECT_STREQ(static_cast<char*>(QoUtListPrevEntry(l, err)), "a");
  QoUtListIterate(l, err);
  EXPECT_STREQ(static_cast<char*>(QoUtListPrevEntry(l, err)), "b");  // from after the end
  // Starting from 1 treats entry 1 as already returned, so the next one is entry 2, b.
  QoUtListIterateFrom(l, 1, err);
  EXPECT_STREQ(static_cast<char*>(QoUtListNextEntry(l, err)), "b");
  QoUtListDelete(l, err);
}

// Ownership in numbers: the shallow copy frees 0, the deep copy frees its 3 duplicates, and
// clearing the source frees its own 3, which makes 6.
TEST(List, CopiesAndOwnership) {
  QoErr err = 0;
  g_freed = 0;
  QoTList* l = QoUtListCreate(CountFree, nullptr, QO_LIST_APPEND, err);
  for (const char* s : {"a", "b", "c"}) QoUtListAddEntry(Str(s), l, err);
  QoTList* shallow = QoUtListCopyShallow(l, err);
  // The copy's array is sized to the entries it holds, not to the source's capacity.
  EXPECT_EQ(shallow->capacity, 3);
  EXPECT_EQ(shallow->shallow, 1u);
  QoUtListDelete(shallow, err);
  EXPECT_EQ(g_freed, 0);
  // The source must still be readable after the shallow copy is gone, since both pointed at the
  // same strings.
  EXPECT_EQ(Contents(l), "a,b,c");
  QoTList* deep = QoUtListCopyDeep(
      l, [](const void* e, QoErr& err) -> void* { return Str(static_cast<const char*>(e)); }, err);
  // Equal text at different addresses shows that the callback made new strings. The deep copy also
  // took over CountFree, or the count below would stay 0.
  EXPECT_NE(QoUtListGetNthEntry(1, deep, err), QoUtListGetNthEntry(1, l, err));
  EXPECT_EQ(Contents(deep), "a,b,c");
  QoUtListDelete(deep, err);
  EXPECT_EQ(g_freed, 3);
  QoUtListClear(l, err);
  EXPECT_EQ(g_freed, 6);
  EXPECT_EQ(QoUtListNumEntries(l, err), 0);
  QoUtListDelete(l, err);
}

// A list is recognised by its tag. With a wrong one, adding and fetching fail with 10001, while
// counting gives 0 and clears err. A null list counts as empty and is no error.
TEST(List, WrongHandlesAndNullLists) {
  QoErr err = 0;
  QoTList fake{};
  fake.tag = 0x12345678;
  EXPECT_EQ(QoUtListAddEntry(nullptr, &fake, err), 0);
  EXPECT_EQ(err, 10001u);
  EXPECT_EQ(QoUtListGetNthEntry(1, &fake, err), nullptr);
  EXPECT_EQ(err, 10001u);
  EXPECT_EQ(QoUtListNumEntries(&fake, err), 0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(QoUtListNextEntry(nullptr, err), nullptr);
  EXPECT_EQ(err, 0u);
  // fake lives on the stack, so a delete that went ahead and freed it would corrupt memory.
  QoUtListDelete(&fake, err);  // ignored
  QoUtListDestroy(nullptr, err);
  EXPECT_EQ(err, 0u);
}

// The walk follows the list's descending order. c makes the string one long, so the callback
// returns 1 and goes on; b makes it two long, which returns 0 and stops before a.
TEST(List, ApplyStopsOnZeroAndFollowsOrder) {
  QoTList* l = Make(QO_LIST_SORTED_BACK, {"a", "b", "c"});
  QoErr err = 0;
  std::string seen;
  QoUtListApply(
      l,
      [](void* e, QoWord arg, QoErr&) -> int {
        // The callback has no captures, so the address of seen travels through the QoWord
        // argument.
        auto* s = reinterpret_cast<std::string*>(arg);
        *s += static_cast<char*>(e);
        return s->size() < 2;
      },
      reinterpret_cast<QoWord>(&seen), err);
  EXPECT_EQ(seen, "cb");
  QoUtListDelete(l, err);
}

// Room starts at 10 elements and the eleventh push doubles it to 20.
TEST(Stack, GrowPopTopErrors) {
  QoUtErrorResetForTest();
  QoErr err = 0;
  QoUtErrorSetOutput(QO_ERROUT_ON, nullptr, err);
  QoTStack* s = QoUtStackCreate(sizeof(int), err);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->capacity, 10u);
  // Each push passes the address of the same i, so the stack must copy the value; stored pointers
  // would make all the pops give one number.
  for (int i = 0; i < 11; ++i) QoUtStackPush(s, &i, err);
  EXPECT_EQ(s->capacity, 20u);
  EXPECT_EQ(QoUtStackDepth(s, err), 11u);
  int top = -1;
  QoUtStackTop(s, &top, err);
  EXPECT_EQ(top, 10);
  // Taken while s is full and used after s has been emptied, so the copy must hold its own
  // elements.
  QoTStack* c = QoUtStackCopy(s, err);
  for (int i = 10; i >= 0; --i) {
    int v = -1;
    QoUtStackPop(s, &v, err);
    EXPECT_EQ(v, i);
  }
  // Popping an empty stack is a quiet failure: err is 12 but nothing is written. Looking at the
  // top of an empty stack gives the same code and does write a message, which is why the two are
  // captured separately.
  testing::internal::CaptureStderr();
  int v;
  QoUtStackPop(s, &v, err);
  EXPECT_EQ(err, 12u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // not posted
  testing::internal::CaptureStderr();
  QoUtStackTop(s, &v, err);
  EXPECT_EQ(err, 12u);
  QoUtStackPush(nullptr, &v, err);
  EXPECT_EQ(err, 11u);
  std::string posts = testing::internal::GetCapturedStderr();
  EXPECT_NE(posts.find("Error: 00000012 src/core/QoUtStackOps.cpp"), std::string::npos) << posts;
  EXPECT_NE(posts.find("Error: 00000011 src/core/QoUtStackOps.cpp"), std::string::npos) << posts;

  // The first argument is the source: c still has its 11 elements, and they replace the empty
  // content of s.
  QoUtStackAssign(c, s, err);
  EXPECT_EQ(QoUtStackDepth(s, err), 11u);
  QoUtStackPop(s, &v, err);
  EXPECT_EQ(v, 10);
  QoUtStackDelete(c, err);
  QoUtStackDelete(s, err);
  QoUtErrorResetForTest();
}

namespace {

TEST(List, AppendListKeepsTheDestinationsOrderAndSharesEntries) {
  QoErr err = 0;
  // The entries are string literals with the const cast away, so these lists must be made with
  // QoUtListNoFree. It also lets two lists hold the same entry and both be deleted.
  auto unowned = [](uint32_t type, std::initializer_list<const char*> items) {
    QoErr e = 0;
    QoTList* l = QoUtListCreate(QoUtListNoFree, nullptr, type, e);
    for (const char* s : items) QoUtListAddEntry(const_cast<char*>(s), l, e);
    return l;
  };
  // e, a, c are added in the source's order, but the destination sorts each into place.
  QoTList* dst = unowned(QO_LIST_SORTED, {"b", "d"});
  QoTList* src = unowned(QO_LIST_APPEND, {"e", "a", "c"});
  QoUtListAppendList(dst, src, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Contents(dst), "a,b,c,d,e");
  EXPECT_EQ(QoUtListGetNthEntry(1, dst, err), QoUtListGetNthEntry(2, src, err));  // shared
  QoUtListDelete(dst, err);
  QoUtListDelete(src, err);

  // a list appended to itself doubles every entry, whatever its type
  struct {
    uint32_t type;
    const char* doubled;
  } cases[] = {{QO_LIST_APPEND, "a,b,c,a,b,c"},
               {QO_LIST_PREPEND, "c,b,a,a,b,c"},
               {QO_LIST_SORTED, "a,a,b,b,c,c"}};
  // Appending a list to itself must stop after the original entries, not chase the ones it adds.
  // For the prepend type the original a, b, c go to the front in turn, which gives c,b,a before
  // the old a,b,c.
  for (const auto& c : cases) {
    QoTList* l = c.type == QO_LIST_PREPEND ? unowned(c.type, {"c", "b", "a"})
                                           : unowned(c.type, {"a", "b", "c"});
    QoUtListAppendList(l, l, err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(Contents(l), c.doubled) << c.type;
    QoUtListDelete(l, err);
  }
}

TEST(List, NthRemovalResetAndDoubles) {
  QoErr err = 0;
  g_freed = 0;
  QoTList* l = QoUtListCreate(CountFree, nullptr, QO_LIST_APPEND, err);
  for (const char* s : {"a", "b", "c", "d"}) QoUtListAddEntry(Str(s), l, err);
  // 0 is the last entry; out of range gives nothing and changes nothing
  void* d = QoUtListRemoveNthEntry(0, l, err);
  // Removing hands the entry back unfreed, so the count stays 0 and d can be added again further
  // down.
  EXPECT_STREQ(static_cast<char*>(d), "d");
  EXPECT_EQ(g_freed, 0);
  EXPECT_EQ(QoUtListRemoveNthEntry(4, l, err), nullptr);
  EXPECT_EQ(QoUtListDeleteNthEntry(-1, l, err), nullptr);
  // Three entries are left, so 4 was out of range and 2 is b. The delete returns the address of an
  // entry it has freed; it serves as a yes or no and must not be read.
  EXPECT_NE(QoUtListDeleteNthEntry(2, l, err), nullptr);
  EXPECT_EQ(g_freed, 1);
  EXPECT_EQ(Contents(l), "a,c");
  // reset drops without freeing and starts a fresh array of 20
  for (int i = 0; i < 30; ++i) QoUtListAddEntry(Str("x"), l, err);
  EXPECT_GE(l->capacity, 32);
  // Holds the 32 pointers (a, c and thirty x's) that the reset is about to drop; without it they
  // would leak. It must be made before the reset.
  QoTList* keep = QoUtListCopyShallow(l, err);
  QoUtListReset(l, err);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(g_freed, 1);
  EXPECT_EQ(QoUtListNumEntries(l, err), 0);
  EXPECT_EQ(l->capacity, 20);
  QoUtListAddEntry(d, l, err);
  EXPECT_EQ(Contents(l), "d");
  g_freed = 0;
  QoUtListDelete(l, err);
  // Clearing the flag turns the copy into an owner, so its delete frees the 32 entries through the
  // free function it took from l.
  keep->shallow = 0;  // the copy now owns what the reset list let go
  QoUtListDelete(keep, err);
  EXPECT_EQ(g_freed, 32 + 1);  // a, c and the x's, then d with the reset list before

  double x = 1.5, y = 2.5, z = 1.5;
  // For doubles the result is exactly -1, 0 or 1; for strings only the sign is checked.
  EXPECT_EQ(QoUtListCmpDouble(&x, &y), -1);
  EXPECT_EQ(QoUtListCmpDouble(&y, &x), 1);
  EXPECT_EQ(QoUtListCmpDouble(&x, &z), 0);
  EXPECT_LT(QoUtListCmpString("abc", "abd"), 0);
  EXPECT_EQ(QoUtListCmpString("abc", "abc"), 0);
}

}  // namespace

// A list made in storage of its owner behaves as a list on the heap of the same type: the same
// order and positions as it grows out of its storage, removal, clearing, resetting and copies
// (lists of their own); deleting it frees its entries and the array they moved to, never the
// storage. The list lies inside the owner's block, so the sanitizer sees a free of it, a
// missed free of the moved array, or a use of the storage after the owner's free.
TEST(List, EmbeddedListBehavesAsOneOnTheHeapAndLeavesItsStorageToItsOwner) {
  // The capacities sit around the number of adds: 3 with 3 exactly fills the storage, the others
  // outgrow it. The insert that follows then pushes that full list out too.
  struct Case {
    uint32_t type;
    int32_t capacity;
    int32_t adds;  // past the capacity, the entries move out
  } cases[] = {{QO_LIST_APPEND, 2, 5},
               {QO_LIST_PREPEND, 3, 3},
               {QO_LIST_SORTED, 1, 7},
               {QO_LIST_SORTED_BACK, 4, 9},
               {QO_LIST_APPEND, 6, 40}};
  // "c" is the second word, so even the shortest run of 3 adds has one to delete. It also comes
  // again as the sixth word, which gives the sorted types equal entries. Longer runs start the
  // words over.
  const char* const words[] = {"m", "c", "x", "a", "q", "c", "b", "z", "k", "e", "f"};
  for (const Case& c : cases) {
    for (int end = 0; end < 4;
         ++end) {  // 0 delete, 1 clear then reuse, 2 reset then reuse, 3 destroy
      SCOPED_TRACE(testing::Message() << "type " << c.type << " capacity " << c.capacity << " adds "
                                      << c.adds << " end " << end);
      QoErr err = 0;
      const size_t bytes = QoUtListEmbedBytes(c.capacity);
      ASSERT_GE(bytes, sizeof(QoTList) + sizeof(void*) * static_cast<size_t>(c.capacity));
      auto* block = static_cast<char*>(QoMMemAlloc(1, 16 + bytes, err));
      char* const storage = block + 16;  // not the start of a heap block: a free of it is seen
      QoTList* l = QoUtListEmbed(storage, c.capacity, CountFree, nullptr, c.type, err);
      ASSERT_EQ(err, 0u);
      ASSERT_EQ(static_cast<void*>(l), static_cast<void*>(storage));
      // The heap list to compare with. It does not use CountFree, so g_freed counts only what the
      // embedded list and its copies free.
      QoTList* ref = QoUtListCreate(nullptr, nullptr, c.type, err);
      for (int32_t i = 0; i < c.adds; ++i) {
        const char* w = words[i % std::size(words)];
        // Each list gets its own string, since both free their entries. Comparing the return
        // values checks the position of each add.
        EXPECT_EQ(QoUtListAddEntry(Str(w), l, err), QoUtListAddEntry(Str(w), ref, err))
            << "add " << i;
        // With a capacity of 2, adds 0 and 1 keep the array inside the storage and add 2 must move
        // it out.
        const bool inside = reinterpret_cast<char*>(l->entries) >= storage &&
                            reinterpret_cast<char*>(l->entries) < storage + bytes;
        EXPECT_EQ(inside, i < c.capacity)
            << "the entries lie in the storage until they outgrow it, add " << i;
      }
      EXPECT_EQ(err, 0u);
      EXPECT_EQ(Contents(l), Contents(ref));
      EXPECT_EQ(QoUtListInsertEntry(Str("i"), 2, l, err),
                QoUtListInsertEntry(Str("i"), 2, ref, err));
      g_freed = 0;
      EXPECT_NE(QoUtListDeleteEntry("c", l, err), nullptr);
      EXPECT_NE(QoUtListDeleteEntry("c", ref, err), nullptr);
      EXPECT_EQ(g_freed, 1);
      EXPECT_EQ(Contents(l), Contents(ref));
      // copies are lists of their own, freed as any
      QoTList* shallow = QoUtListCopyShallow(l, err);
      QoTList* deep = QoUtListCopyDeep(
          l, [](const void* e, QoErr& err) -> void* { return Str(static_cast<const char*>(e)); },
          err);
      ASSERT_NE(shallow, nullptr);
      ASSERT_NE(deep, nullptr);
      // The flags are joined with or, so one set flag in either copy fails the check.
      EXPECT_EQ(shallow->embedded | deep->embedded, 0u);
      EXPECT_EQ(Contents(shallow), Contents(ref));
      EXPECT_EQ(Contents(deep), Contents(ref));
      QoUtListDelete(shallow, err);
      QoUtListDelete(deep, err);
      const int32_t n = QoUtListNumEntries(l, err);
      ASSERT_EQ(n, c.adds);  // one inserted, one deleted
      // Zeroed again because the delete of the deep copy has just been counted. From here on only
      // the chosen ending counts.
      g_freed = 0;
      if (end == 1) {
        QoUtListClear(l, err);
        EXPECT_EQ(g_freed, n);
        EXPECT_EQ(QoUtListAddEntry(Str("after"), l, err), 1);
        EXPECT_EQ(Contents(l), "after");
        QoUtListDelete(l, err);
        EXPECT_EQ(g_freed, n + 1);
      } else if (end == 2) {
        // a reset lets the entries go unfreed, as for any list: they go with a copy here
        QoTList* keep = QoUtListCopyShallow(l, err);
        QoUtListReset(l, err);
        EXPECT_EQ(err, 0u);
        EXPECT_EQ(QoUtListNumEntries(l, err), 0);
        EXPECT_EQ(g_freed, 0);
        // 25 entries exceed each capacity in the table, so the list has to move out of its storage
        // once more after the reset.
        for (int i = 0; i < 25; ++i) QoUtListAddEntry(Str("r"), l, err);
        EXPECT_EQ(QoUtListNumEntries(l, err), 25);
        QoUtListDelete(l, err);
        EXPECT_EQ(g_freed, 25);
        keep->shallow = 0;
        QoUtListDelete(keep, err);
        EXPECT_EQ(g_freed, 25 + n);
      } else {
        if (end == 0)
          QoUtListDelete(l, err);
        else
          QoUtListDestroy(l, err);
        EXPECT_EQ(g_freed, n);
      }
      // a deleted list whose storage is still there is no list: another delete does nothing
      EXPECT_EQ(QoUtListNumEntries(l, err), 0);
      QoUtListDelete(l, err);
      EXPECT_EQ(err, 0u);
      EXPECT_EQ(g_freed, end == 2 ? 25 + n : end == 1 ? n + 1 : n);
      QoUtListDelete(ref, err);
      QoMMemFree(block, err);
    }
  }
  // storage a list cannot be made in
  QoErr err = 0;
  // Aligned for a list, so room + 1 is surely misaligned. Null and misaligned storage give 3, a
  // capacity of 0 gives 20.
  alignas(QoTList) char room[256];
  EXPECT_EQ(QoUtListEmbed(nullptr, 2, nullptr, nullptr, QO_LIST_APPEND, err), nullptr);
  EXPECT_EQ(err, 3u);
  EXPECT_EQ(QoUtListEmbed(room + 1, 2, nullptr, nullptr, QO_LIST_APPEND, err), nullptr);
  EXPECT_EQ(err, 3u);
  EXPECT_EQ(QoUtListEmbed(room, 0, nullptr, nullptr, QO_LIST_APPEND, err), nullptr);
  EXPECT_EQ(err, 20u);
  // a shallow delete of a list in storage frees neither its entries nor the storage
  QoTList* l = QoUtListEmbed(room, 2, QoUtListNoFree, nullptr, QO_LIST_APPEND, err);
  ASSERT_NE(l, nullptr);
  char a[] = "a", b[] = "b", c[] = "c";
  // Three entries in room for two, so the array has moved out by the time of the shallow delete.
  // The entries are stack arrays and must never be freed.
  for (char* s : {a, b, c}) QoUtListAddEntry(s, l, err);
  EXPECT_EQ(Contents(l), "a,b,c");
  QoUtListDeleteShallow(l, err);
  EXPECT_EQ(err, 0u);
}
