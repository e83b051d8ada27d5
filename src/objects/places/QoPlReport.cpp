// Planet report data: Cartesian, planetocentric and planetodetic states seen from the
// scenario's body and heliocentric states and elements, each geometric and apparent.
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "core/QoMMem.h"
#include "objects/places/QoPl.h"
#include "reports/QoRpData.h"
#include "time/QoUtInterval.h"

namespace {

// Answers a planet's report requests through one routine, Provide, which the method table reaches
// by fourteen thin handlers differing in kind and in geometric or apparent state. A request
// without wantData gets a description of the groups and elements. Otherwise Provide samples each
// requested interval, Sample turns the planet's state into one kind's numbers, and these are laid
// out as one row per requested element. The element table behind Of ties the two answers together,
// since its order fixes both the description and the column numbers.
enum Kind { kCartPos, kCartVel, kLlr, kLla, kHelioPos, kHelioVel, kHelioClassic };

// The name is both what the description offers and what a request is matched against, and the
// place in the member's list is the column Sample must fill.
struct Elem {
  const char* name;
  int32_t unit;
  const char* title;
};

// A negative groupType also selects the Sun as the reference body. Otherwise it picks the body's
// coordinate systems and is the element type Sample converts to.
struct Member {
  Kind kind;
  int32_t groupType;        // element type of the groups, -1: none
  std::vector<Elem> elems;  // after "Time"
};

// The table is indexed by the enumerator itself, so its rows must stay in the order of Kind; a row
// out of place would answer under another kind's elements.
const Member& Of(Kind k) {
  static const Member kMembers[] = {
      {kCartPos, 0, {{"x", 0, nullptr}, {"y", 0, nullptr}, {"z", 0, nullptr}}},
      {kCartVel, 0, {{"x", 4, "vx"}, {"y", 4, "vy"}, {"z", 4, "vz"}}},
      {kLlr,
       1,
       {{"Lat", 3, nullptr},
        {"Lon", 3, nullptr},
        {"Rad", 0, nullptr},
        {"Lat Rate", 7, nullptr},
        {"Lon Rate", 7, nullptr},
        {"Rad Rate", 4, nullptr}}},
      {kLla,
       2,
       {{"Lat", 3, nullptr},
        {"Lon", 3, nullptr},
        {"Alt", 0, nullptr},
        {"Lat Rate", 7, nullptr},
        {"Lon Rate", 7, nullptr},
        {"Alt Rate", 4, nullptr}}},
      {kHelioPos, -1, {{"x", 0, nullptr}, {"y", 0, nullptr}, {"z", 0, nullptr}}},
      {kHelioVel, -1, {{"x", 4, "vx"}, {"y", 4, "vy"}, {"z", 4, "vz"}}},
      {kHelioClassic,
       -1,
       {{"Semi-major Axis", 0, nullptr},
        {"Eccentricity", 6, nullptr},
        {"Inclination", 3, nullptr},
        {"RAAN", 3, nullptr},
        {"Arg of Perigee", 3, nullptr},
        {"True Anomaly", 3, nullptr},
        {"Mean Anomaly", 3, nullptr}}},
  };
  return kMembers[k];
}

// Positions and velocities are relative to the given body, in its inertial axes. The light time
// that the apparent call answers is dropped.
void State(bool apparent, QoTAsCentBody* body, const QoTPlanet* pl, double t, double* p, double* v,
           QoErr& err) {
  if (apparent)
    QoPlApparentState(body, pl, t, p, v, err);
  else
    QoPlRelativeState(body, pl, t, p, v, err);
}

// Groups go in head, one per coordinate system of the body, and elements in list. Heliocentric
// members get no groups.
QoWord Describe(const Member& m, QoTAsCentBody* body, QoErr& err) {
  auto* a = QoMMemNew<QoTRpDataResult>(err);
  if (!a) return 0;
  if (m.groupType >= 0) {
    QoErr e = 0;
    QoTList* systems = QoAsCoordSysListForType(body, m.groupType, e);
    QoTList* gl = QoUtListCreate(QoRpDataGroupFree, QoRpDataGroupCompare, QO_LIST_APPEND, err);
    if (systems) {
      QoUtListIterate(systems, e);
      while (auto* cs = static_cast<QoTAsCoordSys*>(QoUtListNextEntry(systems, e)))
        QoUtListAddEntry(QoRpDataGroupNew(cs->name, err), gl, err);
      QoUtListDelete(systems, e);
    }
    a->head = reinterpret_cast<QoWord>(gl);
  }
  a->list = QoUtListCreate(QoRpDataElemFree, QoRpDataElemCompare, QO_LIST_APPEND, err);
  // "Time" is listed here and not in the member's elems, so it has no column in the sampled
  // values; Provide fills it from the sample times.
  QoUtListAddEntry(QoRpDataElemNew("Time", 1, nullptr, QO_RP_REAL, 2, 0, err), a->list, err);
  for (const Elem& el : m.elems)
    QoUtListAddEntry(QoRpDataElemNew(el.name, 0, el.title, QO_RP_REAL, el.unit, 0, err), a->list,
                     err);
  return reinterpret_cast<QoWord>(a);
}

// The values of one sample: 6 or 7 numbers in the member's element order.
void Sample(const Member& m, bool apparent, QoTAsCentBody* body, const QoTAsCoordSys* cs,
            const QoTPlanet* pl, double t, double epoch, double* out, QoErr& err) {
  double p[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  // Each step gets a cleared e, and err changes only on a failure, so a later success cannot hide
  // an earlier error. The sample is still carried through to the end.
  QoErr e = 0;
  State(apparent, body, pl, t, p, v, e);
  if (e) err = e;
  if (m.kind == kHelioPos || m.kind == kHelioVel) {
    std::memcpy(out, m.kind == kHelioPos ? p : v, sizeof p);
    return;
  }
  if (m.kind == kHelioClassic) {
    const double in[6] = {p[0], p[1], p[2], v[0], v[1], v[2]};
    double c[6] = {0, 0, 0, 0, 0, 0};
    e = 0;
    QoAsConvElm(body, 0, 1, t, in, 4, 1, t, c, e);
    if (e) err = e;
    const double rp = c[0], ecc = c[1];
    // The conversion gives the periapsis radius, so the semi-major axis is rp / (1 - ecc): 9 with
    // 0.1 gives 10, and a hyperbola with 3 and 1.5 gives -6. A parabola has no finite axis and
    // reports 0, avoiding the division by zero.
    out[0] = ecc == 1.0 ? 0.0 : rp / (1.0 - ecc);
    out[1] = ecc;
    out[2] = c[2];
    // fmod removes whole turns but keeps the sign: 7.0 becomes about 0.717, while -0.5 stays -0.5.
    out[3] = std::fmod(c[3], 2 * M_PI);
    out[4] = std::fmod(c[4], 2 * M_PI);
    out[5] = c[5];
    e = 0;
    out[6] = QoAsTrueToMeanAnom(c[5], ecc, e);
    if (e) err = e;
    return;
  }
  // Position in the first three places, velocity in the last three, the layout the conversion
  // below takes as its input.
  double fixed[6];
  e = 0;
  QoAsCbInertialToFixed1Pt(body, p, v, t, fixed, fixed + 3, e);
  if (e) err = e;
  double conv[6] = {0, 0, 0, 0, 0, 0};
  // With no system chosen, conv keeps its zeros and the sample reads as zeros without an error.
  if (cs) {
    e = 0;
    QoAsConvElm(body, 0, 0, t, fixed, m.groupType, cs->code, epoch, conv, e);
    if (e) err = e;
  }
  // The Cartesian kinds have only three columns per sample, so each copies its own half; copying
  // all six would run into the next sample's values.
  if (m.kind == kCartPos)
    std::memcpy(out, conv, 3 * sizeof(double));
  else if (m.kind == kCartVel)
    std::memcpy(out, conv + 3, 3 * sizeof(double));
  else
    std::memcpy(out, conv, 6 * sizeof(double));
}

// Answers 0 when there is nothing to report, which can happen with err still clear. A failed
// sample does not withdraw the answer: it is returned with err set.
QoWord Provide(Kind kind, bool apparent, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const Member& m = Of(kind);
  QoTPlanet* pl = QoPlRec(data);
  auto* req = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!pl || !req) return 0;
  QoErr e = 0;
  const bool helio = m.groupType < 0;
  QoTAsCentBody* body = helio ? QoAsCbFind("Sun", e) : QoAsCbGetDefault(e);
  if (!body) return 0;
  if (!req->wantData) return Describe(m, body, err);
  if (kind == kLlr || kind == kLla || kind == kHelioClassic) {
    // A planet at the observer's centre has no direction, let alone elements.
    double p[3] = {0, 0, 0}, v[3];
    // Tested once, at time 0.0, not at each requested time. The Cartesian kinds skip the test and
    // can report a position at the centre.
    State(apparent, body, pl, 0.0, p, v, e);
    if (std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) <= body->MinRadius) return 0;
  }
  QoTAsCoordSys* cs = nullptr;
  QoTList* systems = nullptr;
  if (!helio) {
    // cs will point at an entry of this list, so the list must live until the last sample is
    // taken. The group name has to match exactly, case included.
    systems = QoAsCoordSysListForType(body, m.groupType, e);
    if (systems && req->group) {
      QoUtListIterate(systems, e);
      while (auto* s = static_cast<QoTAsCoordSys*>(QoUtListNextEntry(systems, e)))
        if (s->name && std::strcmp(s->name, req->group) == 0) cs = s;
    }
  }
  auto* answer = QoMMemNew<QoTRpDataResult>(err);
  if (answer)
    answer->list =
        QoUtListCreate(QoUtIntervalFreeWithList, QoUtIntervalCompare, QO_LIST_SORTED, err);
  const double step = req->step ? *req->step : 60.0;
  // Columns per sample, "Time" not counted.
  const size_t width = m.elems.size();
  // the first sample that could not be computed: the answer's error, whatever the building of
  // the rows after it leaves in err
  QoErr failed = 0;
  std::vector<double> values;
  if (answer && answer->list && req->intervals) {
    QoUtListIterate(req->intervals, e);
    std::vector<QoTUtInterval*> ivs;
    while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(req->intervals, e)))
      ivs.push_back(iv);
    // Works from the gathered pointers, so it does not depend on the request list's iteration
    // position. The intervals stay the request's; the answer receives copies.
    for (QoTUtInterval* iv : ivs) {
      QoTUtInterval* piece = QoUtIntervalCopy(iv, err);
      if (!piece) break;
      auto* rows = QoUtListCreate(QoRpDataRowFree, QoRpDataRowCompare, QO_LIST_APPEND, err);
      piece->extra = rows;
      QoUtListAddEntry(piece, answer->list, err);
      int32_t n = 0;
      QoErr se = 0;
      double* times = QoUtIntervalSampleTimes(iv, step, &n, se);
      if (se && !failed) failed = se;
      // Samples lie one after another: 3 samples of 6 columns take 18 numbers, and sample 2 starts
      // at 12. A negative count is taken as none.
      values.assign(size_t(n > 0 ? n : 0) * width, 0.0);
      for (int32_t i = 0; i < n; ++i) {
        // Cartesian states in a system with a settable epoch use the interval's first time
        // throughout: samples at 0, 60 and 120 all get epoch 0, so one interval is expressed in
        // one set of axes. Other cases use the sample's own time. The comparison relies on the two
        // Cartesian kinds coming first in Kind.
        const double epoch = kind <= kCartVel && cs && cs->epochSettable ? times[0] : times[i];
        QoErr fe = 0;
        Sample(m, apparent, body, cs, pl, times[i], epoch, values.data() + i * width, fe);
        if (fe && !failed) failed = fe;
      }
      // Turns the samples into one row per requested element, in the order asked. For "Lon" of a
      // six-column kind col is 1, so sample 2 is read from values[13].
      if (req->elements) {
        QoUtListIterate(req->elements, e);
        while (auto* name = static_cast<const char*>(QoUtListNextEntry(req->elements, e))) {
          QoTRpDataRow* row = QoRpDataRowNew(name, QO_RP_REAL, n, err);
          if (!row) break;
          auto* out = static_cast<double*>(row->values);
          // Stays -1 for a name the member lacks; such a row is still added, filled with zeros.
          int32_t col = -1;
          for (size_t k = 0; k < width; ++k)
            if (std::strcmp(m.elems[k].name, name) == 0) col = static_cast<int32_t>(k);
          const bool time = std::strcmp(name, "Time") == 0;
          for (int32_t i = 0; i < n; ++i)
            out[i] = time ? times[i] : col >= 0 ? values[i * width + col] : 0.0;
          QoUtListAddEntry(row, rows, e);
        }
      }
      // Freed only here because the "Time" row is copied from it.
      QoMMemFree(times, e);
    }
  }
  if (systems) QoUtListDelete(systems, e);
  if (failed) err = failed;
  // A request without intervals ends here: the empty answer is freed and 0 returned.
  if (answer && (!answer->list || QoUtListNumEntries(answer->list, e) == 0)) {
    QoRpDataAnswerFree(answer, 0, e);
    return 0;
  }
  return reinterpret_cast<QoWord>(answer);
}

