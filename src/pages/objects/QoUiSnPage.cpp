/*
 * Carries the machinery for a page made of switchable sub-panels: it sends verbs to the selected
 * type's handlers, creates and frees their blocks, and shows or binds their widgets. Every
 * sub-panel message goes to the page's object path under a name formed from the verb and the
 * type's display name. SubSend points the page's `block` at the entry's own block before sending,
 * and the handlers rely on that. SubInit must run for an entry before it is laid out or shown, and
 * PageFree ends the life of all the blocks.
 */
#include "pages/objects/QoUiSnPage.h"

#include <initializer_list>

#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWidgetList.h"

namespace {

// Any nonzero `on` is stored as 1. The refresh flag is set even if the shown state is the same as
// before, so the widget is redrawn either way.
void ShowAll(std::initializer_list<QoTUiWidgetState*> states, int32_t on) {
  for (QoTUiWidgetState* s : states) {
    s->shown = on ? 1 : 0;
    s->refresh = 1;
  }
}

// Binds in order: a static (QO_UI_STATIC) or group title (QO_UI_GROUP) before what it names.
struct Binder {
  // Not owned; the page has to outlive the chain of calls.
  CQoPropertyPage* page;
  // Returning the object itself allows calls to be chained, and they run left to right, so the
  // written order is the binding order.
  Binder& operator()(int32_t kind, void* desc, const char* caption = "") {
    page->Bind(static_cast<uint32_t>(kind), desc, caption);
    return *this;
  }
};

}  // namespace

namespace qouisn {

// An absent page or an entry out of range returns 0 with err at 0, which looks the same as a
// handler that answered 0.
QoWord SubSend(QoTUiSnTypePage* p, const char* verb, size_t entry, QoErr& err) {
  err = 0;
  if (!p || entry >= p->list.size()) return 0;
  // This setting outlasts the call: `block` stays at the entry last addressed. It can be null when
  // that entry's init produced nothing, so handlers have to check.
  p->block = entry < p->blocks.size() ? p->blocks[entry] : nullptr;
  // The verb and name are joined without a separator, so "UiApply" and "SAR" give "UiApplySAR".
  const std::string msg = std::string(verb) + p->list[entry].displayName;
  return ExecFirst(p->path.c_str(), QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(p), err);
}

// Makes one entry's sub-panel and leaves it hidden. The entry must be a valid index into `list`,
// as it is used here without a check.
void* SubInit(QoTUiSnTypePage* p, size_t entry) {
  QoErr e = 0;
  // Cleared so that the init handler cannot pick up the block of the previously created entry.
  p->block = nullptr;
  const std::string msg = "UiInit" + p->list[entry].displayName;
  void* b = reinterpret_cast<void*>(
      ExecFirst(p->path.c_str(), QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(p), e));
  // Stored before the Unset message, because SubSend takes the block from this slot; otherwise the
  // handler would have no widgets to hide.
  if (entry < p->blocks.size()) p->blocks[entry] = b;
  SubSend(p, "UiUnset", entry, e);
  return b;
}

// Returns the message of the selected type's verify handler, or 0 when the input is accepted. Only
// the selected sub-panel is checked, so bad values in hidden ones do not block the page.
QoWord PageVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* p = qouipage::Block<QoTUiSnTypePage>(arg);
  if (!p) return 0;
  const int32_t i = p->type.selected;
  if (i < 0 || static_cast<size_t>(i) >= p->list.size()) return 0;
  QoErr e = 0;  // a type without a verify of its own is valid
  const QoWord m = SubSend(p, "UiVerify", static_cast<size_t>(i), e);
  // A failed send is read as "no verify handler", so its result is discarded.
  return e ? 0 : m;
}

QoWord PageFree(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  // Fetched before anything is deleted, since the page block is reached through the record.
  auto* p = qouipage::Block<QoTUiSnTypePage>(arg);
  if (p) {
    // The sub-panels go first, because their messages still need the page's list, path and block
    // slots. Each gets its own error variable, so one failure does not stop the rest.
    for (size_t i = 0; i < p->list.size(); ++i) {
      QoErr e = 0;
      SubSend(p, "UiFree", i, e);
    }
    delete p;
  }
  // The record is deleted even when it holds no page block.
  delete rec;
  return 0;
}

