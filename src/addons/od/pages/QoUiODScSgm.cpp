/*
 * Edits the scenario's observation sigmas or tracking-data edits through one block type serving
 * two pages, told apart by kind. QoUiODScRowsNew copies the scenario's list into entries, the
 * change callbacks alter only the block, and QoUiODScRowsApply rebuilds the list from entries. The
 * widgets show one entry at a time, the one at the 1-based current: Show loads it, and each
 * callback writes its change straight back, so Apply needs nothing from the value fields. Entries
 * store row numbers into the vehicle and facility lists filled at opening, so those lists must
 * keep their order while the block lives.
 */
#include "addons/od/pages/QoUiODScSgm.h"

#include <iterator>

#include "addons/od/QoODDataPrv.h"
#include "addons/od/QoODRead.h"
#include "addons/od/engine/QoODTypes.h"
#include "addons/od/pages/QoUiODPage.h"
#include "addons/od/pages/QoUiODTool.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"
#include "units/QoUtUnits.h"

using qouipage::At;
using qouipage::Record;

namespace {

constexpr double kRowsBig = 5.519370365123705e23;
// Stop time, in epoch seconds, of a new edit row and of the disabled field when there are no rows:
// 14400 s is 4 hours after the epoch.
constexpr double kRowsEditStop = 14400;

// "ALL", then the objects of the class whose tracking ID is not 0, in the scenario's order.
void ObjectRows(const std::string& sc, const char* cls, QoTUiList& list) {
  // "ALL" must stay row 1: a new entry starts with vehicle and facility 1, and Empty picks row 1.
  list.rows.assign(1, QoTUiListItem{{"ALL"}, 0, 0, 0});
  QoErr e = 0;
  int32_t n = 0;
  // A null result is tested by both the loop and the release, and leaves the list with "ALL"
  // alone.
  char** names = QoUtGetInstNames((sc + "/" + cls).c_str(), &n, e);
  // Any class other than "Satellite" is looked up as a facility.
  const bool sat = std::string(cls) == "Satellite";
  for (int32_t i = 0; names && i < n; ++i)
    if (names[i] && (sat ? QoODGetSatTrackingId(sc.c_str(), names[i])
                         : QoODGetFacTrackingId(sc.c_str(), names[i])))
      list.rows.push_back(QoTUiListItem{{names[i]}, 0, 0, 0});
  if (names) QoUtFreeNames(names, n);
  list.rebuild = 1;
  list.state.refresh = 1;
}

// The 1-based row of the name; 0 when no row has it (the entry then keeps the name).
int32_t RowOf(const QoTUiList& list, const char* name) {
  // A null or empty stored name counts as "ALL" and so gives row 1. With rows ALL, A, B the name
  // "B" gives 3 and "C" gives 0.
  const std::string n = name && *name ? name : "ALL";
  for (size_t i = 0; i < list.rows.size(); ++i)
    if (list.rows[i].columns[0] == n) return int32_t(i + 1);
  return 0;
}

// Leaves exactly the given row selected. Row 0 matches none, so it clears the selection.
void Pick(QoTUiList& list, int32_t row) {
  for (size_t i = 0; i < list.rows.size(); ++i) list.rows[i].selected = int32_t(i + 1) == row;
  list.current = row;
  list.state.refresh = 1;
}

// The name an entry names in a list: its row's, or the kept one.
std::string NameIn(const QoTUiList& list, int32_t row, const std::string& kept) {
  // Row 0 fails the range test and falls through to the kept name, which is how a missing object's
  // name survives an Apply unchanged.
  if (row >= 1 && size_t(row) <= list.rows.size()) return list.rows[size_t(row) - 1].columns[0];
  return kept.empty() ? "ALL" : kept;
}

// The pointer goes into the entries vector, so it must not be held across an Add or Delete, which
// can move the elements.
QoTUiODRowEntry* Current(QoTUiODScRows* b) {
  return b->current >= 1 && size_t(b->current) <= b->entries.size()
             ? &b->entries[size_t(b->current) - 1]
             : nullptr;
}

// A choice with nothing valid selected gives code 0.
int32_t CodeOf(const QoTUiChoice& c) {
  return c.selected >= 0 && c.selected < int32_t(c.items.size()) ? c.items[size_t(c.selected)].value
                                                                 : 0;
}

// The sigma fields in the unit of the measurement type.
void SigmaUnit(QoTUiODScRows* b) {
  // On the edits page both fields are dates, and their dimension must not be touched.
  if (b->kind != QO_UI_OD_SIGMAS) return;
  int32_t dim = QO_OD_DIM_NONE;
  QoTList* set = b->units;
  // The unit follows the type's dimension, except that a distance is shown as a small distance. A
  // type outside these four cases keeps no dimension.
  switch (QoODMeasDimension(CodeOf(b->measType))) {
    case QO_OD_DIM_DISTANCE:
      dim = QO_OD_DIM_SMALL_DISTANCE;
      break;
    case QO_OD_DIM_ANGLE:
      dim = QO_OD_DIM_ANGLE;
      break;
    case QO_OD_DIM_DOPPLER:
      dim = QO_OD_DIM_DOPPLER;
      break;
    case QO_OD_DIM_VELOCITY:
      // metres or feet per second, whatever the scenario's time unit
      if (!b->speedUnits) {
        // Built when a velocity type is first shown, then reused until the destructor deletes it.
        QoErr e = 0;
        b->speedUnits = QoUtUnitsCreateInternalSet(e);
        if (b->speedUnits)
          QoUtUnitsSetUnitInSet(b->speedUnits, 0, QoUiODMetresOrFeet(b->distUnit), e);
      }
      dim = QO_OD_DIM_VELOCITY;
      set = b->speedUnits;
      break;
    default:
      break;
  }
  // Only the display changes here. The values are held in internal units and need no conversion
  // when the type changes.
  for (QoTUiEdit* f : {&b->value1, &b->value2}) {
    f->dimension = dim;
    f->units = set;
    f->fixedUnit = -1;
    f->state.refresh = 1;
  }
}

// Names the current entry's missing objects, or hides the note when there are none. With both
// missing the text reads "Vehicle A is not in the scenario; Facility B is not in the scenario".
void Missing(QoTUiODScRows* b) {
  const QoTUiODRowEntry* e = Current(b);
  std::string t;
  if (e && e->vehicle == 0 && !e->missingVehicle.empty())
    t = "Vehicle " + e->missingVehicle + " is not in the scenario";
  if (e && e->facility == 0 && !e->missingFacility.empty())
    t += (t.empty() ? "" : "; ") + std::string("Facility ") + e->missingFacility +
         " is not in the scenario";
  b->missing.text = t;
  b->missing.state.shown = t.empty() ? 0 : 1;
  b->missing.state.refresh = 1;
}

// The current row's entry into the widgets.
void Show(QoTUiODScRows* b) {
  const QoTUiODRowEntry* e = Current(b);
  if (!e) return;
  b->value1.value = e->value1;
  b->value2.value = e->value2;
  b->value1.state.refresh = b->value2.state.refresh = 1;
  // A stored code that the choice does not offer shows the first item instead. The entry keeps its
  // own code, and Apply writes that back unless the user picks another type.
  if (!QoUiChoiceSetByValue(&b->measType, e->measType)) b->measType.selected = 0;
  b->measType.state.refresh = 1;
  Pick(b->vehicles, e->vehicle);
  Pick(b->facilities, e->facility);
  // Add and Delete move current without a click in the list, so the highlighted row is brought
  // into step here.
  Pick(b->rows, b->current);
  Missing(b);
  // Must follow the setting of measType, because the unit is taken from the choice and not from
  // the entry.
  SigmaUnit(b);
}

// The Add button is left out on purpose of this set: it has to work when there are no rows and
// everything here is disabled.
void Enable(QoTUiODScRows* b, bool on) {
  QoUiODEnableEdit(b->value1, on);
  QoUiODEnableEdit(b->value2, on);
  for (QoTUiWidgetState* s : {&b->measType.state, &b->vehicles.state, &b->facilities.state,
                              &b->remove.state, &b->report.state})
    QoUiODEnable(*s, on);
}

// No row: the fields at their empty values, "ALL" in both lists, all disabled.
void Empty(QoTUiODScRows* b) {
  // With current at 0 there is no entry to report on, so the Missing call below hides the note.
  b->current = 0;
  b->value1.value = 0;
  b->value2.value = b->kind == QO_UI_OD_EDITS ? kRowsEditStop : 0;
  b->value1.state.refresh = b->value2.state.refresh = 1;
  Pick(b->vehicles, 1);
  Pick(b->facilities, 1);
  Missing(b);
  Enable(b, false);
}

void Label(QoTUiODScRows* b) {
  // Makes the list as long as entries and numbers it afresh, so the labels stay consecutive after
  // a deletion. Call it after every change in the number of entries.
  b->rows.rows.resize(b->entries.size());
  QoUiODNumberRows(b->rows.rows);
  b->rows.rebuild = 1;
  b->rows.state.refresh = 1;
}

QoTUiODScRows* Rows(QoWord rec) { return qouipage::Block<QoTUiODScRows>(rec); }
QoTODScenario* Sc(QoWord data) { return reinterpret_cast<QoTODScenario*>(data); }

// The kind is a template argument because the handler signature has no room for it; each page
// registers its own instance.
template <int32_t K>
QoWord RowsInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!Sc(data)) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  return Record(QoUiODScRowsNew(path, Sc(data), K));
}
QoWord SgmApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = Rows(arg)) QoUiODScRowsApply(b);
  return 0;
}
// Unlike the sigmas page, this one is registered as standalone, and its argument must go through
// QoUiODStandaloneBlock to reach the block.
QoWord EntApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = static_cast<QoTUiODScRows*>(QoUiODStandaloneBlock(arg))) QoUiODScRowsApply(b);
  return 0;
}

