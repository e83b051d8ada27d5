/*
 * Keeps the record of a missile system, reads and writes it as an .ms file, and passes state,
 * animation and drawing messages down to the objects below it. The method table near the end ties
 * message names to functions that receive the record as a QoWord, from its creation in QoMSNew to
 * its deletion in QoMSUnload. A full load hands the file's blocks to section readers by keyword,
 * while a state load takes the JoxSpec block alone. DelState drops the impact points and LoadState
 * reads them back, with rvHeld telling whether they are present.
 */
#include "objects/vehicles/QoMsSystem.h"

#include <cstring>
#include <string>

#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "graphics/QoGxSeg.h"
#include "platform/PxPath.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kClassSrc[] = "QoMSSystem";
constexpr char kFileSrc[] = "QoMSFileOps";
constexpr QoErr kNull = 4000, kFile = 4001;

QoTMSSystem* Rec(QoWord data) { return reinterpret_cast<QoTMSSystem*>(data); }

// The posting gets its own code, so its result cannot replace the one handed to the caller.
void PostNull(const char* src, int line, QoErr& err) {
  err = kNull;
  QoErr e;
  QoUtErrorPost(kNull, src, line, 0, e);
}

// Posts twice under one code: first the place in the source, then the file concerned.
void PostFile(int line, const std::string& file, QoErr& err) {
  err = kFile;
  QoErr e;
  QoUtErrorPost(kFile, kFileSrc, line, 0, e);
  QoUtErrorPost(kFile, file.c_str(), 0, 0, e);
}

std::string FileOf(const char* path, const char* dir) {
  QoErr e = 0;
  const char* name = QoUtGetInstName(path, e);
  std::string f = dir ? dir : "";
  // Adds a separator only where one is lacking: "/a" and "/a/" both give "/a/m.ms" for an object
  // named m, and an empty directory gives "m.ms".
  if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
  return pyx::platform::toNative(f + (name ? name : "") + ".ms");
}

bool ReadTriple(FILE* f, QoTMSTriple& t) {
  return std::fscanf(f, "%lf %lf %lf", &t[0], &t[1], &t[2]) == 3;
}

// A word beginning with END closes the block when the next word begins with `name`.
bool Ends(FILE* f, const std::string& upper, const char* name) {
  if (upper.compare(0, 3, "END") != 0) return false;
  std::string w;
  // The name after END is consumed whatever the answer, so callers go on with a fresh word after
  // false. End of file counts as the end of the block. `name` must be in upper case.
  if (!QoDbNextWord(f, w)) return true;
  return QoDbUpper(w).compare(0, std::strlen(name), name) == 0;
}

void LoadImpactSpec(FILE* f, QoTMSSystem* ms, QoErr& err) {
  std::string w;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u.compare(0, 3, "END") == 0) {
      if (Ends(f, u, "IMPACTSPEC")) return;
      continue;
    }
    if (u == "IMPACTTYPE") {
      if (QoDbNextWord(f, w)) ms->impactType = w;
    } else if (u == "RVTYPE") {
      if (QoDbNextWord(f, w)) ms->rvType = w;
    } else if (u == "NUMRV") {
      int32_t n = 0;
      if (std::fscanf(f, "%d", &n) != 1) continue;
      // Refusing returns at once and leaves the rest of the block unread; QoMSLoadJoxSpec then
      // passes over those words and the END ImpactSpec line.
      if (n < 0 || n > QO_MS_MAX_RV) {
        // An absurd count would size the points from the file unchecked.
        err = kFile;
        QoErr e;
        QoUtErrorPost(kFile, kFileSrc, __LINE__, 0, e);
        QoUtMsgPost(
            QO_MSG_ERROR, 1, 0, kFile, kFileSrc, __LINE__,
            "NUMRV %d of a missile system is outside 0 to %d; its impact points were not read.", n,
            QO_MS_MAX_RV);
        return;
      }
      ms->rvCount = n;
      if (n == 0) continue;
      // The impact type decides how the numbers are read, so IMPACTTYPE must stand before NUMRV in
      // the file. A range and azimuth impact has one triple whatever the count is.
      if (ms->impactType == "range_azimuth_impact") {
        ReadTriple(f, ms->rangeAzimuth);
      } else {
        // Sized and zeroed before reading, so the vector matches the count even if the file is
        // short: with 3 announced and the data ending after 2, the third stays 0 0 0.
        ms->rv.assign(size_t(n), QoTMSTriple{0, 0, 0});
        ms->rvHeld = true;
        for (QoTMSTriple& t : ms->rv)
          if (!ReadTriple(f, t)) break;
      }
    }
  }
}

