// The result panels of the Query Open tool.
#include "addons/catalog/pages/QoUiGdPanels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "addons/catalog/QoGdFacDb.h"
#include "addons/catalog/QoGdStarDb.h"
#include "astro/bodies/QoAsDefaultBody.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/scenario/QoScen.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "pages/objects/QoUiObjUtil.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

// Turns the rows of a database search or a loaded file into table rows on the shared query frame,
// and turns the selected rows back into scenario objects. An Init handler allocates its panel,
// records it in the frame's databaseBlock and, when the query belongs to its database, fills the
// rows. The panel's rowRecord, rowTle and rowSite vectors run parallel to the frame's rows, so a
// row index leads back to its source. Select then shows the widgets, Update enables them from the
// selected count, Verify checks the constellation name, Apply makes the objects and Free releases
// the panel.
constexpr char kGdSatPanelHelp[] = "Querying_the_Satellite_Database";
constexpr char kGdFacPanelHelp[] = "Facility_Database_Search_Results";
constexpr char kGdStarPanelHelp[] = "Star_Database_Search_Results";
constexpr char kGdPanelNotAvailable[] = "Not Available";
constexpr double kGdPanelDeg = 57.29577951308232;
constexpr int32_t kGdExtModTle = 1;

// ---- shared by every panel

QoTUiGdOpen* GdPanelFrame(QoWord arg) {
  // The word carries the address of the query block, not of the whole frame. The cast therefore
  // goes through the base type first, and the static downcast makes any address adjustment. Null
  // stays null, which the callers test for.
  return static_cast<QoTUiGdOpen*>(reinterpret_cast<QoTUiGdQueryBlock*>(arg));
}
template <class P>
P* GdPanelOf(QoWord arg) {
  // P must match the panel the message is meant for, because the word in databaseBlock carries no
  // type. The result is null when there is no frame or when the block has been cleared by a Free
  // handler.
  QoTUiGdOpen* f = GdPanelFrame(arg);
  return f ? reinterpret_cast<P*>(f->databaseBlock) : nullptr;
}

void GdPanelEnable(QoTUiWidgetState& s, bool on) {
  s.disabled = on ? 0 : 1;
  s.refresh = 1;
}

void GdPanelShow(std::initializer_list<QoTUiWidgetState*> states) {
  for (QoTUiWidgetState* s : states) {
    s->shown = 1;
    s->refresh = 1;
  }
}

