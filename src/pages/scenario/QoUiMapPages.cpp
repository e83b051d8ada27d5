// The Attributes, Resolution and Soft VTR pages of a map window's property sheet, the
// MAPATTRIBS command's handler, and the Print Maps tool.
#include "pages/scenario/QoUiMapPages.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "graphics/QoGxDevice.h"
#include "maps/QoGxMaAnnot.h"
#include "maps/QoGxMaAttr.h"
#include "maps/QoGxMaImage.h"
#include "maps/QoGxMaProj.h"
#include "maps/window/QoUiMapWin.h"
#include "math/QoUtVector.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"
#include "units/QoUtUnits.h"

namespace {

using qouipage::At;

// The name MapPost gives with each posted error, next to the line number the caller passes from
// `__LINE__`.
constexpr const char* kFile = "QoUiMapPages";
constexpr int32_t kDistanceDim = 0;

// The post gets its own error variable `e`, so whatever the posting itself sets cannot overwrite
// the code the handler is about to hand back in `err`. Callers set `err` first and pass it on as
// `code`.
void MapPost(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

// The map entry a page's init argument carries; 10000, posted, without one.
QoTGxMapEntry* InitEntry(QoWord arg, int line, QoErr& err) {
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  auto* m = a ? reinterpret_cast<QoTGxMapEntry*>(a->argument) : nullptr;
  if (!m) {
    err = QO_UI_MAP_ERR;
    MapPost(err, line);
  }
  return m;
}

// For the handlers that write back to a map: the block alone is not enough, it must also hold its
// map entry. On null `err` is already set and posted, so the caller just returns 0. VtrVerifyH,
// TextApplyH and AdvApplyH fetch their blocks with qouipage::Block instead, because they do not
// touch the entry there.
template <class B>
B* PageBlock(QoWord pageRec, int line, QoErr& err) {
  B* b = qouipage::Block<B>(pageRec);
  if (!b || !b->entry) {
    err = QO_UI_MAP_ERR;
    MapPost(err, line);
    return nullptr;
  }
  return b;
}

// Makes the map's drawing window current and answers the map's number.
QoWord MapNumber(QoTGxMapEntry* m) {
  if (m->window) QoGxSetCurrentWindow(m->window);
  return static_cast<QoWord>(m->mapNum);
}

// Asks the scenario for its colour names and copies them into strings of its own. The answer is
// read as an array of C strings ended by a null pointer, and no further than 256 entries. An error
// or a null answer gives an empty list, with which a colour word is refused and the advanced
// dialog offers no colours. The position in the list is the colour index stored in the map.
std::vector<std::string> ColourNames(const char* path) {
  QoErr e = 0;
  auto* names =
      reinterpret_cast<const char* const*>(ExecFirst(path, QO_UPLOCAL, "ColorNames", 0, e));
  std::vector<std::string> out;
  for (int32_t i = 0; names && !e && names[i] && i < 256; ++i) out.emplace_back(names[i]);
  return out;
}

// Sets the disabled flag the other way round from `enabled` and asks for a redraw together, since
// a changed flag alone would not request one. Used by the enable functions of the pages for labels
// as well as fields.
void Refresh(QoTUiWidgetState& s, bool enabled) {
  s.disabled = enabled ? 0 : 1;
  s.refresh = 1;
}

// ---------------------------------------------------------------- Attributes

const char kAttrHelp[] = "Map_Attributes";

// The layout is built on the first call and the same object is answered afterwards. A binding ties
// a control number to the byte offset of a widget inside QoTUiMapAttr, so these offsets must
// belong to the same struct that AttrInitH allocates; a different block type would make them point
// at the wrong members.
const QoTUiLayout& AttrLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 129;
    x.bindings = {
        {QO_UI_CHECK, 1, 1, At(offsetof(QoTUiMapAttr, terrain)), "Show Terrain Regions"},
        {QO_UI_CHECK, 2, 1, At(offsetof(QoTUiMapAttr, extents)), "Show Image Extents"},
        {QO_UI_CHECK, 3, 1, At(offsetof(QoTUiMapAttr, names)), "Show Image Names"},
        {QO_UI_GROUP, 4, 1, At(offsetof(QoTUiMapAttr, group)), "Scenario Time"},
        {QO_UI_CHECK, 5, 1, At(offsetof(QoTUiMapAttr, display)), "Display in 2D map window"},
        {QO_UI_STATIC, 6, 1, At(offsetof(QoTUiMapAttr, textLabel)), ""},
        {QO_UI_CHOICE, 7, 1, At(offsetof(QoTUiMapAttr, textColor)), ""},
        {QO_UI_CHECK, 8, 1, At(offsetof(QoTUiMapAttr, background)), "Background:"},
        {QO_UI_CHOICE, 9, 1, At(offsetof(QoTUiMapAttr, backColor)), ""},
        {QO_UI_STATIC, 10, 1, At(offsetof(QoTUiMapAttr, xLabel)), ""},
        {QO_UI_EDIT, 11, 1, At(offsetof(QoTUiMapAttr, x)), ""},
        {QO_UI_STATIC, 12, 1, At(offsetof(QoTUiMapAttr, yLabel)), ""},
        {QO_UI_EDIT, 13, 1, At(offsetof(QoTUiMapAttr, y)), ""},
    };
    return x;
  }();
  return l;
}

// Sets up a whole-pixel field with the symmetric range -half to half. AttrInitH passes the full
// client width or height as `half`, so a window 800 pixels wide takes -800 to 800, the same range
// the XY command in QoUiMapAttribs accepts. Without a window the range shrinks to 0 alone.
void PixelField(QoTUiEdit& f, const char* name, double value, int32_t half) {
  f.valueKind = QO_UI_EDIT_INT;
  f.dimension = 6;
  f.name = name;
  f.value = value;
  f.minimum = -half;
  f.maximum = half;
  f.precision = 0;
}

// Builds the value block from the map's present settings; nothing is written to the map until
// AttrApplyH. The widgets are filled first and QoUiMapAttrEnable runs last, because it derives the
// greyed state from the Display and Background values.
QoWord AttrInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = InitEntry(arg, __LINE__, err);
  if (!m) return 0;
  auto* b = new QoTUiMapAttr;
  b->entry = m;
  b->path = path ? path : "";
  if (m->gfx && m->gfx->attr) {
    b->terrain.value = m->gfx->flags ? m->gfx->flags->flag[QO_DSP_SHOWDTEDREGIONS] : 0;
    b->extents.value = m->gfx->attr->showImageExtents;
    b->names.value = m->gfx->attr->showImageNames;
  }
  b->group.text = "Scenario Time";
  b->textLabel.text = "Text Color:";
  b->xLabel.text = "X:";
  b->yLabel.text = "Y:";
  // Works on a copy, with the defaults of QoTGxMapTimeDisplay standing in when the map has no time
  // display, so the page can still open. AttrApplyH then leaves the time settings out, as there is
  // nothing to store them in.
  const QoTGxMapTimeDisplay t = m->timeDisplay ? *m->timeDisplay : QoTGxMapTimeDisplay{};
  b->display.value = t.show;
  b->display.change = QoUiMapAttrEnable;
  QoUiColorChoiceInit(path, &b->textColor, t.textColor);
  // The box says "Background" while the map stores `transparent`, so the value is turned round
  // here and turned back in AttrApplyH: transparent 1 shows as unchecked, and a checked box stores
  // transparent 0.
  b->background.value = t.transparent ? 0 : 1;
  b->background.change = QoUiMapAttrEnable;
  QoUiColorChoiceInit(path, &b->backColor, t.backColor);
  const int32_t W = m->window ? m->window->clientWidth : 0,
                H = m->window ? m->window->clientHeight : 0;
  PixelField(b->x, "X", t.xPosition, W);
  PixelField(b->y, "Y", t.yPosition, H);
  QoUiMapAttrEnable(b);
  return qouipage::Record(b);
}

QoWord AttrApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = PageBlock<QoTUiMapAttr>(arg, __LINE__, err);
  if (!b) return 0;
  QoTGxMapEntry* m = b->entry;
  // MapNumber also makes the map's window current, so it is called before the settings change and
  // the refresh is requested, though its answer is used only at the return.
  const QoWord number = MapNumber(m);
  if (QoTGxMapTimeDisplay* t = m->timeDisplay) {
    t->show = b->display.value ? 1 : 0;
    t->textColor = QoUiObjChoiceValue(&b->textColor, t->textColor);
    t->transparent = b->background.value ? 0 : 1;
    t->backColor = QoUiObjChoiceValue(&b->backColor, t->backColor);
    t->xPosition = static_cast<int32_t>(b->x.value);
    t->yPosition = static_cast<int32_t>(b->y.value);
  }
  if (m->gfx && m->gfx->flags)
    m->gfx->flags->flag[QO_DSP_SHOWDTEDREGIONS] = b->terrain.value ? 1 : 0;
  if (m->gfx && m->gfx->attr) {
    m->gfx->attr->showImageExtents = b->extents.value ? 1 : 0;
    m->gfx->attr->showImageNames = b->names.value ? 1 : 0;
  }
  // one redraw at the animation's time, so that the time display shows at once
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "UiAnimRefresh", 0, e);
  return number;
}

// Accepts a word only when strtol reads it to its end: "12" and "-12" pass, "12px" stops at the
// "p" and fails, and a number too large for a long fails through errno. errno is cleared first
// because strtol does not reset it on success, so an old value would refuse a good number.
bool WholeNumber(const std::string& w, long& v) {
  if (w.empty()) return false;
  errno = 0;
  char* end = nullptr;
  v = std::strtol(w.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0';
}

// A colour word: a leading digit makes it an index, else a name of the list in capitals.
bool ColourWord(const std::string& w, const std::vector<std::string>& colours, int32_t& index,
                std::string& why) {
  // With 16 colours the accepted indexes are 0 to 15, and 16 is refused with the range named in
  // `why`. A word such as "-1" does not begin with a digit, so it goes to the name search and is
  // refused there as an unknown name.
  const auto n = static_cast<long>(colours.size());
  if (std::isdigit(static_cast<unsigned char>(w[0]))) {
    long v = 0;
    if (!WholeNumber(w, v) || v < 0 || v >= n) {
      why = "colour " + w + " is not an index from 0 to " + std::to_string(n - 1);
      return false;
    }
    index = static_cast<int32_t>(v);
    return true;
  }
  for (long i = 0; i < n; ++i) {
    std::string u = colours[static_cast<size_t>(i)];
    // Only the list's name is raised to capitals; the command word is compared as it came, so
    // "RED" finds "Red" but "red" does not. The cast to unsigned char is needed because toupper is
    // undefined for negative char values.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u == w) {
      index = static_cast<int32_t>(i);
      return true;
    }
  }
  why = "no colour is named " + w;
  return false;
}

// Handles one MAPATTRIBS command. The map is the one of the current window, or the first of the
// map system when the current window belongs to no map. A refusal is reported through err -1 and
// the sentence in `req->why`; the return value is 0 either way, so a caller has to look at `err`.
QoWord AttribsIpcH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<QoTUiMapAttribsRequest*>(arg);
  QoTGxWindow* w = QoGxCurrentWindow();
  QoTGxMapEntry* m = w ? w->mapEntry : nullptr;
  if (!m) {
    QoTGxMapSystem* s = QoGxMapSystemFind();
    m = s && s->count > 0 ? s->maps[0] : nullptr;
  }
  std::string why;
  if (!req || !req->text) {
    why = "no command text";
  } else if (!m) {
    why = "the scenario has no map window";
  } else {
    if (m->window) QoGxSetCurrentWindow(m->window);
    // `why` doubles as the failure flag further down, so it is cleared on success and stays filled
    // on refusal. The animation refresh below runs in both cases.
    if (QoUiMapAttribs(m, ColourNames(path), req->text, why)) why.clear();
    QoErr e = 0;
    ExecFirst(path, QO_UPLOCAL, "UiAnimRefresh", 0, e);
  }
  if (!why.empty()) {
    err = static_cast<QoErr>(-1);
    if (req) req->why = why;
  }
  return 0;
}

// ---------------------------------------------------------------- Resolution

const char kResolHelp[] = "Map_Window_Resolution";
const char* const kResolNames[5] = {"Very Low To Low", "Low To Medium", "Medium To High",
                                    "High To Very High", "Very High To Super High"};

// Puts slider i where its distance field says. The clamp matters for distances outside the
// slider's span: the smallest allowed field value 0.1 gives position -10, which becomes 0. The
// distance itself is not touched, so a typed value keeps its full precision.
void ResolSlider(QoTUiMapResol* b, int32_t i) {
  b->slider[i].value = std::clamp(QoUiMapResolPosition(b->distance[i].value), 0, 50);
  b->slider[i].state.refresh = 1;
}

// Greys or frees the five rows by the swap box. The box itself is left out, otherwise it could not
// be checked again once it was off.
int32_t ResolEnable(void* block) {
  auto* b = static_cast<QoTUiMapResol*>(block);
  const bool on = b->swap.value != 0;
  for (int32_t i = 0; i < 5; ++i) {
    Refresh(b->label[i].state, on);
    Refresh(b->distance[i].state, on);
    b->distance[i].editable = on ? 1 : 0;
    Refresh(b->slider[i].state, on);
  }
  return 0;
}

