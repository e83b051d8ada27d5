// What the orbit-determination providers share: the measurement-type tables, rows, result
// records and the residual groups.
#include "addons/od/QoODDataPrv.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "addons/od/QoScOD.h"
#include "addons/od/QoScODLists.h"
#include "addons/od/engine/QoODTypes.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtObject.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"

namespace {

// Turns orbit-determination results into report answers, either descriptions of the elements or
// rows of data. Interval and Sets own a data answer while it is built: rows go into the lists they
// give out, and Release passes ownership to the caller, while without it the destructor frees
// everything. Residuals and estimates are fetched by message from the object's path and narrowed
// to the last arc and global iteration, then matched by tracking ID or by instance name. The two
// measurement tables supply the names and the dimensions that values are shown in.
constexpr QoTODMeasRow kMeas[QO_OD_MEAS_ROWS] = {
    {"Cartesian X-Position", 0, 1},
    {"Cartesian Y-Position", 0, 2},
    {"Cartesian Z-Position", 0, 3},
    {"Cartesian X-Velocity", 4, 4},
    {"Cartesian Y-Velocity", 4, 5},
    {"Cartesian Z-Velocity", 4, 6},
    {"Semi-Major Axis", 0, 7},
    {"Eccentricity", 6, 8},
    {"Inclination", 3, 9},
    {"Rt Asc Ascend Node", 3, 10},
    {"Arg Of Perigee", 3, 11},
    {"Mean Anomaly", 3, 12},
    {"Right Ascension", 3, 13},
    {"Declination", 3, 14},
    {"Azimuth", 3, 17},
    {"Elevation", 3, 18},
    {"X-Angle", 3, 19},
    {"Y-Angle", 3, 20},
    {"l Direction Cosine", 6, 21},
    {"m Direction Cosine", 6, 22},
    {"One-Way Station-Sat Range", 0, 39},
    {"One-Way Station-Sat Doppler", 26, 40},
    {"One-Way Range", 0, 41},
    {"One-Way Doppler", 26, 42},
    {"One-Way Sat-Sat Range", 0, 43},
    {"One-Way Sat-Sat Doppler", 26, 44},
    {"Two-Way Ground Xponder Range", 0, 45},
    {"Two-Way Ground Xponder Doppler", 26, 46},
    {"Two-Way Sat-Sat Range", 0, 49},
    {"Two-Way Sat-Sat Doppler", 26, 50},
    {"Two-Way Range", 0, 51},
    {"Two-Way Doppler", 26, 52},
    {"Three-Way Range", 0, 53},
    {"Three-Way Doppler", 26, 54},
    {"Three-Way Sat-Sat Relay Range", 0, 55},
    {"Three-Way Sat-Sat Relay Doppler", 26, 56},
    {"Four-Way Sat-Sat Relay Range", 0, 57},
    {"Four-Way Sat-Sat Relay Doppler", 26, 58},
    {"Four-Way Sat-Target Relay Range", 0, 59},
    {"Four-Way Sat-Target Relay Doppler", 26, 60},
};

// Angle pairs share one row under the code of their first member. Azimuth/Elevation is 17, so code
// 18 is found in kMeas but not here. Code 0 stands for all types.
constexpr QoTODTrkMeasRow kTrkMeas[QO_OD_TRK_MEAS_ROWS] = {
    {"ALL", 0},
    {"Cartesian X-Position", 1},
    {"Cartesian Y-Position", 2},
    {"Cartesian Z-Position", 3},
    {"Cartesian X-Velocity", 4},
    {"Cartesian Y-Velocity", 5},
    {"Cartesian Z-Velocity", 6},
    {"Semi-Major Axis", 7},
    {"Eccentricity", 8},
    {"Inclination", 9},
    {"Rt Asc Ascend Node", 10},
    {"Arg Of Perigee", 11},
    {"Mean Anomaly", 12},
    {"Rt Ascension/Declination", 13},
    {"Azimuth/Elevation", 17},
    {"X/Y-Angle", 19},
    {"l-m Direction Cosine", 21},
    {"One-Way Station-Sat Range", 39},
    {"One-Way Station-Sat Doppler", 40},
    {"One-Way Range", 41},
    {"One-Way Doppler", 42},
    {"One-Way Sat-Sat Range", 43},
    {"One-Way Sat-Sat Doppler", 44},
    {"Two-Way Ground Xponder Range", 45},
    {"Two-Way Ground Xponder Doppler", 46},
    {"Two-Way Sat-Sat Range", 49},
    {"Two-Way Sat-Sat Doppler", 50},
    {"Two-Way Range", 51},
    {"Two-Way Doppler", 52},
    {"Three-Way Range", 53},
    {"Three-Way Doppler", 54},
    {"Three-Way Sat-Sat Relay Range", 55},
    {"Three-Way Sat-Sat Relay Doppler", 56},
    {"Four-Way Sat-Sat Relay Range", 57},
    {"Four-Way Sat-Sat Relay Doppler", 58},
    {"Four-Way Sat-Target Relay Range", 59},
    {"Four-Way Sat-Target Relay Doppler", 60},
};

// Rows are appended, so they keep the order in which they were added, which is that of the
// request.
QoTList* RowList(QoErr& err) {
  return QoUtListCreate(QoRpDataRowFree, QoRpDataRowCompare, QO_LIST_APPEND, err);
}

// An interval {start, stop} holding a new row list, appended to the list.
QoTList* AddInterval(QoTList* intervals, double start, double stop, QoErr& err) {
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  if (!iv) return nullptr;
  iv->start = start;
  iv->stop = stop;
  // The interval joins the list after its row list exists, so no interval without rows is ever
  // left in it; on failure the record is freed here because nothing else owns it yet.
  iv->extra = RowList(err);
  if (!iv->extra) {
    QoErr e = 0;
    QoMMemFree(iv, e);
    return nullptr;
  }
  QoErr e = 0;
  QoUtListAddEntry(iv, intervals, e);
  // The caller gets the row list to fill but does not own it; it hangs on the interval.
  return static_cast<QoTList*>(iv->extra);
}

// AddInterval keeps the row list in the interval's extra field, so the list needs the free routine
// that releases that as well.
QoTList* IntervalList(QoErr& err) {
  return QoUtListCreate(QoUtIntervalFreeWithList, QoUtIntervalCompare, QO_LIST_APPEND, err);
}

// A null row is skipped, so a caller may pass on a failed QoRpDataRowNew without checking it, as
// ZeroRow does.
void AddRow(QoTList* rows, QoTRpDataRow* r) {
  QoErr e = 0;
  if (r) QoUtListAddEntry(r, rows, e);
}

}  // namespace

