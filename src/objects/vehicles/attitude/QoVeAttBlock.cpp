// The Attitude and MassProperties blocks of the vehicle file.
#include <cmath>
#include <cstring>
#include <string>

#include "core/QoDbFile.h"
#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "objects/vehicles/QoVeErrors.h"
#include "objects/vehicles/QoVeFileUtil.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "platform/PxPath.h"
#include "time/QoUtDateText.h"

namespace {

// Turns the Attitude and MassProperties text of a vehicle file into records hung on the
// QoTVehicle, and writes those records back as text. QoVeAttAddSections registers the two loaders
// with the parser. QoVeLoadAttitude then reads word by word, picks the reader of an attitude type
// from kTypes, and passes the other sub-blocks to readers of their own, which normally consume the
// stream up to their END line. Angles are radians in the records and degrees in the file. The
// savers write the labels that the loaders match, so both sides must change together.
constexpr char kSaveSrc[] = "QoVeSave";
// Multiply by this when reading and divide when writing: 90 degrees in the file is 1.5708 in the
// record.
constexpr double kDeg = M_PI / 180.0;
// Revolutions per minute to radians per second: 60 in the file becomes 60 * 2 pi / 60 = 6.283 in
// the record.
constexpr double kRpm = 2.0 * M_PI / 60.0;

std::string Str(const char* s) { return s ? s : ""; }

bool Word(FILE* f, std::string& w) { return QoDbReadWord(f, w); }

// Gives back `keep` when no number follows, so a caller that passes the field's present value
// leaves the field unchanged. A word that cannot start a number stays in the stream and is met
// next as a keyword.
double ReadNumber(FILE* f, double keep) {
  double v = 0;
  return std::fscanf(f, "%lf", &v) == 1 ? v : keep;
}
int32_t ReadInt(FILE* f, int32_t keep) {
  int v = 0;
  return std::fscanf(f, "%d", &v) == 1 ? v : keep;
}

// "END" followed by the block's keyword; another END word is passed over with its word.
bool EndOf(FILE* f, const std::string& u, const char* key) {
  if (u != "END") return false;
  // The word after END is consumed whether or not it matches, so the same END cannot be tested
  // against a second keyword.
  std::string w;
  return Word(f, w) && QoDbUpper(w) == key;
}

// The words of a sub-block up to "END <key>", upper-cased, '#' commenting out a line;
// each is handed to `word`, which reads the values it needs.
template <typename Fn>
void ForEachWord(FILE* f, const char* key, Fn word) {
  std::string w;
  // A sub-block without its END line runs on to the end of the stream and takes the words of later
  // blocks with it.
  while (Word(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    // Both forms go to the callback: the upper-cased one for matching keywords, the original one
    // for names whose case must be kept.
    const std::string u = QoDbUpper(w);
    if (EndOf(f, u, key)) break;
    word(u, w);
  }
}

double EpochOfLine(FILE* f, double keep) {
  // A date is several words long, so the whole rest of the line is taken; text that does not
  // convert leaves the caller's epoch in force.
  const std::string text = QoUtStrReadLine(f);
  QoErr e = 0;
  const double v = QoVeDateToEpSec(text, e);
  return e ? keep : v;
}

// Keeps the angle and its cosine and sine in step; setting `azimuth` alone would leave the other
// two describing the old angle.
void SetAzimuth(QoTVeAzimuthParams* az, double deg) {
  az->azimuth = deg * kDeg;
  az->cosAz = std::cos(az->azimuth);
  az->sinAz = std::sin(az->azimuth);
}

void ReadAzimuth(FILE* f, QoTVehicle* veh, int32_t type, const char* key) {
  // The old record has to go while attitude.type still describes it: QoVeAttParamsFree looks at
  // the type to tell an owned record from one borrowed from the path.
  QoVeAttParamsFree(veh);
  QoErr e = 0;
  auto* az = QoMMemNew<QoTVeAzimuthParams>(e);
  // The cosine of a zero azimuth, for a sub-block that gives no AZIMUTH.
  if (az) az->cosAz = 1.0;
  veh->attitude.params = az;
  veh->attitude.type = type;
  std::string w;
  bool azimuthRead = false;
  while (Word(f, w)) {
    const std::string u = QoDbUpper(w);
    if (EndOf(f, u, key)) break;
    // The loop runs even when the allocation failed, so that the sub-block's words are still
    // consumed up to its END.
    if (u == "AZIMUTH" && az) {
      SetAzimuth(az, ReadNumber(f, az->azimuth / kDeg));
      azimuthRead = true;
    }
  }
  // ECFVVLH's azimuth is optional: a block without one (as a vehicle without parameters
  // writes it) reads back without parameters, so that a load and save leave the file as it was
  if (type == ECFVVLH && !azimuthRead) QoVeAttParamsFree(veh);
}

void ReadSpin(FILE* f, QoTVehicle* veh, int32_t type, const char* key, double epoch) {
  QoVeAttParamsFree(veh);
  QoErr e = 0;
  auto* s = QoMMemNew<QoTVeSpinParams>(e);
  veh->attitude.type = type;
  veh->attitude.params = s;
  // Without a record the sub-block's words stay in the stream, and the loop of QoVeLoadAttitude
  // passes over them together with their END line.
  if (!s) return;
  // The scenario epoch, handed down by QoVeLoadAttitude, stands until an ATTEPOCH line replaces
  // it.
  s->epoch = epoch;
  // Defaults for a sub-block that omits the two words. They are only stored here: the angles go
  // through QoVeEuler123ToQuat whatever these values are.
  s->uiSequence = 321;
  s->uiCoordType = 2;
  // Pitch, roll and the two ui values belong to SPINNING alone; in the other spinning types these
  // words are passed over, and the saver does not write them.
  const bool full = type == SPINNING;
  ForEachWord(f, key, [&](const std::string& u, const std::string&) {
    // The present value is turned into file units before it is offered as the fallback, because
    // the result is multiplied by the factor in either case. The other angles here follow the same
    // pattern.
    if (u == "SPINRATE")
      s->spinRate = ReadNumber(f, s->spinRate / kRpm) * kRpm;
    else if (u == "OFFSET")
      s->offset = ReadNumber(f, s->offset / kDeg) * kDeg;
    else if (u == "ATTEPOCH")
      s->epoch = EpochOfLine(f, s->epoch);
    else if (full && u == "PITCH")
      s->pitch = ReadNumber(f, s->pitch / kDeg) * kDeg;
    else if (full && u == "ROLL")
      s->roll = ReadNumber(f, s->roll / kDeg) * kDeg;
    else if (full && u == "UISEQUENCE")
      s->uiSequence = ReadInt(f, s->uiSequence);
    else if (full && u == "UICOORDTYPE")
      s->uiCoordType = ReadInt(f, s->uiCoordType);
  });
  // Done after the loop because it needs both angles, which may come in either order. The yaw is
  // fixed at zero.
  if (full) QoVeEuler123ToQuat(0, s->pitch, s->roll, &s->baseQuat, s->baseMatrix, s->spinAxis, e);
}

void ReadFixed(FILE* f, QoTVehicle* veh, int32_t type, const char* key) {
  QoVeAttParamsFree(veh);
  QoErr e = 0;
  auto* p = QoMMemNew<QoTVeFixedEciParams>(e);
  veh->attitude.type = type;
  veh->attitude.params = p;
  if (!p) return;
  p->uiSequence = 321;
  p->uiCoordType = 2;
  // Only this type has a yaw of its own; for the other fixed type a YAW word is ignored and zero
  // goes into the rotation below.
  const bool ypr = type == YPRFIXEDECI;
  ForEachWord(f, key, [&](const std::string& u, const std::string&) {
    if (ypr && u == "YAW")
      p->yaw = ReadNumber(f, p->yaw / kDeg) * kDeg;
    else if (u == "PITCH")
      p->pitch = ReadNumber(f, p->pitch / kDeg) * kDeg;
    else if (u == "ROLL")
      p->roll = ReadNumber(f, p->roll / kDeg) * kDeg;
    else if (u == "UISEQUENCE")
      p->uiSequence = ReadInt(f, p->uiSequence);
    else if (u == "UICOORDTYPE")
      p->uiCoordType = ReadInt(f, p->uiCoordType);
  });
  // The quaternion, matrix and body z axis are derived from the angles, so they are computed once
  // all words are read, even if no angle was given.
  QoVeEuler123ToQuat(ypr ? p->yaw : 0.0, p->pitch, p->roll, &p->fixedQuat, p->fixedMatrix, p->bodyZ,
                     e);
}

QoTVeTargeting* Targeting(QoTVehicle* veh) {
  // Made on first need, so an AssignedTargets sub-block works without a TargetAttitude before it.
  // The result is null only when the allocation fails.
  if (!veh->attitude.targeting) {
    QoErr e = 0;
    veh->attitude.targeting = QoVeTargetingNew(e);
  }
  return static_cast<QoTVeTargeting*>(veh->attitude.targeting);
}

// The settings shared by the two targeting sub-blocks; false for any other word.
bool TargetSetting(FILE* f, const std::string& u, QoTVeTargeting* tg) {
  std::string w;
  if (u == "TARGETINGON") {
    // The upper-cased word is looked up inside the string: "On" is found and gives 1, "Off" is not
    // and gives 0.
    if (Word(f, w)) tg->targetingOn = std::strstr("YESONTRUE", QoDbUpper(w).c_str()) ? 1 : 0;
  } else if (u == "NUMBEROFTARGETS") {
    // Read only to take the number off the stream, since the lists count their own entries. Left
    // there, it would be taken for a target's name in AssignedTargets.
    ReadInt(f, 0);
  } else if (u == "MAXSLEWRATE") {
    tg->maxSlewRate = ReadNumber(f, tg->maxSlewRate / kDeg) * kDeg;
  } else if (u == "MINSLEWRATE") {
    tg->minSlewRate = ReadNumber(f, tg->minSlewRate / kDeg) * kDeg;
  } else if (u == "FREESLEWDURATION") {
    tg->freeSlewDuration = ReadNumber(f, tg->freeSlewDuration);
  } else {
    // ReadAssignedTargets depends on this result: a word that is no setting is a target's name.
    return false;
  }
  return true;
}

QoTList* NewSchedule() {
  QoErr e = 0;
  // The list keeps its entries sorted by interval and releases them with QoVeSchedEntryFree, which
  // also releases the target reference inside each entry.
  return QoUtListCreate(QoVeSchedEntryFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
}

// The entry gets a target reference of its own with its own text, so the schedule and the assigned
// targets can be deleted independently.
QoTVeSchedEntry* NewEntry(double start, double stop, const char* path) {
  QoErr e = 0;
  auto* s = QoMMemNew<QoTVeSchedEntry>(e);
  auto* r = QoMMemNew<QoTVeTargetRef>(e);
  // Either allocation may fail alone, so both are released and the caller, seeing null, adds
  // nothing.
  if (!s || !r) {
    QoMMemFree(s, e);
    QoMMemFree(r, e);
    return nullptr;
  }
  s->start = start;
  s->stop = stop;
  r->path = QoDbNewText(Str(path), e);
  s->extra = r;
  return s;
}

void ReadAssignedTargets(FILE* f, QoTVehicle* veh) {
  QoTVeTargeting* tg = Targeting(veh);
  if (!tg) return;
  // A line names a target and may add two times: "Facility/f1 0 600" assigns the target and
  // schedules it from 0 to 600. The targets are replaced here, while schedule entries are added to
  // a schedule that already exists.
  QoErr e = 0;
  if (tg->targetIntervals) QoUtListDelete(tg->targetIntervals, e);  // they point at the old list
  tg->targetIntervals = nullptr;
  if (tg->assignedTargets) QoUtListDelete(tg->assignedTargets, e);
  tg->assignedTargets = QoUtListCreate(QoVeTargetRefFree, nullptr, QO_LIST_APPEND, e);
  ForEachWord(f, "ASSIGNEDTARGETS", [&](const std::string& u, const std::string& w) {
    if (TargetSetting(f, u, tg)) return;
    // The key only borrows the text of `w` for the comparison; it must never enter a list or reach
    // QoVeTargetRefFree.
    QoTVeTargetRef key{const_cast<char*>(w.c_str()), nullptr, 0};
    bool have = false;
    for (int32_t k = 1; k <= QoUtListNumEntries(tg->assignedTargets, e) && !have; ++k)
      have = QoVeTargetRefCompare(&key, QoUtListGetNthEntry(k, tg->assignedTargets, e)) == 0;
    // A repeated name adds no second target, yet its line can still add another schedule interval.
    if (!have) {
      auto* r = QoMMemNew<QoTVeTargetRef>(e);
      if (r) {
        r->path = QoDbNewText(w, e);
        QoUtListAddEntry(r, tg->assignedTargets, e);
      }
    }
    if (!tg->schedule) tg->schedule = NewSchedule();
    // Taken whether or not it holds two numbers, since leftover times would be read as the next
    // target's name.
    const std::string rest = QoUtStrReadLine(f);
    double a = 0, b = 0;
    if (tg->schedule && std::sscanf(rest.c_str(), "%lf %lf", &a, &b) == 2)
      if (auto* s = NewEntry(a, b, w.c_str())) QoUtListAddEntry(s, tg->schedule, e);
  });
  // NewSchedule may have made an empty list above, so the flag depends on the entries and not on
  // the list alone.
  tg->useSchedule = tg->schedule && QoUtListNumEntries(tg->schedule, e) > 0 ? 1 : 0;
}

void ReadTargetAttitude(FILE* f, QoTVehicle* veh) {
  QoErr e = 0;
  // Targets and schedule read earlier go with the old record, so this sub-block has to come before
  // AssignedTargets and TargetSchedule, the order in which QoVeSaveAttitude writes them.
  QoVeTargetingFree(static_cast<QoTVeTargeting*>(veh->attitude.targeting));
  QoTVeTargeting* tg = QoVeTargetingNew(e);
  veh->attitude.targeting = tg;
  if (tg)
    tg->targetIntervals =
        QoUtListCreate(QoVeTgtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, e);
  ForEachWord(f, "TARGETATTITUDE", [&](const std::string& u, const std::string& w) {
    if (tg) TargetSetting(f, u, tg);
  });
}

// "Facility/f1" of "/Application/PYX/Scenario/s1/Facility/f1": cut after the fifth '/'.
std::string ScheduleTarget(const std::string& w) {
  // A name that does not start at the root is taken as already relative, and a path with fewer
  // than five slashes also comes back unchanged.
  if (w.empty() || w[0] != '/') return w;
  size_t pos = 0;
  for (int k = 0; k < 5; ++k) {
    pos = w.find('/', pos);
    if (pos == std::string::npos) return w;
    ++pos;
  }
  return w.substr(pos);
}

void ReadSchedule(FILE* f, QoTVehicle* veh) {
  // Nothing is created here: schedule lines name targets already assigned, so without them the
  // lines are read and dropped.
  auto* tg = static_cast<QoTVeTargeting*>(veh->attitude.targeting);
  QoErr e = 0;
  if (tg) {
    // This replaces any schedule built from times on the AssignedTargets lines.
    if (tg->schedule) QoUtListDelete(tg->schedule, e);
    tg->schedule = NewSchedule();
  }
  std::string w;
  while (Word(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    if (QoDbUpper(w.substr(0, 3)) == "END") {
      std::string n;
      // Only the first 14 letters are compared, the length of the keyword, so a longer word that
      // begins with it also closes the sub-block.
      if (Word(f, n) && QoDbUpper(n.substr(0, 14)) == "TARGETSCHEDULE") break;
      continue;
    }
    std::string a, b;
    // A line is three words: target, start and stop. They are all taken before the line can be
    // dropped, which keeps the next line's words in step.
    if (!Word(f, a) || !Word(f, b)) break;
    if (!tg || !tg->assignedTargets) continue;
    const std::string target = ScheduleTarget(w);
    QoTVeTargetRef key{const_cast<char*>(target.c_str()), nullptr, 0};
    QoTVeTargetRef* found = nullptr;
    for (int32_t k = 1; k <= QoUtListNumEntries(tg->assignedTargets, e) && !found; ++k) {
      auto* r = static_cast<QoTVeTargetRef*>(QoUtListGetNthEntry(k, tg->assignedTargets, e));
      if (QoVeTargetRefCompare(&key, r) == 0) found = r;
    }
    // A schedule line for a target that was not assigned is left out.
    if (!found) continue;
    QoErr ya = 0, yb = 0;
    // The times are day texts here, unlike the plain numbers on the AssignedTargets lines; if
    // either fails to convert, the line is dropped.
    const double start = QoUtDateYYDDDToEpSec(a.c_str(), ya);
    const double stop = QoUtDateYYDDDToEpSec(b.c_str(), yb);
    if (ya || yb) continue;
    if (auto* s = NewEntry(start, stop, found->path)) QoUtListAddEntry(s, tg->schedule, e);
  }
  if (tg) tg->useSchedule = tg->schedule && QoUtListNumEntries(tg->schedule, e) > 0 ? 1 : 0;
}

// A data-file name: the vehicle file's folder first, then the Database folder.
std::string Locate(const std::string& name) {
  const QoTVeLoadContext& ctx = QoVeLoadContext();
  std::string fileName = name;
  // The search works on a copy of the name, which is set again before the second search. If
  // neither search succeeds, the name is returned as given.
  std::string found = QoDbFileFind(ctx.objectPath.c_str(), 0, 0, nullptr, nullptr, fileName,
                                   ctx.dir.empty() ? nullptr : ctx.dir.c_str());
  if (found.empty()) {
    fileName = name;
    found = QoDbFileFind(ctx.objectPath.c_str(), 1, 0, nullptr, nullptr, fileName, nullptr);
  }
  return found.empty() ? name : found;
}

std::string Join(const std::string& dir, const std::string& name) {
  // An empty folder adds no slash, so the name then stands alone; otherwise "/data" and "x.a" give
  // "/data/x.a".
  std::string d = pyx::platform::toNative(dir);
  if (!d.empty() && d.back() != '/') d += '/';
  return d + pyx::platform::toNative(name);
}

void ReadDataFile(FILE* f, QoTVehicle* veh, double scEpoch) {
  QoErr e = 0;
  QoVeAttDataFileFree(static_cast<QoTVeAttDataFile*>(veh->attitude.dataFile));
  auto* df = QoMMemNew<QoTVeAttDataFile>(e);
  veh->attitude.dataFile = df;
  // An existing table is kept with its points, and only its `use` is set again. This must precede
  // the loop, where a USE line may override the 1.
  if (!veh->attitude.table) veh->attitude.table = QoMMemNew<QoTVeAttTable>(e);
  auto* tb = static_cast<QoTVeAttTable*>(veh->attitude.table);
  if (tb) tb->use = 1;
  if (!df) return;
  std::string dir, name;
  bool haveDir = false, haveName = false;
  auto setText = [&](char*& field, const std::string& v) {
    QoErr te = 0;
    if (field) QoMMemFree(field, te);
    field = QoDbNewText(v, te);
  };
  // FileName and Directory may come in either order. With the file name first it is located at
  // once and then replaced by the joined path; with the directory first, the directory is kept
  // until the name arrives.
  ForEachWord(f, "DATAFILE", [&](const std::string& u, const std::string& w) {
    if (u == "FILENAME") {
      name = QoUtStrReadLine(f);
      haveName = true;
      if (haveDir) {
        setText(df->fileName, Join(dir, name));
        // The directory is used up by this name: a further FileName line is searched for by Locate
        // unless a new one is given.
        haveDir = false;
        QoErr te = 0;
        QoMMemFree(df->directory, te);
        df->directory = nullptr;
      } else {
        setText(df->fileName, Locate(name));
      }
    } else if (u == "DIRECTORY") {
      dir = QoUtStrReadLine(f);
      if (haveName) {
        setText(df->fileName, Join(dir, name));
      } else {
        haveDir = true;
        setText(df->directory, dir);
      }
    } else if (u == "FORMAT") {
      df->format = ReadInt(f, df->format);
    } else if (u == "NUMPTS") {
      df->numPts = ReadInt(f, df->numPts);
    } else if (u == "EPOCH") {
      std::string text = QoUtStrReadLine(f);
      QoVeCutText(text, 30, "The attitude data file's epoch");
      setText(df->epochText, text);
      QoErr ce = 0;
      const double v = QoVeDateToEpSec(text, ce);
      // Seconds from the scenario epoch to the file's own: epochs of 4600 and 1000 give 3600. A
      // date that does not convert leaves the offset alone.
      if (!ce) df->epochOffset = v - scEpoch;
    } else if (u == "USE") {
      if (tb) tb->use = ReadInt(f, tb->use);
    }
  });
}

void ReadInteg(FILE* f, QoTVehicle* veh) {
  QoErr e = 0;
  QoVeAttIntegFree(static_cast<QoTVeAttInteg*>(veh->attitude.integrated));
  auto* ig = QoMMemNew<QoTVeAttInteg>(e);
  veh->attitude.integrated = ig;
  if (!ig) return;
  // Pairs each keyword with the field it fills. The pointers go into the new record, so the table
  // is valid only during this call.
  struct Num {
    const char* key;
    double* field;
  } nums[] = {{"STEPSIZE", &ig->stepSize}, {"QUATX", &ig->quat[0]},  {"QUATY", &ig->quat[1]},
              {"QUATZ", &ig->quat[2]},     {"QUATS", &ig->quat[3]},  {"OMEGAX", &ig->omega[0]},
              {"OMEGAY", &ig->omega[1]},   {"OMEGAZ", &ig->omega[2]}};
  std::string w;
  while (Word(f, w)) {
    const std::string u = QoDbUpper(w);
    if (EndOf(f, u, "INTEGRATIONDATA")) break;
    if (u == "ATTITUDEEPOCH")
      ig->attitudeEpoch = EpochOfLine(f, ig->attitudeEpoch);
    else if (u == "STARTTIME")
      ig->startTime = EpochOfLine(f, ig->startTime);
    else if (u == "STOPTIME")
      ig->stopTime = EpochOfLine(f, ig->stopTime);
    else if (u == "TORQUEFILE") {
      const std::string name = QoUtStrReadLine(f);
      QoErr te = 0;
      QoMMemFree(ig->torqueFile, te);
      ig->torqueFile = QoDbNewText(Locate(name), te);
    } else {
      for (const Num& n : nums)
        if (u == n.key) *n.field = ReadNumber(f, *n.field);
    }
  }
}

// Ties a type code to its two spellings and to the parameter record it uses, for the loader and
// the saver alike. `keyword` must be the upper-cased form of `written`, or a saved block would not
// be recognised when read.
struct TypeRow {
  int32_t code;
  const char* keyword;  // as read
  const char* written;
  int32_t kind;  // 0 azimuth, 1 spin, 2 fixed, 3 none
};
// The first row is also the saver's fallback for a type code that is not listed, so its position
// matters.
constexpr TypeRow kTypes[] = {
    {ECFVVLH, "ECFVVLH", "ECFVVLH", 0},
    {ECIVVLH, "ECIVVLH", "ECIVVLH", 0},
    {RELSUNLH, "RELSUNLH", "RELSUNLH", 0},
    {YPRFIXEDECI, "YPRFIXEDECI", "YPRFixedECI", 2},
    {PRFIXEDECIYAWNADIR, "PRFIXEDECIYAWNADIR", "PRFixedECIYawNadir", 2},
    {SPINNING, "SPINNING", "Spinning", 1},
    {MISSILE, "MISSILE", "MISSILE", 0},
    {SUNPOINTING, "SUNPOINTING", "SUNPOINTING", 0},
    {NADIRSPINNING, "NADIRSPINNING", "NadirSpinning", 1},
    {NADIRNORMAL, "NADIRNORMAL", "NADIRNORMAL", 0},
    {AIRCRAFT, "AIRCRAFT", "AIRCRAFT", 0},
    {SUNPOINTINGECLPNORMAL, "SUNPOINTINGECLPNORMAL", "SUNPOINTINGECLPNORMAL", 0},
    {SUNPOINTINGCBIZ, "SUNPOINTINGCBIZ", "SUNPOINTINGCBIZ", 0},
    {SUNPOINTINGOCCULNORMAL, "SUNPOINTINGOCCULNORMAL", "SUNPOINTINGOCCULNORMAL", 0},
    {SUNVECTORSPINNING, "SUNVECTORSPINNING", "SunVectorSpinning", 1},
    {DEADRECKONATT, "DEADRECKONATT", "DeadReckonAtt", 3},
    {SUNPOINTZORBIT, "SUNPOINTZORBIT", "SUNPOINTZORBIT", 0},
};

// Full precision: the block is read back into the same doubles.
void Num(FILE* f, const char* label, double v) { std::fprintf(f, "\n        %s%.17g\n", label, v); }

std::string DateText(double epSec) {
  QoErr e = 0;
  return QoVeEpSecToDate(epSec, e);
}

// The object path with the root path and the following '/' cut off.
std::string CutRoot(const std::string& p, const std::string& root) {
  // The slash test stops a root from matching part of a longer name: with root "/A/S",
  // "/A/S/Facility/f1" becomes "Facility/f1", while "/A/S2/f1" stays whole.
  if (!root.empty() && p.compare(0, root.size(), root) == 0 && p.size() > root.size() &&
      p[root.size()] == '/')
    return p.substr(root.size() + 1);
  return p;
}

std::string RefText(const QoTVeTargetRef* r, const std::string& root) {
  if (!r) return "";
  // The live object's path comes first. QoVeAttLoadPP frees the stored text of an assigned target
  // once it is resolved, so the text serves only references without an object.
  if (r->instance) {
    QoErr e = 0;
    char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(r->instance), e);
    if (p) {
      std::string s = CutRoot(p, root);
      QoMMemFree(p, e);
      return s;
    }
  }
  return Str(r->path);
}

}  // namespace

QoWord QoVeLoadAttitude(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!f || !veh) return 0;
  QoTVeAttitude& att = veh->attitude;
  att.type = 0;
  const QoTVeLoadContext& ctx = QoVeLoadContext();
  // Stays zero when the epoch cannot be had or does not convert; spin epochs and data-file offsets
  // are then measured from zero.
  double sc = 0.0;
  {
    QoErr e = 0;
    auto* ep = ctx.objectPath.empty() ? nullptr
                                      : reinterpret_cast<const char*>(ExecFirst(
                                            ctx.objectPath.c_str(), QO_UPLOCAL, "Epoch", 0, e));
    QoErr ce = 0;
    if (ep && !e) sc = QoVeDateToEpSec(ep, ce);
    if (ce) sc = 0.0;
  }
  std::string w;
  // BEGIN has no branch of its own: it is passed over like any unknown word, and the keyword after
  // it selects the reader.
  while (Word(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    const std::string u = QoDbUpper(w);
    if (u == "END") {
      // An END with another word is skipped together with that word, so leftovers of a sub-block
      // do not end the block.
      if (Word(f, w) && QoDbUpper(w) == "ATTITUDE") break;
      continue;
    }
    if (u == "BLOCKINGFACTOR") {
      const int32_t b = ReadInt(f, att.blocking);
      att.blocking = b > 0 ? b : att.blocking;  // the table allocation divides by it
      continue;
    }
    const TypeRow* row = nullptr;
    for (const TypeRow& r : kTypes)
      if (u == r.keyword) row = &r;
    if (row) {
      if (row->kind == 0)
        ReadAzimuth(f, veh, row->code, row->keyword);
      else if (row->kind == 1)
        ReadSpin(f, veh, row->code, row->keyword, sc);
      else if (row->kind == 2)
        ReadFixed(f, veh, row->code, row->keyword);
      else {
        // the law borrows the path's data from its first evaluation on: an owned record
        // left here would never be freed
        QoVeAttParamsFree(veh);
        // Set only after the release above: with this type already in place QoVeAttParamsFree
        // would treat the old record as borrowed and leave it allocated.
        att.type = DEADRECKONATT;
      }
      continue;
    }
    if (u == "ASSIGNEDTARGETS")
      ReadAssignedTargets(f, veh);
    else if (u == "TARGETATTITUDE")
      ReadTargetAttitude(f, veh);
    else if (u == "TARGETSCHEDULE")
      ReadSchedule(f, veh);
    else if (u == "DATAFILE")
      ReadDataFile(f, veh, sc);
    else if (u == "INTEGRATIONDATA")
      ReadInteg(f, veh);
  }
  return 0;
}

QoWord QoVeLoadMassProps(FILE* f, QoWord data, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  if (!f || !veh) return 0;
  QoErr e = 0;
  if (!veh->massProps) veh->massProps = QoMMemNew<QoTVeMassProps>(e);
  QoTVeMassProps* m = veh->massProps;
  if (!m) return 0;
  // The mass and the diagonal start from these defaults on every load, even for an existing
  // record; the off-diagonal terms keep their values unless the block names them.
  m->mass = 1000.0;
  m->inertia[0] = m->inertia[4] = m->inertia[8] = 4500.0;
  ForEachWord(f, "MASSPROPERTIES", [&](const std::string& u, const std::string& w) {
    // The matrix is three rows of three, so YX sits at 3 and XY at 1. Each product is stored at
    // both places to keep the matrix symmetric.
    double* i = m->inertia;
    if (u == "MASS")
      m->mass = ReadNumber(f, m->mass);
    else if (u == "INERTIAXX")
      i[0] = ReadNumber(f, i[0]);
    else if (u == "INERTIAYY")
      i[4] = ReadNumber(f, i[4]);
    else if (u == "INERTIAZZ")
      i[8] = ReadNumber(f, i[8]);
    else if (u == "INERTIAYX")
      i[3] = i[1] = ReadNumber(f, i[3]);
    else if (u == "INERTIAZX")
      i[6] = i[2] = ReadNumber(f, i[6]);
    else if (u == "INERTIAZY")
      i[7] = i[5] = ReadNumber(f, i[7]);
  });
  return 0;
}

void QoVeSaveAttitude(FILE* f, const char* path, QoTVehicle* veh, const QoTDbSaveRequest* req,
                      QoErr& err) {
  err = 0;
  if (!f || !veh) {
    err = QO_VE_ERR_NULL;
    QoErr e = 0;
    QoUtErrorPost(err, kSaveSrc, __LINE__, 0, e);
    return;
  }
  const QoTVeAttitude& att = veh->attitude;
  // A reduced save leaves out the DataFile, AssignedTargets and TargetSchedule sub-blocks but
  // still writes the targeting settings.
  const bool reduced = QoVeSaveContext().reducedSave != 0;
  // A schedule time outside the two-digit years cannot be written: refuse before writing.
  const auto* tg = static_cast<const QoTVeTargeting*>(att.targeting);
  QoErr e = 0;
  std::string rootPath;
  // The schedule is turned into text before the first write, so a refused date returns with the
  // file untouched. The finished lines are written near the end.
  std::string scheduleLines;
  if (tg && !reduced) {
    char* root = path ? reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e)) : nullptr;
    rootPath = Str(root);
    if (root) QoMMemFree(root, e);
    if (tg->schedule) {
      for (int32_t k = 1; k <= QoUtListNumEntries(tg->schedule, e); ++k) {
        auto* s = static_cast<const QoTVeSchedEntry*>(QoUtListGetNthEntry(k, tg->schedule, e));
        if (!s) continue;
        QoErr ya = 0, yb = 0;
        char* a = QoUtDateEpSecToYYDDD(s->start, ya);
        char* b = QoUtDateEpSecToYYDDD(s->stop, yb);
        // One time out of range refuses the whole block, since dropping the entry would silently
        // change the schedule.
        if (ya || yb || !a || !b) {
          QoMMemFree(a, e);
          QoMMemFree(b, e);
          err = QO_VE_ERR_DATE_YEAR;
          QoUtErrorPost(err, kSaveSrc, __LINE__, 0, e);
          char text[512];
          std::snprintf(text, sizeof text,
                        "%s: a target schedule time lies outside 1950-2049, which the schedule's "
                        "two-digit years cannot hold; the Attitude block was not written.",
                        Str(path).c_str());
          QoUtErrorPost(err, text, 0, 0, e);
          return;
        }
        char line[1400];
        std::snprintf(line, sizeof line, "        %s  %s  %s\n",
                      RefText(static_cast<const QoTVeTargetRef*>(s->extra), rootPath).c_str(), a,
                      b);
        scheduleLines += line;
        QoMMemFree(a, e);
        QoMMemFree(b, e);
      }
    }
  }
  std::fprintf(f, "\nBEGIN Attitude\n");
  std::fprintf(f, "\n    BlockingFactor      %d\n", att.blocking);
  // An unlisted type is written as the first row, ECFVVLH.
  const TypeRow* row = &kTypes[0];
  for (const TypeRow& r : kTypes)
    if (att.type == r.code) row = &r;
  switch (row->kind) {
    case 0: {
      std::fprintf(f, "\n    BEGIN %s\n", row->written);
      // Without a record the sub-block is written empty, which ReadAzimuth reads back as no
      // parameters for ECFVVLH.
      if (const auto* az = static_cast<const QoTVeAzimuthParams*>(att.params))
        std::fprintf(f, "\n        AZIMUTH   %.17g\n", az->azimuth / kDeg);
      std::fprintf(f, "\n    END %s\n", row->written);
      break;
    }
    case 3:
      std::fprintf(f, "\n    BEGIN DeadReckonAtt\n");
      std::fprintf(f, "\n    END DeadReckonAtt\n");
      break;
    case 1: {
      const auto* s = static_cast<const QoTVeSpinParams*>(att.params);
      std::fprintf(f, "\n    BEGIN %s\n", row->written);
      if (s) {
        if (row->code == SPINNING) {
          Num(f, "Pitch       ", s->pitch / kDeg);
          Num(f, "Roll        ", s->roll / kDeg);
        }
        Num(f, "SpinRate    ", s->spinRate / kRpm);
        Num(f, "Offset      ", s->offset / kDeg);
        std::fprintf(f, "\n        AttEpoch    %s\n", DateText(s->epoch).c_str());
        if (row->code == SPINNING) {
          std::fprintf(f, "\n        UiSequence  %d\n", s->uiSequence);
          std::fprintf(f, "\n        UiCoordType %d\n", s->uiCoordType);
        }
      }
      std::fprintf(f, "\n    END %s\n", row->written);
      break;
    }
    case 2: {
      const auto* p = static_cast<const QoTVeFixedEciParams*>(att.params);
      std::fprintf(f, "\n    BEGIN %s\n", row->written);
      if (p) {
        if (row->code == YPRFIXEDECI) Num(f, "Yaw         ", p->yaw / kDeg);
        Num(f, "Pitch       ", p->pitch / kDeg);
        Num(f, "Roll        ", p->roll / kDeg);
        std::fprintf(f, "\n        UiSequence  %d\n", p->uiSequence);
        std::fprintf(f, "\n        UiCoordType %d\n", p->uiCoordType);
      }
      std::fprintf(f, "\n    END %s\n", row->written);
      break;
    }
  }
  if (const auto* ig = static_cast<const QoTVeAttInteg*>(att.integrated)) {
    std::fprintf(f, "\n    BEGIN IntegrationData\n");
    std::fprintf(f, "\n        AttitudeEpoch      %s\n", DateText(ig->attitudeEpoch).c_str());
    std::fprintf(f, "\n        StartTime          %s\n", DateText(ig->startTime).c_str());
    std::fprintf(f, "\n        StopTime           %s\n", DateText(ig->stopTime).c_str());
    std::fprintf(f, "\n        StepSize           %.17g\n", ig->stepSize);
    std::fprintf(f, "\n        QuatX              %17.13le\n", ig->quat[0]);
    std::fprintf(f, "        QuatY              %17.13le\n", ig->quat[1]);
    std::fprintf(f, "        QuatZ              %17.13le\n", ig->quat[2]);
    std::fprintf(f, "        QuatS              %17.13le\n", ig->quat[3]);
    std::fprintf(f, "\n        OmegaX             %17.13le\n", ig->omega[0]);
    std::fprintf(f, "\n        OmegaY             %17.13le\n", ig->omega[1]);
    std::fprintf(f, "\n        OmegaZ             %17.13le\n", ig->omega[2]);
    if (ig->torqueFile) {
      // The torque file is named relative to the object where that is possible, and by its stored
      // name otherwise.
      const char* rel = QoDbFileRelName(path, 1, 0, nullptr, nullptr, ig->torqueFile);
      std::fprintf(f, "\n        TorqueFile         %s\n", rel ? rel : ig->torqueFile);
    }
    std::fprintf(f, "\n    END IntegrationData\n");
  }
  if (!reduced) {
    QoErr de = 0;
    QoVeSaveAttDataFile(f, path, veh, req, de);
  }
  if (tg) {
    std::fprintf(f, "\n    BEGIN TargetAttitude\n");
    std::fprintf(f, "\n        TargetingOn          %s\n", tg->targetingOn ? "On" : "Off");
    std::fprintf(f, "\n        MaxSlewRate          %.17g\n", tg->maxSlewRate / kDeg);
    std::fprintf(f, "\n        MinSlewRate          %.17g\n", tg->minSlewRate / kDeg);
    std::fprintf(f, "\n        FreeSlewDuration     %.17g\n", tg->freeSlewDuration);
    std::fprintf(f, "\n    END TargetAttitude\n");
    if (!reduced) {
      if (tg->assignedTargets) {
        std::fprintf(f, "\n    BEGIN AssignedTargets\n");
        for (int32_t k = 1; k <= QoUtListNumEntries(tg->assignedTargets, e); ++k) {
          auto* r =
              static_cast<const QoTVeTargetRef*>(QoUtListGetNthEntry(k, tg->assignedTargets, e));
          // Only targets resolved to an object are listed.
          if (r && r->instance) std::fprintf(f, "        %s\n", RefText(r, rootPath).c_str());
        }
        std::fprintf(f, "\n    END AssignedTargets\n");
      }
      if (tg->schedule) {
        std::fprintf(f, "\n    BEGIN TargetSchedule\n\n");
        std::fputs(scheduleLines.c_str(), f);
        std::fprintf(f, "\n    END TargetSchedule\n");
      }
    }
  }
  std::fprintf(f, "\nEND Attitude\n");
}

