// Report rows as providers make them: the value array in the row's block, a provider's own
// array handed to the row, and a text row's entries copied into the row's one pool, which
// keeps them valid as it grows; and the engine's data that keeps such a row, and its copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "reports/QoRpData.h"
#include "reports/QoRpDataBuild.h"
#include "reports/QoRptStyle.h"
#include "time/QoUtInterval.h"

namespace {

struct RowDeleter {
  void operator()(QoTRpDataRow* r) const {
    QoErr e = 0;
    QoRpDataRowFree(r, e);
  }
};
using Row = std::unique_ptr<QoTRpDataRow, RowDeleter>;

Row TextRowOf(int32_t n, int32_t type = QO_RP_TEXT) {
  QoErr e = 0;
  return Row(QoRpDataRowNew("T", type, n, e));
}

const char* Entry(const QoTRpDataRow* r, int32_t i) {
  return static_cast<char* const*>(r->values)[i];
}

TEST(RpDataRow, TextsAreCopiesThatStayValidAsThePoolGrows) {
  // texts of every length, long ones among them, so that the pool moves several times
  for (const int32_t type : {QO_RP_TEXT, QO_RP_NUMBER_TEXT}) {
    const int32_t n = 300;
    Row r = TextRowOf(n, type);
    ASSERT_TRUE(r);
    std::vector<std::string> want(n);
    for (int32_t i = 0; i < n; ++i) {
      want[i] = std::string(static_cast<size_t>(i % 7 == 0 ? 200 + i : i % 13),
                            static_cast<char>('a' + i % 26));
      std::string source = want[i];
      QoErr e = 0;
      const char* got = QoRpDataRowSetText(r.get(), i, source.data(), source.size(), e);
      ASSERT_EQ(e, 0u);
      ASSERT_EQ(got, Entry(r.get(), i));
      source.assign(source.size(), '#');  // a copy: the provider's text may change afterwards
    }
    for (int32_t i = 0; i < n; ++i)
      EXPECT_EQ(std::string(Entry(r.get(), i)), want[i]) << type << " #" << i;
  }
}

TEST(RpDataRow, AnEntrySetFromAnotherEntryOfTheRowSurvivesTheMove) {
  // the source text lies in the pool that the copy makes grow
  Row r = TextRowOf(3);
  QoErr e = 0;
  const std::string big(50, 'x');
  ASSERT_TRUE(QoRpDataRowSetText(r.get(), 0, big.data(), big.size(), e));
  for (int k = 0; k < 6; ++k)
    ASSERT_TRUE(QoRpDataRowSetText(r.get(), 1 + k % 2, Entry(r.get(), k % 2), e)) << k;
  EXPECT_EQ(std::string(Entry(r.get(), 0)), big);
  EXPECT_EQ(std::string(Entry(r.get(), 1)), big);
  EXPECT_EQ(std::string(Entry(r.get(), 2)), big);
  // entries may also share one text
  static_cast<char**>(r->values)[2] = static_cast<char**>(r->values)[0];
  ASSERT_TRUE(QoRpDataRowSetText(r.get(), 1, std::string(500, 'y').c_str(), e));
  EXPECT_EQ(Entry(r.get(), 2), Entry(r.get(), 0));
  EXPECT_EQ(std::string(Entry(r.get(), 2)), big);
}

TEST(RpDataRow, NullAndEmptyTextsAndTextsWithinLength) {
  Row r = TextRowOf(3);
  QoErr e = 0;
  ASSERT_TRUE(QoRpDataRowSetText(r.get(), 0, "abc", e));
  EXPECT_EQ(QoRpDataRowSetText(r.get(), 0, nullptr, e), nullptr);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(Entry(r.get(), 0), nullptr);
  ASSERT_TRUE(QoRpDataRowSetText(r.get(), 1, "", e));
  EXPECT_STREQ(Entry(r.get(), 1), "");
  // the length counts: a text cut out of a longer one ends where it says
  ASSERT_TRUE(QoRpDataRowSetText(r.get(), 2, "one two", 3, e));
  EXPECT_STREQ(Entry(r.get(), 2), "one");
}

TEST(RpDataRow, ABadIndexOrARowWithoutTextsFailsAndChangesNothing) {
  QoUtErrorResetForTest();
  Row r = TextRowOf(2);
  QoErr e = 0;
  ASSERT_TRUE(QoRpDataRowSetText(r.get(), 0, "kept", e));
  for (const int32_t i : {-1, 2, 1000}) {
    EXPECT_EQ(QoRpDataRowSetText(r.get(), i, "x", e), nullptr) << i;
    EXPECT_NE(e, 0u) << i;
  }
  EXPECT_STREQ(Entry(r.get(), 0), "kept");
  EXPECT_EQ(Entry(r.get(), 1), nullptr);
  Row real(QoRpDataRowNew("R", QO_RP_REAL, 2, e));
  EXPECT_EQ(QoRpDataRowSetText(real.get(), 0, "x", e), nullptr);
  EXPECT_NE(e, 0u);
  EXPECT_EQ(static_cast<double*>(real->values)[0], 0.0);
  EXPECT_FALSE(QoRpDataRowReserveText(real.get(), 10, e));
  EXPECT_EQ(QoRpDataRowSetText(nullptr, 0, "x", e), nullptr);
  EXPECT_NE(e, 0u);
  QoUtErrorResetForTest();
}

TEST(RpDataRow, ReservedRoomTakesTheTextsWithoutMovingThePool) {
  Row r = TextRowOf(40);
  QoErr e = 0;
  ASSERT_TRUE(QoRpDataRowReserveText(r.get(), 40 * 11, e));
  ASSERT_TRUE(QoRpDataRowSetText(r.get(), 0, "0123456789", e));
  const char* first = Entry(r.get(), 0);
  for (int32_t i = 1; i < 40; ++i) ASSERT_TRUE(QoRpDataRowSetText(r.get(), i, "0123456789", e));
  EXPECT_EQ(Entry(r.get(), 0), first);
  EXPECT_EQ(Entry(r.get(), 39), first + 39 * 11);
}

TEST(RpDataRow, NumberRowsAndAProvidersOwnArrayAreFreedWithTheRow) {
  // under the sanitizers: nothing leaks, nothing is freed twice
  QoErr e = 0;
  for (const int32_t type : {QO_RP_REAL, QO_RP_INTEGER}) {
    Row r(QoRpDataRowNew("N", type, 5, e));
    ASSERT_TRUE(r && r->values);
    EXPECT_EQ(r->count, 5);
    EXPECT_EQ(r->valueType, type);
    for (int32_t i = 0; i < 5; ++i)
      EXPECT_EQ(type == QO_RP_REAL ? static_cast<double*>(r->values)[i]
                                   : static_cast<int32_t*>(r->values)[i],
                0)
          << "zeroed";
  }
  Row own(QoRpDataRowNew("Time", QO_RP_REAL, 0, e));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->values, nullptr);
  auto* times = static_cast<double*>(QoMMemAlloc(3, sizeof(double), e));
  times[2] = 7;
  own->values = times;
  own->count = 3;
  // and a provider's array in place of the row's own
  Row swapped(QoRpDataRowNew("x", QO_RP_REAL, 4, e));
  swapped->values = QoMMemAlloc(4, sizeof(double), e);
}

