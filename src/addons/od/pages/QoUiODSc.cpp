/*
 * Gives the scenario its KELM settings pages: estimation control, integration control, force
 * models, database files, and the optimization/allocation dialog reached from the database page.
 * For each page a New function copies scenario values into a heap block of widgets, a layout binds
 * those widgets by their offset in the block, and Apply writes the block back. Change handlers
 * touch the block alone, so the scenario keeps its old values until Apply runs. Two pages also
 * have a Verify step that answers with message lines held in the block. A method table ties these
 * steps to the page names.
 */
#include "addons/od/pages/QoUiODSc.h"

#include <iterator>

#include "addons/od/QoODRead.h"
#include "addons/od/pages/QoUiODPage.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

using qouipage::At;
using qouipage::Record;

namespace {

// Limit on either side of the reference date, far wider than the 9999999999 seconds that
// QoUiODDateField takes by default.
constexpr double kBigDate = 5.519370365123705e23;
// The page's body order of the third bodies, as indexes of the record's switches
// (Sun, Moon, Mars, Venus, Mercury, Pluto, Uranus, Saturn, Jupiter, Neptune).
constexpr int32_t kBodyIndex[10] = {0, 1, 4, 3, 2, 8, 7, 6, 9, 5};
// Captions in page order, matched by position with kBodyIndex: entry 5, Jupiter, uses switch 8 of
// the record, and entry 9, Pluto, uses switch 5. Reordering one array means reordering the other.
const char* const kBodyNames[10] = {"Sun",     "Moon",   "Mercury", "Venus",   "Mars",
                                    "Jupiter", "Saturn", "Uranus",  "Neptune", "Pluto"};

QoTODScenario* Sc(QoWord data) { return reinterpret_cast<QoTODScenario*>(data); }

// Edit fields hold doubles, whole-number ones included; the cast drops any fraction, so 9.7 would
// give 9.
int32_t Int(const QoTUiEdit& f) { return static_cast<int32_t>(f.value); }

// ---- Estimation Control
const QoTUiLayout& EdtLayout() {
  // Built on the first call and shared afterwards. The bindings are made from offsets into the
  // block, not from addresses, so one layout serves whichever block is open. The other layouts
  // work the same way.
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiODScEdt;
    const size_t offs[] = {offsetof(B, globalConv), offsetof(B, globalMin), offsetof(B, globalMax),
                           offsetof(B, arcSigMult), offsetof(B, arcRms),    offsetof(B, arcConv),
                           offsetof(B, arcMin),     offsetof(B, arcMax),    offsetof(B, arcMax1)};
    int32_t id = 1;
    // Ids follow the order of the offsets: globalConv gets 1 and arcMax1 gets 9.
    for (size_t o : offs) x.bindings.push_back({QO_UI_EDIT, id++, 1, At(o), ""});
    return x;
  }();
  return l;
}

// ---- Integration Control
const QoTUiLayout& IntLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    // Only the date is bound. The step size sits in the block without a binding, yet
    // QoUiODScIntApply still writes it back.
    x.bindings = {{QO_UI_EDIT, 1, 1, At(offsetof(QoTUiODScInt, refDate)), ""}};
    return x;
  }();
  return l;
}

// ---- Force Models
const QoTUiLayout& FrcLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiODScFrc;
    x.bindings = {{QO_UI_CHECK, 1, 1, At(offsetof(B, estimateGM)), "Estimate GM"},
                  {QO_UI_EDIT, 2, 1, At(offsetof(B, gm)), ""},
                  {QO_UI_EDIT, 3, 1, At(offsetof(B, gmSigma)), ""},
                  {QO_UI_EDIT, 4, 1, At(offsetof(B, maxDegree)), ""},
                  {QO_UI_EDIT, 5, 1, At(offsetof(B, maxOrder)), ""}};
    // The offset advances by one QoTUiCheck per body, so bodies must stay a plain array in page
    // order: i = 3 gives id 9, bodies[3] and the caption Venus.
    for (int32_t i = 0; i < 10; ++i)
      x.bindings.push_back({QO_UI_CHECK, 6 + i, 1,
                            At(offsetof(B, bodies) + size_t(i) * sizeof(QoTUiCheck)),
                            kBodyNames[i]});
    return x;
  }();
  return l;
}

