// The scenario's KELM extension: every setting of an orbit-determination run not tied to
// one satellite or station (tracking-data files, edits, observation sigmas, estimation and
// integration control, force model, reference date, database files and folders, allocation
// sizes), the state and results of the last run, its block in the scenario file, and the
// services it answers (reference epoch, propagation inputs, names by tracking ID, the
// trajectory unit of a run vehicle, the database check, the results).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "addons/od/engine/QoODError.h"
#include "addons/od/engine/QoODTypes.h"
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
  char* vehicle;    // owned
  char* facility;   // owned
  double normalEq;  // internal units (radians for angle types)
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
struct QoTODTrkBlock {
  int32_t number;
  int32_t ninth;
  char start[25];
  char stop[27];
  int32_t values[7];
  QoTODTrkBlock* next;
};
struct QoTODTrkSumm {
  QoTODIdNode* satellites;
  QoTODIdNode* stations;
  QoTODIdNode* measurements;
  char earliest[25];
  char latest[27];
  QoTODTrkBlock* elements;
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
  // the propagation's part
  char* epochText;  // owned UTCG texts
  char* startText;
  char* endText;
  int32_t cardValues[2];  // of the ELEMS1 card
  double initState[6];    // system 11 at the reference epoch
  double area, mass, cd, cr;
  double integStep, outStep;
  int32_t vehMaxDegree;
};
// Runs the engine's propagation for the request: the lists, the cards, cntl and exec, and
// reads PE_Trj21.bin; new arrays of *count points in system 4 (TrueOfDate). 0 or a code.
int32_t KELMXPGenerateEphemeris(QoTODPropRequest* r, int32_t* count, double** times,
                                double** positions, double** velocities, QoTODError* err);
void QoODFreePropRequest(QoTODPropRequest* req);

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
  int32_t
      thirdBody[10];  // Sun, Moon, Mars, Venus, Mercury, Pluto, Uranus, Saturn, Jupiter, Neptune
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
  char* privateScratch;   // owned: the private folder once made
  double refEpochAnswer;  // what GetRefEpoch answers, the record's own
  char* nameAnswer;       // what FacNameByID and VehNameByID answer, the record's own
  // the arc and global iteration of the last run's results (ODLastArcIter, ODLastGblIter)
  int32_t lastArcIter, lastGlobalIter;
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

// The results of a run in the scratch folder, for the run's satellites: each trajectory
// PE_Trj<unit>.bin into the satellite's run entry (a file that cannot be opened or read, or
// has no slot for the satellite, gives that satellite no ephemeris, with a warning), and,
// when a covariance was asked for, PE_SEMat.bin into the satellites by SetCovariance (305:
// no file; -1: a satellite without its block or a file that cannot be trusted; 310: an arc
// parameter of an arc no run satellite has).
void KELMXPReadTrajectories(QoTODScenario* sc, const char* scenarioPath, int32_t* error);
void KELMXPReadCovariance(QoTODScenario* sc, int32_t* error);

// ---- the tracking-data formatting run
struct QoTODTdfEdit {
  int32_t del;      // 1: DELETE, 0: SELECT
  int32_t station;  // tracking ID, 0: every station
  int32_t measurement;
  int32_t satellite;  // tracking ID, 0: every satellite
  bool window;        // false: no time window (the edit holds at every time)
  QoTODCardDate start, stop;
};
struct QoTODTdfRun {
  std::string scratchDir, kelmDir, fluxFile;
  std::string runFile, summaryFile;  // empty: the default names in the scratch folder
  std::vector<std::pair<std::string, int32_t>> files;  // name, engine format code
  double passGap = 0;
  std::vector<QoTODTdfEdit> edits;
  int32_t sizes[4] = {0, 0, 0, 0};  // TDMaxObs, TDMaxPB, TDMaxMB, TDMaxDR
};
// At most this many batch files go to one merge: a run with more tracking files is refused.
constexpr int32_t QO_OD_MAX_BATCHES = 50;
void KELMXPMakeTDFRun(const char* scenarioPath, QoTODScenario* sc, QoTODTdfRun* run,
                      int32_t* error);
