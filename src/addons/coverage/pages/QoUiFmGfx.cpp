// The figure of merit's Graphics pages (Attributes, Contours), the types' default contour
// levels, the two legend windows and their layout pages.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "addons/coverage/pages/QoUiCov.h"
#include "addons/coverage/pages/QoUiCovUtil.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxDevice.h"
#include "graphics/QoGxSeg.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

using qouicov::Enable;
using qouicov::Show;
using qouipage::At;

// The largest int32_t. Count levels are cast to int32_t in CntrRows, so the edit fields of such
// types are held to this range.
constexpr double kIntLimit = 2147483647.0;
// Caps the levels one Start, Stop, Step request may produce; levels already in the list are not
// counted against it.
constexpr int32_t kMaxLevels = 100;

// Bit 0 of the type's mask decides this. A null definition or type gives false, so callers can
// pass either unchecked.
bool TimeDependent(const QoTFmDefinition* fm) {
  return fm && fm->type && (fm->type->mask & 1) != 0;
}

// ---- Attributes
void AttrRules(QoTUiFmAttr* b) {
  // A group counts as on when its box is checked and also enabled, so the controls of a disabled
  // animation group go off with it.
  const bool st = b->staticShown.value != 0 && !b->staticShown.state.disabled;
  const bool an = b->animShown.value != 0 && !b->animShown.state.disabled;
  for (QoTUiWidgetState* s : {&b->labels[0].state, &b->labels[2].state, &b->staticFilled.state,
                              &b->staticColor.state, &b->staticMarker.state})
    Enable(*s, st);
  for (QoTUiWidgetState* s :
       {&b->labels[1].state, &b->labels[3].state, &b->labels[4].state, &b->animFilled.state,
        &b->animColor.state, &b->animMarker.state, &b->accumulation.state})
    Enable(*s, an);
  // Filled points take no marker style, so that choice and its label go off. This has to follow
  // the two loops, which have just enabled both along with the rest of the group.
  if (st && b->staticFilled.value) {
    Enable(b->staticMarker.state, false);
    Enable(b->labels[0].state, false);
  }
  if (an && b->animFilled.value) {
    Enable(b->animMarker.state, false);
    Enable(b->labels[1].state, false);
  }
}
int32_t AttrChanged(void* block) {
  if (auto* b = static_cast<QoTUiFmAttr*>(block)) AttrRules(b);
  return 0;
}
// The animation group follows whether the type evaluates over time.
void AttrAnimGroup(QoTUiFmAttr* b) {
  // The stored setting is read back only when the box goes from disabled to enabled. A choice the
  // user made but has not applied therefore survives another visit to the tab. A definition
  // without graphics starts with the animation shown.
  if (TimeDependent(b->fm)) {
    if (b->animShown.state.disabled) {
      Enable(b->animShown.state, true);
      b->animShown.value = b->fm->gfx ? b->fm->gfx->showAnim : 1;
    }
  } else {
    Enable(b->animShown.state, false);
    b->animShown.value = 0;
  }
  AttrRules(b);
}

// Builds the page's block from the definition's graphics settings. Without any, the four check
// boxes start on and the colours and markers start at value 0.
QoWord AttrInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* fm = reinterpret_cast<QoTFmDefinition*>(data);
  // The comma expression sets err and still returns 0; the same form is used for the other early
  // exits of this kind.
  if (!path || !fm) return err = QO_CV_ERR_ARG, 0;
  auto* b = new QoTUiFmAttr;
  b->fm = fm;
  b->path = path;
  const QoTFmGfx* g = fm->gfx;
  b->labels[0].text = "Marker Style:";
  b->labels[1].text = "Marker Style:";
  b->labels[2].text = "Color:";
  b->labels[3].text = "Color:";
  b->labels[4].text = "Accumulation:";
  b->staticShown.value = g ? g->showStatic : 1;
  b->animShown.value = g ? g->showAnim : 1;
  b->staticFilled.value = g ? g->staticFill : 1;
  b->animFilled.value = g ? g->animFill : 1;
  QoUiColorChoiceInit(path, &b->staticColor, g ? g->staticColor : 0);
  QoUiColorChoiceInit(path, &b->animColor, g ? g->animColor : 0);
  QoUiMarkerChoiceInit(path, &b->staticMarker, g ? g->staticMarker : 0);
  QoUiMarkerChoiceInit(path, &b->animMarker, g ? g->animMarker : 0);
  QoUiChoiceInit(&b->accumulation,
                 {"Current Time", "Up To Current", "Not Current", "Not Up To Current"}, 0);
  // The rows carry codes that are not their indices: 3 is skipped, so a stored accumulation of 4
  // belongs to the third row, "Not Current". The codes must be in place before the stored value is
  // looked up below.
  const int32_t codes[] = {1, 2, 4, 5};
  for (size_t i = 0; i < 4; ++i) b->accumulation.items[i].value = codes[i];
  if (g) QoUiChoiceSetByValue(&b->accumulation, g->accumulation);
  for (QoTUiCheck* c : {&b->staticShown, &b->animShown, &b->staticFilled, &b->animFilled})
    c->change = AttrChanged;
  // Done before AttrRules, which reads both the value and the disabled state of this box to set
  // the rest of the animation group.
  if (!TimeDependent(fm)) {
    Enable(b->animShown.state, false);
    b->animShown.value = 0;
  }
  AttrRules(b);
  return qouipage::Record(b);
}
// The definition's type is read again on each visit, because whether it depends on time may differ
// from what AttrInit found.
QoWord AttrSelect(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiFmAttr>(arg)) AttrAnimGroup(b);
  return 0;
}
// Writes the block back into the definition's graphics settings. Missing settings are an error
// here, whereas CntrApply treats them as nothing to do.
QoWord AttrApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiFmAttr>(arg);
  if (!b || !b->fm || !b->fm->gfx) return err = QO_CV_ERR_ARG, 0;
  QoTFmGfx* g = b->fm->gfx;
  g->staticColor = QoUiObjChoiceValue(&b->staticColor, g->staticColor);
  g->animColor = QoUiObjChoiceValue(&b->animColor, g->animColor);
  // One choice on the page sets two stored markers, the one for points and the one for contours.
  g->staticMarker = g->staticContourMarker = QoUiObjChoiceValue(&b->staticMarker, g->staticMarker);
  g->animMarker = g->animContourMarker = QoUiObjChoiceValue(&b->animMarker, g->animMarker);
  g->accumulation = QoUiObjChoiceValue(&b->accumulation, g->accumulation);
  g->showStatic = b->staticShown.value;
  g->showAnim = b->animShown.value;
  g->staticFill = b->staticFilled.value;
  g->animFill = b->animFilled.value;
  QoErr e = 0;
  // The level lists are prepared with the contour marker and fill assigned above, so this must
  // come after those assignments. A definition may have no list yet.
  if (g->staticContours)
    QoFmContourLevelsPrepare(g->staticContours, g->staticContourMarker, g->staticFill, e);
  if (g->animContours)
    QoFmContourLevelsPrepare(g->animContours, g->animContourMarker, g->animFill, e);
  ExecFirst(path, QO_LOCAL, "UiAttrOK", 0, e);
  // The result is a set of update flags joined by OR, telling the caller what to refresh; it is
  // not an error status.
  return QoUiUpdDrawGfx | QoUiUpdDrawGfxDown | QoUiUpdRefNotify(1) | QoUiUpdGfx;
}

