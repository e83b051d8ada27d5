// The detail sub-panels of the availability pages: the intervals of a node whose rule is
// "Intervals", and the latitude bands of a "Lat Bounds" link. Each edits the cells selected
// on its availability page and writes into that page's matrix copy.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "addons/chains/QoChAvailIntvl.h"
#include "addons/chains/pages/QoUiChPages.h"
#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVeAccData.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgetList.h"
#include "pages/objects/QoUiObjUtil.h"
#include "time/QoUtInterval.h"

namespace {

using qouipage::At;

constexpr int32_t kDateDim = 2;       // DateFormat
constexpr int32_t kLatitudeDim = 19;  // LatitudeUnit

// When a panel opens, `argument` carries the block of the availability page it belongs to. On
// apply the same pointer arrives in a different structure, which is why OwnerOfApply exists beside
// this.
QoTUiChAvail* OwnerOf(QoWord initArg) {
  const auto* a = reinterpret_cast<const QoTUiInitArg*>(initArg);
  return a ? reinterpret_cast<QoTUiChAvail*>(a->argument) : nullptr;
}
QoTUiChAvail* OwnerOfApply(QoWord applyArg) {
  const auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(applyArg);
  return a ? reinterpret_cast<QoTUiChAvail*>(a->argument) : nullptr;
}
// On apply the panel's own block comes in `valueBlock`, untyped. The caller picks P, and it must
// be the type that the same panel's Init created.
template <class P>
P* PanelOfApply(QoWord applyArg) {
  const auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(applyArg);
  return a ? static_cast<P*>(a->valueBlock) : nullptr;
}

// Returns the page's matrix copy itself, so writes through it change what the availability page
// holds. Null means there is no page or no matrix.
QoTChAvailCell** Cells(const QoTUiChAvail* o) {
  return o && o->matrix ? o->matrix->cells : nullptr;
}

// ---- Intervals
using I = QoTUiChIntvl;

// One folder for the whole program run, shared by the interval panels, so the next panel opens
// where the last file was chosen.
std::string& Folder() {
  static std::string folder;
  return folder;
}

const QoTUiLayout& IntvlLayout() {
  static const QoTUiLayout l =
      qouipage::StandaloneLayout({{QO_UI_LIST_VIEW, 7297, 1, At(offsetof(I, list)), ""},
                                  {QO_UI_STATIC, 17356, 1, At(offsetof(I, startLabel)), ""},
                                  {QO_UI_EDIT, 7356, 1, At(offsetof(I, start)), ""},
                                  {QO_UI_STATIC, 17357, 1, At(offsetof(I, stopLabel)), ""},
                                  {QO_UI_EDIT, 7357, 1, At(offsetof(I, stop)), ""},
                                  {QO_UI_BUTTON, 7305, 1, At(offsetof(I, remove)), ""},
                                  {QO_UI_BUTTON, 7303, 1, At(offsetof(I, add)), ""},
                                  {QO_UI_BUTTON, 7307, 1, At(offsetof(I, replace)), ""},
                                  {QO_UI_FILE, 7304, 1, At(offsetof(I, file)), ""}});
  return l;
}

// Formats through a copy of the edit field, so the list text uses the same unit and precision as
// the field, and the field's own value is not disturbed.
std::string Shown(const QoTUiEdit& like, double t) {
  QoTUiEdit f = like;
  f.multi = QO_UI_MULTI_EQUAL;
  f.value = t;
  return QoUiEditFormat(f);
}

void IntvlRows(I* b) {
  // Pairs sort by start and then by stop. Sorting here, before the rows are made, keeps row k and
  // interval k the same entry, which select and remove depend on.
  std::sort(b->intervals.begin(), b->intervals.end());
  b->list.rows.clear();
  for (const auto& [s, e] : b->intervals) {
    QoTUiListItem it;
    it.columns = {Shown(b->start, s), Shown(b->stop, e)};
    b->list.rows.push_back(std::move(it));
  }
  b->list.rebuild = 1;
  b->list.state.refresh = 1;
}

// Returns the first selected row, or -1 if there is none.
int32_t SelectedInterval(const I* b) {
  for (size_t i = 0; i < b->list.rows.size(); ++i)
    if (b->list.rows[i].selected) return static_cast<int32_t>(i);
  return -1;
}

void IntvlButtons(I* b) {
  const bool one = SelectedInterval(b) >= 0;
  b->remove.state.disabled = b->replace.state.disabled = one ? 0 : 1;
  b->remove.state.refresh = b->replace.state.refresh = 1;
}

// The node cells the panel writes: the selected diagonal cells of the page.
std::vector<int32_t> Nodes(const QoTUiChAvail* o) {
  // A diagonal position (i, i) stands for node i, and the others are links between two nodes. A
  // selection of (1,1), (1,2) and (3,3) gives 1 and 3.
  std::vector<int32_t> out;
  for (const auto& [i, j] : QoUiChAvailSelected(o))
    if (i == j) out.push_back(i);
  return out;
}

// The folder of the last chosen file wins, then the first non-empty answer of Home or Database. An
// empty string is returned if neither gives one.
std::string StartFolder(const char* path) {
  if (!Folder().empty()) return Folder();
  QoErr e = 0;
  for (const char* msg : {"Home", "Database"}) {
    auto* d = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, msg, 0, e));
    if (d && !e && *d) return d;
    // Cleared so that a failed first question does not make the second answer look like an error.
    e = 0;
  }
  return "";
}

