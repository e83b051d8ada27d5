// The radar's SAR page: of each group of SAR quantities the user gives one and the page shows
// the others, derived after every entry; SAR mode only on a radar carried by a SAR platform.
#include <cstddef>

#include "addons/radar/QoRdrObj.h"
#include "addons/radar/pages/QoUiRdr.h"
#include "addons/radar/pages/QoUiRdrUtil.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

using namespace qouirdr;

namespace {

constexpr double kC = QO_RDR_C;
constexpr double kBig = QO_UI_RDR_BIG;
// Upper limit for an input with no bound, or whose bound would mean dividing by a zero pulse width
// or PRF.
constexpr double kUnbounded = 1e300;

QoTUiRdrSaMd* B(void* v) { return static_cast<QoTUiRdrSaMd*>(v); }

// Ties a caption and a unit dimension to a member of the record. A mode picks an entry of this
// type, so the same edit can show one field or another, and the input handler stores through the
// same member pointer the edit was filled from.
struct Quantity {
  const char* label;
  int32_t dim;
  double QoTRdrSar::*field;
};
const Quantity kAzRes{"Azimuth Resolution:", kDistance, &QoTRdrSar::azimuthResolution};
const Quantity kIntTime{"Fixed Integration Time:", kTime, &QoTRdrSar::integrationTime};
const Quantity kPrf{"Pulse Repetition Frequency:", kFrequency, &QoTRdrSar::prf};
const Quantity kUnambig{"Unambiguous Range:", kDistance, &QoTRdrSar::unambigRng};
const Quantity kRes{"Range Resolution:", kDistance, &QoTRdrSar::rangeResolution};
const Quantity kBw{"Bandwidth:", kFrequency, &QoTRdrSar::bandwidth};
const Quantity kPcRatio{"Pulse Compression Ratio:", kNone, &QoTRdrSar::pulseCompRatio};
const Quantity kWidth{"Pulse Width:", kSmallTime, &QoTRdrSar::pulseWidth};
const Quantity kDepth{"Scene Depth:", kDistance, &QoTRdrSar::sceneDepth};
const Quantity kChirp{"FM Chirp Rate:", kFrequencyRate, &QoTRdrSar::rangeChirp};

// The inputs and derived quantities of the pulse-compression group by its mode.
const Quantity* const kPcr[4][4] = {{&kPcRatio, &kWidth, &kDepth, &kChirp},
                                    {&kWidth, &kPcRatio, &kDepth, &kChirp},
                                    {&kDepth, &kWidth, &kPcRatio, &kChirp},
                                    {&kChirp, &kWidth, &kDepth, &kPcRatio}};

// A mode outside 0..n-1 counts as 0, so the result can index kPcr and the limit tables: Mode(7, 4)
// gives 0.
int32_t Mode(int32_t m, int32_t n) { return m >= 0 && m < n ? m : 0; }

// The error is dropped on purpose: any answer other than 1, a failed one included, means not
// capable.
bool Capable(const QoTUiRdrSaMd* b) {
  QoErr e = 0;
  return QoRdrSarCapable(b->objectPath.c_str(), nullptr, e) == 1;
}

// The pulse width the pulse-compression group implies.
double Tau(const QoTRdrSar* s) {
  // Pulse width times bandwidth is the compression ratio, so a ratio of 100 at 1 MHz gives 100 /
  // 1e6 = 1e-4 s. The other modes solve for the width from scene depth or chirp rate. A zero
  // divisor yields 0, which Groups has to read as "no width known" before it divides by it.
  const double B = s->bandwidth;
  switch (s->pcrMode) {
    case 0:
      return B > 0 ? s->pulseCompRatio / B : 0;
    case 2:
      return s->ifBandwidth > 0 ? 2.0 * s->sceneDepth * B / (s->ifBandwidth * kC) : 0;
    case 3:
      return s->rangeChirp > 0 ? B / s->rangeChirp : 0;
    default:
      return s->pulseWidth;
  }
}

// Field leaves the change handler alone, so it is set here. Lower and upper limits are in the same
// base units as the record's value.
void Input(QoTUiEdit& e, const Quantity& q, QoTList* units, const QoTRdrSar* s, double lo,
           double hi) {
  Field(e, q.label, q.dim, units, s->*q.field, lo, hi);
  e.change = QoUiRdrSaMdInput;
}

// The output edit is read-only and has no handler, so a derived value is not fed back as an input.
// The label is refreshed too, because a change of mode can put another quantity in the same edit.
void Derived(QoTUiEdit& e, QoTUiStatic& label, const Quantity& q, QoTList* units,
             const QoTRdrSar* s) {
  Field(e, q.label, q.dim, units, s->*q.field, 0, kBig);
  e.editable = 0;
  e.change = nullptr;
  label.text = q.label;
  label.state.refresh = 1;
}

// The four group handlers: labels, dimensions, values and limits from the record.
void Groups(QoTUiRdrSaMd* b) {
  // Needs a record already derived: the limits of one group are computed from values of the
  // others, such as the bandwidth and the PRF.
  QoTRdrSar* s = b->working;
  QoTList* units = QoUiObjUnitSet(b->objectPath.c_str());
  const double tau = Tau(s), B = s->bandwidth, prf = s->prf;
  if (Mode(s->sarMode, 2) == 0)
    Input(b->sarIn, kAzRes, units, s, 1e-6, kBig);
  else
    Input(b->sarIn, kIntTime, units, s, 1e-6, kBig);
  if (Mode(s->prfMode, 2) == 0) {
    // A pulse must fit in its repetition interval, so the PRF may not exceed 1 / tau: a 1e-5 s
    // pulse allows up to 1e5 Hz.
    Input(b->prfIn, kPrf, units, s, 1e-6, tau > 0 ? 1.0 / tau : kUnbounded);
    Derived(b->prfOut, b->prfLabel, kUnambig, units, s);
  } else {
    // The same limit seen as a range. The constant is half the speed of light in m/s, so a 1e-5 s
    // pulse needs an unambiguous range of at least about 1499 m.
    Input(b->prfIn, kUnambig, units, s, tau * 149896229.0, kUnbounded);
    Derived(b->prfOut, b->prfLabel, kPrf, units, s);
  }
  if (Mode(s->rangeResMode, 2) == 0) {
    // The coarsest resolution is that of an uncompressed pulse, widened by the broadening factor:
    // a factor of 1 and a 1e-6 s pulse give about 150 m.
    Input(b->rangeIn, kRes, units, s, 1e-6, s->rngBroadFactor * tau * kC * 0.5);
    Derived(b->rangeOut, b->rangeLabel, kBw, units, s);
  } else {
    // The counterpart of the resolution limit: bandwidth times pulse width stays at or above 1, so
    // a 1e-6 s pulse needs at least 1 MHz.
    Input(b->rangeIn, kBw, units, s, tau > 0 ? 1.0 / tau : 1e-6, kUnbounded);
    Derived(b->rangeOut, b->rangeLabel, kRes, units, s);
  }
  const int32_t m = Mode(s->pcrMode, 4);
  // Both tables are indexed by the pulse-compression mode, in the row order of kPcr. The limits
  // that depend on the PRF all express tau <= 1 / PRF. With B = 1e8 Hz and a PRF of 1000 Hz, the
  // ratio is at most 1e5, the width at most 1 ms and the chirp rate at least 1e11 Hz/s.
  const double lo[4] = {1e-6, 1e-12, 1e-6, B * prf};
  const double hi[4] = {prf > 0 ? B / prf : kUnbounded, prf > 0 ? 1.0 / prf : kUnbounded,
                        B > 0 && prf > 0 ? s->ifBandwidth * kC / (2.0 * B * prf) : kUnbounded,
                        kUnbounded};
  Input(b->pcrIn, *kPcr[m][0], units, s, lo[m], hi[m]);
  // Column 0 of the row is the input; columns 1 to 3 fill the three outputs in order.
  for (int i = 0; i < 3; ++i) Derived(b->pcrOut[i], b->pcrLabels[i], *kPcr[m][i + 1], units, s);
}

// The check box itself is not in the list, since the user needs it to turn SAR mode back on. The
// inner call is qualified because this function hides the helper of the same name that takes a
// single widget state.
void Enable(QoTUiRdrSaMd* b) {
  const bool on = b->working->enabled != 0;
  for (QoTUiWidgetState* s :
       {&b->modeLabel.state,    &b->mnrLabel.state,     &b->prfLabel.state,
        &b->azLabel.state,      &b->rngLabel.state,     &b->ifLabel.state,
        &b->rangeLabel.state,   &b->pcrLabels[0].state, &b->pcrLabels[1].state,
        &b->pcrLabels[2].state, &b->frame.state,        &b->sarMode.state,
        &b->prfMode.state,      &b->rangeMode.state,    &b->pcrMode.state,
        &b->sarIn.state,        &b->mnr.state,          &b->prfIn.state,
        &b->prfOut.state,       &b->azBroad.state,      &b->rngBroad.state,
        &b->ifBw.state,         &b->rangeIn.state,      &b->rangeOut.state,
        &b->pcrIn.state,        &b->pcrOut[0].state,    &b->pcrOut[1].state,
        &b->pcrOut[2].state})
    qouirdr::Enable(*s, on);
}

// Serves the four choices and takes over just the modes. The edits still hold the quantities of
// the previous modes, so reading them here would store, say, a PRF as an unambiguous range. The
// newly chosen input instead starts from the value the record already has for it.
int32_t ChoiceH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrSar* s = b->working;
  s->sarMode = ItemValue(b->sarMode);
  s->prfMode = ItemValue(b->prfMode);
  s->rangeResMode = ItemValue(b->rangeMode);
  s->pcrMode = ItemValue(b->pcrMode);
  return QoUiRdrSaMdRecompute(b);
}

