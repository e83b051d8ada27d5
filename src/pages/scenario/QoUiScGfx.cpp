// The scenario's Graphics pages: Global Attributes, Sun Lighting and Night Shading.
#include "pages/scenario/QoUiScGfx.h"

#include <cstddef>
#include <iterator>

#include "core/QoUtError.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxMapWin.h"
#include "objects/places/QoSunSvcs.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

using qouipage::At;

// Serves three graphics pages of a scenario, each with a layout, an init that copies settings into
// a page block and an apply that writes them back. The attributes page works on the map system's
// default display flags, which it looks up again at apply, and then pushes them down to the
// objects and forces a redraw. The two lighting pages share the Sun's graphics record: their init
// keeps a pointer to it in the block and their apply writes through that pointer, so the record
// has to outlive the open page. Without a map system or a Sun record the pages still open, and
// their apply changes nothing.
constexpr const char* kFile = "QoUiScGfx";
constexpr int32_t kDistanceDim = 0;

// The posting's own error goes into a local, so it cannot overwrite the code the caller is about
// to return. The line is passed in to name the caller's place rather than this one.
void ScGfxPost(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

// Ties a check box to a display flag: the flag's index in the map's flag array, the value to show
// when there is no map system, and the label.
struct FlagRow {
  int32_t flag;
  int32_t byDefault;
  const char* label;
};
// A row's position is the number of its check box, used alike by the layout, the init, the apply
// and the two query functions at the end. Reordering rows therefore moves the boxes but keeps each
// one on its own flag.
const FlagRow kFlags[QO_UI_SCGFX_FLAGS] = {
    {QO_DSP_SHOWLABELS, 1, "Show Labels"},
    {QO_DSP_SHOWGNDTRACKS, 1, "Show Ground Tracks"},
    {QO_DSP_SHOWSENSORS, 1, "Show Sensors"},
    {QO_DSP_SHOWTURNMARKERS, 0, "Show Turn Markers"},
    {QO_DSP_SHOWPASSLABEL, 1, "Show Pass Labels"},
    {QO_DSP_SHOWORBITS, 1, "Show Orbits"},
    {QO_DSP_BLINKONSELECT, 0, "Blink On Select"},
    {QO_DSP_SHOWELSETNUM, 1, "Show Element Set Number"},
    {QO_DSP_ACCSHOWLINE, 1, "Show Access Lines"},
    {QO_DSP_ACCANIMHIGH, 1, "Animation Highlight"},
    {QO_DSP_ACCSTATHIGH, 1, "Static Highlight"},
};

// Answers the map system's own record, not a copy, so what the apply writes there takes effect
// directly. Null when the query fails, there is no system or it has no default flags.
QoTGxMapDisplayFlags* DefaultFlags(const char* path) {
  QoErr e = 0;
  auto* sys = reinterpret_cast<QoTGxMapSystem*>(ExecFirst(path, QO_LOCAL, "MapInfo", 0, e));
  return !e && sys ? sys->defaultFlags : nullptr;
}

// The query starts at the given object and may be answered further up the path. Both lighting
// pages get their record here, so they edit the same one; null when there is no Sun to ask.
QoTSunGfx* SunRecord(const char* path) {
  QoErr e = 0;
  auto* x = reinterpret_cast<QoTSunExt*>(ExecFirst(path, QO_UPLOCAL, "SunInst", 0, e));
  return !e && x ? x->gfx : nullptr;
}

// ---------------------------------------------------------------- Global Attributes

const char kAttrHelp[] = "Global_Attributes_of_a_Scenario";

const QoTUiLayout& AttrLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 129;
    // The boxes form an array in the block, so the offset of box i is the array's offset plus i
    // times the size of one check. Box 2, for example, gets control number 3 and the label Show
    // Sensors.
    for (int32_t i = 0; i < QO_UI_SCGFX_FLAGS; ++i)
      x.bindings.push_back(
          {QO_UI_CHECK, i + 1, 1,
           At(offsetof(QoTUiScGfxAttr, flag) + sizeof(QoTUiCheck) * static_cast<size_t>(i)),
           kFlags[i].label});
    return x;
  }();
  return l;
}

// Copies the flags into the check boxes. Without a map system the boxes show the defaults of the
// table, so the page opens with sensible values.
QoWord AttrInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* b = new QoTUiScGfxAttr;
  const QoTGxMapDisplayFlags* f = DefaultFlags(path);
  for (int32_t i = 0; i < QO_UI_SCGFX_FLAGS; ++i) {
    b->flag[i].label = kFlags[i].label;
    // The stored flag may be any nonzero value; the box gets a plain 0 or 1.
    b->flag[i].value = f ? (f->flag[kFlags[i].flag] ? 1 : 0) : kFlags[i].byDefault;
  }
  return qouipage::Record(b);
}

