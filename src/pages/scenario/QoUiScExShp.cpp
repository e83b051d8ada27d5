// The scenario's Export GIS Shapefile page.
#include "pages/scenario/QoUiScExShp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "maps/shapefile/QoUtShapefile.h"
#include "objects/antenna/QoAntenna.h"
#include "objects/vehicles/QoVehicle.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "pages/scenario/QoUiScToolPage.h"

namespace {

// Lists the scenario's objects that can be exported, lets the user pick a geometry kind and rows,
// and writes one shapefile set from them. InitH gathers the objects into nodes, with one list row
// per node whose user word is the node's index; the kind callback then enables the matching rows.
// On apply, each selected row adds its geometry to a Shapes list, which goes to the set writer in
// one call, followed by the coordinate system file. Nodes and rows must keep their pairing for the
// life of the page, because both the kind callback and the apply reach a node through that index.
constexpr double kDeg = 180.0 / M_PI;
// Indexed by the radio's value, so the order has to match the labels "Points|Polygons|Polylines".
// Both readers clamp the value to 0-2 before using it.
constexpr int32_t kKindType[3] = {QO_SHAPE_POINT, QO_SHAPE_POLYGON, QO_SHAPE_POLYLINE};

// Copies the chooser's result into the page's folder and name, the two fields the apply builds the
// output path from.
int32_t FileChosen(void* block) {
  auto* b = static_cast<QoTUiShpScenExport*>(block);
  if (!b) return 0;
  qoscpage::TakeChosen(b->browse, b->directory, b->fileName);
  return 0;
}

const QoTUiLayout& Layout() {
  // Built on the first call and shared by later ones. The bindings hold offsets into the block, so
  // a bound field has to be a direct member of it. The radio takes three controls from number 1,
  // which is why the list starts at 4.
  static const QoTUiLayout l = qouipage::StandaloneLayout({
      {QO_UI_RADIO, 1, 3, qouipage::At(offsetof(QoTUiShpScenExport, kind)),
       "Points|Polygons|Polylines"},
      {QO_UI_LIST, 4, 1, qouipage::At(offsetof(QoTUiShpScenExport, objects)), ""},
      {QO_UI_STATIC, 5, 1, qouipage::At(offsetof(QoTUiShpScenExport, label)), ""},
      {QO_UI_EDIT, 6, 1, qouipage::At(offsetof(QoTUiShpScenExport, fileName)), ""},
      {QO_UI_FILE, 7, 1, qouipage::At(offsetof(QoTUiShpScenExport, browse)), ""},
  });
  return l;
}

// Adds a node only for an object that handles GetShapeType and answers it without error; others
// are dropped silently and never get a row.
void AddNode(QoTUiShpScenExport* b, const std::string& path, const char* cls) {
  QoErr e = 0;
  if (QoUtHasHandler(path.c_str(), QO_LOCAL, "GetShapeType", e) != 1) return;
  QoTUiShpNode n;
  n.path = path;
  // The part after the last slash; for a path without one, npos + 1 wraps to 0 and the whole path
  // becomes the name.
  n.name = path.substr(path.find_last_of('/') + 1);
  n.className = cls;
  n.data = QoUtGetInstData(path.c_str(), e);
  // Cleared so that a failed instance data lookup is not taken for a failure of the shape type
  // query below.
  e = 0;
  // the answer points at the type
  const auto* type =
      reinterpret_cast<const int32_t*>(ExecFirst(path.c_str(), QO_LOCAL, "GetShapeType", 0, e));
  if (e || !type) return;
  n.shapeType = *type;
  b->nodes.push_back(std::move(n));
}

// Builds the page block in three steps that depend on each other: the nodes are collected, the
// rows are made from their indexes, and the kind callback then enables the rows for the initial
// radio value. The block is released by the page's Free row.
QoWord InitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiShpScenExport;
  b->scenario = path;
  QoErr e = 0;
  b->directory = qoscpage::Database(path);
  b->label.text = "Shapefile:";
  b->fileName.valueKind = QO_UI_EDIT_TEXT;
  b->browse.label = "...";
  b->browse.mode = 0;
  b->browse.extensions = {".shp"};
  b->browse.directory = b->directory;
  b->browse.change = FileChosen;
  b->kind.change = QoUiScExShpKind;
  b->objects.multiple = 1;
  // every object of the classes under the scenario, then its transmitters and receivers
  int32_t nc = 0;
  e = 0;
  char** classes = QoUtGetChildClassNames(path, &nc, e);
  for (int32_t c = 0; classes && c < nc; ++c) {
    const std::string slot = std::string(path) + "/" + classes[c];
    int32_t ni = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &ni, e);
    for (int32_t i = 0; names && i < ni; ++i) {
      const std::string obj = slot + "/" + names[i];
      AddNode(b, obj, classes[c]);
      // Transmitters and receivers are looked for only directly under an object. For an object at
      // /Scenario/S/Facility/F this lists /Scenario/S/Facility/F/Transmitter and then /Receiver,
      // using a separate error code so that a missing class does not disturb the outer loops.
      for (const char* sub : {"Transmitter", "Receiver"}) {
        int32_t ns = 0;
        QoErr se = 0;
        char** subs = QoUtGetInstNames((obj + "/" + sub).c_str(), &ns, se);
        for (int32_t k = 0; subs && k < ns; ++k) AddNode(b, obj + "/" + sub + "/" + subs[k], sub);
        QoUtFreeNames(subs, ns);
      }
    }
    QoUtFreeNames(names, ni);
  }
  QoUtFreeNames(classes, nc);
  // Rows are made once the node vector is complete, so row i refers to node i. The index is stored
  // rather than a pointer, which growth of the vector could have invalidated.
  for (size_t i = 0; i < b->nodes.size(); ++i) {
    QoTUiListItem row;
    row.columns = {b->nodes[i].name, b->nodes[i].className};
    row.user = static_cast<QoWord>(i);
    b->objects.rows.push_back(std::move(row));
  }
  // Needs the rows in place: it walks them to set each node's enabled flag.
  QoUiScExShpKind(b);
  return qoscpage::NewPage(b);
}