template <int32_t Flags>
const QoTUiLayout& RowsLayout() {
  // Built at the first call for each Flags value and then shared, so both pages get the same
  // widgets and differ only in their flags.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = Flags;
    using B = QoTUiODScRows;
    // Each binding finds its widget by offset in the block, so the widget kind given here must
    // match the type of that field. The numbers are the ones that placement orders below.
    x.bindings = {{QO_UI_LIST, 1, 1, At(offsetof(B, rows)), "Entry"},
                  {QO_UI_LIST, 2, 1, At(offsetof(B, vehicles)), "Vehicle"},
                  {QO_UI_LIST, 3, 1, At(offsetof(B, facilities)), "Facility"},
                  {QO_UI_CHOICE, 4, 1, At(offsetof(B, measType)), "Measurement Type:"},
                  {QO_UI_BUTTON, 5, 1, At(offsetof(B, add)), ""},
                  {QO_UI_BUTTON, 6, 1, At(offsetof(B, remove)), ""},
                  {QO_UI_BUTTON, 7, 1, At(offsetof(B, report)), ""},
                  {QO_UI_EDIT, 8, 1, At(offsetof(B, value1)), ""},
                  {QO_UI_EDIT, 9, 1, At(offsetof(B, value2)), ""},
                  {QO_UI_STATIC, 10, 1, At(offsetof(B, missing)), ""}};
    // the note of a missing vehicle or facility stands on a row of its own at the end, not
    // right after the second value, where it would be read as that value's unit
    x.placement = {1, 2, 3, 4, 8, 9, 5, 6, 7, 10};
    return x;
  }();
  return l;
}

