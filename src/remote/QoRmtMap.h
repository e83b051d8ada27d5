// The scenario's map-window commands: PRINT, ZOOM, MEASURE, ASPECTRATIO, IMAGE, WINDOW2D and
// SAVEMAP.
// They reach the map windows only through the services below, which the map-window layer
// installs; without them (or without a map window) every one of these commands fails.
#pragma once
#include "core/QoRmtMsg.h"
#include "core/QoTypes.h"

// A map window as the services know it.
using QoTRmtMapWin = void*;

// The window geometry record of Change2DWinGeometry (seven 32-bit words).
struct QoTRmtWinGeometry {
  int32_t mapEntry;   // unused here: the window travels beside the record
  int32_t operation;  // 0 size, 1 place, 2 iconify, 3 raise, 4 set frame
  int32_t value1, value2;
  int32_t zero1, zero2;
  int32_t frameStyle;  // 0 normal, 1 minimal, 2 none
};

// Event kinds of a map window's callback slots.
enum : int32_t { QO_RMT_MAP_EV_PICK = 1, QO_RMT_MAP_EV_ZOOM = 2, QO_RMT_MAP_EV_MEASURE = 3 };

struct QoTRmtMapServices {
  // The scenario's map windows, in their order, and the open one with a map number.
  int32_t (*count)(const char* scenarioPath);
  QoTRmtMapWin (*at)(const char* scenarioPath, int32_t index0);
  QoTRmtMapWin (*find)(int32_t mapNumber);
  void (*setCurrent)(QoTRmtMapWin win);
  // Prints with the print settings the Application answers.
  int32_t (*print)(QoTRmtMapWin win, QoWord printInfo);
  void (*clearCurrentCallback)(int32_t kind);
  // Arms the zoom box (kind 2) or the distance measurement (kind 3, reference distance m).
  void (*addCallback)(QoTRmtMapWin win, int32_t kind, double refDistance);
  void (*removeCallback)(QoTRmtMapWin win, int32_t kind);
  // One pick of the zoom box: {longitude, latitude} degrees.
  void (*zoomPick)(QoTRmtMapWin win, double lon, double lat);
  // Takes the previous view off the zoom stack {min lat, min lon, max lat, max lon}; 0 empty.
  int32_t (*popZoom)(QoTRmtMapWin win, double* view);
  void (*setWorldWindow)(QoTRmtMapWin win, double minLon, double minLat, double maxLon,
                         double maxLat);
  void (*forceRedraw)(QoTRmtMapWin win);
  void (*reproject)(const char* scenarioPath, QoTRmtMapWin win);
  void (*redraw)(QoTRmtMapWin win);
  // Background images: the full path of a known image file whose name is `file`, or "";
  // the central body's image folder; whether the path is shown; show (bounds or null) or
  // hide; 0 when done.
  const char* (*knownImage)(const char* file);
  const char* (*imageFolder)(QoTRmtMapWin win);
  int32_t (*imageShown)(QoTRmtMapWin win, const char* fullPath);
  int32_t (*showImage)(QoTRmtMapWin win, const char* fullPath, const double* bounds);
  int32_t (*hideImage)(QoTRmtMapWin win, const char* fullPath);
  // The window messages: MapFixAspectRatio, Change2DWinGeometry, Show/Hide2DMapToolBar.
  void (*fixAspect)(QoTRmtMapWin win);
  void (*geometry)(QoTRmtMapWin win, const QoTRmtWinGeometry* g);
  void (*toolbar)(QoTRmtMapWin win, int32_t show);
  // The map's frame saved as a picture (4 PNG, 8 PDF), at width x height pixels when both are
  // above 0; 0 when written, else the reason has been posted.
  int32_t (*saveFrame)(QoTRmtMapWin win, const char* file, int32_t format, int32_t width,
                       int32_t height);
};

// Installs the map-window layer's services (null: none). Answers the previous ones.
const QoTRmtMapServices* QoRmtMapSetServices(const QoTRmtMapServices* services);

void QoScRmtPrint(const char* path, QoTRmtMsg* msg);
void QoScRmtZoom(const char* path, QoTRmtMsg* msg);
void QoScRmtMeasure(const char* path, QoTRmtMsg* msg);
void QoScRmtAspectRatio(const char* path, QoTRmtMsg* msg);
void QoScRmtImage(const char* path, QoTRmtMsg* msg);
void QoScRmtWindow2D(const char* path, QoTRmtMsg* msg);
// SAVEMAP [map number] FILE [width height]: the map window (or the scenario's first map) as
// a PNG or PDF picture.
void QoScRmtSaveMap(const char* path, QoTRmtMsg* msg);
