/*
 * Edits an antenna on working copies and touches the owner's antenna only when the section is
 * applied. Init builds a prototype for the offered types, the type choice moves `current` among
 * them, and the details button carries the address of the current prototype to a parameter page,
 * which writes its fields into that prototype's data. The section's apply then compares the
 * prototype with the owner's antenna and replaces the antenna or just its orientation. Parameter
 * pages must therefore be applied before the section, and the prototypes must outlive a page
 * opened on them. The second half holds those pages and the method tables that register them.
 */
#include "addons/comm/pages/QoUiAntPanel.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "addons/comm/pages/QoUiCommUtil.h"
#include "core/QoMMem.h"
#include "core/QoUtFile.h"
#include "objects/antenna/QoAntFile.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

// Dimension codes handed to QoUiObjField: the aperture size, the angles (held in radians), the
// efficiency and the gains, in that order.
constexpr int32_t kDistance = 0, kAngle = 3, kPlain = 6, kRatio = 24;
constexpr double kPi = 3.141592653589793;
constexpr double kMaxBeamwidth = 0.3490658503988659;  // 20 deg
constexpr double kPiOver3 = 1.0471975511965976;

// Adapts QoAntennaFree to the untyped entry callback with which the prototype list is created.
void FreeAntenna(void* a, QoErr& err) { QoAntennaFree(static_cast<QoTAntenna*>(a), err); }

// Gives null for an index outside the list or a list that could not be created, so a choice index
// can be passed in unchecked.
QoTAntenna* Proto(const QoTUiAntPanel* p, int32_t i) {
  return p && p->prototypes && i >= 0 && i < p->prototypes->count
             ? static_cast<QoTAntenna*>(p->prototypes->entries[i])
             : nullptr;
}

// The types whose data is a QoTAntFileData. QoUiAntPanelVerify relies on this test before it casts
// the data.
bool IsFileType(const QoTAntenna* a) {
  return a && a->type && a->type->name &&
         (std::strcmp(a->type->name, "External") == 0 ||
          std::strcmp(a->type->name, "Intelsat") == 0);
}

// The reason a pattern file gives no table, as the user is told.
void ReadRefusal(QoErr code, const std::string& file, QoTUiMsgLines& msg) {
  // Only code 16 is worded as a failure to open; the rest, including a read that ends without a
  // table, share the second text.
  msg.kind = 0;
  msg.lines = {code == 16 ? "The antenna data file cannot be opened for reading:"
                          : "The antenna data file gives no usable pattern:",
               file};
}

// Reads the named file into a scratch record of the type; 0 when it reads.
QoErr TryRead(const char* typeName, const std::string& file) {
  // The scratch record keeps the trial away from the prototype: whatever the reader loads is
  // dropped again, and only the code is kept.
  QoErr e = 0;
  auto* d = static_cast<QoTAntFileData*>(QoAntFileNew(e));
  // The fallback 13 matters because 0 would tell the caller that the file reads.
  if (!d) return e ? e : 13;
  d->fileName = QoUtFileNewText(file.c_str());
  QoErr r = 0;
  // Names other than "Intelsat" go to the external reader, so the caller has to pass the name of a
  // file type.
  if (std::strcmp(typeName, "Intelsat") == 0)
    QoAntennaReadIntelsat(d, r);
  else
    QoAntennaReadExternal(d, r);
  // A reader may report no error and still leave no table; that counts as a refusal too.
  if (!r && !d->table) r = QO_ANT_ERR_GRID;
  // The cleanup reports into e, so the reader's code in r survives it.
  QoAntFileFree(d, e);
  return r;
}

