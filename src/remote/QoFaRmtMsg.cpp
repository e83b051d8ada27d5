/*
 * Carries out remote commands sent to a facility and holds the colour, marker and constraint
 * helpers that area targets use as well. The entry method upper-cases the command word and calls
 * the matching table row. A position query answers one line of text in the message's reply, in the
 * message's units. A new position is parsed, checked against its system's ranges, turned into
 * geodetic radians and metres, and only then given to the object's "SetPos". For a constraint only
 * the first word is looked at, to pick the setter method that receives the whole argument text.
 */
#include "remote/QoFaRmtMsg.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCbFuncTable.h"
#include "astro/bodies/QoAsCentBody.h"
#include "astro/bodies/QoAsConvCrd.h"
#include "astro/bodies/QoAsSpherical.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtList.h"
#include "graphics/QoGfxMarker.h"
#include "objects/places/QoFac.h"
#include "remote/QoIvRmtMsg.h"
#include "remote/QoRmtCmdTable.h"
#include "remote/QoRmtConstraint.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoRmtRename.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtDateText.h"
#include "units/QoUtNumbersErrors.h"
#include "units/QoUtUnits.h"

namespace {

constexpr double kDeg = 57.29577951308232;

template <class T>
QoWord W(T* p) {
  return reinterpret_cast<QoWord>(p);
}

void UpperInPlace(char* s) {
  for (; s && *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

// A distance of the connection's unit in metres, and back.
bool ToMetres(double v, const QoTRmtMsg* m, double& out) { return QoRmtToMetres(v, m->units, out); }
double FromMetres(double v, const QoTRmtMsg* m) { return QoRmtFromMetres(v, m->units); }

void Position(QoTFacility* fa, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  char text[512];
  // The line holds latitude and longitude in degrees, the altitude and the three body-fixed
  // coordinates, lengths in the message's unit; a date adds three inertial coordinates to the same
  // line.
  std::snprintf(text, sizeof text, "%f %f %f %f %f %f", fa->latitude * kDeg, fa->longitude * kDeg,
                FromMetres(fa->altitude, m), FromMetres(fa->fixedPos[0], m),
                FromMetres(fa->fixedPos[1], m), FromMetres(fa->fixedPos[2], m));
  std::string out = text;
  const char* a = m->args ? m->args : "";
  while (*a == ' ' || *a == '\t' || *a == '\r' || *a == '\n') ++a;
  if (*a) {
    // a date without its quotes is still the date: one that is none is refused, never
    // taken as no date
    const bool quoted = *a == '"';
    // An opening quote without a closing one leaves b null. The rest of the text is still taken,
    // so that the refusal can show it, but the !b test below refuses the date.
    const char* b = quoted ? std::strchr(a + 1, '"') : a + std::strlen(a);
    std::string date = quoted ? (b ? std::string(a + 1, b) : std::string(a + 1)) : std::string(a);
    while (!quoted && !date.empty() && std::isspace(static_cast<unsigned char>(date.back())))
      date.pop_back();
    char sec[QO_UT_TEXT_SIZE] = "";
    QoErr ce = 0;
    // The date is read in the message's date unit, or as UTCG without units, and comes back as
    // text that must itself read as a number, the time the transformation below needs.
    QoUtDateConvert(date.c_str(), m->units ? m->units->dateUnit : QO_DATE_UTCG, sec, QO_DATE_EPSEC,
                    ce);
    double t = 0;
    if (!b || ce || !*sec || !QoRmtNumber(sec, t)) {
      m->status = QO_RMT_FAIL;
      QoRmtPostDateForm(nullptr, date.c_str(), m->units);
      return;
    }
    double in[3] = {0, 0, 0};
    QoErr ie = 0;
    QoAsCbFixedToInertial1Pt(fa->centralBody, fa->fixedPos, nullptr, t, in, nullptr, ie);
    if (ie) m->status = QO_RMT_FAIL;
    std::snprintf(text, sizeof text, " %f %f %f", FromMetres(in[0], m), FromMetres(in[1], m),
                  FromMetres(in[2], m));
    out += text;
  }
  out += "\n";
  m->reply = QoUtFileNewText(out.c_str());
}

// The position systems of SETPOSITION, by the input kind they record.
enum Kind : int32_t {
  // The values are the indexes of kNames in SetPosition and are stored in displayCoords, so the
  // order here and there must stay the same.
  kGeodetic = 0,
  kSpherical = 1,
  kCartesian = 2,
  kCylindrical = 3,
  kGeocentric = 4
};

std::string Num(double v) {
  char t[40];
  std::snprintf(t, sizeof t, "%g", v);
  return t;
}

// The tests are written as !(x <= limit) so that a NaN, which fails the comparison, is refused
// too. The text in why is set only on a refusal.
bool LatLonOk(double lat, double lon, std::string& why) {
  if (!(std::fabs(lat) <= 90.0))
    return why = "the latitude " + Num(lat) + " is outside -90 to 90 degrees", false;
  if (!(std::fabs(lon) <= 360.0))
    return why = "the longitude " + Num(lon) + " is outside -360 to 360 degrees", false;
  return true;
}

// Checks the values of one system and converts them to geodetic {lat, lon (rad), alt (m)};
// why says what was refused.
bool ToGeodetic(QoTAsCentBody* cb, int32_t kind, const double* v, const QoTRmtMsg* m, double* lla,
                std::string& why) {
  // Without a body or its reference distance the answer is false with why left empty; SetPosition
  // tells this case from a refused value by the empty text.
  QoErr e = 0;
  const double ref = cb ? QoAsCbGetRefDistance(cb, e) : 0.0;
  if (e || !cb) return false;
  // The outer limit for distances from the centre is the reference distance plus 1e10 m, in step
  // with the altitude limit of 10 million km.
  const double far = ref + 1e10;
  double a = 0, c = 0;
  switch (kind) {
    case kGeodetic:
    case kGeocentric: {
      if (!LatLonOk(v[0], v[1], why)) return false;
      if (!ToMetres(v[2], m, a) || a < -1000.0 || a > 1e10)
        return why = "the altitude " + Num(v[2]) + " is outside -1 km to 10 million km", false;
      const double in[3] = {v[0] / kDeg, v[1] / kDeg, a};
      if (kind == kGeodetic) {
        std::memcpy(lla, in, sizeof in);
        return true;
      }
      QoAsCbCentricToDetic(cb, in, lla, e);
      return !e;
    }
    case kSpherical: {
      if (!LatLonOk(v[0], v[1], why)) return false;
      // The radius may reach 1 km below the body's smallest radius. The altitude itself is known
      // only after the conversion, and SetPosition checks it there.
      const double minR = QoAsCbGetMinRadius(cb, e);
      if (!ToMetres(v[2], m, a) || e || a < minR - 1000.0 || a > far)
        return why = "the radius " + Num(v[2]) + " lies below the surface or too far out", false;
      const double llr[3] = {v[0] / kDeg, v[1] / kDeg, a};
      QoAsCb1PtLLRToLLA(cb, llr, nullptr, lla, nullptr, e);
      return !e;
    }
    case kCartesian:
    case kCylindrical: {
      double p[3];
      if (kind == kCartesian) {
        for (int i = 0; i < 3; ++i)
          if (!ToMetres(v[i], m, p[i]) || std::fabs(p[i]) > far)
            return why = "the coordinate " + Num(v[i]) + " lies too far out", false;
      } else {
        if (!ToMetres(v[0], m, a) || !ToMetres(v[2], m, c) || a < 0.0 || a > far ||
            std::fabs(c) > far)
          return why = "the radius " + Num(v[0]) + " or height " + Num(v[2]) +
                       " is negative or too far out",
                 false;
        if (std::fabs(v[1]) > 360.0)
          return why = "the longitude " + Num(v[1]) + " is outside -360 to 360 degrees", false;
        // With kilometres as the unit, radius 7000, longitude 90 and height 10 give a = 7000000 m
        // and an angle of 1.5708, so p is about (0, 7000000, 10000).
        p[0] = a * std::cos(v[1] / kDeg);
        p[1] = a * std::sin(v[1] / kDeg);
        p[2] = c;
      }
      // Within 0.1 m of the centre there is no usable direction to take a latitude and longitude
      // from.
      if (std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) <= 0.1)
        return why = "the position is the body's centre", false;
      QoAsCb1PtCartToLLA(cb, p, nullptr, lla, nullptr, e);
      return !e;
    }
  }
  return false;
}

// The status starts as failed, so the early returns need not set it; it turns to OK only once
// "SetPos" has taken the position.
void SetPosition(const char* path, QoTFacility* fa, QoTRmtMsg* m) {
  m->status = QO_RMT_FAIL;
  std::vector<std::string> w = QoRmtArgWords(m->args);
  double v[3] = {0, 0, 0};
  int32_t kind = -1;
  bool record = false;
  if (w.size() > 4) {
    // a value too many is a typing slip, not a position to guess at
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "SETPOSITION takes a system and three values; '%s' is one too many",
                   w[4].c_str());
    return;
  }
  if (w.size() == 4) {
    const std::string sys = QoRmtUpper(w[0]);
    static const char* const kNames[] = {"GEODETIC", "SPHERICAL", "CARTESIAN", "CYLINDRICAL",
                                         "GEOCENTRIC"};
    for (int32_t k = 0; k < 5; ++k)
      if (sys == kNames[k]) kind = k;
    if (kind < 0) {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                     "SETPOSITION: %s is no coordinate system (GEODETIC, SPHERICAL, CARTESIAN, "
                     "CYLINDRICAL or GEOCENTRIC)",
                     w[0].c_str());
      return;
    }
  }
  // This text is also the state of the parse: the steps go on while it is empty, and the first
  // reason put into it stops the rest and is the one reported.
  std::string why;
  // the number reader's codes for a value that is no number or lies outside its range
  QoErr code = static_cast<QoErr>(-1);
  // With four words the first names the system and the values start at word 1. With three they
  // start at word 0, are geodetic, and leave the remembered system alone.
  const size_t first = w.size() == 4 ? 1 : 0;
  if (w.size() == 4)
    record = true;
  else if (w.size() == 3)
    kind = kGeodetic;
  else
    why = "it takes a system and three values, or three geodetic values";
  for (size_t i = 0; why.empty() && i < 3; ++i)
    if (!QoRmtNumber(w[i + first], v[i]))
      why = "'" + w[i + first] + "' is not a number", code = QO_ERR_VERIFY_CHAR;
  double lla[3];
  if (why.empty() && !ToGeodetic(fa->centralBody, kind, v, m, lla, why)) {
    // a value the system refuses says why; without one the body is missing
    if (why.empty())
      why = "the position cannot be taken";
    else
      code = QO_ERR_VERIFY_RANGE;
  }
  // Catches positions whose depth shows only after the conversion: a Cartesian or cylindrical
  // point has so far been checked for distance, not for lying inside the body. A NaN altitude is
  // refused too.
  if (why.empty() && !(lla[2] >= -1000.0))
    why = "the altitude lies more than 1 km below the surface", code = QO_ERR_VERIFY_RANGE;
  if (!why.empty()) {
    std::string args;
    for (const std::string& x : w) args += (args.empty() ? "" : " ") + x;
    // Only values that are no number or out of range have a code to raise; other refusals keep -1
    // and are just posted.
    if (code != static_cast<QoErr>(-1)) QoUtErrorRaise(QoErrModule::Numbers, code);
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, code, "SETPOSITION refused '%s': %s", args.c_str(),
                   why.c_str());
    return;
  }
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "SetPos", W(lla), e);
  if (e) return;
  // the system is remembered only for a position that was taken
  if (record) fa->displayCoords = kind;
  m->status = QO_RMT_OK;
  QoRmtRedraw(path, m, true);
}

}  // namespace

