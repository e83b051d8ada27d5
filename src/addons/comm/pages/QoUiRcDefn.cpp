// The receiver's Definition and Comm constraints pages.
#include <cstddef>

#include "addons/comm/QoCommValues.h"
#include "addons/comm/pages/QoUiCoGL.h"
#include "addons/comm/pages/QoUiCommPages.h"
#include "addons/comm/pages/QoUiCommShared.h"
#include "addons/comm/pages/QoUiCommUtil.h"
#include "addons/comm/rf/QoRf.h"
#include "core/QoMMem.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

using qouicomm::On;

// Dimension codes that go with the unit set into the fields and constraint rows; the decibel
// fields take kPlain.
constexpr int32_t kFrequency = 10, kPower = 9, kPlain = 6;
constexpr char kHelpDefn[] = "<comm>Receiver_Definition";
constexpr char kHelpComm[] = "<comm>Comm_Constraints";

QoTUiRcDefn* RD(void* block) { return static_cast<QoTUiRcDefn*>(block); }
QoTRcvr* Rec(QoWord data) { return reinterpret_cast<QoTRcvr*>(data); }

// Runs as the button's after callback, when b->preRcv holds what the editor wrote. It sums the
// page's copy; the receiver's list and total change in DefnApply.
int32_t AfterPreRcv(void* block) {
  if (QoTUiRcDefn* b = RD(block)) {
    b->preRcvTotal.value = QoUiCoGLTotal(b->preRcv);
    b->preRcvTotal.state.refresh = 1;
  }
  return 0;
}
int32_t AfterPreDemod(void* block) {
  if (QoTUiRcDefn* b = RD(block)) {
    b->preDemodTotal.value = QoUiCoGLTotal(b->preDemod);
    b->preDemodTotal.state.refresh = 1;
  }
  return 0;
}

const QoTUiLayout& DefnLayout() {
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x;
    using B = QoTUiRcDefn;
    x.Labelled(offsetof(B, modelLabel), offsetof(B, model), QO_UI_CHOICE);
    x.Labelled(offsetof(B, gtLabel), offsetof(B, gt));
    x.Labelled(offsetof(B, gainLabel), offsetof(B, gain));
    x.Labelled(offsetof(B, nfLabel), offsetof(B, noiseFigure));
    x.Add(QO_UI_CHECK, offsetof(B, autoscale), "Autoscale");
    x.Labelled(offsetof(B, bwLabel), offsetof(B, bandwidth));
    x.Labelled(offsetof(B, polLabel), offsetof(B, polarization), QO_UI_CHOICE);
    x.Labelled(offsetof(B, angleLabel), offsetof(B, polAngle));
    x.Labelled(offsetof(B, preRcvLabel), offsetof(B, preRcvTotal));
    x.Add(QO_UI_DIALOG_BUTTON, offsetof(B, preRcvDetails));
    x.Labelled(offsetof(B, preDemodLabel), offsetof(B, preDemodTotal));
    x.Add(QO_UI_DIALOG_BUTTON, offsetof(B, preDemodDetails));
    // The panel's own bindings are shifted by the offset of ant, because the panel lies inside
    // this block.
    QoUiAntPanelBindings(x, offsetof(B, ant));
    return x.Layout();
  }();
  return l;
}

// The field cannot be typed in, as its value comes from a list. Its bounds are wide open;
// DefnVerify tests the total instead.
void Total(QoTUiEdit& f, const char* name, QoTList* units, double v) {
  QoUiObjField(f, name, kPlain, units, v, -1e300, 1e300, 4);
  f.editable = 0;
}

