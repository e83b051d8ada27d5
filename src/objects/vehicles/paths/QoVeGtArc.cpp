/*
 * Loads, saves, propagates, compares, copies and frees the waypoint record behind the GreatArc
 * propagator row. Angles are degrees in the file and radians in the record, and waypoint times are
 * written as offsets from the first waypoint. Loading collects the keys and waypoint lines into a
 * QoTVeArc; propagation later turns that record into time, position and velocity arrays through
 * the route builder and installs them in the path. The turn records hang on raw pointers inside
 * the waypoints, so loading, copying and freeing have to look after them by hand. Registration at
 * the end ties the six functions to the row.
 */
#include "objects/vehicles/paths/QoVeGtArc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbParser.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "objects/vehicles/QoVeFileUtil.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "time/QoUtInterval.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// The index is the method number kept in the record, used both for reading and for writing, so the
// order must not change; CubicSpline sits at 3, the value of QO_VE_ARC_CUBIC_SPLINE.
constexpr const char* kMethods[] = {"DetTimeFromVelAcc", "DetTimeAccFromVel", "DetVelFromTime",
                                    "CubicSpline"};

QoErr NullArg(const char* source, int line, QoErr& err) {
  return QoVeBlockNullArg(source, line, err);
}

// One whole line (without its line end); false at the end of the file with nothing read.
bool ReadLine(FILE* s, std::string& line) {
  // The flag tells an empty line (true, empty text) from the end of the file (false). A carriage
  // return before the line end stays in the text, which is why the callers test for it.
  line.clear();
  int c;
  bool any = false;
  while ((c = std::getc(s)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  return any;
}

// Gives an empty word for a blank line. A carriage return ends the word too, so files with CR LF
// line ends compare the same as others.
std::string UpperFirstWord(const std::string& line) {
  size_t a = line.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  size_t b = line.find_first_of(" \t\r", a);
  std::string w = line.substr(a, b == std::string::npos ? std::string::npos : b - a);
  for (char& ch : w) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return w;
}

// Frees the turn records but leaves the waypoints in the vector; the caller clears or deletes the
// vector afterwards.
void FreeTurns(std::vector<QoTVeWaypoint>& wps) {
  QoErr e = 0;
  for (QoTVeWaypoint& w : wps) QoAsArcWaypointFreeTurns(&w, e);
}

// Speed and acceleration come from the waypoint that owns the turn point, as the file gives a turn
// point four values: time, latitude, longitude and altitude. The record belongs to the slot the
// caller stores it in.
QoTVeWaypoint* NewTurnPoint(const QoTVeWaypoint& owner, double time, double lat, double lon,
                            double alt, QoErr& err) {
  auto* p = static_cast<QoTVeWaypoint*>(QoMMemAlloc(1, sizeof(QoTVeWaypoint), err));
  if (!p) return nullptr;
  p->time = time;
  p->lat = lat;
  p->lon = lon;
  p->alt = alt;
  p->speed = owner.speed;
  p->accel = owner.accel;
  p->index = -1;
  return p;
}

// A null source gives null without an error, since a waypoint need not have turn points.
QoTVeWaypoint* CopyTurnPoint(const QoTVeWaypoint* src, QoErr& err) {
  if (!src) return nullptr;
  auto* p = static_cast<QoTVeWaypoint*>(QoMMemAlloc(1, sizeof(QoTVeWaypoint), err));
  if (!p) return nullptr;
  *p = *src;
  // The struct copy brought the source's own pointers along; clearing them keeps two records from
  // owning the same memory.
  p->turnEntry = p->turnCentre = p->turnExit = nullptr;
  return p;
}

// One waypoint line; false for a line that carries no value at all.
bool ParseWaypoint(const std::string& line, bool older, double base, QoTVeWaypoint& w, QoErr& err) {
  // Splits one line in the older form (latitude, longitude, altitude, speed, radius, turn mode) or
  // the newer one, which starts with a time offset and adds the acceleration. The number of values
  // read decides which fields count as given.
  w = QoTVeWaypoint{};
  w.index = -1;
  if (older) {
    double lat = 0, lon = 0, alt = 0, speed = 0, radius = 0;
    int code = 0;
    const int n = std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %d", &lat, &lon, &alt, &speed,
                              &radius, &code);
    // sscanf gives 0 when the first word is no number and EOF when nothing is left to convert;
    // both mean a line without values.
    if (n <= 0) return false;
    w.lat = lat * kDegToRad;
    w.lon = lon * kDegToRad;
    w.alt = alt;
    w.speed = speed;
    // The older form has no times, so each waypoint gets the base time here; QoVeArcLoad runs the
    // route builder once afterwards.
    w.time = base;
    // The radius is the fifth value. A line "40 -75 3000 200" gives n = 4, so the short-line flag
    // is 1 and radius and mode are 0; a fifth value sets the flag to 0.
    w.vehicleWord = n < 5 ? 1 : 0;
    w.turnRadius = n < 5 ? 0.0 : radius;
    w.turnMode = n < 6 ? 0 : code;
    return true;
  }
  double v[7] = {0, 0, 0, 0, 0, 0, 0};
  int code = 0;
  double tp[12] = {0};
  // The longest form has 20 values: eight for the waypoint itself and four for each of the three
  // turn points.
  const int n =
      std::sscanf(line.c_str(),
                  "%lf %lf %lf %lf %lf %lf %lf %d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf",
                  &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &code, &tp[0], &tp[1], &tp[2],
                  &tp[3], &tp[4], &tp[5], &tp[6], &tp[7], &tp[8], &tp[9], &tp[10], &tp[11]);
  if (n <= 0) return false;
  // Times in the file are offsets from the first waypoint. With a base of 3600 a line starting
  // with 600 gets time 4200.
  w.time = base + v[0];
  w.lat = v[1] * kDegToRad;
  w.lon = v[2] * kDegToRad;
  w.alt = v[3];
  w.speed = v[4];
  w.accel = v[5];
  // Here the radius is the seventh value: six values or fewer set the short-line flag, and
  // WriteWaypoint then writes the six-value form again.
  w.vehicleWord = n < 7 ? 1 : 0;
  w.turnRadius = n < 7 ? 0.0 : v[6];
  w.turnMode = n < 8 ? 0 : code;
  // Turn points are taken as a complete set. With 9 to 19 values the extra ones are ignored and
  // the three pointers stay null.
  if (n == 20) {
    QoTVeWaypoint** slots[3] = {&w.turnEntry, &w.turnCentre, &w.turnExit};
    // A failed allocation stops the loop with the remaining slots null. ReadWaypoints still stores
    // the waypoint, so the turn records made before the failure have an owner.
    for (int k = 0; k < 3 && !err; ++k)
      *slots[k] = NewTurnPoint(w, base + tp[4 * k], tp[4 * k + 1] * kDegToRad,
                               tp[4 * k + 2] * kDegToRad, tp[4 * k + 3], err);
  }
  return true;
}

// The first value of a waypoint read as it stands that is no finite number, or null.
const char* NotFinite(const QoTVeWaypoint& w) {
  // Needed because %lf also accepts texts such as "nan" and "inf". The names go into the message
  // that refuses the line.
  const struct {
    const char* name;
    double v;
  } kValues[] = {{"time", w.time},
                 {"latitude", w.lat},
                 {"longitude", w.lon},
                 {"altitude", w.alt},
                 {"speed", w.speed},
                 {"acceleration", w.accel},
                 {"turn radius", w.turnRadius}};
  for (const auto& k : kValues)
    if (!std::isfinite(k.v)) return k.name;
  // Speed and acceleration of a turn point are copies of the waypoint's, tested above, so time and
  // position are enough here.
  for (const QoTVeWaypoint* t : {w.turnEntry, w.turnCentre, w.turnExit})
    if (t && !(std::isfinite(t->time) && std::isfinite(t->lat) && std::isfinite(t->lon) &&
               std::isfinite(t->alt)))
      return "turn point";
  return nullptr;
}

// The waypoint lines after BEGIN Waypoints, up to the declared number. A line starting with
// END closes them early (true when it is END GreatArc, which ends the block too).
bool ReadWaypoints(FILE* s, QoTVeArc* r, int32_t declared, bool older, double base, QoErr& err) {
  // Drops the rest of the BEGIN Waypoints line, so the first line read is a waypoint line.
  QoVeSkipLine(s);
  // Clearing the vector would lose the turn records, so they go first; a waypoint section read
  // into a filled record replaces the old points.
  FreeTurns(r->waypoints);
  r->waypoints.clear();
  // The declared number comes from the file, so the memory taken in advance is capped; the vector
  // still grows past 10000 when that many lines follow.
  r->waypoints.reserve(static_cast<size_t>(std::min<int32_t>(declared, 10000)));
  bool endsBlock = false, refused = false;
  std::string line;
  // When the declared number is reached, the END Waypoints line is still on the stream; the main
  // loop of QoVeArcLoad meets it there.
  while (static_cast<int32_t>(r->waypoints.size()) < declared && !err) {
    // The position is taken before the line is read, so that messages name the place where the
    // line begins.
    const long at = std::ftell(s);
    if (!ReadLine(s, line)) break;
    if (line.empty() || line[0] == '#' || line[0] == '\r') continue;
    const std::string first = UpperFirstWord(line);
    if (first.empty() || first[0] == '#') continue;
    if (first == "END") {
      std::string rest = line.substr(line.find_first_not_of(" \t"));
      // Takes the word after END: "  END GreatArc" is first cut to "END GreatArc", then to "
      // GreatArc", which gives GREATARC.
      endsBlock = UpperFirstWord(rest.substr(3)) == "GREATARC";
      break;
    }
    QoTVeWaypoint w;
    if (!ParseWaypoint(line, older, base, w, err)) {
      QoUtMsgPost(
          QO_MSG_WARNING, 1, 0, 0, "QoVeArcOps", __LINE__,
          "%s: for object %s, a GreatArc waypoint line holds no values and was passed over: %s",
          QoDbStreamPlaceAt(s, at).c_str(), QoVeLoadContext().objectPath.c_str(), line.c_str());
      continue;
    }
    if (const char* field = NotFinite(w)) {
      const std::string text = QoDbStreamPlaceAt(s, at) + ": GreatArc waypoint: the " + field +
                               " is no finite number; the waypoint line is passed over";
      QoErr pe = 0;
      QoUtErrorPost(QO_VE_ERR_FILE, text.c_str(), 0, 0, pe);
      // A refused waypoint does not reach the vector, so nothing else would free its turn records.
      QoAsArcWaypointFreeTurns(&w, pe);
      refused = true;
      continue;
    }
    r->waypoints.push_back(w);
  }
  const auto got = static_cast<int32_t>(r->waypoints.size());
  if (got != declared)
    QoUtMsgPost(
        QO_MSG_WARNING, 1, 0, 0, "QoVeArcOps", __LINE__,
        "For object %s, the GreatArc block declares %d waypoints but holds %d; %d are used.",
        QoVeLoadContext().objectPath.c_str(), declared, got, got);
  // The count follows what was stored: with 5 declared and 4 usable lines before END it becomes 4.
  r->numWaypoints = got;
  // Set after the loop, because an error set inside it would end the reading at the first refused
  // line.
  if (refused && !err) err = QO_VE_ERR_FILE;
  return endsBlock;
}

void WriteWaypoint(FILE* s, const QoTVeWaypoint& w, double first) {
  // The short form gives back six values, so that loading the line sets the same flag again.
  if (w.vehicleWord) {
    std::fprintf(s, "        %16.12le %16.12le %16.12le %16.12le %16.12le %16.12le\n",
                 w.time - first, w.lat * kRadToDeg, w.lon * kRadToDeg, w.alt, w.speed, w.accel);
    return;
  }
  std::fprintf(s, "        %16.12le %16.12le %16.12le %16.12le %16.12le %16.12le %16.12le %d ",
               w.time - first, w.lat * kRadToDeg, w.lon * kRadToDeg, w.alt, w.speed, w.accel,
               w.turnRadius, w.turnMode);
  // The twelve turn values are written as a complete set or left out, matching the reader, which
  // takes them when a line holds exactly 20 values.
  if (w.turnEntry && w.turnCentre && w.turnExit) {
    const QoTVeWaypoint* tp[3] = {w.turnEntry, w.turnCentre, w.turnExit};
    for (int k = 0; k < 3; ++k)
      std::fprintf(
          s, k < 2 ? "%16.12le %16.12le %16.12le %16.12le " : "%16.12le %16.12le %16.12le %16.12le",
          tp[k]->time - first, tp[k]->lat * kRadToDeg, tp[k]->lon * kRadToDeg, tp[k]->alt);
  }
  std::fprintf(s, "\n");
}

}  // namespace

