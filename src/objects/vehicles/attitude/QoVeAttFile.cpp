// Attitude files (keyword, plain and export forms), torque files, the DataFile sub-block
// writer, the parts of the attitude definition and their release, and the targeting
// services of satellites.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsAttitude.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "core/QoDbParser.h"
#include "core/QoDbSubObj.h"
#include "core/QoDbVersnOps.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtString.h"
#include "objects/access/QoIvExt.h"
#include "objects/vehicles/QoVeFileUtil.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "objects/vehicles/paths/QoVePath.h"
#include "platform/PxPath.h"

namespace {

// Loads attitude and torque points from text files, writes attitude files and the DataFile
// sub-block, releases the parts of the attitude definition, and ties targets to their objects and
// access intervals. A vehicle's load first needs its definition read; QoVeAttLoadFileStep then
// finds and loads the attitude file, and QoVeAttLoadPP resolves the target names, which triggers
// QoVeAssignTarget through a command. Points are gathered and checked in vectors before they
// replace a table. The target intervals borrow their references from the assigned targets, so the
// order of release matters.
constexpr char kLoadSrc[] = "QoVeLoad";
constexpr char kSaveSrc[] = "QoVeSave";
constexpr char kAttSrc[] = "QoVeAtt";
// Below this length a quaternion has no direction to normalise to.
constexpr double kMinQuatNorm = 1e-6;

// Posts under an error of its own, so that a failing post cannot overwrite the code the caller is
// about to return.
void Post(QoErr code, const char* src, int line) {
  QoErr e;
  QoUtErrorPost(code, src, line, 0, e);
}
void PostMore(QoErr code, const std::string& text) {
  QoErr e;
  QoUtErrorPost(code, text.c_str(), 0, 0, e);
}

std::string Str(const char* s) { return s ? s : ""; }

// Clears the caller's pointer as well, so a second release of the same field does nothing.
void FreeText(char*& t) {
  QoErr e = 0;
  if (t) QoMMemFree(t, e);
  t = nullptr;
}

// The scenario epoch of the object, as epoch seconds and as its text.
double ScenarioEpoch(const char* path, std::string* text) {
  QoErr e = 0;
  auto* ep =
      path ? reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Epoch", 0, e)) : nullptr;
  // Without an epoch the result is zero and `text` stays as the caller left it.
  if (!ep || e) return 0.0;
  // Stored before the conversion: a date that does not convert still returns its text, with zero
  // seconds.
  if (text) *text = ep;
  QoErr ce = 0;
  const double v = QoVeDateToEpSec(ep, ce);
  return ce ? 0.0 : v;
}

// A number from the stream with "%lf"; false at its end or on a non-number.
bool ReadDouble(FILE* f, double& v) { return std::fscanf(f, "%lf", &v) == 1; }

// The numbers of one text line, parsed with strtod.
void LineNumbers(const std::string& line, std::vector<double>& out) {
  out.clear();
  const char* p = line.c_str();
  // Blanks, tabs, commas and carriage returns all separate, so "0, 0 0 0 1" gives five numbers.
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == ',' || *p == '\r') ++p;
    if (!*p) break;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    // One word anywhere discards the numbers before it too, which lets the plain form pass over
    // headings and remarks.
    if (end == p) {
      out.clear();  // not a line of numbers
      return;
    }
    out.push_back(v);
    p = end;
  }
}

// Opens a file for reading; 4001 posted with its name when it cannot be opened.
// Only regular files: a data-file name in a vehicle file may name a device or a pipe,
// whose reading would never end.
FILE* OpenOrPost(const char* fileName, const char* src, int line, QoErr& err) {
  // The type is checked before opening, because opening a pipe can itself block.
  struct stat st {};
  const bool regular = pyx::platform::statPath(fileName, st) == 0 && S_ISREG(st.st_mode);
  FILE* f = regular ? pyx::platform::openFile(fileName, "rb") : nullptr;
  if (!f) {
    err = QO_VE_ERR_FILE;
    Post(err, src, line);
    PostMore(err, fileName);
  }
  return f;
}

int32_t CapacityFor(int32_t n, int32_t blocking) {
  // Rounds up to whole blocks and leaves at least one free place: with blocks of 20, 45 points
  // give 60 places, 20 give 40 and none gives 20. The test also prevents a division by zero.
  if (blocking < 1) blocking = 20;
  return (n / blocking + 1) * blocking;
}

QoTVeAttTable* TableOf(QoTVehicle* veh, QoErr& err) {
  if (!veh->attitude.table) veh->attitude.table = QoMMemNew<QoTVeAttTable>(err);
  return static_cast<QoTVeAttTable*>(veh->attitude.table);
}

// Installs the points as the table's arrays (capacity by the blocking factor).
void InstallPoints(QoTVehicle* veh, const std::vector<double>& times,
                   const std::vector<QoTAsQuat>& quats, int32_t addTo, QoErr& err) {
  QoTVeAttTable* tb = TableOf(veh, err);
  if (!tb) return;
  const int32_t n = static_cast<int32_t>(times.size());
  const int32_t cap = CapacityFor(n, veh->attitude.blocking);
  auto* t = static_cast<double*>(QoMMemAlloc(cap, sizeof(double), err));
  auto* q = static_cast<QoTAsQuat*>(QoMMemAlloc(cap, sizeof(QoTAsQuat), err));
  // The new arrays are both in hand before the old ones are released, so a failed allocation
  // leaves the table as it was.
  if (!t || !q) {
    QoErr e = 0;
    QoMMemFree(t, e);
    QoMMemFree(q, e);
    return;
  }
  for (int32_t i = 0; i < n; ++i) t[i] = times[i], q[i] = quats[i];
  QoErr e = 0;
  QoMMemFree(tb->times, e);
  QoMMemFree(tb->quats, e);
  tb->times = t;
  tb->quats = q;
  tb->count = n;
  // Count and capacity change together with the arrays they describe; with no points the arrays
  // are allocated but the count is zero.
  tb->capacity = cap;
  if (addTo) tb->addTo = 1;
}

