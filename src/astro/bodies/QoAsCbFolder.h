// The central-body folder (PyxData/CentralBodies, one sub-folder per body), start-up and
// shut-down of the central-body state.
#pragma once
#include "astro/bodies/QoAsCbErrors.h"
#include "astro/bodies/QoAsCentBody.h"

// New texts (QoMMemFree) or null with 1059.
char* QoAsCbGetSysFolder(const char* home, QoErr& err);
char* QoAsCbGetUserFolder(QoErr& err);
char* QoAsCbGetFolder(const char* home, QoErr& err);
// The first sub-folder that holds the file, as a new text, or null.
char* QoAsCbFindFile(const char* fileName, QoErr& err);
void QoAsCbLoadFolder(const char* folder, QoTList* propagators, QoErr& err);
void QoAsCbStartup(const char* home, QoTList* propagators, QoErr& err);
void QoAsCbShutdown(QoErr& err);

// Forgets the kept folder path.
void QoAsCbFolderResetForTest();
