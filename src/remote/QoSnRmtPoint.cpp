/*
 * Changes a sensor's pointing from a text command and reads it back as text. POINT turns its
 * shorthand words into the plain form "method parameters", builds a new binding for that method
 * and sends it, inside a QoTSnIpcArg, to the handler named after the method. The sensor gets the
 * binding when the handler has accepted it and it differs from the current one; notification and
 * redrawing come last. Orientations are stored with the mounting multiplied in, and angles are
 * read back with it taken out. Text is in degrees, the records in radians.
 */
#include "remote/QoSnRmtPoint.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsAttitude.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSnGfx.h"
#include "objects/sensors/QoSnPointing.h"
#include "objects/sensors/QoSnSched.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoSnRmtDefine.h"
#include "remote/QoUtRmtMsg.h"
#include "units/QoUtUnits.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
constexpr double kDeg = 180.0 / kPi;

QoTSensor* Rec(QoWord d) { return reinterpret_cast<QoTSensor*>(d); }

// For a unit quaternion the conjugate is the inverse, which is what lets Unmounted undo the
// mounting.
QoTAsQuat Conj(const QoTAsQuat& q) { return {-q.q1, -q.q2, -q.q3, q.q4}; }

void Post(QoErr code, const char* fmt, const char* word = nullptr) {
  QoUtRmtMsgPost(__FILE__, __LINE__, 0, code, fmt, word ? word : "");
}

// Both ends belong to the range. A NaN fails both comparisons and so counts as outside.
bool InRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

}  // namespace

// The caller must make sure that word `at` exists, since n is worked out by subtraction from the
// word count. `out` is written after the checks have passed, so it keeps its old contents when the
// result is false.
bool QoSnRmtFixedFromWords(const QoTSensor* sn, const std::vector<std::string>& w, size_t at,
                           QoTSnPtFixed& out) {
  const std::string form = QoRmtUpper(w[at]);
  const size_t n = w.size() - at - 1;
  double v[4] = {0, 0, 0, 0};
  QoErr e = 0;
  if (form == "AZEL") {
    if (n < 2 || !QoRmtNumber(w[at + 1], v[0]) || !QoRmtNumber(w[at + 2], v[1])) return false;
    if (!InRange(v[0], -360.0, 360.0) || !InRange(v[1], -90.0, 90.0)) return false;
    // A copy takes the new angles, so the sensor keeps its own orientation. The mounting travels
    // in the copy, which is why this branch returns before the multiplication at the end.
    QoTSnOrientation o = sn->orient;
    o.pointing = nullptr;
    o.o.type = 0;
    o.o.azimuth = v[0] * kRad;
    o.o.elevation = v[1] * kRad;
    o.o.sequence = 323;
    QoSnComputeOrientation(&o, e);
    if (e) return false;
    out.entryForm = 0;
    out.quat = o.o.quat;
    return true;
  }
  QoTAsQuat q{0, 0, 0, 1};
  if (form == "EULER" || form == "YPR") {
    double seq = 0;
    // The bound on the size keeps the cast to int32_t below within range; a NaN already fails the
    // comparison with its floor.
    if (n < 4 || !QoRmtNumber(w[at + 1], seq) || seq != std::floor(seq) || std::fabs(seq) > 1e6)
      return false;
    for (int i = 0; i < 3; ++i) {
      if (!QoRmtNumber(w[at + 2 + static_cast<size_t>(i)], v[i]) || !InRange(v[i], -360.0, 360.0))
        return false;
      v[i] *= kRad;
    }
    const auto code = static_cast<int32_t>(seq);
    // three axes, no axis twice in a row: the conversion would take any other code silently
    const int32_t a1 = code / 100, a2 = code / 10 % 10, a3 = code % 10;
    // Examples: 323 splits into 3, 2, 3 and passes; 331 is refused because 3 follows 3, and 120
    // because its last digit names no axis.
    if (code < 111 || code > 333 || a1 < 1 || a1 > 3 || a2 < 1 || a2 > 3 || a3 < 1 || a3 > 3 ||
        a1 == a2 || a2 == a3)
      return false;
    if (form == "EULER")
      QoAsEulerRotQuat(v, code, &q, e);
    else
      QoAsEulerToQuat(nullptr, v, code, &q, e);
    if (e) return false;
    // The entry form decides which inverse conversion QoSnRmtFixedText uses, so it has to match
    // the conversion chosen above.
    out.entryForm = form == "EULER" ? 2 : 3;
    out.sequence = code;
  } else if (form == "QUATERNION") {
    if (n < 4) return false;
    for (int i = 0; i < 4; ++i)
      if (!QoRmtNumber(w[at + 1 + static_cast<size_t>(i)], v[i])) return false;
    const double norm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    // Written as a negated comparison so that a NaN norm is refused too. 0.7071 0 0 0.7071 has a
    // norm of about 0.99999 and is scaled to 1; 0.5 0 0 0.5 has 0.7071 and is refused.
    if (!(std::fabs(norm - 1.0) <= 0.001)) return false;
    q = QoTAsQuat{v[0] / norm, v[1] / norm, v[2] / norm, v[3] / norm};
    out.entryForm = 1;
  } else {
    return false;
  }
  const QoTAsQuat& mount = sn->orient.o.mounting;
  // In a unit quaternion q4 = 1 means no rotation, so the product would change nothing. The
  // mounting is the right-hand factor, and Unmounted must put its conjugate on the same side.
  if (mount.q4 != 1.0) {
    QoTAsQuat r;
    QoAsQuatMult(&q, &mount, &r, e);
    q = r;
  }
  out.quat = q;
  return true;
}