// The path of the object being read, for the SubObjects block whose handler has no path.
std::string& CurrentPath() {
  static std::string p;
  return p;
}

// Here `data` is the attributes part of the record, as ReadFile registers it, and not the record
// itself.
QoWord AttrSection(FILE* f, QoWord data, QoErr& err) {
  QoMSLoadAttributes(f, reinterpret_cast<QoTMSAttributes*>(data), err);
  return 0;
}
// What a block reader refused; the section parser does not pass it on.
QoErr g_sectionErr = 0;

QoWord JoxSection(FILE* f, QoWord data, QoErr& err) {
  QoMSLoadJoxSpec(f, Rec(data), err);
  // Stored only on failure, so a later good block does not wipe out an earlier error.
  if (err) g_sectionErr = err;
  return 0;
}
// Here `data` is the load request, not the record, so the path has to come from CurrentPath.
QoWord SubObjSection(FILE* f, QoWord data, QoErr& err) {
  auto* req = reinterpret_cast<const QoTLoadRequest*>(data);
  QoDbSubObjLoad(f, CurrentPath().c_str(), req, err);
  return 0;
}

// Opens the file and reads its version line; 4001 posted twice otherwise.
FILE* Open(const std::string& file, QoErr& err) {
  FILE* f = pyx::platform::openFile(file, "rb");
  if (!f) {
    PostFile(__LINE__, file, err);
    return nullptr;
  }
  int32_t version = 0;
  QoErr ve = 0;
  // The version line stands before the first block and must be consumed before the parser starts.
  QoDbVersionRead(f, &version, ve);
  if (ve) {
    // Closed here because the caller gets null and has nothing to close. A file that is returned
    // must be closed by the caller.
    std::fclose(f);
    PostFile(__LINE__, file, err);
    return nullptr;
  }
  return f;
}

// Sends a message down from the object at `path`. The error code stays local, so a failure below
// does not change the caller's err.
void Forward(const char* path, const char* msg, QoWord arg) {
  QoErr e = 0;
  Exec(path, QO_DOWN, msg, arg, nullptr, e);
}

}  // namespace

void QoMSSetAttrDefaults(QoTMSAttributes* a) {
  if (!a) return;
  a->MarkerColor = QoGxNextDefaultColor();
  a->LineStyle = 0;
  a->MarkerStyle = 4;
  a->FontStyle = 0;
  a->LineWidth = 1.0;
}

void QoMSSaveAttributes(FILE* f, const QoTMSAttributes* a) {
  std::fprintf(f, "\nBEGIN Attributes\n\n");
  std::fprintf(f, "MarkerColor\t\t\t\t\t%d\n", a->MarkerColor);
  std::fprintf(f, "LineStyle\t\t\t\t\t%d\n", a->LineStyle);
  // Seventeen significant digits are enough for a double to read back as the same value.
  std::fprintf(f, "LineWidth\t\t\t\t\t%.17g\n", a->LineWidth);
  std::fprintf(f, "MarkerStyle\t\t\t\t\t%d\n", a->MarkerStyle);
  std::fprintf(f, "FontStyle\t\t\t\t\t%d\n", a->FontStyle);
  std::fprintf(f, "\nEND Attributes\n");
}

void QoMSLoadAttributes(FILE* f, QoTMSAttributes* a, QoErr& err) {
  err = 0;
  if (!f || !a) return PostNull(kFileSrc, __LINE__, err);
  std::string w;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u.compare(0, 3, "END") == 0) {
      if (Ends(f, u, "ATTRIBUTES")) return;
      continue;
    }
    // A keyword that is absent, or whose number cannot be read, leaves its field as it was; for a
    // new record that is the default set in QoMSNew. Unknown words are passed over.
    if (u == "MARKERCOLOR")
      std::fscanf(f, "%d", &a->MarkerColor);
    else if (u == "LINESTYLE")
      std::fscanf(f, "%d", &a->LineStyle);
    else if (u == "MARKERSTYLE")
      std::fscanf(f, "%d", &a->MarkerStyle);
    else if (u == "FONTSTYLE")
      std::fscanf(f, "%d", &a->FontStyle);
    else if (u == "LINEWIDTH")
      std::fscanf(f, "%lf", &a->LineWidth);
  }
}

