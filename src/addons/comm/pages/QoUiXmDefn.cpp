// The transmitter's Definition page.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "addons/comm/QoCommValues.h"
#include "addons/comm/pages/QoUiAntGfx.h"
#include "addons/comm/pages/QoUiCoGL.h"
#include "addons/comm/pages/QoUiCommPages.h"
#include "addons/comm/pages/QoUiCommShared.h"
#include "addons/comm/pages/QoUiCommUtil.h"
#include "addons/comm/pages/QoUiPolyEdit.h"
#include "addons/comm/rf/QoRf.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"
#include "platform/PxPath.h"

namespace {

using qouicomm::On;
using qouicomm::Shown;

constexpr const char* kSrc = "QoUiXmDefn";
constexpr int32_t kFrequency = 10, kPower = 9, kPlain = 6;
constexpr char kHelp[] = "<comm>Transmitter_Definition";

QoTUiXmDefn* XD(void* block) { return static_cast<QoTUiXmDefn*>(block); }
QoTXmtr* Rec(QoWord data) { return reinterpret_cast<QoTXmtr*>(data); }

// True only for a valid index whose name is exactly External; an index outside modNames counts as
// no.
bool ExternalModulation(const QoTUiXmDefn* b) {
  const int32_t i = QoUiChoiceGetIndex0(&b->modulation);
  return i >= 0 && i < static_cast<int32_t>(b->modNames.size()) &&
         b->modNames[size_t(i)] == "External";
}

// The three value fields take the values and labels of the kind chosen; the values shown so
// far go back to the kind that showed them.
void SwapKind(QoTUiXmDefn* b, int32_t kind) {
  // shownKind, not kind, says whose numbers the fields hold now, so they are saved before the new
  // kind's are loaded. Going from source to re-transmitter puts the three fields into source[0..2]
  // and then shows rexmtr[0..2]. Called with the kind already shown, it saves and reloads the same
  // numbers, which is how ApplyH collects the fields.
  double* was = b->shownKind == QO_UI_XM_REXMTR ? b->rexmtr : b->source;
  was[0] = b->first.value, was[1] = b->second.value, was[2] = b->third.value;
  const bool re = kind == QO_UI_XM_REXMTR;
  const double* now = re ? b->rexmtr : b->source;
  b->first.value = now[0], b->second.value = now[1], b->third.value = now[2];
  b->firstLabel.text = re ? "Sat. Flux Density:" : "Frequency:";
  b->first.name = re ? "Sat. Flux Density" : "Frequency";
  // Only the first field changes dimension and range: flux density runs from -1000 to 1000,
  // frequency from 0 to 1.0e11. The second and third keep the power settings made in InitH for
  // both kinds.
  b->first.dimension = re ? kPlain : kFrequency;
  b->first.minimum = re ? -1000.0 : 0.0;
  b->first.maximum = re ? 1000.0 : 1.0e11;
  b->secondLabel.text = re ? "Sat. EIRP:" : "EIRP:";
  b->second.name = re ? "Sat. EIRP" : "EIRP";
  b->thirdLabel.text = re ? "Sat. Output Power:" : "Power:";
  b->third.name = re ? "Sat. Output Power" : "Power";
  for (QoTUiWidgetState* s : {&b->firstLabel.state, &b->first.state, &b->secondLabel.state,
                              &b->second.state, &b->thirdLabel.state, &b->third.state})
    s->refresh = 1;
  b->shownKind = kind;
}

// Set as the gain and loss button's after callback: the total is recomputed from the page's list.
// VerifyH and ApplyH use this number and do not sum the list again.
int32_t AfterGainLoss(void* block) {
  QoTUiXmDefn* b = XD(block);
  if (!b) return 0;
  b->total.value = QoUiCoGLTotal(b->post);
  b->total.state.refresh = 1;
  return 0;
}

const QoTUiLayout& Layout() {
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x;
    using B = QoTUiXmDefn;
    x.Add(QO_UI_RADIO, offsetof(B, kind), "Source|Re-Transmitter", 2);
    x.Labelled(offsetof(B, modelLabel), offsetof(B, model), QO_UI_CHOICE);
    x.Labelled(offsetof(B, firstLabel), offsetof(B, first));
    x.Labelled(offsetof(B, secondLabel), offsetof(B, second));
    x.Labelled(offsetof(B, gainLabel), offsetof(B, gain));
    x.Labelled(offsetof(B, thirdLabel), offsetof(B, third));
    x.Labelled(offsetof(B, rateLabel), offsetof(B, dataRate));
    x.Labelled(offsetof(B, freqCoeffLabel), offsetof(B, freqCoeff), QO_UI_DIALOG_BUTTON);
    x.Labelled(offsetof(B, backoffLabel), offsetof(B, backoff), QO_UI_DIALOG_BUTTON);
    x.Labelled(offsetof(B, polLabel), offsetof(B, polarization), QO_UI_CHOICE);
    x.Labelled(offsetof(B, angleLabel), offsetof(B, polAngle));
    x.Labelled(offsetof(B, modLabel), offsetof(B, modulation), QO_UI_CHOICE);
    x.Labelled(offsetof(B, fileLabel), offsetof(B, file));
    x.Add(QO_UI_FILE, offsetof(B, browse));
    x.Labelled(offsetof(B, totalLabel), offsetof(B, total));
    x.Add(QO_UI_DIALOG_BUTTON, offsetof(B, details));
    QoUiAntPanelBindings(x, offsetof(B, ant));
    return x.Layout();
  }();
  return l;
}