namespace {

// The text behind the first word.
std::string Behind(const char* text) {
  const char* p = text ? text : "";
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
  // The blank ahead of the next word is kept, so the result can be joined straight to a
  // replacement: "RELATIVE 30 45" leaves " 30 45", and "Fixed AzEl" in front gives "Fixed AzEl 30
  // 45".
  return p;
}

// The orientation of the quaternion with the mounting taken out, as a matrix.
void Unmounted(const QoTSensor* sn, const QoTAsQuat& q, double* m) {
  const QoTAsQuat cm = Conj(sn->orient.o.mounting);
  QoTAsQuat u;
  QoErr e = 0;
  QoAsQuatMult(&q, &cm, &u, e);
  QoAsQuatToMtx(&u, m, e);
}

}  // namespace

// Reads the 323 angles of the unmounted matrix: the first is the azimuth, the second is measured
// from the pole, so 60 degrees there is an elevation of 30.
void QoSnRmtAzElOf(const QoTSensor* sn, const QoTAsQuat& q, double& az, double& el) {
  double m[9];
  Unmounted(sn, q, m);
  double ang[3] = {0, 0, 0};
  QoErr e = 0;
  QoAsMtxToEulerAny(m, 323, ang, e);
  az = ang[0];
  if (sn->orient.handedness == 0) {
    // With handedness 0 the azimuth runs the other way and is brought into 0 up to, but not
    // including, 2 pi: a first angle of 90 degrees becomes -90, then 270. The second loop also
    // catches a tiny negative angle that rounds to exactly 2 pi when the turn is added.
    az = -az;
    while (az < 0.0) az += 2.0 * kPi;
    while (az >= 2.0 * kPi) az -= 2.0 * kPi;
  }
  el = kPi / 2.0 - ang[1];
}

void QoSnRmtFixedText(const QoTSensor* sn, const QoTSnPtFixed& f, const char* tail,
                      std::string& label, std::string& values) {
  static const char* const kLabels[] = {"Az-El", "Quaternion", "Euler Angles", "YPR Angles"};
  // An entry form outside 0 to 3 is shown as a quaternion, which also keeps the index inside
  // kLabels.
  const int32_t form = f.entryForm >= 0 && f.entryForm <= 3 ? f.entryForm : 1;
  label = kLabels[form];
  char buf[256];
  double m[9];
  Unmounted(sn, f.quat, m);
  // a zero prints without its sign
  auto deg = [](double r) { return r * kDeg + 0.0; };
  double a[3] = {0, 0, 0};
  QoErr e = 0;
  switch (form) {
    case 0: {
      double az = 0, el = 0;
      QoSnRmtAzElOf(sn, f.quat, az, el);
      std::snprintf(buf, sizeof buf, "Azimuth: %lf deg; Elevation: %lf deg%s", deg(az), deg(el),
                    tail);
      break;
    }
    case 1:
      std::snprintf(buf, sizeof buf, "%f %f %f %f%s", f.quat.q1 + 0.0, f.quat.q2 + 0.0,
                    f.quat.q3 + 0.0, f.quat.q4 + 0.0, tail);
      break;
    case 2:
      QoAsMtxToEulerAny(m, f.sequence, a, e);
      std::snprintf(buf, sizeof buf,
                    "Euler1: %lf deg; Euler2: %lf deg; Euler3: %lf deg; Sequence: %d%s", deg(a[0]),
                    deg(a[1]), deg(a[2]), f.sequence, tail);
      break;
    default:
      QoAsMtxToEuler(m, nullptr, f.sequence, a, e);
      std::snprintf(buf, sizeof buf, "Yaw: %lf deg; Pitch: %lf deg; Roll: %lf deg; Sequence: %d%s",
                    deg(a[0]), deg(a[1]), deg(a[2]), f.sequence, tail);
      break;
  }
  values = buf;
}

