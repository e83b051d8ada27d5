// The scenario's Terrain page.
#include "pages/scenario/QoUiDtedFl.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "astro/terrain/QoDbDted.h"
#include "astro/terrain/QoDbDtedErrors.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"

namespace {

// Edits the program's terrain source list through a pending copy that reaches the registry only on
// apply. Building the page copies each registered source into a change record and gives it a row
// whose user word points to that record; the block owns the records, the rows only borrow them.
// Adding and removing alter the records and rows together, and a removed registered source keeps
// its record but loses its row. Apply walks the records in order, sends additions and removals to
// the registry, then rebuilds everything from what the registry now holds.
constexpr char kDtedFlHelp[] = "Scenario_Terrain_Tab";
constexpr char kDtedFlSource[] = "QoUiDtedFl.cpp";
constexpr double kDtedFlDeg = 57.29577951308232;
constexpr double kDtedFlArcSec = 206264.8062470964;

// The registry's sources, in its order (a shallow copy: the registry keeps them).
std::vector<const QoTDbDtedSource*> DtedFlSources() {
  QoErr e = 0;
  QoTList* l = QoDbDtedGetSources(nullptr, e);
  std::vector<const QoTDbDtedSource*> out;
  const int32_t n = l ? QoUtListNumEntries(l, e) : 0;
  // List positions count from 1, and null entries are left out. The collected pointers still
  // belong to the registry, so callers copy what they need and do not keep them.
  for (int32_t i = 1; i <= n; ++i)
    if (auto* s = static_cast<const QoTDbDtedSource*>(QoUtListGetNthEntry(i, l, e)))
      out.push_back(s);
  QoUtListDeleteShallow(l, e);
  return out;
}

bool DtedFlRegistered(const std::string& path, int32_t code) {
  // Path and code must both match; a source without a path is passed over.
  for (const QoTDbDtedSource* s : DtedFlSources())
    if (s->path && path == s->path && s->code == code) return true;
  return false;
}

QoTUiListItem DtedFlRow(QoTUiTerrainChange* c) {
  QoTUiListItem r;
  r.columns = QoUiDtedFlRowTexts(*c);
  // The row holds a plain pointer to a change owned by the block, so a row must go before its
  // change does.
  r.user = reinterpret_cast<QoWord>(c);
  return r;
}

QoTUiTerrainChange* DtedFlChangeOf(const QoTUiListItem& r) {
  return reinterpret_cast<QoTUiTerrainChange*>(r.user);
}

int32_t DtedFlSelectedRow(const QoTUiTerrainPage* b) {
  // Answers a position counted from 0, the first selected row if there are several, or -1 for
  // none.
  for (size_t i = 0; i < b->sources.rows.size(); ++i)
    if (b->sources.rows[i].selected) return static_cast<int32_t>(i);
  return -1;
}

void DtedFlSelectRow(QoTUiTerrainPage* b, int32_t row) {
  for (size_t i = 0; i < b->sources.rows.size(); ++i)
    b->sources.rows[i].selected = static_cast<int32_t>(i) == row ? 1 : 0;
  // The list's current entry counts from 1 with 0 for none, unlike the row index: row 2 gives 3,
  // and -1 gives 0.
  b->sources.current = row >= 0 ? row + 1 : 0;
}

// The list shown afresh, and Remove only while a row is selected.
void DtedFlReload(QoTUiTerrainPage* b) {
  b->sources.rebuild = 1;
  b->sources.state.refresh = 1;
  b->remove.state.disabled = DtedFlSelectedRow(b) < 0 ? 1 : 0;
  b->remove.state.refresh = 1;
}

// The Add... dialog starts without a choice: a cancelled dialog adds nothing.
int32_t DtedFlBeforeAdd(void* block) {
  static_cast<QoTUiTerrainPage*>(block)->selPath.clear();
  return 1;
}

void DtedFlDialogInit(CQoPropertyPage* page, const char*, void* block) {
  static_cast<QoTUiTerrainPage*>(block)->page = page;
}

QoWord DtedFlInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiTerrainPage;
  b->path = path;
  // The column order must match the order of texts returned by QoUiDtedFlRowTexts.
  b->sources.columns = {{"SW Latitude", 0, 11},  {"SW Longitude", 0, 13}, {"NE Latitude", 0, 11},
                        {"NE Longitude", 0, 12}, {"Resolution", 0, 10},   {"Location", 0, 20}};
  b->sources.change = QoUiDtedFlSelect;
  b->add.label = "Add...";
  b->add.page = "TerrainSel";
  b->add.title = "Terrain Source Selection";
  // The dialog gets this block as its argument. The before callback empties selPath, the dialog
  // leaves its accepted choice there, and the after callback reads it, so the three must stay
  // together.
  b->add.argument = reinterpret_cast<QoWord>(b);
  b->add.before = DtedFlBeforeAdd;
  b->add.after = QoUiDtedFlAdd;
  b->remove.label = "Remove";
  b->remove.change = QoUiDtedFlRemove;
  QoUiDtedFlBuild(b, err);
  QoErr e = 0;
  const auto* db = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Database", 0, e));
  b->database = !e && db ? db : "";
  return qouipage::Record(b);
}