QoWord DefnInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTRcvr* r = Rec(data);
  if (!path || !r) return err = 3, 0;
  // The block takes values and list copies from the receiver, so edits leave the receiver alone
  // until DefnApply.
  auto* b = new QoTUiRcDefn;
  b->path = path;
  QoTList* units = QoUiObjUnitSet(path);
  const std::string name = qouicomm::ObjectName(path);
  b->modelLabel.text = "Model:";
  // A stored model outside 0 to 2 is shown as Simple.
  QoUiChoiceInit(&b->model, {"Simple", "Medium", "Complex"},
                 r->model >= 0 && r->model <= 2 ? r->model : 0);
  b->model.change = QoUiRcDefnRules;
  b->gtLabel.text = "g/T (dB/K):";
  b->gainLabel.text = "Gain (dBi):";
  b->nfLabel.text = "Noise Figure (dB):";
  b->bwLabel.text = "Bandwidth:";
  // the decibel fields take the ranges the commands and the file take
  double lo = 0, hi = 0;
  QoCommValueBounds(QO_CO_VAL_GT, lo, hi);
  QoUiObjField(b->gt, "g/T (dB/K)", kPlain, units, r->gt, lo, hi, 4);
  QoCommValueBounds(QO_CO_VAL_GAIN, lo, hi);
  QoUiObjField(b->gain, "Gain (dBi)", kPlain, units, r->gain, lo, hi, 4);
  QoCommValueBounds(QO_CO_VAL_NOISEFIGURE, lo, hi);
  QoUiObjField(b->noiseFigure, "Noise Figure (dB)", kPlain, units, r->noiseFigure, lo, hi, 4);
  QoUiObjField(b->bandwidth, "Bandwidth", kFrequency, units, r->bandwidth, 0.0, 1e300, 4);
  b->autoscale.value = r->autoscale ? 1 : 0;
  b->autoscale.label = "Autoscale";
  b->autoscale.change = QoUiRcDefnRules;
  qouicommshared::Polarization(b->polLabel, b->polarization, b->angleLabel, b->polAngle, units,
                               r->polarization, r->polAngle, QoUiRcDefnRules);
  QoErr e = 0;
  // A receiver without a list gives a null copy. That is enough for the editor, which gets the
  // address of the pointer and creates the list when it writes.
  b->preRcv = r->preRcvGainLoss ? QoRfGainLossListCopy(r->preRcvGainLoss, e) : nullptr;
  b->preDemod = r->preDemodGainLoss ? QoRfGainLossListCopy(r->preDemodGainLoss, e) : nullptr;
  // two totals on one page: each says which gains and losses it sums
  b->preRcvLabel.text = "Pre-Receive Total:";
  b->preDemodLabel.text = "Pre-Demod Total:";
  // The totals first show the numbers stored in the receiver; they are summed anew once an editor
  // has been applied.
  Total(b->preRcvTotal, "Pre-Receive Total", units, r->preRcvTotal);
  Total(b->preDemodTotal, "Pre-Demod Total", units, r->preDemodTotal);
  // The button keeps the address of a member of b, so the block must not move or be copied while
  // the page is open.
  qouicommshared::EditorButton(b->preRcvDetails, "Details...", "CoGL", &b->preRcv,
                               "Pre-Receive Gains & Losses - %s", name);
  qouicommshared::EditorButton(b->preDemodDetails, "Details...", "CoGL", &b->preDemod,
                               "Pre-Demodulation Gains & Losses - %s", name);
  b->preRcvDetails.after = AfterPreRcv;
  b->preDemodDetails.after = AfterPreDemod;
  QoUiAntPanelInit(path, data, &b->ant, r->antenna, QO_ANT_COMM, e);
  QoUiAntPanelHook<QoTUiRcDefn, &QoTUiRcDefn::ant>(&b->ant);
  // Called once by hand, because the change callbacks run on user changes. It must come after the
  // model, autoscale, polarization and antenna panel are set, as it reads or switches all of them.
  QoUiRcDefnRules(b);
  return qouipage::Record(b);
}

