// Lighting and eclipse providers of the vehicles: the lighting intervals, the eclipses grouped
// into events, and the solar intensity through each eclipse.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "astro/geometry/QoAsEclipse.h"
#include "astro/geometry/QoAsPosVel.h"
#include "core/QoMMem.h"
#include "objects/vehicles/paths/QoVeEclipse.h"
#include "objects/vehicles/reports/QoVeRpt.h"
#include "time/QoUtInterval.h"

namespace {

using qovr::Frame;
// Unit codes for the tables below; DescribeDefs hands them to QoRpDataElemNew as the element's
// unit.
enum : int32_t { kDuration = 1, kTime = 2, kPlain = 6 };

// One element a provider offers. DescribeDefs turns each entry into a describe-answer element, and
// the data code later finds the same element by its name, so a name changed here must also change
// in the comparisons of PieceRows or SolarIntThrough.
struct Def {
  const char* name;
  uint32_t stats;
  int32_t dataType;
  int32_t unit;
  int32_t last;
  int32_t independent = 0;
};

// Shared by two providers, so the order matters: LightingData describes only the first six
// entries, EclipseData all nine. An entry inserted among the first six shows up in both.
constexpr Def kLighting[] = {{"Start Time", 0, QO_RP_REAL, kTime, 48},
                             {"Stop Time", 0, QO_RP_REAL, kTime, 80},
                             {"Duration", 223, QO_RP_REAL, kDuration, 16},
                             {"Obstruction", 0, QO_RP_TEXT, kPlain, 16},
                             {"Start Pass Number", 0, QO_RP_TEXT, kPlain, 16},
                             {"Stop Pass Number", 0, QO_RP_TEXT, kPlain, 16},
                             {"Current Condition", 0, QO_RP_TEXT, kPlain, 16},
                             {"Worst Condition", 0, QO_RP_TEXT, kPlain, 16},
                             {"Total Duration", 192, QO_RP_REAL, kDuration, 16}};
// SolarIntThrough picks entries of this table by index for its lunar form, so reordering it
// changes what that form offers.
constexpr Def kSolarInt[] = {{"Time", 0, QO_RP_REAL, kTime, 48, 1},
                             {"Intensity", 2, QO_RP_REAL, kPlain, 0},
                             {"Percent Shadow", 2, QO_RP_REAL, kPlain, 0},
                             {"Obstruction", 0, QO_RP_TEXT, kPlain, 16},
                             {"Current Condition", 0, QO_RP_TEXT, kPlain, 16}};
constexpr const char* kLightingGroups[] = {"Sunlight", "Penumbra", "Umbra"};

// Builds the describe answer; groups is null with ng 0 for a provider without groups. When an
// element cannot be made the loop stops and the answer keeps the elements added so far, with err
// as QoRpDataElemNew left it.
QoWord DescribeDefs(const Def* defs, size_t n, const char* const* groups, size_t ng, QoErr& err) {
  QoTRpDataResult* a = qorp::Describe(nullptr, 0, groups, ng, err);
  if (!a) return 0;
  for (size_t i = 0; i < n; ++i) {
    QoTRpDataElem* el = QoRpDataElemNew(defs[i].name, defs[i].independent, nullptr,
                                        defs[i].dataType, defs[i].unit, defs[i].stats, err);
    if (!el) break;
    el->last = defs[i].last;
    QoErr e = 0;
    QoUtListAddEntry(el, a->list, e);
  }
  return reinterpret_cast<QoWord>(a);
}

// The precondition of EclipsePieces, which reads the first and last ephemeris times without
// checking the count again. Long-term paths are turned away even when they hold an ephemeris.
bool Usable(QoTVehicle* veh) {
  return veh && veh->path.ephem.count > 0 && veh->path.ephem.times &&
         veh->path.kind != QO_VE_PATH_LONGTERM;
}

// Asks upward from the path for the pass number at t. The message carries the address of a double,
// so a local copy is passed, which lives until the call returns.
std::string PassText(const char* path, double t) {
  QoErr e = 0;
  double at = t;
  QoWord n = ExecFirst(path, QO_UPLOCAL, "DeterminePassNumber", reinterpret_cast<QoWord>(&at), e);
  // Only an error together with a zero answer falls back to pass 1; a nonzero number is kept even
  // if err is set.
  if (e && n == 0) n = 1;  // a class without pass numbering
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(n));
  return buf;
}

