/*
 * Runs the map-window commands: each handler reads its argument text, picks a window and acts on
 * it through the function table in g_map. PRINT, ZOOM, MEASURE, ASPECTRATIO and IMAGE pick through
 * Current, which also makes the window the current one; WINDOW2D and SAVEMAP leave the current
 * window as it was. The status starts as OK and turns to fail on refused text, on a window that is
 * not found or on a service that reports failure. With no table installed no window is ever found,
 * so the handlers stop before they use the pointer.
 */
#include "remote/QoRmtMap.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "astro/bodies/QoAsCentBody.h"
#include "core/QoDbFile.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "objects/scenario/QoScen.h"
#include "remote/QoRmtLabel.h"
#include "remote/QoUtRmtMsg.h"
#include "time/QoUtAnim.h"

namespace {

// Borrowed, not copied: the installed table must stay alive until another one or null replaces it.
const QoTRmtMapServices* g_map = nullptr;

// Errors of the message are dropped, so they do not touch the command's status. A call with true
// needs its call with false on the same way out, so handlers do not return between the two.
void Busy(const char* path, bool on) {
  QoErr e = 0;
  ExecFirst(path, QO_UPLOCAL, on ? "SetBusy" : "SetNotBusy", 0, e);
}

// The map a command names by its number, or the scenario's first; null fails the command.
QoTRmtMapWin Select(const char* path, bool numbered, int32_t number) {
  if (!g_map) return nullptr;
  // A number is looked up without the scenario path, and its answer is final: there is no falling
  // back to the first map.
  if (numbered) return g_map->find(number);
  return g_map->count(path) > 0 ? g_map->at(path, 0) : nullptr;
}

// The argument text without its surrounding blanks, for messages.
std::string Trimmed(const char* args) {
  std::string t = args ? args : "";
  const size_t a = t.find_first_not_of(" \t\r\n");
  // Needed before substr, which throws when the start position is npos.
  if (a == std::string::npos) return "";
  return t.substr(a, t.find_last_not_of(" \t\r\n") - a + 1);
}

// The optional map number that is all a command's argument text may hold. Anything else
// fails the command and says what was refused and what the command takes, rather than
// acting on the default map as if no argument had been given.
bool OnlyMapNumber(const char* command, const char* args, bool& numbered, int32_t& n,
                   QoTRmtMsg* m) {
  numbered = false;
  std::vector<std::string> w = QoRmtArgWords(args, " \t\r\n");
  if (w.empty()) return true;
  char* end = nullptr;
  const long v = std::strtol(w[0].c_str(), &end, 10);
  // The whole word must be digits with an optional sign: "12" passes, "12a" stops at the 'a', and
  // "12 3" has two words. The pointer test refuses a word in which strtol found no number.
  if (w.size() == 1 && end && *end == '\0' && end != w[0].c_str() && v >= INT32_MIN &&
      v <= INT32_MAX) {
    numbered = true;
    n = static_cast<int32_t>(v);
    return true;
  }
  m->status = QO_RMT_FAIL;
  QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_FAIL,
                 "%s refused '%s': not a map number; usage: %s [map number]", command,
                 Trimmed(args).c_str(), command);
  return false;
}

// A window number read as a double: one outside the int range (or not whole) names no
// window, and is never cast, which would be undefined.
int32_t WindowNumber(double v) {
  // 3.0 gives 3, while 2.5, -4 and 1e12 all give -1. The finite test comes first, so NaN and
  // infinity never reach the cast.
  return std::isfinite(v) && v == std::floor(v) && v >= 0 && v <= INT32_MAX
             ? static_cast<int32_t>(v)
             : -1;
}

// On success the window has become the current one, which calls such as clearCurrentCallback rely
// on. On failure the status is already set and callers just return.
QoTRmtMapWin Current(const char* path, bool numbered, int32_t number, QoTRmtMsg* m) {
  QoTRmtMapWin w = Select(path, numbered, number);
  if (!w) {
    m->status = QO_RMT_FAIL;
    return nullptr;
  }
  g_map->setCurrent(w);
  return w;
}

}  // namespace

// Answers the table it replaces, so a caller can put that one back later.
const QoTRmtMapServices* QoRmtMapSetServices(const QoTRmtMapServices* s) {
  const QoTRmtMapServices* old = g_map;
  g_map = s;
  return old;
}

void QoScRmtPrint(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  int32_t n = 0;
  bool numbered = false;
  if (!OnlyMapNumber("PRINT", m->args, numbered, n, m)) return;
  QoTRmtMapWin w = Current(path, numbered, n, m);
  if (!w) return;
  Busy(path, true);
  QoErr e = 0;
  // The answer is passed on to the print service as it came; zero means there are no settings to
  // print with.
  const QoWord info = ExecFirst(path, QO_UPLOCAL, "PrintInfo", 0, e);
  // The order of the tests matters: print runs only when the settings were answered without an
  // error.
  if (e || !info || g_map->print(w, info) != 0) m->status = QO_RMT_FAIL;
  Busy(path, false);
}

