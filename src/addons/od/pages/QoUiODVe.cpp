/*
 * Edits a satellite's KELM element, force model, estimation settings and covariance by two routes.
 * As a sub-panel of the Orbit page it keeps a QoTUiODOrbPage in the form's propRecord slot, reads
 * the widgets into it before Verify and Apply, and returns a new element for the path. The State,
 * Ephemeris and Covariance pages write to the QoTODVehicle record, and the first two also put a
 * copy of its element on the vehicle's path. The force-model page edits the record that its opener
 * holds, so its values reach the satellite when that opener is applied.
 */
#include "addons/od/pages/QoUiODVe.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "addons/od/QoODErrors.h"
#include "addons/od/QoODRead.h"
#include "addons/od/QoScODRun.h"
#include "addons/od/pages/QoUiODPage.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/orbits/QoAsConvElm.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"
#include "pages/objects/QoUiVeOrb.h"
#include "units/QoUtUnits.h"

using qouipage::At;
using qouipage::Record;

namespace {

constexpr int32_t kFixedSystem = 0;  // the central body's Fixed system

QoTODVehicle* Ve(QoWord data) { return reinterpret_cast<QoTODVehicle*>(data); }

// Gives 0 when any link to the mass properties is missing, which QoUiODSetKelm takes as no mass
// known.
double Mass(const QoTODVehicle* od) {
  return od && od->vehicle && od->vehicle->massProps ? od->vehicle->massProps->mass : 0;
}

// Creates the mass properties when the vehicle has none, with 4500 on the diagonal of the 3 by 3
// inertia (places 0, 4 and 8). Existing properties keep their inertia and change in mass alone.
void SetMass(QoTODVehicle* od, double mass) {
  if (!od || !od->vehicle) return;
  QoTVehicle* v = od->vehicle;
  if (!v->massProps) {
    QoErr e = 0;
    v->massProps = QoMMemNew<QoTVeMassProps>(e);
    if (!v->massProps) return;
    v->massProps->inertia[0] = v->massProps->inertia[4] = v->massProps->inertia[8] = 4500.0;
  }
  v->massProps->mass = mass;
}

// The propagator name is checked first because propData holds a QoTODState just when KELM is the
// propagator; for another one the cast would read foreign data.
QoTODState* Current(const QoTODVehicle* od) {
  if (!od || !od->vehicle || !od->vehicle->path.propName ||
      strcasecmp(od->vehicle->path.propName, "KELM") != 0)
    return nullptr;
  return static_cast<QoTODState*>(od->vehicle->path.propData);
}

// Date text to epoch seconds; null or unreadable text gives the fallback.
double Sec(const char* text, double fallback = 0) {
  double v = fallback;
  if (!text || !QoODUtcgToEpSec(text, v)) return fallback;
  return v;
}

// Compares bytes, so a single field or switch that is set makes the record count as filled.
bool AllZero(const QoTUiODFrcRec* r) {
  static const QoTUiODFrcRec kZero{};
  return std::memcmp(r, &kZero, sizeof kZero) == 0;
}

// The force-model record of an element, the mass the satellite's.
void FromElement(QoTUiODFrcRec* r, const QoTODState* s, double mass) {
  // Leaves the estimation switches and sigmas alone, since the element has none; QoUiODVeStaNew
  // adds them afterwards. An area of 2 and a mass of 1000 give a ratio of 0.002, and a mass of 0
  // gives 0 instead of a division by zero.
  r->maxDegree = s->maxDegree;
  r->cd = s->cd;
  r->area = s->area;
  r->cp = s->cr;
  r->useDrag = s->useDrag;
  r->useSRP = s->useSRP;
  r->mass = mass;
  r->ratio = mass != 0 ? s->area / mass : 0;
}

// A NaN on either side compares as not near, so a broken value counts as a change.
bool Near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

// Null and empty text count as equal.
bool SameText(const char* a, const char* b) {
  return std::string(a ? a : "") == std::string(b ? b : "");
}

// The new element matches the current one closely enough that the satellite need not be
// propagated again.
bool Unchanged(const QoTODState* n, const QoTODState* c) {
  // Times are compared as text, so the same instant written differently counts as a change.
  if (!SameText(n->start, c->start) || !SameText(n->stop, c->stop) || !SameText(n->epoch, c->epoch))
    return false;
  // Position and velocity tolerances scale with the vector's length: at 7,000,000 from the centre
  // a coordinate may differ by 7e-6. Each component is tested against the whole length, so one
  // near zero does not demand an exact match.
  const double pl = std::sqrt(n->x * n->x + n->y * n->y + n->z * n->z);
  const double vl = std::sqrt(n->vx * n->vx + n->vy * n->vy + n->vz * n->vz);
  if (!Near(n->x, c->x, 1e-12 * pl) || !Near(n->y, c->y, 1e-12 * pl) ||
      !Near(n->z, c->z, 1e-12 * pl))
    return false;
  if (!Near(n->vx, c->vx, 1e-12 * vl) || !Near(n->vy, c->vy, 1e-12 * vl) ||
      !Near(n->vz, c->vz, 1e-12 * vl))
    return false;
  if (!Near(n->step, c->step, 1e-12) || !Near(n->area, c->area, 1e-12) ||
      !Near(n->mass, c->mass, 1e-12))
    return false;
  // A coefficient counts just when its force is on, as it has no effect on the propagation
  // otherwise.
  if (n->useDrag && !Near(n->cd, c->cd, 1e-12)) return false;
  if (n->useSRP && !Near(n->cr, c->cr, 1e-12)) return false;
  return n->useDrag == c->useDrag && n->useSRP == c->useSRP && n->maxDegree == c->maxDegree;
}

// ---- sub-panel handlers
// The satellite's Orbit page sends them its own value block; the KELM sub-panel keeps its
// record of the page in the propagator slot of the page's orbit-state form for it.
QoTUiODOrbPage* Page(QoWord arg) {
  // Null until InitKelmH has stored a page, which is what the other handlers test for.
  auto* v = reinterpret_cast<QoTUiVeOrb*>(arg);
  return v && v->form ? static_cast<QoTUiODOrbPage*>(v->form->propRecord) : nullptr;
}
// The orbit page's times and ownership flag, as the sub-panel reads them.
void FromOrbit(QoWord arg) {
  auto* v = reinterpret_cast<QoTUiVeOrb*>(arg);
  QoTUiODOrbPage* page = Page(arg);
  if (!page) return;
  // Copied afresh by each handler that uses the values, because the user may have edited the Orbit
  // page since the last call.
  page->start = v->start.value;
  page->stop = v->stop.value;
  page->step = v->step.value;
  page->isKelm = v->isCurrent;
}

// Prepares the sub-panel: makes the form if the Orbit page has none, attaches a new page record,
// then loads the vehicle's element. FromOrbit has to run before QoUiODInitKelm, which needs isKelm
// and uses the page's times as fallbacks.
QoWord InitKelmH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* v = reinterpret_cast<QoTUiVeOrb*>(arg);
  if (!Ve(data) || !v) {
    err = QO_OD_ERR_NULL;
    return 0;
  }
  if (!v->form) {
    v->form = QoUiVeOrbStateFormInit(path, v->units, err);
    if (!v->form) return 0;
  }
  // A repeated Init replaces the former page, so that one is deleted before its pointer is
  // overwritten.
  delete Page(arg);
  v->form->propRecord = new QoTUiODOrbPage;
  FromOrbit(arg);
  QoTUiODOrbPage* page = Page(arg);
  // the form's distance unit (the area's length unit follows it), else the scenario's
  QoErr ue = 0;
  // -1 marks a form without units; that or a failed lookup leads to the scenario's unit.
  const int32_t formDist = v->form->units ? QoUtUnitsGetUnitInSet(0, v->form->units, ue) : -1;
  page->distUnit = formDist >= 0 && !ue ? formDist : QoUiODUnits(path).distUnit;
  QoUiODInitKelm(path, Ve(data), page, err);
  // For another propagator the widgets keep what the Orbit page already shows.
  if (!err && page->isKelm) {  // a satellite on KELM shows its element's times and state
    v->start.value = page->start;
    v->stop.value = page->stop;
    v->step.value = page->step;
    QoUiODKelmToForm(page, v->form);
  }
  return 0;
}
// Fills the page's own form first, then copies its button to the form on screen. QoUiODSetKelm
// creates page->form when it is missing, so the copy below can rely on it.
QoWord SetKelmH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiODOrbPage* page = Page(arg);
  if (!page) return 0;
  FromOrbit(arg);
  QoUiODSetKelm(path, Ve(data), page);
  auto* v = reinterpret_cast<QoTUiVeOrb*>(arg);
  v->form->extra.label = page->form->extra.label;  // "Force Models..."
  v->form->extra.page = page->form->extra.page;
  // This is the page's address, which FrcInit reads back when the force-model page opens.
  v->form->extra.argument = page->form->extra.argument;
  // the orbit page shows the sub-panel's widgets while KELM is the one chosen
  QoUiVeOrbStateFormShow(v->form, 1);
  QoUiOrbStateFormShowRows(v->form, 1);
  return 0;
}
// Drops the force record and hides the widgets. The page and its element stay, so KELM can be
// chosen again.
QoWord UnsetKelmH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (Page(arg)) QoUiODUnsetKelm(Page(arg));
  auto* v = reinterpret_cast<QoTUiVeOrb*>(arg);
  if (v && v->form) {
    QoUiVeOrbStateFormShow(v->form, 0);
    QoUiOrbStateFormShowRows(v->form, 0);
  }
  return 0;
}
// Times and state must be pulled from the widgets before the check, or it would judge old values.
// The result points to the message inside the page, or is 0 when nothing is wrong; the next Verify
// overwrites it.
QoWord VerifyKelmH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  FromOrbit(arg);
  if (Page(arg)) QoUiODKelmFromForm(Page(arg), reinterpret_cast<QoTUiVeOrb*>(arg)->form);
  return Page(arg) ? reinterpret_cast<QoWord>(QoUiODVerifyKelm(path, Ve(data), Page(arg))) : 0;
}
// Returns a newly allocated element that the caller takes over, or 0 when there is none to
// install.
QoWord ApplyKelmH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  FromOrbit(arg);
  if (Page(arg)) QoUiODKelmFromForm(Page(arg), reinterpret_cast<QoTUiVeOrb*>(arg)->form);
  return Page(arg) ? reinterpret_cast<QoWord>(QoUiODApplyKelm(path, Ve(data), Page(arg))) : 0;
}
QoWord FreeKelmH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* v = reinterpret_cast<QoTUiVeOrb*>(arg);
  delete Page(arg);  // the form itself the orbit page frees
  // Cleared because the form outlives the page and would otherwise keep a dangling pointer.
  if (v && v->form) v->form->propRecord = nullptr;
  return 0;
}

