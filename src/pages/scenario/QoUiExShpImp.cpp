// The Import GIS Shapefile page.
#include "pages/scenario/QoUiExShpImp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/QoDbVersnOps.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "pages/scenario/QoUiScImport.h"
#include "pages/scenario/QoUiScToolPage.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"

namespace px = pyx::platform;

namespace {

// Turns the records of a shapefile into facilities, targets or area targets of a scenario.
// Choosing a file or another kind of object runs QoUiShapeOpen, which checks the shape type, reads
// the set into the page's store and rebuilds the record list. The list has one row for each record
// in store order, and QoUiShapeImport relies on that to get from a selected row to its record.
// Import creates the objects, then the optional constellation and region file, and finally
// rebuilds the list. Coordinates stay in degrees in the store and become radians on their way to
// the objects.
constexpr double kRad = M_PI / 180.0;
constexpr size_t kSelectAllLimit = 2000;

// The chosen file is read at once, so TakeChosen has to store its folder and name first:
// QoUiShapeOpen builds its paths from those two.
int32_t FileChosen(void* block) {
  auto* b = static_cast<QoTUiShpImport*>(block);
  if (!b) return 0;
  qoscpage::TakeChosen(b->browse, b->directory, b->fileName);
  return QoUiShapeOpen(b);
}

int32_t RegionChosen(void* block) {
  auto* b = static_cast<QoTUiShpImport*>(block);
  if (!b) return 0;
  qoscpage::TakeChosen(b->regionBrowse, b->regionDirectory, b->regionName);
  return 0;
}

void Enable(QoTUiWidgetState& s, bool on) {
  s.disabled = on ? 0 : 1;
  s.refresh = 1;
}

const QoTUiLayout& Layout() {
  static const QoTUiLayout l = qouipage::StandaloneLayout({
      {QO_UI_STATIC, 1, 1, qouipage::At(offsetof(QoTUiShpImport, label)), ""},
      {QO_UI_EDIT, 2, 1, qouipage::At(offsetof(QoTUiShpImport, fileName)), ""},
      {QO_UI_FILE, 3, 1, qouipage::At(offsetof(QoTUiShpImport, browse)), ""},
      {QO_UI_CHOICE, 4, 1, qouipage::At(offsetof(QoTUiShpImport, importAs)), "Import As:"},
      {QO_UI_CHOICE, 5, 1, qouipage::At(offsetof(QoTUiShpImport, nameField)), "Name Field:"},
      {QO_UI_LIST, 6, 1, qouipage::At(offsetof(QoTUiShpImport, records)), ""},
      {QO_UI_CHECK, 7, 1, qouipage::At(offsetof(QoTUiShpImport, createConst)),
       "Create Constellation"},
      {QO_UI_CHECK, 8, 1, qouipage::At(offsetof(QoTUiShpImport, writeRegion)), "Write Region File"},
      {QO_UI_EDIT, 9, 1, qouipage::At(offsetof(QoTUiShpImport, regionName)), ""},
      {QO_UI_FILE, 10, 1, qouipage::At(offsetof(QoTUiShpImport, regionBrowse)), ""},
      {QO_UI_BUTTON, 11, 1, qouipage::At(offsetof(QoTUiShpImport, selectAll)), ""},
      {QO_UI_BUTTON, 12, 1, qouipage::At(offsetof(QoTUiShpImport, deselectAll)), ""},
  });
  return l;
}

QoWord InitH(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  auto* b = new QoTUiShpImport;
  b->scenario = path;
  b->directory = b->regionDirectory = qoscpage::Database(path);
  b->label.text = "Shapefile:";
  b->fileName.valueKind = b->regionName.valueKind = QO_UI_EDIT_TEXT;
  b->fileName.name = "Shapefile";
  b->regionName.name = "Region File";
  b->browse.label = b->regionBrowse.label = "...";
  b->browse.extensions = {".shp"};
  b->regionBrowse.extensions = {".rl"};
  b->regionBrowse.mode = 0;
  b->browse.directory = b->directory;
  b->regionBrowse.directory = b->regionDirectory;
  b->browse.change = FileChosen;
  b->regionBrowse.change = RegionChosen;
  // The order has to match the QO_SHPIMP values, since the selected index is used as the kind.
  QoUiChoiceInit(&b->importAs, {"Facility", "Target", "Area Target"}, 0);
  b->importAs.change = QoUiShapeOpen;
  // A single blank name fills the choice until a file supplies its field names.
  QoUiChoiceInit(&b->nameField, {std::string(15, ' ')}, 0);
  b->nameField.change = QoUiShapeRefill;
  b->records.multiple = 1;
  b->selectAll.label = "Select All";
  b->selectAll.change = QoUiShapeSelectAll;
  b->deselectAll.label = "Deselect All";
  b->deselectAll.change = QoUiShapeDeselectAll;
  // No file name is set yet, so this call stops after disabling the three region controls, which
  // go with area targets.
  QoUiShapeOpen(b);
  return qoscpage::NewPage(b);
}

constexpr char kHelp[] = "Importing_GIS_Shapefiles";

using ImportGISShapefileRows = qouipage::PageRows<"Import GIS Shapefile">;
const QoTMethod kMethods[] = {
    ImportGISShapefileRows::Layout(qoscpage::LayoutH<Layout>),
    ImportGISShapefileRows::Init(InitH),
    ImportGISShapefileRows::Apply(qoscpage::ApplyH<QoTUiShpImport, QoUiShapeImport>),
    ImportGISShapefileRows::Free(qoscpage::FreeH<QoTUiShpImport>),
    ImportGISShapefileRows::Help(qoscpage::HelpH<kHelp>),
};

// A name from a record's value: leading blanks and trailing white space dropped, then made
// a safe object name.
std::string BaseName(const std::string& value) {
  // "  Main St \r\n" gives "Main St" before the name conversion; a value of blanks alone gives an
  // empty string.
  size_t first = value.find_first_not_of(' ');
  size_t last = value.find_last_not_of(" \t\r\n\v\f");
  return QoUiImportObjectName(first == std::string::npos ? std::string()
                                                         : value.substr(first, last - first + 1));
}

// Takes at most the first five fields, one line for each, as in "NAME:  Paris". A record must hold
// a value for every one of those fields.
std::string LongDescription(const QoTShapeStore& s, const QoTShapeRecord& r) {
  std::string d;
  for (int32_t f = 0; f < std::min<int32_t>(5, s.fieldCount); ++f)
    d += s.fieldNames[f] + ":  " + r.values[f] + "\r\n";
  return d;
}

// Sent to the object itself: a class without a description would hand it up to the scenario.
void SetLongDesc(const std::string& path, const std::string& text) {
  QoErr e = 0;
  ExecFirst(path.c_str(), QO_LOCAL, "SetLongDesc", reinterpret_cast<QoWord>(text.c_str()), e);
}

void DrawGfx(const std::string& path) {
  QoErr e = 0;
  ExecFirst(path.c_str(), QO_UPLOCAL, "DrawGfx", 0, e);
}

// A list of {lat, lon, alt} in radians, owning its points.
QoTList* PointList(const std::vector<double>& latLon, int32_t first, int32_t count, QoErr& err) {
  QoTList* l =
      QoUtListCreate([](void* p, QoErr& e) { QoMMemFree(p, e); }, nullptr, QO_LIST_APPEND, err);
  // Points lie as latitude, longitude pairs: with first 4 and k 1 the values come from elements 10
  // and 11. If an allocation fails, the loop ends and the list is shorter than asked.
  for (int32_t k = 0; l && k < count; ++k) {
    auto* p = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
    if (!p) break;
    // The third element is not written, so the altitude depends on QoMMemAlloc giving zeroed
    // memory.
    p[0] = latLon[2 * (first + k)] * kRad;
    p[1] = latLon[2 * (first + k) + 1] * kRad;
    QoUtListAddEntry(p, l, err);
  }
  return l;
}

}  // namespace

