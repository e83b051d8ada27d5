// Auto-save and recovery: the open scenarios are saved every few seconds or minutes into an
// auto-save folder (one folder per class, one per object), and after a crash every object
// found there is offered for restoration at start-up.
#pragma once
#include "app/QoApAutoSvErrors.h"
#include "app/QoPyx.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"

// Modes of the folder choice.
enum : int32_t { QO_AUTOSAVE_READABLE = 0, QO_AUTOSAVE_WRITABLE = 1 };

// Chooses (and creates) the auto-save folder: the one in use when it still passes the mode's
// check, else the first of the Directory setting, Database, the user's data folder
// ($XDG_DATA_HOME/pyx; never the installation), HOME and the temporary
// folder that does. Without one auto-save is switched off in the record (14003).
void QoApAutoSaveFindDir(const char* path, QoTAutoSavePrefs* rec, int32_t mode, QoErr& err);
// One periodic save; timer-procedure signature, arguments ignored.
void QoApAutoSaveTimerProc(QoWord window, uint32_t message, QoUWord id, uint32_t time);

// Application handlers.
QoWord QoApAutoRecover(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoApAutoSaveClean(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoApAutoSaveInit(const char* path, QoWord data, QoWord arg, QoErr& err);
// Scenario handler.
QoWord QoApAutoSave(const char* path, QoWord data, QoWord arg, QoErr& err);

const QoTMethod* QoApAutoSvAppMethods(int32_t* count);
const QoTMethod* QoApAutoSvScenarioMethods(int32_t* count);

// The running auto-save timer (0 when none).
uint32_t QoApAutoSaveTimerId();
// Kills the timer and forgets the remembered record and path (tests).
void QoApAutoSvResetForTest();
