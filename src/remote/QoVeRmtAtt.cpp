/*
 * Carries out the remote commands that set a vehicle's attitude, either as a profile with
 * parameters or as timed points. Profiles are parsed into a local copy of the parameter record,
 * which is installed only when whole. Point commands turn a quoted date and four items into a
 * quaternion and append it to the vehicle's table, where times may not decrease. The number of
 * turns between points is one shared setting that must be sent before the quaternion points it
 * should affect; points given as angles ignore it.
 */
#include "remote/QoVeRmtAtt.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsAttitude.h"
#include "astro/bodies/QoAsCbErrors.h"
#include "astro/bodies/QoAsQuat.h"
#include "astro/bodies/QoAsTfmMtx.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "objects/vehicles/QoVehicle.h"
#include "objects/vehicles/attitude/QoVeAttitude.h"
#include "remote/QoRmtCursor.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoUtRmtMsg.h"
#include "remote/QoVeRmtMsg.h"
#include "remote/QoVeRmtState.h"
#include "time/QoUtDateText.h"
#include "units/QoUtUnits.h"

namespace {

using Cursor = QoRmtCursor;
constexpr auto Number = QoRmtNumber;

constexpr double kDeg = 0.017453292519943295;
// Turns per minute to radians per second: 1 rpm is about 0.10472 rad/s.
constexpr double kRpm = 2.0 * M_PI / 60.0;

// One count for the whole process, not one per vehicle. It stays in force until another count is
// accepted or it is reset.
int32_t g_rotations = 0;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Accepts a whole number however it is spelt, so 313.0 gives 313 while 313.5 is refused. NaN fails
// the floor comparison, and the size limit keeps the cast within range.
bool Integer(const std::string& w, int32_t& v) {
  double d = 0;
  if (!Number(w, d) || d != std::floor(d) || std::fabs(d) > 2147483647.0) return false;
  v = static_cast<int32_t>(d);
  return true;
}

bool DateToEpSec(const std::string& text, const QoTRmtMsg* m, double& out) {
  return QoVeRmtDateToEpSec(text.c_str(), m->units, out);
}

// Text before the first double quote, then the quoted date.
bool AngleAndEpoch(const std::string& rest, const QoTRmtMsg* m, double& angleDeg, double& epoch) {
  // In 45 "10 Mar 2024 00:00:00.00" the angle is 45 and the quotes mark off the date, which has
  // blanks of its own. Text after the second quote is ignored.
  const size_t q1 = rest.find('"');
  if (q1 == std::string::npos) return false;
  const size_t q2 = rest.find('"', q1 + 1);
  if (q2 == std::string::npos) return false;
  std::string a = rest.substr(0, q1);
  while (!a.empty() && (a.back() == ' ' || a.back() == '\t')) a.pop_back();
  while (!a.empty() && (a.front() == ' ' || a.front() == '\t')) a.erase(0, 1);
  return Number(a, angleDeg) && DateToEpSec(rest.substr(q1 + 1, q2 - q1 - 1), m, epoch);
}

// The digits stand for roll 1, pitch 2 and yaw 3, so PYR is 231. The comparison is in capitals, so
// callers convert the word first.
bool OrderWord(const std::string& w, int32_t& seq) {
  static const struct {
    const char* word;
    int32_t seq;
  } kOrders[] = {{"RPY", 123}, {"RYP", 132}, {"PRY", 213},
                 {"PYR", 231}, {"YRP", 312}, {"YPR", 321}};
  for (const auto& o : kOrders)
    if (w == o.word) return seq = o.seq, true;
  return false;
}

// The profile words by prefix, in the order they are tried.
struct Profile {
  const char* word;
  int32_t code;
};
// No word here is the start of another, so their order has no effect so far. A shorter one such as
// SUN, placed first, would capture the longer SUN words. Input may run on past a match: SPINNINGX
// selects SPINNING.
constexpr Profile kProfiles[] = {
    {"NADIRECIVEL", ECIVVLH},         {"NADIRECFVEL", ECFVVLH},
    {"NADIRSUN", RELSUNLH},           {"NADIRORBIT", NADIRNORMAL},
    {"ECIVELNADIR", MISSILE},         {"ECFVELNADIR", AIRCRAFT},
    {"SUNNADIR", SUNPOINTING},        {"SUNELIPTIC", SUNPOINTINGECLPNORMAL},
    {"SUNECIZ", SUNPOINTINGCBIZ},     {"SUNOCCULT", SUNPOINTINGOCCULNORMAL},
    {"YAWNADIR", PRFIXEDECIYAWNADIR}, {"SPINNING", SPINNING},
    {"SPINNADIR", NADIRSPINNING},     {"SPINSUN", SUNVECTORSPINNING},
    {"INERTFIX", YPRFIXEDECI},        {"SUNZORBIT", SUNPOINTZORBIT}};

// Lists the types whose params are a QoTVeAzimuthParams. Both the profile and the offset command
// cast on this answer, so a type with another record must not be added.
bool OffsetType(int32_t code) {
  switch (code) {
    case ECFVVLH:
    case ECIVVLH:
    case RELSUNLH:
    case MISSILE:
    case SUNPOINTING:
    case NADIRNORMAL:
    case AIRCRAFT:
    case SUNPOINTINGECLPNORMAL:
    case SUNPOINTINGCBIZ:
    case SUNPOINTINGOCCULNORMAL:
    case SUNPOINTZORBIT:
      return true;
    default:
      return false;
  }
}

// The angle in radians, its cosine and its sine must change together, so set them through here.
void SetOffset(QoTVeAzimuthParams* az, double deg) {
  az->azimuth = deg * kDeg;
  az->cosAz = std::cos(az->azimuth);
  az->sinAz = std::sin(az->azimuth);
}

// Angles re-expressed as the yaw, pitch and roll of sequence 321.
bool As321(const double* angles, int32_t seq, double* ypr) {
  // The rotation matrix is the common ground between the two sequences. The result is in radians,
  // ordered yaw, pitch, roll, and counts only when true is returned.
  double m[9];
  QoErr e = 0;
  QoAsEulerRotMtx(angles, seq, m, e);
  if (!e) QoAsMtxToEuler(m, nullptr, 321, ypr, e);
  return !e;
}

// The axis of YAWNADIR and SPINNING: "EULER" a b 12|21|31|32, "PR" a b or "RADEC" a b.
// Fills pitch and roll (and yaw for the Euler form), the mode and the sequence.
bool AxisForm(const std::string& form, Cursor& c, double* ypr, int32_t& mode, int32_t& seq) {
  std::string a, b;
  if (!c.Word(a, " ") || !c.Word(b, " ")) return false;
  double va = 0, vb = 0;
  if (!Number(a, va) || !Number(b, vb)) return false;
  const std::string f = Upper(form);
  if (f == "EULER") {
    std::string s;
    int32_t two = 0;
    if (!c.Word(s, " \r\n") || !Integer(s, two)) return false;
    // The two digits name the axes of the given angles; a third axis completes the sequence and
    // turns by 0. EULER 10 20 31 thus becomes sequence 313 with 10, 20 and 0 degrees.
    switch (two) {
      case 12:
        seq = 123;
        break;
      case 21:
        seq = 213;
        break;
      case 31:
        seq = 313;
        break;
      case 32:
        seq = 323;
        break;
      default:
        return false;
    }
    const double angles[3] = {va * kDeg, vb * kDeg, 0.0};
    if (!As321(angles, seq, ypr)) return false;
    mode = 1;
    return true;
  }
  if (f == "PR" || f == "RADEC") {
    // The first number is the pitch and the second the roll. seq is left alone, and the caller
    // falls back on 321 when it holds none.
    ypr[0] = 0.0, ypr[1] = va * kDeg, ypr[2] = vb * kDeg;
    mode = f == "PR" ? 2 : 3;
    return true;
  }
  return false;
}

// The parameters of INERTFIX into a fixed-orientation record.
bool ParseInertFix(const std::string& form, Cursor& c, QoTVeFixedEciParams& p) {
  std::string w[4];
  for (int i = 0; i < 4; ++i)
    if (!c.Word(w[i], i < 3 ? " " : " \r\n")) return false;
  double ypr[3] = {0, 0, 0};
  if (form == "QUAT") {
    QoTAsQuat q{};
    if (!Number(w[0], q.q1) || !Number(w[1], q.q2) || !Number(w[2], q.q3) || !Number(w[3], q.q4))
      return false;
    QoErr e = 0;
    // A quaternion of length zero cannot be scaled to length one. Other lengths are accepted: 0 0
    // 0 2 becomes 0 0 0 1.
    if (QoAsQuatNorm(&q, e) == 0.0 || e) return false;
    QoAsQuatNormalize(&q, e);
    double m[9];
    if (!e) QoAsQuatToMtx(&q, m, e);
    if (!e) QoAsMtxToEuler(m, nullptr, 321, ypr, e);
    if (e) return false;
    p.uiCoordType = 0;
    p.uiSequence = 321;
  } else {
    const std::string f = Upper(form);
    double v[3];
    for (int i = 0; i < 3; ++i)
      if (!Number(w[i], v[i])) return false;
    if (f == "EULER") {
      int32_t seq = 0;
      if (!Integer(w[3], seq) || !QoAsIsEulerSequence(seq)) return false;
      const double angles[3] = {v[0] * kDeg, v[1] * kDeg, v[2] * kDeg};
      if (!As321(angles, seq, ypr)) return false;
      p.uiCoordType = 1;
      // The angles are kept as their 321 equivalent, but uiSequence holds the sequence typed.
      // Unless that is 321, applying it to the stored angles would give another orientation.
      p.uiSequence = seq;
    } else if (f == "YPR") {
      int32_t seq = 0;
      if (!OrderWord(Upper(w[3]), seq)) return false;
      ypr[0] = v[0] * kDeg, ypr[1] = v[1] * kDeg, ypr[2] = v[2] * kDeg;
      p.uiCoordType = 2;
      p.uiSequence = seq;
    } else {
      return false;
    }
  }
  p.yaw = ypr[0], p.pitch = ypr[1], p.roll = ypr[2];
  return true;
}

// Installs a record of type T: the current one is kept and overwritten when the code stays.
template <typename T>
void Install(QoTVehicle* veh, int32_t code, const T& parsed) {
  // T must be the record type that belongs to code, since nothing checks the cast.
  if (veh->attitude.type == code && veh->attitude.params) {
    *static_cast<T*>(veh->attitude.params) = parsed;
    return;
  }
  QoErr e = 0;
  // Allocated before the old record is released, so running out of memory leaves the previous
  // attitude intact. Nothing is reported here; QoVeRmtSetAttitudeType notices by checking the type
  // and params afterwards.
  T* rec = QoMMemNew<T>(e);
  if (!rec) return;
  *rec = parsed;
  QoVeAttParamsFree(veh);
  veh->attitude.params = rec;
  veh->attitude.type = code;
}

// The current record of type T when the code stays, else a zeroed one.
template <typename T>
T Start(const QoTVehicle* veh, int32_t code) {
  // Returns a copy, so a parse that fails halfway cannot touch the vehicle, while fields the
  // command does not set keep their current values.
  if (veh->attitude.type == code && veh->attitude.params)
    return *static_cast<const T*>(veh->attitude.params);
  return T{};
}

// The attitude point words share the date and the four items.
bool PointArgs(const QoTRmtMsg* m, double& time, std::string* items) {
  // Reads arguments such as "10 Mar 2024 00:00:00.00" 313 10 20 30. The quoted date must come
  // first; blanks or commas separate the items.
  Cursor c(m->args);
  c.SkipBlanks();
  if (c.at >= c.text.size() || c.text[c.at] != '"') return false;
  const size_t close = c.text.find('"', c.at + 1);
  if (close == std::string::npos) return false;
  const std::string date = c.text.substr(c.at + 1, close - c.at - 1);
  c.at = close + 1;
  for (int i = 0; i < 4; ++i)
    if (!c.Word(items[i], i < 3 ? " ," : " ,\r\n")) return false;
  return DateToEpSec(date, m, time);
}

bool Angles(const std::string* items, double* a) {
  for (int i = 0; i < 3; ++i) {
    if (!Number(items[1 + i], a[i])) return false;
    a[i] *= kDeg;
  }
  return true;
}

QoTVehicle* Vehicle(QoWord v) { return reinterpret_cast<QoTVehicle*>(v); }

void AddPoint(const char* path, QoWord vehicle, QoTRmtMsg* m, double time, const QoTAsQuat& q,
              int32_t turns) {
  const double quat[4] = {q.q1, q.q2, q.q3, q.q4};
  QoErr e = 0;
  QoVeRmtAddAttitudePoint(path, Vehicle(vehicle), time, quat, turns, e);
  if (e) m->status = QO_RMT_FAIL;
}

}  // namespace