const QoTODMeasRow* QoODMeasTable() { return kMeas; }
const QoTODTrkMeasRow* QoODTrkMeasTable() { return kTrkMeas; }

// The table must have exactly QO_OD_MEAS_ROWS rows: with fewer, the rest would be zero-filled and
// code 0 would find a row with a null name. A code not found gives -1.
int32_t QoODMeasIndex(int32_t code) {
  for (int32_t i = 0; i < QO_OD_MEAS_ROWS; ++i)
    if (kMeas[i].code == code) return i;
  return -1;
}
// The result is never null, so callers may put it straight into a string.
const char* QoODMeasName(int32_t code) {
  const int32_t i = QoODMeasIndex(code);
  return i < 0 ? "UNKNOWN" : kMeas[i].name;
}
int32_t QoODMeasDimension(int32_t code) {
  const int32_t i = QoODMeasIndex(code);
  return i < 0 ? QO_OD_DIM_NONE : kMeas[i].dimension;
}
// The second code of an angle pair gives -1, as the table lists the first one.
int32_t QoODTrkMeasIndex(int32_t code) {
  for (int32_t i = 0; i < QO_OD_TRK_MEAS_ROWS; ++i)
    if (kTrkMeas[i].code == code) return i;
  return -1;
}

namespace qood {

// The head list is made just when there are groups. An element or group that cannot be allocated
// is left out, and the answer is still returned; 0 means the answer itself could not be made.
QoWord Describe(const ElemDef* defs, size_t n, const std::vector<const char*>& groups, QoErr& err) {
  auto* a = QoMMemNew<QoTRpDataResult>(err);
  if (!a) return 0;
  QoErr e = 0;
  if (!groups.empty()) {
    QoTList* gl = QoUtListCreate(QoRpDataGroupFree, QoRpDataGroupCompare, QO_LIST_APPEND, err);
    for (const char* g : groups)
      if (QoTRpDataGroup* x = QoRpDataGroupNew(g, err)) QoUtListAddEntry(x, gl, e);
    a->head = reinterpret_cast<QoWord>(gl);
  }
  a->list = QoUtListCreate(QoRpDataElemFree, QoRpDataElemCompare, QO_LIST_APPEND, err);
  // The list is tested in the loop condition, so a failed creation skips the elements without
  // giving up the answer.
  for (size_t i = 0; a->list && i < n; ++i)
    if (QoTRpDataElem* el = QoRpDataElemNew(defs[i].name, defs[i].key, nullptr, defs[i].dataType,
                                            defs[i].dimension, 0, err))
      QoUtListAddEntry(el, a->list, e);
  return reinterpret_cast<QoWord>(a);
}

// The pointers are those held in the request's list, not copies, so the result must not outlive
// the request. List positions count from 1. A null request or element list gives an empty vector.
std::vector<const char*> Names(const QoTRpDataRequest* rq) {
  std::vector<const char*> out;
  if (!rq || !rq->elements) return out;
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(rq->elements, e);
  out.reserve(size_t(n));
  for (int32_t i = 1; i <= n; ++i)
    out.push_back(static_cast<const char*>(QoUtListGetNthEntry(i, rq->elements, e)));
  return out;
}

// A dimension of 0 is a real one in the measurement table, so a negative dimOverride, not 0, means
// that the element's own dimension holds.
void RealRow(QoTList* rows, const char* name, const double* v, size_t n, QoErr& err,
             int32_t dimOverride) {
  QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, int32_t(n), err);
  if (!r) return;
  // An empty vector may give a null data pointer, which memcpy must not receive even for zero
  // bytes.
  if (n) std::memcpy(r->values, v, n * sizeof(double));
  if (dimOverride >= 0) {
    // The override is a separate allocation; if it fails, the row is added without it.
    r->unitTypeOverride = QoMMemNew<int32_t>(err);
    if (r->unitTypeOverride) *r->unitTypeOverride = dimOverride;
  }
  AddRow(rows, r);
}