// Text made up of blanks alone gives an empty string, which the cell formatters use as their test
// for a missing value.
std::string GdPanelTrimRight(const std::string& text) {
  const size_t end = text.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// The panels' widgets are bound on the frame's page, so their change callbacks get the
// frame's block; the shown panel's own block is the frame's databaseBlock.
template <class P>
P* GdPanelActive(void* frameBlock) {
  auto* f = static_cast<QoTUiGdOpen*>(static_cast<QoTUiGdQueryBlock*>(frameBlock));
  return f ? reinterpret_cast<P*>(f->databaseBlock) : nullptr;
}

// The name can be edited when the box is both ticked and enabled, so a caller must settle the
// box's own disabled flag before calling this. With the box ticked and no row selected, Update
// disables the box and the name then goes disabled too, while the tick itself is kept.
void GdPanelConstApply(QoTUiGdPanelBase* p) {
  if (!p) return;
  const bool on = p->constellation.value != 0 && !p->constellation.state.disabled;
  GdPanelEnable(p->constName.state, on);
  p->constName.editable = on ? 1 : 0;
}
template <class P>
int32_t GdPanelConstStep(void* frameBlock) {
  GdPanelConstApply(GdPanelActive<P>(frameBlock));
  return 0;
}

// The base's widgets: statics hidden until UiSelect, the constellation off with its name.
void GdPanelBaseInit(QoTUiGdPanelBase* p, QoTUiGdOpen* f, const char* dbName) {
  // The back pointer is what later handlers use to reach the frame's rows, query and selected
  // count. It has to be set before any row is filled.
  p->frame = f;
  for (QoTUiStatic* s : {&p->text1, &p->text2, &p->text3}) s->state.shown = 0;
  p->constellation.label = "Constellation";
  p->constellation.state.shown = 0;
  p->constName.name = p->constName.label = "ConstName";
  p->constName.valueKind = QO_UI_EDIT_TEXT;
  p->constName.state.disabled = 1;
  p->constName.state.shown = 0;
  p->constName.editable = 0;
  // A failed lookup is not passed on: the panel still opens with a null database, fills no rows
  // from it, and its Apply handler returns without making anything.
  QoErr e = 0;
  p->database = reinterpret_cast<QoTGdDatabase*>(ExecFirst(
      f->objectPath.c_str(), QO_UPLOCAL, "GenDbGet", reinterpret_cast<QoWord>(dbName), e));
  if (e) p->database = nullptr;
  // The same address goes back from Init as the panel's word, and Free compares the two to decide
  // whether the frame still refers to this panel.
  f->databaseBlock = reinterpret_cast<QoWord>(p);
}

// The constellation name as the objects get it (the city panel's rule).
std::string GdPanelConstName(const std::string& typed) { return QoUiGdCityConstName(typed); }

// Zero means Apply may go ahead; the address of a message block means the tool stays open. An
// unticked constellation passes at once, an empty name is refused with a box, and an existing
// constellation passes after the user agrees to add to it.
QoWord GdPanelVerify(QoTUiGdPanelBase* p, const char* second) {
  // Static because its address is returned to the caller and must outlive this call.
  static QoTUiMsgLines stay{120, {}};
  if (!p || !p->frame || !p->constellation.value) return 0;
  if (p->constName.text.empty()) {
    QoUiWndInfo({"Must specify Constellation Name."});
    return reinterpret_cast<QoWord>(&stay);
  }
  // The typed text is converted before the lookup, so the name tested here is the same one the
  // Apply handlers put in their options.
  const std::string name = GdPanelConstName(p->constName.text);
  // An error from the lookup is the good case here: no constellation of that name exists yet, so
  // the user is not asked.
  QoErr e = 0;
  QoUtGetInstData((p->frame->objectPath + "/Constellation/" + name).c_str(), e);
  if (!e && !QoUiWndAskYesNo({name + " Constellation already exists.", second}))
    return reinterpret_cast<QoWord>(&stay);
  return 0;
}

// The selected rows' records, each a selection of one reference {main extension, record}.
QoTList* GdPanelSelections(const QoTUiGdPanelBase* p) {
  // The caller owns the returned list and deletes it in full, which frees the selections through
  // QoGdSelectionFree. Without a database or without a selected row the list comes back empty
  // rather than null, so callers test its count before making objects.
  QoErr e = 0;
  QoTList* out = QoUtListCreate(QoGdSelectionFree, nullptr, QO_LIST_APPEND, e);
  if (!out || !p->database) return out;
  const std::vector<QoTUiListItem>& rows = p->frame->rows.rows;
  // The index is bounded by both vectors, and rows without a database record are passed over. The
  // selection holds the record's pointer, so the result texts must stay alive until the objects
  // are made.
  for (size_t i = 0; i < rows.size() && i < p->rowRecord.size(); ++i) {
    if (!rows[i].selected || !p->rowRecord[i]) continue;
    auto* sel = new QoTGdSelection;
    sel->records.push_back({p->database->mainFileExt, p->rowRecord[i]});
    QoUtListAddEntry(sel, out, e);
  }
  return out;
}

// Deletes the list that a creation call returned but not its entries, which are the objects just
// made in the scenario.
void GdPanelDropMade(QoTList* made) {
  QoErr e = 0;
  if (made) QoUtListDeleteShallow(made, e);
}

void GdPanelBusy(const std::string& path, const char* message) {
  // The error is kept local so that switching the busy state cannot overwrite the result the Apply
  // handler reports through its own err.
  QoErr e = 0;
  ExecFirst(path.c_str(), QO_UPLOCAL, message, 0, e);
}

// The row's texts of a record; text fields lose their trailing blanks.
std::string GdPanelCell(const std::string& rec, const QoTGdField& f) {
  std::string t = QoGdFieldText(rec, f);
  return f.dataType == 0 ? t : GdPanelTrimRight(t);
}

void GdPanelRowsDone(QoTUiGdOpen* f, bool unique) {
  // With unique true the row count doubles as the count text, because each row stands for one
  // record. With false the text is left alone, so a caller that counts distinct numbers can write
  // it afterwards.
  f->rowCount = static_cast<int32_t>(f->rows.rows.size());
  if (unique) f->rowCountText = std::to_string(f->rowCount);
  f->rows.rebuild = 1;
  f->rows.state.refresh = 1;
}

// The widgets of the facility panel and the city layout, bound on the tool's page.
void GdPanelBindPlace(CQoPropertyPage* page, QoTUiStatic* t1, QoTUiStatic* t2, QoTUiEdit* name,
                      QoTUiCheck* cons, QoTUiStatic* classLabel, QoTUiChoice* classes) {
  if (!page) return;
  page->Bind(QO_UI_STATIC, t1);
  page->Bind(QO_UI_STATIC, t2);
  page->Bind(QO_UI_EDIT, name);
  page->Bind(QO_UI_CHECK, cons, "Constellation");
  page->Bind(QO_UI_STATIC, classLabel);
  page->Bind(QO_UI_CHOICE, classes);
}

// ---- satellites

int32_t GdSatNumber(const QoTTle* t) { return QoAsMSGP4CatalogNumber(t->line1); }

// Sorted by catalogue number, each number read once.
void GdSatSort(std::vector<const QoTTle*>& sets) {
  std::vector<std::pair<int32_t, const QoTTle*>> keyed(sets.size());
  for (size_t i = 0; i < sets.size(); ++i) keyed[i] = {GdSatNumber(sets[i]), sets[i]};
  const auto before = [](const auto& a, const auto& b) { return a.first < b.first; };
  // one file's sets come sorted from its reader: only sets of two files need the sort
  if (std::is_sorted(keyed.begin(), keyed.end(), before)) return;
  // Stable, so that sets with the same number keep the order they came in. The row merge takes the
  // first set of a number, and this makes that choice repeatable.
  std::stable_sort(keyed.begin(), keyed.end(), before);
  for (size_t i = 0; i < sets.size(); ++i) sets[i] = keyed[i].second;
}

// The epoch text of a set into a column's string (its capacity kept from the last fill).
void GdSatEpochInto(const QoTTle* tle, std::string& out) {
  char epoch[15];
  const char* l1 = tle->line1;
  if (strnlen(l1, 32) < 32) {
    out.assign(kGdPanelNotAvailable);
    return;
  }
  std::memcpy(epoch, l1 + 18, 14);
  epoch[14] = '\0';
  char text[QO_UT_TEXT_SIZE] = {0};
  QoErr e = 0;
  // the date readers of YYDDD and writers of UTCG directly: one row per set, many sets
  const double* seconds = QoUtDateFromTextYYDDD(epoch, e);
  if (!e && seconds) QoUtDateToTextUTCG(seconds, text, e);
  if (e || !seconds || !text[0]) {
    out.assign(kGdPanelNotAvailable);
    return;
  }
  // cut 3 digits after the last decimal point
  size_t n = std::strlen(text);
  // For a text ending in 12:00:00.000000 the dot is followed by six digits, and the cut at the dot
  // plus 4 leaves 12:00:00.000. A text with no dot, or with three digits or fewer after it, is
  // kept whole.
  if (const char* dot = std::strrchr(text, '.'); dot && n > static_cast<size_t>(dot - text) + 4)
    n = static_cast<size_t>(dot - text) + 4;
  out.assign(text, n);
}

std::string GdSatTcePath(const QoTGdDatabase* db, const std::string& data) {
  std::string p = data;
  // The last occurrence of the main extension is cut off together with what follows it. If the
  // extension were .sd, all.sd would become all.tce. When the extension is empty or does not
  // occur, .tce is appended to the full name.
  const size_t at = db->mainFileExt.empty() ? std::string::npos : p.rfind(db->mainFileExt);
  if (at != std::string::npos) p.erase(at);
  return p + ".tce";
}

// Reads one element-set file into a block of the panel's and lists its sets; the box names
// a file that cannot be read.
void GdSatReadSets(QoTUiGdSatPanel* p, const std::string& file) {
  // A file that cannot be read leaves the sets gathered so far as they are, so a failure of the
  // second file still shows the epochs of the first. If no file can be read, p->sets stays null.
  QoErr e = 0;
  std::vector<QoTTle> block;
  QoAsMSGP4ReadTleBlock(file.c_str(), nullptr, block, e);
  if (e) {
    QoUiWndInfo({file + " TLE file", "cannot be found or is not readable!"});
    return;
  }
  // The block is moved into the panel before any pointer is taken, because the list stores
  // addresses of the sets inside it. The blocks must therefore live as long as the list.
  p->setBlocks.push_back(std::move(block));
  std::vector<QoTTle>& sets = p->setBlocks.back();
  if (!p->sets) {
    // The list does not free its entries, since the sets belong to setBlocks. The extra slot keeps
    // the requested size above zero when the file holds no sets.
    p->sets = QoUtListCreateSized(static_cast<int32_t>(sets.size()) + 1, QoUtListNoFree,
                                  QoAsMSGP4TleCompare, QO_LIST_SORTED, e);
    // the first file's sets come in the list's order: appended
    for (QoTTle& t : sets) QoUtListInsertEntry(&t, 0, p->sets, e);
    return;
  }
  // Sets of a further file go in through the list's compare function, because they may belong
  // anywhere among those already listed.
  for (QoTTle& t : sets) QoUtListAddEntry(&t, p->sets, e);
}

// The panel's element sets gone.
void GdSatDropSets(QoTUiGdSatPanel* p) {
  QoErr e = 0;
  // The list goes first because its entries point into the blocks. Pointers to these sets kept in
  // rowTle are dead after this, so a new fill has to replace them.
  if (p->sets) QoUtListDelete(p->sets, e);
  p->sets = nullptr;
  p->setBlocks.clear();
}

}  // namespace

