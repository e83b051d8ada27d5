/*
 * Edits a vehicle's orbit on a property page, passing each page event on to one sub-panel per
 * propagator through methods named by a verb plus the entry's name. OrbInit builds the page block
 * and lets each sub-panel fill in its form, and QoUiVeOrbSwitch swaps the panel on view. SubSend
 * puts the entry, form and isCurrent flag in the block before a panel method runs, since the
 * panels read them there. On apply, typed rows become a Cartesian state, then a J2000 state, then
 * a new element set that OrbApply gives to the path and propagates. Values kept by KeepShown let
 * an unedited page apply as nothing.
 */
#include "pages/objects/QoUiVeOrb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "astro/bodies/QoAsCbEarth.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/paths/QoVeTolvik.h"
#include "objects/vehicles/paths/QoVeVorl.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgetList.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

// Dimension codes for the edits. kPlain marks a number without units, and SetRow then passes no
// unit set.
constexpr int32_t kDist = 0, kTime = 1, kDate = 2, kAngle = 3, kSpeed = 4, kPlain = 6;
// The order here is the order of the element-type choice, so index 0 is Cartesian;
// QoUiVeOrbStateFormInit relies on that when it first labels the rows.
constexpr int32_t kElementTypes[] = {QO_AS_ELM_CARTESIAN, QO_AS_ELM_CLASSICAL};
constexpr double kTwoPi = 2.0 * M_PI;

// Kept inside a function so that it exists even for a caller that runs during static
// initialization. While it is null, OrbInit leaves the page without entries.
QoTUiVePropSource& Source() {
  static QoTUiVePropSource s = nullptr;
  return s;
}

// What a "UiLayout" method receives in place of the bare block. It lives on OrbDialogInit's stack
// for one call, so a handler must not keep its address.
struct LayoutArg {
  CQoPropertyPage* page;
  QoTUiVeOrb* block;
};

// Returns itself so that binds can be chained; the order of the chain is the order in which the
// page gets the controls.
struct Binder {
  CQoPropertyPage* page;
  Binder& operator()(int32_t kind, void* desc, const char* caption = "") {
    page->Bind(static_cast<uint32_t>(kind), desc, caption);
    return *this;
  }
};

// Covers the controls around the rows; the rows have their own switch in QoUiOrbStateFormShowRows,
// so showing a whole form takes both calls.
void ShowAll(QoTUiOrbStateForm& f, int32_t on) {
  for (QoTUiWidgetState* s :
       {&f.group.state, &f.epochLabel.state, &f.epoch.state, &f.systemLabel.state,
        &f.coordSystem.state, &f.typeLabel.state, &f.elementType.state}) {
    s->shown = on;
    s->refresh = 1;
  }
  // A button without a caption stays hidden even when the rest of the form is shown.
  f.extra.state.shown = on && !f.extra.label.empty();
  f.extra.state.refresh = 1;
}

// Gives the type's code, not its index. The -1 for a missing selection falls into the default
// branch of the refresh and read functions, which report it as not converted.
int32_t SelectedType(const QoTUiOrbStateForm& f) {
  const int32_t i = f.elementType.selected;
  if (i < 0 || static_cast<size_t>(i) >= f.elementType.items.size()) return -1;
  return f.elementType.items[static_cast<size_t>(i)].value;
}

// The label is more than decoration: QoUiOrbStateFormRead and QoUiOrbStateFormTypeSwitch look at
// the text of row 0 to learn which quantity the rows hold, so a renamed label must be changed
// there too.
void SetRow(QoTUiOrbStateForm& f, int32_t r, const char* label, int32_t dim, double value) {
  f.rowLabel[r].text = label;
  f.rowLabel[r].state.refresh = 1;
  f.row[r].label = label;
  f.row[r].name = label;
  f.row[r].dimension = dim;
  f.row[r].units = dim == kPlain ? nullptr : f.units;
  f.row[r].value = value;
  f.row[r].state.refresh = 1;
}

QoWord FormLayoutH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<LayoutArg*>(arg);
  // A panel whose init made no form adds no controls, and this is not an error.
  if (!a || !a->page || !a->block || !a->block->form) return 0;
  QoTUiOrbStateForm& f = *a->block->form;
  Binder b{a->page};
  b(QO_UI_GROUP, &f.group, "Orbit State")(QO_UI_STATIC, &f.epochLabel)(QO_UI_EDIT, &f.epoch)(
      QO_UI_STATIC, &f.systemLabel)(QO_UI_CHOICE, &f.coordSystem)(QO_UI_STATIC, &f.typeLabel)(
      QO_UI_CHOICE, &f.elementType);
  for (int32_t r = 0; r < QO_UI_ORB_ROWS; ++r)
    b(QO_UI_STATIC, &f.rowLabel[r])(QO_UI_EDIT, &f.row[r]);
  b(QO_UI_DIALOG_BUTTON, &f.extra);
  return 0;
}

// The propagator row an entry stands for: the page names some rows as their file blocks do
// ("Vorl" for VORL, "Tolvik" for TOLVIK).
std::string RowName(const std::string& entry) { return QoVeRowNameOfBlock(entry.c_str()); }

bool IsPathProp(const QoTVehicle* v, const std::string& entry) {
  if (!v || !v->path.propName) return false;
  const std::string row = RowName(entry), own = v->path.propName;
  // the element-set panel shows the sets a satellite holds and those it reads from a file
  return row == own || (row == "MSGP4" && own == "ExternalMSGP4");
}

// Sends verb + the entry's name, the entry's registry entry and form current.
QoWord SubSend(QoTUiVeOrb* p, const char* verb, size_t i, QoErr& err) {
  // Verb "UiInit" with entry "TwoBody" sends "UiInitTwoBody" to the vehicle's path, which kMethods
  // answers. An index past the entries gives 0 without an error.
  err = 0;
  if (!p || i >= p->entries.size()) return 0;
  // Points into the entries vector, so that vector must not grow or shrink once the page is
  // running.
  p->entry = &p->entries[i];
  p->form = i < p->forms.size() ? p->forms[i] : nullptr;
  p->isCurrent = IsPathProp(p->vehicle, p->entries[i].name);
  const std::string msg = std::string(verb) + p->entries[i].name;
  const QoWord r =
      ExecFirst(p->path.c_str(), QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(p), err);
  if (i < p->forms.size()) p->forms[i] = p->form;  // "UiInit" and "UiFree" change it
  return r;
}

// With nothing selected it gives the entry count, so a caller's single test against the size
// covers both a missing and an out-of-range choice.
size_t Selected(const QoTUiVeOrb* p) {
  const int32_t i = p->propagator.selected;
  return i < 0 ? p->entries.size() : static_cast<size_t>(i);
}

// The lines are kept in static storage because the verify methods return their address to the
// page. The next message overwrites them, so only the latest one can be read.
const QoTUiMsgLines* Msg(std::initializer_list<std::string> lines) {
  static QoTUiMsgLines keep;
  keep.kind = 0;
  keep.lines.assign(lines.begin(), lines.end());
  return &keep;
}

// The element-type choice of the sub-panel shown switched.
int32_t FormTypeSwitch(void* block) {
  auto* p = static_cast<QoTUiVeOrb*>(block);
  if (!p || p->current < 0 || static_cast<size_t>(p->current) >= p->forms.size()) return 0;
  return QoUiOrbStateFormTypeSwitch(p->forms[static_cast<size_t>(p->current)]);
}

