// Area target files (".at"): the loader with its block readers and the saver.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "astro/geometry/QoAsSunAngle.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "math/QoUtSurfGeom.h"
#include "math/QoUtVector.h"
#include "objects/places/QoAt.h"
#include "objects/places/QoFaWords.h"
#include "objects/places/QoPlRead.h"

using namespace qofa;

namespace {

// Reads an area target file into its record and writes the record back as text. Loading resolves
// the file name from the request's directory, hands each named block to a reader, derives
// body-fixed positions and the local frame once the centroid block is read, and then builds the
// area definition. Readers get only a file and a data word, so the path and the block faults
// travel through one shared state record that the load must reset first. Angles are degrees in the
// file and radians in the record; saver and loader must agree on that and on the keywords.
constexpr char kLoadSrc[] = "QoAtLoad";
constexpr char kSaveSrc[] = "QoAtSave";
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// Carries what the block readers cannot receive or return through their fixed signature. The fault
// strings stay empty while nothing is wrong, and QoAtLoad tests exactly that after parsing.
struct LoaderState {
  std::string path;
  std::string file;
  // what the PolygonPoints block got wrong, for the load's error
  std::string pointsFault;
  std::string positionFault;  // a refused position value
  int32_t minimal = 0;
};

// One instance serves every load, so text left by an earlier load stays until QoAtLoad clears it.
LoaderState& State() {
  static LoaderState s;
  return s;
}

// Reads the points of a PolygonPoints block up to its END: at most count points are kept;
// a block holding fewer or more numbers than the count says is noted as the load's fault.
void ReadPoints(FILE* f, int32_t count, std::vector<double>& pts) {
  std::vector<double> values;
  std::string w;
  bool ended = false;
  bool stray = false;
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      SkipLine(f);
      continue;
    }
    const std::string u = Upper(w);
    if (Begins(u, "END")) {
      std::string next;
      // An END followed by a different word counts as stray, but a file that stops right after END
      // does not.
      if (QoDbReadWord(f, next) && !Begins(Upper(next), "POLYGONPOINTS")) stray = true;
      ended = true;
      break;
    }
    double v;
    // A word that is not a number is dropped and reading goes on, so the numbers after it move up
    // into its place; the fault noted below tells the user why the ring looks wrong.
    if (!QoDbNumberWord(w, v)) {
      stray = true;
      continue;
    }
    values.push_back(v);
  }
  // Three numbers make a point and an incomplete last one is cut off. With 7 numbers and a count
  // of 3, found is 2, kept is 2 and six values are copied; with 12 numbers and the same count,
  // found is 4 but only 3 points are kept.
  const size_t found = values.size() / 3;
  const size_t kept = std::min(found, static_cast<size_t>(count));
  pts.assign(values.begin(), values.begin() + 3 * kept);
  std::string& fault = State().pointsFault;
  // Only the first matching fault is noted, the most basic one first: without an END, the count of
  // points says little. The 7-number case reports a block ending inside a point, not a wrong
  // count.
  if (!ended) {
    fault = "the PolygonPoints block has no END";
  } else if (stray) {
    fault = "the PolygonPoints block holds words that are not numbers";
  } else if (values.size() % 3 != 0) {
    fault = "the PolygonPoints block ends inside a point";
  } else if (found != static_cast<size_t>(count)) {
    fault = "NumberOfPolygonPts is " + std::to_string(count) +
            " but the PolygonPoints block holds " + std::to_string(found) + " points";
  }
}

// Posts the null-argument error and sets err, returning 0 so that a reader can leave with a single
// return statement.
QoWord Refuse(QoErr& err) {
  QoErr e;
  QoUtErrorPost(QO_AT_ERR_NULL, kLoadSrc, __LINE__, 0, e);
  err = QO_AT_ERR_NULL;
  return 0;
}