// ---- force model page
const QoTUiLayout& FrcLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_STANDALONE | 1;
    using B = QoTUiODVeFrc;
    // each field after the static that names it; each computed-quantity box, named by its
    // quantity, right above that quantity's field
    auto label = [](int32_t i) {
      // Steps through the labels array, so label(2) is the third static in the block. The statics
      // carry the numbers 16 to 20, after the 15 fields and boxes.
      return At(offsetof(B, labels) + size_t(i) * sizeof(QoTUiStatic));
    };
    x.bindings = {{QO_UI_STATIC, 16, 1, label(0), ""},
                  {QO_UI_EDIT, 1, 1, At(offsetof(B, maxDegree)), ""},
                  {QO_UI_CHECK, 2, 1, At(offsetof(B, useDrag)), "Include drag"},
                  {QO_UI_STATIC, 17, 1, label(1), ""},
                  {QO_UI_EDIT, 3, 1, At(offsetof(B, cd)), ""},
                  {QO_UI_CHECK, 4, 1, At(offsetof(B, estCd)), "Estimate Cd"},
                  {QO_UI_STATIC, 18, 1, label(2), ""},
                  {QO_UI_EDIT, 5, 1, At(offsetof(B, cdSigma)), ""},
                  {QO_UI_CHECK, 6, 1, At(offsetof(B, useSRP)), "Include radiation pressure"},
                  {QO_UI_STATIC, 19, 1, label(3), ""},
                  {QO_UI_EDIT, 7, 1, At(offsetof(B, cp)), ""},
                  {QO_UI_CHECK, 8, 1, At(offsetof(B, estCp)), "Estimate Cp"},
                  {QO_UI_STATIC, 20, 1, label(4), ""},
                  {QO_UI_EDIT, 9, 1, At(offsetof(B, cpSigma)), ""},
                  {QO_UI_CHECK, 10, 1, At(offsetof(B, keepArea)), "Area"},
                  {QO_UI_EDIT, 11, 1, At(offsetof(B, area)), ""},
                  {QO_UI_CHECK, 12, 1, At(offsetof(B, keepMass)), "Mass"},
                  {QO_UI_EDIT, 13, 1, At(offsetof(B, mass)), ""},
                  {QO_UI_CHECK, 14, 1, At(offsetof(B, keepRatio)), "Area to Mass Ratio"},
                  {QO_UI_EDIT, 15, 1, At(offsetof(B, ratio)), ""}};
    return x;
  }();
  return l;
}
QoWord FrcInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* ia = reinterpret_cast<QoTUiInitArg*>(arg);
  // The argument is the page pointer that QoUiODSetKelm placed on the Force Models button.
  auto* page = ia ? reinterpret_cast<QoTUiODOrbPage*>(ia->argument) : nullptr;
  if (!page || !page->form) {
    err = QO_OD_ERR_NULL;
    return 0;
  }
  // QoUiODUnsetKelm leaves this null. A zero record is enough here, as QoUiODVeFrcNew shows
  // defaults for one.
  if (!page->form->frc) page->form->frc = new QoTUiODFrcRec{};
  return Record(QoUiODVeFrcNew(page->form->frc, page->distUnit));
}
// Writes into the page's force record; the satellite itself changes later, when the page that
// opened this one is applied.
QoWord FrcApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = static_cast<QoTUiODVeFrc*>(QoUiODStandaloneBlock(arg))) QoUiODVeFrcApply(b);
  return 0;
}
// Fills the Verify row of the force-model page with a result of 0, so there is no message to show.
QoWord Nothing(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

// ---- the KELM tab
const QoTUiLayout& StaLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiODVeSta;
    x.bindings = {{QO_UI_EDIT, 1, 1, At(offsetof(B, start)), ""},
                  {QO_UI_EDIT, 2, 1, At(offsetof(B, stop)), ""},
                  {QO_UI_EDIT, 3, 1, At(offsetof(B, trackingId)), ""},
                  {QO_UI_CHECK, 4, 1, At(offsetof(B, estOrb)), "Estimate orbit"}};
    return x;
  }();
  return l;
}
const QoTUiLayout& EphLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiODVeEph;
    x.bindings = {{QO_UI_CHECK, 1, 1, At(offsetof(B, generate)), "Generate ephemeris"},
                  {QO_UI_EDIT, 2, 1, At(offsetof(B, start)), ""},
                  {QO_UI_EDIT, 3, 1, At(offsetof(B, stop)), ""},
                  {QO_UI_EDIT, 4, 1, At(offsetof(B, step)), ""}};
    return x;
  }();
  return l;
}
const QoTUiLayout& CovLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiODVeCov;
    // each entry after the static that names it
    for (int32_t i = 0; i < 21; ++i) {
      // Entry i gets static 26 + i and field 1 + i: 26 and 1 for the first, 46 and 21 for the
      // last. The numbers 22 to 25 between them belong to the check box and the buttons.
      x.bindings.push_back(
          {QO_UI_STATIC, 26 + i, 1, At(offsetof(B, names) + size_t(i) * sizeof(QoTUiStatic)), ""});
      x.bindings.push_back(
          {QO_UI_EDIT, 1 + i, 1, At(offsetof(B, entries) + size_t(i) * sizeof(QoTUiEdit)), ""});
    }
    x.bindings.push_back({QO_UI_CHECK, 22, 1, At(offsetof(B, update)), "Update covariance"});
    x.bindings.push_back({QO_UI_BUTTON, 23, 1, At(offsetof(B, apriori)), ""});
    x.bindings.push_back({QO_UI_BUTTON, 24, 1, At(offsetof(B, defaults)), ""});
    x.bindings.push_back({QO_UI_BUTTON, 25, 1, At(offsetof(B, recent)), ""});
    return x;
  }();
  return l;
}

