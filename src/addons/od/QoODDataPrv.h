// The orbit-determination report providers of the scenario, its satellites and its
// facilities: the two measurement-type tables, and what the providers share (the describe
// answer, rows by requested name, named result sets, the residual groups with their
// three-line headings, the object names by tracking ID).
#pragma once
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/QoTypes.h"
#include "core/QoUtList.h"
#include "reports/QoRpData.h"

struct QoTODResidBlock;
struct QoTODEstimate;

// ---- the measurement types
struct QoTODMeasRow {
  const char* name;
  int32_t dimension;  // unit dimension of the type's values
  int32_t code;       // engine code
};
constexpr int32_t QO_OD_MEAS_ROWS = 40;
const QoTODMeasRow* QoODMeasTable();
// Row of the code, or -1.
int32_t QoODMeasIndex(int32_t code);
// The row's name and dimension; a code the table lacks is "UNKNOWN" without unit (6).
const char* QoODMeasName(int32_t code);
int32_t QoODMeasDimension(int32_t code);

// The measurement types as tracking-data files and edit entries hold them: "ALL" first, a
// pair of angles one type.
struct QoTODTrkMeasRow {
  const char* name;
  int32_t code;
};
constexpr int32_t QO_OD_TRK_MEAS_ROWS = 37;
const QoTODTrkMeasRow* QoODTrkMeasTable();
int32_t QoODTrkMeasIndex(int32_t code);  // row of the code, or -1

// Dimension ids the providers use.
enum : int32_t {
  QO_OD_DIM_DISTANCE = 0,
  QO_OD_DIM_TIME = 1,
  QO_OD_DIM_DATE = 2,
  QO_OD_DIM_ANGLE = 3,
  QO_OD_DIM_VELOCITY = 4,
  QO_OD_DIM_NONE = 6,
  QO_OD_DIM_ACCEL = 11,
  QO_OD_DIM_AREA = 12,
  QO_OD_DIM_DIST2_TIME2 = 14,
  QO_OD_DIM_AREA_TIME = 15,
  QO_OD_DIM_SMALL_DISTANCE = 18,
  QO_OD_DIM_SMALL_TIME = 23,
  QO_OD_DIM_DOPPLER = 26,
};

constexpr double QO_OD_RAD_TO_DEG = 57.29577951308232;
constexpr double QO_OD_INV_LIGHT_SPEED = 3.3356409519815204e-9;  // s/m

namespace qood {

inline bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

struct ElemDef {
  const char* name;
  int32_t key;  // 1: the key column
  int32_t dataType;
  int32_t dimension;
};

// The describe answer: the elements in order, and the groups (none for an empty list).
QoWord Describe(const ElemDef* defs, size_t n, const std::vector<const char*>& groups, QoErr& err);
template <size_t N>
QoWord Describe(const ElemDef (&defs)[N], QoErr& err) {
  return Describe(defs, N, {}, err);
}

// A provider's handler: no request answers nothing, a request without data the element list
// (and its groups), a data request what Rows answers for the request.
using RowsFn = QoWord (*)(const char* path, QoWord data, const QoTRpDataRequest* rq, QoErr& err);
constexpr const char* kNoGroups[] = {nullptr};
template <const auto& Defs, RowsFn Rows, const auto& Groups = kNoGroups>
QoWord Provider(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!rq) return 0;
  if (!rq->wantData) {
    std::vector<const char*> groups;
    for (const char* g : Groups)
      if (g) groups.push_back(g);
    return Describe(Defs, std::size(Defs), groups, err);
  }
  return Rows(path, data, rq, err);
}

// The request's element names in order.
std::vector<const char*> Names(const QoTRpDataRequest* rq);

// Rows: each holds its own value block (texts copied).
void RealRow(QoTList* rows, const char* name, const double* v, size_t n, QoErr& err,
             int32_t dimOverride = -1);
void IntRow(QoTList* rows, const char* name, const int32_t* v, size_t n, QoErr& err);
void TextRow(QoTList* rows, const char* name, const std::vector<std::string>& v, QoErr& err,
             int32_t dataType = QO_RP_TEXT);
inline void RealRow(QoTList* rows, const char* name, const std::vector<double>& v, QoErr& err) {
  RealRow(rows, name, v.data(), v.size(), err);
}
inline void IntRow(QoTList* rows, const char* name, const std::vector<int32_t>& v, QoErr& err) {
  IntRow(rows, name, v.data(), v.size(), err);
}
// A row of n zeros (the default row of a name a provider does not describe).
void ZeroRow(QoTList* rows, const char* name, size_t n, QoErr& err);

