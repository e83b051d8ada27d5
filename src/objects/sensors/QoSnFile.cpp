/*
 * Loads and saves a sensor as a text file of BEGIN/END sections. QoSnLoad fills one shared load
 * state and then gives the parser a table of section readers, which find the sensor through their
 * data word or through that state. A mask section names a second file, whose table is built apart
 * and swapped in only when complete. QoSnLoadPP must run later, once other objects can be looked
 * up, because it turns the stored path of a tracked target into a reference. QoSnSave writes the
 * keywords the readers accept, so a change to one side needs the same change on the other.
 */
#include "objects/sensors/QoSnFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "astro/terrain/QoAsDted.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/places/QoPlRead.h"
#include "objects/sensors/QoSensor.h"
#include "objects/sensors/QoSnGfx.h"
#include "objects/sensors/QoSnPointing.h"
#include "objects/sensors/QoSnSched.h"
#include "objects/sensors/QoSnTarget.h"
#include "objects/sensors/QoSnTypes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Radians per degree: files hold angles in degrees, the mask tables hold radians.
constexpr double kDeg = kPi / 180.0;
constexpr char kLoadSrc[] = "QoSnLoad";
constexpr char kSaveSrc[] = "QoSnSave";
// More rows than any mask has: a count beyond it is a damaged file, not a mask.
constexpr int32_t kMaxMaskRows = 1000000;

// Prefix test, so a keyword with a trailing colon or suffix still matches. The word must be
// upper-cased first and k written in capitals. Where one keyword begins another, the longer one
// has to be tested first.
bool Starts(const std::string& u, const char* k) { return u.compare(0, std::strlen(k), k) == 0; }

// What section readers need beyond their data word. ctx points into the buffers of path and dir,
// so both strings are set before ctx is built and stay unchanged while a load runs.
struct LoadState {
  QoTSnFileCtx ctx{};
  std::string path, dir;
};
// One instance serves every load. A second load started before the first has finished would
// replace its sensor, path and folder.
LoadState& State() {
  static LoadState s;
  return s;
}

// False means the input ended. A word that is neither yes nor no is consumed and leaves the value
// as it was.
bool ReadYes(FILE* f, int32_t& to) {
  std::string w;
  if (!QoDbNextWord(f, w)) return false;
  const std::string v = QoDbUpper(w);
  if (Starts(v, "YES"))
    to = 1;
  else if (Starts(v, "NO"))
    to = 0;
  return true;
}

// The target changes only on a successful read, so a missing or malformed number keeps the value
// the sensor already had.
void ReadNum(FILE* f, double& to, const std::string& keyword) {
  double v;
  if (qopl::ReadDouble(f, v, keyword)) to = v;
}
void ReadInt(FILE* f, int32_t& to) {
  int32_t v;
  if (qopl::ReadInt(f, v)) to = v;
}

// This and the four readers below ignore their data word: the functions they call take the sensor,
// path and folder from the shared context.
QoWord PatternSection(FILE* f, QoWord, QoErr& err) {
  QoSnLoadPattern(f, &State().ctx, err);
  return 0;
}
QoWord PointingSection(FILE* f, QoWord, QoErr& err) {
  QoSnLoadPointing(f, &State().ctx, err);
  return 0;
}
QoWord PointListSection(FILE* f, QoWord, QoErr& err) {
  QoSnLoadPointList(f, &State().ctx, err);
  return 0;
}
QoWord AssignedTargetsSection(FILE* f, QoWord, QoErr& err) {
  QoSnLoadAssignedTargets(f, &State().ctx, err);
  return 0;
}
QoWord TargetScheduleSection(FILE* f, QoWord, QoErr& err) {
  QoSnLoadTargetSchedule(f, &State().ctx, err);
  return 0;
}