// A change function receives only the block and not which widget changed, so the row number is
// built into the function as a template argument, with one instance per row in kResolField and
// kResolSlider. The slider is moved first, then QoUiMapResolKeepOrder adjusts the neighbours.
template <int32_t I>
int32_t ResolFieldChanged(void* block) {
  auto* b = static_cast<QoTUiMapResol*>(block);
  ResolSlider(b, I);
  return QoUiMapResolKeepOrder(b, I);
}
template <int32_t I>
int32_t ResolSliderMoved(void* block) {
  auto* b = static_cast<QoTUiMapResol*>(block);
  // The way back from slider to field: position 30 writes 10^3 = 1000. Moving the slider therefore
  // rounds the distance to a tenth-of-a-decade step, while typing in the field does not.
  b->distance[I].value = QoUiMapResolDistance(static_cast<int32_t>(b->slider[I].value));
  b->distance[I].state.refresh = 1;
  return QoUiMapResolKeepOrder(b, I);
}
// Indexed by row and assigned in ResolInitH; entry i must be the instance for row i, or a change
// in one row would reorder from another.
constexpr QoTUiChangeFn kResolField[5] = {ResolFieldChanged<0>, ResolFieldChanged<1>,
                                          ResolFieldChanged<2>, ResolFieldChanged<3>,
                                          ResolFieldChanged<4>};
constexpr QoTUiChangeFn kResolSlider[5] = {ResolSliderMoved<0>, ResolSliderMoved<1>,
                                           ResolSliderMoved<2>, ResolSliderMoved<3>,
                                           ResolSliderMoved<4>};

const QoTUiLayout& ResolLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 129;
    x.bindings.push_back(
        {QO_UI_CHECK, 1, 1, At(offsetof(QoTUiMapResol, swap)), "Automatic Resolution Swapping"});
    // Each row takes three control numbers in a run: row 0 has 2, 3 and 4, row 4 has 14, 15 and
    // 16. The offsets step through the arrays of the block by the size of one widget, which works
    // because label, distance and slider are plain arrays in QoTUiMapResol.
    for (int32_t i = 0; i < 5; ++i) {
      x.bindings.push_back(
          {QO_UI_STATIC, 2 + 3 * i, 1,
           At(offsetof(QoTUiMapResol, label) + sizeof(QoTUiStatic) * static_cast<size_t>(i)), ""});
      x.bindings.push_back(
          {QO_UI_EDIT, 3 + 3 * i, 1,
           At(offsetof(QoTUiMapResol, distance) + sizeof(QoTUiEdit) * static_cast<size_t>(i)), ""});
      x.bindings.push_back(
          {QO_UI_SLIDER, 4 + 3 * i, 1,
           At(offsetof(QoTUiMapResol, slider) + sizeof(QoTUiSlider) * static_cast<size_t>(i)), ""});
    }
    return x;
  }();
  return l;
}

QoWord ResolInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = InitEntry(arg, __LINE__, err);
  if (!m) return 0;
  auto* b = new QoTUiMapResol;
  b->entry = m;
  QoTList* units = QoUiObjUnitSet(path);
  const QoTGxMapAttributes* a = m->gfx ? m->gfx->attr : nullptr;
  b->swap.value = a ? a->swapResolution : 0;
  b->swap.change = ResolEnable;
  // Starting distances for a map without attributes, each a quarter of the one before: 25000,
  // 6250, 1562.5, 390.625 and 97.65625. They already fall from row to row, the order
  // QoUiMapResolKeepOrder keeps.
  double d = 25000.0;
  for (int32_t i = 0; i < 5; ++i, d /= 4.0) {
    b->label[i].text = std::string(kResolNames[i]) + ":";
    QoUiObjField(b->distance[i], kResolNames[i], kDistanceDim, units, a ? a->swapDist[i] : d, 0.1,
                 100000.0, 3);
    b->distance[i].change = kResolField[i];
    b->slider[i].minimum = 0;
    b->slider[i].maximum = 50;
    b->slider[i].change = kResolSlider[i];
    // Must follow QoUiObjField, which gives the distance its value; the slider position is
    // computed from it. The default 25000 gives position 43.
    ResolSlider(b, i);
  }
  ResolEnable(b);
  return qouipage::Record(b);
}

QoWord ResolApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = PageBlock<QoTUiMapResol>(arg, __LINE__, err);
  if (!b) return 0;
  QoTGxMapEntry* m = b->entry;
  const QoWord number = MapNumber(m);
  // Stores the five limits as shown; their falling order was kept while editing. The first band
  // has no upper limit, hence the infinite `vlowLimit`. With swapping off, `resolution` goes back
  // to 0 so that the level last picked automatically does not stay in force.
  if (QoTGxMapAttributes* a = m->gfx ? m->gfx->attr : nullptr) {
    a->swapResolution = b->swap.value ? 1 : 0;
    a->vlowLimit = HUGE_VAL;
    for (int32_t i = 0; i < 5; ++i) a->swapDist[i] = b->distance[i].value;
    if (!a->swapResolution) a->resolution = 0;
  }
  return number;
}

// ---------------------------------------------------------------- Soft VTR

const char kVtrHelp[] = "Soft_VTR";

// Greys or frees the controls that depend on the Enable box. The text fields also need `editable`
// set, which the choices do not have set here. The box itself is left out so that it can be
// checked again.
int32_t VtrEnable(void* block) {
  auto* b = static_cast<QoTUiMapSoftVtr*>(block);
  const bool on = b->enable.value != 0;
  for (QoTUiStatic* s : {&b->dirLabel, &b->prefixLabel, &b->frameLabel, &b->formatLabel})
    Refresh(s->state, on);
  for (QoTUiEdit* f : {&b->directory, &b->prefix, &b->frame}) {
    Refresh(f->state, on);
    f->editable = on ? 1 : 0;
  }
  Refresh(b->format.state, on);
  Refresh(b->digits.state, on);
  return 0;
}

const QoTUiLayout& VtrLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 129;
    x.bindings = {
        {QO_UI_STATIC, 1, 1, At(offsetof(QoTUiMapSoftVtr, dirLabel)), ""},
        {QO_UI_EDIT, 2, 1, At(offsetof(QoTUiMapSoftVtr, directory)), ""},
        {QO_UI_STATIC, 3, 1, At(offsetof(QoTUiMapSoftVtr, prefixLabel)), ""},
        {QO_UI_EDIT, 4, 1, At(offsetof(QoTUiMapSoftVtr, prefix)), ""},
        {QO_UI_STATIC, 5, 1, At(offsetof(QoTUiMapSoftVtr, frameLabel)), ""},
        {QO_UI_EDIT, 6, 1, At(offsetof(QoTUiMapSoftVtr, frame)), ""},
        {QO_UI_CHECK, 7, 1, At(offsetof(QoTUiMapSoftVtr, enable)), "Enable"},
        {QO_UI_STATIC, 8, 1, At(offsetof(QoTUiMapSoftVtr, formatLabel)), ""},
        {QO_UI_CHOICE, 9, 1, At(offsetof(QoTUiMapSoftVtr, format)), ""},
        {QO_UI_CHOICE, 10, 1, At(offsetof(QoTUiMapSoftVtr, digits)), ""},
    };
    return x;
  }();
  return l;
}

void TextField(QoTUiEdit& f, const char* name, const std::string& text) {
  f.valueKind = QO_UI_EDIT_TEXT;
  f.name = name;
  f.text = text;
}

QoWord VtrInitH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = InitEntry(arg, __LINE__, err);
  if (!m) return 0;
  auto* b = new QoTUiMapSoftVtr;
  b->entry = m;
  // A shallow copy: its directory and name pointers are still the map's. That is enough here,
  // because the text fields below take copies as strings and the structure is not kept.
  const QoTGxMapSoftVtr v = m->softVtr ? *m->softVtr : QoTGxMapSoftVtr{};
  QoErr e = 0;
  const char* tmp = QoUtGetTempDir(e);
  b->dirLabel.text = "Output Directory:";
  // The stored directory wins; without one the temporary directory is proposed, and "/tmp" when
  // that cannot be had either.
  TextField(b->directory, "Output Directory", v.directory ? v.directory : (tmp ? tmp : "/tmp"));
  b->prefixLabel.text = "File Name Prefix:";
  TextField(b->prefix, "File Name Prefix", v.baseName ? v.baseName : "Pyxsnap");
  b->frameLabel.text = "Start Frame #:";
  b->frame.valueKind = QO_UI_EDIT_INT;
  b->frame.name = "Start Frame #";
  b->frame.value = v.frame;
  b->frame.minimum = 0;
  b->frame.maximum = 2147483647.0;
  b->frame.precision = 0;
  b->enable.value = v.enabled;
  b->enable.change = VtrEnable;
  b->formatLabel.text = "File Format:";
  b->format.items = {
      {"Windows Bitmap (BMP)", 0}, {"Sun Raster (RAS)", 1}, {"Tagged Image (TIF)", 3}};
  // A stored value that is not among the items falls back to the first one. The items carry values
  // that differ from their positions: "Tagged Image (TIF)" is third in the list but has value 3,
  // and 2 is not offered at all.
  if (!QoUiChoiceSetByValue(&b->format, v.format)) b->format.selected = 0;
  b->digits.items = {{"None", 0}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}};
  if (!QoUiChoiceSetByValue(&b->digits, v.digits)) b->digits.selected = 0;
  VtrEnable(b);
  return qouipage::Record(b);
}

// Runs the checks of QoUiMapSoftVtrProblems and answers 0 when there is nothing to say, else the
// address of the message lines. They are kept in the block because the caller reads them after
// this function has returned; a local would be gone by then.
QoWord VtrVerifyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiMapSoftVtr>(arg);
  if (!b) return 0;
  b->msg.lines = QoUiMapSoftVtrProblems(b);
  return b->msg.lines.empty() ? 0 : reinterpret_cast<QoWord>(&b->msg);
}

// Turns the selected position into the item's value: format position 2 answers 3, digits position
// 1 answers 2. With nothing selected, or a position past the list, the answer is 0, which is the
// first item of both choices on this page.
int32_t ChoiceValue(const QoTUiChoice& c) {
  return c.selected >= 0 && c.selected < static_cast<int32_t>(c.items.size())
             ? c.items[static_cast<size_t>(c.selected)].value
             : 0;
}

QoWord VtrApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = PageBlock<QoTUiMapSoftVtr>(arg, __LINE__, err);
  if (!b) return 0;
  QoTGxMapEntry* m = b->entry;
  const QoWord number = MapNumber(m);
  QoTGxMapSoftVtr* v = m->softVtr;
  // There is no recorder to store into, so the map number is answered without an error and the
  // edits stay in the page.
  if (!v) return number;
  QoErr e = 0;
  v->enabled = b->enable.value ? 1 : 0;
  // The map owns these two strings: the old one is freed before its pointer is replaced by a new
  // copy. The copy is needed because the text in the block goes away with the page.
  QoMMemFree(v->directory, e);
  v->directory = QoUtFileNewText(b->directory.text.c_str());
  QoMMemFree(v->baseName, e);
  v->baseName = QoUtFileNewText(b->prefix.text.c_str());
  v->frame = static_cast<int32_t>(b->frame.value);
  v->format = ChoiceValue(b->format);
  v->digits = ChoiceValue(b->digits);
  return number;
}

// ---------------------------------------------------------------- Projection

const char kProjHelp[] = "Map_Projection";
// Dimension numbers passed to the unit fields for latitude, longitude and plain angles. AngleText
// and TextFieldKinds of the text page use the first two as well.
constexpr int32_t kLatDim = 19, kLonDim = 20, kAngleDim = 3;
// The two projections drawn as a globe, as positions in kProjNames. QoUiMapProjEnable,
// QoUiMapProjWrite and QoUiMapProjClick branch on them.
constexpr int32_t kOrtho = 5, kPersp = 8;
constexpr double kR2D = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
// The position of a name is the projection code stored in the map, and ProjInitH sets `selected`
// directly from the code. Reordering or inserting a name would change the meaning of stored codes
// and of the numbers tested in QoUiMapProjEnable and QoUiMapProjRecentre.
const char* const kProjNames[] = {"Azimuthal Equidistant",
                                  "Equidistant Cylindrical",
                                  "Mercator",
                                  "Miller",
                                  "Mollweide",
                                  "Orthographic",
                                  "Sinusoidal",
                                  "Stereographic",
                                  "Perspective",
                                  "Hammer-Aitoff"};
const char kProjCallback[] = "Map Projection";

const QoTUiLayout& ProjLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 129;
    x.bindings = {
        // the projection first, then each field after the label that names it
        {QO_UI_CHOICE, 10, 1, At(offsetof(QoTUiMapProj, projection)), "Projection:"},
        {QO_UI_STATIC, 1, 1, At(offsetof(QoTUiMapProj, latLabel)), ""},
        {QO_UI_EDIT, 6, 1, At(offsetof(QoTUiMapProj, lat)), ""},
        {QO_UI_STATIC, 2, 1, At(offsetof(QoTUiMapProj, lonLabel)), ""},
        {QO_UI_EDIT, 7, 1, At(offsetof(QoTUiMapProj, lon)), ""},
        {QO_UI_STATIC, 3, 1, At(offsetof(QoTUiMapProj, altLabel)), ""},
        {QO_UI_EDIT, 8, 1, At(offsetof(QoTUiMapProj, alt)), ""},
        {QO_UI_STATIC, 5, 1, At(offsetof(QoTUiMapProj, fifthLabel)), ""},
        {QO_UI_EDIT, 9, 1, At(offsetof(QoTUiMapProj, fifth)), ""},
        {QO_UI_STATIC, 4, 1, At(offsetof(QoTUiMapProj, coordLabel)), ""},
        {QO_UI_CHOICE, 11, 1, At(offsetof(QoTUiMapProj, coordSys)), ""},
    };
    return x;
  }();
  return l;
}

// The new code is stored before QoUiMapProjEnable runs, because that function decides from `code`,
// not from the choice, which fields are live and what the fifth field means.
int32_t ProjPicked(void* block) {
  auto* b = static_cast<QoTUiMapProj*>(block);
  if (!b) return 0;
  b->code = QoUiObjChoiceValue(&b->projection, b->code);
  QoUiMapProjEnable(b);
  return 0;
}

