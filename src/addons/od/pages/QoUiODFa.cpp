/*
 * Runs the facility pages for position, measurement bias and transponder delay, and the delay page
 * again under a second method table. Init builds a block from the object's data, the layout's
 * bindings reach its members by offset, change callbacks keep fields, units and enabled states in
 * step, and apply writes the block back. The bias page edits a list through one set of fields, so
 * the current row has to be stored before another is shown or the list is applied. The delay is
 * held in metres on the object and converted for display as a time.
 */
#include "addons/od/pages/QoUiODFa.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "addons/od/QoODDataPrv.h"
#include "addons/od/pages/QoUiODPage.h"
#include "addons/od/pages/QoUiODTool.h"
#include "astro/bodies/QoAsEarthValues.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

using qouipage::At;
using qouipage::Record;

namespace {

constexpr double kDeg = M_PI / 180.0;
constexpr double kBig = 5.519370365123705e23;

QoTODFacility* Fa(QoWord data) { return reinterpret_cast<QoTODFacility*>(data); }

// ---- Position
const QoTUiLayout& PosLayout() {
  // Built once on the first call; later calls return the same object. The bindings hold offsets
  // into the block, so members of the nested pos need its own offset p added.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiODFaPos;
    const size_t p = offsetof(B, pos);
    x.bindings = {{QO_UI_CHOICE, 1, 1, At(p + offsetof(QoTUiFaPos, system)), "Coordinate System:"},
                  {QO_UI_STATIC, 2, 1, At(p + offsetof(QoTUiFaPos, caption1)), ""},
                  {QO_UI_EDIT, 3, 1, At(p + offsetof(QoTUiFaPos, coord1)), ""},
                  {QO_UI_STATIC, 4, 1, At(p + offsetof(QoTUiFaPos, caption2)), ""},
                  {QO_UI_EDIT, 5, 1, At(p + offsetof(QoTUiFaPos, coord2)), ""},
                  {QO_UI_STATIC, 6, 1, At(p + offsetof(QoTUiFaPos, caption3)), ""},
                  {QO_UI_EDIT, 7, 1, At(p + offsetof(QoTUiFaPos, coord3)), ""},
                  {QO_UI_EDIT, 8, 1, At(offsetof(B, trackingId)), ""},
                  {QO_UI_EDIT, 9, 1, At(offsetof(B, elevation)), ""},
                  {QO_UI_CHECK, 10, 1, At(offsetof(B, estimate)), "Estimate location"},
                  {QO_UI_EDIT, 11, 1, At(offsetof(B, sigmaLat)), "Sigma Latitude:"},
                  {QO_UI_EDIT, 12, 1, At(offsetof(B, sigmaLon)), ""},
                  {QO_UI_EDIT, 13, 1, At(offsetof(B, sigmaAlt)), ""}};
    return x;
  }();
  return l;
}

// The systems whose altitude QoUiODFaPosApply tests before it stores a position; for the others
// that test is passed over.
bool Checked(int32_t system) {
  return system == QO_FAPOS_SPHERICAL || system == QO_FAPOS_CARTESIAN ||
         system == QO_FAPOS_CYLINDRICAL;
}

QoWord PosInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  // QoUiODFaPosNew reads through od->facility without a test, so a record without its facility has
  // to stop here.
  if (!Fa(data) || !Fa(data)->facility) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  return Record(QoUiODFaPosNew(path, Fa(data)));
}
QoWord PosApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiODFaPos>(arg);
  if (!b) {
    err = 3000;
    return 0;
  }
  return static_cast<QoWord>(QoUiODFaPosApply(path, b, err));
}

// ---- Bias
const std::vector<std::pair<const char*, int32_t>> kBiasTypes = {
    {"Right Ascension", 13},
    {"Declination", 14},
    {"Azimuth", 17},
    {"Elevation", 18},
    {"X-Angle", 19},
    {"Y-Angle", 20},
    {"l Direction Cosine", 21},
    {"m Direction Cosine", 22},
    {"One-Way Range", 41},
    {"One-Way Doppler", 42},
    {"Two-Way Range", 51},
    {"Two-Way Doppler", 52},
    {"Three-Way Range", 53},
    {"Three-Way Doppler", 54},
    {"Three-Way Sat-Sat Relay Range", 55},
    {"Three-Way Sat-Sat Relay Doppler", 56},
    {"Four-Way Sat-Sat Relay Range", 57},
    {"Four-Way Sat-Sat Relay Doppler", 58},
    {"Four-Way Sat-Target Relay Range", 59},
    {"Four-Way Sat-Target Relay Doppler", 60},
};
enum : int32_t { kSimple = 0, kScale = 100, kTime = 900 };