// One eclipse or lighting piece.
struct Piece {
  // Epoch times. LightingData stores the overlap of a record with the request interval;
  // EclipsePieces stores the bounds of a record computed from times already cut to it.
  double start, stop;
  std::string body;
  bool umbra;
  // The deepest condition of the whole eclipse event, not of this piece. EclipsePieces fills it;
  // LightingData leaves it empty.
  std::string worst;
  // Summed duration of the event's pieces, repeated in each of them; LightingData stores the
  // piece's own duration.
  double total;
};

// The Duration row's list of the pieces the request interval cut.
void Exclusions(QoTRpDataRow* r, const std::vector<Piece>& pieces, const QoTUtInterval* iv) {
  // Stores zero-based piece numbers as pointer values, which is why the list is created with
  // QoUtListNoFree. For an interval 0 to 100 with pieces 0-20, 40-60 and 90-100 the list holds 0
  // and 2. The comparison is exact, so a piece that merely begins at the interval's start counts
  // as cut too.
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k].start != iv->start && pieces[k].stop != iv->stop) continue;
    QoErr e = 0;
    if (!r->extra) r->extra = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
    QoUtListAddEntry(reinterpret_cast<void*>(static_cast<intptr_t>(k)), r->extra, e);
  }
}

// Rows of the interval providers, one value per piece.
void PieceRows(QoTList* rows, const QoTRpDataRequest* rq, const char* path,
               const std::vector<Piece>& pieces, const QoTUtInterval* iv, QoErr& err) {
  // Makes one row per requested name, each holding one value per piece in the order of pieces.
  // List entries are numbered from 1, the pieces from 0.
  const int32_t n = static_cast<int32_t>(pieces.size());
  QoErr e = 0;
  const int32_t names = QoUtListNumEntries(rq->elements, e);
  for (int32_t i = 1; i <= names; ++i) {
    auto* name = static_cast<const char*>(QoUtListGetNthEntry(i, rq->elements, e));
    // These names give strings and go through TextRow; the remaining ones are filled as doubles
    // below, where a name that is not recognised gets 0.
    const bool text = qorp::Is(name, "Obstruction") || qorp::Is(name, "Start Pass Number") ||
                      qorp::Is(name, "Stop Pass Number") || qorp::Is(name, "Current Condition") ||
                      qorp::Is(name, "Worst Condition");
    if (text) {
      std::vector<std::string> texts(static_cast<size_t>(n));
      for (int32_t k = 0; k < n; ++k) {
        const Piece& p = pieces[k];
        texts[k] = qorp::Is(name, "Obstruction")         ? p.body
                   : qorp::Is(name, "Start Pass Number") ? PassText(path, p.start)
                   : qorp::Is(name, "Stop Pass Number")  ? PassText(path, p.stop)
                   : qorp::Is(name, "Current Condition")
                       ? std::string(p.umbra ? "Umbra" : "Penumbra")
                       : p.worst;
      }
      qorp::TextRow(rows, name, texts, err);
      continue;
    }
    QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, n, err);
    if (!r) break;
    auto* v = static_cast<double*>(r->values);
    for (int32_t k = 0; k < n; ++k) {
      const Piece& p = pieces[k];
      v[k] = qorp::Is(name, "Start Time")       ? p.start
             : qorp::Is(name, "Stop Time")      ? p.stop
             : qorp::Is(name, "Duration")       ? p.stop - p.start
             : qorp::Is(name, "Total Duration") ? p.total
                                                : 0.0;
    }
    if (qorp::Is(name, "Duration")) Exclusions(r, pieces, iv);
    QoUtListAddEntry(r, rows, e);
  }
}