void QoVeRmtSetAttitudeType(const char* path, QoWord vehicle, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoTVehicle* veh = Vehicle(vehicle);
  Cursor c(m->args);
  // What value holds depends on the profile: an offset angle, a spin rate, or the name of a form
  // such as PR or EULER.
  std::string word, value;
  if (!veh || !c.Word(word, " ") || !c.Word(value, " ")) {
    m->status = QO_RMT_FAIL;
    return;
  }
  // the line end belongs to no word
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  const std::string up = Upper(word);
  int32_t code = -1;
  for (const Profile& p : kProfiles)
    if (up.compare(0, std::strlen(p.word), p.word) == 0) {
      code = p.code;
      break;
    }
  bool ok = code >= 0;
  // everything is parsed into a record of its own and installed only when it is whole
  if (ok && OffsetType(code)) {
    double deg = 0;
    ok = Number(value, deg);
    if (ok) {
      QoTVeAzimuthParams az = Start<QoTVeAzimuthParams>(veh, code);
      SetOffset(&az, deg);
      Install(veh, code, az);
    }
  } else if (ok && (code == NADIRSPINNING || code == SUNVECTORSPINNING)) {
    double rpm = 0, angle = 0, epoch = 0;
    ok = Number(value, rpm) && AngleAndEpoch(c.Rest(), m, angle, epoch);
    if (ok) {
      QoTVeSpinParams s = Start<QoTVeSpinParams>(veh, code);
      s.spinRate = rpm * kRpm;
      s.offset = angle * kDeg;
      s.epoch = epoch;
      Install(veh, code, s);
    }
  } else if (ok && code == YPRFIXEDECI) {
    QoTVeFixedEciParams p = Start<QoTVeFixedEciParams>(veh, code);
    ok = ParseInertFix(value, c, p);
    QoErr e = 0;
    // Quaternion, matrix and body axis are derived from the angles. p may have started as the
    // current record, so without this step they would still describe the old orientation.
    if (ok) QoVeEuler123ToQuat(p.yaw, p.pitch, p.roll, &p.fixedQuat, p.fixedMatrix, p.bodyZ, e);
    if (ok) Install(veh, code, p);
  } else if (ok && code == PRFIXEDECIYAWNADIR) {
    QoTVeFixedEciParams p = Start<QoTVeFixedEciParams>(veh, code);
    double ypr[3] = {0, 0, 0};
    ok = AxisForm(value, c, ypr, p.uiCoordType, p.uiSequence);
    if (ok) {
      // PR and RADEC name no sequence: one already in the record is kept, and a zeroed record gets
      // 321.
      if (Upper(value) != "EULER") p.uiSequence = p.uiSequence ? p.uiSequence : 321;
      p.yaw = ypr[0], p.pitch = ypr[1], p.roll = ypr[2];
      QoErr e = 0;
      // Yaw goes in as 0, so the derived values depend on pitch and roll alone; the EULER form's
      // yaw is kept only in p.yaw.
      QoVeEuler123ToQuat(0.0, p.pitch, p.roll, &p.fixedQuat, p.fixedMatrix, p.bodyZ, e);
      Install(veh, code, p);
    }
  } else if (ok && code == SPINNING) {
    QoTVeSpinParams s = Start<QoTVeSpinParams>(veh, code);
    double ypr[3] = {0, 0, 0};
    std::string rate;
    double rpm = 0, angle = 0, epoch = 0;
    // The order of these calls is the order of the arguments, as each reads on from where the
    // cursor stands: form, angles, rate, then offset angle and quoted epoch.
    ok = AxisForm(value, c, ypr, s.uiCoordType, s.uiSequence) && c.Word(rate, " ") &&
         Number(rate, rpm) && AngleAndEpoch(c.Rest(), m, angle, epoch);
    if (ok) {
      if (Upper(value) != "EULER") s.uiSequence = s.uiSequence ? s.uiSequence : 321;
      s.pitch = ypr[1], s.roll = ypr[2];
      s.spinRate = rpm * kRpm;
      s.offset = angle * kDeg;
      s.epoch = epoch;
      QoErr e = 0;
      QoVeEuler123ToQuat(0.0, s.pitch, s.roll, &s.baseQuat, s.baseMatrix, s.spinAxis, e);
      Install(veh, code, s);
    }
  } else {
    ok = false;
  }
  // Also catches an Install that got no memory: the type is then still the old one, or params is
  // null.
  if (!ok || veh->attitude.type != code || !veh->attitude.params) {
    m->status = QO_RMT_FAIL;
    return;
  }
  QoVeRmtRedrawAnimated(path, m);
}