constexpr char kSgmHelp[] = "<kelm>Defining_Observation_Sigmas";
constexpr char kEntHelp[] = "<kelm>Edit_Tracking_Data";

using KelmEditTrkDataRows = qouipage::PageRows<"KelmEdit Trk Data">;
using KelmObservationSigmasRows = qouipage::PageRows<"KelmObservation Sigmas">;
const QoTMethod kRowsMethods[] = {
    KelmObservationSigmasRows::Layout<RowsLayout<2>>(),
    KelmObservationSigmasRows::Init(RowsInit<QO_UI_OD_SIGMAS>),
    KelmObservationSigmasRows::Apply(SgmApply),
    KelmObservationSigmasRows::Free<QoTUiODScRows>(),
    KelmObservationSigmasRows::Help<kSgmHelp>(),
    KelmEditTrkDataRows::Layout<RowsLayout<QO_UI_PAGE_STANDALONE | 1>>(),
    KelmEditTrkDataRows::Init(RowsInit<QO_UI_OD_EDITS>),
    KelmEditTrkDataRows::Apply(EntApply),
    KelmEditTrkDataRows::Free<QoTUiODScRows>(),
    KelmEditTrkDataRows::Help<kEntHelp>(),
};

}  // namespace

// Only speedUnits belongs to the block; the scenario and its unit set are left alone.
QoTUiODScRows::~QoTUiODScRows() {
  QoErr e = 0;
  QoUtListDelete(speedUnits, e);
}

