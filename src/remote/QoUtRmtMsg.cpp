/*
 * Supplies the remote commands with what they share: posting messages, turning object paths into
 * full ones, converting distances, reading colours and words, redrawing and setting replies. Paths
 * take the longest way: the object system supplies the application or scenario part, the joined
 * text is checked for empty names, and a Vehicle component is then replaced by the real class.
 * Texts received from the object system are freed here, while a resolved path belongs to the
 * caller.
 */
#include "remote/QoUtRmtMsg.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/QoMMem.h"
#include "core/QoRmtMsg.h"
#include "core/QoUtError.h"
#include "core/QoUtFile.h"
#include "core/QoUtObject.h"
#include "time/QoUtDateText.h"
#include "units/QoDbUnitsBlock.h"
#include "units/QoUtUnits.h"

// The source position is accepted but not used. Text beyond 2047 characters is cut off before the
// prefix is added.
int32_t QoUtRmtMsgPost(const char*, int, int, QoErr code, const char* fmt, ...) {
  char text[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  std::string line = std::string("Pyx/ZEP: ") + text;
  QoErr e;
  return QoUtErrorPost(code, line.c_str(), 0, 0, e);
}

int32_t QoUtRmtMsgRefuse(const char* source, int line, QoErr code, const char* fmt, ...) {
  char text[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  // the first post names the module's text of the code; the words follow as they always read
  if (code != 0 && QoUtErrorFind(QoUtErrorModuleOf(source), code))
    QoUtErrorPost(code, source, line, nullptr, nullptr);
  // The finished text goes through "%s", so a percent sign in it is not read as a format a second
  // time.
  return QoUtRmtMsgPost(source, line, 0, code, "%s", text);
}

// A class whose names cannot be fetched counts as having no such instance. The comparison is
// exact, including upper and lower case.
int32_t QoApRmtMsgHasInstance(const char* classPath, const char* name) {
  QoErr e = 0;
  int32_t n = 0;
  char** names = QoUtGetInstNames(classPath, &n, e);
  if (e || !names) return 0;
  int32_t found = 0;
  for (int32_t i = 0; i < n && !found; ++i)
    if (names[i] && std::strcmp(names[i], name) == 0) found = 1;
  QoUtFreeNames(names, n);
  return found;
}

// Returns 0 when the path has no Vehicle component or it was replaced, and -1 when the name is
// empty or belongs to none of the classes. With an aircraft V1, "/A/Vehicle/V1/Sensor/S1" splits
// into "/A" and "V1/Sensor/S1" and becomes "/A/Aircraft/V1/Sensor/S1".
int32_t QoApRmtMsgResolveVehiclePath(std::string& path) {
  size_t at = path.find("/Vehicle/");
  if (at == std::string::npos) return 0;
  std::string prefix = path.substr(0, at);
  std::string rest = path.substr(at + 9);
  std::string name = rest.substr(0, rest.find('/'));
  if (name.empty()) return -1;
  // The order matters when two classes share a name: a satellite is found before a ship.
  for (const char* cls :
       {"Satellite", "Missile", "Aircraft", "Ship", "GroundVehicle", "LaunchVehicle"}) {
    if (QoApRmtMsgHasInstance((prefix + "/" + cls).c_str(), name.c_str())) {
      path = prefix + "/" + cls + "/" + rest;
      return 0;
    }
  }
  return -1;
}

char* QoUtRmtMsgResolvePath(const char* askerPath, const char* path, QoErr& err) {
  err = 0;
  if (!askerPath || !path) {
    err = -1;
    return nullptr;
  }
  std::string result;
  QoErr e = 0;
  const char* star = std::strchr(path, '*');
  if (!star) {
    auto* p = reinterpret_cast<char*>(
        ExecFirst(askerPath, QO_UPLOCAL, "PrefixApStr", reinterpret_cast<QoWord>(path), e));
    if (e || !p) {
      err = e ? e : -1;
      if (p) QoMMemFree(p, e);
      return nullptr;
    }
    result = p;
    QoMMemFree(p, e);
  } else {
    // "*" stands for the scenario's path: what follows it must start a new component, or
    // "*Facility" would name a class beside the scenario
    if (star[1] != '\0' && star[1] != '/') {
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "%s: a * path goes on with a / (*/Facility/f1)",
                     path);
      err = -1;
      return nullptr;
    }
    auto* app = reinterpret_cast<char*>(
        ExecFirst(askerPath, QO_UPLOCAL, "PrefixApStr", reinterpret_cast<QoWord>(""), e));
    if (e || !app) {
      err = e ? e : -1;
      if (app) QoMMemFree(app, e);
      return nullptr;
    }
    QoErr re = 0;
    // RootPath is asked from the application downwards, so the answer does not depend on where the
    // asker sits.
    auto* root = reinterpret_cast<char*>(ExecFirst(app, QO_DOWN, "RootPath", 0, re));
    QoMMemFree(app, e);
    if (re || !root) {
      if (root) QoMMemFree(root, e);
      err = -1;
      return nullptr;
    }
    result = std::string(root) + (star + 1);
    QoMMemFree(root, e);
  }
  if (result.size() > 1 && result.back() == '/') result.pop_back();
  // "//" names no object: an empty name would otherwise stand for whatever the object system
  // makes of it (the Application itself, for "//////")
  if (result.find("//") != std::string::npos || std::strstr(path, "//") ||
      (result.size() > 1 && result.back() == '/')) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "%s: an object path holds no empty names (no //)",
                   path);
    err = -1;
    return nullptr;
  }
  // Comes after the check for empty names, so the class search works on a path with proper
  // components.
  if (result.find("/Vehicle/") != std::string::npos && QoApRmtMsgResolveVehiclePath(result) != 0) {
    err = -1;
    return nullptr;
  }
  char* out = QoUtFileNewText(result.c_str());
  if (!out) err = QO_ERR_NO_MEMORY;
  return out;
}