// What the page shows now becomes what it shows untouched.
void KeepShown(QoTUiVeOrb* p) {
  // Sets the baseline that Untouched compares against. It takes in the forms of hidden panels as
  // well, since the user may switch to one of them before applying.
  p->shownStart = p->start.value, p->shownStop = p->stop.value, p->shownStep = p->step.value;
  p->shownPropagator = p->propagator.selected;
  for (QoTUiOrbStateForm* f : p->forms) QoUiOrbStateFormKeepShown(f);
}

// The vehicle's own propagator still chosen, its span and its sub-panel's form as shown.
bool Untouched(const QoTUiVeOrb* p, size_t i) {
  // Plain equality of doubles works here because an unedited field still holds the very value that
  // was copied. The IsPathProp test matters when the vehicle's propagator is not among the
  // entries: the choice then rests on entry 0, and applying it is a real change even though no
  // field was edited.
  return p->propagator.selected == p->shownPropagator &&
         IsPathProp(p->vehicle, p->entries[i].name) && p->start.value == p->shownStart &&
         p->stop.value == p->shownStop && p->step.value == p->shownStep &&
         QoUiOrbStateFormUntouched(i < p->forms.size() ? p->forms[i] : nullptr);
}

// ---- the page
QoWord OrbInit(const char* path, QoWord data, QoWord, QoErr& err) {
  // The order of the steps counts: entries and forms are sized first, the span gets its defaults
  // next, then the panels' inits may replace those defaults, and only after that is a panel shown
  // and the baseline kept.
  err = 0;
  auto* v = reinterpret_cast<QoTVehicle*>(data);
  if (!path || !v) return err = QO_ERR_NULL_ARG, 0;
  auto* p = new QoTUiVeOrb;
  p->path = path;
  p->vehicle = v;
  p->units = QoUiObjUnitSet(path);
  QoErr e = 0;
  const char* cls = QoUtGetClassNameText(path, e);
  // The class name picks the entries, so different vehicle classes can offer different
  // propagators.
  if (Source() && cls && !e) p->entries = Source()(cls);
  // Runs parallel to the entries; a slot stays null until that panel's "UiInit" makes a form.
  p->forms.assign(p->entries.size(), nullptr);
  p->propLabel.text = "Propagator:";
  std::vector<std::string> names;
  for (const QoTUiVePropEntry& en : p->entries) names.push_back(en.name);
  QoUiChoiceInit(&p->propagator, names, 0);
  p->propagator.change = QoUiVeOrbSwitch;
  // May be null for a path that has no ephemeris yet; the times then keep the defaults of the
  // edits.
  const QoTUtInterval* span = v->path.ephem.available;
  for (QoTUiEdit* t : {&p->start, &p->stop}) {
    t->dimension = kDate;
    t->units = p->units;
  }
  p->start.name = "Start Time";
  p->stop.name = "Stop Time";
  p->start.tag = 100;
  p->stop.tag = 101;
  p->stop.partner = &p->start;
  if (span) {
    p->start.value = span->start;
    p->stop.value = span->stop;
  }
  p->step.name = "Step Size";
  p->step.dimension = kTime;
  p->step.units = p->units;
  // Holds until a panel brings the step of the set being edited; SetApplyH falls back on the same
  // 60.0.
  p->step.value = 60.0;
  // If more than one entry stands for the vehicle's propagator the last one wins, and if none does
  // the choice stays on entry 0.
  for (size_t i = 0; i < p->entries.size(); ++i)
    if (IsPathProp(v, p->entries[i].name)) p->propagator.selected = static_cast<int32_t>(i);
  // every sub-panel makes its block, then the vehicle's own is set
  for (size_t i = 0; i < p->entries.size(); ++i) {
    // The error is dropped so that one panel that fails to start does not keep the page from
    // opening.
    SubSend(p, "UiInit", i, e);
    e = 0;
    // the page's widgets call back with the page's block: the element type of the shown form
    if (p->forms[i]) p->forms[i]->elementType.change = FormTypeSwitch;
  }
  // The selection was set in code, which does not run the change callback, so the switch is called
  // by hand. KeepShown must follow it so that values the panels filled in count as the baseline.
  QoUiVeOrbSwitch(p);
  KeepShown(p);
  return qouipage::Record(p);
}

// Answers the address of a message, or 0 when the page may be applied. Equal start and stop times
// pass. The page's own fields are checked before the chosen panel is asked.
QoWord OrbVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = qouipage::Block<QoTUiVeOrb>(arg);
  if (!p) return 0;
  if (p->stop.value < p->start.value)
    return reinterpret_cast<QoWord>(Msg({"Stop time must not be before start time"}));
  if (p->step.value <= 0)
    return reinterpret_cast<QoWord>(Msg({"Step size must be greater than zero"}));
  const size_t i = Selected(p);
  if (i >= p->entries.size()) return 0;
  QoErr e = 0;  // a sub-panel without a verify of its own is valid
  const QoWord m = SubSend(p, "UiVerify", i, e);
  return e ? 0 : m;
}

// A result of 0 means that nothing needs updating; otherwise the result is a set of update flags.
// The panel makes the data, the path takes it, and then the path is propagated, so a propagation
// failure comes after the new data is already installed.
QoWord OrbApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = qouipage::Block<QoTUiVeOrb>(arg);
  auto* v = reinterpret_cast<QoTVehicle*>(data);
  if (!path || !p || !v) return err = QO_ERR_NULL_ARG, 0;
  const size_t i = Selected(p);
  if (i >= p->entries.size()) return 0;
  if (Untouched(p, i)) return 0;  // OK on the sheet as it opened changes nothing
  const std::string name = RowName(p->entries[i].name);
  QoErr ae = 0;
  // On success this is a newly allocated element set whose type matches the row name; the path
  // relies on that match when it later reads the data.
  void* nd = reinterpret_cast<void*>(SubSend(p, "UiApply", i, ae));
  if (ae || !nd) return 0;  // nothing changed, the user declined, or no sub-panel
  // the row's own kind (the long-term predictor fills a path of its own kind)
  const QoTPropagator* row = QoVeFindPropagatorByName(QoVePropagatorList(path), name.c_str());
  // Falls back first on the path's present kind and, when that is zero, on an orbit path.
  const QoVePathKind kind = row            ? static_cast<QoVePathKind>(row->kind)
                            : v->path.kind ? v->path.kind
                                           : QO_VE_PATH_ORBIT;
  QoVePathSetProp(&v->path, kind, name.c_str(), nd, 1, err);  // the path owns the data now
  if (err) {
    QoUiObjInfo({"Unable to give " + std::string(path) + " the propagator " + name + ":",
                 "the propagator data could not be installed."});
    return 0;
  }
  p->isCurrent = 1;
  // over the page's span, which also becomes the path's available interval
  const QoTUtInterval span{p->start.value, p->stop.value, 0, nullptr};
  // Runs on the page's times directly, not on the date texts that SetApplyH stored in the set. If
  // it fails, the baseline is left as it was, so pressing apply again tries once more instead of
  // being taken for an untouched page.
  QoVePathPropagate(&v->path, &span, kind, name.c_str(), err);
  if (err) {
    QoUiObjInfo({"Unable to propagate " + std::string(path) + " with " + name + ":",
                 "the propagator reported error " + std::to_string(err) + "."});
    return 0;
  }
  KeepShown(p);  // what was applied is what the page now shows
  return static_cast<QoWord>(QoUiUpdRefNotify(2) | QoUiUpdDrawGfx | QoUiUpdGfx);
}

