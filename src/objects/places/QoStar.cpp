// The star object: a catalogue direction with proper motion and annual parallax, its file
// (".st"), its access state table and its two report data providers.
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsJTfmMtx.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "graphics/QoGxSeg.h"
#include "math/QoUtVector.h"
#include "objects/places/QoPl.h"
#include "objects/places/QoPlRead.h"
#include "reports/QoRpData.h"
#include "time/QoUtDate.h"
#include "time/QoUtInterval.h"

using namespace qopl;

namespace {

// Turns a star's catalogue place into a direction at a given time, and loads, saves and reports
// the star. QoStDirection does the astronomy. The position messages scale its unit vector to a
// fixed distance, and DynStateData wraps it in a one-sample table, which Report requests by
// message and turns into rows. Angles are radians in the record and degrees or arcseconds in the
// file, so loading and saving must convert in opposite ways. The position answers and the path of
// the star being loaded are kept in statics shared by all stars.
constexpr char kSource[] = "QoStar";
constexpr char kLoadSrc[] = "QoStLoad";
constexpr char kSaveSrc[] = "QoStSave";
// Loading multiplies by the first pair and saving by the second. Each is the inverse of its
// partner, and changing one alone would make a star drift with every load and save.
constexpr double kDeg = 0.017453292519943295;
constexpr double kArcsec = 4.8481368110953e-6;
constexpr double kToDeg = 57.29577951308232;
constexpr double kToArcsec = 206264.80624709892;

// The inertial answer holds a position alone, while the fixed one has room for a velocity after
// it.
double gEci[3];
double gEcf[6];
// SubObjects receives the load request as its data word, which leaves no parameter for the path,
// so QoStLoad stores it here before parsing starts.
std::string gPath;  // the star being loaded

const char* const kSuffixes[] = {".st", nullptr};

QoWord Post(QoErr code, const char* source, int line, QoErr& err) {
  QoErr e;
  QoUtErrorPost(code, source, line, 0, e);
  err = code;
  return 0;
}

QoWord StNew(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  auto* st = QoMMemNew<QoTStar>(err);
  if (!st) return 0;
  st->epoch = QO_ST_EPOCH_2000;
  st->markerColor = QoGxNextDefaultColor();
  // The polygon starts in the marker's colour, the same rule that Attributes applies when a file
  // gives a marker colour.
  st->polygonColor = st->markerColor;
  st->markerStyle = 2;
  return reinterpret_cast<QoWord>(st);
}

QoWord StUnload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  if (!path || !st) return err = QO_ST_ERR_NULL, 0;
  QoErr e = 0;
  // The graphics are removed by message while the record still exists, and a failure there does
  // not stop the release of the record.
  if (st->gfx) ExecFirst(path, QO_LOCAL, "RemoveGfx", 0, e);
  QoMMemFree(st, err);
  return 0;
}

QoWord Suffixes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(kSuffixes);
}

// Nothing has to move: the catalogue epoch is compared with a Julian date in QoStDirection, not
// with seconds from the scenario epoch.
QoWord EpochUpdate(const char*, QoWord, QoWord, QoErr& err) { return err = 0, 0; }

// The unit vector in the inertial axes of the default body.
bool InertialUnit(QoWord data, QoWord arg, double* u, QoTAsCentBody** body, QoErr& err) {
  // False means a missing record or time, with u and body not set. An error from QoStDirection
  // still returns true and stays in err, so a caller has to look at both.
  err = 0;
  QoTStar* st = QoStRec(data);
  auto* t = reinterpret_cast<const double*>(arg);
  if (!st || !t) return Post(QO_ST_ERR_NULL, kSource, __LINE__, err), false;
  QoErr e = 0;
  *body = QoAsCbGetDefault(e);
  double c[3];
  QoStDirection(st, *body, *t, c, err);
  // The catalogue direction is in J2000 axes. The transposed base transform turns it into the
  // body's own inertial axes, as QoPlApparentState does with the body's velocity.
  QoUtMatTransVecMult(c, (*body)->BaseTransform, u, e);
  return true;
}

