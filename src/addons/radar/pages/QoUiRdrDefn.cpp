// The radar's System page with its antenna section, the Constraints tab's sheet apply,
// RadarXmtrTreeValidObj and the radar's page table, which takes the pages kept by the
// communications pages from their tables.
#include <cstddef>
#include <cstring>

#include "addons/comm/pages/QoUiCoGL.h"
#include "addons/comm/pages/QoUiRfOptions.h"
#include "addons/comm/rf/QoRf.h"
#include "addons/radar/QoRdrObj.h"
#include "addons/radar/pages/QoUiRdr.h"
#include "addons/radar/pages/QoUiRdrUtil.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"

using namespace qouirdr;

namespace {

constexpr const char* kSrc = "QoUiRdrDefnI";

// Control ids of the seven edits and their unit labels, in block order.
constexpr int32_t kEditIds[QO_UI_RDR_EDITS] = {21568, 21569, 21581, 21582, 21583, 21579, 21578};
constexpr int32_t kUnitIds[QO_UI_RDR_EDITS] = {21585, 21596, 21597, 21598, 21595, 21594, 21599};
// The generated layout labels each field with a static of its own, numbered this far above it.
constexpr int32_t kCaptionIds = 1000;
// The antenna section's controls in the order the section binds them: the type label and
// choice, the Details... button, the orientation method's label and choice, four labelled
// fields and the sequence choice.
constexpr int32_t kAntIds[] = {21588, 21571, 21572, 21589, 21573, 21590, 21574,
                               21591, 21575, 21592, 21576, 21593, 21600, 21577};

// One row of kEdits. lo and hi go to Field as the limits of the edit, so a range is changed here
// and not in Fill.
struct EditDef {
  const char* label;
  int32_t dim;
  double lo, hi;
};
// Wavelength first; the frequency form is set by the frequency mode.
const EditDef kEdits[QO_UI_RDR_EDITS] = {
    {"Wavelength:", kSmallDistance, 1e-6, 1e300},
    // any power a transmitter may have, also below 1 W (0 dBW)
    {"Transmitter Power:", kPower, -300.0, 300.0},
    {"Receiver Noise Figure:", kRatio, 0, 1e300},
    {"Transmission Line Loss:", kRatio, -100, 0},
    {"Antenna Ohmic Loss:", kRatio, -100, 0},
    {"Transmission Line Temp:", kTemperature, 0, 1e300},
    {"Antenna Physical Temp:", kTemperature, 0, 1e300},
};

QoTUiRdrDefn* B(void* v) { return static_cast<QoTUiRdrDefn*>(v); }

// Maps an edit's index to the field it changes in the system. The wavelength has no direct target
// because its edit may hold a frequency, so it falls to the default and gives null. Fill tests for
// that null, while QoUiRdrDefnEdit starts at the power and dereferences at once, so a new edit
// after the power needs a case here.
double* Target(QoTRdrSystem* s, int i) {
  switch (i) {
    case QO_UI_RDR_POWER:
      return &s->peakPower;
    case QO_UI_RDR_NOISE:
      return &s->noiseFigure;
    case QO_UI_RDR_LINE_LOSS:
      return &s->rcvTranLineLoss;
    case QO_UI_RDR_OHMIC:
      return &s->antennaOhmicLoss;
    case QO_UI_RDR_LINE_TEMP:
      return &s->rcvTranLineTemp;
    case QO_UI_RDR_ANT_TEMP:
      return &s->antennaThermalTemp;
    default:
      return nullptr;
  }
}

void FreeAnswerList(QoTList* l) {
  QoErr e = 0;
  if (l) QoUtListDelete(l, e);  // the answers are QoMMemAlloc'ed records
}

// The answers of RadarXmtrTreeValidObj sent down from a path (a list the caller deletes).
QoTList* AnswersBelow(const std::string& path) {
  QoErr e = 0;
  QoTList* l = QoUtListCreate(nullptr, QoUtListCmpPtr, QO_LIST_APPEND, e);
  // Null reads as no answers: the callers' loops test the list first and FreeAnswerList accepts
  // null.
  if (!l) return nullptr;
  Exec(path.c_str(), QO_DOWN, "RadarXmtrTreeValidObj", 0, l, e);
  return l;
}

// A radar can't be its own transmitter, so self is refused even when monostatic. A missing answer
// or one without a radar counts as unusable.
bool OtherMonostatic(const QoTUiRdrXmtrValid* a, const QoTRadar* self) {
  return a && a->monostatic && a->radar && a->radar != self;
}

// Decides whether a path stays in the transmitter tree. The object itself is asked first, and if
// it answers, that answer is final. Other objects stay when at least one radar below them could
// transmit, so the way down to a usable radar remains visible.
bool TreeFilter(const std::string& p, void* ctx) {
  auto* b = B(ctx);
  if (p == b->objectPath) return false;
  QoErr e = 0;
  auto* a = reinterpret_cast<QoTUiRdrXmtrValid*>(
      ExecFirst(p.c_str(), QO_LOCAL, "RadarXmtrTreeValidObj", 0, e));
  if (!e && a) {
    const bool keep = OtherMonostatic(a, b->radar);
    // The answer is an allocated record that belongs to the caller, so keep is worked out before
    // the record is freed.
    QoMMemFree(a, e);
    return keep;
  }
  // not a radar: kept when a radar below it could transmit
  QoTList* l = AnswersBelow(p);
  bool keep = false;
  for (int32_t i = 0; l && i < l->count && !keep; ++i)
    keep = OtherMonostatic(static_cast<const QoTUiRdrXmtrValid*>(l->entries[i]), b->radar);
  FreeAnswerList(l);
  return keep;
}

void TreeNode(QoTUiRdrNode& n, void* ctx) {
  auto* b = B(ctx);
  // The class name is the part before the instance name. In "/Radar/R1" the last slash s is at 6
  // and the one before it, c, at 0, so substr(1, 5) gives "Radar". A path with no slash, or whose
  // last slash is at 0, leaves the class empty and the node unusable; the test for 0 also keeps s
  // - 1 from wrapping round.
  const size_t s = n.path.rfind('/');
  const size_t c = s == std::string::npos || s == 0 ? std::string::npos : n.path.rfind('/', s - 1);
  const std::string cls = c == std::string::npos ? "" : n.path.substr(c + 1, s - c - 1);
  n.usable = cls == "Radar" ? 1 : 0;
  // Ticks and open branches come from the radar's stored system, not from working, so a rebuilt
  // tree shows the applied transmitter.
  const QoTRdrSystem* stored = b->radar ? b->radar->system : nullptr;
  n.ticked =
      stored && stored->xmtRadar && n.data == reinterpret_cast<QoWord>(stored->xmtRadar) ? 1 : 0;
  // A node opens when its path occurs in the stored transmitter's path, which is the case for the
  // objects above that transmitter.
  n.expanded =
      stored && stored->bistaticXmtr && std::strstr(stored->bistaticXmtr, n.path.c_str()) ? 1 : 0;
}

// Reads the mode from working, so working->monostatic must be set before this is called.
void EnableTree(QoTUiRdrDefn* b) {
  const bool bistatic = !b->working->monostatic;
  Enable(b->tree.list.state, bistatic);
  QoUiRdrTreeLock(b->tree, bistatic ? 0 : 1);
}

void BuildTree(QoTUiRdrDefn* b) {
  // The filter and node callbacks get the block as context and read its radar and objectPath, so
  // those must be filled before the tree is built.
  QoUiRdrTreeBuild(b->tree, b->rootPath, TreeFilter, TreeNode, b);
  EnableTree(b);
}

// The frequency combo, the wavelength and the power: the transmitter's own apply to a
// bistatic receiver.
void EnableTransmit(QoTUiRdrDefn* b, bool on) {
  Enable(b->freqMode.state, on);
  EnableEdit(b->edits[QO_UI_RDR_WAVE], on);
  EnableEdit(b->edits[QO_UI_RDR_POWER], on);
}

// Working stores just the wavelength; the frequency is derived for display as QO_RDR_C / lambda,
// with 0 shown when lambda isn't positive. The limits turn round with it: the shortest wavelength,
// 1e-6, gives the highest frequency, QO_RDR_C / 1e-6.
void ShowFrequency(QoTUiRdrDefn* b) {
  // The unit set is taken from the edit itself, so Fill must have run Field on this edit once
  // before.
  QoTList* units = b->edits[QO_UI_RDR_WAVE].units;
  QoTUiEdit& w = b->edits[QO_UI_RDR_WAVE];
  const double lambda = b->working->wavelength;
  if (b->working->freqMode == 1)
    Field(w, "Frequency:", kFrequency, units, lambda > 0 ? QO_RDR_C / lambda : 0, 1e-6,
          QO_RDR_C / 1e-6);
  else
    Field(w, "Wavelength:", kSmallDistance, units, lambda, kEdits[0].lo, kEdits[0].hi);
  b->units[QO_UI_RDR_WAVE].text = UnitAbbrev(w.dimension, units);
  b->units[QO_UI_RDR_WAVE].state.refresh = 1;
  b->captions[QO_UI_RDR_WAVE].text = w.label;
  b->captions[QO_UI_RDR_WAVE].state.refresh = 1;
}

// Fills the descriptors from working (also after a verify restored it).
void Fill(QoTUiRdrDefn* b) {
  QoTRdrSystem* w = b->working;
  QoTList* units = QoUiObjUnitSet(b->objectPath.c_str());
  // The radio's order is Monostatic, Bistatic, so its value is the reverse of the flag: monostatic
  // 1 shows as 0.
  b->mode.value = w->monostatic ? 0 : 1;
  b->mode.change = QoUiRdrDefnMode;
  b->mode.state.refresh = 1;
  QoUiChoiceInit(&b->freqMode, {"Wavelength:", "Frequency:"}, w->freqMode == 1 ? 1 : 0);
  b->freqMode.change = QoUiRdrDefnFreqMode;
  for (int i = 0; i < QO_UI_RDR_EDITS; ++i) {
    const EditDef& d = kEdits[i];
    const double* v = Target(w, i);
    // Target gives null for the wavelength row, which then takes its value from working directly.
    // ShowFrequency sets this row again below if the frequency form is chosen.
    Field(b->edits[i], d.label, d.dim, units, v ? *v : w->wavelength, d.lo, d.hi);
    b->edits[i].change = QoUiRdrDefnEdit;
    EnableEdit(b->edits[i], true);
    b->units[i].text = UnitAbbrev(d.dim, units);
    b->units[i].state.refresh = 1;
    b->captions[i].text = d.label;
    b->captions[i].state.refresh = 1;
  }
  // The captions have one entry more than the edits, and this last one labels the total.
  b->captions[QO_UI_RDR_EDITS].text = "Total:";
  QoErr e = 0;
  // Fill runs again after a verify, so the list from the earlier run is released before a new copy
  // is made. The copy keeps the dialog's changes apart from working until QoUiRdrDefnAfterDetails
  // takes them over.
  if (b->gainLoss) QoUtListDelete(b->gainLoss, e);
  b->gainLoss = w->postXmtGainLoss ? QoRfGainLossListCopy(w->postXmtGainLoss, e) : nullptr;
  Field(b->total, "Total:", kRatio, units, w->postXmtGainLossTotal, -1e300, 1e300);
  EnableEdit(b->total, false);
  b->details.label = "Details...";
  b->details.page = "RfGL";
  // The dialog gets the address of the pointer, not the list, so the block must outlive the
  // dialog.
  b->details.argument = reinterpret_cast<QoWord>(&b->gainLoss);
  b->details.before = QoUiRdrDefnBeforeDetails;
  b->details.after = QoUiRdrDefnAfterDetails;
  b->details.state.refresh = 1;
  // Has to follow the loop above, which enables every edit. Here the wavelength and the power are
  // turned off again for a bistatic radar.
  EnableTransmit(b, w->monostatic != 0);
  ShowFrequency(b);
  b->tree.list.change = QoUiRdrDefnTreeSelect;
  BuildTree(b);
}

// Puts the radio, the flag and the enabled controls back in step, both when the user picks
// monostatic and when a change to bistatic is refused. The flag is set before EnableTree, which
// reads it. A transmitter already chosen stays in working until DefnApply clears it.
void ToMonostatic(QoTUiRdrDefn* b) {
  b->mode.value = 0;
  b->mode.state.refresh = 1;
  b->working->monostatic = 1;
  EnableTransmit(b, true);
  EnableTree(b);
}

// ---- layout
// The antenna section's bindings at its place in the block, under the page's control ids.
void BindAntenna(QoTUiBindingList& l) {
  qouicnstr::Builder x;
  QoUiAntPanelBindings(x, offsetof(QoTUiRdrDefn, ant));
  size_t i = 0;
  for (QoTUiWidget w : x.list) {
    w.id = i < std::size(kAntIds) ? kAntIds[i] : 0;
    ++i;
    l.push_back(w);
  }
}

// Built on the first call and then shared. The bindings hold offsets into the block and no
// addresses, so the same layout fits each block of this type.
const QoTUiLayout& DefnLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    using T = QoTUiRdrDefn;
    Bind(x.bindings, QO_UI_RADIO, 21565, offsetof(T, mode), "Monostatic|Bistatic", 2);
    Bind(x.bindings, QO_UI_TREE, 21570, offsetof(T, tree) + offsetof(QoTUiRdrTree, list));
    Bind(x.bindings, QO_UI_CHOICE, 21567, offsetof(T, freqMode), "Specified By:");
    for (int i = 0; i < QO_UI_RDR_EDITS; ++i) {
      // The caption id is derived from the edit's: the wavelength edit 21568 has its caption at
      // 22568.
      Bind(x.bindings, QO_UI_STATIC, kEditIds[i] + kCaptionIds,
           offsetof(T, captions) + i * sizeof(QoTUiStatic));
      Bind(x.bindings, QO_UI_EDIT, kEditIds[i], offsetof(T, edits) + i * sizeof(QoTUiEdit));
      Bind(x.bindings, QO_UI_STATIC, kUnitIds[i], offsetof(T, units) + i * sizeof(QoTUiStatic));
    }
    BindAntenna(x.bindings);
    // The total's caption is 21584 + 1000 = 22584 and uses the caption entry behind those of the
    // seven edits.
    Bind(x.bindings, QO_UI_STATIC, 21584 + kCaptionIds,
         offsetof(T, captions) + QO_UI_RDR_EDITS * sizeof(QoTUiStatic));
    Bind(x.bindings, QO_UI_EDIT, 21584, offsetof(T, total));
    Bind(x.bindings, QO_UI_DIALOG_BUTTON, 21580, offsetof(T, details));
    return x;
  }();
  return l;
}