// The fifth field keeps its value for the projection that shows it.
int32_t ProjFifthChanged(void* block) {
  auto* b = static_cast<QoTUiMapProj*>(block);
  if (!b) return 0;
  if (b->code == kPersp)
    b->fov = b->fifth.value;
  else if (b->code == kOrtho)
    b->displayHeight = b->fifth.value;
  return 0;
}

QoWord ProjInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = InitEntry(arg, __LINE__, err);
  if (!m) return 0;
  auto* b = new QoTUiMapProj;
  b->entry = m;
  b->path = path ? path : "";
  QoTList* units = QoUiObjUnitSet(path);
  const QoTGxMapAttributes* a = m->gfx ? m->gfx->attr : nullptr;
  // Values for a map without attributes: Equidistant Cylindrical (code 1), a field of view of 35
  // degrees and a display height of 20000000. The fields work in radians while the map stores its
  // centre in degrees, hence the divisions by kR2D below and the multiplications in
  // QoUiMapProjWrite.
  double lat = 0, lon = 0, alt = 0;
  b->code = 1;
  b->fov = 35.0 / kR2D;
  b->displayHeight = 20000000.0;
  int32_t coord = 0;
  if (a) {
    // An unknown code falls back to 1, since it is used further down as the selected position
    // among ten items.
    b->code = a->proj.code >= 0 && a->proj.code <= 9 ? a->proj.code : 1;
    lat = a->proj.centerLat / kR2D;
    lon = a->proj.centerLon / kR2D;
    alt = a->proj.altitude;
    coord = a->proj.coordSys;
    b->fov = a->proj.fov;
    if (a->proj.globe) b->displayHeight = a->proj.globe->orthoRadius;
  }
  b->latLabel.text = "Latitude:";
  b->lonLabel.text = "Longitude:";
  b->altLabel.text = "Altitude:";
  b->coordLabel.text = "Coordinate System:";
  QoUiObjField(b->lat, "Lat", kLatDim, units, lat, -kPi / 2, kPi / 2, 6);
  QoUiObjField(b->lon, "Lon", kLonDim, units, lon, -kPi, kPi, 6);
  QoUiObjField(b->alt, "Alt", kDistanceDim, units, alt, 0.1, 1e11, 3);
  // The fifth field is first set up as a field of view, whatever the projection. QoUiMapProjEnable
  // at the end gives it the label, dimension, limits and value that fit the code, so that call has
  // to come after both `fov` and `displayHeight` are filled.
  QoUiObjField(b->fifth, "Field of View", kAngleDim, units, b->fov, 1.0 / kR2D, kPi, 6);
  b->fifth.change = ProjFifthChanged;
  for (int32_t i = 0; i < 10; ++i) b->projection.items.push_back({kProjNames[i], i});
  b->projection.selected = b->code;
  b->projection.change = ProjPicked;
  b->coordSys.items = {{"ECI", 0}, {"ECF", 1}};
  b->coordSys.selected = coord == 0 ? 1 : 0;  // a TrueECI map shows "ECI"
  QoUiMapProjEnable(b);
  return qouipage::Record(b);
}

QoWord ProjApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = PageBlock<QoTUiMapProj>(arg, __LINE__, err);
  if (!b) return 0;
  const QoWord number = MapNumber(b->entry);
  // The projection is written first and then the graphics are cleared and drawn again, both on the
  // scenario itself and on the objects below it. Drawing before the write would still use the old
  // projection.
  QoUiMapProjWrite(b);
  QoErr e = 0;
  Exec(path, QO_LOCAL, "ClearAnimGfx", 0, nullptr, e);
  Exec(path, QO_DOWN, "ClearAnimGfx", 0, nullptr, e);
  Exec(path, QO_LOCAL, "DrawGfx", 0, nullptr, e);
  Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
  return number;
}

// Used both for adding and for removing the click callback, so that the removal carries the same
// name, function and data as the addition. `data` is the page record, which QoUiMapProjClick
// unpacks with qouipage::Block; the text page passes its block directly instead.
QoTGxMapCallback ProjCallback(QoWord pageRecord) {
  QoTGxMapCallback cb{};
  cb.name = const_cast<char*>(kProjCallback);
  cb.id = 0;
  cb.kind = 1;
  cb.fn = QoUiMapProjClick;
  cb.data = pageRecord;
  return cb;
}

// While the tab is in front, clicks on this map go to QoUiMapProjClick; ProjTabDeselectH takes the
// callback off again. The entry is checked here because the callback is registered on it.
QoWord ProjTabSelectH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = path ? qouipage::Block<QoTUiMapProj>(arg) : nullptr;
  if (!b || !b->entry) {
    err = QO_UI_MAP_ERR;
    MapPost(err, __LINE__);
    return 0;
  }
  const QoTGxMapCallback cb = ProjCallback(arg);
  QoGxMapAddCallback(path, b->entry, &cb, err);
  return 0;
}

QoWord ProjTabDeselectH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiMapProj>(arg);
  if (!b || !b->entry) {
    err = QO_UI_MAP_ERR;
    MapPost(err, __LINE__);
    return 0;
  }
  const QoTGxMapCallback cb = ProjCallback(arg);
  QoGxMapRemoveCallback(path, b->entry, &cb, err);
  return 0;
}

// ---------------------------------------------------------------- Details

const char kDtlHelp[] = "Map_Details";
const char kAdvHelp[] = "Advanced_Map_Details";
const char kNotEqual[] = "Not Equal";

// Takes a 0-based index and converts it to the list's count from 1. A null list gives null, so
// sub-layers can be asked for without checking `children` first, as DtlLayersPicked does.
QoTGxMapLayer* LayerAt(QoTList* l, int32_t i) {
  QoErr e = 0;
  return l ? static_cast<QoTGxMapLayer*>(QoUtListGetNthEntry(i + 1, l, e)) : nullptr;
}
int32_t LayerCount(const QoTList* l) {
  QoErr e = 0;
  return l ? QoUtListNumEntries(l, e) : 0;
}
// The name shown in both layer lists, and also the key by which AdvApplyTo finds a layer's row:
// the display name when it has one, else the file name.
std::string LayerName(const QoTGxMapLayer* l) {
  if (l->displayName && *l->displayName) return l->displayName;
  return l->fileName ? l->fileName : "";
}

// Makes one row per top-level layer of the working copy; sub-layers appear only in the advanced
// dialog. Row i stands for layer i, which DtlLayersPicked, DtlApplyH and
// QoUiMapDetailsAfterAdvanced rely on, and a selected row means a shown layer.
void DtlRows(QoTUiMapDetails* b) {
  b->layers.rows.clear();
  for (int32_t i = 0; i < LayerCount(b->work); ++i) {
    const QoTGxMapLayer* l = LayerAt(b->work, i);
    QoTUiListItem row;
    row.columns = {LayerName(l)};
    row.selected = l->shown ? 1 : 0;
    b->layers.rows.push_back(row);
  }
  b->layers.rebuild = 1;
  b->layers.state.refresh = 1;
}

// A change of the rows' selection goes into the working copy at once.
int32_t DtlLayersPicked(void* block) {
  auto* b = static_cast<QoTUiMapDetails*>(block);
  if (!b) return 0;
  for (size_t i = 0; i < b->layers.rows.size(); ++i) {
    QoTGxMapLayer* l = LayerAt(b->work, static_cast<int32_t>(i));
    if (!l) continue;
    l->shown = b->layers.rows[i].selected ? 1 : 0;
    // The first sub-layer follows its parent, the others keep their own flag. AdvWrite does the
    // same in the dialog, where a Yes or No goes into the parent's row and the one after it.
    if (QoTGxMapLayer* c = LayerAt(l->children, 0)) c->shown = l->shown;
  }
  return 0;
}

// Rebuilds the background choice from the map's own list of images. Item i stands for `images[i]`,
// and "None" comes last with the number of images as its value. With two images the items have
// values 0, 1 and 2, and 2 means no image. A `current` that is not in the list ends up on "None".
void DtlImages(QoTUiMapDetails* b, const std::string& current) {
  const QoTGxMapAttributes* a = b->entry && b->entry->gfx ? b->entry->gfx->attr : nullptr;
  b->images.clear();
  b->background.items.clear();
  QoErr e = 0;
  for (int32_t i = 1; a && a->pixmapNames && i <= QoUtListNumEntries(a->pixmapNames, e); ++i)
    if (auto* n = static_cast<const char*>(QoUtListGetNthEntry(i, a->pixmapNames, e)))
      b->images.emplace_back(n);
  int32_t pick = static_cast<int32_t>(b->images.size());
  for (size_t i = 0; i < b->images.size(); ++i) {
    b->background.items.push_back({QoUiObjNameOf(b->images[i]), static_cast<int32_t>(i)});
    if (!current.empty() && b->images[i] == current) pick = static_cast<int32_t>(i);
  }
  b->background.items.push_back({"None", static_cast<int32_t>(b->images.size())});
  b->background.selected = pick;
  b->background.state.refresh = 1;
}

// Unchecked, the longitude spacing follows the latitude spacing.
int32_t DtlLatChanged(void* block) {
  auto* b = static_cast<QoTUiMapDetails*>(block);
  if (b && !b->separate.value) {
    b->lonSpacing.value = b->latSpacing.value;
    b->lonSpacing.state.refresh = 1;
  }
  return 0;
}

// Checking the box brings back the longitude spacing the map has stored, not the one last typed.
// Unchecking, or a map without attributes, hands over to DtlLatChanged, which copies the latitude
// spacing only when the box is off.
int32_t DtlSeparateChanged(void* block) {
  auto* b = static_cast<QoTUiMapDetails*>(block);
  if (!b) return 0;
  const QoTGxMapAttributes* a = b->entry && b->entry->gfx ? b->entry->gfx->attr : nullptr;
  if (b->separate.value && a)
    b->lonSpacing.value = a->lonSpacing / kR2D;
  else
    DtlLatChanged(b);
  b->lonSpacing.state.refresh = 1;
  return QoUiMapDetailsEnable(b);
}

const QoTUiLayout& DtlLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 129;
    x.bindings = {
        // the layers, then the grid with its spacings after their labels, then the background
        {QO_UI_LIST, 3, 1, At(offsetof(QoTUiMapDetails, layers)), ""},
        {QO_UI_DIALOG_BUTTON, 11, 1, At(offsetof(QoTUiMapDetails, advanced)), "Advanced..."},
        {QO_UI_CHECK, 9, 1, At(offsetof(QoTUiMapDetails, grid)), "Lat/Lon Lines"},
        {QO_UI_STATIC, 1, 1, At(offsetof(QoTUiMapDetails, latLabel)), ""},
        {QO_UI_EDIT, 7, 1, At(offsetof(QoTUiMapDetails, latSpacing)), ""},
        {QO_UI_CHECK, 10, 1, At(offsetof(QoTUiMapDetails, separate)), "Separate Longitude Spacing"},
        {QO_UI_STATIC, 2, 1, At(offsetof(QoTUiMapDetails, lonLabel)), ""},
        {QO_UI_EDIT, 8, 1, At(offsetof(QoTUiMapDetails, lonSpacing)), ""},
        {QO_UI_CHOICE, 4, 1, At(offsetof(QoTUiMapDetails, gridColour)), "Grid Color:"},
        {QO_UI_CHOICE, 5, 1, At(offsetof(QoTUiMapDetails, background)), "Background Image:"},
        {QO_UI_FILE, 12, 1, At(offsetof(QoTUiMapDetails, browse)), ""},
        {QO_UI_CHOICE, 6, 1, At(offsetof(QoTUiMapDetails, backColour)), "Background Color:"},
    };
    return x;
  }();
  return l;
}

QoWord DtlInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = InitEntry(arg, __LINE__, err);
  if (!m) return 0;
  auto* b = new QoTUiMapDetails;
  b->entry = m;
  b->path = path ? path : "";
  QoTList* units = QoUiObjUnitSet(path);
  const QoTGxMapAttributes* a = m->gfx ? m->gfx->attr : nullptr;
  // The page edits a copy of the layers, so the map is untouched until the apply. The block owns
  // the copy and its destructor deletes it; the advanced dialog is given the same pointer. A map
  // without layers leaves it null and the list empty.
  b->work = a && a->layers ? QoGxMapLayerListCopy(a->layers) : nullptr;
  DtlRows(b);
  b->layers.multiple = 1;
  b->layers.columns = {{"", 0, 50}};
  b->layers.change = DtlLayersPicked;
  b->latLabel.text = "Lat:";
  b->lonLabel.text = "Lon:";
  QoUiColorChoiceInit(path, &b->gridColour, a ? a->gridColor : 0);
  QoUiColorChoiceInit(path, &b->backColour, a ? a->background : 0);
  DtlImages(b, a && a->backgroundImage ? a->backgroundImage : "");
  // The map keeps the spacings in degrees and the fields hold radians, so a spacing of 30 becomes
  // 0.5236 in the field and is multiplied back in DtlApplyH.
  const double lat = a ? a->latSpacing : 30.0, lon = a ? a->lonSpacing : 30.0;
  QoUiObjField(b->latSpacing, "Lat", kLatDim, units, lat / kR2D, 0.001 / kR2D, kPi / 2, 6);
  QoUiObjField(b->lonSpacing, "Lon", kLonDim, units, lon / kR2D, 0.001 / kR2D, 2 * kPi, 6);
  b->latSpacing.change = DtlLatChanged;
  b->grid.value = a ? a->showGrid : 0;
  b->grid.change = QoUiMapDetailsEnable;
  // The map has no flag for separate spacings: the box is checked when the two stored values
  // differ. Equal spacings therefore reopen as unchecked even if the box was checked when they
  // were applied.
  b->separate.value = lat != lon ? 1 : 0;
  b->separate.change = DtlSeparateChanged;
  b->advanced.label = "Advanced...";
  b->advanced.page = "AdvancedMapDtls";
  b->advanced.title = "Advanced Map Details";
  // Runs when the advanced dialog is done, so the rows of this page pick up the shown flags the
  // dialog wrote into the shared working copy.
  b->advanced.after = QoUiMapDetailsAfterAdvanced;
  b->browse.extensions = {".bmp"};
  b->browse.title = "Map Background";
  b->browse.label = "...";
  QoErr e = 0;
  const char* db = reinterpret_cast<const char*>(ExecFirst(path, QO_UP, "Database", 0, e));
  b->browse.directory = !e && db ? db : "";
  b->browse.change = QoUiMapDetailsBrowsed;
  QoUiMapDetailsEnable(b);
  return qouipage::Record(b);
}