// ---- Database
const QoTUiLayout& DbLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiODScDb;
    // Each text field is followed by the picker that fills it, so ids 1 to 10 run in pairs.
    x.bindings = {
        {QO_UI_EDIT, 1, 1, At(offsetof(B, flux)), ""},
        {QO_UI_FILE, 2, 1, At(offsetof(B, fluxPick)), ""},
        {QO_UI_EDIT, 3, 1, At(offsetof(B, jpl)), ""},
        {QO_UI_FILE, 4, 1, At(offsetof(B, jplPick)), ""},
        {QO_UI_EDIT, 5, 1, At(offsetof(B, geo)), ""},
        {QO_UI_FILE, 6, 1, At(offsetof(B, geoPick)), ""},
        {QO_UI_EDIT, 7, 1, At(offsetof(B, kelmDir)), ""},
        {QO_UI_FILE, 8, 1, At(offsetof(B, kelmPick)), ""},
        {QO_UI_EDIT, 9, 1, At(offsetof(B, scratchDir)), ""},
        {QO_UI_FILE, 10, 1, At(offsetof(B, scratchPick)), ""},
        {QO_UI_CHECK, 11, 1, At(offsetof(B, cleanup)), "Remove scratch files after a run"},
        {QO_UI_CHECK, 12, 1, At(offsetof(B, messages)), "Show completion messages"},
        {QO_UI_DIALOG_BUTTON, 13, 1, At(offsetof(B, alloc)), ""}};
    return x;
  }();
  return l;
}

// ---- Optimization/Allocation
const QoTUiLayout& OptLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    // The stand-alone flag goes together with OptApply, which gets its block through
    // QoUiODStandaloneBlock and not through qouipage::Block.
    x.flags = QO_UI_PAGE_STANDALONE | 1;
    using B = QoTUiODScOpt;
    int32_t id = 1;
    // The group of each field: four, then two, then two. A group box is added where neighbouring
    // entries differ, so the fields of one group must stay adjacent.
    const int32_t groupOf[8] = {0, 0, 0, 0, 1, 1, 2, 2};
    static const char* const kGroups[3] = {"Tracking Data Processing", "Vector Optimization",
                                           "Binary Data Processing"};
    for (int32_t i = 0; i < 8; ++i) {
      // Testing i == 0 first keeps groupOf[-1] from being read. Ids run on through groups, labels
      // and fields: the first group takes 1, its first label and field take 2 and 3, the second
      // group takes 10, the third 15, and the last field 19.
      if (i == 0 || groupOf[i] != groupOf[i - 1])
        x.bindings.push_back({QO_UI_GROUP, id++, 1,
                              At(offsetof(B, groups) + size_t(groupOf[i]) * sizeof(QoTUiStatic)),
                              kGroups[groupOf[i]]});
      x.bindings.push_back(
          {QO_UI_STATIC, id++, 1, At(offsetof(B, labels) + size_t(i) * sizeof(QoTUiStatic)), ""});
      x.bindings.push_back(
          {QO_UI_EDIT, id++, 1, At(offsetof(B, fields) + size_t(i) * sizeof(QoTUiEdit)), ""});
    }
    return x;
  }();
  return l;
}

// Init for pages whose New needs the scenario alone. New dereferences it without a check, so null
// is refused here with QO_ERR_NULL_ARG before a block is allocated.
template <class B, B* (*New)(const QoTODScenario*)>
QoWord InitPlain(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!Sc(data)) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  return Record(New(Sc(data)));
}
// The same guard for pages that also need the object path, from which New gets the unit set.
template <class B, B* (*New)(const char*, const QoTODScenario*)>
QoWord InitWithPath(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!Sc(data)) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  return Record(New(path, Sc(data)));
}

