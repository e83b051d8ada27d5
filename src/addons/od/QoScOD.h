// The scenario's KELM extension: every setting of an orbit-determination run not tied to
// one satellite or station (tracking-data files, edits, observation sigmas, estimation and
// integration control, force model, reference date, database files and folders, allocation
// sizes), the state and results of the last run, its block in the scenario file, and the
// services it answers (reference epoch, propagation inputs, names by tracking ID, the
// trajectory unit of a run vehicle, the database check, the results).
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"

struct QoTODTrkFile {
  char* name;      // owned
  int32_t format;  // 0 PCE data, 1 GEODYN binary, 2 GEOS-C card images, 3 our metric format
};

struct QoTODTrkEdit {
  int32_t kind;      // 1: delete
  int32_t sequence;  // 1-based from the page; 0 from a file or a remote command
  int32_t measType;  // 0: all types
  char* vehicle;     // owned; null: all
  char* facility;    // owned; null: all
  double start;      // epoch seconds; start and stop 0: no window
  double stop;
};

struct QoTODObsSigma {
  int32_t reserved;
  int32_t measType;
  char* vehicle;  // owned
  char* facility;  // owned
  double normalEq;   // internal units (radians for angle types)
  double dataEdit;
};

// One satellite of a run, sorted by tracking ID (filled by the run pipeline).
struct QoTODVehEntry {
  int32_t trackingId;
  int32_t arc;
  int32_t hasResults;
  double odStart, odStop;
  char* path;  // owned
  double estimate[10];
  double trajStart, trajStop;
  int32_t trajCount;
  double* trajTimes;  // owned
  double* trajPos;    // owned
  double* trajVel;    // owned
  int32_t trajUnit;   // 0 or 21 upward
};

struct QoTODStaEntry {
  int32_t trackingId;
  int32_t hasResults;
  char* path;  // owned
  double lla[3];
  double sigmas[3];
};

struct QoTODIdNode {
  int32_t value;
  QoTODIdNode* next;
};
struct QoTODTrkElement {
  int32_t number;
  int32_t ninth;
  char start[25];
  char stop[27];
  int32_t values[7];
  QoTODTrkElement* next;
};
struct QoTODTrkSumm {
  QoTODIdNode* satellites;
  QoTODIdNode* stations;
  QoTODIdNode* measurements;
  char earliest[25];
  char latest[27];
  QoTODTrkElement* elements;
};
void QoODTrkSummFree(QoTODTrkSumm* summ);

// The propagation request of the KELM propagator; the scenario fills its part.
struct QoTODPropRequest {
  // the vehicle's part
  int32_t trackingId;
  char* satPath;  // owned
  void* state;    // the state to propagate (not owned)
  double start, stop, step;
  // the scenario's part (texts owned by the request)
  char* scratchDir;
  char* kelmDir;
  char* fluxFile;
  char* ephemFile;
  char* geoFile;
  int32_t cleanup;
  int32_t maxDegree, maxOrder;
  double gm, sma, invFlat;
  int32_t exclude[10];
  char* refDate;
  int32_t* sizes;  // owned: VOMaxObs, VOIntSteps, BDMaxSD, BDMaxDR
};
void QoODPropRequestFree(QoTODPropRequest* req);

struct QoTODScenario {
  int32_t tdMaxObs, tdMaxPB, tdMaxMB, tdMaxDR, voMaxObs, voIntSteps, bdMaxSD, bdMaxDR;
  QoTList* runVehicles;  // QoTODVehEntry
  QoTList* runStations;  // QoTODStaEntry
  QoTList* trkFiles;     // QoTODTrkFile
  QoTODTrkSumm* trkSumm;
  int32_t minTimeBtPasses;
  QoTList* edits;   // QoTODTrkEdit
  QoTList* sigmas;  // QoTODObsSigma
  QoTList* estimates;
  QoTList* residuals;
  QoTList* iterations;
  QoTList* residualSumms;
  QoTList* thirdResults;
  int32_t covRequested;
  double arcEdSigMult;
  double arcIRMS;
  int32_t globalConvCrit;
  int32_t arcConvCrit;
  int32_t globalMinIter;
  int32_t arcMinIter;
  int32_t globalMaxIter;
  int32_t arcMaxIter;
  int32_t arcMax1GlobalIter;
  int32_t iterationCntl;  // 1 automatic
  int32_t repeatRuns;
  double wrms, prevWrms, measure2, prevMeasure2;
  int32_t globalIter, arcIter, converged, done;
  double integStep;
  char* refDate;  // owned UTCG text, or null
  int32_t thirdBody[10];  // Sun, Moon, Mars, Venus, Mercury, Pluto, Uranus, Saturn, Jupiter, Neptune
  int32_t estimateGM;
  double gm;       // m^3/s^2
  double gmSigma;  // m^3/s^2
  double sma;      // m
  double invFlat;
  char* fluxFile;
  char* ephemFile;
  char* geoFile;
  char* trkDataDir;
  char* kelmDir;     // data folders only; the programs come from the engine folder
  char* scratchDir;  // null: a private folder made on first use
  int32_t cleanup;
  int32_t messages;
  int32_t maxDegree;
  int32_t maxOrder;
  char* privateScratch;  // owned: the private folder once made
  double refEpochAnswer;  // what GetRefEpoch answers, the record's own
  char* nameAnswer;       // what FacNameByID and VehNameByID answer, the record's own
};

// ---- handlers (scenario path, record, argument, &err)
QoWord QoScODNew(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScODUnload(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScODSave(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScODLoad(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScODGetRefEpoch(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScODSetRefEpoch(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScODKelmPropInputs(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScODFacNameByID(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScODVehNameByID(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScODVehUnitByID(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord QoScODVerifyDBFiles(const char* path, QoWord data, QoWord arg, QoErr& err);

// The 68 entries of the scenario KELM table.
const QoTMethod* QoScODMethods(int32_t* count);

// Block body reader and writer (between BEGIN KELM and END KELM); `version` is that of the
// file (20 and 21 translate measurement types).
void QoScODReadBlock(FILE* f, QoTODScenario* sc, int32_t version);
void QoScODWriteBlock(FILE* f, const QoTODScenario* sc);

// The scratch folder of the record: the one set, else a private folder made under the
// temporary folder on first use (mode 0700); empty when none can be made.
const char* QoScODScratchDir(QoTODScenario* sc);

// Free functions of the record's lists.
void QoODTrkFileFree(void* entry, QoErr& err);
void QoScODTrkEditFree(void* entry, QoErr& err);
void QoScODObsSigmaFree(void* entry, QoErr& err);
void QoScODVehEntryFree(void* entry, QoErr& err);
void QoScODStaEntryFree(void* entry, QoErr& err);

// The control cards of an orbit-determination pass into KELM_InputCards_CNTL.txt.
void KELMXPWriteControlCards(QoTODScenario* sc, int32_t* error);
