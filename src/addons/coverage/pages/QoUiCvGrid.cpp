// The coverage definition's Grid page with its per-class sub-panels ("UiSetGrid<label>" ...),
// and the two tool pages it opens: Specify Regions and Point Definition.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "addons/coverage/pages/QoUiCov.h"
#include "addons/coverage/pages/QoUiCovUtil.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

namespace {

using qouicov::Enable;
using qouicov::Show;
using qouipage::At;

// Latitudes, longitudes and the Lat/Lon resolution are held in radians, so limits written in
// degrees are multiplied by this.
constexpr double kDeg = M_PI / 180.0;
constexpr int32_t kAngle = 3, kDistance = 0, kArea = 12;
// The finest resolution whose whole-Earth grid the program can hold (QoCvMaxGridPoints);
// a finer one is refused by the grid itself for all but small areas.
constexpr double kMinResolution = 0.05 * kDeg;
constexpr double kMaxArea = 6.5e13, kMaxDistance = 8000000;
// The values follow the order of the entries GridInit gives the unit choice, so the choice's
// selected index is used directly as the unit. Reordering one means reordering the other.
enum : int32_t { kLatLon = 0, kAreaUnit = 1, kDistanceUnit = 2 };

QoTUiCvGrid* G(QoWord arg) { return reinterpret_cast<QoTUiCvGrid*>(arg); }

const QoTCvGridClass* ClassOf(const QoTCvDefinition* d) { return d ? d->grid.gridClass : nullptr; }
// False when there is no class or no label. A true answer is what lets the callers cast
// gridClassRec to that class's record type; the record itself can still be null and is checked
// apart.
bool ClassIs(const QoTCvDefinition* d, const char* label) {
  const QoTCvGridClass* c = ClassOf(d);
  return c && c->label && std::strcmp(c->label, label) == 0;
}

// ---- sub-panels
// Latitude Bounds and Longitude Line: a copy of the object's record, else the class's new one.
template <bool Line>
QoWord BoundsInit(const char*, QoWord, QoWord arg, QoErr& err) {
  // The panel gets a record of its own, so edits on the page leave the definition alone until
  // GridApply. The object's record is copied only when the object already uses this class, because
  // otherwise gridClassRec points to another type.
  err = 0;
  auto* b = G(arg);
  if (!b || !b->def) return err = QO_CV_ERR_ARG, 0;
  const char* label = Line ? "Longitude Line" : "Latitude Bounds";
  auto* p = new QoTUiCvGridPanel;
  p->label = label;
  QoTCvGridClass* c = QoCvCopyGridClass(label, err);
  // A panel with a null record is allowed: Set and Apply do nothing with one, and Free skips the
  // class's freeFn.
  if (!c) return reinterpret_cast<QoWord>(p);
  QoErr e = 0;
  if (ClassIs(b->def, label) && b->def->gridClassRec && c->copyFn)
    p->record = c->copyFn(b->def->gridClassRec, e);
  else if (c->newFn)
    p->record = c->newFn(b->def, e);
  QoCvFreeGridClassCopy(c, e);
  return reinterpret_cast<QoWord>(p);
}
template <bool Line>
QoWord BoundsSet(const char*, QoWord, QoWord arg, QoErr& err) {
  // Line decides which type the untyped record is cast to, so the panel of that same class must be
  // current. QoUiCvGridClassChange sets current before it sends UiSet for this reason.
  err = 0;
  auto* b = G(arg);
  if (!b || !b->current || !b->current->record) return 0;
  // Both branches replace the latitudes; the longitude stays 0 for Latitude Bounds, where its
  // field is hidden.
  double lo = -90 * kDeg, hi = 90 * kDeg, lon = 0;
  if (Line) {
    const auto* r = static_cast<const QoTCvLonLine*>(b->current->record);
    lo = r->minLat, hi = r->maxLat, lon = r->lon;
  } else {
    const auto* r = static_cast<const QoTCvLatBounds*>(b->current->record);
    lo = r->minLat, hi = r->maxLat;
  }
  b->minLat.value = lo;
  b->maxLat.value = hi;
  b->lon.value = lon;
  for (QoTUiWidgetState* s :
       {&b->labels[0].state, &b->labels[1].state, &b->minLat.state, &b->maxLat.state})
    Show(*s, true);
  Show(b->labels[2].state, Line);
  Show(b->lon.state, Line);
  return 0;
}
// Serves both classes by hiding all six widgets, the longitude pair included. The field values are
// not written back to the panel's record, so choosing the class again shows what the record holds.
QoWord BoundsUnset(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = G(arg);
  if (!b) return 0;
  for (QoTUiWidgetState* s : {&b->labels[0].state, &b->labels[1].state, &b->labels[2].state,
                              &b->minLat.state, &b->maxLat.state, &b->lon.state})
    Show(*s, false);
  return 0;
}
template <bool Line>
QoWord BoundsApply(const char*, QoWord, QoWord arg, QoErr& err) {
  // Stores the fields in the panel's record, then returns a separate copy made by the class's
  // copyFn. GridApply either gives that copy to the definition or frees it, while the panel keeps
  // its own record until BoundsFree; handing out the panel's record itself would have it freed
  // twice.
  err = 0;
  auto* b = G(arg);
  if (!b || !b->current || !b->current->record) return 0;
  if (Line)
    *static_cast<QoTCvLonLine*>(b->current->record) = {b->minLat.value, b->maxLat.value,
                                                       b->lon.value};
  else
    *static_cast<QoTCvLatBounds*>(b->current->record) = {b->minLat.value, b->maxLat.value};
  QoTCvGridClass* c = QoCvCopyGridClass(Line ? "Longitude Line" : "Latitude Bounds", err);
  QoErr e = 0;
  void* out = c && c->copyFn ? c->copyFn(b->current->record, e) : nullptr;
  QoCvFreeGridClassCopy(c, e);
  return reinterpret_cast<QoWord>(out);
}
// Shared by both classes, since they use the same two latitude fields. It reads the edits and not
// the record, which still holds the old values until Apply.
QoWord BoundsVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = G(arg);
  if (b && b->minLat.value > b->maxLat.value)
    return qouicov::Msg({"Minimum Latitude must be less than Maximum Latitude"});
  return 0;
}
template <bool Line>
QoWord BoundsFree(const char*, QoWord, QoWord arg, QoErr& err) {
  // Works on b->current, so GridFree makes each panel current before sending this. The record goes
  // back through the class's own freeFn, and the pointer is cleared because the panel itself is
  // deleted later by GridFree.
  err = 0;
  auto* b = G(arg);
  if (!b || !b->current) return 0;
  QoTCvGridClass* c = QoCvCopyGridClass(Line ? "Longitude Line" : "Latitude Bounds", err);
  QoErr e = 0;
  if (c && c->freeFn && b->current->record) c->freeFn(b->current->record, e);
  b->current->record = nullptr;
  QoCvFreeGridClassCopy(c, e);
  return 0;
}

