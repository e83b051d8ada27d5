// The coverage definition's Assets, Interval and Graphics Attributes pages.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "addons/coverage/pages/QoUiCov.h"
#include "addons/coverage/pages/QoUiCovUtil.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"
#include "time/QoUtInterval.h"

namespace {

using qouicov::Enable;
using qouipage::At;

// ---- Assets
QoTCvAsset* FindIn(QoTList* list, QoWord object) {
  // Matches by object identity and returns the first hit. The list is tested in the loop
  // condition, so a null list simply gives null; callers rely on this for assets without
  // sub-assets.
  for (int32_t i = 0; list && i < list->count; ++i) {
    auto* a = static_cast<QoTCvAsset*>(list->entries[i]);
    if (a->object == object) return a;
  }
  return nullptr;
}
// The asset or sub-asset of the working list that is this object.
QoTCvAsset* Assigned(const QoTUiCvAsset* b, QoWord object) {
  // Top-level assets are searched first, then the sub-assets of each, one level down. An object
  // that is assigned only as a member of a constellation is therefore found too.
  if (QoTCvAsset* a = FindIn(b->working, object)) return a;
  for (int32_t i = 0; b->working && i < b->working->count; ++i)
    if (QoTCvAsset* s = FindIn(static_cast<QoTCvAsset*>(b->working->entries[i])->subAssets, object))
      return s;
  return nullptr;
}
// True if the node or any of its children is assigned anywhere. If satellite S is assigned on its
// own, constellation C that contains S also counts, which keeps QoUiCvAssetButton from adding S a
// second time through C.
bool TopAssigned(const QoTUiCvAsset* b, const QoTUiCvAssetNode& n) {
  if (Assigned(b, n.object)) return true;
  for (QoWord c : n.children)
    if (Assigned(b, c)) return true;
  return false;
}

// Copies the assets and their sub-assets into new entries, so the page can edit status and
// membership without touching the definition. The objects themselves are shared: only the object
// word and the status are carried over.
QoTList* CopyAssets(const QoTList* from) {
  QoErr e = 0;
  QoTList* out = QoCvNewAssetList(e);
  for (int32_t i = 0; out && from && i < from->count; ++i) {
    const auto* a = static_cast<const QoTCvAsset*>(from->entries[i]);
    // An entry without an object is left out of the copy, along with its sub-assets.
    if (!a->object) continue;
    QoTCvAsset* c = QoCvNewAsset(a->object, nullptr, a->status, e);
    if (!c) continue;
    for (int32_t k = 0; a->subAssets && k < a->subAssets->count; ++k) {
      const auto* s = static_cast<const QoTCvAsset*>(a->subAssets->entries[k]);
      // The sub-asset list is made when the first sub-asset needs it, so an asset without any gets
      // no list from here.
      if (!c->subAssets) c->subAssets = QoCvNewAssetList(e);
      if (QoTCvAsset* sc = QoCvNewAsset(s->object, nullptr, s->status, e))
        QoUtListAddEntry(sc, c->subAssets, e);
    }
    QoUtListAddEntry(c, out, e);
  }
  return out;
}

// The valid objects of CoverageChildren.
std::vector<QoWord> Children(const std::string& path) {
  std::vector<QoWord> out;
  QoErr e = 0;
  auto* kids =
      reinterpret_cast<QoTList*>(ExecFirst(path.c_str(), QO_LOCAL, "CoverageChildren", 0, e));
  for (int32_t i = 0; kids && !e && i < kids->count; ++i) {
    const QoWord obj = reinterpret_cast<QoWord>(kids->entries[i]);
    const std::string p = qouicov::PathOf(obj);
    QoErr ve = 0;
    // A child is kept only if its path can be found and its own ValidCoverageObject answers
    // nonzero without an error.
    if (!p.empty() && ExecFirst(p.c_str(), QO_UPLOCAL, "ValidCoverageObject", 0, ve) && !ve)
      out.push_back(obj);
  }
  QoErr fe = 0;
  // Shallow, because the entries are the scenario's objects and only the list is to go. After an
  // error the answer is not treated as a list at all.
  if (kids && !e) QoUtListDeleteShallow(kids, fe);
  return out;
}

// The assets that stand below an object (a satellite's sensors, a facility's receivers, a
// sensor's transmitter...), each a top-level node of its own, named by its path below the
// scenario.
void NestedNodes(QoTUiCvAsset* b, const std::string& owner, const std::string& label,
                 int32_t depth) {
  // Limits the recursion. AssetNodes starts at depth 1, so at most eight levels below an object
  // are searched.
  if (depth > 8) return;
  QoErr e = 0;
  int32_t nc = 0;
  char** classes = QoUtGetChildClassNames(owner.c_str(), &nc, e);
  for (int32_t c = 0; classes && c < nc; ++c) {
    // Paths alternate class and instance. Below an owner ending in "Satellite/A", the class
    // "Sensor" and instance "B" give "Satellite/A/Sensor/B", while the label shown is just "A/B".
    const std::string slot = owner + "/" + classes[c];
    const bool asset = QoCvIsAssetClass(classes[c]) != 0;
    int32_t ni = 0;
    QoErr ce = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &ni, ce);
    for (int32_t i = 0; names && i < ni; ++i) {
      const std::string p = slot + "/" + names[i], name = label + "/" + names[i];
      QoErr ve = 0;
      // Instances of a class that is not an asset class get no node, but the recursion below still
      // goes through them, so an asset standing under one is found.
      if (asset) {
        // The parent keeps its default, as it does for the top nodes in AssetNodes; only children
        // of a group or asset are given a parent index.
        QoTUiCvAssetNode n;
        n.object = QoUtGetInstData(p.c_str(), ve);
        n.name = name;
        // An object whose data cannot be had is dropped from the list, while the search below it
        // goes on.
        if (n.object && !ve) b->nodes.push_back(n);
      }
      NestedNodes(b, p, name, depth + 1);
    }
    QoUtFreeNames(names, ni);
  }
  QoUtFreeNames(classes, nc);
}