QoWord InitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTXmtr* x = Rec(data);
  if (!path || !x) return err = 3, 0;
  auto* b = new QoTUiXmDefn;
  b->path = path;
  QoTList* units = QoUiObjUnitSet(path);
  const std::string name = qouicomm::ObjectName(path);
  b->kind.value = x->isSource ? QO_UI_XM_SOURCE : QO_UI_XM_REXMTR;
  b->kind.change = QoUiXmDefnRules;
  b->modelLabel.text = "Model:";
  QoUiChoiceInit(&b->model, {"Simple", "Medium", "Complex"},
                 x->model >= 0 && x->model <= 2 ? x->model : 0);
  b->model.change = QoUiXmDefnRules;
  // Both kinds are loaded whichever is active, so toggling the radio shows the object's numbers
  // for the other kind.
  b->source[0] = x->frequency, b->source[1] = x->eirp, b->source[2] = x->power;
  b->rexmtr[0] = x->satFluxDensity, b->rexmtr[1] = x->satEirp, b->rexmtr[2] = x->satOutputPower;
  QoUiObjField(b->first, "Frequency", kFrequency, units, x->frequency, 0.0, 1.0e11, 4);
  // the decibel fields take the ranges the commands and the file take
  double lo = 0, hi = 0;
  QoCommValueBounds(QO_CO_VAL_POWER, lo, hi);
  QoUiObjField(b->second, "EIRP", kPower, units, x->eirp, lo, hi, 4);
  QoUiObjField(b->third, "Power", kPower, units, x->power, lo, hi, 4);
  // The fields were just filled with source values, so shownKind has to say source before SwapKind
  // runs. For a re-transmitter that call saves those three back and brings in the saturation
  // values.
  b->shownKind = QO_UI_XM_SOURCE;
  SwapKind(b, b->kind.value);
  b->gainLabel.text = "Gain (dBi):";
  QoCommValueBounds(QO_CO_VAL_GAIN, lo, hi);
  QoUiObjField(b->gain, "Gain (dBi)", kPlain, units, x->gain, lo, hi, 4);
  b->rateLabel.text = "Data Rate (Kbps)";
  // The stored rate is 1000 times the one shown: 16000 appears as 16, and ApplyH multiplies by
  // 1000 again.
  QoUiObjField(b->dataRate, "Data Rate (Kbps)", kPlain, units, x->dataRate / 1000.0, 0.0, 1e300, 4);
  // the coefficient editors on the page's lists
  QoErr e = 0;
  // The order is one less than the number of coefficients, so order 2 passes three values.
  b->freqList = QoUiPolyFromArray(x->freqShiftCoeff, x->freqShiftOrder + 1, e);
  b->backoffList = QoUiPolyFromArray(x->pwrXferCoeff, x->pwrXferOrder + 1, e);
  b->freqCoeffLabel.text = "Frequency:";
  b->backoffLabel.text = "Backoff:";
  qouicommshared::EditorButton(b->freqCoeff, "Edit Coefficients...", "PolyEdit", &b->freqList,
                               "Frequency Coefficient Editor - %s", name);
  qouicommshared::EditorButton(b->backoff, "Edit Coefficients...", "PolyEdit", &b->backoffList,
                               "Backoff Coefficient Editor - %s", name);
  qouicommshared::Polarization(b->polLabel, b->polarization, b->angleLabel, b->polAngle, units,
                               x->polarization, x->polAngle, QoUiXmDefnRules);
  // the modulations in registration order, the transmitter's selected
  b->modLabel.text = "Modulation:";
  QoTList* mods = QoCoGetModulationList();
  int32_t selected = 0;
  for (int32_t i = 0; mods && i < mods->count; ++i) {
    const auto* m = static_cast<const QoTCoMod*>(mods->entries[i]);
    // A missing name still adds an empty string, so positions in modNames stay equal to the choice
    // indexes used later.
    b->modNames.emplace_back(m && m->name ? m->name : "");
    if (x->modulation && x->modulation->name && b->modNames.back() == x->modulation->name)
      selected = i;
  }
  if (mods) QoUtListDelete(mods, e);
  QoUiChoiceInit(&b->modulation, b->modNames, selected);
  b->modulation.change = QoUiXmDefnRules;
  b->fileLabel.text = "File:";
  b->file.valueKind = QO_UI_EDIT_TEXT;
  b->file.editable = 0;
  b->file.name = "File";
  // Only a modulation with a table can have a file; its path is split here into directory and
  // name, and Modulation joins them again.
  const char* modFile =
      x->modulation && x->modulation->table ? x->modulation->table->fileName : nullptr;
  if (modFile) {
    b->directory = QoUiObjDirOf(modFile);
    b->file.text = QoUiObjNameOf(modFile);
  }
  b->browse.label = "...";
  b->browse.extensions = {".*"};
  b->browse.title = "Files";
  b->browse.directory = b->directory;
  b->browse.change = qouicomm::CopyChosenFile<QoTUiXmDefn>;
  // post-transmit gains and losses
  b->post = x->postGainLoss ? QoRfGainLossListCopy(x->postGainLoss, e) : nullptr;
  b->totalLabel.text = "Total:";
  QoUiObjField(b->total, "Total", kPlain, units, x->postTotal, -1e300, 1e300, 4);
  b->total.editable = 0;
  // The dialog gets the address of post, a copy of the object's list, so edits reach the
  // transmitter only through ApplyH.
  qouicommshared::EditorButton(b->details, "Details...", "CoGL", &b->post,
                               "Post-Transmit Gains & Losses - %s", name);
  b->details.after = AfterGainLoss;
  // the antenna section
  QoUiAntPanelInit(path, data, &b->ant, x->antenna, QO_ANT_COMM, e);
  QoUiAntPanelHook<QoTUiXmDefn, &QoTUiXmDefn::ant>(&b->ant);
  QoUiXmDefnRules(b);
  return qouipage::Record(b);
}