// Has to run after each change of p->current. The button holds the raw address of the prototype,
// so without this call it would open the page of the type chosen before.
void UpdateDetails(QoTUiAntPanel* p) {
  QoTAntenna* a = p->current;
  p->details.page = a && a->type && a->type->pageLabel ? a->type->pageLabel : "";
  p->details.argument = reinterpret_cast<QoWord>(a);
  char title[512];
  std::snprintf(title, sizeof title, "%s Antenna Parameters - %s",
                a && a->type ? a->type->name : "", qouicomm::ObjectName(p->path.c_str()).c_str());
  p->details.title = title;
  p->details.state.refresh = 1;
}

// Gives the address of the graphics pointer, or null when the call fails. The pointer found there
// can itself be null, so the caller tests both.
QoTAntGfx** GfxSlot(const char* path) {
  QoErr e = 0;
  auto** g = reinterpret_cast<QoTAntGfx**>(ExecFirst(path, QO_UPLOCAL, "GetAntGfx", 0, e));
  return e ? nullptr : g;
}

}  // namespace

// The steps build on each other: the prototypes copy the orientation, the choice needs the names
// gathered with the prototypes, and the button needs the current prototype.
void QoUiAntPanelInit(const char* path, QoWord owner, QoTUiAntPanel* p, const QoTAntenna* current,
                      int32_t useMask, QoErr& err) {
  err = 0;
  if (!p) return void(err = 3);
  p->path = path ? path : "";
  p->owner = owner;
  // 1. the orientation being edited
  if (current)
    p->orientation = current->orientation;
  else
    QoAntennaInitOrientation(path, &p->orientation, err);
  // A failed default orientation does not stop the section. From here on err reports only the
  // creation of the prototype list.
  err = 0;
  // 2. and 3. one prototype per offered type
  QoTList* types = QoAntennaGetTypeList(useMask);
  p->prototypes = QoUtListCreate(FreeAntenna, nullptr, QO_LIST_APPEND, err);
  std::vector<std::string> names;
  int32_t selected = 0;
  for (int32_t i = 0; types && p->prototypes && i < types->count; ++i) {
    const auto* t = static_cast<const QoTAntennaType*>(types->entries[i]);
    QoErr e = 0;
    auto* a = QoMMemNew<QoTAntenna>(e);
    // A skipped type adds neither a prototype nor a name, which keeps the two in step.
    if (!a) continue;
    a->type = QoAntennaTypeCopy(t, e);
    a->orientation = p->orientation;
    if (current && current->type && a->type &&
        std::strcmp(current->type->name, a->type->name) == 0) {
      // The index this type is about to get in names, not i, which also counts skipped types: if
      // type 1 of 0..2 could not be allocated, type 2 gets index 1. Without a current antenna or a
      // matching type, the first entry stays selected.
      selected = static_cast<int32_t>(names.size());
      // Just the matching type starts from the antenna's own parameters; the others start from
      // their defaults below.
      if (current->data && a->type->copyData) a->data = a->type->copyData(current->data, e);
    }
    e = 0;
    // Also reached when the copy above gave nothing. The parameter pages refuse a prototype
    // without data, so each type that can make defaults gets them.
    if (!a->data && a->type && a->type->newData) a->data = a->type->newData(e);
    // The position in names becomes the index of the choice, and Proto uses that index directly on
    // the prototype list, so both must grow in the same order.
    names.push_back(a->type && a->type->name ? a->type->name : "");
    QoUtListAddEntry(a, p->prototypes, e);
  }
  if (types) {
    QoErr e = 0;
    QoUtListDelete(types, e);
  }
  p->typeLabel.text = "Type:";
  QoUiChoiceInit(&p->type, names, selected);
  p->current = Proto(p, selected);
  // 4. the orientation editor
  const QoTAntOrientation& o = p->orientation;
  // Kinds outside 1..3 open the editor in form 0; a stored kind of 5, for instance, is shown as 0.
  const int32_t form = o.kind >= 1 && o.kind <= 3 ? o.kind : 0;
  QoErr e = 0;
  const auto* hand =
      reinterpret_cast<const int32_t*>(ExecFirst(path, QO_UP, "SensorHandedness", 0, e));
  p->orient.units = QoUiObjUnitSet(path);
  // When no object on the path answers the handedness, 1 is used.
  QoUiOrientInit(&p->orient, form, o.sequence, !e && hand ? *hand : 1, &o.parentOffset, &o.quat);
  // 5. the button
  p->details.label = "Details...";
  UpdateDetails(p);
}