// ---- handlers
QoWord DefnInit(const char* path, QoWord data, QoWord, QoErr& err) {
  // Opens the page on a copy of the radar's system, so edits don't reach the radar before
  // DefnApply. Without a path, radar or system it returns 0 and leaves err at 0.
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  if (!path || !radar || !radar->system) return 0;
  auto* b = new QoTUiRdrDefn;
  b->radar = radar;
  b->objectPath = path;
  b->working = QoRdrSystemCopy(radar->system, err);
  if (!b->working) {
    delete b;
    return 0;
  }
  QoErr e = 0;
  char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
  // The path is copied into the block before the answer is freed. With no answer or an error,
  // rootPath stays empty.
  b->rootPath = root && !e ? root : "";
  QoMMemFree(root, e);
  b->title = std::string("Post-Transmit Gains & Losses - ") + QoUiObjNameOf(path);
  // The antenna section reports into its own error, so a failure there is passed on in err but the
  // page still opens.
  QoErr ae = 0;
  QoUiAntPanelInit(path, data, &b->ant, b->working->antenna, QO_ANT_RADAR, ae);
  QoUiAntPanelHook<QoTUiRdrDefn, &QoTUiRdrDefn::ant>(&b->ant);
  if (ae) err = ae;
  // Comes last because Fill builds the tree from rootPath, objectPath, radar and working, which
  // must be set by now.
  Fill(b);
  return qouipage::Record(b);
}