// Scans word by word until END Optics or the end of the input. Unknown words are passed over, and
// absent keywords keep their present values.
QoWord OpticsSection(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTSnOptics& o = reinterpret_cast<QoTSensor*>(data)->optics;
  std::string w;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      // END followed by another name does not close the section; the scan goes on.
      if (!QoDbNextWord(f, w) || Starts(QoDbUpper(w), "OPTICS")) break;
      continue;
    }
    // The equation keywords carry their index as the fourteenth character: IQEQ1CONSTANT3 has '3'
    // at u[13] and fills iqEq1[2]. The digit's range is checked in the condition, so an index
    // beyond the array is skipped like any unknown word.
    if (Starts(u, "FOCALLENGTH"))
      ReadNum(f, o.focalLength, u);
    else if (Starts(u, "DETECTORPITCH"))
      ReadNum(f, o.detectorPitch, u);
    else if (Starts(u, "IQCONSTANT"))
      ReadNum(f, o.iqConstant, u);
    else if (Starts(u, "GSDCOEFFICIENT"))
      ReadNum(f, o.gsdCoef, u);
    else if (Starts(u, "IQEQ1CONSTANT") && u.size() >= 14 && u[13] >= '1' && u[13] <= '6')
      ReadNum(f, o.iqEq1[u[13] - '1'], u);
    else if (Starts(u, "IQEQ2CONSTANT") && u.size() >= 14 && u[13] >= '1' && u[13] <= '8')
      ReadNum(f, o.iqEq2[u[13] - '1'], u);
  }
  return 0;
}

// Same scan as the optics section, with word values next to numbers. A word value that is not
// recognised leaves its field alone.
QoWord DisplaySection(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTSnDisplay& d = reinterpret_cast<QoTSensor*>(data)->display;
  std::string w;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (!QoDbNextWord(f, w) || Starts(QoDbUpper(w), "DISPLAY")) break;
      continue;
    }
    // The order of these prefix tests matters: FOVHALFANGLE also starts with FOV, and would be
    // read as the On/Off switch if FOV came first.
    if (Starts(u, "SHOWSTATICDISPLAY"))
      ReadYes(f, d.showStatic);
    else if (Starts(u, "SHOWANIMATIONDISPLAY"))
      ReadYes(f, d.showAnim);
    else if (Starts(u, "NUMBEROFPATTERNS"))
      ReadInt(f, d.numPatterns);
    else if (Starts(u, "PERSISTENCEDURATION"))
      ReadNum(f, d.persistence, u);
    else if (Starts(u, "MINDISPLAYALTITUDE"))
      ReadNum(f, d.minAlt, u);
    else if (Starts(u, "MAXDISPLAYALTITUDE"))
      ReadNum(f, d.maxAlt, u);
    else if (Starts(u, "SPACELENGTH"))
      ReadNum(f, d.spaceLength, u);
    else if (Starts(u, "TGTEXTLENGTH"))
      ReadNum(f, d.tgtExtLength, u);
    else if (Starts(u, "FOVHALFANGLE"))
      ReadYes(f, d.showHalfAngle);
    else if (Starts(u, "HALFANGLE"))
      ReadNum(f, d.halfAngle, u);
    else if (Starts(u, "FOV")) {
      if (!QoDbNextWord(f, w)) break;
      const std::string v = QoDbUpper(w);
      if (Starts(v, "ON"))
        d.fovShown = 1;
      else if (Starts(v, "OFF"))
        d.fovShown = 0;
    } else if (Starts(u, "PROJDISPLAY")) {
      // The value is consumed here, which keeps "ProjDisplay FOV" from being taken for the FOV
      // keyword on the next pass. The numbers 0 to 3 are the indexes of kProj in QoSnSave.
      if (!QoDbNextWord(f, w)) break;
      const std::string v = QoDbUpper(w);
      if (Starts(v, "SPHERE"))
        d.projDisplay = 0;
      else if (Starts(v, "PLANAR"))
        d.projDisplay = 1;
      else if (Starts(v, "CENTRALBODY"))
        d.projDisplay = 2;
      else if (Starts(v, "FOV"))
        d.projDisplay = 3;
    } else if (Starts(u, "TRACKATALTITUDE")) {
      if (!QoDbNextWord(f, w)) break;
      QoErr e = 0;
      // The display owns trackPath, so a repeated keyword frees the earlier text and the last one
      // wins. Only the path is known at this point; trackData stays 0 until QoSnLoadPP finds the
      // object.
      QoMMemFree(d.trackPath, e);
      d.trackPath = QoDbNewText(w, e);
      d.trackAtAlt = 1;
      d.trackData = 0;
    }
  }
  return 0;
}