constexpr char kHelp[] = "Export_Shapefile_Tool";

using ExportGISShapefileRows = qouipage::PageRows<"Export GIS Shapefile">;
const QoTMethod kMethods[] = {
    ExportGISShapefileRows::Layout(qoscpage::LayoutH<Layout>),
    ExportGISShapefileRows::Init(InitH),
    ExportGISShapefileRows::Apply(qoscpage::ApplyOrKeepH<QoTUiShpScenExport, QoUiScExShpApply, 0>),
    ExportGISShapefileRows::Free(qoscpage::FreeH<QoTUiShpScenExport>),
    ExportGISShapefileRows::Help(qoscpage::HelpH<kHelp>),
};

// One shape of the set: the name cut at 16 and blank-padded, the points (owned) and the box.
struct Shapes {
  QoTList* list = nullptr;
  // The list owns its shapes. Its delete function frees a shape's point list before the shape
  // itself, since the pointer to the points lives inside the shape.
  explicit Shapes(QoErr& err) {
    list = QoUtListCreate(
        [](void* p, QoErr& e) {
          auto* s = static_cast<QoTUtShape*>(p);
          QoUtListDelete(s->points, e);
          QoMMemFree(s, e);
        },
        nullptr, QO_LIST_APPEND, err);
  }
  ~Shapes() {
    QoErr e = 0;
    QoUtListDelete(list, e);
  }
  // points: {lat, lon, alt}; the box is taken in degrees, `scale` turning them into degrees
  void Add(const std::string& name, const std::vector<double>& lla, double scale) {
    // Stores the coordinates exactly as passed and applies the scale only to the box. A longitude
    // of 0.5 rad with scale kDeg stays 0.5 in the point but counts as about 28.65 in xmin and
    // xmax. Longitude is x and latitude is y; altitude has no part in the box.
    QoErr e = 0;
    auto* s = QoMMemNew<QoTUtShape>(e);
    if (!s) return;
    // The name field is blank-filled and carries no terminating zero, so readers must go by its
    // size.
    std::memset(s->name, ' ', sizeof s->name);
    std::memcpy(s->name, name.data(), std::min(name.size(), sizeof s->name));
    s->points =
        QoUtListCreate([](void* p, QoErr& er) { QoMMemFree(p, er); }, nullptr, QO_LIST_APPEND, e);
    // An inverted box: the first point sets both the minimum and the maximum. A shape without
    // points would keep the infinities, so the callers here pass at least one point.
    s->xmin = s->ymin = HUGE_VAL;
    s->xmax = s->ymax = -HUGE_VAL;
    // Takes whole triples only; with 7 values, k = 0 and k = 3 are used and the seventh is left
    // out.
    for (size_t k = 0; s->points && k + 2 < lla.size(); k += 3) {
      auto* p = QoMMemNew<QoTUtShapePoint>(e);
      if (!p) break;
      p->lat = lla[k], p->lon = lla[k + 1], p->alt = lla[k + 2];
      QoUtListAddEntry(p, s->points, e);
      ++s->count;
      s->xmin = std::min(s->xmin, p->lon * scale), s->xmax = std::max(s->xmax, p->lon * scale);
      s->ymin = std::min(s->ymin, p->lat * scale), s->ymax = std::max(s->ymax, p->lat * scale);
    }
    // From here on the list owns the shape and its points.
    QoUtListAddEntry(s, list, e);
  }
};

