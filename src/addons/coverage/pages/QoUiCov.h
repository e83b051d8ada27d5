// The pages of coverage definitions and figures of merit: the figure of merit's Define page
// with its per-type sub-panels and the report-time page, its graphics pages and legend
// windows, the coverage definition's Grid (with its per-class sub-panels and the Specify
// Regions and Point Definition tools), Assets, Interval and Attributes pages, the grid
// inspector and the coverage tools.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "addons/coverage/QoCov.h"
#include "addons/coverage/fom/QoFmGfx.h"
#include "addons/coverage/fom/QoFom.h"
#include "core/QoTypes.h"
#include "pages/QoUiWidgets.h"

// ---- figure of merit: Define page
// A type's sub-panel record: the chosen item codes and the Min/Max durations it shows.
struct QoTUiFmPanel {
  int32_t kind = 0;    // statistic 1/2/4, coverage-time kind, count type, DOP kind
  int32_t method = 0;  // DOP compute method
  int32_t stat = 4;    // DOP statistic
  double minimum = 0, maximum = 0;
};

struct QoTUiFmDefn {
  QoTFmDefinition* fm = nullptr;
  std::string path;
  void* definition = nullptr;
  std::vector<QoTUiFmPanel*> panels;  // per registered type; null without a sub-panel
  QoTUiFmPanel* panel = nullptr;
  int32_t current = -1;
  std::vector<std::string> labels;  // the registered types' labels, in order
  // the threshold the object holds, kept unless the field is edited
  double storedThreshold = 0;
  int32_t thresholdEdited = 0;
  QoTUiStatic thresholdLabel;
  QoTUiStatic typeLabels[3];
  QoTUiEdit threshold;
  QoTUiEdit typeEdits[3];
  QoTUiChoice satisfaction;
  QoTUiChoice type;
  QoTUiChoice typeChoices[3];
  QoTUiButton defineFom;
  QoTUiCheck apply;
};

// Types an edit by a figure-of-merit type: its dimension, integer or real kind and limits.
void QoUiFmTypeEdit(QoTUiEdit& edit, const QoTFmType* type);
// The type choice's callback.
int32_t QoUiFmTypeChange(void* block);

// The report-time page's block.
struct QoTUiFmPreVl {
  QoTUiEdit time;
  double start = 0, stop = 0;
};
// The release function of a report time.
void QoFmFreeReportTime(void* data, QoErr& err);

// ---- figure of merit: graphics pages
struct QoTUiFmAttr {
  QoTFmDefinition* fm = nullptr;
  std::string path;
  QoTUiStatic labels[5];  // 12986 static marker, 12987 animation marker, 12983, 12985, 12984
  QoTUiCheck staticShown, animShown, staticFilled, animFilled;
  QoTUiChoice staticColor, animColor, staticMarker, animMarker, accumulation;
  QoTUiStatic staticGroup, animGroup;  // the titles of the static and the animation group
};

struct QoTUiFmCntr {
  int32_t flagType = 0;
  int32_t countType = 0;
  int32_t showStatic = 1, showAnim = 1;
  int32_t timeDependent = 0;
  QoTList* staticLevels = nullptr;  // working copies (QoTFmContourLevel)
  QoTList* animLevels = nullptr;
  QoTList* onView = nullptr;
  QoTFmDefinition* fm = nullptr;
  std::string path;
  QoTUiCheck shown;
  QoTUiStatic typeLabel;
  QoTUiChoice view;
  QoTUiStatic methodLabel;
  QoTUiChoice method;
  QoTUiStatic startLabel, stopLabel, stepLabel, levelLabel;
  QoTUiEdit start, stop, step, level;
  QoTUiButton add;
  QoTUiStatic listLabel;
  QoTUiList levels;
  QoTUiStatic colorLabel;
  QoTUiChoice color;
  QoTUiCheck share;
  QoTUiButton remove, removeAll;
  int32_t selectedRow = -1;  // the row whose level the colour choice shows
};
// The Add button's algorithm on the list on view; false when nothing could be added because
// of the 100-level limit (told in an information box).
bool QoUiFmContourAdd(QoTUiFmCntr* b);
// The default contour levels of a type for the object: "Ui<type>StaticCntrs" or
// "Ui<type>AnimCntrs" answers (a new level list, or null when there are none).
QoTList* QoUiFmDefaultLevels(const char* path, const QoTFmDefinition* fm, bool animation);

struct QoTUiFmLegend {
  QoTFmDefinition* fm = nullptr;
  std::string path;
  int32_t dynamic = 0;
  QoTUiDrawing preview;
  QoTUiButton layout;
  int32_t width = 0, height = 0;
};
// Rebuilds the preview from the legend's laid-out items.
void QoUiFmLegendPreview(QoTUiFmLegend* b);

struct QoTUiFmLgLyt {
  QoTFmDefinition* fm = nullptr;
  std::string path;
  int32_t dynamic = 0;
  QoTUiEdit x, y, digits, perRow, perCol, width, height, title;
  QoTUiChoice format, orientation;
  QoTUiCheck onMap;
  QoTUiStatic labels[4];  // 13021 X, 13022 Y, 13024 per row, 13025 per column
};
// The number format's choice index (0 'f', 1 'e', 2 'E') and digits.
void QoUiFmParseFormat(const std::string& format, int32_t* choice, int32_t* digits);
std::string QoUiFmMakeFormat(int32_t choice, int32_t digits);