// Custom Regions: the record's region files and area targets by name.
QoWord CustomInit(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = G(arg);
  if (!b || !b->def) return err = QO_CV_ERR_ARG, 0;
  auto* p = new QoTUiCvGridPanel;
  p->label = "Custom Regions";
  if (ClassIs(b->def, "Custom Regions") && b->def->gridClassRec) {
    const auto* g = static_cast<const QoTCvCustGrid*>(b->def->gridClassRec);
    for (int32_t i = 0; g->regionFiles && i < g->regionFiles->count; ++i)
      p->files.emplace_back(static_cast<const char*>(g->regionFiles->entries[i]));
    for (int32_t i = 0; g->targets && i < g->targets->count; ++i) {
      const auto* t = static_cast<const QoTCvCustTarget*>(g->targets->entries[i]);
      // A target's object takes precedence over its stored path. Only the last word of the path is
      // kept, so one ending in "/AreaTarget/Lake" becomes "Lake"; CustomApply puts the path
      // together again under the root.
      std::string path = t->object ? qouicov::PathOf(t->object) : (t->path ? t->path : "");
      if (!path.empty()) p->targets.push_back(qouicov::NameOf(path));
    }
  }
  return reinterpret_cast<QoWord>(p);
}
// Turns the page's spare dialog button into the opener of the region tool, replacing the label and
// page that GridInit gave it. The page name has to match the "Specify Regions" rows in kMethods.
QoWord CustomSet(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = G(arg);
  if (!b) return 0;
  b->defineGrid.label = "Select Regions ...";
  b->defineGrid.page = "Specify Regions";
  b->defineGrid.title = "Specify Regions";
  Show(b->defineGrid.state, true);
  return 0;
}
QoWord CustomUnset(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* b = G(arg)) Show(b->defineGrid.state, false);
  return 0;
}
// Builds a new record from the panel's names instead of copying one, as this panel has no record
// of its own. The result belongs to GridApply, like the one from BoundsApply.
QoWord CustomApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = G(arg);
  if (!b || !b->current || !b->def) return 0;
  QoTCvGridClass* c = QoCvCopyGridClass("Custom Regions", err);
  QoErr e = 0;
  auto* g = c && c->newFn ? static_cast<QoTCvCustGrid*>(c->newFn(b->def, e)) : nullptr;
  QoCvFreeGridClassCopy(c, e);
  if (!g) return 0;
  for (const std::string& f : b->current->files) QoCvCustGridAddRegionFile(g, f.c_str(), e);
  const std::string root = QoCvRootPath(b->path.c_str());
  for (const std::string& t : b->current->targets) {
    const std::string p = root + "/AreaTarget/" + t;
    // A name whose object cannot be found is left out of the record, and the lookup has its own
    // error variable so that the remaining targets are still added.
    QoErr ge = 0;
    const QoWord obj = QoUtGetInstData(p.c_str(), ge);
    if (obj && !ge) QoCvCustGridAddTarget(g, obj, e);
  }
  return reinterpret_cast<QoWord>(g);
}
// Nothing to release: a Custom Regions panel holds only strings and a null record, and GridFree
// deletes the panel itself.
QoWord PanelFree(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  return 0;
}

// ---- the page
QoWord SendPanel(QoTUiCvGrid* b, const char* verb, const std::string& label, QoErr& err) {
  return qouicov::Send(b->path, std::string(verb) + "Grid" + label, b, err);
}
// Empty when the selection is out of range, in which case PanelOf finds no panel for it unless one
// has an empty label.
std::string ChosenLabel(const QoTUiCvGrid* b) {
  const int32_t i = b->gridClass.selected;
  return i >= 0 && static_cast<size_t>(i) < b->gridClass.items.size()
             ? b->gridClass.items[static_cast<size_t>(i)].text
             : std::string();
}
// The panel stays owned by b->panels; callers only borrow it.
QoTUiCvGridPanel* PanelOf(QoTUiCvGrid* b, const std::string& label) {
  for (QoTUiCvGridPanel* p : b->panels)
    if (p && p->label == label) return p;
  return nullptr;
}