// Adds a one-point shape. Latitude and longitude are turned into degrees before they are stored,
// hence the scale of 1.0; the polygon and polyline paths store radians and pass kDeg instead. An
// object without a position adds nothing.
void Points(const QoTUiShpNode& n, Shapes& shapes) {
  QoErr e = 0;
  const auto* lla =
      reinterpret_cast<const double*>(ExecFirst(n.path.c_str(), QO_LOCAL, "Position", 0, e));
  if (!lla || e) return;
  shapes.Add(n.name, {lla[0] * kDeg, lla[1] * kDeg, lla[2]}, 1.0);
}

// A transmitter's or receiver's antenna contours as they lie on its central body: one shape
// per contour, the first named after the object, the next ones "%s%d" from 1.
void Contours(const QoTUiShpNode& n, Shapes& shapes) {
  QoErr e = 0;
  auto** slot =
      reinterpret_cast<QoTAntGfx**>(ExecFirst(n.path.c_str(), QO_LOCAL, "GetAntGfx", 0, e));
  // The handler answers the address of a pointer, so there are two levels to test: the slot itself
  // and the graphics record it points to.
  const QoTAntGfx* g = !e && slot ? *slot : nullptr;
  if (!g || !g->projLines || !g->body) return;
  std::vector<double> lla;
  int32_t made = 0;
  for (int32_t i = 0; i < g->projLines->count; ++i) {
    const auto* l = static_cast<const QoTAntProjLine*>(g->projLines->entries[i]);
    // Empty contours are passed over without advancing the counter, so the names have no gaps: for
    // T with its second of three contours empty, the shapes are T and T1.
    if (!l || l->n < 1 || !l->points) continue;
    // The buffer is reused between contours. Resizing to the exact count also shrinks it, so
    // points of a longer previous contour do not leak into this shape.
    lla.resize(3 * size_t(l->n));
    for (int32_t k = 0; k < l->n; ++k)
      QoAsCb1PtCartToLLA(g->body, l->points + 3 * k, nullptr, lla.data() + 3 * k, nullptr, e);
    shapes.Add(made == 0 ? n.name : n.name + std::to_string(made), lla, kDeg);
    ++made;
  }
}

// Splits on the path: transmitters and receivers export their antenna contours, other objects
// their boundary.
void Polygon(const QoTUiShpNode& n, Shapes& shapes) {
  if (n.path.find("Transmitter") != std::string::npos ||
      n.path.find("Receiver") != std::string::npos) {
    Contours(n, shapes);
    return;
  }
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(n.path.c_str(), QO_LOCAL, "GetBoundary", 0, e));
  if (!list) return;
  std::vector<double> lla;
  // The points are copied out before the list is deleted, because this function disposes of the
  // boundary list it was answered.
  for (int32_t k = 0; k < list->count; ++k) {
    const auto* p = static_cast<const double*>(list->entries[k]);
    lla.insert(lla.end(), p, p + 3);
  }
  QoUtListDelete(list, e);
  if (!lla.empty()) shapes.Add(n.name, lla, kDeg);
}

// Converts the whole ephemeris from Cartesian positions to latitude, longitude and altitude on its
// central body, one vertex per state. Unlike the boundary list, the ephemeris is only read and
// stays with the vehicle.
void Polyline(const QoTUiShpNode& n, Shapes& shapes) {
  QoErr e = 0;
  const auto* ephem =
      reinterpret_cast<const QoTVeEphem*>(ExecFirst(n.path.c_str(), QO_LOCAL, "StateData", 0, e));
  if (!ephem || e || ephem->count < 1 || !ephem->positions || !ephem->cb) return;
  std::vector<double> lla(3 * static_cast<size_t>(ephem->count));
  for (int32_t k = 0; k < ephem->count; ++k)
    QoAsCb1PtCartToLLA(ephem->cb, ephem->positions + 3 * k, nullptr, lla.data() + 3 * k, nullptr,
                       e);
  shapes.Add(n.name, lla, kDeg);
}

}  // namespace