const QoTMethod* QoUiExShpImpMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

// Also the change handler of the Import As choice, so switching the kind runs the type check again
// and, when the list is rebuilt, drops the selection.
int32_t QoUiShapeOpen(void* block) {
  auto* b = static_cast<QoTUiShpImport*>(block);
  if (!b) return 0;
  const int32_t kind = b->importAs.selected;
  const bool area = kind == QO_SHPIMP_AREA;
  Enable(b->writeRegion.state, area);
  Enable(b->regionName.state, area);
  Enable(b->regionBrowse.state, area);
  if (b->fileName.text.empty()) return 0;
  const QoTShapePaths p = QoUtShapePaths(b->directory, b->fileName.text);
  int32_t type = 0;
  std::vector<std::string> lines;
  // A file whose type cannot be found leaves the store and the list as they were.
  if (!QoUtShapeFileType(p.shp, p.base, type, lines)) {
    QoUiWndInfo(lines);
    return 0;
  }
  // In the shapefile format 5 is a polygon, 1 a point and 8 a multipoint. A polygon file therefore
  // suits area targets and not facilities or targets.
  const bool suits = area ? type == 5 : (type == 1 || type == 8);
  if (suits) {
    // Cleared before the read, since QoUiShapeRefill lists nothing while the mark is set.
    b->store.invalid = false;
    QoUiShapeRead(b, p.shp, p.shx, p.dbf);
  } else {
    b->store = QoTShapeStore{};
    b->store.invalid = true;
    QoUiShapeRefill(b);
  }
  return 0;
}