namespace {
constexpr int32_t kMetre = 3;
// Without a units record, distances are taken to be in metres already.
int32_t DistUnit(const QoTUnitsRec* u) { return u ? u->distUnit : kMetre; }
}  // namespace

bool QoRmtToMetres(double v, const QoTUnitsRec* u, double& out) {
  QoErr e = 0;
  QoUtUnitsConvert(&v, DistUnit(u), &out, kMetre, e);
  // A value that overflows in the conversion is refused as well, so callers need not test for
  // infinity.
  return !e && std::isfinite(out);
}

double QoRmtFromMetres(double v, const QoTUnitsRec* u) {
  // Starts as the input, so the result has a defined value even if the conversion fails without
  // writing one.
  double out = v;
  QoErr e = 0;
  QoUtUnitsConvert(&v, kMetre, &out, DistUnit(u), e);
  return out;
}

bool QoRmtColorIndex(const char* path, const std::string& word, int32_t& index) {
  if (word.empty()) return false;
  // A word that begins with a digit is taken as the index itself, without asking the colour table;
  // other words are looked up as names.
  if (std::isdigit(static_cast<unsigned char>(word[0]))) {
    index = std::atoi(word.c_str());
    return true;
  }
  QoErr e = 0;
  const QoWord got =
      ExecFirst(path, QO_UPLOCAL, "GetColorIndex", reinterpret_cast<QoWord>(word.c_str()), e);
  if (e || static_cast<int32_t>(got) == -1) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1,
                   "%s is no colour: a colour is a name of the colour table or its number",
                   word.c_str());
    return false;
  }
  index = static_cast<int32_t>(got);
  return true;
}

void QoRmtPostDateForm(const char* command, const char* given, const QoTUnitsRec* u) {
  const char* sample = "10 Mar 2024 00:00:00.00";
  char out[QO_UT_TEXT_SIZE] = "";
  QoErr e = 0;
  const int32_t format = u ? u->dateUnit : QO_DATE_UTCG;
  // The sample is converted only when the connection uses another date unit. If that fails, the
  // message falls back to the calendar form.
  if (format != QO_DATE_UTCG) QoUtDateConvert(sample, QO_DATE_UTCG, out, format, e);
  // Trailing blanks are trimmed so that they do not show inside the quotes; a null or blank text
  // is reported as a missing date.
  std::string what = given ? given : "";
  while (!what.empty() && std::isspace(static_cast<unsigned char>(what.back()))) what.pop_back();
  what = what.empty() ? std::string("a date is missing") : "'" + what + "' is no date";
  // a date in another unit than the calendar's is shown beside the calendar date it stands for
  const std::string form = !e && *out ? std::string(out) + "\" (that is " + sample + " UTC)"
                                      : std::string(sample) + "\"";
  QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "%s%s%s; dates are written \"%s",
                 command ? command : "", command ? ": " : "", what.c_str(), form.c_str());
}

// Separators in a row produce no empty words, so "a  b" gives two, and a null text gives none.
// Quotes have no special meaning here.
std::vector<std::string> QoRmtArgWords(const char* text, const char* separators) {
  std::vector<std::string> words;
  std::string cur;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (std::strchr(separators, *p)) {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) words.push_back(cur);
  return words;
}

void QoRmtRedraw(const char* path, const QoTRmtMsg* m, bool down) {
  if (!m->redraw) return;
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
  if (down) {
    // Each step starts with a cleared error, so a failed draw does not carry over into the next.
    // UpdateGfx comes last, after the drawing it is to show.
    e = 0;
    Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
  }
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
}

void QoRmtSetReply(QoTRmtMsg* m, const std::string& text) {
  QoErr e = 0;
  auto* r = static_cast<char*>(QoMMemAllocNoZero(text.size() + 1, 1, e));
  // The old reply is freed only once the new text exists, so a failed allocation leaves the
  // previous reply in place.
  if (!r) return;
  // The extra byte copies the terminator, which the allocation does not supply by zeroing.
  std::memcpy(r, text.c_str(), text.size() + 1);
  if (m->reply) QoMMemFree(m->reply, e);
  m->reply = r;
}