void QoVeFreeGreatArcData(void* record, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTVeArc*>(record);
  if (!r) return;
  // Deleting the record frees the vector but not the memory its waypoints point to, so the turn
  // records go first.
  FreeTurns(r->waypoints);
  delete r;
}

// Reads keys until END GreatArc or the end of the file, into the given record or a new one. The
// order of keys matters: Method, TimeOfFirstWaypoint and NumberOfWaypoints take effect on the
// waypoint lines when they stand before BEGIN Waypoints. A new record is handed over at once, so
// the caller holds it even when the load then fails.
QoErr QoVeArcLoad(FILE* s, void** record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeLoad", __LINE__, err);
  auto* r = static_cast<QoTVeArc*>(*record);
  if (!r) {
    r = new (std::nothrow) QoTVeArc();
    if (!r) return err = 13;
    *record = r;
  }
  r->numWaypoints = 0;
  r->method = QO_AS_ROUTE_TIME_ACC_FROM_VEL;
  double base = 0.0;
  // The form counts as older until a Method key is met; readOlder keeps what held when the
  // waypoints were read.
  bool older = true, readOlder = false, ended = false;
  QoErr refused = 0;  // a value said with its place: the block is read on, the file told of it
  for (;;) {
    std::string w = QoVeReadUpperWord(s);
    if (w.empty()) break;
    if (w[0] == '#') {
      QoVeSkipLine(s);
      continue;
    }
    if (w == "END") {
      if (QoVeBlockEnds(s, w, {"GREATARC"})) break;
      continue;
    }
    if (w == "METHOD") {
      const std::string m = QoVeReadUpperWord(s);
      for (int32_t k = 0; k < 4; ++k) {
        std::string name = kMethods[k];
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // An unknown method name leaves the default set above.
        if (m == name) r->method = k;
      }
      older = false;
    } else if (w == "TIMEOFFIRSTWAYPOINT") {
      bool isDate = true;
      std::string t = QoVeReadDateLine(s, "TIMEOFFIRSTWAYPOINT", isDate);
      // The text is kept even when it is no date; the refusal is reported once the block has been
      // read to its end.
      if (!isDate) refused = QO_VE_ERR_FILE;
      QoVeCutText(t, 30, "TimeOfFirstWaypoint");
      r->timeOfFirstWaypoint = t;
      r->hasTimeText = true;
      QoErr e = 0;
      const double v = QoVeDateToEpSec(t, e);
      // A text that cannot be converted leaves the base at 0.
      if (!e) base = v;
    } else if (w == "ARCGRANULARITY") {
      // Preset in degrees with the value the record holds; a refused number leaves the record as
      // it was.
      double g = r->arcGranularity * kRadToDeg;
      if (QoVeReadNumber(s, "ARCGRANULARITY", g))
        r->arcGranularity = g * kDegToRad;
      else
        refused = QO_VE_ERR_FILE;
    } else if (w == "NUMBEROFWAYPOINTS") {
      if (!QoVeReadWhole(s, "NUMBEROFWAYPOINTS", r->numWaypoints)) refused = QO_VE_ERR_FILE;
    } else if (w == "BEGIN") {
      if (QoVeReadUpperWord(s) == "WAYPOINTS" && r->numWaypoints > 0) {
        readOlder = older;
        QoErr we = 0;
        ended = ReadWaypoints(s, r, r->numWaypoints, older, base, we);
        // a waypoint refused with its place leaves the block to be read on
        if (we == QO_VE_ERR_FILE)
          refused = we;
        else
          err = we;
        // When END GreatArc was already met among the waypoint lines, reading on would run into
        // the block that follows.
        if (ended || err) break;
      }
    }
  }
  if (r->numWaypoints < 0) r->numWaypoints = 0;
  // Covers a block that declares waypoints but has no section for them: 5 declared and none read
  // gives 0.
  if (static_cast<size_t>(r->numWaypoints) > r->waypoints.size())
    r->numWaypoints = static_cast<int32_t>(r->waypoints.size());
  // Without a time key the text becomes the date of epoch second 0, which agrees with the base of
  // 0 used for the waypoints.
  if (!r->hasTimeText) {
    QoErr e = 0;
    r->timeOfFirstWaypoint = QoVeEpSecToDate(0.0, e);
    r->hasTimeText = !e;
  }
  if (!err && readOlder && r->numWaypoints >= 2) {
    // the older form carries no derived values: the builder fills them in once
    QoErr e = 0;
    // The load call carries no vehicle path, so the default central body is used.
    QoTAsCentBody* cb = QoAsCbGetDefault(e);
    double *t = nullptr, *p = nullptr, *v = nullptr;
    int32_t n = 0;
    if (cb)
      QoAsArcBuildRoute(cb, r->waypoints.data(), r->numWaypoints, r->method, &t, &p, &v,
                        r->arcGranularity, base, &n, e);
    QoErr fe = 0;
    // Only the changes made to the waypoints are wanted here; the ephemeris arrays are thrown
    // away, and QoVeArcPropagate builds its own. An error of the builder does not fail the load.
    for (double* a : {t, p, v})
      if (a) QoMMemFree(a, fe);
  }
  if (!err) err = refused;
  return err;
}