// The prototype left behind keeps its edits, so they are there again when the user returns to that
// type.
int32_t QoUiAntPanelChoose(QoTUiAntPanel* p) {
  if (!p) return 0;
  p->current = Proto(p, QoUiChoiceGetIndex0(&p->type));
  UpdateDetails(p);
  return 0;
}

int32_t QoUiAntPanelApply(const char* path, QoTAntenna** antenna, QoTUiAntPanel* p, int32_t force,
                          QoErr& err) {
  err = 0;
  if (!antenna || !p || !p->current) return err = 3, 0;
  // 1. the orientation
  QoTAntOrientation& o = p->orientation;
  // The commit comes before the reads, so that kind, sequence and quaternion all describe the same
  // committed state.
  QoUiOrientCommit(&p->orient);
  o.kind = QoUiChoiceGetIndex0(&p->orient.method);
  o.sequence = QoUiOrientSequence(&p->orient);
  // The editor may answer no sequence; 323 is stored then, so the matrices below are not built
  // from a sequence of 0.
  if (o.sequence == 0) o.sequence = 323;
  QoUiOrientGetQuat(&p->orient, 0, &o.quat);
  QoErr e = 0;
  // Done before the branches because both copy the whole orientation into the antenna, matrices
  // included.
  QoAntennaUpdateMatrices(&o, e);
  // 2. to 4. a new antenna, or the new orientation only
  QoTAntGfx** slot = GfxSlot(path);
  // An object without antenna graphics still gets its antenna; gfx stays null and the drawing
  // steps are skipped.
  QoTAntGfx* gfx = slot ? *slot : nullptr;
  bool mark = false;
  // A result of 0 means that type or parameters differ. The prototype still carries the
  // orientation from init, which is why the edited one is written over the copy below.
  if (!*antenna || QoAntennaCompare(p->current, *antenna, e) == 0) {
    // The owner gets a copy because the prototype stays in the section's list and is freed with
    // it. Copying before the old antenna is freed is what lets a failure leave that antenna in
    // place.
    QoTAntenna* copy = QoAntennaCopy(p->current, err);
    if (!copy) return err ? 0 : (err = 13, 0);
    e = 0;
    QoAntennaFree(*antenna, e);
    *antenna = copy;
    copy->orientation = o;
    if (gfx) {
      // The grid was made for the antenna just replaced, so it is released before the display
      // settings are reset for the new one.
      if (gfx->grid) QoAntGfxFreePattern(gfx->grid, e);
      QoAntGfxResetPattern(copy, gfx, e);
      mark = true;
    }
  } else {
    (*antenna)->orientation = o;
  }
  // 5. the pattern and contours again
  if ((mark || force) && gfx) {
    // mark is set only for a replaced antenna, so a change of orientation alone gets here only
    // with force.
    e = 0;
    ExecFirst(path, QO_LOCAL, "ClearGfx", 0, e);
    QoTAntGenRequest req{*antenna, gfx};
    QoErr g = 0;
    ExecFirst(path, QO_LOCAL, "GenAntPatData", reinterpret_cast<QoWord>(&req), g);
    // The contours are drawn from the pattern, so they are left out when its generation fails. err
    // stays 0 then, since the antenna has already been stored.
    if (!g) {
      double offset = 0;
      // Contours of kind 1 are shifted by the negated power: a power of 30 gives an offset of -30.
      // Without an answer to GetPower the offset is 0.
      if (gfx->contourKind == 1) {
        e = 0;
        const auto* pw =
            reinterpret_cast<const double*>(ExecFirst(path, QO_LOCAL, "GetPower", 0, e));
        offset = !e && pw ? -*pw : 0.0;
      }
      e = 0;
      QoAntGfxComputeContours(gfx, offset, nullptr, 1, e);
    }
  }
  return QoUiUpdRefNotify(2) | QoUiUpdGfx;
}

