// Pass providers of satellites: one row per pass, the decimal pass number at each report
// time, and the classical elements at every 5 degrees of true anomaly.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/geometry/QoAsPass.h"
#include "astro/orbits/QoAsConvElm.h"
#include "astro/orbits/QoAsOrbitRel.h"
#include "core/QoMMem.h"
#include "math/QoUtInterp.h"
#include "objects/vehicles/paths/QoVePass.h"
#include "objects/vehicles/reports/QoVeRpt.h"
#include "time/QoUtInterval.h"

namespace {

using qovr::Frame;
using ElemDef = QoTRpElemDef;

// Angles are handled in radians throughout; this is one full turn.
constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kPi = kTwoPi / 2;
// Five degrees in radians, the distance between two targets in Crossings; 72 of them make a full
// turn.
constexpr double kFiveDeg = 0.08726646259971647;
// Unit codes for the column tables below.
enum : int32_t { kDist = 0, kDuration = 1, kTime = 2, kAngle = 3, kPlain = 6 };

// ---- Passes
struct PassElem {
  const char* name;
  int32_t dataType;
  int32_t unit;
  // Copied to the element after it is created, since QoRpDataElemNew does not take it.
  int32_t last;
};
// The first row is special: DescribePasses marks it as the independent column. The
// QO_RP_NUMBER_TEXT rows are the ones PassText renders, because their value may be a phrase such
// as "Not in Pass" instead of a number. Pass Number and the QO_RP_REAL rows are filled directly in
// Passes, so a type changed here needs a change there.
constexpr PassElem kPassElems[] = {
    {"Pass Number", QO_RP_INTEGER, kPlain, 16},
    {"Start Time", QO_RP_REAL, kTime, 48},
    {"End Time", QO_RP_REAL, kTime, 80},
    {"Apogee", QO_RP_NUMBER_TEXT, kDist, 16},
    {"Perigee", QO_RP_NUMBER_TEXT, kDist, 16},
    {"Time of Apogee", QO_RP_NUMBER_TEXT, kTime, 16},
    {"Time of Perigee", QO_RP_NUMBER_TEXT, kTime, 16},
    {"Period", QO_RP_NUMBER_TEXT, kDuration, 16},
    {"Right Ascen", QO_RP_NUMBER_TEXT, kAngle, 16},
    {"Lon Ascen Node", QO_RP_NUMBER_TEXT, kAngle, 16},
    {"Lon Descen Node", QO_RP_NUMBER_TEXT, kAngle, 16},
    {"Time of Ascen Node", QO_RP_NUMBER_TEXT, kTime, 16},
    {"Time of Descen Node", QO_RP_NUMBER_TEXT, kTime, 16},
    {"Lat of Pass Break", QO_RP_REAL, kAngle, 16},
    {"Lon of Pass Break", QO_RP_REAL, kAngle, 16},
    {"Alt of Pass Break", QO_RP_REAL, kDist, 16},
};

// Assembles the column description by hand from kPassElems. The list is created with
// QoRpDataElemFree, so it owns the elements added to it.
QoWord DescribePasses(QoErr& err) {
  auto* a = static_cast<QoTRpDataResult*>(QoMMemAlloc(1, sizeof(QoTRpDataResult), err));
  if (!a) return 0;
  a->list = QoUtListCreate(QoRpDataElemFree, QoRpDataElemCompare, QO_LIST_APPEND, err);
  for (const PassElem& p : kPassElems) {
    // Compares pointers, not text. That works because p refers to the array's own entry, so the
    // test holds for the first row, Pass Number.
    QoTRpDataElem* el = QoRpDataElemNew(p.name, p.name == kPassElems[0].name ? 1 : 0, nullptr,
                                        p.dataType, p.unit, 0, err);
    if (!el) break;
    el->last = p.last;
    QoUtListAddEntry(el, a->list, err);
  }
  return reinterpret_cast<QoWord>(a);
}

// Six decimals, whatever the unit: 1234.5 becomes "1234.500000". snprintf cuts off anything beyond
// the buffer.
std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

// Converts a body-fixed position and returns one component: k is 0 for latitude, 1 for longitude
// and 2 for altitude. The zeros in lla are what comes back if the conversion writes nothing.
double AltOf(QoTAsCentBody* cb, const double* pos, int k) {
  double lla[3] = {0, 0, 0};
  QoErr e = 0;
  QoAsCb1PtCartToLLA(cb, pos, nullptr, lla, nullptr, e);
  return lla[k];
}

// The text of one pass value of a piece [a, b].
std::string PassText(const char* name, const QoTAsPass* p, double a, double b, QoTAsCentBody* cb) {
  // Both ends count as inside. The test is needed because a pass can reach beyond the piece that
  // the request left of it.
  const auto inWindow = [&](const QoTAsPassEvent* ev) { return ev->time >= a && ev->time <= b; };
  // Text for an apogee or perigee, either its time or its altitude. The tests run from the general
  // to the particular: no event, then an orbit without apsides, then an event missing from the
  // pass or outside the piece. Asking for the time window first would answer "Not in Pass" where
  // "Circular" is meant.
  const auto apsis = [&](const QoTAsPassEvent* ev, bool time) -> std::string {
    if (!ev) return "Not in Pass";
    if (ev->status == QO_AS_PASS_NOT_APPLICABLE) return "Circular";
    if (ev->status == QO_AS_PASS_NOT_IN_PASS || !inWindow(ev)) return "Not in Pass";
    return time ? Num(ev->time) : Num(AltOf(cb, ev->fixedPos, 2));
  };
  // Same order of tests as apsis, with "Equatorial" for an orbit that has no nodes, and the
  // longitude as the value that is not a time.
  const auto node = [&](const QoTAsPassEvent* ev, bool time) -> std::string {
    if (!ev) return "Not in Pass";
    if (ev->status == QO_AS_PASS_NOT_APPLICABLE) return "Equatorial";
    if (ev->status == QO_AS_PASS_NOT_IN_PASS || !inWindow(ev)) return "Not in Pass";
    return time ? Num(ev->time) : Num(ev->longitude);
  };
  if (qorp::Is(name, "Apogee")) return apsis(p->apoapsis, false);
  if (qorp::Is(name, "Perigee")) return apsis(p->periapsis, false);
  if (qorp::Is(name, "Time of Apogee")) return apsis(p->apoapsis, true);
  if (qorp::Is(name, "Time of Perigee")) return apsis(p->periapsis, true);
  if (qorp::Is(name, "Period")) {
    // A period is given just for a pass that lies in the piece with both its ends and begins at a
    // crossing with another pass after it. A pass from 100 to 200 cut to 150 to 200 reads "Partial
    // Pass", since its start is outside.
    if (!p->startAtCrossing || !p->hasNext || !p->start || !p->end || !inWindow(p->start) ||
        !inWindow(p->end))
      return "Partial Pass";
    return Num(p->duration);
  }
  if (qorp::Is(name, "Right Ascen")) {
    // Goes by the event's status alone, without the window test of node, so a cut pass still shows
    // the value when its node time lies outside the piece.
    const QoTAsPassEvent* ev = p->ascNode;
    if (!ev) return "Not in Pass";
    if (ev->status == QO_AS_PASS_FOUND) return Num(ev->rightAscension);
    return ev->status == QO_AS_PASS_NOT_APPLICABLE ? "Equatorial" : "Not in Pass";
  }
  if (qorp::Is(name, "Lon Ascen Node")) return node(p->ascNode, false);
  if (qorp::Is(name, "Lon Descen Node")) return node(p->descNode, false);
  if (qorp::Is(name, "Time of Ascen Node")) return node(p->ascNode, true);
  if (qorp::Is(name, "Time of Descen Node")) return node(p->descNode, true);
  // A name that is not known here gives an empty text.
  return "";
}

// Makes one section for each request interval and in it one value for each pass that overlaps the
// interval. The passes come from the list kept on the vehicle's path, and each column is routed by
// name to an integer, a text or a real row.
QoWord Passes(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return DescribePasses(err);
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!veh || !rq->intervals || !rq->elements || veh->path.ephem.count < 1) return 0;
  QoErr e = 0;
  // The passes are computed on first need and kept on the path, so later requests find them there.
  // passDefn is read again afterwards because the calculation may leave it null.
  if (!veh->path.passDefn) QoVePathCalcPasses(&veh->path, e);
  QoTList* passes = veh->path.passDefn ? veh->path.passDefn->passList : nullptr;
  if (!passes || QoUtListNumEntries(passes, e) == 0) return 0;
  QoTAsCentBody* cb = qovr::BodyOf(veh);
  QoTRpDataBuilder d(err);
  QoUtListIterate(rq->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(rq->intervals, e))) {
    // The part of one pass that falls inside the request interval. pass is borrowed from the
    // path's pass list and is not freed here.
    struct Piece {
      double a, b;
      const QoTAsPass* pass;
    };
    std::vector<Piece> pieces;
    const int32_t np = QoUtListNumEntries(passes, e);
    for (int32_t i = 1; i <= np; ++i) {
      auto* pv = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(i, passes, e));
      // An entry without its pass record is skipped, since the code below follows pass without a
      // test.
      if (!pv || !pv->extra) continue;
      const double a = std::max(pv->start, iv->start), b = std::min(pv->stop, iv->stop);
      // A pass that merely touches the interval counts, as a piece of zero length.
      if (a <= b) pieces.push_back({a, b, static_cast<const QoTAsPass*>(pv->extra)});
    }
    if (pieces.empty()) continue;
    QoTList* rows = d.Piece(iv->start, iv->stop);
    if (!rows) break;
    const int32_t n = static_cast<int32_t>(pieces.size());
    QoErr ie = 0;
    // Walks a different list from the loop around it, so the two positions do not disturb each
    // other.
    QoUtListIterate(rq->elements, ie);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, ie))) {
      // Handled apart because this row's values are 32-bit integers and must not be written as
      // doubles.
      if (qorp::Is(name, "Pass Number")) {
        QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_INTEGER, n, err);
        if (!r) break;
        for (int32_t k = 0; k < n; ++k)
          static_cast<int32_t*>(r->values)[k] = pieces[k].pass->passNumber;
        QoUtListAddEntry(r, rows, ie);
        continue;
      }
      // These five names are written as doubles; whatever else is asked for goes to PassText.
      const bool real = qorp::Is(name, "Start Time") || qorp::Is(name, "End Time") ||
                        qorp::Is(name, "Lat of Pass Break") ||
                        qorp::Is(name, "Lon of Pass Break") || qorp::Is(name, "Alt of Pass Break");
      if (!real) {
        std::vector<std::string> texts(static_cast<size_t>(n));
        for (int32_t k = 0; k < n; ++k)
          texts[k] = PassText(name, pieces[k].pass, pieces[k].a, pieces[k].b, cb);
        qorp::TextRow(rows, name, texts, err);
        continue;
      }
      QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, n, err);
      if (!r) break;
      auto* v = static_cast<double*>(r->values);
      for (int32_t k = 0; k < n; ++k) {
        const Piece& pc = pieces[k];
        const QoTAsPassEvent* s = pc.pass->start;
        const QoTAsPassEvent* en = pc.pass->end;
        // The event's own time is used if it lies within the piece, else the bound of the piece.
        // For a pass from 100 to 200 and a request of 150 to 300, the start falls back to 150,
        // while the end stays at 200. The three pass break columns are taken from the start event,
        // even if it lies before the piece.
        if (qorp::Is(name, "Start Time"))
          v[k] = s && s->time >= pc.a ? s->time : pc.a;
        else if (qorp::Is(name, "End Time"))
          v[k] = en && en->time <= pc.b ? en->time : pc.b;
        else if (s)
          v[k] = AltOf(cb, s->fixedPos,
                       qorp::Is(name, "Lat of Pass Break")   ? 0
                       : qorp::Is(name, "Lon of Pass Break") ? 1
                                                             : 2);
      }
      QoUtListAddEntry(r, rows, ie);
    }
  }
  return d.Done();
}