QoErr QoVeArcSave(FILE* s, const void* record, QoErr& err) {
  err = 0;
  if (!s || !record) return NullArg("QoVeSave", __LINE__, err);
  if (QoVeSaveContext().reducedSave) return err;
  auto* r = static_cast<const QoTVeArc*>(record);
  // Comes before the waypoints because QoVeArcLoad takes a Method key as the sign of the newer
  // line form.
  if (r->method >= 0 && r->method <= 3)
    std::fprintf(s, "        Method              %s\n\n", kMethods[r->method]);
  if (r->hasTimeText)
    std::fprintf(s, "        TimeOfFirstWaypoint %s\n\n", r->timeOfFirstWaypoint.c_str());
  std::fprintf(s, "        ArcGranularity      %16.12le\n", r->arcGranularity * kRadToDeg);
  std::fprintf(s, "        NumberOfWaypoints   %d\n", r->numWaypoints);
  std::fprintf(s, "\n        BEGIN Waypoints\n\n");
  // The smaller of the count and the vector's size is used; a negative count is raised to 0 before
  // the cast, which would otherwise make it huge.
  const size_t n = std::min(r->waypoints.size(), static_cast<size_t>(std::max(r->numWaypoints, 0)));
  // Makes the first line start at 0: times 3600 and 4200 are written as 0 and 600.
  const double first = n ? r->waypoints[0].time : 0.0;
  for (size_t k = 0; k < n; ++k) WriteWaypoint(s, r->waypoints[k], first);
  std::fprintf(s, "\n        END Waypoints\n");
  // The stream's error flag stays set after a failed write, so one test at the end covers the
  // lines above.
  if (std::ferror(s)) err = QO_VE_ERR_FILE;
  return err;
}