QoWord DtlApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = PageBlock<QoTUiMapDetails>(arg, __LINE__, err);
  if (!b) return 0;
  QoTGxMapEntry* m = b->entry;
  const QoWord number = MapNumber(m);
  QoTGxMapAttributes* a = m->gfx ? m->gfx->attr : nullptr;
  if (!a) return number;
  QoErr e = 0;
  // The map receives a second copy, so the page keeps its own for further edits and applies, and
  // no layer is owned twice. The old list is deleted only once the new copy exists; if copying
  // fails the map keeps what it had.
  if (b->work) {
    QoTList* fresh = QoGxMapLayerListCopy(b->work);
    if (fresh) {
      for (size_t i = 0; i < b->layers.rows.size(); ++i)
        if (QoTGxMapLayer* l = LayerAt(fresh, static_cast<int32_t>(i)))
          l->shown = b->layers.rows[i].selected ? 1 : 0;
      QoUtListDelete(a->layers, e);
      a->layers = fresh;
    }
  }
  a->showGrid = b->grid.value ? 1 : 0;
  // With the grid off, its spacings and colour are not written, so the map keeps them and shows
  // them again when the grid is next turned on.
  if (a->showGrid) {
    a->latSpacing = b->latSpacing.value * kR2D;
    a->gridColor = QoUiObjChoiceValue(&b->gridColour, a->gridColor);
    a->lonSpacing = b->lonSpacing.value * kR2D;
  }
  a->background = QoUiObjChoiceValue(&b->backColour, a->background);
  // "None" has the position just past the images, so it fails the range test and leaves `chosen`
  // empty, which clears the map's background image below.
  const int32_t pick = b->background.selected;
  const std::string chosen = pick >= 0 && pick < static_cast<int32_t>(b->images.size())
                                 ? b->images[static_cast<size_t>(pick)]
                                 : "";
  const std::string current = a->backgroundImage ? a->backgroundImage : "";
  if (chosen != current) {
    // the cache counts the maps that show an image: one user less, one more
    if (!current.empty()) QoGxMaImageReleaseByName(current.c_str());
    // The old image is released and the new one counted only when they differ, so applying twice
    // does not count one map two times. The release reads `current`, a copy, and the map's own
    // string is freed after it.
    if (!chosen.empty()) QoGxMaImageUseByName(chosen.c_str());
    QoMMemFree(a->backgroundImage, e);
    a->backgroundImage = chosen.empty() ? nullptr : QoUtFileNewText(chosen.c_str());
  }
  // Comes after the background image has been changed, so the automatic choice of resolution works
  // on the new image.
  if (a->swapResolution) QoGxMapPickResolution(m);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "2DMapsChanged", reinterpret_cast<QoWord>(m), e);
  return number;
}

// ---- the advanced dialog

void AdvAddRows(QoTUiMapDtlAdv* b, QoTList* layers, int32_t depth) {
  // Goes down into a layer's sub-layers right after adding its row, so they follow their parent
  // directly; AdvWrite depends on that order. `rowLayer` grows with the rows, giving row i its
  // layer. Each level is indented by four spaces, so a sub-layer of a sub-layer starts with eight,
  // and AdvApplyTo strips them again.
  for (int32_t i = 0; i < LayerCount(layers); ++i) {
    const QoTGxMapLayer* l = LayerAt(layers, i);
    QoTUiListItem row;
    // A colour index outside the name list shows no text instead of reading past the vector.
    const bool named = l->color >= 0 && l->color < static_cast<int32_t>(b->colours.size());
    row.columns = {std::string(static_cast<size_t>(4 * depth), ' ') + LayerName(l),
                   l->shown ? "Yes" : "No", named ? b->colours[static_cast<size_t>(l->color)] : ""};
    b->table.rows.push_back(row);
    b->rowLayer.push_back(l);
    AdvAddRows(b, l->children, depth + 1);
  }
}

// Sets a choice to the common text of the selected rows' column, or to "Not Equal".
void AdvCommon(QoTUiMapDtlAdv* b, QoTUiChoice& c, size_t column) {
  // "Not Equal" is added only for as long as it is needed and is the last item when present, so
  // the one left by the previous call is taken off before the rows are compared again. Without
  // this the items would grow with each change of the selection.
  if (c.temporary && !c.items.empty()) c.items.pop_back();
  c.temporary = false;
  std::string common;
  bool any = false, differ = false;
  for (const QoTUiListItem& r : b->table.rows) {
    if (!r.selected) continue;
    if (!any)
      common = r.columns[column];
    else if (r.columns[column] != common)
      differ = true;
    any = true;
  }
  // Two selected rows with "Yes" and "No" differ, so the choice shows the temporary "Not Equal"
  // with value -1. Two rows with "Yes" select the "Yes" item instead. The pickers ignore "Not
  // Equal", so it is never written into a row.
  if (differ) {
    c.items.push_back({kNotEqual, -1});
    c.temporary = true;
    c.selected = static_cast<int32_t>(c.items.size()) - 1;
  } else {
    for (size_t i = 0; i < c.items.size(); ++i)
      if (c.items[i].text == common) c.selected = static_cast<int32_t>(i);
  }
  c.state.refresh = 1;
}

int32_t AdvSelectAll(QoTUiMapDtlAdv* b, int32_t on) {
  // `changed` marks each row so that the new selection reaches the control; afterwards the two
  // choices are brought in line with the new selection.
  for (QoTUiListItem& r : b->table.rows) {
    r.selected = on;
    r.changed = 1;
  }
  b->table.state.refresh = 1;
  return QoUiMapDtlAdvSelection(b);
}
int32_t AdvAll(void* block) {
  return block ? AdvSelectAll(static_cast<QoTUiMapDtlAdv*>(block), 1) : 0;
}
int32_t AdvNone(void* block) {
  return block ? AdvSelectAll(static_cast<QoTUiMapDtlAdv*>(block), 0) : 0;
}

const QoTUiLayout& AdvLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 32897;
    x.bindings = {
        {QO_UI_LIST_VIEW, 1, 1, At(offsetof(QoTUiMapDtlAdv, table)), ""},
        {QO_UI_BUTTON, 2, 1, At(offsetof(QoTUiMapDtlAdv, all)), "Select All"},
        {QO_UI_BUTTON, 3, 1, At(offsetof(QoTUiMapDtlAdv, none)), "Unselect All"},
        {QO_UI_CHOICE, 4, 1, At(offsetof(QoTUiMapDtlAdv, display)), ""},
        {QO_UI_CHOICE, 5, 1, At(offsetof(QoTUiMapDtlAdv, colour)), ""},
    };
    return x;
  }();
  return l;
}

QoWord AdvInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<const QoTUiInitArg*>(arg);
  // The argument is the value block of the Details page, not a map entry, so this dialog can only
  // be opened from that page.
  auto* d = a ? reinterpret_cast<QoTUiMapDetails*>(a->argument) : nullptr;
  if (!d) {
    err = QO_UI_MAP_ERR;
    MapPost(err, __LINE__);
    return 0;
  }
  auto* b = new QoTUiMapDtlAdv;
  // The pointer is shared, not copied: AdvApplyH writes into the Details page's working copy, and
  // the Details block has to live as long as this dialog. The dialog must not delete the list.
  // Edits stay in the table rows until the apply.
  b->work = d->work;
  b->colours = ColourNames(path);
  b->table.columns = {{"Map Detail Type", 0, 30}, {"Display", 0, 10}, {"Color", 0, 21}};
  b->table.multiple = 1;
  b->table.change = QoUiMapDtlAdvSelection;
  AdvAddRows(b, b->work, 0);
  b->all.label = "Select All";
  b->all.change = AdvAll;
  b->none.label = "Unselect All";
  b->none.change = AdvNone;
  b->display.items = {{"Yes", 1}, {"No", 0}};
  b->display.change = QoUiMapDtlAdvDisplayPicked;
  for (size_t i = 0; i < b->colours.size(); ++i)
    b->colour.items.push_back({b->colours[i], static_cast<int32_t>(i)});
  b->colour.change = QoUiMapDtlAdvColourPicked;
  // Comes last because it needs the rows and the items of both choices to be there already.
  QoUiMapDtlAdvSelection(b);
  return qouipage::Record(b);
}

// Carries the table back into the layers. Each layer looks for the first row whose text, without
// the indent and regardless of case, equals its name, and takes the shown flag and colour from it.
// A layer without such a row is left alone, and the sub-layers are then handled the same way.
void AdvApplyTo(QoTUiMapDtlAdv* b, QoTList* layers) {
  for (int32_t i = 0; i < LayerCount(layers); ++i) {
    QoTGxMapLayer* l = LayerAt(layers, i);
    const std::string name = LayerName(l);
    for (const QoTUiListItem& r : b->table.rows) {
      const std::string& t = r.columns[0];
      // find_first_not_of answers npos for a text without any other character than spaces; the min
      // turns that into the text's length, so substr gives an empty string instead of throwing.
      const std::string type = t.substr(std::min(t.find_first_not_of(' '), t.size()));
      // The lengths are compared first because std::equal takes no end for the second range and
      // would read past a shorter name.
      if (type.size() != name.size() ||
          !std::equal(type.begin(), type.end(), name.begin(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) ==
                   std::tolower(static_cast<unsigned char>(y));
          }))
        continue;
      l->shown = r.columns[1] == "Yes" ? 1 : 0;
      // A row whose colour text names no colour changes nothing, so a layer with an index outside
      // the list keeps it.
      for (size_t c = 0; c < b->colours.size(); ++c)
        if (b->colours[c] == r.columns[2]) l->color = static_cast<int32_t>(c);
      break;
    }
    AdvApplyTo(b, l->children);
  }
}

QoWord AdvApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // The argument can come in two forms: a page record, or the argument of a stand-alone dialog
  // that carries the block in `valueBlock`. The record is tried first, and only when neither gives
  // a block is the error posted.
  auto* b = qouipage::Block<QoTUiMapDtlAdv>(arg);
  if (!b) {
    auto* s = reinterpret_cast<QoTUiStandaloneArg*>(arg);
    b = s ? static_cast<QoTUiMapDtlAdv*>(s->valueBlock) : nullptr;
  }
  if (!b) {
    err = QO_UI_MAP_ERR;
    MapPost(err, __LINE__);
    return 0;
  }
  AdvApplyTo(b, b->work);
  return 0;
}

// ---------------------------------------------------------------- Text Annotation

const char kTextHelp[] = "Map_Window_Text_Annotation";
const char kTextCallback[] = "Text Annotation";

// Answers the map's annotation set. Only an insert passes `make`, so opening the page or clicking
// through it does not create an empty set on a map that has none. Null is a normal answer and
// callers check for it.
QoTGxMaAnnotSet* TextSet(QoTGxMapEntry* m, bool make) {
  if (!m || !m->gfx) return nullptr;
  QoErr e = 0;
  if (!m->gfx->annot && make) m->gfx->annot = QoGxMaAnnotCreate(e);
  return m->gfx->annot;
}

// Turns a 0-based row into its annotation; the list itself counts from 1. Null for -1 or a row
// past the end, which TextLoad, QoUiMapTextModify and QoUiMapTextDelete use as the sign that
// nothing is selected.
QoTGxMaTextAnnot* TextAt(QoTGxMapEntry* m, int32_t row) {
  QoTGxMaAnnotSet* s = TextSet(m, false);
  QoErr e = 0;
  if (!s || !s->texts || row < 0 || row >= QoUtListNumEntries(s->texts, e)) return nullptr;
  auto* item = static_cast<QoTGxMaAnnotItem*>(QoUtListGetNthEntry(row + 1, s->texts, e));
  return item ? static_cast<QoTGxMaTextAnnot*>(item->item) : nullptr;
}