// Changes the dimension and limits but not the value, which the caller has to convert. The lower
// limits are the same angle expressed in each unit: with a radius of 6378137, 0.05 degrees is a
// distance of about 5566 and an area of about 3.1e7, the square of that distance.
void ResolutionField(QoTUiCvGrid* b, int32_t unit) {
  QoTUiEdit& f = b->resolution;
  const double R = b->radius;
  if (unit == kAreaUnit) {
    f.dimension = kArea;
    f.minimum = (R * kMinResolution) * (R * kMinResolution);
    f.maximum = kMaxArea;
  } else if (unit == kDistanceUnit) {
    f.dimension = kDistance;
    f.minimum = R * kMinResolution;
    f.maximum = kMaxDistance;
  } else {
    f.dimension = kAngle;
    f.minimum = kMinResolution;
    f.maximum = 90 * kDeg;
  }
  f.state.refresh = 1;
}
// Goes by previousUnit, the unit the value is actually held in, and not by the choice's selection.
// An area of 1e10 with a radius of 6378137 has a side of 100000, which gives about 0.01568 radians
// or 0.9 degrees.
double ResolutionRadians(const QoTUiCvGrid* b) {
  const double v = b->resolution.value, R = b->radius;
  switch (b->previousUnit) {
    case kAreaUnit:
      return std::sqrt(v) / R;
    case kDistanceUnit:
      return v / R;
    default:
      return v;
  }
}

// Fills the block in an order that matters: the radius before the resolution limits that depend on
// it, the class labels before the panels made from them, and the panels before the first class
// change that looks them up.
QoWord GridInit(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* d = reinterpret_cast<QoTCvDefinition*>(data);
  if (!path || !d) return err = QO_CV_ERR_ARG, 0;
  auto* b = new QoTUiCvGrid;
  b->def = d;
  b->path = path;
  QoErr e = 0;
  // The radius stays at the block's default when no body answers or its reference distance is not
  // positive, so the later divisions by it are never by zero.
  auto* body =
      reinterpret_cast<const QoTAsCentBody*>(ExecFirst(path, QO_LOCAL, "CentralBody", 0, e));
  if (body && !e) {
    QoErr re = 0;
    const double r = QoAsCbGetRefDistance(body, re);
    if (!re && r > 0) b->radius = r;
  }
  e = 0;
  // Without regions there is no grid to compare with, so the first Apply must build one even if
  // nothing was edited.
  b->gridChanged = d->grid.regions ? 0 : 1;
  // The point definition class and seed are working copies. The Point Definition tool changes them
  // here, and they reach the definition only in GridApply.
  b->ptDefnClass = d->ptDefnClass ? d->ptDefnClass : "";
  b->seed = d->seed;
  b->labels[0].text = "Min. Latitude:";
  b->labels[1].text = "Max. Latitude:";
  b->labels[2].text = "Longitude:";
  for (QoTUiStatic& s : b->labels) s.state.shown = 0;
  std::vector<std::string> labels;
  QoTList* classes = QoCvGetGridClassList(e);
  for (int32_t i = 0; classes && i < classes->count; ++i) {
    const auto* c = static_cast<const QoTCvGridClass*>(classes->entries[i]);
    labels.emplace_back(c->label ? c->label : c->name);
  }
  // The first class is preselected unless the definition has regions and its class label is found
  // in the list.
  int32_t selected = 0;
  for (size_t i = 0; d->grid.regions && ClassOf(d) && i < labels.size(); ++i)
    if (ClassOf(d)->label && labels[i] == ClassOf(d)->label) selected = static_cast<int32_t>(i);
  QoUiChoiceInit(&b->gridClass, labels, selected);
  b->gridClass.change = QoUiCvGridClassChange;
  QoUiChoiceInit(&b->unit, {"Lat/Lon", "Area", "Distance"}, 0);
  b->unit.change = QoUiCvGridUnitChange;
  QoTList* units = QoUiObjUnitSet(path);
  QoUiObjField(b->minLat, "Min. Latitude", kAngle, units, -90 * kDeg, -90 * kDeg, 90 * kDeg, 6);
  QoUiObjField(b->maxLat, "Max. Latitude", kAngle, units, 90 * kDeg, -90 * kDeg, 90 * kDeg, 6);
  QoUiObjField(b->lon, "Longitude", kAngle, units, 0, -360 * kDeg, 360 * kDeg, 6);
  for (QoTUiEdit* f : {&b->minLat, &b->maxLat, &b->lon}) f->state.shown = 0;
  // A stored resolution that is not positive is shown as 2 degrees. The zero limits are
  // placeholders that ResolutionField replaces at once, and the value is in radians, matching
  // previousUnit's starting value of Lat/Lon.
  QoUiObjField(b->resolution, "Resolution", kAngle, units,
               d->grid.latRes > 0 ? d->grid.latRes : 2 * kDeg, 0, 0, 6);
  ResolutionField(b, kLatLon);
  b->defineGrid.label = "Define Grid ...";
  b->defineGrid.page = "DefineUserRegions";
  b->defineGrid.state.shown = 0;
  b->defineGrid.argument = reinterpret_cast<QoWord>(b);
  b->pointDefinition.label = "Point Definition ...";
  b->pointDefinition.page = "Point Definition";
  b->pointDefinition.title = "Point Definition";
  b->pointDefinition.argument = reinterpret_cast<QoWord>(b);
  e = 0;
  const QoWord cst = ExecFirst(path, QO_UP, "IsCST", 0, e);
  if (!e && cst) b->pointDefinition.state.shown = 0;
  // One panel is made per class label. If a class has no init handler or it fails, an empty panel
  // with just the label stands in, so PanelOf still finds something for every entry of the choice.
  for (const std::string& l : labels) {
    QoErr se = 0;
    auto* p = reinterpret_cast<QoTUiCvGridPanel*>(SendPanel(b, "UiInit", l, se));
    if (se || !p) p = nullptr;
    if (!p) {
      p = new QoTUiCvGridPanel;
      p->label = l;
    }
    b->panels.push_back(p);
  }
  // Called directly to show the fields of the preselected class. There is no current panel yet, so
  // nothing is unset first.
  QoUiCvGridClassChange(b);
  return qouipage::Record(b);
}