// Rows made together share one block: whichever order they go in, the block goes with the
// last (the sanitizers see a use after free or a leak otherwise), and each row's values are
// its own, aligned for their type.
TEST(RpDataRow, RowsMadeTogetherAreRowsOfTheirOwnFreedInAnyOrder) {
  const char* names[] = {"Time", "Number", "Name", "Value"};
  const int32_t types[] = {QO_RP_REAL, QO_RP_INTEGER, QO_RP_TEXT, QO_RP_REAL};
  const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}};
  for (const auto& order : orders) {
    QoErr e = 0;
    QoTList* rows = QoUtListCreate(QoRpDataRowFree, QoRpDataRowCompare, QO_LIST_APPEND, e);
    QoTRpDataRow* made[4] = {};
    ASSERT_TRUE(QoRpDataRowsNew(rows, names, types, 4, 5, made, e));
    ASSERT_EQ(rows->count, 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(rows->entries[k], made[k]) << "in order";
      EXPECT_STREQ(made[k]->name, names[k]);
      EXPECT_EQ(made[k]->valueType, types[k]);
      EXPECT_EQ(made[k]->count, 5);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(made[k]->values) % alignof(double), 0u);
    }
    auto* t = static_cast<double*>(made[0]->values);
    auto* n = static_cast<int32_t*>(made[1]->values);
    auto* v = static_cast<double*>(made[3]->values);
    for (int i = 0; i < 5; ++i) t[i] = i, n[i] = 10 + i, v[i] = -i;
    ASSERT_TRUE(QoRpDataRowSetText(made[2], 4, std::string(300, 'n').c_str(), e));
    // the arrays do not overlap: each row reads what was written into it
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(t[i], i);
      EXPECT_EQ(n[i], 10 + i);
      EXPECT_EQ(v[i], -i);
    }
    EXPECT_EQ(std::string(Entry(made[2], 4)), std::string(300, 'n'));
    // a provider's own array in one of them, and a label
    made[3]->values = QoMMemAlloc(5, sizeof(double), e);
    made[1]->label = static_cast<char*>(QoMMemAlloc(4, 1, e));
    for (int k : order) {
      for (int32_t i = 0; i < rows->count; ++i)
        if (rows->entries[i] == made[k]) {
          QoUtListRemoveNthEntry(i + 1, rows, e);
          break;
        }
      QoRpDataRowFree(made[k], e);
    }
    EXPECT_EQ(rows->count, 0);
    QoUtListDelete(rows, e);
  }
  // none asked: nothing made
  QoErr e = 0;
  QoTList* rows = QoUtListCreate(QoRpDataRowFree, QoRpDataRowCompare, QO_LIST_APPEND, e);
  QoTRpDataRow* none[1] = {};
  EXPECT_TRUE(QoRpDataRowsNew(rows, names, types, 0, 5, none, e));
  EXPECT_EQ(rows->count, 0);
  QoUtListDelete(rows, e);
}

