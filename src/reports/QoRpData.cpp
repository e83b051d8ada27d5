// The records of the provider protocol and their list callbacks.
#include "reports/QoRpData.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "time/QoUtInterval.h"

// The pool's bytes follow this head in its block.
struct QoTRpDataTexts {
  // Offset within the pool where the next text goes, counting terminators. Room checks before each
  // append that it cannot pass size.
  size_t used;
  // Bytes available after this head, the head itself not counted.
  size_t size;
};

namespace {

// Every record compares by the text that heads it.
int CmpFirst(const void* a, const void* b) {
  // The first member of the record is read as a text pointer, so a record compared here has to
  // keep its text first. A null text compares equal to an empty one.
  const char* x = *static_cast<char* const*>(a);
  const char* y = *static_cast<char* const*>(b);
  int c = std::strcmp(x ? x : "", y ? y : "");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Drops the error of the release, so a caller's err keeps what it already holds.
void Free(void* p) {
  QoErr e;
  QoMMemFree(p, e);
}

constexpr const char* kSrc = "QoRpData";

// A row's own value array starts at the first aligned byte after the record.
constexpr size_t kRowHead = (sizeof(QoTRpDataRow) + alignof(std::max_align_t) - 1) /
                            alignof(std::max_align_t) * alignof(std::max_align_t);
// kRowHead rounds the record size up to the strictest alignment, so doubles or pointers can start
// there: with an alignment of 16, a 100-byte record would put its values at byte 112.
void* OwnValues(QoTRpDataRow* r) { return reinterpret_cast<char*>(r) + kRowHead; }

bool IsText(int32_t type) { return type == QO_RP_TEXT || type == QO_RP_NUMBER_TEXT; }

// The block of rows (and pieces) made together: the count of them not yet freed (and of its
// maker's hold, for a block of pieces), the block's size and the bytes carved so far.
struct Group {
  // Starts at n for a block of rows, and at 1 for a block of pieces, where each piece then adds
  // one for itself and one for each of its rows.
  int32_t live;
  // Counts the whole block with this head; OwnsInline takes it as the end of the address range.
  size_t bytes;
  // Offset from the start of the block, not from the end of the head. Only blocks of pieces use
  // it; QoRpDataRowsNew lays its whole block out at once.
  size_t used;
};
constexpr size_t kGroupHead = (sizeof(Group) + alignof(std::max_align_t) - 1) /
                              alignof(std::max_align_t) * alignof(std::max_align_t);

// A piece in a block: its group, then the interval record, its row list (record and entries),
// then its rows and their values.
struct PieceHead {
  // List entries point to the interval that follows this head, so QoRpDataPieceFree steps back
  // kPieceHead bytes to find the group.
  Group* group;
};
constexpr size_t kPieceHead = (sizeof(PieceHead) + alignof(std::max_align_t) - 1) /
                              alignof(std::max_align_t) * alignof(std::max_align_t);
constexpr size_t kPieceRecord = (sizeof(QoTUtInterval) + alignof(std::max_align_t) - 1) /
                                alignof(std::max_align_t) * alignof(std::max_align_t);
// The room of a piece's row list for its n rows.
int32_t PieceListCapacity(int32_t n) { return n > 0 ? n : 1; }
// Both the size computed for a piece and the place of its first row head come from here, so the
// two cannot drift apart. The result is rounded up to keep the row heads aligned.
size_t PieceListBytes(int32_t n) {
  const size_t b = QoUtListEmbedBytes(PieceListCapacity(n));
  return (b + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
         alignof(std::max_align_t);
}

// After this call the block may be gone, so nothing lying in it may be touched unless another
// count is known to be held. The count is a plain integer, so one block must not be released from
// several threads at once.
void Release(Group* g) {
  if (--g->live == 0) Free(g);
}

// Whether the values are the ones the row was made with.
bool OwnsInline(QoTRpDataRow* r) {
  // A row made alone has its values right after its record. For a row in a group, an address
  // anywhere in the block counts as its own; an array put in its place from elsewhere falls
  // outside and is freed separately.
  if (!r->group) return r->values == OwnValues(r);
  const auto at = reinterpret_cast<uintptr_t>(r->values),
             from = reinterpret_cast<uintptr_t>(r->group);
  return at >= from && at < from + static_cast<Group*>(r->group)->bytes;
}

// Types other than real and integer are stored as text pointers.
size_t ValueSize(int32_t type) {
  return type == QO_RP_REAL      ? sizeof(double)
         : type == QO_RP_INTEGER ? sizeof(int32_t)
                                 : sizeof(char*);
}
// Rounds up to the strictest alignment: with 16, 12 becomes 16 and 32 stays 32.
size_t Aligned(size_t n) {
  return (n + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
         alignof(std::max_align_t);
}

char* PoolBytes(QoTRpDataTexts* t) { return reinterpret_cast<char*>(t + 1); }

// Room for `more` bytes in the row's pool: a larger pool holds the texts so far, and every
// entry that pointed into the old pool points to the same text in the new one.
bool Room(QoTRpDataRow* r, size_t more, QoErr& err) {
  QoTRpDataTexts* old = r->texts;
  const size_t used = old ? old->used : 0;
  // used never exceeds size, so the subtraction cannot wrap.
  if (old && old->size - used >= more) return true;
  // Bounds the request so that adding the used bytes and the head cannot wrap around.
  if (more > SIZE_MAX / 2 - used - sizeof(QoTRpDataTexts)) {
    err = QO_ERR_NO_MEMORY;
    QoUtErrorPost(err, kSrc, __LINE__, r->name, "the texts of the report row do not fit in memory");
    return false;
  }
  // Doubling keeps the number of moves low when texts come one by one. With 60 of 64 bytes used,
  // 10 more give a pool of 128, while 200 more give exactly 260; a first short text gets 64.
  size_t size = old ? old->size * 2 : 0;
  if (size < used + more) size = used + more;
  if (size < 64) size = 64;
  auto* t = static_cast<QoTRpDataTexts*>(QoMMemAllocNoZero(1, sizeof(QoTRpDataTexts) + size, err));
  if (!t) {
    QoUtErrorPost(err, kSrc, __LINE__, r->name, "no memory for the texts of the report row");
    return false;
  }
  t->used = used;
  t->size = size;
  // Entries are rebased by their offset: one 12 bytes into the old pool ends up 12 bytes into the
  // new one. Null entries and those pointing outside the old pool stay as they are. The old pool
  // has to live until its bytes are copied.
  if (old) {
    const auto from = reinterpret_cast<uintptr_t>(PoolBytes(old));
    std::memcpy(PoolBytes(t), PoolBytes(old), used);
    auto** v = static_cast<char**>(r->values);
    for (int32_t i = 0; v && i < r->count; ++i) {
      const auto at = reinterpret_cast<uintptr_t>(v[i]);
      if (v[i] && at >= from && at < from + used) v[i] = PoolBytes(t) + (at - from);
    }
    Free(old);
  }
  r->texts = t;
  return true;
}

}  // namespace

int QoRpDataClassCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpDataProviderCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpDataGroupCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpDataElemCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpDataRowCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpDataSetCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpSvcRequestCompare(const void* a, const void* b) { return CmpFirst(a, b); }
int QoRpGroupEntryCompare(const void* a, const void* b) { return CmpFirst(a, b); }

void QoRpDataClassFree(void* p, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTRpDataClass*>(p);
  if (!c) return;
  Free(c->name);
  QoUtListDelete(c->providers, err);
  Free(c);
}

void QoRpDataProviderFree(void* p, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTRpDataProvider*>(p);
  if (!r) return;
  Free(r->displayName);
  Free(r->service);
  Free(r);
}

void QoRpDataGroupFree(void* p, QoErr& err) {
  err = 0;
  auto* g = static_cast<QoTRpDataGroup*>(p);
  if (!g) return;
  Free(g->name);
  Free(g);
}

void QoRpDataElemFree(void* p, QoErr& err) {
  err = 0;
  auto* el = static_cast<QoTRpDataElem*>(p);
  if (!el) return;
  Free(el->name);
  Free(el->title);
  Free(el->format);
  Free(el);
}

// The name is not freed: the row only borrows it, so the name must outlive the row.
void QoRpDataRowFree(void* p, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTRpDataRow*>(p);
  if (!r) return;
  if (r->label) Free(r->label);
  if (r->dataTypeOverride) Free(r->dataTypeOverride);
  if (r->unitTypeOverride) Free(r->unitTypeOverride);
  // This test needs the group's size, so it has to come before the row gives up its hold on the
  // block.
  if (r->values && !OwnsInline(r)) Free(r->values);
  if (r->texts) Free(r->texts);
  if (r->extra) QoUtListDelete(r->extra, err);
  if (!r->group) {
    Free(r);
    return;
  }
  // the last of the rows made together frees their block
  Release(static_cast<Group*>(r->group));
}

void QoRpDataSetFree(void* p, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTRpDataSet*>(p);
  if (!s) return;
  Free(s->name);
  QoUtListDelete(s->list, err);
  Free(s);
}

void QoRpSvcRequestFree(void* p, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTRpSvcRequest*>(p);
  if (!r) return;
  Free(r->service);
  if (r->data) {
    // Data with parts of its own needs freeData set; without it only the single block is freed.
    if (r->freeData)
      r->freeData(r->data, err);
    else
      Free(r->data);
  }
  QoUtListDelete(r->elements, err);
  Free(r);
}

// Tells only equal (0) from different (1), so it serves to find an entry but gives no order to
// sort by. A null group or element matches nothing, not even the same record.
int QoRpSvcElemCompare(const void* pa, const void* pb) {
  auto* a = static_cast<const QoTRpSvcElem*>(pa);
  auto* b = static_cast<const QoTRpSvcElem*>(pb);
  if (a->group && b->group && a->element && b->element && std::strcmp(a->group, b->group) == 0 &&
      std::strcmp(a->element, b->element) == 0)
    return 0;
  return 1;
}

void QoRpSvcElemFree(void* p, QoErr& err) {
  err = 0;
  // The group and element texts are not freed here; only the record goes.
  Free(p);
}

void QoRpGroupEntryFree(void* p, QoErr& err) {
  err = 0;
  if (!p) return;
  // The entry starts with a pointer to a text it owns, which is read through the untyped pointer
  // and freed before the entry.
  Free(*static_cast<char**>(p));
  Free(p);
}

QoTRpDataGroup* QoRpDataGroupNew(const char* name, QoErr& err) {
  auto* g = static_cast<QoTRpDataGroup*>(QoMMemAlloc(1, sizeof(QoTRpDataGroup), err));
  if (g && name) g->name = QoDbNewText(name, err);
  return g;
}

QoTRpDataElem* QoRpDataElemNew(const char* name, int32_t independent, const char* title,
                               int32_t dataType, int32_t unitType, uint32_t statistics,
                               QoErr& err) {
  auto* el = static_cast<QoTRpDataElem*>(QoMMemAlloc(1, sizeof(QoTRpDataElem), err));
  if (!el) return nullptr;
  el->name = name ? QoDbNewText(name, err) : nullptr;
  el->independent = independent;
  // The title falls back to the name, then to an empty text. It is a copy of its own even when it
  // repeats the name, since QoRpDataElemFree frees both.
  el->title = QoDbNewText(title ? title : (name ? name : ""), err);
  el->statistics = statistics;
  el->dataType = dataType;
  el->unitType = unitType;
  return el;
}

namespace {

// Makes the record and its values as one allocation, so a single free releases both. The name is
// kept by pointer, not copied.
QoTRpDataRow* NewRow(const char* name, int32_t dataType, int32_t count, bool zero, QoErr& err) {
  const size_t size = ValueSize(dataType);
  // A negative count gets no values, though the row still records the count as given.
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  if (n > (SIZE_MAX - kRowHead) / size) {
    err = QO_ERR_NO_MEMORY;
    QoUtErrorPost(err, kSrc, __LINE__, name,
                  "a report row of that many values does not fit in memory");
    return nullptr;
  }
  auto* r = static_cast<QoTRpDataRow*>(zero ? QoMMemAlloc(1, kRowHead + n * size, err)
                                            : QoMMemAllocNoZero(1, kRowHead + n * size, err));
  if (!r) return nullptr;
  // Only the head is cleared; the values stay undefined until the caller writes them.
  if (!zero) std::memset(static_cast<void*>(r), 0, kRowHead);
  r->name = name;
  r->count = count;
  r->valueType = dataType;
  // A row without values keeps the null pointer from the cleared head.
  if (n) r->values = OwnValues(r);
  return r;
}

}  // namespace

QoTRpDataRow* QoRpDataRowNew(const char* name, int32_t dataType, int32_t count, QoErr& err) {
  return NewRow(name, dataType, count, true, err);
}

// Number rows skip the clearing, so the caller must fill each value before reading any. Text rows
// are still cleared, because Room looks at all their entries when the pool moves, and an unset one
// has to be null.
QoTRpDataRow* QoRpDataRowNewWhole(const char* name, int32_t dataType, int32_t count, QoErr& err) {
  return NewRow(name, dataType, count, IsText(dataType), err);
}

namespace {

// Lays n rows of `count` values out at `heads` in the block of group g: their heads, then the
// values of each row after all the heads.
void LayRows(char* heads, Group* g, const char* const* names, const int32_t* types, int32_t n,
             int32_t count, QoTRpDataRow** made) {
  // The block must come zeroed: the members not set here, such as label, texts and extra, have to
  // be null for QoRpDataRowFree.
  const size_t k = count > 0 ? static_cast<size_t>(count) : 0;
  char* values = heads + static_cast<size_t>(n) * kRowHead;
  for (int32_t i = 0; i < n; ++i) {
    auto* r = reinterpret_cast<QoTRpDataRow*>(heads + static_cast<size_t>(i) * kRowHead);
    r->name = names[i];
    r->count = count;
    r->valueType = types[i];
    r->group = g;
    if (k) {
      r->values = values;
      // Each array takes its rounded size so the next starts aligned: three 4-byte integers fill
      // 12 bytes, and with an alignment of 16 the next row's values start 16 bytes on.
      values += Aligned(k * ValueSize(types[i]));
    }
    made[i] = r;
  }
}

}  // namespace

// True means the block was made, not that the list took each row: made[i] is null for a row it
// refused, and err stays 0. With n of 0 or less nothing is made and made is left untouched.
bool QoRpDataRowsNew(QoTList* rows, const char* const* names, const int32_t* types, int32_t n,
                     int32_t count, QoTRpDataRow** made, QoErr& err) {
  err = 0;
  if (n <= 0) return true;
  if (!rows || !names || !types || !made) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, kSrc, __LINE__, nullptr,
                  "no row list, names, types or room for the report rows");
    return false;
  }
  const size_t k = count > 0 ? static_cast<size_t>(count) : 0;
  size_t bytes = kGroupHead + static_cast<size_t>(n) * kRowHead;
  for (int32_t i = 0; i < n; ++i) {
    const size_t size = ValueSize(types[i]);
    // Dividing what is left of the limit by the value size tests the product without computing it,
    // so it cannot overflow.
    if (k > (SIZE_MAX / 2 - bytes) / size) {
      err = QO_ERR_NO_MEMORY;
      QoUtErrorPost(err, kSrc, __LINE__, names[i],
                    "report rows of that many values do not fit in memory");
      return false;
    }
    bytes += Aligned(k * size);
  }
  auto* block = static_cast<char*>(QoMMemAlloc(1, bytes, err));
  if (!block) return false;
  auto* g = reinterpret_cast<Group*>(block);
  // The full count is set before any row is added, so freeing a refused row cannot release the
  // block while others still use it.
  g->live = n;
  g->bytes = bytes;
  LayRows(block + kGroupHead, g, names, types, n, count, made);
  // a row the list cannot take is freed, so that the block still goes with the last one
  QoErr e = 0;
  for (int32_t i = 0; i < n; ++i)
    if (!QoUtListAddEntry(made[i], rows, e)) {
      QoErr fe = 0;
      QoRpDataRowFree(made[i], fe);
      made[i] = nullptr;
    }
  return true;
}

// Gives the exact room QoRpDataBlockPiece will take for the same arguments, so a caller can add up
// its pieces to size the block. SIZE_MAX stands for bad arguments or a size that does not fit, and
// must be tested for before adding.
size_t QoRpDataPieceBytes(const int32_t* types, int32_t n, int32_t count) {
  const size_t k = count > 0 ? static_cast<size_t>(count) : 0;
  if (n < 0 || (n > 0 && !types)) return SIZE_MAX;
  size_t bytes = kPieceHead + kPieceRecord + PieceListBytes(n) + static_cast<size_t>(n) * kRowHead;
  for (int32_t i = 0; i < n; ++i) {
    const size_t size = ValueSize(types[i]);
    if (k > (SIZE_MAX / 4 - bytes) / size) return SIZE_MAX;
    // Three doubles take 24 bytes, which become 32 with an alignment of 16; two such rows add 64
    // bytes to the piece.
    bytes += Aligned(k * size);
  }
  return bytes;
}

QoTRpDataBlock* QoRpDataBlockNew(size_t bytes, QoErr& err) {
  err = 0;
  if (bytes > SIZE_MAX / 4) {
    err = QO_ERR_NO_MEMORY;
    QoUtErrorPost(err, kSrc, __LINE__, nullptr,
                  "the pieces of the report answer do not fit in memory");
    return nullptr;
  }
  auto* block = static_cast<char*>(QoMMemAlloc(1, kGroupHead + bytes, err));
  if (!block) return nullptr;
  auto* g = reinterpret_cast<Group*>(block);
  g->live = 1;  // the maker's hold
  g->bytes = kGroupHead + bytes;
  g->used = kGroupHead;
  return reinterpret_cast<QoTRpDataBlock*>(g);
}

// Gives up the maker's hold, so call it once, after the last piece is carved. Pieces still alive
// then keep the block; if none are left, it is freed here.
void QoRpDataBlockRelease(QoTRpDataBlock* block) {
  if (block) Release(reinterpret_cast<Group*>(block));
}

QoTList* QoRpDataBlockPiece(QoTRpDataBlock* block, QoTList* pieces, double start, double stop,
                            const char* const* names, const int32_t* types, int32_t n,
                            int32_t count, QoTRpDataRow** made, QoErr& err) {
  err = 0;
  auto* g = reinterpret_cast<Group*>(block);
  // The list must free its entries with QoRpDataPieceFree: the interval lies inside the block and
  // cannot be freed as an allocation of its own.
  if (!g || !pieces || pieces->freeFn != QoRpDataPieceFree || (n > 0 && (!names || !made))) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, kSrc, __LINE__, nullptr,
                  "no block, piece list, names or room for the report piece");
    return nullptr;
  }
  const size_t bytes = QoRpDataPieceBytes(types, n, count);
  if (bytes == SIZE_MAX || bytes > g->bytes - g->used) {
    err = QO_ERR_NO_MEMORY;
    QoUtErrorPost(err, kSrc, __LINE__, nullptr,
                  "the report piece does not fit in the block made for it");
    return nullptr;
  }
  char* at = reinterpret_cast<char*>(g) + g->used;
  // the row list lies in the piece too: it goes with the piece (its entries move out of the
  // block should it grow past the piece's rows)
  QoTList* rows = QoUtListEmbed(at + kPieceHead + kPieceRecord, PieceListCapacity(n),
                                QoRpDataRowFree, QoRpDataRowCompare, QO_LIST_APPEND, err);
  if (!rows) return nullptr;
  // Advanced only once the row list is in place, so a failure above leaves the room free for
  // another try.
  g->used += bytes;
  reinterpret_cast<PieceHead*>(at)->group = g;
  auto* iv = reinterpret_cast<QoTUtInterval*>(at + kPieceHead);
  iv->start = start;
  iv->stop = stop;
  iv->extra = rows;
  ++g->live;
  LayRows(at + kPieceHead + kPieceRecord + PieceListBytes(n), g, names, types, n, count, made);
  // Together with the piece's own hold, a piece of three rows raises the count by four.
  g->live += n > 0 ? n : 0;
  // the list has room for every row: they go in in order, as appending them would put them
  for (int32_t i = 0; i < n; ++i) rows->entries[i] = made[i];
  rows->count = n > 0 ? n : 0;
  QoErr e = 0;
  // When the list refuses the piece, freeing it gives back the holds of its rows and its own. The
  // maker's hold keeps the block alive, but the room carved for the piece is not reused.
  if (!QoUtListAddEntry(iv, pieces, e)) {
    QoErr fe = 0;
    QoRpDataPieceFree(iv, fe);
    err = QO_ERR_NO_MEMORY;
    QoUtErrorPost(err, kSrc, __LINE__, nullptr, "no memory to add the piece to the report answer");
    return nullptr;
  }
  return rows;
}