void IntRow(QoTList* rows, const char* name, const int32_t* v, size_t n, QoErr& err) {
  QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_INTEGER, int32_t(n), err);
  if (!r) return;
  if (n) std::memcpy(r->values, v, n * sizeof(int32_t));
  AddRow(rows, r);
}

void TextRow(QoTList* rows, const char* name, const std::vector<std::string>& v, QoErr& err,
             int32_t dataType) {
  QoTRpDataRow* r = QoRpDataRowNew(name, dataType, int32_t(v.size()), err);
  if (!r) return;
  // The room for all texts is reserved before the first is stored, counting one terminator for
  // each: "On" and "Off" need 3 + 4 = 7 bytes.
  size_t bytes = 0;
  for (const std::string& t : v) bytes += t.size() + 1;
  QoRpDataRowReserveText(r, bytes, err);
  for (size_t i = 0; i < v.size(); ++i)
    QoRpDataRowSetText(r, int32_t(i), v[i].data(), v[i].size(), err);
  AddRow(rows, r);
}

// Writes no values itself and relies on those a new row comes with.
void ZeroRow(QoTList* rows, const char* name, size_t n, QoErr& err) {
  AddRow(rows, QoRpDataRowNew(name, QO_RP_REAL, int32_t(n), err));
}

// Makes an answer with a single interval from 0 to 0, for data that belongs to no time span. The
// head is 0 here and 1 in Sets, while Describe keeps its group list in the same field. If a later
// step fails, answer_ stays set and is still freed or released.
Interval::Interval(QoErr& err) : err_(err) {
  answer_ = QoMMemNew<QoTRpDataResult>(err_);
  if (!answer_) return;
  answer_->head = 0;
  answer_->list = IntervalList(err_);
  if (answer_->list) rows_ = AddInterval(answer_->list, 0, 0, err_);
}
// Covers the paths that leave before Release, which clears the pointer.
Interval::~Interval() {
  QoErr e = 0;
  if (answer_) QoRpDataAnswerFree(answer_, 0, e);
}
// From here on the rows belong to the caller's answer, so nothing may be added through Rows()
// afterwards. Gives 0 if the answer could not be allocated.
QoWord Interval::Release() {
  QoTRpDataResult* a = answer_;
  answer_ = nullptr;
  return reinterpret_cast<QoWord>(a);
}