void QoRmtPlaceSetColor(const char* path, QoTRmtMsg* m, const QoTRmtPlaceColors& f) {
  m->status = QO_RMT_FAIL;
  std::vector<std::string> w = QoRmtArgWords(m->args);
  if (w.empty()) return;
  int32_t index = -1;
  if (!QoRmtColorIndex(path, w[0], index)) return;
  const std::string target = w.size() > 1 ? QoRmtUpper(w[1]) : "";
  // Without a target word the colour goes to each part the place has, null pointers being skipped
  // below. A facility passes null for the polygon, so there the word POLYGON is refused and the
  // status stays failed.
  std::vector<int32_t*> set;
  if (target.empty())
    set = {f.marker, f.polygon, f.label};
  else if (target == "LABEL")
    set = {f.label};
  else if (target == "MARKER")
    set = {f.marker};
  else if (target == "POLYGON" && f.polygon)
    set = {f.polygon};
  else
    return;
  for (int32_t* p : set)
    if (p) *p = index;
  m->status = QO_RMT_OK;
  QoRmtRedraw(path, m, false);
}

void QoRmtPlaceMarker(const char* path, QoTRmtMsg* m, int32_t* style) {
  m->status = QO_RMT_FAIL;
  std::vector<std::string> w = QoRmtArgWords(m->args);
  const std::string word = w.empty() ? "" : QoRmtUpper(w[0]);
  // The index in this list is the stored style number, so the order matters: STAR gives 2 and
  // SQUARE gives 5.
  static const char* const kStyles[] = {"POINT", "PLUS", "STAR", "CIRCLE", "X", "SQUARE"};
  for (int32_t k = 0; k < 6; ++k)
    if (word == kStyles[k]) {
      *style = k;
      m->status = QO_RMT_OK;
    }
  if (word == "CUSTOM" && w.size() > 1) {
    const std::string file = QoUtExpandEnvVars(w[1].c_str());
    int32_t kind = 0;
    QoErr e = 0;
    auto* list = reinterpret_cast<QoTList*>(ExecFirst(path, QO_UP, "MarkerList", 0, e));
    if (file.size() < 261 && QoUtFileIsReadable(file.c_str(), &kind) == 1 &&
        kind == QO_FILE_KIND_FILE && list) {
      const int32_t n = QoUtListNumEntries(list, e);
      // A file already in the list is found by its exact name, case included, and its style is
      // reused, so naming the same file twice does not add a second style.
      for (int32_t k = 1; k <= n && m->status != QO_RMT_OK; ++k) {
        auto* s = static_cast<QoTGfxMarkerStyle*>(QoUtListGetNthEntry(k, list, e));
        if (s && s->name && file == s->name) {
          *style = s->id;
          m->status = QO_RMT_OK;
        }
      }
      if (m->status != QO_RMT_OK) {
        QoTGfxMarkerStyle* s = QoGfxMarkerStyleNew(n, QO_GFX_MARKER_BITMAP, file.c_str(), 0, 0, 0);
        QoErr ae = 0;
        // If the list refuses the new style it is still ours and is freed here, with the object's
        // style unchanged; otherwise it stays in the list and its id is stored.
        QoUtListAddEntry(s, list, ae);
        if (ae) {
          QoGfxMarkerStyleFree(s, ae);
        } else {
          *style = s->id;
          m->status = QO_RMT_OK;
        }
      }
    }
  }
  if (m->status != QO_RMT_OK) {
    if (word == "CUSTOM")
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "MARKER CUSTOM: %s is no readable bitmap file",
                     w.size() > 1 ? w[1].c_str() : "(no file given)");
    else
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                     "MARKER: %s is no marker style (POINT, PLUS, STAR, CIRCLE, X, SQUARE or "
                     "CUSTOM and a file)",
                     w.empty() ? "(none)" : w[0].c_str());
  }
  // Reached for a refused style as well, after the message is posted.
  QoRmtRedraw(path, m, false);
}

