// Epoch and DisplayIntvls blocks, the access display times and interval-list files.
#include "objects/common/QoDbLoadOps.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/QoDbParser.h"
#include "core/QoDbWords.h"
#include "core/QoMMem.h"
#include "core/QoUtError.h"
#include "core/QoUtObject.h"
#include "core/QoUtString.h"
#include "platform/PxPath.h"
#include "time/QoUtDateText.h"
#include "time/QoUtInterval.h"
#include "units/QoUtUnits.h"

namespace {

// Reads and writes the epoch, display-interval and interval-list texts of object files, and turns
// a display choice based on access into times. QoDbDisplayIntvlsLoad leaves the access objects as
// names; LoadPostDisplayTm then swaps the names for data records, sets aside those it can't find,
// and has RecalcDisplayTm gather the access times. QoDbDisplayIntvlsSave turns the records back
// into names. The free function of the accessObjects list tells which of the two forms it holds,
// so the code that fills or reads that list depends on it.
constexpr const char* kFile = "QoDbLoadOps";

// The status of the posting goes to a local, so the caller's err keeps the code it was given.
void Post(QoErr code, int line) {
  QoErr e;
  QoUtErrorPost(code, kFile, line, 0, e);
}

// With a start position of 0, rfind can match at index 0 alone, which makes it a prefix test that
// doesn't search the rest of the word.
bool Begins(const std::string& w, const char* prefix) { return w.rfind(prefix, 0) == 0; }

// ---- display-interval helpers ----

QoTList* NewIntervalList(QoErr& err) {
  // The list owns its intervals through QoUtIntervalFree and keeps them in the order of
  // QoUtIntervalCompare, whatever order they are added in.
  return QoUtListCreate(QoUtIntervalFree, QoUtIntervalCompare, QO_LIST_SORTED, err);
}

// Besides freeing a name, this function marks a list: IsNameList compares the list's freeFn with
// it. A list of names must be made with it, and a list of data records must not.
void FreeText(void* t, QoErr& err) { QoMMemFree(t, err); }

QoTList* NewNameList(QoErr& err) { return QoUtListCreate(FreeText, nullptr, QO_LIST_APPEND, err); }

// A failed allocation adds nothing and leaves its code in err. The start and stop must already be
// in epoch seconds with any file offset added.
void AddInterval(QoTList* list, double start, double stop, QoErr& err) {
  auto* iv = QoMMemNew<QoTUtInterval>(err);
  if (!iv) return;
  iv->start = start;
  iv->stop = stop;
  iv->kind = QO_INTERVAL_CLOSED;
  QoUtListAddEntry(iv, list, err);
}

// A null list counts as empty, so callers needn't test the pointer first.
int32_t Count(const QoTList* l) { return l ? l->count : 0; }

// Epoch seconds of a date text in the given unit.
double DateToEpSec(const char* text, int32_t unit, QoErr& err) {
  char out[QO_UT_TEXT_SIZE] = {};
  QoUtDateConvert(text, unit, out, QO_DATE_EPSEC, err);
  // A failed conversion answers 0.0, which is also a valid time, so callers have to look at err.
  return err ? 0.0 : std::atof(out);
}

// The text after "END": true when it closes the given names.
bool ReadEnd(FILE* s, std::string& w) { return QoDbReadWord(s, w) && (w = QoDbUpper(w), true); }

}  // namespace

// ---- Epoch block ----