void QoMSSaveJoxSpec(FILE* f, const QoTMSSystem* ms, const char* path) {
  std::fprintf(f, "\nBEGIN JoxSpec\n\n");
  std::fprintf(f, "TRAJECTORY_OPTION\t\t%s\n", ms->trajectoryOption.c_str());
  std::fprintf(f, "MISSILENAME\t\t\t%s\n", ms->missileName.c_str());
  std::fprintf(f, "LAUNCH\t\t\t\t%.17g  %.17g  %.17g\n", ms->launch[0], ms->launch[1],
               ms->launch[2]);
  std::fprintf(f, "DELTA_STARTTIME\t\t\t%.17g\n", ms->deltaStart);
  // Needs a line to itself, because QoMSLoadJoxSpec reads the epoch back as the rest of the line.
  std::fprintf(f, "EPOCH\t\t\t\t%s\n", ms->epoch.c_str());
  std::fprintf(f, "TRAJECTORY_VALUE\t\t%.17g\n", ms->trajectoryValue);
  std::fprintf(f, "\nBEGIN ImpactSpec\n\n");
  // Must be written before NUMRV, since LoadImpactSpec picks the form of the points by it.
  std::fprintf(f, "IMPACTTYPE\t\t\t%s\n", ms->impactType.c_str());
  std::fprintf(f, "RVTYPE\t\t\t\t%s\n", ms->rvType.c_str());
  const bool rangeAz = ms->impactType == "range_azimuth_impact";
  if (rangeAz) {
    std::fprintf(f, "NUMRV\t\t\t\t%d\n", ms->rvCount);
    const QoTMSTriple& t = ms->rangeAzimuth;
    std::fprintf(f, "\t\t%.17g   %.17g   %.17g\n", t[0], t[1], t[2]);
  } else if (!ms->rvHeld) {
    // Between DelState and LoadState the points are gone; a count without them would not read back.
    std::fprintf(f, "NUMRV\t\t\t\t%d\n", 0);
    QoUtMsgPost(QO_MSG_WARNING, 1, 0, 0, kFileSrc, __LINE__,
                "%s was saved without its %d impact points: they are not loaded (its state was "
                "deleted).",
                path ? path : "A missile system", ms->rvCount);
  } else {
    // Counted from the points themselves and not from rvCount, so the number always agrees with
    // the lines that follow.
    std::fprintf(f, "NUMRV\t\t\t\t%d\n", int32_t(ms->rv.size()));
    for (const QoTMSTriple& t : ms->rv)
      std::fprintf(f, "\t\t%.17g   %.17g   %.17g\n", t[0], t[1], t[2]);
  }
  std::fprintf(f, "\nEND ImpactSpec\n");
  std::fprintf(f, "\nEND JoxSpec\n");
}

void QoMSLoadJoxSpec(FILE* f, QoTMSSystem* ms, QoErr& err) {
  err = 0;
  if (!f || !ms) return PostNull(kFileSrc, __LINE__, err);
  std::string w;
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u.compare(0, 3, "END") == 0) {
      if (Ends(f, u, "JOXSPEC")) return;
      continue;
    }
    if (u == "TRAJECTORY_OPTION") {
      if (QoDbNextWord(f, w)) ms->trajectoryOption = w;
    } else if (u == "MISSILENAME") {
      if (QoDbNextWord(f, w)) ms->missileName = w;
    } else if (u == "LAUNCH") {
      ReadTriple(f, ms->launch);
    } else if (u == "DELTA_STARTTIME") {
      std::fscanf(f, "%lf", &ms->deltaStart);
    } else if (u == "EPOCH") {
      ms->epoch = QoUtStrReadLine(f);
    } else if (u == "TRAJECTORY_VALUE") {
      // A failed read leaves the present value in place.
      std::fscanf(f, "%lf", &ms->trajectoryValue);
    } else if (u == "IMPACTSPEC") {
      // A separate code lets err change only when the nested block is refused. The remaining
      // keywords are still read after that.
      QoErr ie = 0;
      LoadImpactSpec(f, ms, ie);
      if (ie) err = ie;
    }
  }
}