void QoVeRmtAttitudeOffset(const char* path, QoWord vehicle, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoTVehicle* veh = Vehicle(vehicle);
  // one angle in degrees, as the angle commands take them: junk, NaN and huge values
  // would be stored and saved as they came
  const std::vector<std::string> w = QoRmtArgWords(m->args);
  double deg = 0;
  if (w.size() != 1 || !Number(w[0], deg) || std::fabs(deg) > 360.0) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "%s refused '%s': the offset must be one angle from -360 to 360 degrees",
                   m->command ? m->command : "ATTITUDEOFFSET", w.empty() ? "" : w[0].c_str());
    m->status = QO_RMT_FAIL;
    return;
  }
  // The current profile must already be one with an offset; this command changes its angle and not
  // its type.
  if (!veh || !OffsetType(veh->attitude.type) || !veh->attitude.params) {
    m->status = QO_RMT_FAIL;
    return;
  }
  SetOffset(static_cast<QoTVeAzimuthParams*>(veh->attitude.params), deg);
  QoVeRmtRedrawAnimated(path, m);
}

void QoVeRmtSetAttitudeData(const char* path, QoWord vehicle, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  double t = 0;
  std::string it[4];
  QoTAsQuat q{};
  QoErr e = 0;
  bool ok = PointArgs(m, t, it) && Number(it[0], q.q1) && Number(it[1], q.q2) &&
            Number(it[2], q.q3) && Number(it[3], q.q4);
  // Refuses a zero quaternion, and a NaN length as well, since that fails the comparison.
  if (ok) ok = QoAsQuatNorm(&q, e) > 0.0 && !e;
  if (ok) QoAsQuatNormalize(&q, e);
  if (!ok || e) {
    m->status = QO_RMT_FAIL;
    return;
  }
  AddPoint(path, vehicle, m, t, q, g_rotations);
}