QoWord AttributesSection(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTSnAttributes& a = reinterpret_cast<QoTSensor*>(data)->attr;
  std::string w;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (!QoDbNextWord(f, w) || QoDbUpper(w).compare(0, 10, "ATTRIBUTES") == 0) break;
      continue;
    }
    // Whole words are compared here, not prefixes, so a keyword with anything attached is passed
    // over.
    if (u == "LINESTYLE")
      ReadInt(f, a.lineStyle);
    else if (u == "LINEWIDTH")
      ReadNum(f, a.lineWidth, u);
    else if (u == "PATTERNCOLOR")
      ReadInt(f, a.color);
  }
  return 0;
}

// Replaces any mask the sensor had, even when the section is empty. The mask file is read after
// the scan has ended, because its rows are turned by AzimuthOffset, which may stand before or
// after the file name.
QoWord MaskSection(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* sn = reinterpret_cast<QoTSensor*>(data);
  QoErr e = 0;
  // The old record is gone after this call, so the pointer is overwritten at once.
  QoSnFreeMask(sn->mask);
  sn->mask = QoMMemNew<QoTSnMask>(e);
  if (!sn->mask) return 0;
  sn->mask->boresightAxis = 2;
  std::string w, file;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      if (!QoDbNextWord(f, w) || QoDbUpper(w) == "MASKDATA") break;
      continue;
    }
    if (u == "AZIMUTHOFFSET") {
      ReadNum(f, sn->mask->azOffset, u);
    } else if (u == "BORESIGHTAXIS") {
      if (!QoDbNextWord(f, w)) break;
      const std::string v = QoDbUpper(w);
      // Anything other than X or Y counts as Z, the same axis as the default set above.
      sn->mask->boresightAxis = v == "X" ? 0 : v == "Y" ? 1 : 2;
    } else if (u == "AZELMASK") {
      if (!QoDbNextWord(f, w)) break;
      if (QoDbUpper(w) != "AZELMASKFILE:") continue;
      // The name is taken as the raw rest of the line, not as a word, so that it may contain
      // blanks.
      std::string line;
      int c;
      while ((c = std::getc(f)) != EOF && c != '\n') line += static_cast<char>(c);
      // Trims both ends, including the carriage return of a CRLF line: "  my masks/a.txt \r"
      // becomes "my masks/a.txt".
      const size_t b = line.find_first_not_of(" \t");
      const size_t last = line.find_last_not_of(" \t\r");
      file = b == std::string::npos ? "" : line.substr(b, last - b + 1);
    }
  }
  if (!file.empty()) {
    QoSnReadMaskFile(sn->mask, file.c_str(), State().dir.c_str(), e);
    // 1000 means there was nothing to load and is passed over silently. Other failures are posted,
    // but the sensor goes on loading with a mask that has no table.
    if (e && e != 1000) {
      QoErr pe;
      QoUtErrorPost(QO_SN_ERR_FILE, kLoadSrc, __LINE__, 0, pe);
      QoUtErrorPost(QO_SN_ERR_FILE, file.c_str(), 0, 0, pe);
    }
  }
  return 0;
}

QoWord DisplayIntvlsSection(FILE* f, QoWord data, QoErr& err) {
  QoDbDisplayIntvlsLoad(f, reinterpret_cast<QoTDisplayIntvls*>(data), err);
  return 0;
}

// Here data is the load request, not the sensor: QoSnLoad passes its own arg for it.
QoWord SubObjects(FILE* f, QoWord data, QoErr& err) {
  QoDbSubObjLoad(f, State().path.c_str(), reinterpret_cast<const QoTLoadRequest*>(data), err);
  return 0;
}

// Used by both load and save, so that they agree on the file for a given folder and path.
std::string FileName(const char* dir, const char* path) {
  return qopl::ObjectFile(dir, path, ".sn");
}

