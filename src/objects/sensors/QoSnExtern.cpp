/*
 * Points a sensor by an attitude table from a file: rows of quaternions or angles become
 * quaternions with a rate for each row, and an update looks up the requested time and
 * interpolates. Loading a sensor's block only records the file name; activation reads the file,
 * and updates answer 0 until a table is there. A file is parsed into a temporary table and checked
 * before the data's own arrays are replaced, so a file that is refused leaves the earlier table in
 * use. The table's times count from the scenario epoch.
 */
#include "objects/sensors/QoSnExtern.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsAttitude.h"
#include "core/QoDbFile.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "math/QoUtScalar.h"
#include "math/QoUtVector.h"
#include "objects/places/QoPlRead.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/vehicles/paths/QoVeOrbitElem.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kSource[] = "QoSnPtExt";
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
// More rows than an attitude table has: a count beyond it is a damaged file.
constexpr int32_t kMaxRows = 10000000;

QoTSensor* Rec(QoWord data) { return reinterpret_cast<QoTSensor*>(data); }

// The pointing data is an untyped pointer whose meaning depends on the method, so the method's
// name is compared before the cast. The text must stay equal to the one registered at the end. Any
// other method, or no data, gives null.
QoTSnPtExternal* ExternalOf(QoTSensor* sn) {
  QoTSnPointing* b = sn ? sn->orient.pointing : nullptr;
  if (!b || !b->method || !b->data || std::strcmp(b->method->name, "External") != 0) return nullptr;
  return static_cast<QoTSnPtExternal*>(b->data);
}

// Posts the code once with its source and then, when there is more to say, a second time with the
// detail as its text.
void Post(QoErr code, const std::string& more) {
  QoErr e;
  QoUtErrorPost(code, kSource, __LINE__, 0, e);
  if (!more.empty()) QoUtErrorPost(code, more.c_str(), 0, 0, e);
}

// The file name is kept, so the table can be read again. The null pointers and zero count make an
// update answer 0 instead of using released memory.
void FreeTables(QoTSnPtExternal* d) {
  QoErr e = 0;
  QoMMemFree(d->times, e);
  QoMMemFree(d->quats, e);
  QoMMemFree(d->rates, e);
  d->times = nullptr;
  d->quats = nullptr;
  d->rates = nullptr;
  d->count = 0;
}

template <class T>
T* NewArray(size_t n, QoErr& err) {
  // An empty table still gets one element, so a null answer here can only mean that the allocation
  // failed.
  return static_cast<T*>(QoMMemAlloc(n ? n : 1, sizeof(T), err));
}

// For a unit quaternion this is the reverse turn; q4 is the scalar part.
QoTAsQuat Conj(const QoTAsQuat& q) { return {-q.q1, -q.q2, -q.q3, q.q4}; }

// The rows of a file as read, before they replace a data record's tables.
struct Table {
  std::vector<double> times;
  std::vector<QoTAsQuat> quats;
  // The count the file announces. It limits how many rows are read and must come before the table,
  // since with the initial 0 no row is taken.
  int32_t declared = 0;
  int32_t sequence = -1;      // as given in the file, -1 without one
  int32_t usedSequence = -1;  // the sequence the table was converted with
  int32_t repeat = 0;
};