// Works in two passes: the loop stores what the file says, then the code after it derives
// positions, frame and angle from the final values. Most keys may therefore come in any order, but
// the point count has to precede its PolygonPoints block.
QoWord CentroidPosition(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  if (!f || !at) return Refuse(err);
  // Only these fields go back to defaults. Others, such as the area type, the axes and an existing
  // ring, keep their values when the file does not mention them.
  at->latitude = at->longitude = at->altitude = 0;
  at->maxAngle = 0;
  at->autoLocalTime = 1;
  QoErr e = 0;
  at->centralBody = QoAsCbGetDefault(e);
  int32_t count = 0;
  bool countRead = false;
  std::string u, value;
  double v;
  while (NextKey(f, "CENTROIDPOSITION", u)) {
    if (u == "AUTOCENTROID") {
      if (QoDbReadWord(f, value)) at->autoCentroid = QoDbYesWord(value);
    } else if (Begins(u, "ECFLATITUDE")) {
      ReadPosition(f, u, -kMaxLatitudeDeg, kMaxLatitudeDeg, kDegToRad, at->latitude,
                   State().positionFault);
    } else if (Begins(u, "ECFLONGITUDE")) {
      ReadPosition(f, u, -kMaxLongitudeDeg, kMaxLongitudeDeg, kDegToRad, at->longitude,
                   State().positionFault);
    } else if (Begins(u, "ECFALTITUDE")) {
      QoErr re = 0;
      // The lower altitude limit is minus the body's minimum radius when that is known, otherwise
      // minus kMaxAltitude. It uses the body set so far, so a CentralBody line counts here only if
      // it comes earlier, which is the order the saver uses.
      const double r = at->centralBody ? QoAsCbGetMinRadius(at->centralBody, re) : 0.0;
      ReadPosition(f, u, !re && r > 0 ? -r : -kMaxAltitude, kMaxAltitude, 1.0, at->altitude,
                   State().positionFault);
    } else if (Begins(u, "LOCALTIMEOFFSET")) {
      // A value from the file turns the automatic offset off; otherwise the calculation at the end
      // of this reader would overwrite it.
      if (ReadDouble(f, at->localTimeOffset, u)) at->autoLocalTime = 0;
    } else if (Begins(u, "DISPLAYCOORDS")) {
      if (QoDbReadWord(f, value)) {
        const std::string w = Upper(value);
        // Any word other than these two gives 0, which the saver writes as Geodetic.
        at->displayCoords = w == "GEOCENTRIC" ? 1 : w == "CARTESIAN" ? 2 : 0;
      }
    } else if (Begins(u, "CENTRALBODY")) {
      if (QoDbReadWord(f, value)) {
        QoErr fe = 0;
        QoTAsCentBody* cb = QoAsCbFind(value.c_str(), fe);
        // An unknown body name falls back to the default body instead of leaving the pointer null.
        at->centralBody = cb ? cb : QoAsCbGetDefault(fe);
      }
    } else if (Begins(u, "AREATYPE")) {
      if (QoDbReadWord(f, value)) {
        // Unlike DisplayCoords, an unknown word here leaves the area type as it was.
        const std::string w = Upper(value);
        if (w == "PATTERN")
          at->areaType = 0;
        else if (w == "ELLIPSE")
          at->areaType = 1;
      }
    } else if (Begins(u, "SEMIMAJORAXIS")) {
      ReadDouble(f, at->semiMajor, u);
    } else if (Begins(u, "SEMIMINORAXIS")) {
      ReadDouble(f, at->semiMinor, u);
    } else if (Begins(u, "BEARING")) {
      if (ReadDouble(f, v, u)) at->bearing = v * kDegToRad;
    } else if (Begins(u, "NUMBEROFPOLYGONPTS")) {
      countRead = ReadInt(f, count);
    } else if (u == "BEGIN") {
      // The word after BEGIN is consumed even when it names another block.
      if (!QoDbReadWord(f, value) || Upper(value) != "POLYGONPOINTS") continue;
      // A block before its count (or with none above 0) is passed over word by word.
      if (!countRead || count <= 0) continue;
      std::vector<double> pts;
      ReadPoints(f, count, pts);
      const int32_t n = static_cast<int32_t>(pts.size() / 3);
      // The old ring goes before the new one is allocated, and the count drops to 0 with it, so a
      // failed allocation leaves an area without points rather than a count with no arrays behind
      // it.
      QoMMemFree(at->points, e);
      QoMMemFree(at->fixedPoints, e);
      at->points = at->fixedPoints = nullptr;
      at->pointCount = 0;
      if (n > 0) {
        at->points = static_cast<double*>(QoMMemAlloc(pts.size(), sizeof(double), err));
        at->fixedPoints = static_cast<double*>(QoMMemAlloc(pts.size(), sizeof(double), err));
        // The two arrays are kept or dropped together, because later code indexes both with the
        // same pointCount.
        if (!at->points || !at->fixedPoints) {
          QoMMemFree(at->points, e);
          QoMMemFree(at->fixedPoints, e);
          at->points = at->fixedPoints = nullptr;
          continue;
        }
        // Each point is latitude, longitude, altitude; only the two angles are converted. A line
        // of 45, 90, 100 is stored as about 0.7854, 1.5708, 100.
        for (int32_t i = 0; i < n; ++i) {
          at->points[3 * i] = pts[3 * i] * kDegToRad;
          at->points[3 * i + 1] = pts[3 * i + 1] * kDegToRad;
          at->points[3 * i + 2] = pts[3 * i + 2];
        }
        // Set last, when points is filled; fixedPoints follows in the loop after the block is
        // read.
        at->pointCount = n;
      }
    }
  }
  // The position and the ring in the block's body.
  const double lla[3] = {at->latitude, at->longitude, at->altitude};
  e = 0;
  QoAsCb1PtLLAToCart(at->centralBody, lla, nullptr, at->fixedPos, nullptr, e);
  // Starts far below any real angle so that the first point always replaces it; without points the
  // field is set to 0 instead.
  double maxAngle = -1000000.0;
  for (int32_t i = 0; i < at->pointCount; ++i) {
    // The call takes longitude before latitude, in degrees, while the points store latitude first
    // in radians, hence the swapped indices.
    const double a =
        QoUtSphGeomCentralAngle(at->longitude * kRadToDeg, at->latitude * kRadToDeg,
                                at->points[3 * i + 1] * kRadToDeg, at->points[3 * i] * kRadToDeg);
    maxAngle = std::max(maxAngle, a);
    QoAsCb1PtLLAToCart(at->centralBody, at->points + 3 * i, nullptr, at->fixedPoints + 3 * i,
                       nullptr, e);
  }
  at->maxAngle = at->pointCount > 0 ? maxAngle : 0.0;
  // Matrix, transpose and quaternion all describe the same frame at the centroid, so a change to
  // the position means recomputing all three. The animation step later passes localQuat on to the
  // children.
  QoAsCbLclTopoMtx(at->centralBody, at->latitude, at->longitude, at->localFrame, e);
  QoUtMatTranspose(at->localFrame, at->invLocalFrame, e);
  QoTAsQuat q;
  QoAsMtxToQuat(at->localFrame, &q, e);
  std::memcpy(at->localQuat, &q, sizeof q);
  // Needs fixedPos, so it has to follow the conversion to Cartesian above.
  if (at->autoLocalTime) at->localTimeOffset = QoAsLocalTimeOffset(at->fixedPos, 1, e);
  return 0;
}