// The block is fetched from the record first because both are deleted here, the block before the
// record that carries it.
QoWord OrbFree(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  auto* p = qouipage::Block<QoTUiVeOrb>(arg);
  if (p) {
    for (size_t i = 0; i < p->entries.size(); ++i) {
      QoErr e = 0;
      // SubSend copies p->form back into the slot afterwards, so a panel that frees its own form
      // and clears p->form leaves null here and the form is not freed twice.
      SubSend(p, "UiFree", i, e);
      // a sub-panel that leaves its form behind has it freed here
      QoUiVeOrbStateFormFree(p->forms[i]);
      p->forms[i] = nullptr;
    }
    delete p;
  }
  delete rec;
  return 0;
}

void OrbDialogInit(CQoPropertyPage* page, const char*, void* valueBlock) {
  auto* p = static_cast<QoTUiVeOrb*>(valueBlock);
  if (!p) return;
  // FormLayoutH takes the form from the block, so the loop below points the block at each panel in
  // turn; the saved values put it back as it was.
  const QoTUiVePropEntry* keepEntry = p->entry;
  QoTUiOrbStateForm* keepForm = p->form;
  const int32_t keepCurrent = p->isCurrent;
  // The controls of all panels are bound up front, hidden ones included, and switching later only
  // changes their shown flags. The forms must therefore exist already, which means OrbInit has to
  // have run.
  for (size_t i = 0; i < p->entries.size(); ++i) {
    p->entry = &p->entries[i];
    p->form = p->forms[i];
    LayoutArg a{page, p};
    QoErr e = 0;
    const std::string msg = "UiLayout" + p->entries[i].name;
    // Sent directly instead of through SubSend, because layout methods expect a LayoutArg and not
    // the block.
    ExecFirst(p->path.c_str(), QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(&a), e);
  }
  p->entry = keepEntry;
  p->form = keepForm;
  p->isCurrent = keepCurrent;
}

// Built once, on the first call. The bindings hold offsets into the block and not addresses, so
// one table serves any number of open pages.
const QoTUiLayout& OrbLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    // each control its own identifier: the sub-panels' controls follow from 6 on
    x.bindings.push_back({QO_UI_STATIC, 1, 1, qouipage::At(offsetof(QoTUiVeOrb, propLabel)), ""});
    x.bindings.push_back({QO_UI_CHOICE, 2, 1, qouipage::At(offsetof(QoTUiVeOrb, propagator)), ""});
    x.bindings.push_back(
        {QO_UI_EDIT, 3, 1, qouipage::At(offsetof(QoTUiVeOrb, start)), "Start Time:"});
    x.bindings.push_back(
        {QO_UI_EDIT, 4, 1, qouipage::At(offsetof(QoTUiVeOrb, stop)), "Stop Time:"});
    x.bindings.push_back(
        {QO_UI_EDIT, 5, 1, qouipage::At(offsetof(QoTUiVeOrb, step)), "Step Size:"});
    x.dialogInit = OrbDialogInit;
    return x;
  }();
  return l;
}

// ---- the element-set sub-panels of the analytic propagators, the long-term predictor and
// the high-precision propagator. Each edits the orbit state in the shared form; its apply
// answers a new element set of its own row.
enum class SetKind { Analytic, LongTerm, Precision };

// Expects a registry row name, not the page's entry name: "Tolvik" passed as it stands would be
// taken for an analytic set, so callers go through RowName first.
SetKind KindOf(const std::string& row) {
  if (row == "TOLVIK") return SetKind::LongTerm;
  if (row == "VORL") return SetKind::Precision;
  return SetKind::Analytic;
}

// What the vehicle's present element set says of its orbit: the inertial (J2000) state at
// the epoch, the span and step, and the system it is shown in.
struct PresentOrbit {
  // Stays false when the path holds no set handled here, or when a date or the conversion fails.
  // SetInitH then uses nothing but the system.
  bool known = false;
  double state[6] = {};
  double epoch = 0, start = 0, stop = 0, step = 0;
  int32_t system = QO_AS_CS_J2000;
  bool classical = true;
};

// Only ever lowers ok, so one flag can gather the outcome of several dates.
double EpSec(const std::string& text, bool& ok) {
  QoErr e = 0;
  const double t = QoVeDateToEpSec(text, e);
  if (e) ok = false;
  return t;
}

// The tests are written as negations so that a NaN is refused along with zero and negative values.
// The state gets position in its first three places and velocity in the last three.
bool FromClassical(double rp, double ecc, double inc, double raan, double argp, double nu,
                   double mu, double* state) {
  if (!(mu > 0) || !(rp > 0)) return false;
  const QoTAsClassical c{rp, ecc, inc, raan, argp, nu};
  QoErr e = 0;
  QoAsClassicalToCart(&c, mu, state, state + 3, nullptr, e);
  return e == 0;
}

// The propagator's name decides what type propData is cast to, so the two must agree on the path.
// Rows not handled here, such as MSGP4, come back as not known, with J2000 as their system.
PresentOrbit Present(const QoTVehicle* v, double mu) {
  PresentOrbit o;
  if (!v || !v->path.propName || !v->path.propData) return o;
  const std::string row = v->path.propName;
  bool ok = true;
  if (row == "TwoBody" || row == "J2Perturbation" || row == "J4Perturbation") {
    const auto* r = static_cast<const QoTVeOrbitElem*>(v->path.propData);
    o.epoch = EpSec(r->epoch, ok), o.start = EpSec(r->startTime, ok),
    o.stop = EpSec(r->stopTime, ok);
    o.step = r->timeStep;
    o.system = r->displayCoordSys;
    ok = ok && FromClassical(r->perigeeRad, r->eccentricity, r->inclination, r->raan,
                             r->argOfPerigee, r->trueAnomaly, mu, o.state);
  } else if (row == "TOLVIK") {
    const auto* r = static_cast<const QoTTolvikConfig*>(v->path.propData);
    o.epoch = EpSec(r->EphemEpoch, ok), o.start = EpSec(r->StartTime, ok),
    o.stop = EpSec(r->StopTime, ok);
    o.step = r->TimeStep;
    o.system = r->DisplayCoordSys;
    ok = ok && FromClassical(r->RadiusOfPerigee, r->Eccentricity, r->Inclination, r->RightAscension,
                             r->ArgOfPerigee, r->TrueAnomaly, mu, o.state);
  } else if (row == "VORL") {
    // This set already stores position and velocity, so unlike the others it needs no
    // gravitational parameter to give a state.
    const auto* r = static_cast<const QoTVorlConfig*>(v->path.propData);
    o.epoch = EpSec(r->EphemEpoch, ok), o.start = EpSec(r->StartTime, ok),
    o.stop = EpSec(r->StopTime, ok);
    o.step = r->TimeStep;
    o.system = r->DisplayCoordSys;
    o.classical = false;
    const double s[6] = {r->X, r->Y, r->Z, r->VX, r->VY, r->VZ};
    std::copy(s, s + 6, o.state);
  } else {
    return o;
  }
  o.known = ok;
  return o;
}

