/*
 * Builds a constellation out of one seed satellite and takes it down again. QoVeWalkerCreate saves
 * the seed once into a private scratch folder; for a slot of the pattern it then creates an
 * object, moves the saved file to that object's name, rewrites the Name line, loads it and
 * replaces the loaded elements with shifted ones before asking for an interval update. The walker
 * records are the shared state: the seed's holds the list of copies, a copy's points back to the
 * seed. QoVeUnloadWalker follows these links from either end, and a new run on the same seed calls
 * it first.
 */
#include "objects/vehicles/paths/QoVeWalker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/QoDbSubObj.h"
#include "core/QoMMem.h"
#include "core/QoUtDir.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxSeg.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/paths/QoVeMsgp4.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "objects/vehicles/paths/QoVePropBlocks.h"
#include "platform/PxConfig.h"
#include "platform/PxPath.h"

namespace {

constexpr char kSource[] = "QoVeWalker";
constexpr double kTwoPi = 6.283185307179586;
// Degrees per radian: offsets are computed in radians, while the MSGP4 set is shifted in degrees.
constexpr double kDeg = 57.29577951308232;

// Cleared when a run starts and set only once the folder exists, so a run refused before that
// leaves it empty. The text outlives the folder.
std::string& LastScratch() {
  static std::string s;
  return s;
}

// The outcome of posting goes to a local, so it can't replace the code handed back in err.
void Post(QoErr code, int line, QoErr& err) {
  err = code;
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
}

// A refusal of the seed, naming it and why.
void Refuse(int line, QoErr& err, const char* seedPath, const char* why) {
  err = QO_VE_ERR_WALKER;
  QoUtErrorPost(QO_VE_ERR_WALKER, kSource, line, seedPath, why);
}

// Posts the code twice, the second time with the text (mostly a file or object path) in the
// source's place. It sets no err: a caller that wants to fail must do so itself.
void Post2(QoErr code, int line, const std::string& more) {
  QoErr e;
  QoUtErrorPost(code, kSource, line, 0, e);
  QoUtErrorPost(code, more.c_str(), 0, 0, e);
}

std::string Str(const char* s) { return s ? s : ""; }

// Also decides which record type ShiftedElements casts to, so a name added here must belong to a
// propagator whose data is a QoTVeOrbitElem with angles in radians.
bool Analytic(const std::string& prop) {
  return prop == "J2Perturbation" || prop == "J4Perturbation" || prop == "TwoBody";
}

// Needs n of at least 1, as the logarithm of 0 has no finite value. For 12: log10 is 1.079, plus 1
// is 2.079, cut to 2.
int32_t Digits(int32_t n) { return static_cast<int32_t>(std::trunc(std::log10(double(n)) + 1)); }

// A number in a zero-filled field of `width` characters (at most five digits).
std::string Field(int32_t value, int32_t width) {
  // Pads to five digits and keeps the last ones: 7 in width 2 goes from "00007" to "07".
  char buf[32];
  std::snprintf(buf, sizeof buf, "%05d", value);
  std::string s = buf;
  if (width > 5) width = 5;
  return s.size() > size_t(width) ? s.substr(s.size() - width) : s;
}

// The library's buffer is freed here and the caller gets its own string. An empty result also
// serves QoVeUnloadWalker as the sign that a record no longer belongs to an object.
std::string PathOfRecord(QoTVehicle* veh) {
  QoErr e = 0;
  char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(veh), e);
  std::string s = p ? p : "";
  if (p) QoMMemFree(p, e);
  return s;
}

// The seed's element set moved to its place in the pattern; null when it has none.
void* ShiftedElements(const QoTVePath& seed, double nodeOffset, double anomalyOffset, QoErr& err) {
  err = 0;
  const std::string prop = Str(seed.propName);
  if (!seed.propData) return nullptr;
  if (Analytic(prop)) {
    void* copy = nullptr;
    QoVeOrbitElemCopy(seed.propData, &copy, err);
    auto* el = static_cast<QoTVeOrbitElem*>(copy);
    if (!el) return nullptr;
    // fmod takes off whole turns but keeps the sign, so a negative sum stays negative.
    el->raan = std::fmod(nodeOffset + el->raan, kTwoPi);
    el->trueAnomaly = std::fmod(anomalyOffset + el->trueAnomaly, kTwoPi);
    el->ascNodeType = 1;
    return el;
  }
  // Any propagator name that isn't analytic ends up here; the cast holds because QoVeWalkerCreate
  // has let only MSGP4 through besides the analytic ones.
  void* copy = nullptr;
  QoVeMsgp4ElemCopy(seed.propData, &copy, err);
  auto* el = static_cast<QoTMsgp4Elem*>(copy);
  if (!el) return nullptr;
  // Both offsets are added, as for the analytic sets, so that both kinds phase alike.
  el->raan = std::fmod(el->raan + nodeOffset * kDeg, 360.0);
  // Example: an anomaly of 300 degrees with an offset of pi/2 gives 390, stored as 30.
  el->meanAnomaly = std::fmod(anomalyOffset * kDeg + el->meanAnomaly, 360.0);
  return el;
}

}  // namespace