// Body x along the vector, body z as near to nadir as that allows.
QoTAsQuat VectorAttitude(QoTVehicle* veh, double t, const double* vi) {
  double r[3] = {0, 0, 0}, v[3] = {0, 0, 0}, ri[3];
  QoErr e = 0;
  QoVePathGetState(t, &veh->path, r, v, e);
  // A path without a central body of its own uses the default one.
  QoTAsCentBody* cb = veh->path.ephem.cb ? veh->path.ephem.cb : QoAsCbGetDefault(e);
  // The path's state is body-fixed while the direction is inertial, so the position is turned into
  // the inertial frame at the same time `t`.
  QoAsCbFixedToInertial1Pt(cb, r, nullptr, t, ri, nullptr, e);
  static const double kX[3] = {1, 0, 0}, kNegZ[3] = {0, 0, -1};
  QoTAsQuat q{0, 0, 0, 1};
  // The first pair, body x on the vector, is the one to be met. The second puts body -z towards
  // the outward position, which points +z at nadir.
  QoAsQuatFromVecPair(vi, kX, ri, kNegZ, &q, e);
  return q;
}

// A quaternion of a file as an attitude: finite, and long enough to be normalised (any
// length is normalised, as the file's writer may not have); false for one that is none.
bool AttitudeOf(QoTAsQuat& q) {
  const double n = std::sqrt(q.q1 * q.q1 + q.q2 * q.q2 + q.q3 * q.q3 + q.q4 * q.q4);
  // Squares that overflow make the length infinite, so such components are refused too. A
  // quaternion (0, 0, 0, 2) passes and becomes (0, 0, 0, 1), while one of length 1e-7 fails.
  if (!std::isfinite(n) || n < kMinQuatNorm) return false;
  q = {q.q1 / n, q.q2 / n, q.q3 / n, q.q4 / n};
  return true;
}

bool Finite(const double* a, int n) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(a[k])) return false;
  return true;
}

// Reads the keyword form; false with the fault (file, line, keyword and why) for a point
// that cannot be an attitude, or times that do not increase: nothing is installed then.
bool LoadKeywordForm(FILE* f, const char* path, QoTVehicle* veh, int32_t* numPoints,
                     std::string& fault, QoErr& err) {
  const double sc = ScenarioEpoch(path, nullptr);
  // Added to the file's times to make them relative to the scenario epoch. It stays zero when the
  // file names no epoch or one that does not convert.
  double offset = 0.0;
  int32_t n = 0, seq = 0, addTo = 0;
  bool haveData = false;
  std::vector<double> times;
  std::vector<QoTAsQuat> quats;
  std::string w;
  QoTAsCentBody* cb = veh->path.ephem.cb;
  if (!cb) {
    QoErr e = 0;
    cb = QoAsCbGetDefault(e);
  }
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    const std::string u = QoDbUpper(w);
    if (u == "BEGIN") {
      // The block's name is taken off so that it is not matched as a keyword.
      QoDbReadWord(f, w);
    } else if (u == "END") {
      if (QoDbReadWord(f, w) && QoDbUpper(w) == "ATTITUDE") break;
    } else if (u == "NUMBEROFATTITUDEPOINTS") {
      int v = 0;
      // The count has to stand before the data: it starts at zero, so points that come ahead of it
      // are not read. A negative count is taken as zero.
      if (std::fscanf(f, "%d", &v) == 1) n = v < 0 ? 0 : v;
    } else if (u == "FILEDISPOSITION") {
      if (QoDbReadWord(f, w) && QoDbUpper(w) == "ADDTO") addTo = 1;
    } else if (u == "SEQUENCE") {
      int v = 0;
      if (std::fscanf(f, "%d", &v) == 1) seq = v;
    } else if (u == "SCENARIOEPOCH") {
      const std::string text = QoUtStrReadLine(f);
      QoErr ce = 0;
      const double ep = QoVeDateToEpSec(text, ce);
      // A file epoch 3600 seconds after the scenario's turns a point at 10 into 3610. Like the
      // sequence, it affects only data that follows.
      if (!ce) offset = ep - sc;
    } else if (u == "ATTITUDETIMEQUATERNIONS" || u == "ATTITUDETIMEECFVECTOR" ||
               u == "ATTITUDETIMEECIVECTOR" || u == "ATTITUDETIMEEULERANGLES" ||
               u == "ATTITUDETIMEYPRANGLES") {
      haveData = true;
      // A second data section replaces the points of the first.
      times.clear();
      quats.clear();
      const bool quat = u == "ATTITUDETIMEQUATERNIONS";
      // The stated count bounds the reading, never the allocation: a short file gives
      // the points it holds.
      auto refuse = [&](const char* why) {
        // Fills the caller's fault text and gives the false that is returned at once, so
        // InstallPoints below is never reached.
        fault = QoDbStreamPlace(f) + ": " + w + ": " + why;
        return false;
      };
      for (int32_t i = 0; i < n; ++i) {
        double t = 0, a[4] = {0, 0, 0, 0};
        if (!ReadDouble(f, t)) break;
        bool ok = true;
        // Quaternions have four numbers a point and the vector and angle forms three. A point cut
        // short by the end of the file is dropped, and those before it are kept.
        for (int k = 0; k < (quat ? 4 : 3) && ok; ++k) ok = ReadDouble(f, a[k]);
        if (!ok) break;
        if (!std::isfinite(t) || !Finite(a, quat ? 4 : 3))
          return refuse("a number that is not finite");
        t += offset;
        // Equal times are refused as well, so each time in the table belongs to one point.
        if (!times.empty() && !(t > times.back())) return refuse("the times do not increase");
        QoTAsQuat q{0, 0, 0, 1};
        QoErr e = 0;
        if (quat) {
          q = {a[0], a[1], a[2], a[3]};
          if (!AttitudeOf(q)) return refuse("a quaternion of length zero is no attitude");
        } else if (u == "ATTITUDETIMEECFVECTOR" || u == "ATTITUDETIMEECIVECTOR") {
          if (a[0] == 0 && a[1] == 0 && a[2] == 0)
            return refuse("a zero vector gives no direction");
          double vi[3] = {a[0], a[1], a[2]};
          // The file's vector is in the body-fixed frame; it is turned at the point's own time,
          // after the offset was added. An inertial vector is used as it stands.
          if (u == "ATTITUDETIMEECFVECTOR")
            QoAsCbFixedToInertial1Pt(cb, a, nullptr, t, vi, nullptr, e);
          q = VectorAttitude(veh, t, vi);
        } else {
          const double ang[3] = {a[0] * M_PI / 180, a[1] * M_PI / 180, a[2] * M_PI / 180};
          if (u == "ATTITUDETIMEEULERANGLES") {
            // Without a SEQUENCE line Euler angles use 313 and yaw-pitch-roll angles 321.
            QoAsEulerRotQuat(ang, seq ? seq : 313, &q, e);
          } else {
            static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            QoAsEulerToQuat(kIdentity, ang, seq ? seq : 321, &q, e);
          }
        }
        // Also checks what the vector and angle conversions produced; a file quaternion, already
        // normalised, passes through unchanged.
        if (!AttitudeOf(q)) return refuse("the point gives no attitude");
        times.push_back(t);
        quats.push_back(q);
      }
    }
  }
  (void)haveData;
  // Reached even without a data section: the table then becomes empty instead of keeping the
  // former points.
  InstallPoints(veh, times, quats, addTo, err);
  if (numPoints) *numPoints = static_cast<int32_t>(times.size());
  return true;
}