// `w` must point at three words in a row; POINT checks the word count first. "100 500 3" passes,
// while "100 500 2.5" and "500 100 3" are refused. Use lo and hi only after a true result, as lo
// may be set before hi fails.
bool QoSnRmtReadAltitudes(const std::string* w, const QoTRmtMsg* m, double& lo, double& hi,
                          int32_t& count) {
  double v[3];
  for (int i = 0; i < 3; ++i)
    if (!QoRmtNumber(w[i], v[i])) return false;
  // the count sizes the altitude list: a whole number, kept small
  if (v[2] != std::floor(v[2]) || v[2] < 0.0 || v[2] > 1000.0) return false;
  if (!(v[0] > 0.0 && v[0] <= v[1])) return false;
  if (!QoRmtToMetres(v[0], m->units, lo) || !QoRmtToMetres(v[1], m->units, hi)) return false;
  count = static_cast<int32_t>(v[2]);
  return true;
}

void QoSnRmtSetAltitudes(const char* path, QoTSensor* sn, double lo, double hi, int32_t count) {
  // The fields must be in place before the call below, which makes the projection altitudes from
  // them.
  sn->display.minAlt = lo;
  sn->display.maxAlt = hi;
  sn->display.numPatterns = count;
  QoErr e = 0;
  QoSnProjectionAltitudes(path, reinterpret_cast<QoWord>(sn), 0, e);
}

QoWord QoSnRmtPointFixed(const char*, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  QoTSnIpcArg* a = nullptr;
  auto* d = QoSnRmtNewData<QoTSnPtFixed, QoTSnPointing>(arg, a, err);
  if (!d || !Rec(data)) return 0;
  const std::vector<std::string> w = QoRmtArgWords(a->text);
  if (w.empty()) return QoSnRmtRefuse(a, "Missing pointing method", err);
  // Parsing starts from a copy of the data, so fields that the chosen form does not set keep their
  // values and a refused command leaves *d as it was.
  QoTSnPtFixed f = *d;
  if (!QoSnRmtFixedFromWords(Rec(data), w, 0, f))
    return QoSnRmtRefuse(a, "Invalid pointing parameters", err);
  *d = f;
  return 0;
}

