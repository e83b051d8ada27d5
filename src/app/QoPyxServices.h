// What the Application asks of the subsystems that sit beside it (map system, online
// settings, catalogue databases, planetary ephemeris, the shell). Each subsystem fills its
// entries when it registers; an empty entry means the service is not there, and the
// Application goes on without it.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "core/QoDbParser.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"

struct QoTPyxServices {
  // ---- graphics and map system
  // Fills the marker list (created when empty) from the null-ended folder array.
  void (*markerListLoad)(const char* const* dirs, QoTList** list);
  // New map attributes with the defaults (projection radius 6378000.0, image free function).
  void* (*mapAttrNew)(QoErr& err);
  void (*mapAttrFree)(void* attr, QoErr& err);
  // Fields inside the map attributes.
  QoWord (*mapProj)(void* attr);
  QoWord (*mapResolution)(void* attr);
  QoWord (*mapImageList)(void* attr);
  // Scans both folders (the first one first) and makes the resolved layer list the
  // attributes' layer list.
  void (*mapLayersBuild)(void* attr, const char* mapDir, const char* hiResDir, QoErr& err);
  // The default central body's Pixmaps and Images below Home into the image lists.
  void (*mapLoadCbImages)(const char* home, void* attr, QoErr& err);
  // Defaults of new map windows: the display switches, from the Application's 28-word record
  // (`appRecord`) or from a scenario's map flags.
  void (*mapSetDefaultDisplay)(const int32_t* flags, bool appRecord);
  void (*mapSetDefaultAttributes)(void* attr);

  // ---- online settings and generic databases; without a reader the section's text is
  // kept as read and written back unchanged
  void* (*onlineNew)(const char* version, QoErr& err);
  void (*onlineFree)(void* online, QoErr& err);
  QoTKeywordHandler onlineLoad;  // data: the online record
  void (*onlineSave)(FILE* stream, QoErr& err);
  QoTKeywordHandler genericDbLoad;  // data: 0
  void (*genericDbSave)(FILE* stream, QoErr& err);

  // ---- astrodynamics and start-up registries
  void (*jplClose)(QoErr& err);
  void (*shutdownRegistries)(QoErr& err);
  QoWord (*earthConstants)(QoErr& err);

  // ---- the shell
  // Roots of the mounted optical discs, in drive order.
  void (*cdromRoots)(std::vector<std::string>& roots);
  // A message box: type 0 acknowledge, 1 confirm; 1 when the user answers OK, 0 when not,
  // -1 when there is nobody to ask (no window).
  int (*askUser)(int type, const char* text1, const char* text2);
  // The browser's object loader; on success `newPath` receives the new object's path.
  void (*loadObjectFile)(const char* name, const char* className, const char* file, const char* dir,
                         const char* parentPath, QoWord parentItem, std::string& newPath,
                         QoErr& err);
  // Rewrites the Name line of a saved object file dir/oldName.suffix into dir/newName.suffix.
  void (*editRenameFile)(const char* dir, const char* newName, const char* oldName,
                         const char* suffix, QoErr& err);
  // The browser's selected object and the tree items of it and of its parent.
  void (*browserSelection)(std::string& path, QoWord& item, QoWord& parentItem);
  // Wait cursor on (1) or off (0).
  void (*waitCursor)(int on);
};

// The process-wide table; every entry starts empty except cdromRoots (mounted discs) and
// askUser (a user message).
QoTPyxServices& QoPyxServices();
void QoPyxServicesResetForTest();
