// Element set, mean element and mass providers of satellites.
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "astro/propagators/QoAsTolvik.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "objects/vehicles/reports/QoVeRpt.h"
#include "time/QoUtInterval.h"

namespace {

using qovr::Frame;
using ElemDef = QoTRpElemDef;
// One full turn in radians, used to bring the node and perigee angles into the range from 0 up to
// 2 pi.
constexpr double kTwoPi = 6.283185307179586476925286766559;
// Values for the third field of the element tables below, such as kDist for the semi-major axis
// and kAngle for the inclination.
enum : int32_t { kDist = 0, kTime = 2, kAngle = 3, kPlain = 6, kMass = 8 };

// ---- ElSet
constexpr ElemDef kElSet[] = {{"Two Line", 0, kPlain, 0, "Two Line Element Set", QO_RP_TEXT}};

// A stored line without its line end (and any carriage return).
std::string Stored(const std::string& line) {
  // Drops these characters wherever they occur, not just at the end. A line holding nothing else
  // comes back empty, which ElSet takes as not stored.
  std::string out;
  for (char c : line)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

// Adds one row per requested name. "Two Line" gets the texts; other names get a numeric row of the
// same length, so all rows in the piece match.
void ElSetRows(QoTList* rows, const QoTList* names, const std::vector<std::string>& lines,
               QoErr& err) {
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(names, e);
  for (int32_t i = 1; i <= n; ++i) {
    auto* name = static_cast<const char*>(QoUtListGetNthEntry(i, names, e));
    if (qorp::Is(name, "Two Line")) {
      qorp::TextRow(rows, name, lines, err);
      continue;
    }
    QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, static_cast<int32_t>(lines.size()), err);
    if (r) QoUtListAddEntry(r, rows, e);
  }
}

// Reports each stored element set as its own piece. A vehicle with another propagator gets one
// piece with an explanatory line, whereas one without ephemeris gets no answer at all.
QoWord ElSet(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return reinterpret_cast<QoWord>(qorp::Describe(kElSet, 1, nullptr, 0, err));
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!veh || !rq->elements || veh->path.ephem.count < 1) return 0;
  const char* prop = veh->path.propName;
  // A null propagator name counts as not SGP4; the test before strcmp is needed for that case.
  const bool sgp4 =
      prop && (std::strcmp(prop, "MSGP4") == 0 || std::strcmp(prop, "ExternalMSGP4") == 0);
  QoTRpDataBuilder d(err);
  if (!sgp4) {
    QoTList* rows = d.Piece(0, 0);
    if (rows) ElSetRows(rows, rq->elements, {"Vehicle is not SGP4"}, err);
    return d.Done();
  }
  QoErr e = 0;
  const int32_t n = QoUtListNumEntries(veh->path.elemSets, e);
  for (int32_t i = 1; i <= n; ++i) {
    auto* set = static_cast<const QoTMsgp4Elem*>(QoUtListGetNthEntry(i, veh->path.elemSets, e));
    // A null entry is skipped before a piece is opened, so it leaves no empty piece behind.
    if (!set) continue;
    std::vector<std::string> lines;
    // Stored lines are kept in this order and empty ones left out, so a set with an empty line3
    // gives two lines.
    for (const std::string* l : {&set->line1, &set->line2, &set->line3}) {
      const std::string s = Stored(*l);
      if (!s.empty()) lines.push_back(s);
    }
    // Only when nothing was stored is the text built from the elements. Stored lines are otherwise
    // reported as they were read, apart from their line ends.
    if (lines.empty()) {
      char l1[96], l2[96];
      QoVeFormatTle(l1, l2, set, e);
      lines = {l1, l2};
    }
    QoTList* rows = d.Piece(0, 0);
    if (!rows) break;
    ElSetRows(rows, rq->elements, lines, err);
  }
  return d.Done();
}

// ---- TolvikMeanElem
constexpr ElemDef kMean[] = {{"Time", 1, kTime, 0},          {"Semi-major Axis", 0, kDist, 0},
                             {"Eccentricity", 0, kPlain, 0}, {"Inclination", 0, kAngle, 0},
                             {"RAAN", 0, kAngle, 0},         {"Arg of Perigee", 0, kAngle, 0},
                             {"Mean Anomaly", 0, kAngle, 0}};

// Converts the sampled state into mean elements at each report time. The sampling helper calls the
// lambda, whose v indices follow the order of kMean; v[0], the time, is not written here.
QoWord TolvikMeanElem(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData)
    return reinterpret_cast<QoWord>(qorp::Describe(kMean, std::size(kMean), nullptr, 0, err));
  Frame f;
  if (!qovr::OpenPath("TolvikMeanElem", path, data, arg, f)) return 0;
  // Paths of other kinds have no mean elements to report and get no answer.
  if (f.veh->path.kind != QO_VE_PATH_LONGTERM) return 0;
  return qovr::SampledOverSpan(
      f, kMean, std::size(kMean),
      [](const Frame& fr, double t, double* v, void*) {
        // the element epoch is the piece's first report time
        double p[3], w[3], m[6];
        if (!qovr::State(fr.veh, t, p, w)) return false;
        QoErr me = 0;
        QoAsTolvikMeanElements(fr.cb, p, w, fr.pieceFirst, t, m, me);
        // Returning false tells the sampler that this time has no values.
        if (me) return false;
        v[1] = m[0], v[2] = m[1], v[3] = m[2];
        // fmod keeps the sign of its input, hence the additions below. An angle of 7.0 becomes
        // 0.71681, while -0.5 stays -0.5 and is then raised to 5.78319.
        v[4] = std::fmod(m[3], kTwoPi);
        v[5] = std::fmod(m[4], kTwoPi);
        if (v[4] < 0) v[4] += kTwoPi;
        if (v[5] < 0) v[5] += kTwoPi;
        v[6] = m[5];
        return true;
      },
      nullptr, nullptr, err);
}

// ---- MassData
constexpr ElemDef kMassDefs[] = {{"Mass", 0, kMass, 0}};

// Reports one mass value for the whole interval instead of sampling over time.
QoWord MassData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return reinterpret_cast<QoWord>(qorp::Describe(kMassDefs, 1, nullptr, 0, err));
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  // Mass needs only the mass properties, so there is no check for an ephemeris as in ElSet.
  if (!veh || !veh->massProps || !rq->elements) return 0;
  QoErr e = 0;
  // The interval only supplies the bounds of the piece. Without one both bounds are 0.0 and the
  // mass is still reported.
  auto* iv =
      reinterpret_cast<const QoTUtInterval*>(ExecFirst(path, QO_UPLOCAL, "GetInterval", 0, e));
  QoTRpDataBuilder d(err);
  QoTList* rows = d.Piece(iv ? iv->start : 0.0, iv ? iv->stop : 0.0);
  if (!rows) return d.Done();
  const double mass = veh->massProps->mass;
  // One point per row; a requested name other than "Mass" gets 0.0.
  qorp::Rows(
      rows, rq->elements, 1,
      [&](const char* name, int32_t) { return qorp::Is(name, "Mass") ? mass : 0.0; }, err);
  return d.Done();
}

}  // namespace

const QoTMethod* QoVeRptSetMethods(int32_t* count);
const QoTMethod* QoVeRptSetMethods(int32_t* count) {
  // Static, because callers keep using the returned pointer after the call; count may be null.
  static const QoTMethod m[] = {
      {"ElSet", ElSet, 0}, {"TolvikMeanElem", TolvikMeanElem, 0}, {"MassData", MassData, 0}};
  if (count) *count = static_cast<int32_t>(std::size(m));
  return m;
}