QoWord ECIPosition(const char*, QoWord data, QoWord arg, QoErr& err) {
  double u[3];
  QoTAsCentBody* body = nullptr;
  if (!InertialUnit(data, arg, u, &body, err)) return 0;
  // A star has a direction but no distance in its record, so the unit vector is stretched to one
  // constant length to serve as a position.
  for (int k = 0; k < 3; ++k) gEci[k] = QO_ST_DISTANCE * u[k];
  return reinterpret_cast<QoWord>(gEci);
}

QoWord ECFPosition(const char*, QoWord data, QoWord arg, QoErr& err) {
  double u[3];
  QoTAsCentBody* body = nullptr;
  if (!InertialUnit(data, arg, u, &body, err)) return 0;
  const double zero[3] = {0, 0, 0};
  double f[3], v[3];
  QoErr e = 0;
  // The star is given zero inertial velocity, so the velocity that comes out stems from the
  // rotation of the body's axes.
  QoAsCbInertialToFixed1Pt(body, u, zero, *reinterpret_cast<const double*>(arg), f, v, e);
  // An error from the direction came first and is kept. The frame change reports its own when
  // there is none.
  if (e && !err) err = e;
  for (int k = 0; k < 3; ++k) {
    gEcf[k] = QO_ST_DISTANCE * f[k];
    gEcf[3 + k] = v[k];
  }
  return reinterpret_cast<QoWord>(gEcf);
}

// The direction at the first interval's midpoint, seen from the other end's body.
QoWord DynStateData(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  auto* req = reinterpret_cast<const QoTIvDynStateReq*>(arg);
  if (!st || !req || !req->intervals) return Post(QO_ST_ERR_NULL, kSource, __LINE__, err);
  QoErr e = 0;
  auto* first = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(1, req->intervals, e));
  if (!first) return Post(QO_ST_ERR_NULL, kSource, __LINE__, err);
  // One direction stands for the whole request, since proper motion and parallax change slowly. An
  // interval from 0 to 86400 s is evaluated at 43200 s.
  const double t = (first->start + first->stop) * 0.5;
  QoTAsCentBody* body = nullptr;
  // The observer's central body matters for parallax, which depends on where the star is seen
  // from. Without an observer, or when its CentralBody message fails, the default body is used
  // instead.
  if (req->observer) {
    char* other = QoUtGetInstPath(req->observer, e);
    if (other) {
      QoErr ce = 0;
      body = reinterpret_cast<QoTAsCentBody*>(ExecFirst(other, QO_UPLOCAL, "CentralBody", 0, ce));
      if (ce) body = nullptr;
      // The path from QoUtGetInstPath is released here, after the message that needed it has been
      // sent.
      QoMMemFree(other, e);
    }
  }
  if (!body) body = QoAsCbGetDefault(e);
  auto* tables = QoMMemNew<QoTIvDynStateData>(err);
  if (!tables) return 0;
  tables->centralBody = QoAsCbFind("Sun", e);
  tables->frame = 1;
  tables->positions = static_cast<double*>(QoMMemAlloc(3, sizeof(double), err));
  if (!tables->positions) {
    QoIvStateDataFree(tables, e);
    return 0;
  }
  tables->ownsPositions = 1;
  tables->posCount = 1;
  // Marks the single position as a unit vector and not a place in metres. Neither sample times nor
  // velocities are supplied with it.
  tables->directionOnly = 1;
  QoStDirection(st, body, t, tables->positions, e);
  return reinterpret_cast<QoWord>(tables);
}