// The text of an angle in the user's unit with three decimals. With a unit set the value is
// converted from the internal unit to the set's; if the units cannot be had or the result is not
// finite, the number is shown unconverted. Without a set it is shown in degrees: 0.5 gives
// "28.648".
std::string AngleText(const QoTUiMapText* b, double radians, int32_t dim) {
  QoErr e = 0;
  double v = radians;
  if (b->units) {
    const int32_t from = QoUtUnitsGetInternalUnit(dim, e);
    e = 0;
    const int32_t to = QoUtUnitsGetUnitInSet(dim, b->units, e);
    double out = radians;
    if (!e && to > 0 && from > 0) {
      QoErr ce = 0;
      QoUtUnitsConvert(&radians, from, &out, to, ce);
      if (!ce && std::isfinite(out)) v = out;
    }
  } else {
    v = radians * kR2D;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3lf", v);
  return buf;
}

QoTUiListItem TextRow(const QoTUiMapText* b, const QoTGxMaTextAnnot* t) {
  QoTUiListItem row;
  char x[64], y[64];
  const bool ll = t->kind == QO_ANNOT_LATLON;
  std::snprintf(x, sizeof x, "%.3lf", t->first);
  std::snprintf(y, sizeof y, "%.3lf", t->second);
  // kind 0 holds longitude first; the list shows the latitude first
  row.columns = {QoUiMapTextRowText(t->text),
                 ll ? AngleText(b, t->second, kLatDim) : std::string(x),
                 ll ? AngleText(b, t->first, kLonDim) : std::string(y), ll ? "LL" : "XY"};
  return row;
}

// The fields as "Lat,Lon" or "X,Y" make them.
void TextFieldKinds(QoTUiMapText* b, bool ll) {
  // Sets dimension and units of the two fields for the kind of coordinates. For latitude and
  // longitude the limits are in radians, like the values: 90 degrees becomes about 1.5708.
  // Dimension 6 marks the fields as X,Y, and QoUiMapTextCoordChanged reads it back to learn which
  // kind the numbers in them still are.
  QoTUiEdit* f[2] = {&b->first, &b->second};
  const int32_t dim[2] = {kLatDim, kLonDim};
  const double lim[2] = {90.0, 180.0};
  for (int i = 0; i < 2; ++i) {
    f[i]->dimension = ll ? dim[i] : 6;
    f[i]->units = ll ? b->units : nullptr;
    f[i]->minimum = ll ? -lim[i] / kR2D : -lim[i];
    f[i]->maximum = ll ? lim[i] / kR2D : lim[i];
    f[i]->state.refresh = 1;
  }
}

void TextLoad(QoTUiMapText* b) {
  // Brings the list in line with `selected`: the flags on the rows and `current`, which counts
  // from 1 and is 0 when nothing is selected.
  for (size_t i = 0; i < b->list.rows.size(); ++i)
    b->list.rows[i].selected = static_cast<int32_t>(i) == b->selected;
  b->list.current = b->selected + 1;
  b->list.state.refresh = 1;
  const QoTGxMaTextAnnot* t = TextAt(b->entry, b->selected);
  Refresh(b->remove.state, t != nullptr);
  // With no annotation selected the fields keep what they hold, so the text and position already
  // typed can be used for the next insert. Only the delete button is greyed.
  if (!t) return;
  const bool ll = t->kind == QO_ANNOT_LATLON;
  b->coord.selected = ll ? 0 : 1;
  // The kind is set before the values, so the fields have the units and limits that fit the
  // numbers loaded next. The swap below undoes the storage order, longitude first for the LL kind.
  TextFieldKinds(b, ll);
  b->first.value = ll ? t->second : t->first;
  b->second.value = ll ? t->first : t->second;
  b->text.text = t->text ? t->text : "";
  b->text.state.refresh = 1;
  if (!QoUiChoiceSetByValue(&b->colour, t->color)) b->colour.selected = 0;
}

void TextRedraw(QoTUiMapText* b) {
  QoTGxMapEntry* m = b->entry;
  if (!m || !m->gfx || !m->gfx->attr) return;
  QoErr e = 0;
  // The window is made current first, since the drawing goes to the current one. The annotations
  // are then drawn into their segment with the map's projection, and the map redraw comes last so
  // that it shows the new segment.
  if (m->window) QoGxSetCurrentWindow(m->window);
  if (m->gfx->annot) QoGxMaAnnotDraw(m->gfx->annot, m->gfx->annotSeg, &m->gfx->attr->proj, e);
  QoGxMapRedraw(m);
}

// The fields in the kind the annotation keeps: longitude or x first.
void TextCoords(const QoTUiMapText* b, double& first, double& second, int32_t& kind) {
  kind = b->coord.selected == 1 ? QO_ANNOT_XY : QO_ANNOT_LATLON;
  first = kind == QO_ANNOT_LATLON ? b->second.value : b->first.value;
  second = kind == QO_ANNOT_LATLON ? b->first.value : b->second.value;
}

int32_t TextRowPicked(void* block) {
  auto* b = static_cast<QoTUiMapText*>(block);
  if (!b) return 0;
  // `current` decides when it is set. When it is 0, the flags of the rows are searched and the
  // last selected one wins. A row outside the list becomes -1, which means no selection to the
  // rest of the page.
  int32_t row = b->list.current - 1;
  if (row < 0)
    for (size_t i = 0; i < b->list.rows.size(); ++i)
      if (b->list.rows[i].selected) row = static_cast<int32_t>(i);
  b->selected = row >= 0 && row < static_cast<int32_t>(b->list.rows.size()) ? row : -1;
  TextLoad(b);
  return 0;
}

int32_t TextModeChanged(void* block) {
  auto* b = static_cast<QoTUiMapText*>(block);
  if (!b) return 0;
  b->action.label = b->mode.value ? "Modify Item" : "Insert Item";
  b->action.state.refresh = 1;
  return 0;
}

int32_t TextAction(void* block) {
  auto* b = static_cast<QoTUiMapText*>(block);
  if (!b) return 0;
  // The one action button serves both modes; TextModeChanged keeps its label in step with the same
  // `mode` value.
  return b->mode.value ? QoUiMapTextModify(b) : QoUiMapTextInsert(b);
}

// A field changed while a row is selected: that annotation follows at once.
int32_t TextFieldChanged(void* block) {
  auto* b = static_cast<QoTUiMapText*>(block);
  if (!b || b->selected < 0) return 0;
  return QoUiMapTextModify(b);
}

const QoTUiLayout& TextLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 129;
    x.bindings = {
        {QO_UI_LIST_VIEW, 1, 1, At(offsetof(QoTUiMapText, list)), ""},
        // the kind of coordinates before the two fields they make
        {QO_UI_CHOICE, 9, 1, At(offsetof(QoTUiMapText, coord)), "Coordinates:"},
        {QO_UI_EDIT, 2, 1, At(offsetof(QoTUiMapText, first)), ""},
        {QO_UI_EDIT, 3, 1, At(offsetof(QoTUiMapText, second)), ""},
        {QO_UI_EDIT, 10, 1, At(offsetof(QoTUiMapText, text)), ""},
        {QO_UI_CHOICE, 8, 1, At(offsetof(QoTUiMapText, colour)), "Color:"},
        {QO_UI_RADIO, 4, 2, At(offsetof(QoTUiMapText, mode)), "Insert|Modify"},
        {QO_UI_BUTTON, 6, 1, At(offsetof(QoTUiMapText, action)), ""},
        {QO_UI_BUTTON, 7, 1, At(offsetof(QoTUiMapText, remove)), "Delete Item"},
    };
    return x;
  }();
  return l;
}

QoWord TextInitH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTGxMapEntry* m = InitEntry(arg, __LINE__, err);
  if (!m) return 0;
  auto* b = new QoTUiMapText;
  b->entry = m;
  b->path = path ? path : "";
  // The unit set has to be known before the rows are made and before TextFieldKinds runs, as both
  // take the user's angle units from it.
  b->units = QoUiObjUnitSet(path);
  b->list.columns = {{"Text", 0, 15}, {"Lat/X", 0, 10}, {"Lon/Y", 0, 14}, {"Coordinate", 0, 3}};
  b->list.change = TextRowPicked;
  QoErr e = 0;
  QoTGxMaAnnotSet* s = TextSet(m, false);
  const int32_t n = s && s->texts ? QoUtListNumEntries(s->texts, e) : 0;
  for (int32_t i = 0; i < n; ++i)
    if (const QoTGxMaTextAnnot* t = TextAt(m, i)) b->list.rows.push_back(TextRow(b, t));
  b->first.name = "Lat/X";
  b->second.name = "Lon/Y";
  b->first.precision = b->second.precision = 6;
  b->first.change = b->second.change = TextFieldChanged;
  TextFieldKinds(b, true);
  b->mode.change = TextModeChanged;
  b->action.change = TextAction;
  b->remove.label = "Delete Item";
  b->remove.change = QoUiMapTextDelete;
  QoUiColorChoiceInit(path, &b->colour, 2);
  b->colour.change = TextFieldChanged;
  b->coord.items = {{"Lat,Lon", 0}, {"X,Y", 1}};
  b->coord.change = QoUiMapTextCoordChanged;
  b->text.valueKind = QO_UI_EDIT_TEXT;
  b->text.name = "Text";
  b->text.lines = 4;
  b->text.change = TextFieldChanged;
  // Gives the action button its first label from the mode. TextLoad follows once rows and choices
  // are filled, since it selects the row and loads the fields from its annotation.
  TextModeChanged(b);
  TextLoad(b);
  return qouipage::Record(b);
}

QoWord TextApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (!path || !qouipage::Block<QoTUiMapText>(arg)) {
    err = QO_UI_MAP_ERR;
    MapPost(err, __LINE__);
  }
  return 0;  // every edit reached the map when it was made
}

QoTGxMapCallback TextCallback(QoWord block) {
  QoTGxMapCallback cb{};
  cb.name = const_cast<char*>(kTextCallback);
  cb.kind = 1;
  cb.fn = QoUiMapTextClick;
  cb.data = block;
  return cb;
}

// Adds or removes the click callback of this page, depending on `select`. The callback is built
// anew each time but with the same name, function and block, and its data is the block itself,
// which QoUiMapTextClick casts back directly.
QoWord TextTabH(const char* path, QoWord arg, bool select, QoErr& err) {
  auto* b = path ? qouipage::Block<QoTUiMapText>(arg) : nullptr;
  if (!b || !b->entry) {
    err = QO_UI_MAP_ERR;
    MapPost(err, __LINE__);
    return 0;
  }
  const QoTGxMapCallback cb = TextCallback(reinterpret_cast<QoWord>(b));
  if (select)
    QoGxMapAddCallback(path, b->entry, &cb, err);
  else
    QoGxMapRemoveCallback(path, b->entry, &cb, err);
  return 0;
}
QoWord TextTabSelectH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  return TextTabH(path, arg, true, err);
}
QoWord TextTabDeselectH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  return TextTabH(path, arg, false, err);
}

// ---------------------------------------------------------------- Print Maps

const QoTUiLayout& PrintLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 32900;
    x.bindings = {{QO_UI_LIST, 1, 1, At(offsetof(QoTUiPrintMaps, maps)), ""}};
    return x;
  }();
  return l;
}

QoWord PrintInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  auto* sys = reinterpret_cast<QoTGxMapSystem*>(ExecFirst(path, QO_LOCAL, "MapInfo", 0, e));
  auto* b = new QoTUiPrintMaps;
  b->maps.multiple = 1;
  for (int32_t i = 0; sys && i < sys->count; ++i) {
    QoTGxMapEntry* m = sys->maps[i];
    std::string name = m ? QoGxMapViewName(m) : std::string();
    // Limits the text of a row to 256 characters.
    if (name.size() > 256) name.resize(256);
    QoTUiListItem row;
    row.columns = {name};
    b->maps.rows.push_back(row);
    // Pushed together with the row, also for an empty slot, so row i and entry i belong together
    // when PrintApplyH goes through the selection.
    b->entries.push_back(m);
  }
  return qouipage::Record(b);
}

QoWord PrintApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiPrintMaps*>(a->valueBlock) : nullptr;
  if (!b) {
    err = QO_UI_MAP_ERR;
    MapPost(err, __LINE__);
    return 0;
  }
  for (size_t i = 0; i < b->maps.rows.size() && i < b->entries.size(); ++i) {
    // One print command is sent for each selected map, with a fresh error variable, so an error on
    // one map does not keep the next from being printed.
    if (!b->maps.rows[i].selected) continue;
    QoErr e = 0;
    ExecFirst(path, QO_UPLOCAL, "PrintMap", reinterpret_cast<QoWord>(b->entries[i]), e);
  }
  return 0;
}

QoWord PrintMaskH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 5;
}

// ---------------------------------------------------------------- Map Toolbar Options

// The display flags of the four button groups, in the order of their boxes.
constexpr int32_t kGroupFlags[4] = {QO_DSP_SHOWPRINTBUTTON, QO_DSP_SHOWANIMBUTTONS,
                                    QO_DSP_SHOWANIMMODEBUTTONS, QO_DSP_SHOWZOOMMSRBUTTONS};
// Where each group's value sits in the `groups` array of the settings: group 2 is at index 4. The
// indexes between them are not written here. TbInitH, TbChanged, QoUiMapToolbarSelect and TbApplyH
// go through this table, so they agree on the places.
constexpr int32_t kGroupWord[4] = {0, 2, 4, 6};  // words 1, 3, 5, 7 of the group block

// Answers a pointer into the vector, so a change made through it is the edit itself. It is null
// when no window is selected, for example in a scenario without maps.
QoTUiMapBarSettings* SelectedBars(QoTUiMapToolbar* b) {
  return b && b->selected >= 0 && b->selected < static_cast<int32_t>(b->settings.size())
             ? &b->settings[static_cast<size_t>(b->selected)]
             : nullptr;
}

int32_t TbEnable(QoTUiMapToolbar* b) {
  for (QoTUiCheck& g : b->group) Refresh(g.state, b->toolBar.value != 0);
  return 0;
}

// Every box writes into the selected window's copy at once.
int32_t TbChanged(void* block) {
  auto* b = static_cast<QoTUiMapToolbar*>(block);
  QoTUiMapBarSettings* s = SelectedBars(b);
  if (!s) return 0;
  s->toolBar = b->toolBar.value ? 1 : 0;
  for (int32_t g = 0; g < 4; ++g) s->groups[kGroupWord[g]] = b->group[g].value ? 1 : 0;
  s->statusBar = b->statusBar.value ? 1 : 0;
  s->scrollBars = b->scrollBars.value ? 1 : 0;
  return TbEnable(b);
}

int32_t TbRowPicked(void* block) {
  auto* b = static_cast<QoTUiMapToolbar*>(block);
  if (!b) return 0;
  // Starts from the present row, so a call without any selection keeps it. The first flagged row
  // replaces it, and `current`, which counts from 1, overrides both when it is set.
  int32_t row = b->selected;
  for (size_t i = 0; i < b->windows.rows.size(); ++i)
    if (b->windows.rows[i].selected) {
      row = static_cast<int32_t>(i);
      break;
    }
  if (b->windows.current > 0) row = b->windows.current - 1;
  QoUiMapToolbarSelect(b, row);
  return 0;
}