// ---- LightingData
QoWord LightingData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  // Reads the stored lists of the eclipse record, where EclipseData computes its pieces anew. The
  // group picks one list, and each request interval that overlaps it becomes one piece of the
  // answer.
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return DescribeDefs(kLighting, 6, kLightingGroups, 3, err);
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!Usable(veh) || !rq->intervals || !rq->elements) return 0;
  QoTVeEclipse* ec = qovr::EclipseRecord(path);
  // A missing record is reported as an error here, while an unknown group or an empty list just
  // gives no answer.
  if (!ec) {
    err = QO_VE_ERR_NULL;
    return 0;
  }
  const int32_t which = qorp::Is(rq->group, "Sunlight")   ? QO_VE_ECL_SUNLIGHT
                        : qorp::Is(rq->group, "Penumbra") ? QO_VE_ECL_PENUMBRA
                        : qorp::Is(rq->group, "Umbra")    ? QO_VE_ECL_UMBRA
                                                          : -1;
  if (which < 0) return 0;
  QoTList* list = ec->lists[which];
  QoErr e = 0;
  if (!list || QoUtListNumEntries(list, e) == 0) return 0;
  QoTRpDataBuilder d(err);
  QoUtListIterate(rq->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(rq->intervals, e))) {
    std::vector<Piece> pieces;
    const int32_t n = QoUtListNumEntries(list, e);
    for (int32_t i = 1; i <= n; ++i) {
      auto* l = static_cast<const QoTUtInterval*>(QoUtListGetNthEntry(i, list, e));
      // The overlap of the record with the request interval: a record 50-70 against an interval
      // 0-60 gives 50-60, lasting 10. The test below is strict, so a record 60-70 that only
      // touches the interval stays as a piece of length zero.
      const double a = std::max(l->start, iv->start), b = std::min(l->stop, iv->stop);
      if (a > b) continue;
      const char* body = static_cast<const char*>(l->extra);
      pieces.push_back({a, b,
                        which == QO_VE_ECL_SUNLIGHT ? "None"
                        : body                      ? body
                                                    : "Unknown",
                        which == QO_VE_ECL_UMBRA, "", b - a});
    }
    if (pieces.empty()) continue;
    QoTList* rows = d.Piece(iv->start, iv->stop);
    if (!rows) break;
    PieceRows(rows, rq, path, pieces, iv, err);
  }
  return d.Done();
}

// The eclipse pieces over one interval cut to the ephemeris, in start order.
std::vector<Piece> EclipsePieces(QoTVehicle* veh, const QoTUtInterval* iv) {
  // Interpolates positions at the report times inside the interval, lets QoAsEclipseCompute find
  // the shadow records along them, then groups neighbouring records into events.
  std::vector<Piece> out;
  const QoTVeEphem& eph = veh->path.ephem;
  // Interpolation needs times the ephemeris covers. An interval wholly outside it ends up with
  // start after stop and gives no pieces.
  QoTUtInterval cut{std::max(iv->start, eph.times[0]), std::min(iv->stop, eph.times[eph.count - 1]),
                    0, nullptr};
  if (cut.start > cut.stop) return out;
  int32_t n = 0;
  QoErr e = 0;
  // With no step the times are the ephemeris times inside the cut, or its two ends when none lies
  // inside. The array belongs to this function and is freed on both ways out.
  double* times = QoVeRptTimeList(&veh->path, &cut, nullptr, &n, e);
  if (!times || n < 1) {
    QoMMemFree(times, e);
    return out;
  }
  std::vector<double> pos(3 * static_cast<size_t>(n));
  // Carried from one time to the next as the place where the search starts; a negative result is
  // set back to 0 before it is used again.
  int32_t index = 0;
  for (int32_t i = 0; i < n; ++i) {
    QoErr pe = 0;
    index = QoAsPosVelInterp(times[i], eph.times, eph.positions, nullptr, eph.count, index, 5,
                             &pos[3 * i], nullptr, pe);
    if (index < 0) index = 0;
  }
  QoTList* list = QoAsEclipseCompute(times, pos.data(), n, eph.cb ? eph.cb : qovr::BodyOf(veh), e);
  QoMMemFree(times, e);
  if (list) {
    const int32_t m = QoUtListNumEntries(list, e);
    for (int32_t i = 1; i <= m; ++i) {
      auto* r = static_cast<const QoTAsEclipseRec*>(QoUtListGetNthEntry(i, list, e));
      // Other states are dropped, so the grouping below sees only umbra and penumbra. The body
      // name is copied into the piece's string, so it outlives the deletion of the list.
      if (r && (r->state == QO_AS_UMBRA || r->state == QO_AS_PENUMBRA))
        out.push_back(
            {r->start, r->stop, r->body ? r->body : "Unknown", r->state == QO_AS_UMBRA, "", 0});
    }
    QoUtListDelete(list, e);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Piece& a, const Piece& b) { return a.start < b.start; });
  // eclipse events: P-U-P, P-U or U-P, else a single piece
  const size_t k = out.size();
  // 1 for umbra, 2 for penumbra, 0 past the end, so the grouping can look two pieces ahead without
  // a bounds check.
  const auto kind = [&](size_t i) { return i < k ? (out[i].umbra ? 1 : 2) : 0; };
  for (size_t i = 0; i < k;) {
    size_t len = 1;
    // The three-piece pattern is tried first; otherwise P-U-P would split into P-U and a lone P.
    // For penumbra 0-10, umbra 10-40 and penumbra 40-50, len is 3, total is 50, and all three
    // pieces get worst "Umbra".
    if (kind(i) == 2 && kind(i + 1) == 1 && kind(i + 2) == 2)
      len = 3;
    else if ((kind(i) == 2 && kind(i + 1) == 1) || (kind(i) == 1 && kind(i + 1) == 2))
      len = 2;
    double total = 0;
    for (size_t j = i; j < i + len; ++j) total += out[j].stop - out[j].start;
    for (size_t j = i; j < i + len; ++j) {
      // An event of more than one piece contains an umbra by construction, so its length alone
      // decides.
      out[j].worst = len > 1 || out[j].umbra ? "Umbra" : "Penumbra";
      out[j].total = total;
    }
    i += len;
  }
  return out;
}

