// The Shapefiles extension and its object page.
#include "pages/scenario/QoUiShpExt.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "maps/shapefile/QoUtShapefile.h"
#include "objects/sensors/QoSnSwath.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiPageRecord.h"
#include "pages/QoUiWnd.h"
#include "pages/scenario/QoUiScToolPage.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

// The data word these handlers get is the pointer that NewH answered, so the cast must name the
// type QoShpExportNew makes.
QoTShpExport* Rec(QoWord data) { return reinterpret_cast<QoTShpExport*>(data); }

QoWord NewH(const char*, QoWord, QoWord, QoErr& err) {
  return reinterpret_cast<QoWord>(QoShpExportNew(err));
}

QoWord UnloadH(const char*, QoWord data, QoWord, QoErr& err) {
  QoShpExportFree(Rec(data), err);
  return 0;
}

void FreeParts(QoTList* parts) {
  QoErr e = 0;
  if (parts) QoUtListDelete(parts, e);  // its free function takes the parts with it
}

// Asks the object itself for its outline points, in the form rec->kind names, and has
// QoShpExportWrite turn them into files. The record must be filled before this runs;
// QoUiShpObjExportApply does that and then sends the method. The answer is the writer's code, 1
// when the files were written.
QoWord CreateShapefilesH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTShpExport* rec = Rec(data);
  if (!rec || !path) {
    err = QO_SHPX_NULL;
    return QO_SHPX_NULL;
  }
  QoErr e = 0;
  auto* parts = reinterpret_cast<QoTList*>(
      ExecFirst(path, QO_LOCAL, "LatLonPoints", reinterpret_cast<QoWord>(&rec->kind), e));
  std::string warning;
  const int32_t r = QoShpExportWrite(rec, parts, &warning, err);
  // The parts are released only after the writer has used them, and on failure too.
  FreeParts(parts);
  if (!warning.empty())
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, nullptr, 0, "%s: %s", path, warning.c_str());
  return static_cast<QoWord>(r);
}

// ---- the page
const QoTUiLayout& Layout() {
  // The bindings are byte offsets into QoTUiShpObjExport, so a field's type must fit the control
  // bound to it. The order "Swath|Footprint" fixes outline.value as 0 and 1, which
  // QoUiShpObjExportApply turns into the record's kind.
  static const QoTUiLayout l = qouipage::StandaloneLayout({
      // the outline's title before its two choices
      {QO_UI_STATIC, 3, 1, qouipage::At(offsetof(QoTUiShpObjExport, frame)), ""},
      {QO_UI_RADIO, 1, 2, qouipage::At(offsetof(QoTUiShpObjExport, outline)), "Swath|Footprint"},
      {QO_UI_STATIC, 4, 1, qouipage::At(offsetof(QoTUiShpObjExport, label)), ""},
      {QO_UI_EDIT, 5, 1, qouipage::At(offsetof(QoTUiShpObjExport, fileName)), ""},
      {QO_UI_FILE, 6, 1, qouipage::At(offsetof(QoTUiShpObjExport, browse)), ""},
  });
  return l;
}

QoWord InitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) {
    err = QO_SHPX_NULL;
    return 0;
  }
  auto* b = new QoTUiShpObjExport;
  b->record = Rec(data);
  b->path = path;
  QoErr e = 0;
  const char* cls = QoUtGetClassName(path, e);
  // Whatever is not a "Sensor", an unreadable class name included, is handled as an area target.
  b->kind = cls && std::strcmp(cls, "Sensor") == 0 ? 0 : 2;
  // An area target has just its boundary to export, so the choice of outline and its title are
  // hidden.
  b->outline.state.shown = b->frame.state.shown = b->kind == 2 ? 0 : 1;
  b->frame.text = "Outline";
  b->label.text = "Export File Name:";
  const char* name = QoUtGetInstName(path, e);
  b->fileName.valueKind = QO_UI_EDIT_TEXT;
  b->fileName.name = "Export File Name";
  // The proposed name keeps the limit that QoUiShpObjFileChosen sets: "Satellite1" becomes
  // "Satellit.shp".
  b->fileName.text = std::string(name ? name : "").substr(0, 8) + ".shp";
  b->directory = qoscpage::Database(path);
  b->browse.label = "...";
  b->browse.mode = 0;
  b->browse.extensions = {".shp"};
  b->browse.directory = b->directory;
  b->browse.change = QoUiShpObjFileChosen;
  return qoscpage::NewPage(b);
}

constexpr char kHelp[] = "Export_Shapefile_Tool";

// Writes the seconds with six decimals and lets the unit conversion make the date. A failed
// conversion gives "N/A", the same text an outline without a time gets.
std::string DateText(double epochSeconds) {
  char in[64], out[QO_UT_TEXT_SIZE] = "";
  std::snprintf(in, sizeof in, "%.6f", epochSeconds);
  QoErr e = 0;
  QoUtUnitsConvertString(in, QO_DATE_EPSEC, out, QO_DATE_UTCG, e);
  return e ? std::string("N/A") : std::string(out);
}