// An answer's pieces carved from one block: the pieces read as any others (an interval whose
// extra is its row list), and the block goes with the last of the pieces, their rows and the
// builder, whichever order they go in (a row kept past its piece and the answer, as the report
// engine keeps them, included). The sanitizers see a use after free or a leak otherwise.
TEST(RpDataRow, PiecesOfOneBlockAreFreedInAnyOrder) {
  const char* names[] = {"Time", "Number", "Name"};
  const int32_t types[] = {QO_RP_REAL, QO_RP_INTEGER, QO_RP_TEXT};
  const int32_t counts[] = {3, 1, 4};
  // 0: the answer only; 1: a row of the first piece kept past the answer; 2: a piece taken out
  // and freed first, then a row of another kept past the answer
  for (int keep = 0; keep < 3; ++keep) {
    SCOPED_TRACE(keep);
    QoErr e = 0;
    QoTRpDataRow* kept = nullptr;
    QoTRpDataResult* a = nullptr;
    {
      QoTRpDataBuilder d(e);
      size_t bytes = 0;
      for (int32_t c : counts) bytes += QoRpDataPieceBytes(types, 3, c);
      ASSERT_TRUE(d.Block(bytes));
      EXPECT_EQ(d.Piece(0, 1), nullptr) << "no piece of its own beside the block";
      for (int p = 0; p < 3; ++p) {
        QoTRpDataRow* made[3] = {};
        QoTList* rows = d.Piece(10.0 * p, 10.0 * p + 5, names, types, 3, counts[p], made);
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->count, 3);
        for (int k = 0; k < 3; ++k) {
          ASSERT_EQ(rows->entries[k], made[k]);
          EXPECT_EQ(made[k]->count, counts[p]);
          EXPECT_EQ(reinterpret_cast<uintptr_t>(made[k]->values) % alignof(double), 0u);
        }
        for (int i = 0; i < counts[p]; ++i) {
          static_cast<double*>(made[0]->values)[i] = 100 * p + i;
          static_cast<int32_t*>(made[1]->values)[i] = p + 1;
          EXPECT_EQ(static_cast<char**>(made[2]->values)[i], nullptr) << "text entries start null";
        }
        ASSERT_TRUE(
            QoRpDataRowSetText(made[2], counts[p] - 1, std::string(80, char('a' + p)).c_str(), e));
      }
      // the block holds exactly what was sized: a piece more has no room
      QoTRpDataRow* more[3] = {};
      EXPECT_EQ(d.Piece(40, 45, names, types, 3, 1, more), nullptr);
      EXPECT_EQ(e, QO_ERR_NO_MEMORY);
      e = 0;
      a = reinterpret_cast<QoTRpDataResult*>(d.Done());
    }
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->list->count, 3);
    for (int p = 0; p < 3; ++p) {
      auto* iv = static_cast<QoTUtInterval*>(a->list->entries[p]);
      EXPECT_EQ(iv->start, 10.0 * p);
      EXPECT_EQ(iv->stop, 10.0 * p + 5);
      auto* rows = static_cast<QoTList*>(iv->extra);
      auto* t = static_cast<QoTRpDataRow*>(rows->entries[0]);
      auto* n = static_cast<QoTRpDataRow*>(rows->entries[1]);
      auto* x = static_cast<QoTRpDataRow*>(rows->entries[2]);
      // no piece's values overlap another's
      for (int i = 0; i < counts[p]; ++i) {
        EXPECT_EQ(static_cast<double*>(t->values)[i], 100 * p + i);
        EXPECT_EQ(static_cast<int32_t*>(n->values)[i], p + 1);
      }
      EXPECT_EQ(std::string(Entry(x, counts[p] - 1)), std::string(80, char('a' + p)));
    }
    if (keep == 2) QoRpDataPieceFree(QoUtListRemoveNthEntry(2, a->list, e), e);
    if (keep) {
      auto* rows = static_cast<QoTList*>(static_cast<QoTUtInterval*>(a->list->entries[0])->extra);
      kept = static_cast<QoTRpDataRow*>(QoUtListRemoveNthEntry(3, rows, e));
      ASSERT_NE(kept, nullptr);
    }
    QoRpDataAnswerFree(a, 0, e);
    if (kept) {
      EXPECT_EQ(std::string(Entry(kept, 2)), std::string(80, 'a'))
          << "the kept row outlives the answer";
      QoRpDataRowFree(kept, e);
    }
  }
  // a block with no piece goes with its builder; so does an answer left without pieces
  QoErr e = 0;
  QoTRpDataBuilder d(e);
  ASSERT_TRUE(d.Block(QoRpDataPieceBytes(types, 3, 2)));
  EXPECT_FALSE(d.Block(64)) << "one block an answer";
  EXPECT_EQ(d.Done(), 0);
}

