// Pages of a map window's property sheet (MapPropSheets) and the scenario's Print Maps tool:
// the Attributes page with its remote command, the Resolution page and the Soft VTR page.
// Their messages go to the scenario; the page's map entry comes in the init argument's second
// word, and each apply answers the map's number, which the sheet redraws.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/QoUtObject.h"
#include "graphics/QoGxMapWin.h"
#include "maps/QoGxMaAttr.h"
#include "pages/QoUiErrors.h"
#include "pages/QoUiWidgets.h"
#include "units/QoDbUnitsBlock.h"

// ---- Attributes
struct QoTUiMapAttr {
  QoTUiCheck terrain, extents, names;
  QoTUiStatic group;
  QoTUiCheck display;
  QoTUiStatic textLabel;
  QoTUiChoice textColor;
  QoTUiCheck background;  // on: the text stands on a filled box (not transparent)
  QoTUiChoice backColor;
  QoTUiStatic xLabel;
  QoTUiEdit x;
  QoTUiStatic yLabel;
  QoTUiEdit y;
  QoTGxMapEntry* entry = nullptr;
  std::string path;  // the scenario
};
// The enabling of the time display's fields from "Display in 2D map window" and
// "Background:". Answers 0.
int32_t QoUiMapAttrEnable(void* block);

// The argument of UiIPCMapPropSheetsAttributes: the remote command's text (upper-cased) in
// the third word; the handler says in `why` what it refused.
struct QoTUiMapAttribsRequest {
  QoWord zero;
  const QoTUnitsRec* units;
  char* text;
  std::string why;
};
// The words of MAPATTRIBS for the map and the colour names: every word and range checked
// first, then all of it applied; false (nothing changed) with the reason otherwise.
bool QoUiMapAttribs(QoTGxMapEntry* entry, const std::vector<std::string>& colours, const char* text,
                    std::string& why);

// ---- Projection
struct QoTUiMapProj {
  QoTUiStatic latLabel, lonLabel, altLabel, coordLabel, fifthLabel;
  QoTUiEdit lat, lon, alt;  // rad, rad, m
  QoTUiEdit fifth;          // field of view (Perspective) or display height (Orthographic)
  QoTUiChoice projection;   // value = the projection code
  QoTUiChoice coordSys;     // "ECI" (0), "ECF" (1)
  QoTGxMapEntry* entry = nullptr;
  int32_t code = 1;
  double fov = 0, displayHeight = 0;  // kept apart while the projection is switched
  std::string path;                   // the scenario
};
// The enabling rule of the selected projection, the fifth field's meaning with it. Answers 0.
int32_t QoUiMapProjEnable(void* block);
// Writes the page into its map: code, centre (a centre at either pole nudged 1e-6 deg off
// it), altitude, the body-fixed centre, the globe view's settings. Answers 0.
int32_t QoUiMapProjWrite(QoTUiMapProj* b);
// The click of the recentring: fields from the point, the map written, the zoom box moved
// over the click and kept inside the world.
void QoUiMapProjClick(const QoTGxMapPoint* point, QoWord pageRecord);
// The zoom box {south, west, north, east} recentred on a click whose projected ordinate is y
// for the projection code, kept inside -90..90, -180..180.
void QoUiMapProjRecentre(double zoom[4], int32_t code, double y);

// ---- Details and the advanced details dialog
struct QoTUiMapDetails {
  QoTUiStatic latLabel, lonLabel;
  QoTUiList layers;  // one row per top-level layer of the working copy; selected = shown
  QoTUiChoice gridColour;
  QoTUiChoice background;  // the known background images (file names), then "None"
  QoTUiChoice backColour;
  QoTUiEdit latSpacing, lonSpacing;  // rad
  QoTUiCheck grid, separate;
  QoTUiButton advanced;  // the dialog "Advanced Map Details" on the working copy
  QoTUiFile browse;      // ".bmp", "Map Background"
  QoTGxMapEntry* entry = nullptr;
  QoTList* work = nullptr;          // the working copy of the map's layers, owned
  std::vector<std::string> images;  // full paths of the background choice's items
  std::string path;
  ~QoTUiMapDetails();
};
// The enabling of the grid and spacing fields. Answers 0.
int32_t QoUiMapDetailsEnable(void* block);
// A file chosen with the background browser: selected when known, else registered and selected.
int32_t QoUiMapDetailsBrowsed(void* block);
// After the advanced dialog: the rows' selection from the working copy's shown flags.
int32_t QoUiMapDetailsAfterAdvanced(void* block);