QoWord QoMSNew(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  if (!path) {
    PostNull(kClassSrc, __LINE__, err);
    return 0;
  }
  // Created with new and released with delete in QoMSUnload; the other methods receive this
  // pointer as their data word.
  auto* ms = new QoTMSSystem();
  QoMSSetAttrDefaults(&ms->attr);
  return reinterpret_cast<QoWord>(ms);
}

QoWord QoMSUnload(const char* path, QoWord data, QoWord, QoErr& err) {
  err = 0;
  if (!path || !data) {
    PostNull(kClassSrc, __LINE__, err);
    return 0;
  }
  delete Rec(data);
  return 0;
}

namespace {
// Reads the object's .ms file: every block, or with stateOnly the JoxSpec alone. False when
// the file was not read at all.
bool ReadFile(const char* path, QoWord data, QoWord arg, bool stateOnly, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTLoadRequest*>(arg);
  QoTMSSystem* ms = Rec(data);
  if (!path || !ms || !req) return PostNull(kFileSrc, __LINE__, err), false;
  const std::string file = FileOf(path, req->dir);
  FILE* f = Open(file, err);
  if (!f) return false;
  // Must be set before parsing, as SubObjSection takes the path from here.
  CurrentPath() = path;
  // Cleared for each read, or an error from an earlier file would be reported for this one.
  g_sectionErr = 0;
  QoErr e = 0;
  QoTList* table = QoDbParserCreate(e);
  // The last word given to each entry is what its section reader gets as `data`: the record here,
  // the attributes or the request below. With stateOnly the other blocks have no reader, so
  // attributes and sub-objects stay untouched.
  QoDbParserAddKeyword(table, "JoxSpec", JoxSection, data, e);
  if (!stateOnly) {
    QoDbParserAddKeyword(table, "Attributes", AttrSection, reinterpret_cast<QoWord>(&ms->attr), e);
    QoDbParserAddKeyword(table, "Extensions", QoDbExtLoad, arg, e);
    QoDbParserAddKeyword(table, "SubObjects", SubObjSection, arg, e);
  }
  QoDbParserParse(f, table, "MissileSystem", err);
  QoDbParserDelete(table, e);
  std::fclose(f);
  // The parser's own error comes first; a block's refusal is reported only when the parser found
  // nothing wrong.
  if (!err) err = g_sectionErr;
  if (err) {
    QoErr pe;
    QoUtErrorPost(err, file.c_str(), 0, 0, pe);
  }
  // True even with err set, since the file was opened and parsed. QoMSLoadState relies on this to
  // pass the message on after a refused block.
  return true;
}
}  // namespace

QoWord QoMSLoad(const char* path, QoWord data, QoWord arg, QoErr& err) {
  ReadFile(path, data, arg, false, err);
  return data;
}

QoWord QoMSLoadState(const char* path, QoWord data, QoWord arg, QoErr& err) {
  // The objects below get LoadState only if the file could be opened and parsed; the record is
  // returned either way.
  if (ReadFile(path, data, arg, true, err)) Forward(path, "LoadState", arg);
  return data;
}

QoWord QoMSSave(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* req = reinterpret_cast<const QoTDbSaveRequest*>(arg);
  QoTMSSystem* ms = Rec(data);
  if (!path || !ms || !req) {
    PostNull(kFileSrc, __LINE__, err);
    return data;
  }
  QoErr e = 0;
  const std::string name = QoUtGetInstName(path, e) ? QoUtGetInstName(path, e) : "";
  const std::string file = FileOf(path, req->dir);
  // The writer's result is kept apart from err, so PostFile can turn it into the file error
  // together with the file name.
  QoErr se = 0;
  // Written whole beside the old file and renamed over it: a failure leaves the old one.
  QoDbSaveFile(
      file.c_str(),
      [&](FILE* f, QoErr& werr) {
        werr = 0;
        QoErr we = 0;
        // Must come first, because Open reads the version before the parser looks for the
        // MissileSystem block.
        QoDbVersionWrite(f, we);
        std::fprintf(f, "\nBEGIN %s\n", "MissileSystem");
        std::fprintf(f, "\nName\t\t%s\n", name.c_str());
        QoMSSaveAttributes(f, &ms->attr);
        QoMSSaveJoxSpec(f, ms, path);
        QoDbExtSave(req, f, we);
        // A request with noChildren saves the system's own blocks and leaves the sub-objects out.
        if (!req->noChildren) QoDbSubObjSaveTree(f, path, req, we);
        std::fprintf(f, "\nEND %s\n\n", "MissileSystem");
      },
      se);
  if (se) PostFile(__LINE__, file, err);
  return data;
}