// These types take a simple bias that is not pass by pass; EnableFields and QoUiODFaBiaChoice both
// force that.
bool Relay(int32_t code) { return code >= 55 && code <= 60; }

const QoTUiLayout& BiaLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiODFaBia;
    // The five label texts share one array, so the bindings step through it by the size of an
    // element; their order must match kLabels in QoUiODFaBiaNew.
    x.bindings = {{QO_UI_LIST, 1, 1, At(offsetof(B, biases)), ""},
                  {QO_UI_BUTTON, 2, 1, At(offsetof(B, add)), ""},
                  {QO_UI_BUTTON, 3, 1, At(offsetof(B, remove)), ""},
                  {QO_UI_STATIC, 4, 1, At(offsetof(B, labels)), ""},
                  {QO_UI_CHOICE, 5, 1, At(offsetof(B, measType)), ""},
                  {QO_UI_STATIC, 6, 1, At(offsetof(B, labels) + sizeof(QoTUiStatic)), ""},
                  {QO_UI_CHOICE, 7, 1, At(offsetof(B, kind)), ""},
                  {QO_UI_CHECK, 8, 1, At(offsetof(B, passByPass)), "Pass by pass"},
                  {QO_UI_STATIC, 9, 1, At(offsetof(B, labels) + 2 * sizeof(QoTUiStatic)), ""},
                  {QO_UI_EDIT, 10, 1, At(offsetof(B, value)), ""},
                  {QO_UI_STATIC, 11, 1, At(offsetof(B, labels) + 3 * sizeof(QoTUiStatic)), ""},
                  {QO_UI_EDIT, 12, 1, At(offsetof(B, sigma)), ""},
                  {QO_UI_CHECK, 13, 1, At(offsetof(B, window)), "Time window"},
                  {QO_UI_EDIT, 14, 1, At(offsetof(B, start)), ""},
                  {QO_UI_STATIC, 15, 1, At(offsetof(B, labels) + 4 * sizeof(QoTUiStatic)), ""},
                  {QO_UI_EDIT, 16, 1, At(offsetof(B, stop)), ""},
                  {QO_UI_BUTTON, 17, 1, At(offsetof(B, report)), ""}};
    return x;
  }();
  return l;
}

int32_t Code(const QoTUiChoice& c) {
  // A selection outside the items reads as 0 instead of indexing past the end.
  return c.selected >= 0 && c.selected < int32_t(c.items.size()) ? c.items[size_t(c.selected)].value
                                                                 : 0;
}

// The fields as an entry; a timing bias has no measurement type.
QoTUiODBiasEntry Fields(const QoTUiODFaBia* b) {
  // The counterpart of ShowEntry: a member added to the entry needs a line in both, and in
  // FromRecord and QoUiODFaBiaApply, or its value is lost on the way.
  QoTUiODBiasEntry e;
  e.kind = Code(b->kind);
  e.measType = e.kind == kTime ? 0 : Code(b->measType);
  e.passByPass = b->passByPass.value;
  e.value = b->value.value;
  e.sigma = b->sigma.value;
  e.window = b->window.value;
  e.start = b->start.value;
  e.stop = b->stop.value;
  return e;
}

// The measurement choice on the code: a code outside the 20 items is shown as it is, as a
// last item of its own, and kept until the user picks another.
void ShowCode(QoTUiODFaBia* b, int32_t code, int32_t kind) {
  // Cuts off an unknown item left by the row shown before, so there is at most one. For code 43,
  // which the list lacks, the item Unknown (43) is added at index 20 and selected.
  b->measType.items.resize(kBiasTypes.size());
  if (kind == kTime || QoUiChoiceSetByValue(&b->measType, code)) {
    if (kind == kTime) b->measType.selected = 0;
  } else {
    char text[48];
    std::snprintf(text, sizeof text, "Unknown (%d)", code);
    b->measType.items.push_back({text, code, 0});
    b->measType.selected = int32_t(b->measType.items.size()) - 1;
  }
  b->measType.state.refresh = 1;
}