// Returns 0 when the page may be applied, otherwise the address of the message. The message is
// kept in the block so that it outlives this call.
QoWord DefnVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiRdrDefn>(arg);
  if (!b || !b->working) return 0;
  // an antenna type whose file is missing or does not read keeps the page
  if (QoUiAntPanelVerify(&b->ant, b->message)) return reinterpret_cast<QoWord>(&b->message);
  // A monostatic radar needs no transmitter, and a bistatic one passes once it has one. From here
  // on the page is bistatic with none chosen, and the transmitter settings go back to the stored
  // ones.
  if (b->working->monostatic || b->working->xmtRadar) return 0;
  QoTRdrSystem* w = b->working;
  const QoTRdrSystem* stored = b->radar->system;
  QoErr e = 0;
  QoMMemFree(w->bistaticXmtr, e);
  w->bistaticXmtr = nullptr;
  w->monostatic = stored->monostatic;
  w->peakPower = stored->peakPower;
  if (!stored->monostatic) {
    w->xmtRadar = stored->xmtRadar;
    if (stored->bistaticXmtr) {
      // Working owns its path text and frees it with the system, so it gets a copy and doesn't
      // share the stored text.
      w->bistaticXmtr = QoUtFileNewText(stored->bistaticXmtr);
    } else {
      err = QO_RDR_ERR_XMT_LOST;
      PostPending(err, kSrc, 175, b->objectPath);
    }
  }
  // The controls still show the refused input, so they are all filled again from the restored
  // working.
  Fill(b);
  return reinterpret_cast<QoWord>(
      Message(b->message, {"No Bistatic Xmtr Selected.", "Original Xmtr Property Restored."}));
}

