// The Centroid and Boundary pages of area targets. The centroid page is the place's Position
// page on the area's body, with the centroid computed from the boundary when asked; the
// boundary page edits a polygon of points in a list (or an ellipse about the centroid) and
// rebuilds the area after every edit.
#pragma once
#include <string>

#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/places/QoAt.h"
#include "pages/QoUiFaPos.h"
#include "pages/QoUiWidgets.h"

enum : int32_t { QO_AT_PATTERN = 0, QO_AT_ELLIPSE = 1 };

struct QoTUiAtPos {
  QoTUiFaPos pos;  // first: the position page's callbacks take the block as theirs
  QoTUiCheck autoCentroid;
  QoTAreaTarget* object = nullptr;
  std::string path;
  QoTUiMsgLines message;
};

struct QoTUiAtDefn {
  QoTUiStatic typeLabel;  // "Area Type:"
  QoTUiChoice type;       // "Pattern" 0, "Ellipse" 1
  QoTUiList points;       // columns Latitude, Longitude: texts in the current units
  QoTUiStatic pointsLabel;
  QoTUiStatic latLabel, lonLabel;
  QoTUiEdit lat, lon;  // "Lat", "Lon"
  QoTUiStatic modeLabel;
  QoTUiRadio mode;  // 0 insert, 1 modify
  QoTUiButton pointButton, removeButton;
  QoTUiStatic semiMajorLabel, semiMinorLabel, bearingLabel;
  QoTUiEdit semiMajor, semiMinor, bearing;
  QoTAreaTarget* object = nullptr;
  std::string path;
  QoTList* units = nullptr;  // the current set, not owned
};

// The tables of the AreaTarget class: Basic Centroid and Basic Boundary.
const QoTMethod* QoUiAtPosMethods(int32_t* count);
const QoTMethod* QoUiAtDefnMethods(int32_t* count);

// ---- centroid
int32_t QoUiAtPosAutoCentroid(void* block);
int32_t QoUiAtPosFieldChange(void* block);
int32_t QoUiAtPosApply(const char* path, QoTUiAtPos* block, QoErr& err);
void QoUiAtPosMapPick(QoTUiAtPos* block, double latitude, double longitude);

// ---- boundary
// A point's texts in the current units (hemisphere letters where the unit has them), and back.
std::string QoUiAtDefnLatText(const QoTUiAtDefn* block, double radians);
std::string QoUiAtDefnLonText(const QoTUiAtDefn* block, double radians);
bool QoUiAtDefnTextToLat(const QoTUiAtDefn* block, const std::string& text, double& radians);
bool QoUiAtDefnTextToLon(const QoTUiAtDefn* block, const std::string& text, double& radians);
int32_t QoUiAtDefnTypeChange(void* block);
int32_t QoUiAtDefnModeChange(void* block);
int32_t QoUiAtDefnSelectRow(void* block);
int32_t QoUiAtDefnFieldChange(void* block);
int32_t QoUiAtDefnPointButton(void* block);
int32_t QoUiAtDefnRemoveButton(void* block);
void QoUiAtDefnInsertPoint(QoTUiAtDefn* block, const std::string& lat, const std::string& lon);
void QoUiAtDefnModifyPoint(QoTUiAtDefn* block, const std::string& lat, const std::string& lon);
// Writes the page to the area target and rebuilds it; always 0x2000B.
int32_t QoUiAtDefnApply(const char* path, QoTUiAtDefn* block, QoErr& err);
void QoUiAtDefnMapPick(QoTUiAtDefn* block, double latitude, double longitude);
// The ellipse's ring about the fixed-frame centroid in 3 degree steps, as fixed-frame and
// geodetic points of the record.
void QoUiAtBuildEllipse(QoTAreaTarget* at, QoErr& err);
