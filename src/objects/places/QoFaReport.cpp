// Report data of facilities and targets: positions, the Sun's azimuth and elevation,
// lighting and eclipse times, the mask and the solar intensity.
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCbToCb.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsSpherical.h"
#include "astro/geometry/QoAsEclipse.h"
#include "astro/geometry/QoAsRelAER.h"
#include "core/QoMMem.h"
#include "objects/places/QoFac.h"
#include "reports/QoRpData.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

namespace {

// Unit types.
enum : int32_t {
  kDist = 0,
  kDuration = 1,
  kTime = 2,
  kAngle = 3,
  // For values without a unit: intensity, point numbers and the text columns.
  kPlain = 6,
  kLat = 19,
  kLon = 20
};

using ElemDef = QoTRpElemDef;
using Data = QoTRpDataBuilder;
using qorp::Describe;
using qorp::Is;
using qorp::Req;
using qorp::Rows;
using qorp::TextRow;

// ---- static providers
constexpr ElemDef kCart[] = {{"x", 0, kDist, 0}, {"y", 0, kDist, 0}, {"z", 0, kDist, 0}};
constexpr ElemDef kLla[] = {{"Lat", 0, kLat, 0}, {"Lon", 0, kLon, 0}, {"Alt", 0, kDist, 0}};
constexpr ElemDef kLlr[] = {{"Lat", 0, kLat, 0}, {"Lon", 0, kLon, 0}, {"Rad", 0, kDist, 0}};
// StaticValue looks these names up in its own table, so a new element needs an entry in both
// places; otherwise its column shows 0.0.
constexpr ElemDef kAll[] = {
    {"Cartesian-x", 0, kDist, 0},    {"Cartesian-y", 0, kDist, 0},
    {"Cartesian-z", 0, kDist, 0},    {"Geodetic-Lat", 0, kLat, 0},
    {"Geodetic-Lon", 0, kLon, 0},    {"Geodetic-Alt", 0, kDist, 0},
    {"Geocentric-Lat", 0, kLat, 0},  {"Geocentric-Lon", 0, kLon, 0},
    {"Geocentric-Alt", 0, kDist, 0}, {"Spherical-Lat", 0, kLat, 0},
    {"Spherical-Lon", 0, kLon, 0},   {"Spherical-Rad", 0, kDist, 0},
    {"Cylindrical-R", 0, kDist, 0},  {"Cylindrical-Lon", 0, kLon, 0},
    {"Cylindrical-Z", 0, kDist, 0},
};

// Every static value of a place by element name.
double StaticValue(QoTFacility* fa, const char* name) {
  const double* p = fa->fixedPos;
  // The converted triples start at zero, and the error is cleared between the two conversions so
  // that the first cannot affect the second.
  double lla[3] = {fa->latitude, fa->longitude, fa->altitude}, llr[3] = {0, 0, 0},
         cen[3] = {0, 0, 0};
  QoErr e = 0;
  QoAsCb1PtLLAToLLR(fa->centralBody, lla, nullptr, llr, nullptr, e);
  e = 0;
  QoAsCbDeticToCentric(fa->centralBody, lla, cen, e);
  // Built anew on each call from the current position. The cylindrical radius is the distance from
  // the z axis, so x = 3 and y = 4 give 5. The cylindrical longitude is simply the geodetic one,
  // because both are the same angle about that axis.
  struct {
    const char* n;
    double v;
  } const table[] = {
      {"x", p[0]},
      {"y", p[1]},
      {"z", p[2]},
      {"Cartesian-x", p[0]},
      {"Cartesian-y", p[1]},
      {"Cartesian-z", p[2]},
      {"Geodetic-Lat", lla[0]},
      {"Geodetic-Lon", lla[1]},
      {"Geodetic-Alt", lla[2]},
      {"Geocentric-Lat", cen[0]},
      {"Geocentric-Lon", cen[1]},
      {"Geocentric-Alt", cen[2]},
      {"Spherical-Lat", llr[0]},
      {"Spherical-Lon", llr[1]},
      {"Spherical-Rad", llr[2]},
      {"Cylindrical-R", std::sqrt(p[0] * p[0] + p[1] * p[1])},
      {"Cylindrical-Lon", lla[1]},
      {"Cylindrical-Z", p[2]},
  };
  for (const auto& t : table)
    if (Is(t.n, name)) return t.v;
  // An unknown name gives zero and no error.
  return 0.0;
}

// Common body of the position providers. A request that does not want data gets the element
// definitions, even if there is no facility; otherwise the answer is one piece with a single value
// per element.
template <size_t N>
QoWord StaticProvider(QoWord data, QoWord arg, const ElemDef (&defs)[N], int32_t llrForm,
                      QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return reinterpret_cast<QoWord>(Describe(defs, N, nullptr, 0, err));
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !rq->elements) return 0;
  Data d(err);
  // The values do not depend on time, so the piece has no real start and stop.
  QoTList* rows = d.Piece(0, 0);
  if (!rows) return d.Done();
  Rows(
      rows, rq->elements, 1,
      [&](const char* name, int32_t) {
        // The short name Lat is ambiguous: with llrForm it is the spherical latitude that goes
        // with the radius, otherwise the geodetic one. Names not caught here, such as the prefixed
        // ones of kAll, go to StaticValue.
        if (Is(name, "Lat")) return llrForm ? StaticValue(fa, "Spherical-Lat") : fa->latitude;
        if (Is(name, "Lon")) return fa->longitude;
        if (Is(name, "Alt")) return fa->altitude;
        if (Is(name, "Rad")) return StaticValue(fa, "Spherical-Rad");
        return StaticValue(fa, name);
      },
      err);
  return d.Done();
}