// current points into the list and the button's argument holds the same address, so no parameter
// page may still be working on a prototype here.
void QoUiAntPanelFree(QoTUiAntPanel* p, QoErr& err) {
  err = 0;
  if (!p) return;
  if (p->prototypes) QoUtListDelete(p->prototypes, err);
  p->prototypes = nullptr;
  p->current = nullptr;
  QoUiChoiceFree(&p->type);
}

int32_t QoUiAntPanelSetDisabled(QoTUiAntPanel* p, int32_t flag) {
  if (!p) return 1;
  // Inverted once here, because the On helper takes the enabled state and the flag the disabled
  // one.
  const bool on = flag == 0;
  qouicomm::On(p->typeLabel.state, on);
  qouicomm::On(p->type.state, on);
  qouicomm::On(p->details.state, on);
  if (on)
    QoUiOrientEnable(&p->orient);
  else
    QoUiOrientDisable(&p->orient);
  return 1;
}

// Answers true when the section is refused, with the reason in msg. The orientation is tested
// first, so its message wins over a missing file.
bool QoUiAntPanelVerify(const QoTUiAntPanel* p, QoTUiMsgLines& msg) {
  if (!p) return false;
  if (QoUiOrientVerify(&p->orient, msg)) return true;
  const QoTAntenna* a = p->current;
  if (!IsFileType(a)) return false;
  const auto* d = static_cast<const QoTAntFileData*>(a->data);
  if (!d || !d->fileName || !*d->fileName) {
    msg.kind = 0;
    msg.lines = {"Missing antenna data file"};
    return true;
  }
  // A table in the prototype shows that its file has been read, for instance by the External
  // page's apply, so the file is not read again.
  if (d->table) return false;
  // This is a trial only: it tells whether the named file would read and leaves the prototype
  // without a table.
  const QoErr r = TryRead(a->type->name, d->fileName);
  if (!r) return false;
  ReadRefusal(r, d->fileName, msg);
  return true;
}

void QoUiAntPanelBindings(qouicnstr::Builder& x, size_t off) {
  x.Labelled(off + offsetof(QoTUiAntPanel, typeLabel), off + offsetof(QoTUiAntPanel, type),
             QO_UI_CHOICE);
  x.Add(QO_UI_DIALOG_BUTTON, off + offsetof(QoTUiAntPanel, details));
  // Offsets count from the start of the page's value block: off leads to the section, and o on to
  // the editor inside it.
  const size_t o = off + offsetof(QoTUiAntPanel, orient);
  x.Labelled(o + offsetof(QoTUiOrient, methodLabel), o + offsetof(QoTUiOrient, method),
             QO_UI_CHOICE);
  // Labels and fields are parallel arrays, so stepping both by their element size pairs label i
  // with field i.
  for (int i = 0; i < 4; ++i)
    x.Labelled(o + offsetof(QoTUiOrient, labels) + i * sizeof(QoTUiStatic),
               o + offsetof(QoTUiOrient, fields) + i * sizeof(QoTUiEdit));
  x.Add(QO_UI_CHOICE, o + offsetof(QoTUiOrient, sequence));
}

