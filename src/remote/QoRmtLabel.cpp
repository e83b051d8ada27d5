/*
 * Gives the remote command handlers their shared pieces: parsing of words, numbers and counts,
 * posting of refusals, switching of labels and unloading of the objects below a given one. Each
 * label function finds the flag of its own kind of object and hands it to one template with a
 * matching rule, a redraw variant and a setter. The template decides the new state, calls the
 * setter and redraws only after that succeeds. Outcomes go into the message's status.
 */
#include "remote/QoRmtLabel.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoMMem.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "graphics/QoGxDevice.h"
#include "objects/places/QoAt.h"
#include "objects/places/QoFac.h"
#include "objects/places/QoPl.h"
#include "objects/vehicles/graphics/QoVeGfx.h"
#include "remote/QoRmtConstraint.h"
#include "remote/QoUtRmtMsg.h"

namespace {

// Messages carry a single word, so pointers are cast to pass through it. What they point to must
// live until the call returns.
template <class T>
QoWord W(T* p) {
  return reinterpret_cast<QoWord>(p);
}

// The first word of the argument text, upper-cased in place.
std::string FirstWordUpper(char* text) {
  if (!text) return "";
  char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  // Only the first word is changed, but it is changed in the message itself, so a refusal shows it
  // in capitals: foo bar is posted as FOO bar.
  char* q = p;
  for (; *q && *q != ' ' && *q != '\t' && *q != '\r' && *q != '\n'; ++q)
    *q = static_cast<char>(std::toupper(static_cast<unsigned char>(*q)));
  return std::string(p, q);
}

// With prefix set, the word must begin with the whole key: OFFSET matches OFF, but OF does not.
bool Matches(const std::string& word, const char* key, bool prefix) {
  if (!prefix) return word == key;
  return word.compare(0, std::strlen(key), key) == 0;
}

// How far a redraw reaches: Scenario clears and draws everything below, Planet draws the object
// and then what is below it, Place draws the object alone.
enum class Redraw { Scenario, Planet, Place };

// The shared steps: read the flag, decide, set it through `set`, redraw as the variant does.
template <class Set>
void Label(const char* path, QoTRmtMsg* m, int32_t* flag, bool prefix, Redraw redraw, Set set) {
  m->status = QO_RMT_OK;
  const std::string word = FirstWordUpper(m->args);
  // Stays -1 for an empty or unknown word and for a null flag, so one test below catches all
  // three.
  int32_t want = -1;
  if (!word.empty() && flag) {
    if (Matches(word, "ON", prefix))
      want = 1;
    else if (Matches(word, "OFF", prefix))
      want = 0;
    else if (Matches(word, "TOGGLE", prefix))
      want = *flag ? 0 : 1;
  }
  if (want < 0) {
    m->status = QO_RMT_FAIL;
    // an object without graphics has no label to switch: nothing to name
    if (flag)
      QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "Unrecognized parameter: %s for LABEL",
                     m->args ? m->args : "");
    return;
  }
  if (want == *flag) return;
  // The setter runs before the drawing messages so that they find the new state; if it fails,
  // nothing is redrawn.
  if (!set(want)) {
    m->status = QO_RMT_FAIL;
    return;
  }
  // With redraw off in the message the label has still changed and the status is still success;
  // only the drawing is left out.
  if (!m->redraw) return;
  QoErr e = 0;
  switch (redraw) {
    case Redraw::Scenario:
      Exec(path, QO_DOWN, "ClearAnimGfx", 0, nullptr, e);
      e = 0;
      Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
      QoGxSetForceRedraw(1);
      break;
    case Redraw::Planet:
      ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
      e = 0;
      Exec(path, QO_DOWN, "DrawGfx", 0, nullptr, e);
      break;
    case Redraw::Place:
      ExecFirst(path, QO_LOCAL, "DrawGfx", 0, e);
      break;
  }
  e = 0;
  ExecFirst(path, QO_UPLOCAL, "UpdateGfx", 0, e);
}