QoWord CartPos(const char*, QoWord data, QoWord arg, QoErr& err) {
  return StaticProvider(data, arg, kCart, 0, err);
}
QoWord LLAState(const char*, QoWord data, QoWord arg, QoErr& err) {
  return StaticProvider(data, arg, kLla, 0, err);
}
// The 1 selects the spherical latitude, to match the Rad column.
QoWord LLRState(const char*, QoWord data, QoWord arg, QoErr& err) {
  return StaticProvider(data, arg, kLlr, 1, err);
}
QoWord AllPosition(const char*, QoWord data, QoWord arg, QoErr& err) {
  return StaticProvider(data, arg, kAll, 0, err);
}

// ---- time-sampled providers
constexpr ElemDef kSolarAer[] = {{"Time", 1, kTime, 0},
                                 {"Azimuth", 0, kAngle, 0},
                                 {"Elevation", 0, kAngle, 7},
                                 {"Range", 0, kDist, 7}};
constexpr ElemDef kSolarInt[] = {{"Time", 1, kTime, 0}, {"Intensity", 0, kPlain, 0}};

// Common body of the providers sampled over time. The first definition must be the time; fill must
// then deliver, for each sample, one value for each remaining definition in the same order.
// SolarAER thus writes three values per sample and SolarIntensity one.
template <class Fill>
QoWord Sampled(QoWord data, QoWord arg, const ElemDef* defs, size_t n, Fill fill, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return reinterpret_cast<QoWord>(Describe(defs, n, nullptr, 0, err));
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !rq->intervals || !rq->step || !rq->elements) return 0;
  Data d(err);
  QoErr e = 0;
  QoUtListIterate(rq->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(rq->intervals, e))) {
    int32_t count = 0;
    QoErr se = 0;
    double* times = QoUtIntervalSampleTimes(iv, *rq->step, &count, se);
    // An interval that cannot be sampled gets no piece; its error is kept and the remaining
    // intervals are still reported.
    if (!times) {
      err = se;
      continue;
    }
    std::vector<double> values;
    fill(fa, times, count, values, err);
    QoTList* rows = d.Piece(iv->start, iv->stop);
    // Values per sample, with a guard against dividing by zero when there are no samples.
    const size_t per = count ? values.size() / count : 0;
    Rows(
        rows, rq->elements, count,
        [&](const char* name, int32_t i) {
          if (Is(name, "Time")) return times[i];
          // Starts at 1 because the time comes from the sample array. For SolarAER with 5 samples
          // there are 15 values; the elevation is definition 2, so for sample 4 it is read at 3 *
          // 4 + 1 = 13.
          for (size_t k = 1; k < n; ++k)
            if (Is(name, defs[k].name)) return values[per * i + (k - 1)];
          return 0.0;
        },
        err);
    // The row callback above reads the times, so they can be freed only after the rows are built.
    QoMMemFree(times, se);
  }
  return d.Done();
}

