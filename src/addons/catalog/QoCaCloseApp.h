// Close approach: the settings every Scenario, Satellite, LaunchVehicle and Missile carries
// (the ClsApp extension), the run that narrows a satellite catalogue to the satellites
// coming within a range of a primary vehicle, and the conjunction filters it applies.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "astro/orbits/QoAsConvElm.h"
#include "astro/propagators/QoAsMSGP4Ops.h"
#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "units/QoDbUnitsBlock.h"

struct QoTCaSettings {
  QoWord primary = 0;  // the vehicle whose close approaches are sought
  QoTUnitsRec units{3,       40,      305,     60,      80,
                    nullptr, nullptr, nullptr, nullptr, nullptr};  // abbreviations not kept
  double start = 0, stop = 0;                                      // epoch seconds
  // contiguous: ClsAppRange answers the address of the first
  double range = 5000.0;
  double apoPeriPad = 30000.0;
  double orbitPathPad = 30000.0;
  double timePad = 30000.0;
  double outOfDate = 2592000.0;
  double maxRadius = 0, minRadius = 0;
  double launchStart = 0, launchStop = 0;  // seconds of time slip
  int32_t showLine = 1, animHighlight = 1, staticHighlight = 1;
  int32_t useApoPeri = 1, useOrbitPath = 1, useTime = 1;
  QoTList* accesses = nullptr;  // access data records of the last run, not owned
  char* collisionDb = nullptr;  // owned (QoMMem)
  // The least range of each interval of the last run and its time, found by the run (its
  // pairs shared out over the workers and processes) for the details: by the two element sets
  // and the interval's ends, all it depends on (QoCaMinimumKey).
  std::unordered_map<std::string, std::pair<double, double>> minima;
};

// The settings record of an object that carries the extension, or null.
QoTCaSettings* QoCaSettingsOf(const char* objectPath);
// Replaces the collision database path.
void QoCaSetDatabase(QoTCaSettings* s, const std::string& path);

// The ClsApp extension's methods (NEW, SaveClsAppExt, LoadClsAppExt, UNLOAD, DetailsList,
// ClsAppRange, ClsAppInterval, LaunchWinStart, LaunchWinStop, EpochUpdate).
const QoTMethod* QoCaExtMethods(int32_t* count);
// The same with CloseApproach (the vehicle's, or the scenario's that names its vehicle) and
// RemoteMessage, the tables start-up attaches.
const QoTMethod* QoCaExtVehicleMethods(int32_t* count);
const QoTMethod* QoCaExtScenarioMethods(int32_t* count);
// Writes and reads the block body of the object file.
void QoCaSettingsSave(FILE* stream, const QoTCaSettings* s, bool withDatabase);
void QoCaSettingsLoad(FILE* stream, QoTCaSettings* s);

// The checks of a spread run's catalogue: what one process sends process 0 of its share of the
// sets (the number it kept and the faults of their fields, each with its line), and every
// process's such message read (`sent`, in rank order), the others' faults appended to `notes`
// and the sets kept by all counted in `total`, of a catalogue of `sets` sets read by as many
// processes as messages. False when a message does not read: `failed` is its process and `why`
// says what is wrong; `notes` is then as it was.
std::vector<uint8_t> QoCaPackShareNotes(uint64_t kept, const std::vector<QoAsTleNote>& notes);
bool QoCaReadShareNotes(const std::vector<std::vector<uint8_t>>& sent, size_t rank, size_t sets,
                        std::vector<QoAsTleNote>& notes, uint64_t& total, size_t& failed,
                        std::string& why);

struct QoTVePath;
// Runs close approach on the settings' primary; err 0, the first failing stage's code, or
// 1001 when the user cancelled.
void QoCaCloseApproach(QoTCaSettings* settings, int32_t showProgress, QoErr& err);
// Greatest and least radius of a path over [start, stop], sampled every 300 s and refined
// where the radial rate changes sign.
void QoCaPrimaryRadii(QoTVePath* path, double start, double stop, double* maxRadius,
                      double* minRadius);
// The DetailsList method: a new list of QoTCaDetail over the kept accesses.
QoWord QoCaDetailsList(const char* path, QoWord data, QoWord arg, QoErr& err);