QoWord IntvlInit(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiChAvail* o = OwnerOf(arg);
  if (!path || !o) return err = QO_CH_ERR_NULL, 0;
  auto* b = new I;
  b->owner = o;
  b->path = path;
  QoTList* units = QoUiObjUnitSet(path);
  // Start and stop default to the scenario's time period, or to 0 when it cannot be had. The reply
  // is an allocated pair, freed once its two numbers are copied.
  double period[2] = {0, 0};
  QoErr e = 0;
  if (auto* tp = reinterpret_cast<double*>(ExecFirst(path, QO_UPLOCAL, "TimePeriod", 0, e));
      tp && !e) {
    period[0] = tp[0];
    period[1] = tp[1];
    QoMMemFree(tp, e);
  }
  b->startLabel.text = "Start Time:";
  b->stopLabel.text = "Stop Time:";
  QoUiObjField(b->start, "Start Time", kDateDim, units, period[0], -1e300, 1e300, 3);
  QoUiObjField(b->stop, "Stop Time", kDateDim, units, period[1], -1e300, 1e300, 3);
  b->list.columns = {{"Start Time", 0, 24}, {"Stop Time", 0, 24}};
  b->list.change = QoUiChIntvlSelect;
  b->remove.label = "Remove";
  b->add.label = "Add";
  b->replace.label = "Replace";
  b->remove.change = QoUiChIntvlRemove;
  b->add.change = QoUiChIntvlAdd;
  b->replace.change = QoUiChIntvlReplace;
  b->file.label = "Load File...";
  b->file.title = "Intervals File";
  b->file.extensions = {".*"};
  b->file.directory = StartFolder(path);
  b->file.change = QoUiChIntvlFileChosen;
  // The list is filled from the first selected node, while IntvlApply writes to the whole
  // selection. With nodes 1 and 3 selected, the panel shows the intervals of 1, and applying gives
  // them to 3 as well.
  const std::vector<int32_t> nodes = Nodes(o);
  QoTChAvailCell** m = Cells(o);
  if (m && !nodes.empty()) {
    if (const auto* l = static_cast<const QoTList*>(m[nodes.front()][nodes.front()].data))
      for (int32_t k = 0; k < l->count; ++k) {
        const auto* iv = static_cast<const QoTUtInterval*>(l->entries[k]);
        b->intervals.emplace_back(iv->start, iv->stop);
      }
  }
  // Fills the list through the start and stop fields' formats, so those fields must be set up
  // before this call.
  IntvlRows(b);
  IntvlButtons(b);
  return qouipage::Record(b);
}