// Sets up the whole page from the working record. It runs at creation and again when verification
// turns SAR mode off, so it must be repeatable on a block already in use.
void Fill(QoTUiRdrSaMd* b) {
  QoTRdrSar* s = b->working;
  QoTList* units = QoUiObjUnitSet(b->objectPath.c_str());
  b->enabled.value = s->enabled;
  b->enabled.label = "SAR Mode Enabled";
  b->enabled.change = QoUiRdrSaMdEnabledH;
  b->enabled.state.refresh = 1;
  b->modeLabel.text = "SAR Analysis Mode:";
  b->mnrLabel.text = "Multiplicative Noise Ratio:";
  b->azLabel.text = "Azimuth Broadening Factor:";
  b->rngLabel.text = "Range Broadening Factor:";
  b->ifLabel.text = "IF Bandwidth:";
  QoUiChoiceInit(&b->sarMode, {"Fixed Azimuth Resolution:", "Fixed Integration Time:"},
                 Mode(s->sarMode, 2));
  QoUiChoiceInit(&b->prfMode, {"Pulse Repetition Frequency:", "Unambiguous Range:"},
                 Mode(s->prfMode, 2));
  QoUiChoiceInit(&b->rangeMode, {"Range Resolution:", "Bandwidth:"}, Mode(s->rangeResMode, 2));
  QoUiChoiceInit(&b->pcrMode,
                 {"Pulse Compression Ratio:", "Pulse Width:", "Scene Depth:", "FM Chirp Rate:"},
                 Mode(s->pcrMode, 4));
  for (QoTUiChoice* c : {&b->sarMode, &b->prfMode, &b->rangeMode, &b->pcrMode}) c->change = ChoiceH;
  // The noise ratio may be negative, unlike the broadening factors, which start at 1, and the IF
  // bandwidth, which starts at 0.
  Field(b->mnr, "Multiplicative Noise Ratio:", kRatio, units, s->multNoiseRatio, -kBig, kBig);
  Field(b->azBroad, "Azimuth Broadening Factor:", kNone, nullptr, s->azBroadFactor, 1.0, kBig);
  Field(b->rngBroad, "Range Broadening Factor:", kNone, nullptr, s->rngBroadFactor, 1.0, kBig);
  Field(b->ifBw, "IF Bandwidth:", kFrequency, units, s->ifBandwidth, 0, kBig);
  for (QoTUiEdit* e : {&b->mnr, &b->azBroad, &b->rngBroad, &b->ifBw}) e->change = QoUiRdrSaMdInput;
  // The edits that depend on a mode get their labels, values and limits here, after the choices
  // have been set.
  QoUiRdrSaMdRecompute(b);
  Enable(b);
}

