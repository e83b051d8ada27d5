// The radar's Search/Track page: the pulsed or continuous-wave waveform, the clutter filters
// and the pulse integration, kept consistent while the user types.
#include <cstddef>

#include "addons/radar/QoRdrObj.h"
#include "addons/radar/pages/QoUiRdr.h"
#include "addons/radar/pages/QoUiRdrUtil.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

using namespace qouirdr;

namespace {

// Keeps a working copy of the search/track settings in step with a page on which many fields
// depend on one another. The PRF and pulse handlers store the typed number, work out the related
// ones, call Derive and then refill the page through QoUiRdrSTMdRefreshAll, while simpler handlers
// just store their value. The refresh runs the individual handlers in a fixed order and ends with
// the one that applies the Enabled box. STMdTabSelect picks up the System page's working system,
// so its edits count here too. STMdApply replaces the radar's settings with a fresh copy of the
// working one.
constexpr const char* kSrc = "QoUiRdrSTMdI";
constexpr double kC = QO_RDR_C;
// Half the speed of light in metres per second: a pulse travels out and back, so range is c/2
// times the delay.
constexpr double kHalfC = 149896229.0;
constexpr double kUnbounded = 1e300;

QoTUiRdrSTMd* B(void* v) { return static_cast<QoTUiRdrSTMd*>(v); }

QoTList* UnitsOf(const QoTUiRdrSTMd* b) { return QoUiObjUnitSet(b->path.c_str()); }

// Falls back to a wavelength of 0.1 when no system is known, so the velocity conversions still
// have something to work with.
double Lambda(const QoTUiRdrSTMd* b) {
  const QoTRdrSystem* s = QoUiRdrSTMdSystem(b);
  return s ? s->wavelength : 0.1;
}

// Does nothing without a system, and the error is dropped; the numbers the input handlers have
// already worked out then stand.
void Derive(QoTUiRdrSTMd* b) {
  const QoTRdrSystem* s = QoUiRdrSTMdSystem(b);
  QoErr e = 0;
  if (s && b->working) QoRdrSrchTrkDerive(s, b->working, e);
}

// The PRF quantities: label, dimension and the field of each.
struct Quantity {
  const char* label;
  int32_t dim;
  double QoTRdrSrchTrk::*field;
};
const Quantity kPrf{"Fixed PRF:", kFrequency, &QoTRdrSrchTrk::prf};
const Quantity kRange{"Unambiguous Range:", kDistance, &QoTRdrSrchTrk::unambigRng};
const Quantity kVel{"Unambiguous Velocity:", kVelocity, &QoTRdrSrchTrk::unambigVel};

// Shows a quantity that follows from the typed one. EnableEdit stops typing but also greys the
// field, so the disabled flag is cleared again afterwards.
void Derived(QoTUiEdit& e, QoTUiStatic& label, const Quantity& q, QoTList* units,
             const QoTRdrSrchTrk* w) {
  Field(e, q.label, q.dim, units, w->*q.field, 1e-6, kUnbounded);
  EnableEdit(e, false);
  e.state.disabled = 0;  // shown as a value, not greyed
  label.text = q.label;
  label.state.refresh = 1;
}

// The PRF input's limits by the sub-mode and the pulse mode.
void PrfLimits(QoTUiRdrSTMd* b) {
  const QoTRdrSrchTrk* w = b->working;
  const double tau = w->pulseWidth;
  QoTUiEdit& in = b->prfIn;
  // The width limits the PRF only when the width is what the user types. With a duty factor typed
  // instead, the width follows the PRF and sets no bound.
  const bool byWidth = w->pulseWidthMode == 0 && tau > 0;
  switch (w->subMode) {
    case 1:
      // One pulse must fit into one repetition period, so PRF is at most 1/tau. Range is c / (2
      // PRF), which turns that upper limit into a lower one: a tau of 1e-6 s gives about 149.9 m.
      in.minimum = byWidth ? tau * kHalfC : 1e-6;
      in.maximum = kUnbounded;
      break;
    case 2:
      in.minimum = 1e-6;
      // PRF <= 1/tau and v = PRF lambda / 4
      in.maximum = byWidth ? Lambda(b) / (4.0 * tau) : QO_UI_RDR_BIG;
      break;
    default:
      in.minimum = 1e-6;
      // The direct form of the limit: a tau of 1e-6 s allows a PRF of up to 1e6 Hz. With a
      // wavelength of 0.1 the velocity case above gives 0.1 / 4e-6 = 25000 for the same pulse.
      in.maximum = byWidth ? 1.0 / tau : QO_UI_RDR_BIG;
      break;
  }
  in.state.refresh = 1;
}

// The goal field has three meanings: an SNR, a number of pulses or a time. GoalValue tests the
// same two flags in the same order when it stores the number, so the two must be changed together.
void SetGoalEdit(QoTUiRdrSTMd* b) {
  const QoTRdrSrchTrk* w = b->working;
  QoTUiEdit& g = b->goal;
  if (w->intGainMode == 0)
    Field(g, "Goal SNR:", kRatio, UnitsOf(b), w->goalSnr, -kUnbounded, kUnbounded);
  else if (b->fixedIsPulses)
    IntField(g, "Fixed Pulse Number:", w->goalPulses, 1, 2147483647.0);
  else
    Field(g, "Fixed Time:", kSmallTime, UnitsOf(b), w->goalTime, 0, kUnbounded);
}

// A hidden choice must not stay selected, so hiding the gain file while it is in use moves the
// integrator back to 0, which also frees the table.
void ShowGainFile(QoTUiRdrSTMd* b, bool on) {
  Show(b->integrator[3].state, on);
  Show(b->gainFile.state, on);
  Show(b->gainButton.state, on);
  if (!on && b->working->intGainFlag == 3) QoUiRdrSTMdIntegrator(b, 0);
}

// Stores the number in the field that SetGoalEdit last showed, leaving the other two goals as they
// were.
int32_t GoalValue(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrSrchTrk* w = b->working;
  if (w->intGainMode == 0)
    w->goalSnr = b->goal.value;
  else if (b->fixedIsPulses)
    w->goalPulses = static_cast<int32_t>(b->goal.value);
  else
    w->goalTime = b->goal.value;
  return 0;
}

int32_t FilterWidths(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  b->working->mlcFilterBW = b->mlcWidth.value;
  b->working->slcFilterBW = b->slcWidth.value;
  return 0;
}

int32_t Efficiency(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  b->working->intGainVal = b->efficiency.value;
  b->working->intGainExp = b->exponent.value;
  return 0;
}

// Stores the tick but opens the width field only if the checkbox is also enabled. That is why the
// result depends on the state QoUiRdrSTMdEnabledH has set.
int32_t MlcH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  b->working->mlcFilter = b->mlc.value;
  EnableEdit(b->mlcWidth, b->mlc.value && !b->mlc.state.disabled);
  return 0;
}