// A complex receiver whose antenna section names a file type without a readable file.
QoWord DefnVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiRcDefn* b = qouipage::Block<QoTUiRcDefn>(arg);
  if (!b) return 0;
  // A refusal from an earlier try must not linger. The answer is 0 to accept or the address of
  // this message, which belongs to the block and lives as long as it does.
  b->msg = {};
  // Both totals must keep the range of a gain, and the first refusal ends the check, so one reason
  // is shown at a time.
  for (const std::string& why :
       {QoCommValueRefusal(QO_CO_VAL_GAIN, "Pre-Receive Total", b->preRcvTotal.value),
        QoCommValueRefusal(QO_CO_VAL_GAIN, "Pre-Demod Total", b->preDemodTotal.value)})
    if (!why.empty()) {
      b->msg.lines = {why};
      return reinterpret_cast<QoWord>(&b->msg);
    }
  // With autoscale on the bandwidth field is disabled, so its value is not held against the user.
  if (!b->autoscale.value) {
    // the field's bound lets 0 through; the commands and the file refuse it
    const std::string why =
        QoCommValueRefusal(QO_CO_VAL_BANDWIDTH, "Bandwidth", b->bandwidth.value);
    if (!why.empty()) {
      b->msg.lines = {why};
      return reinterpret_cast<QoWord>(&b->msg);
    }
  }
  // The antenna panel is verified for the complex model alone; for the others its fields are
  // disabled and the short circuit skips it.
  return QoUiChoiceGetIndex0(&b->model) == QO_XM_COMPLEX && QoUiAntPanelVerify(&b->ant, b->msg)
             ? reinterpret_cast<QoWord>(&b->msg)
             : 0;
}

// Makes a deep copy, so that the receiver and the page block each delete their own list. dst and
// src must be different lists, since dst is deleted before src is read. A null src leaves dst
// null.
void ReplaceList(QoTList*& dst, const QoTList* src) {
  QoErr e = 0;
  if (dst) QoUtListDelete(dst, e);
  dst = src ? QoRfGainLossListCopy(src, e) : nullptr;
}

QoWord DefnApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTRcvr* r = Rec(data);
  QoTUiRcDefn* b = qouipage::Block<QoTUiRcDefn>(arg);
  if (!path || !r || !b) return err = 3, 0;
  r->gt = b->gt.value;
  r->gain = b->gain.value;
  r->noiseFigure = b->noiseFigure.value;
  r->autoscale = b->autoscale.value ? 1 : 0;
  r->bandwidth = b->bandwidth.value;
  qouicommshared::ApplyPolarization(b->polarization, b->polAngle, r->polarization, r->polAngle);
  ReplaceList(r->preRcvGainLoss, b->preRcv);
  ReplaceList(r->preDemodGainLoss, b->preDemod);
  r->preRcvTotal = b->preRcvTotal.value;
  r->preDemodTotal = b->preDemodTotal.value;
  // r->model still holds the old model here, and the test below needs it: the antenna is dropped
  // when the receiver goes from complex to another model. Setting r->model any earlier would hide
  // that change.
  const int32_t model = QoUiChoiceGetIndex0(&b->model);
  if (model != QO_XM_COMPLEX) {
    if (r->model == QO_XM_COMPLEX) qouicommshared::DropAntenna(path, r->antenna, r->gfx);
    r->model = model;
  } else {
    // The receiver becomes complex only once its antenna has been applied. On failure err takes
    // the reason and the old model stays, while the fields, lists and totals written above keep
    // their new values.
    QoErr ae = 0;
    QoUiAntPanelApply(path, &r->antenna, &b->ant, 0, ae);
    if (ae)
      err = ae;
    else
      r->model = model;
  }
  // Answered after a failed antenna apply as well, since the receiver's other values have changed
  // by then.
  return QoUiUpdRefNotify(2) | QoUiUpdGfx;
}

QoWord DefnFree(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  QoTUiRcDefn* b = rec ? RD(rec->valueBlock) : nullptr;
  if (b) {
    QoErr e = 0;
    // The panel's data and the two list copies go first, because the pointers to them are in the
    // block that FreeRecord releases. The receiver has its own copies, so this is right both after
    // an apply and after a cancel.
    QoUiAntPanelFree(&b->ant, e);
    for (QoTList* l : {b->preRcv, b->preDemod})
      if (l) QoUtListDelete(l, e);
  }
  qouipage::FreeRecord<QoTUiRcDefn>(arg);
  return 0;
}