// ---- parameter pages
namespace {

constexpr char kHelpParabolic[] = "Gaussian_Parabolic__Square_Horn_";
constexpr char kHelpExternal[] = "External_Antenna_Parameters";
constexpr char kHelpPencil[] = "<radar>PencilBeam_Antenna_Details";
constexpr char kHelpRect[] = "<radar>Rectangular_Pattern_Antenna_Deta";

QoTUiAntParam* AP(void* block) { return static_cast<QoTUiAntParam*>(block); }

// N labelled fields, and the off-normal check box after them for the pencil beam.
qouicnstr::Builder Fields(int n) {
  // n may be at most 4, the length of both arrays in QoTUiAntParam.
  qouicnstr::Builder x;
  for (int i = 0; i < n; ++i)
    x.Labelled(offsetof(QoTUiAntParam, labels) + i * sizeof(QoTUiStatic),
               offsetof(QoTUiAntParam, fields) + i * sizeof(QoTUiEdit));
  return x;
}
// Built on the first call and kept in a static, because callers receive a reference. The other
// layouts work the same way.
const QoTUiLayout& ParabolicLayout() {
  static const QoTUiLayout l = Fields(2).Layout(QO_UI_PAGE_STANDALONE);
  return l;
}
const QoTUiLayout& RectLayout() {
  static const QoTUiLayout l = Fields(4).Layout(QO_UI_PAGE_STANDALONE);
  return l;
}
const QoTUiLayout& PencilLayout() {
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x = Fields(4);
    x.Add(QO_UI_CHECK, offsetof(QoTUiAntParam, offNormal), "Off-Normal Factor");
    return x.Layout(QO_UI_PAGE_STANDALONE);
  }();
  return l;
}
const QoTUiLayout& ExternalLayout() {
  static const QoTUiLayout l = [] {
    qouicnstr::Builder x;
    x.Labelled(offsetof(QoTUiAntParam, fileLabel), offsetof(QoTUiAntParam, file));
    x.Add(QO_UI_FILE, offsetof(QoTUiAntParam, browse));
    return x.Layout(QO_UI_PAGE_STANDALONE);
  }();
  return l;
}

// The name is the label without its colon, "Efficiency:" giving "Efficiency". ParabolicVerifyH
// passes that name on to the text of a refusal.
void Field(QoTUiAntParam* b, int i, const char* label, int32_t dim, QoTList* units, double v,
           double lo, double hi) {
  b->labels[i].text = label;
  std::string name = label;
  if (!name.empty() && name.back() == ':') name.pop_back();
  QoUiObjField(b->fields[i], name.c_str(), dim, units, v, lo, hi, 4);
}

// The prototype handed to the page and its block.
QoTUiAntParam* Begin(const char* path, QoWord arg, QoErr& err) {
  // The argument is the prototype address that UpdateDetails put into the button. Data and type
  // are required because the init handlers cast the one and may read the name of the other without
  // testing again.
  err = 0;
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  auto* proto = a ? reinterpret_cast<QoTAntenna*>(a->argument) : nullptr;
  if (!path || !proto || !proto->data || !proto->type) return err = 3, nullptr;
  // The block is released by the page's Free row; the prototype in it is borrowed and stays with
  // the section.
  auto* b = new QoTUiAntParam;
  b->proto = proto;
  return b;
}
// The apply handlers cast the prototype's data untested, so a block that lacks it is turned away
// here and they answer error 3.
QoTUiAntParam* ApplyBlock(QoWord arg) {
  auto* a = reinterpret_cast<const QoTUiStandaloneArg*>(arg);
  auto* b = a ? AP(a->valueBlock) : nullptr;
  return b && b->proto && b->proto->data ? b : nullptr;
}

