// The Targeted block of the sensor file and its target lists.
#include <cstring>
#include <string>

#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtList.h"
#include "core/QoUtObject.h"
#include "objects/sensors/QoSnShapes.h"
#include "objects/sensors/QoSnTarget.h"
#include "objects/sensors/QoSnTypes.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"

namespace {

constexpr char kPtSrc[] = "QoSnPtTgt";

// Gives the sensor's Targeted data, or null when a link on the way is missing or the pointing
// method has another name. The pointing data is untyped, so the exact name check is what makes the
// cast below valid.
QoTSnPtTargeted* DataOf(const QoTSnFileCtx* c) {
  const QoTSensor* sn = c ? c->sensor : nullptr;
  if (!sn || !sn->orient.pointing || !sn->orient.pointing->method ||
      !sn->orient.pointing->method->name ||
      std::strcmp(sn->orient.pointing->method->name, "Targeted") != 0)
    return nullptr;
  return static_cast<QoTSnPtTargeted*>(sn->orient.pointing->data);
}

// A path of the file as the lists keep it: relative to the root when it is a full path.
std::string AsStored(const std::string& word, const std::string& root) {
  // Only a full path with a known root is converted. A relative word such as "Facility/A" already
  // has the stored form and stays as it is.
  if (word.empty() || word[0] != '/' || root.empty()) return word;
  QoErr e = 0;
  char* r = QoUtPathToRelative(word.c_str(), root.c_str(), e);
  return e || !r ? word : QoSnTakeText(r);
}

// Reads "path start stop" lines up to END and a word starting with `end`. Each line whose
// target is assigned becomes an interval; `extra` makes its extra word.
template <class MakeExtra>
void ReadIntervals(FILE* f, const char* end, const std::string& root, QoTList* assigned,
                   QoTList* out, MakeExtra extra) {
  std::string w, a, b;
  QoErr e = 0;
  while (QoDbNextWord(f, w)) {
    // The word after END decides: END with another name is swallowed as a pair and reading goes
    // on, while a missing name or one starting with `end` stops it. `end` must be in upper case,
    // like the word it is compared with.
    if (QoDbUpper(w) == "END") {
      if (!QoDbNextWord(f, w) || QoSnStarts(QoDbUpper(w), end)) break;
      continue;
    }
    // All three words are taken before any check, so a line refused further down leaves the stream
    // at the start of the next one.
    if (!QoDbNextWord(f, a) || !QoDbNextWord(f, b)) break;
    const std::string path = AsStored(w, root);
    // The key borrows the buffer of `path` for the search below; it must not outlive this turn of
    // the loop.
    QoTSnTarget key{const_cast<char*>(path.c_str()), 0};
    QoTSnTarget* entry = nullptr;
    // The first match wins. Without an assigned list the lines are read but dropped, so the
    // assigned targets must be loaded before the intervals.
    for (int32_t i = 0; assigned && i < assigned->count && !entry; ++i)
      if (QoSnTargetCompare(&key, assigned->entries[i]) == 0)
        entry = static_cast<QoTSnTarget*>(assigned->entries[i]);
    // Separate codes keep a bad start from being hidden by a good stop.
    QoErr ea = 0, eb = 0;
    const double start = QoUtDateYYDDDToEpSec(a.c_str(), ea);
    const double stop = QoUtDateYYDDDToEpSec(b.c_str(), eb);
    if (!entry || ea || eb || !out) continue;
    auto* iv = QoMMemNew<QoTUtInterval>(e);
    if (!iv) continue;
    iv->start = start;
    iv->stop = stop;
    // Made only once the interval exists, so a failed allocation leaves no target without an
    // owner.
    iv->extra = extra(path, entry);
    QoUtListAddEntry(iv, out, e);
  }
}

// Moves the stream past a block that has nowhere to go, so that the caller resumes behind its END
// line. END with another name does not stop it.
void SkipBlock(FILE* f, const char* end) {
  std::string w;
  while (QoDbNextWord(f, w))
    if (QoDbUpper(w) == "END" && (!QoDbNextWord(f, w) || QoSnStarts(QoDbUpper(w), end))) break;
}

// "start stop" of an interval in the file's dates; false (posted) when a time cannot be written.
bool Times(const QoTUtInterval* iv, std::string& a, std::string& b) {
  QoErr ea = 0, eb = 0;
  a = QoSnTakeText(QoUtDateEpSecToYYDDD(iv->start, ea));
  b = QoSnTakeText(QoUtDateEpSecToYYDDD(iv->stop, eb));
  if (!ea && !eb && !a.empty() && !b.empty()) return true;
  QoErr e;
  QoUtErrorPost(QO_SN_ERR_FILE, kPtSrc, __LINE__, 0, e);
  QoUtErrorPost(
      QO_SN_ERR_FILE,
      "A target interval lies outside the years the file's dates can hold; it was not written.", 0,
      0, e);
  return false;
}

void WriteIntervals(FILE* f, const char* name, const QoTList* list, const std::string& root) {
  std::fprintf(f, "\n    BEGIN %s\n\n", name);
  for (int32_t i = 0; i < list->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(list->entries[i]);
    auto* t = static_cast<const QoTSnTarget*>(iv->extra);
    std::string a, b;
    // An interval without a target or with a time that cannot be written is left out by itself;
    // the others still follow and the block is still closed.
    if (!t || !Times(iv, a, b)) continue;
    QoErr e = 0;
    // The path found through targetData goes before the stored one. It is written relative to the
    // root where that works and in full otherwise.
    char* full = t->targetData ? QoUtGetInstPath(t->targetData, e) : nullptr;
    if (full) {
      char* rel = root.empty() ? nullptr : QoUtPathToRelative(full, root.c_str(), e);
      std::fprintf(f, "    %s  %s  %s\n", rel ? rel : full, a.c_str(), b.c_str());
      QoMMemFree(rel, e);
      QoMMemFree(full, e);
    } else if (t->path) {
      std::fprintf(f, "        %s  %s  %s\n", t->path, a.c_str(), b.c_str());
    }
  }
  std::fprintf(f, "\n    END %s\n", name);
}

}  // namespace