// The layout is built on the first call and kept in a function static, so the returned reference
// stays valid. Each binding ties a control number to the offset of a field in the block, so the
// fields can move within the struct without changes here.
const QoTUiLayout& AttrLayout() {
  static const QoTUiLayout l = [] {
    using T = QoTUiFmAttr;
    QoTUiLayout x;
    // each label just before the control it names, as the generated layout pairs them
    auto label = [&](int32_t id, size_t i) {
      // The offset of an array element is worked out by hand from its index: label(12983, 2) binds
      // labels[2], the "Color:" text of the static group.
      x.bindings.push_back(
          {QO_UI_STATIC, id, 1, At(offsetof(T, labels) + i * sizeof(QoTUiStatic)), ""});
    };
    // the static and the animation rows share their captions: each set in a box of its own
    x.bindings.push_back({QO_UI_GROUP, 12920, 1, At(offsetof(T, staticGroup)), "Static Graphics"});
    x.bindings.push_back(
        {QO_UI_CHECK, 12974, 1, At(offsetof(T, staticShown)), "Show static graphics"});
    label(12983, 2);
    x.bindings.push_back({QO_UI_CHOICE, 12975, 1, At(offsetof(T, staticColor)), ""});
    label(12986, 0);
    x.bindings.push_back({QO_UI_CHOICE, 12977, 1, At(offsetof(T, staticMarker)), ""});
    x.bindings.push_back({QO_UI_CHECK, 12976, 1, At(offsetof(T, staticFilled)), "Filled points"});
    x.bindings.push_back({QO_UI_GROUP, 12921, 1, At(offsetof(T, animGroup)), "Animation Graphics"});
    x.bindings.push_back(
        {QO_UI_CHECK, 12978, 1, At(offsetof(T, animShown)), "Show animation graphics"});
    label(12985, 3);
    x.bindings.push_back({QO_UI_CHOICE, 12980, 1, At(offsetof(T, animColor)), ""});
    label(12987, 1);
    x.bindings.push_back({QO_UI_CHOICE, 12982, 1, At(offsetof(T, animMarker)), ""});
    label(12984, 4);
    x.bindings.push_back({QO_UI_CHOICE, 12979, 1, At(offsetof(T, accumulation)), ""});
    x.bindings.push_back({QO_UI_CHECK, 12981, 1, At(offsetof(T, animFilled)), "Filled points"});
    return x;
  }();
  return l;
}

// ---- Contours
QoTList* CopyLevels(const QoTList* from, bool fromDefaults) {
  // The result is a new list the caller has to free with FreeLevels. A null source gives an empty
  // list, not a null pointer; null comes back only if the list could not be created.
  QoErr e = 0;
  QoTList* out = QoFmNewContourList(e);
  // Declared outside the loop and passed by address, so that the calls for successive levels share
  // one colour sequence.
  int32_t restart = 1;
  for (int32_t i = 0; out && from && i < from->count; ++i) {
    auto* l = static_cast<const QoTFmContourLevel*>(from->entries[i]);
    const int32_t color = fromDefaults ? QoFmNextContourColor(&restart, from->count, e) : l->color;
    QoFmAddContourLevel(out, l->value, color, l->markerStyle, e);
  }
  return out;
}
// Takes the pointer by reference and clears it, so a second call does nothing. Another pointer to
// the same list, such as onView, is not cleared and has to be set again by the caller before it is
// read.
void FreeLevels(QoTList*& l) {
  QoErr e = 0;
  if (l) QoUtListDelete(l, e);
  l = nullptr;
}
// An index outside the list gives null, which includes the selectedRow value -1 for no selection.
// Loops already bounded by the list's count use the result without a test.
QoTFmContourLevel* LevelAt(const QoTList* l, int32_t i) {
  return l && i >= 0 && i < l->count ? static_cast<QoTFmContourLevel*>(l->entries[i]) : nullptr;
}

// Rebuilds the visible rows from onView. Row i stands for level i of that list, so this has to run
// after every insertion, removal or change of list; otherwise a selected row would point at the
// wrong level.
void CntrRows(QoTUiFmCntr* b) {
  b->levels.rows.clear();
  for (int32_t i = 0; b->onView && i < b->onView->count; ++i) {
    const double v = LevelAt(b->onView, i)->value;
    char buf[64];
    // Count types show whole numbers and the others three decimals, so a level of 12.5 appears as
    // "12.500".
    if (b->countType)
      std::snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(v));
    else
      std::snprintf(buf, sizeof buf, "%.3f", v);
    QoTUiListItem row;
    row.columns = {buf};
    b->levels.rows.push_back(std::move(row));
  }
  b->levels.rebuild = 1;
  b->levels.state.refresh = 1;
  // The old index means nothing once the rows are rebuilt, so the selection is dropped and Remove
  // is turned off below.
  b->selectedRow = -1;
  // The state of the Add button serves as the record of whether editing is on. CntrEditing sets
  // it, so its last call decides whether Remove All may be enabled here.
  Enable(b->removeAll.state, b->onView && b->onView->count > 0 && !b->add.state.disabled);
  Enable(b->remove.state, false);
}

// Turns all the level editing controls on or off together. The Show box, the Static/Animation
// choice and the share box are left alone, since they must stay usable while editing is off.
void CntrEditing(QoTUiFmCntr* b, bool on) {
  // A flag type has no editable levels, so no caller can switch editing on for it.
  if (b->flagType) on = false;
  for (QoTUiWidgetState* s :
       {&b->methodLabel.state, &b->method.state, &b->startLabel.state, &b->stopLabel.state,
        &b->stepLabel.state, &b->levelLabel.state, &b->start.state, &b->stop.state, &b->step.state,
        &b->level.state, &b->add.state, &b->listLabel.state, &b->levels.state, &b->colorLabel.state,
        &b->color.state, &b->remove.state, &b->removeAll.state})
    Enable(*s, on);
  // These two buttons need more than editing: Remove needs a selected row and Remove All a list
  // with entries. The loop has just enabled both, so they are corrected afterwards.
  if (on) {
    Enable(b->remove.state, b->selectedRow >= 0);
    Enable(b->removeAll.state, b->onView && b->onView->count > 0);
  }
}

void CntrMethod(QoTUiFmCntr* b) {
  // Index 1 is "Explicit". The single Level field and the Start, Stop and Step fields take turns
  // being visible, but hidden fields keep their values.
  const bool explicitLevel = b->method.selected == 1;
  for (QoTUiWidgetState* s : {&b->startLabel.state, &b->stopLabel.state, &b->stepLabel.state,
                              &b->start.state, &b->stop.state, &b->step.state})
    Show(*s, !explicitLevel);
  Show(b->levelLabel.state, explicitLevel);
  Show(b->level.state, explicitLevel);
}
int32_t CntrMethodChanged(void* block) {
  if (auto* b = static_cast<QoTUiFmCntr*>(block)) CntrMethod(b);
  return 0;
}

// Fits the four edit fields to the figure of merit's type. It is called at creation, after the
// fields have been set up, and again on each visit to the tab because the type may have changed.
void CntrEdits(QoTUiFmCntr* b) {
  // Dimension 6 stands in when there is no type to ask; CntrInit sets the fields up with the same
  // number.
  const int32_t dim = b->fm && b->fm->type ? b->fm->type->dimension : 6;
  for (QoTUiEdit* f : {&b->start, &b->stop, &b->step, &b->level}) {
    f->dimension = dim;
    if (b->countType) {
      f->valueKind = QO_UI_EDIT_INT;
      f->minimum = -kIntLimit;
      f->maximum = kIntLimit;
      // Truncation goes toward zero, so a value of 2.7 left from a real type becomes 2, and -2.7
      // becomes -2.
      f->value = std::trunc(f->value);
    } else {
      f->valueKind = QO_UI_EDIT_REAL;
      f->minimum = -1e300;
      f->maximum = 1e300;
    }
    f->state.refresh = 1;
  }
}

