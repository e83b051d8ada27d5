// The sensor's pages of this folder: the AzElMask and Resolution pages of the Basic tab with
// the tab's sheet apply, and the Projection and Attributes pages of the Graphics tab with
// the projection command that reaches the same apply without a page.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSn.h"
#include "pages/QoUiWidgets.h"
#include "units/QoDbUnitsBlock.h"

struct QoTUiSnAzEl {
  QoTUiChoice source;     // "None" 0, "Mask File" 1
  QoTUiStatic fileLabel;  // "Mask File:"
  QoTUiEdit file;         // "Az-El Mask File": the name, "None" without one
  QoTUiFile browse;
  QoTUiStatic axisLabel;
  QoTUiChoice axis;  // "+/- X", "+/- Y", "+/- Z"
  QoTUiStatic offsetLabel;
  QoTUiEdit offset;  // "Azimuth Offset", never shown
  QoTSensor* object = nullptr;
};

// The optics: focal length, detector pitch (always in microns), the two image-quality
// coefficients (shown with PYX_IQ_COEFF) and the fourteen quality-equation coefficients.
struct QoTUiSnRsln {
  QoTUiStatic titles[3];
  QoTUiStatic labels[4];
  QoTUiEdit focalLength, detectorPitch, iqConstant, gsdCoef;
  QoTUiEdit iqEq1[6], iqEq2[8];
};

// One selectable object of the projection page's tree.
struct QoTUiSensProjRow {
  int32_t selected = 0, checked = 0;
  std::string path, name, className;  // path: "<class path>/<name>"
  QoWord data = 0;
  std::vector<QoTUiSensProjRow> children;
};

struct QoTUiSensProj {
  QoTUiStatic statics[4];  // empty, never shown
  QoTUiStatic minLabel, maxLabel, stepsLabel, persistenceLabel;
  QoTUiEdit minAltitude, maxAltitude, steps, persistence;
  QoTUiCheck projDisplay;  // the further projection display flag
  QoTUiCheck track;        // track at altitude
  QoTUiList tree;          // the rows as the control shows them, '*' before a checked one
  std::vector<QoTUiSensProjRow> rows;
  QoTSensor* object = nullptr;
  std::string path;
  bool groundParent = false;  // the parent answers ProjToGround
};

struct QoTUiAttrSen {
  QoTUiStatic colorLabel, styleLabel, widthLabel;
  QoTUiChoice color, lineStyle, lineWidth;
};

// The request of IPCSensorProjection.
struct QoTUiSensProjRequest {
  const QoTUnitsRec* units;  // the values' units (null: metres)
  int32_t mode;              // 2 sets values
  int32_t minGiven;
  double minAltitude;
  int32_t maxGiven;
  double maxAltitude;
  int32_t stepsGiven;
  int32_t steps;
};

// The tables of the Sensor class: Basic AzElMask, Basic Resolution, the Basic sheet apply,
// Graphics Projection, Graphics Attributes and IPCSensorProjection.
const QoTMethod* QoUiSnMethods(int32_t* count);

int32_t QoUiSnAzElEnable(void* block);
int32_t QoUiSensProjTrackChange(void* block);
int32_t QoUiSensProjTreeChange(void* block);
// The candidates of the tree, in scan order, below the sensor's scenario.
std::vector<QoTUiSensProjRow> QoUiSensProjScan(const char* sensorPath);
int32_t QoUiSensProjApply(const char* path, QoTUiSensProj* block, QoErr& err);