// Runs the class's own check first, then asks whether the resulting grid would be too large. A
// class without a verify handler, such as Custom Regions, leaves an error and no message, and the
// size check still runs.
QoWord GridVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiCvGrid>(arg);
  if (!b || !b->current) return 0;
  QoErr e = 0;
  const QoWord m = SendPanel(b, "UiVerify", b->current->label, e);
  if (m && !e) return m;
  // the grid as it would be: too many points is refused here, as the command and the file are
  QoTCvGridClass* cls = QoCvCopyGridClass(ChosenLabel(b).c_str(), e);
  if (!cls) return 0;
  // Temporary records are filled from the edits because the panel's record is not updated before
  // Apply. Checking the panel's record would judge the previous latitudes. Both live on the stack
  // and are only lent to the size check.
  QoTCvLatBounds band{b->minLat.value, b->maxLat.value};
  QoTCvLonLine line{b->minLat.value, b->maxLat.value, b->lon.value};
  // Classes other than the two below are judged with the panel's record, which is null for Custom
  // Regions.
  const void* rec = b->current->record;
  if (cls->name && std::strcmp(cls->name, "LatitudeBounds") == 0) rec = &band;
  if (cls->name && std::strcmp(cls->name, "LongitudeLine") == 0) rec = &line;
  const double res = ResolutionRadians(b);
  // An empty answer means the size is accepted. The same angle is passed for latitude and
  // longitude, as GridApply stores it.
  const std::string why = QoCvGridSizeRefusal(nullptr, cls, rec, res, res);
  QoCvFreeGridClassCopy(cls, e);
  if (why.empty()) return 0;
  const std::string text = "Resolution: " + why;
  return qouicov::Msg({text.c_str()});
}

// Gets a new record from the class's sub-panel, decides whether the grid really differs, and then
// either moves the record and the class copy into the definition or frees both. The point
// definition follows, and the returned mask tells what has to be updated.
QoWord GridApply(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiCvGrid>(arg);
  if (!b || !b->def) return err = QO_CV_ERR_ARG, 0;
  QoTCvDefinition* d = b->def;
  const std::string label = ChosenLabel(b);
  QoErr e = 0;
  QoTCvGridClass* cls = QoCvCopyGridClass(label.c_str(), e);
  if (!cls) return err = QO_CV_ERR_ARG, 0;
  // The panel handlers read b->current, so it must be the chosen class's panel before UiApply is
  // sent.
  b->current = PanelOf(b, label);
  void* rec = reinterpret_cast<void*>(SendPanel(b, "UiApply", label, e));
  if (e) rec = nullptr;
  const double res = ResolutionRadians(b);
  int32_t mask = 0;
  // The tests go from class to resolution to record. Comparing the records comes last because
  // differsFn may only see two records of the same class. The resolution has a relative tolerance
  // of 0.001: from 2 degrees, a change to 2.001 is ignored and one to 2.01 rebuilds. This absorbs
  // the rounding of unit conversions.
  if (!b->gridChanged) {
    const QoTCvGridClass* old = ClassOf(d);
    const double oldRes = d->grid.latRes;
    if (!old || !old->name || std::strcmp(old->name, cls->name) != 0)
      b->gridChanged = 1;
    else if (!(oldRes > 0) || std::fabs(oldRes - res) / oldRes > 0.001)
      b->gridChanged = 1;
    else if (cls->differsFn && cls->differsFn(d->gridClassRec, rec, e))
      b->gridChanged = 1;
  }
  if (b->gridChanged) {
    // The old record is freed before the old class copy, since the freeFn that releases it is read
    // from that copy. From here on the definition owns cls and rec.
    if (ClassOf(d) && ClassOf(d)->freeFn && d->gridClassRec) ClassOf(d)->freeFn(d->gridClassRec, e);
    QoCvFreeGridClassCopy(d->grid.gridClass, e);
    d->grid.gridClass = cls;
    d->gridClassRec = rec;
    d->grid.latRes = d->grid.lonRes = res;
    // Only the build's error is passed on through err; errors of the panel and of the point
    // definition setters stay in local variables.
    QoCvBuildGrid(path, d, err);
    d->grid.computedLevel = -1;
    mask |= QoUiUpdDrawGfx | QoUiUpdRefNotify(2) | QoUiUpdGfx;
    b->gridChanged = 0;
  } else {
    // Nothing was handed to the definition, so the new record and the class copy are released
    // here, again the record first.
    if (cls->freeFn && rec) cls->freeFn(rec, e);
    QoCvFreeGridClassCopy(cls, e);
  }
  // Done after the grid step and whether or not the grid was rebuilt, so a change of point
  // definition alone is also applied. It is skipped when no class is set. A nonzero answer from
  // either setter adds the same update bits as a new grid.
  if (!b->ptDefnClass.empty()) {
    QoErr se = 0;
    const int32_t a = QoCvSetSeed(path, d, b->seed, se);
    const int32_t c = QoCvSetPtDefnClass(path, d, b->ptDefnClass.c_str(), se);
    if (a || c) mask |= QoUiUpdDrawGfx | QoUiUpdRefNotify(2) | QoUiUpdGfx;
  }
  // Tests for the reference notification, which both places above put in the mask, so an Apply
  // that changes nothing skips this update.
  if (mask & (2 << 16)) {
    QoErr ue = 0;
    QoCvUpdateAfterChange(path, d, nullptr, ue);
  }
  QoUiUpdatePageOf(b);
  return static_cast<QoWord>(mask);
}

// The panels go first because their free handlers are given the block and look at b->current. Each
// handler releases what its panel's record holds, then the panel is deleted, and the block and its
// page record go last.
QoWord GridFree(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  auto* b = qouipage::Block<QoTUiCvGrid>(arg);
  if (!b) return 0;
  for (QoTUiCvGridPanel* p : b->panels) {
    b->current = p;
    QoErr e = 0;
    SendPanel(b, "UiFree", p->label, e);
    delete p;
  }
  delete b;
  delete rec;
  return 0;
}