// Builds the flat node list behind the tree: each valid top-level object, directly followed by its
// coverage children, then by the assets nested below it. Row i of the tree stands for node i, so
// any change to this order must go through AssetLabels as well.
void AssetNodes(QoTUiCvAsset* b) {
  b->nodes.clear();
  const std::string root = QoCvRootPath(b->path.c_str());
  QoErr e = 0;
  int32_t nc = 0;
  char** classes = QoUtGetChildClassNames(root.c_str(), &nc, e);
  for (int32_t c = 0; classes && c < nc; ++c) {
    const bool asset = QoCvIsAssetClass(classes[c]) != 0;
    const std::string slot = root + "/" + classes[c];
    int32_t ni = 0;
    QoErr ce = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &ni, ce);
    for (int32_t i = 0; names && i < ni; ++i) {
      const std::string p = slot + "/" + names[i];
      QoErr ve = 0;
      // chains and constellations hold their members as sub-assets, not as objects below them
      const bool group =
          std::strcmp(classes[c], "Chain") == 0 || std::strcmp(classes[c], "Constellation") == 0;
      // An object that is no asset, or not valid for coverage, gets no node itself, but the assets
      // nested below it are still offered unless it is a chain or constellation.
      if (!asset || !ExecFirst(p.c_str(), QO_UPLOCAL, "ValidCoverageObject", 0, ve) || ve) {
        if (!group) NestedNodes(b, p, names[i], 1);
        continue;
      }
      QoTUiCvAssetNode top;
      top.object = QoUtGetInstData(p.c_str(), ve);
      top.name = names[i];
      top.children = Children(p);
      // The index is taken before the node is added, so it is the node's own position. With three
      // nodes present the top becomes node 3, and its children follow from 4 on with parent 3.
      const int32_t at = static_cast<int32_t>(b->nodes.size());
      b->nodes.push_back(top);
      // Runs over the local copy and not over the element in b->nodes, since adding nodes may move
      // the vector's storage.
      for (QoWord k : top.children) {
        QoTUiCvAssetNode child;
        child.object = k;
        child.name = qouicov::NameOf(qouicov::PathOf(k));
        child.parent = at;
        b->nodes.push_back(child);
      }
      if (!group) NestedNodes(b, p, names[i], 1);
    }
    QoUtFreeNames(names, ni);
  }
  QoUtFreeNames(classes, nc);
}