// Replaces the interval list of the selected nodes in the page's matrix copy with the panel's
// intervals. The chain or constellation record is not touched here.
QoWord IntvlApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiChAvail* o = OwnerOfApply(arg);
  I* b = PanelOfApply<I>(arg);
  QoTChAvailCell** m = Cells(o);
  if (!path || !o || !b || !m) return err = QO_CH_ERR_NULL, 0;
  QoErr e = 0;
  for (int32_t p : Nodes(o)) {
    QoTChAvailCell& c = m[p][p];
    // A node without a rule, or whose rule has no data to create, is passed over.
    if (!c.type || !c.type->create) continue;
    if (!c.data) c.data = c.type->create(0, err);
    auto* list = static_cast<QoTList*>(c.data);
    if (!list) continue;
    QoUtListClear(list, e);
    for (const auto& [s, t] : b->intervals) {
      // Each node gets interval objects of its own, so no two lists share an entry and each can be
      // cleared separately.
      auto* iv = QoMMemNew<QoTUtInterval>(err);
      if (!iv) break;
      iv->start = s;
      iv->stop = t;
      QoUtListAddEntry(iv, list, e);
    }
    QoChAvailMatrixDiscard(m, o->matrix->size, p, 1, e);
  }
  return 0;
}

// ---- Lat Bounds
using L = QoTUiChLatBnds;

// A group framing one end's fields (its caption's id is the direction's, offset past the
// labels'); the To group starts with its same-as-From check.
void HalfBindings(QoTUiBindingList& out, size_t half, const char* title, int32_t dir,
                  int32_t ascMin, int32_t ascMax, int32_t descMin, int32_t descMax, int32_t same) {
  out.push_back({QO_UI_GROUP, dir + 20000, 1, At(half + offsetof(QoTUiChLatHalf, caption)), title});
  if (half == offsetof(L, to))
    out.push_back({QO_UI_CHECK, 7352, 1, At(offsetof(L, toSameAsFrom)), "To Same As From"});
  // each field after its label (the label's id is the field's, offset past the page's)
  auto labelled = [&](int32_t kind, int32_t id, size_t label, size_t field) {
    out.push_back({QO_UI_STATIC, id + 10000, 1, At(half + label), ""});
    out.push_back({static_cast<uint32_t>(kind), id, 1, At(half + field), ""});
  };
  labelled(QO_UI_CHOICE, dir, offsetof(QoTUiChLatHalf, directionLabel),
           offsetof(QoTUiChLatHalf, direction));
  labelled(QO_UI_EDIT, ascMin, offsetof(QoTUiChLatHalf, ascMinLabel),
           offsetof(QoTUiChLatHalf, ascMin));
  labelled(QO_UI_EDIT, ascMax, offsetof(QoTUiChLatHalf, ascMaxLabel),
           offsetof(QoTUiChLatHalf, ascMax));
  out.push_back({QO_UI_CHECK, same, 1, At(half + offsetof(QoTUiChLatHalf, sameBounds)),
                 "Same For Descending"});
  labelled(QO_UI_EDIT, descMin, offsetof(QoTUiChLatHalf, descMinLabel),
           offsetof(QoTUiChLatHalf, descMin));
  labelled(QO_UI_EDIT, descMax, offsetof(QoTUiChLatHalf, descMaxLabel),
           offsetof(QoTUiChLatHalf, descMax));
}

const QoTUiLayout& LatLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_STANDALONE;
    HalfBindings(x.bindings, offsetof(L, from), "From Object", 7360, 7361, 7362, 7364, 7365, 7363);
    HalfBindings(x.bindings, offsetof(L, to), "To Object", 7353, 7354, 7355, 7357, 7358, 7356);
    return x;
  }();
  return l;
}