void QoSnSaveTargetLists(FILE* f, const QoTSnPtTargeted* d, const char* rootPath, QoErr& err) {
  err = 0;
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kPtSrc, __LINE__, 0, e);
    return;
  }
  // With no assigned targets the schedule and in-views are left out as well: ReadIntervals would
  // drop their lines, since it needs a matching assigned entry.
  if (!d->assigned || d->assigned->count == 0) return;
  const std::string root = rootPath ? rootPath : "";
  // Must come before the two interval blocks, which are matched against it while the file is read.
  std::fprintf(f, "\n    BEGIN AssignedTargets\n\n");
  for (int32_t i = 0; i < d->assigned->count; ++i) {
    auto* t = static_cast<const QoTSnTarget*>(d->assigned->entries[i]);
    QoErr e = 0;
    char* full = t->targetData ? QoUtGetInstPath(t->targetData, e) : nullptr;
    if (full) {
      char* rel = root.empty() ? nullptr : QoUtPathToRelative(full, root.c_str(), e);
      std::fprintf(f, "    %s\n", rel ? rel : full);
      QoMMemFree(rel, e);
      QoMMemFree(full, e);
    } else if (t->path) {
      std::fprintf(f, "        %s\n", t->path);
    }
  }
  std::fprintf(f, "\n    END AssignedTargets\n");
  const QoTSnPrefs* prefs = QoSnGetPrefs();
  // A schedule in use is saved even when its preference is off; in-views follow their preference
  // alone.
  if ((prefs->saveTargetSched || d->useSchedule) && d->schedule && d->schedule->count > 0)
    WriteIntervals(f, "TargetSchedule", d->schedule, root);
  if (prefs->saveTargetInViews && d->inviews && d->inviews->count > 0)
    WriteIntervals(f, "TargetInviews", d->inviews, root);
}

void QoSnPtTargetedSave(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  const QoTSnPtTargeted* d = DataOf(c);
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kPtSrc, __LINE__, 0, e);
    return;
  }
  if (d->mode == QO_SN_TGT_FIXED) {
    std::fprintf(f, "    TargetMode              Fixed\n");
    std::fprintf(f, "    Begin Fixed\n");
    QoSnPtFixedWrite(f, &d->fixed, &c->sensor->orient.o.mounting, err);
    std::fprintf(f, "    End Fixed\n");
  } else {
    std::fprintf(f, "    TargetMode              Tracking\n");
    // The sequence is kept in d->fixed in this mode too, and QoSnPtTargetedLoad puts it back
    // there.
    std::fprintf(f, "    Sequence                %d\n", d->fixed.sequence);
  }
  QoSnSaveTargetLists(f, d, QoSnRootPath(c->path).c_str(), err);
}

