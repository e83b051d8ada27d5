// The master start-up and shutdown of the program: the object services, every class and
// registry, the class tree, the one Application object, units, leap seconds and central
// bodies, in one fixed order, and the registries freed again at the end.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"

// How a start-up step went.
enum : int32_t {
  QO_STEP_DONE = 0,     // ran and did its work
  QO_STEP_FAILED = 1,   // ran and failed: something it needs is missing or broken
  QO_STEP_ABSENT = 2,   // what it registers is not part of this build yet
  QO_STEP_SKIPPED = 3,  // its condition does not hold (such as CHAINS30 unset)
  QO_STEP_NOT_RUN = 4,  // start-up stopped before it
  QO_STEP_WARNING = 5,  // did its work, but something stands in for what is missing
};
// The word of the report for a status ("done", "FAILED" ...).
const char* QoPyxStepStatusText(int32_t status);

struct QoTPyxStepResult {
  int32_t number;  // 1 to 24
  std::string name;
  int32_t status;
  QoErr code;        // the step's error when it failed
  std::string note;  // what was done or why not
};

// One registration that did not take: the step, what was being registered and its error.
struct QoTPyxRegFailure {
  std::string what;
  QoErr code;
};

// Told of each step as it begins and ends, so its report line can stand above what the
// step posts.
struct QoTPyxInitWatch {
  void (*begin)(int32_t number, const char* name);
  void (*end)(const QoTPyxStepResult& result);
};

// Runs the 24 steps in order. A foundational step that cannot do its work (the object
// services, the classes, the class tree, the Application object) stops start-up: the
// answer is its error, the later steps are marked not run. Any other failure is reported
// and start-up goes on. A step that posts errors but reports no failure of its own ends
// with warnings. 0 when start-up went through.
QoErr QoPyxInit(const QoTPyxInitWatch* watch = nullptr);
// The steps of the last QoPyxInit that failed, in order.
std::vector<const QoTPyxStepResult*> QoPyxInitFailures();
// The outcome of every step of the last QoPyxInit, in order.
const std::vector<QoTPyxStepResult>& QoPyxInitReport();
// The name of the foundational step that stopped the last start-up, or empty.
const std::string& QoPyxInitStoppedAt();

// Frees the start-up registries in their order; every step runs whatever the earlier ones
// reported. err receives the first failure (each is posted).
void QoPyxShutdown(QoErr& err);
// Start-up's registries of the antenna types and of coverage (asset, grid and point-definition
// classes, figure-of-merit types, method tables); the coverage answers a note of what it
// registered.
void QoPyxRegisterAntennas(QoErr& err);
std::string QoPyxRegisterCoverage(QoErr& err);
// The end of the run: unloads the Application object when there is one (its UNLOAD frees
// the registries), frees whatever is still registered and stops the object services.
void QoPyxStop(QoErr& err);

// Registration failures collected since the last start-up began. Each is also posted as
// a warning when it is recorded.
const std::vector<QoTPyxRegFailure>& QoPyxRegFailures();
// Records a failed registration when err is not 0; answers whether it failed.
bool QoPyxRegCheck(QoErr err, const std::string& what);

// 1 when the name may name an object: letters, digits, "-" and "_" and characters outside
// 7-bit ASCII; never empty, no white space, other punctuation or control characters.
int QoUiIsValidName(const char* name);
// Compare function of lists of signed 32-bit integers: 1, -1 or 0.
int QoUiCompareInt(const void* a, const void* b);

// Home folder the start-up used (the Application's answer, else the data folder).
const std::string& QoPyxInitHome();

// Forgets the report, the log and the catalogue substitutions (tests).
void QoPyxInitResetForTest();