// ---- coverage definition: Grid page
struct QoTUiCvGridPanel {
  std::string label;
  void* record = nullptr;            // the grid class's record (Latitude Bounds, Longitude Line)
  std::vector<std::string> files;    // Custom Regions: region-list files
  std::vector<std::string> targets;  // Custom Regions: area target names
  QoTUiCvGridPanel() = default;
};

struct QoTUiCvGrid {
  QoTCvDefinition* def = nullptr;
  std::string path;
  double radius = 6378137.0;
  int32_t previousUnit = 0;
  QoTUiCvGridPanel* current = nullptr;
  int32_t gridChanged = 0;
  std::string ptDefnClass;
  QoWord seed = 0;
  std::vector<QoTUiCvGridPanel*> panels;
  QoTUiStatic labels[3];
  QoTUiChoice gridClass, unit;
  QoTUiEdit minLat, maxLat, lon, resolution;
  QoTUiButton defineGrid, pointDefinition;
};
int32_t QoUiCvGridClassChange(void* block);
int32_t QoUiCvGridUnitChange(void* block);

struct QoTUiCvURGrd {
  QoTUiFile load;
  QoTUiList chosen, available;
  QoTUiButton toChosen, toAvailable;
  QoTUiCvGrid* grid = nullptr;
  std::string root;
  std::vector<std::string>
      chosenPaths;  // per chosen row: "" for an area target, else the file's directory
};
int32_t QoUiCvURGrdMove(QoTUiCvURGrd* b, bool toChosen);

struct QoTUiCvClass {
  QoTUiChoice cls;
  QoTUiStatic required;
  QoTUiList objects;
  std::vector<QoWord> rows;  // the object of each row
  std::vector<int32_t> seedRequired;
  QoTUiCvGrid* grid = nullptr;
  std::string path, root;
  int32_t lastSelected = -1;
};
int32_t QoUiCvClassChange(void* block);
// Every object below the path, depth first, with its class name.
void QoUiCvWalkObjects(const std::string& path,
                       const std::function<void(const std::string&, const char*)>& fn);
int32_t QoUiCvClassRowChange(void* block);

// ---- coverage definition: Assets, Interval, Attributes
struct QoTUiCvAssetNode {
  QoWord object = 0;
  std::string name;
  int32_t parent = -1;           // index of the top-level node, -1 for a top-level node
  std::vector<QoWord> children;  // CoverageChildren of a top-level node that are valid
};
struct QoTUiCvAsset {
  QoTCvDefinition* def = nullptr;
  std::string path;
  QoTList* working = nullptr;  // QoTCvAsset copies
  std::vector<QoTUiCvAssetNode> nodes;
  QoTUiList tree;
  QoTUiChoice status;
  QoTUiButton assign;
  int32_t mode = 0;  // 1 Assign, 2 De-assign, 0 disabled
};
// Rebuilds the tree labels and the button and choice from the selection.
void QoUiCvAssetRefresh(QoTUiCvAsset* b);
int32_t QoUiCvAssetSelect(void* block);
int32_t QoUiCvAssetButton(void* block);
int32_t QoUiCvAssetStatus(void* block);

struct QoTUiCvIntvl {
  QoTCvDefinition* def = nullptr;
  std::string path;
  QoTUiEdit start, stop;
  QoTUiCheck useScenario;
  double previousStart = 0;
};

struct QoTUiCvAttr {
  QoTCvDefinition* def = nullptr;
  std::string path;
  QoTUiCheck regions, points, progress, animation, filled;
  QoTUiStatic markerLabel, progressLabel, satisfactionLabel;
  QoTUiChoice color, progressColor, satisfactionColor, marker;
};

// ---- grid inspector and tools
struct QoTUiCvInspt {
  QoWord object = 0;
  std::string path;
  int32_t isFom = 0;
  std::string styles[3];
  QoTCvGrid* grid = nullptr;
  QoTAsCentBody* body = nullptr;
  QoTUiChoice mode;
  QoTUiButton buttons[3];
  char request[64] = {};  // the map-pick registration's name
};
// The pick callback: latitude and longitude in radians.
void QoUiCvInsptPick(QoTUiCvInspt* b, double lat, double lon);
int32_t QoUiCvInsptMode(void* block);

struct QoTUiCvDump {
  int32_t restore = 0;
  QoTUiEdit file;
  QoTUiFile browse;
};

// The method tables: the figure of merit's pages and tools, the coverage definition's.
const QoTMethod* QoUiFmPageMethods(int32_t* count);
const QoTMethod* QoUiFmGfxPageMethods(int32_t* count);
const QoTMethod* QoUiCvGridPageMethods(int32_t* count);
const QoTMethod* QoUiCvPageMethods(int32_t* count);
const QoTMethod* QoUiCvToolMethods(int32_t* count);  // CoverageDefinition
const QoTMethod* QoUiFmToolMethods(int32_t* count);  // FigureOfMerit's grid inspector