// Passes the address of the local copy, which is valid only during the call. An error returned
// here makes the whole LABEL command fail.
bool SetLabelFlag(const char* path, int32_t flag) {
  QoErr e = 0;
  ExecFirst(path, QO_LOCAL, "SetLabelFlag", W(&flag), e);
  return e == 0;
}

}  // namespace

std::string QoRmtUpper(std::string s) {
  // The cast keeps characters above 127 from reaching toupper as negative values, which it does
  // not allow.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool QoRmtNumber(const std::string& w, double& v) {
  if (w.empty()) return false;
  char* end = nullptr;
  v = std::strtod(w.c_str(), &end);
  // Parsing must end at the terminator, so 1.5x is refused, and the finite test refuses nan and
  // 1e999, which overflows to infinity. The output may have been written even when the result is
  // false.
  return end && *end == '\0' && std::isfinite(v);
}

bool QoRmtCount(const std::string& w, long lo, long hi, const char* command, const char* what,
                long& v) {
  char* end = nullptr;
  // strtol reports overflow only through errno and never clears it, so an old ERANGE would make a
  // good number fail.
  errno = 0;
  const long got = w.empty() ? 0 : std::strtol(w.c_str(), &end, 10);
  // For a range from 1 up, an empty word, 3x and 0 are all refused, and the caller's value is left
  // as it was.
  if (w.empty() || !end || *end || errno == ERANGE || got < lo || got > hi) {
    QoUtRmtMsgPost(__FILE__, __LINE__, 0, -1, "%s: %s '%s' is not a whole number from %ld to %ld",
                   command, what, w.c_str(), lo, hi);
    return false;
  }
  v = got;
  return true;
}

// Picks the wording by error code. For example, 15001 with FOO and LABEL gives "Unrecognized
// parameter: FOO for LABEL"; a code outside the three known ones gets the general wording and is
// passed on as -1.
void QoRmtPostArgError(QoErr code, const char* args, const char* command) {
  const char* fmt = code == QO_RMT_ERR_CNSTR_VALUE     ? "Invalid value: %s for %s"
                    : code == QO_RMT_ERR_CNSTR_WORD    ? "Unrecognized parameter: %s for %s"
                    : code == QO_RMT_ERR_CNSTR_MISSING ? "Missing parameter: %s for %s"
                                                       : "Error Processing: %s for %s";
  // the command's own refusals carry their code, read as the command layer's
  const bool own = code == QO_RMT_ERR_CNSTR_VALUE || code == QO_RMT_ERR_CNSTR_WORD ||
                   code == QO_RMT_ERR_CNSTR_MISSING;
  QoUtRmtMsgRefuse(__FILE__, __LINE__, own ? code : -1, fmt, args ? args : "", command);
}

void QoScRmtLabel(const char* path, QoWord, QoTRmtMsg* m) {
  QoErr e = 0;
  auto* flags = reinterpret_cast<int32_t*>(ExecFirst(path, QO_UPLOCAL, "GetDspFlgs", 0, e));
  // A null pointer makes the shared steps fail before the setter runs, so the lambda below can use
  // the flags unchecked.
  if (e) flags = nullptr;
  Label(path, m, flags, false, Redraw::Scenario, [&](int32_t want) {
    // The first display flag is the label. It is written in place and the whole block is then sent
    // down; errors from objects below do not fail the command.
    flags[0] = want;
    QoErr se = 0;
    Exec(path, QO_DOWN, "SetDspFlgs", W(flags), nullptr, se);
    return true;
  });
}

void QoPlRmtLabel(const char* path, QoWord data, QoTRmtMsg* m) {
  auto* pl = reinterpret_cast<QoTPlanet*>(data);
  // The flag is read here only to compare and toggle; the change itself goes through the
  // SetLabelFlag message. Without graphics it is null and the command fails.
  int32_t* flag = pl && pl->gfx ? &pl->gfx->showLabel : nullptr;
  Label(path, m, flag, true, Redraw::Planet,
        [&](int32_t want) { return SetLabelFlag(path, want); });
}