const QoTUiLayout& TbLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 32900;
    x.bindings = {
        {QO_UI_LIST, 1, 1, At(offsetof(QoTUiMapToolbar, windows)), ""},
        {QO_UI_CHECK, 2, 1, At(offsetof(QoTUiMapToolbar, toolBar)), "Tool Bar"},
        {QO_UI_CHECK, 3, 1, At(offsetof(QoTUiMapToolbar, group)), "Print"},
        {QO_UI_CHECK, 4, 1, At(offsetof(QoTUiMapToolbar, group) + sizeof(QoTUiCheck)), "Animation"},
        {QO_UI_CHECK, 5, 1, At(offsetof(QoTUiMapToolbar, group) + 2 * sizeof(QoTUiCheck)),
         "Animation Mode"},
        {QO_UI_CHECK, 6, 1, At(offsetof(QoTUiMapToolbar, group) + 3 * sizeof(QoTUiCheck)),
         "Zoom and Measure"},
        {QO_UI_CHECK, 7, 1, At(offsetof(QoTUiMapToolbar, statusBar)), "Status Bar"},
        {QO_UI_CHECK, 8, 1, At(offsetof(QoTUiMapToolbar, scrollBars)), "Scroll Bars"},
    };
    return x;
  }();
  return l;
}

QoWord TbInitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  auto* sys = reinterpret_cast<QoTGxMapSystem*>(ExecFirst(path, QO_LOCAL, "MapInfo", 0, e));
  auto* b = new QoTUiMapToolbar;
  b->path = path ? path : "";
  b->windows.change = TbRowPicked;
  for (int32_t i = 0; sys && i < sys->count; ++i) {
    QoTGxMapEntry* m = sys->maps[i];
    // A map without display flags is skipped before anything is pushed, so `settings`, `entries`
    // and the rows stay the same length and one index fits them all.
    if (!m || !m->gfx || !m->gfx->flags) continue;
    const int32_t* f = m->gfx->flags->flag;
    QoTUiMapBarSettings s;
    s.toolBar = f[QO_DSP_SHOWTOOLBAR];
    s.statusBar = f[QO_DSP_SHOWSTATUSBAR];
    s.scrollBars = f[QO_DSP_SHOWSCROLLBARS];
    for (int32_t g = 0; g < 4; ++g) s.groups[kGroupWord[g]] = f[kGroupFlags[g]];
    b->settings.push_back(s);
    b->entries.push_back(m);
    QoTUiListItem row;
    row.columns = {QoGxMapViewName(m)};
    b->windows.rows.push_back(row);
  }
  b->toolBar.change = TbChanged;
  for (QoTUiCheck& g : b->group) g.change = TbChanged;
  b->statusBar.change = TbChanged;
  b->scrollBars.change = TbChanged;
  // Selects the first window and loads its boxes. With no window in the list the call returns at
  // once and the page opens with its boxes as constructed.
  QoUiMapToolbarSelect(b, 0);
  return qouipage::Record(b);
}

QoWord TbApplyH(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiMapToolbar*>(a->valueBlock) : nullptr;
  if (!b) {
    err = QO_UI_MAP_ERR;
    MapPost(err, __LINE__);
    return 0;
  }
  QoErr e = 0;
  // The map list is asked for again instead of trusting the entries kept since the dialog opened.
  // An entry is compared by address with the open maps before it is dereferenced, because a closed
  // map's pointer may no longer be valid.
  auto* sys = reinterpret_cast<QoTGxMapSystem*>(ExecFirst(path, QO_LOCAL, "MapInfo", 0, e));
  for (size_t i = 0; i < b->entries.size() && i < b->settings.size(); ++i) {
    QoTGxMapEntry* m = b->entries[i];
    // a window closed while the tool was open is not written to
    bool open = false;
    for (int32_t k = 0; sys && k < sys->count && !open; ++k) open = sys->maps[k] == m;
    if (!open || !m->gfx || !m->gfx->flags) continue;
    const QoTUiMapBarSettings& s = b->settings[i];
    int32_t* f = m->gfx->flags->flag;
    const auto w = reinterpret_cast<QoWord>(m);
    // The flags of the button groups are written directly, and before the Update2DMapTB command,
    // so that the command finds the new values.
    for (int32_t g = 0; g < 4; ++g) f[kGroupFlags[g]] = s.groups[kGroupWord[g]];
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "Update2DMapTB", w, e);
    // The flags of the tool bar, status bar and scroll bars are only compared here, not written.
    // The show or hide call is made when the wanted state differs from the present one, so an
    // unchanged window gets no needless command.
    if (s.toolBar != f[QO_DSP_SHOWTOOLBAR]) {
      e = 0;
      ExecFirst(path, QO_UPLOCAL, s.toolBar ? "Show2DMapToolBar" : "Hide2DMapToolBar", w, e);
    }
    if (s.statusBar != f[QO_DSP_SHOWSTATUSBAR]) QoUiMapWinSetStatusBar(m, s.statusBar);
    if (s.scrollBars != f[QO_DSP_SHOWSCROLLBARS]) {
      e = 0;
      ExecFirst(path, QO_UPLOCAL, s.scrollBars ? "Show2DMapScrollBars" : "Hide2DMapScrollBars", w,
                e);
    }
  }
  return 0;
}

QoWord TbMaskH(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return 7;
}

using AdvancedMapDtlsRows = qouipage::PageRows<"AdvancedMapDtls">;
using MapPropSheetsAttributesRows = qouipage::PageRows<"MapPropSheetsAttributes">;
using MapPropSheetsDetailsRows = qouipage::PageRows<"MapPropSheetsDetails">;
using MapPropSheetsProjectionRows = qouipage::PageRows<"MapPropSheetsProjection">;
using MapPropSheetsResolutionRows = qouipage::PageRows<"MapPropSheetsResolution">;
using MapPropSheetsSoftVTRRows = qouipage::PageRows<"MapPropSheetsSoft VTR">;
using MapPropSheetsTextAnnotationRows = qouipage::PageRows<"MapPropSheetsText Annotation">;
using MapToolbarOptionsRows = qouipage::PageRows<"Map Toolbar Options">;
using PrintMapsRows = qouipage::PageRows<"PrintMaps">;
// The table that QoUiMapPagesMethods gives out: for each page its layout, its init, apply and free
// handlers, and where the page has them help, verify, tab and IPC rows. The tab names contain
// spaces, as in "Soft VTR" and "Text Annotation", and are part of the row names. A handler not
// listed here cannot be reached through the table.
const QoTMethod kMapPages[] = {
    MapToolbarOptionsRows::Layout<TbLayout>(),
    MapToolbarOptionsRows::Init(TbInitH),
    MapToolbarOptionsRows::Apply(TbApplyH),
    MapToolbarOptionsRows::Free<QoTUiMapToolbar>(),
    {"UiDialogMap Toolbar OptionsButtonMask", TbMaskH, 0},
    MapPropSheetsAttributesRows::Layout<AttrLayout>(),
    MapPropSheetsAttributesRows::Init(AttrInitH),
    MapPropSheetsAttributesRows::Apply(AttrApplyH),
    MapPropSheetsAttributesRows::Free<QoTUiMapAttr>(),
    MapPropSheetsAttributesRows::Help<kAttrHelp>(),
    MapPropSheetsAttributesRows::Row<"IPC">(AttribsIpcH),
    MapPropSheetsProjectionRows::Layout<ProjLayout>(),
    MapPropSheetsProjectionRows::Init(ProjInitH),
    MapPropSheetsProjectionRows::Apply(ProjApplyH),
    MapPropSheetsProjectionRows::Free<QoTUiMapProj>(),
    MapPropSheetsProjectionRows::Help<kProjHelp>(),
    MapPropSheetsProjectionRows::Row<"TabSelect">(ProjTabSelectH),
    MapPropSheetsProjectionRows::Row<"TabDeselect">(ProjTabDeselectH),
    MapPropSheetsDetailsRows::Layout<DtlLayout>(),
    MapPropSheetsDetailsRows::Init(DtlInitH),
    MapPropSheetsDetailsRows::Apply(DtlApplyH),
    MapPropSheetsDetailsRows::Free<QoTUiMapDetails>(),
    MapPropSheetsDetailsRows::Help<kDtlHelp>(),
    AdvancedMapDtlsRows::Layout<AdvLayout>(),
    AdvancedMapDtlsRows::Init(AdvInitH),
    AdvancedMapDtlsRows::Apply(AdvApplyH),
    AdvancedMapDtlsRows::Free<QoTUiMapDtlAdv>(),
    AdvancedMapDtlsRows::Help<kAdvHelp>(),
    MapPropSheetsTextAnnotationRows::Layout<TextLayout>(),
    MapPropSheetsTextAnnotationRows::Init(TextInitH),
    MapPropSheetsTextAnnotationRows::Apply(TextApplyH),
    MapPropSheetsTextAnnotationRows::Free<QoTUiMapText>(),
    MapPropSheetsTextAnnotationRows::Help<kTextHelp>(),
    MapPropSheetsTextAnnotationRows::Row<"TabSelect">(TextTabSelectH),
    MapPropSheetsTextAnnotationRows::Row<"TabDeselect">(TextTabDeselectH),
    MapPropSheetsResolutionRows::Layout<ResolLayout>(),
    MapPropSheetsResolutionRows::Init(ResolInitH),
    MapPropSheetsResolutionRows::Apply(ResolApplyH),
    MapPropSheetsResolutionRows::Free<QoTUiMapResol>(),
    MapPropSheetsResolutionRows::Help<kResolHelp>(),
    MapPropSheetsSoftVTRRows::Layout<VtrLayout>(),
    MapPropSheetsSoftVTRRows::Init(VtrInitH),
    MapPropSheetsSoftVTRRows::Verify(VtrVerifyH),
    MapPropSheetsSoftVTRRows::Apply(VtrApplyH),
    MapPropSheetsSoftVTRRows::Free<QoTUiMapSoftVtr>(),
    MapPropSheetsSoftVTRRows::Help<kVtrHelp>(),
    {"UiNoMultiSelSheetMapPropSheets",
     [](const char*, QoWord, QoWord, QoErr& err) -> QoWord {
       err = 0;
       return 0;
     },
     0},
    PrintMapsRows::Layout<PrintLayout>(),
    PrintMapsRows::Init(PrintInitH),
    PrintMapsRows::Apply(PrintApplyH),
    PrintMapsRows::Free<QoTUiPrintMaps>(),
    {"UiDialogPrintMapsButtonMask", PrintMaskH, 0},
};

}  // namespace

// Greys the time display's controls when Display is off. The Display box is not among them, so it
// can be turned on again. The background colour needs both boxes: with Display on and Background
// off it stays grey while the rest is live.
int32_t QoUiMapAttrEnable(void* block) {
  auto* b = static_cast<QoTUiMapAttr*>(block);
  if (!b) return 0;
  const bool on = b->display.value != 0;
  for (QoTUiWidgetState* s : {&b->textLabel.state, &b->textColor.state, &b->background.state,
                              &b->xLabel.state, &b->x.state, &b->yLabel.state, &b->y.state})
    Refresh(*s, on);
  b->x.editable = b->y.editable = on ? 1 : 0;
  Refresh(b->backColor.state, on && b->background.value);
  return 0;
}

bool QoUiMapAttribs(QoTGxMapEntry* m, const std::vector<std::string>& colours, const char* text,
                    std::string& why) {
  std::vector<std::string> w;
  // Cuts the text into words at blanks, tabs and line ends, so repeated separators make no empty
  // words: "DISPLAY  IMGEXTS ON" gives three. The words are compared as they are, in capitals.
  for (const char* p = text ? text : ""; *p;) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    const char* s = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
    if (p > s) w.emplace_back(s, p);
  }
  if (w.size() < 3) {
    why = "MAPATTRIBS needs three words: DISPLAY or SCENTIME, what, and ON, OFF or a position";
    return false;
  }
  if (!m || !m->gfx || !m->timeDisplay) {
    why = "the map window has no display settings";
    return false;
  }
  const std::string& a = w[0];
  const std::string& b = w[1];
  const std::string& c = w[2];
  // Worked out before the branches because DISPLAY, DISP and BACK share it. XY does not test it,
  // as its third word is a number.
  const bool onOff = c == "ON" || c == "OFF";
  const int32_t on = c == "ON" ? 1 : 0;
  if (a == "DISPLAY") {
    if (!onOff) {
      why = "DISPLAY " + b + " takes ON or OFF, not " + c;
      return false;
    }
    if (b == "TERREGS") {
      if (!m->gfx->flags) {
        why = "the map window has no display flags";
        return false;
      }
      m->gfx->flags->flag[QO_DSP_SHOWDTEDREGIONS] = on;
      return true;
    }
    // The attributes are checked before the two branches below write to them. An unknown word is
    // not caught here but falls through to the last branch, so it gets the message that lists the
    // valid words.
    if ((b == "IMGEXTS" || b == "IMGFNAMES") && !m->gfx->attr) {
      why = "the map window has no map attributes";
      return false;
    }
    if (b == "IMGEXTS")
      m->gfx->attr->showImageExtents = on;
    else if (b == "IMGFNAMES")
      m->gfx->attr->showImageNames = on;
    else {
      why = "DISPLAY takes IMGEXTS, IMGFNAMES or TERREGS, not " + b;
      return false;
    }
    return true;
  }
  if (a != "SCENTIME") {
    why = "MAPATTRIBS takes DISPLAY or SCENTIME, not " + a;
    return false;
  }
  QoTGxMapTimeDisplay& t = *m->timeDisplay;
  if (b == "XY") {
    long x = 0, y = 0;
    // The allowed positions run from minus to plus the window's size, limits included: in a window
    // 800 wide, 800 and -800 are taken and 801 is refused. Without a window both sizes are 0, so
    // only position 0 0 passes.
    const long W = m->window ? m->window->clientWidth : 0,
               H = m->window ? m->window->clientHeight : 0;
    if (!WholeNumber(c, x)) {
      why = "SCENTIME XY: " + c + " is not a whole number of pixels";
      return false;
    }
    if (w.size() < 4 || !WholeNumber(w[3], y)) {
      why = "SCENTIME XY needs the y position after x" +
            (w.size() < 4 ? std::string() : ", not " + w[3]);
      return false;
    }
    // Both numbers have been read and checked before either is stored, so a refused command leaves
    // the old position whole. The range test also makes the casts to int32_t below lossless.
    if (x < -W || x > W || y < -H || y > H) {
      why = "SCENTIME XY " + c + " " + w[3] + " lies outside -" + std::to_string(W) + " to " +
            std::to_string(W) + ", -" + std::to_string(H) + " to " + std::to_string(H) +
            " (the map window's size)";
      return false;
    }
    t.xPosition = static_cast<int32_t>(x);
    t.yPosition = static_cast<int32_t>(y);
    return true;
  }
  if (b != "DISP" && b != "BACK") {
    why = "SCENTIME takes DISP, BACK or XY, not " + b;
    return false;
  }
  if (!onOff) {
    why = "SCENTIME " + b + " takes ON or OFF, not " + c;
    return false;
  }
  // -1 means that no colour was given, and the stored one is kept. The word is resolved before
  // anything is written, so "SCENTIME DISP ON" with an unknown colour is refused without turning
  // the display on.
  int32_t colour = -1;
  if (w.size() > 3 && !ColourWord(w[3], colours, colour, why)) return false;
  if (b == "DISP") {
    t.show = on;
    if (colour >= 0) t.textColor = colour;
  } else {
    // BACK ON means a filled background, so it stores transparent 0. "SCENTIME BACK ON 3" sets
    // transparent to 0 and the background colour to 3.
    t.transparent = on ? 0 : 1;
    if (colour >= 0) t.backColor = colour;
  }
  return true;
}

