// The map system's operations for the map-window layer above it: entries made apart from
// being listed, the hooks the maps library and the shell install (window adding, rebuilding,
// frame freeing, the blocks of a Map block they read and write), and the MapData blocks.
#pragma once
#include <cstdio>
#include <string>

#include "graphics/QoGxMapWin.h"

// A new entry with its drawing window, segments, default attributes and flags, not yet in
// the system; QoGxMapAppend puts it at the end. QoGxMapFreeEntry frees one not appended.
QoTGxMapEntry* QoGxMapNewEntry(QoWord owner, QoWord windowHandle, QoErr& err);
void QoGxMapAppend(QoTGxMapEntry* entry, QoErr& err);
void QoGxMapFreeEntry(QoTGxMapEntry* entry);
// Takes the entry out of the array without freeing it; 1 when it was there.
int32_t QoGxMapDetach(QoTGxMapEntry* entry);
// Adding a map window goes through the window layer installed here (the map windows'
// QoUiMapWinAdd); without one a window-less entry is added.
using QoTGxMapWindowAdder = QoTGxMapEntry* (*)(const char* ownerPath, QoWord owner, QoWord param,
                                               QoErr& err);
void QoGxMapSetWindowAdder(QoTGxMapWindowAdder fn);
QoTGxMapEntry* QoGxMapAddWindow(const char* ownerPath, QoWord owner, QoWord param, QoErr& err);
// Called for every entry that is freed, so that its frame window goes with it.
void QoGxMapSetFrameFree(void (*fn)(QoTGxMapEntry* entry));
// Rebuilding what depends on projection, zoom and resolution (MapUpdateProjGfx), and the
// re-derivation after a load (QoGxMapRefreshAll): the maps library installs both.
using QoTGxMapRebuildFn = void (*)(const char* ownerPath, QoTGxMapEntry* entry, QoErr& err);
void QoGxMapSetRebuilder(QoTGxMapRebuildFn rebuild, QoTGxMapRebuildFn refresh);
// The blocks the maps library reads and writes inside a Map block: MapAttributes, Maps and
// MapAnnotations (name upper-cased, the stream after its BEGIN line), and their saving.
using QoTGxMapBlockLoad = QoErr (*)(FILE* stream, const char* name, QoTGxMapEntry* entry);
using QoTGxMapBlockSave = void (*)(FILE* stream, QoTGxMapEntry* entry);
void QoGxMapSetBlockIo(QoTGxMapBlockLoad load, QoTGxMapBlockSave save);
// What the maps library keeps of a map beside the graphics record (its images' references,
// its annotations) is let go by this hook before the record is freed; `systemFree` runs
// when the map system itself goes (the image cache with it).
void QoGxMapSetGfxHooks(void (*gfxFree)(QoTGxMapEntry* entry), void (*systemFree)());
// The folder of the scenario file being written by QoGxMapDataSave, or null.
const char* QoGxMapSaveDir();
// Section handler of the older top-level MapAttributes, Maps and MapAnnotations sections
// (data: the section name upper-cased), read into the first map.
QoWord QoGxMapSectionLoad(FILE* stream, QoWord name, QoErr& err);
// The screen size for the default layout of a Map block without its own (the shell's).
void QoGxMapSetScreenSize(int32_t width, int32_t height);
QoErr QoGxMapWindowLayoutLoad(FILE* stream, QoTGxMapEntry* entry);
void QoGxMapWindowLayoutSave(FILE* stream, const QoTGxMapEntry* entry);
// A frame-capture record with its defaults (off, frame 0, four digits).
QoTGxMapSoftVtr* QoGxMapSoftVtrNew(QoErr& err);
QoErr QoGxMapSoftVtrLoad(FILE* stream, QoTGxMapEntry* entry);
// The path of the next captured frame: Directory/BaseName<Frame, 4 digits at least><ext>.
std::string QoGxMapSoftVtrPath(const QoTGxMapSoftVtr* vtr);