void KELMXPFreeTDFRun(QoTODTdfRun* run);
// The formatting run: tdf per batch of at most six files, then merge_df into merged.df; the
// summary gets the run file's satellites, stations and types and the summary file's passes.
void KELMXPProduceTrkSumm(QoTODTdfRun* run, QoTODTrkSumm* summ, QoTODError* err);
// The two files a formatting run writes back, as KELMXPProduceTrkSumm reads them after each
// batch: the run file (its station table; false when it does not end "NORMAL EXIT") and the
// summary file (a line a pass; `base` numbers the passes on across batches, `any` tells
// whether one was read).
bool QoScODReadTdfRunFile(FILE* f, QoTODTrkSumm* summ, QoTODError* err);
void QoScODReadTdfSummary(FILE* f, QoTODTrkSumm* summ, int32_t& base, bool& any, QoTODError* err);
// Appends the value unless it is 0 or listed.
void AddToIDList(QoTODIdNode** head, int32_t value, QoTODError* err);
void AddToMeasList(QoTODIdNode** head, int32_t value, QoTODError* err);
// The answer record of RUNTDF and PERFORMOD (one, cleared; a null record sets its error),
// and the trim that puts a run's first message line first.
QoTODError* QoScODIpcAnswer(const QoTODScenario* sc, const char* command);
void QoScODIpcTrim(QoTODError* err);
// RUNTDF of the remote interface: the formatting run of the scenario's tracking files; the
// summary replaces the scenario's on success. Answers the run's error record.
QoWord QoScODRunTDFIPC(const char* path, QoWord data, QoWord arg, QoErr& err);

// ---- the execution printout's results (the scenario's result lists)
struct QoTODEstimate {
  std::string objectName;  // empty for the gravitational parameter
  int32_t trackingId = 0;
  std::string paramName;  // "X Position" ... "Meas Bias"
  double value1 = 0, value2 = 0, finalValue = 0, value5 = 0, value3 = 0;
  double aprioriSigma = 0, finalSigma = 0, reserved = 0;
  int32_t arcIter = 0, globalIter = 0, arcSatId = 0;
  int32_t pass = 0, measCode = 0, biasKind = 0, leadingInt = 0;
};
struct QoTODConvIter {
  double wrms = 0, prevWrms = 0, measure2 = 0, prevMeasure2 = 0;
  int32_t kind = 0;  // 0 global, 1 arc
  int32_t globalIter = 0, arcIter = 0, arcSatId = 0;
  int32_t ended = 0, converged = 0;
  int32_t totalObs = 0, weightedObs = 0;
};
struct QoTODResidSumm {
  int32_t arcSatId = 0, arcIter = 0, globalIter = 0, kind = 0;
  int32_t v2 = 0;
  double v3 = 0, v4 = 0;
  int32_t v5 = 0;
  double v6 = 0, v7 = 0;
  int32_t measCode = 0;
};
struct QoTODResidObs {
  double time = 0, observed = 0, residual = 0, ratio = 0, elevation = 0, angles[3] = {0, 0, 0};
  int32_t edited = 0, belowMin = 0;
};
struct QoTODResidBlock {
  int32_t measCode = 0, arcIter = 0, globalIter = 0, arcSatId = 0, sats[3] = {0, 0, 0},
          stas[3] = {0, 0, 0};
  std::vector<QoTODResidObs> points;  // by time
};
// Reads an execution printout into the record's result lists (estimates, iterations,
// residual summaries, residual blocks; the lists are emptied first) and the run state
// (weighted RMS, iterations, the converged flag). *normal: the printout ended normally
// ("0Normal"). *error: 0; 310 an arc estimate for a satellite not in the run; 313 a station
// estimate or bias for a station not in the run.
void KELMXPReadPrintout(const std::string& text, QoTODScenario* sc, int32_t* normal,
                        int32_t* error);
void QoScODEstimateFree(void* entry, QoErr& err);
void QoScODIterationFree(void* entry, QoErr& err);
void QoScODResidualSummFree(void* entry, QoErr& err);
void QoScODResidualFree(void* entry, QoErr& err);

// ---- the orbit-determination pass
// One pass of cntl and exec over merged.df for the named satellites (all of the scenario's
// when count is 0): the run lists, the control cards, the programs, the printout and the
// results handed to the satellites and facilities, then the convergence of the iteration.
void KELMXPPerformOD(const char* scenarioPath, QoTODScenario* sc, int32_t count,
                     const char* const* names, QoTODError* err);
// The iteration's end after a pass: converged only after a pass that succeeded.
void QoScODEvaluateConvergence(QoTODScenario* sc, int32_t passCode);
// PERFORMOD of the remote interface: passes until converged or done (Automatic) or one pass
// (Manual), for the satellites named after the command (all when none).
QoWord QoScODPerformODIPC(const char* path, QoWord data, QoWord arg, QoErr& err);
