/*
 * Keeps a working list of the scenario's tracking-data files in a page block and moves it to and
 * from the KELM record. The list rows are the data being edited: the callbacks change them, and
 * Apply and Run TDF read them back through QoUiODTrkRows. A snapshot of the record is taken when
 * the page opens and again after each Apply, and closing the page restores the latest one. Changes
 * to the list must flag a rebuild and a refresh, and a change between empty and filled must go
 * through Enable.
 */
#include "addons/od/pages/QoUiODTrk.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "addons/od/QoODRead.h"
#include "addons/od/QoScODRun.h"
#include "addons/od/pages/QoUiODTool.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageRecord.h"
#include "pages/objects/QoUiObjUtil.h"

using qouipage::At;
using qouipage::Record;

namespace {

void Refresh(QoTUiWidgetState& s) { s.refresh = 1; }

// The widgets that need rows: disabled without one.
void Enable(QoTUiODTrk* p) {
  // Add File and the list are left out of this set, so an empty page can still take its first
  // file.
  const int32_t off = p->files.rows.empty() ? 1 : 0;
  for (QoTUiWidgetState* w : {&p->format.state, &p->remove.state, &p->minTime.state,
                              &p->editTrk.state, &p->report.state, &p->runTdf.state}) {
    w->disabled = off;
    w->refresh = 1;
  }
}

// The longest path in characters, 0 for an empty list. It relies on rows built by Row, which have
// a path in column 1.
int32_t Widest(const QoTUiODTrk* p) {
  size_t w = 0;
  for (const QoTUiListItem& r : p->files.rows) w = std::max(w, r.columns.at(1).size());
  return int32_t(w);
}

// The format is stored in the row as its name, and QoUiODTrkRows and QoUiODTrkSelect turn it back
// into a code, so name and code must convert both ways.
QoTUiListItem Row(int32_t format, const std::string& path, int32_t selected) {
  QoTUiListItem r;
  r.columns = {QoODTrkFormatName(format), path};
  r.selected = selected;
  return r;
}

const QoTUiLayout& PageLayout() {
  static const QoTUiLayout l = [] {
    QoTUiLayout x;
    x.flags = 2;
    using B = QoTUiODTrk;
    x.bindings = {{QO_UI_LIST_VIEW, 1, 1, At(offsetof(B, files)), ""},
                  {QO_UI_CHOICE, 2, 1, At(offsetof(B, format)), ""},
                  {QO_UI_FILE, 3, 1, At(offsetof(B, addFile)), ""},
                  {QO_UI_BUTTON, 4, 1, At(offsetof(B, remove)), ""},
                  {QO_UI_STATIC, 5, 1, At(offsetof(B, minTimeLabel)), ""},
                  {QO_UI_EDIT, 6, 1, At(offsetof(B, minTime)), ""},
                  {QO_UI_DIALOG_BUTTON, 7, 1, At(offsetof(B, editTrk)), ""},
                  {QO_UI_BUTTON, 8, 1, At(offsetof(B, report)), ""},
                  {QO_UI_BUTTON, 9, 1, At(offsetof(B, runTdf)), ""}};
    return x;
  }();
  return l;
}

// The data word is the scenario's KELM record; without it or a path no block is made.
QoWord InitH(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* sc = reinterpret_cast<QoTODScenario*>(data);
  if (!sc || !path) {
    err = QO_ERR_NULL_ARG;
    return 0;
  }
  return Record(QoUiODTrkNew(path, sc));
}
QoWord ApplyH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  if (auto* p = qouipage::Block<QoTUiODTrk>(arg)) QoUiODTrkApply(p);
  return 0;
}
// Frees the page through QoUiODTrkFree, since a plain delete of the block would skip putting the
// snapshot back. The page record goes last because it holds the pointer to the block.
QoWord FreeH(const char*, QoWord, QoWord arg, QoErr& err) {
  err = 0;
  auto* rec = reinterpret_cast<QoTUiPageRec*>(arg);
  if (!rec) return 0;
  auto* p = static_cast<QoTUiODTrk*>(rec->valueBlock);
  if (p) QoUiODTrkFree(p);
  delete rec;
  return 0;
}
constexpr char kHelp[] = "<kelm>Selecting_Tracking_Data_Files";

