/*
 * Runs a vehicle's orbit page: a propagator choice, a time span and a step at the top, and one
 * sub-panel per propagator that the page reaches through messages named verb plus propagator name.
 * OrbInit makes the block and has each sub-panel build its form, OrbDialogInit has each bind its
 * widgets, and QoUiVeOrbSwitch swaps the sub-panel in view. OrbVerify and OrbApply pass their work
 * to the selected sub-panel, while OrbFree goes through all of them. The other half is an
 * orbit-state form for sub-panels to share: it keeps a Cartesian state and shows it in rows as
 * Cartesian or classical elements, converting both ways.
 */
#include "ui/pages/objects/QoUiVeOrb.h"

#include <cmath>
#include <iterator>

#include "astro/bodies/QoAsCentBody.h"
#include "astro/orbits/QoAsConvElm.h"
#include "core/QoUtList.h"
#include "objects/vehicles/QoVePath.h"
#include "objects/vehicles/QoVeRegistry.h"
#include "objects/vehicles/QoVehicle.h"
#include "ui/pages/QoUiPageFramework.h"
#include "ui/pages/QoUiPageRecord.h"
#include "ui/pages/QoUiWidgetList.h"
#include "ui/pages/objects/QoUiObjUtil.h"

namespace {

constexpr int32_t kDist = 0, kTime = 1, kDate = 2, kAngle = 3, kSpeed = 4, kPlain = 6;
// QoUiVeOrbStateFormInit builds the choice's items from this table by index, so its order is the
// order the user sees.
constexpr int32_t kElementTypes[] = {QO_AS_ELM_CARTESIAN, QO_AS_ELM_CLASSICAL};
constexpr double kTwoPi = 2.0 * M_PI;

// Null until QoUiVeOrbSetPropagatorSource is called; OrbInit then leaves the page without entries.
QoTUiVePropSource& Source() {
  static QoTUiVePropSource s = nullptr;
  return s;
}

// Argument of the UiLayout messages to the sub-panels. It lives on OrbDialogInit's stack, so a
// handler may use it only during the call.
struct LayoutArg {
  CQoPropertyPage* page;
  QoTUiVeOrb* block;
};

struct Binder {
  CQoPropertyPage* page;
  Binder& operator()(int32_t kind, void* desc, const char* caption = "") {
    page->Bind(static_cast<uint32_t>(kind), desc, caption);
    return *this;
  }
};

// Leaves the element rows alone: QoUiOrbStateFormShowRows turns those on and off separately.
void ShowAll(QoTUiOrbStateForm& f, int32_t on) {
  for (QoTUiWidgetState* s : {&f.group.state, &f.epochLabel.state, &f.epoch.state, &f.systemLabel.state,
                              &f.coordSystem.state, &f.typeLabel.state, &f.elementType.state}) {
    s->shown = on;
    s->refresh = 1;
  }
  // The extra button appears only once it has been given a caption.
  f.extra.state.shown = on && !f.extra.label.empty();
  f.extra.state.refresh = 1;
}

// Answers the element type code stored in the selected item, not the item's position, and -1 when
// the selection lies outside the items.
int32_t SelectedType(const QoTUiOrbStateForm& f) {
  const int32_t i = f.elementType.selected;
  if (i < 0 || static_cast<size_t>(i) >= f.elementType.items.size()) return -1;
  return f.elementType.items[static_cast<size_t>(i)].value;
}

// Refills one row in place. The label is more than display text: QoUiOrbStateFormRead and
// QoUiOrbStateFormTypeSwitch look at row 0's label to learn what the rows hold, so a changed
// wording must be changed there too.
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

// Binds the form that OrbDialogInit made current in the block. A sub-panel that made no form gets
// no widgets and no error.
QoWord FormLayoutH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<LayoutArg*>(arg);
  if (!a || !a->page || !a->block || !a->block->form) return 0;
  QoTUiOrbStateForm& f = *a->block->form;
  Binder b{a->page};
  b(QO_UI_GROUP, &f.group, "Orbit State")(QO_UI_STATIC, &f.epochLabel)(QO_UI_EDIT, &f.epoch)(
      QO_UI_STATIC, &f.systemLabel)(QO_UI_CHOICE, &f.coordSystem)(QO_UI_STATIC, &f.typeLabel)(
      QO_UI_CHOICE, &f.elementType);
  // Every row is bound whatever the element type, because a change of type only rewrites labels,
  // units and values.
  for (int32_t r = 0; r < QO_UI_ORB_ROWS; ++r) b(QO_UI_STATIC, &f.rowLabel[r])(QO_UI_EDIT, &f.row[r]);
  b(QO_UI_DIALOG_BUTTON, &f.extra);
  return 0;
}