namespace {

// The three angle forms: the sequence first, then three angles in degrees.
enum class PointForm { Lvlh, Inertial, Euler };

// The three forms share their arguments and differ in how the quaternion is made: Euler straight
// from the angles, Inertial with no reference frame, Lvlh relative to a frame built from the
// vehicle's position and velocity at the time of the point.
void AnglePoint(const char* path, QoWord vehicle, QoTRmtMsg* m, PointForm form) {
  m->status = QO_RMT_OK;
  double t = 0, a[3];
  std::string it[4];
  int32_t seq = 0;
  if (!PointArgs(m, t, it) || !Integer(it[0], seq) || !Angles(it, a)) {
    m->status = QO_RMT_FAIL;
    return;
  }
  QoTAsQuat q{};
  QoErr e = 0;
  if (form == PointForm::Euler) {
    if (!QoAsIsEulerSequence(seq))
      e = QO_AS_ERR_BAD_SEQUENCE;
    else
      QoAsEulerRotQuat(a, seq, &q, e);
  } else if (form == PointForm::Inertial) {
    QoAsEulerToQuat(nullptr, a, seq, &q, e);
  } else {
    QoErr pe = 0;
    // The call takes the address of t, and its answer is read as six doubles: position first,
    // velocity from s + 3. Only the Lvlh form needs the vehicle to supply this.
    const double* s = reinterpret_cast<const double*>(
        ExecFirst(path, QO_LOCAL, "ECIPosition", reinterpret_cast<QoWord>(&t), pe));
    double frame[9];
    if (!s || pe)
      e = pe ? pe : -1;
    else
      QoAsLvlhToInertialMtx(s, s + 3, frame, e);
    if (!e) QoAsEulerToQuat(frame, a, seq, &q, e);
  }
  if (e == QO_AS_ERR_BAD_SEQUENCE && !QoAsIsEulerSequence(seq)) {
    // the bodies' code for it, naming the sequence refused
    const std::string why =
        "the sequence " + it[0] + " is no sequence of three axes such as 313 or 123";
    QoUtErrorPost(QoUtErrorRaise(QoErrModule::Bodies, e), __FILE__, __LINE__, path, why.c_str());
  }
  if (e) {
    m->status = QO_RMT_FAIL;
    return;
  }
  AddPoint(path, vehicle, m, t, q, 0);
}

}  // namespace