QoWord DtedFlVerifyH(const char*, QoWord, QoWord, QoErr& err) {
  // Nothing is checked in advance; a source the registry refuses is reported when apply tries to
  // add it.
  err = 0;
  return 0;
}

QoWord DtedFlApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiTerrainPage>(arg);
  if (!b) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  return static_cast<QoWord>(QoUiDtedFlApply(b, err));
}

const QoTUiLayout& DtedFlLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    using B = QoTUiTerrainPage;
    x.bindings = {
        {QO_UI_LIST_VIEW, 1, 1, qouipage::At(offsetof(B, sources)), ""},
        {QO_UI_DIALOG_BUTTON, 2, 1, qouipage::At(offsetof(B, add)), ""},
        {QO_UI_BUTTON, 3, 1, qouipage::At(offsetof(B, remove)), ""},
    };
    x.dialogInit = DtedFlDialogInit;
    return x;
  }();
  return l;
}

using BasicTerrainRows = qouipage::PageRows<"BasicTerrain">;
const QoTMethod kDtedFlMethods[] = {
    BasicTerrainRows::Layout<DtedFlLayout>(),   BasicTerrainRows::Init(DtedFlInitH),
    BasicTerrainRows::Verify(DtedFlVerifyH),    BasicTerrainRows::Apply(DtedFlApplyH),
    BasicTerrainRows::Free<QoTUiTerrainPage>(), BasicTerrainRows::Help<kDtedFlHelp>(),
};

}  // namespace

const QoTMethod* QoUiDtedFlMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kDtedFlMethods));
  return kDtedFlMethods;
}

std::vector<std::string> QoUiDtedFlRowTexts(const QoTUiTerrainChange& c) {
  // The split works on writable, terminated buffers, so the path is copied first. The name buffer
  // is as long as the whole path with its terminator, so it can hold any part of it.
  std::vector<char> dir(c.path.begin(), c.path.end());
  dir.push_back('\0');
  std::vector<char> name(dir.size(), '\0');
  QoUtPathSplit(dir.data(), name.data());
  return {QoUiDoubleToStr(c.bounds[0] * kDtedFlDeg, 3, 6, "%.6f"),
          QoUiDoubleToStr(c.bounds[1] * kDtedFlDeg, 4, 6, "%.6f"),
          QoUiDoubleToStr(c.bounds[2] * kDtedFlDeg, 3, 6, "%.6f"),
          QoUiDoubleToStr(c.bounds[3] * kDtedFlDeg, 4, 6, "%.6f"),
          QoUiDoubleToStr(c.resolution * kDtedFlArcSec, 3, 1, "%.1f "),
          name.data()};
}