QoWord StaInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!Ve(data)) {
    err = QO_OD_ERR_NULL;
    return 0;
  }
  QoTUiODVeSta* b = QoUiODVeStaNew(path, Ve(data), err);
  return b ? Record(b) : 0;
}
QoWord StaApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiODVeSta>(arg)) QoUiODVeStaApply(b);
  return 0;
}
QoWord EphInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!Ve(data)) {
    err = QO_OD_ERR_NULL;
    return 0;
  }
  return Record(QoUiODVeEphNew(path, Ve(data)));
}
QoWord EphApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiODVeEph>(arg)) QoUiODVeEphApply(b);
  return 0;
}
QoWord CovInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!Ve(data)) {
    err = QO_OD_ERR_NULL;
    return 0;
  }
  return Record(QoUiODVeCovNew(path, Ve(data)));
}
QoWord CovApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // A missing block is passed on, and QoUiODVeCovApply reports it as an error.
  QoUiODVeCovApply(qouipage::Block<QoTUiODVeCov>(arg), err);
  return 0;
}

constexpr char kFrcHelp[] = "<kelm>Satellite_Force_Models";
constexpr char kStaHelp[] = "<kelm>Setting_the_Satellite_s_State";
constexpr char kEphHelp[] = "<kelm>Requesting_Ephemeris_Generation";
constexpr char kCovHelp[] = "<kelm>Updating_the_Covariance_Matrix";

using KelmCovarianceRows = qouipage::PageRows<"KelmCovariance">;
using KelmEphemerisRows = qouipage::PageRows<"KelmEphemeris">;
using KelmForceModelRows = qouipage::PageRows<"Kelm Force Model">;
using KelmRows = qouipage::PageRows<"Kelm">;
using KelmStateRows = qouipage::PageRows<"KelmState">;
// The sub-panel's rows have no layout of their own, because its widgets are those of the Orbit
// page's form. Set and Unset show and hide them.
const QoTMethod kMethods[] = {
    KelmRows::Init(InitKelmH),
    KelmRows::Row<"Set">(SetKelmH),
    KelmRows::Row<"Unset">(UnsetKelmH),
    KelmRows::Verify(VerifyKelmH),
    KelmRows::Apply(ApplyKelmH),
    KelmRows::Free(FreeKelmH),
    KelmForceModelRows::Layout<FrcLayout>(),
    KelmForceModelRows::Init(FrcInit),
    KelmForceModelRows::Apply(FrcApply),
    KelmForceModelRows::Verify(Nothing),
    KelmForceModelRows::Free<QoTUiODVeFrc>(),
    KelmForceModelRows::Help<kFrcHelp>(),
    KelmStateRows::Layout<StaLayout>(),
    KelmStateRows::Init(StaInit),
    KelmStateRows::Apply(StaApply),
    KelmStateRows::Free<QoTUiODVeSta>(),
    KelmStateRows::Help<kStaHelp>(),
    KelmEphemerisRows::Layout<EphLayout>(),
    KelmEphemerisRows::Init(EphInit),
    KelmEphemerisRows::Apply(EphApply),
    KelmEphemerisRows::Free<QoTUiODVeEph>(),
    KelmEphemerisRows::Help<kEphHelp>(),
    KelmCovarianceRows::Layout<CovLayout>(),
    KelmCovarianceRows::Init(CovInit),
    KelmCovarianceRows::Apply(CovApply),
    KelmCovarianceRows::Free<QoTUiODVeCov>(),
    KelmCovarianceRows::Help<kCovHelp>(),
};