// Sends verb + the entry's name, the entry's registry entry and form current.
QoWord SubSend(QoTUiVeOrb* p, const char* verb, size_t i, QoErr& err) {
  err = 0;
  if (!p || i >= p->entries.size()) return 0;
  // Handlers find their entry and form through the block, so these are set before the message goes
  // out. They stay set afterwards.
  p->entry = &p->entries[i];
  p->form = i < p->forms.size() ? p->forms[i] : nullptr;
  // Tells the handler whether the vehicle's path already uses this propagator; the match is by
  // name.
  p->isCurrent = p->vehicle && p->vehicle->path.propName && p->entries[i].name == p->vehicle->path.propName;
  // With the verb "UiInit" and an entry named TwoBody the message is "UiInitTwoBody".
  const std::string msg = std::string(verb) + p->entries[i].name;
  const QoWord r = ExecFirst(p->path.c_str(), QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(p), err);
  if (i < p->forms.size()) p->forms[i] = p->form;  // "UiInit" and "UiFree" change it
  return r;
}

// No selection becomes entries.size(), one past the last index, so the callers' single range check
// covers both a missing and an outdated selection.
size_t Selected(const QoTUiVeOrb* p) {
  const int32_t i = p->propagator.selected;
  return i < 0 ? p->entries.size() : static_cast<size_t>(i);
}

// The lines sit in one static object: the pointer outlives the call, but the next message
// overwrites what it shows.
const QoTUiMsgLines* Msg(std::initializer_list<std::string> lines) {
  static QoTUiMsgLines keep;
  keep.kind = 0;
  keep.lines.assign(lines.begin(), lines.end());
  return &keep;
}

// ---- the page
QoWord OrbInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* v = reinterpret_cast<QoTVehicle*>(data);
  if (!path || !v) return err = QO_ERR_NULL_ARG, 0;
  auto* p = new QoTUiVeOrb;
  p->path = path;
  p->vehicle = v;
  p->units = QoUiObjUnitSet(path);
  QoErr e = 0;
  const char* cls = QoUtGetClassNameText(path, e);
  if (Source() && cls && !e) p->entries = Source()(cls);
  // forms runs parallel to entries: forms[i] belongs to entries[i], and null means that the
  // sub-panel has made none.
  p->forms.assign(p->entries.size(), nullptr);
  p->propLabel.text = "Propagator:";
  std::vector<std::string> names;
  for (const QoTUiVePropEntry& en : p->entries) names.push_back(en.name);
  QoUiChoiceInit(&p->propagator, names, 0);
  p->propagator.change = QoUiVeOrbSwitch;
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
  p->step.value = 60.0;
  // Preselects the vehicle's own propagator if the source offers it; otherwise the selection made
  // by QoUiChoiceInit stands.
  for (size_t i = 0; i < p->entries.size(); ++i)
    if (v->path.propName && p->entries[i].name == v->path.propName) p->propagator.selected = static_cast<int32_t>(i);
  // every sub-panel makes its block, then the vehicle's own is set
  for (size_t i = 0; i < p->entries.size(); ++i) {
    // The error is dropped so that one failing sub-panel does not keep the others from being made.
    SubSend(p, "UiInit", i, e);
    e = 0;
  }
  // Has to follow the loop, since it sends "UiSet" to the selected sub-panel, which may need the
  // form it has just made.
  QoUiVeOrbSwitch(p);
  return qouipage::Record(p);
}

// Answers 0 for a valid page, else the message lines to show. The page's own fields are checked
// before the sub-panel is asked.
QoWord OrbVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = qouipage::Block<QoTUiVeOrb>(arg);
  if (!p) return 0;
  // A stop equal to the start passes.
  if (p->stop.value < p->start.value)
    return reinterpret_cast<QoWord>(Msg({"Stop time must not be before start time"}));
  if (p->step.value <= 0) return reinterpret_cast<QoWord>(Msg({"Step size must be greater than zero"}));
  const size_t i = Selected(p);
  if (i >= p->entries.size()) return 0;
  QoErr e = 0;  // a sub-panel without a verify of its own is valid
  const QoWord m = SubSend(p, "UiVerify", i, e);
  return e ? 0 : m;
}