// The answer is the address of the message lines, or 0 when there is nothing to complain about; a
// missing block also answers 0.
QoWord EdtVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiODScEdt>(arg);
  return b ? reinterpret_cast<QoWord>(QoUiODScEdtVerify(b)) : 0;
}
// With no block or no scenario nothing is written and err stays 0. The Integration, Force Models
// and Database versions keep the same guard.
QoWord EdtApply(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiODScEdt>(arg); b && Sc(data)) QoUiODScEdtApply(b, Sc(data));
  return 0;
}
QoWord IntApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiODScInt>(arg); b && Sc(data))
    QoUiODScIntApply(path, b, Sc(data));
  return 0;
}
QoWord FrcApply(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiODScFrc>(arg); b && Sc(data)) QoUiODScFrcApply(b, Sc(data));
  return 0;
}
QoWord DbVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiODScDb>(arg);
  return b ? reinterpret_cast<QoWord>(QoUiODScDbVerify(b)) : 0;
}
QoWord DbApply(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiODScDb>(arg); b && Sc(data)) QoUiODScDbApply(b, Sc(data));
  return 0;
}
// Hands null pointers on, unlike its neighbours, because QoUiODScOptApply checks both and reports
// through err.
QoWord OptApply(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoUiODScOptApply(static_cast<QoTUiODScOpt*>(QoUiODStandaloneBlock(arg)), Sc(data), err);
  return 0;
}

constexpr char kEdtHelp[] = "<kelm>Setting_Estimation_Control_Param";
constexpr char kIntHelp[] = "<kelm>Setting_Integration_Control_Para";
constexpr char kFrcHelp[] = "<kelm>Setting_Force_Models";
constexpr char kDbHelp[] = "<kelm>Specifying_Environmental_Data_Fi";
constexpr char kOptHelp[] = "<kelm>KELM_Optimization__Allocation_Pa";

using KelmDatabaseRows = qouipage::PageRows<"KelmDatabase">;
using KelmEstimationControlRows = qouipage::PageRows<"KelmEstimation Control">;
using KelmForceModelsRows = qouipage::PageRows<"KelmForce Models">;
using KelmIntegrationControlRows = qouipage::PageRows<"KelmIntegration Control">;
using KelmOptimAllocRows = qouipage::PageRows<"KelmOptimAlloc">;
// Init and Free of one page must name the same block type, since the block travels between them as
// an untyped word. Only Estimation Control and Database have a Verify row; a check across fields
// on another page needs a row of its own here.
const QoTMethod kMethods[] = {
    KelmEstimationControlRows::Layout<EdtLayout>(),
    KelmEstimationControlRows::Init(InitPlain<QoTUiODScEdt, QoUiODScEdtNew>),
    KelmEstimationControlRows::Verify(EdtVerify),
    KelmEstimationControlRows::Apply(EdtApply),
    KelmEstimationControlRows::Free<QoTUiODScEdt>(),
    KelmEstimationControlRows::Help<kEdtHelp>(),
    KelmIntegrationControlRows::Layout<IntLayout>(),
    KelmIntegrationControlRows::Init(InitWithPath<QoTUiODScInt, QoUiODScIntNew>),
    KelmIntegrationControlRows::Apply(IntApply),
    KelmIntegrationControlRows::Free<QoTUiODScInt>(),
    KelmIntegrationControlRows::Help<kIntHelp>(),
    KelmForceModelsRows::Layout<FrcLayout>(),
    KelmForceModelsRows::Init(InitWithPath<QoTUiODScFrc, QoUiODScFrcNew>),
    KelmForceModelsRows::Apply(FrcApply),
    KelmForceModelsRows::Free<QoTUiODScFrc>(),
    KelmForceModelsRows::Help<kFrcHelp>(),
    KelmDatabaseRows::Layout<DbLayout>(),
    KelmDatabaseRows::Init(InitPlain<QoTUiODScDb, QoUiODScDbNew>),
    KelmDatabaseRows::Verify(DbVerify),
    KelmDatabaseRows::Apply(DbApply),
    KelmDatabaseRows::Free<QoTUiODScDb>(),
    KelmDatabaseRows::Help<kDbHelp>(),
    KelmOptimAllocRows::Layout<OptLayout>(),
    KelmOptimAllocRows::Init(InitPlain<QoTUiODScOpt, QoUiODScOptNew>),
    KelmOptimAllocRows::Apply(OptApply),
    KelmOptimAllocRows::Free<QoTUiODScOpt>(),
    KelmOptimAllocRows::Help<kOptHelp>(),
};