// Binds a kind and a state type to the handler signature the method table needs; the object path
// is ignored.
#define PL_PROVIDER(fn, kind, apparent)                         \
  QoWord fn(const char*, QoWord data, QoWord arg, QoErr& err) { \
    return Provide(kind, apparent, data, arg, err);             \
  }
PL_PROVIDER(CartPos, kCartPos, false)
PL_PROVIDER(CartVel, kCartVel, false)
PL_PROVIDER(LLAState, kLla, false)
PL_PROVIDER(LLRState, kLlr, false)
PL_PROVIDER(HelioCartPos, kHelioPos, false)
PL_PROVIDER(HelioCartVel, kHelioVel, false)
PL_PROVIDER(HelioClassicElem, kHelioClassic, false)
PL_PROVIDER(AppCartPos, kCartPos, true)
PL_PROVIDER(AppCartVel, kCartVel, true)
PL_PROVIDER(AppLLAState, kLla, true)
PL_PROVIDER(AppLLRState, kLlr, true)
PL_PROVIDER(AppHelioCartPos, kHelioPos, true)
PL_PROVIDER(AppHelioCartVel, kHelioVel, true)
PL_PROVIDER(AppHelioClassicElem, kHelioClassic, true)
#undef PL_PROVIDER

constexpr QoTMethod kReport[] = {
    {"CartPos", CartPos, 0},
    {"CartVel", CartVel, 0},
    {"LLAState", LLAState, 0},
    {"LLRState", LLRState, 0},
    {"HelioCartPos", HelioCartPos, 0},
    {"HelioCartVel", HelioCartVel, 0},
    {"HelioClassicElem", HelioClassicElem, 0},
    {"AppCartPos", AppCartPos, 0},
    {"AppCartVel", AppCartVel, 0},
    {"AppLLAState", AppLLAState, 0},
    {"AppLLRState", AppLLRState, 0},
    {"AppHelioCartPos", AppHelioCartPos, 0},
    {"AppHelioCartVel", AppHelioCartVel, 0},
    {"AppHelioClassicElem", AppHelioClassicElem, 0},
};

}  // namespace

// The table is static and stays owned by this module; count must not be null.
const QoTMethod* QoPlReportMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kReport));
  return kReport;
}