// Built once, on first use. The bindings locate each widget by its byte offset in QoTUiCvGrid, and
// the three labels by multiples of the element size, so the binding kind must match the type of
// the member it points at.
const QoTUiLayout& GridLayout() {
  static const QoTUiLayout l = [] {
    using T = QoTUiCvGrid;
    QoTUiLayout x;
    // each label before the field it names, as the generated layout pairs them
    x.bindings = {
        {QO_UI_CHOICE, 12931, 1, At(offsetof(T, gridClass)), "Grid Area:"},
        {QO_UI_STATIC, 12932, 1, At(offsetof(T, labels)), ""},
        {QO_UI_EDIT, 12969, 1, At(offsetof(T, minLat)), ""},
        {QO_UI_STATIC, 12933, 1, At(offsetof(T, labels) + sizeof(QoTUiStatic)), ""},
        {QO_UI_EDIT, 12970, 1, At(offsetof(T, maxLat)), ""},
        {QO_UI_STATIC, 12934, 1, At(offsetof(T, labels) + 2 * sizeof(QoTUiStatic)), ""},
        {QO_UI_EDIT, 12971, 1, At(offsetof(T, lon)), ""},
        {QO_UI_CHOICE, 12935, 1, At(offsetof(T, unit)), "Resolution Unit:"},
        {QO_UI_EDIT, 12936, 1, At(offsetof(T, resolution)), ""},
        {QO_UI_DIALOG_BUTTON, 12938, 1, At(offsetof(T, defineGrid)), ""},
        {QO_UI_DIALOG_BUTTON, 12937, 1, At(offsetof(T, pointDefinition)), ""},
    };
    return x;
  }();
  return l;
}

// ---- Specify Regions
QoTUiCvGrid* GridOfTool(QoWord initArg) {
  auto* a = reinterpret_cast<const QoTUiInitArg*>(initArg);
  return a ? reinterpret_cast<QoTUiCvGrid*>(a->argument) : nullptr;
}

// Rebuilds both lists from the given names. dirs runs parallel to chosen and must be at least as
// long: an empty entry marks an area target, any other is a region file's directory. Callers pass
// copies of the names, because the rows they came from are cleared first.
void URGrdRows(QoTUiCvURGrd* b, const std::vector<std::string>& chosen,
               const std::vector<std::string>& dirs) {
  b->chosen.rows.clear();
  b->chosenPaths = dirs;
  for (const std::string& c : chosen) {
    QoTUiListItem r;
    r.columns = {c};
    b->chosen.rows.push_back(r);
  }
  b->available.rows.clear();
  QoErr e = 0;
  int32_t n = 0;
  char** names = QoUtGetInstNames((b->root + "/AreaTarget").c_str(), &n, e);
  for (int32_t i = 0; names && i < n; ++i) {
    const std::string name = names[i] ? names[i] : "";
    bool taken = false;
    // Only a chosen area target removes the object from the available list. A region file that
    // happens to have the same name does not, since its directory is not empty.
    for (size_t k = 0; k < chosen.size(); ++k)
      taken = taken || (dirs[k].empty() && chosen[k] == name);
    if (!taken && !name.empty()) {
      QoTUiListItem r;
      r.columns = {name};
      b->available.rows.push_back(r);
    }
  }
  if (names) {
    for (int32_t i = 0; i < n; ++i) QoMMemFree(names[i], e);
    QoMMemFree(names, e);
  }
  b->chosen.state.refresh = b->available.state.refresh = 1;
  b->chosen.rebuild = b->available.rebuild = 1;
  // The new rows start unselected, so neither button has anything to move until URGrdSelect sees a
  // selection.
  Enable(b->toChosen.state, false);
  Enable(b->toAvailable.state, false);
}
std::vector<std::string> ChosenNames(const QoTUiCvURGrd* b) {
  std::vector<std::string> out;
  for (const QoTUiListItem& r : b->chosen.rows)
    out.push_back(r.columns.empty() ? "" : r.columns[0]);
  return out;
}

// Each button follows the list it takes rows from: Add needs a selected available row, Remove a
// selected chosen one.
int32_t URGrdSelect(void* block) {
  auto* b = static_cast<QoTUiCvURGrd*>(block);
  if (!b) return 0;
  bool a = false, c = false;
  for (const QoTUiListItem& r : b->available.rows) a = a || r.selected;
  for (const QoTUiListItem& r : b->chosen.rows) c = c || r.selected;
  Enable(b->toChosen.state, a);
  Enable(b->toAvailable.state, c);
  return 0;
}
int32_t URGrdToChosen(void* block) {
  return QoUiCvURGrdMove(static_cast<QoTUiCvURGrd*>(block), true);
}
int32_t URGrdToAvailable(void* block) {
  return QoUiCvURGrdMove(static_cast<QoTUiCvURGrd*>(block), false);
}
// Splits the picked file into the name shown and the directory kept beside it. "/data/north.rl"
// with no directory given becomes "north" and "/data"; a bare file name gets ".". URGrdApply joins
// the two again with the ".rl" extension.
int32_t URGrdFile(void* block) {
  auto* b = static_cast<QoTUiCvURGrd*>(block);
  if (!b || b->load.file.empty()) return 0;
  std::string file = qouicov::NameOf(b->load.file);
  std::string dir = b->load.directory;
  if (dir.empty()) {
    const size_t s = b->load.file.rfind('/');
    dir = s == std::string::npos ? "." : b->load.file.substr(0, s);
  }
  const size_t dot = file.find('.');
  if (dot != std::string::npos) file.resize(dot);
  std::vector<std::string> names = ChosenNames(b), dirs = b->chosenPaths;
  names.push_back(file);
  dirs.push_back(dir);
  URGrdRows(b, names, dirs);
  return 0;
}