void SetUnits(QoTUiODFaBia* b) {
  const int32_t kind = Code(b->kind);
  // A scale bias keeps 6, the dimension that kTypes in QoODTypes.cpp gives the eccentricity. Type
  // and kind must be set before this runs, since both decide the unit.
  int32_t dim = 6;
  if (kind == kTime)
    dim = QO_OD_DIM_TIME;
  else if (kind == kSimple)
    dim = QoODMeasDimension(Code(b->measType));
  for (QoTUiEdit* f : {&b->value, &b->sigma}) {
    f->dimension = dim;
    f->state.refresh = 1;
  }
}

void ShowEntry(QoTUiODFaBia* b, const QoTUiODBiasEntry& e) {
  ShowCode(b, e.measType, e.kind);
  QoUiChoiceSetByValue(&b->kind, e.kind) || (b->kind.selected = 0);
  b->kind.state.refresh = 1;
  b->passByPass.value = e.passByPass;
  b->value.value = e.value;
  b->sigma.value = e.sigma;
  b->window.value = e.window;
  b->start.value = e.start;
  b->stop.value = e.stop;
  for (QoTUiWidgetState* s : {&b->passByPass.state, &b->value.state, &b->sigma.state,
                              &b->window.state, &b->start.state, &b->stop.state})
    s->refresh = 1;
}

// Every field enabled, then the rules of the kind, the type and the time window.
void EnableFields(QoTUiODFaBia* b) {
  // Starts with all of these enabled so that no disabled state of the previous row survives; the
  // rules below then take fields away.
  for (QoTUiWidgetState* s : {&b->measType.state, &b->kind.state, &b->passByPass.state,
                              &b->window.state, &b->remove.state, &b->report.state})
    QoUiODEnable(*s, true);
  for (QoTUiEdit* f : {&b->value, &b->sigma}) QoUiODEnableEdit(*f, true);
  for (QoTUiStatic& s : b->labels) QoUiODEnable(s.state, true);
  QoUiODFaBiaWindow(b);
  if (Code(b->kind) == kTime) QoUiODEnable(b->measType.state, false);
  if (Relay(Code(b->measType))) {
    QoUiChoiceSetByValue(&b->kind, kSimple);
    QoUiODEnable(b->kind.state, false);
    b->passByPass.value = 0;
    QoUiODEnable(b->passByPass.state, false);
  }
  SetUnits(b);
}

// The state with no current row. Report stays as it is, since its callback needs no row; the other
// values remain in the fields, where Store ignores them while current is 0.
void DisableFields(QoTUiODFaBia* b) {
  for (QoTUiWidgetState* s : {&b->measType.state, &b->kind.state, &b->passByPass.state,
                              &b->window.state, &b->remove.state})
    QoUiODEnable(*s, false);
  for (QoTUiEdit* f : {&b->value, &b->sigma, &b->start, &b->stop}) QoUiODEnableEdit(*f, false);
  for (QoTUiStatic& s : b->labels) QoUiODEnable(s.state, false);
  b->passByPass.value = 0;
  b->window.value = 0;
}

// The current row takes the fields.
void Store(QoTUiODFaBia* b) {
  // current counts from 1 and 0 means no row, in which case the fields belong to nothing and are
  // dropped.
  if (b->current < 1 || size_t(b->current) > b->entries.size()) return;
  // Both lists are written because QoUiODFaBiaApply starts over from copies; a change in entries
  // alone would be lost there.
  b->entries[size_t(b->current) - 1] = b->copies[size_t(b->current) - 1] = Fields(b);
}

void Rows(QoTUiODFaBia* b) {
  // Row i shows entry i, so this must run after entries changes in length. QoUiODFaBiaDelete
  // relies on that match when it reads the selected flags.
  b->biases.rows.assign(b->entries.size(), QoTUiListItem{});
  QoUiODNumberRows(b->biases.rows);
  for (size_t i = 0; i < b->biases.rows.size(); ++i)
    b->biases.rows[i].selected = int32_t(i + 1) == b->current;
  b->biases.current = b->current;
  b->biases.rebuild = 1;
  b->biases.state.refresh = 1;
}

void FromRecord(QoTUiODFaBia* b) {
  b->entries.clear();
  QoErr e = 0;
  // List entries count from 1. A facility without a list gives n = 0 and an empty page; entries
  // that come back null are skipped.
  for (int32_t i = 1, n = b->od && b->od->biases ? QoUtListNumEntries(b->od->biases, e) : 0; i <= n;
       ++i) {
    auto* m = static_cast<const QoTODBias*>(QoUtListGetNthEntry(i, b->od->biases, e));
    if (!m) continue;
    b->entries.push_back(
        {m->measType, m->kind, m->passByPass, m->value, m->sigma, m->window, m->start, m->stop});
  }
  b->copies = b->entries;
}