// Writes the boxes into the defaults and then passes them on in order: the flags must be in the
// record before it is sent down, and the redraw is forced last so that it shows the new state.
QoWord AttrApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiScGfxAttr>(arg);
  // An argument without a page block is an error that is posted and returned, unlike the absent
  // map system below, which is quietly accepted.
  if (!b) {
    err = QO_UI_ERR_PAGE;
    ScGfxPost(err, __LINE__);
    return 0;
  }
  QoTGxMapDisplayFlags* f = DefaultFlags(path);
  if (!f) return 0;  // no map window: nothing to draw differently
  for (int32_t i = 0; i < QO_UI_SCGFX_FLAGS; ++i)
    f->flag[kFlags[i].flag] = b->flag[i].value ? 1 : 0;
  QoErr e = 0;
  // Hands the whole record to the objects below the scenario. A failure here or in the next call
  // is not reported: both use the local code, which is cleared in between, and err stays 0.
  Exec(path, QO_DOWN, "SetDspFlgs", reinterpret_cast<QoWord>(f), nullptr, e);
  e = 0;
  Exec(path, QO_DOWN, "ClearAnimGfx", 0, nullptr, e);
  QoGxSetForceRedraw(1);
  return 6;  // UpdateGfx and UpdateProjGfx
}

// ---------------------------------------------------------------- Sun Lighting

const char kSunHelp[] = "Sun_Lighting_Properties_of_a_Scenario";

// The controls are numbered by kind rather than by line: the three check boxes, the three colors,
// the marker, the two line styles, the three widths and the altitude. The bindings carry the
// offsets, so the order of the block's members does not matter here.
const QoTUiLayout& SunLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 129;
    x.bindings = {
        {QO_UI_CHECK, 1, 1, At(offsetof(QoTUiScSunLight, subSolar)), "Sub-Solar Point"},
        {QO_UI_CHECK, 2, 1, At(offsetof(QoTUiScSunLight, penumbra)), "Sunlight/Penumbra"},
        {QO_UI_CHECK, 3, 1, At(offsetof(QoTUiScSunLight, umbra)), "Penumbra/Umbra"},
        {QO_UI_CHOICE, 4, 1, At(offsetof(QoTUiScSunLight, subSolarColor)),
         "Sub-Solar Point Color:"},
        {QO_UI_CHOICE, 5, 1, At(offsetof(QoTUiScSunLight, penumbraColor)),
         "Sunlight/Penumbra Color:"},
        {QO_UI_CHOICE, 6, 1, At(offsetof(QoTUiScSunLight, umbraColor)), "Penumbra/Umbra Color:"},
        {QO_UI_CHOICE, 7, 1, At(offsetof(QoTUiScSunLight, marker)), "Sub-Solar Point Marker:"},
        {QO_UI_CHOICE, 8, 1, At(offsetof(QoTUiScSunLight, penumbraStyle)),
         "Sunlight/Penumbra Line Style:"},
        {QO_UI_CHOICE, 9, 1, At(offsetof(QoTUiScSunLight, umbraStyle)),
         "Penumbra/Umbra Line Style:"},
        {QO_UI_CHOICE, 10, 1, At(offsetof(QoTUiScSunLight, subSolarWidth)),
         "Sub-Solar Point Line Width:"},
        {QO_UI_CHOICE, 11, 1, At(offsetof(QoTUiScSunLight, penumbraWidth)),
         "Sunlight/Penumbra Line Width:"},
        {QO_UI_CHOICE, 12, 1, At(offsetof(QoTUiScSunLight, umbraWidth)),
         "Penumbra/Umbra Line Width:"},
        {QO_UI_EDIT, 13, 1, At(offsetof(QoTUiScSunLight, altitude)), ""},
    };
    return x;
  }();
  return l;
}

// Copies the Sun record into the controls, each choice being set up with its list and the current
// value selected.
QoWord SunInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* b = new QoTUiScSunLight;
  QoTSunGfx* s = SunRecord(path);
  // Kept for the apply, which does not look the record up again.
  b->sun = s;
  // A page without a Sun record is still recorded and can be opened; its choices are left without
  // items and its apply returns early.
  if (!s) return qouipage::Record(b);
  b->subSolar.value = s->showSubSolar;
  b->penumbra.value = s->showPenumbra;
  b->umbra.value = s->showUmbra;
  QoUiColorChoiceInit(path, &b->subSolarColor, s->subSolarColor);
  QoUiColorChoiceInit(path, &b->penumbraColor, s->penumbraColor);
  QoUiColorChoiceInit(path, &b->umbraColor, s->umbraColor);
  QoUiMarkerChoiceInit(path, &b->marker, s->subSolarMarker);
  QoUiLineStyleChoiceInit(&b->penumbraStyle, s->penumbraStyle);
  QoUiLineStyleChoiceInit(&b->umbraStyle, s->umbraStyle);
  QoUiLineWidthChoiceInit(&b->subSolarWidth, s->subSolarWidth);
  // The sub-solar width is filled but not shown. It has to be filled all the same, because the
  // apply reads it back into the record.
  b->subSolarWidth.state.shown = 0;
  QoUiLineWidthChoiceInit(&b->penumbraWidth, s->penumbraWidth);
  QoUiLineWidthChoiceInit(&b->umbraWidth, s->umbraWidth);
  // The altitude is shown in the scenario's units and limited to the range from 0 to 1e10.
  QoUiObjField(b->altitude, "Display Alt", kDistanceDim, QoUiObjUnitSet(path), s->displayAltitude,
               0.0, 1e10, 3);
  return qouipage::Record(b);
}