const std::string& QoVeWalkerLastScratch() { return LastScratch(); }

// Works on the whole file in memory: lines are copied until the top block's Name line, which is
// replaced, and the rest is appended in one piece. A file without such a line is written back with
// the same text.
void QoVeWalkerRenameInFile(const char* dir, const char* prevName, const char* newName,
                            const char* suffix, QoErr& err) {
  err = 0;
  const std::string d = Str(dir), sfx = Str(suffix);
  const std::string file = d + "/" + Str(newName) + sfx;
  FILE* in = pyx::platform::openFile(file, "rb");
  if (!in) {
    err = static_cast<QoErr>(-1);
    Post2(err, __LINE__, file);
    return;
  }
  (void)prevName;
  std::string all;
  char piece[1 << 16];
  for (size_t got; (got = std::fread(piece, 1, sizeof piece, in)) > 0;) all.append(piece, got);
  // Asked before fclose, after which the stream can't be queried. A failed read skips the save, so
  // a partly read text never replaces the file.
  const bool readOk = !std::ferror(in);
  std::fclose(in);
  // Only the Name line of the top block names the object; lines are taken whole, so a long
  // line is never split and a name elsewhere (a child's, a comment) stays as it is. The lines
  // after it are the file's as they stand.
  int depth = 0;
  std::string text;
  text.reserve(all.size() + Str(newName).size() + 8);
  for (size_t at = 0; at < all.size();) {
    const size_t newline = all.find('\n', at);
    // A last line without a newline runs to the end of the file, so the loop still moves forward
    // and stops.
    const size_t end = newline == std::string::npos ? all.size() : newline + 1;
    const std::string_view line(all.data() + at, end - at);
    const size_t from = line.find_first_not_of(" \t");
    const std::string_view head = from == std::string_view::npos ? "" : line.substr(from);
    // The carriage return is among the separators, so "END" is recognised in files with CRLF line
    // ends too.
    const std::string_view word = head.substr(0, head.find_first_of(" \t\r\n"));
    if (word == "BEGIN")
      ++depth;
    else if (word == "END")
      --depth;
    // The depth is counted before this test, so 1 means directly inside the outermost BEGIN; a
    // Name in a nested block is met at depth 2 or more and is copied unchanged.
    if (depth == 1 && word == "Name") {
      text += "Name\t\t" + Str(newName) + "\n";
      text.append(all, end, std::string::npos);
      break;
    }
    text.append(line);
    at = end;
  }
  // through the one checked save: a link, FIFO or device of the name is refused, and the
  // old file stays whole unless the new one is
  if (!readOk ||
      pyx::platform::saveFileAtomically(pyx::platform::resolveForWrite(file), text) != 0) {
    err = static_cast<QoErr>(-1);
    Post2(err, __LINE__, file);
  }
}