QoWord BiaInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!Fa(data)) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  return Record(QoUiODFaBiaNew(path, Fa(data)));
}
QoWord BiaApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiODFaBia>(arg)) QoUiODFaBiaApply(b);
  return 0;
}

// ---- Delay
const QoTUiLayout& DlyLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiODDly;
    x.bindings = {{QO_UI_STATIC, 5, 1, At(offsetof(B, label)), ""},
                  {QO_UI_EDIT, 1, 1, At(offsetof(B, delay)), ""},
                  {QO_UI_RADIO, 2, 2, At(offsetof(B, mode)), "Distance|Time"},
                  {QO_UI_CHECK, 4, 1, At(offsetof(B, use)), "Use transponder delay"}};
    return x;
  }();
  return l;
}

// Metres per second. The constant is used when the query fails or gives nothing positive, so
// QoUiODDlyMode does not divide by zero.
double Light() {
  QoErr e = 0;
  const double c = QoAsGetSpeedOfLight(e);
  return e || c <= 0 ? 299792458.0 : c;
}

// Sets the field up for shownMode, which must be set already; shownValue is in metres for 0 and in
// seconds for 1.
void DelayField(QoTUiODDly* b, double shownValue) {
  if (b->shownMode == 0)
    QoUiODField(b->delay, "Delay", 0, nullptr, shownValue, 0, 1e40, 3);
  else
    QoUiODField(b->delay, "Delay", 1, nullptr, shownValue, 0, 1e40, 5, QO_UI_FMT_EXP);
  b->delay.fixedUnit = b->shownMode == 0 ? QoUiODMetresOrFeet(b->distUnit) : 40;
  QoUiODDlyUse(b);
}

QoWord DlyInit(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  // Tests that the object answers GetDelay before a block is made; QoUiODDlyNew itself would take
  // a failure as a delay of 0.
  auto* d = reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "GetDelay", 0, e));
  if (e || !d) {
    err = e ? e : QO_ERR_NULL_ARG;
    return 0;
  }
  return Record(QoUiODDlyNew(path));
}
QoWord DlyApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiODDly>(arg)) QoUiODDlyApply(b, err);
  return 0;
}

constexpr char kPosHelp[] = "<kelm>Setting_the_Facility_s_Position_Tracking_ID_Elevation_Cutoff";
constexpr char kBiaHelp[] = "<kelm>Setting_Measurement_Biases";
constexpr char kDlyHelp[] = "<kelm>Defining_the_Transponder_Delay";
constexpr char kVeDlyHelp[] = "<kelm>Defining_the_Satellite_s_Transponder_Delay";

using KelmBiasRows = qouipage::PageRows<"KelmBias">;
using KelmDelayRows = qouipage::PageRows<"KelmDelay">;
using KelmPositionRows = qouipage::PageRows<"KelmPosition">;
const QoTMethod kFaMethods[] = {
    KelmPositionRows::Layout<PosLayout>(), KelmPositionRows::Init(PosInit),
    KelmPositionRows::Apply(PosApply),     KelmPositionRows::Free<QoTUiODFaPos>(),
    KelmPositionRows::Help<kPosHelp>(),    KelmBiasRows::Layout<BiaLayout>(),
    KelmBiasRows::Init(BiaInit),           KelmBiasRows::Apply(BiaApply),
    KelmBiasRows::Free<QoTUiODFaBia>(),    KelmBiasRows::Help<kBiaHelp>(),
    KelmDelayRows::Layout<DlyLayout>(),    KelmDelayRows::Init(DlyInit),
    KelmDelayRows::Apply(DlyApply),        KelmDelayRows::Free<QoTUiODDly>(),
    KelmDelayRows::Help<kDlyHelp>(),
};
using KelmDelayRows = qouipage::PageRows<"KelmDelay">;
// The same layout and functions as in kFaMethods, so a change to the delay page reaches both; the
// help page is what differs.
const QoTMethod kVeMethods[] = {
    KelmDelayRows::Layout<DlyLayout>(), KelmDelayRows::Init(DlyInit),
    KelmDelayRows::Apply(DlyApply),     KelmDelayRows::Free<QoTUiODDly>(),
    KelmDelayRows::Help<kVeDlyHelp>(),
};

}  // namespace