// List entries are numbered from 1, hence the inclusive end. Gives null when the form has no
// central body or the body has no system of that code.
const QoTAsCoordSys* SystemOf(const QoTUiOrbStateForm& f, int32_t code) {
  QoErr e = 0;
  QoTList* l = f.cb ? QoAsCbGetCoordSysList(f.cb, e) : nullptr;
  for (int32_t i = 1, n = l ? QoUtListNumEntries(l, e) : 0; i <= n; ++i) {
    auto* cs = static_cast<const QoTAsCoordSys*>(QoUtListGetNthEntry(i, l, e));
    if (cs && cs->code == code) return cs;
  }
  return nullptr;
}

// An empty or unselected choice counts as J2000, which makes Convert a plain copy, so a form
// without a central body still keeps its state.
int32_t ChosenSystem(const QoTUiOrbStateForm& f) {
  const int32_t i = f.coordSystem.selected;
  if (i < 0 || static_cast<size_t>(i) >= f.coordSystem.items.size()) return QO_AS_CS_J2000;
  return f.coordSystem.items[static_cast<size_t>(i)].value;
}

// A state between J2000 and the form's system of that code at the epoch.
bool Convert(const QoTUiOrbStateForm& f, bool toJ2000, int32_t code, double epoch,
             const double in[6], double out[6]) {
  // Copied first so that the J2000 case is finished without looking up a system. When the result
  // is false, the output is not a converted state and must not be used.
  std::copy(in, in + 6, out);
  if (code == QO_AS_CS_J2000) return true;
  const QoTAsCoordSys* cs = SystemOf(f, code);
  if (!cs || !f.cb) return false;
  // A system that carries an epoch of its own is evaluated at that epoch; any other is evaluated
  // at the orbit's epoch. The J2000 side is given the orbit's epoch in both directions.
  const double sysEpoch = cs->epochSettable && cs->hasEpoch ? cs->epoch : epoch;
  QoErr e = 0;
  if (toJ2000)
    QoAsCbConvCoordSys(f.cb, code, sysEpoch, in, in + 3, QO_AS_CS_J2000, epoch, out, out + 3, e);
  else
    QoAsCbConvCoordSys(f.cb, QO_AS_CS_J2000, epoch, in, in + 3, code, sysEpoch, out, out + 3, e);
  return e == 0;
}

QoTVehicle* Vehicle(QoWord data) { return reinterpret_cast<QoTVehicle*>(data); }

// The coordinate-system choice of the sub-panel shown switched: the rows, read in the system
// they were shown in, are shown in the new one, so the orbit stays what it was.
int32_t SystemSwitch(void* block) {
  // J2000 is the go-between: the rows give a state in the old system, that state is turned to
  // J2000, and the J2000 state is turned to the new system.
  auto* p = static_cast<QoTUiVeOrb*>(block);
  if (!p || p->current < 0 || static_cast<size_t>(p->current) >= p->forms.size() ||
      !p->forms[size_t(p->current)])
    return 0;
  QoTUiOrbStateForm& f = *p->forms[static_cast<size_t>(p->current)];
  const int32_t now = ChosenSystem(f);
  // A negative systemShown means that no system has been recorded yet, so there is nothing to
  // carry over and the choice is only noted.
  if (f.systemShown < 0 || f.systemShown == now) return f.systemShown = now, 0;
  QoErr e = 0;
  // Must come before the conversions, since edits typed since the last refresh exist only in the
  // rows and not in f.state.
  QoUiOrbStateFormRead(&f, e);
  double j2000[6], next[6];
  if (e || !Convert(f, true, f.systemShown, f.epoch.value, f.state, j2000) ||
      !Convert(f, false, now, f.epoch.value, j2000, next)) {
    // the rows cannot be carried over: the choice goes back to the system they are in
    QoUiChoiceSetByValue(&f.coordSystem, f.systemShown);
    return 0;
  }
  // Done only once both conversions have succeeded, so a failed switch never leaves a
  // half-converted state in the form.
  std::copy(next, next + 6, f.state);
  f.systemShown = now;
  QoUiOrbStateFormRefresh(&f, e);
  return 0;
}

// Fills the form from the orbit the vehicle has now, even when a different propagator holds it, so
// switching from TwoBody to Vorl starts from the same orbit instead of an empty form.
QoWord SetInitH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiVeOrb*>(arg);
  if (!path || !p || !Vehicle(data) || !p->entry) return err = QO_ERR_NULL_ARG, 0;
  // A second init with a form already in place refills that form and does not allocate another.
  if (!p->form) {
    p->form = QoUiVeOrbStateFormInit(path, p->units, err);
    if (!p->form) return 0;
  }
  QoTUiOrbStateForm& f = *p->form;
  // the satellite's present orbit, whichever of these propagators holds it
  const PresentOrbit o = Present(Vehicle(data), f.mu);
  const bool precision = KindOf(RowName(p->entry->name)) == SetKind::Precision;
  // Classical elements need a positive gravitational parameter, so without one the form opens on
  // Cartesian.
  QoUiChoiceSetByValue(&f.elementType,
                       precision || !(f.mu > 0) ? QO_AS_ELM_CARTESIAN : QO_AS_ELM_CLASSICAL);
  // The system stored with the set may be missing from this body's list, in which case the choice
  // drops to J2000.
  if (!QoUiChoiceSetByValue(&f.coordSystem, o.system))
    QoUiChoiceSetByValue(&f.coordSystem, QO_AS_CS_J2000);
  if (o.known) {
    f.epoch.value = o.epoch;
    // If the state cannot be turned to the chosen system, both the choice and the state go back to
    // J2000 together; changing only one would show the numbers under the wrong system.
    if (!Convert(f, false, ChosenSystem(f), o.epoch, o.state, f.state)) {
      QoUiChoiceSetByValue(&f.coordSystem, QO_AS_CS_J2000);
      std::copy(o.state, o.state + 6, f.state);
    }
    // Each panel's init runs against the same page fields, so without this test the last panel to
    // start would decide the span. A step of zero or less leaves the page's value alone.
    if (p->isCurrent) {  // the page shows the span and step of the set being edited
      p->start.value = o.start;
      p->stop.value = o.stop;
      if (o.step > 0) p->step.value = o.step;
    }
  }
  // Recorded after the fallbacks above, because SystemSwitch later reads the rows as being in this
  // system.
  f.systemShown = ChosenSystem(f);
  f.coordSystem.change = SystemSwitch;
  f.epoch.state.refresh = f.coordSystem.state.refresh = f.elementType.state.refresh = 1;
  QoErr e = 0;
  QoUiOrbStateFormRefresh(&f, e);
  if (e) {  // a state the elements cannot show is shown as it is
    QoUiChoiceSetByValue(&f.elementType, QO_AS_ELM_CARTESIAN);
    QoUiOrbStateFormRefresh(&f, e);
  }
  return 0;
}

// The form's frame and its rows are switched separately, so both calls are needed here, and both
// again in SetHideH.
QoWord SetShowH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiVeOrb*>(arg);
  if (p && p->form) {
    QoUiVeOrbStateFormShow(p->form, 1);
    QoUiOrbStateFormShowRows(p->form, 1);
  }
  return 0;
}

QoWord SetHideH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiVeOrb*>(arg);
  if (p && p->form) {
    QoUiVeOrbStateFormShow(p->form, 0);
    QoUiOrbStateFormShowRows(p->form, 0);
  }
  return 0;
}