// ---- report data
QoWord Report(const char* path, QoWord data, QoWord arg, QoErr& err, bool cartesian) {
  // Serves two kinds of request. Without wantData it answers the list of available elements, and
  // with it one interval whose rows hold the values. The element names offered in the first case
  // must match the strings compared in the second.
  err = 0;
  auto* req = reinterpret_cast<const QoTRpDataRequest*>(arg);
  if (!req) return 0;
  auto* ans = QoMMemNew<QoTRpDataResult>(err);
  if (!ans) return 0;
  if (!req->wantData) {
    ans->list = QoUtListCreate(QoRpDataElemFree, nullptr, QO_LIST_APPEND, err);
    const char* const cart[] = {"x", "y", "z"};
    const char* const angles[] = {"Declination", "Right Ascension"};
    if (cartesian)
      for (const char* n : cart)
        QoUtListAddEntry(QoRpDataElemNew(n, 0, nullptr, QO_RP_REAL, 6, 0, err), ans->list, err);
    else
      for (const char* n : angles)
        QoUtListAddEntry(QoRpDataElemNew(n, 0, nullptr, QO_RP_REAL, 3, 0, err), ans->list, err);
    return reinterpret_cast<QoWord>(ans);
  }
  QoErr e = 0;
  // the answer is a block of two doubles, the caller's to free
  auto* period = reinterpret_cast<double*>(ExecFirst(path, QO_UPLOCAL, "TimePeriod", 0, e));
  QoTList* result =
      QoUtListCreate(QoUtIntervalFreeWithList, QoUtIntervalCompare, QO_LIST_SORTED, err);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  // Whatever was obtained so far is released here, because the pieces do not yet belong to one
  // another.
  if (!result || !iv) {
    QoMMemFree(period, e);
    QoMMemFree(iv, e);
    QoUtListDelete(result, e);
    QoMMemFree(ans, e);
    return 0;
  }
  if (period && !e) {
    iv->start = period[0];
    iv->stop = period[1];
  }
  QoMMemFree(period, e);
  QoTList* rows = QoUtListCreate(QoRpDataRowFree, QoRpDataRowCompare, QO_LIST_APPEND, err);
  // The rows hang on the interval, and the result list is created with QoUtIntervalFreeWithList,
  // so freeing the result is meant to free them too. The loop below goes on filling them through
  // the rows pointer.
  iv->extra = rows;
  QoUtListAddEntry(iv, result, err);
  QoTList* one = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_APPEND, e);
  // The request list frees its entries when it is deleted, and the original interval belongs to
  // the result. A copy keeps the two lists from releasing the same interval.
  QoTUtInterval* copy = QoUtIntervalCopy(iv, e);
  QoUtListAddEntry(copy, one, e);
  // The observer field is zero, so DynStateData falls back on the default body for parallax.
  QoTIvDynStateReq dreq{QO_IV_STATE_POS, one, 0, 0, 0.0};
  e = 0;
  auto* tables = reinterpret_cast<QoTIvDynStateData*>(
      ExecFirst(path, QO_UPLOCAL, "DynStateData", reinterpret_cast<QoWord>(&dreq), e));
  // The zeros remain when no table comes back, and then every requested element reads 0.
  double u[3] = {0, 0, 0};
  if (tables && tables->positions) std::memcpy(u, tables->positions, sizeof u);
  if (req->elements) {
    QoUtListIterate(req->elements, e);
    while (auto* name = static_cast<const char*>(QoUtListNextEntry(req->elements, e))) {
      QoTRpDataRow* row = QoRpDataRowNew(name, QO_RP_REAL, 1, err);
      if (!row) break;
      // A name that matches none of the known elements still gets its row, with the value 0.
      double v = 0;
      const std::string n = name;
      if (cartesian) {
        if (n == "x")
          v = u[0];
        else if (n == "y")
          v = u[1];
        else if (n == "z")
          v = u[2];
      } else if (n == "Declination") {
        // Rounding can leave the z component slightly beyond 1, such as 1.0000000000000002, for
        // which asin gives NaN. The clamp turns that into exactly 90 degrees, held as pi/2
        // radians.
        v = std::asin(std::fmax(-1.0, std::fmin(1.0, u[2])));
      } else if (n == "Right Ascension") {
        v = std::atan2(u[1], u[0]);
        // atan2 answers between -pi and pi, while right ascension runs from 0 to 2 pi. The
        // direction (0, -1, 0) gives -pi/2 and is reported as 3 pi/2, about 4.712.
        if (v < 0) v += 2 * M_PI;
      }
      static_cast<double*>(row->values)[0] = v;
      QoUtListAddEntry(row, rows, err);
    }
  }
  // The direction has already been copied into u, so the table can go before the answer is
  // returned.
  if (tables) QoIvStateDataFree(tables, e);
  QoUtListDelete(one, e);
  ans->list = result;
  return reinterpret_cast<QoWord>(ans);
}