// Loads the boxes from the row's own settings. The previous row needs no saving, because TbChanged
// writes each box into the selected settings as it changes. `selected` must be set before a box
// can change again, or the change would land in the former row.
void QoUiMapToolbarSelect(QoTUiMapToolbar* b, int32_t row) {
  if (!b || row < 0 || row >= static_cast<int32_t>(b->settings.size())) return;
  b->selected = row;
  for (size_t i = 0; i < b->windows.rows.size(); ++i)
    b->windows.rows[i].selected = static_cast<int32_t>(i) == row;
  b->windows.current = row + 1;
  const QoTUiMapBarSettings& s = b->settings[static_cast<size_t>(row)];
  b->toolBar.value = s.toolBar;
  for (int32_t g = 0; g < 4; ++g) b->group[g].value = s.groups[kGroupWord[g]];
  b->statusBar.value = s.statusBar;
  b->scrollBars.value = s.scrollBars;
  b->toolBar.state.refresh = b->statusBar.state.refresh = b->scrollBars.state.refresh = 1;
  TbEnable(b);
}

int32_t QoUiMapProjEnable(void* block) {
  auto* b = static_cast<QoTUiMapProj*>(block);
  if (!b) return 0;
  // Latitude can be set for codes 0, 5, 7 and 8 and longitude for each projection. Altitude
  // belongs to Perspective alone, while the coordinate system and the fifth field belong to the
  // two globe projections.
  const int32_t c = b->code;
  const bool globe = c == kOrtho || c == kPersp;
  const bool lat = globe || c == 0 || c == 7;
  Refresh(b->latLabel.state, lat);
  Refresh(b->lat.state, lat);
  Refresh(b->lonLabel.state, true);
  Refresh(b->lon.state, true);
  Refresh(b->altLabel.state, c == kPersp);
  Refresh(b->alt.state, c == kPersp);
  Refresh(b->coordLabel.state, globe);
  Refresh(b->coordSys.state, globe);
  Refresh(b->fifthLabel.state, globe);
  Refresh(b->fifth.state, globe);
  // The one field serves two quantities, so label, dimension, limits and value are changed
  // together. The values come from `displayHeight` and `fov`, where ProjFifthChanged keeps them,
  // so switching from Orthographic to Perspective and back loses neither. Other projections get
  // the field of view setup, greyed.
  if (c == kOrtho) {
    b->fifthLabel.text = "Display Height:";
    b->fifth.dimension = kDistanceDim;
    b->fifth.minimum = 1000.0;
    b->fifth.maximum = 1e15;
    b->fifth.value = b->displayHeight;
  } else {
    b->fifthLabel.text = "Field of View:";
    b->fifth.dimension = kAngleDim;
    b->fifth.minimum = 1.0 / kR2D;
    b->fifth.maximum = kPi;
    b->fifth.value = b->fov;
  }
  return 0;
}

// Copies the page into the map's projection, in an order that matters: code and centre first, then
// the viewpoint computed from them, then the globe view. ProjApplyH and QoUiMapProjClick both come
// through here. Without attributes it does nothing.
int32_t QoUiMapProjWrite(QoTUiMapProj* b) {
  QoTGxMapEntry* m = b ? b->entry : nullptr;
  QoTGxMapAttributes* a = m && m->gfx ? m->gfx->attr : nullptr;
  if (!a) return 0;
  QoTGxProjection& p = a->proj;
  p.code = b->code;
  p.centerLat = b->lat.value * kR2D;
  p.centerLon = b->lon.value * kR2D;
  p.altitude = b->alt.value;
  // a centre on a pole leaves the view's north undefined: both poles are moved off alike
  if (p.centerLat >= 90.0)
    p.centerLat = 90.0 - 1e-6;
  else if (p.centerLat <= -90.0)
    p.centerLat = -90.0 + 1e-6;
  QoGxProjSetViewpoint(&p);  // the centre, body-fixed, from the map's central body
  if (p.code == kOrtho || p.code == kPersp) {
    // A projection without a globe first gets an update at time 0, since the lines below write the
    // display height and read the time only when there is a globe. The second update then works
    // with the new height, coordinate system and field of view.
    if (!p.globe) QoGxProjUpdateGlobeView(&p, 0.0, 1, 0);
    // Item value 0 is "ECI" and is stored as coordSys 1; "ECF" has value 1 and is stored as 0.
    // ProjInitH makes the reverse choice when it loads the page.
    p.coordSys = QoUiObjChoiceValue(&b->coordSys, 1) == 0 ? 1 : 0;
    if (p.code == kOrtho && p.globe) p.globe->orthoRadius = b->displayHeight;
    if (p.code == kPersp) p.fov = b->fov;
    if (p.globe) QoGxProjUpdateGlobeView(&p, p.globe->time, 1, 0);
  }
  QoGxMapUpdateProjectionKind();
  return 0;
}

// Moves the zoom rectangle without resizing it. `z` holds bottom, left, top and right.
// Horizontally it is centred on 0, and vertically on `y` for the listed codes and on 0 for the
// rest. Trace: z = {-20, 10, 40, 110} has half sizes 50 and 30; with code 1 and y = 70 it becomes
// -50 to 50 across and 40 to 100 up, then is shifted down to 30 to 90.
void QoUiMapProjRecentre(double z[4], int32_t code, double y) {
  const double w = (z[3] - z[1]) / 2, h = (z[2] - z[0]) / 2;
  z[1] = -w;
  z[3] = w;
  const bool cylindrical =
      code == 1 || code == 2 || code == 3 || code == 4 || code == 6 || code == 9;
  z[0] = cylindrical ? y - h : -h;
  z[2] = cylindrical ? y + h : h;
  // An edge past the limit is pinned there and the opposite one is set from the full height, so
  // the rectangle is shifted and not cut.
  if (z[0] < -90) {
    z[0] = -90;
    z[2] = -90 + 2 * h;
  } else if (z[2] > 90) {
    z[2] = 90;
    z[0] = 90 - 2 * h;
  }
  if (z[1] < -180) {
    z[1] = -180;
    z[3] = -180 + 2 * w;
  } else if (z[3] > 180) {
    z[3] = 180;
    z[1] = 180 - 2 * w;
  }
}

void QoUiMapProjClick(const QoTGxMapPoint* point, QoWord pageRecord) {
  auto* b = qouipage::Block<QoTUiMapProj>(pageRecord);
  QoTGxMapEntry* m = b ? b->entry : nullptr;
  if (!point || !m || !m->gfx || !m->gfx->attr) return;
  QoErr e = 0;
  const char* path = b->path.c_str();
  // Everything that could make the function return early has been tested above, so this SetBusy is
  // matched by the SetNotBusy near the end.
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  QoTGxProjection& p = m->gfx->attr->proj;
  // The clicked point goes into the page's fields first, because QoUiMapProjWrite takes the new
  // centre from them. The map changes at once, without an apply.
  b->lat.value = point->lat;
  b->lon.value = point->lon;
  b->lat.state.refresh = b->lon.state.refresh = 1;
  QoTAsCentBody* cb = p.body ? p.body : QoAsCbGetDefault(e);
  if ((p.code == kOrtho || p.code == kPersp) && p.coordSys != 0 && p.globe && cb) {
    // the click is on the turning Earth; an inertial globe keeps the point in its own frame
    const double lla[3] = {point->lat, point->lon, b->alt.value};
    double fixed[3] = {0, 0, 0}, vel[3] = {0, 0, 0}, out[3] = {0, 0, 0}, r[3] = {0, 0, 0};
    e = 0;
    QoAsCb1PtLLAToCart(cb, lla, nullptr, fixed, vel, e);
    e = 0;
    // The clicked latitude and longitude are turned into body-fixed coordinates, multiplied by the
    // transpose of the globe's frame and turned back into latitude, longitude and altitude. The
    // result replaces the fields only when the last conversion succeeds; otherwise the clicked
    // values stay.
    QoUtMatTransVecMult(fixed, p.globe->frame, r, e);
    e = 0;
    QoAsCb1PtCartToLLA(cb, r, nullptr, out, vel, e);
    if (!e) {
      b->lat.value = out[0];
      b->lon.value = out[1];
      b->alt.value = out[2];
      b->alt.state.refresh = 1;
    }
  }
  // Has to come before the projection of the point below: the zoom must be centred on where the
  // point lies in the map with its new centre, not in the old one.
  QoUiMapProjWrite(b);
  double x = point->lon * kR2D, y = point->lat * kR2D;
  int32_t n = 1;
  QoGxProjectLatLon(&x, &y, &n, &p);
  // Some points have no place in the projection: the count changes, or the result is not finite or
  // the break mark. The height of the click in the map as it was drawn is used then.
  if (n != 1 || !std::isfinite(y) || y == QO_GX_BREAK) y = point->mapY;
  QoTGxMapAttributes* a = m->gfx->attr;
  QoUiMapProjRecentre(a->zoom, p.code, y);
  if (m->window) {
    QoGxSetCurrentWindow(m->window);
    // `zoom` is stored bottom, left, top, right, while this call takes left, bottom, right, top,
    // hence the crossed indexes.
    QoGxSetWorldWindow(a->zoom[1], a->zoom[0], a->zoom[3], a->zoom[2]);
  }
  if (a->swapResolution)
    QoGxMapPickResolution(m);
  else
    a->resolution = 0;
  ExecFirst(path, QO_UPLOCAL, "SetZoomLodInfoMsg", reinterpret_cast<QoWord>(m), e);
  Exec(path, QO_UPLOCAL, "UpdateProjGfx", 0, nullptr, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  QoGxMapRedraw(m);
}

// The block owns its working copy of the layers. The map received a separate copy at the apply, so
// deleting this one does not affect it.
QoTUiMapDetails::~QoTUiMapDetails() {
  QoErr e = 0;
  if (work) QoUtListDelete(work, e);
}

int32_t QoUiMapDetailsEnable(void* block) {
  auto* b = static_cast<QoTUiMapDetails*>(block);
  if (!b) return 0;
  const bool grid = b->grid.value != 0;
  for (QoTUiWidgetState* s : {&b->latLabel.state, &b->lonLabel.state, &b->latSpacing.state,
                              &b->gridColour.state, &b->separate.state})
    Refresh(*s, grid);
  // The longitude spacing needs the grid and the Separate box. While the box is off its field is
  // grey and follows the latitude, although its label stays live with the grid.
  Refresh(b->lonSpacing.state, grid && b->separate.value);
  return 0;
}

int32_t QoUiMapDetailsBrowsed(void* block) {
  auto* b = static_cast<QoTUiMapDetails*>(block);
  QoTGxMapAttributes* a = b && b->entry && b->entry->gfx ? b->entry->gfx->attr : nullptr;
  if (!a || b->browse.file.empty()) return 0;
  std::string full = b->browse.directory;
  if (!full.empty() && full.back() != '/') full += '/';
  full += b->browse.file;
  // The choice is rebuilt below, so the present pick is remembered by file name and not by
  // position, which may no longer fit.
  const int32_t keep = b->background.selected;
  const std::string current = keep >= 0 && keep < static_cast<int32_t>(b->images.size())
                                  ? b->images[static_cast<size_t>(keep)]
                                  : std::string();
  // A file already in the list is only selected, so an image is not listed twice. A new one goes
  // into the map's own list at once, and that list is created when the map has none. If the file
  // cannot be read, the user is told and the choice stays as it was.
  if (std::find(b->images.begin(), b->images.end(), full) == b->images.end()) {
    QoErr e = 0;
    if (!a->pixmapNames) a->pixmapNames = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);
    if (!QoGxMapsAddImageFile(full.c_str(), QO_GX_IMAGE_BMP, a->pixmapNames)) {
      QoUiObjInfo(
          {"Map Background", "The file " + full + " cannot be read as a background image."});
      return 0;
    }
  }
  // Rebuilds the items from the map's list, which now includes the file, and then picks the file
  // by its full path. The map's background itself changes only at the apply.
  DtlImages(b, current);
  for (size_t i = 0; i < b->images.size(); ++i)
    if (b->images[i] == full) b->background.selected = static_cast<int32_t>(i);
  return 0;
}