struct QoTUiMapDtlAdv {
  QoTUiList table;  // "Map Detail Type", "Display", "Color"; depth first
  QoTUiButton all, none;
  QoTUiChoice display;  // "Yes", "No", and "Not Equal" while the selected rows differ
  QoTUiChoice colour;   // the colour names, and "Not Equal" likewise
  std::vector<std::string> colours;
  std::vector<const QoTGxMapLayer*> rowLayer;  // the layer of each row
  QoTList* work = nullptr;                     // the Details page's working copy (not owned)
};
// The two choices from the selected rows. Answers 0.
int32_t QoUiMapDtlAdvSelection(void* block);
// "Yes"/"No" or a colour picked: written into the selected rows (and their sub-layers' rows).
int32_t QoUiMapDtlAdvDisplayPicked(void* block);
int32_t QoUiMapDtlAdvColourPicked(void* block);

// ---- Text Annotation
// The page changes the map at once: insert, modify and delete redraw it; its apply does
// nothing (a Cancel keeps what was done).
struct QoTUiMapText {
  QoTUiList list;           // "Text", "Lat/X", "Lon/Y", "Coordinate"; row i shows the set's text i
  QoTUiEdit first, second;  // Lat/X, Lon/Y: radians with "Lat,Lon", map coordinates with "X,Y"
  QoTUiRadio mode;          // 0 insert, 1 modify
  QoTUiButton action, remove;
  QoTUiChoice colour;
  QoTUiChoice coord;  // "Lat,Lon" (0), "X,Y" (1)
  QoTUiEdit text;
  QoTGxMapEntry* entry = nullptr;
  QoTList* units = nullptr;  // the scenario's (not owned)
  std::string path;          // the scenario
  int32_t selected = -1;     // row, -1 for none
};
// The list text of an annotation text: up to its first line end and 10 characters, "..."
// when anything was cut.
std::string QoUiMapTextRowText(const char* text);
// Insert, modify (an insert while no row is selected) and delete, as the buttons do.
int32_t QoUiMapTextInsert(void* block);
int32_t QoUiMapTextModify(void* block);
int32_t QoUiMapTextDelete(void* block);
// The coordinate choice switched: the fields converted through the map's projection.
int32_t QoUiMapTextCoordChanged(void* block);
// A click on the map while the page is the active tab: placed there, inserted or modified.
void QoUiMapTextClick(const QoTGxMapPoint* point, QoWord valueBlock);

// ---- Resolution
struct QoTUiMapResol {
  QoTUiCheck swap;
  QoTUiStatic label[5];
  QoTUiEdit distance[5];
  QoTUiSlider slider[5];
  QoTGxMapEntry* entry = nullptr;
};
// The slider position of a swap distance: 10 log10(d) truncated towards zero; and back.
int32_t QoUiMapResolPosition(double distance);
double QoUiMapResolDistance(int32_t position);
// After transition i changed (its field or its slider): later distances lowered to it,
// earlier ones raised to it, their sliders following. Answers 0.
int32_t QoUiMapResolKeepOrder(QoTUiMapResol* b, int32_t i);

// ---- Soft VTR
struct QoTUiMapSoftVtr {
  QoTUiStatic dirLabel;
  QoTUiEdit directory;
  QoTUiStatic prefixLabel;
  QoTUiEdit prefix;
  QoTUiStatic frameLabel;
  QoTUiEdit frame;
  QoTUiCheck enable;
  QoTUiStatic formatLabel;
  QoTUiChoice format;  // values 0 BMP, 1 RAS, 3 TIF
  QoTUiChoice digits;  // values 0, 2 ... 6
  QoTGxMapEntry* entry = nullptr;
  QoTUiMsgLines msg;
};
// What the verify says (empty when the page may be applied).
std::vector<std::string> QoUiMapSoftVtrProblems(const QoTUiMapSoftVtr* b);

// ---- Print Maps
struct QoTUiPrintMaps {
  QoTUiList maps;
  std::vector<QoTGxMapEntry*> entries;
};

// ---- Map Toolbar Options
// One map window's bars, copied at init and written back on apply: the tool bar, status bar
// and scroll bar flags, and the tool bar's group block, whose words 1, 3, 5 and 7 (from 1)
// are its four button groups (print, animation, animation mode, zoom and measure).
struct QoTUiMapBarSettings {
  int32_t toolBar = 0, statusBar = 0, scrollBars = 0;
  int32_t groups[11] = {};
};
struct QoTUiMapToolbar {
  QoTUiList windows;
  QoTUiCheck toolBar;
  QoTUiCheck group[4];
  QoTUiCheck statusBar, scrollBars;
  std::vector<QoTUiMapBarSettings> settings;
  std::vector<QoTGxMapEntry*> entries;
  int32_t selected = 0;  // index of the selected row
  std::string path;      // the scenario
};
// Loads the check boxes from the settings of row `row` and applies the tool bar's enabling.
void QoUiMapToolbarSelect(QoTUiMapToolbar* b, int32_t row);

// The handlers of the scenario's UI table.
const QoTMethod* QoUiMapPagesMethods(int32_t* count);