void QoUiDtedFlBuild(QoTUiTerrainPage* b, QoErr& err) {
  err = 0;
  // Rows go before the changes they point to. Pending edits are lost here, and the changed flag is
  // left to the caller.
  b->sources.rows.clear();
  b->changes.clear();
  for (const QoTDbDtedSource* s : DtedFlSources()) {
    auto c = std::make_unique<QoTUiTerrainChange>();
    c->path = s->path ? s->path : "";
    std::copy(s->bounds, s->bounds + 4, c->bounds);
    c->resolution = s->resolution;
    c->code = s->code;
    // The row takes the raw pointer before the record moves into the vector; the move transfers
    // ownership but leaves the record at the same address.
    b->sources.rows.push_back(DtedFlRow(c.get()));
    b->changes.push_back(std::move(c));
  }
  b->sources.current = 0;
  DtedFlReload(b);
}

int32_t QoUiDtedFlSelect(void* block) {
  auto* b = static_cast<QoTUiTerrainPage*>(block);
  b->remove.state.disabled = DtedFlSelectedRow(b) < 0 ? 1 : 0;
  b->remove.state.refresh = 1;
  return 0;
}

int32_t QoUiDtedFlAdd(void* block) {
  auto* b = static_cast<QoTUiTerrainPage*>(block);
  if (b->selPath.empty()) return 0;
  // The choice is taken out of the block at once, so a later call without a new choice adds
  // nothing.
  const std::string path = b->selPath;
  b->selPath.clear();
  // a file already listed is refused at once: the registry would refuse it on apply
  for (const QoTUiListItem& r : b->sources.rows)
    if (DtedFlChangeOf(r) && DtedFlChangeOf(r)->path == path) {
      QoUiWndInfo({"The terrain file " + path, "is already in the list of terrain sources."});
      return 0;
    }
  // a source waiting to be removed comes back as it was; else the file is new
  QoTUiTerrainChange* change = nullptr;
  std::unique_ptr<QoTUiTerrainChange> taken;
  for (auto it = b->changes.begin(); it != b->changes.end(); ++it)
    if ((*it)->kind == QO_UI_TERRAIN_REMOVE && (*it)->path == path && (*it)->code == b->selCode) {
      taken = std::move(*it);
      b->changes.erase(it);
      break;
    }
  if (taken) {
    // Restored as existing when the registry still holds it, so apply leaves it alone; otherwise
    // it must be added again. The changed flag needs no setting here, because the removal already
    // set it.
    taken->kind = DtedFlRegistered(path, taken->code) ? QO_UI_TERRAIN_EXISTING : QO_UI_TERRAIN_ADD;
  } else {
    taken = std::make_unique<QoTUiTerrainChange>();
    taken->kind = QO_UI_TERRAIN_ADD;
    taken->path = path;
    std::copy(b->selBounds, b->selBounds + 4, taken->bounds);
    taken->resolution = b->selResolution;
    taken->code = b->selCode;
    b->changed = 1;
  }
  // The address is kept for the row, since taken is empty after the move below.
  change = taken.get();
  // before the selected row, at the end when none is
  const int32_t sel = DtedFlSelectedRow(b);
  auto at = b->changes.end();
  size_t rowAt = b->sources.rows.size();
  // Rows and changes have different positions, because removed sources have no row, so the place
  // in changes is found by the selected row's pointer. With rows A, B, C and B selected, adding D
  // gives A, D, B, C and selects D.
  if (sel >= 0) {
    QoTUiTerrainChange* before = DtedFlChangeOf(b->sources.rows[static_cast<size_t>(sel)]);
    at = std::find_if(
        b->changes.begin(), b->changes.end(),
        [before](const std::unique_ptr<QoTUiTerrainChange>& c) { return c.get() == before; });
    rowAt = static_cast<size_t>(sel);
  }
  b->changes.insert(at, std::move(taken));
  b->sources.rows.insert(b->sources.rows.begin() + static_cast<std::ptrdiff_t>(rowAt),
                         DtedFlRow(change));
  DtedFlSelectRow(b, static_cast<int32_t>(rowAt));
  DtedFlReload(b);
  return 0;
}