void QoRmtPlaceSetConstraint(const char* path, QoTRmtMsg* m, int32_t area) {
  m->status = QO_RMT_OK;
  std::vector<std::string> w = QoRmtArgWords(m->args);
  const std::string word = w.empty() ? "" : QoRmtUpper(w[0]);
  static const char* const kTmp[] = {"MINDURATION", "MAXDURATION",   "LOCALTIME",
                                     "GMT",         "LOCALAPPARENT", "INTERVALS"};
  static const char* const kSun[] = {"MINSUNELEVATION",   "MAXSUNELEVATION", "MAXLUNARELEVATION",
                                     "MINLUNARELEVATION", "SOLAREXCLUSION",  "LUNAREXCLUSION",
                                     "SLOBSTRUCTION",     "LIGHTING"};
  // A word in neither table goes to this setter, unknown words included. For an area target so do
  // GMT and the sun and moon words: LIGHTING picks "SetSunConstraintIPC" for a facility but
  // "SetBscConstraintIPC" for an area.
  const char* setter = "SetBscConstraintIPC";
  for (const char* t : kTmp)
    if (word == t && !(area && word == "GMT")) setter = "SetTmpConstraintIPC";
  if (!area)
    for (const char* s : kSun)
      if (word == s) setter = "SetSunConstraintIPC";
  QoRmtConstraintSend(path, m, setter, false);
}