// The sub-panel turns its widgets into propagator data, the path takes that data over, and the
// orbit is then propagated with it. The answer is 0 on failure or when nothing changed, otherwise
// the update flags.
QoWord OrbApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = qouipage::Block<QoTUiVeOrb>(arg);
  auto* v = reinterpret_cast<QoTVehicle*>(data);
  if (!path || !p || !v) return err = QO_ERR_NULL_ARG, 0;
  const size_t i = Selected(p);
  if (i >= p->entries.size()) return 0;
  const std::string name = p->entries[i].name;
  QoErr ae = 0;
  void* nd = reinterpret_cast<void*>(SubSend(p, "UiApply", i, ae));
  if (ae || !nd) return 0;  // nothing changed, the user declined, or no sub-panel
  // A path that has no kind yet is treated as an orbit.
  const QoVePathKind kind = v->path.kind ? v->path.kind : QO_VE_PATH_ORBIT;
  QoVePathSetProp(&v->path, kind, name.c_str(), nd, 1, err);  // the path owns the data now
  if (err) {
    QoUiObjInfo({"Unable to give " + std::string(path) + " the propagator " + name + ":",
                 "the propagator data could not be installed."});
    return 0;
  }
  // SubSend worked this out before the path took the new propagator, so it is brought up to date
  // by hand.
  p->isCurrent = 1;
  // The propagator is already installed at this point; a failure here is reported but does not
  // bring the former one back.
  QoVePathPropagate(&v->path, nullptr, kind, name.c_str(), err);
  if (err) {
    QoUiObjInfo({"Unable to propagate " + std::string(path) + " with " + name + ":",
                 "the propagator reported error " + std::to_string(err) + "."});
    return 0;
  }
  return static_cast<QoWord>(QoUiUpdRefNotify(2) | QoUiUpdDrawGfx | QoUiUpdGfx);
}

QoWord OrbFree(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  auto* p = qouipage::Block<QoTUiVeOrb>(arg);
  if (p) {
    for (size_t i = 0; i < p->entries.size(); ++i) {
      QoErr e = 0;
      // SubSend copies p->form back into forms[i] after the call. A handler that frees its form
      // must therefore null p->form, because whatever is left in forms[i] is deleted next.
      SubSend(p, "UiFree", i, e);
      // a sub-panel that leaves its form behind has it freed here
      QoUiVeOrbStateFormFree(p->forms[i]);
      p->forms[i] = nullptr;
    }
    delete p;
  }
  // The block was reached through the record, so the record goes last.
  delete rec;
  return 0;
}

// Binds each sub-panel's widgets after the page's own, in entry order. It sends the messages
// itself because SubSend would pass the block where the handlers expect a LayoutArg, so it also
// sets entry and form for each one.
void OrbDialogInit(CQoPropertyPage* page, const char*, void* valueBlock) {
  auto* p = static_cast<QoTUiVeOrb*>(valueBlock);
  if (!p) return;
  const QoTUiVePropEntry* keepEntry = p->entry;
  QoTUiOrbStateForm* keepForm = p->form;
  const int32_t keepCurrent = p->isCurrent;
  for (size_t i = 0; i < p->entries.size(); ++i) {
    p->entry = &p->entries[i];
    p->form = p->forms[i];
    LayoutArg a{page, p};
    QoErr e = 0;
    const std::string msg = "UiLayout" + p->entries[i].name;
    ExecFirst(p->path.c_str(), QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(&a), e);
  }
  // Puts back the sub-panel that was current, or later handlers would see the last entry's form.
  p->entry = keepEntry;
  p->form = keepForm;
  p->isCurrent = keepCurrent;
}

// Built on the first call and shared by every page of this kind, which is why the bindings hold
// offsets into the block and not addresses.
const QoTUiLayout& OrbLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    // each control its own identifier: the sub-panels' controls follow from 6 on
    x.bindings.push_back({QO_UI_STATIC, 1, 1, qouipage::At(offsetof(QoTUiVeOrb, propLabel)), ""});
    x.bindings.push_back({QO_UI_CHOICE, 2, 1, qouipage::At(offsetof(QoTUiVeOrb, propagator)), ""});
    x.bindings.push_back({QO_UI_EDIT, 3, 1, qouipage::At(offsetof(QoTUiVeOrb, start)), "Start Time:"});
    x.bindings.push_back({QO_UI_EDIT, 4, 1, qouipage::At(offsetof(QoTUiVeOrb, stop)), "Stop Time:"});
    x.bindings.push_back({QO_UI_EDIT, 5, 1, qouipage::At(offsetof(QoTUiVeOrb, step)), "Step Size:"});
    x.dialogInit = OrbDialogInit;
    return x;
  }();
  return l;
}