int32_t SlcH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  b->working->slcFilter = b->slc.value;
  EnableEdit(b->slcWidth, b->slc.value && !b->slc.state.disabled);
  return 0;
}

// A change handler receives nothing but the block, so the index of the checkbox is built into the
// function: one instance for each integrator.
template <int N>
int32_t IntegratorH(void* block) {
  return QoUiRdrSTMdIntegrator(block, N);
}

const QoTUiLayout& STMdLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    using T = QoTUiRdrSTMd;
    auto& v = x.bindings;
    Bind(v, QO_UI_CHECK, 21448, offsetof(T, enabled), "Enabled");
    Bind(v, QO_UI_CHOICE, 21449, offsetof(T, mode));
    Bind(v, QO_UI_GROUP, 21488, offsetof(T, frame), "Fixed PRF");
    Bind(v, QO_UI_CHOICE, 21452, offsetof(T, subMode), "PRF Mode:");
    Bind(v, QO_UI_EDIT, 21458, offsetof(T, prfIn));
    // labels is addressed by index: 0 belongs to pulseOut, 1 and 2 to the two derived PRF fields,
    // and 3 to 5 are the fixed headings that STMdInit fills in.
    Bind(v, QO_UI_STATIC, 21490, offsetof(T, labels) + 1 * sizeof(QoTUiStatic));
    Bind(v, QO_UI_EDIT, 21463, offsetof(T, prfOut1));
    Bind(v, QO_UI_STATIC, 21491, offsetof(T, labels) + 2 * sizeof(QoTUiStatic));
    Bind(v, QO_UI_EDIT, 21465, offsetof(T, prfOut2));
    Bind(v, QO_UI_CHOICE, 21454, offsetof(T, pulseMode), "Pulse Width Mode:");
    Bind(v, QO_UI_EDIT, 21460, offsetof(T, pulseIn));
    Bind(v, QO_UI_STATIC, 21492, offsetof(T, labels));
    Bind(v, QO_UI_EDIT, 21467, offsetof(T, pulseOut));
    Bind(v, QO_UI_STATIC, 21494, offsetof(T, labels) + 3 * sizeof(QoTUiStatic));
    Bind(v, QO_UI_CHECK, 21470, offsetof(T, mlc), "Main Lobe Clutter Filter");
    Bind(v, QO_UI_EDIT, 21474, offsetof(T, mlcWidth));
    Bind(v, QO_UI_CHECK, 21472, offsetof(T, slc), "Side Lobe Clutter Filter");
    Bind(v, QO_UI_EDIT, 21476, offsetof(T, slcWidth));
    Bind(v, QO_UI_STATIC, 21495, offsetof(T, labels) + 4 * sizeof(QoTUiStatic));
    Bind(v, QO_UI_CHOICE, 21456, offsetof(T, goalMode));
    Bind(v, QO_UI_EDIT, 21478, offsetof(T, goal));
    Bind(v, QO_UI_STATIC, 21493, offsetof(T, labels) + 5 * sizeof(QoTUiStatic));
    // The position in these lists is the value of intGainFlag, so ids and captions must keep this
    // order, 0 for perfect up to 3 for the gain file.
    constexpr int32_t ids[4] = {21487, 21486, 21489, 21482};
    const char* captions[4] = {"Perfect", "Constant Efficiency", "Pulse Number Exponent",
                               "Gain File"};
    for (int i = 0; i < 4; ++i)
      Bind(v, QO_UI_CHECK, ids[i], offsetof(T, integrator) + i * sizeof(QoTUiCheck), captions[i]);
    Bind(v, QO_UI_EDIT, 21479, offsetof(T, efficiency));
    Bind(v, QO_UI_EDIT, 21481, offsetof(T, exponent));
    Bind(v, QO_UI_EDIT, 21483, offsetof(T, gainFile));
    Bind(v, QO_UI_FILE, 21484, offsetof(T, gainButton));
    return x;
  }();
  return l;
}