using KelmTrackingDataRows = qouipage::PageRows<"KelmTracking Data">;
const QoTMethod kMethods[] = {
    KelmTrackingDataRows::Layout<PageLayout>(), KelmTrackingDataRows::Init(InitH),
    KelmTrackingDataRows::Apply(ApplyH),        KelmTrackingDataRows::Free(FreeH),
    KelmTrackingDataRows::Help<kHelp>(),
};

}  // namespace

QoTUiODTrk* QoUiODTrkNew(const char* scenarioPath, QoTODScenario* sc) {
  auto* p = new QoTUiODTrk;
  p->path = scenarioPath ? scenarioPath : "";
  p->scenario = sc;
  p->files.columns = {{"Type", 0, 23}, {"File", 0, 132}};
  p->files.multiple = 1;
  p->files.change = QoUiODTrkSelect;
  const QoTODTrkRows rows = QoODTrkRowsOf(sc);
  for (size_t i = 0; i < rows.files.size(); ++i)
    p->files.rows.push_back(Row(rows.files[i].second, rows.files[i].first, i == 0));
  // Rows count from 1 here, and 0 means that no row is current.
  p->files.current = p->files.rows.empty() ? 0 : 1;
  // The path column is at least 132 wide: a longest path of 90 characters gives 132, one of 150
  // gives 150.
  p->files.columns[1].width = std::max(132, Widest(p));
  std::vector<std::string> names;
  // The choice lists the formats in table order, so the position chosen is also the format code.
  // QoUiODTrkFormat and QoUiODTrkSelect depend on that.
  for (int32_t k = 0; k < 4; ++k) names.push_back(QoODTrkFormats()[k].choice);
  QoUiChoiceInit(&p->format, names,
                 rows.files.empty() ? QoODTrkCurrentFormat() : rows.files.front().second);
  p->format.change = QoUiODTrkFormat;
  p->addFile.label = "Add File...";
  p->addFile.title = "File";
  p->addFile.mode = 1;
  p->addFile.extensions = {""};
  int32_t kind = 0;
  const std::string dir = sc && sc->trkDataDir ? sc->trkDataDir : "";
  // The home folder stands in when a folder is set but fails both tests. If the lookup of the home
  // folder fails too, the picker gets no folder.
  if (!dir.empty() && QoUtFileIsWritable(dir.c_str(), &kind) != 1 && kind == 9004) {
    QoErr e = 0;
    const auto* home =
        reinterpret_cast<const char*>(ExecFirst(p->path.c_str(), QO_UPLOCAL, "Home", 0, e));
    p->addFile.directory = home && !e ? home : "";
  } else {
    p->addFile.directory = dir;
  }
  p->addFile.change = QoUiODTrkAddFile;
  p->remove.label = "Remove File";
  p->remove.change = QoUiODTrkRemove;
  p->minTimeLabel.text = "Min. Time Between";
  p->minTime.name = "Min. Time Between";
  p->minTime.dimension = 1;
  p->minTime.units = QoUiObjUnitSet(p->path.c_str());  // the scenario's time unit
  p->minTime.minimum = 0, p->minTime.maximum = 99999, p->minTime.precision = 2;
  p->minTime.value = rows.minTime;
  p->editTrk.label = "Edit Tracking Data...";
  p->editTrk.page = "KelmEdit Trk Data";
  p->editTrk.title = "Edit Tracking Data";
  p->report.label = "Report...";
  p->report.change = [](void* b) {
    if (b) QoUiODOpenReport(static_cast<QoTUiODTrk*>(b)->path, "Tracking Data Summary");
    return int32_t(0);
  };
  p->runTdf.label = "Run TDF";
  p->runTdf.change = QoUiODTrkRunTdf;
  // Taken before any callback can run, so the first snapshot is the record as the page found it.
  QoODTrkTake(sc, p->snapshot);
  Enable(p);
  return p;
}

// Minimum time comes from the edit field and formats from the names in column 0, so unapplied
// edits are included.
QoTODTrkRows QoUiODTrkRows(const QoTUiODTrk* p) {
  QoTODTrkRows r;
  for (const QoTUiListItem& row : p->files.rows)
    r.files.emplace_back(row.columns.at(1), QoODTrkFormatCode(row.columns.at(0)));
  r.minTime = p->minTime.value;
  return r;
}