void QoScRmtZoom(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  char word[64] = "";
  double a = 0, b = 0, c = 0, d = 0;
  int32_t n = 0;
  // The count of fields read selects the form: "IN" is 1, "IN 3" is 2, "REGION 10 20 30 40" is 5,
  // and 6 with a map number. Any other count, including the negative one sscanf gives for empty
  // text, fails at the end. The width 63 leaves room for the terminator in word.
  const int fields =
      m->args ? std::sscanf(m->args, "%63s%lf%lf%lf%lf%d", word, &a, &b, &c, &d, &n) : 0;
  const std::string w = QoRmtUpper(word);
  if (fields == 1 || fields == 2) {
    // In the short form the map number was read by the first %lf, so it sits in a and must be
    // turned back into an integer.
    QoTRmtMapWin win = Current(path, fields == 2, WindowNumber(a), m);
    if (!win) return;
    if (w == "IN") {
      // Measuring is cleared before the zoom box is armed, and MEASURE removes the zoom callback
      // in turn. This call names no window: it acts on the current one, which Current has just
      // set.
      g_map->clearCurrentCallback(QO_RMT_MAP_EV_MEASURE);
      g_map->addCallback(win, QO_RMT_MAP_EV_ZOOM, 0.0);
    } else if (w == "OUT") {
      double view[4];
      if (!g_map->popZoom(win, view)) return;  // never zoomed: nothing to undo
      Busy(path, true);
      // popZoom fills latitude before longitude, while this call takes longitude first, hence the
      // swapped indexes.
      g_map->setWorldWindow(win, view[1], view[0], view[3], view[2]);
      g_map->forceRedraw(win);
      g_map->reproject(path, win);
      g_map->redraw(win);
      Busy(path, false);
    } else {
      m->status = QO_RMT_FAIL;
    }
    return;
  }
  if (fields == 5 || fields == 6) {
    // The values are minimum latitude and longitude, then maximum latitude and longitude. For 10
    // 20 30 40 the picks below are (20, 10) and (40, 30), longitude first. Equal edges are
    // refused, as is a box from longitude 170 to -170. Written as negated comparisons, the test
    // also refuses NaN, which %lf can read.
    if (!(a < c) || !(b < d)) {
      m->status = QO_RMT_FAIL;
      return;
    }
    QoTRmtMapWin win = Current(path, fields == 6, n, m);
    if (!win) return;
    if (w != "REGION") {
      m->status = QO_RMT_FAIL;
      return;
    }
    // the two corners as two picks of a dragged box
    g_map->zoomPick(win, b, a);
    g_map->zoomPick(win, d, c);
    return;
  }
  m->status = QO_RMT_FAIL;
}

void QoScRmtMeasure(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  char word[64] = "";
  int32_t n = 0;
  const int fields = m->args ? std::sscanf(m->args, "%63s%d", word, &n) : 0;
  // a word other than DISTANCE measures nothing: it is refused, not answered as done
  if (QoRmtUpper(word) != "DISTANCE") {
    m->status = QO_RMT_FAIL;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_FAIL,
                   "MEASURE refused '%s': the only measurement is DISTANCE; usage: MEASURE "
                   "DISTANCE [map number]",
                   Trimmed(m->args).c_str());
    return;
  }
  QoTRmtMapWin win = Current(path, fields == 2, n, m);
  if (!win) return;
  // Undoes what ZOOM IN armed, so a pick in this window is not taken for a corner of a zoom box.
  g_map->removeCallback(win, QO_RMT_MAP_EV_ZOOM);
  QoErr e = 0;
  QoTAsCentBody* cb = QoAsCbGetDefault(e);
  // Without a default central body the reference distance is 0.
  const double ref = cb ? QoAsCbGetRefDistance(cb, e) : 0.0;
  g_map->addCallback(win, QO_RMT_MAP_EV_MEASURE, ref);
}

void QoScRmtAspectRatio(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  int32_t n = 0;
  bool numbered = false;
  if (!OnlyMapNumber("ASPECTRATIO", m->args, numbered, n, m)) return;
  QoTRmtMapWin w = Current(path, numbered, n, m);
  // The service answers nothing, so the status tells only whether the arguments were accepted and
  // a window was found.
  if (w) g_map->fixAspect(w);
}