QoWord STMdInit(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  if (!path || !radar || !radar->searchTrack) return 0;
  auto* b = new QoTUiRdrSTMd;
  b->radar = radar;
  b->path = path;
  // The init argument is optional. Without it page is not set here, and STMdTabSelect then has no
  // starting point for finding the System page.
  if (auto* ia = reinterpret_cast<const QoTUiInitArg*>(arg))
    b->page = static_cast<CQoPropertyPage*>(ia->page);
  // Edits go to this copy, so closing the page without applying leaves the radar's settings alone.
  b->working = QoRdrSrchTrkCopy(radar->searchTrack, err);
  if (!b->working) {
    delete b;
    return 0;
  }
  const QoTRdrSrchTrk* w = b->working;
  QoTList* units = UnitsOf(b);
  b->enabled.value = w->enabled;
  b->enabled.label = "Enabled";
  b->enabled.change = QoUiRdrSTMdEnabledH;
  QoUiChoiceInit(&b->mode, {"Fixed PRF", "Continuous Wave"}, w->mode == 1 ? 1 : 0);
  b->mode.change = QoUiRdrSTMdModeH;
  QoUiChoiceInit(&b->subMode, {"PRF:", "Unambiguous Range:", "Unambiguous Velocity:"}, w->subMode);
  b->subMode.change = QoUiRdrSTMdPrfH;
  QoUiChoiceInit(&b->pulseMode, {"Pulse Width:", "Duty Factor:"}, w->pulseWidthMode == 1 ? 1 : 0);
  b->pulseMode.change = QoUiRdrSTMdPulseH;
  // The choices of goalMode are not filled here, because their wording depends on the waveform;
  // QoUiRdrSTMdModeH does it during the refresh below.
  b->goalMode.change = QoUiRdrSTMdGoalH;
  b->labels[3].text = "Clutter Filters";
  b->labels[4].text = "Pulse Integration";
  b->labels[5].text = "Integrator";
  b->mlc.value = w->mlcFilter;
  b->mlc.change = MlcH;
  b->slc.value = w->slcFilter;
  b->slc.change = SlcH;
  Field(b->mlcWidth, "MLC Filter Width:", kDoppler, units, w->mlcFilterBW, 0, QO_UI_RDR_BIG);
  Field(b->slcWidth, "SLC Fitler Width:", kDoppler, units, w->slcFilterBW, 0, QO_UI_RDR_BIG);
  b->mlcWidth.change = b->slcWidth.change = FilterWidths;
  // a zero efficiency or exponent lets no number of pulses reach the goal
  Field(b->efficiency, "Constant Efficiency:", kNone, nullptr, w->intGainVal, 1e-6, 1.0);
  Field(b->exponent, "Pulse Number Exponent:", kNone, nullptr, w->intGainExp, 1e-6, 1.0);
  b->efficiency.change = b->exponent.change = Efficiency;
  b->goal.change = GoalValue;
  const QoTUiChangeFn radios[4] = {IntegratorH<0>, IntegratorH<1>, IntegratorH<2>, IntegratorH<3>};
  for (int i = 0; i < 4; ++i) {
    // The four checkboxes act as one radio group, so at most one starts ticked.
    b->integrator[i].value = w->intGainFlag == i ? 1 : 0;
    b->integrator[i].change = radios[i];
  }
  b->prfIn.change = QoUiRdrSTMdPrfInput;
  b->pulseIn.change = QoUiRdrSTMdPulseInput;
  b->gainFile.valueKind = QO_UI_EDIT_TEXT;
  b->gainFile.name = "Integration Gain File";
  EnableEdit(b->gainFile, false);
  b->gainButton.label = "...";
  b->gainButton.extensions = {".ig"};
  b->gainButton.title = "Integration Loss File";
  b->gainButton.change = QoUiRdrSTMdGainFile;
  // A loaded gain table supplies both the shown name and the dialog's folder; otherwise the dialog
  // starts in the directory from the Database call.
  if (!w->gainTable || !w->gainTable->fileName) {
    QoErr e = 0;
    auto* db = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Database", 0, e));
    if (db && !e) b->gainButton.directory = db;
  } else {
    std::string dir, base;
    SplitPath(w->gainTable->fileName, dir, base);
    if (!base.empty()) b->gainFile.text = b->gainButton.file = base;
    if (!dir.empty()) b->gainButton.directory = dir;
  }
  b->frame.text = "Fixed PRF";
  // Comes after all values and handlers are set, since it reads the choices back and works out
  // labels, limits and enabled states from them.
  QoUiRdrSTMdRefreshAll(b);
  return qouipage::Record(b);
}