void QoUiGdSatMergeRows(QoTUiGdSatPanel* p, const std::vector<const QoTGdField*>& fields,
                        const std::vector<const char*>& records,
                        const std::vector<const QoTTle*>& sets) {
  // Joins records and sets in one forward pass over both. The sets must be sorted by catalogue
  // number, and the first display field must hold that number. The records may be in another order
  // at the price of a binary search for each step back.
  QoTUiGdOpen* f = p->frame;
  f->rows.columns.clear();
  for (const QoTGdField* fd : fields) f->rows.columns.push_back({fd->name, 0, fd->length + 3});
  f->rows.columns.push_back({"TLE Epoch", 0, 27});
  // rows and their column texts are reused from the last fill
  f->rows.rows.resize(records.size());
  // These pointers refer to the frame's result texts, which must outlive the rows. Both vectors
  // get one entry for each row, so Apply can index them by row number.
  p->rowRecord = records;
  p->rowTle.assign(records.size(), nullptr);
  size_t j = 0;
  int64_t previous = -1;
  int32_t unique = 0;
  // the number of the set at j, read once per set
  int32_t jNumber = sets.empty() ? 0 : GdSatNumber(sets[0]);
  // Past the last set jNumber keeps its old value, so every use of it is guarded by a test of j
  // against the size.
  const auto moveTo = [&](size_t to) {
    j = to;
    if (j < sets.size()) jNumber = GdSatNumber(sets[j]);
  };
  // sets of one epoch share its text: the last one made, and the epoch it was made from
  const std::string* lastText = nullptr;
  char lastEpoch[14] = {0};
  for (size_t i = 0; i < records.size(); ++i) {
    QoTUiListItem& row = f->rows.rows[i];
    row.columns.resize(fields.size() + 1);
    row.selected = row.changed = 0;
    const char* rec = records[i];
    const size_t len = std::strlen(rec);
    for (size_t c = 0; c < fields.size(); ++c) {
      const QoTGdField& fd = *fields[c];
      std::string& cell = row.columns[c];
      // Offset and length are clamped to the record's real length. In a record of 10 characters a
      // field at offset 8 with length 5 gives the last 2 characters, and a field at offset 12
      // gives an empty cell instead of a read past the end.
      const size_t at = std::min(len, static_cast<size_t>(std::max(fd.offset, 0)));
      cell.assign(rec + at, std::min(len - at, static_cast<size_t>(std::max(fd.length, 0))));
      if (fd.dataType != 0) {
        const size_t end = cell.find_last_not_of(" \t\r\n");
        cell.erase(end == std::string::npos ? 0 : end + 1);
      }
    }
    const int64_t number = fields.empty() ? 0 : QoGdIntValue(row.columns[0]);
    // With records 5, 9, 7 the pass stands at set 9 when 7 arrives, and stepping forward could not
    // find it, so the position is looked up again. Repeated numbers need no step: for 5, 5 the
    // position stays and both rows get the same set.
    if (number < previous) {
      moveTo(static_cast<size_t>(
          std::lower_bound(sets.begin(), sets.end(), number,
                           [](const QoTTle* t, int64_t n) { return GdSatNumber(t) < n; }) -
          sets.begin()));
    }
    while (j < sets.size() && jNumber < number) moveTo(j + 1);
    // A record with no set of its number gets null here. Its row is still shown, but without an
    // epoch, and Select All leaves it out in a search.
    const QoTTle* tle = j < sets.size() && jNumber == number ? sets[j] : nullptr;
    p->rowTle[i] = tle;
    std::string& epoch = row.columns.back();
    if (!tle) {
      epoch.assign(kGdPanelNotAvailable);
    } else if (lastText && strnlen(tle->line1, 32) >= 32 &&
               std::memcmp(tle->line1 + 18, lastEpoch, 14) == 0) {
      epoch.assign(*lastText);
    } else {
      GdSatEpochInto(tle, epoch);
      if (strnlen(tle->line1, 32) >= 32) {
        std::memcpy(lastEpoch, tle->line1 + 18, 14);
        lastText = &epoch;
      }
    }
    // Counts runs of equal first columns, not distinct values over the whole table: 5, 5, 9 counts
    // 2, but 5, 9, 5 counts 3. The count is therefore exact when equal numbers stand next to each
    // other.
    if (i == 0 || row.columns[0] != f->rows.rows[i - 1].columns[0]) ++unique;
    previous = number;
  }
  GdPanelRowsDone(f, false);
  // Written after the rows are finished: rowCount holds the number of rows, while this text shows
  // the number of distinct runs, which is smaller when a satellite has several records.
  f->rowCountText = std::to_string(unique);
}