constexpr char kHelpOrbit[] = "Orbit_Properties_of_a_Satellite";

// The names must match what SubSend and OrbDialogInit put together. A propagator that uses the
// shared form needs its "UiLayout" message mapped to FormLayoutH.
const QoTMethod kMethods[] = {
    {"UiLayoutBasicOrbit", qouipage::LayoutH<OrbLayout>, 0},
    {"UiInitBasicOrbit", OrbInit, 0},
    {"UiVerifyBasicOrbit", OrbVerify, 0},
    {"UiApplyBasicOrbit", OrbApply, 0},
    {"UiFreeBasicOrbit", OrbFree, 0},
    {"UiHelpBasicOrbit", qouipage::HelpH<kHelpOrbit>, 0},
    // the shared orbit-state form's layout
    {"UiLayoutKelm", FormLayoutH, 0},
    {"UiLayoutTwoBody", FormLayoutH, 0},
    {"UiLayoutJ2Perturbation", FormLayoutH, 0},
    {"UiLayoutJ4Perturbation", FormLayoutH, 0},
    {"UiLayoutTolvik", FormLayoutH, 0},
    {"UiLayoutVorl", FormLayoutH, 0},
};

}  // namespace

// OrbInit asks the source once per page, so a new source affects only pages opened afterwards.
void QoUiVeOrbSetPropagatorSource(QoTUiVePropSource source) { Source() = source; }

// ---- the orbit-state form
QoTUiOrbStateForm* QoUiVeOrbStateFormInit(const char* vehiclePath, QoTList* units, QoErr& err) {
  err = 0;
  if (!vehiclePath) return err = QO_ERR_NULL_ARG, nullptr;
  QoErr e = 0;
  auto* v = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(vehiclePath, e));
  if (e || !v) return err = e ? e : QO_ERR_NULL_ARG, nullptr;
  // The caller owns the form and releases it with QoUiVeOrbStateFormFree. The unit set is kept by
  // pointer and must outlive the form.
  auto* f = new QoTUiOrbStateForm;
  f->path = vehiclePath;
  f->units = units;
  f->cb = v->path.ephem.cb;
  // Without a central body mu is 0, and the form then refuses classical elements.
  f->mu = f->cb ? f->cb->Gm : 0;
  f->epochLabel.text = "Epoch:";
  f->epoch.name = "Epoch";
  f->epoch.dimension = kDate;
  f->epoch.units = units;
  if (v->path.ephem.available) f->epoch.value = v->path.ephem.available->start;
  f->systemLabel.text = "Coord System:";
  f->typeLabel.text = "Element Type:";
  std::vector<std::string> types;
  for (int32_t t : kElementTypes) types.push_back(QoAsElmTypeName(t) ? QoAsElmTypeName(t) : "");
  QoUiChoiceInit(&f->elementType, types, 0);
  // QoUiChoiceInit received only the names; SelectedType needs the type codes in the items as
  // well.
  for (size_t i = 0; i < std::size(kElementTypes); ++i) f->elementType.items[i].value = kElementTypes[i];
  f->elementType.change = QoUiOrbStateFormTypeSwitch;
  if (f->cb) {
    QoTList* systems = QoAsCoordSysListForType(f->cb, QO_AS_ELM_CARTESIAN, e);
    if (systems && !e) {
      QoUtListIterate(systems, e);
      while (auto* s = static_cast<QoTAsCoordSys*>(QoUtListNextEntry(systems, e)))
        f->coordSystem.items.push_back({s->name ? s->name : "", s->code, 0});
    }
    QoErr de = 0;
    if (systems) QoUtListDelete(systems, de);
  }
  // Also gives row 0 its first label, from which QoUiOrbStateFormTypeSwitch tells the type of the
  // rows.
  QoUiOrbStateFormRefresh(f, e);
  // The form starts hidden, rows included, until its sub-panel shows it.
  ShowAll(*f, 0);
  QoUiOrbStateFormShowRows(f, 0);
  return f;
}

void QoUiVeOrbStateFormFree(QoTUiOrbStateForm* form) { delete form; }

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