// For each sample the Sun's inertial position is turned into the body-fixed frame, and then into
// azimuth, elevation and range as seen from the place.
QoWord SolarAER(const char*, QoWord data, QoWord arg, QoErr& err) {
  return Sampled(
      data, arg, kSolarAer, std::size(kSolarAer),
      [](QoTFacility* fa, const double* t, int32_t n, std::vector<double>& out, QoErr& err) {
        // Filled with zeros in advance, so a sample whose Sun position or frame conversion fails
        // reports zeros.
        out.assign(3 * static_cast<size_t>(n), 0.0);
        for (int32_t i = 0; i < n; ++i) {
          double si[3], sf[3];
          QoErr e = 0;
          QoAsCbSunPos(fa->centralBody, t[i], si, nullptr, e);
          if (!e) QoAsCbInertialToFixed1Pt(fa->centralBody, si, nullptr, t[i], sf, nullptr, e);
          // Writes three neighbouring values, in the order of kSolarAer after the time.
          if (!e) QoAsAzElRange(fa->fixedPos, fa->localFrame, sf, &out[3 * i], e);
          // Keeps the latest failure without stopping, so the other samples are still computed.
          if (e) err = e;
        }
      },
      err);
}

QoWord SolarIntensity(const char*, QoWord data, QoWord arg, QoErr& err) {
  return Sampled(
      data, arg, kSolarInt, std::size(kSolarInt),
      [](QoTFacility* fa, const double* t, int32_t n, std::vector<double>& out, QoErr& err) {
        out.assign(static_cast<size_t>(n), 0.0);
        for (int32_t i = 0; i < n; ++i) {
          QoErr e = 0;
          int32_t state = QoAsLightingState(fa->fixedPos, fa->centralBody, t[i], e);
          // Full sunlight is 100 and umbra 0 by definition; the intensity is computed only for
          // what lies between.
          out[i] = state == QO_AS_SUNLIGHT ? 100.0
                   : state == QO_AS_UMBRA
                       ? 0.0
                       : QoAsSolarIntensity(fa->fixedPos, fa->centralBody, t[i], e);
          if (e) err = e;
        }
      },
      err);
}

// ---- interval providers: the eclipse history of the place over each requested interval
QoTList* History(QoTFacility* fa, QoTUtInterval* iv, QoErr& err) {
  // Computes the eclipse records of one interval for a place that stays still. The caller owns the
  // returned list and must delete it; null means that there is none.
  int32_t n = 0;
  // The step is fixed at 60.0 and does not follow the step of the request.
  double* times = QoUtIntervalSampleTimes(iv, 60.0, &n, err);
  if (!times) return nullptr;
  double pos[3];
  std::memcpy(pos, fa->fixedPos, sizeof pos);
  // A place lower than 1.0 is raised to that altitude, so the eclipse is not computed for a point
  // on or below the surface: 0.3 becomes 1.0, while 5.0 keeps its stored position. That stored
  // position is copied first as the starting value.
  if (fa->altitude < 1.0) {
    double lla[3] = {fa->latitude, fa->longitude, 1.0};
    QoErr e = 0;
    QoAsCb1PtLLAToCart(fa->centralBody, lla, nullptr, pos, nullptr, e);
  }
  // The eclipse computation takes one position per time, so the same position is repeated n times.
  std::vector<double> ps(3 * static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) std::memcpy(&ps[3 * i], pos, sizeof pos);
  QoTList* list = QoAsEclipseCompute(times, ps.data(), n, fa->centralBody, err);
  // A separate error variable, so that freeing the times cannot overwrite the result of the
  // computation.
  QoErr e;
  QoMMemFree(times, e);
  return list;
}