// The state as typed, in J2000 at the form's epoch, and its classical elements.
bool TypedOrbit(QoTUiOrbStateForm& f, double j2000[6], QoTAsClassical& c) {
  // Also stores the typed values in f.state. The elements are worked out after the turn to J2000,
  // so they refer to J2000 axes whichever system is on view. A periapsis radius that is zero,
  // negative or not finite is refused, as is a form without a positive gravitational parameter.
  QoErr e = 0;
  QoUiOrbStateFormRead(&f, e);
  if (e || !Convert(f, true, ChosenSystem(f), f.epoch.value, f.state, j2000)) return false;
  if (!(f.mu > 0)) return false;
  QoAsCartToClassical(j2000, j2000 + 3, f.mu, &c, e);
  return e == 0 && std::isfinite(c.rp) && c.rp > 0;
}

// Tests the same orbit that SetApplyH will store, since both take it from TypedOrbit.
QoWord SetVerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiVeOrb*>(arg);
  if (!p || !p->form || !p->entry) return 0;
  double j2000[6];
  QoTAsClassical c{};
  if (!TypedOrbit(*p->form, j2000, c))
    return reinterpret_cast<QoWord>(
        Msg({"The orbit state is not valid:", "it gives no orbit about the central body."}));
  char ecc[64];
  std::snprintf(ecc, sizeof ecc, "Eccentricity = %lf", c.e);
  // A bit mask: 1 accepts closed orbits, 2 parabolic and 4 hyperbolic ones. With flags of 5,
  // eccentricities 0.01 and 1.2 pass, while exactly 1 is refused.
  const int32_t accepts = p->entry->flags;
  if (c.e < 1 && !(accepts & 1))
    return reinterpret_cast<QoWord>(Msg({"Closed orbits are invalid for this propagator", ecc}));
  if (c.e == 1 && !(accepts & 2))
    return reinterpret_cast<QoWord>(Msg({"Parabolic orbits are invalid for this propagator"}));
  if (c.e > 1 && !(accepts & 4))
    return reinterpret_cast<QoWord>(
        Msg({"Hyperbolic orbits are invalid for this propagator", ecc}));
  return 0;
}

// The sizes, shape and anomalies of the analytic and long-term element sets, from the
// periapsis radius and eccentricity.
struct Shape {
  // All stay zero for a parabola or hyperbola, which has no apoapsis or period; SetApplyH relies
  // on ra being zero to recognize that case.
  double a = 0, ra = 0, period = 0, meanMotion = 0, meanAnomaly = 0;
};
Shape ShapeOf(const QoTAsClassical& c, double mu) {
  Shape s;
  QoErr e = 0;
  if (c.e < 1) {
    // For a periapsis radius of 7000 and an eccentricity of 0.3, a is 7000 / 0.7 = 10000 and ra is
    // 10000 * 1.3 = 13000.
    s.a = c.rp / (1.0 - c.e);
    s.ra = s.a * (1.0 + c.e);
    s.period = QoAsSmaToPeriod(s.a, mu, e);
    s.meanMotion = s.period > 0 ? kTwoPi / s.period : 0;
    s.meanAnomaly = QoAsTrueToMeanAnom(c.nu, c.e, e);
    if (e) s.meanAnomaly = 0;
  }
  return s;
}
// Brings an angle into the range from 0 up to but not including one turn. fmod keeps the sign of
// its argument, so a turn is added and the remainder taken again: -0.5 becomes about 5.783, and
// 7.0 becomes about 0.717.
double Wrap(double angle) { return std::fmod(std::fmod(angle, kTwoPi) + kTwoPi, kTwoPi); }

// Builds a new element set and leaves the vehicle untouched; the caller installs the result and
// its ownership passes to the path. A result of 0 means that the typed orbit or one of the dates
// could not be used.
QoWord SetApplyH(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiVeOrb*>(arg);
  QoTVehicle* v = Vehicle(data);
  if (!p || !p->form || !p->entry || !v) return err = QO_ERR_NULL_ARG, 0;
  QoTUiOrbStateForm& f = *p->form;
  double j2000[6];
  QoTAsClassical c{};
  if (!TypedOrbit(f, j2000, c)) return 0;
  QoErr te = 0;
  const std::string start = QoVeEpSecToDate(p->start.value, te);
  // Once a date has failed, the remaining ones are not tried, so a later success cannot hide the
  // first error.
  const std::string stop = te ? "" : QoVeEpSecToDate(p->stop.value, te);
  const std::string epoch = te ? "" : QoVeEpSecToDate(f.epoch.value, te);
  if (te) return 0;
  // The body's reference distance, taken off radii to give altitudes.
  const double R = f.cb ? f.cb->RefDistance : 0;
  const Shape s = ShapeOf(c, f.mu);
  const int32_t system = ChosenSystem(f);
  // OrbVerify refuses such a step, but this method does not depend on the verify having run.
  const double step = p->step.value > 0 ? p->step.value : 60.0;
  const std::string row = RowName(p->entry->name);
  // the present set of this row keeps what the form does not edit
  const bool same = v->path.propName && row == v->path.propName && v->path.propData;
  switch (KindOf(row)) {
    case SetKind::Analytic: {
      // A copy, not an edit in place: the path still owns the present set and goes on using it
      // until OrbApply installs this one.
      auto* r = same ? new QoTVeOrbitElem(*static_cast<const QoTVeOrbitElem*>(v->path.propData))
                     : new QoTVeOrbitElem;
      r->startTime = start, r->stopTime = stop, r->epoch = epoch;
      r->timeStep = step;
      // Set only for a new set; a copied one keeps its own granularity and number of passes.
      if (!same) r->orbitGranularity = step, r->numberOfPasses = 1;
      r->perigeeRad = c.rp, r->eccentricity = c.e, r->inclination = c.i;
      r->raan = Wrap(c.node), r->argOfPerigee = Wrap(c.w), r->trueAnomaly = Wrap(c.nu);
      // The size, period and anomaly fields repeat one orbit in several forms. They all come from
      // the same c and s, and must be written together so that they cannot disagree.
      r->semiMajorAxis = s.a, r->apogeeRad = s.ra, r->period = s.period,
      r->meanMotion = s.meanMotion;
      // With R at 6378, a perigee radius of 6878 gives an altitude of 500. An open orbit has ra of
      // 0, and the test keeps its apogee altitude at 0 instead of -R.
      r->perigeeAlt = c.rp - R, r->apogeeAlt = s.ra > 0 ? s.ra - R : 0;
      r->meanAnomaly = Wrap(s.meanAnomaly);
      r->sizeShapeType = QO_VE_SIZE_SMAECC, r->ascNodeType = 1, r->anomalyType = 0;
      r->displayCoordType = 4, r->displayCoordSys = system;
      return reinterpret_cast<QoWord>(r);
    }
    case SetKind::LongTerm: {
      QoTTolvikConfig* r;
      // As with the analytic set, a copy keeps the force-model settings that the form does not
      // show, and the defaults below are for a new set only.
      if (same) {
        r = new QoTTolvikConfig(*static_cast<const QoTTolvikConfig*>(v->path.propData));
      } else {  // a new predictor set: the zonal field, no drag or radiation pressure
        r = new QoTTolvikConfig;
        r->MaxDegree = 2;
        r->DragCoefficient = 2.2, r->SRPCoefficient = 1.0;
        r->DisplayCoordType = 4;
      }
      r->StartTime = start, r->StopTime = stop, r->EphemEpoch = epoch;
      r->TimeStep = step;
      r->RadiusOfPerigee = c.rp, r->Eccentricity = c.e, r->Inclination = c.i;
      r->RightAscension = Wrap(c.node), r->ArgOfPerigee = Wrap(c.w), r->TrueAnomaly = Wrap(c.nu);
      r->SemiMajorAxis = s.a, r->RadiusOfApogee = s.ra, r->PeriodOfOrbit = s.period,
      r->MeanMotion = s.meanMotion;
      r->AltitudeOfPerigee = c.rp - R, r->AltitudeOfApogee = s.ra > 0 ? s.ra - R : 0;
      r->MeanAnomaly = Wrap(s.meanAnomaly);
      r->SizeShapeType = QO_VE_SIZE_SMAECC, r->AscenNodeType = 1, r->AnomalyType = 0;
      r->DisplayCoordSys = system;
      return reinterpret_cast<QoWord>(r);
    }
    case SetKind::Precision: {
      auto* r = same ? new QoTVorlConfig(*static_cast<const QoTVorlConfig*>(v->path.propData))
                     : new QoTVorlConfig;
      r->StartTime = start, r->StopTime = stop, r->EphemEpoch = epoch;
      r->TimeStep = step;
      // Written in J2000 whatever system the form shows. Present reads these six back as J2000,
      // and DisplayCoordSys only records the system to show them in.
      r->X = j2000[0], r->Y = j2000[1], r->Z = j2000[2];
      r->VX = j2000[3], r->VY = j2000[4], r->VZ = j2000[5];
      r->DisplayCoordSys = system;
      return reinterpret_cast<QoWord>(r);
    }
  }
  return 0;
}