void QoVeArcPropagate(QoTVePath* path, const QoTUtInterval*, QoErr& err) {
  err = 0;
  if (!path) return void(NullArg("QoVeArcOps", __LINE__, err));
  if (path->kind != QO_VE_PATH_ROUTE) {
    err = QO_VE_ERR_PATH_KIND;
    QoErr e;
    QoUtErrorPost(err, "QoVeArcOps", __LINE__, 0, e);
    return;
  }
  if (!path->propData) return void(NullArg("QoVeArcOps", __LINE__, err));
  auto* r = static_cast<QoTVeArc*>(path->propData);
  const int32_t count = std::min(r->numWaypoints, static_cast<int32_t>(r->waypoints.size()));
  // a route needs two waypoints; with fewer the old ephemeris stays
  if (count < 2) return;
  const double t0 = QoVeDateToEpSec(r->timeOfFirstWaypoint, err);
  if (err) return;
  double *t = nullptr, *p = nullptr, *v = nullptr;
  int32_t n = 0;
  QoAsArcBuildRoute(path->ephem.cb, r->waypoints.data(), count, r->method, &t, &p, &v,
                    r->arcGranularity, t0, &n, err);
  // Whatever arrays the builder did return are freed, and the path still holds its old ephemeris
  // because nothing of it has been touched yet.
  if (err || n <= 0 || !t) {
    QoErr fe = 0;
    for (double* a : {t, p, v})
      if (a) QoMMemFree(a, fe);
    if (!err) err = QO_VE_ERR_NO_POINTS;
    return;
  }
  QoTVeEphem& ep = path->ephem;
  // Saved across the free and the install, then put back, so the path keeps its access index.
  const int32_t access = ep.accessIndex;
  QoErr e = 0;
  QoVePathFreeEphem(&ep, e);
  // The new arrays pass to the path here and are not freed in this function; t is still read below
  // for the interval.
  QoVePathInstallEphem(path, n, t, p, v, e);
  ep.accessIndex = access;
  // The whole route is shown as one closed interval. Errors from here on stay in the local e, as
  // the new ephemeris is already in place.
  ep.displayIntervals = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  if (auto* iv = ep.displayIntervals ? QoMMemNew<QoTUtInterval>(e) : nullptr) {
    iv->start = t[0];
    iv->stop = t[n - 1];
    iv->kind = QO_INTERVAL_CLOSED;
    QoUtListAddEntry(iv, ep.displayIntervals, e);
  }
}