void QoVeRmtSetAttitudeYpr(const char* path, QoWord vehicle, QoTRmtMsg* m) {
  AnglePoint(path, vehicle, m, PointForm::Lvlh);
}
void QoVeRmtSetAttitudeEciYpr(const char* path, QoWord vehicle, QoTRmtMsg* m) {
  AnglePoint(path, vehicle, m, PointForm::Inertial);
}
void QoVeRmtSetAttitudeEuler(const char* path, QoWord vehicle, QoTRmtMsg* m) {
  AnglePoint(path, vehicle, m, PointForm::Euler);
}

void QoVeRmtEndAttitude(const char*, QoWord vehicle, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoTVehicle* veh = Vehicle(vehicle);
  // Ends receiving only; the points stay in the table and in use. Having no table is no error.
  if (auto* tb = veh ? static_cast<QoTVeAttTable*>(veh->attitude.table) : nullptr)
    tb->receiving = 0;
}

void QoVeRmtClearAttitudeData(const char*, QoWord vehicle, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoTVehicle* veh = Vehicle(vehicle);
  if (auto* tb = veh ? static_cast<QoTVeAttTable*>(veh->attitude.table) : nullptr) {
    // The arrays and their capacity are kept for reuse. With count at 0 the next point has no
    // predecessor, so it may have any time and gets no turns before it.
    tb->use = 0;
    tb->receiving = 0;
    tb->count = 0;
  }
}