// ---- the read-only sub-panels: an element-set path (MSGP4 and ExternalMSGP4: the set's
// epoch and mean elements) and an ephemeris-file path (PyxExternal: its file and format).
// The page cannot make either (the TLE commands and tools and SETSTATEFILE do); it shows
// what the vehicle's path holds and leaves it as it is.
enum class ViewKind { ElementSet, EphemerisFile };
// Any entry other than PyxExternal, and also a null one, counts as an element set.
ViewKind ViewOf(const QoTUiVePropEntry* entry) {
  return entry && RowName(entry->name) == "PyxExternal" ? ViewKind::EphemerisFile
                                                        : ViewKind::ElementSet;
}

// Shown with as many decimals as the element set's own columns hold.
void ReadOnlyRow(QoTUiOrbStateForm& f, int32_t r, const char* label, int32_t dim, double value,
                 int32_t decimals) {
  // SetRow does not touch the format or the editable flag, so both are set after it.
  SetRow(f, r, label, dim, value);
  f.row[r].style = QO_UI_FMT_FIXED;
  f.row[r].precision = decimals;
  f.row[r].editable = 0;
}
void ReadOnlyText(QoTUiOrbStateForm& f, int32_t r, const char* label, const std::string& text) {
  f.rowLabel[r].text = label;
  f.rowLabel[r].state.refresh = 1;
  f.row[r].label = f.row[r].name = label;
  // Switches the row from number to text, which is why SetRow, made for numbers, is not used here.
  f.row[r].valueKind = QO_UI_EDIT_TEXT;
  f.row[r].dimension = kPlain;
  f.row[r].units = nullptr;
  f.row[r].text = text;
  f.row[r].editable = 0;
  f.row[r].state.refresh = 1;
}

// The first element set of the path (its sets sorted by epoch), else the one it holds.
const QoTMsgp4Elem* FirstSet(const QoTVehicle* v, int32_t& count) {
  // The result is borrowed from the path and may be null. The count is 0 when the set comes from
  // propData and not from the list.
  QoErr e = 0;
  count = v->path.elemSets ? QoUtListNumEntries(v->path.elemSets, e) : 0;
  if (count > 0)
    return static_cast<const QoTMsgp4Elem*>(QoUtListGetNthEntry(1, v->path.elemSets, e));
  return static_cast<const QoTMsgp4Elem*>(v->path.propData);
}

QoWord ViewInitH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiVeOrb*>(arg);
  QoTVehicle* v = Vehicle(data);
  if (!path || !p || !v || !p->entry) return err = QO_ERR_NULL_ARG, 0;
  if (!p->form) {
    p->form = QoUiVeOrbStateFormInit(path, p->units, err);
    if (!p->form) return 0;
  }
  QoTUiOrbStateForm& f = *p->form;
  // Done before the early returns below, so the rows are locked even in a panel that has nothing
  // to show.
  for (int32_t r = 0; r < QO_UI_ORB_ROWS; ++r) f.row[r].editable = 0;
  f.epoch.editable = 0;
  // propData then belongs to another propagator and must not be cast to the types used below, so
  // the panel gets only its title.
  if (!p->isCurrent) {
    f.group.text = ViewOf(p->entry) == ViewKind::ElementSet ? "Element Set" : "Ephemeris File";
    return 0;
  }
  if (ViewOf(p->entry) == ViewKind::EphemerisFile) {
    const auto* x = static_cast<const QoTVeExtEphem*>(v->path.propData);
    f.group.text = "Ephemeris File";
    ReadOnlyText(f, 0, "File", x ? x->fileName : "");
    ReadOnlyText(f, 1, "Format", x ? x->format : "");
    return 0;
  }
  int32_t count = 0;
  const QoTMsgp4Elem* set = FirstSet(v, count);
  if (!set) return 0;
  // propName cannot be null here: isCurrent is true only when IsPathProp found a name on the path.
  const bool external = std::string(v->path.propName) == "ExternalMSGP4";
  // With three sets for number 12345 the title reads "Element Set 12345, first of 3"; a single set
  // has no such ending.
  f.group.text = "Element Set " + set->sscNumber +
                 (external ? " (" + set->externalFile + ")" : "") +
                 (count > 1 ? ", first of " + std::to_string(count) : "");
  QoErr ee = 0;
  // A stored epoch of 0 counts as not yet worked out, and the epoch is then computed from the set.
  // If that fails, the field shows 0.
  const double epoch = set->epochSec != 0 ? set->epochSec : QoVeMsgp4EpochSec(set, ee);
  f.epoch.value = ee ? 0 : epoch;
  constexpr double kRad = M_PI / 180.0;
  // The set holds degrees while angle rows hold radians, as the classical rows do: 51.6 becomes
  // about 0.9006.
  ReadOnlyRow(f, 0, "Inclination", kAngle, set->inclination * kRad, 4);
  ReadOnlyRow(f, 1, "RAAN", kAngle, set->raan * kRad, 4);
  ReadOnlyRow(f, 2, "Eccentricity", kPlain, set->eccentricity, 7);
  ReadOnlyRow(f, 3, "Arg of Perigee", kAngle, set->argOfPerigee * kRad, 4);
  ReadOnlyRow(f, 4, "Mean Anomaly", kAngle, set->meanAnomaly * kRad, 4);
  ReadOnlyRow(f, 5, "Mean Motion (rev/day)", kPlain, set->meanMotion, 8);
  if (set->timeStep > 0) p->step.value = set->timeStep;
  return 0;
}

// These three edits belong to the page and are shared by all panels, so a panel that locks them
// must unlock them when it is hidden.
void SpanEditable(QoTUiVeOrb* p, int32_t on) {
  for (QoTUiEdit* t : {&p->start, &p->stop, &p->step}) {
    t->editable = on;
    t->state.refresh = 1;
  }
}