// A stored file split into its directory and name.
void SplitFile(const char* stored, const std::string& defDir, const char* defName, QoTUiEdit& shown,
               QoTUiFile& pick, const char* name, const char* ext) {
  shown.name = shown.label = name;
  shown.valueKind = QO_UI_EDIT_TEXT;
  shown.editable = 0;
  pick.label = "...";
  pick.title = "File";
  pick.mode = 1;
  pick.extensions = {ext};
  // The three file pickers share this handler, which works out for itself which one holds a new
  // file.
  pick.change = QoUiODScDbFileChosen;
  const std::string s = stored ? stored : "";
  // With nothing stored, the default name is proposed in the default directory. Without a default
  // directory the text stays empty, and QoUiODScDbVerify then objects. The proposal reaches the
  // scenario only through Apply.
  if (s.empty()) {
    pick.directory = defDir;
    shown.text = defDir.empty() ? "" : defName;
    return;
  }
  // Either kind of slash separates: "/data/env/a.dat" gives the directory "/data/env" and the
  // shown name "a.dat".
  const size_t cut = s.find_last_of("/\\");
  pick.directory = cut == std::string::npos ? "" : s.substr(0, cut);
  shown.text = cut == std::string::npos ? s : s.substr(cut + 1);
}

// A directory is shown whole. Picker and text start out equal, and QoUiODScDbDirChosen depends on
// that to notice a change.
void DirField(const char* stored, QoTUiEdit& shown, QoTUiFile& pick, const char* name) {
  shown.name = shown.label = name;
  shown.valueKind = QO_UI_EDIT_TEXT;
  shown.editable = 0;
  shown.text = stored ? stored : "";
  pick.label = "...";
  pick.mode = 2;
  pick.directory = shown.text;
  pick.change = QoUiODScDbDirChosen;
}

// Reverses SplitFile. A slash is added only where the directory lacks one, so "/data" and "/data/"
// both give "/data/a.dat". If either half is empty the result is empty.
std::string Joined(const QoTUiFile& pick, const QoTUiEdit& shown) {
  if (pick.directory.empty() || shown.text.empty()) return "";
  return pick.directory + (pick.directory.back() == '/' ? "" : "/") + shown.text;
}

}  // namespace

// ---- Estimation Control
QoTUiODScEdt* QoUiODScEdtNew(const QoTODScenario* sc) {
  auto* b = new QoTUiODScEdt;
  // The limits given here bound each field by itself; how minimum and maximum relate is left to
  // QoUiODScEdtVerify.
  QoUiODIntField(b->globalConv, "Glbl Conv. Crit.", sc->globalConvCrit, 0, 100);
  QoUiODIntField(b->globalMin, "Glbl Min. Iter.", sc->globalMinIter, 0, 9);
  QoUiODIntField(b->globalMax, "Glbl Max. Iter.", sc->globalMaxIter, 0, 9);
  QoUiODField(b->arcSigMult, "Arc Sigma Mult.", 6, nullptr, sc->arcEdSigMult, 0, 1e300, 3);
  QoUiODField(b->arcRms, "Arc RMS", 6, nullptr, sc->arcIRMS, 0, 1e300, 3);
  QoUiODIntField(b->arcConv, "Arc Conv. Crit.", sc->arcConvCrit, 0, 100);
  QoUiODIntField(b->arcMin, "Arc Min. Iter.", sc->arcMinIter, 1, 9);
  QoUiODIntField(b->arcMax, "Arc Max. Iter.", sc->arcMaxIter, 1, 9);
  QoUiODIntField(b->arcMax1, "Arc Max. Iter. Etc.", sc->arcMax1GlobalIter, 1, 19);
  b->iterationCntl = sc->iterationCntl;
  return b;
}

// Checks the relations that single-field limits cannot express. The result points into b->message,
// so it holds only while the block lives and until the next call resets the message; null means
// the values are accepted.
const QoTUiMsgLines* QoUiODScEdtVerify(QoTUiODScEdt* b) {
  b->message = {};
  // Equal counts pass: a minimum of 3 with a maximum of 3 is accepted, a minimum of 4 with a
  // maximum of 3 is not.
  if (Int(b->globalMax) < Int(b->globalMin))
    b->message.lines.push_back(
        "Global \"Max. Number of Iterations\" must be greater than or equal to Global Min.");
  // Both arc maxima are held against the one arc minimum and share a message: with arcMin 5,
  // arcMax 9 and arcMax1 4, the last one causes the refusal.
  if (Int(b->arcMax) < Int(b->arcMin) || Int(b->arcMax1) < Int(b->arcMin))
    b->message.lines.push_back(
        "All Arc \"Max. Number of Iterations\" must be greater than or equal to Arc Min.");
  return b->message.lines.empty() ? nullptr : &b->message;
}