// Accepts the record of a seed or of a copy; a copy leads to its seed and the whole pattern goes.
// A vehicle without a walker record is no error. When an unload fails the loop carries on, and err
// keeps the last such failure.
QoWord QoVeUnloadWalker(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!veh) {
    Post(QO_VE_ERR_NULL, __LINE__, err);
    return 0;
  }
  if (!veh->walker) return 0;
  if (veh->walker->seed) {
    // The seed may have been unloaded since: only a record that still names an object is used.
    if (PathOfRecord(veh->walker->seed).empty()) return 0;
    veh = veh->walker->seed;
    if (!veh->walker) return 0;
  }
  QoTVeWalker* w = veh->walker;
  if (w->list) {
    QoErr e = 0;
    const std::string seedPath = PathOfRecord(veh);
    // Graphics updates are switched off on the seed during the removal and back on afterwards,
    // followed by a single UpdateGfx.
    int32_t off = 0;
    if (!seedPath.empty())
      ExecFirst(seedPath.c_str(), QO_UPLOCAL, "SetUpdateGfxFlag", reinterpret_cast<QoWord>(&off),
                e);
    // Snapshot: unloading a copy frees its record, and the list only names them.
    std::vector<QoTVehicle*> copies;
    const int32_t n = QoUtListNumEntries(w->list, e);
    for (int32_t k = 1; k <= n; ++k)
      copies.push_back(static_cast<QoTVehicle*>(QoUtListGetNthEntry(k, w->list, e)));
    for (QoTVehicle* c : copies) {
      const std::string p = PathOfRecord(c);
      if (p.empty()) {
        // This copy was already unloaded by other means, so only its list entry is left to drop.
        QoUtListRemoveEntry(c, w->list, e);
        continue;
      }
      QoErr ue = 0;
      // Sent before the unload because it passes the record's address, which is no longer valid
      // afterwards. Its own error is discarded so that only the unload's counts.
      ExecFirst(p.c_str(), QO_UPLOCAL, "UiBrowsRemInst", reinterpret_cast<QoWord>(c), ue);
      ue = 0;
      QoUtUnloadInst(p.c_str(), ue);
      if (ue) err = ue;
    }
    QoErr fe = 0;
    // Must follow the loop, which still uses w->list; w is not touched after this.
    QoVeFreeWalkerData(veh, fe);
    int32_t on = 1;
    if (!seedPath.empty()) {
      ExecFirst(seedPath.c_str(), QO_UPLOCAL, "SetUpdateGfxFlag", reinterpret_cast<QoWord>(&on), e);
      ExecFirst(seedPath.c_str(), QO_UPLOCAL, "UpdateGfx", 0, e);
    }
  }
  return 0;
}