// ---- PrecisionPass
constexpr ElemDef kPrecision[] = {{"Time", 1, kTime, 0}, {"Precision Pass Number", 0, kPlain, 0}};

// Gives the pass number as a decimal at each report time. The sampling, the sections and the rows
// are left to qovr::SampledOverSpan, which calls the lambda for the value at one time.
QoWord PrecisionPass(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData)
    return reinterpret_cast<QoWord>(qorp::Describe(kPrecision, 2, nullptr, 0, err));
  Frame f;
  if (!qovr::OpenPath("PrecisionPass", path, data, arg, f)) return 0;
  return qovr::SampledOverSpan(
      f, kPrecision, 2,
      [](const Frame& fr, double t, double* v, void*) {
        QoErr e = 0;
        // The index follows the order of kPrecision: slot 0 is the Time column, slot 1 the pass
        // number.
        v[1] = QoVePassDecimal(&fr.veh->path, t, e);
        return true;
      },
      nullptr, nullptr, err);
}

// ---- TrueAnomStep
constexpr ElemDef kAnom[] = {{"Time", 1, kTime, 0},
                             {"Semi-major Axis", 0, kDist, 0},
                             {"Eccentricity", 0, kPlain, 0},
                             {"Inclination", 0, kAngle, 0},
                             {"RAAN", 0, kAngle, 0},
                             {"Arg of Perigee", 0, kAngle, 0},
                             {"True Anomaly", 0, kAngle, 0},
                             {"Mean Anomaly", 0, kAngle, 0},
                             {"Arg of Latitude", 0, kAngle, 0}};