// Rebuilds the rows from the nodes and marks assigned ones with a star. It changes no assignment,
// so it must be called after each change to the working list for the stars to be right.
void AssetLabels(QoTUiCvAsset* b) {
  // The selection is saved by index before the rows are cleared and put back afterwards. This
  // works because the nodes do not change between calls; on the first call there are no rows yet
  // and nothing is selected.
  std::vector<int32_t> selected(b->nodes.size(), 0);
  for (size_t i = 0; i < b->tree.rows.size() && i < selected.size(); ++i)
    selected[i] = b->tree.rows[i].selected;
  b->tree.rows.clear();
  for (size_t i = 0; i < b->nodes.size(); ++i) {
    const QoTUiCvAssetNode& n = b->nodes[i];
    QoTUiListItem r;
    // A child is indented by four spaces and the star comes before the name, so an assigned child
    // reads "    *Sat1".
    r.columns = {std::string(n.parent >= 0 ? "    " : "") + (Assigned(b, n.object) ? "*" : "") +
                 n.name};
    r.selected = selected[i];
    r.user = static_cast<QoWord>(i);
    b->tree.rows.push_back(r);
  }
  b->tree.rebuild = 1;
  b->tree.state.refresh = 1;
}

QoWord AssetInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  if (!path || !d) return err = QO_CV_ERR_ARG, 0;
  auto* b = new QoTUiCvAsset;
  b->def = d;
  b->path = path;
  // All edits on the page go to this copy. The definition changes only in AssetApply, so leaving
  // the page without applying loses the edits and nothing else.
  b->working = CopyAssets(d->assets);
  b->tree.multiple = 1;
  b->tree.change = QoUiCvAssetSelect;
  QoUiChoiceInit(&b->status, {"Active", "Inactive"}, 0);
  b->status.change = QoUiCvAssetStatus;
  b->assign.label = "Assign";
  b->assign.change = QoUiCvAssetButton;
  // The order counts: the labels need the nodes and the working list, and the refresh needs the
  // rows that the labels create.
  AssetNodes(b);
  AssetLabels(b);
  QoUiCvAssetRefresh(b);
  return qouipage::Record(b);
}
QoWord AssetApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiCvAsset>(arg);
  if (!b || !b->def) return err = QO_CV_ERR_ARG, 0;
  // The working list is handed over to be applied but stays owned by the page, which frees it in
  // AssetFree. When the call answers zero, no update bits are returned, so no redraw is asked for.
  if (!QoCvApplyAssetList(path, b->def, b->working, err)) return 0;
  return QoUiUpdRefNotify(2) | QoUiUpdDrawGfx | QoUiUpdGfx;
}
QoWord AssetFree(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  auto* b = qouipage::Block<QoTUiCvAsset>(arg);
  // A full delete and not a shallow one, because the entries are the page's own, made by
  // CopyAssets or by the Assign button.
  if (b && b->working) QoUtListDelete(b->working, err);
  delete b;
  delete rec;
  return 0;
}

const QoTUiLayout& AssetLayout() {
  static const QoTUiLayout l = [] {
    using T = QoTUiCvAsset;
    QoTUiLayout x;
    x.bindings = {
        {QO_UI_TREE, 12942, 1, At(offsetof(T, tree)), ""},
        {QO_UI_CHOICE, 12943, 1, At(offsetof(T, status)), ""},
        {QO_UI_BUTTON, 13027, 1, At(offsetof(T, assign)), ""},
    };
    return x;
  }();
  return l;
}

// ---- Interval
int32_t IntvlStartChanged(void* block) {
  // Passes on the new start, the start before it and the stop field. Code that sets the start
  // itself must also set previousStart, as IntvlInit and IntvlFromScenario do, or a later shift
  // would be measured from an outdated start.
  auto* b = static_cast<QoTUiCvIntvl*>(block);
  if (b) QoUiShiftStopTime(b->start.value, b->previousStart, b->stop);
  return 0;
}
void IntvlRule(QoTUiCvIntvl* b) {
  // The times can be edited only while the scenario's period is not in use.
  Enable(b->start.state, !b->useScenario.value);
  Enable(b->stop.state, !b->useScenario.value);
}
void IntvlFromScenario(QoTUiCvIntvl* b) {
  // With the box off the fields are left alone, so unchecking it keeps the scenario's times as a
  // starting point for editing.
  if (!b->useScenario.value) return;
  QoErr e = 0;
  auto* iv = reinterpret_cast<const QoTUtInterval*>(
      ExecFirst(b->path.c_str(), QO_UPLOCAL, "GetInterval", 0, e));
  // If the interval cannot be had, the fields keep what they show.
  if (!iv || e) return;
  b->start.value = b->previousStart = iv->start;
  b->stop.value = iv->stop;
  b->start.state.refresh = b->stop.state.refresh = 1;
}
int32_t IntvlCheck(void* block) {
  auto* b = static_cast<QoTUiCvIntvl*>(block);
  if (!b) return 0;
  // The times are fetched first and the fields enabled or disabled afterwards, in both directions
  // of the check box.
  IntvlFromScenario(b);
  IntvlRule(b);
  return 0;
}

