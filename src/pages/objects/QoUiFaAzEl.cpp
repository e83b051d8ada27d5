/*
 * Runs three property pages of a facility or target: the source of its az-el mask, the drawing of
 * that mask, and its marker and label. For each page, init copies the object's values into a new
 * block, change callbacks switch controls on and off in that block, and apply writes the block
 * back and returns flags for what has to be updated. The drawing settings lie in a separate
 * graphics record that is made on demand and may stay null. The two method tables share their
 * rows, and the facility's adds a check of the drawing range.
 */
#include "pages/objects/QoUiFaAzEl.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiCnstrLayout.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

using qouicnstr::Builder;
// Put into maskHeightAdjust to mark the built mask as out of date. The height field has a minimum
// of 0, so no height within its range can equal it.
constexpr double kUnbuilt = -9.99999e20;   // stored build values that no mask was built for
constexpr int32_t kMaskChanged = 0x2000B;  // REFNOTIFY 2, DrawGfx, UpdateGfx

// An absolute name or an empty directory leaves the name alone, and an empty name stays empty so
// that it still reads as no file. "/data" and "a.aem" give "/data/a.aem", and so does "/data/".
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || name.empty() || name[0] == '/') return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The graphics record, made when the place has none yet (no map has drawn it).
QoTFaGfx* Gfx(const char* path, QoTFacility* fa) {
  // The error of InitGfx is dropped, so the returned pointer may be null and is what callers have
  // to test.
  if (!fa->gfx && path) {
    QoErr e = 0;
    ExecFirst(path, QO_LOCAL, "InitGfx", 0, e);
  }
  return fa->gfx;
}

// ---- Basic AzElMask
const QoTUiLayout& BasicLayout() {
  // Built once, on the first call, and usable for every block because the bindings hold offsets,
  // not pointers. Add numbers the controls in call order: source 1, file label 2, file 3, browse
  // 4, height label 5, height 6. Moving a line therefore renumbers controls.
  static const QoTUiLayout l = [] {
    Builder b;
    b.Add(QO_UI_CHOICE, offsetof(QoTUiFaAzEl, source), "Mask Source:");
    b.Labelled(offsetof(QoTUiFaAzEl, fileLabel), offsetof(QoTUiFaAzEl, file));
    b.Add(QO_UI_FILE, offsetof(QoTUiFaAzEl, browse));
    b.Labelled(offsetof(QoTUiFaAzEl, heightLabel), offsetof(QoTUiFaAzEl, height));
    return b.Layout();
  }();
  return l;
}

QoWord BasicInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  // The comma expression sets err and returns 0, so no block is made without an object.
  if (!path || !fa) return err = QO_FA_ERR_NULL, 0;
  auto* b = new QoTUiFaAzEl;
  b->object = fa;
  // The position in this list is the mask mode itself, so the order of the items must stay in step
  // with the modes. A stored mode outside 0 to 2 is moved to the nearer end.
  QoUiChoiceInit(&b->source, {"None", "Terrain Data", "Mask File"}, std::clamp(fa->maskMode, 0, 2));
  b->source.change = QoUiFaAzElSourceChange;
  b->fileLabel.text = "Mask File:";
  const std::string file = fa->maskFile;
  // The stored path is handed over only in mask file mode; otherwise the field starts as "None"
  // and browsing starts in the database directory.
  QoUiObjFileField(path, QO_UPLOCAL, fa->maskMode == QO_FA_MASK_FILE ? file : "", "None",
                   "Az-El Mask File", ".aem", b->file, b->browse);
  // A file still stored under another mode is shown all the same, by its name without the
  // directory.
  if (b->file.text == "None" && !file.empty()) b->file.text = QoUiObjNameOf(file);
  b->browse.change = QoUiFaAzElFileChosen;
  b->heightLabel.text = "Height Adjustment:";
  QoUiObjField(b->height, "Height Adjustment", 0, QoUiObjUnitSet(path), fa->heightAdjust, 0,
               9.99e20, 3);
  // Called once by hand so that the fields start out matching the selected source.
  QoUiFaAzElSourceChange(b);
  return qouipage::Record(b);
}