// Asks for the central body through the object and its parents first and falls back to the
// ephemeris of the object or of an ancestor. Answers an empty string for a null path or when
// nothing along the path names a body.
std::string qoscpage::BodyName(const char* path) {
  QoErr e = 0;
  const auto* cb =
      path
          ? reinterpret_cast<const QoTAsCentBody*>(ExecFirst(path, QO_UPLOCAL, "CentralBody", 0, e))
          : nullptr;
  if (!e && cb && cb->Name) return cb->Name;
  // a vehicle (or a sensor on one) answers by its path's body
  for (std::string p = path ? path : ""; !p.empty();) {
    e = 0;
    const auto* ephem =
        reinterpret_cast<const QoTVeEphem*>(ExecFirst(p.c_str(), QO_LOCAL, "StateData", 0, e));
    if (!e && ephem && ephem->cb && ephem->cb->Name) return ephem->cb->Name;
    // Drops one class and name pair per pass: /Scenario/S/Satellite/A/Sensor/B becomes
    // /Scenario/S/Satellite/A, then /Scenario/S, then empty. The test for 0 keeps name - 1 from
    // wrapping. The path gets shorter each time, so the loop ends.
    const size_t name = p.rfind('/'), cls = name == std::string::npos || name == 0
                                                ? std::string::npos
                                                : p.rfind('/', name - 1);
    p = cls == std::string::npos ? "" : p.substr(0, cls);
  }
  return "";
}

const QoTMethod* QoUiScExShpMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

// Runs when the radio changes and once from InitH. It compares each node's shape type with the
// chosen kind, updates both node and row, and marks the list for refresh. The changed mark is set
// on each row, since any of them may have switched state.
int32_t QoUiScExShpKind(void* block) {
  auto* b = static_cast<QoTUiShpScenExport*>(block);
  if (!b) return 0;
  const int32_t type = kKindType[std::clamp(b->kind.value, 0, 2)];
  for (QoTUiListItem& row : b->objects.rows) {
    QoTUiShpNode& n = b->nodes[static_cast<size_t>(row.user)];
    n.enabled = n.shapeType == type;
    if (!n.enabled) row.selected = 0;  // a disabled row cannot stay selected
    row.changed = 1;
  }
  b->objects.state.refresh = 1;
  return 0;
}

// Collects, writes, then clears the selection, in that order, so that each early return leaves the
// user's selection as it was.
int32_t QoUiScExShpApply(QoTUiShpScenExport* b) {
  if (!b) return -1;
  if (b->fileName.text.empty()) {
    QoUiWndInfo({"Error!  Name of Shapefile must be specified."});
    return -1;
  }
  const std::string out = qoscpage::TypedPath(b->directory, b->fileName.text);
  const int32_t kind = std::clamp(b->kind.value, 0, 2);
  const int32_t type = kKindType[kind];
  QoErr e = 0;
  Shapes shapes(e);
  // Pointers into the row vector, valid because no row is added or removed before they are used
  // below.
  std::vector<QoTUiListItem*> used;
  std::string body;  // the one central body of the shapes, "" for none, "*" for several
  for (QoTUiListItem& row : b->objects.rows) {
    const QoTUiShpNode& n = b->nodes[static_cast<size_t>(row.user)];
    // The shape type is checked again here rather than relying on the enabled flag, because one
    // shapefile set holds a single shape type.
    if (!row.selected || n.shapeType != type) continue;
    if (kind == 0)
      Points(n, shapes);
    else if (kind == 1)
      Polygon(n, shapes);
    else
      Polyline(n, shapes);
    used.push_back(&row);
    const std::string own = qoscpage::BodyName(n.path.c_str());
    // Folds the body names into one: Earth, Earth, Moon gives Earth, Earth, then "*". Once it is
    // "*" it stays so, since no body name equals it.
    body = body.empty() || body == own ? own : "*";
  }
  // Reached with nothing selected as well as with selected objects that had no geometry to give.
  if (!shapes.list || shapes.list->count == 0) {
    QoUiWndInfo({"Error!  No data associated with object.", "Files not written."});
    return -1;
  }
  int32_t status = -1;
  QoTUtShapefileCall call{type, &status};
  const int32_t r = QoUtShapefileWrite(shapes.list, out.c_str(), &call);
  if (r != QO_SHP_OK) {
    // the tool stays open with its selection, to be tried again elsewhere
    static const char* const kWhy[] = {
        "", "there is no shape to write", "the shape type is not written",
        "a file cannot be created - check the folder and its permissions",
        "a file could not be written completely"};
    QoUiWndInfo({"Error!  The shapefile " + out + " was not written:",
                 r >= 1 && r <= 4 ? kWhy[r] : "unknown failure", "Files not written."});
    return r;
  }
  for (QoTUiListItem* row : used) {
    row->selected = 0;
    row->changed = 1;
  }
  // Only a successful write gets here; the rows just written are shown deselected.
  b->objects.state.refresh = 1;
  // A failed coordinate system file is reported but does not change the answer, as the shapefile
  // itself has been written. The positive value is an errno code, which strerror turns into text.
  if (const int pe = QoUtShapefileWritePrj(out, body); pe > 0)
    QoUiWndInfo(
        {"The shapefile " + out + " was written,",
         "but its coordinate system file (.prj) could not be: " + std::string(std::strerror(pe))});
  return r;
}