// The data word is the address of the record's attributes, as QoAtLoad's table passes it, not the
// area target itself.
QoWord Attributes(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* a = reinterpret_cast<QoTAtAttributes*>(data);
  if (!f || !a) return Refuse(err);
  ReadAttributes(f, {&a->markerColor, &a->labelColor, &a->polygonColor, &a->lineStyle,
                     &a->markerStyle, &a->fontStyle, &a->lineWidth});
  return 0;
}

QoWord Graphics(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* g = reinterpret_cast<QoTAtGfx*>(data);
  if (!f || !g) return Refuse(err);
  std::string u, value;
  while (NextKey(f, "GRAPHICS", u)) {
    // An unknown key gives a null field, and its value is then not read here.
    int32_t* field = u == "INHERIT"     ? &g->inherit
                     : u == "SHOWLABEL" ? &g->showLabel
                     : u == "FILLED"    ? &g->filled
                                        : nullptr;
    if (field && QoDbReadWord(f, value)) *field = QoDbYesWord(value);
  }
  return 0;
}

// Takes the object's path from the shared state, since the reader signature has no place for it.
QoWord SubObjects(FILE* f, QoWord data, QoErr& err) {
  QoDbSubObjLoad(f, State().path.c_str(), reinterpret_cast<const QoTLoadRequest*>(data), err);
  return 0;
}

