// What the access report providers share: descriptions with their flags words, the pair of
// an access, its intervals, rows and the message answers.
#pragma once
#include <string>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "objects/access/QoIvOps.h"
#include "reports/QoRpData.h"
#include "time/QoUtInterval.h"

struct QoTIvStateCache;

namespace qoivrpt {

enum : int32_t {
  kDist = 0,
  kDuration = 1,
  kDate = 2,
  kAngle = 3,
  kSpeed = 4,
  kNone = 6,
  kLat = 19,
  kLon = 20
};

// Reports show each sample under its own converged light time, not the previous sample's.
constexpr double kLightTimeTol = 1e-9;

struct Def {
  const char* name;
  const char* title;  // null: the name
  int32_t independent;
  uint32_t statistics;
  int32_t dataType;
  int32_t unit;
  int32_t flags;
};

// The describe answer; an empty group list gives none.
QoWord Describe(const Def* defs, size_t n, const std::vector<std::string>& groups, QoErr& err);
// One more element descriptor appended to a describe answer's list.
void AddElem(QoTList* elems, const Def& d, const std::string& name, QoErr& err);
// A data answer of kind 2 holding one text.
QoWord Message(const std::string& text, QoErr& err);

// The two ends of an access, from first. A second path names the from object.
struct Pair {
  std::string from, to;
  QoWord fromData = 0, toData = 0;
  bool ok = false;
};
Pair ResolvePair(const QoTIvAccess* acc, const char* secondPath);

// The access's intervals (borrowed), or null.
QoTList* AccessTimes(const char* accessPath, int32_t direction);
// A new sorted interval list owning its entries.
QoTList* NewIntervals(QoErr& err);
void DeleteList(QoTList* list);
// The access intervals clipped to one requested interval, in start order (a new list).
QoTList* PiecesOf(const QoTUtInterval* requested, const QoTList* accessTimes, QoErr& err);
// Takes the piece list out of a builder's answer and frees the rest of it.
QoTList* TakePieces(QoTRpDataResult*& answer);

// Rows appended to a row list; values zeroed.
double* RealRow(QoTList* rows, const char* name, int32_t count, QoErr& err,
                QoTRpDataRow** row = nullptr);
// A row its maker writes whole: values not zeroed.
double* RealRowWhole(QoTList* rows, const char* name, int32_t count, QoErr& err,
                     QoTRpDataRow** row = nullptr);
int32_t* IntRow(QoTList* rows, const char* name, int32_t count, QoErr& err);
void TextRow(QoTList* rows, const char* name, const std::vector<std::string>& texts, QoErr& err);
// Marks value index as cut by the requested interval.
void AddClipped(QoTRpDataRow* row, int32_t index, QoErr& err);

bool Is(const char* a, const char* b);
// "%d" of the pass number, or "N/A" when the object has no pass numbers or no answer.
std::string PassText(const char* path, double time);
// The fractional pass number, or false when the object gives none.
bool PassDecimal(const char* path, double time, double* out);
// A name inside the scenario: the path relative to the root.
std::string RelativePath(const char* path);
// printf into a string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The two state caches of a sampling whose light-time search starts from the sample before's,
// carried over the slices of a report written a slice at a time (QoUtIntervalWindowCarry), so
// that a slice's first sample starts from what the slice before left, as in the whole sampling.
// Made after the caches are cleared (restoring them), kept as they are when it goes. The key
// names the provider, the access and the request's group.
class CarriedCaches {
 public:
  CarriedCaches(const std::string& key, QoTIvStateCache* a, QoTIvStateCache* b);
  ~CarriedCaches();
  CarriedCaches(const CarriedCaches&) = delete;
  CarriedCaches& operator=(const CarriedCaches&) = delete;

 private:
  std::string* kept_;
  QoTIvStateCache *a_, *b_;
};

}  // namespace qoivrpt