char* QoDbEpochLoad(FILE* stream, QoErr& err) {
  // Reads up to END Epoch or the end of the text, and a later Epoch line replaces an earlier one.
  // A null stream sets err without posting it, unlike QoDbEpochSave.
  err = 0;
  if (!stream) {
    err = QO_ERR_DB_ARG;
    return nullptr;
  }
  std::string epoch;
  std::string w;
  while (QoDbNextWord(stream, w)) {
    std::string up = QoDbUpper(w);
    if (Begins(up, "END")) {
      // END followed by some other name is passed over; END with nothing after it finishes the
      // block.
      if (!QoDbReadWord(stream, w) || QoDbUpper(w) == "EPOCH") break;
    } else if (Begins(up, "EPOCH")) {
      // The value is read by character to the end of the line because an epoch text may contain
      // blanks. c is an int so that EOF stays distinct from every character.
      int c;
      do c = std::getc(stream);
      while (c == ' ' || c == '\t');
      std::string line;
      while (c != EOF && c != '\n') {
        line.push_back(static_cast<char>(c));
        c = std::getc(stream);
      }
      while (!line.empty() && line.back() == '\r') line.pop_back();
      // the epoch field holds 30 characters; the rest of a longer line is dropped
      if (!line.empty()) epoch = line.substr(0, 30);
    }
  }
  return QoDbNewText(epoch, err);
}

void QoDbEpochSave(FILE* stream, const char* epoch, QoErr& err) {
  err = 0;
  if (!stream || !epoch) {
    err = QO_ERR_DB_ARG;
    Post(err, __LINE__);
    return;
  }
  // The text goes out whole, but QoDbEpochLoad keeps 30 characters of it, so a longer epoch
  // doesn't come back complete.
  std::fprintf(stream, "\nBEGIN Epoch\n    Epoch        %s\n\nEND Epoch\n", epoch);
}

// ---- DisplayIntvls block ----

namespace {

constexpr const char* kScenarioClass = "/Application/PYX/Scenario";

// The scenario's root path, a new text, or empty.
std::string RootPath(const char* path, int32_t direction) {
  QoErr e;
  auto* r = reinterpret_cast<char*>(ExecFirst(path, direction, "RootPath", 0, e));
  if (!r) return {};
  // The text is copied before it is freed. When the call failed but still gave a text, the text is
  // dropped and freed all the same.
  std::string s = e ? std::string() : std::string(r);
  QoMMemFree(r, e);
  return s;
}

void WriteScenarioEpoch(FILE* s) {
  char epoch[QO_UT_TEXT_SIZE] = {};
  QoErr e;
  // Epoch second 0.0 is the current epoch itself, so this writes the date from which the interval
  // numbers are counted. A load under another epoch uses it to shift them.
  QoUtDateConvert("0.0", QO_DATE_EPSEC, epoch, QO_DATE_UTCG, e);
  std::fprintf(s, "ScenarioEpoch\t%s\n", epoch);
}

// The list must not be null. The closing END Intervals ends ReadIntervalLines without ending the
// whole block.
void WriteIntervalLines(FILE* s, const QoTList* list) {
  for (int32_t i = 0; i < list->count; ++i) {
    auto* iv = static_cast<const QoTUtInterval*>(list->entries[i]);
    std::fprintf(s, "\t%lf %lf\n", iv->start, iv->stop);
  }
  std::fputs("\tEND Intervals\n", s);
}

// Declared ahead because AccessNames needs it before its definition further down.
bool IsNameList(const QoTDisplayIntvls* rec);

// Names of the access objects relative to the scenario, the missing ones included.
std::vector<std::string> AccessNames(const QoTDisplayIntvls* rec) {
  std::vector<std::string> names;
  // Before LoadPostDisplayTm has run, the entries are still the names from the file and are copied
  // as they stand.
  if (IsNameList(rec)) {
    for (int32_t i = 0; i < rec->accessObjects->count; ++i)
      names.emplace_back(static_cast<const char*>(rec->accessObjects->entries[i]));
    return names;
  }
  // Data records are turned back into names by taking each object's path and cutting off the
  // scenario's root.
  std::string root = RootPath(kScenarioClass, QO_LOCAL);
  for (int32_t i = 0; i < Count(rec->accessObjects); ++i) {
    void* entry = rec->accessObjects->entries[i];
    QoErr e;
    char* p = QoUtGetInstPath(reinterpret_cast<QoWord>(entry), e);
    if (e || !p) {
      // An object whose path can't be had is left out, and a path given along with an error is
      // still freed.
      if (p) QoMMemFree(p, e);
      continue;
    }
    std::string full = p;
    QoMMemFree(p, e);
    // The added slash keeps root /A/S from matching /A/S2/Satellite/sat1. With root /A/S, the path
    // /A/S/Satellite/sat1 becomes Satellite/sat1. Paths outside the root, or an empty root, give
    // no name.
    if (!root.empty() && full.rfind(root + "/", 0) == 0)
      names.push_back(full.substr(root.size() + 1));
  }
  // The missing names follow the found ones, so the saved order can differ from the order in the
  // file that was read.
  for (int32_t i = 0; i < Count(rec->missingObjects); ++i)
    names.emplace_back(static_cast<const char*>(rec->missingObjects->entries[i]));
  return names;
}

}  // namespace