// Stores the page in the radar. The order matters: the old and new transmitters are compared while
// the stored system still exists, the antenna section is written into working, and then a copy of
// working replaces the stored system. Working stays with the block, so the page can be applied
// again.
QoWord DefnApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  auto* b = qouipage::Block<QoTUiRdrDefn>(arg);
  if (!path || !radar || !radar->system || !b || !b->working) return err = QO_RDR_ERR_NULL, 0;
  QoTRdrSystem* w = b->working;
  QoErr e = 0;
  // A transmitter picked before the user went back to monostatic may still be in working. It is
  // cleared here so that it isn't registered below.
  if (w->monostatic) {
    QoMMemFree(w->bistaticXmtr, e);
    w->bistaticXmtr = nullptr;
    w->xmtRadar = nullptr;
  }
  const QoTRdrSystem* stored = radar->system;
  // An empty text stands for no transmitter, which needs both the pointer and the path to be
  // present. Going from a transmitter to monostatic gives a path against "", so the old referrer
  // is removed and none is added. The text is copied because the stored system is freed further
  // down.
  const std::string oldXmt = stored->xmtRadar && stored->bistaticXmtr ? stored->bistaticXmtr : "";
  const std::string newXmt = w->xmtRadar && w->bistaticXmtr ? w->bistaticXmtr : "";
  if (oldXmt != newXmt) {
    if (!oldXmt.empty()) QoUtRemoveReferrer(path, oldXmt.c_str(), e);
    // Keeps an error from the removal out of the call that adds the new referrer.
    e = 0;
    if (!newXmt.empty())
      QoUtAddReferrer(path, newXmt.c_str(), reinterpret_cast<QoWord>(w->xmtRadar), e);
    // the target tables were made with the old transmitter
    QoRdrDropTargets(path, radar);
  }
  // the section's own mask is not used: the page's tells the referrers
  QoErr ae = 0;
  QoUiAntPanelApply(path, &w->antenna, &b->ant, 0, ae);
  if (ae) err = ae;
  // The old system is freed after the copy has succeeded, so radar->system never points to freed
  // memory when copying fails.
  QoTRdrSystem* copy = QoRdrSystemCopy(w, e);
  if (!copy) return err = e ? e : QO_RDR_ERR_NULL, 0;
  QoRdrSystemFree(radar->system, e);
  radar->system = copy;
  QoRdrForgetStates(radar);
  // Runs after the swap, so the radar already holds the new system. An old transmitter counts too,
  // since its times no longer apply once it is gone.
  if (!oldXmt.empty() || !newXmt.empty()) {
    e = 0;
    QoRdrXmtAccessTimes(path, radar, 1, e);
  }
  return QoUiUpdRefNotify(2);
}