// Gives the path a duplicate of the record's element, so later edits to the record do not reach
// into the element being propagated. The caller must have checked od->vehicle. The mass goes to
// the vehicle as well, to keep both in step.
void SwitchToKelm(QoTODVehicle* od) {
  QoErr e = 0;
  QoVePathSetProp(&od->vehicle->path, 2, "KELM", QoVeODStateDup(&od->state), 1, e);
  SetMass(od, od->state.mass);
}

}  // namespace

// The form owns its force record and the texts inside its state.
QoTUiODKelmForm::~QoTUiODKelmForm() {
  delete frc;
  QoVeODStateFree(&state);
}

// Starts the form over with an initial element and an empty force record. With another propagator
// it stops there and QoUiODSetKelm supplies the values; with KELM a missing element is an error.
void QoUiODInitKelm(const char*, QoTODVehicle* od, QoTUiODOrbPage* page, QoErr& err) {
  err = 0;
  delete page->form;
  page->form = new QoTUiODKelmForm;
  QoVeODStateInit(&page->form->state);
  page->form->frc = new QoTUiODFrcRec{};  // empty until the KELM parts are set
  if (!page->isKelm) return;
  const QoTODState* cur = Current(od);
  if (!cur) {
    err = QO_OD_ERR_NO_STATE;
    return;
  }
  // Unreadable text keeps the time that came from the Orbit page, and the result is held to ten
  // digits either way.
  page->start = std::clamp(Sec(cur->start, page->start), -9999999999.0, 9999999999.0);
  page->stop = std::clamp(Sec(cur->stop, page->stop), -9999999999.0, 9999999999.0);
  page->step = cur->step;
  // What QoVeODStateInit set up is released before the copy takes its place.
  QoVeODStateFree(&page->form->state);
  QoVeODStateCopy(cur, &page->form->state);
  FromElement(page->form->frc, cur, Mass(od));
}

// Makes the form ready for display. It creates what is missing but leaves a filled force record
// untouched, so choosing KELM again keeps edits made on the force-model page.
void QoUiODSetKelm(const char*, QoTODVehicle* od, QoTUiODOrbPage* page) {
  if (!page->form) {
    page->form = new QoTUiODKelmForm;
    QoVeODStateInit(&page->form->state);
  }
  QoTUiODKelmForm* f = page->form;
  // an all-zero record is none: a satellite not yet on KELM starts from usable values
  if (!f->frc || AllZero(f->frc)) {
    // With no mass known it takes 1000, which with an area of 1 gives a ratio of 0.001.
    const double mass = Mass(od) > 0 ? Mass(od) : 1000.0;
    delete f->frc;
    // The values go by position, so they must follow the field order of QoTUiODFrcRec; a field
    // inserted there would shift them.
    f->frc = new QoTUiODFrcRec{12, 2.3, 0, 1.0, mass, 1.0 / mass, 1.5, 0, 1, 1, 0, 0, 1, 1};
  }
  f->shown = f->rowsShown = 1;
  f->extra.label = "Force Models...";
  f->extra.page = "KELM Force Model";
  f->extra.argument = reinterpret_cast<QoWord>(page);
  f->extra.state.refresh = 1;
}

// With the record gone, the next QoUiODSetKelm starts from its default values. The element's state
// is kept.
void QoUiODUnsetKelm(QoTUiODOrbPage* page) {
  if (!page->form) return;
  delete page->form->frc;
  page->form->frc = nullptr;
  page->form->rowsShown = 0;
  page->form->shown = 0;
}

// Returns null when the element passes, otherwise the message held in the page. A bad mass ends
// the check at once, while a data-file problem replaces an orbit message found earlier, so one
// problem is shown at a time.
const QoTUiMsgLines* QoUiODVerifyKelm(const char* path, QoTODVehicle* od, QoTUiODOrbPage* page) {
  page->message = {};
  const QoTUiODKelmForm* f = page->form;
  if (!f) return nullptr;
  const QoTODState& s = f->state;
  const double pos[3] = {s.x, s.y, s.z}, vel[3] = {s.vx, s.vy, s.vz};
  QoErr e = 0;
  QoTAsCentBody* cb = QoVeODBody(od);
  // Without a central body it uses the Earth's gravitational parameter in cubic metres per second
  // squared.
  const double mu = cb ? QoAsCbGetGm(cb, e) : 3.986004418e14;
  QoTAsClassical k{};
  e = 0;
  QoAsCartToClassical(pos, vel, mu, &k, e);
  char ecc[64];
  std::snprintf(ecc, sizeof ecc, "Eccentricity = %lf", k.e);
  // If the conversion fails there is no eccentricity to judge, and the check goes on to the mass.
  if (!e) {
    // The accepts bits are 1 for closed, 2 for parabolic and 4 for hyperbolic orbits. A value of 5
    // takes eccentricities of 0.1 and 1.2 and refuses exactly 1.
    if (k.e < 1 && !(page->accepts & 1))
      page->message.lines = {"Closed orbits are invalid for this propagator", ecc};
    else if (k.e == 1 && !(page->accepts & 2))
      page->message.lines = {"Parabolic orbits are invalid for this propagator"};
    else if (k.e > 1 && !(page->accepts & 4))
      page->message.lines = {"Hyperbolic orbits are invalid for this propagator", ecc};
  }
  // The limit equals the smallest mass the force-model page lets the user enter.
  if (!f->frc || f->frc->mass < 0.001) {
    page->message.lines = {"Satellite mass is not valid"};
    return &page->message;
  }
  QoErr ve = 0;
  const auto code = static_cast<int32_t>(ExecFirst(path, QO_UP, "VerifyDBFiles", 0, ve));
  if (code != 0) {
    std::string first;
    if (code == 528)
      first = "The Flux, Polar Motion, and UT1 File is not valid:";
    else if (code == 529)
      first = "The JPL Planetary Ephemeris File is not valid:";
    else if (code == 530)
      first = "The Geopotential Model File is not valid:";
    else {
      char t[96];
      std::snprintf(t, sizeof t,
                    "The orbit-determination data files are not usable (code %d):", code);
      first = t;
    }
    page->message.lines = {first, "See the Scenario-KELM Properties-Database tab."};
  }
  return page->message.lines.empty() ? nullptr : &page->message;
}