// Fills the rows from the stored state and leaves the state itself alone. Entries 0 to 2 of the
// state are the position, 3 to 5 the velocity.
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
      // Written as a negated comparison so that a NaN is refused along with zero and negative
      // values.
      if (!(f.mu > 0)) return void(err = QO_ORB_ERR_NOT_CONVERTED);
      QoTAsClassical c{};
      QoAsCartToClassical(f.state, f.state + 3, f.mu, &c, err);
      if (err) return;
      // the semi-major axis is undefined for a parabola: its periapsis radius is shown instead
      if (c.e == 1.0) SetRow(f, 0, "Periapsis Radius", kDist, c.rp);
      else SetRow(f, 0, "Semi-major Axis", kDist, c.rp / (1.0 - c.e));
      SetRow(f, 1, "Eccentricity", kPlain, c.e);
      SetRow(f, 2, "Inclination", kAngle, c.i);
      // Two fmod steps bring the angle into [0, 2 pi). For -0.5 the first leaves -0.5, adding 2 pi
      // gives about 5.78, and the second keeps it; 1.0 becomes about 7.28 and returns to 1.0.
      SetRow(f, 3, "RAAN", kAngle, std::fmod(std::fmod(c.node, kTwoPi) + kTwoPi, kTwoPi));
      SetRow(f, 4, "Arg of Perigee", kAngle, std::fmod(std::fmod(c.w, kTwoPi) + kTwoPi, kTwoPi));
      SetRow(f, 5, "True Anomaly", kAngle, c.nu);
      return;
    }
    default:
      err = QO_ORB_ERR_NOT_CONVERTED;
  }
}

// The reverse of QoUiOrbStateFormRefresh. It goes by the selected type, so the selection must
// match what the rows hold at that moment.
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
      // Row 0's label decides, not the eccentricity, which the user may have edited since the rows
      // were filled. An axis of 14000 with e 0.5 gives back the radius 7000.
      c.rp = f.rowLabel[0].text == "Periapsis Radius" ? f.row[0].value : f.row[0].value * (1.0 - c.e);
      c.i = f.row[2].value;
      c.node = f.row[3].value;
      c.w = f.row[4].value;
      c.nu = f.row[5].value;
      double pos[3], vel[3];
      QoAsClassicalToCart(&c, f.mu, pos, vel, nullptr, err);
      if (err) return;
      // The state is written only after a successful conversion, so bad elements leave the former
      // state whole.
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

// Runs after the choice has changed: edits are first read into the state under the former type,
// then shown again under the new one.
int32_t QoUiOrbStateFormTypeSwitch(void* form) {
  auto* f = static_cast<QoTUiOrbStateForm*>(form);
  if (!f) return 0;
  // the rows still hold the former type's values: read them with the former labels
  const int32_t now = f->elementType.selected;
  int32_t former = -1;
  for (size_t i = 0; i < f->elementType.items.size(); ++i) {
    const bool cart = f->elementType.items[i].value == QO_AS_ELM_CARTESIAN;
    // Row 0 reads "X" only for Cartesian rows, so the item whose type agrees with that is the
    // former one. With "Semi-major Axis" both sides are false for the classical item, which
    // therefore matches.
    if (cart == (f->rowLabel[0].text == "X")) former = static_cast<int32_t>(i);
  }
  QoErr e = 0;
  if (former >= 0) {
    // QoUiOrbStateFormRead follows the selection, so the former type is selected just for that
    // call.
    f->elementType.selected = former;
    QoUiOrbStateFormRead(f, e);
    f->elementType.selected = now;
  }
  if (e) return 0;
  QoUiOrbStateFormRefresh(f, e);
  return 0;
}

// Serves as the choice's change callback and is called by OrbInit as well. Choosing the sub-panel
// already in view sends nothing, so its widgets are left as they are.
int32_t QoUiVeOrbSwitch(void* block) {
  auto* p = static_cast<QoTUiVeOrb*>(block);
  if (!p) return 0;
  const size_t i = Selected(p);
  if (i >= p->entries.size() || static_cast<int32_t>(i) == p->current) return 0;
  QoErr e = 0;
  // The former sub-panel is unset before the new one is set; a negative current means none has
  // been set yet.
  if (p->current >= 0) SubSend(p, "UiUnset", static_cast<size_t>(p->current), e);
  SubSend(p, "UiSet", i, e);
  p->current = static_cast<int32_t>(i);
  return 0;
}

const QoTMethod* QoUiVeOrbMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