QoWord ParabolicInit(const char* path, QoWord, QoWord arg, QoErr& err) {
  QoTUiAntParam* b = Begin(path, arg, err);
  if (!b) return 0;
  const auto* d = static_cast<const QoTAntApertureData*>(b->proto->data);
  QoTList* units = QoUiObjUnitSet(path);
  Field(b, 0, "Efficiency:", kPlain, units, d->efficiency, 0.0, 1.0);
  // Both aperture types keep the same data record; the type name decides nothing but the label of
  // the size.
  const bool horn = std::strcmp(b->proto->type->name, "SquareHorn") == 0;
  Field(b, 1, horn ? "Dimension:" : "Diameter:", kDistance, units, d->dimension, 0.0, 1e300);
  return qouipage::Record(b);
}
// The fields' bounds let 0 through; the commands and the files refuse it.
QoWord ParabolicVerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiAntParam* b = qouipage::Block<QoTUiAntParam>(arg);
  if (!b) return 0;
  // The message lives in the block because its address is the answer and must stay valid after
  // this handler returns. A refusal leaves err at 0.
  b->msg = {};
  // Stops at the first reason found, so a bad efficiency is reported before a bad size.
  for (const std::string& why :
       {QoAntennaApertureRefusal(true, b->fields[0].name, b->fields[0].value),
        QoAntennaApertureRefusal(false, b->fields[1].name, b->fields[1].value)})
    if (!why.empty()) {
      b->msg.lines = {why};
      return reinterpret_cast<QoWord>(&b->msg);
    }
  return 0;
}
QoWord ParabolicApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiAntParam* b = ApplyBlock(arg);
  if (!b) return err = 3, 0;
  auto* d = static_cast<QoTAntApertureData*>(b->proto->data);
  // The field indices must match the order in which ParabolicInit set them up; the other apply
  // handlers depend on their init in the same way.
  d->efficiency = b->fields[0].value;
  d->dimension = b->fields[1].value;
  return 0;
}

QoWord RectInit(const char* path, QoWord, QoWord arg, QoErr& err) {
  QoTUiAntParam* b = Begin(path, arg, err);
  if (!b) return 0;
  const auto* d = static_cast<const QoTAntRectData*>(b->proto->data);
  QoTList* units = QoUiObjUnitSet(path);
  // the gains' range of the commands and the files
  Field(b, 0, "Main Lobe Gain:", kRatio, units, d->mainLobeGain, -QO_ANT_GAIN_LIMIT,
        QO_ANT_GAIN_LIMIT);
  Field(b, 1, "Side Lobe Gain:", kRatio, units, d->sideLobeGain, -QO_ANT_GAIN_LIMIT,
        QO_ANT_GAIN_LIMIT);
  // Azimuth spans a full turn and elevation half a turn, in radians.
  Field(b, 2, "Azimuth Angle:", kAngle, units, d->azAngle, 0.0, 2 * kPi);
  Field(b, 3, "Elevation Angle:", kAngle, units, d->elAngle, 0.0, kPi);
  return qouipage::Record(b);
}
QoWord RectApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiAntParam* b = ApplyBlock(arg);
  if (!b) return err = 3, 0;
  auto* d = static_cast<QoTAntRectData*>(b->proto->data);
  d->mainLobeGain = b->fields[0].value;
  d->sideLobeGain = b->fields[1].value;
  d->azAngle = b->fields[2].value;
  d->elAngle = b->fields[3].value;
  return 0;
}

QoWord PencilInit(const char* path, QoWord, QoWord arg, QoErr& err) {
  QoTUiAntParam* b = Begin(path, arg, err);
  if (!b) return 0;
  const auto* d = static_cast<const QoTAntPencilData*>(b->proto->data);
  QoTList* units = QoUiObjUnitSet(path);
  // the gains' range of the commands and the files
  Field(b, 0, "Main Lobe Gain:", kRatio, units, d->mainLobeGain, -QO_ANT_GAIN_LIMIT,
        QO_ANT_GAIN_LIMIT);
  Field(b, 1, "Side Lobe Gain:", kRatio, units, d->sideLobeGain, -QO_ANT_GAIN_LIMIT,
        QO_ANT_GAIN_LIMIT);
  Field(b, 2, "Beamwidth:", kAngle, units, d->beamwidth, 0.0, kMaxBeamwidth);
  Field(b, 3, "Maximum Angle:", kAngle, units, d->maxAngle, 0.0, kPi);
  b->offNormal.value = d->offNormal ? 1 : 0;
  b->offNormal.label = "Off-Normal Factor";
  b->offNormal.change = QoUiAntPencilOffNormal;
  // Has to follow the set-up of field 3, which gives it the full range up to pi. With the box on,
  // a stored 1.5 is shown as pi/3, about 1.047.
  QoUiAntPencilOffNormal(b);
  return qouipage::Record(b);
}
QoWord PencilApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiAntParam* b = ApplyBlock(arg);
  if (!b) return err = 3, 0;
  auto* d = static_cast<QoTAntPencilData*>(b->proto->data);
  d->mainLobeGain = b->fields[0].value;
  d->sideLobeGain = b->fields[1].value;
  d->beamwidth = b->fields[2].value;
  d->maxAngle = b->fields[3].value;
  d->offNormal = b->offNormal.value ? 1 : 0;
  return 0;
}