// Loads one end of the link into its fields. The choice's positions are the stored direction
// values: 0 ascending, 1 descending, 2 both, 3 none. QoUiChLatBndsChanged tests these numbers, so
// the order of the texts must not change. The latitude range is a quarter turn either way, in
// radians.
void HalfInit(QoTUiChLatHalf& h, const char* caption, const QoTVeLatBoundsHalf& v, QoTList* units) {
  h.caption.text = caption;
  h.directionLabel.text = "Valid Direction:";
  h.ascMinLabel.text = "Ascending Min Latitude:";
  h.ascMaxLabel.text = "Ascending Max Latitude:";
  h.descMinLabel.text = "Descending Min Latitude:";
  h.descMaxLabel.text = "Descending Max Latitude:";
  QoUiChoiceInit(&h.direction, {"Ascending", "Descending", "Both", "None"},
                 std::clamp(v.direction, 0, 3));
  h.direction.change = QoUiChLatBndsChanged;
  const double lim = M_PI / 2;
  QoUiObjField(h.ascMin, "Ascending Min Latitude", kLatitudeDim, units, v.ascMin, -lim, lim, 3);
  QoUiObjField(h.ascMax, "Ascending Max Latitude", kLatitudeDim, units, v.ascMax, -lim, lim, 3);
  QoUiObjField(h.descMin, "Descending Min Latitude", kLatitudeDim, units, v.descMin, -lim, lim, 3);
  QoUiObjField(h.descMax, "Descending Max Latitude", kLatitudeDim, units, v.descMax, -lim, lim, 3);
  h.sameBounds.label = "Same For Descending";
  h.sameBounds.value = v.sameBounds ? 1 : 0;
  h.sameBounds.change = QoUiChLatBndsChanged;
}

// The reverse of HalfInit. With the same bounds for descending, the ascending band is stored in
// both places and the numbers in the locked descending fields are dropped, so the stored
// descending band is filled in either way.
void HalfApply(const QoTUiChLatHalf& h, QoTVeLatBoundsHalf& v) {
  v.direction = std::clamp(h.direction.selected, 0, 3);
  v.ascMin = h.ascMin.value;
  v.ascMax = h.ascMax.value;
  v.sameBounds = h.sameBounds.value ? 1 : 0;
  v.descMin = v.sameBounds ? v.ascMin : h.descMin.value;
  v.descMax = v.sameBounds ? v.ascMax : h.descMax.value;
}

// The selected link cells whose rule is Lat Bounds.
std::vector<std::pair<int32_t, int32_t>> LatCells(const QoTUiChAvail* o) {
  std::vector<std::pair<int32_t, int32_t>> out;
  // The matrix may be null, and so may a cell's type or its name; the tests run in that order
  // before the name is compared. A caller that gets a cell back can rely on the matrix and the
  // type being there.
  QoTChAvailCell** m = Cells(o);
  for (const auto& [i, j] : QoUiChAvailSelected(o))
    if (m && i != j && m[i][j].type && m[i][j].type->name &&
        std::string(m[i][j].type->name) == "Lat Bounds")
      out.emplace_back(i, j);
  return out;
}

QoWord LatInit(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiChAvail* o = OwnerOf(arg);
  if (!path || !o) return err = QO_CH_ERR_NULL, 0;
  auto* b = new L;
  b->owner = o;
  QoErr e = 0;
  // A default record supplies the values when no Lat Bounds cell is selected or the first one has
  // no data yet. `v` may point to it, so it is freed only after the fields have copied their
  // numbers.
  QoTVeLatBounds* fallback = QoVeLatBoundsNew(e);
  const QoTVeLatBounds* v = fallback;
  const auto cells = LatCells(o);
  if (!cells.empty())
    if (const auto* d = static_cast<const QoTVeLatBounds*>(
            Cells(o)[cells.front().first][cells.front().second].data))
      v = d;
  QoTList* units = QoUiObjUnitSet(path);
  if (v) {
    HalfInit(b->from, "From Object", v->from, units);
    HalfInit(b->to, "To Object", v->to, units);
    b->toSameAsFrom.value = v->toSameAsFrom ? 1 : 0;
  }
  b->toSameAsFrom.label = "To Same As From";
  b->toSameAsFrom.change = QoUiChLatBndsChanged;
  if (fallback) QoVeLatBoundsFree(fallback, e);
  // Sets the locked and open fields from the values just loaded, so it has to follow them.
  QoUiChLatBndsChanged(b);
  return qouipage::Record(b);
}