// Fills the lists from the Custom Regions panel of the grid page. Moves and loads change only this
// tool's block; the panel is rewritten in URGrdApply, so leaving without applying keeps it as it
// was.
QoWord URGrdInit(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiCvGrid* g = GridOfTool(arg);
  if (!path || !g) return err = QO_CV_ERR_ARG, 0;
  auto* b = new QoTUiCvURGrd;
  b->grid = g;
  b->root = QoCvRootPath(path);
  b->load.label = "Load Region File ...";
  b->load.mode = 1;
  b->load.extensions = {".rl"};
  b->load.title = "Select Region Lists";
  b->load.directory = qouicov::Database(path, QO_UPLOCAL);
  b->load.change = URGrdFile;
  b->chosen.multiple = b->available.multiple = 1;
  b->chosen.change = b->available.change = URGrdSelect;
  b->available.doubleClick = URGrdToChosen;
  b->chosen.doubleClick = URGrdToAvailable;
  b->toChosen.label = "Add";        // icon 303
  b->toAvailable.label = "Remove";  // icon 304
  b->toChosen.change = URGrdToChosen;
  b->toAvailable.change = URGrdToAvailable;
  std::vector<std::string> names, dirs;
  if (QoTUiCvGridPanel* p = PanelOf(g, "Custom Regions")) {
    // Targets get an empty directory and files a non-empty one, "." if the path has no slash. That
    // difference is all that tells the two kinds apart from here on.
    for (const std::string& t : p->targets) names.push_back(t), dirs.emplace_back();
    for (const std::string& f : p->files) {
      std::string n = qouicov::NameOf(f);
      const size_t dot = n.find('.');
      if (dot != std::string::npos) n.resize(dot);
      const size_t s = f.rfind('/');
      names.push_back(n);
      dirs.push_back(s == std::string::npos ? "." : f.substr(0, s));
    }
  }
  URGrdRows(b, names, dirs);
  return qouipage::Record(b);
}
// The argument is a standalone tool's record, with the block in valueBlock, unlike the page
// handlers that go through qouipage::Block. The result goes into the grid page's panel; the
// definition changes only when the page itself is applied and CustomApply reads the panel.
QoWord URGrdApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiCvURGrd*>(a->valueBlock) : nullptr;
  QoTUiCvGridPanel* p = b ? PanelOf(b->grid, "Custom Regions") : nullptr;
  if (!p) return err = QO_CV_ERR_ARG, 0;
  p->files.clear();
  p->targets.clear();
  const std::vector<std::string> names = ChosenNames(b);
  for (size_t i = 0; i < names.size(); ++i) {
    // names and chosenPaths have the same length because URGrdRows sets both together. "north"
    // with "/data" becomes "/data/north.rl", and an empty directory puts the name among the
    // targets.
    if (b->chosenPaths[i].empty())
      p->targets.push_back(names[i]);
    else
      p->files.push_back(b->chosenPaths[i] + "/" + names[i] + ".rl");
  }
  // a new region set is a new grid whatever the resolution
  b->grid->gridChanged = 1;
  return 0;
}

const QoTUiLayout& URGrdLayout() {
  static const QoTUiLayout l = [] {
    using T = QoTUiCvURGrd;
    QoTUiLayout x;
    x.flags = 0x8002;
    x.bindings = {
        {QO_UI_FILE, 12941, 1, At(offsetof(T, load)), ""},
        {QO_UI_LIST, 12939, 1, At(offsetof(T, chosen)), ""},
        {QO_UI_LIST, 12940, 1, At(offsetof(T, available)), ""},
        {QO_UI_BUTTON, 13028, 1, At(offsetof(T, toChosen)), ""},
        {QO_UI_BUTTON, 13029, 1, At(offsetof(T, toAvailable)), ""},
    };
    return x;
  }();
  return l;
}

// ---- Point Definition
void ClassRows(QoTUiCvClass* b) {
  b->objects.rows.clear();
  b->rows.clear();
  const int32_t i = b->cls.selected;
  const std::string cls = i >= 0 && static_cast<size_t>(i) < b->cls.items.size()
                              ? b->cls.items[static_cast<size_t>(i)].text
                              : "";
  const bool required = i >= 0 && static_cast<size_t>(i) < b->seedRequired.size() &&
                        b->seedRequired[static_cast<size_t>(i)];
  b->required.text = required ? "Instance Selection Required" : "Instance Selection Optional";
  b->required.state.refresh = 1;
  // every object of the class anywhere below the root, depth first
  std::vector<std::string> found;
  QoUiCvWalkObjects(b->root, [&](const std::string& p, const char* c) {
    if (cls != c) return;
    QoErr ve = 0;
    // The object is listed only if this message is answered without an error and with a nonzero
    // value.
    const QoWord ok = ExecFirst(p.c_str(), QO_UPLOCAL, "ValidGridObject", 0, ve);
    if (!ve && ok) found.push_back(p);
  });
  for (const std::string& p : found) {
    QoErr e = 0;
    QoTUiListItem r;
    r.columns = {qouicov::NameOf(p)};
    const QoWord obj = QoUtGetInstData(p.c_str(), e);
    // The grid's seed is preselected only while its own class is the one on view, so switching to
    // another class starts with no selection.
    r.selected = b->grid && obj && obj == b->grid->seed && b->grid->ptDefnClass == cls;
    b->objects.rows.push_back(r);
    b->rows.push_back(obj);
  }
  b->lastSelected = -1;
  for (size_t k = 0; k < b->objects.rows.size(); ++k)
    if (b->objects.rows[k].selected) b->lastSelected = static_cast<int32_t>(k);
  // current counts from 1, with 0 for no row: a selected index of 2 gives 3, and lastSelected of
  // -1 gives 0.
  b->objects.current = b->lastSelected + 1;
  b->objects.state.refresh = 1;
  b->objects.rebuild = 1;
}