// Checks the input, removes an earlier pattern, saves the seed, then fills the slots plane by
// plane. A refusal or a failure up to the save returns null with err set. After that, trouble with
// a single copy is posted at most and the run goes on, so the returned list can be shorter than P
// x S.
QoTList* QoVeWalkerCreate(const char* seedPath, int32_t P, int32_t S, int32_t mode, int32_t F,
                          double phaseValue, double nodeValue, int32_t colorByPlane, QoErr& err) {
  err = 0;
  LastScratch().clear();
  QoErr e = 0;
  auto* seed = seedPath ? reinterpret_cast<QoTVehicle*>(QoUtGetInstData(seedPath, e)) : nullptr;
  if (!seed) {
    Post(QO_VE_ERR_NULL, __LINE__, err);
    return nullptr;
  }
  // The product is taken in 64 bits, since 65536 x 65536 would overflow 32. The limit also keeps
  // both counts within the five digits that Field can write.
  if (P < 1 || S < 1 || P * int64_t(S) > 99999) {
    Refuse(__LINE__, err, seedPath,
           "the planes and satellites a plane must be at least 1, 99999 in all");
    return nullptr;
  }
  if (seed->path.kind != QO_VE_PATH_ORBIT) {
    Refuse(__LINE__, err, seedPath, "the seed has no orbit");
    return nullptr;
  }
  if (seed->walker) {
    // The marker is set to 1 only at the end of a completed run, which is how a seed's record is
    // told from a copy's.
    if (seed->walker->seedMarker != 1) {
      Refuse(__LINE__, err, seedPath, "the satellite is a copy of another seed, not a seed");
      return nullptr;
    }
    QoErr ue = 0;
    QoVeUnloadWalker(seedPath, reinterpret_cast<QoWord>(seed), 0, ue);
    QoVeFreeWalkerData(seed, ue);
  }
  // From here on, an exit on failure has to free this record again, or the next run would find it
  // and refuse the seed.
  seed->walker = QoMMemNew<QoTVeWalker>(e);
  if (!seed->walker) return err = e, nullptr;
  const std::string prop = Str(seed->path.propName);
  if (!Analytic(prop) && prop != "MSGP4") {
    QoVeFreeWalkerData(seed, e);
    Refuse(__LINE__, err, seedPath, "the seed's propagator is neither an analytic one nor SGP4");
    return nullptr;
  }
  // A private folder: nobody else's files can be in it or be planted there.
  std::string scratch = Str(QoUtGetTempDir(e));
  if (scratch.empty()) scratch = "/tmp";
  if (scratch.back() != '/') scratch += '/';
  // mkdtemp needs the six X at the end and overwrites them in place, so scratch holds the real
  // folder name afterwards. The folder is created with access for its owner only.
  scratch += ".Walker-XXXXXX";
  if (!::mkdtemp(scratch.data())) {
    QoVeFreeWalkerData(seed, e);
    Post2(QO_VE_ERR_FILE, __LINE__, scratch);
    err = QO_VE_ERR_FILE;
    return nullptr;
  }
  LastScratch() = scratch;
  auto cleanup = [&]() {
    QoErr de = 0;
    QoUtDirRemoveTree(scratch.c_str(), de);
  };
  QoTDbSaveRequest save{seedPath, scratch.c_str(), 0, 0, 0, 0};
  QoErr se = 0;
  ExecFirst(seedPath, QO_LOCAL, "SAVE", reinterpret_cast<QoWord>(&save), se);
  if (se) {
    // A record left behind would make every later run on this seed fail.
    QoVeFreeWalkerData(seed, e);
    cleanup();
    Post(QO_VE_ERR_FILE, __LINE__, err);
    return nullptr;
  }
  QoErr xe = 0;
  // The first suffix the object reports names the saved file; ".sa" stands in when it reports
  // none.
  auto* suffixes = reinterpret_cast<const char* const*>(
      ExecFirst(seedPath, QO_LOCAL, "FILELOADSUFFIXES", 0, xe));
  const std::string suffix = suffixes && suffixes[0] ? suffixes[0] : ".sa";
  const std::string seedName = Str(QoUtGetInstName(seedPath, e));

  QoTVeWalker* w = seed->walker;
  w->planes = P;
  w->satsPerPlane = S;
  w->phasing = F;
  w->colorByPlane = colorByPlane;
  w->mode = mode;
  w->nodeValue = nodeValue;
  w->phaseValue = phaseValue;

  const double T = double(P) * S;
  // Example for mode 0 with P = 3, S = 4, F = 1 and nodeValue a full turn: d is 30 degrees, planes
  // lie 120 degrees apart (nodeValue / P), the phase grows by 30 degrees from plane to plane, and
  // satellites within a plane are 90 degrees apart (a full turn / S). In other modes the node and
  // phase steps are the caller's values, in radians.
  const double d = kTwoPi / T;
  double nodeStep, phaseStep;
  if (mode == 0) {
    nodeStep = nodeValue / kTwoPi * d * S;
    phaseStep = F * d;
  } else {
    nodeStep = nodeValue;
    phaseStep = phaseValue;
  }
  const double inPlaneStep = d * P;
  const int32_t nP = Digits(P), nS = Digits(S);
  // Cuts the seed's name so that a copy's name stays within 30 characters. The fixed digit widths
  // keep names distinct: with 12 planes of 12, plane 1 satellite 11 ends in "0111" and plane 11
  // satellite 1 in "1101".
  const std::string base = seedName.substr(0, size_t(std::max(0, 30 - nP - nS)));

  // Two lists with different owners: this one stays with the seed for the later removal and
  // compares entries by address, while result goes to the caller.
  w->list = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, e);
  // Drawn once per plane before the loop, so that the copies in a plane share one color.
  std::vector<int32_t> colors;
  if (colorByPlane == 1)
    for (int32_t i = 0; i < P; ++i) colors.push_back(QoGxNextDefaultColor());
  QoTList* result = QoUtListCreate(nullptr, nullptr, QO_LIST_APPEND, e);

  std::string classPath = seedPath;
  QoUtStripObjectName(classPath.data());
  // The name was stripped inside the character buffer, so the string's length must be brought back
  // to the new terminator; otherwise text appended later would land behind a null character.
  classPath.resize(std::strlen(classPath.c_str()));
  double interval[2] = {0, 0};
  // The seed's span: its available interval, else what its ephemeris covers.
  const QoTVeEphem& sep = seed->path.ephem;
  const bool haveInterval = sep.available != nullptr || (sep.count > 0 && sep.times);
  if (sep.available) {
    interval[0] = sep.available->start;
    interval[1] = sep.available->stop;
  } else if (haveInterval) {
    interval[0] = sep.times[0];
    interval[1] = sep.times[sep.count - 1];
  }
  // There is a single saved file, handed on from copy to copy. prev follows it only after a
  // successful move, so the next move starts from the name the file really has.
  std::string prev = seedName;
  for (int32_t i = 0; i < P; ++i) {
    const double nodeOffset = i * nodeStep;
    double anomalyOffset = i * phaseStep;
    for (int32_t j = 1; j <= S; ++j) {
      const std::string name = base + Field(i + 1, nP) + Field(j, nS);
      QoErr ce = 0;
      if (!QoUtIsInstNameFree(classPath.c_str(), name.c_str(), ce)) continue;
      QoUtCreateInst(classPath.c_str(), name.c_str(), ce);
      if (ce) continue;
      const std::string copyPath = classPath + "/" + name;
      auto* copy = reinterpret_cast<QoTVehicle*>(QoUtGetInstData(copyPath.c_str(), ce));
      if (!copy) continue;
      ExecFirst(copyPath.c_str(), QO_LOCAL, "InitGfx", 0, ce);
      const std::string from = scratch + "/" + prev + suffix, to = scratch + "/" + name + suffix;
      QoErr me = 0;
      QoUtFileMove(from.c_str(), to.c_str(), me);
      QoErr m3 = 0;
      // The companion file, with "3" after the suffix, is optional and moves along only if it
      // exists.
      if (QoUtFileAccess((from + "3").c_str(), 0) == 0)
        QoUtFileMove((from + "3").c_str(), (to + "3").c_str(), m3);
      if (!me) {
        prev = name;
        QoErr re = 0;
        QoVeWalkerRenameInFile(scratch.c_str(), seedName.c_str(), name.c_str(), suffix.c_str(), re);
        QoTLoadRequest load{copyPath.c_str(), scratch.c_str(), 0, 0};
        QoErr le = 0;
        ExecFirst(copyPath.c_str(), QO_LOCAL, "LOAD", reinterpret_cast<QoWord>(&load), le);
        Exec(copyPath.c_str(), QO_DOWN, "LOADPP", 0, nullptr, le);
        ExecFirst(copyPath.c_str(), QO_LOCAL, "LOADPP", 0, le);
      } else {
        Post2(QO_VE_ERR_FILE, __LINE__, from);
      }
      QoUtListAddEntry(copy, result, ce);
      if (!copy->walker) copy->walker = QoMMemNew<QoTVeWalker>(ce);
      if (copy->walker) {
        // In a copy's record these fields hold its own place, counted from 1 (plane i + 1,
        // position j), not the totals kept in the seed's record.
        copy->walker->seed = seed;
        copy->walker->planes = i + 1;
        copy->walker->satsPerPlane = j;
      }
      QoUtListAddEntry(copy, w->list, ce);
      QoErr pe = 0;
      // Has to come after the load, which brings in the seed's own elements, and before
      // IntervalUpdate, which should work from the shifted ones. Without shifted data the copy
      // keeps what it loaded.
      void* data = ShiftedElements(seed->path, nodeOffset, anomalyOffset, pe);
      if (data) QoVePathSetProp(&copy->path, QO_VE_PATH_ORBIT, prop.c_str(), data, 1, pe);
      if (colorByPlane == 1) {
        const int32_t c = colors[size_t(i)];
        copy->attr.MarkerColor = copy->attr.GroundTrackColor = copy->attr.SwathColor =
            copy->attr.LabelColor = c;
      }
      QoErr ie = 0;
      ExecFirst(copyPath.c_str(), QO_LOCAL, "IntervalUpdate",
                haveInterval ? reinterpret_cast<QoWord>(interval) : 0, ie);
      // A cancel, or a code that QoVeStateOk accepts, is passed over; another error is posted with
      // the copy's path and the loop continues.
      if (ie && ie != QO_VE_ERR_CANCELLED && !QoVeStateOk(ie)) Post2(ie, __LINE__, copyPath);
      anomalyOffset += inPlaneStep;
    }
  }
  // Also removes the saved file, which still lies there under the name it was last moved to.
  cleanup();
  w->seedMarker = 1;
  const std::string parent = classPath.substr(0, classPath.rfind('/'));
  if (!parent.empty()) ExecFirst(parent.c_str(), QO_LOCAL, "UpdateGfx", 0, e);
  return result;
}