std::string FileName(const char* dir, const char* name) { return QoUtPathMake(dir, name, ".at"); }

const char* OnOff(int32_t v) { return v ? "On" : "Off"; }

}  // namespace

// Returns data in every case, so a caller learns of failure only from err. Null arguments or a
// file that cannot be opened end the load before the record is touched.
QoWord QoAtLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!path || !at || !req) {
    QoErr e;
    QoUtErrorPost(QO_AT_ERR_NULL, kLoadSrc, __LINE__, 0, e);
    err = QO_AT_ERR_NULL;
    return data;
  }
  LoaderState& s = State();
  s.path = path;
  // Must happen before parsing, or a clean file would report the faults of the previous one.
  s.pointsFault.clear();
  s.positionFault.clear();
  QoErr e = 0;
  const char* name = QoUtGetInstName(path, e);
  s.file = FileName(req->dir, name ? name : "");
  FILE* f = qopl::OpenTextFile(s.file, QO_AT_ERR_FILE, kLoadSrc, __LINE__, err);
  if (!f) return data;
  QoErr parseErr = 0;
  QoTAtGfx* g = at->gfx;
  // Each entry pairs a block name with its reader and that reader's data word. Without a graphics
  // record the two graphics blocks get a null reader and no data.
  qopl::ParseObjectFile(f, "AreaTarget",
                        {{"CentroidPosition", CentroidPosition, data},
                         {"Attributes", Attributes, reinterpret_cast<QoWord>(&at->attr)},
                         {"Graphics", g ? Graphics : nullptr, reinterpret_cast<QoWord>(g)},
                         {"DisplayIntvls", g ? LoadDisplayIntvls : nullptr,
                          g ? reinterpret_cast<QoWord>(&g->display) : 0}},
                        SubObjects, arg, parseErr);
  QoErr buildErr = 0;
  // Runs after parsing because it needs the finished record, and runs even when parsing reported
  // an error. Its own error takes precedence over the parse error.
  QoAtBuildAreaDefinition(at, buildErr);
  err = buildErr ? buildErr : parseErr;
  // Both faults can be posted in one load, each with its own text. Either one replaces the build
  // or parse error in err, although the values that could be read stay in the record.
  if (!s.pointsFault.empty()) {
    QoUtErrorPost(QO_AT_ERR_FILE, kLoadSrc, __LINE__, s.file.c_str(), s.pointsFault.c_str());
    err = QO_AT_ERR_FILE;
  }
  if (!s.positionFault.empty()) {
    QoUtErrorPost(QO_AT_ERR_FILE, kLoadSrc, __LINE__, s.file.c_str(), s.positionFault.c_str());
    err = QO_AT_ERR_FILE;
  }
  return data;
}