// One point a line: time and four quaternion components; other lines are passed over.
// False with the fault, and nothing installed, as for the keyword form.
bool LoadPlainForm(FILE* f, const char* fileName, QoTVehicle* veh, int32_t* numPoints,
                   std::string& fault, QoErr& err) {
  std::vector<double> times, nums;
  std::vector<QoTAsQuat> quats;
  std::string line;
  long lineNo = 0;
  auto refuse = [&](const char* why) {
    fault = std::string(fileName) + ": line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (pyx::platform::readLine(f, line)) {
    // Counts the lines that are passed over too, so the number in the fault message matches the
    // lines read here.
    ++lineNo;
    LineNumbers(line, nums);
    // Numbers after the fifth are ignored. The line was already discarded by LineNumbers if it
    // held a word.
    if (nums.size() < 5) continue;
    if (!Finite(nums.data(), 5)) return refuse("a number that is not finite");
    if (!times.empty() && !(nums[0] > times.back())) return refuse("the times do not increase");
    QoTAsQuat q{nums[1], nums[2], nums[3], nums[4]};
    if (!AttitudeOf(q)) return refuse("a quaternion of length zero is no attitude");
    // This form carries no epoch, so the times are taken as they stand, relative to the scenario
    // epoch like the others in the table.
    times.push_back(nums[0]);
    quats.push_back(q);
  }
  InstallPoints(veh, times, quats, 0, err);
  if (numPoints) *numPoints = static_cast<int32_t>(times.size());
  return true;
}