// The colour in the colour choice goes to the level of the row that was selected.
void TakeColor(QoTUiFmCntr* b) {
  // Reads onView and selectedRow as they were before the user's action, so CntrViewChanged,
  // CntrRowChanged and QoUiFmContourAdd call this before they change either. With no row selected
  // it does nothing.
  QoTFmContourLevel* l = LevelAt(b->onView, b->selectedRow);
  if (!l) return;
  l->color = QoUiObjChoiceValue(&b->color, l->color);
  l->markerStyle = 0;
}

// Points the page at the static or the animation list. onView borrows one of the two lists the
// block owns; edits through it therefore change that list directly and it must not be freed
// itself.
void CntrView(QoTUiFmCntr* b) {
  const bool anim = b->view.selected == 1;
  if (anim) {
    b->onView = b->animLevels;
    b->shown.value = b->showAnim;
    Show(b->share.state, true);
    // Animation levels can be edited only while they are shown and not shared with the static
    // ones. Static levels have no such condition.
    CntrEditing(b, b->showAnim && !b->share.value);
  } else {
    b->onView = b->staticLevels;
    b->shown.value = b->showStatic;
    Show(b->share.state, false);
    CntrEditing(b, true);
  }
  b->shown.state.refresh = 1;
  // CntrEditing has to run before this, because CntrRows looks at the Add button to decide on
  // Remove All. CntrRows then clears the selection, and the second CntrEditing pass below works
  // from that new state.
  CntrRows(b);
  if (anim)
    CntrEditing(b, b->showAnim && !b->share.value);
  else
    CntrEditing(b, true);
}
int32_t CntrViewChanged(void* block) {
  auto* b = static_cast<QoTUiFmCntr*>(block);
  if (!b) return 0;
  // The pending colour belongs to the list being left, so it is stored before CntrView changes
  // onView.
  TakeColor(b);
  CntrView(b);
  return 0;
}
int32_t CntrShownChanged(void* block) {
  auto* b = static_cast<QoTUiFmCntr*>(block);
  if (!b) return 0;
  // One check box serves both views, and its value is filed under the view that is active. Hiding
  // the animation contours also locks their editing, while static levels stay editable when
  // hidden.
  if (b->view.selected == 1) {
    b->showAnim = b->shown.value;
    CntrEditing(b, b->showAnim && !b->share.value);
  } else {
    b->showStatic = b->shown.value;
  }
  return 0;
}
int32_t CntrShareChanged(void* block) {
  auto* b = static_cast<QoTUiFmCntr*>(block);
  if (!b) return 0;
  // Sharing replaces the animation list with a separate copy of the static levels, so the two
  // lists can still be freed independently.
  if (b->share.value) {
    FreeLevels(b->animLevels);
    b->animLevels = CopyLevels(b->staticLevels, false);
    // The list onView pointed to has just been freed, so it must move to the new copy before
    // CntrRows reads it.
    if (b->view.selected == 1) b->onView = b->animLevels;
    CntrRows(b);
    // Comes after CntrRows, which can enable Remove All.
    CntrEditing(b, false);
  } else {
    // With sharing off, the animation view is editable again if its contours are shown; the static
    // view is editable in either case.
    CntrEditing(b, b->view.selected != 1 || b->showAnim);
  }
  Enable(b->shown.state, !b->flagType);
  return 0;
}
int32_t CntrRowChanged(void* block) {
  auto* b = static_cast<QoTUiFmCntr*>(block);
  if (!b) return 0;
  // The colour shown still belongs to the previously selected row, so it is saved before
  // selectedRow changes.
  TakeColor(b);
  b->selectedRow = -1;
  // If several rows are marked as selected, the last one wins; with none marked the index stays at
  // -1.
  for (size_t i = 0; i < b->levels.rows.size(); ++i)
    if (b->levels.rows[i].selected) b->selectedRow = static_cast<int32_t>(i);
  if (QoTFmContourLevel* l = LevelAt(b->onView, b->selectedRow)) {
    b->color.selected = 0;
    QoUiChoiceSetByValue(&b->color, l->color);
    b->color.state.refresh = 1;
  }
  Enable(b->remove.state, b->selectedRow >= 0);
  return 0;
}
int32_t CntrAddPressed(void* block) {
  // The result is dropped because the user has already been told when too many levels were asked
  // for. The called function also accepts a null block.
  QoUiFmContourAdd(static_cast<QoTUiFmCntr*>(block));
  return 0;
}
int32_t CntrRemovePressed(void* block) {
  auto* b = static_cast<QoTUiFmCntr*>(block);
  // LevelAt covers both a missing list and no selection, so the deletion below runs with a valid
  // index.
  if (!b || !LevelAt(b->onView, b->selectedRow)) return 0;
  QoErr e = 0;
  QoUtListDeleteNthEntry(b->selectedRow + 1, b->onView, e);  // counted from 1
  CntrRows(b);
  return 0;
}
int32_t CntrRemoveAllPressed(void* block) {
  auto* b = static_cast<QoTUiFmCntr*>(block);
  if (!b || !b->onView) return 0;
  QoErr e = 0;
  // The list is emptied in place and not deleted, since onView points to the block's own static or
  // animation list, which must remain usable for later additions.
  QoUtListClear(b->onView, e);
  CntrRows(b);
  return 0;
}

// Fills the block with working copies of the contour settings. Edits stay in the block until
// CntrApply, so the definition's graphics are unchanged if the page is never applied.
QoWord CntrInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* fm = reinterpret_cast<QoTFmDefinition*>(data);
  if (!path || !fm) return err = QO_CV_ERR_ARG, 0;
  auto* b = new QoTUiFmCntr;
  b->fm = fm;
  b->path = path;
  const QoTFmGfx* g = fm->gfx;
  // Value kind 0 switches level editing off entirely, and value kind 1 makes the page work in
  // whole numbers. Both flags must be set before CntrEdits and CntrView are called below.
  b->flagType = fm->type && fm->type->valueKind == 0;
  b->countType = fm->type && fm->type->valueKind == 1;
  b->timeDependent = TimeDependent(fm);
  b->showStatic = g ? g->showStaticContours : 0;
  b->showAnim = g ? g->showAnimContours : 0;
  if (g && g->staticContours && g->staticContours->count > 0) {
    b->staticLevels = CopyLevels(g->staticContours, false);
  } else {
    // Used when no levels are stored, which includes an empty stored list. The default list
    // belongs to this code: its values are copied with fresh colours and it is then freed. If the
    // type supplies no defaults, d is null and the copy is an empty list.
    QoTList* d = QoUiFmDefaultLevels(path, fm, false);
    b->staticLevels = CopyLevels(d, true);
    FreeLevels(d);
  }
  if (b->timeDependent) {
    if (g && g->animContours && g->animContours->count > 0) {
      b->animLevels = CopyLevels(g->animContours, false);
    } else {
      QoTList* d = QoUiFmDefaultLevels(path, fm, true);
      b->animLevels = CopyLevels(d, true);
      FreeLevels(d);
    }
  } else {
    // An empty list takes the place of null, so the animation side has a list like the static side
    // does.
    b->animLevels = CopyLevels(nullptr, false);
  }
  b->share.value = g ? g->shareContours : 0;
  b->typeLabel.text = "Type:";
  QoUiChoiceInit(&b->view, {"Static", "Animation"}, 0);
  b->methodLabel.text = "Add Method:";
  QoUiChoiceInit(&b->method, {"Start, Stop, Step", "Explicit"}, 0);
  b->startLabel.text = "Start:";
  b->stopLabel.text = "Stop:";
  b->stepLabel.text = "Step:";
  b->levelLabel.text = "Level:";
  QoTList* units = QoUiObjUnitSet(path);
  // With these starting values of 0, 0 and 1, pressing Add at once yields (0 - 0) / 1 + 1 = 1
  // level, at 0.
  QoUiObjField(b->start, "Start", 6, units, 0, -1e300, 1e300, 3);
  QoUiObjField(b->stop, "Stop", 6, units, 0, -1e300, 1e300, 3);
  QoUiObjField(b->step, "Step", 6, units, 1, -1e300, 1e300, 3);
  QoUiObjField(b->level, "Level", 6, units, 0, -1e300, 1e300, 3);
  // Must follow the field setup, because it replaces the general dimension and limits given there
  // with those of the actual type.
  CntrEdits(b);
  b->add.label = "Add";
  b->listLabel.text = "Levels:";
  b->levels.columns = {{"Level", 0, 0}};
  b->colorLabel.text = "Color:";
  QoUiColorChoiceInit(path, &b->color, 0);
  b->remove.label = "Remove";
  b->removeAll.label = "Remove All";
  b->shown.label = "Show";
  b->shown.change = CntrShownChanged;
  b->view.change = CntrViewChanged;
  b->method.change = CntrMethodChanged;
  b->add.change = CntrAddPressed;
  b->levels.change = CntrRowChanged;
  b->share.change = CntrShareChanged;
  b->remove.change = CntrRemovePressed;
  b->removeAll.change = CntrRemoveAllPressed;
  // The first display goes through the same functions as later user actions. CntrView also gives
  // onView its first value, so both lists and all the settings must be ready by now.
  CntrMethod(b);
  CntrView(b);
  if (b->flagType) Enable(b->view.state, false);
  Enable(b->shown.state, !b->flagType);
  return qouipage::Record(b);
}