// Writes the ground-track choice first and the display choice second. The two share one interval
// list and one object list, and each list is written once, under the first keyword that needs it,
// because the loader reads a list just when the record has none yet. A second copy would be taken
// for keywords.
void QoDbDisplayIntvlsSave(FILE* stream, const QoTDisplayIntvls* rec, QoErr& err) {
  err = 0;
  if (!stream || !rec) {
    err = QO_ERR_NULL_ARG;
    Post(err, __LINE__);
    return;
  }
  const bool haveIntervals = Count(rec->intervals) > 0;
  const std::vector<std::string> objs = AccessNames(rec);
  // a choice that fell back only because its objects are gone is still saved as access
  auto typeOf = [&](int32_t type, int32_t bit) {
    // The bits are those LoadPostDisplayTm sets: 1 for the display type, 2 for the ground track.
    // With accessFallback 2 and Satellite/sat1 missing, an always-on ground track is saved as
    // Access again, followed by that name.
    return type == QO_DISPLAY_ALWAYS_ON && (rec->accessFallback & bit) && !objs.empty()
               ? QO_DISPLAY_ACCESS
               : type;
  };
  const int32_t gt = typeOf(rec->gtDisplayType, 2);
  const int32_t dt = typeOf(rec->displayType, 1);
  auto writeObjects = [&](const char* line) {
    std::fputs(line, stream);
    for (const std::string& n : objs) std::fprintf(stream, "\t\t%s\n", n.c_str());
    std::fputs("\tEND AccessObjects\n", stream);
  };
  bool wroteIntervals = false, wroteObjects = false;
  std::fputs("\nBEGIN DisplayIntvls\n\n", stream);
  // A ground-track value outside these four, such as the constraint choice, writes no line, so a
  // load leaves gtDisplayType as the record had it.
  switch (gt) {
    case QO_DISPLAY_INTERVAL:
      if (haveIntervals) {
        // The epoch has to come before the interval lines, since the loader adds its offset to
        // each interval while reading it.
        WriteScenarioEpoch(stream);
        std::fputs("DisplayGT\tInterval\n", stream);
        WriteIntervalLines(stream, rec->intervals);
        wroteIntervals = true;
      } else {
        // Without intervals the choice is saved as always on, the same fallback the loader makes
        // for an empty list.
        std::fputs("DisplayGT\tAlwaysOn\n", stream);
      }
      break;
    case QO_DISPLAY_ALWAYS_ON:
      std::fputs("\tDisplayGT\tAlwaysOn\n", stream);
      break;
    case QO_DISPLAY_ALWAYS_OFF:
      std::fputs("\tDisplayGT\tAlwaysOff\n", stream);
      break;
    case QO_DISPLAY_ACCESS:
      if (!objs.empty()) {
        writeObjects("\tDisplayGT\tAccess\n");
        wroteObjects = true;
      } else {
        std::fputs("DisplayGT\tAlwaysOn\n", stream);
      }
      break;
    default:
      break;
  }
  switch (dt) {
    case QO_DISPLAY_INTERVAL:
      if (!haveIntervals) {
        std::fputs("DisplayType\tAlwaysOn\n", stream);
      } else if (wroteIntervals) {
        // The intervals already stand under DisplayGT, so the keyword alone is enough: the loader
        // reuses the list it has.
        std::fputs("DisplayType\tInterval\n", stream);
      } else {
        WriteScenarioEpoch(stream);
        std::fputs("DisplayType\tInterval\n", stream);
        WriteIntervalLines(stream, rec->intervals);
      }
      break;
    case QO_DISPLAY_ALWAYS_ON:
      std::fputs("\tDisplayType\tAlwaysOn\n", stream);
      break;
    case QO_DISPLAY_ALWAYS_OFF:
      std::fputs("\tDisplayType\tAlwaysOff\n", stream);
      break;
    case QO_DISPLAY_ACCESS:
      if (objs.empty())
        std::fputs("DisplayType\tAlwaysOn\n", stream);
      else if (wroteObjects)
        std::fputs("DisplayType\tAccess\n", stream);
      else
        writeObjects("\tDisplayType\tAccess\n");
      break;
    case QO_DISPLAY_CONSTRAINT:
      std::fputs("DisplayType\tConstraint\n", stream);
      break;
    default:
      break;
  }
  std::fputs("\nEND DisplayIntvls\n", stream);
}