// A result of mode 0: one interval {0, 0} whose row list Rows() answers.
class Interval {
 public:
  explicit Interval(QoErr& err);
  ~Interval();
  QoTList* Rows() const { return rows_; }
  QoWord Release();  // the answer; the caller owns it

 private:
  QoErr& err_;
  QoTRpDataResult* answer_ = nullptr;
  QoTList* rows_ = nullptr;
};

// A result of mode 1: named sets, each with one interval.
class Sets {
 public:
  explicit Sets(QoErr& err);
  ~Sets();
  // A new set; the row list of its interval.
  QoTList* Add(const std::string& name, double start = 0, double stop = 0);
  // Drops the last set added (when it got no row).
  void DropLast();
  int32_t Count() const;
  QoWord Release();  // null when no set was added

 private:
  QoErr& err_;
  QoTRpDataResult* answer_ = nullptr;
};

// Objects of the scenario by tracking ID: each object's ID asked once.
class IdNames {
 public:
  // cls "Satellite" or "Facility".
  IdNames(const char* scenarioPath, const char* cls);
  // The first object whose ID is greater than 0 and equal to id, or null.
  const std::string* Find(int32_t id) const;

 private:
  std::vector<std::pair<int32_t, std::string>> objects_;
};

// The heading of a residual block: three lines of the type, the satellites and the
// facilities, names by VehNameByID and FacNameByID sent from `path` in `direction`.
std::string ResidualHeading(const QoTODResidBlock& block, const char* path, int32_t direction);
// The residual sets of the blocks that pass the filter, one per block in list order; the
// rows of the requested names. False when no block passed.
bool ResidualSets(Sets& sets, QoTList* residuals, const std::vector<const char*>& names,
                  const char* path, int32_t direction,
                  bool (*pass)(const QoTODResidBlock&, int32_t, int32_t, int32_t), int32_t arcIter,
                  int32_t globalIter, int32_t id);

// The residual elements (the scenario's, a satellite's and a facility's).
extern const ElemDef kResidualElems[6];
// The Residuals provider of a satellite (station false) or a facility: its description, or
// the sets of the latest iteration's blocks that name its tracking ID (none for an ID of 0
// or less).
QoWord ObjectResiduals(const char* path, int32_t trackingId, bool station,
                       const QoTRpDataRequest* rq, QoErr& err);
// The Residuals handler of a satellite or facility record R (station: a facility's).
template <class R, bool Station>
QoWord Residuals(const char* path, QoWord data, QoWord arg, QoErr& err) {
  const R* od = reinterpret_cast<const R*>(data);
  return ObjectResiduals(path, od ? od->trackingId : 0, Station,
                         reinterpret_cast<const QoTRpDataRequest*>(arg), err);
}
// The estimates of the latest iteration whose object is the one of the path, in list order.
std::vector<const QoTODEstimate*> ObjectEstimates(const char* path, bool& haveList);
// A message of the scenario's KELM extension asked up from the path (0 when none answers).
int32_t AskUp(const char* path, const char* message);
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An estimate's value of the element name: "Final Solution", "A Priori Value", "Delta",
// "A Priori Sigma", "Final Sigma", "RMS x Sigma"; 0 for another name.
double EstimateValue(const QoTODEstimate& e, const char* name);

// The row of an estimate value of the element name (see EstimateValue), one value per
// estimate; in degrees for the estimates `degrees` (when given) says are angles.
void EstimateRow(QoTList* rows, const char* name, const std::vector<const QoTODEstimate*>& es,
                 bool (*degrees)(const QoTODEstimate&), QoErr& err);

// The estimates provider of a satellite or facility: for each requested name, the row `own`
// makes (it answers false for a name it leaves to the estimate values), else the estimate
// values' row; nothing without an estimate list.
using EstimateOwnRowFn = bool (*)(QoTList* rows, const char* name,
                                  const std::vector<const QoTODEstimate*>& es, QoErr& err);
QoWord ObjectEstimateRows(const char* path, const QoTRpDataRequest* rq, EstimateOwnRowFn own,
                          bool (*degrees)(const QoTODEstimate&), QoErr& err);

// A date text of the UTCG format as epoch seconds (0 when it reads as no date).
double UtcgToEpSec(const char* text);
}  // namespace qood

// The provider methods of the KELM extensions, in the registration order.
const QoTMethod* QoScODDataPrvMethods(int32_t* count);
const QoTMethod* QoVeODDataPrvMethods(int32_t* count);
const QoTMethod* QoFaODDataPrvMethods(int32_t* count);