// Coming back to this tab may mean that the system was edited meanwhile, so the derived numbers
// are worked out again and the page refilled.
QoWord STMdTabSelect(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiRdrSTMd>(arg);
  if (!b) return 0;
  // Looked up until it is found, then kept. The pointer is borrowed from the System page's block
  // and is not freed by this page.
  if (!b->system && b->page)
    if (CQoPropertyPage* sys = QoUiFindSiblingPage("System", b->page))
      if (auto* d = static_cast<QoTUiRdrDefn*>(sys->ValueBlock())) b->system = d->working;
  if (b->working && QoUiRdrSTMdSystem(b)) {
    Derive(b);
    QoUiRdrSTMdRefreshAll(b);
  }
  return 0;
}

// Reports a gain file choice that has no table. The integrator is set to 0 first, so that the page
// is usable after the message.
QoWord STMdVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiRdrSTMd>(arg);
  if (!b || !b->working || b->working->intGainFlag != 3 || b->working->gainTable) return 0;
  QoUiRdrSTMdIntegrator(b, 0);
  return reinterpret_cast<QoWord>(Message(b->message, {"No Integration Gain File Selected!"}));
}

QoWord STMdApply(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  auto* b = qouipage::Block<QoTUiRdrSTMd>(arg);
  const int32_t mask = QoUiUpdRefNotify(2);
  if (!radar || !b || !b->working) return mask;
  // The system being edited on the System page takes precedence over the one stored in the radar.
  const QoTRdrSystem* s = b->system ? b->system : radar->system;
  if (!s) return mask;
  // Derived again just before storing, so that the saved numbers belong to the system chosen
  // above. An error here leaves the radar as it was.
  QoRdrSrchTrkDerive(s, b->working, err);
  if (err) return mask;
  // The copy is made before the old settings are freed, so a failed copy leaves the radar with
  // what it had. The page keeps its own working copy and can be applied again.
  QoTRdrSrchTrk* copy = QoRdrSrchTrkCopy(b->working, err);
  if (!copy) return mask;
  QoErr e = 0;
  QoRdrSrchTrkFree(radar->searchTrack, e);
  radar->searchTrack = copy;
  // Reached only after the new settings are in place.
  QoRdrForgetStates(radar);
  return mask;
}

