// The Import GIS Shapefile tool page of the scenario: a shapefile set read into the page's
// shape store, its records listed by the chosen name field, and the selected ones made into
// facilities, targets or area targets, optionally gathered into a constellation and, for
// area targets, written to a region list file.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "maps/shapefile/QoUtShapefileRead.h"
#include "pages/QoUiWidgets.h"

enum : int32_t { QO_SHPIMP_FACILITY = 0, QO_SHPIMP_TARGET = 1, QO_SHPIMP_AREA = 2 };

struct QoTUiShpImport {
  QoTUiStatic label;
  QoTUiEdit fileName;
  QoTUiFile browse;
  QoTUiChoice importAs;
  QoTUiChoice nameField;
  QoTUiList records;
  QoTUiCheck createConst;
  QoTUiCheck writeRegion;
  QoTUiEdit regionName;
  QoTUiFile regionBrowse;
  QoTUiButton selectAll, deselectAll;
  std::string directory;        // of the shapefile
  std::string regionDirectory;  // of the region file
  std::string scenario;         // the scenario's path
  QoTShapeStore store;
};

// The Scenario UI table's handlers of the page.
const QoTMethod* QoUiExShpImpMethods(int32_t* count);

// Checks the set's shape type against the kind to import and reads the set when it suits
// (else the store is emptied and marked invalid, without a message). Answers 0.
int32_t QoUiShapeOpen(void* block);
// Reads the set into the page's store and refills the field choice and the record list; a
// failure is shown and the store read before is kept. True when read.
bool QoUiShapeRead(QoTUiShpImport* b, const std::string& shp, const std::string& shx,
                   const std::string& dbf);
// The record list again from the store and the chosen name field. Answers 0.
int32_t QoUiShapeRefill(void* block);
int32_t QoUiShapeSelectAll(void* block);
int32_t QoUiShapeDeselectAll(void* block);
// Imports the selected records; answers the number of objects made.
int32_t QoUiShapeImport(QoTUiShpImport* b);