namespace {

// True while the access-object list still holds the names read from a file: the loader
// marks such lists by their free function.
bool IsNameList(const QoTDisplayIntvls* rec) {
  // A null list answers false, so callers can ask without testing the pointer.
  return rec->accessObjects && rec->accessObjects->freeFn == FreeText;
}

// Reads interval lines of the block; true when END DisplayIntvls was met.
bool ReadIntervalLines(FILE* s, QoTList* list, double offset, QoErr& err) {
  std::string w;
  while (QoDbReadWord(s, w)) {
    if (QoDbUpper(w) == "END") {
      std::string after;
      // END Intervals, or another name, closes just the list and answers false, so the caller
      // reads on. END DisplayIntvls answers true, because the block's own end has then been
      // consumed.
      return ReadEnd(s, after) && after == "DISPLAYINTVLS";
    }
    double start = std::atof(w.c_str()), stop = 0.0;
    // The stop is taken from the stream right after the start word. If no number follows, reading
    // ends and the intervals read so far stay in the list.
    if (std::fscanf(s, "%lf", &stop) != 1) return false;
    AddInterval(list, start + offset, stop + offset, err);
  }
  return false;
}

bool ReadObjectNames(FILE* s, QoTList* list, QoErr& err) {
  std::string w;
  while (QoDbReadWord(s, w)) {
    // The word is compared as written, so only END in capitals closes the list; any other spelling
    // is taken as an object name.
    if (w == "END") {
      std::string after;
      return ReadEnd(s, after) && after == "DISPLAYINTVLS";
    }
    // Each name is a new text that the list owns and frees through FreeText.
    QoUtListAddEntry(QoDbNewText(w, err), list, err);
  }
  return false;
}

}  // namespace