QoWord ClassInit(const char* path, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  QoTUiCvGrid* g = GridOfTool(arg);
  if (!path || !g) return err = QO_CV_ERR_ARG, 0;
  auto* b = new QoTUiCvClass;
  b->grid = g;
  b->path = path;
  b->root = QoCvRootPath(path);
  QoErr e = 0;
  QoTList* list = QoCvGetPtDefnClassList(e);
  std::vector<std::string> names;
  // seedRequired is filled in step with names, so the choice's index also selects the matching
  // flag.
  for (int32_t i = 0; list && i < list->count; ++i) {
    const auto* c = static_cast<const QoTCvPtDefnClass*>(list->entries[i]);
    names.emplace_back(c->name);
    b->seedRequired.push_back(c->seedRequired);
  }
  QoUiChoiceInit(&b->cls, names, 0);
  // The later loop wins: the first class is the fallback, "Target" replaces it if listed, and the
  // class already set on the grid page replaces both. This has to be settled before ClassRows,
  // which lists the objects of the selected class.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == "Target") b->cls.selected = static_cast<int32_t>(i);
  for (size_t i = 0; i < names.size(); ++i)
    if (!g->ptDefnClass.empty() && names[i] == g->ptDefnClass)
      b->cls.selected = static_cast<int32_t>(i);
  b->cls.change = QoUiCvClassChange;
  b->objects.change = QoUiCvClassRowChange;
  ClassRows(b);
  return qouipage::Record(b);
}
// A class that requires a seed is refused until a row is selected. For the others an empty
// selection is accepted, and ClassApply then stores a seed of 0.
QoWord ClassVerify(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* b = qouipage::Block<QoTUiCvClass>(arg);
  if (!b) return 0;
  const int32_t i = b->cls.selected;
  const bool required = i >= 0 && static_cast<size_t>(i) < b->seedRequired.size() &&
                        b->seedRequired[static_cast<size_t>(i)];
  bool any = false;
  for (const QoTUiListItem& r : b->objects.rows) any = any || r.selected;
  if (required && !any) return qouicov::Msg({"Instance selection required"});
  return 0;
}
// Writes into the grid page's block and not into the definition; GridApply later passes both
// values to QoCvSetPtDefnClass and QoCvSetSeed. The seed is cleared first, so a selection that was
// removed does not leave the former object behind. If several rows were selected, the last would
// count.
QoWord ClassApply(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTUiStandaloneArg*>(arg);
  auto* b = a ? static_cast<QoTUiCvClass*>(a->valueBlock) : nullptr;
  if (!b || !b->grid) return err = QO_CV_ERR_ARG, 0;
  const int32_t i = b->cls.selected;
  if (i >= 0 && static_cast<size_t>(i) < b->cls.items.size())
    b->grid->ptDefnClass = b->cls.items[static_cast<size_t>(i)].text;
  b->grid->seed = 0;
  for (size_t k = 0; k < b->objects.rows.size() && k < b->rows.size(); ++k)
    if (b->objects.rows[k].selected) b->grid->seed = b->rows[k];
  return 0;
}

const QoTUiLayout& ClassLayout() {
  static const QoTUiLayout l = [] {
    using T = QoTUiCvClass;
    QoTUiLayout x;
    x.flags = 0x8002;
    x.bindings = {
        {QO_UI_CHOICE, 12928, 1, At(offsetof(T, cls)), ""},
        {QO_UI_STATIC, 12930, 1, At(offsetof(T, required)), ""},
        {QO_UI_LIST, 12929, 1, At(offsetof(T, objects)), ""},
    };
    return x;
  }();
  return l;
}

constexpr char kHelpGrid[] = "<cov>Grid_Properties";
constexpr char kHelpRegions[] = "<cov>Defining_Coverage_Boundaries";
constexpr char kHelpPtDefn[] = "<cov>Point_Definition_Advanced_Feature";

using BasicGridRows = qouipage::PageRows<"BasicGrid">;
using GridCustomRegionsRows = qouipage::PageRows<"GridCustom Regions">;
using GridLatitudeBoundsRows = qouipage::PageRows<"GridLatitude Bounds">;
using GridLongitudeLineRows = qouipage::PageRows<"GridLongitude Line">;
using PointDefinitionRows = qouipage::PageRows<"Point Definition">;
using SpecifyRegionsRows = qouipage::PageRows<"Specify Regions">;
// The sub-panel rows are named "Grid" plus the class label, which is what SendPanel composes. A
// new class with fields of its own needs rows here under its exact label; without them it gets the
// empty panel from GridInit and shows no extra fields.
const QoTMethod kMethods[] = {
    BasicGridRows::Layout<GridLayout>(),
    BasicGridRows::Init(GridInit),
    BasicGridRows::Verify(GridVerify),
    BasicGridRows::Apply(GridApply),
    BasicGridRows::Free(GridFree),
    BasicGridRows::Help<kHelpGrid>(),
    GridLatitudeBoundsRows::Init(BoundsInit<false>),
    GridLatitudeBoundsRows::Row<"Set">(BoundsSet<false>),
    GridLatitudeBoundsRows::Row<"Unset">(BoundsUnset),
    GridLatitudeBoundsRows::Apply(BoundsApply<false>),
    GridLatitudeBoundsRows::Verify(BoundsVerify),
    GridLatitudeBoundsRows::Free(BoundsFree<false>),
    GridLongitudeLineRows::Init(BoundsInit<true>),
    GridLongitudeLineRows::Row<"Set">(BoundsSet<true>),
    GridLongitudeLineRows::Row<"Unset">(BoundsUnset),
    GridLongitudeLineRows::Apply(BoundsApply<true>),
    GridLongitudeLineRows::Verify(BoundsVerify),
    GridLongitudeLineRows::Free(BoundsFree<true>),
    GridCustomRegionsRows::Init(CustomInit),
    GridCustomRegionsRows::Row<"Set">(CustomSet),
    GridCustomRegionsRows::Row<"Unset">(CustomUnset),
    GridCustomRegionsRows::Apply(CustomApply),
    GridCustomRegionsRows::Free(PanelFree),
    SpecifyRegionsRows::Layout<URGrdLayout>(),
    SpecifyRegionsRows::Init(URGrdInit),
    SpecifyRegionsRows::Apply(URGrdApply),
    SpecifyRegionsRows::Free<QoTUiCvURGrd>(),
    SpecifyRegionsRows::Help<kHelpRegions>(),
    PointDefinitionRows::Layout<ClassLayout>(),
    PointDefinitionRows::Init(ClassInit),
    PointDefinitionRows::Verify(ClassVerify),
    PointDefinitionRows::Apply(ClassApply),
    PointDefinitionRows::Free<QoTUiCvClass>(),
    PointDefinitionRows::Help<kHelpPtDefn>(),
};

}  // namespace