// Here arg is the update mask of the sheet. Errors of the update are not reported, and SetNotBusy
// is sent whatever the update returned, so the busy state set above doesn't remain.
QoWord SheetBasic(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  QoUiApplyUpdateMask(path, static_cast<int32_t>(arg), e);
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  return 0;
}

// The transmitter's access times are worked out before SheetBasic spreads the update. Afterwards
// they are marked as not valid.
QoWord SheetConstraints(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  if (radar) {
    QoErr e = 0;
    QoRdrXmtAccessTimes(path, radar, 1, e);
  }
  const QoWord r = SheetBasic(path, data, arg, err);
  if (radar) radar->xmtAccessValid = 0;
  return r;
}

// Answers for one radar with a record the receiver must free, hence QoMMemAlloc. A monostatic
// radar reports xmtRadar as 0, and a radar without a system reports 0 for both. TreeFilter uses
// the answer to find possible transmitters, and QoUiRdrDefnMode to find the receivers of this
// radar.
QoWord XmtrTreeValidObj(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* radar = reinterpret_cast<QoTRadar*>(data);
  QoErr e = 0;
  auto* a = static_cast<QoTUiRdrXmtrValid*>(QoMMemAlloc(1, sizeof(QoTUiRdrXmtrValid), e));
  if (!a) return err = e, 0;
  a->radar = radar;
  a->monostatic = radar && radar->system && radar->system->monostatic ? 1 : 0;
  a->xmtRadar = radar && radar->system && !a->monostatic
                    ? reinterpret_cast<QoWord>(radar->system->xmtRadar)
                    : 0;
  return reinterpret_cast<QoWord>(a);
}