// Reads one table of `form` rows: 0 quaternions, 1 Euler, 2 yaw-pitch-roll, 3 az-el.
void ReadRows(FILE* f, int form, double offset, int32_t handedness, Table& tb) {
  // A second table in the same file replaces the first and is not appended to it.
  tb.times.clear();
  tb.quats.clear();
  // Used when the file has given no sequence before the table: 313 for Euler angles, 321 for
  // yaw-pitch-roll, 323 for azimuth and elevation. Quaternions need none and keep -1.
  static const int32_t kDefaults[] = {-1, 313, 321, 323};
  const int32_t seq = tb.sequence != -1 ? tb.sequence : kDefaults[form];
  tb.usedSequence = seq;
  const int fields = form == 0 ? 4 : form == 3 ? 2 : 3;
  QoErr e = 0;
  for (int32_t i = 0; i < tb.declared; ++i) {
    double t = 0.0, a[4] = {0, 0, 0, 0};
    if (std::fscanf(f, "%lf", &t) != 1) break;
    int k = 0;
    while (k < fields && std::fscanf(f, "%lf", &a[k]) == 1) ++k;
    // A row cut short is dropped whole and ends the table. If five quaternion rows are announced
    // and the third has only two of its four values, two rows remain, without an error.
    if (k < fields) break;
    QoTAsQuat q{0, 0, 0, 1};
    if (form == 0) {
      q = QoTAsQuat{a[0], a[1], a[2], a[3]};
    } else if (form == 1) {
      const double ang[3] = {a[0] * kDeg, a[1] * kDeg, a[2] * kDeg};
      QoAsEulerRotQuat(ang, seq, &q, e);
    } else if (form == 2) {
      const double ang[3] = {a[0] * kDeg, a[1] * kDeg, a[2] * kDeg};
      QoAsEulerToQuat(nullptr, ang, seq, &q, e);
    } else {
      // without the mounting: every table takes the mounting once, after reading
      QoTSnOrientation o{};
      o.handedness = handedness;
      o.o.mounting = QoTAsQuat{0, 0, 0, 1};
      o.o.type = 0;
      o.o.azimuth = a[0] * kDeg;
      o.o.elevation = a[1] * kDeg;
      o.o.sequence = seq;
      QoSnComputeOrientation(&o, e);
      q = o.o.quat;
    }
    // The offset moves the row from the file's epoch to the scenario's: with an offset of 3600, a
    // row at 60 is stored at 3660.
    tb.times.push_back(t + offset);
    tb.quats.push_back(q);
  }
}

// The rate of each row from the turn to the next row; the last row keeps the last rate.
void Rates(const Table& tb, std::vector<double>& rates) {
  const size_t n = tb.times.size();
  // Starting from zero gives rows skipped below, and a table of a single row, a rate of zero.
  rates.assign(3 * n, 0.0);
  QoErr e = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    // The conjugate of this row times the next row leaves only the turn between the two.
    const QoTAsQuat c = Conj(tb.quats[i]);
    QoTAsQuat dq;
    QoAsQuatMult(&c, &tb.quats[i + 1], &dq, e);
    const double dt = tb.times[i + 1] - tb.times[i];
    double v[3] = {dq.q1, dq.q2, dq.q3};
    const double vn = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Equal times are allowed in a table, and rows may repeat an attitude. Either would make a
    // divisor below zero or nearly so.
    if (dt <= 1.0e-8 || vn <= 1.0e-10) continue;
    // A quaternion and its negative are the same attitude, so the turn may come out the long way
    // round. With q4 at -0.5 the angle is 240 degrees; it becomes 120 degrees about the reversed
    // axis.
    double angle = 2.0 * QoUtSafeAcos(dq.q4, e);
    if (angle > kPi) {
      angle = 2.0 * kPi - angle;
      for (double& x : v) x = -x;
    }
    // The unit axis times the angle over the time: a turn of 0.2 radians in 10 seconds gives a
    // rate of 0.02.
    for (int k = 0; k < 3; ++k) rates[3 * i + k] = v[k] / vn * angle / dt;
  }
  if (n >= 2)
    for (int k = 0; k < 3; ++k) rates[3 * (n - 1) + k] = rates[3 * (n - 2) + k];
}