void FreeMaskData(QoTAzElMask* m) {
  QoErr e = 0;
  QoAsDtedFreeMask(m, e);
}

// Full precision for values a reader must get back exactly.
void PrintExact(FILE* f, const char* label, double v) { std::fprintf(f, "%s%.17g\n", label, v); }

}  // namespace

// Null is accepted. The table and name are reached through the record, so they go first. The
// caller's pointer is not cleared.
void QoSnFreeMask(QoTSnMask* mask) {
  if (!mask) return;
  QoErr e = 0;
  FreeMaskData(mask->data);
  QoMMemFree(mask->fileName, e);
  QoMMemFree(mask, e);
}

// Sets err to 1000 for no mask, no name or no rows, and to QO_SN_ERR_FILE for a file that cannot
// be read or whose rows do not fit its count. On every such return the mask keeps its earlier
// table, name and use. fileName must not be mask->fileName itself, since that text is freed before
// the new name is copied.
void QoSnReadMaskFile(QoTSnMask* mask, const char* fileName, const char* baseDir, QoErr& err) {
  err = 0;
  if (!mask || !fileName || !*fileName) {
    err = 1000;
    return;
  }
  // a relative name belongs to the sensor file's folder, whichever separator it was written with
  std::string name = fileName;
  for (char& c : name)
    if (c == '\\') c = '/';
  std::string full = name;
  // With baseDir "/data/sc", the name "masks\a.txt" becomes "/data/sc/masks/a.txt"; a name
  // starting with a slash is used as it is.
  if (name[0] != '/' && baseDir && *baseDir) {
    full = baseDir;
    for (char& c : full)
      if (c == '\\') c = '/';
    if (full.back() != '/') full += '/';
    full += name;
  }
  struct stat st {};
  // Requires a regular file: fopen can succeed on a directory, and opening a pipe can block.
  if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    err = QO_SN_ERR_FILE;
    return;
  }
  FILE* f = std::fopen(full.c_str(), "rb");
  if (!f) {
    err = QO_SN_ERR_FILE;
    return;
  }
  bool fullMask = false;
  int32_t rows = 0;
  double maxRange = 0, lat = 0, lon = 0, alt = 0;
  std::vector<QoTAzElMaskPoint> pts;
  bool bad = false;
  std::string w;
  QoErr e = 0;
  // Until the rows are handed to the mask, pts owns their arrays, and each early return after
  // reading has to release them through this.
  auto freePts = [&]() {
    for (QoTAzElMaskPoint& p : pts) {
      QoMMemFree(p.ranges, e);
      QoMMemFree(p.elevations, e);
    }
    pts.clear();
  };
  // NumPoints and FullMask must precede the data block, since they decide how many rows are read
  // and how each is laid out.
  while (!bad && QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "FULLMASK")
      fullMask = true;
    else if (u == "NUMPOINTS" || u == "NUMBEROFPOINTS") {
      // The limit is checked before the number drives any loop.
      if (!qopl::ReadInt(f, rows) || rows < 0 || rows > kMaxMaskRows) bad = true;
    } else if (u == "MAXRANGE")
      ReadNum(f, maxRange, u);
    else if (u == "LATITUDE")
      ReadNum(f, lat, u);
    else if (u == "LONGITUDE")
      ReadNum(f, lon, u);
    else if (u == "ALTITUDE")
      ReadNum(f, alt, u);
    else if (u == "BEGIN") {
      // A block of another name, or one reached without a positive row count, is not read as rows;
      // the keyword scan carries on through it.
      if (!QoDbNextWord(f, w) || QoDbUpper(w) != "AZELMASKDATA" || rows <= 0) continue;
      for (int32_t r = 0; r < rows && !bad; ++r) {
        QoTAzElMaskPoint p{};
        double az, el;
        if (!qopl::ReadDouble(f, az, "AzElMaskData") || !qopl::ReadDouble(f, el, "AzElMaskData")) {
          bad = true;
          break;
        }
        // the offset turns the rows: wrapped into one turn here, put back in order below
        p.azimuth = std::fmod(az * kDeg + mask->azOffset, 2 * kPi);
        if (p.azimuth < 0) p.azimuth += 2 * kPi;
        p.elevation = el * kDeg;
        if (fullMask) {
          // In a full mask each row goes on with a count and that many pairs of elevation
          // (degrees) and range. Zero pairs is allowed and leaves both arrays null.
          int32_t n = 0;
          if (!qopl::ReadInt(f, n) || n < 0 || n > kMaxMaskRows) {
            bad = true;
            break;
          }
          p.count = n;
          if (n > 0) {
            p.elevations = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
            p.ranges = static_cast<double*>(QoMMemAlloc(n, sizeof(double), e));
            if (!p.elevations || !p.ranges) bad = true;
            for (int32_t k = 0; k < n && !bad; ++k) {
              double a, b;
              if (!qopl::ReadDouble(f, a, "AzElMaskData") ||
                  !qopl::ReadDouble(f, b, "AzElMaskData"))
                bad = true;
              else {
                p.elevations[k] = a * kDeg;
                p.ranges[k] = b;
              }
            }
          }
        }
        // A row is added even when its pairs failed to read, so that freePts finds the arrays
        // already allocated for it.
        pts.push_back(p);
      }
      break;  // the words after the rows are not the mask's
    }
  }
  std::fclose(f);
  // The second test catches a file that declares rows but has no data block: the loop then ends
  // normally with pts empty.
  if (bad || (rows > 0 && static_cast<int32_t>(pts.size()) != rows)) {
    // a count the rows do not bear out: no mask from this file
    freePts();
    err = QO_SN_ERR_FILE;
    return;
  }
  if (pts.empty()) {
    err = 1000;
    return;
  }
  // the lookup walks the rows by rising azimuth
  std::stable_sort(
      pts.begin(), pts.end(),
      [](const QoTAzElMaskPoint& a, const QoTAzElMaskPoint& b) { return a.azimuth < b.azimuth; });
  // Closes the circle by repeating the first row one turn later. Rows at 10, 120 and 350 degrees
  // gain one at 370, so that 355 also lies between two rows. The mask's count then includes this
  // extra row.
  if (fullMask) {
    QoTAzElMaskPoint c = pts.front();
    c.azimuth += 2 * kPi;
    if (c.count > 0) {
      // The closing row needs its own copies, since rows are freed one by one and shared arrays
      // would be freed twice.
      c.elevations = static_cast<double*>(QoMMemAlloc(c.count, sizeof(double), e));
      c.ranges = static_cast<double*>(QoMMemAlloc(c.count, sizeof(double), e));
      if (c.elevations && c.ranges) {
        std::memcpy(c.elevations, pts.front().elevations, c.count * sizeof(double));
        std::memcpy(c.ranges, pts.front().ranges, c.count * sizeof(double));
      }
    }
    pts.push_back(c);
  }
  auto* m = QoMMemNew<QoTAzElMask>(e);
  if (!m) {
    freePts();
    err = e;
    return;
  }
  m->points = static_cast<QoTAzElMaskPoint*>(QoMMemAlloc(pts.size(), sizeof(QoTAzElMaskPoint), e));
  if (!m->points) {
    QoMMemFree(m, e);
    freePts();
    err = e;
    return;
  }
  // Copying the rows passes their arrays to m. The vector's destructor does not free them, and
  // freePts must not be called from here on.
  std::memcpy(m->points, pts.data(), pts.size() * sizeof(QoTAzElMaskPoint));
  m->count = static_cast<int32_t>(pts.size());
  // A missing, zero or negative MaxRange falls back to 200000.
  m->maxRange = maxRange > 0 ? maxRange : 200000.0;
  m->siteLat = lat * kDeg;
  m->siteLon = lon * kDeg;
  m->siteAlt = alt;
  // The old table is given up only now, when nothing that could reject the new one is left.
  FreeMaskData(mask->data);
  mask->data = m;
  QoMMemFree(mask->fileName, e);
  // Keeps the name as given, not the joined path, so a relative name is saved as relative and is
  // resolved against the folder of the next load.
  mask->fileName = QoDbNewText(fileName, e);
  // Any nonzero value here lets QoSnSave write the file name back.
  mask->use = 2;
}

