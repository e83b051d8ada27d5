// Planet files (".pl") and the external ephemeris files of heliocentric J2000 states that a
// planet may name.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsJpl.h"
#include "core/QoDbFile.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "objects/places/QoPl.h"
#include "objects/places/QoPlRead.h"
#include "time/QoUtDate.h"

using namespace qopl;

namespace {

// Moves planets between their text files and records, and reads the sampled ephemeris a planet may
// refer to. Loading hands each block to a section reader that takes keywords up to the block's
// END, and the planet's path travels in shared state because the readers receive only a data word.
// An ephemeris file is parsed into temporary vectors first, and the planet's arrays are replaced
// only once the whole file has been accepted. Saving writes the keywords that the readers
// understand, so a change to one side needs the matching change on the other.
constexpr char kLoadSrc[] = "QoPlLoad";
constexpr char kSaveSrc[] = "QoPlSave";

// Set by QoPlLoad and QoPlSave before their work starts. There is one instance for the process, so
// another load overwrites the path.
struct State {
  std::string path;  // the planet being loaded
  int32_t shortSave = 0;
};
State& S() {
  static State s;
  return s;
}

// Reports a missing argument and yields 0, so a reader can return the call directly.
QoWord Refuse(QoErr& err) {
  QoErr e;
  QoUtErrorPost(QO_PL_ERR_NULL, kLoadSrc, __LINE__, 0, e);
  err = QO_PL_ERR_NULL;
  return 0;
}

// Makes a copy that QoMMemFree can release, terminator included; null with err set when the
// allocation fails.
char* Dup(const std::string& s, QoErr& err) {
  auto* t = static_cast<char*>(QoMMemAlloc(s.size() + 1, 1, err));
  if (t) std::memcpy(t, s.c_str(), s.size() + 1);
  return t;
}

// Finds the record by the path of the load in progress, so it works only after QoPlLoad has set
// that path.
QoTPlanet* Current() {
  QoErr e = 0;
  return QoPlRec(QoUtGetInstData(S().path.c_str(), e));
}

// Collects the keywords first and settles the source after the block's END, because the choice
// between JPL and analytic needs the number and the flag together, in whatever order they came.
QoWord PathDescription(FILE* f, QoWord, QoErr& err) {
  err = 0;
  if (!f) return Refuse(err);
  QoTPlanet* pl = Current();
  if (!pl) return Refuse(err);
  bool analytic = false;
  std::string u, value;
  while (NextKey(f, "PATHDESCRIPTION", u)) {
    if (Begins(u, "EPOCH")) {
      double ignored;
      // The value is consumed so that the next key is read from behind it; nothing is stored.
      ReadDouble(f, ignored, u);
    } else if (Begins(u, "JPLREFNUMBER")) {
      ReadInt(f, pl->jplNumber);
    } else if (Begins(u, "ANALYTICEPHEMERIS")) {
      analytic = true;
    } else if (Begins(u, "EXTERNALEPHEM")) {
      if (!QoDbReadWord(f, value)) break;
      if (!pl->external) pl->external = QoMMemNew<QoTPlExtEphem>(err);
      QoErr e = 0;
      QoPlLoadExtEph(S().path.c_str(), reinterpret_cast<QoWord>(pl),
                     reinterpret_cast<QoWord>(value.c_str()), e);
      if (e) err = e;
      // The source becomes external even when the file was refused; err carries that failure.
      pl->source = QO_PL_SRC_EXTERNAL;
    }
  }
  // The analytic source is used on request, or as a stand-by when a JPL number is given but no JPL
  // ephemeris is open. Number 4 without the keyword thus keeps its source while JPL is open and
  // turns analytic when it is not.
  if (!analytic && (pl->jplNumber == -1 || QoAsJplIsOpen())) return 0;
  pl->source = QO_PL_SRC_ANALYTIC;
  // The planet owns this record, so the old one is released before the pointer is replaced.
  QoPlFreeAnalyticEphem(pl->analytic);
  QoErr e = 0;
  pl->analytic = QoPlBuildAnalyticEphem(pl->jplNumber, e);
  if (e) err = e;
  return 0;
}

// Keywords have to match whole here, whereas PathDescription accepts a word that merely starts
// with its key. A field whose keyword is missing or whose number is refused keeps its value.
QoWord PhysicalData(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  if (!f || !pl) return Refuse(err);
  std::string u;
  while (NextKey(f, "PHYSICALDATA", u)) {
    if (u == "GM")
      ReadDouble(f, pl->gm, u);
    else if (u == "RADIUS")
      ReadDouble(f, pl->radius, u);
    else if (u == "MAGNITUDE")
      ReadDouble(f, pl->magnitude, u);
    // Written under the first name; files of other writers carry the second.
    else if (u == "REFERENCEDISTANCE" || u == "MAGREFDISTANCE")
      ReadDouble(f, pl->magRefDistance, u);
  }
  return 0;
}

// A short save leaves MarkerColor out, and on loading such a file the record keeps the colour it
// already has.
QoWord Attributes(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  if (!f || !pl) return Refuse(err);
  std::string u;
  while (NextKey(f, "ATTRIBUTES", u)) {
    if (u == "MARKERCOLOR")
      ReadInt(f, pl->markerColor);
    else if (u == "MARKERSTYLE")
      ReadInt(f, pl->markerStyle);
    else if (u == "FONTSTYLE")
      ReadInt(f, pl->fontStyle);
  }
  return 0;
}

// The data word is the graphics record here, not the planet.
QoWord Graphics(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* g = reinterpret_cast<QoTPlGfx*>(data);
  if (!f || !g) return Refuse(err);
  std::string u, v;
  while (NextKey(f, "GRAPHICS", u)) {
    int32_t* field = u == "INHERIT"              ? &g->inherit
                     : u == "SHOWLABEL"          ? &g->showLabel
                     : u == "SHOWPLANETPOINT"    ? &g->showPlanetPoint
                     : u == "SHOWSUBPLANETPOINT" ? &g->showSubPlanetPoint
                     : u == "SHOWSUBPLANETLABEL" ? &g->showSubPlanetLabel
                                                 : nullptr;
    // An unknown keyword gives a null field, and then no value is read for it.
    if (field && QoDbReadWord(f, v)) *field = Flag(v);
  }
  return 0;
}

// The data word is the load request, passed through from QoPlLoad.
QoWord SubObjects(FILE* f, QoWord data, QoErr& err) {
  QoDbSubObjLoad(f, S().path.c_str(), reinterpret_cast<const QoTLoadRequest*>(data), err);
  return 0;
}

// One sample row: seven finite numbers, nothing else.
bool ParseRow(const std::string& line, double* out) {
  const char* p = line.c_str();
  for (int k = 0; k < 7; ++k) {
    char* end = nullptr;
    out[k] = std::strtod(p, &end);
    // An end equal to the start means no number was found. The finite test also refuses nan, inf
    // and an overflow such as 1e999, which strtod turns into infinity.
    if (end == p || !std::isfinite(out[k])) return false;
    p = end;
  }
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  // Anything left but white space, an eighth number for instance, spoils the row.
  return *p == '\0';
}

// A last line without a newline still counts: a file holding a, newline, b gives a, then b, then
// false. A carriage return stays in the line and later passes as white space.
bool ReadLine(FILE* f, std::string& line) {
  line.clear();
  int c;
  while ((c = std::getc(f)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  return c != EOF || !line.empty();
}

// An empty line is blank too.
bool Blank(const std::string& s) {
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

// One time per sample but three positions and three velocities, so sample i starts at 3 * i in pos
// and vel.
struct Samples {
  std::vector<double> times, pos, vel;
};

// The samples of the data keyword: up to n rows, each checked, times ascending. False with
// the reason for a bad row.
bool ReadRows(FILE* f, int32_t n, double posFactor, double velFactor, Samples& s,
              std::string& why) {
  SkipLine(f);  // the rest of the keyword's line
  std::string line;
  while (static_cast<int32_t>(s.times.size()) < n) {
    // Remembered before the row is read, both to name the row in a message and to put an END line
    // back.
    const long at = std::ftell(f);
    if (!ReadLine(f, line)) break;
    if (Blank(line)) continue;
    // the place of the row just read, not of the one after it
    auto place = [&] {
      const long next = std::ftell(f);
      std::fseek(f, at, SEEK_SET);
      std::string where = QoDbStreamPlace(f);
      std::fseek(f, next, SEEK_SET);
      return where + ": EphemerisJ2000SciJEDPosVel";
    };
    double r[7];
    if (!ParseRow(line, r)) {
      // The block's end before the announced count: fewer samples than announced.
      if (Begins(Upper(line.substr(line.find_first_not_of(" \t"))), "END")) {
        // The END line is put back for the word loop of QoPlLoadExtEph, which has to see it to
        // finish.
        std::fseek(f, at, SEEK_SET);
        break;
      }
      why = place() + ": a sample needs seven finite numbers (date, position, velocity)";
      return false;
    }
    QoErr e = 0;
    const double t = QoUtDateJEDToEpSec(r[0], e);
    // Equal times are refused as well, and the negated form also catches a time that is not a
    // number.
    if (!s.times.empty() && !(t > s.times.back())) {
      why = place() + ": sample times must ascend";
      return false;
    }
    s.times.push_back(t);
    // Columns 1 to 3 are the position and 4 to 6 the velocity, each scaled by its own factor.
    for (int k = 0; k < 3; ++k) {
      s.pos.push_back(r[1 + k] * posFactor);
      s.vel.push_back(r[4 + k] * velFactor);
    }
  }
  // Running out of rows is no failure here; the caller compares the count with the announced one.
  return true;
}

// Asks for at least one element, so an empty vector never leads to a request for zero bytes. The
// bytes are copied raw, so T has to be trivially copyable.
template <class T>
T* Copy(const std::vector<T>& v, QoErr& err) {
  auto* out = static_cast<T*>(QoMMemAlloc(!v.empty() ? v.size() : 1, sizeof(T), err));
  if (out && !v.empty()) std::memcpy(out, v.data(), v.size() * sizeof(T));
  return out;
}

}  // namespace

// Answers the data word on success and 0 on failure. A refused file leaves the path and samples of
// an earlier one in place.
QoWord QoPlLoadExtEph(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  const char* name = reinterpret_cast<const char*>(arg);
  if (!name || !pl) return Refuse(err);
  if (!pl->external) {
    pl->external = QoMMemNew<QoTPlExtEphem>(err);
    if (!pl->external) return 0;
  }
  std::string given = name;
  // The search starts from the planet's own path; when it finds nothing, the name is tried as
  // given.
  std::string file = QoDbFileFind(path, 1, 0, nullptr, nullptr, given);
  if (file.empty()) file = name;
  FILE* f = OpenTextFile(file, QO_PL_ERR_FILE, kLoadSrc, __LINE__, err);
  if (!f) return 0;
  // Metres and metres per second unless a Units keyword says otherwise.
  double posFactor = 1.0, velFactor = 1.0;
  int32_t n = 0;
  Samples s;
  std::string why, w;
  bool ok = true;
  while (ok && QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      SkipLine(f);
      continue;
    }
    const std::string u = Upper(w);
    if (Begins(u, "BEGIN")) {
      QoDbReadWord(f, w);
    } else if (Begins(u, "END")) {
      // The END of another block is passed over; only that of the ephemeris ends the reading.
      if (QoDbReadWord(f, w) && Begins(Upper(w), "EPHEMERIS")) break;
    } else if (Begins(u, "UNITS")) {
      if (QoDbReadWord(f, w)) {
        const std::string v = Upper(w);
        // One AU is 149597870000 m, and divided by the 86400 s of a day that gives 1731456.8287
        // m/s. The factors apply to rows read afterwards, so Units has to precede the data; an
        // unknown unit leaves them as they were.
        if (Begins(v, "AU/DAY"))
          posFactor = 149597870000.0, velFactor = 1731456.8287037036;
        else if (Begins(v, "KM/SEC"))
          posFactor = velFactor = 1000.0;
        else if (Begins(v, "M/SEC"))
          posFactor = velFactor = 1.0;
      }
    } else if (Begins(u, "NUMBEROFEPHEMERISPOINTS")) {
      // Zero is a valid count, and no rows are then read.
      if (!ReadInt(f, n) || n < 0) {
        why = QoDbStreamPlace(f) + ": NumberOfEphemerisPoints must be a count";
        ok = false;
      }
    } else if (Begins(u, "EPHEMERISJ2000SCIJEDPOSVEL")) {
      // The count has to come before the data keyword, since n is still 0 without it.
      if (n > 0) ok = ReadRows(f, n, posFactor, velFactor, s, why);
    }
  }
  std::fclose(f);
  if (!ok) {
    Post2(QO_PL_ERR_FILE, kLoadSrc, __LINE__, file + ": " + why);
    return err = QO_PL_ERR_FILE, 0;
  }
  const auto count = static_cast<int32_t>(s.times.size());
  // Too few samples only warn: with 100 announced and 98 present, 98 are kept.
  if (count < n)
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kLoadSrc, __LINE__,
                "%s announces %d ephemeris points and holds %d", file.c_str(), n, count);
  QoTPlExtEphem* x = pl->external;
  QoErr e = 0;
  // file is a separate string, so the old path can go even if the argument pointed at it.
  QoMMemFree(x->path, e);
  x->path = Dup(file, err);
  QoPlFreeExtEphemArrays(x);
  if (count > 0) {
    x->times = Copy(s.times, err);
    x->positions = Copy(s.pos, err);
    x->velocities = Copy(s.vel, err);
  }
  // With err set an array may be missing, and a count of 0 keeps readers from walking it.
  x->count = err ? 0 : count;
  return data;
}

// Answers the data word even on failure, so callers have to look at err.
QoWord QoPlLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  if (!req || !pl || !path) {
    Refuse(err);
    return data;
  }
  // Has to come before the parsing, since PathDescription and SubObjects take the path from here.
  S().path = path;
  FILE* f =
      OpenTextFile(ObjectFile(req->dir, path, ".pl"), QO_PL_ERR_FILE, kLoadSrc, __LINE__, err);
  if (!f) return data;
  // Without a graphics record the Graphics block gets no reader, as there is nothing to fill.
  ParseObjectFile(f, "Planet",
                  {{"PathDescription", PathDescription, data},
                   {"PhysicalData", PhysicalData, data},
                   {"Attributes", Attributes, data},
                   {"Graphics", pl->gfx ? Graphics : nullptr, reinterpret_cast<QoWord>(pl->gfx)}},
                  SubObjects, arg, err);
  return data;
}