Sets::Sets(QoErr& err) : err_(err) {
  answer_ = QoMMemNew<QoTRpDataResult>(err_);
  if (!answer_) return;
  answer_->head = 1;
  answer_->list = QoUtListCreate(QoRpDataSetFree, QoRpDataSetCompare, QO_LIST_APPEND, err_);
}
Sets::~Sets() {
  QoErr e = 0;
  if (answer_) QoRpDataAnswerFree(answer_, 0, e);
}
// The set joins the answer before its interval is made, so Count includes it even when null is
// returned. The returned row list is owned by the set's interval.
QoTList* Sets::Add(const std::string& name, double start, double stop) {
  if (!answer_ || !answer_->list) return nullptr;
  auto* s = QoMMemNew<QoTRpDataSet>(err_);
  if (!s) return nullptr;
  s->name = QoDbNewText(name, err_);
  s->list = IntervalList(err_);
  QoErr e = 0;
  QoUtListAddEntry(s, answer_->list, e);
  return s->list ? AddInterval(s->list, start, stop, err_) : nullptr;
}
// Position 0 addresses the last entry here, while ordinary positions count from 1. An empty answer
// is left alone.
void Sets::DropLast() {
  QoErr e = 0;
  if (answer_ && answer_->list && QoUtListNumEntries(answer_->list, e) > 0)
    QoUtListDeleteNthEntry(0, answer_->list, e);
}
int32_t Sets::Count() const {
  QoErr e = 0;
  return answer_ && answer_->list ? QoUtListNumEntries(answer_->list, e) : 0;
}
// With no sets the result is 0 and answer_ is kept, so the destructor frees the empty answer.
QoWord Sets::Release() {
  if (Count() == 0) return 0;
  QoTRpDataResult* a = answer_;
  answer_ = nullptr;
  return reinterpret_cast<QoWord>(a);
}

IdNames::IdNames(const char* scenarioPath, const char* cls) {
  if (!scenarioPath) return;
  const std::string slot = std::string(scenarioPath) + "/" + cls;
  QoErr e = 0;
  int32_t n = 0;
  char** names = QoUtGetInstNames(slot.c_str(), &n, e);
  // The class picks the ID lookup: anything other than "Satellite" is treated as a facility.
  const bool sat = std::strcmp(cls, "Satellite") == 0;
  for (int32_t i = 0; names && i < n; ++i) {
    const int32_t id = sat ? QoODGetSatTrackingId(scenarioPath, names[i])
                           : QoODGetFacTrackingId(scenarioPath, names[i]);
    // Objects without a positive ID are dropped, in line with Find. The name is copied because the
    // array is freed below.
    if (id > 0) objects_.emplace_back(id, names[i]);
  }
  if (names) QoUtFreeNames(names, n);
}
// If two objects share an ID, the one listed first is found.
const std::string* IdNames::Find(int32_t id) const {
  if (id <= 0) return nullptr;
  for (const auto& [oid, name] : objects_)
    if (oid == id) return &name;
  return nullptr;
}

namespace {

// The names of three IDs by one of the scenario's name services; how many were obtained.
int32_t NamesOf(const int32_t ids[3], const char* path, int32_t direction, const char* message,
                std::string& text) {
  int32_t got = 0;
  for (int i = 0; i < 3; ++i) {
    // A zero marks an unused slot. IDs whose name cannot be obtained are passed over too, so the
    // count is of names, not of IDs: {5, 0, 7} with both known gives two names with two blanks
    // between them.
    if (ids[i] == 0) continue;
    QoErr e = 0;
    int32_t id = ids[i];
    auto* n = reinterpret_cast<const char*>(
        ExecFirst(path, direction, message, reinterpret_cast<QoWord>(&id), e));
    if (e || !n) continue;
    if (got) text += "  ";
    text += n;
    ++got;
  }
  return got;
}

// An odd blank goes to the right: "Facility" in a width of 11 gets one before and two after. A
// heading that fills the width comes back as it is.
std::string Centred(const std::string& heading, size_t width) {
  if (heading.size() >= width) return heading;
  const size_t before = (width - heading.size()) / 2;
  return std::string(before, ' ') + heading + std::string(width - heading.size() - before, ' ');
}

}  // namespace