void QoDbDisplayIntvlsLoad(FILE* stream, QoTDisplayIntvls* rec, QoErr& err) {
  err = 0;
  if (!stream || !rec) {
    err = QO_ERR_DB_ARG;
    Post(err, __LINE__);
    return;
  }
  // Stays zero without a ScenarioEpoch line, so such intervals are taken as seconds of the current
  // epoch.
  double offset = 0.0;
  std::string w;
  QoErr e;
  while (QoDbNextWord(stream, w)) {
    std::string up = QoDbUpper(w);
    if (up == "END") {
      std::string after;
      // Other END words are passed over; END DisplayIntvls, or an END with nothing after it,
      // finishes the load.
      if (!ReadEnd(stream, after) || after == "DISPLAYINTVLS") return;
    } else if (up == "SCENARIOEPOCH") {
      // The date contains blanks, so the rest of the line is taken rather than one word.
      std::string line = QoUtStrReadLine(stream);
      offset = DateToEpSec(line.c_str(), QO_DATE_UTCG, e);
      if (e) offset = 0.0;
    } else if (up == "DISPLAYTYPE" || up == "DISPLAYGT") {
      // The reference lets one set of branches serve both keywords. bit tells them apart where
      // they differ: Constraint is accepted for DisplayType alone.
      int32_t& type = up == "DISPLAYTYPE" ? rec->displayType : rec->gtDisplayType;
      const int32_t bit = up == "DISPLAYTYPE" ? 1 : 2;
      std::string v;
      if (!QoDbReadWord(stream, v)) return;
      v = QoDbUpper(v);
      bool ended = false;
      if (v == "ALWAYSON")
        type = QO_DISPLAY_ALWAYS_ON;
      else if (v == "ALWAYSOFF")
        type = QO_DISPLAY_ALWAYS_OFF;
      else if (v == "CONSTRAINT" && bit == 1)
        type = QO_DISPLAY_CONSTRAINT;
      else if (v == "INTERVAL") {
        // The list follows the first Interval keyword; a second one finds the list in place and
        // reads nothing, which matches how the block is saved.
        if (!rec->intervals) {
          rec->intervals = NewIntervalList(err);
          if (!rec->intervals) return;
          ended = ReadIntervalLines(stream, rec->intervals, offset, err);
        }
        if (Count(rec->intervals) > 0) {
          type = QO_DISPLAY_INTERVAL;
        } else {
          type = QO_DISPLAY_ALWAYS_ON;
          // An empty list is dropped so that null keeps meaning no intervals, and a later Interval
          // keyword can still read a list.
          QoUtListDelete(rec->intervals, e);
          rec->intervals = nullptr;
        }
      } else if (v == "ACCESS") {
        // The names are read once and shared by both choices, like the intervals.
        if (!rec->accessObjects) {
          rec->accessObjects = NewNameList(err);
          if (!rec->accessObjects) return;
          ended = ReadObjectNames(stream, rec->accessObjects, err);
        }
        if (Count(rec->accessObjects) > 0) {
          type = QO_DISPLAY_ACCESS;
        } else {
          type = QO_DISPLAY_ALWAYS_ON;
          QoUtListDelete(rec->accessObjects, e);
          rec->accessObjects = nullptr;
        }
      }
      // The list reader has already consumed END DisplayIntvls; reading on would swallow the block
      // that follows.
      if (ended) return;
    }
  }
}

void QoDbDisplayIntvlsFree(QoTDisplayIntvls* rec, QoErr& err) {
  err = 0;
  if (!rec) return;
  QoUtListDelete(rec->intervals, err);
  QoUtListDelete(rec->accessObjects, err);
  QoUtListDelete(rec->missingObjects, err);
  // Cleared so that later use of the record, or a second call, doesn't reach the freed lists.
  rec->intervals = rec->accessObjects = rec->missingObjects = nullptr;
}

// ---- access display times ----