void QoSnPtTargetedLoad(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  QoTSnPtTargeted* d = DataOf(c);
  if (!f || !d) {
    err = QO_SN_ERR_NULL;
    QoErr e;
    QoUtErrorPost(err, kPtSrc, __LINE__, 0, e);
    return;
  }
  d->pendingPostLoad = 1;
  std::string w, u;
  while (QoSnBlockWord(f, "TARGETED", w, u)) {
    if (QoSnStarts(u, "TARGETMODE")) {
      if (!QoDbNextWord(f, w)) break;
      const std::string v = QoDbUpper(w);
      if (QoSnStarts(v, "FIXED"))
        d->mode = QO_SN_TGT_FIXED;
      else if (QoSnStarts(v, "TRACKING"))
        d->mode = QO_SN_TGT_TRACKING;
    } else if (QoSnStarts(u, "SEQUENCE")) {
      int v = 0;
      if (std::fscanf(f, "%d", &v) == 1) d->fixed.sequence = v;
    } else if (u == "BEGIN") {
      if (!QoDbNextWord(f, w)) break;
      const std::string b = QoDbUpper(w);
      // Nested blocks report into this local code, so one that fails neither stops the loop nor
      // changes err.
      QoErr e = 0;
      if (b == "FIXED")
        QoSnPtFixedRead(f, &d->fixed, &c->sensor->orient.o.mounting, e);
      else if (b == "ASSIGNEDTARGETS")
        QoSnLoadAssignedTargets(f, ctx, e);
      else if (b == "TARGETSCHEDULE")
        QoSnLoadTargetSchedule(f, ctx, e);
      else if (b == "TARGETINVIEWS")
        QoSnLoadTargetInViews(f, c->sensor, e);
    }
  }
}

void QoSnLoadAssignedTargets(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  QoTSnPtTargeted* d = DataOf(c);
  if (!f) return void(err = QO_SN_ERR_NULL);
  // The stream must still move past the block, or the caller would take its paths for keywords.
  if (!d) return SkipBlock(f, "ASSIGNEDTARGETS");
  QoErr e = 0;
  if (d->inviews) QoUtListDelete(d->inviews, e);  // they borrow the entries
  // Tested before inviews is cleared: when both fields name one list, it has just been deleted and
  // schedule must not keep the pointer. A separate schedule stays.
  if (d->schedule == d->inviews) d->schedule = nullptr;
  d->inviews = nullptr;
  if (d->assigned) QoUtListDelete(d->assigned, e);
  d->assigned = QoSnNewTargetList(err);
  const std::string root = QoSnRootPath(c->path);
  std::string w;
  while (QoDbNextWord(f, w)) {
    if (QoDbUpper(w) == "END") {
      if (!QoDbNextWord(f, w) || QoSnStarts(QoDbUpper(w), "ASSIGNEDTARGETS")) break;
      continue;
    }
    if (QoTSnTarget* t = QoSnNewTarget(AsStored(w, root).c_str(), 0, e); t && d->assigned)
      QoUtListAddEntry(t, d->assigned, e);
  }
}

void QoSnLoadTargetSchedule(FILE* f, void* ctx, QoErr& err) {
  err = 0;
  auto* c = static_cast<QoTSnFileCtx*>(ctx);
  QoTSnPtTargeted* d = DataOf(c);
  if (!f) return void(err = QO_SN_ERR_NULL);
  if (!d) return SkipBlock(f, "TARGETSCHEDULE");
  QoErr e = 0;
  if (d->schedule && d->schedule != d->inviews) QoUtListDelete(d->schedule, e);
  d->schedule = QoSnNewTargetIntervalList(QoSnTargetIntervalFree, err);
  ReadIntervals(f, "TARGETSCHEDULE", QoSnRootPath(c->path), d->assigned, d->schedule,
                [](const std::string& path, QoTSnTarget*) -> void* {
                  // The interval gets a target of its own, not the assigned entry, because
                  // QoSnLoadAssignedTargets deletes the assigned list but keeps a separate
                  // schedule.
                  QoErr ne = 0;
                  return QoSnNewTarget(path.c_str(), 0, ne);
                });
  // An empty result leaves useSchedule as it was, so a block whose lines all failed to match does
  // not switch the schedule on.
  if (d->schedule && d->schedule->count > 0) d->useSchedule = 1;
}

void QoSnLoadTargetInViews(FILE* f, QoTSensor* sn, QoErr& err) {
  err = 0;
  QoTSnFileCtx c{sn, nullptr, nullptr};
  QoTSnPtTargeted* d = DataOf(&c);
  if (!f) return void(err = QO_SN_ERR_NULL);
  if (!d) return SkipBlock(f, "TARGETINVIEWS");
  // Set before reading, so it holds even when no line matches an assigned target.
  d->inviewsFromFile = 1;
  QoErr e = 0;
  if (d->inviews && d->inviews != d->schedule) QoUtListDelete(d->inviews, e);
  d->inviews = QoSnNewTargetIntervalList(QoSnInviewFree, err);
  // No file path is passed in, so the root comes from the sensor's own instance path.
  char* path = QoUtGetInstPath(reinterpret_cast<QoWord>(sn), e);
  const std::string root = QoSnRootPath(path);
  QoMMemFree(path, e);
  // in-views borrow the assigned entry they belong to
  ReadIntervals(f, "TARGETINVIEWS", root, d->assigned, d->inviews,
                [](const std::string&, QoTSnTarget* entry) -> void* { return entry; });
}