// ---- the Propagation page that no tab lists: an empty block and nothing to apply
struct QoTUiRdrPrCn {
  int32_t unused = 0;
};
const QoTUiLayout& PrCnLayout() {
  static const QoTUiLayout l;
  return l;
}
QoWord PrCnInit(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // A block is recorded even though the page has no data, because the page's free row expects one
  // of this type.
  return qouipage::Record(new QoTUiRdrPrCn);
}
QoWord Zero(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 0;
}

constexpr char kHelpSystem[] = "<radar>Radar_System_Properties";

}  // namespace

// Releases what the block owns: the antenna section, the dialog's list and the working copy. The
// radar is merely referred to and is left alone.
QoTUiRdrDefn::~QoTUiRdrDefn() {
  QoErr e = 0;
  QoUiAntPanelFree(&ant, e);
  if (gainLoss) QoUtListDelete(gainLoss, e);
  if (working) QoRdrSystemFree(working, e);
}

// ---- change handlers
int32_t QoUiRdrDefnMode(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  if (b->mode.value == 0) {
    ToMonostatic(b);
    return 0;
  }
  if (b->tree.nodes.empty()) {
    QoUiObjInfo({"No monostatic Radars presently available!"});
    ToMonostatic(b);
    return 0;
  }
  EnableTransmit(b, false);
  Enable(b->tree.list.state, true);
  // the radars that receive from this one stop working when it leaves monostatic
  std::vector<std::string> users;
  // Asked from the root, because a radar that uses this one may sit under any object.
  QoTList* l = AnswersBelow(b->rootPath);
  for (int32_t i = 0; l && i < l->count; ++i) {
    auto* a = static_cast<const QoTUiRdrXmtrValid*>(l->entries[i]);
    if (!a->monostatic && a->xmtRadar == reinterpret_cast<QoWord>(b->radar)) {
      QoErr e = 0;
      char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(a->radar), e);
      // A radar whose path can't be found still adds an empty entry, so the question is asked for
      // it as well.
      users.push_back(p ? p : "");
      QoMMemFree(p, e);
    }
  }
  FreeAnswerList(l);
  if (!users.empty()) {
    std::vector<std::string> lines{"These Bistatic Radars use this Radar as their Xmtr:"};
    // Names at most four radars: with six users the question lists four paths and then "More ...".
    for (size_t i = 0; i < users.size() && i < 4; ++i) lines.push_back(users[i]);
    if (users.size() > 4) lines.push_back("More ...");
    if (!QoUiWndAskYesNo(lines)) {
      ToMonostatic(b);
      return 0;
    }
  }
  b->working->monostatic = 0;
  EnableTree(b);
  return 0;
}

int32_t QoUiRdrDefnFreqMode(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  const int32_t i = QoUiChoiceGetIndex0(&b->freqMode);
  // An index outside the list gives 0, the wavelength form, since ShowFrequency shows a frequency
  // for 1 alone.
  b->working->freqMode =
      i >= 0 && i < static_cast<int32_t>(b->freqMode.items.size()) ? b->freqMode.items[i].value : 0;
  // Switching the form converts the display and leaves the stored wavelength as it was.
  ShowFrequency(b);
  return 0;
}

// Shared by all seven edits. The call doesn't say which one changed, so each value is copied to
// working again.
int32_t QoUiRdrDefnEdit(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoTRdrSystem* w = b->working;
  const double v = b->edits[QO_UI_RDR_WAVE].value;
  if (w->freqMode == 1) {
    // A zero or negative entry keeps the last wavelength, which also avoids a division by zero.
    if (v > 0) w->wavelength = QO_RDR_C / v;
  } else if (v > 0) {
    w->wavelength = v;
  }
  // Starts at the power because Target has no field for the wavelength, which was handled above.
  for (int i = QO_UI_RDR_POWER; i < QO_UI_RDR_EDITS; ++i) *Target(w, i) = b->edits[i].value;
  return 0;
}

