// The scenario's Export GIS Shapefile tool page: facility and target positions as points,
// area-target boundaries as polygons or vehicle ground tracks as polylines, written into one
// shapefile set by the set writer.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "pages/QoUiWidgets.h"

struct QoTUiShpNode {
  std::string path, name, className;
  QoWord data = 0;
  int32_t shapeType = 0;  // what GetShapeType answered: 1, 3 or 5
  bool enabled = false;   // the chosen kind writes its shape type
};

struct QoTUiShpScenExport {
  QoTUiRadio kind;    // 0 points, 1 polygons, 2 polylines
  QoTUiList objects;  // one row per node; a row's user word is its node's index
  QoTUiStatic label;
  QoTUiEdit fileName;
  QoTUiFile browse;
  std::string directory;
  std::string scenario;
  std::vector<QoTUiShpNode> nodes;
};

const QoTMethod* QoUiScExShpMethods(int32_t* count);

// Enables the rows whose shape type the chosen kind writes. Answers 0.
int32_t QoUiScExShpKind(void* block);
// Writes the selected rows; answers the set writer's result (0 written), or -1 when nothing
// was written for another reason (shown).
int32_t QoUiScExShpApply(QoTUiShpScenExport* b);
