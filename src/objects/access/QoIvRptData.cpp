// Access Data: one line per access interval with its reasons, pass numbers and positions.
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "objects/access/QoIv.h"
#include "objects/access/QoIvRpt.h"
#include "objects/access/QoIvRptUtil.h"
#include "reports/QoRpDataBuild.h"
#include "time/QoUtInterval.h"

using namespace qoivrpt;

namespace {

// Reports one line per access window inside each requested interval: times, pass numbers, names,
// parents, geodetic end positions and the reason the window opens or closes. Windows are first cut
// to the request, then the requested elements are walked by name and each fills a row with one
// value per window. Positions are worked out together on first use and shared by the position
// columns. The reason is found by matching a window's edge against the stages and constraint
// intervals that the access record holds.
constexpr Def kElems[] = {
    {"Access Number", "Access", 0, 32, QO_RP_INTEGER, kNone, 16},
    {"Start Time", nullptr, 0, 0, QO_RP_REAL, kDate, 48},
    {"Stop Time", nullptr, 0, 0, QO_RP_REAL, kDate, 80},
    {"Duration", nullptr, 0, 223, QO_RP_REAL, kDuration, 16},
    {"From Pass Number", "From Pass", 0, 0, QO_RP_TEXT, kNone, 16},
    {"To Pass Number", "To Pass", 0, 0, QO_RP_TEXT, kNone, 16},
    {"From Start Lat", nullptr, 0, 0, QO_RP_REAL, kLat, 16},
    {"From Start Lon", nullptr, 0, 0, QO_RP_REAL, kLon, 16},
    {"From Start Alt", nullptr, 0, 0, QO_RP_REAL, kDist, 16},
    {"From Stop Lat", nullptr, 0, 0, QO_RP_REAL, kLat, 16},
    {"From Stop Lon", nullptr, 0, 0, QO_RP_REAL, kLon, 16},
    {"From Stop Alt", nullptr, 0, 0, QO_RP_REAL, kDist, 16},
    {"To Start Lat", nullptr, 0, 0, QO_RP_REAL, kLat, 16},
    {"To Start Lon", nullptr, 0, 0, QO_RP_REAL, kLon, 16},
    {"To Start Alt", nullptr, 0, 0, QO_RP_REAL, kDist, 16},
    {"To Stop Lat", nullptr, 0, 0, QO_RP_REAL, kLat, 16},
    {"To Stop Lon", nullptr, 0, 0, QO_RP_REAL, kLon, 16},
    {"To Stop Alt", nullptr, 0, 0, QO_RP_REAL, kDist, 16},
    {"Start Constraint", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
    {"Stop Constraint", nullptr, 0, 0, QO_RP_TEXT, kNone, 16},
    {"From Pass Number End", "From Pass End", 0, 0, QO_RP_TEXT, kNone, 16},
    {"To Pass Number End", "To Pass End", 0, 0, QO_RP_TEXT, kNone, 16},
    {"To Object", "To Object", 0, 0, QO_RP_TEXT, kNone, 16},
    {"From Object", "From Object", 0, 0, QO_RP_TEXT, kNone, 16},
    {"To Parent", "To Parent", 0, 0, QO_RP_TEXT, kNone, 16},
    {"From Parent", "From Parent", 0, 0, QO_RP_TEXT, kNone, 16},
    {"From Precision Pass Number", "From Precision Pass", 0, 0, QO_RP_NUMBER_TEXT, kNone, 16},
    {"To Precision Pass Number", "To Precision Pass", 0, 0, QO_RP_NUMBER_TEXT, kNone, 16},
    {"From Precision Pass Number End", "From Precision Pass End", 0, 0, QO_RP_NUMBER_TEXT, kNone,
     16},
    {"To Precision Pass Number End", "To Precision Pass End", 0, 0, QO_RP_NUMBER_TEXT, kNone, 16},
};

// One side of the access. It lives for a single request, and so does its posted flag.
struct End {
  std::string path;
  // Null when the object gives no central body; its positions are then left at zero.
  QoTAsCentBody* body = nullptr;
  bool posted = false;  // a missing position is told once per request
};

// Latitude, longitude, altitude of the end at t; zeros when it gives no position.
void Geodetic(End& end, double t, double* lla) {
  // Zeroed first so that the early return below leaves defined values.
  lla[0] = lla[1] = lla[2] = 0.0;
  QoErr e = 0;
  auto* p = reinterpret_cast<const double*>(
      ExecFirst(end.path.c_str(), QO_UPLOCAL, "ECFPosition", reinterpret_cast<QoWord>(&t), e));
  // A missing body counts as a missing position, because the conversion needs both.
  if (!p || !end.body) {
    if (!end.posted) {
      end.posted = true;
      QoUtErrorPost(2000, __FILE__, __LINE__, end.path.c_str(),
                    "gives no Earth-fixed position; its positions are left 0");
    }
    return;
  }
  QoAsCb1PtCartToLLA(end.body, p, nullptr, lla, nullptr, e);
  // A failed conversion may have written part of the result, so it is cleared; no message is
  // posted for this case.
  if (e) lla[0] = lla[1] = lla[2] = 0.0;
}

// "From Parent ship1/sensor2", or "No Parent" for a direct child of the scenario.
std::string ParentText(const std::string& path, const std::string& root, const char* prefix) {
  std::vector<std::string> names;
  std::string cur = path;
  // Bounds the climb at 64 levels, so a parent chain that does not end cannot hang the report.
  for (int guard = 0; guard < 64; ++guard) {
    // The parent lookup takes a writable buffer, so it gets a terminated copy of the path.
    std::vector<char> buf(cur.begin(), cur.end());
    buf.push_back('\0');
    QoErr e = 0;
    char* parent = QoUtGetParentPath(buf.data(), e);
    if (!parent) break;
    const std::string p = parent;
    QoMMemFree(parent, e);
    // Stops at the root, or at a path no longer than the root's, so the scenario is not listed as
    // a parent. With an empty root the climb goes on until no parent is returned.
    if (p == root || p.size() <= root.size()) break;
    e = 0;
    const char* n = QoUtGetInstName(p.c_str(), e);
    // The climb runs from the inside out; inserting at the front puts the outermost parent first.
    names.insert(names.begin(), n ? n : "");
    cur = p;
  }
  if (names.empty()) return "No Parent";
  std::string out = std::string(prefix) + " " + names[0];
  for (size_t i = 1; i < names.size(); ++i) out += "/" + names[i];
  return out;
}

// The object system answers names in buffers of its own: copy at once.
std::string Text(const char* t) { return t ? t : ""; }

// Class Ship and name ship1 with prefix From give "From Ship ship1". Both names are copied before
// they are joined, since the second lookup may reuse the first one's buffer.
std::string ObjectText(const std::string& path, const char* prefix) {
  QoErr e = 0;
  const std::string cls = Text(QoUtGetClassName(path.c_str(), e));
  const std::string name = Text(QoUtGetInstName(path.c_str(), e));
  return std::string(prefix) + " " + cls + " " + name;
}

// The owner of a constraint as the reason shows it.
std::string Reason(const QoTIvConstraint* c) {
  QoErr e = 0;
  // A constraint without an owner gives an empty reason.
  char* owner = c->ownData ? QoUtGetInstPath(c->ownData, e) : nullptr;
  std::string out;
  if (owner) {
    const std::string cls = Text(QoUtGetClassName(owner, e));
    const std::string name = Text(QoUtGetInstName(owner, e));
    const std::string what = Text(c->name);
    // A sensor's name says little alone, so its parent goes in front: "ship1 sensor2 - Range"
    // against "ship1 - Range" for another class.
    if (cls == "Sensor")
      out = Text(QoUtGetParentName(owner, e)) + " " + name + " - " + what;
    else
      out = name + " - " + what;
  }
  QoMMemFree(owner, e);
  return out;
}

// Needs a non-null list and an index inside it; callers check both first.
const QoTUtInterval* Iv(const QoTList* l, int32_t i) {
  return static_cast<const QoTUtInterval*>(l->entries[i]);
}

// Why the access opens (start) or closes at t.
std::string Limit(const QoTIvAccess* acc, const QoTUtInterval& req, double t, bool start) {
  // The two tolerances trade places between start and stop. An edge 0.0005 away from the request's
  // bound counts as user bounded at the stop but not at the start.
  const double userTol = start ? 1e-6 : 0.001, availTol = start ? 0.001 : 1e-6;
  if (std::fabs(t - (start ? req.start : req.stop)) < userTol) return "User Bounded Time";
  // Placed after the first test, which needs no access record.
  if (!acc) return std::string();
  for (int32_t i = 0; acc->considered && i < acc->considered->count; ++i) {
    const QoTUtInterval* c = Iv(acc->considered, i);
    if (std::fabs((start ? c->start : c->stop) - t) < availTol) return "Object Availability Time";
  }
  // The first stage whose output has an edge at t decides; later stages are not looked at.
  for (int32_t s = 0; acc->stages && s < acc->stages->count; ++s) {
    auto* st = static_cast<const QoTIvStage*>(acc->stages->entries[s]);
    int32_t match = -1;
    for (int32_t k = 0; st->output && k < st->output->count && match < 0; ++k)
      if (std::fabs((start ? Iv(st->output, k)->start : Iv(st->output, k)->stop) - t) < 1e-6)
        match = k;
    if (match < 0) continue;
    // When the stage's tables are incomplete, the end of its last output interval is put down to
    // the data running out rather than to a constraint.
    if (!start && st->tablesIncomplete && match == st->output->count - 1)
      return "Object Availability Time";
    // Constraints are tried in list order, and the first with an interval edge within 1e-6 of t
    // names the reason.
    for (int32_t j = 0; st->constraints && j < st->constraints->count; ++j) {
      auto* c = static_cast<const QoTIvConstraint*>(st->constraints->entries[j]);
      for (int32_t k = 0; c->intervals && k < c->intervals->count; ++k)
        if (std::fabs((start ? Iv(c->intervals, k)->start : Iv(c->intervals, k)->stop) - t) < 1e-6)
          return Reason(c);
    }
    // The stage matched but none of its constraints has an edge there, so the reason stays
    // unknown.
    return std::string();
  }
  return std::string();
}

// Splits a position element's name into side, window end and coordinate.
struct GeoCol {
  const char* name;
  bool from, start;
  // 0 latitude, 1 longitude, 2 altitude, the order in which Geodetic writes them.
  int k;
};
constexpr GeoCol kGeo[] = {
    {"From Start Lat", true, true, 0}, {"From Start Lon", true, true, 1},
    {"From Start Alt", true, true, 2}, {"From Stop Lat", true, false, 0},
    {"From Stop Lon", true, false, 1}, {"From Stop Alt", true, false, 2},
    {"To Start Lat", false, true, 0},  {"To Start Lon", false, true, 1},
    {"To Start Alt", false, true, 2},  {"To Stop Lat", false, false, 0},
    {"To Stop Lon", false, false, 1},  {"To Stop Alt", false, false, 2},
};

}  // namespace

QoWord QoIvInviewData(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* rq = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!rq) return 0;
  if (!rq->wantData) return Describe(kElems, std::size(kElems), {}, err);
  auto* acc = reinterpret_cast<const QoTIvAccess*>(data);
  QoTList* times = AccessTimes(path, QO_LOCAL);
  const Pair pair = ResolvePair(acc, QoRpSecondPath(rq->second));
  if (!times || !pair.ok || !rq->intervals || !rq->elements) return Message("No Access Found", err);
  QoErr e = 0;
  std::string root;
  // Used to stop the parent climb; it stays empty if no RootPath is answered.
  if (char* r = reinterpret_cast<char*>(ExecFirst(path, QO_UPLOCAL, "RootPath", 0, e))) {
    root = r;
    QoMMemFree(r, e);
  }
  End from{pair.from}, to{pair.to};
  e = 0;
  from.body = reinterpret_cast<QoTAsCentBody*>(
      ExecFirst(from.path.c_str(), QO_UPLOCAL, "CentralBody", 0, e));
  e = 0;
  to.body =
      reinterpret_cast<QoTAsCentBody*>(ExecFirst(to.path.c_str(), QO_UPLOCAL, "CentralBody", 0, e));
  QoTRpDataBuilder d(err);
  for (int32_t r = 0; r < rq->intervals->count; ++r) {
    const QoTUtInterval* R = Iv(rq->intervals, r);
    QoTList* w = PiecesOf(R, times, e);
    const int32_t n = w ? w->count : 0;
    // An interval without access adds no piece, so if this holds for the whole request the message
    // at the end is returned.
    if (n == 0) {
      DeleteList(w);
      continue;
    }
    QoTList* rows = d.Piece(R->start, R->stop);
    // Ends the loop but still returns what was gathered before.
    if (!rows) {
      DeleteList(w);
      break;
    }
    std::vector<std::vector<double>> geo;  // per window: from start, from stop, to start, to stop
    auto geodetic = [&](int32_t i, bool isFrom, bool start, int k) {
      // Filled by the first position element, so a request without one makes no position calls. n
      // is above zero here, so the table is not empty afterwards and is not built again for this
      // interval.
      if (geo.empty()) {
        geo.assign(n, std::vector<double>(12, 0.0));
        for (int32_t j = 0; j < n; ++j) {
          Geodetic(from, Iv(w, j)->start, &geo[j][0]);
          Geodetic(from, Iv(w, j)->stop, &geo[j][3]);
          Geodetic(to, Iv(w, j)->start, &geo[j][6]);
          Geodetic(to, Iv(w, j)->stop, &geo[j][9]);
        }
      }
      // To Stop Lon, for example, is 6 + 3 + 1 = 10.
      return geo[i][(isFrom ? 0 : 6) + (start ? 0 : 3) + k];
    };
    // The list carries its own cursor, so it is rewound for each interval, and code inside the
    // loop must not iterate the same list.
    QoUtListIterate(rq->elements, e);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(rq->elements, e))) {
      if (Is(name, "Access Number")) {
        // Numbers start again at 1 in each requested interval; they count the windows listed
        // there, not those of the whole access.
        if (int32_t* v = IntRow(rows, name, n, err))
          for (int32_t i = 0; i < n; ++i) v[i] = i + 1;
        continue;
      }
      std::vector<std::string> texts;
      // Calls fn once per window and writes the results as one text row; the pass, name and parent
      // columns go through it.
      auto text = [&](auto fn) {
        texts.resize(n);
        for (int32_t i = 0; i < n; ++i) texts[i] = fn(*Iv(w, i));
        TextRow(rows, name, texts, err);
      };
      auto pass = [&](const std::string& p, bool start) {
        text([&](const QoTUtInterval& iv) {
          return PassText(p.c_str(), start ? iv.start : iv.stop);
        });
      };
      // Gives six decimals, so 12.5 becomes "12.500000". Where no precision pass is available the
      // text is N/A instead of a zero that could pass for a value.
      auto precision = [&](const std::string& p, bool start) {
        text([&](const QoTUtInterval& iv) {
          double v = 0;
          return PassDecimal(p.c_str(), start ? iv.start : iv.stop, &v) ? Format("%lf", v)
                                                                        : std::string("N/A");
        });
      };
      if (Is(name, "From Pass Number"))
        pass(from.path, true);
      else if (Is(name, "To Pass Number"))
        pass(to.path, true);
      else if (Is(name, "From Pass Number End"))
        pass(from.path, false);
      else if (Is(name, "To Pass Number End"))
        pass(to.path, false);
      else if (Is(name, "From Precision Pass Number"))
        precision(from.path, true);
      else if (Is(name, "To Precision Pass Number"))
        precision(to.path, true);
      else if (Is(name, "From Precision Pass Number End"))
        precision(from.path, false);
      else if (Is(name, "To Precision Pass Number End"))
        precision(to.path, false);
      else if (Is(name, "From Object"))
        text([&](const QoTUtInterval&) { return ObjectText(from.path, "From"); });
      else if (Is(name, "To Object"))
        text([&](const QoTUtInterval&) { return ObjectText(to.path, "To"); });
      else if (Is(name, "From Parent"))
        text([&](const QoTUtInterval&) { return ParentText(from.path, root, "From Parent"); });
      else if (Is(name, "To Parent"))
        text([&](const QoTUtInterval&) { return ParentText(to.path, root, "To Parent"); });
      else if (Is(name, "Start Constraint") || Is(name, "Stop Constraint")) {
        const bool start = Is(name, "Start Constraint");
        // An unknown reason stays a null text.
        std::vector<std::string> reasons(n);
        // Compared with the whole requested interval R, because the windows are already cut: an
        // edge made by the cut is then reported as user bounded.
        for (int32_t i = 0; i < n; ++i)
          reasons[i] = Limit(acc, *R, start ? Iv(w, i)->start : Iv(w, i)->stop, start);
        qorp::TextRow(rows, name, reasons, err, true);
      } else {
        QoTRpDataRow* row = nullptr;
        double* v = RealRow(rows, name, n, err, &row);
        if (!v) continue;
        for (int32_t i = 0; i < n; ++i) {
          const QoTUtInterval* x = Iv(w, i);
          if (Is(name, "Start Time"))
            v[i] = x->start;
          else if (Is(name, "Stop Time"))
            v[i] = x->stop;
          else if (Is(name, "Duration")) {
            v[i] = x->stop - x->start;
            // Marks durations of windows that reach a request bound, since the access itself may
            // run on beyond it.
            if (x->start == R->start || x->stop == R->stop) AddClipped(row, i, err);
          } else {
            // The table turns the name into the side, end and coordinate to read. A name not
            // listed there leaves the row's value untouched.
            for (const GeoCol& g : kGeo)
              if (Is(name, g.name)) v[i] = geodetic(i, g.from, g.start, g.k);
          }
        }
      }
    }
    // The rows hold their own values by now, so the windows can be released before the next
    // interval.
    DeleteList(w);
  }
  const QoWord answer = d.Done();
  return answer ? answer : Message("No Access Found", err);
}