// Brings the page in line with the definition's type as it is now, which may differ from the one
// seen at creation or on the last visit.
QoWord CntrSelect(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiFmCntr>(arg);
  if (!b || !b->fm) return 0;
  const bool td = TimeDependent(b->fm);
  b->flagType = b->fm->type && b->fm->type->valueKind == 0;
  b->countType = b->fm->type && b->fm->type->valueKind == 1;
  // Acts only when time dependence has changed. On losing it the page returns to the static view
  // but keeps the animation levels, so they are there again if the type changes back.
  if (td != (b->timeDependent != 0)) {
    b->timeDependent = td;
    if (!td) {
      // A page created for a type that does not depend on time has an empty animation list. It is
      // filled from the static levels here, not from the type's defaults, and the empty list is
      // freed first.
      b->view.selected = 0;
    } else if (!b->animLevels || b->animLevels->count == 0) {
      FreeLevels(b->animLevels);
      b->animLevels = CopyLevels(b->staticLevels, false);
    }
  }
  Enable(b->view.state, td && !b->flagType);
  CntrEdits(b);
  // Sets onView again, which is needed because the animation list may have been replaced above.
  CntrView(b);
  return 0;
}

QoWord CntrApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiFmCntr>(arg);
  if (!b || !b->fm) return err = QO_CV_ERR_ARG, 0;
  // Flag types and definitions without graphics settings have nothing to store, so this succeeds
  // with no update flags.
  if (b->flagType || !b->fm->gfx) return 0;
  QoErr e = 0;
  // Every path from here has to reach the matching SetNotBusy at the end, so an early return must
  // not be added in between.
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  QoTFmGfx* g = b->fm->gfx;
  g->showStaticContours = b->showStatic;
  g->showAnimContours = b->showAnim;
  g->shareContours = b->share.value;
  // The colour picked for the selected row is still only in the colour choice. Without this call,
  // before the lists are copied, the last pick would be lost.
  TakeColor(b);
  // The definition receives copies of its own and its old lists are freed. The page keeps its
  // lists, so it can be applied again and CntrFree can release them later.
  FreeLevels(g->staticContours);
  g->staticContours = CopyLevels(b->staticLevels, false);
  QoFmContourLevelsPrepare(g->staticContours, g->staticContourMarker, g->staticFill, e);
  FreeLevels(g->animContours);
  g->animContours = CopyLevels(b->animLevels, false);
  QoFmContourLevelsPrepare(g->animContours, g->animContourMarker, g->animFill, e);
  int32_t reset = 0;
  QoFmLegendTitles(path, b->fm, &reset, e);
  // Clears any earlier failure so that it is not carried into the SetNotBusy call.
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  return QoUiUpdDrawGfx | QoUiUpdGfx;
}

// The block owns two lists through plain pointers, so this page needs its own release function.
// onView is left alone because it refers to one of those two lists. The block is fetched from the
// record before the record is deleted.
QoWord CntrFree(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  auto* b = qouipage::Block<QoTUiFmCntr>(arg);
  if (b) {
    FreeLevels(b->staticLevels);
    FreeLevels(b->animLevels);
  }
  delete b;
  delete rec;
  return 0;
}

const QoTUiLayout& CntrLayout() {
  static const QoTUiLayout l = [] {
    using T = QoTUiFmCntr;
    QoTUiLayout x;
    x.bindings = {
        {QO_UI_CHECK, 12989, 1, At(offsetof(T, shown)), "Show"},
        {QO_UI_STATIC, 13001, 1, At(offsetof(T, typeLabel)), ""},
        {QO_UI_CHOICE, 12988, 1, At(offsetof(T, view)), ""},
        {QO_UI_STATIC, 13002, 1, At(offsetof(T, methodLabel)), ""},
        {QO_UI_CHOICE, 12991, 1, At(offsetof(T, method)), ""},
        {QO_UI_STATIC, 13003, 1, At(offsetof(T, startLabel)), ""},
        {QO_UI_EDIT, 12992, 1, At(offsetof(T, start)), ""},
        {QO_UI_STATIC, 13004, 1, At(offsetof(T, stopLabel)), ""},
        {QO_UI_EDIT, 12993, 1, At(offsetof(T, stop)), ""},
        {QO_UI_STATIC, 13005, 1, At(offsetof(T, stepLabel)), ""},
        {QO_UI_EDIT, 12994, 1, At(offsetof(T, step)), ""},
        {QO_UI_STATIC, 13006, 1, At(offsetof(T, levelLabel)), ""},
        {QO_UI_EDIT, 12995, 1, At(offsetof(T, level)), ""},
        {QO_UI_BUTTON, 12996, 1, At(offsetof(T, add)), ""},
        {QO_UI_STATIC, 13007, 1, At(offsetof(T, listLabel)), ""},
        {QO_UI_LIST, 12999, 1, At(offsetof(T, levels)), ""},
        {QO_UI_STATIC, 13008, 1, At(offsetof(T, colorLabel)), ""},
        {QO_UI_CHOICE, 13000, 1, At(offsetof(T, color)), ""},
        {QO_UI_CHECK, 12990, 1, At(offsetof(T, share)), "Share contours with static"},
        {QO_UI_BUTTON, 12997, 1, At(offsetof(T, remove)), ""},
        {QO_UI_BUTTON, 12998, 1, At(offsetof(T, removeAll)), ""},
    };
    return x;
  }();
  return l;
}