// Offers all nine elements and no groups. Events are formed within each request interval
// separately, so the total duration of an eclipse that the interval cuts covers only the part
// inside.
QoWord EclipseData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) return DescribeDefs(kLighting, std::size(kLighting), nullptr, 0, err);
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!Usable(veh) || !rq->intervals || !rq->elements) return 0;
  QoTRpDataBuilder d(err);
  QoErr e = 0;
  QoUtListIterate(rq->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(rq->intervals, e))) {
    const std::vector<Piece> pieces = EclipsePieces(veh, iv);
    if (pieces.empty()) continue;
    QoTList* rows = d.Piece(iv->start, iv->stop);
    if (!rows) break;
    PieceRows(rows, rq, path, pieces, iv, err);
  }
  return d.Done();
}

// ---- intensity through each eclipse
bool IsMoon(const std::string& body) {
  // The length test keeps the index inside the literal. The cast is needed because tolower is
  // undefined for negative char values.
  if (body.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(body[i])) != "moon"[i]) return false;
  return true;
}

// Unlike the interval providers, this gives one answer piece per eclipse piece, with a row value
// for each report time inside it. The lunar form keeps only pieces whose body is the Moon.
QoWord SolarIntThrough(const char* service, bool lunar, const char* path, QoWord data, QoWord arg,
                       QoErr& err) {
  err = 0;
  const QoTRpDataRequest* rq = qorp::Req(arg);
  if (!rq) return 0;
  if (!rq->wantData) {
    if (!lunar) return DescribeDefs(kSolarInt, std::size(kSolarInt), nullptr, 0, err);
    // Leaves out "Obstruction", which would be the same for every lunar piece.
    const Def lun[] = {kSolarInt[0], kSolarInt[1], kSolarInt[2], kSolarInt[4]};
    return DescribeDefs(lun, std::size(lun), nullptr, 0, err);
  }
  Frame f;
  if (!qovr::OpenPath(service, path, data, arg, f) || !Usable(f.veh)) return 0;
  QoTVeEclipse* ec = qovr::EclipseRecord(path);
  if (!ec) return 0;
  QoTRpDataBuilder d(err);
  int32_t failed = 0, total = 0;
  QoErr e = 0;
  QoUtListIterate(rq->intervals, e);
  while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(rq->intervals, e))) {
    std::vector<Piece> pieces = EclipsePieces(f.veh, iv);
    // Filtered after grouping, which does no harm to the rows, since they use only the bounds,
    // body and umbra flag of a piece.
    if (lunar)
      pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                  [](const Piece& p) { return !IsMoon(p.body); }),
                   pieces.end());
    for (const Piece& p : pieces) {
      QoTUtInterval span{p.start, p.stop, 0, nullptr};
      // a piece the slice of rows a report is writing leaves out
      if (rq->step && !QoUtIntervalWindowHolds(&span, *rq->step)) continue;
      int32_t n = 0;
      QoErr te = 0;
      double* times = QoVeRptTimeList(&f.veh->path, &span, rq->step, &n, te);
      if (!times) continue;
      std::vector<double> intensity(static_cast<size_t>(n), 0.0);
      for (int32_t i = 0; i < n; ++i) {
        const double t = times[i];
        ++total;
        QoErr ce = 0;
        bool ok = true;
        // The stored lists settle full sunlight (100) and umbra (0) without computing the disc;
        // only the remaining times need PenumbraIntensity. The lunar form skips the lists and
        // computes every sample.
        if (!lunar && ec->lists[QO_VE_ECL_SUNLIGHT] &&
            QoUtIntervalListContains(t, ec->lists[QO_VE_ECL_SUNLIGHT], ce))
          intensity[i] = 100.0;
        else if (!lunar && ec->lists[QO_VE_ECL_UMBRA] &&
                 QoUtIntervalListContains(t, ec->lists[QO_VE_ECL_UMBRA], ce))
          intensity[i] = 0.0;
        else
          ok = qovr::PenumbraIntensity(f, ec, t, &intensity[i]);
        if (!ok) {
          ++failed;
          // The NaN also carries into Percent Shadow, as 100 minus NaN is NaN. The sample keeps
          // its place, so the rows stay aligned with the times.
          intensity[i] = std::nan("");
        }
      }
      QoTList* rows = d.Piece(p.start, p.stop);
      if (!rows) {
        // The times are still owned here and must be freed before leaving. The break ends this
        // interval's pieces only; the outer loop goes on.
        QoMMemFree(times, te);
        break;
      }
      QoErr ie = 0;
      const int32_t names = QoUtListNumEntries(rq->elements, ie);
      for (int32_t k = 1; k <= names; ++k) {
        auto* name = static_cast<const char*>(QoUtListGetNthEntry(k, rq->elements, ie));
        if (qorp::Is(name, "Obstruction") || qorp::Is(name, "Current Condition")) {
          const std::string text = qorp::Is(name, "Obstruction") ? p.body
                                   : p.umbra                     ? "Umbra"
                                                                 : "Penumbra";
          // Both texts are constant over an eclipse piece, so the same string is repeated for each
          // of the n times.
          qorp::TextRow(rows, name, std::vector<std::string>(static_cast<size_t>(n), text), err);
          continue;
        }
        QoTRpDataRow* r = QoRpDataRowNew(name, QO_RP_REAL, n, err);
        if (!r) break;
        auto* v = static_cast<double*>(r->values);
        // Intensity is a percentage, so 25 gives a Percent Shadow of 75.
        for (int32_t i = 0; i < n; ++i)
          v[i] = qorp::Is(name, "Time")             ? times[i]
                 : qorp::Is(name, "Intensity")      ? intensity[i]
                 : qorp::Is(name, "Percent Shadow") ? 100.0 - intensity[i]
                                                    : 0.0;
        QoUtListAddEntry(r, rows, ie);
      }
      QoMMemFree(times, te);
    }
  }
  qovr::WarnFailures(service, path, failed, total);
  return d.Done();
}

// The name passed on is the service that OpenPath receives and that the warning about failed
// samples is posted under.
QoWord EclipseSolarInt(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return SolarIntThrough("EclipseSolarInt", false, path, data, arg, err);
}
QoWord LunEclipseSolarInt(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return SolarIntThrough("LunEclipseSolarInt", true, path, data, arg, err);
}

}  // namespace

// Declared just ahead of its definition because QoVeRpt.h does not declare it.
const QoTMethod* QoVeRptLightMethods(int32_t* count);
const QoTMethod* QoVeRptLightMethods(int32_t* count) {
  // Static, so the returned pointer stays valid after the call. The names are the service messages
  // the handlers answer; count may be null.
  static const QoTMethod m[] = {{"LightingData", LightingData, 0},
                                {"EclipseData", EclipseData, 0},
                                {"EclipseSolarInt", EclipseSolarInt, 0},
                                {"LunEclipseSolarInt", LunEclipseSolarInt, 0}};
  if (count) *count = static_cast<int32_t>(std::size(m));
  return m;
}