// Returns data in every case; failure shows only in err. The referrers are added only after the
// file has been opened and parsed.
QoWord QoSnLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* sn = reinterpret_cast<QoTSensor*>(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!path || !sn || !req) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kLoadSrc, __LINE__, 0, e);
    return data;
  }
  LoadState& s = State();
  s.path = path;
  s.dir = req->dir ? req->dir : "";
  // Built after both strings are assigned, because assigning to them could move the buffers these
  // pointers refer to.
  s.ctx = QoTSnFileCtx{sn, s.path.c_str(), s.dir.c_str()};
  const std::string file = FileName(req->dir, path);
  FILE* f = qopl::OpenTextFile(file, QO_SN_ERR_FILE, kLoadSrc, __LINE__, err);
  if (!f) return data;
  // BoreSight and Pointing share one reader. Most entries carry the sensor as their data word, but
  // DisplayIntvls carries the address of the graphics record's interval list, and has a null
  // reader when the sensor has no graphics.
  qopl::ParseObjectFile(f, "Sensor",
                        {{"Pattern", PatternSection, data},
                         {"Pointing", PointingSection, data},
                         {"BoreSight", PointingSection, data},
                         {"Optics", OpticsSection, data},
                         {"Display", DisplaySection, data},
                         {"Attributes", AttributesSection, data},
                         {"MaskData", MaskSection, data},
                         {"PointList", PointListSection, data},
                         {"AssignedTargets", AssignedTargetsSection, data},
                         {"TargetSchedule", TargetScheduleSection, data},
                         {"DisplayIntvls", sn->gfx ? DisplayIntvlsSection : nullptr,
                          sn->gfx ? reinterpret_cast<QoWord>(&sn->gfx->display) : 0}},
                        SubObjects, arg, err);
  // The steps from here on report into e, so their failure does not alter the result of the load
  // in err. The outline is built from the pattern and therefore waits until the file is parsed.
  QoErr e = 0;
  QoSnBuildPatternOutline(path, data, 0, e);
  e = 0;
  if (sn->display.parentStatic) QoSnProjectionAltitudes(path, data, 0, e);
  // the parent and the sensor itself are told of changes to the sensor
  e = 0;
  char parent[1024];
  // Cutting at the last slash twice drops the sensor's name and its class:
  // ".../Satellite/A/Sensor/B" leaves ".../Satellite/A".
  std::snprintf(parent, sizeof parent, "%s", path);
  for (int i = 0; i < 2; ++i)
    if (char* cut = std::strrchr(parent, '/')) *cut = '\0';
  QoUtAddReferrer(path, parent, 0, e);
  QoUtAddReferrer(path, path, 0, e);
  return data;
}