void QoUiODScEdtApply(const QoTUiODScEdt* b, QoTODScenario* sc) {
  sc->globalConvCrit = Int(b->globalConv);
  sc->globalMinIter = Int(b->globalMin);
  sc->globalMaxIter = Int(b->globalMax);
  sc->arcEdSigMult = b->arcSigMult.value;
  sc->arcIRMS = b->arcRms.value;
  sc->arcConvCrit = Int(b->arcConv);
  sc->arcMinIter = Int(b->arcMin);
  sc->arcMaxIter = Int(b->arcMax);
  sc->arcMax1GlobalIter = Int(b->arcMax1);
  // the control read at opening goes back: no control on the page changes it
  sc->iterationCntl = b->iterationCntl;
}

// ---- Integration Control
QoTUiODScInt* QoUiODScIntNew(const char* path, const QoTODScenario* sc) {
  auto* b = new QoTUiODScInt;
  b->units = QoUiObjUnitSet(path);
  double at = 0;  // the scenario epoch until a date is stored, written only at Apply
  // Null or empty text skips the conversion. After a failed conversion the value is put back to 0,
  // so no partial result can reach the field.
  if (sc->refDate && *sc->refDate && !QoODUtcgToEpSec(sc->refDate, at)) at = 0;
  QoUiODDateField(b->refDate, "Reference Date", b->units, at, -kBigDate, kBigDate);
  QoUiODField(b->stepSize, "Integration Stepsize", 1, b->units, sc->integStep, 0, 9999999999.0, 3);
  // Hidden but still filled, because Apply copies the value back and an unset one would overwrite
  // integStep.
  b->stepSize.state.shown = 0;
  return b;
}

void QoUiODScIntApply(const char* path, const QoTUiODScInt* b, QoTODScenario* sc) {
  const std::string text = QoODEpSecToUtcg(b->refDate.value);
  // If the conversion yields no text, the stored date stays as it was.
  if (!text.empty()) QoODSetText(sc->refDate, text);
  sc->integStep = b->stepSize.value;
  QoErr e = 0;
  // Sent last, with date and step already stored, so that whatever answers SetRefEpoch finds the
  // new values.
  if (path) ExecFirst(path, QO_UPLOCAL, "SetRefEpoch", 0, e);
}

// ---- Force Models
QoTUiODScFrc* QoUiODScFrcNew(const char* path, const QoTODScenario* sc) {
  auto* b = new QoTUiODScFrc;
  b->units = QoUiObjUnitSet(path);
  b->estimateGM.value = sc->estimateGM;
  b->estimateGM.change = QoUiODScFrcEstimateGM;
  QoUiODField(b->gm, "Gravitational Parameter", 13, b->units, sc->gm, 0, 1e20, 6, QO_UI_FMT_EXP);
  QoUiODField(b->gmSigma, "GM sigma", 13, b->units, sc->gmSigma, 0, 1e20, 6, QO_UI_FMT_EXP);
  QoUiODIntField(b->maxDegree, "Maximum Degree", sc->maxDegree, 0, 200);
  QoUiODIntField(b->maxOrder, "Maximum Order", sc->maxOrder, 0, 200);
  for (int32_t i = 0; i < 10; ++i) {
    b->bodies[i].label = kBodyNames[i];
    // Reads through the same index map that QoUiODScFrcApply writes through; the two must change
    // together or ticks would move to other bodies.
    b->bodies[i].value = sc->thirdBody[kBodyIndex[i]];
  }
  // Runs the change handler once by hand so that the sigma field opens in the state matching the
  // stored switch. It must come after estimateGM.value is set.
  QoUiODScFrcEstimateGM(b);
  return b;
}

// Serves both as the check's change handler and as a setup step. Disabling leaves the sigma's
// value alone, so clearing the tick and setting it again loses nothing, and Apply writes the sigma
// in either state.
int32_t QoUiODScFrcEstimateGM(void* block) {
  auto* b = static_cast<QoTUiODScFrc*>(block);
  if (b) QoUiODEnableEdit(b->gmSigma, b->estimateGM.value != 0);
  return 0;
}