constexpr char kHelp[] = "<radar>SearchTrack_Radar";

using BasicSearchTrackRows = qouipage::PageRows<"BasicSearch/Track">;
const QoTMethod kRows[] = {
    BasicSearchTrackRows::Verify(STMdVerify),
    BasicSearchTrackRows::Row<"TabSelect">(STMdTabSelect),
    BasicSearchTrackRows::Apply(STMdApply),
    BasicSearchTrackRows::Init(STMdInit),
    BasicSearchTrackRows::Layout<STMdLayout>(),
    BasicSearchTrackRows::Free<QoTUiRdrSTMd>(),
    BasicSearchTrackRows::Help<kHelp>(),
};

}  // namespace

const QoTMethod* QoUiRdrSTMdRows(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kRows));
  return kRows;
}

// Frees the working copy alone; radar and system belong to others.
QoTUiRdrSTMd::~QoTUiRdrSTMd() {
  QoErr e = 0;
  if (working) QoRdrSrchTrkFree(working, e);
}

// Gives the System page's working system if STMdTabSelect has found it, else the radar's own, or
// null if there is neither.
const QoTRdrSystem* QoUiRdrSTMdSystem(const QoTUiRdrSTMd* b) {
  if (!b) return nullptr;
  if (b->system) return b->system;
  return b->radar ? b->radar->system : nullptr;
}

// The order matters. The mode comes first because it sets which fields are visible and what the
// goal means. QoUiRdrSTMdEnabledH comes last because the handlers before it refill fields and
// change their enabled state, which the Enabled box must overrule.
int32_t QoUiRdrSTMdRefreshAll(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoUiRdrSTMdModeH(b);
  QoUiRdrSTMdPrfH(b);
  QoUiRdrSTMdPulseH(b);
  MlcH(b);
  SlcH(b);
  return QoUiRdrSTMdEnabledH(b);
}