// ---- Position
QoTUiODFaPos* QoUiODFaPosNew(const char* path, QoTODFacility* od) {
  // The block keeps pointers to od and its facility, so both must outlive it.
  auto* b = new QoTUiODFaPos;
  b->od = od;
  QoTFacility* fa = od->facility;
  b->pos.object = fa;
  const double lla[3] = {fa->latitude, fa->longitude, fa->altitude};
  QoUiFaPosFill(&b->pos, path, lla, fa->displayCoords, 0, 1);
  b->pos.system.change = QoUiODFaPosType;
  b->units = QoUiObjUnitSet(path);
  QoUiODField(b->sigmaLat, "Sigma Latitude", 3, b->units, od->posSigma[0], 0, M_PI / 2, 6);
  QoUiODField(b->sigmaLon, "Sigma Longitude", 3, b->units, od->posSigma[1], 0, 2 * M_PI, 6);
  QoUiODField(b->sigmaAlt, "Sigma Altitude", 0, b->units, od->posSigma[2], 0, 1e10, 3);
  QoUiODIntField(b->trackingId, "Tracking Data ID", od->trackingId, 1, 99999999);
  QoUiODField(b->elevation, "Elevation Angle", 3, b->units, od->elCutoff, 0, M_PI / 2, 6);
  b->estimate.value = od->estimatePos;
  b->estimate.change = QoUiODFaPosEstimate;
  // the fields turn from Geodetic into the facility's own form
  QoUiFaPosSetSystem(&b->pos);
  QoUiODFaPosEstimate(b);
  return b;
}

int32_t QoUiODFaPosType(void* block) {
  auto* b = static_cast<QoTUiODFaPos*>(block);
  if (!b) return 0;
  const int32_t refused = QoUiFaPosSetSystem(&b->pos);
  if (refused) QoODShowMessage(b->pos.message.lines);
  QoUiODFaPosEstimate(b);
  return refused;
}

int32_t QoUiODFaPosEstimate(void* block) {
  auto* b = static_cast<QoTUiODFaPos*>(block);
  if (!b) return 0;
  // the sigmas keep their values while they are not used
  for (QoTUiEdit* f : {&b->sigmaLat, &b->sigmaLon, &b->sigmaAlt})
    QoUiODEnableEdit(*f, b->estimate.value != 0);
  return 0;
}

int32_t QoUiODFaPosApply(const char* path, QoTUiODFaPos* b, QoErr& err) {
  err = 0;
  if (!b || !b->od || !b->od->facility || !path) {
    err = 3000;
    return 0;
  }
  QoTFacility* fa = b->od->facility;
  // Held to 0 to 4, so that a missing selection such as -1 is stored as 0.
  const int32_t system = std::clamp(b->pos.system.selected, 0, 4);
  fa->displayCoords = system;
  double lla[3] = {b->pos.lla[0], b->pos.lla[1], b->pos.lla[2]};
  QoErr ce = 0;
  // The fields are still in the form of prevSystem, the system last shown, whatever is selected
  // now, so they are converted from that one.
  QoUiFaPosFieldsToLla(&b->pos, b->pos.prevSystem, lla, ce);
  int32_t mask = 0;
  QoErr e = 0;
  // A failed conversion counts as a bad altitude, as do infinities and NaN. -1000 and 1e10
  // themselves pass.
  const bool badAlt = ce || !std::isfinite(lla[2]) || lla[2] < -1000.0 || lla[2] > 1e10;
  if (Checked(b->pos.prevSystem) && badAlt) {
    // the same refusal as at the type change: the no-position altitude is never stored
    const double saved[3] = {b->pos.lla[0], b->pos.lla[1], b->pos.lla[2]};
    // Going back to prevSystem and calling QoUiFaPosSetSystem produces the message; lla is saved
    // around the call so that the held position survives whatever the call does to it.
    b->pos.system.selected = b->pos.prevSystem;
    if (QoUiFaPosSetSystem(&b->pos)) QoODShowMessage(b->pos.message.lines);
    b->pos.lla[0] = saved[0], b->pos.lla[1] = saved[1], b->pos.lla[2] = saved[2];
  } else if (lla[0] != fa->latitude || lla[1] != fa->longitude || lla[2] != fa->altitude) {
    // Reached when a coordinate differs; an unchanged position skips this work and returns 0.
    // SetBusy and SetNotBusy bracket the steps, so an early return between them would leave out
    // the second call.
    ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
    QoFaSetPosition(fa, lla, err);
    // Read back from the facility, so the page holds what was really stored, also when
    // QoFaSetPosition fails or adjusts the values.
    b->pos.lla[0] = fa->latitude, b->pos.lla[1] = fa->longitude, b->pos.lla[2] = fa->altitude;
    QoFaUpdateAzElMask(fa, e);
    ExecFirst(path, QO_LOCAL, "RecalcDisplayTm", 0, e);
    Exec(path, QO_DOWN, "ClearAnimGfx", 0, nullptr, e);
    ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
    mask = QoUiUpdRefNotify(2) | QoUiUpdGfx | QoUiUpdDrawGfx | QoUiUpdDrawGfxDown;
  }
  QoTODFacility* od = b->od;
  od->elCutoff = b->elevation.value;
  od->trackingId = static_cast<int32_t>(b->trackingId.value);
  od->estimatePos = b->estimate.value ? 1 : 0;
  od->posSigma[0] = b->sigmaLat.value;
  od->posSigma[1] = b->sigmaLon.value;
  od->posSigma[2] = b->sigmaAlt.value;
  for (QoTUiEdit* f : {&b->pos.coord1, &b->pos.coord2, &b->pos.coord3, &b->sigmaLat, &b->sigmaLon,
                       &b->sigmaAlt, &b->trackingId, &b->elevation})
    f->state.refresh = 1;
  ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
  ExecFirst(path, QO_UP, "UpdateGfx", 0, e);
  return mask;
}