void QoUiODScFrcApply(const QoTUiODScFrc* b, QoTODScenario* sc) {
  // Any nonzero check value is stored as 1; the body switches below are treated alike.
  sc->estimateGM = b->estimateGM.value ? 1 : 0;
  sc->gm = b->gm.value;
  sc->gmSigma = b->gmSigma.value;
  sc->maxDegree = Int(b->maxDegree);
  sc->maxOrder = Int(b->maxOrder);  // an order above the degree is the user's to choose
  for (int32_t i = 0; i < 10; ++i) sc->thirdBody[kBodyIndex[i]] = b->bodies[i].value ? 1 : 0;
}

// ---- Database
QoTUiODScDb* QoUiODScDbNew(const QoTODScenario* sc) {
  auto* b = new QoTUiODScDb;
  std::string defDir;
  // The default directory is env_data under the installation directory. With kelmDir "/opt/kelm"
  // an unset flux file is proposed as "/opt/kelm/env_data/tables.dat"; without kelmDir there is no
  // default directory.
  if (sc->kelmDir && *sc->kelmDir) {
    defDir = sc->kelmDir;
    defDir += (defDir.back() == '/' ? "" : "/");
    defDir += "env_data";
  }
  SplitFile(sc->fluxFile, defDir, "tables.dat", b->flux, b->fluxPick,
            "Flux, Polar Motion, and UT1 File", ".dat");
  SplitFile(sc->ephemFile, defDir, "ephem.dat", b->jpl, b->jplPick, "JPL Planetary Ephemeric File",
            ".dat");
  SplitFile(sc->geoFile, defDir, "gemt1.gco", b->geo, b->geoPick, "Geopotential Model File",
            ".gco");
  DirField(sc->kelmDir, b->kelmDir, b->kelmPick, "KELM Installation Directory");
  DirField(sc->scratchDir, b->scratchDir, b->scratchPick, "KELM Scratch Directory");
  b->cleanup.value = sc->cleanup;
  b->messages.value = sc->messages;
  b->alloc.label = "Optimization/Allocation...";
  // Must equal the page name given to KelmOptimAllocRows.
  b->alloc.page = "KelmOptimAlloc";
  b->alloc.title = "KELM Optimization/Allocation Parameters";
  // The argument is the scenario itself, not this block. The dialog's values therefore have no
  // copy here, and QoUiODScDbApply leaves them alone.
  b->alloc.argument = reinterpret_cast<QoWord>(sc);
  b->kelmChanged = b->scratchChanged = 0;
  return b;
}

const QoTUiMsgLines* QoUiODScDbVerify(QoTUiODScDb* b) {
  b->message = {};
  // Only the shown names are tested, so a proposed default counts as specified. The two
  // directories are not checked.
  if (b->flux.text.empty() || b->jpl.text.empty() || b->geo.text.empty())
    b->message.lines = {"All Database Files must be specified."};
  return b->message.lines.empty() ? nullptr : &b->message;
}

void QoUiODScDbApply(const QoTUiODScDb* b, QoTODScenario* sc) {
  // Pairs each picker and shown name with the scenario text it feeds. The field member refers to
  // the pointer itself, so the text helpers can replace it in the scenario.
  const struct {
    const QoTUiFile& pick;
    const QoTUiEdit& shown;
    char*& field;
  } files[] = {{b->fluxPick, b->flux, sc->fluxFile},
               {b->jplPick, b->jpl, sc->ephemFile},
               {b->geoPick, b->geo, sc->geoFile}};
  for (const auto& f : files) {
    const std::string joined = Joined(f.pick, f.shown);
    if (joined.empty())
      QoODFreeText(f.field);
    else
      QoODSetText(f.field, joined);
  }
  // A directory is written only after it was changed on the page, and an empty choice is not
  // stored. The data files keep the directories held by their own pickers, even when the
  // installation directory changes.
  if (b->kelmChanged && !b->kelmPick.directory.empty())
    QoODSetText(sc->kelmDir, b->kelmPick.directory);
  if (b->scratchChanged && !b->scratchPick.directory.empty())
    QoODSetText(sc->scratchDir, b->scratchPick.directory);
  sc->cleanup = b->cleanup.value ? 1 : 0;
  sc->messages = b->messages.value ? 1 : 0;
}