int32_t QoUiRdrSTMdModeH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrSrchTrk* w = b->working;
  w->mode = ItemValue(b->mode);
  const bool pulsed = w->mode == 0;
  // Set before QoUiRdrSTMdGoalH runs below, because SetGoalEdit uses it to choose between a pulse
  // number and a time.
  b->fixedIsPulses = pulsed ? 1 : 0;
  QoUiChoiceInit(&b->goalMode, {"Goal SNR:", pulsed ? "Fixed Pulse Number:" : "Fixed Time:"},
                 w->intGainMode == 1 ? 1 : 0);
  for (QoTUiWidgetState* s :
       {&b->subMode.state, &b->pulseMode.state, &b->labels[0].state, &b->labels[1].state,
        &b->labels[2].state, &b->prfIn.state, &b->prfOut1.state, &b->prfOut2.state,
        &b->pulseIn.state, &b->pulseOut.state, &b->integrator[1].state, &b->integrator[2].state,
        &b->integrator[3].state, &b->efficiency.state, &b->exponent.state, &b->gainFile.state,
        &b->gainButton.state, &b->frame.state})
    Show(*s, pulsed);
  // Continuous wave hides the other three integrators, so the choice goes to 0 and a loaded gain
  // table is dropped.
  if (!pulsed) QoUiRdrSTMdIntegrator(b, 0);
  // Has to follow the loop above, which shows the gain file controls for a pulsed waveform; this
  // call hides them again when the goal is a fixed number of pulses.
  QoUiRdrSTMdGoalH(b);
  return QoUiRdrSTMdEnabledH(b);
}

int32_t QoUiRdrSTMdPrfH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrSrchTrk* w = b->working;
  w->subMode = ItemValue(b->subMode);
  QoTList* units = UnitsOf(b);
  // Each row starts with the quantity the user types, followed by the two that are shown as
  // results. For sub-mode 2 velocity is typed, and range and PRF are shown.
  const Quantity* order[3][3] = {
      {&kPrf, &kRange, &kVel}, {&kRange, &kPrf, &kVel}, {&kVel, &kRange, &kPrf}};
  // A sub-mode outside 0 to 2 uses the first row, which matches the default case in PrfLimits and
  // QoUiRdrSTMdPrfInput.
  const Quantity* const* q = order[w->subMode >= 0 && w->subMode < 3 ? w->subMode : 0];
  Field(b->prfIn, q[0]->label, q[0]->dim, units, w->*(q[0]->field), 1e-6, kUnbounded);
  b->prfIn.change = QoUiRdrSTMdPrfInput;
  Derived(b->prfOut1, b->labels[1], *q[1], units, w);
  Derived(b->prfOut2, b->labels[2], *q[2], units, w);
  // Field has just set wide bounds, so the real limits must be put on afterwards.
  PrfLimits(b);
  return 0;
}

int32_t QoUiRdrSTMdPulseH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrSrchTrk* w = b->working;
  w->pulseWidthMode = ItemValue(b->pulseMode);
  QoTList* units = UnitsOf(b);
  // A pulse cannot last longer than one repetition period: a PRF of 1000 Hz allows at most 1 ms.
  // Without a positive PRF there is no such bound.
  const double maxWidth = w->prf > 0 ? 1.0 / w->prf : kUnbounded;
  // The two references swap roles with the mode, so that pulseIn holds what the user types and
  // pulseOut the value that follows from it.
  QoTUiEdit& width = w->pulseWidthMode == 0 ? b->pulseIn : b->pulseOut;
  QoTUiEdit& duty = w->pulseWidthMode == 0 ? b->pulseOut : b->pulseIn;
  Field(width, "Pulse Width:", kSmallTime, units, w->pulseWidth, 1e-12, maxWidth);
  Field(duty, "Duty Factor:", kNone, nullptr, w->dutyFactor, 1e-12, 1.0);
  EnableEdit(b->pulseOut, false);
  b->pulseOut.state.disabled = 0;
  b->pulseIn.change = QoUiRdrSTMdPulseInput;
  b->pulseOut.change = nullptr;
  b->labels[0].text = b->pulseOut.label;
  b->labels[0].state.refresh = 1;
  // Whether the width limits the PRF depends on the mode stored above, so the PRF limits are set
  // again.
  PrfLimits(b);
  return 0;
}