// Built once, on the first call, and shared by all pages of this kind. It holds byte offsets into
// the block rather than pointers, so it is not tied to one instance.
const QoTUiLayout& SaMdLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    using T = QoTUiRdrSaMd;
    auto& v = x.bindings;
    Bind(v, QO_UI_CHECK, 21536, offsetof(T, enabled), "SAR Mode Enabled");
    Bind(v, QO_UI_GROUP, 21559, offsetof(T, frame), "SAR");
    Bind(v, QO_UI_STATIC, 21554, offsetof(T, modeLabel));
    Bind(v, QO_UI_CHOICE, 21537, offsetof(T, sarMode));
    Bind(v, QO_UI_EDIT, 21538, offsetof(T, sarIn));
    Bind(v, QO_UI_STATIC, 21558, offsetof(T, mnrLabel));
    Bind(v, QO_UI_EDIT, 21548, offsetof(T, mnr));
    Bind(v, QO_UI_CHOICE, 21539, offsetof(T, prfMode));
    Bind(v, QO_UI_EDIT, 21542, offsetof(T, prfIn));
    Bind(v, QO_UI_STATIC, 21560, offsetof(T, prfLabel));
    Bind(v, QO_UI_EDIT, 21549, offsetof(T, prfOut));
    Bind(v, QO_UI_STATIC, 21556, offsetof(T, azLabel));
    Bind(v, QO_UI_EDIT, 21546, offsetof(T, azBroad));
    Bind(v, QO_UI_STATIC, 21557, offsetof(T, rngLabel));
    Bind(v, QO_UI_EDIT, 21547, offsetof(T, rngBroad));
    Bind(v, QO_UI_STATIC, 21555, offsetof(T, ifLabel));
    Bind(v, QO_UI_EDIT, 21545, offsetof(T, ifBw));
    Bind(v, QO_UI_CHOICE, 21540, offsetof(T, rangeMode));
    Bind(v, QO_UI_EDIT, 21543, offsetof(T, rangeIn));
    Bind(v, QO_UI_STATIC, 21561, offsetof(T, rangeLabel));
    Bind(v, QO_UI_EDIT, 21551, offsetof(T, rangeOut));
    Bind(v, QO_UI_CHOICE, 21541, offsetof(T, pcrMode));
    Bind(v, QO_UI_EDIT, 21544, offsetof(T, pcrIn));
    constexpr int32_t statics[3] = {21562, 21563, 21564}, edits[3] = {21550, 21552, 21553};
    for (int i = 0; i < 3; ++i) {
      // Array elements are reached by adding whole element sizes to the offset of the array; i = 2
      // binds control 21564 to pcrLabels[2].
      Bind(v, QO_UI_STATIC, statics[i], offsetof(T, pcrLabels) + i * sizeof(QoTUiStatic));
      Bind(v, QO_UI_EDIT, edits[i], offsetof(T, pcrOut) + i * sizeof(QoTUiEdit));
    }
    return x;
  }();
  return l;
}