// The new binding belongs to this function until it is stored in the sensor; each way out before
// that frees it.
void QoSnRmtPoint(const char* path, QoWord data, QoTRmtMsg* m, QoErr& err) {
  m->status = QO_RMT_OK;
  QoTSensor* sn = Rec(data);
  char* const received = m->args;
  const std::vector<std::string> w = QoRmtArgWords(received);
  if (w.empty() || !sn) {
    m->status = QO_RMT_FAIL;
    return;
  }
  const std::string first = QoRmtUpper(w[0]);
  std::string text = received;
  bool altitudes = false;
  double lo = 0, hi = 0;
  int32_t count = 0;
  if (first == "RELATIVE") {
    text = "Fixed AzEl" + Behind(received);
    if (sn->display.parentStatic) {
      // azimuth and elevation alone, or with the display altitudes and their count
      if (w.size() == 6 && QoSnRmtReadAltitudes(&w[3], m, lo, hi, count)) {
        // The altitudes are only remembered here. The text still carries all five values, but the
        // AzEl form reads just the first two.
        altitudes = true;
      } else if (w.size() != 3) {
        Post(-1, "Invalid Fixed pointing parameters");
        m->status = QO_RMT_FAIL;
        return;
      }
    }
  } else if (first == "TARGETTRACK") {
    text = "Targeted Tracking" + Behind(received);
  } else if (first == "TARGETFIX") {
    // The form word has to go between the target and its angles, hence the two cuts: "TARGETFIX T1
    // 30 45" leaves " T1 30 45", then " 30 45", and becomes "Targeted Fixed T1 AzEl 30 45".
    const std::string rest = Behind(received);
    const std::string target = w.size() > 1 ? w[1] : "";
    text = "Targeted Fixed " + target + " AzEl" + Behind(rest.c_str());
  }
  const std::vector<std::string> tw = QoRmtArgWords(text.c_str());
  const std::string word = tw.empty() ? "" : tw[0];
  QoErr e = 0;
  QoTSnPointingMethod* method = word.empty() ? nullptr : QoSnFindPointingMethod(word.c_str(), e);
  if (!method) {
    // the sensors' code for a method not registered, handed on with the word refused
    Post(e ? QoUtErrorRaise(QoErrModule::Sensors, e) : static_cast<QoErr>(-1),
         "Invalid pointing type: %s", word.c_str());
    m->status = QO_RMT_FAIL;
    return;
  }
  auto* fresh = QoMMemNew<QoTSnPointing>(e);
  if (!fresh) {
    // The method is not yet part of a binding and has to be freed by itself; after the assignment
    // below, the failure path frees the whole binding instead.
    QoSnPointingMethodFree(method, e);
    m->status = QO_RMT_FAIL;
    return;
  }
  fresh->method = method;
  QoErr ne = 0;
  if (method->newData) method->newData(path, sn, &fresh->data, ne);
  const std::string params = Behind(text.c_str());
  // The argument borrows the parameter text and the binding, so both must outlive the handler
  // call.
  QoTSnIpcArg a{m->units, params.c_str(), fresh, ""};
  // The method word goes in as it was written: "Fixed" asks for IPCPointFixed.
  const std::string msg = "IPCPoint" + word;
  QoErr he = ne;
  if (!he) {
    // A missing handler is turned into an error, otherwise a binding that nobody filled in would
    // be installed.
    if (QoUtHasHandler(path, QO_LOCAL, msg.c_str(), e) == 1)
      ExecFirst(path, QO_LOCAL, msg.c_str(), reinterpret_cast<QoWord>(&a), he);
    else
      he = QO_ERR_NO_HANDLER;
  }
  if (he) {
    QoSnPointingFree(fresh, e);
    m->status = QO_RMT_FAIL;
    if (a.message[0]) QoUtRmtMsgPost(__FILE__, __LINE__, 0, he, "%s", a.message);
    err = he;
    return;
  }
  // Set after the handler has accepted the parameters, so a refused command leaves the display
  // alone, but ahead of the comparison, so new altitudes count even when the pointing stays the
  // same.
  if (altitudes) QoSnRmtSetAltitudes(path, sn, lo, hi, count);
  QoTSnPointing* cur = sn->orient.pointing;
  bool differs = !cur || !cur->method || std::strcmp(cur->method->name, fresh->method->name) != 0;
  // The data may be compared only once the method names agree, because each method has its own
  // data type.
  if (!differs && fresh->method->compare)
    differs = fresh->method->compare(cur->data, fresh->data, e) != 0;
  // the schedule's compare leaves out its use-point-list flag, which ON and OFF set
  if (!differs && std::strcmp(fresh->method->name, "Schedule") == 0 && cur->data && fresh->data)
    differs = static_cast<const QoTSnPtSchedule*>(cur->data)->usePointList !=
              static_cast<const QoTSnPtSchedule*>(fresh->data)->usePointList;
  if (!differs) {
    QoSnPointingFree(fresh, e);
    m->args = received;
    return;
  }
  QoSnPointingFree(cur, e);
  // From here the sensor owns the binding. Errors of the steps that follow stay in e and do not
  // alter the command's status.
  sn->orient.pointing = fresh;
  if (fresh->method->activate && fresh->data) fresh->method->activate(sn, fresh->data, e);
  e = 0;
  QoUtRefNotify(path, QO_REF_DATA, e);
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "ForceRedraw", 1, e);
  e = 0;
  ExecFirst(path, QO_LOCAL, "PokeThrough", 0, e);
  if (m->redraw) {
    e = 0;
    ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
  }
  m->args = received;
}

void QoSnRmtQuery(const char* path, QoWord data, QoTRmtMsg* m) {
  // Failure is assumed until the line has been built. Words other than POINTING get the error
  // reply without the sensor being looked at.
  m->status = QO_RMT_FAIL;
  const std::vector<std::string> w = QoRmtArgWords(m->args);
  std::string out;
  if (!(w.empty() || QoRmtUpper(w[0]) == "POINTING") || !QoSnRmtQueryMethod(path, Rec(data), out)) {
    m->reply = QoUtFileNewText("Error Processing Command.");
    return;
  }
  m->status = QO_RMT_OK;
  m->reply = QoUtFileNewText(out.c_str());
}