void QoRpDataPieceFree(void* p, QoErr& err) {
  err = 0;
  if (!p) return;
  auto* iv = static_cast<QoTUtInterval*>(p);
  // The rows go first, each releasing its hold. The piece's own hold keeps the block, and so the
  // head read next, valid until the last release.
  if (iv->extra) QoUtListDelete(static_cast<QoTList*>(iv->extra), err);
  Release(reinterpret_cast<PieceHead*>(static_cast<char*>(p) - kPieceHead)->group);
}

// Copies length bytes, so the text needs no terminator. The pointer returned holds only until the
// pool next grows: the row's entries are then moved along, but a caller's copy is not.
const char* QoRpDataRowSetText(QoTRpDataRow* row, int32_t i, const char* text, size_t length,
                               QoErr& err) {
  err = 0;
  if (!row || !IsText(row->valueType) || !row->values || i < 0 || i >= row->count) {
    err = row && IsText(row->valueType) ? QO_ERR_BAD_COUNT : QO_ERR_NULL_ARG;
    const std::string why = !row ? "no report row for the text"
                            : !IsText(row->valueType)
                                ? "the report row does not hold texts"
                                : "text " + std::to_string(i) + " is outside the report row's " +
                                      std::to_string(row->count) + " values";
    QoUtErrorPost(err, kSrc, __LINE__, row ? row->name : nullptr, why.c_str());
    return nullptr;
  }
  auto** v = static_cast<char**>(row->values);
  // Clearing an entry also answers null, with err 0, so a null result alone does not mean failure.
  // Bytes of a text replaced or cleared stay used in the pool until the row is freed.
  if (!text) return v[i] = nullptr;
  // the text may lie in the pool itself (another entry): place it by offset across a move
  const uintptr_t from = row->texts ? reinterpret_cast<uintptr_t>(PoolBytes(row->texts)) : 0;
  const auto at = reinterpret_cast<uintptr_t>(text);
  const bool inside = row->texts && at >= from && at < from + row->texts->used;
  if (length == SIZE_MAX || !Room(row, length + 1, err)) return nullptr;
  // Room may have moved the pool and freed the old one, so a source inside it is found again by
  // its offset.
  if (inside) text = PoolBytes(row->texts) + (at - from);
  char* out = PoolBytes(row->texts) + row->texts->used;
  std::memmove(out, text, length);
  out[length] = '\0';
  // The terminator counts too: a text of three characters uses four bytes.
  row->texts->used += length + 1;
  return v[i] = out;
}

// The bytes must include a terminator for each text: ten texts of seven characters need 80. While
// the texts added stay within the room reserved, the pool does not move and pointers from
// QoRpDataRowSetText stay valid.
bool QoRpDataRowReserveText(QoTRpDataRow* row, size_t bytes, QoErr& err) {
  err = 0;
  if (!row || !IsText(row->valueType)) {
    err = QO_ERR_NULL_ARG;
    QoUtErrorPost(err, kSrc, __LINE__, row ? row->name : nullptr,
                  "the report row does not hold texts");
    return false;
  }
  return bytes == 0 || Room(row, bytes, err);
}

void QoRpDataAnswerFree(QoTRpDataResult* a, int32_t describe, QoErr& err) {
  err = 0;
  if (!a) return;
  // Only with describe set is head taken to be a list and deleted; otherwise it is left as it is.
  if (describe && a->head) QoUtListDelete(reinterpret_cast<QoTList*>(a->head), err);
  QoUtListDelete(a->list, err);
  Free(a);
}