namespace {
// The central body's coordinate system of that code, or null.
const QoTAsCoordSys* FormSystem(const QoTUiOrbStateForm* f, int32_t code) {
  QoErr e = 0;
  QoTList* l = f->cb ? QoAsCbGetCoordSysList(f->cb, e) : nullptr;
  // List entries count from 1. Without a body or a list the count is 0 and the result is null.
  for (int32_t i = 1, n = l ? QoUtListNumEntries(l, e) : 0; i <= n; ++i) {
    auto* cs = static_cast<const QoTAsCoordSys*>(QoUtListGetNthEntry(i, l, e));
    if (cs && cs->code == code) return cs;
  }
  return nullptr;
}
int32_t Chosen(const QoTUiChoice& c, int32_t fallback) {
  // Turns the chosen position into the item's value; a position outside the list gives the
  // fallback.
  return c.selected >= 0 && c.selected < static_cast<int32_t>(c.items.size())
             ? c.items[size_t(c.selected)].value
             : fallback;
}
// A state between the body's Fixed system at the epoch and another of its systems (a
// system with a settable epoch taken at the element's, when it is the element's system).
bool FixedTo(const QoTUiOrbStateForm* f, const QoTODState& s, bool toFixed, int32_t code,
             double epoch, const double in[6], double out[6]) {
  // The input is copied first, so the Fixed system needs no conversion. For an unknown system the
  // output still holds the unconverted input, which is why callers must test the result.
  std::copy(in, in + 6, out);
  if (code == kFixedSystem) return true;
  const QoTAsCoordSys* cs = FormSystem(f, code);
  if (!cs) return false;
  // A system without a settable epoch uses the epoch of the state. For one with a settable epoch,
  // the element's own display system brings its epoch along, and another system uses the one in
  // the body's list.
  const double sysEpoch = !cs->epochSettable          ? epoch
                          : code == s.displaySys.code ? s.displaySys.epoch
                                                      : cs->epoch;
  QoErr e = 0;
  if (toFixed)
    QoAsCbConvCoordSys(f->cb, code, sysEpoch, in, in + 3, kFixedSystem, epoch, out, out + 3, e);
  else
    QoAsCbConvCoordSys(f->cb, kFixedSystem, epoch, in, in + 3, code, sysEpoch, out, out + 3, e);
  return e == 0;
}
}  // namespace

// Shows the element in the form and records what was shown, for QoUiODKelmFromForm to compare with
// later.
void QoUiODKelmToForm(QoTUiODOrbPage* page, QoTUiOrbStateForm* f) {
  if (!page || !page->form || !f) return;
  // Cleared first, so an early return leaves no record of the display and the next read takes the
  // widgets as edited.
  page->shown.valid = false;
  const QoTODState& s = page->form->state;
  const double epoch = Sec(s.epoch, f->epoch.value);
  // the element's display system when the form offers it, else Fixed
  if (!QoUiChoiceSetByValue(&f->coordSystem, s.displaySys.code))
    QoUiChoiceSetByValue(&f->coordSystem, kFixedSystem);
  const int32_t code = Chosen(f->coordSystem, kFixedSystem);
  const double fixed[6] = {s.x, s.y, s.z, s.vx, s.vy, s.vz};
  if (!FixedTo(f, s, false, code, epoch, fixed, f->state)) return;
  f->epoch.value = epoch;
  f->epoch.state.refresh = 1;
  QoUiChoiceSetByValue(&f->elementType, s.displayElemType);
  QoErr e = 0;
  QoUiOrbStateFormRefresh(f, e);
  if (e) return;
  // Read after the refresh, as the rows then hold the values in the chosen element type.
  for (int32_t r = 0; r < 6; ++r) page->shown.rows[r] = f->row[r].value;
  page->shown.epoch = epoch;
  page->shown.system = code;
  page->shown.type = Chosen(f->elementType, QO_AS_ELM_CARTESIAN);
  page->shown.valid = true;
}

void QoUiODKelmFromForm(QoTUiODOrbPage* page, QoTUiOrbStateForm* f) {
  if (!page || !page->form || !f) return;
  const int32_t code = Chosen(f->coordSystem, kFixedSystem);
  const int32_t type = Chosen(f->elementType, QO_AS_ELM_CARTESIAN);
  // Compared exactly on purpose: untouched widgets hold the very same numbers. Converting them
  // back anyway would bring rounding into the state and could make Unchanged see an edit nobody
  // made.
  bool same = page->shown.valid && page->shown.epoch == f->epoch.value &&
              page->shown.system == code && page->shown.type == type;
  for (int32_t r = 0; same && r < 6; ++r) same = page->shown.rows[r] == f->row[r].value;
  if (same) return;  // the element keeps its own state, epoch text and system
  QoErr e = 0;
  QoUiOrbStateFormRead(f, e);
  double fixed[6];
  QoTODState& s = page->form->state;
  if (e || !FixedTo(f, s, true, code, f->epoch.value, f->state, fixed)) return;
  s.x = fixed[0], s.y = fixed[1], s.z = fixed[2], s.vx = fixed[3], s.vy = fixed[4], s.vz = fixed[5];
  // The text is rewritten just for a new epoch, because Unchanged compares it letter by letter and
  // a reformatted date would look like a change.
  if (!page->shown.valid || page->shown.epoch != f->epoch.value)
    QoODSetText(s.epoch, QoODEpSecToUtcg(f->epoch.value));
  s.displayElemType = type;
  if (const QoTAsCoordSys* cs = FormSystem(f, code); cs && cs->code != s.displaySys.code) {
    // The old name is freed before the struct copy overwrites its pointer. The copy then points to
    // the body's own name, so a new text replaces it and the element owns what it will later free.
    QoODFreeText(s.displaySys.name);
    s.displaySys = *cs;
    s.displaySys.name = QoODNewText(cs->name ? cs->name : "");
  }
}

// Builds a separate element from the page's state, times and force record; the caller owns it. The
// page is not changed.
QoTODState* QoUiODKelmElement(const QoTUiODOrbPage* page) {
  if (!page->form) return nullptr;
  QoTODState* n = QoVeODStateDup(&page->form->state);
  if (!n) return nullptr;
  QoODSetText(n->start, QoODEpSecToUtcg(page->start));
  QoODSetText(n->stop, QoODEpSecToUtcg(page->stop));
  // A step of 0 or less becomes 60, the same rule as in QoUiODApplyKelm.
  n->step = page->step > 0 ? page->step : 60;
  if (const QoTUiODFrcRec* r = page->form->frc) {
    n->area = r->area;
    n->mass = r->mass;
    n->cd = r->cd;
    n->cr = r->cp;
    n->useDrag = r->useDrag;
    n->useSRP = r->useSRP;
    // The force-model page accepts a degree from 0 up, but the element gets at least 3, so 2
    // becomes 3.
    n->maxDegree = r->maxDegree < 3 ? 3 : r->maxDegree;
  }
  return n;
}