namespace {

std::vector<const QoTTle*> GdSatSetVector(const QoTList* list) {
  std::vector<const QoTTle*> out;
  // A null list gives an empty vector, so callers can pass a load or a set list that does not
  // exist.
  for (int32_t i = 0; list && i < list->count; ++i)
    out.push_back(static_cast<const QoTTle*>(list->entries[i]));
  return out;
}

void GdSatFillSearch(QoTUiGdSatPanel* p) {
  QoTUiGdOpen* f = p->frame;
  QoTGdSearch* s = f->query ? f->query->search : nullptr;
  // Both the result records and the names of the display fields are needed to build a row, so the
  // user gets one message and the rows are left as they were.
  if (!s || !f->results || !f->displayFields || f->displayFields->count == 0) {
    QoUiWndInfo({kQoUiGdNoDisplayFields});
    return;
  }
  const QoTGdDatabase* db = p->database;
  GdSatReadSets(p, GdSatTcePath(db, s->dataFile));
  // The user's own database is read in addition to the main one, provided it is switched on and
  // its path is not empty. Sets of both files end up in the same list.
  if (db->useMyDb && db->myDb && *db->myDb) GdSatReadSets(p, GdSatTcePath(db, db->myDb));
  std::vector<const QoTTle*> sets = GdSatSetVector(p->sets);
  GdSatSort(sets);
  // the panel's list in the same order: the selections look their sets up in it
  for (size_t i = 0; i < sets.size(); ++i) p->sets->entries[i] = const_cast<QoTTle*>(sets[i]);
  // The record limit cuts the rows here, before the merge, so the counts cover the rows shown and
  // not the records found.
  const int32_t take = QoUiGdShownRows(f->results->count, db);
  std::vector<const char*> records(static_cast<size_t>(take));
  for (int32_t i = 0; i < take; ++i)
    records[static_cast<size_t>(i)] = static_cast<const char*>(f->results->entries[i]);
  QoUiGdSatMergeRows(p, QoUiGdDisplayFields(db, f->displayFields), records, sets);
}

void GdSatFillFile(QoTUiGdSatPanel* p) {
  QoTUiGdOpen* f = p->frame;
  // The sets belong to the file load and are shown in the file's order, without sorting. The query
  // itself is not tested because QoUiGdSatFillRows has already done so.
  const QoTList* loaded = f->query->fileLoad ? f->query->fileLoad->loaded : nullptr;
  f->rows.columns = {{"Name", 0, 24}, {"TLE Epoch", 0, 27}, {"Rev Number", 0, 10}};
  f->rows.rows.clear();
  p->rowRecord.clear();
  p->rowTle.clear();
  for (const QoTTle* t : GdSatSetVector(loaded)) {
    QoTUiListItem row;
    const std::string l2(t->line2, strnlen(t->line2, sizeof t->line2));
    row.columns = {t->name, QoUiGdTleEpochText(t->line1),
                   l2.size() > 63 ? GdPanelTrimRight(l2.substr(63, 5)) : ""};
    f->rows.rows.push_back(std::move(row));
    // The null record keeps the vectors in step with the rows; a file read alone has element sets
    // but no database records.
    p->rowRecord.push_back(nullptr);
    p->rowTle.push_back(t);
  }
  GdPanelRowsDone(f, false);
}

// Every set of the file read, with its database record when the cross reference found one;
// no cap on the rows.
void GdSatFillMatched(QoTUiGdSatPanel* p) {
  QoTUiGdOpen* f = p->frame;
  const QoTGdFileLoad* fl = f->query->fileLoad;
  if (!fl || !fl->defaultFields) {
    QoUiWndInfo({kQoUiGdNoDisplayFields});
    return;
  }
  const QoTGdDatabase* db = p->database;
  const std::vector<const QoTGdField*> fields = QoUiGdDisplayFields(db, fl->defaultFields);
  // If the key field is not in the schema the map stays empty, and the sets are then listed as
  // though no record had matched.
  const QoTGdField* key = QoGdFileField(QoGdSchemaFile(db, db->mainFileExt), db->keyFieldName);
  std::unordered_map<int64_t, const char*> byKey;
  for (int32_t i = 0; key && f->results && i < f->results->count; ++i) {
    auto* rec = static_cast<const char*>(f->results->entries[i]);
    // When two records carry the same number, emplace keeps the first and ignores the later one.
    byKey.emplace(QoGdIntValue(QoGdFieldText(rec, *key)), rec);
  }
  std::vector<const QoTTle*> sets = GdSatSetVector(fl->loaded);
  // Sorting brings sets of the same number together for the count below. It also puts rowTle in
  // catalogue order, which Apply relies on when it uses these sets for the lookup.
  GdSatSort(sets);
  f->rows.columns.clear();
  for (const QoTGdField* fd : fields) f->rows.columns.push_back({fd->name, 0, fd->length + 3});
  f->rows.columns.push_back({"TLE Epoch", 0, 27});
  f->rows.rows.assign(sets.size(), QoTUiListItem{});
  p->rowRecord.assign(sets.size(), nullptr);
  p->rowTle = sets;
  int32_t unique = 0;
  for (size_t i = 0; i < sets.size(); ++i) {
    QoTUiListItem& row = f->rows.rows[i];
    auto it = byKey.find(GdSatNumber(sets[i]));
    if (it != byKey.end()) {
      p->rowRecord[i] = it->second;
      for (const QoTGdField* fd : fields) row.columns.push_back(GdPanelCell(it->second, *fd));
    } else {
      // A set without a record still gets one cell for each field, so that the epoch lands in the
      // last column. Its number fills the first cell and the others stay blank.
      row.columns.assign(fields.size(), "");
      if (!row.columns.empty()) row.columns[0] = std::to_string(GdSatNumber(sets[i]));
    }
    row.columns.push_back(QoUiGdTleEpochText(sets[i]->line1));
    if (i == 0 || row.columns[0] != f->rows.rows[i - 1].columns[0]) ++unique;
  }
  GdPanelRowsDone(f, false);
  f->rowCountText = std::to_string(unique);
}

void GdSatPropagateApply(QoTUiGdSatPanel* p) {
  if (!p) return;
  // Follows the same rule as the constellation box: the time and propagator widgets are usable
  // when Propagate is both ticked and enabled, so its disabled flag must be current before this
  // runs.
  const bool on = p->propagate.value != 0 && !p->propagate.state.disabled;
  for (QoTUiWidgetState* s :
       {&p->stepLabel.state, &p->startLabel.state, &p->stopLabel.state, &p->step.state,
        &p->start.state, &p->stop.state, &p->moduleLabel.state, &p->module.state})
    GdPanelEnable(*s, on);
}
int32_t GdSatPropagateStep(void* frameBlock) {
  GdSatPropagateApply(GdPanelActive<QoTUiGdSatPanel>(frameBlock));
  return 0;
}

int32_t GdSatStartChanged(void* frameBlock) {
  auto* p = GdPanelActive<QoTUiGdSatPanel>(frameBlock);
  if (p) QoUiShiftStopTime(p->start.value, p->previousStart, p->stop);
  return 0;
}

void GdSatDateEdit(QoTUiEdit& e, QoTUiStatic& label, const char* name, double value, int32_t tag) {
  label.text = std::string(name) + ":";
  e.name = e.label = name;
  e.dimension = 2;
  e.fixedUnit = QO_DATE_UTCG;
  e.value = value;
  e.tag = tag;
  e.minimum = -9999999999.0;
  e.maximum = 9999999999.0;
}

QoWord GdSatInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiGdOpen* f = GdPanelFrame(arg);
  if (!f) return 0;
  // The panel is handed to the caller as a word and lives until GdSatFreeH gets that word back.
  auto* p = new QoTUiGdSatPanel;
  GdPanelBaseInit(p, f, "Satellite");
  p->constellation.change = GdPanelConstStep<QoTUiGdSatPanel>;
  p->propagate.label = "Propagate";
  p->propagate.value = 1;
  p->propagate.change = GdSatPropagateStep;
  p->stepLabel.text = "Time Step:";
  p->step.name = p->step.label = "Time Step";
  p->step.dimension = 1;
  p->step.value = 60.0;
  p->step.minimum = 0.001;
  p->step.maximum = 1200.0;
  p->step.units = QoUiObjUnitSet(path);
  QoErr e = 0;
  auto* iv =
      reinterpret_cast<const QoTScInterval*>(ExecFirst(path, QO_UPLOCAL, "GetInterval", 0, e));
  // If the scenario gives no interval, both times start at zero.
  const double t0 = !e && iv ? iv->start : 0, t1 = !e && iv ? iv->stop : 0;
  GdSatDateEdit(p->start, p->startLabel, "Start Time", t0, QO_UI_TAG_START);
  GdSatDateEdit(p->stop, p->stopLabel, "Stop Time", t1, QO_UI_TAG_STOP);
  p->stop.partner = &p->start;
  p->start.change = GdSatStartChanged;
  // Matches the value just put in the start field, so the first edit is compared with the
  // interval's start.
  p->previousStart = t0;
  // the built-in model first, then each external element-set module with its number
  std::vector<QoTUiChoiceItem> items{{"QoAsMSGP4", 0, 0}};
  e = 0;
  auto* total =
      reinterpret_cast<const int32_t*>(ExecFirst(path, QO_UPLOCAL, "HaveExtModule", 0, e));
  // Modules are numbered from 1 and the number is passed by address. Modules of another kind or
  // without a name are skipped, so list position and number can differ: if module 1 is of another
  // kind and module 2 fits, it sits at position 1 with value 2. The item's value therefore carries
  // the number.
  for (int32_t i = 1; !e && total && i <= *total; ++i) {
    QoErr me = 0;
    auto* kind = reinterpret_cast<const int32_t*>(
        ExecFirst(path, QO_UPLOCAL, "GetExtModType", reinterpret_cast<QoWord>(&i), me));
    auto* name = reinterpret_cast<const char*>(
        ExecFirst(path, QO_UPLOCAL, "GetExtModName", reinterpret_cast<QoWord>(&i), me));
    if (kind && *kind == kGdExtModTle && name) items.push_back({name, i, 0});
  }
  p->modules = items.size() > 1;
  p->moduleLabel.text = "Propagator:";
  p->module.items = items;
  p->module.selected = 0;
  p->updateExisting.label = "Update existing satellites";
  for (QoTUiWidgetState* s : {&p->propagate.state, &p->stepLabel.state, &p->startLabel.state,
                              &p->stopLabel.state, &p->step.state, &p->start.state, &p->stop.state,
                              &p->moduleLabel.state, &p->module.state, &p->updateExisting.state})
    s->shown = 0;
  // The panels share the frame's rows, so the panel fills them only when the query was made on its
  // own database.
  if (f->dbName == "Satellite" && p->database) QoUiGdSatFillRows(p);
  return reinterpret_cast<QoWord>(p);
}