QoWord VerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiXmDefn* b = qouipage::Block<QoTUiXmDefn>(arg);
  if (!b) return 0;
  b->msg = {};
  // The total's own field allows up to 1e300 either way, so this is where the gain limits are
  // enforced, for both kinds.
  if (const std::string why = QoCommValueRefusal(QO_CO_VAL_GAIN, "Total", b->total.value);
      !why.empty()) {
    b->msg.lines = {why};
    return reinterpret_cast<QoWord>(&b->msg);
  }
  // first holds a frequency only while the source kind is shown, so a re-transmitter skips these
  // tests. The first refusal found ends the check with a single message.
  if (b->kind.value == QO_UI_XM_SOURCE) {
    // the fields' bounds let 0 through; the commands and the file refuse it
    for (const std::string& why :
         {QoCommValueRefusal(QO_CO_VAL_FREQUENCY, "Frequency", b->first.value),
          QoCommValueRefusal(QO_CO_VAL_DATARATE, "Data Rate", b->dataRate.value * 1000.0)})
      if (!why.empty()) {
        b->msg.lines = {why};
        return reinterpret_cast<QoWord>(&b->msg);
      }
  }
  if (b->kind.value == QO_UI_XM_SOURCE && ExternalModulation(b) && b->file.text.empty()) {
    b->msg.lines = {"Missing modulation data file"};
    return reinterpret_cast<QoWord>(&b->msg);
  }
  // Antenna entries matter only to the Complex model; for the others the panel is disabled and its
  // contents are not checked.
  if (QoUiChoiceGetIndex0(&b->model) == QO_XM_COMPLEX && QoUiAntPanelVerify(&b->ant, b->msg))
    return reinterpret_cast<QoWord>(&b->msg);
  return 0;
}