int32_t QoUiODScDbFileChosen(void* block) {
  auto* b = static_cast<QoTUiODScDb*>(block);
  if (!b) return 0;
  // A nonempty file marks the picker that was just used; the others are passed over.
  for (auto [pick, shown] :
       {std::pair{&b->fluxPick, &b->flux}, {&b->jplPick, &b->jpl}, {&b->geoPick, &b->geo}})
    if (!pick->file.empty()) {
      const size_t cut = pick->file.find_last_of("/\\");
      shown->text = cut == std::string::npos ? pick->file : pick->file.substr(cut + 1);
      // Apply joins this directory with the shown name, so both must be updated. A bare file name
      // keeps the earlier directory.
      if (cut != std::string::npos) pick->directory = pick->file.substr(0, cut);
      // Emptied once taken over, so that a later pick in another row does not process this one
      // again.
      pick->file.clear();
      shown->state.refresh = 1;
    }
  return 0;
}

int32_t QoUiODScDbDirChosen(void* block) {
  auto* b = static_cast<QoTUiODScDb*>(block);
  if (!b) return 0;
  // Comparing picker with text tells which of the two directories was picked. Copying the choice
  // into the text makes them equal again, while the changed flag stays set for Apply.
  if (b->kelmPick.directory != b->kelmDir.text) {
    b->kelmDir.text = b->kelmPick.directory;
    b->kelmDir.state.refresh = 1;
    b->kelmChanged = 1;
  }
  if (b->scratchPick.directory != b->scratchDir.text) {
    b->scratchDir.text = b->scratchPick.directory;
    b->scratchDir.state.refresh = 1;
    b->scratchChanged = 1;
  }
  return 0;
}

// ---- Optimization/Allocation
QoTUiODScOpt* QoUiODScOptNew(const QoTODScenario* sc) {
  auto* b = new QoTUiODScOpt;
  b->groups[0].text = "Tracking Data Processing";
  b->groups[1].text = "Vector Optimization";
  b->groups[2].text = "Binary Data Processing";
  static const char* const kLabels[8] = {
      "Max. Observations per Block:",        "Max. Physical Buffers per Block:",
      "Max. Memory Buffers in Core:",        "Max. Directory Rows:",
      "Max. Observations per Block:",        "Integration Steps for Interpolation:",
      "Max. Subdivisions/Input Obs. Block:", "Max. Directory Rows (thousands):"};
  static const char* const kNames[8] = {"tdpTF1", "tdpTF2", "tdpTF3", "tdpTF4",
                                        "voTF1",  "voTF2",  "bdpTF1", "bdpTF2"};
  // Labels, names and values are matched by position, and so are the targets in QoUiODScOptApply
  // and groupOf in OptLayout. A field that is added or moved has to change in all of them.
  const int32_t values[8] = {sc->tdMaxObs, sc->tdMaxPB,    sc->tdMaxMB, sc->tdMaxDR,
                             sc->voMaxObs, sc->voIntSteps, sc->bdMaxSD, sc->bdMaxDR};
  for (int32_t i = 0; i < 8; ++i) {
    b->labels[i].text = kLabels[i];
    QoUiODIntField(b->fields[i], kNames[i], values[i], 0, 99999);
  }
  return b;
}

void QoUiODScOptApply(const QoTUiODScOpt* b, QoTODScenario* sc, QoErr& err) {
  err = 0;
  // Both pointers are checked before the first write, so a refused call leaves the scenario
  // untouched.
  if (!b || !sc) {
    err = static_cast<QoErr>(-1);
    return;
  }
  // The same order as the values array in QoUiODScOptNew: fields[4] goes back to voMaxObs,
  // fields[7] to bdMaxDR.
  int32_t* to[8] = {&sc->tdMaxObs, &sc->tdMaxPB,    &sc->tdMaxMB, &sc->tdMaxDR,
                    &sc->voMaxObs, &sc->voIntSteps, &sc->bdMaxSD, &sc->bdMaxDR};
  for (int32_t i = 0; i < 8; ++i) *to[i] = Int(b->fields[i]);
}

// The table is static, so the caller must not free it; count may be null when the length is not
// wanted.
const QoTMethod* QoUiODScMethods(int32_t* count) {
  if (count) *count = int32_t(std::size(kMethods));
  return kMethods;
}