// A piece's row list lies in the piece, within the block: it takes the piece's rows without
// an allocation of its own, grows out of the block when a provider adds rows beyond them (a
// row of its own here), and goes with the piece, whatever is freed first: the answer, a row
// kept past it, the piece taken out of the answer, or a row of the grown list. The sanitizers
// see a free of the list's record or of its first entries (they lie in the block), a missed
// free of the grown array, or a read of a list or row after its block is gone.
TEST(RpDataRow, RowListOfAPieceLiesInItsBlockAndGrowsOutOfIt) {
  const char* names[] = {"Time", "Number"};
  const int32_t types[] = {QO_RP_REAL, QO_RP_INTEGER};
  struct Case {
    const char* what;
    int32_t extraRows;  // rows of their own added to the first piece
    bool pieceFirst;    // the first piece taken out of the answer and freed before it
    int keep;           // 0: nothing kept; 1: a block row of the first piece; 2: an added row
  } cases[] = {
      {"answer only", 0, false, 0},
      {"grown, answer only", 3, false, 0},
      {"grown, block row kept", 3, false, 1},
      {"grown, added row kept", 5, false, 2},
      {"grown piece freed first", 2, true, 0},
      {"grown piece first, row kept", 4, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QoErr e = 0;
    QoTRpDataResult* a = nullptr;
    const char* blockFrom = nullptr;
    const char* blockTo = nullptr;
    {
      QoTRpDataBuilder d(e);
      const size_t bytes = QoRpDataPieceBytes(types, 2, 4) + QoRpDataPieceBytes(types, 2, 1);
      ASSERT_TRUE(d.Block(bytes));
      for (int p = 0; p < 2; ++p) {
        QoTRpDataRow* made[2] = {};
        QoTList* rows = d.Piece(p, p + 0.5, names, types, 2, p == 0 ? 4 : 1, made);
        ASSERT_NE(rows, nullptr);
        auto* iv = static_cast<QoTUtInterval*>(d.answer->list->entries[p]);
        ASSERT_EQ(iv->extra, rows);
        if (p == 0) blockFrom = reinterpret_cast<const char*>(iv);
        blockTo = static_cast<const char*>(made[1]->values) + sizeof(int32_t);
        // the list and its entries lie between the piece's record and its rows
        const auto* at = reinterpret_cast<const char*>(rows);
        EXPECT_GT(at, reinterpret_cast<const char*>(iv));
        EXPECT_LT(at, reinterpret_cast<const char*>(made[0]));
        EXPECT_GT(reinterpret_cast<const char*>(rows->entries), at);
        EXPECT_LT(reinterpret_cast<const char*>(rows->entries),
                  reinterpret_cast<const char*>(made[0]));
        EXPECT_EQ(rows->capacity, 2);
        for (int i = 0; i < made[0]->count; ++i) {
          static_cast<double*>(made[0]->values)[i] = 10.0 * p + i;
          static_cast<int32_t*>(made[1]->values)[i] = 7 * (p + 1);
        }
      }
      // rows of their own added to the first piece: its list grows out of the block
      auto* rows0 =
          static_cast<QoTList*>(static_cast<QoTUtInterval*>(d.answer->list->entries[0])->extra);
      for (int32_t k = 0; k < c.extraRows; ++k) {
        QoTRpDataRow* r = QoRpDataRowNew("Extra", QO_RP_REAL, 2, e);
        ASSERT_NE(r, nullptr);
        static_cast<double*>(r->values)[1] = 100.0 + k;
        ASSERT_EQ(QoUtListAddEntry(r, rows0, e), 3 + k);
      }
      const auto* entries = reinterpret_cast<const char*>(rows0->entries);
      EXPECT_EQ(entries >= blockFrom && entries < blockTo, c.extraRows == 0)
          << "the entries leave the block only when the list outgrows it";
      a = reinterpret_cast<QoTRpDataResult*>(d.Done());
    }
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->list->count, 2);
    auto* rows0 = static_cast<QoTList*>(static_cast<QoTUtInterval*>(a->list->entries[0])->extra);
    ASSERT_EQ(rows0->count, 2 + c.extraRows);
    for (int32_t k = 0; k < c.extraRows; ++k)
      EXPECT_EQ(static_cast<double*>(static_cast<QoTRpDataRow*>(rows0->entries[2 + k])->values)[1],
                100.0 + k);
    QoTRpDataRow* kept = nullptr;
    if (c.keep == 1) kept = static_cast<QoTRpDataRow*>(QoUtListRemoveNthEntry(1, rows0, e));
    if (c.keep == 2) kept = static_cast<QoTRpDataRow*>(QoUtListRemoveNthEntry(0, rows0, e));
    if (c.pieceFirst) QoRpDataPieceFree(QoUtListRemoveNthEntry(1, a->list, e), e);
    // the second piece still reads as it was made
    auto* second = static_cast<QoTUtInterval*>(a->list->entries[a->list->count - 1]);
    EXPECT_EQ(second->start, 1.0);
    auto* rows1 = static_cast<QoTList*>(second->extra);
    ASSERT_EQ(rows1->count, 2);
    EXPECT_EQ(static_cast<double*>(static_cast<QoTRpDataRow*>(rows1->entries[0])->values)[0], 10.0);
    EXPECT_EQ(static_cast<int32_t*>(static_cast<QoTRpDataRow*>(rows1->entries[1])->values)[0], 14);
    QoRpDataAnswerFree(a, 0, e);
    if (kept) {
      if (c.keep == 1)
        EXPECT_EQ(static_cast<double*>(kept->values)[3], 3.0) << "a block row outlives the answer";
      else
        EXPECT_EQ(static_cast<double*>(kept->values)[1], 100.0 + c.extraRows - 1);
      QoRpDataRowFree(kept, e);
    }
  }
}