void QoAtRmtLabel(const char* path, QoWord data, QoTRmtMsg* m) {
  QoTAreaTarget* at = QoAtRec(data);
  int32_t* flag = at && at->gfx ? &at->gfx->showLabel : nullptr;
  Label(path, m, flag, true, Redraw::Place, [&](int32_t want) { return SetLabelFlag(path, want); });
}

void QoFaRmtLabel(const char* path, QoWord data, QoTRmtMsg* m) {
  QoTFacility* fa = QoFaRec(data);
  int32_t* flag = fa && fa->gfx ? &fa->gfx->showLabel : nullptr;
  // A place is redrawn alone, without the objects below it.
  Label(path, m, flag, false, Redraw::Place,
        [&](int32_t want) { return SetLabelFlag(path, want); });
}

void QoVeRmtLabel(const char* path, QoWord data, QoTRmtMsg* m) {
  QoTVeGfx* g = QoVeGfxOf(reinterpret_cast<QoTVehicle*>(data));
  int32_t* flag = g ? &g->ShowLabel : nullptr;
  // Uses the planet's redraw variant, so the objects below the vehicle are drawn again after it.
  Label(path, m, flag, false, Redraw::Planet,
        [&](int32_t want) { return SetLabelFlag(path, want); });
}

// Works in three passes: collect the records of all children, have the browser drop them, then
// unload them one by one.
void QoRmtSubObjUnload(const char* path, QoTRmtMsg* m) {
  m->status = QO_RMT_OK;
  QoErr e = 0;
  int32_t nclass = 0;
  char** classes = QoUtGetChildClassNames(path, &nclass, e);
  if (e || !classes || nclass <= 0) {
    if (classes) QoUtFreeNames(classes, nclass);
    return;
  }
  // The list only borrows the records, which belong to their objects, so it is created without a
  // free function.
  QoTList* list = QoUtListCreate(QoUtListNoFree, nullptr, QO_LIST_APPEND, e);
  for (int32_t i = 0; i < nclass; ++i) {
    if (!classes[i] || std::strcmp(classes[i], "Access") == 0) continue;
    const std::string slot = std::string(path) + "/" + classes[i];
    QoErr ce = 0;
    // A class without instances, or one whose count fails, is skipped and the others are still
    // handled.
    if (QoUtGetNumInst(slot.c_str(), ce) <= 0 || ce) continue;
    int32_t n = 0;
    char** names = QoUtGetInstNames(slot.c_str(), &n, ce);
    for (int32_t k = 0; names && k < n; ++k) {
      QoErr de = 0;
      const QoWord d = QoUtGetInstData((slot + "/" + names[k]).c_str(), de);
      if (!de && d) QoUtListAddEntry(reinterpret_cast<void*>(d), list, de);
    }
    if (names) QoUtFreeNames(names, n);
  }
  QoUtFreeNames(classes, nclass);
  QoErr be = 0;
  // The browser is told before the unloading, while the records in the list still exist.
  ExecFirst(path, QO_UP, "UiBrowsOpenNode", QoUtGetInstData(path, be), be);
  be = 0;
  ExecFirst(path, QO_UP, "UiBrowsRemInstList", W(list), be);
  QoUtListIterate(list, e);
  // The records are copied out first, so the unloading loop does not depend on the list's reading
  // position.
  std::vector<QoWord> records;
  while (void* d = QoUtListNextEntry(list, e)) records.push_back(reinterpret_cast<QoWord>(d));
  for (QoWord d : records) {
    // an object unloaded with an earlier one's subtree has no path any more
    QoErr pe = 0;
    char* p = QoUtGetInstPath(d, pe);
    if (!p || pe) continue;
    QoErr ue = 0;
    // The error is local to each object, so one that cannot be unloaded does not stop the rest.
    QoUtUnloadInst(p, ue);
    QoMMemFree(p, pe);
  }
  QoErr ge = 0;
  Exec(path, QO_UPLOCAL, "UpdateGfx", 0, nullptr, ge);
  // Many entries now point to unloaded records, so the list must go without touching them.
  QoUtListDestroyShallow(list, e);
}