int QoVeArcCompare(const void* a, const void* b) {
  if (!a || !b) return 0;
  auto* x = static_cast<const QoTVeArc*>(a);
  auto* y = static_cast<const QoTVeArc*>(b);
  if (!x->hasTimeText || !y->hasTimeText) return 1;
  // The instants are compared when both texts convert, so two spellings of one date are equal.
  QoErr ea = 0, eb = 0;
  const double ta = QoVeDateToEpSec(x->timeOfFirstWaypoint, ea);
  const double tb = QoVeDateToEpSec(y->timeOfFirstWaypoint, eb);
  if (!ea && !eb) return ta < tb ? -1 : ta > tb ? 1 : 0;
  // a text that is no date: the texts' own order
  const int c = std::strcmp(x->timeOfFirstWaypoint.c_str(), y->timeOfFirstWaypoint.c_str());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void QoVeArcCopy(const void* record, void** copy, QoErr& err) {
  err = 0;
  if (!record || !copy) return void(NullArg("QoVeArcOps", __LINE__, err));
  auto* src = static_cast<const QoTVeArc*>(record);
  auto* c = new (std::nothrow) QoTVeArc(*src);
  if (!c) return void(err = 13);
  // The record copy shares the source's turn pointers until this loop replaces them. The loop runs
  // to its end even after a failed allocation, because the remaining waypoints must lose the
  // shared pointers before the copy is freed; otherwise the source's turn records would be freed
  // with it.
  for (QoTVeWaypoint& w : c->waypoints) {
    const QoTVeWaypoint* from[3] = {w.turnEntry, w.turnCentre, w.turnExit};
    w.turnEntry = w.turnCentre = w.turnExit = nullptr;
    if (!err) w.turnEntry = CopyTurnPoint(from[0], err);
    if (!err) w.turnCentre = CopyTurnPoint(from[1], err);
    if (!err) w.turnExit = CopyTurnPoint(from[2], err);
  }
  if (err) {
    QoErr fe;
    QoVeFreeGreatArcData(c, fe);
    return;
  }
  *copy = c;
}

void QoVeRegisterGtArcRow(QoErr& err) {
  // The path kind given here is the one QoVeArcPropagate insists on.
  QoVeRegisterPropagator("GreatArc", QO_VE_PATH_ROUTE,
                         {QoVeArcLoad, QoVeArcSave, QoVeArcPropagate, QoVeFreeGreatArcData,
                          QoVeArcCompare, QoVeArcCopy},
                         err);
}