// The keywords of the file up to END Attitude; false (posted) for a table that cannot be
// used as it stands.
bool ReadKeywords(FILE* f, double scenarioEpoch, int32_t handedness, const std::string& name,
                  Table& tb, QoErr& err) {
  double offset = 0.0;
  std::string w;
  // Words are handled as they come, so the point count, sequence and epoch affect only tables that
  // follow them. Words that are not known are passed over.
  while (QoDbNextWord(f, w)) {
    const std::string u = QoDbUpper(w);
    if (u == "BEGIN") {
      QoDbNextWord(f, w);
    } else if (u == "END") {
      // Only END Attitude, or the end of the file, stops the reading; the END of another block is
      // skipped together with its name.
      if (!QoDbNextWord(f, w) || QoDbUpper(w) == "ATTITUDE") break;
    } else if (u == "NUMBEROFATTITUDEPOINTS") {
      // Read in a wider type than it is stored in, so that a count too large for 32 bits can be
      // refused by the range check.
      long long n = 0;
      if (std::fscanf(f, "%lld", &n) != 1) continue;
      if (n < 0 || n > kMaxRows) {
        err = QO_SN_ERR_FILE;
        Post(err, name);
        Post(err, "NumberOfAttitudePoints " + std::to_string(n) + " is out of range.");
        return false;
      }
      tb.declared = static_cast<int32_t>(n);
    } else if (u == "SEQUENCE") {
      int s = 0;
      if (std::fscanf(f, "%d", &s) == 1) tb.sequence = s;
    } else if (u == "SCENARIOEPOCH") {
      const std::string text = QoUtStrReadLine(f);
      QoErr ce = 0;
      const double ep = QoVeDateToEpSec(text, ce);
      // An epoch one hour after the scenario's gives 3600. A date that cannot be understood leaves
      // the offset as it was.
      if (!ce) offset = ep - scenarioEpoch;
    } else if (u == "REPEATPATTERN") {
      tb.repeat = 1;
    } else if (u == "ATTITUDETIMEQUATERNIONS") {
      ReadRows(f, 0, offset, handedness, tb);
    } else if (u == "ATTITUDETIMEEULERANGLES") {
      ReadRows(f, 1, offset, handedness, tb);
    } else if (u == "ATTITUDETIMEYPRANGLES") {
      ReadRows(f, 2, offset, handedness, tb);
    } else if (u == "ATTITUDETIMEAZELANGLES") {
      ReadRows(f, 3, offset, handedness, tb);
    }
  }
  // the table is searched by bisection: its times must not run backwards
  for (size_t i = 0; i < tb.times.size(); ++i) {
    // Equal neighbours pass, and a time that is not finite fails. Times 0, 10, 10, 20 are
    // accepted; 0, 10, 5 are refused at row 3.
    if (std::isfinite(tb.times[i]) && (i == 0 || tb.times[i] >= tb.times[i - 1])) continue;
    err = QO_SN_ERR_FILE;
    Post(err, name);
    Post(err, "Attitude times are not in ascending order at row " + std::to_string(i + 1) + ".");
    return false;
  }
  return true;
}

// Reads the named file into the data; 7002 (posted) when it cannot be read.
void ReadNamed(const char* path, QoTSensor* sn, QoTSnPtExternal* d, const std::string& file,
               QoErr& err) {
  // The kind is checked as well, so a readable path that is not a plain file is refused.
  int32_t kind = 0;
  if (!QoUtFileIsReadable(file.c_str(), &kind) || kind != QO_FILE_KIND_FILE) {
    err = QO_SN_ERR_FILE;
    Post(err, file);
    return;
  }
  FILE* f = qopl::OpenTextFile(file, QO_SN_ERR_FILE, kSource, __LINE__, err);
  if (!f) return;
  // Without a path, or with an epoch that cannot be understood, the scenario epoch counts as 0 and
  // the file's own epoch becomes the whole offset.
  double epoch = 0.0;
  QoErr e = 0;
  const auto* text =
      path ? reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Epoch", 0, e)) : nullptr;
  if (!e && text) {
    QoErr ce = 0;
    const double v = QoVeDateToEpSec(text, ce);
    if (!ce) epoch = v;
  }
  QoSnReadAttitudeStream(f, d, file.c_str(), epoch, sn, err);
  std::fclose(f);
}

// A name with a folder of its own stands as it is; any other is taken in dir.
std::string Resolve(const char* dir, const std::string& name) {
  if (!dir || !*dir || name.find_first_of("\\/]") != std::string::npos) return name;
  return QoUtPathMake(dir, name.c_str(), nullptr);
}

}  // namespace