QoWord CartPos(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Report(path, data, arg, err, true);
}
QoWord J2000Pos(const char* path, QoWord data, QoWord arg, QoErr& err) {
  return Report(path, data, arg, err, false);
}

// ---- file
QoWord Refuse(QoErr& err) { return Post(QO_ST_ERR_NULL, kLoadSrc, __LINE__, err); }

QoWord PathDescription(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  if (!f || !st) return Refuse(err);
  // During parsing the field holds a plain year, with 2000 standing in when the block has no epoch
  // line. The last step replaces it by one of the two epoch constants.
  st->epoch = 2000.0;
  std::string u;
  // Values pass through v so that a number that cannot be read leaves its field as it was. Right
  // ascension and declination come in degrees, proper motions in arcseconds per year and parallax
  // in arcseconds.
  double v = 0;
  while (NextKey(f, "PATHDESCRIPTION", u)) {
    if (Begins(u, "EPOCH"))
      ReadDouble(f, st->epoch, u);
    else if (Begins(u, "RIGHTASCENSION") && ReadDouble(f, v, u))
      st->ra = v * kDeg;
    else if (Begins(u, "DECLINATION") && ReadDouble(f, v, u))
      st->dec = v * kDeg;
    else if (Begins(u, "PROPERMOTIONRA") && ReadDouble(f, v, u))
      st->pmRa = v * kArcsec;
    else if (Begins(u, "PROPERMOTIONDEC") && ReadDouble(f, v, u))
      st->pmDec = v * kArcsec;
    else if (Begins(u, "PARALLAX") && ReadDouble(f, v, u))
      st->parallax = v * kArcsec;
  }
  // Just two epochs are supported: exactly 1950 selects the older one, and any other year, 1975
  // for example, is treated as 2000.
  st->epoch = st->epoch == 1950.0 ? QO_ST_EPOCH_1950 : QO_ST_EPOCH_2000;
  return 0;
}

QoWord PhysicalData(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  if (!f || !st) return Refuse(err);
  std::string u;
  while (NextKey(f, "PHYSICALDATA", u))
    if (u == "MAGNITUDE") ReadDouble(f, st->magnitude, u);
  return 0;
}

QoWord Attributes(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  if (!f || !st) return Refuse(err);
  std::string u;
  while (NextKey(f, "ATTRIBUTES", u)) {
    if (u == "MARKERCOLOR") {
      // A marker colour also sets the polygon colour, so a polygon colour has to follow it in the
      // file to take effect. Marker 5 then polygon 7 leaves 7, while the reverse order leaves 5.
      // QoStSave writes them in the working order.
      if (ReadInt(f, st->markerColor)) st->polygonColor = st->markerColor;
    } else if (u == "POLYGONCOLOR") {
      ReadInt(f, st->polygonColor);
    } else if (u == "LINESTYLE") {
      ReadInt(f, st->lineStyle);
    } else if (u == "MARKERSTYLE") {
      ReadInt(f, st->markerStyle);
    } else if (u == "FONTSTYLE") {
      ReadInt(f, st->fontStyle);
    }
  }
  return 0;
}

QoWord Graphics(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  // The data word here is the graphics record, not the star. QoStLoad registers this handler just
  // for a star that has one.
  auto* g = reinterpret_cast<QoTStGfx*>(data);
  if (!f || !g) return Refuse(err);
  std::string u, v;
  while (NextKey(f, "GRAPHICS", u)) {
    // Unknown keywords give a null field, and then no value word is read for them.
    int32_t* field = u == "INHERIT" ? &g->inherit : u == "SHOWLABEL" ? &g->showLabel : nullptr;
    if (field && QoDbReadWord(f, v)) *field = Flag(v);
  }
  return 0;
}

QoWord SubObjects(FILE* f, QoWord data, QoErr& err) {
  // Here the data word is the load request that QoStLoad passed to ParseObjectFile.
  QoDbSubObjLoad(f, gPath.c_str(), reinterpret_cast<const QoTLoadRequest*>(data), err);
  return 0;
}