// ---- Bias
const std::vector<std::pair<const char*, int32_t>>& QoUiODBiasMeasTypes() { return kBiasTypes; }

QoTUiODFaBia* QoUiODFaBiaNew(const char* path, QoTODFacility* od) {
  auto* b = new QoTUiODFaBia;
  b->path = path ? path : "";
  b->od = od;
  b->units = QoUiObjUnitSet(path);
  for (const auto& [name, code] : kBiasTypes) b->measType.items.push_back({name, code, 0});
  b->measType.change = QoUiODFaBiaChoice;
  b->kind.items = {
      {"Simple Meas", kSimple, 0}, {"Scale Meas", kScale, 0}, {"Simple Time", kTime, 0}};
  b->kind.change = QoUiODFaBiaChoice;
  static const char* const kLabels[5] = {
      "Measurement Type:", "Bias Type:", "A Priori Value:", "Initial Sigma:", "Stop Time:"};
  for (int32_t i = 0; i < 5; ++i) b->labels[i].text = kLabels[i];
  b->biases.change = QoUiODFaBiaSelect;
  b->add.label = "Add";
  b->add.change = QoUiODFaBiaAdd;
  b->remove.label = "Delete";
  b->remove.change = QoUiODFaBiaDelete;
  b->report.label = "Report...";
  b->report.change = [](void* blk) {
    if (blk) QoUiODOpenReport(static_cast<QoTUiODFaBia*>(blk)->path, "Bias");
    return int32_t(0);
  };
  b->passByPass.label = "Pass by pass";
  b->window.change = QoUiODFaBiaWindow;
  QoUiODField(b->value, "A Priori Value", 6, b->units, 0, -kBig, kBig, 6);
  QoUiODField(b->sigma, "Initial Sigma", 6, b->units, 0, 0, kBig, 6);
  QoUiODDateField(b->start, "Start Time", b->units, 0);
  QoUiODDateField(b->stop, "Stop Time", b->units, 14400);
  FromRecord(b);
  // No row is current at first, so the fields stay disabled until a row is selected or added.
  b->current = 0;
  Rows(b);
  DisableFields(b);
  return b;
}

int32_t QoUiODFaBiaSelect(void* block) {
  auto* b = static_cast<QoTUiODFaBia*>(block);
  if (!b) return 0;
  // First, while current still names the old row: biases.current has already moved. With row 2
  // edited and row 5 clicked, the fields go to entry 2 before entry 5 is shown.
  Store(b);
  const int32_t row = b->biases.current;
  if (row < 1 || size_t(row) > b->entries.size()) return 0;
  b->current = row;
  for (size_t i = 0; i < b->biases.rows.size(); ++i)
    b->biases.rows[i].selected = int32_t(i + 1) == row;
  ShowEntry(b, b->entries[size_t(row) - 1]);
  EnableFields(b);
  return 0;
}