void QoSnReadAttitudeStream(FILE* f, QoTSnPtExternal* d, const char* resolvedName,
                            double scenarioEpoch, QoTSensor* sn, QoErr& err) {
  // On an early return or a failed allocation the data keeps its previous table and name, since
  // nothing in it is changed until the new arrays are complete.
  err = 0;
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  const std::string name = resolvedName ? resolvedName : "";
  Table tb;
  // the sensor's handedness is its parent's answer, 1 without one
  if (!ReadKeywords(f, scenarioEpoch, sn ? sn->orient.handedness : 1, name, tb, err)) return;
  QoErr e = 0;
  // A q4 of 1 is the identity mounting and needs no work. The mounting goes in before the rates
  // are taken, so that they describe the sensor's final attitudes.
  if (sn && sn->orient.o.mounting.q4 != 1.0) {
    const QoTAsQuat m = sn->orient.o.mounting;
    for (QoTAsQuat& q : tb.quats) {
      const QoTAsQuat r = q;
      QoAsQuatMult(&r, &m, &q, e);
    }
  }
  std::vector<double> rates;
  Rates(tb, rates);
  const size_t n = tb.times.size();
  // The arrays hold at least the announced number of rows: with 100 announced and 80 read there is
  // room for 100 while count is 80. Copying follows the same rule.
  const size_t room = n > static_cast<size_t>(tb.declared) ? n : static_cast<size_t>(tb.declared);
  auto* times = NewArray<double>(room, err);
  auto* quats = NewArray<QoTAsQuat>(room, err);
  auto* rt = NewArray<double>(3 * room, err);
  if (!times || !quats || !rt) {
    QoMMemFree(times, e);
    QoMMemFree(quats, e);
    QoMMemFree(rt, e);
    return;
  }
  if (n) {
    std::memcpy(times, tb.times.data(), n * sizeof(double));
    std::memcpy(quats, tb.quats.data(), n * sizeof(QoTAsQuat));
    std::memcpy(rt, rates.data(), 3 * n * sizeof(double));
  }
  // From here on nothing can fail that would leave the table incomplete, so the old arrays can go.
  FreeTables(d);
  d->times = times;
  d->quats = quats;
  d->rates = rt;
  d->count = static_cast<int32_t>(n);
  d->declaredCount = tb.declared;
  d->repeat = tb.repeat;
  // The span from first to last row. A single row gives 0, which also turns repeating off in the
  // update.
  d->period = n > 0 ? tb.times[n - 1] - tb.times[0] : 0.0;
  if (resolvedName && (!d->fileName || std::strcmp(d->fileName, resolvedName) != 0)) {
    // The new text is made before the old one is released, so the data does not lose its name when
    // memory runs out.
    char* copy = QoDbNewText(resolvedName, e);
    if (copy) {
      QoMMemFree(d->fileName, e);
      d->fileName = copy;
    }
  }
  if (sn) {
    // Type 1 is also what the update sets when it stores a quaternion directly.
    sn->orient.o.type = 1;
    sn->orient.o.sequence = tb.usedSequence;
  }
}