// ---- default contour levels, "Ui<type>StaticCntrs" and "Ui<type>AnimCntrs"
QoTList* Levels(std::initializer_list<double> values) {
  // Each call makes a new list that passes to the caller. The colours set here are provisional for
  // the Contours page, since CntrInit copies default lists with colours from a fresh sequence.
  QoErr e = 0;
  QoTList* out = QoFmNewContourList(e);
  for (double v : values)
    if (out) QoFmAddContourLevel(out, v, QoGxNextDefaultColor(), 1, e);
  return out;
}
QoTList* Steps(double from, double to, double step) {
  QoErr e = 0;
  QoTList* out = QoFmNewContourList(e);
  // The small tolerance keeps the end value in when repeated addition rounds slightly above it. A
  // step of zero or less yields an empty list, not an endless loop. Steps(500, 2500, 500) gives
  // 500, 1000, 1500, 2000 and 2500.
  for (double v = from; out && step > 0 && v <= to + 1e-9; v += step)
    QoFmAddContourLevel(out, v, QoGxNextDefaultColor(), 1, e);
  return out;
}
// Method results travel as a word. QoUiFmDefaultLevels turns it back into a list pointer, and
// ownership goes along with it.
QoWord AsWord(QoTList* l) { return reinterpret_cast<QoWord>(l); }

QoWord DopCntrs(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, AsWord(Levels({1, 2, 3, 4, 5}));
}
// Scales the levels to the number of assets. With no assets, or if they cannot be obtained, it
// answers 0, which becomes a null list and then an empty one in CopyLevels.
QoWord NAssetCntrs(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e = 0;
  auto* assets = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UP, "GetAssets", 0, e));
  const int32_t n = assets && !e ? assets->count : 0;
  // The list was wanted only for its count, which has been read by now.
  if (assets) QoUtListDelete(assets, e);
  if (n <= 0) return 0;
  if (n == 1) return AsWord(Levels({1}));
  // A few assets get one level each: 5 assets give 1, 2, 3, 4 and 5.
  if (n < 7) return AsWord(Steps(1, n, 1));
  // Up to 30 assets get odd levels to half the count: 20 assets give 1, 3, 5, 7 and 9.
  if (n < 31) return AsWord(Steps(1, n / 2, 2));
  // Larger sets use a band from an eighteenth to a sixth of the count. For 180 assets that is 10
  // to 30 with a step of 20 / 6 = 3, giving 10, 13, 16, 19, 22, 25 and 28.
  const int32_t lo = n / 18, hi = n / 6;
  // Integer division can give 0, for which Steps would return nothing: 31 assets make the band 1
  // to 5, and 4 / 6 is 0. The minimum of 1 then yields 1, 2, 3, 4 and 5.
  const int32_t step = std::max(1, (hi - lo) / 6);
  return AsWord(Steps(lo, hi, step));
}
QoWord RspStaticCntrs(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, AsWord(Steps(500, 2500, 500));
}
QoWord ThousandsCntrs(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, AsWord(Steps(1000, 5000, 1000));
}
QoWord GapsCntrs(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, AsWord(Levels({0, 2, 4, 6, 8, 10}));
}
QoWord AccessesCntrs(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, AsWord(Levels({1, 5, 10, 20}));
}
QoWord DurationCntrs(const char*, QoWord, QoWord, QoErr& err) {
  return err = 0, AsWord(Levels({300, 600, 900, 1200}));
}
// Percent levels, or the same fractions of the interval (Total) or of a day (Per Day).
QoWord CovTimeCntrs(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  const auto* fm = reinterpret_cast<const QoTFmDefinition*>(data);
  // defn is cast to the time definition only after the type's name has been checked, since its
  // layout depends on the type. Any other type leaves d null and gets plain percent levels.
  const auto* d =
      fm && fm->type && fm->type->name && std::strcmp(fm->type->name, "CoverageTime") == 0
          ? static_cast<const QoTFmTimeDefn*>(fm->defn)
          : nullptr;
  double scale = 1;
  if (d && d->timeType == QO_FM_TIME_ABSOLUTE) {
    double s = 0, e = 0;
    // One percent of the interval. An interval of 7200 seconds gives a scale of 72 and levels 0,
    // 1440, 2880, 4320, 5760 and 7200. If the interval cannot be had, the levels stay at 0 to 100.
    scale = qouicov::Interval(path, s, e) ? (e - s) / 100 : 1;
  } else if (d && d->timeType == QO_FM_TIME_PERDAY) {
    // One percent of a day of 86400 seconds, so the 20 percent level lies at 17280 seconds.
    scale = 864;
  }
  return AsWord(Levels({0, 20 * scale, 40 * scale, 60 * scale, 80 * scale, 100 * scale}));
}

// ---- legend window
QoTFmLegend* LegendOf(const QoTFmDefinition* fm, int32_t dynamic) {
  // A definition without graphics has no legend, so callers must expect null here as well as from
  // an unset legend pointer.
  if (!fm || !fm->gfx) return nullptr;
  return dynamic ? fm->gfx->dynamicLegend : fm->gfx->staticLegend;
}
const QoTList* LevelsOf(const QoTFmDefinition* fm, int32_t dynamic) {
  if (!fm || !fm->gfx) return nullptr;
  return dynamic ? fm->gfx->animContours : fm->gfx->staticContours;
}
uint32_t Rgb(const char* path, int32_t index) {
  QoErr e = 0;
  auto* names =
      reinterpret_cast<const char* const*>(ExecFirst(path, QO_UPLOCAL, "ColorNames", 0, e));
  // The name table ends with a null pointer. Counting stops there or at 256, and stays at 0 if the
  // table could not be obtained.
  int32_t n = 0;
  while (names && !e && names[n] && n < 256) ++n;
  // An index outside the table gives 0, which is black in this packing.
  if (index < 0 || index >= n) return 0;
  float rgb[3] = {0, 0, 0};
  QoGxNamedColorRGB(names[index], rgb);  // components 0 .. 255
  // Each component is limited to 0 .. 255 and rounded before packing, because a larger value would
  // spill into the neighbouring one. Components 255, 128 and 0 give 0xFF8000.
  auto c = [](float f) {
    return static_cast<uint32_t>(std::lround(std::max(0.f, std::min(255.f, f))));
  };
  return (c(rgb[0]) << 16) | (c(rgb[1]) << 8) | c(rgb[2]);
}

// The legend windows that are open, so that a layout applied elsewhere redraws their preview.
std::vector<QoTUiFmLegend*>& OpenLegends() {
  // The entries are borrowed pointers. LegendInit adds a window and LegendFree takes it out before
  // deleting it, so LgLytApply does not reach a deleted block.
  static std::vector<QoTUiFmLegend*> l;
  return l;
}

// One body serves both windows. The template argument is stored in the block, so the code that
// runs later can tell them apart without being a template itself.
template <int32_t Dynamic>
QoWord LegendInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* fm = reinterpret_cast<QoTFmDefinition*>(data);
  if (!path || !fm) return err = QO_CV_ERR_ARG, 0;
  auto* b = new QoTUiFmLegend;
  b->fm = fm;
  b->path = path;
  b->dynamic = Dynamic;
  b->layout.label = "Layout";
  // This text has to match the page name under which the layout page's methods are listed in
  // kMethods.
  b->layout.page = Dynamic ? "Dynamic Legend Layout" : "Static Legend Layout";
  b->layout.title = b->layout.page;
  // The layout page edits a legend held in the graphics settings, so the button is of no use
  // without them.
  Enable(b->layout.state, fm->gfx != nullptr);
  QoUiFmLegendPreview(b);
  OpenLegends().push_back(b);
  return qouipage::Record(b);
}
QoWord LegendFree(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  auto* b = qouipage::Block<QoTUiFmLegend>(arg);
  std::vector<QoTUiFmLegend*>& open = OpenLegends();
  // Compares pointers only, so it also works for a null block, which is simply not found.
  open.erase(std::remove(open.begin(), open.end(), b), open.end());
  delete b;
  delete rec;
  return 0;
}
// The legend window itself has nothing to store; LgLytApply writes the layout directly to the
// legend.
QoWord LegendApply(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }

const QoTUiLayout& LegendLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = QO_UI_PAGE_STANDALONE;
    x.bindings = {{QO_UI_DRAWING, 13026, 1, At(offsetof(QoTUiFmLegend, preview)), ""},
                  {QO_UI_DIALOG_BUTTON, 13010, 1, At(offsetof(QoTUiFmLegend, layout)), ""}};
    return x;
  }();
  return l;
}

// ---- legend layout page
void LgLytRules(QoTUiFmLgLyt* b) {
  // The X and Y position matters only for a legend drawn on the map.
  const bool map = b->onMap.value != 0;
  for (QoTUiWidgetState* s : {&b->x.state, &b->y.state, &b->labels[0].state, &b->labels[1].state})
    Enable(*s, map);
  // Choices 0 and 1 are the vertical arrangements, 2 and 3 the horizontal ones. A vertical legend
  // is limited by colours per column and a horizontal one by colours per row, so just one of the
  // two limits is enabled.
  const bool vertical = b->orientation.selected <= 1;
  Enable(b->perCol.state, vertical);
  Enable(b->labels[3].state, vertical);
  Enable(b->perRow.state, !vertical);
  Enable(b->labels[2].state, !vertical);
}
int32_t LgLytChanged(void* block) {
  if (auto* b = static_cast<QoTUiFmLgLyt*>(block)) LgLytRules(b);
  return 0;
}
void IntField(QoTUiEdit& f, const char* name, double v, double lo, double hi) {
  QoUiObjField(f, name, 6, nullptr, std::trunc(v), lo, hi, 0);
  // Set after the general field setup, so that the field ends up as a whole number field; the
  // starting value has been truncated to match.
  f.valueKind = QO_UI_EDIT_INT;
}

template <int32_t Dynamic>
QoWord LgLytInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* fm = reinterpret_cast<QoTFmDefinition*>(data);
  if (!path || !fm) return err = QO_CV_ERR_ARG, 0;
  auto* b = new QoTUiFmLgLyt;
  b->fm = fm;
  b->path = path;
  b->dynamic = Dynamic;
  const QoTFmLegend* lg = LegendOf(fm, Dynamic);
  // A local copy lets the lines below read one source whether or not the definition has a legend
  // yet. The position is the exception, starting at 10, 10 when there is none.
  const QoTFmLegend d = lg ? *lg : QoFmLegendDefaults();
  // These starting values match what QoUiFmParseFormat gives for a format without a usable
  // precision.
  int32_t choice = 0, digits = 3;
  if (lg) QoUiFmParseFormat(lg->format, &choice, &digits);
  IntField(b->x, "X Legend Position", lg ? d.x : 10, 0, 1000000);
  IntField(b->y, "Y Legend Position", lg ? d.y : 10, 0, 1000000);
  IntField(b->digits, "Number of Decimal Digits", digits, 0, 99);
  IntField(b->perRow, "Max Colors Per Row", d.maxPerRow, 1, 1000);
  IntField(b->perCol, "Max Colors Per Column", d.maxPerCol, 1, 1000);
  IntField(b->width, "Color Pixel Width", d.colorWidth, 1, 100);
  IntField(b->height, "Color Pixel Height", d.colorHeight, 1, 100);
  b->title.name = b->title.label = "Title Field";
  b->title.valueKind = QO_UI_EDIT_TEXT;
  b->title.text = d.title;
  QoUiChoiceInit(&b->format, {"Floating Point", "Scientific (e)", "Scientific (E)"}, choice);
  // A missing legend or a stored orientation outside 0 .. 3 selects index 2, "Horizontal - Min to
  // Max", so the choice starts on a valid row.
  QoUiChoiceInit(&b->orientation,
                 {"Vertical - Min to Max", "Vertical - Max to Min", "Horizontal - Min to Max",
                  "Horizontal - Max to Min"},
                 lg && d.orientation >= 0 && d.orientation <= 3 ? d.orientation : 2);
  b->onMap.value = d.drawOnMap;
  b->onMap.change = LgLytChanged;
  b->orientation.change = LgLytChanged;
  b->labels[0].text = "X:";
  b->labels[1].text = "Y:";
  b->labels[2].text = "Max Colors Per Row:";
  b->labels[3].text = "Max Colors Per Column:";
  // Needs the orientation and the map box filled in, since these decide which fields start
  // enabled.
  LgLytRules(b);
  return qouipage::Record(b);
}

QoWord LgLytApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  // This page receives a standalone argument, not a page record, so the block comes from
  // valueBlock and not from qouipage::Block.
  auto* a = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiFmLgLyt*>(a->valueBlock) : nullptr;
  QoTFmLegend* lg = b ? LegendOf(b->fm, b->dynamic) : nullptr;
  // LgLytInit can show defaults for a definition that has no legend, but there is then nowhere to
  // store them, so nothing is changed.
  if (!lg) return 0;
  lg->x = b->x.value;
  lg->y = b->y.value;
  // Both limits are stored, including the disabled one, so its value is still there when the
  // orientation changes.
  lg->maxPerRow = static_cast<int32_t>(b->perRow.value);
  lg->maxPerCol = static_cast<int32_t>(b->perCol.value);
  lg->colorWidth = b->width.value;
  lg->colorHeight = b->height.value;
  lg->orientation = b->orientation.selected;
  lg->title = b->title.text;
  lg->format = QoUiFmMakeFormat(b->format.selected, static_cast<int32_t>(b->digits.value));
  lg->drawOnMap = b->onMap.value;
  QoErr e = 0;
  // The legend's items must be laid out again here: QoUiFmLegendPreview does so only when there
  // are none, and would otherwise draw the old arrangement.
  QoFmLegendLayout(lg, LevelsOf(b->fm, b->dynamic), e);
  ExecFirst(path, QO_UPLOCAL, "UpdateProjGfx", 0, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  // More than one legend window can be open, so only those showing the same definition and the
  // same kind of contours are refreshed.
  for (QoTUiFmLegend* w : OpenLegends())
    if (w->fm == b->fm && w->dynamic == b->dynamic) {
      QoUiFmLegendPreview(w);
      QoUiUpdatePageOf(w);
    }
  return 0;
}

const QoTUiLayout& LgLytLayout() {
  static const QoTUiLayout l = [] {
    using T = QoTUiFmLgLyt;
    QoTUiLayout x;
    x.flags = 0x8002;
    x.bindings = {
        {QO_UI_EDIT, 13012, 1, At(offsetof(T, x)), ""},
        {QO_UI_EDIT, 13013, 1, At(offsetof(T, y)), ""},
        {QO_UI_EDIT, 13019, 1, At(offsetof(T, digits)), ""},
        {QO_UI_EDIT, 13014, 1, At(offsetof(T, perRow)), ""},
        {QO_UI_EDIT, 13015, 1, At(offsetof(T, perCol)), ""},
        {QO_UI_EDIT, 13016, 1, At(offsetof(T, width)), ""},
        {QO_UI_EDIT, 13017, 1, At(offsetof(T, height)), ""},
        {QO_UI_TEXT, 13018, 1, At(offsetof(T, title)), ""},
        {QO_UI_CHOICE, 13023, 1, At(offsetof(T, format)), ""},
        {QO_UI_CHOICE, 13020, 1, At(offsetof(T, orientation)), ""},
        {QO_UI_CHECK, 13011, 1, At(offsetof(T, onMap)), "Draw on map"},
        {QO_UI_STATIC, 13021, 1, At(offsetof(T, labels)), ""},
        {QO_UI_STATIC, 13022, 1, At(offsetof(T, labels) + sizeof(QoTUiStatic)), ""},
        {QO_UI_STATIC, 13024, 1, At(offsetof(T, labels) + 2 * sizeof(QoTUiStatic)), ""},
        {QO_UI_STATIC, 13025, 1, At(offsetof(T, labels) + 3 * sizeof(QoTUiStatic)), ""},
    };
    return x;
  }();
  return l;
}