// Each refusal shows a message and leaves the list as it was: a full list first, then no file
// picked, then a duplicate.
int32_t QoUiODTrkAddFile(void* block) {
  auto* p = static_cast<QoTUiODTrk*>(block);
  if (!p) return 0;
  if (p->files.rows.size() >= QO_OD_MAX_TRK_FILES) {
    QoODShowMessage({"Maximum of 300 Tracking Data files."});
    return 0;
  }
  if (p->addFile.file.empty()) {
    QoODShowMessage({"Must select at least one file."});
    return 0;
  }
  std::string path = p->addFile.file;
  // A bare name is joined to the picker's folder, while a name with a slash is kept. Folder
  // "/data" or "/data/" with "a.trk" gives "/data/a.trk" either way.
  if (!p->addFile.directory.empty() && path.find('/') == std::string::npos) {
    // the picker's folder becomes the record's tracking-data folder at once
    if (p->scenario) QoODSetText(p->scenario->trkDataDir, p->addFile.directory);
    path = p->addFile.directory + (p->addFile.directory.back() == '/' ? "" : "/") + path;
  }
  // Compared after the join, so that a bare name matches the full path already in the list.
  for (const QoTUiListItem& r : p->files.rows)
    if (r.columns.at(1) == path) {
      QoODShowMessage({"File already in list, not re-added:", "  " + path});
      return 0;
    }
  const int32_t current = QoODTrkCurrentFormat();
  p->files.rows.push_back(Row(current, path, 0));
  p->files.columns[1].width = std::max(p->files.columns[1].width, int32_t(path.size()));
  p->files.rebuild = 1;
  Refresh(p->files.state);
  p->format.selected = current;
  Refresh(p->format.state);
  // One row means the list was empty before, the one case where the disabled widgets must come
  // back.
  if (p->files.rows.size() == 1) Enable(p);
  return 0;
}

// Drops every selected row and keeps the others in order. The first row left becomes current, and
// an emptied list disables the widgets that need rows.
int32_t QoUiODTrkRemove(void* block) {
  auto* p = static_cast<QoTUiODTrk*>(block);
  if (!p) return 0;
  auto& rows = p->files.rows;
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [](const QoTUiListItem& r) { return r.selected != 0; }),
             rows.end());
  p->files.columns[1].width = rows.empty() ? 0 : Widest(p);
  p->files.current = rows.empty() ? 0 : 1;
  p->files.rebuild = 1;
  Refresh(p->files.state);
  if (rows.empty()) Enable(p);
  return 0;
}

int32_t QoUiODTrkFormat(void* block) {
  auto* p = static_cast<QoTUiODTrk*>(block);
  if (!p) return 0;
  for (QoTUiListItem& r : p->files.rows)
    if (r.selected) r.columns[0] = QoODTrkFormatName(p->format.selected);
  p->files.rebuild = 1;
  Refresh(p->files.state);
  return 0;
}

int32_t QoUiODTrkSelect(void* block) {
  auto* p = static_cast<QoTUiODTrk*>(block);
  // Rejects 0, for no current row, and a position past the end, before the 1-based value is used
  // as an index.
  if (!p || p->files.current < 1 || size_t(p->files.current) > p->files.rows.size()) return 0;
  p->format.selected = QoODTrkFormatCode(p->files.rows[size_t(p->files.current) - 1].columns[0]);
  Refresh(p->format.state);
  return 0;
}

// Runs on the rows as shown, applied or not. The result object is static and outlives the call, so
// it is reset first to keep one run's outcome out of the next.
int32_t QoUiODTrkRunTdf(void* block) {
  auto* p = static_cast<QoTUiODTrk*>(block);
  if (!p || !p->scenario) return 0;
  static QoTODError result;
  result = QoTODError{};
  result.interactive = 1;
  QoODRunTDF(p->path.c_str(), p->scenario, QoUiODTrkRows(p), p->snapshot, &result);
  return result.code;
}

void QoUiODTrkApply(QoTUiODTrk* p) {
  if (!p || !p->scenario) return;
  QoODTrkApply(p->scenario, QoUiODTrkRows(p));
  // Without a new snapshot, closing the page after Apply would put back the state from before it.
  QoODTrkTake(p->scenario, p->snapshot);
}

void QoUiODTrkFree(QoTUiODTrk* p) {
  if (!p) return;
  // The snapshot is part of the block, so the restore has to come before the delete.
  QoODTrkRestore(p->scenario, p->snapshot);
  delete p;
}

const QoTMethod* QoUiODTrkMethods(int32_t* count) {
  if (count) *count = int32_t(std::size(kMethods));
  return kMethods;
}
