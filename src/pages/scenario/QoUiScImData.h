// The Import Data tool page of the scenario: facilities, targets, area targets (polygons or
// ellipses) and stars made from a text file of CLASS ... SSALC blocks, which a converter
// program chosen by the user may first make from a file of another layout.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

struct QoTUiImportData {
  QoTUiStatic label;
  QoTUiEdit inputName;
  QoTUiFile inputBrowse;
  QoTUiCheck useConverter;
  QoTUiEdit converterName;
  QoTUiFile converterBrowse;
  std::string inputDirectory, converterDirectory;
  std::string scenario;
};

// The Scenario UI table's handlers of the page.
const QoTMethod* QoUiScImDataMethods(int32_t* count);

// Enables the converter's edit and button with the box. Answers 0.
int32_t QoUiImDataConverterMode(void* block);
// Runs the converter when chosen and imports; answers the number of objects made.
int32_t QoUiImDataApply(QoTUiImportData* b);
// Imports the blocks of a file into the scenario; answers the number of objects made and
// sets `failed` when a block was not in the format (the objects before it stay).
int32_t QoUiImDataImportFile(const std::string& scenario, const std::string& file, bool& failed);