QoWord IntvlInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  if (!path || !d) return err = QO_CV_ERR_ARG, 0;
  auto* b = new QoTUiCvIntvl;
  b->def = d;
  b->path = path;
  QoTList* units = QoUiObjUnitSet(path);
  // A definition without an interval starts the page with both times at 0.
  const double s = d->interval ? d->interval->start : 0, t = d->interval ? d->interval->stop : 0;
  QoUiObjField(b->start, "Start Time", 2, units, s, -9999999999.0, 9999999999.0, 3);
  QoUiObjField(b->stop, "Stop Time", 2, units, t, -9999999999.0, 9999999999.0, 3);
  // A text stored with the interval replaces the field's text, while the field's value stays the
  // number. IntvlApply compares those numbers to decide whether the text is still good.
  if (d->interval && d->interval->startText) b->start.text = d->interval->startText;
  if (d->interval && d->interval->stopText) b->stop.text = d->interval->stopText;
  b->start.tag = QO_UI_TAG_START;
  b->stop.tag = QO_UI_TAG_STOP;
  b->stop.partner = &b->start;
  b->previousStart = s;
  b->start.change = IntvlStartChanged;
  b->useScenario.value = d->useScenarioInterval ? 1 : 0;
  b->useScenario.change = IntvlCheck;
  IntvlRule(b);
  return qouipage::Record(b);
}
// Fetches the scenario's period again whenever the tab is selected, so a change made to it in the
// meantime shows up here.
QoWord IntvlSelect(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = qouipage::Block<QoTUiCvIntvl>(arg)) IntvlFromScenario(b);
  return 0;
}
QoWord IntvlVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiCvIntvl>(arg);
  if (b && b->start.value > b->stop.value)
    return qouicov::Msg(
        {"Access Time Period Error. The stop time", "must be greater than the start time."});
  return 0;
}
QoWord IntvlApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiCvIntvl>(arg);
  if (!b || !b->def) return err = QO_CV_ERR_ARG, 0;
  QoTCvDefinition* d = b->def;
  d->useScenarioInterval = b->useScenario.value;
  // a text the file gave stays only while its time does
  const bool sameStart = d->interval && d->interval->start == b->start.value;
  const bool sameStop = d->interval && d->interval->stop == b->stop.value;
  // sameStart and sameStop are true only if there is an interval, so its texts can be read here
  // without another test. If the stored start is 3600 and the field now holds 7200, the start text
  // is dropped and null is passed.
  QoTCvTimePeriod* p =
      QoCvNewTimePeriod(b->start.value, b->stop.value, sameStart ? d->interval->startText : nullptr,
                        sameStop ? d->interval->stopText : nullptr, err);
  if (!p) return 0;
  const int32_t changed = QoCvSetCoverageInterval(path, d, p, err);
  QoErr e = 0;
  // The period is a temporary of this function and is freed whether or not the interval changed.
  // It uses a local error so that err keeps the result of setting the interval.
  QoCvFreeTimePeriod(p, e);
  // Without a change no update bits are returned, which spares a redraw.
  return changed ? QoUiUpdRefNotify(2) | QoUiUpdGfx | QoUiUpdDrawGfx : 0;
}

const QoTUiLayout& IntvlLayout() {
  static const QoTUiLayout l = [] {
    using T = QoTUiCvIntvl;
    QoTUiLayout x;
    x.bindings = {
        {QO_UI_EDIT, 12945, 1, At(offsetof(T, start)), ""},
        {QO_UI_EDIT, 12946, 1, At(offsetof(T, stop)), ""},
        {QO_UI_CHECK, 12944, 1, At(offsetof(T, useScenario)), "Use scenario time period"},
    };
    return x;
  }();
  return l;
}