bool FileExists(const std::string& p) {
  // A folder or device of that name does not count, in line with what OpenOrPost agrees to open.
  struct stat st {};
  return pyx::platform::statPath(p, st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// ---- the parts of the definition

void QoVeAttTableFree(QoTVeAttTable* tb) {
  if (!tb) return;
  QoErr e = 0;
  QoMMemFree(tb->times, e);
  QoMMemFree(tb->quats, e);
  QoMMemFree(tb, e);
}

void QoVeAttDataFileFree(QoTVeAttDataFile* df) {
  if (!df) return;
  FreeText(df->fileName);
  FreeText(df->directory);
  FreeText(df->epochText);
  QoErr e = 0;
  QoMMemFree(df, e);
}

void QoVeTargetingFree(QoTVeTargeting* tg) {
  if (!tg) return;
  QoErr e = 0;
  // the target intervals point into assignedTargets: they go first
  if (tg->targetIntervals) QoUtListDelete(tg->targetIntervals, e);
  if (tg->schedule) QoUtListDelete(tg->schedule, e);
  if (tg->assignedTargets) QoUtListDelete(tg->assignedTargets, e);
  QoMMemFree(tg, e);
}

void QoVeAttIntegFree(QoTVeAttInteg* integ) {
  if (!integ) return;
  FreeText(integ->torqueFile);
  QoErr e = 0;
  QoMMemFree(integ, e);
}

void QoVeAttFreeParts(QoTVehicle* veh) {
  // Releases the parts that are owned outright. The parameters are not among them, since they may
  // be borrowed; QoVeAttParamsFree deals with those.
  if (!veh) return;
  QoTVeAttitude& a = veh->attitude;
  QoVeAttIntegFree(static_cast<QoTVeAttInteg*>(a.integrated));
  QoVeAttTableFree(static_cast<QoTVeAttTable*>(a.table));
  QoVeAttDataFileFree(static_cast<QoTVeAttDataFile*>(a.dataFile));
  QoVeTargetingFree(static_cast<QoTVeTargeting*>(a.targeting));
  // Cleared so that a second call, or a later load, finds nothing to release.
  a.integrated = a.table = a.dataFile = a.targeting = nullptr;
}

void QoVeAttParamsFree(QoTVehicle* veh) {
  // Call this before changing attitude.type: the test reads the type to decide ownership, and the
  // comparison with propData also catches a borrowed record under another type. The type itself is
  // left alone.
  if (!veh) return;
  QoErr e = 0;
  // dead reckoning borrows the path's data
  if (veh->attitude.type != DEADRECKONATT && veh->attitude.params != veh->path.propData)
    QoMMemFree(veh->attitude.params, e);
  veh->attitude.params = nullptr;
}

QoTVeTargeting* QoVeTargetingNew(QoErr& err) {
  auto* tg = QoMMemNew<QoTVeTargeting>(err);
  if (!tg) return nullptr;
  // Settings for a vehicle whose file gives none. The rates are in radians, and the slew starts
  // from the identity quaternion about the z axis.
  tg->targetingOn = 1;
  tg->maxSlewRate = 1e10;
  tg->minSlewRate = 0;
  tg->freeSlewDuration = 30;
  tg->slewAxis[2] = 1;
  tg->slewStartQuat.q4 = 1;
  return tg;
}

void QoVeTgtIntervalFree(void* iv, QoErr& err) {
  err = 0;
  QoMMemFree(iv, err);  // its extra belongs to assignedTargets
}

void QoVeTargetRefFree(void* p, QoErr& err) {
  err = 0;
  auto* r = static_cast<QoTVeTargetRef*>(p);
  if (!r) return;
  // Only the text belongs to the reference; the object behind `instance` is not touched.
  FreeText(r->path);
  QoMMemFree(r, err);
}

void QoVeSchedEntryFree(void* p, QoErr& err) {
  err = 0;
  auto* s = static_cast<QoTVeSchedEntry*>(p);
  if (!s) return;
  // A schedule entry owns its reference, unlike a target interval, so it is released here, and
  // before the entry that points to it.
  QoVeTargetRefFree(s->extra, err);
  QoMMemFree(s, err);
}

int QoVeTargetRefCompare(const void* a, const void* b) {
  const auto* x = static_cast<const QoTVeTargetRef*>(a);
  const auto* y = static_cast<const QoTVeTargetRef*>(b);
  // Zero means the same target and 1 means different or not comparable; there is no order in it,
  // so it cannot sort a list. Objects decide if both sides have one, then the texts. A reference
  // with only an object never equals one with only a text.
  if (!x || !y) return 1;
  if (x->instance && y->instance) return x->instance == y->instance ? 0 : 1;
  if (x->path && y->path) return std::strcmp(x->path, y->path) == 0 ? 0 : 1;
  return 1;
}

// ---- attitude files

void QoVeLoadAttitudeFile(const char* fileName, const char* path, QoTVehicle* veh,
                          int32_t* numPoints, QoErr& err) {
  err = 0;
  if (!fileName) {
    err = 3;
    Post(err, kLoadSrc, __LINE__);
    PostMore(err, "No file name specified.");
    return;
  }
  if (!veh) {
    err = QO_VE_ERR_NULL;
    Post(err, kLoadSrc, __LINE__);
    return;
  }
  FILE* f = OpenOrPost(fileName, kLoadSrc, __LINE__, err);
  if (!f) {
    // The points stay in the table but are switched off, so the vehicle does not fly an attitude
    // its file no longer provides.
    if (auto* tb = static_cast<QoTVeAttTable*>(veh->attitude.table)) tb->use = 0;
    return;
  }
  int32_t version = 0;
  QoErr ve = 0;
  QoDbVersionRead(f, &version, ve);
  std::string fault;
  bool read;
  // A readable version line marks the keyword form; any other file is taken as plain lines of
  // numbers.
  if (!ve) {
    std::string first;
    QoDbReadWord(f, first);  // the version word itself
    read = LoadKeywordForm(f, path, veh, numPoints, fault, err);
  } else {
    read = LoadPlainForm(f, fileName, veh, numPoints, fault, err);
  }
  // Both forms come back here, refused or not, so the stream is closed in one place.
  std::fclose(f);
  if (!read) {
    // the table keeps what it had and is not used, as for a file that cannot be opened
    if (auto* tb = static_cast<QoTVeAttTable*>(veh->attitude.table)) tb->use = 0;
    if (numPoints) *numPoints = 0;
    err = QO_VE_ERR_FILE;
    Post(err, kLoadSrc, __LINE__);
    PostMore(err, fault);
  }
}

void QoVeSaveAttitudeFile(const char* fileName, const char* epochText, const QoTVeAttTable* tb,
                          QoErr& err) {
  err = 0;
  if (!fileName) {
    err = 3;
    Post(err, kSaveSrc, __LINE__);
    PostMore(err, "No file name specified.");
    return;
  }
  QoErr se = 0;
  QoDbSaveFile(
      fileName,
      [&](FILE* f, QoErr& werr) {
        QoErr we = 0;
        QoDbVersionWrite(f, we);
        // A missing table or array gives a file with a count of zero and no point lines.
        const int32_t n = tb && tb->times && tb->quats ? tb->count : 0;
        std::fprintf(f, "\nBEGIN Attitude\n");
        // The count and epoch stand ahead of the data because LoadKeywordForm uses them while it
        // reads the points.
        std::fprintf(f, "\nNumberOfAttitudePoints\t\t%d\n", n);
        std::fprintf(f, "\nScenarioEpoch\t\t\t%s\n", epochText ? epochText : "");
        if (tb && tb->addTo) std::fprintf(f, "\nFileDisposition\t\t\tAddTo\n");
        std::fprintf(f, "\nAttitudeTimeQuaternions\n");
        for (int32_t i = 0; i < n; ++i)
          std::fprintf(f, "%.3lf %16.12e %16.12e %16.12e %16.12e\n", tb->times[i], tb->quats[i].q1,
                       tb->quats[i].q2, tb->quats[i].q3, tb->quats[i].q4);
        std::fprintf(f, "\nEND Attitude\n");
        werr = 0;
      },
      se);
  if (se) {
    err = QO_VE_ERR_FILE;
    Post(err, kSaveSrc, __LINE__);
    PostMore(err, fileName);
  }
}

void QoVeSaveAttDataFile(FILE* f, const char* path, QoTVehicle* veh, const QoTDbSaveRequest* req,
                         QoErr& err) {
  err = 0;
  if (!f || !veh) return;
  auto* df = static_cast<QoTVeAttDataFile*>(veh->attitude.dataFile);
  if (!df) return;
  auto* tb = static_cast<QoTVeAttTable*>(veh->attitude.table);
  std::string dir = pyx::platform::toNative(Str(req ? req->dir : nullptr));
  const std::string name = pyx::platform::toNative(Str(df->fileName));
  // Whether the data file's path begins with the folder being saved to. Without a request the
  // folder is empty and this is false.
  const bool inDir = !dir.empty() && name.compare(0, dir.size(), dir) == 0;
  bool outside = false;
  // A file that QoVeAttLoadFileStep found by itself needs no sub-block while it stays in the save
  // folder, since that step will find it again.
  if (!(df->inSaveDir && inDir)) {
    std::fprintf(f, "\n    BEGIN DataFile\n");
    if (df->fileName) {
      // The sub-block names the file without its folder, so one from elsewhere must also be
      // written into the save folder, which is done below.
      outside = !inDir;
      const size_t slash = name.find_last_of('/');
      std::fprintf(f, "\n        FileName    %s\n",
                   (slash == std::string::npos ? name : name.substr(slash + 1)).c_str());
    }
    std::fprintf(f, "\n        Format      %d\n", df->format);
    std::fprintf(f, "\n        NumPts      %d\n", df->numPts);
    if (df->epochText) std::fprintf(f, "\n        Epoch       %s\n", df->epochText);
    if (tb) std::fprintf(f, "\n        Use         %d\n", tb->use);
    std::fprintf(f, "\n    END DataFile\n");
  }
  if (tb && (df->exportOnSave || outside) && !dir.empty()) {
    std::string out = dir;
    if (out.back() != '/') out += '/';
    // With "/work" as the save folder, "/data/x.a" is written to "/work/x.a", matching the
    // FileName line. An export of a file already there takes the object's name plus ".a".
    if (outside) {
      const size_t slash = name.find_last_of('/');
      out += slash == std::string::npos ? name : name.substr(slash + 1);
    } else {
      QoErr e = 0;
      out += Str(path ? QoUtGetInstName(path, e) : nullptr) + ".a";
    }
    std::string epoch;
    ScenarioEpoch(path, &epoch);
    QoErr xe = 0;
    QoVeSaveAttitudeFile(out.c_str(), epoch.c_str(), tb, xe);
  }
}

void QoVeLoadTorqueFile(const char* fileName, QoTVeTorqueTable* table, QoErr& err) {
  err = 0;
  if (!fileName) {
    err = 3;
    Post(err, kAttSrc, __LINE__);
    PostMore(err, "No file name specified.");
    return;
  }
  if (!table) {
    err = QO_VE_ERR_NULL;
    Post(err, kAttSrc, __LINE__);
    return;
  }
  FILE* f = OpenOrPost(fileName, kAttSrc, __LINE__, err);
  if (!f) return;
  int32_t version = 0;
  QoErr ve = 0;
  QoDbVersionRead(f, &version, ve);
  // Torque files have no plain form, so a missing version line refuses the file before the table
  // is touched.
  if (ve) {
    std::fclose(f);
    err = QO_VE_ERR_FILE;
    Post(err, kAttSrc, __LINE__);
    PostMore(err, fileName);
    return;
  }
  std::string w;
  QoDbReadWord(f, w);  // the version word
  // A file without a torque section thus leaves an empty table; the old arrays stay allocated
  // until a section or QoVeTorqueTableFree releases them.
  table->count = 0;
  int32_t count = 0;
  double epoch = 0.0;
  // Keywords match by their beginning here, so a word with extra letters at its end is accepted
  // too.
  auto starts = [](const std::string& u, const char* k) { return u.rfind(k, 0) == 0; };
  while (QoDbReadWord(f, w)) {
    if (w[0] == '#') {
      QoDbSkipLine(f);
      continue;
    }
    const std::string u = QoDbUpper(w);
    if (starts(u, "BEGIN")) {
      QoDbReadWord(f, w);
    } else if (starts(u, "END")) {
      if (QoDbReadWord(f, w) && starts(QoDbUpper(w), "TORQUES")) break;
    } else if (starts(u, "NUMBEROFTORQUES")) {
      int v = 0;
      // the count bounds the reading only: the table counts the points it holds
      if (std::fscanf(f, "%d", &v) == 1) count = v < 0 ? 0 : v;
    } else if (starts(u, "SCENARIOEPOCH")) {
      const std::string text = QoUtStrReadLine(f);
      QoErr ce = 0;
      const double ep = QoVeDateToEpSec(text, ce);
      // Torque times become absolute epoch seconds, unlike attitude times, which are relative to
      // the scenario: an epoch of 1000 and a time of 5 give 1005. The line must precede the
      // torques.
      if (!ce) epoch = ep;
    } else if (starts(u, "TORQUESTIMEBODYFIXED") && count > 0) {
      // The stated count bounds the reading; the arrays hold what the file has.
      std::vector<double> times, torques;
      std::string fault;
      for (int32_t i = 0; i < count; ++i) {
        double t, x, y, z;
        // A short file ends the loop, and only complete lines are kept.
        if (!ReadDouble(f, t) || !ReadDouble(f, x) || !ReadDouble(f, y) || !ReadDouble(f, z)) break;
        t += epoch;
        const double row[4] = {t, x, y, z};
        if (!Finite(row, 4))
          fault = "a number that is not finite";
        else if (!times.empty() && t < times.back())
          fault = "the times run backwards";
        if (!fault.empty()) {
          // the table is searched by time: a file it cannot use is refused whole
          fault = QoDbStreamPlace(f) + ": " + w + ": " + fault;
          times.clear();
          torques.clear();
          break;
        }
        // The dropped line still uses up one of the stated count.
        if (!times.empty() && t == times.back()) continue;  // the earlier line is kept
        times.push_back(t);
        torques.insert(torques.end(), {x, y, z});
      }
      // The old arrays are released below even after a fault, so a refused section leaves the
      // table empty, not with its former torques.
      if (!fault.empty()) {
        err = QO_VE_ERR_FILE;
        Post(err, kAttSrc, __LINE__);
        PostMore(err, fault);
      }
      QoErr e = 0;
      QoMMemFree(table->times, e);
      QoMMemFree(table->torques, e);
      table->times = nullptr;
      table->torques = nullptr;
      const int32_t n = static_cast<int32_t>(times.size());
      if (n > 0) {
        table->times = static_cast<double*>(QoMMemAlloc(n, sizeof(double), err));
        // Three components for each time, stored one after the other: point i starts at 3 * i.
        table->torques = static_cast<double*>(QoMMemAlloc(3 * n, sizeof(double), err));
        if (table->times && table->torques) {
          std::memcpy(table->times, times.data(), n * sizeof(double));
          std::memcpy(table->torques, torques.data(), 3 * n * sizeof(double));
        }
      }
      table->count = table->times ? n : 0;
    }
  }
  std::fclose(f);
}

void QoVeTorqueTableFree(QoTVeTorqueTable* table) {
  if (!table) return;
  // Releases the arrays but not the table itself, which belongs to the caller and can be loaded
  // again.
  QoErr e = 0;
  QoMMemFree(table->times, e);
  QoMMemFree(table->torques, e);
  table->times = table->torques = nullptr;
  table->count = 0;
}

// ---- the vehicle file's attitude-file step and target resolution

void QoVeAttLoadFileStep(const char* path, QoTVehicle* veh, const char* dir) {
  if (!path || !veh) return;
  QoErr e = 0;
  std::string d = pyx::platform::toNative(Str(dir));
  if (!d.empty() && d.back() != '/') d += '/';
  const std::string aFile = d + Str(QoUtGetInstName(path, e)) + ".a";
  QoTVeAttitude& att = veh->attitude;
  // A file named after the object in the vehicle's folder is used without being mentioned in the
  // vehicle file.
  if (FileExists(aFile)) {
    // Gives the vehicle a basic attitude when its file supplied no parameters; existing ones are
    // kept.
    if (!att.params) {
      auto* az = QoMMemNew<QoTVeAzimuthParams>(e);
      if (az) az->cosAz = 1.0;
      att.params = az;
      att.type = ECFVVLH;
    }
    // A data file named by the vehicle file takes precedence. The mark inSaveDir tells the saver
    // that this one was found here.
    if (!att.dataFile) {
      auto* df = QoMMemNew<QoTVeAttDataFile>(e);
      if (df) {
        df->fileName = QoDbNewText(aFile, e);
        df->inSaveDir = 1;
      }
      att.dataFile = df;
    }
  }
  auto* df = static_cast<QoTVeAttDataFile*>(att.dataFile);
  if (!df) return;
  QoErr te = 0;
  // Only a new table is switched on here; for an existing one the file's Use value stands.
  if (!att.table) {
    QoTVeAttTable* tb = TableOf(veh, te);
    if (tb) tb->use = 1;
  }
  int32_t n = 0;
  QoErr le = 0;
  if (df->fileName) QoVeLoadAttitudeFile(df->fileName, path, veh, &n, le);
  // After a failed load the count read from the vehicle file is kept.
  if (!le) df->numPts = n;
}

void QoVeAttLoadPP(const char* path, QoTVehicle* veh) {
  if (!path || !veh) return;
  auto* tg = static_cast<QoTVeTargeting*>(veh->attitude.targeting);
  // Runs once the targets' objects have been loaded, since it looks them up by path.
  if (!tg || !tg->assignedTargets) return;
  QoErr e = 0;
  char* root = reinterpret_cast<char*>(ExecFirst(path, QO_UP, "RootPath", 0, e));
  const std::string rootPath = Str(root);
  if (root) QoMMemFree(root, e);
  // Each entry's path, relative to the root, becomes its object; an entry whose object is
  // not loaded is posted with `missing` and removed. `found` finishes a resolved entry.
  auto resolveAll = [&](QoTList* list, bool scheduled, auto found) {
    // The index moves on only past entries that stay: after a deletion the next entry has taken
    // position k.
    for (int32_t k = 1; k <= QoUtListNumEntries(list, e);) {
      void* entry = QoUtListGetNthEntry(k, list, e);
      auto* ref = static_cast<QoTVeTargetRef*>(
          scheduled && entry ? static_cast<QoTVeSchedEntry*>(entry)->extra : entry);
      // An entry that already has its object is left alone, so a repeated call does not assign it
      // again.
      if (!ref || ref->instance) {
        ++k;
        continue;
      }
      QoErr re = 0;
      char* fp = ref->path ? QoUtPathToFull(ref->path, rootPath.c_str(), re) : nullptr;
      // If the full path cannot be built, the stored text is tried as it is.
      const std::string full = fp ? fp : Str(ref->path);
      if (fp) QoMMemFree(fp, re);
      QoErr ge = 0;
      const QoWord data = ref->path ? QoUtGetInstData(full.c_str(), ge) : 0;
      if (!data || ge) {
        Post(QO_VE_ERR_FILE, kLoadSrc, __LINE__);
        PostMore(QO_VE_ERR_FILE, path);
        PostMore(QO_VE_ERR_FILE,
                 std::string(scheduled ? "Scheduled Pointing target " : "Pointing target ") +
                     Str(ref->path) + " not loaded.");
        QoErr de = 0;
        QoUtListDeleteNthEntry(k, list, de);
        continue;
      }
      ref->instance = reinterpret_cast<void*>(data);
      found(ref, full);
      ++k;
    }
  };
  resolveAll(tg->assignedTargets, false, [&](QoTVeTargetRef* ref, const std::string& full) {
    // The object now identifies the target and its text is rebuilt from it when saved, so the
    // stored path is no longer needed.
    FreeText(ref->path);
    QoErr ae = 0;
    QoUtAddReferrer(path, full.c_str(), 0, ae);
    ae = 0;
    // Last use of `ref`: the command may drop the target and free it when no access can be made.
    ExecFirst(path, QO_LOCAL, "AssignTarget", reinterpret_cast<QoWord>(ref), ae);
  });
  // With no target left there is nothing to point at, so targeting goes off and the schedule is
  // not resolved.
  if (QoUtListNumEntries(tg->assignedTargets, e) == 0) {
    tg->targetingOn = 0;
    return;
  }
  if (!tg->schedule) return;
  resolveAll(tg->schedule, true, [&](QoTVeTargetRef* ref, const std::string& full) {
    QoErr re = 0;
    // Schedule references keep a text beside their object, stored relative to the root. If that
    // form cannot be had, the old text stays.
    char* rel = QoUtPathToRelative(full.c_str(), rootPath.c_str(), re);
    if (!rel) return;
    FreeText(ref->path);
    ref->path = QoDbNewText(rel, re);
    QoMMemFree(rel, re);
  });
}

// ---- targeting services

QoWord QoVeInqAttitude(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  static int32_t type = 0;
  // A type counts only with parameters behind it; otherwise zero is reported.
  type = veh && veh->attitude.params ? veh->attitude.type : 0;
  return static_cast<QoWord>(type);
}

int32_t QoVeTargetEcfState(const char* targetPath, double time, double pos[3], double vel[3],
                           QoErr& err) {
  err = 0;
  // The command is given a pointer to this copy, so the caller's time cannot be changed through
  // it.
  double t = time;
  QoErr e = 0;
  auto* s = targetPath ? reinterpret_cast<const double*>(ExecFirst(
                             targetPath, QO_LOCAL, "ECFPosition", reinterpret_cast<QoWord>(&t), e))
                       : nullptr;
  if (s && !e) {
    // The answer is six numbers, the position followed by the velocity.
    for (int k = 0; k < 3; ++k) pos[k] = s[k], vel[k] = s[3 + k];
    return 1;
  }
  // On failure both vectors are zeroed and the result is 0 while `err` stays clear, so callers
  // must test the result.
  for (int k = 0; k < 3; ++k) pos[k] = vel[k] = 0.0;
  return 0;
}

int32_t QoVeTgtIntervalSearch(QoTUtInterval* iv, QoTVeTgtSearch* st, int32_t* previousTaken,
                              QoErr& err) {
  err = 0;
  if (!iv || !st) {
    err = QO_VE_ERR_NULL;
    return 0;
  }
  // Looks at one interval a call and returns 1 to go on to the next, 0 to stop, which relies on
  // the intervals coming in time order. With 0-10 and 20-30, time 15 passes the first and stops at
  // the second with the first as found and previousTaken set; time 40 passes both and ends with
  // the second found and `out` still 1.
  st->out = 1;
  if (previousTaken) *previousTaken = 0;
  const double t = st->time;
  if (iv->start <= t && t <= iv->stop) {
    st->found = st->previous = iv;
    st->out = 0;
    return 0;
  }
  if (iv->start > t) {
    // `previous` is carried in the search state from call to call. Without one the time lies
    // before the first interval, which is then reported with `out` left at 1.
    if (st->previous) {
      st->found = st->previous;
      st->out = 0;
      if (previousTaken) *previousTaken = 1;
      st->previous = iv;
    } else {
      st->found = st->previous = iv;
    }
    return 0;
  }
  st->found = st->previous = iv;
  return 1;
}

QoWord QoVeRemoveTarget(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  auto* ref = reinterpret_cast<QoTVeTargetRef*>(arg);
  if (!veh || !ref) {
    err = QO_VE_ERR_NULL;
    Post(err, kAttSrc, __LINE__);
    return data;
  }
  auto* tg = static_cast<QoTVeTargeting*>(veh->attitude.targeting);
  if (!tg || !tg->targetIntervals) return data;
  QoErr e = 0;
  // Goes backwards so that a removal does not shift entries not yet looked at.
  for (int32_t k = QoUtListNumEntries(tg->targetIntervals, e); k >= 1; --k) {
    auto* iv = static_cast<QoTUtInterval*>(QoUtListGetNthEntry(k, tg->targetIntervals, e));
    auto* r = iv ? static_cast<QoTVeTargetRef*>(iv->extra) : nullptr;
    // Compared by object and not by reference, so intervals added through another reference to the
    // same target go too.
    if (r && r->instance == ref->instance) {
      // Only the interval is released; the target stays in assignedTargets.
      QoUtListRemoveNthEntry(k, tg->targetIntervals, e);
      QoVeTgtIntervalFree(iv, e);
    }
  }
  return data;
}

QoWord QoVeAssignTarget(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* veh = reinterpret_cast<QoTVehicle*>(data);
  auto* ref = reinterpret_cast<QoTVeTargetRef*>(arg);
  if (!path || !veh || !ref) {
    err = QO_VE_ERR_NULL;
    Post(err, kAttSrc, __LINE__);
    return data;
  }
  QoErr e = 0;
  char* tpath =
      ref->instance ? QoUtGetInstPath(reinterpret_cast<QoWord>(ref->instance), e) : nullptr;
  if (!tpath) return data;
  // Old intervals of this target go first, so assigning it again does not list them twice.
  QoVeRemoveTarget(path, data, arg, err);
  auto* tg = static_cast<QoTVeTargeting*>(veh->attitude.targeting);
  QoTIvAccessRequest req{tpath, 1, 1, 1, nullptr};
  QoErr ae = 0;
  auto* accessPath = reinterpret_cast<char*>(
      ExecFirst(path, QO_LOCAL, "Access", reinterpret_cast<QoWord>(&req), ae));
  if (!accessPath) {
    // no access can exist: the target is dropped
    if (tg && tg->assignedTargets) {
      QoErr de = 0;
      int32_t pos = 0;
      for (int32_t k = 1; k <= QoUtListNumEntries(tg->assignedTargets, de); ++k)
        if (QoUtListGetNthEntry(k, tg->assignedTargets, de) == ref) pos = k;
      // Only a reference found in the list is freed, and the removal waits until the loop is over.
      // The caller must not use `ref` after this.
      if (pos) {
        QoUtListRemoveNthEntry(pos, tg->assignedTargets, de);
        QoVeTargetRefFree(ref, de);
      }
    }
    QoMMemFree(tpath, e);
    err = ae;
    return data;
  }
  QoErr te = 0;
  auto* times = reinterpret_cast<QoTList*>(ExecFirst(accessPath, QO_LOCAL, "AccessTimes", 0, te));
  QoErr re = 0;
  QoUtAddReferrer(path, tpath, 0, re);
  if (tg && times && QoUtListNumEntries(times, te) > 0) {
    if (!tg->targetIntervals)
      tg->targetIntervals =
          QoUtListCreate(QoVeTgtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, te);
    QoUtListIterate(times, te);
    while (auto* iv = static_cast<QoTUtInterval*>(QoUtListNextEntry(times, te))) {
      // Each interval is copied because the access object that supplied it is unloaded below. The
      // copy borrows `ref`, so it must not outlive the assigned target.
      auto* c = QoMMemNew<QoTUtInterval>(te);
      if (!c) break;
      c->start = iv->start;
      c->stop = iv->stop;
      c->kind = iv->kind;
      c->extra = ref;
      QoUtListAddEntry(c, tg->targetIntervals, te);
    }
  }
  QoErr ue = 0;
  QoUtUnloadInst(accessPath, ue);
  QoMMemFree(accessPath, e);
  QoMMemFree(tpath, e);
  // A failed unload takes precedence over an error met while reading the times.
  err = ue ? ue : te;
  return data;
}