bool QoUiShapeRead(QoTUiShpImport* b, const std::string& shp, const std::string& shx,
                   const std::string& dbf) {
  std::vector<std::string> lines;
  if (!QoUtShapeReadSet(shp, shx, dbf, b->store, lines)) {
    QoUiWndInfo(lines);
    return false;
  }
  std::vector<std::string> names = b->store.fieldNames;
  // A set without fields gets one blank entry in the choice; QoUiShapeRefill then shows an empty
  // text for records that have no value at that index.
  if (names.empty()) names = {std::string(15, ' ')};
  QoUiChoiceInit(&b->nameField, names, b->store.nameField);
  b->nameField.state.refresh = 1;
  QoUiShapeRefill(b);
  return true;
}

// The rows are new objects, so a refill also clears the selection. A field index outside a
// record's values gives an empty row rather than none, which keeps row i on record i.
int32_t QoUiShapeRefill(void* block) {
  auto* b = static_cast<QoTUiShpImport*>(block);
  if (!b) return 0;
  b->records.rows.clear();
  const int32_t field = b->nameField.selected;
  if (!b->store.invalid)
    for (const QoTShapeRecord& r : b->store.records) {
      QoTUiListItem row;
      row.columns = {field >= 0 && field < static_cast<int32_t>(r.values.size()) ? r.values[field]
                                                                                 : std::string()};
      b->records.rows.push_back(std::move(row));
    }
  b->records.rebuild = 1;
  b->records.state.refresh = 1;
  return 0;
}

int32_t QoUiShapeSelectAll(void* block) {
  auto* b = static_cast<QoTUiShpImport*>(block);
  if (!b) return 0;
  // A list of exactly 2000 rows is still selected here; from 2001 on the user is asked to do it by
  // hand.
  if (b->records.rows.size() > kSelectAllLimit) {
    QoUiWndInfo({"Since this list is so large it is much more efficient",
                 "to select all the items by selecting the first item and then",
                 "select the last item while holding the shift key down."});
  } else {
    for (QoTUiListItem& r : b->records.rows) r.selected = 1;
  }
  b->records.state.refresh = 1;
  return 0;
}

int32_t QoUiShapeDeselectAll(void* block) {
  auto* b = static_cast<QoTUiShpImport*>(block);
  if (!b) return 0;
  for (QoTUiListItem& r : b->records.rows) r.selected = 0;
  b->records.state.refresh = 1;
  return 0;
}