// The gain file is offered only for a pulsed waveform with an SNR goal. ShowGainFile comes before
// the goal field is refilled and may reset the integrator.
int32_t QoUiRdrSTMdGoalH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrSrchTrk* w = b->working;
  w->intGainMode = ItemValue(b->goalMode);
  if (w->intGainMode == 0)
    ShowGainFile(b, w->mode == 0);
  else
    ShowGainFile(b, false);
  SetGoalEdit(b);
  b->goal.change = GoalValue;
  return 0;
}

// Turns the typed quantity into the other two with R = c / (2 PRF) and v = PRF lambda / 4. With a
// wavelength of 0.1, a PRF of 1000 Hz gives about 149896 m and 25 m/s; typing either of those
// results in its own sub-mode leads back to 1000 Hz.
int32_t QoUiRdrSTMdPrfInput(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrSrchTrk* w = b->working;
  const double v = b->prfIn.value, lambda = Lambda(b);
  switch (w->subMode) {
    case 1:
      w->unambigRng = v;
      w->prf = kC / (2.0 * v);
      w->unambigVel = w->prf * lambda / 4.0;
      break;
    case 2:
      w->unambigVel = v;
      // A wavelength of zero or less would make the division meaningless, so the PRF is then left
      // as it is.
      w->prf = lambda > 0 ? 4.0 * v / lambda : w->prf;
      w->unambigRng = kC / (2.0 * w->prf);
      break;
    default:
      w->prf = v;
      w->unambigRng = kC / (2.0 * v);
      w->unambigVel = v * lambda / 4.0;
      break;
  }
  Derive(b);
  return QoUiRdrSTMdRefreshAll(b);
}

// Width and duty factor are tied by duty = PRF * width. At 1000 Hz a duty factor of 0.001 gives a
// width of 1e-6 s, and that width gives 0.001 back.
int32_t QoUiRdrSTMdPulseInput(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrSrchTrk* w = b->working;
  const double v = b->pulseIn.value;
  if (w->pulseWidthMode == 1) {
    w->dutyFactor = v;
    // Without a positive PRF the width cannot be worked out and keeps its old value.
    if (w->prf > 0) w->pulseWidth = v / w->prf;
  } else {
    w->pulseWidth = v;
    w->dutyFactor = w->prf * v;
  }
  Derive(b);
  return QoUiRdrSTMdRefreshAll(b);
}

// Makes the four checkboxes behave as a radio group and opens the fields that belong to the chosen
// one. An index outside 0 to 3 changes nothing.
int32_t QoUiRdrSTMdIntegrator(void* block, int32_t which) {
  auto* b = B(block);
  if (!b || !b->working || which < 0 || which > 3) return 0;
  QoTRdrSrchTrk* w = b->working;
  for (int i = 0; i < 4; ++i) {
    b->integrator[i].value = i == which ? 1 : 0;
    b->integrator[i].state.refresh = 1;
  }
  w->intGainFlag = which;
  const bool on = !b->enabled.value ? false : true;
  EnableEdit(b->efficiency, on && which == 1);
  EnableEdit(b->exponent, on && which == 2);
  Enable(b->gainFile.state, on && which == 3);
  Enable(b->gainButton.state, on && which == 3);
  // The table belongs to choice 3, so leaving that choice frees it and clears its name; going back
  // means picking the file again.
  if (which != 3 && w->gainTable) {
    QoErr e = 0;
    QoRdrGainTableFree(w->gainTable, e);
    w->gainTable = nullptr;
    b->gainFile.text.clear();
    b->gainFile.state.refresh = 1;
  }
  return 0;
}