// Binds the widgets of every sub-panel to the one page, hidden ones included, so that a later type
// switch only has to change the shown flags.
void DialogInit(CQoPropertyPage* page, const char*, void* valueBlock) {
  auto* p = static_cast<QoTUiSnTypePage*>(valueBlock);
  if (!p) return;
  // The loop below moves both fields through all entries. Without restoring them, the page would
  // treat the last type as the shown one and edits would go to the wrong block.
  void* keepBlock = p->block;
  const int32_t keepCurrent = p->current;
  for (size_t i = 0; i < p->list.size(); ++i) {
    p->current = static_cast<int32_t>(i);
    p->block = p->blocks[i];
    // Layout handlers need the page as well as the value block, so they receive this pair instead
    // of the block alone. It lives on the stack and is valid only during the send.
    QoTUiSnLayoutArg a{page, p};
    QoErr e = 0;
    const std::string msg = "UiLayout" + p->list[i].displayName;
    ExecFirst(p->path.c_str(), QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(&a), e);
  }
  p->block = keepBlock;
  p->current = keepCurrent;
}

std::string Database(const char* path) {
  QoErr e = 0;
  const char* d = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Database", 0, e));
  // The reply is copied into a string, and an error or a missing reply gives an empty one.
  return e || !d ? std::string() : std::string(d);
}

// ---- shown words
void Show(QoTUiSnCone& b, int32_t on) {
  ShowAll({&b.group.state, &b.label.state, &b.cone.state}, on);
}
void Show(QoTUiSnConic& b, int32_t on) {
  ShowAll({&b.halfGroup.state, &b.clockGroup.state, &b.innerLabel.state, &b.outerLabel.state,
           &b.minLabel.state, &b.maxLabel.state, &b.inner.state, &b.outer.state, &b.minClock.state,
           &b.maxClock.state},
          on);
}
// Covers the computed half angle as well as the input fields, so the result disappears together
// with its inputs.
void Show(QoTUiSnHalfPwr& b, int32_t on) {
  ShowAll({&b.group.state, &b.freqLabel.state, &b.angleLabel.state, &b.diamLabel.state,
           &b.halfAngle.state, &b.frequency.state, &b.diameter.state},
          on);
}
void Show(QoTUiSnRectPnl& b, int32_t on) {
  ShowAll({&b.group.state, &b.vertLabel.state, &b.horizLabel.state, &b.vertical.state,
           &b.horizontal.state},
          on);
}
void Show(QoTUiSnSarPnl& b, int32_t on) {
  ShowAll(
      {&b.elevGroup.state, &b.exclGroup.state, &b.sarGroup.state, &b.minLabel.state,
       &b.maxLabel.state, &b.fwdLabel.state, &b.aftLabel.state, &b.altLabel.state, &b.minElev.state,
       &b.maxElev.state, &b.fwdExcl.state, &b.aftExcl.state, &b.altitude.state},
      on);
}
// Turns the tool button on as well; CustomSet hides it again afterwards for a static parent.
void Show(QoTUiSnCustomPnl& b, int32_t on) {
  ShowAll({&b.group.state, &b.label.state, &b.file.state, &b.browse.state, &b.tool.state}, on);
}
void Show(QoTUiSnFixedPnl& b, int32_t on) { QoUiOrientShow(&b.orient, on); }
// The orientation editor manages its own widgets, so it is switched by its own routine, and only
// the panel's remaining widgets are listed here.
void Show(QoTUiSnTargetedPnl& b, int32_t on) {
  QoUiOrientShow(&b.orient, on);
  ShowAll({&b.typeLabel.state, &b.assignedLabel.state, &b.availableLabel.state, &b.available.state,
           &b.assigned.state, &b.boresight.state, &b.add.state, &b.remove.state, &b.times.state},
          on);
}
void Show(QoTUiSnExternalPnl& b, int32_t on) {
  ShowAll({&b.label.state, &b.file.state, &b.browse.state}, on);
}
void Show(QoTUiSnSpinPnl& b, int32_t on) {
  QoUiOrientShow(&b.orient, on);
  ShowAll(
      {&b.axisGroup.state, &b.scanGroup.state, &b.coneLabel.state, &b.rateLabel.state,
       &b.offsetLabel.state, &b.modeLabel.state, &b.startLabel.state, &b.stopLabel.state,
       &b.cone.state, &b.rate.state, &b.offset.state, &b.start.state, &b.stop.state, &b.mode.state},
      on);
}