// The scenario must not be null, since its lists are read without a test; RowsInit refuses a null
// one before calling.
QoTUiODScRows* QoUiODScRowsNew(const char* path, QoTODScenario* sc, int32_t kind) {
  auto* b = new QoTUiODScRows;
  b->kind = kind;
  b->path = path ? path : "";
  b->sc = sc;
  b->units = QoUiObjUnitSet(path);
  b->distUnit = QoUiODUnits(path).distUnit;
  // Both object lists must be filled before the entries are read, because RowOf searches them.
  ObjectRows(b->path, "Satellite", b->vehicles);
  ObjectRows(b->path, "Facility", b->facilities);
  if (kind == QO_UI_OD_SIGMAS) {
    const QoTODMeasRow* t = QoODMeasTable();
    for (int32_t i = 0; i < QO_OD_MEAS_ROWS; ++i)
      b->measType.items.push_back({t[i].name, t[i].code, 0});
  } else {
    const QoTODTrkMeasRow* t = QoODTrkMeasTable();
    for (int32_t i = 0; i < QO_OD_TRK_MEAS_ROWS; ++i)
      b->measType.items.push_back({t[i].name, t[i].code, 0});
  }
  b->rows.change = QoUiODScRowsSelect;
  b->vehicles.change = QoUiODScRowsVehicle;
  b->facilities.change = QoUiODScRowsFacility;
  b->measType.change = QoUiODScRowsMeasType;
  b->add.label = "Add";
  b->add.change = QoUiODScRowsAdd;
  b->remove.label = "Delete";
  b->remove.change = QoUiODScRowsDelete;
  b->report.label = "Report...";
  // Passes only the path and the report style, so changes not yet applied are not handed to the
  // report.
  b->report.change = [](void* blk) {
    auto* r = static_cast<QoTUiODScRows*>(blk);
    if (r)
      QoUiODOpenReport(r->path,
                       r->kind == QO_UI_OD_SIGMAS ? "Observation Sigmas" : "Edit Tracking Data");
    return int32_t(0);
  };
  // The same two fields carry sigmas on one page and times on the other; entries hold them as
  // value1 and value2 in either case.
  if (kind == QO_UI_OD_SIGMAS) {
    QoUiODField(b->value1, "Normal Equation Sigma", QO_OD_DIM_NONE, b->units, 0, -kRowsBig,
                kRowsBig, 6);
    QoUiODField(b->value2, "Data Editing Sigma", QO_OD_DIM_NONE, b->units, 0, -kRowsBig, kRowsBig,
                6);
  } else {
    QoUiODDateField(b->value1, "Start Time", b->units, 0, -kRowsBig, kRowsBig);
    QoUiODDateField(b->value2, "Stop Time", b->units, kRowsEditStop, -kRowsBig, kRowsBig);
  }
  b->value1.change = b->value2.change = QoUiODScRowsValue;
  QoErr e = 0;
  if (kind == QO_UI_OD_SIGMAS && sc->sigmas) {
    // List positions start at 1, and a null entry is skipped.
    for (int32_t i = 1, n = QoUtListNumEntries(sc->sigmas, e); i <= n; ++i)
      if (auto* s = static_cast<const QoTODObsSigma*>(QoUtListGetNthEntry(i, sc->sigmas, e))) {
        QoTUiODRowEntry x{s->normalEq,
                          s->dataEdit,
                          s->measType,
                          RowOf(b->vehicles, s->vehicle),
                          RowOf(b->facilities, s->facility),
                          "",
                          ""};
        // The name is kept beside row 0 so that Missing can show it and Apply can store it again.
        if (!x.vehicle) x.missingVehicle = s->vehicle;
        if (!x.facility) x.missingFacility = s->facility;
        b->entries.push_back(x);
      }
  } else if (kind == QO_UI_OD_EDITS && sc->edits) {
    for (int32_t i = 1, n = QoUtListNumEntries(sc->edits, e); i <= n; ++i)
      if (auto* s = static_cast<const QoTODTrkEdit*>(QoUtListGetNthEntry(i, sc->edits, e))) {
        QoTUiODRowEntry x{s->start,
                          s->stop,
                          s->measType,
                          RowOf(b->vehicles, s->vehicle),
                          RowOf(b->facilities, s->facility),
                          "",
                          ""};
        if (!x.vehicle) x.missingVehicle = s->vehicle;
        if (!x.facility) x.missingFacility = s->facility;
        b->entries.push_back(x);
      }
  }
  Label(b);
  if (b->entries.empty()) {
    Empty(b);
    // Show, which otherwise sets the unit, does not run without entries, so it is set here for the
    // disabled fields.
    SigmaUnit(b);
  } else {
    b->current = 1;
    Enable(b, true);
    Show(b);
  }
  return b;
}