// Returns 0 when the ranges hold, or a pointer to the message. The message sits inside the panel
// block, so the pointer remains good after the return.
QoWord LatVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<L>(arg);
  if (!b) return 0;
  for (const QoTUiChLatHalf* h : {&b->from, &b->to})
    for (const auto& [lo, hi] :
         {std::make_pair(&h->ascMin, &h->ascMax), std::make_pair(&h->descMin, &h->descMax)})
      if (!(lo->value < hi->value)) {
        b->message.kind = 2;
        b->message.lines = {"Invalid Latitude Range",
                            "Min. Latitude is greater than Max. Latitude"};
        return reinterpret_cast<QoWord>(&b->message);
      }
  return 0;
}

// Writes the panel into the selected Lat Bounds links of the page's matrix copy, creating a cell's
// bounds where it has none.
QoWord LatApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiChAvail* o = OwnerOfApply(arg);
  L* b = PanelOfApply<L>(arg);
  QoTChAvailCell** m = Cells(o);
  if (!path || !o || !b || !m) return err = QO_CH_ERR_NULL, 0;
  QoErr e = 0;
  for (const auto& [i, j] : LatCells(o)) {
    QoTChAvailCell& c = m[i][j];
    // The interval list held in the cell goes before new bounds are written, and the pointer is
    // nulled so that nothing uses or deletes the old list again.
    if (c.intervals) QoUtListDelete(c.intervals, e);
    c.intervals = nullptr;
    if (!c.data && c.type->create) c.data = c.type->create(0, err);
    auto* v = static_cast<QoTVeLatBounds*>(c.data);
    if (!v) continue;
    HalfApply(b->from, v->from);
    v->toSameAsFrom = b->toSameAsFrom.value ? 1 : 0;
    // The From half is already final at this point, so the whole of it is copied. The To fields'
    // own numbers are not stored in that case.
    if (v->toSameAsFrom)
      v->to = v->from;
    else
      HalfApply(b->to, v->to);
    // Comes last, so that the reverse link is worked out from the finished cell.
    if (o->reciprocal.value) QoUiChAvailReciprocate(m, i, j, e);
  }
  return 0;
}

}  // namespace

int32_t QoUiChIntvlSelect(void* block) {
  auto* b = static_cast<I*>(block);
  if (!b) return 0;
  const int32_t k = SelectedInterval(b);
  // Brings the selected interval into the two fields for editing. The index check covers rows and
  // intervals of different length.
  if (k >= 0 && static_cast<size_t>(k) < b->intervals.size()) {
    b->start.value = b->intervals[static_cast<size_t>(k)].first;
    b->stop.value = b->intervals[static_cast<size_t>(k)].second;
    b->start.state.refresh = b->stop.state.refresh = 1;
  }
  IntvlButtons(b);
  return 0;
}

int32_t QoUiChIntvlAdd(void* block) {
  auto* b = static_cast<I*>(block);
  if (!b) return 0;
  // The two times may be given in either order: start 500 and stop 100 are stored as (100, 500).
  // Overlapping or equal intervals are kept as separate entries.
  b->intervals.emplace_back(std::min(b->start.value, b->stop.value),
                            std::max(b->start.value, b->stop.value));
  IntvlRows(b);
  IntvlButtons(b);
  return 0;
}

int32_t QoUiChIntvlRemove(void* block) {
  auto* b = static_cast<I*>(block);
  if (!b) return 0;
  const int32_t k = SelectedInterval(b);
  if (k < 0 || static_cast<size_t>(k) >= b->intervals.size()) return 0;
  // The row number can be used directly because IntvlRows keeps rows and intervals in the same
  // order. The rows are then made anew from what is left.
  b->intervals.erase(b->intervals.begin() + k);
  IntvlRows(b);
  IntvlButtons(b);
  return 0;
}

int32_t QoUiChIntvlReplace(void* block) {
  auto* b = static_cast<I*>(block);
  if (!b || SelectedInterval(b) < 0) return 0;
  // Remove must run first, while the selection still points at the old interval. It leaves the
  // start and stop fields alone, so Add then picks up the edited times.
  QoUiChIntvlRemove(b);
  return QoUiChIntvlAdd(b);
}