void QoVeSaveMassProps(FILE* f, QoTVehicle* veh, QoErr& err) {
  err = 0;
  if (!f || !veh) {
    err = QO_VE_ERR_NULL;
    QoErr e = 0;
    QoUtErrorPost(err, kSaveSrc, __LINE__, 0, e);
    return;
  }
  const QoTVeMassProps* m = veh->massProps;
  if (!m) return;
  std::fprintf(f, "\nBEGIN MassProperties\n\n");
  std::fprintf(f, "\tMass           %16.12le\n", m->mass);
  std::fprintf(f, "\tInertiaXX      %16.12le\n", m->inertia[0]);
  // Only the lower triangle is written; the loader mirrors each product into the upper one.
  std::fprintf(f, "\tInertiaYX      %16.12le\n", m->inertia[3]);
  std::fprintf(f, "\tInertiaYY      %16.12le\n", m->inertia[4]);
  std::fprintf(f, "\tInertiaZX      %16.12le\n", m->inertia[6]);
  std::fprintf(f, "\tInertiaZY      %16.12le\n", m->inertia[7]);
  std::fprintf(f, "\tInertiaZZ      %16.12le\n", m->inertia[8]);
  std::fprintf(f, "\nEND MassProperties\n");
}

void QoVeAttAddSections(QoTList* table, QoTVehicle* veh, QoErr& err) {
  err = 0;
  // The vehicle travels as the handler's data word and comes back as `data`, so it must stay at
  // this address while the table is in use.
  QoDbParserAddKeyword(table, "MassProperties", QoVeLoadMassProps, reinterpret_cast<QoWord>(veh),
                       err);
  QoDbParserAddKeyword(table, "Attitude", QoVeLoadAttitude, reinterpret_cast<QoWord>(veh), err);
}

void QoVeAttSaveBlocks(FILE* f, const char* path, QoTVehicle* veh, const QoTDbSaveRequest* req,
                       QoErr& err) {
  err = 0;
  QoErr e = 0;
  // An error from the mass properties stays in `e` and does not stop the Attitude block; the
  // caller sees only the latter's error.
  QoVeSaveMassProps(f, veh, e);
  QoVeSaveAttitude(f, path, veh, req, err);
}