// Builds a set's name as a three-line table of headings, dashes and values. A column is as wide as
// the longer of its heading and its value, so the lines align whatever the names are.
std::string ResidualHeading(const QoTODResidBlock& b, const char* path, int32_t direction) {
  std::string sats, facs;
  const int32_t ns = NamesOf(b.sats, path, direction, "VehNameByID", sats);
  const int32_t nf = NamesOf(b.stas, path, direction, "FacNameByID", facs);
  // No satellite at all keeps the singular, while below no facility gives the plural.
  const std::string satHead = ns < 2 ? "Satellite" : "Satellites";
  const std::string facHead = nf == 1 ? "Facility" : "Facilities";
  const std::string type = QoODMeasName(b.measCode);
  const std::string typeHead = "Measurement Type";
  const size_t w1 = std::max(type.size(), typeHead.size());
  const size_t w2 = std::max(sats.size(), satHead.size());
  const size_t w3 = std::max(facs.size(), facHead.size());
  // Put in after the widths are taken, which is harmless because "none" is shorter than any of the
  // headings.
  if (!ns) sats = "none";
  if (!nf) facs = "none";
  char format[64];
  // A format that makes a format: the doubled percent sign survives as one and the width follows
  // it. Widths 16, 10 and 10 give " %16s     %10s     %10s\n".
  std::snprintf(format, sizeof format, " %%%zus     %%%zus     %%%zus\n", w1, w2, w3);
  std::string out;
  auto line = [&](const std::string& a, const std::string& c, const std::string& d) {
    // The first call just measures the line. The second may write one byte past size(), since that
    // is where the string keeps its own terminator.
    const int n = std::snprintf(nullptr, 0, format, a.c_str(), c.c_str(), d.c_str());
    std::string l(size_t(n), '\0');
    std::snprintf(l.data(), l.size() + 1, format, a.c_str(), c.c_str(), d.c_str());
    out += l;
  };
  line(typeHead, Centred(satHead, w2), Centred(facHead, w3));
  line(std::string(w1, '-'), std::string(w2, '-'), std::string(w3, '-'));
  line(type, sats, facs);
  return out;
}