// ---- Comm constraints
const qouicnstr::RowDef kRows[QO_UI_RC_CNSTR_ROWS] = {
    {"Frequency", "Min Frequency", "Max Frequency", kFrequency, 0, 1.0e12, 0, 1.0e12},
    {"Doppler", "Min Doppler Shift", "Max Doppler Shift", kFrequency, -1.0e5, 1.0e5, -1.0e12,
     1.0e12},
    {"FluxDensity", "Min Flux Density", "Max Flux Density", kPlain, -10000, 10000, -10000, 10000},
    {"RcvdIsoPwr", "Min Received Isotropic Power", "Max Received Isotropic Power", kPower, -10000,
     10000, -10000, 10000},
    {"C/No", "Min C/No Ratio", "Max C/No Ratio", kPlain, 0, 100, -10000, 10000},
    {"C/N", "Min C/N Ratio", "Max C/N Ratio", kPlain, 0, 100, -10000, 10000},
    {"Eb/No", "Min Eb/No", "Max Eb/No", kPlain, 0, 10.54, -1000, 10000},
    {"BitErrorRate", "Min Bit Error Rate", "Max Bit Error Rate", kPlain, 0, 1.0e-6, 0, 0.5},
};
// The order rows are written back in.
constexpr int kApplyOrder[QO_UI_RC_CNSTR_ROWS] = {1, 0, 2, 3, 4, 5, 6, 7};
// Band edges in Hz: L, S, C, X, K, Ku, Ka, Q, V, Custom.
constexpr double kBands[10][2] = {
    {0.39e9, 1.55e9}, {1.55e9, 5.2e9},  {3.9e9, 6.2e9},   {5.2e9, 10.9e9},  {10.9e9, 36.0e9},
    {11.2e9, 14.5e9}, {17.0e9, 31.0e9}, {36.0e9, 46.0e9}, {46.0e9, 56.0e9}, {0.0, 1.0e12}};

}  // namespace

// The extern declaration in the header gives this const pointer external linkage; without it the
// name would be local to this source. The text serves both the layout and the page's note.
const char* const kQoUiRcOwnConstraints =
    "The receiver's own constraints apply to its links and accesses: of its parent it takes "
    "the line of sight only (a station's elevation or az-el mask is added here as the "
    "receiver's own).";

namespace {

// The callback gets the whole block and not the row that changed, so every row is brought up to
// date. The loop condition also covers a null block.
int32_t CnstrEnable(void* block) {
  auto* b = static_cast<QoTUiRcCnstr*>(block);
  for (int i = 0; b && i < QO_UI_RC_CNSTR_ROWS; ++i) QoUiCnstrRowEnable(&b->rows[i]);
  return 0;
}

const QoTUiLayout& CnstrLayout() {
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x;
    x.Labelled(offsetof(QoTUiRcCnstr, bandLabel), offsetof(QoTUiRcCnstr, band), QO_UI_CHOICE);
    // Row i is bound at the start of the array plus i row sizes, so the entries of kRows must
    // stand in the same order as the block's rows. Init, apply and the band choice rely on the
    // same pairing.
    for (int i = 0; i < QO_UI_RC_CNSTR_ROWS; ++i)
      x.Row(offsetof(QoTUiRcCnstr, rows) + i * sizeof(QoTUiCnstrRow), kRows[i]);
    x.Add(QO_UI_STATIC, offsetof(QoTUiRcCnstr, ownNote), kQoUiRcOwnConstraints);
    return x.Layout();
  }();
  return l;
}

QoWord CnstrInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) return err = 3, 0;
  auto* b = new QoTUiRcCnstr;
  b->bandLabel.text = "Frequency Band:";
  b->ownNote.text = kQoUiRcOwnConstraints;
  // The choice opens at index 9, Custom, whatever limits are stored; they are not matched against
  // the bands. The callback is set afterwards, and the stored limits are read into the rows below.
  QoUiChoiceInit(&b->band, {"L", "S", "C", "X", "K", "Ku", "Ka", "Q", "V", "Custom"}, 9);
  b->band.change = QoUiRcCnstrBand;
  QoTList* list = QoUiObjConstraints(path);
  QoTList* units = QoUiObjUnitSet(path);
  for (int i = 0; i < QO_UI_RC_CNSTR_ROWS; ++i) {
    const qouicnstr::RowDef& s = kRows[i];
    QoUiCnstrRowInit(path, s.name, s.minLabel, s.maxLabel, list, &b->rows[i], s.dim, s.minDef,
                     s.maxDef, s.lo, s.hi, units);
    // Both switches of a row share one handler, which works out the enabled fields again.
    b->rows[i].minOn.change = b->rows[i].maxOn.change = CnstrEnable;
  }
  return qouipage::Record(b);
}