QoWord QoMSDelState(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTMSSystem* ms = Rec(data);
  if (!path || !ms) {
    PostNull(kClassSrc, __LINE__, err);
    return data;
  }
  ms->rv.clear();
  // Clearing alone keeps the vector's capacity, so this asks for the memory back as well.
  ms->rv.shrink_to_fit();
  // Tells QoMSSaveJoxSpec that the points are gone and not merely none. rvCount keeps the old
  // number for its warning.
  ms->rvHeld = false;
  Forward(path, "DelState", arg);
  Forward(path, "DelAttitude", arg);
  return data;
}

QoWord QoMSAnimCycle(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  // A null argument is refused here, while the two drawing methods below pass it on and take a
  // null path as nothing to do.
  if (!path || !data || !arg) {
    PostNull(kClassSrc, __LINE__, err);
    return 0;
  }
  Forward(path, "AnimCycle", arg);
  return data;
}

QoWord QoMSDrawGfx(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (path) Forward(path, "DrawGfx", arg);
  return data;
}

QoWord QoMSUpdateGfx(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  if (path) Forward(path, "UpdateGfx", arg);
  return data;
}

// Answers a new list on each call, sorted by interval and empty: no times are added for the system
// itself.
QoWord QoMSAvailableTimes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  return reinterpret_cast<QoWord>(
      QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err));
}

namespace {
QoWord Suffixes(const char*, QoWord, QoWord, QoErr& err) {
  err = 0;
  // Static because the caller receives a pointer to the array; the null entry marks its end.
  static const char* const kMs[] = {".ms", nullptr};
  return reinterpret_cast<QoWord>(kMs);
}
}  // namespace

const QoTMethod* QoMSSystemMethods(int32_t* count) {
  // Static so that the returned pointer stays valid. Loading and saving share one suffix function,
  // as both use .ms files.
  static const QoTMethod methods[] = {
      {"AnimCycle", QoMSAnimCycle, 0},
      {"FILELOADSUFFIXES", Suffixes, 1},
      {"FILESAVESUFFIXES", Suffixes, 1},
      {"NEW", QoMSNew, 0},
      {"LOAD", QoMSLoad, 0},
      {"SAVE", QoMSSave, 0},
      {"UNLOAD", QoMSUnload, 0},
      {"PosIsStatic", QoUtAnswerOne, 0},
      {"ProjToGround", QoUtAnswerZero, 0},
      {"LoadState", QoMSLoadState, 0},
      {"DelState", QoMSDelState, 0},
      {"DrawGfx", QoMSDrawGfx, 0},
      {"UpdateGfx", QoMSUpdateGfx, 0},
      {"AvailableTimes", QoMSAvailableTimes, 0},
  };
  // Worked out from the table's size, so a new entry needs no other change. A caller that does not
  // want the count may pass null.
  if (count) *count = static_cast<int32_t>(sizeof methods / sizeof methods[0]);
  return methods;
}

const QoTMethod* QoMSGfxMethods(int32_t* count) {
  // No marker of its own: the system is never a view's base or destination, its missiles are.
  static const QoTMethod methods[] = {
      {"IsViewBase", QoUtAnswerZero, 1},
      {"IsViewDest", QoUtAnswerZero, 1},
      {"IsChildrenViewBase", QoUtAnswerOne, 1},
      {"IsChildrenViewDest", QoUtAnswerOne, 1},
  };
  if (count) *count = static_cast<int32_t>(sizeof methods / sizeof methods[0]);
  return methods;
}