// Has one parameter too many for the method table, so the two functions below supply the fixed
// value and the expected signature.
QoWord Answer(const char*, QoWord, QoWord, QoErr& err, QoWord v) { return err = 0, v; }
QoWord Mask4(const char* p, QoWord d, QoWord a, QoErr& err) { return Answer(p, d, a, err, 4); }
QoWord Mask7(const char* p, QoWord d, QoWord a, QoErr& err) { return Answer(p, d, a, err, 7); }

constexpr char kHelpAttr[] = "<cov>Graphics_Attributes_of_Figure_of_Merit";
constexpr char kHelpCntr[] = "<cov>Contour_Graphics";
constexpr char kHelpLegend[] = "<cov>StaticDynamic_Contours_Legend";

using DynamicContoursLegendRows = qouipage::PageRows<"Dynamic Contours Legend">;
using DynamicLegendLayoutRows = qouipage::PageRows<"Dynamic Legend Layout">;
using GraphicsAttributesRows = qouipage::PageRows<"GraphicsAttributes">;
using GraphicsContoursRows = qouipage::PageRows<"GraphicsContours">;
using StaticContoursLegendRows = qouipage::PageRows<"Static Contours Legend">;
using StaticLegendLayoutRows = qouipage::PageRows<"Static Legend Layout">;
// Maps method names to functions. The names ending in StaticCntrs and AnimCntrs are put together
// at run time in QoUiFmDefaultLevels, so the middle part must equal the type's name exactly. Some
// types have a row for static levels only.
const QoTMethod kMethods[] = {
    GraphicsAttributesRows::Layout<AttrLayout>(),
    GraphicsAttributesRows::Init(AttrInit),
    GraphicsAttributesRows::Apply(AttrApply),
    GraphicsAttributesRows::Row<"TabSelect">(AttrSelect),
    GraphicsAttributesRows::Free<QoTUiFmAttr>(),
    GraphicsAttributesRows::Help<kHelpAttr>(),
    GraphicsContoursRows::Layout<CntrLayout>(),
    GraphicsContoursRows::Init(CntrInit),
    GraphicsContoursRows::Apply(CntrApply),
    GraphicsContoursRows::Row<"TabSelect">(CntrSelect),
    GraphicsContoursRows::Free(CntrFree),
    GraphicsContoursRows::Help<kHelpCntr>(),
    StaticContoursLegendRows::Layout<LegendLayout>(),
    DynamicContoursLegendRows::Layout<LegendLayout>(),
    StaticContoursLegendRows::Init(LegendInit<0>),
    DynamicContoursLegendRows::Init(LegendInit<1>),
    StaticContoursLegendRows::Apply(LegendApply),
    DynamicContoursLegendRows::Apply(LegendApply),
    StaticContoursLegendRows::Free(LegendFree),
    DynamicContoursLegendRows::Free(LegendFree),
    {"UiDialogStatic Contours LegendButtonMask", Mask4, 0},
    {"UiDialogDynamic Contours LegendButtonMask", Mask4, 0},
    StaticContoursLegendRows::Help<kHelpLegend>(),
    DynamicContoursLegendRows::Help<kHelpLegend>(),
    StaticLegendLayoutRows::Layout<LgLytLayout>(),
    DynamicLegendLayoutRows::Layout<LgLytLayout>(),
    StaticLegendLayoutRows::Init(LgLytInit<0>),
    DynamicLegendLayoutRows::Init(LgLytInit<1>),
    StaticLegendLayoutRows::Apply(LgLytApply),
    DynamicLegendLayoutRows::Apply(LgLytApply),
    StaticLegendLayoutRows::Free<QoTUiFmLgLyt>(),
    DynamicLegendLayoutRows::Free<QoTUiFmLgLyt>(),
    {"UiDialogStatic Legend LayoutButtonMask", Mask7, 0},
    {"UiDialogDynamic Legend LayoutButtonMask", Mask7, 0},
    StaticLegendLayoutRows::Help<kHelpLegend>(),
    DynamicLegendLayoutRows::Help<kHelpLegend>(),
    {"UiDilutionOfPrecisionStaticCntrs", DopCntrs, 0},
    {"UiDilutionOfPrecisionAnimCntrs", DopCntrs, 0},
    {"UiNAssetCoverageStaticCntrs", NAssetCntrs, 0},
    {"UiNAssetCoverageAnimCntrs", NAssetCntrs, 0},
    {"UiResponseTimeStaticCntrs", RspStaticCntrs, 0},
    {"UiResponseTimeAnimCntrs", ThousandsCntrs, 0},
    {"UiTimeAverageGapStaticCntrs", ThousandsCntrs, 0},
    {"UiNumberOfGapsStaticCntrs", GapsCntrs, 0},
    {"UiNumberOfAccessesStaticCntrs", AccessesCntrs, 0},
    {"UiAccessDurationStaticCntrs", DurationCntrs, 0},
    {"UiAccessDurationAnimCntrs", DurationCntrs, 0},
    {"UiRevisitTimeStaticCntrs", ThousandsCntrs, 0},
    {"UiRevisitTimeAnimCntrs", ThousandsCntrs, 0},
    {"UiCoverageTimeStaticCntrs", CovTimeCntrs, 0},
};

}  // namespace

// Adds the levels the user described to the list on view. It first collects the candidate values
// and then inserts them in order. It returns false only if too many were requested, in which case
// no level has been added.
bool QoUiFmContourAdd(QoTUiFmCntr* b) {
  if (!b || !b->onView) return true;
  TakeColor(b);
  std::vector<double> candidates;
  if (b->method.selected == 0) {
    double a = b->start.value, z = b->stop.value, s = b->step.value;
    // For count types the step is truncated too, so a step of 0.5 becomes 0 and produces no
    // levels.
    if (b->countType) a = std::trunc(a), z = std::trunc(z), s = std::trunc(s);
    // A step this close to zero would make the division below meaningless, so no candidates are
    // made.
    if (std::fabs(s) > 1e-6) {
      // Both ends are included: 0 to 10 by 2.5 gives 10 / 2.5 + 1 = 5 levels. A negative step
      // works when Stop lies below Start, as 10 to 0 by -5 gives 3. A step in the wrong direction,
      // such as 0 to 10 by -5, makes n negative and adds nothing.
      const double n = std::trunc((z - a) / s + 1);
      // Compared while still a double, because a very large count would not fit the int32_t it is
      // cast to below.
      if (n > kMaxLevels) {
        char line[64];
        std::snprintf(line, sizeof line, "contour levels is %d", kMaxLevels);
        QoUiObjInfo({"The maximum number of ", line});
        return false;
      }
      // Each value is computed from the start and not by repeated addition, so rounding errors do
      // not build up along the run.
      for (int32_t i = 0; i < static_cast<int32_t>(n); ++i) candidates.push_back(a + i * s);
    }
  } else {
    candidates.push_back(b->countType ? std::trunc(b->level.value) : b->level.value);
  }
  QoErr e = 0;
  for (double v : candidates) {
    int32_t at = 0;
    bool near = false;
    // Looks for the place that keeps the list ascending, relying on it being so already. With 1,
    // 3, 5 in the list, 4 stops at index 2 and is inserted at position 3. A level within 1e-6 of
    // an existing one counts as a duplicate and is skipped.
    for (; at < b->onView->count; ++at) {
      const double have = LevelAt(b->onView, at)->value;
      if (std::fabs(have - v) < 1e-6) near = true;
      if (near || have > v) break;
    }
    if (near) continue;
    auto* l = QoMMemNew<QoTFmContourLevel>(e);
    // If memory runs out, the levels inserted so far are kept and still shown.
    if (!l) break;
    l->value = v;
    l->color = QoGxNextDefaultColor();
    l->markerStyle = 1;
    QoUtListInsertEntry(l, at + 1, b->onView, e);  // positions count from 1
  }
  // Adding a range recolours the whole list as one sequence, which replaces colours chosen by
  // hand. An explicit level leaves the others as they are.
  if (b->method.selected == 0) {
    int32_t restart = 1;
    for (int32_t i = 0; i < b->onView->count; ++i)
      LevelAt(b->onView, i)->color = QoFmNextContourColor(&restart, b->onView->count, e);
  }
  // Insertions have shifted the rows, so they are rebuilt and the selection is cleared.
  CntrRows(b);
  return true;
}