void QoSnReadAttitudeFile(const char* path, QoTSensor* sn, const QoTSnAttFileName* name,
                          QoErr& err) {
  err = 0;
  if (!name || !name->name) {
    err = 3;
    Post(err, "No file name specified.");
    return;
  }
  // The sensor must already have the External method, because the table is stored in that method's
  // data.
  QoTSnPtExternal* d = ExternalOf(sn);
  if (!d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  ReadNamed(path, sn, d, Resolve(name->dir, name->name), err);
}

void QoSnPtExternalNew(const char*, QoTSensor*, void** data, QoErr& err) {
  err = 0;
  if (!data) {
    err = QO_SN_ERR_NULL;
    return;
  }
  *data = QoMMemNew<QoTSnPtExternal>(err);
}

void QoSnPtExternalFree(void* data, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnPtExternal*>(data);
  if (!d) return;
  FreeTables(d);
  QoMMemFree(d->fileName, err);
  QoMMemFree(d, err);
}

// The copy has its own arrays and name, so either record can be freed or read again without
// touching the other. A null source gives a new record with nothing copied into it.
void* QoSnPtExternalCopy(const void* data, QoErr& err) {
  err = 0;
  auto* from = static_cast<const QoTSnPtExternal*>(data);
  auto* d = QoMMemNew<QoTSnPtExternal>(err);
  if (!d || !from) return d;
  d->count = from->count;
  d->declaredCount = from->declaredCount;
  d->repeat = from->repeat;
  d->period = from->period;
  if (from->fileName) d->fileName = QoDbNewText(from->fileName, err);
  // A source that is named but has not been read yields a named copy without a table, which
  // activation can fill.
  if (!from->times || !from->quats) {
    d->count = 0;
    return d;
  }
  const size_t n = from->count > 0 ? static_cast<size_t>(from->count) : 0;
  const size_t room =
      n > static_cast<size_t>(from->declaredCount) ? n : static_cast<size_t>(from->declaredCount);
  d->times = NewArray<double>(room, err);
  d->quats = NewArray<QoTAsQuat>(room, err);
  d->rates = NewArray<double>(3 * room, err);
  if (!d->times || !d->quats || !d->rates) {
    // A copy short of memory keeps its name but no partial table.
    FreeTables(d);
    return d;
  }
  if (n) {
    std::memcpy(d->times, from->times, n * sizeof(double));
    std::memcpy(d->quats, from->quats, n * sizeof(QoTAsQuat));
    if (from->rates) std::memcpy(d->rates, from->rates, 3 * n * sizeof(double));
  }
  return d;
}

// Answers 0 for equal. Only the file names count, compared exactly: two records without a name are
// equal, and differences in the tables go unnoticed.
int32_t QoSnPtExternalCompare(const void* a, const void* b, QoErr& err) {
  err = 0;
  if (!a || !b) return a != b;
  const char* x = static_cast<const QoTSnPtExternal*>(a)->fileName;
  const char* y = static_cast<const QoTSnPtExternal*>(b)->fileName;
  if (!x || !y) return x != y;
  return std::strcmp(x, y) != 0;
}

void QoSnPtExternalSave(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  const QoTSnPtExternal* d = c ? ExternalOf(c->sensor) : nullptr;
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kSource, __LINE__, 0, e);
    return;
  }
  // A record that never got a file writes no line, and this is not an error.
  if (!d->fileName) return;
  // With a path at hand the name is written in the form QoDbFileRelName gives; the stored name is
  // the fallback.
  const char* rel =
      c->path ? QoDbFileRelName(c->path, 1, 0, nullptr, nullptr, d->fileName) : d->fileName;
  std::fprintf(f, "    Filename                %s\n", rel ? rel : d->fileName);
}

void QoSnPtExternalLoad(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  QoTSnPtExternal* d = c ? ExternalOf(c->sensor) : nullptr;
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  std::string w, u;
  while (QoSnBlockWord(f, "EXTERNAL", w, u)) {
    if (u == "FILENAME") {
      std::string name = QoUtStrReadLine(f);
      // Blanks are trimmed from both ends only, so a file name with spaces inside it survives. A
      // line with nothing left is ignored and an earlier name stands.
      const size_t a = name.find_first_not_of(" \t\r\n");
      const size_t z = name.find_last_not_of(" \t\r\n");
      name = a == std::string::npos ? std::string() : name.substr(a, z - a + 1);
      if (name.empty()) continue;
      // the activation that follows every load reads it; a file that cannot be read now
      // stays named, so that saving the sensor does not lose it
      const std::string full = Resolve(c->dir, name);
      QoErr e = 0;
      char* copy = QoDbNewText(full, e);
      if (copy) {
        QoMMemFree(d->fileName, e);
        d->fileName = copy;
      }
    }
  }
}

void QoSnPtExternalActivate(QoTSensor* sn, void* data, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnPtExternal*>(data);
  if (!sn || !d) {
    err = QO_SN_ERR_NULL;
    return;
  }
  if (!d->fileName) return;
  QoErr e = 0;
  char* path = QoUtGetInstPath(reinterpret_cast<QoWord>(sn), e);
  // Reading may replace d->fileName, so it works from a copy of the text.
  const std::string file = d->fileName;
  ReadNamed(e ? nullptr : path, sn, d, file, err);
  QoMMemFree(path, e);
}