constexpr ElemDef kLighting[] = {{"Start Time", 0, kTime, 0},
                                 {"Stop Time", 0, kTime, 0},
                                 {"Duration", 0, kDuration, 223},
                                 {"Obstruction", 0, kPlain, 0, nullptr, QO_RP_TEXT}};
// LightingData compares the requested group with these same names, so the two must change
// together.
constexpr const char* kLightingGroups[] = {"Sunlight", "Penumbra", "Umbra"};

// Reports the periods of one lighting state, chosen by the group name, as a piece for each
// requested interval.
QoWord LightingData(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Req(arg);
  if (!rq) return 0;
  if (!rq->wantData)
    return reinterpret_cast<QoWord>(
        Describe(kLighting, std::size(kLighting), kLightingGroups, 3, err));
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !rq->intervals || !rq->elements || !rq->group) return 0;
  int32_t kind = Is(rq->group, "Sunlight")   ? QO_AS_SUNLIGHT
                 : Is(rq->group, "Penumbra") ? QO_AS_PENUMBRA
                 : Is(rq->group, "Umbra")    ? QO_AS_UMBRA
                                             : -1;
  // An unknown group ends the call before anything is built.
  if (kind < 0) return 0;
  Data d(err);
  QoErr e = 0;
  QoUtListIterate(rq->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(rq->intervals, e))) {
    QoErr he = 0;
    QoTList* hist = History(fa, iv, he);
    QoTList* sel = nullptr;
    // Reduces the history to the periods of the wanted state. If there is no history, the vectors
    // stay empty and the interval still gets its piece, with rows of length zero.
    if (hist) QoAsEclipseSelect(hist, kind, &sel, he);
    std::vector<double> starts, stops;
    std::vector<std::string> names;
    if (sel) {
      QoUtListIterate(sel, he);
      while (auto* s = static_cast<QoTUtInterval*>(QoUtListNextEntry(sel, he))) {
        starts.push_back(s->start);
        stops.push_back(s->stop);
        // In sunlight nothing obstructs. For the other states the extra field is read as the
        // obstruction's name, if it is set.
        names.push_back(kind == QO_AS_SUNLIGHT ? "None"
                        : s->extra             ? static_cast<const char*>(s->extra)
                                               : "Unknown");
      }
    }
    QoTList* rows = d.Piece(iv->start, iv->stop);
    const int32_t n = static_cast<int32_t>(starts.size());
    QoErr ie = 0;
    QoUtListIterate(rq->elements, ie);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, ie))) {
      // Text columns are built by TextRow; the rest use a row of real numbers.
      if (Is(name, "Obstruction")) {
        TextRow(rows, name, names, err);
        continue;
      }
      QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, n, err);
      if (!r) break;
      auto* v = static_cast<double*>(r->values);
      for (int32_t i = 0; i < n; ++i)
        v[i] = Is(name, "Start Time")  ? starts[i]
               : Is(name, "Stop Time") ? stops[i]
               : Is(name, "Duration")  ? stops[i] - starts[i]
                                       : 0.0;
      QoUtListAddEntry(r, rows, ie);
    }
    QoUtListDelete(sel, he);
    QoUtListDelete(hist, he);
  }
  return d.Done();
}