int32_t QoUiShapeImport(QoTUiShpImport* b) {
  if (!b) return 0;
  const int32_t kind = b->importAs.selected;
  static const char* const kClass[] = {"/Facility", "/Target", "/AreaTarget"};
  // The clamp keeps the index inside kClass: a kind of -1 would be taken as a facility.
  const std::string classPath = b->scenario + kClass[std::clamp(kind, 0, 2)];
  const int32_t field = b->nameField.selected;

  // the selected rows by name, byte-wise; equal names keep their record order
  std::vector<std::pair<std::string, size_t>> chosen;
  for (size_t i = 0; i < b->records.rows.size(); ++i) {
    QoTUiListItem& row = b->records.rows[i];
    if (!row.selected) continue;
    row.selected = 0;
    if (i >= b->store.records.size()) continue;
    const QoTShapeRecord& r = b->store.records[i];
    chosen.emplace_back(
        BaseName(field >= 0 && field < static_cast<int32_t>(r.values.size()) ? r.values[field]
                                                                             : ""),
        i);
  }
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  b->records.state.refresh = 1;
  if (chosen.empty()) return 0;

  QoErr err = 0;
  QoTList* made = QoUiImportObjectList(err);
  std::vector<std::string> madeNames;
  const bool region = kind == QO_SHPIMP_AREA && b->writeRegion.value && !b->regionName.text.empty();
  std::string regionText;
  std::string regionPath;
  if (region) {
    regionPath = (b->regionDirectory.empty() ? std::string() : b->regionDirectory + "/") +
                 b->regionName.text;
    // The memory stream's buffer is complete once the stream is closed, and open_memstream leaves
    // freeing it to the caller.
    char* buf = nullptr;
    size_t len = 0;
    if (FILE* m = open_memstream(&buf, &len)) {
      QoErr ve = 0;
      QoDbVersionWrite(m, ve);
      std::fclose(m);
      regionText.assign(buf, len);
      std::free(buf);
    }
    regionText += "Begin RegionList\n";
  }

  // Notes a new object twice: its instance data for the constellation and the finishing call, and
  // the last part of its path for the descriptions and the region file.
  auto made1 = [&](const std::string& path) {
    QoErr e = 0;
    QoUtListAddEntry(reinterpret_cast<void*>(QoUtGetInstData(path.c_str(), e)), made, e);
    madeNames.push_back(path.substr(path.find_last_of('/') + 1));
  };
  for (const auto& [base, index] : chosen) {
    const QoTShapeRecord& r = b->store.records[index];
    const std::string desc = LongDescription(b->store, r);
    if (r.shapeType == 5 && kind == QO_SHPIMP_AREA) {
      // Each part of a polygon becomes an area target of its own, all parts being offered under
      // the same base name; a record with three parts can give three objects.
      for (int32_t part = 0; part < r.partCount; ++part) {
        QoErr e = 0;
        QoTList* pts = PointList(r.points, r.partStarts[part], r.partSizes[part], e);
        const std::string path = QoUiImportCreate(classPath, base, e);
        if (path.empty()) {
          QoUtListDelete(pts, e);
          continue;
        }
        QoErr se = 0;
        ExecFirst(path.c_str(), QO_LOCAL, "SetBoundary", reinterpret_cast<QoWord>(pts), se);
        // Freed before the result is looked at, so neither way out leaks the points.
        QoUtListDelete(pts, e);
        if (se) {
          // a boundary the area target refuses (fewer than three points) leaves no object
          QoUtMsgPost(QO_MSG_ERROR, 1, 0, se, nullptr, 0,
                      "Part %d of record %d has %d points, too few for the boundary of %s; it is "
                      "not imported",
                      part + 1, r.fileRecord + 1, r.partSizes[part], path.c_str());
          QoUtUnloadInst(path.c_str(), e);
          continue;
        }
        QoWord data = QoUtGetInstData(path.c_str(), e);
        ExecFirst(path.c_str(), QO_LOCAL, "BuildAreaDefinition", 0, e);
        ExecFirst(path.c_str(), QO_LOCAL, "SetPos", data, e);
        DrawGfx(path);
        SetLongDesc(path, desc);
        made1(path);
        // Parts without an object were left by the continues above, so the region file lists just
        // the area targets made. madeNames.back() is the one made1 has just added.
        if (region) {
          regionText += "\n\tBegin Region\n\t\tRegionName " + madeNames.back() +
                        "\n\t\tBegin BoundaryPoints\n";
          for (int32_t k = 0; k < r.partSizes[part]; ++k) {
            char line[96];
            const int32_t at = r.partStarts[part] + k;
            // The region file takes the degrees as stored, latitude first, in exponent form: 48.5
            // and 2.25 give "4.850000e+01" and "2.250000e+00".
            std::snprintf(line, sizeof line, "\t\t\t%e\t%e\n", r.points[2 * at],
                          r.points[2 * at + 1]);
            regionText += line;
          }
          regionText += "\t\tEnd BoundaryPoints\n\tEnd Region\n";
        }
      }
    } else if ((r.shapeType == 1 || r.shapeType == 8) && kind != QO_SHPIMP_AREA) {
      // A multipoint gives one object for each of its points, with altitude 0.
      for (int32_t k = 0; k < r.pointCount; ++k) {
        QoErr e = 0;
        const std::string path = QoUiImportCreate(classPath, base, e);
        if (path.empty()) continue;
        double lla[3] = {r.points[2 * k] * kRad, r.points[2 * k + 1] * kRad, 0};
        ExecFirst(path.c_str(), QO_LOCAL, "SetPos", reinterpret_cast<QoWord>(lla), e);
        DrawGfx(path);
        SetLongDesc(path, desc);
        made1(path);
      }
    }
  }

  // Needs at least one object made; an empty constellation is not created.
  if (b->createConst.value && made->count > 0) {
    QoErr e = 0;
    const std::string path = QoUiImportCreate(b->scenario + "/Constellation", "Constellation", e);
    if (!path.empty()) {
      ExecFirst(path.c_str(), QO_UPLOCAL, "AddInstsToConst", reinterpret_cast<QoWord>(made), e);
      DrawGfx(path);
      std::string desc;
      for (const std::string& n : madeNames) desc += n + "\r\n";
      SetLongDesc(path, desc);
    }
  }
  if (region) {
    regionText += "\nEnd RegionList\n";
    // Reached even when no part became an object, in which case the file holds an empty
    // RegionList.
    if (px::saveFileAtomically(px::resolveForWrite(regionPath), regionText) != 0)
      QoUiWndInfo({"Error!  The region file could not be created.",
                   "Make sure directory can be written to.", regionPath});
  }
  const int32_t count = made->count;
  QoUiImportFinish(b->scenario, made);
  // Shallow, because the entries are the instance data of objects that now belong to the scenario.
  QoUtListDeleteShallow(made, err);
  QoUiShapeRefill(b);
  return count;
}