constexpr QoTMethod kMethods[] = {
    {"AnimCycle", QoStAnimCycle, 0},
    {"FILELOADSUFFIXES", Suffixes, 1},
    {"FILESAVESUFFIXES", Suffixes, 1},
    {"NEW", StNew, 0},
    {"LOAD", QoStLoad, 0},
    {"UNLOAD", StUnload, 0},
    {"SAVE", QoStSave, 0},
    {"CentralBody", QoPlCentralBody, 1},
    {"ECFPosition", ECFPosition, 0},
    {"ECIPosition", ECIPosition, 0},
    {"EpochUpdate", EpochUpdate, 0},
};

constexpr QoTMethod kAccess[] = {
    {"DynStateData", DynStateData, 0},
    {"InviewAnimateGfx", QoStInviewAnimateGfx, 0},
};

constexpr QoTMethod kReport[] = {
    {"CartPos", CartPos, 0},
    {"J2000Pos", J2000Pos, 0},
};

}  // namespace

// Applies proper motion, then parallax, then the turn from 1950 axes where needed, and writes a
// J2000 unit vector. The body may be null, which leaves parallax out.
void QoStDirection(const QoTStar* st, QoTAsCentBody* body, double time, double* unit, QoErr& err) {
  err = 0;
  if (!st || !unit) return void(Post(QO_ST_ERR_NULL, kSource, __LINE__, err));
  QoErr e = 0;
  // The factor is 1/365.25, so dt is in Julian years: 3652.5 days after the catalogue epoch give
  // 10. Dates before the epoch give a negative dt and move the star back.
  const double dt = (QoUtDateEpSecToJD(time, e) - st->epoch) * 0.0027378507871321013;
  // The rate in right ascension is added directly, without dividing by the cosine of the
  // declination, so it must be stored as a change of the angle itself.
  const double a = st->ra + st->pmRa * dt, d = st->dec + st->pmDec * dt;
  const double ca = std::cos(a), sa = std::sin(a), cd = std::cos(d), sd = std::sin(d);
  double a2 = a, d2 = d;
  if (body && st->parallax != 0) {
    double r[3];
    QoAsCbEphemeris(body, time, r, nullptr, err);
    // Metres become astronomical units, because parallax is the shift seen across a baseline of
    // one unit.
    const double X = r[0] * 6.684587153547039e-12, Y = r[1] * 6.684587153547039e-12,
                 Z = r[2] * 6.684587153547039e-12;
    const double p = st->parallax;
    // For a star at right ascension and declination 0 with the body at Y = 1, the right ascension
    // falls by p: the star shifts away from the side the observer is on. Close to a pole the
    // cosine nears zero and would blow up the quotient, so that shift is left out there.
    if (std::fabs(cd) > 1e-6) a2 = a + p * (X * sa - Y * ca) / cd;
    d2 = d + p * ((X * ca + Y * sa) * sd - Z * cd);
  }
  double u[3] = {std::cos(d2) * std::cos(a2), std::cos(d2) * std::sin(a2), std::sin(d2)};
  // Catalogue places of the 1950 epoch are on the B1950 equator and equinox.
  if (st->epoch != QO_ST_EPOCH_2000) {
    double m[9];
    QoAsB1950ToJ2000Mtx(m, e);
    // The matrix is stored by rows, each row giving one component of the J2000 direction.
    for (int k = 0; k < 3; ++k)
      unit[k] = m[3 * k] * u[0] + m[3 * k + 1] * u[1] + m[3 * k + 2] * u[2];
    return;
  }
  std::memcpy(unit, u, sizeof u);
}

// Hands back the data word whether or not loading works, so success shows in err alone.
QoWord QoStLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!path || !st || !req) {
    Post(QO_ST_ERR_NULL, kLoadSrc, __LINE__, err);
    return data;
  }
  gPath = path;
  FILE* f =
      OpenTextFile(ObjectFile(req->dir, path, ".st"), QO_ST_ERR_FILE, kLoadSrc, __LINE__, err);
  if (!f) return data;
  // The keywords of each block go to the handler of that name. The star record is the data for all
  // but Graphics, whose handler is null when the star has no graphics record.
  ParseObjectFile(f, "Star",
                  {{"PathDescription", PathDescription, data},
                   {"PhysicalData", PhysicalData, data},
                   {"Attributes", Attributes, data},
                   {"Graphics", st->gfx ? Graphics : nullptr, reinterpret_cast<QoWord>(st->gfx)}},
                  SubObjects, arg, err);
  return data;
}