void QoScRmtImage(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  char file[262] = "", action[64] = "";
  double s = 0, w = 0, nn = 0, e = 0;
  int32_t number = 0;
  // The accepted forms are file and action, then optionally four bounds, then optionally a map
  // number. The widths 261 and 63 each leave one byte for the terminator.
  const int fields = m->args ? std::sscanf(m->args, "%261s%63s%lf%lf%lf%lf%d", file, action, &s, &w,
                                           &nn, &e, &number)
                             : 0;
  bool numbered = false, bounds = false;
  switch (fields) {
    case 2:
      break;
    case 3:
      // A single number after the action is the map number, though sscanf stored it in s as the
      // first bound. Four or five fields would be an incomplete set of bounds and fall to the
      // default case.
      numbered = true, number = WindowNumber(s);
      break;
    case 6:
      bounds = true;
      break;
    case 7:
      bounds = numbered = true;
      break;
    default:
      m->status = QO_RMT_FAIL;
      return;
  }
  // Checked before a window is picked, so bad bounds leave the current window unchanged. The
  // negated form refuses NaN too.
  if (bounds && (!(s < nn) || !(w < e))) {
    m->status = QO_RMT_FAIL;
    return;
  }
  QoTRmtMapWin win = Current(path, numbered, number, m);
  if (!win) return;
  std::string full = g_map->knownImage(file) ? g_map->knownImage(file) : "";
  const bool known = !full.empty();
  // Only a name the services do not know is searched for on disk, with the window's image folder
  // handed to the search.
  if (!known) {
    std::string name = file;
    const char* folder = g_map->imageFolder(win);
    full = QoDbFileFind(path, 1, 1, folder, nullptr, name);
  }
  if (full.empty()) {
    m->status = QO_RMT_FAIL;
    return;
  }
  const std::string act = QoRmtUpper(action);
  const bool shown = g_map->imageShown(win, full.c_str()) != 0;
  bool show = false;
  if (act == "SHOW")
    show = true;
  else if (act == "HIDE")
    show = false;
  else if (act == "TOGGLE")
    show = !shown;
  else {
    m->status = QO_RMT_FAIL;
    return;
  }
  if (show == shown) return;  // already as asked
  // The bounds keep the order in which they were typed; without any, null is passed instead of
  // four zeros.
  const double box[4] = {s, w, nn, e};
  Busy(path, true);
  const int32_t r = show ? g_map->showImage(win, full.c_str(), bounds ? box : nullptr)
                         : g_map->hideImage(win, full.c_str());
  if (r != 0) m->status = QO_RMT_FAIL;
  Busy(path, false);
}

void QoScRmtWindow2D(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  std::vector<std::string> w = QoRmtArgWords(m->args);
  size_t i = 0;
  int32_t position = 1;
  // The position may lead or trail: "2 RAISE" and "RAISE 2" both end at index 1. Without one the
  // first window is used.
  if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0][0]))) {
    position = std::atoi(w[0].c_str());
    i = 1;
  }
  if (i >= w.size()) {
    m->status = QO_RMT_FAIL;
    return;
  }
  const std::string sub = QoRmtUpper(w[i++]);
  QoTRmtWinGeometry g{0, 0, 0, 0, 0, 0, 0};
  // Stays -1 unless TOOLBAR was read; the last step uses that to choose between the toolbar and
  // the geometry call.
  int32_t toolbar = -1;
  // Reads two whole numbers for PLACE and SIZE. The index moves on only when both are good, so
  // what follows them can still be read as the position.
  auto two = [&]() {
    if (i + 2 > w.size()) return false;
    char* end1 = nullptr;
    char* end2 = nullptr;
    const long x = std::strtol(w[i].c_str(), &end1, 10);
    const long y = std::strtol(w[i + 1].c_str(), &end2, 10);
    if (*end1 || *end2 || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
      return false;
    g.value1 = static_cast<int32_t>(x);
    g.value2 = static_cast<int32_t>(y);
    i += 2;
    return true;
  };
  if (sub == "PLACE" || sub == "SIZE") {
    g.operation = sub == "PLACE" ? 1 : 0;
    if (!two()) m->status = QO_RMT_FAIL;
  } else if (sub == "ICONIFY") {
    g.operation = 2;
  } else if (sub == "RAISE") {
    g.operation = 3;
  } else if (sub == "SETFRAME") {
    g.operation = 4;
    const std::string style = i < w.size() ? QoRmtUpper(w[i++]) : "";
    if (style == "NORMAL")
      g.frameStyle = 0;
    else if (style == "MINIMAL")
      g.frameStyle = 1;
    else if (style == "NONE")
      g.frameStyle = 2;
    else
      m->status = QO_RMT_FAIL;
  } else if (sub == "TOOLBAR") {
    const std::string on = i < w.size() ? QoRmtUpper(w[i++]) : "";
    if (on == "ON")
      toolbar = 1;
    else if (on == "OFF")
      toolbar = 0;
    else
      m->status = QO_RMT_FAIL;
  } else {
    m->status = QO_RMT_FAIL;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Unrecognized parameter: %s for WINDOW2D",
                   sub.c_str());
  }
  // Nothing has been sent to a window up to here, so a refused command changes nothing.
  if (m->status != QO_RMT_OK) return;
  // A trailing position replaces a leading one. A word that is no number gives 0, which the range
  // check below refuses.
  if (i < w.size()) position = std::atoi(w[i].c_str());
  // Without services the count is 0, so each position is out of range and g_map is not used below.
  const int32_t count = g_map ? g_map->count(path) : 0;
  if (position < 1 || position > count) {
    m->status = QO_RMT_FAIL;
    return;
  }
  QoTRmtMapWin win = g_map->at(path, position - 1);
  if (!win) {
    m->status = QO_RMT_FAIL;
    return;
  }
  if (toolbar >= 0)
    g_map->toolbar(win, toolbar);
  else
    g_map->geometry(win, &g);
}