// Writes the controls straight into the Sun record. The path is not used, as the pointer taken at
// init already leads there.
QoWord SunApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiScSunLight>(arg);
  if (!b) {
    err = QO_UI_ERR_PAGE;
    ScGfxPost(err, __LINE__);
    return 0;
  }
  // Null when init found no Sun record; err then stays 0, since there is nothing to change.
  auto* s = static_cast<QoTSunGfx*>(b->sun);
  if (!s) return 0;
  s->showSubSolar = b->subSolar.value ? 1 : 0;
  s->showPenumbra = b->penumbra.value ? 1 : 0;
  s->showUmbra = b->umbra.value ? 1 : 0;
  // The record's current value is handed in along with each color and marker choice, so it must be
  // read before it is replaced; both happen in the one statement.
  s->subSolarColor = QoUiObjChoiceValue(&b->subSolarColor, s->subSolarColor);
  s->penumbraColor = QoUiObjChoiceValue(&b->penumbraColor, s->penumbraColor);
  s->umbraColor = QoUiObjChoiceValue(&b->umbraColor, s->umbraColor);
  s->subSolarMarker = QoUiObjChoiceValue(&b->marker, s->subSolarMarker);
  s->penumbraStyle = QoUiLineStyleChoiceGet(&b->penumbraStyle);
  s->umbraStyle = QoUiLineStyleChoiceGet(&b->umbraStyle);
  s->subSolarWidth = QoUiLineWidthChoiceGet(&b->subSolarWidth);
  s->penumbraWidth = QoUiLineWidthChoiceGet(&b->penumbraWidth);
  s->umbraWidth = QoUiLineWidthChoiceGet(&b->umbraWidth);
  s->displayAltitude = b->altitude.value;
  return 0;  // drawn at the next graphics update
}

// ---------------------------------------------------------------- Night Shading

const char kNightHelp[] = "Night_Shading";

// Three fills with three controls each. A check box has number n, its color n + 3 and its style n
// + 6, so Darkness To Sunlight uses 2, 5 and 8.
const QoTUiLayout& NightLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 129;
    x.bindings = {
        {QO_UI_CHECK, 1, 1, At(offsetof(QoTUiScNightFill, darkToPenumbra)), "Darkness To Penumbra"},
        {QO_UI_CHECK, 2, 1, At(offsetof(QoTUiScNightFill, darkToSunlight)), "Darkness To Sunlight"},
        {QO_UI_CHECK, 3, 1, At(offsetof(QoTUiScNightFill, umbraToSunlight)), "Umbra To Sunlight"},
        {QO_UI_CHOICE, 4, 1, At(offsetof(QoTUiScNightFill, darkToPenumbraColor)),
         "Darkness To Penumbra Color:"},
        {QO_UI_CHOICE, 5, 1, At(offsetof(QoTUiScNightFill, darkToSunlightColor)),
         "Darkness To Sunlight Color:"},
        {QO_UI_CHOICE, 6, 1, At(offsetof(QoTUiScNightFill, umbraToSunlightColor)),
         "Umbra To Sunlight Color:"},
        {QO_UI_CHOICE, 7, 1, At(offsetof(QoTUiScNightFill, darkToPenumbraStyle)),
         "Darkness To Penumbra Fill Style:"},
        {QO_UI_CHOICE, 8, 1, At(offsetof(QoTUiScNightFill, darkToSunlightStyle)),
         "Darkness To Sunlight Fill Style:"},
        {QO_UI_CHOICE, 9, 1, At(offsetof(QoTUiScNightFill, umbraToSunlightStyle)),
         "Umbra To Sunlight Fill Style:"},
    };
    return x;
  }();
  return l;
}