// ---- bindings
void Bind(CQoPropertyPage* page, QoTUiSnCone& b) {
  Binder{page}(QO_UI_GROUP, &b.group, "Simple Conic")(QO_UI_STATIC, &b.label)(QO_UI_EDIT, &b.cone);
}
void Bind(CQoPropertyPage* page, QoTUiSnConic& b) {
  // Each group title comes directly before its own fields: inner and outer follow the half angle
  // title, the two clock limits follow the clock title.
  Binder{page}(QO_UI_GROUP, &b.halfGroup, "Half Angle")(QO_UI_STATIC, &b.innerLabel)(
      QO_UI_EDIT, &b.inner)(QO_UI_STATIC, &b.outerLabel)(QO_UI_EDIT, &b.outer)(
      QO_UI_GROUP, &b.clockGroup, "Clock Angle")(QO_UI_STATIC, &b.minLabel)(
      QO_UI_EDIT, &b.minClock)(QO_UI_STATIC, &b.maxLabel)(QO_UI_EDIT, &b.maxClock);
}
void Bind(CQoPropertyPage* page, QoTUiSnHalfPwr& b) {
  // The computed half angle is bound as a static, so it can be shown but not edited.
  Binder{page}(QO_UI_GROUP, &b.group, "Half Power")(QO_UI_STATIC, &b.freqLabel)(
      QO_UI_EDIT, &b.frequency)(QO_UI_STATIC, &b.diamLabel)(QO_UI_EDIT, &b.diameter)(
      QO_UI_STATIC, &b.angleLabel)(QO_UI_STATIC, &b.halfAngle);
}
void Bind(CQoPropertyPage* page, QoTUiSnRectPnl& b) {
  Binder{page}(QO_UI_GROUP, &b.group, "Rectangle")(QO_UI_STATIC, &b.vertLabel)(
      QO_UI_EDIT, &b.vertical)(QO_UI_STATIC, &b.horizLabel)(QO_UI_EDIT, &b.horizontal);
}
void Bind(CQoPropertyPage* page, QoTUiSnSarPnl& b) {
  Binder{page}(QO_UI_GROUP, &b.elevGroup, "Elevation Angles")(QO_UI_STATIC, &b.minLabel)(
      QO_UI_EDIT, &b.minElev)(QO_UI_STATIC, &b.maxLabel)(QO_UI_EDIT, &b.maxElev)(
      QO_UI_GROUP, &b.exclGroup, "Exclusion Angles")(QO_UI_STATIC, &b.fwdLabel)(
      QO_UI_EDIT, &b.fwdExcl)(QO_UI_STATIC, &b.aftLabel)(QO_UI_EDIT, &b.aftExcl)(
      QO_UI_GROUP, &b.sarGroup, "Synthetic Aperture Radar")(QO_UI_STATIC, &b.altLabel)(QO_UI_EDIT,
                                                                                       &b.altitude);
}
void Bind(CQoPropertyPage* page, QoTUiSnCustomPnl& b) {
  // The file name is bound as text rather than as an edit field.
  Binder{page}(QO_UI_GROUP, &b.group, "Sensor File:")(QO_UI_STATIC, &b.label)(QO_UI_TEXT, &b.file)(
      QO_UI_FILE, &b.browse)(QO_UI_TOOL_BUTTON, &b.tool);
}
void Bind(CQoPropertyPage* page, QoTUiSnFixedPnl& b) { QoUiOrientBind(page, &b.orient); }
void Bind(CQoPropertyPage* page, QoTUiSnTargetedPnl& b) {
  // The orientation editor is bound first, ahead of the lists and buttons.
  QoUiOrientBind(page, &b.orient);
  Binder{page}(QO_UI_STATIC, &b.availableLabel)(QO_UI_LIST, &b.available)(QO_UI_BUTTON, &b.add)(
      QO_UI_BUTTON, &b.remove)(QO_UI_STATIC, &b.assignedLabel)(QO_UI_LIST, &b.assigned)(
      QO_UI_STATIC, &b.typeLabel)(QO_UI_CHOICE, &b.boresight)(QO_UI_TOOL_BUTTON, &b.times);
}
void Bind(CQoPropertyPage* page, QoTUiSnExternalPnl& b) {
  Binder{page}(QO_UI_STATIC, &b.label)(QO_UI_TEXT, &b.file)(QO_UI_FILE, &b.browse);
}
void Bind(CQoPropertyPage* page, QoTUiSnSpinPnl& b) {
  // The chain is split in two because the orientation editor binds its own widgets. They have to
  // fall after the spin axis title and before the cone, rate and offset fields.
  Binder{page}(QO_UI_GROUP, &b.axisGroup, "Spin Axis");
  QoUiOrientBind(page, &b.orient);
  Binder{page}(QO_UI_STATIC, &b.coneLabel)(QO_UI_EDIT, &b.cone)(QO_UI_STATIC, &b.rateLabel)(
      QO_UI_EDIT, &b.rate)(QO_UI_STATIC, &b.offsetLabel)(QO_UI_EDIT, &b.offset)(
      QO_UI_GROUP, &b.scanGroup, "Scanning")(QO_UI_STATIC, &b.modeLabel)(QO_UI_CHOICE, &b.mode)(
      QO_UI_STATIC, &b.startLabel)(QO_UI_EDIT, &b.start)(QO_UI_STATIC, &b.stopLabel)(QO_UI_EDIT,
                                                                                     &b.stop);
}

}  // namespace qouisn