QoWord GdSatSelectH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = GdPanelOf<QoTUiGdSatPanel>(arg);
  if (!p) return 0;
  GdPanelShow({&p->text1.state, &p->text2.state, &p->text3.state, &p->propagate.state,
               &p->constellation.state, &p->stepLabel.state, &p->startLabel.state,
               &p->stopLabel.state, &p->step.state, &p->start.state, &p->stop.state,
               &p->constName.state});
  // With the built-in model alone there is nothing to choose, so the propagator list stays hidden.
  if (p->modules) GdPanelShow({&p->moduleLabel.state, &p->module.state});
  // Updating existing satellites is offered for a file read alone; for a search or a matched file
  // the box stays hidden.
  if (p->frame->query && p->frame->query->kind == QO_GD_KIND_FILE)
    GdPanelShow({&p->updateExisting.state});
  return 0;
}

QoWord GdSatUpdateH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = GdPanelOf<QoTUiGdSatPanel>(arg);
  if (!p) return 0;
  const bool some = p->frame->selectedCount >= 1;
  // These boxes are enabled or disabled first because the two calls after the loop read their
  // disabled flags to settle the widgets that depend on them. In the reverse order those widgets
  // would follow the previous selection.
  for (QoTUiWidgetState* s :
       {&p->propagate.state, &p->constellation.state, &p->updateExisting.state})
    GdPanelEnable(*s, some);
  GdSatPropagateApply(p);
  GdPanelConstApply(p);
  return 0;
}

QoWord GdSatVerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  return GdPanelVerify(GdPanelOf<QoTUiGdSatPanel>(arg), "Add vehicles to existing constellation?");
}

// The options keep the address of the caller's interval array instead of a copy, so the array must
// live until the objects have been made. Without propagation the step is zero and no interval is
// given.
QoTGdSatOptions GdSatOptions(const QoTUiGdSatPanel* p, double* interval) {
  QoTGdSatOptions o;
  o.propagate = p->propagate.value ? 1 : 0;
  if (o.propagate) {
    o.step = p->step.value;
    interval[0] = p->start.value;
    interval[1] = p->stop.value;
    o.interval = interval;
  } else {
    o.step = 0;
    o.interval = nullptr;
  }
  const int32_t m = p->module.selected;
  // The module number comes from the item's value, not from its position in the list. Zero stands
  // for the built-in model.
  if (p->modules && m >= 0 && m < static_cast<int32_t>(p->module.items.size()))
    o.externalModule = p->module.items[static_cast<size_t>(m)].value;
  o.constellation = p->constellation.value ? 1 : 0;
  if (o.constellation) o.constellationName = GdPanelConstName(p->constName.text);
  o.updateExisting = p->updateExisting.value ? 1 : 0;
  return o;
}

QoWord GdSatApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = GdPanelOf<QoTUiGdSatPanel>(arg);
  if (!p || !p->database || !p->frame->query) return 0;
  QoTUiGdOpen* f = p->frame;
  // Every path from here to the end of the handler passes the matching SetNotBusy call, so no
  // early return may be added in between.
  GdPanelBusy(path, "SetBusy");
  double interval[2] = {0, 0};
  QoTGdSatOptions opt = GdSatOptions(p, interval);
  const int32_t kind = f->query->kind;
  QoErr e = 0;
  QoTList* selections = QoUtListCreate(QoGdSelectionFree, nullptr, QO_LIST_APPEND, e);
  // In the matched case this list receives copies made below and has to free them. In the other
  // cases it receives sets that belong to the file load, which must survive the list.
  QoTList* sets = QoUtListCreate(kind == QO_GD_KIND_MATCHED ? QoAsMSGP4TleFree : QoUtListNoFree,
                                 nullptr, QO_LIST_APPEND, e);
  // the sets in catalogue order as the selections look them up, and the opened files
  QoTList* lookup = p->sets;
  QoTList* opened = f->query->search ? f->query->search->mainFiles : nullptr;
  QoTList* matchedSets = nullptr;
  if (kind == QO_GD_KIND_MATCHED) {
    matchedSets = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    // The sets of every row are listed, not just those of the selected rows, because a selection
    // looks up its set by searching this list. The panel's own list is not filled for a matched
    // file.
    for (const QoTTle* t : p->rowTle) QoUtListAddEntry(const_cast<QoTTle*>(t), matchedSets, e);
    lookup = matchedSets;
    opened = f->query->fileLoad ? f->query->fileLoad->opened : nullptr;
  }
  const std::vector<QoTUiListItem>& rows = f->rows.rows;
  for (size_t i = 0; selections && sets && i < rows.size(); ++i) {
    if (!rows[i].selected) continue;
    const char* rec = i < p->rowRecord.size() ? p->rowRecord[i] : nullptr;
    const QoTTle* tle = i < p->rowTle.size() ? p->rowTle[i] : nullptr;
    // Three routes lead from a selected row to an object: a set from a plain file is created
    // directly, a row with a record becomes a selection, and a matched row without a record is
    // created from its set alone. A row with neither source makes nothing.
    if (kind == QO_GD_KIND_FILE) {
      if (tle) QoUtListAddEntry(const_cast<QoTTle*>(tle), sets, e);
    } else if (rec) {
      auto* sel = new QoTGdSelection;
      sel->records.push_back({p->database->mainFileExt, rec});
      // The lookup of one row has its own error, so it does not become the error that the handler
      // returns.
      QoErr se = 0;
      QoGdSatMakeSelection(path, rec, lookup, opened, sel, se);
      QoUtListAddEntry(sel, selections, e);
    } else if (kind == QO_GD_KIND_MATCHED && tle) {
      // The set is copied because its name is changed for the new object, while the original still
      // belongs to the file load.
      QoTTle* copy = QoAsMSGP4CopyTle(tle, e);
      if (copy) {
        copy->name = "tle-" + tle->name;
        QoUtListAddEntry(copy, sets, e);
      }
    }
  }
  if (selections && selections->count > 0)
    GdPanelDropMade(QoGdSatAddInstances(path, selections, &opt, err));
  if (sets && sets->count > 0) {
    // Both creation calls can run for a matched file. The second has its own error, so a success
    // there does not wipe out a failure of the first; if both fail, the second error is the one
    // returned.
    QoErr ce = 0;
    GdPanelDropMade(QoGdSatCreateFromElementSets(path, sets, &opt, ce));
    if (ce) err = ce;
  }
  if (selections) QoUtListDelete(selections, e);
  if (sets) QoUtListDelete(sets, e);
  if (matchedSets) QoUtListDeleteShallow(matchedSets, e);
  GdPanelBusy(path, "SetNotBusy");
  return 0;
}