// Adds the file's intervals to those already in the panel rather than replacing them. False means
// no panel, no name or a file that could not be opened; a file that yields no interval still gives
// true.
bool QoUiChIntvlReadFile(QoTUiChIntvl* b, const std::string& file) {
  if (!b || file.empty()) return false;
  FILE* f = std::fopen(file.c_str(), "r");
  if (!f) {
    QoUiObjInfo({"Unable to open the intervals file", file});
    return false;
  }
  QoErr e = 0;
  QoTList* list = static_cast<QoTList*>(QoChIntvlAvailNew(0, e));
  QoChIntvlAvailLoad(f, list);
  std::fclose(f);
  for (int32_t k = 0; list && k < list->count; ++k) {
    const auto* iv = static_cast<const QoTUtInterval*>(list->entries[k]);
    // Swapped times are put in order, as in QoUiChIntvlAdd. The numbers are copied out, so the
    // loaded list can be freed right after the loop.
    b->intervals.emplace_back(std::min(iv->start, iv->stop), std::max(iv->start, iv->stop));
  }
  QoChIntvlAvailFree(list, e);
  IntvlRows(b);
  IntvlButtons(b);
  return true;
}

int32_t QoUiChIntvlFileChosen(void* block) {
  auto* b = static_cast<I*>(block);
  if (!b || b->file.file.empty()) return 0;
  // Remembered before the file is read, so the folder is kept even when the file cannot be opened.
  Folder() = b->file.directory;
  std::string full = b->file.file;
  // A relative name is joined to the chosen folder with exactly one slash added where needed:
  // folder "/data" or "/data/" with file "a" gives "/data/a". A name starting with a slash is used
  // as it stands.
  if (full.front() != '/' && !b->file.directory.empty())
    full = b->file.directory + (b->file.directory.back() == '/' ? "" : "/") + full;
  QoUiChIntvlReadFile(b, full);
  return 0;
}

void QoUiChIntvlResetFolder() { Folder().clear(); }

// Works out which latitude fields are open. Direction Both with "Same For Descending" checked
// opens the ascending pair and the check box and locks the descending pair. Direction None locks
// both pairs but leaves the direction open, so the user can change it back.
int32_t QoUiChLatBndsChanged(void* block) {
  auto* b = static_cast<L*>(block);
  if (!b) return 0;
  auto half = [](QoTUiChLatHalf& h, bool on) {
    const int32_t d = h.direction.selected;
    const bool asc = on && (d == 0 || d == 2), desc = on && (d == 1 || d == 2);
    for (QoTUiEdit* f : {&h.ascMin, &h.ascMax})
      f->state.disabled = asc ? 0 : 1, f->state.refresh = 1;
    const bool ownDesc = desc && !h.sameBounds.value;
    for (QoTUiEdit* f : {&h.descMin, &h.descMax})
      f->state.disabled = ownDesc ? 0 : 1, f->state.refresh = 1;
    h.sameBounds.state.disabled = desc ? 0 : 1;
    h.direction.state.disabled = on ? 0 : 1;
    h.sameBounds.state.refresh = h.direction.state.refresh = 1;
  };
  half(b->from, true);
  // When To follows From, the To half is locked as a whole, its direction included.
  half(b->to, !b->toSameAsFrom.value);
  return 0;
}

// Both panels share one table; the page name given to PageRows tells their entries apart. Only the
// latitude panel registers a Verify step, since the interval panel puts its times in order itself.
const std::vector<QoTMethod>& QoUiChDetailRows() {
  using IntervalsDetailsRows = qouipage::PageRows<"IntervalsDetails">;
  using LatBoundsDetailsRows = qouipage::PageRows<"Lat BoundsDetails">;
  static const std::vector<QoTMethod> rows = {
      IntervalsDetailsRows::Layout<IntvlLayout>(), IntervalsDetailsRows::Init(IntvlInit),
      IntervalsDetailsRows::Apply(IntvlApply),     IntervalsDetailsRows::Free<I>(),
      LatBoundsDetailsRows::Layout<LatLayout>(),   LatBoundsDetailsRows::Init(LatInit),
      LatBoundsDetailsRows::Apply(LatApply),       LatBoundsDetailsRows::Free<L>(),
      LatBoundsDetailsRows::Verify(LatVerify),
  };
  return rows;
}