// The old class is unset before the new one is set, because the two latitude classes share their
// fields and a later unset would hide what was just shown. current is replaced in between: the set
// handler reads the new panel. If the class is unchanged, its fields are just set again.
int32_t QoUiCvGridClassChange(void* block) {
  auto* b = static_cast<QoTUiCvGrid*>(block);
  if (!b) return 0;
  const std::string label = ChosenLabel(b);
  QoErr e = 0;
  if (b->current && b->current->label != label) SendPanel(b, "UiUnset", b->current->label, e);
  b->current = PanelOf(b, label);
  SendPanel(b, "UiSet", label, e);
  return 0;
}

// Converts the shown value so that it keeps describing the same angle. With a radius of 6378137, 2
// degrees becomes a distance of about 222639 or an area of about 4.96e10, the square of that
// distance.
int32_t QoUiCvGridUnitChange(void* block) {
  auto* b = static_cast<QoTUiCvGrid*>(block);
  if (!b) return 0;
  const int32_t to = b->unit.selected, from = b->previousUnit;
  const double R = b->radius;
  double v = b->resolution.value;
  // Without a change of unit the value is left exactly as typed.
  if (to == from) return 0;
  if (to == kLatLon)
    v = from == kAreaUnit ? std::sqrt(v) / R : v / R;
  else if (to == kAreaUnit)
    v = from == kLatLon ? (R * v) * (R * v) : v * v;
  else
    v = from == kLatLon ? R * v : std::sqrt(v);
  // The value is already computed under the old unit; now the limits, the value and previousUnit
  // change together. ResolutionRadians depends on previousUnit matching the value.
  ResolutionField(b, to);
  b->resolution.value = v;
  b->previousUnit = to;
  return 0;
}

// Collects the new chosen list in full and lets URGrdRows derive the available one from it, so a
// removed target reappears there without being added by hand. Rows that stay chosen keep their
// order and directories.
int32_t QoUiCvURGrdMove(QoTUiCvURGrd* b, bool toChosen) {
  if (!b) return 0;
  std::vector<std::string> names, dirs;
  for (size_t i = 0; i < b->chosen.rows.size(); ++i) {
    const QoTUiListItem& r = b->chosen.rows[i];
    if (!toChosen && r.selected) continue;  // back to the available list (a file is simply dropped)
    names.push_back(r.columns.empty() ? "" : r.columns[0]);
    dirs.push_back(i < b->chosenPaths.size() ? b->chosenPaths[i] : "");
  }
  // Added rows go to the end, with an empty directory since the available list contains only area
  // targets.
  if (toChosen)
    for (const QoTUiListItem& r : b->available.rows)
      if (r.selected && !r.columns.empty()) names.push_back(r.columns[0]), dirs.emplace_back();
  URGrdRows(b, names, dirs);
  return 0;
}

// Selections made for the former class are dropped; ClassRows selects a row again only if it is
// the grid's current seed.
int32_t QoUiCvClassChange(void* block) {
  if (auto* b = static_cast<QoTUiCvClass*>(block)) ClassRows(b);
  return 0;
}

int32_t QoUiCvClassRowChange(void* block) {
  auto* b = static_cast<QoTUiCvClass*>(block);
  if (!b) return 0;
  // If several rows are marked, the last one counts as the clicked row.
  int32_t now = -1;
  for (size_t k = 0; k < b->objects.rows.size(); ++k)
    if (b->objects.rows[k].selected) now = static_cast<int32_t>(k);
  // a click on the row already chosen clears the choice
  if (now >= 0 && now == b->lastSelected) {
    b->objects.rows[static_cast<size_t>(now)].selected = 0;
    now = -1;
  }
  // Remembered for the next click. After a cleared choice this is -1, so clicking the same row
  // again selects it.
  b->lastSelected = now;
  b->objects.current = now + 1;
  b->objects.state.refresh = 1;
  return 0;
}

// count may be null; the table is a constant array that callers must not free.
const QoTMethod* QoUiCvGridPageMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

void QoUiCvWalkObjects(const std::string& path,
                       const std::function<void(const std::string&, const char*)>& fn) {
  QoErr e = 0;
  int32_t nc = 0;
  char** classes = QoUtGetChildClassNames(path.c_str(), &nc, e);
  for (int32_t c = 0; classes && c < nc; ++c) {
    // Paths alternate class and name: below "/A" an object "Lake" of class AreaTarget is
    // "/A/AreaTarget/Lake".
    const std::string slot = path + "/" + classes[c];
    int32_t ni = 0;
    QoErr ce = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &ni, ce);
    for (int32_t i = 0; names && i < ni; ++i) {
      const std::string p = slot + "/" + names[i];
      // The parent is reported before its children. The class name points into the list freed at
      // the end of this call, so a callback that wants to keep it must copy it.
      fn(p, classes[c]);
      QoUiCvWalkObjects(p, fn);
    }
    QoUtFreeNames(names, ni);
  }
  QoUtFreeNames(classes, nc);
}