QoWord CnstrApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiRcCnstr>(arg);
  if (!path || !data || !b) return err = 3, 0;
  // Doppler, row 1, is written before Frequency, row 0; the rest follow in table order. Each row
  // has its own error variable, so a failure does not stop later rows, and err ends up with the
  // last one: if rows 0 and 5 fail, it is that of row 5.
  for (int i : kApplyOrder) {
    QoErr e = 0;
    QoUiCnstrRowApply(path, &b->rows[i], kRows[i].name, QoUiObjConstraints(path), e);
    if (e) err = e;
  }
  return QoUiUpdRefNotify(16) | QoUiUpdGfx;
}

// One contour type; the count passed in ContoursH must match the number of rows here. The table is
// static because the answer points into it.
const QoTUiAntContourRow kContours[] = {{"Gain (dBi)", 0, 0}};
QoWord ContoursH(const char*, QoWord, QoWord, QoErr& err) {
  return qouicommshared::Contours(kContours, 1, err);
}

using BasicDefinitionRows = qouipage::PageRows<"BasicDefinition">;
using ConstraintsCommRows = qouipage::PageRows<"ConstraintsComm">;
// The Definition page has a free handler of its own because its block owns lists and antenna data;
// the Comm page's block gets by with the generic one.
const QoTMethod kMethods[] = {
    BasicDefinitionRows::Layout<DefnLayout>(),  BasicDefinitionRows::Init(DefnInit),
    BasicDefinitionRows::Verify(DefnVerify),    BasicDefinitionRows::Apply(DefnApply),
    BasicDefinitionRows::Free(DefnFree),        BasicDefinitionRows::Help<kHelpDefn>(),
    ConstraintsCommRows::Layout<CnstrLayout>(), ConstraintsCommRows::Init(CnstrInit),
    ConstraintsCommRows::Apply(CnstrApply),     ConstraintsCommRows::Free<QoTUiRcCnstr>(),
    ConstraintsCommRows::Help<kHelpComm>(),     {"UiAntGetContours", ContoursH, 0},
};

}  // namespace

int32_t QoUiRcDefnRules(void* block) {
  QoTUiRcDefn* b = RD(block);
  if (!b) return 0;
  // Simple enables g/T alone, Medium the gain and the noise figure, Complex the noise figure and
  // the antenna panel. Every state is worked out from the current choices, not from what changed,
  // so the handler can run at any time and in any order.
  const int32_t model = QoUiChoiceGetIndex0(&b->model);
  On(b->gt.state, model == QO_XM_SIMPLE);
  On(b->gain.state, model == QO_XM_MEDIUM);
  On(b->noiseFigure.state, model != QO_XM_SIMPLE);
  QoUiAntPanelSetDisabled(&b->ant, model == QO_XM_COMPLEX ? 0 : 1);
  // A disabled bandwidth keeps its number, and DefnApply still stores it beside the autoscale
  // flag.
  On(b->bandwidth.state, !b->autoscale.value);
  qouicommshared::PolarizationRule(b->polarization, b->polAngle);
  return 0;
}

int32_t QoUiRcCnstrBand(void* block) {
  auto* b = static_cast<QoTUiRcCnstr*>(block);
  if (!b) return 0;
  const int32_t i = QoUiChoiceGetIndex0(&b->band);
  // The bounds match the ten rows of kBands, which stand in the order of the choice's names.
  if (i < 0 || i > 9) return 0;
  // Row 0 is Frequency in kRows. Choosing "X", index 3, puts 5.2e9 and 10.9e9 into its fields;
  // "Custom" puts in 0 and 1.0e12 and so replaces limits typed before. The row's min and max
  // switches are left as they are, and the constraint itself changes at CnstrApply.
  QoTUiCnstrRow& r = b->rows[0];
  r.minVal.value = kBands[i][0];
  r.maxVal.value = kBands[i][1];
  r.minVal.state.refresh = r.maxVal.state.refresh = 1;
  return 0;
}

const QoTMethod* QoUiRcDefnTable(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