// Second pass over a loaded sensor: the pattern and pointing types get their own LoadPP, then the
// tracked target is looked up. A target that is not found is posted as a message and tracking is
// switched off, without setting err.
QoWord QoSnLoadPP(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* sn = reinterpret_cast<QoTSensor*>(data);
  if (!path || !sn) return 0;
  QoErr e = 0;
  if (sn->pattern && sn->pattern->type)
    QoSnSendNamed(path, sn->pattern->type->name, "LoadPP", 0, e);
  if (sn->orient.pointing && sn->orient.pointing->method)
    QoSnSendNamed(path, sn->orient.pointing->method->name, "LoadPP", 0, e);
  QoTSnDisplay& d = sn->display;
  if (d.trackAtAlt && d.trackPath) {
    e = 0;
    auto* root = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
    // Files written before the target was kept below the scenario hold its whole path, in the
    // scenario they were saved in ("/Application/PYX/Scenario/Old/Facility/Canberra"): the part
    // below that scenario is the target's place in this one.
    std::string below = d.trackPath;
    // The 10 is the length of "/Scenario/", so the search for the next slash starts at the
    // scenario's name. The example above leaves "Facility/Canberra". A path with nothing below the
    // scenario becomes empty, is not looked up and ends as not loaded. A path without a leading
    // slash is used unchanged.
    if (!below.empty() && below[0] == '/') {
      const size_t sc = below.find("/Scenario/");
      const size_t after = sc == std::string::npos ? std::string::npos : below.find('/', sc + 10);
      below = after == std::string::npos ? std::string() : below.substr(after + 1);
    }
    char* full = below.empty() ? nullptr : QoUtPathToFull(below.c_str(), e ? nullptr : root, e);
    QoErr re = 0;
    QoMMemFree(root, re);  // the answer is the caller's
    e = 0;
    const QoWord target = full ? QoUtGetInstData(full, e) : 0;
    if (full && !e && target) {
      d.trackData = target;
      if (below != d.trackPath) {
        // kept, and saved, as the files of this version keep it
        QoMMemFree(d.trackPath, re);
        d.trackPath = QoDbNewText(below, re);
      }
      QoUtAddReferrer(path, full, target, e);
    } else {
      QoErr pe;
      QoUtErrorPost(QO_SN_ERR_NOT_LOADED, kLoadSrc, __LINE__, 0, pe);
      QoUtErrorPost(QO_SN_ERR_NOT_LOADED, path, 0, 0, pe);
      // The message quotes trackPath, so it is built before the path is freed below.
      const std::string text =
          std::string("Track At Altitude target ") + d.trackPath + " not loaded.";
      QoUtErrorPost(QO_SN_ERR_NOT_LOADED, text.c_str(), 0, 0, pe);
      // With the flag and path cleared, a later save writes no TrackAtAltitude line.
      d.trackAtAlt = 0;
      d.trackData = 0;
      QoMMemFree(d.trackPath, pe);
      d.trackPath = nullptr;
    }
    QoMMemFree(full, e);
  }
  e = 0;
  ExecFirst(path, QO_LOCAL, "LoadPostDisplayTm", 0, e);
  return 0;
}