void QoVeRmtRotationsBetweenQuats(const char*, QoWord, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  Cursor c(m->args);
  std::string w;
  if (!c.Word(w, " \r\n")) {
    m->status = QO_RMT_FAIL;
    return;
  }
  // each turn adds two table points to every later attitude point
  long turns = 0;
  if (!QoRmtCount(w, 0, QO_VE_RMT_MAX_TURNS, "ROTATIONSBETWEENQUATS", "turns", turns)) {
    m->status = QO_RMT_FAIL;
    return;
  }
  // A refused count leaves the earlier one in force, and points already in the table are not
  // redone.
  g_rotations = static_cast<int32_t>(turns);
}

// Appends a point, preceded by interpolated ones when turns are asked for, and creates the table
// and the data file record on first use. Stored times include the record's epochOffset.
void QoVeRmtAddAttitudePoint(const char* path, QoTVehicle* veh, double time, const double quat[4],
                             int32_t turns, QoErr& err) {
  err = 0;
  if (!veh || !quat) {
    err = QO_VE_ERR_NULL;
    return;
  }
  QoTVeAttitude& att = veh->attitude;
  if (!att.table) att.table = QoMMemNew<QoTVeAttTable>(err);
  auto* tb = static_cast<QoTVeAttTable*>(att.table);
  if (!tb) return;
  if (!att.dataFile) {
    auto* df = QoMMemNew<QoTVeAttDataFile>(err);
    if (!df) return;
    QoErr e = 0;
    const char* db = reinterpret_cast<const char*>(ExecFirst(path, QO_UPLOCAL, "Database", 0, e));
    const char* name = QoUtGetInstName(path, e);
    // Directory /data/sat and vehicle Sat1 give /data/sat/Sat1.a. The slash is added only when
    // missing, and without a directory the name stands alone.
    std::string dir = db && *db ? db : "";
    std::string full = dir;
    if (!full.empty() && full.back() != '/') full += '/';
    full += std::string(name ? name : "") + ".a";
    df->fileName = QoUtFileNewText(full.c_str());
    df->directory = QoUtFileNewText(dir.c_str());
    df->epochOffset = 0.0;
    df->inSaveDir = 1;
    df->exportOnSave = 1;
    att.dataFile = df;
  }
  auto* df = static_cast<QoTVeAttDataFile*>(att.dataFile);
  tb->use = 1;
  tb->receiving = 1;
  const double offset = df->epochOffset;
  const bool have = tb->count > 0 && tb->times && tb->quats;
  // Keeps the table in time order; an equal time is accepted. The offset is added because the
  // stored times already include it.
  if (have && time + offset < tb->times[tb->count - 1]) {
    err = -1;
    return;
  }
  if (turns < 0 || turns > QO_VE_RMT_MAX_TURNS) {
    err = -1;
    return;
  }
  // Two points in between for each turn, plus the new one: 2 turns make 5. A first point has
  // nothing to interpolate from and is added alone.
  const int32_t n = have && turns > 0 ? 1 + 2 * turns : 1;
  const int64_t factor = att.blocking;
  const int64_t want = static_cast<int64_t>(tb->count) + n;
  // Rounds up to whole blocks so that not each append reallocates. With a factor of 100, 101
  // points give 101 / 100 + 1 = 2 blocks, or 200 places; exactly 100 also gives 200. The 64-bit
  // sums let the limit below be tested before anything overflows.
  const int64_t capWanted = factor <= 0 ? want : (want / factor + 1) * factor;
  if (capWanted > INT32_MAX) {
    err = 20;
    return;
  }
  const int32_t needed = static_cast<int32_t>(want);
  if (needed > tb->capacity || !tb->times || !tb->quats) {
    const int32_t cap = static_cast<int32_t>(capWanted);
    auto* times = static_cast<double*>(QoMMemAlloc(static_cast<size_t>(cap), sizeof(double), err));
    auto* quats =
        static_cast<QoTAsQuat*>(QoMMemAlloc(static_cast<size_t>(cap), sizeof(QoTAsQuat), err));
    // Both arrays must exist before the table changes. Otherwise whichever was obtained is given
    // back and the old points remain.
    if (!times || !quats) {
      QoErr e = 0;
      QoMMemFree(times, e);
      QoMMemFree(quats, e);
      if (!err) err = 13;
      return;
    }
    if (tb->count > 0) {
      std::memcpy(times, tb->times, sizeof(double) * tb->count);
      std::memcpy(quats, tb->quats, sizeof(QoTAsQuat) * tb->count);
    }
    QoErr e = 0;
    QoMMemFree(tb->times, e);
    QoMMemFree(tb->quats, e);
    tb->times = times;
    tb->quats = quats;
    tb->capacity = cap;
  }
  const QoTAsQuat next{quat[0], quat[1], quat[2], quat[3]};
  if (n > 1) {
    // Copied out before the loop, because count advances there and the last entry changes with it.
    const double last = tb->times[tb->count - 1];
    const QoTAsQuat from = tb->quats[tb->count - 1];
    // From time 0 to 10 with 2 turns, dt is 2: points go in at 2, 4, 6 and 8, and the given one
    // follows at 10. Two turns over five steps are 144 degrees each, less than half a turn.
    const double dt = (time + offset - last) / n;
    for (int32_t k = 1; k < n; ++k) {
      QoErr e = 0;
      QoTAsQuat mid{};
      QoAsQuatSlerp(static_cast<double>(k) / n, turns, &from, &next, &mid, e);
      tb->times[tb->count] = last + k * dt;
      tb->quats[tb->count] = mid;
      ++tb->count;
    }
  }
  tb->times[tb->count] = offset + time;
  tb->quats[tb->count] = next;
  ++tb->count;
  df->numPts += n;
}

int32_t QoVeRmtRotationsCount() { return g_rotations; }
void QoVeRmtAttResetForTest() { g_rotations = 0; }