int32_t QoUiRdrDefnTreeSelect(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  const std::vector<size_t> ticked = QoUiRdrTreeTicked(b->tree);
  // The tree has no say while the radar is monostatic, and clearing the ticks keeps the
  // transmitter chosen before.
  if (ticked.empty() || b->working->monostatic) return 0;
  const QoTUiRdrNode& n = b->tree.nodes[ticked.back()];
  // one transmitter: the last one chosen
  for (size_t i : ticked) b->tree.nodes[i].ticked = i == ticked.back() ? 1 : 0;
  QoErr e = 0;
  // Path and pointer are replaced together, since DefnApply takes a transmitter as present when
  // both are set.
  QoMMemFree(b->working->bistaticXmtr, e);
  b->working->bistaticXmtr = QoUtFileNewText(n.path.c_str());
  b->working->xmtRadar = reinterpret_cast<QoTRadar*>(n.data);
  QoUiRdrTreeShow(b->tree);
  return 0;
}

int32_t QoUiRdrDefnBeforeDetails(void* block) {
  auto* b = B(block);
  if (!b) return 0;
  QoErr e = 0;
  // The busy state set here is ended by QoUiRdrDefnAfterDetails, so the two handlers have to stay
  // a pair.
  ExecFirst(b->objectPath.c_str(), QO_UP, "SetBusy", 0, e);
  b->details.title = b->title;
  return 1;
}

int32_t QoUiRdrDefnAfterDetails(void* block) {
  auto* b = B(block);
  if (!b || !b->working) return 0;
  QoErr e = 0;
  ExecFirst(b->objectPath.c_str(), QO_UP, "SetNotBusy", 0, e);
  // The total is taken from the list the dialog edited, then working gets its own copy of that
  // list. The block and working must not share one, as the destructor frees both.
  const double total = QoUiCoGLTotal(b->gainLoss);
  if (b->working->postXmtGainLoss) QoUtListDelete(b->working->postXmtGainLoss, e);
  b->working->postXmtGainLoss = b->gainLoss ? QoRfGainLossListCopy(b->gainLoss, e) : nullptr;
  b->working->postXmtGainLossTotal = total;
  b->total.value = total;
  b->total.state.refresh = 1;
  return 0;
}

// ---- the radar's page table
namespace {

// Gives the handler of the first row with this name. A null table, an unknown name and a row
// without a handler all give null, so the caller can't tell them apart.
QoTHandlerFn FindIn(const QoTMethod* t, int32_t n, const char* message) {
  for (int32_t i = 0; t && i < n; ++i)
    if (std::strcmp(t[i].name, message) == 0) return t[i].handler;
  return nullptr;
}

// The shared constraint pages, the Options page, the gain/loss dialog and the antenna
// types' parameter pages.
QoTHandlerFn KeptElsewhere(const char* message) {
  using TableFn = const QoTMethod* (*)(int32_t*);
  // The tables are asked in this order and the first handler found wins, so a name in two tables
  // is served by the earlier one.
  for (TableFn fn : {QoUiBscCnstMethods, QoUiSunCnstMethods, QoUiRfOptionsMethods, QoUiCoGLMethods,
                     QoUiAntRadarParamMethods}) {
    int32_t n = 0;
    const QoTMethod* t = fn(&n);
    if (QoTHandlerFn h = FindIn(t, n, message)) return h;
  }
  return nullptr;
}

}  // namespace

// The rows of the other radar pages (their own files).
const QoTMethod* QoUiRdrSTMdRows(int32_t* count);
const QoTMethod* QoUiRdrSaMdRows(int32_t* count);
const QoTMethod* QoUiRdrGfxRows(int32_t* count);
const QoTMethod* QoUiRdrBiCnRows(int32_t* count);
const QoTMethod* QoUiRdrSTCnRows(int32_t* count);
const QoTMethod* QoUiRdrSaCnRows(int32_t* count);