int32_t QoUiMapDetailsAfterAdvanced(void* block) {
  auto* b = static_cast<QoTUiMapDetails*>(block);
  if (!b) return 0;
  // Only the rows' selection is taken over; the layers are the same objects as before, so names
  // and order still fit. Rows whose state differs are marked as changed so that the control shows
  // it.
  for (size_t i = 0; i < b->layers.rows.size(); ++i) {
    const QoTGxMapLayer* l = LayerAt(b->work, static_cast<int32_t>(i));
    const int32_t on = l && l->shown ? 1 : 0;
    if (b->layers.rows[i].selected != on) b->layers.rows[i].changed = 1;
    b->layers.rows[i].selected = on;
  }
  b->layers.state.refresh = 1;
  return 0;
}

int32_t QoUiMapDtlAdvSelection(void* block) {
  auto* b = static_cast<QoTUiMapDtlAdv*>(block);
  if (!b) return 0;
  // Columns 1 and 2 of the table are "Display" and "Color"; column 0 holds the layer's name.
  // Called for each change of the selection and after each write, so the two choices show what the
  // selected rows have in common.
  AdvCommon(b, b->display, 1);
  AdvCommon(b, b->colour, 2);
  return 0;
}

namespace {
// Writes the text into every selected row's column, and into the rows that follow it: one
// for a display flag of a layer with sub-layers, as many as it has for a colour.
void AdvWrite(QoTUiMapDtlAdv* b, size_t column, const std::string& text, bool allChildren) {
  const size_t n = b->table.rows.size();
  std::vector<int32_t> selected(n);
  for (size_t i = 0; i < n; ++i) selected[i] = b->table.rows[i].selected;
  for (size_t i = 0; i < n; ++i) {
    if (!selected[i]) continue;
    const int32_t kids = LayerCount(b->rowLayer[i]->children);
    // For a selected layer at row 5 with three sub-layers, a display flag is written to rows 5 and
    // 6 and a colour to rows 5 to 8. This works by position, as AdvAddRows places sub-layers right
    // after their parent. The `k < n` test keeps the run inside the table.
    const size_t extra = static_cast<size_t>(kids > 0 ? (allChildren ? kids : 1) : 0);
    for (size_t k = i; k <= i + extra && k < n; ++k) {
      b->table.rows[k].columns[column] = text;
      b->table.rows[k].changed = 1;
    }
  }
  b->table.state.refresh = 1;
}
}  // namespace

int32_t QoUiMapDtlAdvDisplayPicked(void* block) {
  auto* b = static_cast<QoTUiMapDtlAdv*>(block);
  if (!b || b->display.selected < 0 ||
      b->display.selected >= static_cast<int32_t>(b->display.items.size()))
    return 0;
  const std::string t = b->display.items[static_cast<size_t>(b->display.selected)].text;
  // Picking the temporary "Not Equal" item leaves the differing rows as they are. Otherwise its
  // text would be written into them and be read as "No" by AdvApplyTo.
  if (t == kNotEqual) return 0;
  AdvWrite(b, 1, t, false);
  return QoUiMapDtlAdvSelection(b);
}

int32_t QoUiMapDtlAdvColourPicked(void* block) {
  auto* b = static_cast<QoTUiMapDtlAdv*>(block);
  if (!b || b->colour.selected < 0 ||
      b->colour.selected >= static_cast<int32_t>(b->colour.items.size()))
    return 0;
  const std::string t = b->colour.items[static_cast<size_t>(b->colour.selected)].text;
  // As for the display flag, "Not Equal" is no value to write. For a colour each direct
  // sub-layer's row is included, not just the first.
  if (t == kNotEqual) return 0;
  AdvWrite(b, 2, t, true);
  return QoUiMapDtlAdvSelection(b);
}

std::string QoUiMapTextRowText(const char* text) {
  const std::string t = text ? text : "";
  // Keeps the first line and at most ten characters of it, and adds dots when anything was left
  // out. "Base" stays "Base", "Station Alpha" becomes "Station Al...", and "Base" followed by a
  // second line becomes "Base...".
  const size_t end = t.find_first_of("\r\n");
  std::string row = t.substr(0, std::min<size_t>(end == std::string::npos ? t.size() : end, 10));
  if (row.size() < t.size()) row += "...";
  return row;
}

int32_t QoUiMapTextInsert(void* block) {
  auto* b = static_cast<QoTUiMapText*>(block);
  // An annotation without text is not made, so a click on the map with an empty text field does
  // nothing.
  if (!b || b->text.text.empty()) return 0;
  QoTGxMaAnnotSet* s = TextSet(b->entry, true);
  if (!s || !s->texts) return 0;
  double first = 0, second = 0;
  int32_t kind = 0;
  TextCoords(b, first, second, kind);
  QoErr e = 0;
  QoTGxMaAnnotItem* item = QoGxMaAnnotTextNew(b->text.text.c_str(), first, second, kind, 0,
                                              QoUiObjChoiceValue(&b->colour, 2), e);
  if (!item) return 0;
  // right after the selected row, at the start when none is
  const int32_t at = b->selected >= 0 ? b->selected + 1 : 0;
  QoUtListInsertEntry(item, at + 1, s->texts, e);
  if (e) {
    // The list did not take the item, so it is still ours: first its contents are released through
    // its own free function, then the item itself. A second error variable is used for this.
    QoErr fe = 0;
    if (item->free) item->free(item->item, fe);
    QoMMemFree(item, fe);
    return 0;
  }
  b->list.rows.insert(b->list.rows.begin() + at,
                      TextRow(b, static_cast<QoTGxMaTextAnnot*>(item->item)));
  // The new annotation becomes the selected one, so a later change of a field edits it and the
  // next insert goes after it.
  b->selected = at;
  TextRedraw(b);
  TextLoad(b);
  return 0;
}

int32_t QoUiMapTextModify(void* block) {
  auto* b = static_cast<QoTUiMapText*>(block);
  if (!b) return 0;
  QoTGxMaTextAnnot* t = TextAt(b->entry, b->selected);
  // With nothing selected there is nothing to modify, so the fields make a new annotation instead.
  // TextFieldChanged avoids this by returning first when no row is selected.
  if (!t) return QoUiMapTextInsert(b);
  TextCoords(b, t->first, t->second, t->kind);
  QoErr e = 0;
  // The annotation owns its text, so the old one is freed before the new copy is put in its place.
  // The row's text is then made again from the changed annotation.
  QoMMemFree(t->text, e);
  t->text = QoUtFileNewText(b->text.text.c_str());
  t->color = QoUiObjChoiceValue(&b->colour, t->color);
  b->list.rows[static_cast<size_t>(b->selected)] = TextRow(b, t);
  TextRedraw(b);
  TextLoad(b);
  return 0;
}

int32_t QoUiMapTextDelete(void* block) {
  auto* b = static_cast<QoTUiMapText*>(block);
  QoTGxMaAnnotSet* s = b ? TextSet(b->entry, false) : nullptr;
  if (!s || !s->texts || !TextAt(b->entry, b->selected)) return 0;
  QoErr e = 0;
  QoUtListDeleteNthEntry(b->selected + 1, s->texts, e);  // the list frees the annotation
  b->list.rows.erase(b->list.rows.begin() + b->selected);
  const int32_t n = static_cast<int32_t>(b->list.rows.size());
  // The selection stays at the same position, now the next annotation, or moves to the new last
  // row. Deleting row 2 of three leaves row 1 selected, and deleting the last remaining row gives
  // -1, no selection.
  b->selected = std::min(b->selected, n - 1);
  TextRedraw(b);
  TextLoad(b);
  return 0;
}

int32_t QoUiMapTextCoordChanged(void* block) {
  auto* b = static_cast<QoTUiMapText*>(block);
  QoTGxMapEntry* m = b ? b->entry : nullptr;
  if (!m || !m->gfx || !m->gfx->attr) return 0;
  const QoTGxProjection* p = &m->gfx->attr->proj;
  const bool toXY = b->coord.selected == 1;
  // The dimension tells what the fields hold now, the choice what they shall hold. If they already
  // agree, the numbers are not converted a second time. The test must come before TextFieldKinds,
  // which changes the dimension.
  if (toXY && b->first.dimension != 6) {
    // The projection takes longitude as x and latitude as y, both in degrees, while the fields
    // hold latitude first and in radians; the way back below swaps and divides accordingly.
    double x = b->second.value * kR2D, y = b->first.value * kR2D;
    int32_t n = 1;
    QoGxProjectLatLon(&x, &y, &n, p);
    if (n == 1 && x != QO_GX_BREAK) {
      b->first.value = x;
      b->second.value = y;
    }
    TextFieldKinds(b, false);
  } else if (!toXY && b->first.dimension == 6) {
    double x = b->first.value, y = b->second.value;
    if (QoGxUnprojectXY(&x, &y, 1, p) == 0) {
      b->first.value = y / kR2D;  // latitude
      b->second.value = x / kR2D;
    }
    TextFieldKinds(b, true);
  }
  // If a row is selected, its annotation is rewritten with the new kind and the converted numbers.
  return TextFieldChanged(b);
}

void QoUiMapTextClick(const QoTGxMapPoint* point, QoWord valueBlock) {
  auto* b = reinterpret_cast<QoTUiMapText*>(valueBlock);
  if (!point || !b) return;
  // The clicked point is taken in the kind the fields currently show: projected map coordinates
  // for X,Y, latitude and longitude otherwise. The mode then decides whether the selected
  // annotation moves or a new one is made, and the map is redrawn at once.
  if (b->coord.selected == 1) {
    b->first.value = point->mapX;
    b->second.value = point->mapY;
  } else {
    b->first.value = point->lat;
    b->second.value = point->lon;
  }
  b->first.state.refresh = b->second.state.refresh = 1;
  if (b->mode.value)
    QoUiMapTextModify(b);
  else
    QoUiMapTextInsert(b);
}

int32_t QoUiMapResolPosition(double distance) {
  // Ten steps per factor of ten: 1000 gives 30, and 25000 gives 43.98, cut to 43. A distance of 0
  // or below has no finite logarithm and gives 0. Values outside the slider's 0 to 50 are possible
  // here and are clamped by ResolSlider.
  const double p = 10.0 * std::log10(distance);
  return std::isfinite(p) ? static_cast<int32_t>(std::trunc(p)) : 0;
}

// The inverse of QoUiMapResolPosition up to its rounding: 25000 goes to 43, and 43 comes back as
// about 19953. That is why a typed distance is not sent through the slider.
double QoUiMapResolDistance(int32_t position) { return std::pow(10.0, position / 10.0); }

// Keeps the five distances falling, or equal, from row 0 to row 4 after row i changed. The changed
// row wins and its neighbours give way. From 25000, 6250, 1562.5, 390.625 and 97.65625, setting
// row 2 to 10000 raises row 1 to 10000 and leaves the rest.
int32_t QoUiMapResolKeepOrder(QoTUiMapResol* b, int32_t i) {
  if (!b || i < 0 || i > 4) return 0;
  for (int32_t j = i; j < 4; ++j) {
    const double d = b->distance[j].value, next = b->distance[j + 1].value;
    // Downwards, a following row that is larger is lowered to this one, and the walk carries the
    // value on as far as needed. The negated test also replaces the neighbour when either number
    // is not comparable.
    if (!(d >= next)) {
      b->distance[j + 1].value = d;
      b->distance[j + 1].state.refresh = 1;
      ResolSlider(b, j + 1);
    }
  }
  // Upwards, a row smaller than the one below it is raised. The slider of each corrected row is
  // moved too, so field and slider stay together.
  for (int32_t j = i; j >= 1; --j) {
    if (b->distance[j].value > b->distance[j - 1].value) {
      b->distance[j - 1].value = b->distance[j].value;
      b->distance[j - 1].state.refresh = 1;
      ResolSlider(b, j - 1);
    }
  }
  return 0;
}

std::vector<std::string> QoUiMapSoftVtrProblems(const QoTUiMapSoftVtr* b) {
  // With recording off nothing is checked, so an unusable folder does not keep the page from being
  // applied. Otherwise the first problem found is answered alone, in the order prefix, folder
  // name, folder; an empty answer means the page may be applied.
  if (!b || !b->enable.value) return {};
  const std::string& prefix = b->prefix.text;
  if (prefix.empty()) return {"No base name specified!"};
  // the frames go into the folder: a prefix may not lead elsewhere
  if (prefix.find('/') != std::string::npos || prefix.find('\\') != std::string::npos ||
      prefix.find("..") != std::string::npos)
    return {"File name prefix " + prefix + " may not name a folder!"};
  const std::string& dir = b->directory.text;
  if (dir.empty()) return {"No directory path specified!"};
  // The path must be readable, be a folder and be writable. A plain file of that name is refused
  // through `kind`, which the first call fills.
  int32_t kind = 0;
  // frames are written there: the folder must take new files
  if (!QoUtFileIsReadable(dir.c_str(), &kind) || kind != QO_FILE_KIND_DIR ||
      QoUtFileIsWritable(dir.c_str(), &kind) != 1)
    return {"Directory path " + dir + " is invalid!"};
  return {};
}

// Answers the static table, which the caller must not free, and its number of rows when `count` is
// given.
const QoTMethod* QoUiMapPagesMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMapPages));
  return kMapPages;
}
