// Report data providers of coverage definitions and figures of merit, and what they share:
// the pieces of a request inside the coverage interval, rows by the request's element names,
// and the region whose passes stand in for its own accesses while it is walked.
#pragma once
#include <string>
#include <vector>

#include "addons/coverage/QoCov.h"
#include "core/QoTypes.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpData.h"

// For tests: Percent Coverage's runs of the points over the samples t[0, n) packed as a process
// of a spread run packs its block (in pieces of `piece` points), and a block of `count` points
// from the walk's point `begin` read as the other processes read it (on `threads` workers):
// each point's first sample its first access holds and its runs, [from, to) after each other.
void QoCvRptPackRunsForTest(const std::vector<QoTCvPoint*>& points, const double* t, size_t n,
                            bool inst, size_t piece, std::vector<uint8_t>& out);
bool QoCvRptUnpackRunsForTest(const uint8_t* bytes, size_t size, size_t begin, size_t count,
                              size_t n, int32_t threads, std::vector<uint32_t>& firstIn,
                              std::vector<std::vector<uint32_t>>& runs, std::string& why);

// The CoverageDefinition handlers: the providers and the grid classes' definition texts.
const QoTMethod* QoCvReportMethods(int32_t* count);
// The FigureOfMerit handlers: the providers and the types' definition texts.
const QoTMethod* QoFmReportMethods(int32_t* count);

namespace qocvrpt {

// A column of a data answer: numbers (doubles, or integers truncated toward zero) or texts.
struct Column {
  Column(const char* n, int32_t type = QO_RP_REAL) : name(n), dataType(type) {}
  const char* name;
  int32_t dataType;
  std::vector<double> values;
  std::vector<std::string> texts;
  // the data and unit type the row carries, when its element's are the figure of merit's
  int32_t overrideType = -1, overrideUnit = -1;
};

// One row per requested name, in the request's order: the column of that name, or zeros of
// count values for a name no column has.
void EmitRow(QoTList* rows, const char* name, int32_t count, const Column* column, QoErr& err);
void EmitRows(QoTList* rows, const QoTList* names, int32_t count,
              const std::vector<Column>& columns, QoErr& err);
bool Requested(const QoTRpDataRequest* rq, const char* name);

// The grid is there and computed.
bool Computed(const QoTCvDefinition* d);

// Each request interval intersected with [start, stop], in the request's order (a new list).
QoTList* Pieces(const QoTRpDataRequest* rq, double start, double stop, QoErr& err);
// The sample times of a piece at the request's step.
std::vector<double> SampleTimes(const QoTUtInterval* piece, const QoTRpDataRequest* rq, QoErr& err);

// The interval GetCoverageInterval answers, false without one.
bool CoverageInterval(const char* path, double& start, double& stop);

// The flat data answer {0, pieces}; takes the pieces; null without them.
QoWord FlatAnswer(QoTList* pieces, QoErr& err);
// A data answer of one titled set {1, [{title, pieces}]}; takes the pieces.
QoWord TitledSet(const std::string& title, QoTList* pieces, QoErr& err);
// An answer's piece list; a piece added to it with its own row list (answered); the list
// itself, or null (deleted) when it holds no piece.
QoTList* NewPieceList(QoErr& err);
QoTList* AddPiece(QoTList* pieces, double start, double stop, int32_t kind, QoErr& err);
QoTList* KeepIfAny(QoTList* pieces);
// A new piece list and one piece in it, with its row list.
QoTList* OnePiece(double start, double stop, QoTList** rows, QoErr& err);

// Rebuilds the region's passes and lets them stand in for its own accesses until the scope
// ends, on every way out. Holds false when the region has no pass.
class PassesInPlace {
 public:
  PassesInPlace(QoTCvRegion* r, QoTCvDefinition* d);
  ~PassesInPlace();
  PassesInPlace(const PassesInPlace&) = delete;
  PassesInPlace& operator=(const PassesInPlace&) = delete;
  explicit operator bool() const { return swapped_; }

 private:
  QoTCvRegion* r_;
  QoTList* own_ = nullptr;
  bool swapped_ = false;
};

// The object name and the path relative to the scenario of an asset's object.
std::string AssetName(QoWord object);
std::string AssetFullName(QoWord object, const std::string& root);

// The texts of a definition's report: lines padded with blanks to the longest.
QoWord TextAnswer(const QoTRpDataRequest* rq, const char* element,
                  const std::vector<std::string>& lines, QoErr& err);
// The definition lines of a coverage definition.
std::vector<std::string> CoverageLines(const char* path, QoTCvDefinition* d);

// The handlers of each provider file, gathered into the class tables.
extern const QoTMethod kCoverageProviders[];
extern const int32_t kCoverageProviderCount;
extern const QoTMethod kDurationProviders[];
extern const int32_t kDurationProviderCount;
QoWord CoverageGenInfo(const char* path, QoWord data, QoWord arg, QoErr& err);
QoWord FomGenInfo(const char* path, QoWord data, QoWord arg, QoErr& err);

}  // namespace qocvrpt