constexpr ElemDef kEclipse[] = {{"Start Time", 0, kTime, 0},
                                {"Stop Time", 0, kTime, 0},
                                {"Duration", 0, kDuration, 223},
                                {"Obstruction", 0, kPlain, 0, nullptr, QO_RP_TEXT},
                                {"Current Condition", 0, kPlain, 0, nullptr, QO_RP_TEXT},
                                {"Worst Condition", 0, kPlain, 0, nullptr, QO_RP_TEXT},
                                {"Total Duration", 0, kDuration, 192}};

// Lists the penumbra and umbra periods of each interval, and joins neighbouring ones into a group
// to find the worst condition and total duration. Each period keeps its own row, and the group
// results are repeated on it.
QoWord EclipseData(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Req(arg);
  if (!rq) return 0;
  if (!rq->wantData)
    return reinterpret_cast<QoWord>(Describe(kEclipse, std::size(kEclipse), nullptr, 0, err));
  QoTFacility* fa = QoFaRec(data);
  if (!fa || !rq->intervals || !rq->elements) return 0;
  Data d(err);
  QoErr e = 0;
  QoUtListIterate(rq->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(rq->intervals, e))) {
    QoErr he = 0;
    QoTList* hist = History(fa, iv, he);
    // Holds its own copy of the body name, so the entries do not depend on the history list.
    struct Entry {
      double start, stop;
      int32_t state;
      std::string body;
    };
    std::vector<Entry> list;
    if (hist) {
      QoUtListIterate(hist, he);
      // Sunlight records are dropped here, so the grouping below sees only penumbra and umbra.
      while (auto* r = static_cast<QoTAsEclipseRec*>(QoUtListNextEntry(hist, he)))
        if (r->state == QO_AS_UMBRA || r->state == QO_AS_PENUMBRA)
          list.push_back({r->start, r->stop, r->state, r->body ? r->body : "Unknown"});
    }
    const size_t n = list.size();
    std::vector<std::string> worst(n);
    std::vector<double> total(n);
    for (size_t i = 0; i < n;) {
      size_t len = 1;
      // Gives -1 beyond the end, which matches neither state, so looking two entries ahead needs
      // no further bounds checks.
      const auto st = [&](size_t k) { return k < n ? list[k].state : -1; };
      // The group of three must be tested first. The test for two would otherwise take its first
      // two periods and leave the closing penumbra on its own.
      if (st(i) == QO_AS_PENUMBRA && st(i + 1) == QO_AS_UMBRA && st(i + 2) == QO_AS_PENUMBRA)
        len = 3;
      else if ((st(i) == QO_AS_PENUMBRA && st(i + 1) == QO_AS_UMBRA) ||
               (st(i) == QO_AS_UMBRA && st(i + 1) == QO_AS_PENUMBRA))
        len = 2;
      // Penumbra 60, umbra 600 and penumbra 60 form one group with a total of 720, and all three
      // rows show 720.
      double sum = 0;
      for (size_t k = i; k < i + len; ++k) sum += list[k].stop - list[k].start;
      for (size_t k = i; k < i + len; ++k) {
        // Each group of more than one period contains an umbra, so its worst condition needs no
        // search.
        worst[k] = len > 1 ? "Umbra" : (list[k].state == QO_AS_UMBRA ? "Umbra" : "Penumbra");
        total[k] = sum;
      }
      // Continues after the whole group, so no period is counted in two groups.
      i += len;
    }
    QoTList* rows = d.Piece(iv->start, iv->stop);
    QoErr ie = 0;
    QoUtListIterate(rq->elements, ie);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, ie))) {
      // Worst Condition describes the group, while Current Condition is the state of the row's own
      // period.
      if (Is(name, "Obstruction") || Is(name, "Current Condition") || Is(name, "Worst Condition")) {
        std::vector<std::string> texts(n);
        for (size_t k = 0; k < n; ++k)
          texts[k] = Is(name, "Obstruction")        ? list[k].body
                     : Is(name, "Worst Condition")  ? worst[k]
                     : list[k].state == QO_AS_UMBRA ? "Umbra"
                                                    : "Penumbra";
        TextRow(rows, name, texts, err);
        continue;
      }
      QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, static_cast<int32_t>(n), err);
      if (!r) break;
      auto* v = static_cast<double*>(r->values);
      // Total Duration repeats the group's sum on each of its rows, so adding up that column
      // counts a group several times.
      for (size_t k = 0; k < n; ++k)
        v[k] = Is(name, "Start Time")       ? list[k].start
               : Is(name, "Stop Time")      ? list[k].stop
               : Is(name, "Duration")       ? list[k].stop - list[k].start
               : Is(name, "Total Duration") ? total[k]
                                            : 0.0;
      QoUtListAddEntry(r, rows, ie);
    }
    QoUtListDelete(hist, he);
  }
  return d.Done();
}