int32_t QoUiODFaBiaChoice(void* block) {
  auto* b = static_cast<QoTUiODFaBia*>(block);
  if (!b) return 0;
  // a picked item drops the shown unknown code
  if (b->measType.items.size() > kBiasTypes.size() &&
      b->measType.selected < int32_t(kBiasTypes.size()))
    b->measType.items.resize(kBiasTypes.size());
  // Enabled here and disabled again below for a timing bias, so that leaving that kind gives the
  // choice back.
  QoUiODEnable(b->measType.state, true);
  if (Relay(Code(b->measType))) {
    QoUiChoiceSetByValue(&b->kind, kSimple);
    QoUiODEnable(b->kind.state, false);
    b->passByPass.value = 0;
    QoUiODEnable(b->passByPass.state, false);
  } else {
    QoUiODEnable(b->kind.state, true);
    QoUiODEnable(b->passByPass.state, true);
  }
  b->kind.state.refresh = 1;
  SetUnits(b);
  const int32_t kind = Code(b->kind);
  if (kind == kScale) {
    // From here a change of type or kind overwrites the sigma and, except for a scale bias, the
    // pass-by-pass flag with defaults, even when the user had typed a sigma.
    b->sigma.value = 0.1;
  } else if (kind == kTime) {
    b->sigma.value = 1.0;
    QoUiODEnable(b->measType.state, false);
    b->passByPass.value = 0;
  } else {
    const int32_t dim = QoODMeasDimension(Code(b->measType));
    if (dim == QO_OD_DIM_ANGLE) {
      // 0.1 degree in radians, about 0.001745.
      b->sigma.value = 0.1 * kDeg;
      b->passByPass.value = Relay(Code(b->measType)) ? 0 : 1;
    } else {
      b->sigma.value =
          dim == QO_OD_DIM_DISTANCE || dim == QO_OD_DIM_SMALL_DISTANCE || dim == QO_OD_DIM_DOPPLER
              ? 100
              : 0.1;
      b->passByPass.value = 0;
    }
  }
  b->sigma.state.refresh = b->passByPass.state.refresh = 1;
  return 0;
}

int32_t QoUiODFaBiaWindow(void* block) {
  auto* b = static_cast<QoTUiODFaBia*>(block);
  if (!b) return 0;
  // The times keep their values while the window is off and are still stored with the entry.
  for (QoTUiEdit* f : {&b->start, &b->stop}) QoUiODEnableEdit(*f, b->window.value != 0);
  return 0;
}

int32_t QoUiODFaBiaAdd(void* block) {
  auto* b = static_cast<QoTUiODFaBia*>(block);
  if (!b) return 0;
  Store(b);
  b->entries.push_back(QoTUiODBiasEntry{});
  b->copies.push_back(QoTUiODBiasEntry{});
  b->current = int32_t(b->entries.size());
  Rows(b);
  ShowEntry(b, b->entries.back());
  QoUiODFaBiaWindow(b);
  // After ShowEntry, because it replaces the blank entry's sigma in the fields with the default of
  // the shown type and kind. That default reaches the entry at the next Store.
  QoUiODFaBiaChoice(b);
  EnableFields(b);
  return 0;
}

int32_t QoUiODFaBiaDelete(void* block) {
  auto* b = static_cast<QoTUiODFaBia*>(block);
  if (!b) return 0;
  // Drops the selected rows and the current one. With four entries, current 2 and row 3 selected,
  // entries 1 and 4 are kept. No Store is needed, as the current row's fields go with it.
  std::vector<QoTUiODBiasEntry> keep, keepCopies;
  for (size_t i = 0; i < b->biases.rows.size() && i < b->entries.size(); ++i)
    if (!b->biases.rows[i].selected && int32_t(i + 1) != b->current) {
      keep.push_back(b->entries[i]);
      keepCopies.push_back(b->copies[i]);
    }
  b->entries = keep;
  b->copies = keepCopies;
  b->current = 0;
  Rows(b);
  DisableFields(b);
  return 0;
}

