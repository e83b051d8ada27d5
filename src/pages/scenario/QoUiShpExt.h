// The Shapefiles extension of sensors and area targets (NEW, UNLOAD, CreateShapefiles) and
// its Export GIS Shapefile page, which writes the object's outline (a sensor's swath or
// footprint, an area target's boundary) as a shapefile set with five attributes.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "maps/shapefile/QoUtShapefileExport.h"
#include "pages/QoUiWidgets.h"

// The extension's methods: NEW, UNLOAD, CreateShapefiles and the page's five handlers.
const QoTMethod* QoUiShpExtMethods(int32_t* count);

struct QoTUiShpObjExport {
  QoTUiRadio outline;  // sensors: 0 swath, 1 footprint
  QoTUiStatic frame;
  QoTUiStatic label;
  QoTUiEdit fileName;
  QoTUiFile browse;
  std::string directory;
  int32_t kind = 2;  // 0 swath, 1 footprint, 2 area target
  QoTShpExport* record = nullptr;
  std::string path;  // the object
};

// The name chosen in the browser: its base cut to 8 characters (said in an information box)
// and ".shp" put behind it. Answers 0.
int32_t QoUiShpObjFileChosen(void* block);
// Fills the record from the page and sends CreateShapefiles; a failure is shown with its
// reason and "Shapefiles have not been created.". Answers the handler's result (1 written).
int32_t QoUiShpObjExportApply(QoTUiShpObjExport* block);