// Shows the whole form first and then hides what a read-only panel does not use, so the order of
// the two steps matters.
QoWord ViewShowH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiVeOrb*>(arg);
  if (!p || !p->form) return 0;
  QoTUiOrbStateForm& f = *p->form;
  const bool set = ViewOf(p->entry) == ViewKind::ElementSet;
  QoUiVeOrbStateFormShow(&f, 1);
  // the set's own epoch; no system or element type to choose
  for (QoTUiWidgetState* st :
       {&f.systemLabel.state, &f.coordSystem.state, &f.typeLabel.state, &f.elementType.state})
    st->shown = 0;
  f.epochLabel.state.shown = f.epoch.state.shown = set && p->isCurrent;
  for (int32_t r = 0; r < QO_UI_ORB_ROWS; ++r) {
    // An ephemeris file uses just the first two rows, File and Format, while an element set uses
    // all of them. A panel that is not the vehicle's own shows no rows.
    const bool used = p->isCurrent && (set || r < 2);
    f.rowLabel[r].state.shown = f.row[r].state.shown = used;
    f.rowLabel[r].state.refresh = f.row[r].state.refresh = 1;
  }
  SpanEditable(p, 0);  // the path keeps its own span
  return 0;
}

QoWord ViewHideH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiVeOrb*>(arg);
  if (!p || !p->form) return 0;
  QoUiVeOrbStateFormShow(p->form, 0);
  QoUiOrbStateFormShowRows(p->form, 0);
  // Without this, an editable panel chosen next would be left with a locked span.
  SpanEditable(p, 1);
  return 0;
}

// The vehicle's own path is valid as it stands; choosing one of these entries for a vehicle that
// does not already use it is refused with a pointer to the command that can do it.
QoWord ViewVerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = reinterpret_cast<QoTUiVeOrb*>(arg);
  if (!p || p->isCurrent) return 0;
  if (ViewOf(p->entry) == ViewKind::EphemerisFile)
    return reinterpret_cast<QoWord>(Msg(
        {"This page cannot give the vehicle an ephemeris file:", "use the SETSTATEFILE command."}));
  return reinterpret_cast<QoWord>(Msg({"This page cannot give the satellite an element set:",
                                       "use the Load TLE tool or the TLEFILELOAD command."}));
}

// Nothing to install: the path stays as it is.
QoWord ViewApplyH(const char*, QoWord, QoWord, QoErr& err) {
  // The null result makes OrbApply stop before it installs data or propagates.
  err = 0;
  return 0;
}

// The form itself the orbit page frees.
QoWord SetFreeH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

constexpr char kHelpOrbit[] = "Orbit_Properties_of_a_Satellite";

using BasicOrbitRows = qouipage::PageRows<"BasicOrbit">;
// SubSend finds these rows by joined name, so the name given to a panel must match the page's
// entry name letter for letter, not the registry row name. A new propagator needs an entry from
// the source as well as a panel here.
const QoTMethod kMethods[] = {
    BasicOrbitRows::Layout<OrbLayout>(),
    BasicOrbitRows::Init(OrbInit),
    BasicOrbitRows::Verify(OrbVerify),
    BasicOrbitRows::Apply(OrbApply),
    BasicOrbitRows::Free(OrbFree),
    BasicOrbitRows::Help<kHelpOrbit>(),
    // the shared orbit-state form's layout
    {"UiLayoutKelm", FormLayoutH, 0},
// a sub-panel's seven rows: the editable element-set panels (Set) and the read-only ones (View)
#define QO_UI_ORB_PANEL(name, kind)                                             \
  {"UiLayout" name, FormLayoutH, 0}, {"UiInit" name, kind##InitH, 0},           \
      {"UiSet" name, kind##ShowH, 0}, {"UiUnset" name, kind##HideH, 0},         \
      {"UiVerify" name, kind##VerifyH, 0}, {"UiApply" name, kind##ApplyH, 0}, { \
    "UiFree" name, SetFreeH, 0                                                  \
  }
    QO_UI_ORB_PANEL("TwoBody", Set),
    QO_UI_ORB_PANEL("J2Perturbation", Set),
    QO_UI_ORB_PANEL("J4Perturbation", Set),
    QO_UI_ORB_PANEL("Tolvik", Set),
    QO_UI_ORB_PANEL("Vorl", Set),
    QO_UI_ORB_PANEL("MSGP4", View),
    QO_UI_ORB_PANEL("PyxExternal", View),
#undef QO_UI_ORB_PANEL
};

}  // namespace

// Has to be set before a page opens, since OrbInit asks for the entries once and an open page
// keeps what it got.
void QoUiVeOrbSetPropagatorSource(QoTUiVePropSource source) { Source() = source; }

// ---- the orbit-state form
QoTUiOrbStateForm* QoUiVeOrbStateFormInit(const char* vehiclePath, QoTList* units, QoErr& err) {
  // The caller owns the returned form and releases it with QoUiVeOrbStateFormFree. It comes back
  // hidden, with its rows labelled; the unit set and the central body are borrowed.
  err = 0;
  if (!vehiclePath) return err = QO_ERR_NULL_ARG, nullptr;
  QoErr e = 0;
  auto* v = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(vehiclePath, e));
  if (e || !v) return err = e ? e : QO_ERR_NULL_ARG, nullptr;
  auto* f = new QoTUiOrbStateForm;
  f->path = vehiclePath;
  f->units = units;
  f->cb = v->path.ephem.cb;
  // Zero when there is no central body, which shuts off classical elements throughout the form.
  f->mu = f->cb ? f->cb->Gm : 0;
  f->epochLabel.text = "Epoch:";
  f->epoch.name = "Epoch";
  f->epoch.dimension = kDate;
  f->epoch.units = units;
  if (v->path.ephem.available) f->epoch.value = v->path.ephem.available->start;
  f->systemLabel.text = "Coord System:";
  f->typeLabel.text = "Element Type:";
  std::vector<std::string> types;
  // A type without a name still gets an empty item, so that positions keep matching kElementTypes
  // when the codes are filled in below.
  for (int32_t t : kElementTypes) types.push_back(QoAsElmTypeName(t) ? QoAsElmTypeName(t) : "");
  QoUiChoiceInit(&f->elementType, types, 0);
  for (size_t i = 0; i < std::size(kElementTypes); ++i)
    f->elementType.items[i].value = kElementTypes[i];
  // This handler expects the form itself. OrbInit replaces it with FormTypeSwitch, because on the
  // page the callback is given the page block.
  f->elementType.change = QoUiOrbStateFormTypeSwitch;
  if (f->cb) {
    QoTList* systems = QoAsCoordSysListForType(f->cb, QO_AS_ELM_CARTESIAN, e);
    if (systems && !e) {
      QoUtListIterate(systems, e);
      while (auto* s = static_cast<QoTAsCoordSys*>(QoUtListNextEntry(systems, e)))
        f->coordSystem.items.push_back({s->name ? s->name : "", s->code, 0});
    }
    QoErr de = 0;
    // Deleted even when the call reported an error. SystemOf later looks systems up in the body's
    // own list and not in this one.
    if (systems) QoUtListDelete(systems, de);
  }
  // The selection is on Cartesian at this point, so this gives row 0 the label "X", from which the
  // type switch tells what the rows hold.
  QoUiOrbStateFormRefresh(f, e);
  ShowAll(*f, 0);
  QoUiOrbStateFormShowRows(f, 0);
  return f;
}

void QoUiVeOrbStateFormFree(QoTUiOrbStateForm* form) { delete form; }