// Point Number is the one integer column; QoFaAzElMaskRows builds it apart from the real-valued
// ones.
constexpr ElemDef kMask[] = {{"Point Number", 1, kPlain, 0, "Point", QO_RP_INTEGER},
                             {"Azimuth", 0, kAngle, 0},
                             {"Elevation", 0, kAngle, 7}};

// Without a facility a null mask is passed on, which still lets the request for element
// definitions be answered.
QoWord AzElMaskData(const char*, QoWord data, QoWord arg, QoErr& err) {
  QoTFacility* fa = QoFaRec(data);
  return QoFaAzElMaskRows(fa ? fa->mask : nullptr, arg, err);
}

// The strings are the names by which the providers are called, so renaming one affects its callers
// and not just this table.
constexpr QoTMethod kReportMethods[] = {
    {"CartPos", CartPos, 0},           {"LLAState", LLAState, 0},
    {"LLRState", LLRState, 0},         {"SolarAER", SolarAER, 0},
    {"LightingData", LightingData, 0}, {"EclipseData", EclipseData, 0},
    {"AzElMaskData", AzElMaskData, 0}, {"SolarIntensity", SolarIntensity, 0},
    {"AllPosition", AllPosition, 0},
};

}  // namespace

// The count is optional. The table is a constant with static lifetime, so the caller must not free
// it.
const QoTMethod* QoFaReportMethods(int32_t* count) {
  if (count) *count = static_cast<int32_t>(std::size(kReportMethods));
  return kReportMethods;
}

// Works on the mask alone and needs no facility. The definitions are returned even for a null or
// empty mask; data needs at least one point.
QoWord QoFaAzElMaskRows(const QoTAzElMask* m, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) {
    return reinterpret_cast<QoWord>(Describe(kMask, std::size(kMask), nullptr, 0, err));
  }
  if (!m || m->count < 1 || !rq->elements) return 0;
  Data d(err);
  // The mask does not change with time, so all its points go into one piece without a time span.
  QoTList* rows = d.Piece(0, 0);
  QoErr ie = 0;
  QoUtListIterate(rq->elements, ie);
  while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, ie))) {
    if (Is(name, "Point Number")) {
      QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_INTEGER, m->count, err);
      if (!r) break;
      // Points are numbered from 1, so a mask of three points gives 1, 2 and 3.
      for (int32_t i = 0; i < m->count; ++i) static_cast<int32_t*>(r->values)[i] = i + 1;
      QoUtListAddEntry(r, rows, ie);
      continue;
    }
    QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, m->count, err);
    if (!r) break;
    // One value per mask point in stored order, so the columns line up with the point numbers. An
    // unknown element name gives a column of zeros.
    for (int32_t i = 0; i < m->count; ++i)
      static_cast<double*>(r->values)[i] = Is(name, "Azimuth")     ? m->points[i].azimuth
                                           : Is(name, "Elevation") ? m->points[i].elevation
                                                                   : 0.0;
    QoUtListAddEntry(r, rows, ie);
  }
  return d.Done();
}