// Fills s with the classical elements at time t; the callers provide seven slots. As used below,
// s[1] is the eccentricity, s[2] the inclination, s[3] the node, s[4] the argument of perigee and
// s[5] the true anomaly. If the state cannot be found, the conversion is not tried and s is left
// unset.
bool Classical(const Frame& f, double t, double* s) {
  double p[3], v[3];
  // A copy, so that setting ofDate does not change the caller's frame.
  Frame g = f;
  g.ofDate = 1;  // epoch = that time
  return qovr::State(f.veh, t, p, v) && qovr::Convert(g, t, p, v, s);
}

// The crossing times of every 5 degrees of the followed angle over one piece's samples.
std::vector<double> Crossings(const Frame& f, const double* times, int32_t n) {
  std::vector<double> out;
  // A crossing needs two samples around it.
  if (n < 2) return out;
  std::vector<double> nu(n), u(n);
  for (int32_t k = 0; k < n; ++k) {
    double s[7];
    // One sample without elements gives up the whole piece: out is still empty here, so no
    // crossings are returned.
    if (!Classical(f, times[k], s)) return out;
    nu[k] = s[5];
    // Argument of latitude brought into one turn. std::fmod keeps the sign of its argument, hence
    // the added turn for negative sums.
    double lat = std::fmod(s[4] + s[5], kTwoPi);
    if (lat < 0) lat += kTwoPi;
    u[k] = lat;
  }
  bool steady = true;
  for (int32_t k = 1; k < n && steady; ++k) {
    const double d = nu[k] - nu[k - 1];
    // The true anomaly is usable if each step goes forward by less than 90 degrees or wraps round
    // from above 270 degrees. A step from 350 to 10 degrees passes by the second test; one from 40
    // to 30 fails both.
    steady = (d > 0 && d < kPi / 2) || (nu[k] < nu[k - 1] && nu[k - 1] > 3 * kPi / 2);
  }
  // Falls back to the argument of latitude when the true anomaly jumps about, as it can on a
  // nearly circular orbit, where the perigee is poorly defined. The 5 degree steps are then steps
  // of that angle.
  std::vector<double> ang = steady ? nu : u;
  // unwrap
  std::vector<double> raw = ang;
  // A first sample at exactly one turn is taken as 0, so that the small angle after it is not
  // counted as a wrap.
  if (raw[0] == kTwoPi) ang[0] = raw[0] = 0.0;
  int32_t turns = 0;
  for (int32_t k = 1; k < n; ++k) {
    // Each drop adds a turn: 350, 10, 30 degrees become 350, 370, 390. The search and the
    // interpolation below both need angles that keep rising.
    if (raw[k] < raw[k - 1]) ++turns;
    ang[k] = raw[k] + turns * kTwoPi;
  }
  // fewer than five samples: the order drops to what the samples hold
  const int32_t width = std::min<int32_t>(5, n);
  // Targets count from the angle of the first sample, not from multiples of 5 degrees: a piece
  // starting at 12 degrees yields 12, 17, 22 and so on.
  double target = ang[0];
  for (int32_t k = 0; k + 1 < n; ++k) {
    // A loop, not a single test, since one gap can hold several targets: between samples at 12 and
    // 24 degrees lie 12, 17 and 22. The left sample belongs to the gap and the right one to the
    // next gap, so no target is found twice.
    while (target == ang[k] || (target > ang[k] && target < ang[k + 1])) {
      // Centres the samples on k and shifts them inward at either end. With n = 10 and k = 8,
      // first is 6, but 6 + 5 exceeds 10, so it becomes 5. As width is at most n, first cannot
      // turn negative.
      int32_t first = std::max<int32_t>(0, k - 2);
      if (first + width > n) first = n - width;
      double t = 0;
      QoErr e = 0;
      // Interpolates backwards: the angle is the argument and the time the result.
      QoUtInterpLagrange(target, &ang[first], &times[first], width - 1, 1, 1, &t, e);
      out.push_back(t);
      target += kFiveDeg;
    }
  }
  return out;
}