// Adds one set for each block that the filter lets through and tells whether there was one, even
// if its set could not be allocated. Errors stay in a local code and do not reach the caller.
bool ResidualSets(Sets& sets, QoTList* residuals, const std::vector<const char*>& names,
                  const char* path, int32_t direction,
                  bool (*pass)(const QoTODResidBlock&, int32_t, int32_t, int32_t), int32_t arcIter,
                  int32_t globalIter, int32_t id) {
  QoErr e = 0;
  QoErr& err = e;
  bool any = false;
  const int32_t n = residuals ? QoUtListNumEntries(residuals, e) : 0;
  std::vector<double> values;
  std::vector<std::string> texts;
  for (int32_t i = 1; i <= n; ++i) {
    auto* b = static_cast<const QoTODResidBlock*>(QoUtListGetNthEntry(i, residuals, e));
    if (!b || !pass(*b, arcIter, globalIter, id)) continue;
    any = true;
    const auto& pts = b->points;
    // The first and last points give the interval's bounds, so the points have to be in time
    // order. A block without points gets 0 to 0.
    const double start = pts.empty() ? 0 : pts.front().time,
                 stop = pts.empty() ? 0 : pts.back().time;
    QoTList* rows = sets.Add(ResidualHeading(*b, path, direction), start, stop);
    if (!rows) continue;
    const int32_t dim = QoODMeasDimension(b->measCode);
    const size_t m = pts.size();
    values.resize(m);
    for (const char* name : names) {
      if (Is(name, "Editing")) {
        texts.resize(m);
        // The "E" for a point below the minimum wins over the "*" of an edited one when both flags
        // are set.
        for (size_t k = 0; k < m; ++k) texts[k] = pts[k].belowMin ? "E" : pts[k].edited ? "*" : " ";
        TextRow(rows, name, texts, err);
        continue;
      }
      int32_t over = -1;
      if (Is(name, "Time")) {
        for (size_t k = 0; k < m; ++k) values[k] = pts[k].time;
      } else if (Is(name, "Obs Value")) {
        for (size_t k = 0; k < m; ++k) values[k] = pts[k].observed;
        // The element is declared without a dimension because it differs from block to block; the
        // row carries that of the block's measurement type.
        over = dim;
      } else if (Is(name, "Resid Value")) {
        for (size_t k = 0; k < m; ++k) values[k] = pts[k].residual;
        // Range residuals are shown in the small distance unit, while other types keep the unit
        // dimension of the observation.
        over = dim == QO_OD_DIM_DISTANCE ? QO_OD_DIM_SMALL_DISTANCE : dim;
      } else if (Is(name, "Ratio to Sigma")) {
        for (size_t k = 0; k < m; ++k) values[k] = pts[k].ratio;
      } else if (Is(name, "Elevation")) {
        for (size_t k = 0; k < m; ++k) values[k] = pts[k].elevation;
      } else {
        // The buffer is reused from name to name, so without this an unknown name would repeat the
        // previous column.
        std::fill(values.begin(), values.end(), 0.0);
      }
      RealRow(rows, name, values.data(), m, err, over);
    }
  }
  return any;
}

// Obs Value and Resid Value have no dimension here because ResidualSets sets it on the rows.
const ElemDef kResidualElems[6] = {
    {"Time", 1, QO_RP_REAL, QO_OD_DIM_DATE},
    {"Obs Value", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Resid Value", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Ratio to Sigma", 0, QO_RP_REAL, QO_OD_DIM_NONE},
    {"Editing", 0, QO_RP_TEXT, QO_OD_DIM_NONE},
    {"Elevation", 0, QO_RP_REAL, QO_OD_DIM_ANGLE},
};

// A null path and a failed message both give 0, which the callers then use as the iteration number
// to match.
int32_t AskUp(const char* path, const char* message) {
  QoErr e = 0;
  const QoWord r = path ? ExecFirst(path, QO_UPLOCAL, message, 0, e) : 0;
  return e ? 0 : int32_t(r);
}

std::string Printf(const char* format, ...) {
  va_list a, b;
  va_start(a, format);
  // The measuring pass uses up the first argument list, so the second pass needs its own copy.
  va_copy(b, a);
  const int n = std::vsnprintf(nullptr, 0, format, a);
  va_end(a);
  // A negative length means a formatting error and gives an empty string.
  std::string s(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, format, b);
  va_end(b);
  return s;
}

namespace {
// The object may stand in any of the three slots. Unused slots hold 0, so an id of 0 would match
// blocks it has no part in; ObjectResiduals turns such ids away first.
bool SatelliteBlock(const QoTODResidBlock& b, int32_t arc, int32_t global, int32_t id) {
  return b.arcIter == arc && b.globalIter == global &&
         (b.sats[0] == id || b.sats[1] == id || b.sats[2] == id);
}
bool StationBlock(const QoTODResidBlock& b, int32_t arc, int32_t global, int32_t id) {
  return b.arcIter == arc && b.globalIter == global &&
         (b.stas[0] == id || b.stas[1] == id || b.stas[2] == id);
}
}  // namespace

// Gives the residuals of one satellite or station, picked by its tracking ID. The result is 0 when
// the ID is not positive, the list is empty or no block of the last iterations names the object.
QoWord ObjectResiduals(const char* path, int32_t trackingId, bool station,
                       const QoTRpDataRequest* rq, QoErr& err) {
  err = 0;
  if (!rq) return 0;
  // The description depends on no object, so it is given before the path and ID are checked.
  if (!rq->wantData) return Describe(kResidualElems, std::size(kResidualElems), {}, err);
  if (!path || trackingId <= 0) return 0;
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "ODResidualList", 0, e));
  if (e || !list || QoUtListNumEntries(list, e) == 0) return 0;
  Sets sets(err);
  if (!ResidualSets(sets, list, Names(rq), path, QO_UP, station ? StationBlock : SatelliteBlock,
                    AskUp(path, "ODLastArcIter"), AskUp(path, "ODLastGblIter"), trackingId))
    return 0;
  return sets.Release();
}