QoWord ExternalInit(const char* path, QoWord, QoWord arg, QoErr& err) {
  QoTUiAntParam* b = Begin(path, arg, err);
  if (!b) return 0;
  const auto* d = static_cast<const QoTAntFileData*>(b->proto->data);
  // A prototype that names no file yet opens the page with an empty name.
  const std::string full = d->fileName ? d->fileName : "";
  // The directory is kept apart because the field shows just the file's name; FullName joins the
  // two again.
  b->directory = QoUiObjDirOf(full);
  b->fileLabel.text = "File:";
  b->file.valueKind = QO_UI_EDIT_TEXT;
  b->file.name = "File";
  b->file.text = QoUiObjNameOf(full);
  b->browse.label = "...";
  b->browse.extensions = {".*"};
  b->browse.title = "Files";
  b->browse.directory = b->directory;
  b->browse.change = qouicomm::CopyChosenFile<QoTUiAntParam>;
  return qouipage::Record(b);
}

// Verify and apply both take the name from here, so the file that was checked is the one that gets
// stored.
std::string FullName(const QoTUiAntParam* b) { return qouicomm::Join(b->directory, b->file.text); }

QoWord ExternalVerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiAntParam* b = qouipage::Block<QoTUiAntParam>(arg);
  if (!b) return 0;
  b->msg = {};
  return QoUiAntExternalVerify(b, b->msg) ? reinterpret_cast<QoWord>(&b->msg) : 0;
}

QoWord ExternalApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiAntParam* b = ApplyBlock(arg);
  if (!b) return err = 3, 0;
  auto* d = static_cast<QoTAntFileData*>(b->proto->data);
  QoTAntennaType* t = b->proto->type;
  const std::string full = FullName(b);
  QoErr e = 0;
  // With an empty field the stored name stays and that file is read again below.
  if (!b->file.text.empty()) {
    // The record owns its name, so the old text is freed before the new pointer replaces it.
    QoMMemFree(d->fileName, e);
    d->fileName = QoUtFileNewText(full.c_str());
  }
  if (std::strcmp(t->name, "External") == 0) {
    // Reads into the prototype itself this time, so the table is there for the section's verify
    // and apply.
    QoAntennaReadExternal(d, err);
    if (err) return 0;
    // The coordinate code comes with the file, so the prototype's type has to follow it.
    t->coordCode = d->coordCode;
    // A symmetric pattern holds for the full turn in azimuth. Its elevation range is taken from
    // the ends of the second axis, which must therefore ascend: with 91 columns, entries 0 and 90.
    if (d->symmetric && d->second && d->cols > 0) {
      t->minAz = 0.0, t->maxAz = 2 * kPi;
      t->minEl = d->second[0], t->maxEl = d->second[d->cols - 1];
    }
  } else if (std::strcmp(t->name, "Intelsat") == 0) {
    QoAntennaReadIntelsat(d, err);
  }
  return 0;
}

using qouipage::FreeH;
using qouipage::HelpH;
using qouipage::LayoutH;