// Answers 1 when the table covers the time and 0 when it does not or there is no table. Outside
// the table the sensor still takes the attitude of the row found.
int32_t QoSnPtExternalUpdate(QoTSensor* sn, double t, void* data, QoErr& err) {
  err = 0;
  auto* d = static_cast<QoTSnPtExternal*>(data);
  if (!sn || !d || !d->times || !d->quats || d->count < 1) return 0;
  const int32_t n = d->count;
  int32_t out = 0;
  int32_t i = QoUtTableSearch(t, d->times, n, &out, err);
  if (out && d->repeat && d->period > 0.0) {
    // Takes the time back into the table. For rows from 100 to 160, 230 gives a phase of 0.167 and
    // becomes 110; 70 gives -0.5, raised to 0.5, and becomes 130. Without the added 1, times
    // before the table would stay outside it.
    double phase = std::fmod((t - d->times[0]) / d->period, 1.0);
    if (phase < 0.0) phase += 1.0;
    t = d->times[0] + phase * d->period;
    out = 0;
    i = QoUtTableSearch(t, d->times, n, &out, err);
  }
  QoTAsQuat q;
  int32_t answer = 1;
  // These cases have no following row to blend with, or lie before the first. The row is held as
  // it is, and only a time exactly on it counts as covered: with a last row at 160, 160 answers 1
  // and 161 answers 0.
  if (i >= n - 1 || (i == 0 && out) || n == 1) {
    q = d->quats[i];
    answer = t == d->times[i] ? 1 : 0;
  } else {
    // The share of the way to the next row: between rows at 10 and 20, a time of 12.5 gives 0.25.
    const double f = (t - d->times[i]) / (d->times[i + 1] - d->times[i]);
    QoAsQuatSlerp(f, 0, &d->quats[i], &d->quats[i + 1], &q, err);
  }
  // The orientation is recomputed only when a component moved by more than 1e-8, which spares the
  // work while the attitude holds still.
  const QoTAsQuat& s = sn->orient.o.quat;
  if (std::fabs(q.q1 - s.q1) > 1.0e-8 || std::fabs(q.q2 - s.q2) > 1.0e-8 ||
      std::fabs(q.q3 - s.q3) > 1.0e-8 || std::fabs(q.q4 - s.q4) > 1.0e-8) {
    sn->orient.o.type = 1;
    sn->orient.o.quat = q;
    QoErr e = 0;
    QoSnComputeOrientation(&sn->orient, e);
  }
  // The rate is that of the row found and holds until the next row; it is not interpolated. It is
  // stored even when the quaternion did not change.
  if (d->rates)
    for (int k = 0; k < 3; ++k) sn->orient.o.angVel[k] = d->rates[3 * i + k];
  return answer;
}

QoWord QoSnExternalEpochUpdate(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnPtExternal* d = ExternalOf(Rec(data));
  if (!d || !arg || !d->times) return 0;
  // The argument is the address of a shift in seconds. Every row moves by the same amount, so the
  // order and the period stay valid: rows from 0 to 60 shifted by 3600 run from 3600 to 3660.
  const double shift = *reinterpret_cast<const double*>(arg);
  for (int32_t i = 0; i < d->count; ++i) d->times[i] += shift;
  return 0;
}

QoWord QoSnExternalAvailableTimes(const char*, QoWord data, QoWord, QoErr& err) {
  err = 0;
  QoTSnPtExternal* d = ExternalOf(Rec(data));
  if (!d) return 0;
  // The two empty answers differ: a table that repeats gives 0, meaning no limit, while a missing
  // table gives a list with no intervals, meaning no time is covered.
  const bool table = d->times && d->count > 0;
  if (d->repeat) return 0;  // the table repeats: no limit of its own
  QoTList* out = QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
  if (!out || !table) return reinterpret_cast<QoWord>(out);
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  if (!iv) return reinterpret_cast<QoWord>(out);
  iv->start = d->times[0];
  iv->stop = d->times[d->count - 1];
  // Both ends belong to the interval, in step with the update, which answers 1 exactly on the
  // first and the last row.
  iv->kind = QO_INTERVAL_CLOSED;
  QoUtListAddEntry(iv, out, err);
  return reinterpret_cast<QoWord>(out);
}

void QoSnRegisterExternal(QoErr& err) {
  // ExternalOf compares the method's name with this first text, so the two must be changed
  // together.
  QoSnAddPointingMethod("External", 1, QoSnPtExternalUpdate, QoSnPtExternalActivate,
                        QoSnPtExternalNew, QoSnPtExternalFree, QoSnPtExternalSave,
                        QoSnPtExternalLoad, QoSnPtExternalCopy, QoSnPtExternalCompare, "External",
                        err);
}