// ---- Graphics Attributes
void CvAttrRules(QoTUiCvAttr* b) {
  // One colour serves both points and regions, so it stays available while either is shown. The
  // progress and satisfaction colours follow their own check boxes together with their labels, and
  // the marker style is offered only when cells are not filled.
  Enable(b->color.state, b->points.value || b->regions.value);
  Enable(b->progressColor.state, b->progress.value != 0);
  Enable(b->progressLabel.state, b->progress.value != 0);
  Enable(b->satisfactionColor.state, b->animation.value != 0);
  Enable(b->satisfactionLabel.state, b->animation.value != 0);
  Enable(b->marker.state, !b->filled.value);
  Enable(b->markerLabel.state, !b->filled.value);
}
int32_t CvAttrChanged(void* block) {
  if (auto* b = static_cast<QoTUiCvAttr*>(block)) CvAttrRules(b);
  return 0;
}

QoWord CvAttrInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  if (!path || !d) return err = QO_CV_ERR_ARG, 0;
  auto* b = new QoTUiCvAttr;
  b->def = d;
  b->path = path;
  const QoTCvGfx* g = d->gfx;
  // Without a graphics record the page shows defaults: regions, points and progress on, animation
  // and filled cells off. They are only displayed here; the record is made in CvAttrApply.
  b->regions.value = g ? g->showRegions : 1;
  b->points.value = g ? g->showPoints : 1;
  b->progress.value = g ? g->showProgress : 1;
  b->animation.value = g ? g->showAnimation : 0;
  b->filled.value = g ? g->fillCells : 0;
  b->markerLabel.text = "Marker Style:";
  b->progressLabel.text = "Progress Color:";
  b->satisfactionLabel.text = "Satisfaction Color:";
  QoUiColorChoiceInit(path, &b->color, d->color);
  QoUiColorChoiceInit(path, &b->progressColor, d->progressColor);
  QoUiColorChoiceInit(path, &b->satisfactionColor, d->satisfactionColor);
  QoUiMarkerChoiceInit(path, &b->marker, d->markerStyle);
  // Every check box gets the same callback, because CvAttrRules works out all the enabling from
  // scratch and need not know which box changed.
  for (QoTUiCheck* c : {&b->regions, &b->points, &b->progress, &b->animation, &b->filled})
    c->change = CvAttrChanged;
  // Runs once the boxes have their values, since it reads them.
  CvAttrRules(b);
  return qouipage::Record(b);
}
QoWord CvAttrApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiCvAttr>(arg);
  if (!b || !b->def) return err = QO_CV_ERR_ARG, 0;
  QoTCvDefinition* d = b->def;
  // The colours and the marker style belong to the definition itself, so they are stored before,
  // and independently of, the graphics record that holds the switches.
  d->color = QoUiObjChoiceValue(&b->color, d->color);
  d->progressColor = QoUiObjChoiceValue(&b->progressColor, d->progressColor);
  d->satisfactionColor = QoUiObjChoiceValue(&b->satisfactionColor, d->satisfactionColor);
  d->markerStyle = QoUiObjChoiceValue(&b->marker, d->markerStyle);
  // Makes the record if the definition has none; the test below covers the case that it still has
  // none, and then the switches are not stored.
  QoCvEnsureGfx(d, err);
  if (QoTCvGfx* g = d->gfx) {
    g->showRegions = b->regions.value;
    g->showPoints = b->points.value;
    g->showProgress = b->progress.value;
    g->showAnimation = b->animation.value;
    g->fillCells = b->filled.value;
    // Derived and not set by the user: points on with regions off gives 1, and both off gives 0,
    // whatever the progress and animation boxes say.
    g->show = b->points.value || b->regions.value;
  }
  QoErr e = 0;
  // Its error stays local, so a failure in this message does not make the apply fail.
  ExecFirst(path, QO_LOCAL, "UiAttrOK", 0, e);
  return QoUiUpdDrawGfxDown | QoUiUpdDrawGfx | QoUiUpdRefNotify(1) | QoUiUpdGfx;
}