QoWord GdSatSelectAllH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = GdPanelOf<QoTUiGdSatPanel>(arg);
  if (!p) return 0;
  QoTUiGdOpen* f = p->frame;
  // Rows that come from a file are all selected as they stand. The checks on duplicates and
  // missing epochs below apply to a search.
  if (!f->query || f->query->kind != QO_GD_KIND_SEARCH) {
    for (QoTUiListItem& r : f->rows.rows) r.selected = 1;
    return 0;
  }
  // The fills put the epoch in the last column, whatever number of display fields precedes it.
  const size_t epoch = f->rows.columns.empty() ? 0 : f->rows.columns.size() - 1;
  bool duplicates = false, missing = false;
  const std::string* last = nullptr;
  // For rows 5, 5, 7 and 9, where 7 has no epoch, the first 5 and the 9 are selected. Duplicates
  // are found by comparison with the last row accepted, so equal numbers must stand together.
  for (QoTUiListItem& r : f->rows.rows) {
    if (r.columns.size() <= epoch) continue;
    if (r.columns[epoch] == kGdPanelNotAvailable) {
      missing = true;
      continue;
    }
    if (last && !r.columns.empty() && r.columns[0] == *last) {
      duplicates = true;
      continue;
    }
    r.selected = 1;
    last = &r.columns[0];
  }
  // The messages wait until the loop is done, so the user sees one box for each reason however
  // many rows were left out.
  if (duplicates) QoUiWndInfo({"Duplicate SSCs will", "not be selected."});
  if (missing) QoUiWndInfo({"SSCs without TLE data", "will not be selected."});
  return 0;
}

QoWord GdSatLayoutH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // Layout gets a page and a frame in one structure, unlike the other handlers, so the panel has
  // to be reached through its frame member.
  auto* a = reinterpret_cast<QoTUiGdLayoutArg*>(arg);
  auto* p = a ? reinterpret_cast<QoTUiGdSatPanel*>(a->frame->databaseBlock) : nullptr;
  if (!p || !a->page) return 0;
  CQoPropertyPage* pg = a->page;
  pg->Bind(QO_UI_STATIC, &p->text1);
  pg->Bind(QO_UI_STATIC, &p->text2);
  pg->Bind(QO_UI_STATIC, &p->text3);
  pg->Bind(QO_UI_CHECK, &p->propagate, "Propagate");
  pg->Bind(QO_UI_STATIC, &p->stepLabel);
  pg->Bind(QO_UI_EDIT, &p->step);
  pg->Bind(QO_UI_STATIC, &p->startLabel);
  pg->Bind(QO_UI_EDIT, &p->start);
  pg->Bind(QO_UI_STATIC, &p->stopLabel);
  pg->Bind(QO_UI_EDIT, &p->stop);
  pg->Bind(QO_UI_STATIC, &p->moduleLabel);
  pg->Bind(QO_UI_CHOICE, &p->module);
  pg->Bind(QO_UI_CHECK, &p->constellation, "Constellation");
  pg->Bind(QO_UI_EDIT, &p->constName);
  pg->Bind(QO_UI_CHECK, &p->updateExisting, "Update existing satellites");
  return 0;
}

QoWord GdSatFreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // The argument is the panel itself here, not the frame as in the handlers above.
  auto* p = reinterpret_cast<QoTUiGdSatPanel*>(arg);
  if (!p) return 0;
  GdSatDropSets(p);
  // By now the frame may refer to another panel, so its block is cleared only when it is this one.
  // Clearing it makes later messages find no panel instead of a deleted one.
  if (p->frame && p->frame->databaseBlock == arg) p->frame->databaseBlock = 0;
  delete p;
  return 0;
}

// ---- facilities

QoWord GdFacInitH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiGdOpen* f = GdPanelFrame(arg);
  if (!f) return 0;
  auto* p = new QoTUiGdFacPanel;
  GdPanelBaseInit(p, f, "Facility");
  p->constellation.change = GdPanelConstStep<QoTUiGdFacPanel>;
  p->classLabel.text = "Creation Class";
  p->classLabel.state.shown = 0;
  // Without a database the list of creation classes is empty, and Apply then leaves the class name
  // at its default.
  QoUiChoiceInit(&p->classes,
                 p->database ? p->database->createdClasses : std::vector<std::string>{}, 0);
  p->classes.state.disabled = 1;
  p->classes.state.shown = 0;
  if (f->dbName != "Facility" || !p->database || !f->query) return reinterpret_cast<QoWord>(p);
  f->rows.rows.clear();
  if (f->query->kind == QO_GD_KIND_FILE) {
    f->rows.columns = {{"Abrv", 0, 6},
                       {"Facility Name", 0, 24},
                       {"Latitude (deg)", 2, 20},
                       {"Longitude (deg)", 2, 20},
                       {"Altitude(m)", 2, 20}};
    const QoTList* sites = f->query->fileLoad ? f->query->fileLoad->loaded : nullptr;
    for (int32_t i = 0; sites && i < sites->count; ++i) {
      auto* s = static_cast<const QoTGdFacSite*>(sites->entries[i]);
      // Sites are stored as Cartesian coordinates. The conversion returns latitude and longitude
      // in radians, which are scaled to degrees for the table, while the altitude is shown as it
      // comes.
      const double xyz[3] = {static_cast<double>(s->x), static_cast<double>(s->y),
                             static_cast<double>(s->z)};
      double lla[3] = {0, 0, 0};
      QoErr pe = 0;
      QoAsCartToLLADefault(xyz, nullptr, lla, nullptr, pe);
      char lat[64], lon[64], alt[64];
      std::snprintf(lat, sizeof lat, "%.12f", lla[0] * kGdPanelDeg);
      std::snprintf(lon, sizeof lon, "%.12f", lla[1] * kGdPanelDeg);
      std::snprintf(alt, sizeof alt, "%.12f", lla[2]);
      QoTUiListItem row;
      row.columns = {s->code, s->name, lat, lon, alt};
      f->rows.rows.push_back(std::move(row));
      // Apply creates from the original site and not from the rounded texts in the row, so the
      // pointer is kept at the row's index. The load must keep the sites alive until then.
      p->rowSite.push_back(s);
      p->rowRecord.push_back(nullptr);
    }
    GdPanelRowsDone(f, true);
    return reinterpret_cast<QoWord>(p);
  }
  if (!f->results || !f->displayFields) return reinterpret_cast<QoWord>(p);
  const std::vector<const QoTGdField*> fields = QoUiGdDisplayFields(p->database, f->displayFields);
  static const char* const kCaptions[] = {"Latitude (deg)", "Longitude (deg)", "Altitude (m)"};
  // Captions go by position: the third to fifth display fields are taken as latitude, longitude
  // and altitude, and other columns keep their field's name. The first two columns get kind 0,
  // later ones kind 2.
  for (size_t c = 0; c < fields.size(); ++c)
    f->rows.columns.push_back({c >= 2 && c <= 4 ? kCaptions[c - 2] : fields[c]->name, c < 2 ? 0 : 2,
                               fields[c]->length + 3});
  const int32_t take = QoUiGdShownRows(f->results->count, p->database);
  for (int32_t i = 0; i < take; ++i) {
    auto* rec = static_cast<const char*>(f->results->entries[i]);
    QoTUiListItem row;
    for (const QoTGdField* fd : fields) {
      std::string cell = GdPanelCell(rec, *fd);
      // A blank number stays blank; passed through atof it would appear as 0.0000. Otherwise
      // 12.34567 is shown as 12.3457, and an altitude of 120.5 as 120.50.
      if (fd->dataType == 0 && !GdPanelTrimRight(cell).empty()) {
        char num[64];
        std::snprintf(num, sizeof num, fd->name == "Altitude" ? "%.2f" : "%.4f",
                      std::atof(cell.c_str()));
        cell = num;
      }
      row.columns.push_back(cell);
    }
    f->rows.rows.push_back(std::move(row));
    p->rowRecord.push_back(rec);
  }
  GdPanelRowsDone(f, true);
  return reinterpret_cast<QoWord>(p);
}