int32_t QoUiODScRowsSelect(void* block) {
  auto* b = static_cast<QoTUiODScRows*>(block);
  // A row outside the entries is ignored, and the entry shown before stays current.
  if (!b || b->rows.current < 1 || size_t(b->rows.current) > b->entries.size()) return 0;
  b->current = b->rows.current;
  Show(b);
  return 0;
}

int32_t QoUiODScRowsVehicle(void* block) {
  auto* b = static_cast<QoTUiODScRows*>(block);
  if (QoTUiODRowEntry* e = b ? Current(b) : nullptr; e && b->vehicles.current >= 1) {
    e->vehicle = b->vehicles.current;  // a picked row replaces a missing name
    e->missingVehicle.clear();
    Missing(b);
  }
  return 0;
}

int32_t QoUiODScRowsFacility(void* block) {
  auto* b = static_cast<QoTUiODScRows*>(block);
  if (QoTUiODRowEntry* e = b ? Current(b) : nullptr; e && b->facilities.current >= 1) {
    e->facility = b->facilities.current;
    e->missingFacility.clear();
    Missing(b);
  }
  return 0;
}

int32_t QoUiODScRowsMeasType(void* block) {
  auto* b = static_cast<QoTUiODScRows*>(block);
  if (!b) return 0;
  // With no entry only the fields' unit follows the choice.
  if (QoTUiODRowEntry* e = Current(b)) e->measType = CodeOf(b->measType);
  SigmaUnit(b);
  return 0;
}

int32_t QoUiODScRowsValue(void* block) {
  auto* b = static_cast<QoTUiODScRows*>(block);
  // Both values are copied whichever field changed, as the two share this callback.
  if (QoTUiODRowEntry* e = b ? Current(b) : nullptr) {
    e->value1 = b->value1.value;
    e->value2 = b->value2.value;
  }
  return 0;
}