QoWord LoadPostDisplayTm(const char* path, QoWord, QoWord, QoErr& err) {
  // Resolves the names read from the file into objects. Every early return leaves err at zero, so
  // a display that can't be resolved doesn't make the call fail.
  err = 0;
  QoErr e;
  auto* rec =
      reinterpret_cast<QoTDisplayIntvls*>(ExecFirst(path, QO_LOCAL, "GetDisplayData", 0, e));
  if (e || !rec) return 0;
  if (rec->displayType != QO_DISPLAY_ACCESS && rec->gtDisplayType != QO_DISPLAY_ACCESS) return 0;
  // Once the names have been replaced by records this step is skipped, so a repeated call goes
  // straight to the recalculation.
  if (Count(rec->accessObjects) > 0 && IsNameList(rec)) {
    const std::string root = RootPath(path, QO_UP);
    // The records belong to their objects, so this list must not free them. Its other free
    // function also makes IsNameList answer false from here on.
    QoTList* found = QoUtListCreate(QoUtListNoFree, QoUtListCmpPtr, QO_LIST_APPEND, e);
    QoTList* missing = NewNameList(e);
    // If either list can't be made, both are given up and the record keeps its names.
    if (!found || !missing) {
      QoUtListDelete(found, e);
      QoUtListDelete(missing, e);
      return 0;
    }
    for (int32_t i = 0; i < rec->accessObjects->count; ++i) {
      auto* name = static_cast<const char*>(rec->accessObjects->entries[i]);
      std::string full = root + "/" + name;
      QoErr ge;
      // Root /A/S and name Satellite/sat1 ask for /A/S/Satellite/sat1. An error or empty data
      // counts the object as missing.
      QoWord data = QoUtGetInstData(full.c_str(), ge);
      if (!ge && data)
        QoUtListAddEntry(reinterpret_cast<void*>(data), found, e);
      else
        QoUtListAddEntry(QoDbNewText(name, e), missing, e);
    }
    // Deleted after the loop, because name points into this list; the missing list holds copies
    // for the same reason.
    QoUtListDelete(rec->accessObjects, e);
    rec->accessObjects = found;
    QoUtListDelete(rec->missingObjects, e);
    rec->missingObjects = missing;
  }
  if (Count(rec->accessObjects) == 0) {
    if (rec->displayType == QO_DISPLAY_ACCESS) {
      rec->displayType = QO_DISPLAY_ALWAYS_ON;
      // Remembers that access was the choice, so that a save can write it again. When both choices
      // fall back, accessFallback becomes 3.
      rec->accessFallback |= 1;
    }
    if (rec->gtDisplayType == QO_DISPLAY_ACCESS) {
      rec->gtDisplayType = QO_DISPLAY_ALWAYS_ON;
      rec->accessFallback |= 2;
    }
  } else {
    // One found object is enough to keep the access choice; the times then come from the found
    // ones alone.
    ExecFirst(path, QO_LOCAL, "RecalcDisplayTm", 0, e);
  }
  return 0;
}

// Joins the access times to all found objects into one list and hands it to SetDisplayList. An
// object whose access fails is left out, and err stays zero.
QoWord RecalcDisplayTm(const char* path, QoWord, QoWord, QoErr& err) {
  err = 0;
  QoErr e;
  auto* rec =
      reinterpret_cast<QoTDisplayIntvls*>(ExecFirst(path, QO_LOCAL, "GetDisplayData", 0, e));
  // Names can't be used here, because the entries are treated as data records below.
  if (e || !rec || Count(rec->accessObjects) == 0 || IsNameList(rec)) return 0;
  // The record has one interval list for both choices, so when either shows given intervals no
  // access times are computed.
  if (rec->displayType == QO_DISPLAY_INTERVAL || rec->gtDisplayType == QO_DISPLAY_INTERVAL)
    return 0;
  QoTList* r = NewIntervalList(e);
  if (!r) return 0;
  for (int32_t i = 0; i < rec->accessObjects->count; ++i) {
    char* other = QoUtGetInstPath(reinterpret_cast<QoWord>(rec->accessObjects->entries[i]), e);
    if (!other) continue;
    // Asks for stage mode 1, no reuse of an existing access, a temporary access and no list of
    // objects considered.
    QoTDbAccessRequest req{other, 1, 0, 1, nullptr};
    QoErr ae;
    auto* access = reinterpret_cast<char*>(
        ExecFirst(path, QO_LOCAL, "Access", reinterpret_cast<QoWord>(&req), ae));
    if (!ae && access) {
      QoErr te;
      auto* times =
          reinterpret_cast<const QoTList*>(ExecFirst(access, QO_LOCAL, "AccessTimes", 0, te));
      // r is both an input and the result, so each object's times are added to those gathered
      // before. This has to happen before the access is unloaded.
      if (!te && times) QoUtIntervalListUnion(r, times, r, te);
      QoUtUnloadInst(access, te);
    }
    if (access) QoMMemFree(access, e);
    QoMMemFree(other, e);
  }
  // With no access at all the display list is left as it was. r is deleted right after the call,
  // so the receiver must not keep the pointer.
  if (r->count > 0) ExecFirst(path, QO_LOCAL, "SetDisplayList", reinterpret_cast<QoWord>(r), e);
  QoUtListDelete(r, e);
  return 0;
}

// ---- interval-list file ----