QoWord GdFacSelectH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* p = GdPanelOf<QoTUiGdFacPanel>(arg))
    GdPanelShow({&p->text1.state, &p->text2.state, &p->constName.state, &p->constellation.state,
                 &p->classLabel.state, &p->classes.state});
  return 0;
}

QoWord GdFacUpdateH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = GdPanelOf<QoTUiGdFacPanel>(arg);
  if (!p) return 0;
  const bool some = p->frame->selectedCount >= 1;
  // The boxes come before GdPanelConstApply, which reads the constellation box's disabled flag to
  // decide on the name field.
  for (QoTUiWidgetState* s : {&p->constellation.state, &p->classLabel.state, &p->classes.state})
    GdPanelEnable(*s, some);
  GdPanelConstApply(p);
  return 0;
}

QoWord GdFacVerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  return GdPanelVerify(GdPanelOf<QoTUiGdFacPanel>(arg),
                       "Add facilities to existing constellation?");
}

QoWord GdFacApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = GdPanelOf<QoTUiGdFacPanel>(arg);
  if (!p || !p->database || !p->frame->query) return 0;
  GdPanelBusy(path, "SetBusy");
  QoTGdPlaceOptions opt;
  const int32_t c = p->classes.selected;
  // The index is tested because the list can be empty or have no choice made; the options then
  // keep their default class.
  if (c >= 0 && c < static_cast<int32_t>(p->classes.items.size()))
    opt.className = p->classes.items[static_cast<size_t>(c)].text;
  opt.constellation = p->constellation.value ? 1 : 0;
  if (opt.constellation) opt.constellationName = GdPanelConstName(p->constName.text);
  QoErr e = 0;
  // A plain file has sites and no records, so it goes through the site creation. Any other query
  // has records, which are gathered as selections.
  if (p->frame->query->kind == QO_GD_KIND_FILE) {
    QoTList* sites = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    const std::vector<QoTUiListItem>& rows = p->frame->rows.rows;
    for (size_t i = 0; sites && i < rows.size() && i < p->rowSite.size(); ++i)
      if (rows[i].selected) QoUtListAddEntry(const_cast<QoTGdFacSite*>(p->rowSite[i]), sites, e);
    if (sites && sites->count > 0) GdPanelDropMade(QoGdFacCreateSites(path, sites, &opt, err));
    // The list was made for this call alone; the sites in it still belong to the file load.
    if (sites) QoUtListDeleteShallow(sites, e);
  } else {
    QoTList* sel = GdPanelSelections(p);
    if (sel && sel->count > 0) GdPanelDropMade(QoGdFacAddInstances(path, sel, &opt, err));
    if (sel) QoUtListDelete(sel, e);
  }
  GdPanelBusy(path, "SetNotBusy");
  return 0;
}

QoWord GdFacLayoutH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTUiGdLayoutArg*>(arg);
  auto* p = a ? reinterpret_cast<QoTUiGdFacPanel*>(a->frame->databaseBlock) : nullptr;
  if (p)
    GdPanelBindPlace(a->page, &p->text1, &p->text2, &p->constName, &p->constellation,
                     &p->classLabel, &p->classes);
  return 0;
}

int32_t GdCityConstStep(void* frameBlock) {
  // The callback receives the frame's block, but the city page's own step works on the page, so
  // the block is translated here first.
  if (auto* p = GdPanelActive<QoTUiGdCityPage>(frameBlock)) QoUiGdCityConstStep(p);
  return 0;
}

// The city panel's layout: the same widgets as the facility panel's.
QoWord GdCityLayoutH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTUiGdLayoutArg*>(arg);
  auto* p = a ? reinterpret_cast<QoTUiGdCityPage*>(a->frame->databaseBlock) : nullptr;
  if (!p) return 0;
  // bound on the frame's page, its check box's callback gets the frame's block
  p->constellation.change = GdCityConstStep;
  // only the query's own panel is shown
  if (a->frame->dbName != "City")
    for (QoTUiWidgetState* s :
         {&p->constName.state, &p->constellation.state, &p->classLabel.state, &p->classes.state})
      s->shown = 0;
  GdPanelBindPlace(a->page, &p->text1, &p->text2, &p->constName, &p->constellation, &p->classLabel,
                   &p->classes);
  return 0;
}

template <class P>
QoWord GdPanelFreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<P*>(arg);
  // The same rule as for the satellite panel, which needs its own version because it has element
  // sets to release first.
  if (p && p->frame && p->frame->databaseBlock == arg) p->frame->databaseBlock = 0;
  delete p;
  return 0;
}

// ---- stars

std::string GdStarCell(const std::string& rec, const QoTGdField& f) {
  std::string t = GdPanelCell(rec, f);
  if (f.dataType != 0) return t;
  // Catches blank numbers before the conversions, as atof would turn them into 0.0000. Right
  // ascension and declination are recognised by their exact field names; other numbers get four
  // decimals, so 4.83 reads 4.8300.
  if (GdPanelTrimRight(t).empty()) return "";
  QoErr e = 0;
  if (f.name == "Right Ascension (J2000)") return QoGdStarRaText(t.c_str(), e);
  if (f.name == "Declination (J2000)") return QoGdStarDecText(t.c_str(), e);
  char num[64];
  std::snprintf(num, sizeof num, "%.4f", std::atof(t.c_str()));
  return num;
}