QoWord BasicApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  auto* b = qouipage::Block<QoTUiFaAzEl>(arg);
  if (!path || !fa || !b) return 0;
  const int32_t source = std::clamp(b->source.selected, 0, 2);
  if (source != fa->maskMode) fa->maskHeightAdjust = kUnbuilt;  // rebuilt whatever was built before
  fa->maskMode = source;
  fa->heightAdjust = b->height.value;
  // Without a source there is nothing to build. This branch returns before SetBusy, so it owes no
  // SetNotBusy.
  if (source == QO_FA_MASK_NONE) {
    QoFaFreeMask(fa);
    fa->heightAdjust = fa->maskHeightAdjust = 0;
    fa->maskFile[0] = 0;
    return kMaskChanged;
  }
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  fa->maskFile[0] = 0;
  std::string name;
  // "None" in the field leaves the name empty. The directory has to come from the browse control,
  // because the field shows only the last part of the path.
  if (b->file.text.rfind("None", 0) != 0) name = Join(b->browse.directory, b->file.text);
  bool failed = false;
  // The size includes the closing zero, so the longest name that fits has QO_FA_MASK_NAME_SIZE - 1
  // characters. A longer one must not be cut, since the shortened path would name another file.
  if (name.size() >= QO_FA_MASK_NAME_SIZE) {
    failed = true;  // no room for it in the record: read as no file at all
  } else {
    std::snprintf(fa->maskFile, QO_FA_MASK_NAME_SIZE, "%s", name.c_str());
    QoErr ue = 0;
    // The update gets only the record, so mode, height and file have to be stored before this
    // call.
    QoFaUpdateAzElMask(fa, ue);
    failed = ue != 0;
  }
  // A failed build drops the mask and the AzElMask constraint and tells the user why. The messages
  // use the local source and name, because the record is reset to no mask here.
  if (failed) {
    QoFaFreeMask(fa);
    fa->heightAdjust = fa->maskHeightAdjust = 0;
    QoUiObjDelConstraint(path, "AzElMask", e);
    if (source == QO_FA_MASK_FILE) {
      const std::string first =
          name.empty() ? "No mask file has been specified." : "Unable to read mask file: " + name;
      QoUiObjInfo({first, "Az-El mask constraint will be removed"});
    } else {
      QoUiObjInfo({"There is no terrain in this scenario at this object's",
                   "position. Az-El mask constraint will be removed"});
    }
    fa->maskMode = QO_FA_MASK_NONE;
    fa->maskFile[0] = 0;
    // The open page follows the record back to "None", and the callback then disables the height,
    // file and browse controls.
    b->source.selected = QO_FA_MASK_NONE;
    b->source.state.refresh = 1;
    QoUiFaAzElSourceChange(b);
  }
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  return kMaskChanged;
}

// ---- Graphics AzElMask
const QoTUiLayout& GfxLayout() {
  static const QoTUiLayout l = [] {
    Builder b;
    b.Add(QO_UI_CHECK, offsetof(QoTUiGfxAzElMask, show), "Show Az-El Mask");
    b.Labelled(offsetof(QoTUiGfxAzElMask, stepsLabel), offsetof(QoTUiGfxAzElMask, steps));
    b.Labelled(offsetof(QoTUiGfxAzElMask, minLabel), offsetof(QoTUiGfxAzElMask, minValue));
    b.Labelled(offsetof(QoTUiGfxAzElMask, maxLabel), offsetof(QoTUiGfxAzElMask, maxValue));
    return b.Layout(QO_UI_PAGE_KEEP_KEYS);
  }();
  return l;
}

QoWord GfxInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!path || !fa) return err = QO_FA_ERR_NULL, 0;
  auto* b = new QoTUiGfxAzElMask;
  b->object = fa;
  const QoTFaGfx* g = Gfx(path, fa);
  // Without a graphics record the page starts from 1 step and a range of 0 to 10000. A stored step
  // count below 1 is raised to the field's minimum.
  int32_t steps = g ? std::max(1, g->maskSteps) : 1;
  double minV = g ? g->minDisplayAlt : 0, maxV = g ? g->maxDisplayAlt : 10000;
  // The shown range starts no lower than the place itself. At altitude 12000 a stored 0 to 10000
  // becomes 12000 to 112000; at altitude 200 it becomes 200 to 10000.
  if (minV < fa->altitude) minV = fa->altitude;  // the maximum as stored
  if (maxV < minV) maxV = minV + 100000;
  QoTList* units = QoUiObjUnitSet(path);
  b->stepsLabel.text = "Number of steps:";
  b->minLabel.text = "Min Value:";
  b->maxLabel.text = "Max Value:";
  QoUiObjField(b->steps, "Number of steps", 6, nullptr, steps, 1, 50, 0);
  // Set after QoUiObjField, which does not touch the value kind.
  b->steps.valueKind = QO_UI_EDIT_INT;
  QoUiObjField(b->maxValue, "Max Value", 0, units, maxV, 0, 9e40, 3);
  QoUiObjField(b->minValue, "Min Value", 0, units, minV, 0, 9e40, 3);
  b->show.value = g ? g->showMask : 0;
  b->show.change = QoUiGfxAzElShowChange;
  QoUiGfxAzElShowChange(b);
  return qouipage::Record(b);
}