// Works like the Sun Lighting init on the fill part of the same record, and likewise keeps the
// pointer for the apply.
QoWord NightInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* b = new QoTUiScNightFill;
  QoTSunGfx* s = SunRecord(path);
  b->sun = s;
  if (!s) return qouipage::Record(b);
  b->darkToPenumbra.value = s->darkToPenumbraFill;
  b->darkToSunlight.value = s->darkToSunlightFill;
  b->umbraToSunlight.value = s->umbraToSunlightFill;
  QoUiColorChoiceInit(path, &b->darkToPenumbraColor, s->darkToPenumbraColor);
  QoUiColorChoiceInit(path, &b->darkToSunlightColor, s->darkToSunlightColor);
  QoUiColorChoiceInit(path, &b->umbraToSunlightColor, s->umbraToSunlightColor);
  QoUiFillPatternChoiceInit(&b->darkToPenumbraStyle, s->darkToPenumbraStyle);
  QoUiFillPatternChoiceInit(&b->darkToSunlightStyle, s->darkToSunlightStyle);
  QoUiFillPatternChoiceInit(&b->umbraToSunlightStyle, s->umbraToSunlightStyle);
  return qouipage::Record(b);
}

// Touches only the fill members of the Sun record, while the Sun Lighting apply touches only the
// line, marker and altitude members. The two pages can be open together without undoing each
// other's edits.
QoWord NightApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiScNightFill>(arg);
  if (!b) {
    err = QO_UI_ERR_PAGE;
    ScGfxPost(err, __LINE__);
    return 0;
  }
  auto* s = static_cast<QoTSunGfx*>(b->sun);
  if (!s) return 0;
  // Check values are reduced to 0 or 1 before they are stored.
  s->darkToPenumbraFill = b->darkToPenumbra.value ? 1 : 0;
  s->darkToSunlightFill = b->darkToSunlight.value ? 1 : 0;
  s->umbraToSunlightFill = b->umbraToSunlight.value ? 1 : 0;
  s->darkToPenumbraColor = QoUiObjChoiceValue(&b->darkToPenumbraColor, s->darkToPenumbraColor);
  s->darkToSunlightColor = QoUiObjChoiceValue(&b->darkToSunlightColor, s->darkToSunlightColor);
  s->umbraToSunlightColor = QoUiObjChoiceValue(&b->umbraToSunlightColor, s->umbraToSunlightColor);
  s->darkToPenumbraStyle = QoUiFillPatternChoiceGet(&b->darkToPenumbraStyle);
  s->darkToSunlightStyle = QoUiFillPatternChoiceGet(&b->darkToSunlightStyle);
  s->umbraToSunlightStyle = QoUiFillPatternChoiceGet(&b->umbraToSunlightStyle);
  // Asks for no update of its own, unlike the attributes page, which answers 6.
  return 0;
}

using GraphicsGlobalAttributesRows = qouipage::PageRows<"GraphicsGlobal Attributes">;
using GraphicsNightShadingRows = qouipage::PageRows<"GraphicsNight Shading">;
using GraphicsSunLightingRows = qouipage::PageRows<"GraphicsSun Lighting">;
// Five rows for each page: layout, init, apply, free and help. The type given to Free has to be
// the one the page's init allocates, since the block is passed around as a plain word.
const QoTMethod kScGfxPages[] = {
    GraphicsGlobalAttributesRows::Layout<AttrLayout>(),
    GraphicsGlobalAttributesRows::Init(AttrInitH),
    GraphicsGlobalAttributesRows::Apply(AttrApplyH),
    GraphicsGlobalAttributesRows::Free<QoTUiScGfxAttr>(),
    GraphicsGlobalAttributesRows::Help<kAttrHelp>(),
    GraphicsSunLightingRows::Layout<SunLayout>(),
    GraphicsSunLightingRows::Init(SunInitH),
    GraphicsSunLightingRows::Apply(SunApplyH),
    GraphicsSunLightingRows::Free<QoTUiScSunLight>(),
    GraphicsSunLightingRows::Help<kSunHelp>(),
    GraphicsNightShadingRows::Layout<NightLayout>(),
    GraphicsNightShadingRows::Init(NightInitH),
    GraphicsNightShadingRows::Apply(NightApplyH),
    GraphicsNightShadingRows::Free<QoTUiScNightFill>(),
    GraphicsNightShadingRows::Help<kNightHelp>(),
};

}  // namespace

// Answers -1 for a box outside the table, which cannot be mistaken for a flag index.
int32_t QoUiScGfxFlagIndex(int32_t box) {
  return box >= 0 && box < QO_UI_SCGFX_FLAGS ? kFlags[box].flag : -1;
}
// Answers 0 outside the table, the same as for a box that is off by default, such as box 3, Show
// Turn Markers. Callers who need to tell the two apart can ask for the flag index.
int32_t QoUiScGfxFlagDefault(int32_t box) {
  return box >= 0 && box < QO_UI_SCGFX_FLAGS ? kFlags[box].byDefault : 0;
}

// The table is static, so the caller must not free it; a null count is allowed.
const QoTMethod* QoUiScGfxMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kScGfxPages));
  return kScGfxPages;
}