QoWord SaMdInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  if (!path || !radar || !radar->sar) return 0;
  auto* b = new QoTUiRdrSaMd;
  // The path must be in place before Capable, which reads it from the block.
  b->objectPath = path;
  // SAR needs a platform that moves: a radar elsewhere has it off in its own record
  if (!Capable(b)) radar->sar->enabled = 0;
  // The page edits a copy, so entries reach the radar through SaMdApply. If the copy fails the
  // block is deleted and no page is made.
  b->working = QoRdrSarCopy(radar->sar, err);
  if (!b->working) {
    delete b;
    return 0;
  }
  Fill(b);
  return qouipage::Record(b);
}

// Objects only when SAR mode is on for a radar that cannot have it. It then clears the flag in the
// radar and in the working record and refills the page. The message returned lives in the block,
// so it remains valid after the return.
QoWord SaMdVerify(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  auto* b = qouipage::Block<QoTUiRdrSaMd>(arg);
  if (!radar || !b || !b->working || Capable(b) || !b->enabled.value) return 0;
  if (radar->sar) radar->sar->enabled = 0;
  b->working->enabled = 0;
  Fill(b);
  return reinterpret_cast<QoWord>(Message(
      b->message, {"A SAR Radar must be a child of an", " Aircraft, Missile, or Satellite "}));
}