using ExportGISShapefileRows = qouipage::PageRows<"Export GIS Shapefile">;
const QoTMethod kMethods[] = {
    {"NEW", NewH, 0},
    {"UNLOAD", UnloadH, 0},
    {"CreateShapefiles", CreateShapefilesH, 0},
    ExportGISShapefileRows::Layout(qoscpage::LayoutH<Layout>),
    ExportGISShapefileRows::Init(InitH),
    ExportGISShapefileRows::Apply(
        qoscpage::ApplyOrKeepH<QoTUiShpObjExport, QoUiShpObjExportApply, 1>),
    ExportGISShapefileRows::Free(qoscpage::FreeH<QoTUiShpObjExport>),
    ExportGISShapefileRows::Help(qoscpage::HelpH<kHelp>),
};

}  // namespace

const QoTMethod* QoUiShpExtMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}

int32_t QoUiShpObjFileChosen(void* block) {
  auto* b = static_cast<QoTUiShpObjExport*>(block);
  if (!b) return 0;
  std::string base = b->browse.file;
  // The extension goes before the length is tested, so the 8 characters count the base alone:
  // "coverage_2.shp" gives "coverage_2", which is cut to "coverage" and shown as "coverage.shp".
  if (size_t dot = base.find_last_of('.'); dot != std::string::npos) base.resize(dot);
  if (base.size() > 8) {
    base.resize(8);
    QoUiWndInfo({"Filename was truncated to 8 Characters!"});
  }
  b->directory = b->browse.directory;
  b->fileName.text = base + ".shp";
  b->fileName.state.refresh = 1;
  return 0;
}

int32_t QoUiShpObjExportApply(QoTUiShpObjExport* b) {
  if (!b || !b->record) return QO_SHPX_NULL;
  QoTShpExport* rec = b->record;
  const char* path = b->path.c_str();
  QoErr e = 0;
  const std::string target = qoscpage::TypedPath(b->directory, b->fileName.text);
  QoShpExportSetText(&rec->path, target.c_str(), e);
  // Kind 2 was settled when the page was opened; for a sensor the radio button decides between 0
  // and 1.
  rec->kind = b->kind == 2 ? 2 : (b->outline.value ? 1 : 0);
  rec->name = QoUtGetInstName(path, e);
  e = 0;
  rec->parent = QoUtGetParentName(path, e);
  e = 0;
  // Stays 0 for a footprint, an area target and a swath without intervals, so a value from an
  // earlier export does not linger in the record.
  rec->duration = 0;
  switch (rec->kind) {
    case 0: {
      QoShpExportSetText(&rec->type, "Swath", e);
      // the first interval of the swath; a swath without one has no time
      const auto* sw =
          reinterpret_cast<const QoTSnSwath*>(ExecFirst(path, QO_UPLOCAL, "SwathInst", 0, e));
      // Each level may be absent, so the chain is tested from the outside in, and the count before
      // entry 0 is read.
      const QoTUtInterval* first =
          sw && sw->gfx && sw->gfx->intervals && sw->gfx->intervals->count > 0
              ? static_cast<const QoTUtInterval*>(sw->gfx->intervals->entries[0])
              : nullptr;
      QoShpExportSetText(&rec->time, first ? DateText(first->start).c_str() : "N/A", e);
      // Seconds from start to stop: an interval from 100 to 400 gives 300.
      if (first) rec->duration = first->stop - first->start;
      break;
    }
    case 1: {
      QoShpExportSetText(&rec->type, "Footprint", e);
      e = 0;
      auto* root = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
      // Cleared so that the test of e below speaks of UiAnimTime alone. The animation time is
      // asked of the root object, or of the object's own path when no root path came back.
      e = 0;
      const auto* now = reinterpret_cast<const double*>(
          ExecFirst(root ? root : path, QO_UPLOCAL, "UiAnimTime", 0, e));
      QoShpExportSetText(&rec->time, now && !e ? DateText(*now).c_str() : "N/A", e);
      // The root path belongs to this function and is freed after its last use as a path.
      QoMMemFree(root, e);
      break;
    }
    default:
      QoShpExportSetText(&rec->type, "AreaTarget", e);
      QoShpExportSetText(&rec->time, "N/A", e);
  }
  e = 0;
  // Runs CreateShapefilesH on the record, so all fields above must be set by now.
  const auto r = static_cast<int32_t>(ExecFirst(path, QO_UPLOCAL, "CreateShapefiles", 0, e));
  if (r != 1) {
    // The handler's own code comes first, then the error of the call; when both are 0 the null
    // code stands in, so a failure is not answered as 0.
    const int32_t code = r ? r : e ? static_cast<int32_t>(e) : int32_t{QO_SHPX_NULL};
    QoUiWndInfo({QoShpExportReason(code), "Shapefiles have not been created."});
    return code;
  }
  // A missing .prj does not undo the export: the user is told, and the answer stays 1.
  if (const int pe = QoUtShapefileWritePrj(target, qoscpage::BodyName(path)); pe > 0)
    QoUiWndInfo(
        {"The shapefile " + target + " was written,",
         "but its coordinate system file (.prj) could not be: " + std::string(std::strerror(pe))});
  return 1;
}