const QoTUiLayout& CvAttrLayout() {
  static const QoTUiLayout l = [] {
    using T = QoTUiCvAttr;
    QoTUiLayout x;
    x.bindings = {
        {QO_UI_CHECK, 12947, 1, At(offsetof(T, regions)), "Show regions"},
        {QO_UI_CHECK, 12948, 1, At(offsetof(T, points)), "Show points"},
        {QO_UI_CHECK, 12952, 1, At(offsetof(T, progress)), "Show progress"},
        {QO_UI_CHECK, 12954, 1, At(offsetof(T, animation)), "Show animation satisfaction"},
        {QO_UI_CHECK, 12950, 1, At(offsetof(T, filled)), "Filled cells"},
        // each label before the choice it names, as the generated layout pairs them
        {QO_UI_CHOICE, 12949, 1, At(offsetof(T, color)), "Color:"},
        {QO_UI_STATIC, 12958, 1, At(offsetof(T, progressLabel)), ""},
        {QO_UI_CHOICE, 12953, 1, At(offsetof(T, progressColor)), ""},
        {QO_UI_STATIC, 12957, 1, At(offsetof(T, satisfactionLabel)), ""},
        {QO_UI_CHOICE, 12955, 1, At(offsetof(T, satisfactionColor)), ""},
        {QO_UI_STATIC, 12956, 1, At(offsetof(T, markerLabel)), ""},
        {QO_UI_CHOICE, 12951, 1, At(offsetof(T, marker)), ""},
    };
    return x;
  }();
  return l;
}

// Here arg is an update mask and not a page record as in the other functions. The work is enclosed
// by the busy messages, and SetNotBusy is sent even if applying the mask fails, so the busy state
// does not outlast the call.
QoWord SheetApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetBusy", 0, e);
  QoUiApplyUpdateMask(path, static_cast<int32_t>(arg), err);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "SetNotBusy", 0, e);
  return 0;
}

constexpr char kHelpAssets[] = "<cov>Assignment_of_Assets";
constexpr char kHelpIntvl[] = "<cov>Coverage_Interval";
constexpr char kHelpAttr[] = "<cov>Graphics_Attributes_of_Coverage_Definition";

using BasicAssetsRows = qouipage::PageRows<"BasicAssets">;
using BasicIntervalRows = qouipage::PageRows<"BasicInterval">;
using GraphicsAttributesRows = qouipage::PageRows<"GraphicsAttributes">;
// The interval page alone has a tab selection row and a verify row. Both sheets, Basic and
// Graphics, share SheetApply.
const QoTMethod kMethods[] = {
    BasicAssetsRows::Layout<AssetLayout>(),
    BasicAssetsRows::Init(AssetInit),
    BasicAssetsRows::Apply(AssetApply),
    BasicAssetsRows::Free(AssetFree),
    BasicAssetsRows::Help<kHelpAssets>(),
    BasicIntervalRows::Layout<IntvlLayout>(),
    BasicIntervalRows::Init(IntvlInit),
    BasicIntervalRows::Row<"TabSelect">(IntvlSelect),
    BasicIntervalRows::Verify(IntvlVerify),
    BasicIntervalRows::Apply(IntvlApply),
    BasicIntervalRows::Free<QoTUiCvIntvl>(),
    BasicIntervalRows::Help<kHelpIntvl>(),
    GraphicsAttributesRows::Layout<CvAttrLayout>(),
    GraphicsAttributesRows::Init(CvAttrInit),
    GraphicsAttributesRows::Apply(CvAttrApply),
    GraphicsAttributesRows::Free<QoTUiCvAttr>(),
    GraphicsAttributesRows::Help<kHelpAttr>(),
    {"UiApplySheetBasic", SheetApply, 0},
    {"UiApplySheetGraphics", SheetApply, 0},
};

}  // namespace

// Works out from the selected rows what the button and the status choice may do. Mode 0 disables
// the button, 1 assigns and 2 de-assigns. It reads rows and nodes side by side by index and
// changes no asset.
void QoUiCvAssetRefresh(QoTUiCvAsset* b) {
  if (!b) return;
  int32_t assigned = 0, unassigned = 0, active = 0, counted = 0;
  bool child = false;
  for (size_t i = 0; i < b->tree.rows.size() && i < b->nodes.size(); ++i) {
    if (!b->tree.rows[i].selected) continue;
    const QoTUiCvAssetNode& n = b->nodes[i];
    if (n.parent >= 0) {
      // A selected child rules out assigning and de-assigning, since a child comes and goes with
      // its parent. If it is assigned, it still counts for the status choice.
      child = true;
      if (const QoTCvAsset* s = Assigned(b, n.object)) {
        ++assigned, ++counted;
        if (s->status & QO_CV_ASSET_ACTIVE) ++active;
      }
      continue;
    }
    // Only the top-level entries are searched here. An object that is assigned just as a
    // sub-asset, or whose child is assigned, falls through both branches and counts as neither
    // assigned nor unassigned.
    const QoTCvAsset* a = FindIn(b->working, n.object);
    if (a) {
      ++assigned, ++counted;
      if (a->status & QO_CV_ASSET_ACTIVE) ++active;
    } else if (!TopAssigned(b, n)) {
      ++unassigned, ++counted;  // counted as inactive
    }
  }
  // Mode stays 0 for a mixed selection: one assigned and one unassigned object leave the button
  // disabled.
  b->mode = 0;
  if (!child && assigned > 0 && unassigned == 0)
    b->mode = 2;
  else if (!child && assigned == 0 && unassigned > 0)
    b->mode = 1;
  b->assign.label = b->mode == 2 ? "De-assign" : "Assign";
  Enable(b->assign.state, b->mode != 0);
  // The choice is enabled only when the counted rows agree. One active asset plus one unassigned
  // object gives active 1 of 2, so it is disabled; an inactive asset plus an unassigned object
  // gives 0 of 2, so it is enabled and shows Inactive.
  if (assigned > 0 && (active == counted || active == 0)) {
    Enable(b->status.state, true);
    b->status.selected = active == counted ? 0 : 1;
  } else {
    Enable(b->status.state, false);
  }
}