int32_t QoUiODScRowsAdd(void* block) {
  auto* b = static_cast<QoTUiODScRows*>(block);
  if (!b) return 0;
  // Taken before the push: only the step from no rows to one has to enable the widgets.
  const bool first = b->entries.empty();
  QoTUiODRowEntry x;
  // The new entry takes the first type offered, with "ALL" for vehicle and facility from its
  // defaults.
  x.measType = b->measType.items.empty() ? 0 : b->measType.items[0].value;
  x.value2 = b->kind == QO_UI_OD_EDITS ? kRowsEditStop : 0;
  b->entries.push_back(x);
  b->current = int32_t(b->entries.size());
  Label(b);
  if (first) Enable(b, true);
  Show(b);
  return 0;
}

int32_t QoUiODScRowsDelete(void* block) {
  auto* b = static_cast<QoTUiODScRows*>(block);
  // The test also guards the erase below, which needs current between 1 and the number of entries.
  if (!b || !Current(b)) return 0;
  b->entries.erase(b->entries.begin() + (b->current - 1));
  Label(b);
  if (b->entries.empty()) {
    Empty(b);
    // Empty does not touch the row list, so its current row is cleared separately.
    Pick(b->rows, 0);
    return 0;
  }
  // The following row moves up into the deleted place. Only deleting the last one needs a step
  // back: with 3 rows, deleting row 3 leaves 2 entries and current becomes 2.
  if (size_t(b->current) > b->entries.size()) b->current = int32_t(b->entries.size());
  Show(b);
  return 0;
}

void QoUiODScRowsApply(const QoTUiODScRows* b) {
  if (!b || !b->sc) return;
  QoTODScenario* sc = b->sc;
  QoErr e = 0;
  // A reference to the scenario's own pointer, so the assignments below change the scenario and
  // not a copy.
  QoTList*& list = b->kind == QO_UI_OD_SIGMAS ? sc->sigmas : sc->edits;
  // The old list goes as a whole, and the pointer is cleared before anything can return. With no
  // entries the scenario is left with a null list, which QoUiODScRowsNew reads as no rows.
  if (list) QoUtListDelete(list, e);
  list = nullptr;
  if (b->entries.empty()) return;
  // The free function must match the record type added in the loop.
  list = QoUtListCreate(b->kind == QO_UI_OD_SIGMAS ? QoScODObsSigmaFree : QoScODTrkEditFree,
                        QoUtListCmpPtr, 1, e);
  if (!list) return;
  int32_t seq = 0;
  for (const QoTUiODRowEntry& x : b->entries) {
    // Counted before the allocation, so a record that cannot be allocated is dropped and leaves a
    // gap: if the second of three fails, the stored numbers are 1 and 3.
    ++seq;
    const std::string veh = NameIn(b->vehicles, x.vehicle, x.missingVehicle);
    const std::string fac = NameIn(b->facilities, x.facility, x.missingFacility);
    if (b->kind == QO_UI_OD_SIGMAS) {
      auto* s = QoMMemNew<QoTODObsSigma>(e);
      if (!s) continue;
      s->reserved = seq;
      s->measType = x.measType;
      QoODSetText(s->vehicle, veh);
      QoODSetText(s->facility, fac);
      s->normalEq = x.value1;
      s->dataEdit = x.value2;
      QoUtListAddEntry(s, list, e);
    } else {
      auto* s = QoMMemNew<QoTODTrkEdit>(e);
      if (!s) continue;
      s->kind = 1;
      s->sequence = seq;
      s->measType = x.measType;
      QoODSetText(s->vehicle, veh);
      QoODSetText(s->facility, fac);
      s->start = x.value1;
      s->stop = x.value2;
      QoUtListAddEntry(s, list, e);
    }
  }
}

// The count is optional; the table is static and must not be freed by the caller.
const QoTMethod* QoUiODScRowsMethods(int32_t* count) {
  if (count) *count = int32_t(std::size(kRowsMethods));
  return kRowsMethods;
}