// Keeps what the rows show, not f.state, because edits reach the rows first and the state only on
// a read.
void QoUiOrbStateFormKeepShown(QoTUiOrbStateForm* form) {
  if (!form) return;
  for (int32_t r = 0; r < QO_UI_ORB_ROWS; ++r) form->shownRows[r] = form->row[r].value;
  form->shownEpoch = form->epoch.value;
  form->shownSystem = form->coordSystem.selected;
  form->shownType = form->elementType.selected;
}

bool QoUiOrbStateFormUntouched(const QoTUiOrbStateForm* form) {
  // A panel without a form has nothing that could have been edited.
  if (!form) return true;
  for (int32_t r = 0; r < QO_UI_ORB_ROWS; ++r)
    if (form->row[r].value != form->shownRows[r]) return false;
  return form->epoch.value == form->shownEpoch && form->coordSystem.selected == form->shownSystem &&
         form->elementType.selected == form->shownType;
}

void QoUiVeOrbStateFormShow(QoTUiOrbStateForm* form, int32_t on) {
  if (!form) return;
  form->shown = on;
  ShowAll(*form, on);
}

void QoUiOrbStateFormShowRows(QoTUiOrbStateForm* form, int32_t on) {
  if (!form) return;
  form->rowsShown = on;
  for (int32_t r = 0; r < QO_UI_ORB_ROWS; ++r) {
    form->rowLabel[r].state.shown = on;
    form->rowLabel[r].state.refresh = 1;
    form->row[r].state.shown = on;
    form->row[r].state.refresh = 1;
  }
}

// Writes the rows from f.state and leaves the state alone; QoUiOrbStateFormRead goes the other
// way. On an error the rows keep what they showed before.
void QoUiOrbStateFormRefresh(QoTUiOrbStateForm* form, QoErr& err) {
  err = 0;
  if (!form) return void(err = QO_ERR_NULL_ARG);
  QoTUiOrbStateForm& f = *form;
  switch (SelectedType(f)) {
    case QO_AS_ELM_CARTESIAN: {
      static const char* const kLabels[] = {"X", "Y", "Z", "Vx", "Vy", "Vz"};
      for (int32_t r = 0; r < 3; ++r) SetRow(f, r, kLabels[r], kDist, f.state[r]);
      for (int32_t r = 3; r < 6; ++r) SetRow(f, r, kLabels[r], kSpeed, f.state[r]);
      return;
    }
    case QO_AS_ELM_CLASSICAL: {
      if (!(f.mu > 0)) return void(err = QO_ORB_ERR_NOT_CONVERTED);
      QoTAsClassical c{};
      QoAsCartToClassical(f.state, f.state + 3, f.mu, &c, err);
      if (err) return;
      // the semi-major axis is undefined for a parabola: its periapsis radius is shown instead
      if (c.e == 1.0)
        SetRow(f, 0, "Periapsis Radius", kDist, c.rp);
      else
        SetRow(f, 0, "Semi-major Axis", kDist, c.rp / (1.0 - c.e));
      SetRow(f, 1, "Eccentricity", kPlain, c.e);
      SetRow(f, 2, "Inclination", kAngle, c.i);
      // Node and argument of perigee are brought into one positive turn for display; the true
      // anomaly is shown as the conversion gives it.
      SetRow(f, 3, "RAAN", kAngle, std::fmod(std::fmod(c.node, kTwoPi) + kTwoPi, kTwoPi));
      SetRow(f, 4, "Arg of Perigee", kAngle, std::fmod(std::fmod(c.w, kTwoPi) + kTwoPi, kTwoPi));
      SetRow(f, 5, "True Anomaly", kAngle, c.nu);
      return;
    }
    default:
      err = QO_ORB_ERR_NOT_CONVERTED;
  }
}

// Edits do not reach f.state until this runs, so it has to come before anything that uses the
// state.
void QoUiOrbStateFormRead(QoTUiOrbStateForm* form, QoErr& err) {
  err = 0;
  if (!form) return void(err = QO_ERR_NULL_ARG);
  QoTUiOrbStateForm& f = *form;
  switch (SelectedType(f)) {
    case QO_AS_ELM_CARTESIAN:
      for (int32_t r = 0; r < 6; ++r) f.state[r] = f.row[r].value;
      return;
    case QO_AS_ELM_CLASSICAL: {
      if (!(f.mu > 0)) return void(err = QO_ORB_ERR_NOT_CONVERTED);
      QoTAsClassical c{};
      c.e = f.row[1].value;
      // Undoes the semi-major axis shown by the refresh, with the label telling a parabola apart.
      // A hyperbola works too: periapsis 8400 with eccentricity 1.2 is shown as 8400 / -0.2 =
      // -42000, and -42000 * -0.2 gives 8400 again.
      c.rp =
          f.rowLabel[0].text == "Periapsis Radius" ? f.row[0].value : f.row[0].value * (1.0 - c.e);
      c.i = f.row[2].value;
      c.node = f.row[3].value;
      c.w = f.row[4].value;
      c.nu = f.row[5].value;
      // Converted into temporaries first, so a failed conversion leaves the form's state as it
      // was.
      double pos[3], vel[3];
      QoAsClassicalToCart(&c, f.mu, pos, vel, nullptr, err);
      if (err) return;
      for (int32_t k = 0; k < 3; ++k) {
        f.state[k] = pos[k];
        f.state[3 + k] = vel[k];
      }
      return;
    }
    default:
      err = QO_ORB_ERR_NOT_CONVERTED;
  }
}

int32_t QoUiOrbStateFormTypeSwitch(void* form) {
  auto* f = static_cast<QoTUiOrbStateForm*>(form);
  if (!f) return 0;
  // the rows still hold the former type's values: read them with the former labels
  const int32_t now = f->elementType.selected;
  // The choice has already moved to the new type, so the former one is worked out from the label
  // of row 0: "X" means Cartesian, anything else means classical.
  int32_t former = -1;
  for (size_t i = 0; i < f->elementType.items.size(); ++i) {
    const bool cart = f->elementType.items[i].value == QO_AS_ELM_CARTESIAN;
    if (cart == (f->rowLabel[0].text == "X")) former = static_cast<int32_t>(i);
  }
  QoErr e = 0;
  if (former >= 0) {
    // QoUiOrbStateFormRead goes by the selection, so the former type is put back just for the
    // read.
    f->elementType.selected = former;
    QoUiOrbStateFormRead(f, e);
    f->elementType.selected = now;
  }
  if (e) return 0;
  QoUiOrbStateFormRefresh(f, e);
  return 0;
}

// Choosing the panel already on view does nothing. Hidden panels keep their forms and typed
// values, so switching away and back loses no edits.
int32_t QoUiVeOrbSwitch(void* block) {
  auto* p = static_cast<QoTUiVeOrb*>(block);
  if (!p) return 0;
  const size_t i = Selected(p);
  if (i >= p->entries.size() || static_cast<int32_t>(i) == p->current) return 0;
  QoErr e = 0;
  // The old panel is hidden before the new one is shown. In the other order, a read-only panel's
  // hide would unlock the span that another read-only panel had just locked.
  if (p->current >= 0) SubSend(p, "UiUnset", static_cast<size_t>(p->current), e);
  SubSend(p, "UiSet", i, e);
  p->current = static_cast<int32_t>(i);
  return 0;
}

const QoTMethod* QoUiVeOrbMethods(int32_t* count) {
  // The count is optional. The table is static, so the caller must not free it.
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