QoWord GfxVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiGfxAzElMask>(arg);
  // The range of a hidden mask is not checked, since apply does not store it either.
  if (!b || !b->object || !b->show.value) return 0;
  char l1[400], l2[400];
  const double alt = b->object->altitude, maxV = b->maxValue.value, minV = b->minValue.value;
  // The maximum is held against the altitude first, then against the minimum. At altitude 500 a
  // maximum of 400 gives the first message, and 600 with a minimum of 700 gives the second; equal
  // values pass.
  if (maxV < alt) {
    std::snprintf(l1, sizeof l1, "An 'Altitude Range' of %.3lf m. is invalid. It must", maxV);
    std::snprintf(l2, sizeof l2, "be greater than or equal to the 'Facility Altitude' of %.3lf m.",
                  alt);
  } else if (maxV < minV) {
    std::snprintf(l1, sizeof l1, "The Altitude Range 'to' Altitude of %.3lf m. must be greater",
                  maxV);
    std::snprintf(l2, sizeof l2, "than or equal to the 'Altitude Range' value of %.3lf m.", minV);
  } else {
    return 0;
  }
  b->message.kind = 0;
  b->message.lines = {l1, l2};
  // The message lies in the block, so the returned address is good only while the block lives.
  return reinterpret_cast<QoWord>(&b->message);
}

QoWord GfxApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  auto* b = qouipage::Block<QoTUiGfxAzElMask>(arg);
  if (!path || !fa || !b) return err = QO_FA_ERR_NULL, 0;
  QoTFaGfx* g = Gfx(path, fa);
  // All that this page stores lies in the graphics record, so going without one is an error here.
  if (!g) return err = QO_FA_ERR_NO_GFX, 0;
  g->showMask = b->show.value ? 1 : 0;
  // With the mask hidden, the stored steps and range stay as they were for the next time it is
  // shown.
  if (g->showMask) {
    g->maskSteps = static_cast<int32_t>(b->steps.value);
    g->minDisplayAlt = b->minValue.value;
    g->maxDisplayAlt = b->maxValue.value;
  }
  return QoUiUpdDrawGfx | QoUiUpdGfx;
}

// ---- Graphics Attributes
const QoTUiLayout& AttrLayout() {
  static const QoTUiLayout l = qouicnstr::MarkerAttrLayout<QoTUiAttrFac>();
  return l;
}

QoWord AttrInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  if (!path || !fa) return err = QO_FA_ERR_NULL, 0;
  auto* b = new QoTUiAttrFac;
  b->object = fa;
  // The inherit callback gets nothing but the block, and it needs the path to ask for the
  // inherited flags.
  b->path = path;
  const QoTFaGfx* g = Gfx(path, fa);
  b->inherit.value = g ? g->inherit : 1;
  b->inherit.change = QoUiAttrFacInherit;
  b->showLabel.value = g ? g->showLabel : 1;
  QoUiObjColorMarker(path, b->colorLabel, b->color, fa->markerColor, b->markerLabel, b->marker,
                     fa->markerStyle);
  // With Inherit on, this replaces the label value set above; either way it sets whether the box
  // can be used.
  QoUiAttrFacInherit(b);
  return qouipage::Record(b);
}

QoWord AttrApply(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTFacility* fa = QoFaRec(data);
  auto* b = qouipage::Block<QoTUiAttrFac>(arg);
  if (!path || !fa || !b) return err = QO_FA_ERR_NULL, 0;
  const int32_t color = QoUiObjChoiceValue(&b->color, fa->markerColor);
  // The label follows the marker's colour only when that changes, so a different label colour
  // outlives an apply that leaves the colour alone.
  if (color != fa->markerColor) fa->markerColor = fa->labelColor = color;
  fa->markerStyle = QoUiObjChoiceValue(&b->marker, fa->markerStyle);
  // Without a graphics record these two flags are skipped, while colour and marker are still
  // stored.
  if (QoTFaGfx* g = Gfx(path, fa)) {
    g->inherit = b->inherit.value ? 1 : 0;
    g->showLabel = b->showLabel.value ? 1 : 0;
  }
  QoGxSetForceRedraw(1);
  return QoUiUpdDrawGfxDown | QoUiUpdDrawGfx | QoUiUpdRefNotify(1) | QoUiUpdGfx;
}