QoWord QoStSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTStar* st = QoStRec(data);
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  if (!path || !st || !req) {
    Post(QO_ST_ERR_NULL, kSaveSrc, __LINE__, err);
    return data;
  }
  QoErr e = 0;
  const char* n = QoUtGetInstName(path, e);
  const std::string name = n ? n : "";
  const std::string file = ObjectFile(req->dir, path, ".st");
  // A save without children also leaves out the two colours. A star loaded from such a file keeps
  // the colours it got from StNew.
  const bool shortSave = req->noChildren != 0;
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& werr) {
        QoErr we = 0;
        QoDbVersionWrite(f, we);
        std::fprintf(f, "\nBEGIN Star\n");
        std::fprintf(f, "\nName        %s\n", name.c_str());
        std::fprintf(f, "\nBEGIN Attributes\n\n");
        if (!shortSave) {
          std::fprintf(f, "    MarkerColor             %d\n", st->markerColor);
          std::fprintf(f, "    PolygonColor            %d\n", st->polygonColor);
        }
        std::fprintf(f, "    LineStyle               %d\n", st->lineStyle);
        std::fprintf(f, "    MarkerStyle             %d\n", st->markerStyle);
        std::fprintf(f, "    FontStyle               %d\n", st->fontStyle);
        std::fprintf(f, "\nEND Attributes\n");
        if (const QoTStGfx* g = st->gfx) {
          std::fprintf(f, "\nBEGIN Graphics\n\n");
          std::fprintf(f, "    Inherit                 %s\n", OnOff(g->inherit));
          std::fprintf(f, "    ShowLabel               %s\n", OnOff(g->showLabel));
          std::fprintf(f, "\nEND Graphics\n");
        }
        std::fprintf(f, "\nBEGIN PathDescription\n\n");
        // Written as a year because PathDescription compares the number it reads with 1950.
        std::fprintf(f, "\tEpoch                 %s\n",
                     st->epoch == QO_ST_EPOCH_2000 ? "2000" : "1950");
        // Angles go out in the units the loader expects, so a right ascension of pi/2 is written
        // as 9.000000000000e+01.
        std::fprintf(f, "\tRightAscension        %16.12le\n", st->ra * kToDeg);
        std::fprintf(f, "\tDeclination           %16.12le\n", st->dec * kToDeg);
        std::fprintf(f, "\tProperMotionRA        %16.12le\n", st->pmRa * kToArcsec);
        std::fprintf(f, "\tProperMotionDec       %16.12le\n", st->pmDec * kToArcsec);
        std::fprintf(f, "\tParallax              %16.12le\n", st->parallax * kToArcsec);
        std::fprintf(f, "\nEND PathDescription\n");
        std::fprintf(f, "\nBEGIN PhysicalData\n\n");
        std::fprintf(f, "\tMagnitude            %16.12le\n", st->magnitude);
        std::fprintf(f, "\nEND PhysicalData\n");
        QoDbExtSave(req, f, we);
        // The code is cleared before the child objects are saved, so the result handed to
        // QoDbSaveFile is that of the child tree.
        we = 0;
        QoDbSubObjSaveTree(f, path, req, we);
        std::fprintf(f, "\nEND Star\n\n");
        werr = we;
      },
      err);
  // A file that cannot be opened is reported under the star's own code, with the file name in the
  // message. Other errors from QoDbSaveFile pass through unchanged.
  if (err == QO_ERR_OPEN_FILE) {
    Post2(QO_ST_ERR_FILE, kSaveSrc, __LINE__, file);
    err = QO_ST_ERR_FILE;
  }
  return data;
}

const QoTMethod* QoStMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kMethods));
  return kMethods;
}
const QoTMethod* QoStAccessMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kAccess));
  return kAccess;
}
const QoTMethod* QoStReportMethods(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kReport));
  return kReport;
}