using ExternalRows = qouipage::PageRows<"External">;
using ParabolicRows = qouipage::PageRows<"Parabolic">;
const QoTMethod kComm[] = {
    ParabolicRows::Layout(LayoutH<ParabolicLayout>), ParabolicRows::Init(ParabolicInit),
    ParabolicRows::Verify(ParabolicVerifyH),         ParabolicRows::Apply(ParabolicApply),
    ParabolicRows::Free(FreeH<QoTUiAntParam>),       ParabolicRows::Help(HelpH<kHelpParabolic>),
    ExternalRows::Layout(LayoutH<ExternalLayout>),   ExternalRows::Init(ExternalInit),
    ExternalRows::Verify(ExternalVerifyH),           ExternalRows::Apply(ExternalApply),
    ExternalRows::Free(FreeH<QoTUiAntParam>),        ExternalRows::Help(HelpH<kHelpExternal>),
};
using PencilBeamRows = qouipage::PageRows<"PencilBeam">;
using RectangularPatternRows = qouipage::PageRows<"RectangularPattern">;
// These two pages have no Verify row, so the bounds given to their fields are the limits set here
// on what the user enters.
const QoTMethod kRadarOnly[] = {
    PencilBeamRows::Layout(LayoutH<PencilLayout>),
    PencilBeamRows::Init(PencilInit),
    PencilBeamRows::Apply(PencilApply),
    PencilBeamRows::Free(FreeH<QoTUiAntParam>),
    PencilBeamRows::Help(HelpH<kHelpPencil>),
    RectangularPatternRows::Layout(LayoutH<RectLayout>),
    RectangularPatternRows::Init(RectInit),
    RectangularPatternRows::Apply(RectApply),
    RectangularPatternRows::Free(FreeH<QoTUiAntParam>),
    RectangularPatternRows::Help(HelpH<kHelpRect>),
};
const std::vector<QoTMethod>& RadarTable() {
  // Filled once and not changed afterwards, so the data pointer that QoUiAntParamMethods hands out
  // stays valid.
  static const std::vector<QoTMethod> t = [] {
    std::vector<QoTMethod> v(std::begin(kComm), std::end(kComm));
    v.insert(v.end(), std::begin(kRadarOnly), std::end(kRadarOnly));
    return v;
  }();
  return t;
}

}  // namespace

int32_t QoUiAntPencilOffNormal(void* block) {
  QoTUiAntParam* b = AP(block);
  if (!b) return 0;
  // Index 3 is the Maximum Angle, as PencilInit lays the fields out.
  QoTUiEdit& f = b->fields[3];
  if (b->offNormal.value) {
    f.maximum = kPiOver3;
    if (f.value > kPiOver3) f.value = kPiOver3;
  } else {
    // Widens the range but does not bring back a lowered value: 1.5 becomes pi/3 when the box goes
    // on and remains pi/3 when it goes off.
    f.maximum = kPi;
  }
  f.state.refresh = 1;
  return 0;
}

bool QoUiAntExternalVerify(const QoTUiAntParam* b, QoTUiMsgLines& msg) {
  if (!b) return false;
  if (b->file.text.empty()) {
    msg.kind = 0;
    msg.lines = {"Missing antenna data file"};
    return true;
  }
  const std::string full = FullName(b);
  // A block without a typed prototype is checked as an External file.
  const QoErr r = TryRead(b->proto && b->proto->type ? b->proto->type->name : "External", full);
  if (!r) return false;
  ReadRefusal(r, full, msg);
  return true;
}

// A family other than QO_ANT_RADAR gets the communication table. count may be null.
const QoTMethod* QoUiAntParamMethods(int32_t family, int32_t* count) {
  if (family == QO_ANT_RADAR) {
    if (count) *count = static_cast<int32_t>(RadarTable().size());
    return RadarTable().data();
  }
  if (count) *count = static_cast<int32_t>(std::size(kComm));
  return kComm;
}

const QoTMethod* QoUiAntRadarParamMethods(int32_t* count) {
  return QoUiAntParamMethods(QO_ANT_RADAR, count);
}