// The table is built on the first call and stays for the life of the program. A row with a null
// handler just reserves the name and its place in the order; QoUiRdrPageMethods looks up the
// handler.
const QoTMethod* QoUiRdrPageRows(int32_t* count) {
  static const std::vector<QoTMethod> rows = [] {
    using BasicSystemRows = qouipage::PageRows<"BasicSystem">;
    std::vector<QoTMethod> t = {
        BasicSystemRows::Apply(DefnApply),     BasicSystemRows::Verify(DefnVerify),
        BasicSystemRows::Init(DefnInit),       BasicSystemRows::Layout<DefnLayout>(),
        BasicSystemRows::Free<QoTUiRdrDefn>(), BasicSystemRows::Help<kHelpSystem>(),
    };
    auto append = [&t](const QoTMethod* m, int32_t n) { t.insert(t.end(), m, m + n); };
    int32_t n = 0;
    const QoTMethod* m = QoUiRdrSTMdRows(&n);
    append(m, n);
    m = QoUiRdrSaMdRows(&n);
    append(m, n);
    // the RF options page and the gain/loss dialog of the communications pages
    for (const char* s : {"UiApplyBasicOptions", "UiVerifyBasicOptions", "UiInitBasicOptions",
                          "UiLayoutBasicOptions", "UiFreeBasicOptions", "UiHelpBasicOptions",
                          "UiLayoutRfGL", "UiInitRfGL", "UiApplyRfGL", "UiFreeRfGL"})
      t.push_back({s, nullptr, 0});
    t.push_back({"UiHelpRfGL", nullptr, 1});
    t.push_back({"UiApplySheetBasic", SheetBasic, 0});
    m = QoUiRdrGfxRows(&n);
    append(m, n);
    t.push_back({"UiApplyConstraintsPropagation", Zero, 0});
    t.push_back({"UiInitConstraintsPropagation", PrCnInit, 0});
    t.push_back({"UiFreeConstraintsPropagation", qouipage::FreeH<QoTUiRdrPrCn>, 0});
    t.push_back({"UiLayoutConstraintsPropagation", qouipage::LayoutH<PrCnLayout>, 0});
    m = QoUiRdrBiCnRows(&n);
    append(m, n);
    m = QoUiRdrSTCnRows(&n);
    append(m, n);
    m = QoUiRdrSaCnRows(&n);
    append(m, n);
    for (const char* page : {"Basic", "Sun", "Temporal"})
      for (const char* verb : {"Apply", "Verify", "Init", "Free", "Layout", "Help"}) {
        static std::vector<std::string> names;  // the texts live as long as the table
        // The rows keep c_str() pointers into these strings, and a growing vector would move short
        // texts and leave the pointers dangling. Three pages with six verbs make 18 names, so a
        // further page or verb needs a larger number here.
        names.reserve(18);
        names.push_back(std::string("Ui") + verb + "Constraints" + page);
        t.push_back({names.back().c_str(), nullptr, 0});
      }
    t.push_back({"UiApplySheetConstraints", SheetConstraints, 0});
    for (const char* s : {"UiApplyAccess", "UiFreeAccess", "UiInitAccess", "UiLayoutAccess",
                          "UiDialogAccessButtonMask", "UiHelpAccess", "UiApplyCoGL", "UiInitCoGL",
                          "UiFreeCoGL", "UiLayoutCoGL", "UiHelpCoGL"})
      t.push_back({s, nullptr, 0});
    static const char* const kAnt[] = {
        "UiApplyPencilBeam",        "UiInitPencilBeam",         "UiFreePencilBeam",
        "UiLayoutPencilBeam",       "UiHelpPencilBeam",         "UiApplyRectangularPattern",
        "UiInitRectangularPattern", "UiFreeRectangularPattern", "UiLayoutRectangularPattern",
        "UiHelpRectangularPattern", "UiApplyParabolic",         "UiInitParabolic",
        "UiFreeParabolic",          "UiLayoutParabolic",        "UiHelpParabolic",
        "UiApplyExternal",          "UiVerifyExternal",         "UiInitExternal",
        "UiFreeExternal",           "UiLayoutExternal",         "UiHelpExternal"};
    for (const char* s : kAnt) t.push_back({s, nullptr, 0});
    t.push_back({"UiHelp", nullptr, 0});
    t.push_back({"UiRenameInstance", nullptr, 0});
    t.push_back({"RadarXmtrTreeValidObj", XmtrTreeValidObj, 0});
    return t;
  }();
  if (count) *count = static_cast<int32_t>(rows.size());
  return rows.data();
}

// Completes the rows: one with its own handler keeps it, the others are looked up by name in the
// communications tables. The array is refilled on each call, so a pointer and count from an
// earlier call shouldn't be relied on after the next.
const QoTMethod* QoUiRdrPageMethods(int32_t* count) {
  static std::vector<QoTMethod> resolved;
  resolved.clear();
  int32_t n = 0;
  const QoTMethod* rows = QoUiRdrPageRows(&n);
  for (int32_t i = 0; i < n; ++i) {
    QoTMethod m = rows[i];
    if (!m.handler) m.handler = KeptElsewhere(m.name);
    // A name without a handler in any table is left out, so the count may be smaller than that of
    // QoUiRdrPageRows.
    if (m.handler) resolved.push_back(m);
  }
  if (count) *count = static_cast<int32_t>(resolved.size());
  return resolved.data();
}