// Keeps the gain file choice selected whether or not the read succeeds, so the user can try
// another file. STMdVerify deals with a choice that still has no table.
int32_t QoUiRdrSTMdGainFile(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrSrchTrk* w = b->working;
  QoErr err = 0;
  // Nothing was picked, so a table loaded earlier stays in use.
  if (b->gainButton.file.empty()) {
    QoUiObjInfo({"No file was selected!"});
    PostPending(err, kSrc, 1750, b->path);
    return QoUiRdrSTMdIntegrator(b, 3);
  }
  const std::string path = ChosenPath(b->gainButton);
  int32_t kind = 0;
  if (!path.empty() && QoUtFileIsReadable(path.c_str(), &kind)) {
    QoErr e = 0;
    if (w->gainTable) QoRdrGainTableFree(w->gainTable, e);
    // Cleared at once, so that a failed read below does not leave a pointer to the freed table.
    w->gainTable = nullptr;
    QoTRdrGainTable* t = QoRdrReadGainFile(path.c_str(), err);
    if (t && !err) {
      std::string dir, base;
      SplitPath(t->fileName ? t->fileName : path, dir, base);
      b->gainFile.text = base;
      b->gainFile.state.refresh = 1;
      w->gainTable = t;
      return QoUiRdrSTMdIntegrator(b, 3);
    }
    // A table returned along with an error is not kept, so it is released here.
    if (t) QoRdrGainTableFree(t, e);
  } else {
    err = QO_RDR_ERR_FILE;
  }
  PostPending(err, kSrc, 1750, path);
  b->gainFile.text.clear();
  b->gainFile.state.refresh = 1;
  return QoUiRdrSTMdIntegrator(b, 3);
}

// Has the last word on which controls are enabled. Each one needs the Enabled box, and the PRF and
// pulse controls also need a pulsed waveform.
int32_t QoUiRdrSTMdEnabledH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrSrchTrk* w = b->working;
  w->enabled = b->enabled.value;
  const bool on = w->enabled != 0;
  const bool pulsed = w->mode == 0;
  for (QoTUiWidgetState* s : {&b->subMode.state, &b->pulseMode.state, &b->labels[0].state,
                              &b->labels[1].state, &b->labels[2].state, &b->frame.state})
    Enable(*s, pulsed && on);
  for (QoTUiEdit* e : {&b->prfIn, &b->pulseIn}) EnableEdit(*e, pulsed && on);
  // The derived fields are only ungreyed and not opened for typing, unlike the two inputs above.
  for (QoTUiEdit* e : {&b->prfOut1, &b->prfOut2, &b->pulseOut}) Enable(e->state, pulsed && on);
  for (QoTUiWidgetState* s :
       {&b->mode.state, &b->goalMode.state, &b->labels[3].state, &b->labels[4].state,
        &b->labels[5].state, &b->mlc.state, &b->slc.state})
    Enable(*s, on);
  for (QoTUiCheck& r : b->integrator) Enable(r.state, on);
  EnableEdit(b->goal, on);
  // The same conditions as in QoUiRdrSTMdIntegrator, so both give the same result for these
  // fields; a change to one needs the other.
  EnableEdit(b->efficiency, on && w->intGainFlag == 1);
  EnableEdit(b->exponent, on && w->intGainFlag == 2);
  EnableEdit(b->mlcWidth, on && b->mlc.value);
  EnableEdit(b->slcWidth, on && b->slc.value);
  Enable(b->gainFile.state, on && w->intGainFlag == 3);
  // The name is set by QoUiRdrSTMdGainFile and not typed, so the field stays read-only even when
  // enabled.
  b->gainFile.editable = 0;
  Enable(b->gainButton.state, on && w->intGainFlag == 3);
  return 0;
}