void QoUiODFaBiaApply(QoTUiODFaBia* b) {
  if (!b || !b->od) return;
  // Goes back to copies, which Add, Delete and Store keep up to date, then takes the fields of the
  // current row as they are now.
  b->entries = b->copies;
  Store(b);
  const bool remember = b->current >= 1 && size_t(b->current) <= b->entries.size();
  // A copy and not a reference, because FromRecord empties entries before the search for it.
  const QoTUiODBiasEntry kept = remember ? b->entries[size_t(b->current) - 1] : QoTUiODBiasEntry{};
  QoErr e = 0;
  // The facility's list is made on first use and cleared on later ones, so the loop below starts
  // from no entries.
  if (!b->od->biases)
    b->od->biases = QoUtListCreate(QoFaODBiasFree, QoFaODBiasCompare, 4, e);
  else
    QoUtListClear(b->od->biases, e);
  for (const QoTUiODBiasEntry& x : b->entries) {
    auto* m = QoMMemNew<QoTODBias>(e);
    // A bias that gets no memory is left out and the loop goes on; FromRecord then shows the page
    // without it.
    if (!m) continue;
    m->kind = x.kind;
    m->measType = x.kind == kTime ? 0 : x.measType;
    m->passByPass = x.passByPass;
    m->value = x.value;
    m->sigma = x.sigma;
    m->window = x.window;
    m->start = x.start;
    m->stop = x.stop;
    QoUtListAddEntry(m, b->od->biases, e);
  }
  // Reads the list back, so the page shows the order the list holds. The row may have moved, so it
  // is found again by value; of equal entries the first is taken, and without a match no row stays
  // current.
  FromRecord(b);
  b->current = 0;
  if (remember)
    for (size_t i = 0; i < b->entries.size(); ++i)
      if (b->entries[i] == kept) {
        b->current = int32_t(i + 1);
        break;
      }
  Rows(b);
  if (b->current) {
    ShowEntry(b, b->entries[size_t(b->current) - 1]);
    EnableFields(b);
  } else {
    DisableFields(b);
  }
}

// ---- Delay
QoTUiODDly* QoUiODDlyNew(const char* path) {
  auto* b = new QoTUiODDly;
  b->label.text = "Delay:";
  b->path = path ? path : "";
  b->distUnit = QoUiODUnits(path).distUnit;
  QoErr e = 0;
  auto* d = reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "GetDelay", 0, e));
  const double metres = d && !e ? *d : 0;
  e = 0;
  b->use.value = static_cast<int32_t>(ExecFirst(path, QO_LOCAL, "GetDelayFlag", 0, e)) ? 1 : 0;
  b->use.change = QoUiODDlyUse;
  // The page opens in distance mode, so the metres go into the field unconverted.
  b->mode.value = 0;
  b->mode.change = QoUiODDlyMode;
  b->shownMode = 0;
  DelayField(b, metres);
  return b;
}

int32_t QoUiODDlyMode(void* block) {
  auto* b = static_cast<QoTUiODDly*>(block);
  // mode is what the user picked, shownMode what the field holds. Equal values leave it alone, so
  // a repeated click does not convert twice.
  if (!b || b->mode.value == b->shownMode) return 0;
  // Taken before shownMode changes, as that tells QoUiODDlyMetres how to read the field.
  // 299.792458 metres become 299.792458 / 299792458 = 1e-06 seconds.
  const double metres = QoUiODDlyMetres(b);
  b->shownMode = b->mode.value ? 1 : 0;
  DelayField(b, b->shownMode ? metres / Light() : metres);
  return 0;
}

int32_t QoUiODDlyUse(void* block) {
  auto* b = static_cast<QoTUiODDly*>(block);
  if (b) QoUiODEnableEdit(b->delay, b->use.value != 0);
  return 0;
}

double QoUiODDlyMetres(const QoTUiODDly* b) {
  // In time mode 2e-06 seconds give 599.584916 metres at 299792458 metres per second.
  return b->shownMode ? b->delay.value * Light() : b->delay.value;
}

void QoUiODDlyApply(const QoTUiODDly* b, QoErr& err) {
  err = 0;
  const double metres = QoUiODDlyMetres(b);
  // written whether or not it is used
  ExecFirst(b->path.c_str(), QO_LOCAL, "SetDelay", reinterpret_cast<QoWord>(&metres), err);
  if (err) return;
  ExecFirst(b->path.c_str(), QO_LOCAL, "SetDelayFlag", b->use.value ? 1 : 0, err);
}

const QoTMethod* QoUiODFaMethods(int32_t* count) {
  if (count) *count = int32_t(std::size(kFaMethods));
  return kFaMethods;
}
const QoTMethod* QoUiODVeDelayMethods(int32_t* count) {
  if (count) *count = int32_t(std::size(kVeMethods));
  return kVeMethods;
}
