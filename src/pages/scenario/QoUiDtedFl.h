// The "Terrain" page of the scenario's Basic tab: the program's list of terrain (elevation)
// source files. The user adds sources through the "TerrainSel" dialog (QoUiDtedSel.h) and
// removes them; the page keeps the changes pending and carries them out on apply. The list
// belongs to the whole program, not to the scenario: the scenario's sheet is only where it
// is edited.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"

enum : int32_t {
  QO_UI_TERRAIN_EXISTING = 0,
  QO_UI_TERRAIN_ADD = 1,
  QO_UI_TERRAIN_REMOVE = 2,
};

// One pending change, with a copy of the source's fields.
struct QoTUiTerrainChange {
  int32_t kind = QO_UI_TERRAIN_EXISTING;
  std::string path;
  double bounds[4] = {0, 0, 0, 0};  // south lat, west lon, north lat, east lon (rad)
  double resolution = 0;            // rad
  int32_t code = 0;
};

struct QoTUiTerrainPage {
  CQoPropertyPage* page = nullptr;
  // what the TerrainSel dialog accepted (an empty path: nothing)
  std::string selPath;
  int32_t selCode = 0;
  double selBounds[4] = {0, 0, 0, 0};
  double selResolution = 0;
  std::string database;  // where the file chooser starts: the folder of the last file chosen
  int32_t changed = 0;
  // every change, in list order; a row's user word points to its change, and changes to
  // remove have no row
  std::vector<std::unique_ptr<QoTUiTerrainChange>> changes;
  QoTUiList sources;  // list view of the rows
  QoTUiButton add;    // "Add..." opens "TerrainSel"
  QoTUiButton remove;
  std::string path;  // the scenario
};

const QoTMethod* QoUiDtedFlMethods(int32_t* count);

// The row texts of a source: corners in degrees, the resolution in arc seconds, the file's name.
std::vector<std::string> QoUiDtedFlRowTexts(const QoTUiTerrainChange& c);
// Builds the rows and changes (all existing) from the registry's sources.
void QoUiDtedFlBuild(QoTUiTerrainPage* b, QoErr& err);
// The change callbacks: a row selected, the dialog closed, Remove pressed.
int32_t QoUiDtedFlSelect(void* block);
int32_t QoUiDtedFlAdd(void* block);
int32_t QoUiDtedFlRemove(void* block);
// Carries out the pending changes in list order. Every refusal of the registry is
// posted with its file; err is the last refusal's code. Answers QoUiUpdProjGfx | QoUiUpdGfx
// when something was pending, else 0.
int32_t QoUiDtedFlApply(QoTUiTerrainPage* b, QoErr& err);