// Returns the element to install, or null when there is no form, the user declines the long
// propagation, or the current ephemeris still fits.
QoTODState* QoUiODApplyKelm(const char*, QoTODVehicle* od, QoTUiODOrbPage* page) {
  if (!page->form) return nullptr;
  const double step = page->step > 0 ? page->step : 60;
  // An unreadable epoch counts as the start time, which makes the distance 0 and skips the
  // warning.
  const double epoch = Sec(page->form->state.epoch, page->start);
  const auto toStart = static_cast<int64_t>(std::fabs(page->start - epoch) / step);
  const auto span = static_cast<int64_t>(std::fabs(page->stop - page->start) / step);
  // Asks when the lead-in is long both in itself and against the span. With a step of 60, a start
  // 12 days after the epoch needs 17280 steps and a one-day span 1440: 17280 exceeds 8000 and
  // 14400, so the question appears.
  if (toStart > 8000 && toStart > 10 * span) {
    char l2[96];
    std::snprintf(l2, sizeof l2, "to the start time, requiring %lld steps!",
                  static_cast<long long>(toStart));
    if (!QoUiODConfirm({"Warning! KELM must propagate from the orbit epoch", l2})) return nullptr;
  }
  QoTODState* n = QoUiODKelmElement(page);
  if (!n) return nullptr;
  SetMass(od, n->mass);
  QoTODState* cur = Current(od);
  const bool hasEphem =
      od && od->vehicle && od->vehicle->path.ephem.times && od->vehicle->path.ephem.count > 0;
  // An unchanged element can be passed over just when there is an ephemeris to keep; without one
  // it must be propagated anyway.
  if (cur && hasEphem && Unchanged(n, cur)) {
    cur->displayElemType = n->displayElemType;
    QoODFreeText(cur->displaySys.name);
    // The display system moves to the current element together with its name. The name in the new
    // element is then set to null, or deleting that element would free a text still in use.
    cur->displaySys = n->displaySys;
    n->displaySys.name = nullptr;
    QoErr e = 0;
    QoVeODStateDelete(n, e);
    return nullptr;
  }
  QoODPostBanner();
  return n;
}

// ---- force model page
namespace {
// Keeps one of area, mass and ratio as the derived quantity, numbered 0, 1 and 2 by computed. Its
// box is cleared and disabled and its field locked, while the other two are checked and editable.
void Keep(QoTUiODVeFrc* b) {
  QoTUiCheck* boxes[3] = {&b->keepArea, &b->keepMass, &b->keepRatio};
  QoTUiEdit* fields[3] = {&b->area, &b->mass, &b->ratio};
  for (int32_t i = 0; i < 3; ++i) {
    const bool computed = i == b->computed;
    boxes[i]->value = computed ? 0 : 1;
    QoUiODEnable(boxes[i]->state, !computed);
    fields[i]->editable = computed ? 0 : 1;
    fields[i]->state.refresh = 1;
  }
}
// Derives the third quantity from ratio = area / mass. An area of 2 with a ratio of 0.002 gives a
// mass of 1000; a zero divisor gives 0.
void Compute(QoTUiODVeFrc* b) {
  if (b->computed == 0)
    b->area.value = b->ratio.value * b->mass.value;
  else if (b->computed == 1)
    b->mass.value = b->ratio.value != 0 ? b->area.value / b->ratio.value : 0;
  else
    b->ratio.value = b->mass.value != 0 ? b->area.value / b->mass.value : 0;
  b->area.state.refresh = b->mass.state.refresh = b->ratio.state.refresh = 1;
}
}  // namespace

// The unit set is created for this block in QoUiODVeFrcNew, so it goes with it.
QoTUiODVeFrc::~QoTUiODVeFrc() {
  QoErr e = 0;
  QoUtListDelete(areaUnits, e);
}

// Fills the fields from a copy of the record and keeps the pointer for Apply. The record must
// therefore outlive the block.
QoTUiODVeFrc* QoUiODVeFrcNew(QoTUiODFrcRec* r, int32_t distUnit) {
  auto* b = new QoTUiODVeFrc;
  b->target = r;
  QoTUiODFrcRec d = *r;
  // The defaults go into the copy, so opening the page and closing it without Apply leaves an
  // empty record empty.
  if (AllZero(r)) d = {12, 2.3, 0.5, 2.0, 1000.0, 0.002, 1.5, 0.5, 1, 1, 0, 0, 0, 0};
  static const char* const kLabels[5] = {"Maximum Degree:", "Cd:", "Cd sigma:", "Cp:", "Cp sigma:"};
  for (int32_t i = 0; i < 5; ++i) b->labels[i].text = kLabels[i];
  QoUiODIntField(b->maxDegree, "Maximum Degree", d.maxDegree, 0, 70);
  QoUiODField(b->cd, "Cd", 6, nullptr, d.cd, -10, 10, 3);
  QoUiODField(b->cdSigma, "Cd sigma", 6, nullptr, d.cdSigma, 0, 10, 3);
  QoUiODField(b->cp, "Cp", 6, nullptr, d.cp, -100, 100, 3);
  QoUiODField(b->cpSigma, "Cp sigma", 6, nullptr, d.cpSigma, 0, 100, 3);
  // the area in square metres with metres or kilometres, else in square feet
  QoErr ue = 0;
  b->areaUnits = QoUtUnitsCreateInternalSet(ue);
  if (b->areaUnits) QoUtUnitsSetUnitInSet(b->areaUnits, 0, QoUiODMetresOrFeet(distUnit), ue);
  QoUiODField(b->area, "Area", 12, b->areaUnits, d.area, 1e-05, 99999, 6);
  QoUiODField(b->mass, "Mass", 8, nullptr, d.mass, 0.001, 99999, 3);
  QoUiODField(b->ratio, "Area to Mass Ratio", 6, nullptr, d.ratio, 1e-08, 9999, 8);
  b->useDrag.value = d.useDrag;
  b->useSRP.value = d.useSRP;
  b->estCd.value = d.estCd;
  b->estCp.value = d.estCp;
  b->useDrag.change = QoUiODVeFrcDrag;
  b->useSRP.change = QoUiODVeFrcSRP;
  b->estCd.change = QoUiODVeFrcEstCd;
  b->estCp.change = QoUiODVeFrcEstCp;
  for (QoTUiCheck* c : {&b->keepArea, &b->keepMass, &b->keepRatio}) c->change = QoUiODVeFrcKeep;
  for (QoTUiEdit* f : {&b->area, &b->mass, &b->ratio}) f->change = QoUiODVeFrcValue;
  b->computed = 1;  // the mass, at opening
  // Keep needs computed to be set, and Compute needs the three field values, so both follow them.
  Keep(b);
  Compute(b);
  // Called directly to bring the fields in line with the switches, as no change event has happened
  // yet.
  QoUiODVeFrcDrag(b);
  QoUiODVeFrcSRP(b);
  return b;
}