int32_t QoUiDtedFlRemove(void* block) {
  auto* b = static_cast<QoTUiTerrainPage*>(block);
  const int32_t sel = DtedFlSelectedRow(b);
  if (sel < 0) return 0;
  // Read before the row is erased, as the row holds the link to its change.
  QoTUiTerrainChange* c = DtedFlChangeOf(b->sources.rows[static_cast<size_t>(sel)]);
  b->changed = 1;
  b->sources.rows.erase(b->sources.rows.begin() + sel);
  if (c && c->kind == QO_UI_TERRAIN_ADD) {
    // a file added on this page and taken out again: the registry never needs to see it
    b->changes.erase(
        std::remove_if(b->changes.begin(), b->changes.end(),
                       [c](const std::unique_ptr<QoTUiTerrainChange>& x) { return x.get() == c; }),
        b->changes.end());
  } else if (c) {
    // The record stays without a row: apply needs it for the removal, and adding the same file
    // again can restore it.
    c->kind = QO_UI_TERRAIN_REMOVE;
  }
  const int32_t rows = static_cast<int32_t>(b->sources.rows.size());
  // The selection stays at the same position or falls back to the new last row: removing row 2 of
  // three leaves two rows, and min(2, 1) selects row 1.
  DtedFlSelectRow(b, rows == 0 ? -1 : std::min(sel, rows - 1));
  DtedFlReload(b);
  return 0;
}

int32_t QoUiDtedFlApply(QoTUiTerrainPage* b, QoErr& err) {
  err = 0;
  if (!b->changed) return 0;
  // A failed entry does not stop the others; err keeps the latest failure.
  for (const auto& c : b->changes) {
    QoErr e = 0;
    if (c->kind == QO_UI_TERRAIN_REMOVE) {
      // a path the registry does not hold is no error: nothing to remove
      QoTDbDtedSource* gone = QoDbDtedRemoveSource(nullptr, c->path.c_str(), e);
      QoErr fe = 0;
      QoDbDtedSourceFree(gone, fe);
      if (e) {
        err = e;
        QoUtMsgPost(QO_MSG_ERROR, 1, 0, e, kDtedFlSource, __LINE__,
                    "The terrain source %s could not be removed (error %u)", c->path.c_str(), e);
      }
      continue;
    }
    // Existing sources are already registered and need no call.
    if (c->kind != QO_UI_TERRAIN_ADD) continue;
    QoDbDtedAddSource(nullptr, c->code, c->path.c_str(), e);
    if (!e) continue;
    err = e;
    if (e == QO_DB_ERR_DTED_LISTED)
      QoUtMsgPost(
          QO_MSG_ERROR, 1, 0, e, kDtedFlSource, __LINE__,
          "The terrain source %s was not added: it is already in the list of terrain sources",
          c->path.c_str());
    else
      QoUtMsgPost(QO_MSG_ERROR, 1, 0, e, kDtedFlSource, __LINE__,
                  "The terrain source %s was not added: the file is missing, or its format's "
                  "reader cannot read "
                  "its header (error %u)",
                  c->path.c_str(), e);
  }
  // The rebuild gets its own code because it resets the one it is given, which would wipe a
  // refusal in err. Afterwards the list shows what the registry holds: a refused addition
  // disappears, and a source still registered returns.
  QoErr e = 0;
  QoUiDtedFlBuild(b, e);
  b->changed = 0;
  QoUiUpdatePageOf(b);
  return QoUiUpdProjGfx | QoUiUpdGfx;
}