QoWord QoPlSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTPlanet* pl = QoPlRec(data);
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  if (!path || !pl || !req) {
    QoErr e;
    QoUtErrorPost(QO_PL_ERR_NULL, kSaveSrc, __LINE__, 0, e);
    err = QO_PL_ERR_NULL;
    return data;
  }
  QoErr e = 0;
  const char* n = QoUtGetInstName(path, e);
  const std::string name = n ? n : "";
  const std::string file = ObjectFile(req->dir, path, ".pl");
  S().shortSave = req->noChildren ? 1 : 0;
  // Set inside the writer when an external planet has no file path. The rest of the file is still
  // written, and the error is reported at the end.
  QoErr pathErr = 0;
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& werr) {
        QoErr we = 0;
        QoDbVersionWrite(f, we);
        std::fprintf(f, "\nBEGIN Planet\n");
        std::fprintf(f, "\nName        %s\n", name.c_str());
        std::fprintf(f, "\nBEGIN Attributes\n\n");
        if (!S().shortSave) std::fprintf(f, "    MarkerColor             %d\n", pl->markerColor);
        std::fprintf(f, "    MarkerStyle             %d\n", pl->markerStyle);
        std::fprintf(f, "    FontStyle               %d\n", pl->fontStyle);
        std::fprintf(f, "\nEND Attributes\n");
        if (const QoTPlGfx* g = pl->gfx) {
          std::fprintf(f, "\nBEGIN Graphics\n\n");
          std::fprintf(f, "    Inherit                 %s\n", OnOff(g->inherit));
          std::fprintf(f, "    ShowLabel               %s\n", OnOff(g->showLabel));
          std::fprintf(f, "    ShowPlanetPoint          %s\n", OnOff(g->showPlanetPoint));
          std::fprintf(f, "    ShowSubPlanetPoint       %s\n", OnOff(g->showSubPlanetPoint));
          std::fprintf(f, "    ShowSubPlanetLabel       %s\n", OnOff(g->showSubPlanetLabel));
          std::fprintf(f, "\nEND Graphics\n");
        }
        std::fprintf(f, "\nBEGIN PathDescription\n\n");
        // A JPL planet without a number matches no branch and gets an empty block.
        if (pl->source == QO_PL_SRC_JPL && pl->jplNumber != -1) {
          std::fprintf(f, "\tJPLRefNumber         %d\n", pl->jplNumber);
        } else if (pl->source == QO_PL_SRC_EXTERNAL && pl->external) {
          if (pl->external->path) {
            // The relative name is preferred; the stored path is written when there is none.
            const char* rel = QoDbFileRelName(path, 1, 0, nullptr, nullptr, pl->external->path);
            std::fprintf(f, "\tExternalEphem        %s\n", rel ? rel : pl->external->path);
          } else {
            QoErr pe;
            QoUtErrorPost(QO_PL_ERR_NULL, kSaveSrc, __LINE__, 0, pe);
            pathErr = QO_PL_ERR_NULL;
          }
        } else if (pl->source == QO_PL_SRC_ANALYTIC) {
          // Loading needs both keywords: the second selects the analytic source and the number
          // tells which elements to build.
          std::fprintf(f, "\tJPLRefNumber         %d\n", pl->jplNumber);
          std::fprintf(f, "\tAnalyticEphemeris\n");
        }
        std::fprintf(f, "\nEND PathDescription\n");
        std::fprintf(f, "\nBEGIN PhysicalData\n\n");
        std::fprintf(f, "\tGM                   %16.12le\n", pl->gm);
        std::fprintf(f, "\tRadius               %16.12le\n", pl->radius);
        std::fprintf(f, "\tMagnitude            %16.12le\n", pl->magnitude);
        std::fprintf(f, "\tReferenceDistance    %16.12le\n", pl->magRefDistance);
        std::fprintf(f, "\nEND PhysicalData\n");
        QoDbExtSave(req, f, we);
        // Cleared so that only the status of the sub-object tree goes back through werr.
        we = 0;
        QoDbSubObjSaveTree(f, path, req, we);
        std::fprintf(f, "\nEND Planet\n\n");
        werr = we;
      },
      err);
  // A file that cannot be opened is reported under the planet's own error code, with its name.
  if (err == QO_ERR_OPEN_FILE) {
    Post2(QO_PL_ERR_FILE, kSaveSrc, __LINE__, file);
    err = QO_PL_ERR_FILE;
  }
  // A failure of the save itself takes precedence over the missing path.
  if (!err) err = pathErr;
  return data;
}

void QoPlResetForTest() { S() = State{}; }