// The sigma field needs both drag and its estimate switched on. Turning drag off leaves the
// estimate box as it was, so turning it on again restores the earlier setup.
int32_t QoUiODVeFrcDrag(void* block) {
  auto* b = static_cast<QoTUiODVeFrc*>(block);
  if (!b) return 0;
  const bool on = b->useDrag.value != 0;
  QoUiODEnableEdit(b->cd, on);
  QoUiODEnable(b->estCd.state, on);
  QoUiODEnableEdit(b->cdSigma, on && b->estCd.value);
  return 0;
}
// The same dependency for radiation pressure: Cp and its box follow the switch, and the sigma also
// needs the box.
int32_t QoUiODVeFrcSRP(void* block) {
  auto* b = static_cast<QoTUiODVeFrc*>(block);
  if (!b) return 0;
  const bool on = b->useSRP.value != 0;
  QoUiODEnableEdit(b->cp, on);
  QoUiODEnable(b->estCp.state, on);
  QoUiODEnableEdit(b->cpSigma, on && b->estCp.value);
  return 0;
}
int32_t QoUiODVeFrcEstCd(void* block) {
  auto* b = static_cast<QoTUiODVeFrc*>(block);
  if (!b) return 0;
  // Starts the sigma at 0.5 because Apply drops an estimate whose sigma is 0. A positive sigma
  // entered earlier is kept.
  if (b->estCd.value && b->cdSigma.value <= 0) b->cdSigma.value = 0.5;
  QoUiODEnableEdit(b->cdSigma, b->estCd.value != 0);
  return 0;
}
int32_t QoUiODVeFrcEstCp(void* block) {
  auto* b = static_cast<QoTUiODVeFrc*>(block);
  if (!b) return 0;
  // As for Cd, an estimate needs a sigma other than 0 to survive Apply.
  if (b->estCp.value && b->cpSigma.value <= 0) b->cpSigma.value = 0.5;
  QoUiODEnableEdit(b->cpSigma, b->estCp.value != 0);
  return 0;
}
int32_t QoUiODVeFrcKeep(void* block) {
  auto* b = static_cast<QoTUiODVeFrc*>(block);
  if (!b) return 0;
  const QoTUiCheck* boxes[3] = {&b->keepArea, &b->keepMass, &b->keepRatio};
  // The box the user has just cleared names the new derived quantity; the old one is skipped, as
  // its box was clear already. With the mass derived, clearing Area makes computed 0, and Keep
  // then checks Mass again.
  for (int32_t i = 0; i < 3; ++i)
    if (i != b->computed && !boxes[i]->value) {
      b->computed = i;
      break;
    }
  Keep(b);
  Compute(b);
  return 0;
}
// An edit to either free quantity updates the derived one at once.
int32_t QoUiODVeFrcValue(void* block) {
  if (auto* b = static_cast<QoTUiODVeFrc*>(block)) Compute(b);
  return 0;
}

// Copies the fields into the record given at opening. Switches are stored as 0 or 1 whatever the
// widgets hold.
void QoUiODVeFrcApply(const QoTUiODVeFrc* b) {
  QoTUiODFrcRec* r = b->target;
  if (!r) return;
  r->maxDegree = static_cast<int32_t>(b->maxDegree.value);
  r->cd = b->cd.value;
  r->cdSigma = b->cdSigma.value;
  r->area = b->area.value;
  r->mass = b->mass.value;
  r->ratio = b->ratio.value;
  r->cp = b->cp.value;
  r->cpSigma = b->cpSigma.value;
  r->useDrag = b->useDrag.value ? 1 : 0;
  r->useSRP = b->useSRP.value ? 1 : 0;
  // an estimate without a sigma is no estimate
  r->estCd = b->estCd.value && b->cdSigma.value != 0 ? 1 : 0;
  r->estCp = b->estCp.value && b->cpSigma.value != 0 ? 1 : 0;
}

// ---- State
QoTUiODVeSta* QoUiODVeStaNew(const char* path, QoTODVehicle* od, QoErr& err) {
  // Loads the estimation span and tracking ID from the record and sets up an embedded orbit page,
  // so that the force-model page works here as it does from the Orbit page.
  err = 0;
  auto* b = new QoTUiODVeSta;
  b->path = path ? path : "";
  b->od = od;
  b->units = QoUiObjUnitSet(path);
  b->orbit.distUnit = QoUiODUnits(path).distUnit;
  QoUiODDateField(b->start, "Start Time", b->units, od->odStart);
  QoUiODDateField(b->stop, "Stop Time", b->units, od->odStop);
  b->start.tag = QO_UI_TAG_START;
  b->stop.tag = QO_UI_TAG_STOP;
  b->stop.partner = &b->start;
  b->start.change = QoUiODVeStaStart;
  // Gives the first change of the start time an earlier value to go with; QoUiODVeStaStart passes
  // both on with the stop field.
  b->prevStart = od->odStart;
  QoUiODIntField(b->trackingId, "Tracking Data ID", od->trackingId, 5000000, 9999999);
  b->estOrb.value = od->estOrb;
  // the form from the record's element, with the estimation switches and sigmas
  b->orbit.isKelm = 1;
  QoTUiODOrbPage& o = b->orbit;
  o.form = new QoTUiODKelmForm;
  QoVeODStateInit(&o.form->state);
  QoVeODStateFree(&o.form->state);
  QoVeODStateCopy(&od->state, &o.form->state);
  o.start = Sec(od->state.start, od->odStart);
  o.stop = Sec(od->state.stop, od->odStop);
  o.step = od->state.step;
  o.form->frc = new QoTUiODFrcRec{};
  FromElement(o.form->frc, &od->state, Mass(od));
  o.form->frc->estCd = od->estDrag;
  o.form->frc->estCp = od->estSRP;
  o.form->frc->cdSigma = od->dragSigma;
  o.form->frc->cpSigma = od->srpSigma;
  // Comes after the force record is filled, since an empty one would be replaced by defaults. The
  // button receives the address of a member of this block, so it holds as long as the block does.
  QoUiODSetKelm(path, od, &o);
  return b;
}

int32_t QoUiODVeStaStart(void* block) {
  auto* b = static_cast<QoTUiODVeSta*>(block);
  if (b) QoUiShiftStopTime(b->start.value, b->prevStart, b->stop);
  return 0;
}