// Builds the whole file inside the callback given to QoDbSaveFile, which reports through err. A
// save without children is minimal: it leaves out the three colours, the central body and the
// polygon points.
QoWord QoAtSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTAreaTarget* at = QoAtRec(data);
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  if (!path || !at || !req) {
    QoErr e;
    QoUtErrorPost(QO_AT_ERR_NULL, kSaveSrc, __LINE__, 0, e);
    err = QO_AT_ERR_NULL;
    return data;
  }
  QoErr e = 0;
  const char* nm = QoUtGetInstName(path, e);
  const std::string name = nm ? nm : "";
  const std::string file = FileName(req->dir, name.c_str());
  const int32_t minimal = req->noChildren ? 1 : 0;
  State().minimal = minimal;
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& werr) {
        QoErr we = 0;
        QoDbVersionWrite(f, we);
        std::fprintf(f, "\nBEGIN %s\n", "AreaTarget");
        std::fprintf(f, "\nName        %s\n", name.c_str());
        const QoTAtAttributes& a = at->attr;
        std::fprintf(f, "\nBEGIN Attributes\n\n");
        if (!minimal) {
          std::fprintf(f, "    MarkerColor             %d\n", a.markerColor);
          std::fprintf(f, "    PolygonColor            %d\n", a.polygonColor);
          std::fprintf(f, "    LabelColor              %d\n", a.labelColor);
        }
        std::fprintf(f, "    LineStyle               %d\n", a.lineStyle);
        std::fprintf(f, "    LineWidth               %.1lf\n", a.lineWidth);
        std::fprintf(f, "    MarkerStyle             %d\n", a.markerStyle);
        std::fprintf(f, "    FontStyle               %d\n", a.fontStyle);
        std::fprintf(f, "\nEND Attributes\n");
        if (const QoTAtGfx* g = at->gfx) {
          std::fprintf(f, "\nBEGIN Graphics\n\n");
          std::fprintf(f, "    Inherit                 %s\n", OnOff(g->inherit));
          std::fprintf(f, "    ShowLabel               %s\n", OnOff(g->showLabel));
          std::fprintf(f, "    Filled                  %s\n", OnOff(g->filled));
          std::fprintf(f, "\nEND Graphics\n");
        }
        std::fprintf(f, "\nBEGIN CentroidPosition\n\n");
        if (!minimal)
          std::fprintf(f, "    CentralBody            %s\n",
                       at->centralBody && at->centralBody->Name ? at->centralBody->Name : "Earth");
        std::fprintf(f, "    AutoCentroid           %s\n", OnOff(at->autoCentroid));
        // Full precision, so that a saved place comes back where it was.
        std::fprintf(f, "    EcfLatitude            %.17g\n", at->latitude * kRadToDeg);
        std::fprintf(f, "    EcfLongitude           %.17g\n", at->longitude * kRadToDeg);
        std::fprintf(f, "    EcfAltitude            %.17g\n", at->altitude);
        // The inverse of the loader's mapping: 2 is Cartesian, 1 is Geocentric and anything else
        // Geodetic.
        if (at->displayCoords == 2)
          std::fprintf(f, "    DisplayCoords          Cartesian\n\n");
        else if (at->displayCoords == 1)
          std::fprintf(f, "    DisplayCoords          Geocentric\n\n");
        else
          std::fprintf(f, "    DisplayCoords          Geodetic\n\n");
        // Written only when the offset was set explicitly. Its absence makes the next load
        // calculate it from the position.
        if (!at->autoLocalTime)
          std::fprintf(f, "LocalTimeOffset\t\t\t%.17g\n\n", at->localTimeOffset);
        // Ellipse sizes are written only for a type other than 0, so a pattern loses them on
        // saving.
        if (at->areaType == 0) {
          std::fprintf(f, "    AreaType               Pattern\n");
        } else {
          std::fprintf(f, "    AreaType               Ellipse\n");
          std::fprintf(f, "    SemiMajorAxis          %.17g\n", at->semiMajor);
          std::fprintf(f, "    SemiMinorAxis          %.17g\n", at->semiMinor);
          std::fprintf(f, "    Bearing                %.17g\n", at->bearing * kRadToDeg);
        }
        if (at->pointCount > 0 && at->points && !minimal) {
          // The count must precede the block, because the loader passes over points whose count it
          // has not yet seen. Each number carries 17 significant digits.
          std::fprintf(f, "    NumberOfPolygonPts     %d\n\n", at->pointCount);
          std::fprintf(f, "    BEGIN PolygonPoints\n\n");
          for (int32_t i = 0; i < at->pointCount; ++i)
            std::fprintf(f, "        %24.16le    %24.16le    %24.16le\n",
                         at->points[3 * i] * kRadToDeg, at->points[3 * i + 1] * kRadToDeg,
                         at->points[3 * i + 2]);
          std::fprintf(f, "\n    END PolygonPoints\n\n");
        }
        std::fprintf(f, "\nEND CentroidPosition\n");
        if (at->gfx) QoDbDisplayIntvlsSave(f, &at->gfx->display, we);
        QoDbExtSave(req, f, we);
        we = 0;
        QoDbSubObjSaveTree(f, path, req, we);
        std::fprintf(f, "\nEND %s\n\n", "AreaTarget");
        werr = we;
      },
      err);
  // A file that cannot be opened is reported as the area target's own error, with the file name;
  // other errors go back unchanged.
  if (err == QO_ERR_OPEN_FILE) {
    qopl::Post2(QO_AT_ERR_FILE, kSaveSrc, __LINE__, file);
    err = QO_AT_ERR_FILE;
  }
  return data;
}
