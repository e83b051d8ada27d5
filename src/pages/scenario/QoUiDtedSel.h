// The "TerrainSel" dialog that the Terrain page's "Add..." opens: one terrain format, one
// file of it, and the corners and resolution its header gives. Its apply hands the accepted
// file to the Terrain page's value block.
#pragma once
#include <string>
#include <vector>

#include "astro/terrain/QoDbDted.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiPageFramework.h"
#include "pages/QoUiWidgets.h"
#include "pages/scenario/QoUiDtedFl.h"

struct QoTUiTerrainSelPage {
  CQoPropertyPage* page = nullptr;
  // the accepted file (an empty path: none)
  std::string name;  // without extension
  int32_t code = 0;
  double bounds[4] = {0, 0, 0, 0};
  double resolution = 0;
  std::string path;
  QoTUiTerrainPage* terrain = nullptr;
  std::vector<QoTDbDtedFormat> formats;  // a copy of the registry's formats
  int32_t format = -1;                   // the chosen one's index
  std::string filter;                    // "." + its extension, or empty
  QoTUiStatic formatLabel;
  QoTUiChoice formatChoice;
  QoTUiStatic fileLabel;
  QoTUiEdit fileName;  // read-only, "N/A" at first
  QoTUiFile fileButton;
  QoTUiStatic swLabel, sw, neLabel, ne, resLabel, res;
};

const QoTMethod* QoUiDtedSelMethods(int32_t* count);

int32_t QoUiDtedSelFormatChosen(void* block);
// The chooser's file: refused (the texts "N/A") when the name lacks the format's prefix or
// its header cannot be read.
int32_t QoUiDtedSelFileChosen(void* block);
// Writes the accepted file into the Terrain page's block (the path empty without one).
void QoUiDtedSelApply(QoTUiTerrainSelPage* b);