QoWord GdStarInitH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiGdOpen* f = GdPanelFrame(arg);
  if (!f) return 0;
  auto* p = new QoTUiGdStarPanel;
  GdPanelBaseInit(p, f, "Star");
  p->constellation.change = GdPanelConstStep<QoTUiGdStarPanel>;
  if (f->dbName != "Star" || !p->database || !f->results) return reinterpret_cast<QoWord>(p);
  if (!f->displayFields || f->displayFields->count == 0) {
    QoUiWndInfo({kQoUiGdNoDisplayFields});
    return reinterpret_cast<QoWord>(p);
  }
  const std::vector<const QoTGdField*> fields = QoUiGdDisplayFields(p->database, f->displayFields);
  // Six captions are assigned by position and not by field name, so the display fields must come
  // in this order. Further columns use the field's own name.
  static const char* const kCaptions[] = {"HR Num",   "HD Num",         "SAO Num",
                                          "5th Fund", "RA(hr:min:sec)", "Dec(deg:min:sec)"};
  f->rows.columns.clear();
  for (size_t c = 0; c < fields.size(); ++c) {
    // The first four columns have a fixed width and the last gets the least padding. With eight
    // fields of length 10, the fourth column is 8 wide, the sixth 15 and the eighth 11.
    const int32_t width = c < 4                    ? 8
                          : c + 1 == fields.size() ? fields[c]->length + 1
                                                   : fields[c]->length + 5;
    f->rows.columns.push_back({c < 6 ? kCaptions[c] : fields[c]->name, 0, width});
  }
  const int32_t take = QoUiGdShownRows(f->results->count, p->database);
  f->rows.rows.assign(static_cast<size_t>(take), QoTUiListItem{});
  for (int32_t i = 0; i < take; ++i) {
    auto* rec = static_cast<const char*>(f->results->entries[i]);
    for (const QoTGdField* fd : fields)
      f->rows.rows[static_cast<size_t>(i)].columns.push_back(GdStarCell(rec, *fd));
    // Pushed once for each row in the same order, so that GdPanelSelections finds the record by
    // row index.
    p->rowRecord.push_back(rec);
  }
  GdPanelRowsDone(f, true);
  return reinterpret_cast<QoWord>(p);
}

QoWord GdStarSelectH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* p = GdPanelOf<QoTUiGdStarPanel>(arg))
    GdPanelShow({&p->constellation.state, &p->constName.state});
  return 0;
}

QoWord GdStarUpdateH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = GdPanelOf<QoTUiGdStarPanel>(arg);
  if (!p) return 0;
  // Has to come before the name field is settled, because that step reads this box's disabled
  // flag.
  GdPanelEnable(p->constellation.state, p->frame->selectedCount >= 1);
  GdPanelConstApply(p);
  return 0;
}

QoWord GdStarVerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  return GdPanelVerify(GdPanelOf<QoTUiGdStarPanel>(arg), "Add stars to existing constellation?");
}

QoWord GdStarApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = GdPanelOf<QoTUiGdStarPanel>(arg);
  if (!p || !p->database) return 0;
  GdPanelBusy(path, "SetBusy");
  QoTGdStarOptions opt;
  opt.constellation = p->constellation.value ? 1 : 0;
  if (opt.constellation) opt.constellationName = GdPanelConstName(p->constName.text);
  QoErr e = 0;
  // Stars are made from database records for every kind of query, so the kind is not consulted
  // here.
  QoTList* sel = GdPanelSelections(p);
  if (sel && sel->count > 0) GdPanelDropMade(QoGdStarAddInstances(path, sel, &opt, err));
  if (sel) QoUtListDelete(sel, e);
  GdPanelBusy(path, "SetNotBusy");
  return 0;
}

QoWord GdStarLayoutH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTUiGdLayoutArg*>(arg);
  auto* p = a ? reinterpret_cast<QoTUiGdStarPanel*>(a->frame->databaseBlock) : nullptr;
  if (!p || !a->page) return 0;
  a->page->Bind(QO_UI_CHECK, &p->constellation, "Constellation");
  a->page->Bind(QO_UI_EDIT, &p->constName);
  return 0;
}

using GdFacDbRows = qouipage::PageRows<"GdFacDb">;
using GdSatDbRows = qouipage::PageRows<"GdSatDb">;
using GdStarDbRows = qouipage::PageRows<"GdStarDb">;
// Connects the page messages to their handlers. The satellite page alone answers SelectAll, since
// it has rows to leave out. For the city panel this table supplies just the layout.
const QoTMethod kGdPanelMethods[] = {
    GdSatDbRows::Init(GdSatInitH),
    GdSatDbRows::Free(GdSatFreeH),
    GdSatDbRows::Apply(GdSatApplyH),
    GdSatDbRows::Layout(GdSatLayoutH),
    GdSatDbRows::Row<"Update">(GdSatUpdateH),
    GdSatDbRows::Row<"Select">(GdSatSelectH),
    GdSatDbRows::Row<"SelectAll">(GdSatSelectAllH),
    GdSatDbRows::Verify(GdSatVerifyH),
    GdSatDbRows::Help<kGdSatPanelHelp>(),
    GdFacDbRows::Init(GdFacInitH),
    GdFacDbRows::Free(GdPanelFreeH<QoTUiGdFacPanel>),
    GdFacDbRows::Apply(GdFacApplyH),
    GdFacDbRows::Layout(GdFacLayoutH),
    GdFacDbRows::Row<"Update">(GdFacUpdateH),
    GdFacDbRows::Row<"Select">(GdFacSelectH),
    GdFacDbRows::Verify(GdFacVerifyH),
    GdFacDbRows::Help<kGdFacPanelHelp>(),
    GdStarDbRows::Init(GdStarInitH),
    GdStarDbRows::Free(GdPanelFreeH<QoTUiGdStarPanel>),
    GdStarDbRows::Apply(GdStarApplyH),
    GdStarDbRows::Layout(GdStarLayoutH),
    GdStarDbRows::Row<"Update">(GdStarUpdateH),
    GdStarDbRows::Row<"Select">(GdStarSelectH),
    GdStarDbRows::Verify(GdStarVerifyH),
    GdStarDbRows::Help<kGdStarPanelHelp>(),
    {"UiLayoutGdCityDb", GdCityLayoutH, 0},
};

}  // namespace

const QoTMethod* QoUiGdPanelMethods(int32_t* count) {
  // The count is optional; the returned table is static, so the caller does not free it.
  if (count) *count = static_cast<int32_t>(std::size(kGdPanelMethods));
  return kGdPanelMethods;
}

std::string QoUiGdTleEpochText(const char* line1) {
  std::string out = kGdPanelNotAvailable;
  if (!line1) return out;
  QoTTle t;
  std::memcpy(t.line1, line1, strnlen(line1, sizeof t.line1 - 1));
  t.line1[strnlen(line1, sizeof t.line1 - 1)] = '\0';
  GdSatEpochInto(&t, out);
  return out;
}

void QoUiGdSatFillRows(QoTUiGdSatPanel* p) {
  // The fill functions below use the frame, the query and the database without testing them, so
  // they rely on this check.
  if (!p || !p->frame || !p->frame->query || !p->database) return;
  QoTUiGdOpen* f = p->frame;
  // A search keeps its old rows because the merge resizes them and reuses their strings. The other
  // two kinds build their rows anew, and clearing here leaves the table empty if a matched file
  // has no display fields.
  if (f->query->kind == QO_GD_KIND_FILE || f->query->kind == QO_GD_KIND_MATCHED)
    f->rows.rows.clear();
  // Sets of an earlier fill are dropped before the new files are read; otherwise the search would
  // add to them and list the sets twice.
  GdSatDropSets(p);
  switch (f->query->kind) {
    case QO_GD_KIND_FILE:
      GdSatFillFile(p);
      break;
    case QO_GD_KIND_MATCHED:
      GdSatFillMatched(p);
      break;
    // Kinds 0 and 1 both mean a search and end up here.
    default:
      GdSatFillSearch(p);
      break;
  }
}