// The status is only lowered here, so a caller has to set it to OK beforehand, as
// QoRmtPlaceSetConstraint does. A setter can fail by an error or by answering 0; the second has no
// code of its own and is reported as -1.
void QoRmtConstraintSend(const char* path, QoTRmtMsg* m, const char* setter, bool down) {
  QoTRmtCnstrCmd c{0, m->units, m->args};
  QoErr se = 0;
  const QoWord got = ExecFirst(path, QO_LOCAL, setter, W(&c), se);
  if (!se) QoRmtRedraw(path, m, down);
  if (se || !got) {
    m->status = QO_RMT_FAIL;
    QoRmtPostArgError(se ? se : -1, m->args, "SETCONSTRAINT");
  }
}

namespace {

using FacilityCmdFn = void (*)(const char* path, QoWord data, QoTFacility* fa, QoTRmtMsg* m);
// The Facility's (and Target's) command set.
const QoTRmtCmdRow<FacilityCmdFn> kFacilityCommands[] = {
    {"SETCOLOR",
     [](const char* path, QoWord, QoTFacility* fa, QoTRmtMsg* m) {
       QoRmtPlaceSetColor(path, m, {&fa->markerColor, &fa->labelColor, nullptr});
     }},
    {"POSITION", [](const char*, QoWord, QoTFacility* fa, QoTRmtMsg* m) { Position(fa, m); }, 8},
    {"SETPOSITION",
     [](const char* path, QoWord, QoTFacility* fa, QoTRmtMsg* m) { SetPosition(path, fa, m); }},
    {"MARKER", [](const char* path, QoWord, QoTFacility* fa,
                  QoTRmtMsg* m) { QoRmtPlaceMarker(path, m, &fa->markerStyle); }},
    {"SETCONSTRAINT", [](const char* path, QoWord, QoTFacility*,
                         QoTRmtMsg* m) { QoRmtPlaceSetConstraint(path, m, 0); }},
    {"LABEL", [](const char* path, QoWord data, QoTFacility*,
                 QoTRmtMsg* m) { QoFaRmtLabel(path, data, m); }},
    {"RENAME", [](const char* path, QoWord, QoTFacility*, QoTRmtMsg* m) { QoRmtRename(path, m); }},
    {"SUBOBJUNLOAD",
     [](const char* path, QoWord, QoTFacility*, QoTRmtMsg* m) { QoRmtSubObjUnload(path, m); }},
};

}  // namespace

// Answers data unchanged in every case, also when the message, its command or the facility is
// missing. The word is upper-cased in the message itself because the table's words are upper-case,
// so handlers see it that way too.
QoWord QoFaRmtMsgRemoteMessage(const char* path, QoWord data, QoWord arg, QoErr& err) {
  err = 0;
  auto* m = reinterpret_cast<QoTRmtMsg*>(arg);
  QoTFacility* fa = QoFaRec(data);
  if (!m || !m->command || !fa) return data;
  UpperInPlace(m->command);
  if (const auto* r = QoRmtFindCmd(kFacilityCommands, m->command)) r->fn(path, data, fa, m);
  return data;
}

namespace {
const QoTMethod kFacility[] = {{"RemoteMessage", QoFaRmtMsgRemoteMessage, 0}};
}  // namespace

const QoTMethod* QoFaRmtMsgMethods(int32_t* count) { return QoRmtMethodTable(kFacility, count); }