namespace {

// The two quoted texts of an interval line, of any length.
bool TwoQuoted(const std::string& line, std::string& a, std::string& b) {
  // p moves past each closing quote, so the second search can't start inside the first text. For
  // "a b" "c" the quotes are at 0 and 4, p becomes 5, and the next pair is at 6 and 8.
  size_t p = 0;
  for (std::string* out : {&a, &b}) {
    size_t open = line.find('"', p);
    if (open == std::string::npos) return false;
    size_t close = line.find('"', open + 1);
    if (close == std::string::npos) return false;
    *out = line.substr(open + 1, close - open - 1);
    p = close + 1;
  }
  return true;
}

}  // namespace

void QoDbIntervalListLoad(FILE* stream, QoTList* list, QoErr& err) {
  err = 0;
  if (!stream || !list) {
    err = QO_ERR_DB_ARG;
    Post(err, __LINE__);
    return;
  }
  // Epoch seconds hold until a DateUnitAbrv line names another unit, which then applies to the
  // lines after it.
  int32_t format = QO_DATE_EPSEC;
  double offset = 0.0;
  std::string line;
  while (pyx::platform::readLine(stream, line)) {
    char first[1024] = {};
    char second[1024] = {};
    // Skips blank lines and comment lines starting with #. The width 1023 leaves room for the
    // terminator.
    if (std::sscanf(line.c_str(), "%1023s", first) != 1 || first[0] == '#') continue;
    const std::string up = QoDbUpper(first);
    if (up == "END") {
      if (std::sscanf(line.c_str(), "%*s %1023s", second) == 1) {
        std::string s = QoDbUpper(second);
        if (s == "INTERVALS" || s == "INTERVALLIST") return;
      }
      continue;
    }
    if (up == "BEGIN") continue;
    if (up == "DATEUNITABRV") {
      if (std::sscanf(line.c_str(), "%*s %1023s", second) != 1) continue;
      QoErr e;
      const QoTUtDimension* dim = QoUtUnitsFindDimension(2, e);
      int32_t id = QoUtUnitsFindByAbbrev(dim, second, err);
      // A unit that can't be found ends the load with err set; intervals added before it stay in
      // the list.
      if (err) return;
      format = id;
      continue;
    }
    if (up == "SCENARIOEPOCH") {
      // the date follows the keyword, whether a blank or a tab separates them
      size_t kw = line.find_first_not_of(" \t");
      size_t blank = line.find_first_of(" \t", kw);
      if (blank == std::string::npos) continue;
      std::string t = line.substr(blank + 1);
      size_t b = t.find_first_not_of(" \t");
      t = b == std::string::npos ? std::string() : t.substr(b);
      size_t last = t.find_last_of("0123456789");
      // Cuts whatever follows the last digit, so a carriage return or blank at the end doesn't
      // reach the conversion.
      t = last == std::string::npos ? std::string() : t.substr(0, last + 1);
      QoErr e;
      double v = DateToEpSec(t.c_str(), QO_DATE_UTCG, e);
      // A date that can't be converted leaves the earlier offset in force.
      if (!e) offset = v;
      continue;
    }
    double start = 0.0, stop = 0.0;
    // A quote marks a line of two date texts; without one the line must hold two plain numbers.
    // Lines that fit neither form are skipped, unknown keywords among them.
    if (line.find('"') != std::string::npos) {
      std::string a, b;
      if (!TwoQuoted(line, a, b)) continue;
      start = DateToEpSec(a.c_str(), format, err);
      if (err) return;
      stop = DateToEpSec(b.c_str(), format, err);
      if (err) return;
    } else if (std::sscanf(line.c_str(), "%lf %lf", &start, &stop) != 2) {
      continue;
    }
    // Seconds in the file count from the file's epoch and need the offset. Dates in other units
    // are absolute, and DateToEpSec has already brought them to the current epoch.
    if (format == QO_DATE_EPSEC) {
      start += offset;
      stop += offset;
    }
    AddInterval(list, start, stop, err);
    if (err) return;
  }
}