TEST(RpDataRow, TextRowKeepsEmptyTextsOrMakesThemNull) {
  QoErr e = 0;
  QoTList* rows = QoUtListCreate(QoRpDataRowFree, QoRpDataRowCompare, QO_LIST_APPEND, e);
  const std::vector<std::string> texts{"a", "", std::string(100, 'z')};
  qorp::TextRow(rows, "kept", texts, e);
  qorp::TextRow(rows, "null", texts, e, true);
  ASSERT_EQ(rows->count, 2);
  auto* kept = static_cast<QoTRpDataRow*>(rows->entries[0]);
  auto* null = static_cast<QoTRpDataRow*>(rows->entries[1]);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(std::string(Entry(kept, i)), texts[i]);
  EXPECT_STREQ(Entry(null, 0), "a");
  EXPECT_EQ(Entry(null, 1), nullptr);
  EXPECT_EQ(std::string(Entry(null, 2)), texts[2]);
  QoUtListDelete(rows, e);
}

// The engine's data that keeps a provider's text row, and the copy of that data, which owns
// texts of its own: each freed on its own.
TEST(RpDataRow, ElementDataKeepsTheRowAndItsCopyOwnsItsTexts) {
  QoErr e = 0;
  QoTRpDataRow* r = QoRpDataRowNew("T", QO_RP_TEXT, 2, e);
  QoRpDataRowSetText(r, 0, "first", e);
  QoRpDataRowSetText(r, 1, "second", e);
  auto* d = QoMMemNew<QoTRptElemData>(e);
  d->count = r->count;
  d->values = r->values;
  d->row = r;
  QoTList* data = QoUtListCreate(QoRptElemDataFreeText, nullptr, QO_LIST_APPEND, e);
  QoUtListAddEntry(d, data, e);
  QoTList* copy = QoRptElementDataCopy(data, QO_RP_TEXT, e);
  ASSERT_TRUE(copy);
  QoUtListDelete(data, e);
  auto* c = static_cast<QoTRptElemData*>(copy->entries[0]);
  EXPECT_EQ(c->row, nullptr);
  EXPECT_STREQ(static_cast<char**>(c->values)[0], "first");
  EXPECT_STREQ(static_cast<char**>(c->values)[1], "second");
  copy->freeFn = QoRptElemDataFreeText;
  QoUtListDelete(copy, e);
}

}  // namespace