void QoScRmtSaveMap(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  // words: a quoted file name is one word, blanks and all
  std::vector<std::string> w;
  for (const char* p = m->args ? m->args : ""; *p;) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!*p) break;
    std::string word;
    if (*p == '"') {
      // An unclosed quote takes the rest of the text as one word.
      for (++p; *p && *p != '"'; ++p) word += *p;
      if (*p == '"') ++p;
    } else {
      for (; *p && !std::isspace(static_cast<unsigned char>(*p)); ++p) word += *p;
    }
    w.push_back(word);
  }
  auto fail = [&](const std::string& why) {
    m->status = QO_RMT_FAIL;
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, QO_RMT_FAIL,
                   "SAVEMAP %s: %s; usage: SAVEMAP * [map number] FILE [width height]",
                   Trimmed(m->args).c_str(), why.c_str());
  };
  // Accepts a word only if all of it is a number in the 32-bit range, which keeps the later casts
  // exact.
  auto whole = [](const std::string& t, long& v) {
    char* end = nullptr;
    v = std::strtol(t.c_str(), &end, 10);
    return !t.empty() && end && *end == '\0' && v >= INT32_MIN && v <= INT32_MAX;
  };
  long number = 0, width = 0, height = 0;
  // The word count tells a map number from a file name: in "3 a.png" or "3 a.png 800 600" the 3 is
  // the map, while in "a.png 800 600" there are three words and so no map number.
  const bool numbered = (w.size() == 2 || w.size() == 4) && whole(w[0], number);
  const size_t at = numbered ? 1 : 0;
  // The first test must stay first: the sizes are unsigned, so a subtraction below zero would
  // wrap. What remains must be one word or three.
  if (w.size() <= at || w.size() - at == 2 || w.size() - at > 3)
    return fail("give a file, and a width and height or neither");
  if (w.size() - at == 3 && (!whole(w[at + 1], width) || !whole(w[at + 2], height)))
    return fail("the width and height are whole numbers of pixels");
  if (w.size() - at == 3 && (width < 16 || height < 16 || width > 8192 || height > 8192))
    return fail("the width and height are 16 to 8192 pixels");
  const std::string file = QoUtExpandEnvVars(w[at].c_str());
  // The last four characters decide the format regardless of case, so "MAP.PNG" is accepted. A
  // shorter name leaves this empty and is refused.
  std::string ext = file.size() >= 4 ? file.substr(file.size() - 4) : "";
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const int32_t format = ext == ".png" ? 4 : ext == ".pdf" ? 8 : -1;
  if (format < 0) return fail("'" + file + "' names no .png or .pdf file");
  // Select, not Current, so saving a picture does not change which map is current.
  QoTRmtMapWin win = Select(path, numbered, static_cast<int32_t>(number));
  if (!win) {
    return fail(numbered ? "no open map window has the number " + std::to_string(number)
                         : std::string("the scenario has no map"));
  }
  // This entry of the table may be null, so it is tested before use.
  if (!g_map->saveFrame) return fail("the maps cannot be saved in this run");
  // a scenario loaded without windows has not drawn its objects at the animation time yet
  // (a window's first screen does): drawn now, the picture shows the vehicles as a window would
  QoErr se = 0;
  auto* sc = reinterpret_cast<QoTScenario*>(QoUtGetInstData(path, se));
  if (sc && !se && !sc->lastCycle.cycled) {
    QoUtAnimSetRootObject(reinterpret_cast<QoWord>(sc));
    QoUtAnimShowCurrent();
  }
  Busy(path, true);
  // Width and height are both 0 when none were typed, which asks for no particular size.
  if (g_map->saveFrame(win, file.c_str(), format, static_cast<int32_t>(width),
                       static_cast<int32_t>(height)) != 0)
    m->status = QO_RMT_FAIL;
  Busy(path, false);
}