// Whatever goes wrong while writing is reported as QO_SN_ERR_FILE, with the file's name posted.
QoWord QoSnSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* sn = reinterpret_cast<QoTSensor*>(data);
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  if (!path || !sn || !req) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kSaveSrc, __LINE__, 0, e);
    return data;
  }
  // A save without children leaves out the pointing and the pattern colour.
  const bool defaults = req->noChildren != 0;
  QoErr e = 0;
  const char* nm = QoUtGetInstName(path, e);
  const std::string name = nm ? nm : "";
  const std::string file = FileName(req->dir, path);
  // Points at the caller's path and folder, not at the shared load state, so saving does not
  // disturb a load.
  QoTSnFileCtx ctx{sn, path, req->dir};
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& werr) {
        QoErr we = 0;
        QoDbVersionWrite(f, we);
        std::fprintf(f, "\nBEGIN %s\n", "Sensor");
        std::fprintf(f, "\n    Name            %s\n", name.c_str());
        QoSnSavePattern(f, &ctx, we);
        if (!defaults) QoSnSavePointing(f, &ctx, we);
        const QoTSnOptics& o = sn->optics;
        std::fprintf(f, "\nBEGIN Optics\n\n");
        // This format keeps 13 significant digits, so a value may come back slightly rounded;
        // PrintExact is used where that is not acceptable.
        std::fprintf(f, "    FocalLength             %16.12le\n", o.focalLength);
        std::fprintf(f, "    DetectorPitch           %16.12le\n", o.detectorPitch);
        std::fprintf(f, "    IQConstant              %16.12le\n", o.iqConstant);
        std::fprintf(f, "    GsdCoefficient          %16.12le\n", o.gsdCoef);
        // the image-quality equations are read, so they are written too
        for (int i = 0; i < 6; ++i)
          std::fprintf(f, "    IQEQ1CONSTANT%d          %16.12le\n", i + 1, o.iqEq1[i]);
        // Written with index i + 1, which the optics reader turns back by subtracting '1'. Its
        // test takes a single digit, so the array could not grow past nine this way.
        for (int i = 0; i < 8; ++i)
          std::fprintf(f, "    IQEQ2CONSTANT%d          %16.12le\n", i + 1, o.iqEq2[i]);
        std::fprintf(f, "\nEND Optics\n");
        const QoTSnDisplay& d = sn->display;
        std::fprintf(f, "\nBEGIN Display\n\n");
        // Other values stand for neither yes nor no; the line is then left out and a reader keeps
        // its own starting value.
        if (d.showStatic == 0 || d.showStatic == 1)
          std::fprintf(f, "    ShowStaticDisplay       %s\n", d.showStatic ? "Yes" : "No");
        if (d.showAnim == 0 || d.showAnim == 1)
          std::fprintf(f, "    ShowAnimationDisplay    %s\n", d.showAnim ? "Yes" : "No");
        std::fprintf(f, "    NumberOfPatterns        %d\n", d.numPatterns);
        std::fprintf(f, "    PersistenceDuration     %16.12le\n", d.persistence);
        std::fprintf(f, "    MinDisplayAltitude      %16.12le\n", d.minAlt);
        std::fprintf(f, "    MaxDisplayAltitude      %16.12le\n", d.maxAlt);
        std::fprintf(f, "    SpaceLength             %16.12le\n", d.spaceLength);
        std::fprintf(f, "    TgtExtLength            %16.12le\n", d.tgtExtLength);
        std::fprintf(f, "    FOVHalfAngle            %s\n", d.showHalfAngle == 1 ? "Yes" : "No");
        std::fprintf(f, "    HalfAngle               %16.12le\n", d.halfAngle);
        std::fprintf(f, "    FOV                     %s\n", d.fovShown == 1 ? "On" : "Off");
        // Must stay in the order of the numbers DisplaySection assigns.
        static const char* const kProj[] = {"Sphere", "Planar", "CentralBody", "FOV"};
        if (d.projDisplay >= 0 && d.projDisplay <= 3)
          std::fprintf(f, "    ProjDisplay             %s\n", kProj[d.projDisplay]);
        if (d.trackAtAlt && d.trackPath)
          std::fprintf(f, "    TrackAtAltitude         %s\n", d.trackPath);
        std::fprintf(f, "\nEND Display\n");
        std::fprintf(f, "\nBEGIN Attributes\n\n");
        std::fprintf(f, "    LineStyle           %d\n", sn->attr.lineStyle);
        PrintExact(f, "    LineWidth           ", sn->attr.lineWidth);
        if (!defaults) std::fprintf(f, "    PatternColor        %d\n", sn->attr.color);
        std::fprintf(f, "\nEND Attributes\n");
        if (sn->gfx) QoDbDisplayIntvlsSave(f, &sn->gfx->display, we);
        if (const QoTSnMask* m = sn->mask) {
          std::fprintf(f, "\nBEGIN MaskData\n\n");
          // Offset and axis are saved only together with a loaded table and its name. Otherwise
          // the section is written empty, and reading it back still creates a mask record with the
          // default axis.
          if (m->use && m->fileName && m->data) {
            PrintExact(f, "    AzimuthOffset          ", m->azOffset);
            std::fprintf(f, "    BoresightAxis          %s\n",
                         m->boresightAxis == 0   ? "X"
                         : m->boresightAxis == 1 ? "Y"
                                                 : "Z");
            // The file name comes last because the reader takes everything up to the end of the
            // line as the name.
            std::fprintf(f, "    AzElMask               AzElMaskFile: %s\n", m->fileName);
          }
          std::fprintf(f, "\nEND MaskData\n");
        }
        QoDbExtSave(req, f, we);
        // Child objects are written inside the sensor's own block, before its END.
        QoDbSubObjSaveTree(f, path, req, we);
        std::fprintf(f, "\nEND %s\n\n", "Sensor");
        werr = 0;
      },
      err);
  if (err) {
    QoErr pe;
    QoUtErrorPost(QO_SN_ERR_FILE, kSaveSrc, __LINE__, 0, pe);
    QoUtErrorPost(QO_SN_ERR_FILE, file.c_str(), 0, 0, pe);
    err = QO_SN_ERR_FILE;
  }
  return data;
}