// haveList tells whether the scenario had estimates at all, not whether some were kept. An object
// with none of its own therefore gets rows of length zero instead of no answer. The pointers stay
// owned by the scenario's list.
std::vector<const QoTODEstimate*> ObjectEstimates(const char* path, bool& haveList) {
  std::vector<const QoTODEstimate*> kept;
  haveList = false;
  if (!path) return kept;
  QoErr e = 0;
  auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UPLOCAL, "ODEstimateList", 0, e));
  const int32_t n = !e && list ? QoUtListNumEntries(list, e) : 0;
  if (n == 0) return kept;
  haveList = true;
  const std::string me = QoODInstName(path);
  const int32_t arc = AskUp(path, "ODLastArcIter"), global = AskUp(path, "ODLastGblIter");
  for (int32_t i = 1; i <= n; ++i) {
    const auto* x = static_cast<const QoTODEstimate*>(QoUtListGetNthEntry(i, list, e));
    // Estimates without an object name are excluded explicitly, as they would otherwise match if
    // the instance name came back empty.
    if (x && !x->objectName.empty() && x->objectName == me && x->arcIter == arc &&
        x->globalIter == global)
      kept.push_back(x);
  }
  return kept;
}

// Some field names do not tell their column: value1 is the a priori value, value5 the delta and
// reserved the RMS x Sigma. An unknown name gives 0.
double EstimateValue(const QoTODEstimate& e, const char* name) {
  if (Is(name, "Final Solution")) return e.finalValue;
  if (Is(name, "A Priori Value")) return e.value1;
  if (Is(name, "Delta")) return e.value5;
  // the a-priori sigma the object gave, else the one the printout shows beside the start value
  if (Is(name, "A Priori Sigma")) return e.aprioriSigma != 0.0 ? e.aprioriSigma : e.value3;
  if (Is(name, "Final Sigma")) return e.finalSigma;
  if (Is(name, "RMS x Sigma")) return e.reserved;
  return 0.0;
}

void EstimateRow(QoTList* rows, const char* name, const std::vector<const QoTODEstimate*>& es,
                 bool (*degrees)(const QoTODEstimate&), QoErr& err) {
  std::vector<double> v(es.size());
  for (size_t i = 0; i < es.size(); ++i) {
    v[i] = EstimateValue(*es[i], name);
    // The choice is made per estimate, so one row can mix degrees with other units. The factor
    // applies to sigmas and deltas as well as values: 0.01 rad shows as about 0.573. A null
    // callback turns scaling off.
    if (degrees && degrees(*es[i])) v[i] *= QO_OD_RAD_TO_DEG;
  }
  RealRow(rows, name, v, err);
}

// The own callback is offered each name first and returns false for those it does not handle,
// which EstimateRow then fills as numbers.
QoWord ObjectEstimateRows(const char* path, const QoTRpDataRequest* rq, EstimateOwnRowFn own,
                          bool (*degrees)(const QoTODEstimate&), QoErr& err) {
  bool have = false;
  const std::vector<const QoTODEstimate*> kept = ObjectEstimates(path, have);
  if (!have) return 0;
  Interval out(err);
  for (const char* name : Names(rq))
    if (!own(out.Rows(), name, kept, err)) EstimateRow(out.Rows(), name, kept, degrees, err);
  return out.Release();
}

// Converts by way of text, as the date service writes its result into a buffer. Null and
// unconvertible input give 0, the same number as the epoch itself.
double UtcgToEpSec(const char* text) {
  if (!text) return 0;
  char out[64] = {0};
  QoErr e = 0;
  QoUtDateConvert(text, QO_DATE_UTCG, out, QO_DATE_EPSEC, e);
  return e ? 0.0 : std::atof(out);
}

}  // namespace qood