// The coefficient array from the page's list; the order is the count less one.
void Coefficients(const QoTList* list, double*& coeff, int32_t& order) {
  const std::vector<double> v = QoUiPolyToVector(list);
  QoErr e = 0;
  // Room for one value is asked for even when the list is empty, and the old array is freed only
  // after the new one exists. If allocation fails, coeff and order both keep their old values.
  auto* a = static_cast<double*>(QoMMemAlloc(v.empty() ? 1 : v.size(), sizeof(double), e));
  if (!a) return;
  for (size_t i = 0; i < v.size(); ++i) a[i] = v[i];
  QoMMemFree(coeff, e);
  coeff = a;
  // Three values give order 2; an empty list gives -1, which InitH turns back into a count of 0.
  order = static_cast<int32_t>(v.size()) - 1;
}

// The selected modulation, with the custom file's table for "External".
void Modulation(const char* path, QoTXmtr* x, QoTUiXmDefn* b) {
  const int32_t i = QoUiChoiceGetIndex0(&b->modulation);
  if (i < 0 || i >= static_cast<int32_t>(b->modNames.size())) return;
  QoErr e = 0;
  // An unknown name leaves the current modulation in place; the old one is freed only once its
  // replacement is in hand.
  QoTCoMod* m = QoCoGetModulation(b->modNames[size_t(i)].c_str(), e);
  if (!m) return;
  QoCoModFree(x->modulation, e);
  x->modulation = m;
  if (!ExternalModulation(b) || b->file.text.empty()) return;
  const std::string full = qouicomm::Join(b->directory, b->file.text);
  QoCoModSetFile(m, full.c_str(), e);
  FILE* f = pyx::platform::openFile(full, "rb");
  if (!f) {
    // the model stays without points; the user is told which file
    e = 0;
    QoUtErrorPost(16, kSrc, __LINE__, 0, e);
    QoUtErrorPost(16,
                  ("The modulation file " + full + " of " + path + " cannot be opened.").c_str(), 0,
                  0, e);
    return;
  }
  QoCoModReadFile(f, m, e);
  std::fclose(f);
}

QoWord ApplyH(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTXmtr* x = Rec(data);
  QoTUiXmDefn* b = qouipage::Block<QoTUiXmDefn>(arg);
  if (!path || !x || !b) return err = 3, 0;
  SwapKind(b, b->kind.value);  // the shown values into their kind's slots
  // 1. and 2.
  const bool source = b->kind.value == QO_UI_XM_SOURCE;
  x->isSource = source ? 1 : 0;
  x->gain = b->gain.value;
  qouicommshared::ApplyPolarization(b->polarization, b->polAngle, x->polarization, x->polAngle);
  QoErr e = 0;
  if (x->postGainLoss) QoUtListDelete(x->postGainLoss, e);
  // The object gets its own copy, so the page keeps its list for later applies and FreeH can
  // delete that list without touching the transmitter.
  x->postGainLoss = b->post ? QoRfGainLossListCopy(b->post, e) : nullptr;
  x->postTotal = b->total.value;
  // 3. and 4.
  bool changed = false;
  // Only the chosen kind's own fields are written; the other kind's values on the transmitter stay
  // as they were, even if edited on the page.
  if (!source) {
    x->satFluxDensity = b->rexmtr[0], x->satEirp = b->rexmtr[1], x->satOutputPower = b->rexmtr[2];
    Coefficients(b->freqList, x->freqShiftCoeff, x->freqShiftOrder);
    Coefficients(b->backoffList, x->pwrXferCoeff, x->pwrXferOrder);
  } else {
    x->eirp = b->source[1];
    // Compared before it is overwritten. A new power or frequency sets changed, which is passed to
    // the antenna panel below.
    changed = x->power != b->source[2];
    x->power = b->source[2];
    x->dataRate = b->dataRate.value * 1000.0;
    Modulation(path, x, b);
    if (x->frequency != b->source[0]) {
      x->frequency = b->source[0];
      if (x->gfx) x->gfx->frequency = x->frequency;
      changed = true;
    }
  }
  // 5. the model
  const int32_t model = QoUiChoiceGetIndex0(&b->model);
  if (model != QO_XM_COMPLEX) {
    // The antenna is dropped only when leaving Complex; a move from Simple to Medium touches none.
    if (x->model == QO_XM_COMPLEX) qouicommshared::DropAntenna(path, x->antenna, x->gfx);
    x->model = model;
  } else {
    // A separate error: if the antenna cannot be applied, the model keeps its old value and err
    // reports why, while the fields written above stay changed.
    QoErr ae = 0;
    QoUiAntPanelApply(path, &x->antenna, &b->ant, changed ? 1 : 0, ae);
    if (ae)
      err = ae;
    else
      x->model = model;
  }
  return QoUiUpdRefNotify(2) | QoUiUpdGfx;
}

QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  // Fetched from the record by hand because the panel and the page's lists must be freed while the
  // block still exists; FreeRecord comes after.
  QoTUiXmDefn* b = rec ? XD(rec->valueBlock) : nullptr;
  if (b) {
    QoErr e = 0;
    QoUiAntPanelFree(&b->ant, e);
    for (QoTList* l : {b->post, b->freqList, b->backoffList})
      if (l) QoUtListDelete(l, e);
  }
  qouipage::FreeRecord<QoTUiXmDefn>(arg);
  return 0;
}

// The contour types of a transmitter's antenna graphics.
const QoTUiAntContourRow kContours[] = {{"Gain (dBi)", 0, 0},
                                        {"EIRP (dBW)", 1, 0},
                                        {"Flux Density (dBW/m^2)", 2, 0},
                                        {"RIP (dBW)", 3, 0}};

QoWord ContoursH(const char*, QoWord, QoWord, QoErr& err) {
  return qouicommshared::Contours(kContours, static_cast<int32_t>(std::size(kContours)), err);
}

using BasicDefinitionRows = qouipage::PageRows<"BasicDefinition">;
const QoTMethod kMethods[] = {
    BasicDefinitionRows::Layout<Layout>(), BasicDefinitionRows::Init(InitH),
    BasicDefinitionRows::Verify(VerifyH),  BasicDefinitionRows::Apply(ApplyH),
    BasicDefinitionRows::Free(FreeH),      BasicDefinitionRows::Help<kHelp>(),
    {"UiAntGetContours", ContoursH, 0},
};

}  // namespace

// Run once at init and again from the kind, model, modulation and polarization callbacks, so it
// works out the states afresh from the block, whatever changed.
int32_t QoUiXmDefnRules(void* block) {
  QoTUiXmDefn* b = XD(block);
  if (!b) return 0;
  // Swapping only on a real change avoids refreshing six widgets each time the model or modulation
  // changes.
  if (b->kind.value != b->shownKind) SwapKind(b, b->kind.value);
  const int32_t model = QoUiChoiceGetIndex0(&b->model);
  const bool re = b->kind.value == QO_UI_XM_REXMTR;
  // Simple takes an EIRP, Medium a gain and a power, Complex a power plus the antenna panel.
  On(b->second.state, model == QO_XM_SIMPLE);
  On(b->secondLabel.state, model == QO_XM_SIMPLE);
  On(b->gain.state, model == QO_XM_MEDIUM);
  On(b->gainLabel.state, model == QO_XM_MEDIUM);
  On(b->third.state, model != QO_XM_SIMPLE);
  On(b->thirdLabel.state, model != QO_XM_SIMPLE);
  // This call takes a disabled flag, the opposite sense of On: Complex passes 0.
  QoUiAntPanelSetDisabled(&b->ant, model == QO_XM_COMPLEX ? 0 : 1);
  // A re-transmitter hides the data rate outright, while the modulation widgets are merely greyed.
  Shown(b->rateLabel.state, !re);
  Shown(b->dataRate.state, !re);
  On(b->freqCoeff.state, re);
  On(b->backoff.state, re);
  for (QoTUiWidgetState* s : {&b->modLabel.state, &b->modulation.state, &b->fileLabel.state})
    On(*s, !re);
  // File entry needs both a source and the External modulation, the same pair VerifyH tests before
  // asking for a name.
  const bool file = !re && ExternalModulation(b);
  On(b->file.state, file);
  On(b->browse.state, file);
  qouicommshared::PolarizationRule(b->polarization, b->polAngle);
  return 0;
}

const QoTMethod* QoUiXmDefnTable(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