QoWord SaMdApply(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  auto* b = qouipage::Block<QoTUiRdrSaMd>(arg);
  if (!radar || !b || !b->working) return 0;
  // Deriving again makes the outputs match the inputs before they are handed over; an error leaves
  // the radar's record as it was.
  QoRdrSarDerive(b->working, err);
  if (err) return 0;
  // The copy is made before the old record is freed, so a failed copy costs the radar nothing. The
  // block keeps its own working record and can be applied again.
  QoTRdrSar* copy = QoRdrSarCopy(b->working, err);
  if (!copy) return 0;
  QoErr e = 0;
  QoRdrSarFree(radar->sar, e);
  radar->sar = copy;
  QoRdrForgetStates(radar);
  return 0;
}

constexpr char kHelp[] = "<radar>Synthetic_Aperture_Radar_SAR";

using BasicSARRows = qouipage::PageRows<"BasicSAR">;
const QoTMethod kRows[] = {
    BasicSARRows::Apply(SaMdApply),     BasicSARRows::Verify(SaMdVerify),
    BasicSARRows::Init(SaMdInit),       BasicSARRows::Layout<SaMdLayout>(),
    BasicSARRows::Free<QoTUiRdrSaMd>(), BasicSARRows::Help<kHelp>(),
};

}  // namespace

// The block owns the working record. It is null when SaMdInit deletes a block whose copy failed.
QoTUiRdrSaMd::~QoTUiRdrSaMd() {
  QoErr e = 0;
  if (working) QoRdrSarFree(working, e);
}

const QoTMethod* QoUiRdrSaMdRows(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kRows));
  return kRows;
}

// Common end of the input and choice handlers and of Fill. Deriving comes first because Groups
// shows the derived values and builds limits from them.
int32_t QoUiRdrSaMdRecompute(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoErr e = 0;
  QoRdrSarDerive(b->working, e);
  Groups(b);
  Enable(b);
  return 0;
}

// One handler for every input edit: it stores them all, whichever changed. The modes select the
// same fields Groups displayed, so with prfMode 1 the PRF group's entry goes to unambigRng.
int32_t QoUiRdrSaMdInput(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrSar* s = b->working;
  s->*(Mode(s->sarMode, 2) == 0 ? kAzRes : kIntTime).field = b->sarIn.value;
  s->*(Mode(s->prfMode, 2) == 0 ? kPrf : kUnambig).field = b->prfIn.value;
  s->*(Mode(s->rangeResMode, 2) == 0 ? kRes : kBw).field = b->rangeIn.value;
  s->*(kPcr[Mode(s->pcrMode, 4)][0]->field) = b->pcrIn.value;
  s->multNoiseRatio = b->mnr.value;
  s->azBroadFactor = b->azBroad.value;
  s->rngBroadFactor = b->rngBroad.value;
  s->ifBandwidth = b->ifBw.value;
  return QoUiRdrSaMdRecompute(b);
}

// On a radar that cannot have SAR mode the tick is taken back and the user is told why. Nothing is
// derived here, as the flag changes which widgets respond and not the numbers.
int32_t QoUiRdrSaMdEnabledH(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  if (!Capable(b)) {
    b->enabled.value = 0;
    b->enabled.state.refresh = 1;
    b->working->enabled = 0;
    QoUiObjInfo({"A SAR Radar must be a child of an", " Aircraft, Missile, or Satellite "});
  } else {
    b->working->enabled = b->enabled.value;
  }
  Enable(b);
  return 0;
}
