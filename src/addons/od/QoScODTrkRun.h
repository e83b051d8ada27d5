// The tracking-data formatting run as the Tracking Data page and RUNTDF start it: the
// tracking-data formats with their names and keywords, the page's rows, the snapshot that
// makes the run's changes to the record undoable, and the run with its checks.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "addons/od/QoScOD.h"

struct QoTODTrkFormat {
  int32_t code;
  const char* column;  // 21 characters, blank-padded
  const char* choice;
  const char* keyword;  // of the remote command
};
const QoTODTrkFormat* QoODTrkFormats();  // four rows, codes 0 to 3
// The code of a 21-character name; a name that matches none gives the current format.
int32_t QoODTrkFormatCode(const std::string& column);
// The 21-character name of a code; the code becomes the current format.
const char* QoODTrkFormatName(int32_t code);
// The format that the last look-up by code made current (0 at start).
int32_t QoODTrkCurrentFormat();
void QoODTrkSetCurrentFormat(int32_t code);
// The code of a remote keyword (upper-cased), or -1.
int32_t QoODTrkFormatByKeyword(const std::string& word);

constexpr size_t QO_OD_MAX_TRK_FILES = 300;

// What the page edits: the files in order with their formats, and the minimum time between
// passes (seconds).
struct QoTODTrkRows {
  std::vector<std::pair<std::string, int32_t>> files;
  double minTime = 0;
};
QoTODTrkRows QoODTrkRowsOf(const QoTODScenario* sc);
// Apply: the record's file list (none without rows) and the minimum time, truncated.
void QoODTrkApply(QoTODScenario* sc, const QoTODTrkRows& rows);

// Copies of the record's files, tracking summary and minimum time.
struct QoTODTrkSnapshot {
  std::vector<std::pair<std::string, int32_t>> files;
  bool hadFiles = false;
  QoTODTrkSumm* summ = nullptr;  // owned
  int32_t minTime = 0;
  bool restore = false;  // a run changed the record since the snapshot
  QoTODTrkSnapshot() = default;
  QoTODTrkSnapshot(const QoTODTrkSnapshot&) = delete;
  QoTODTrkSnapshot& operator=(const QoTODTrkSnapshot&) = delete;
  ~QoTODTrkSnapshot();
};
void QoODTrkTake(const QoTODScenario* sc, QoTODTrkSnapshot& s);
// Puts the copies back when a run changed the record (and drops them either way).
void QoODTrkRestore(QoTODScenario* sc, QoTODTrkSnapshot& s);
QoTODTrkSumm* QoODTrkSummCopy(const QoTODTrkSumm* s);

// Run TDF: the checks, the record's files from the rows, the engine's run and its summary;
// the snapshot's restore flag is set once the record changed. Lines go into a box or into
// the record's text (code -1 when it was 0); an engine failure keeps the engine's code.
void QoODRunTDF(const char* scenarioPath, QoTODScenario* sc, const QoTODTrkRows& rows,
                QoTODTrkSnapshot& snap, QoTODError* result);