int32_t QoUiCvAssetSelect(void* block) {
  QoUiCvAssetRefresh(static_cast<QoTUiCvAsset*>(block));
  return 0;
}

// Acts on the mode that the last QoUiCvAssetRefresh set, so the refresh must have run for the
// current selection. Only the working list is changed.
int32_t QoUiCvAssetButton(void* block) {
  auto* b = static_cast<QoTUiCvAsset*>(block);
  if (!b || b->mode == 0) return 0;
  QoErr e = 0;
  for (size_t i = 0; i < b->tree.rows.size() && i < b->nodes.size(); ++i) {
    const QoTUiCvAssetNode& n = b->nodes[i];
    // Children are skipped, because their parent brings them along as sub-assets.
    if (!b->tree.rows[i].selected || n.parent >= 0) continue;
    if (b->mode == 1) {
      // Tested again for each row, since an earlier pass may have changed the answer. If a
      // constellation and its satellite are both selected, the constellation adds the satellite as
      // a sub-asset and the satellite's own row is then skipped.
      if (Assigned(b, n.object) || TopAssigned(b, n)) continue;
      QoTCvAsset* a = QoCvNewAsset(n.object, nullptr, QO_CV_ASSET_ACTIVE, e);
      if (!a) continue;
      // Every child listed for the node becomes an active sub-asset of the new asset.
      for (QoWord k : n.children) {
        if (!a->subAssets) a->subAssets = QoCvNewAssetList(e);
        if (QoTCvAsset* s = QoCvNewAsset(k, nullptr, QO_CV_ASSET_ACTIVE, e))
          QoUtListAddEntry(s, a->subAssets, e);
      }
      QoUtListAddEntry(a, b->working, e);
    } else if (QoTCvAsset* a = FindIn(b->working, n.object)) {
      for (int32_t k = 0; k < b->working->count; ++k)
        if (b->working->entries[k] == a)
          QoUtListDeleteNthEntry(k + 1, b->working, e);  // counted from 1
    }
  }
  // The labels come first, because they rebuild the rows with the selection kept; the refresh then
  // reads that selection and turns the button to its opposite action.
  AssetLabels(b);
  QoUiCvAssetRefresh(b);
  return 0;
}

int32_t QoUiCvAssetStatus(void* block) {
  auto* b = static_cast<QoTUiCvAsset*>(block);
  if (!b) return 0;
  for (size_t i = 0; i < b->tree.rows.size() && i < b->nodes.size(); ++i) {
    if (!b->tree.rows[i].selected) continue;
    // Finds top-level assets and sub-assets alike, so a selected child can be switched by itself.
    // Switching a parent leaves the status of its sub-assets as it is, and unassigned rows are
    // passed over.
    QoTCvAsset* a = Assigned(b, b->nodes[i].object);
    if (!a) continue;
    // Entry 0 of the choice is Active. Only the active bit is set or cleared; the other status
    // bits are kept.
    if (b->status.selected == 0)
      a->status |= QO_CV_ASSET_ACTIVE;
    else
      a->status &= ~QO_CV_ASSET_ACTIVE;
  }
  QoUiCvAssetRefresh(b);
  return 0;
}

// The count is optional, and the table is static and remains owned by this code.
const QoTMethod* QoUiCvPageMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