// Writes the record first and asks about the propagator last. Declining leaves the record's new
// values in place and the vehicle on its present propagator.
void QoUiODVeStaApply(QoTUiODVeSta* b) {
  QoTODVehicle* od = b->od;
  od->odStart = b->start.value;
  od->odStop = b->stop.value;
  od->trackingId = static_cast<int32_t>(b->trackingId.value);
  od->estOrb = b->estOrb.value ? 1 : 0;
  if (QoTODState* n = QoUiODKelmElement(&b->orbit)) {
    QoVeODStateFree(&od->state);
    // The struct copy takes over the new element's texts. For that reason the old texts are freed
    // before it, and afterwards just the memory of the new element itself; freeing its texts too
    // would break the record.
    od->state = *n;
    QoErr e = 0;
    QoMMemFree(n, e);
  }
  if (const QoTUiODFrcRec* r = b->orbit.form ? b->orbit.form->frc : nullptr) {
    od->estDrag = r->estCd && r->cdSigma != 0 ? 1 : 0;
    od->estSRP = r->estCp && r->cpSigma != 0 ? 1 : 0;
    od->dragSigma = r->cdSigma;
    od->srpSigma = r->cpSigma;
  }
  const char* prop = od->vehicle ? od->vehicle->path.propName : nullptr;
  // A vehicle already on KELM, or with no propagator name, needs no question.
  if (prop && strcasecmp(prop, "KELM") != 0) {
    char l2[160];
    std::snprintf(l2, sizeof l2, "change the propagator from %s to KELM", prop);
    if (!QoUiODConfirm({"Warning! Applying the KELM properties will", l2})) return;
  }
  // Also done when KELM is already in use, so that the path receives the updated element.
  if (od->vehicle) SwitchToKelm(od);
}

// ---- Ephemeris
QoTUiODVeEph* QoUiODVeEphNew(const char* path, QoTODVehicle* od) {
  auto* b = new QoTUiODVeEph;
  b->path = path ? path : "";
  b->od = od;
  b->units = QoUiObjUnitSet(path);
  b->generate.value = od->genEphem;
  // Without a fallback argument, a missing or unreadable time appears as 0 epoch seconds.
  QoUiODDateField(b->start, "Start Time", b->units, Sec(od->state.start));
  QoUiODDateField(b->stop, "Stop Time", b->units, Sec(od->state.stop));
  QoUiODField(b->step, "Step size", 1, b->units, od->state.step, 0.001, 1200, 3);
  return b;
}

// The span goes into the element's own start and stop, which are separate from the estimation span
// on the State page. The element must be complete before SwitchToKelm duplicates it.
void QoUiODVeEphApply(QoTUiODVeEph* b) {
  QoTODVehicle* od = b->od;
  od->state.step = b->step.value;
  od->genEphem = b->generate.value ? 1 : 0;
  QoODSetText(od->state.start, QoODEpSecToUtcg(b->start.value));
  QoODSetText(od->state.stop, QoODEpSecToUtcg(b->stop.value));
  if (od->vehicle) SwitchToKelm(od);
}

// ---- Covariance
namespace {
// The dimension of each upper-triangle entry: position by position, by velocity, velocity by
// velocity.
int32_t CovDim(int32_t row, int32_t col) {
  // With row not greater than column, X with VX (0, 3) is mixed and gives 15, while VX with VX (3,
  // 3) gives 14.
  if (row < 3 && col < 3) return 12;    // distance squared
  if (row >= 3 && col >= 3) return 14;  // velocity squared
  return 15;                            // distance squared per time
}
void FillCov(QoTUiODVeCov* b, const double* v) {
  // Changes the fields alone; the record follows when QoUiODVeCovApply runs.
  for (int32_t i = 0; i < 21; ++i) {
    b->entries[i].value = v[i];
    b->entries[i].state.refresh = 1;
  }
}
}  // namespace

QoTUiODVeCov* QoUiODVeCovNew(const char* path, QoTODVehicle* od) {
  auto* b = new QoTUiODVeCov;
  b->od = od;
  b->units = QoUiObjUnitSet(path);
  static const char* const kAxes[6] = {"X", "Y", "Z", "VX", "VY", "VZ"};
  // Counts the upper triangle row by row: the six rows hold 6, 5, 4, 3, 2 and 1 entries, 21 in
  // all. The variances therefore fall at 0, 6, 11, 15, 18 and 20, which QoUiODVeCovDefaults relies
  // on.
  int32_t k = 0;
  for (int32_t r = 0; r < 6; ++r)
    for (int32_t c = r; c < 6; ++c, ++k) {
      const bool variance = r == c;
      const std::string name = std::string(variance ? "Variance " : "Covariance ") + kAxes[r] +
                               (variance ? "" : "-") + (variance ? "" : kAxes[c]);
      // A variance has to stay positive, hence the lower limit of 1e-10; a covariance may take
      // either sign.
      QoUiODField(b->entries[k], "", CovDim(r, c), b->units, od->cov[k], variance ? 1e-10 : -1e300,
                  1e300, 6, QO_UI_FMT_EXP);
      b->entries[k].name = name;
      b->names[k].text = name + ":";
      b->entries[k].label = variance ? "Variance" : "Covariance";
    }
  b->update.value = od->updateCov;
  b->apriori.label = "Set to A Priori";
  b->apriori.change = QoUiODVeCovApriori;
  QoUiODEnable(b->apriori.state, od->apriori != nullptr);
  b->defaults.label = "Set to Defaults";
  b->defaults.change = QoUiODVeCovDefaults;
  b->recent.label = "Set to Most Recent";
  b->recent.change = QoUiODVeCovRecent;
  return b;
}

int32_t QoUiODVeCovApriori(void* block) {
  auto* b = static_cast<QoTUiODVeCov*>(block);
  if (!b) return 0;
  // The button is disabled when the page opens without such values, and the test is repeated here
  // for other ways of calling.
  if (!b->od->apriori) {
    QoODShowMessage({"There are no a priori", "covariance values!"});
    return 0;
  }
  FillCov(b, b->od->aprCov);
  return 0;
}
int32_t QoUiODVeCovDefaults(void* block) {
  auto* b = static_cast<QoTUiODVeCov*>(block);
  if (!b) return 0;
  double v[21] = {};
  // A variance of 1e14 is a sigma of 1e7 in internal units, a very loose start. The zeros
  // elsewhere mean no correlation between components.
  for (int32_t k : {0, 6, 11, 15, 18, 20}) v[k] = 1e14;
  FillCov(b, v);
  return 0;
}
int32_t QoUiODVeCovRecent(void* block) {
  auto* b = static_cast<QoTUiODVeCov*>(block);
  // Reloads the record's covariance, which discards edits not yet applied.
  if (b) FillCov(b, b->od->cov);
  return 0;
}

// Stores the 21 entries in the order in which QoUiODVeCovNew laid them out. The vehicle's path is
// left alone.
void QoUiODVeCovApply(const QoTUiODVeCov* b, QoErr& err) {
  err = 0;
  if (!b || !b->od) {
    err = QO_OD_ERR_NULL;
    return;
  }
  for (int32_t i = 0; i < 21; ++i) b->od->cov[i] = b->entries[i].value;
  b->od->updateCov = b->update.value ? 1 : 0;
}

const QoTMethod* QoUiODVeMethods(int32_t* count) {
  if (count) *count = int32_t(std::size(kMethods));
  return kMethods;
}