// Samples each piece at the requested step, lets Crossings find the times at which the angle has
// moved on by 5 degrees, and then computes the elements anew at those times. The samples
// themselves are not reported; the step decides how closely the crossings are bracketed.
QoWord TrueAnomStep(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!rq->wantData) return qovr::Describe(veh, QO_AS_ELM_CLASSICAL, kAnom, std::size(kAnom), err);
  Frame f;
  if (!qovr::Open("TrueAnomStep", path, data, arg, QO_AS_ELM_CLASSICAL, f)) return 0;
  // Paths of this one propagator give no data, with err left clear. The name may be null, hence
  // the test before strcmp.
  if (veh->path.propName && std::strcmp(veh->path.propName, "Tolvik") == 0) return 0;
  const QoTVeEphem& eph = veh->path.ephem;
  QoTRpDataBuilder d(err);
  int32_t failed = 0, total = 0;
  QoErr e = 0;
  QoUtListIterate(rq->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(rq->intervals, e))) {
    // Open has to succeed before the ephemeris is read here. Cutting to its first and last time
    // keeps the samples within its span.
    QoTUtInterval piece{std::max(iv->start, eph.times[0]),
                        std::min(iv->stop, eph.times[eph.count - 1]), 0, nullptr};
    if (piece.start > piece.stop) continue;
    int32_t n = 0;
    QoErr te = 0;
    double* times = QoVeRptTimeList(&veh->path, &piece, rq->step, &n, te);
    if (!times) continue;
    const std::vector<double> cross = Crossings(f, times, n);
    // The crossings are held in a vector of their own, so the samples can go at once, before any
    // of the exits below.
    QoMMemFree(times, te);
    QoTList* rows = d.Piece(piece.start, piece.stop);
    if (!rows) break;
    const int32_t m = static_cast<int32_t>(cross.size());
    // Nine values for each crossing in the order of kAnom, so column j of crossing k is at k * 9 +
    // j. A column added to kAnom changes this 9 wherever it appears.
    std::vector<double> vals(static_cast<size_t>(m) * 9, 0.0);
    for (int32_t k = 0; k < m; ++k) {
      double* v = &vals[static_cast<size_t>(k) * 9];
      v[0] = cross[k];
      double s[7];
      ++total;
      if (!Classical(f, cross[k], s)) {
        ++failed;
        // The time in slot 0 stays, so a failed crossing still shows when it happened.
        for (int j = 1; j < 9; ++j) v[j] = std::nan("");
        continue;
      }
      const double ecc = s[1];
      // s[0] is divided by 1 - ecc to get the semi-major axis: 7000 with an eccentricity of 0.1
      // gives about 7777.8. Close to 1 the divisor vanishes, and 0 is reported instead.
      v[1] = std::fabs(1 - ecc) <= 1e-10 ? 0.0 : s[0] / (1 - ecc);
      v[2] = ecc;
      v[3] = s[2];
      v[4] = std::fmod(s[3], kTwoPi);
      v[5] = std::fmod(s[4], kTwoPi);
      v[6] = s[5];
      QoErr he = 0;
      v[7] = QoAsTrueToMeanAnom(s[5], ecc, he);
      // Sum of the argument of perigee and the true anomaly. v[5] is already below one turn, so
      // with a true anomaly within one turn a single subtraction is enough: 300 and 100 degrees
      // give 40.
      double lat = v[5] + s[5];
      if (lat >= kTwoPi) lat -= kTwoPi;
      v[8] = lat;
    }
    qorp::Rows(
        rows, rq->elements, m,
        [&](const char* name, int32_t k) {
          // The column is looked up by name, so the request may name the elements in any order; an
          // unknown name reads 0.
          for (size_t j = 0; j < std::size(kAnom); ++j)
            if (qorp::Is(name, kAnom[j].name)) return vals[static_cast<size_t>(k) * 9 + j];
          return 0.0;
        },
        err);
  }
  qovr::WarnFailures("TrueAnomStep", path, failed, total);
  return d.Done();
}

}  // namespace

const QoTMethod* QoVeRptPassMethods(int32_t* count);
const QoTMethod* QoVeRptPassMethods(int32_t* count) {
  // Static storage, so the pointer returned stays valid and belongs to this table, not to the
  // caller.
  static const QoTMethod m[] = {{"Passes", Passes, 0},
                                {"PrecisionPass", PrecisionPass, 0},
                                {"TrueAnomStep", TrueAnomStep, 0}};
  // count is optional and follows the size of the array.
  if (count) *count = static_cast<int32_t>(std::size(m));
  return m;
}