// Asks for the type's default levels by a composed method name: "NAssetCoverage" with animation
// gives "UiNAssetCoverageAnimCntrs". The caller owns the list and must be ready for null, returned
// for incomplete input or a failed call.
QoTList* QoUiFmDefaultLevels(const char* path, const QoTFmDefinition* fm, bool animation) {
  if (!path || !fm || !fm->type || !fm->type->name) return nullptr;
  const std::string msg =
      std::string("Ui") + fm->type->name + (animation ? "AnimCntrs" : "StaticCntrs");
  QoErr e = 0;
  auto* l = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, msg.c_str(), 0, e));
  return e ? nullptr : l;
}

// Draws the legend into the block's preview lists and works out the size it needs. It starts from
// empty lists, so it can be called again after each layout change.
void QoUiFmLegendPreview(QoTUiFmLegend* b) {
  if (!b) return;
  b->preview.texts.clear();
  b->preview.polygons.clear();
  b->preview.state.refresh = 1;
  QoTFmLegend* lg = LegendOf(b->fm, b->dynamic);
  const QoTList* levels = LevelsOf(b->fm, b->dynamic);
  // With no levels or no legend, a short notice is drawn in place of the colour boxes.
  if (!levels || levels->count == 0 || !lg) {
    QoTUiDrawText t;
    t.text = b->dynamic ? "No Dynamic Contours!" : "No Static Contours!";
    // The text width is estimated at 7 per character: "No Static Contours!" has 19, so w is 133
    // and the preview becomes 153 wide and 24 high.
    double w = 7.0 * static_cast<double>(t.text.size()), h = 14;
    t.x = 20;
    t.y = static_cast<int32_t>(h) + 5;
    b->preview.texts.push_back(t);
    b->width = static_cast<int32_t>(w) + 20;
    b->height = static_cast<int32_t>(h) + 10;
    return;
  }
  QoErr e = 0;
  // The legend is laid out here only if that has not been done yet; otherwise its existing items
  // are drawn.
  if (lg->annot.items.empty()) QoFmLegendLayout(lg, levels, e);
  // Moves the legend from its place on the map to 5, 5 in the preview. With the legend at x = 10,
  // dx is -5, and an item point at 10 lands on 5.
  const double dx = 5 - lg->x, dy = 5 - lg->y;
  double right = 0, bottom = 0;
  for (const QoTFmAnnotItem& it : lg->annot.items) {
    // The coordinate lists are read up to the shorter one, so unequal lengths do not run past an
    // end.
    for (size_t k = 0; k < it.x.size() && k < it.y.size(); ++k) {
      right = std::max(right, it.x[k] + dx);
      bottom = std::max(bottom, it.y[k] + dy);
    }
    // Kind 0 is text, placed at its first point, or at 0 if it has none.
    if (it.kind == 0) {
      QoTUiDrawText t;
      t.x = it.x.empty() ? 0 : static_cast<int32_t>(std::lround(it.x[0] + dx));
      t.y = it.y.empty() ? 0 : static_cast<int32_t>(std::lround(it.y[0] + dy));
      t.text = it.text;
      t.colour = 0;
      // The item's points do not tell how far the text reaches, so its width is estimated as for
      // the notice above; without this, long text could be cut off at the right.
      right = std::max(right, t.x + 7.0 * static_cast<double>(it.text.size()));
      b->preview.texts.push_back(t);
      continue;
    }
    QoTUiDrawPolygon p;
    for (size_t k = 0; k < it.x.size() && k < it.y.size(); ++k)
      p.points.emplace_back(static_cast<int32_t>(std::lround(it.x[k] + dx)),
                            static_cast<int32_t>(std::lround(it.y[k] + dy)));
    p.colour = it.kind == 1 ? Rgb(b->path.c_str(), it.color) : 0;
    p.filled = it.kind == 1;  // the colour boxes; their outlines are drawn over them
    b->preview.polygons.push_back(std::move(p));
  }
  // Rounded up, plus a margin of 5 to match the one at the top and left.
  b->width = static_cast<int32_t>(std::ceil(right)) + 5;
  b->height = static_cast<int32_t>(std::ceil(bottom)) + 5;
}

void QoUiFmParseFormat(const std::string& format, int32_t* choice, int32_t* digits) {
  // the first conversion: '%', flags and width, ".N", its letter ("%%" is plain text)
  int32_t c = 0, d = 3;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // Skips both characters of "%%", so the second one is not taken for the start of a conversion.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t k = i + 1;
    while (k < format.size() && std::strchr("-+ #0123456789", format[k])) ++k;
    std::string precision;
    bool dot = false;
    if (k < format.size() && format[k] == '.') {
      dot = true;
      for (++k; k < format.size() && std::isdigit(static_cast<unsigned char>(format[k])); ++k)
        precision += format[k];
    }
    // Steps over a length modifier, so "%.2lf" is read like "%.2f".
    if (k < format.size() && format[k] == 'l') ++k;
    const char letter = k < format.size() ? format[k] : 0;
    // Anything other than e or E counts as floating point, including a format that ends before its
    // letter.
    c = letter == 'e' ? 1 : letter == 'E' ? 2 : 0;
    // The precision is used only with a floating conversion and one or two digits, which also
    // keeps std::stoi within range. "%8.2e" gives choice 1 and 2 digits, while "%d" keeps the
    // default of 3. The letter is tested first because strchr would find a zero character at the
    // end of its string.
    if (dot && letter && std::strchr("feE", letter) && !precision.empty() && precision.size() <= 2)
      d = std::stoi(precision);
    // Only the first conversion counts; the rest of the format is ignored.
    break;
  }
  if (choice) *choice = c;
  if (digits) *digits = d;
}

// The inverse of QoUiFmParseFormat for choice and digits; a width or surrounding text is not
// restored. Doubled percent signs leave one in the result, so choice 1 with 2 digits gives "%.2e".
// Digits are limited to 0 .. 99, which the parser can read back.
std::string QoUiFmMakeFormat(int32_t choice, int32_t digits) {
  char buf[32];
  const char* f = choice == 1 ? "%%.%de" : choice == 2 ? "%%.%dE" : "%%.%df";
  std::snprintf(buf, sizeof buf, f, std::max(0, std::min(99, digits)));
  return buf;
}

// The table is static and stays owned by this code. The count can be left out by passing null.
const QoTMethod* QoUiFmGfxPageMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