constexpr char kHelpBasic[] = "AzElMask_Properties",
               kHelpGfx[] = "Graphics_AzElMask_Properties_of_a_Facility_or_Target",
               kHelpAttr[] = "Graphics_Attributes_of_a_Facility_or_Target";

using BasicAzElMaskRows = qouipage::PageRows<"BasicAzElMask">;
using GraphicsAttributesRows = qouipage::PageRows<"GraphicsAttributes">;
using GraphicsAzElMaskRows = qouipage::PageRows<"GraphicsAzElMask">;
// One macro fills both tables, so a page added here reaches facilities and targets alike.
#define QO_UI_FAAZEL_ROWS                                                                     \
  BasicAzElMaskRows::Layout<BasicLayout>(), BasicAzElMaskRows::Init(BasicInit),               \
      BasicAzElMaskRows::Apply(BasicApply), BasicAzElMaskRows::Help<kHelpBasic>(),            \
      BasicAzElMaskRows::Free<QoTUiFaAzEl>(), GraphicsAzElMaskRows::Layout<GfxLayout>(),      \
      GraphicsAzElMaskRows::Init(GfxInit), GraphicsAzElMaskRows::Apply(GfxApply),             \
      GraphicsAzElMaskRows::Help<kHelpGfx>(), GraphicsAzElMaskRows::Free<QoTUiGfxAzElMask>(), \
      GraphicsAttributesRows::Layout<AttrLayout>(), GraphicsAttributesRows::Init(AttrInit),   \
      GraphicsAttributesRows::Apply(AttrApply), GraphicsAttributesRows::Help<kHelpAttr>(),    \
      GraphicsAttributesRows::Free<QoTUiAttrFac>()

const QoTMethod kFacility[] = {QO_UI_FAAZEL_ROWS, {"UiVerifyGraphicsAzElMask", GfxVerify, 0}};
const QoTMethod kTarget[] = {QO_UI_FAAZEL_ROWS};
#undef QO_UI_FAAZEL_ROWS

}  // namespace

// The height counts only for terrain and the file only for a mask file; with "None" all three
// controls are off. The file field is never made editable here, because its name comes from
// browsing.
int32_t QoUiFaAzElSourceChange(void* block) {
  auto* b = static_cast<QoTUiFaAzEl*>(block);
  if (!b) return 0;
  const int32_t s = b->source.selected;
  b->height.state.disabled = s == QO_FA_MASK_TERRAIN ? 0 : 1;
  b->height.editable = s == QO_FA_MASK_TERRAIN ? 1 : 0;
  b->file.state.disabled = b->browse.state.disabled = s == QO_FA_MASK_FILE ? 0 : 1;
  b->height.state.refresh = b->file.state.refresh = b->browse.state.refresh = 1;
  return 0;
}

int32_t QoUiFaAzElFileChosen(void* block) { return QoUiObjCopyChosen<QoTUiFaAzEl>(block); }

// Hiding the mask locks the fields without clearing them, so showing it again brings back the
// values entered.
int32_t QoUiGfxAzElShowChange(void* block) {
  auto* b = static_cast<QoTUiGfxAzElMask*>(block);
  if (!b) return 0;
  for (QoTUiEdit* f : {&b->steps, &b->maxValue, &b->minValue}) {
    f->state.disabled = b->show.value ? 0 : 1;
    f->editable = b->show.value ? 1 : 0;
    f->state.refresh = 1;
  }
  return 0;
}

// With Inherit on, the label box shows the inherited flag and is locked. Turning it off restores
// the flag of the graphics record, or on when there is none.
int32_t QoUiAttrFacInherit(void* block) {
  auto* b = static_cast<QoTUiAttrFac*>(block);
  if (!b) return 0;
  if (b->inherit.value) {
    QoErr e = 0;
    auto* flags =
        reinterpret_cast<const int32_t*>(ExecFirst(b->path.c_str(), QO_UP, "GetDspFlgs", 0, e));
    // If the lookup fails, the box keeps the value it had.
    if (flags && !e) b->showLabel.value = flags[0];
    b->showLabel.state.disabled = 1;
  } else {
    b->showLabel.value = b->object && b->object->gfx ? b->object->gfx->showLabel : 1;
    b->showLabel.state.disabled = 0;
  }
  b->showLabel.state.refresh = 1;
  return 0;
}

const QoTMethod* QoUiFaAzElMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kFacility));
  return kFacility;
}
const QoTMethod* QoUiTgAzElMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kTarget));
  return kTarget;
}
